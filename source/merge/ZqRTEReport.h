// Report templates: bands and band variables (ZqRTEReportBands.h), how
// band marks look and where the band paragraphs of a template are, the
// field lists an application offers for insertion, and the report merge
// that turns a template of groups and bands into a report.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/merge/ZqRTEReportBands.h"
#include "source/model/ZqParagraphList.h"
#include "source/model/ZqRTFReportHooks.h"
#include "source/model/ZqTextStyle.h"

class TCanvas;
class TMenu;
class TParagraph;
class TZqCustomEvalEngine;
class TZqCustomRTFControl;
class TZqRTFDataBlock;
class TZqRTFDataCollection;
class TZqRTFDataCollectionBase;
class TZqRTFEngineBasis;
class TZqRTFProps;
class TZqRTFSectionProps;
class TZqStoredCharAttrInterface;
class TZqTextCombineStack;
class TZqTextObj;
class TZqVirtPage;

// How band marks look in the template editor.
class TZqBandProps : public TPersistent {
public:
  TZqBandProps();
  ~TZqBandProps() override;
  TZqBandProps(const TZqBandProps&) = delete;
  TZqBandProps& operator=(const TZqBandProps&) = delete;

  // Declared default clWindow; a new object holds 0. Nothing reads it.
  TColor PaperColor = 0;
  TColor HeaderColor = 0xFFBF80;
  TColor FooterColor = 0x9C75F7;
  TColor DataColor = 0x80FF80;
  TColor GroupColor = clBtnFace;
  TColor HeaderFontColor = 0;
  TColor FooterFontColor = 0;
  TColor DataFontColor = 0;
  TColor GroupFontColor = 0;
  int32_t BandHeightTW = 283;
  bool TemplateMode = false;

  // The label font, "Arial" 11 points at creation.
  TFont* Font() const { return FFont.get(); }
  // Copies the font into the owned one.
  void SetFont(const TFont* Value);

  // From other band properties: the font, the band height and the eight
  // colours; the paper colour and the template mode stay.
  void Assign(const TPersistent* Source) override;

private:
  std::unique_ptr<TFont> FFont;
};

// Band properties of a merge, with access to the band paragraphs of its
// template (the Source).
class TZqBandManager : public TZqBandProps {
public:
  explicit TZqBandManager(TZqSuperMerge* Merge = nullptr);

  TZqSuperMerge* Merge() const { return FMerge; }
  void SetMerge(TZqSuperMerge* Merge) { FMerge = Merge; }

  // The band height follows the font: size in points x 20 + 90.
  void DoChangeFont(TObject* Sender);

  // The group and band paragraphs of the Source's body in document order.
  int32_t Count() const;
  // Raises "Source not assigned" without Source, and "Band [<index>] not
  // found!" for an index out of range.
  TParagraph* BandParagraph(int32_t Index) const;
  // The cursor's paragraph of the Source when it is a group or band
  // paragraph, else nil.
  TParagraph* CurrentBandPar() const;
  TZqBand* CurrentBand() const;
  TZqBand* GetBand(int32_t Index) const;
  // The band text of x goes to the band at Index.
  void SetBand(int32_t Index, const TZqBand* x) const;

private:
  TZqRTFDataCollection* Source() const;

  TZqSuperMerge* FMerge = nullptr;
};

// The fields of one data set that an application offers.
class TZqReporterFields : public TCollectionItem {
public:
  explicit TZqReporterFields(TCollection* Collection);
  ~TZqReporterFields() override;

  UnicodeString ParentDatasetName;
  // Items with the same description share one submenu.
  UnicodeString ParentDatasetDescription;
  // Offered only while the template cursor lies in a group of this alias.
  UnicodeString RequiredParentGroup;
  // One entry per field: a name, optionally "=" and a display title.
  TStrings* FieldNames() const { return FFieldNames.get(); }
  // Copies the lines.
  void SetFieldNames(const TStrings* Value);

  void Assign(const TPersistent* Source) override;

protected:
  // The entries, each qualified by the data-set name when it has one,
  // separated by ", ".
  UnicodeString GetDisplayName() const override;

private:
  std::unique_ptr<TStringList> FFieldNames;
};

