// The steps of a page painting whose drawing belongs to the neighbouring
// painters of the paint layer. The page painter calls each at its place;
// until its painter is present a step draws nothing, so a page shows its
// text, backgrounds, selection and decorations without them.
#include <algorithm>
#include <exception>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqMetaCommands.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqPagePainter.h"

namespace ZqPaintSteps {

namespace {

// Line flag of the last line of a band: its label shows the band's end.
constexpr uint32_t ZqLineBandEnd = 0x20000;

// Brings the canvas's brush back however the label painting ends.
class TZqBrushKeeper {
public:
  explicit TZqBrushKeeper(TCanvas& canvas)
      : FBrush(canvas.Brush()), FColor(FBrush.Color()), FStyle(FBrush.Style()) {}
  ~TZqBrushKeeper() {
    FBrush.SetColor(FColor);
    FBrush.SetStyle(FStyle);
  }
  TZqBrushKeeper(const TZqBrushKeeper&) = delete;
  TZqBrushKeeper& operator=(const TZqBrushKeeper&) = delete;

private:
  TBrush& FBrush;
  TColor FColor;
  TBrushStyle FStyle;
};

int32_t AncestorCount(const TParagraph* par) {
  int32_t d = 0;
  for (const TParagraph* p = par->ParentPar(); p != nullptr; p = p->ParentPar()) ++d;
  return d;
}

void DrawLabel(TZqPagePainter& p, TParagraph* par, int32_t unit, int32_t leftLimit) {
  TCanvas& canvas = *p.DestCanvas;
  TZqRTFDataCollectionBase* data = p.E.RTFData();
  const TZqVirtPageImageLineRef& line = p.Line;
  const int32_t m = 2 * unit;
  const bool group = par->ParagraphType() == zqIsReportGroup;

  if (data != nullptr && data->PaintBandHandled()) {
    RECT r{};
    if (group) {
      r.left = leftLimit;
      r.right = (p.rtfpage != nullptr ? p.rtfpage->FWidth : line.x + line.w) - m;
    } else {
      r.left = std::max(line.x, leftLimit);
      r.right = line.x + line.w;
    }
    r.top = line.Y + 1;
    r.bottom = line.Y + line.h - m;
    TZqPaintBandMode mode = zqBandNormal;
    if ((line.lineflags & ZqLineBandEnd) != 0) {
      mode = zqBandEnd;
    } else if (group && par->prop.Contains(paprIsCollapsed)) {
      mode = zqBandClosed;
    }
    SetTextAlign(p.DC, TA_LEFT);
    data->PaintBand(&p.E, &canvas, par, r, mode, p.PaintMode.ToMask());
    SetTextAlign(p.DC, TA_BASELINE);
    return;
  }

  // The default label: a raised box.
  canvas.Brush().SetStyle(bsSolid);
  int32_t left = 0;
  int32_t right = 0;
  if (group) {
    const int32_t indent = 16 * unit * AncestorCount(par);
    left = p.X + indent;
    right = p.X + p.pw - indent - 32;
    canvas.Brush().SetColor(static_cast<TColor>(RGB(118, 218, 131)));
  } else {
    left = line.x;
    right = line.x + line.w;
    canvas.Brush().SetColor(clBtnFace);
  }
  left = std::max(left, leftLimit);
  const int32_t top = line.Y + unit;
  const int32_t bottom = line.Y + line.h - m;
  TPen& pen = canvas.Pen();
  pen.SetWidth(0);
  p.FillPageRect(left, top, right, bottom);
  pen.SetColor(clBtnShadow);
  canvas.MoveTo(left, bottom);
  canvas.LineTo(left, top);
  canvas.LineTo(right, top);
  pen.SetColor(clBlack);
  canvas.LineTo(right, bottom);
  canvas.LineTo(left, bottom);
}

}  // namespace

// The label of a report band line: through the document's band painter
// when it has one, else a raised box. A failing band painter costs only
// its label; the fault goes to the debug output.
void PaintBandLabel(TZqPagePainter& p, TParagraph* par) {
  if (par == nullptr || p.DestCanvas == nullptr) return;
  TZqBrushKeeper keeper(*p.DestCanvas);
  const int32_t screen = p.ScreenRes > 0 ? p.ScreenRes : 96;
  const int32_t unit = p.E.FCurrentXPixelsPerInch / screen;
  int32_t leftLimit = 1;
  if (p.OnDesk && p.PaintPageMode.Contains(zqNoXMargins) && p.rtfpage != nullptr) {
    leftLimit = p.rtfpage->FMarginLeft + 2 * unit -
                MulDiv(p.E.FXOffset, p.rtfpage->FXPixelsPerInch, 1440);
  }
  try {
    DrawLabel(p, par, unit, leftLimit);
  } catch (const std::exception& e) {
    ZqDebugOutput(u"Paint band label: " + Utf8Decode(e.what()));
  } catch (...) {
    ZqDebugOutput(u"Paint band label: unknown failure");
  }
}

// The start records of the table, row and cell of a paragraph, each once
// per tagging run however many pages it spans.
void WriteTableTags(TZqPagePainter& p, TParagraph* par) {
  if (par == nullptr || !p.PaintMode.Contains(zqpInPaintForVesk)) return;
  const int32_t run = p.E._VESKParRun();
  if (run <= 0 || par->_RunID >= run) return;
  if (TParagraph* table = par->ParentTable()) {
    const auto id = [](const TParagraph* q) { return static_cast<int32_t>(TParagraph::IDPTR(q)); };
    if (table->_RunID < run) {
      WriteMetaTagCommand(p.DC, 3013, 0, id(table), id(table->ParentPar()), RECT{}, u"Table",
                          UnicodeString());
      table->_RunID = run;
    }
    TParagraph* row = par->ParentRow();
    if (row != nullptr && row->_RunID < run) {
      WriteMetaTagCommand(p.DC, 3013, 0, id(row), id(table), RECT{}, u"TR", UnicodeString());
      row->_RunID = run;
    }
    TParagraph* cell = par->Cell();
    if (cell != nullptr && cell->_RunID < run) {
      WriteMetaTagCommand(p.DC, 3013, 0, id(cell), id(row), RECT{}, u"TD", UnicodeString());
      cell->_RunID = run;
    }
  }
  if (par->ParagraphType() == zqIsSTDPar) par->_RunID = run;
}

}  // namespace ZqPaintSteps
