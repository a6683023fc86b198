// Tables in the page formatter: the table's width and alignment, its
// start line and border box, rows laid out one after another with their
// header rows repeated on every page a table crosses, and the cells of a
// row laid out side by side with their frames, minimum heights and
// vertical alignment.
#include <algorithm>
#include <memory>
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

constexpr uint32_t kFrameCell = 19;
constexpr uint32_t kFrameTableStart = 3;
constexpr uint32_t kFrameContinues = 0x10000;
constexpr uint32_t kFrameCarried = 0x100002;
constexpr uint32_t kFrameAtTop = 0x8000;
constexpr int32_t kFrameFinished = 0x800000;

struct TCellSlot {
  TParagraph* cell = nullptr;
  int32_t x = 0;
  int32_t w = 0;
  int32_t frame = -1;  // frame line on the row's start page
  int32_t first_line = 0;
  TReformatProp end;
  bool takes_part = true;
  int32_t fixed_w = -1;  // width fixed by the text of a one-row web table
  TZqParReformatParams* merge_end = nullptr;  // the cell ends a vertical merge
};

// The work record of the cell ending a vertical merge, or nullptr.
TZqParReformatParams* MergeParams(TParagraph* cell) {
  auto* params = dynamic_cast<TZqParReformatParams*>(cell->_TemporaryParams.get());
  return params != nullptr && params->typ == 'A' ? params : nullptr;
}

}  // namespace

// ================================================================= table

void TZqFormatRun::RestartTableOnNextPage(TParagraph* table, int32_t level) {
  Reload();
  st.line_pending = false;
  ctx.block->FCurrentFormatPar = table;
  ctx.block->FCurrentFormatPosInPar = 0;
  prop.Par = table;
  NextPage(false);
  Reload();
  if (level == 0) st.page->FStartPar = table;
}

