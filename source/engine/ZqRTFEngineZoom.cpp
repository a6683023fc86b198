// The view state of the edit layer around the desk: zoom and text scaling,
// the scroll offsets with their clamping and veto, page navigation, page
// markers, the measuring resolution and the text of page-number fields.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqCacheList.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"

namespace {

// Rounded half to even, held within 32 bits.
int32_t ZoomNearest(long double x) {
  // std::clamp would pass a NaN straight through, and casting NaN to an integer is undefined, so
  // it becomes 0 first. In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  if (std::isnan(x)) return 0;
  constexpr long double lo = std::numeric_limits<int32_t>::min();
  constexpr long double hi = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(std::nearbyint(x), lo, hi));
}

// Who scroll events come from: the editor that owns the engine, else the
// engine's owner.
TObject* ZoomEventSender(TZqRTFEngineEdit* engine) {
  // The cast yields null when there is no owner control or it is not a TObject, and then the
  // engine's owner stands in.
  if (TObject* control = dynamic_cast<TObject*>(engine->OwnerControl())) return control;
  return engine->Owner();
}

}  // namespace

// ============================================================== scrolling

void TZqRTFEngineEdit::ScrollToY(int32_t value) {
  // Both flags are reset before the early return below, so even a call that leaves the offset
  // unchanged invalidates the buffer and recomputes FScrolledOut.
  _DBufferIsValid = false;
  FScrolledOut = false;
  int64_t a = value;
  if (FEditOptions.Contains(zqNoVertScrolling) ||
      (FSinglePageMode && FAutoZoom == zqAutoZoomFullPage)) {
    a = 0;
  }
  // With a desk of 3000 and a window of 800 the limit is 2200, so a request for 2500 ends at 2200
  // and sets FScrolledOut. With an infinite text area there is no lower stop.
  if (!FViewOptions.Contains(zqInfiniteTextArea)) {
    const int64_t limit = int64_t{FDeskHeight} - FWindowHeight;
    if (a > limit) {
      a = limit;
      FScrolledOut = true;
    }
  }
  // This has to follow the limit check: a desk shorter than the window makes the limit negative,
  // and the offset must still end at 0.
  if (a < 0) {
    a = 0;
    FScrolledOut = true;
  }
  const auto offset = static_cast<int32_t>(a);
  if (offset == F_TopOffset) return;
  const int32_t previous = F_TopOffset;
  // The new offset is stored before the handler runs, so the handler can read it from the engine.
  // Setting ignore puts the previous value back.
  F_TopOffset = offset;
  if (FOnChangeScrollPosition) {
    bool ignore = false;
    FOnChangeScrollPosition(ZoomEventSender(this), this, false, ignore);
    if (ignore) F_TopOffset = previous;
  }
  // Sent only once the veto is settled, so listeners read the offset that really holds.
  BroadcastEvent(zqnScrolled, nullptr);
  BroadcastEvent(zqnScrolledOrReordered, nullptr);
}

// Horizontal counterpart of ScrollToY. It leaves FScrolledOut and the buffer flag alone, applies
// the right-hand limit even with zqInfiniteTextArea, and passes true to the handler to mark the
// axis.
void TZqRTFEngineEdit::ScrollToX(int32_t value) {
  int64_t a = value;
  if (FEditOptions.Contains(zqNoHorzScrolling) || FEditBoxModes.Contains(zqemLimitTextWidth)) {
    a = 0;
  }
  // The sum is taken in 64 bits, so a value near the int32 maximum cannot overflow before it is
  // clamped.
  if (int64_t{FDeskWidth} < a + FWindowWidth) a = int64_t{FDeskWidth} - FWindowWidth;
  if (a < 0) a = 0;
  const auto offset = static_cast<int32_t>(a);
  if (offset == F_LeftOffset) return;
  const int32_t previous = F_LeftOffset;
  F_LeftOffset = offset;
  if (FOnChangeScrollPosition) {
    bool ignore = false;
    FOnChangeScrollPosition(ZoomEventSender(this), this, true, ignore);
    if (ignore) F_LeftOffset = previous;
  }
  BroadcastEvent(zqnScrolled, nullptr);
  BroadcastEvent(zqnScrolledOrReordered, nullptr);
}

// Returns the offset with the zoom divided out: 300 at zoom 1.5 reads as 200, and
// SetScrollPosition(200) leads back to 300. The negated test also catches a NaN zoom, not just
// zero or below.
int32_t TZqRTFEngineEdit::ScrollPosition() const {
  if (!(FDesktopCurrentZoom > 0.0L)) return F_TopOffset;
  return ZoomNearest(F_TopOffset / FDesktopCurrentZoom);
}

