// The paragraph walk of the page formatter: the head of every paragraph,
// the order of checks before a standard paragraph is broken into lines,
// the keep rules that roll an attempt back, numbering, children and the
// end of the walk.
#include <algorithm>
#include <memory>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/types.h"
#include "source/engine/ZqRTFEngineBasis.h"
#include "source/engine/ZqRTFFormatterRun.h"
#include "source/model/ZqLabelDef.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"

namespace {

// Paragraph visits of one call before the walk gives up.
constexpr int32_t kLoopGuardLimit = 1000000;

bool IsReportKind(TZqParagraphType type) {
  return type == zqIsReportGroup || type == zqIsReportHeaderBand || type == zqIsReportDataBand ||
         type == zqIsReportFooterBand;
}

// Clears the block's number-measuring flag also when measuring fails.
class TTestNumberGuard {
public:
  // The flag is set for the guard's whole life, and the destructor sets it to false instead of
  // restoring an earlier value, so two guards on one block must not be nested. The block has to
  // outlive the guard.
  explicit TTestNumberGuard(TZqRTFDataBlock* block) : FBlock(block) {
    FBlock->_TestNumberOnly = true;
  }
  ~TTestNumberGuard() { FBlock->_TestNumberOnly = false; }
  TTestNumberGuard(const TTestNumberGuard&) = delete;
  TTestNumberGuard& operator=(const TTestNumberGuard&) = delete;

private:
  TZqRTFDataBlock* FBlock;
};

}  // namespace

// The run works directly on the caller's prop. That is how a nested run reports back:
// LayoutChildren hands in sub_prop and reads the end position from it after Execute.
TZqFormatRun::TZqFormatRun(TZqFormatRunContext& aCtx, TReformatProp& aProp,
                           TReformatProp& aTableProp, int32_t aLevel, TReformatWorkObjects* aWork)
    : ctx(aCtx), prop(aProp), table_prop(aTableProp), level(aLevel), work(aWork) {}

// ============================================================== position

TZqVirtPagePrintRect* TZqFormatRun::Rect() { return st.page->GetFreeRect(prop.rectnr); }

// Rebuilds the cached page, y, bottom and width from prop. Code that changes prop.pagenr, rectnr
// or YOff directly must call this afterwards, or later checks measure against the old rectangle.
// With yres 1440 and a footnote area on the page the gap is 72, so a rectangle at Y 1000 with maxh
// 5000 ends at 5928.
void TZqFormatRun::Reload() {
  st.page = ctx.block->GetPages(prop.pagenr);
  TZqVirtPagePrintRect* rect = Rect();
  st.y = rect->Y + prop.YOff;
  // Text keeps a gap to the footnote areas stacked on its page.
  ctx.footnote_gap = st.page->BottomLineCount() > 0 ? ctx.yres / 20 : 0;
  st.bottom = rect->Y + rect->maxh - ctx.footnote_gap;
  st.area_w = prop.area_w;
}

// YOff alone is not enough: a pending line has not been closed yet and still takes up room in the
// rectangle.
bool TZqFormatRun::AtTopOfRect() const { return prop.YOff == 0 && !st.line_pending; }

// Needed after each move that may end at the top of a rectangle. Rows being repeated keep their
// space, and so does everything when the option asks for it.
void TZqFormatRun::DropSpaceBeforeAtTop() {
  if (AtTopOfRect() && (ctx.options & zqDontIgnoreSpacebeforeOnTopOfPage) == 0 &&
      !ctx.in_repeat_rows) {
    st.space_before = 0;
  }
}

// The search starts with the paragraph itself, so a table or row counts as being in a table, and
// it climbs through all parents, so text nested deeper in a cell is found too.
bool TZqFormatRun::IsInTable(const TParagraph* par) const {
  for (const TParagraph* p = par; p != nullptr; p = p->ParentPar()) {
    if (p->prop.Contains(paprIsTable) || p->ParagraphType() == zqIsTableRow ||
        p->ParagraphType() == zqIsTable) {
      return true;
    }
  }
  return false;
}

// ================================================================ Execute

void TZqFormatRun::MeasureFirst(TParagraph* par) {
  // A full initialization clears paprMustInit, so a later visit only refreshes the paddings. The
  // indents are read here without a number style; StandardParagraph reads them again once the
  // style is known.
  if (ctx.engine != nullptr) {
    if (par->prop.Contains(paprMustInit)) {
      ctx.engine->InitializePar(ctx.block, par, 0, MaxInt);
      par->prop.Exclude(paprMustInit);
    } else {
      ctx.engine->InitParPadding(ctx.block, par);
    }
  }
  ParagraphIndents(par, nullptr);
}

