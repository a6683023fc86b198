// The paragraph properties dialog over an editor: what it shows for the
// cursor paragraph or a selection, what Apply and OK write (and leave
// alone), line spacing in its three kinds, the page "Control" and when it
// shows, the example paragraph, units, and the modified flag after Cancel.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ZqLngCtr.h"
#include "controls/ZqParDlg.h"
#include "controls/ZqValueEdit.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/classes.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "tests/controls/controls_test_support.h"

namespace paragraph_dialog_test {

// Runs Qt's event loop and the application's own message queue in turn. It takes three rounds so
// that a message posted while one queue is handled still gets its turn in a later round.
void Pump() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

// The user picks an entry of a drop-down list.
void Choose(QComboBox* box, int index) {
  // setCurrentIndex alone does not emit activated, which Qt keeps for choices made by the user, so
  // the signal is emitted by hand. The index is set first, so a slot that reads currentIndex sees
  // the new entry.
  box->setCurrentIndex(index);
  emit box->activated(index);
}

// The user replaces the text of an edit by typing.
void Type(TZqValueEdit* edit, const char* text) {
  // Goes through key events rather than setText, so the edit sees the input as typed by a user.
  // The old text is selected and removed first, otherwise the new characters would be added to it.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, QString::fromLatin1(text));
}

// A code's own value on a paragraph; nullopt when it has none.
std::optional<int32_t> Own(TParagraph* par, int32_t code) {
  int32_t value = 0;
  // AGet reports whether the paragraph has the code at all, so a stored 0 stays distinct from a
  // missing value.
  if (!par->AGet(code, value)) return std::nullopt;
  return value;
}

// Fixture with an editor of five known paragraphs and a dialog bound to it. Pars holds plain
// pointers to paragraphs the document owns, so it has to be filled again after each load. The
// tests address paragraphs by their index in Pars, from 0.
class ParagraphDialog : public ::testing::Test {
protected:
  void SetUp() override {
    // The default unit is a global that the dialog itself can change, so it is saved here and put
    // back in TearDown. Inches are set because the expected texts are written in inches.
    SavedUnit = ZqDefaultMeasureUnit;
    ZqDefaultMeasureUnit = ZqUnitInch;
    Load();
    Dlg.SetEditBox(&Editor);
  }
  void TearDown() override { ZqDefaultMeasureUnit = SavedUnit; }

  // Loads the document afresh and sets the attributes directly on the paragraphs. A test may call
  // it again to drop what earlier cases wrote; the cursor must then be set anew, because Pars has
  // new contents.
  void Load() {
    Pars.clear();
    // One: nothing of its own. Two: left indent 300, exactly 300. Three:
    // 1.5 lines. Four: 80 % (below one line). Five: indent, centred.
    const std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\n"
        "\\pard One\\par\\pard Two\\par\\pard Three\\par\\pard Four\\par\\pard Five\\par\n}";
    TMemoryStream stream;
    stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
    // Writing leaves the stream position at the end, so it goes back to the start for the reader.
    stream.SetPosition(0);
    ASSERT_TRUE(Editor.RTFData()->LoadFromStream(stream, u"RTF", false));
    ASSERT_TRUE(Editor.CheckHasBody());
    for (TParagraph* p = Editor.FirstPar(); p != nullptr; p = p->NextPar()) Pars.push_back(p);
    // Only the first five paragraphs are used, so a further one at the end of the document does no
    // harm.
    ASSERT_GE(Pars.size(), 5u);
    Pars[1]->ASet(ZqAT_IndentLeft, 300);
    // The sign carries the kind of spacing: a negative value means exactly that many twips, a
    // positive one at least that many. LineHeight below is a percentage instead, so 150 is 1.5
    // lines.
    Pars[1]->ASet(ZqAT_SpaceBetween, -300);
    Pars[2]->ASet(ZqAT_LineHeight, 150);
    Pars[3]->ASet(ZqAT_LineHeight, 80);
    Pars[4]->ASet(ZqAT_IndentLeft, 720);
    Pars[4]->ASet(ZqAT_Alignment, 1);
    Editor.ReformatAll(false, false);
    // Comes last, so that a later check of Modified() sees only what the dialog did.
    Editor.SetModified(false);
  }

