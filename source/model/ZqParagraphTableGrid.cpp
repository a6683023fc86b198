// Table width calculation: content widths of paragraphs, cells and
// tables, the column layout that fills a page width, the column grid of a
// table, cells split into merged cells along the grid, and moving cells
// out of a row.
#include <algorithm>
#include <cstdlib>

#include "platform/rtl/sysmath.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"

namespace {

constexpr int32_t kSpanCode = 215;
constexpr int32_t kIndentCellBit = 4;

bool IsRowPar(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTableRow; }

// Falls back to 1440 when no resolution is known. At that value one pixel equals one twip, so
// TwipsToPixels returns its input unchanged, and UpdateMinMaxWidth can divide by the result
// without a test for zero.
int32_t Res(const TParagraph* p) {
  const TZqRTFProps* props = p->RTFProps();
  return props != nullptr && props->XPixelsPerInch() > 0 ? props->XPixelsPerInch() : 1440;
}

// One inch is 1440 twips, so 150 twips at 96 pixels per inch give 10 pixels. The product is formed
// as a double and cannot overflow an int32_t before the division.
int32_t TwipsToPixels(const TParagraph* p, int32_t twips) {
  return static_cast<int32_t>(Round(double(twips) * Res(p) / 1440));
}

int32_t FixedOrComputed(TParagraph* cell) {
  int32_t w = 0;
  if (cell->AGet(ZqAT_COLWIDTH, w)) return w;
  return cell->_IsWidthTw();
}

// The states are changed in a copy and written back as one set, so the other states of the cell
// survive the change.
void SetAutoWidth(TParagraph* cell, bool on) {
  TParOneParStates s = cell->State();
  if (on) {
    s.Include(zqstCellAutoWidth);
  } else {
    s.Exclude(zqstCellAutoWidth);
  }
  cell->SetState(s);
}

// Tests a single bit, so further flags may be set beside it. Null is accepted, because SplitRow
// passes the first child of a row, which need not exist.
bool IsIndentCell(TParagraph* cell) {
  return cell != nullptr && (cell->AGetDef(ZqAT_CELLFlags, 0) & kIndentCellBit) != 0;
}

}  // namespace

// ================================================== measuring paragraphs

int32_t TParagraph::CalcMinimumWidth(int32_t& maximum) {
  // Returns the widest piece of text that cannot be broken, and raises maximum to the widest full
  // line. maximum is never lowered here, so a caller that wants a fresh value must set it to 0
  // first. Characters without an entry in CharPos are left out, hence the smaller of the two
  // counts.
  const int32_t n = std::min(CharCount, static_cast<int32_t>(CharPos.size()));
  int32_t widest = 0;
  int32_t run = 0;
  int32_t total = 0;  // of the current line: a line break ends it
  for (int32_t i = 0; i < n; ++i) {
    const int32_t w = CharPos[i].Width;
    if (CharItem[i] == 10) {
      maximum = std::max(maximum, total);
      total = 0;
    }
    total += w;
    // A run ends where a line may break: at a blank, and after a sign
    // that ends a word. An object (a picture, the ends of a link) stands in
    // the run of the word around it.
    if (CharItem[i] > 32 || IsCharObject(i)) {
      run += w;
      // Updated with each character and not at the end of a run, so a last word without a blank
      // after it counts too. With widths 5, 5 for a word, 3 for a blank and 5, 5 for the next
      // word, the minimum is 10 and the line total 23.
      widest = std::max(widest, run);
      if (IsBreakAfterSign(CharItem[i], i + 1 < CharCount ? CharItem[i + 1] : 0)) run = 0;
    } else {
      run = 0;
    }
  }
  maximum = std::max(maximum, total);
  if (prop.Contains(paprIsTable)) {
    // Paragraphs in a cell stand below each other, so the cell takes the largest of their widths
    // and not the sum. Passing the same maximum down does this for the full lines as well.
    for (TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) {
      widest = std::max(widest, c->CalcMinimumWidth(maximum));
    }
  }
  return widest;
}

// ================================================= fitting columns to width

