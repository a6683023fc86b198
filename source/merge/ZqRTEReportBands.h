// Report bands: the object that every group and band paragraph of a report
// template carries, and the band variables that formulas compute while a
// group repeats.
//
// A band's settings travel with the document in two paragraph attributes,
// both string-pool numbers: ZqAT_BANDPAR_STR holds the band text (AsString),
// ZqAT_BANDPAR_2 the variables text (ExtraAsString).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/colors.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"
#include "source/model/ZqParagraphObj.h"

class TParagraph;
class TZqBand;
class TZqSuperMerge;

// Band kinds.
enum TZqMrgStyle : uint8_t { zqmGroup, zqmData, zqmHeader, zqmFooter, zqmSection };

// Pages on which a header or footer band is used.
enum TZqMergeShowOptions : uint8_t {
  zqmShowAll,
  zqmShowOdd,
  zqmShowEven,
  zqmShowFirst,
  zqmShowAllNotFirst,
  zqmShowOddNotFirst,
  zqmHide
};

// Band options; bit k is value k (1, 2, 4, 8, 16 as stored). The merge acts
// on the last three.
enum TZqMergeOption : uint8_t {
  zqpStretchable,
  zqpKeepControl,
  zqpNewPageAfter,
  zqpNewPageBefore,
  zqpDontContinueTable
};
using TZqMergeOptions = TSet<TZqMergeOption, zqpDontContinueTable>;

// Band conditions; bit k is value k (1, 2, 4, 8 as stored).
enum TZqMergeCondition : uint8_t {
  zqmOutsideData,
  zqmBetweenData,
  zqmStretchedData,
  zqmUseIfSelected
};
using TZqMergeConditions = TSet<TZqMergeCondition, zqmUseIfSelected>;

// The word of each band kind; it names unnamed bands in paths and marks.
inline constexpr const char16_t* ZqMrgStyleWords[] = {u"Group", u"Data", u"Header", u"Footer",
                                                      u"Section"};
// Header and footer words by TZqMergeShowOptions, and the other words of
// report templates.
inline constexpr const char16_t* ZqMrgHeaderWords[] = {
    u"HEADER", u"HEADERO", u"HEADERE", u"HEADERF", u"HEADERNF", u"HEADERONF", u"HEADER_OFF"};
inline constexpr const char16_t* ZqMrgFooterWords[] = {
    u"FOOTER", u"FOOTERO", u"FOOTERE", u"FOOTERF", u"FOOTERNF", u"FOOTERONF", u"FOOTER_OFF"};
inline constexpr const char16_t* ZqMrgDataWord = u"DATA";
inline constexpr const char16_t* ZqMrgTextWord = u"TEXT";
inline constexpr const char16_t* ZqMrgReportWord = u"Report";

// --- template editing ---
// Where a new group goes relative to the group at the template's cursor:
// at the cursor, around that group, or as its first or last child.
enum TZqMrgGroupCreate : uint8_t { zqatPosition, zqatOutside, zqatInsideStart, zqatInsideEnd };

// What a generated report group holds; bit k is value 2^k (1 to 64).
enum TZqAddReportGroupModeFlag : uint8_t {
  zqCreateBorders,
  zqCreateDataRow,
  zqCreateSmallHeaderRow,
  zqCreateHeaderRow,
  zqCreateSmallFooterRow,
  zqCreateFooterRow,
  zqCreateBottomBorder
};
using TZqAddReportGroupMode = TSet<TZqAddReportGroupModeFlag, zqCreateBottomBorder>;

// Called for every table cell a generated report group receives, after the
// cell is filled. ColNr counts from 1; RowNr is -1, -3, ... for header
// rows, 1, 2, ... for data rows and -2, -4, ... for footer rows.
using TZqTableAddCellEvent = std::function<void(int32_t RowNr, int32_t ColNr, TParagraph* par)>;
// --- end template editing ---

// The object type number of bands among paragraph objects.
constexpr int32_t ZqBandParagraphObjType = 101;

// One value collected into a band variable.
class TZqBandVarEle : public TObject {
public:
  UnicodeString Text;
  double Value = 0;
  TColor Color = 0;
};

// A named number that formulas compute while a group repeats (totals,
// counters), with the values collected one by one.
class TZqBandVar : public TComponent {
public:
  explicit TZqBandVar(TComponent* aOwner = nullptr);
  ~TZqBandVar() override;

  // The variable's name is free text, not a component name.
  const UnicodeString& Name() const { return FVarName; }
  void SetName(const UnicodeString& NewName) override { FVarName = NewName; }

  double Value() const { return FValue; }
  // Stores FormatValue of the value.
  void SetValue(double aValue) { FValue = FormatValue(aValue); }
  // With a format that begins with "CUR=" (any case): the value rounded to
  // cents, a half to the even cent; else the value itself.
  double FormatValue(double aValue) const;

  UnicodeString StartFormula;
  UnicodeString LoopFormula;
  UnicodeString GetTextFormula;
  UnicodeString Title;
  UnicodeString Format;
  UnicodeString Description;
  UnicodeString ParStyle;
  int32_t Mode = 0;
  int32_t WidthTW = 0;

  // The assigned text when there is one; else the value as currency with a
  // "CUR=" format (followed by the format's text from its sixth character,
  // at most ten characters), or as a general number.
  UnicodeString Text() const;
  // A non-empty text is assigned; an empty one removes the assignment.
  void SetText(const UnicodeString& aText);
  bool TextAssigned() const { return FTextAssigned; }

