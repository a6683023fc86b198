// The keyboard moves of the cursor: by character, word, line, window page,
// block, field, table cell, row, table and text layer, and to either end
// of the selection. Each answers whether the cursor moved.
#include <algorithm>

#include "platform/rtl/sysmath.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTableDirection.h"
#include "source/model/ZqTextObj.h"

namespace {

// The text-box paragraph that holds par, nil outside text boxes.
TParagraph* MoveTextBoxOf(TParagraph* par) {
  // The walk starts at the parent, so a text-box paragraph passed in is not its own box. Nested
  // boxes give the innermost one.
  for (TParagraph* p = par != nullptr ? par->ParentPar() : nullptr; p != nullptr;
       p = p->ParentPar()) {
    if (p->ParagraphType() == zqIsTextBoxPar) return p;
  }
  return nullptr;
}

// The nearest table that holds par (par itself when it is one).
TParagraph* MoveTableOf(TParagraph* par) {
  // Inside a nested table this answers the inner table, since the walk upwards stops at the first
  // match.
  for (TParagraph* p = par; p != nullptr; p = p->ParentPar()) {
    if (p->ParagraphType() == zqIsTable) return p;
  }
  return nullptr;
}

// The cell of par (the nearest paragraph whose parent is a row).
TParagraph* MoveCellOf(TParagraph* par) {
  // The cell is known by its parent, not by a type of its own. Text deep inside a cell climbs
  // until the parent is a row, and a nested table gives the inner cell.
  for (TParagraph* p = par; p != nullptr; p = p->ParentPar()) {
    if (p->ParentPar() != nullptr && p->ParentPar()->ParagraphType() == zqIsTableRow) return p;
  }
  return nullptr;
}

// The nil test comes first so that callers can hand over the result of MoveObjAt unchecked, also
// for a position behind the last character.
bool IsFieldTag(const TZqTextObj* obj, TZqTextObjMode which) {
  return obj != nullptr && obj->ObjType() == zqobjMergeField && obj->Mode().Contains(which);
}

// The text object at a position inside the text, nil elsewhere.
TZqTextObj* MoveObjAt(const TParagraph* par, int32_t pos) {
  // The cursor may stand at CharCount, behind the last character, where no object can be. par
  // itself must not be nil.
  if (pos < 0 || pos >= par->CharCount) return nullptr;
  return par->GetObjectRef(pos);
}

// A character of no measured width is hidden; positions outside the
// measured text are not.
bool MoveInvisible(const TParagraph* par, int32_t pos) {
  // CharPos can be shorter than the text, so its size is tested apart from CharCount. A character
  // without an entry counts as visible, and the loops that skip hidden text stop there.
  if (pos < 0 || pos >= par->CharCount || pos >= static_cast<int32_t>(par->CharPos.size())) {
    return false;
  }
  return par->CharPos[static_cast<size_t>(pos)].Width == 0;
}

// Only the plain space counts; a tab or a no-break space does not.
bool MoveBlank(const TParagraph* par, int32_t pos) {
  return pos >= 0 && pos < par->CharCount && par->CharItem[static_cast<size_t>(pos)] == u' ';
}

// Positions outside the text count as delimiters.
bool MoveDelimiter(const TParagraph* par, int32_t pos) {
  // This makes both ends of the paragraph end a word, so a scan for the next delimiter stops at
  // CharCount at the latest.
  if (pos < 0 || pos >= par->CharCount) return true;
  return par->IsWordDelimiter(pos);
}

// Unlike in MoveDelimiter, a position outside the text answers false here, so the paragraph ends
// are delimiters but not punctuation.
bool MovePunctuation(const TParagraph* par, int32_t pos) {
  return pos >= 0 && pos < par->CharCount && par->IsPunctation(pos);
}

}  // namespace

