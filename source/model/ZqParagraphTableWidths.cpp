// Column widths of tables: reading, correcting, moving and snapping them,
// attributes over whole columns and rows, merging and splitting cells and
// splitting tables.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/rtl/sysmath.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"

namespace {

// Number of cells merged into a cell (MergeCell), or of grid columns it
// spans (CalculateTableGrid).
constexpr int32_t kMergeCountCode = 215;

bool IsRowPar(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTableRow; }

// Gives 0 when the resolution is unknown. CellWidthTwips tests for this before it divides, and
// SetCellWidthTwips then sets a width of 0.
int32_t Resolution(const TParagraph* p) {
  const TZqRTFProps* props = p->RTFProps();
  return props != nullptr && props->XPixelsPerInch() > 0 ? props->XPixelsPerInch() : 0;
}

// COLWIDTH when set, else the laid-out width in twips.
int32_t FixedOrLaidOut(TParagraph* cell) {
  int32_t w = 0;
  if (cell->AGet(ZqAT_COLWIDTH, w)) return w;
  return cell->CellWidthTwips();
}

// COLWIDTH when set, else _IsWidthTw.
int32_t FixedOrComputed(TParagraph* cell) {
  int32_t w = 0;
  if (cell->AGet(ZqAT_COLWIDTH, w)) return w;
  return cell->_IsWidthTw();
}

// The division happens in the caller, in floating point; this just rounds the quotient.
int32_t RoundDiv(double v) { return static_cast<int32_t>(Round(v)); }

bool IsEmptyCell(const TParagraph* p) { return p->CharCount == 0 && !p->HasChildren(); }

}  // namespace

// ================================================================= widths

int32_t TParagraph::CellWidthTwips() {
  // 96 pixels at 96 pixels per inch give 1440 twips. The 64-bit product keeps large widths from
  // overflowing.
  const int32_t res = Resolution(this);
  return res > 0 ? static_cast<int32_t>(int64_t{FIsWidth} * 1440 / res) : 0;
}

void TParagraph::SetCellWidthTwips(int32_t twips) {
  FIsWidth = static_cast<int32_t>(int64_t{twips} * Resolution(this) / 1440);
}

int32_t TParagraph::AGetAllColWidth() {
  if (FParagraphType != zqIsTableRow) return 0;
  // Cells without a fixed width add 0, so the sum can be smaller than the width of the row on the
  // page.
  int32_t sum = 0;
  for (TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar)
    sum += c->AGetDef(ZqAT_COLWIDTH, 0);
  return sum;
}

bool TParagraph::ReformatTableFrame() {
  // No table-frame builder exists in this system: a table keeps no frame.
  FTableFrame = nullptr;
  return false;
}

