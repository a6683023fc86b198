// The main window's language items (Demo > Quorvex Language) on the
// offscreen platform: dialogs opened afterwards, the actions, the
// toolbar's tool tips and the messages speak the chosen language while the
// main menu keeps its captions. And pictures of the window after start and
// after each switch (with the find dialog open), against reference
// pictures in tests/data/app.
//
// Making the reference pictures anew (after a change to the window's looks
// that is meant): run the test with ZQ_UPDATE_WINDOW_SHOTS set, e.g.
//   ZQ_UPDATE_WINDOW_SHOTS=1 QT_QPA_PLATFORM=offscreen
//     build/test/tests/app/app_tests --gtest_filter='MainWindowLanguage.Pictures*'
// It writes tests/data/app/main_window_*.png; look at them before they are
// committed.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QString>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "controls/ZqAction.h"
#include "controls/ZqBulletDlg.h"
#include "controls/ZqFindReplace.h"
#include "controls/ZqPageProp.h"
#include "controls/ZqPanel.h"
#include "controls/ZqParDlg.h"
#include "controls/ZqTBCombo.h"
#include "controls/ZqTabDlg.h"
#include "controls/ZqTbar.h"
#include "controls/ZqUtil.h"
#include "controls/ZqValueEdit.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/messages.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "tests/app/main_window_fixture.h"

namespace main_window_language_test {

using main_window_test::MainWindow;
using main_window_test::PumpMainWindow;

std::string Utf8(const UnicodeString& s) { return Utf8Encode(s); }

std::string Utf8(const QString& s) { return s.toStdString(); }

// The window with language items to choose; the process's texts are
// English again at the end, whatever the test chose last.
class MainWindowLanguage : public MainWindow {
protected:
  void TearDown() override {
    if (Window != nullptr) Choose("EN1");
    MainWindow::TearDown();
  }

  void Choose(const char* item) {
    QAction* action = Window->MainMenu1->findChild<QAction*>(QString::fromUtf8(item));
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
    PumpMainWindow();
  }

  std::vector<std::string> MainMenuCaptions() const {
    std::vector<std::string> captions;
    for (QAction* action : Window->MainMenu1->findChildren<QAction*>()) {
      captions.push_back(Utf8(action->text()));
    }
    return captions;
  }

  // Opens a dialog of the window's dialog collection from the upper
  // editor; look reads the form once it is up, then the form is cancelled.
  template <class TDialog, class TForm>
  void Open(TDialog& Dlg, TZqCustomRtfEditDialog Kind, const std::function<void(TForm&)>& look) {
    bool shown = false;
    Dlg.OnFormShown = [&](TForm& form) {
      shown = true;
      look(form);
      form.SetModalResult(mrCancel);
      PumpMainWindow();
    };
    Window->ZqRichText1->OpenDialog(Kind, UnicodeString());
    PumpMainWindow();
    Dlg.OnFormShown = nullptr;
    EXPECT_TRUE(shown);
  }

