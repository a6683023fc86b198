// Moving the cursor: the central MoveTo with its edit-field rules,
// character, line and paragraph steps, the column setters and the object
// walks.
#include <algorithm>

#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFDataCursorKinds.h"
#include "source/model/ZqTextObj.h"

using namespace zq_cursor;

namespace {

// Compared with CharItem entries when a column is placed: a caret that would land right behind
// this character is set in front of it instead.
constexpr char16_t kSoftBreak = 10;

// Lines of a paragraph; one line over the whole text while it is not laid
// out.
int32_t LineTotal(const TParagraph* p) { return std::max(1, p->LineCount()); }
// An index outside the laid-out lines is clamped to the first or last line, so callers may pass a
// raw line number. Without layout the single line starts at 0.
int32_t LineStart(const TParagraph* p, int32_t l) {
  return p->Lines.empty()
             ? 0
             : p->Lines[static_cast<size_t>(std::clamp(l, 0, p->LastLine()))].CharStart;
}
// Clamped in the same way as LineStart, so the two agree on which line they describe. Without
// layout the length is the whole text.
int32_t LineLen(const TParagraph* p, int32_t l) {
  return p->Lines.empty() ? p->CharCount
                          : p->Lines[static_cast<size_t>(std::clamp(l, 0, p->LastLine()))].CharPLen;
}
// One offset can be both the end of a line and the start of the next. favourEnd is handed to
// LineOfPos to settle which of the two is meant.
int32_t LineOf(TParagraph* p, int32_t pos, bool favourEnd) {
  return p->Lines.empty() ? 0 : p->LineOfPos(pos, favourEnd);
}
bool IsLineEnd(const TParagraph* p, int32_t pos) {
  for (int32_t l = 0; l < LineTotal(p); ++l) {
    if (LineStart(p, l) + LineLen(p, l) == pos) return true;
  }
  return false;
}

// Both tags must carry zqobjWithinEditable. A merge field with no closing tag is not an edit
// field, so its EndTag can be relied on once this returns true.
bool IsEditField(const TZqTextObj* opening) {
  if (!IsMergeField(opening) || !opening->Mode().Contains(zqobjWithinEditable)) return false;
  const TZqTextObj* closing = opening->EndTag();
  return closing != nullptr && closing->Mode().Contains(zqobjWithinEditable);
}
// Gives null for an offset outside the text, which lets callers ask for pos - 1 at the start of a
// paragraph and for the place behind the last character.
TZqTextObj* ObjAt(const TParagraph* p, int32_t pos) {
  return p != nullptr && pos >= 0 && pos < p->CharCount ? p->GetObjectRef(pos) : nullptr;
}
// Hidden text is measured with no width.
bool IsHiddenChar(const TParagraph* p, int32_t pos) {
  return pos >= 0 && pos < p->CharCount && pos < static_cast<int32_t>(p->CharPos.size()) &&
         p->CharPos[static_cast<size_t>(pos)].Width == 0;
}
// The next paragraph in tree order that the caret may stand in.
TParagraph* NextTextPar(TParagraph* p) {
  TParagraph* n = p->Next();
  while (n != nullptr && (IsTablePar(n) || IsRowPar(n))) n = n->Next();
  return n;
}

}  // namespace

// ================================================================ MoveTo

IZqRTFEngine* TZqRTFDataCursor::EditFieldEngine() const {
  // A null result switches the edit-field rules off. They apply only under
  // ppAllExceptForEditFields protection and while FFormsLock is below 1.
  if (FRTFEngine == nullptr || FFormsLock >= 1) return nullptr;
  return FRTFEngine->ProtectedProp().Contains(ppAllExceptForEditFields) ? FRTFEngine : nullptr;
}

// Reports leaving the old field, then entering the new one. An abort on leaving suppresses the
// enter call, and an abort from either makes the result false. With no handler assigned, or the
// same field on both sides, the move is simply allowed. The caret still stands at its old place
// during both calls.
bool TZqRTFDataCursor::FieldFocus(TZqTextObj* left, TZqTextObj* entered) {
  if (DontCallOnEditFieldFocus || left == entered || FRTFEngine == nullptr ||
      !FRTFEngine->EditFieldFocusAssigned()) {
    return true;
  }
  bool abort = false;
  if (left != nullptr) FRTFEngine->EditFieldFocus(left->Name(), false, left, abort);
  if (!abort && entered != nullptr)
    FRTFEngine->EditFieldFocus(entered->Name(), true, entered, abort);
  return !abort;
}

// Restarts a running selection inside the field being entered, so that it does not span the text
// between two fields. A forward block is anchored just behind the opening tag, a reversed one at
// the closing tag: with tags at offsets 4 and 9 the anchor is 5 or 9.
void TZqRTFDataCursor::ReanchorInField(TZqTextObj* field) {
  if (!FSelectText || field == nullptr) return;
  // The direction is read before HideSelection and select mode is set again after it, so neither
  // depends on what that call leaves behind.
  const bool reverse = block_reverse;
  HideSelection();
  FSelectText = true;
  if (reverse) {
    TZqTextObj* closing = field->EndTag();
    if (closing == nullptr) return;
    block_s_par = closing->ParentPar();
    block_s_posinpar = OffsetOf(closing);
    block_reverse = true;
  } else {
    block_s_par = field->ParentPar();
    block_s_posinpar = OffsetOf(field) + 1;
  }
  // The end is left open here; SelectToHere, called later in MoveTo, supplies it from the new
  // caret.
  block_e_par = nullptr;
}