// Readies the selection first, then works from one snapshot of paragraph and position. False means
// that the cursor stayed, even where a branch has scrolled the view.
bool TZqRTFEngineEdit::c_move(TZqMoveMode mode, bool mark) {
  if (!HasData()) return false;
  TZqRTFDataCursor* cursor = Cursor();
  if (cursor == nullptr || cursor->RTFData() == nullptr) return false;
  // The two moves to an end of the selection read its range further down, so they must neither
  // change select mode nor hide the selection first.
  if (mode != zqmEndOfSelection && mode != zqmStartOfSelection) {
    cursor->SetSelectText(mark);
    // Leaving select mode alone keeps the old range: a move without mark
    // drops it.
    if (!mark && cursor->IsSelected()) cursor->HideSelection();
  }
  // FPagingOff sums the page steps that found no text to land on. It belongs to a run of page
  // moves, so these moves drop it; the word move to the left clears it in its own branch.
  switch (mode) {
    case zqmLStart:
    case zqmLEnd:
    case zqmHome:
    case zqmEnd:
    case zqmCLeft:
    case zqmCRight:
    case zqmCUp:
    case zqmCDown:
    case zqmWRight:
      FPagingOff = 0;
      break;
    default:
      break;
  }
  // The branches and charRight all work from these two values, so they keep naming the old place
  // until a branch moves the cursor.
  TParagraph* p = cursor->active_paragraph;
  const int32_t n0 = cursor->active_posinpar;
  TZqRTFDataBlock* block = cursor->RTFData();

  // One character forward, or on to the next edit field behind a field end.
  auto charRight = [&]() -> bool {
    cursor->ShowCAtLineEnd = false;
    const bool editFieldsOnly = FProtectedProp.Contains(ppAllExceptForEditFields);
    // When only edit fields may be edited, a cursor before a closing tag leaps over the text
    // between the fields. With that tag at 7 and the next editable opening tag at 12, the scan
    // starts at 8 and the cursor goes to 12. Without a later field it stays and the answer is
    // false.
    if (editFieldsOnly && p != nullptr && IsFieldTag(MoveObjAt(p, n0), zqobjIsClosing)) {
      TParagraph* q = p;
      int32_t i = n0 + 1;
      while (q != nullptr) {
        for (; i < q->CharCount; ++i) {
          const TZqTextObj* obj = MoveObjAt(q, i);
          if (IsFieldTag(obj, zqobjIsOpening) && obj->Mode().Contains(zqobjWithinEditable)) {
            return cursor->MoveTo(q, i, true, false);
          }
        }
        q = q->Next();
        i = 0;
      }
      return false;
    }
    return cursor->MoveNext(1, editFieldsOnly ? false : _sf);
  };

  switch (mode) {
    case zqmLStart: {
      if (p == nullptr) return false;
      int32_t start = 0;
      if (!p->Lines.empty()) {
        const int32_t lin = p->LineOfPos(n0, false);
        start = p->Lines[static_cast<size_t>(lin)].CharStart;
        // One position can be both the end of a wrapped line and the start of the next, and
        // ShowCAtLineEnd tells which is meant. With lines starting at 0 and 40 and the cursor at
        // 40, the flag set gives 0 and the flag clear gives 40. It must therefore be read before
        // it is cleared below.
        if (cursor->ShowCAtLineEnd && n0 == start && n0 != 0 && lin > 0) {
          start = p->Lines[static_cast<size_t>(lin) - 1].CharStart;
        }
      }
      cursor->ShowCAtLineEnd = false;
      const bool moved = cursor->MoveTo(p, std::clamp(start, 0, p->CharCount), true, false);
      cursor->ShowCAtLineEnd = false;
      ShowCursor();
      return moved;
    }
    case zqmLEnd: {
      if (p == nullptr) return false;
      const int32_t count = p->CharCount;
      int32_t target = count;
      if (!p->Lines.empty()) {
        // With the flag set the cursor belongs to the line before its position, so the lookup uses
        // the character before it. At 40 with lines starting at 0 and 40 it looks up 39, and a
        // repeated move to the line end stays on the first line.
        const int32_t lin = p->LineOfPos(cursor->ShowCAtLineEnd && n0 > 0 ? n0 - 1 : n0, false);
        const TLine& line = p->Lines[static_cast<size_t>(lin)];
        target = std::clamp(line.CharStart + line.CharPLen, 0, count);
        // Before the single blank that ends a wrapped line.
        if (target < count - 1 && target >= 2 && MoveBlank(p, target - 1) &&
            !MoveBlank(p, target) && !MoveBlank(p, target - 2)) {
          --target;
        } else if (target > line.CharStart && target > 0 &&
                   p->CharItem[static_cast<size_t>(target) - 1] == 10) {
          // Before the line break that ends the line, not behind it on the
          // next line.
          --target;
        }
      }
      const bool moved = cursor->MoveTo(p, target, true, false);
      // Set after the move, because the target may also be the first position of the next line;
      // the next move to a line start or end reads the flag to stay on this line.
      cursor->ShowCAtLineEnd = true;
      ShowCursor();
      return moved;
    }
    case zqmPagUp:
    case zqmPagDown: {
      const bool up = mode == zqmPagUp;
      // Four fifths of the window height, so part of the old view stays visible: a height of 600
      // moves by 480.
      const int32_t step = MulDiv(FWindowHeight, 4, 5);
      const int32_t sign = up ? -1 : 1;
      // Without this option only the view scrolls. The cursor stays where it is, hence the false.
      if (!FEditOptions.Contains(zqMoveCPOnPageUpDown)) {
        ScrollToY(TopOffset() + sign * step);
        if (_EditBox != nullptr) _EditBox->Invalidate();
        return false;
      }
      TParagraph* par = nullptr;
      int32_t pos = 0;
      const int32_t x = up ? 0 : FCursorX;
      if (GetParAtXY(x, FCursorY + FPagingOff + sign * step, par, pos, false, true)) {
        bool moved;
        // The point can hit the very place where the cursor stands. A move by one line then takes
        // the place of the page step, so that repeated presses do not get stuck.
        if (par == p && pos == n0) {
          moved = up ? cursor->MoveUpLine() : cursor->MoveDownLine();
        } else {
          moved = cursor->MoveTo(par, pos, true, false);
        }
        FPagingOff = 0;
        ShowCursor();
        return moved;
      }
      // No text was found there, so the step is kept and the next press looks further on from the
      // unmoved cursor. With a step of 480 the first press looks 480 below it and the second 960.
      FPagingOff += sign * step;
      ScrollToY(TopOffset() + sign * step);
      bool moved = false;
      // Read only after the scroll. When it is set, the cursor goes to the first or last position
      // of the block and the summed steps are dropped.
      if (FScrolledOut) {
        if (up) {
          moved = cursor->MoveTo(block->FirstPar(), 0, false, false);
        } else {
          TParagraph* last = block->LastPar();
          if (last != nullptr) last = last->LastInnerChild();
          if (last != nullptr) moved = cursor->MoveTo(last, last->CharCount, false, false);
        }
        FPagingOff = 0;
      }
      if (_EditBox != nullptr) _EditBox->Invalidate();
      return moved;
    }
    case zqmHome: {
      cursor->ShowCAtLineEnd = false;
      TParagraph* box = MoveTextBoxOf(p);
      // Inside a text box the start is that of the box, not of the block; a box without children
      // falls back to the first paragraph of the block.
      TParagraph* target =
          box != nullptr && box->ChildPar() != nullptr ? box->ChildPar() : block->FirstPar();
      const bool moved = target != nullptr && cursor->MoveTo(target, 0, true, false);
      ShowCursor();
      return moved;
    }
    case zqmEnd: {
      cursor->ShowCAtLineEnd = true;
      TParagraph* box = MoveTextBoxOf(p);
      // The last paragraph may be a table or another container, so the target is taken down to its
      // last inner child, where the text ends.
      TParagraph* target = box != nullptr ? box->LastInnerChild() : block->LastPar();
      if (target != nullptr) target = target->LastInnerChild();
      const bool moved =
          target != nullptr && cursor->MoveTo(target, target->CharCount, true, false);
      cursor->ShowCAtLineEnd = true;
      ShowCursor();
      return moved;
    }
    case zqmCLeft:
      return cursor->MoveBack(1, _sf);
    case zqmCRight:
      return charRight();
    case zqmCUp:
      // Only when there is no line above does the move try another layer. The call runs the
      // selection handling at the top again with the same mark.
      if (cursor->MoveUpLine()) return true;
      return c_move(zqmNextLayer, mark);
    case zqmCDown:
      if (cursor->MoveDownLine()) return true;
      return c_move(zqmPrevLayer, mark);
    case zqmWLeft: {
      if (p == nullptr) return false;
      const int32_t count = p->CharCount;
      int32_t n = std::clamp(n0, 0, count);
      if (n == 0) {
        TParagraph* box = MoveTextBoxOf(p);
        // From the first paragraph of a text box the move leaves the box for the paragraph before
        // it. If that is a text box too, the cursor goes to the end of its last inner paragraph.
        if (box != nullptr && p->PrevPar() == nullptr) {
          TParagraph* target = box->prev();
          if (target != nullptr && target->ParagraphType() == zqIsTextBoxPar) {
            target = target->LastInnerChild();
          }
          if (target != nullptr) {
            cursor->active_paragraph = target;
            cursor->active_posinpar = target->CharCount;
            return true;
          }
        }
        FPagingOff = 0;
        return cursor->MoveBack(1, false);
      }
      FPagingOff = 0;
      while (n >= 1 && MoveInvisible(p, n)) --n;
      // From here m is the place behind the last visible character and n looks at the character
      // before it.
      const int32_t m = n;
      n = m - 1;
      // A punctuation mark is a stop of its own, so the move is a single character.
      if (MovePunctuation(p, m - 1)) return cursor->MoveBack(1, false);
      while (n > 0 && MoveDelimiter(p, n) && !MovePunctuation(p, n)) --n;
      // Runs back to the first letter of the word. In "ab cd", with the blank as delimiter, a
      // cursor at 5 starts with n at 4, meets the blank at 2 and steps forward again to 3. The
      // next move starts at the blank and ends at 0.
      while (n > 0 && !MoveDelimiter(p, n)) {
        // An object right before the word ends the scan, so the cursor stops between the two.
        if (MoveObjAt(p, n - 1) != nullptr) break;
        --n;
        if (n > 0 && MoveDelimiter(p, n)) {
          ++n;
          break;
        }
      }
      // n is -1 here when hidden characters led the first loop back to 0; the clamp brings it to 0
      // before it is used as a position.
      n = std::clamp(n, 0, std::max(count - 1, 0));
      // A word right behind an opening field tag takes the tag along, so the cursor lands before
      // the field unless the option forbids it.
      if (n > 0 && IsFieldTag(MoveObjAt(p, n - 1), zqobjIsOpening) &&
          !FEditOptionsEx.Contains(zqNoAutoWordStartEndFieldSelection)) {
        --n;
      }
      while (n > 0 && MoveInvisible(p, n)) --n;
      return cursor->MoveTo(p, n, true, false);
    }
    case zqmWRight: {
      if (p == nullptr) return false;
      const int32_t count = p->CharCount;
      int32_t n = n0;
      // At the paragraph end there is nothing left to scan, so one plain step leads on. All code
      // below can rely on n being less than count.
      if (n >= count) return cursor->MoveNext(1, false);
      n = std::max(n, 0);
      // Punctuation is passed as one mark together with the blanks behind it, so the cursor lands
      // on what follows.
      if (MovePunctuation(p, n)) {
        ++n;
        while (n < count && MoveBlank(p, n)) ++n;
      } else {
        if (MoveDelimiter(p, n)) {
          while (n < count && MoveBlank(p, n)) ++n;
        } else {
          ++n;
        }
        if (MoveDelimiter(p, n)) {
          while (n < count && MoveDelimiter(p, n) && MoveBlank(p, n + 1)) ++n;
        } else {
          // Ends at count at the latest, where MoveDelimiter answers true.
          while (n < count) {
            ++n;
            if (MoveDelimiter(p, n)) break;
          }
          // The delimiters behind the word are passed too, so the cursor lands on the next word:
          // in "ab cd" a move from 0 stops the loop above at 2 and goes on to 3. Punctuation or an
          // object at that place is a stop itself.
          if (n < count && !MovePunctuation(p, n) && MoveObjAt(p, n) == nullptr) {
            while (n < count && MoveDelimiter(p, n) && !MovePunctuation(p, n)) ++n;
          }
        }
      }
      // A delimiter that is neither a blank nor punctuation (an opening
      // bracket) would leave the scan where it started: the move goes on
      // by one character at least.
      n = std::clamp(n, n0 + 1, count);
      // The last character passed decides whether the move has just entered or left a field.
      TZqTextObj* before = MoveObjAt(p, n - 1);
      if (IsFieldTag(before, zqobjIsOpening) &&
          !FEditOptionsEx.Contains(zqNoAutoWordStartEndFieldSelection)) {
        int32_t endIndex = 0;
        // A field is passed as a whole: from its opening tag the cursor goes right behind its end
        // tag, which may be in another paragraph. Without an end tag the move goes on as for plain
        // text.
        TParagraph* endPar = before->GetEndTag(p, endIndex);
        if (endPar != nullptr) return cursor->MoveTo(endPar, endIndex + 1, true, false);
      }
      if (IsFieldTag(before, zqobjIsClosing)) {
        FPagingOff = 0;
        // charRight starts from the old cursor position, not from n, so this is one character on
        // or the leap to the next edit field.
        return charRight();
      }
      while (n < count && MoveInvisible(p, n)) ++n;
      return cursor->MoveTo(p, n, true, false);
    }
    case zqmEndOfSelection:
    case zqmStartOfSelection: {
      int32_t pos = 0;
      TParagraph* par =
          mode == zqmEndOfSelection ? cursor->GetBlockEnd(pos) : cursor->GetBlockStart(pos);
      if (par == nullptr) return false;
      return cursor->MoveTo(par, pos, true, false);
    }
    case zqmFieldStart: {
      TParagraph* q = p;
      // At the paragraph end there is no character to test, so the search begins one before it. An
      // empty paragraph gives -1, which skips the inner loop and goes on to the paragraph before.
      int32_t i = std::min(n0, q != nullptr ? q->CharCount - 1 : 0);
      while (q != nullptr) {
        for (; i >= 0; --i) {
          if (!IsFieldTag(MoveObjAt(q, i), zqobjIsOpening)) continue;
          // Lands behind the opening tag, while the move to the field end lands before the closing
          // one. With tags at 4 and 9 the two moves give 5 and 9, the bounds of the field's text.
          const bool moved = cursor->MoveTo(q, i + 1, true, false);
          ShowCursor();
          return moved;
        }
        q = q->prev();
        i = q != nullptr ? q->CharCount - 1 : 0;
      }
      return false;
    }
    case zqmFieldEnd: {
      TParagraph* q = p;
      int32_t i = std::max(n0, 0);
      while (q != nullptr) {
        for (; i < q->CharCount; ++i) {
          // The first closing tag in text order counts, at the cursor or behind it; nesting is not
          // followed.
          if (!IsFieldTag(MoveObjAt(q, i), zqobjIsClosing)) continue;
          const bool moved = cursor->MoveTo(q, i, true, false);
          ShowCursor();
          return moved;
        }
        q = q->Next();
        i = 0;
      }
      return false;
    }
    case zqmRowUp:
    case zqmRowDown:
    case zqmColumnLeft:
    case zqmColumnRight:
    case zqmTableUp:
    case zqmTableDown: {
      if (p == nullptr) return false;
      TParagraph* cell = MoveCellOf(p);
      TParagraph* target = nullptr;
      // The two table moves find no case below and leave target nil, which sends them on to the
      // search for another table.
      if (cell != nullptr) {
        switch (mode) {
          case zqmRowUp:
            target = cell->RowUp();
            break;
          case zqmRowDown:
            target = cell->RowDown();
            break;
          // Left and right as the cells stand on the page: a
          // right-to-left row has its next cell on the left.
          case zqmColumnLeft:
            target = ZqInRightToLeftRow(cell) ? cell->ColRight() : cell->ColLeft();
            break;
          case zqmColumnRight:
            target = ZqInRightToLeftRow(cell) ? cell->ColLeft() : cell->ColRight();
            break;
          default:
            break;
        }
      }
      const bool neighbour = mode == zqmColumnLeft || mode == zqmColumnRight;
      // A missing neighbour to the left or right ends in false, while a missing row above or below
      // leads on to the next table in that direction.
      if (target == nullptr && !neighbour) {
        // The row of the previous (next) table in the same column.
        const bool backwards = mode == zqmRowUp || mode == zqmTableUp;
        const int32_t column = cell != nullptr ? cell->SiblingNr() : 0;
        TParagraph* own = MoveTableOf(p);
        TParagraph* from = own != nullptr ? own : p;
        // Going forward, the search starts behind the last inner child of the own table, so that
        // its own rows are not walked through first.
        TParagraph* q = backwards ? from->prev() : from->LastInnerChild()->Next();
        TParagraph* table = nullptr;
        for (; q != nullptr; q = backwards ? q->prev() : q->Next()) {
          TParagraph* t = MoveTableOf(q);
          // From a nested table the walk can meet the outer table, which holds the cursor already
          // and is therefore passed over.
          if (t != nullptr && !t->Contains(p)) {
            table = t;
            break;
          }
        }
        if (table == nullptr) return false;
        TParagraph* row = backwards ? table->LastChild() : table->ChildPar();
        // The search for a row starts at the end nearest to the old place, the last row going up
        // and the first going down, and passes children of other types.
        while (row != nullptr && row->ParagraphType() != zqIsTableRow) {
          row = backwards ? row->PrevPar() : row->NextPar();
        }
        if (row == nullptr || row->ChildPar() == nullptr) return false;
        // Keeps the column where it can; when the row has no child for that number, its first cell
        // is taken.
        target = row->GetChildren(column);
        if (target == nullptr) target = row->ChildPar();
      }
      if (target == nullptr) return false;
      cursor->active_paragraph = target;
      // The character position is kept as far as the new cell reaches: 12 becomes 5 in a paragraph
      // of five characters.
      cursor->active_posinpar = std::clamp(n0, 0, target->CharCount);
      Repaint();
      return true;
    }
    case zqmNextLayer:
    case zqmPrevLayer: {
      const TZqPagePropertyKind kind = block->Kind();
      const int32_t o = block->FDisplayOrder;
      const bool body = kind == zqIsBody || kind == zqIsLoadedBody;
      // Headers and footers form one group and can be walked through together; other kinds stay
      // among themselves, and the body has no group at all.
      auto sameGroup = [&](TZqPagePropertyKind k) {
        if (body) return false;
        if (kind == zqIsHeader || kind == zqIsFooter) return k == zqIsHeader || k == zqIsFooter;
        return k == kind;
      };
      if (o != 0 && !body) {
        TZqRTFDataCollectionBase* data = RTFData();
        TZqRTFDataBlock* best = nullptr;
        for (int32_t i = 0; i < data->Count(); ++i) {
          TZqRTFDataBlock* other = data->GetItem(i);
          if (other == nullptr || other == block || !sameGroup(other->Kind())) continue;
          const int32_t d = other->FDisplayOrder;
          // The next layer has the nearest lower display order, the previous one the nearest
          // higher. With orders 1, 3 and 5, a cursor in 3 goes to 1 for next and to 5 for
          // previous. Blocks of equal order cannot reach each other.
          if (mode == zqmNextLayer) {
            if (d < o && (best == nullptr || d > best->FDisplayOrder)) best = other;
          } else if (d > o && (best == nullptr || d < best->FDisplayOrder)) {
            best = other;
          }
        }
        if (best == nullptr) return false;
        // Moving up out of a block ends in the next layer, so the cursor enters at its last
        // position; moving down enters at the first.
        if (mode == zqmNextLayer) {
          TParagraph* last = best->LastPar();
          if (last != nullptr) last = last->LastInnerChild();
          return last != nullptr && cursor->MoveTo(last, last->CharCount, true, false);
        }
        TParagraph* first = best->FirstPar();
        return first != nullptr && cursor->MoveTo(first, 0, true, false);
      }
      // Below the last paragraph of these continuous views the window still scrolls a little. The
      // cursor has not moved, so the answer stays false.
      if (mode == zqmPrevLayer &&
          (FLayoutMode == zqlayNormal || FLayoutMode == zqWordWrapView ||
           FLayoutMode == zqlayShowManualPageBreaks) &&
          p != nullptr && p->Next() == nullptr) {
        ScrollToY(TopOffset() + 100);
        Repaint();
      }
      return false;
    }
  }
  return false;
}
