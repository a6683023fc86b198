// Placing loaded text at the cursor, with the rules for tables.
#include "source/model/ZqRTFLoadPlacing.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"

namespace {

// Bits of the border flags attribute.
constexpr int32_t kBorderTopFlag = 2;
constexpr int32_t kBorderBottomFlag = 8;

TParagraph* NthCell(TParagraph* row, int32_t n) {
  if (row == nullptr || n < 0) return nullptr;
  TParagraph* cell = row->ChildPar();
  while (cell != nullptr && n-- > 0) cell = cell->NextPar();
  return cell;
}

TParagraph* NextRow(TParagraph* row) {
  for (TParagraph* r = row->NextPar(); r != nullptr; r = r->NextPar()) {
    if (r->ParagraphType() == zqIsTableRow) return r;
  }
  return nullptr;
}

TParagraph* FirstRow(TParagraph* table) {
  TParagraph* first = table->ChildPar();
  return first == nullptr || first->ParagraphType() == zqIsTableRow ? first : NextRow(first);
}

// Moves the rows of a loaded table in front of a row of the document, or
// (After) behind it, in their order; answers the first and the last moved
// row.
std::pair<TParagraph*, TParagraph*> MoveRows(TParagraph* loadedTable, TParagraph* at, bool After) {
  TParagraph* firstMoved = nullptr;
  TParagraph* lastMoved = nullptr;
  for (TParagraph* row = loadedTable->ChildPar(); row != nullptr;) {
    TParagraph* next = row->NextPar();
    if (row->ParagraphType() == zqIsTableRow) {
      row->UnlinkParagraph();
      if (!After) {
        at->SetPrevPar(row);
      } else {
        (lastMoved != nullptr ? lastMoved : at)->SetNextPar(row);
      }
      if (firstMoved == nullptr) firstMoved = row;
      lastMoved = row;
    }
    row = next;
  }
  return {firstMoved, lastMoved};
}

// Moves the rows of a loaded table in front of a row of the document;
// answers the first moved row.
TParagraph* MoveRowsBefore(TParagraph* loadedTable, TParagraph* beforeRow) {
  return MoveRows(loadedTable, beforeRow, false).first;
}

// A cell of the document takes over a loaded cell: its text and inner
// paragraphs replace the old ones, its cell attributes (up to the border
// and shading codes) the old ones.
void FillCell(TParagraph* target, TParagraph* loadedCell, TZqRTFDataBlock* dest) {
  target->SetChildPar(nullptr);
  target->ClearText(false);
  ZqCopyAttributeRange(target, loadedCell, 1, 59);
  target->SetLoadedCharAttr(loadedCell->LoadedCharAttr());
  loadedCell->CopyText(target, 0);
  if (TParagraph* content = loadedCell->ChildPar()) {
    content->UnlinkParagraphList();
    for (TParagraph* p = content; p != nullptr; p = p->NextPar()) {
      p->SetRTFData(dest, dest->RTFProps());
    }
    target->SetChildPar(content);
  }
}

bool ContainsCellOf(const std::vector<TParagraph*>& cells, TParagraph* table) {
  // The list may name cells that have gone since; they are only compared.
  for (TParagraph* row = FirstRow(table); row != nullptr; row = NextRow(row)) {
    for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
      if (std::find(cells.begin(), cells.end(), cell) != cells.end()) return true;
    }
  }
  return false;
}

// Whether a cell and its inner paragraphs hold no characters.
bool CellIsEmpty(const TParagraph* cell) {
  const TParagraph* last = cell->LastInnerChild();
  const TParagraph* stop = last != nullptr ? last->Next() : cell->Next();
  for (const TParagraph* p = cell; p != nullptr && p != stop; p = p->Next()) {
    if (p->CharCount > 0) return false;
  }
  return true;
}