// Walks the chain of siblings from startPar. Each paragraph passes Head first and is then
// dispatched by its type; the position moves on in prop, which the caller reads afterwards. A null
// startPar only loads the position.
void TZqFormatRun::Execute(TParagraph* startPar) {
  std::unique_ptr<TReformatWorkObjects> ownWork;
  if (level == 0 && work == nullptr) {
    ownWork = std::make_unique<TReformatWorkObjects>();
    work = ownWork.get();
  }
  // Column changes and rollbacks overwrite prop.area_w, so the width the caller passed in is kept
  // here and put back at the end of the chain.
  start_area_w = prop.area_w;
  Reload();
  st.start_yoff = prop.YOff;
  st.line_x = prop.area_x;
  st.loop_guard = 100;
  // MaxInt means no height limit; the first standard paragraph replaces it when the run fills a
  // cell of limited height.
  st.cell_room = MaxInt;
  if (startPar == nullptr) return;
  MeasureFirst(startPar);
  ComputeRightLimit();

  TParagraph* par = startPar;
  bool firstStandard = true;
  bool fullHead = true;
  while (par != nullptr) {
    // The type must be read after Head, because Head can turn a table without rows into a standard
    // paragraph and the dispatch below depends on that.
    if (!Head(par, fullHead)) return;
    fullHead = true;
    const TZqParagraphType type = par->ParagraphType();
    // In outline mode tables and rows are laid out as paragraphs.
    if ((type == zqIsTable || type == zqIsTableRow) &&
        (ctx.options_ex2 & zqfXMLOutlineMode) == 0) {
      // The pending line is closed first so that the table starts beneath it and not at a position
      // that ignores its height.
      CloseLine(st.prev_padding_b);
      FormatTable(par);
    } else if (type == zqIsTextBoxPar && par->Hidden()) {
      // Passed over; the position stays.
    } else if (IsReportKind(type) && (ctx.options_ex2 & zqfXMLOutlineMode) == 0) {
      LayoutBand(par);
    } else {
      // StandardParagraph moves par to the next sibling itself, which is why this branch continues
      // past the common advance below. When it returns false the walk goes to the closing steps
      // after the loop.
      if (!StandardParagraph(par, firstStandard)) break;
      // A following standard paragraph goes on with its own measures; the
      // other kinds pass the whole head again.
      const TZqParagraphType next = par->ParagraphType();
      // This compares enum values by order, so a kind that needs the full head must lie between
      // zqIsTable and zqIsReportFooterBand.
      fullHead = next >= zqIsTable && next <= zqIsReportFooterBand;
      continue;
    }
    if (ctx.stop_run || prop.OnlyThis) break;
    // Stops only when more paragraphs follow; a last paragraph beyond to_page still ends the walk
    // in the normal way.
    if (ctx.speed && prop.pagenr > ctx.to_page && par->NextPar() != nullptr) {
      ctx.passed_to_page = true;
      break;
    }
    par = par->NextPar();
    if (par != nullptr) {
      st.line_x = prop.area_x;
      st.start_yoff = prop.YOff;
      MeasureFirst(par);
    }
  }
  // End of the chain.
  CloseLine(st.padding_b);
  prop.area_w = start_area_w;
}

// =================================================================== Head

bool TZqFormatRun::Head(TParagraph*& par, bool full) {
  // Prepares one paragraph and may move the position to the next rectangle. False ends the whole
  // walk. With full unset only the page bookkeeping, the keep check and the guards run, and the
  // room check is left to StandardParagraph.
  st.par = par;
  st.par_chars = 0;
  TZqVirtPage* page = st.page;
  // 1, 2.
  if (level == 0 && page->LineCount() == 0 && !st.line_pending) page->FStartPar = par;
  const TZqParagraphType type = par->ParagraphType();
  if (!ctx.special && type != zqIsTable && type != zqIsTableRow && type != zqIsReportGroup) {
    page->FLastTextPar = par;
  }
  // 3.
  st.start_yoff = prop.YOff;
  KeepWithNext(par);
  // 4.
  if (ctx.speed && prop.pagenr > ctx.to_page) {
    ctx.passed_to_page = true;
    return false;
  }
  // 5.
  par->prop.Exclude(paprMustReformat);
  // The guard starts at 100, so 999,900 visits pass and the next one throws. It ends a walk that
  // would otherwise never stop advancing.
  if (++st.loop_guard > kLoopGuardLimit) throw Exception("Problem in Text");
  if (!full) return true;
  // 6.
  const bool notAtTop = st.start_yoff != 0 || prop.YOff != 0 || st.line_pending;
  // Only spacing and paddings are tested here, not a line height; step 14 of StandardParagraph
  // adds that. Filling the rectangle exactly is allowed, because the test is strictly greater.
  if (notAtTop && st.y + st.space_before + st.padding_t + st.padding_b > st.bottom) {
    NextRect(false);
  }
  DropSpaceBeforeAtTop();
  // 7. A table without rows is a standard paragraph.
  if (type == zqIsTable &&
      (par->ChildPar() == nullptr || par->ChildPar()->ParagraphType() != zqIsTableRow)) {
    // The change stays on the paragraph, so the later type tests also see a standard paragraph.
    par->SetParagraphType(zqIsSTDPar);
  }
  return true;
}

// ===================================================== standard paragraph