// The field lists of a merge.
class TZqReporterFieldsCollection : public TCollection {
public:
  TZqReporterFieldsCollection(TPersistent* AOwner, TZqSuperMerge* Merge);

  TZqSuperMerge* Merge() const { return FMerge; }
  // Field names are never qualified by the data-set name.
  bool SimpleFieldNames = false;

  TZqReporterFields* Items(int32_t Index) const {
    return static_cast<TZqReporterFields*>(TCollection::Items(Index));
  }
  TZqReporterFields* Add() { return static_cast<TZqReporterFields*>(TCollection::Add()); }
  TZqReporterFields* AddFields(const UnicodeString& ParentDatasetName,
                               const UnicodeString& ParentDatasetDescription,
                               std::initializer_list<UnicodeString> FieldNames,
                               const UnicodeString& RequiredParentGroup = UnicodeString());
  TZqReporterFields* AddFields(const UnicodeString& ParentDatasetName,
                               const UnicodeString& ParentDatasetDescription,
                               const TStrings* FieldNames,
                               const UnicodeString& RequiredParentGroup = UnicodeString());

  // Fills a menu with one item per field, grouped in submenus by
  // description (sorted); each item carries OnClickEvent and the tag
  // item index x 65536 + entry index.
  void AppendToMenu(TMenu* Menu, const TNotifyEvent& OnClickEvent) const;
  // The field of a menu tag; empty for a tag out of range.
  UnicodeString GetFieldName(int32_t IndexTag) const;

private:
  TZqSuperMerge* FMerge;
};

// Attributes that a report merge puts on the paragraphs it copies at one
// level of its group stack.
class TParagraphProperty : public TZqTextStyle {
public:
  using TZqTextStyle::TZqTextStyle;
};

// What the merge does beyond copying (bit k is value 2^k as stored).
enum TZqSuperMergeOption : uint8_t {
  zqDeleteFieldsInDestination,
  zqDontCreateBookmarks,
  zqDontSnapColWidths,
  zqFixAllColumnWidth,
  zqSplitTablesWithDifferentWidths,
  zqCreateIndividualTables,
  zqAllowSectionStartInHeaderFooterBands
};
using TZqSuperMergeOptions = TSet<TZqSuperMergeOption, zqAllowSectionStartInHeaderFooterBands>;

// Which texts the evaluator runs (bit k is value 2^k as stored).
enum TZqSuperMergeAutoEvalItem : uint8_t {
  zqeInitCode,                // declared for the application; the merge does not read it
  zqeAllFields,               // every field name is a formula
  zqeFieldsWith_AT_Sign,      // field names beginning with "@" are formulas
  zqeFieldsWith_PLUS_Sign,    // field names beginning with "+" are formulas
  zqeBandCode,                // start, prepare and finish code of bands run
  zqeUseBandStartAsCondition  // the start code's truth decides whether a band or run is used
};
using TZqSuperMergeAutoEval = TSet<TZqSuperMergeAutoEvalItem, zqeUseBandStartAsCondition>;

// For the application; the merge does not consult it.
enum TZqSuperMergeMode : uint8_t {
  zqIgnorePageHeightMode,
  zqUseManualPageBreakMode,
  zqUseAutomaticPageBreakMode,
  zqTwoPassCalcFieldMode,
  zqTwoPassStoredFieldMode
};

// The parameters of a calculated text object being painted, handed to the
// evaluator as its destination object.
class TZqExTextObjectPaintCalcEventParams : public TObject {
public:
  TObject* Engine = nullptr;
  TZqTextObj* pobj = nullptr;
  TParagraph* Par = nullptr;
  TZqVirtPage* Page = nullptr;
  int32_t pagenr = 0;
  TZqRTFDataBlock* textbody = nullptr;
  TCanvas* PaintCanvas = nullptr;
  RECT PaintCanvasR{};
  UnicodeString ResultText;
  bool UseIt = false;
};

// Events of the merge; the sender is the merge.
using TZqAfterCopyParagraph =
    std::function<void(TObject* Sender, TZqBand* Band, TZqTextCombineStack* Stack,
                       TParagraph* SourcePar, TParagraph* NewPar)>;
using TZqOnPostProcessBandData =
    std::function<void(TObject* Sender, TZqBand* Band, TParagraph* StartPar, TParagraph* EndPar)>;
