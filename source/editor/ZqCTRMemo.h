// The editor control: a window that binds a document to its paint engine,
// turns the engine's notifications into delayed-update codes posted to
// itself (deduplicated, recorded while locked, replayed in a fixed order)
// and republishes the engine's options and events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/messages.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqRTFEngineTypes.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqParagraphList.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSecurity.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "source/editor/ZqCTRMemoCaret.h"
#include "source/editor/ZqCTRMemoContentsTypes.h"
#include "source/editor/ZqCTRMemoEnviroment.h"
#include "source/editor/ZqCTRMemoMouseTypes.h"
#include "source/editor/ZqCTRMemoPositionTypes.h"
#include "source/editor/ZqCTRMemoSpellTypes.h"
#include "source/editor/ZqCTRMemoTableTypes.h"
#include "source/editor/ZqCTRMemoFindTypes.h"
#include "source/editor/ZqCTRMemoView.h"
#include "source/editor/ZqCTRMemoPapers.h"

class TCanvas;
class TGraphic;
class TPopupMenu;
class TQuorvexBasicEnviroment;
class TStream;
class TStringStream;
class TMemoryStream;
class TTextHeader;
class TZqAbstractCustomSyntax;
class TZqDataSetAbstractAdapter;
class TZqFont;
class TZqObject;
class TZqPrintParameter;
class TZqRTFBlobContents;
class TZqRTFDataBlock;
class TZqRTFDataCursor;
class TZqRTFExtraDataCollection;
class TZqRTFProps;
class TZqRTFSectionProps;
class TZqObjectEnv;
class TZqRTFStyleCollection;
class TZqRTFNumberStyleCollection;
class TZqOwnedCharAttrInterface;
class TZqCurrentWritingmodeAttrInterface;
class TZqStoredCharAttrInterface;
class TZqSelectedTextAttrInterface;
class TParagraph;
class TZqTextObj;
class TStrings;
class TZqTextObjList;
class TZqAbstractCharAttrInterface;
class TZqCustomRtfEdit;

// ------------------------------------------------------------- small types

// The private message that carries a delayed-update code (wParam) and its
// parameter (lParam).
constexpr UINT WM_QUORVEXUPDATE = WM_USER + 21;

// The highest code that is deduplicated and recorded.
constexpr int32_t ZqUPD_MaxFlag = 200;

enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBorderStyle : uint8_t { bsNone, bsSingle };

// What linked edit boxes are told (the engine's integer state codes follow
// this order).
enum TZqEditBoxLinkMsg : uint8_t {
  zqBeforeClear,
  zqAfterClear,
  zqBeforeLoad,
  zqAfterLoad,
  zqBeforeSave,
  zqAfterSave,
  zqAfterGetFocus,
  zqAfterLoaded
};

// How dropped image files are inserted.
enum TZqAcceptFilesOption : uint8_t {
  zqDropCreatesLinkedImage,
  zqDropCreatesMovableParObject,
  zqDropCreatesMovablePageObject,
  zqDropCreatesNoWrapImage
};
using TZqAcceptFilesOptions = TSet<TZqAcceptFilesOption, zqDropCreatesNoWrapImage>;

class TZqCustomRtfEdit;
// Asked before a dropped file is used; clearing Proceed refuses it.
using TZqOnDropFileEvent =
    std::function<void(TObject* Sender, const UnicodeString& FileName, bool& Proceed)>;
// Told of every scroll-bar update (range, page and position in bar units).
using TZqUpdateExternScrollbar = std::function<void(
    TZqCustomRtfEdit* Sender, TScrollStyle ScrollBar, int32_t Range, int32_t Page, int32_t Pos)>;
// How clipboard text is pasted.
enum TZqPasteTextMode : uint8_t {
  zqPasteStandard,
  zqPasteAsText,
  zqPasteSimplified,
  zqPasteCompleteDocument,
  zqPasteAsInputString,
  zqPasteAsInputStringMultiLine,
  zqPasteOnlyImage
};

// The dialogs an editor may open.
enum TZqCustomRtfEditDialog : uint8_t {
  zqStartPrint,
  zqdiaPrint,
  zqdiaPrinterSetup,
  zqStartSave,
  zqdiaSaveAs,
  zqdiaLoad,
  zqdiaCanClose,
  zqStartNewDocument,
  zqdiaSaveAsPDF,
  zqdiaSpellCheck,
  zqEditHyperlink,
  zqdiaThesaurus,
  zqdiaFind,
  zqdiaReplace,
  zqdiaSendByEMail,
  zqdiaEditCurrentStyle,
  zqdiaCreateNewStyle,
  zqdiaEditStyleSheet,
  zqdiaSpellCheckSetup,
  zqdiaEditMergefield,
  zqdiaPageSetup,
  zqdiaTabstops,
  zqdiaSectionPageSetup,
  zqdiaFontSelect,
  zqdiaInsertGraphic,
  zqdiaInsertSymbol,
  zqdiaManageHeaderFooter,
  zqdiaBulletOutline,
  zqdiaBorders,
  zqdiaParagraphProp,
  zqdiaPreview,
  zqdiaReportBands,
  zqdiaFormula,
  zqdiaInsertCode,
  zqdiaImageProperties,
  zqdiaSwitchEditmode,
  zqdiaTable
};
using TZqCustomRtfEditDialogs = TSet<TZqCustomRtfEditDialog, zqdiaTable>;

// Format option bits of the document (TZqFormatOption).
using TZqFormatOptions = uint32_t;

// Seen before and after every delayed-update code; the first may change it.
using TZqOnDelayedUpdate = std::function<void(TObject* Sender, int32_t& ZqUPD_Code, int32_t Param)>;
// Asked for (and told of) the document of the engine.
using TZqOnInitRTFDataObjectEvent = std::function<void(
    TObject* Sender, TZqRTFDataCollection*& RTFDataObject, TZqRTFProps*& RTFPropsObject)>;
using TZqEditStateChangedEvent =
    std::function<void(TObject* Sender, bool selection_marked, bool clipboard_not_empty)>;
using TZqEditBoxNeedFocusEvent = std::function<void(TObject* Sender, bool& Abort)>;
using TZqNewRTFDataBlockEvent =
    std::function<void(TObject* Sender, TZqRTFDataBlock* RTFDataBlock)>;
using TZqMeasureTextPageEvent =
    std::function<void(TObject* Sender, TZqRTFEngineBasis* Engine, TZqMeasurePageParam* Param)>;
using TZqHyperlinkObjGetTextExEvent = std::function<void(
    TObject* Sender, TCanvas* RefCanvas, TZqTextObj* TXTObject, UnicodeString& PrintString,
    int32_t& WidthInPix, int32_t& HeightInPix, TZqTextObj*& PaintObject, int32_t Xres,
    int32_t YRes)>;
using TZqEditorPaintDesktopBackground = TZqOnPaintDesktopBackground;

// The single window timer of each editor: the window layer's by default;
// tests put their own in place so that nothing waits for real time.
struct TZqEditorTimerService {
  std::function<uintptr_t(HWND Window, uintptr_t Id, UINT Elapse)> Start;
  std::function<bool(HWND Window, uintptr_t Id)> Stop;
};
TZqEditorTimerService& ZqEditorTimerService();

// The last page of the block that a paint of any view of it may reach
// (views of page pictures in thumbnail size left out); -1 when none.
int32_t ZqLastPageInReachOfViews(TZqRTFDataCollectionBase* data, const TZqRTFDataBlock* block);

// The editor that last got the keyboard focus (process-wide).
extern TZqCustomRtfEdit* LastFocusedEditor;

// ====== typing, type-ahead, history and automatic links: event types
// Run first when a typed character ends a word; may change the character
// and keep the application's handler from running.
using TZqInternalAfterCompleteWordEvent =
    std::function<void(TObject* Sender, char16_t& lastchar, bool& ignoreextern)>;
// The application's handler of a completed word; may change the character
// that ended it.
using TZqAfterCompleteWordEvent = std::function<void(TObject* Sender, char16_t& lastchar)>;
// ====== end of typing event types
// ====== text input and document building: option sets
// How FastAppendText places the copied paragraphs.
enum TZqFastAppendTextModeItem : uint8_t {
  zqCreateNewPage,           // the first copy starts a new page
  zqReuseLastPar,            // an empty last copy gives way to the next append
  zqCombineTableIfPossible   // a leading table joins the table at the end here
};
using TZqFastAppendTextMode = TSet<TZqFastAppendTextModeItem, zqCombineTableIfPossible>;
// How InputSection starts a section.
enum TZqInputSectionModeItem : uint8_t {
  zqCreateParAtStartOfText,  // a new first paragraph keeps the text before the section
  zqWithoutUNDO,             // nothing is recorded for undo
  zqStartNewPage             // the section starts on a new page
};
using TZqInputSectionMode = TSet<TZqInputSectionModeItem, zqStartNewPage>;
// ====== end of document building option sets

// ====== dragging text: event types
// Asked before a text drag starts; clearing doIt keeps the press a drag
// selection.
using TZqQueryDragEvent =
    std::function<void(TObject* Sender, bool& doIt, int32_t X, int32_t Y)>;
// Asked before dragged text goes in at (par, posinpar) of Destination;
// Abort ends the drop with nothing changed.
using TZqBeforeDropTextEvent =
    std::function<void(TZqCustomRtfEdit* Destination, int32_t X, int32_t Y, TParagraph* par,
                       int32_t posinpar, TZqCustomRtfEdit* Source, bool& Abort)>;
// ====== end of dragging text event types
// ====== load, save and text access: types
// Which save asks before an existing file is overwritten.
enum TZqSaveToFileState : uint8_t { zqInSaveTextToFile, zqInSaveSelectionToFile };
// Asked before SaveToFile replaces an existing file; Abort ends the save.
using TZqBeforeOverwriteFileEvent =
    std::function<void(TObject* Sender, const UnicodeString& FileName,
                       const UnicodeString& FormatString, TZqSaveToFileState State, bool& Abort)>;
// Raised when a save found no writer for the format.
class EZqNoWriterClassFound : public Exception {
public:
  using Exception::Exception;
};
// ====== end of load and save types

// ====== table creation, grids and sorting; paragraph clean-ups: types
// How TableAdd builds a table.
enum TZqTableAddOption : uint8_t {
  zqtblActivateBorders,
  zqtblCreateHeaderRow,
  zqtblCreateFooterRow,
  zqtblAllowNestedTables,
  zqtblPlaceCursorInLastCell,
  zqtblAppendTableAtEnd,
  zqtblDontApplyWritingAttr,
  zqtblRowsUseSameWidthPC,
  zqtblContinueRowSpan,
  zqtblReuseCurrentParIfEmpty,
  zqtblCreateDynamicGrid,
  zqtblPutCursorAfterTable,
  zqtblCreateCollapsibleRows,
  zqtblCreateTableAsFreeParagraph,
  zqtblCreateIndentColumn,
  zqtblActivateBordersInIndentCol,
  zqtblCreateSubHeader,
  zqtblCreateSubHeader2,
  zqtblCreateSummaryFooter,
  zqtblCreateSummaryFooter2
};
using TZqTableAddOptions = TSet<TZqTableAddOption, zqtblCreateSummaryFooter2>;
// Called for each new cell: RowNr -1 for a header row, -2 for a footer row,
// else the data row from 1; ColNr from 1. The cell's state zqstParError
// removes it again, zqstLevelEnd ends the row after it.
using TZqTableAddCellEvent = std::function<void(int32_t RowNr, int32_t ColNr, TParagraph* par)>;
// Prepares a row of a new grid's template (index from 0).
using TZqPrepareTemplateRowEvent =
    std::function<void(TObject* Sender, TParagraph* grid, int32_t index, TParagraph* row)>;
// A paragraph test of the clean-up commands; Sender is the editor.
using TZqCheckParagraph = std::function<bool(TObject* Sender, TParagraph* par)>;
// How DeleteParagraphBreaks joins lines.
enum TZqDeleteParagraphBreakMode : uint8_t {
  zqWorkWithSelection,
  zqReplaceWithNL,
  zqReplaceWithSPC,
  zqKeepLogicalPar,
  zqKeepIfStartWith3SPC,
  zqDeleteTrailingSpaces,
  zqDeleteDoubleSpaceBetweenWord
};
using TZqDeleteParagraphBreakModes =
    TSet<TZqDeleteParagraphBreakMode, zqDeleteDoubleSpaceBetweenWord>;
// ====== end of table creation and clean-up types
// ====== clipboard: types
// The diagnostic dumps of the clipboard commands.
enum TZqDebugModeItem : uint8_t { zqClipDebug, zqClipSaveDebug };
using TZqDebugMode = TSet<TZqDebugModeItem, zqClipSaveDebug>;
// Asked before a copy or a cut; clearing Allow refuses it.
using TZqBeforeClipboardEvent = std::function<void(TObject* Sender, bool& Allow)>;
// Told after every copy (InCutToClipboard: the copy of a cut).
using TZqAfterCopyToClipboardEvent = std::function<void(TObject* Sender, bool InCutToClipboard)>;
// Sees a pasted block before it is inserted at par; it may replace it or
// clear it (then nothing is inserted; the handler owns a block it took).
using TZqBeforePasteTextEvent = std::function<void(
    TObject* Sender, TZqRTFDataCollectionBase* RTFData, TParagraph* par, TStream* Stream,
    TZqCustomTextReader* Reader, bool OnlyBodyText, TZqRTFDataBlock*& LoadedText)>;
// Sees each pasted picture object; it may replace it or clear it.
using TZqBeforePasteImageEvent =
    std::function<void(TObject* Sender, TZqRTFDataCollectionBase* RTFData, TZqObject*& TxtObj)>;
// One clipboard format of a copy: its number (CF_..., or one the editor
// registered) and its block as the clipboard gets it (text formats end in
// their zero bytes, the private copy is length and enciphered bytes, a
// lone picture is PNG bytes under the editor's "PNG" format).
struct TZqClipboardFormatData {
  UINT Format = 0;
  std::vector<uint8_t> Bytes;
};
using TZqClipboardFormatSet = std::vector<TZqClipboardFormatData>;
// ====== end of clipboard types

// The editor unit's start-up and shut-down.
void ZqCTRMemoStartup();
void ZqCTRMemoShutdown();

// ------------------------------------- types of the change protocol

// What a tool control's list choice carries.
enum TZqSelNr : uint8_t {
  zqtNone = 0,
  zqtName = 1,
  zqtSize = 2,
  zqtColor = 3,
  zqtBkColor = 4,
  zqtTyp = 5,
  zqtIconSel = 6,
  zqtIconDeSel = 7,
  zqtParColor = 10,
  zqtParAlign = 11,
  zqtStyleNames = 12
};

// ====== edit box links and properties
// A component that serves several editors keeps them in a link collection:
// it reformats them together, finds the first one and hears from each when
// it is cleared, loaded, saved, focused or finished loading. Each editor
// keeps the collections that link it; a collection owns only its links.
class TZqEditBoxLinkCollection;

// Told of a linked editor's state; Sender is the collection's owner.
using TZqEditBoxLinkUpdateState =
    std::function<void(TPersistent* Sender, TZqCustomRtfEdit* EditBox, TZqEditBoxLinkMsg State)>;

class TZqEditBoxLink : public TCollectionItem {
public:
  explicit TZqEditBoxLink(TCollection* Collection);
  ~TZqEditBoxLink() override;
  // The linked editor (nil allowed). Writing moves the collection from the
  // old editor's list to the new one's.
  TZqCustomRtfEdit* EditBox() const { return FEditBox; }
  void SetEditBox(TZqCustomRtfEdit* Value);
  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& Value) { FName = Value; }
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t Value) { FTag = Value; }
  // Another link's editor is taken; other sources go to the base.
  void Assign(const TPersistent* Source) override;

private:
  TZqCustomRtfEdit* FEditBox = nullptr;
  UnicodeString FName;
  int32_t FTag = 0;
};

class TZqEditBoxLinkCollection : public TCollection {
public:
  explicit TZqEditBoxLinkCollection(TPersistent* Owner = nullptr);
  ~TZqEditBoxLinkCollection() override;
  TZqEditBoxLink* Add();
  TZqEditBoxLink* GetItem(int32_t index) const;
  // Assigns Value to the link at index.
  void SetItem(int32_t index, const TZqEditBoxLink* Value);
  TZqEditBoxLink* operator[](int32_t index) const { return GetItem(index); }
  // The editor of the first link that has one; nil when none has.
  TZqCustomRtfEdit* FirstEditBox() const;
  // Lays out every linked editor again, in link order (locked ones stay).
  void ReformatAll(bool InitializeAll, bool RepaintMemo);
  // Deletes every link to EditBox.
  void Remove(TZqCustomRtfEdit* EditBox);
  // A linked editor reports a state: OnOnUpdateState with the owner.
  virtual void UpdateState(TZqCustomRtfEdit* Editor, TZqEditBoxLinkMsg State);
  // True when a link other than Except holds EditBox.
  bool Links(const TZqCustomRtfEdit* EditBox, const TZqEditBoxLink* Except = nullptr) const;

  TZqEditBoxLinkUpdateState OnOnUpdateState;

protected:
  void Update(TCollectionItem* Item) override;
};
// ====== end of edit box links and properties

// ====== mouse sizing and hover
// The rubber frame that follows the mouse while an object is moved or
// sized: a dotted rectangle drawn with XOR on the window canvas, so that a
// second draw takes it away. Coordinates are window pixels.
class TZqDrawFrameVar {
public:
  // Draws the frame (when visible or active) and toggles fVisible.
  void Draw();
  // Removes a frame shown on the same canvas, then shows this one.
  void Start(TCanvas* Canvas, TZqTextObj* WorkObj, int32_t x, int32_t y, int32_t w, int32_t h);
  // Shifts the frame; the caller's reference point follows.
  void Move(int32_t dx, int32_t dy, int32_t& X, int32_t& Y);
  // Sizes the frame by a handle: corners keep the ratio, the edges
  // opposite the handle stay; never below 1 x 1.
  void Size(int32_t dw, int32_t dh, int32_t& X, int32_t& Y, TZqPaintSizerRects Handle);
  bool active() const { return fActive; }
  // True shows the frame when hidden; false removes it and deactivates.
  void SetActive(bool Value);

