// Tables in the paragraph flow: what happens before a table's rows are
// laid out (rows put in order, page breaks, columns, height checks) and
// around it (tables kept together on one page, alone or with the tables
// right after them).
#include <algorithm>
#include <vector>

#include "platform/rtl/sysmath.h"
#include "platform/rtl/types.h"
#include "source/engine/ZqRTFEngineBasis.h"
#include "source/engine/ZqRTFFormatterRun.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"

namespace {

// Layout changes to the tree (rows put in order, separators) are not
// edits of the user: no undo step is recorded for them.
struct TNoUndo {
  TZqRTFDataBlock* block;
  bool saved;
  explicit TNoUndo(TZqRTFDataBlock* b) : block(b), saved(b->ActivateUNDO()) {
    block->SetActivateUNDO(false);
  }
  ~TNoUndo() { block->SetActivateUNDO(saved); }
  TNoUndo(const TNoUndo&) = delete;
  TNoUndo& operator=(const TNoUndo&) = delete;
};

bool IsRowLike(const TParagraph* p) {
  const TZqParagraphType t = p->ParagraphType();
  return t == zqIsTableRow || t == zqIsTableRowGroup || t == zqIsTableTemplateList;
}

}  // namespace

void TZqFormatRun::FormatTable(TParagraph*& par) {
  // A failure of the layout reaches the driver with the position as it
  // was.
  const TReformatProp saved = prop;
  const int32_t savedDepth = ctx.row_depth;
  const bool savedRepeat = ctx.in_repeat_rows;
  const size_t savedBoxes = ctx.box_stack.size();
  const size_t savedBorders = ctx.cell_borders.size();
  const bool savedKeep = table_keep;
  const TParagraph* savedAutosized = autosized_table;
  try {
    if (par->ParagraphType() == zqIsTableRow) {
      TParagraph* parent = par->ParentPar();
      if (parent == nullptr || parent->ParagraphType() != zqIsTable) {
        if (par->Hidden()) return;
        par = WrapLoneRow(par);
        LayoutTables(par);
      } else {
        LayoutRow(par, false);
      }
    } else {
      LayoutTables(par);
    }
  } catch (...) {
    ctx.row_depth = savedDepth;
    ctx.in_repeat_rows = savedRepeat;
    ctx.box_stack.resize(savedBoxes);
    if (ctx.cell_borders.size() > savedBorders) ctx.cell_borders.resize(savedBorders);
    table_keep = savedKeep;
    autosized_table = savedAutosized;
    prop = saved;
    Reload();
    throw;
  }
  table_keep = savedKeep;
  autosized_table = savedAutosized;
}

// A row met outside a table becomes a table holding one new row that
// takes over its cells.
TParagraph* TZqFormatRun::WrapLoneRow(TParagraph* row) {
  TNoUndo noUndo(ctx.block);
  TParagraph* cells = row->ChildPar();
  TParagraph* inner = row->AppendChild(nullptr);
  inner->Assign(row, false);
  inner->SetParagraphType(zqIsTableRow);
  inner->prop.Include(paprMustInit);
  row->SetParagraphType(zqIsTable);
  // The old children move behind their chain into the new row.
  while (cells != nullptr && cells != inner) {
    TParagraph* next = cells->NextPar();
    inner->AppendChild(cells);
    cells = next;
  }
  return row;
}

// Every child of a table is a row: a child holding a row takes that row's
// place, other containers are wrapped into a new row, plain paragraphs go
// behind the table (empty ones are dropped).
void TZqFormatRun::NormaliseRows(TParagraph* table) {
  TNoUndo noUndo(ctx.block);
  TParagraph* behind = table;
  TParagraph* child = table->ChildPar();
  while (child != nullptr) {
    TParagraph* next = child->NextPar();
    if (IsRowLike(child)) {
      child = next;
      continue;
    }
    TParagraph* first = child->ChildPar();
    if (first != nullptr && first->ParagraphType() == zqIsTableRow && first->HasChildren()) {
      child->Assign(first, false);
      child->SetParagraphType(zqIsTableRow);
      child->prop.Include(paprMustInit);
      TParagraph* cell = first->ChildPar();
      while (cell != nullptr) {
        TParagraph* after = cell->NextPar();
        child->AppendChild(cell);
        cell = after;
      }
      TParagraph::FreeChain(first->UnlinkParagraph());
    } else if (child->HasChildren()) {
      TParagraph* row = child->PrependNewPar(true);
      row->SetParagraphType(zqIsTableRow);
      row->prop.Include(paprMustInit);
      row->AppendChild(child);
    } else if (child->CharCount == 0) {
      TParagraph::FreeChain(child->UnlinkParagraph());
    } else {
      behind->SetNextPar(child);
      child->prop.Include(paprMustInit);
      behind = child;
    }
    child = next;
  }
}