bool TZqFormatRun::StandardParagraph(TParagraph*& par, bool& firstStandard) {
  // Lays out one paragraph, repeating the attempt while a keep rule rolls it back. True means par
  // now points to the next sibling with its measures loaded; false means the chain ends here, be
  // it at the last paragraph, a single-cell run, a stop or a row handed over.
  TZqRTFDataCollectionBase* doc = ctx.doc;
  if (firstStandard) {
    // 1. The cells of a row are laid out side by side by the row layout.
    TParagraph* parent = par->ParentPar();
    // A run that starts inside a row lays out the whole row instead. Runs with OnlyThis are
    // exempt, since a cell laid out singly would otherwise send the layout back to its own row.
    if (parent != nullptr && parent->ParagraphType() == zqIsTableRow &&
        (ctx.options_ex2 & zqfXMLOutlineMode) == 0 && !prop.OnlyThis) {
      FormatTable(parent);
      return false;
    }
    // 2.
    if (!ctx.carrying_row) {
      // Merged cells are not held to the maximum height of one row. While a row is being carried
      // over the room is 0, and LayoutChildren then lays out no children.
      st.cell_room = MaxInt;
      TParagraph* cell = prop.Par;
      const bool merged = cell != nullptr && (cell->prop.Contains(paprRowMerge) ||
                                              cell->prop.Contains(paprRowMergeFirst));
      if (prop.parmaxheight > 0 && !merged) st.cell_room = prop.parmaxheight;
    } else {
      st.cell_room = 0;
    }
    // 3.
    st.break_pos = -1;
    st.break_kind = kBreakNone;
    st.border_run = 0;
    firstStandard = false;
  }

  // 4.
  KeepWithNext(par);
  for (TLine& line : par->Lines) line.PageLineNr = 0;
  // 5.
  int32_t maxChars = 0;
  // A missing or zero attribute falls back to the document's limit, and a negative value from
  // either source becomes 0.
  if (!par->AGetInherited(ZqAT_paresK, maxChars) || maxChars == 0) maxChars = doc->FMaxParLength;
  st.max_line_chars = std::max(maxChars, 0);
  int32_t noWrap = 0;
  st.nowrap = (ctx.options_ex & zqfIgnoreSoftParagraphbreaks) != 0 ||
              ((ctx.options & zqAllow_ZqAT_NoWrap) != 0 && par->AGetInherited(ZqAT_NoWrap, noWrap) &&
               noWrap != 0);
  if ((ctx.options_ex2 & zqfXMLOutlineMode) != 0) {
    // Each outline level moves the text in by a fifth of xres. With xres 1440 a paragraph of depth
    // 0 starts at 288 and one of depth 2 at 864, and the width shrinks by the same amount.
    const int32_t depth = par->depth() + 1;
    prop.area_x = MulDiv(ctx.xres, depth, 5);
    prop.area_w = Rect()->w - prop.area_x;
    st.line_x = prop.area_x;
  }
  par->SetLineStartNr(prop.StartLineNr);
  // 6.
  if (level == 0) ColumnsOfParagraph(par);
  // 7.
  st.orphan_pos = -1;
  // 8. The point a keep rule rolls back to.
  const bool ignoreKeep = (ctx.options_ex & zqfIgnoreKeep) != 0;
  const bool widows = (ctx.options_ex & zqfAvoidWidows) != 0;
  const bool orphans = (ctx.options_ex & zqfAvoidOrphans) != 0;
  st.snapshot_taken = false;
  st.keep_together = false;
  // Within a cell the keep rules do not roll back: the row moves as a
  // whole.
  if (prop.footerheight >= -99000 && (!ignoreKeep || widows || orphans) && !InTableRow(par)) {
    int32_t keep = 0;
    st.keep_together = !ignoreKeep && par->AGetInherited(ZqAT_ParKeep, keep) && keep != 0;
    st.keep_start = par;
    // The snapshot does not record a pending line and Rollback discards one, so the previous
    // paragraph's line must be closed, and thereby counted, before the snapshot is taken.
    CloseLine(st.prev_padding_b);
    TakeSnapshot(par);
  }
  // 9.
  if (par == st.keepn_last) st.keepn_active = false;
  int32_t keepN = 0;
  const bool hasKeepN = par->AGetInherited(ZqAT_ParKeepN, keepN) && keepN != 0;
  if ((ctx.options_ex2 & zqfNewKeepNSupport) != 0) {
    if (hasKeepN) ctx.keepn_seen = true;
    st.keepn_check = false;
  } else {
    st.keepn_check = (ctx.options_ex & zqfIgnoreKeepN) == 0 && hasKeepN;
  }
  // 10. A row's minimum height that does not fit moves on.
  bool skipKeepN = false;
  // With maxh 10000, YOff 9000, a minimum of 1200 and no footer, 10200 exceeds 10000 and the row
  // moves on. keep_page then names the new page, so a minimum that fits on no page moves once and
  // not endlessly.
  if (prop.parminheight > 0 && ctx.keep_page != prop.pagenr &&
      Rect()->maxh < prop.YOff + prop.parminheight + prop.footerheight) {
    st.page->FMode.Exclude(zqfrmParentHasFooter);
    NextPage(false);
    ctx.keep_page = prop.pagenr;
    skipKeepN = true;
  }
  // 11, 12.
  if (!skipKeepN) OldKeepWithNext(par);
  KeepOutlineWithNext(par);

  // A single-cell run counts as a repeat from the start, so its first attempt is accepted and
  // never rolled back.
  is_repeat = prop.OnlyThis;
  orphan_done = false;
  // Each pass lays out the complete paragraph. Everything an attempt changes has to be set again
  // inside the loop, because Rollback restores the position and drops the lines but does not reset
  // numbering, alignment or paddings.
  for (;;) {
    // 13. The attempt.
    int32_t numLevel = 0;
    bool skip = false;
    TZqRTFNumberingStyle* ele = nullptr;
    st.num_style = par->GetNumberStyleEx(numLevel, skip, ele);
    // A skipped number leaves the paragraph without a style, which also gives it group 0 below.
    if (skip) st.num_style = nullptr;
    st.num_level = numLevel;
    st.num_group = ele != nullptr && st.num_style != nullptr ? ele->Group() : 0;
    par->prop.Exclude(paprHasGraphics);
    par->prop.Exclude(paprHasHyphenation);
    par->prop.Exclude(paprMustReformat);
    par->InheritedFlags = prop.InheritedParFlags;
    par->SetLineStartNr(prop.StartLineNr);
    if (par->prop.Contains(paprMustInit) && ctx.engine != nullptr) {
      ctx.engine->InitializePar(ctx.block, par, 0, MaxInt);
      par->prop.Exclude(paprMustInit);
    }
    ParagraphIndents(par, st.num_style);
    st.par = par;
    st.par_chars = 0;
    st.line_index = -1;
    // Holds the page of each line of this attempt, in line order; steps 24 and 26 judge the page
    // break by it.
    line_pages.clear();

    // 14. Room for the first line.
    const bool notAtTop = st.start_yoff != 0 || prop.YOff != 0 || st.line_pending;
    if (notAtTop && !ctx.in_next_page) {
      CloseLine(st.prev_padding_b);
      // The need is a page coordinate like st.bottom. With Y 500, YOff 9000, space 120, line
      // height 280, bottom padding 20 and top padding 20 it is 9960; a bottom of 9900 sends the
      // paragraph on. Paragraphs with paprNewPage are left out because step 19 deals with their
      // break.
      const int32_t need = Rect()->Y + prop.YOff + st.space_before + par->_DefaultHeight +
                           2 * st.padding_b + st.padding_t;
      if (need > st.bottom && !par->prop.Contains(paprNewPage) && st.page->LineCount() > 0) {
        if (par->prop.Contains(paprNewSection)) StartSection(par, false);
        NextRect(false);
      }
    }
    // The spacing was read again above: a paragraph that the head moved to
    // the top of a rectangle loses its space before here too, or its lines
    // would be placed as if it had kept it. Only the first paragraph of the
    // first page keeps it.
    if (AtTopOfRect() && (prop.pagenr > 0 || notAtTop)) DropSpaceBeforeAtTop();
    // 15. Half the row's paddings.
    const bool inCell = par->ParentPar() != nullptr && par->ParentPar()->prop.Contains(paprIsTable);
    const bool cellHoldsPars = par->prop.Contains(paprIsTable) && par->HasChildren();
    // These are additions, so they must follow ParagraphIndents in the same pass. In a cell with
    // several paragraphs only the last one takes the row's bottom padding; the top padding goes to
    // the paragraph that holds the others, and LayoutChildren passes 0 down.
    st.padding_l += prop.extra_paddl;
    st.padding_r += prop.extra_paddr;
    if (!inCell || cellHoldsPars || par->NextPar() == nullptr) st.padding_b += prop.extra_paddb;
    if (!inCell || cellHoldsPars) st.padding_t += prop.extra_paddt;
    ComputeRightLimit();
    // 16.
    int32_t align = 0;
    if (!par->AGetInherited(ZqAT_Alignment, align)) align = 0;
    if (par->prop.Contains(paprRightToLeft) && doc->RTLAlwaysRightAligned) align = 2;
    // Justified text falls back to left when the option disables it. The right-to-left override
    // comes first, so such paragraphs stay at 2.
    if (align == 3 && (ctx.options_ex & zqfDisableJustifiedText) != 0) align = 0;
    st.alignment = align;
    // 17.
    Numbering(par);
    // 18.
    par->NeedCharPos();
    const int32_t hash = par->ABorderHash();
    // A run of bordered paragraphs continues only while the hash stays the same. A hash of 0
    // restarts it even after another 0.
    if (hash != st.border_hash || hash == 0) st.border_run = 0;
    st.border_hash = hash;
    // 19. A page break before the paragraph.
    if (!IsInTable(par) && NeedsPageBreakBefore(par)) {
      // At the top of a page that holds nothing yet the break is done: a
      // second one would only leave a blank page.
      const bool onEmptyPage = st.page->LineCount() == 0 && AtTopOfRect() && prop.rectnr == 0;
      if (par == ctx.first_par || onEmptyPage) {
        st.page->FStartedWithFF = true;
      } else {
        ctx.block->FCurrentFormatPar = par;
        ctx.block->FCurrentFormatPosInPar = 0;
        // The paragraph is about to start on a fresh page, so moving it as a whole again would
        // gain nothing.
        st.keep_together = false;
        if (!ctx.special) {
          const bool label = doc->LabelDef() != nullptr && doc->LabelDef()->Active();
          if ((par->prop.Contains(paprNewSection) && par->SectionID != 0) || label) {
            doc->SetNewSectionIDInReformat(par->SectionID);
            doc->FNewSectionPageOffset = 0;
          }
          doc->LatelyDeletedObjects().clear();
        }
        prop.Par = par;
        CloseLine(st.prev_padding_b);
        if (doc->LabelDef() != nullptr && doc->LabelDef()->Active()) {
          NextRect(false);
        } else {
          NextPage(false);
        }
        DropSpaceBeforeAtTop();
        st.page->FStartedWithFF = true;
        if (level == 0) st.page->FStartPar = par;
        // The position has changed since step 8. Without a new snapshot a rollback would return to
        // the place before the page break.
        if (st.snapshot_taken) TakeSnapshot(par);
      }
    }
    // 20.
    StartSection(par, false);
    par->pagenr = prop.pagenr - ctx.page_nr_offset;
    TZqVirtPage* hookPage = st.page;
    bool onlyThis = prop.OnlyThis;
    // A result of 2 suppresses both the lines and the children. No line page is recorded then, and
    // step 24 falls back to the page of the snapshot.
    const int32_t hook = ctx.block->BeforeFormatPar(hookPage, par, onlyThis, prop, st.sub_prop);
    // 21. Lines.
    const bool tableWithChildren =
        par->IsTable() && par->HasChildren() && (ctx.options_ex2 & zqfXMLOutlineMode) == 0;
    if (hook != 2 && !tableWithChildren) {
      if (par->Hidden() || par->CharCount == 0) {
        LayoutEmptyParagraph(par);
      } else {
        LayoutTextLines(par);
      }
    }
    // 22. Children.
    if (hook != 2 && par->HasChildren() && !par->prop.Contains(paprIsCollapsed)) {
      LayoutChildren(par);
      // The nested run asked for the row to be kept together, so the walk ends at once and the
      // paragraph's own keep rules are not tried.
      if (prop.Mode.Contains(zqfrmIsKeepRowTogether)) return false;
    }

    // 23.
    if (ctx.stop_run) return false;
    // 24. Accepted? The page the paragraph started on is that of its
    // first line: no room left for it may have moved it on from the page
    // of the snapshot.
    const int32_t firstPage =
        line_pages.empty() ? st.keep_snapshot.prop.pagenr : line_pages.front();
    // The rules apply only when the paragraph ends exactly one page after its first line. Starting
    // on page 4 and ending on 4 or 6 is accepted; ending on 5 is examined further.
    if (!st.snapshot_taken || prop.pagenr != firstPage + 1) break;
    // A paragraph that began at the top of its rectangle would gain
    // nothing by moving on as a whole: it would only leave a blank page.
    // Its last lines may still go over together.
    const bool atTop = st.keep_snapshot.prop.YOff == 0 || firstPage != st.keep_snapshot.prop.pagenr;
    // A repeated attempt is accepted, except that a paragraph moved whole
    // to the top of a page keeps its last line company there, once, as it
    // would when laid out from that page.
    if (is_repeat && (prop.OnlyThis || orphan_done || !atTop || !orphans)) break;
    // 25. Keep together.
    if (st.keep_together && !atTop) {
      Rollback(false);
      continue;
    }
    // 26. Widows and orphans. The rule for the last line applies whenever
    // the rule for the first line moved nothing, also with both options.
    if (prop.footerheight >= -99000 && line_pages.size() >= 2) {
      // This option guards the first line: lines on pages 4, 5, 5 leave one line behind, so the
      // paragraph moves to page 5 as a whole.
      if (widows && !atTop && line_pages[0] != line_pages[1]) {
        Rollback(false);
        continue;
      }
      const size_t n = line_pages.size();
      // This option guards the last line: for pages 4, 4, 5 the start of the second line becomes
      // the break point of the next attempt. Two lines at the top of a rectangle are exempt, since
      // taking both over would empty the page.
      if (orphans && line_pages[n - 2] != line_pages[n - 1] && !(atTop && n == 2)) {
        // The start must be read before Rollback, which drops the paragraph's lines.
        const int32_t orphan = par->Lines[n - 2].CharStart;
        Rollback(true);
        st.orphan_pos = orphan;
        orphan_done = true;
        continue;
      }
    }
    break;
  }
  // A speed reformat ends behind its last page, unless nothing follows:
  // then the text is laid out to its end, and the driver takes every page.
  if (ctx.speed && prop.pagenr > ctx.to_page && par->NextPar() != nullptr) {
    ctx.passed_to_page = true;
    return false;
  }

  // 27. Only the end of the block's own chain ends its column set: the
  // last paragraph of a cell or of a paragraph's children does not, or a
  // table in a column would balance the columns under its first cell.
  if (par->NextPar() == nullptr) {
    CloseLine(st.padding_b);
    if (level == 0) BalanceLastColumns(false);
  }
  // 28.
  if (prop.OnlyThis) return false;
  TParagraph* next = par->NextPar();
  if (next == nullptr) return false;
  // Saved before the next paragraph's measures replace it, because the line still pending belongs
  // to this paragraph and is closed with this padding.
  st.prev_padding_b = st.padding_b;
  if (next->prop.Contains(paprNewColumn)) {
    CloseLine(st.padding_b);
    // A forced column break would be undone if the columns were levelled afterwards, so balancing
    // is switched off for this set before NextRect leaves it.
    st.page->_Curr_DisableBalanceForThisSet = st.page->_Curr_Column_Set;
    NextRect(false);
  }
  par = next;
  st.line_x = prop.area_x;
  st.area_w = prop.area_w;
  if (ctx.engine != nullptr && par->prop.Contains(paprMustInit)) {
    ctx.engine->InitializePar(ctx.block, par, 0, MaxInt);
    par->prop.Exclude(paprMustInit);
  } else if (ctx.engine != nullptr) {
    ctx.engine->InitParPadding(ctx.block, par);
  }
  ComputeRightLimit();
  return true;
}

