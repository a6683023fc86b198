// The text of a zoomed editor lands where the desk places it: in the
// layouts that hide the page margins the painted first line, the caret and
// the clicks agree at every zoom.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "source/engine/ZqRTFEngineEdit.h"
#include "tests/editor/editor_mouse_support.h"

using namespace editor_mouse;

namespace {

// One inch of left indent and half an inch of space above, so that the
// first line's place tells the zoom of both shifts: 96 and 48 pixels at
// 100 %. Half an inch below keeps the short second line, where the cursor
// waits, well apart.
std::string IndentedText() {
  return Document(
      "\\li1440\\sb720\\sa720\\fs36 Alpha beta gamma\\par\\pard\\fs24 End.",
      "\\paperw11906\\paperh16838\\margl1800\\margt1440");
}

// The ink of a grabbed picture inside a rectangle: its box, and per column
// whether it holds any.
struct TInk {
  int Left = -1;
  int Top = -1;
  int Right = -1;
  int Bottom = -1;
  std::vector<bool> Columns;
};

TInk InkIn(const QImage& image, int x0, int y0, int x1, int y1) {
  TInk ink;
  x1 = std::min(x1, image.width());
  y1 = std::min(y1, image.height());
  ink.Columns.assign(static_cast<size_t>(std::max(x1, 0)), false);
  for (int y = std::max(y0, 0); y < y1; ++y) {
    for (int x = std::max(x0, 0); x < x1; ++x) {
      if (qGray(image.pixel(x, y)) >= 128) continue;
      if (ink.Left < 0 || x < ink.Left) ink.Left = x;
      if (ink.Top < 0) ink.Top = y;
      ink.Right = std::max(ink.Right, x);
      ink.Bottom = y;
      ink.Columns[static_cast<size_t>(x)] = true;
    }
  }
  return ink;
}

class EditorZoomPaint : public MouseFixture {
protected:
  void Show(TZqLayoutMode layout, int zoom) {
    editor.SetLayoutMode(layout);
    editor.SetZoomMode(zoom);
    cursor->MoveTo(Par(1), Par(1)->CharCount, false);
    editor.Repaint();
    Pump();
    ASSERT_TRUE(editor.Memo()->GetPaintPage(0, page, formatted));
  }
  QImage Grab() { return W()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // The ink of the first line: inside the first page, above the space
  // below it.
  TInk FirstLine(const QImage& image, double z) {
    const int top = page.Top - editor.Memo()->TopOffset() + 2;
    const int left = page.Left - editor.Memo()->LeftOffset() + 2;
    const int right = page.Right - editor.Memo()->LeftOffset() - 2;
    return InkIn(image, left, top, right, top + static_cast<int>(std::lround(z * 90)));
  }

  TZqRTFEnginePaintPages page;
  TZqVirtPage* formatted = nullptr;
};

TEST_F(EditorZoomPaint, TheFirstLineStartsAtTheZoomedIndentAndSpace) {
  Open(IndentedText(), 700, 450);
  struct Case {
    TZqLayoutMode layout;
    bool leftMarginShown;
  };
  const Case cases[] = {
      {zqlayNormal, false},
      {zqWordWrapView, false},
      {zqlayShowManualPageBreaks, false},
      {zqlayShrunkenLayout, true},
  };
  for (const Case& c : cases) {
    for (int zoom : {100, 50, 25}) {
      SCOPED_TRACE("layout " + std::to_string(c.layout) + " at " + std::to_string(zoom) + " %");
      Show(c.layout, zoom);
      const double z = zoom / 100.0;
      const QImage image = Grab();
      const TInk ink = FirstLine(image, z);
      ASSERT_GE(ink.Left, 0) << "no text painted";
      // Where the desk puts the line: the page's corner, the left margin
      // where it shows, the indent and the space above, all zoomed. The
      // capital's top stands a little below its line's top.
      const int margin = c.leftMarginShown ? page.MarginLeft : 0;
      const int x = page.Left - editor.Memo()->LeftOffset() +
                    static_cast<int>(std::lround(z * (margin + 96)));
      const int y = page.Top - editor.Memo()->TopOffset() + static_cast<int>(std::lround(z * 48));
      EXPECT_NEAR(ink.Left, x, 2);
      EXPECT_GE(ink.Top, y);
      EXPECT_LE(ink.Top, y + static_cast<int>(std::lround(z * 12)) + 2);
      // The caret of the line's start stands at the painted text.
      int32_t cx = 0, cy = 0, cw = 0, ch = 0;
      ASSERT_TRUE(editor.GetTextScreenRect(Par(0), 0, cx, cy, cw, ch, true));
      EXPECT_NEAR(cx, ink.Left, 2);
      EXPECT_LE(cy, ink.Top);
      EXPECT_GT(cy + ch, ink.Top);
    }
  }
}

TEST_F(EditorZoomPaint, AClickOnAPaintedWordAtHalfSizePutsTheCaretInIt) {
  Open(IndentedText(), 700, 450);
  // The words as painted at 100 %: runs of inked columns, split by the
  // blanks wider than a letter gap.
  Show(zqlayNormal, 100);
  const TInk full = FirstLine(Grab(), 1.0);
  ASSERT_GE(full.Left, 0);
  std::vector<std::pair<int, int>> words;
  int blank = 0;
  for (int x = full.Left; x <= full.Right; ++x) {
    if (!full.Columns[static_cast<size_t>(x)]) {
      ++blank;
      continue;
    }
    if (words.empty() || blank >= 6) {
      words.push_back({x, x});
    } else {
      words.back().second = x;
    }
    blank = 0;
  }
  ASSERT_EQ(words.size(), 3u);
  // At 50 % the middle of "beta" lies half as far from the line's start.
  Show(zqlayNormal, 50);
  const TInk half = FirstLine(Grab(), 0.5);
  ASSERT_GE(half.Left, 0);
  const int mid = (words[1].first + words[1].second) / 2 - full.Left;
  const QPoint p(half.Left + static_cast<int>(std::lround(mid * 0.5)),
                 (half.Top + half.Bottom) / 2);
  SingleClick(p);
  EXPECT_EQ(cursor->active_paragraph, Par(0));
  // "Alpha beta gamma": the caret lands between the b and the a of beta.
  EXPECT_GE(cursor->active_posinpar, 7);
  EXPECT_LE(cursor->active_posinpar, 9);
}

}  // namespace
