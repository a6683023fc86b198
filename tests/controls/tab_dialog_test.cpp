// The tab stops dialog over an editor: what it lists, what it lets the
// user insert, what OK writes (clear, deletions, inserts, the default tab
// distance), the list's texts and markers, and a repeated activation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "controls/ZqLngCtr.h"
#include "controls/ZqTabDlg.h"
#include "controls/ZqValueEdit.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/classes.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/controls/controls_test_support.h"

namespace tab_dialog_test {

// One tab stop as the tests compare it. The defaulted equality makes whole vectors comparable,
// element by element and in order. The colour that Stops() also reads is left out, so no
// expectation here says anything about it.
struct Stop {
  int32_t pos;
  TTabKind kind;
  TTabFill fill;
  bool operator==(const Stop&) const = default;
};

// Found by gtest through the namespace of Stop, so a failed comparison prints readable values. The
// enums are cast to int and therefore appear as numbers.
std::ostream& operator<<(std::ostream& os, const Stop& s) {
  return os << "{" << s.pos << ", kind " << int(s.kind) << ", fill " << int(s.fill) << "}";
}

void Pump() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

// Types a position in twips into an inch edit, with enough places to keep
// every twip.
void TypeTwips(TZqValueEdit* edit, int32_t twips) {
  // The edit must be showing inches, which SetUp arranges through the default unit. Six places are
  // enough: 1443 twips become 1.002083, and the rounding error of at most 0.0000005 inch is under
  // a thousandth of a twip.
  edit->setText(QString::number(twips / 1440.0, 'f', 6));
}

// Clicks the real radio button, so the group reacts as it would to a user. Callers pass tkBarTab,
// tkDots and the like as the index, so the order of the buttons has to match the order of the enum
// values.
void ChooseItem(TZqRadioGroup* group, int index) {
  group->findChildren<QRadioButton*>().at(index)->click();
}

class TabDialog : public ::testing::Test {
protected:
  void SetUp() override {
    // The unit is a global that the dialog itself can change. It is saved before anything can
    // fail, because gtest runs TearDown even when an ASSERT ends SetUp early.
    SavedUnit = ZqDefaultMeasureUnit;
    ZqDefaultMeasureUnit = ZqUnitInch;
    // A paragraph with a left stop at 1440 and a right one at 4536.
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\deftab720\\f0\\fs24\n"
        "\\pard\\tx1440\\tqr\\tx4536 One\\tab two\\par\n}";
    TMemoryStream stream;
    stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
    // Writing leaves the position at the end of the stream; without the rewind the load would find
    // nothing to read.
    stream.SetPosition(0);
    ASSERT_TRUE(Editor.RTFData()->LoadFromStream(stream, u"RTF", false));
    ASSERT_TRUE(Editor.CheckHasBody());
    Editor.ReformatAll(false, false);
    // Cleared after loading and formatting, so that a later Modified() reports only what the
    // dialog did.
    Editor.SetModified(false);
    Dlg.SetEditBox(&Editor);
  }
  void TearDown() override { ZqDefaultMeasureUnit = SavedUnit; }

  // Reads the stops back from the editor, not from the dialog, so it shows what was really
  // written. Expected vectors must list the stops by ascending position, which may differ from
  // their order in the dialog's list.
  std::vector<Stop> Stops() {
    std::vector<Stop> result;
    TZqAbstractCharParAttrInterface* attrs = Editor.WritingAttr();
    for (int32_t i = 0; i < attrs->TabstopCount(); ++i) {
      Stop s{};
      int32_t color = 0;
      attrs->TabstopGet(i, s.pos, color, s.fill, s.kind);
      result.push_back(s);
    }
    return result;
  }
  // Runs the dialog; Answer gets the form once it is up and must end it.
  bool Run(const std::function<void(TZqTabDialog&)>& answer) {
    return controls_test::RunAnswered(Dlg, answer);
  }