// Decides whether the wanted place is allowed and may rewrite par and pos to a neighbouring field.
// False refuses the move. fieldInvolved tells MoveTo that a field took part, in which case MoveTo
// leaves ShowCAtLineEnd alone.
bool TZqRTFDataCursor::ApplyEditFieldRules(TParagraph*& par, int32_t& pos, bool& fieldInvolved) {
  IZqRTFEngine* engine = EditFieldEngine();
  if (engine == nullptr) return true;
  TZqTextObj* current = active_paragraph != nullptr
                            ? engine->OpenCodeAt(active_paragraph, active_posinpar, zqobjMergeField)
                            : nullptr;
  TZqTextObj* target = nullptr;
  TZqTextObj* before = ObjAt(par, pos - 1);
  // A place right behind a closing tag is taken as still inside the pair, so the caret is pulled
  // in front of the tag. With the closing tag at offset 12, a request for 13 becomes 12.
  if (before != nullptr && before->Mode().Contains(zqobjIsClosing)) {
    --pos;
    target = before->StartTag();
  } else {
    target = engine->OpenCodeAt(par, pos, zqobjMergeField);
  }
  if (IsEditField(target)) {
    fieldInvolved = true;
    // Moving about within one field needs no focus calls and keeps the selection anchor.
    if (target == current) return true;
    if (!FieldFocus(current, target)) return false;
    ReanchorInField(target);
    if (engine->EditOptionsEx().Contains(zqRepaintOnFieldMove)) Broadcast(zqnRepaint);
    return true;
  }
  // With the caret outside an open merge field there is nothing to leave, so the place is accepted
  // as it stands.
  if (current == nullptr) return true;
  fieldInvolved = true;
  // From here on the caret is leaving its field for a place that is not editable. Direction 1
  // looks for the next field after the closing tag, 2 for the one before the opening tag; another
  // value refuses the move.
  const int32_t direction = engine->ParListedBefore(active_paragraph, active_posinpar, par, pos);
  TZqTextObj* closing = current->EndTag();
  TZqTextObj* found = nullptr;
  int32_t foundPos = 0;
  TParagraph* foundPar = nullptr;
  if (direction == 1 && closing != nullptr) {
    // Tells the line moves that the field rules chose the spot, so they must not apply their
    // remembered column or x afterwards.
    PositionedAtField = true;
    TParagraph* p = closing->ParentPar();
    int32_t from = OffsetOf(closing) + 1;
    for (; p != nullptr && found == nullptr; p = p->Next(), from = 0) {
      if (!p->HasObjects(false, {zqobjMergeField})) continue;
      for (int32_t i = from; i < p->CharCount; ++i) {
        TZqTextObj* obj = p->GetObjectRef(i);
        if (obj != nullptr && obj->Mode().Contains(zqobjWithinEditable)) {
          found = obj;
          foundPar = p;
          // Going forward the caret stands behind the tag that was found, which for an opening tag
          // is the first place inside the field.
          foundPos = i + 1;
          break;
        }
      }
      if (found != nullptr) break;
    }
  } else if (direction == 2) {
    PositionedAtField = true;
    TParagraph* p = current->ParentPar();
    int32_t from = OffsetOf(current) - 1;
    // The comma order matters: p steps back first, and from is then taken from the new paragraph's
    // length, with 0 as a filler once p is null.
    for (; p != nullptr; p = p->prev(), from = p != nullptr ? p->CharCount - 1 : 0) {
      if (!p->HasObjects(false, {zqobjMergeField})) continue;
      for (int32_t i = from; i >= 0; --i) {
        TZqTextObj* obj = p->GetObjectRef(i);
        if (obj != nullptr && obj->Mode().Contains(zqobjWithinEditable)) {
          found = obj;
          foundPar = p;
          // Going backward the caret stands in front of the tag that was found, so a closing tag
          // at offset 20 gives 20, the end of that field's content.
          foundPos = i;
          break;
        }
      }
      if (found != nullptr) break;
    }
  }
  TZqTextObj* entered = nullptr;
  if (found != nullptr) {
    par = foundPar;
    pos = foundPos;
    FMaxPosInLine = foundPos;
    FMaxPosInLineX = 0;
    // The search can stop at either tag of a pair, but the focus call and the new anchor need the
    // opening one.
    entered = found->Mode().Contains(zqobjIsClosing) ? found->StartTag() : found;
  } else if (direction == 1 && closing != nullptr) {
    // With no further field that way, the caret stays in the current one and goes to its edge.
    // With tags at 3 and 9, forward gives 9 and backward gives 4.
    par = closing->ParentPar();
    pos = OffsetOf(closing);
  } else if (direction == 2) {
    par = current->ParentPar();
    pos = OffsetOf(current) + 1;
  } else {
    return false;
  }
  // Already at that edge, so the move is refused and neither focus calls nor notifications follow.
  if (par == active_paragraph && pos == active_posinpar) return false;
  // When no other field was found, current is passed on both sides and FieldFocus returns true
  // without calling the handler.
  if (!FieldFocus(current, found != nullptr ? entered : current)) return false;
  if (found != nullptr) {
    ReanchorInField(entered);
    if (engine->EditOptionsEx().Contains(zqRepaintOnFieldMove)) Broadcast(zqnRepaint);
  }
  return true;
}

