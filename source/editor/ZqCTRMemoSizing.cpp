// The engine follows the window's size, an edit box follows its text, and
// the requests to lay out and paint again.
#include <algorithm>
#include <cmath>

#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqRTEPlatform.h"

namespace {

// Keeps the engine's window size, the control's bounds and the laid-out pages in step. Resize
// hands the client size, less scroll bar and offset, to the engine; UpdateEditBox goes the other
// way and sizes the control from the measured text. RunLayout wraps a layout run and keeps the
// inputs of one that failed, so that RepeatsFailedLayout can tell when another run would meet the
// same conditions. DelayedReformat lifts that block by asking for a new layout, and the paint
// requests draw the parent in when the control is transparent.
int32_t ScreenPpi() { return ZqScreenResolution > 0 ? ZqScreenResolution : 96; }

bool WordWrapOn(const TZqRTFEnginePaint& memo) {
  return memo.FEditBoxModes.Contains(zqemLimitTextWidth);
}

// Lays the text out again for the engine's current window width.
void RelayoutForEditBox(TZqCustomRtfEdit& editor) {
  editor.ReformatAll(false, false);
  editor.Memo()->InitializePaintPages();
  editor.Memo()->ReorderPaintPages();
}

}  // namespace

// ================================================================ resizing

void TZqCustomRtfEdit::Resize() {
  // A resize that arrives while this one runs, for example out of one of the two event handlers,
  // is turned away here.
  if (FInResize) return;
  {
    FInResize = true;
    // The destructor clears the flag on an exception too; otherwise one failing handler would
    // block every later resize.
    struct TResizeGuard {
      bool& flag;
      ~TResizeGuard() { flag = false; }
    } guard{FInResize};
    if (BeforeResize) BeforeResize(this);
    LockScreen(false, false);
    try {
      int32_t reserve = 0;
      if (WordWrapOn(*FMemo)) {
        if (EditOptionsEx().Contains(zqAlwaysColWidthPC) && FMemo->HasData()) {
          TableMakeCellWidthPC(true);
        }
        if (FScrollBars == ssVertical || FScrollBars == ssBoth) reserve = 16;
        // The offset counts 1440 to the inch: 720 at 96 pixels per inch takes 48 pixels off the
        // wrap width.
        if (FMemo->FLayoutMode == zqlayNormal) reserve += MulDiv(XOffset(), ScreenPpi(), 1440);
      }
      const int32_t width = std::max(ClientWidth() - reserve, 0);
      const int32_t height = std::max(ClientHeight(), 0);
      // Compared before the engine takes the new values; afterwards both sides would be equal and
      // the pages would not be reordered.
      const bool changed = width != FMemo->WindowWidth() || height != FMemo->FWindowHeight;
      FMemo->SetWindowWidth(width);
      FMemo->FWindowHeight = height;
      if (changed && FMemo->HasData()) FMemo->ReorderPaintPages();
    } catch (...) {
      UnLockScreen(true);
      throw;
    }
    UnLockScreen(true);
    if (OnResize) OnResize(this);
  }
  // The bars follow outside the guard: a bar that appears or goes changes
  // the client area, and that change must reach the engine as well.
  if (WordWrapOn(*FMemo) && FMemo->FAutoZoom != zqAutoZoomWidth &&
      FMemo->FAutoZoom != zqAutoZoomFullPage) {
    // DelayedReformat returns at once while a screen lock is held, so it has to come after
    // UnLockScreen.
    DelayedReformat();
  } else {
    SetScrollBarSize(false);
    SetScrollBarSize(true);
  }
}

// ================================================================ edit box

