// Objects placed beside or behind the text: images and text boxes anchored
// to the paragraph or to the page become placed images of the page before
// the paragraph's lines are laid out; the text of a text box is laid out
// into the box, which grows with it, and goes onto the page as a frame.
// Also the room an inline object may take in a header or footer.
#include <algorithm>

#include "platform/rtl/sysmath.h"
#include "source/engine/ZqRTFEngineBasis.h"
#include "source/engine/ZqRTFFormatterRun.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"

namespace {

// Distance of an object in the margin from the text area: 0.2 cm.
constexpr int32_t kMarginObjectGapTwips = 113;

bool IsPositioned(TZqTextObj* obj) {
  const TZqTextObjModes& mode = obj->Mode();
  return mode.Contains(zqobjRelativeToParagraph) || mode.Contains(zqobjRelativeToPage);
}

TZqRTFDataBlock* TextBlockOf(TZqTextObj* obj) {
  TZqObject* embedded = obj->ObjRef();
  return embedded != nullptr ? embedded->GetRTFDataBlock() : nullptr;
}

bool LockTextBoxHeight(TZqRTFDataCollectionBase* doc, IZqRTFEngine* engine) {
  // The engine that owns the cursor decides; without a cursor engine the
  // formatting engine does.
  IZqRTFEngine* owner = doc->Cursor() != nullptr ? doc->Cursor()->RTFEngine() : nullptr;
  if (owner == nullptr) owner = engine;
  return owner != nullptr && owner->EditOptionsEx2().Contains(zqAlwaysLockTextBoxHeight);
}

}  // namespace

bool TZqFormatRun::HasPositionedObjects(TParagraph* par) const {
  if (par->_CharObjectIndex.empty()) return false;
  for (int32_t p = 0; p < par->CharCount; ++p) {
    if (!par->IsCharObject(p)) continue;
    TZqTextObj* obj = par->GetObjectRef(p);
    if (obj != nullptr && (IsPositioned(obj) || TextBlockOf(obj) != nullptr)) return true;
  }
  return false;
}

void TZqFormatRun::FitPositionedObjects(TParagraph* par) {
  // Only a paragraph below the top of its rectangle can gain by moving.
  if (AtTopOfRect() || ctx.in_next_page) return;
  for (int32_t p = 0; p < par->CharCount; ++p) {
    if (!par->IsCharObject(p)) continue;
    TZqTextObj* obj = par->GetObjectRef(p);
    if (obj == nullptr || !obj->Mode().Contains(zqobjRelativeToParagraph)) continue;
    // A text box is as high as its text makes it.
    if (TextBlockOf(obj) != nullptr) LayoutTextBox(par, obj, nullptr);
    const int32_t height = MulDiv(obj->Height() + obj->RelY(), ctx.yres, 1440);
    if (st.y + height > st.bottom) {
      CloseLine(st.prev_padding_b);
      NextPage(false);
      DropSpaceBeforeAtTop();
      if (level == 0 && st.page->LineCount() == 0) st.page->FStartPar = par;
    }
    return;
  }
}

void TZqFormatRun::UnplacePositionedObjects() {
  TZqVirtPage* page = placed_page >= 0 ? ctx.block->GetAPage(placed_page) : nullptr;
  if (page != nullptr) {
    for (TZqTextObj* obj : placed_objects) {
      page->DeleteImageRefs(obj);
      page->RemoveRTFData(obj);
    }
  }
  placed_objects.clear();
  placed_page = -1;
}

