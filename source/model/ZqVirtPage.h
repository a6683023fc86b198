// Laid-out pages: what page layout makes of one page of a text block. The
// formatter fills them (placed lines, free rectangles, frames of other
// blocks, placed images, hover rectangles); painters, editors and the
// object environment read them. All positions are pixels of the page's
// resolution unless a field says twips; (0, 0) is the top left corner.
//
// Invariants: iLineResCount never exceeds fLineRes.size() (the allocated
// length, grown in steps of 100 and cut to the lines in use once the next
// page is added); every line's rectset_nr names an existing
// free rectangle whose LineCount counts the lines added to it; _BottomLines
// holds valid indexes into fRTFDataRefLinks (removing a frame renumbers
// them). Paragraph pointers are held in fLineRes, FStartPar and
// FLastTextPar only; ForgetParagraph clears all of them.
//
// The hit tests and searches are defined in ZqVirtPageSearch.cpp, the
// geometry (Init, free rectangles, columns) in ZqVirtPageColumns.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"
#include "source/model/ZqRTEDefsTypes.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqTextObjTypes.h"

class TCanvas;
class TZqGoingParagraphs;
class TParagraph;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;
class TZqRTFEngineBasis;
class TZqTextObj;

// Bits of TZqVirtPageImageLineRef::lineflags that the page itself reads.
constexpr uint32_t ZqLineFlagStructure = 0x2;         // a table, row or cell, not a text line
constexpr uint32_t ZqLineFlagCountsAsText = 0x10;     // such a line that still counts as text
constexpr uint32_t ZqLineFlagBandEnd = 0x20000;       // the closing line of a report band
constexpr uint32_t ZqLineFlagSkipInSearch = 0x40000;  // searches and hit tests skip it

// One placed line.
struct TZqVirtPageImageLineRef {
  TParagraph* Par = nullptr;  // nil for lines that stand for no paragraph
  uint32_t lineflags = 0;
  int32_t txoff = 0;
  int32_t x = 0;
  int32_t Y = 0;
  int32_t w = 0;
  int32_t h = 0;
  uint16_t LineNr = 0;      // line within the paragraph
  uint16_t table_col = 0;   // 2 and above: not counted in a column height
  uint16_t extrah = 0;      // extra height below the line
  uint16_t tybase = 0;      // base line offset
  uint16_t NextLineNr = 0;  // a following line that belongs to it (0: none)
  uint16_t column_set = 0;  // column set current when the line was added
  uint16_t rectset_nr = 0;  // free rectangle of the line
};

// The values of a frame of another block on a page.
struct TZqVirtPageRTFDataFrame_Record {
  static constexpr uint16_t kFirstOfBottomStack = 0x8000;

  TZqRTFDataBlock* RTFData = nullptr;
  uint16_t Flags = 0;
  int32_t x = 0;
  int32_t w = 0;
  int32_t h = 0;
  int32_t Y = 0;
  uint16_t zorder = 0;           // footnote areas 1000, header and footer 0
  TZqTextObj* txtobj = nullptr;  // the owning text object; nil for header and footer
};

// A frame of another block (header, footer, footnote area, text box).
class TZqVirtPageRTFDataFrame : public TObject, public TZqVirtPageRTFDataFrame_Record {
public:
  TZqVirtPageRTFDataFrame() = default;
  explicit TZqVirtPageRTFDataFrame(const TZqVirtPageRTFDataFrame_Record& values)
      : TZqVirtPageRTFDataFrame_Record(values) {}
};

// A free rectangle that the formatter fills (text area, column, label cell).
struct TZqVirtPagePrintRect {
  int32_t x = 0;
  int32_t Y = 0;
  int32_t w = 0;
  int32_t h = 0;        // used height
  int32_t maxh = 0;     // usable height
  int32_t maxhmax = 0;  // largest usable height
  int32_t LineCount = 0;
  int32_t IsColumn = 0;  // 1-based column number, 0: no column
  int32_t columnflags = 0;
  int32_t Flags = 0;  // 1: the full-width area below a set of columns
  void* Options = nullptr;
};

