/*
 * Keeps one editor's caret in step with its text cursor through a replaceable set of system caret
 * calls. UpdatePos drives it: it asks the engine for the rectangle, stores it, and goes through
 * Setactive to destroy or make the caret. MakeSystemCaret needs the window handle that
 * SetVisible(true) takes, so that call comes first. The blink state is shared by all carets.
 */
#include "source/editor/ZqCTRMemoCaret.h"

#include <cstdlib>

#include "platform/qt/input.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoEnviroment.h"
#include "source/model/ZqRTFDataCursorKinds.h"
#include "source/paint/ZqRTFEnginePaint.h"

TZqSystemCaretService& ZqSystemCaret() {
  static TZqSystemCaretService service{
      [](HWND window, int width, int height) {
        return CreateCaret(window, nullptr, width, height);
      },
      [] { return DestroyCaret(); }, [](HWND window) { return ShowCaret(window); },
      [](int x, int y) { return SetCaretPos(x, y); },
      [](uint32_t milliseconds) { return SetCaretBlinkTime(milliseconds); }};
  return service;
}

TZqCaret::TZqCaret(TZqCustomRtfEdit* ParentControl, TZqRTFEnginePaint* Memo)
    : Parent(ParentControl), FMemo(Memo) {}

bool TZqCaret::MustHide() const {
  if (FMemo == nullptr || !FMemo->HasData()) return false;
  const TZqRTFDataCursor* cursor = FMemo->RTFData()->Cursor();
  if (cursor == nullptr) return false;
  const TZqClipboardOptions& options = Parent->FClipboardOptions;
  // Without zqDontHideCaret a selection hides the caret; a locked selection does so only with
  // zqcoDontMoveCursorDuringDrag. The report band test below applies whatever the options.
  if (!options.Contains(zqDontHideCaret) &&
      (options.Contains(zqcoDontMoveCursorDuringDrag) || !cursor->LockSelection()) &&
      cursor->IsSelected(true)) {
    return true;
  }
  return zq_cursor::IsReportBand(cursor->active_paragraph);
}

bool TZqCaret::CursorGeometry(int32_t& X, int32_t& Y, int32_t& W, int32_t& H) {
  return FMemo != nullptr && FMemo->GetCursorXYWH(X, Y, W, H, nullptr, 0);
}

void TZqCaret::UpdatePos() {
  int32_t x = FSx, y = FSy, w = FSw, h = FSh;
  if (MustHide()) {
    // The geometry is still asked for: the engine keeps it for later use.
    CursorGeometry(x, y, w, h);
    Setactive(false);
    return;
  }
  if (!FSactive) Setactive(true);
  if (!CursorGeometry(x, y, w, h)) {
    w = FSw;
    h = FSh;
  }
  FUpdated = true;
  if (std::abs(w) < ZqMinCaretWidth) w = ZqMinCaretWidth;
  bool reactivate = false;
  // A size change needs a new system caret. Going from 3x16 to 3x20, Setactive(false) clears
  // created, the new size is stored, PlaceCaret does nothing, and Setactive(true) creates and
  // places a 3x20 caret.
  if (h != FSh && FSactive) {
    if (h < 4) h = 4;
    Setactive(false);
    reactivate = true;
  }
  // The height branch may already have cleared FSactive, so reactivate stands in for it.
  if (w != FSw && (FSactive || reactivate)) {
    if (std::abs(w) < ZqMinCaretWidth) w = ZqMinCaretWidth;
    Setactive(false);
    reactivate = true;
  }
  FSx = x;
  FSy = y;
  FSh = h;
  FSw = w;
  PlaceCaret();
  if (reactivate) Setactive(true);
}

void TZqCaret::Setactive(bool Value) {
  if (!Parent->HandleAllocated() || (!FUpdated && !FSvisible)) return;
  if (Value && MustHide()) Value = false;
  if (Value) {
    MakeSystemCaret();
    PlaceCaret();
    // Without focus FSactive is not set, so the next UpdatePos tries again.
    if (Parent->Focused()) {
      FSactive = true;
      ZqSystemCaret().Show(Handle);
    }
  } else {
    created = false;
    ZqSystemCaret().Destroy();
    FSactive = false;
  }
}

void TZqCaret::MakeSystemCaret() {
  if (!FSvisible || FSDisabled || !Parent->HandleAllocated()) return;
  if (Parent->Focused()) {
    ZqSystemCaret().Create(Handle, FSw, FSh);
    // The blink time is process-wide, so it is set only when this caret's state differs from the
    // last one applied.
    if (FSblink != ZqCaretBlinkState) {
      ZqSystemCaret().SetBlinkTime(FSblink ? ZqCaretBlinkTime : 65535);
      ZqCaretBlinkState = FSblink;
    }
  }
  created = true;
}

void TZqCaret::PlaceCaret() {
  if (created && FSvisible && Parent->Focused()) ZqSystemCaret().SetPos(FSx, FSy);
}

void TZqCaret::Setblink(bool Value) {
  if (Value == FSblink) return;
  FSblink = Value;
  MakeSystemCaret();
}

void TZqCaret::SetVisible(bool Value) {
  FSvisible = Value;
  if (Value) Handle = Parent->Handle();
}

void TZqCaret::SetDisabled(bool Value) {
  // Disabling destroys the caret at once; enabling only lifts the block, and a later
  // Setactive(true) makes it again.
  FSDisabled = Value;
  if (Value) {
    created = false;
    ZqSystemCaret().Destroy();
    FSactive = false;
  }
}
