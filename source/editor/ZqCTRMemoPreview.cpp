// The preview control: linking to an editor, borrowing its document,
// following the block it shows and painting its pages.
#include "source/editor/ZqCTRMemoPreview.h"

#include <algorithm>
#include <utility>

#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// The timer of the late paint, beside the editor's own timers (ids 0 to
// 2), and the pause in the changes after which it paints (milliseconds).
constexpr uintptr_t kLatePaintTimerId = 3;
constexpr UINT kLatePaintPause = 100;

}  // namespace

// ================================================================ creation

TZqPreview::TZqPreview(TComponent* AOwner) : TZqCustomRtfEdit(AOwner) {
  FThisIsZqPreview = true;
  SetReadonly(true);
  TZqViewOptions view = ViewOptions();
  view.Include(zqHideSelection);
  view.Include(zqDisableMisspellMarkers);
  view.Include(zqDontGrayHeaderFooterInLayout);
  view.Include(zqUseOwnDoubleBuffer);
  SetViewOptions(view);
  SetEditOptions(TZqEditOptions{});
  SetEditOptionsEx(TZqEditOptionsEx{zqDisableSelection, zqDisableCaret});
}

TZqPreview::~TZqPreview() {
  BeforeDestruction();
  // The engine lets the borrowed document go before the editor part goes,
  // so that nothing of the preview stays listed with the document.
  DropBorrowedDocument(true);
}

void TZqPreview::BeforeDestruction() {
  Unlink();
  TZqCustomRtfEdit::BeforeDestruction();
}

// ================================================================= linking

void TZqPreview::SetZqRichText(TZqCustomRtfEdit* Value) {
  // A preview never shows another preview, nor an editor that goes.
  if (dynamic_cast<TZqPreview*>(Value) != nullptr) Value = nullptr;
  if (Value != nullptr && Value->FNowDestroy) Value = nullptr;
  if (Value == FAttachedEditBox) return;
  Unlink();
  FAttachedEditBox = Value;
  if (Value == nullptr) return;
  FNotifyingEditor = Value;
  Value->FreeNotification(this);
  // While the form is read, Loaded makes the link.
  if (ComponentState().Contains(csLoading)) return;
  LinkEngine();
}

void TZqPreview::LinkEngine() {
  TZqCustomRtfEdit* editor = FAttachedEditBox;
  if (editor == nullptr || FMemo == nullptr) return;
  // Whatever document the engine made for itself goes first: it only
  // borrows from now on.
  DropBorrowedDocument(true);
  RemoveRTFData();
  FMemo->_RTFDataMemo = editor;
  // Borrowing lists the engine with the document at once, so that it
  // hears of the editor's block changes and of the document's end.
  FMemo->RTFData();
  // Beside any other preview of the editor: each one follows it.
  if (std::find(editor->FPreviews.begin(), editor->FPreviews.end(), this) ==
      editor->FPreviews.end()) {
    editor->FPreviews.push_back(this);
  }
}

void TZqPreview::DropBorrowedDocument(bool ForgetEditor) {
  if (FMemo == nullptr || FMemo->_RTFDataMemo == nullptr) return;
  // Only what the engine borrowed is let go; a document of its own it
  // keeps (RemoveRTFData would free it).
  if (FMemo->OwnRTFData() == nullptr) RemoveRTFData();
  if (ForgetEditor) FMemo->_RTFDataMemo = nullptr;
}

void TZqPreview::Unlink() {
  DropBorrowedDocument(true);
  TZqCustomRtfEdit* editor = FAttachedEditBox;
  FAttachedEditBox = nullptr;
  // Only this preview goes from the editor's list: the others, the page
  // thumbnails beside a print preview among them, keep following it.
  if (editor != nullptr) std::erase(editor->FPreviews, this);
  // The editor asked to tell is still there: a freed one has cleared it
  // through Notification.
  if (TComponent* notifying = std::exchange(FNotifyingEditor, nullptr)) {
    notifying->RemoveFreeNotification(this);
  }
}

bool TZqPreview::BorrowedDocumentIsOrphaned() {
  if (FMemo == nullptr || FMemo->_RTFDataMemo == nullptr || FMemo->OwnRTFData() != nullptr) {
    return false;
  }
  TZqCustomRtfEdit* editor = FAttachedEditBox;
  if (editor == nullptr || editor->FNowDestroy) return true;
  TZqRTFEnginePaint* engine = editor->Memo();
  // The editor's engine between two documents (its own one going) has
  // none: what the preview holds is then no longer the editor's.
  if (engine == nullptr || !engine->HasData()) return true;
  return engine->RTFData() != FMemo->RTFData();
}