void TZqRTFEngineEdit::SetScrollPosition(int32_t value) {
  ScrollToY(ZoomNearest(value * FDesktopCurrentZoom));
}

// ======================================================= zoom and markers

int32_t TZqRTFEngineEdit::Resizing() {
  return HasData() ? RTFData()->RTFEngineParams.Resizing : FRTFEngineParams.Resizing;
}

// Zero stands for 100. Without data the value is just kept in the engine's own parameters, with
// nothing to reformat; with data it goes to the data's parameters, which Resizing then reads.
void TZqRTFEngineEdit::SetResizing(int32_t value) {
  if (value == 0) value = 100;
  if (!HasData()) {
    FRTFEngineParams.Resizing = value;
    return;
  }
  TZqRTFDataCollectionBase* data = RTFData();
  if (data->RTFEngineParams.Resizing == value) return;
  data->RTFEngineParams.Resizing = value;
  for (int32_t i = 0; i < data->Count(); ++i) {
    TZqRTFDataBlock* block = data->GetItem(i);
    if (block == nullptr || block->Empty()) continue;
    // Paragraphs are marked and the font cache emptied before ReformatAll, so the new layout does
    // not build on measurements made at the old scaling.
    for (TParagraph* par = block->_FFirstPar(); par != nullptr; par = par->Next()) {
      par->prop.Include(paprMustInit);
    }
  }
  if (TZqRTFProps* props = data->RTFProps()) {
    if (TZqCacheList* cache = props->FontCache()) cache->Clear();
  }
  ReformatAll(false, false, nullptr);
}

void TZqRTFEngineEdit::SetSelectedPage(int32_t value) {
  if (value == FSelectedPage) return;
  FSelectedPage = value;
  Repaint();
}

void TZqRTFEngineEdit::SetUseANSITextAttr(bool value) {
  if (value == FUseANSITextAttr) return;
  FUseANSITextAttr = value;
  ReformatAll(false, false, nullptr);
}

// The engine's own nonzero value wins over the one in the data's properties. The result can be 0
// when neither supplies one, so check it before dividing.
int32_t TZqRTFEngineEdit::CurrentXPixelsPerInch() {
  if (FCurrentXPixelsPerInch != 0 || !HasData()) return FCurrentXPixelsPerInch;
  TZqRTFProps* props = RTFData()->RTFProps();
  return props != nullptr ? props->XPixelsPerInch() : 0;
}

int32_t TZqRTFEngineEdit::CurrentYPixelsPerInch() {
  if (FCurrentYPixelsPerInch != 0 || !HasData()) return FCurrentYPixelsPerInch;
  TZqRTFProps* props = RTFData()->RTFProps();
  return props != nullptr ? props->YPixelsPerInch() : 0;
}

// ============================================================= navigation

void TZqRTFEngineEdit::SetViewPage(int32_t index) {
  // XBetween and YBetween are twips but go off as pixel counts here; the
  // editor has always placed a page that way.
  if (!FEngineModes.Contains(zqNoVScroll)) ScrollToY(GetPaintPageTop(index) - FYBetween);
  // The target may be negative for a page near the desk's edge; ScrollToX raises it to 0.
  if (!FEngineModes.Contains(zqNoHScroll)) ScrollToX(GetPaintPageLeft(index) - FXBetween);
}

// Outside single-page mode this prefers the page last set, as long as it is visible, then the
// first visible page, then -1. If pages 2 and 3 both show and 3 was set last, the answer is 3.
int32_t TZqRTFEngineEdit::PageNumber() const {
  if (FSinglePageMode) return FLastSetPageNumber;
  int32_t result = -1;
  const int64_t right = int64_t{F_LeftOffset} + FWindowWidth;
  const int64_t bottom = int64_t{F_TopOffset} + FWindowHeight;
  for (int32_t i = 0; i < PaintPageCount(); ++i) {
    const TZqRTFEnginePaintPages& page = _PaintPages[static_cast<size_t>(i)];
    // Edges are treated unevenly: with a top offset of 1000 and a window height of 500, a page
    // whose bottom is 1000 counts as visible, but one whose top is 1500 does not.
    const bool visible = page.Right >= F_LeftOffset && page.Left < right &&
                         page.Bottom >= F_TopOffset && page.Top < bottom;
    if (!visible) continue;
    if (result < 0) result = i;
    if (i == FLastSetPageNumber) return i;
  }
  return result;
}

