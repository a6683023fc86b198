/*
 * Draws the command pictures in code at run time and packs them into two strips, a 16-pixel bitmap
 * and a 24-pixel PNG. For each row DrawIcon picks a recipe by row number; the recipe calls the
 * small piece functions, and these paint into a TIcon, which turns 16-grid coordinates into real
 * pixels. Nothing is blended: a later stroke replaces an earlier one, so the order of calls within
 * a recipe is part of the picture. Pixels left untouched keep kClear, which becomes the key colour
 * in the bitmap and zero alpha in the PNG.
 */
#include "controls/ZqIconStrip.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace {

// Pixels as 0xRRGGBB.
constexpr uint32_t kClear = 0xFF00FF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kSilver = 0xC0C0C0;
constexpr uint32_t kWhite = 0xFFFFFF;
// Disabled sorts colours by the sum of their channels, so a small change of shade can move one to
// another group. This blue sums to 31 + 79 + 192 = 302 and turns light grey, just above the limit
// of 300, while kTeal sums to 288 and turns middle grey.
constexpr uint32_t kBlue = 0x1F4FC0;
constexpr uint32_t kNavy = 0x102870;
constexpr uint32_t kRed = 0xD02020;
constexpr uint32_t kGreen = 0x208020;
constexpr uint32_t kYellow = 0xF0D030;
constexpr uint32_t kTeal = 0x208080;
constexpr uint32_t kPaper = 0xFAFAF0;

// One picture drawn with whole pixels (no smoothing, so that the
// transparent colour stays exact at every edge). The drawing speaks in the
// coordinates of a 16 x 16 grid; a picture of 24 pixels maps every grid
// pixel to a block of one or two pixels, so that areas keep their place
// and shape, while lines (strokes, frames, diagonals) stay one pixel thin
// at the larger size instead of growing into blurred or doubled bands.
class TIcon {
public:
  // The array has room for 24 x 24 pixels whatever the size, and Put checks only against FSize, so
  // size must not exceed kZqIconSize24. Every pixel starts as kClear, which lets a recipe draw
  // only what it needs.
  explicit TIcon(int size = 16) : FSize(size) { for (auto& row : FPx) row.fill(kClear); }

  int Size() const { return FSize; }
  // A grid pixel: its block of pixels.
  void Pix(int x, int y, uint32_t c) { Block(Lo(x), Lo(y), Hi(x), Hi(y), c); }
  void HLine(int x0, int x1, int y, uint32_t c) { Block(Lo(x0), Mid(y), Hi(x1), Mid(y), c); }
  void VLine(int x, int y0, int y1, uint32_t c) { Block(Mid(x), Lo(y0), Mid(x), Hi(y1), c); }
  void Fill(int x0, int y0, int x1, int y1, uint32_t c) { Block(Lo(x0), Lo(y0), Hi(x1), Hi(y1), c); }
  // The outline of the grid rectangle along its outer edges.
  void Frame(int x0, int y0, int x1, int y1, uint32_t c) {
    // The edges use Lo and Hi, the same limits as Fill, and not Mid as HLine does. With Mid the
    // left edge of a frame could miss the edge of the filled area at 24 pixels: Lo(1) is 1 but
    // Mid(1) is 2.
    Block(Lo(x0), Lo(y0), Hi(x1), Lo(y0), c);
    Block(Lo(x0), Hi(y1), Hi(x1), Hi(y1), c);
    Block(Lo(x0), Lo(y0), Lo(x0), Hi(y1), c);
    Block(Hi(x1), Lo(y0), Hi(x1), Hi(y1), c);
  }
  void Box(int x0, int y0, int x1, int y1, uint32_t border, uint32_t inside) {
    // The border goes on last because Fill covers the whole rectangle, edges included.
    Fill(x0, y0, x1, y1, inside);
    Frame(x0, y0, x1, y1, border);
  }
  void Line(int x0, int y0, int x1, int y1, uint32_t c) {
    x0 = Mid(x0);
    y0 = Mid(y0);
    x1 = Mid(x1);
    y1 = Mid(y1);
    // Bresenham's method, with dy kept negative or zero and err holding the balance between the
    // axes. The ends are mapped to real pixels first, so each step is one real pixel. Both ends
    // are drawn, and equal ends give a single pixel.
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      Put(x0, y0, c);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x0 += sx; }
      if (e2 <= dx) { err += dx; y0 += sy; }
    }
  }
  // Rows of characters: '.' leaves the pixel, '#' takes `c`, other letters
  // the colours of Ink.
  void Art(int x, int y, std::initializer_list<std::string_view> rows, uint32_t c) {
    int yy = y;
    for (std::string_view row : rows) {
      // Each character is one grid pixel through Pix, so at size 24 Art strokes are two pixels
      // thick at odd coordinates, unlike those of HLine and VLine. Rows may differ in length; a
      // short row leaves the rest as it is.
      for (size_t i = 0; i < row.size(); ++i)
        if (row[i] != '.') Pix(x + static_cast<int>(i), yy, row[i] == '#' ? c : Ink(row[i]));
      ++yy;
    }
  }
  static uint32_t Ink(char ch) {
    switch (ch) {
      case 'k': return kBlack;
      case 'g': return kGrey;
      case 's': return kSilver;
      case 'w': return kWhite;
      case 'b': return kBlue;
      case 'n': return kNavy;
      case 'r': return kRed;
      case 'G': return kGreen;
      case 'y': return kYellow;
      case 't': return kTeal;
      default: return kBlack;
    }
  }
  // The array is indexed row first, and the coordinates are real pixels, not grid ones. There is
  // no range check: x and y must lie from 0 to Size() - 1.
  uint32_t At(int x, int y) const { return FPx[y][x]; }

