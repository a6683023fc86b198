// Dynamic grids: a table template whose columns come from a data adapter
// (or a list of field names). The template is built by TableAdd; each new
// cell is named after its field and set up by the adapter. A grid made for
// a parent grid becomes a row group of the parent's template.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/stringlist.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqDataSetAdapter.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"

namespace {

// What AddDynamicGrid keeps while TableAdd calls back for each cell.
class TCurrAddDynamicGridProcess {
public:
  TCurrAddDynamicGridProcess(TZqDataSetAbstractAdapter* adapter,
                             const TZqTableAddCellEvent& callBack)
      : FAdapter(adapter), FCallBack(callBack) {}

  // Called once TableAdd has a cell. ColNr counts from 1; RowNr is -1 for a header cell and -2 for
  // a footer cell, and both reach the adapter as row 0 with a matching state.
  void TableAddCellEvent(int32_t RowNr, int32_t ColNr, TParagraph* par) {
    const int32_t index = ColNr - 1;
    // A column outside the list gets an empty name instead of reading past the vector.
    const UnicodeString field =
        index >= 0 && index < static_cast<int32_t>(FFieldNames.size()) ? FFieldNames[index] : u"";
    par->SetName(field);
    if (FAdapter != nullptr) {
      TZqAdapterCellStates state{zqstIsTemplate};
      int32_t row = RowNr;
      if (RowNr == -2) {
        state = {zqstIsTemplate, zqstIsFooter};
        row = 0;
      } else if (RowNr == -1) {
        state.Include(zqstIsHeader);
        row = 0;
      }
      FAdapter->TemplateUpdateCell(FGroupAPI, index, par, row, state);
      // The state is tested after the adapter call, so what the adapter put into it counts.
      // Removal comes first: such a cell is only marked with zqstParError and gets no title or
      // field index.
      if (state.Contains(zqstRemoveThisCell)) {
        TParOneParStates parState = par->State();
        parState.Include(zqstParError);
        par->SetState(parState);
      } else if (state.Contains(zqstIsHeader) && row == 0) {
        const int32_t fieldIndex = FAdapter->GetColFieldindex(FGroupAPI, field);
        // The index is stored even when the field is not found, but the title is fetched only for
        // an index of 0 or more.
        par->SetSourceTemplateIndex(fieldIndex);
        if (fieldIndex >= 0) par->SetWideText(FAdapter->GetColFieldTitle(FGroupAPI, fieldIndex));
      } else if (state.Contains(zqstIsFooter) && row == 0) {
        par->SetSourceTemplateIndex(FAdapter->GetColFieldindex(FGroupAPI, field));
      }
      // A label puts the title of this cell's field into the cell before it. With the fields Name
      // and City, a label state on column 2 writes City's title into column 1. The first cell of a
      // row has nothing before it and is skipped.
      TParagraph* previous = par->PrevPar();
      if (state.Contains(zqstIsLabel) && previous != nullptr) {
        const int32_t fieldIndex = FAdapter->GetColFieldindex(FGroupAPI, field);
        previous->SetWideText(FAdapter->GetColFieldTitle(FGroupAPI, fieldIndex));
        previous->SetSourceTemplateIndex(fieldIndex);
      }
    }
    // The caller's handler runs last, with or without an adapter, so it sees the finished cell and
    // can override it.
    if (FCallBack) FCallBack(RowNr, ColNr, par);
  }

  // May be null when the caller supplies the field names.
  TZqDataSetAbstractAdapter* FAdapter;
  // Comes from BeginGroupAPI, is passed to each adapter call that works on groups or columns, and
  // is ended by TGroupsLeft.
  TObject* FGroupAPI = nullptr;
  std::vector<UnicodeString> FFieldNames;
  TZqTableAddCellEvent FCallBack;
};

}  // namespace