void TZqFormatRun::PlacePositionedObjects(TParagraph* par) {
  UnplacePositionedObjects();
  const bool hidden = par->Hidden();
  const int32_t xres = st.page->FXPixelsPerInch > 0 ? st.page->FXPixelsPerInch : ctx.xres;
  const int32_t yres = st.page->FYPixelsPerInch > 0 ? st.page->FYPixelsPerInch : ctx.yres;
  for (int32_t p = 0; p < par->CharCount; ++p) {
    if (!par->IsCharObject(p)) continue;
    TZqTextObj* obj = par->GetObjectRef(p);
    if (obj == nullptr) continue;
    const bool positioned = IsPositioned(obj);
    TZqRTFDataBlock* box = TextBlockOf(obj);
    if (!positioned && box == nullptr) continue;
    if (!positioned) {
      // A text box in the line: its text sets its height.
      LayoutTextBox(par, obj, nullptr);
      continue;
    }
    // An object placed on another page before (an earlier attempt) goes.
    const int32_t before = obj->ParentRTFPage();
    if (before >= 0 && before != prop.pagenr) {
      if (TZqVirtPage* old = ctx.block->GetAPage(before)) {
        old->DeleteImageRefs(obj);
        old->RemoveRTFData(obj);
      }
    }
    st.page->DeleteImageRefs(obj);
    st.page->RemoveRTFData(obj);
    TZqVirtPagePrintRect* rect = Rect();
    const int32_t anchorX = rect->x + prop.area_x;
    int32_t anchorY = rect->Y + prop.YOff;
    TZqVirtPageImage* image = nullptr;
    int32_t index = -1;
    const TZqTextObjModes& mode = obj->Mode();
    if (mode.Contains(zqobjRelativeToPage)) {
      image = st.page->AddImage(index, obj, MulDiv(obj->RelX(), xres, 1440),
                                MulDiv(obj->RelY(), yres, 1440), MulDiv(obj->Width(), xres, 1440),
                                MulDiv(obj->Height(), yres, 1440), TZqVirtPageImageMode());
      image->AnchorX = anchorX;
      image->AnchorY = anchorY;
      image->AnchorPage = st.page->FRTFPageNr;
      image->Mode = st.page->TXTObjImageMode(obj, image);
    } else {
      // Horizontal position within the paragraph's area, or in the wider
      // page margin.
      const int32_t areaTw = MulDiv(prop.area_w, 1440, xres);
      bool inMargin = false;
      if (mode.Contains(zqobjPositionAtCenter)) {
        obj->SetRelX((areaTw - obj->Width()) / 2);
      } else if (mode.Contains(zqobjPositionAtRight)) {
        obj->SetRelX(areaTw - obj->Width());
      } else if (mode.Contains(zqobjPositionInMargin)) {
        inMargin = true;
        const int32_t textX = st.page->FMarginLeft;
        const int32_t textW = st.page->FWidth - st.page->FMarginLeft - st.page->FMarginRight;
        const int32_t rightMargin = st.page->FWidth - textX - textW;
        if (rightMargin < textX) {
          obj->SetRelX(MulDiv(textX, 1440, xres) - obj->Width() - kMarginObjectGapTwips);
        } else {
          obj->SetRelX(MulDiv(textX + textW, 1440, xres) + kMarginObjectGapTwips);
        }
      }
      const bool wholeLine = obj->Wrap() == zqwrUseWholeLine;
      const int32_t reach = MulDiv(obj->Height() + obj->RelY(), yres, 1440);
      if (wholeLine && !hidden && prop.YOff > 0 && reach + prop.YOff > rect->maxh &&
          !ctx.in_next_page) {
        // A full-line object that would overflow starts the next page.
        CloseLine(st.prev_padding_b);
        NextPage(false);
        if ((ctx.options & zqDontIgnoreSpacebeforeOnTopOfPage) == 0 && !ctx.in_repeat_rows) {
          st.space_before = 0;
        }
        if (level == 0 && st.page->LineCount() == 0) st.page->FStartPar = par;
        rect = Rect();
        anchorY = rect->Y + prop.YOff;
      }
      const int32_t xoff = inMargin ? 0 : rect->x + prop.area_x;
      image = st.page->AddImage(index, obj, rect->x + prop.area_x, anchorY, xoff);
      if (image == nullptr) continue;
      image->AnchorX = rect->x + prop.area_x;
      image->AnchorY = anchorY;
      // A full-line object above its character's line pushes the text
      // below it. The object takes no room in the line: its line's height
      // is the paragraph's (what the character held before a layout
      // measured it would make a second layout differ from the first).
      const int32_t charHeight = par->_DefaultHeight;
      if (wholeLine && !hidden && MulDiv(obj->RelY(), yres, 1440) < charHeight) {
        prop.YOff += reach;
        st.y = Rect()->Y + prop.YOff;
      }
    }
    placed_objects.push_back(obj);
    placed_page = prop.pagenr;
    if (box != nullptr) LayoutTextBox(par, obj, image);
  }
}