void TZqCustomRtfEdit::UpdateEditBox() {
  if (FMemo->FLayoutMode != zqlayNormal && FMemo->FLayoutMode != zqlayShowManualPageBreaks) return;
  const TZqEditBoxModes& modes = FMemo->FEditBoxModes;
  if (!modes.Contains(zqemAutoSizeWidth) && !modes.Contains(zqemAutoSizeHeight)) return;
  int32_t w = Width();
  int32_t h = Height();
  bool change = false;
  const long double zoom = FMemo->CurrentZooming();

  if (modes.Contains(zqemAutoSizeWidth) && Align() != alTop && Align() != alBottom &&
      Align() != alClient) {
    // The flag asks for one fresh layout before the text is measured; the guard clears it even
    // when that layout throws.
    if (FMemo->_UseAutoSizeWidth) {
      struct TAutoSizeGuard {
        bool& flag;
        ~TAutoSizeGuard() { flag = false; }
      } guard{FMemo->_UseAutoSizeWidth};
      RelayoutForEditBox(*this);
    }
    // Dividing by 720 instead of 1440 gives twice the offset: 720 at 96 pixels per inch makes a
    // margin of 96 pixels.
    const int32_t margin = MulDiv(XOffset(), ScreenPpi(), 720);
    const int32_t xres = std::max(FMemo->CurrentXPixelsPerInch(), 1);
    // Engine pixels become screen pixels: a text width of 600 at an xres of 600, zoom 1.5 and 96
    // pixels per inch gives 144, plus the margin.
    w = margin + static_cast<int32_t>(
                     std::lround(static_cast<long double>(FMemo->FTextWidth) * zoom * ScreenPpi() /
                                 xres));
    h = static_cast<int32_t>(std::lround(FMemo->PaintPagesHeight() * zoom));
    w = std::max(w, margin + 20);
    change = std::abs(FMemo->WindowWidth() - w) > 2;
    if (OnEditBoxChangeWidth) {
      OnEditBoxChangeWidth(this, w, h, change);
      h = std::max(h, 10);
      w = std::max(w, 10);
      // Another width can break the lines differently, so the text is laid out again before the
      // height below is read from the pages.
      if (change || WordWrapOn(*FMemo)) {
        FMemo->SetWindowWidth(w - margin);
        FMemo->FWindowHeight = h;
        RelayoutForEditBox(*this);
      }
    }
  }

  if (modes.Contains(zqemAutoSizeHeight) && Align() != alLeft && Align() != alRight &&
      Align() != alClient) {
    h = static_cast<int32_t>(std::lround(FMemo->PaintPagesHeight() * zoom));
    // The pages fill the client area, so the part of the control outside it, with the horizontal
    // bar, is added on top.
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) h += Height() - ClientHeight();
    // Sets the flag but does not clear it, so a width change found above still reaches SetBounds.
    // A difference of 2 pixels or less counts as none.
    if (std::abs(Height() - h) > 2) change = true;
    if (OnEditBoxChangeHeight) OnEditBoxChangeHeight(this, w, h, change);
    h = std::max(h, 10);
    w = std::max(w, 10);
  }
  if (change) SetBounds(Left(), Top(), w, h);
}

// =================================================== layout and painting

TZqCustomRtfEdit::TZqLayoutInputs TZqCustomRtfEdit::LayoutInputs() const {
  TZqLayoutInputs inputs;
  if (!FMemo->HasData()) return inputs;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  const TTextHeader& header = data->Header();
  inputs.Data = data;
  inputs.Block = FMemo->DisplayedText();
  inputs.PageWidth = header.PageWidth();
  inputs.PageHeight = header.PageHeight();
  inputs.LeftMargin = header.LeftMargin();
  inputs.TopMargin = header.TopMargin();
  inputs.RightMargin = header.RightMargin();
  inputs.BottomMargin = header.BottomMargin();
  inputs.LayoutMode = FMemo->FLayoutMode;
  // The window width is an input just in the modes up to zqlayShowManualPageBreaks; in the others
  // a resize leaves the inputs equal to those of a failed run.
  if (FMemo->FLayoutMode <= zqlayShowManualPageBreaks) inputs.TextWidth = FMemo->WindowWidth();
  return inputs;
}

bool TZqCustomRtfEdit::RepeatsFailedLayout() const {
  // When NeedsReformat was set after the failure, as DelayedReformat does, somebody wants a new
  // try, and the answer is false even with equal inputs.
  return FLayoutFailed && FMemo->HasData() && !FMemo->RTFData()->NeedsReformat() &&
         LayoutInputs() == FFailedLayoutInputs;
}

void TZqCustomRtfEdit::RunLayout(const std::function<void()>& layout) {
  try {
    layout();
  } catch (...) {
    FLayoutFailed = true;
    FFailedLayoutInputs = LayoutInputs();
    // Nobody is to try it again for the asking.
    if (FMemo->HasData()) FMemo->RTFData()->NeedReformat(false);
    // The desk follows the pages laid out so far.
    try {
      FMemo->InitializePaintPages();
      FMemo->ReorderPaintPages();
      SetScrollBarSize(false);
      SetScrollBarSize(true);
    } catch (...) {
      // What the user is to see is the failure of the layout.
    }
    FMemo->_DBufferIsValid = false;
    Invalidate();
    // Passes on the layout's own exception; one swallowed by the inner handler is finished by now.
    throw;
  }
  FLayoutFailed = false;
}

void TZqCustomRtfEdit::DelayedReformat() {
  // A request made under a lock is dropped here, not queued.
  if (FLocked > 0 || FLockScreen > 0) return;
  if (FMemo->HasData()) FMemo->RTFData()->NeedReformat(true);
  StartUpdate(1, 0);
  StartUpdate(4, 0);
  StartUpdate(6, 0);
  Invalidate();
}

void TZqCustomRtfEdit::Repaint() {
  if (FNowDestroy) return;
  FMemo->_DBufferIsValid = false;
  Invalidate();
  if (!Transparent()) Update();
}

void TZqCustomRtfEdit::Invalidate() {
  if (FNowDestroy) return;
  if (Transparent() && Parent() != nullptr) {
    const RECT bounds = BoundsRect();
    Parent()->InvalidateRect(&bounds);
  }
  TWinControl::Invalidate();
}

void TZqCustomRtfEdit::InvalidateClientRect(const RECT& R) {
  if (FNowDestroy) return;
  // R covers this control alone, but behind a transparent one the parent must be drawn as well, so
  // the request widens to the whole control.
  if (Transparent()) {
    Invalidate();
    return;
  }
  TWinControl::InvalidateRect(&R);
}