  void PutCursor(int par) {
    Editor.SetActiveParagraph(Pars[static_cast<size_t>(par)]);
    Editor.SetActivePosInPar(0);
  }
  // Runs the dialog; Answer gets the form once it is up and must end it.
  bool Run(const std::function<void(TZqParagraphProp&)>& answer) {
    // The result is true when the run ended with OK and false after Cancel or Escape, whether or
    // not Apply wrote something in between.
    return controls_test::RunAnswered(Dlg, answer);
  }
  std::optional<int32_t> Attr(int par, int32_t code) {
    // Reads the document, not the form, so it also shows during a run whether something has been
    // written yet.
    return Own(Pars[static_cast<size_t>(par)], code);
  }

  uint8_t SavedUnit = ZqUnitInch;
  TZqRichText Editor{nullptr};
  TZqParagraphPropDlg Dlg;
  std::vector<TParagraph*> Pars;
};

TEST_F(ParagraphDialog, ShowsTheCursorParagraph) {
  struct Case {
    int par;
    // Lengths are stored in twips, 1440 to the inch, and shown with two decimals: 300 / 1440 =
    // 0.208 gives "0.21 in", and 720 gives "0.50 in".
    const char* left;
    bool leftUndefined;
    const char* before;
    // Index in the list of kinds: 0 is the empty entry, 1 multiple, 2 at least, 3 exactly.
    int spacingKind;
    TZqEditUnit spacingUnit;
    const char* spacing;
    bool spacingUndefined;
    // List index, one above the stored value because the empty entry comes first: a stored 1
    // (centred) is index 2. A paragraph with no alignment of its own shows index 1, not the empty
    // entry.
    int alignment;
  };
  const Case cases[] = {
      // Nothing of its own: values it inherits (none: 0), shown undefined;
      // "multiple" with one line.
      {0, "0.00 in", true, "0.00 in", 1, euMultiple, "1.0", true, 1},
      // Exactly 300 twips is shown as 300, not as -300.
      {1, "0.21 in", false, "0.00 in", 3, euInch, "0.21 in", false, 1},
      {2, "0.00 in", true, "0.00 in", 1, euMultiple, "1.5", false, 1},
      // 80 % shows as the edit's least value, one line.
      {3, "0.00 in", true, "0.00 in", 1, euMultiple, "1.0", false, 1},
      {4, "0.50 in", false, "0.00 in", 1, euMultiple, "1.0", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.par);
    PutCursor(c.par);
    EXPECT_FALSE(Run([&](TZqParagraphProp& f) {
      EXPECT_EQ(f.LeftIndent->text().toStdString(), c.left);
      EXPECT_EQ(f.LeftIndent->Undefined(), c.leftUndefined);
      EXPECT_EQ(f.SpacingBefore->text().toStdString(), c.before);
      EXPECT_TRUE(f.SpacingBefore->Undefined());
      EXPECT_EQ(f.SpacingType->currentIndex(), c.spacingKind);
      EXPECT_EQ(f.SpacingBetween->UnitType(), c.spacingUnit);
      EXPECT_EQ(f.SpacingBetween->text().toStdString(), c.spacing);
      EXPECT_EQ(f.SpacingBetween->Undefined(), c.spacingUndefined);
      EXPECT_EQ(f.cbxAlignment->currentIndex(), c.alignment);
      // With no outline level stored nothing is selected, unlike the alignment, which falls back
      // to an entry.
      EXPECT_EQ(f.cbxOutlineLevel->currentIndex(), -1);
      // A first line may hang out to the left of the indent, so only this edit takes a negative
      // length.
      EXPECT_TRUE(f.FirstIndent->AllowNegative);
      EXPECT_FALSE(f.LeftIndent->AllowNegative);
      // The localized entries, the empty one first.
      EXPECT_EQ(f.SpacingType->itemText(3).toStdString(), "exactly");
      EXPECT_EQ(f.cbxAlignment->itemText(4).toStdString(), "Justified");
      f.ButCancel->click();
    }));
  }
}

TEST_F(ParagraphDialog, OkWithoutChangesKeepsWhatTheEditShowsRoundedOrBelowItsLimit) {
  for (int par = 0; par < 5; ++par) {
    SCOPED_TRACE(par);
    PutCursor(par);
    EXPECT_TRUE(Run([](TZqParagraphProp& f) { f.ButOK->click(); }));
  }
  // A selection over 1.5 lines and 80 %: the edit shows the cursor
  // paragraph's 80 %, and an untouched line spacing spreads it nowhere.
  Editor.SetSelStart(8);
  // Each paragraph takes its letters plus one position for its end, so "Three" starts at 8 and
  // "Four" at 14. Eight positions from 8 end at 16, inside "Four".
  Editor.SetSelLength(8);
  ASSERT_TRUE(Editor.IsSelected());
  EXPECT_TRUE(Run([](TZqParagraphProp& f) {
    EXPECT_EQ(f.SpacingType->currentIndex(), 1);
    f.ButOK->click();
  }));
  // Undefined values were not written; the rounded "0.21 in" stayed 300,
  // and 80 % stayed 80 %.
  for (int par = 0; par < 5; ++par) {
    SCOPED_TRACE(par);
    EXPECT_EQ(Attr(par, ZqAT_SpaceBefore), std::nullopt);
    EXPECT_EQ(Attr(par, ZqAT_IndentFirst), std::nullopt);
  }
  EXPECT_EQ(Attr(0, ZqAT_IndentLeft), std::nullopt);
  // Writing back the shown text would have changed the value: 0.21 * 1440 is 302.4, not 300.
  EXPECT_EQ(Attr(1, ZqAT_IndentLeft), 300);
  EXPECT_EQ(Attr(1, ZqAT_SpaceBetween), -300);
  EXPECT_EQ(Attr(2, ZqAT_LineHeight), 150);
  // The edit showed "1.0" for this paragraph, so writing it back would have stored 100.
  EXPECT_EQ(Attr(3, ZqAT_LineHeight), 80);
  EXPECT_EQ(Attr(0, ZqAT_LineHeight), std::nullopt);
  EXPECT_EQ(Attr(4, ZqAT_IndentLeft), 720);
  EXPECT_EQ(Attr(4, ZqAT_Alignment), 1);
}

TEST_F(ParagraphDialog, AnIndentTheSelectionDoesNotHoldIsWrittenOnlyWhenTypedOrEmptied) {
  struct Case {
    const char* name;
    std::function<void(TZqParagraphProp&)> act;
    // The left indent expected on One, Two and Three after OK; nullopt means the attribute is
    // absent, not 0.
    std::optional<int32_t> expected[3];
  };
  const Case cases[] = {
      {"untouched", [](TZqParagraphProp&) {}, {std::nullopt, 300, std::nullopt}},
      {"typed", [](TZqParagraphProp& f) { Type(f.LeftIndent, "0.5"); }, {720, 720, 720}},
      {"<empty>",
       [](TZqParagraphProp& f) { f.LeftIndent->SetUndefinedVal(nullptr); },
       {std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one document, so the three indents are put back before each: none, 300,
    // none.
    Pars[0]->ADel(ZqAT_IndentLeft);
    Pars[1]->ASet(ZqAT_IndentLeft, 300);
    Pars[2]->ADel(ZqAT_IndentLeft);
    // From One to inside Three: the indents differ and the cursor
    // paragraph has none.
    Editor.SetSelStart(0);
    // Positions 0 to 10 cover "One" (0 to 3 with its end), "Two" (4 to 7) and the first two
    // letters of "Three".
    Editor.SetSelLength(10);
    ASSERT_TRUE(Editor.IsSelected());
    EXPECT_TRUE(Run([&](TZqParagraphProp& f) {
      // Differing indents leave the edit empty as well as undefined. For a single paragraph
      // without an indent it is undefined too, but shows the inherited "0.00 in".
      EXPECT_TRUE(f.LeftIndent->Undefined());
      EXPECT_TRUE(f.LeftIndent->text().isEmpty());
      c.act(f);
      f.ButOK->click();
    }));
    for (int par = 0; par < 3; ++par) {
      SCOPED_TRACE(par);
      EXPECT_EQ(Attr(par, ZqAT_IndentLeft), c.expected[par]);
    }
  }
}

TEST_F(ParagraphDialog, LineSpacingIsWrittenWhenTheUserChangesItOrItsKind) {
  struct Case {
    const char* name;
    int par;
    std::function<void(TZqParagraphProp&)> act;
    // What the paragraph holds after OK. Line height and space between exclude each other, so
    // setting one kind removes the other attribute, and no case expects both.
    std::optional<int32_t> lineHeight;
    std::optional<int32_t> spaceBetween;
  };
  const Case cases[] = {
      {"exactly 300 becomes at least 300", 1,
       [](TZqParagraphProp& f) {
         // Going from exactly to at least keeps the length and only turns the sign: -300 becomes
         // 300.
         Choose(f.SpacingType, 2);
         EXPECT_EQ(f.SpacingBetween->text().toStdString(), "0.21 in");
       },
       std::nullopt, 300},
      {"multiple starts at one line, 1.5 typed", 1,
       [](TZqParagraphProp& f) {
         // A length is not converted into lines. The edit starts again at one line, and the typed
         // 1.5 is stored as 150 percent.
         Choose(f.SpacingType, 1);
         EXPECT_EQ(f.SpacingBetween->UnitType(), euMultiple);
         EXPECT_EQ(f.SpacingBetween->text().toStdString(), "1.0");
         Type(f.SpacingBetween, "1.5");
       },
       150, std::nullopt},
      {"80 % set to one line", 3, [](TZqParagraphProp& f) { Type(f.SpacingBetween, "1"); }, 100,
       std::nullopt},
      {"at least from multiple starts at 0 in the unit of Before", 2,
       [](TZqParagraphProp& f) {
         // The unit is changed before the kind, because the spacing edit takes over the unit of
         // Before when it turns from lines to a length. 18 pt at 20 twips each is 360.
         f.SpacingBefore->SetUnitType(euPt);
         Choose(f.SpacingType, 2);
         EXPECT_EQ(f.SpacingBetween->UnitType(), euPt);
         EXPECT_EQ(f.SpacingBetween->text().toStdString(), "0 pt");
         Type(f.SpacingBetween, "18");
       },
       std::nullopt, 360},
      {"exactly typed", 2,
       [](TZqParagraphProp& f) {
         Choose(f.SpacingType, 3);
         // 0.25 in is 360 twips, stored as -360 because the kind is exactly.
         Type(f.SpacingBetween, "0.25");
       },
       std::nullopt, -360},
      {"the empty entry deletes both", 1, [](TZqParagraphProp& f) { Choose(f.SpacingType, 0); },
       std::nullopt, std::nullopt},
      {"<empty> deletes both", 2,
       [](TZqParagraphProp& f) { f.SpacingBetween->SetUndefinedVal(nullptr); }, std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs the original attributes, and the cursor is set only afterwards because Load
    // replaces the pointers in Pars.
    Load();
    PutCursor(c.par);
    EXPECT_TRUE(Run([&](TZqParagraphProp& f) {
      c.act(f);
      // OK writes line spacing only after a change, so one of the two must report it before the
      // click. This also holds for 80 % with "1" typed: the shown value stays one line, yet it
      // counts as a change and stores 100.
      EXPECT_TRUE(f.LineSpacingChanged() || f.SpacingBetween->ChangeToUndefined());
      f.ButOK->click();
    }));
    EXPECT_EQ(Attr(c.par, ZqAT_LineHeight), c.lineHeight);
    EXPECT_EQ(Attr(c.par, ZqAT_SpaceBetween), c.spaceBetween);
  }
}

TEST_F(ParagraphDialog, ADropDownListOpenedAndClosedKeepsWhatWasTyped) {
  PutCursor(1);
  EXPECT_TRUE(Run([](TZqParagraphProp& f) {
    // Typed before the list opens, so that a refill of the form caused by the popup opening or
    // closing would show up as a lost value.
    Type(f.RightIndent, "1");
    // Opens the real popup instead of using Choose, since the move of focus to the popup and back
    // is what is tested here.
    f.SpacingType->showPopup();
    Pump();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    // "at least", one entry above "exactly".
    QTest::keyClick(f.SpacingType->view(), Qt::Key_Up);
    QTest::keyClick(f.SpacingType->view(), Qt::Key_Return);
    // Lets the popup close and the choice arrive before the form is checked.
    Pump();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(f.SpacingType->currentIndex(), 2);
    EXPECT_TRUE(f.LineSpacingChanged());
    // The text is still the bare "1" as typed, without a unit, so the edit was neither refilled
    // nor reformatted.
    EXPECT_EQ(f.RightIndent->text().toStdString(), "1");
    f.ButOK->click();
  }));
  EXPECT_EQ(Attr(1, ZqAT_IndentRight), 1440);
  EXPECT_EQ(Attr(1, ZqAT_SpaceBetween), 300);
}

TEST_F(ParagraphDialog, AlignmentAndOutlineLevelEntries) {
  PutCursor(4);
  EXPECT_TRUE(Run([](TZqParagraphProp& f) {
    Choose(f.cbxAlignment, 4);
    Choose(f.cbxOutlineLevel, 3);
    f.ButOK->click();
  }));
  // The alignment is stored as the index less one, so entry 4 gives 3. The outline level is stored
  // as the index itself. In both lists entry 0 removes the attribute, as the second run shows.
  EXPECT_EQ(Attr(4, ZqAT_Alignment), 3);
  EXPECT_EQ(Attr(4, ZqAT_NumberLevel), 3);
  EXPECT_TRUE(Run([](TZqParagraphProp& f) {
    EXPECT_EQ(f.cbxAlignment->currentIndex(), 4);
    EXPECT_EQ(f.cbxOutlineLevel->currentIndex(), 3);
    Choose(f.cbxAlignment, 0);
    Choose(f.cbxOutlineLevel, 0);
    f.ButOK->click();
  }));
  EXPECT_EQ(Attr(4, ZqAT_Alignment), std::nullopt);
  EXPECT_EQ(Attr(4, ZqAT_NumberLevel), std::nullopt);
}

// Cancel after Apply keeps the change and the modified flag that came with
// it, so closing the document still asks to save it.
TEST_F(ParagraphDialog, CancelAfterApplyKeepsTheChangeAndTheModifiedFlag) {
  PutCursor(4);
  EXPECT_FALSE(Run([&](TZqParagraphProp& f) {
    Choose(f.cbxAlignment, 3);
    f.ButUpdate->click();
    // Checked while the form is still open: Apply writes at once and does not wait for the end of
    // the run.
    EXPECT_EQ(Attr(4, ZqAT_Alignment), 2);
    EXPECT_TRUE(Editor.Modified());
    f.ButCancel->click();
  }));
  EXPECT_EQ(Attr(4, ZqAT_Alignment), 2);
  EXPECT_TRUE(Editor.Modified());
  // Escape ends the run as Cancel does and writes nothing; the flag is as
  // it was before.
  Editor.SetModified(false);
  EXPECT_FALSE(Run([&](TZqParagraphProp& f) {
    Choose(f.cbxAlignment, 1);
    // The key goes to a drop-down list, not to the form itself, so Escape has to work from a
    // focused control too.
    QTest::keyClick(f.cbxOutlineLevel, Qt::Key_Escape);
  }));
  EXPECT_EQ(Attr(4, ZqAT_Alignment), 2);
  EXPECT_FALSE(Editor.Modified());
}

TEST_F(ParagraphDialog, TheControlPageShowsOnlyWithItsOptionAndInTheBody) {
  struct Case {
    const char* name;
    TZqParagraphPropDlgOptions options;
    bool inHeader;
    int par;
    // Whether the tab headers show. They follow the option alone, so in a header they are visible
    // although the page "Control" is not.
    bool tabs;
    bool control;
    // A page break can be set on any paragraph here but the first one of the body. It is checked
    // only where the page is shown.
    bool pageBreakEnabled;
  };
  const Case cases[] = {
      {"empty options", {}, false, 1, false, false, false},
      {"first paragraph", {zqShowParControl}, false, 0, true, true, false},
      {"later paragraph", {zqShowParControl}, false, 1, true, true, true},
      {"header", {zqShowParControl}, true, 0, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dlg.Options = c.options;
    if (c.inHeader) {
      TZqRTFDataBlock* header = Editor.RTFData()->Get(zqIsHeader, zqraOnAllPages, u"");
      ASSERT_NE(header, nullptr);
      Editor.SetActiveText(header);
    } else {
      // The previous case may have left a header active, so the body is made active before the
      // cursor goes to one of its paragraphs.
      Editor.SetActiveText(Editor.RTFData()->Body());
      PutCursor(c.par);
    }
    EXPECT_FALSE(Run([&](TZqParagraphProp& f) {
      EXPECT_EQ(f.TabHeadersVisible(), c.tabs);
      EXPECT_EQ(f.ParControlVisible(), c.control);
      if (c.control) {
        EXPECT_EQ(f.chkPageBreak->isEnabled(), c.pageBreakEnabled);
      }
      f.ButCancel->click();
    }));
  }
  Editor.SetActiveText(Editor.RTFData()->Body());
}

TEST_F(ParagraphDialog, TheControlPageWritesTheCursorParagraph) {
  Dlg.Options = {zqShowParControl, zqShowSectionProps, zqShowKeepControl, zqShowNoProof,
                 zqShowNoWordWrap};
  PutCursor(2);
  EXPECT_TRUE(Run([](TZqParagraphProp& f) {
    EXPECT_FALSE(f.chkPageBreak->isChecked());
    // A new section needs a page break, so its box is visible but disabled until the page break is
    // ticked.
    EXPECT_FALSE(f.chkNewSection->isEnabled());
    EXPECT_FALSE(f.chkNewSection->isHidden());
    f.chkPageBreak->click();
    EXPECT_TRUE(f.chkNewSection->isEnabled());
    f.chkKeepN->click();
    f.chkNoProof->click();
    f.chkNoWordwrap->click();
    // The example belongs to the other page.
    EXPECT_TRUE(f.ZqRichText1->Visible());
    f.PageControl1->setCurrentWidget(f.ParControl);
    EXPECT_FALSE(f.ZqRichText1->Visible());
    // Saves a picture of the page only when the environment variable names a file; otherwise
    // nothing is written.
    if (const char* out = std::getenv("ZQ_PARAGRAPH_CONTROL_SHOT")) {
      EXPECT_TRUE(f.Widget()->grab().save(QString::fromUtf8(out)));
    }
    f.PageControl1->setCurrentWidget(f.Indents);
    EXPECT_TRUE(f.ZqRichText1->Visible());
    f.ButOK->click();
  }));
  TParagraph* par = Pars[2];
  EXPECT_TRUE(par->IsNewPage());
  EXPECT_FALSE(par->prop.Contains(paprNewSection));
  // Only "keep with next" was clicked, so the plain keep attribute must stay absent.
  EXPECT_EQ(Attr(2, ZqAT_ParKeep), std::nullopt);
  EXPECT_EQ(Attr(2, ZqAT_ParKeepN), 1);
  // "No proofing" is the bit with value 4 in a set of flags. The mask leaves other bits out of the
  // check, and value_or covers a paragraph without the attribute.
  EXPECT_EQ(Attr(2, ZqAT_ParFlags).value_or(0) & 4, 4);
  EXPECT_EQ(Attr(2, ZqAT_NoWrap), 1);
  EXPECT_TRUE(Editor.Modified());
  // Shown again, and switched back.
  EXPECT_TRUE(Run([](TZqParagraphProp& f) {
    EXPECT_TRUE(f.chkPageBreak->isChecked());
    EXPECT_TRUE(f.chkKeepN->isChecked());
    EXPECT_TRUE(f.chkNoProof->isChecked());
    EXPECT_TRUE(f.chkNoWordwrap->isChecked());
    // Adds the section to the page break that is already there, while the next three clicks take
    // back what the first run set.
    f.chkNewSection->click();
    f.chkKeepN->click();
    f.chkNoProof->click();
    f.chkNoWordwrap->click();
    f.ButOK->click();
  }));
  EXPECT_TRUE(par->IsNewPage());
  EXPECT_TRUE(par->prop.Contains(paprNewSection));
  EXPECT_NE(par->SectionID, 0);
  EXPECT_EQ(Attr(2, ZqAT_ParKeepN), std::nullopt);
  // Passes whether the whole attribute was removed or only this bit cleared.
  EXPECT_EQ(Attr(2, ZqAT_ParFlags).value_or(0) & 4, 0);
  EXPECT_EQ(Attr(2, ZqAT_NoWrap), std::nullopt);
  // The control-page writes can be undone.
  while (Editor.CanUndo() && (par->IsNewPage() || Attr(2, ZqAT_ParKeepN) != std::nullopt ||
                              par->prop.Contains(paprNewSection))) {
    // The number of undo steps is not fixed, so the loop goes back until page break, keep and
    // section are all gone. It has to pass both runs: undoing the second brings the keep attribute
    // back before undoing the first removes it. The checks after it fail if the undo list ran out
    // too early.
    ASSERT_TRUE(Editor.Undo());
  }
  EXPECT_FALSE(par->IsNewPage());
  EXPECT_FALSE(par->prop.Contains(paprNewSection));
}

TEST_F(ParagraphDialog, TheExampleFollowsTheFieldsAndTheDocumentWaits) {
  PutCursor(0);
  EXPECT_FALSE(Run([&](TZqParagraphProp& f) {
    ASSERT_NE(f.FDemoPar, nullptr);
    // The example needs a text long enough to make indents and spacing visible.
    EXPECT_GT(f.FDemoPar->CharCount, 100);
    EXPECT_EQ(Own(f.FDemoPar, ZqAT_IndentLeft), std::nullopt);
    Type(f.LeftIndent, "0.5");
    // Read directly after typing, without Apply: the example takes over each field as it changes,
    // with the same values OK would store, here 0.5 in as 720.
    EXPECT_EQ(Own(f.FDemoPar, ZqAT_IndentLeft), 720);
    Choose(f.SpacingType, 3);
    Type(f.SpacingBetween, "0.25");
    EXPECT_EQ(Own(f.FDemoPar, ZqAT_SpaceBetween), -360);
    Choose(f.cbxAlignment, 3);
    EXPECT_EQ(Own(f.FDemoPar, ZqAT_Alignment), 2);
    // The example shows its text within the form, not only on its own.
    Pump();
    const QImage shot = f.Widget()->grab().toImage();
    const QRect example = f.ZqRichText1->Widget()->geometry();
    int dark = 0;
    for (int y = example.top(); y <= example.bottom(); ++y) {
      for (int x = example.left(); x <= example.right(); ++x) {
        // Counts clearly dark pixels inside the example's rectangle as a sign of drawn text. The
        // valid() test skips points outside the picture.
        if (shot.valid(x, y) && qGray(shot.pixel(x, y)) < 96) ++dark;
      }
    }
    EXPECT_GT(dark, 50);
    if (const char* out = std::getenv("ZQ_PARAGRAPH_DIALOG_SHOT")) {
      EXPECT_TRUE(shot.save(QString::fromUtf8(out)));
    }
    f.ButCancel->click();
  }));
  // The changes went to the example only, so after Cancel the document has neither the attributes
  // nor the modified flag.
  EXPECT_EQ(Attr(0, ZqAT_IndentLeft), std::nullopt);
  EXPECT_EQ(Attr(0, ZqAT_SpaceBetween), std::nullopt);
  EXPECT_FALSE(Editor.Modified());
}

TEST_F(ParagraphDialog, AUnitChosenInOneEditGoesToAllLengths) {
  PutCursor(2);
  EXPECT_FALSE(Run([](TZqParagraphProp& f) {
    // Setting the unit in one edit passes it on to the other lengths and also to the global
    // default.
    f.LeftIndent->SetUnitType(euCm);
    for (TZqValueEdit* e :
         {f.LeftIndent, f.RightIndent, f.FirstIndent, f.SpacingBefore, f.SpacingAfter}) {
      EXPECT_EQ(e->UnitType(), euCm);
    }
    // A spacing in lines stays in lines.
    EXPECT_EQ(f.SpacingBetween->UnitType(), euMultiple);
    EXPECT_EQ(ZqDefaultMeasureUnit, ZqUnitCm);
    f.ButCancel->click();
  }));
  // Cancel does not take the unit back: the next run starts in centimetres because it uses the
  // global default.
  EXPECT_FALSE(Run([](TZqParagraphProp& f) {
    EXPECT_EQ(f.SpacingAfter->UnitType(), euCm);
    f.ButCancel->click();
  }));
}

TEST_F(ParagraphDialog, ButtonsFollowTheComponentsEvents) {
  PutCursor(1);
  // Without a tab event "Apply" takes the place of "Tab Stops...".
  EXPECT_FALSE(Run([](TZqParagraphProp& f) {
    EXPECT_TRUE(f.ButOpenTabs->isHidden());
    EXPECT_FALSE(f.ButUpdate->isHidden());
    EXPECT_EQ(f.ButUpdate->pos(), f.ButOpenTabs->pos());
    EXPECT_TRUE(f.btnSectionProps->isHidden());
    f.ButCancel->click();
  }));
  int tabs = 0;
  int sections = 0;
  Dlg.AutoUpdate = true;
  Dlg.Options = {zqShowParControl, zqShowSectionProps};
  Dlg.OnEditTabsClick = [&](TObject*) {
    ++tabs;
    // The tab dialog changed the paragraph meanwhile.
    Pars[1]->ASet(ZqAT_IndentLeft, 1440);
  };
  Dlg.OnSectionPropsClick = [&](TObject*) { ++sections; };
  EXPECT_FALSE(Run([&](TZqParagraphProp& f) {
    EXPECT_FALSE(f.ButOpenTabs->isHidden());
    EXPECT_TRUE(f.ButUpdate->isHidden());
    EXPECT_FALSE(f.btnSectionProps->isHidden());
    // Typed before the tab event, so that the refill has something to discard. Nothing of it
    // reaches the document, as the last check shows.
    Type(f.RightIndent, "1");
    f.ButOpenTabs->click();
    EXPECT_EQ(tabs, 1);
    // Filled again from the editor: the typed value is gone.
    EXPECT_EQ(f.LeftIndent->text().toStdString(), "1.00 in");
    EXPECT_TRUE(f.RightIndent->Undefined());
    f.chkPageBreak->click();
    f.btnSectionProps->click();
    EXPECT_EQ(sections, 1);
    f.ButCancel->click();
  }));
  EXPECT_EQ(Attr(1, ZqAT_IndentRight), std::nullopt);
}

TEST_F(ParagraphDialog, TheEditorOpensItThroughItsDialogCollection) {
  TZqDialogCollection collection(nullptr);
  collection.SetParagraphDialog(&Dlg);
  Editor.SetZqDialogCollection(&collection);
  // Removes the link made in SetUp, so the dialog can get its editor only through OpenDialog.
  Dlg.SetEditBox(nullptr);
  PutCursor(2);
  bool shown = false;
  // OpenDialog returns only once the form has ended, so the answer is given from this callback.
  // The flag proves that it ran; otherwise its checks could be skipped unnoticed.
  Dlg.OnFormShown = [&](TZqParagraphProp& f) {
    shown = true;
    EXPECT_EQ(f.fsEditBox, &Editor);
    Choose(f.cbxAlignment, 2);
    f.ButOK->click();
    Pump();
  };
  EXPECT_TRUE(Editor.OpenDialog(zqdiaParagraphProp, UnicodeString()));
  EXPECT_TRUE(shown);
  EXPECT_EQ(Attr(2, ZqAT_Alignment), 1);
  // The collection is local while the editor belongs to the fixture and lives longer, so the
  // editor must let go of it before the test returns.
  Editor.SetZqDialogCollection(nullptr);
}

// Uses no fixture: the form is created directly, without dialog or editor, to look at its texts
// alone.
TEST(ParagraphDialogTexts, TheFormTakesItsTextsInEveryLanguage) {
  struct Case {
    const char16_t* language;
    const char* page;
    const char* lineSpacing;
    const char* pageBreak;
    const char* apply;
  };
  const Case cases[] = {
      {u"EN", "Indents/Spacing", "Linespacing:", "Pagebreak", "Apply"},
      {u"DE", "Einzüge/Abstände", "Zeilenabstand:", "Seitenumbruch", "Übernehmen"},
      {u"FR", "Retraits/Espacement", "Interligne :", "Saut de page", "Appliquer"},
      {u"ES", "Sangría/Espaciado", "Interlineado:", "Salto de página", "Aplicar"},
  };
  TZqLanguageControl language;
  language.LoadBuiltInData();
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  // Forms take their texts while they are created, so the interface, this flag and the language
  // must all be set before Create.
  ZqLocalizeDialogsOnCreate = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
    language.SetGlobalLanguage(c.language);
    auto form = TZqLocalizeForm::Create<TZqParagraphProp>(nullptr);
    EXPECT_EQ(form->Indents->title().toStdString(), c.page);
    EXPECT_EQ(form->labLineSpacing->text().toStdString(), c.lineSpacing);
    EXPECT_EQ(form->chkPageBreak->text().toStdString(), c.pageBreak);
    EXPECT_EQ(form->ButUpdate->text().toStdString(), c.apply);
  }
  // The interface holds the address of the local language object, so it is released before that
  // object goes out of scope. Both globals are reset so that later tests create their forms
  // without localization.
  ZqLangInterface.reset();
  ZqLocalizeDialogsOnCreate = false;
}

}  // namespace paragraph_dialog_test