  TZqTextObj* fWorkObj = nullptr;
  TCanvas* FCanvas = nullptr;
  int32_t fx = 0, fy = 0, fw = 0, fh = 0;
  int32_t FObjectOffsetX = 0, FObjectOffsetY = 0;
  bool fVisible = false;
  bool fActive = false;
};

// A text object was sized or moved with the mouse.
using TZqTextObjectNotifyEvent =
    std::function<void(TObject* Sender, TZqTextObj* pobj, TZqObject* obj)>;
// The mouse rests on text that asks for a hint: a field or bookmark object
// (nil for hidden text), its paragraph and position.
using TZqActivateHintEvent =
    std::function<void(TObject* Sender, TZqTextObj* TxtObj, TParagraph* par, int32_t posinpar)>;
// ====== end of mouse sizing and hover

// ====== codes: option sets
class TZqTextObjList;
enum TZqInputCodeOption : uint8_t {
  zqinpWrapSelectedText,
  zqinpDeleteSelectedText,
  zqinpPlaceCursorAfterStart,
  zqinpDropMarkersOutside,
  zqinpDropMarkersInside,
  zqinpNewParagraph,
  zqinpAutoTabs
};
using TZqInputCodeOptions = TSet<TZqInputCodeOption, zqinpAutoTabs>;
// ====== end of codes option sets

// ====== fields and merge: option sets
class TZqTextObjList;
enum TZqFieldLocateOption : uint8_t {
  zqlocGlobalSearch,
  zqlocDontMoveCursor,
  zqlocIgnoreEditFields
};
using TZqFieldLocateOptions = TSet<TZqFieldLocateOption, zqlocIgnoreEditFields>;
// ====== end of fields and merge option sets

// ------------------------------------------------------------------ editor

class TZqCustomRtfEdit : public TCustomControl, public TZqCustomRTFControl {
public:
  explicit TZqCustomRtfEdit(TComponent* aOwner);
  // An editor without owner in dynamic mode: codes are only recorded.
  static std::unique_ptr<TZqCustomRtfEdit> CreateDynamic();
  ~TZqCustomRtfEdit() override;
  // Run before the destructor: no delayed code, timer or caret call reaches
  // a control that goes.
  virtual void BeforeDestruction();

  // ------------------------------------------- the engine's view of it
  void DoUpdateState(int32_t State) override;
  TZqRTFDataCollectionBase* GetRTData() override;
  TZqRTFEngineBasis* GetRTFEngine() override;
  TComponent* GetControlComponent() override { return this; }
  // Marks the whole client area for painting (the window's own Invalidate).
  void Invalidate() override;
  // Marks a rectangle of the client area for painting; a transparent
  // editor shows its parent through it and repaints as a whole.
  void InvalidateClientRect(const RECT& R) override;
  void Repaint();

  // ----------------------------------------------- document and engine
  TZqRTFEnginePaint* Memo() const { return FMemo.get(); }
  TZqRTFDataCollection* RTFData();
  TZqRTFDataCollection* HeaderFooter() { return RTFData(); }
  TZqRTFDataCursor* TextCursor();
  TZqObjectEnv* TextObjects();
  // The document's body; "The text has no body yet" without one.
  TZqRTFDataBlock* BodyText();
  // The environment of the document's properties; raises without one.
  TQuorvexBasicEnviroment* Enviroment();
  void SetRTFDataOrProps(TZqRTFDataCollection* NewRTFData, TZqRTFProps* NewRTFProps);
  TZqRTFDataCollection* ViewRTFData() const { return FViewRTFData; }
  void SetViewRTFData(TZqRTFDataCollection* value);
  TZqRTFProps* ZqRTFPropsComponent() const { return FZqRTFPropsComponent; }
  TPopupMenu* GraphicPopupMenu() const { return FGraphicPopupMenu; }
  void SetGraphicPopupMenu(TPopupMenu* value);
  TZqDataSetAbstractAdapter* ZqDataSetAdapter() const { return FZqDataSetAdapter; }
  void SetZqDataSetAdapter(TZqDataSetAbstractAdapter* value);
  TZqRTFBlobContents* RTFText() const { return FRTFText.get(); }
  void SetRTFText(const TZqRTFBlobContents* value);
  TZqFont* Font() const { return FFont.get(); }
  TZqAbstractCustomSyntax* CustomSyntax() const { return FCustomSyntax.get(); }
  void SetCustomSyntax(std::unique_ptr<TZqAbstractCustomSyntax> value);
  // Design-time copies kept until a document is there.
  TTextHeader* IDETextHeader() const { return FIDETextHeader.get(); }
  TZqRTFExtraDataCollection* IDERTFVariables() const { return FIDERTFVariables.get(); }
  TZqPrintParameter* IDEPrintParameter() const { return FIDEPrintParameter.get(); }
  void _MakeDynamic();
  void _MakeEditable();
  bool IsDynamic() const { return FIsDynamic; }
  bool IDEValueLoaded() const { return FIDEValueLoaded; }
  // The object of a dropped or inserted file for the editor's document: nil
  // when no object class claims the extension (with Linked, "BMP" does).
  static std::unique_ptr<TZqObject> CreateObjectForFile(TZqCustomRtfEdit* Editor, const UnicodeString& FileName,
                                        bool Linked);

  // ---------------------------------------------------------- window
  bool Transparent() const;
  void SetTransparent(bool value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  bool AcceptFiles() const { return FAcceptFiles; }
  void SetAcceptFiles(bool value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle value);
  TZqEditOptions EditOptions() const;
  void SetEditOptions(const TZqEditOptions& value);
  TZqEditOptionsEx EditOptionsEx() const;
  void SetEditOptionsEx(const TZqEditOptionsEx& value);
  TZqEditOptionsEx2 EditOptionsEx2() const;
  void SetEditOptionsEx2(const TZqEditOptionsEx2& value);
  void GetCellNames(TStrings& list);
  void GetCellCommands(TStrings& list);
  // Page offsets and gaps in twips.
  int32_t XOffset() const;
  void SetXOffset(int32_t value);
  int32_t YOffset() const;
  void SetYOffset(int32_t value);
  int32_t XBetween() const;
  void SetXBetween(int32_t value);
  int32_t YBetween() const;
  void SetYBetween(int32_t value);
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool value) { FWantTabs = value; }
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool value) { FWantReturns = value; }
  int32_t DefaultNumberIndent() const { return FDefaultNumberIndent; }
  TCursor HyperLinkCursor() const { return FHyperLinkCursor; }
  TCursor TextObjectCursor() const { return FTextObjectCursor; }
  const TZqTextObjTypes& ClickableCodes() const { return FClickableCodes; }
  const TZqCustomRtfEditDialogs& AvailableDialogs() const { return FAvailableDialogs; }
  void SetAvailableDialogs(const TZqCustomRtfEditDialogs& value) { FAvailableDialogs = value; }
  TZqAutoZoom SetZoomMode_AutoZoom() const { return FSetZoomMode_AutoZoom; }
  TZqLayoutMode SetZoomMode_PageLayout() const { return FSetZoomMode_PageLayout; }
  bool AllowMultiView() const { return FAllowMultiView; }
  void SetAllowMultiView(bool value) { FAllowMultiView = value; }

  // --------------------------------------------------- delayed updates
  virtual void StartUpdate(int32_t ZqUPD_Code, int32_t Param);
  bool PendingUpdate(int32_t ZqUPD_Code) const;
  virtual void DispatchDelayedUpdate(int32_t ZqUPD_Code, int32_t Param);
  void BeginUpdate();
  void EndUpdate();
  void ProcessDelayedUpdates();
  void _RefreshMsglist();
  void DelayedInvalidate(int32_t Code);
  // Arms the editor's timer for 100 ms; when it fires, the preview caret
  // of the hover feedback is taken away.
  void DelayedHideCaret();
  bool InWaitForPaintEditor() const { return FInWaitForPaintEditor; }
  void SetInWaitForPaintEditor(bool value);
  virtual void HandleEngineBroadcast(TZqRTFEngineBasis* Engine, int32_t& Code, TObject* Param);
  virtual void DelayedReformat();
  virtual void ShowCursor();
  void DoUpdateEditState();
  virtual void DoUpdateEditStateEx(bool selection_marked, bool clipboard_not_empty,
                                   const TZqSelectionContents& sel);
  virtual void DoUpdateUndoState();
  virtual void DoUpdateParAttr();
  virtual void DoUpdateCharAttr();
  virtual void DoChangeSelection();
  virtual void DoChangeCursorPos();
  virtual bool DoEdgeAutoScroll(int32_t X, int32_t Y);
  virtual bool DoMiddleButtonScroll(int32_t X, int32_t Y);
  int32_t Locked() const { return FLocked; }
  bool AutoScrollActive() const { return FAutoScrollActive; }
  void SetAutoScrollActive(bool value) { FAutoScrollActive = value; }
  int32_t AutoScrollSpeed() const { return FAutoScrollSpeed; }
  // Where the middle button went down (window y); the mouse handling sets it.
  int32_t MiddleButtonDownY = 0;
  bool InMiddleButtonScroll = false;
  // The last mouse position in client coordinates.
  POINT LastClientMouse{0, 0};

  // ----------------------------------- commands the cycle relies on
  // Fits the engine to the window and updates the scroll bars.
  void Resize() override;
  // The scroll bar of one direction from the engine's desk and offsets.
  void SetScrollBarSize(bool Horizontal);
  virtual void UpdateEditBox();

  // ----------------------------------------- document binding (virtual)
  virtual void DoBeforeInitializePar(TObject* Sender, TZqRTFEngineBasis* RTFEngine,
                                     TZqRTFDataBlock* RTFDataBlock, TParagraph* Par);
  virtual void DoMeasureTextPage(TZqRTFEngineBasis* Sender, TZqMeasurePageParam* Param);
  virtual void DoPaintDesktopBackground(TObject* Sender, TCanvas* Canvas, const RECT& R);
  virtual void DoInitializeRTFDataObject(TObject* Sender);
  virtual void SetZqRTFPropsComponent(TZqRTFProps* value);
  virtual void DoInitializedRTFData(TObject* Sender);
  virtual void DoAfterInitializeRTFDataObject(TObject* Sender);
  virtual void DoHyperlinkObjGetText(TCanvas* RefCanvas, TZqTextObj* TXTObject,
                                     UnicodeString& PrintString, int32_t& WidthInPix,
                                     int32_t& HeightInPix, TZqTextObj*& PaintObject, int32_t Xres,
                                     int32_t YRes);
  virtual void DoPaintWatermark(TObject* Sender, TZqRTFEngineEdit* RTFEngine, TCanvas* toCanvas,
                                const RECT& PageRect, int32_t PaintPageNr, int32_t RTFPageNr,
                                TObject* WaterMarkRef, int32_t XRes, int32_t YRes,
                                float CurrentZoom, const TZqPaintModes& PaintMode);
  virtual void DoChangeZooming(TObject* Sender);
  virtual void RemoveRTFData();
  virtual void SetRTFData(TZqRTFDataCollection* RTFData);
  virtual void DoAfterPrepareDoubleBuffer(TObject* Sender);
  virtual void DoClear();
  virtual void DoStartPaint(TObject* Sender, TBitmap* ThisDoubleBuffer);
  virtual void DoEndPaint(TObject* Sender);
  virtual void DoChangeScrollPosition(TObject* Sender, TZqRTFEngineEdit* RTFEngine,
                                      bool HorzScroll, bool& Ignore);
  virtual void LoadPropertiesFromDFM();

  // =============================================== state and change protocol
  // The text block the user edits: the cursor's block when it has one or
  // when nothing is displayed, else the displayed block.
  virtual TZqRTFDataBlock* ActiveText();
  void SetActiveText(TZqRTFDataBlock* Value);
  TZqRTFDataBlock* CursorOnText();
  void SetCursorOnText(TZqRTFDataBlock* Value);
  TZqRTFDataBlock* DisplayedText();
  void SetDisplayedText(TZqRTFDataBlock* Value);
  // Editing is restricted to the body and the cursor stands in it.
  virtual bool BodyOnlyEditing();
  // The engine's cursor leaves FromBlock for ToBlock.
  virtual void DoLeaveRTFDataBlock(TZqRTFDataBlock* FromBlock, TZqRTFDataBlock* ToBlock,
                                   bool& Allowed);
  // Read-only unless the engine's protection is switched off.
  virtual bool Readonly();
  virtual void SetReadonly(bool Value);
  // Whether the document differs from its state at the last save or load
  // (false without a document); writing false makes the present state the
  // saved one.
  virtual bool Modified();
  virtual void SetModified(bool Value);
  bool IsSelected();
  bool InBeforeChange() const { return FInBeforeChange; }
  // The change protocol: Changing before a change by the user,
  // SaveChanging before a change by the program, ChangeApplied after
  // either; the last two report the change to the document, which decides
  // whether the text changed and then tells (ContentChanged: the change
  // event, the change counter, the edit link).
  virtual bool Changing();
  virtual bool DBChanging();
  virtual bool SaveChanging();
  virtual void ChangeApplied();
  void ContentChanged();
  // Paints in this editor what a change applied through Source (another
  // editor of the same document, from its OnChange) changed: the lines a
  // keystroke typed in place re-broke, or else the whole window.
  void ShowChangeMadeIn(TZqCustomRtfEdit* Source);
  virtual void ReformatAndApply();
  // The edit link of the cursor's paragraph, when it has one.
  virtual bool GetEditLink(IZqEditLinkCheck*& EditLink);
  virtual bool OpenDialog(TZqCustomRtfEditDialog DialogType, const UnicodeString& Param);
  virtual void OnToolBarSelection(TObject* Sender, TZqSelNr& Typ, const UnicodeString& str,
                                  int32_t num);
  virtual void DoEditFieldFocus(const UnicodeString& InspName, bool Enter, TZqTextObj* FieldObject,
                                bool& Abort);
  // The document's hooks for images and referenced files.
  virtual void DoPrepareImageforSaving(TZqRTFDataCollectionBase* RTFData,
                                       TZqCustomTextWriter* Writer, TZqTextObj* TextObject,
                                       bool& DontSave);
  virtual void DoAfterImageSaving(TZqRTFDataCollectionBase* RTFData, TZqCustomTextWriter* Writer,
                                  TZqTextObj* TextObject);
  // Without a handler only a file named relative to the load path loads,
  // and nothing while the clipboard or a drag is read.
  virtual void DoRequestHTTPImage(TZqRTFDataCollectionBase* RTFData, TZqCustomTextReader* Reader,
                                  const UnicodeString& LoadPath, const UnicodeString& url,
                                  TZqTextObj* TextObject, bool& Ok);
  virtual void DoRequestHTTPString(TZqRTFDataCollectionBase* RTFData,
                                   TZqCustomTextReader* Reader, const UnicodeString& LoadPath,
                                   const UnicodeString& url, AnsiString& LoadedString, bool& Ok);
  virtual void SetFocusValues(bool Always);
  virtual void DeleteFocusValues();
  // The active text as 8-bit text, a carriage return after each paragraph
  // that fits; the result counts the whole text whatever the buffer holds.
  int32_t GetTextLen();
  int32_t GetTextBuf(char* Buffer, int32_t BufSize);
  const TZqClipboardOptions& ClipboardOptions() const { return FClipboardOptions; }
  void SetClipboardOptions(const TZqClipboardOptions& value) { FClipboardOptions = value; }
  TZqCaret* Caret() const { return FCaret.get(); }

  std::function<void(TObject* Sender, bool& AllowChange)> BeforeChange;
  TNotifyEvent OnChange;
  std::function<void(TObject* Sender, TZqRTFDataBlock* FromBlock, TZqRTFDataBlock* ToBlock,
                     bool& Allowed)>
      OnLeaveRTFDataBlock;
  TZqEditFieldFocusEvent OnEditFieldFocus;
  // Run after OnEditFieldFocus unless that aborted.
  TZqEditFieldFocusEvent _InternalOnEditFieldFocus;
  std::function<void(TObject* Sender, TZqCustomRtfEditDialog DiaType, bool& ResultValue)>
      OnOpenDialog;
  std::function<void(TObject* Sender, TZqSelNr& Typ, const UnicodeString& str, int32_t num)>
      OnToolBarSelectionEvent;
  TZqRTFDataCollectionBase::TZqPrepareImageforSavingEvent OnPrepareImageforSaving;
  TZqRTFDataCollectionBase::TZqAfterImageSavingEvent AfterImageSaving;
  std::function<void(TZqRTFDataCollectionBase* RTFData, TZqCustomTextReader* Reader,
                     const UnicodeString& LoadPath, const UnicodeString& url,
                     AnsiString& LoadedString, bool& Ok)>
      OnRequestHTTPString;
  std::function<void(TZqRTFDataCollectionBase* RTFData, TZqCustomTextReader* Reader,
                     const UnicodeString& LoadPath, const UnicodeString& url,
                     TZqTextObj* TextObject, bool& Ok)>
      OnRequestHTTPImage;

  int32_t FInChanging = 0;
  bool FInBeforeChange = false;
  TZqClipboardOptions FClipboardOptions;
  std::unique_ptr<TZqCaret> FCaret;

protected:
  // Wires the engine's block-leaving and edit-field hooks and makes the
  // caret (creation).
  void InstallProtocolHooks();
  // Gives a new document the editor's hooks for images and referenced
  // files.
  void InstallDocumentHooks(TZqRTFDataCollectionBase* Data);

public:
  // =========================================== end of the change protocol
  // ================= window messages, focus, scroll bars and input method
  // The rich-edit compatible messages (EM_..., WM_SETTEXT, WM_GETTEXT,
  // WM_GETTEXTLENGTH) are answered; without it they answer 0.
  bool HandleRichEditMsg() const { return FHandleRichEditMsg; }
  void SetHandleRichEditMsg(bool value) { FHandleRichEditMsg = value; }
  // Takes the keyboard focus (never with zqDisableGetFocus); OnSetFocus
  // fires when the editor did not have it.
  void SetFocus() override;
  // WM_HSCROLL and WM_VSCROLL: moves the view by the scroll code.
  virtual void ProcessScrollEvent(TWMScroll& Message, bool vertical);
  // The user drags a scroll bar's thumb.
  bool InScrollTrackMode() const { return FInScrollTrackMode; }
  TZqAcceptFilesOptions AcceptFilesOptions() const { return FAcceptFilesOptions; }
  void SetAcceptFilesOptions(const TZqAcceptFilesOptions& value) { FAcceptFilesOptions = value; }

  // The commands the messages call are declared with the cursor API and
  // the clipboard below.

  TZqOnDropFileEvent OnDropFile;
  TZqUpdateExternScrollbar OnUpdateExternScrollbar;
  TNotifyEvent OnSetFocus;

  bool FHandleRichEditMsg = false;
  bool FInScrollTrackMode = false;
  // Ticks (ms) of the last handled wheel step and of the last focus gain.
  uint32_t FLastMouseWheel = 0;
  uint32_t FLastEnterTick = 0;