private:
  // First and last pixel of grid coordinate u, and the pixel a one-pixel
  // line through it takes.
  int Lo(int u) const { return u * FSize / 16; }
  // Hi(u) is the pixel before Lo(u + 1), so neighbouring blocks meet without gap or overlap. At 24
  // pixels grid 0 is pixel 0, grid 1 is pixels 1 to 2, grid 2 is pixel 3 and grid 3 is pixels 4 to
  // 5.
  int Hi(int u) const { return (u + 1) * FSize / 16 - 1; }
  // At size 16 this is u itself; at 24 grid 1 gives 72 / 32 = 2 and grid 2 gives 120 / 32 = 3.
  int Mid(int u) const { return (2 * u + 1) * FSize / 32; }
  // Pixels outside the picture are dropped here, so pieces may reach over the edge without checks
  // of their own.
  void Put(int x, int y, uint32_t c) {
    if (x >= 0 && x < FSize && y >= 0 && y < FSize) FPx[y][x] = c;
  }
  void Block(int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Put(x, y, c);
  }

  int FSize;
  std::array<std::array<uint32_t, kZqIconSize24>, kZqIconSize24> FPx{};
};

// --------------------------------------------------------------- pieces

void Page(TIcon& i, int x0 = 3, int y0 = 1, int x1 = 12, int y1 = 14) {
  i.Box(x0, y0, x1, y1, kGrey, kPaper);
}
// Lines sit on every second row from y0, so y1 itself is drawn only when it is an even distance
// away: 3 to 12 gives rows 3, 5, 7, 9 and 11.
void TextLines(TIcon& i, int x0, int x1, int y0, int y1, uint32_t c = kGrey) {
  for (int y = y0; y <= y1; y += 2) i.HLine(x0, x1, y, c);
}
// Paragraph lines aligned 0 left, 1 centre, 2 right, 3 justified.
void Aligned(TIcon& i, int kind) {
  // The text spans columns 2 to 13. For the second line, 8 wide, centring gives x = 2 + (12 - 8) /
  // 2 = 4, hence columns 4 to 11, and right alignment gives x = 14 - 8 = 6, hence 6 to 13.
  const int widths[5] = {12, 8, 12, 6, 10};
  for (int k = 0; k < 5; ++k) {
    const int w = kind == 3 ? 12 : widths[k];
    int x = 2;
    if (kind == 1) x = 2 + (12 - w) / 2;
    if (kind == 2) x = 14 - w;
    i.HLine(x, x + w - 1, 2 + 3 * k, kBlack);
  }
}
void Grid(TIcon& i, int x0, int y0, int x1, int y1, uint32_t line = kGrey) {
  i.Box(x0, y0, x1, y1, line, kWhite);
  const int xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
  i.VLine(xm, y0, y1, line);
  i.HLine(x0, x1, ym, line);
}
// A table of 3 x 3 cells, 14 pixels square at (1, 1).
void Table(TIcon& i) {
  i.Box(1, 2, 14, 14, kGrey, kWhite);
  i.VLine(5, 2, 14, kGrey);
  i.VLine(10, 2, 14, kGrey);
  i.HLine(1, 14, 6, kGrey);
  i.HLine(1, 14, 10, kGrey);
}
void Plus(TIcon& i, int x, int y, uint32_t c = kGreen) {
  i.HLine(x - 2, x + 2, y, c);
  i.VLine(x, y - 2, y + 2, c);
}
void Minus(TIcon& i, int x, int y, uint32_t c = kRed) { i.HLine(x - 2, x + 2, y, c); }
void Bullets(TIcon& i, bool numbers) {
  for (int k = 0; k < 3; ++k) {
    const int y = 3 + 5 * k;
    if (numbers) {
      i.VLine(2, y - 1, y + 1, kNavy);
      if (k > 0) i.VLine(3, y - 1, y + 1, kNavy);
      if (k > 1) i.VLine(4, y - 1, y + 1, kNavy);
    } else {
      i.Fill(2, y - 1, 3, y, kBlue);
    }
    i.HLine(6, 14, y, kBlack);
  }
}
// The three middle lines start at column 8 to leave room for an angle mark, whose point is at
// column 4 facing right for more and at column 2 facing left for less.
void Indent(TIcon& i, bool more) {
  for (int k = 0; k < 5; ++k) i.HLine(k == 0 || k == 4 ? 1 : 8, 14, 2 + 3 * k, kBlack);
  if (more) {
    i.Line(1, 5, 4, 8, kBlue);
    i.Line(4, 8, 1, 11, kBlue);
  } else {
    i.Line(5, 5, 2, 8, kBlue);
    i.Line(2, 8, 5, 11, kBlue);
  }
}
// A table with one of its border lines drawn strongly (0 all, 1 none,
// 2 inner, 3 outer, 4 left, 5 right, 6 top, 7 bottom).
void Borders(TIcon& i, int which) {
  // The whole grid is drawn faint first and the chosen lines black over it, so the lines not
  // chosen stay visible. A value that matches no test, such as 1, leaves only the faint grid.
  const uint32_t faint = kSilver;
  i.Fill(2, 2, 13, 13, kWhite);
  for (int x : {2, 7, 13}) i.VLine(x, 2, 13, faint);
  for (int y : {2, 7, 13}) i.HLine(2, 13, y, faint);
  const uint32_t s = kBlack;
  if (which == 0 || which == 3 || which == 4) i.VLine(2, 2, 13, s);
  if (which == 0 || which == 3 || which == 5) i.VLine(13, 2, 13, s);
  if (which == 0 || which == 3 || which == 6) i.HLine(2, 13, 2, s);
  if (which == 0 || which == 3 || which == 7) i.HLine(2, 13, 13, s);
  if (which == 0 || which == 2) {
    i.VLine(7, 2, 13, s);
    i.HLine(2, 13, 7, s);
  }
}
void Magnifier(TIcon& i, int sign) {
  i.Frame(2, 2, 8, 8, kBlack);
  i.Fill(3, 3, 7, 7, kWhite);
  i.Line(8, 8, 13, 13, kNavy);
  i.Line(9, 8, 14, 13, kNavy);
  if (sign > 0) Plus(i, 5, 5, kBlue);
  if (sign < 0) Minus(i, 5, 5, kBlue);
}
void Arrow(TIcon& i, int dir, uint32_t c = kBlue) {
  // dir: 0 left, 1 right, 2 up, 3 down; a filled triangle.
  for (int k = 0; k < 5; ++k) {
    // k counts from the tip, one grid pixel long, to the base, nine long. For direction 0 the tip
    // is at column 5 and the base at column 9, rows 4 to 12. Recipes that put a bar beside the tip
    // depend on these positions.
    switch (dir) {
      case 0: i.VLine(5 + k, 8 - k, 8 + k, c); break;
      case 1: i.VLine(10 - k, 8 - k, 8 + k, c); break;
      case 2: i.HLine(8 - k, 8 + k, 5 + k, c); break;
      default: i.HLine(8 - k, 8 + k, 10 - k, c); break;
    }
  }
}
// x and y give the top left corner of the pattern. A character without a pattern draws nothing.
void Letter(TIcon& i, char ch, int x, int y, uint32_t c) {
  switch (ch) {
    case 'B':
      i.Art(x, y, {"#####.", "##..##", "##..##", "#####.", "##..##", "##..##", "#####."}, c);
      break;
    case 'I':
      i.Art(x, y, {"..####", "...##.", "...##.", "..##..", "..##..", ".##...", "####.."}, c);
      break;
    case 'U':
      i.Art(x, y, {"##..##", "##..##", "##..##", "##..##", "##..##", ".####."}, c);
      break;
    case 'S':
      i.Art(x, y, {".####.", "##..##", "##....", ".####.", "....##", "##..##", ".####."}, c);
      break;
    case 'A':
      i.Art(x, y, {"..##..", ".####.", "##..##", "##..##", "######", "##..##", "##..##"}, c);
      break;
    case 'a':
      i.Art(x, y, {".###.", "....#", ".####", "#...#", ".####"}, c);
      break;
    case 'x':
      i.Art(x, y, {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"}, c);
      break;
    case '2':
      i.Art(x, y, {"##.", "..#", ".#.", "###"}, c);
      break;
    case 'T':
      i.Art(x, y, {"######", "..##..", "..##..", "..##..", "..##..", "..##..", "..##.."}, c);
      break;
    case '#':
      i.Art(x, y, {".#.#.", "#####", ".#.#.", "#####", ".#.#."}, c);
      break;
    case 'f':
      i.Art(x, y, {"..##", ".#..", "####", ".#..", ".#..", ".#..", "#..."}, c);
      break;
    default:
      break;
  }
}
void ColorBar(TIcon& i, uint32_t c) { i.Fill(1, 12, 14, 15, c); }
void Folder(TIcon& i) {
  i.Box(1, 4, 13, 13, kNavy, kYellow);
  // The tab also covers part of the body's top border on row 4, which opens the tab into the
  // folder; the dark line on row 3 then closes it at the top.
  i.Fill(2, 3, 6, 4, kYellow);
  i.HLine(2, 6, 3, kNavy);
  i.Line(3, 8, 14, 8, kNavy);
}
void Disk(TIcon& i) {
  i.Box(1, 1, 14, 14, kNavy, kBlue);
  i.Box(4, 1, 11, 6, kNavy, kWhite);
  i.Box(3, 9, 12, 14, kNavy, kSilver);
}
void Printer(TIcon& i) {
  i.Box(4, 1, 11, 6, kGrey, kWhite);
  // The body goes over the foot of the upper sheet, and the lower sheet goes over the body, so the
  // paper seems to pass through.
  i.Box(1, 6, 14, 12, kBlack, kSilver);
  i.Box(4, 10, 11, 15, kGrey, kWhite);
  i.Pix(12, 8, kGreen);
}
void Scissors(TIcon& i) {
  i.Line(4, 1, 10, 10, kBlack);
  i.Line(11, 1, 5, 10, kBlack);
  i.Frame(2, 10, 6, 14, kRed);
  i.Frame(9, 10, 13, 14, kRed);
}
void Columns(TIcon& i, int n) {
  Page(i, 1, 1, 14, 14);
  if (n <= 1) {
    TextLines(i, 3, 12, 3, 12, kBlack);
    return;
  }
  // The 12 columns from 2 to 13, less n - 1 gaps of one, are shared equally and rounded down. For
  // n = 3 the width is 10 / 3 = 3, giving columns 2 to 4, 6 to 8 and 10 to 12.
  const int w = (12 - (n - 1)) / n;
  for (int k = 0; k < n; ++k) TextLines(i, 2 + k * (w + 1), 1 + k * (w + 1) + w, 3, 12, kBlack);
}
void Dialog(TIcon& i) {
  i.Box(1, 2, 14, 13, kNavy, kSilver);
  i.Fill(2, 3, 13, 4, kBlue);
}

// Draws picture `row` of the strip.
void DrawIcon(TIcon& i, int row) {
  switch (row) {
    case 4:  // normal text
      Letter(i, 'A', 2, 3, kBlack);
      Letter(i, 'a', 9, 5, kGrey);
      break;
    case 5: Letter(i, 'B', 4, 3, kBlack); break;
    case 7:
      Letter(i, 'U', 4, 3, kBlack);
      i.HLine(3, 11, 12, kBlack);
      break;
    case 8: Letter(i, 'I', 4, 3, kBlack); break;
    case 11:
      Letter(i, 'S', 5, 3, kBlack);
      i.HLine(2, 13, 7, kRed);
      break;
    case 12:
      Letter(i, 'x', 2, 7, kBlack);
      Letter(i, '2', 9, 2, kBlue);
      break;
    case 13:
      Letter(i, 'x', 2, 4, kBlack);
      Letter(i, '2', 9, 10, kBlue);
      break;
    case 16:  // special characters
      i.Art(4, 2, {".#####", "###.#.", "###.#.", ".##.#.", "..#.#.", "..#.#.", "..#.#.", "..#.#."},
            kBlack);
      break;
    case 17:
    case 18:  // protected text, protected paragraph
      i.Box(4, 7, 11, 13, kNavy, kYellow);
      i.Frame(5, 3, 10, 7, kGrey);
      if (row == 18) TextLines(i, 1, 3, 8, 12, kBlack);
      break;
    case 19:  // hyperlink
      i.Art(1, 5, {"bbbb....bbbb", "b..b....b..b", "b..bbbbbb..b", "b..b....b..b", "bbbb....bbbb"},
            kBlue);
      i.HLine(1, 14, 12, kBlue);
      break;
    case 24: Aligned(i, 0); break;
    case 25: Aligned(i, 1); break;
    case 26: Aligned(i, 2); break;
    case 27: Aligned(i, 3); break;
    case 28: Bullets(i, false); break;
    case 29: Bullets(i, true); break;
    case 34: Indent(i, false); break;
    case 35: Indent(i, true); break;
    case 36:  // keep together
      TextLines(i, 4, 13, 3, 13, kBlack);
      i.VLine(1, 2, 14, kBlue);
      i.HLine(1, 2, 2, kBlue);
      i.HLine(1, 2, 14, kBlue);
      break;
    case 40:  // footnote
      Page(i);
      TextLines(i, 5, 10, 3, 7);
      i.HLine(5, 8, 10, kBlack);
      i.HLine(5, 10, 12, kBlue);
      break;
    case 41:  // page setup / section
      Page(i);
      i.Frame(5, 3, 10, 12, kBlue);
      break;
    case 42:  // header and footer
      Page(i);
      i.Fill(4, 2, 11, 3, kBlue);
      i.Fill(4, 12, 11, 13, kBlue);
      TextLines(i, 5, 10, 6, 9);
      break;
    case 43:  // numbers and outline dialog
      Dialog(i);
      Letter(i, '#', 3, 6, kNavy);
      TextLines(i, 9, 12, 7, 11, kBlack);
      break;
    case 48:  // paragraph properties
      Dialog(i);
      i.Art(4, 6, {".####", "###.#", "###.#", ".##.#", "..#.#"}, kBlack);
      break;
    case 49:  // symbol
      i.Art(3, 2, {"..####..", ".##..##.", "##....##", "##....##", "##....##", ".##..##.",
                   "..#..#..", "###..###"},
            kNavy);
      break;
    case 50:  // formula
      Letter(i, 'f', 3, 3, kBlack);
      Letter(i, 'x', 9, 6, kBlue);
      break;
    case 52:  // page number
      Page(i);
      Letter(i, '#', 5, 8, kBlack);
      break;
    case 54:  // borders dialog
      Borders(i, 0);
      i.Fill(9, 9, 14, 14, kBlue);
      break;
    case 55: Folder(i); break;
    case 56:  // close
      Page(i);
      i.Line(4, 4, 11, 11, kRed);
      i.Line(11, 4, 4, 11, kRed);
      break;
    case 62: Magnifier(i, 0); break;
    case 64:  // replace
      Magnifier(i, 0);
      i.Art(9, 1, {"###..", "...#.", "#####", "...#.", "###.."}, kRed);
      break;
    case 65: Disk(i); break;
    case 66:  // undo
      i.Art(2, 3, {"..#.......", ".##.......", "#########.", ".##......#", "..#......#",
                   ".........#", "........#.", "...#####.."},
            kBlue);
      break;
    case 67:  // redo
      i.Art(4, 3, {".......#..", ".......##.", ".#########", "#......##.", "#......#..",
                   "#.........", ".#........", "..#####..."},
            kBlue);
      break;
    case 69: Scissors(i); break;
    case 70:  // paste
      i.Box(2, 2, 11, 14, kNavy, kYellow);
      i.Fill(5, 1, 8, 3, kGrey);
      i.Box(7, 6, 14, 15, kGrey, kWhite);
      break;
    case 71:  // copy
      i.Box(1, 1, 9, 10, kGrey, kWhite);
      i.Box(6, 5, 14, 14, kNavy, kWhite);
      TextLines(i, 8, 12, 8, 12, kBlack);
      break;
    case 75:  // exit
      i.Box(2, 1, 10, 14, kBlack, kSilver);
      Arrow(i, 1, kRed);
      break;
    case 77: Page(i); break;
    case 80: Aligned(i, 0); ColorBar(i, kYellow); break;
    case 81: Letter(i, 'A', 5, 1, kBlack); ColorBar(i, kRed); break;
    case 82:
      i.Fill(3, 1, 12, 10, kYellow);
      Letter(i, 'A', 5, 2, kBlack);
      ColorBar(i, kYellow);
      break;
    case 83:  // image
      i.Box(1, 2, 14, 13, kGrey, 0xBFE0FF);
      i.Fill(2, 9, 13, 12, kGreen);
      i.Fill(9, 4, 11, 6, kYellow);
      break;
    case 90: Columns(i, 1); break;
    case 91: Columns(i, 2); break;
    case 92: Columns(i, 3); break;
    case 93: Columns(i, 4); break;
    case 97:  // page width
      Page(i, 1, 3, 14, 12);
      i.Line(2, 7, 13, 7, kBlue);
      break;
    case 98:  // page height
      Page(i, 3, 1, 12, 14);
      i.Line(7, 2, 7, 13, kBlue);
      break;
    case 102: Printer(i); break;
    case 103:
      Printer(i);
      i.Fill(10, 10, 14, 14, kBlue);
      break;
    case 104:
      Page(i);
      Magnifier(i, 0);
      break;
    case 105: Magnifier(i, -1); break;
    case 106: Magnifier(i, 1); break;
    case 113: Borders(i, 1); break;
    case 114: Borders(i, 2); break;
    case 115: Borders(i, 0); break;
    case 116: Borders(i, 3); break;
    case 119: Borders(i, 4); break;
    case 120: Borders(i, 6); break;
    case 121: Borders(i, 5); break;
    case 122: Borders(i, 7); break;
    case 126: Grid(i, 1, 1, 14, 14, kSilver); break;
    case 127:  // select row
      Table(i);
      // Rows 7 to 9 are the inside of the middle row of Table, whose lines lie on rows 6 and 10.
      // The recipes below for cells, rows and columns rely on the same layout.
      i.Fill(2, 7, 13, 9, kBlue);
      break;
    case 128:  // select column
      Table(i);
      i.Fill(6, 3, 9, 13, kBlue);
      break;
    case 131:  // combine cells
      Table(i);
      // White over the inside of the middle row wipes out the two upright lines there, which
      // leaves one wide cell.
      i.Fill(2, 7, 13, 9, kWhite);
      i.Line(4, 8, 11, 8, kRed);
      break;
    case 133:  // split cell
      Table(i);
      i.Fill(11, 7, 13, 9, kRed);
      i.VLine(12, 3, 13, kRed);
      break;
    case 136:  // insert row
      Table(i);
      Plus(i, 12, 12);
      break;
    case 137:  // delete row
      Table(i);
      Minus(i, 12, 12);
      i.HLine(2, 9, 8, kRed);
      break;
    case 138:  // delete column
      Table(i);
      Minus(i, 12, 12);
      i.VLine(7, 3, 9, kRed);
      break;
    case 139:  // insert column
      Table(i);
      i.Fill(6, 3, 9, 13, 0xD8F0D8);
      Plus(i, 12, 12);
      break;
    case 140:  // create table
      Table(i);
      i.Fill(1, 2, 14, 5, kBlue);
      break;
    case 146:  // export to PDF
      Page(i);
      i.Fill(1, 8, 14, 13, kRed);
      i.HLine(3, 12, 10, kWhite);
      break;
    case 164: Arrow(i, 0); i.VLine(4, 3, 13, kBlue); break;
    case 165: Arrow(i, 0); break;
    case 166: Arrow(i, 1); break;
    case 167: Arrow(i, 1); i.VLine(11, 3, 13, kBlue); break;
    case 168: Plus(i, 8, 8); i.HLine(3, 13, 8, kGreen); i.VLine(8, 3, 13, kGreen); break;
    case 169: i.HLine(3, 13, 8, kRed); i.HLine(3, 13, 7, kRed); break;
    case 170: Arrow(i, 2, kTeal); break;
    case 171: i.Line(3, 3, 12, 12, kRed); i.Line(12, 3, 3, 12, kRed); break;
    case 173: i.Line(2, 8, 6, 12, kGreen); i.Line(6, 12, 13, 3, kGreen); break;
    case 179: Page(i); Arrow(i, 3); break;
    case 180: Page(i); Arrow(i, 2); break;
    case 181:  // RTF code
      i.Art(1, 4, {"..#.....#..", ".#.......#.", "#.........#", ".#.......#.", "..#.....#.."},
            kTeal);
      break;
    case 182:  // hidden
      Letter(i, 'a', 2, 6, kSilver);
      i.HLine(1, 14, 13, kBlue);
      i.Art(8, 4, {".###.", "#...#", "#...#", ".###."}, kGrey);
      break;
    case 183:  // page count
      Page(i);
      Letter(i, '#', 5, 4, kBlack);
      i.HLine(5, 9, 11, kBlack);
      break;
    case 184:  // zoom menu
      i.Art(5, 6, {"#######", ".#####.", "..###..", "...#..."}, kBlack);
      break;
    case 185:
      Letter(i, 'A', 1, 6, kBlack);
      Arrow(i, 2, kGreen);
      break;
    case 186:
      Letter(i, 'A', 1, 6, kBlack);
      Arrow(i, 3, kRed);
      break;
    case 187:  // edit mode
      Page(i);
      i.Line(5, 12, 12, 5, kNavy);
      i.Line(6, 12, 13, 5, kYellow);
      break;
    case 188:  // mail
      i.Box(1, 3, 14, 12, kGrey, kWhite);
      i.Line(1, 3, 8, 8, kGrey);
      i.Line(14, 3, 8, 8, kGrey);
      break;
    case 189:  // report bands
      i.Fill(1, 2, 14, 4, kYellow);
      i.Fill(1, 6, 14, 9, 0xBFE0FF);
      i.Fill(1, 11, 14, 13, kYellow);
      i.Frame(1, 2, 14, 13, kGrey);
      break;
    case 190:
      Letter(i, 'A', 1, 4, kBlack);
      Letter(i, 'A', 8, 4, kBlack);
      break;
    case 191:
      Letter(i, 'a', 2, 6, kBlack);
      Letter(i, 'a', 9, 6, kBlack);
      break;
    default: {
      // Every other row: a page with a band of its own colour, so that
      // neighbouring rows differ at a glance.
      Page(i);
      // The remainders keep each channel within its byte: red is at most 32 + 159 = 191 and green
      // 64 + 119 = 183, so nothing carries over. Row 1 adds 37 to red and 53 to green, which gives
      // 0x457580. Blue stays 0x80, so the colour can't equal kClear.
      const uint32_t hue = 0x204080u + static_cast<uint32_t>((row * 37) % 160) * 0x010000u +
                           static_cast<uint32_t>((row * 53) % 120) * 0x000100u;
      i.Fill(5, 4, 10, 7, hue);
      TextLines(i, 5, 10, 9, 12);
      break;
    }
  }
}

// The disabled picture: every drawn pixel in a light or a middle grey by
// its brightness.
uint32_t Disabled(uint32_t c) {
  // This test has to come first: the channels of kClear sum to 510, so the background would
  // otherwise turn light grey.
  if (c == kClear) return kClear;
  const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  // Sums of 600 and more, such as white and paper, become transparent, so only the darker parts of
  // a picture remain. Silver (576), yellow (496) and grey (384) go to the light grey; red (272),
  // green (192) and black go to the middle grey.
  return r + g + b >= 600 ? kClear : (r + g + b >= 300 ? 0xC0C0C0 : 0x808080);
}

}  // namespace

std::unique_ptr<TBitmap> ZqCreateIconStrip() {
  auto strip = std::make_unique<TBitmap>(2 * kZqIconSize, kZqIconStripRows * kZqIconSize, pf24bit);
  for (int row = 0; row < kZqIconStripRows; ++row) {
    TIcon icon;
    DrawIcon(icon, row);
    for (int y = 0; y < kZqIconSize; ++y) {
      uint32_t* line = strip->PixelRow(row * kZqIconSize + y);
      for (int x = 0; x < kZqIconSize; ++x) {
        const uint32_t c = icon.At(x, y);
        line[x] = 0xFF000000u | c;
        line[kZqIconSize + x] = 0xFF000000u | Disabled(c);
      }
    }
  }
  // Fuchsia has equal red and blue, so its value is the same as a TColor, with red in the low
  // byte, and as the pixel value kClear. DrawIconCell reads its key from pixel (0, 0) of a bitmap
  // instead; row 0 leaves that pixel clear, as its page starts at (3, 1).
  strip->SetTransparentColor(kZqIconTransparent);
  return strip;
}

std::unique_ptr<TPNGImage> ZqCreateIconStrip24() {
  auto strip = std::make_unique<TPNGImage>();
  strip->CreateBlank(COLOR_RGBALPHA, 8, kZqIconSize24, kZqIconStrip24Count * kZqIconSize24);
  for (int row = 0; row < kZqIconStrip24Count; ++row) {
    TIcon icon(kZqIconSize24);
    DrawIcon(icon, row);
    for (int y = 0; y < kZqIconSize24; ++y) {
      uint8_t* bgr = strip->Scanline(row * kZqIconSize24 + y);
      uint8_t* alpha = strip->AlphaScanline(row * kZqIconSize24 + y);
      for (int x = 0; x < kZqIconSize24; ++x) {
        const uint32_t c = icon.At(x, y);
        // Clear pixels are stored as black with alpha 0, so no fuchsia is left in the colour rows
        // for a later scaling to mix in.
        const bool clear = c == kClear;
        bgr[3 * x] = clear ? 0 : static_cast<uint8_t>(c & 0xFF);
        bgr[3 * x + 1] = clear ? 0 : static_cast<uint8_t>((c >> 8) & 0xFF);
        bgr[3 * x + 2] = clear ? 0 : static_cast<uint8_t>((c >> 16) & 0xFF);
        alpha[x] = clear ? 0 : 255;
      }
    }
  }
  return strip;
}

const TBitmap& ZqIconStrip() {
  // The language runs this initialiser once, on the first call, even when several threads call
  // together. The strip is shared by all callers, and the reference stays valid until static
  // objects are destroyed at exit.
  static const std::unique_ptr<TBitmap> strip = ZqCreateIconStrip();
  return *strip;
}
