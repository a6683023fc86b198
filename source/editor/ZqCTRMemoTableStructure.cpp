// Rows, columns and cells of the tables around the cursor: inserting,
// deleting, splitting and combining them; splitting, joining and deleting
// whole tables; selecting rows, columns, cells and tables.
#include <algorithm>
#include <functional>
#include <vector>

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"

namespace {

// Changes the structure of tables around the cursor by relinking rows and cells and marking merge
// flags on cells. Most editing methods follow one path: find the row, cell or table, store an undo
// snapshot, pause undo recording, move the cursor off whatever is about to go, change the tree,
// then ask for a delayed reformat. The snapshot has to precede the pause, and the cursor has to
// leave before a deletion. Column and cell work depends on the selection kept by the cursor, which
// marks cells with paprCellIsSelected, so those methods select first and collect the cells
// afterwards.
constexpr int32_t kBottomBorder = 8;
constexpr int32_t kEndOfText = 2147483647;

bool IsTablePar(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTable; }
// Accepts nil, so callers can pass NextPar(), PrevPar() or ParentPar() straight in and treat "no
// neighbour" and "neighbour is not a row" alike.
bool IsRowPar(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTableRow; }

// The cell of a row at a column index; nil when the row is shorter.
TParagraph* CellAt(const TParagraph* row, int32_t index) {
  if (!IsRowPar(row) || index < 0) return nullptr;
  TParagraph* c = row->ChildPar();
  // The loop ends on nil as well as on index 0: index 2 in a row of three cells takes two steps to
  // the third cell, in a row of two it returns nil.
  for (; c != nullptr && index > 0; --index) c = c->NextPar();
  return c;
}

// Counts the cells in front, so the first cell has index 0. This is an order, not a horizontal
// position: cells of two rows with the same index need not stand below each other when the rows
// are divided differently.
int32_t IndexInRow(const TParagraph* cell) {
  int32_t n = 0;
  for (const TParagraph* c = cell->PrevPar(); c != nullptr; c = c->PrevPar()) ++n;
  return n;
}

// Counts the siblings in front of the row. The numbers are only comparable between rows of the
// same table, which is why the vertical merge checks the parent first.
int32_t RowIndex(const TParagraph* row) {
  int32_t n = 0;
  for (const TParagraph* r = row->PrevPar(); r != nullptr; r = r->PrevPar()) ++n;
  return n;
}

// Climbs from a nested table to the table around it until there is none. Comparing the result with
// the table passed in tells whether that table is nested; nil gives nil.
TParagraph* OutermostTable(TParagraph* table) {
  while (table != nullptr && table->ParentPar() != nullptr) {
    TParagraph* outer = table->ParentPar()->ParentTable();
    if (outer == nullptr) break;
    table = outer;
  }
  return table;
}

// Puts the cursor at a place; where the cursor refuses to move (locked, or
// held by an edit link) it is set there all the same, as the paragraph it
// stands in is about to go.
void Place(TZqRTFDataCursor* cursor, TParagraph* par, int32_t pos) {
  if (par == nullptr) return;
  if (cursor->MoveTo(par, pos, true)) return;
  cursor->active_paragraph = par;
  // The direct assignment bypasses MoveTo, so the position is limited here to 0..CharCount;
  // position 10 in a paragraph of 4 characters becomes 4.
  cursor->active_posinpar = std::clamp(pos, 0, par->CharCount);
}

// Switches undo recording off for a structural change after the change's
// one record was stored, and back on when the change ends, also by an
// exception.
class TUndoPause {
public:
  // Nil data makes the whole object do nothing, so callers pass nil when undo is off instead of
  // branching around the scope.
  explicit TUndoPause(TZqRTFDataCollectionBase* data) : FData(data) {
    if (FData != nullptr) FData->UndoDisable();
  }
  ~TUndoPause() {
    if (FData != nullptr) FData->UndoEnable();
  }
  TUndoPause(const TUndoPause&) = delete;
  TUndoPause& operator=(const TUndoPause&) = delete;

private:
  TZqRTFDataCollectionBase* FData;
};

// A change of the cursor's table stored as one undo record (when undo is
// on), with recording paused for the steps that make up the change.
class TTableUndoStep {
public:
  // SaveTable runs while the argument for FPause is being evaluated, so the record is stored
  // before FPause switches recording off. Pausing first would lose the snapshot.
  TTableUndoStep(TZqRTFDataCollectionBase* data, bool undo) : FPause(SaveTable(data, undo)) {}

private:
  static TZqRTFDataCollectionBase* SaveTable(TZqRTFDataCollectionBase* data, bool undo) {
    // With undo off there is no record, and nil also keeps FPause from touching the recording
    // state.
    if (!undo) return nullptr;
    data->UndoBufferSaveCurrentTable(zqutChangeTable);
    return data;
  }
  TUndoPause FPause;
};

// One undo level for the records stored inside its scope.
class TUndoLevel {
public:
  // Nil opens no level, and the destructor then closes none, so start and end stay paired on each
  // way out of the scope.
  explicit TUndoLevel(TZqRTFDataCollectionBase* data) : FData(data) {
    if (FData != nullptr) FData->StartUndolevel();
  }
  ~TUndoLevel() {
    if (FData != nullptr) FData->EndUndolevel();
  }
  TUndoLevel(const TUndoLevel&) = delete;
  TUndoLevel& operator=(const TUndoLevel&) = delete;

private:
  TZqRTFDataCollectionBase* FData;
};

}  // namespace

