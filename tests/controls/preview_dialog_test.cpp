// The print preview over an editor: where its window opens, the copy of a
// word-wrapping editor, the page number box, the zoom list, the window's
// keys, the toolbar's commands (printing to a file printer and both zoom
// buttons) and the life of the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "controls/ZqPreviewDlg.h"
#include "controls/ZqTbar.h"
#include "controls/ZqToolbarCodes.h"
#include "platform/print/cups_service.h"
#include "platform/print/file_printer.h"
#include "platform/print/printer.h"
#include "platform/qt/print_dialogs.h"
#include "source/editor/ZqCTRMemoEnviroment.h"
#include "source/editor/ZqCTRMemoPreview.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "tests/editor/editor_test_support.h"
#include "tests/platform/print/print_test_support.h"

namespace preview_dialog_test {

using editor_test::Pump;

// Pages of one line each, A4 with one-inch margins.
std::string PagedDocument(int pages) {
  std::string body;
  // A page break goes between pages only, so the last page ends without one: six pages hold five
  // breaks.
  for (int i = 1; i <= pages; ++i) {
    body += "\\pard PAGE" + std::to_string(i) + " text of page " + std::to_string(i);
    body += i < pages ? "\\par\\page\n" : "\n";
  }
  return editor_test::Document(
      body, "\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440");
}

// Holds one editor with six loaded pages and one preview dialog pointed at it. The preview window
// belongs to the dialog and comes and goes, so the helpers ask the dialog for its current form
// instead of keeping a pointer.
class PreviewDialog : public ::testing::Test {
protected:
  // The checks are fatal because the tests count on exactly six pages, with page indexes 0 to 5;
  // if one fails here, the test body does not run. Modal is switched off so that Execute returns
  // while the window stays open.
  void SetUp() override {
    ASSERT_TRUE(editor_test::ShowLoaded(Editor, PagedDocument(6), 600, 400));
    ASSERT_EQ(Editor.PageCount(), 6);
    Dialog.SetEditBox(&Editor);
    Dialog.Modal = false;
  }
  // Also runs after tests that have already closed the window, so Close must accept that no form
  // is open. Pumping lets the pending close finish while the editor and the dialog still exist.
  void TearDown() override {
    Dialog.Close();
    Pump();
  }
  // Opens the window without a modal loop.
  TZqPreviewForm& Open() {
    // A fatal assertion cannot be used in a function that returns a value, hence EXPECT here. The
    // reference returned is good only until the window closes, because closing frees the form.
    EXPECT_TRUE(Dialog.Execute());
    Pump();
    return *Dialog.Form();
  }
  // Looked up afresh on each call, so it follows a window that was closed and opened again. It
  // needs an open form.
  TZqPreview& Preview() { return *Dialog.Form()->ZqPreview1; }
  // Presses the toolbar's button of that command.
  void Press(int32_t group, int32_t number) {
    // Goes through the real button, so its pressed state takes part as well. The assertion below
    // leaves only this helper, not the calling test.
    TZqSpeedButton* button = Dialog.Form()->ToolBar->GetIcon(0, group, number);
    ASSERT_NE(button, nullptr) << group << "/" << number;
    button->PressButton();
    Pump();
  }
  // Runs a toolbar command as the toolbar hands it over.
  TZqSelNr Command(int32_t group, int32_t number, const UnicodeString& text = {}) {
    // The handler can change typ to tell the toolbar how the button should end up. The edit mode
    // test relies on this: the first call leaves zqtIconSel, the second gives zqtIconDeSel.
    TZqSelNr typ = zqtIconSel;
    Dialog.Form()->ToolBarIconSelection(Dialog.Form()->ToolBar.get(), typ, text, group, number,
                                        0);
    Pump();
    return typ;
  }
  // The box counts from 1 while Pagenumber() counts from 0, so "3" in the box goes with
  // Pagenumber() 2.
  std::string PageNoText() { return Dialog.Form()->PageNo->text().toStdString(); }