// Placement of an image or positioned object.
enum TZqVirtPageImageModeItem : uint8_t {
  zqImageUnderPage,
  zqImgLeftWrap,
  zqImgRightWrap,
  zqOnlyPositionFrame,
  zqImgNoWrap,
  zqAlreadyMoved,
  zqImagePositionedAsChar
};
using TZqVirtPageImageMode = TSet<TZqVirtPageImageModeItem, 7>;

// Results of the searches for room beside wrapped images.
enum TZqVirtPageFindMode : uint8_t { zqNoChange, zqFoundY, zqNoSpaceAtAll, zqFoundXY };

// What a table-border hit test found under a point.
enum TZqFrameBorderItem : uint8_t {
  zqLineLeft,
  zqLineRight,
  zqLineTop,
  zqLineBottom,
  zqLineBottomLeft,
  zqLineInRight,
  zqLineInBottom,
  zqLineMiddleV,
  zqLineMiddleH,
  zqClickLeftMargin,
  zqClickRightMargin,
  zqIsTableBorder,
  zqIsTableOuterLeftBorder,
  zqLineSmallerThanX,
  zqNoStandardPar
};
using TZqFrameBorder = TSet<TZqFrameBorderItem, zqNoStandardPar>;

// An image or positioned object placed on a page.
class TZqVirtPageImage : public TObject {
public:
  int32_t Offset() const { return FOffset; }
  // Moves the left and top edges outwards by the change of the offset;
  // the right and bottom edges stay.
  void SetOffset(int32_t value);

  int32_t screenx = 0;
  int32_t screeny = 0;
  int32_t x = 0;
  int32_t w = 0;
  int32_t y = 0;
  int32_t h = 0;
  int32_t AnchorPage = 0;
  int32_t AnchorX = 0;
  int32_t AnchorY = 0;
  TZqTextObj* textobj = nullptr;
  TZqVirtPageImageMode Mode;

private:
  int32_t FOffset = 0;
};

// The images of a page in placing order; the list owns them.
class TZqVirtPageImageList {
public:
  int32_t Count() const { return static_cast<int32_t>(FImages.size()); }
  // nil for an index outside the list.
  TZqVirtPageImage* Get(int32_t index) const;
  // Replaces (and frees) the image at index.
  void Put(int32_t index, std::unique_ptr<TZqVirtPageImage> image);
  // A new image with that rectangle and mode (anchor 0, 0), appended.
  TZqVirtPageImage* AddImage(TZqTextObj* Ref, int32_t x, int32_t Y, int32_t w, int32_t h,
                             const TZqVirtPageImageMode& Mode);
  TZqVirtPageImage* Add(std::unique_ptr<TZqVirtPageImage> image);
  void Delete(int32_t index);
  // Frees the images from the end until count remain.
  void Truncate(int32_t count);
  void Clear() { FImages.clear(); }

private:
  std::vector<std::unique_ptr<TZqVirtPageImage>> FImages;
};

enum TZqPageHoverRectMode : uint8_t { zqUserLink, zqUserLink2, zqUserLink3, zqSectionLink };

// A hover or link rectangle registered by an engine.
class TZqPageHoverRects : public TObject {
public:
  TZqRTFEngineBasis* fEngine = nullptr;
  TObject* fdest = nullptr;
  intptr_t FTag = 0;
  TZqPageHoverRectMode fdestmode = zqUserLink;
  RECT rec{};
};

// Formatter flags of a page.
enum TZqReformatPropModeItem : uint8_t {
  zqfrmParentHasHeader,
  zqfrmParentHasFooter,
  zqfrmMustKeepRowTogether,
  zqfrmIsKeepRowTogether,
  zqfrmHasNewPage,
  zqfrmHasDynamic
};
using TZqReformatPropMode = TSet<TZqReformatPropModeItem, zqfrmHasDynamic>;

class TZqVirtPage;
class TZqVirtPagePaintParam;

// Called for each line of a run and, when the record asks for it, once
// more with EndOfPageRun at the end of the page.
using TZqVirtPagePaintEvent = std::function<void(TObject* Sender, TZqRTFEngineBasis* RTFEngine,
                                                 TZqVirtPagePaintParam* param, bool EndOfPageRun)>;