// Runs in stages: refusals, redirecting par to a paragraph that can hold the caret, the edit-field
// rules, then the commit with its notifications. True with FMoved still false means the caret was
// already there, so a caller that needs to know whether it changed place must read FMoved.
bool TZqRTFDataCursor::MoveTo(TParagraph* par, int32_t posinpar, bool UpdateScreen,
                              bool MouseMove) {
  FMoved = false;
  PositionedAtField = false;
  // The remembered column and x are cleared by each move. MoveDownLine and MoveUpLine therefore
  // read them before calling here and write them back at the end.
  FMaxPosInLine = 0;
  FMaxPosInLineX = 0;
  if (FNoManualChange || LockedByCode || par == nullptr || par->RTFDataBlock() == nullptr) {
    return false;
  }
  if (IsTextBox(par)) {
    // The caret stands in a paragraph inside the box, not in the box itself, so an empty box is
    // given one first. The requested offset belonged to the box and is dropped.
    if (par->ChildPar() == nullptr) par->AppendChild(new TParagraph(par->RTFDataBlock()));
    par = par->ChildPar();
    posinpar = 0;
  }
  if (par == active_paragraph && posinpar == active_posinpar) return true;
  // The edit link of a cell may veto the move, but it is not asked while a selection is being
  // extended.
  if (!FSelectText) {
    IZqEditLinkCheck* editlink = nullptr;
    if (par->Cell() != nullptr && par->GetEditLink(editlink) &&
        !editlink->CheckCursorMove(this, par, posinpar)) {
      return false;
    }
  }
  // A cell merged into one on its left gives way to the cell that starts the span, with the caret
  // at the end of that cell's last inner paragraph.
  if (par->prop.Contains(paprColMerge) && IsCellPar(par)) {
    TParagraph* span = par->StartSpan();
    if (span != nullptr && span != par) {
      par = span->LastInnerChild();
      posinpar = par->CharCount;
    }
  }
  // Done after the redirects, since par may be another paragraph by now, and before the field
  // rules, which look up objects by this offset.
  posinpar = std::clamp(posinpar, 0, par->CharCount);
  bool fieldInvolved = false;
  if (!ApplyEditFieldRules(par, posinpar, fieldInvolved)) return false;

  // Asked a second time because the field rules may have sent the request back to where the caret
  // already is.
  if (par != active_paragraph || posinpar != active_posinpar) {
    if (IsReportBand(active_paragraph) && par != active_paragraph && FOwner != nullptr) {
      FOwner->InternalLeaveBand(active_paragraph);
    }
    // A selection is not carried into another data block, so it is hidden and switched off before
    // the switch. If the cursor did not take over the new block, the move is refused with the
    // caret fields untouched.
    if (par->RTFDataBlock() != FCursorRTFData) {
      HideSelection();
      SetSelectText(false);
      SetRTFData(par->RTFDataBlock());
      if (FCursorRTFData != par->RTFDataBlock()) return false;
    }
    TParagraph* const oldPar = active_paragraph;
    const int32_t oldPos = active_posinpar;
    try {
      // A table hands the caret to its first cell and a row to its first child. A row may keep it
      // only when FMovedToRow is set, which MoveNext and MoveBack do before calling here.
      if (IsTablePar(par) || (IsRowPar(par) && !FMovedToRow)) {
        TParagraph* cell = IsTablePar(par) ? par->GetCell(0, 0) : par->ChildPar();
        if (cell == nullptr) return false;
        par = cell;
        posinpar = 0;
      }
      active_paragraph = par;
      active_posinpar = std::min(posinpar, par->CharCount);
      if (FSelectText && !FDisableTextSelection) {
        SelectToHere(active_paragraph, active_posinpar, MouseMove, false);
      }
      if (UpdateScreen) {
        Broadcast(DontCallShowCursor ? zqnCursorMovedTo : zqnCursorParChanged, par);
        if (FRTFEngine != nullptr) FRTFEngine->BroadcastMsg(zqnCaretMoved, nullptr);
      }
      if (IsReportBand(par) && FOwner != nullptr) FOwner->InternalEnterBand(par);
    } catch (...) {
      // Selecting, broadcasting or entering a band may throw after the caret fields were changed.
      // They are put back before the exception goes on, and FMoved is still false.
      active_paragraph = oldPar;
      active_posinpar = oldPos;
      throw;
    }
    FMoved = true;
    // This can only clear the flag. A caller that wants the caret shown at a line end must set it
    // before the call, and it survives if the new offset really is a line end.
    if (ShowCAtLineEnd && !fieldInvolved) ShowCAtLineEnd = IsLineEnd(par, active_posinpar);
    const bool inReport = IsReportBand(par);
    // Repaints when the caret goes from a report band to another paragraph, or when it enters or
    // leaves the bands altogether; moves within one band do not.
    if ((FLastInReport && par != oldPar) || FLastInReport != inReport) {
      FLastInReport = inReport;
      if (FRTFEngine != nullptr) {
        FRTFEngine->BroadcastMsg(zqnRepaint, nullptr);
        FRTFEngine->BroadcastMsg(zqnSelectionChanged, nullptr);
      }
    }
    if (FSelectedText) FSelectedText->SetNeedReadCA();
  }
  return true;
}

bool TZqRTFDataCursor::MoveTo(TZqTextObj* txtobj, bool UpdateScreen, bool AfterObject) {
  if (txtobj == nullptr || txtobj->ParentPar() == nullptr) return false;
  const int32_t pos = OffsetOf(txtobj);
  if (pos < 0) return false;
  return MoveTo(txtobj->ParentPar(), AfterObject ? pos + 1 : pos, UpdateScreen, false);
}

// ======================================================= character steps

void TZqRTFDataCursor::AfterCharMove(bool moved) {
  // MoveTo extends the selection itself, but it returns early when the caret is already at the
  // target. This catches a block end that does not match the caret after such a call.
  if (moved && FSelectText && !FDisableTextSelection &&
      (block_e_par != active_paragraph || block_e_posinpar != active_posinpar)) {
    SelectToHere(active_paragraph, active_posinpar, false, false);
  }
}