  // The editor is declared before the dialog that refers to it. Members are destroyed in reverse
  // order, so the dialog goes first.
  TZqRichText Editor{nullptr};
  TZqPreviewDlg Dialog{nullptr};
};

TEST_F(PreviewDialog, FirstWindowIsCentredAndTheNextOpensWhereTheLastClosed) {
  TZqPreviewForm& form = Open();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect first = form.Widget()->geometry();
  EXPECT_EQ(first.width(), 319);
  EXPECT_EQ(first.height(), 426);
  // Centring uses integer division: an area 1000 wide at x 0 gives (1000 - 319) / 2 = 340.
  EXPECT_EQ(first.x(), area.x() + (area.width() - 319) / 2);
  EXPECT_EQ(first.y(), area.y() + (area.height() - 426) / 2);
  EXPECT_EQ(form.Widget()->minimumSize(), QSize(220, 220));
  EXPECT_EQ(form.Caption(), u"Print-Preview");

  // The user moves and sizes the window, then closes it.
  form.Widget()->setGeometry(40, 50, 500, 460);
  Pump();
  form.Widget()->close();
  Pump();
  EXPECT_EQ(Dialog.Form(), nullptr) << "closing frees the window";
  // Closing turns the default position to zqposDesigned, and the next window then opens with the
  // stored bounds instead of being centred. The form reference is dead by now, so only the dialog
  // is asked.
  EXPECT_EQ(Dialog.DefaultPosition, zqposDesigned);

  TZqPreviewForm& again = Open();
  EXPECT_EQ(again.Widget()->geometry(), QRect(40, 50, 500, 460));
}

TEST_F(PreviewDialog, WithoutEditorNothingOpensAndAModalRunEndsWithExit) {
  TZqPreviewDlg alone(nullptr);
  EXPECT_FALSE(alone.Execute());
  EXPECT_EQ(alone.Form(), nullptr);
  EXPECT_EQ(alone.CurrentZooming(), 100);

  // A modal Execute returns only after the window has ended, so the checks on the open window have
  // to run inside OnModalShown. The ran flag proves that the callback was reached.
  Dialog.Modal = true;
  bool ran = false;
  Dialog.OnModalShown = [&](TZqPreviewForm& form) {
    ran = true;
    EXPECT_TRUE(form.Modal());
    EXPECT_EQ(Dialog.Form(), &form);
    // The window's own preview button cannot start a second run.
    EXPECT_FALSE(Dialog.Execute());
    TZqSelNr typ = zqtIconSel;
    // This is the Exit command, the same group and number that the later exit test presses. It
    // ends the modal loop; without it Execute would not come back.
    form.ToolBarIconSelection(form.ToolBar.get(), typ, u"", zqgFile, 1, 0);
  };
  EXPECT_TRUE(Dialog.Execute());
  EXPECT_TRUE(ran);
  EXPECT_EQ(Dialog.Form(), nullptr) << "a modal window lives for one run";
}

// Escape closes a modal run after any key before it: here Return, which
// took the page number typed.
TEST_F(PreviewDialog, EscapeClosesAModalRunAfterReturnInThePageNumber) {
  Dialog.Modal = true;
  bool ran = false;
  Dialog.OnModalShown = [&](TZqPreviewForm& form) {
    ran = true;
    QTest::keyClick(form.PageNo, Qt::Key_Return);
    QTest::keyClick(form.PageNo, Qt::Key_Escape);
    // If Escape had no effect, the loop would run on and the test would hang. Setting a result by
    // hand ends it and leaves a plain failure instead.
    if (form.ModalResult() == mrNone) {
      ADD_FAILURE() << "Escape did not close the window";
      form.SetModalResult(mrCancel);
    }
  };
  EXPECT_TRUE(Dialog.Execute());
  EXPECT_TRUE(ran);
}

TEST_F(PreviewDialog, AWordWrappingEditorIsPreviewedFromAPageLaidCopy) {
  // Wrapping and caret position are set before opening because the copy is made then. Position 20
  // is a value other than the start, so the check further down shows that the caret is carried
  // over.
  Editor.SetWordWrap(true);
  Editor.SetCPPosition(20);
  TZqPreviewForm& form = Open();
  TZqCustomRichText* copy = form.HiddenEditor();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Preview().ZqRichText(), copy);
  EXPECT_NE(copy->RTFData(), Editor.RTFData());
  EXPECT_FALSE(copy->WordWrap());
  EXPECT_TRUE(Editor.WordWrap()) << "the editor keeps its wrapping view";
  EXPECT_EQ(copy->CPPosition(), 20);
  EXPECT_EQ(copy->Parent(), &form);
  EXPECT_EQ(copy->Width(), 4);
  EXPECT_EQ(Preview().LayoutMode(), zqlayFullLayout);
  EXPECT_EQ(Preview().PageCount(), 6);
  EXPECT_EQ(PageNoText(), "1");
  EXPECT_EQ(form.NumPages->text().toStdString(), " /6");

