// The second engine layer and the editors' document: the document class
// every engine makes once the edit unit has started, its block class, the
// one process-wide lock of the engines, the key object of the shared
// font-metrics cache and the references of extern pages and watermarks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/stringlist.h"
#include "source/engine/ZqRTFEngineBasis.h"
#include "source/engine/ZqRTFEngineMerge.h"
#include "source/model/ZqCacheList.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqVirtPage.h"

class TCharacterAttr;
class TZqCustomTextReader;
class TZqTextObjectClasses;
class TZqTextStyle;

class TZqRTFDataCollection;

// The report merge that uses a document as its template; declared here,
// made by the merge layer.
class TZqAbstractSuperMerge : public TComponent {
public:
  explicit TZqAbstractSuperMerge(TComponent* aOwner) : TComponent(aOwner) {}
  // The handler of field texts that the owning editor may set.
  TZqMailMergeGetTextEvent InternalOnMailMergeGetText;
  // The merge forgets its template without detaching from it.
  virtual void ClearSource() = 0;
  virtual TZqRTFDataCollection* GetSource() const = 0;
  virtual TZqRTFDataCollection* GetDestination() const = 0;
  virtual void SetSource(TZqRTFDataCollection* x) = 0;
  virtual void SetDestination(TZqRTFDataCollection* x) = 0;
  // The template's cursor entered / left a group or band paragraph.
  virtual void EnterBand() = 0;
  virtual void LeaveBand() = 0;
};

// The blocks of the editors' document: they carry the mail merge.
class TZqRTFDataBlockEd : public TZqRTFDataBlock {
public:
  using TZqRTFDataBlock::TZqRTFDataBlock;
  // The handler of merge-field command lines; empty until the merge layer
  // starts (ZqRTFEngineMerge.cpp).
  static TZqMergeFieldCommandHook MergeFieldCommandHook;
  // Fills the merge fields from StartPar (nil: the first paragraph) to
  // LastPar (nil: the end) with what the environment's handler and
  // CallBack answer; Readonly only asks. True when a field's content was
  // replaced or the command handler changed the text.
  bool MergeText(TObject* SenderForCallBack, const TZqMailMergeGetTextEvent& CallBack,
                 bool Readonly, const UnicodeString& FieldName, const UnicodeString& FieldCommand,
                 TParagraph* StartPar, TParagraph* LastPar,
                 const TZqMMInsertTextContentsClass& ContentsClass, TZqTextObjType MergeObjType,
                 const TZqMergeTextOptions& Options);
  // Called by the loader with a formatted field value before it is
  // inserted; the reader's parameter object is the merge's contents.
  using TZqRTFDataBlock::DoMergeAfterLoadText;
  virtual void DoMergeAfterLoadText(TZqRTFDataCollectionBase* RTFData, TStream* Stream,
                                    TZqCustomTextReader* Reader, bool OnlyBodyText,
                                    TZqRTFDataBlock*& LoadedText);
};

// Makes TZqRTFDataBlockEd blocks (the editors' default block class).
std::unique_ptr<TZqRTFDataBlock> ZqNewEdBlock(TZqRTFDataCollectionBase* RTFData);

class TZqRTFDataCollection : public TZqRTFDataCollectionBase {
public:
  // The standard and the editors' block class both give editors' blocks;
  // any other class stays.
  explicit TZqRTFDataCollection(TZqRTFDataBlockClass ItemClass, TZqRTFProps* props = nullptr);
  ~TZqRTFDataCollection() override;

  // The block that is Ref itself, nil when none.
  TZqRTFDataBlock* FindObj(const TObject* Ref) const;
  // Names of the blocks of a kind; with AddObjects every block with the
  // block as its object, without only the named ones.
  void GetLayerNames(TZqPagePropertyKind kind, TStrings& list, bool AddObjects) const;
  virtual TZqAbstractSuperMerge* _SuperMerge() const { return _InternalSuperMerge; }
  void InternalEnterBand(TParagraph* par) override;
  void InternalLeaveBand(TParagraph* par) override;