// Whether every loaded cell finds a cell of the table from the cursor's
// row and column on that it may fill without taking text away: an empty
// one (where only the cells a deletion emptied are filled, the others are
// passed by and keep their text). Missing rows count as new empty copies
// of the last row.
bool CellsFit(TParagraph* loadedTable, TParagraph* cursorRow, int32_t startCol, bool onlyCleared) {
  TParagraph* lastRow = cursorRow;
  while (NextRow(lastRow) != nullptr) lastRow = NextRow(lastRow);
  TParagraph* targetRow = cursorRow;
  for (TParagraph* loadedRow = FirstRow(loadedTable); loadedRow != nullptr;
       loadedRow = NextRow(loadedRow)) {
    int32_t col = startCol;
    for (TParagraph* loadedCell = loadedRow->ChildPar(); loadedCell != nullptr;
         loadedCell = loadedCell->NextPar(), ++col) {
      if (loadedCell->prop.Contains(paprColMerge)) continue;
      if (targetRow == nullptr) {
        if (col >= lastRow->ColCount()) return false;
        continue;
      }
      TParagraph* target = NthCell(targetRow, col);
      if (target == nullptr) return false;
      // Where only the emptied cells are filled, the others are passed by.
      if (!onlyCleared && !CellIsEmpty(target)) return false;
    }
    if (targetRow != nullptr) targetRow = NextRow(targetRow);
  }
  return true;
}

// Pastes the cells of a loaded table into the table that holds the
// cursor's cell; answers where the cursor goes.
TParagraph* PasteCells(TZqRTFDataCollectionBase& doc, TParagraph* loadedTable, TParagraph* cell,
                       TZqRTFDataBlock* dest, int32_t& LastPosInPar) {
  TZqRTFDataCursor* cursor = doc.Cursor();
  TParagraph* cursorRow = cell->ParentPar();
  TParagraph* table = cursorRow->ParentPar();
  const bool withUndo = ZqCursorRecordsUndo(doc);
  TZqBlockUndoPause pause(dest);
  if (withUndo) doc.UndoBufferSaveTo(table, zquReplaceParTotal, zqutInput);
  LastPosInPar = 0;

  const bool cellsSelected = cursor->parblock_count > 0;
  const int32_t startCol = cell->ColNr();
  if (startCol == 0 && !cellsSelected && loadedTable->ColCount() == cursorRow->ColCount()) {
    TParagraph* firstRow = MoveRowsBefore(loadedTable, cursorRow);
    TParagraph* firstCell = firstRow != nullptr ? firstRow->ChildPar() : nullptr;
    return firstCell != nullptr ? firstCell : cell;
  }

  const std::vector<TParagraph*>& cleared = cursor->ClearedParList();
  const bool onlyCleared = !cleared.empty() && ContainsCellOf(cleared, table);
  // Without selected cells the paste takes nothing away: when a loaded
  // cell would land on text or find no cell, the loaded rows go in as
  // rows of their own in front of the cursor's row.
  if (!cellsSelected && !CellsFit(loadedTable, cursorRow, startCol, onlyCleared)) {
    TParagraph* firstRow = MoveRowsBefore(loadedTable, cursorRow);
    TParagraph* firstCell = firstRow != nullptr ? firstRow->ChildPar() : nullptr;
    return firstCell != nullptr ? firstCell : cell;
  }
  TParagraph* targetRow = cursorRow;
  for (TParagraph* loadedRow = FirstRow(loadedTable); loadedRow != nullptr;
       loadedRow = NextRow(loadedRow)) {
    if (targetRow == nullptr) {
      if (cellsSelected) break;
      // The table grows by a copy of its last row with empty cells.
      TParagraph* last = cursorRow;
      while (NextRow(last) != nullptr) last = NextRow(last);
      targetRow = last->Duplicate(false, false, false);
    }
    int32_t col = startCol;
    for (TParagraph* loadedCell = loadedRow->ChildPar(); loadedCell != nullptr;
         loadedCell = loadedCell->NextPar(), ++col) {
      if (loadedCell->prop.Contains(paprColMerge)) continue;
      TParagraph* target = NthCell(targetRow, col);
      if (target == nullptr) break;
      if (onlyCleared && std::find(cleared.begin(), cleared.end(), target) == cleared.end()) {
        continue;
      }
      FillCell(target, loadedCell, dest);
    }
    targetRow = NextRow(targetRow);
  }
  return cell;
}