void TParagraph::ASetColumnWidth(int32_t CurrValue, int32_t NewValue, bool OnlyThisRow) {
  // Moves the column edge at CurrValue to NewValue, both in twips from the left side of the row.
  // Called on anything but a cell in a row, it does nothing.
  if (!prop.Contains(paprIsTable) || !IsRowPar(FParentPar)) return;
  TParagraph* firstRow = nullptr;
  if (OnlyThisRow) {
    firstRow = FParentPar;
  } else if (auto* tmpl = dynamic_cast<TParagraph*>(SourceTemplate());
             tmpl != nullptr && IsRowPar(tmpl->FParentPar)) {
    // If the cell comes from a template that stands in a row, the rows of the template are walked
    // and not those of this table.
    firstRow = tmpl->FParentPar->FirstSibling();
  } else {
    firstRow = RowFirst();
  }
  std::set<TParagraph*> templatesDone;
  for (TParagraph* row = firstRow; row != nullptr; row = row->FNextPar) {
    if (IsRowPar(row)) {
      int32_t left = 0;
      for (TParagraph* c = row->FChildPar; c != nullptr; c = c->FNextPar) {
        const int32_t width = FixedOrComputed(c);
        const int32_t right = left + width;
        // The edge is found by position with a tolerance of 20 twips, not by cell number, so rows
        // with a different number of cells follow as well.
        if (std::abs(right - CurrValue) <= 20) {
          // An edge cannot move to or past the left side of its own cell; such a row stays as it
          // is.
          if (left < NewValue) {
            c->ASet(ZqAT_COLWIDTH, NewValue - left);
            c->ADel(ZqAT_COLWIDTH_PC);
            const int32_t d = right - NewValue;
            if (TParagraph* next = c->FNextPar) {
              const int32_t nextWidth = FixedOrComputed(next);
              // The neighbour on the right gives or takes the difference but keeps at least a
              // third of its width. Moving an edge from 2000 to 2500 takes 500: a neighbour of
              // 1200 drops to 700, while one of 600 stops at 200.
              const int32_t grown = d > 0 ? nextWidth + d : std::max(nextWidth + d, nextWidth / 3);
              next->ASet(ZqAT_COLWIDTH, grown);
              next->ADel(ZqAT_COLWIDTH_PC);
            }
            // Several cells can share one template. The set makes sure that it is changed once, by
            // the first row that meets it.
            if (auto* t = dynamic_cast<TParagraph*>(c->SourceTemplate());
                t != nullptr && templatesDone.insert(t).second) {
              t->ASet(ZqAT_COLWIDTH, NewValue - left);
            }
          }
          // One edge per row is moved. Going on could match a second narrow cell within the
          // tolerance.
          break;
        }
        left = right;
      }
    }
    if (OnlyThisRow) break;
  }
}

void TParagraph::ASetColumnWidthPC(int32_t WidthPC, bool DistributeToAll, bool OnlyThisRow) {
  if (!prop.Contains(paprIsTable) || !IsRowPar(FParentPar)) return;
  TParagraph* table = FParentPar->FParentPar;
  int32_t present = 0;
  if (!AGet(ZqAT_COLWIDTH_PC, present)) {
    const int32_t tw = table != nullptr ? table->FIsWidth : 0;
    present = tw != 0 ? RoundDiv(double(FIsWidth) / tw * 100) : 0;
  }
  // Positive when the column gets narrower: this is the share that the cells to the right receive.
  // It is worked out once from this cell and then applied to every row that is treated.
  const int32_t d = present - WidthPC;
  auto apply = [&](TParagraph* cell) {
    cell->ASet(ZqAT_COLWIDTH_PC, WidthPC);
    cell->ADel(ZqAT_COLWIDTH);
    if (!DistributeToAll) {
      int32_t pc = 0;
      // Without distribution just the next cell evens out the change, and only if it has a
      // percentage of its own.
      if (cell->FNextPar != nullptr && cell->FNextPar->AGet(ZqAT_COLWIDTH_PC, pc)) {
        cell->FNextPar->ASet(ZqAT_COLWIDTH_PC, pc + d);
      }
      return;
    }
    std::vector<TParagraph*> following;
    for (TParagraph* c = cell->FNextPar; c != nullptr; c = c->FNextPar) {
      if (c->AHasAttrib(ZqAT_COLWIDTH_PC)) following.push_back(c);
    }
    if (following.empty()) return;
    const int32_t n = static_cast<int32_t>(following.size());
    int32_t given = 0;
    for (int32_t i = 0; i < n; ++i) {
      // The last cell takes the rest of the integer division, so the total of the row is kept: 100
      // over three cells gives 33, 33 and 34.
      const int32_t share = i + 1 < n ? d / n : d - given;
      following[i]->ASet(ZqAT_COLWIDTH_PC, following[i]->AGetDef(ZqAT_COLWIDTH_PC, 0) + share);
      given += share;
    }
  };
  if (OnlyThisRow) {
    apply(this);
    return;
  }
  const int32_t col = ColNr();
  const int32_t cells = FParentPar->ChildrenCount();
  const int32_t level = FParentPar->AGetDef(ZqAT_GROUPLEVEL, 0);
  for (TParagraph* row = FParentPar->FirstSibling(); row != nullptr; row = row->FNextPar) {
    // A cell number means the same column only in rows with the same number of cells. Rows of
    // another group level are left alone too.
    if (!IsRowPar(row) || row->ChildrenCount() != cells) continue;
    if (row->AGetDef(ZqAT_GROUPLEVEL, 0) != level) continue;
    if (TParagraph* c = row->GetChildren(col)) apply(c);
  }
}

