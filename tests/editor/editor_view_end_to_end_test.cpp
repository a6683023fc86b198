// The editor's view on the offscreen platform, driven as a user drives it:
// a two-page document side by side, text from the input method and typed
// keys, a wheel step and a narrower window in word wrap, each checked on
// the grabbed window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/graphics/colors.h"
#include "platform/qt/input.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/engine/ZqRTFFormatter.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqVirtPage.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

std::string PageText(int pages, int paragraphsPerPage) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs24 ";
  for (int p = 0; p < pages; ++p) {
    for (int l = 0; l < paragraphsPerPage; ++l) {
      rtf += "Page " + std::to_string(p + 1) + ", paragraph " + std::to_string(l + 1) +
             ": words that fill a line of ordinary text on the page.\\par ";
    }
    if (p + 1 < pages) rtf += "\\page ";
  }
  return rtf + "}";
}

int Ink(const QImage& image, const QRect& area) {
  int ink = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) ink += qGray(image.pixel(x, y)) < 128;
  }
  return ink;
}

// Adds up the area of the paint events a widget receives.
class TPaintedArea : public QObject {
public:
  int64_t Pixels = 0;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) {
        Pixels += static_cast<int64_t>(r.width()) * r.height();
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// The paragraph that follows the given page break.
TParagraph* ParagraphOnPage(TZqRTFDataBlock* body, int page) {
  int breaks = 0;
  for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->NextPar()) {
    if (p->prop.Contains(paprNewPage) && ++breaks == page) return p;
  }
  return nullptr;
}

// Every placed line of every page and every paragraph's first line
// number: what a layout decides.
using TLayoutPicture = std::vector<std::tuple<int, const TParagraph*, int, int, int>>;
TLayoutPicture LayoutOf(TZqRTFDataBlock* body) {
  TLayoutPicture picture;
  TZqVirtPageList& pages = body->PageList();
  for (int i = 0; i < pages.Count(); ++i) {
    const TZqVirtPage* page = pages.Get(i);
    if (page == nullptr) continue;
    for (int k = 0; k < page->LineCount(); ++k) {
      const TZqVirtPageImageLineRef& line = page->fLineRes[static_cast<size_t>(k)];
      picture.emplace_back(i, line.Par, line.LineNr, line.Y, line.h);
    }
  }
  for (const TParagraph* p = body->FirstPar(); p != nullptr; p = p->Next()) {
    picture.emplace_back(-1, p, p->LineStartNr(), 0, 0);
  }
  return picture;
}

// Pauses as a user pauses in typing until the steps have laid out the pages
// a quick layout left behind: the time passes on the test's clock.
void PauseUntilLaidOut(TFakeTimer& timer, TZqRTFDataBlock* body) {
  timer.PauseUntil([body] { return body->FLayoutRestFrom < 0; });
}

