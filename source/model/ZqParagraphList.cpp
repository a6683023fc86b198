// Lists of paragraphs: positions, filters, values, sorting, and the
// groups of a table's rows.
#include "source/model/ZqParagraphList.h"

#include <map>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"

namespace {

// Takes paragraphs out of the tree into flat lists, works on them there and lets them be put back.
// GetChildrenAsList yields a flat list, and LoadItems splits such a list into header, footer, data
// and grouped rows and empties it. Sort and Filter then act on the data rows and the groups, and
// WriteItems joins the parts into one flat list that SetChildrenFromList can append to a parent.
// The lists hold bare pointers, so rows must be handed on before a list is cleared. Sorting of
// rows and of groups shares one QuickSort that works on indexes.
constexpr int32_t kLinkedWithNextFlag = 0x4000;

void SetShown(TParagraph* p, bool shown) {
  if (shown) {
    p->prop.Exclude(paprHidden);
  } else {
    p->prop.Include(paprHidden);
  }
}

bool HasOrTemplateHas(TParagraph* row, TParOneProp flag) {
  if (row->prop.Contains(flag)) return true;
  auto* t = dynamic_cast<TParagraph*>(row->SourceTemplate());
  return t != nullptr && t->prop.Contains(flag);
}

// A row with no cell at this column counts as not numeric, so short rows are grouped with the text
// rows.
bool CellIsNumber(TParagraph* row, int32_t column) {
  TParagraph* cell = row->get_Cols(column);
  return cell != nullptr && cell->IsNumber();
}

UnicodeString NameBeforeEquals(const UnicodeString& name) {
  const size_t eq = name.find(u'=');
  return eq == UnicodeString::npos ? name : name.substr(0, eq);
}

}  // namespace

// ====================================================== TParagraph side

TZqParagraphList* TParagraph::GetChildrenAsList() {
  auto* list = new TZqParagraphList();  // owned by the caller
  TParagraph* p = FChildPar;
  FChildPar = nullptr;
  // The links are cut before a child enters the list, so next must be read first. The parent has
  // already let go of the chain, and the returned list alone keeps the order.
  while (p != nullptr) {
    TParagraph* next = p->FNextPar;
    p->FNextPar = nullptr;
    p->FPrevPar = nullptr;
    p->FParentPar = nullptr;
    list->Add(p);
    p = next;
  }
  return list;
}

// Items go behind children that are already there. The list is emptied but not deleted, so its
// owner must still free it.
void TParagraph::SetChildrenFromList(TZqParagraphList* list) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->Count(); ++i) AppendChild(list->Get(i));
  list->Clear();
}

// ===================================================== TZqParagraphList

bool TZqParagraphList::ToStart() {
  FCurrentNr = 0;
  return Count() > 0;
}

bool TZqParagraphList::ToEnd() {
  FCurrentNr = Count() - 1;
  return Count() > 0;
}

bool TZqParagraphList::NextPar() {
  if (FCurrentNr >= Count()) return false;
  ++FCurrentNr;
  return true;
}

bool TZqParagraphList::PrevPar() {
  --FCurrentNr;
  return FCurrentNr >= 1 && FCurrentNr <= Count() - 1;
}

TParagraph* TZqParagraphList::Current() const {
  // NextPar can leave the position at Count() and PrevPar can take it below 0, so both ends are
  // checked here.
  return FCurrentNr >= 0 && FCurrentNr < Count() ? Items(FCurrentNr) : nullptr;
}

TParagraph* TZqParagraphList::First(TParagraph* TemplatePar) const {
  if (TemplatePar == nullptr) return Items(0);
  for (int32_t i = 0; i < Count(); ++i) {
    if (Items(i)->SourceTemplate() == TemplatePar) return Items(i);
  }
  return nullptr;
}

void TZqParagraphList::Filter(int32_t Param, TObject* CheckData,
                              const TZqParagraphListCheckFilter& SFilterFkt, bool Additiv,
                              TParagraph* TemplatePar) {
  // Without a template each paragraph is judged by itself. An additive filter only hides, so what
  // an earlier filter hid stays hidden even if it passes now.
  if (TemplatePar == nullptr) {
    for (int32_t i = 0; i < Count(); ++i) {
      TParagraph* p = Items(i);
      if (!SFilterFkt(p, Param, CheckData)) {
        SetShown(p, false);
      } else if (!Additiv) {
        SetShown(p, true);
      }
    }
    return;
  }
  // The first paragraph made from the template decides for the whole list; if there is none,
  // visibility stays as it is.
  TParagraph* first = First(TemplatePar);
  if (first == nullptr) return;
  const bool pass = SFilterFkt(first, Param, CheckData);
  if (!pass || !Additiv) {
    for (int32_t i = 0; i < Count(); ++i) SetShown(Items(i), pass);
  }
}

