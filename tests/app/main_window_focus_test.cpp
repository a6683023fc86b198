// Where the keys go after the user picked a place away from the text: a
// page in the thumbnails, a dialog, the header and footer manager. Keys
// are given to the widget that holds the keyboard focus, as the desktop
// gives them, not to the pane a test expects.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>

#include "controls/ZqFindReplace.h"
#include "controls/ZqManageHeaderFooter.h"
#include "controls/ZqParDlg.h"
#include "controls/ZqTbar.h"
#include "controls/ZqUtil.h"
#include "platform/qt/menus.h"
#include "source/editor/ZqCTRMemoMouseTypes.h"
#include "source/editor/ZqCTRMemoPreview.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/app/main_window_fixture.h"

namespace main_window_focus_test {

using main_window_test::MainWindow;
using main_window_test::PumpMainWindow;

std::string TextOf(TParagraph* par) {
  if (par == nullptr) return "<none>";
  return Utf8Encode(par->WideText().substr(0, static_cast<size_t>(std::max(par->CharCount, 0))));
}

class MainWindowFocus : public MainWindow {
protected:
  void SetUp() override {
    MainWindow::SetUp();
    Dir = std::filesystem::temp_directory_path() /
          ("main_window_focus_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    SetMenuResponder(nullptr);
    MainWindow::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
  }

  void Load(const std::string& name, const std::string& rtf) {
    const std::filesystem::path file = Dir / name;
    std::ofstream(file, std::ios::binary) << rtf;
    ASSERT_TRUE(Window->LoadFile(UnicodeString(file.u16string())));
    PumpMainWindow();
  }

  // Typed as the desktop types: into whatever holds the keyboard.
  void TypeHere(const char* text) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "nothing holds the keyboard";
    QTest::keyClicks(focused, text);
    PumpMainWindow();
  }

  std::filesystem::path Dir;
};

// A text of several pages whose paragraphs run over two lines.
std::string LongText() {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs24 ";
  for (int p = 0; p < 200; ++p) {
    rtf += "Paragraph " + std::to_string(p + 1) +
           " with words that fill a line of ordinary text on the page, and a few more words "
           "that carry it on to a second line.\\par ";
  }
  return rtf + "}";
}

// A click on a page of the thumbnails shows that page in the upper pane,
// which takes the keyboard with its caret at the start of the page's
// first line: the word typed goes there, and the text is marked changed.
TEST_F(MainWindowFocus, KeysAfterAThumbnailClickGoToThePagePicked) {
  Load("long.rtf", LongText());
  TZqRichText& upper = *Window->ZqRichText1;
  TZqPreview& thumbs = *Window->ZqPreview1;
  TZqRTFEnginePaint& engine = *thumbs.Memo();
  ASSERT_GE(engine.PaintPageCount(), 4);
  // The keyboard starts in the lower pane, at the text's start.
  Window->ZqRichText2->SetFocus();
  PumpMainWindow();
  constexpr int32_t kPage = 2;
  TParagraph* first = nullptr;
  int32_t at = 0;
  ASSERT_TRUE(upper.Memo()->GetFirstParOnPage(kPage, first, at));
  const std::string before = TextOf(first);
  const TZqRTFEnginePaintPages& page = engine._PaintPages[kPage];
  const QPoint centre((page.Left + page.Right) / 2 - engine.LeftOffset(),
                      (page.Top + page.Bottom) / 2 - engine.TopOffset());
  ASSERT_TRUE(thumbs.Widget()->rect().contains(centre)) << "the thumbnail is not shown";
  QTest::mouseClick(thumbs.Widget(), Qt::LeftButton, Qt::NoModifier, centre);
  PumpMainWindow();
  // The wait for a second press ends (its timer, sent at once): the click
  // was a single one, and its end leaves the keyboard where it went.
  thumbs.Perform(WM_TIMER, ZqClickWatchTimerId, 0);
  PumpMainWindow();
  EXPECT_EQ(GetFocus(), static_cast<HWND>(&upper));
  EXPECT_EQ(QApplication::focusWidget(), upper.Widget());
  EXPECT_EQ(upper.CPPage(), kPage);
  TypeHere("Okapi");
  EXPECT_EQ(TextOf(first), before.substr(0, static_cast<size_t>(at)) + "Okapi" +
                               before.substr(static_cast<size_t>(at)));
  EXPECT_TRUE(upper.Modified());
  EXPECT_TRUE(Window->Caption().starts_with(u"*"));
}

// A dialog opened from a pane gives the keyboard back to that pane when it
// closes, whichever way it closes: typing and the window's keys go on
// there at once.
TEST_F(MainWindowFocus, AClosedDialogGivesTheKeyboardBackToItsPane) {
  Load("short.rtf",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 First line of the text.\\par "
       "Second line of the text.\\par }");
  for (TZqRichText* pane : {Window->ZqRichText1, Window->ZqRichText2}) {
    for (const char* button : {"OK", "Cancel"}) {
      SCOPED_TRACE(std::string(pane == Window->ZqRichText1 ? "upper" : "lower") + " pane, " +
                   button);
      pane->SetFocus();
      pane->SetSelStart(0);
      PumpMainWindow();
      TZqParagraphPropDlg& dlg = *Window->ZqParagraphPropDlg1;
      bool answered = false;
      dlg.OnShowDialog = [&answered, button](TObject* sender) {
        auto* form = dynamic_cast<TZqShadedForm*>(sender);
        if (form == nullptr || answered) return;
        answered = true;
        QTimer::singleShot(0, form->Widget(), [form, button] {
          for (QPushButton* b : form->Widget()->findChildren<QPushButton*>()) {
            QString text = b->text();
            text.remove(QLatin1Char('&'));
            if (text.compare(QLatin1String(button), Qt::CaseInsensitive) == 0) b->click();
          }
        });
      };
      // The toolbar's Paragraph button.
      TZqSelNr typ = zqtIconSel;
      pane->OnToolBarIconSelection(Window->ZqToolbar1, typ, UnicodeString(), 1792, 3, 0);
      PumpMainWindow();
      dlg.OnShowDialog = nullptr;
      ASSERT_TRUE(answered);
      EXPECT_EQ(QApplication::activeWindow(), Window->Widget());
      EXPECT_EQ(GetFocus(), static_cast<HWND>(pane));
      EXPECT_EQ(QApplication::focusWidget(), pane->Widget());
      const std::string first = TextOf(pane->Memo()->Body()->FirstPar());
      TypeHere("Y");
      EXPECT_EQ(TextOf(pane->Memo()->Body()->FirstPar()), "Y" + first);
      pane->Undo();
      PumpMainWindow();
    }
  }
}

// The header and footer manager: a header added for all pages is open for
// typing while the manager stays up; after Close the keys go where the
// caret stood in the body before.
TEST_F(MainWindowFocus, AfterTheHeaderManagerTypingGoesWhereTheUserLeftOff) {
  const std::filesystem::path fixture =
      std::filesystem::path(ZQ_TEST_DATA_DIR) / "app/heading-replace.rtf";
  ASSERT_TRUE(Window->LoadFile(UnicodeString(fixture.u16string())));
  PumpMainWindow();
  TZqRichText& upper = *Window->ZqRichText1;
  TParagraph* heading = upper.Memo()->Body()->FirstPar();
  ASSERT_NE(heading, nullptr);
  TParagraph* paragraph = heading->NextPar();
  ASSERT_NE(paragraph, nullptr);
  // The caret before "notes." in the paragraph, as after a click there.
  const std::string text = TextOf(paragraph);
  const size_t notes = text.find("notes.");
  ASSERT_NE(notes, std::string::npos);
  upper.SetFocus();
  upper.Memo()->Cursor()->MoveTo(paragraph, static_cast<int32_t>(notes));
  PumpMainWindow();

  // Toolbar Header and Footer, Add Header, All pages.
  TZqManageHeaderFooterDlg& dlg = *Window->ZqManageHeaderFooterDlg1;
  TZqSelNr typ = zqtIconSel;
  upper.OnToolBarIconSelection(Window->ZqToolbar1, typ, UnicodeString(), 2560, 10, 0);
  PumpMainWindow();
  TZqManageHeaderFooter* form = dlg.ManHeadFoot();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->Visible());
  SetMenuResponder([](TPopupMenu& menu, int, int) -> TMenuItem* {
    TMenuItem& items = menu.Items();
    for (int i = 0; i < items.Count(); ++i) {
      if (items.Items(i)->Tag() == zqraOnAllPages) return items.Items(i);
    }
    return nullptr;
  });
  form->AddHeader->click();
  PumpMainWindow();
  SetMenuResponder(nullptr);
  TZqRTFDataBlock* header = upper.RTFData()->Find(zqIsHeader, zqraOnAllPages, 0, u"*");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(upper.ActiveText(), header);
  TypeHere("Head");
  EXPECT_EQ(TextOf(header->FirstPar()).rfind("Head", 0), 0u) << TextOf(header->FirstPar());