class ViewEndToEnd : public ::testing::Test {
protected:
  void Open(const std::string& rtf, int width, int height) {
    editor.SetBounds(0, 0, width, height);
    editor.HandleNeeded();
    editor.Show();
    editor.Widget()->show();
    ASSERT_TRUE(LoadRTF(editor, rtf));
    ASSERT_TRUE(editor.CheckHasBody());
    Pump();
    editor.Clear();
  }
  // The caret shows steadily: its blink runs on the real clock, and the
  // window grabbed twice on a slow machine must not catch it in two phases.
  void SetUp() override {
    BlinkTime = GetCaretBlinkTime();
    SetCaretBlinkTime(65535);
  }
  void TearDown() override {
    SetTickCountSource({});
    SetCaretBlinkTime(BlinkTime);
  }
  // The client area as the window shows it (the editor has no frame).
  QImage Grab() {
    return editor.Widget()
        ->grab(QRect(0, 0, editor.ClientWidth(), editor.ClientHeight()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  // The window shows what a full repaint of it shows.
  void ExpectAFullRepaintShowsTheSame() {
    const QImage shown = Grab();
    editor.Memo()->_DBufferIsValid = false;
    editor.Invalidate();
    Pump();
    editor.Update();
    EXPECT_EQ(shown, Grab());
  }
  // The body of TypingInFlowingTextLeavesTheLaterPagesForLater, with or
  // without tables in the text.
  void TypeInFlowingText(bool tables);
  TLoggedEditor editor;
  UINT BlinkTime = 0;
};

TEST_F(ViewEndToEnd, TwoPagesShowSideBySide) {
  editor.SetBorderStyle(bsNone);
  Open(PageText(2, 6), 900, 700);
  editor.SetZoomMode(-24);  // two pages, each whole
  Pump();
  TZqRTFEnginePaint* engine = editor.Memo();
  ASSERT_EQ(engine->PaintPageCount(), 2);
  const QImage grab = Grab();
  const TColor desk = ColorToRGB(engine->DeskColor());
  for (int page = 0; page < 2; ++page) {
    TZqRTFEnginePaintPages p;
    TZqVirtPage* rtfpage = nullptr;
    ASSERT_TRUE(engine->GetPaintPage(page, p, rtfpage));
    const QRect r(p.Left - engine->LeftOffset(), p.Top - engine->TopOffset(), p.Right - p.Left,
                  p.Bottom - p.Top);
    // Whole in the window, carrying its text on white paper.
    EXPECT_TRUE(grab.rect().contains(r)) << page;
    EXPECT_GT(Ink(grab, r), 30) << page;
    EXPECT_EQ(grab.pixel(r.center().x(), r.bottom() - 5) & 0xFFFFFF, 0xFFFFFFu) << page;
  }
  TZqRTFEnginePaintPages first;
  TZqVirtPage* rtfpage = nullptr;
  ASSERT_TRUE(engine->GetPaintPage(0, first, rtfpage));
  // Beside the first page lies the desk.
  const QRgb beside = grab.pixel(first.Left - engine->LeftOffset() - 4, first.Top + 40);
  EXPECT_EQ(qRed(beside), static_cast<int>(desk & 0xFF));
  EXPECT_EQ(qBlue(beside), static_cast<int>((desk >> 16) & 0xFF));
}

TEST_F(ViewEndToEnd, CommittedAndTypedTextChangeTheDocumentAndThePicture) {
  Open(PageText(2, 3), 700, 500);
  TZqRTFEnginePaint* engine = editor.Memo();
  TZqRTFDataCursor* cursor = engine->Cursor();
  TParagraph* par = engine->Body()->FirstPar();
  ASSERT_NE(par, nullptr);
  cursor->MoveTo(par, 0);
  // Typed keys go in as the typing of a later editor will: one piece once
  // no key waits.
  std::u16string waiting;
  editor.OnKeyPress = [&](TObject*, char16_t& key) {
    waiting += key;
    key = 0;
    MSG next;
    if (PeekMessage(&next, &editor, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) return;
    engine->InputString(waiting, true, 0);
    waiting.clear();
    editor.DelayedReformat();
  };
  editor.SetFocus();
  Pump();
  const QImage before = Grab();
  const std::u16string textBefore = par->WideText();

  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("XY"));
  QApplication::sendEvent(editor.Widget(), &commit);
  Pump();
  QTest::keyClicks(editor.Widget(), "ab");
  Pump();

  EXPECT_EQ(Utf8Encode(par->WideText()), "XYab" + Utf8Encode(textBefore));
  EXPECT_EQ(cursor->active_posinpar, 4);
  const QImage after = Grab();
  EXPECT_NE(before, after);
  // The change is at the start of the first line.
  TZqRTFEnginePaintPages p;
  TZqVirtPage* rtfpage = nullptr;
  ASSERT_TRUE(engine->GetPaintPage(0, p, rtfpage));
  int changedLeft = 0;
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width() / 2; ++x) changedLeft += before.pixel(x, y) != after.pixel(x, y);
  }
  EXPECT_GT(changedLeft, 20);
}

TEST_F(ViewEndToEnd, AWheelStepMovesThePictureSeventyTwoPixels) {
  Open(PageText(3, 12), 700, 500);
  TZqRTFEnginePaint* engine = editor.Memo();
  editor.SetAutoZoom(zqAutoZoomOff);
  editor.SetZooming(100);
  Pump();
  ASSERT_NEAR(static_cast<double>(engine->CurrentZooming()), 1.0, 0.001);
  engine->ScrollToY(100);
  editor.Repaint();
  Pump();
  uint32_t now = 50000;
  SetTickCountSource([&] { return now; });
  const QImage before = Grab();

  const QPointF at(200, 200);
  QWheelEvent wheel(at, editor.Widget()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(editor.Widget(), &wheel);
  Pump();
  EXPECT_EQ(engine->TopOffset(), 172);
  const QImage after = Grab();
  ASSERT_EQ(before.size(), after.size());
  // Every row of the new picture is the row 72 pixels further down of the
  // old one.
  int differing = 0;
  int total = 0;
  for (int y = 0; y + 72 < before.height(); ++y) {
    for (int x = 0; x < before.width(); ++x) {
      ++total;
      differing += before.pixel(x, y + 72) != after.pixel(x, y);
    }
  }
  EXPECT_LT(differing, total / 200) << differing << " of " << total;
  EXPECT_NE(before, after);
}

TEST_F(ViewEndToEnd, ANarrowerWindowInWordWrapLaysTheTextOutAgain) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
  for (int i = 0; i < 30; ++i) rtf += "wrapping words ";
  rtf += "\\par}";
  Open(rtf, 700, 400);
  editor.SetWordWrap(true);
  editor.SetLayoutMode(zqlayNormal);
  Pump();
  TParagraph* par = editor.Memo()->Body()->FirstPar();
  ASSERT_NE(par, nullptr);
  const int32_t linesWide = par->LineCount();
  ASSERT_GE(linesWide, 2);
  const QImage wide = Grab();

  editor.SetBounds(0, 0, 350, 400);
  Pump();
  const int32_t linesNarrow = par->LineCount();
  EXPECT_GT(linesNarrow, linesWide);
  EXPECT_FALSE(editor.RTFData()->NeedsReformat());
  const QImage narrow = Grab();
  EXPECT_EQ(narrow.width(), editor.ClientWidth());
  // The text now reaches further down the window.
  auto lowestInk = [](const QImage& image) {
    for (int y = image.height() - 1; y >= 0; --y) {
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) return y;
    }
    return -1;
  };
  EXPECT_GT(lowestInk(narrow), lowestInk(wide));
}

}  // namespace

