// A laid-out document shown on the desk with fixed metrics (10 by 20
// pixels a character at 96 pixels per inch, so 15 twips a pixel): the
// engine builds one paint page per formatted page as the paint layer does,
// so that hit tests and cursor moves run on real layouts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqOTextBox.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "tests/engine/formatter_test_support.h"

namespace hittest {

using formatter_test::kCharHeight;
using formatter_test::kCharWidth;

class DeskEngine : public formatter_test::FixedMetricsEngine {
public:
  using FixedMetricsEngine::FixedMetricsEngine;
  // One paint page for each formatted page of the shown block, measured
  // in screen pixels at 100 % as the paint layer measures them.
  int32_t InitializePaintPages() override {
    ClearPaintPages();
    if (FDisplayedText == nullptr) return 0;
    const int32_t spi = ScreenPixelsPerInch;
    int32_t y = 0;
    for (int32_t k = 0; k < FDisplayedText->PageList().Count(); ++k) {
      TZqVirtPage* shown = FDisplayedText->PageList().Get(k);
      TZqRTFEnginePaintPages page;
      page.RTFPageNr = k + 1;
      page.Width = MulDiv(shown->FPageWidth, spi, 1440);
      page.Height = MulDiv(shown->FPageHeight, spi, 1440);
      page.MarginLeft = MulDiv(shown->FPageMarginLeft, spi, 1440);
      page.MarginTop = MulDiv(shown->FPageMarginTop, spi, 1440);
      page.MarginRight = MulDiv(shown->FPageMarginRight, spi, 1440);
      page.MarginBottom = MulDiv(shown->FPageMarginBottom, spi, 1440);
      page.WidthTw = shown->FPageWidth;
      page.HeightTw = shown->FPageHeight;
      page.RTFTextHeight = MulDiv(shown->FLastPrintedYPos, spi, shown->FYPixelsPerInch);
      page.Top = y;
      y += page.Height;
      page.Bottom = y;
      page.Right = page.Width;
      _PaintPages.push_back(page);
    }
    ReorderPaintPages();
    return PaintPageCount();
  }
  // Keeps the caret's window position as the caret display does.
  bool ShowCursor() override {
    ++shown;
    TZqRTFDataCursor* cursor = Cursor();
    int32_t page = 0;
    int32_t x = 0;
    int32_t y = 0;
    if (cursor->active_paragraph != nullptr &&
        GetXYPositionAtRTF(cursor->RTFData(), cursor->active_paragraph, cursor->active_posinpar,
                           page, x, y, {zqCalcScrolling})) {
      FCursorX = x;
      FCursorY = y;
    }
    return true;
  }
  int32_t shown = 0;
};

// A document of `lines` lines of `chars` characters a page, 720-twip
// margins, laid out and shown.
struct HitDoc {
  explicit HitDoc(int32_t lines = 10, int32_t chars = 10) : doc(nullptr, &props), engine(nullptr) {
    props.SetAlwaysFormatWithScreenRes(true);
    doc.SetFormatOptionsEx2(0);
    engine.SetRTFDataOrProps(&doc, nullptr);
    engine.RTFData();
    engine.FCurrentXPixelsPerInch = formatter_test::kResolution;
    engine.FCurrentYPixelsPerInch = formatter_test::kResolution;
    body = doc.Get(zqIsBody, zqraOnAllPages, u"");
    TTextHeader& h = doc.Header();
    h.SetLeftMargin(720);
    h.SetRightMargin(720);
    h.SetTopMargin(720);
    h.SetBottomMargin(720);
    h.SetPageWidth(chars * kCharWidth * 15 + 1440);
    h.SetPageHeight(lines * kCharHeight * 15 + 1440);
  }

  TParagraph* Add(const std::u16string& text) {
    TParagraph* par = started ? body->AppendNewPar(true) : body->FirstPar();
    started = true;
    par->Insert(par->CharCount, text, 0);
    par->prop.Include(paprMustInit);
    return par;
  }
  TZqRTFDataBlock* AddFrameBlock(TZqPagePropertyKind kind, const std::u16string& text) {
    TZqRTFDataBlock* block = doc.Append(kind, zqraOnAllPages, u"");
    block->FirstPar()->Insert(0, text, 0);
    block->FirstPar()->prop.Include(paprMustInit);
    return block;
  }
  // A paragraph-relative text box at pos of par, width and height in twips.
  TZqTextObj* AddTextBox(TParagraph* par, int32_t pos, const std::u16string& text, int32_t width,
                         int32_t height, TZqRTFDataBlock** blockOut = nullptr) {
    const UnicodeString name = u"BOX_" + IntToStr(++boxes);
    TZqRTFDataBlock* block = doc.Append(zqIsOwnerSelected, zqraNamed, name);
    block->FirstPar()->Insert(0, text, 0);
    block->FirstPar()->prop.Include(paprMustInit);
    auto box = std::make_unique<TZqORTFTextBox>(&doc);
    box->Setobjname(name);
    TZqTextObj* obj = par->InsertNewObject(pos, zqobjImage, false, false, 0);
    obj->SetObjRef(box.release());
    TZqTextObjModes mode;
    mode.Include(zqobjRelativeToParagraph);
    obj->SetMode(mode);
    obj->SetWidth(width);
    obj->SetHeight(height);
    par->prop.Include(paprMustInit);
    if (blockOut != nullptr) *blockOut = block;
    return obj;
  }
  // A table after `after`, one row per entry, each a list of cell texts.
  TParagraph* AddTable(TParagraph* after, const std::vector<std::vector<std::u16string>>& rows) {
    return formatter_test::AddTable(after, rows);
  }

  // Lays the document out and puts its pages on the desk.
  void Show(TZqLayoutMode layout = zqlayFullLayout, int32_t zooming = 100) {
    body->Reformat(0, -1, nullptr, nullptr);
    if (engine.DisplayedText() == nullptr) engine.FDisplayedText = body;
    engine.FLayoutMode = layout;
    engine.SetZooming(zooming);
    engine.InitializePaintPages();
  }
  int32_t Pages() const { return body->PageList().Count(); }

  TZqRTFProps props;
  TZqRTFDataCollection doc;
  DeskEngine engine;
  TZqRTFDataBlock* body = nullptr;
  bool started = false;
  int32_t boxes = 0;
};

// The result of one hit test.
struct Hit {
  bool ok = false;
  int32_t page = -1;
  TZqRTFDataBlock* block = nullptr;
  TParagraph* par = nullptr;
  int32_t pos = -1;
  TZqFrameBorder border;
  TZqTextObj* object = nullptr;
  TZqPaintSizerRects sizer = zqSizeNone;
  TObject* link = nullptr;
};

// A hit test at a window point, as a click does it.
inline Hit HitAt(TZqRTFEngineEdit& engine, int32_t x, int32_t y,
                 const TZqRTFPositionAtXYModes& modes = {}) {
  Hit hit;
  hit.page = engine.GetPageAtXY(x, y, false, false);
  hit.ok = engine.GetRTFPositionAtXY(hit.page, x, y, hit.block, hit.par, hit.pos, hit.border,
                                     hit.object, hit.sizer, hit.link, true, modes);
  return hit;
}

}  // namespace hittest
