// The driver of the page formatter: the global instance, Format with its
// layout passes, the speed reformat from a given page and its merge into
// the old pages, and the page numbers that follow a layout.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/types.h"
#include "source/engine/ZqRTFEngineBasis.h"
#include "source/engine/ZqRTFFormatter.h"
#include "source/engine/ZqRTFFormatterRun.h"
#include "source/model/ZqBulkHeap.h"
#include "source/model/ZqLabelDef.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqVirtPage.h"

TZqSTDRTFBlockFormatter* ZqSTDRTFBlockFormatter = nullptr;

namespace {

// Page indexes tried for a first page with room before giving up.
constexpr int32_t kMaxStartPageSearch = 1000;

std::unique_ptr<TZqSTDRTFBlockFormatter>& GlobalFormatter() {
  static std::unique_ptr<TZqSTDRTFBlockFormatter> instance;
  return instance;
}

bool InTableRow(const TParagraph* par) {
  for (const TParagraph* p = par; p != nullptr; p = p->ParentPar()) {
    if (p->ParagraphType() == zqIsTableRow) return true;
  }
  return false;
}

// Switches the style search to its optimised form for a layout.
class TOptimizedSearch {
public:
  explicit TOptimizedSearch(TZqRTFProps* props)
      : FStyles(props != nullptr ? props->ParStyles() : nullptr) {
    if (FStyles != nullptr) {
      FWas = FStyles->_OptimizedSearch();
      FStyles->Set_OptimizedSearch(true);
    }
  }
  ~TOptimizedSearch() {
    if (FStyles != nullptr) FStyles->Set_OptimizedSearch(FWas);
  }
  TOptimizedSearch(const TOptimizedSearch&) = delete;
  TOptimizedSearch& operator=(const TOptimizedSearch&) = delete;

private:
  TZqRTFStyleCollection* FStyles;
  bool FWas = false;
};

// Takes the pages of a speed reformat into the old list: FromPage up to
// ToPage - 1, as far as both lists reach. Answers whether a moved page
// stood at another index than its number says.
bool MergePages(TZqVirtPageList& old, TZqVirtPageList& fresh, int32_t FromPage, int32_t ToPage) {
  bool renumbered = false;
  for (int32_t i = FromPage; i < ToPage && i < old.Count() && i < fresh.Count(); ++i) {
    std::unique_ptr<TZqVirtPage> page = fresh.Release(i);
    if (!page) continue;
    if (page->FRTFPageNr != i) renumbered = true;
    TZqVirtPage* previous = old.Get(i);
    if (previous != nullptr) previous->FreeImages();
    old.Put(i, std::move(page));
  }
  for (int32_t i = 0; i < fresh.Count(); ++i) {
    if (TZqVirtPage* rest = fresh.Get(i)) rest->FreeImages();
  }
  fresh.Clear();
  return renumbered;
}

// Where a speed layout that stopped on page `page` meets the old layout
// again: the lines it laid out there are the old page's first lines, the
// next old line starts a paragraph, and from that paragraph on the old
// pages stand as they are. Nil when it does not.
TParagraph* MeetingParagraph(TZqVirtPageList& old, TZqVirtPageList& fresh, int32_t page) {
  const TZqVirtPage* now = fresh.Get(page);
  const TZqVirtPage* was = old.Get(page);
  if (now == nullptr || was == nullptr || now->FStartPar == nullptr ||
      was->FStartPar != now->FStartPar || was->LineCount() <= now->LineCount()) {
    return nullptr;
  }
  const int32_t laid = now->LineCount();
  // The link of the last line laid out to the line behind it is the old
  // page's to give.
  for (int32_t k = 0; k < laid; ++k) {
    const TZqVirtPageImageLineRef& a = now->fLineRes[static_cast<size_t>(k)];
    const TZqVirtPageImageLineRef& b = was->fLineRes[static_cast<size_t>(k)];
    if (a.Par != b.Par || a.LineNr != b.LineNr || a.lineflags != b.lineflags ||
        a.txoff != b.txoff || a.x != b.x || a.Y != b.Y || a.w != b.w || a.h != b.h ||
        a.table_col != b.table_col || a.extrah != b.extrah || a.tybase != b.tybase ||
        (k + 1 < laid && a.NextLineNr != b.NextLineNr)) {
      return nullptr;
    }
  }
  const TZqVirtPageImageLineRef& next = was->fLineRes[static_cast<size_t>(laid)];
  if (next.LineNr != 0 || next.Par == nullptr) return nullptr;
  if (laid == 0 && next.Par != now->FStartPar) return nullptr;
  if (laid > 0) {
    // The last line laid out ends its paragraph.
    const TZqVirtPageImageLineRef& last = now->fLineRes[static_cast<size_t>(laid - 1)];
    if (last.Par == next.Par) return nullptr;
  }
  return next.Par;
}

// Whether the old page `page` may stay as it is while the pages before it
// were laid out anew: none of its lines belongs to the paragraph the edit
// changed, and every text line it names still exists (the frame of a
// table, row or cell names its paragraph, which has no lines of its own).
// Lines of unchanged paragraphs come out alike in every layout, so the page
// shows text that exists, if not yet where the text flows now.
bool RestMayStay(const TZqVirtPageList& old, int32_t page, const TParagraph* edited) {
  const TZqVirtPage* first = old.Get(page);
  if (first == nullptr) return false;
  for (int32_t k = 0; k < first->LineCount(); ++k) {
    const TZqVirtPageImageLineRef& line = first->fLineRes[static_cast<size_t>(k)];
    if (line.Par == nullptr) continue;
    if (line.Par == edited ||
        ((line.lineflags & ZqLineFlagStructure) == 0 && line.LineNr >= line.Par->LineCount())) {
      return false;
    }
  }
  return true;
}

// A quick layout fills the bookmark list only from the paragraph it starts
// with: the names it did not meet keep the pages the list gave them.
void KeepBookmarksNotMet(TZqRTFDataBlock* block) {
  TStringList& was = block->BookmarkList();
  if (was.Count() == 0) return;
  TStringList& filled = block->BookmarkList(block->FBookmarkListSelect ? 0 : 1);
  std::unordered_set<std::u16string> met;
  met.reserve(static_cast<size_t>(filled.Count()));
  for (int32_t i = 0; i < filled.Count(); ++i) met.insert(filled.Strings(i));
  for (int32_t i = 0; i < was.Count(); ++i) {
    if (met.insert(was.Strings(i)).second) filled.AddObject(was.Strings(i), was.Objects(i));
  }
}

// Page numbers after a layout, and the lowest printed y of each page laid
// out anew, from laidFrom up to laidTo - 1 (the other pages keep theirs).
void NumberPages(TZqRTFDataBlock* block, TZqRTFDataCollectionBase* doc, uint32_t optionsEx,
                 int32_t laidFrom, int32_t laidTo) {
  int32_t number = 0;
  int32_t inSection = 0;
  int32_t previousID = 0;
  TZqVirtPageList& pages = block->PageList();
  for (int32_t i = 0; i < pages.Count(); ++i) {
    TZqVirtPage* page = pages.Get(i);
    if (page == nullptr) continue;
    ++number;
    ++inSection;
    const int32_t id = page->FPageSectionID;
    if (id != 0 && (i == 0 || id != previousID)) {
      TZqRTFSectionProps* section = doc->GetSectionProps(id);
      if ((section != nullptr && section->select().Contains(zqsec_ResetPageNumber)) ||
          (optionsEx & zqfSectionsRestartPageNumbers) != 0) {
        number = 1;
      }
      inSection = 1;
    }
    previousID = id;
    page->FPagenrAsDefined = number;
    page->FRTFPageNrInSection = inSection;
    if (i < laidFrom || i >= laidTo) continue;
    int32_t lowest = 0;
    for (int32_t k = 0; k < page->LineCount(); ++k) {
      const TZqVirtPageImageLineRef& line = page->fLineRes[static_cast<size_t>(k)];
      if ((line.lineflags & ZqLineFlagStructure) == 0) lowest = std::max(lowest, line.Y + line.h);
    }
    for (int32_t k = 0; k < page->ImageRefCount(); ++k) {
      const TZqVirtPageImage* image = page->GetImageRef(k);
      if (!image->Mode.Contains(zqImagePositionedAsChar)) {
        lowest = std::max(lowest, image->y + image->h);
      }
    }
    page->FLastPrintedYPos = lowest;
  }
}

// Moves the text of every page with lines to the middle of the page.
void CenterPagesVertically(TZqRTFDataBlock* block) {
  TZqVirtPageList& pages = block->PageList();
  for (int32_t i = 0; i < pages.Count(); ++i) {
    TZqVirtPage* page = pages.Get(i);
    if (page == nullptr || page->LineCount() == 0) continue;
    int32_t top = MaxInt;
    int32_t bottom = 0;
    for (int32_t k = 0; k < page->LineCount(); ++k) {
      const TZqVirtPageImageLineRef& line = page->fLineRes[static_cast<size_t>(k)];
      top = std::min(top, line.Y);
      bottom = std::max(bottom, line.Y + line.h);
    }
    const int32_t shift = (page->FHeight + top - bottom) / 2 - top;
    for (int32_t k = 0; k < page->LineCount(); ++k)
      page->fLineRes[static_cast<size_t>(k)].Y += shift;
    for (int32_t k = 0; k < page->ImageRefCount(); ++k) page->GetImageRef(k)->y += shift;
  }
}

// The pass of one layout: everything that must be undone on the way out.
class TLayoutPass {
public:
  TLayoutPass(TZqFormatRunContext& ctx) : FCtx(ctx) {}
  ~TLayoutPass() {
    // Work records attached to paragraphs during the pass.
    for (TParagraph* par : FCtx.work_list) {
      if (par != nullptr) par->_TemporaryParams.reset();
    }
    FCtx.work_list.clear();
    FCtx.box_stack.clear();
    FCtx.cell_borders.clear();
    FCtx.block->_TestNumberOnly = false;
    FCtx.block->FCurrentFormatPar = nullptr;
  }
  TLayoutPass(const TLayoutPass&) = delete;
  TLayoutPass& operator=(const TLayoutPass&) = delete;

private:
  TZqFormatRunContext& FCtx;
};

}  // namespace