// A key typed in the middle of a long document paints the lines it
// changed, not the window, and the window then looks as a full repaint
// paints it. A key that adds a line to the paragraph repaints more.
TEST_F(ViewEndToEnd, AKeystrokeInTheMiddleOfThreeHundredPagesPaintsItsLinesOnly) {
  Open(PageText(300, 8), 1200, 900);
  TZqRTFEnginePaint* engine = editor.Memo();
  ASSERT_GE(engine->PaintPageCount(), 300);
  TParagraph* par = ParagraphOnPage(engine->Body(), 150);
  ASSERT_NE(par, nullptr);
  editor.SetFocus();
  engine->Cursor()->MoveTo(par, 10);
  engine->ShowCursor();
  Pump();
  editor.Update();
  const int32_t lines = par->LineCount();
  const std::u16string textBefore = par->WideText();
  const double window = static_cast<double>(editor.ClientWidth()) * editor.ClientHeight();

  TPaintedArea painted;
  editor.Widget()->installEventFilter(&painted);
  struct TRemove {
    QWidget* Widget;
    QObject* Filter;
    ~TRemove() { Widget->removeEventFilter(Filter); }
  } remove{editor.Widget(), &painted};
  for (const char* key : {"x", "\b"}) {
    painted.Pixels = 0;
    if (key[0] == 'x') {
      QTest::keyClick(editor.Widget(), Qt::Key_X);
    } else {
      QTest::keyClick(editor.Widget(), Qt::Key_Backspace);
    }
    Pump();
    editor.Update();
    EXPECT_GT(painted.Pixels, 0) << key;
    EXPECT_LT(static_cast<double>(painted.Pixels), window / 10) << key;
    ASSERT_EQ(par->LineCount(), lines);
    if (key[0] == 'x') {
      EXPECT_EQ(par->WideText().substr(10, 1), u"x");
      // What the window shows is what a full repaint shows.
      ExpectAFullRepaintShowsTheSame();
    }
  }
  EXPECT_EQ(par->WideText(), textBefore);

  // Typing on until the paragraph needs another line: the key that adds
  // it paints from the paragraph down, not the whole window, and the
  // picture still matches a full repaint.
  int typed = 0;
  while (par->LineCount() == lines && typed < 200) {
    painted.Pixels = 0;
    QTest::keyClick(editor.Widget(), Qt::Key_W);
    ++typed;
    Pump();
    editor.Update();
  }
  ASSERT_GT(par->LineCount(), lines);
  EXPECT_GT(painted.Pixels, 0);
  EXPECT_LT(static_cast<double>(painted.Pixels), window * 0.9);
  ExpectAFullRepaintShowsTheSame();
}

