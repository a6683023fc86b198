// Moving the formatting position on: to the next free rectangle, column or
// page; starting a section; page breaks before a paragraph; moving a
// keep-with-next chain; balancing the last column set of a page.
#include <algorithm>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/types.h"
#include "source/engine/ZqRTFFormatterRun.h"
#include "source/model/ZqLabelDef.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFSectionProps.h"

int32_t ZqFormatterPageLimit = 5000;

namespace {

bool LabelSheetActive(TZqRTFDataCollectionBase* doc) {
  return doc->LabelDef() != nullptr && doc->LabelDef()->Active();
}

}  // namespace

// ============================================================== NextRect

bool TZqFormatRun::NextRect(bool makeRoom, int32_t step) {
  TZqVirtPage* page = st.page;
  page->Fmaxy_on_page = std::max(page->Fmaxy_on_page, st.y);
  // 2. Room beside placed objects within the rectangle.
  if (makeRoom && st.y + step + prop.footerheight < st.bottom) {
    prop.YOff += std::max(step, 1);
    st.y = Rect()->Y + prop.YOff;
    st.line_x = prop.area_x;
    return false;
  }
  TZqVirtPagePrintRect* rect = Rect();
  const int32_t count = page->FreeRectCount();
  // 3. A column set cut short at the bottom of the page gives way to one
  // column from here on.
  if (prop.rectnr == count - 1 && rect->IsColumn != 0 && rect->maxh < rect->maxhmax) {
    int32_t rest = ctx.block->_frmColumns_y;
    const int32_t r = page->SetHorzColumns(st.y, 1, 0, 0, rest, ctx.block->_frmColumnsFlags);
    ctx.block->_frmColumns_y = st.y;
    ctx.block->_frmColumns = 0;
    ctx.block->_frmColumnsFlags = 0;
    page->_LastColumnCount = 0;
    if (r >= 0) {
      CloseLine(st.prev_padding_b);
      prop.rectnr = r;
      rect = Rect();
      prop.YOff = 0;
      prop.area_x = 0;
      prop.area_w = rect->w;
      Reload();
      st.line_x = prop.area_x;
      ComputeRightLimit();
      return true;
    }
  }
  // 4. No further rectangle: the next page.
  if (prop.rectnr + 1 >= page->FreeRectCount()) {
    NextPage(false);
    return true;
  }
  // 5. The next rectangle of this page.
  CloseLine(st.line_index < 0 ? st.prev_padding_b : 0);
  ++prop.rectnr;
  rect = Rect();
  if (rect->IsColumn == 0) {
    ctx.block->_frmColumnsFlags = 0;
    page->_LastColumnCount = 0;
  }
  if ((rect->Flags & 1) != 0 && rect->IsColumn == 0) {
    rect->Flags &= ~1;
    const int32_t yy = std::max(st.y, page->Fmaxy_on_page);
    if (yy > rect->Y) {
      rect->maxh -= yy - rect->Y;
      rect->Y = yy;
    }
  }
  // 6. The position takes the new rectangle.
  prop.area_w = rect->w;
  prop.area_x = 0;
  prop.YOff = 0;
  Reload();
  st.line_x = prop.area_x;
  ComputeRightLimit();
  return true;
}

// ============================================================== NextPage

