// Paragraph and cell borders of one line: which sides are drawn, in which
// style, and how their ends meet. Neighbouring paragraphs with equal
// borders share one box, neighbouring cells share one line, a row or a
// paragraph that goes on over a page break stays open, and tables without
// borders may show a light grid.
#include <algorithm>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatformBorders.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursorKinds.h"
#include "source/model/ZqTableDirection.h"
#include "source/model/ZqTextStyle.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqPagePainter.h"

namespace {

// Two entry steps fetch a border description and hand it to DrawLineBorders, which does the
// drawing for paragraphs and cells alike. It works in stages: drop or add sides by looking at the
// neighbours, the page end and the view options, settle which corners join, shrink the box by the
// paragraph's spacing, and then draw top, left, right and bottom. The set of sides is the shared
// state of all stages, so a later stage sees what an earlier one removed. The row step must mark
// the last cell's line first, because the page-end decision reads that mark.
constexpr uint32_t kLineContinued = 0x8000;
constexpr uint32_t kLineAtLastCell = 0x10000;
constexpr uint32_t kLineContinuedOpenTop = 0x100000;

// Bits of ZqAT_BorderFlags. A paragraph with all four sides has 1 + 2 + 4 + 8 = 15, and whole
// values are compared when two paragraphs are tested for a shared box.
constexpr int32_t kFlagLeft = 1, kFlagTop = 2, kFlagBottom = 8;  // right is 4
constexpr int32_t kFlagBox = 0x200, kFlagIgnored = 0x400, kFlagGroup = 0x400000;

bool IsTextBoxPar(const TParagraph* par) {
  return par != nullptr && par->ParagraphType() == zqIsTextBoxPar;
}

// A side's line joins its neighbours at the corners when it is a real,
// solid kind of line (not none, hairline, dotted or dashed).
bool JoinsAtCorners(int32_t lineType) {
  // Type 2 therefore joins, while 0, 1, 5, 6 and 7 do not.
  return lineType > 1 && lineType != 5 && lineType != 6 && lineType != 7;
}

int32_t ParLineType(TParagraph* par, int code) {
  // The side's own type wins. Without one the type common to all sides is taken, and 0 if that is
  // absent too, which JoinsAtCorners treats as no join.
  return par->AGetDefOrStyle(code, par->AGetDefOrStyle(ZqAT_BorderType, 0));
}

}  // namespace