// Text that ends in a table, pasted at the end of a paragraph that a table
// follows whose cells a cut emptied or whose cell a cut took the start of
// (a cut from text into that table): the text goes in as usual and the
// loaded table back into the table, its last rows into the emptied cells
// of the top rows (in front of the rest of the cell whose start went), the
// rows before them in front. Answers false (nothing done) when the paste
// is not of that kind.
bool PasteBackIntoTable(TZqRTFDataCollectionBase& doc, TZqRTFDataBlock* loaded,
                        TZqRTFDataBlock* dest, TParagraph* destPar, int32_t destPos,
                        int32_t& LastPosInPar, TParagraph*& End) {
  if (!doc.Cursor()->PastesCutBack()) return false;
  const std::vector<TParagraph*>& cleared = doc.Cursor()->ClearedParList();
  TParagraph* cutAtStart = doc.Cursor()->CellCutAtStart();
  if ((cleared.empty() && cutAtStart == nullptr) || destPar == nullptr ||
      destPar->ParentPar() != nullptr || destPar->prop.Contains(paprIsTable) ||
      destPos != destPar->CharCount) {
    return false;
  }
  TParagraph* table = destPar->NextPar();
  if (table == nullptr || table->ParagraphType() != zqIsTable) return false;
  // The cells the cut took text from.
  std::vector<TParagraph*> targetCells(cleared.begin(), cleared.end());
  if (cutAtStart != nullptr) targetCells.push_back(cutAtStart);
  if (!ContainsCellOf(targetCells, table)) return false;
  TParagraph* loadedTable = loaded->LastPar();
  if (loadedTable != nullptr && !loadedTable->IsTable() && loadedTable->CharCount == 0 &&
      loadedTable->ChildPar() == nullptr) {
    loadedTable = loadedTable->PrevPar();
  }
  if (loadedTable == nullptr || loadedTable->ParagraphType() != zqIsTable ||
      loadedTable == loaded->_FFirstPar() || FirstRow(table) == nullptr ||
      loadedTable->ColCount() > FirstRow(table)->ColCount()) {
    return false;
  }
  // The top rows of the table that hold emptied cells take the last
  // loaded rows.
  std::vector<TParagraph*> targets;
  for (TParagraph* row = FirstRow(table); row != nullptr; row = NextRow(row)) {
    bool holds = false;
    for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
      holds = holds || std::find(targetCells.begin(), targetCells.end(), cell) != targetCells.end();
    }
    if (!holds) break;
    targets.push_back(row);
  }
  std::vector<TParagraph*> rows;
  for (TParagraph* row = FirstRow(loadedTable); row != nullptr; row = NextRow(row)) {
    rows.push_back(row);
  }
  if (targets.empty() || rows.size() < targets.size()) return false;
  // Whole rows go in front only as rows of the table's width; a row that
  // ends in a cell whose start went holds the cells up to that one.
  const size_t front = rows.size() - targets.size();
  if (front > 0 && loadedTable->ColCount() != FirstRow(table)->ColCount()) return false;

  if (ZqCursorRecordsUndo(doc)) {
    TZqBlockUndoPause pause(dest);
    doc.UndoBufferSaveTo(table, zquReplaceParTotal, zqutInput);
  }
  // The loaded table leaves the loaded text, which goes in first.
  TParagraph* trailing = loadedTable->NextPar();
  loadedTable->UnlinkParagraph();
  if (trailing != nullptr) TParagraph::FreeChain(trailing->UnlinkParagraph());
  // The table first, while the loaded block still holds its rows.
  try {
    for (size_t i = 0; i < front; ++i) {
      rows[i]->UnlinkParagraph();
      targets.front()->SetPrevPar(rows[i]);
    }
    for (size_t i = 0; i < targets.size(); ++i) {
      TParagraph* loadedCell = rows[front + i]->ChildPar();
      for (TParagraph* target = targets[i]->ChildPar(); target != nullptr && loadedCell != nullptr;
           target = target->NextPar(), loadedCell = loadedCell->NextPar()) {
        if (target == cutAtStart) {
          loadedCell->CopyText(target, 0);
        } else if (std::find(targetCells.begin(), targetCells.end(), target) !=
                   targetCells.end()) {
          FillCell(target, loadedCell, dest);
        }
      }
    }
  } catch (...) {
    TParagraph::FreeChain(loadedTable);
    throw;
  }
  TParagraph::FreeChain(loadedTable);
  End = doc.InsertRTFData(loaded, dest, destPar, destPos, LastPosInPar, false, false);
  return true;
}

