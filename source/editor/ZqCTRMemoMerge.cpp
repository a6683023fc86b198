// Merging: the merge of the shown block, of every text or of the block the
// cursor stands in, the merge that only asks, turning token texts into
// merge fields, and the form-completion mode.
#include "platform/rtl/exceptions.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataFinder.h"
#include "source/model/ZqTextObj.h"

namespace {

// The selection's bounds (when there is one) and the cursor, dropped as
// markers and put back afterwards.
struct TCursorMarkers {
  TZqRTFDataCursor* cursor = nullptr;
  // A marker of 0 means none was dropped; Restore relies on this.
  int32_t cursorMarker = 0;
  int32_t selStart = 0;
  int32_t selEnd = 0;

  explicit TCursorMarkers(TZqRTFDataCursor* aCursor) : cursor(aCursor) {
    if (cursor == nullptr) return;
    cursorMarker = cursor->DropMarker();
    if (cursor->IsSelected()) {
      selStart = cursor->DropMarkerAtSelStart();
      selEnd = cursor->DropMarkerAtSelEnd();
    }
  }
  // The selection from its markers, else the cursor from its marker; the
  // markers go either way.
  void Restore() {
    if (cursor == nullptr || cursorMarker == 0) return;
    bool done = false;
    // The selection comes back only if both of its markers were dropped and can still be selected;
    // otherwise the cursor's own marker decides.
    if (selStart > 0 && selEnd > 0) done = cursor->SelectMarker(selStart, selEnd);
    if (!done) cursor->GotoMarker(false, cursorMarker);
    cursor->CollectMarker(cursorMarker);
    // Set to 0 so that a second Restore does nothing.
    cursorMarker = 0;
  }
};

}  // namespace

// ================================================================== merge

bool TZqCustomRtfEdit::MergeText(const UnicodeString& FieldName, bool AllTexts) {
  return MergeText(FieldName, UnicodeString(), AllTexts);
}

bool TZqCustomRtfEdit::MergeText(const UnicodeString& FieldName, const UnicodeString& fieldcommand,
                                 bool AllTexts) {
  TZqMergeTextOptions options;
  if (AllTexts) options.Include(zqmergeAllTexts);
  return MergeTextEx(FieldName, fieldcommand, zqobjMergeField, options);
}