void TParagraph::UpdateTableMinMaxWidth(int32_t PageWidth) {
  // Works in three passes: measure every cell, reduce the cells to one minimum and one maximum per
  // column, then write the fitted column widths back into the cells. The return on zero columns
  // also protects the divisions by cols further down.
  if (FParagraphType != zqIsTable) return;
  TZqRowColArray view(this);
  const int32_t cols = view.ColCount();
  if (cols <= 0) return;
  for (TParagraph* row = FChildPar; row != nullptr; row = row->FNextPar) {
    if (!IsRowPar(row)) continue;
    for (TParagraph* c = row->FChildPar; c != nullptr; c = c->FNextPar) {
      int32_t v = 0;
      if (c->AGet(ZqAT_COLWIDTH, v)) {
        c->FIsWidth = TwipsToPixels(c, v);
        c->FMaxWidth = c->FIsWidth;
        SetAutoWidth(c, false);
      } else if (c->AGet(ZqAT_COLWIDTH_PC, v)) {
        // The cell's share is its content width in both directions.
        c->FIsWidth = static_cast<int32_t>(int64_t{PageWidth} * v / 10000);
        // Percentages are stored in hundredths, so 10000 is the full page: 2500 of an 800 pixel
        // page gives 200. Equal minimum and maximum make the column ask for exactly this share.
        c->FMinWidth = c->FIsWidth;
        c->FMaxWidth = c->FIsWidth;
        SetAutoWidth(c, false);
      } else {
        // Must be cleared before the call, since CalcMinimumWidth only raises the value it gets;
        // otherwise the maximum of an earlier, longer text would remain.
        c->FMaxWidth = 0;
        c->FMinWidth = c->CalcMinimumWidth(c->FMaxWidth);
        c->FIsWidth = PageWidth / cols;
        SetAutoWidth(c, true);
      }
    }
  }
  std::vector<int32_t> colMin(cols, 0);
  std::vector<int32_t> colMax(cols, 0);
  int64_t sumMin = 0;
  int64_t sumMax = 0;
  for (int32_t c = 0; c < cols; ++c) {
    for (int32_t r = 0; r < view.RowCount(); ++r) {
      TParagraph* cell = view.GetCells(r, c);
      // The cell that starts a merge stands for several columns. Counting its content here would
      // widen its first column alone.
      if (cell == nullptr || cell->prop.Contains(paprColMergeFirst)) continue;
      colMin[c] = std::max(colMin[c], cell->FMinWidth);
      colMax[c] = std::max(colMax[c], cell->FMaxWidth);
    }
    sumMin += colMin[c];
    sumMax += colMax[c];
  }
  // If all columns fit with their longest lines unbroken, the fitting starts from the maxima, and
  // just the space left over is shared. Maxima of 100 and 200 on a page of 600 leave 300; the
  // first column gets 100 of it and ends at 200, the second ends at 400.
  if (sumMax < PageWidth) {
    colMin = colMax;
    sumMin = sumMax;
  }
  // Shares in proportion to the maxima; equal shares when every maximum is 0.
  auto share = [&](int64_t amount, int32_t c) {
    if (sumMax > 0) return static_cast<int32_t>(Round(double(amount) * colMax[c] / sumMax));
    return static_cast<int32_t>(amount / cols);
  };
  if (sumMin < PageWidth) {
    const int64_t rest = PageWidth - sumMin;
    int64_t others = 0;
    for (int32_t c = 0; c + 1 < cols; ++c) {
      colMin[c] += share(rest, c);
      others += colMin[c];
    }
    // The last column takes what the others leave and not a rounded share of its own, so the
    // widths add up to PageWidth exactly.
    colMin[cols - 1] = static_cast<int32_t>(PageWidth - others);
  } else if (sumMin > PageWidth) {
    const int64_t excess = sumMin - PageWidth;
    int64_t others = 0;
    for (int32_t c = 0; c + 1 < cols; ++c) {
      int32_t take = share(excess, c);
      // A share larger than the column itself is replaced by half of the column, so no width
      // becomes negative. The last column absorbs the difference and stops at 0.
      if (take > colMin[c]) take = colMin[c] / 2;
      colMin[c] -= take;
      others += colMin[c];
    }
    colMin[cols - 1] = static_cast<int32_t>(std::max<int64_t>(PageWidth - others, 0));
  }
  for (TParagraph* row = FChildPar; row != nullptr; row = row->FNextPar) {
    if (!IsRowPar(row)) continue;
    int32_t c = 0;
    // Cells are matched to columns by their place in the row. This replaces the provisional equal
    // width from the first pass; cells beyond the column count keep what they had.
    for (TParagraph* cell = row->FChildPar; cell != nullptr && c < cols;
         cell = cell->FNextPar, ++c) {
      cell->FMaxWidth = colMax[c];
      cell->FMinWidth = colMin[c];
      cell->FIsWidth = colMin[c];
    }
  }
}