// ============================================================ keep rules

void TZqFormatRun::TakeSnapshot(TParagraph* par) {
  (void)par;
  // Only the position, the counts and the free heights are recorded, not the lines themselves.
  // Rollback cuts the page back to these counts, which works because an attempt adds behind what
  // was there.
  st.snapshot_taken = true;
  st.keep_snapshot.prop = prop;
  st.keep_snapshot.line_count = st.page->LineCount();
  st.keep_snapshot.image_count = st.page->ImageRefCount();
  st.keep_snapshot.bottom_count = st.page->BottomLineCount();
  st.keep_snapshot.rect_heights = FreeRectHeights(st.page);
  st.keep_snapshot.footnote_counter = ctx.footnote_counter;
  st.keep_snapshot.start_line_nr = prop.StartLineNr;
  snap_page_counter = ctx.page_counter;
  snap_section_page_counter = ctx.section_page_counter;
}

// Empties the pages behind pagenr up to the current one but leaves them in the block. It reads
// prop.pagenr as the upper end, so it must run before prop is restored.
void TZqFormatRun::ClearPagesAfter(int32_t pagenr) {
  for (int32_t i = pagenr + 1; i <= prop.pagenr; ++i) {
    TZqVirtPage* page = ctx.block->GetAPage(i);
    if (page == nullptr) continue;
    page->SetLineCount(0);
    page->SetImageRefCount(0);
    ClearPageFrames(page);
    page->FStartPar = nullptr;
    page->FLastTextPar = nullptr;
    page->FStartedWithFF = false;
    page->FLastPrintedYPos = 0;
  }
}