void TZqFormatRun::LayoutTable(TParagraph* table) {
  if (table->Hidden()) return;
  if (table->prop.Contains(paprMustInit) && ctx.engine != nullptr) {
    ctx.engine->InitializePar(ctx.block, table, 0, MaxInt);
    table->prop.Exclude(paprMustInit);
  }
  Reload();
  const int32_t pad = ctx.min_cell_pad;
  // A table of a given width starts below floating objects that leave
  // no room for it.
  if (int32_t bw = 0; ctx.block->Kind() == zqIsBody && table->AGet(ZqAT_BoxWidth, bw) && bw > 0) {
    int32_t w = MulDiv(bw, ctx.xres, 1440);
    if (table->State().Contains(zqstAdjustBoxWidth) && w > prop.area_w - prop.area_x) {
      w = prop.area_w - prop.area_x;
      table->ASet(ZqAT_BoxWidth, MulDiv(w, 1440, ctx.xres));
      TParOneParStates state = table->State();
      state.Exclude(zqstAdjustBoxWidth);
      table->SetState(state);
    }
    int32_t fx = Rect()->x + prop.area_x;
    int32_t until = -1;
    if (st.page->FindStartPos(0, fx, Rect()->x + Rect()->w, st.y, w, 1, until) == zqNoSpaceAtAll &&
        until - Rect()->Y > prop.YOff) {
      prop.YOff = until - Rect()->Y;
      Reload();
    }
  }
  auto px = [this](int32_t twips) { return MulDiv(twips, ctx.xres, 1440); };
  // The right bound: the enclosing area, or the page for a table of the
  // flow. A web table in a cell that runs past the area reaches as far as
  // that cell.
  const bool webTable = table->prop.Contains(paprReadFromHTML);
  auto rightBound = [&]() {
    const int32_t area = Rect()->x + Rect()->w;
    if (level > 0 || InTableRow(table)) {
      return webTable ? std::max(area, Rect()->x + prop.area_x + prop.area_w) : area;
    }
    return std::max(area, px(st.page->FPageWidth));
  };
  // Width and alignment.
  int32_t avail = prop.area_w - pad;
  table->SetIsWidth(avail);
  int32_t x = prop.area_x;
  auto snap = [&](int32_t w) { return (w >= avail && w <= avail + 3 * pad) ? avail : w; };
  int32_t width = 0;
  int32_t v = 0;
  if (table->AGet(ZqAT_BoxWidth, v) && v > 0) {
    width = snap(px(v));
  } else if (table->AGet(ZqAT_BoxWidth_PC, v) && v > 0) {
    if (v > 10000) {
      v = 10000;
      table->ASet(ZqAT_BoxWidth_PC, v);
    }
    width = snap(MulDiv(avail, v, 10000));
  } else {
    width = avail;
  }
  if (table->AGet(ZqAT_BoxMinWidth, v) && v > 0) {
    width = snap(px(v));
  } else if (table->AGet(ZqAT_BoxMaxWidth, v) && v > 0) {
    width = snap(px(v));
  }
  if (table->AGet(ZqAT_BoxMarginLeft, v) && v > 0) {
    const int32_t m = std::min(px(v), avail - 10);
    if (m > 0) {
      x += m;
      avail -= m;
      width -= m;
    }
  }
  if (table->AGet(ZqAT_BoxMarginRight, v) && v > 0) {
    const int32_t m = std::min(px(v), avail - 10);
    if (m > 0) {
      avail -= m;
      width -= m;
    }
  }
  // Autosizing: the columns take the widths their contents ask for. A
  // table of a web page has no other widths than those its contents and
  // its own attributes give: it is sized so at any depth, and one of a
  // width of its own fills that width.
  autosized_table = nullptr;
  const int32_t align = table->AGetDef(ZqAT_Box_Align, 0);
  const bool autosize = webTable || (level == 0 && (ctx.options & zqDisableAutosizeTables) == 0 &&
                                     !InTableRow(table));
  if (autosize && !table->prop.Contains(paprDisableAutoFit) && width > 0) {
    // The contents are measured first: their widths decide.
    if (ctx.engine != nullptr) {
      const TParagraph* end = table->LastInnerChild();
      for (TParagraph* p = table->ChildPar(); p != nullptr; p = p == end ? nullptr : p->Next()) {
        if (p->prop.Contains(paprMustInit)) {
          ctx.engine->InitializePar(ctx.block, p, 0, MaxInt);
          p->prop.Exclude(paprMustInit);
        }
        // Every paragraph of text: those of a web page's elements too.
        if (p->ParagraphType() != zqIsTable && p->ParagraphType() != zqIsTableRow) {
          int32_t most = 0;
          const int32_t least = p->CalcMinimumWidth(most);
          p->_SetMinMaxWidth(least, most);
        }
      }
    }
    int32_t most = 0;
    int32_t least = 0;
    int32_t percent = 0;
    const bool ownWidth = webTable && (table->AGetDef(ZqAT_BoxWidth, 0) > 0 ||
                                       table->AGet(ZqAT_BoxWidth_PC, percent));
    const bool fill = (align & 0x18) != 0 || ownWidth;
    // The width above already is the table's share of the area; the
    // calculation takes that share itself, of the width it is given.
    const int32_t sizeTo = fill && percent > 0 && table->AGetDef(ZqAT_BoxWidth, 0) <= 0
                               ? MulDiv(width, 10000, percent)
                               : width;
    table->UpdateMinMaxWidth(sizeTo, fill, most, least);
    // A web table keeps the minima of its columns past the width it was
    // given, as far as the room to its right reaches; one that would pass
    // even that is fitted into the room as any other table is.
    if (webTable && table->IsWidth() > width) {
      const int32_t room = rightBound() - Rect()->x - x;
      if (room > 0 && table->IsWidth() > room) {
        table->prop.Exclude(paprReadFromHTML);
        most = 0;
        least = 0;
        table->UpdateMinMaxWidth(room, false, most, least);
        table->prop.Include(paprReadFromHTML);
      }
    }
    if (table->IsWidth() > 0) width = table->IsWidth();
    autosized_table = table;
  }
  if (table->AGet(ZqAT_BoxWidth, v) && v > 0) {
    // The width of a web table is the least it takes: its contents may
    // ask for more.
    width = autosized_table == table && webTable ? std::max(px(v), width) : px(v);
  } else if (width > avail) {
    avail = width;
  }
  if (width > 0 && ((ctx.options_ex2 & zqfKeepTablesInTextArea) == 0 || width < avail)) {
    // A web table wider than the area starts at the area's left edge and
    // runs past its right one.
    const bool aligned = !(webTable && width > prop.area_w);
    if (aligned && (align & 0x10) != 0) x = prop.area_x + prop.area_w - width;
    if (aligned && (align & 0x08) != 0) x = prop.area_x + (prop.area_w - width) / 2;
    avail = width;
  }
  const int32_t right = rightBound();
  if (Rect()->x + x + avail > right) avail = std::max(0, right - Rect()->x - x);

  // Header rows repeated on the pages the table crosses: those of the
  // work lists for a table of the flow, at most three of a table without
  // them; only the table's first row with zqfNoSecondTableHeaderRows.
  const bool listed = level == 0 && work != nullptr && !InTableRow(table);
  std::vector<TParagraph*> headers;
  if ((ctx.options_ex2 & zqfNoTableHeaderRows) == 0) {
    const TParagraph* firstRow = table->ChildPar();
    for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
      if (row->ParagraphType() != zqIsTableRow || !row->prop.Contains(paprIsHeader)) continue;
      row->prop.Exclude(paprIsFooter);
      if (row->Hidden()) continue;
      if ((ctx.options_ex2 & zqfNoSecondTableHeaderRows) != 0 && row != firstRow) continue;
      if (!listed && headers.size() >= 3) break;
      headers.push_back(row);
    }
  }

  // Footer rows: laid out once where the table starts to learn their
  // height, which every page the table crosses keeps free for them.
  std::vector<TParagraph*> footers;
  if ((ctx.options_ex2 & zqfNoTableFooterRows) == 0) {
    for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
      if (row->ParagraphType() == zqIsTableRow && row->prop.Contains(paprIsFooter) &&
          !row->prop.Contains(paprIsHeader) && !row->Hidden()) {
        footers.push_back(row);
      }
    }
  }
  // The table's header and footer rows in the work lists of the walk.
  if (listed) {
    work->HeaderList = headers;
    work->FooterList = footers;
  }
  const int32_t saveFooter = prop.footerheight;
  const int32_t saveArea = prop.area_x;
  const int32_t saveWidth = prop.area_w;
  const int32_t saveXoff = prop.TableXoff;
  const int32_t saveX1off = prop.TableX1off;
  // The rows of a table nested in a cell split on their own; the table
  // around it takes over again afterwards.
  struct SplitGuard {
    TZqFormatRunContext& ctx;
    TZqFormatRun* table = ctx.split_table;
    const std::vector<TParagraph*>* headers = ctx.split_headers;
    std::vector<std::pair<int32_t, int32_t>> headerPages = std::move(ctx.split_header_pages);
    std::vector<int32_t> footerPages = std::move(ctx.split_footer_pages);
    ~SplitGuard() {
      ctx.split_table = table;
      ctx.split_headers = headers;
      ctx.split_header_pages = std::move(headerPages);
      ctx.split_footer_pages = std::move(footerPages);
    }
  } splitGuard{ctx};
  ctx.split_header_pages.clear();
  ctx.split_footer_pages.clear();
  ctx.split_table = nullptr;
  ctx.split_headers = nullptr;
  // A table right behind another table starts with no frames but those of
  // the tables around it.
  const size_t enclosingBoxes = ctx.box_stack.size();
  bool afterTable = false;
  for (TParagraph* p = table->PrevPar(); p != nullptr; p = p->PrevPar()) {
    if (p->ParagraphType() == zqIsSTDPar && p->Hidden() && !p->HasChildren()) continue;
    afterTable = p->ParagraphType() == zqIsTable;
    break;
  }

  // The attempt: the table's start line and border box, and the room of
  // its header and footer rows. When that room runs short below the start,
  // the table starts on the next page, once.
  for (bool moved = false;;) {
    // Every attempt starts with the section numbering of the table's start.
    if (!ctx.special && table_section_id >= 0) {
      ctx.doc->SetNewSectionIDInReformat(table_section_id);
      ctx.doc->FNewSectionPageOffset = table_section_offset;
    }
    const int32_t startYOff = prop.YOff;
    table->SetLineStartNr(prop.StartLineNr);
    if ((ctx.options & zqNoMinimumCellPadding) == 0) prop.YOff += 2;
    Reload();
    if (st.y + ctx.yres / 10 > st.bottom && !AtTopOfRect()) {
      NextPage(false);
      Reload();
    }
    TZqVirtPage* startPage = st.page;
    const int32_t linesBefore = startPage->LineCount();
    const int32_t imagesBefore = startPage->ImageRefCount();
    TZqVirtPageImageLineRef start;
    start.Par = table;
    start.lineflags = kFrameTableStart;
    start.x = ToWord(Rect()->x + x);
    start.Y = st.y;
    start.w = ToWord(avail);
    start.h = 1;
    const int32_t startLine = st.page->AddLine(start, prop.rectnr);
    TBorderBoxStack box;
    box.par = table;
    box.lineflags = kFrameTableStart;
    box.linenr = startLine + 1;
    box.pagenr = prop.pagenr;
    box.rectnr = prop.rectnr;
    box.padx = 2;
    box.padr = 2;
    ctx.box_stack.push_back(box);
    ctx.cell_borders.emplace_back();

    prop.area_x = x;
    prop.area_w = avail;
    prop.tblarea_x = x;
    prop.tblarea_w = avail;
    prop.TableXoff = Rect()->x + x - st.page->FMarginLeft;
    prop.TableX1off = Rect()->x + x + avail - st.page->FMarginLeft;
    table_footers = footers;
    footer_height = 0;
    int32_t headerHeight = 0;
    if (!footers.empty()) {
      footer_height = MeasureRows(footers);
      if (!headers.empty()) headerHeight = MeasureRows(headers);
      if (footer_height + headerHeight + ctx.yres / 10 > Rect()->maxh) {
        // They could never fit with a row between them: the table is laid
        // out without repeating them.
        ctx.doc->IllegalParHeightDuringReformat = true;
        table_footers.clear();
        footer_height = 0;
      }
      if (afterTable) ctx.box_stack.resize(enclosingBoxes + 1);
    }
    if (!table_footers.empty() && prop.YOff >= 1 &&
        Rect()->maxh < ctx.yres / 10 + prop.YOff + footer_height + headerHeight) {
      if (prop.YOff > 2 && !moved) {
        // Not enough room below the start for a row between the header and
        // footer rows: the table starts on the next page.
        startPage->SetLineCount(linesBefore);
        startPage->SetImageRefCount(imagesBefore);
        ctx.box_stack.resize(enclosingBoxes);
        ctx.cell_borders.pop_back();
        prop.area_x = saveArea;
        prop.area_w = saveWidth;
        prop.TableXoff = saveXoff;
        prop.TableX1off = saveX1off;
        prop.YOff = startYOff;
        RestartTableOnNextPage(table, level);
        moved = true;
        continue;
      }
      // Not even at the top: laid out without repeating them.
      ctx.doc->IllegalParHeightDuringReformat = true;
      table_footers.clear();
      footer_height = 0;
    }
    break;
  }
  bool firstRow = true;
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    const bool isFirst = firstRow;
    firstRow = false;
    if (row->ParagraphType() != zqIsTableRow || row->Hidden()) continue;
    const bool header = row->prop.Contains(paprIsHeader);
    if (header && isFirst && (ctx.options_ex2 & zqfHideFirstTableHeaderRowAtStart) != 0) continue;
    if (header && !isFirst && (ctx.options_ex2 & zqfHideSecondTableHeaderRowAtStart) != 0) continue;
    if (row->prop.Contains(paprIsFooter) && (ctx.options_ex2 & zqfHideTableFooterRowAtEnd) != 0) {
      continue;
    }
    const bool repeats = !header && !headers.empty();
    const bool footer = row->prop.Contains(paprIsFooter) && !header;
    // Pages measured one by one may be narrower than the table: the rows
    // keep within the rectangle they start in.
    if (ctx.block->fMeasurePage) {
      Reload();
      prop.area_w = std::min(prop.area_w, std::max(0, Rect()->w - prop.area_x));
      prop.TableX1off = std::min(prop.TableX1off,
                                 Rect()->x + prop.area_x + prop.area_w - st.page->FMarginLeft);
    }
    prop.footerheight = saveFooter + (footer ? 0 : footer_height);
    ctx.split_table = footer ? nullptr : this;
    ctx.split_headers = repeats ? &headers : nullptr;
    LayoutRowOnPage(row, repeats ? &headers : nullptr);
    prop.footerheight = saveFooter;
    if (ctx.stop_run) break;
  }
  table_footers.clear();
  footer_height = 0;
  prop.footerheight = saveFooter;
  prop.area_x = saveArea;
  prop.area_w = saveWidth;
  prop.TableXoff = saveXoff;
  prop.TableX1off = saveX1off;
  prop.tblarea_x = 0;
  prop.tblarea_w = 0;
  Reload();
  if (ctx.block->fMeasurePage && prop.table_col == 0) {
    prop.area_w = std::min(Rect()->w, start_area_w);
  }
  // The table's frame ends below its last row.
  const TBorderBoxStack& top = ctx.box_stack.back();
  TZqVirtPage* startPage = ctx.block->GetPages(top.pagenr);
  if (top.pagenr == prop.pagenr && top.linenr > 0 && top.linenr <= startPage->LineCount()) {
    TZqVirtPageImageLineRef& ref = startPage->fLineRes[static_cast<size_t>(top.linenr - 1)];
    ref.h = std::max(1, Rect()->Y + prop.YOff - ref.Y);
  }
  ctx.box_stack.pop_back();
  ctx.cell_borders.pop_back();
  Reload();
}

