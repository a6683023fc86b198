// Deleting at the cursor (the selection, a character or object, a
// paragraph end or an empty paragraph) with undo and protection, deleting
// the character before the cursor without undo, and making footnotes.
#include <algorithm>
#include <cmath>

#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqRTFStyleUndo.h"
#include "source/model/ZqTextObj.h"

namespace {

bool IsReportParagraph(const TParagraph* par) {
  // Relies on the report types standing next to each other in the enumeration; a type put between
  // the two bounds counts as a report paragraph as well.
  const TZqParagraphType t = par->ParagraphType();
  return t >= zqIsReportGroup && t <= zqIsReportFooterBand;
}

// Every character up to code 32 is white space here, control characters included. An object or a
// child paragraph makes the answer false; an empty paragraph without children gives true.
bool OnlyWhiteSpace(const TParagraph* par) {
  for (int32_t i = 0; i < par->CharCount; ++i) {
    const char16_t c = par->CharItem[i];
    if (c > 32 || par->IsCharObject(i)) return false;
  }
  return par->ChildPar() == nullptr;
}

// An empty paragraph hands its page and section start and its column
// layout on to the paragraph that follows before it goes.
void HandOnStructure(TParagraph* from, TParagraph* to) {
  if (from->prop.Contains(paprNewPage)) to->prop.Include(paprNewPage);
  // A section start that the following paragraph already has wins: its own SectionID then stays.
  if (from->prop.Contains(paprNewSection) && !to->prop.Contains(paprNewSection)) {
    to->prop.Include(paprNewSection);
    to->SectionID = from->SectionID;
  }
  int32_t value = 0;
  // The other two column values go along only when a column count is set, as they are copied as
  // one layout.
  if (from->AGet(ZqAT_COLUMNS, value)) {
    to->ASet(ZqAT_COLUMNS, value);
    if (from->AGet(ZqAT_COLUMN_X, value)) to->ASet(ZqAT_COLUMN_X, value);
    if (from->AGet(ZqAT_COLRES3, value)) to->ASet(ZqAT_COLRES3, value);
  }
}

}  // namespace

