// Borders of cells and paragraphs: shared lines between equal cells,
// lines at page ends, boxes around groups of paragraphs, hidden table
// borders, grid lines and thin lines.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "source/model/ZqParagraph.h"
#include "source/paint/ZqPagePainter.h"
#include "tests/paint/page_painter_support.h"

namespace {

using namespace page_painter_test;

constexpr int32_t kCellW = 100, kCellH = 50, kLeft = 20, kTop = 20;

int32_t Ink(const TBitmap& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t n = 0;
  for (int32_t y = std::max(0, y0); y <= y1 && y < b.Height(); ++y) {
    for (int32_t x = std::max(0, x0); x <= x1 && x < b.Width(); ++x) {
      n += PpAt(b, x, y) != clWhite ? 1 : 0;
    }
  }
  return n;
}

// A 2 x 2 table of the body; cells 100 x 50 units from (20, 20), painted
// one at a time on a page of 96 units an inch.
class CellBorders : public ::testing::Test {
public:
  void SetUp() override {
    table = TParagraph::CreateTable(doc.body->FirstPar());
    TParagraph* last = nullptr;
    for (int r = 0; r < 2; ++r) {
      std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
      style->SetLastRow(last);
      for (int c = 0; c < 2; ++c) style->InputCell()->Insert(0, u"x", 0);
      last = table->EndRow(std::move(style));
    }
    page = std::make_unique<TZqVirtPage>(doc.body);
    page->FXPixelsPerInch = page->FYPixelsPerInch = 96;
    page->FLastPrintedYPos = 1000;
    page->_LastCellNr = 100;
    page->FRTFPageNr = 0;
  }
  TParagraph* Cell(int r, int c) {
    TParagraph* row = table->ChildPar();
    for (int i = 0; i < r; ++i) row = row->NextPar();
    TParagraph* cell = row->ChildPar();
    for (int i = 0; i < c; ++i) cell = cell->NextPar();
    return cell;
  }
  // Every side of the cell single, width in twips.
  void Border(TParagraph* cell, int32_t flags, int32_t width = 30) {
    cell->ASetBorderFlags(flags);
    for (int side = 0; side < 4; ++side) {
      cell->ASet(ZqAT_BorderTypeL + side, 0);
      cell->ASet(ZqAT_BorderWidthL + side, width);
    }
  }
  std::unique_ptr<TBitmap> Paint(int r, int c, TZqPaintModes modes = {}, uint32_t flags = 0) {
    auto bmp = PpBitmap(260, 160);
    TZqPagePainter p(doc.engine);
    p.DestCanvas = &bmp->Canvas();
    p.PaintMode = modes;
    p.rtfpage = page.get();
    p.Line.Par = Cell(r, c);
    p.Line.lineflags = ZqLineOfCell | flags;
    p.Line.x = kLeft + kCellW * c;
    p.Line.Y = kTop + kCellH * r;
    p.Line.w = kCellW;
    p.Line.h = kCellH;
    ZqPaintSteps::DrawRowBorders(p);
    return bmp;
  }
  // The bands of the four edges of cell (0, 0); the right one is the left
  // edge of cell (0, 1), the bottom one the top edge of cell (1, 0).
  static int32_t LeftInk(const TBitmap& b) {
    return Ink(b, kLeft - 3, kTop + 15, kLeft + 4, kTop + 35);
  }
  static int32_t TopInk(const TBitmap& b) {
    return Ink(b, kLeft + 30, kTop - 3, kLeft + 70, kTop + 4);
  }
  static int32_t RightInk(const TBitmap& b) {
    return Ink(b, kLeft + kCellW - 4, kTop + 15, kLeft + kCellW + 3, kTop + 35);
  }
  static int32_t BottomInk(const TBitmap& b) {
    return Ink(b, kLeft + 30, kTop + kCellH - 4, kLeft + 70, kTop + kCellH + 3);
  }

  // Painting for a printer of 600 pixels an inch.
  void Print() { page->FXPixelsPerInch = page->FYPixelsPerInch = 600; }

