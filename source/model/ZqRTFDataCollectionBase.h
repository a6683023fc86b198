// The document: an ordered collection of text blocks (body, headers,
// footers, footnotes, loaded bodies, text-box texts) with everything that
// belongs to the whole document and not to one block: cursor, page layouts,
// default attributes, display attributes of special text, the engines that
// show it and its transactions. The shared document properties (fonts,
// colours, styles, attribute cache) are attached, not owned.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTEDefsTypes.h"
#include "source/model/ZqRTEUndoTypes.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataLoops.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFReportHooks.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqReferenceHolders.h"
#include "source/model/ZqUndoStack.h"

class TCharacterAttr;
class TZqAbstractRTFDataBlockFormatter;
class TZqLabelDef;
class TZqPrintParameter;
class TParagraph;
class TZqFont;
class TZqRTFExtraDataCollection;
class TZqRTFDataCursor;
class TZqVirtPage;
class TZqRTFProps;
class TZqObject;
class TZqTextObj;
class TZqOwnedCharAttrInterface;
class TZqTextStyle;
class TQuorvexUndoObject;
class TZqObjectEnv;

// Format options of a document. The order of these bits is this system's
// own; no stored file carries them.
enum TZqFormatOption : uint32_t {
  zqDisableAutosizeTables = 1u << 0,
  // A split at the end of a paragraph continues its borders (shading).
  zqAlwaysContinueBorderAfterCR = 1u << 1,
  zqAlwaysContinueShadingAfterCR = 1u << 2,
  // New paragraphs get no default paragraph style.
  zqNoDefaultParStyles = 1u << 3,
  // Cells do not inherit attributes from their rows and tables.
  zqDontInheritCellAttr = 1u << 4,
  // Span objects do not apply their styles to the text they enclose.
  zqDontUseSPANStyles = 1u << 5,
  // A line ended by a line break character is justified like a wrapped
  // line; with the second one the last line of a paragraph is, too.
  zqJustifySoftLinebreaks = 1u << 6,
  zqJustifyHardLinebreaks = 1u << 7,
  // Columns are never balanced.
  zqDisableBalancedColumns = 1u << 16,
  // Positioned objects may reach beyond the page edges.
  zqDontAdjustFloatingImagePosition = 1u << 17,
  // Mirrored margins start on even pages (book print).
  zqMarginMirrorBookPrint = 1u << 18,
  // The footer's room keeps at least the bottom margin and gets no extra
  // distance to the text.
  zqFooterMinimumDistanceToText = 1u << 19,
  // Paragraphs run from right to left.
  zqWriteRightToLeft = 1u << 20,
  // Bookmarks, hyperlinks and span styles show their code texts.
  zqShowBookmarkCodes = 1u << 8,
  zqShowHyperlinkCodes = 1u << 9,
  zqShowSPANCodes = 1u << 10,
  // Text of hidden special kinds is shown.
  zqShowInvisibleText = 1u << 11,
  // Line heights are 120 % of the font size, whatever the font's metrics.
  zqUseAbsoluteFontHeight = 1u << 12,
  // Page layout: a paragraph at the top of a page keeps its space before;
  // words break at hyphenation points; justified lines ended by the
  // paragraph end (a line break) are stretched too; cells get no minimum
  // padding.
  zqDontIgnoreSpacebeforeOnTopOfPage = 1u << 21,
  zqUseHyphenation = 1u << 22,
  zqNoMinimumCellPadding = 1u << 25,
  // Tabs beyond the right edge of the text area do not end the line.
  zqIgnboreAllTabsInPageMargin = 1u << 23,
  // Cells beyond the table's width keep their widths instead of being cut.
  zqDontClipCells = 1u << 24,
  // Adjacent tables are kept on one page; a kept table that does not fit
  // the rest of a page always starts a new one.
  zqKeepTogetherAdjacentTables = 1u << 26,
  zqKeepTogetherAlwaysNewPage = 1u << 27,
  // Rows show their indicator frame.
  zqTableRowIndicator = 1u << 28,
  // Images higher than half the page in headers and footers are fitted to
  // the page width.
  zqAllowFullWidthImagesInHeaderFooter = 1u << 29,
  // Paragraphs whose attribute NoWrap is set (the readers set it for text
  // marked not to wrap) keep their lines unbroken.
  zqAllow_ZqAT_NoWrap = 1u << 30,
};

// Extended format options of a document.
enum TZqFormatOptionEx : uint32_t {
  // Lines beyond the page height are not painted (no soft page breaks).
  zqfIgnoreSoftPagebreaks = 1u << 0,
  // Numbering follows the NumberMode of paragraphs and their base styles
  // instead of the numbering-style collection.
  zqfNumberingControlledByStyles = 1u << 1,
  // Hard page breaks are not reported by paragraphs.
  zqfIgnoreHardPagebreaks = 1u << 2,
  // Paragraphs whose whole text is hidden count as hidden.
  zqfHideParagraphWithHiddenText = 1u << 3,
  // Joining paragraphs of different styles is refused.
  zqfDontCombineDifferentStylePars = 1u << 4,
  // Right-to-left paragraphs mix in left-to-right text (digits are not the
  // only left-to-right characters).
  zqfMixRTLText = 1u << 5,
  // Images placed relative to a paragraph make it at least as tall.
  zqfKeepNUsesParImages = 1u << 6,
  // Text is measured at the screen resolution also when it is laid out for
  // the printer.
  zqfAlwaysFormatWithScreenRes = 1u << 7,
  // An unnumbered paragraph outside outlines ends a simple list: the next
  // list starts at 1 again.
  zqfAutoRestartSimpleNumbering = 1u << 8,
  // A simple list interrupted by other numbering continues its count.
  zqfSimpleNumberingPriorityOverOutlines = 1u << 9,
  // Page layout: sections restart page (footnote) numbers; a section of
  // another page size starts a new page; widows and orphans are avoided;
  // keep rules are ignored; text is centred vertically on its page.
  zqfSectionsRestartPageNumbers = 1u << 10,
  zqfSectionsRestartFootnoteNumbers = 1u << 11,
  zqfSectionsWithPagesizeStartNewPage = 1u << 12,
  zqfAvoidWidows = 1u << 13,
  zqfAvoidOrphans = 1u << 14,
  zqfIgnoreKeep = 1u << 15,
  zqfIgnoreKeepN = 1u << 16,
  zqfCenterOnPageVert = 1u << 17,
  zqfDisableJustifiedText = 1u << 18,
  zqfHideEmptyParElements = 1u << 19,
  zqfIgnoreSoftParagraphbreaks = 1u << 20,
  zqfRestartOutlineNumbersAfterRegularText = 1u << 21,
  zqfIgnorePropertyNumberStart = 1u << 22,
  // Embedded objects are owned by the shared document properties.
  zqfStoreZqObjectsInRTFDataProps = 1u << 23,
  // Minimum and maximum row heights of tables are not applied.
  zqfIgnoreMinimumRowheight = 1u << 24,
  zqfIgnoreMaximumRowheight = 1u << 25,
  // An empty header still takes its room above the text.
  zqfDontIgnoreEmptyHeader = 1u << 26,
  // A footer's trailing empty paragraphs take no room.
  zqfIgnoreTrailingEmptyParAtFooter = 1u << 27,
  // Tables, rows and borders add no padding of their own.
  zqDontUseTablePadding = 1u << 28,
  zqDontUseRowPadding = 1u << 29,
  zqDontUseBorderPadding = 1u << 30,
  // Line heights leave out the fonts' external leading.
  zqDontAddExternalFontLeading = 1u << 31,
};