// ============================================================ column grid

bool TParagraph::CalculateTableGrid(bool needxpos, std::vector<int32_t>& grid) {
  // The first pass collects the right edges of all cells, the second expresses each cell as a
  // number of grid columns. For anything but a table the grid comes back empty with a result of
  // false.
  grid.clear();
  if (FParagraphType != zqIsTable) return false;
  for (TParagraph* row = FChildPar; row != nullptr; row = row->FNextPar) {
    if (!IsRowPar(row)) continue;
    int32_t sum = 0;
    int32_t previous = 0;
    for (TParagraph* c = row->FChildPar; c != nullptr; c = c->FNextPar) {
      sum += FixedOrComputed(c);
      // Edges are rounded down to steps of 20 twips, so 1450 becomes 1440 and edges that differ by
      // a few twips can fall together. Rounding the running sum, not each width, keeps the
      // rounding losses from adding up along the row.
      const int32_t edge = sum / 20 * 20;
      // Holds the edge for the second pass, which looks it up in the sorted grid.
      c->_Y1 = edge;
      c->FIsWidth = TwipsToPixels(c, edge - previous);
      previous = edge;
      // Each edge may occur once only, because its index in the grid serves as the column number
      // later.
      if (std::find(grid.begin(), grid.end(), edge) == grid.end()) grid.push_back(edge);
    }
  }
  // The binary search below needs the sorted order.
  std::sort(grid.begin(), grid.end());
  const int32_t n = static_cast<int32_t>(grid.size());
  for (TParagraph* row = FChildPar; row != nullptr; row = row->FNextPar) {
    if (!IsRowPar(row)) continue;
    int32_t pos = 0;
    for (TParagraph* c = row->FChildPar; c != nullptr; c = c->FNextPar) {
      int32_t end =
          static_cast<int32_t>(std::lower_bound(grid.begin(), grid.end(), c->_Y1) - grid.begin());
      // The last cell of a row reaches to the last grid column even if the row is shorter than
      // others, so every row covers the whole grid.
      if (c->NextPar() == nullptr) end = n - 1;
      // With a grid of 1000, 2000 and 3000, a row with edges at 2000 and 3000 gives its first cell
      // columns 0 to 1, a span of 2, and its second cell column 2, a span of 1.
      const int32_t span = end - pos + 1;
      if (span > 1) {
        c->ASet(kSpanCode, span);
      } else {
        // Removes a count left by an earlier calculation, when the cell may have spanned more
        // columns.
        c->ADel(kSpanCode);
      }
      // A cell whose edge equals that of its predecessor has an end before pos and a span of 0.
      // The maximum keeps pos from moving back in that case.
      pos = std::max(pos, end + 1);
    }
  }
  if (!needxpos) {
    // Turns positions into widths in place. It runs from right to left because each step needs the
    // left neighbour while that is still a position.
    for (int32_t i = n - 1; i > 0; --i) grid[i] -= grid[i - 1];
  }
  return true;
}