// The table that directly follows a table (hidden paragraphs between
// them left out), or nullptr.
TParagraph* TZqFormatRun::NextTableOf(TParagraph* table) {
  TParagraph* p = table->NextPar();
  while (p != nullptr && p->ParagraphType() == zqIsSTDPar && p->Hidden() && !p->HasChildren()) {
    p = p->NextPar();
  }
  if (p == nullptr || p->ParagraphType() != zqIsTable || p->Hidden()) return nullptr;
  if (p->ChildPar() == nullptr || p->ChildPar()->ParagraphType() != zqIsTableRow) return nullptr;
  return p;
}

// What happens once per table before its rows are laid out; false for a
// table that is passed over.
bool TZqFormatRun::PrepareTable(TParagraph* table) {
  if (table->Hidden()) return false;
  if (table->prop.Contains(paprMustInit) && ctx.engine != nullptr) {
    ctx.engine->InitializePar(ctx.block, table, 0, MaxInt);
    table->prop.Exclude(paprMustInit);
  }
  NormaliseRows(table);
  if (table->ChildPar() == nullptr) return false;
  StartSection(table, false);
  StartSection(table->ChildPar(), false);
  // Header and footer rows; a page break of the first row or of a header
  // row belongs to the table.
  prop.Mode.Exclude(zqfrmParentHasHeader);
  prop.Mode.Exclude(zqfrmParentHasFooter);
  bool firstOther = true;
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    if (row->ParagraphType() != zqIsTableRow) continue;
    if (row->prop.Contains(paprIsHeader)) {
      if ((ctx.options_ex2 & zqfNoTableHeaderRows) != 0) continue;
      prop.Mode.Include(zqfrmParentHasHeader);
      row->prop.Exclude(paprIsFooter);
      if (row->prop.Contains(paprNewPage)) {
        row->prop.Exclude(paprNewPage);
        table->prop.Include(paprNewPage);
      }
    } else if (row->prop.Contains(paprIsFooter)) {
      if ((ctx.options_ex2 & zqfNoTableFooterRows) != 0) continue;
      prop.Mode.Include(zqfrmParentHasFooter);
      row->prop.Exclude(paprNewPage);
    } else if (firstOther) {
      firstOther = false;
      if (row->prop.Contains(paprNewPage)) {
        row->prop.Exclude(paprNewPage);
        table->prop.Include(paprNewPage);
      }
    }
  }
  Reload();
  // A page break before the table; at the top of an empty page it is
  // done already.
  if (table->prop.Contains(paprNewPage) && (ctx.options_ex & zqfIgnoreHardPagebreaks) == 0 &&
      !ctx.special) {
    const bool onEmptyPage = st.page->LineCount() == 0 && AtTopOfRect() && prop.rectnr == 0;
    if (table == ctx.first_par || onEmptyPage) {
      st.page->FStartedWithFF = true;
    } else {
      ctx.block->FCurrentFormatPar = table;
      ctx.block->FCurrentFormatPosInPar = 0;
      prop.Par = table;
      NextPage(false);
      Reload();
      st.page->FStartedWithFF = true;
      if (level == 0) st.page->FStartPar = table;
    }
  }
  // The first rows must fit below the position, or the table starts on
  // the next page.
  if (ctx.doc->CheckTableHeightInFormat && !InTableRow(table) && prop.YOff > 0) {
    int32_t need = 0;
    bool other = false;
    for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
      if (row->ParagraphType() != zqIsTableRow || row->Hidden()) continue;
      if ((ctx.options_ex2 & zqfNoTableHeaderRows) != 0) {
        need = row->Height(true);
        break;
      }
      const bool special = row->prop.Contains(paprIsHeader) || row->prop.Contains(paprIsFooter);
      if (!special && other) continue;
      if (!special) other = true;
      need += row->Height(true);
    }
    if (Rect()->maxh < prop.YOff + need) {
      NextPage(false);
      Reload();
    }
  }
  if (level == 0) ColumnsOfParagraph(table);
  ++ctx.table_count;
  if (!ctx.special) {
    std::vector<TParagraph*>& list = ctx.doc->TableList();
    if (std::find(list.begin(), list.end(), table) == list.end()) list.push_back(table);
  }
  return true;
}

