// Page geometry: preparing a page for layout (size, margins, label cells,
// columns), switching the number of columns within a page and balancing
// the columns of a set.
#include <algorithm>
#include <cmath>

#include "platform/rtl/sysmath.h"
#include "platform/rtl/types.h"
#include "source/model/ZqLabelDef.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqVirtPage.h"

namespace {

// Label lengths are validated when stored; the conversion still keeps any
// value inside the range of a page coordinate.
int32_t RoundLength(double value) {
  // Both bounds lie well inside the 32-bit range of about 2.1e9, so the cast is defined and even
  // the sum of two results still fits.
  constexpr double kLimit = 1e9;
  // A NaN compares false with both bounds, so the clamp would not catch it. Infinities also become
  // 0 here rather than the limit.
  if (!std::isfinite(value)) return 0;
  return static_cast<int32_t>(Round(std::clamp(value, -kLimit, kLimit)));
}

}  // namespace

// =================================================================== Init

void TZqVirtPage::Init(int32_t logPageNr, int32_t XPixelsPerInch, int32_t YPixelsPerInch,
                       int32_t WidthTW, int32_t HeightTW, int32_t marginleft, int32_t margintop,
                       int32_t marginright, int32_t marginbottom, int32_t& frmColumns_y,
                       int32_t ColCount, int32_t offx, int32_t colflags) {
  FOnePageRTFEngine = nullptr;
  FAllObjects.clear();
  FXPixelsPerInch = XPixelsPerInch;
  FYPixelsPerInch = YPixelsPerInch;
  // Cleared before any call that is handed this page and tested again ahead of the rectangle
  // setup. If it has been set by then, the rectangles and column set numbers stay as they were.
  _AbortInit = false;
  ClearRTFData({zqIsFootnote});

  TZqRTFDataCollectionBase* doc = Document();
  // Only body pages are cut into labels; headers, footers, footnotes and
  // text boxes keep the sizes they are laid out with.
  const TZqLabelDef* label = doc != nullptr && logPageNr > 0 ? doc->LabelDef() : nullptr;
  // An inactive definition is treated as none, so the code below needs only the null test.
  if (label != nullptr && !label->Active()) label = nullptr;
  // The number of label length units in one inch, so dividing by it gives inches. 5.08 cm become
  // 5.08 * 1440 / 2.54 = 2880 twips.
  const double unit = label != nullptr && label->UnitIsInch() ? 1.0 : 2.54;

  // An active label overrides the size, margins and column count passed in, and MeasurePage is not
  // called for it.
  if (label != nullptr) {
    auto twips = [unit](float v) { return RoundLength(v * 1440.0 / unit); };
    auto pixels = [unit](float v, int32_t res) { return RoundLength(v * res / unit); };
    FPageWidth = twips(label->SheetWidth());
    FPageHeight = twips(label->SheetHeight());
    FPageMarginLeft = twips(label->Left());
    FPageMarginRight = twips(label->Right());
    FPageMarginTop = twips(label->Top());
    FPageMarginBottom = twips(label->Bottom());
    // Pixels are taken from the label's own lengths, not from the twips above, so each value is
    // rounded only once.
    FWidth = pixels(label->SheetWidth(), XPixelsPerInch);
    FMarginLeft = pixels(label->Left(), XPixelsPerInch);
    FMarginRight = pixels(label->Right(), XPixelsPerInch);
    FHeight = pixels(label->SheetHeight(), YPixelsPerInch);
    FMarginTop = pixels(label->Top(), YPixelsPerInch);
    FMarginBottom = pixels(label->Bottom(), YPixelsPerInch);
  } else {
    if (logPageNr > 0 && doc != nullptr) {
      // Has to run before the assignments below, which store the page size and margins from these
      // same variables.
      doc->MeasurePage(this, logPageNr, WidthTW, HeightTW, marginleft, margintop, marginright,
                       marginbottom, ColCount, colflags);
    }
    FPageWidth = WidthTW;
    FPageHeight = HeightTW;
    FPageMarginLeft = marginleft;
    FPageMarginRight = marginright;
    FPageMarginTop = margintop;
    FPageMarginBottom = marginbottom;
    // 1440 twips make an inch: a width of 12240 twips at 96 pixels per inch gives 816 pixels.
    FWidth = MulDiv(WidthTW, XPixelsPerInch, 1440);
    FMarginLeft = MulDiv(marginleft, XPixelsPerInch, 1440);
    FMarginRight = MulDiv(marginright, XPixelsPerInch, 1440);
    FHeight = MulDiv(HeightTW, YPixelsPerInch, 1440);
    FMarginTop = MulDiv(margintop, YPixelsPerInch, 1440);
    FMarginBottom = MulDiv(marginbottom, YPixelsPerInch, 1440);
  }

  FMarginHeaderTop = 0;
  FreeImages();
  _LastCellNr = MaxInt;
  FLastPrintedYPos = 0;
  FLastPrintedXPos = 0;
  iLineResCount = 0;
  const int32_t textWidth = FWidth - FMarginLeft - FMarginRight;
  const int32_t textHeight = FHeight - FMarginTop - FMarginBottom;

  if (!_AbortInit) {
    ClearFreeRects();
    // A new pass numbers its column sets afresh: no line of an earlier
    // pass is left to refer to the old numbers.
    _Curr_Column_Set = 0;
    _Curr_Column_Set_Max = 0;
    _Curr_DisableBalanceForThisSet = 0;
    if (label != nullptr) {
      const int32_t cols = label->ColumnCount();
      const int32_t rows = label->RowCount();
      // Padding comes off both sides of a cell after the gaps between cells are deducted. For a
      // sheet 21 wide with margins of 1, two columns, a gap of 1 and padding 0.5, the cell width
      // is (21 - 1 - 1 - 1) / 2 - 1 = 8.
      const double padding = label->Padding();
      // A sheet never holds 0 columns or rows; should one come through,
      // it gets no cells rather than a division by zero.
      const double cellW =
          cols < 1 ? 0.0
                   : (static_cast<double>(label->SheetWidth()) - label->Left() - label->Right() -
                      (cols - 1) * static_cast<double>(label->Horizontal())) /
                             cols -
                         2 * padding;
      const double cellH =
          rows < 1 ? 0.0
                   : (static_cast<double>(label->SheetHeight()) - label->Top() - label->Bottom() -
                      (rows - 1) * static_cast<double>(label->Vertical())) /
                             rows -
                         2 * padding;
      // Label cells are no column set: with a count of 1 and set number 0, BalanceColumns leaves
      // such a page alone.
      _LastColumnCount = 1;
      if (cols >= 1 && rows >= 1 && cellW > 0 && cellH > 0) {
        // A caption takes a fifth of an inch at the top of each cell.
        const double caption = label->Caption().empty() ? 0.0 : unit / 5;
        const int32_t w = RoundLength(cellW * XPixelsPerInch / unit);
        // A caption taller than the cell leaves a height of 0, not a negative one.
        const int32_t h = std::max(0, RoundLength((cellH - caption) * YPixelsPerInch / unit));
        int32_t cell = 0;
        for (int32_t row = 1; row <= rows; ++row) {
          for (int32_t col = 1; col <= cols; ++col, ++cell) {
            // On the first page the cells before StartNr are left out, counted from 0 along each
            // row. With two columns and StartNr 3 the first rectangle is row 2, column 2. The loop
            // header still advances the cell number.
            if (logPageNr == 1 && cell < label->StartNr()) continue;
            // The index one past the end adds a rectangle, so skipped cells leave no empty entries
            // behind.
            TZqVirtPagePrintRect* rect = GetFreeRect(FreeRectCount());
            // Each position is worked out from the unrounded lengths, so rounding errors do not
            // add up across the sheet. With the numbers above, column 2 starts at (1 + 1 + 8) * 1
            // + 1 + 0.5 = 11.5.
            rect->x = RoundLength(((label->Horizontal() + 2 * padding + cellW) * (col - 1) +
                                   label->Left() + padding) *
                                  XPixelsPerInch / unit);
            rect->Y = RoundLength(((label->Vertical() + 2 * padding + cellH) * (row - 1) +
                                   label->Top() + padding + caption) *
                                  YPixelsPerInch / unit);
            rect->w = w;
            rect->h = h;
            rect->maxh = h;
            rect->maxhmax = h;
          }
        }
      }
    } else {
      int32_t n = ColCount;
      // A negative frmColumns_y forces a single column whatever ColCount asks for.
      if (n <= 0 || frmColumns_y < 0) n = 1;
      _LastColumnCount = n;
      if (n == 1) {
        // MaxInt stands for "no height limit", the same value SetHorzColumns hands back when it
        // gets no limit.
        frmColumns_y = MaxInt;
        TZqVirtPagePrintRect* rect = GetFreeRect(0);
        rect->x = FMarginLeft;
        rect->Y = FMarginTop;
        rect->w = textWidth;
        rect->maxh = textHeight;
        rect->maxhmax = textHeight;
      } else {
        // Counting up first makes 1 the lowest set number, which keeps 0 free to mean that no
        // column set is open.
        _Curr_Column_Set = ++_Curr_Column_Set_Max;
        const int32_t gap = MulDiv(offx, XPixelsPerInch, 1440);
        // n columns have n - 1 gaps between them. The division drops the remainder: 600 pixels
        // with three columns and gaps of 20 give 560 / 3 = 186 each.
        const int32_t columnWidth = (textWidth - (n - 1) * gap) / n;
        int32_t columnHeight = textHeight;
        if (frmColumns_y > 0 && frmColumns_y != MaxInt) {
          const int32_t limit = MulDiv(frmColumns_y, YPixelsPerInch, 1440);
          if (limit > textHeight) {
            // The columns go on over the next page with the rest.
            frmColumns_y = MulDiv(limit - textHeight, 1440, YPixelsPerInch);
          } else {
            // The column area ends on this page, so nothing is carried over and the space below it
            // becomes a full-width rectangle.
            frmColumns_y = 0;
            columnHeight = limit;
          }
        }
        for (int32_t k = 1; k <= n; ++k) {
          TZqVirtPagePrintRect* rect = GetFreeRect(k - 1);
          rect->x = FMarginLeft + (k - 1) * (columnWidth + gap);
          rect->Y = FMarginTop;
          rect->w = columnWidth;
          rect->maxh = columnHeight;
          rect->maxhmax = columnHeight;
          // BalanceColumns finds the set again by this unbroken numbering from 1 to n.
          rect->IsColumn = k;
          rect->columnflags = colflags;
        }
        if (columnHeight < textHeight) {
          // Takes the text that follows the columns, over the whole text width. It comes after the
          // columns in the list, so the last rectangle is not always a column.
          TZqVirtPagePrintRect* rest = GetFreeRect(n);
          rest->x = FMarginLeft;
          rest->Y = FMarginTop + columnHeight;
          rest->w = textWidth;
          rest->maxh = textHeight - columnHeight;
          rest->maxhmax = rest->maxh;
          rest->Flags = 1;
        }
      }
    }
  }
  Fmaxy_on_page_possible = textHeight;
  Fmaxy_on_page = 0;
}