// A paste of a cut's own copy with the caret where the cut left it, at
// the start of the row that the cut's last rows of a table followed, or
// of the paragraph that the cut's table followed: the rows go back after
// that row, the table after that paragraph. Answers false (nothing done)
// when the paste is not of that kind.
bool PutBackCutRowsOrTable(TZqRTFDataCollectionBase& doc, TZqRTFDataBlock* loaded,
                           TZqRTFDataBlock* dest, TParagraph* destPar, int32_t destPos,
                           int32_t& LastPosInPar, TParagraph*& End) {
  TZqRTFDataCursor* cursor = doc.Cursor();
  TParagraph* loadedTable = loaded->_FFirstPar();
  if (!cursor->PastesCutBack() || destPar == nullptr || destPos != 0 ||
      !ZqIsSingleTable(loaded, true)) {
    return false;
  }
  TParagraph* afterRow = cursor->RowsCutAfter();
  if (afterRow != nullptr && destPar == afterRow->ChildPar() && NextRow(afterRow) == nullptr) {
    if (ZqCursorRecordsUndo(doc)) {
      TZqBlockUndoPause pause(dest);
      doc.UndoBufferSaveTo(afterRow->ParentPar(), zquReplaceParTotal, zqutInput);
    }
    TParagraph* lastMoved = MoveRows(loadedTable, afterRow, true).second;
    doc.DeleteRTFData(loaded);
    // The caret goes to the end of the last cell put back.
    End = lastMoved != nullptr ? lastMoved->ChildPar() : nullptr;
    while (End != nullptr && End->NextPar() != nullptr) End = End->NextPar();
    LastPosInPar = End != nullptr ? End->CharCount : 0;
    return true;
  }
  TParagraph* afterPar = cursor->TableCutAfter();
  if (afterPar != nullptr && destPar == afterPar && afterPar->NextPar() != nullptr) {
    // The table goes in front of the paragraph that followed it.
    TParagraph* trailing = loadedTable->NextPar();
    if (trailing != nullptr) TParagraph::FreeChain(trailing->UnlinkParagraph());
    TParagraph* following = afterPar->NextPar();
    End = doc.InsertRTFData(loaded, dest, following, 0, LastPosInPar, false, false);
    if (End == nullptr) {
      End = following;
      LastPosInPar = 0;
    }
    return true;
  }
  return false;
}

}  // namespace

TZqBlockUndoPause::TZqBlockUndoPause(TZqRTFDataBlock* block)
    : FBlock(block), FWas(block != nullptr && block->ActivateUNDO()) {
  if (FWas) FBlock->SetActivateUNDO(false);
}

TZqBlockUndoPause::~TZqBlockUndoPause() {
  if (FWas) FBlock->SetActivateUNDO(true);
}

bool ZqCursorRecordsUndo(TZqRTFDataCollectionBase& doc) {
  TZqRTFDataBlock* block = doc.Cursor()->RTFData();
  return block != nullptr && block->ActivateUNDO();
}

bool ZqIsSingleTable(TZqRTFDataBlock* block, bool IgnoreSpans) {
  TParagraph* first = block->_FFirstPar();
  if (first == nullptr || first->ParagraphType() != zqIsTable) return false;
  TParagraph* next = first->NextPar();
  if (next == nullptr) return true;
  if (next->NextPar() != nullptr || next->ChildPar() != nullptr) return false;
  if (next->CharCount == 0) return true;
  return IgnoreSpans && next->IsEmpty(false, {zqobjSPANStyle}, {zqobjSPANStyle});
}

void ZqCopyAttributeRange(TParagraph* dest, const TParagraph* source, int32_t fromCode,
                          int32_t toCode) {
  dest->ADelAllFromTo(fromCode, toCode);
  for (int32_t i = 0; i < source->_AGetZqAT_Count(); ++i) {
    int32_t code = 0;
    int32_t value = 0;
    if (source->_AGetZqAT_GetValue(i, code, value) && code >= fromCode && code <= toCode) {
      dest->ASet(code, value);
    }
  }
}