  // The toolbar button of a command and the tool tip it shows when the
  // mouse comes over it.
  TZqSpeedButton* ToolbarButton(int32_t Group, int32_t Number) {
    TZqToolbar& bar = *Window->ZqToolbar1;
    for (int32_t i = 1; i <= bar.SpeedButton_Count(); ++i) {
      const TZqSpeedButtonRec& rec = bar.Speedb(i);
      if (rec.group == Group && rec.number == Number) return rec.Face;
    }
    return nullptr;
  }
  std::string ToolTipOnHover(TZqSpeedButton& button) {
    // Away from the button first, so that the mouse comes anew.
    QTest::mouseMove(Window->StatusLine);
    PumpMainWindow();
    QTest::mouseMove(button.Widget());
    PumpMainWindow();
    const std::string tip = Utf8(button.Widget()->toolTip());
    QTest::mouseMove(Window->StatusLine);
    PumpMainWindow();
    return tip;
  }
};

// Every language in turn, English last: what the user reads in dialogs,
// on the actions, in the toolbar's tool tips and in the save question, and
// the unit the dialogs measure in.
TEST_F(MainWindowLanguage, EachLanguageItemSpeaksThatLanguageButTheMainMenuStays) {
  // Per language item: the tab dialog's caption, its Insert button and the
  // unit of its position box; the paragraph dialog's caption and Cancel
  // button; the page dialog's caption and width label; the bullet dialog's
  // caption and numbers page; the Bold action's texts (also the Bold
  // button's tool tip); the font list's tool tip; the window's own action;
  // the save question; the name of one page range.
  struct TCase {
    const char* Item;
    const char* Tabs;
    const char* TabsInsert;
    TZqEditUnit Unit;
    const char* Paragraph;
    const char* ParagraphCancel;
    const char* Page;
    const char* PageWidth;
    const char* Bullets;
    const char* BulletsNumbers;
    const char* Bold;
    const char* FontList;
    const char* OwnAction;
    const char* SaveQuestion;
    const char* FirstPageOnly;
  };
  const TCase cases[] = {
      {"DE1", "Tabulatoren", "&Einfügen", euCm, "Absatz", "Abbrechen", "Seite einrichten",
       "Breite:", "Aufzählung und Nummerierung", "Nummerierungen", "Fett", "Schriftart",
       "Verkleinern", "Geänderten Text speichern?", "nur erste Seite"},
      {"FR1", "Tabulations", "&Insérer", euCm, "Paragraphe", "Annuler", "Mise en page",
       "Largeur :", "Puces et numéros", "Numéros", "Gras", "Police", "Zoom arrière",
       "Enregistrer le texte modifié ?", "première page seulement"},
      {"ES1", "Tabulaciones", "&Insertar", euInch, "Párrafo", "Cancelar", "Configurar página",
       "Ancho:", "Viñetas y numeración", "Números", "Negrita", "Fuente", "Alejar",
       "¿Guardar el texto modificado?", "solo la primera página"},
      {"EN1", "Tabs", "&Insert", euInch, "Paragraph", "Cancel", "Page Layout",
       "Width:", "Bullets and Numbering", "Numbers", "Bold", "Font Name", "Zoom Out",
       "Save changed text?", "first page only"},
  };
  TZqMiniEd& w = *Window;
  const std::vector<std::string> menu = MainMenuCaptions();
  TZqSpeedButton* bold = ToolbarButton(256, 2);
  ASSERT_NE(bold, nullptr);
  ASSERT_NE(w.ZqToolbar1->FontName, nullptr);
  // A changed text, so that File > New asks whether to save it.
  TypeInto(*w.ZqRichText1, "Quokka");
  QAction* fileNew = w.MainMenu1->findChild<QAction*>(QStringLiteral("New1"));
  ASSERT_NE(fileNew, nullptr);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Item);
    Choose(c.Item);

    Open<TZqTabDlg, TZqTabDialog>(*w.ZqTabDlg1, zqdiaTabstops, [&](TZqTabDialog& f) {
      EXPECT_EQ(Utf8(f.Caption()), c.Tabs);
      EXPECT_EQ(Utf8(f.btnInsert->text()), c.TabsInsert);
      EXPECT_EQ(f.veInsertTab->UnitType(), c.Unit);
    });
    Open<TZqParagraphPropDlg, TZqParagraphProp>(
        *w.ZqParagraphPropDlg1, zqdiaParagraphProp, [&](TZqParagraphProp& f) {
          EXPECT_EQ(Utf8(f.Caption()), c.Paragraph);
          EXPECT_EQ(Utf8(f.ButCancel->text()), c.ParagraphCancel);
        });
    Open<TZqPagePropDlg, TZqPageProp>(*w.ZqPagePropDlg1, zqdiaPageSetup, [&](TZqPageProp& f) {
      EXPECT_EQ(Utf8(f.Caption()), c.Page);
      EXPECT_EQ(Utf8(f.lblWidth->text()), c.PageWidth);
    });
    Open<TZqBulletDlg, TZqBulletDialog>(*w.ZqBulletDlg1, zqdiaBulletOutline,
                                        [&](TZqBulletDialog& f) {
                                          EXPECT_EQ(Utf8(f.Caption()), c.Bullets);
                                          EXPECT_EQ(Utf8(f.Numbers->text()), c.BulletsNumbers);
                                        });

    UnicodeString caption, hint;
    GetActionTexts(zqaBold, caption, hint);
    EXPECT_EQ(Utf8(caption), c.Bold);
    EXPECT_EQ(Utf8(hint), c.Bold);
    EXPECT_EQ(Utf8(w.QuorvexCustomEditContolAction1->Caption()), c.OwnAction);
    EXPECT_EQ(Utf8(w.QuorvexCustomEditContolAction1->Hint()), c.OwnAction);
    EXPECT_EQ(ToolTipOnHover(*bold), c.Bold);
    EXPECT_EQ(Utf8(w.ZqToolbar1->FontName->Hint()), c.FontList);
    EXPECT_EQ(Utf8(w.ZqToolbar1->FontName->Widget()->toolTip()), c.FontList);