// ================================================================ columns

int32_t TZqVirtPage::SetHorzColumns(int32_t Y, int32_t ColumnCount, int32_t xoff, int32_t MaxHTw,
                                    int32_t& frmColumns_y_rest, int32_t Flags) {
  // A count of zero or less means one column, which is how a caller gets back to full width.
  const int32_t n = ColumnCount <= 0 ? 1 : ColumnCount;
  // With an unchanged count nothing is touched, not even frmColumns_y_rest. Otherwise the result
  // is the index of the first new rectangle.
  if (n == _LastColumnCount) return -1;
  int32_t y = Y;
  if (FreeRectCount() == 1) {
    const TZqVirtPagePrintRect* only = GetFreeRect(0);
    // With a single rectangle the limit becomes its lower edge, measured from the same origin as
    // y, so that subtracting y gives the room below.
    Fmaxy_on_page_possible = only->Y + only->maxhmax;
  }
  // Closes a rectangle at the given edge by making its three heights agree. An edge above its top
  // gives height 0.
  auto endAt = [](TZqVirtPagePrintRect* rect, int32_t bottom) {
    rect->h = rect->maxh = rect->maxhmax = std::max(0, bottom - rect->Y);
  };
  if (_Curr_Column_Set != 0) {
    // The new rectangles must start below whatever was printed last, or they would overlap text of
    // the set being closed.
    y = std::max(y, FLastPrintedYPos);
    for (int32_t i = FreeRectCount() - 1, left = _LastColumnCount; i >= 0 && left > 0;
         --i, --left) {
      endAt(GetFreeRect(i), y);
    }
  }
  // The rectangles that reach below y end there; those without any text
  // make room for the new ones.
  int32_t stop = FreeRectCount();
  bool anyText = false;
  for (int32_t i = FreeRectCount() - 1; i >= 0; --i) {
    TZqVirtPagePrintRect* rect = GetFreeRect(i);
    // Rectangles that ended above y are finished, and the walk back stops there.
    if (rect->Y + rect->maxhmax < y) break;
    stop = i;
    if (rect->LineCount > 0) anyText = true;
    endAt(rect, y);
    // Column 1 or a full-width rectangle completes the group beside y; anything earlier belongs to
    // text above it.
    if (rect->IsColumn < 2) break;
  }
  // One rectangle with text keeps the whole group, because lines refer to their rectangle by
  // index.
  if (!anyText) SetFreeRectCount(stop);

  const int32_t avail = Fmaxy_on_page_possible - y;
  const int32_t gap = MulDiv(xoff, FXPixelsPerInch, 1440);
  const int32_t textWidth = FWidth - FMarginLeft - FMarginRight;
  const int32_t columnWidth = (textWidth - (n - 1) * gap) / n;
  // The pixels left over go one each to the first columns; the gaps are
  // not part of them.
  const int32_t rest = textWidth - (n - 1) * gap - n * columnWidth;

  // MaxInt and values of zero or less both mean that the columns may use all the room available.
  const int32_t limit = MaxHTw == MaxInt ? 0 : MulDiv(MaxHTw, FYPixelsPerInch, 1440);
  const int32_t columnHeight = limit > 0 && limit < avail ? limit : avail;
  // With a limit of 500 pixels and 300 available at 96 per inch, 200 pixels or 3000 twips are
  // still to come. A limit that fits gives 0.
  frmColumns_y_rest = limit <= 0 ? MaxInt : MulDiv(limit - columnHeight, 1440, FYPixelsPerInch);

  _Curr_Column_Set = n == 1 ? 0 : ++_Curr_Column_Set_Max;
  const int32_t first = FreeRectCount();
  int32_t x = FMarginLeft;
  for (int32_t k = 1; k <= n; ++k) {
    TZqVirtPagePrintRect* rect = GetFreeRect(FreeRectCount());
    rect->IsColumn = n == 1 ? 0 : k;
    rect->columnflags = n == 1 ? 0 : Flags;
    rect->x = x;
    // 600 pixels with four columns and gaps of 10 leave 570: the widths are 143, 143, 142 and 142,
    // which together with the gaps fill the 600 exactly.
    rect->w = columnWidth + (k <= rest ? 1 : 0);
    rect->Y = y;
    rect->h = 0;
    rect->maxh = rect->maxhmax = columnHeight;
    x += rect->w + gap;
  }
  _LastColumnCount = n;
  // A strip of half an inch or less under the columns gets no rectangle of its own.
  if (limit > 0 && columnHeight + FYPixelsPerInch / 2 < avail) {
    TZqVirtPagePrintRect* below = GetFreeRect(FreeRectCount());
    below->Flags = 1;
    below->IsColumn = 0;
    below->x = FMarginLeft;
    below->w = textWidth;
    below->Y = y + columnHeight;
    below->maxh = below->maxhmax = avail - columnHeight;
  }
  return first;
}