// With full set the paragraph starts again at the snapshot's position. Otherwise it starts at the
// top of the page the attempt had reached, and what the attempt put there is wiped. In both cases
// the page of the snapshot is cut back first.
void TZqFormatRun::Rollback(bool full) {
  const TZqKeepSnapshot& snap = st.keep_snapshot;
  TParagraph* par = st.par;
  TZqVirtPage* snapPage = ctx.block->GetPages(snap.prop.pagenr);
  snapPage->SetLineCount(snap.line_count);
  snapPage->SetImageRefCount(snap.image_count);
  // Footnote areas stacked during the attempt go with it.
  snapPage->SetBottomLineCount(snap.bottom_count);
  RestoreFreeRectHeights(snapPage, snap.rect_heights);
  ctx.footnote_counter = snap.footnote_counter;
  // The paragraph is leaving this page for good, so the page must not go on naming it as its
  // first.
  if (snapPage->FStartPar == par && !full) snapPage->FStartPar = nullptr;
  if (full) {
    ClearPagesAfter(snap.prop.pagenr);
    prop = snap.prop;
    // The counters go back only here. In the other case the page opened by the attempt stays in
    // use and stays counted.
    ctx.page_counter = snap_page_counter;
    ctx.section_page_counter = snap_section_page_counter;
  } else {
    const int32_t current = prop.pagenr;
    TZqVirtPage* page = ctx.block->GetPages(current);
    page->SetLineCount(0);
    page->SetImageRefCount(0);
    ClearPageFrames(page);
    page->FLastPrintedYPos = 0;
    prop = snap.prop;
    prop.pagenr = current;
    prop.rectnr = 0;
    prop.YOff = 0;
    prop.area_x = 0;
    prop.area_w = page->GetFreeRect(0)->w;
    if (level == 0) page->FStartPar = st.keep_start;
  }
  prop.StartLineNr = snap.start_line_nr;
  st.line_pending = false;
  st.line_height = 0;
  st.line_width = 0;
  st.line_extra = 0;
  st.line_force = false;
  st.keep_together = false;
  st.line_x = prop.area_x;
  st.start_yoff = prop.YOff;
  par->LimitLines(0);
  // prop was replaced above, so the cached page, y and bottom are stale until this call, and the
  // right limit depends on them.
  Reload();
  ComputeRightLimit();
  // The attempt starts over from here: a further rollback comes back to
  // this page as it is now, not to the counts of the page left behind.
  if (full) {
    st.keep_snapshot.prop = prop;
  } else {
    TakeSnapshot(par);
  }
  is_repeat = true;
}

