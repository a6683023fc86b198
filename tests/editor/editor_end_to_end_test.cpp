// The editor on the offscreen platform: a document loaded into a shown
// editor paints as the engine paints its page, and typed keys change the
// document and the picture with one layout and one paint per burst.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/qt/message_queue.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqVirtPage.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

// A shown editor with the peer sample loaded and its window's codes run.
class EditorEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    editor.SetBounds(0, 0, 900, 700);
    editor.HandleNeeded();
    editor.Show();
    editor.Widget()->show();
    ASSERT_TRUE(LoadRTF(editor, ReadFile(DataPath("rtf/peers/sample.lo.rtf"))));
    Pump();
    editor.Clear();
  }

  QImage Grab() { return editor.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  TLoggedEditor editor;
};

// The share of pixels in the rectangle whose colours differ by more than
// a little in some channel.
double Mismatch(const QImage& grab, int gx, int gy, const TBitmap& page, int w, int h) {
  int differing = 0;
  int total = 0;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = page.PixelRow(y);
    for (int x = 0; x < w; ++x) {
      if (gx + x < 0 || gy + y < 0 || gx + x >= grab.width() || gy + y >= grab.height()) continue;
      const QRgb g = grab.pixel(gx + x, gy + y);
      const TColor c = PixelToColor(row[x]);
      const int dr = std::abs(qRed(g) - static_cast<int>(c & 0xFF));
      const int dg = std::abs(qGreen(g) - static_cast<int>((c >> 8) & 0xFF));
      const int db = std::abs(qBlue(g) - static_cast<int>((c >> 16) & 0xFF));
      ++total;
      if (dr > 24 || dg > 24 || db > 24) ++differing;
    }
  }
  return total == 0 ? 1.0 : static_cast<double>(differing) / total;
}

int InkPixels(const QImage& image) {
  int ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128;
  }
  return ink;
}

TEST_F(EditorEndToEnd, TheGrabShowsTheFirstPageAsTheEnginePaintsIt) {
  TZqRTFEnginePaint* engine = editor.Memo();
  ASSERT_GT(engine->PaintPageCount(), 0);
  TZqRTFEnginePaintPages page;
  TZqVirtPage* rtfpage = nullptr;
  ASSERT_TRUE(engine->GetPaintPage(0, page, rtfpage));
  const QImage grab = Grab();
  const int w = page.Right - page.Left;
  const int h = page.Bottom - page.Top;
  ASSERT_GT(w, 100);
  ASSERT_GT(h, 100);
  const int gx = page.Left - engine->LeftOffset();
  const int gy = page.Top - engine->TopOffset();
  ASSERT_LT(gx, grab.width());
  ASSERT_LT(gy, grab.height());

  auto image = std::make_unique<TBitmap>(w, h, pf32bit);
  image->Canvas().Brush().SetStyle(bsSolid);
  image->Canvas().Brush().SetColor(clWhite);
  image->Canvas().FillRect(RECT{0, 0, w, h});
  TZqPaintModes modes = engine->PaintDesktopPrepareExView({});
  modes.Include(zqpInPaintDesktop);
  modes.Include(zqpShowSymbolsOptional);
  engine->PaintRTFPage(0, 0, 0, w, h, &image->Canvas(), modes, engine->ScreenPixelsPerInch,
                       engine->ScreenPixelsPerInch, -1, -1, page.Modes, nullptr);

  // Inside the page, leaving out its frame: the same picture.
  const int inset = 3;
  TBitmap inner(w - 2 * inset, h - 2 * inset, pf32bit);
  for (int y = 0; y < inner.Height(); ++y) {
    for (int x = 0; x < inner.Width(); ++x) {
      inner.PixelRow(y)[x] = image->PixelRow(y + inset)[x + inset];
    }
  }
  const double mismatch =
      Mismatch(grab, gx + inset, gy + inset, inner, inner.Width(), inner.Height());
  EXPECT_LT(mismatch, 0.01);
  // And the page carries text, so the match says something.
  EXPECT_GT(InkPixels(grab), 200);
}