// ============================================================ start-up

void ZqRTEFormatAStartup() {
  GlobalFormatter() = std::make_unique<TZqSTDRTFBlockFormatter>();
  ZqSTDRTFBlockFormatter = GlobalFormatter().get();
  ZqDefaultBlockFormatter = ZqSTDRTFBlockFormatter;
}

void ZqRTEFormatAShutdown() {
  if (ZqDefaultBlockFormatter == ZqSTDRTFBlockFormatter) ZqDefaultBlockFormatter = nullptr;
  ZqSTDRTFBlockFormatter = nullptr;
  GlobalFormatter().reset();
}

// ================================================================ Format

void TZqSTDRTFBlockFormatter::Format(TZqRTFDataBlock* block, int32_t FromPage, int32_t ToPage,
                                     TZqReformatOneParProps* rowparams) {
  if (block == nullptr) return;
  TZqRTFDataCollectionBase* doc = block->RTFData();
  if (doc == nullptr || doc->Locked() >= 1) return;
  TZqRTFProps* props = doc->RTFProps();
  TOptimizedSearch optimized(props);
  // A header or footer laid out while a body page is made must not reset
  // what the body's layout found.
  if (!block->FInSpecialReformat) doc->PageSizeToSmallError = false;

  TZqFormatRunContext ctx;
  ctx.block = block;
  ctx.doc = doc;
  ctx.props = props;
  ctx.rowparams = rowparams;
  ctx.options = doc->FormatOptions();
  ctx.options_ex = doc->FormatOptionsEx();
  ctx.options_ex2 = doc->FormatOptionsEx2();
  ctx.xres = props != nullptr ? props->XPixelsPerInch() : 0;
  ctx.yres = props != nullptr ? props->YPixelsPerInch() : 0;
  if (ctx.xres <= 0) ctx.xres = 96;
  if (ctx.yres <= 0) ctx.yres = 96;
  ctx.special = block->FInSpecialReformat;
  if ((ctx.options_ex2 & zqfNewKeepNSupport) != 0) {
    FromPage = 0;
    ToPage = -1;
  }
  ctx.pass_nr = 1;
  const bool isBody = block->Kind() == zqIsBody;
  // A speed layout that does not meet the old pages behind ToPage goes on
  // further: four times as many pages, then to the end.
  const int32_t askedFrom = FromPage;
  int32_t widenings = 0;
  std::optional<TZqLargePageScope> largePages;
  // The pages the last pass laid out anew (a full layout: all of them).
  int32_t laidFrom = 0;
  int32_t laidTo = MaxInt;

  bool repeat = false;
  do {
    bool widened = false;
    // 1. The run context of a pass.
    ctx.repeat_pass = false;
    ctx.keepn_seen = false;
    ctx.in_next_page = false;
    ctx.row_depth = 0;
    ctx.limit_count = 0;
    ctx.stop_run = false;
    ctx.passed_to_page = false;
    ctx.ResetOutlineLists();
    ctx.simple_counter = 0;
    ctx.last_simple_style = nullptr;
    ctx.last_simple_mode = 0;
    ctx.page_nr_offset = 0;
    ctx.page_counter = -1;
    ctx.section_page_counter = -1;
    ctx.footnote_counter = 0;
    ctx.footnote_gap = 0;
    ctx.keep_page = -1;
    ctx.hyphen_width = MulDiv(ctx.xres, 2, 25);

    TParagraph* start = block->FirstPar();
    ctx.first_par = start;
    const int32_t oldCount = block->PageList().Count();
    // 2. Speed reformat from a page.
    ctx.speed = isBody && ToPage >= 0 && oldCount > 0 && rowparams == nullptr;
    TZqVirtPageList oldPages;
    int32_t startLineNr = 0;
    int32_t startSectionID = 0;
    if (ctx.speed) {
      doc->LastReformatWasSpeedReformat = true;
      // Pages still waiting for their layout are no place to start from.
      if (block->FLayoutRestFrom >= 0) FromPage = std::min(FromPage, block->FLayoutRestFrom);
      FromPage = std::clamp(FromPage, 0, oldCount - 1);
      if (ToPage >= oldCount) ToPage = MaxInt;
      // The search starts a page before the one asked for: a paragraph
      // that a keep rule or a page break put at the top of that page may
      // fit on the page before once it changed.
      int32_t i = FromPage;
      if (FromPage > 1) {
        for (i = FromPage - 1; i >= 0; --i) {
          const TZqVirtPage* page = block->PageList().Get(i);
          if (page != nullptr && page->FStartPar != nullptr && !InTableRow(page->FStartPar) &&
              block->Validate(page->FStartPar)) {
            break;
          }
        }
      }
      if (i <= 1) {
        FromPage = 0;
      } else {
        FromPage = i;
        const TZqVirtPage* from = block->PageList().Get(i);
        start = from->FStartPar;
        ctx.page_nr_offset = from->FPagenrOffset;
        startSectionID = from->FPageSectionID;
        startLineNr = start->LineStartNr();
      }
      oldPages = std::move(block->PageList());
      block->PageList() = TZqVirtPageList();
      for (int32_t k = 0; k < FromPage; ++k) {
        // Stand-ins for the pages kept; only their section is read.
        auto page = std::make_unique<TZqVirtPage>(block);
        page->FRTFPageNr = k;
        if (const TZqVirtPage* kept = oldPages.Get(k)) page->FPageSectionID = kept->FPageSectionID;
        block->PageList().Add(std::move(page));
      }
      ctx.to_page = ToPage;
    } else {
      // 3. Full layout: the lines of every paragraph are made anew.
      if (isBody && !largePages) largePages.emplace();
      if (isBody) doc->LastReformatWasSpeedReformat = false;
      block->FLayoutRestFrom = -1;
      laidFrom = 0;
      laidTo = MaxInt;
      doc->LastReformatWasSpeedReformatNeedInitPages = false;
      if (rowparams == nullptr) {
        for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) p->Number = 0;
      }
      FromPage = 0;
      ctx.to_page = -1;
    }

    // 4. The layout pass.
    bool completed = false;
    int32_t endLineNr = 0;
    try {
      TLayoutPass pass(ctx);
      if (!ctx.special) doc->TableList().clear();
      ctx.min_cell_pad = std::max(
          1, static_cast<int32_t>(
                 Round(static_cast<double>(ctx.xres) / std::max(1, ZqScreenResolution) + 0.49)));
      block->InitNumberTree();
      ctx.box_stack.assign(100, TBorderBoxStack{});
      ctx.box_top = 0;
      ctx.cell_borders.clear();
      TStringList& filling = block->BookmarkList(block->FBookmarkListSelect ? 0 : 1);
      filling.Clear();
      filling.SetSorted(false);
      if (!ctx.speed) block->FLastPageCount = block->PageCount();
      block->_frmColumns = 0;
      block->_frmColumns_x = 0;
      block->SetTextHeight(0);
      block->SetAbsoluteTextHeight(0);
      block->FCurrentFormatPar = start;
      block->FCurrentFormatPosInPar = 0;
      ctx.engine = dynamic_cast<TZqRTFEngineBasis*>(doc->RTFEngine());

      if (rowparams != nullptr) {
        // Row mode: one row laid out again.
        TReformatProp startprop = rowparams->startprop;
        TReformatProp tableprop = rowparams->table_startprop;
        TZqFormatRun run(ctx, startprop, tableprop, rowparams->frmlevel, rowparams->format_objects);
        run.Execute(rowparams->startpar);
        rowparams->startprop = startprop;
        completed = true;
      } else {
        if (!ctx.speed && isBody) {
          block->ClearVirtPages();
          for (int32_t k = 0; k < doc->Count(); ++k) doc->GetItem(k)->FDisplayOrder = 0;
          doc->ResetDisplayOrder();
        }
        if (ctx.engine != nullptr) {
          if (!ctx.special) {
            const bool label = doc->LabelDef() != nullptr && doc->LabelDef()->Active();
            if (ctx.speed && FromPage > 0) {
              doc->SetNewSectionIDInReformat(startSectionID);
              doc->FNewSectionPageOffset = -1;
            } else if ((start->prop.Contains(paprNewSection) && start->SectionID != 0) || label) {
              doc->SetNewSectionIDInReformat(start->SectionID);
              doc->FNewSectionPageOffset = 0;
            } else {
              doc->SetNewSectionIDInReformat(0);
              doc->FNewSectionPageOffset = -1;
            }
            doc->LatelyDeletedObjects().clear();
          }
          TReformatProp prop;
          prop.Par = start;
          prop.rectnr = 0;
          prop.CellStartLineNr = -1;
          prop.LastLinePage = -1;
          prop.LastLineNr = -1;
          prop.StartLineNr = startLineNr;
          prop.pagenr = FromPage;
          TZqVirtPage* page = block->GetPages(prop.pagenr);
          while (isBody && page->FreeRectCount() == 0 && prop.pagenr < kMaxStartPageSearch) {
            ++prop.pagenr;
            page = block->GetPages(prop.pagenr);
          }
          if (page->FreeRectCount() == 0) page->GetFreeRect(0);
          page->FPagenrOffset = ctx.page_nr_offset;
          page->FPageSectionID = doc->NewSectionIDInReformat();
          prop.area_w = page->GetFreeRect(0)->w;
          doc->StatusMsg(3, UnicodeString());
          if (!isBody) {
            page->SetLineCount(0);
            page->SetImageRefCount(0);
          }
          if (ctx.special) {
            TZqVirtPagePrintRect* first = page->GetFreeRect(0);
            first->maxh += first->Y;
            first->Y = 0;
          }
          TReformatProp tableprop = prop;
          TZqFormatRun run(ctx, prop, tableprop, 0, nullptr);
          run.Execute(start);
          endLineNr = prop.StartLineNr;
        }
        // After the walk.
        if (ctx.special) {
          block->SetTextHeight(std::max(block->TextHeight(), 0));
          block->SetAbsoluteTextHeight(std::max(block->AbsoluteTextHeight(), 0));
          doc->StatusMsg(4, u"Reformat Special :Height=" + IntToStr(block->TextHeight()));
        } else {
          doc->StatusMsg(4, u"Reformat Body");
        }
        completed = true;
      }
    } catch (...) {
      // The pages laid out so far go into the old list, which the block
      // keeps.
      if (ctx.speed) {
        MergePages(oldPages, block->PageList(), FromPage, ToPage);
        block->PageList() = std::move(oldPages);
      }
      block->FBookmarkListSelect = !block->FBookmarkListSelect;
      block->BookmarkList().SetSorted(true);
      throw;
    }
    if (completed && rowparams == nullptr) {
      if ((ctx.options_ex & zqfCenterOnPageVert) != 0 && isBody) CenterPagesVertically(block);
      if (ctx.speed) KeepBookmarksNotMet(block);
      block->FBookmarkListSelect = !block->FBookmarkListSelect;
      block->BookmarkList().SetSorted(true);
    }

    // 5. Is another pass needed?
    repeat = false;
    const int32_t newCount = block->PageList().Count();
    if (ctx.speed) {
      // A layout that reached the end with a different number of pages is
      // done again in full: fewer pages would leave the old trailing
      // pages behind with lines of paragraphs that moved or went.
      const bool reachedEnd = !ctx.passed_to_page;
      const int32_t restFrom = block->FLayoutRestFrom;
      TParagraph* meeting = nullptr;
      if (!reachedEnd && ToPage < MaxInt && rowparams == nullptr) {
        meeting = MeetingParagraph(oldPages, block->PageList(), ToPage + 1);
        // A page still waiting for its layout tells nothing of where the
        // text goes on.
        if (restFrom >= 0 && ToPage + 1 >= restFrom) meeting = nullptr;
      }
      // The caller may take the pages up to the one it names and leave the
      // rest for later steps, where the pages left cannot mislead.
      const int32_t restBehind = rowparams == nullptr ? block->FLayoutRestBehind : -1;
      const bool leaveRest = !reachedEnd && ToPage < MaxInt && meeting == nullptr &&
                             restBehind >= 0 && ToPage >= restBehind &&
                             RestMayStay(oldPages, ToPage + 1, block->FLayoutEditedPar);
      if (newCount > oldCount || (reachedEnd && newCount != oldCount)) {
        // The old pages stay until the full layout replaces them, so that
        // it knows how many there were.
        block->ClearVirtPages();
        block->PageList() = std::move(oldPages);
        FromPage = 0;
        ToPage = -1;
        repeat = true;
      } else if (!reachedEnd && ToPage < MaxInt && meeting == nullptr && !leaveRest) {
        // The text flows differently behind ToPage: the old pages there no
        // longer fit the pages before them.
        block->ClearVirtPages();
        block->PageList() = std::move(oldPages);
        if (restBehind > ToPage) {
          // First as far as the caller's page, where the rest may stay.
          ToPage = restBehind;
        } else {
          ToPage = ++widenings < 2 ? ToPage + 4 * (ToPage - askedFrom + 1) : MaxInt;
        }
        FromPage = askedFrom;
        repeat = true;
        widened = true;
      } else {
        if (meeting != nullptr) {
          // The paragraphs behind keep their lines; their line numbers
          // move with the lines gained or lost before them.
          const int32_t shift = endLineNr - meeting->LineStartNr();
          if (shift != 0) {
            for (TParagraph* p = meeting; p != nullptr; p = p->Next()) {
              p->SetLineStartNr(p->LineStartNr() + shift);
            }
          }
        }
        // 6. Merge. A walk that stopped behind ToPage has finished that
        // page too; one that reached the end of the text has finished
        // every page, ToPage and the pages behind it included, which would
        // otherwise keep lines from before the change.
        const int32_t mergeTo =
            !ctx.passed_to_page ? MaxInt : (ToPage < MaxInt ? ToPage + 1 : ToPage);
        laidFrom = FromPage;
        laidTo = mergeTo;
        if (MergePages(oldPages, block->PageList(), FromPage, mergeTo)) ctx.repeat_pass = true;
        block->PageList() = std::move(oldPages);
        if (reachedEnd) {
          block->FLayoutRestFrom = -1;
        } else if (leaveRest) {
          block->FLayoutRestFrom = ToPage + 1;
        }
        FromPage = -1;
        ToPage = -1;
        repeat = ctx.repeat_pass;
      }
    } else if (rowparams == nullptr) {
      if (isBody && (ctx.options_ex2 & zqfNewKeepNSupport) != 0 && ctx.keepn_seen &&
          ctx.pass_nr == 1) {
        for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->NextPar()) {
          p->SetFormattedHeight(p->Height(true));
        }
        repeat = true;
      } else if (isBody && ctx.pass_nr == 1 && newCount != block->FLastPageCount) {
        // Text for the last page goes to another page now.
        for (int32_t k = 0; k < doc->Count() && !repeat; ++k) {
          repeat = doc->GetItem(k)->Range() == zqraOnLastPage;
        }
      }
    }
    if (repeat && !widened) ++ctx.pass_nr;
  } while (repeat && ctx.pass_nr < 4);

  if (isBody && rowparams == nullptr) NumberPages(block, doc, ctx.options_ex, laidFrom, laidTo);
}