  // Appends an element whose value is FormatValue of Value and adds that
  // value to the variable's value.
  void ElementsAdd(const UnicodeString& aText, double aValue, TColor aColor);
  int32_t ElementsCount() const { return static_cast<int32_t>(FElements.size()); }
  // The element's text, value and colour; an index out of range gives an
  // empty text, 0 and 0.
  UnicodeString ElementsGet(int32_t Index, double& aValue, TColor& aColor) const;
  // Frees the elements, sets the value to 0 and removes the assigned text.
  void ElementsClear();

  // From another variable every stored property but the name, the assigned
  // text and copies of the elements.
  void Assign(const TPersistent* Source) override;

  // The variable text: eleven fields, each followed by ";".
  UnicodeString AsString() const;
  void SetAsString(const UnicodeString& aText);

  // The band whose formulas run, set only during that run.
  TZqBand* CurrentGroup() const { return FCurrentGroup; }
  // Runs the formulas for one run of Band's group: on the first run the
  // value starts at 0 and the start formula runs, then the loop formula.
  // Without the merge's evaluator nothing is evaluated.
  void RunFormulas(TZqBand* Band, TZqSuperMerge* Merge, bool NotFirstRun);

private:
  bool HasCurrencyFormat() const;
  void RunFormula(TZqSuperMerge* Merge, const UnicodeString& F);

  UnicodeString FVarName;
  double FValue = 0;
  UnicodeString FText;
  bool FTextAssigned = false;
  std::vector<std::unique_ptr<TZqBandVarEle>> FElements;
  TZqBand* FCurrentGroup = nullptr;
};

// The band object of a group or band paragraph (paragraph object type 101).
class TZqBand : public TCustomParagraphObj {
public:
  explicit TZqBand(int32_t Typ = ZqBandParagraphObjType);
  ~TZqBand() override;

  UnicodeString Name;
  UnicodeString DisplayName;
  UnicodeString DisplayAlias;
  UnicodeString StartCode;
  UnicodeString PrepareCode;
  UnicodeString FinishCode;
  UnicodeString Alias;
  UnicodeString Bookmark;
  int32_t Tag = 0;
  TZqMergeOptions Options;
  TZqMergeConditions Cond;
  int32_t GroupRadioNr = 0;
  int32_t GroupSiblingNr = 0;
  // The merge's run number in which that code failed.
  int32_t StartCodeFailedRun = 0;
  int32_t PrepareCodeFailedRun = 0;
  int32_t FinishCodeFailedRun = 0;

  // Set from the paragraph type by every ZqGetParBand.
  TZqMrgStyle Style() const { return FStyle; }
  void SetStyle(TZqMrgStyle value) { FStyle = value; }
  TZqMergeShowOptions ShowOnPage() const { return FShowOnPage; }
  void SetShowOnPage(TZqMergeShowOptions value) { FShowOnPage = value; }

  // Free option lines; lines that begin with "?" are field conditions.
  TStrings* BandOptions() const { return FBandOptions.get(); }
  // Copies the lines; nil clears them.
  void SetBandOptions(const TStrings* Lines);

  // Content paragraphs output since the band's group started; the merge
  // counts and resets it.
  int32_t RunCount() const { return FRunCount; }
  void _SetRunCount(int32_t value) { FRunCount = value; }

  bool Selected() const { return FSelected; }
  // Stores the state and carries it to the bands of the same selection
  // groups in the paragraph's text block.
  void SetSelected(bool Value);

  // The band text only; variables and option lines are not copied.
  void Assign(const TZqBand* Source);

  // The band text: sixteen fields separated by ";".
  UnicodeString AsString() const override;
  void SetAsString(const UnicodeString& aText) override;
  // The variable texts joined by ","; writing appends one variable per item.
  UnicodeString ExtraAsString() const override;
  void SetExtraAsString(const UnicodeString& aText) override;
  UnicodeString GetTypeName() const override { return u"TZqBand"; }
  // A copy with the band text and the variables.
  std::unique_ptr<TCustomParagraphObj> CreateCopy() const override;

  void VarClear();
  // ElementsClear on every variable.
  void VarClearAllValues();
  TZqBandVar* VarAdd();
  int32_t VarCount() const { return static_cast<int32_t>(FVars.size()); }
  // Nil for an index out of range.
  TZqBandVar* VarGet(int32_t Index) const;
  void VarDel(int32_t Index);
  // The index of the last variable of that name (case ignored); -1 when
  // none.
  int32_t VarFind(const UnicodeString& VarName) const;
  // The variable of that name here, else in the bands of the enclosing
  // groups, nearest first; nil when none.
  TZqBandVar* VarFindRec(TZqSuperMerge* SuperMerge, const UnicodeString& VarName);

  // The band of the nearest group paragraph above the band's paragraph.
  TZqBand* GetParentGroup() const;
  // The names of the enclosing groups, outermost first, and the band's own
  // name, joined by "/"; a band without name stands as its kind's word.
  UnicodeString GetPath() const;

protected:
  std::unique_ptr<TCustomParagraphObj> NewInstance() const override;

private:
  void DoSetSelected(bool Value, bool FromPropagation);

  TZqMrgStyle FStyle = zqmGroup;
  TZqMergeShowOptions FShowOnPage = zqmShowAll;
  std::vector<std::unique_ptr<TZqBandVar>> FVars;
  std::unique_ptr<TStringList> FBandOptions;
  int32_t FRunCount = 0;
  bool FSelected = false;
};

// The band of a paragraph: its object of type 101, made from the band
// attributes when it has none (on any paragraph); its kind follows the
// paragraph type on every call. Nil for nil. ZqGetParBand of the document
// model reaches it once the unit has started.
TZqBand* ZqReportBand(TParagraph* Par);

// Start-up installs ZqReportBand as the document model's band lookup;
// shut-down takes it away.
void ZqRTEReportStartup();
void ZqRTEReportShutdown();
