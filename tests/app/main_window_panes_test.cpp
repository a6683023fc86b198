// The main window's two panes over one document: a change made in one is
// painted in the other (a letter typed only where it changed the lines),
// also where typing leaves later pages to be laid out while the user
// pauses, and a pane wider than the page keeps the page at the desk's left.
#include <gtest/gtest.h>

#include <QAction>
#include <QEvent>
#include <QImage>
#include <QMenuBar>
#include <QPaintEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <regex>
#include <string>
#include <utility>

#include "app/MiniUnit1.h"
#include "platform/qt/input.h"
#include "platform/qt/file_dialogs.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRMemoPreview.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/paint/ZqRTFEnginePaint.h"

#include "tests/app/main_window_fixture.h"
#include "tests/editor/editor_test_support.h"

using namespace main_window_test;

namespace {

QImage PaneImage(TZqCustomRtfEdit& pane) { return pane.Widget()->grab().toImage(); }

// Whether the pane shows what a paint of the whole pane shows.
bool ShowsAWholePaint(TZqCustomRtfEdit& pane) {
  const QImage shown = PaneImage(pane);
  pane.Memo()->_DBufferIsValid = false;
  pane.Invalidate();
  PumpMainWindow();
  return PaneImage(pane) == shown;
}

// Text that flows on over many pages: paragraphs of two and three lines;
// with perPage, a page break behind every perPage-th paragraph instead.
// Gives the pane the focus and its cursor the place, shown, with the
// events of both handled.
void PlaceCursor(TZqCustomRtfEdit& pane, TParagraph* par, int32_t pos) {
  pane.SetFocus();
  PumpMainWindow();
  pane.Memo()->Cursor()->MoveTo(par, pos);
  pane.Memo()->ShowCursor();
  PumpMainWindow();
}

std::string FlowingText(int paragraphs, int perPage = 0) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
  for (int p = 0; p < paragraphs; ++p) {
    rtf += "Paragraph " + std::to_string(p + 1) +
           " with words that fill a line of ordinary text on the page, and a few more "
           "words that carry it on to a second line" +
           std::string(p % 3 == 0 ? " and, now and then, to a third line of the page." : ".") +
           "\\par ";
    if (perPage > 0 && (p + 1) % perPage == 0 && p + 1 < paragraphs) rtf += "\\page ";
  }
  return rtf + "}";
}

// Puts the cursor into the first paragraph of the page (1-based) and types
// until the paragraph has another line.
TParagraph* TypeALineMore(TZqRichText& editor, int page) {
  TParagraph* par = editor.Memo()->Body()->FirstPar();
  while (par != nullptr && (par->Lines.empty() || par->Lines[0].PageNum < page)) {
    par = par->NextPar();
  }
  if (par == nullptr) return nullptr;
  PlaceCursor(editor, par, 5);
  const int32_t lines = par->LineCount();
  for (int keys = 0; par->LineCount() == lines && keys < 200; ++keys) {
    QTest::keyClick(editor.Widget(), Qt::Key_W);
    PumpMainWindow();
  }
  return par->LineCount() > lines ? par : nullptr;
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
    pclose(pipe);
  }
  return out;
}

TEST_F(MainWindow, AChangeInOnePaneIsPaintedInTheOther) {
  TZqMiniEd& w = *Window;
  for (const auto& [typed, other] :
       {std::pair{w.ZqRichText1, w.ZqRichText2}, std::pair{w.ZqRichText2, w.ZqRichText1}}) {
    SCOPED_TRACE(Utf8Encode(typed->Name()));
    typed->SetFocus();
    PumpMainWindow();
    const QImage before = PaneImage(*other);
    int paints = 0;
    other->OnPaint = [&paints](TObject*) { ++paints; };
    QTest::keyClicks(typed->Widget(), "Okapi");
    PumpMainWindow();
    other->OnPaint = nullptr;
    // The other pane was painted anew, and what it shows changed.
    EXPECT_GT(paints, 0);
    EXPECT_TRUE(PaneImage(*other) != before) << "the other pane shows the text as it was";
    EXPECT_NE(TextOf(*other).find("Okapi"), std::string::npos);
  }
}