bool TParagraph::CreateMergedCells() {
  if (FParagraphType != zqIsTable) return false;
  int32_t cols = 0;
  for (TParagraph* row = FChildPar; row != nullptr; row = row->FNextPar) {
    if (IsRowPar(row)) cols = std::max(cols, row->ChildrenCount());
  }
  if (cols == 0) return false;
  // Starts at the largest integer so that the first edge always replaces it. cols is the cell
  // count of the longest row, so each entry is set by at least that row.
  std::vector<int32_t> colEdge(cols, MaxInt);
  std::vector<std::vector<int32_t>> rowEdges;
  for (TParagraph* row = FChildPar; row != nullptr; row = row->FNextPar) {
    if (!IsRowPar(row)) continue;
    std::vector<int32_t> edges;
    int32_t sum = 0;
    for (TParagraph* c = row->FChildPar; c != nullptr; c = c->FNextPar) {
      sum += c->_IsWidthTw();
      // Counts in steps of 20 twips, rounded to the nearest, so that edges with small differences
      // compare as equal: 1449 gives 72 and 1450 gives 73.
      const int32_t e = (sum + 10) / 20;
      colEdge[edges.size()] = std::min(colEdge[edges.size()], e);
      edges.push_back(e);
    }
    rowEdges.push_back(std::move(edges));
  }
  bool changed = false;
  size_t r = 0;
  for (TParagraph* row = FChildPar; row != nullptr; row = row->FNextPar) {
    if (!IsRowPar(row)) continue;
    // The edges were taken for all rows before the first split, in the same order of rows. Cells
    // inserted below therefore do not disturb them.
    const std::vector<int32_t>& edges = rowEdges[r++];
    int32_t pos = 0;
    size_t i = 0;
    for (TParagraph* c = row->FChildPar; c != nullptr && i < edges.size(); ++i) {
      // Fetched before new cells are linked in behind c, so the loop goes on with the next
      // original cell and i stays in step with edges.
      TParagraph* next = c->NextPar();
      const int32_t e = edges[i];
      const bool last = next == nullptr;
      int32_t k = 0;
      if (last) {
        // The last cell takes all columns that remain, wherever its own edge lies.
        k = std::max(cols - 1 - pos, 0);
      } else {
        while (pos + k < cols && colEdge[pos + k] < e) ++k;
      }
      // A cell that ends between two column edges is not split. With column edges 50, 100 and 150,
      // a first cell ending at 100 passes one edge, meets the next and becomes two cells.
      const bool meets = last || (pos + k < cols && colEdge[pos + k] == e);
      if (k >= 1 && meets) {
        const int32_t w = FixedOrComputed(c);
        // The new cells share the old width and the last one takes the rounding rest: 1000 over
        // three cells gives 333, 333 and 334.
        const int32_t part = w / (k + 1);
        c->ADel(ZqAT_COLWIDTH_PC);
        c->ASet(ZqAT_COLWIDTH, part);
        TParagraph* after = c;
        for (int32_t j = 1; j <= k; ++j) {
          auto* m = new TParagraph(RTFProps(), RTFDataBlock());  // linked below
          m->prop.Include(paprColMerge);
          m->prop.Include(paprIsTable);
          m->ASet(ZqAT_COLWIDTH, j < k ? part : w - part * k);
          after->SetNextPar(m);
          after = m;
        }
        changed = true;
      }
      pos += k + 1;
      c = next;
    }
  }
  return changed;
}

// ========================================================= splitting rows