  TZqAbstractSuperMerge* _InternalSuperMerge = nullptr;
};

// Makes the editors' document (the process-wide default document class).
std::unique_ptr<TZqRTFDataCollectionBase> ZqNewEdCollection(TZqRTFDataBlockClass ItemClass);

// The key and value of one entry of the shared font-metrics cache.
struct TZqFontCacheInput {
  int32_t Resolution = 0;
  int32_t Font = 0;
  int32_t DefCharSet = 0;
  int32_t AFontSize = 0;
  int32_t Size = 0;
  int32_t CurrFontHeight = 0;
  bool IsBold = false;
  bool IsItalic = false;
  bool IsSuperOrSub = false;
  bool IsHidden = false;
  int32_t Capitalisation = 0;
  int32_t Spacing = 0;
};
struct TZqFontCacheOutput {
  int32_t Height = 0;
  int32_t Base = 0;
  std::vector<uint16_t> Width;
};
class TZqFontCacheObject : public TZqCacheObject {
public:
  // Same font, size, charset, resolution, weight, slant and raise.
  bool Matches(const TZqCacheObject& source) const override;

  TZqFontCacheInput InputValues;
  TZqFontCacheOutput OutputValues;
};

// Where an extern page or watermark goes among the paint pages.
enum TZqRTFExternPageRefMode : uint8_t {
  zqNotUsed,
  zqFirstPage,
  zqLastPage,
  zqAsPageX,
  zqBeforeRTFPageX,
  zqAfterRTFPageX,
  zqAllRTFPages
};

// An extern page or watermark shown on paint pages. Sizes in twips; a
// PageWidth (PageHeight) of 0 keeps the page's own width (height) and
// side (top and bottom) margins.
class TZqRTFExternPageRef : public TObject {
public:
  TZqRTFExternPageRef() = default;
  ~TZqRTFExternPageRef() override;
  TZqRTFExternPageRef(const TZqRTFExternPageRef&) = delete;
  TZqRTFExternPageRef& operator=(const TZqRTFExternPageRef&) = delete;

  TZqRTFExternPageRefMode mode = zqNotUsed;
  int32_t Order = 0;
  int32_t PageNrX = 0;
  TObject* ExternPageRef = nullptr;
  TObject* WatermarkRef = nullptr;
  bool DontFreeExternPage = false;
  bool DontFreeWatermark = false;
  int32_t PageWidth = 0;
  int32_t MarginLeft = 0;
  int32_t MarginRight = 0;
  int32_t PageHeight = 0;
  int32_t MarginTop = 0;
  int32_t MarginBottom = 0;
  // Placed during the current build of the paint pages.
  bool used = false;
  int32_t AddOrder = 0;
};

// The sizer handles of a selected object: none, then the corners and
// edge middles clockwise from the top left.
enum TZqPaintSizerRects : uint8_t {
  zqSizeNone,
  zqSiz_TL,
  zqSiz_TM,
  zqSiz_TR,
  zqSiz_MR,
  zqSiz_BR,
  zqSiz_BM,
  zqSiz_BL,
  zqSiz_ML
};
constexpr size_t ZqSizerRectCount = 9;

// How pages are laid on the desk, and how the desk zoom is chosen.
enum TZqLayoutMode : uint8_t {
  zqlayNormal,
  zqWordWrapView,
  zqlayShowManualPageBreaks,
  zqlayPageGap,
  zqlayExtendedPageGap,
  zqlayShrunkenLayout,
  zqlayLayout,
  zqlayFullLayout,
  zqDualPageView,
  zqThumbNailView
};
enum TZqAutoZoom : uint8_t {
  zqAutoZoomOff,
  zqAutoZoomWidth,
  zqAutoZoomFullPage,
  zqAutoZoomAdjustColumnCount,
  zqAutoZoomAsManyAsPossibleInRow,
  zqAutoZoomHorizontalTiles
};