  uint8_t SavedUnit = ZqUnitInch;
  // Declared before Dlg and so destroyed after it, since Dlg is given this editor's address.
  TZqRichText Editor{nullptr};
  TZqTabDlg Dlg;
};

TEST_F(TabDialog, ListsTheParagraphsStopsAndSelectsTheFirst) {
  const bool ok = Run([](TZqTabDialog& f) {
    ASSERT_EQ(f.Entries().size(), 2u);
    EXPECT_EQ(f.Entries()[0]->PosInTwips, 1440);
    EXPECT_EQ(f.Entries()[1]->kind, tkRight);
    EXPECT_EQ(f.SelectedIndex(), 0);
    EXPECT_TRUE(f.btnDelete->isEnabled());
    EXPECT_TRUE(f.btnDeleteAll->isEnabled());
    // Value() is in twips even though the edit displays inches: 1440 is shown as one inch.
    EXPECT_EQ(f.veInsertTab->Value(), 1440);
    EXPECT_EQ(f.veTabDefault->Value(), 720);
    EXPECT_EQ(f.veInsertTab->UnitType(), euInch);
    // A listed stop picked again shows its kind.
    f.TabList->setCurrentRow(1);
    EXPECT_EQ(f.AlignmentGroup->ItemIndex(), int(tkRight));
    // Set the variable to a file path to save a picture of the form; in a normal run it is unset
    // and nothing is written. The grab has to come before Cancel, while the form is still up.
    if (const char* out = std::getenv("ZQ_TAB_DIALOG_SHOT")) {
      EXPECT_TRUE(f.Widget()->grab().save(QString::fromUtf8(out)));
    }
    f.btnCancel->click();
  });
  EXPECT_FALSE(ok);
}

TEST_F(TabDialog, AStopCloserThanFourTwipsToAListedOneIsRefused) {
  struct Case {
    int32_t pos;
    bool insertable;
  };
  // The limit is tested from both sides of each listed stop. 1443 and 1437 are 3 twips from 1440
  // and refused, 1444 and 1436 are 4 away and allowed; likewise 4533 is 3 below 4536 and 4540 is 4
  // above it. 1 is the smallest position that can be inserted.
  const Case cases[] = {{1440, false}, {1443, false}, {1437, false}, {1444, true},
                        {1436, true},  {4533, false}, {4540, true},  {1, true}};
  Run([&](TZqTabDialog& f) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.pos);
      TypeTwips(f.veInsertTab, c.pos);
      // Makes sure the typed text came back as the exact twip; otherwise the button check below
      // would be testing a neighbouring position.
      EXPECT_EQ(f.veInsertTab->Value(), c.pos);
      EXPECT_EQ(f.btnInsert->isEnabled(), c.insertable);
      // Typing drops the list's selection.
      EXPECT_EQ(f.SelectedIndex(), -1);
      EXPECT_FALSE(f.btnDelete->isEnabled());
    }
    for (const char* text : {"0", ""}) {
      SCOPED_TRACE(text);
      f.veInsertTab->setText(QString::fromLatin1(text));
      EXPECT_FALSE(f.btnInsert->isEnabled());
      // Calls the handler directly because click() does nothing on a disabled button. The handler
      // must itself refuse a zero or empty position.
      f.btnInsertClick();
      EXPECT_EQ(f.Entries().size(), 2u);
    }
    TypeTwips(f.veInsertTab, 1444);
    f.btnInsert->click();
    ASSERT_EQ(f.Entries().size(), 3u);
    // The stop just added now lies at distance 0 from the typed position, so the same position
    // can't go in twice.
    EXPECT_FALSE(f.btnInsert->isEnabled());
    // A new stop is appended and selected: it takes index 2 although 1444 lies between 1440 and
    // 4536. The editor returns the stops by position, as the check after the run shows.
    EXPECT_EQ(f.SelectedIndex(), 2);
    f.btnOk->click();
  });
  EXPECT_EQ(Stops(), (std::vector<Stop>{{1440, tkLeft, tkNoFill},
                                        {1444, tkLeft, tkNoFill},
                                        {4536, tkRight, tkNoFill}}));
}