  // Edits in the edit mode change only the copy.
  const int32_t before = Editor.RTFData()->Body()->FirstPar()->CharCount;
  // The preview opens read-only; this command switches it to editing, so that the two characters
  // typed next can reach the copy.
  Command(zqgFile, 6);
  Preview().SetCPPosition(0);
  Preview().InputStringW(u"XY");
  Pump();
  EXPECT_EQ(copy->RTFData()->Body()->FirstPar()->CharCount, before + 2);
  EXPECT_EQ(Editor.RTFData()->Body()->FirstPar()->CharCount, before);

  // An editor that does not wrap is shown itself.
  Dialog.Close();
  // The choice between a copy and the editor itself is made on opening, so the window is closed
  // before wrapping is turned off. The earlier form and copy pointers must not be used from here
  // on.
  Editor.SetWordWrap(false);
  TZqPreviewForm& plain = Open();
  EXPECT_EQ(plain.HiddenEditor(), nullptr);
  EXPECT_EQ(Preview().ZqRichText(), &Editor);
}

TEST_F(PreviewDialog, PageNumberBoxTakesDigitsAndGoesToThePageOnEnter) {
  TZqPreviewForm& form = Open();
  form.PageNo->clear();
  QTest::keyClicks(form.PageNo, "a3x");
  EXPECT_EQ(PageNoText(), "3") << "letters are not typed";
  QTest::keyClick(form.PageNo, Qt::Key_Return);
  Pump();
  // The typed 3 is a page number counted from 1, so it becomes index 2. The caret then stands
  // behind the single digit, at position 1.
  EXPECT_EQ(Preview().Pagenumber(), 2);
  EXPECT_EQ(PageNoText(), "3");
  EXPECT_EQ(form.PageNo->cursorPosition(), 1);

  // An empty box goes to the first page.
  form.PageNo->clear();
  QTest::keyClick(form.PageNo, Qt::Key_Return);
  Pump();
  EXPECT_EQ(Preview().Pagenumber(), 0);
  EXPECT_EQ(PageNoText(), "1");
}

TEST_F(PreviewDialog, TwoPagesShowsTwoColumnsAndNextPageMovesByTwo) {
  TZqPreviewForm& form = Open();
  // Entry 10 of the list is the two-page view, as the zoom mode checked below confirms.
  form.cbxZoomModes->setCurrentIndex(10);
  Pump();
  EXPECT_EQ(Preview().Columns(), 2);
  EXPECT_EQ(Preview().LayoutMode(), zqlayFullLayout);
  EXPECT_EQ(Preview().AutoZoom(), zqAutoZoomFullPage);
  EXPECT_EQ(Dialog.ZoomMode(), zqPvDoublePage);
  form.btnFirstPage->click();
  form.btnNextPage->click();
  Pump();
  // With two columns a step is two pages: index 0 goes to 2, then 4 with the toolbar command, back
  // to 2 with the other one. The two clicks on the previous button then give 0 and again 0.
  EXPECT_EQ(Preview().Pagenumber(), 2);
  Command(zqgView, 7);
  EXPECT_EQ(Preview().Pagenumber(), 4);
  Command(zqgView, 8);
  EXPECT_EQ(Preview().Pagenumber(), 2);
  form.btnPrevPage->click();
  form.btnPrevPage->click();
  Pump();
  EXPECT_EQ(Preview().Pagenumber(), 0) << "never before the first page";
  form.btnLastPage->click();
  Pump();
  EXPECT_EQ(PageNoText(), "6");
}