// How the page painter shows a paint page.
enum TZqRTFEnginePaintPagesMode : uint8_t {
  zqSoftPageBreak,
  zqNoXMargins,
  zqNoYMargins,
  zqUseTextHeight,
  zqUseProvidedWidthHeight,
  zqDrawFunctionMode,
  zqNoViewPortAPI,
  zqNoViewPortOrgAPI,
  zqUseWorldScaling,
  zqUpsideDownPrinting,
  zqRTF2DestResConversion
};
using TZqRTFEnginePaintPagesModes = TSet<TZqRTFEnginePaintPagesMode, zqRTF2DestResConversion>;

// One page on the desk. Rectangle and content shifts in desk pixels;
// Width, Height and the margins in screen pixels at 100 %. The two
// objects belong to the record unless their DontFree flag is set.
struct TZqRTFEnginePaintPages {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t RTFXOff = 0;
  int32_t RTFYOff = 0;
  int32_t RTFPageNr = 0;  // 1-based page of the shown block; 0: an extern page
  TZqRTFEnginePaintPagesModes Modes;
  bool DontFreeExternPageRef = false;
  bool DontFreeWatermarkRef = false;
  TColor Color = 0;
  TObject* ExternPageRef = nullptr;
  TObject* WatermarkRef = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t WidthTw = 0;
  int32_t HeightTw = 0;
  int32_t MarginLeft = 0;
  int32_t MarginTop = 0;
  int32_t MarginRight = 0;
  int32_t MarginBottom = 0;
  int32_t RTFTextHeight = 0;
  int32_t LastPrintedYPos = 0;
};

enum TZqRTFEngineMode : uint8_t {
  zqSinglePageOnly,
  zqSinglePageCanBeEmpty,
  zqNoBlockMarking,
  zqNoVScroll,
  zqNoHScroll
};
using TZqRTFEngineModes = TSet<TZqRTFEngineMode, zqNoHScroll>;

class TZqRTFEngineEdit;
// The editor hears of the engine's notifications and may change the code
// (0 cancels the engine's own reaction).
using TZqOnBroadcastMsg =
    std::function<void(TZqRTFEngineBasis* Sender, int32_t& Code, TObject* Param)>;
// A paint page's extern page and watermark are about to be released; the
// handler may take them over by setting them to nil.
using TZqBeforeDestroyPaintPage = std::function<void(
    TObject* Sender, TZqRTFEngineEdit* RTFEngine, TObject*& ExternPageRef, TObject*& WatermarkRef)>;
// May veto a change of a scroll offset.
using TZqChangeScrollPositionEvent = std::function<void(
    TObject* Sender, TZqRTFEngineEdit* RTFEngine, bool HorzScroll, bool& Ignore)>;

// The sample-word indexes drawn at start-up (500 entries, 0 to 53).
extern std::vector<int32_t> ZqSampleWordIndexes;

// The attribute summary of a selection.
struct TZqBlockAttribute {
  int32_t UnionStyle = 0;
  bool FontDiffers = false;
  bool SizeDiffers = false;
  bool ColorDiffers = false;
  bool BKColorDiffers = false;
  bool AlignDiffers = false;
  bool IndentfirstDiffers = false;
  bool IndentleftDiffers = false;
  bool IndentrightDiffers = false;
  bool SpacebeforeDiffers = false;
  bool SpaceafterDiffers = false;
  bool SpacebetweenDiffers = false;
  bool ParcolorDiffers = false;
  bool ParshadingDiffers = false;
  bool ParstyleDiffers = false;
  bool ParIDDiffers = false;
  bool ParBorderDiffers = false;
  bool ParInTableDiffers = false;
  bool ParnumberDiffers = false;
  bool ParnumlevelDiffers = false;
};

// How InputFootnote builds the footnote.
enum TZqInputFootnoteMode : uint8_t {
  zqPlaceCursorInFootnote,
  zqCreateNumberInFootnote,
  zqNumberInFootnoteIsSuperScript
};
using TZqInputFootnoteModes = TSet<TZqInputFootnoteMode, zqNumberInFootnoteIsSuperScript>;