void TZqPreview::SetRTFData(TZqRTFDataCollection* RTFData) {
  TZqCustomRtfEdit* editor = FAttachedEditBox;
  if (editor == nullptr || FMemo == nullptr || FMemo->_RTFDataMemo == nullptr) {
    TZqCustomRtfEdit::SetRTFData(RTFData);
    return;
  }
  // The editor's new document is borrowed through the link; its cursor
  // stays with the editor's engine.
  DropBorrowedDocument(false);
  if (RTFData == nullptr || !FMemo->HasData()) return;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  FMemo->SetDisplayedText(data->Find(zqIsBody, zqraOnAllPages, 0, u"*"));
  FMemo->InitializePaintPages();
  FMemo->ReorderPaintPages();
  StartUpdate(3, 0);
}

// ========================================================== configuration

void TZqPreview::SetConfiguration(TZqPreviewConfiguration Value) {
  if (Value == FConfiguration) return;
  FConfiguration = Value;
  if (Value != zqPreviewThumbnails) return;
  SetLayoutMode(zqThumbNailView);
  TZqViewOptions view = ViewOptions();
  view.Include(zqCenterPaintPages);
  // One pass per line is enough for pages this small.
  view.Include(zqDisable2PassPaint);
  SetViewOptions(view);
  TZqViewOptionsEx viewEx = ViewOptionsEx();
  viewEx.Include(zqAutoThumbnailMode);
  SetViewOptionsEx(viewEx);
  SetScrollBars(ssVertical);
}

// ================================================================ window

void TZqPreview::Loaded() {
  // The editor's loading works on a document of the preview's own: the
  // linked editor's document keeps its page layout, options and hooks.
  DropBorrowedDocument(true);
  TZqCustomRtfEdit::Loaded();
  FLoaded = true;
  if (FAttachedEditBox != nullptr && !FAttachedEditBox->FNowDestroy) LinkEngine();
}

void TZqPreview::Notification(TComponent* AComponent, TOperation Operation) {
  TZqCustomRtfEdit::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent == nullptr) return;
  if (AComponent != FNotifyingEditor) return;
  // The editor is gone: nothing of it may be reached any more.
  FNotifyingEditor = nullptr;
  DropBorrowedDocument(true);
  FAttachedEditBox = nullptr;
  if (!FNowDestroy && HandleAllocated()) Invalidate();
}

void TZqPreview::CreateWnd() {
  TZqCustomRtfEdit::CreateWnd();
  TZqCustomRtfEdit* editor = FAttachedEditBox;
  if (!ComponentState().Contains(csLoading) && editor != nullptr && !editor->FNowDestroy &&
      FMemo->_RTFDataMemo != nullptr && editor->Memo() != nullptr) {
    TZqRTFDataBlock* shown = editor->Memo()->DisplayedText();
    if (shown != nullptr && FMemo->HasData() && FMemo->RTFData()->Verify(shown)) {
      FMemo->SetDisplayedText(shown);
    }
  }
  StartUpdate(2, 0);
  StartUpdate(3, 0);
}

void TZqPreview::DestroyWnd() {
  // The engine borrows again when it next needs the document.
  DropBorrowedDocument(false);
  TZqCustomRtfEdit::DestroyWnd();
}

// =============================================================== painting

void TZqPreview::Paint() {
  TZqCustomRtfEdit* editor = FAttachedEditBox;
  if (ComponentState().Contains(csLoading) || FNowDestroy ||
      ComponentState().Contains(csDestroying) || FMemo == nullptr) {
    return;
  }
  if (editor != nullptr && (editor->FNowDestroy || editor->Printing())) return;
  if (editor != nullptr && FMemo->HasData()) {
    TZqRTFDataCollectionBase* data = FMemo->RTFData();
    TZqRTFDataBlock* shown = FMemo->DisplayedText();
    if (shown == nullptr || !data->Verify(shown)) {
      FMemo->SetDisplayedText(data->Find(zqIsBody, zqraOnAllPages, 0, u"*"));
    }
    if (!FInPaintProc && editor->Memo() != nullptr &&
        FMemo->DisplayedText() == editor->Memo()->DisplayedText()) {
      TTextHeader& header = data->Header();
      if (header._UpdatedPageSize || PageCount() != editor->PageCount()) {
        header._UpdatedPageSize = false;
        FInPaintProc = true;
        FMemo->_DBufferIsValid = false;
        try {
          FMemo->InitializePaintPages();
          FMemo->ReorderPaintPages();
        } catch (...) {
          FInPaintProc = false;
          throw;
        }
        FInPaintProc = false;
      }
    }
  }
  TZqCustomRtfEdit::Paint();
}