void TZqParagraphList::CalcValue(int32_t Param, TObject* CheckData,
                                 const TZqParagraphListCalcValue& SCalcValue) {
  FValue = int32_t{0};
  // One value is carried through the calls, so SCalcValue can accumulate over the items and return
  // true once it is final. If no call returns true, FValue stays at integer 0.
  TZqListValue value;
  for (int32_t i = 0; i < Count(); ++i) {
    if (SCalcValue(Items(i), Param, CheckData, value)) {
      FValue = value;
      return;
    }
  }
}

void TZqParagraphList::SortEx(int32_t param, int32_t Column,
                              const TZqParagraphListCompare& SCompare) {
  if (Count() > 1) SortEx(0, Count() - 1, param, Column, SCompare);
}

namespace {

// Quicksort over [L, R] with the middle item as pivot; cmp compares two
// indexes of the list.
template <typename Swap, typename Cmp>
void QuickSort(int32_t L, int32_t R, const Cmp& cmp, const Swap& swap) {
  // Only the left part is sorted by recursion; the right part is handled by raising L and looping.
  // cmp must give 0 for an index against itself, because the scans rely on the pivot to stop them.
  while (L < R) {
    int32_t i = L;
    int32_t j = R;
    int32_t p = (L + R) / 2;
    do {
      while (cmp(i, p) < 0) ++i;
      while (cmp(j, p) > 0) --j;
      if (i <= j) {
        if (i != j) swap(i, j);
        // The pivot is known by its index, so p must follow when a swap moves it. For 3, 1, 2 the
        // pivot is the 1 at index 1; the first swap gives 1, 3, 2 and p becomes 0.
        if (p == i) {
          p = j;
        } else if (p == j) {
          p = i;
        }
        ++i;
        --j;
      }
    } while (i <= j);
    if (L < j) QuickSort(L, j, cmp, swap);
    L = i;
  }
}

}  // namespace

void TZqParagraphList::SortEx(int32_t L, int32_t R, int32_t param, int32_t Column,
                              const TZqParagraphListCompare& SCompare) {
  if (L < 0 || R >= Count() || L >= R) return;
  QuickSort(
      L, R,
      [&](int32_t a, int32_t b) {
        const int32_t r = SCompare(param, Column, Items(a), Items(b));
        // Items that compare equal are ranked by the index they have at that moment, so two
        // different indexes do not tie.
        return r != 0 ? r : a - b;
      },
      [&](int32_t a, int32_t b) { Exchange(a, b); });
}

void TZqParagraphList::SortEx(int32_t L, int32_t R, int32_t param,
                              const TZqParagraphCompareModes& mode, TObject* SortData,
                              const TZqParagraphListCompareObj& SCompare) {
  if (L < 0 || R >= Count() || L >= R) return;
  QuickSort(
      L, R,
      [&](int32_t a, int32_t b) {
        return a == b ? 0 : SCompare(Items(a), Items(b), param, mode, SortData);
      },
      [&](int32_t a, int32_t b) { Exchange(a, b); });
}

void TZqParagraphList::MoveAllTo(TZqParagraphList* Dest) {
  // The linked row is held outside the items and is written ahead of them. Dest must be a
  // different list, since adding to this one would make Count() grow ahead of i.
  if (FLinkedWithNext != nullptr) Dest->Add(FLinkedWithNext);
  for (int32_t i = 0; i < Count(); ++i) Dest->Add(Items(i));
  Clear();
  FLinkedWithNext = nullptr;
}

int32_t TZqParagraphPosList::GetY(int32_t Index) const {
  return Index >= 0 && Index < static_cast<int32_t>(FYPos.size()) ? FYPos[Index] : -1;
}

// =============================================== TZqListOfParagraphList

TZqListOfParagraphList::TZqListOfParagraphList()
    : FHeaderList(std::make_unique<TZqParagraphList>()),
      FFooterList(std::make_unique<TZqParagraphList>()),
      FDataList(std::make_unique<TZqParagraphList>()) {}

TZqListOfParagraphList::~TZqListOfParagraphList() {
  FreeGroups();
  for (TZqParagraphList* list : {FHeaderList.get(), FFooterList.get(), FDataList.get()}) {
    for (int32_t i = 0; i < list->Count(); ++i) {
      TParagraph* p = list->Get(i);
      p->LowLevelRemoveFromList();
      delete p;
    }
  }
}

void TZqListOfParagraphList::FreeGroups() {
  for (int32_t i = 0; i < Count(); ++i) delete Items(i);
  Clear();
}

