// Making tables: TableAdd builds rows cell by cell through the row builder
// (with header and footer rows, an indent column, borders and a callback
// that fills or removes cells and ends rows early), AddTable makes a simple
// one in the cursor paragraph's indents, and BeginTable names the next one.
#include <algorithm>
#include <memory>

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextStyle.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"

namespace {

// Border sides of BorderFlags.
constexpr int32_t kBorderLeftTop = 1 | 2;
constexpr int32_t kBorderRight = 4;
constexpr int32_t kBorderBottom = 8;
// The width of an indent column, in hundredths of a percent.
constexpr int32_t kIndentColumnPC = 200;
// The cell flag of an indent column.
constexpr int32_t kCellIsIndentColumn = 4;

// A cell is told by this property and not by its paragraph type, which is why TableAdd tests both
// before it takes a paragraph for plain text.
bool IsCellPar(const TParagraph* p) { return p != nullptr && p->prop.Contains(paprIsTable); }

// The paragraph becomes a table without the paragraph attributes it had.
void MakeTable(TParagraph* par) {
  par->SetParagraphType(zqIsTable);
  par->ADelAllFromTo(1, 94);
}

}  // namespace

void TZqCustomRtfEdit::BeginTable(const UnicodeString& TableName, int32_t trgap, int32_t l,
                                  int32_t r) {
  // The two flags end at different times. The pending one is used up by the first TableAdd at the
  // cursor, so later calls can add rows to that table. The announced one lasts until EndTable and
  // names tables made free or appended at the end.
  FBeginTableAnnounced = true;
  FBeginTableNamePending = true;
  FBeginTableName = TableName;
  FBeginTableGR = trgap;
  FBeginTableL = l;
  FBeginTableR = r;
}

void TZqCustomRtfEdit::EndTable() {
  FBeginTableAnnounced = false;
  FBeginTableNamePending = false;
  FBeginTableName.clear();
  FBeginTableGR = 0;
  FBeginTableL = 0;
  FBeginTableR = 0;
}