    std::vector<std::string> asked;
    SetMessageBoxResponder([&](const TMessageBoxRequest& request) {
      asked.push_back(Utf8(request.Text));
      return IDCANCEL;
    });
    fileNew->trigger();
    PumpMainWindow();
    SetMessageBoxResponder(nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{c.SaveQuestion});
    EXPECT_EQ(Utf8(GetPageRangeName(zqraOnFirstPage)), c.FirstPageOnly);

    EXPECT_EQ(MainMenuCaptions(), menu);
  }
}

// A dialog that keeps its form between showings (find and replace) speaks
// the language chosen after its first showing, and still keeps its form.
TEST_F(MainWindowLanguage, AKeptDialogFormTakesTheLanguageChosenSinceItsLastShowing) {
  TZqMiniEd& w = *Window;
  TZqSearchReplaceDlg& find = *w.ZqSearchReplaceDlg1;
  struct TCase {
    const char* Item;
    const char* Caption;
  };
  TZqFindReplace* kept = nullptr;
  for (const TCase& c : {TCase{"EN1", "Find and Replace"}, TCase{"DE1", "Suchen und Ersetzen"},
                         TCase{"FR1", "Rechercher et remplacer"}, TCase{"EN1", "Find and Replace"}}) {
    SCOPED_TRACE(c.Item);
    Choose(c.Item);
    w.ZqRichText1->OpenDialog(zqdiaFind, UnicodeString());
    PumpMainWindow();
    ASSERT_NE(find.dia(), nullptr);
    if (kept == nullptr) kept = find.dia();
    EXPECT_EQ(find.dia(), kept);
    EXPECT_EQ(Utf8(find.dia()->Caption()), c.Caption);
    find.Close();
    PumpMainWindow();
  }
}

// The toolbar's buttons show their hints as tool tips because the window
// asks its toolbar to; a toolbar that does not leaves them without.
TEST_F(MainWindowLanguage, ToolbarButtonsShowTheirHintsWhileTheToolbarShowsHints) {
  TZqSpeedButton* italic = ToolbarButton(256, 3);
  ASSERT_NE(italic, nullptr);
  EXPECT_TRUE(Window->ZqToolbar1->ShowHint());
  EXPECT_EQ(ToolTipOnHover(*italic), "Italic");
  Window->ZqToolbar1->SetShowHint(false);
  EXPECT_EQ(ToolTipOnHover(*italic), "");
  Window->ZqToolbar1->SetShowHint(true);
  Choose("DE1");
  EXPECT_EQ(ToolTipOnHover(*italic), "Kursiv");
}

// ---------------------------------------------------------------- pictures

// A pixel differs when one of its colour channels is off by more than
// kChannelTolerance; a picture matches while at most kDifferingPixels
// pixels differ. The offscreen platform draws the same picture on every
// run (toolkit and page text come from the fonts the install script
// brings), so the allowance only absorbs shading at glyph edges that
// another build of the font rasteriser may give. What a user would notice
// is far above it: without the page notice some 1,300 pixels differ, with
// one toolbar button lit up by the mouse some 350.
constexpr int kChannelTolerance = 48;
constexpr int kDifferingPixels = 100;

std::filesystem::path ReferencePath(const std::string& Name) {
  return std::filesystem::path(ZQ_TEST_DATA_DIR) / "app" / ("main_window_" + Name + ".png");
}

// The pixels in which two pictures of one size differ; diff, when given,
// gets the first with its differing pixels red, the others faded.
int DifferingPixels(const QImage& Shot, const QImage& Other, QImage* Diff) {
  const QImage shot = Shot.convertToFormat(QImage::Format_RGB32);
  const QImage other = Other.convertToFormat(QImage::Format_RGB32);
  if (shot.size() != other.size()) return shot.width() * shot.height();
  QImage diff(shot.size(), QImage::Format_RGB32);
  int differing = 0;
  for (int y = 0; y < shot.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(other.constScanLine(y));
    auto* d = reinterpret_cast<QRgb*>(diff.scanLine(y));
    for (int x = 0; x < shot.width(); ++x) {
      const int off =
          std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                    std::abs(qBlue(a[x]) - qBlue(b[x]))});
      if (off > kChannelTolerance) {
        ++differing;
        d[x] = qRgb(255, 0, 0);
      } else {
        const int grey = 192 + qGray(a[x]) / 4;
        d[x] = qRgb(grey, grey, grey);
      }
    }
  }
  if (Diff != nullptr) *Diff = diff;
  return differing;
}

