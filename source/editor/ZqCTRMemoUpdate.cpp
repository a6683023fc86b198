// The delayed-update cycle of the editor: codes posted to its own window
// (one message per code at a time), recorded while the editor is locked and
// replayed in a fixed order, the engine's notifications turned into codes,
// the single window timer and the auto-scroll steps.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/qt/clipboard.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/exceptions.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"

namespace {

constexpr bool IsFlagCode(int32_t code) { return code >= 1 && code <= ZqUPD_MaxFlag; }

// The codes a replay runs, in its order.
constexpr int32_t kReplayOrder[] = {1, 2, 6, 3, 4, 5, 8};

}  // namespace

// ================================================================= posting

void TZqCustomRtfEdit::StartUpdate(int32_t ZqUPD_Code, int32_t Param) {
  if (FNowReformat && (ZqUPD_Code == 1 || ZqUPD_Code == 16)) return;
  if (FIsDynamic || _NoDelayedUpdate) {
    DispatchDelayedUpdate(ZqUPD_Code, Param);
    return;
  }
  if (!HandleAllocated()) return;
  if (IsFlagCode(ZqUPD_Code)) {
    if (FWM_QUORVEXUPDATEFlags[static_cast<size_t>(ZqUPD_Code)]) return;
    FWM_QUORVEXUPDATEFlags[static_cast<size_t>(ZqUPD_Code)] = true;
  }
  PostMessage(this, WM_QUORVEXUPDATE, static_cast<WPARAM>(static_cast<uint32_t>(ZqUPD_Code)),
              static_cast<LPARAM>(Param));
}

bool TZqCustomRtfEdit::PendingUpdate(int32_t ZqUPD_Code) const {
  return IsFlagCode(ZqUPD_Code) && FWM_QUORVEXUPDATEFlags[static_cast<size_t>(ZqUPD_Code)];
}

void TZqCustomRtfEdit::_RefreshMsglist() { FWM_QUORVEXUPDATEFlags.fill(false); }

// ============================================================ auto-scroll

bool TZqCustomRtfEdit::ProcessAutoScrollIdle() {
  if (FNowDestroy) return true;
  const std::shared_ptr<bool> alive = FAlive;
  ++FDestroyLock;
  Application().ProcessMessages();
  if (!*alive) return false;
  --FDestroyLock;
  return !FNowDestroy;
}

void TZqCustomRtfEdit::WMQuorvexUpdate(TMessage& message) {
  if (FNowDestroy || ComponentState().Contains(csDestroying)) return;
  const int32_t code = static_cast<int32_t>(static_cast<uint32_t>(message.WParam));
  const int32_t param = static_cast<int32_t>(message.LParam);
  TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;

  // The cursor follows an auto-scroll while it selects text.
  auto followMouse = [&](int32_t y, TZqMoveMode lineMove) {
    if (cursor == nullptr) return;
    if (InMiddleButtonScroll) {
      cursor->SetSelectText(false);
      return;
    }
    if (!cursor->SelectText()) return;
    if (!FMemo->c_pos(LastClientMouse.x, y, true, false)) FMemo->c_move(lineMove, true);
  };
  // After the offset moved: show it, let other messages run, go on.
  auto nextStep = [&]() -> bool {
    if (FAutoScrollSpeed != 0) Update();
    if (!ProcessAutoScrollIdle()) return false;
    if (FAutoScrollActive) PostMessage(this, WM_QUORVEXUPDATE, message.WParam, message.LParam);
    return true;
  };

  switch (code) {
    case 201: {
      followMouse(4, zqmCUp);
      const int32_t before = FMemo->TopOffset();
      if (FAutoScrollSpeed != 0) FMemo->ScrollToY(before - FAutoScrollSpeed);
      if (FMemo->TopOffset() < before) {
        if (!nextStep()) return;
      } else {
        FAutoScrollSpeed = 0;
      }
      break;
    }
    case 202: {
      const int32_t before = FMemo->TopOffset();
      if (FAutoScrollSpeed != 0) FMemo->ScrollToY(before + FAutoScrollSpeed);
      if (FMemo->TopOffset() > before) {
        followMouse(Height() - 5, zqmCDown);
        if (!nextStep()) return;
      } else {
        FAutoScrollSpeed = 0;
      }
      break;
    }
    case 203:
    case 204: {
      const int32_t before = FMemo->LeftOffset();
      FMemo->ScrollToX(code == 203 ? before - FAutoScrollSpeed : before + FAutoScrollSpeed);
      if (FMemo->LeftOffset() != before) {
        if (!nextStep()) return;
      }
      break;
    }
    case 12:
      FMemo->_DBufferIsValid = false;
      message.Result = FMemo->_LocatePosition;
      break;
    default:
      break;
  }
  if (IsFlagCode(code)) FWM_QUORVEXUPDATEFlags[static_cast<size_t>(code)] = false;
  DispatchDelayedUpdate(code, param);
}

