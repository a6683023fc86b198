// Making and changing the selection: extending to a position with whole
// field and word snapping, anchoring, linear ranges, words, sentences,
// lines, paragraphs, fields, cells, rows, columns and tables.
#include <algorithm>

#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFDataCursorKinds.h"
#include "source/model/ZqTextObj.h"

using namespace zq_cursor;

namespace {

// The search starts at the parent, so a paragraph that is itself a text box yields the box around
// it, not itself. Null input and a paragraph outside any box both give nullptr.
TParagraph* TextBoxAround(const TParagraph* p) {
  for (TParagraph* q = p != nullptr ? p->ParentPar() : nullptr; q != nullptr; q = q->ParentPar()) {
    if (IsTextBox(q)) return q;
  }
  return nullptr;
}

// Word characters of mouse selection.
bool IsWordChar(const TParagraph* p, int32_t i) { return !p->IsNonABC(i); }
// The loop tests the character before the position, so a position at the end of a word still
// belongs to that word. In "ab cd", 4 gives 3 and 2 gives 0, while 3 stays 3 because a space lies
// before it.
int32_t WordStart(const TParagraph* p, int32_t i) {
  i = std::clamp(i, 0, p->CharCount);
  while (i > 0 && IsWordChar(p, i - 1)) --i;
  return i;
}
// Mirror of WordStart, testing the character at the position. In "ab cd", 0 gives 2, and 2 stays 2
// because it already stands on the space.
int32_t WordEnd(const TParagraph* p, int32_t i) {
  i = std::clamp(i, 0, p->CharCount);
  while (i < p->CharCount && IsWordChar(p, i)) ++i;
  return i;
}

// Delimiters of SelectWord, by the ANSI form of the character.
bool IsWordStartDelimiter(uint8_t c) {
  switch (c) {
    case 1:
    case 2:
    case 3:
    case 9:
    case 10:
    case ' ':
    case '(':
    case ')':
    case '*':
    case '-':
    case '/':
    case '[':
    case ']':
    case 160:
      return true;
    default:
      return false;
  }
}
// Comma, point and semicolon end a word but do not start one. In "3.14" a position on the 4
// therefore finds the whole number, while a position on the 3 stops before the point.
bool IsWordEndDelimiter(uint8_t c) {
  return IsWordStartDelimiter(c) || c == ',' || c == '.' || c == ';';
}
bool IsSentenceEnd(char16_t c) { return c == u'!' || c == u'?' || c == u'.'; }
// Positions outside the paragraph count as no digit, so callers may ask for the neighbour of the
// first or last character without a check of their own.
bool IsDigit(const TParagraph* p, int32_t i) {
  return i >= 0 && i < p->CharCount && p->CharItem[static_cast<size_t>(i)] >= u'0' &&
         p->CharItem[static_cast<size_t>(i)] <= u'9';
}

}  // namespace

// A cursor without an engine has no options to consult and may select.
bool TZqRTFDataCursor::SelectionRefused() const {
  return FRTFEngine != nullptr && FRTFEngine->EditOptionsEx().Contains(zqDisableSelection);
}

// Walks the whole block, not just the selected range, so flags left by any earlier selection go
// too. The block ends and parblock_count are untouched; the caller has to reset them.
void TZqRTFDataCursor::ClearSelectionFlags() {
  if (FCursorRTFData == nullptr) return;
  for (TParagraph* p = FCursorRTFData->_FFirstPar(); p != nullptr; p = p->Next()) {
    p->prop.Exclude(paprIsSelected);
    p->prop.Exclude(paprCellIsSelected);
  }
}

// ============================================================ SelectToHere

