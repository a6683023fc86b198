// Sorting and filtering the rows of a table: the rows are taken out as a
// list, grouped (header, data, grouped and footer rows), sorted and
// filtered there and put back.
#include <memory>
#include <vector>

#include "platform/qt/dialogs.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphList.h"

namespace {

bool IsRow(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTableRow; }

// The rows as they stood, with their hidden flags: what a failed sort puts
// back.
struct TRowsBefore {
  std::vector<TParagraph*> Rows;
  std::vector<bool> Hidden;

  explicit TRowsBefore(const TZqParagraphList& list) {
    for (int32_t i = 0; i < list.Count(); ++i) {
      TParagraph* row = list.Get(i);
      Rows.push_back(row);
      Hidden.push_back(row->prop.Contains(paprHidden));
    }
  }
  void Restore(TZqParagraphList& list) const {
    list.Clear();
    for (size_t i = 0; i < Rows.size(); ++i) {
      if (Hidden[i]) {
        Rows[i]->prop.Include(paprHidden);
      } else {
        Rows[i]->prop.Exclude(paprHidden);
      }
      list.Add(Rows[i]);
    }
  }
};

}  // namespace

void TZqCustomRtfEdit::TableFilterSort(const TZqParagraphCompareModes& CompareMode,
                                       const TZqParagraphListCompareObj& RowCompare,
                                       const TZqParagraphListCheckFilter& RowFilterMethod,
                                       TParagraph* TableCell, TZqListLoadItemsMode Mode,
                                       TObject* CompareContext) {
  TParagraph* cell = TableCell;
  if (cell == nullptr) {
    if (!FMemo->HasData()) return;
    cell = FMemo->Cursor()->active_paragraph;
  }
  if (cell == nullptr || !cell->prop.Contains(paprIsTable)) return;
  TParagraph* row = cell->ParentPar();
  if (!IsRow(row)) return;
  TParagraph* table = row->ParentPar();
  TableFilterSort(table, CompareMode, RowCompare, RowFilterMethod, Mode, cell->ColNr(),
                  CompareContext, dynamic_cast<TParagraph*>(row->SourceTemplate()));
}

void TZqCustomRtfEdit::TableFilterSort(TParagraph* aTable,
                                       const TZqParagraphCompareModes& CompareMode,
                                       const TZqParagraphListCompareObj& RowCompare,
                                       const TZqParagraphListCheckFilter& RowFilterMethod,
                                       TZqListLoadItemsMode Mode, int32_t CompareParam,
                                       TObject* CompareContext, TParagraph* TemplatePar) {
  if (aTable == nullptr || aTable->ParagraphType() != zqIsTable) return;
  std::unique_ptr<TZqParagraphList> rows(aTable->GetChildrenAsList());
  const TRowsBefore before(*rows);
  // Whatever happens below, the rows go back into the table: sorted when
  // all went well, as they stood when a comparison or filter raised. The
  // groups free the rows they still list when they go, so they let go of
  // them first.
  TZqListOfParagraphList groups;
  struct TLetGo {
    TZqListOfParagraphList& Groups;
    ~TLetGo() {
      Groups.FHeaderList->Clear();
      Groups.FDataList->Clear();
      Groups.FFooterList->Clear();
    }
  } letGo{groups};
  bool failed = false;
  try {
    groups.LoadItems(rows.get(), Mode, CompareParam);
    try {
      if (RowCompare) {
        groups.Sort(RowCompare, CompareParam, CompareMode, CompareContext, TemplatePar);
      }
      if (RowFilterMethod) {
        groups.Filter(CompareParam, CompareContext, RowFilterMethod, false, TemplatePar);
      }
    } catch (const Exception& e) {
      failed = true;
      MessageBox(HandleAllocated() ? Handle() : nullptr, e.Message(), u"", MB_OK | MB_ICONERROR);
    }
    if (!failed) {
      rows->Clear();
      groups.WriteItems(rows.get());
    }
  } catch (...) {
    before.Restore(*rows);
    aTable->SetChildrenFromList(rows.get());
    throw;
  }
  if (failed || rows->Count() != static_cast<int32_t>(before.Rows.size())) {
    before.Restore(*rows);
  }
  aTable->SetChildrenFromList(rows.get());
  ReformatAll(false, true);
}

int32_t TZqCustomRtfEdit::BasisRowCompare(TParagraph* Item1, TParagraph* Item2, int32_t Param,
                                          const TZqParagraphCompareModes& mode,
                                          TObject* /*SortData*/) {
  if (!IsRow(Item1) || !IsRow(Item2) || Param < 0) return 0;
  if (Item1->ChildrenCount() <= Param || Item2->ChildrenCount() <= Param) return 0;
  TParagraph* a = Item1->GetChildren(Param);
  TParagraph* b = Item2->GetChildren(Param);
  const int32_t result = a->ComparePar(b, mode.Contains(zqCompareNumbers),
                                       !mode.Contains(zqCompareCasesensitive));
  return mode.Contains(zqCompareSortReverse) ? -result : result;
}