// For a paragraph, aPar and aLin name the line being drawn; for a cell the caller may pass a null
// aPar, and the cell is then taken from LineData.Par. aLineRect gives the position and size,
// LineData the flags and the owner. The sides in aBorder are changed on the way, so a caller needs
// a fresh border for each call.
void TZqRTFEnginePaint::DrawLineBorders(TCanvas* DestCanvas, TParagraph* aPar, int32_t aLin,
                                        TBorder& aBorder,
                                        const TZqVirtPageImageLineRef& aLineRect,
                                        TZqVirtPageImageLineRef& LineData,
                                        const TZqPaintModes& PaintMode, bool bPaintInGrayMode,
                                        TZqVirtPage* rtfpage, int32_t xoff, int32_t yoff,
                                        bool IsCell) {
  if (DestCanvas == nullptr || rtfpage == nullptr) return;
  bool endLeft = false, endTop = false, endRight = false, endBottom = false;
  // A call with a null aPar also ends here while a filter paragraph is set, so cells from
  // DrawRowBorders are not drawn then.
  if (_FilterPar != nullptr && _FilterPar != aPar) return;
  if (aPar != nullptr && aPar->Hidden()) return;

  TOneBorderTypes& sides = aBorder.LineType;
  TParagraph* linePar = LineData.Par;
  const bool onDesk = PaintMode.Contains(zqpInPaintDesktop);
  const bool deskDraft = onDesk && FLayoutMode < zqlayPageGap;
  // Either the mark set by DrawRowBorders or the position decides. The height here leaves out
  // extrah, unlike fullH below.
  const bool atPageEnd = (LineData.lineflags & kLineAtLastCell) != 0 ||
                         aLineRect.Y + aLineRect.h >= rtfpage->FLastPrintedYPos;
  const bool continued = (LineData.lineflags & kLineContinued) != 0;
  const int32_t fullH = aLineRect.h + aLineRect.extrah;
  const bool keepOpen = FViewOptions.Contains(zqHideParBordersBeforAndAfterPageBreaks);

  // When set, the function returns before the bottom side, so neither a border nor a grid line
  // closes the box. The other three sides are still drawn at full height.
  bool openBottom = false;
  if (deskDraft && !IsTextBoxPar(linePar) && aLineRect.Y + fullH > _thisPageMaxHeight &&
      !rtfpage->IsLastPage()) {
    if (!IsCell) {
      openBottom = true;
    } else {
      TParagraph* row = linePar != nullptr ? linePar->ParentRow() : nullptr;
      // Only the last row of its parent, or a cell without a row, stays open here. Rows with a
      // successor are settled by the comparison with the cell below.
      openBottom = row == nullptr || row->NextPar() == nullptr;
    }
  }

  auto on = [&](TOneBorderType side) { return sides.Contains(side); };
  auto setSide = [&](TOneBorderType side, bool value) {
    if (value) {
      sides.Include(side);
    } else {
      sides.Exclude(side);
    }
  };

  if (IsCell) {
    TParagraph* cell = linePar;
    // With a null aPar all four ends start as true. The later steps only take ends away where a
    // neighbour draws the line.
    endLeft = aPar == nullptr || aPar->prev() == nullptr;
    endTop = aPar == nullptr || aLin == 0;
    endRight = aPar == nullptr || aPar->NextPar() == nullptr;
    endBottom = aPar == nullptr ||
                (aLin >= aPar->LineCount() - 1 && !aPar->prop.Contains(paprRowMergeFirst));
    // One vertical line between equal cells, drawn by the right one (in a
    // right-to-left row the cell before).
    if (cell != nullptr && on(BlRight)) {
      TParagraph* next = ZqCellRightOnPage(cell);
      if (next != nullptr && (next->AGetDef(ZqAT_BorderFlags, 0) & kFlagLeft) != 0 &&
          next->AGetBorderWidth(BlLeft) == BorderWidthAsRead(aBorder.BorderWidth[BlRight]) &&
          next->AGetBorderType(BlLeft) == aBorder.BorderType[BlRight] &&
          next->AGetBorderColor(BlLeft) == aBorder.BorderColor[BlRight] &&
          aBorder.BorderType[BLBottom] != 4) {
        // The end goes with the side, since this cell has no right line left to meet at the
        // corner. A bottom line of type 4 prevents the sharing, and both cells then keep their
        // vertical lines.
        setSide(BlRight, false);
        endRight = false;
      }
    }
    // A row that ends the page closes it when the next row starts with a
    // top line.
    if (cell != nullptr && !on(BLBottom) && atPageEnd && !deskDraft) {
      TParagraph* below = cell->RowDown();
      if (below != nullptr && (below->AGetDef(ZqAT_BorderFlags, 0) & kFlagTop) != 0) {
        setSide(BLBottom, true);
        endBottom = false;
      }
    }
    // One horizontal line between equal cells, drawn by the lower one. The
    // neighbour's width is read by the store, so this cell's is compared in
    // the same reading: a hairline under a row meets the same hairline
    // above the next row and is drawn once.
    TParagraph* row = cell != nullptr ? cell->ParentRow() : nullptr;
    const bool headOrFoot = row != nullptr && (row->prop.Contains(paprIsHeader) ||
                                               row->prop.Contains(paprIsFooter));
    if (cell != nullptr && endBottom && !headOrFoot && (!atPageEnd || deskDraft)) {
      // This switch selects both the way to the cell below and how strict the comparison is: when
      // on, the line types must match too, be above 0, and the lower cell must not carry
      // paprRowMerge.
      const bool compareType = _Zq6RowBrdFunct;
      TParagraph* below = compareType ? cell->RowDownXLog() : cell->RowDown();
      bool differ =
          below == nullptr || below->IsWidth() != cell->IsWidth() ||
          BorderWidthAsRead(aBorder.BorderWidth[BLBottom]) != below->AGetBorderWidth(BlTop) ||
          aBorder.BorderColor[BLBottom] != below->AGetBorderColor(BlTop) ||
          (below->AGetDef(ZqAT_BorderFlags, 0) & kFlagTop) == 0;
      if (!differ && compareType) {
        differ = below->AGetBorderType(BlTop) != aBorder.BorderType[BLBottom] ||
                 aBorder.BorderType[BLBottom] <= 0 || below->prop.Contains(paprRowMerge);
      }
      if (differ) {
        // A vertically merged cell with nothing below it takes its bottom line from the last cell
        // of its span, because the lower edge of the merged area belongs to that cell.
        if (below == nullptr && cell->prop.Contains(paprRowMergeFirst)) {
          TParagraph* last = cell->EndSpanV();
          if (last != nullptr && (last->AGetDef(ZqAT_BorderFlags, 0) & kFlagBottom) != 0) {
            setSide(BLBottom, true);
            endBottom = true;
          }
        }
      } else if (below->pagenr == rtfpage->FRTFPageNr) {
        // The lower cell is on the same page and will draw the common line. openBottom also keeps
        // the grid from putting a light line there.
        setSide(BLBottom, false);
        endBottom = false;
        openBottom = true;
      } else if (endBottom) {
        // The matching cell is on another page and cannot close this one, so the line is drawn
        // here, even if a caller had already taken it out.
        setSide(BLBottom, true);
      }
    }
    if (continued && (LineData.lineflags & kLineContinuedOpenTop) != 0 && deskDraft) {
      setSide(BlTop, false);
    }
  } else if (aPar != nullptr) {
    const int32_t flags = aPar->AGetDefOrStyle(ZqAT_BorderFlags, 0);
    const bool lastLine = aLin >= aPar->LineCount() - 1;
    // At the page end the bottom is not handed to the next paragraph, so the box closes there.
    // With keepOpen the sharing goes on across the break.
    if (!IsTextBoxPar(linePar) && (!atPageEnd || keepOpen)) {
      TParagraph* next = aPar->NextPar();
      if (!lastLine) {
        setSide(BLBottom, false);
      } else if ((flags & kFlagGroup) != 0) {
        // Members of a group are recognised by their base style alone; the neighbour's border
        // flags are not compared.
        if (next != nullptr && next->BaseStyleNr() == aPar->BaseStyleNr()) {
          setSide(BLBottom, false);
        }
      } else if ((flags & (kFlagBox | kFlagIgnored)) == 0 && !aPar->prop.Contains(paprIsTable)) {
        if (next != nullptr && (next->AGetDef(ZqAT_BorderFlags, 0) & ~kFlagIgnored) == flags) {
          setSide(BLBottom, false);
        }
      }
    }
    if ((!continued || keepOpen) && !IsTextBoxPar(linePar)) {
      TParagraph* before = aPar->prev();
      if ((flags & kFlagGroup) != 0) {
        if (before != nullptr && before->BaseStyleNr() == aPar->BaseStyleNr()) {
          setSide(BlTop, false);
        }
      } else if (aLin > 0) {
        setSide(BlTop, false);
      } else if (!aPar->prop.Contains(paprIsTable) && before != nullptr) {
        const int32_t beforeFlags = before->AGetDefOrStyle(ZqAT_BorderFlags, 0);
        // The ignored bit does not count as a difference: with 15 before and 0x40F here, 0x40F
        // without 0x400 is 15, so the two match and the top line is dropped.
        if ((beforeFlags & kFlagBox) == 0 && beforeFlags == (flags & ~kFlagIgnored)) {
          setSide(BlTop, false);
        }
      }
    } else if (continued && !keepOpen && deskDraft && aLineRect.LineNr > 0) {
      setSide(BlTop, false);
    }
    endLeft = JoinsAtCorners(ParLineType(aPar, ZqAT_BorderTypeL));
    endRight = JoinsAtCorners(ParLineType(aPar, ZqAT_BorderTypeR));
    // The top and bottom ends count only on the lines that really carry these sides, the first and
    // the last. Middle lines join nothing above or below.
    endTop = JoinsAtCorners(ParLineType(aPar, ZqAT_BorderTypeT)) && aLineRect.LineNr == 0 &&
             on(BlTop);
    endBottom = JoinsAtCorners(ParLineType(aPar, ZqAT_BorderTypeB)) && lastLine && on(BLBottom);
  }

  const TColor defaultColor = bPaintInGrayMode ? clGray : clBlack;
  auto colorOf = [&](TOneBorderType side) {
    const int32_t index = aBorder.BorderColor[side];
    // Index 0 means that no colour is set, which gives black, or gray in gray mode.
    return index == 0 ? defaultColor : PaletteColor(index, defaultColor);
  };
  const bool isTableCell = linePar != nullptr && linePar->prop.Contains(paprIsTable);
  const bool grid = PaintMode.Contains(zqpShowGridlines) && isTableCell;
  if (isTableCell) {
    const bool hide = onDesk ? (FHideTableBorders == zqHideOnScreen ||
                                FHideTableBorders == zqHideAlways)
                             : (FHideTableBorders == zqHideOnPrinter ||
                                FHideTableBorders == zqHideAlways);
    if (hide) {
      // Hiding clears the four sides but not BlEnabled or the grid, so a table with hidden borders
      // can still show its light lines.
      for (TOneBorderType side : {BlLeft, BlTop, BlRight, BLBottom}) setSide(side, false);
    }
  }
  if (!IsCell && aPar != nullptr) {
    // This final cut holds for all paragraph cases above: a group's second line, for example, may
    // arrive here with its top still set if the paragraph before has another style.
    if (aLin > 0) setSide(BlTop, false);
    if (aLin < aPar->LineCount() - 1) setSide(BLBottom, false);
  }
  if (linePar != nullptr && IsTextBoxPar(linePar->prev())) setSide(BlTop, false);
  // Sides may have been removed since the ends were worked out. An end without its side would make
  // the neighbouring lines join a line that is not there.
  if (!on(BlLeft)) endLeft = false;
  if (!on(BlTop)) endTop = false;
  if (!on(BlRight)) endRight = false;
  if (!on(BLBottom)) endBottom = false;
  if (!grid && !on(BlEnabled)) return;

  int32_t x = xoff + aLineRect.x, y = yoff + aLineRect.Y, w = aLineRect.w;
  const int32_t xres = rtfpage->FXPixelsPerInch, yres = rtfpage->FYPixelsPerInch;
  // A paragraph's box holds its text: the space before its first line and
  // after its last lie outside the top and bottom lines.
  int32_t boxH = fullH;
  // Space is cut off only beside a line that is drawn. Where two paragraphs share a box, the side
  // lines thus run on through the space between them without a gap.
  if (!IsCell && aPar != nullptr && (on(BlTop) || on(BLBottom))) {
    int32_t before = 0, after = 0, between = 0, percent = 0;
    aPar->AGetSpacing(yres, before, after, between, percent);
    // The flags of the paragraph and of its style are combined, so contextual spacing set in the
    // style applies even if the paragraph does not set it.
    const int32_t flags = aPar->AGetDef(ZqAT_ParFlags, 0) |
                          (aPar->BaseStyleNr() != 0 && aPar->ABaseStyle() != nullptr
                               ? aPar->ABaseStyle()->AGetDefInherited(ZqAT_ParFlags, 0)
                               : 0);
    // Contextual spacing leaves out the space beside a paragraph of the
    // same style.
    auto sameStyle = [aPar](TParagraph* other) {
      return other != nullptr && other->ParagraphType() == zqIsSTDPar &&
             !other->prop.Contains(paprIsTable) && other->BaseStyleNr() == aPar->BaseStyleNr();
    };
    if ((flags & kZqParFlagContextualSpace) != 0) {
      if (sameStyle(aPar->PrevPar())) before = 0;
      if (sameStyle(aPar->NextPar())) after = 0;
    }
    // With a height of 40, 10 before and 6 after, y moves down by 10 and the height becomes 30,
    // then 24. A space that would use up the whole height is ignored.
    if (on(BlTop) && aLin == 0 && before > 0 && before < boxH) {
      y += before;
      boxH -= before;
    }
    if (on(BLBottom) && aLin >= aPar->LineCount() - 1 && after > 0 && after < boxH) boxH -= after;
  }
  TCanvas& canvas = *DestCanvas;
  // Each side gets all four ends, because how it is cut at a corner depends on whether the
  // adjoining side is there.
  auto drawSide = [&](TOneBorderType side, int32_t sideCode, bool keepLeft, bool keepRight) {
    DrawBorderLine(canvas, false, aBorder.BorderType[side], aBorder.BorderWidth[side], xres, yres,
                   colorOf(side), x, y, w, boxH, sideCode, endLeft, endTop, endRight, endBottom,
                   keepLeft, keepRight);
  };
  auto gridLine = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    TPen& pen = canvas.Pen();
    pen.SetWidth(0);
    pen.SetColor(ColorGridLines);
    pen.SetStyle(psSolid);
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  };
  const bool sidesEnabled = on(BlEnabled);
  if (sidesEnabled && on(BlTop)) {
    drawSide(BlTop, ZqBorderSideTop, false, false);
  } else if (grid && (continued || linePar != nullptr)) {
    gridLine(x, y, x + w, y);
  }
  if (sidesEnabled && on(BlLeft)) {
    drawSide(BlLeft, ZqBorderSideLeft, false, false);
  } else if (grid) {
    gridLine(x, y, x, y + boxH);
  }
  if (sidesEnabled && on(BlRight)) {
    drawSide(BlRight, ZqBorderSideRight, false, false);
  } else if (grid) {
    TParagraph* next = linePar != nullptr ? ZqCellRightOnPage(linePar) : nullptr;
    // A neighbour carrying paprRowMerge suppresses the grid line between the two cells; without a
    // neighbour the line closes the row.
    if (next == nullptr || !next->prop.Contains(paprRowMerge)) gridLine(x + w, y, x + w, y + boxH);
  }
  if (openBottom) return;
  if (sidesEnabled && on(BLBottom)) {
    const int32_t type = aBorder.BorderType[BLBottom];
    const bool compound = type == 2 || type == 4;
    auto plain = [](int32_t t) { return t != 2 && t != 4; };
    // Types 2 and 4 get special treatment at the lower corners: with a bottom of type 2, a left of
    // type 1 and a right of type 4, the keep flag is true on the left and false on the right.
    drawSide(BLBottom, ZqBorderSideBottom,
             compound && plain(aBorder.BorderType[BlLeft]),
             compound && plain(aBorder.BorderType[BlRight]));
  } else if (grid) {
    gridLine(x, y + boxH, x + w, y + boxH);
  }
}