// A table, or a group of adjacent tables kept together: when it is to be
// kept and ends on the next page it is laid out again from the top of
// that page, once.
void TZqFormatRun::LayoutTables(TParagraph*& table) {
  if (table->Hidden()) return;
  if (!PrepareTable(table)) return;
  TZqRTFDataCollectionBase* doc = ctx.doc;
  const bool nested = InTableRow(table) || level > 0;
  const bool dontBreak = (ctx.options_ex2 & zqfDontBreakTables) != 0;
  const bool grouping = (ctx.options & zqKeepTogetherAdjacentTables) != 0 && dontBreak && !nested;
  int32_t parKeep = 0;
  bool keep = !table->prop.Contains(paprNewPage) &&
              (dontBreak || ((ctx.options_ex & zqfIgnoreKeep) == 0 &&
                             table->AGet(ZqAT_ParKeep, parKeep) && parKeep != 0));
  if (const TParagraph* prev = table->PrevPar();
      prev != nullptr && prev->ParagraphType() == zqIsSTDPar && prev->CharCount == 0 &&
      prev->prop.Contains(paprNewPage)) {
    keep = false;
  }
  // Moving a table nested in a cell would empty the pages of the cells
  // beside it: only tables of the flow are kept.
  if (nested) keep = false;
  doc->DoBeforeFormatTable(table, keep);

  // The point a kept table goes back to.
  const TReformatProp snapProp = prop;
  TZqVirtPage* snapPage = st.page;
  const int32_t snapLines = snapPage->LineCount();
  const int32_t snapImages = snapPage->ImageRefCount();
  const int32_t snapBottoms = snapPage->BottomLineCount();
  const int32_t snapFootnotes = ctx.footnote_counter;
  const int32_t snapPageCounter = ctx.page_counter;
  const int32_t snapSectionCounter = ctx.section_page_counter;
  const int32_t snapSectionId = doc->NewSectionIDInReformat();
  const int32_t snapSectionOffset = doc->FNewSectionPageOffset;
  table_section_id = snapSectionId;
  table_section_offset = snapSectionOffset;
  const size_t snapBoxes = ctx.box_stack.size();
  const size_t snapBorders = ctx.cell_borders.size();
  const bool pageHadLines = snapLines > 0 && !AtTopOfRect();
  // At the top of a page there is nowhere better to go: the table lays
  // out as it does after a move, so a layout starting at this page gives
  // the same result.
  if (!pageHadLines) keep = false;

  // Adjacent tables get a hidden paragraph between them.
  auto separate = [this](TParagraph* t) {
    if ((ctx.options_ex2 & zqfAlwaysGenerateParBetweenTables) == 0 || prop.OnlyThis) return;
    TParagraph* next = t->NextPar();
    if (next == nullptr || next->ParagraphType() != zqIsTable) return;
    TNoUndo noUndo(ctx.block);
    TParagraph* between = t->AppendNewPar(true);
    if (t->BaseStyleNr() != 0) between->SetStyle(t->BaseStyleNr(), false, false);
    between->prop.Include(paprHidden);
  };
  // A speed reformat that stops at its last page would cut a kept table
  // short and judge it by a part: the whole table is laid out.
  struct ToPageGuard {
    int32_t& to_page;
    int32_t saved;
    ~ToPageGuard() { to_page = saved; }
  } toPageGuard{ctx.to_page, ctx.to_page};
  if (keep && ctx.speed) ctx.to_page = MaxInt;
  TParagraph* last = table;
  for (bool again = true; again;) {
    again = false;
    table_keep = keep;
    table_section_id = snapSectionId;
    table_section_offset = snapSectionOffset;
    LayoutTable(table);
    separate(table);
    last = table;
    while (grouping && !ctx.stop_run) {
      TParagraph* next = NextTableOf(last);
      if (next == nullptr || next->prop.Contains(paprNewPage)) break;
      if (!PrepareTable(next)) break;
      // A table continuing the group starts from the sections its own
      // start opened.
      table_section_id = doc->NewSectionIDInReformat();
      table_section_offset = doc->FNewSectionPageOffset;
      bool k = keep;
      doc->DoBeforeFormatTable(next, k);
      table_keep = k;
      LayoutTable(next);
      separate(next);
      last = next;
    }
    if (ctx.stop_run || !keep || !pageHadLines) break;
    const bool crossed =
        prop.pagenr == snapProp.pagenr + 1 ||
        ((ctx.options & zqKeepTogetherAlwaysNewPage) != 0 && prop.pagenr > snapProp.pagenr);
    if (!crossed) break;
    // Undo the tables and start them on the next page.
    for (int32_t i = snapProp.pagenr + 1; i <= prop.pagenr; ++i) {
      TZqVirtPage* later = ctx.block->GetAPage(i);
      if (later == nullptr) continue;
      later->SetLineCount(0);
      later->SetImageRefCount(0);
      later->SetBottomLineCount(0);
      later->FStartPar = nullptr;
      later->FLastTextPar = nullptr;
      later->FStartedWithFF = false;
      later->FLastPrintedYPos = 0;
    }
    snapPage->SetLineCount(snapLines);
    snapPage->SetImageRefCount(snapImages);
    snapPage->SetBottomLineCount(snapBottoms);
    ctx.footnote_counter = snapFootnotes;
    ctx.page_counter = snapPageCounter;
    ctx.section_page_counter = snapSectionCounter;
    if (!ctx.special) {
      doc->SetNewSectionIDInReformat(snapSectionId);
      doc->FNewSectionPageOffset = snapSectionOffset;
    }
    ctx.box_stack.resize(snapBoxes);
    ctx.cell_borders.resize(snapBorders);
    prop = snapProp;
    RestartTableOnNextPage(table, level);
    keep = false;
    again = true;
  }
  table = last;
}