// The answer of the application's spell test of one word.
enum TSpellCheckResultItem : uint8_t { spIgnored, spMisSpelled, spHyphenate, spReplaceWord };
using TSpellCheckResult = TSet<TSpellCheckResultItem, spReplaceWord>;
// Increasing 1-based character numbers of hyphenation points, 0 ends.
using TSpellCheckHyphen = std::array<uint8_t, 16>;
using TSpellCheckWordEvent =
    std::function<void(TObject* Sender, UnicodeString& word, TSpellCheckResult& resultvalue,
                       TSpellCheckHyphen& hyphen_pos, TParagraph* par, int32_t posinpar)>;
// May veto the deletion of a text object.
using TZqTextObjectDeleteEvent =
    std::function<void(TObject* Sender, TZqTextObj* pobj, bool& MayDelete)>;
// Told about a text object that was selected or is to be edited.
using TZqTextObjectEvent = std::function<void(TObject* Sender, TZqTextObj* TextObject)>;
// Checks (and may change) text typed into an edit field; Abort refuses it.
using TZqEditFieldCheckInputStringEvent =
    std::function<void(TObject* Sender, TZqTextObj* Field, UnicodeString& Text, bool& Abort)>;
// May change whether a special kind hides the text at a position.
using TZqGetAttrHiddenEvent =
    std::function<void(TObject* Sender, TZqSpecialCharacterAttrKind Kind, bool& Hidden,
                       TParagraph* Par, int32_t PosInPar)>;
// May change (or replace) the display record of special text at a position.
using TZqGetAttrColorEvent = std::function<void(TObject* Sender, TCharacterAttr*& Attr,
                                                TParagraph* Par, int32_t PosInPar)>;
// May change a page number before a field shows it.
using TZqOnCalcPageNr = std::function<void(TObject* Sender, TZqTextObj* TextObj, int32_t RTFPageNr,
                                           int32_t PaintPageNr, int32_t& PrintedPageNr)>;

class TZqRTFEngineEdit : public TZqRTFEngineBasis {
public:
  explicit TZqRTFEngineEdit(TComponent* aOwner);
  ~TZqRTFEngineEdit() override;

  std::unique_ptr<TZqRTFDataCollectionBase> NewRTFData() override;
  bool RTFDataIsVisible(TZqRTFDataBlock* RTFDataBlock) override;
  void RemoveRTFData() override;

  // ------------------------------------------------ virtual operations
  virtual int32_t UpdateCodePage() { return _CodePage; }
  virtual void _Lock();
  virtual void _Unlock();
  virtual bool ShowCursor() { return false; }
  // Typing changed the text of Par and kept its lines: only the window
  // area of those lines needs painting again, from a double buffer that
  // stays valid around them. False when the engine cannot tell that area;
  // the caller then has the whole window painted anew. FirstLine and
  // LastLine are the first and the last line whose text or place changed
  // (FirstLine -1: from the line before the cursor's, which may have
  // taken a word back; LastLine MaxInt: up to the paragraph's end).
  virtual bool InvalidateParLines(TParagraph* Par, int32_t FirstLine, int32_t LastLine) {
    (void)Par;
    (void)FirstLine;
    (void)LastLine;
    return false;
  }
  // The paragraph whose lines changed in number, laid out again by the
  // delayed layout from its page: that layout tells what to paint. Nil
  // when none waits, or when the window was invalidated as a whole.
  TParagraph* _PageLayoutPar = nullptr;
  // What the last InputString painted again when it kept the lines of the
  // cursor's paragraph: that paragraph and the first and the last line
  // whose text changed (as InvalidateParLines takes them), those of the
  // keys it took from the type-ahead buffer included. Another view of the
  // text paints the same lines. Nil when the keystroke had the window
  // painted as a whole or left its lines to the delayed layout.
  TParagraph* _TypedInPlacePar = nullptr;
  int32_t _TypedInPlaceFirstLine = -1;
  int32_t _TypedInPlaceLastLine = 0;
  // Whether painting is locked (the paint layer answers from its state);
  // no spell test runs then.
  virtual bool PaintLocked() const { return false; }