// Second set of extended format options.
enum TZqFormatOptionEx2 : uint32_t {
  zqfNewKeepNSupport = 1u << 0,
  // Block elements of markup load as nested paragraphs, which inherit their
  // alignment from their parents.
  zqUseDIVTree = 1u << 1,
  // Code objects take the paragraph style of their name.
  zqfCodeObjectCheckParStyles = 1u << 2,
  // Page layout: outline paragraphs keep with the next lines; keep with
  // next goes on through tables; lines overflowing a row with a maximum
  // height stay visible; paragraphs are indented by their depth.
  zqfKeepOutlineWithNext = 1u << 3,
  zqfDontIgnoreKeepNInTable = 1u << 4,
  zqfDontHideOverflowLinesInTableCells = 1u << 5,
  zqfXMLOutlineMode = 1u << 6,
  // Runs of left-to-right text are measured as a whole.
  zqfUseKerning = 1u << 7,
  // Code objects show as XML tags with their names.
  zqfCodeObjectAsXMLTags = 1u << 8,
  // Text-protection objects show their code texts.
  zqfShowProtectionObjects = 1u << 9,
  // Tabs: a first tab does not jump to the hanging indent; a tab at the
  // start of any line does.
  zqfDontTabToIndentFirst = 1u << 10,
  zqfHangingIndentWithTab = 1u << 11,
  // Tables: kept inside the text area; never broken over pages; rows never
  // broken; header and footer rows not repeated (the second header row
  // not repeated); footer rows at the bottom of the text area; the first
  // or second header row hidden where the table starts, the footer row
  // where it ends; an empty paragraph between adjacent tables.
  zqfKeepTablesInTextArea = 1u << 12,
  zqfDontBreakTables = 1u << 13,
  zqfDontBreakTableRows = 1u << 14,
  zqfNoTableHeaderRows = 1u << 15,
  zqfNoTableFooterRows = 1u << 16,
  zqfNoSecondTableHeaderRows = 1u << 17,
  zqfAlignTableFootersAtBottom = 1u << 18,
  zqfHideFirstTableHeaderRowAtStart = 1u << 19,
  zqfHideSecondTableHeaderRowAtStart = 1u << 20,
  zqfHideTableFooterRowAtEnd = 1u << 21,
  zqfAlwaysGenerateParBetweenTables = 1u << 22,
  // Cells: vertical alignment is not applied; numbering restarts in every
  // cell; no automatic decimal tab.
  zqfIgnoreVertAlignment = 1u << 23,
  zqfNestedNumberingInTableCells = 1u << 24,
  zqfNoAutoDecTabInTable = 1u << 25,
  // Floating images of hidden paragraphs are placed; a paragraph above a
  // nested table is not hidden.
  zqfUseFloatingImagesOfHiddenParagraph = 1u << 26,
  zqfDontHideParAboveNestedTable = 1u << 27,
};

// View options of a document (FRTFViewOptions).
enum TZqRTFViewOption : uint32_t {
  // Date and time fields keep the text of their last evaluation.
  zqLockDATEandTIME = 1u << 0,
};

// Where the layout of a page is asked for: the values a measuring hook may
// change (twips). Passed to the engines with notification 1018.
class TZqMeasurePageParam : public TObject {
public:
  TZqVirtPage* RTFpage = nullptr;
  int32_t pagenr = 0;
  int32_t WidthTW = 0;
  int32_t HeightTW = 0;
  int32_t marginleft = 0;
  int32_t margintop = 0;
  int32_t marginright = 0;
  int32_t marginbottom = 0;
  int32_t ColCount = 0;
  int32_t colmargin = 0;
  int32_t colmode = 0;
  int32_t colflags = 0;
  // Set by whoever changed a value.
  bool changed = false;
  // Set with changed when the change must not trigger the re-measuring of
  // the block.
  bool InternalChanged = false;
};

// How AppendAsSection treats the page break before the new section.
enum TZqAppendAsSectionOption : uint8_t { zqDontSetPageBreak, zqRemovePageBreak };
using TZqAppendAsSectionOptions = TSet<TZqAppendAsSectionOption, zqRemovePageBreak>;

// How embedded objects are written to RTF.
enum TZqObjectWriteRTFModeGlobal : uint8_t {
  wobStandard,
  wobRTF,
  wobStandardAndRTF,
  wobDontSaveImages,
  wobStandardNoBinary,
  wobRTFNoBinary
};

// Layout as a web page.
enum TZqAsWebpageOption : uint8_t { zqFormatAsWebpage, zqNoMinimumWidth, zqNoMinimumHeight };
using TZqAsWebpageOptions = TSet<TZqAsWebpageOption, zqNoMinimumHeight>;

// Flags the engines share through the document.
struct TZqRTFEngineParams {
  int32_t Resizing = 100;
  bool NeedRepaint = false;
  bool AbortMerge = false;
  bool AbortPrint = false;
  bool AbortLoop = false;
  bool NeedReformat = false;
};

class TZqRTFDataCollectionBase;

// Progress and warnings: a code, a text and the milliseconds since the
// previous status.
using TZqRTFDataCollectionStatus = std::function<void(
    TZqRTFDataCollectionBase* Sender, int32_t Code, const UnicodeString& Msg, uint32_t aTime)>;
// May refuse the deletion of a paragraph.
using TZqCheckParagraphDeletionEvent = std::function<void(
    TZqRTFDataCollectionBase* Sender, TParagraph* Par, TZqParagraphType ParType, bool& MayDelete)>;
// Chooses the header or footer of a page itself (PageNr counts from 1):
// UseThis makes SpecialText the answer; SpecialText alone is a fallback.
using TZqGetSpecialTextEvent = std::function<void(
    TZqRTFDataCollectionBase* Sender, TParagraph* Par, int32_t posinpar, int32_t PageNr,
    TZqPagePropertyKind Kind, bool& IsLastPage, bool& UseThis, TZqRTFDataBlock*& SpecialText)>;