  HandLaidDoc doc;
  TParagraph* table = nullptr;
  std::unique_ptr<TZqVirtPage> page;
};

TEST_F(CellBorders, SharedAndPageEndLines) {
  struct Case {
    const char* name;
    std::function<void(CellBorders&)> setup;
    uint32_t lineFlags;
    bool rightInk;
    bool bottomInk;
  };
  const Case cases[] = {
      {"equal right neighbour draws the vertical line",
       [](CellBorders& t) { t.Border(t.Cell(0, 0), 15), t.Border(t.Cell(0, 1), 15); }, 0, false,
       true},
      {"in a right-to-left row the next cell stands on the left: the right line stays",
       [](CellBorders& t) {
         t.Border(t.Cell(0, 0), 15), t.Border(t.Cell(0, 1), 15);
         t.table->ChildPar()->prop.Include(paprRightToLeft);
       },
       0, true, true},
      {"a wider left line of the neighbour keeps this one",
       [](CellBorders& t) {
         t.Border(t.Cell(0, 0), 15);
         t.Border(t.Cell(0, 1), 15, 60);
       },
       0, true, true},
      {"an equal cell below on this page draws the horizontal line",
       [](CellBorders& t) { t.Border(t.Cell(0, 0), 15), t.Border(t.Cell(1, 0), 15); }, 0, true,
       false},
      {"the cell below on the next page leaves it to this cell",
       [](CellBorders& t) {
         t.Border(t.Cell(0, 0), 15);
         t.Border(t.Cell(1, 0), 15);
         t.Cell(1, 0)->pagenr = 1;
       },
       0, true, true},
      {"a row ending the page closes it when the next row has a top",
       [](CellBorders& t) {
         t.Border(t.Cell(0, 0), 1 | 2 | 4);
         t.Border(t.Cell(1, 0), 2);
         t.page->_LastCellNr = 0;
       },
       0, true, true},
      {"a row ending the page stays open when the next row has no top",
       [](CellBorders& t) {
         t.Border(t.Cell(0, 0), 1 | 2 | 4);
         t.Border(t.Cell(1, 0), 1);
         t.page->_LastCellNr = 0;
       },
       0, true, false},
      // Lines of a quarter point and less at the printer's resolution: a
      // shared one is still drawn once, an unshared one always.
      {"an equal thin line below on this page is drawn by the lower cell",
       [](CellBorders& t) {
         t.Print();
         t.Border(t.Cell(0, 0), 15, 5), t.Border(t.Cell(1, 0), 15, 5);
       },
       0, true, false},
      {"a thin line over the next page's cell is drawn by this cell",
       [](CellBorders& t) {
         t.Print();
         t.Border(t.Cell(0, 0), 15, 5), t.Border(t.Cell(1, 0), 15, 5);
         t.Cell(1, 0)->pagenr = 1;
       },
       0, true, true},
      {"an equal thin right neighbour draws the vertical line",
       [](CellBorders& t) {
         t.Print();
         t.Border(t.Cell(0, 0), 15, 5), t.Border(t.Cell(0, 1), 15, 5);
       },
       0, false, true},
  };
  for (const Case& c : cases) {
    SetUp();
    c.setup(*this);
    auto bmp = Paint(0, 0, {}, c.lineFlags);
    EXPECT_EQ(RightInk(*bmp) > 0, c.rightInk) << c.name;
    EXPECT_EQ(BottomInk(*bmp) > 0, c.bottomInk) << c.name;
  }
  // The right cell of the first case draws the shared line as its left.
  SetUp();
  Border(Cell(0, 0), 15);
  Border(Cell(0, 1), 15);
  EXPECT_GT(RightInk(*Paint(0, 1)), 0);
  // In a right-to-left row the second cell stands left of the first, which
  // draws the shared line: the second leaves out its right.
  table->ChildPar()->prop.Include(paprRightToLeft);
  EXPECT_EQ(Ink(*Paint(0, 1), kLeft + 2 * kCellW - 4, kTop + 15, kLeft + 2 * kCellW + 3, kTop + 35),
            0);
}

TEST_F(CellBorders, HiddenTableBorders) {
  Border(Cell(0, 0), 15);
  doc.engine.FHideTableBorders = zqHideOnScreen;
  EXPECT_EQ(PpInk(*Paint(0, 0, {zqpInPaintDesktop})), 0);
  EXPECT_GT(PpInk(*Paint(0, 0)), 0);
  doc.engine.FHideTableBorders = zqHideOnPrinter;
  EXPECT_GT(PpInk(*Paint(0, 0, {zqpInPaintDesktop})), 0);
  EXPECT_EQ(PpInk(*Paint(0, 0)), 0);
  doc.engine.FHideTableBorders = zqHideAlways;
  EXPECT_EQ(PpInk(*Paint(0, 0, {zqpInPaintDesktop})) + PpInk(*Paint(0, 0)), 0);
  // Without any mark nothing is drawn at all.
  doc.engine.FHideTableBorders = zqDontHide;
  EXPECT_EQ(PpInk(*Paint(0, 0, {zqpNoParLines})), 0);
}

TEST_F(CellBorders, GridLinesExceptBesideAVerticalMerge) {
  doc.engine.ColorGridLines = clRed;
  auto grid = Paint(0, 0, {zqpShowGridlines});
  EXPECT_GT(RightInk(*grid), 0);
  EXPECT_GT(BottomInk(*grid), 0);
  EXPECT_EQ(PpAt(*grid, kLeft, kTop + 25), clRed);
  EXPECT_EQ(PpInk(*Paint(0, 0)), 0);  // no grid unless asked
  Cell(0, 1)->prop.Include(paprRowMerge);
  auto merged = Paint(0, 0, {zqpShowGridlines});
  EXPECT_EQ(RightInk(*merged), 0);
  EXPECT_GT(BottomInk(*merged), 0);
}

TEST_F(CellBorders, ThinLinesAreDrawnOnEverySide) {
  // Widths in twips, at screen and printer resolutions, single (type 0)
  // and hairline (type 7) lines.
  struct Case {
    int32_t pixelsPerInch, type, width;
  };
  const Case cases[] = {{96, 0, 1},  {96, 7, 5},  {600, 0, 1},  {600, 0, 5},
                        {600, 7, 5}, {600, 0, 6}, {600, 0, 10}, {1200, 0, 2}};
  for (const Case& c : cases) {
    SetUp();
    page->FXPixelsPerInch = page->FYPixelsPerInch = c.pixelsPerInch;
    Border(Cell(0, 0), 15, c.width);
    for (int side = 0; side < 4; ++side) Cell(0, 0)->ASet(ZqAT_BorderTypeL + side, c.type);
    auto bmp = Paint(0, 0);
    const std::string name = std::to_string(c.width) + " twips of type " + std::to_string(c.type) +
                             " at " + std::to_string(c.pixelsPerInch);
    EXPECT_GT(LeftInk(*bmp), 0) << name;
    EXPECT_GT(TopInk(*bmp), 0) << name;
    EXPECT_GT(RightInk(*bmp), 0) << name;
    EXPECT_GT(BottomInk(*bmp), 0) << name;
  }
}

// Paragraph borders painted with the page.
class ParagraphBorders : public ::testing::Test {
protected:
  // The page ends below its last line, as the formatter records it.
  static void MarkLastLine(TZqVirtPage* page) {
    TZqVirtPageImageLineRef l;
    page->GetLine(page->LineCount() - 1, l);
    page->FLastPrintedYPos = l.Y + l.h;
  }
  // The ink in a band right of the text at the top edge of line i (the
  // bottom of the last line for i = count).
  static int32_t EdgeInk(const TBitmap& b, TZqVirtPage* page, int32_t i) {
    TZqVirtPageImageLineRef l;
    int32_t y = 0;
    if (i < page->LineCount()) {
      page->GetLine(i, l);
      y = l.Y;
    } else {
      page->GetLine(page->LineCount() - 1, l);
      y = l.Y + l.h;
    }
    const int32_t py = y * 96 / kRes;
    return Ink(b, 200, py - 2, 240, py + 2);
  }
};

TEST_F(ParagraphBorders, EqualNeighboursFormOneBox) {
  struct Case {
    const char* name;
    int32_t flags[3];
  };
  const Case cases[] = {
      {"same flags", {15, 15, 15}},
      {"group bit with other flags", {15 | 0x400000, 5 | 0x400000, 15 | 0x400000}},
  };
  for (const Case& c : cases) {
    HandLaidDoc fresh;
    for (int i = 0; i < 3; ++i) {
      TParagraph* par = fresh.Add(u"Box");
      par->ASetBorderFlags(c.flags[i] & 0xFFFF);
      if ((c.flags[i] & 0x400000) != 0) par->ASet(ZqAT_BorderFlags, c.flags[i]);
      par->ASet(ZqAT_BorderWidth, 15);
    }
    TZqVirtPage* page = fresh.LayOut();
    MarkLastLine(page);
    auto bmp = PpBitmap(288, 192);
    fresh.engine.PaintRTFPage(0, 0, 0, 0, 0, &bmp->Canvas(), {}, 96, 96, -1, -1, {}, nullptr);
    EXPECT_GT(EdgeInk(*bmp, page, 0), 0) << c.name;
    EXPECT_EQ(EdgeInk(*bmp, page, 1), 0) << c.name;
    EXPECT_EQ(EdgeInk(*bmp, page, 2), 0) << c.name;
    EXPECT_GT(EdgeInk(*bmp, page, 3), 0) << c.name;
    if (std::string(c.name) == "same flags") PpExpectGolden(*bmp, "borders_box.png");
  }
  // Different flags: three boxes.
  HandLaidDoc apart;
  for (int flags : {15, 11, 15}) {
    TParagraph* par = apart.Add(u"Box");
    par->ASetBorderFlags(flags);
    par->ASet(ZqAT_BorderWidth, 15);
  }
  TZqVirtPage* page = apart.LayOut();
  MarkLastLine(page);
  auto bmp = PpBitmap(288, 192);
  apart.engine.PaintRTFPage(0, 0, 0, 0, 0, &bmp->Canvas(), {}, 96, 96, -1, -1, {}, nullptr);
  EXPECT_GT(EdgeInk(*bmp, page, 1), 0);
  EXPECT_GT(EdgeInk(*bmp, page, 2), 0);
}

// A bordered paragraph's box starts at its left indent, where its
// background starts, not at the page's text edge.
TEST_F(ParagraphBorders, TheBoxFollowsTheLeftIndent) {
  auto leftLine = [](int32_t indent) {
    HandLaidDoc doc;
    TParagraph* par = doc.Add(u"Box");
    par->ASetBorderFlags(15);
    par->ASet(ZqAT_BorderWidth, 15);
    if (indent != 0) par->ASet(ZqAT_IndentLeft, indent);
    TZqVirtPage* page = doc.LayOut();
    MarkLastLine(page);
    auto bmp = PpBitmap(288, 192);
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &bmp->Canvas(), {}, 96, 96, -1, -1, {}, nullptr);
    TZqVirtPageImageLineRef l;
    page->GetLine(0, l);
    // Where the top line begins (the text lies below it).
    const int32_t y = l.Y * 96 / kRes;
    int32_t first = -1;
    for (int32_t row = y - 1; row <= y + 1; ++row) {
      for (int32_t x = 0; x < bmp->Width(); ++x) {
        if (PpAt(*bmp, x, row) == clWhite) continue;
        if (first < 0 || x < first) first = x;
        break;
      }
    }
    return first;
  };
  const int32_t plain = leftLine(0);
  const int32_t indented = leftLine(720);  // half an inch: 48 pixels
  ASSERT_GE(plain, 0);
  EXPECT_NEAR(indented - plain, 48, 1);
}

}  // namespace