// Merges with undo and protection switched off and lets finish switch them on again on every way
// out. The callback supplies the text for each field through DoMailMergeGetText. The result says
// whether a block reported a merge.
bool TZqCustomRtfEdit::MergeTextEx(const UnicodeString& FieldName,
                                   const UnicodeString& fieldcommand, TZqTextObjType MergeObjType,
                                   const TZqMergeTextOptions& Options) {
  TZqRTFDataCollection* data = RTFData();
  if (data == nullptr || !FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TCursorMarkers markers(cursor);
  // One step: the merge records no undo, so what it merged is the change
  // the document notes.
  const TZqCommandStep step(data);
  if (!Options.Contains(zqDontCallChanging)) SaveChanging();

  // The flag stays in the document, so an abort from an earlier merge would otherwise stop this
  // one at once.
  data->RTFEngineParams.AbortMerge = false;
  if (cursor != nullptr) cursor->SetRTFEngine(FMemo.get());
  data->UndoDisable();
  FMemo->DisableProtection();

  // Copied before the merge starts, so blocks and finish go by the same value even if a handler
  // changes the member meanwhile.
  const bool enumerate = FDoMergeEnumFields;
  bool merged = false;
  auto callback = [this](TObject* Sender, const UnicodeString& inspname,
                         TZqMMInsertTextContents* Contents) {
    DoMailMergeGetText(Sender, inspname, Contents);
  };
  auto mergeBlock = [&](TZqRTFDataBlock* block) {
    auto* edBlock = dynamic_cast<TZqRTFDataBlockEd*>(block);
    // Only editor blocks can merge; others are passed over and count as not merged.
    if (edBlock == nullptr) return;
    if (edBlock->MergeText(this, callback, enumerate, FieldName, fieldcommand, nullptr, nullptr,
                           nullptr, MergeObjType, Options)) {
      merged = true;
    }
  };
  // Runs once, after success or from the catch. The selection is hidden before the markers are
  // restored, because hiding it afterwards would undo the selection just brought back. When fields
  // are only enumerated no reformat is asked for.
  auto finish = [&] {
    if (merged && !enumerate) DelayedReformat();
    data->UndoEnable();
    FMemo->EnableProtection();
    if (cursor != nullptr) cursor->HideSelection();
    markers.Restore();
    if (merged) data->NoteChange();
  };
  try {
    if (Options.Contains(zqmergeAllTexts)) {
      // Bodies first, then every other text that holds something.
      for (int32_t pass = 0; pass < 2 && !data->RTFEngineParams.AbortMerge; ++pass) {
        // Count is asked anew each turn, since handlers run during the merge and the number of
        // texts may change.
        for (int32_t i = 0; i < data->Count(); ++i) {
          TZqRTFDataBlock* block = data->GetItem(i);
          if (block == nullptr) continue;
          const TZqPagePropertyKind kind = block->Kind();
          // The first pass takes only bodies. The second skips bodies, loaded bodies, deleted
          // texts and empty blocks.
          if (pass == 0 ? kind != zqIsBody
                        : (kind == zqIsBody || kind == zqIsLoadedBody || kind == zqIsDeleted ||
                           block->Empty())) {
            continue;
          }
          mergeBlock(block);
          // Leaves the inner loop; the outer condition tests the same flag, so an abort in the
          // bodies also keeps the second pass from starting.
          if (data->RTFEngineParams.AbortMerge) break;
        }
      }
    } else {
      TZqRTFDataBlock* block = FMemo->DisplayedText();
      // With nothing on display the document's body is merged instead.
      mergeBlock(block != nullptr ? block : data->Body());
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return merged;
}

// Works on the block the cursor is in, which need not be the one on display. Unlike MergeTextEx it
// always merges for real, whatever FDoMergeEnumFields says, and drops no markers to bring the
// cursor back.
bool TZqCustomRtfEdit::MergeActiveText(const UnicodeString& FieldName) {
  if (!FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  auto* block = dynamic_cast<TZqRTFDataBlockEd*>(cursor != nullptr ? cursor->RTFData() : nullptr);
  if (block == nullptr) return false;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  const TZqCommandStep step(data);
  SaveChanging();
  data->UndoDisable();
  FMemo->DisableProtection();
  bool merged = false;
  // Undo and protection must be switched on again however the merge ends, so both the catch and
  // the normal path call this.
  auto finish = [&] {
    data->UndoEnable();
    FMemo->EnableProtection();
    cursor->HideSelection();
    if (merged) DelayedReformat();
    if (merged) data->NoteChange();
  };
  try {
    merged = block->MergeText(
        this,
        [this](TObject* Sender, const UnicodeString& inspname, TZqMMInsertTextContents* Contents) {
          DoMailMergeGetText(Sender, inspname, Contents);
        },
        false, FieldName, UnicodeString(), nullptr, nullptr, nullptr, zqobjMergeField, {});
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return merged;
}

// Runs the normal merge with FDoMergeEnumFields set, so the handlers are asked about the fields
// but MergeTextEx requests no reformat. SaveChanging is skipped through zqDontCallChanging.
void TZqCustomRtfEdit::MergeEnumFields(const UnicodeString& FieldName, bool AllTexts) {
  TZqMergeTextOptions options{zqDontCallChanging};
  if (AllTexts) options.Include(zqmergeAllTexts);
  FDoMergeEnumFields = true;
  try {
    MergeTextEx(FieldName, UnicodeString(), zqobjMergeField, options);
  } catch (...) {
    // Reset before the exception goes on; left set, the next ordinary merge would only enumerate.
    FDoMergeEnumFields = false;
    HideSelection();
    throw;
  }
  FDoMergeEnumFields = false;
  HideSelection();
}

void TZqCustomRtfEdit::DoMailMergeGetText(TObject* Sender, const UnicodeString& inspname,
                                          TZqMMInsertTextContents* Contents) {
  // The internal handler goes first. Both get the same Contents, so the public handler sees what
  // the first put there and has the last word.
  if (_InternalOnMailMergeGetText) _InternalOnMailMergeGetText(Sender, inspname, Contents);
  if (OnMailMergeGetText) OnMailMergeGetText(Sender, inspname, Contents);
}

// ================================================================= tokens

int32_t TZqCustomRtfEdit::ReplaceTokens(const UnicodeString& opening, const UnicodeString& closing,
                                        const UnicodeString& FieldPreText) {
  // An empty token would leave nothing to mark where a field starts or ends, so no replacement is
  // tried.
  if (!FMemo->HasData() || opening.empty() || closing.empty()) return 0;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor == nullptr || cursor->RTFData() == nullptr) return 0;
  TZqTextFinder* finder = cursor->Finder();
  // A control character stands for "any text", so that a "*" inside the tokens is searched for as
  // itself.
  const char16_t wildcard = u'\x01';
  UnicodeString pattern = opening;
  pattern.push_back(wildcard);
  pattern += closing;
  finder->WildCard = wildcard;
  TCursorMarkers markers(cursor);
  cursor->HideSelection();
  int32_t count = 0;
  auto finish = [&] {
    // The finder belongs to the cursor and is used by other searches, so "*" is made the wildcard
    // again, also after an exception.
    finder->WildCard = u'*';
    markers.Restore();
    Refresh();
  };
  const auto openLen = static_cast<int32_t>(opening.size());
  const auto closeLen = static_cast<int32_t>(closing.size());
  try {
    finder->ToStart();
    for (bool found = finder->Next(pattern); found; found = finder->FindAgain()) {
      TParagraph* par = finder->FoundParagraph();
      const int32_t start = finder->FoundPosInPar();
      // What was found includes both tokens: "<<Name>>" has length 8, less 2 and 2 leaves 4 for
      // the name.
      const int32_t innerLen = finder->FoundLength() - openLen - closeLen;
      if (par == nullptr || innerLen < 0) break;
      UnicodeString inner;
      // The name is copied out before the paragraph is edited, while the found positions still
      // hold.
      for (int32_t i = 0; i < innerLen; ++i) inner.push_back(par->CharItem[start + openLen + i]);
      const UnicodeString name = FieldPreText + inner;
      // The closing token becomes the closing tag, then the opening one the
      // opening tag (the positions before it stay valid).
      const int32_t closingPos = start + openLen + innerLen;
      // With "<<Name>>" at 5, closingPos is 5 + 2 + 4 = 11. Removing ">>" there and putting in the
      // closing tag moves nothing in front of it, so the opening token is still at 5.
      cursor->ClearTextInbetween(par, closingPos, par, closingPos + closeLen, true, true);
      cursor->MoveTo(par, closingPos);
      TZqTextObj* endTag = InputSingleCode(zqobjMergeField, name, UnicodeString());
      if (endTag == nullptr) break;
      endTag->SetMode(TZqTextObjModes{zqobjUsedPairwise, zqobjIsClosing});
      cursor->ClearTextInbetween(par, start, par, start + openLen, true, true);
      cursor->MoveTo(par, start);
      TZqTextObj* startTag = InputSingleCode(zqobjMergeField, name, UnicodeString());
      if (startTag == nullptr) break;
      startTag->SetMode(TZqTextObjModes{zqobjUsedPairwise, zqobjIsOpening});
      // Both tags carry the same new number, which ties the pair together.
      endTag->SetTag(startTag->NewTag());
      ++count;
      // On behind the inner text and the closing tag.
      cursor->MoveTo(par, start + 1 + innerLen + 1);
      finder->SetFoundPosition(cursor->position());
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return count;
}

// ReplaceTokens works on the text the cursor is in, so each text is made active in turn and the
// cursor set to its start. The result is the sum over all texts visited.
int32_t TZqCustomRtfEdit::ReplaceTokensInAllTexts(const UnicodeString& opening,
                                                  const UnicodeString& closing,
                                                  const UnicodeString& FieldPreText) {
  TZqRTFDataCollection* data = RTFData();
  if (data == nullptr || !FMemo->HasData()) return 0;
  TZqRTFDataBlock* wasActive = ActiveText();
  int32_t count = 0;
  auto finish = [&] {
    // The text that was active before is made active again, but the cursor goes to its start and
    // not to its former place.
    if (wasActive != nullptr) SetActiveText(wasActive);
    if (TZqRTFDataCursor* cursor = FMemo->Cursor(); cursor != nullptr) cursor->SetPosition(0);
  };
  try {
    for (int32_t i = 0; i < data->Count(); ++i) {
      TZqRTFDataBlock* block = data->GetItem(i);
      // Read-only texts are left as they are; loaded bodies and deleted texts are skipped below.
      if (block == nullptr || block->Readonly()) continue;
      if (block->Kind() == zqIsLoadedBody || block->Kind() == zqIsDeleted) continue;
      SetActiveText(block);
      if (TZqRTFDataCursor* cursor = FMemo->Cursor(); cursor != nullptr) cursor->SetPosition(0);
      count += ReplaceTokens(opening, closing, FieldPreText);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return count;
}

// ======================================================== form completion

bool TZqCustomRtfEdit::FormCompletion() {
  return FMemo->ProtectedProp().Contains(ppAllExceptForEditFields);
}

// Switches the protection that leaves only edit fields open, keeping the other protection flags,
// and changes the marks around insert points to match: square brackets while forms are filled in,
// guillemets otherwise.
void TZqCustomRtfEdit::SetFormCompletion(bool Value) {
  TZqProtectedProp prop = FMemo->ProtectedProp();
  if (Value) {
    prop.Include(ppAllExceptForEditFields);
  } else {
    prop.Exclude(ppAllExceptForEditFields);
  }
  FMemo->SetProtectedProp(prop);
  if (TZqRTFDataCollectionBase* data = FMemo->RTFData(); data != nullptr) {
    if (TCharacterAttr* attr = data->SpecialTextAttr(zqInsertpoints); attr != nullptr) {
      attr->SetCodeOpeningText(Value ? u"[" : u"\u00AB");
      attr->SetCodeClosingText(Value ? u"]" : u"\u00BB");
    }
  }
  // The marks have changed for the whole document, so all of it is formatted again.
  ReformatAll(true, true);
}