// May change or replace the style made for a markup tag.
using TZqRequestStyleEvent = std::function<void(
    TZqRTFDataCollectionBase* Sender, TZqRTFProps* RTFProps, const UnicodeString& StyleName,
    int32_t NumberLevel, std::unique_ptr<TZqTextStyle>& Style)>;
using TZqBeforeFormatTableEvent = std::function<void(TZqRTFDataCollectionBase* RTFData,
                                                     TParagraph* tablepar, bool& KeepTogether)>;
using TZqBeforeFormatTableRowEvent = std::function<void(
    TZqRTFDataCollectionBase* RTFData, TParagraph* tablerow, bool& KeepRowTogether)>;
// A hook that may change the layout of a page (sets Param.changed).
using TZqMeasurePageEvent =
    std::function<void(TZqRTFDataCollectionBase* Sender, TZqMeasurePageParam& Param)>;

class TZqDataSetAbstractAdapter;
class TZqGridUpdateClientRows;
enum TZqGridUpdateProcessRowState : uint8_t;
// Asked for the adapter of a grid table's data set (ZqDataSetAdapter.h).
using TZqGridUpdateGetDataAdapter = std::function<void(
    TZqRTFDataCollectionBase* Sender, const UnicodeString& DataSetName,
    TZqDataSetAbstractAdapter*& adapter, TParagraph* Grid, TParagraph* Row, TParagraph* Cell,
    TParagraph* Template, const TZqGridUpdateModes& mode)>;
// Follows the rows a grid update makes.
using TZqGridUpdateProcessRow = std::function<void(
    TZqRTFDataCollectionBase* Sender, TZqGridUpdateProcessRowState State,
    const TZqGridUpdateModes& mode, TParagraph* Grid, const UnicodeString& DatasetName,
    const UnicodeString& MasterName, TZqGridUpdateClientRows* Client)>;

class TZqRTFDataCollectionBase : public TObject {
public:
  // Attaches to the properties (none: attach later with SetRTFProps); the
  // properties are not owned.
  explicit TZqRTFDataCollectionBase(TZqRTFProps* props = nullptr);
  ~TZqRTFDataCollectionBase() override;
  TZqRTFDataCollectionBase(const TZqRTFDataCollectionBase&) = delete;
  TZqRTFDataCollectionBase& operator=(const TZqRTFDataCollectionBase&) = delete;

  // ------------------------------------------------ virtual operations
  // Nesting changes; the outermost EndUpdate asks for a new layout.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  // Offers the layout of a page that the formatter starts to the measuring
  // hooks and then to the engines (1018); copies back what they changed.
  virtual void MeasurePage(TZqVirtPage* page, int32_t pagenr, int32_t& WidthTW, int32_t& HeightTW,
                           int32_t& marginleft, int32_t& margintop, int32_t& marginright,
                           int32_t& marginbottom, int32_t& ColCount, int32_t& colflags);
  // Paints the label of a report band through the installed band painter.
  virtual void PaintBand(TZqRTFEngineBasis* Memo, TCanvas* toCanvas, TParagraph* Par, RECT& r,
                         TZqPaintBandMode PaintBandMode, uint64_t PaintModes);
  virtual bool PaintBandHandled() const { return static_cast<bool>(InternalPaintBand); }
  // Reports progress; an empty text only restarts the clock.
  virtual void StatusMsg(int32_t Code, const UnicodeString& Msg);
  virtual void DoBeforeFormatTable(TParagraph* tablepar, bool& KeepTogether);
  virtual void DoBeforeFormatTableRow(TParagraph* tablerow, bool& KeepRowTogether);
  // The cursor entered (left) a report band paragraph; nothing here.
  virtual void InternalEnterBand(TParagraph* Par) { (void)Par; }
  virtual void InternalLeaveBand(TParagraph* Par) { (void)Par; }

  // ------------------------------------------------------------ blocks
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TZqRTFDataBlock* GetItem(int32_t index) const;
  // Copies the paragraphs of x into the block at index.
  void SetItem(int32_t index, const TZqRTFDataBlock* x);
  // A new block of that kind, range and name (announced with 1031).
  TZqRTFDataBlock* Append(TZqPagePropertyKind Kind, TZqPagePropertyRange Range,
                          const UnicodeString& Name);
  // The first block of that kind, range (ignored for the body), section
  // and name (ignoring case; "*" matches any name).
  TZqRTFDataBlock* Find(TZqPagePropertyKind Kind, TZqPagePropertyRange Range,
                        int32_t UsedForSectionID, const UnicodeString& Name);
  TZqRTFDataBlock* FindSpecialTextRange(TZqPagePropertyRange Range, TZqPagePropertyKind Kind,
                                        int32_t UsedForSectionID, const UnicodeString& Name) {
    return Find(Kind, Range, UsedForSectionID, Name);
  }
  // The block of section 0, made when missing; the unnamed body block
  // becomes the body.
  TZqRTFDataBlock* Get(TZqPagePropertyKind Kind, TZqPagePropertyRange Range,
                       const UnicodeString& Name);
  // The same in a section; a new block gets the section id.
  TZqRTFDataBlock* Get(TZqPagePropertyKind Kind, TZqPagePropertyRange Range,
                       const UnicodeString& Name, int32_t UsedForSectionID);
  // Kind, range and section compared exactly, names ignored; a missing
  // block is made without a new layout.
  TZqRTFDataBlock* Get(TZqPagePropertyKind Kind, TZqPagePropertyRange Range,
                       int32_t UsedForSectionID);
  TZqRTFDataBlock* FindAny(const TZqPagePropertyKinds& Kinds, const TZqPagePropertyRanges& Ranges);
  TZqRTFDataBlock* FindAnyName(const UnicodeString& Name);
  TZqRTFDataBlock* FindItemID(int32_t id) const;
  // The body block once Get found or made it.
  TZqRTFDataBlock* Body() const { return FBody; }
  void SetBody(TZqRTFDataBlock* block) { FBody = block; }
  bool HasSpecialTextForLastPage() const;
  // Every body, header and footer block is empty.
  bool Empty() const;
  void DeleteText(TZqPagePropertyKind Kind, TZqPagePropertyRange Range, int32_t UsedForSectionID);
  void DeleteTexts(int32_t UsedForSectionID);
  void DeleteTexts(TZqPagePropertyKind Kind, int32_t UsedForSectionID);
  // Frees one block of this document.
  void DeleteRTFData(TZqRTFDataBlock* Block);
  bool Verify(const TZqRTFDataBlock* Block) const;
  bool VerifyPar(const TParagraph* Par) const;
  // Position of a block among the items, -1 when not owned here.
  int32_t IndexOfBlock(const TZqRTFDataBlock* block) const;
  // Shows the body (1009) and puts the cursor into it.
  void SelectBody();
  // PreStr followed by one more than the highest number that follows
  // PreStr in the names of the blocks of that kind.
  UnicodeString UniqueName(TZqPagePropertyKind Kind, const UnicodeString& PreStr) const;
  TParagraph* FirstPar() const;
  TParagraph* FirstBodyPar() const;
  TParagraph* FindParByName(const UnicodeString& Name, TZqRTFDataBlock* StartWith = nullptr,
                            bool use_zqat_parname = false,
                            const TZqParagraphTypes& AndTypeIn = TZqParagraphTypes{zqIsSTDPar});
  TParagraph* FindTableByName(const UnicodeString& Name, TZqRTFDataBlock* StartWith = nullptr);
  TParagraph* FindParWithText(const UnicodeString& findtext, TZqRTFDataBlock* StartWith = nullptr);