protected:
  void WMSetFocus(TMessage& message);
  void WMKillFocus(TMessage& message);
  virtual void DoFocusGained();
  virtual void DoFocusLost();
  void WMScroll(TMessage& message, bool vertical);
  // Scroll codes of the vertical bar of a preview that pages.
  bool PreviewPagesByScrollBar();
  void PreviewScrollEvent(TWMScroll& Message);
  bool DoMouseWheelDown(TShiftState Shift, POINT MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, POINT MousePos) override;
  // One wheel step (down: further into the document); Handled is what
  // the application's handler said.
  bool MouseWheelStep(bool Down, TShiftState Shift, bool Handled);
  void WMImeStartComposition(TMessage& message);
  void WMImeComposition(TMessage& message);
  void WMDropFiles(TMessage& message);
  // A dropped file that is no text becomes an object at the cursor;
  // answers whether it went in.
  bool DropObjectFile(const UnicodeString& FileName, POINT DropPoint);
  // The rich-edit compatible and text messages; false when not one.
  bool WMRichEdit(TMessage& message);
  void EMGetTextRange(TMessage& message);
  void EMGetCharFormat(TMessage& message);
  void EMSetCharFormat(TMessage& message);
  // A mouse message over a paragraph object's popup button goes to it.
  bool RouteToPopupParagraphObj(TMessage& message);

public:
  // ========================================================= end of window messages

  // ====== dragging text
  // Selected text is dragged with the left button to another place of this
  // editor or into another editor; it travels as QVX text. A drag that
  // leaves the program's windows carries the types a copy offers (a drop in
  // another program copies); RTF, HTML, text and files dragged in from
  // other programs go in at the drop point.

  // The start of a drag from a mouse move. The move handler calls it when
  // the left button is down, no drag began with this press, the mouse moved
  // more than 1 pixel from the press point and no object is being moved;
  // X and Y are the press point. Starts the drag when the press lies in the
  // selection (or on a shown
  // merge field) and DoQueryDrag agrees, else turns the press into a drag
  // selection; FLastMouseWasDrag is set either way.
  void StartTextDragOrSelection(int32_t X, int32_t Y);
  // Fires OnQueryDrag; the application may forbid the drag.
  virtual void DoQueryDrag(bool& doIt, int32_t X, int32_t Y);

  TZqQueryDragEvent OnQueryDrag;
  TZqBeforeDropTextEvent BeforeDropText;
  // Cleared when a drop begins; an OnDragDrop handler that took the drop
  // itself sets it, and the editor then leaves the drop alone.
  bool FDropHandled = false;
  // Set by code that already carried out the coming drop; the next drop
  // is then ignored once.
  bool FIgnoreNextVCLDrop = false;
  // Tick count until which no drag may start (a selection change + 300).
  uint32_t FLastSelectionChange = 0;

protected:
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;
  void DoStartDrag(TDragObject*& DragObject) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;
  // Drags to and from other programs.
  bool OutsideDragData(TOutsideDragData& Data) override;
  void OutsideDragOver(const TOutsideDragData& Data, int X, int Y, TDragState State,
                       bool& Accept) override;
  bool OutsideDragDrop(const TOutsideDragData& Data, int X, int Y) override;
  // The cursor stands where protection forbids typing (or nowhere).
  bool DropPointRefusesText();
  // Drops from other programs are taken (a document, not read-only, not
  // switched off by zqcoNoDragAndDropFromOutside).
  bool TakesOutsideDrops();
  // The selection in the types a copy offers.
  void SelectionDragFormats(TOutsideDragData& Data);
  // Outside bytes of one type go in at the cursor through the paste
  // readers; answers whether something went in.
  bool InsertDroppedBytes(const std::string& MimeType, const std::vector<uint8_t>& Bytes);

public:
  // ====== end of dragging text

  // ====== load, save and text access
  // The format used when a load (save) gets an empty one, and the options
  // added to every format outside clipboard work; kept by the engine.
  UnicodeString TextLoadFormat() const;
  void SetTextLoadFormat(const UnicodeString& value);
  UnicodeString TextSaveFormat() const;
  void SetTextSaveFormat(const UnicodeString& value);
  UnicodeString TextLoadSaveOptions() const;
  void SetTextLoadSaveOptions(const UnicodeString& value);

  // Writes the shown block (the selection) in a format; true on success.
  bool SaveToStream(TStream& Stream, const UnicodeString& FormatName);
  bool SaveSelectionToStream(TStream& Stream, const UnicodeString& FormatName);
  // Replaces the text (WithClear) or inserts at the cursor; an empty
  // editor takes the loaded document whole. A format that is a full path
  // loads by its extension.
  virtual bool LoadFromStream(TStream& Stream, const UnicodeString& FormatName, bool WithClear);
  // Inserts at the cursor in place of the selection; SelectText selects
  // what went in. False without a body.
  virtual bool LoadSelectionFromStream(TStream& Stream, const UnicodeString& FormatName,
                                       bool SelectText);
  bool LoadFromBuffer(const void* Buffer, int64_t bufferlen, const UnicodeString& FormatName,
                      bool WithClear);
  // Loads a file (into an empty or cleared editor as its document, else
  // at the cursor); an empty format is TextLoadFormat. A missing or
  // unreadable file raises.
  virtual bool LoadFromFile(const UnicodeString& FileName, bool WithClear = true,
                            const UnicodeString& FormatName = UnicodeString());
  bool LoadSelectionFromFile(const UnicodeString& aFileName, const UnicodeString& FormatName,
                             bool SelectText);
  // Writes the text (or the selection) to a file. The file is written
  // beside the target under a temporary name and put in its place only
  // when complete, so a failed save leaves the old file and its backups
  // as they were; the failure raises. With zqSaveToFileCreatesBackupfile
  // the old file stays as FILE.~n~ (first free n).
  virtual bool SaveToFile(const UnicodeString& FileName, bool SelectionOnly = false,
                          const UnicodeString& FormatName = UnicodeString());
  // Dropped data: inserted at the cursor, format chosen by content.
  bool LoadSelectionFromBytes(const std::vector<uint8_t>& Bytes);
  bool LoadFromString(const AnsiString& X, const UnicodeString& FormatString, bool WithClear);
  bool LoadFromString(const UnicodeString& X, const UnicodeString& FormatString, bool WithClear);
  UnicodeString SaveToString(const UnicodeString& FormatName, bool OnlySelection = false);
  UnicodeString GetUNICODE(bool OnlySelection = false);
  void SetUNICODE(const UnicodeString& data, bool InsertText = false);
  AnsiString AsANSIString(const UnicodeString& FormatName, bool OnlySelection = false,
                          bool CellsAsParagraphs = false);
  // The active text with a carriage return between paragraphs.
  UnicodeString GetTextFast();
  // The document as plain text in the engine's code page; writing
  // replaces the document.
  UnicodeString text();
  void SetText(const UnicodeString& value);
  UnicodeString SelText();
  void SetSelText(const UnicodeString& value);
  UnicodeString AsString();
  void SetAsString(const UnicodeString& value);
  UnicodeString SelectionAsString();
  void SetSelectionAsString(const UnicodeString& value);
  // The paragraph styles as a style sheet; the loads answer the number of
  // styles read.
  int32_t LoadCSSFile(const UnicodeString& CSSFileName, bool Merge);
  int32_t LoadCSSheet(const UnicodeString& StyleString, bool Merge);
  void SaveCSSFile(const UnicodeString& CSSFileName);
  UnicodeString SaveCSSheet();
  // Copies another editor's document, its special text attributes and
  // view and format options; keeps the kind of block shown.
  void Assign(const TPersistent* Source) override;
  // The file last loaded into an empty editor or saved.
  UnicodeString LastFileName();
  void SetLastFileName(const UnicodeString& value);

  TZqBeforeOverwriteFileEvent BeforeOverwriteFile;
  TNotifyEvent OnChangeLastFileName;
  // Folders of the last file loaded into an empty editor and last saved.
  UnicodeString FLastLoadFilePath;
  UnicodeString FLastSaveFilePath;
  // Above 0 while the editor's own loads run: the document's load notice
  // then fires no AfterLoadText (the load fires it itself when it should).
  int32_t FSuppressAfterLoadText = 0;

protected:
  // The stream for a string property's value: UTF-16 when the load format
  // starts with "unicode", else the system code page.
  std::unique_ptr<TStringStream> StringPropertyStream(const UnicodeString& value);
  // What follows every load: the cursor's moves told, focus values, and
  // with zqInstantDisplayAfterLoad an immediate layout and paint.
  void AfterStreamLoad();
  // Fetches a URL through the process-wide fetch procedures (the part from
  // "#" on cut off); false when nothing came.
  bool FetchUrl(UnicodeString& Url, TMemoryStream& Data);
  // Selects from one linear position of the cursor's block to another and
  // puts the cursor at the end.
  void SelectFromTo(int32_t Start, int32_t End);

public:
  // ====== end of load and save

  // ======= cursor-position API, undo, selection, position and spell-check commands
  // A program walks and edits the document at the editor's cursor. Linear
  // positions count the characters of the cursor's block, each paragraph
  // end counting one. Character reads answer 13 for a paragraph end or a
  // place outside the paragraph and 0 without a cursor paragraph; writes
  // outside the paragraph's characters are ignored. Unless said, writes
  // record no undo and queue no layout.

  // Active paragraph and text.
  // The cursor paragraph (after one try of CheckHasBody); raises "The
  // ActiveParagraph has not been set. Please use CPPosition" without one.
  virtual TParagraph* ActivePar();
  // Splits at the cursor so that an empty paragraph follows the cursor
  // paragraph and answers it; the cursor stays.
  TParagraph* InsertPar();
  // nil without a body. Writing keeps the position in the paragraph, cut
  // down to the new paragraph's length.
  TParagraph* ActiveParagraph();
  void SetActiveParagraph(TParagraph* Value);
  int32_t ActivePosInPar();
  void SetActivePosInPar(int32_t Value);
  // Offset and length of the cursor's laid-out line in its paragraph.
  int32_t ActiveLineStart();
  int32_t ActiveLineLen();
  // The first paragraph of the shown text (nil without one).
  TParagraph* FirstPar();
  void SetFirstPar(TParagraph* Value);
  // The last paragraph of the top-level chain from FirstPar.
  TParagraph* LastPar();
  // The first paragraph of the active text; nil when there is none or it
  // is empty.
  TParagraph* ActiveFirstPar();
  // The active text; with MakeVisible the body is shown when there is
  // none. Raises "Undefined ActiveText - please use CheckHasBody()".
  virtual TZqRTFDataBlock* CheckActiveText(bool MakeVisible);

  // Positions.
  int32_t CPPosition();
  void SetCPPosition(int32_t Value);
  int32_t SelStart();
  void SetSelStart(int32_t Value);
  int32_t SelLength();
  void SetSelLength(int32_t Value);
  int32_t CPPosInPar() { return ActivePosInPar(); }
  void SetCPPosInPar(int32_t Value) { SetActivePosInPar(Value); }
  // The cursor paragraph's number from 0 in document order (into tables).
  int32_t CPParNr();
  void SetCPParNr(int32_t Value);
  int32_t CPColNr();
  void SetCPColNr(int32_t Value);
  int32_t CPLineNr();
  void SetCPLineNr(int32_t Value);
  virtual int32_t CPLineNrLog();
  virtual int32_t CPPageLineNr();
  // Places the cursor at a window point.
  void SetPositionXY(int32_t X, int32_t Y);
  // The linear end of the logical paragraph the cursor is in.
  int32_t CPLogicalParagraphEnd();
  // A count of visible characters (objects not counted) as a linear
  // position; CountForCR is added for each paragraph passed.
  int32_t ConvertToCPPosition(int32_t CountOfChar, int32_t CountForCR);

  // Text at the cursor.
  char16_t CPWideChar();
  void SetCPWideChar(char16_t Value);
  char CPChar();
  void SetCPChar(char Value);
  char16_t CPPrevWideChar();
  void SetCPPrevWideChar(char16_t Value);
  char CPPrevChar();
  void SetCPPrevChar(char Value);
  char16_t GetCPCharPlusIndex(int32_t index);
  void SetCPCharPlusIndex(int32_t index, char16_t C);
  // The raw attribute entry (index and flag bits) at the cursor.
  uint32_t CPCharAttr();
  void SetCPCharAttr(uint32_t Value);
  UnicodeString CPLine();
  void SetCPLine(const UnicodeString& Value);
  UnicodeString CPPar();
  void SetCPPar(const UnicodeString& Value);
  // The word at the cursor; writing replaces it and reformats.
  UnicodeString CPWord();
  void SetCPWord(const UnicodeString& Value);
  TZqTextObj* CPObj();
  TZqTextObj* SelectedObject();
  void SetSelectedObject(TZqTextObj* Value);

  // Tests and moves.
  bool Bof();
  bool Eof();
  bool IsEmpty();
  bool IsFirstLine();
  bool IsLastLine();
  bool CPMoveNext();
  bool CPMoveBack();
  bool CPMoveDownLine();
  bool CPMoveDownPar();
  bool CPMoveUpLine();
  bool CPMoveUpPar();
  bool Printing() const { return FPrinting > 0; }

  // Undo.
  bool Undo();
  bool Redo();
  bool CanUndo();
  bool CanRedo();
  void UndoClear();
  void StartUndolevel();
  void EndUndolevel();
  // A new level even while levels are nested.
  void NewUndolevel();
  void UndoBufferSaveTo(TZqTextStyle* aStyle, TZqUndoType Typ, TZqUndoKind Kind);

protected:
  // What follows a done undo or redo: writing attributes, focus, change
  // state, cursor and the update codes.
  void AfterUndoRedo(bool Changed);
  // Selects from pos to the end of the word there and puts the cursor at
  // pos; answers the word's end.
  int32_t SelectWordFrom(TParagraph* par, int32_t pos);

public:

  // Selection.
  // Collapses the selection to the cursor; answers whether there was one.
  virtual bool HideSelection();
  // Deletes the selection (not a part of a table's cells outside a cut).
  virtual bool ClearSelection(bool OverwriteProtection, bool UpdateCursorPosition);
  // Hides the selection, then selects len characters from the linear
  // position Pos (paragraph ends count one).
  void SetSelPosLen(int32_t Pos, int32_t len, bool UpdateDisplay);
  bool GetSelPosLen(int32_t& Pos, int32_t& len);
  void SelectAll();
  void SelectParagraph(TParagraph* par = nullptr);
  void SelectLine();
  void SelectWord();
  // par nil: the cell at the cursor. Add toggles the cell in the present
  // cell selection of the same table.
  bool SelectCell(TParagraph* par = nullptr, bool Add = false);
  bool SelectPages(int32_t startpage, int32_t endpage);
  bool SelectPage(int32_t PageNr) { return SelectPages(PageNr, PageNr); }
  // The text of the pages in a format (empty when they cannot be
  // selected); the selection is hidden afterwards.
  AnsiString GetPagesAsString(int32_t FromPage, int32_t ToPage, const UnicodeString& format);

  // Position.
  // The engine's move; with edit-field-only protection the cursor stays
  // inside edit fields, jumping from one to the next.
  bool MovePosition(TZqMoveMode how, bool DoSelection);
  void GetPosition(int32_t& Pos, int32_t& lin, int32_t& par, int32_t& pos_in_par);
  void SetPosition(int32_t topos, int32_t tolin, int32_t topar, int32_t topos_in_par);
  // Scrolls so that the linear position stands RelX, RelY pixels from the
  // window's top-left corner.
  void ScrollToPosition(int32_t Pos, int32_t RelX, int32_t RelY);

  // Spell-check hooks.
  bool StartSpellCheck(TZqStartSpellcheckMode Mode);
  void Spell_ReplaceWord(const UnicodeString& s);
  void Spell_SelectWord();
  void Spell_SelectWordXY(int32_t& X, int32_t& Y);
  UnicodeString Spell_GetNextWord();
  void Spell_FromStart();
  void Spell_FromCursorPos();
  int32_t Spell_TopPosition();
  void Spell_RemoveMarkers();
  void Spell_IgnoreWord(const UnicodeString& AWord, bool MarkCorrect);

  // Accessors.
  void GetCharAttr(TThreeState Lock);
  bool RefreshAniImages();
  void SetFont(const TZqFont* Value);
  bool ShowMergeFieldNames() const;
  void SetShowMergeFieldNames(bool Value);

  TZqStartSpellcheckEvent OnStartSpellCheck;
  // Spell checking while typing is on.
  bool SpellAsYouGo = false;

  int32_t FSelStart = 0;
  // The word the last CPWord read found and whether a delimiter preceded it.
  int32_t FGetCPWordFoundPos = 0;
  int32_t FGetCPWordFoundLen = 0;
  bool FSpaceAtGetCPWordFoundPos = false;
  // A word was replaced through CPWord.
  bool FCPWordModified = false;
  // Set while the completed-word event runs.
  bool FInAfterCompleteWordEvent = false;
  // Print nesting.
  int32_t FPrinting = 0;
  // A cut is under way (the clipboard commands set it); ClearSelection
  // then deletes a part of a table's cells too.
  bool FInCutToClipboard = false;
  // The paste under way brings a copy of this program's that ended inside
  // a word: no blank is typed after it.
  bool FPasteEndsInWord = false;
  // The prints of the copy the cut under way put on the clipboard, one per
  // format; the cursor keeps them with the cut's notes.
  std::vector<uint64_t> FCutPrints;
  // The cursor's notes stamp that the last applied change saw.
  uint32_t FNotesStampSeen = 0;

private:
  // The edit-field rule of MovePosition.
  bool MoveInEditFields(TZqMoveMode how, bool DoSelection);
  // The cursor into the next (Backward: previous) edit field counted from
  // the cursor, or from the start (end) of the text with FromEdge.
  bool StepToEditField(bool Backward, bool FromEdge);
  // The selection's text replaced by s (one undo level).
  void ReplaceSelectionText(const UnicodeString& s);
  // Hides the border-sizing frame line.
  void RemoveFrameLine();

