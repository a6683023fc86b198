// Laying a block out: choosing the formatter, the body's pages with their
// headers and footers, the standard page of every other block, and the
// page-related answers of a block.
#include <algorithm>

#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataBlockFormatter.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"

// Lays a text block out by handing it to a formatter and answers questions about the resulting
// pages. Both formatter pointers start null, so Reformat can find none and then reports that
// through the document. For the body, GetPages makes missing pages on demand and InitPage gives
// each its header, footer and margins; to learn their heights InitPage calls ReformatSpecial on
// the header and footer blocks, which lays each out on its own standard page and so leads back
// into Reformat. The section being laid out, the column values and the page count of the block
// must be current before a page is made.
TZqAbstractRTFDataBlockFormatter* ZqDefaultBlockFormatter = nullptr;
TZqAbstractRTFDataBlockFormatter* WebPageFormatter = nullptr;

namespace {

// Body pages made in one call at most.
constexpr int32_t kMaxNewPagesPerCall = 1000000;
// Twips kept free between the footer's room and the text.
constexpr int32_t kFooterTextDistance = 57;
// Top and bottom room together must leave this much of the page (twips).
constexpr int32_t kMinTextHeight = 200;

// Sets a flag for the life of a scope.
class TFlagGuard {
public:
  explicit TFlagGuard(bool& flag) : FFlag(flag) { FFlag = true; }
  // The flag goes to false, not back to an earlier value, so a guard may only be made where the
  // flag is known to be false; ReformatSpecial tests it first.
  ~TFlagGuard() { FFlag = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
  bool& FFlag;
};

// Without a document or its properties both resolutions are 0 and no default is put in their
// place.
void Resolutions(const TZqRTFDataCollectionBase* doc, int32_t& xres, int32_t& yres) {
  const TZqRTFProps* props = doc != nullptr ? doc->RTFProps() : nullptr;
  xres = props != nullptr ? props->XPixelsPerInch() : 0;
  yres = props != nullptr ? props->YPixelsPerInch() : 0;
}

}  // namespace

// ============================================================== formatter

void TZqRTFDataBlock::Reformat(int32_t FromPage, int32_t ToPage,
                               TZqAbstractRTFDataBlockFormatter* reformatfkt,
                               TZqReformatOneParProps* rowparams) {
  TZqRTFDataCollectionBase* doc = FDataCollection;
  if (doc != nullptr) {
    // Both flags describe the latest call only, so a caller must read them before the next
    // Reformat of any block of this document, nested header and footer layouts included.
    doc->NoReformatterFound = false;
    doc->IllegalParHeightDuringReformat = false;
  }
  TZqAbstractRTFDataBlockFormatter* documentFormatter = doc != nullptr ? doc->FFormatter : nullptr;
  // Blocks other than the body are never given to WebPageFormatter, even in a document laid out as
  // a web page, and their formatter gets no row parameters.
  if (FKind != zqIsBody) {
    TZqAbstractRTFDataBlockFormatter* formatter =
        reformatfkt != nullptr
            ? reformatfkt
            : (documentFormatter != nullptr ? documentFormatter : ZqDefaultBlockFormatter);
    if (formatter == nullptr) {
      if (doc != nullptr) doc->NoReformatterFound = true;
      return;
    }
    formatter->Format(this, FromPage, ToPage, nullptr);
    return;
  }
  // Row parameters mark a nested layout of table rows; clearing the header and footer pages then
  // would wipe what the surrounding layout has already put on them.
  if (rowparams == nullptr && doc != nullptr) {
    for (int32_t i = 0; i < doc->Count(); ++i) {
      TZqRTFDataBlock* block = doc->GetItem(i);
      if (block->Kind() == zqIsHeader || block->Kind() == zqIsFooter) {
        block->StandardPage()->ClearAllRTFData();
      }
    }
  }
  if (reformatfkt != nullptr) {
    reformatfkt->Format(this, FromPage, ToPage, nullptr);
  } else if (documentFormatter != nullptr) {
    documentFormatter->Format(this, FromPage, ToPage, rowparams);
  } else if (doc != nullptr && doc->FAsWebpage.Contains(zqFormatAsWebpage) &&
             WebPageFormatter != nullptr) {
    WebPageFormatter->Format(this, FromPage, ToPage, rowparams);
  } else if (ZqDefaultBlockFormatter != nullptr) {
    ZqDefaultBlockFormatter->Format(this, FromPage, ToPage, rowparams);
  } else if (doc != nullptr) {
    doc->NoReformatterFound = true;
  }
}

void TZqRTFDataBlock::ReformatLeavingRest(int32_t FromPage, int32_t ToPage, int32_t RestBehind,
                                         TParagraph* EditedPar) {
  // The destructor takes the request back on every way out, an exception included, so that a later
  // plain Reformat is not allowed to stop early. EditedPar is not owned and is forgotten here too.
  struct TRequest {
    TZqRTFDataBlock& Block;
    ~TRequest() {
      Block.FLayoutRestBehind = -1;
      Block.FLayoutEditedPar = nullptr;
    }
  } request{*this};
  FLayoutRestBehind = RestBehind;
  FLayoutEditedPar = EditedPar;
  Reformat(FromPage, ToPage, nullptr, nullptr);
}

int32_t TZqRTFDataBlock::ReformatSpecial(int32_t XPixelsPerInch, int32_t YPixelsPerInch,
                                         int32_t WidthTW, int32_t HeightTW, int32_t marginleft,
                                         int32_t margintop, int32_t marginright,
                                         int32_t marginbottom, bool HeightOfVisibleOnly,
                                         TZqAbstractRTFDataBlockFormatter* reformatfkt) {
  TZqVirtPage* page = FStandardPage.get();
  page->SetOwner(this);
  if (FKind != zqIsBody) page->ClearAllRTFData();
  // A layout runs only when the block is marked for it or the resolution differs from that of the
  // page. Page size and margins are not compared, so a caller that changes just those must call
  // SetNeedReformat first. Otherwise the stored heights are answered.
  if (!FInSpecialReformat && (FNeedReformat || XPixelsPerInch != page->FXPixelsPerInch ||
                              YPixelsPerInch != page->FYPixelsPerInch)) {
    TFlagGuard guard(FInSpecialReformat);
    // Cleared before the layout rather than after it, so that a request raised while the formatter
    // runs stays standing for the next call.
    FNeedReformat = false;
    page->FreeImages();
    page->Init(-1, XPixelsPerInch, YPixelsPerInch, WidthTW, HeightTW,
               marginleft + FLeftMarginOffset, margintop, marginright + FRightMarginOffset,
               marginbottom, _frmColumns_y, 0, 0, 0);
    Reformat(-1, -1, reformatfkt, nullptr);
  }
  if (FKind == zqIsFooter) {
    // Objects anchored in the footer's text reach below it; the footer
    // needs their room too.
    for (int32_t i = 0; i < page->ImageRefCount(); ++i) {
      const TZqVirtPageImage* image = page->GetImageRef(i);
      if (image->textobj != nullptr && image->textobj->Mode().Contains(zqobjRelativeToPage)) {
        continue;
      }
      const int32_t bottom = image->y + image->h;
      // The heights only grow here. With text 40 pixels high and an object at y 30 that is 25
      // high, the bottom is 55 and both heights become at least 55.
      FTextHeight = std::max(FTextHeight, bottom);
      FAbsoluteTextHeight = std::max(FAbsoluteTextHeight, bottom);
    }
  }
  return HeightOfVisibleOnly ? FAbsoluteTextHeight : FTextHeight;
}

// A positive answer of the paragraph means that the block needs a new layout; nil needs none.
bool TZqRTFDataBlock::ReformatPar(TParagraph* Par) {
  return Par != nullptr && Par->Reformat(false, 0, 0) > 0;
}

// ================================================================== pages

TZqVirtPage* TZqRTFDataBlock::GetPages(int32_t Index) {
  if (Index < 0) Index = 0;
  if (FKind != zqIsBody) {
    TZqVirtPage* page = FStandardPage.get();
    page->SetOwner(this);
    // A width of 0 marks a standard page that was not set up yet. While ReformatSpecial is running
    // the page is left alone, because that call sets the geometry itself.
    if (!FInSpecialReformat && page->FPageWidth == 0 && FDataCollection != nullptr) {
      TZqRTFSectionProps* section =
          FDataCollection->GetSectionProps(FDataCollection->NewSectionIDInReformat());
      int32_t xres = 0;
      int32_t yres = 0;
      Resolutions(FDataCollection, xres, yres);
      int32_t columnsY = 0;
      page->Init(-1, xres, yres, section->PageWidth(), section->PageHeight(),
                 section->LeftMargin() + FLeftMarginOffset, section->TopMargin(),
                 section->RightMargin() + FRightMarginOffset, section->BottomMargin(), columnsY, 0,
                 0, 0);
    }
    return page;
  }
  // With 3 pages in the list and Index 4, pages 4 and 5 are made. The limit on one call keeps a
  // wild index from filling memory.
  for (int32_t made = 0; FPageList->Count() <= Index && made < kMaxNewPagesPerCall; ++made) {
    auto page = std::make_unique<TZqVirtPage>(this);
    page->FRTFPageNr = FPageList->Count();
    // The page must be prepared before it is added: InitPage takes the list's count as the
    // zero-based index of the new page and looks at the listed pages as the earlier ones.
    InitPage(page.get(), FPageList->Count() + 1);
    FPageList->Add(std::move(page));
  }
  return FPageList->Get(Index);
}

// Unlike GetPages this makes no page and does not look at the kind of the block, so it suits
// callers that must not change the list.
TZqVirtPage* TZqRTFDataBlock::GetAPage(int32_t Index) const { return FPageList->Get(Index); }

int32_t TZqRTFDataBlock::PageCount() const { return FKind == zqIsBody ? FPageList->Count() : 1; }

int32_t TZqRTFDataBlock::_PageListCount() const { return FPageList->Count(); }

// The list owns its pages, so pointers got from GetPages or GetAPage must not be used after this.
// The standard page stays.
void TZqRTFDataBlock::ClearVirtPages() {
  for (int32_t i = 0; i < FPageList->Count(); ++i) FPageList->Get(i)->FreeImages();
  FPageList->Clear();
}

void TZqRTFDataBlock::InitPage(TZqVirtPage* aPage, int32_t pnr) {
  if (aPage == nullptr) return;
  TZqRTFDataCollectionBase* doc = FDataCollection;
  int32_t xres = 0;
  int32_t yres = 0;
  Resolutions(doc, xres, yres);

  // 1. The last page, and the footer room it had in the last layout.
  const bool lastPage = pnr >= FLastPageCount;
  const int32_t lastPageFooter =
      doc != nullptr && pnr == FLastPageCount - 1 ? doc->FLastPageFootHeight : 0;

  // 2. A fresh page in the section being laid out.
  aPage->ClearAllRTFData();
  const int32_t sectionID = doc != nullptr ? doc->NewSectionIDInReformat() : 0;
  TZqRTFSectionProps* section = doc != nullptr ? doc->GetSectionProps(sectionID) : nullptr;
  // Without a section there is no paper size or margin to use, so the page gets zero sizes and
  // neither header nor footer.
  if (section == nullptr) {
    int32_t columnsY = _frmColumns_y;
    aPage->FRTFPageNr = FPageList->Count();
    aPage->Init(pnr, xres, yres, 0, 0, 0, 0, 0, 0, columnsY, _frmColumns, _frmColumns_x,
                _frmColumnsFlags);
    _frmColumns_y = columnsY;
    return;
  }

  // 3. Header and footer of the page.
  TZqRTFDataBlock* header = nullptr;
  TZqRTFDataBlock* footer = nullptr;
  if (FKind == zqIsBody) {
    const TZqPrintHeaderFooter mode = doc->PrintParameter()->FPrintHeaderFooter;
    const bool odd = pnr % 2 != 0;
    const bool none =
        mode == zqrNever ||
        (pnr == 1 && (mode == zqrNotOnFirstPage || mode == zqrNotOnFirstAndLastPages)) ||
        (lastPage && (mode == zqrNotOnFirstAndLastPages || mode == zqrNotOnLastPage)) ||
        (mode == zqrOnlyOnFirstPage && pnr >= 2) || (mode == zqrOnlyOnEvenPages && odd) ||
        (mode == zqrOnlyOnOddPages && !odd);
    if (!none && mode == zqrUseOnlyALLPAGEStext) {
      header = doc->Find(zqIsHeader, zqraOnAllPages, 0, u"*");
      footer = doc->Find(zqIsFooter, zqraOnAllPages, 0, u"*");
    } else if (!none) {
      const int32_t z = pnr - 1;
      // Looks for a text of the section first, then for one carried over from earlier sections,
      // then for one of the whole document. The first search counts pages from the start of the
      // section, the last one from the start of the document.
      auto choose = [&](TZqPagePropertyKind kind) -> TZqRTFDataBlock* {
        TZqRTFDataBlock* found = nullptr;
        if (sectionID > 0) {
          found = doc->FindSpecialText(FCurrentFormatPar, FCurrentFormatPosInPar,
                                       z - doc->FNewSectionPageOffset, kind, lastPage, false,
                                       sectionID);
          if (found == nullptr && doc->SectionPropertyCount() > 1) {
            // An earlier section's header goes on over the pages of a
            // section without one.
            int32_t previousID = sectionID;
            // Walks back over the finished pages and searches only where the section changes. For
            // a new page of section 3 behind pages of sections 1, 1 and 2, it asks for section 2,
            // then once for section 1. Pages of the current section are skipped because previousID
            // starts with it.
            for (int32_t p = pnr - 1; p >= 1 && found == nullptr; --p) {
              const TZqVirtPage* earlier = FPageList->Get(p - 1);
              if (earlier == nullptr) continue;
              const int32_t id = earlier->FPageSectionID;
              if (id != previousID && id > 0) found = doc->Find(kind, zqraOnAllPages, id, u"*");
              previousID = id;
            }
          }
        }
        // A section that selects its own headers and footers gets none from the document as a
        // whole.
        if (found == nullptr && !section->select().Contains(zqsec_SelectHeaderFooter)) {
          found = doc->FindSpecialText(FCurrentFormatPar, FCurrentFormatPosInPar, z, kind, lastPage,
                                       false, 0);
          // The document-wide search may come up with a text tied to another section; it is
          // dropped unless ManualHFChange allows it.
          if (found != nullptr && !doc->ManualHFChange() && found->UsedForSectionID() > 0 &&
              found->UsedForSectionID() != sectionID) {
            found = nullptr;
          }
        }
        return found;
      };
      header = choose(zqIsHeader);
      footer = choose(zqIsFooter);
    }
  }

  // 4. Mirrored margins.
  const int32_t pageW = section->PageWidth();
  const int32_t pageH = section->PageHeight();
  const int32_t left = section->LeftMargin();
  const int32_t right = section->RightMargin();
  const int32_t top = section->TopMargin();
  const int32_t bottom = section->BottomMargin();
  const bool mirror = section->marginmirror() != 0;
  const bool bookPrint = (doc->FormatOptions() & zqMarginMirrorBookPrint) != 0;
  const bool flip = bookPrint ? pnr % 2 == 0 : pnr % 2 != 0;
  // With mirrored margins, headers and footers are laid out with left and right exchanged, which
  // fits the pages that are not flipped. Flipped pages move the frame instead, so one layout
  // serves both. With left 1440, right 720 and 96 pixels per inch, the text is laid out at 720 and
  // its frame moves 48 pixels right.
  const int32_t hfLeft = mirror ? right : left;
  const int32_t hfRight = mirror ? left : right;
  const int32_t frameX = mirror && flip ? MulDiv(left - right, xres, 1440) : 0;
  const int32_t pageWpx = MulDiv(pageW, xres, 1440);
  const int32_t pageHpx = MulDiv(pageH, yres, 1440);

  // 5. Header.
  int32_t topSpace = top;
  int32_t marginHeaderTop = 0;
  if (header != nullptr) {
    int32_t height = header->ReformatSpecial(xres, yres, pageW, pageH, hfLeft, top, hfRight, bottom,
                                             false, nullptr);
    // Keeps an oversized header from taking the page: on a page of 1000 pixels a height of 800
    // becomes 500, while 750 stays.
    if (height > pageHpx * 3 / 4) height = pageHpx / 2;
    TZqVirtPageRTFDataFrame_Record frame;
    frame.RTFData = header;
    frame.x = frameX;
    frame.Y = MulDiv(section->MarginHeader(), yres, 1440);
    frame.w = pageWpx;
    frame.h = height;
    aPage->AddRTFData(frame);
    // The header pushes the text down only where it outgrows the top margin. At 96 pixels per
    // inch, 60 pixels are 900 twips; with a header distance of 720 that makes 1620, against a top
    // margin of 1440, so the text moves down 180 twips or 12 pixels.
    const int32_t space = std::max(MulDiv(height, 1440, yres) + section->MarginHeader(), top);
    if (space > top) marginHeaderTop = MulDiv(space - top, yres, 1440);
    const bool ignoreEmpty = (doc->FormatOptionsEx() & zqfDontIgnoreEmptyHeader) == 0;
    topSpace = header->Empty() && ignoreEmpty ? top : space;
  }

  // 6. Footer. All frame values are pixels: the footer's frame covers the
  // room reserved at the bottom, footer distance included.
  int32_t b = bottom;
  // A page of the maximum size gets no footer at all, and its bottom room stays the section's
  // margin.
  if (footer != nullptr && pageH < TZqRTFSectionProps::kMaxPageSize) {
    const bool visibleOnly = (doc->FormatOptionsEx() & zqfIgnoreTrailingEmptyParAtFooter) != 0;
    const int32_t height = footer->ReformatSpecial(xres, yres, pageW, pageH, hfLeft, top, hfRight,
                                                   bottom, visibleOnly, nullptr);
    b = MulDiv(height, 1440, yres) + section->MarginFooter();
    if (footer->Range() == zqraOnLastPage) doc->FLastPageFootHeight = b;
    if (b > pageH * 3 / 4) b = pageH / 2;
    const bool minimumDistance = (doc->FormatOptions() & zqFooterMinimumDistanceToText) != 0;
    // With the minimum distance the frame itself grows to the bottom margin, so this must come
    // before the frame is filled. Otherwise the frame keeps the footer's own room, and only the
    // room kept from the text is widened below.
    if (minimumDistance) b = std::max(b, bottom);
    TZqVirtPageRTFDataFrame_Record frame;
    frame.RTFData = footer;
    frame.x = frameX;
    frame.Y = MulDiv(pageH - b, yres, 1440);
    frame.w = pageWpx;
    frame.h = MulDiv(b, yres, 1440);
    aPage->AddRTFData(frame);
    if (!minimumDistance) {
      if (footer->Empty()) {
        b = bottom;
      } else if (b > 0) {
        b = std::max(b + kFooterTextDistance, bottom);
      }
    }
  }

  // 7. Number, last-page room, room left for text.
  aPage->FRTFPageNr = FPageList->Count();
  b = std::max(b, lastPageFooter);
  // Header and footer room are given up together when the text would get too little. On a page
  // 15840 high, 8000 above and 7700 below make 15700, which reaches the limit of 15640, so the
  // text gets the full height.
  if (topSpace + b >= pageH - kMinTextHeight) {
    topSpace = 0;
    b = 0;
  }

  // 8. Geometry and columns.
  int32_t gap = _frmColumns_x;
  // A column gap of 0 means none was set, and the document's default steps in if it is positive.
  if (gap == 0 && doc->defcolmargin > 0) gap = doc->defcolmargin;
  const bool swap = mirror && !flip;
  int32_t columnsY = _frmColumns_y;
  aPage->Init(pnr, xres, yres, pageW, pageH, swap ? right : left, topSpace, swap ? left : right, b,
              columnsY, _frmColumns, gap, _frmColumnsFlags);
  // Stored back so that a value changed during Init would carry over to the next page.
  _frmColumns_y = columnsY;
  aPage->FMarginHeaderTop = marginHeaderTop;
}

// ================================================================ answers

bool TZqRTFDataBlock::IsVisible(IZqRTFEngine* InRTFEngine) const {
  IZqRTFEngine* engine = InRTFEngine;
  if (engine == nullptr && FDataCollection != nullptr && FDataCollection->Cursor() != nullptr) {
    engine = FDataCollection->Cursor()->RTFEngine();
  }
  // The cast is needed because the engine takes a block that is not const. Without an engine the
  // block counts as not visible.
  return engine != nullptr && engine->RTFDataIsVisible(const_cast<TZqRTFDataBlock*>(this));
}

int32_t TZqRTFDataBlock::Height() const {
  if (Empty()) return 0;
  if (FKind != zqIsBody) return FTextHeight;
  int32_t height = 0;
  for (int32_t i = 0; i < FPageList->Count(); ++i) {
    const TZqVirtPage* page = FPageList->Get(i);
    if (page->LineCount() == 0) continue;
    // Adds up the used part of each page below its top margin: text ending at 900 and 400 with
    // margins of 100 gives 800 + 300 = 1100. A page whose text ends above its margin adds nothing
    // instead of lowering the sum.
    height += std::max(0, page->FLastPrintedYPos - page->FMarginTop);
  }
  return height;
}

int32_t TZqRTFDataBlock::GetPageOfBookmark(const UnicodeString& BookmarkName) {
  TStringList& list = BookmarkList();
  int32_t index = list.IndexOf(BookmarkName);
  if (index < 0) {
    // A name may carry switches behind a backslash, as in a field instruction. The full name is
    // tried first, so a bookmark that really contains a backslash is still found; then "Intro \h"
    // is looked up as "Intro".
    const size_t slash = BookmarkName.find(u'\\');
    if (slash != UnicodeString::npos)
      index = list.IndexOf(TrimRight(BookmarkName.substr(0, slash)));
  }
  if (index < 0) return -1;
  // The object slot holds the page number itself, not an address, and must never be dereferenced
  // or freed.
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(list.Objects(index)));
}