// Walks with local copies and commits through one MoveTo, so Count steps cause a single move with
// its field rules and notifications. If the text ends early, the caret goes as far as the walk
// got; false comes back when no step was possible.
bool TZqRTFDataCursor::MoveNext(int32_t Count, bool SkipHidden) {
  if (FNoManualChange || active_paragraph == nullptr) return false;
  FLastCPMove = Count;
  const bool allowRow =
      FRTFEngine != nullptr && FRTFEngine->EditOptionsEx().Contains(zqAllowCursorInRow);
  TParagraph* p = active_paragraph;
  int32_t pos = active_posinpar;
  bool rowPos = FMovedToRow;
  bool moved = false;
  auto finish = [&] {
    // Must be set before MoveTo, which reads it to decide whether a row may hold the caret or has
    // to pass it to a cell.
    FMovedToRow = rowPos;
    return MoveTo(p, pos, true, false);
  };
  try {
    for (int32_t steps = 0; steps < Count;) {
      if (pos < p->CharCount) {
        ++pos;
        rowPos = false;
      } else {
        bool blocked = false;
        // Stepping off a row resumes behind its last inner paragraph. blocked keeps the test below
        // from choosing the same row again, which would hold the caret there.
        if (rowPos && IsRowPar(p)) {
          p = p->LastInnerChild();
          blocked = true;
          NoMoveToRow = true;
        } else {
          NoMoveToRow = false;
        }
        TParagraph* row = nullptr;
        // With zqAllowCursorInRow on, leaving a paragraph without a next sibling or children can
        // land on the row itself. The row is one level up when p is the cell and two when p stands
        // inside a cell.
        if (allowRow && !blocked && p->NextPar() == nullptr && !p->HasChildren()) {
          TParagraph* parent = p->ParentPar();
          if (IsRowPar(parent)) {
            row = parent;
          } else if (parent != nullptr && parent->prop.Contains(paprIsTable) &&
                     IsRowPar(parent->ParentPar())) {
            row = parent->ParentPar();
          }
        }
        if (row != nullptr) {
          p = row;
          pos = 0;
          rowPos = true;
        } else {
          TParagraph* n = p->Next();
          // Tables and rows are containers, and column-merged cells give way to the start of their
          // span in MoveTo, so the walk passes over them.
          while (n != nullptr && (IsTablePar(n) || IsRowPar(n) || n->prop.Contains(paprColMerge))) {
            n = n->Next();
          }
          if (n == nullptr) break;
          p = n;
          pos = 0;
          rowPos = false;
        }
      }
      moved = true;
      // Hidden characters are crossed without using up a step. From offset 3 with the characters
      // at 4 and 5 hidden, a Count of 1 ends at 6.
      if (!(SkipHidden && IsHiddenChar(p, pos))) ++steps;
    }
  } catch (...) {
    // Steps already made are still committed, so the caret keeps the progress of the walk before
    // the exception goes on.
    if (moved) finish();
    throw;
  }
  if (!moved) return false;
  const bool result = finish();
  AfterCharMove(result);
  Broadcast(zqnCursorParChanged, active_paragraph);
  return result;
}

// Mirrors MoveNext with a negative FLastCPMove, but it does not look for a row to stand on, and it
// broadcasts even when nothing moved.
bool TZqRTFDataCursor::MoveBack(int32_t Count, bool SkipHidden) {
  if (FNoManualChange || active_paragraph == nullptr) return false;
  FLastCPMove = -Count;
  TParagraph* p = active_paragraph;
  int32_t pos = active_posinpar;
  bool rowPos = FMovedToRow;
  bool moved = false;
  bool result = false;
  auto finish = [&] {
    FMovedToRow = rowPos;
    return MoveTo(p, pos, true, false);
  };
  try {
    for (int32_t steps = 0; steps < Count;) {
      if (pos > 0) {
        --pos;
        rowPos = false;
      } else {
        TParagraph* box = p->ParentPar();
        if (IsTextBox(box) && p->PrevPar() == nullptr) {
          if (IsTextBox(box->PrevPar())) {
            p = box->PrevPar()->LastInnerChild();
            pos = p->CharCount;
          } else {
            // The first paragraph of a box with no box before it holds the caret. The step is
            // counted all the same, because the loop ends on the step count and would otherwise
            // not finish.
            ++steps;
            continue;
          }
        } else if (rowPos && IsRowPar(p)) {
          p = p->LastInnerChild();
          pos = p->CharCount;
          rowPos = false;
        } else {
          rowPos = false;
          TParagraph* n = p->prev();
          while (n != nullptr && (IsTablePar(n) || IsRowPar(n))) n = n->prev();
          if (n == nullptr) break;
          p = n;
          pos = n->CharCount;
        }
      }
      moved = true;
      if (!(SkipHidden && IsHiddenChar(p, pos))) ++steps;
    }
  } catch (...) {
    if (moved) finish();
    throw;
  }
  if (moved) {
    result = finish();
    AfterCharMove(result);
  }
  Broadcast(zqnCursorParChanged, active_paragraph);
  return result;
}

// Changes the caret fields directly, without MoveTo: no lock checks, field rules, selection or
// notifications. Next is not filtered either, so the caret may come to stand on a table or row.
bool TZqRTFDataCursor::CPMoveNext() {
  if (active_paragraph == nullptr) return false;
  if (active_posinpar < active_paragraph->CharCount) {
    ++active_posinpar;
    return true;
  }
  TParagraph* n = active_paragraph->Next();
  if (n == nullptr) return false;
  active_paragraph = n;
  active_posinpar = 0;
  return true;
}