bool TZqRTFDataCursor::SelectToHere(TParagraph* DestPar, int32_t DestPosInPar, bool MouseMove,
                                    bool NoAutoSelExtension) {
  // The anchor stays in block_s_* and the moving end goes to block_e_*, with block_reverse telling
  // which comes first in the text. The end is set first, then widened by snapping, and last the
  // paragraphs between are flagged.
  fHasFieldSelection = false;
  if (SelectionRefused()) return false;
  // Every exit after the refusal check goes through here, including the failing ones, so listeners
  // are told even when nothing changed. FLastCPMove must be cleared this late because SnapToFields
  // still reads it.
  auto done = [this](bool result) {
    if (FSelectedText) FSelectedText->SetNeedReadCA();
    FLastCPMove = 0;
    Broadcast(zqnSelectionChanged);
    return result;
  };
  if (FLockSelection || active_paragraph == nullptr || DestPar == nullptr) return done(false);
  // Without a usable anchor the cursor's present position becomes the anchor. An anchor in another
  // data block is no use either, since the walk below could not reach both ends.
  if (!FSelectText || block_s_par == nullptr ||
      block_s_par->RTFDataBlock() != active_paragraph->RTFDataBlock()) {
    block_s_par = active_paragraph;
    block_s_posinpar = active_posinpar;
    block_reverse = false;
    FSelectText = true;
  }
  parblock_count = 0;
  block_complete_par = nullptr;
  DestPosInPar = std::clamp(DestPosInPar, 0, DestPar->CharCount);

  if (DestPar == block_s_par) {
    // The end already stands there, so flags and snapping are left as they are. The comparison is
    // with the stored end, which may have been snapped before.
    if (block_e_par == DestPar && block_e_posinpar == DestPosInPar) return done(false);
    bool reverse;
    // SnapToWords may have pushed block_s_posinpar to an edge of its word, so the direction is
    // judged from the position where the selection began. With a word from 4 to 9, a start at 6
    // and the anchor now at 9, a destination of 7 is forward, though it lies before 9.
    if (block_s_lock_par == DestPar) {
      reverse = DestPosInPar < block_s_lock_storedpos ||
                (block_e_par != nullptr && block_s_lock_storedpos == DestPosInPar);
    } else {
      reverse = DestPosInPar < block_s_posinpar;
    }
    block_e_par = DestPar;
    block_e_posinpar = DestPosInPar;
    block_reverse = reverse;
    ClearSelectionFlags();
    if (IsCellPar(DestPar) && !DestPar->HasChildren() &&
        ((reverse && block_e_posinpar >= DestPar->CharCount && block_s_posinpar == 0) ||
         (!reverse && block_s_posinpar >= DestPar->CharCount && block_e_posinpar == 0))) {
      DestPar->prop.Include(paprCellIsSelected);
    }
    // Fields take precedence: words are snapped only if no field changed the range, as a second
    // snap could cut into the field just completed.
    if (!SnapToFields(NoAutoSelExtension)) SnapToWords(MouseMove, NoAutoSelExtension);
    Broadcast(zqnRepaint);
    return done(true);
  }

  // Order of anchor and destination, and whether a cell lies between.
  bool metAnchor = false;
  bool metDest = false;
  bool reverse = false;
  bool crossedCell = false;
  // One walk in text order both clears the old flags and finds which end comes first. Meeting the
  // destination before the anchor makes the selection reversed.
  for (TParagraph* p = FCursorRTFData != nullptr ? FCursorRTFData->_FFirstPar() : nullptr;
       p != nullptr; p = p->Next()) {
    p->prop.Exclude(paprIsSelected);
    p->prop.Exclude(paprCellIsSelected);
    if (p == block_s_par) {
      metAnchor = true;
      if (metDest) reverse = true;
    } else if (p == DestPar) {
      metDest = true;
      if (!metAnchor) reverse = true;
    } else if (IsCellPar(p) && metAnchor != metDest) {
      crossedCell = true;
    }
    if (IsCellPar(p) && p == DestPar && !reverse) crossedCell = crossedCell || metAnchor;
  }
  // Both ends must be in this block's chain, otherwise their order is unknown. The old flags have
  // been cleared by then.
  if (!metDest || !metAnchor) return done(false);
  const bool sameCellOnly =
      FRTFEngine != nullptr && FRTFEngine->EditOptionsEx2().Contains(zqOnlySelectInSameCell);
  // With selection restricted to one cell, a range that passes a cell and ends in a different
  // table is turned down before the block ends change.
  if (sameCellOnly && crossedCell && block_s_par->ParentTable() != DestPar->ParentTable()) {
    return done(false);
  }
  block_e_par = DestPar;
  block_e_posinpar = DestPosInPar;
  block_reverse = reverse;
  TParagraph* anchorCell = block_s_par->Cell();
  // The destination is in another cell, so the end is held back with the anchor: on its paragraph
  // when going backwards, otherwise on the last child of that paragraph or, if it has none, the
  // paragraph itself.
  if (sameCellOnly && anchorCell != nullptr && anchorCell != DestPar->Cell()) {
    if (reverse) {
      block_e_par = block_s_par;
      block_e_posinpar = block_s_posinpar;
      SetBlockECp(0);
    } else {
      TParagraph* last = block_s_par->HasChildren() ? block_s_par->LastChild() : block_s_par;
      block_e_par = last;
      block_e_posinpar = last == block_s_par ? block_s_posinpar : 0;
      SetBlockECp(last->CharCount);
    }
    // Both ends are in one paragraph, so nothing lies between them to flag, but the direction has
    // to be worked out again from the new positions.
    if (block_e_par == block_s_par) {
      block_reverse = block_e_posinpar < block_s_posinpar;
      return done(true);
    }
  } else {
    if (!SnapToFields(NoAutoSelExtension)) SnapToWords(MouseMove, NoAutoSelExtension);
  }
  // Read only now, because snapping may have moved block_e_par into another cell than DestPar's.
  TParagraph* endCell = block_e_par->Cell();
  // Two separate cells under the same outer table select a block of cells instead of running text.
  // If one cell contains the other there is no rectangle between them, and the range is treated as
  // text.
  if (anchorCell != nullptr && endCell != nullptr && anchorCell != endCell &&
      anchorCell->ParentParentTable() == endCell->ParentParentTable() &&
      !anchorCell->HasParent(endCell) && !endCell->HasParent(anchorCell)) {
    SelectCellRectangle(anchorCell, endCell);
    if (!SnapToFields(NoAutoSelExtension)) SnapToWords(MouseMove, NoAutoSelExtension);
    Broadcast(zqnRepaint);
    return done(true);
  }
  MarkTextRange();
  Broadcast(zqnRepaint);
  return done(true);
}

// Flags the cells between two corner cells and leaves their number in parblock_count. Columns are
// matched by horizontal offset, not by index, so rows divided into different numbers of cells
// still line up.
void TZqRTFDataCursor::SelectCellRectangle(TParagraph* anchorCell, TParagraph* endCell) {
  ClearSelectionFlags();
  TParagraph* table = anchorCell->ParentTable();
  TParagraph* c1 = anchorCell;
  TParagraph* c2 = endCell;
  // The corners are in different tables, so each is replaced by the cell that holds it in the
  // common outer table. If either has no such cell, nothing is flagged.
  if (table != endCell->ParentTable()) {
    table = anchorCell->ParentParentTable();
    c1 = anchorCell->ParentCellFromTable(table);
    c2 = endCell->ParentCellFromTable(table);
    if (c1 == nullptr || c2 == nullptr) return;
  }
  // The corners can come in any order, so rows and offsets are each sorted on their own. A drag
  // from bottom left to top right gives the same rectangle as its reverse.
  int32_t r1 = c1->rownr();
  int32_t r2 = c2->rownr();
  if (r1 > r2) std::swap(r1, r2);
  int32_t x1 = c1->ColXOffTw();
  int32_t x2 = c2->ColXOffTw();
  TParagraph* right = x1 > x2 ? c1 : c2;
  if (x1 > x2) std::swap(x1, x2);
  // Cells with equal offsets but different column numbers are told apart by the number, so that
  // the row end test looks at the later one.
  if (x1 == x2 && c1->ColNr() != c2->ColNr()) right = c1->ColNr() > c2->ColNr() ? c1 : c2;
  // If the right corner is the last cell of its row, every row is taken to its end, even where its
  // cells reach further right than the corner.
  const bool toRowEnd = right->NextPar() == nullptr;
  int32_t count = 0;
  for (int32_t r = r1; r <= r2; ++r) {
    TParagraph* row = table->GetChildren(r);
    if (row == nullptr) continue;
    TParagraph* cell = row->get_ColsByXOff(x1);
    // The offset is then added up from cell widths. With x1 at 1000, x2 at 3000 and widths of
    // 1000, the cells at 1000, 2000 and 3000 are flagged and the one at 4000 ends the row.
    int32_t running = cell != nullptr ? cell->ColXOffTw() : 0;
    for (; cell != nullptr; cell = cell->NextPar()) {
      if (!toRowEnd && running > x2) break;
      cell->prop.Include(paprIsSelected);
      cell->prop.Include(paprCellIsSelected);
      ++count;
      // Counting at least 1 keeps the offset growing past cells without width.
      running += std::max(cell->_IsWidthTw(), 1);
    }
  }
  parblock_count = count;
}