int32_t TParagraph::FixAllRightCellWidths(bool AdjustByPercent, int32_t TableDefWidth,
                                          bool ConvertToPercent) {
  if (FParagraphType != zqIsTable) return 0;
  // The target is the set box width, then the default passed in, then the computed width of the
  // table. The result is the largest amount in twips by which a row is too wide, or 0.
  int32_t target = AGetDef(ZqAT_BoxWidth, 0);
  if (target == 0) target = TableDefWidth != 0 ? TableDefWidth : _IsWidthTw();
  if (target <= 0) return 0;
  int32_t overflow = 0;
  auto treatRow = [&](TParagraph* row) {
    std::vector<TParagraph*> cells;
    std::vector<int32_t> widths;
    bool anyFixed = false;
    int32_t sum = 0;
    // The widths of the whole row are read before any cell is changed, because the shares below
    // need the original sum.
    for (TParagraph* c = row->FChildPar; c != nullptr; c = c->FNextPar) {
      anyFixed |= c->AHasAttrib(ZqAT_COLWIDTH);
      cells.push_back(c);
      widths.push_back(FixedOrComputed(c));
      sum += widths.back();
    }
    if (cells.empty()) return;
    if (anyFixed && !ConvertToPercent) {
      if (AdjustByPercent) {
        if (sum <= 0) return;
        int32_t given = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
          // Scales all cells in proportion, and the last one takes the rounding rest: three cells
          // of 1000 for a target of 3100 become 1033, 1033 and 1034.
          const int32_t w =
              i + 1 < cells.size() ? RoundDiv(double(widths[i]) / sum * target) : target - given;
          cells[i]->ADel(ZqAT_COLWIDTH_PC);
          cells[i]->ASet(ZqAT_COLWIDTH, w);
          given += w;
        }
      } else {
        // Here the last cell alone makes up the difference. If the others already reach the
        // target, the row is not changed and its excess is reported: 3000, 3000 and 1000 for a
        // target of 5000 give 2000.
        const int32_t others = sum - widths.back();
        if (others < target) {
          cells.back()->ADel(ZqAT_COLWIDTH_PC);
          cells.back()->ASet(ZqAT_COLWIDTH, target - others);
        } else {
          overflow = std::max(overflow, sum - target);
        }
      }
    } else if (ConvertToPercent && sum > 0) {
      for (size_t i = 0; i < cells.size(); ++i) {
        cells[i]->ASet(ZqAT_COLWIDTH_PC, RoundDiv(double(widths[i]) / sum * 10000));
        // The fixed width has to go, since FixedOrComputed would still prefer it over the new
        // percentage.
        cells[i]->ADel(ZqAT_COLWIDTH);
      }
    }
  };
  for (TParagraph* r = FChildPar; r != nullptr; r = r->FNextPar) {
    if (IsRowPar(r)) treatRow(r);
  }
  for (TParagraph* r = FTemplatePar; r != nullptr; r = r->FNextPar) {
    if (IsRowPar(r)) treatRow(r);
  }
  return overflow;
}