// In a paragraph of some forty lines a key repaints the lines whose text
// it changed, not the rest of the paragraph; keys that push words on to
// the following lines leave the picture as a full repaint paints it.
TEST_F(ViewEndToEnd, AKeyInALongParagraphPaintsTheLinesItChanged) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs22 ";
  for (int l = 0; l < 30; ++l) {
    rtf += "The quick brown fox jumps over the lazy dog while the editor paints its pages, "
           "one paragraph after the other. ";
  }
  Open(rtf + "\\par A short paragraph behind it.\\par}", 1200, 900);
  TZqRTFEnginePaint* engine = editor.Memo();
  TParagraph* par = engine->Body()->FirstPar();
  ASSERT_NE(par, nullptr);
  ASSERT_GE(par->LineCount(), 20);
  editor.SetFocus();
  engine->Cursor()->MoveTo(par, 300);
  engine->ShowCursor();
  Pump();
  editor.Update();
  const int32_t lines = par->LineCount();
  const double window = static_cast<double>(editor.ClientWidth()) * editor.ClientHeight();

  TPaintedArea painted;
  editor.Widget()->installEventFilter(&painted);
  struct TRemove {
    QWidget* Widget;
    QObject* Filter;
    ~TRemove() { Widget->removeEventFilter(Filter); }
  } remove{editor.Widget(), &painted};
  // The cursor's line, in desk pixels: the cursor stands within it.
  const int32_t cursorLine = par->LineOfPos(300, false);
  ASSERT_LT(par->Lines[static_cast<size_t>(cursorLine)].CharStart, 300);
  int32_t lineHeight = 0;
  for (const auto& line : engine->DeskInView().Lines) {
    if (line.Par == par && line.LineNr == cursorLine) lineHeight = line.Bottom - line.Top;
  }
  ASSERT_GT(lineHeight, 0);
  for (int key = 0; key < 16 && par->LineCount() == lines; ++key) {
    SCOPED_TRACE(key);
    painted.Pixels = 0;
    QTest::keyClick(editor.Widget(), Qt::Key_W);
    Pump();
    editor.Update();
    EXPECT_GT(painted.Pixels, 0);
    // The first key, within a word, changes its own line alone: the band of
    // that line across the window with a few pixels' room, and the caret.
    if (key == 0) {
      EXPECT_LT(static_cast<double>(painted.Pixels), window / 8);
      EXPECT_LE(painted.Pixels,
                int64_t{editor.ClientWidth()} * (lineHeight + 10) + 4 * int64_t{lineHeight});
    }
    ExpectAFullRepaintShowsTheSame();
  }
  // Backspaces at the end of a line's first word shorten it until it fits
  // at the end of the line before, which takes it back and shows it.
  const int32_t k = cursorLine + 4;
  const int32_t start = par->Lines[static_cast<size_t>(k)].CharStart;
  const auto wordEnd = static_cast<int32_t>(par->WideText().find(u' ', start));
  ASSERT_GT(wordEnd, start);
  engine->Cursor()->MoveTo(par, wordEnd);
  engine->ShowCursor();
  Pump();
  editor.Update();
  const int32_t lengthBefore = par->Lines[static_cast<size_t>(k - 1)].CharPLen;
  bool tookBack = false;
  for (int key = 0; key < wordEnd - start; ++key) {
    SCOPED_TRACE(key);
    QTest::keyClick(editor.Widget(), Qt::Key_Backspace);
    Pump();
    editor.Update();
    tookBack = tookBack || par->Lines[static_cast<size_t>(k - 1)].CharPLen > lengthBefore;
    ExpectAFullRepaintShowsTheSame();
  }
  EXPECT_TRUE(tookBack);
}

// A typed key that gives its paragraph another line, and the backspaces
// that take it away again, lay the pages out as a layout of the whole text
// does: with a page break behind the paragraph's page, with text that flows
// on to the end, and in a table cell whose row grows and shrinks.
TEST_F(ViewEndToEnd, ALineGainedByTypingLeavesThePagesAsAWholeLayout) {
  // The editor's timers run on the test's clock: no time passes while a key
  // is handled.
  TFakeTimer timer;
  struct TCase {
    const char* Name;
    int Pages;
    bool Breaks;
    bool Table;
    // Rows of the table; a table of more than two ends in a footer row,
    // repeated on every page the table reaches, where the keys go.
    int Rows = 2;
  };
  for (const TCase& c :
       {TCase{"page breaks", 40, true, false}, TCase{"flowing text", 40, false, false},
        TCase{"table cell", 40, true, true}, TCase{"repeated footer row", 12, true, true, 90}}) {
    SCOPED_TRACE(c.Name);
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs24 ";
    for (int p = 0; p < c.Pages; ++p) {
      if (c.Table && p == c.Pages / 2) {
        for (int r = 0; r < c.Rows; ++r) {
          rtf += "\\trowd\\cellx3000\\cellx6000\\cellx9000 ";
          for (int k = 0; k < 3; ++k) rtf += "A cell of a table with a few words\\cell ";
          rtf += "\\row ";
        }
        rtf += "\\pard ";
      }
      for (int l = 0; l < 8; ++l) {
        rtf += "Page " + std::to_string(p + 1) +
               ": words that fill a line of ordinary text on the page, and a few more words "
               "that carry the paragraph on to a second line of the page.\\par ";
      }
      if (c.Breaks && p + 1 < c.Pages) rtf += "\\page ";
    }
    Open(rtf + "}", 1000, 800);
    TZqRTFEnginePaint* engine = editor.Memo();
    TZqRTFDataBlock* body = engine->Body();
    TParagraph* par = body->FirstPar();
    if (c.Table && c.Rows > 2) {
      TParagraph* footer = nullptr;
      for (TParagraph* p = par; p != nullptr; p = p->Next()) {
        if (p->ParagraphType() == zqIsTableRow) footer = p;
        if (p->Cell() != nullptr && p->CharCount > 0) par = p;
      }
      ASSERT_NE(footer, nullptr);
      footer->prop.Include(paprIsFooter);
      editor.ReformatAll(false, true);
      Pump();
      int showing = 0;
      for (int i = 0; i < body->PageList().Count(); ++i) {
        if (body->PageList().Get(i)->LineNrFromParLin(par, 0) >= 0) ++showing;
      }
      ASSERT_GE(showing, 2);
    } else if (c.Table) {
      while (par != nullptr && (par->Cell() == nullptr || par->CharCount == 0)) par = par->Next();
      ASSERT_NE(par, nullptr);
    } else {
      for (int i = 0; i < 8 * c.Pages / 2 && par->NextPar() != nullptr; ++i) par = par->NextPar();
    }
    editor.SetFocus();
    engine->Cursor()->MoveTo(par, 5);
    engine->ShowCursor();
    Pump();
    const int32_t lines = par->LineCount();
    const int32_t chars = par->CharCount;
    // Keys until the paragraph has another line, then backspaces until it
    // has lost it again.
    for (const bool gain : {true, false}) {
      SCOPED_TRACE(gain ? "line gained" : "line lost");
      int keys = 0;
      while ((gain ? par->LineCount() <= lines : par->LineCount() > lines) && keys < 200) {
        QTest::keyClick(editor.Widget(), gain ? Qt::Key_W : Qt::Key_Backspace);
        ++keys;
        Pump();
        editor.Update();
        if (keys == 1 && gain && c.Table) {
          // A key that keeps the row's height paints the cell's lines
          // only, and the window shows what a full repaint shows.
          ExpectAFullRepaintShowsTheSame();
        }
      }
      if (gain) {
        ASSERT_GT(par->LineCount(), lines);
      } else {
        ASSERT_EQ(par->LineCount(), lines);
        ASSERT_GT(par->CharCount, 5);
        ASSERT_LT(par->CharCount, chars + 200);
      }
      // What the window shows after the keys is what a full repaint
      // shows.
      ExpectAFullRepaintShowsTheSame();
      // Text that flows on leaves its later pages to the steps of a pause.
      PauseUntilLaidOut(timer, body);
      EXPECT_EQ(body->FLayoutRestFrom, -1);
      const TLayoutPicture typedLayout = LayoutOf(body);
      const int pages = body->PageList().Count();
      editor.ReformatAll(false, true);
      Pump();
      EXPECT_EQ(body->PageList().Count(), pages);
      EXPECT_TRUE(typedLayout == LayoutOf(body));
    }
  }
}