TEST_F(TabDialog, DeleteAllThenOneInsertClearsAndWritesOneStop) {
  Run([](TZqTabDialog& f) {
    f.btnDeleteAll->click();
    EXPECT_TRUE(f.fHasClearAll);
    // Deleting all sets the flag and also records each removed position, in list order.
    EXPECT_EQ(f.FDeleteList, (std::vector<int32_t>{1440, 4536}));
    EXPECT_FALSE(f.btnDeleteAll->isEnabled());
    EXPECT_FALSE(f.btnDelete->isEnabled());
    TypeTwips(f.veInsertTab, 2880);
    // Typing has left no listed stop selected, so both choices go into the stop that btnInsert
    // adds next.
    ChooseItem(f.AlignmentGroup, tkBarTab);
    ChooseItem(f.TabFillGroup, tkDots);
    f.btnInsert->click();
    EXPECT_TRUE(f.btnDeleteAll->isEnabled());
    f.btnOk->click();
  });
  // Exactly one stop proves the order of OK's work: had the clearing come after the insert, the
  // 2880 stop would be gone too.
  EXPECT_EQ(Stops(), (std::vector<Stop>{{2880, tkBarTab, tkDots}}));
  EXPECT_TRUE(Editor.Modified());
}

TEST_F(TabDialog, DeletingOneAndChangingAnotherReachTheEditorOnlyOnOk) {
  // Makes the same edits in a cancelled and in a confirmed run. The exact check of FDeleteList
  // also shows that the second run starts without the deletion left over from the first.
  auto change = [](TZqTabDialog& f) {
    f.TabList->setCurrentRow(0);
    f.btnDelete->click();
    EXPECT_EQ(f.FDeleteList, (std::vector<int32_t>{1440}));
    EXPECT_TRUE(f.btnInsert->isEnabled());
    // After the deletion the stop at 4536 has moved up to row 0, so the same row number now picks
    // the other stop.
    f.TabList->setCurrentRow(0);
    // With a listed stop selected, a choice changes that stop at once; no press of btnInsert is
    // needed.
    ChooseItem(f.AlignmentGroup, tkCenter);
    ChooseItem(f.TabFillGroup, tkArrow);
  };
  EXPECT_FALSE(Run([&](TZqTabDialog& f) {
    change(f);
    f.btnCancel->click();
  }));
  EXPECT_EQ(Stops(), (std::vector<Stop>{{1440, tkLeft, tkNoFill}, {4536, tkRight, tkNoFill}}));
  EXPECT_FALSE(Editor.Modified());
  EXPECT_TRUE(Run([&](TZqTabDialog& f) {
    change(f);
    f.btnOk->click();
  }));
  EXPECT_EQ(Stops(), (std::vector<Stop>{{4536, tkCenter, tkArrow}}));
}

TEST_F(TabDialog, OnlyAChangedDefaultDistanceReformatsTheDocument) {
  // Starts as true so that the first EXPECT_FALSE can pass only if the answer really ran and
  // copied the form's flag.
  bool reformatted = true;
  Run([&](TZqTabDialog& f) {
    f.btnOk->click();
    reformatted = f.FReformatted;
  });
  EXPECT_FALSE(reformatted);
  EXPECT_EQ(Editor.Header()->DefaultTabstop(), 720);
  Run([&](TZqTabDialog& f) {
    // 1134 twips are typed as 0.787500 inch and must come back from the document as 1134.
    TypeTwips(f.veTabDefault, 1134);
    f.btnOk->click();
    reformatted = f.FReformatted;
  });
  EXPECT_TRUE(reformatted);
  EXPECT_EQ(Editor.Header()->DefaultTabstop(), 1134);
  // An emptied edit or a zero distance keeps the document's default.
  for (const char* text : {"", "0"}) {
    SCOPED_TRACE(text);
    Run([&](TZqTabDialog& f) {
      f.veTabDefault->setText(QString::fromLatin1(text));
      f.btnOk->click();
      reformatted = f.FReformatted;
    });
    EXPECT_FALSE(reformatted);
    // The document holds 1134 by now, not the 720 it was loaded with, so this tells keeping the
    // current value from falling back to the first one.
    EXPECT_EQ(Editor.Header()->DefaultTabstop(), 1134);
  }
}