int32_t TParagraph::FixAllCellWidths(int32_t SnapValue) {
  // A table asks its rows, a row asks its cells, and the widths they return are added per row; the
  // table takes the widest row as its box width.
  if (FParagraphType == zqIsTable) {
    int32_t best = 0;
    for (TParagraph* chain : {FChildPar, FTemplatePar}) {
      // Rows that start a merge come in the second pass. They copy their widths from ordinary
      // rows, which must have been fixed by then.
      for (int pass = 0; pass < 2; ++pass) {
        for (TParagraph* r = chain; r != nullptr; r = r->FNextPar) {
          if (!IsRowPar(r) || r->prop.Contains(paprColMergeFirst) != (pass == 1)) continue;
          best = std::max(best, r->FixAllCellWidths(SnapValue));
        }
      }
    }
    if (best > 0) {
      int32_t box = 0;
      // A box width within 20 twips of the widest row is kept, so repeated calls do not make it
      // drift.
      if (AGet(ZqAT_BoxWidth, box) && std::abs(box - best) <= 20) return box;
      ADel(ZqAT_BoxWidth_PC);
      ASet(ZqAT_BoxWidth, best);
    }
    return best;
  }
  if (FParagraphType == zqIsTableRow) {
    if (prop.Contains(paprColMergeFirst)) {
      const int32_t cells = ChildrenCount();
      // A row with merged cells takes the widths of the first unmerged row with the same number of
      // cells, pair by pair. Without such a row it reports 0 and stays unchanged.
      for (TParagraph* model = FirstSibling(); model != nullptr; model = model->FNextPar) {
        if (model == this || !IsRowPar(model) || model->prop.Contains(paprColMergeFirst) ||
            model->ChildrenCount() != cells) {
          continue;
        }
        int32_t sum = 0;
        TParagraph* m = model->FChildPar;
        for (TParagraph* c = FChildPar; c != nullptr && m != nullptr;
             c = c->FNextPar, m = m->FNextPar) {
          int32_t w = 0;
          if (m->AGet(ZqAT_COLWIDTH, w) && w != 0) {
            c->ASet(ZqAT_COLWIDTH, w);
            c->ADel(ZqAT_COLWIDTH_PC);
            sum += w;
          }
        }
        return sum;
      }
      return 0;
    }
    if (SnapValue <= 0) {
      // Without snapping there is nothing to do in a row whose cells all have a fixed width. It
      // reports 0 and so does not count in the maximum of the table.
      bool all = true;
      for (TParagraph* c = FChildPar; c != nullptr && all; c = c->FNextPar) {
        all = c->AHasAttrib(ZqAT_COLWIDTH);
      }
      if (all) return 0;
    }
    int32_t sum = 0;
    for (TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) {
      sum += c->FixAllCellWidths(SnapValue);
    }
    return sum;
  }
  if (prop.Contains(paprIsTable) && IsRowPar(FParentPar)) {
    int32_t width = FixedOrLaidOut(this);
    // Snaps to the nearest multiple: 1437 with a step of 100 gives 1438 / 100, rounded to 14,
    // hence 1400.
    if (SnapValue > 0) width = RoundDiv(double(width + 1) / SnapValue) * SnapValue;
    // A cell that has no width yet is not pinned to 0.
    if (width <= 0) return 0;
    int32_t set = 0;
    if (AGet(ZqAT_COLWIDTH, set) && std::abs(set - width) <= 15 && SnapValue <= 0) return width;
    ADel(ZqAT_COLWIDTH_PC);
    ASet(ZqAT_COLWIDTH, width);
    return width;
  }
  return CellWidthTwips();
}

int32_t TParagraph::_FixAllCellWidths(int32_t SnapValue) {
  // Works on the group itself or the one around this paragraph and descends into nested groups.
  // The result is the widest table found; outside a group the call falls back to this paragraph
  // alone.
  TParagraph* group = FParagraphType == zqIsReportGroup ? this : ParentGroup();
  if (group == nullptr) return FixAllCellWidths(SnapValue);
  int32_t best = 0;
  for (TParagraph* c = group->FChildPar; c != nullptr; c = c->FNextPar) {
    if (c->FParagraphType == zqIsTable) best = std::max(best, c->FixAllCellWidths(SnapValue));
    if (c->FParagraphType == zqIsReportGroup)
      best = std::max(best, c->_FixAllCellWidths(SnapValue));
  }
  return best;
}

// ========================================================= rows, columns