TParagraph* TParagraph::SplitRow(const TZqSplitRowMode& mode) {
  TParagraph* cell = Cell();
  if (cell == nullptr) return nullptr;
  TParagraph* row = cell->FParentPar;
  if (!IsRowPar(row)) return nullptr;
  TParagraph* table = row->FParentPar;
  if (!mode.Contains(zqDontModifyTemplate)) {
    // The template of the cell is split the same way first. The added modes stop it from going on
    // to a template of its own and keep its row even when that runs empty.
    if (auto* t = dynamic_cast<TParagraph*>(cell->SourceTemplate()); t != nullptr && t != cell) {
      TZqSplitRowMode m = mode;
      m.Include(zqDontModifyTemplate);
      m.Include(zqDontFreeRows);
      t->SplitRow(m);
    }
  }
  TZqSplitRowMode m = mode;
  // Without a following row there is nothing to append or prepend to, so both modes fall away and
  // a new row is created instead.
  if (row->FNextPar == nullptr) {
    m.Exclude(zqAppendToNextRow);
    m.Exclude(zqPrependToNextRow);
  }
  const bool toNext = m.Contains(zqAppendToNextRow) || m.Contains(zqPrependToNextRow);
  // Moving the single cell of a row into a new row would merely leave an empty row behind.
  if (row->ChildrenCount() == 1 && !toNext) return nullptr;
  TParagraph* nextRow = row->FNextPar;
  if (!toNext) {
    auto* created = new TParagraph(RTFProps(), RTFDataBlock());  // linked below
    created->Assign(row, false);
    created->FParagraphType = zqIsTableRow;
    created->prop = row->prop;
    row->SetNextPar(created);
    TParagraph* first = row->FChildPar;
    // A leading indent cell is repeated in the new row, so that the moved cells start at the same
    // indent. If it is itself the cell to move, it goes along anyway and needs no copy.
    if (IsIndentCell(first) && first != cell) {
      created->AppendChild(first->CopySubtree({zqParCopyName, zqParCopyStyles}, true, MaxInt));
    } else if (m.Contains(zqAddIndentCell)) {
      auto* indent = new TParagraph(RTFProps(), RTFDataBlock());  // linked below
      indent->ASet(ZqAT_CELLFlags, kIndentCellBit);
      indent->ASet(ZqAT_COLWIDTH, 288);
      indent->prop.Include(paprIsTable);
      created->AppendChild(indent);
    }
    nextRow = created;
    m.Include(zqAppendToNextRow);
  }
  // Collected before anything is unlinked, since unlinking a cell ends the chain that this loop
  // follows. The widths are also summed first, because they are deleted from the cells below.
  std::vector<TParagraph*> moving;
  for (TParagraph* c = cell; c != nullptr; c = c->FNextPar) {
    moving.push_back(c);
    if (m.Contains(zqOnlyMoveOneCell)) break;
  }
  int32_t sumPC = 0;
  int32_t sumTw = 0;
  for (TParagraph* c : moving) {
    sumPC += c->AGetDef(ZqAT_COLWIDTH_PC, 0);
    sumTw += FixedOrComputed(c);
  }
  if (TParagraph* before = cell->FPrevPar) {
    if (sumPC > 0) {
      int32_t own = 0;
      if (!before->AGet(ZqAT_COLWIDTH_PC, own)) {
        const int32_t tw = table != nullptr ? table->_IsWidthTw() : 0;
        // The left neighbour takes over the width of the moved cells. If it has no percentage, its
        // own is derived from the table: 2000 of 8000 twips gives 2500, and with 5000 from the
        // moved cells it ends at 7500.
        own = tw != 0 ? static_cast<int32_t>(int64_t{before->_IsWidthTw()} * 10000 / tw) : 0;
      }
      before->ASet(ZqAT_COLWIDTH_PC, own + sumPC);
    } else {
      before->ASet(ZqAT_COLWIDTH, FixedOrComputed(before) + sumTw);
    }
  }
  for (TParagraph* c : moving) {
    c->ADel(ZqAT_COLWIDTH_PC);
    c->ADel(ZqAT_COLWIDTH);
    c->UnlinkParagraph();
  }
  if (m.Contains(zqAppendToNextRow)) {
    for (TParagraph* c : moving) nextRow->AppendChild(c);
  } else {
    TParagraph* head = nextRow->FChildPar;
    if (head != nullptr && IsIndentCell(head)) {
      // The moved cells go behind the indent cell. Advancing after with each one keeps their
      // order.
      TParagraph* after = head;
      for (TParagraph* c : moving) {
        after->SetNextPar(c);
        after = c;
      }
    } else if (head != nullptr) {
      for (TParagraph* c : moving) head->SetPrevPar(c);
    } else {
      for (TParagraph* c : moving) nextRow->AppendChild(c);
    }
  }
  if (!m.Contains(zqDontFreeRows) && row->FChildPar == nullptr) row->DeleteParagraph();
  return moving.front();
}

// ============================================ content widths of tables