// The record handed to line callbacks: the current line and the run of
// lines it belongs to.
class TZqVirtPagePaintParam : public TObject {
public:
  // From the smaller left edge, the top of the first rectangle, the larger
  // right edge and the bottom of the current rectangle.
  RECT UnionRect() const;
  // Paints every custom paragraph object of FPar into the union rectangle,
  // handed over as left, top, width and height.
  void PaintParagraphObjects(TZqRTFEngineBasis* Engine, TCanvas* Canvas);

  TCanvas* Canvas() const { return FCanvas; }
  TParagraph* Par() const { return FPar; }
  int32_t Line() const { return FLine; }
  TZqVirtPage* Page() const { return FPage; }
  bool PaintingInEditor() const { return FPaintingInEditor; }
  const RECT& Rect() const { return FRect; }
  TParagraph* FirstPar() const { return FFirstPar; }
  const RECT& FirstRect() const { return FFirstRect; }
  int32_t PageNo() const { return FPageNo; }

  TZqVirtPageImageLineRef FLineRef;
  TCanvas* FCanvas = nullptr;
  TParagraph* FPar = nullptr;
  TParagraph* FFirstPar = nullptr;
  TParagraph* FUseUntilIncludingPar = nullptr;
  TParagraph* FUseUntilExcludingPar = nullptr;
  bool FNotUsedAnyMore = false;
  int32_t FLine = 0;
  TZqVirtPage* FPage = nullptr;
  int32_t FPageNo = 0;
  RECT FRect{};
  RECT FFirstRect{};
  bool FPaintingInEditor = false;
  intptr_t FTag = 0;
  TObject* FAnyObject = nullptr;
  bool FCallAgainToClose = false;
};

// An object a painter attached to a page.
struct TZqVirtPageDynamicObject {
  std::unique_ptr<TObject> Object;
  TObject* Owner = nullptr;
  bool Used = false;
};

class TZqVirtPage : public TObject {
public:
  explicit TZqVirtPage(TZqRTFDataBlock* aOwner);
  ~TZqVirtPage() override;
  TZqVirtPage(const TZqVirtPage&) = delete;
  TZqVirtPage& operator=(const TZqVirtPage&) = delete;

  TZqRTFDataBlock* Owner() const { return FOwner; }
  void SetOwner(TZqRTFDataBlock* owner) { FOwner = owner; }

  // ------------------------------------------------------------ layout
  // Prepares the page for a new layout pass: geometry in twips and pixels
  // (from the label sheet when the document has an active one), the free
  // rectangles (label cells, one text area or a set of columns). A column
  // height limit in frmColumns_y (twips) is consumed; the rest is left
  // there for the next page.
  void Init(int32_t logPageNr, int32_t XPixelsPerInch, int32_t YPixelsPerInch, int32_t WidthTW,
            int32_t HeightTW, int32_t marginleft, int32_t margintop, int32_t marginright,
            int32_t marginbottom, int32_t& frmColumns_y, int32_t ColCount, int32_t offx,
            int32_t colflags);

  // -------------------------------------------------------------- lines
  // Appends a copy of the line in free rectangle rectnr; answers its index.
  int32_t AddLine(const TZqVirtPageImageLineRef& lineData, int32_t rectnr);
  // Appends a line of a paragraph. A line may start at y = 0 (a page
  // without top margin); x and y must lie in 0..31999, else the assertion
  // "Wrong X or Y values:" is raised and nothing is added.
  int32_t AddLine(int32_t RectNr, TParagraph* aPar, int32_t aLinNr, int32_t x, int32_t y, int32_t w,
                  int32_t h, int32_t txoff, bool BeforePageBreak, bool AfterPageBreak,
                  bool LastLineInPar);
  // Copies line nr; false for an index outside the used lines.
  bool GetLine(int32_t nr, TZqVirtPageImageLineRef& lineData);
  int32_t LineCount() const { return iLineResCount; }
  // Only values within the allocated length are taken.
  void SetLineCount(int32_t value);
  // Gives back the room beyond the lines in use (a page the layout has
  // left behind); lines added later grow it again.
  void TrimLines();
  // h + extrah of the line and of the lines chained through NextLineNr.
  int32_t GetLineTotalHeight(int32_t nr) const;
  int32_t LineNrFromParLin(const TParagraph* Par, int32_t lin) const;
  // The greatest bottom of all lines; also stored in FLastPrintedYPos.
  int32_t TextHeight();
  // Cuts the lines that reach maxy; true when one was cut.
  bool ReduceMaxY(int32_t maxy);
  // Forgets a paragraph that goes away: its lines stand for no paragraph
  // any more and are skipped by every search.
  void ForgetParagraph(const TParagraph* par);
  // The same for every paragraph that goes away together.
  void ForgetParagraphs(const TZqGoingParagraphs& going);
  // Drops the images, frames and collected objects of a text object that
  // goes away.
  void ForgetTextObject(const TZqTextObj* obj);