// ================================================================ dispatch

void TZqCustomRtfEdit::DispatchDelayedUpdate(int32_t ZqUPD_Code, int32_t Param) {
  int32_t code = ZqUPD_Code;
  if (OnDelayedUpdate) OnDelayedUpdate(this, code, Param);
  if (FIsDynamic || FLocked > 0) {
    if (code >= 0 && code <= ZqUPD_MaxFlag) FBeginEndUpdateFlags[static_cast<size_t>(code)] = true;
    if (AfterDelayedUpdate) AfterDelayedUpdate(this, code, Param);
    return;
  }
  TZqRTFDataCollectionBase* data = FMemo->HasData() ? FMemo->RTFData() : nullptr;
  auto cancelTimer = [this] { SetInWaitForPaintEditor(false); };
  auto fullReformat = [&] {
    cancelTimer();
    if (data != nullptr && data->NeedsReformat()) {
      FNowReformat = true;
      try {
        data->NeedReformat(false);
        RunLayout([&] { FMemo->ReformatAll(false, false, nullptr); });
        UpdateEditBox();
        SetScrollBarSize(false);
        SetScrollBarSize(true);
      } catch (...) {
        FNowReformat = false;
        throw;
      }
      FNowReformat = false;
    }
    if (FViewToCursorAfterArrange) {
      PlaceViewOnArrangedDesk();
      SetScrollBarSize(false);
      SetScrollBarSize(true);
    }
    if (FShowCursorAfterReformat && Focused()) {
      FMemo->ShowCursor();
      FCaret->UpdatePos();
      FShowCursorAfterReformat = false;
      DoChangeCursorPos();
    }
  };

  switch (code) {
    case 1:
      fullReformat();
      break;
    case 2:
      if (FInResize) break;
      cancelTimer();
      FMemo->ReorderPaintPages();
      // The bars may come or go with the new desk and change the window's
      // size; the view is placed on the desk of the final size.
      SetScrollBarSize(true);
      SetScrollBarSize(false);
      // A layout on its way arranges the desk again; the view follows it.
      if (!PendingUpdate(1)) {
        PlaceViewOnArrangedDesk();
        SetScrollBarSize(true);
        SetScrollBarSize(false);
      }
      Invalidate();
      break;
    case 3:
      cancelTimer();
      FMemo->_DBufferIsValid = false;
      Invalidate();
      break;
    case 4:
      DoUpdateParAttr();
      DoUpdateCharAttr();
      break;
    case 5:
      cancelTimer();
      DoUpdateEditState();
      FMemo->_DBufferIsValid = false;
      Invalidate();
      DoUpdateCharAttr();
      DoChangeSelection();
      break;
    case 6:
      if (PendingUpdate(1)) {
        FShowCursorAfterReformat = true;
        break;
      }
      cancelTimer();
      FMemo->ShowCursor();
      if (Focused()) {
        FCaret->UpdatePos();
        DoChangeCursorPos();
        TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
        TParagraph* par = cursor != nullptr ? cursor->active_paragraph : nullptr;
        if (par != FLastCurrPar) {
          FLastCurrPar = par;
          DoUpdateParAttr();
        }
      }
      break;
    case 7:
      DoUpdateUndoState();
      break;
    case 8: {
      bool abort = false;
      if (BeforeEditBoxNeedFocus) BeforeEditBoxNeedFocus(this, abort);
      if (!abort && Visible() && Enabled()) SetFocus();
      break;
    }
    case 10:
      if (PendingUpdate(1)) {
        FShowCursorAfterReformat = true;
        break;
      }
      FCaret->UpdatePos();
      DoChangeCursorPos();
      break;
    case 15:
      SynchronizePreview();
      break;
    case 16:
      if (!FMemo->FEditBoxModes.Empty()) {
        fullReformat();
        break;
      }
      {
        cancelTimer();
        // The paragraph typing changed: when the pages in view stay where
        // they are, only what moved from its lines down is painted again.
        TParagraph* changed = FMemo->_PageLayoutPar;
        FMemo->_PageLayoutPar = nullptr;
        if (data == nullptr || data->NeedsReformat()) {
          // The whole text is laid out again instead; the other views,
          // which left the keystroke to this layout, are painted anew too.
          if (data != nullptr && data->FrmFromPage >= 0) {
            data->FrmFromPage = data->FrmToPage = -1;
            data->BroadcastToEngines(zqnRepaint);
          }
          FMemo->_DBufferIsValid = false;
          Invalidate();
          break;
        }
        // The first view to get here (the one typed in, which hears of
        // the request first) lays the pages out once and shows the result
        // in every view of the text; the others find no layout left to
        // run, only pages to take anew where the layout left that to them.
        if (data->FrmFromPage < 0) {
          if (!data->LastReformatWasSpeedReformatNeedInitPages) {
            ShowPagesLaidOut(FMemo->DeskInView(), nullptr, true, false);
          }
          break;
        }
        const int32_t fromPage = data->FrmFromPage;
        const int32_t toPage = data->FrmToPage;
        data->FrmFromPage = data->FrmToPage = -1;
        TZqRTFDataBlock* block = FMemo->DisplayedText();
        // The views of the text: this one and the other editors of the
        // document, each with what it shows before the layout.
        struct TView {
          TZqCustomRtfEdit* Editor;
          TZqRTFEnginePaint::TZqDeskView Before;
        };
        std::vector<TView> views;
        views.push_back(TView{this, {}});
        const TZqRTFEngineList& engines = data->RTFEngines();
        for (int32_t i = 0; i < engines.Count(); ++i) {
          auto* engine = dynamic_cast<TZqRTFEnginePaint*>(engines.Items(i));
          auto* editor =
              engine != nullptr ? dynamic_cast<TZqCustomRtfEdit*>(engine->OwnerControl()) : nullptr;
          if (editor == nullptr || editor == this || editor->FNowDestroy || editor->FMemo.get() != engine ||
              !engine->FEditBoxModes.Empty()) {
            continue;
          }
          views.push_back(TView{editor, {}});
        }
        for (TView& view : views) {
          if (changed != nullptr && view.Editor->FMemo->DisplayedText() == block) {
            view.Before = view.Editor->FMemo->DeskInView();
          }
        }
        if (block != nullptr) {
          // Text that does not meet its old pages may be laid out only up to
          // the last page a paint of a view of it can reach, leaving the pages
          // after it to steps while the user pauses.
          const int32_t restBehind = std::max(toPage, ZqLastPageInReachOfViews(data, block));
          RunLayout([&] { block->ReformatLeavingRest(fromPage, toPage, restBehind, changed); });
          if (block->FLayoutRestFrom >= 0) ScheduleLayoutRest(true);
        }
        // Without the changed paragraph no view took what it showed before:
        // each one is painted as a whole.
        for (TView& view : views) {
          view.Editor->ShowPagesLaidOut(view.Before, changed,
                                        !data->LastReformatWasSpeedReformatNeedInitPages, true);
        }
        break;
      }
    case 18:
      cancelTimer();
      CheckHasBody();
      break;
    case 19:
      cancelTimer();
      SetScrollBarSize(true);
      SetScrollBarSize(false);
      break;
    case 20:
      Resize();
      break;
    case 21:
      cancelTimer();
      DoUpdateEditState();
      DoChangeSelection();
      break;
    case 54:
      ReformatAll(false, false);
      break;
    case 55:
      ReformatAll(true, true);
      break;
    case 71:
      Invalidate();
      break;
    default:
      break;
  }
  if (AfterDelayedUpdate) AfterDelayedUpdate(this, code, Param);
}