void TZqFormatRun::NextPage(bool clearPage) {
  TZqRTFDataCollectionBase* doc = ctx.doc;
  // 1. Repeated table rows measured outside any row cannot break a page.
  if (ctx.in_repeat_rows && (ctx.row_depth == 0 || ctx.in_split_rows)) {
    doc->IllegalParHeightDuringReformat = true;
    prop.YOff = 0;
    Reload();
    return;
  }
  // 2. No nesting.
  if (ctx.in_next_page) return;
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(ctx.in_next_page);

  // 3.
  prop.parminheight = 0;
  BalanceLastColumns(true);
  TZqVirtPage* page = st.page;

  // 4. A row of a table splits here: its table's footer rows close the
  // page.
  FootersBeforeSplit();
  // 5. The line before the break is marked as continued.
  if (st.line_pending) {
    st.line_ref.lineflags |= ZqLineFlagContinues;
  } else if (prop.LastLinePage == prop.pagenr && prop.LastLineNr >= 0 &&
             prop.LastLineNr < page->LineCount()) {
    TZqVirtPageImageLineRef& last = page->fLineRes[static_cast<size_t>(prop.LastLineNr)];
    last.lineflags |= ZqLineFlagContinues;
    page->FLastPrintedYPos = last.Y + last.h;
  }
  CloseLine(st.line_index < 0 ? st.prev_padding_b : 0);

  // 6. A page limit stops a layout that places nothing on page after page.
  if (prop.pagenr > ZqFormatterPageLimit && prop.LastLinePage != prop.pagenr) {
    ++ctx.limit_count;
    if (ctx.limit_count > 10) {
      doc->PageSizeToSmallError = true;
      throw Exception("Page too small [" + std::to_string(ZqFormatterPageLimit) + "]");
    }
  } else {
    ctx.limit_count = 0;
  }

  // 7. A block laid out into one page gets no second one.
  if (ctx.special || ctx.block->Kind() != zqIsBody) {
    ctx.stop_run = true;
    return;
  }

  // 8. The next page.
  do {
    ++prop.pagenr;
    page = ctx.block->GetPages(prop.pagenr);
    if (page == nullptr) throw Exception("Page too small [" + std::to_string(prop.pagenr) + "]");
    if (page->LineCount() > 0) {
      const bool laterColumn = st.par != nullptr && IsInTable(st.par) && prop.table_col > 1;
      if (clearPage || (!doc->DontCleanPageInReformat && !laterColumn)) {
        page->SetLineCount(0);
        page->SetImageRefCount(0);
      }
    }
    page->FPagenrOffset = ctx.page_nr_offset;
    page->FPageSectionID = doc->NewSectionIDInReformat();
  } while (prop.pagenr < 1 && page->FreeRectCount() == 0);
  st.page = page;

  // 9. Running page numbers.
  if (ctx.page_counter != -1) {
    ++ctx.page_counter;
    page->FPagenrAsDefined = ctx.page_counter;
  }
  if (ctx.section_page_counter != -1) {
    ++ctx.section_page_counter;
    page->FRTFPageNrInSection = ctx.section_page_counter;
  }

  // 10. A paragraph that has not begun yet starts the page.
  if (st.par != nullptr) {
    if (level == 0 && st.par_chars == 0 && !IsInTable(st.par)) page->FStartPar = st.par;
    if (!ctx.special) page->FLastTextPar = st.par;
  }

  // 11. Back to the top.
  prop.YOff = 0;
  st.line_x = prop.area_x;

  // 14.
  prop.rectnr = 0;
  prop.IsNewPage = true;
  TZqVirtPagePrintRect* first = page->GetFreeRect(0);
  if (prop.table_col == 0 || first->w != prop.colwidth) {
    if (prop.table_col == 0) prop.area_w = first->w;
  }
  Reload();
  ComputeRightLimit();
  // 12, 13. A row split here goes on below its table's header rows; the
  // frames of its cells are carried by the row layout.
  HeadersAfterSplit();
}

// ========================================================== StartSection

void TZqFormatRun::StartSection(TParagraph* par, bool keepPageID) {
  TZqRTFDataCollectionBase* doc = ctx.doc;
  if (par->prop.Contains(paprPagenrRestart) && !ctx.special) {
    ctx.page_nr_offset = prop.pagenr;
    st.page->FPagenrOffset = ctx.page_nr_offset;
  }
  if (!par->prop.Contains(paprNewSection) || ctx.special || par->SectionID == 0) return;
  // 1.
  doc->SetNewSectionIDInReformat(par->SectionID);
  TZqRTFSectionProps* section = doc->GetSectionProps(par->SectionID);
  const bool newPage = par->prop.Contains(paprNewPage);
  // 2.
  if ((section != nullptr && section->select().Contains(zqsec_ResetPageNumber)) ||
      (ctx.options_ex & zqfSectionsRestartPageNumbers) != 0) {
    ctx.page_counter = 1;
    if (newPage) st.page->FPagenrAsDefined = 1;
  }
  ctx.section_page_counter = 1;
  if (newPage) st.page->FRTFPageNrInSection = 1;
  // 3.
  if (section != nullptr && section->select().Contains(zqsec_ResetOutlineNums)) {
    ctx.ClearOutlineLevels(0);
  }
  if ((ctx.options_ex & zqfSectionsRestartFootnoteNumbers) != 0) ctx.footnote_counter = 0;
  // 4. A label sheet starts the section's page.
  if (LabelSheetActive(doc)) {
    TZqVirtPage* page = st.page;
    if (!keepPageID) page->FPageSectionID = par->SectionID;
    TZqVirtPageImageLineRef only;
    const bool empty = page->LineCount() == 0 ||
                       (page->LineCount() == 1 && page->GetLine(0, only) && only.lineflags == 2);
    if (empty) ctx.block->InitPage(page, prop.pagenr + 1);
    prop.area_w = Rect()->w;
    ComputeRightLimit();
  }
  // 5.
  doc->FNewSectionPageOffset = par->PrevPar() != nullptr ? prop.pagenr : 0;
}