void TZqListOfParagraphList::LoadItems(TZqParagraphList* Source, TZqListLoadItemsMode Mode,
                                       int32_t ColumnNr) {
  const int32_t n = Source->Count();
  int32_t first = 0;
  int32_t end = n;  // rows [first, end) lie between header and footer rows
  if ((Mode & zqListIgnoreHeaderRows) == 0) {
    while (first < n && HasOrTemplateHas(Source->Get(first), paprIsHeader)) {
      FHeaderList->Add(Source->Get(first++));
    }
  }
  // The scan stops at first, so a row already taken as a header is not taken again as a footer. If
  // footers are ignored, end stays n and they are treated as data.
  if ((Mode & zqListIgnoreFooterRows) == 0) {
    while (end > first && HasOrTemplateHas(Source->Get(end - 1), paprIsFooter)) --end;
  }
  if ((Mode & zqListSimpleDataRows) != 0) {
    for (int32_t i = first; i < end; ++i) FDataList->Add(Source->Get(i));
  } else {
    const bool keyModes =
        (Mode & (zqListCompareRowNames | zqListCompareRowIDs | zqListSubListOnGROUPLEVEL)) != 0;
    // With neither key nor shape modes a row starts its own group unless a merge or a link holds
    // it. With shape modes alone, rows stay together until the column count or the kind of cell
    // changes.
    const bool shapeModes = (Mode & (zqListSameColumnCount | zqListSubListOnTextInColumn)) != 0;
    std::map<int32_t, UnicodeString> levelNames;
    bool toBottom = false;
    TZqParagraphList* group = nullptr;
    int32_t gID = 0, gLevel = 0, gCols = 0;
    bool gNumber = false;
    UnicodeString gName;
    bool startNew = true;
    for (int32_t i = first; i < end; ++i) {
      TParagraph* row = Source->Get(i);
      if (startNew) {
        group = new TZqParagraphList();  // owned by this list
        Add(group);
        group->ToBottom = toBottom;
        // A linked row goes with the next row; the last one forms a group alone.
        if ((row->AGetDef(ZqAT_ParFlags, 0) & kLinkedWithNextFlag) != 0 && i + 1 < end) {
          group->FLinkedWithNext = row;
          row = Source->Get(++i);
        }
        // Later rows are compared with these values from the start of the group, not with the row
        // directly before them.
        gID = row->AGetDef(ZqAT_ParID, 0);
        gName = row->Name();
        gLevel = row->AGetDef(ZqAT_GROUPLEVEL, 0);
        if ((Mode & zqListSubListOnGROUPLEVEL) != 0 && gLevel >= 0 && gLevel <= 99 &&
            levelNames.find(gLevel) == levelNames.end()) {
          levelNames[gLevel] = NameBeforeEquals(gName);
        }
        gCols = row->ChildrenCount();
        gNumber = CellIsNumber(row, ColumnNr);
        startNew = false;
      } else if (group->FLinkedWithNext == nullptr &&
                 (row->AGetDef(ZqAT_ParFlags, 0) & kLinkedWithNextFlag) != 0) {
        group->FLinkedWithNext = row;
        continue;
      }
      group->Add(row);
      if (i + 1 >= end) break;
      TParagraph* next = Source->Get(i + 1);
      bool stays;
      // Once the bottom part has begun, no row splits off again, so the remaining rows gather in
      // one group.
      if (toBottom) {
        stays = true;
      } else if (((Mode & zqListSameColumnCount) != 0 && next->ChildrenCount() != gCols) ||
                 ((Mode & zqListSubListOnTextInColumn) != 0 &&
                  CellIsNumber(next, ColumnNr) != gNumber)) {
        stays = false;
      } else if (keyModes || !shapeModes) {
        // A row without a level takes the group's level and so is not deeper. When grouping by
        // level alone, a group at level 1 followed by levels 2, 3 and 1 keeps the first two, and
        // the third opens a new group.
        const int32_t level = next->AGetDef(ZqAT_GROUPLEVEL, gLevel);
        stays = ((Mode & zqListCompareRowIDs) != 0 && next->AGetDef(ZqAT_ParID, 0) == gID) ||
                ((Mode & zqListCompareRowNames) != 0 && next->Name() == gName) ||
                ((Mode & zqListSubListOnGROUPLEVEL) != 0 && level > gLevel);
        if ((Mode & zqListSubListOnGROUPLEVEL) != 0 && level == gLevel) {
          auto it = levelNames.find(level);
          // Rows of one level named "item=1", "item=2" and "sum=1" show the case: "sum" differs
          // from the stored "item", so when grouping by level alone "sum=1" and the rows after it
          // form a group that SortGroups keeps last.
          if (it != levelNames.end() && NameBeforeEquals(next->Name()) != it->second) {
            levelNames.erase(it);
            toBottom = true;
          }
        }
      } else {
        stays = true;
      }
      // A merged cell overrules the tests above, since a split here would let sorting pull the
      // merged rows apart.
      if ((Mode & zqListSubListOnRowMerge) != 0 && next->ParagraphType() == zqIsTableRow) {
        for (TParagraph* c = next->ChildPar(); c != nullptr; c = c->NextPar()) {
          if (c->prop.Contains(paprRowMerge)) stays = true;
        }
      }
      startNew = !stays;
    }
  }
  for (int32_t i = end; i < n; ++i) FFooterList->Add(Source->Get(i));
  Source->Clear();
}