// ================================================================== rows

namespace {

// A copy of the row without text goes below (or above) it; a vertical merge
// goes on in the copy only where the row that followed continues it.
TParagraph* AddRowLike(TParagraph* row, bool above) {
  // Read before the duplication: with a copy placed below, row->NextPar() would afterwards be the
  // copy itself.
  TParagraph* following = row->NextPar();
  if (!IsRowPar(following)) following = nullptr;
  TParagraph* added = row->Duplicate(false, false, above);
  TParagraph* below = following != nullptr ? following->ChildPar() : nullptr;
  for (TParagraph* cell = added->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
    // For a copy placed below: if the row ends a vertical merge, the cell under it lacks
    // paprRowMerge, so the copy drops the flag and the merge still ends where it did. In the
    // middle of a merge the cell under it has the flag, and the copy keeps it to leave the merge
    // unbroken. A missing or shorter following row counts as not continuing.
    if (cell->prop.Contains(paprRowMerge) &&
        (below == nullptr || !below->prop.Contains(paprRowMerge))) {
      cell->prop.Exclude(paprRowMerge);
    }
    // Both rows are walked in step by cell order; once the following row runs out, below stays nil
    // for the remaining cells.
    if (below != nullptr) below = below->NextPar();
  }
  return added;
}

}  // namespace

namespace {

// A row like the cursor's, below or above it; the cursor goes to its first
// cell. One undo step takes it away again.
bool InsertRowBeside(TZqCustomRtfEdit& edit, TZqRTFDataCollectionBase* data,
                     TZqRTFDataCursor* cursor, TParagraph* row, bool Above,
                     const std::function<void(TParagraph*)>& after) {
  const bool undo = edit.EditOptions().Contains(zqActivateUndo);
  // Lives until the function returns, so whatever the after callback changes in the new row is
  // also covered by the one table snapshot and adds no records of its own.
  TTableUndoStep step(data, undo);
  TParagraph* added = AddRowLike(row, Above);
  after(added);
  // A row without cells cannot offer a first cell, so the cursor then goes to the row paragraph
  // itself.
  Place(cursor, added->ChildPar() != nullptr ? added->ChildPar() : added, 0);
  cursor->GetCharAttr(tsIgnore);
  return true;
}

}  // namespace

// The row is looked up before the selection is hidden, and the selection goes even when the cursor
// is in no row and the result is false.
bool TZqCustomRtfEdit::InsertRow() {
  TParagraph* row = TableRow();
  HideSelection();
  if (row == nullptr) return false;
  InsertRowBeside(*this, FMemo->RTFData(), FMemo->Cursor(), row, false,
                  [this](TParagraph* added) { AfterInsertRow(added); });
  DelayedReformat();
  return true;
}