// The unguarded counterpart of CPMoveNext; crossing into the previous paragraph lands behind its
// last character.
bool TZqRTFDataCursor::CPMoveBack() {
  if (active_paragraph == nullptr) return false;
  if (active_posinpar > 0) {
    --active_posinpar;
    return true;
  }
  TParagraph* n = active_paragraph->prev();
  if (n == nullptr) return false;
  active_paragraph = n;
  active_posinpar = n->CharCount;
  return true;
}

// ======================================================= column setters

int32_t TZqRTFDataCursor::cursor_pos() const {
  TParagraph* p = active_paragraph;
  if (p == nullptr) return 0;
  // At a wrap the column depends on the line chosen: with lines starting at 0 and 10, offset 10
  // reads as column 10 or column 0.
  return active_posinpar - LineStart(p, LineOf(p, active_posinpar, ShowCAtLineEnd));
}

void TZqRTFDataCursor::SetCursorPos(int32_t value) {
  TParagraph* p = active_paragraph;
  if (p == nullptr) return;
  if (p->Lines.empty()) {
    MoveTo(p, value, true, false);
    return;
  }
  const int32_t l = LineOf(p, active_posinpar, ShowCAtLineEnd);
  const int32_t start = LineStart(p, l);
  const int32_t len = LineLen(p, l);
  int32_t pos;
  bool atEnd = false;
  if (value < 0) {
    pos = start;
  } else if (value > len) {
    // Only a value beyond the length asks for the end-of-line display. On a line starting at 10
    // with length 8, values 8 and 20 both give offset 18, but only 20 sets the flag.
    pos = start + len;
    atEnd = true;
  } else {
    pos = start + value;
  }
  if (pos > 0 && pos <= p->CharCount && p->CharItem[static_cast<size_t>(pos - 1)] == kSoftBreak) {
    --pos;
    atEnd = false;
  }
  pos = std::clamp(pos, 0, p->CharCount);
  // Set before the call because MoveTo can only clear it. It is set again afterwards and kept only
  // if the caret landed at pos, since the move may be refused or redirected to a field.
  ShowCAtLineEnd = atEnd;
  MoveTo(p, pos, true, false);
  ShowCAtLineEnd = atEnd && active_posinpar == pos;
}

// Adds up xoff from the start of the line to the caret. A caret behind the last character matches
// no line and gives 0, which the line moves read as having no x, so they work with columns unless
// an earlier x is remembered.
int32_t TZqRTFDataCursor::cursor_pos_x() const {
  TParagraph* p = active_paragraph;
  if (p == nullptr) return 0;
  int32_t l = -1;
  for (int32_t i = 0; i < p->LineCount(); ++i) {
    if (LineStart(p, i) + LineLen(p, i) > active_posinpar) {
      l = i;
      break;
    }
  }
  if (l < 0) return 0;
  int32_t x = 0;
  for (int32_t i = LineStart(p, l); i < active_posinpar; ++i) {
    if (i < static_cast<int32_t>(p->CharPos.size())) x += p->CharPos[static_cast<size_t>(i)].xoff;
  }
  return x;
}

// Takes the first character whose running xoff sum plus a third of its width reaches value. The
// line is the one the caret is on, so a caller must move to the wanted line first.
void TZqRTFDataCursor::SetCursorPosX(int32_t value) {
  TParagraph* p = active_paragraph;
  if (p == nullptr || p->Lines.empty()) return;
  const int32_t l = LineOf(p, active_posinpar, ShowCAtLineEnd);
  const int32_t start = LineStart(p, l);
  const int32_t last = std::min(start + LineLen(p, l) + 1, p->CharCount - 1);
  const int32_t measured = static_cast<int32_t>(p->CharPos.size());
  int32_t sum = 0;
  for (int32_t i = start; i <= last && i < measured; ++i) {
    const TZqCharPos& cp = p->CharPos[static_cast<size_t>(i)];
    sum += cp.xoff;
    if (sum + cp.Width / 3 >= value) {
      ShowCAtLineEnd = false;
      MoveTo(p, i, true, false);
      return;
    }
  }
  // No character reached the value, so the caret goes to the end of the line. The flag comes
  // first, as MoveTo keeps it only for a line end.
  ShowCAtLineEnd = true;
  MoveTo(p, start + LineLen(p, l), true, false);
}

int32_t TZqRTFDataCursor::active_line() const {
  return active_paragraph != nullptr ? LineOf(active_paragraph, active_posinpar, ShowCAtLineEnd)
                                     : 0;
}

void TZqRTFDataCursor::SetActiveLine(int32_t lin) {
  if (active_paragraph != nullptr) MoveTo(active_paragraph, LineStart(active_paragraph, lin));
}

int32_t TZqRTFDataCursor::block_s_lin() const {
  return block_s_par != nullptr ? LineOf(block_s_par, block_s_posinpar, false) : 0;
}

// Changes just the stored block start and puts it at the start of the line; caret and display are
// not touched. The column is lost, so SetBlockSCp has to come after this, not before.
void TZqRTFDataCursor::SetBlockSLin(int32_t lin) {
  if (block_s_par != nullptr) block_s_posinpar = LineStart(block_s_par, lin);
}

int32_t TZqRTFDataCursor::block_e_lin() const {
  return block_e_par != nullptr ? LineOf(block_e_par, block_e_posinpar, false) : 0;
}

void TZqRTFDataCursor::SetBlockELin(int32_t lin) {
  if (block_e_par != nullptr) block_e_posinpar = LineStart(block_e_par, lin);
}