TEST_F(TabDialog, ASecondActivationShowsEachStopOnceAndKeepsPendingChanges) {
  Run([](TZqTabDialog& f) {
    TypeTwips(f.veInsertTab, 2880);
    f.btnInsert->click();
    f.TabList->setCurrentRow(0);
    f.btnDelete->click();
    // Activation is repeated in two ways, by a direct call and by a window event. sendEvent
    // delivers at once, so the checks below already see its effect.
    f.FormActivate();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(f.Widget(), &activate);
    // Two loaded stops, plus 2880, minus the deleted 1440. Filling the list again from the editor
    // would bring 1440 back or show 4536 twice.
    ASSERT_EQ(f.Entries().size(), 2u);
    EXPECT_EQ(f.Entries()[0]->PosInTwips, 4536);
    EXPECT_EQ(f.Entries()[1]->PosInTwips, 2880);
    // The widget's rows must stay in step with Entries(), because rows are used as indexes into
    // it.
    EXPECT_EQ(f.TabList->count(), 2);
    f.btnOk->click();
  });
  EXPECT_EQ(Stops(), (std::vector<Stop>{{2880, tkLeft, tkNoFill}, {4536, tkRight, tkNoFill}}));
}

TEST_F(TabDialog, TheListShowsPositionsInTheDefaultUnit) {
  struct Case {
    uint8_t unit;
    int32_t twips;
    const char16_t* text;
  };
  // The number is padded to eight characters so the points line up: four spaces before 1.00, three
  // before 25.00. 1440 twips make an inch of 2.54 cm, so 1134 twips give 2.00025 cm, shown as
  // 2.00.
  const Case cases[] = {{ZqUnitInch, 1440, u"    1.00 in"},
                        {ZqUnitInch, 36000, u"   25.00 in"},
                        {ZqUnitCm, 1134, u"    2.00 cm"},
                        {ZqUnitCm, 0, u"    0.00 cm"}};
  for (const Case& c : cases) {
    ZqDefaultMeasureUnit = c.unit;
    EXPECT_EQ(TZqTabDialog::PositionText(c.twips), UnicodeString(c.text));
  }
  // A unit chosen in an edit becomes the default, reaches the other edit
  // and the list.
  ZqDefaultMeasureUnit = ZqUnitCm;
  Run([](TZqTabDialog& f) {
    EXPECT_EQ(f.TabList->item(0)->text(), QStringLiteral("    2.54 cm"));
    f.veTabDefault->SetUnitType(euInch);
    // The handler is called by hand with the edit whose unit changed; it takes the new unit from
    // that sender and passes it on.
    f.veInsertTabUnitChange(f.veTabDefault);
    // The global changes at once, without waiting for OK. TearDown puts the earlier unit back, so
    // later tests don't inherit it.
    EXPECT_EQ(ZqDefaultMeasureUnit, ZqUnitInch);
    EXPECT_EQ(f.veInsertTab->UnitType(), euInch);
    EXPECT_EQ(f.TabList->item(0)->text(), QStringLiteral("    1.00 in"));
    f.btnCancel->click();
  });
}

