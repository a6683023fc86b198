// Text boxes, footnotes and the lists of footnotes and images: inserting a
// box with its own text block, finding or creating named text-box
// paragraphs, inserting footnotes and walking from one to the next.
#include <functional>

#include "platform/rtl/stringlist.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFContents.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextObjList.h"

// ================================================================ text boxes

TZqTextObj* TZqCustomRtfEdit::InputTextbox(const AnsiString& InitString, int32_t w, int32_t h,
                                           bool activate) {
  if (!Changing()) return nullptr;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TZqRTFDataBlock* block = nullptr;
  TZqTextObj* result = nullptr;
  if (data != nullptr && data->ObjectEnv() != nullptr) {
    // InsertTextBox hands back the new box's own text in block; it stays nil if there is none to
    // fill or activate.
    result = data->ObjectEnv()->InsertTextBox(w, h, nullptr, block);
  }
  if (block != nullptr) {
    if (!InitString.empty()) {
      // The text is written into the box's block, so the cursor need not enter the box first.
      TZqRTFDataContents contents(block);
      contents.SetAsString(InitString);
    }
    if (activate) SetActiveText(block);
  }
  ChangeApplied();
  return result;
}

// Looks the name up in the active text and creates a paragraph only if that fails, so repeated
// calls with one name give the same paragraph. The result is nil without a document, and also when
// nothing is found and AutoCreate is zqDontCreate or there is no active text.
TParagraph* TZqCustomRtfEdit::FindTextBoxPar(const UnicodeString& name,
                                             TZqTextBoxAutoCreate AutoCreate) {
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  if (data == nullptr) return nullptr;
  TZqRTFDataBlock* active = ActiveText();
  TParagraph* found =
      data->FindParByName(name, active, false, TZqParagraphTypes{zqIsTextBoxPar});
  if (found != nullptr || AutoCreate == zqDontCreate || active == nullptr) return found;
  TParagraph* created = nullptr;
  TParagraph* first = active->FirstPar();
  switch (AutoCreate) {
    case zqCreateAtStart:
      // With true the new paragraph goes before the given one, with false behind it. An empty text
      // has no paragraph to go before, so there it is appended.
      created = first != nullptr ? active->InsertParEx(first, true, zqIsTextBoxPar)
                                 : active->AppendNewPar(true, zqIsTextBoxPar);
      break;
    case zqAppendAtStart: {
      // Behind the text-box paragraphs that open the text; before the
      // first paragraph when there are none.
      TParagraph* last = active->LastParWithType(zqIsTextBoxPar);
      if (last != nullptr) {
        // With boxes A and B at the start, the new one comes after B, whereas zqCreateAtStart
        // would put it before A.
        created = active->InsertParEx(last, false, zqIsTextBoxPar);
      } else if (first != nullptr) {
        created = active->InsertParEx(first, true, zqIsTextBoxPar);
      } else {
        created = active->AppendNewPar(true, zqIsTextBoxPar);
      }
      break;
    }
    case zqCreateAtEnd:
      created = active->AppendNewPar(true, zqIsTextBoxPar);
      break;
    case zqDontCreate:
      break;
  }
  if (created != nullptr) {
    created->SetParagraphType(zqIsTextBoxPar);
    // The name lets the next call find this paragraph instead of creating another.
    created->SetName(name);
  }
  return created;
}

// ================================================================ footnotes

TZqTextObj* TZqCustomRtfEdit::InputFootnote(const UnicodeString& InitText,
                                            const TZqInputFootnoteModes& Mode) {
  if (!Changing()) return nullptr;
  TZqTextObj* result = FMemo->InputFootnote(InitText, Mode);
  // Refused (no footnote in a footnote, a header or a box): nothing went in.
  if (result != nullptr) ChangeApplied();
  return result;
}

TZqTextObj* TZqCustomRtfEdit::InputFootnote(bool PlaceCursor, bool CreateNumber,
                                            const UnicodeString& InitText) {
  // Only turns the two flags into a mode set; the overload above does the inserting and reports
  // the change.
  TZqInputFootnoteModes mode;
  if (PlaceCursor) mode.Include(zqPlaceCursorInFootnote);
  if (CreateNumber) mode.Include(zqCreateNumberInFootnote);
  return InputFootnote(InitText, mode);
}