// Collects the column names, lets TableAdd build one template row from them, names the rows, then
// activates the grid or moves its rows into the parent. Returns the new grid, or parent_grid if
// one was given; null if TableAdd made none.
TParagraph* TZqCustomRtfEdit::AddDynamicGrid(
    const UnicodeString& tablename, TZqDataSetAbstractAdapter* adapter, TParagraph* parent_grid,
    int32_t rowheigth, const TZqTableAddOptions& Options, const TStrings* fieldlist,
    int32_t RowGroupLevel, TZqTextStyle* StyleForCells, TZqTextStyle* StyleForHeader,
    TZqTextStyle* StyleForFooter, const TZqPrepareTemplateRowEvent& DoPrepareTemplateRow,
    const TZqTableAddCellEvent& TableAddCellCallBack) {
  if (adapter == nullptr) adapter = ZqDataSetAdapter();
  const bool haveFields = fieldlist != nullptr && fieldlist->Count() > 0;
  // Past this check, an empty field list implies an adapter, which the branches below rely on when
  // they use it untested.
  if (adapter == nullptr && !haveFields) throw Exception(u"TZqDataSetAdapter is required");
  if (parent_grid != nullptr && parent_grid->ParagraphType() != zqIsTable) {
    throw Exception(u"Subgrid can only be appended to a table");
  }
  TCurrAddDynamicGridProcess process(adapter, TableAddCellCallBack);
  std::vector<TObject*> parentGroups;
  TObject* ownGroup = nullptr;
  // Leaves the groups entered (the own one first, then the parents' in
  // reverse order) and ends the group object, also on an exception.
  struct TGroupsLeft {
    // The members are references, so groups entered after this object is made are also left.
    TCurrAddDynamicGridProcess& Process;
    std::vector<TObject*>& Parents;
    TObject*& Own;
    ~TGroupsLeft() {
      TZqDataSetAbstractAdapter* a = Process.FAdapter;
      if (a == nullptr) return;
      if (Own != nullptr) a->ExitGroup(Process.FGroupAPI, Own);
      for (auto it = Parents.rbegin(); it != Parents.rend(); ++it) {
        a->ExitGroup(Process.FGroupAPI, *it);
      }
      a->EndGroupAPI(Process.FGroupAPI);
    }
  };
  std::unique_ptr<TGroupsLeft> groupsLeft;
  if (adapter != nullptr) {
    process.FGroupAPI = adapter->BeginGroupAPI();
    // Created only after BeginGroupAPI has succeeded, so there is always a group object to end.
    groupsLeft.reset(new TGroupsLeft{process, parentGroups, ownGroup});
    if (parent_grid != nullptr) {
      // Entering the parent's row groups in order puts the column queries below in the context of
      // the master groups.
      for (TParagraph* t = parent_grid->TemplatePar(); t != nullptr; t = t->NextPar()) {
        if (t->ParagraphType() != zqIsTableRowGroup) continue;
        parentGroups.push_back(adapter->EnterGroup(process.FGroupAPI, t->Name(), nullptr));
      }
    }
    if (adapter->Options().Contains(zqadRequireMasterGroup)) {
      ownGroup = adapter->EnterGroup(process.FGroupAPI, tablename, nullptr);
    }
  }

  TZqTableAddOptions options = Options;
  options.Exclude(zqtblAllowNestedTables);
  options.Exclude(zqtblPutCursorAfterTable);
  options.Include(zqtblCreateDynamicGrid);
  // A grid for a parent is only a carrier for its rows, so it is built outside the text.
  if (parent_grid != nullptr) options.Include(zqtblCreateTableAsFreeParagraph);

  if (haveFields) {
    for (int32_t i = 0; i < fieldlist->Count(); ++i) {
      process.FFieldNames.push_back(fieldlist->Strings(i));
    }
  } else {
    const int32_t columns = adapter->GetColumnCount(process.FGroupAPI);
    for (int32_t i = 0; i < columns; ++i) {
      process.FFieldNames.push_back(adapter->GetColFieldname(process.FGroupAPI, i));
    }
  }

  TParagraph* grid = nullptr;
  if (!process.FFieldNames.empty()) {
    TParagraph* widthSource = options.Contains(zqtblRowsUseSameWidthPC) && parent_grid != nullptr
                                  ? parent_grid->LastChild()
                                  : nullptr;
    // The number of names sets the number of columns. The lambda refers to process, which lives
    // until this function returns.
    grid = TableAdd(
        static_cast<int32_t>(process.FFieldNames.size()), 1, options, StyleForCells,
        [&process](int32_t RowNr, int32_t ColNr, TParagraph* par) {
          process.TableAddCellEvent(RowNr, ColNr, par);
        },
        StyleForHeader, StyleForFooter, widthSource, RowGroupLevel);
    if (adapter != nullptr) adapter->AfterTemplateGridCreation(process.FGroupAPI, tablename, grid);
  } else {
    // No columns: the adapter may still build the grid itself.
    TZqRTFDataBlock* block = CheckActiveText(true);
    TParagraph* made = nullptr;
    if (parent_grid != nullptr) {
      made = new TParagraph(block);  // freed below unless the adapter keeps it
      made->SetParagraphType(zqIsTable);
    } else {
      TParagraph* at = FMemo->Cursor()->active_paragraph;
      made = at != nullptr ? TParagraph::CreateTable(at) : block->AppendNewPar(true, zqIsTable);
    }
    // The pointer is kept in made as well, because grid is checked for null after the adapter call
    // and the paragraph must still be found for removal.
    grid = made;
    adapter->AfterTemplateGridCreation(process.FGroupAPI, tablename, grid);
    if (grid == nullptr || grid->ChildPar() == nullptr) {
      // A paragraph with a parent or neighbour, or one that is the first of the block, is linked
      // into the text and must be taken out by DeleteParagraph. Only a free one may be deleted
      // directly.
      if (made->ParentPar() != nullptr || made->PrevPar() != nullptr ||
          made->NextPar() != nullptr || block->_FFirstPar() == made) {
        made->DeleteParagraph();
      } else {
        delete made;
      }
      throw Exception(u"No columns defined in dataset.");
    }
  }
  if (grid == nullptr) return nullptr;

  int32_t index = 0;
  for (TParagraph* row = grid->ChildPar(); row != nullptr; row = row->NextPar(), ++index) {
    // Rows are named and prepared before they are moved or activated; the handler gets a row index
    // that starts at 0.
    row->SetName(tablename);
    if (DoPrepareTemplateRow) DoPrepareTemplateRow(this, grid, index, row);
  }
  if (parent_grid != nullptr) {
    // The rows now belong to the parent's template, so the emptied grid is removed, again
    // according to whether it is linked. That is why parent_grid is returned.
    TParagraph* group = parent_grid->MoveChildrenToTemplate(grid, true, RowGroupLevel);
    if (group != nullptr) group->SetName(tablename);
    if (grid->ParentPar() != nullptr || grid->PrevPar() != nullptr || grid->NextPar() != nullptr) {
      grid->DeleteParagraph();
    } else {
      delete grid;
    }
    DelayedReformat();
    return parent_grid;
  }
  grid->GridActivate(tablename, rowheigth, 2147483647);
  DelayedReformat();
  return grid;
}