bool TZqCustomRtfEdit::InsertRowAbove() {
  TParagraph* row = TableRow();
  HideSelection();
  if (row == nullptr) return false;
  InsertRowBeside(*this, FMemo->RTFData(), FMemo->Cursor(), row, true,
                  [this](TParagraph* added) { AfterInsertRow(added); });
  DelayedReformat();
  return true;
}

bool TZqCustomRtfEdit::DeleteRow() {
  TParagraph* row = TableRow();
  HideSelection();
  if (row == nullptr) return false;
  TParagraph* table = row->ParentPar();
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const bool undo = EditOptions().Contains(zqActivateUndo);
  TParagraph* following = IsRowPar(row->NextPar()) ? row->NextPar() : nullptr;
  TParagraph* preceding = IsRowPar(row->PrevPar()) ? row->PrevPar() : nullptr;
  // The row below is preferred, so the cursor stays at the same height in the table; the row above
  // serves only when the last row goes.
  TParagraph* neighbour = following != nullptr ? following : preceding;
  if (undo) {
    // A table snapshot suffices while another row remains, or when the table is nested and the
    // table around it remains. Only an outermost table losing its sole row takes the other branch.
    if (neighbour != nullptr || table == nullptr || OutermostTable(table) != table) {
      data->UndoBufferSaveCurrentTable(zqutDeleteText);
    } else {
      // The table goes as a whole: undo puts it back in its place (a
      // snapshot of the place would overwrite the paragraph after it).
      TUndoLevel level(data);
      data->UndoBufferSaveTo(cursor->active_paragraph, zquStoreCursorPos, zqutDeleteText);
      data->UndoBufferSaveTo(table, zquInsertPar, zqutDeleteText);
    }
  }
  TUndoPause pause(undo ? data : nullptr);
  TParagraph* firstCell = row->ChildPar();
  // Only the first cell of the last row is asked for a bottom border; if it has one, all cells of
  // the row that becomes last receive it, so the table stays closed at the bottom.
  const bool moveBottomBorder = following == nullptr && firstCell != nullptr &&
                                (firstCell->AGetDef(ZqAT_BorderFlags, 0) & kBottomBorder) != 0;
  if (neighbour != nullptr) {
    // The cursor leaves before DeleteParagraph, otherwise active_paragraph would still point into
    // the deleted row.
    Place(cursor, neighbour->ChildPar() != nullptr ? neighbour->ChildPar() : neighbour, 0);
    row->DeleteParagraph();
    if (moveBottomBorder) {
      for (TParagraph* c = neighbour->ChildPar(); c != nullptr; c = c->NextPar()) {
        c->ASetAdd(ZqAT_BorderFlags, kBottomBorder);
      }
    }
  } else {
    // The only row: the table goes, the cursor to the end of the paragraph
    // before it (inside a cell: the cell), else to the first paragraph.
    TParagraph* home = table != nullptr ? table : row;
    TParagraph* before = home->PrevPar() != nullptr ? home->PrevPar() : home->ParentPar();
    // The block is fetched while the table still exists, as it is needed after the deletion to
    // find the first paragraph.
    TZqRTFDataBlock* block = home->RTFDataBlock();
    // A table that is alone in the text gets an empty paragraph behind it first, so that there is
    // somewhere for the cursor to stand.
    if (before == nullptr && home->NextPar() == nullptr) home->AppendNewPar(true);
    // Only a parking place for the time of the deletion; the final position is worked out below,
    // once the table is gone.
    Place(cursor, home->NextPar() != nullptr ? home->NextPar() : before, 0);
    home->DeleteParagraph();
    TParagraph* target = before != nullptr ? before : block->FirstPar();
    if (target != nullptr) {
      while (target->HasChildren()) target = target->LastChild();
      // The loop above went down to the last inner child, so when the paragraph before is itself a
      // table the cursor ends up behind the text of its last cell.
      Place(cursor, target, target->CharCount);
    }
  }
  cursor->GetCharAttr(tsIgnore);
  DelayedReformat();
  return true;
}