// Flags the paragraphs strictly between the two ends; the ends themselves are described by their
// positions. The range may not cross the border of a text box, so when the walk meets one, the
// moving end is pulled back to the last paragraph on the anchor's side.
void TZqRTFDataCursor::MarkTextRange() {
  TParagraph* box = TextBoxAround(block_s_par);
  auto outside = [box](const TParagraph* p) {
    return IsTextBox(p) || (box != nullptr && !p->HasParent(box));
  };
  if (block_reverse) {
    TParagraph* before = block_s_par->prev();
    // The anchor is in the first paragraph of its box, so the paragraph before it is the box
    // itself. The end goes to the start of the first child instead of leaving the box.
    if (IsTextBox(before) && box != nullptr) {
      before->prop.Exclude(paprIsSelected);
      block_e_par = before->ChildPar() != nullptr ? before->ChildPar() : before;
      block_e_posinpar = 0;
      return;
    }
    for (TParagraph* p = before; p != nullptr && p != block_e_par; p = p->prev()) {
      if (outside(p)) {
        p->prop.Exclude(paprIsSelected);
        // Walking backwards, the paragraph after p is the last one still on the anchor's side. The
        // cursor goes with the end, or it would stand outside the selection.
        block_e_par = p->Next();
        block_e_posinpar = 0;
        active_paragraph = block_e_par;
        active_posinpar = 0;
        return;
      }
      p->prop.Include(paprIsSelected);
      p->prop.Exclude(paprCellIsSelected);
    }
    // The loop stops at block_e_par without testing it, so an end that itself lies outside the box
    // is moved one paragraph forward here.
    if (block_e_par != nullptr && outside(block_e_par) && box != nullptr) {
      block_e_par = block_e_par->Next();
      block_e_posinpar = 0;
      active_paragraph = block_e_par;
      active_posinpar = 0;
    }
    return;
  }
  // An empty paragraph has no characters that could show the selection, so it carries the flag
  // itself.
  if (block_s_par->CharCount == 0) block_s_par->prop.Include(paprIsSelected);
  for (TParagraph* p = block_s_par->Next(); p != nullptr; p = p->Next()) {
    // A table on the way is passed over, but Next() still leads into its contents, where cells and
    // paragraphs are flagged one by one.
    if (p != block_e_par && IsTablePar(p)) {
      p->prop.Exclude(paprCellIsSelected);
      continue;
    }
    // This test comes before the one for block_e_par, so an end outside the box is caught as well.
    // If the very next paragraph is outside, the range shrinks to the rest of the anchor's
    // paragraph.
    if (outside(p)) {
      p->prop.Exclude(paprIsSelected);
      TParagraph* q = p->prev();
      block_e_par = q;
      block_e_posinpar = q->CharCount;
      active_paragraph = q;
      active_posinpar = q->CharCount;
      return;
    }
    if (p == block_e_par) break;
    p->prop.Include(paprIsSelected);
    p->prop.Exclude(paprCellIsSelected);
  }
}

// ============================================================== snapping