// Adds up the area of the paint events a widget receives, and the lowest
// pixel row painted.
class TPaintedArea : public QObject {
public:
  int64_t Pixels = 0;
  int Bottom = -1;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) {
        Pixels += int64_t{r.width()} * r.height();
        Bottom = std::max(Bottom, r.bottom());
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// A letter typed in one pane, where the lines of the paragraph hold,
// repaints in the other pane only the lines it changed, not the whole
// pane; what the other pane then shows is what a paint of the whole pane
// shows. Backspace and a blank go the same way.
TEST_F(MainWindow, ALetterTypedInOnePaneRepaintsOnlyItsLinesInTheOther) {
  TZqMiniEd& w = *Window;
  w.ZqRichText1->SetAsString(Utf8Decode(FlowingText(40)));
  PumpMainWindow();
  for (const auto& [typed, other] :
       {std::pair{w.ZqRichText1, w.ZqRichText2}, std::pair{w.ZqRichText2, w.ZqRichText1}}) {
    SCOPED_TRACE(Utf8Encode(typed->Name()));
    TParagraph* par = typed->Memo()->Body()->FirstPar()->NextPar();
    ASSERT_NE(par, nullptr);
    PlaceCursor(*typed, par, 20);
    // The other pane shows the paragraph, painted from its double buffer.
    other->Update();
    PumpMainWindow();
    const int32_t lines = par->LineCount();
    for (const auto& [key, text] : {std::pair{Qt::Key_O, "o"}, std::pair{Qt::Key_Space, " "},
                                    std::pair{Qt::Key_Backspace, ""}}) {
      SCOPED_TRACE(text);
      const int32_t length = par->CharCount;
      TPaintedArea painted;
      other->Widget()->installEventFilter(&painted);
      QTest::keyClick(typed->Widget(), key);
      PumpMainWindow();
      other->Update();
      other->Widget()->removeEventFilter(&painted);
      ASSERT_NE(par->CharCount, length);
      ASSERT_EQ(par->LineCount(), lines);
      const int64_t pane = int64_t{other->ClientWidth()} * other->ClientHeight();
      EXPECT_GT(painted.Pixels, 0);
      EXPECT_LT(painted.Pixels, pane / 4);
      EXPECT_TRUE(ShowsAWholePaint(*other)) << "the other pane shows the lines as they were";
    }
  }
}

// Keys that come faster than the panes are painted go into the text
// together: the letters typed ahead of the last one by one call, the last
// by another. Each pane then paints every line those keys changed since
// its own last paint, not only the lines of the last key, and the other
// pane still not as a whole.
TEST_F(MainWindow, KeysTypedFasterThanThePanesPaintShowInBoth) {
  TZqMiniEd& w = *Window;
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
  for (int i = 0; i < 75; ++i) rtf += "word" + std::to_string(i) + " ";
  rtf += "end.\\par Another paragraph.\\par A last one.\\par}";
  w.ZqRichText1->SetAsString(Utf8Decode(rtf));
  PumpMainWindow();
  for (const auto& [typed, other] :
       {std::pair{w.ZqRichText1, w.ZqRichText2}, std::pair{w.ZqRichText2, w.ZqRichText1}}) {
    SCOPED_TRACE(Utf8Encode(typed->Name()));
    TParagraph* par = typed->Memo()->Body()->FirstPar();
    PlaceCursor(*typed, par, 2);
    other->Update();
    PumpMainWindow();
    const int32_t lines = par->LineCount();
    ASSERT_GE(lines, 5);
    const int32_t thirdLineStart = par->Lines[2].CharStart;
    TPaintedArea painted;
    other->Widget()->installEventFilter(&painted);
    // The keys wait together before the first is handled.
    QTest::keyClicks(typed->Widget(), "abcdefghijk");
    PumpMainWindow();
    other->Update();
    other->Widget()->removeEventFilter(&painted);
    ASSERT_EQ(par->LineCount(), lines);
    ASSERT_NE(par->Lines[2].CharStart, thirdLineStart) << "the keys left the third line as it was";
    EXPECT_GT(painted.Pixels, 0);
    EXPECT_LT(painted.Pixels, int64_t{other->ClientWidth()} * other->ClientHeight())
        << "the other pane was painted as a whole";
    for (TZqCustomRtfEdit* shownIn : std::initializer_list<TZqCustomRtfEdit*>{other, typed}) {
      EXPECT_TRUE(ShowsAWholePaint(*shownIn))
          << Utf8Encode(shownIn->Name()) << " shows lines as they were";
    }
  }
}

// A letter that gives its paragraph another line, typed in one pane,
// repaints in the other pane only from that paragraph's lines down, not
// the whole pane, and where a page break follows the paragraph's page only
// down to the last line of that page; the page thumbnails are painted
// again once the typing pauses, and only where a page changed. Every pane
// then shows what a paint of the whole pane shows.
TEST_F(MainWindow, ALetterThatAddsALineRepaintsTheOtherPaneFromThatLineDown) {
  TZqMiniEd& w = *Window;
  // The editors' timers run on the test's clock: no time passes while a key
  // is handled, and the pause is the time the test lets pass.
  editor_test::TFakeTimer timer;
  for (TZqCustomRtfEdit* view : std::initializer_list<TZqCustomRtfEdit*>{
           w.ZqRichText1, w.ZqRichText2, w.ZqPreview1}) {
    timer.Adopt(view->Handle());
  }
  struct TCase {
    const char* Name;
    std::string Text;
    bool PageBreaks;
    // The paragraph typed into, counted from 0: with page breaks the last
    // one of the first page.
    int Paragraph;
  };
  for (const TCase& text : {TCase{"flowing", FlowingText(40), false, 2},
                            TCase{"page breaks", FlowingText(40, 2), true, 1}}) {
    SCOPED_TRACE(text.Name);
    w.ZqRichText1->SetAsString(Utf8Decode(text.Text));
    PumpMainWindow();
    for (const auto& [typed, other] :
         {std::pair{w.ZqRichText1, w.ZqRichText2}, std::pair{w.ZqRichText2, w.ZqRichText1}}) {
      SCOPED_TRACE(Utf8Encode(typed->Name()));
      TParagraph* par = typed->Memo()->Body()->FirstPar();
      for (int i = 0; i < text.Paragraph; ++i) par = par->NextPar();
      ASSERT_NE(par, nullptr);
      PlaceCursor(*typed, par, par->CharCount - 2);
      // What the text and the cursor left for later is done before typing.
      ASSERT_TRUE(timer.Pause());
      other->Update();
      w.ZqPreview1->Update();
      PumpMainWindow();
      const int32_t lines = par->LineCount();
      TPaintedArea paintedByLastKey;
      TPaintedArea thumbnailsByLastKey;
      for (int keys = 0; par->LineCount() == lines && keys < 200; ++keys) {
        TPaintedArea painted;
        TPaintedArea thumbnails;
        other->Widget()->installEventFilter(&painted);
        w.ZqPreview1->Widget()->installEventFilter(&thumbnails);
        QTest::keyClick(typed->Widget(), Qt::Key_W);
        PumpMainWindow();
        other->Update();
        w.ZqPreview1->Update();
        other->Widget()->removeEventFilter(&painted);
        w.ZqPreview1->Widget()->removeEventFilter(&thumbnails);
        paintedByLastKey.Pixels = painted.Pixels;
        paintedByLastKey.Bottom = painted.Bottom;
        thumbnailsByLastKey.Pixels = thumbnails.Pixels;
      }
      ASSERT_EQ(par->LineCount(), lines + 1);
      EXPECT_EQ(thumbnailsByLastKey.Pixels, 0) << "the key waited for the thumbnails";
      EXPECT_TRUE(timer.AnyRuns(w.ZqPreview1->Handle())) << "the thumbnails wait for nothing";
      // The pause.
      w.ZqPreview1->Widget()->installEventFilter(&thumbnailsByLastKey);
      timer.Advance(150);
      PumpMainWindow();
      w.ZqPreview1->Update();
      w.ZqPreview1->Widget()->removeEventFilter(&thumbnailsByLastKey);
      EXPECT_GT(thumbnailsByLastKey.Pixels, 0) << "the pause left the thumbnails unpainted";
      const int64_t pane = int64_t{other->ClientWidth()} * other->ClientHeight();
      EXPECT_GT(paintedByLastKey.Pixels, 0);
      EXPECT_LT(paintedByLastKey.Pixels, pane) << "the other pane was painted as a whole";
      if (text.PageBreaks) {
        EXPECT_LT(paintedByLastKey.Bottom, other->ClientHeight() - 1)
            << "the other pane was painted down to its bottom";
        const int64_t thumbnails =
            int64_t{w.ZqPreview1->ClientWidth()} * w.ZqPreview1->ClientHeight();
        EXPECT_LT(thumbnailsByLastKey.Pixels, thumbnails / 2)
            << "the thumbnails were painted as a whole";
      }
      for (TZqCustomRtfEdit* shownIn :
           std::initializer_list<TZqCustomRtfEdit*>{typed, other, w.ZqPreview1}) {
        EXPECT_TRUE(ShowsAWholePaint(*shownIn))
            << Utf8Encode(shownIn->Name()) << " shows the lines as they were";
      }
    }
  }
}

// Typing in the lower pane, far into text that flows on over many pages,
// while the upper pane shows the first page: after the pause that lets the
// later pages be laid out, both panes show what they show after a layout
// of the whole text.
TEST_F(MainWindow, PanesOverLongFlowingTextShowAWholeLayoutAfterAPause) {
  TZqMiniEd& w = *Window;
  // The pause is the time the test lets pass on the editors' timers.
  editor_test::TFakeTimer timer;
  w.ZqRichText1->SetAsString(Utf8Decode(FlowingText(1200)));
  PumpMainWindow();
  TZqRichText* lower = w.ZqRichText2;
  TZqRichText* upper = w.ZqRichText1;
  TZqRTFDataBlock* body = lower->Memo()->Body();
  ASSERT_GE(body->PageList().Count(), 30);
  ASSERT_NE(TypeALineMore(*lower, 12), nullptr);
  ASSERT_GE(body->FLayoutRestFrom, 0) << "the key laid out every page at once";
  ASSERT_TRUE(timer.Pause());
  ASSERT_EQ(body->FLayoutRestFrom, -1);
  const QImage lowerTyped = PaneImage(*lower);
  const QImage upperTyped = PaneImage(*upper);
  lower->ReformatAll(false, true);
  PumpMainWindow();
  EXPECT_TRUE(PaneImage(*lower) == lowerTyped);
  EXPECT_TRUE(PaneImage(*upper) == upperTyped);
}

// "Export to PDF" right after a key that left the later pages of flowing
// text for the steps of a pause writes every page as a layout of the whole
// text has it: the last paragraph on the last page, not on the page where
// it stood before the key.
TEST_F(MainWindow, ExportToPdfRightAfterTypingWritesEveryPageLaidOut) {
  TZqMiniEd& w = *Window;
  for (const char* tool : {"pdfinfo", "pdftotext"}) {
    ASSERT_EQ(std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()), 0)
        << tool << " is not installed (scripts/install-deps.sh installs it)";
  }
  // No step runs by itself.
  const TZqEditorTimerService saved = ZqEditorTimerService();
  ZqEditorTimerService().Start = [](HWND, uintptr_t, UINT) { return uintptr_t{1}; };
  ZqEditorTimerService().Stop = [](HWND, uintptr_t) { return true; };
  struct TRestore {
    const TZqEditorTimerService& Saved;
    ~TRestore() {
      ZqEditorTimerService() = Saved;
      SetFileDialogResponder(nullptr);
    }
  } restore{saved};
  w.ZqRichText1->SetAsString(Utf8Decode(FlowingText(1200)));
  PumpMainWindow();
  TZqRTFDataBlock* body = w.ZqRichText1->Memo()->Body();
  TParagraph* par = TypeALineMore(*w.ZqRichText1, 12);
  ASSERT_NE(par, nullptr);
  ASSERT_GT(body->FLayoutRestFrom, 0);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "zq-main-window-rest-pdf";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "flowing.pdf";
  SetFileDialogResponder([&](const TFileDialogRequest&, UnicodeString& name, int&) {
    name = file.u16string();
    return true;
  });
  QAction* item = w.MainMenu1->findChild<QAction*>(QStringLiteral("ExporttoPDF1"));
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_EQ(body->FLayoutRestFrom, -1);
  ASSERT_TRUE(std::filesystem::exists(file));
  const int pages = body->PageList().Count();
  const std::string info = Output("pdfinfo '" + file.string() + "'");
  std::smatch count;
  ASSERT_TRUE(std::regex_search(info, count, std::regex("Pages:\\s+(\\d+)"))) << info;
  EXPECT_EQ(std::stoi(count[1]), pages);
  const std::string last = Output("pdftotext -f " + std::to_string(pages) + " -l " +
                                  std::to_string(pages) + " '" + file.string() + "' -");
  EXPECT_NE(last.find("Paragraph 1200 "), std::string::npos) << last;
  std::filesystem::remove_all(folder);
}