TParagraph* ZqInsertLoadedAtCursor(TZqRTFDataCollectionBase& doc, TZqRTFDataBlock* loaded,
                                   TZqRTFDataBlock* dest, TParagraph* destPar, int32_t destPos,
                                   bool SplitPar, bool DontNestTables, int32_t& LastPosInPar) {
  {
    TParagraph* end = nullptr;
    if (PutBackCutRowsOrTable(doc, loaded, dest, destPar, destPos, LastPosInPar, end)) return end;
  }
  TParagraph* first = loaded->_FFirstPar();
  TParagraph* cell = destPar != nullptr ? destPar->Cell() : nullptr;
  TParagraph* cursorRow = cell != nullptr ? cell->ParentPar() : nullptr;
  const bool emptyCell =
      cell != nullptr && cell->CharCount == 0 &&
      (cell->ChildPar() == nullptr ||
       (cell->ChildPar() == destPar && destPar->NextPar() == nullptr && destPar->IsEmpty()));
  if (first != nullptr && emptyCell && doc.FInsertTextIntoNewRow &&
      ZqIsSingleTable(loaded, false) && cursorRow != nullptr) {
    // The loaded rows go in before the cursor's row; the cursor stays.
    MoveRowsBefore(first, cursorRow);
    doc.DeleteRTFData(loaded);
    LastPosInPar = 0;
    return nullptr;
  }
  if (first != nullptr && emptyCell && !doc.FInsertTextIntoOneCell &&
      ZqIsSingleTable(loaded, false)) {
    TParagraph* row = first->ChildPar();
    TParagraph* loadedCell = row != nullptr ? row->ChildPar() : nullptr;
    if (row != nullptr && row->NextPar() == nullptr && loadedCell != nullptr &&
        loadedCell->NextPar() == nullptr) {
      // A 1x1 table: only the content of its cell goes into the cursor's
      // cell, and the cursor to the end of that content.
      doc.Cursor()->active_paragraph = cell;
      doc.Cursor()->active_posinpar = 0;
      cell->SetChildPar(nullptr);
      loadedCell->CopyText(cell, 0);
      if (TParagraph* content = loadedCell->ChildPar()) {
        content->UnlinkParagraphList();
        for (TParagraph* p = content; p != nullptr; p = p->NextPar()) {
          p->SetRTFData(dest, dest->RTFProps());
        }
        cell->SetChildPar(content);
      }
      doc.DeleteRTFData(loaded);
      TParagraph* last = cell->LastInnerChild();
      if (last == nullptr) last = cell;
      LastPosInPar = last->CharCount;
      return last;
    }
  }
  if (!SplitPar) {
    TParagraph* end = nullptr;
    if (PasteBackIntoTable(doc, loaded, dest, destPar, destPos, LastPosInPar, end)) return end;
  }
  const bool split = SplitPar && destPar != nullptr && destPar->CharCount > 0;
  const bool startsWithTable = first != nullptr && first->ParagraphType() == zqIsTable;
  const bool wider =
      startsWithTable && cursorRow != nullptr && first->ColCount() > cursorRow->ColCount();
  if (!startsWithTable || wider || !ZqIsSingleTable(loaded, true)) {
    return doc.InsertRTFData(loaded, dest, destPar, destPos, LastPosInPar, split, false);
  }
  if (cell != nullptr && cursorRow != nullptr && DontNestTables) {
    TParagraph* result = nullptr;
    try {
      result = PasteCells(doc, first, cell, dest, LastPosInPar);
    } catch (...) {
      doc.DeleteRTFData(loaded);
      throw;
    }
    doc.DeleteRTFData(loaded);
    return result;
  }
  // A table nested into the text: its last row closes it with a bottom
  // line wherever its cells draw a top line.
  TParagraph* lastRow = nullptr;
  for (TParagraph* row = FirstRow(first); row != nullptr; row = NextRow(row)) lastRow = row;
  if (lastRow != nullptr) {
    for (TParagraph* c = lastRow->ChildPar(); c != nullptr; c = c->NextPar()) {
      int32_t flags = 0;
      if (c->AGet(ZqAT_BorderFlags, flags) && (flags & kBorderTopFlag) != 0) {
        c->ASetBorderFlags(flags | kBorderBottomFlag);
      }
    }
  }
  return doc.InsertRTFData(loaded, dest, destPar, destPos, LastPosInPar, split, false);
}