bool TZqRTFDataCursor::SnapToFields(bool NoAutoSelExtension) {
  // Widens a range that holds just one tag of a merge field so that it takes in both. The result
  // tells whether anything changed, and the callers snap to words only if it is false.
  if (FRTFEngine == nullptr || NoAutoSelExtension || block_e_par == nullptr) return false;
  const TZqEditOptions options = FRTFEngine->EditOptions();
  if (options.Contains(zqDontSelectCompleteField) ||
      FRTFEngine->ProtectedProp().Contains(ppAllExceptForEditFields)) {
    return false;
  }
  // Text-order ends as references to the fields that hold them.
  TParagraph*& sPar = block_reverse ? block_e_par : block_s_par;
  int32_t& sPos = block_reverse ? block_e_posinpar : block_s_posinpar;
  TParagraph* ePar = block_reverse ? block_s_par : block_e_par;
  const int32_t ePos = block_reverse ? block_s_posinpar : block_e_posinpar;
  bool adjusted = false;
  // A range wholly inside a field holds neither tag, so the scan below would miss it. The nearest
  // tag before the start decides: an opening one pulls the start back to it, a closing one means
  // the start is in no field. Only the start's own paragraph is searched.
  if (options.Contains(zqSelectCompleteFieldAlsoWhenInside)) {
    for (int32_t i = std::min(sPos, sPar->CharCount) - 1; i >= 0; --i) {
      TZqTextObj* obj = sPar->GetObjectRef(i);
      if (!IsMergeField(obj)) continue;
      if (obj->Mode().Contains(zqobjIsOpening)) {
        sPos = i;
        adjusted = true;
      }
      break;
    }
  }
  TZqTextObj* lastOpening = nullptr;
  TZqTextObj* endsInside = nullptr;  // the closing object still ahead
  bool firstOpeningMet = false;
  TZqTextObj* beginsInside = nullptr;
  int32_t from = sPos;
  for (TParagraph* p = sPar; p != nullptr; p = p->Next(), from = 0) {
    // The end position is exclusive, so a tag standing exactly at it is not part of the range.
    const int32_t to = p == ePar ? std::min(ePos, p->CharCount) : p->CharCount;
    for (int32_t i = std::max(from, 0); i < to; ++i) {
      TZqTextObj* obj = p->GetObjectRef(i);
      if (!IsMergeField(obj)) continue;
      if (obj->Mode().Contains(zqobjIsOpening)) {
        // The first opening tag in the range sets the closing tag to wait for. If that is still
        // unset to nullptr after the scan, the range ends inside this field.
        if (!firstOpeningMet) {
          firstOpeningMet = true;
          endsInside = obj->EndTag();
        }
        lastOpening = obj;
      } else if (obj->Mode().Contains(zqobjIsClosing)) {
        if (obj == endsInside) {
          // A closing tag whose opening is not the last one met belongs to a field that began
          // before the range. With tags at 2 and 9, a range from 5 to 12 meets the closing tag
          // alone, and a range from 0 to 5 the opening tag alone.
          endsInside = nullptr;
        } else if (beginsInside == nullptr && obj->StartTag() != lastOpening) {
          beginsInside = obj;
        }
      }
    }
    if (p == ePar) break;
  }
  TZqTextObj* beginsField = beginsInside != nullptr ? beginsInside->StartTag() : nullptr;
  TZqTextObj* endsOpening = endsInside != nullptr ? endsInside->StartTag() : nullptr;
  // Used where the moving end changes, so that the cursor stays on it. Changes to the anchor leave
  // the cursor alone.
  auto followEnd = [this] {
    active_paragraph = block_e_par;
    active_posinpar = block_e_posinpar;
  };
  if (!block_reverse) {
    if (beginsField != nullptr) {
      block_s_par = beginsField->ParentPar();
      block_s_posinpar = OffsetOf(beginsField);
      adjusted = true;
    }
    if (endsInside != nullptr) {
      const int32_t at = OffsetOf(endsInside);
      // With tags at 2 and 9, a step back from 10 puts the end at 9. Completing the field would
      // return it to 10 and the selection could not shrink, so the end jumps to 2 and drops the
      // whole field.
      if (FLastCPMove == -1 && block_e_par == endsInside->ParentPar() && block_e_posinpar == at &&
          endsOpening != nullptr) {
        block_e_par = endsOpening->ParentPar();
        block_e_posinpar = OffsetOf(endsOpening);
      } else {
        block_e_par = endsInside->ParentPar();
        block_e_posinpar = at + 1;
      }
      followEnd();
      adjusted = true;
    }
  } else {
    if (beginsField != nullptr) {
      const int32_t at = OffsetOf(beginsField);
      // The same for a reversed range: a step forward from 2 to 3 leaves the field, so the end
      // jumps past the closing tag to 10 instead of back to 2.
      if (FLastCPMove == 1 && block_e_par == beginsField->ParentPar() &&
          block_e_posinpar == at + 1) {
        block_e_par = beginsInside->ParentPar();
        block_e_posinpar = OffsetOf(beginsInside) + 1;
      } else {
        block_e_par = beginsField->ParentPar();
        block_e_posinpar = at;
      }
      followEnd();
      adjusted = true;
    }
    // In a reversed range the anchor is the later end, so it is the anchor that moves behind the
    // closing tag.
    if (endsInside != nullptr) {
      block_s_par = endsInside->ParentPar();
      block_s_posinpar = OffsetOf(endsInside) + 1;
      adjusted = true;
    }
  }
  return adjusted;
}

void TZqRTFDataCursor::SnapToWords(bool MouseMove, bool NoAutoSelExtension) {
  // Applies to mouse selection alone. Both ends grow to whole words once the range leaves the word
  // it started in, and the original start is kept in the lock fields so that this can be undone.
  if (!MouseMove || FRTFEngine == nullptr || NoAutoSelExtension || block_e_par == nullptr ||
      FRTFEngine->EditOptions().Contains(zqNoAutoWordSelection)) {
    return;
  }
  TParagraph* anchor = block_s_par;
  TParagraph* end = block_e_par;
  if (block_s_lock_par == nullptr) {
    if (anchor == end) {
      const int32_t lo = std::min(block_s_posinpar, block_e_posinpar);
      const int32_t hi = std::max(block_s_posinpar, block_e_posinpar);
      bool nonWord = false;
      // While the range covers nothing but word characters it stays exact, so part of a word can
      // still be selected.
      for (int32_t i = lo; i < hi && !nonWord; ++i) nonWord = !IsWordChar(anchor, i);
      if (!nonWord) return;
    }
    // The range left the anchor's word: remember where it started.
    block_s_lock_par = anchor;
    block_s_lock_storedpos = block_s_posinpar;
    block_s_lock_pos =
        block_reverse ? WordStart(anchor, block_s_posinpar) : WordEnd(anchor, block_s_posinpar);
    block_s_lock = false;
  }
  const int32_t stored = block_s_lock_storedpos;
  TParagraph* lockPar = block_s_lock_par;
  // Both edges are found again from the stored start, since block_s_posinpar may already have been
  // moved to one of them.
  const int32_t wordLo = WordStart(lockPar, stored);
  const int32_t wordHi = WordEnd(lockPar, stored);
  if (end == lockPar && block_e_posinpar >= wordLo && block_e_posinpar <= wordHi) {
    // Back in the first word: the first anchor counts again.
    block_s_par = lockPar;
    block_s_posinpar = stored;
    block_s_lock = true;
    block_reverse = block_e_posinpar < stored;
    return;
  }
  block_s_par = lockPar;
  // In "ab cd" with the start at 3, dragging left leaves the anchor at 3, because the selection
  // began before "cd". With the start at 4 the anchor moves to 5 going left and to 3 going right.
  const bool atWordStartAfterSpace = stored > 0 && stored == wordLo && lockPar->IsSpace(stored - 1);
  if (block_reverse) {
    if (!atWordStartAfterSpace) block_s_posinpar = wordHi;
  } else {
    block_s_posinpar = wordLo;
  }
  block_s_lock = false;
  // The moving end snaps to its word, unless it only moves back within the
  // word it last snapped to.
  const int32_t e = block_e_posinpar;
  // In "ab cdef" the end snaps to 7. Moving back to 5 stays within that word, so the end is left
  // at 5 and the word can be given up character by character. Moving on to 6 snaps to 7 again.
  if (block_e_lock_par == end && e <= block_e_lock_pos && e >= WordStart(end, block_e_lock_pos)) {
    block_e_lock_pos = e;
  } else {
    block_e_posinpar = block_reverse ? WordStart(end, e) : WordEnd(end, e);
    block_e_lock_par = end;
    block_e_lock_pos = block_e_posinpar;
  }
  if (FRTFEngine->EditOptionsEx().Contains(zqNoAutoWordStartEndFieldSelection) ||
      FRTFEngine->ProtectedProp().Contains(ppAllExceptForEditFields)) {
    return;
  }
  if (!block_reverse) {
    TZqTextObj* obj =
        block_e_posinpar < end->CharCount ? end->GetObjectRef(block_e_posinpar) : nullptr;
    // The end has stopped right before a closing tag. If the opening tag is in the same paragraph
    // and before the start, both tags are added: a range from 3 to 9 between tags at 2 and 9
    // becomes 2 to 10.
    if (IsMergeField(obj) && obj->Mode().Contains(zqobjIsClosing)) {
      TZqTextObj* opening = obj->StartTag();
      if (opening != nullptr && opening->ParentPar() == end && end == block_s_par &&
          OffsetOf(opening) < block_s_posinpar) {
        block_s_posinpar = OffsetOf(opening);
        ++block_e_posinpar;
      }
    }
  } else {
    TZqTextObj* obj =
        block_e_posinpar < end->CharCount ? end->GetObjectRef(block_e_posinpar) : nullptr;
    // Going backwards, the end already stands on the opening tag and so includes it; only the
    // anchor has to move behind the closing tag.
    if (IsMergeField(obj) && obj->Mode().Contains(zqobjIsOpening)) {
      TZqTextObj* closing = obj->EndTag();
      if (closing != nullptr && closing->ParentPar() == block_s_par &&
          OffsetOf(closing) >= block_s_posinpar) {
        block_s_posinpar = OffsetOf(closing) + 1;
      }
    }
  }
}