  form->CloseButton->click();
  PumpMainWindow();
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(GetFocus(), static_cast<HWND>(&upper));
  TypeHere("Body");
  EXPECT_EQ(TextOf(heading), "Harbour Survey Notes");
  EXPECT_EQ(TextOf(paragraph), text.substr(0, notes) + "Body" + text.substr(notes));
}

// A click into the text waits a moment for a second press before it is
// decided as a single click. A dialog opened from the toolbar within that
// moment (or before a busy program got round to deciding it) keeps the
// keyboard when the click is decided: the words typed go into its box,
// none into the text.
TEST_F(MainWindowFocus, AClickDecidedAfterTheReplaceDialogOpenedLeavesItTheKeyboard) {
  Load("short.rtf",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 First paragraph of the text.\\par "
       "Second paragraph of the text.\\par }");
  TZqRichText& upper = *Window->ZqRichText1;
  const std::string before = TextOf(upper.Memo()->Body()->FirstPar());
  int32_t x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(upper.GetTextScreenRect(upper.Memo()->Body()->FirstPar(), 6, x, y, w, h, true));
  QTest::mouseClick(upper.Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(x + 1, y + h / 2));
  PumpMainWindow();
  ASSERT_TRUE(upper.ClickWatchPending()) << "the click waits for a second press";
  TZqSpeedButton* replace = Window->ZqToolbar1->GetIcon(0, 768, 7);
  ASSERT_NE(replace, nullptr);
  main_window_test::ClickButton(*replace);
  TZqFindReplace* form = Window->ZqSearchReplaceDlg1->dia();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->Visible());
  ASSERT_EQ(QApplication::activeWindow(), form->Widget());
  // The wait ends now (its timer, sent at once): a single click.
  upper.Perform(WM_TIMER, ZqClickWatchTimerId, 0);
  PumpMainWindow();
  EXPECT_FALSE(upper.ClickWatchPending());
  EXPECT_EQ(QApplication::activeWindow(), form->Widget());
  form->edSearch->clear();
  QTest::mouseClick(form->edSearch, Qt::LeftButton);
  TypeHere("notes");
  EXPECT_EQ(form->edSearch->text(), QStringLiteral("notes"));
  EXPECT_EQ(TextOf(upper.Memo()->Body()->FirstPar()), before);
  EXPECT_FALSE(upper.Modified());
  Window->ZqSearchReplaceDlg1->Close();
  PumpMainWindow();
}

}  // namespace main_window_focus_test