namespace {

// A 40 x 20 pixel picture shown 800 x 400 twips.
const char* const kSmallPicture =
    "{\\pict\\pngblip\\picw40\\pich20\\picwgoal800\\pichgoal400\n"
    "89504e470d0a1a0a0000000d49484452000000280000001408020000007024e8ec0000002449444154789c63"
    "38612337208861d4e2518b472d1eb578d4e2518b472d1eb578e4580c008a568a6e689cd0720000000049454e"
    "44ae426082}";

// Everything a layout writes that the window and the caret read: every
// page with its placed lines and pictures, every paragraph's lines and
// the x offsets of its characters.
std::vector<int64_t> FullLayoutOf(TZqRTFDataBlock* body) {
  std::vector<int64_t> v;
  std::vector<const TParagraph*> pars;
  for (const TParagraph* p = body->FirstPar(); p != nullptr; p = p->Next()) pars.push_back(p);
  auto parIndex = [&](const TParagraph* par) -> int64_t {
    for (size_t i = 0; i < pars.size(); ++i) {
      if (pars[i] == par) return static_cast<int64_t>(i);
    }
    return par == nullptr ? -1 : -2;
  };
  TZqVirtPageList& pages = body->PageList();
  for (int i = 0; i < pages.Count(); ++i) {
    const TZqVirtPage* page = pages.Get(i);
    if (page == nullptr) continue;
    v.insert(v.end(), {-100, i, parIndex(page->FStartPar), page->FLastPrintedYPos,
                       page->FLastPrintedXPos, page->LineCount(), page->ImageRefCount(),
                       page->FPagenrAsDefined});
    for (int k = 0; k < page->LineCount(); ++k) {
      const TZqVirtPageImageLineRef& l = page->fLineRes[static_cast<size_t>(k)];
      v.insert(v.end(), {parIndex(l.Par), l.LineNr, l.NextLineNr, l.lineflags, l.txoff, l.x, l.Y,
                         l.w, l.h, l.table_col, l.extrah, l.tybase, l.column_set,
                         l.rectset_nr});
    }
    for (int k = 0; k < page->ImageRefCount(); ++k) {
      TZqVirtPageImage* image = const_cast<TZqVirtPage*>(page)->GetImageRef(k);
      v.insert(v.end(), {image->x, image->y, image->w, image->h});
    }
  }
  for (const TParagraph* p : pars) {
    v.insert(v.end(), {-200, p->LineStartNr(), p->pagenr, p->LineCount()});
    for (const TLine& line : p->Lines) {
      v.insert(v.end(), {line.CharStart, line.CharPLen, line.RectWidth, line.PartXoff,
                         line.PageNum, line.Height, line.BASE, line.PageLineNr,
                         line.TextHeight, line.TextBase, line.TextDescent, line.TextWidth});
    }
    for (int32_t k = 0; k < p->CharCount && static_cast<size_t>(k) < p->CharPos.size(); ++k) {
      const TZqCharPos pos = p->CharPos[static_cast<size_t>(k)];
      v.insert(v.end(), {pos.xoff, pos.Width, pos.Height, pos.BASE});
    }
  }
  return v;
}

// Where two layout pictures first differ, for the message.
size_t FirstDifference(const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

// A key that gives a paragraph near the start of text without page breaks
// another line, and the backspaces that take it away, move a line across
// every later page boundary. The paragraphs behind keep their lines and are
// placed again with the measures their line records keep, not broken or
// measured anew; the pages, the lines and the characters'
// positions still come out as a layout of the whole text makes them: with
// widow and orphan control or without, paragraphs kept with the next,
// centred, right and justified text, larger letters within a line, line
// breaks, footnotes and a picture.
TEST_F(ViewEndToEnd, FlowingTextPlacedAgainIsAWholeLayout) {
  TFakeTimer timer;
  const char* kinds[] = {"\\keepn\\fs32 ",
                         "\\qc ",
                         "\\qj ",
                         "\\qr ",
                         "",
                         "\\qj ",
                         "",
                         "\\qc "};
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs24 ";
  for (int p = 0; p < 240; ++p) {
    rtf += std::string("\\pard\\plain\\fs24 ") + kinds[p % 8];
    rtf += "Paragraph " + std::to_string(p + 1) +
           " with words that fill a line of ordinary text on the page";
    if (p % 8 == 4) rtf += ", then {\\fs44 larger letters} within a line";
    if (p % 8 == 6) rtf += ",\\line after a line break";
    if (p % 8 != 0) {
      rtf += ", and a few more words that carry the paragraph on to a second line and, "
             "now and then, to a third line of the page.";
    }
    if (p % 37 == 5) rtf += " A note{\\super\\chftn{\\footnote\\chftn\\pard\\plain A note.}} here.";
    if (p % 41 == 9) rtf += std::string(" A picture ") + kSmallPicture + " in the line.";
    rtf += "\\par ";
  }
  Open(rtf + "}", 1000, 800);
  TZqRTFEnginePaint* engine = editor.Memo();
  TZqRTFDataBlock* body = engine->Body();
  for (const uint32_t options : {0u, static_cast<uint32_t>(zqfAvoidWidows | zqfAvoidOrphans)}) {
    SCOPED_TRACE(options == 0 ? "no widow control" : "widow and orphan control");
    TZqRTFDataCollectionBase* doc = editor.RTFData();
    doc->SetFormatOptionsEx((doc->FormatOptionsEx() & ~(zqfAvoidWidows | zqfAvoidOrphans)) |
                            options);
    editor.ReformatAll(false, true);
    Pump();
    ASSERT_GE(body->PageList().Count(), 15);
    TParagraph* par = body->FirstPar();
    for (int i = 0; i < 10 && par->NextPar() != nullptr; ++i) par = par->NextPar();
    editor.SetFocus();
    engine->Cursor()->MoveTo(par, 5);
    engine->ShowCursor();
    Pump();
    const int32_t lines = par->LineCount();
    for (const bool gain : {true, false}) {
      SCOPED_TRACE(gain ? "line gained" : "line lost");
      int keys = 0;
      uint64_t broken = 0;
      uint64_t replayed = 0;
      uint64_t measured = 0;
      while ((gain ? par->LineCount() <= lines : par->LineCount() > lines) && keys < 200) {
        const TZqFormatterCounts before = ZqFormatterCounts;
        QTest::keyClick(editor.Widget(), gain ? Qt::Key_W : Qt::Key_Backspace);
        ++keys;
        Pump();
        editor.Update();
        // The key and the steps that lay out the pages it left.
        PauseUntilLaidOut(timer, body);
        broken = ZqFormatterCounts.chars_broken - before.chars_broken;
        replayed = ZqFormatterCounts.lines_replayed - before.lines_replayed;
        measured = ZqFormatterCounts.lines_measured - before.lines_measured;
      }
      if (gain) {
        ASSERT_GT(par->LineCount(), lines);
      } else {
        ASSERT_EQ(par->LineCount(), lines);
      }
      // The key that moved every later page's lines, with the steps after
      // it, placed most of them again: they broke the characters of a few
      // paragraphs, not of the text.
      int64_t total = 0;
      for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->NextPar()) total += p->CharCount;
      EXPECT_GT(replayed, 200u);
      EXPECT_LT(static_cast<int64_t>(broken), total / 8) << total;
      // Nor did it measure the characters of the lines it placed again.
      EXPECT_EQ(measured, 0u);
      const std::vector<int64_t> typed = FullLayoutOf(body);
      const QImage picture = Grab();
      editor.ReformatAll(false, true);
      Pump();
      const std::vector<int64_t> whole = FullLayoutOf(body);
      EXPECT_TRUE(typed == whole) << "first difference at " << FirstDifference(typed, whole)
                                  << " of " << whole.size();
      engine->_DBufferIsValid = false;
      editor.Invalidate();
      Pump();
      editor.Update();
      EXPECT_EQ(picture, Grab());
    }
  }
}

// Typing that moves the lines of every later page lays the pages out only
// as far as the window may show them; the rest is laid out in steps while
// the user pauses, or at once before a key that may move the cursor or the
// view there, a click, or a paint of those pages. Every way ends with the
// pages of a layout of the whole text; a bookmark on a page before the
// edit keeps its page in the list the layout fills. Tables on every page
// (whose frames name no line of text) leave the later pages for later
// alike.
TEST_F(ViewEndToEnd, TypingInFlowingTextLeavesTheLaterPagesForLater) {
  for (const bool tables : {false, true}) {
    SCOPED_TRACE(tables ? "tables on every page" : "text only");
    TypeInFlowingText(tables);
  }
}

void ViewEndToEnd::TypeInFlowingText(bool tables) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs24 ";
  rtf += "{\\*\\bkmkstart early}Early{\\*\\bkmkend early} words that fill a line of ordinary "
         "text on the page, and a few more words that carry it on to a second line.\\par ";
  for (int p = 0; p < 1600; ++p) {
    rtf += "Paragraph " + std::to_string(p + 1) +
           " with words that fill a line of ordinary text on the page, and a few more "
           "words that carry it on to a second line.\\par ";
    if (tables && p % 20 == 19) {
      rtf += "\\trowd\\cellx3000\\cellx6000 A cell\\cell Another cell\\cell\\row \\pard ";
    }
  }
  Open(rtf + "}", 1000, 800);
  TZqRTFEnginePaint* engine = editor.Memo();
  TZqRTFDataBlock* body = engine->Body();
  const int pages = body->PageList().Count();
  ASSERT_GE(pages, 60);
  ASSERT_EQ(body->GetPageOfBookmark(u"early"), 0);
  // A paragraph on the sixth page, outside the tables.
  TParagraph* par = body->FirstPar();
  while (par != nullptr &&
         (par->Lines.empty() || par->Lines[0].PageNum < 6 || par->Cell() != nullptr)) {
    par = par->NextPar();
  }
  ASSERT_NE(par, nullptr);
  editor.SetFocus();
  auto placeCursor = [&]() {
    engine->Cursor()->MoveTo(par, 5);
    engine->ShowCursor();
    Pump();
    editor.Update();
  };
  placeCursor();
  int64_t lines = 0;
  for (const TParagraph* p = body->FirstPar(); p != nullptr; p = p->NextPar()) {
    lines += p->LineCount();
  }