  // ------------------------------------------------------------- frames
  TZqVirtPageRTFDataFrame* AddRTFData(TZqRTFDataBlock* RTFData);
  TZqVirtPageRTFDataFrame* AddRTFData(const TZqVirtPageRTFDataFrame_Record& RTFFrame);
  int32_t RTFDataCount() const { return static_cast<int32_t>(fRTFDataRefLinks.size()); }
  TZqVirtPageRTFDataFrame* GetRTFData(int32_t Index) const;
  bool GetRTFData(int32_t Index, TZqVirtPageRTFDataFrame_Record& p) const;
  // The standard page of the frame's block and the frame's offset.
  TZqVirtPage* ElementPage(int32_t Index, int32_t& offx, int32_t& offy) const;
  void RemoveRTFData(const TZqTextObj* textobj);
  void RemoveRTFDataLink(const TZqRTFDataBlock* RefToText);
  void DeleteRTFData(int32_t nr);
  void ClearAllRTFData();
  void ClearRTFData(const TSet<TZqPagePropertyKind, 7>& Kinds);
  TZqVirtPageRTFDataFrame* FindRTFData(const TZqRTFDataBlock* datalayer) const;
  TZqVirtPageRTFDataFrame* FindRTFData(TZqPagePropertyKind Kind) const;
  // The topmost frame containing the point, which becomes relative to it.
  TZqVirtPageRTFDataFrame* FindRTFDataXY(int32_t& x, int32_t& Y) const;
  // Adds a frame to the stack at the page bottom and lays the stack out.
  int32_t InsertAtBottom(const TZqVirtPageRTFDataFrame_Record& rtfDataRec);
  // Takes the last stacked frame away when it shows rtfobj; answers the
  // height it had.
  int32_t DeleteLastRTFData(const TZqRTFDataBlock* rtfobj);
  int32_t BottomLineCount() const { return static_cast<int32_t>(_BottomLines.size()); }
  // Takes the frames stacked at the bottom beyond count away (those added
  // last first); never adds any.
  void SetBottomLineCount(int32_t count);
  // Lays out a footnote block for this page (pagenr 0-based) and makes
  // room for it; DataRef receives the frame to add with InsertAtBottom.
  int32_t AddFootnoteDataRef(TZqVirtPageRTFDataFrame_Record& DataRef,
                             TZqRTFDataCollectionBase* collection, int32_t pagenr,
                             TZqRTFDataBlock* rtfdataobj, TZqTextObj* aTextObject);

  // ------------------------------------------- free rectangles, columns
  // Empty rectangles are made up to Index; nil for a negative Index.
  TZqVirtPagePrintRect* GetFreeRect(int32_t Index);
  int32_t FreeRectCount() const { return static_cast<int32_t>(FFreePageRects.size()); }
  void SetFreeRectCount(int32_t value);
  void ClearFreeRects() { FFreePageRects.clear(); }
  // Switches the text area to ColumnCount columns from Y on; -1 when the
  // count is the current one, else the index of the first new rectangle.
  int32_t SetHorzColumns(int32_t Y, int32_t ColumnCount, int32_t xoff, int32_t MaxHTw,
                         int32_t& frmColumns_y_rest, int32_t Flags);
  int32_t GetColumnHeight(int32_t ColumnSet) const;
  // Evens out the columns of the current set; answers their new height.
  int32_t BalanceColumns(int32_t& y, bool end_of_page);
  void AddFrameRect(int32_t x, int32_t Y, int32_t w, int32_t h, void* Options);