void TZqCustomRtfEdit::SynchronizePreview() {
  // A copy: a preview may let go of the editor meanwhile.
  for (TZqCustomRtfEdit* preview : std::vector<TZqCustomRtfEdit*>(FPreviews)) {
    if (preview->FAttachedEditBox != this || preview->FNowDestroy) continue;
    try {
      SetInWaitForPaintEditor(false);
      preview->SetInWaitForPaintEditor(false);
      TZqRTFEnginePaint* engine = preview->Memo();
      if (!engine->HasData()) continue;
      TZqRTFDataCollectionBase* data = engine->RTFData();
      TZqRTFDataBlock* shown = engine->DisplayedText();
      if (shown == nullptr || !data->Verify(shown) || shown->Kind() != zqIsBody) {
        engine->SetDisplayedText(data->Find(zqIsBody, zqraOnAllPages, 0, u"*"));
      }
      engine->InitializePaintPages();
      engine->ReorderPaintPages();
      // The pages show the editor's changed text.
      engine->_DBufferIsValid = false;
      preview->SetScrollBarSize(false);
      preview->SetScrollBarSize(true);
      preview->Resize();
    } catch (...) {
      // The preview catches up at its next change.
    }
  }
}

// ==================================================================== lock

void TZqCustomRtfEdit::BeginUpdate() {
  if (FLocked == 0) {
    FMemo->DisableProtection();
    FBeginEndUpdateFlags.fill(false);
  }
  ++FLocked;
  FMemo->_ScreenIsLocked = true;
  if (FMemo->HasData()) FMemo->RTFData()->BeginUpdate();
}