int32_t TZqRTFDataCursor::block_s_cp() const {
  if (block_s_par == nullptr) return 0;
  return block_s_posinpar - LineStart(block_s_par, LineOf(block_s_par, block_s_posinpar, false));
}

// Keeps the start on its present line by limiting cp to the line's length: on a line starting at
// 10 with length 6, a cp of 9 gives offset 16.
void TZqRTFDataCursor::SetBlockSCp(int32_t cp) {
  if (block_s_par == nullptr) return;
  const int32_t l = LineOf(block_s_par, block_s_posinpar, false);
  block_s_posinpar =
      std::clamp(LineStart(block_s_par, l) + std::clamp(cp, 0, LineLen(block_s_par, l)), 0,
                 block_s_par->CharCount);
}

int32_t TZqRTFDataCursor::block_e_cp() const {
  if (block_e_par == nullptr) return 0;
  return block_e_posinpar - LineStart(block_e_par, LineOf(block_e_par, block_e_posinpar, false));
}

void TZqRTFDataCursor::SetBlockECp(int32_t cp) {
  if (block_e_par == nullptr) return;
  const int32_t l = LineOf(block_e_par, block_e_posinpar, false);
  block_e_posinpar =
      std::clamp(LineStart(block_e_par, l) + std::clamp(cp, 0, LineLen(block_e_par, l)), 0,
                 block_e_par->CharCount);
}

// ======================================================== vertical moves

bool TZqRTFDataCursor::PlaceColumn(TParagraph* par, int32_t pos, int32_t column, int32_t x) {
  if (!MoveTo(par, pos, true, false)) return false;
  // The field rules picked this spot; applying the column now could pull the caret away from it.
  if (PositionedAtField) return true;
  if (x > 0) {
    SetCursorPosX(x);
  } else {
    SetCursorPos(column);
  }
  return true;
}

// Works outward through nested tables: the rows below, then what follows the table, then the rest
// of the enclosing cell and its rows. Each success goes through MoveTo, and false means nothing
// lies below.
bool TZqRTFDataCursor::MoveDownFromCell(TParagraph* cellPar, int32_t column) {
  TParagraph* cell = cellPar->Cell();
  while (cell != nullptr) {
    TParagraph* row = cell->ParentPar();
    TParagraph* table = row->ParentPar();
    const int32_t col = cell->ColNr();
    for (TParagraph* r = row->NextPar(); r != nullptr; r = r->NextPar()) {
      if (!IsRowPar(r)) continue;
      TParagraph* target = r->get_Cols(col);
      // A row with fewer cells offers its last one. A row-merged cell belongs to one above it, so
      // that row is skipped and the next is tried.
      if (target == nullptr) target = r->ColLast();
      if (target == nullptr || target->prop.Contains(paprRowMerge)) continue;
      return MoveTo(target, column, true, false);
    }
    if (table->NextPar() != nullptr) return MoveTo(table->NextPar(), column, true, false);
    TParagraph* outer = table->ParentPar();
    if (IsReportBand(outer)) {
      // Climbs through nested bands until one has a following sibling, and enters that at offset 0
      // without the column.
      for (TParagraph* g = outer; IsReportBand(g); g = g->ParentPar()) {
        if (g->NextPar() != nullptr) return MoveTo(g->NextPar(), 0, true, false);
      }
      return false;
    }
    if (IsTextBox(outer)) {
      TParagraph* after = outer->NextPar();
      // The box may be the last child at several levels, so the climb goes on until an ancestor
      // has something after it or the root is reached.
      for (TParagraph* q = outer; after == nullptr && q->ParentPar() != nullptr;) {
        q = q->ParentPar();
        after = q->NextPar();
      }
      return after != nullptr && MoveTo(after, 0, true, false);
    }
    cell = outer != nullptr ? outer->Cell() : nullptr;
    if (cell != nullptr) {
      // The rest of the outer cell comes first.
      for (TParagraph* q = table; q != cell; q = q->ParentPar()) {
        if (q->NextPar() != nullptr) return MoveTo(q->NextPar(), column, true, false);
      }
    }
  }
  return false;
}