// =============================================================== columns

bool TZqCustomRtfEdit::DeleteColumn() {
  if (!FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TParagraph* cell = TableCell();
  // The column is selected first because the cells to delete are then collected from the
  // selection.
  if (cell == nullptr || !cursor->SelectThisColumn(false)) return false;
  const std::vector<TParagraph*> cells = cursor->GetSelectedCells(true, false);
  TParagraph* row = cell->ParentPar();
  TParagraph* table = row->ParentPar();
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  const bool undo = EditOptions().Contains(zqActivateUndo);
  if (undo) {
    size_t all = 0;
    for (TParagraph* r = table->ChildPar(); r != nullptr; r = r->NextPar()) {
      all += static_cast<size_t>(r->ChildrenCount());
    }
    // Equal counts mean that the column is the whole table. With 3 rows of 2 cells all is 6 and
    // the column has 3, so the table stays; with 3 rows of 1 cell both are 3 and the table goes.
    if (all != cells.size() || OutermostTable(table) != table) {
      data->UndoBufferSaveCurrentTable(zqutDeleteText);
    } else {
      // The table goes as a whole: undo puts it back in its place.
      TUndoLevel level(data);
      data->UndoBufferSaveTo(cursor->active_paragraph, zquStoreCursorPos, zqutDeleteText);
      data->UndoBufferSaveTo(table, zquInsertPar, zqutDeleteText);
    }
  }
  TUndoPause pause(undo ? data : nullptr);
  HideSelection();
  // The place of the table, to tell afterwards whether it is still there.
  TParagraph* tablePrev = table->PrevPar();
  TParagraph* tableParent = table->ParentPar();
  TZqRTFDataBlock* block = table->RTFDataBlock();
  bool toTable = false;
  // The new place is tried in order: the cell to the right, the cell to the left, the end of the
  // paragraph before the table. All of them lie outside the column being deleted.
  if (cell->NextPar() != nullptr) {
    Place(cursor, cell->NextPar(), 0);
  } else if (cell->PrevPar() != nullptr) {
    Place(cursor, cell->PrevPar(), 0);
  } else if (tablePrev != nullptr) {
    Place(cursor, tablePrev, tablePrev->CharCount);
  } else {
    // Parked outside the table until it is known whether the table stays.
    toTable = true;
    if (table->NextPar() == nullptr && tableParent == nullptr) table->AppendNewPar(true);
    TParagraph* park = table->NextPar() != nullptr ? table->NextPar() : tableParent;
    Place(cursor, park != nullptr ? park : table, 0);
  }
  int32_t deleted = 0;
  for (TParagraph* c : cells) {
    const bool last = c->NextPar() == nullptr;
    // The neighbour that takes over the width: the cell to the right, or the one to the left for
    // the last cell of a row. In a row with a single cell there is no heir and the width is lost.
    TParagraph* heir = last ? c->PrevPar() : c->NextPar();
    int32_t value = 0;
    if (heir != nullptr) {
      if (c->AGet(ZqAT_COLWIDTH_PC, value)) {
        // Percent widths are added up, so the row keeps its total: a cell of 30 beside one of 20
        // leaves 50. A neighbour without a percentage starts from 0.
        heir->ASet(ZqAT_COLWIDTH_PC, heir->AGetDef(ZqAT_COLWIDTH_PC, 0) + value);
      } else if (c->AGet(ZqAT_COLWIDTH, value)) {
        int32_t own = 0;
        // A neighbour without a stored width contributes its calculated one, so a deleted 1440
        // beside a calculated 2000 gives 3440. Its percentage is then removed so that two width
        // settings do not compete.
        if (!heir->AGet(ZqAT_COLWIDTH, own)) own = heir->IsWidthTw();
        heir->ASet(ZqAT_COLWIDTH, own + value);
        heir->ADel(ZqAT_COLWIDTH_PC);
      }
    }
    c->DeleteParagraph();
    ++deleted;
  }
  if (deleted == 0) return false;
  table->ValidateTable();
  // Looks up what now stands where the table stood. The table pointer is used again only after
  // this lookup has returned that same pointer, since the table may have gone with its last cells.
  TParagraph* inPlace = tablePrev != nullptr     ? tablePrev->NextPar()
                        : tableParent != nullptr ? tableParent->ChildPar()
                                                 : block->FirstPar();
  if (toTable) {
    // Without a paragraph before the table the cursor goes into what is
    // left of it, else to what took its place.
    TParagraph* target = inPlace;
    if (inPlace == table) {
      // Rows without cells are skipped, as the cursor needs a cell to stand in.
      for (TParagraph* r = table->ChildPar(); r != nullptr; r = r->NextPar()) {
        if (r->ChildPar() != nullptr) {
          target = r->ChildPar();
          break;
        }
      }
    }
    if (target == nullptr) target = tableParent != nullptr ? tableParent : block->FirstPar();
    // Last resort for a text that has no paragraph left at all.
    if (target == nullptr) target = block->AppendNewPar(true);
    Place(cursor, target, 0);
  }
  DelayedReformat();
  return true;
}

bool TZqCustomRtfEdit::InsertColumn(bool Before) {
  if (!FMemo->HasData() || TableCell() == nullptr) return false;
  // Selecting the column makes SplitCells take its selection path, which handles one cell in each
  // row and honours Before.
  if (!FMemo->Cursor()->SelectThisColumn(false)) return false;
  const TZqEditOptionsEx saved = EditOptionsEx();
  TZqEditOptionsEx changed = saved;
  // With this option on, SplitCells would pass zqOnlySplitMergedCells, a mode meant for combined
  // cells only, while a new column needs every cell split.
  changed.Exclude(zqAllowSplitOfCombinedCellsOnly);
  SetEditOptionsEx(changed);
  // The destructor puts the options back on every way out, also when SplitCells throws.
  struct TRestore {
    TZqCustomRtfEdit* Editor;
    TZqEditOptionsEx Saved;
    ~TRestore() { Editor->SetEditOptionsEx(Saved); }
  } restore{this, saved};
  // Splitting each selected cell at position 0 or at the end of its text leaves one side without
  // that text; these parts form the new column. Undo and reformatting are handled by SplitCells.
  SplitCells(Before);
  HideSelection();
  return true;
}

// ================================================================= cells

bool TZqCustomRtfEdit::SplitCells(bool Before) {
  if (!FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  bool result = false;
  {
    // The inner block ends the pause before the reformat is requested.
    TTableUndoStep step(data, EditOptions().Contains(zqActivateUndo));
    TParagraph* cell = TableCell();
    // The selection takes precedence over the cursor's cell. Before and the option for combined
    // cells matter only on this path; a single cell under the cursor is split at the end of its
    // text with an empty mode.
    if (cursor->IsSelected() || cell == nullptr) {
      TZqSplitCellMode mode;
      if (EditOptionsEx().Contains(zqAllowSplitOfCombinedCellsOnly)) {
        mode.Include(zqOnlySplitMergedCells);
      }
      const std::vector<TParagraph*> cells = cursor->GetSelectedCells(true, true);
      for (TParagraph* c : cells) c->SplitCell(Before ? 0 : kEndOfText, mode);
      result = !cells.empty();
    } else {
      cell->SplitCell(kEndOfText, TZqSplitCellMode{});
      result = true;
    }
  }
  if (result) DelayedReformat();
  return result;
}

bool TZqCustomRtfEdit::SplitRow(const TZqSplitRowMode& mode) {
  TParagraph* cell = TableCell();
  if (cell == nullptr) return false;
  // Remembered before the split, because the cell may have another neighbour afterwards.
  TParagraph* after = cell->NextPar();
  TParagraph* result = cell->SplitRow(mode);
  if (result == nullptr) return false;
  TParagraph* target = mode.Contains(zqOnlyMoveOneCell) && after != nullptr ? after : result;
  Place(FMemo->Cursor(), target, 0);
  DelayedReformat();
  return true;
}

bool TZqCustomRtfEdit::CombineCells() {
  // Whether to store undo is decided here and not in the step, so CombineCellsVertHorz can run the
  // step under its own snapshot.
  return CombineCellsStep(EditOptions().Contains(zqActivateUndo));
}

bool TZqCustomRtfEdit::CombineCellsStep(bool StoreUndo) {
  if (!FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const std::vector<TParagraph*> cells = cursor->GetSelectedCells(true, false);
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TTableUndoStep step(data, StoreUndo);
  const bool keep = EditOptionsEx().Contains(zqKeepCellsWhenCombiningCells);
  bool merged = false;
  // From the right end, so that every cell of a run stays in place until
  // it is merged.
  for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
    TParagraph* cell = *it;
    TParagraph* next = cell->NextPar();
    // Only neighbours that are both selected are merged. With A, B and C selected, C finds no
    // selected neighbour, B takes in C, then A takes in B with the content of C; an unselected
    // cell between two selected ones keeps them apart.
    if (next == nullptr || !next->prop.Contains(paprCellIsSelected)) continue;
    // Set directly on the cell that remains, since the cursor might stand in the neighbour that is
    // merged away.
    cursor->active_paragraph = cell;
    cursor->active_posinpar = 0;
    cell->MergeCell(keep);
    merged = true;
  }
  if (merged) DelayedReformat();
  return merged;
}

bool TZqCustomRtfEdit::CombineCellsVertically() {
  return CombineCellsVerticallyStep(EditOptions().Contains(zqActivateUndo));
}

bool TZqCustomRtfEdit::CombineCellsVerticallyStep(bool StoreUndo) {
  if (!FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const std::vector<TParagraph*> cells = cursor->GetSelectedCells(false, false);
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TTableUndoStep step(data, StoreUndo);
  if (cells.empty()) return false;
  // The row of the first selected cell is the reference: its cells start the merges and receive
  // the text of the cells below.
  TParagraph* top = cells.front();
  TParagraph* topRow = top->ParentPar();
  if (!IsRowPar(topRow)) return false;
  TParagraph* table = topRow->ParentPar();
  const int32_t topRowNr = RowIndex(topRow);
  bool merged = false;
  for (TParagraph* cell : cells) {
    TParagraph* row = cell->ParentPar();
    // Cells of other (nested) tables take no part.
    if (!IsRowPar(row) || row->ParentPar() != table) continue;
    const int32_t rowNr = RowIndex(row);
    if (rowNr == topRowNr) {
      // With one column selected over rows 2 to 4, the cell in row 2 gets paprRowMergeFirst and
      // those in rows 3 and 4 get paprRowMerge. No cell is removed; the merge exists only as these
      // flags.
      cell->prop.Include(paprRowMergeFirst);
      continue;
    }
    if (rowNr < topRowNr) continue;
    // Cells are paired by index in the row. If the top row is shorter there is no target, and the
    // text stays in its own cell.
    TParagraph* target = CellAt(topRow, IndexInRow(cell));
    if (target != nullptr && !cell->Empty(TZqTextObjTypes{}, true, false)) {
      TParagraph* moved = target->AppendChild(nullptr);
      cell->CopyText(moved, 0);
      // The cell's own text was copied to a new child of the target; its child paragraphs are
      // moved instead, and must be unlinked first so that they do not hang in two places.
      if (TParagraph* kids = cell->ChildPar()) {
        kids->UnlinkParagraphList();
        target->AppendChild(kids);
      }
      cell->ClearText(false);
    }
    cell->prop.Include(paprRowMerge);
    merged = true;
  }
  TParagraph* last = cells.back();
  // The merged area now ends at the last cell, so its bottom border, with width, colour and type
  // where set, is taken over by the top cell.
  if (last != top && (last->AGetDef(ZqAT_BorderFlags, 0) & kBottomBorder) != 0) {
    top->ASetAdd(ZqAT_BorderFlags, kBottomBorder);
    for (int32_t code : {ZqAT_BorderWidthB, ZqAT_BorderColorB, ZqAT_BorderTypeB}) {
      int32_t value = 0;
      if (last->AGet(code, value)) top->ASetNeutral(code, value);
    }
  }
  if (merged) DelayedReformat();
  return merged;
}

bool TZqCustomRtfEdit::SplitCellsVertically() {
  if (!FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  std::vector<TParagraph*> cells;
  if (cursor->IsSelected()) {
    cells = cursor->GetSelectedCells(false, false);
  } else if (TParagraph* cell = TableCell()) {
    cells.push_back(cell);
  }
  bool changed = false;
  for (TParagraph* cell : cells) {
    cell->prop.Exclude(paprRowMergeFirst);
    if (!IsRowPar(cell->ParentPar())) continue;
    const int32_t index = IndexInRow(cell);
    // Goes down from the cell as long as the cell with the same index continues the merge and
    // stops at the first that does not, so a separate merge further down is left alone. Text
    // gathered in the top cell stays there.
    for (TParagraph* row = cell->ParentPar()->NextPar(); IsRowPar(row); row = row->NextPar()) {
      TParagraph* below = CellAt(row, index);
      if (below == nullptr || !below->prop.Contains(paprRowMerge)) break;
      below->prop.Exclude(paprRowMerge);
      changed = true;
    }
  }
  if (changed) DelayedReformat();
  return changed;
}

bool TZqCustomRtfEdit::CombineCellsVertHorz() {
  if (!FMemo->HasData()) return false;
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  int32_t spos = 0;
  TParagraph* start = cursor->GetBlockStart(spos);
  TParagraph* table =
      start != nullptr ? (IsTablePar(start) ? start : start->ParentTable()) : nullptr;
  // The outermost table is taken so that the snapshot also covers a selection inside nested
  // tables.
  table = OutermostTable(table);
  if (table == nullptr || cursor->GetSelectedCells(true, false).size() < 2) return false;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  if (EditOptions().Contains(zqActivateUndo)) {
    TUndoLevel level(data);
    if (cursor->active_paragraph != nullptr) {
      data->UndoBufferSaveTo(cursor->active_paragraph, zquStoreCursorPos, zqutChangeTable);
    }
    data->UndoBufferSaveTo(table, zquReplaceParTotal, zqutChangeTable);
  }
  // Both steps run with StoreUndo false inside this pause, so the single level stored above undoes
  // them together.
  TUndoPause pause(data);
  // Horizontal first, because the vertical step pairs cells by index. In a selected block of 2 by
  // 2, each row is first reduced to one cell, then the lower one is marked as continuing the upper
  // one.
  const bool horizontal = CombineCellsStep(false);
  const bool vertical = CombineCellsVerticallyStep(false);
  return vertical ? true : horizontal;
}

// ================================================================ tables

bool TZqCustomRtfEdit::SplitTable() {
  TParagraph* row = TableRow();
  // The split comes after the cursor's row, so a row must follow; otherwise the new table would be
  // empty.
  if (row == nullptr || !IsRowPar(row->NextPar())) return false;
  TParagraph* table = row->ParentPar();
  if (!IsTablePar(table)) return false;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const bool undo = EditOptions().Contains(zqActivateUndo);
  // Stays open to the end of the method, so the record for the new table, which can only be stored
  // after the split, falls into the same level as the snapshot.
  TUndoLevel level(undo ? data : nullptr);
  if (undo) {
    if (cursor->active_paragraph != nullptr) {
      data->UndoBufferSaveTo(cursor->active_paragraph, zquStoreCursorPos, zqutChangeTable);
    }
    data->UndoBufferSaveTo(table, zquReplaceParTotal, zqutAny);
  }
  TParagraph* created = nullptr;
  {
    TUndoPause pause(undo ? data : nullptr);
    HideSelection();
    created = row->SplitTable(false);
  }
  // The snapshot brings back the old table with all its rows; this record makes undo remove the
  // new table too, otherwise its rows would be there twice.
  if (undo) data->UndoBufferSaveTo(created, zquDeletePar, zqutAny);
  TParagraph* first = created->ChildPar() != nullptr ? created->ChildPar()->ChildPar() : nullptr;
  Place(cursor, first != nullptr ? first : created, 0);
  DelayedReformat();
  return true;
}

bool TZqCustomRtfEdit::CombineTables() {
  if (!FMemo->HasData()) return false;
  return FMemo->CombineAdjacentTables(nullptr, false) > 0;
}

bool TZqCustomRtfEdit::DeleteTable() {
  TParagraph* table = Table();
  if (table == nullptr) return false;
  HideSelection();
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // Fetched while the table still exists, for use after its deletion.
  TZqRTFDataBlock* block = table->RTFDataBlock();
  // Next, else previous paragraph; a table alone in a cell leaves the
  // cursor in the cell; a table alone in the text leaves an empty paragraph.
  if (table->NextPar() == nullptr && table->PrevPar() == nullptr && table->ParentPar() == nullptr) {
    table->AppendNewPar(true);
  }
  TParagraph* target = table->NextPar() != nullptr   ? table->NextPar()
                       : table->PrevPar() != nullptr ? table->PrevPar()
                                                     : table->ParentPar();
  if (EditOptions().Contains(zqActivateUndo)) {
    TUndoLevel level(data);
    if (cursor->active_paragraph != nullptr) {
      data->UndoBufferSaveTo(cursor->active_paragraph, zquStoreCursorPos, zqutDeleteText);
    }
    data->UndoBufferSaveTo(table, zquInsertPar, zqutDeleteText);
  }
  // The cursor leaves the table before it is deleted, so active_paragraph does not point into
  // freed cells.
  Place(cursor, target, 0);
  table->DeleteParagraph();
  if (target == nullptr) target = block->FirstPar();
  if (target != nullptr) Place(cursor, target, 0);
  DelayedReformat();
  return true;
}

// ============================================================= selecting

void TZqCustomRtfEdit::SelectThisRow() {
  // Repaints only when the cursor reports that something was selected; the three methods below
  // work the same way.
  if (FMemo->HasData() && FMemo->Cursor()->SelectThisRow(false)) Invalidate();
}

void TZqCustomRtfEdit::SelectThisColumn() {
  if (FMemo->HasData() && FMemo->Cursor()->SelectThisColumn(false)) Invalidate();
}

void TZqCustomRtfEdit::SelectThisCell() {
  if (FMemo->HasData() && FMemo->Cursor()->SelectThisCell(false)) Invalidate();
}

void TZqCustomRtfEdit::SelectThisTable() {
  if (FMemo->HasData() && FMemo->Cursor()->SelectThisTable()) Invalidate();
}

// Reads the selection from the flags on the cells, without changing it. Either list may be nil.
// Only tables at the top level of the cursor's text block are visited, so cells of nested tables
// are not reported.
void TZqCustomRtfEdit::GetSelectedCells(TList<TParagraph>* All, TList<TParagraph>* Outer) {
  if (!FMemo->HasData()) return;
  TZqRTFDataBlock* block = FMemo->Cursor()->RTFData();
  if (block == nullptr) return;
  for (TParagraph* par = block->FirstPar(); par != nullptr; par = par->NextPar()) {
    if (!IsTablePar(par)) continue;
    for (TParagraph* row = par->ChildPar(); row != nullptr; row = row->NextPar()) {
      if (!IsRowPar(row)) continue;
      TParagraph* cell = row->ChildPar();
      while (cell != nullptr && !cell->prop.Contains(paprCellIsSelected)) cell = cell->NextPar();
      for (; cell != nullptr; cell = cell->NextPar()) {
        if (!cell->prop.Contains(paprCellIsSelected)) continue;
        if (All != nullptr) All->Add(cell);
        const bool runStart =
            cell->PrevPar() == nullptr || !cell->PrevPar()->prop.Contains(paprCellIsSelected);
        const bool runEnd =
            cell->NextPar() == nullptr || !cell->NextPar()->prop.Contains(paprCellIsSelected);
        // Outer receives the two ends of each run of selected cells in a row: with cells 1 to 3
        // selected, All gets three and Outer gets 1 and 3. A run of one cell is start and end at
        // once and is added a single time.
        if (Outer != nullptr && (runStart || runEnd)) Outer->Add(cell);
      }
    }
  }
}