void TZqCustomRtfEdit::EndUpdate() {
  // An EndUpdate without its BeginUpdate leaves the counter at 0, so a
  // later BeginUpdate still locks; the document and the protection count
  // stay untouched.
  if (FLocked > 0) {
    if (FMemo->HasData()) FMemo->RTFData()->EndUpdate();
    --FLocked;
    if (FLocked > 0) return;
    FMemo->EnableProtection();
  }
  FMemo->_ScreenIsLocked = false;
  DelayedReformat();
}

void TZqCustomRtfEdit::ProcessDelayedUpdates() {
  const auto recorded = FBeginEndUpdateFlags;
  for (int32_t code : kReplayOrder) {
    if (recorded[static_cast<size_t>(code)]) DispatchDelayedUpdate(code, 0);
  }
  FBeginEndUpdateFlags.fill(false);
}

// ================================================================== timer

void TZqCustomRtfEdit::SetInWaitForPaintEditor(bool value) {
  FInWaitForPaintEditor = value;
  if (!value && FTimerHandle != 0) {
    ZqEditorTimerService().Stop(FTimerWinHandle, 0);
    FTimerHandle = 0;
  }
}

void TZqCustomRtfEdit::StartEditorTimer(UINT Elapse) {
  if (FTimerHandle != 0) {
    ZqEditorTimerService().Stop(FTimerWinHandle, 0);
    FTimerHandle = 0;
  }
  if (!HandleAllocated()) return;
  FTimerWinHandle = Handle();
  FTimerHandle = ZqEditorTimerService().Start(FTimerWinHandle, 0, Elapse);
  FInWaitForPaintEditor = FTimerHandle != 0;
}

void TZqCustomRtfEdit::DelayedInvalidate(int32_t Code) {
  if (FNowDestroy) return;
  if (Code == 17) {
    WAIT_ZQUPD_DELAYEDINVALIDATE = true;
  } else {
    WAIT_ZQUPD_SYNCRONIZE = true;
  }
  StartEditorTimer(800);
}

void TZqCustomRtfEdit::DelayedHideCaret() {
  if (FNowDestroy) return;
  WAIT_ZQUPD_HIDECARET = true;
  StartEditorTimer(100);
}

void TZqCustomRtfEdit::WMTimer(TMessage& message) {
  (void)message;
  SetInWaitForPaintEditor(false);
  if (FNowDestroy) return;
  if (WAIT_ZQUPD_DELAYEDINVALIDATE) {
    WAIT_ZQUPD_DELAYEDINVALIDATE = false;
    FInScrollTrackMode = false;
    FMemo->_DBufferIsValid = false;
    Invalidate();
  }
  if (WAIT_ZQUPD_HIDECARET) {
    if (FMemo->HasData()) FMemo->PaintCursor(zqDontDrawCaret, nullptr, 0, &Canvas(), 0, 0);
    WAIT_ZQUPD_HIDECARET = false;
  }
  if (WAIT_ZQUPD_SYNCRONIZE) {
    WAIT_ZQUPD_SYNCRONIZE = false;
    DispatchDelayedUpdate(70, 0);
  }
}