TEST_F(EditorEndToEnd, TypedKeysChangeTheDocumentWithOneLayoutAndOnePaint) {
  TZqRTFEnginePaint* engine = editor.Memo();
  ASSERT_TRUE(editor.CheckHasBody());
  Pump();
  const QImage before = Grab();
  TParagraph* par = engine->Cursor()->active_paragraph;
  ASSERT_NE(par, nullptr);
  const int32_t charsBefore = par->CharCount;

  // Typing as the editor's own typing will: keys wait while more keys are
  // queued, then go to the engine in one piece.
  std::u16string waiting;
  int typedCalls = 0;
  editor.OnKeyPress = [&](TObject*, char16_t& key) {
    waiting += key;
    key = 0;
    MSG next;
    if (PeekMessage(&next, &editor, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) return;
    ++typedCalls;
    engine->InputString(waiting, true, 0);
    waiting.clear();
    editor.DelayedReformat();
  };
  int paints = 0;
  editor.OnPaint = [&](TObject*) { ++paints; };
  editor.SetFocus();
  Pump();
  editor.Clear();
  paints = 0;

  QTest::keyClicks(editor.Widget(), "twenty typed letters");  // 20 keys
  Pump();

  EXPECT_EQ(par->CharCount, charsBefore + 20);
  EXPECT_EQ(typedCalls, 1);
  EXPECT_EQ(editor.Count(1), 1);
  EXPECT_FALSE(editor.RTFData()->NeedsReformat());
  EXPECT_EQ(paints, 1);
  const QImage after = Grab();
  EXPECT_NE(before, after);
}

TEST_F(EditorEndToEnd, PageRangeReformatKeepsThePaintPagesAfterASpeedReformat) {
  TZqRTFEnginePaint* engine = editor.Memo();
  TZqRTFDataCollectionBase* data = editor.RTFData();
  ASSERT_GT(engine->PaintPageCount(), 0);
  data->NeedReformat(false);
  data->FrmFromPage = 0;
  data->FrmToPage = 0;
  engine->ClearPaintPages();
  data->LastReformatWasSpeedReformatNeedInitPages = true;
  editor.DispatchDelayedUpdate(16, 0);
  EXPECT_EQ(engine->PaintPageCount(), 0);
  data->LastReformatWasSpeedReformatNeedInitPages = false;
  editor.DispatchDelayedUpdate(16, 0);
  EXPECT_GT(engine->PaintPageCount(), 0);
}

TEST_F(EditorEndToEnd, AnAutoScrollUpwardsEndsAtTheTop) {
  TZqRTFEnginePaint* engine = editor.Memo();
  ASSERT_GT(engine->DeskHeight(), editor.ClientHeight() + 100);
  engine->ScrollToY(100);
  ASSERT_EQ(engine->TopOffset(), 100);
  editor.MiddleButtonDownY = 300;
  ASSERT_TRUE(editor.DoMiddleButtonScroll(10, 100));  // 200 pixels up: 21 a step
  EXPECT_EQ(editor.AutoScrollSpeed(), 21);
  Pump();
  EXPECT_EQ(engine->TopOffset(), 0);
  EXPECT_EQ(editor.AutoScrollSpeed(), 0);
  // Five steps moved the view, the sixth found the top and ended the chain.
  EXPECT_EQ(editor.Count(201), 6);
  Pump();
  EXPECT_EQ(editor.Count(201), 6);
}

}  // namespace

// A footnote reference keeps its line's base line: the line that holds it
// is drawn below the line before, not into it.
TEST(EditorLayout, ALineWithAFootnoteReferenceKeepsItsBaseLine) {
  TLoggedEditor editor;
  editor.SetBounds(0, 0, 900, 700);
  editor.HandleNeeded();
  editor.Show();
  editor.Widget()->show();
  const std::string words =
      "The station logged 312 observations this quarter, with marked gains in coverage. "
      "Some values are retracted and corrected, as the notes say.";
  ASSERT_TRUE(LoadRTF(editor, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\fs24 " + words +
                                  "{\\super\\chftn{\\footnote\\chftn\\pard\\plain A note.}}\\par " +
                                  words + "\\par}"));
  Pump();
  TZqRTFEnginePaintPages page;
  TZqVirtPage* rtfpage = nullptr;
  ASSERT_TRUE(editor.Memo()->GetPaintPage(0, page, rtfpage));
  std::vector<TZqVirtPageImageLineRef> lines;
  for (int32_t i = 0; i < rtfpage->LineCount(); ++i) {
    TZqVirtPageImageLineRef ref;
    ASSERT_TRUE(rtfpage->GetLine(i, ref));
    if (ref.Par != nullptr) lines.push_back(ref);
  }
  // Both paragraphs wrap the same text; the first one also holds the
  // reference at its end.
  ASSERT_GE(lines.size(), 4u);
  for (size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].tybase, lines[0].tybase);
    EXPECT_GE(lines[i].Y, lines[i - 1].Y + lines[i - 1].h);
  }
}