TEST_F(PreviewDialog, ZoomListEntriesAndTypedValues) {
  TZqPreviewForm& form = Open();
  struct TCase {
    const char* Text;
    TZqLayoutMode Layout;
    TZqAutoZoom Auto;
    int32_t Zoom;  // 0: not checked
  };
  // Small values (8, 10) give the thumbnail view, 25 to 50 fit as many columns as the window
  // takes, and 75 and 200 use a fixed zoom with one column. The order matters: the check after the
  // loop expects the full page row to come last.
  const TCase cases[] = {
      {"10%", zqThumbNailView, zqAutoZoomFullPage, 0},
      {"25%", zqlayFullLayout, zqAutoZoomAdjustColumnCount, 25},
      {"50%", zqlayFullLayout, zqAutoZoomAdjustColumnCount, 50},
      {"75%", zqlayFullLayout, zqAutoZoomOff, 75},
      {"200%", zqlayFullLayout, zqAutoZoomOff, 200},
      {"8", zqThumbNailView, zqAutoZoomFullPage, 0},
      {"40", zqlayFullLayout, zqAutoZoomAdjustColumnCount, 40},
      {"Page Width", zqlayFullLayout, zqAutoZoomWidth, 0},
      {"full page", zqlayFullLayout, zqAutoZoomFullPage, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    form.cbxZoomModes->setCurrentText(QString::fromUtf8(c.Text));
    Pump();
    EXPECT_EQ(Preview().LayoutMode(), c.Layout);
    EXPECT_EQ(Preview().AutoZoom(), c.Auto);
    // The fitting and thumbnail rows carry 0 because their zoom is worked out rather than typed.
    if (c.Zoom != 0) {
      EXPECT_EQ(Preview().Zooming(), c.Zoom);
    }
    if (c.Auto == zqAutoZoomOff) {
      EXPECT_EQ(Preview().Columns(), 1);
    }
    // The label shows the zoom in effect, from CurrentZooming(), and not the requested value that
    // Zooming() holds.
    EXPECT_EQ(form.ZoomValue->text().toStdString(),
              std::to_string(Preview().CurrentZooming()) + "%");
  }
  EXPECT_EQ(Dialog.ZoomMode(), zqPvFullPage) << "the last entry chosen";

  // A typed text with "%" that is no entry changes nothing.
  form.cbxZoomModes->setCurrentText(QStringLiteral("75%"));
  Pump();
  form.cbxZoomModes->setCurrentText(QStringLiteral("x%"));
  Pump();
  EXPECT_EQ(Preview().Zooming(), 75);
  EXPECT_EQ(Preview().AutoZoom(), zqAutoZoomOff);
  EXPECT_EQ(Dialog.ZoomMode(), zq75Percent);
}

TEST_F(PreviewDialog, PageKeysOfTheWindow) {
  TZqPreviewForm& form = Open();
  // The keys go to the page number box, where End would normally just move the text caret. The
  // window has to take them first for the page to change.
  QWidget* target = form.PageNo;
  QTest::keyClick(target, Qt::Key_PageDown);
  Pump();
  EXPECT_EQ(Preview().Pagenumber(), 1);
  EXPECT_EQ(PageNoText(), "2");
  QTest::keyClick(target, Qt::Key_End);
  Pump();
  EXPECT_EQ(Preview().Pagenumber(), 5) << "the preview stops at its last page";
  EXPECT_EQ(PageNoText(), "6");
  QTest::keyClick(target, Qt::Key_PageUp);
  Pump();
  EXPECT_EQ(Preview().Pagenumber(), 4);
  // Home is sent to the preview itself this time, so the keys are tried from both parts of the
  // window.
  QTest::keyClick(Preview().Widget(), Qt::Key_Home);
  Pump();
  EXPECT_EQ(Preview().Pagenumber(), 0);
  EXPECT_EQ(PageNoText(), "1");
}

TEST_F(PreviewDialog, ZoomButtonsStepInAndOutAndFitButtonsFit) {
  // Set while no window is open, so it must be kept and applied on opening. From there each press
  // moves by 20: 100, 120, 140, then 120, 100 and 80.
  Dialog.SetZoomMode(zq100Percent);
  Open();
  EXPECT_EQ(Preview().Zooming(), 100);
  Press(zqgView, 5);
  EXPECT_EQ(Preview().Zooming(), 120) << "Zoom In zooms in one step";
  Press(zqgView, 5);
  EXPECT_EQ(Preview().Zooming(), 140);
  Press(zqgView, 6);
  Press(zqgView, 6);
  EXPECT_EQ(Preview().Zooming(), 100) << "Zoom Out zooms out one step";
  Press(zqgView, 6);
  EXPECT_EQ(Preview().Zooming(), 80);
  EXPECT_EQ(Preview().LayoutMode(), zqlayFullLayout) << "no two-page view";
  EXPECT_FALSE(Dialog.Form()->ToolBar->GetIcon(0, zqgView, 5)->Down()) << "the button pops up";
  Press(zqgView, 3);
  EXPECT_EQ(Preview().AutoZoom(), zqAutoZoomWidth);
  Press(zqgView, 4);
  EXPECT_EQ(Preview().AutoZoom(), zqAutoZoomFullPage);
  // The value for this command travels in the text argument, which a plain button press could not
  // supply.
  Command(zqgView, 14, u"150");
  EXPECT_EQ(Preview().Zooming(), 150);
  EXPECT_EQ(Dialog.CurrentZooming(), Preview().CurrentZooming());

  // Applied at once to the open window.
  Dialog.SetZoomMode(zqPvFullWidth);
  EXPECT_EQ(Preview().AutoZoom(), zqAutoZoomWidth);
  Dialog.SetSinglePageMode(true);
  EXPECT_TRUE(Preview().SinglePageMode());
}

TEST_F(PreviewDialog, EditModeButtonSwitchesTheReadOnlyLook) {
  TZqPreviewForm& form = Open();
  EXPECT_TRUE(Preview().Readonly());
  EXPECT_TRUE(Preview().ViewOptions().Contains(zqCenterPaintPages));
  EXPECT_TRUE(Preview().EditOptionsEx().Contains(zqDisableCaret));
  EXPECT_EQ(Command(zqgFile, 6), zqtIconSel) << "the button stays pressed";
  EXPECT_TRUE(form.FInEditMode);
  EXPECT_FALSE(Preview().Readonly());
  // Edit mode has to lift the restrictions on selection together with the read-only flag, or the
  // user could type but not see or make a selection.
  EXPECT_FALSE(Preview().ViewOptions().Contains(zqHideSelection));
  EXPECT_FALSE(Preview().EditOptionsEx().Contains(zqDisableSelection));
  EXPECT_EQ(Command(zqgFile, 6), zqtIconDeSel);
  EXPECT_TRUE(Preview().Readonly());
}

TEST_F(PreviewDialog, PrintAndSaveClickEventsReplaceTheEditorsCommands) {
  Open();
  std::vector<std::string> calls;
  // Once a handler is assigned, the command calls it with the dialog as sender, not the button or
  // the form. The order in calls shows that each command reached its own handler once.
  Dialog.OnPrintClick = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &Dialog);
    calls.push_back("print");
  };
  Dialog.OnSaveClick = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &Dialog);
    calls.push_back("save");
  };
  Press(zqgView, 1);
  Command(zqgFile, 4);
  EXPECT_EQ(calls, (std::vector<std::string>{"print", "save"}));
}

