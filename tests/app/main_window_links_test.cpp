// Parts of the main window that are built apart and meet only in the
// program: the toolbar's colour and table buttons with their pickers, the
// report band window with the report merge, the question of an
// annotation, and the page thumbnails beside the print preview.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "controls/ZqColSel.h"
#include "controls/ZqPanel.h"
#include "controls/ZqPrTab1.h"
#include "controls/ZqPreviewDlg.h"
#include "controls/ZqReportBandsDlg.h"
#include "controls/ZqTbar.h"
#include "platform/qt/input_query.h"
#include "source/editor/ZqCTRMemoPreview.h"
#include "source/model/ZqODataContainer.h"
#include "source/merge/ZqRTEReport.h"
#include "source/merge/ZqRTEReportBands.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/modal_forms.h"
#include "tests/editor/editor_test_support.h"

namespace main_window_test {
namespace {

// The first paragraph, in document order, whose text begins with start.
TParagraph* ParagraphStarting(TZqRichText& editor, const std::u16string& start) {
  for (TParagraph* p = editor.ActiveText()->FirstPar(); p != nullptr; p = p->Next()) {
    if (p->WideText().rfind(start, 0) == 0) return p;
  }
  return nullptr;
}

TColor PaletteColor(TZqRichText& editor, int32_t nr) {
  return editor.TextCursor()->RTFProps()->GetColorTable(nr);
}

constexpr TColor kRed = 0x0000FF;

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

// The report sample put in at the caret of the focused upper pane, and
// the band window that it opens.
TZqReportBandsDialogForm* PutInTheReportSample(TZqMiniEd& w) {
  w.ZqRichText1->SetFocus();
  PumpMainWindow();
  w.MainMenu1->findChild<QAction*>(QStringLiteral("InsZqReporterSample"))->trigger();
  PumpMainWindow();
  return w.ZqReportBandsDialog1->Form();
}

}  // namespace

// Font Colour, Character Background and Paragraph Background: the grid
// opens under the pressed button, and the red cell colours the selected
// word (or its paragraph) red.
TEST_F(MainWindow, TheColourButtonsColourTheSelectionWithTheCellPicked) {
  TZqMiniEd& w = *Window;
  TZqRichText& ed = *w.ZqRichText1;
  struct TCase {
    const char* Name;
    int32_t Number;
    bool WholeParagraph;
    int32_t (*Colour)(TZqRichText&);
  } const cases[] = {
      {"Font Colour", 22, false, [](TZqRichText& e) { return e.CurrAttr()->Color(); }},
      {"Character Background", 23, false, [](TZqRichText& e) { return e.CurrAttr()->BKColor(); }},
      {"Paragraph Background", 24, true, [](TZqRichText& e) { return e.CurrAttr()->ParColor(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ed.SetAsString(u"one two three");
    ed.SetFocus();
    PumpMainWindow();
    ed.SetSelStart(4);
    ed.SetSelLength(3);
    PumpMainWindow();
    TZqSpeedButton* button = w.ZqToolbar1->GetIcon(0, 256, c.Number);
    ASSERT_NE(button, nullptr);
    bool shown = false;
    POINT at{};
    WhenOpen<TZqTColorSelector>([&](TZqTColorSelector& f) {
      shown = true;
      at = {f.Left(), f.Top()};
      const auto red = std::find(f.Colors.begin(), f.Colors.end(), kRed);
      if (red == f.Colors.end()) {
        ADD_FAILURE() << "no red cell";
        f.SetModalResult(mrCancel);
        return;
      }
      const RECT r = f.ColorRects.at(static_cast<size_t>(red - f.Colors.begin()));
      Mouse(f, WM_MOUSEMOVE, r.left + 3, r.top + 3);
      Mouse(f, WM_LBUTTONUP, r.left + 3, r.top + 3);
    });
    ClickButton(*button);
    ASSERT_TRUE(shown);
    // Under the button.
    EXPECT_EQ(at.y, button->ClientToScreen({0, button->Height()}).y);

    // Inside the word the colour is red, before it none (unless the
    // whole paragraph took it).
    ed.SetSelLength(0);
    ed.SetSelStart(5);
    PumpMainWindow();
    const int32_t inside = c.Colour(ed);
    ASSERT_GT(inside, 0);
    EXPECT_EQ(PaletteColor(ed, inside), kRed);
    ed.SetSelStart(1);
    PumpMainWindow();
    const int32_t before = c.Colour(ed);
    if (c.WholeParagraph) {
      EXPECT_EQ(before, inside);
    } else {
      EXPECT_LE(before, 0);
    }
  }
}

// Create Table: the grid opens, and 3 x 2 puts a table of three columns
// and two rows at the caret, with the caret in its first cell, where
// typing goes on.
TEST_F(MainWindow, CreateTablePutsTheSizeSweptOutAtTheCaret) {
  TZqMiniEd& w = *Window;
  TZqRichText& ed = *w.ZqRichText1;
  ed.SetAsString(u"before");
  ed.SetFocus();
  PumpMainWindow();
  ed.SetSelStart(6);
  PumpMainWindow();
  TZqSpeedButton* button = w.ZqToolbar1->GetIcon(0, 2048, 1);
  ASSERT_NE(button, nullptr);
  bool shown = false;
  WhenOpen<TZqTableSelect>([&](TZqTableSelect& f) {
    shown = true;
    // Column (x + 10) div 22 = 3, row (y + 10) div 22 = 2.
    TWinControl& grid = *f.PaintBox1;
    Mouse(grid, WM_LBUTTONDOWN, 3 * 22 - 5, 2 * 22 - 5);
    Mouse(grid, WM_LBUTTONUP, 3 * 22 - 5, 2 * 22 - 5);
  });
  ClickButton(*button);
  ASSERT_TRUE(shown);
  TParagraph* table = nullptr;
  for (TParagraph* p = ed.ActiveText()->FirstPar(); p != nullptr; p = p->NextPar()) {
    if (p->IsTable()) table = p;
  }
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->ChildPar()->ColCount(), 3);
  EXPECT_EQ(table->RowCount(), 2);
  // After the paragraph the caret was in, and the caret inside it.
  ASSERT_NE(table->PrevPar(), nullptr);
  EXPECT_EQ(table->PrevPar()->WideText(), u"before");
  TParagraph* at = ed.TextCursor()->active_paragraph;
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->ParentTable(), table);
  EXPECT_EQ(at, table->GetCell(0, 0)) << "the caret is not in the first cell";
  QTest::keyClicks(ed.Widget(), "Kiwi");
  PumpMainWindow();
  EXPECT_EQ(table->GetCell(0, 0)->WideText(), u"Kiwi");
}

// The band window hears from the merge: it opens by itself when the
// cursor enters a band, shows the band at the cursor (on a band's mark or
// in its text), and Escape closes it; the toolbar's button opens it again.
TEST_F(MainWindow, TheBandWindowFollowsTheTemplatesCursor) {
  TZqMiniEd& w = *Window;
  TZqRichText& ed = *w.ZqRichText1;
  TZqReportBandsDialogForm* form = PutInTheReportSample(w);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Widget()->isVisible());

  // The sample's band paragraphs in document order: three bands at the
  // top, a group with its three bands, a band after it.
  std::vector<TParagraph*> bands;
  for (TParagraph* p = ed.ActiveText()->FirstPar(); p != nullptr; p = p->Next()) {
    switch (p->ParagraphType()) {
      case zqIsReportGroup:
      case zqIsReportHeaderBand:
      case zqIsReportDataBand:
      case zqIsReportFooterBand:
        bands.push_back(p);
        break;
      default:
        break;
    }
  }
  ASSERT_EQ(bands.size(), 8u);
  // The user goes on in the text.
  w.Widget()->activateWindow();
  ed.SetFocus();
  PumpMainWindow();
  struct TCase {
    const char* Name;
    TParagraph* At;
    const char* BandType;  // empty: the list is greyed
    bool Visibility;       // the seven-entry list rather than "always hidden"
    bool Database;
  } const cases[] = {
      {"header at the top", bands[0], "Header", true, false},
      {"group", bands[3], "", false, true},
      {"footer in the group", bands[5], "Footer", false, false},
      {"data band", bands[6], "Text", false, false},
      {"text before every band", ed.ActiveText()->FirstPar(), "", false, false},
      {"text of the header band", ParagraphStarting(ed, u"Text in the header"), "Header", true,
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NE(c.At, nullptr);
    ed.TextCursor()->MoveTo(c.At, 0);
    PumpMainWindow();
    EXPECT_EQ(form->BandTypeCombo->isEnabled(), *c.BandType != 0);
    EXPECT_EQ(form->BandTypeCombo->currentText().toStdString(), c.BandType);
    EXPECT_EQ(form->VisibleCombo->isVisibleTo(form->Widget()), c.Visibility);
    EXPECT_EQ(form->DatabaseCombo->isEnabled(), c.Database);
  }
  ed.TextCursor()->MoveTo(bands[6], 0);
  PumpMainWindow();

  // Escape, also from one of its lists, closes the window.
  form->BandTypeCombo->setFocus();
  QTest::keyClick(form->BandTypeCombo, Qt::Key_Escape);
  PumpMainWindow();
  EXPECT_FALSE(form->Widget()->isVisible());
  TZqSpeedButton* button = w.ZqToolbar1->GetIcon(0, 2560, 30);
  ASSERT_NE(button, nullptr);
  ClickButton(*button);
  form = w.ZqReportBandsDialog1->Form();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Widget()->isVisible());
  EXPECT_EQ(form->BandTypeCombo->currentText().toStdString(), "Text");
}

// With the caret in the text of a band, not only on the band's mark, the
// band window shows that band and edits it, and follows the caret from
// one band's text to another's. Its button, pressed while the window
// shows, closes it; opened by its button the window takes the keyboard,
// and Escape closes it and gives the keyboard back to the text.
TEST_F(MainWindow, TheBandWindowShowsTheBandOfTheTextAtTheCaretAndClosesByButtonOrEscape) {
  TZqMiniEd& w = *Window;
  TZqRichText& ed = *w.ZqRichText1;
  TZqReportBandsDialogForm* form = PutInTheReportSample(w);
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

// An annotation that the user selects asks for its caption in the input
// box; Cancel keeps the caption.
TEST_F(MainWindow, AnAnnotationAsksForItsCaption) {
  TZqOAnnotation note(Window->RTFData);
  note.SetCaption(u"old");
  std::vector<UnicodeString> asked;
  bool confirm = true;
  SetInputQueryResponder([&](const TInputBoxRequest& request, UnicodeString& value) {
    asked.push_back(request.Caption + u"|" + request.Prompt + u"|" + request.Default);
    value = u"new";
    return confirm;
  });
  note.Select(true);
  confirm = false;
  note.Select(true);
  SetInputQueryResponder(nullptr);
  EXPECT_EQ(asked, (std::vector<UnicodeString>{u"Annotation|Text:|old", u"Annotation|Text:|new"}));
  EXPECT_EQ(note.Caption(), u"new");
}

// The page thumbnails keep following the text while the print preview
// shows it too, and after the preview closed: their picture is the one a
// full repaint gives, and a page added shows.
TEST_F(MainWindow, TheThumbnailsFollowTheTextBesideAndAfterThePrintPreview) {
  TZqMiniEd& w = *Window;
  TZqRichText& ed = *w.ZqRichText1;
  TZqPreview& thumbs = *w.ZqPreview1;
  // The editors' timers run on the test's clock: the pause after typing is
  // the time the test lets pass.
  editor_test::TFakeTimer timer;
  ed.SetFocus();
  PumpMainWindow();
  auto picture = [&] { return thumbs.Widget()->grab().toImage(); };
  auto repainted = [&] {
    thumbs.Memo()->_DBufferIsValid = false;
    thumbs.Invalidate();
    return picture();
  };
  // Words on the first page, then a page more at the end; the previews
  // follow once the typing pauses (a thumbnail repaints a moment later).
  auto typeAndFollow = [&] {
    const int32_t pages = ed.PageCount();
    const QImage before = repainted();
    QWidget* keys = ed.Widget();
    QTest::keyClick(keys, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(keys, "WWW MMM ");
    QTest::keyClick(keys, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(keys, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(keys, "Zebra");
    PumpMainWindow();
    ASSERT_TRUE(timer.Pause());
    ASSERT_EQ(ed.PageCount(), pages + 1);
    const QImage shown = picture();
    EXPECT_NE(shown, before);
    EXPECT_EQ(shown, repainted());
    EXPECT_EQ(thumbs.Memo()->PaintPageCount(), ed.PageCount());
  };
  TZqPreviewDlg& dialog = *w.ZqPreviewDlg1;

  // Side by side: a preview that stays open.
  dialog.Modal = false;
  ed.OpenDialog(zqdiaPreview, UnicodeString());
  PumpMainWindow();
  ASSERT_NE(dialog.Form(), nullptr);
  TZqPreview& printPreview = *dialog.Form()->ZqPreview1;
  ASSERT_EQ(printPreview.ZqRichText(), &ed);
  {
    SCOPED_TRACE("beside the print preview");
    typeAndFollow();
  }
  EXPECT_EQ(printPreview.Memo()->PaintPageCount(), ed.PageCount());
  dialog.Close();
  PumpMainWindow();

  // One after the other: the modal preview, as the window has it, closed.
  dialog.Modal = true;
  bool shown = false;
  WhenOpen<TZqPreviewForm>([&](TZqPreviewForm& f) {
    shown = f.ZqPreview1->ZqRichText() == &ed;
    f.CloseWindow(mrOk);
  });
  ed.OpenDialog(zqdiaPreview, UnicodeString());
  PumpMainWindow();
  EXPECT_TRUE(shown);
  {
    SCOPED_TRACE("after the print preview");
    typeAndFollow();
  }
  EXPECT_EQ(thumbs.ZqRichText(), &ed);
}

}  // namespace main_window_test