  // Class-name table, numbered from 1 (0: no name).
  int32_t GetAClassNr(const UnicodeString& aClassName);
  UnicodeString GetAClassName(int32_t nr) const;

  // ------------------------------------------------------ transactions
  // Blocks made until the commit or rollback carry the transaction id.
  void TransactionStart();
  void TransactionCommit(bool DeleteOldHeaderFooter, bool DeleteNewHeaderFooter);
  // Frees every block the transaction made.
  void TransactionRollback();
  bool InTransaction() const { return FInTransaction; }
  int32_t TransactionID() const { return FTransactionID; }

  // ------------------------------------------------ sections and pages
  TTextHeader& Header() { return FHeader; }
  const TTextHeader& Header() const { return FHeader; }
  // Section layouts by id; id 0 and below is the default layout; a
  // missing id is made.
  TZqRTFSectionProps* GetSectionProps(int32_t id);
  TZqRTFSectionProps* AddSectionProps();
  void DeleteSectionProps(int32_t id);
  // Every paragraph leaves its section; the sections go.
  void ClearSectionProps();
  TZqRTFSectionProps* GetSectionProperty(int32_t Index) const;
  int32_t SectionPropertyCount() const { return static_cast<int32_t>(FSectionProperties.size()); }
  int32_t LastSectionID() const { return FLastSectionID; }
  // The layout of the body page of a paragraph, or of a page index.
  TZqRTFSectionProps* GetPageProps(const TParagraph* Par);
  TZqRTFSectionProps* GetPageProps(int32_t pagenr);
  TZqRTFSectionProps* GetCurrPageProps();
  // The layout of the page the cursor is on, as laid out.
  TZqRTFSectionProps* GetLogicalPageProps();
  bool HasLandscapeSections() const;
  int32_t NewSectionIDInReformat() const { return FNewSectionIDInReformat; }
  // 0 while the document is laid out as a label sheet.
  void SetNewSectionIDInReformat(int32_t value);
  // The header or footer block for a page (pagenr from 0).
  TZqRTFDataBlock* FindSpecialText(TParagraph* CurrentFormatPar, int32_t CurrentFormatPosInPar,
                                   int32_t pagenr, TZqPagePropertyKind Kind, bool LastPage,
                                   bool HideTextOnLastPage, int32_t UsedForSectionID);
  bool ManualHFChange() const { return FManualHFChange; }
  // Appends the body of another document as a new section of this one.
  TZqRTFSectionProps* AppendAsSection(TZqRTFDataCollectionBase* FromCollection,
                                      const TZqAppendAsSectionOptions& Options);

  // ------------------------------------------------------------ engines
  // Delivers a notification (codes 1000 to 1043) to every attached engine
  // but exceptFor, in list order.
  void BroadcastToEngines(int32_t code, TObject* param = nullptr,
                          const IZqRTFEngine* exceptFor = nullptr);
  void SetRTFEngine(IZqRTFEngine* Engine, bool Attach);
  // The working engine, else the cursor's, else the first attached one.
  IZqRTFEngine* RTFEngine() const;
  IZqRTFEngine* WorkRTFEngine() const { return FWorkRTFEngine; }
  void SetWorkRTFEngine(IZqRTFEngine* engine) { FWorkRTFEngine = engine; }
  const TZqRTFEngineList& RTFEngines() const { return FRTFEngines; }
  // A new layout: 1024 (initialise) or 1006, then 1000.
  void ReformatAll(bool initializeAll);
  // Lays out the pages that quick layouts left for later in block (nil:
  // in every block that has some), up to ToPage (MaxInt: to the end; a
  // layout that stops there leaves the pages behind it), and tells the
  // engines (zqnLayoutRestStep). True when there were pages left.
  bool LayOutPagesLeft(TZqRTFDataBlock* block = nullptr, int32_t ToPage = MaxInt);
  bool NeedsReformat() const { return RTFEngineParams.NeedReformat; }
  void NeedReformat(bool value) { RTFEngineParams.NeedReformat = value; }
  // Sets where the properties measure text and lays out every document
  // attached to them again (unless DoNotReformat).
  void UpdateReformatMode(bool FormatToPrinter, bool DoNotReformat);
  void UpdateReformatMode();

  // ---------------------------------------------------------- properties
  TZqRTFProps* RTFProps() const { return FRTFProps; }
  // Detaches from the former properties and attaches to these.
  void SetRTFProps(TZqRTFProps* props);
  // Properties of the document's own, made when missing, and attached.
  TZqRTFProps* MakeRTFProps();
  // The container's usage bit in its properties (0: no free slot).
  uint32_t InRTFProps() const { return FInRTFProps; }
  // The attributes of new text, and of plain text.
  TZqOwnedCharAttrInterface* DefaultAttr() const { return FDefaultAttr.get(); }
  TZqOwnedCharAttrInterface* ANSITextAttr() const { return FANSITextAttr.get(); }
  TZqFont* DefaultFont() const { return FDefaultFont.get(); }
  // How a kind of special text is shown (nil for the kinds without a
  // record of the document).
  TCharacterAttr* SpecialTextAttr(TZqSpecialCharacterAttrKind kind) const;
  // The document variables and named data blocks.
  TZqRTFExtraDataCollection* RTFVariables() const { return FRTFVariables.get(); }
  // A new style for a markup tag name, with the tag's usual spacing, size
  // and numbering; the caller owns it.
  std::unique_ptr<TZqTextStyle> RequestStyle(const UnicodeString& StyleName, int32_t NumberLevel);
  bool MayDeletePar(TParagraph* Par, TZqParagraphType ParType);

  uint32_t FormatOptions() const { return FFormatOptions; }
  void SetFormatOptions(uint32_t options) { FFormatOptions = options; }
  uint32_t FormatOptionsEx() const { return FFormatOptionsEx; }
  void SetFormatOptionsEx(uint32_t options) { FFormatOptionsEx = options; }
  uint32_t FormatOptionsEx2() const { return FFormatOptionsEx2; }
  void SetFormatOptionsEx2(uint32_t options) { FFormatOptionsEx2 = options; }