// ================================================= anchors and positions

bool TZqRTFDataCursor::SelectToHere(TZqTextObj* obj, bool MouseMove) {
  // Extends the selection to a tag or other object in the text. An object that belongs to no
  // paragraph has no position and is refused.
  if (obj == nullptr || obj->ParentPar() == nullptr) return false;
  TParagraph* par = obj->ParentPar();
  int32_t pos = OffsetOf(obj);
  if (obj->Mode().Contains(zqobjIsClosing)) {
    TZqTextObj* before = active_paragraph != nullptr && active_posinpar > 0 &&
                                 active_posinpar <= active_paragraph->CharCount
                             ? active_paragraph->GetObjectRef(active_posinpar - 1)
                             : nullptr;
    // The end goes behind a closing tag so that the tag is included, unless the object just before
    // the cursor carries the same Tag.
    if (before == nullptr || before->Tag() != obj->Tag()) ++pos;
  }
  const bool result = SelectToHere(par, pos, MouseMove, false);
  fHasFieldSelection = false;
  return result;
}

bool TZqRTFDataCursor::SelectFromHere(TParagraph* FromPar, int32_t FromPosInPar) {
  if (FLockSelection || SelectionRefused()) return false;
  // Has to be asked before the block fields are reset, as the result tells whether there was a
  // selection.
  const bool had = IsSelected();
  ClearSelectionFlags();
  block_s_par = FromPar;
  block_s_posinpar = FromPosInPar;
  block_reverse = false;
  // Sets the anchor alone. The selection has no end until SelectToHere supplies one.
  block_e_par = nullptr;
  block_e_posinpar = 0;
  parblock_count = 0;
  // The stored word start belongs to the old anchor and would misjudge the direction of the new
  // selection.
  ResetWordLocks();
  FSelectText = true;
  fHasFieldSelection = false;
  return had;
}

void TZqRTFDataCursor::SpeedSelectFromTo(TParagraph* FromPar, int32_t frompos, TParagraph* topar,
                                         int32_t topos) {
  // Sets the two ends directly, without flagging the paragraphs between, snapping or broadcasting.
  // The caller must pass them in text order, since block_reverse is set to false.
  if (parblock_count > 0) HideSelection();
  block_s_par = FromPar;
  block_s_posinpar = std::max(frompos, 0);
  block_e_par = topar;
  block_e_posinpar = std::max(topos, 0);
  block_reverse = false;
  fHasFieldSelection = false;
}

bool TZqRTFDataCursor::SelectRange(TParagraph* s, int32_t spos, TParagraph* e, int32_t epos) {
  // The old selection is hidden even if the new one is then refused.
  HideSelection();
  if (SelectionRefused()) return false;
  block_s_par = s;
  block_s_posinpar = spos;
  block_e_par = e;
  block_e_posinpar = epos;
  block_reverse = false;
  // s must come before e in the text: the walk goes forward and would otherwise flag everything up
  // to the end of the block.
  for (TParagraph* p = s != e ? s->Next() : nullptr; p != nullptr && p != e; p = p->Next()) {
    p->prop.Include(paprIsSelected);
  }
  Broadcast(zqnSelectionChanged);
  return true;
}

bool TZqRTFDataCursor::SetSelPosLen(int32_t pos, int32_t len) {
  if (SelectionRefused() || FCursorRTFData == nullptr) return false;
  // A length of 0 just places the cursor, and the result is false because nothing is selected.
  if (len == 0) {
    HideSelection();
    SetPosition(pos);
    return false;
  }
  if (active_paragraph == nullptr) MoveTo(FCursorRTFData->FirstPar(), 0, true, false);
  TParagraph* last = LastPar();
  // Position 0 with length kMaxPos means the whole text. Here every paragraph is flagged, the
  // first and last included, without snapping.
  if (pos == 0 && len == kMaxPos && FCursorRTFData->FirstPar() != nullptr) {
    ClearSelectionFlags();
    parblock_count = 0;
    block_reverse = false;
    block_s_par = FCursorRTFData->FirstPar();
    block_s_posinpar = 0;
    for (TParagraph* p = block_s_par; p != nullptr; p = p->Next()) {
      p->prop.Include(paprIsSelected);
      p->prop.Exclude(paprCellIsSelected);
    }
    block_e_par = last;
    block_e_posinpar = last->CharCount;
    FSelectText = true;
    if (FSelectedText) FSelectedText->SetNeedReadCA();
    Broadcast(zqnSelectionChanged);
    return true;
  }
  HideSelection();
  int32_t spos = 0;
  TParagraph* s = FCursorRTFData->SetPosition(pos, spos);
  if (s == nullptr) return false;
  TParagraph* e = last;
  int32_t epos = last != nullptr ? last->CharCount : 0;
  // The sum is taken in 64 bits because pos + len could overflow 32 bits. A range that reaches
  // kMaxPos or beyond ends at the last paragraph.
  if (static_cast<int64_t>(pos) + len <= kMaxPos - 1) {
    e = FCursorRTFData->SetPosition(pos + len, epos);
    if (e == nullptr) return false;
  }
  SelectFromHere(s, spos);
  // The cursor must be in the anchor's block before SelectToHere runs, or that method would
  // replace the anchor by the cursor's position.
  active_paragraph = s;
  active_posinpar = spos;
  return SelectToHere(e, epos, false, false);
}

