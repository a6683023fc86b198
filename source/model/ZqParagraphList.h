// Lists of paragraphs taken out of the tree: a list with a current
// position, its variant with a y position per item, the groups of a
// table's rows (header, data, footer and grouped rows), and the view of a
// text block's top-level paragraphs as lines of text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "platform/rtl/lists.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"

class TParagraph;
class TObject;
class TZqRTFDataBlock;

// The value a list computes: unassigned, an integer, a number or a text.
using TZqListValue = std::variant<std::monostate, int32_t, double, UnicodeString>;

enum TZqParagraphCompareMode : uint8_t {
  zqCompareSortReverse = 1,
  zqCompareCasesensitive,
  zqCompareNumbers,
  zqCompareIgnoreText,
  zqSortSubElements
};
using TZqParagraphCompareModes = TSet<TZqParagraphCompareMode, zqSortSubElements>;

// Bit values of TZqListLoadItemsMode.
enum : uint16_t {
  zqListIgnoreHeaderRows = 1,
  zqListIgnoreFooterRows = 2,
  zqListSimpleDataRows = 4,
  zqListCompareRowNames = 8,
  zqListCompareRowIDs = 16,
  zqListSubListOnGROUPLEVEL = 32,
  zqListSubListOnRowMerge = 64,
  zqListSubListOnTextInColumn = 128,
  zqListSameColumnCount = 256
};
using TZqListLoadItemsMode = uint16_t;

using TZqParagraphListCompare =
    std::function<int32_t(int32_t param, int32_t Column, TParagraph* Index1, TParagraph* Index2)>;
using TZqParagraphListCompareObj =
    std::function<int32_t(TParagraph* Index1, TParagraph* Index2, int32_t param,
                          const TZqParagraphCompareModes& mode, TObject* SortData)>;
// True keeps the paragraph visible.
using TZqParagraphListCheckFilter =
    std::function<bool(TParagraph* ThisPar, int32_t param, TObject* CheckData)>;
// True when the value is final.
using TZqParagraphListCalcValue = std::function<bool(TParagraph* ThisPar, int32_t param,
                                                     TObject* CheckData, TZqListValue& Value)>;

// Paragraphs (not owned) with a current position.
class TZqParagraphList : public TList<TParagraph> {
public:
  TParagraph* Get(int32_t Index) const { return Items(Index); }
  void Put(int32_t Index, TParagraph* Item) { SetItems(Index, Item); }
  bool ToStart();
  bool ToEnd();
  bool NextPar();
  bool PrevPar();
  TParagraph* Current() const;
  // Nil: the item at 0; else the first item whose source template it is.
  TParagraph* First(TParagraph* TemplatePar) const;
  void Filter(int32_t Param, TObject* CheckData, const TZqParagraphListCheckFilter& SFilterFkt,
              bool Additiv, TParagraph* TemplatePar);
  void CalcValue(int32_t Param, TObject* CheckData, const TZqParagraphListCalcValue& SCalcValue);
  void SortEx(int32_t param, int32_t Column, const TZqParagraphListCompare& SCompare);
  void SortEx(int32_t L, int32_t R, int32_t param, int32_t Column,
              const TZqParagraphListCompare& SCompare);
  void SortEx(int32_t L, int32_t R, int32_t param, const TZqParagraphCompareModes& mode,
              TObject* SortData, const TZqParagraphListCompareObj& SCompare);
  void MoveAllTo(TZqParagraphList* Dest);

  int32_t FCurrentNr = 0;
  TZqListValue FValue = int32_t{0};
  bool ToBottom = false;
  TParagraph* FLinkedWithNext = nullptr;
};

class TZqParagraphPosList : public TZqParagraphList {
public:
  int32_t Y(int32_t Index) const { return GetY(Index); }
  int32_t GetY(int32_t Index) const;

  std::vector<int32_t> FYPos;
};

// Groups of rows (owned lists) and the header, data and footer rows.
class TZqListOfParagraphList : public TList<TZqParagraphList> {
public:
  TZqListOfParagraphList();
  ~TZqListOfParagraphList() override;
  TZqParagraphList* Get(int32_t Index) const { return Items(Index); }
  void Put(int32_t Index, TZqParagraphList* Item) { SetItems(Index, Item); }
  void LoadItems(TZqParagraphList* Source, TZqListLoadItemsMode Mode, int32_t ColumnNr);
  int32_t CountAll() const;
  void WriteItems(TZqParagraphList* Dest);
  void Sort(const TZqParagraphListCompareObj& SCompare, int32_t Param,
            const TZqParagraphCompareModes& mode, TObject* SortData, TParagraph* TemplateRow);
  void Filter(int32_t Param, TObject* CheckData, const TZqParagraphListCheckFilter& SFilterFkt,
              bool Additiv, TParagraph* TemplateRow);

  std::unique_ptr<TZqParagraphList> FHeaderList;
  std::unique_ptr<TZqParagraphList> FFooterList;
  std::unique_ptr<TZqParagraphList> FDataList;

private:
  void SortGroups(int32_t L, int32_t R, const TZqParagraphListCompareObj& SCompare, int32_t Param,
                  const TZqParagraphCompareModes& mode, TObject* SortData);
  void FreeGroups();
};

// The top-level paragraphs of a text block as lines of text.
class TZqRtfStrings : public TStrings {
public:
  explicit TZqRtfStrings(TZqRTFDataBlock* block) : data(block) {}
  int32_t Add(const UnicodeString& s) override;
  void AddStrings(const TStrings& strings) override;
  void Insert(int32_t Index, const UnicodeString& s) override;
  void Delete(int32_t Index) override;
  void Clear() override;
  TParagraph* GetParagraphs(int32_t Index) const;

  bool FLocked = false;
  uint32_t FStringsCodePage = 0;
  TZqRTFDataBlock* data;

protected:
  UnicodeString Get(int32_t Index) const override;
  int32_t GetCount() const override;
  void Put(int32_t Index, const UnicodeString& s) override;
  void SetUpdateState(bool updating) override;

private:
  TParagraph* NewLine(const UnicodeString& s) const;
  void ReformatUnlessLocked();
};