// ===================================================== rows split over pages

// The height of the header rows repeated on a page where a row split, or
// -1 when the page has none.
int32_t TZqFormatRun::SplitHeaderHeight(int32_t pagenr) const {
  for (const auto& [page, height] : ctx.split_header_pages) {
    if (page == pagenr) return height;
  }
  return -1;
}

void TZqFormatRun::ForgetSplitPagesAfter(int32_t pagenr) {
  std::erase_if(ctx.split_header_pages, [pagenr](const auto& e) { return e.first > pagenr; });
  std::erase_if(ctx.split_footer_pages, [pagenr](int32_t p) { return p >= pagenr; });
}

// A cell of a row leaves the page: the table's footer rows close it, once.
void TZqFormatRun::FootersBeforeSplit() {
  TZqFormatRun* table = ctx.split_table;
  if (table == nullptr || table == this || ctx.row_depth == 0 || ctx.in_repeat_rows ||
      prop.table_col == 0 || table->table_footers.empty()) {
    return;
  }
  const int32_t pagenr = prop.pagenr;
  std::vector<int32_t>& done = ctx.split_footer_pages;
  if (std::find(done.begin(), done.end(), pagenr) != done.end()) return;
  done.push_back(pagenr);
  TReformatProp fp = table->prop;
  fp.pagenr = pagenr;
  fp.rectnr = prop.rectnr;
  fp.footerheight = 0;
  fp.LastLinePage = -1;
  fp.LastLineNr = -1;
  TZqVirtPagePrintRect* rect = ctx.block->GetPages(pagenr)->GetFreeRect(fp.rectnr);
  fp.YOff = std::max(0, rect->maxh - ctx.footnote_gap - table->footer_height);
  const bool saved = ctx.in_repeat_rows;
  ctx.in_repeat_rows = true;
  ctx.in_split_rows = true;
  {
    TZqFormatRun run(ctx, fp, table->table_prop, table->level, table->work);
    run.Reload();
    for (TParagraph* footer : table->table_footers) run.LayoutRow(footer, true);
  }
  ctx.in_split_rows = false;
  ctx.in_repeat_rows = saved;
}

// A cell of a row goes on on a new page: the table's header rows open the
// page, once, and the cell continues below them.
void TZqFormatRun::HeadersAfterSplit() {
  TZqFormatRun* table = ctx.split_table;
  if (table == nullptr || table == this || ctx.split_headers == nullptr ||
      ctx.split_headers->empty() || ctx.row_depth == 0 || ctx.in_repeat_rows ||
      prop.table_col == 0 || (ctx.options_ex2 & zqfNoTableHeaderRows) != 0) {
    return;
  }
  int32_t height = SplitHeaderHeight(prop.pagenr);
  if (height < 0) {
    TReformatProp hp = table->prop;
    hp.pagenr = prop.pagenr;
    hp.rectnr = 0;
    hp.YOff = 0;
    hp.footerheight = 0;
    hp.LastLinePage = -1;
    hp.LastLineNr = -1;
    const bool saved = ctx.in_repeat_rows;
    TZqVirtPage* page = ctx.block->GetPages(prop.pagenr);
    const int32_t lines = page->LineCount();
    const int32_t images = page->ImageRefCount();
    const bool illegal = ctx.doc->IllegalParHeightDuringReformat;
    ctx.doc->IllegalParHeightDuringReformat = false;
    ctx.in_repeat_rows = true;
    ctx.in_split_rows = true;
    {
      TZqFormatRun run(ctx, hp, table->table_prop, table->level, table->work);
      run.Reload();
      for (TParagraph* header : *ctx.split_headers) run.LayoutRow(header, true);
    }
    ctx.in_split_rows = false;
    ctx.in_repeat_rows = saved;
    // Header rows higher than the page are not repeated: the row goes on
    // at the top (otherwise every page they open would be full).
    const bool tooHigh = ctx.doc->IllegalParHeightDuringReformat;
    ctx.doc->IllegalParHeightDuringReformat = illegal || tooHigh;
    if (tooHigh) {
      page->SetLineCount(lines);
      page->SetImageRefCount(images);
    }
    height = !tooHigh && hp.pagenr == prop.pagenr && hp.rectnr == 0 ? hp.YOff : 0;
    ctx.split_header_pages.emplace_back(prop.pagenr, height);
  }
  prop.YOff = height;
  Reload();
}