  // Keys until the paragraph gains a line (gain) or loses it again.
  const int32_t lineCount = par->LineCount();
  auto typeUntil = [&](bool gain) {
    uint64_t replayed = 0;
    for (int keys = 0; (gain ? par->LineCount() <= lineCount : par->LineCount() > lineCount) &&
                       keys < 200;
         ++keys) {
      const TZqFormatterCounts before = ZqFormatterCounts;
      QTest::keyClick(editor.Widget(), gain ? Qt::Key_W : Qt::Key_Backspace);
      Pump();
      editor.Update();
      replayed = ZqFormatterCounts.lines_replayed - before.lines_replayed;
    }
    return replayed;
  };
  auto expectWholeLayout = [&]() {
    EXPECT_EQ(body->FLayoutRestFrom, -1);
    const std::vector<int64_t> typed = FullLayoutOf(body);
    editor.ReformatAll(false, true);
    Pump();
    const std::vector<int64_t> whole = FullLayoutOf(body);
    EXPECT_TRUE(typed == whole) << "first difference at " << FirstDifference(typed, whole)
                                << " of " << whole.size();
  };

  // No step runs by itself: the test fires the editor's timer as the end
  // of a pause would, or does what lays the rest out at once.
  TFakeTimer timer;
  {
    SCOPED_TRACE("a pause");
    // The key placed the lines of a few pages, not of the text behind.
    const uint64_t replayed = typeUntil(true);
    ASSERT_GT(par->LineCount(), lineCount);
    EXPECT_LT(static_cast<int64_t>(replayed), lines / 8) << lines;
    ASSERT_GT(body->FLayoutRestFrom, 6);
    EXPECT_LE(body->FLayoutRestFrom, engine->LastPageInReach() + 2);
    EXPECT_EQ(body->GetPageOfBookmark(u"early"), 0);
    // The window shows what a full repaint shows.
    ExpectAFullRepaintShowsTheSame();
    // The first step waits for a pause in typing; each step asks for the
    // next at once, until every page is laid out.
    ASSERT_FALSE(timer.Started.empty());
    EXPECT_EQ(timer.Started.back().Id, ZqLayoutRestTimerId);
    EXPECT_GE(timer.Started.back().Elapse, 20u);
    int steps = 0;
    while (body->FLayoutRestFrom >= 0 && steps < 100) {
      const int32_t rest = body->FLayoutRestFrom;
      TMessage tick{WM_TIMER, ZqLayoutRestTimerId, 0, 0};
      editor.WndProc(tick);
      ++steps;
      ASSERT_TRUE(body->FLayoutRestFrom < 0 || body->FLayoutRestFrom > rest);
      if (body->FLayoutRestFrom >= 0) {
        EXPECT_EQ(timer.Started.back().Id, ZqLayoutRestTimerId);
        EXPECT_LT(timer.Started.back().Elapse, 20u);
      }
    }
    EXPECT_GE(steps, 2);
    Pump();
    EXPECT_EQ(body->GetPageOfBookmark(u"early"), 0);
    expectWholeLayout();
  }
  {
    SCOPED_TRACE("a key that moves the cursor");
    typeUntil(false);
    ASSERT_EQ(par->LineCount(), lineCount);
    ASSERT_GT(body->FLayoutRestFrom, 0);
    QTest::keyClick(editor.Widget(), Qt::Key_End, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(body->FLayoutRestFrom, -1);
    editor.Update();
    EXPECT_EQ(engine->Cursor()->active_paragraph, body->LastPar());
    expectWholeLayout();
  }
  {
    SCOPED_TRACE("a paint of the later pages");
    placeCursor();
    typeUntil(true);
    ASSERT_GT(body->FLayoutRestFrom, 0);
    engine->ScrollToY(engine->TopOffset() + 20 * 1200);
    editor.Invalidate();
    editor.Update();
    EXPECT_EQ(body->FLayoutRestFrom, -1);
    ExpectAFullRepaintShowsTheSame();
    expectWholeLayout();
  }
  {
    SCOPED_TRACE("a click");
    placeCursor();
    typeUntil(false);
    ASSERT_GT(body->FLayoutRestFrom, 0);
    QTest::mouseClick(editor.Widget(), Qt::LeftButton, {}, QPoint(300, 300));
    Pump();
    EXPECT_EQ(body->FLayoutRestFrom, -1);
    expectWholeLayout();
  }
}

// A click into the second-to-last page of a long text, Ctrl+End and keys:
// each key shows in the window at once, as a full repaint shows it, with
// the caret just behind the typed letter, also while later pages wait to
// be laid out.
TEST_F(ViewEndToEnd, KeysAfterCtrlEndInALongTextShowAtOnce) {
  // No timer fires: what a key shows, it paints itself.
  TFakeTimer timer;
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs24 ";
  for (int p = 0; p < 700; ++p) {
    rtf += "Paragraph " + std::to_string(p + 1) +
           " with words that fill a line of ordinary text on the page, and a few more "
           "words that carry it on to a second line.\\par ";
  }
  rtf += "The last paragraph runs on over several lines of words that a reader of the page "
         "follows to its very end, with more words that fill line after line of it until "
         "the text stops here.\\par ";
  Open(rtf + "}", 1000, 800);
  TZqRTFEnginePaint* engine = editor.Memo();
  TZqRTFDataBlock* body = engine->Body();
  const int pages = body->PageList().Count();
  ASSERT_GE(pages, 20);
  TParagraph* par = body->FirstPar();
  while (par != nullptr && (par->Lines.empty() || par->Lines[0].PageNum < pages - 2)) {
    par = par->NextPar();
  }
  ASSERT_NE(par, nullptr);
  editor.SetFocus();
  engine->Cursor()->MoveTo(par, 5);
  engine->ShowCursor();
  Pump();
  editor.Update();
  TZqCaret* caret = editor.Caret();
  ASSERT_NE(caret, nullptr);
  QTest::mouseClick(editor.Widget(), Qt::LeftButton, {},
                    QPoint(caret->FSx + 2, caret->FSy + caret->FSh / 2));
  Pump();
  editor.Update();
  ASSERT_EQ(engine->Cursor()->active_paragraph, par);
  QTest::keyClick(editor.Widget(), Qt::Key_End, Qt::ControlModifier);
  Pump();
  editor.Update();
  TParagraph* last = body->LastPar();
  ASSERT_EQ(engine->Cursor()->active_paragraph, last);
  for (int key = 0; key < 12; ++key) {
    SCOPED_TRACE(key);
    const int32_t chars = last->CharCount;
    QTest::keyClick(editor.Widget(), Qt::Key_W);
    Pump();
    editor.Update();
    ASSERT_EQ(last->CharCount, chars + 1);
    // The letter stands left of the caret, as far as its width reaches.
    const QImage shown = Grab();
    EXPECT_GT(Ink(shown, QRect(caret->FSx - 12, caret->FSy, 12, caret->FSh)), 0);
    ExpectAFullRepaintShowsTheSame();
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(caret->CursorGeometry(x, y, w, h));
    EXPECT_EQ(caret->FSx, x);
    EXPECT_EQ(caret->FSy, y);
  }
}