// A handler may replace ParProps; the level then owns (and frees) the new
// object and frees the one it replaced.
using TZqPrepareBand = std::function<void(TObject* Sender, TZqBand* Band, int32_t Count,
                                          TParagraphProperty*& ParProps, bool& Abort)>;
// CustomData is the level's data object: the level owns what a handler
// stores there and frees an object that a handler replaced.
using TZqBeforeProcessGroupEvent =
    std::function<void(TObject* Sender, TZqBand* Band, int32_t Count, TObject*& CustomData,
                       bool& ProcessGroup, bool& IsLastRun)>;
using TZqAfterProcessGroupDataEvent =
    std::function<void(TObject* Sender, TZqBand* Band, TObject*& CustomData, bool& Abort)>;
using TZqOnFinalizeGroupEvent =
    std::function<void(TObject* Sender, TZqBand* Band, TObject*& CustomData)>;

// One level of a merge's group stack: the group being repeated, where its
// copies go and what it collected. The merge owns every level.
class TZqTextCombineStack : public TObject {
public:
  explicit TZqTextCombineStack(TZqSuperMerge* Engine);
  ~TZqTextCombineStack() override;
  TZqTextCombineStack(const TZqTextCombineStack&) = delete;
  TZqTextCombineStack& operator=(const TZqTextCombineStack&) = delete;

  TZqSuperMerge* Engine() const { return FEngine; }
  // The outer and the inner neighbour.
  TZqTextCombineStack* Previous = nullptr;
  TZqTextCombineStack* Next = nullptr;

  // The group paragraph of this level; nil at the top level.
  TParagraph* CurrentGroup = nullptr;
  bool PagebreakAtGroupEnd = false;
  bool PagebreakAfterThisGroup = false;
  // The band paragraph whose content is being copied.
  TParagraph* CurrentBand = nullptr;
  // The template paragraph being processed.
  TParagraph* CurrentParagraph = nullptr;
  // Where copies go; nil skips content.
  TZqRTFDataBlock* DestRTFData = nullptr;
  // Runs still to do when the application counts down (0 at group start).
  int32_t Copies = 0;
  // The number of the current run, from 1.
  int32_t Count = 0;
  // True unless the application asks for another run.
  bool IsLastRun = true;
  // Copies lose their character attributes.
  bool ResetCharAttr = false;
  // Free for the application.
  TObject* GroupBookmark = nullptr;
  bool GroupStartCodeResult = false;
  TParagraph* StartDestBandPar = nullptr;
  TParagraph* EndDestBandPar = nullptr;
  TParagraph* StartDestGroupPar = nullptr;
  TParagraph* EndDestGroupPar = nullptr;

  // Attributes merged into every paragraph copied at this level; owned.
  TParagraphProperty* ParProps() const { return FParProps.get(); }
  // Takes ownership; the former object is freed.
  void SetParProps(TParagraphProperty* Value);
  // The application's data object of this group; owned.
  TObject* DataObject() const { return FDataObject.get(); }
  // Takes ownership; the former object is freed.
  void SetDataObject(TObject* Value);

  // The group's header, footer and data band marks, collected at its start.
  TZqParagraphList* HeaderList() { return &FHeaderList; }
  TZqParagraphList* FooterList() { return &FFooterList; }
  TZqParagraphList* DataList() { return &FDataList; }

  // The template's body block of the merge.
  TZqRTFDataBlock* SourceText() const;
  // The bands of CurrentGroup and CurrentBand (nil when none).
  TZqBand* GroupBand() const;
  TZqBand* Band() const;

  // Sets the abort flag here and on all inner levels; the merge does not
  // read it.
  void Abort();
  bool Aborted() const { return FAbort; }

private:
  TZqSuperMerge* FEngine;
  std::unique_ptr<TParagraphProperty> FParProps;
  std::unique_ptr<TObject> FDataObject;
  TZqParagraphList FHeaderList;
  TZqParagraphList FFooterList;
  TZqParagraphList FDataList;
  bool FAbort = false;
};

// The report merge: turns a template of groups and bands (the Source) into
// a report (the Destination), repeating groups as the application or the
// band code asks and filling fields through the mail merge.
class TZqSuperMerge : public TZqAbstractSuperMerge {
public:
  explicit TZqSuperMerge(TComponent* aOwner);
  ~TZqSuperMerge() override;