// Compares the shot with its reference; a shot that does not match is
// written with a picture of its differences (differing pixels red on the
// shot, faded) into a temporary folder, named in the failure.
void ExpectLikeReference(const QImage& Grabbed, const std::string& Name) {
  const QImage shot = Grabbed.convertToFormat(QImage::Format_RGB32);
  const std::filesystem::path reference = ReferencePath(Name);
  if (std::getenv("ZQ_UPDATE_WINDOW_SHOTS") != nullptr) {
    std::filesystem::create_directories(reference.parent_path());
    ASSERT_TRUE(shot.save(QString::fromStdString(reference.string()), "PNG", 0)) << reference;
    return;
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zq-window-shots";
  const std::filesystem::path fresh = folder / (Name + ".png");
  const std::filesystem::path differences = folder / (Name + "-diff.png");
  auto keep = [&](const QImage* diff) {
    std::filesystem::create_directories(folder);
    shot.save(QString::fromStdString(fresh.string()));
    if (diff != nullptr) diff->save(QString::fromStdString(differences.string()));
  };
  QImage expected;
  if (!expected.load(QString::fromStdString(reference.string()))) {
    keep(nullptr);
    ADD_FAILURE() << "no reference picture " << reference << "; the shot is " << fresh;
    return;
  }
  expected = expected.convertToFormat(QImage::Format_RGB32);
  if (expected.size() != shot.size()) {
    keep(nullptr);
    ADD_FAILURE() << Name << ": the shot is " << shot.width() << "x" << shot.height()
                  << ", the reference " << expected.width() << "x" << expected.height()
                  << "; the shot is " << fresh;
    return;
  }
  QImage diff;
  const int differing = DifferingPixels(shot, expected, &diff);
  if (differing > kDifferingPixels) {
    keep(&diff);
    ADD_FAILURE() << Name << ": " << differing << " pixels differ from " << reference
                  << " (at most " << kDifferingPixels << " may); the shot is " << fresh
                  << ", its differences " << differences;
  }
}

// The window with a dialog drawn over its middle, as one picture (the
// dialog's place on the screen does not count).
QImage WindowWithDialog(QWidget* Window, QWidget* Dialog) {
  QImage picture = Window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage dialog = Dialog->grab().toImage();
  QPainter painter(&picture);
  painter.drawImage((picture.width() - dialog.width()) / 2,
                    (picture.height() - dialog.height()) / 2, dialog);
  painter.end();
  return picture;
}

// The window as it comes up, then with both panes at the end of the page,
// where the page notice runs up the page's left edge, and after each
// language item with the find dialog open over it: the main window itself
// shows no text that the language changes, the dialog does, so each
// language has a picture of its own.
TEST_F(MainWindowLanguage, PicturesOfTheWindowAfterStartAndEachLanguageMatchTheReferences) {
  TZqMiniEd& w = *Window;
  // The mouse rests on the status line, where it lights up no button.
  QTest::mouseMove(w.StatusLine);
  PumpMainWindow();
  ExpectLikeReference(w.Widget()->grab().toImage(), "start");
  for (TZqRichText* pane : {w.ZqRichText1, w.ZqRichText2}) {
    pane->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  }
  PumpMainWindow();
  ExpectLikeReference(w.Widget()->grab().toImage(), "page_end");
  TZqSearchReplaceDlg& find = *w.ZqSearchReplaceDlg1;
  QImage previous;
  for (const char* item : {"DE1", "FR1", "ES1", "EN1"}) {
    SCOPED_TRACE(item);
    Choose(item);
    w.ZqRichText1->OpenDialog(zqdiaFind, UnicodeString());
    PumpMainWindow();
    ASSERT_NE(find.dia(), nullptr);
    const QImage shot = WindowWithDialog(w.Widget(), find.dia()->Widget());
    find.Close();
    PumpMainWindow();
    std::string name(item, 2);
    std::transform(name.begin(), name.end(), name.begin(), [](char ch) { return ch - 'A' + 'a'; });
    ExpectLikeReference(shot, "language_" + name);
    // Each language shows otherwise than the one before.
    if (!previous.isNull()) {
      EXPECT_GT(DifferingPixels(shot, previous, nullptr), kDifferingPixels);
    }
    previous = shot;
  }
}

}  // namespace main_window_language_test