  // ---------------------------------------------------- whole document
  // Copies another document: blocks, paragraphs and page layouts.
  void Assign(const TZqRTFDataCollectionBase* Source);
  // Frees every block; with styles the styles and attribute caches of the
  // properties are reset (variables flagged to stay are kept), with
  // PageInfo the default layout too.
  void Clear(bool styles, bool PageInfo, TZqRTFProps* NewRTFProps = nullptr);
  // ------------------------------------------------------ change record
  // The document counts the changes of its content. Every change moves the
  // count to a value it never had before; undo and redo put back the value
  // of the state they restore. The document is modified while its count
  // differs from the count at the last save or load, so a step taken back
  // to the state saved leaves it unmarked.
  bool Modified() const { return FChangeCount != FSavedChangeCount; }
  // False: the present state is the one saved. True: a change the
  // document keeps no record of (a style sheet rewritten by a dialog) moves
  // the count.
  void SetModified(bool value);
  int64_t ChangeCount() const { return FChangeCount; }
  // A change of the content: the count moves, the cursor's editor hears of
  // it.
  void NoteChange();
  // An editor's word that its command changed the text. Within a step the
  // step decides when it closes: by its records where it has them (a
  // step whose records all match the present changed nothing), else by
  // this word. Outside a step the count moves at once.
  void ReportChange();
  int32_t Locked() const { return FLocked; }
  int32_t UpdateCount() const { return FUpdateCount; }
  // Set while the engines are not to announce a changed visible area.
  bool _LockFocusValues = false;

  TZqRTFDataCursor* Cursor() const { return FCursor.get(); }
  TZqObjectEnv* ObjectEnv();

  // ------------------------------ walks, code location, calculated values
  // Defined in ZqRTFDataCollectionLoops.cpp. The walks go from the last
  // block to the first (or only OnlyFromDataBlock).
  int32_t LoopAllPar(TObject* param, const TZqLoopAllParCallback& CallBack,
                     TZqRTFDataBlock* OnlyFromDataBlock = nullptr);
  // Answers the number of calls.
  int32_t LoopAllObj(TObject* param, const TZqLoopAllObjCallback& CallBack,
                     TZqRTFDataBlock* OnlyFromDataBlock = nullptr);
  bool CodeLocate(TParagraph*& ResultPar, int32_t& ResultPosInPar, const UnicodeString& aName,
                  TZqTextObjType Code, const TZqTextObjModes& CmpModes,
                  const TZqCodeLocateOptions& LocateOptions, const UnicodeString& CmpStr2 = {});
  bool CodeSelect(const UnicodeString& aName, TZqTextObjType Code, bool OnlyText,
                  bool StopAtParEnd, const TZqCodeLocateOptions& LocateOptions);
  void ListNamesAndCommands(const TZqGetCellCommandNamesMode& Mode, TStrings& List);
  bool RecalcText(bool pars, bool fields);
  double GetParValue(TParagraph* Par, bool& Ok);
  double GetLeftParValue(int32_t N);
  double GetPreviousRowValue(int32_t N);
  double GetNamedCalcParValue(const UnicodeString& vname, int32_t& Count);
  double GetNamedCalcParValueOnPage(const UnicodeString& vname, int32_t& Count,
                                    int32_t OnThisPageNr);
  double GetNamedParValue(const UnicodeString& vname, int32_t& Count);
  int32_t FVarCellCount = 0;
  bool FGetCellValueError = false;
  // The label sheet definition and the print settings (owned).
  TZqLabelDef* LabelDef() const { return FLabelDef.get(); }
  TZqPrintParameter* PrintParameter() const { return FPrintParameter.get(); }
  // Whatever keeps pointers into this document's paragraphs, text objects
  // and blocks (see ZqReferenceHolders.h).
  TZqReferenceHolders& ReferenceHolders() { return FReferenceHolders; }
  // Tables found by the last layout.
  std::vector<TParagraph*>& TableList() { return FTableList; }
  int32_t TableCount() const { return static_cast<int32_t>(FTableList.size()); }
  TParagraph* GetTable(int32_t Index) const;
  // Embedded objects referenced by the text objects of this document.
  std::vector<TZqObject*>& ReferencedObjects() { return FReferencedObjects; }
  // Frees the referenced objects that may go (MayFree) and empties the
  // list.
  void ClearAllZqObjects();
  // The shared properties' objects forget this document (it goes away).
  void ForgetSharedObjects();
  // Whether the object is referenced here or by the shared properties.
  bool VerifyZqObject(const TZqObject* Obj) const;
  // The first referenced object (here, then in the properties) whose
  // stream or file name is FileName (case ignored).
  bool LocateZqObject(TZqObject*& Obj, const UnicodeString& FileName) const;
  // Text objects embedding Obj (with Mode: only those sharing a mode bit
  // with it) take the object's natural size.
  void UpdateObjWidths(TZqObject* Obj, uint32_t Mode);
  // Counter behind the "_AUTO_n" names of embedded objects.
  int32_t ZqAutoNameNr = 0;
  // The PDF export's run number (0 until an export sets it) and its image
  // counter.
  uint32_t ZqPDFRun = 0;
  int32_t ImageEmbedNr = 0;
  // JPEG images are re-encoded for PDF instead of passed through.
  bool ZqPDFReencodeJPEG = false;
  // Asked to load the data of a linked object.
  std::function<void(TZqObject* Obj, const UnicodeString& StreamName, bool& Done)>
      FOnTextObjectLoadStream;
  // Objects deleted lately; kept only to be recognised, never dereferenced.
  std::vector<const TZqTextObj*>& LatelyDeletedObjects() { return FLatelyDeletedObjects; }
  // Extra blocks made while a report is written into this document.
  std::vector<TZqRTFDataBlock*>& ReportRTFDataList() { return FReportRTFDataList; }
  // The next number in which frames of blocks are first placed on pages.
  int32_t NextDisplayOrder() { return ++FCurrentDisplayOrder; }
  // A full layout numbers the frames afresh.
  void ResetDisplayOrder() { FCurrentDisplayOrder = 0; }