  // ------------------------------------------------- template and result
  TZqRTFDataCollection* Source() const { return FSource; }
  TZqRTFDataCollection* Destination() const { return FDestination; }
  // Detaches from the former template, stores both and attaches to the
  // template (band painter, merge reference, document variables). Each
  // must be a TZqRTFDataCollection or nil (EInvalidCast otherwise).
  void SetSourceDest(TObject* aSource, TObject* aDest);

  // Forgets the template without detaching from it.
  void ClearSource() override { FSource = nullptr; }
  TZqRTFDataCollection* GetSource() const override { return FSource; }
  TZqRTFDataCollection* GetDestination() const override { return FDestination; }
  // Attaches to the template without detaching from the former one.
  void SetSource(TZqRTFDataCollection* x) override;
  void SetDestination(TZqRTFDataCollection* x) override { FDestination = x; }
  // Fires the band-change notifier, then OnEnterBand.
  void EnterBand() override;
  // Fires OnLeaveBand, then the band-change notifier.
  void LeaveBand() override;

  // ------------------------------------------------------------ the walk
  // Fires OnPostProcessBandData.
  virtual void PostProcessBandData(TZqBand* Band, TParagraph* StartPar, TParagraph* EndPar);
  // The band's "?" field conditions (ZqRTEReportEval.cpp).
  virtual bool CheckBandConditions(TZqBand* Band, int32_t Count);
  // Sets Abort when the band's conditions fail, else fires the prepare
  // event of the band's style. Kind (0 data, 1 header, 2 footer) is not
  // used.
  virtual void PrepareBand(int32_t Kind, TZqBand* Band, bool& Abort, TParagraphProperty*& ParProps,
                           int32_t Count);
  // The contents class used for merging fields.
  virtual TZqMMInsertTextContentsClass GetContentsClass();
  // Before each run of a group: hidden or failing bands do not run; else
  // BeforeProcessGroup, the variables cleared at the first run and their
  // formulas run.
  virtual void DoBeforeProcessGroup(TZqBand* Band, int32_t Count, bool& IsLastRun,
                                    bool& ProcessGroup, TObject*& CustomData);
  virtual void DoAfterProcessGroupData(TZqBand* Band, TObject*& CustomData, bool& Abort);
  virtual void DoAfterProcessGroup(TZqBand* Band, TObject*& CustomData, bool& Abort);
  // The handler of every field of a copied paragraph (ZqRTEReportEval.cpp).
  virtual void MergeFieldCallback(TObject* Sender, const UnicodeString& FieldName,
                                  TZqMMInsertTextContents* Contents);
  // Runs one formula; true when its value reads as true (ZqRTEReportEval.cpp).
  virtual bool EvaluateFormula(TZqMMInsertTextContents* Contents, const UnicodeString& Formula,
                               bool& Failed, bool Default);
  // Fixes and snaps the cell widths of a copied table row.
  virtual void AdjustRowColumnWidths(TParagraph* Row);
  virtual TZqCustomRTFControl* GetEditor() { return FEditor; }
  // The text of a calculated text object (ZqRTEReportEval.cpp).
  virtual void DoCALCObjectPaintEvent(TZqExTextObjectPaintCalcEventParams* Params);
  // Does nothing.
  virtual void ShowTemplate(bool yes) { (void)yes; }
  // A field's value by name, for the evaluator (ZqRTEReportEval.cpp).
  virtual UnicodeString ReadVariable(const UnicodeString& fname);
  // Builds the report; true. Failures raise; the Destination keeps what
  // was written and its report flags are reset.
  virtual bool Execute(bool InitPage);

  // Asks every engine of the Source to repaint.
  void Invalidate();
  TZqBand* GetBandForPar(TParagraph* Par) const { return ZqReportBand(Par); }
  // Page break requests on the top stack level (nothing without one).
  void PageBreakAtGroupEnd();
  void PagebreakAfterThisGroup();
  // A new empty paragraph right after the group paragraph at the Source's
  // cursor (the cursor goes there); nil when the cursor is in none.
  TParagraph* InsertParAtrEndOfGroup();