int32_t TZqListOfParagraphList::CountAll() const {
  int32_t n = FHeaderList->Count() + FFooterList->Count() + FDataList->Count();
  for (int32_t i = 0; i < Count(); ++i) n += Items(i)->Count();
  return n;
}

void TZqListOfParagraphList::WriteItems(TZqParagraphList* Dest) {
  FHeaderList->MoveAllTo(Dest);
  FDataList->MoveAllTo(Dest);
  for (int32_t i = 0; i < Count(); ++i) {
    Items(i)->MoveAllTo(Dest);
    // The group is deleted once its rows are out; Clear then drops the stale pointers, so
    // FreeGroups cannot delete them again.
    delete Items(i);
  }
  Clear();
  FFooterList->MoveAllTo(Dest);
}

void TZqListOfParagraphList::SortGroups(int32_t L, int32_t R,
                                        const TZqParagraphListCompareObj& SCompare, int32_t Param,
                                        const TZqParagraphCompareModes& mode, TObject* SortData) {
  QuickSort(
      L, R,
      [&](int32_t a, int32_t b) {
        TZqParagraphList* ga = Items(a);
        TZqParagraphList* gb = Items(b);
        // Bottom groups rank after the others without asking SCompare, so a reversed sort does not
        // bring them to the top.
        if (ga->ToBottom != gb->ToBottom) return ga->ToBottom ? 1 : -1;
        if (ga->ToBottom) return 0;
        if (ga->Count() == 0 || gb->Count() == 0) return a - b;
        const int32_t r = a == b ? 0 : SCompare(ga->Get(0), gb->Get(0), Param, mode, SortData);
        return r != 0 ? r : a - b;
      },
      [&](int32_t a, int32_t b) { Exchange(a, b); });
}

void TZqListOfParagraphList::Sort(const TZqParagraphListCompareObj& SCompare, int32_t Param,
                                  const TZqParagraphCompareModes& mode, TObject* SortData,
                                  TParagraph* /*TemplateRow*/) {
  if (FDataList->Count() > 1) {
    FDataList->SortEx(0, FDataList->Count() - 1, Param, mode, SortData, SCompare);
  }
  // Sorting sub-elements orders the rows inside the groups and leaves the groups in place;
  // otherwise whole groups move, ranked by their first rows.
  if (mode.Contains(zqSortSubElements)) {
    for (int32_t i = 0; i < Count(); ++i) {
      TZqParagraphList* g = Items(i);
      if (g->Count() < 2) continue;
      if (mode.Contains(zqCompareNumbers) && !CellIsNumber(g->Get(0), Param)) continue;
      g->SortEx(0, g->Count() - 1, Param, mode, SortData, SCompare);
    }
  } else if (Count() > 1) {
    SortGroups(0, Count() - 1, SCompare, Param, mode, SortData);
  }
}

void TZqListOfParagraphList::Filter(int32_t Param, TObject* CheckData,
                                    const TZqParagraphListCheckFilter& SFilterFkt, bool Additiv,
                                    TParagraph* /*TemplateRow*/) {
  FDataList->Filter(Param, CheckData, SFilterFkt, Additiv, nullptr);
  for (int32_t i = 0; i < Count(); ++i) {
    TZqParagraphList* g = Items(i);
    if (g->Count() == 0) continue;
    // The first row speaks for its group: if it fails, the group is hidden, and if it passes a
    // filter that is not additive, the group is shown. The row-by-row result survives only when it
    // passes an additive filter.
    const bool firstPasses = SFilterFkt(g->Get(0), Param, CheckData);
    g->Filter(Param, CheckData, SFilterFkt, Additiv, nullptr);
    if (!firstPasses) {
      for (int32_t k = 0; k < g->Count(); ++k) SetShown(g->Get(k), false);
    } else if (!Additiv) {
      for (int32_t k = 0; k < g->Count(); ++k) SetShown(g->Get(k), true);
    }
  }
}