public:
  // ============================================================= end of cursor API

  // ============================== positions, hit tests, clicks and sizing
  // Window points to pages and text. Window points are client pixels; the
  // mouse fields keep what the last CalcMousePageAtXY found.
  // The paint page under a window point (-1: none); fills the mouse fields.
  int32_t CalcMousePageAtXY(int32_t WindowX, int32_t WindowY, bool UseMargins);
  // The formatted page under a window point and the point on it.
  bool ScreenToRTFPage(int32_t ScreenX, int32_t ScreenY, int32_t& X, int32_t& Y,
                       int32_t& RTFPageNr, bool IgnoreX);
  // The text position under a window point.
  bool GetLineFromXY(int32_t ScreenX, int32_t ScreenY, TParagraph*& par, int32_t& posinpar);
  bool GetLineFromXY(int32_t ScreenX, int32_t ScreenY, TParagraph*& par, int32_t& posinpar,
                     int32_t& RTFPageNr, TZqVirtPage*& RTFPage, TZqRTFDataBlock*& ARTFData,
                     TZqFrameBorder& FrameBorder, TZqTextObj*& TextObject,
                     TZqPaintSizerRects& SizerElement);
  // The paint page under a window point and the point on it in twips.
  bool GetPageXYfromXY(int32_t ScreenX, int32_t ScreenY, int32_t& PageNr, int32_t& PageXTW,
                       int32_t& PageYTW, TParagraph*& par);
  bool GetObjectFromXY(int32_t ScreenX, int32_t ScreenY, TZqTextObj*& TextObject);
  // The window rectangle of a text position.
  bool GetTextScreenRect(TParagraph* par, int32_t posinpar, int32_t& X, int32_t& Y, int32_t& W,
                         int32_t& H, bool CharOffset);
  // Puts the cursor at a window point.
  bool CPMoveTo(int32_t X, int32_t Y, bool DontLeaveDataBlock);
  // The paragraph ParIndex counted from the active text's first one.
  TParagraph* GetPar(int32_t ParIndex);
  // The paragraph at the window's top-left corner; writing does nothing.
  TParagraph* TopVisiblePar();
  void SetTopVisiblePar(TParagraph* Value);
  // The next press and the moves are ignored.
  void IgnoreMouse();
  // Mouse input that came while the editor was busy (a search) is
  // dropped: within a press the rest of it is ignored, else the mouse
  // messages waiting for the editor go, and the next click is a click of
  // its own.
  void DropWaitingMouseInput();
  // Hit test of the caret and selection handles and the grid buttons of a
  // paint page at a window point; Widen adds a tolerance around them.
  bool UpdateDynamicObjectHover(int32_t PaintPage, int32_t X, int32_t Y, bool Widen,
                                TZqDynamicObject*& DynObj);
  // The move a pressed handle stands for.
  bool ActivateDynamicObject(TZqDynamicObject* DynObj, TParagraph* par, int32_t posinpar);

  // Clicks.
  virtual void DoHyperlinkEvent(TZqTextObj* obj);
  virtual void DoClickPage();
  virtual void ProcessClick(int32_t PageNo, int32_t X, int32_t Y);
  virtual void DoClickEvent(int32_t PageNo, int32_t X, int32_t Y, bool& Ignore);
  // Flags: 1 no OnDblClick, 2 no hyperlink lookup, 4 also after a drag,
  // 8 the word selection does not extend.
  virtual void ProcessDblClick(int32_t PageNo, int32_t X, int32_t Y, uint8_t Flags);
  bool SelectWordAtXY(int32_t X, int32_t Y, bool Extend);
  virtual bool DoPageHoverClick(TObject* obj);
  virtual void DoClickCreateHeaderFooter(TZqPagePropertyKind Kind, TZqPagePropertyRange& Range);
  bool OneClickHyperlink() const { return FOneClickHyperlink; }
  void SetOneClickHyperlink(bool Value) { FOneClickHyperlink = Value; }

  // Jumps and image placement.
  virtual bool CPMoveToItem(TZqMoveItemMode Mode, bool Previous);
  void SetImageMode(TZqSetImageMode Mode);

  // What the clicks and jumps use of the table, field and link commands.
  // The object of a type that encloses a position (at the cursor, or at a
  // window point, handing back the position there).
  TZqTextObj* CodeInsideOf(TParagraph* par, int32_t posinpar, TZqTextObjType objtype);
  TZqTextObj* CodeInsideOf(TZqTextObjType objtype);
  TZqTextObj* CodeInsideOf(int32_t X, int32_t Y, TZqTextObjType objtype, TParagraph*& par,
                           int32_t& pos_in_par);
  // The merge field at or around the cursor.
  TZqTextObj* FieldAtCP(bool onlyinside);
  // The marked web link around a position, empty for none.
  virtual UnicodeString GetWebLinkAt(TParagraph* par, int32_t posinpar);

  TZqClickEvent OnClick;
  TZqClickEvent OnDblClick;
  TZqClickPageEvent OnClickPage;
  THyperLinkEvent HyperLinkEvent;
  TZqChangeBoxEvent OnEditBoxChangeWidth;
  TZqChangeBoxEvent OnEditBoxChangeHeight;
  TZqClickCreateHeaderFooterEvent OnClickCreateHeaderFooter;
  // The platform's OnResize fires after a resize; this one before.
  TNotifyEvent BeforeResize;

  int32_t FClientMouseX = 0;
  int32_t FClientMouseY = 0;
  int32_t FMousePage = -1;
  int32_t FMouseX = 0;
  int32_t FMouseY = 0;
  int32_t FMousePageWidthTw = 0;
  int32_t FMousePageHeightTw = 0;
  TZqMouseMarginArea FMouseMarginArea = zqInsidePaintPage;
  bool FMouseNoParFound = false;
  int32_t aGetLineFromXYPaintPage = -1;
  TObject* FCurrentPageHoverLink = nullptr;
  bool FIgnoreMouse = false;
  bool FIgnoreMouseMove = false;
  TZqMoveItemMode FLastMoveToItem = zqMoveNextItem;
  TZqTextObj* FHyperlinkObj = nullptr;
  bool FOneClickHyperlink = false;
  bool FLastMouseWasDrag = false;
  TZqFrameBorder FMouseClickFrameBorder;
  TZqRTFSectionProps* _CurrentSection = nullptr;
  // ======================================================= end of positions

  // ====== table creation, grids and sorting; paragraph clean-ups
public:
  // A name (and gap, left and right values) for the next table TableAdd
  // makes; EndTable forgets it.
  void BeginTable(const UnicodeString& TableName, int32_t trgap, int32_t l, int32_t r);
  void EndTable();
  // Builds colcount x RowCount cells (plus the header and footer rows the
  // options ask for) at the cursor, at the end of the text or as a free
  // paragraph; CallBackForText fills each new cell. Answers the first cell,
  // or the table with zqtblAppendTableAtEnd, zqtblCreateDynamicGrid or
  // zqtblCreateTableAsFreeParagraph; nil when nothing is to be made.
  virtual TParagraph* TableAdd(int32_t colcount, int32_t RowCount,
                               const TZqTableAddOptions& Options,
                               TZqTextStyle* StyleForNewCells = nullptr,
                               const TZqTableAddCellEvent& CallBackForText = nullptr,
                               TZqTextStyle* StyleForHeader = nullptr,
                               TZqTextStyle* StyleForFooter = nullptr,
                               TParagraph* WidthSourceRow = nullptr, int32_t RowGroupLevel = 0);
  // A simple table at the cursor in the cursor paragraph's indents; the
  // cursor goes to the last cell.
  TParagraph* AddTable(int32_t colcount, int32_t lincount, bool Border);
  // A grid template whose columns come from a data adapter (else the
  // editor's ZqDataSetAdapter) or a field list; with parent_grid its rows
  // become a row group of that grid's template.
  virtual TParagraph* AddDynamicGrid(const UnicodeString& tablename,
                                     TZqDataSetAbstractAdapter* adapter, TParagraph* parent_grid,
                                     int32_t rowheigth, const TZqTableAddOptions& Options,
                                     const TStrings* fieldlist, int32_t RowGroupLevel,
                                     TZqTextStyle* StyleForCells, TZqTextStyle* StyleForHeader,
                                     TZqTextStyle* StyleForFooter,
                                     const TZqPrepareTemplateRowEvent& DoPrepareTemplateRow,
                                     const TZqTableAddCellEvent& TableAddCellCallBack);
  // Sorts and filters the rows of the table of a cell (else the cursor's)
  // by the cell's column.
  void TableFilterSort(const TZqParagraphCompareModes& CompareMode,
                       const TZqParagraphListCompareObj& RowCompare,
                       const TZqParagraphListCheckFilter& RowFilterMethod, TParagraph* TableCell,
                       TZqListLoadItemsMode Mode, TObject* CompareContext);
  // The same for a table. A comparison or filter that raises shows its text
  // in a message box and leaves the rows as they were.
  void TableFilterSort(TParagraph* aTable, const TZqParagraphCompareModes& CompareMode,
                       const TZqParagraphListCompareObj& RowCompare,
                       const TZqParagraphListCheckFilter& RowFilterMethod,
                       TZqListLoadItemsMode Mode, int32_t CompareParam, TObject* CompareContext,
                       TParagraph* TemplatePar);
  // Compares the cells with index Param of two rows; 0 unless both are rows
  // with more than Param cells.
  virtual int32_t BasisRowCompare(TParagraph* Item1, TParagraph* Item2, int32_t Param,
                                  const TZqParagraphCompareModes& mode, TObject* SortData);

  // Clean-ups over the top-level paragraphs of the active text. None asks
  // Changing or tests protection. With zqActivateUndo those that delete
  // store the text once before their first change, so that one undo gives
  // it back.
  bool DeleteParWithCondition(const TZqCheckParagraph& Condition);
  bool DeleteParWithEmptyFields();
  bool DeleteParWithText(const UnicodeString& FindText);
  bool HideParWithCondition(const TZqCheckParagraph& Condition, bool DontShowOther);
  void DeleteParagraphBreaks(const TZqDeleteParagraphBreakModes& Mode);
  bool DeleteTrailingSpace(bool EmptyFieldsToo, bool KeepPageBreakAtEnd);
  bool DeleteLeadingSpace(bool EmptyFieldsToo, bool InFirstPar);
  void DeletePage(int32_t index);

  // The table BeginTable announced: announced, and its name not yet given.
  bool FBeginTableAnnounced = false;
  bool FBeginTableNamePending = false;
  UnicodeString FBeginTableName;
  int32_t FBeginTableGR = 0;
  int32_t FBeginTableL = 0;
  int32_t FBeginTableR = 0;
  // What DeleteParWithText looks for.
  UnicodeString FFindInParText;

private:
  // A paragraph that holds only white space (merge fields counting as such
  // with FieldsToo).
  static bool OnlyWhiteSpace(TParagraph* par, bool FieldsToo);

public:
  // ====== end of table creation, grids and sorting; paragraph clean-ups

  // ========================================== navigation and editing keys
  // The keyboard map: moves with and without selection, word deletion,
  // the undo and redo keys, list levels and table cells on Tab, line,
  // paragraph and page breaks, insert and overwrite mode, no-break spaces
  // and manual hyphens. Typed characters arrive afterwards in KeyPress.
  // Every key-down first stores its shift state in FCurrShiftState.
  void KeyDown(WORD& Key, TShiftState Shift) override;

protected:
  // The edit link of the cursor paragraph may refuse a key.
  bool EditLinkAcceptsKey(char16_t Key);
  // Ctrl+Backspace: the blanks and then the word before the cursor go as
  // one undo step; at a paragraph start the paragraph joins the previous
  // one.
  void DeleteWordBeforeCursor();
  // How many characters Ctrl+Delete removes from the cursor (at least 1).
  int32_t WordAheadLength();
  void KeyTab(TShiftState Shift);
  // Tab on numbered text; answers whether it changed a level.
  bool TabChangesNumberingLevel(TShiftState Shift);
  // Tab in a table with spreadsheet movement; answers whether it was taken.
  bool TabInTable(TShiftState Shift);
  void KeyEnter(TShiftState Shift);
  void KeyEscape();
  void KeyInsert(TShiftState Shift);
  void KeyDelete(TShiftState Shift);
  // Shift+Space and Ctrl+Shift+Space type Blank.
  void KeyBlank(char16_t Blank);
  void KeyPageScroll(bool Down);
  // Home, End, Page Up, Page Down and the arrows (after the right-to-left
  // exchange).
  void KeyMove(WORD Key, TShiftState Shift);
  void ToggleManualHyphen();
  // Reads the attributes at the cursor for typing and starts a new undo
  // level, so that the next typing is an undo step of its own.
  void ReadAttrAndNewUndoLevel();

public:
  // ======================================================== end of keys

  // ====== clipboard
  // Copies the selection (or the whole text) in every format the options
  // allow; with the internal-only security mode just the private copy.
  virtual void CopyToClipboard(bool CompleteText = false);
  // Copies the selection and deletes it, only after the copy succeeded.
  virtual void CutToClipboard();
  // Inserts the best format on the clipboard at the cursor.
  virtual void PasteFromClipboard(TZqPasteTextMode Mode);
  // The middle button's paste (X11): the primary selection, the text
  // selected last in any program, goes in at the client point; a selection
  // of this editor stays in the text.
  void PastePrimarySelectionAt(int32_t X, int32_t Y);
  // Offers the selection, when there is one, as the primary selection;
  // its formats are written only when a program reads them.
  void OfferSelectionAsPrimary();
  // The registry's format name of a clipboard format ("RTF", "QUORVEX",
  // "HTML", "ANSI", "UNICODE"); empty for any other.
  UnicodeString ClipbrdFormatName(UINT cfFormat) const;
  // The writing attributes as an attribute string (kept for PasteAttr).
  UnicodeString CopyAttr();
  // Applies an attribute string (empty: the last CopyAttr) to the selected
  // text, else to the writing attributes.
  void PasteAttr(const UnicodeString& atr);
  // The after-load step of a paste: the paste mode's treatment of the
  // loaded block and BeforePasteText.
  virtual void DoBeforePasteText(TZqRTFDataCollectionBase* RTFData, TStream* Stream,
                                 TZqCustomTextReader* Reader, bool OnlyBodyText,
                                 TZqRTFDataBlock*& LoadedText);

  // Shared with drags to other programs: saves the selection (or the
  // whole text) into the formats a copy offers, in the copy's order.
  // False when nothing could be saved (or the security options forbid a
  // copy); asks no event.
  bool SaveClipboardFormats(bool CompleteText, TZqClipboardFormatSet& Formats);
  // Shared with drops from other programs: inserts outside bytes of one
  // clipboard format (FormatQVX, FormatQVXSec, FormatHTM, FormatRTF,
  // CF_UNICODETEXT, CF_TEXT) at the cursor through the paste readers and
  // the paste's load step (blank rule, DoBeforePasteText), replacing the
  // selection. No Changing/ChangeApplied and no reformat: the caller runs
  // its own protocol around it. True when text was loaded; bytes past Size
  // are never read.
  bool InsertClipboardData(UINT Format, const void* Data, size_t Size,
                           TZqPasteTextMode Mode = zqPasteStandard);
  // The same for a MIME type of the platform's clipboard or a drop:
  // "text/plain" (UTF-8), "text/html", "text/rtf", "application/rtf" and
  // the private application/x-zq-qvx and application/x-zq-qvx-private.
  bool InsertMimeData(const std::string& MimeType, const void* Data, size_t Size,
                      TZqPasteTextMode Mode = zqPasteStandard);

  const TZqSecurityModes& SecurityOptions() const { return FSecurityOptions; }
  void SetSecurityOptions(const TZqSecurityModes& value) { FSecurityOptions = value; }
  const UnicodeString& TextSaveFormatClipboard() const { return FTextSaveFormatClipboard; }
  void SetTextSaveFormatClipboard(const UnicodeString& value) { FTextSaveFormatClipboard = value; }
  const UnicodeString& TextLoadFormatClipboard() const { return FTextLoadFormatClipboard; }
  void SetTextLoadFormatClipboard(const UnicodeString& value) { FTextLoadFormatClipboard = value; }
  const TZqDebugMode& DebugMode() const { return FDebugMode; }
  void SetDebugMode(const TZqDebugMode& value) { FDebugMode = value; }
  TZqPasteTextMode CurrentPasteMode() const { return FCurrentPasteMode; }

  TZqBeforeClipboardEvent BeforeCopyEvent;
  TZqBeforeClipboardEvent BeforeCutEvent;
  TZqAfterCopyToClipboardEvent AfterCopyToClipboard;
  TZqBeforePasteTextEvent BeforePasteText;
  TZqBeforePasteImageEvent BeforePasteImage;

  TZqSecurityModes FSecurityOptions;
  UnicodeString FTextSaveFormatClipboard;
  UnicodeString FTextLoadFormatClipboard;
  TZqDebugMode FDebugMode;
  TZqPasteTextMode FCurrentPasteMode = zqPasteStandard;
  UnicodeString fLastCopyAttr;
  // The editor's format of a lone copied picture (image/png).
  UINT FormatPNG = 0;

protected:
  // The paste's options string (TextLoadFormatClipboard and the switches).
  UnicodeString PasteOptions();
  // The after-paste hook may change the mode (none by default).
  virtual void DoInternalBeforePaste(TZqPasteTextMode& Mode) { (void)Mode; }
  // Loads one format's bytes with the options; the paste's load step. The
  // default image stands in for pictures of an HTML fragment out of reach.
  bool LoadPasteData(UINT Format, const void* Data, size_t Size, UnicodeString Options,
                     TZqPasteTextMode Mode, std::unique_ptr<TGraphic> DefaultImage);
  // The copy; true when something was put on the clipboard.
  bool CopyToClipboardEx(bool CompleteText);
  // BeforePasteImage for the pictures a reader loaded into the block.
  void ApplyBeforePasteImage(TZqCustomTextReader& Reader, TZqRTFDataBlock* LoadedText);
  // The text the input-string paste modes type once the load is over.
  std::unique_ptr<UnicodeString> FPendingPasteInput;
  // Applies a "QUORVEX_X_Styles" record.
  void ApplyStyleRecord(const uint8_t* Data, size_t Size);
  // A picture from the clipboard, scaled into the text area when larger.
  bool PastePicture();
  // Whether bytes of a clipboard format are what a copy of the selection
  // gives now, so that a standard paste of them would put the selection
  // back as it is.
  bool HoldsSelectionAsIs(UINT Format, const uint8_t* Data, size_t Size, TZqPasteTextMode Mode);

