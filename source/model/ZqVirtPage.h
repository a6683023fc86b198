// Laid-out pages: what page layout makes of one page of a text block. The
// formatter fills them (placed lines, free rectangles, frames of other
// blocks, placed images, hover rectangles); painters, editors and the
// object environment read them. All positions are pixels of the page's
// resolution unless a field says twips; (0, 0) is the top left corner.
//
// This unit holds the records and their ownership; the operations that
// build and search pages belong to the layout code.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"
#include "source/model/ZqRTEDefsTypes.h"

class TCanvas;
class TParagraph;
class TZqRTFDataBlock;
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

enum TZqPageHoverRectMode : uint8_t { zqUserLink, zqUserLink2, zqUserLink3, zqSectionLink };

// A hover or link rectangle registered by an engine.
class TZqPageHoverRects : public TObject {
public:
  TZqRTFEngineBasis* fEngine = nullptr;
  TObject* fdest = nullptr;
  intptr_t FTag = 0;
  TZqPageHoverRectMode fdestmode = zqUserLink;
  RECT rec;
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

// The record handed to line callbacks: the current line and the run of
// lines it belongs to.
class TZqVirtPagePaintParam : public TObject {
public:
  // From the smaller left edge, the top of the first rectangle, the larger
  // right edge and the bottom of the current rectangle.
  RECT UnionRect() const;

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
  RECT FRect;
  RECT FFirstRect;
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
  std::vector<TZqVirtPageImageLineRef> fLineRes;  // grows by 100 entries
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
  std::vector<std::unique_ptr<TZqVirtPageImage>> FImageRefs;
  int32_t FRTFPageNr = -1;  // index in the block's page list
  bool _AbortInit = false;
  bool IgnoreKeepN = false;
  std::vector<TZqVirtPageDynamicObject> DynamicObjects;

private:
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
  TZqVirtPage* Add(std::unique_ptr<TZqVirtPage> page);
  void Clear() { FPages.clear(); }

private:
  std::vector<std::unique_ptr<TZqVirtPage>> FPages;
};