  // ------------------------------------------------- loading and saving
  // Defined with the loaders. Format strings are a name ("AUTO": choose)
  // with options ("RTF-option1,-option2"), optionally behind a locator
  // "X:name=" that restricts the load or save to a named paragraph (@) or
  // the text between a pair of objects.
  virtual TZqReaderWriterClass GetReaderClass(TStream& Source, const UnicodeString& aTextLoadFormat,
                                              const UnicodeString& FFileExtension);
  virtual TZqReaderWriterClass GetWriterClass(const UnicodeString& aTextSaveFormat,
                                              const UnicodeString& FFileExtension);
  // Loads as new text or, with InsertText, at the cursor; true when text
  // was loaded. A failing reader leaves the document and the cursor as
  // they were and passes the failure on.
  bool LoadFromStream(TStream& Source, bool InsertText, const UnicodeString& FormatName,
                      bool SplitPar, TZqCustomTextReader* Reader,
                      const UnicodeString& FilenameAndPath, const UnicodeString& FFileExtension,
                      const UnicodeString& FTextLoadFormat, uint32_t FLoadOptions,
                      uint32_t FLoadHTMLOptions, uint32_t FCustomLoadOptions,
                      TZqRTFDataBlock* FDisplayedText, const TZqIOAfterLoadWithReader& AfterLoadEvent,
                      TObject* ParamObj);
  bool LoadFromStream(TStream& Source, const UnicodeString& FormatName, bool InsertText);
  bool LoadFromFile(const UnicodeString& FileName, const UnicodeString& FormatName,
                    bool InsertText);
  bool SetANSIString(const AnsiString& Text);
  AnsiString AsANSIString(const UnicodeString& FormatName);
  // Runs a prepared reader; the loaded block is not yet part of the text.
  TZqRTFDataBlock* LoadFromStreamWithReader(TStream& Stream, TZqCustomTextReader* Reader,
                                            const TZqIOAfterLoadWithReader& AfterLoadEvent,
                                            bool persistent, bool OnlyBody);
  // A new free-standing block (kind zqIsOwnerSelected) read from Source;
  // nil when no reader fits or nothing was read.
  TZqRTFDataBlock* LoadRTFDataBlock(TStream& Source, const UnicodeString& FormatName,
                                    const UnicodeString& FilenameAndPath, uint32_t FirstCharAttr);
  // Moves the paragraphs of a loaded block into Dest at a position; the
  // loaded block is freed. Answers the paragraph where the inserted text
  // ends (nil when the cursor need not move).
  TParagraph* InsertRTFData(TZqRTFDataBlock* Source, TZqRTFDataBlock* Dest, TParagraph* DestPar,
                            int32_t DestPosInPar, int32_t& LastPosInPar, bool SplitDestPar,
                            bool UseFirstLoadedParProps);
  bool SaveToStream(TZqRTFDataBlock* FDisplayedText, TStream& Destination,
                    const UnicodeString& FormatName, const UnicodeString& FFileExtension,
                    uint32_t FStoreOptions, uint32_t FHTMLStoreOptions);
  bool SaveToStream(TStream& Stream, const UnicodeString& FormatName);
  bool SaveSelectionToStream(TZqRTFDataBlock* FDisplayedText, TStream& Destination,
                             const UnicodeString& FormatName, const UnicodeString& FFileExtension,
                             uint32_t FStoreOptions, uint32_t FHTMLStoreOptions);
  bool SaveSectionToStream(TParagraph* spar, TParagraph* epar, int32_t spos, int32_t epos,
                           TStream& Destination, const UnicodeString& FormatName,
                           const UnicodeString& FFileExtension);
  // The 8-bit contents of a linked resource such as a style sheet; empty
  // when it is missing.
  virtual AnsiString RequestHTTPString(TZqCustomTextReader* Reader, const UnicodeString& LoadPath,
                                       const UnicodeString& url);
  virtual void HTTPPrepareURL(const UnicodeString& url, const UnicodeString& LoadPath,
                              UnicodeString& Result);
  // Loads the picture of an image text object: an embedded element of the
  // reader, the hooks, else a local file relative to the load path. True
  // when the picture was provided.
  virtual bool RequestHTTPImage(TZqCustomTextReader* Reader, const UnicodeString& LoadPath,
                                const UnicodeString& url, TZqTextObj* TextObject);
  TZqRequestHTTPImageEvent InternOnRequestHTTPImage;
  TZqRequestHTTPImageEvent FOnRequestHTTPImage;
  // Asked by writers before an image is saved: the writer's current image
  // name is cleared, the internal hook may set DontSave (then the public
  // event is not asked), the public event may set it too; a name the
  // writer holds afterwards comes back as embed_image_name.
  virtual void PrepareImageforSaving(TZqCustomTextWriter* Writer, TZqTextObj* TextObject,
                                     bool& DontSave, UnicodeString& embed_image_name);
  // Told by writers after an image was saved: the internal hook, then the
  // public event.
  virtual void DoAfterImageSaving(TZqCustomTextWriter* Writer, TZqTextObj* TextObject);
  // Told the file name of every image a writer lists ("-listimages,");
  // nothing here.
  virtual void ListAttachedImages(TZqCustomTextWriter* Writer, TZqTextObj* TextObject,
                                  const UnicodeString& Name) {
    (void)Writer;
    (void)TextObject;
    (void)Name;
  }
  using TZqPrepareImageforSavingEvent =
      std::function<void(TZqRTFDataCollectionBase* RTFData, TZqCustomTextWriter* Writer,
                         TZqTextObj* TextObject, bool& DontSave)>;
  using TZqAfterImageSavingEvent = std::function<void(
      TZqRTFDataCollectionBase* RTFData, TZqCustomTextWriter* Writer, TZqTextObj* TextObject)>;
  TZqPrepareImageforSavingEvent InternOnPrepareImageforSaving;
  TZqPrepareImageforSavingEvent FOnPrepareImageforSaving;
  TZqAfterImageSavingEvent InternAfterImageSaving;
  TZqAfterImageSavingEvent FAfterImageSaving;
  TZqIOLoadWithReader FBeforeLoadFromStream;
  TZqIOAfterLoadWithReader FAfterLoadFromStream;
  TZqIOSaveWithWriter FBeforeSaveToStream;
  TZqRequestHTTPStringEvent InternOnRequestHTTPString;
  TZqRequestHTTPStringEvent FOnRequestHTTPString;