// Finds or makes the table, then builds its rows from top to bottom. Returns the table for a free,
// appended or dynamic one, otherwise the first cell that was kept, and null when no row of any
// kind is wanted.
TParagraph* TZqCustomRtfEdit::TableAdd(int32_t colcount, int32_t RowCount,
                                       const TZqTableAddOptions& Options,
                                       TZqTextStyle* StyleForNewCells,
                                       const TZqTableAddCellEvent& CallBackForText,
                                       TZqTextStyle* StyleForHeader, TZqTextStyle* StyleForFooter,
                                       TParagraph* WidthSourceRow, int32_t RowGroupLevel) {
  TZqRTFDataBlock* block = CheckActiveText(true);
  // A copy, because a row ended early adds an option for the rows that follow.
  TZqTableAddOptions options = Options;
  if (RowCount <= 0 && !options.Contains(zqtblCreateHeaderRow) &&
      !options.Contains(zqtblCreateFooterRow) && !options.Contains(zqtblCreateDynamicGrid)) {
    return nullptr;
  }
  // At least one column, which also keeps the division for the column share from dividing by zero.
  colcount = std::max(colcount, 1);
  const bool free = options.Contains(zqtblCreateTableAsFreeParagraph);
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  // One undo level for the whole table; the paragraphs record into it
  // while it is open.
  const bool undo = !free && EditOptions().Contains(zqActivateUndo);
  const bool undoWas = block->ActivateUNDO();
  if (undo) {
    data->StartUndolevel();
    data->UndoBufferSaveTo(nullptr, zquStoreCursorPos, zqutInput);
    block->SetActivateUNDO(true);
  }
  // Its destructor also runs when a callback throws. The block gets its former undo setting back
  // before the level is closed.
  struct TUndoLevel {
    TZqRTFDataCollectionBase* Data;
    TZqRTFDataBlock* Block;
    bool On, Was;
    ~TUndoLevel() {
      if (!On) return;
      Block->SetActivateUNDO(Was);
      Data->EndUndolevel();
    }
  } undoLevel{data, block, undo, undoWas};

  // The table and the row after which rows go (none: at the end).
  TParagraph* table = nullptr;
  TParagraph* after = nullptr;
  // Set when the table is a paragraph that was there before: undo gives
  // that paragraph back instead of deleting it.
  bool reused = false;
  // Set when rows go into the table around the cursor.
  bool existing = false;
  auto reuse = [&](TParagraph* par) {
    // Saved before MakeTable, while the paragraph still has its old type and attributes to go back
    // to.
    if (undo) data->UndoBufferSaveTo(par, zquReplaceParTotal, zqutChangeTable);
    reused = true;
    MakeTable(par);
    return par;
  };
  auto announcedName = [&](TParagraph* t) {
    if (FBeginTableAnnounced) t->SetName(FBeginTableName);
  };
  if (free) {
    // A free table takes no part in undo, leaves the cursor alone and requests no layout.
    table = new TParagraph(block);  // owned by the caller
    table->SetParagraphType(zqIsTable);
    announcedName(table);
  } else if (options.Contains(zqtblAppendTableAtEnd)) {
    table = block->AppendNewPar(true, zqIsTable);
    announcedName(table);
  } else {
    TParagraph* par = cursor->active_paragraph;
    if (par == nullptr) {
      CheckHasBody();
      par = cursor->active_paragraph;
    }
    if (par == nullptr) throw Exception(u"The ActiveParagraph has not been set. Please use CPPosition");
    // A pending name means a new table, even with the cursor inside another one; TableRow() is not
    // consulted.
    if (FBeginTableNamePending) {
      if (par->IsEmpty() && par->ParagraphType() == zqIsSTDPar && !IsCellPar(par)) {
        table = reuse(par);
      } else if (options.Contains(zqtblReuseCurrentParIfEmpty) && par->IsEmpty() &&
                 !IsCellPar(par)) {
        table = reuse(par);
      } else {
        table = TParagraph::CreateTable(par);
        table->ADelAllFromTo(1, 94);
      }
      table->SetName(FBeginTableName);
      FBeginTableNamePending = false;
    } else if (!options.Contains(zqtblAllowNestedTables)) {
      table = Table();
      existing = table != nullptr;
      after = existing ? TableRow() : nullptr;
      // The cursor's row counts just when it belongs directly to this table; otherwise the new
      // rows go to the end.
      if (after != nullptr && after->ParentPar() != table) after = nullptr;
    }
    if (table == nullptr) {
      const int32_t pos = cursor->active_posinpar;
      // With the cursor inside plain text the paragraph is split, so that the table comes between
      // the two halves.
      if (pos > 0 && pos < par->CharCount && par->ParagraphType() == zqIsSTDPar &&
          !IsCellPar(par)) {
        par->SplitAt(pos, undo);
      }
      // A paragraph with text, children or a special type stays and the table is made from it as a
      // new paragraph; an empty plain one becomes the table itself.
      if (par->CharCount > 0 || par->ParagraphType() != zqIsSTDPar || par->HasChildren() ||
          IsCellPar(par)) {
        table = TParagraph::CreateTable(par);
        table->ADelAllFromTo(1, 94);
      } else {
        table = reuse(par);
      }
    }
    if (options.Contains(zqtblPutCursorAfterTable)) {
      TParagraph* next = table->NextPar();
      // The cursor needs a plain paragraph behind the table. When none follows, one is added, and
      // undo deletes it again.
      if (next == nullptr || next->ParagraphType() != zqIsSTDPar) {
        next = table->AppendNewPar(true);
        if (undo) data->UndoBufferSaveTo(next, zquDeletePar, zqutChangeTable);
      }
      cursor->MoveTo(next, 0);
    }
  }
  if (undo && existing) {
    // Rows go into a table that was there: undo gives it back whole.
    data->UndoBufferSaveTo(table, zquReplaceParTotal, zqutChangeTable);
  } else if (undo && !reused) {
    // A new table is simply deleted by undo. For a reused paragraph the step was already saved in
    // reuse, and a second one here would delete it instead.
    data->UndoBufferSaveTo(table, zquDeletePar, zqutChangeTable);
  }

  // Row counts and kinds.
  const int32_t dataRows = RowCount;
  int32_t headers = 0;
  for (TZqTableAddOption o : {zqtblCreateHeaderRow, zqtblCreateSubHeader, zqtblCreateSubHeader2}) {
    if (options.Contains(o)) ++headers;
  }
  int32_t footers = 0;
  for (TZqTableAddOption o :
       {zqtblCreateFooterRow, zqtblCreateSummaryFooter, zqtblCreateSummaryFooter2}) {
    if (options.Contains(o)) ++footers;
  }
  const int32_t totalRows = std::max(dataRows, 0) + headers + footers;
  const int32_t firstFooter = std::max(dataRows, 0) + headers + 1;
  // True when no row of this table follows the insertion point, so that the last new row is also
  // the table's last and takes the bottom border.
  const bool atEnd = after == nullptr || after->NextPar() == nullptr ||
                     after->NextPar()->ParagraphType() != zqIsTableRow;
  uint32_t writingAttr = 0;
  if (TZqCurrentWritingmodeAttrInterface* w = FMemo->Cursor()->WritingTextAttr()) {
    writingAttr = w->GetCharAttr();
  }
  const bool borders = options.Contains(zqtblActivateBorders);

  TParagraph* result = nullptr;
  TParagraph* lastCell = nullptr;
  bool firstRow = true;
  for (int32_t i = 1; i <= totalRows; ++i) {
    // Headers give -1, footers -2 and data rows count from 1. With one header, three data rows and
    // one footer, i from 1 to 5 gives -1, 1, 2, 3, -2. The callback receives this value.
    const int32_t kind = i <= headers ? -1 : (footers > 0 && i >= firstFooter ? -2 : i - headers);
    TZqTextStyle* style = StyleForNewCells;
    if (kind == -1 && StyleForHeader != nullptr) style = StyleForHeader;
    if (kind == -2 && StyleForFooter != nullptr) style = StyleForFooter;
    std::unique_ptr<TZqTableRowStyle> builder;
    // Runs again in the middle of a row when the callback ends it early, so whatever a row needs
    // at its start belongs in here.
    auto startRow = [&]() {
      builder = table->CreateRow(after, after == nullptr);
      builder->SetRowsUseSameWidthPC(options.Contains(zqtblRowsUseSameWidthPC));
      if (style != nullptr) builder->Assign(style);
      if (borders) {
        builder->ASet(ZqAT_BorderFlags, kBorderLeftTop);
        builder->ASet(ZqAT_BorderWidth, 10);
        if (i == totalRows && atEnd) {
          builder->ASetAdd(ZqAT_BorderFlags, kBorderBottom);
        } else {
          // Removed explicitly, since the style assigned above may bring a bottom border along.
          builder->ASetDel(ZqAT_BorderFlags, kBorderBottom);
        }
      }
    };
    auto finishRow = [&]() {
      // The first row refers to WidthSourceRow, each later one to the row finished before it.
      builder->SetLastRow(firstRow ? WidthSourceRow : after);
      builder->SetRowsUseSameWidthPC(options.Contains(zqtblRowsUseSameWidthPC));
      builder->SetContinueRowSpan(options.Contains(zqtblContinueRowSpan));
      TParagraph* row = table->EndRow(std::move(builder));
      firstRow = false;
      // The next row goes below this one; this is what keeps the rows in order.
      after = row;
      if (row == nullptr) return;
      if (kind > 0) {
        // Just data rows get a group level. With RowGroupLevel 1, collapsible rows get 2 and
        // others 1; with 0, others get none.
        if (options.Contains(zqtblCreateCollapsibleRows)) {
          row->ASet(ZqAT_GROUPLEVEL, RowGroupLevel + 1);
        } else if (RowGroupLevel > 0) {
          row->ASet(ZqAT_GROUPLEVEL, RowGroupLevel);
        }
      } else if (kind == -1) {
        row->prop.Include(paprIsHeader);
      } else {
        row->prop.Include(paprIsFooter);
      }
    };
    startRow();
    try {
      if (options.Contains(zqtblCreateIndentColumn)) {
        // The indent cell comes before the counted columns and is not passed to the callback.
        TParagraph* indent = builder->InputCell();
        indent->ASet(ZqAT_CELLFlags, kCellIsIndentColumn);
        indent->ASet(ZqAT_COLWIDTH_PC, kIndentColumnPC);
        if (!options.Contains(zqtblActivateBordersInIndentCol)) indent->ADel(ZqAT_BorderFlags);
      }
      // Widths are in hundredths of a percent, and the last column takes what the division leaves.
      // Three columns get 3333, 3333 and 3334. With an indent column of 200 the first gives up
      // that much: 200, 3133, 3333 and 3334, again 10000 together.
      const int32_t share = 10000 / colcount;
      int32_t given = options.Contains(zqtblCreateIndentColumn) ? kIndentColumnPC : 0;
      for (int32_t c = 1; c <= colcount; ++c) {
        TParagraph* cell = builder->InputCell();
        if (result == nullptr) result = cell;
        cell->ADel(ZqAT_COLWIDTH);
        int32_t width = share;
        if (c == colcount) {
          width = 10000 - given;
        } else if (c == 1 && options.Contains(zqtblCreateIndentColumn)) {
          width = std::max(share - kIndentColumnPC, kIndentColumnPC);
        }
        cell->ASet(ZqAT_COLWIDTH_PC, width);
        given += width;
        if (!options.Contains(zqtblDontApplyWritingAttr)) cell->SetLoadedCharAttr(writingAttr);
        if (borders) {
          if (c == colcount) {
            cell->ASetAdd(ZqAT_BorderFlags, kBorderRight);
          } else {
            cell->ASetDel(ZqAT_BorderFlags, kBorderRight);
          }
        }
        lastCell = cell;
        if (!CallBackForText) continue;
        TParOneParStates state = cell->State();
        // Both states are cleared first, so that finding one afterwards means the callback has set
        // it.
        state.Exclude(zqstParError);
        state.Exclude(zqstLevelEnd);
        cell->SetState(state);
        CallBackForText(kind, c, cell);
        if (cell->State().Contains(zqstParError)) {
          // The cell is about to be deleted and must not be returned; the next one made takes its
          // place as the result.
          if (result == cell) result = nullptr;
          builder->DeleteLastCell();
          // Without this, the cursor could later be sent to the deleted cell.
          lastCell = builder->LastPar();
        } else if (cell->State().Contains(zqstLevelEnd) && c < colcount) {
          if (borders) cell->ASetAdd(ZqAT_BorderFlags, kBorderRight);
          // Set before finishRow so that the row ended here has it too, and it stays on for the
          // rows after. The column number goes on counting in the new row.
          options.Include(zqtblContinueRowSpan);
          finishRow();
          startRow();
        }
      }
    } catch (...) {
      // Closes the row still being built, so that the table is not left with an open one when the
      // exception goes on.
      if (builder) finishRow();
      throw;
    }
    finishRow();
  }

  if (free) return table;
  if (options.Contains(zqtblAppendTableAtEnd) || options.Contains(zqtblCreateDynamicGrid)) {
    result = table;
  } else if (options.Contains(zqtblPlaceCursorInLastCell) && lastCell != nullptr) {
    cursor->MoveTo(lastCell, 0);
    // Read after the move, so that the writing attributes come from the new place.
    cursor->GetCharAttr(tsIgnore);
  }
  DelayedReformat();
  return result;
}