public:
  // ====== end of clipboard

  // ================================= view: painting, zoom, screen lock, gestures
  // The control's present image onto another device context at (X, Y):
  // the window's screen image, then the desk painted straight over it.
  void PaintTo(HDC DC, int32_t X, int32_t Y);
  // The text as one strip without pages into r at zoom percent (0: 100),
  // from text height starty; answers where a following call goes on, -1
  // when the text ended.
  int32_t Draw(TCanvas* outCanvas, const RECT& r, int32_t zoom, int32_t starty,
               bool HandlePageBreaks);
  int32_t Draw(TCanvas* outCanvas, int32_t X, int32_t Y, int32_t H, int32_t xres, int32_t yres,
               int32_t starty, bool HandlePageBreaks);
  // Paint page PaintPageNr at (X, Y) on any canvas, as the page painter is
  // asked; false for a page that does not exist. "Canvas may not be nil!"
  // without a canvas.
  bool PaintPageOnCanvas(int32_t PaintPageNr, int32_t X, int32_t Y, int32_t pw, int32_t ph,
                         TCanvas* DestCanvas, const TZqPaintModes& PaintMode, int32_t DestXRes,
                         int32_t DestYRes, int32_t ClipY, int32_t ClipH,
                         const TZqRTFEnginePaintPagesModes& PaintPageMode);
  // A paint page into the rectangle r of toCanvas; przooming 0 or 100 at
  // the screen's resolution, other values scale the page by przooming %.
  bool PrintPageOnCanvas(TCanvas* toCanvas, const RECT& r, int32_t PageNr,
                         const TPrintPageMode& Mode, int32_t przooming);
  // The bottom of the last Draw in twips.
  int32_t PrintBottomPos();
  // Lays out the whole text again and paints at once (not while locked).
  virtual void Refresh(bool SpellCheck = false);
  // The resize guide line at a screen position (x for vertical lines, y
  // for horizontal ones).
  void FrameLine(TZqFrameLineMode Mode, int32_t ScreenPos);
  virtual void DoPaintEvent();
  // The " n / m " box in the top right corner while the thumb is dragged.
  virtual void PaintScrollPageHint(TCanvas* aCanvas);
  // The canvas of the double buffer while a paint runs, else nil.
  TBitmap* CurrentDoubleBuffer() const { return FCurrentDoubleBuffer; }
  bool DidTriggerPaintEvent() const { return FDidTriggerPaintEvent; }
  // An optional picture under the desk, stretched over the client area
  // (not owned).
  TBitmap* _BackGroundImgRef = nullptr;

  // Zoom shortcuts of the tool controls and the view properties they set.
  // "150 %" or "150" sets 150; anything that is not a positive number
  // changes nothing.
  void SetZoom(const UnicodeString& ZoomValue);
  virtual void SetZoomMode(int32_t ZoomShortcutValue);
  int32_t Zooming() const;
  void SetZooming(int32_t Value);
  // The zoom in effect (after automatic zoom) in percent.
  int32_t CurrentZooming() const;
  TZqAutoZoom AutoZoom() const;
  void SetAutoZoom(TZqAutoZoom Value);
  TZqLayoutMode LayoutMode() const;
  void SetLayoutMode(TZqLayoutMode Value);
  bool WordWrap() const;
  void SetWordWrap(bool Value);
  // The engine's page columns, stored without a new layout.
  int32_t Columns() const;
  void SetColumns(int32_t Value);
  // The page shown first (negative values show page 0).
  int32_t Pagenumber() const;
  void SetPagenumber(int32_t Value);
  // The paint pages; in single-page mode with a linked editor, its count.
  int32_t PageCount();
  // A zoom change lays out again at once.
  bool _UpdateAfterZoom = false;

  // Screen lock: nested; the outermost lock remembers the view (and when
  // asked the cursor), the outermost unlock puts them back.
  void LockScreen(bool AllowPaint, bool RememberCursor);
  void UnLockScreen(bool RestoreScrollPosition);
  int32_t LockScreenDepth() const { return FLockScreen; }

  // Touch: zoom, pan and two-finger tap.
  void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) override;
  virtual void DoGetGestureOptions(TInteractiveGestures& Gestures,
                                   TInteractiveGestureOptions& Options);
  virtual bool IsTouchPropertyStored(TTouchProperty AProperty);
  TInteractiveGestures InteractiveGestures{igZoom, igPan, igTwoFingerTap, igPressAndTap};
  TInteractiveGestureOptions InteractiveGestureOptions{
      igoPanSingleFingerHorizontal, igoPanSingleFingerVertical, igoPanInertia, igoPanGutter,
      igoParentPassthrough};

  // The mouse comes over the editor and leaves it (CM_MOUSEENTER and
  // CM_MOUSELEAVE).
  void MouseEnter() override;
  void MouseLeave() override;

  TZqPaintPageHintEvent OnPaintPageHint;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnChangeViewMode;

  int32_t FLockScreenTopOffset = 0;
  int32_t FLockScreenLeftOffset = 0;
  int32_t FLockScreenScrollPosition = -1;
  long double FLockScreenZooming = 1.0L;
  int32_t FLockCPPosition = -1;
  int32_t FLockSelStart = 0;
  int32_t FLockSelLength = 0;
  TBitmap* FCurrentDoubleBuffer = nullptr;
  bool FDidTriggerPaintEvent = false;
  POINT FLastPanPoint{0, 0};
  int32_t FLastDistance = 0;
  TCursor FOrgCursor = crDefault;
  bool FNeedToResetCursor = false;
  // Where the middle button went down (client x; the y is MiddleButtonDownY).
  int32_t MiddleButtonDownX = 0;
  // The middle button, since it went down, scrolled the view.
  bool FMiddleButtonScrolled = false;
  // Set by the preview control: it paints no focus and counts the pages
  // of the editor it shows.
  bool FThisIsZqPreview = false;
  // ================================================================ end of view

  // ============================ typing, type-ahead, history and automatic links
  // The typed-character handler (WM_CHAR): control characters run their
  // commands, printable ones are typed, buffered while more keys wait, and
  // may open or close an automatic hyperlink. Key becomes 0 when a control
  // character was taken.
  void KeyPress(char16_t& Key) override;
  // While set, typed characters are not applied.
  bool KeyInLock() const { return FKeyInLock; }
  void SetKeyInLock(bool Value) { FKeyInLock = Value; }
  // Deletes Count characters at the cursor, one at a time; a full layout
  // is asked for once at the end when any deletion needs it.
  void DeleteChar(int32_t Count);
  // Clears the flag bits of every character's attribute entry in every
  // text block and marks the paragraphs for measuring.
  void CleanTemporaryCharAttr();

  // The ring of the last typed characters. Count characters, oldest first;
  // a negative Count stops at the start of the current word.
  UnicodeString GetHistoryChars(int32_t Count);
  // Records a typed character; 8 takes the newest back, 0 ends a run.
  void AddHistoryChar(char16_t c);
  // Fires the word-completion events for the character that ended a word.
  virtual void DoAfterCompleteWord(char16_t& lastchar);
  // The last n characters before the cursor (never past the paragraph
  // start) become the text of a new, open hyperlink.
  void StartAutomaticHyperlink(int32_t n);
  // Closes the open automatic hyperlink (trailing punctuation moves out of
  // it) or removes it when its text is empty.
  void FinishAutomaticHyperlink();
  // Puts the characters waiting in the type-ahead buffer into the text.
  void FlushTypeAhead();
  // Ends the format brush: the brush goes off and the cursors come back.
  void BrushEnd();


  TZqInternalAfterCompleteWordEvent _3RDParty_AfterCompleteWord;
  TZqAfterCompleteWordEvent AfterCompleteWordEvent;

  std::array<char16_t, 40> FHistory{};
  int32_t FHistoryPos = 0;
  // FCPWordModified and FInAfterCompleteWordEvent stand with the cursor
  // API above.
  bool FJustCreatedAutomaticHyperlink = false;
  bool FKeyInLock = false;
  // The shift state of the last key-down (the key-down handler writes it).
  TShiftState FCurrShiftState;

protected:
  // A typed ".", "/" or ":" that ends an address prefix opens an automatic
  // hyperlink over the address; answers whether it did.
  bool TypedHyperlinkStart(char16_t c);

public:
  // ================================================================ end of typing

  // ====================================== text input and document building
  // Programs build and change the document here without the keyboard.
  // Operations that need a body start with CheckHasBody and change nothing
  // (answering nil or false) when there is none.

  // Body and cursor.
  // Shows the body when no block is shown, gives the cursor a block and a
  // paragraph; answers whether the cursor now stands in a paragraph.
  bool CheckHasBody();
  // The lines of the active text; both raise "Undefined ActiveText -
  // please use CheckHasBody()" when no block can be made active.
  TStrings* Lines();
  void SetLines(const TStrings& value);

  // Typing from code.
  // 8-bit text in the system code page (CodePage is not used).
  void InputString(const AnsiString& text, int32_t CodePage = 0);
  void InputStringInt(int32_t Value);
  // Runs of text go in whole; CR (CR LF), FF, DEL, BS and TAB are typed
  // one by one as their keys would be.
  void InputStringW(const UnicodeString& text);
  // Count empty paragraphs at the cursor; answers the last (nil for none).
  TParagraph* InputParagraph(int32_t Count = 1);
  TZqTextObj* InputNewObject(TZqTextObjType objtype, bool HasClosing = false,
                             bool IsClosing = false, uint32_t CharAttrIndex = 0);
  // An embedded object at the cursor; the document takes it over (a
  // refused object is freed).
  virtual TZqTextObj* InputObject(TZqObject* obj);

  // Copying from another editor; the cursor ends at the end of the text.
  TZqRTFSectionProps* FastAppendText(TZqCustomRtfEdit* Source, bool AsNewSection = false,
                                     const TZqFastAppendTextMode& Mode = {});
  void FastAppendTextParID(TZqCustomRtfEdit* Source, int32_t id, bool ProtectedFlag);
  void FastAppendTextWithParID(TZqCustomRtfEdit* Source, int32_t id);
  bool FastAppendActiveLine(TZqCustomRtfEdit* Source);

  // Sections.
  TZqRTFSectionProps* InputSection(const TZqRTFSectionPropsSelect& Select,
                                   const TZqInputSectionMode& Mode = {});
  TZqRTFSectionProps* ActiveSection();
  TZqRTFSectionProps* AppendAsSection(TZqCustomRtfEdit* FromEditor,
                                      const TZqAppendAsSectionOptions& Options = {});
  void ClearSections();

  // Clearing.
  virtual void Clear();
  // Empties the document: styles and page size kept on request, writing
  // attributes back to the default on request.
  virtual void ClearEx(bool DontClearStyles, bool DontResetPageSize, bool ResetWritingAttr);
  // Empties the body only; headers, footers and styles stay.
  virtual void ClearBody();

  // Headers and footers: nil deletes the block of the range, an editor
  // copies its active text into it, anything else is assigned to it.
  void AssignToHeader(TPersistent* Source, TZqPagePropertyRange Range);
  void AssignToFooter(TPersistent* Source, TZqPagePropertyRange Range);
  void ClearHeaderFooter();

  // Layout.
  // Lays out the whole document again (nothing while locked); RepaintMemo
  // repaints at once.
  void ReformatAll(bool InitializeAll, bool RepaintMemo,
                   TZqAbstractRTFDataBlockFormatter* ReformatProcedure = nullptr);
  // A quick layout after typing lays the pages out as far as the window
  // may show them and leaves the rest to steps while the user pauses.
  // This lays out what is left now; true when there was something.
  bool FinishLayoutRest();
  bool RecalcText(bool pars, bool fields);

  // Lookups in the document's shared tables.
  int32_t GetFontNr(const UnicodeString& AName);
  UnicodeString GetFontName(int32_t nr);
  int32_t GetColorNr(TColor aColor);
  TColor NrToColor(int32_t ColorIndex);
  TColor GetTextColor(int32_t index) { return NrToColor(index); }
  void SetTextColor(int32_t index, TColor col);
  int32_t TextColorCount();
  int32_t GetStyleNrForName(const UnicodeString& StyleName);
  UnicodeString GetStyleNameForNr(int32_t StyleNr);
  virtual TZqRTFStyleCollection* ParStyles();
  TZqRTFNumberStyleCollection* NumberStyles();
  TZqOwnedCharAttrInterface* DefaultAttr();
  TZqCurrentWritingmodeAttrInterface* WritingAttr();
  TZqStoredCharAttrInterface* AttrHelper();
  TZqSelectedTextAttrInterface* SelectedTextAttr();

  // Paragraph-style helpers.
  int32_t ParStylePaint(const UnicodeString& StyleName, TCanvas* toCanvas, const RECT& r);
  int32_t ParStyleNormalizePar(const UnicodeString& StyleName);
  int32_t ParStyleMarkForReformat(const UnicodeString& StyleName);
  bool ParStyleLocateFirst(const UnicodeString& StyleName, TParagraph* startpar = nullptr);
  bool ParStyleCPMoveTo(const UnicodeString& StyleName);

protected:
  // Capitalises the word just ended in the cursor paragraph
  // (zqAutoCaptitalize); run before the engine measures a paragraph.
  void AutoCapitalize(TParagraph* Par);
  // The guards of the appending operations: SaveChanging, a source with
  // an active text and a body here; answers the source's text.
  TZqRTFDataBlock* AppendSourceText(TZqCustomRtfEdit* Source);
  // Puts the cursor at the end of the active text and asks for a layout.
  void CursorToTextEnd();

  // What a layout of the document depends on besides its text: the
  // document and the text shown, the page size and margins, the layout
  // mode and, where the text flows in the window, the window's width.
  struct TZqLayoutInputs {
    const void* Data = nullptr;
    const void* Block = nullptr;
    int32_t PageWidth = 0, PageHeight = 0;
    int32_t LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
    int32_t LayoutMode = 0;
    int32_t TextWidth = 0;
    bool operator==(const TZqLayoutInputs&) const = default;
  };
  TZqLayoutInputs LayoutInputs() const;
  // Runs a layout of the whole document. One that raises (a runaway layout
  // stopped by the page limit, a formatter error) leaves the pages laid out
  // so far, which the desk then shows, and is remembered, so that the same
  // layout is not tried again; the exception goes on to be shown.
  void RunLayout(const std::function<void()>& layout);
  // Whether a layout asked for now would be the one that failed last: no
  // change of the text asked for one since, and the same inputs.
  bool RepeatsFailedLayout() const;

public:
  // ================================================== end of document building
  // ================================================ positions, counts and tables
  // Window points of text positions (client pixels). A position the engine
  // cannot place (not laid out, not on a page) answers -1 or false.
  int32_t CPXPos();
  int32_t CPYPos();
  // The cursor's window point in screen coordinates.
  bool GetCPXYPoint(POINT& ScreenPoint);
  // The window point of a text position, looked up in the cursor's block and
  // then in the paragraph's own; (0, 0) when neither places it.
  POINT GetPointFromParLin(TParagraph* par, int32_t posinpar);
  // The window point on the base line of a position's line.
  bool GetParXYBaselineScreen(TParagraph* par, int32_t posinpar, int32_t& X, int32_t& Y);
  // The window point at the bottom of an object's line, at its right or
  // left edge.
  bool GetObjXYBottomlineScreen(TZqTextObj* obj, int32_t& X, int32_t& Y, bool right_pos);
  // The image under a window point and its window rectangle; nil for none.
  TZqTextObj* GetImageAtXY(int32_t X, int32_t Y, int32_t& img_x, int32_t& img_y, int32_t& img_w,
                           int32_t& img_h);
  // The window rectangle from the selection start to the bottom of the
  // selection's last character (the cursor's place without a selection).
  RECT SelRect();
  // The cursor's place in twips on its page (-1 when it cannot be placed).
  int32_t GetXPositionTw();
  int32_t GetYPositionTw();
  // The laid-out text width or height at another resolution.
  int32_t TextWidth(int32_t resolution);
  int32_t TextHeight(int32_t resolution);
  // Scrolls a position into view.
  void ScrollLinePos(TParagraph* par, int32_t posinpar);

  // Counts over the displayed block (the body when none is displayed).
  int32_t CountLines();
  int32_t CountWords();
  int32_t CountParagraphs();
  int32_t CountPages();
  // The paint page showing the cursor; writing scrolls to a page and puts
  // the cursor on its first text.
  int32_t CPPage();
  void SetCPPage(int32_t Value);
  // The page number the cursor's page shows (1-based).
  int32_t CPPagenrAsDisplayed();
  int32_t ViewPage() const;
  void SetViewPage(int32_t Value);

  // Document properties: the document's own once it is bound, else the
  // copies the editor keeps until then.
  TTextHeader* Header();
  void SetHeader(const TTextHeader* Value);
  TZqRTFExtraDataCollection* RTFVariables();
  void SetRTFVariables(const TZqRTFExtraDataCollection* Value);
  TZqPrintParameter* PrintParameter();
  void SetPrintParameter(const TZqPrintParameter* Value);
  TZqSpellCheckStrategie SpellCheckStrategie() const;
  void SetSpellCheckStrategie(TZqSpellCheckStrategie Value);
  TZqTextObjTypes SpellIgnoredForObj() const;
  void SetSpellIgnoredForObj(const TZqTextObjTypes& Value);

  // Tables around the cursor. Writing a paragraph of the wrong kind raises
  // and changes nothing.
  TParagraph* Table();
  void SetTable(TParagraph* Value);
  TParagraph* TableRow();
  void SetTableRow(TParagraph* Value);
  TParagraph* TableCell();
  void SetTableCell(TParagraph* Value);
  bool InTable();
  // A cell of the current table; nil outside tables.
  TParagraph* GetCell(int32_t RowNr, int32_t ColNr);
  // -1 outside tables.
  int32_t TableColCount();
  int32_t TableRowCount();
  int32_t TableColNumber();
  void SetTableColNumber(int32_t Value);
  int32_t TableRowNumber();
  void SetTableRowNumber(int32_t Value);
  // The current cell's width in twips (0 outside tables); writing fixes it.
  int32_t TableCellWidth();
  void SetTableCellWidth(int32_t Value);
  // The cursor to the start of a cell of the named (else the current) table.
  bool MoveToCell(int32_t col, int32_t row, const UnicodeString& TableName);
  // The cursor to the start of a table: the first one for "", the first
  // nested one of the current cell for "{NESTEDTABLE}", the next one for
  // "{NEXTTABLE}", else the named one.
  bool MoveToTable(const UnicodeString& TableName);
  // The paragraph of that name, or the first table for an empty name.
  TParagraph* FindTable(const UnicodeString& TableName);
  // Width commands over all tables.
  void TableFixAllCellWidths(int32_t SnapValue);
  // Turns the column widths of every table into percentages.
  void TableMakeCellWidthPC(bool AlsoSetTableWidthPC);
  void TableAdjustCellWidth(int32_t MinimumRightMargin);