// Tries in turn the selection, an empty paragraph, the paragraph end and the character or object
// at the cursor; the first case that applies ends the work. NeedFullReformat is only ever set to
// true here, so the caller must give it a starting value.
bool TZqRTFEngineEdit::DeleteOne(bool& NeedFullReformat) {
  TZqRTFDataCollectionBase* data = RTFData();
  TZqRTFDataCursor* cursor = data->Cursor();
  // Inside a group all changes are gathered in one undo stream, which has to be closed on the
  // normal way out and on an exception alike.
  const bool asOneStep =
      cursor->active_paragraph != nullptr && cursor->active_paragraph->ParentGroup() != nullptr;
  if (asOneStep) data->UndoStreamStart(zqutDeleteText);
  LockGUI = true;
  data->TextWasManuallyEdited = true;
  bool result = false;

  // Kept in a lambda so that each early return still reaches the cursor repair, the end of the
  // undo stream and the release of LockGUI below.
  auto work = [&]() {
    if (cursor->ClearSelection(true, false, true)) {
      NeedFullReformat = true;
      result = true;
      return;
    }
    TParagraph* par = cursor->active_paragraph;
    if (par == nullptr || par->IsTable() || cursor->active_posinpar < 0) return;
    int32_t pos = cursor->active_posinpar;
    TZqRTFDataBlock* block = par->RTFDataBlock();
    const bool undoOn = block != nullptr && block->ActivateUNDO();

    // An empty paragraph; one whose children are rows is a table that
    // lost its kind and gets it back instead of going.
    const bool rowsBelow =
        par->ChildPar() != nullptr && par->ChildPar()->ParagraphType() == zqIsTableRow;
    if (par->CharCount == 0 && !par->prop.Contains(paprIsTable) &&
        (par->ChildPar() == nullptr || rowsBelow)) {
      if (IsProtected(par, -1, true).Contains(zqNoDeletePar) ||
          !data->MayDeletePar(par, par->ParagraphType())) {
        return;
      }
      if (rowsBelow) {
        par->SetParagraphType(zqIsTable);
        return;
      }
      TParagraph* next = par->Next();
      // The only paragraph of a block stays: a block is never left empty.
      if (next == nullptr && par->PrevPar() == nullptr && par->ParentPar() == nullptr) return;
      // A report paragraph is kept when only white space follows: the paragraph behind it goes in
      // its place.
      if (IsReportParagraph(par) && next != nullptr && OnlyWhiteSpace(next)) {
        if (undoOn) {
          next->DeleteParagraphWithUndo();
        } else {
          next->DeleteParagraph();
        }
      } else {
        if (next != nullptr) {
          // Must come before HandOnStructure changes the paragraph, or undo would bring back the
          // changed state.
          if (undoOn) data->UndoBufferSaveTo(next, zquReplaceParTotal, zqutDeleteText);
          HandOnStructure(par, next);
        }
        TParagraph* after = undoOn ? par->DeleteParagraphWithUndo() : par->DeleteParagraph();
        // The cursor needs a new home: the paragraph that the deletion answers, else the one that
        // followed, else the first of the block.
        if (after == nullptr) after = next;
        if (after == nullptr && block != nullptr) after = block->FirstPar();
        if (after != nullptr) cursor->MoveTo(after, 0, true);
      }
      FNeedNewPageReformat = true;
      NeedFullReformat = true;
      result = true;
      return;
    }

    TParagraph* next = par->Next();
    if (pos >= par->CharCount && next != nullptr) {
      // Joining removes the following paragraph as one of its own, so its protection decides and
      // not only that of the cursor's paragraph.
      TZqProtectedMode protection = IsProtected(next, -1, true);
      // In this mode the last character before the cursor counts too: if it must not be
      // overwritten, nothing may be joined to it. The test of CharCount keeps the index from
      // becoming -1.
      if (FProtectedProp.Contains(ppNoEditAfterProtection) && par->CharCount > 0) {
        protection += IsProtected(par, par->CharCount - 1, true);
        if (protection.Contains(zqNoOverwrite)) protection.Include(zqNoDeletePar);
      }
      if (protection.Contains(zqNoDeletePar) || !data->MayDeletePar(next, next->ParagraphType())) {
        return;
      }
      if (par->DeleteParagraphEnd()) {
        NeedFullReformat = true;
        FNeedNewPageReformat = true;
        result = true;
      }
      return;
    }
    // Behind the last character of the last paragraph there is nothing to delete.
    if (pos >= par->CharCount) return;

    if (IsProtected(par, pos, true).Contains(zqNoDeleteChar)) return;
    if (TZqTextObj* obj = par->GetObjectRef(pos)) {
      // An object with content of its own needs the option, one without may go. The event comes
      // after this default and its answer is final.
      bool mayDelete = FEditOptions.Contains(zqObjectDeletion) || obj->ObjRefRaw() == nullptr;
      if (FOnTextObjectDelete) FOnTextObjectDelete(this, obj, mayDelete);
      if (!mayDelete) return;
      NeedFullReformat = true;
      TParagraph* partnerPar = par;
      int32_t partnerPos = pos;
      // Opening and closing tags go in pairs, as one without the other would leave half a field.
      // FindSibling starts from the tag at the cursor and turns both variables into the partner's
      // place.
      const bool paired =
          (obj->Mode().Contains(zqobjIsOpening) || obj->Mode().Contains(zqobjIsClosing)) &&
          data->ObjectEnv()->FindSibling(partnerPar, partnerPos);
      if (paired) {
        partnerPar->DeleteChar(partnerPos);
        // Deleting the partner first moves everything behind it. With tags at 3 and 8 and the
        // cursor at 8, the removal at 3 puts the second tag at 7, so pos and the cursor follow. A
        // partner further on changes nothing here.
        if (partnerPar == par && partnerPos < pos) {
          --pos;
          cursor->active_posinpar = pos;
        }
      }
      result = par->DeleteChar(pos);
      return;
    }
    result = par->DeleteChar(pos);
    SpellcheckPar(par, false, false);
    // Reached for plain characters only, since the object branch has returned already.
    if (result && FBeforeInitializePar) {
      TObject* sender = dynamic_cast<TObject*>(OwnerControl());
      FBeforeInitializePar(sender, this, par->RTFDataBlock(), par);
    }
  };

  try {
    work();
    // The work may leave the cursor without a paragraph, so it is put at the start of its block.
    if (cursor->active_paragraph == nullptr && cursor->RTFData() != nullptr) {
      cursor->active_paragraph = cursor->RTFData()->FirstPar();
      cursor->active_posinpar = 0;
    }
  } catch (...) {
    if (asOneStep) data->UndoStreamEnd();
    LockGUI = false;
    throw;
  }
  if (asOneStep) data->UndoStreamEnd();
  LockGUI = false;
  return result;
}