// Measures the paragraph together with those it must stay with and moves the group on if it does
// not fit in what is left. keepn_active keeps the group's later paragraphs from being measured
// again.
void TZqFormatRun::OldKeepWithNext(TParagraph* par) {
  if (!st.keepn_check || st.keepn_active || ctx.keep_page == prop.pagenr || IsInTable(par)) {
    // A paragraph without the keep attribute lifts the block on this page, so a later group can be
    // moved from it again.
    if (!st.keepn_check) ctx.keep_page = -1;
    return;
  }
  const bool throughTables = (ctx.options_ex2 & zqfDontIgnoreKeepNInTable) != 0;
  auto keepsN = [&](TParagraph* p) {
    if (p->IsTable()) return throughTables || p->AGetParKeep(true);
    int32_t v = 0;
    return p->AGetInherited(ZqAT_ParKeepN, v) && v != 0;
  };
  int32_t sum = par->Height(true) + par->HeightFN();
  TParagraph* last = par;
  // The condition looks at the paragraph already added, so the group includes the first one that
  // lacks the attribute. If A and B carry it and C does not, the sum covers A, B and C.
  for (TParagraph* p = par->NextPar(); p != nullptr && keepsN(last); p = p->NextPar()) {
    if (sum + prop.footerheight >= st.bottom) break;
    sum += p->Height(true) + p->HeightFN();
    last = p;
  }
  st.keepn_last = last;
  st.keepn_active = true;
  if (st.line_pending) sum += st.line_height + st.space_before;
  TZqVirtPagePrintRect* rect = Rect();
  // With maxh 10000 and no footer, a group of 11000 fits in no rectangle and stays where it is. A
  // group of 2000 at YOff 8500 needs 10500 and moves on. keep_page is set in both cases to prevent
  // a second try on that page.
  if (sum + prop.footerheight > rect->maxh) {
    ctx.keep_page = prop.pagenr;
  } else if (sum + prop.YOff + prop.footerheight >
             rect->maxh - ctx.footnote_gap - 2 * ctx.min_cell_pad) {
    st.page->FMode.Exclude(zqfrmParentHasFooter);
    CloseLine(st.prev_padding_b);
    NextRect(false);
    ctx.keep_page = prop.pagenr;
  }
}