  // ------------------------------------- typing (ZqRTFEngineTyping.cpp)
  // Keyboard text at the cursor as one undo level: characters, Enter (13),
  // form feed (12), Backspace (8) and Delete (127).
  bool InputString(const UnicodeString& Text, bool HandlePaint, int32_t CodePage);
  // Text at the cursor as it is, with undo.
  bool InsertWideString(const UnicodeString& Text, bool HandlePaint);
  // ------------------------- deleting and footnotes (ZqRTFEngineDelete.cpp)
  bool DeleteOne(bool& NeedFullReformat);
  bool DeleteLast();
  TZqTextObj* InputFootnote(const UnicodeString& InitText, const TZqInputFootnoteModes& Mode);
  // ----------------- spell marking and web links (ZqRTFEngineSpell.cpp)
  bool SpellcheckPar(TParagraph* Par, bool CheckAll, bool DontModify) override;
  void CompleteSpellCheck();
  void MarkWebLinks(TParagraph* par);

  // -------------------------------------------------------- queries
  UnicodeString GetNumberText(TParagraph* par, TZqTextStyle*& NumberStyle);
  bool GetBlockAttr(TZqBlockAttribute& DifferentSettings, int32_t IgnoredValue);
  bool Selected();
  TZqTextObjectClasses* ZqTextObjectClasses() const { return FZqTextObjectClasses; }
  void SetZqTextObjectClasses(TZqTextObjectClasses* value) { FZqTextObjectClasses = value; }

  std::vector<std::unique_ptr<TZqRTFExternPageRef>>& ExternPageRefs() { return FExternPageRefs; }

  // ------------------------------------------- paint pages on the desk
  // Arranges the paint pages on the desk; answers DeskHeight.
  virtual int32_t ReorderPaintPages();
  // Builds the paint pages (the paint layer does; none here).
  virtual int32_t InitializePaintPages() { return 0; }
  // Hands a code to the editor's hook.
  void BroadcastEvent(int32_t Code, TObject* Param);
  int32_t PaintPageCount() const { return static_cast<int32_t>(_PaintPages.size()); }
  bool GetPaintPage(int32_t index, TZqRTFEnginePaintPages& PaintPageRec, TZqVirtPage*& rtfpage);
  int32_t GetPaintPageLeft(int32_t index) const;
  int32_t GetPaintPageTop(int32_t index) const;
  int32_t GetPaintPageWidth(int32_t index) const;
  int32_t GetPaintPageHeight(int32_t index) const;
  void GetPaintPageWH(int32_t pageno, int32_t& width_tw, int32_t& height_tw) const;
  TZqVirtPage* GetPaintPageRTFPage(int32_t index);
  TParagraph* GetPaintPageStartPar(int32_t index);
  int32_t GetPaintPageTextHeight(int32_t index) const;
  int32_t GetPaintPageTopMargin(int32_t index) const;
  int32_t GetPaintPageBottomMargin(int32_t index) const;
  bool SinglePageMode() const { return FSinglePageMode; }
  void SetSinglePageMode(bool value);
  int32_t DeskWidth() const { return FDeskWidth; }
  int32_t DeskHeight() const { return FDeskHeight; }
  // One store for these settings, shared with the paint layer's names.
  bool DualPageViewAlternate() const { return FDualPageViewAlternate; }
  void SetDualPageViewAlternate(bool value) { FDualPageViewAlternate = value; }
  int32_t PaintPagesHeight() const { return FPaintPagesHeight; }