TEST_F(TabDialog, MarkersTellABarTabFromTheOthers) {
  Run([](TZqTabDialog& f) {
    TypeTwips(f.veInsertTab, 2880);
    ChooseItem(f.AlignmentGroup, tkBarTab);
    f.btnInsert->click();
    ASSERT_EQ(f.Entries().size(), 3u);
    // Paints one list row into an image of its own, so pixels can be checked without a list on
    // screen. The painter is ended before the image is returned, so the drawing is complete.
    auto draw = [&f](int index) {
      QImage image(120, 20, QImage::Format_RGB32);
      image.fill(Qt::gray);
      QPainter painter(&image);
      f.TabListDrawItem(painter, index, QRect(0, 0, 120, 20), false);
      painter.end();
      return image;
    };
    const QImage left = draw(0);
    // The inserted bar stop was appended, so it is row 2; row 0 is the left stop at 1440.
    const QImage bar = draw(2);
    // The background Qt::gray has a grey level of about 160, so the limit of 100 counts only drawn
    // pixels.
    auto dark = [](const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 100; };
    // The bar runs from near the top; the left marker starts lower and
    // has a foot to the right.
    EXPECT_TRUE(dark(bar, 4, 2));
    EXPECT_FALSE(dark(left, 4, 2));
    EXPECT_TRUE(dark(left, 4, 12));
    EXPECT_TRUE(dark(left, 8, 17));
    EXPECT_FALSE(dark(bar, 8, 17));
    // Both show their position text beside the marker.
    int textPixels = 0;
    // Starts at 16 to stay right of the marker. Only a minimum is asked for below, since the exact
    // number of dark pixels depends on the font.
    for (int x = 16; x < 120; ++x) {
      for (int y = 0; y < 20; ++y) textPixels += dark(bar, x, y) ? 1 : 0;
    }
    EXPECT_GT(textPixels, 10);
    f.btnCancel->click();
  });
}

TEST_F(TabDialog, WithoutAnEditorOrOnAReadOnlyOneNothingShows) {
  Editor.SetReadonly(true);
  // If the form did appear, this would press OK and end it, and Execute() would be expected to
  // return true, failing the check instead of leaving the test waiting.
  Dlg.OnFormShown = [](TZqTabDialog& f) { f.btnOk->click(); };
  EXPECT_FALSE(Dlg.Execute());
  EXPECT_EQ(Stops().size(), 2u);
  Editor.SetReadonly(false);
  Dlg.SetEditBox(nullptr);
  EXPECT_FALSE(Dlg.Execute());
}

TEST(TabDialogTexts, TheFormTakesItsTextsInEveryLanguage) {
  struct Case {
    const char16_t* language;
    const char16_t* caption;
    const char* insert;
    const char* fill0;
    const char* defaultLabel;
  };
  const Case cases[] = {
      {u"EN", u"Tabs", "&Insert", "&1 none", "Default tabstop:"},
      {u"DE", u"Tabulatoren", "&Einfügen", "&1 ohne", "Standardtabstopp:"},
      {u"FR", u"Tabulations", "&Insérer", "&1 aucun", "Tabulation par défaut :"},
      {u"ES", u"Tabulaciones", "&Insertar", "&1 ninguno", "Tabulación predeterminada:"},
  };
  TZqLanguageControl language;
  language.LoadBuiltInData();
  // The global interface refers to the local language object, so it has to be reset before this
  // function ends. The loop uses only EXPECT checks, which don't return, so the cleanup is reached
  // even after a mismatch.
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  ZqLocalizeDialogsOnCreate = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
    // The language must be chosen before the form is created, because the texts are set on
    // creation. Each language therefore gets a new form.
    language.SetGlobalLanguage(c.language);
    auto form = TZqLocalizeForm::Create<TZqTabDialog>(nullptr);
    EXPECT_EQ(form->Caption(), UnicodeString(c.caption));
    EXPECT_EQ(form->btnInsert->text().toStdString(), c.insert);
    EXPECT_EQ(form->TabFillGroup->Item(0), UnicodeString(QString::fromUtf8(c.fill0).toStdU16String()));
    EXPECT_EQ(form->labDefaultTab->text().toStdString(), c.defaultLabel);
  }
  ZqLangInterface.reset();
  ZqLocalizeDialogsOnCreate = false;
}

}  // namespace tab_dialog_test