// ========================================================== notifications

void TZqCustomRtfEdit::HandleEngineBroadcast(TZqRTFEngineBasis* Engine, int32_t& Code,
                                             TObject* Param) {
  (void)Engine;
  if (FNowDestroy) return;
  if (Code == zqnRepaint || Code == zqnSelectionChanged) {
    for (TZqCustomRtfEdit* preview : FPreviews) {
      if (preview->FNowDestroy) continue;
      const bool previewHasPages = preview->Memo()->PaintPageCount() > 0;
      if (previewHasPages && (!preview->Focused() || preview->FCaret->Disabled())) {
        preview->DelayedInvalidate(17);
      } else {
        preview->Invalidate();
      }
    }
  }
  switch (Code) {
    case zqnRepaint:
      StartUpdate(3, 0);
      Code = 0;
      break;
    case zqnInitPaintPages:
      // The whole text was laid out anew, by the view a command ran in or
      // by another view of the document: what this view shows changed with
      // it. The view that runs the layout paints its own pages; the
      // thumbnails wait for a pause, as after any change.
      if (FNowReformat) break;
      FMemo->_DBufferIsValid = false;
      if (FThisIsZqPreview) {
        DelayedInvalidate(17);
      } else {
        Invalidate();
      }
      break;
    case zqnScrollBarsOn:
      SetScrollBarSize(true);
      break;
    case zqnScrollBarsOff:
      SetScrollBarSize(false);
      break;
    case zqnReformat:
    case zqnParNeedsReformat:
      if (FMemo->HasData()) FMemo->RTFData()->NeedReformat(true);
      StartUpdate(1, 0);
      Code = 0;
      break;
    case zqnCursorParChanged:
      if (Focused()) {
        if (!FAutoScrollActive) StartUpdate(6, 0);
        StartUpdate(4, 0);
      }
      break;
    case zqnSelectionChanged:
      if (Focused() || !FAllowMultiView) StartUpdate(5, 0);
      break;
    case zqnCleared:
      ApplyDefaultFontToDocument();
      DoClear();
      break;
    case zqnPageLookedUp:
      StartUpdate(8, 0);
      break;
    case zqnCursorBlockChanged:
      if (OnWorkOnTextChanged) OnWorkOnTextChanged(this);
      Invalidate();
      break;
    case zqnPaintPagesReordered:
      StartUpdate(9, 0);
      break;
    case zqnCursorMovedTo:
      if (Focused()) {
        StartUpdate(10, 0);
        StartUpdate(4, 0);
      }
      break;
    case zqnScrolled:
      if (Focused()) StartUpdate(11, 0);
      break;
    case zqnScrolledOrReordered:
      StartUpdate(13, 0);
      break;
    case zqnCaretMoved:
      StartUpdate(14, 0);
      break;
    case zqnTextLoaded:
      if (FMemo->FEditOptionsEx.Contains(zqAlwaysColWidthPC)) {
        ReformatAll(false, false);
        TableMakeCellWidthPC(true);
      } else if (!FMemo->_InClipboardOP) {
        StartUpdate(54, 0);
      }
      if (AfterLoadText && FSuppressAfterLoadText == 0) AfterLoadText(this);
      StartUpdate(15, 0);
      break;
    case zqnBlockAdded:
      if (OnNewRTFDataBlock) OnNewRTFDataBlock(this, dynamic_cast<TZqRTFDataBlock*>(Param));
      break;
    case 1032:
      StartUpdate(16, 0);
      Code = 0;
      break;
    case zqnLayoutRestStep:
      AnnounceLayoutRestStep(dynamic_cast<TZqRTFDataBlock*>(Param));
      break;
    case zqnAppendedIntoEmptyBody:
      StartUpdate(18, 0);
      break;
    case zqnUndoChanged:
      StartUpdate(7, 0);
      break;
    case zqnContentChanged:
      ContentChanged();
      break;
    case zqnSelectionCleared:
      if (Focused() || !FAllowMultiView) StartUpdate(21, 0);
      break;
    case zqnRulerChanging:
      if (FMemo->FLayoutMode != zqThumbNailView && !Changing()) {
        throw Exception("The text is locked");
      }
      break;
    case zqnRulerChanged:
      ChangeApplied();
      break;
    case zqnStyleAdded:
    case 1043:
      StartUpdate(23, 0);
      break;
    default:
      break;
  }
}