void TParagraph::ASetColumn(int32_t ZqAT_Code, int32_t Value) {
  // Outside a table cell the attribute is simply set on the paragraph itself.
  if (!prop.Contains(paprIsTable) || !IsRowPar(FParentPar)) {
    ASet(ZqAT_Code, Value);
    return;
  }
  if (auto* tmpl = dynamic_cast<TParagraph*>(SourceTemplate()); tmpl != nullptr && tmpl != this) {
    // When the cell comes from a template paragraph, the column is changed there and the cells of
    // this table are not touched.
    tmpl->ASetColumn(ZqAT_Code, Value);
    return;
  }
  const int32_t col = ColNr();
  const int32_t cells = FParentPar->ChildrenCount();
  std::set<TZqTextStyle*> templates;
  for (TParagraph* row = FParentPar->FirstSibling(); row != nullptr; row = row->FNextPar) {
    if (!IsRowPar(row) || row->ChildrenCount() != cells) continue;
    TParagraph* c = row->GetChildren(col);
    if (c == nullptr) continue;
    c->ASet(ZqAT_Code, Value);
    // Templates that are not paragraphs, or belong to other cells of the column, are reached here.
    // The set keeps each from being written more than once.
    if (c->SourceTemplate() != nullptr && templates.insert(c->SourceTemplate()).second) {
      c->SourceTemplate()->ASet(ZqAT_Code, Value);
    }
  }
}

void TParagraph::ADelColumn(int32_t ZqAT_Code) {
  // Follows the same path as ASetColumn: the paragraph itself outside a cell, the column of the
  // template if there is one, else the matching cells of this table. Keep the two in step, so that
  // what one sets the other can remove.
  if (!prop.Contains(paprIsTable) || !IsRowPar(FParentPar)) {
    ADel(ZqAT_Code);
    return;
  }
  if (auto* tmpl = dynamic_cast<TParagraph*>(SourceTemplate()); tmpl != nullptr && tmpl != this) {
    tmpl->ADelColumn(ZqAT_Code);
    return;
  }
  const int32_t col = ColNr();
  const int32_t cells = FParentPar->ChildrenCount();
  std::set<TZqTextStyle*> templates;
  for (TParagraph* row = FParentPar->FirstSibling(); row != nullptr; row = row->FNextPar) {
    if (!IsRowPar(row) || row->ChildrenCount() != cells) continue;
    TParagraph* c = row->GetChildren(col);
    if (c == nullptr) continue;
    c->ADel(ZqAT_Code);
    if (c->SourceTemplate() != nullptr && templates.insert(c->SourceTemplate()).second) {
      c->SourceTemplate()->ADel(ZqAT_Code);
    }
  }
}

void TParagraph::ASetRow(int32_t ZqAT_Code, int32_t Value) {
  if (!prop.Contains(paprIsTable) || !IsRowPar(FParentPar)) {
    ASet(ZqAT_Code, Value);
    return;
  }
  // Reaches the cells of this row alone; neither the row paragraph nor the templates get the
  // value.
  for (TParagraph* c = FParentPar->FChildPar; c != nullptr; c = c->FNextPar) {
    c->ASet(ZqAT_Code, Value);
  }
}

// ============================================================== merging