// Keeps a heading on the page of the text that follows it. Blank paragraphs are added in full,
// then the start of the first one with content. With a line count of 2, a heading of 400, a blank
// of 200 and text lines of 280 need 1160.
void TZqFormatRun::KeepOutlineWithNext(TParagraph* par) {
  if (prop.footerheight < -99000 || (ctx.options_ex2 & zqfKeepOutlineWithNext) == 0 ||
      st.keepn_active || ctx.keep_page == prop.pagenr || IsInTable(par)) {
    return;
  }
  int32_t outline = 0;
  if (!par->AGetInherited(ZqAT_ParIsOutline, outline) || outline == 0) return;
  int32_t sum = par->Height(false);
  for (TParagraph* p = par->NextPar(); p != nullptr && sum + prop.footerheight < st.bottom;
       p = p->NextPar()) {
    if (!p->IsNonSpace({}, false)) {
      sum += p->Height(false);
      continue;
    }
    if (p->ParagraphType() == zqIsTable) {
      TParagraph* row = p->ChildPar();
      if (row != nullptr) {
        sum += row->Height(false);
        // A header row alone under the heading would still be cut off from its data, so the row
        // after it is counted as well.
        if (row->prop.Contains(paprIsHeader) && row->NextPar() != nullptr) {
          sum += row->NextPar()->Height(false);
        }
      }
    } else {
      const int32_t lines = std::min(ctx.doc->KeepOutlineWithNextLineCount, p->LineCount());
      for (int32_t i = 0; i < lines; ++i) sum += p->Lines[i].Height;
    }
    break;
  }
  TZqVirtPagePrintRect* rect = Rect();
  if (sum + prop.footerheight > rect->maxh) {
    ctx.keep_page = prop.pagenr;
  } else if (sum + prop.YOff + prop.footerheight > rect->maxh) {
    st.page->FMode.Exclude(zqfrmParentHasFooter);
    CloseLine(st.prev_padding_b);
    // Goes to a new page, not just to the next rectangle as OldKeepWithNext does.
    NextPage(false);
    ctx.keep_page = prop.pagenr;
  }
}

// ============================================================== columns

void TZqFormatRun::ColumnsOfParagraph(TParagraph* par) {
  int32_t columns = 0;
  if (!par->AGet(ZqAT_COLUMNS, columns) || columns == st.page->_LastColumnCount) return;
  // The second comparison is needed after clamping: a value of 0 on a page that already has one
  // column changes nothing.
  if (columns < 1) columns = 1;
  if (columns == st.page->_LastColumnCount) return;
  CloseLine(st.prev_padding_b);
  // The old set is closed and levelled before the new one is created, and the Reload below then
  // supplies the y under it at which the new columns start.
  BalanceLastColumns(false);
  TZqRTFDataBlock* block = ctx.block;
  block->_frmColumns = columns;
  block->_frmColumnsFlags = par->AGetDef(ZqAT_COLFLAGS, 0);
  int32_t gap = 0;
  if (par->AGet(ZqAT_COLUMN_X, gap)) {
    block->_frmColumns_x = gap;
  } else if (block->_frmColumns_x == 0) {
    block->_frmColumns_x = ctx.doc->defcolmargin < 1 ? 720 : ctx.doc->defcolmargin;
  }
  const int32_t limit = par->AGetDef(ZqAT_COLRES3, 0);
  Reload();
  const int32_t r = st.page->SetHorzColumns(st.y, columns, block->_frmColumns_x, limit,
                                            block->_frmColumns_y, block->_frmColumnsFlags);
  // A negative result means no column rectangle was made, and the position stays as Reload left
  // it.
  if (r >= 0) {
    prop.rectnr = r;
    prop.YOff = 0;
    prop.area_x = 0;
    prop.area_w = Rect()->w;
    Reload();
    st.line_x = 0;
    ComputeRightLimit();
    if (limit > 0) st.page->_Curr_DisableBalanceForThisSet = st.page->_Curr_Column_Set;
  }
}

// ============================================================ numbering

void TZqFormatRunContext::SwitchOutlineList(int32_t list) {
  // num_levels is the working copy of the active list, and num_lists holds the parked ones. The
  // counters are stored before the other list's are loaded; a list met for the first time gets a
  // new entry with zero counters.
  if (list == num_list) return;
  TOutlineCounters& kept = num_lists[num_list];
  std::copy(std::begin(num_levels), std::end(num_levels), kept.levels);
  kept.last_level = last_outline_level;
  kept.last_style = last_outline_style;
  const TOutlineCounters& taken = num_lists[list];
  std::copy(std::begin(taken.levels), std::end(taken.levels), num_levels);
  last_outline_level = taken.last_level;
  last_outline_style = taken.last_style;
  num_list = list;
}

// Clears the parked lists as well as the active one, since a level left in a parked list would
// come back with the next switch.
void TZqFormatRunContext::ClearOutlineLevels(int32_t from) {
  from = std::clamp(from, 0, 16);
  std::fill(std::begin(num_levels) + from, std::end(num_levels), 0);
  for (auto& kept : num_lists) {
    std::fill(std::begin(kept.second.levels) + from, std::end(kept.second.levels), 0);
  }
}

void TZqFormatRunContext::ResetOutlineLists() {
  std::fill(std::begin(num_levels), std::end(num_levels), 0);
  last_outline_level = 0;
  last_outline_style = nullptr;
  num_list = 0;
  num_lists.clear();
}