// ============================================================== state reports

void TZqCustomRtfEdit::DoUpdateEditState() {
  try {
    TZqRTFDataCursor* cursor = FMemo->HasData() ? FMemo->Cursor() : nullptr;
    const bool selectionMarked = cursor != nullptr && cursor->IsSelected(false);
    TZqSelectionContents sel;
    if (cursor != nullptr) sel = cursor->SelectionContents();
    bool clipboardNotEmpty = IsClipboardFormatAvailable(FormatQVX) ||
                             IsClipboardFormatAvailable(FormatHTM) ||
                             IsClipboardFormatAvailable(FormatRTF) ||
                             IsClipboardFormatAvailable(FormatQVXStyle) ||
                             IsClipboardFormatAvailable(CF_TEXT);
    if (!clipboardNotEmpty && !FClipboardOptions.Contains(zqcoDontPasteGraphics)) {
      clipboardNotEmpty = IsClipboardFormatAvailable(CF_BITMAP) ||
                          IsClipboardFormatAvailable(CF_METAFILEPICT) ||
                          IsClipboardFormatAvailable(CF_ENHMETAFILE);
    }
    DoUpdateEditStateEx(selectionMarked, clipboardNotEmpty, sel);
  } catch (...) {
    // A clipboard that another program holds tells nothing this time.
  }
}

void TZqCustomRtfEdit::DoUpdateEditStateEx(bool selection_marked, bool clipboard_not_empty,
                                           const TZqSelectionContents& sel) {
  (void)sel;
  if (OnEditStateChanged) OnEditStateChanged(this, selection_marked, clipboard_not_empty);
}

void TZqCustomRtfEdit::DoUpdateUndoState() {
  if (OnUndoStateChanged) OnUndoStateChanged(this);
}

void TZqCustomRtfEdit::DoUpdateParAttr() {}

void TZqCustomRtfEdit::DoUpdateCharAttr() {}

void TZqCustomRtfEdit::DoChangeSelection() {
  OfferSelectionAsPrimary();
  if (OnChangeSelection) OnChangeSelection(this);
}

void TZqCustomRtfEdit::DoChangeCursorPos() {
  OfferSelectionAsPrimary();
  UpdateFieldAtCP();
  if (OnChangeCursorPos) OnChangeCursorPos(this);
}

void TZqCustomRtfEdit::ShowCursor() { StartUpdate(6, 0); }

// ============================================================== auto-scroll

bool TZqCustomRtfEdit::DoEdgeAutoScroll(int32_t X, int32_t Y) {
  bool result = false;
  if (!FMemo->FEditOptions.Contains(zqNoAutoScroll)) {
    const int32_t width = Width();
    const int32_t height = Height();
    if (X < 2) {
      if (FMemo->LeftOffset() > 0) {
        FAutoScrollSpeed = std::abs(X / 3) + 1;
        StartUpdate(203, 0);
        result = true;
      }
    } else if (X > width - 4) {
      FAutoScrollSpeed = (X - width) / 3 + 1;
      StartUpdate(204, 0);
      result = true;
    } else if (Y < 2) {
      FAutoScrollSpeed = std::abs(Y / 3) + 1;
      StartUpdate(201, 0);
      result = true;
    } else if (Y > height - 4) {
      FAutoScrollSpeed = (Y - height) / 3 + 1;
      StartUpdate(202, 0);
      result = true;
    }
  }
  FAutoScrollActive = result;
  return result;
}

bool TZqCustomRtfEdit::DoMiddleButtonScroll(int32_t X, int32_t Y) {
  (void)X;
  bool result = false;
  if (!FMemo->FEditOptions.Contains(zqNoVertScrolling)) {
    // Only a mouse more than 10 pixels away from where the button went
    // down scrolls; a still mouse stays where it is.
    const int32_t d = Y - MiddleButtonDownY;
    if (d < -10) {
      FAutoScrollSpeed = std::abs(d / 10) + 1;
      StartUpdate(201, 0);
      result = true;
    } else if (d > 10) {
      FAutoScrollSpeed = d / 10 + 1;
      StartUpdate(202, 0);
      result = true;
    }
  }
  FAutoScrollActive = result;
  return result;
}
