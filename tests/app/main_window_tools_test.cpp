// The main window's tools over the text: the toolbar's font boxes follow
// the selected text, and the report band window follows the template's
// cursor and closes as a tool window does.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

#include <string>

#include "app/MiniUnit1.h"
#include "controls/ZqReportBandsDlg.h"
#include "controls/ZqTBCombo.h"
#include "controls/ZqTbar.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"
#include "source/merge/ZqRTEReportBands.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/paint/ZqRTFEnginePaint.h"

#include "tests/app/main_window_fixture.h"

using namespace main_window_test;

namespace {

// The font name and size the toolbar's boxes show.
std::pair<std::string, std::string> FontBoxes(TZqMiniEd& w) {
  return {Utf8Encode(Trim(w.ZqToolbar1->GetFontBox()->Text())),
          Utf8Encode(Trim(w.ZqToolbar1->GetSizeBox()->Text()))};
}

// The font name and whole size in points that the character at pos of
// the editor's first paragraph is shown in.
std::pair<std::string, std::string> ShownFont(TZqRichText& editor, int32_t pos) {
  TZqRTFEnginePaint* engine = editor.Memo();
  TParagraph* par = engine->Body()->FirstPar();
  UnicodeString name;
  int32_t size = 0;
  engine->FontAt(par, pos, engine->CharEntryAt(par, pos), name, size);
  return {Utf8Encode(name), std::to_string((size + 50) / 100)};
}

// The font boxes show the font and size the selected text is shown in:
// also in a new document, whose text takes them from the document's
// defaults; a selection of several sizes shows no size.
TEST_F(MainWindow, TheFontBoxesShowTheSelectedTextsFontAndSize) {
  TZqMiniEd& w = *Window;
  TZqRichText& ed = *w.ZqRichText1;
  ed.SetModified(false);
  w.MainMenu1->findChild<QAction*>(QStringLiteral("New1"))->trigger();
  PumpMainWindow();
  TypeInto(ed, "one two three");
  const auto shown = ShownFont(ed, 4);
  ASSERT_FALSE(shown.first.empty());
  ASSERT_NE(shown.second, "0");
  struct TCase {
    const char* Name;
    int32_t Start;
    int32_t Length;
  } const cases[] = {
      {"a word selected", 4, 3},
      {"the whole text selected", 0, 13},
      {"the caret in a word", 5, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ed.SetSelPosLen(c.Start, c.Length, true);
    PumpMainWindow();
    EXPECT_EQ(FontBoxes(w), shown);
  }

  // A loaded text: the selected text's own font and size; over two sizes
  // the size box is empty.
  ed.SetAsString(
      u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\f1\\fs28 large\\fs20  small\\par}");
  PumpMainWindow();
  ed.SetFocus();
  ed.SetSelPosLen(0, 5, true);
  PumpMainWindow();
  EXPECT_EQ(FontBoxes(w), ShownFont(ed, 0));
  EXPECT_EQ(FontBoxes(w).second, "14");
  ed.SetSelPosLen(0, 11, true);
  PumpMainWindow();
  EXPECT_EQ(FontBoxes(w), (std::pair<std::string, std::string>{ShownFont(ed, 0).first, ""}));
}

// The paragraph, in document order, whose text begins with start; and the
// band mark or group paragraph last before it.
struct TFoundText {
  TParagraph* Text = nullptr;
  TParagraph* Mark = nullptr;
};
TFoundText TextOfBand(TZqRichText& editor, const std::u16string& start) {
  TFoundText found;
  for (TParagraph* p = editor.ActiveText()->FirstPar(); p != nullptr; p = p->Next()) {
    if (p->WideText().rfind(start, 0) == 0) {
      found.Text = p;
      return found;
    }
    const TZqParagraphType type = p->ParagraphType();
    if (type == zqIsReportGroup || type == zqIsReportHeaderBand || type == zqIsReportDataBand ||
        type == zqIsReportFooterBand) {
      found.Mark = p;
    }
  }
  return found;
}

// With the caret in the text of a band, not only on the band's mark, the
// band window shows that band and edits it, and follows the caret from
// one band's text to another's. Its button, pressed while the window
// shows, closes it; opened by its button the window takes the keyboard,
// and Escape closes it and gives the keyboard back to the text.
TEST_F(MainWindow, TheBandWindowShowsTheBandOfTheTextAtTheCaretAndClosesByButtonOrEscape) {
  TZqMiniEd& w = *Window;
  TZqRichText& ed = *w.ZqRichText1;
  ed.SetFocus();
  PumpMainWindow();
  w.MainMenu1->findChild<QAction*>(QStringLiteral("InsZqReporterSample"))->trigger();
  PumpMainWindow();
  TZqReportBandsDialogForm* form = w.ZqReportBandsDialog1->Form();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->Widget()->isVisible());
  // The sample leaves the caret in the text of its last data band.
  EXPECT_TRUE(form->BandTypeCombo->isEnabled());
  EXPECT_EQ(form->BandTypeCombo->currentText().toStdString(), "Text");

  // The user goes on in the text.
  w.Widget()->activateWindow();
  ed.SetFocus();
  PumpMainWindow();
  struct TCase {
    const char* Text;
    const char* BandType;
    bool Visibility;  // the seven-entry list rather than "always hidden"
  } const cases[] = {
      {"Text in the header", "Header", true},
      {"Data header", "Header", false},
      {"Fieldname", "Text", false},
      {"Text in the footer", "Footer", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const TFoundText at = TextOfBand(ed, Utf8Decode(c.Text));
    ASSERT_NE(at.Text, nullptr);
    ASSERT_NE(at.Mark, nullptr);
    ed.TextCursor()->MoveTo(at.Text, 2);
    PumpMainWindow();
    ASSERT_EQ(ed.TextCursor()->active_paragraph, at.Text);
    EXPECT_TRUE(form->BandTypeCombo->isEnabled()) << "the window is greyed";
    EXPECT_EQ(form->BandTypeCombo->currentText().toStdString(), c.BandType);
    EXPECT_EQ(form->VisibleCombo->isVisibleTo(form->Widget()), c.Visibility);
  }
  // What the window changes is the band's.
  const TFoundText groupHeader = TextOfBand(ed, u"Data header");
  ed.TextCursor()->MoveTo(groupHeader.Text, 0);
  PumpMainWindow();
  form->OnOffCheck->click();
  PumpMainWindow();
  EXPECT_EQ(ZqReportBand(groupHeader.Mark)->ShowOnPage(), zqmHide);

  // The button closes the open window, and opens it again with the
  // keyboard; Escape closes it, and the text has the keyboard again.
  TZqSpeedButton* button = w.ZqToolbar1->GetIcon(0, 2560, 30);
  ASSERT_NE(button, nullptr);
  ClickButton(*button);
  form = w.ZqReportBandsDialog1->Form();
  EXPECT_TRUE(form == nullptr || !form->Widget()->isVisible()) << "a second click left it open";
  ClickButton(*button);
  form = w.ZqReportBandsDialog1->Form();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->Widget()->isVisible());
  EXPECT_EQ(form->BandTypeCombo->currentText().toStdString(), "Header");
  EXPECT_EQ(QApplication::activeWindow(), form->Widget());
  QWidget* keys = QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                         : form->Widget();
  QTest::keyClick(keys, Qt::Key_Escape);
  PumpMainWindow();
  form = w.ZqReportBandsDialog1->Form();
  EXPECT_TRUE(form == nullptr || !form->Widget()->isVisible()) << "Escape left the window open";
  EXPECT_EQ(QApplication::activeWindow(), w.Widget());
  EXPECT_TRUE(ed.Focused());
}

}  // namespace