// A row that does not fit the rest of the page starts the next one, below
// the table's header rows; a row higher than a page runs over.
void TZqFormatRun::LayoutRowOnPage(TParagraph* row, const std::vector<TParagraph*>* headers) {
  if (row->prop.Contains(paprNewPage)) table_keep = false;
  int32_t keep = 0;
  bool kept = (!table_keep && (ctx.options_ex2 & zqfDontBreakTableRows) != 0) ||
              ((ctx.options_ex & zqfIgnoreKeep) == 0 && row->AGet(ZqAT_ParKeep, keep) && keep != 0);
  ctx.doc->DoBeforeFormatTableRow(row, kept);
  kept = kept || table_keep;
  // A page break before the row, or a row kept with the next one that
  // does not fit here.
  if (prop.YOff > 10 && !ctx.in_repeat_rows && RowMustMove(row)) {
    if (row == ctx.first_par) {
      st.page->FStartedWithFF = true;
    } else {
      ctx.block->FCurrentFormatPar = row;
      ctx.block->FCurrentFormatPosInPar = 0;
      MoveRowToNextPage(row, headers, prop.pagenr, prop.rectnr);
      st.page->FStartedWithFF = true;
      if (level == 0) st.page->FStartPar = row;
      prop.Mode.Include(zqfrmHasNewPage);
      return;
    }
  }
  // A row whose minimum height does not fit below the position starts the
  // next page.
  int32_t minHeight = 0;
  if (prop.YOff > 2 && !ctx.in_repeat_rows && (ctx.options_ex & zqfIgnoreMinimumRowheight) == 0 &&
      row->AGet(ZqAT_BoxMinHeight, minHeight) && minHeight > 0 &&
      Rect()->maxh < prop.YOff + MulDiv(minHeight, ctx.yres, 1440) + prop.footerheight) {
    MoveRowToNextPage(row, headers, prop.pagenr, prop.rectnr);
    return;
  }
  const TReformatProp before = prop;
  TZqVirtPage* page = st.page;
  const int32_t lines = page->LineCount();
  const int32_t images = page->ImageRefCount();
  const int32_t bottoms = page->BottomLineCount();
  const std::vector<int32_t> rectHeights = FreeRectHeights(page);
  const int32_t footnotes = ctx.footnote_counter;
  const std::vector<TBorderBoxStack> boxState = ctx.box_stack;
  const bool atTop = prop.YOff <= 2;
  LayoutRow(row, false);
  if (atTop || ctx.stop_run) return;
  // Only a row that ended on the next page or rectangle moves: a longer
  // one could not fit anywhere and is split.
  const bool nextPage = prop.pagenr == before.pagenr + 1;
  const bool nextRect = prop.pagenr == before.pagenr && prop.rectnr == before.rectnr + 1;
  if (!nextPage && !nextRect) return;
  // A row that may break moves only when a cell's text found no room on
  // the old page at all.
  bool textMoved = false;
  for (TParagraph* cell = row->ChildPar(); cell != nullptr && !kept; cell = cell->NextPar()) {
    const TParagraph* text = cell->CharCount > 0 || !cell->HasChildren() ? cell : cell->ChildPar();
    if (text->CharCount == 0 && !text->HasChildren()) continue;
    bool onOldPage = false;
    for (int32_t i = lines; i < page->LineCount() && !onOldPage; ++i) {
      const TZqVirtPageImageLineRef& ref = page->fLineRes[static_cast<size_t>(i)];
      onOldPage = ref.Par == text && (ref.lineflags & ZqLineFlagStructure) == 0;
    }
    if (!onOldPage) textMoved = true;
  }
  if (!kept && !textMoved && !nextRect) return;
  // Undo the attempt and start the row on the next page.
  for (int32_t i = before.pagenr + 1; i <= prop.pagenr; ++i) {
    TZqVirtPage* later = ctx.block->GetAPage(i);
    if (later == nullptr) continue;
    later->SetLineCount(0);
    later->SetImageRefCount(0);
    ClearPageFrames(later);
  }
  page->SetLineCount(lines);
  page->SetImageRefCount(images);
  page->SetBottomLineCount(bottoms);
  RestoreFreeRectHeights(page, rectHeights);
  ctx.footnote_counter = footnotes;
  ctx.box_stack = boxState;
  ForgetSplitPagesAfter(before.pagenr);
  prop = before;
  Reload();
  st.line_pending = false;
  MoveRowToNextPage(row, headers, before.pagenr, before.rectnr);
}