  // --------------------------------------- zoom, scrolling, navigation
  virtual void ScrollToY(int32_t value);
  virtual void ScrollToX(int32_t value);
  int32_t TopOffset() const { return F_TopOffset; }
  int32_t LeftOffset() const { return F_LeftOffset; }
  int32_t ScrollPosition() const;
  void SetScrollPosition(int32_t value);
  int32_t Zooming() const { return FZooming; }
  void SetZooming(int32_t value) { FZooming = value < 1 ? 1 : value; }
  int32_t Resizing();
  void SetResizing(int32_t value);
  int32_t WindowWidth() const { return FWindowWidth; }
  void SetWindowWidth(int32_t value) { FWindowWidth = value; }
  int32_t SelectedPage() const { return FSelectedPage; }
  void SetSelectedPage(int32_t value);
  int32_t HooverPage() const { return FHooverPage; }
  void SetHooverPage(int32_t value) { FHooverPage = value; }
  bool UseANSITextAttr() const { return FUseANSITextAttr; }
  void SetUseANSITextAttr(bool value);
  int32_t ViewPage() const { return FViewPage; }
  void SetViewPage(int32_t index);
  int32_t PageNumber() const;
  void SetPageNumber(int32_t value);
  int32_t PageTextHeightPix();
  int32_t CurrentXPixelsPerInch();
  int32_t CurrentYPixelsPerInch();
  // The text of a page-number field (Dummy is not used here).
  virtual UnicodeString PageNumberText(int32_t Number, TZqTextObj* Field, int32_t Dummy,
                                       int32_t SectionID);

  // ------------------------------------------------- whole-page edits
  // Deletes the text shown on a paint page (no undo).
  void DeletePage(int32_t index);
  int32_t CombineAdjacentTables(TParagraph* StartPar, bool OnlyThis);
  int32_t CreateMergeCells(TParagraph* StartPar);
  void ReformatAll(bool InitializeAll, bool SpellcheckAll,
                   TZqAbstractRTFDataBlockFormatter* ReformatProcedure) override;
  TZqRTFExternPageRef* ExternPageRefAdd(TZqRTFExternPageRefMode mode, int32_t PageNrX,
                                        int32_t Order, TObject* ExternPageRef,
                                        TObject* WatermarkRef);
  void ExternPageRefDelete(TZqRTFExternPageRef* Def);
  void ExternPageRefClear();
  // Releases (through FBeforeDestroyPaintPage) and empties the paint pages.
  void ClearPaintPages();

  // ------------------------------- hit testing (ZqRTFEngineHitTest.cpp)
  // Window points to paint pages and page twips (X, Y in and out).
  int32_t GetPageAtXY(int32_t& X, int32_t& Y, bool FindNextPage, bool UseMargins);
  int32_t GetPageAtXY(int32_t& X, int32_t& Y, TZqMouseMarginArea& marginarea, bool UseMargins);
  // A window point to the formatted page under it and its page pixels.
  TZqVirtPage* GetRTFPageAtXY(int32_t& X, int32_t& Y, int32_t& PaintPage, int32_t& RTFPageNr,
                              bool IgnoreX);
  // What lies under a point of a paint page (page pixels, or page twips
  // with XYAsTwips): block, paragraph, position, border, sizer, image, link.
  virtual bool GetRTFPositionAtXY(int32_t PaintPageNr, int32_t X, int32_t Y,
                                  TZqRTFDataBlock*& aRTFData, TParagraph*& par, int32_t& pos_in_par,
                                  TZqFrameBorder& FrameBorder, TZqTextObj*& TextObject,
                                  TZqPaintSizerRects& SizerElement, TObject*& PageHoverLink,
                                  bool XYAsTwips, const TZqRTFPositionAtXYModes& Modes);
  bool GetParAtXY(int32_t X, int32_t Y, TParagraph*& par, int32_t& posinpar, bool XNotImportant,
                  bool FindNextPage);
  // Puts the cursor at a window point; mark extends the selection.
  bool c_pos(int32_t x, int32_t y, bool mark, bool scroll);
  // The paint page that shows a position (-1: none); rtfdata receives the
  // frame block when the position lies in a header, footer or text box.
  int32_t GetPageWithPar(TParagraph* par, int32_t pos_in_par);
  int32_t GetPageWithPar(TParagraph* par, int32_t pos_in_par, TZqRTFDataBlock*& rtfdata);
  int32_t GetPageWithSelectionStart();
  int32_t GetPageWithSelectionEnd();
  // The desk (or, with zqCalcScrolling, window) point of a position.
  bool GetXYPositionAtRTF(TZqRTFDataBlock* aRTFData, TParagraph* par, int32_t pos_in_par,
                          int32_t& PaintPageNr, int32_t& X, int32_t& Y,
                          const TZqGetXYPositionAtRTFModes& Mode);
  // The page twips of a position.
  bool GetXYPositionAtRTFTW(TZqRTFDataBlock* aRTFData, TParagraph* par, int32_t pos_in_par,
                            int32_t& PaintPageNr, int32_t& X, int32_t& Y, bool IncludeMargins);
  bool GetXYOfRTFPage(TZqRTFDataBlock* aRTFData, int32_t RTFPageNr, int32_t& x, int32_t& y);
  // Reads (or, with Move, sets) the offset of a block's frame on a page.
  bool RTFDataOffset(int32_t RTFPageNr, TZqRTFDataBlock* DataBlock, POINT& Off, bool Move);
  TZqRTFDataBlock* GetRTFBlockOnPaintPage(TZqPagePropertyKind Kind, int32_t PaintPageNr);
  bool GetFirstParOnPage(int32_t page, TParagraph*& par, int32_t& posinpar);
  bool GetLastParOnPage(int32_t page, TParagraph*& par, int32_t& posinpar);
  TCustomParagraphObj* GetPopupParagraphObj(int32_t X, int32_t Y,
                                            TZqPopupParagraphObjRect& ObjRect);
  // 1-based; nil outside the used entries.
  TZqPopupParagraphObjRect* GetPopupParagraphObjRect(int32_t index);
  // --------------------------- cursor movement (ZqRTFEngineCursorMoves.cpp)
  bool c_move(TZqMoveMode mode, bool mark);