TParagraph* TZqCustomRtfEdit::AddTable(int32_t colcount, int32_t lincount, bool Border) {
  CheckActiveText(true);
  TParagraph* par = ActivePar();
  TZqTextStyle style(par->RTFProps());
  // The cells start from the cursor paragraph's attributes. Its widths are dropped, as TableAdd
  // works out a width for each column.
  style.Assign(par);
  style.ADel(ZqAT_COLWIDTH_PC);
  style.ADel(ZqAT_COLWIDTH);
  // The left indent is capped at 360, and the two others are then fitted to it.
  const int32_t left = std::min(style.AGetDef(ZqAT_IndentLeft, 0), 360);
  style.ASet(ZqAT_IndentLeft, left);
  int32_t first = 0;
  if (style.AGet(ZqAT_IndentFirst, first)) {
    // The first line may hang back by no more than the left indent: with left 360, -720 becomes
    // -360. The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires, when left is negative.
    style.ASet(ZqAT_IndentFirst, std::clamp(first, -left, std::max(-left, 360)));
  }
  int32_t right = 0;
  // A right indent that is not set stays unset; one of 500 beside a left of 360 becomes 360.
  if (style.AGet(ZqAT_IndentRight, right)) style.ASet(ZqAT_IndentRight, std::min(right, left));
  TZqTableAddOptions options{zqtblPlaceCursorInLastCell};
  if (Border) options.Include(zqtblActivateBorders);
  return TableAdd(colcount, lincount, options, &style);
}