TEST_F(PreviewDialog, ExitClosesAndFreesAWindowWithoutModalLoop) {
  Open();
  Press(zqgFile, 1);
  Pump();
  EXPECT_EQ(Dialog.Form(), nullptr);
  // Leaving by the Exit button stores the window's size and position just as closing the window
  // does.
  EXPECT_EQ(Dialog.DefaultWidth, 319);
  EXPECT_EQ(Dialog.DefaultPosition, zqposDesigned);
}

TEST_F(PreviewDialog, TheEditorOpensItThroughItsDialogCollection) {
  // Building alone makes and frees the window.
  bool prepared = false;
  Dialog.OnPrepareDlg = [&](TObject* Sender, TZqPreviewForm* form, TZqPreview* preview) {
    EXPECT_EQ(Sender, &Dialog);
    EXPECT_EQ(preview, form->ZqPreview1.get());
    prepared = true;
  };
  Dialog._CreateFormAndFree();
  EXPECT_TRUE(prepared);
  EXPECT_EQ(Dialog.Form(), nullptr);

  TZqDialogCollection dialogs(nullptr);
  dialogs.SetPreviewDialog(&Dialog);
  TZqRichText other(nullptr);
  ASSERT_TRUE(editor_test::ShowLoaded(other, PagedDocument(2), 600, 400));
  other.SetZqDialogCollection(&dialogs);
  // The dialog was given the fixture's editor in SetUp; opening through another editor replaces
  // it. The two page document makes a mix-up visible, since the fixture's editor has six.
  EXPECT_TRUE(other.OpenDialog(zqdiaPreview, UnicodeString()));
  Pump();
  ASSERT_NE(Dialog.Form(), nullptr);
  EXPECT_EQ(Preview().ZqRichText(), &other);
  EXPECT_EQ(Dialog.EditBox(), &other) << "the open window keeps the editor of its run";
  EXPECT_EQ(Preview().PageCount(), 2);
  // The second editor and the collection are locals that die before TearDown runs. The link is cut
  // and the window closed here so that neither is still in use by then.
  other.SetZqDialogCollection(nullptr);
  Dialog.Close();
}