void TParagraph::MergeCell(bool KeepMergedColumn) {
  // Joins the cell with its right neighbour. With KeepMergedColumn the neighbour stays as an empty
  // covered cell that SplitCell can free again; otherwise it is removed and its width is added to
  // the first cell.
  TParagraph* cell = Cell();
  if (cell == nullptr || !IsRowPar(cell->FParentPar)) return;
  TParagraph* second = cell->FNextPar;
  if (second == nullptr) return;

  TZqRTFDataCollectionBase* data = RTFDataCollection();
  const bool undo = UndoActive();
  // The whole row is recorded before recording is switched off, so the merge is one undo step and
  // its single changes are not recorded. The Restore object switches recording on again on every
  // way out, including the early return below.
  if (undo) cell->FParentPar->RecordUndo(zquReplaceParTotal, zqutAny);
  if (undo && data != nullptr) data->UndoDisable();
  struct Restore {
    TZqRTFDataCollectionBase* data;
    bool on;
    ~Restore() {
      if (on) data->UndoEnable();
    }
  } restore{data, undo && data != nullptr};

  auto cutChildren = [](TParagraph* p) {
    // Takes the children off as a chain that is still linked, so that it can be appended elsewhere
    // in one call. The parent is cleared because the chain belongs to no one until then.
    TParagraph* kids = p->FChildPar;
    p->FChildPar = nullptr;
    for (TParagraph* k = kids; k != nullptr; k = k->FNextPar) k->FParentPar = nullptr;
    return kids;
  };

  if (KeepMergedColumn) {
    cell->FIsWidth += second->FIsWidth;
    second->FIsWidth = 0;
    cell->prop.Include(paprColMergeFirst);
    cell->prop.Include(paprMustInit);
    second->prop.Include(paprColMerge);
    // If the neighbour had started a merge of its own, its covered cells now continue the merge of
    // the first cell.
    second->prop.Exclude(paprColMergeFirst);
    if (!IsEmptyCell(second)) {
      TParagraph* kids = cutChildren(second);
      if (second->CharCount > 0) {
        // CharCount belongs to the paragraph the call was made on, which can lie inside the cell.
        // If that is empty it takes the text; otherwise the text becomes a new paragraph, without
        // the flags that would mark it as a cell.
        if (CharCount == 0) {
          second->CopyText(this, 0);
        } else {
          auto* copy = new TParagraph(RTFProps(), RTFDataBlock());  // linked below
          copy->Assign(second, true);
          copy->SetName(second->Name());
          copy->prop = second->prop;
          copy->prop.Exclude(paprIsTable);
          copy->prop.Exclude(paprColMerge);
          copy->prop.Exclude(paprColMergeFirst);
          cell->AppendChild(copy);
        }
      }
      // Appended after the text, so the content keeps the order it had in the neighbour.
      if (kids != nullptr) cell->AppendChild(kids);
      second->ClearText(true);
    }
    return;
  }

  // Widths, percentage and merge count are all read now, because the neighbour may be deleted
  // further down.
  int32_t w1 = 0;
  const bool fixed1 = cell->AGet(ZqAT_COLWIDTH, w1);
  if (!fixed1) w1 = cell->CellWidthTwips();
  int32_t w2 = 0;
  const bool fixed2 = second->AGet(ZqAT_COLWIDTH, w2);
  if (!fixed2) w2 = second->CellWidthTwips();
  const bool noWidths = !fixed1 && !fixed2 && cell->FIsWidth == 0 && second->FIsWidth == 0;
  const int32_t pc2 = second->AGetDef(ZqAT_COLWIDTH_PC, 0);
  const int32_t merged2 = second->AGetDef(kMergeCountCode, 0);
  const int32_t jointWidth = cell->FIsWidth + second->FIsWidth;
  if (second->prop.Contains(paprCellIsSelected)) {
    cell->prop.Include(paprCellIsSelected);
    // The selection must not end in a paragraph that is about to go, so its end moves to the
    // remaining cell.
    if (TZqRTFDataCursor* cursor = Cursor(); cursor != nullptr && cursor->block_e_par == second) {
      cursor->block_e_par = cell;
      cursor->block_e_posinpar = 0;
    }
  }
  if (IsEmptyCell(second)) {
    second->DeleteParagraph();
  } else if (CharCount > 0 || second->HasChildren()) {
    // The children are cut off first, so they survive when the neighbour is freed after its text
    // has been copied.
    TParagraph* kids = cutChildren(second);
    second->UnlinkParagraph();
    second->ADel(ZqAT_COLWIDTH);
    second->ADel(ZqAT_COLWIDTH_PC);
    second->prop.Exclude(paprIsTable);
    if (second->CharCount == 0) {
      FreeChain(second);
    } else if (CharCount == 0) {
      second->CopyText(this, 0);
      FreeChain(second);
    } else {
      second->FIsWidth = jointWidth;
      second->prop.Include(paprMustInit);
      cell->AppendChild(second);
    }
    for (TParagraph* k = kids; k != nullptr; k = k->FNextPar) k->FIsWidth = jointWidth;
    if (kids != nullptr) cell->AppendChild(kids);
  } else {
    second->CopyText(this, 0);
    second->DeleteParagraph();
  }
  int32_t pc1 = 0;
  // Percentages are added when there is no width in twips to work with, fixed or laid out. In all
  // other cases the joint fixed width replaces them.
  if (noWidths && cell->AGet(ZqAT_COLWIDTH_PC, pc1)) {
    cell->ASet(ZqAT_COLWIDTH_PC, pc1 + pc2);
  } else {
    cell->ADel(ZqAT_COLWIDTH_PC);
    cell->ASet(ZqAT_COLWIDTH, w1 + w2);
  }
  // Adds one for the neighbour and whatever was merged into it before: a cell without a count that
  // takes in a neighbour with a count of 1 ends at 2.
  cell->ASet(kMergeCountCode, cell->AGetDef(kMergeCountCode, 0) + merged2 + 1);
  cell->FIsWidth = jointWidth;
  cell->prop.Include(paprMustInit);
}