namespace ZqPaintSteps {

// The paragraph's own borders for the current line of the line painter.
void DrawParagraphBorders(TZqPagePainter& p, TParagraph* par) {
  if (par == nullptr || p.PaintMode.Contains(zqpNoParLines)) return;
  TBorder border;
  par->AGetBorder(border, false, true, true);
  // A paragraph without sides still goes on when gridlines are shown, as the grid is drawn by the
  // same function.
  if (!border.LineType.Contains(BlLeft) && !border.LineType.Contains(BlTop) &&
      !border.LineType.Contains(BlRight) && !border.LineType.Contains(BLBottom) &&
      !p.PaintMode.Contains(zqpShowGridlines)) {
    return;
  }
  // The box lies where the paragraph's background lies: inside the left
  // and right indents of its group of bordered paragraphs.
  p.E.DrawLineBorders(p.DestCanvas, par, p.Line.LineNr, border, p.BgLine, p.Line, p.PaintMode,
                      p.E.fbPaintInGray, p.rtfpage, 0, 0, false);
}

// The borders of the cell of the current row line of the border pass.
void DrawRowBorders(TZqPagePainter& p) {
  if (p.PaintMode.Contains(zqpNoParLines)) return;
  TZqVirtPageImageLineRef& line = p.Line;
  // The painted range grows for every line that gets this far, before the tests for a cell, so
  // lines without a cell count as well.
  p.PaintedTop = std::min(p.PaintedTop, line.Y);
  p.PaintedBottom = std::max(p.PaintedBottom, line.Y + line.h + p.ScreenPixelY);
  TParagraph* cell = line.Par;
  if ((line.lineflags & ZqLineOfCell) == 0 || cell == nullptr) return;
  // The mark stays in the line's flags and must be set before both the test below and
  // DrawLineBorders, which read it as the page end.
  if (p.BorderLineIndex >= p.rtfpage->_LastCellNr) line.lineflags |= kLineAtLastCell;
  TBorder border;
  cell->AGetBorder(border, true, true, true);
  if (border.LineType.Contains(BLBottom) && (line.lineflags & kLineAtLastCell) == 0 &&
      cell->prop.Contains(paprIsTable)) {
    TParagraph* below = cell->RowDownXLog();
    if (below != nullptr && (below->AGetDef(ZqAT_BorderFlags, 0) & kFlagTop) != 0 &&
        border.BorderType[BLBottom] > 1 &&
        BorderWidthAsRead(border.BorderWidth[BLBottom]) == below->AGetBorderWidth(BlTop) &&
        border.BorderColor[BLBottom] == below->AGetBorderColor(BlTop) &&
        border.BorderType[BLBottom] == below->AGetBorderType(BlTop)) {
      // The lower cell draws an identical line. DrawLineBorders compares again and can put the
      // side back when that cell is on another page.
      border.LineType.Exclude(BLBottom);
    }
  }
  if (cell->prop.Contains(paprColMerge)) {
    border.LineType.Exclude(BlLeft);
    TParagraph* next = cell->NextPar();
    // In a run of cells with paprColMerge each loses its left line, and only the last one can keep
    // its right line, so no line cuts through the merged area.
    if (next != nullptr && next->prop.Contains(paprColMerge)) {
      border.LineType.Exclude(BlLeft);
      border.LineType.Exclude(BlRight);
    }
  }
  // This test is needed here because DrawLineBorders checks for hidden paragraphs on aPar, which
  // is null in this call.
  if (cell->prop.Contains(paprHidden)) return;
  p.E.DrawLineBorders(p.DestCanvas, nullptr, 0, border, line, line, p.PaintMode,
                      p.E.fbPaintInGray, p.rtfpage, 0, 0, true);
}

}  // namespace ZqPaintSteps