bool TZqRTFDataCursor::MoveDownLine() {
  if (FNoManualChange || active_paragraph == nullptr) return false;
  TParagraph* p = active_paragraph;
  const int32_t pos = active_posinpar;
  const int32_t l = LineOf(p, pos, ShowCAtLineEnd);
  const int32_t s = LineStart(p, l);
  const bool xmode =
      FRTFEngine != nullptr && !FRTFEngine->EditOptionsEx().Contains(zqDisableXPosLineUpDown);
  // Keeps the widest column seen during a run of line moves. Going from column 20 through a line
  // of 5 characters, the caret stops at 5 but 20 is remembered for the next line.
  const int32_t column = std::max(FMaxPosInLine, pos - s);
  const int32_t x = xmode ? std::max(FMaxPosInLineX, cursor_pos_x()) : 0;
  bool result = false;
  if (l < LineTotal(p) - 1) {
    const int32_t t = LineStart(p, l + 1);
    const int32_t nlen = LineLen(p, l + 1);
    // A caret put at the end of its line keeps to line ends; a column
    // remembered from a longer line does not.
    const bool endOfLine =
        LineLen(p, l) > 0 && pos - s >= LineLen(p, l) && FMaxPosInLine <= LineLen(p, l) && x == 0;
    if (endOfLine) {
      int32_t target = t;
      if (!(t > 1 && p->CharItem[static_cast<size_t>(t)] == kSoftBreak) && nlen > 0) {
        target = t + nlen - 1;
      }
      result = MoveTo(p, target, true, false);
    } else if (x == 0) {
      // The column is cut to the next line's length. For a line starting at 20 with 8 characters,
      // column 12 gives offset 28 shown at the line end, or 27 when the line closes with a soft
      // break.
      int32_t c = std::min(column, nlen);
      bool atEnd = false;
      if (c >= nlen) {
        atEnd = true;
        if (c > 0 && p->CharItem[static_cast<size_t>(t + c - 1)] == kSoftBreak) {
          --c;
          atEnd = false;
        }
        if (t + c >= p->CharCount) atEnd = false;
      }
      ShowCAtLineEnd = atEnd;
      result = MoveTo(p, t + c, true, false);
    } else {
      // The caret must be on the next line first, because SetCursorPosX searches the line that
      // holds the caret.
      result = MoveTo(p, t, true, false);
      if (result && !PositionedAtField) SetCursorPosX(x);
    }
    // If the move left the caret where it was, it goes on to the next paragraph, or one character
    // further in the last one, so that moving down does not stall.
    if (active_paragraph == p && active_posinpar == pos) {
      TParagraph* n = p->Next();
      result = n != nullptr ? MoveTo(n, 0, true, false) : MoveTo(p, pos + 1, true, false);
    }
  } else if (p->Cell() != nullptr) {
    // Text further down in the same cell comes before leaving it. The sibling of a cell paragraph
    // is the neighbouring cell, not text below, so it does not count here unless the cell has
    // children.
    if ((!IsCellPar(p) && p->NextPar() != nullptr) || p->HasChildren()) {
      TParagraph* n = NextTextPar(p);
      result = n != nullptr && PlaceColumn(n, 0, column, x);
    } else {
      result = MoveDownFromCell(p, column);
    }
  } else {
    TParagraph* n = NextTextPar(p);
    // While selecting, the caret does not enter a text box that follows; it goes to the end of the
    // text before the box.
    if (n != nullptr && FSelectText && IsTextBox(n) && n->PrevPar() != nullptr) {
      TParagraph* last = n->PrevPar()->LastInnerChild();
      result = MoveTo(last, last->CharCount, true, false);
    } else if (n != nullptr) {
      result = PlaceColumn(n, 0, column, x);
    }
  }
  if (result && IsTextBox(active_paragraph)) {
    result = active_paragraph->ChildPar() != nullptr &&
             MoveTo(active_paragraph->ChildPar(), 0, true, false);
  }
  // Written back last, because the MoveTo calls above cleared both.
  FMaxPosInLine = column;
  FMaxPosInLineX = x;
  AfterCharMove(result);
  Broadcast(zqnCursorParChanged, active_paragraph);
  return result;
}

bool TZqRTFDataCursor::MoveUpLine() {
  if (FNoManualChange || active_paragraph == nullptr) return false;
  TParagraph* p = active_paragraph;
  const int32_t pos = active_posinpar;
  int32_t l = LineOf(p, pos, false);
  // Without favourEnd a wrap offset can count as the start of the later line. If the caret is
  // displayed at the end of the line before, that earlier line is the one to go up from.
  if (l > 0 && ShowCAtLineEnd && pos == LineStart(p, l)) --l;
  const bool xmode =
      FRTFEngine != nullptr && !FRTFEngine->EditOptionsEx().Contains(zqDisableXPosLineUpDown);
  const int32_t column = std::max(FMaxPosInLine, pos - LineStart(p, l));
  const int32_t x = xmode ? std::max(FMaxPosInLineX, cursor_pos_x()) : 0;
  int32_t keptColumn = column;
  bool result = false;
  // The last line of a paragraph, at the remembered column.
  auto toLastLine = [&](TParagraph* q) {
    // Adds the column to the last line's start and leaves the limit to MoveTo: with the last line
    // starting at 30 in a text of 35 characters, column 12 asks for 42 and lands at 35.
    const int32_t start = LineStart(q, LineTotal(q) - 1);
    if (!MoveTo(q, start + column, true, false)) return false;
    if (x > 0 && !PositionedAtField) SetCursorPosX(x);
    return true;
  };
  if (l > 0) {
    int32_t target = LineStart(p, l - 1);
    if (target == pos && target > 0 &&
        (target == p->CharCount || p->CharItem[static_cast<size_t>(target)] == kSoftBreak)) {
      --target;
    }
    result = MoveTo(p, target, true, false);
    if (result && !PositionedAtField) {
      if (x > 0) {
        SetCursorPosX(x);
      } else {
        // Stops one short of the line's length, as the offset after it is already the start of the
        // line below. On a line of 8 characters, column 12 becomes 7.
        SetCursorPos(std::max(std::min(column, LineLen(p, l - 1) - 1), 0));
      }
    }
    if (active_paragraph == p && active_posinpar == pos && pos > 0) MoveTo(p, pos - 1, true, false);
    result = true;
  } else if (p->Cell() == nullptr) {
    TParagraph* q = p->prev();
    while (q != nullptr && (IsTablePar(q) || IsRowPar(q))) q = q->prev();
    if (q != nullptr && IsTextBox(q)) {
      q = q->PrevPar() != nullptr ? q->PrevPar()->LastInnerChild() : nullptr;
    }
    if (q != nullptr && q->Cell() != nullptr) {
      TParagraph* cell = q->Cell();
      TParagraph* first = cell->ParentPar()->ChildPar();
      while (first != nullptr && first->prop.Contains(paprRowMerge) &&
             first->RowPrior() != nullptr) {
        first = first->RowPrior();
      }
      if (first != nullptr) MoveTo(first, 0, true, false);
    }
    result = q != nullptr && toLastLine(q);
    // Nowhere to go, so the remembered column is dropped instead of being carried into the next
    // line move.
    if (!result) keptColumn = 0;
  } else if (IsCellPar(p)) {
    TParagraph* cell = p;
    const int32_t col = cell->ColNr();
    TParagraph* row = cell->ParentPar();
    TParagraph* target = nullptr;
    // Looks up the same column in the rows above, taking the last cell of a shorter row and
    // passing over rows where that cell is row-merged.
    for (TParagraph* r = row->PrevPar(); r != nullptr && target == nullptr; r = r->PrevPar()) {
      if (!IsRowPar(r)) continue;
      TParagraph* c = r->get_Cols(col);
      if (c == nullptr) c = r->ColLast();
      if (c != nullptr && !c->prop.Contains(paprRowMerge)) target = c;
    }
    if (target != nullptr) {
      result = toLastLine(target->LastInnerChild());
    } else {
      TParagraph* table = row->ParentPar();
      TParagraph* before = table->PrevPar();
      // From the top row the caret goes to the text before the table, or to the table's parent
      // when nothing stands before it.
      if (before != nullptr && !IsTablePar(before)) {
        result = toLastLine(before->LastInnerChild());
      } else if (table->ParentPar() != nullptr) {
        result = toLastLine(table->ParentPar());
      }
    }
  } else {
    TParagraph* q = p->prev();
    result = q != nullptr && toLastLine(q);
  }
  FMaxPosInLine = keptColumn;
  FMaxPosInLineX = x;
  AfterCharMove(result);
  Broadcast(zqnCursorParChanged, active_paragraph);
  return result;
}