  // Records one undo snapshot of a paragraph before it changes. Only
  // paragraphs are recorded; other stores record nothing.
  void UndoBufferSaveTo(TZqTextStyle* aStyle, TZqUndoType typ, TZqUndoKind kind,
                        int32_t posinpar = -1, bool saveInRedoBuffer = false);
  // ------------------------------------------------------------- undo
  // Defined with the document undo records.
  // The shared stack when one is set, else the own one (made on first use).
  TZqUndoStack* UndoStack();
  void SetGlobalUndoStack(TZqUndoStack* stack);
  TZqUndoStack* GlobalUndoStack() const { return FGlobalUndoStack; }
  bool Undo();
  bool Redo();
  bool CanUndo();
  bool CanRedo();
  void UndoDisable();
  void UndoEnable();
  void UndoLock(bool Mode);
  void UndoStreamStart(TZqUndoKind Kind);
  void UndoStreamEnd();
  void UndoStoreComplete();
  void UndoBufferSaveCurrentTable(TZqUndoKind Kind);
  void NewUndolevel();
  void AlwaysNewUndolevel();
  // Groups the records of one user step into one undo level; EndUndolevel
  // answers whether a level is still open.
  void StartUndolevel();
  bool EndUndolevel();
  // One user command (a key, a click, a drop, a menu item, a toolbar or
  // dialog command) as one undo step: opened where commands are dispatched,
  // nested opens join the open one. When the step closes, a step whose
  // records all match the present changed nothing and is dropped.
  void BeginCommandStep();
  void EndCommandStep();
  bool InCommandStep() const { return FCommandSteps > 0; }
  // Whether the editor of the cursor records undo (its edit options).
  bool CursorRecordsUndo();
  void UndoChange();
  void UndoClear();
  TZqUndoKind UndoKind();
  bool UndoLocked() const { return FUndoLocked; }
  int32_t UndoLockCount() const { return FUndoLockCount; }
  int32_t UndoLevel() const { return FUndoLevel; }
  bool InUndo() const { return FInUNDO; }
  bool InRedo() const { return FInRedo; }
  bool InSaveForRedo() const { return FInSaveForRedo; }
  void SetInSaveForRedo(bool value) { FInSaveForRedo = value; }
  bool InsertedSomething() const { return FInsertedSomething; }
  void SetInsertedSomething(bool value) { FInsertedSomething = value; }
  bool UndoMustReformat() const { return FUndoMustReformat; }
  void SetUndoMustReformat(bool value) { FUndoMustReformat = value; }
  bool UndoIgnoreLastStreamTime() const { return FUndoIgnoreLastStreamTime; }
  // Redo recording on.
  bool ActivateRedo = true;
  std::function<void(TObject* Sender, TZqUndoStack* Stack)> FOnUndoChange;
  std::function<void(TZqRTFDataCollectionBase* Sender, TParagraph* Par, int32_t CP,
                     TQuorvexUndoObject* UndoObject)>
      FAfterApplyUndoObject;

  // ----------------------------------------------------- events and hooks
  TZqGridUpdateGetDataAdapter FOnGridUpdateGetDataAdapter;
  TZqGridUpdateProcessRow FOnGridUpdateProcessRow;
  // Called with the container, the changed paragraph and its text box.
  std::function<void(TZqRTFDataCollectionBase* Sender, TParagraph* Par, TParagraph* TextBoxPar)>
      FAfterChangeTextBoxPar;
  // Asked before the cursor moves into a block; Abort keeps it where it is.
  std::function<void(TZqRTFDataCollectionBase* Sender, TZqRTFDataBlock* Block, bool& Abort)>
      FBeforeEditRTFBlock;
  TZqCheckParagraphDeletionEvent FOnCheckParagraphDeletion;
  TZqGetSpecialTextEvent FOnGetSpecialText;
  TZqRTFDataCollectionStatus FOnStatus;
  TZqRequestStyleEvent FOnRequestStyleEvent;
  TZqBeforeFormatTableEvent FBeforeFormatTable;
  TZqBeforeFormatTableRowEvent FBeforeFormatTableRow;
  // Installed by engines and the report code; asked before the public
  // events of the same purpose.
  TZqPaintBandEvent InternalPaintBand;
  TZqMeasurePageEvent InternOnMeasurePage_PaintEngine;
  TZqMeasurePageEvent InternOnMeasurePage;

  // ------------------------------------------------------ public fields
  // The persistent object that owns the document, if any.
  TPersistent* FOwner = nullptr;
  // The paragraph a caller watches; cleared when it leaves the tree.
  TParagraph* WatchForPar = nullptr;
  bool DisableAllEditLinks = false;
  // One bit per kind of special text (kinds 0 to 15): text of that kind is
  // hidden. Shared by every display attribute of the kind.
  uint16_t FHiddenAtttrFlags = 0;
  TZqRTFEngineParams RTFEngineParams;
  // Set while a report is written into this document.
  bool ReportDestination = false;
  // LastPar may continue from the block's cached last paragraph.
  bool OptimizeLastPar = false;
  int32_t KeepOutlineWithNextLineCount = 2;
  int32_t CurrentPaintPageNr = -1;
  int32_t FTextBoxPadding = 48;
  bool RTLAlwaysRightAligned = true;
  TZqObjectWriteRTFModeGlobal FWriteObjectMode = wobRTF;
  TZqAsWebpageOptions FAsWebpage;
  uint32_t FRTFViewOptions = 0;
  int32_t FMaxParLength = 0;
  bool FInsertTextIntoOneCell = false;
  bool FInsertTextIntoNewRow = false;
  bool FZqIgnoreObjStreamNames = false;
  bool UseCAfsHiddenTextMode = false;
  bool UseAttachmentList = false;
  UnicodeString UseAttachmentPath;
  TStringList AttachmentList;
  int32_t defcolmargin = 0;
  int32_t FNewSectionPageOffset = 0;
  int32_t FPageStartNumber = 0;
  int32_t FLastPageFootHeight = 0;
  int32_t FrmFromPage = 0;
  int32_t FrmToPage = 0;
  TParagraph* CurrentCalcPar = nullptr;
  UnicodeString FLastLoadPath;
  UnicodeString FLastFileName;
  UnicodeString SaveFilenameAndPath;
  bool TextWasManuallyEdited = false;
  bool NeedRenumber = false;
  bool _EZqNoWriterClassFound = false;
  // Set by a block that found no formatter to lay it out.
  bool NoReformatterFound = false;
  // Set by the formatter when a table's repeated rows could not fit.
  bool IllegalParHeightDuringReformat = false;
  // Set by the formatter when a row with a maximum height held more text
  // than it shows.
  bool TableRowOverflow = false;
  // The formatter checks the height of every table row it lays out.
  bool CheckTableHeightInFormat = false;
  // Cells crossing a page get no carried frame on the next page.
  bool DontUseCellBorderStack = false;
  // Pages keep the lines of an earlier layout when the formatter reaches
  // them again.
  bool DontCleanPageInReformat = false;
  // Asked for the hyphenation points of the word starting at WordStart
  // (WordLength characters): sets Count offsets (up to 16, increasing)
  // into the word.
  std::function<void(TZqRTFDataBlock* Block, TParagraph* Par, int32_t& Count, uint8_t* Offsets,
                     int32_t WordLength, int32_t WordStart)>
      FOnHyphenate;
  // The document's own formatter (not owned); blocks use it when no
  // formatter is passed to them.
  TZqAbstractRTFDataBlockFormatter* FFormatter = nullptr;
  bool PageSizeToSmallError = false;
  // Counts the print jobs that hold the document.
  int32_t LockedForPrinting = 0;
  bool LastReformatWasSpeedReformat = false;
  // While set, the editor's reformat of a page range leaves the paint
  // pages as they are; every full layout clears it.
  bool LastReformatWasSpeedReformatNeedInitPages = false;
  // Makes the blocks of this document; nil: the program's default class.
  TZqRTFDataBlockClass FItemClass = nullptr;

private:
  // Takes the block out of the items and frees it.
  void FreeBlock(TZqRTFDataBlock* block);
  // The display records of special text with their defaults.
  void MakeSpecialTextAttr();
  // Reports the change of an owned attribute interface to the cursor
  // paragraph.
  void DefaultAttrChanged(TZqOwnedCharAttrInterface* Sender);
  // Copies the blocks and page layouts of another document.
  void CopyBlocksAndLayouts(const TZqRTFDataCollectionBase& Source);
  // Keeps the variables flagged to stay and, with resetProperties, resets
  // the styles and caches of the properties.
  void ClearStyles(bool resetProperties);