class PreviewPrinting : public PreviewDialog {
protected:
  // Printer object and service are shared by the whole process, so they are replaced before the
  // base SetUp loads the editor. The old object is dropped first and the printers are probed
  // again, which makes "Office" the default for the test.
  void SetUp() override {
    SetPrinterObject(nullptr);
    TFilePrinterSettings office;
    office.Device = u"Office";
    office.OutputFolder = Folder.Path();
    office.IsDefault = true;
    Service = std::make_shared<TFilePrinterService>(std::vector<TFilePrinterSettings>{office});
    SetPrinterService(Service);
    ZqProbePrinters();
    editor_test::ResetPrintState();
    PreviewDialog::SetUp();
  }
  // The window closes first, while its printer still exists. Then the dialog driver, printer
  // object and service are put back, so that later tests do not print into this scratch folder.
  void TearDown() override {
    PreviewDialog::TearDown();
    SetPrintDialogDriver(nullptr);
    SetPrinterObject(nullptr);
    SetPrinterService(std::make_shared<TCupsPrinterService>());
    ZqProbePrinters();
    editor_test::ResetPrintState();
  }
  TScratchFolder Folder;
  std::shared_ptr<TFilePrinterService> Service;
};

TEST_F(PreviewPrinting, PrintButtonPrintsTheEditorThroughItsPrintDialog) {
  Editor.SetWordWrap(true);
  Open();
  int dialogs = 0;
  // The driver answers the print dialog in place of a user: returning true accepts it. The counter
  // shows that one press brings up one dialog.
  SetPrintDialogDriver([&](QDialog&) {
    ++dialogs;
    return true;
  });
  Press(zqgView, 1);
  EXPECT_EQ(dialogs, 1);
  const std::vector<TFileJob> jobs = Service->Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  // Six pages, although the editor is in its wrapping view: the job follows the page layout.
  EXPECT_EQ(jobs[0].Pages, 6);
  EXPECT_FALSE(Folder.Files().empty());
}

}  // namespace preview_dialog_test