void TZqRTFDataCursor::SelectAll(TZqRTFDataBlock* aRTFData) {
  // The block is changed only if the cursor already has one; a cursor without a block selects
  // nothing.
  if (FCursorRTFData != nullptr) SetRTFData(aRTFData);
  if (FCursorRTFData == nullptr || FCursorRTFData->FirstPar() == nullptr) return;
  block_s_par = FCursorRTFData->FirstPar();
  block_s_posinpar = 0;
  block_reverse = false;
  parblock_count = 0;
  block_e_par = LastPar();
  block_e_posinpar = block_e_par->CharCount;
}

void TZqRTFDataCursor::SelectionExtend(int32_t Count) {
  if (block_s_par == nullptr || block_e_par == nullptr) return;
  // Moves whichever end comes last in the text, by reference, so the block field itself changes. A
  // negative Count shrinks the range.
  TParagraph*& par = block_reverse ? block_s_par : block_e_par;
  int32_t& pos = block_reverse ? block_s_posinpar : block_e_posinpar;
  const int32_t other = block_reverse ? block_e_posinpar : block_s_posinpar;
  int32_t moved = std::clamp(pos + Count, 0, par->CharCount);
  // The end may not pass the start: with a range from 3 to 5, a Count of -4 gives 1 and is raised
  // to 3, leaving an empty range.
  if (block_s_par == block_e_par && moved < other) moved = other;
  pos = moved;
}

void TZqRTFDataCursor::SelectionShiftStart(int32_t Count) {
  if (block_s_par == nullptr || block_e_par == nullptr) return;
  // Mirror of SelectionExtend for the end that comes first. It stays in its paragraph and stops at
  // the other end.
  TParagraph*& par = block_reverse ? block_e_par : block_s_par;
  int32_t& pos = block_reverse ? block_e_posinpar : block_s_posinpar;
  const int32_t other = block_reverse ? block_s_posinpar : block_e_posinpar;
  int32_t moved = std::clamp(pos + Count, 0, par->CharCount);
  if (block_s_par == block_e_par && moved > other) moved = other;
  pos = moved;
}

// ================================================= words and sentences

bool TZqRTFDataCursor::SelectWord(TParagraph* Par, int32_t posinpar, bool ExtendSelection) {
  if (FLockSelection) return false;
  SetSelectText(false);
  if (Par == nullptr) return false;
  const int32_t n = Par->CharCount;
  posinpar = std::clamp(posinpar, 0, n);
  auto ch = [Par](int32_t i) { return Par->CharItem[static_cast<size_t>(i)]; };
  int32_t ws = posinpar;
  int32_t we = posinpar;
  bool field = false;
  bool decided = false;
  // At the end of the paragraph there is no character; 0 matches none of the cases below, so the
  // word search decides.
  const char16_t c = posinpar < n ? ch(posinpar) : 0;
  // Counts nesting, so an inner pair does not end the search. In "(a(b)c)" it goes from 0 to 6. It
  // returns -1 if the pair is not completed in this paragraph.
  auto matchForward = [&](char16_t open, char16_t close) {
    int32_t depth = 0;
    for (int32_t i = posinpar; i < n; ++i) {
      if (ch(i) == open) ++depth;
      if (ch(i) == close && --depth == 0) return i;
    }
    return -1;
  };
  // The characters 2 and 3 enclose a field. Both are selected with the content, and without a
  // matching 3 the word search below takes over.
  if (c == 2) {
    const int32_t m = matchForward(2, 3);
    if (m >= 0) {
      we = m + 1;
      field = decided = true;
    }
  }
  static constexpr char16_t kOpen[] = u"(<[{";
  static constexpr char16_t kClose[] = u")>]}";
  for (int32_t b = 0; b < 4 && !decided; ++b) {
    if (c == kOpen[b]) {
      // A bracket selects everything up to and including its partner, or itself alone if it has
      // none.
      const int32_t m = matchForward(kOpen[b], kClose[b]);
      we = m >= 0 ? m + 1 : posinpar + 1;
      decided = true;
    } else if (c == kClose[b]) {
      int32_t depth = 0;
      ws = posinpar;
      for (int32_t i = posinpar; i >= 0; --i) {
        if (ch(i) == kClose[b]) ++depth;
        if (ch(i) == kOpen[b] && --depth == 0) {
          ws = i;
          break;
        }
      }
      we = posinpar + 1;
      decided = true;
    }
  }
  if (!decided) {
    auto startDelimiter = [Par, n](int32_t i) {
      return i < n && IsWordStartDelimiter(Par->GetANSIChar(i));
    };
    ws = posinpar;
    while (ws > 0 && !startDelimiter(ws)) --ws;
    // The loop stopped on a delimiter, which is not part of the word, or at the start of the
    // paragraph, where there may be none.
    if (startDelimiter(ws)) ++ws;
    we = posinpar;
    while (we < n && !IsWordEndDelimiter(Par->GetANSIChar(we))) ++we;
  }
  // The sentence around the position; a point between digits ends none.
  int32_t ss = 0;
  for (int32_t i = std::min(posinpar, n) - 1; i >= 0; --i) {
    if (IsSentenceEnd(ch(i)) && !IsDigit(Par, i - 1)) {
      ss = i + 1;
      break;
    }
  }
  while (ss < n && ch(ss) == u' ') ++ss;
  int32_t se = std::min(posinpar, n);
  while (se < n && !(IsSentenceEnd(ch(se)) && !IsDigit(Par, se + 1))) ++se;
  // The closing mark and the spaces after it belong to the sentence, so the next one starts at its
  // first character.
  if (se < n) ++se;
  while (se < n && ch(se) == u' ') ++se;

  // Calling again at the same place widens the selection step by step: from the word to the
  // sentence, then to the paragraph, then to the cell around it. This works while the selection
  // lies in one paragraph and no cells are selected.
  if (ExtendSelection && block_s_par == Par && block_e_par == Par && parblock_count == 0) {
    int32_t spos;
    int32_t epos;
    GetBlockStart(spos);
    GetBlockEnd(epos);
    if (spos == ws && epos == we) {
      ws = ss;
      we = se;
      field = false;
    } else if (spos == ss && epos == se) {
      ws = 0;
      we = n;
      field = false;
    } else if (spos == 0 && epos == n && Par->Cell() != nullptr) {
      // SelectThisCell finds its cell through the cursor, so the cursor has to be placed first.
      active_paragraph = Par;
      active_posinpar = posinpar;
      SelectThisCell(false);
      return false;
    }
  }
  // On a space the start has moved one past it while the end stayed, so there is no word to
  // select.
  if (we <= ws) return false;
  SelectFromHere(Par, ws);
  active_paragraph = Par;
  active_posinpar = we;
  SelectToHere(Par, we, false, false);
  // Set after SelectToHere, which resets it to false.
  fHasFieldSelection = field;
  Broadcast(zqnRepaint);
  return true;
}