  TZqRTFProps* FRTFProps;
  uint32_t FInRTFProps = 0;
  std::unique_ptr<TZqRTFProps> FOwnRTFEngineProps;
  TTextHeader FHeader;
  uint32_t FFormatOptions = zqDisableAutosizeTables;
  uint32_t FFormatOptionsEx = 0;
  uint32_t FFormatOptionsEx2 = zqfNewKeepNSupport;
  // Before the blocks and the cursor, which register with it.
  TZqReferenceHolders FReferenceHolders;
  class TListReferences;
  std::unique_ptr<TListReferences> FListReferences;
  std::vector<std::unique_ptr<TZqRTFDataBlock>> FItems;
  TZqRTFDataBlock* FBody = nullptr;
  std::unique_ptr<TZqRTFDataCursor> FCursor;
  std::unique_ptr<TZqLabelDef> FLabelDef;
  std::unique_ptr<TZqPrintParameter> FPrintParameter;
  std::unique_ptr<TZqOwnedCharAttrInterface> FDefaultAttr;
  std::unique_ptr<TZqOwnedCharAttrInterface> FANSITextAttr;
  std::unique_ptr<TZqFont> FDefaultFont;
  // Kinds up to zqFieldTextObjects have a record.
  static constexpr int kSpecialTextKinds = zqFieldTextObjects + 1;
  std::unique_ptr<TCharacterAttr> FSpecialTextAttr[kSpecialTextKinds];
  std::unique_ptr<TZqRTFExtraDataCollection> FRTFVariables;
  TStringList FAClasses;
  std::vector<std::unique_ptr<TZqRTFSectionProps>> FSectionProperties;
  // Sections taken out of the list; callers may still hold them.
  std::vector<std::unique_ptr<TZqRTFSectionProps>> FRemovedSectionProps;
  std::unique_ptr<TZqRTFSectionProps> FTempSectProps;
  int32_t FLastSectionID = 0;
  int32_t FNewSectionIDInReformat = 0;
  TZqRTFEngineList FRTFEngines;
  IZqRTFEngine* FWorkRTFEngine = nullptr;
  std::vector<TParagraph*> FTableList;
  std::vector<TZqObject*> FReferencedObjects;
  std::vector<const TZqTextObj*> FLatelyDeletedObjects;
  std::vector<TZqRTFDataBlock*> FReportRTFDataList;
  int32_t FCurrentDisplayOrder = 0;
  int64_t FChangeCount = 0;
  int64_t FLastChangeCount = 0;
  int64_t FSavedChangeCount = 0;
  // The step open (outermost undo level): the count when it opened, the
  // stack's level that holds its records, and whether an editor reported
  // a change in it.
  int64_t FStepChangeCount = 0;
  int32_t FStepStackLevel = -1;
  bool FStepReported = false;
  // Open command steps (nested ones join the outermost) and whether the
  // outermost undo level is one of them.
  int32_t FCommandSteps = 0;
  bool FStepJudged = false;
  // An undo or redo ran in the step open: the count it moved is theirs.
  bool FStepApplied = false;
  int32_t FLocked = 0;
  int32_t FUpdateCount = 0;
  bool FInTransaction = false;
  int32_t FTransactionID = 0;
  uint32_t FStatusTime = 0;
  bool FManualHFChange = false;

  // Undo state, kept last so that the records go before the blocks.
  friend class TQuorvexUndoObject;
  // Frees the records of this document (the own stack, or this document's
  // records in the shared one); the destructor calls it first.
  void UndoFreeRecords();
  bool UndoStackLocked();
  // Closes the outermost step: moves the count when the step changed the
  // content, else drops the step's records.
  void CloseStep();
  // Whether the step open records undo (its records then hold its changes).
  bool StepRecords();
  void ChangeCountRestored();
  TZqUndoStack* FGlobalUndoStack = nullptr;
  std::unique_ptr<TZqUndoStack> FLocalUndoStack;
  bool FUndoLocked = false;
  int32_t FUndoLockCount = 0;
  int32_t FUndoCompleteLock = 0;
  int32_t FUndoLevel = 0;
  bool FInUNDO = false;
  bool FInRedo = false;
  bool FInSaveForRedo = false;
  bool FInsertedSomething = false;
  bool FLastWasUNDO = false;
  bool FUndoMustReformat = false;
  bool FUndoIgnoreLastStreamTime = false;
  std::unique_ptr<TZqObjectEnv> FObjectEnv;
};

// One command that changes the text at the cursor, as one undo step of its
// own: a level opened with the cursor's place recorded, closed on every way
// out. Keep records a paragraph as it is before the command changes it.
// Nothing is recorded when the cursor's editor records no undo.
class TZqUndoStep {
public:
  TZqUndoStep(TZqRTFDataCollectionBase* Data, TZqUndoKind Kind);
  ~TZqUndoStep();
  TZqUndoStep(const TZqUndoStep&) = delete;
  TZqUndoStep& operator=(const TZqUndoStep&) = delete;

  void Keep(TParagraph* Par, TZqUndoType Typ = zquReplaceParText);

private:
  TZqRTFDataCollectionBase* FData;
  TZqUndoKind FKind;
  bool FOpen;
};

// One user command as one undo step, for as long as it lives (see
// BeginCommandStep); nothing without a document.
class TZqCommandStep {
public:
  explicit TZqCommandStep(TZqRTFDataCollectionBase* Data) : FData(Data) {
    if (FData != nullptr) FData->BeginCommandStep();
  }
  ~TZqCommandStep() {
    if (FData != nullptr) FData->EndCommandStep();
  }
  TZqCommandStep(const TZqCommandStep&) = delete;
  TZqCommandStep& operator=(const TZqCommandStep&) = delete;

private:
  TZqRTFDataCollectionBase* FData;
};