TParagraph* TParagraph::SplitCell(int32_t posinpar, const TZqSplitCellMode& Mode) {
  TParagraph* cell = Cell();
  if (cell == nullptr || !IsRowPar(cell->FParentPar)) return nullptr;
  TParagraph* result = nullptr;
  auto newCellLike = [&](const TParagraph* model) {
    auto* c = new TParagraph(RTFProps(), RTFDataBlock());  // linked by the caller
    c->Assign(model, false);
    c->prop.Include(paprIsTable);
    return c;
  };
  // A merge is recognised by the covered cell that follows, not by the flag on the starting cell.
  const bool startsMerge = !cell->prop.Contains(paprColMerge) && cell->FNextPar != nullptr &&
                           cell->FNextPar->prop.Contains(paprColMerge);
  if (Mode.Contains(zqSplitCreateBefore)) {
    auto* c = new TParagraph(RTFProps(), RTFDataBlock());  // linked below
    c->prop.Include(paprIsTable);
    cell->SetPrevPar(c);
    result = c;
  } else if (!startsMerge) {
    if (Mode.Contains(zqOnlySplitMergedCells)) return nullptr;
    TParagraph* c = newCellLike(cell);
    c->prop.Include(paprMustInit);
    if (cell->prop.Contains(paprColMerge)) c->prop.Include(paprColMerge);
    if (cell->prop.Contains(paprIsSelected) || cell->prop.Contains(paprCellIsSelected)) {
      c->prop.Include(paprIsSelected);
      c->prop.Include(paprCellIsSelected);
      if (TZqRTFDataCursor* cursor = Cursor(); cursor != nullptr && cursor->block_e_par == cell) {
        cursor->block_e_par = c;
      }
    }
    int32_t v = 0;
    const int32_t code = cell->AGet(ZqAT_COLWIDTH_PC, v)
                             ? ZqAT_COLWIDTH_PC
                             : (cell->AGet(ZqAT_COLWIDTH, v) ? ZqAT_COLWIDTH : 0);
    if (code != 0) {
      // Halves the width that is set, with percentages first, and loses nothing on odd values:
      // 1001 becomes 500 and 501.
      cell->ASet(code, v / 2);
      c->ASet(code, v - v / 2);
    }
    c->FIsWidth = cell->FIsWidth / 2;
    // Subtracting the new cell leaves the odd pixel here: 101 is split into 51 and 50.
    cell->FIsWidth -= c->FIsWidth;
    cell->SetNextPar(c);
    result = c;
  } else {
    // The group holds at least two cells, since startsMerge requires a covered neighbour. That
    // makes group[1] below valid.
    std::vector<TParagraph*> group{cell};
    for (TParagraph* c = cell->FNextPar; c != nullptr && c->prop.Contains(paprColMerge);
         c = c->FNextPar) {
      group.push_back(c);
    }
    const int32_t i = static_cast<int32_t>(group.size());
    int32_t sumW = 0;
    int32_t sumPC = 0;
    for (TParagraph* c : group) {
      sumW += c->AGetDef(ZqAT_COLWIDTH, 0);
      sumPC += c->AGetDef(ZqAT_COLWIDTH_PC, 0);
    }
    int32_t code = 0;
    int32_t sum = 0;
    if (sumW > 0) {
      code = ZqAT_COLWIDTH;
      sum = sumW;
    } else if (sumPC > 0) {
      code = ZqAT_COLWIDTH_PC;
      sum = sumPC;
    }
    const int32_t laidOut = cell->FIsWidth / i;
    if (code != 0) {
      // The first cell takes the rounding rest, so the sum stays the same: 1000 over three cells
      // gives 334, 333 and 333.
      cell->ASet(code, sum - (sum / i) * (i - 1));
      if (code == ZqAT_COLWIDTH) cell->ADel(ZqAT_COLWIDTH_PC);
    }
    for (int32_t k = 1; k < i; ++k) {
      TParagraph* c = group[k];
      // Comes before the flags and widths are set, so that nothing taken over from the first cell
      // can replace them.
      c->Assign(cell, false);
      c->prop.Exclude(paprColMerge);
      c->prop.Exclude(paprColMergeFirst);
      if (code != 0) c->ASet(code, sum / i);
      if (code == ZqAT_COLWIDTH) c->ADel(ZqAT_COLWIDTH_PC);
      c->ADel(kMergeCountCode);
      c->FIsWidth = laidOut;
    }
    cell->FIsWidth -= laidOut * (i - 1);
    result = group[1];
    if (i >= 3 && !Mode.Contains(zqSplitDontBreakUpInGroups)) {
      // Three or more cells fall into two merged groups and not into single cells. With five, the
      // first group has two cells and the second, which starts at group[2], has three.
      const int32_t second = i / 2;  // place i div 2 + 1, counting the first cell as 1
      result = group[second];
      for (int32_t k = 1; k < i; ++k) {
        if (k != second) group[k]->prop.Include(paprColMerge);
      }
    }
    cell->prop.Exclude(paprColMergeFirst);
  }

  if (TZqRTFDataCursor* cursor = Cursor();
      cursor != nullptr && prop.Contains(paprHasDroppedMarker)) {
    // Done before the characters move, while posinpar still refers to the undivided text.
    cursor->MoveMarkers(this, result, posinpar);
    result->prop.Include(paprHasDroppedMarker);
  }
  if (posinpar >= 0 && posinpar < CharCount) {
    // The count is fixed before the loop because CharCount shrinks as characters leave. The source
    // position stays at posinpar for the same reason: the text behind it moves up. A negative
    // position, or one at the end, moves no text.
    const int32_t count = CharCount - posinpar;
    result->SetCapacity(result->CharCount + count);
    for (int32_t k = 0; k < count; ++k) MoveChar(posinpar, result, k);
    OptimizeObjectRefs();
    result->OptimizeObjectRefs();
    Optimize();
  }
  return result;
}