TEST_F(MainWindow, InAPaneWiderThanThePageThePageStaysAtTheDesksLeft) {
  TZqMiniEd& w = *Window;
  w.SetBounds(0, 0, 2600, 700);
  PumpMainWindow();
  TZqRTFEnginePaint* engine = w.ZqRichText1->Memo();
  ASSERT_NE(engine, nullptr);
  ASSERT_GT(engine->PaintPageCount(), 0);
  EXPECT_GE(engine->WindowWidth(), 2000);
  // Centring is a view option the window's editors do not have: the page
  // keeps the desk's left margin and the rest of the desk lies right.
  EXPECT_FALSE(engine->ViewOptions().Contains(zqCenterPaintPages));
  EXPECT_EQ(engine->GetPaintPageLeft(0), MulDiv(engine->FXOffset, ZqScreenResolution, 1440));
  EXPECT_LT(engine->GetPaintPageLeft(0) + engine->GetPaintPageWidth(0), engine->WindowWidth() / 2);
}

}  // namespace

// A command run in one pane that lays the whole text out anew (Replace
// All, a table put in) shows in the other pane at once, as a paint of the
// whole pane shows it, not only once that pane is scrolled.
TEST_F(MainWindow, ACommandInOnePaneShowsInTheOtherAtOnce) {
  TZqMiniEd& w = *Window;
  struct TCase {
    const char* Name;
    void (*Run)(TZqRichText& editor);
  } const cases[] = {
      {"Replace All",
       [](TZqRichText& editor) {
         EXPECT_GT(editor.ReplaceTextMethod(u"words", u"many more words", {zqedReplaceAll}, u'*',
                                            UnicodeString(), nullptr),
                   0);
       }},
      {"a table put in", [](TZqRichText& editor) { editor.AddTable(3, 2, true); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& [typed, other] :
         {std::pair{w.ZqRichText1, w.ZqRichText2}, std::pair{w.ZqRichText2, w.ZqRichText1}}) {
      SCOPED_TRACE(Utf8Encode(typed->Name()));
      w.ZqRichText1->SetAsString(Utf8Decode(FlowingText(8)));
      PumpMainWindow();
      typed->SetFocus();
      PumpMainWindow();
      typed->Memo()->Cursor()->MoveTo(typed->Memo()->Body()->FirstPar(), 0);
      PumpMainWindow();
      // The other pane shows the text, painted from its double buffer.
      other->Update();
      PumpMainWindow();
      const QImage before = PaneImage(*other);
      c.Run(*typed);
      PumpMainWindow();
      EXPECT_TRUE(PaneImage(*other) != before) << "the other pane shows the text as it was";
      EXPECT_TRUE(ShowsAWholePaint(*other)) << "the other pane shows the lines as they were";
    }
  }
}

// A word selected and dragged with one quick move of the pointer (as a
// flick, a pen or a remote desktop sends it) moves where the button is
// released: within a pane and from one pane to the other, in one undo
// step. The events go to the pane of the press, which holds the mouse
// while the button is down.
// The tick count stands where a test sets it, for as long as it lives.
struct TSetTicks {
  uint32_t Now = 100000;
  TSetTicks() { SetTickCountSource([this] { return Now; }); }
  ~TSetTicks() { SetTickCountSource({}); }
  TSetTicks(const TSetTicks&) = delete;
  TSetTicks& operator=(const TSetTicks&) = delete;
};

TEST_F(MainWindow, AWordDraggedWithOneMoveMovesWithinAPaneAndToTheOther) {
  TZqMiniEd& w = *Window;
  TSetTicks ticks;
  uint32_t& now = ticks.Now;
  struct TCase {
    const char* Name;
    TZqRichText* From;
    TZqRichText* To;
  };
  const TCase cases[] = {{"within the upper pane", w.ZqRichText1, w.ZqRichText1},
                         {"from the upper pane to the lower", w.ZqRichText1, w.ZqRichText2},
                         {"from the lower pane to the upper", w.ZqRichText2, w.ZqRichText1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    w.ZqRichText1->SetAsString(
        u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 alpha beta gamma delta\\par}");
    PumpMainWindow();
    c.From->SetFocus();
    PumpMainWindow();
    c.From->SetSelPosLen(6, 4, true);  // "beta"
    ASSERT_EQ(Utf8Encode(c.From->Memo()->Cursor()->GetSelTextW()), "beta");
    now += 1000;
    auto at = [](TZqRichText* pane, int32_t pos) {
      int32_t x = 0, y = 0, width = 0, height = 0;
      EXPECT_TRUE(pane->GetTextScreenRect(pane->Memo()->Body()->FirstPar(), pos, x, y, width,
                                          height, true));
      return QPoint(x + 1, y + height / 2);
    };
    QWidget* grabber = c.From->Widget();
    const QPoint press = at(c.From, 7);
    const QPoint drop = grabber->mapFromGlobal(c.To->Widget()->mapToGlobal(at(c.To, 17)));
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
      now += 20;
      QMouseEvent e(type, QPointF(p), QPointF(grabber->mapToGlobal(p)), button, held,
                    Qt::NoModifier);
      QApplication::sendEvent(grabber, &e);
      PumpMainWindow();
    };
    send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, drop, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, drop, Qt::LeftButton, Qt::NoButton);
    now += 1000;
    PumpMainWindow();
    EXPECT_EQ(Utf8Encode(w.ZqRichText1->GetTextFast()), "alpha gamma beta delta");
    EXPECT_EQ(Utf8Encode(w.ZqRichText2->GetTextFast()), "alpha gamma beta delta");
    EXPECT_TRUE(c.To->Undo());
    EXPECT_EQ(Utf8Encode(w.ZqRichText1->GetTextFast()), "alpha beta gamma delta");
  }
}