  // ------------------------------------------------------------- images
  TZqVirtPageImage* AddImage(int32_t& ImageRefNr, TZqTextObj* Ref, int32_t x, int32_t Y, int32_t w,
                             int32_t h, const TZqVirtPageImageMode& Mode);
  // Places a positioned object anchored at (x, Y).
  TZqVirtPageImage* AddImage(int32_t& ImageRefNr, TZqTextObj* Ref, int32_t x, int32_t Y,
                             int32_t xoff);
  TZqVirtPageImageMode TXTObjImageMode(TZqTextObj* Ref, const TZqVirtPageImage* imageobj) const;
  bool MoveImage(const TZqTextObj* Ref, int32_t x, int32_t Y);
  bool MoveImage(const TZqTextObj* Ref, int32_t x, int32_t Y, int32_t w, int32_t h);
  TZqVirtPageImage* FindImage(const TZqTextObj* Ref) const;
  TZqVirtPageImage* GetImageRef(int32_t Index) const { return FImageRefs.Get(Index); }
  int32_t ImageRefCount() const { return FImageRefs.Count(); }
  // Frees the images beyond value; never adds any.
  void SetImageRefCount(int32_t value);
  void DeleteImageRefs(const TZqTextObj* Ref);
  void DeleteImageRefsUntil(int32_t nr);
  void FreeImages();

  // ------------------------------------------------- objects, painting
  // Collects the text objects of the text lines into FAllObjects.
  int32_t EmbeddedObjectCount(const TZqTextObjTypes& Mask, const UnicodeString& RequiredName);
  TZqTextObj* EmbeddedObjectGet(int32_t Index) const;
  void FreeDynamicObject(const TObject* Owner, bool NotUsed, bool All);
  // Hands the lines to CallBack grouped in runs of paragraphs.
  void LineCallback(const TZqVirtPagePaintEvent& CallBack, TObject* Sender,
                    TZqRTFEngineBasis* RTFEngine, bool PaintInEditor, TCanvas* Canvas,
                    int32_t PageNo, int32_t xoff, int32_t YOff, bool CellsOnly);

  // -------------------------------------------------------------- numbers
  bool IsLastPage() const;
  int32_t GetPageNr() const;

  // ----------------------------------------------- hit tests, searches
  int32_t FindLineXY(int32_t x, int32_t Y, bool OnlyTextIgnoreX);
  int32_t FindTableBorderXY(int32_t x, int32_t Y, TZqFrameBorder& FrameBorder, bool FindCells,
                            const TZqEditOptions& EditOptions, float zoom) const;
  TZqVirtPageImage* FindImageXY(int32_t x, int32_t Y, TThreeState OverText);
  bool FindImageOrLink(TZqRTFEngineBasis* Engine, int32_t x, int32_t Y, TZqVirtPageImage*& aImage,
                       TZqPageHoverRects*& aLink, TThreeState OverText);
  TZqPageHoverRects* FindLinkXY(int32_t x, int32_t Y, const TZqRTFEngineBasis* Engine,
                                TZqPageHoverRectMode Mode, bool all) const;
  int32_t FindFirstTextLine() const;
  bool FindFirstTextLine(TParagraph*& Par, int32_t& lin) const;
  int32_t FindLastTextLine() const;
  TParagraph* FindFirstTextPar(int32_t& posinpar, bool IgnoreBands) const;
  TParagraph* FindFirstTextParStart(bool IgnoreBands) const;
  TParagraph* FindParBeforeY(int32_t Y, int32_t& StartY, bool IgnoreBands) const;
  int32_t FindPar(const TParagraph* par) const;
  TZqPageHoverRects* AddLinkRect(const RECT& r, TZqRTFEngineBasis* Engine,
                                 TZqPageHoverRectMode Mode);
  void FreeLinks(const TZqRTFEngineBasis* Engine, bool all);
  TZqVirtPageFindMode FindStartPos(int32_t minx, int32_t& x, int32_t x1, int32_t Y, int32_t w,
                                   int32_t h, int32_t& nospaceuntil) const;
  TZqVirtPageFindMode FindEndPos(int32_t& x, int32_t x1, int32_t Y, int32_t w, int32_t h) const;