void TZqRTFEngineEdit::SetPageNumber(int32_t value) {
  int32_t n = std::max(value, 0);
  // Single-page mode shows another page by rebuilding the paint pages rather than scrolling, and n
  // has no upper bound here.
  if (FSinglePageMode) {
    FLastSetPageNumber = n;
    InitializePaintPages();
    ReorderPaintPages();
    Repaint();
    return;
  }
  // An empty list must leave here, or the clamp below would turn n into -1 and index out of range.
  if (_PaintPages.empty()) return;
  n = std::min(n, PaintPageCount() - 1);
  if (n == PageNumber()) return;
  // Stored before scrolling, so PageNumber already favours the new page when scroll handlers ask
  // for it.
  FLastSetPageNumber = n;
  const TZqRTFEnginePaintPages& page = _PaintPages[static_cast<size_t>(n)];
  if (FPageColumns > 1) {
    if (FEditOptions.Contains(zqNoHorzScrolling) || FEditBoxModes.Contains(zqemLimitTextWidth) ||
        FWindowWidth >= FDeskWidth) {
      ScrollToX(0);
    } else {
      // XOffset is twips, taken as a pixel count as the editor always did.
      ScrollToX(page.Left - FXOffset);
    }
  }
  // Looked up again instead of using the reference, because ScrollToX may have run handlers and
  // broadcasts since it was taken.
  const int32_t top = _PaintPages[static_cast<size_t>(n)].Top;
  if (FEditOptions.Contains(zqNoVertScrolling) || FDeskHeight < FWindowHeight) {
    ScrollToY(0);
  } else {
    ScrollToY(top);
  }
  Repaint();
}

int32_t TZqRTFEngineEdit::PageTextHeightPix() {
  const int32_t p = PageNumber();
  // PageNumber can give -1 when no page is visible, or an unbounded number in single-page mode.
  if (p < 0 || p >= PaintPageCount()) return 0;
  TZqRTFEnginePaintPages rec;
  TZqVirtPage* page = nullptr;
  if (!GetPaintPage(p, rec, page)) return _PaintPages[static_cast<size_t>(p)].Height;
  const int32_t res = CurrentYPixelsPerInch();
  if (res == 0) return 0;
  // Converts the last printed position from the measuring resolution to screen resolution; 1200 at
  // 600 per inch is two inches, hence twice ZqScreenResolution.
  return MulDiv(page->FLastPrintedYPos, ZqScreenResolution, res);
}

// ==================================================== page-number fields

UnicodeString TZqRTFEngineEdit::PageNumberText(int32_t Number, TZqTextObj* Field, int32_t Dummy,
                                               int32_t SectionID) {
  (void)Dummy;
  // The section's numbering mode decides first, and the field's Source is consulted only when that
  // mode is the default. NumPages fields skip the section search and use the header's mode, as do
  // unknown section ids.
  TZqRTFSectionProps* section = nullptr;
  TZqRTFDataCollectionBase* data = HasData() ? RTFData() : nullptr;
  if (data != nullptr) {
    const bool numPages = Field != nullptr && CompareText(Field->Name(), u"NumPages") == 0;
    if (SectionID != 0 && !numPages) {
      // Only an existing section: painting must not make new ones.
      for (int32_t i = 0; i < data->SectionPropertyCount(); ++i) {
        TZqRTFSectionProps* candidate = data->GetSectionProperty(i);
        if (candidate != nullptr && candidate->SectionID() == SectionID) {
          section = candidate;
          break;
        }
      }
    }
    if (section == nullptr) section = &data->Header();
  }
  const TZqRTFSectionNumbering mode =
      section != nullptr ? section->PageNumberingMode() : zqPageNumberDefault;
  UnicodeString text;
  switch (mode) {
    case zqPageNumberRomanLowerCase:
      AppendRoman(Number, true, text);
      return text;
    case zqPageNumberRomanUpperCase:
      AppendRoman(Number, false, text);
      return text;
    case zqPageNumberDefault:
      break;
    default:
      return IntToStr(Number);
  }
  const UnicodeString source = Field != nullptr ? Field->Source() : UnicodeString();
  auto has = [&source](std::u16string_view word) {
    return source.find(word) != UnicodeString::npos;
  };
  // The search is case-sensitive and the first match wins, so the case of the word selects upper
  // or lower case numerals. Without a field the number comes out as plain digits.
  if (has(u"ROMAN")) {
    AppendRoman(Number, false, text);
  } else if (has(u"roman")) {
    AppendRoman(Number, true, text);
  } else if (has(u"ArabicDash")) {
    text = u"- " + IntToStr(Number) + u" -";
  } else if (has(u"alphabetic")) {
    NumberToText(Number, 5, text);
  } else if (has(u"ALPHABETIC")) {
    NumberToText(Number, 4, text);
  } else {
    text = IntToStr(Number);
  }
  return text;
}