// ================================================== NeedsPageBreakBefore

bool TZqFormatRun::NeedsPageBreakBefore(TParagraph* par) {
  TZqRTFDataCollectionBase* doc = ctx.doc;
  // 1.
  if ((ctx.options_ex & zqfIgnoreHardPagebreaks) != 0 || par->Hidden()) return false;
  bool result = false;
  // 2. A section with another page size.
  if (!ctx.special && par->prop.Contains(paprNewSection) && !par->prop.Contains(paprNewPage) &&
      !AtTopOfRect() && par->SectionID != 0 &&
      (ctx.options_ex & zqfSectionsWithPagesizeStartNewPage) != 0) {
    TZqRTFSectionProps* next = doc->GetSectionProps(par->SectionID);
    TZqRTFSectionProps* current = doc->GetSectionProps(doc->NewSectionIDInReformat());
    if (next != nullptr && current != nullptr && next->select().Contains(zqsec_PageSize) &&
        (next->PageWidth() != current->PageWidth() ||
         next->PageHeight() != current->PageHeight())) {
      result = true;
    }
  }
  // 3.
  if (!ctx.special && !result) {
    if (par->prop.Contains(paprNewPage)) {
      result = true;
    } else {
      TZqTextStyle* base =
          par->BaseStyleNr() != 0 && par->RTFProps() != nullptr ? par->ABaseStyle() : nullptr;
      int32_t flags = 0;
      if (base != nullptr && base->AGetInherited(ZqAT_ParFlags, flags) && (flags & 256) != 0) {
        result = true;
      }
      TParagraph* prev = par->PrevPar();
      if (!result && prev != nullptr) {
        int32_t prevFlags = 0;
        TZqTextStyle* prevBase =
            prev->BaseStyleNr() != 0 && prev->RTFProps() != nullptr ? prev->ABaseStyle() : nullptr;
        if (!(prevBase != nullptr && prevBase->AGetInherited(ZqAT_ParFlags, prevFlags))) {
          if (!prev->AGet(ZqAT_ParFlags, prevFlags)) prevFlags = 0;
        }
        if ((prevFlags & 8192) != 0) result = true;
      }
    }
  }
  // 4. The first row of a table asks its table.
  if (!result && par->ParagraphType() == zqIsTableRow && par->PrevPar() == nullptr &&
      par->ParentPar() != nullptr) {
    return NeedsPageBreakBefore(par->ParentPar());
  }
  return result;
}

// ========================================================== KeepWithNext

void TZqFormatRun::KeepWithNext(TParagraph* par) {
  if ((ctx.options_ex2 & zqfNewKeepNSupport) == 0 || level != 0 || ctx.special || ctx.pass_nr < 2 ||
      st.start_yoff <= 0) {
    return;
  }
  TZqVirtPage* page = st.page;
  // 1. Only the first paragraph of a chain acts, once per page.
  if (!par->AGetParKeep(true)) {
    page->IgnoreKeepN = false;
    return;
  }
  if (page->IgnoreKeepN) return;
  if (par->PrevPar() != nullptr && par->PrevPar()->AGetParKeep(true)) return;
  // 2. The height of the chain.
  TZqVirtPagePrintRect* rect = Rect();
  int32_t sum = 0;
  for (TParagraph* p = par; p != nullptr && sum < rect->maxh; p = p->NextPar()) {
    sum += p->FormattedHeight();
    if (!p->AGetParKeep(true)) break;
  }
  // 3. A chain that fits a page but not the rest of this one moves once.
  if (sum > 0 && sum + st.start_yoff >= rect->maxh - ctx.yres / 3 && sum <= rect->maxh) {
    NextRect(false);
    st.page->IgnoreKeepN = true;
    st.start_yoff = prop.YOff;
  }
}

// ==================================================== BalanceLastColumns

void TZqFormatRun::BalanceLastColumns(bool endOfPage) {
  TZqVirtPage* page = st.page;
  if (page == nullptr || page->_LastColumnCount < 2) return;
  if ((ctx.doc->FormatOptions() & zqDisableBalancedColumns) != 0) return;
  if (page->_Curr_DisableBalanceForThisSet == page->_Curr_Column_Set &&
      page->_Curr_Column_Set != 0) {
    return;
  }
  int32_t yy = st.y;
  const int32_t r = page->BalanceColumns(yy, endOfPage);
  if (r > 0) prop.YOff = r;
}