  int32_t defcolmode = 0;  // bit 0: columns are not balanced on this page
  std::vector<std::unique_ptr<TZqPageHoverRects>> FHoverRects;
  bool fLockedSize = false;
  std::vector<TZqTextObj*> FAllObjects;
  // Twips.
  int32_t FPageHeight = 0;
  int32_t FPageWidth = 0;
  int32_t FPageMarginLeft = 0;
  int32_t FPageMarginRight = 0;
  int32_t FPageMarginTop = 0;
  int32_t FPageMarginBottom = 0;
  int32_t FPagenrOffset = 0;
  // Pixels.
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FMarginLeft = 0;
  int32_t FMarginRight = 0;
  int32_t FMarginTop = 0;
  int32_t FMarginBottom = 0;
  int32_t FXPixelsPerInch = 0;
  int32_t FYPixelsPerInch = 0;
  // In placing order: later frames lie on top.
  std::vector<std::unique_ptr<TZqVirtPageRTFDataFrame>> fRTFDataRefLinks;
  std::vector<std::unique_ptr<TZqVirtPagePrintRect>> FFreePageRects;
  int32_t _Curr_Column_Set = 0;
  int32_t _Curr_Column_Set_Max = 0;
  int32_t _LastColumnCount = 0;
  int32_t _Curr_DisableBalanceForThisSet = 0;
  // Indexes into fRTFDataRefLinks of the frames stacked at the page
  // bottom, in stacking order.
  std::vector<int32_t> _BottomLines;
  bool _FindLineXYBelowText = false;
  int32_t _LastCellNr = 0;
  TZqVirtPageImage* _ImageUnderText = nullptr;
  TZqRTFEngineBasis* FOnePageRTFEngine = nullptr;
  std::vector<TZqVirtPageImageLineRef> fLineRes;  // grows by 100 entries, see TrimLines
  int32_t iLineResCount = 0;
  int32_t FPageSectionID = 0;
  int32_t FLastPrintedYPos = 0;
  int32_t FLastPrintedXPos = 0;
  int32_t FMarginHeaderTop = 0;
  TZqReformatPropMode FMode;
  int32_t FPagenrAsDefined = -1;
  int32_t FRTFPageNrInSection = -1;
  TParagraph* FStartPar = nullptr;
  TParagraph* FLastTextPar = nullptr;
  int32_t FHeaderRowHeight = 0;
  int32_t Fmaxy_on_page = 0;
  int32_t Fmaxy_on_page_possible = 0;
  bool FStartedWithFF = false;
  // In placing order.
  TZqVirtPageImageList FImageRefs;
  int32_t FRTFPageNr = -1;  // index in the block's page list
  bool _AbortInit = false;
  bool IgnoreKeepN = false;
  std::vector<TZqVirtPageDynamicObject> DynamicObjects;

private:
  // Takes frame nr out and keeps the bottom stack's indexes pointing at
  // the same frames.
  void EraseFrame(size_t nr);
  // The document of the owning block, nil without one.
  TZqRTFDataCollectionBase* Document() const;

  TZqRTFDataBlock* FOwner;
};

// The laid-out pages of a body, in page order; the list owns them.
class TZqVirtPageList {
public:
  int32_t Count() const { return static_cast<int32_t>(FPages.size()); }
  // nil for an index outside the list.
  TZqVirtPage* Get(int32_t index) const;
  // Replaces (and frees) the page at index.
  void Put(int32_t index, std::unique_ptr<TZqVirtPage> page);
  // Appends a page; the page before it, which the layout has left, keeps
  // only the room of its lines.
  TZqVirtPage* Add(std::unique_ptr<TZqVirtPage> page);
  // Hands the page at index over to the caller; its slot stays empty.
  std::unique_ptr<TZqVirtPage> Release(int32_t index);
  void Clear() { FPages.clear(); }

private:
  std::vector<std::unique_ptr<TZqVirtPage>> FPages;
};