// Sets the paragraph's number and measures how far it pushes the first line. A style with mode 0
// counts as no numbering.
void TZqFormatRun::Numbering(TParagraph* par) {
  TZqTextStyle* style = st.num_style;
  const int32_t numLevel = st.num_level;
  const int32_t mode = style != nullptr ? style->AGetDef(ZqAT_NumberMode, 0) : 0;
  if (mode == 0) style = nullptr;
  st.num_overhang = 0;
  // 1.
  if (style == nullptr && st.num_last_seen != nullptr &&
      (ctx.options_ex & zqfRestartOutlineNumbersAfterRegularText) != 0) {
    ctx.ClearOutlineLevels(numLevel + 1);
  }
  // 2.
  int32_t start = 0;
  const bool hasStart =
      (ctx.options_ex & zqfIgnorePropertyNumberStart) == 0 && par->AGet(ZqAT_NumberStart, start);
  // 3.
  if (!ctx.speed) {
    if (style == nullptr) {
      par->Number = 0;
      par->NumGroup = 0;
      if ((ctx.last_outline_level == 0 || ctx.last_outline_level == 10) &&
          (ctx.options_ex & zqfAutoRestartSimpleNumbering) != 0) {
        ctx.simple_counter = 0;
        ctx.last_simple_style = nullptr;
      }
    } else if (numLevel >= 1 && numLevel <= 9) {
      // 4. Outline levels, counted in the paragraph's own list.
      ctx.SwitchOutlineList(st.num_group);
      // Another style on the same level starts a new count there.
      if (ctx.last_outline_level == numLevel && ctx.last_outline_style != style) {
        ctx.num_levels[numLevel] = 0;
      }
      // Going back up clears the deeper levels. After 2 on level 1 and 3 on level 2, the next
      // level 1 paragraph becomes 3, and level 2 starts again.
      if (ctx.last_outline_level == 0 || numLevel < ctx.last_outline_level) {
        for (int32_t l = numLevel + 1; l <= 9; ++l) ctx.num_levels[l] = 0;
      }
      int32_t& counter = ctx.num_levels[numLevel];
      const int32_t startAt = style->AGetDef(ZqAT_Number_STARTAT, 0);
      // The order decides: an explicit start wins, then the style's start while the counter is
      // still 0, then a number already on the paragraph, then counting on. A stored 7 sets the
      // counter to 7 and the next paragraph without a number gets 8.
      if (hasStart) {
        counter = start;
      } else if (counter == 0 && startAt > 0) {
        counter = startAt;
      } else if (par->Number >= 1) {
        counter = par->Number;
      } else {
        ++counter;
      }
      par->Number = counter;
      ctx.last_outline_level = numLevel;
      ctx.last_outline_style = style;
      par->NumGroup = style->AGetDef(ZqAT_NumberLevel, 0);
    } else {
      // 5. Simple numbering.
      auto uncounted = [](int32_t m) { return (m >= 7 && m <= 19) || m == 24; };
      const bool modeChanged = style == st.num_last_seen && mode != ctx.last_simple_mode;
      const bool styleChanged = style != st.num_last_seen &&
                                !((ctx.options_ex & zqfSimpleNumberingPriorityOverOutlines) != 0 &&
                                  style == ctx.last_simple_style);
      // Modes that do not count neither reset the counter nor advance it, and the paragraph after
      // one does not reset it either. Two counted paragraphs, one uncounted and another counted
      // give 1, 2 and then 3.
      if ((modeChanged || styleChanged) && !uncounted(mode) && !uncounted(ctx.last_simple_mode)) {
        ctx.simple_counter = 0;
      }
      ctx.last_simple_mode = mode;
      ctx.last_simple_style = style;
      ctx.last_num_group = style->AGetDef(ZqAT_NumberLevel, 0);
      if (uncounted(mode)) {
        par->Number = 1;
      } else {
        if (hasStart) {
          ctx.simple_counter = start;
        } else if (par->Number >= 1) {
          ctx.simple_counter = par->Number;
        } else {
          ++ctx.simple_counter;
        }
        par->Number = ctx.simple_counter;
      }
      par->NumGroup = ctx.last_num_group;
    }
  }
  // The last numbering style seen stays through unnumbered paragraphs.
  if (style != nullptr) st.num_last_seen = style;
  if (style == nullptr) st.num_style = nullptr;
  // 6. The width of the number moves the first line.
  if (style != nullptr && par->CharCount > 0 && ctx.engine != nullptr) {
    int32_t width = 0;
    {
      TTestNumberGuard guard(ctx.block);
      ctx.block->_TestNumberOnlyWidth = 0;
      ctx.engine->InitializePar(ctx.block, par, 0, MaxInt);
      width = ctx.block->_TestNumberOnlyWidth;
    }
    // A hanging indent absorbs the number. A width of 500 with an indent of -360 leaves 140 to
    // move the text; a width of 300 leaves nothing.
    if (st.indent_first < 0) width += st.indent_first;
    st.num_overhang = std::max(width, 0);
  }
}

// ============================================================= children

void TZqFormatRun::LayoutChildren(TParagraph* par) {
  // The children start beneath the paragraph's own text, so its last line is closed first. They
  // run in a nested walk with its own state, on a copy of prop.
  CloseLine(st.padding_b);
  if (st.cell_room <= 0) return;
  st.sub_prop = prop;
  if (prop.parmaxheight > 0) st.sub_prop.parmaxheight = st.cell_room;
  st.sub_prop.parminheight = 0;
  // OnlyThis applies to the cell itself; left set, the nested walk would stop after the first
  // child.
  st.sub_prop.OnlyThis = false;
  st.sub_prop.extra_paddt = 0;
  st.sub_prop.Par = par;
  {
    TZqFormatRun nested(ctx, st.sub_prop, table_prop, level + 1, nullptr);
    nested.Execute(par->ChildPar());
  }
  // Only the position and the line numbering come back. The area, the height limits and the extra
  // paddings stay those of the parent, so sub_prop must not be assigned as a whole.
  prop.YOff = st.sub_prop.YOff;
  prop.pagenr = st.sub_prop.pagenr;
  prop.rectnr = st.sub_prop.rectnr;
  prop.LastLinePage = st.sub_prop.LastLinePage;
  prop.LastLineNr = st.sub_prop.LastLineNr;
  prop.StartLineNr = st.sub_prop.StartLineNr;
  if (st.sub_prop.Mode.Contains(zqfrmIsKeepRowTogether)) prop.Mode.Include(zqfrmIsKeepRowTogether);
  Reload();
}