protected:
  // The block the counting members walk (nil when there is none).
  TZqRTFDataBlock* CountedText();
  // A window length from an engine length.
  int32_t EngineToScreenX(int32_t L) const;
  int32_t EngineToScreenY(int32_t L) const;
  // The cursor's window point; false when it cannot be placed.
  bool CursorWindowXY(int32_t& X, int32_t& Y);
  // The cursor's place in twips on its page; false when it cannot be placed.
  bool CursorTwipsXY(int32_t& x, int32_t& y);

public:
  // ==================================================== end of positions and tables

  // ====== mouse and clicks
  // The pointer: a press places the cursor, starts a selection, selects an
  // object or starts a border sizing; a move selects, drags or hovers; the
  // release applies what the press began. Single and double clicks are told
  // apart afterwards without blocking: the click waits on the click-watch
  // timer for the double-click time (300 ms at most) while messages run.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // The framework's click notification (before the release handler).
  void Click() override;
  // MousePos (-1, -1): the keyboard asked; the menu opens at the cursor.
  void DoContextPopup(POINT MousePos, bool& Handled) override;
  // The word under a press for the word events; true when the caller may go
  // on (no handler aborted).
  virtual bool DoMouseDownWord(TParagraph* par, int32_t posinpar, int32_t X, int32_t Y,
                               TShiftState Shift, TMouseButton Button);
  // The mouse events of the user text-object classes; Kind 0 press, 1 move,
  // 2 release. True when a handler took the event.
  bool DoObjectClassMouse(TMouseButton Button, TShiftState Shift, int32_t Kind,
                          TZqTextObj* TxtObj, int32_t X, int32_t Y);
  // The inline code object at a window point; false for none or for an
  // object positioned relative to its paragraph or page.
  bool CodeObjectAtXY(int32_t X, int32_t Y, TZqTextObj*& Code);
  // The click watch: pending after a click until its timer, a key, a move
  // away or the next press decides single or double click.
  bool ClickWatchPending() const { return FClickWatch; }
  // Ends a pending watch as a single click now (a key, or a press or move 2
  // pixels or more from the click).
  void FinishClickWatch();
  // The click-watch timer fired.
  void ClickWatchTimer();

  TZqTextObjectMouseEvent OnTextObjectMouseDown;
  TZqTextObjectMouseEvent OnTextObjectMouseMove;
  TZqTextObjectMouseEvent OnTextObjectMouseUp;
  TZqClickHotTextEvent OnClickHotText;
  TZqBeforeObjectSelectionEvent BeforeObjectSelection;
  TZqAfterObjectSelectionEvent AfterObjectSelection;
  TZqTextObjectClickEvent OnTextObjectClick;
  TZqTextObjectClickEvent OnTextObjectDblClick;
  TZqMouseDownWordEvent OnMouseDownWord;
  // Asked before OnMouseDownWord (an extension point of the application).
  TZqMouseDownWordEvent _InternalOnMouseDownWord;
  TZqTestForLinkEvent OnTestForLinkEvent;

  bool FInMouseDown = false;
  int32_t FCurrentWindowMouseX = 0;
  int32_t FCurrentWindowMouseY = 0;
  TMouseButton FCurrentMouseButton = mbLeft;
  uint32_t FMouseDownTime = 0;
  uint32_t FLastMouseDownTime = 0;
  bool FTouchDown = false;
  // The border or selection zone armed by the hover; empty: none.
  TZqFrameBorder FMouseSizeLine;
  TParagraph* FMouseSelectCell = nullptr;
  bool FMouseSizeing = false;
  int32_t FMouseSizeStartX = 0;
  int32_t FMouseSizeMinX = 0;
  int32_t FMouseSizeMaxX = 0;
  bool FTextObjectSizing = false;
  TZqPaintSizerRects FTextObjectSizingMode = zqSizeNone;
  bool FDragingObject = false;
  bool FDisableSelection = false;
  bool FAfterTextObjectClick = false;
  // FLastSelectionChange stands with the text drag.
  // Ticks of the last release that left text selected; 0: none.
  uint32_t FMouseWasUpInSelection = 0;
  bool FHasPageHover = false;
  TZqTextObj* FLastMovedObject = nullptr;
  bool DidSpellPopup = false;

protected:
  // What lies under a window point: the text position, the frame border,
  // the text object and its sizer handle, and the text block.
  struct TZqMouseHit {
    TParagraph* par = nullptr;
    int32_t pos = 0;
    TZqFrameBorder border;
    TZqTextObj* obj = nullptr;
    TZqPaintSizerRects sizer = zqSizeNone;
    TZqRTFDataBlock* block = nullptr;
    bool found = false;
  };
  // Hit test of a window point with zqLocateDisplacedImages; fills the
  // mouse page fields first.
  TZqMouseHit MouseHitTest(int32_t X, int32_t Y);
  // The press on an object under the mouse (object selection).
  void MouseDownOnObject(TMouseButton Button, TShiftState Shift, int X, int Y);
  // Border sizing armed by the hover starts with the press.
  void StartBorderSizing(int X);
  // Resets an overridden screen cursor.
  void ResetScreenCursor();
  // A point relative to an object's window rectangle when it is known.
  void ObjectRelativePoint(TZqTextObj* obj, int32_t& X, int32_t& Y);
  // The release of a dynamic object (sort button); true when it took it.
  bool ReleaseDynamicObject();
  // The armed selection zone selects its row, cell or column.
  void SelectArmedZone(TShiftState Shift);
  // The release's steps for every way out.
  void MouseUpEnding();
  // The touch release: a long or repeated tap selects the word.
  void TouchRelease(TMouseButton Button, TShiftState Shift, int X, int Y);
  // What a click does once the watch decided, then the release that waited.
  void FinishClick(bool DoubleClick, int32_t NowX, int32_t NowY);
  // The click's events and processing once single or double is known.
  void ClickDecided(bool DoubleClick, int32_t NowX, int32_t NowY);
  // The release handling proper (MouseUp less the click watch).
  void ReleaseNow(TMouseButton Button, TShiftState Shift, int X, int Y);

  // The click watch.
  bool FClickWatch = false;
  bool FClickWatchUp = false;
  int32_t FClickWatchX = 0;
  int32_t FClickWatchY = 0;
  // The second press of a double click: its moves, release and click are
  // swallowed until the button is released.
  bool FSwallowDoubleClickPress = false;
  // Ctrl was held at the click.
  bool FClickCtrl = false;
  // The thumbnail under the click already had its page click.
  bool FClickPageDone = false;
  // The click's own release is still to come (it then waits for the watch),
  // or it came and waits.
  bool FDeferRelease = false;
  bool FDeferredRelease = false;
  TShiftState FDeferredReleaseShift;
  int32_t FDeferredReleaseX = 0;
  int32_t FDeferredReleaseY = 0;

public:
  // ====== end of mouse and clicks

  // ====== mouse sizing and hover
  // The hover feedback of a move without a left-button press: the screen
  // cursor, what the next press arms (border sizing, cell, row and column
  // selection, object sizing), the caret preview and the hover styles.
  virtual void MouseMoveHover(TShiftState Shift, int32_t X, int32_t Y);
  // Applies a moved or sized object at the release; the caller holds the
  // undo level.
  virtual void ApplyFrameVar();
  // Applies a border sizing at the release.
  virtual void ApplyBorderSizing(int32_t X, int32_t Y, TShiftState Shift);
  // The frame line of a border sizing follows the mouse within its limits.
  void ShowBorderSizingLine(int32_t X, int32_t Y);
  // The sizing cursor of a handle.
  static TCursor SizerCursor(TZqPaintSizerRects Handle);
  // A window distance in pixels as twips at the current zoom.
  int32_t WindowPixelsToTwips(int32_t Pixels);

  TZqTextObjectNotifyEvent OnTextObjectResize;
  TZqTextObjectNotifyEvent OnTextObjectMovePosition;
  TZqActivateHintEvent OnActivateHint;
  TZqDrawFrameVar FFrameVar;
  // The hover armed the frame at a field (text-object moving); it goes
  // when the mouse leaves the field without a press.
  bool FHoverArmedFrame = false;

protected:
  // The object rows of the hover: the object's move event, then the cursor
  // and the arming of object sizing.
  void HoverOverObject(TZqTextObj* Obj, TZqPaintSizerRects Sizer, TShiftState Shift, int32_t X,
                       int32_t Y);
  // The text rows of the hover: cell, border, row, column and row-select
  // zones.
  void HoverOverText(TParagraph* Par, const TZqFrameBorder& Border, TShiftState Shift);
  // The hover styles and hints at a text position.
  void HoverStyles(TParagraph* Par, int32_t PosInPar, const TZqFrameBorder& Border);
  // Sets the hover style range (nil clears it); true when the range
  // changed, which repaints.
  bool SetHoverRange(TParagraph* StartPar, int32_t StartPos, TParagraph* EndPar, int32_t EndPos);
  // The new size in twips of a sized frame (a corner keeps the object's
  // ratio).
  void FrameSizeTwips(TZqTextObj* Obj, int32_t& W, int32_t& H);
  void ApplyPositionedObject(TZqTextObj* Obj);
  void ApplyInlineObject(TZqTextObj* Obj);
  // The border changes of ApplyBorderSizing, with SaveChanging asked.
  void ApplyRowHeight(TParagraph* Cell, int32_t Y, TShiftState Shift);
  void ApplyOuterLeftBorder(TParagraph* Cell, int32_t Delta, TShiftState Shift);
  void ApplyRightBorder(TParagraph* Cell, int32_t Delta, TShiftState Shift);

public:
  // ====== end of mouse sizing and hover
  // ====== attribute, tab stop and format brush commands
  // Every command works on the selected text when there is a selection,
  // else on the attributes of the next typed text (and the cursor
  // paragraph). The changing ones ask SaveChanging first and change
  // nothing when it refuses.

  // One attribute code: true when a value was found. With a selection a
  // code the selection does not hold uniformly gives the value the cursor
  // paragraph inherits.
  bool AGet(uint8_t ZqAT_Code, int32_t& Value);
  void ASet(uint8_t ZqAT_Code, int32_t Value);
  void ADel(uint8_t ZqAT_Code);
  // Switches bits of a bit-set code on (off).
  void ASetAdd(uint8_t ZqAT_Code, uint32_t Value);
  void ASetDel(uint8_t ZqAT_Code, uint32_t Value);
  // The paragraph style of the cursor paragraph defines the code (through
  // its own bases); line height counts as defined by a spacing. False with
  // a selection or without a style.
  bool AHasStyleDef(int32_t ZqAT_Code);

  // Tab stops (positions in twips).
  bool TabstopAdd(int32_t PosInTwips, TTabKind Kind, TTabFill FillMode, int32_t FillColor);
  bool TabstopDelete(int32_t PosInTwips);
  void TabstopClear();

  // The attribute objects of the cursor: the older record manner and the
  // attributes at the cursor position (nil without a document).
  TZqTAttrEmulator* CPAttr();
  TZqCursorCharAttrInterface* CurrentCharAttr();
  // The document's default attributes as an old-style record: font number,
  // charset, size, style bits and palette numbers of the colours.
  TAttr Attr();
  void SetAttr(const TAttr& Value);
  // Saves the default attributes on the editor's stack; PopAttr puts the
  // last saved back (an empty stack is left alone).
  void PushAttr();
  void PopAttr();

  // The paragraph style of the selection or of the cursor paragraph; empty
  // for none. Writing adds a style of that name when there is none yet; an
  // empty name takes the style away. One undo level.
  UnicodeString ActiveStyleName();
  virtual void SetActiveStyleName(const UnicodeString& Value);

  // Fills a font list: the document's favourite fonts (sorted, with a
  // separator of no-break spaces) and the installed screen fonts. Answers
  // the number of favourite entries written, separator included.
  virtual int32_t FontListAssign(TStrings& list, const TZqFontListAssignMode& Modes);
  // Replaces fonts that cannot show the text's characters; the count.
  int32_t FixFontsOfText(const std::vector<UnicodeString>& ReplacementFonts, int32_t Charset);

  // The format brush: BrushStart picks up the formatting at the cursor, the
  // next selection (in any editor of the process) receives it through
  // BrushApply; BrushEnd (with the typing commands) switches it off.
  void BrushStart(const TZqFormatBrushMode& Mode);
  // Applies the format brush to the selection.
  virtual void BrushApply();
  // Puts the formatting at the cursor on the clipboard as a style record.
  void CopyToClipboardAttr(const TZqFormatBrushMode& Mode);
  // ====== end of attribute, tab stop and format brush commands
  // ====== table structure, borders and conversion
  // Structure commands on the tables around the cursor; a true result
  // tells that something changed. They ask no Changing and test no
  // protection (a caller that must, asks first). With zqActivateUndo one
  // undo step gives the table back.
  // A row like the cursor's below (above) it, the cursor in its first cell.
  virtual bool InsertRow();
  virtual bool InsertRowAbove();
  // Receives each row InsertRow and InsertRowAbove make.
  virtual void AfterInsertRow(TParagraph* NewRow) { (void)NewRow; }
  bool DeleteRow();
  bool DeleteColumn();
  bool DeleteTable();
  bool InsertColumn(bool Before);
  bool SplitCells(bool Before);
  bool SplitRow(const TZqSplitRowMode& mode);
  bool SplitTable();
  bool CombineTables();
  bool CombineCells();
  bool CombineCellsVertically();
  bool CombineCellsVertHorz();
  bool SplitCellsVertically();
  void SelectThisRow();
  void SelectThisColumn();
  void SelectThisCell();
  void SelectThisTable();
  // Every selected cell of the text's tables goes to All; the first and the
  // last of each run of adjacent selected cells in a row go to Outer
  // (either list may be nil).
  void GetSelectedCells(TList<TParagraph>* All, TList<TParagraph>* Outer);

  // Borders, colour and shading of the cursor paragraph, a cell, a column,
  // rows, the table or the selection: Inner gives the values between
  // cells, Outer those around the block. Asks Changing first. False when
  // refused, or when Mode names nothing a lone paragraph holds (the inner
  // lines of a block of cells at a caret outside one): then the text is
  // not marked changed.
  bool SetBorderProperties(TZqTextStyle* Inner, TZqTextStyle* Outer,
                           TZqParagraphBordApply ApplyMode,
                           const TZqUpdateBorderProperties& Mode);
  // Switches the outer (inner) borders on or off; a BorderWidth >= 0 sets
  // their width too. The answer is SetBorderProperties's.
  bool SetOuterCellBorders(bool Activate, int32_t BorderWidth, TZqParagraphBordApply Mode);
  bool SetInnerCellBorders(bool Activate, int32_t BorderWidth, TZqParagraphBordApply Mode);
  // Turns a table (nil: the current one) into paragraphs of text, nested
  // tables first; false without a table. One undo step gives it back.
  bool ConvertTableToText(TZqConversionMode poConversionMode, const UnicodeString& psOther,
                          TParagraph* aTable = nullptr);
  // Converts every top-level table; the number converted.
  int32_t ConvertTablesToText(TZqConversionMode poConversionMode, const UnicodeString& psOther);

protected:
  // The two combining steps, storing their table undo or not.
  bool CombineCellsStep(bool StoreUndo);
  bool CombineCellsVerticallyStep(bool StoreUndo);
  // The cells of a block that SetBorderProperties changes as one.
  void ApplyBorderToCell(TParagraph* Cell, TZqTextStyle* Inner, TZqTextStyle* Outer,
                         const TZqUpdateBorderProperties& Mode, bool FirstRow, bool LastRow,
                         bool FirstCell, bool LastCell);