  bool FFoundXYPageStart = false;
  bool FXAtLineEnd = false;
  bool _FindLineXYBelowText = false;
  int32_t _LastXYLineNr = -1;
  int32_t _LastXYLinePageNr = -1;
  // Frame offset (page pixels) of the block GetPageWithPar found last.
  int32_t FRTFDataXOff = 0;
  int32_t FRTFDataYOff = 0;
  // Where the search for a frame block starts (set by the caret code).
  int32_t FLastBodyPaintPage = 0;
  bool FSwitchPathFocusIfNeeded = false;
  bool FInMoveCursor = false;
  // Window pixels page moves scrolled without moving the cursor, and the
  // caret's window position (kept by the caret code).
  int32_t FPagingOff = 0;
  int32_t FCursorX = 0;
  int32_t FCursorY = 0;

  // --------------------------------------------------------------- fields
  bool FNeedNewPageReformat = false;
  int32_t pre_codepage = -1;
  int32_t pre_charset = 0;
  std::unique_ptr<TCharacterAttr> FEventCharacterAttr;
  TColor FHighLightTextColor = 0;
  TColor FHighLightColor = 15908791;
  int32_t FHighLightCellShading = 60;
  std::vector<TObject*> FDesktopImages;
  // The sizer handles of the selected object that the painter drew last,
  // for the hit tests; FSizerRectsOnPage is their paint page (-1: none).
  std::array<RECT, ZqSizerRectCount> FSizerRects{};
  int32_t FSizerRectsOnPage = -1;
  std::unique_ptr<TZqFontCacheObject> InputValue;
  // The attribute index whose attributes the measuring holds (-1: none).
  int32_t AttrIndex = -1;
  TParagraph* FLastTypedPar = nullptr;
  // The popup buttons of paragraph objects the last desk painting showed
  // (the painter grows the array by ten; FPopupRectCount entries are used).
  std::vector<TZqPopupParagraphObjRect> FPopupRect;
  int32_t FPopupRectCount = 0;
  bool FHasSkippedSpellchecks = false;
  TZqTextObjTypes FSpellIgnoredForObj{zqobjMergeField, zqobjHyperlink};
  TZqLayoutMode FLayoutMode = zqlayFullLayout;
  TZqAutoZoom FAutoZoom = zqAutoZoomOff;
  int32_t FZooming = 100;
  int32_t FPageColumns = 1;
  int32_t FPageRows = 1;
  // Twips.
  int32_t FXOffset = 72;
  int32_t FYOffset = 72;
  int32_t FXBetween = 72;
  int32_t FYBetween = 72;
  int32_t FYPageGapBetween = 200;
  int32_t _NormalYOffset = 0;
  int32_t FThumbWidth = 1440;
  int32_t FThumbHeight = 2000;
  // Desk pixels.
  int32_t F_TopOffset = 0;
  int32_t F_LeftOffset = 0;
  int32_t FWindowWidth = 0;
  int32_t FWindowHeight = 0;
  int32_t FDeskWidth = 0;
  int32_t FDeskHeight = 0;
  bool FScrolledOut = false;
  bool FDualPageViewAlternate = false;
  bool FInReorderPaintPages = false;
  // Where the last arrangement put the paint pages, kept so that placing
  // them again can tell whether anything on the desk moved: the double
  // buffer stays valid when nothing did.
  struct TZqPagePlace {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t RTFXOff = 0;
    int32_t RTFYOff = 0;
    int32_t RTFPageNr = 0;
    TZqRTFEnginePaintPagesModes Modes;
    TColor Color = 0;
    bool operator==(const TZqPagePlace&) const = default;
  };
  std::vector<TZqPagePlace> FPlacedPages;
  const TZqRTFDataBlock* FPlacedText = nullptr;
  int32_t FPlacedDeskWidth = -1;
  int32_t FPlacedDeskHeight = -1;
  long double FPlacedZoom = 0.0L;
  bool FSinglePageMode = false;
  int32_t FLastSetPageNumber = 0;
  int32_t FSelectedPage = -1;
  int32_t FHooverPage = -1;
  int32_t FViewPage = 0;
  int32_t FViewPageFirst = 0;
  int32_t FViewPageLast = 0;
  int32_t FPaintPagesHeight = 0;
  TZqRTFEngineModes FEngineModes;
  bool FUseANSITextAttr = false;
  int32_t FCurrentXPixelsPerInch = 600;
  int32_t FCurrentYPixelsPerInch = 600;
  // Limits of the paint-page list (0: none) and whether the maximum cut it.
  int32_t PageMaxCount = 0;
  int32_t PageMinCount = 0;
  int32_t PageMultiplicator = 0;
  bool PageOverflow = false;
  TColor FPaperColor = 0;
  bool LockGUI = false;
  UnicodeString _InputBuffer;
  TSpellCheckWordEvent FOnSpellCheckWord;
  TSpellCheckWordEvent _3RDPartyOnSpellCheckWord;
  // Published for the hosts; the engine itself raises neither.
  TZqTextObjectEvent FOnTextObjectSelect;
  TZqTextObjectEvent FOnTextObjectEdit;
  TZqTextObjectDeleteEvent FOnTextObjectDelete;
  TZqEditFieldCheckInputStringEvent FOnEditFieldCheckInputString;
  TZqEditFieldCheckInputStringEvent _OnEditFieldCheckInputString;
  std::vector<TZqRTFEnginePaintPages> _PaintPages;
  TZqOnBroadcastMsg _OnBroadcastMsg;
  TNotifyEvent FOnChangeZooming;
  TZqBeforeDestroyPaintPage FBeforeDestroyPaintPage;
  TZqChangeScrollPositionEvent FOnChangeScrollPosition;
  std::function<void(TZqRTFEngineBasis* Sender, TZqMeasurePageParam* Param)> FOnMeasureTextPage;
  // The events that decide hidden and coloured special text while it is
  // measured and painted, and the one that may change page numbers.
  TZqGetAttrHiddenEvent FOnGetAttrHiddenEvent;
  TZqGetAttrColorEvent FOnGetAttrColor;
  TZqOnCalcPageNr OnCalcPageNr;

private:
  void ForgetExternPageRefObjects(const TZqRTFExternPageRef& ref);

  TZqTextObjectClasses* FZqTextObjectClasses = nullptr;
  std::vector<std::unique_ptr<TZqRTFExternPageRef>> FExternPageRefs;
};

// The process-wide lock of the engines (re-entrant for its thread); nil
// before the edit unit started.
extern std::recursive_mutex* ZqEngineLock;

void ZqRTEEditStartup();
void ZqRTEEditShutdown();