void TZqRTFDataCursor::SelectLine() {
  TParagraph* p = active_paragraph;
  if (p == nullptr) return;
  // A paragraph without lines is treated as one single line.
  const int32_t l = p->Lines.empty() ? 0 : p->LineOfPos(active_posinpar, ShowCAtLineEnd);
  const int32_t start = p->Lines.empty() ? 0 : p->Lines[static_cast<size_t>(l)].CharStart;
  const int32_t len = p->Lines.empty() ? p->CharCount : p->Lines[static_cast<size_t>(l)].CharPLen;
  SelectRange(p, start, p, std::min(start + len, p->CharCount));
}

void TZqRTFDataCursor::SelectParagraph(TParagraph* Par) {
  if (Par == nullptr) Par = active_paragraph;
  if (Par == nullptr) return;
  SelectRange(Par, 0, Par, Par->CharCount);
}

bool TZqRTFDataCursor::SelectThisField() {
  if (active_paragraph == nullptr) return false;
  TZqTextObj* field =
      FRTFEngine != nullptr
          ? FRTFEngine->OpenCodeAt(active_paragraph, active_posinpar, zqobjMergeField)
          : ZqOpenCodeAt(active_paragraph, active_posinpar, zqobjMergeField);
  TZqTextObj* closing = field != nullptr ? field->EndTag() : nullptr;
  if (closing == nullptr) return false;
  MoveTo(field, false, true);
  SelectFromHere(active_paragraph, active_posinpar);
  // The requested range stops before the closing tag. SnapToFields can still add the tag if the
  // range begins before the opening one.
  SelectToHere(closing->ParentPar(), OffsetOf(closing), false, false);
  return true;
}

// =================================================================== cells

TParagraph* TZqRTFDataCursor::BeginCellSelection(bool AddToSelection, bool forRow,
                                                 TParagraph* cell) {
  if (active_paragraph == nullptr) return nullptr;
  if (cell == nullptr) cell = active_paragraph->Cell();
  if (cell == nullptr) return nullptr;
  // An existing selection is kept only when adding to selected cells. Adding a row to a reversed
  // selection starts afresh, because AddRowCell extends the end in forward order.
  if (!AddToSelection || parblock_count == 0 || (forRow && block_reverse)) HideSelection();
  return cell;
}

void TZqRTFDataCursor::AddRowCell(TParagraph* cell) {
  // The count is raised before the flag is set, and only if the flag was clear, so a cell added
  // twice counts once.
  if (!cell->prop.Contains(paprCellIsSelected)) ++parblock_count;
  cell->prop.Include(paprIsSelected);
  cell->prop.Include(paprCellIsSelected);
  if (block_s_par == nullptr) {
    block_s_par = cell;
    block_s_posinpar = 0;
  }
  block_e_par = cell;
  block_e_posinpar = cell->CharCount;
}

bool TZqRTFDataCursor::SelectThisCell(bool AddToSelection) {
  if (SelectionRefused()) return false;
  TParagraph* cell = BeginCellSelection(AddToSelection, false, nullptr);
  if (cell == nullptr) return false;
  block_s_par = cell;
  block_s_posinpar = 0;
  SetBlockSCp(0);
  // A cell with children ends at its innermost last paragraph, so the range covers all of its
  // text.
  block_e_par = cell->HasChildren() ? cell->LastInnerChild() : cell;
  block_e_posinpar = block_e_par->CharCount;
  SetBlockECp(block_e_par->CharCount);
  block_reverse = false;
  if (!cell->prop.Contains(paprCellIsSelected)) ++parblock_count;
  cell->prop.Include(paprIsSelected);
  cell->prop.Include(paprCellIsSelected);
  Broadcast(zqnSelectionChanged);
  return true;
}

bool TZqRTFDataCursor::SelectThisRow(bool AddToSelection, TParagraph* cell) {
  if (SelectionRefused()) return false;
  cell = BeginCellSelection(AddToSelection, true, cell);
  if (cell == nullptr) return false;
  // Starts at the first cell of the row, whichever cell was given, so the ends span the full row.
  for (TParagraph* c = cell->ParentPar()->ChildPar(); c != nullptr; c = c->NextPar()) AddRowCell(c);
  Broadcast(zqnSelectionChanged);
  return true;
}

bool TZqRTFDataCursor::SelectThisColumn(bool AddToSelection, TParagraph* cell) {
  if (SelectionRefused()) return false;
  cell = BeginCellSelection(AddToSelection, false, cell);
  if (cell == nullptr) return false;
  block_reverse = false;
  const int32_t col = cell->ColNr();
  TParagraph* table = cell->ParentPar()->ParentPar();
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    if (!IsRowPar(row)) continue;
    // Cells are matched by column number here, unlike in SelectCellRectangle. A row without such a
    // cell is left out.
    if (TParagraph* c = row->get_Cols(col)) AddRowCell(c);
  }
  Broadcast(zqnSelectionChanged);
  return true;
}