  // ------------------------------------------------------ state and lists
  // Own document properties, created with the merge.
  TZqRTFProps* RTFProps() const { return FRTFProps.get(); }
  // The top of the group stack; nil when empty.
  TZqTextCombineStack* Stack() const { return FLevels.empty() ? nullptr : FLevels.back().get(); }
  // Levels from the outermost (index 0) to the top.
  int32_t StackDepth() const { return static_cast<int32_t>(FLevels.size()); }
  TZqTextCombineStack* StackLevel(int32_t Index) const;
  // The template's body block taken by the last Execute.
  TZqRTFDataBlock* SourceText() const { return FSourceText; }
  // Starts at 10, one more with every Execute.
  int32_t RunNumber() const { return FRunNumber; }
  // Field objects whose formula failed in this run.
  std::vector<TZqTextObj*>& SuspendedFields() { return FSuspendedFields; }
  // The section opened by the last section start of the walk; nil at start.
  TZqRTFSectionProps* CurrentSectionProps() const { return FCurrentSectionProps; }
  // The next copied table row starts a new table.
  bool NeedNewTable = false;
  // Set by AddGroup.
  bool NoDefaultParagraph = false;
  // While a field or formula is processed: the field's attribute interface
  // and the top level's paragraph properties; nil otherwise.
  TZqStoredCharAttrInterface* MergeAttributes = nullptr;
  TZqTextStyle* MergeParagraph = nullptr;

  TZqBandManager* Bands() const { return FBands.get(); }
  void SetBands(const TZqBandProps* Value) { FBands->Assign(Value); }
  TZqReporterFieldsCollection* Fields() const { return FFields.get(); }
  void SetFields(const TZqReporterFieldsCollection* Value) { FFields->Assign(Value); }

  // Not owned; the merge lets go of an evaluator that is freed.
  TZqCustomEvalEngine* EvalEngine() const { return FEvalEngine; }
  void SetEvalEngine(TZqCustomEvalEngine* Value);
  TZqSuperMergeAutoEval UseEvalEngine;
  TZqSuperMergeOptions Options;
  TZqSuperMergeMode Mode = zqIgnorePageHeightMode;
  // Twips within which a copied row's cell borders snap to the row above.
  int32_t ColumnWidthSnapValue = 15;
  // Turns off header and footer bands used between data.
  bool SuppressAutomaticHeaderFooter = false;

  // Stored in the template's document variables "InitCode" and
  // "DataBases" when a Source is set; the merge runs neither.
  UnicodeString InitCode() const;
  void SetInitCode(const UnicodeString& Value);
  UnicodeString DataBases() const;
  void SetDataBases(const UnicodeString& Value);

  // ------------------------------------------------------------- events
  TNotifyEvent OnUserBreak;
  TZqAfterCopyParagraph AfterCopyParagraph;
  TZqOnPostProcessBandData OnPostProcessBandData;
  TZqPrepareBand OnPrepareHeader;
  TZqPrepareBand OnPrepareText;
  TZqPrepareBand OnPrepareFooter;
  TZqBeforeProcessGroupEvent BeforeProcessGroup;
  TZqAfterProcessGroupDataEvent AfterProcessGroupData;
  TZqAfterProcessGroupDataEvent AfterProcessGroup;
  TZqOnFinalizeGroupEvent OnFinalizeGroup;
  TZqMailMergeGetTextEvent OnMailMergeGetText;
  TNotifyEvent OnEnterBand;
  TNotifyEvent OnLeaveBand;
  // Fired with EnterBand and LeaveBand (for the band dialog).
  TNotifyEvent BandChangeNotifier;

  // --- template editing ---
  // Whether the Source's cursor paragraph or one of its ancestors has a
  // band of that alias (case ignored); true for an empty alias, false
  // without cursor paragraph.
  bool InsideGroup(const UnicodeString& GroupAliasName) const;
  // Template editing works on the Source at its cursor; a change moves the
  // cursor to the new mark, lays the Source out again and repaints it.

