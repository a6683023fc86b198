// Undo and redo, the selection commands and moving and reading the cursor
// position by moves and counts; the editor adds the bookkeeping after the
// document's and the cursor's own operations.
#include <algorithm>
#include <string>

#include "platform/rtl/streams.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

namespace {

// A merge field whose contents the user may edit.
bool IsEditField(const TZqTextObj* opening) {
  // Null, an object of another kind and a closing tag all answer false, so callers can hand over
  // what FieldAtCP or GetObjectRef gave them untested. A true answer also means that EndTag is not
  // null, which StepToEditField relies on.
  if (opening == nullptr || opening->ObjType() != zqobjMergeField || opening->IsEndTag() ||
      !opening->Mode().Contains(zqobjWithinEditable)) {
    return false;
  }
  const TZqTextObj* closing = opening->EndTag();
  return closing != nullptr && closing->Mode().Contains(zqobjWithinEditable);
}

// The moves that count as going back in the text.
bool IsBackwardMove(TZqMoveMode how) {
  // The moves zqmHome and zqmEnd are missing here because MoveInEditFields picks their direction
  // itself. Apart from zqmEnd, a move not listed makes it look forward for a field.
  switch (how) {
    case zqmLStart:
    case zqmPagUp:
    case zqmCLeft:
    case zqmCUp:
    case zqmWLeft:
    case zqmStartOfSelection:
    case zqmFieldStart:
    case zqmRowUp:
    case zqmColumnLeft:
    case zqmTableUp:
    case zqmPrevLayer:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ================================================================== undo

bool TZqCustomRtfEdit::Undo() {
  if (!FMemo->HasData()) return false;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  // The option is handed to the document before the step, so a change of the edit options counts
  // from the next undo on.
  data->ActivateRedo = EditOptions().Contains(zqActivateRedo);
  // The document answers whether levels remain; whether one was undone
  // is known before.
  if (!data->CanUndo()) return false;
  const int32_t before = CPPosition();
  data->Undo();
  // An undo that leaves the cursor at the very start puts it back where
  // the user was.
  if (CPPosition() == 0 && before > 0) SetCPPosition(before);
  CheckHasBody();
  AfterUndoRedo(data->InsertedSomething());
  return true;
}

bool TZqCustomRtfEdit::Redo() {
  if (!FMemo->HasData()) return false;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  data->ActivateRedo = EditOptions().Contains(zqActivateRedo);
  // A step that only put the cursor back is no change to redo.
  const TZqUndoStack* stack = data->UndoStack();
  // The skip entry is refused only when it is alone: with RedoCount 2 the same newest entry goes
  // through, since more than the cursor step is waiting.
  const TZqUndoObject* newest = stack->RecentRedoAction();
  if (newest == nullptr || (stack->RedoCount() == 1 && newest->FOperation == undoCustomSkip))
    return false;
  data->Redo();
  AfterUndoRedo(data->InsertedSomething());
  return true;
}

// Common end of Undo and Redo. Code 7 reports the undo state and code 55 ends in ReformatAll(true,
// true). StartUpdate normally posts such codes to the window, so the new layout usually runs after
// this method has returned and callers must not count on it yet.
void TZqCustomRtfEdit::AfterUndoRedo(bool Changed) {
  FMemo->Cursor()->GetCharAttr(tsIgnore);
  SetFocusValues(true);
  // A step that only put the cursor back changed no text.
  if (Changed) ChangeApplied();
  StartUpdate(7, 0);
  if (FLocked == 0) ShowCursor();
  DoChangeCursorPos();
  StartUpdate(55, 0);
}

bool TZqCustomRtfEdit::CanUndo() { return FMemo->HasData() && FMemo->RTFData()->CanUndo(); }
bool TZqCustomRtfEdit::CanRedo() { return FMemo->HasData() && FMemo->RTFData()->CanRedo(); }

void TZqCustomRtfEdit::UndoClear() {
  if (FMemo->HasData()) FMemo->RTFData()->UndoClear();
}

void TZqCustomRtfEdit::StartUndolevel() {
  if (FMemo->HasData()) FMemo->RTFData()->StartUndolevel();
}

void TZqCustomRtfEdit::EndUndolevel() {
  if (FMemo->HasData()) FMemo->RTFData()->EndUndolevel();
}

void TZqCustomRtfEdit::NewUndolevel() {
  if (FMemo->HasData()) FMemo->RTFData()->AlwaysNewUndolevel();
}

void TZqCustomRtfEdit::UndoBufferSaveTo(TZqTextStyle* aStyle, TZqUndoType Typ, TZqUndoKind Kind) {
  if (FMemo->HasData() && aStyle != nullptr) FMemo->RTFData()->UndoBufferSaveTo(aStyle, Typ, Kind);
}

// ============================================================= selection

void TZqCustomRtfEdit::RemoveFrameLine() {
  if (FMemo->FShowFrameLine == zqNoFrameLine) return;
  FMemo->FrameLine(zqNoFrameLine, 0);
  if (FMemo->HasData()) FMemo->Cursor()->FMouseSizePar = nullptr;
}

// Answers whether there was a selection and repaints only then. The frame line is removed in
// either case, even without a document.
bool TZqCustomRtfEdit::HideSelection() {
  FMemo->_SelectionBy2FingerTab = false;
  RemoveFrameLine();
  if (!FMemo->HasData()) return false;
  const bool had = FMemo->Cursor()->HideSelection();
  if (had) {
    FMemo->_DBufferIsValid = false;
    Invalidate();
  }
  return had;
}

bool TZqCustomRtfEdit::ClearSelection(bool OverwriteProtection, bool UpdateCursorPosition) {
  RemoveFrameLine();
  if (!FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const TZqSelectionContents contents = cursor->SelectionContents();
  bool result = false;
  // Selected cells that do not make up a complete table are left alone, except during a cut. The
  // answer is then false, though DelayedReformat below still runs.
  if (FInCutToClipboard || !contents.Contains(zqSelTableCells) ||
      contents.Contains(zqSelCompleteTable)) {
    TZqRTFDataBlock* block = cursor->RTFData();
    // With the undo option on, the block records the deletion even if its own recording is off at
    // the moment. The old state comes back on both ways out, the exception included; with the
    // option off, the block's setting is not touched.
    const bool switchUndo = block != nullptr && EditOptions().Contains(zqActivateUndo);
    const bool undoWas = block != nullptr && block->ActivateUNDO();
    if (switchUndo) block->SetActivateUNDO(true);
    try {
      result = cursor->ClearSelection(false, OverwriteProtection, UpdateCursorPosition);
    } catch (...) {
      if (switchUndo) block->SetActivateUNDO(undoWas);
      throw;
    }
    if (switchUndo) block->SetActivateUNDO(undoWas);
    FMemo->_DBufferIsValid = false;
  }
  DelayedReformat();
  return result;
}

void TZqCustomRtfEdit::SetSelPosLen(int32_t Pos, int32_t len, bool UpdateDisplay) {
  if (!FMemo->HasData()) return;
  HideSelection();
  FMemo->Cursor()->SetSelPosLen(Pos, len);
  if (UpdateDisplay) {
    FMemo->_DBufferIsValid = false;
    Invalidate();
  }
}

bool TZqCustomRtfEdit::GetSelPosLen(int32_t& Pos, int32_t& len) {
  Pos = 0;
  len = 0;
  if (!FMemo->HasData()) return false;
  return FMemo->Cursor()->GetSelPosLen(Pos, len);
}

void TZqCustomRtfEdit::SelectAll() {
  if (!FMemo->HasData()) return;
  if (EditOptionsEx().Contains(zqDisableSelectAll)) return;
  // Under this protection only the field at the cursor may be selected, not the text around it.
  // When SelectThisField finds none, the selection stays as it was and nothing is repainted.
  if (FMemo->ProtectedProp().Contains(ppAllExceptForEditFields)) {
    if (FMemo->Cursor()->SelectThisField()) {
      FMemo->_DBufferIsValid = false;
      Invalidate();
    }
    return;
  }
  SetSelPosLen(0, TZqRTFDataCursor::kMaxPos, false);
}

void TZqCustomRtfEdit::SelectParagraph(TParagraph* par) {
  if (!FMemo->HasData()) return;
  FMemo->Cursor()->SelectParagraph(par);
  FMemo->_DBufferIsValid = false;
  Invalidate();
}

void TZqCustomRtfEdit::SelectLine() {
  if (!FMemo->HasData()) return;
  FMemo->Cursor()->SelectLine();
  FMemo->_DBufferIsValid = false;
  Invalidate();
}

int32_t TZqCustomRtfEdit::SelectWordFrom(TParagraph* par, int32_t pos) {
  // The caller must have checked the document and par, and pos must be the word's first character.
  // The scan stops at the next delimiter or at CharCount; if pos is itself a delimiter, end equals
  // pos and the range is empty.
  int32_t end = pos;
  while (end < par->CharCount && !par->IsWordDelimiter(end)) ++end;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  cursor->HideSelection();
  cursor->MoveTo(par, pos, false);
  cursor->SelectFromHere(par, pos);
  cursor->SelectToHere(par, end, false, true);
  return end;
}

void TZqCustomRtfEdit::SelectWord() {
  if (!FMemo->HasData()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* par = cursor->active_paragraph;
  if (par == nullptr) return;
  int32_t pos = std::clamp(cursor->active_posinpar, 0, par->CharCount);
  // A cursor right behind a word still belongs to that word. In "one two", with the space as
  // delimiter, position 3 steps back to 2, the scan below reaches 0, and 0 to 3 is selected.
  if (pos > 0 && par->IsWordDelimiter(pos) && !par->IsWordDelimiter(pos - 1)) --pos;
  while (pos > 0 && !par->IsWordDelimiter(pos)) --pos;
  // The scan back stops on the delimiter before the word, so the start is one further on: from
  // position 5 in "one two" it stops at 3 and the word starts at 4. Between two delimiters this
  // leads to the text after the cursor.
  if (par->IsWordDelimiter(pos) && pos < par->CharCount) ++pos;
  SelectWordFrom(par, pos);
  FMemo->_DBufferIsValid = false;
  Invalidate();
}

bool TZqCustomRtfEdit::SelectCell(TParagraph* par, bool Add) {
  if (!FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  if (par == nullptr) par = cursor->active_paragraph;
  TParagraph* cell = par != nullptr ? par->Cell() : nullptr;
  TParagraph* row = cell != nullptr ? cell->ParentPar() : nullptr;
  TParagraph* table = row != nullptr ? row->ParentPar() : nullptr;
  if (cell == nullptr || table == nullptr) return false;
  // A selection that starts in another table is dropped, as is any
  // selection when the cell is not added to it.
  TParagraph* selStart = cursor->block_s_par;
  // A plain text selection inside the same table has a parblock_count of 0 and counts as foreign
  // too, so adding a cell starts a new cell selection instead of mixing the two kinds.
  const bool otherTable =
      selStart == nullptr || selStart->Cell() == nullptr ||
      selStart->Cell()->ParentPar() == nullptr || selStart->Cell()->ParentPar()->ParentPar() != table ||
      cursor->parblock_count == 0;
  if (!Add || otherTable) {
    HideSelection();
    cell->prop.Include(paprCellIsSelected);
    cell->prop.Include(paprIsSelected);
  } else if (cell->prop.Contains(paprCellIsSelected)) {
    cell->prop.Exclude(paprCellIsSelected);
    cell->prop.Exclude(paprIsSelected);
  } else {
    cell->prop.Include(paprCellIsSelected);
    cell->prop.Include(paprIsSelected);
  }
  // The cursor's block from the flags, in row and cell order.
  TParagraph* first = nullptr;
  // The flags on the cells are the truth and the cursor's block is rebuilt from them. With the
  // first and third cell of a row flagged, the block runs from the first to the third but the
  // count is 2, so the block's ends alone do not tell which cells are selected.
  TParagraph* last = nullptr;
  int32_t count = 0;
  for (TParagraph* r = table->ChildPar(); r != nullptr; r = r->NextPar()) {
    for (TParagraph* c = r->ChildPar(); c != nullptr; c = c->NextPar()) {
      if (!c->prop.Contains(paprCellIsSelected)) continue;
      if (first == nullptr) first = c;
      last = c;
      ++count;
    }
  }
  // The walk goes in table order, so the start lies before the end whatever order the cells were
  // picked in.
  cursor->block_reverse = false;
  cursor->parblock_count = count;
  // Taking away the last flagged cell leaves a block without ends and a count of 0. The method
  // still answers true, and the next added cell starts afresh.
  if (first == nullptr) {
    cursor->block_s_par = nullptr;
    cursor->block_e_par = nullptr;
  } else {
    cursor->block_s_par = first;
    cursor->block_s_posinpar = 0;
    TParagraph* endPar = last->HasChildren() ? last->LastInnerChild() : last;
    cursor->block_e_par = endPar;
    cursor->block_e_posinpar = endPar->CharCount;
  }
  FMemo->_DBufferIsValid = false;
  Invalidate();
  return true;
}

// Pages count from 0 and endpage is included. With 5 pages, 1 to 2 ends where page 3 begins, while
// 3 to 4 has no following page and ends at the last paragraph's end. An endpage past the last page
// is treated the same way.
bool TZqCustomRtfEdit::SelectPages(int32_t startpage, int32_t endpage) {
  if (!FMemo->HasData() || startpage < 0 || startpage >= PageCount()) return false;
  TParagraph* par = nullptr;
  int32_t pos = 0;
  if (!FMemo->GetFirstParOnPage(startpage, par, pos) || par == nullptr) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  HideSelection();
  cursor->MoveTo(par, pos, false);
  cursor->SelectFromHere(cursor->active_paragraph, cursor->active_posinpar);
  TParagraph* endPar = nullptr;
  int32_t endPos = 0;
  if (endpage + 1 >= PageCount()) {
    TZqRTFDataBlock* block = cursor->RTFData();
    endPar = block != nullptr ? block->LastPar() : nullptr;
    if (endPar != nullptr && endPar->HasChildren()) endPar = endPar->LastInnerChild();
    if (endPar != nullptr) endPos = endPar->CharCount;
  } else if (!FMemo->GetFirstParOnPage(endpage + 1, endPar, endPos)) {
    endPar = nullptr;
  }
  // The selection was already begun at the start page, so it is taken back before failing; the
  // cursor is not moved back.
  if (endPar == nullptr) {
    HideSelection();
    return false;
  }
  cursor->SelectToHere(endPar, endPos, false, true);
  FMemo->_DBufferIsValid = false;
  Invalidate();
  return true;
}

AnsiString TZqCustomRtfEdit::GetPagesAsString(int32_t FromPage, int32_t ToPage,
                                             const UnicodeString& format) {
  // The text is fetched through the real selection, so a successful call replaces what the user
  // had selected, moves the cursor and ends with nothing selected. An empty string also stands for
  // pages that could not be selected.
  if (!SelectPages(FromPage, ToPage)) return {};
  TMemoryStream stream;
  FMemo->SaveSelectionToStream(stream, format);
  AnsiString result(static_cast<size_t>(stream.Size()), '\0');
  // Writing left the stream at its end, so it must be rewound before the bytes are read back.
  stream.SetPosition(0);
  if (!result.empty()) stream.Read(result.data(), static_cast<int64_t>(result.size()));
  HideSelection();
  return result;
}

// ============================================================== position

bool TZqCustomRtfEdit::MovePosition(TZqMoveMode how, bool DoSelection) {
  if (!FMemo->HasData()) return false;
  if (FMemo->ProtectedProp().Contains(ppAllExceptForEditFields))
    return MoveInEditFields(how, DoSelection);
  return FMemo->c_move(how, DoSelection);
}

// Looks for the nearest editable field by its opening tag and puts the cursor inside it. FromEdge
// starts at the text's end or beginning instead of at the cursor. When no field is found, cursor
// and selection stay untouched.
bool TZqCustomRtfEdit::StepToEditField(bool Backward, bool FromEdge) {
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TZqRTFDataBlock* block = cursor->RTFData();
  if (block == nullptr) return false;
  TParagraph* par = cursor->active_paragraph;
  int32_t pos = cursor->active_posinpar;
  TZqTextObj* current = FieldAtCP(true);
  if (!IsEditField(current)) current = nullptr;
  if (FromEdge || par == nullptr) {
    if (Backward) {
      par = block->LastPar();
      if (par != nullptr && par->HasChildren()) par = par->LastInnerChild();
      pos = par != nullptr ? par->CharCount : 0;
    } else {
      par = block->FirstPar();
      pos = 0;
    }
  } else if (current != nullptr) {
    // Out of the field the cursor stands in first.
    TZqTextObj* edge = Backward ? current : current->EndTag();
    // With tags at 4 and 9, a backward search goes on from 3 and a forward one from 10, so the
    // field being left is not found again.
    par = edge->ParentPar();
    pos = par->PositionOfObject(edge) + (Backward ? 0 : 1);
  }
  TZqTextObj* found = nullptr;
  if (Backward) {
    // The index may start at -1, at a paragraph's beginning or in an empty paragraph; the inner
    // loop then does nothing and the search goes on in the previous paragraph.
    for (int32_t i = pos - 1; par != nullptr && found == nullptr;) {
      for (; i >= 0; --i) {
        if (TZqTextObj* obj = par->GetObjectRef(i); IsEditField(obj)) {
          found = obj;
          break;
        }
      }
      if (found == nullptr) {
        par = par->prev();
        i = par != nullptr ? par->CharCount - 1 : 0;
      }
    }
  } else {
    for (int32_t i = pos; par != nullptr && found == nullptr;) {
      for (; i < par->CharCount; ++i) {
        if (TZqTextObj* obj = par->GetObjectRef(i); IsEditField(obj)) {
          found = obj;
          break;
        }
      }
      if (found == nullptr) {
        par = par->Next();
        i = 0;
      }
    }
  }
  if (found == nullptr) return false;
  // Forward into the start of the field's text, back to its end.
  TZqTextObj* anchor = Backward ? found->EndTag() : found;
  TParagraph* target = anchor->ParentPar();
  // For tags at 4 and 9 the cursor lands at 5 going forward and at 9 going back, both between the
  // tags.
  const int32_t targetPos = target->PositionOfObject(anchor) + (Backward ? 0 : 1);
  cursor->HideSelection();
  cursor->DisableForms();
  cursor->MoveTo(target, targetPos);
  cursor->EnableForms();
  return true;
}

bool TZqCustomRtfEdit::MoveInEditFields(TZqMoveMode how, bool DoSelection) {
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const bool eventsWere = cursor->DontCallOnEditFieldFocus;
  // The trial moves below must not report focus changes; this method reports them itself once the
  // final field is known. The old value has to return on both ways out.
  cursor->DontCallOnEditFieldFocus = true;
  TParagraph* const oldPar = cursor->active_paragraph;
  const int32_t oldPos = cursor->active_posinpar;
  TZqTextObj* oldField = FieldAtCP(true);
  if (!IsEditField(oldField)) oldField = nullptr;
  auto restore = [&] {
    cursor->HideSelection();
    if (oldPar == nullptr) return;
    cursor->DisableForms();
    cursor->MoveTo(oldPar, oldPos);
    cursor->EnableForms();
  };
  bool result = true;
  try {
    // The move's own answer is ignored: what counts is whether the cursor ends in an editable
    // field.
    FMemo->c_move(how, DoSelection);
    TZqTextObj* newField = FieldAtCP(true);
    if (!IsEditField(newField)) {
      // The search must start where the user was, not where the failed move ended, or it could
      // pass over fields in between.
      restore();
      if (IsBackwardMove(how)) {
        StepToEditField(true, false);
      } else if (how == zqmEnd) {
        StepToEditField(true, true);
      } else {
        StepToEditField(false, how == zqmHome);
      }
      newField = FieldAtCP(true);
      if (!IsEditField(newField)) newField = nullptr;
      result = newField != nullptr;
    }
    // Moving within one field reports nothing. Otherwise leaving is reported before entering, with
    // one abort flag for both; if it is set at the end, cursor position goes back and the move
    // fails.
    if (newField != oldField) {
      bool abort = false;
      if (oldField != nullptr) DoEditFieldFocus(oldField->Name(), false, oldField, abort);
      if (newField != nullptr) DoEditFieldFocus(newField->Name(), true, newField, abort);
      if (abort || newField == nullptr) {
        restore();
        result = false;
      }
    }
  } catch (...) {
    cursor->DontCallOnEditFieldFocus = eventsWere;
    throw;
  }
  cursor->DontCallOnEditFieldFocus = eventsWere;
  return result;
}

void TZqCustomRtfEdit::GetPosition(int32_t& Pos, int32_t& lin, int32_t& par,
                                   int32_t& pos_in_par) {
  Pos = 0;
  lin = 0;
  par = 0;
  pos_in_par = 0;
  if (!FMemo->HasData()) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TZqRTFDataBlock* block = ActiveText();
  if (block == nullptr) block = FMemo->DisplayedText();
  if (block == nullptr) return;
  TParagraph* target = cursor->active_paragraph;
  // Adds up the paragraphs before the cursor's. After one of 10 characters, position 3 in the next
  // gives Pos 13, par 1 and pos_in_par 3; paragraph ends add nothing. If the cursor's paragraph is
  // not met, the results are the totals of the text walked.
  for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->Next()) {
    if (p == target) {
      pos_in_par = cursor->active_posinpar;
      Pos += pos_in_par;
      if (!p->Lines.empty()) lin += p->LineOfPos(pos_in_par, cursor->ShowCAtLineEnd);
      return;
    }
    Pos += p->CharCount;
    lin += p->LineCount();
    ++par;
  }
}

void TZqCustomRtfEdit::SetPosition(int32_t topos, int32_t tolin, int32_t topar,
                                   int32_t topos_in_par) {
  if (!FMemo->HasData()) return;
  // A nonzero topos wins over the other arguments, and all zeros mean the start of the text.
  if (topos != 0 || (tolin == 0 && topar == 0 && topos_in_par == 0)) {
    SetCPPosition(topos);
    return;
  }
  TZqRTFDataBlock* block = ActiveText();
  if (block == nullptr) block = FMemo->DisplayedText();
  if (block == nullptr) return;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const bool byPar = topar != 0 || (topos_in_par > 0 && topar >= 0);
  int32_t lines = 0;
  int32_t nr = 0;
  for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->Next(), ++nr) {
    const int32_t count = p->LineCount();
    if (tolin != 0 && tolin >= lines && tolin < lines + count) {
      cursor->MoveTo(p, p->LineOffset(tolin - lines));
      return;
    }
    if (byPar && nr == topar) {
      cursor->MoveTo(p, std::clamp(topos_in_par, 0, p->CharCount));
      return;
    }
    // A line or paragraph beyond the text leads to its end.
    if (p->Next() == nullptr) {
      cursor->MoveTo(p, p->CharCount);
      return;
    }
    lines += count;
  }
}

void TZqCustomRtfEdit::ScrollToPosition(int32_t Pos, int32_t RelX, int32_t RelY) {
  TZqRTFDataBlock* block = FMemo->HasData() ? ActiveText() : nullptr;
  if (block == nullptr) return;
  int32_t posinpar = 0;
  TParagraph* par = Pos >= 0 ? block->SetPosition(Pos, posinpar) : nullptr;
  // A position past the text's end is not found (the block answers its
  // last place then).
  if (par == nullptr || block->GetPosition(par, posinpar) != Pos) return;
  int32_t page = 0;
  int32_t x = 0;
  int32_t y = 0;
  if (!FMemo->GetXYPositionAtRTF(block, par, posinpar, page, x, y, {})) return;
  // The desk point already holds the page's place on the desk; a window
  // point is the desk point less the offsets.
  FMemo->ScrollToX(x - RelX);
  // RelX and RelY say where in the window the position shall appear: y 500 with RelY 100 asks for
  // an offset of 400.
  FMemo->ScrollToY(y - RelY);
  FMemo->_DBufferIsValid = false;
  Invalidate();
}
