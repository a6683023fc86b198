// Typed characters: control characters run their commands, printable ones
// reach the engine, buffered while more key presses wait so that a burst
// costs one edit and one repaint, and web and mail addresses become
// hyperlinks as they are typed.
#include <algorithm>

#include "platform/qt/input.h"
#include "platform/qt/message_queue.h"
#include "platform/qt/screen.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoTyping.h"
#include "source/engine/ZqRTFEngineTypes.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"

namespace {

// At most this many characters wait in the type-ahead buffer.
constexpr size_t kTypeAheadLimit = 10;

// The word delimiters of typing: the table for the 8-bit codes (the
// installable hook is not asked), the fixed few above them.
bool TypedWordDelimiter(char16_t c) {
  if (c <= 255) return ZqWordDelimiterTable[c];
  return c == 733 || (c >= 8211 && c <= 8260);
}

std::u16string Lower(const UnicodeString& s) {
  std::u16string r(s);
  for (char16_t& c : r) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return r;
}

bool EndsWith(const std::u16string& s, std::u16string_view tail) {
  return s.size() >= tail.size() && std::u16string_view(s).substr(s.size() - tail.size()) == tail;
}

// Whether a key-down waits for the window and no mouse message does: then
// more typing is on its way.
bool MoreKeysWaiting(HWND window) {
  MSG msg;
  if (!PeekMessage(&msg, window, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) return false;
  return !PeekMessage(&msg, window, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE);
}

}  // namespace

// ================================================================ undo step

TZqEditUndoStep::TZqEditUndoStep(TZqCustomRtfEdit* Editor) {
  TZqRTFEnginePaint* engine = Editor->Memo();
  if (!engine->HasData()) return;
  TZqRTFDataCursor* cursor = engine->Cursor();
  TZqRTFDataBlock* block = cursor != nullptr ? cursor->RTFData() : nullptr;
  if (block == nullptr) return;
  if (!block->ActivateUNDO() && !engine->FEditOptions.Contains(zqActivateUndo)) return;
  FData = engine->RTFData();
  FBlock = block;
  FSavedUndo = block->ActivateUNDO();
  FData->StartUndolevel();
  FData->UndoBufferSaveTo(nullptr, zquStoreCursorPos, zqutInput);
  block->SetActivateUNDO(true);
}

TZqEditUndoStep::~TZqEditUndoStep() {
  if (FData == nullptr) return;
  FBlock->SetActivateUNDO(FSavedUndo);
  FData->EndUndolevel();
}

TZqAttrUndoLevel::TZqAttrUndoLevel(TZqRTFDataCollectionBase* Data, TZqRTFProps* Props, bool Undo) {
  if (!Undo || Data == nullptr) return;
  FData = Data;
  FProps = Props;
  if (FProps != nullptr) FProps->_UNDO_RTF_DATA = FData;
  FData->StartUndolevel();
}

TZqAttrUndoLevel::~TZqAttrUndoLevel() {
  if (FData == nullptr) return;
  if (FProps != nullptr) FProps->_UNDO_RTF_DATA = nullptr;
  FData->EndUndolevel();
}

void TZqEditUndoStep::Snapshot(TParagraph* Par, int32_t PosInPar) {
  if (FData == nullptr || Par == nullptr) return;
  FData->UndoBufferSaveTo(Par, zquReplaceParText, zqutInput, PosInPar);
}

// =========================================================== key presses

void TZqCustomRtfEdit::KeyPress(char16_t& Key) {
  TCustomControl::KeyPress(Key);
  FCPWordModified = false;
  if (FJustCreatedAutomaticHyperlink && Key == u' ') {
    FlushTypeAhead();
    FinishAutomaticHyperlink();
  }
  bool handled = false;
  // The end of every way through: buffered characters go in unless this
  // one went to the engine, and the key is no longer being processed.
  struct TFinish {
    TZqCustomRtfEdit* editor;
    bool& handled;
    ~TFinish() {
      TZqRTFEnginePaint* engine = editor->Memo();
      if (!handled && !engine->_InputBuffer.empty()) {
        try {
          editor->FlushTypeAhead();
        } catch (...) {
          engine->_InKeyIn = false;
          return;
        }
      }
      engine->_InKeyIn = false;
    }
  } finish{this, handled};

  // A handler of the key press took it.
  if (Key == 0) return;
  if (FKeyInLock || !FMemo->HasData() || (Readonly() && Key != 3)) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  IZqEditLinkCheck* link = nullptr;
  if (GetEditLink(link) &&
      !link->CheckKeyPress(this, cursor->active_paragraph, Key, cursor->active_posinpar)) {
    return;
  }
  FMemo->_InKeyIn = true;

  if (Key < 32) {
    const bool shiftDown = GetKeyState(VK_SHIFT) < 0;
    switch (Key) {
      case 3:  // Ctrl+C
        if (shiftDown) break;
        CopyToClipboard(false);
        Key = 0;
        ShowCursor();
        break;
      case 8:  // Backspace
        if (FCurrShiftState.Contains(ssAlt) || FCurrShiftState.Contains(ssCtrl)) break;
        if (!Changing()) break;
        if (FMemo->_InputBuffer.empty()) {
          // At the start of a text nothing goes: the document drops the
          // step that changed nothing.
          FMemo->InputString(UnicodeString(1, char16_t(8)), true, 0);
          TypingApplied();
        } else {
          FMemo->_InputBuffer.pop_back();
          ChangeApplied();
        }
        ShowCursor();
        AddHistoryChar(8);
        Key = 0;
        break;
      case 22:  // Ctrl+V
        if (shiftDown) break;
        if (CheckHasBody() && Changing()) {
          FlushTypeAhead();
          // The paste marks the text itself, where it put something in.
          PasteFromClipboard(zqPasteStandard);
          Key = 0;
          ShowCursor();
        }
        break;
      case 24:  // Ctrl+X
        if (shiftDown) break;
        FlushTypeAhead();
        if (Changing()) {
          // Nothing selected, nothing is cut: the text stays as it was.
          const bool selected = FMemo->HasData() && FMemo->Cursor()->IsSelected();
          CutToClipboard();
          FMemo->Repaint();
          if (selected) ChangeApplied();
        } else {
          CopyToClipboard(false);
        }
        Key = 0;
        ShowCursor();
        break;
      case 27:  // Esc
        if (!ZqFormatBrush().Mode.Empty()) {
          BrushEnd();
        } else {
          if (FJustCreatedAutomaticHyperlink) {
            FlushTypeAhead();
            FinishAutomaticHyperlink();
          }
          HideSelection();
          FMemo->_FMouseDown = false;
        }
        break;
      default:
        break;
    }
    return;
  }

  char16_t c = Key;
  if (FMemo->FEditOptions.Contains(zqAutoDetectHyperlinks) && TypedHyperlinkStart(c)) {
    // The link is open; the character goes on into it below.
  } else if (TypedWordDelimiter(c) && !cursor->IsSelected()) {
    // The handlers look at the word in the text: it must be there.
    if (_3RDParty_AfterCompleteWord || AfterCompleteWordEvent) FlushTypeAhead();
    DoAfterCompleteWord(c);
    Key = c;
    if (FCPWordModified && c == u' ') {
      AddHistoryChar(0);
      FMemo->InputString(UnicodeString(1, u' '), true, FMemo->_CodePage);
      TypingApplied();
      RTFData()->NewUndolevel();
    }
  }
  if (FJustCreatedAutomaticHyperlink && (c == u'!' || c == u')' || c == u',' || c == u'>')) {
    FlushTypeAhead();
    FinishAutomaticHyperlink();
  }
  AddHistoryChar(c);

  if (c == 127 || !Changing() || !CheckHasBody()) return;
  if (!FMemo->FEditOptionsEx.Contains(zqDisableAutoCharsetSelection)) FMemo->UpdateCodePage();
  if (c > 32) {
    handled = true;
    if (FMemo->_InputBuffer.size() < kTypeAheadLimit && MoreKeysWaiting(this)) {
      FMemo->_InputBuffer.push_back(c);
    } else {
      FMemo->InputString(UnicodeString(1, c), true, FMemo->_CodePage);
      TypingApplied();
      ShowCursor();
    }
  } else if (c == u' ' && !FCPWordModified && FCurrShiftState.Empty()) {
    handled = true;
    if (FJustCreatedAutomaticHyperlink) {
      FlushTypeAhead();
      FinishAutomaticHyperlink();
    }
    FMemo->InputString(UnicodeString(1, u' '), true, FMemo->_CodePage);
    TypingApplied();
    ShowCursor();
    RTFData()->NewUndolevel();
  }
}

bool TZqCustomRtfEdit::TypedHyperlinkStart(char16_t c) {
  int32_t take = 0;
  if (c == u'.') {
    if (EndsWith(Lower(GetHistoryChars(3)), u"www")) {
      take = 3;
    } else {
      const UnicodeString word = GetHistoryChars(-40);
      if (word.find(u'@') != UnicodeString::npos) take = static_cast<int32_t>(word.size());
    }
  } else if (c == u'/') {
    const std::u16string last = Lower(GetHistoryChars(6));
    if (EndsWith(last, u"https:")) {
      take = 6;
    } else if (EndsWith(last, u"http:") || EndsWith(last, u"link:")) {
      take = 5;
    } else if (EndsWith(last, u"ftp:")) {
      take = 4;
    }
  } else if (c == u':') {
    if (EndsWith(Lower(GetHistoryChars(6)), u"mailto")) take = 6;
  }
  if (take <= 0) return false;
  FlushTypeAhead();
  StartAutomaticHyperlink(take);
  return true;
}

void TZqCustomRtfEdit::FlushTypeAhead() {
  if (FMemo->_InputBuffer.empty()) return;
  FMemo->InputString(UnicodeString(), true, FMemo->_CodePage);
  TypingApplied();
  ShowCursor();
}

// ============================================================ small edits

void TZqCustomRtfEdit::DeleteChar(int32_t Count) {
  if (Count <= 0 || !FMemo->HasData()) return;
  bool needFull = false;
  for (int32_t i = 0; i < Count; ++i) {
    bool full = false;
    FMemo->DeleteOne(full);
    needFull = needFull || full;
  }
  if (needFull) StartUpdate(1, 0);
}

void TZqCustomRtfEdit::CleanTemporaryCharAttr() {
  if (!FMemo->HasData()) return;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  for (int32_t i = 0; i < data->Count(); ++i) {
    TZqRTFDataBlock* block = data->GetItem(i);
    if (block == nullptr) continue;
    for (TParagraph* par = block->_FFirstPar(); par != nullptr; par = par->Next()) {
      for (size_t i = 0; i < par->CharAttr.size(); ++i)
        par->CharAttr.Set(i, par->CharAttr[i] & 0x00FFFFFFu);
      par->prop.Include(paprMustInit);
    }
  }
}

void TZqCustomRtfEdit::SetCustomSyntax(std::unique_ptr<TZqAbstractCustomSyntax> value) {
  if (FCustomSyntax && FCustomSyntax->ComputesAttributes()) CleanTemporaryCharAttr();
  FCustomSyntax = std::move(value);
  FMemo->_AbstractCustomSyntax = FCustomSyntax.get();
  if (FMemo->HasData()) ReformatAll(true, true);
}

void TZqCustomRtfEdit::BrushEnd() {
  ZqFormatBrush().Mode = TZqFormatBrushMode{};
  Screen().SetCursor(crDefault);
  SetCursor(FOrgCursor);
}