// Stays within the paragraph: at position 0 it answers false and does not join with the paragraph
// before. A selection is not looked at.
bool TZqRTFEngineEdit::DeleteLast() {
  TZqRTFDataCursor* cursor = RTFData()->Cursor();
  TParagraph* par = cursor->active_paragraph;
  if (par == nullptr) return false;
  // The position may lie behind the end of the text; it is brought back first so that pos - 1
  // names an existing character.
  if (cursor->active_posinpar > par->CharCount) cursor->active_posinpar = par->CharCount;
  const int32_t pos = cursor->active_posinpar;
  if (par->IsTable() || pos <= 0) return false;
  const TZqProtectedMode protection = IsProtected(par, pos - 1, false);
  if (protection.Contains(zqNoOverwrite) || protection.Contains(zqNoDeleteChar)) return false;
  par->DeleteChar(pos - 1);
  cursor->active_posinpar = pos - 1;
  return true;
}

TZqTextObj* TZqRTFEngineEdit::InputFootnote(const UnicodeString& InitText,
                                            const TZqInputFootnoteModes& Mode) {
  TZqRTFDataCollectionBase* data = RTFData();
  TZqRTFDataCursor* cursor = data->Cursor();
  TZqRTFDataBlock* block = cursor->RTFData();
  TParagraph* par = cursor->active_paragraph;
  TZqRTFProps* props = data->RTFProps();
  // Footnotes are made from body text only, so a footnote cannot hold another one. This leaves
  // before the undo step begins and before anything is created.
  if (block == nullptr || block->Kind() != zqIsBody || par == nullptr || props == nullptr) {
    return nullptr;
  }
  // The reference in the text is the change that one undo takes back.
  TZqUndoStep step(data, zqutInsertObject);
  // The paragraph is kept before the reference goes in, so that undo has its former state.
  step.Keep(par);
  // The attributes of the footnote's number.
  TZqStoredCharAttrInterface numberAttr(data);

  TZqRTFStyleCollection* styles = props->ParStyles();
  // All footnotes share this one style, which is made on first use and found by its name
  // afterwards.
  TZqRTFStyleElement* style = styles->GetStyle(u"footnote");
  if (style == nullptr) {
    style = styles->Add(u"footnote", ZqStyleUsedByAll);
    TZqTextStyle* text = style->GetTextStyle();
    text->ASetFontName(ZqDefaultFontName);
    // The size is stored in hundredths and is two points below the default: a default of 11 would
    // give 900.
    text->ASet(ZqAT_CharFontSize, static_cast<int32_t>(std::lround((ZqDefaultFontSize - 2) * 100)));
    // The style made for the first footnote goes with it.
    ZqUndoSaveAddedStyle(*data, *style);
  }

  // The same name goes to the new block and to the reference in the text, and so ties the two
  // together; it must be unique among the footnotes.
  const UnicodeString name = data->UniqueName(zqIsFootnote, u"FOOT_");
  TZqRTFDataBlock* footnote = data->Get(zqIsFootnote, zqraOnAllPages, name);
  footnote->SetStyleNr(style->StyleID());
  TParagraph* first = footnote->FirstPar();
  first->SetABaseStyle(style->GetTextStyle());

  if (Mode.Contains(zqCreateNumberInFootnote)) {
    // The attributes are cleared first, so superscript is the only style that the number can get
    // here.
    numberAttr.Clear();
    if (Mode.Contains(zqNumberInFootnoteIsSuperScript)) {
      numberAttr.SetCharStyles(ZqStyleBit(afsSuper), ZqStyleBit(afsSuper));
    }
    TZqTextObj* number = first->AppendNewObject(zqobjTextObject, numberAttr.GetCharAttr());
    number->SetName(u"SYMBOL");
    number->SetSource(u"FOOTNR");
  }
  // Appended after the number object, so the number stands in front of the text.
  first->Append(InitText, 0);

  const int32_t pos = std::clamp(cursor->active_posinpar, 0, par->CharCount);
  TZqTextObj* reference = par->InsertNewObject(pos, zqobjFootnote, false, false,
                                               cursor->WritingTextAttr()->GetCharAttr());
  if (reference != nullptr) reference->SetName(name);
  // The reference takes up one character, so the cursor goes behind it.
  if (cursor->active_paragraph == par) cursor->active_posinpar = pos + 1;

  // Without this mode nothing is reformatted here and the cursor stays in the body text behind the
  // reference.
  if (Mode.Contains(zqPlaceCursorInFootnote)) {
    ReformatAll(false, false, nullptr);
    cursor->SetRTFData(footnote);
    cursor->SetPosition(TZqRTFDataCursor::kMaxPos);
    cursor->GetCharAttr(tsIgnore);
    ShowCursor();
  }
  return reference;
}