public:
  // ====== end of table structure

  // ====== codes
  // Paired text objects: the pairs that enclose a position, lists by type
  // and name, moving to, selecting, renaming, loading and saving the text
  // between a pair, and new pairs around the selection. X and Y are window
  // client pixels; without a document the XY methods answer nil or false.

  // The opening objects of the types that enclose a position (nil par: the
  // cursor), innermost first; pairs of all the types share one depth. With
  // a list every one found is added (up to MaxCount when MaxCount > 0).
  // Answers the innermost, nil for none.
  TZqTextObj* OpenCodes(int32_t X, int32_t Y, TZqTextObjList* list,
                        const TZqTextObjTypes& CheckedCodes, int32_t MaxCount);
  TZqTextObj* OpenCodes(TParagraph* par, int32_t posinpar, TZqTextObjList* list,
                        const TZqTextObjTypes& CheckedCodes, int32_t MaxCount);
  TZqTextObj* OpenCodesAtCP(TZqTextObjList* list, TZqTextObjType Code);
  TZqTextObj* OpenCodesAtCP(TZqTextObjList* list, const TZqTextObjTypes& Codes);
  // How many pairs of the type enclose the cursor.
  int32_t OpenCodesAtCPDepth(TZqTextObjType Code);
  TZqTextObj* OpenCodeAt(TParagraph* par, int32_t posinpar, const TZqTextObjTypes& CheckedCodes);
  TZqTextObj* OpenCodeAt(int32_t X, int32_t Y, const TZqTextObjTypes& CheckedCodes);
  // More forms of CodeInsideOf: fractional window coordinates (rounded to
  // the nearest pixel) and a point without the position handed back.
  TZqTextObj* CodeInsideOf(float X, float Y, TZqTextObjType objtype, TParagraph*& par,
                           int32_t& pos_in_par);
  TZqTextObj* CodeInsideOf(int32_t X, int32_t Y, TZqTextObjType objtype);

  // Adds the objects of a type to the list (not cleared first): opening
  // objects and single ones whose name matches AName without regard to
  // case ("*ALL*": every one), closing objects attached to their opening
  // entry. From all blocks with GlobalSearch, else the active text. True
  // when the list is not empty.
  bool GetCodeTags(TZqTextObjList& list, TZqTextObjType Code, const UnicodeString& AName,
                   bool GlobalSearch);
  std::unique_ptr<TZqTextObjList> CodeListTags(TZqTextObjType Code, const UnicodeString& AName,
                                               bool GlobalSearch);
  // Whether a paragraph from startpar on (nil: the first of the document
  // or of the active text) holds an object of the type.
  bool CodeExistInText(TZqTextObjType Code, bool GlobalSearch, TParagraph* startpar = nullptr);

  // Searches of the document by name, source, parameters or tag.
  bool CodeLocate(TParagraph*& ResultPar, int32_t& ResultPosInPar, const UnicodeString& AName,
                  TZqTextObjType Code, const TZqTextObjModes& CmpModes,
                  const TZqCodeLocateOptions& LocateOptions, const UnicodeString& CmpStr2 = {});
  // CodeLocate, then the cursor goes there.
  bool CodeMoveTo(const UnicodeString& AName, TZqTextObjType Code, const TZqTextObjModes& CmpModes,
                  const TZqCodeLocateOptions& LocateOptions);
  bool CodeSelect(const UnicodeString& AName, TZqTextObjType Code, bool OnlyText, bool StopAtParEnd,
                  const TZqCodeLocateOptions& LocateOptions);
  // Selects the text of a pair (a closing object stands for its opening
  // one), with or without the two objects.
  bool CodeSelectText(TZqTextObj* StartTag, bool IncludingTags);
  // Gives every object of the type named OldName the name NewName (the
  // displayed block only unless FromAllBlocks); answers how many.
  int32_t CodeRename(TZqTextObjType objtype, const UnicodeString& OldName,
                     const UnicodeString& NewName, bool FromAllBlocks, bool CaseSensitive);
  // The text between the pair named AName: saved to Stream in the format,
  // or replaced by what Stream holds (emptied when Stream is nil). With
  // zqStartAtCursorPosition the cursor ends behind the pair, so repeated
  // calls walk through all matching pairs.
  bool CodeLoadSaveEmbeddedText(TStream* Stream, const UnicodeString& format, bool SaveText,
                                const UnicodeString& AName, TZqTextObjType Code,
                                const TZqCodeLocateOptions& LocateOptions);

  // A new pair around the selection or at the cursor as one undo step;
  // answers the opening object, nil when nothing was inserted (no body,
  // or the change was refused).
  TZqTextObj* InputCode(TZqTextObjType Code, const UnicodeString& AName,
                        const UnicodeString& Command, const TZqInputCodeOptions& Options = {});
  // A single object at the cursor; nil when nothing was inserted.
  TZqTextObj* InputSingleCode(TZqTextObjType Code, const UnicodeString& AName,
                              const UnicodeString& Command);
  // A protected range (an unnamed zqobjTextProtection pair).
  TZqTextObj* InputTextProtection(const TZqInputCodeOptions& Options = {});
  // The marker InputCode dropped at the closing side (0: none).
  int32_t _InputCodeMarker = 0;

protected:
  // InputCode's work between its opening and closing steps.
  TZqTextObj* InputCodeSteps(TZqTextObjType Code, const UnicodeString& AName,
                             const UnicodeString& Command, const TZqInputCodeOptions& Options);

public:
  // ====== end of codes

  // ====== bookmarks, links and contents
  // Bookmarks: named pairs round a run of text.
  TZqTextObj* BookmarkInput(const UnicodeString& AName, bool PlaceCursorBetweenTags);
  bool BookmarkSelect(const UnicodeString& AName, bool OnlyText);
  bool BookmarkMoveTo(const UnicodeString& AName, bool DoGlobalSearch);
  // To the next bookmark after the cursor (of any name with FindAnyName).
  bool BookmarkMoveToNext(const UnicodeString& AName, bool FindAnyName);
  // The linear position in the displayed block of the bookmark's opening
  // object; -1 when there is none.
  int32_t BookmarkFind(const UnicodeString& AName, bool DoGlobalSearch);
  // Removes the markers (Marks) or the marked text too (text).
  void BookmarkDelete(const UnicodeString& AName, bool Marks, bool text);
  // Removes the markers of the bookmarks named AName ("*ALL*": every one)
  // in all blocks; the text stays.
  void BookmarkDeleteMarkers(const UnicodeString& AName);
  void BookmarkDeleteAllMarkers();
  // Removes the bookmark objects in par whose names start with NameStart.
  bool BookmarkDeleteInPar(const UnicodeString& NameStart, TParagraph* par);
  void BookmarkGetList(TStrings* list, bool FromAllBlock);
  void BookmarkGetList(TZqTextObjList* list, bool FromAllBlock);
  bool BookmarkAtXY(int32_t X, int32_t Y, TZqTextObj*& Bookmark);
  TZqTextObj* BookmarkAtCP();
  UnicodeString BookmarkFirstInPar(TParagraph* par);
  TZqTextObj* BookmarkFirstObjInPar(TParagraph* par);
  TZqTextObj* BookmarkAtParLin(TParagraph* par, int32_t pos_in_par);
  // The name of par's first bookmark; a new one round par when it has
  // none, named by frmstr with the new object's tag.
  UnicodeString BookmarkForceInPar(TParagraph* par, const UnicodeString& frmstr);

  // Hyperlinks: pairs whose opening object's source is the address.
  TZqTextObj* InputHyperlink(const UnicodeString& link, const UnicodeString& URL);
  TZqTextObj* InputHyperlink(const UnicodeString& URL);
  TZqTextObj* InputSpanObjects(TZqAbstractCharAttrInterface* Attributes);
  bool ReadHyperlink(UnicodeString& link, UnicodeString& stamp);
  // The hyperlink at the cursor (its opening object) or round it; nil
  // without one or without a document.
  TZqTextObj* HyperlinkAtCP();
  bool HyperlinkSelect(const UnicodeString& URL, bool OnlyText);
  bool HyperlinkMoveTo(const UnicodeString& AName);
  // Removes the hyperlink at the cursor; its text goes too with
  // RemoveText.
  void DeleteHyperlink(bool RemoveText);
  // Double-underlined text followed by hidden text (the address) becomes
  // a hyperlink; the number converted.
  int32_t HyperlinkConvertOldQVX3Links(bool OnlyIfHiddenTextWasFound);

  // Text fields: single objects that show a page number, a date and so on.
  TZqTextObj* InputTextField(TZqTextFieldType Typ, const UnicodeString& FieldMask,
                             const UnicodeString& FieldParams);
  TZqTextObj* InputTextFieldName(const UnicodeString& FieldName, const UnicodeString& FieldMask,
                                 const UnicodeString& FieldParams);

  // Writes (or rewrites) the table of contents between the "__TOC__"
  // fields; the number of entries.
  int32_t CreateTableOfContents(const UnicodeString& AName, const UnicodeString& BookMarkId,
                                const TZqCreateTableOfContentsMode& Mode, TParagraph* StopPar,
                                const UnicodeString& TitleText, TParagraph* FirstPar);

protected:
  // The pair test of InputHyperlink and InputSpanObjects: the opening
  // object just before the selection when the objects round it are one
  // pair of the type.
  TZqTextObj* PairAroundSelection(TZqTextObjType objtype);
  // Opening object found by name like BookmarkMoveTo; false when none.
  bool LocateBookmark(const UnicodeString& AName, bool DoGlobalSearch, TParagraph*& par,
                      int32_t& pos);

public:
  // ====== end of bookmarks, links and contents

  // ====== fields and merge
  // Merge fields are zqobjMergeField pairs around the text a merge fills in;
  // edit fields are merge fields the user may type into while the rest of
  // the text is protected (form completion). ZqCTRMemoFields.cpp and
  // ZqCTRMemoMerge.cpp.

  // A new merge field at the cursor (around the selection) as one undo
  // step; the cursor ends behind it. Nil without a body or when the change
  // is refused.
  TZqTextObj* InputMergeField(const UnicodeString& FieldName, const UnicodeString& DisplayText,
                              const UnicodeString& Command = {}, int32_t format = 0,
                              int32_t DisplayChar = 0);
  // A new edit field at the cursor; with PlaceCaret the cursor stays
  // between its tags. Nil when the change is refused.
  TZqTextObj* InputEditField(const UnicodeString& FieldName, const UnicodeString& DisplayText,
                             bool PlaceCaret, const UnicodeString& Command = {},
                             int32_t format = 0);

  // Reading and listing (opening tags only).
  UnicodeString FieldReadText(const UnicodeString& FieldName);
  bool FieldExists(const UnicodeString& FieldName);
  void FieldGetNames(TStrings& list, bool FromAllBlock);
  // Fields whose name begins with NameStartWith (letter case counts).
  void FieldGetList(TZqTextObjList& list, bool FromAllBlock, const UnicodeString& NameStartWith);
  void TextObjectsGetList(TZqTextObjList& list, TZqTextObjType ObjTyp, bool FromAllBlock);
  int32_t FieldRename(const UnicodeString& OldName, const UnicodeString& NewName,
                      bool FromAllBlocks, bool CaseSensitive);
  // The field at a place or the one enclosing it.
  TZqTextObj* FieldGetInPar(TParagraph* par, int32_t posinpar);
  UnicodeString FieldGetNameInPar(TParagraph* par, int32_t posinpar);
  // Whether a field is at or around the cursor (only inside in form
  // completion); the argument is not read.
  bool FieldAtCP(TZqTextObj* aField);
  UnicodeString CurrentEditField();

  // Moving from field to field.
  TZqTextObj* FieldLocate(const UnicodeString& FieldName, const UnicodeString& fieldcommand,
                          bool FromStart, const TZqFieldLocateOptions& Modes);
  bool MoveToField(const UnicodeString& FieldName, bool from_start);
  // The name of the field reached, empty when none (the cursor stays).
  virtual UnicodeString MoveToNextField(bool from_start);
  virtual UnicodeString MoveToPreviousField(bool from_end);
  // Fires the focus events when the cursor entered or left a field
  // (zqAlwaysTriggerFieldFocusEvent, not in form completion).
  virtual void UpdateFieldAtCP();

  // Deleting and selecting. Contents false keeps the text between the tags.
  void DeleteField(const UnicodeString& AName, bool Contents);
  void DeleteFields();
  bool DeleteFieldAtCP();
  bool SelectFieldAtCP(bool IncludingTags, bool PlaceCursorBetweenTags);

  // Token texts (opening + any text + closing) become fields named
  // FieldPreText + the inner text; answers the count.
  int32_t ReplaceTokens(const UnicodeString& opening, const UnicodeString& closing,
                        const UnicodeString& FieldPreText);
  int32_t ReplaceTokensInAllTexts(const UnicodeString& opening, const UnicodeString& closing,
                                  const UnicodeString& FieldPreText);

  // The merge; true when a field's content was replaced.
  virtual bool MergeText(const UnicodeString& FieldName, bool AllTexts);
  virtual bool MergeText(const UnicodeString& FieldName, const UnicodeString& fieldcommand,
                         bool AllTexts);
  virtual bool MergeTextEx(const UnicodeString& FieldName, const UnicodeString& fieldcommand,
                           TZqTextObjType MergeObjType, const TZqMergeTextOptions& Options);
  bool MergeActiveText(const UnicodeString& FieldName);
  // Asks for every field without changing any.
  void MergeEnumFields(const UnicodeString& FieldName, bool AllTexts);
  bool DoMergeEnumFields() const { return FDoMergeEnumFields; }
  virtual void DoMailMergeGetText(TObject* Sender, const UnicodeString& inspname,
                                  TZqMMInsertTextContents* Contents);
  TZqMailMergeGetTextEvent _InternalOnMailMergeGetText;
  TZqMailMergeGetTextEvent OnMailMergeGetText;

  // Everything but edit fields is protected.
  bool FormCompletion();
  void SetFormCompletion(bool Value);

  // Where FieldLocate found the last field; the field the cursor stood in
  // at the last move.
  TParagraph* FFieldLocatePar = nullptr;
  int32_t FFieldLocatePosInPar = 0;
  TZqTextObj* fLastFieldAtCP = nullptr;
  UnicodeString fLastFieldAtCPName;
  TParagraph* fLastFieldAtCPPar = nullptr;
  int32_t fLastFieldAtCPPos = 0;
  bool FInSelectFieldAtCP = false;
  bool FDoMergeEnumFields = false;

protected:
  // One step of MoveToNextField / MoveToPreviousField.
  UnicodeString MoveToFieldStep(bool Backward, bool FromEdge);
  // Whether a paragraph still belongs to the document.
  bool ParagraphInDocument(const TParagraph* par);

public:
  // ====== end of fields and merge

  // ====== text boxes, footnotes and find
  // Text boxes: a box of w x h twips at the cursor; InitString (8-bit
  // text) fills its block, activate makes that block the edited text.
  TZqTextObj* InputTextbox(const AnsiString& InitString, int32_t w, int32_t h, bool activate);
  // The text-box paragraph of that name from the active text on; created
  // where AutoCreate says when missing (nil with zqDontCreate).
  TParagraph* FindTextBoxPar(const UnicodeString& name, TZqTextBoxAutoCreate AutoCreate);
  // Footnotes through the engine; the second form builds the modes.
  TZqTextObj* InputFootnote(const UnicodeString& InitText, const TZqInputFootnoteModes& Mode);
  TZqTextObj* InputFootnote(bool PlaceCursor, bool CreateNumber, const UnicodeString& InitText);
  // A footnote object at the cursor with C as its character and str as
  // its text; nr is accepted for callers and not used (the layout numbers).
  TZqTextObj* FootNoteInsert(char16_t C, int32_t nr, const UnicodeString& str);
  TZqTextObj* FootNoteInsert(int32_t nr, const UnicodeString& str);
  TZqTextObj* FootNoteAtCP();
  // Move onto the next (previous) footnote; false leaves the cursor where
  // it was.
  bool FootnoteFindNext();
  bool FootnoteFindPrior();
  // The footnotes (images) of the displayed block, or of all blocks; the
  // string list gets "name=source" entries with the objects attached.
  void FootnoteGetList(TStrings& list, bool FromAllBlock);
  void FootnoteGetList(TZqTextObjList& list, bool FromAllBlock);
  void ImageGetList(TZqTextObjList& list, bool FromAllBlock);

  // Find and replace through the cursor's finder.
  TZqTextFinder* Finder();
  bool FindTextMethod(const UnicodeString& FindText, const TZqFindTextMethodOptions& Options,
                      char16_t WildCard, HWND ShowMessageBox);
  // FindTextMethod with the arguments of the last call.
  bool FindNext();
  // Answers the number of matches handled.
  virtual int32_t ReplaceTextMethod(const UnicodeString& FindText, const UnicodeString& ReplaceText,
                                    const TZqReplaceTextMethodOptions& Options, char16_t WildCard,
                                    const UnicodeString& StyleName, HWND ShowMessageBox);
  TParagraph* FindParWithText(const UnicodeString& searchtext);
  TParagraph* FindParagraph(const UnicodeString& paragraphname);

  TZqSearchReplaceMessageEvent OnSearchReplaceMessage;
  UnicodeString FFindTextMethod_FindText;
  TZqFindTextMethodOptions FFindTextMethod_FindOptions;
  char16_t FFindTextMethod_WildCard = 0;
  HWND FFindTextMethod_ShowMessageBox = nullptr;
  bool FReplaceDialog_last_was_search = false;
  int32_t FReplaceDialog_last_sel_start = 0;
  int32_t FReplaceDialog_last_sel_length = 0;

protected:
  // One match of ReplaceTextMethod: replaced (or kept) and converted as
  // the options say; answers the new length and grows Bound by the change.
  int32_t ReplaceFoundText(TZqTextFinder* finder, const UnicodeString& ReplaceText,
                           const TZqReplaceTextMethodOptions& Options,
                           const UnicodeString& StyleName, int32_t& Bound);
  // Wraps the selection, which lies in one paragraph, in a pair of Code
  // objects with the name and source; false when nothing was wrapped.
  bool WrapSelectionInCode(TZqTextObjType Code, const UnicodeString& AName,
                           const UnicodeString& Source);
  // The footnote walk of FootnoteFindNext and FootnoteFindPrior.
  bool FootnoteFind(bool Backwards);
  // Every object of the types in the displayed block or in all blocks.
  void CollectObjects(const TZqTextObjTypes& Types, bool FromAllBlock,
                      const std::function<void(TZqTextObj*)>& Add);