// The pointer rests on a page of the thumbnails (their hover holds the
// mouse) and the wheel turns there; then it goes straight to the lower
// pane, which is clicked, and letters are typed. The toolkit may hand over
// the move and the click together, before either is handled: the click
// still places the caret in the lower pane, which takes the keys.
TEST_F(MainWindow, AClickRightAfterTheThumbnailsHeldTheMouseGoesToThePaneClicked) {
  TZqMiniEd& w = *Window;
  TSetTicks ticks;
  uint32_t& now = ticks.Now;
  w.ZqRichText1->SetAsString(Utf8Decode(FlowingText(60)));
  PumpMainWindow();
  TZqPreview& thumbs = *w.ZqPreview1;
  TZqRichText& lower = *w.ZqRichText2;
  ASSERT_GT(thumbs.Memo()->PaintPageCount(), 3);
  PlaceCursor(*w.ZqRichText1, w.ZqRichText1->Memo()->Body()->FirstPar(), 0);

  auto send = [&now](QWidget* to, QEvent::Type type, QPoint p, Qt::MouseButton button,
                     Qt::MouseButtons held) {
    now += 20;
    QMouseEvent e(type, QPointF(p), QPointF(to->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
  };
  const TZqRTFEnginePaintPages& page = thumbs.Memo()->_PaintPages[1];
  const QPoint onPage((page.Left + page.Right) / 2 - thumbs.Memo()->LeftOffset(),
                      (page.Top + page.Bottom) / 2 - thumbs.Memo()->TopOffset());
  send(thumbs.Widget(), QEvent::MouseMove, onPage, Qt::NoButton, Qt::NoButton);
  PumpMainWindow();
  ASSERT_EQ(GetCapture(), static_cast<HWND>(&thumbs)) << "the thumbnails' hover holds no mouse";
  now += 100;
  QWheelEvent wheel(QPointF(onPage), QPointF(thumbs.Widget()->mapToGlobal(onPage)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(thumbs.Widget(), &wheel);
  PumpMainWindow();

  TParagraph* target = lower.Memo()->Body()->FirstPar()->NextPar();
  int32_t x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(lower.GetTextScreenRect(target, 10, x, y, width, height, true));
  const QPoint click(x + 1, y + height / 2);
  now += 500;
  send(lower.Widget(), QEvent::MouseMove, click, Qt::NoButton, Qt::NoButton);
  send(lower.Widget(), QEvent::MouseButtonPress, click, Qt::LeftButton, Qt::LeftButton);
  send(lower.Widget(), QEvent::MouseButtonRelease, click, Qt::LeftButton, Qt::NoButton);
  now += 1000;
  PumpMainWindow();
  EXPECT_TRUE(lower.Focused());
  EXPECT_EQ(lower.Memo()->Cursor()->active_paragraph, target);
  EXPECT_EQ(lower.Memo()->Cursor()->active_posinpar, 10);
  QWidget* keys = QApplication::focusWidget();
  ASSERT_NE(keys, nullptr);
  QTest::keyClicks(keys, "Okapi");
  PumpMainWindow();
  EXPECT_EQ(Utf8Encode(target->WideText()).substr(10, 5), "Okapi");
  EXPECT_TRUE(lower.Modified());
}