// ======================================================= paragraph steps

bool TZqRTFDataCursor::MoveDownPar(TParagraph*& Par, int32_t& posinpar) const {
  // This overload changes only the caller's paragraph and offset; the caret stays until the other
  // MoveDownPar hands them to MoveTo.
  if (Par == nullptr) return false;
  TParagraph* n = Par->Next();
  if (n == nullptr) return false;
  // A table is replaced by its first cell, or by the paragraph after it when it has none.
  if (IsTablePar(n)) {
    TParagraph* cell = n->GetCell(0, 0);
    if (cell != nullptr) {
      n = cell;
    } else if (n->Next() != nullptr) {
      n = n->Next();
    }
  }
  Par = n;
  posinpar = 0;
  return true;
}

// Takes the previous paragraph as it comes, tables and rows included, and sets the offset behind
// its last character. Par and posinpar are unchanged on failure.
bool TZqRTFDataCursor::MoveUpPar(TParagraph*& Par, int32_t& posinpar) const {
  if (Par == nullptr) return false;
  TParagraph* q = Par->prev();
  if (q == nullptr) return false;
  Par = q;
  posinpar = q->CharCount;
  return true;
}

bool TZqRTFDataCursor::MoveDownPar() {
  if (FNoManualChange) return false;
  TParagraph* p = active_paragraph;
  int32_t pos = active_posinpar;
  bool result = MoveDownPar(p, pos) && MoveTo(p, pos, true, false);
  AfterCharMove(result);
  Broadcast(zqnCursorParChanged, active_paragraph);
  return result;
}

bool TZqRTFDataCursor::MoveUpPar() {
  if (FNoManualChange) return false;
  TParagraph* p = active_paragraph;
  int32_t pos = active_posinpar;
  bool result = false;
  if (MoveUpPar(p, pos)) {
    result = MoveTo(p, pos, true, false);
  } else {
    // MoveTo clears the remembered column, but it is not reached at the top of the text, so it is
    // cleared here.
    FMaxPosInLine = 0;
  }
  AfterCharMove(result);
  Broadcast(zqnCursorParChanged, active_paragraph);
  return result;
}

// ========================================================= object walks

TZqTextObj* TZqRTFDataCursor::NextObjAtCP() {
  // Remembers the starting place, because the search moves the real caret. On a hit the marker is
  // collected and the caret stays at the object; otherwise GotoMarker takes it back.
  const int32_t marker = DropMarker();
  while (MoveNext(1, false)) {
    if (TZqTextObj* obj = ObjAtCP()) {
      CollectMarker(marker);
      return obj;
    }
  }
  GotoMarker(true, marker);
  return nullptr;
}

// Searches backward under the same marker scheme as NextObjAtCP. It takes a step before it looks,
// so an object already at the caret is not the first result.
TZqTextObj* TZqRTFDataCursor::PrevObjAtCP() {
  const int32_t marker = DropMarker();
  while (MoveBack(1, false)) {
    if (TZqTextObj* obj = ObjAtCP()) {
      CollectMarker(marker);
      return obj;
    }
  }
  GotoMarker(true, marker);
  return nullptr;
}

TZqTextObj* TZqRTFDataCursor::EndTagOfObjAtCP() {
  const int32_t marker = DropMarker();
  TZqTextObj* obj = ObjAtCP();
  // With nothing at the caret, the nearest object before it is used. That search may move the
  // caret, so the marker was dropped first and the failure path below can still return to the
  // start.
  if (obj == nullptr) obj = PrevObjAtCP();
  if (obj != nullptr && obj->Mode().Contains(zqobjIsOpening)) {
    TZqTextObj* closing = obj->EndTag();
    // The marker is given up only once the caret has reached the closing tag. A refused move, a
    // missing tag or an object that is not an opening one falls through to the restore.
    if (closing != nullptr && MoveTo(closing, true, false)) {
      CollectMarker(marker);
      return closing;
    }
  }
  GotoMarker(true, marker);
  return nullptr;
}