void TZqFormatRun::LayoutTextBox(TParagraph* par, TZqTextObj* obj, TZqVirtPageImage* image) {
  TZqRTFDataBlock* box = TextBlockOf(obj);
  if (box == nullptr || box == ctx.block) return;
  TZqRTFDataCollectionBase* doc = ctx.doc;
  TZqVirtPage* page = st.page;
  const int32_t xres = page->FXPixelsPerInch > 0 ? page->FXPixelsPerInch : ctx.xres;
  const int32_t yres = page->FYPixelsPerInch > 0 ? page->FYPixelsPerInch : ctx.yres;
  // 1.
  par->prop.Include(paprHasGraphics);
  box->_ParentTxtObject = obj;
  int32_t style = 0;
  if (!obj->StyleName().empty() && doc->RTFProps() != nullptr &&
      doc->RTFProps()->ParStyles() != nullptr) {
    style = std::max(0, doc->RTFProps()->ParStyles()->GetID(obj->StyleName()));
  }
  box->SetStyleNr(style);
  // 2, 3. The text into the box's width, down to the height limit.
  const bool lock = LockTextBoxHeight(doc, ctx.engine);
  const int32_t limit = lock ? obj->Height() : page->FPageHeight;
  const int32_t width = std::max(obj->Width(), 1);
  const int32_t padding = doc->FTextBoxPadding;
  TZqVirtPage* boxPage = box->StandardPage();
  if (boxPage != nullptr && (boxPage->FPageWidth != width || boxPage->FPageHeight != limit)) {
    box->SetNeedReformat(true);
  }
  const int32_t textHeight = box->ReformatSpecial(xres, yres, width, std::max(limit, 1), padding,
                                                  padding, padding, padding, false, nullptr);
  // 4. The box grows with its text.
  int32_t h = MulDiv(obj->Height(), yres, 1440);
  if (!lock) {
    const int32_t minHeight = MulDiv(obj->ObjRef()->GetMinHeight(0), yres, 1440);
    const bool keep = (obj->Mode().Contains(zqobjDisableAutoSize) && obj->Height() > 0 &&
                       textHeight < h) ||
                      textHeight < minHeight;
    if (!keep) {
      h = std::max(textHeight + yres / 10, xres / 10);
      obj->SetHeight(MulDiv(h, 1440, yres));
    }
  }
  if (image == nullptr) return;
  image->h = h;
  // 5. A box in the margin ends at its rectangle's bottom at the latest.
  TZqVirtPagePrintRect* rect = Rect();
  if (obj->Mode().Contains(zqobjPositionInMargin) &&
      image->y + image->h + prop.footerheight > rect->Y + rect->maxh) {
    image->y = rect->Y + rect->maxh - image->h;
    obj->SetRelY(MulDiv(image->y - image->AnchorY, 1440, yres));
  }
  // 7. The text stands inside the padding.
  if (obj->ObjType() != zqobjImage) image->SetOffset(MulDiv(padding, xres, 1440));
  // 6.
  TZqVirtPageRTFDataFrame_Record frame;
  frame.RTFData = box;
  frame.Flags = 0;
  frame.x = image->x;
  frame.w = image->w;
  frame.h = image->h;
  frame.Y = image->y;
  frame.zorder = 1000;
  frame.txtobj = obj;
  page->RemoveRTFData(obj);
  page->AddRTFData(frame);
}

int32_t TZqFormatRun::InlineObjectRoom(int32_t room, int32_t objectHeight) const {
  const TZqPagePropertyKind kind = ctx.block->Kind();
  if (kind != zqIsHeader && kind != zqIsFooter) return room;
  const TZqVirtPage* page = st.page;
  if ((ctx.options & zqAllowFullWidthImagesInHeaderFooter) != 0 ||
      objectHeight > page->FHeight / 2) {
    return std::max(room, page->FWidth);
  }
  return room;
}