void TZqPreview::InvalidateClientRect(const RECT& R) {
  if (FNowDestroy || !HandleAllocated() || R.right <= R.left || R.bottom <= R.top) {
    TZqCustomRtfEdit::InvalidateClientRect(R);
    return;
  }
  if (FLateStale.right <= FLateStale.left) {
    FLateStale = R;
  } else {
    FLateStale = RECT{std::min(FLateStale.left, R.left), std::min(FLateStale.top, R.top),
                      std::max(FLateStale.right, R.right), std::max(FLateStale.bottom, R.bottom)};
  }
  // Each change starts the pause anew.
  ZqEditorTimerService().Start(Handle(), kLatePaintTimerId, kLatePaintPause);
}

void TZqPreview::WndProc(TMessage& message) {
  if (message.Msg != WM_TIMER || message.WParam != kLatePaintTimerId) {
    TZqCustomRtfEdit::WndProc(message);
    return;
  }
  ZqEditorTimerService().Stop(Handle(), kLatePaintTimerId);
  const RECT stale = std::exchange(FLateStale, RECT{});
  if (!FNowDestroy && stale.right > stale.left) TZqCustomRtfEdit::InvalidateClientRect(stale);
}

void TZqPreview::Refresh(bool SpellCheck) {
  if (FAttachedEditBox == nullptr) {
    TZqCustomRtfEdit::Refresh(SpellCheck);
    return;
  }
  if (FNowDestroy || FMemo == nullptr) return;
  if (FMemo->HasData()) {
    FMemo->InitializePaintPages();
    FMemo->ReorderPaintPages();
  }
  // The editor's text may have changed under pages that did not move.
  FMemo->_DBufferIsValid = false;
  Invalidate();
}

// ================================================================= clicks

void TZqPreview::DoClickPage() {
  if (OnClickPage) {
    TZqCustomRtfEdit::DoClickPage();
    return;
  }
  TZqCustomRtfEdit* editor = FAttachedEditBox;
  if (FConfiguration != zqPreviewThumbnails || editor == nullptr || editor->FNowDestroy) return;
  if (FMousePage < 0) return;
  editor->SetPagenumber(FMousePage);
  // The user goes on writing on the page picked: the editor takes the
  // keyboard, its cursor at the start of the page's first line (a
  // thumbnail names a page, not a place on it). The preview itself is
  // read-only and shows no cursor; keys left with it would be lost.
  if (!editor->CanFocus()) return;
  editor->HideSelection();
  editor->SetCPPage(FMousePage);
  editor->SetFocus();
  FKeyboardGiven = editor->Focused();
}

void TZqPreview::ProcessClick(int32_t PageNo, int32_t X, int32_t Y) {
  if (!std::exchange(FKeyboardGiven, false)) {
    TZqCustomRtfEdit::ProcessClick(PageNo, X, Y);
    return;
  }
  // The click is told as every click is, but the preview does not take
  // the focus back from the editor when the click ends.
  bool ignore = false;
  DoClickEvent(PageNo, X, Y, ignore);
}

// ========================================================= notifications

void TZqPreview::HandleEngineBroadcast(TZqRTFEngineBasis* Engine, int32_t& Code, TObject* Param) {
  if (FNowDestroy) return;
  // The document goes while the engine still holds it (its editor is
  // freed, or was given another document): the engine lets it go now,
  // before it is freed, and nothing else is done with it.
  if (Code == zqnClearStarts && BorrowedDocumentIsOrphaned()) {
    const bool editorGoes = FAttachedEditBox == nullptr || FAttachedEditBox->FNowDestroy;
    DropBorrowedDocument(editorGoes);
    Code = 0;
    return;
  }
  TZqCustomRtfEdit::HandleEngineBroadcast(Engine, Code, Param);
  TZqCustomRtfEdit* editor = FAttachedEditBox;
  if (Code != zqnDisplayedBlockChanged || editor == nullptr || editor->FNowDestroy) return;
  TZqRTFEnginePaint* editorEngine = editor->Memo();
  if (editorEngine == nullptr || Param != static_cast<TObject*>(editorEngine)) return;
  TZqRTFDataBlock* shown = editorEngine->DisplayedText();
  if (shown != nullptr && shown != FMemo->DisplayedText()) FMemo->SetDisplayedText(shown);
  Invalidate();
}