bool TZqRTFDataCursor::SelectThisTable() {
  if (SelectionRefused() || active_paragraph == nullptr) return false;
  TParagraph* cell = active_paragraph->Cell();
  if (cell == nullptr) return false;
  HideSelection();
  TParagraph* table = cell->ParentPar()->ParentPar();
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    // A table may have children that are not rows; they hold no cells to select.
    if (!IsRowPar(row)) continue;
    for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) AddRowCell(c);
  }
  Broadcast(zqnSelectionChanged);
  return true;
}

// Derives the ends and the count from the cell flags, after SelectRow or SelectCell has changed
// them. False means that no cell is flagged any more, and the selection is then empty.
bool TZqRTFDataCursor::RebuildFromCellFlags(bool rows) {
  block_s_par = nullptr;
  block_e_par = nullptr;
  block_reverse = false;
  parblock_count = 0;
  TParagraph* first = nullptr;
  TParagraph* last = nullptr;
  for (TParagraph* p = FCursorRTFData != nullptr ? FCursorRTFData->_FFirstPar() : nullptr;
       p != nullptr; p = p->Next()) {
    if (!p->prop.Contains(paprCellIsSelected)) continue;
    ++parblock_count;
    if (first == nullptr) first = p;
    last = p;
  }
  if (first == nullptr) return false;
  // Cells in several rows have their ends widened to the first cell of the first row and the last
  // cell of the last. The flags still tell which cells are really selected.
  if (rows || first->ParentPar() == last->ParentPar()) {
    block_s_par = first;
    block_e_par = last;
  } else {
    block_s_par = first->ParentPar()->ChildPar();
    block_e_par = last->ParentPar()->LastChild();
  }
  block_s_posinpar = 0;
  if (block_e_par->HasChildren()) block_e_par = block_e_par->LastInnerChild();
  block_e_posinpar = block_e_par->CharCount;
  return true;
}

bool TZqRTFDataCursor::SelectRow(TParagraph* Par, bool ContinueSelection, bool ToggleSelection) {
  if (Par == nullptr) return false;
  if (!ContinueSelection) ClearSelectionFlags();
  TParagraph* row =
      IsRowPar(Par) ? Par : (Par->Cell() != nullptr ? Par->Cell()->ParentPar() : nullptr);
  // Par is in no row, but the flags may have been cleared above, so the ends must be brought into
  // line with them.
  if (row == nullptr) return RebuildFromCellFlags(true);
  bool any = false;
  for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
    any = any || c->prop.Contains(paprCellIsSelected);
  }
  // When toggling, a single selected cell is enough to deselect the whole row, so a partly
  // selected row is cleared and not completed.
  const bool select = !(ToggleSelection && any);
  for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
    if (select) {
      c->prop.Include(paprIsSelected);
      c->prop.Include(paprCellIsSelected);
    } else {
      c->prop.Exclude(paprIsSelected);
      c->prop.Exclude(paprCellIsSelected);
    }
  }
  return RebuildFromCellFlags(true);
}

bool TZqRTFDataCursor::SelectCell(TParagraph* Par, bool ContinueSelection, bool ToggleSelection) {
  if (Par == nullptr) return false;
  if (!ContinueSelection) ClearSelectionFlags();
  TParagraph* cell = Par->Cell();
  if (cell != nullptr) {
    // Toggling affects this cell alone; other flagged cells stay selected if ContinueSelection is
    // set.
    if (ToggleSelection && cell->prop.Contains(paprCellIsSelected)) {
      cell->prop.Exclude(paprIsSelected);
      cell->prop.Exclude(paprCellIsSelected);
    } else {
      cell->prop.Include(paprIsSelected);
      cell->prop.Include(paprCellIsSelected);
    }
  }
  return RebuildFromCellFlags(false);
}

// ================================================================ markers

bool TZqRTFDataCursor::SelectMarker(int32_t FromMarker, int32_t ToMarker) {
  if (SelectionRefused()) return false;
  TZqDroppedTextMarkers* from = Marker(FromMarker);
  TZqDroppedTextMarkers* to = Marker(ToMarker);
  // Both markers must lie in the same block, have a paragraph and belong to a block the owner
  // accepts. ParagraphsGoing can leave a marker without a paragraph.
  if (from == nullptr || to == nullptr || from->RTFDataBlock == nullptr ||
      from->RTFDataBlock != to->RTFDataBlock || from->ThePar == nullptr || to->ThePar == nullptr ||
      FOwner == nullptr || !FOwner->Verify(from->RTFDataBlock)) {
    return false;
  }
  // Copies, so that the positions hold whatever SetRTFData and MoveTo do to the markers.
  const TZqDroppedTextMarkers a = *from;
  const TZqDroppedTextMarkers b = *to;
  SetRTFData(a.RTFDataBlock);
  if (!MoveTo(a.ThePar, a.posinpar, true, false)) return false;
  // With no anchor left, SelectToHere starts from the cursor, which now stands at the first
  // marker. Its last argument turns snapping off, so the range is not widened to fields or words.
  block_s_par = nullptr;
  block_e_par = nullptr;
  block_reverse = false;
  return SelectToHere(b.ThePar, b.posinpar, false, true);
}

bool TZqRTFDataCursor::SelectMarkerStartLen(int32_t FromMarker, int32_t Length) {
  if (SelectionRefused()) return false;
  TZqDroppedTextMarkers* from = Marker(FromMarker);
  if (from == nullptr || from->RTFDataBlock == nullptr || from->ThePar == nullptr ||
      FOwner == nullptr || !FOwner->Verify(from->RTFDataBlock)) {
    return false;
  }
  const TZqDroppedTextMarkers a = *from;
  SetRTFData(a.RTFDataBlock);
  SetSelectText(true);
  if (!MoveTo(a.ThePar, a.posinpar, true, false)) return false;
  SetSelectText(false);
  block_s_par = nullptr;
  block_e_par = nullptr;
  // Length counts within the marker's own paragraph. SelectToHere limits the sum to the
  // paragraph's length, so a longer range stops at its end.
  return SelectToHere(a.ThePar, a.posinpar + Length, false, true);
}