  // A band mark (header, data, footer), a group or a plain paragraph
  // (section) at the cursor; a new group takes the selected paragraphs.
  // InsideGroup tsTRUE puts it into the group at the cursor, tsFALSE after
  // the group. With PlusParagraph a new paragraph comes with it (a group's
  // child, else the next paragraph) and is the result. Raises "Source has
  // not been assigned" and "Source has no cursor".
  TParagraph* AddBand(TZqMrgStyle style, bool PlusParagraph, TThreeState InsideGroup);
  // Whether AddGroup can work in that mode at the cursor.
  bool AddGroupTest(TZqMrgGroupCreate mode) const;
  // A new group at the cursor, or around, at the start or at the end of the
  // group at the cursor; nil when there is nothing to do.
  TParagraph* AddGroup(TZqMrgGroupCreate mode, bool CreateEmptyPar);
  // Deletes the band mark or group at the cursor (a group's paragraphs
  // stay); always false.
  bool DeleteActive();
  // The table becomes a group with a header, a data and a footer band, each
  // with a table of one of its rows. Raises for anything but a table with
  // rows.
  TParagraph* ConvertTableIntoGroup(TParagraph* tablepar);
  // The body becomes a group; the header and footer blocks become header
  // and footer bands before and after it.
  TParagraph* ConvertLetterIntoTemplate();
  // A group of that alias with header, data and footer tables for the
  // fields ("name" or "name=title"; nil: the field lists of the alias).
  TParagraph* AddReportGroup(const UnicodeString& AliasName, const TZqAddReportGroupMode& Mode,
                             const TStrings* FieldList, const TZqTableAddCellEvent& CallBack,
                             int32_t RowCount);
  // The same with the fields as comma text.
  TParagraph* AddReportGroup(const UnicodeString& AliasName, const TZqAddReportGroupMode& Mode,
                             const UnicodeString& FieldList, const TZqTableAddCellEvent& CallBack,
                             int32_t RowCount);
  // The first group of the Source whose alias is that name (case ignored).
  TParagraph* FindGroup(const UnicodeString& GroupAliasName) const;
  // The first group of the Source whose GetPathStr is that path (case
  // ignored).
  TParagraph* FindGroupFromPath(const UnicodeString& GroupAliasPath) const;
  // The first band mark or group among the siblings from stargrouppar (nil:
  // the body's first paragraph; a group: its first child) of that kind and
  // page selection.
  TParagraph* FindBand(TZqMrgStyle Style, TZqMergeShowOptions ShowOpt,
                       TParagraph* stargrouppar) const;
  // The names of the groups at and above par, outermost first, joined by
  // "#"; unnamed innermost groups add nothing.
  UnicodeString GetPathStr(TParagraph* par) const;
  // --- end template editing ---

  // --- band marks ---
  // Draws the mark of a group or band paragraph of the template into r;
  // SetSourceDest and SetSource install it as the template's band painter.
  void PaintBand(TZqRTFDataCollectionBase* Sender, TZqRTFEngineBasis* Memo, TCanvas* toCanvas,
                 TParagraph* Par, RECT& r, TZqPaintBandMode PaintBandMode, uint64_t PaintModes);
  // The icon pictures "MRGSHOW", "MRGCOND" and "MRGCONDF" (nil for another
  // name or before start-up); made by the unit's start-up, freed by its
  // shut-down.
  static TBitmap* BandMarkPicture(const UnicodeString& Name);
  static void BandMarksStartup();
  static void BandMarksShutdown();
  // --- end band marks ---

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TZqReportWalk;
  // Clears the band painter and merge reference of the Source.
  void DetachSource();
  // Makes itself the Source's merge and band painter and writes its
  // document variables.
  void AttachSource();
  void AttachBandPainter();
  void FreeStack();
  TZqTextCombineStack* PushLevel();
  void PopLevel();

  TZqRTFDataCollection* FSource = nullptr;
  TZqRTFDataCollection* FDestination = nullptr;
  TZqCustomEvalEngine* FEvalEngine = nullptr;
  TZqCustomRTFControl* FEditor = nullptr;
  std::unique_ptr<TZqRTFProps> FRTFProps;
  std::unique_ptr<TZqBandManager> FBands;
  std::unique_ptr<TZqReporterFieldsCollection> FFields;
  std::vector<std::unique_ptr<TZqTextCombineStack>> FLevels;
  std::vector<TZqTextObj*> FSuspendedFields;
  TZqRTFDataBlock* FSourceText = nullptr;
  TZqRTFSectionProps* FCurrentSectionProps = nullptr;
  int32_t FRunNumber = 10;
  UnicodeString FInitCode;
  UnicodeString FDataBases;
};
