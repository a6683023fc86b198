// The editor's state and change protocol: the active text block, the
// read-only and modified state, the checks before and the report after
// every change, and the forwarders of dialog requests, document hooks and
// edit-field focus to the application's events.
#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqTextObj.h"

namespace {

// Whether a name refers to a file below the load path: no scheme, no
// absolute path (also not one of another system's forms), no step up.
bool IsNameBelowLoadPath(const UnicodeString& name) {
  if (name.empty()) return false;
  const char16_t first = name.front();
  if (first == u'/' || first == u'\\') return false;
  // "c:..." (a drive) and "scheme:..." (a URL) alike.
  if (name.find(u':') != UnicodeString::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of(u"/\\", start);
    if (end == UnicodeString::npos) end = name.size();
    if (name.compare(start, end - start, u"..") == 0) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

// ============================================================ active text

TZqRTFDataBlock* TZqCustomRtfEdit::CursorOnText() { return FMemo->CursorOnText(); }

void TZqCustomRtfEdit::SetCursorOnText(TZqRTFDataBlock* Value) {
  if (Value != nullptr) FMemo->SetCursorOnText(Value);
}

TZqRTFDataBlock* TZqCustomRtfEdit::DisplayedText() { return FMemo->DisplayedText(); }

void TZqCustomRtfEdit::SetDisplayedText(TZqRTFDataBlock* Value) {
  if (Value != nullptr) FMemo->SetDisplayedText(Value);
}

TZqRTFDataBlock* TZqCustomRtfEdit::ActiveText() {
  TZqRTFDataBlock* cursorBlock = FMemo->CursorOnText();
  TZqRTFDataBlock* displayed = FMemo->DisplayedText();
  if (cursorBlock != nullptr || displayed == nullptr) return cursorBlock;
  return displayed;
}

void TZqCustomRtfEdit::SetActiveText(TZqRTFDataBlock* Value) {
  TZqRTFDataBlock* active = ActiveText();
  if (Value == active) return;
  bool allowed = !(Value != nullptr && Value->Kind() != zqIsBody &&
                   EditOptionsEx().Contains(zqDisableEditOfNonBodyDataBlocks));
  if (OnLeaveRTFDataBlock) OnLeaveRTFDataBlock(this, active, Value, allowed);
  if (!allowed) return;
  TZqRTFDataBlock* displayed = FMemo->DisplayedText();
  const TZqLayoutMode layout = FMemo->FLayoutMode;
  if (displayed == nullptr || displayed->Kind() != zqIsBody ||
      (layout != zqlayFullLayout && layout != zqDualPageView && layout != zqThumbNailView)) {
    FMemo->SetDisplayedText(Value);
    FMemo->SetCursorOnText(Value);
    Invalidate();
  } else {
    // The body stays on the pages; the block is edited where it stands.
    FMemo->Cursor()->SetRTFData(Value);
  }
}

bool TZqCustomRtfEdit::BodyOnlyEditing() {
  const bool restricted = EditOptionsEx().Contains(zqDisableEditOfNonBodyDataBlocks) ||
                          FMemo->FLayoutMode == zqlayLayout;
  TZqRTFDataBlock* cursorBlock = FMemo->CursorOnText();
  return restricted && cursorBlock != nullptr && cursorBlock->Kind() == zqIsBody;
}

void TZqCustomRtfEdit::DoLeaveRTFDataBlock(TZqRTFDataBlock* FromBlock, TZqRTFDataBlock* ToBlock,
                                           bool& Allowed) {
  if (OnLeaveRTFDataBlock) OnLeaveRTFDataBlock(this, FromBlock, ToBlock, Allowed);
}

// ================================================== read-only and modified

bool TZqCustomRtfEdit::Readonly() { return FReadonly && FMemo->_NotingIsProtected == 0; }

void TZqCustomRtfEdit::SetReadonly(bool Value) {
  FReadonly = Value;
  DoUpdateParAttr();
  DoUpdateCharAttr();
}

bool TZqCustomRtfEdit::Modified() { return FMemo->HasData() && FMemo->RTFData()->Modified(); }

void TZqCustomRtfEdit::SetModified(bool Value) {
  if (!FMemo->HasData()) return;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  const bool was = data->Modified();
  data->SetModified(Value);
  if (data->Modified() != was) StartUpdate(53, Value ? 1 : 0);
}

bool TZqCustomRtfEdit::IsSelected() {
  return FMemo->HasData() && FMemo->Cursor()->IsSelected(true);
}

// ========================================================== change protocol

bool TZqCustomRtfEdit::GetEditLink(IZqEditLinkCheck*& EditLink) {
  EditLink = nullptr;
  if (!FMemo->HasData()) return false;
  TParagraph* par = FMemo->Cursor()->active_paragraph;
  return par != nullptr && par->GetEditLink(EditLink) && EditLink != nullptr;
}

namespace {

// Counts one level of the protocol for as long as it lives.
class TChangingLevel {
public:
  explicit TChangingLevel(int32_t& level) : FLevel(level) { ++FLevel; }
  ~TChangingLevel() { --FLevel; }
  TChangingLevel(const TChangingLevel&) = delete;
  TChangingLevel& operator=(const TChangingLevel&) = delete;
  bool Nested() const { return FLevel > 1; }

private:
  int32_t& FLevel;
};

}  // namespace

bool TZqCustomRtfEdit::Changing() {
  TChangingLevel level(FInChanging);
  if (level.Nested()) return true;
  bool result = !Readonly();
  IZqEditLinkCheck* link = nullptr;
  if (result && GetEditLink(link)) {
    TZqRTFDataCursor* cursor = FMemo->Cursor();
    result = link->CheckChange(this, cursor->active_paragraph, cursor->active_posinpar);
  }
  if (BeforeChange && !FInBeforeChange) {
    FInBeforeChange = true;
    try {
      BeforeChange(this, result);
    } catch (...) {
      FInBeforeChange = false;
      throw;
    }
    FInBeforeChange = false;
  }
  return result;
}

bool TZqCustomRtfEdit::DBChanging() { return true; }

bool TZqCustomRtfEdit::SaveChanging() {
  TChangingLevel level(FInChanging);
  if (level.Nested()) return true;
  if (FMemo->HasData()) FMemo->RTFData()->ReportChange();
  IZqEditLinkCheck* link = nullptr;
  if (!GetEditLink(link)) return true;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  return link->CheckChange(this, cursor->active_paragraph, cursor->active_posinpar);
}

void TZqCustomRtfEdit::ChangeApplied() {
  FTypingApplied = false;
  // The notes of a deletion (and of a cut's copy) serve a paste right
  // after it: a change that made none of its own ends them. (An undo or
  // redo that gives back a table as a deletion left it gives back its
  // notes.)
  if (FMemo->HasData()) {
    TZqRTFDataCursor* cursor = FMemo->Cursor();
    if (cursor->NotesStamp() == FNotesStampSeen) cursor->EndCutNotes();
    FNotesStampSeen = cursor->NotesStamp();
  }
  // The document tells whether the text changed: within a command step
  // when the step closes, else at once (ContentChanged).
  if (FMemo->HasData()) FMemo->RTFData()->ReportChange();
}

void TZqCustomRtfEdit::TypingApplied() {
  ChangeApplied();
  // Kept until the document's notice of the change at the end of the
  // command step: the other view paints only the lines the keystroke
  // changed. (Told at once, outside a step, the other view paints whole.)
  FTypingApplied = FMemo->HasData() && FMemo->RTFData()->InCommandStep();
}

void TZqCustomRtfEdit::ContentChanged() {
  ++_ModifiedTick;
  if (OnChange) OnChange(this);
  FTypingApplied = false;
  StartUpdate(22, 0);
  // The handler may have taken the modification back: then nobody else
  // hears of it.
  if (!Modified()) return;
  IZqEditLinkCheck* link = nullptr;
  if (GetEditLink(link)) {
    TZqRTFDataCursor* cursor = FMemo->Cursor();
    link->ChangeNotify(this, cursor->active_paragraph, cursor->active_posinpar);
  }
}

void TZqCustomRtfEdit::ShowChangeMadeIn(TZqCustomRtfEdit* Source) {
  if (FNowDestroy || !HandleAllocated() || FMemo == nullptr) return;
  // Only a keystroke reported just now tells which lines it painted; the
  // engine's note of it outlives the change it belongs to.
  TParagraph* par = nullptr;
  int32_t firstLine = -1;
  int32_t lastLine = MaxInt;
  if (Source != nullptr && Source != this && Source->FTypingApplied && Source->FMemo != nullptr &&
      Source->FMemo->HasData() && FMemo->HasData() &&
      Source->FMemo->RTFData() == FMemo->RTFData()) {
    // A keystroke that changed its paragraph's line count: the layout it
    // asked for paints what it moved in this view too.
    if (Source->FMemo->_PageLayoutPar != nullptr && FMemo->RTFData()->FrmFromPage >= 0 &&
        FMemo->FEditBoxModes.Empty()) {
      return;
    }
    par = Source->FMemo->_TypedInPlacePar;
    firstLine = Source->FMemo->_TypedInPlaceFirstLine;
    lastLine = Source->FMemo->_TypedInPlaceLastLine;
  }
  if (par == nullptr || !FMemo->InvalidateParLines(par, firstLine, lastLine)) {
    FMemo->_DBufferIsValid = false;
    Invalidate();
  }
}

void TZqCustomRtfEdit::ReformatAndApply() {
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  const bool wasLocked = data->_LockFocusValues;
  data->_LockFocusValues = true;
  try {
    FMemo->ReformatAll(false, false, nullptr);
    Repaint();
    ChangeApplied();
    SetFocusValues(true);
  } catch (...) {
    data->_LockFocusValues = wasLocked;
    throw;
  }
  data->_LockFocusValues = wasLocked;
}

// ============================================================ focus values

void TZqCustomRtfEdit::SetFocusValues(bool Always) {
  if (Always || Focused()) DoUpdateState(zqAfterGetFocus);
}

void TZqCustomRtfEdit::DeleteFocusValues() {}

void TZqCustomRtfEdit::DoUpdateState(int32_t State) {
  // A collection may leave the list while it is told: walk a copy.
  const std::vector<TZqEditBoxLinkCollection*> collections = FEditBoxLinkCollections;
  for (TZqEditBoxLinkCollection* collection : collections) {
    if (collection != nullptr) collection->UpdateState(this, static_cast<TZqEditBoxLinkMsg>(State));
  }
}

// ============================================== dialogs and tool controls

bool TZqCustomRtfEdit::OpenDialog(TZqCustomRtfEditDialog DialogType, const UnicodeString& Param) {
  (void)Param;
  if (!Visible() || !OnOpenDialog) return false;
  bool result = false;
  OnOpenDialog(this, DialogType, result);
  return result;
}

void TZqCustomRtfEdit::OnToolBarSelection(TObject* Sender, TZqSelNr& Typ, const UnicodeString& str,
                                          int32_t num) {
  (void)Sender;
  if (OnToolBarSelectionEvent) OnToolBarSelectionEvent(this, Typ, str, num);
}

void TZqCustomRtfEdit::DoEditFieldFocus(const UnicodeString& InspName, bool Enter,
                                        TZqTextObj* FieldObject, bool& Abort) {
  if (OnEditFieldFocus) OnEditFieldFocus(this, InspName, Enter, FieldObject, Abort);
  if (!Abort && _InternalOnEditFieldFocus) {
    _InternalOnEditFieldFocus(this, InspName, Enter, FieldObject, Abort);
  }
}

// ========================================================= document hooks

void TZqCustomRtfEdit::DoPrepareImageforSaving(TZqRTFDataCollectionBase* RTFData,
                                               TZqCustomTextWriter* Writer, TZqTextObj* TextObject,
                                               bool& DontSave) {
  if (OnPrepareImageforSaving) OnPrepareImageforSaving(RTFData, Writer, TextObject, DontSave);
}

void TZqCustomRtfEdit::DoAfterImageSaving(TZqRTFDataCollectionBase* RTFData,
                                          TZqCustomTextWriter* Writer, TZqTextObj* TextObject) {
  if (AfterImageSaving) AfterImageSaving(RTFData, Writer, TextObject);
}

void TZqCustomRtfEdit::DoRequestHTTPString(TZqRTFDataCollectionBase* RTFData,
                                           TZqCustomTextReader* Reader,
                                           const UnicodeString& LoadPath, const UnicodeString& url,
                                           AnsiString& LoadedString, bool& Ok) {
  if (OnRequestHTTPString) OnRequestHTTPString(RTFData, Reader, LoadPath, url, LoadedString, Ok);
}

void TZqCustomRtfEdit::DoRequestHTTPImage(TZqRTFDataCollectionBase* RTFData,
                                          TZqCustomTextReader* Reader,
                                          const UnicodeString& LoadPath, const UnicodeString& url,
                                          TZqTextObj* TextObject, bool& Ok) {
  if (OnRequestHTTPImage) {
    OnRequestHTTPImage(RTFData, Reader, LoadPath, url, TextObject, Ok);
    return;
  }
  // Text from the clipboard or a drag is not the user's own document: the
  // names in it must not read the user's files.
  Ok = false;
  if (TextObject == nullptr || FMemo->_InClipboardOP || LoadPath.empty() ||
      !IsNameBelowLoadPath(url)) {
    return;
  }
  UnicodeString name = url;
  std::replace(name.begin(), name.end(), u'\\', u'/');
  std::error_code error;
  const std::filesystem::path file =
      std::filesystem::path(Utf8Encode(LoadPath)) / std::filesystem::path(Utf8Encode(name));
  if (!std::filesystem::is_regular_file(file, error)) return;
  try {
    Ok = TextObject->LoadObjFromFile(Utf8Decode(file.string()), RTFData);
  } catch (const std::exception&) {
    Ok = false;
  }
}

void TZqCustomRtfEdit::InstallDocumentHooks(TZqRTFDataCollectionBase* Data) {
  if (Data == nullptr) return;
  Data->InternOnRequestHTTPString = [this](TZqRTFDataCollectionBase* RTFData,
                                           TZqCustomTextReader* Reader,
                                           const UnicodeString& LoadPath, const UnicodeString& url,
                                           AnsiString& Result, bool& Handled) {
    if (!OnRequestHTTPString) return;
    bool ok = false;
    DoRequestHTTPString(RTFData, Reader, LoadPath, url, Result, ok);
    Handled = true;
    if (!ok) Result.clear();
  };
  // The editor answers every image request itself, so that the document's
  // own file lookup never runs behind its back.
  Data->InternOnRequestHTTPImage = [this](TZqRTFDataCollectionBase* RTFData,
                                          TZqCustomTextReader* Reader,
                                          const UnicodeString& LoadPath, const UnicodeString& url,
                                          TZqTextObj* TextObject, bool& Ok, bool& Handled) {
    DoRequestHTTPImage(RTFData, Reader, LoadPath, url, TextObject, Ok);
    Handled = true;
  };
  Data->InternOnPrepareImageforSaving =
      [this](TZqRTFDataCollectionBase* RTFData, TZqCustomTextWriter* Writer, TZqTextObj* TextObject,
             bool& DontSave) { DoPrepareImageforSaving(RTFData, Writer, TextObject, DontSave); };
  Data->InternAfterImageSaving = [this](TZqRTFDataCollectionBase* RTFData,
                                        TZqCustomTextWriter* Writer, TZqTextObj* TextObject) {
    DoAfterImageSaving(RTFData, Writer, TextObject);
  };
}

void TZqCustomRtfEdit::InstallProtocolHooks() {
  FMemo->FOnLeaveRTFDataBlock = [this](TObject* Sender, TZqRTFDataBlock* FromBlock,
                                       TZqRTFDataBlock* ToBlock, bool& Allowed) {
    (void)Sender;
    DoLeaveRTFDataBlock(FromBlock, ToBlock, Allowed);
  };
  FMemo->FOnEditFieldFocus = [this](TObject* Sender, const UnicodeString& InspName, bool Enter,
                                    TZqTextObj* FieldObject, bool& Abort) {
    (void)Sender;
    DoEditFieldFocus(InspName, Enter, FieldObject, Abort);
  };
  FCaret = std::make_unique<TZqCaret>(this, FMemo.get());
  const bool blinking = ZqCaretBlinkTime < 65535;
  FCaret->FSblink = blinking;
  ZqCaretBlinkState = blinking;
}

// ======================================================= plain text access

int32_t TZqCustomRtfEdit::GetTextBuf(char* Buffer, int32_t BufSize) {
  TZqRTFDataBlock* block = FMemo->HasData() ? ActiveText() : nullptr;
  if (block == nullptr || block->Empty()) return 0;
  int32_t count = 0;
  int32_t written = 0;
  const int32_t room = Buffer != nullptr ? std::max(BufSize, 0) : 0;
  for (TParagraph* par = block->_FFirstPar(); par != nullptr; par = par->Next()) {
    if (par->IsTable()) continue;
    const AnsiString text = par->ANSIText();
    const int32_t length = static_cast<int32_t>(text.size());
    count += length + 1;
    if (written < room) {
      const int32_t copied = std::min(length, room - written - 1);
      if (copied > 0) std::memcpy(Buffer + written, text.data(), static_cast<size_t>(copied));
      written += std::max(copied, 0);
      if (room - written >= 2) Buffer[written++] = '\r';
    }
  }
  if (room > 0) Buffer[std::min(written, room - 1)] = '\0';
  return count;
}

int32_t TZqCustomRtfEdit::GetTextLen() { return GetTextBuf(nullptr, 0); }