int32_t TParagraph::UpdateMinMaxWidth(int32_t PageWidth, bool AlignToWidth, int32_t& parmaxall,
                                      int32_t& parmin) {
  // Raises parmin and parmaxall to the content widths and sets the inner distances on the way.
  // With AlignToWidth the widths are assigned too. The general padding is the default for each
  // side that has none of its own.
  const int32_t all = AGetDef(ZqAT_PaddingAll, 0);
  FPaddingL = TwipsToPixels(this, AGetDef(ZqAT_PaddingLeft, all));
  FPaddingR = TwipsToPixels(this, AGetDef(ZqAT_PaddingRight, all));
  FPaddingT = TwipsToPixels(this, AGetDef(ZqAT_PaddingTop, all));
  FPaddingB = TwipsToPixels(this, AGetDef(ZqAT_PaddingBottom, all));
  if (FParagraphType == zqIsTable) {
    const int32_t border = AGetDef(ZqAT_BorderWidth, 0);
    FPaddingL += TwipsToPixels(this, AGetDef(ZqAT_BorderWidthL, border));
    FPaddingR += TwipsToPixels(this, AGetDef(ZqAT_BorderWidthR, border));
  }
  if (FParagraphType == zqIsTableRow) return FIsWidth;
  if (FParagraphType != zqIsTable) {
    if (AlignToWidth) FIsWidth = PageWidth;
    parmin = std::max(parmin, FMinWidth);
    parmaxall = std::max(parmaxall, FMaxWidth);
    for (TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) {
      if (c->FParagraphType == zqIsTable) {
        // A nested table reports into the same two values, so the cell around it asks for at least
        // the width of that table.
        c->UpdateMinMaxWidth(PageWidth, AlignToWidth, parmaxall, parmin);
        continue;
      }
      if (AlignToWidth) c->FIsWidth = PageWidth;
      parmin = std::max(parmin, c->FMinWidth);
      parmaxall = std::max(parmaxall, c->FMaxWidth);
      // Every paragraph below it counts, not only the first.
      for (TParagraph* g = c->FChildPar; g != nullptr; g = g->FNextPar) {
        g->UpdateMinMaxWidth(PageWidth, AlignToWidth, parmaxall, parmin);
      }
    }
    return FIsWidth;
  }

  // A table: the width it may take.
  int32_t v = 0;
  if (AGet(ZqAT_BoxWidth, v)) {
    // The set width can narrow the space that is offered but not exceed it.
    PageWidth = std::min(PageWidth, TwipsToPixels(this, v));
    FIsWidth = PageWidth;
  } else if (AlignToWidth && AGet(ZqAT_BoxWidth_PC, v) && v > 0) {
    PageWidth = static_cast<int32_t>(int64_t{PageWidth} * v / 10000);
    FIsWidth = PageWidth;
  } else {
    FIsWidth = AlignToWidth ? PageWidth : 0;
  }
  TZqRowColArray view(this);
  const int32_t rows = view.RowCount();
  const int32_t cols = view.ColCount();
  if (rows == 0 || cols == 0) return FIsWidth;
  int32_t pcSum = 0;
  if (TParagraph* first = RowFirst()) {
    for (TParagraph* c = first->FChildPar; c != nullptr; c = c->FNextPar) {
      pcSum += c->AGetDef(ZqAT_COLWIDTH_PC, 0);
    }
  }
  // The percentages of the first row are the base for the shares, so they fill the page even if
  // they do not add up to 10000: 3000 out of 6000 on 600 pixels gives 300.
  if (pcSum == 0) pcSum = 10000;
  const bool topLevel = FParentPar == nullptr;
  const int32_t extra = TwipsToPixels(this, 150);
  // Column -1 stands for the left border of the table at 0, which spares the first column a
  // special case. The A values hold right edges built from minima, the B values those built from
  // maxima.
  auto edge = [&](int32_t r, int32_t c) { return c >= 0 ? view.GetA(r, c) : 0; };
  auto edgeB = [&](int32_t r, int32_t c) { return c >= 0 ? view.GetB(r, c) : 0; };
  // The column of a cell of row r (its start cell for a span's last cell).
  auto colOf = [&](int32_t r, const TParagraph* p) {
    for (int32_t c = 0; c < cols; ++c) {
      if (view.GetCells(r, c) == p) return c;
    }
    return 0;
  };
  auto spanStart = [](TParagraph* p) {
    while (p->prop.Contains(paprColMerge) && p->FPrevPar != nullptr) p = p->FPrevPar;
    return p;
  };
  std::vector<int32_t> colMin(cols, 0), colMax(cols, 0);
  int64_t sumMax = 0;
  bool allFixed = true;
  bool fixed = false;
  // Columns form the outer loop because the space for a cell depends on the edge of the column
  // before it, which must be settled for all rows first.
  for (int32_t c = 0; c < cols; ++c) {
    for (int32_t r = 0; r < rows; ++r) {
      TParagraph* cell = view.GetCells(r, c);
      if (cell == nullptr) {
        view.SetA(r, c, edge(r, c - 1));
        view.SetB(r, c, edgeB(r, c - 1));
        continue;
      }
      TZqRowColArrayFlags flags = view.GetFlags(r, c);
      const bool inSpan = flags.Contains(zqflIsColSpanFirst) || flags.Contains(zqflIsColSpan);
      // All columns of a span but the last just pass on the edge on their left. The whole width of
      // the span is booked at its last column, measured from the cell where it starts.
      if (inSpan && !flags.Contains(zqflIsColSpanLast)) {
        view.SetA(r, c, edge(r, c - 1));
        view.SetB(r, c, edgeB(r, c - 1));
        continue;
      }
      TParagraph* subject = cell;
      int32_t startCol = c;
      int32_t mn = 0;
      int32_t mx = 0;
      if (flags.Contains(zqflIsColSpanLast)) {
        subject = spanStart(cell);
        startCol = colOf(r, subject);
        fixed = false;
        subject->UpdateMinMaxWidth(PageWidth - edge(r, startCol - 1), false, mx, mn);
      } else {
        int32_t avail = PageWidth - edge(r, c - 1);
        int32_t w = 0;
        if (cell->AGet(ZqAT_COLWIDTH, w)) {
          fixed = true;
          avail = std::min(TwipsToPixels(this, w), PageWidth);
        } else if (topLevel && cell->AGet(ZqAT_COLWIDTH_PC, w)) {
          const int32_t share = static_cast<int32_t>(int64_t{PageWidth} * w / pcSum);
          // A share that does not fit leaves the cell free.
          fixed = share <= avail;
          if (fixed) avail = share;
        } else {
          fixed = false;
        }
        cell->UpdateMinMaxWidth(avail, fixed, mx, mn);
        if (fixed) {
          mn = avail;
          mx = avail;
        }
      }
      mx = std::max(mx, mn);
      mn += extra + subject->FPaddingL + subject->FPaddingR;
      mx += extra + subject->FPaddingL + subject->FPaddingR;
      view.SetA(r, c, edge(r, startCol - 1) + mn);
      view.SetB(r, c, edgeB(r, startCol - 1) + mx);
      colMin[c] = std::max(colMin[c], mn);
      colMax[c] = std::max(colMax[c], mx);
      if (fixed) {
        flags.Include(zqflFixed);
        view.SetFlags(r, c, flags);
      } else {
        allFixed = false;
      }
    }
    // The rows agree on the widest edge of the column, so that the cells of the next column start
    // at one place. Afterwards row 0 can speak for all rows.
    int32_t maxA = 0;
    for (int32_t r = 0; r < rows; ++r) maxA = std::max(maxA, view.GetA(r, c));
    for (int32_t r = 0; r < rows; ++r) view.SetA(r, c, maxA);
    sumMax += colMax[c];
  }
  std::vector<int32_t> colA(cols);
  for (int32_t c = 0; c < cols; ++c) colA[c] = view.GetA(0, c);
  const int32_t lastA = colA[cols - 1];

  auto applyWidths = [&]() {
    // Converts the final edges in colA into cell widths and lays out the content again, nested
    // tables included. The minima and maxima go into dummies because they are already collected.
    // In a span the start cell gets the width and the others get 0.
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t c = 0; c < cols; ++c) {
        TParagraph* cell = view.GetCells(r, c);
        if (cell == nullptr) continue;
        const TZqRowColArrayFlags flags = view.GetFlags(r, c);
        const bool inSpan = flags.Contains(zqflIsColSpanFirst) || flags.Contains(zqflIsColSpan);
        int32_t dummyMin = 0;
        int32_t dummyMax = 0;
        if (inSpan && !flags.Contains(zqflIsColSpanLast)) {
          cell->FIsWidth = 0;
          continue;
        }
        TParagraph* subject = cell;
        int32_t startCol = c;
        int32_t endCol = c;
        if (flags.Contains(zqflIsColSpanLast)) {
          subject = spanStart(cell);
          startCol = colOf(r, subject);
        }
        if (cell->FNextPar == nullptr) endCol = cols - 1;
        const int32_t width = std::max(colA[endCol] - (startCol > 0 ? colA[startCol - 1] : 0), 0);
        subject->UpdateMinMaxWidth(width, true, dummyMax, dummyMin);
        if (subject != cell) cell->FIsWidth = 0;
      }
    }
  };

  if (AlignToWidth || sumMax >= PageWidth) {
    parmin = std::max(parmin, lastA);
    int32_t lastB = 0;
    for (int32_t r = 0; r < rows; ++r) lastB = std::max(lastB, view.GetB(r, cols - 1));
    parmaxall = std::max(parmaxall, lastB);
    if (allFixed) {
      // No fitting is needed: the fixed cells got their widths while measuring, as fixed was
      // passed on as AlignToWidth.
      prop.Include(paprDisableAutoFit);
      if (lastA < FIsWidth) {
        FIsWidth = lastA;
        ASet(ZqAT_BoxWidth, static_cast<int32_t>(int64_t{lastA} * 1440 / Res(this)));
      }
    } else if (lastA > PageWidth && prop.Contains(paprReadFromHTML)) {
      // A table of a web page whose columns' minima are wider than the
      // page keeps them: it runs past the page's width rather than
      // breaking words inside its cells.
      applyWidths();
      FIsWidth = lastA;
    } else {
      // Content wider than the page fills it too, also where the table
      // was not asked to: the columns keep at least their minima where
      // they can, and no cell keeps a width of an earlier layout.
      const int32_t d = PageWidth - lastA;
      if (PageWidth < cols) {
        for (int32_t c = 0; c < cols; ++c) colA[c] = c + 1;
      } else if (d != 0) {
        std::vector<int32_t> weight(cols, 0);
        int64_t sumW = 0;
        const int32_t avgMin = cols > 0 ? lastA * 2 / (3 * cols) : 0;
        for (int32_t c = 0; c < cols; ++c) {
          // Extra space goes to columns whose text still breaks. Missing space is taken from
          // columns at or above two thirds of the average minimum, which spares narrow ones: three
          // columns over 300 pixels give a limit of 66.
          const bool take =
              d > 0 ? colMin[c] < colMax[c] : colMin[c] >= avgMin && colMax[c] != colMin[c];
          if (take) weight[c] = cols == 1 ? 1 : colMax[c];
        }
        for (int32_t w : weight) sumW += w;
        if (sumW == 0 && d > 0) {
          int32_t c = cols - 1;
          while (c > 0 && colMax[c] == 0) --c;
          weight[c] = 1;
          sumW = 1;
        }
        int32_t lastWeighted = -1;
        for (int32_t c = 0; c < cols; ++c) {
          if (weight[c] > 0) lastWeighted = c;
        }
        const int32_t amount = std::abs(d);
        int32_t given = 0;
        int32_t shift = 0;
        for (int32_t c = 0; c < cols; ++c) {
          int32_t part = 0;
          if (c == cols - 1 || c == lastWeighted) {
            // The last weighted column takes the rest, including what rounding and the cap on
            // other columns left over. Minima of 100 and 200 with maxima of 150 and 450 on 420
            // pixels have 120 to share: 30 and 90, which puts the edges at 130 and 420.
            part = amount - given;
          } else if (weight[c] > 0 && sumW > 0) {
            part = static_cast<int32_t>(int64_t{amount} * weight[c] / sumW);
            if (d > 0) part = std::min(part, std::max(colMax[c] - colMin[c], 0));
          }
          if (d < 0 && part > colMin[c]) part = 0;
          given += part;
          // colA holds edges, not widths, so a change to one column also moves every edge to its
          // right.
          shift += d > 0 ? part : -part;
          colA[c] += shift;
        }
      }
      // Minima that still do not fit: every column gives up a share in
      // proportion to its width, so that no cell is pushed out of the row.
      if (PageWidth >= cols && colA[cols - 1] > PageWidth) {
        const int64_t total = colA[cols - 1];
        for (int32_t c = 0; c < cols; ++c) {
          const int32_t edge = static_cast<int32_t>(colA[c] * int64_t{PageWidth} / total);
          // Edges of 200 and 600 on 450 pixels become 150 and 450. The lower limit of c + 1 leaves
          // at least a pixel for each column up to here.
          colA[c] = c == cols - 1 ? PageWidth : std::max(edge, c + 1);
        }
      }
      applyWidths();
      if (AlignToWidth) {
        parmin = std::max(parmin, PageWidth);
        parmaxall = std::max(parmaxall, PageWidth);
      } else {
        FIsWidth = PageWidth;
      }
    }
  } else {
    // The table's own content widths are those of the cell around it.
    parmin = std::max(parmin, lastA);
    parmaxall = std::max(parmaxall, static_cast<int32_t>(sumMax));
    FIsWidth = static_cast<int32_t>(sumMax);
    int32_t running = 0;
    for (int32_t c = 0; c < cols; ++c) {
      // All maxima fit, so each column gets its own, and the running sum gives the edges that
      // applyWidths expects.
      running += colMax[c];
      colA[c] = running;
    }
    applyWidths();
  }
  return FIsWidth;
}