TZqTextObj* TZqCustomRtfEdit::FootNoteInsert(char16_t C, int32_t nr, const UnicodeString& str) {
  (void)nr;  // the layout numbers the footnotes
  // The body is checked first, so Changing() is not asked when there is no place for a footnote.
  if (!CheckHasBody() || !Changing()) return nullptr;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const bool undo = EditOptions().Contains(zqActivateUndo);
  // One level encloses both the deletion of the selection and the insertion, so a single undo
  // takes back the two together.
  if (undo) data->StartUndolevel();
  // Any selection goes first (recording its own undo), then the paragraph
  // that takes the object is stored.
  if (cursor->IsSelected()) ClearSelection(false, true);
  TZqTextObj* obj = nullptr;
  // Checked after the selection is gone, since the deletion can move the cursor to another place.
  // In a protected place no object is made, and obj stays nil.
  if (cursor->active_paragraph != nullptr && data->ObjectEnv() != nullptr &&
      !FMemo->IsProtected(cursor->active_paragraph, cursor->active_posinpar, false)
           .Contains(zqNoInsertChar)) {
    if (undo) data->UndoBufferSaveTo(cursor->active_paragraph, zquReplaceParText, zqutInput);
    obj = data->ObjectEnv()->InsertNewObject(zqobjFootnote);
  }
  if (obj != nullptr) {
    obj->SetName(UnicodeString());
    // A zero character, which the shorter overload passes, leaves the parameters empty.
    obj->SetParams(C != 0 ? UnicodeString(1, C) : UnicodeString());
    obj->SetSource(str);
    // Comes last, when name, parameters and source are in place.
    obj->Initialize();
  }
  if (undo) data->EndUndolevel();
  // Reported even when no object went in, because the selection may have been deleted by then.
  ChangeApplied();
  return obj;
}

TZqTextObj* TZqCustomRtfEdit::FootNoteInsert(int32_t nr, const UnicodeString& str) {
  return FootNoteInsert(char16_t{0}, nr, str);
}

TZqTextObj* TZqCustomRtfEdit::FootNoteAtCP() {
  if (!FMemo->HasData()) return nullptr;
  TZqTextObj* obj = FMemo->Cursor()->ObjAtCP();
  // Another kind of object at the cursor gives nil, the same as no object.
  return obj != nullptr && obj->ObjType() == zqobjFootnote ? obj : nullptr;
}

bool TZqCustomRtfEdit::FootnoteFind(bool Backwards) {
  if (!FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (cursor->active_paragraph == nullptr) return false;
  // The marker keeps the starting place, and both ways out use it up: a hit discards it, a miss
  // goes back to it.
  const int32_t marker = cursor->DropMarker();
  // Steps before it looks, so a footnote already at the cursor is passed over and repeated calls
  // walk from one to the next.
  while (Backwards ? cursor->MoveBack() : cursor->MoveNext()) {
    TZqTextObj* obj = cursor->ObjAtCP();
    if (obj != nullptr && obj->ObjType() == zqobjFootnote) {
      cursor->CollectMarker(marker);
      ShowCursor();
      return true;
    }
  }
  cursor->GotoMarker(true, marker);
  return false;
}

bool TZqCustomRtfEdit::FootnoteFindNext() { return FootnoteFind(false); }

bool TZqCustomRtfEdit::FootnoteFindPrior() { return FootnoteFind(true); }

// ================================================================ object lists

void TZqCustomRtfEdit::CollectObjects(const TZqTextObjTypes& Types, bool FromAllBlock,
                                      const std::function<void(TZqTextObj*)>& Add) {
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  if (data == nullptr) return;
  // Nil makes the loop below cover all blocks. That is why a missing displayed text returns early:
  // going on would list the whole document instead of nothing.
  TZqRTFDataBlock* only = nullptr;
  if (!FromAllBlock) {
    only = DisplayedText();
    if (only == nullptr) return;
  }
  data->LoopAllObj(
      nullptr,
      [&](TZqRTFDataCollectionBase*, TZqRTFDataBlock*, TObject*, TZqTextObj* obj, TParagraph*) {
        if (obj != nullptr && Types.Contains(obj->ObjType())) Add(obj);
      },
      only);
}

void TZqCustomRtfEdit::FootnoteGetList(TStrings& list, bool FromAllBlock) {
  // Emptied before the document is checked, so without one the caller gets an empty list and no
  // old entries.
  list.Clear();
  CollectObjects(TZqTextObjTypes{zqobjFootnote}, FromAllBlock, [&](TZqTextObj* obj) {
    // A name "n1" with the source "See above" gives "n1=See above", with the object attached to
    // the line. Footnotes from FootNoteInsert get an empty name, so unless they are renamed their
    // lines begin with "=".
    list.AddObject(obj->Name() + u"=" + obj->Source(), obj);
  });
}

// Collects the same footnotes as the overload above, but as objects without the text lines.
void TZqCustomRtfEdit::FootnoteGetList(TZqTextObjList& list, bool FromAllBlock) {
  list.Clear();
  CollectObjects(TZqTextObjTypes{zqobjFootnote}, FromAllBlock,
                 [&](TZqTextObj* obj) { list.Add(obj); });
}

// Differs from the footnote list only in the object type it asks for.
void TZqCustomRtfEdit::ImageGetList(TZqTextObjList& list, bool FromAllBlock) {
  list.Clear();
  CollectObjects(TZqTextObjTypes{zqobjImage}, FromAllBlock,
                 [&](TZqTextObj* obj) { list.Add(obj); });
}