// Adds up the lines of all columns of the set as if they stood in one long column. Lines with
// table_col 2 or more are left out, so that cells standing side by side do not each add their
// height.
int32_t TZqVirtPage::GetColumnHeight(int32_t ColumnSet) const {
  int32_t height = 0;
  for (int32_t i = 0; i < iLineResCount; ++i) {
    const TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
    if (line.column_set == ColumnSet && line.table_col < 2 &&
        (line.lineflags & ZqLineFlagStructure) == 0) {
      height += line.h;
    }
  }
  return height;
}

// Spreads the lines of the current set so that its columns end at about the same height. It finds
// the rectangles, tries the new arrangement without changing anything, then applies it, sets y to
// the new lower end and returns the height used. The early returns of 0 leave y, lines and
// rectangles as they were.
int32_t TZqVirtPage::BalanceColumns(int32_t& y, bool end_of_page) {
  (void)end_of_page;
  const TZqRTFDataCollectionBase* doc = Document();
  if ((defcolmode & 1) != 0) return 0;
  if (doc != nullptr && (doc->FormatOptions() & zqDisableBalancedColumns) != 0) return 0;
  if (_Curr_Column_Set == 0 || _Curr_Column_Set == _Curr_DisableBalanceForThisSet) return 0;
  const int32_t n = _LastColumnCount;
  if (n < 2 || FreeRectCount() < n) return 0;
  // The rectangles of the current set: the last run numbered 1..n.
  int32_t first = -1;
  // Searches from the back because a full-width rectangle may follow the columns. The lower bound
  // on i keeps the start of the run from going negative.
  for (int32_t i = FreeRectCount() - 1; i >= n - 1 && first < 0; --i) {
    if (GetFreeRect(i)->IsColumn != n) continue;
    bool run = true;
    for (int32_t k = 0; k < n && run; ++k) run = GetFreeRect(i - n + 1 + k)->IsColumn == k + 1;
    if (run) first = i - n + 1;
  }
  if (first < 0) return 0;
  const int32_t target = GetColumnHeight(_Curr_Column_Set) / n;
  const TZqRTFProps* props = doc != nullptr ? doc->RTFProps() : nullptr;
  const int32_t yres =
      props != nullptr && props->YPixelsPerInch() > 0 ? props->YPixelsPerInch() : FYPixelsPerInch;
  // Balancing is worth it only if the last column has more than half an inch of room beyond an
  // equal share.
  if (GetFreeRect(first + n - 1)->maxh - target <= yres / 2) return 0;

  const int32_t a = GetFreeRect(first)->Y;
  const auto set = static_cast<uint16_t>(_Curr_Column_Set);
  auto inSet = [&](const TZqVirtPageImageLineRef& line) {
    return line.column_set == set && line.rectset_nr >= first && line.rectset_nr < first + n;
  };
  // Where each former column starts within one long column.
  std::vector<int32_t> extent(static_cast<size_t>(n), 0);
  for (int32_t i = 0; i < iLineResCount; ++i) {
    const TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
    if (!inSet(line)) continue;
    const int32_t k = line.rectset_nr - first;
    const int32_t bottom = line.Y - GetFreeRect(line.rectset_nr)->Y + line.h + line.extrah;
    // The maximum is used, not a sum, because lines of neighbouring table cells share the same
    // height range.
    extent[static_cast<size_t>(k)] = std::max(extent[static_cast<size_t>(k)], bottom);
  }
  std::vector<int32_t> startOf(static_cast<size_t>(n), 0);
  for (int32_t k = 1; k < n; ++k) {
    // Columns filled to 500, 300 and 0 start at 0, 500 and 800 in the long column.
    startOf[static_cast<size_t>(k)] =
        startOf[static_cast<size_t>(k - 1)] + extent[static_cast<size_t>(k - 1)];
  }

  const int32_t spacing = yres / 20;
  // The lines move only where every column then ends within the room of
  // the set: a set whose first column holds more than its share (a wide
  // table, a long unbreakable line) would otherwise push its last column
  // past the bottom of the page, over the footer.
  int32_t bottom = MaxInt;
  for (int32_t k = 0; k < n; ++k) {
    const TZqVirtPagePrintRect* rect = GetFreeRect(first + k);
    bottom = std::min(bottom, rect->Y + rect->maxh);
  }
  int32_t g = a;
  // Both passes run the same arithmetic, and only the second writes. Each line's old position is
  // read before it is overwritten, and the tops of the rectangles do not change, so the second
  // pass gets the results of the first.
  for (const bool apply : {false, true}) {
    int32_t column = 0;
    int32_t base = 0;
    bool hasPrevious = false;
    int32_t previousEnd = 0;
    g = a;
    for (int32_t i = 0; i < iLineResCount; ++i) {
      TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
      if (!inSet(line)) continue;
      TZqVirtPagePrintRect* from = GetFreeRect(line.rectset_nr);
      const int32_t along =
          line.Y - from->Y + startOf[static_cast<size_t>(line.rectset_nr - first)];
      // The line that crosses the target stays, and the next one opens a new column. With a = 100
      // and a target of 200, a previous end of 304 moves on. The last column takes all that
      // remains, however long.
      if (hasPrevious && previousEnd > a + target && column < n - 1) {
        ++column;
        // The line that opens a column becomes its zero point and so lands at the column's top.
        base = along;
        hasPrevious = false;
      }
      TZqVirtPagePrintRect* to = GetFreeRect(first + column);
      const int32_t newY = to->Y + (along - base);
      if (apply) {
        line.x = to->x + (line.x - from->x);
        line.Y = newY;
        // The counts follow the lines, since SetHorzColumns relies on them to tell empty
        // rectangles from used ones.
        --from->LineCount;
        ++to->LineCount;
        line.rectset_nr = static_cast<uint16_t>(first + column);
      }
      previousEnd = newY + line.h + line.extrah + spacing;
      hasPrevious = true;
      g = std::max(g, newY + line.h);
    }
    if (!apply && g > bottom) return 0;
  }
  for (int32_t k = 0; k < n; ++k) {
    TZqVirtPagePrintRect* rect = GetFreeRect(first + k);
    // The columns close at the common lower end, so no more text fits into them; maxhmax keeps its
    // value.
    rect->h = rect->maxh = std::max(0, g - rect->Y);
  }
  // Without this, SetHorzColumns would start the next rectangles at the old, lower position and
  // leave a hole under the balanced columns.
  if (FLastPrintedYPos > g) FLastPrintedYPos = g;
  y = g;
  return g - a;
}