// A row starts where a page break or keep-with-next sends it.
bool TZqFormatRun::RowMustMove(TParagraph* row) {
  if (NeedsPageBreakBefore(row)) return true;
  if ((ctx.options_ex2 & zqfDontIgnoreKeepNInTable) == 0 || (ctx.options_ex & zqfIgnoreKeepN) != 0 ||
      (ctx.options_ex2 & zqfNewKeepNSupport) != 0) {
    return false;
  }
  // The row, with the rows it is kept with, or a row of a table of the
  // flow alone, must fit below the position. Their height is the one they
  // take when laid out here, not what an earlier layout left behind, so a
  // layout from any page gives the same result.
  std::vector<TParagraph*> rows;
  int32_t keepN = 0;
  if (row->AGet(ZqAT_ParKeepN, keepN) && keepN != 0) {
    rows.push_back(row);
    for (TParagraph* p = row; p->NextPar() != nullptr && p->AGetParKeep(true);) {
      p = p->NextPar();
      if (p->ParagraphType() == zqIsTableRow && !p->Hidden()) rows.push_back(p);
    }
  } else if (row->ParentPar() != nullptr && !InTableRow(row->ParentPar())) {
    rows.push_back(row);
  }
  if (rows.empty()) return false;
  return Rect()->maxh - prop.footerheight < prop.YOff + MeasureRows(rows);
}

// The footer rows close the page the row leaves, the header rows open the
// next one, and the row is laid out below them.
void TZqFormatRun::MoveRowToNextPage(TParagraph* row, const std::vector<TParagraph*>* headers,
                                     int32_t pagenr, int32_t rectnr) {
  TZqVirtPage* page = st.page;
  if (!table_footers.empty() && !row->prop.Contains(paprIsFooter)) {
    if ((ctx.options_ex2 & zqfAlignTableFootersAtBottom) != 0) {
      prop.YOff = std::max(prop.YOff, Rect()->maxh - ctx.footnote_gap - footer_height);
      Reload();
    }
    const int32_t savedFooter = prop.footerheight;
    prop.footerheight = 0;
    const bool saved = ctx.in_repeat_rows;
    ctx.in_repeat_rows = true;
    for (TParagraph* footer : table_footers) LayoutRow(footer, true);
    ctx.in_repeat_rows = saved;
    prop.footerheight = savedFooter;
    prop.pagenr = pagenr;
    prop.rectnr = rectnr;
    Reload();
  }
  FinishBoxes(page, prop.pagenr);
  NextRect(false);
  Reload();
  if (headers != nullptr && (ctx.options_ex2 & zqfNoTableHeaderRows) == 0) {
    const bool saved = ctx.in_repeat_rows;
    ctx.in_repeat_rows = true;
    for (TParagraph* header : *headers) LayoutRow(header, true);
    ctx.in_repeat_rows = saved;
  }
  LayoutRow(row, false);
}

// The open tables' frames end at the bottom of the page they leave and
// go on as copies on the next.
void TZqFormatRun::FinishBoxes(TZqVirtPage* page, int32_t pagenr) {
  for (TBorderBoxStack& box : ctx.box_stack) {
    if (box.pagenr != pagenr || box.linenr <= 0 || box.linenr > page->LineCount()) continue;
    TZqVirtPageImageLineRef& ref = page->fLineRes[static_cast<size_t>(box.linenr - 1)];
    ref.lineflags |= kFrameContinues;
    TZqVirtPagePrintRect* rect = page->GetFreeRect(box.rectnr);
    ref.h = std::max(1, rect->Y + rect->maxh - ref.Y);
    box.Closed = true;
  }
}