public:
  // ====== end of text boxes, footnotes and find

  // ====== edit box links and properties
  // The view properties (offsets in twips). Setters that change nothing
  // do nothing unless said.
  // Always stored; with a document a full reformat is asked.
  TZqEditBoxModes EditBoxModes() const;
  void SetEditBoxModes(const TZqEditBoxModes& Value);
  // Page columns with a new placement of the pages (Columns stores only).
  int32_t PageColumns() const;
  void SetPageColumns(int32_t Value);
  int32_t Rows() const;
  void SetRows(int32_t Value);
  int32_t YOffsetNormal() const;
  void SetYOffsetNormal(int32_t Value);
  int32_t Resizing();
  void SetResizing(int32_t Value);
  // Limits of the paint pages (0: none); a count outside the new limit
  // is laid out again at once.
  int32_t PageMinCount() const;
  void SetPageMinCount(int32_t Value);
  int32_t PageMaxCount() const;
  void SetPageMaxCount(int32_t Value);
  TColor PaperColor() const;
  void SetPaperColor(TColor Value);
  TColor ColorDesktop() const;
  void SetColorDesktop(TColor Value);
  TColor ColorDesktopTo() const;
  void SetColorDesktopTo(TColor Value);
  bool DeskGradientHorizontal() const;
  void SetDeskGradientHorizontal(bool Value);
  // Scroll offsets of the desk in pixels.
  int32_t TopOffset() const;
  void SetTopOffset(int32_t Value);
  int32_t LeftOffset() const;
  void SetLeftOffset(int32_t Value);
  TZqViewOptions ViewOptions() const;
  void SetViewOptions(const TZqViewOptions& Value);
  TZqViewOptionsEx ViewOptionsEx() const;
  void SetViewOptionsEx(const TZqViewOptionsEx& Value);
  bool ShowPagenumber() const;
  void SetShowPagenumber(bool Value);
  TColor HighLightColor() const;
  void SetHighLightColor(TColor Value);
  TColor HighLightTextColor() const;
  void SetHighLightTextColor(TColor Value);
  TZqHideTableBordersMode HideTableBorders() const;
  void SetHideTableBorders(TZqHideTableBordersMode Value);
  TZqProtectedProp ProtectedProp() const;
  void SetProtectedProp(const TZqProtectedProp& Value);
  bool SinglePageMode() const;
  void SetSinglePageMode(bool Value);

  // The document's options: until the editor has loaded (or while it has
  // no document) the editor's own copies, afterwards the document's.
  TZqFormatOptions FormatOptions() const;
  void SetFormatOptions(TZqFormatOptions Value);
  uint32_t FormatOptionsEx() const;
  void SetFormatOptionsEx(uint32_t Value);
  uint32_t FormatOptionsEx2() const;
  void SetFormatOptionsEx2(uint32_t Value);
  TZqAsWebpageOptions AsWebpage() const;
  void SetAsWebpage(const TZqAsWebpageOptions& Value);
  TZqObjectWriteRTFModeGlobal WriteObjectMode() const;
  void SetWriteObjectMode(TZqObjectWriteRTFModeGlobal Value);
  TZqRequestStyleEvent OnRequestStyle() const;
  void SetOnRequestStyle(const TZqRequestStyleEvent& Value);
  // The readers' options, kept by the engine.
  uint32_t LoadOptions() const;
  void SetLoadOptions(uint32_t Value);
  TZqLabelDef* LabelDef() const;
  // The document's display attributes of special text (nil without a
  // document); writing copies the given attributes into the document's.
  TCharacterAttr* InsertPointAttr() const { return SpecialAttr(zqInsertpoints); }
  void SetInsertPointAttr(const TCharacterAttr* Value) { SetSpecialAttr(zqInsertpoints, Value); }
  TCharacterAttr* HiddenTextAttr() const { return SpecialAttr(zqHiddenText); }
  void SetHiddenTextAttr(const TCharacterAttr* Value) { SetSpecialAttr(zqHiddenText, Value); }
  TCharacterAttr* AutomaticTextAttr() const { return SpecialAttr(zqAutomaticText); }
  void SetAutomaticTextAttr(const TCharacterAttr* Value) { SetSpecialAttr(zqAutomaticText, Value); }
  TCharacterAttr* HyperlinkTextAttr() const { return SpecialAttr(zqHyperlink); }
  void SetHyperlinkTextAttr(const TCharacterAttr* Value) { SetSpecialAttr(zqHyperlink, Value); }
  TCharacterAttr* ProtectedTextAttr() const { return SpecialAttr(zqProtectedText); }
  void SetProtectedTextAttr(const TCharacterAttr* Value) { SetSpecialAttr(zqProtectedText, Value); }
  TCharacterAttr* BookmarkTextAttr() const { return SpecialAttr(zqBookmarkedText); }
  void SetBookmarkTextAttr(const TCharacterAttr* Value) { SetSpecialAttr(zqBookmarkedText, Value); }
  TCharacterAttr* FieldObjectTextAttr() const { return SpecialAttr(zqFieldTextObjects); }
  void SetFieldObjectTextAttr(const TCharacterAttr* Value) {
    SetSpecialAttr(zqFieldTextObjects, Value);
  }
  TCharacterAttr* SPANObjectTextAttr() const { return SpecialAttr(zqSPANStyle); }
  void SetSPANObjectTextAttr(const TCharacterAttr* Value) { SetSpecialAttr(zqSPANStyle, Value); }
  TCharacterAttr* SpecialAttr(TZqSpecialCharacterAttrKind Kind) const;
  void SetSpecialAttr(TZqSpecialCharacterAttrKind Kind, const TCharacterAttr* Value);

  // Editing.
  bool CaretDisabled() const;
  void SetCaretDisabled(bool Value);
  // The cursor's insert mode (true without a document).
  bool Inserting() const;
  void SetInserting(bool Value);
  TZqGetSpecialTextEvent OnGetSpecialText() const;
  void SetOnGetSpecialText(const TZqGetSpecialTextEvent& Value);
  TParagraph* MouseSizePar() const;
  void SetMouseSizePar(TParagraph* Value);
  TZqTextObj* TextObjectUnderMouse() const;
  void SetTextObjectUnderMouse(TZqTextObj* Value);

  // The engine's events, read and assigned in place.
  TZqPaintTextFrameRect& OnPaintTextFrameRect() { return FMemo->FOnPaintTextFrameRect; }
  TZqEditFieldCheckInputStringEvent& OnEditFieldCheckInputString() {
    return FMemo->FOnEditFieldCheckInputString;
  }
  TZqInternPaintParEvent& OnInternPaintPar() { return FMemo->_OnInternPaintPar; }
  TZqInternBeforePaintLayerEvent& BeforePaintLayer() { return FMemo->_BeforePaintLayer; }
  TZqCheckProtectedEvent& OnCheckProtection() { return FMemo->FOnCheckProtection; }
  TZqEditFieldGetSize& OnEditFieldGetSize() { return FMemo->FOnEditFieldGetSize; }
  TZqGetAttrColorEvent& OnGetAttributeColor() { return FMemo->FOnGetAttrColor; }
  TZqTextObjectPaintEvent& OnTextObjectPaint() { return FMemo->FOnTextObjectPaint; }
  TZqOnTextObjGetTextEvent& OnTextObjGetTextEx() { return FMemo->FOnTextObjGetText; }
  TZqOnGetPageGapText& OnGetPageGapText() { return FMemo->_OnGetPageGapText; }
  TZqActivatingHotStyle& OnActivatingHotStyle() { return FMemo->FOnActivatingHotStyle; }
  TZqDeactivateHotStyle& OnDeactivateHotStyle() { return FMemo->FOnDeactivateHotStyle; }
  TZqVirtPagePaintEvent& OnCustomLinePaintBefore() { return FMemo->FOnCustomLinePaintBefore; }
  TZqVirtPagePaintEvent& OnCustomLinePaintAfter() { return FMemo->FOnCustomLinePaintAfter; }
  TZqInitializeParEvent& OnPrepareParForPaint() { return FMemo->FOnPrepareParForPaint; }
  TZqBeforeDestroyPaintPage& BeforeDestroyPaintPage() { return FMemo->FBeforeDestroyPaintPage; }
  TZqOnPaintExternPageEvent& OnPaintExternPage() { return FMemo->FOnPaintExternPage; }
  TZqOnCalcPageNr& OnCalcPageNr() { return FMemo->OnCalcPageNr; }

  // A grid table asks for its data set's adapter: the internal handler
  // first, then the editor's ZqDataSetAdapter.
  virtual void DoGetDataSetAdapter(TZqRTFDataCollectionBase* Sender,
                                   const UnicodeString& DataSetName,
                                   TZqDataSetAbstractAdapter*& adapter, TParagraph* Grid,
                                   TParagraph* Row, TParagraph* Cell, TParagraph* Template,
                                   const TZqGridUpdateModes& mode);
  TZqGridUpdateGetDataAdapter _InternalOnGridUpdateGetDataAdapter;
  // Removes the editor from every link collection (the editor goes).
  void RemoveFromLinkCollections();
  // ====== end of edit box links and properties

  // --- preview ---
  // The object kinds that react to a click; a property the preview
  // publishes as well.
  void SetClickableCodes(const TZqTextObjTypes& value) { FClickableCodes = value; }
  // --- end preview ---

  // --- printing and papers ---
  // Prints the document's default range ("@@DEFAULT@@") on the printer (nil:
  // the application's printer).
  bool Print(TPrinter* aPrinter = nullptr);
  // Prints a page range text: "1, 3-5" (pages as laid out, 1-based),
  // "@@ODD@@", "@@EVEN@@" or "@@DEFAULT@@"; true when pages were printed.
  // A part that is no whole number raises EConvertError.
  bool Print(const UnicodeString& PageRange, TPrinter* aPrinter = nullptr);
  // Prints pages FromPage to ToPage (1-based; backwards when ToPage is
  // smaller) into the running job or a job of their own; false when a page
  // failed. Raises "Illegal Recursion in PrintPages()!" while another
  // PrintPages runs.
  bool PrintPages(int32_t FromPage, int32_t ToPage, TPrinter* aPrinter = nullptr);
  // Draws page n (1-based) on the printer's canvas at (xoff, yoff), the
  // options saying what to leave out; false for a page that does not exist.
  bool PrintPage(int32_t n, int32_t xoff, int32_t yoff, TZqPrintOptions Options,
                 TPrinter* aPrinter = nullptr);
  // Opens a print job (true), or joins the running one (false); each call
  // is closed by one EndPrint.
  virtual bool BeginPrint(const UnicodeString& Title, int32_t StartPageNumber,
                          TPrinter* aPrinter = nullptr);
  // Closes one level of print job; true when the job was finished, false
  // when an outer level goes on or no job was open.
  bool EndPrint(TPrinter* aPrinter = nullptr);
  // Fits the printer's device mode to paint page PaintPageNr (0-based):
  // paper size (pw, ph in twips; below 1: the page's own), orientation,
  // paper bin and duplex.
  void UpdatePrinterProperties(TPrinter* aPrinter, int32_t PaintPageNr, int32_t pw, int32_t ph);
  // The printer's paper bins, each with its bin number as the object,
  // after FirstName when that is not empty.
  void GetPaperBins(TPrinter* aPrinter, TStrings* list, const UnicodeString& FirstName);
  // Copies the print-relevant settings of another editor.
  virtual void AssignPrintProperties(TZqCustomRtfEdit* Source);
  // The editor's paper list (made empty on first use).
  TZqPaperDefinitionCollection* PaperDefs();

  TZqPrintPageEvent OnPrintPage;
  TZqSetupPrinterEvent OnSetupPrinterEvent;

protected:
  // Ends the page open on the printer, letting the canvas go first.
  static void EndPrinterPage(TPrinter* aPrinter);
  // Starts a new printer page and gives it to the canvas.
  static void StartPrinterPage(TPrinter* aPrinter);
  bool PrintRange(const UnicodeString& PageRange, TPrinter* aPrinter);
  bool PrintSides(TZqPageSides Sides, TPrinter* aPrinter);
  bool PrintPageList(const UnicodeString& List, TPrinter* aPrinter);
  // Whether pages set up the printer for the job running or to come.
  bool PerPageSetup();

  std::unique_ptr<TZqPaperDefinitionCollection> FPaperDefs;
  // Pages printed by the last PrintPages.
  int32_t FPrintedPageCount = 0;

public:
  // --- end printing and papers ---

  // --------------------------------------------------------------- events
  TZqOnInitRTFDataObjectEvent OnInitializeRTFDataObject;
  TZqOnInitRTFDataObjectEvent OnInitializedRTFData;
  TZqOnDelayedUpdate OnDelayedUpdate;
  TZqOnDelayedUpdate AfterDelayedUpdate;
  TZqEditStateChangedEvent OnEditStateChanged;
  TNotifyEvent OnUndoStateChanged;
  TNotifyEvent OnChangeSelection;
  TNotifyEvent OnChangeCursorPos;
  TZqEditBoxNeedFocusEvent BeforeEditBoxNeedFocus;
  TNotifyEvent AfterLoadText;
  TZqNewRTFDataBlockEvent OnNewRTFDataBlock;
  TNotifyEvent OnWorkOnTextChanged;
  TNotifyEvent OnClear;
  TNotifyEvent OnPaint;
  TZqInitializeParEvent BeforeInitializePar;
  TZqMeasureTextPageEvent OnMeasureTextPage;
  TZqHyperlinkObjGetTextExEvent OnHyperlinkObjGetTextEx;
  TNotifyEvent OnChangeZooming;
  TZqOnPaintWatermarkEvent OnPaintWatermark;
  TZqOnPaintDesktopBackground OnPaintDesktopBackground;

  // -------------------------------------------------- fields (public as
  // the other units of the editor read them)
  bool FWin9X = false;
  int32_t FVKLeftMouseButton = 0;
  UINT FormatQVX = 0, FormatHTM = 0, FormatRTF = 0, FormatQVXSec = 0, FormatQVXStyle = 0;
  TZqFormatOptions FIDEFormatOptions = zqDisableAutosizeTables;
  uint32_t FIDEFormatOptionsEx = 0;
  uint32_t FIDEFormatOptionsEx2 = 0;
  TZqObjectWriteRTFModeGlobal FIDEWriteObjectMode = wobRTF;
  TZqAsWebpageOptions FIDEAsWebpage;
  TZqRequestStyleEvent FIDEOnRequestStyle;
  bool FAcceptFiles = false;
  TZqAcceptFilesOptions FAcceptFilesOptions;
  float FScrollVMulti = 1.0f, FScrollHMulti = 1.0f;
  int32_t FLockScreen = 0;
  bool FNowDestroy = false;
  // The previews that show this editor's document, in the order they
  // were linked: the page thumbnails beside it and a print preview may
  // show it at the same time, and each follows its changes.
  std::vector<TZqCustomRtfEdit*> FPreviews;
  TZqCustomRtfEdit* FAttachedEditBox = nullptr;
  bool FReadonly = false;
  bool _NoDelayedUpdate = false;
  int32_t _ModifiedTick = 0;
  std::vector<uint32_t> FAttrStack;
  // Edit-box link collections that list this editor.
  std::vector<TZqEditBoxLinkCollection*> FEditBoxLinkCollections;
  // Pending (posted, not yet handled) and recorded codes.
  std::array<bool, ZqUPD_MaxFlag + 1> FWM_QUORVEXUPDATEFlags{};
  std::array<bool, ZqUPD_MaxFlag + 1> FBeginEndUpdateFlags{};
  bool FNowReformat = false;
  // The last layout of the whole document failed, with these inputs.
  bool FLayoutFailed = false;
  TZqLayoutInputs FFailedLayoutInputs;
  bool FShowCursorAfterReformat = false;
  // The zoom, the automatic zoom or the layout of the desk changed: the
  // next arrangement of the desk shows the cursor as a view opened that
  // way does.
  bool FViewToCursorAfterArrange = false;
  bool FInResize = false;
  TParagraph* FLastCurrPar = nullptr;
  // Set from a keystroke the engine's InputString typed at the cursor until
  // the document tells of the change (see TypingApplied).
  bool FTypingApplied = false;
  void TypingApplied();
  int32_t FAutoScrollSpeed = 0;
  bool FAutoScrollActive = false;
  uintptr_t FTimerHandle = 0;
  HWND FTimerWinHandle = nullptr;
  bool WAIT_ZQUPD_DELAYEDINVALIDATE = false;
  bool WAIT_ZQUPD_SYNCRONIZE = false;
  bool WAIT_ZQUPD_HIDECARET = false;
  // A deferred document initialisation waits for the window.
  bool FNeedInitRTFData = false;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& message) override;
  void Paint() override;
  // WM_QUORVEXUPDATE.
  void WMQuorvexUpdate(TMessage& message);
  void WMTimer(TMessage& message);
  // The pages left behind a quick layout: the first step waits until the
  // user pauses, the others follow one another; each lays out a few pages.
  void ScheduleLayoutRest(bool pause);
  void LayoutRestStep();
  // Every editor of the document takes the block's pages anew after a
  // step laid out more of them.
  void AnnounceLayoutRestStep(TZqRTFDataBlock* block);
  // After a layout of the shown text: takes the pages anew (unless the
  // layout left them in place; showCursor then scrolls to the caret of a
  // focused editor) and paints again only what moved since before, and the
  // lines of Par from the cursor's on, or the whole window where that
  // cannot be told.
  void ShowPagesLaidOut(const TZqRTFEnginePaint::TZqDeskView& before, TParagraph* Par,
                        bool takePages, bool showCursor);
  // After the desk was arranged: the offsets lie on the desk, and after a
  // change of zoom or layout the view shows the pages around the cursor.
  void PlaceViewOnArrangedDesk();
  // One step of a running auto-scroll lets pending messages run; answers
  // false when the editor went meanwhile.
  bool ProcessAutoScrollIdle();
  // Deactivates and hides the caret (the window or the editor goes).
  void HideCaretForGood();
  // Arms the editor's timer (id 0) anew.
  void StartEditorTimer(UINT Elapse);
  // Code 15: the attached previews follow the document.
  void SynchronizePreview();
  // Notification 1014: the editor's default font goes into the document.
  void ApplyDefaultFontToDocument();

  std::unique_ptr<TZqRTFEnginePaint> FMemo;
  std::unique_ptr<TZqRTFBlobContents> FRTFText;
  std::unique_ptr<TTextHeader> FIDETextHeader;
  std::unique_ptr<TZqRTFExtraDataCollection> FIDERTFVariables;
  std::unique_ptr<TZqPrintParameter> FIDEPrintParameter;
  std::unique_ptr<TZqFont> FFont;
  std::unique_ptr<TZqAbstractCustomSyntax> FCustomSyntax;
  TScrollStyle FScrollBars = ssBoth;
  TBorderStyle FBorderStyle = bsNone;
  bool FIDEValueLoaded = false;
  bool FIsDynamic = false;
  bool FWantTabs = true, FWantReturns = true;
  int32_t FDefaultNumberIndent = 360;
  TCursor FHyperLinkCursor = crArrow;
  TCursor FTextObjectCursor = crHandPoint;
  TZqTextObjTypes FClickableCodes{zqobjHyperlink};
  TZqCustomRtfEditDialogs FAvailableDialogs{zqStartPrint};
  TZqAutoZoom FSetZoomMode_AutoZoom = zqAutoZoomAdjustColumnCount;
  TZqLayoutMode FSetZoomMode_PageLayout = zqlayFullLayout;
  int32_t FLocked = 0;
  TZqRTFDataCollection* FViewRTFData = nullptr;
  TZqRTFProps* FZqRTFPropsComponent = nullptr;
  TPopupMenu* FGraphicPopupMenu = nullptr;
  TZqDataSetAbstractAdapter* FZqDataSetAdapter = nullptr;
  bool FInWaitForPaintEditor = false;
  // Held while an auto-scroll step lets other messages run.
  int32_t FDestroyLock = 0;
  bool FDestroyedInStep = false;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

  friend struct TZqCustomRtfEditAccess;
};