TParagraph* TParagraph::SplitTable(bool BeforeRow) {
  TParagraph* table = FParentPar;
  if (FParagraphType != zqIsTableRow || table == nullptr || table->FParagraphType != zqIsTable) {
    throw EZqParagraphError("SplitTable must be executed with row paragraphs");
  }
  auto* created = new TParagraph(RTFProps(), RTFDataBlock());  // linked below
  created->FParagraphType = zqIsTable;
  created->Assign(table, false);
  TZqCopyParModes modes{zqParCopyName, zqParCopyStyles};
  // There is no row above to split off, so the new table gets a copy of this row and is placed in
  // front. Neither table ends up without a row.
  if (BeforeRow && FPrevPar == nullptr) {
    created->AppendChild(CopySubtree(modes, false, 1));
    table->SetPrevPar(created);
    return created;
  }
  // The last row that stays in this table. With four rows and a split before the third, this is
  // the second, and rows three and four move.
  TParagraph* point = BeforeRow ? FPrevPar : this;
  table->SetNextPar(created);
  // Nothing follows the split point, so again a copied row fills the new table.
  if (point->FNextPar == nullptr) {
    created->AppendChild(point->CopySubtree(modes, false, 1));
    return created;
  }
  TParagraph* first = point->FNextPar;
  // The chain is cut in both directions and its rows lose their parent before the new table takes
  // them over as a whole.
  point->FNextPar = nullptr;
  first->FPrevPar = nullptr;
  for (TParagraph* r = first; r != nullptr; r = r->FNextPar) r->FParentPar = nullptr;
  created->AppendChild(first);
  return created;
}