// The height of rows laid out where the position is, then taken back.
int32_t TZqFormatRun::MeasureRows(const std::vector<TParagraph*>& rows) {
  const TReformatProp before = prop;
  TZqVirtPage* page = st.page;
  const int32_t lines = page->LineCount();
  const int32_t images = page->ImageRefCount();
  const int32_t bottoms = page->BottomLineCount();
  const std::vector<int32_t> rectHeights = FreeRectHeights(page);
  const int32_t footnotes = ctx.footnote_counter;
  const std::vector<TBorderBoxStack> boxState = ctx.box_stack;
  const bool saved = ctx.in_repeat_rows;
  ctx.in_repeat_rows = true;
  prop.footerheight = 0;
  // From the top of an empty page, so that the rows need not fit here.
  prop.YOff = 0;
  for (TParagraph* row : rows) LayoutRow(row, true);
  ctx.in_repeat_rows = saved;
  const int32_t height = prop.pagenr == before.pagenr ? prop.YOff : Rect()->maxh;
  for (int32_t i = before.pagenr + 1; i <= prop.pagenr; ++i) {
    TZqVirtPage* later = ctx.block->GetAPage(i);
    if (later == nullptr) continue;
    later->SetLineCount(0);
    later->SetImageRefCount(0);
    ClearPageFrames(later);
  }
  page->SetLineCount(lines);
  page->SetImageRefCount(images);
  page->SetBottomLineCount(bottoms);
  RestoreFreeRectHeights(page, rectHeights);
  ctx.footnote_counter = footnotes;
  ctx.box_stack = boxState;
  prop = before;
  Reload();
  return height;
}

// ================================================================== rows

void TZqFormatRun::LayoutRow(TParagraph* row, bool repeated) {
  if (row->Hidden()) return;
  // A collapsed row shows only where rows are repeated.
  if (row->prop.Contains(paprIsCollapsed) && !ctx.in_repeat_rows && !ctx.in_next_page) return;
  if (row->prop.Contains(paprMustInit) && ctx.engine != nullptr) {
    ctx.engine->InitializePar(ctx.block, row, 0, MaxInt);
    row->prop.Exclude(paprMustInit);
  }
  ++ctx.row_depth;
  struct DepthGuard {
    int32_t& depth;
    ~DepthGuard() { --depth; }
  } depthGuard{ctx.row_depth};
  row->SetLineStartNr(prop.StartLineNr);
  Reload();
  // The lines of a header or footer row repeated on another page are
  // skipped by searches and hit tests: the row's text lives where the
  // table shows it first.
  struct RepeatMark {
    TZqVirtPage* page;
    int32_t from;
    const TParagraph* row;
    ~RepeatMark() {
      if (page == nullptr) return;
      for (int32_t i = from; i < page->LineCount(); ++i) {
        TZqVirtPageImageLineRef& ref = page->fLineRes[static_cast<size_t>(i)];
        if (ref.Par != nullptr && IsWithin(ref.Par, row)) ref.lineflags |= ZqLineFlagSkipInSearch;
      }
    }
  } repeatMark{repeated ? st.page : nullptr, st.page->LineCount(), row};
  // Carried table frames continue on a new page.
  for (TBorderBoxStack& box : ctx.box_stack) {
    if (!box.Closed || box.pagenr == prop.pagenr) continue;
    TZqVirtPage* old = ctx.block->GetAPage(box.pagenr);
    if (old == nullptr || box.linenr <= 0 || box.linenr > old->LineCount()) continue;
    TZqVirtPageImageLineRef copy = old->fLineRes[static_cast<size_t>(box.linenr - 1)];
    copy.lineflags |= 2;
    copy.Y = st.y;
    copy.h = 1;
    box.linenr = st.page->AddLine(copy, prop.rectnr) + 1;
    box.pagenr = prop.pagenr;
    box.rectnr = prop.rectnr;
    box.Closed = false;
  }

  auto pxX = [this](int32_t twips) { return MulDiv(twips, ctx.xres, 1440); };
  auto pxY = [this](int32_t twips) { return MulDiv(twips, ctx.yres, 1440); };
  // Height limits of the row.
  int32_t rowMin = 0;
  int32_t rowMax = 0;
  int32_t v = 0;
  if ((ctx.options_ex & zqfIgnoreMinimumRowheight) == 0 && row->AGet(ZqAT_BoxMinHeight, v) &&
      v > 0) {
    rowMin = pxY(v);
  }
  if ((ctx.options_ex & zqfIgnoreMaximumRowheight) == 0 && row->AGet(ZqAT_BoxMaxHeight, v) &&
      v > 0) {
    rowMax = pxY(v);
  }
  // A row still waiting for its data keeps one line of room.
  if (row->prop.Contains(paprGridDataRow) && row->prop.Contains(paprGridDataRowNeedData)) {
    int32_t h = rowMax > 0 ? rowMax : ctx.yres / 5;
    if (Rect()->maxh < prop.YOff + h) {
      NextPage(false);
      Reload();
    }
    TZqVirtPageImageLineRef ref;
    ref.Par = row;
    ref.lineflags = 0x1800000;
    ref.x = ToWord(Rect()->x + prop.area_x);
    ref.Y = st.y;
    ref.w = ToWord(prop.area_w);
    ref.h = h;
    st.page->AddLine(ref, prop.rectnr);
    st.page->FMode.Include(zqfrmHasDynamic);
    prop.YOff += h;
    Reload();
    return;
  }
  const int32_t halfL = row->FPaddingL / 2;
  const int32_t halfR = row->FPaddingR / 2;
  const int32_t halfT = row->FPaddingT / 2;
  const int32_t halfB = row->FPaddingB / 2;

  // Cell widths.
  std::vector<TCellSlot> cells;
  for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
    TCellSlot slot;
    slot.cell = c;
    cells.push_back(slot);
  }
  if (cells.empty()) return;
  const int32_t area = prop.area_w;
  int32_t explicitSum = 0;
  int32_t flexible = 0;
  for (TCellSlot& s : cells) {
    if (s.cell->AGet(ZqAT_COLWIDTH, v) && v > 0) {
      explicitSum += pxX(v);
    } else if (!(s.cell->AGet(ZqAT_COLWIDTH_PC, v) && v > 0) &&
               !s.cell->prop.Contains(paprColMerge)) {
      ++flexible;
    }
  }
  const int32_t pcBase = std::max(0, area - explicitSum);
  // A one-row table read from a web page: cells of one word (or of a
  // width that cannot change) narrower than an even share take just their
  // text's width, the others share the rest.
  int32_t fixedSum = explicitSum;
  const TParagraph* rowTable = row->ParentPar();
  const bool fromWeb =
      row->prop.Contains(paprReadFromHTML) ||
      (rowTable != nullptr && rowTable->prop.Contains(paprReadFromHTML));
  const bool autosized = autosized_table != nullptr && row->ParentPar() == autosized_table;
  if (fromWeb && !autosized && row->PrevPar() == nullptr && row->NextPar() == nullptr) {
    const int32_t columns = static_cast<int32_t>(cells.size());
    for (TCellSlot& s : cells) {
      TParagraph* cell = s.cell;
      if ((cell->AGet(ZqAT_COLWIDTH, v) && v > 0) || (cell->AGet(ZqAT_COLWIDTH_PC, v) && v > 0) ||
          cell->HasChildren() || cell->prop.Contains(paprColMerge)) {
        continue;
      }
      if (cell->prop.Contains(paprMustInit) && ctx.engine != nullptr) {
        ctx.engine->InitializePar(ctx.block, cell, 0, MaxInt);
        cell->prop.Exclude(paprMustInit);
      }
      const int32_t share = (area - fixedSum) / std::max(1, columns);
      if ((cell->CharCount < 2 || cell->MinWidth() == cell->MaxWidth()) &&
          cell->MinWidth() < share) {
        s.fixed_w = cell->MinWidth() + 2 * ctx.min_cell_pad;
        fixedSum += s.fixed_w;
        --flexible;
      }
    }
  }
  const int32_t share =
      std::max(0, area - fixedSum) / std::max(1, flexible > 0 ? flexible
                                                             : static_cast<int32_t>(cells.size()));
  int32_t used = 0;
  const bool clip = (ctx.options & zqDontClipCells) == 0;
  bool overflowed = false;
  for (size_t i = 0; i < cells.size(); ++i) {
    TCellSlot& s = cells[i];
    TParagraph* cell = s.cell;
    cell->prop.Exclude(paprIsClippedCell);
    if (i == 0) cell->prop.Exclude(paprColMerge);
    int32_t w = 0;
    if (overflowed) {
      cell->prop.Include(paprIsClippedCell);
    } else if (cell->prop.Contains(paprColMerge)) {
      w = 0;
    } else if (s.fixed_w >= 0) {
      w = s.fixed_w;
      if (clip && used + w > area) {
        w = std::max(0, area - used);
        overflowed = true;
        if (w == 0) cell->prop.Include(paprIsClippedCell);
      }
    } else if (autosized) {
      // Autosizing gave the cell its width.
      w = i + 1 == cells.size() ? std::max(0, area - used) : cell->IsWidth();
      if (i + 1 == cells.size() && cell->IsWidth() > 0) w = std::min(w, cell->IsWidth());
      if (clip && used + w > area) {
        w = std::max(0, area - used);
        overflowed = true;
      }
    } else {
      const size_t lastUnmerged = [&] {
        size_t k = i + 1;
        while (k < cells.size() && cells[k].cell->prop.Contains(paprColMerge)) ++k;
        return k;
      }();
      if (lastUnmerged >= cells.size()) {
        // The last cell takes the rest of the row.
        w = std::max(0, area - used);
      } else {
        for (size_t k = i; k < lastUnmerged; ++k) {
          TParagraph* part = cells[k].cell;
          if (part->AGet(ZqAT_COLWIDTH, v) && v > 0) {
            w += pxX(v) >= 1 ? pxX(v) : share;
          } else if (part->AGet(ZqAT_COLWIDTH_PC, v) && v > 0) {
            w += MulDiv(pcBase, v, 10000);
          } else {
            w += share;
          }
        }
      }
      if (clip && used + w > area) {
        w = std::max(0, area - used);
        overflowed = true;
        if (w == 0) cell->prop.Include(paprIsClippedCell);
      }
    }
    w = std::max(w, 0);
    s.x = prop.area_x + used;
    s.w = w;
    used += w;
    cell->SetIsWidth(w);
  }
  // A right-to-left row stands from the right edge of its area on: the
  // first cell at the right, each next one to the left of it.
  const bool rightToLeft = row->prop.Contains(paprRightToLeft);
  if (rightToLeft) {
    for (TCellSlot& s : cells) s.x = prop.area_x + prop.area_w - (s.x - prop.area_x) - s.w;
  }

  // Frames of the cells.
  const int32_t rowPage = prop.pagenr;
  const int32_t rowRect = prop.rectnr;
  const int32_t rowTop = st.y;
  if (ctx.cell_borders.empty()) ctx.cell_borders.emplace_back();
  // By index: tables nested in the cells add entries behind it.
  const size_t bordersIndex = ctx.cell_borders.size() - 1;
  ctx.cell_borders[bordersIndex].assign(cells.size(), TBorderBoxStack{});
  for (size_t i = 0; i < cells.size(); ++i) {
    TCellSlot& s = cells[i];
    if (s.cell->prop.Contains(paprRowMerge)) continue;
    TZqVirtPageImageLineRef ref;
    ref.Par = s.cell;
    ref.lineflags = kFrameCell;
    ref.x = ToWord(Rect()->x + s.x);
    ref.Y = rowTop;
    ref.w = ToWord(s.w > 0 ? s.w : 0);
    // The last cell's frame reaches the table's far edge: the right one,
    // the left one in a right-to-left row.
    if (i + 1 == cells.size() && prop.TableX1off != 0 && s.w > 0) {
      if (rightToLeft) {
        const int32_t edge =
            std::max(prop.TableXoff + st.page->FMarginLeft, Rect()->x + prop.area_x);
        const int32_t right = Rect()->x + s.x + s.w;
        ref.x = ToWord(edge);
        ref.w = ToWord(std::max(0, right - edge));
      } else {
        const int32_t edge = std::min(prop.TableX1off + st.page->FMarginLeft,
                                      Rect()->x + prop.area_x + prop.area_w);
        ref.w = ToWord(std::max(0, edge - ref.x));
      }
    }
    ref.table_col = ToWord(static_cast<int32_t>(i) + 1);
    s.frame = st.page->AddLine(ref, rowRect);
    TBorderBoxStack& b = ctx.cell_borders[bordersIndex][i];
    b.par = s.cell;
    b.lineflags = s.cell->prop.Contains(paprInActive) ? 0x40013 : static_cast<int32_t>(kFrameCell);
    b.linenr = s.frame + 1;
    b.pagenr = rowPage;
    b.rectnr = rowRect;
    if (i == 0) st.page->_LastCellNr = s.frame;
  }

  // The cells, side by side.
  TReformatProp furthest = prop;
  auto keepFurthest = [&furthest](int32_t pagenr, int32_t rectnr, int32_t yoff) {
    if (pagenr > furthest.pagenr || (pagenr == furthest.pagenr && rectnr > furthest.rectnr) ||
        (pagenr == furthest.pagenr && rectnr == furthest.rectnr && yoff > furthest.YOff)) {
      furthest.pagenr = pagenr;
      furthest.rectnr = rectnr;
      furthest.YOff = yoff;
    }
  };
  int32_t maxStartLine = prop.StartLineNr;
  if (!ctx.carrying_row) {
    for (size_t i = 0; i < cells.size(); ++i) {
      TCellSlot& s = cells[i];
      TParagraph* cell = s.cell;
      if (cell->prop.Contains(paprColMerge) || cell->prop.Contains(paprIsClippedCell) || s.w <= 0) {
        s.takes_part = false;
        continue;
      }
      // The end of a vertical merge: the row reaches at least as far as
      // the merged cell's text.
      if (cell->prop.Contains(paprRowMerge)) {
        if (TZqParReformatParams* params = MergeParams(cell)) {
          s.merge_end = params;
          keepFurthest(params->_pagenr, params->_rectnr, params->_yoff);
          prop.LastLinePage = params->_LastLinePage;
          prop.LastLineNr = params->_LastLineNr;
        }
      }
      if (cell->prop.Contains(paprRowMerge) && cell->CharCount == 0 && !cell->HasChildren()) {
        s.takes_part = false;
        continue;
      }
      TReformatProp cp = prop;
      cp.Par = cell;
      cp.area_x = s.x;
      cp.area_w = s.w;
      cp.table_col = static_cast<int32_t>(i) + 1;
      cp.colwidth = s.w;
      cp.Flags = cell->AGetDef(ZqAT_CELLFlags, 0);
      cp.extra_paddl = halfL;
      cp.extra_paddr = halfR;
      cp.extra_paddt = halfT;
      cp.extra_paddb = halfB;
      cp.LastLinePage = -1;
      cp.LastLineNr = -1;
      cp.OnlyThis = true;
      cp.padding_par = cell;
      cp.parminheight = rowMin;
      cp.parmaxheight = rowMax;
      if ((ctx.options_ex & zqfIgnoreMinimumRowheight) == 0 && cell->AGet(ZqAT_BoxMinHeight, v) &&
          v > 0) {
        cp.parminheight = std::max(cp.parminheight, pxY(v));
      }
      cp.CellStartLineNr = st.page->LineCount();
      s.first_line = cp.CellStartLineNr;
      const bool nested = (ctx.options_ex2 & zqfNestedNumberingInTableCells) != 0;
      TZqFormatRunContext::TOutlineCounters savedList;
      int32_t savedListNr = 0;
      std::map<int32_t, TZqFormatRunContext::TOutlineCounters> savedLists;
      if (nested) {
        std::copy(std::begin(ctx.num_levels), std::end(ctx.num_levels), savedList.levels);
        savedList.last_level = ctx.last_outline_level;
        savedList.last_style = ctx.last_outline_style;
        savedListNr = ctx.num_list;
        savedLists.swap(ctx.num_lists);
        std::fill(std::begin(ctx.num_levels), std::end(ctx.num_levels), 0);
      }
      {
        TZqFormatRun run(ctx, cp, prop, level + 1, work);
        run.Execute(cell);
      }
      if (nested) {
        std::copy(std::begin(savedList.levels), std::end(savedList.levels), ctx.num_levels);
        ctx.last_outline_level = savedList.last_level;
        ctx.last_outline_style = savedList.last_style;
        ctx.num_list = savedListNr;
        ctx.num_lists.swap(savedLists);
      }
      s.end = cp;
      maxStartLine = std::max(maxStartLine, cp.StartLineNr);
      prop.LastLinePage = cp.LastLinePage;
      prop.LastLineNr = cp.LastLineNr;
      // The first cell of a vertical merge leaves its end to the row where
      // the merge ends and takes no part in this row's height.
      TParagraph* mergeEnd = cell->prop.Contains(paprRowMerge) ? nullptr : cell->EndSpanV();
      if (mergeEnd != nullptr) {
        cell->prop.Include(paprRowMergeFirst);
        TZqParReformatParams* params = MergeParams(mergeEnd);
        if (params == nullptr) {
          auto made = std::make_unique<TZqParReformatParams>();
          params = made.get();
          mergeEnd->_TemporaryParams = std::move(made);
          ctx.work_list.push_back(mergeEnd);
        }
        // A row laid out again after a move writes its new end.
        params->Par = cell;
        params->_pagenr = cp.pagenr;
        params->_rectnr = cp.rectnr;
        params->_yoff = cp.YOff;
        params->_cellnr = s.frame;
        params->_LastLinePage = cp.LastLinePage;
        params->_LastLineNr = cp.LastLineNr;
        s.takes_part = false;
      } else {
        cell->prop.Exclude(paprRowMergeFirst);
        keepFurthest(cp.pagenr, cp.rectnr, cp.YOff);
      }
      if (ctx.stop_run) break;
    }
  }
  prop.pagenr = furthest.pagenr;
  prop.rectnr = furthest.rectnr;
  prop.YOff = furthest.YOff;
  prop.StartLineNr = maxStartLine;
  Reload();
  const bool spans = prop.pagenr != rowPage || prop.rectnr != rowRect;
  TZqVirtPage* startPage = ctx.block->GetPages(rowPage);

  // Minimum and maximum height of a row that stayed on its page.
  if (!spans) {
    int32_t bottom = st.y;
    if (rowMin > 0) {
      const int32_t target = rowTop + ((rowMax > 0 && rowMax < rowMin) ? rowMax : rowMin);
      bottom = std::max(bottom, target);
    }
    if (rowMax > 0 && bottom - rowTop > rowMax + ctx.yres / 25) {
      bottom = rowTop + rowMax;
      ctx.doc->TableRowOverflow = true;
    }
    prop.YOff = bottom - Rect()->Y;
    Reload();
    // Vertical alignment of the cells lower than the row.
    if ((ctx.options_ex2 & zqfIgnoreVertAlignment) == 0) {
      for (TCellSlot& s : cells) {
        if (!s.takes_part || s.cell->prop.Contains(paprRowMerge) || s.end.pagenr != rowPage)
          continue;
        int32_t align = 0;
        if (!s.cell->AGetInherited(ZqAT_VertAlignment, align) || align == 0) continue;
        const int32_t cellBottom = Rect()->Y + s.end.YOff;
        const int32_t offset = align == 1 ? (bottom - cellBottom) / 2 : bottom - cellBottom;
        if (offset <= 0) continue;
        for (int32_t k = s.first_line; k < startPage->LineCount(); ++k) {
          TZqVirtPageImageLineRef& ref = startPage->fLineRes[static_cast<size_t>(k)];
          if (k == s.frame || (ref.lineflags & ZqLineFlagStructure) != 0) continue;
          if (!IsWithin(ref.Par, s.cell)) continue;
          ref.Y += offset;
        }
      }
    }
    // A vertically merged cell's frame reaches down to the end of the row
    // where the merge ends; its lines follow its vertical alignment.
    for (TCellSlot& s : cells) {
      TZqParReformatParams* params = s.merge_end;
      if (params == nullptr || params->_cellnr < 0 || params->_cellnr >= startPage->LineCount()) {
        continue;
      }
      TZqVirtPageImageLineRef& frame = startPage->fLineRes[static_cast<size_t>(params->_cellnr)];
      if (frame.Par != params->Par || (frame.lineflags & kFrameCell) != kFrameCell) continue;
      frame.h = ToWord(std::max(0, bottom - frame.Y));
      if ((ctx.options_ex2 & zqfIgnoreVertAlignment) != 0 || params->_pagenr != rowPage) continue;
      int32_t align = 0;
      if (!params->Par->AGetInherited(ZqAT_VertAlignment, align) || align == 0) {
        s.cell->AGetInherited(ZqAT_VertAlignment, align);
      }
      const int32_t gap = bottom - (Rect()->Y + params->_yoff);
      const int32_t offset = align == 1 ? gap / 2 : align == 2 ? gap : 0;
      if (offset <= 0) continue;
      for (int32_t k = params->_cellnr + 1; k < startPage->LineCount(); ++k) {
        TZqVirtPageImageLineRef& ref = startPage->fLineRes[static_cast<size_t>(k)];
        if ((ref.lineflags & ZqLineFlagStructure) != 0 || !IsWithin(ref.Par, params->Par)) continue;
        ref.Y += offset;
      }
    }
  }
  // Every cell ends at the row's end.
  for (TCellSlot& s : cells) {
    s.cell->lastpagenr = prop.pagenr;
    s.cell->lasty = Rect()->Y + prop.YOff;
  }
  // The frames: on the row's page to its end, or to the page bottom with
  // a carried copy on every page the row reaches.
  for (size_t i = 0; i < cells.size(); ++i) {
    TCellSlot& s = cells[i];
    if (s.frame < 0 || s.frame >= startPage->LineCount()) continue;
    TZqVirtPageImageLineRef& ref = startPage->fLineRes[static_cast<size_t>(s.frame)];
    if (!spans) {
      ref.h = std::max(0, st.y - ref.Y);
      if (ref.Y <= startPage->FMarginTop) {
        ref.lineflags |= kFrameAtTop;
        if (ref.Y < startPage->FMarginTop) ref.h += startPage->FMarginHeaderTop;
      }
      ctx.cell_borders[bordersIndex][i].lineflags |= kFrameFinished;
      continue;
    }
    TZqVirtPagePrintRect* rect = startPage->GetFreeRect(rowRect);
    // The frame ends above the room kept for the footer rows.
    ref.h = std::max(0, rect->Y + rect->maxh - ctx.footnote_gap - prop.footerheight - ref.Y);
    ref.lineflags |= kFrameContinues;
    if (ctx.doc->DontUseCellBorderStack) continue;
    for (int32_t pg = rowPage + 1; pg <= prop.pagenr; ++pg) {
      TZqVirtPage* next = ctx.block->GetPages(pg);
      TZqVirtPagePrintRect* top = next->GetFreeRect(0);
      // Below the header rows repeated there.
      const int32_t below = std::max(0, SplitHeaderHeight(pg));
      TZqVirtPageImageLineRef copy = ref;
      copy.lineflags = ref.lineflags | kFrameCarried;
      copy.Y = top->Y + below;
      copy.h = pg == prop.pagenr ? std::max(0, st.y - copy.Y)
                                 : std::max(0, top->maxh - ctx.footnote_gap - prop.footerheight -
                                                   below);
      if (pg == prop.pagenr) copy.lineflags &= ~kFrameContinues;
      ctx.cell_borders[bordersIndex][i].linenr = next->AddLine(copy, 0) + 1;
      ctx.cell_borders[bordersIndex][i].pagenr = pg;
    }
  }
  if ((ctx.options & zqTableRowIndicator) != 0 && !ctx.in_repeat_rows && !repeated) {
    TZqVirtPageImageLineRef marker;
    marker.Par = row;
    marker.lineflags = 0;
    marker.x = prop.TableX1off != 0
                   ? ToWord(prop.TableX1off + startPage->FMarginLeft + 1)
                   : ToWord(startPage->GetFreeRect(rowRect)->x + prop.area_x + prop.area_w + 1);
    marker.Y = rowTop;
    marker.w = ToWord(ctx.xres / 7);
    marker.h = ctx.yres / 7;
    startPage->AddLine(marker, rowRect);
  }
}

bool TZqFormatRun::IsWithin(const TParagraph* par, const TParagraph* cell) {
  for (const TParagraph* p = par; p != nullptr; p = p->ParentPar()) {
    if (p == cell) return true;
  }
  return false;
}

bool TZqFormatRun::InTableRow(const TParagraph* par) {
  for (const TParagraph* p = par->ParentPar(); p != nullptr; p = p->ParentPar()) {
    if (p->ParagraphType() == zqIsTableRow) return true;
  }
  return false;
}
