// The dialog that defines one paragraph style: the name box and its OK
// button, what a run writes to an editor's document (new and rewritten
// styles, the three-state character bits, the number level, the
// overwrite box), to a style collection and to a free-standing
// definition, the size box, and the run without anything to edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "controls/ZqBulletDlg.h"
#include "controls/ZqBulletStyleDlg.h"
#include "controls/ZqCTRStyleCol.h"
#include "controls/ZqColSel.h"
#include "controls/ZqLngCtr.h"
#include "controls/ZqOneStyleDlg.h"
#include "controls/ZqParDlg.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "tests/controls/controls_test_support.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"

namespace one_style_dialog_test {

// Works off Qt's events and the application's own message queue in turn. A handler in one queue
// may post to the other, so a single pass could leave work behind; the fixed count of three rounds
// also keeps the loop bounded.
void Pump() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

// The length is passed along, so the conversion does not stop at a zero character and needs no
// terminator.
QString Q(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// QString::utf16 hands out 16-bit units of another type than char16_t, hence the cast; the units
// themselves are the same UTF-16.
UnicodeString U(const QString& s) {
  return UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// Runs a dialog; Answer gets the form once it is up and must end it.
bool RunDlg(TZqOneStyleDlg& dlg, const std::function<void(TZqOneStyleDefinition&)>& answer,
            const std::function<bool()>& execute = nullptr) {
  // Guards against a run that ends without showing its form: the expectations inside the answer
  // would then not run at all, and the test would pass without having checked anything.
  bool answered = false;
  // The handler refers to locals of this function and is not removed here, so a later run on the
  // same dialog should go through RunDlg again or set its own handler.
  dlg.OnFormShown = [&](TZqOneStyleDefinition& form) {
    answered = true;
    answer(form);
    // Lets the effects of the answer, such as a click on OK, work through the queues before
    // control returns to the dialog.
    Pump();
  };
  // Execute is the default way in; tests of CreateNewStyleDlg and ExecuteFor pass a callable that
  // starts the run their way.
  const bool result = execute ? execute() : dlg.Execute();
  EXPECT_TRUE(answered);
  EXPECT_EQ(dlg.dia, nullptr);
  return result;
}

// Sends one key event per character, so the edit's change handling runs on each intermediate text,
// as with a real user. An empty text just clears the box.
void Type(QLineEdit* edit, const QString& text) {
  edit->clear();
  QTest::keyClicks(edit, text);
}

// Returns -1 for an attribute the style does not define, which the tests use to tell "not set"
// from a set value. It reads the raw stored number: a font size comes in hundredths of a point, a
// colour as an index and not as RGB.
int32_t Attr(TZqTextStyle* style, int32_t code) {
  int32_t value = 0;
  return style->AGet(code, value) ? value : -1;
}

// A document with a plain style and a heading style; the first paragraph
// has the heading style, the second one the plain style with its own
// bold text.
class OneStyle : public ::testing::Test {
protected:
  // Builds the document in the order the steps depend on: text first so that there are paragraphs,
  // then the styles, then the cursor and its style. The ASSERT lines end the setup early, and
  // googletest then skips the test body.
  void SetUp() override {
    ASSERT_NE(Editor.RTFData(), nullptr);
    Editor.SetText(u"Title\r\nBody");
    ASSERT_NE(Editor.FirstPar(), nullptr);
    ASSERT_NE(Editor.FirstPar()->NextPar(), nullptr);
    TZqRTFStyleCollection* styles = Editor.ParStyles();
    TZqRTFStyleElement* normal = styles->Add(u"Normal", ZqStyleUsedByAll);
    // Sizes are kept in hundredths of a point, so 1200 is shown as 12 in the size box.
    normal->GetTextStyle()->ASet(ZqAT_CharFontSize, 1200);
    TZqRTFStyleElement* heading = styles->Add(u"Heading", ZqStyleUsedByAll);
    TZqTextStyle* text = heading->GetTextStyle();
    text->ASetFontName(u"Times New Roman");
    text->ASet(ZqAT_CharFontSize, 1600);
    // The second argument is a bit mask; bit 1 is the one the bold box of the form reads and
    // writes.
    text->ASetCharStyle(tsTRUE, 1);
    heading->SetNextStyleName(u"Normal");
    text->SetABaseStyleName(u"Normal");
    // Position 0 lies in the first paragraph, so the next call gives "Title" the heading style.
    // Runs that start from the cursor's style depend on this.
    Editor.SetCPPosition(0);
    Editor.SetActiveStyleName(u"Heading");
    // The setup itself changes the document. Clearing the flag here lets a test see whether a
    // dialog run modified it.
    Editor.SetModified(false);
    Dlg.SetEditBox(&Editor);
  }

  // Counts the paragraph styles alone, so elements of another kind in the same collection do not
  // disturb the before and after comparisons.
  int32_t StyleCount() {
    int32_t count = 0;
    TZqRTFStyleCollection* styles = Editor.ParStyles();
    for (int32_t i = 0; i < styles->Count(); ++i) {
      if (styles->Items(i)->Kind() == zqIsParStyle) ++count;
    }
    return count;
  }
  // Gives nullptr for an unknown name, which the tests also use to prove that a style was not
  // created.
  TZqTextStyle* Style(const UnicodeString& name) {
    TZqRTFStyleElement* element =
        Editor.ParStyles()->FindStyle(name, UnicodeString(), ZqStyleUsedByAll);
    return element != nullptr ? element->GetTextStyle() : nullptr;
  }

  // Declared before the dialog that points to it: members are destroyed in reverse order, so the
  // dialog goes first while its editor still exists.
  TZqRichText Editor{nullptr};
  TZqOneStyleDlg Dlg;
};

// ----------------------------------------------------------- the name box

TEST_F(OneStyle, CreateNewKeepsOkDisabledUntilARealNameAndAppliesTheNewStyle) {
  const int32_t before = StyleCount();
  const bool ok = RunDlg(
      Dlg,
      [](TZqOneStyleDefinition& f) {
        EXPECT_EQ(U(f.NameEdit->text()), u"<New Style>");
        EXPECT_FALSE(f.btnOk->isEnabled());
        // The sample shows no character attributes of any style.
        EXPECT_EQ(Attr(f.SourcePar(), ZqAT_CharFontSize), -1);
        struct Case {
          const char* text;
          bool enabled;
        };
        // Blanks around the name do not count: three blanks are as good as empty, and the padded
        // placeholder is still the placeholder. The last case matters beyond its own check,
        // because "Quote " with its trailing blank stays in the box and is what OK receives below.
        const Case cases[] = {
            {"   ", false}, {"Quote", true}, {"<New Style>", false}, {"  <New Style> ", false},
            {"", false},    {"Quote ", true}};
        for (const Case& c : cases) {
          SCOPED_TRACE(c.text);
          Type(f.NameEdit, QString::fromUtf8(c.text));
          EXPECT_EQ(f.btnOk->isEnabled(), c.enabled);
        }
        f.SizeCombo->setEditText(QStringLiteral("11"));
        f.btnOk->click();
      },
      [this] { return Dlg.CreateNewStyleDlg(); });
  EXPECT_TRUE(ok);
  EXPECT_FALSE(Dlg.FCreateNew);
  EXPECT_EQ(StyleCount(), before + 1);
  // Found without the trailing blank: the style is created under the trimmed name.
  TZqTextStyle* quote = Style(u"Quote");
  ASSERT_NE(quote, nullptr);
  EXPECT_EQ(Attr(quote, ZqAT_CharFontSize), 1100);
  // The cursor paragraph takes the new style.
  EXPECT_EQ(Editor.ActiveStyleName(), u"Quote");
  // The dialog's property keeps the text of the box as typed, blank included, unlike the name of
  // the style that was written.
  EXPECT_EQ(Dlg.StyleName(), u"Quote ");
  EXPECT_TRUE(Editor.Modified());
}

TEST_F(OneStyle, NewWithTheCursorsStyleCreatesASecondStyleOrRewritesUnderTheSameName) {
  // Under a new name: a second style with the shown values.
  bool ok = RunDlg(
      Dlg,
      [](TZqOneStyleDefinition& f) {
        // No style name was set on the dialog; the form starts from the style at the cursor, which
        // the setup made "Heading".
        EXPECT_EQ(U(f.NameEdit->text()), u"Heading");
        EXPECT_EQ(U(f.BasedOnSel->currentText()), u"Normal");
        EXPECT_EQ(U(f.NextSel->currentText()), u"Normal");
        EXPECT_EQ(U(f.SizeCombo->currentText()), u"16");
        EXPECT_EQ(U(f.FontCombo->currentText()), u"Times New Roman");
        EXPECT_EQ(f.BoldCheck->checkState(), Qt::Checked);
        EXPECT_TRUE(f.btnOk->isEnabled());
        // Optional picture of the form: with the variable set to a file path, the form is saved
        // there, and Qt picks the image format from the file's suffix. Without it nothing is
        // written.
        if (const char* out = std::getenv("ZQ_ONE_STYLE_SHOT")) {
          EXPECT_TRUE(f.Widget()->grab().save(QString::fromUtf8(out)));
        }
        Type(f.NameEdit, QStringLiteral("Heading 2"));
        f.btnOk->click();
      },
      [this] { return Dlg.ExecuteFor(&Editor, u"new"); });
  EXPECT_TRUE(ok);
  TZqTextStyle* second = Style(u"Heading 2");
  TZqTextStyle* first = Style(u"Heading");
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  // Both styles must hold the same values: the new one has to receive what the form showed, and
  // the one it started from must not change or lose anything.
  for (TZqTextStyle* s : {first, second}) {
    EXPECT_EQ(Attr(s, ZqAT_CharFontSize), 1600);
    EXPECT_EQ(s->AGetFontName(), u"Times New Roman");
    EXPECT_EQ(s->AGetCharStyle(1), tsTRUE);
    EXPECT_EQ(s->ABaseStyleName(), u"Normal");
  }
  EXPECT_EQ(Editor.ActiveStyleName(), u"Heading 2");

  // Under the same name: the style is rewritten, no third one.
  const int32_t count = StyleCount();
  // The cursor is on "Heading 2" by now, so this form opens on that style and the typed name leads
  // back to the existing "Heading".
  ok = RunDlg(
      Dlg,
      [](TZqOneStyleDefinition& f) {
        Type(f.NameEdit, QStringLiteral("Heading"));
        f.SizeCombo->setEditText(QStringLiteral("20"));
        f.btnOk->click();
      },
      [this] { return Dlg.ExecuteFor(&Editor, u"new"); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(StyleCount(), count);
  EXPECT_EQ(Attr(Style(u"Heading"), ZqAT_CharFontSize), 2000);
  // The form was opened on this style, yet it keeps 16 points: the name in the box at OK decides
  // which style is written, not the one the form was filled from.
  EXPECT_EQ(Attr(Style(u"Heading 2"), ZqAT_CharFontSize), 1600);
}

TEST_F(OneStyle, CancelWritesNothingAndTheNameBoxStaysTheStyleName) {
  // The whole style as text, so that the later comparison catches a change in an attribute the
  // test does not name.
  const UnicodeString before = Style(u"Heading")->StyleString();
  const int32_t count = StyleCount();
  const bool ok = RunDlg(Dlg, [](TZqOneStyleDefinition& f) {
    f.SizeCombo->setEditText(QStringLiteral("30"));
    f.BoldCheck->setCheckState(Qt::Unchecked);
    Type(f.NameEdit, QStringLiteral("Other"));
    f.btnCancel->click();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(Style(u"Heading")->StyleString(), before);
  EXPECT_EQ(StyleCount(), count);
  EXPECT_EQ(Style(u"Other"), nullptr);
  // The name is taken over from the box even when the run is cancelled; the document is what stays
  // untouched.
  EXPECT_EQ(Dlg.StyleName(), u"Other");
  EXPECT_FALSE(Editor.Modified());
  // The editor's command edits the cursor's style, not the closed name.
  RunDlg(
      Dlg,
      [](TZqOneStyleDefinition& f) {
        // The dialog still holds "Other" from the cancelled run. ExecuteFor must replace it with
        // the style at the cursor.
        EXPECT_EQ(U(f.NameEdit->text()), u"Heading");
        f.btnCancel->click();
      },
      [this] { return Dlg.ExecuteFor(&Editor, u"edit"); });
}

// ------------------------------------------------------ what OK writes

TEST_F(OneStyle, TheThreeStateBoxesDefineOrLeaveTheCharacterBits) {
  struct Case {
    Qt::CheckState state;
    TThreeState written;
  };
  // Gray means that the style says nothing about the bit, which is different from switching it
  // off. The cases write to the same style in turn, so bold goes from its initial tsTRUE to
  // tsIgnore, then to tsFALSE and back to tsTRUE.
  const Case cases[] = {
      {Qt::PartiallyChecked, tsIgnore}, {Qt::Unchecked, tsFALSE}, {Qt::Checked, tsTRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.state));
    Dlg.SetStyleName(u"Heading");
    RunDlg(Dlg, [&](TZqOneStyleDefinition& f) {
      // The boxes of italic and underline act on their own bits.
      for (QCheckBox* box : {f.BoldCheck, f.ItalicCheck, f.UnderCheck}) box->setCheckState(c.state);
      f.btnOk->click();
    });
    TZqTextStyle* heading = Style(u"Heading");
    // Bits 1, 2 and 4 belong to the three boxes set above. Checking them one by one shows that
    // none of them was left out.
    for (int32_t bit : {1, 2, 4}) EXPECT_EQ(heading->AGetCharStyle(bit), c.written) << bit;
  }
}

TEST_F(OneStyle, ClicksCycleTheBoxesThroughCheckedGrayAndUnchecked) {
  Dlg.SetStyleName(u"Normal");
  RunDlg(Dlg, [](TZqOneStyleDefinition& f) {
    // "Normal" defines no bold, so its box starts gray.
    EXPECT_EQ(f.BoldCheck->checkState(), Qt::PartiallyChecked);
    f.BoldCheck->click();
    // The order is the form's own: a plain Qt three-state box goes from gray to checked, this one
    // from gray to unchecked. The sample paragraph follows at each click, before OK.
    EXPECT_EQ(f.BoldCheck->checkState(), Qt::Unchecked);
    EXPECT_EQ(f.SourcePar()->AGetCharStyle(1), tsFALSE);
    f.BoldCheck->click();
    EXPECT_EQ(f.BoldCheck->checkState(), Qt::Checked);
    EXPECT_EQ(f.SourcePar()->AGetCharStyle(1), tsTRUE);
    f.BoldCheck->click();
    EXPECT_EQ(f.BoldCheck->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(f.SourcePar()->AGetCharStyle(1), tsIgnore);
    f.btnCancel->click();
  });
}

TEST_F(OneStyle, LevelThreeWithoutNumberingTakesOutlineGroupOnesStyle) {
  // The number of the third level's style is read from the document instead of being written into
  // the test. The array counts from zero, so items[2] is level 3.
  TZqNumberGroupItems items{};
  ASSERT_GE(Editor.NumberStyles()->InitGroupArray(1, items), 3);
  ASSERT_NE(items[2], nullptr);
  const int32_t level3 = items[2]->Number();
  Dlg.SetStyleName(u"Heading");
  const bool ok = RunDlg(Dlg, [](TZqOneStyleDefinition& f) {
    EXPECT_EQ(f.LevelSel->currentIndex(), 0);
    EXPECT_EQ(f.LevelSel->itemText(0), QStringLiteral("None"));
    // Entry 0 is "None", so the index of an entry equals its level.
    f.LevelSel->setCurrentIndex(3);
    f.IsOutline->click();
    f.btnOk->click();
  });
  EXPECT_TRUE(ok);
  TZqTextStyle* heading = Style(u"Heading");
  EXPECT_EQ(Attr(heading, ZqAT_NumberLevel), 3);
  // The style had no numbering of its own; choosing a level alone made the dialog fill in the
  // matching style of group 1.
  EXPECT_EQ(Attr(heading, ZqAT_NumberStyle), level3);
  EXPECT_EQ(Attr(heading, ZqAT_ParIsOutline), 1);

  // Shown again; "None" takes the level away, a numbering style stays.
  Dlg.SetStyleName(u"Heading");
  RunDlg(Dlg, [](TZqOneStyleDefinition& f) {
    EXPECT_EQ(f.LevelSel->currentIndex(), 3);
    EXPECT_TRUE(f.IsOutline->isChecked());
    f.LevelSel->setCurrentIndex(0);
    f.IsOutline->click();
    f.btnOk->click();
  });
  // Read through the pointer fetched before the second run, so the dialog has to rewrite the style
  // in place. Level and outline flag come back as -1, which means removed and not stored as 0.
  EXPECT_EQ(Attr(heading, ZqAT_NumberLevel), -1);
  EXPECT_EQ(Attr(heading, ZqAT_ParIsOutline), -1);
  EXPECT_EQ(Attr(heading, ZqAT_NumberStyle), level3);
}

TEST_F(OneStyle, TheOverwriteBoxStripsTheStylesParagraphsAndIsRemembered) {
  TParagraph* body = Editor.FirstPar()->NextPar();
  ASSERT_NE(body, nullptr);
  // Gives the second paragraph the edited style plus a size of its own. That own 9 points would
  // hide the style's size, and it is what the overwrite box has to strip.
  body->ASetBaseStyle(Editor.GetStyleNrForName(u"Heading"));
  body->ASet(ZqAT_CharFontSize, 900);
  Dlg.SetStyleName(u"Heading");
  RunDlg(Dlg, [](TZqOneStyleDefinition& f) {
    EXPECT_TRUE(f.ckOverwriteParProps->isVisible());
    EXPECT_FALSE(f.ckOverwriteParProps->isChecked());
    EXPECT_EQ(f.ckOverwriteParProps->font().pixelSize(), 10);
    f.ckOverwriteParProps->setChecked(true);
    f.btnOk->click();
  });
  EXPECT_TRUE(Dlg.OverwriteMode_Preset);
  // The paragraph no longer has a size of its own, so the one of its style applies.
  EXPECT_EQ(Attr(body, ZqAT_CharFontSize), -1);

  // The next run starts with the box as it was left; Cancel keeps the
  // remembered state.
  Dlg.SetStyleName(u"Heading");
  RunDlg(Dlg, [](TZqOneStyleDefinition& f) {
    EXPECT_TRUE(f.ckOverwriteParProps->isChecked());
    f.ckOverwriteParProps->setChecked(false);
    f.btnCancel->click();
  });
  EXPECT_TRUE(Dlg.OverwriteMode_Preset);

  // Without OverwriteMode_Show the box is not offered; its preset still
  // decides.
  Dlg.OverwriteMode_Show = false;
  // The first run stripped this size, so it is set again; otherwise the check at the end would
  // hold without the dialog doing anything.
  body->ASet(ZqAT_CharFontSize, 900);
  Dlg.SetStyleName(u"Heading");
  RunDlg(Dlg, [](TZqOneStyleDefinition& f) {
    EXPECT_FALSE(f.ckOverwriteParProps->isVisible());
    f.btnOk->click();
  });
  EXPECT_EQ(Attr(body, ZqAT_CharFontSize), -1);
}

TEST_F(OneStyle, ProtectedNamesAndTheOverwriteSettingDecideWhatIsOffered) {
  struct Case {
    bool protect;
    bool show;
    bool nameEditable;
    bool overwriteOffered;
  };
  // Protection wins over the overwrite setting: with protect and show both true the box is still
  // hidden. Whether the name can be edited depends on protect alone.
  const Case cases[] = {{false, true, true, true},
                        {false, false, true, false},
                        {true, true, false, false},
                        {true, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.protect) + " " + std::to_string(c.show));
    Dlg.ProtectNames = c.protect;
    Dlg.OverwriteMode_Show = c.show;
    Dlg.SetStyleName(u"Heading");
    RunDlg(Dlg, [&](TZqOneStyleDefinition& f) {
      EXPECT_EQ(f.NameEdit->isReadOnly(), !c.nameEditable);
      // The casts give the combo boxes and labels one common type, which the braced list needs for
      // the loop.
      for (QWidget* part :
           {static_cast<QWidget*>(f.NextSel), static_cast<QWidget*>(f.BasedOnSel),
            static_cast<QWidget*>(f.labNext), static_cast<QWidget*>(f.labBasedOn)}) {
        EXPECT_EQ(part->isVisible(), c.nameEditable) << part->objectName().toStdString();
      }
      EXPECT_EQ(f.ckOverwriteParProps->isVisible(), c.overwriteOffered);
      f.btnCancel->click();
    });
  }
}

// ---------------------------------------------------------- the size box

TEST_F(OneStyle, TheSizeBoxTakesDigitsAndSeparatorsAndWritesDecimals) {
  Dlg.SetStyleName(u"Heading");
  RunDlg(Dlg, [](TZqOneStyleDefinition& f) {
    // Character 8 is backspace. The filter must let it through, or typed text could not be
    // corrected.
    for (char16_t key : {u'0', u'9', u',', u'.', char16_t(8)})
      EXPECT_TRUE(f.SizeComboKeyPress(key));
    for (char16_t key : {u'a', u'-', u' ', u'+', u'e'}) EXPECT_FALSE(f.SizeComboKeyPress(key));
    // Typed keys reach the box only when the filter lets them through.
    f.SizeCombo->lineEdit()->clear();
    // The keys x and minus are dropped, which leaves "10,5"; the comma counts as a decimal
    // separator, so the sample gets 1050.
    QTest::keyClicks(f.SizeCombo->lineEdit(), QStringLiteral("1x0-,5"));
    EXPECT_EQ(f.SizeCombo->currentText(), QStringLiteral("10,5"));
    EXPECT_EQ(Attr(f.SourcePar(), ZqAT_CharFontSize), 1050);

    struct Case {
      const char* text;
      int32_t size;  // -1: not set
    };
    // The order matters: 7,25 sets 725, and the four unusable texts after it must leave exactly
    // that value. The empty text then removes the size, and 13 shows that the box recovers from
    // that. setEditText goes past the key filter, which is how "abc" gets in.
    const Case cases[] = {{"10.5", 1050},
                          {"12", 1200},
                          {"7,25", 725},
                          // Texts that are no size leave the last one.
                          {".", 725},
                          {"abc", 725},
                          {"0", 725},
                          {"99999999999", 725},
                          {"", -1},
                          {"13", 1300}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      f.SizeCombo->setEditText(QString::fromUtf8(c.text));
      EXPECT_EQ(Attr(f.SourcePar(), ZqAT_CharFontSize), c.size);
    }
    f.btnOk->click();
  });
  EXPECT_EQ(Attr(Style(u"Heading"), ZqAT_CharFontSize), 1300);
  // A size with decimals is shown as it is.
  Style(u"Heading")->ASet(ZqAT_CharFontSize, 1050);
  Dlg.SetStyleName(u"Heading");
  RunDlg(Dlg, [](TZqOneStyleDefinition& f) {
    // Comma and dot are both accepted as input, but a stored 1050 is shown with a dot.
    EXPECT_EQ(f.SizeCombo->currentText(), QStringLiteral("10.5"));
    f.btnCancel->click();
  });
}

TEST_F(OneStyle, FontAndColoursAreSetAndTakenAwayAndTheMemoShowsTheAttributes) {
  Dlg.SetStyleName(u"Heading");
  const bool ok = RunDlg(Dlg, [](TZqOneStyleDefinition& f) {
    TParagraph* par = f.SourcePar();
    f.FontCombo->setEditText(QString());
    // An empty font box takes the attribute away rather than storing an empty name.
    EXPECT_EQ(Attr(par, ZqAT_CharFont), -1);
    f.FontCombo->setEditText(QStringLiteral("Courier New"));
    EXPECT_EQ(par->AGetFontName(), u"Courier New");

    // A picked colour is set, "no colour" takes it away; the hidden list
    // follows.
    f.ApplyPickedColor(false, RGB(255, 0, 0));
    EXPECT_EQ(par->AGetColor(ZqAT_CharColor), RGB(255, 0, 0));
    // AGetColor gives the RGB value while Attr gives the stored index; the rows of the hidden list
    // are in step with that index.
    EXPECT_EQ(f.FontColor->currentIndex(), Attr(par, ZqAT_CharColor));
    // The first argument picks the target: true for the background colour, false for the text
    // colour.
    f.ApplyPickedColor(true, RGB(0, 0, 255));
    EXPECT_EQ(par->AGetColor(ZqAT_CharBGColor), RGB(0, 0, 255));
    f.ApplyPickedColor(false, ZqNoColor);
    EXPECT_EQ(Attr(par, ZqAT_CharColor), -1);
    EXPECT_EQ(f.FontColor->currentIndex(), -1);
    EXPECT_FALSE(f.FontColor->isVisible());
    // An entry chosen in the hidden list sets its colour.
    const int red = f.FontColor->findData(QVariant::fromValue<qlonglong>(RGB(255, 0, 0)));
    ASSERT_GE(red, 0);
    // The row is selected and the click handler then called directly, since the hidden list cannot
    // be clicked.
    f.FontColor->setCurrentIndex(red);
    f.FontColorClick(false);
    EXPECT_EQ(par->AGetColor(ZqAT_CharColor), RGB(255, 0, 0));

    // Only a Ctrl+click shows the attribute string.
    f.Memo1MouseDown(false);
    EXPECT_TRUE(f.Memo1->toPlainText().isEmpty());
    f.Memo1MouseDown(true);
    EXPECT_EQ(U(f.Memo1->toPlainText()), f.StyleAttributesText());
    EXPECT_NE(f.Memo1->toPlainText().indexOf(QStringLiteral("Courier New")), -1);
    f.btnOk->click();
  });
  EXPECT_TRUE(ok);
  TZqTextStyle* heading = Style(u"Heading");
  EXPECT_EQ(heading->AGetFontName(), u"Courier New");
  EXPECT_EQ(heading->AGetColor(ZqAT_CharColor), RGB(255, 0, 0));
  EXPECT_EQ(heading->AGetColor(ZqAT_CharBGColor), RGB(0, 0, 255));
}

// -------------------------------------------------- the format menu

TEST_F(OneStyle, TheParagraphDialogOfTheMenuWorksOnTheSample) {
  Dlg.SetStyleName(u"Heading");
  const bool ok = RunDlg(Dlg, [](TZqOneStyleDefinition& f) {
    EXPECT_FALSE(f.Tabstops1->isVisible());
    EXPECT_TRUE(f.ZqBulletDlg1->DontEditOutline);
    // Set by the inner dialog's handler. Without it the test could not tell a menu command that
    // opened nothing from one that did its work.
    bool shown = false;
    f.ZqParagraphPropDlg1->OnFormShown = [&](TZqParagraphProp& p) {
      shown = true;
      // The position in the list is not the stored value: entry 2 is written as alignment 1, which
      // is what the check after the run expects.
      p.cbxAlignment->setCurrentIndex(2);  // centred
      p.ButOK->click();
    };
    f.Numbers1Click(1);
    EXPECT_TRUE(shown);
    f.btnOk->click();
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(Attr(Style(u"Heading"), ZqAT_Alignment), 1);
  // The document's own paragraphs were not touched by the sub-dialog.
  EXPECT_EQ(Attr(Editor.FirstPar()->NextPar(), ZqAT_Alignment), -1);
}

TEST_F(OneStyle, TheBulletDialogOfTheMenuGivesTheStyleANumberingTheDocumentHas) {
  Dlg.SetStyleName(u"Heading");
  // Stays 0 when no tile qualifies, and the assertion after the run turns that into a failure.
  int32_t chosen = 0;
  const bool ok = RunDlg(Dlg, [&](TZqOneStyleDefinition& f) {
    bool shown = false;
    f.ZqBulletDlg1->OnFormShown = [&](TZqBulletDialog& b) {
      shown = true;
      // The inner dialog has to work on the form's sample editor and not on the document.
      EXPECT_EQ(b.fsEditBox, f.TemplateZq);
      // Takes the first tile that has a number style and sits on the first page. Its number is
      // noted before the click so that it can be compared with what arrives in the sample and in
      // the style.
      for (TZqBulletDialogBtn* tile : b.FAllOptions) {
        if (tile->NumberStyle == nullptr || tile->ActivePage != b.TabSheet1) continue;
        chosen = tile->NumberStyle->Number();
        tile->Click();
        break;
      }
      b.btnOk->click();
    };
    f.Numbers1Click(5);
    EXPECT_TRUE(shown);
    EXPECT_EQ(Attr(f.SourcePar(), ZqAT_NumberStyle), chosen);
    f.btnOk->click();
  });
  EXPECT_TRUE(ok);
  ASSERT_NE(chosen, 0);
  EXPECT_EQ(Attr(Style(u"Heading"), ZqAT_NumberStyle), chosen);
  // A number that only the sample editor knew would leave the style pointing at nothing, so it
  // must resolve in the document's own collection too.
  EXPECT_NE(Editor.NumberStyles()->GetStyle(chosen), nullptr);
}

// --------------------------------------------------- a style collection

// Answers the bullet style form once it is up.
void AnswerBulletStyle(const std::function<void(TZqBulletStyleDialog&)>& answer) {
  // The call that opens the form does not return until the form is closed, so the answer has to
  // come from a timer that the form's event loop keeps serving. The timer has no parent and
  // deletes itself once the form is found.
  auto* timer = new QTimer;
  timer->setInterval(5);
  // Captured by value, because this function has returned long before the timer fires.
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      auto* form = dynamic_cast<TZqBulletStyleDialog*>(TWinControl::FromWidget(w));
      if (form == nullptr) continue;
      // Stopped before the answer runs: the answer may process events, and another tick would
      // answer the same form twice.
      timer->stop();
      timer->deleteLater();
      answer(*form);
      return;
    }
  });
  timer->start();
}

TEST(OneStyleCollection, NumberingByStylesOpensTheBulletStyleFormOnTheSample) {
  TZqStyleCollection styles;
  // This switch changes what the numbering command opens: the bullet style form here, the bullet
  // dialog for an editor without it.
  styles.NumberingControlledByStyles = true;
  styles.Add(u"Heading");
  TZqOneStyleDlg dlg;
  dlg.SetStyleCollection(&styles);
  dlg.SetStyleName(u"Heading");
  const bool ok = RunDlg(dlg, [](TZqOneStyleDefinition& f) {
    bool answered = false;
    // Has to be armed before the menu command, which blocks until the form has been answered.
    AnswerBulletStyle([&](TZqBulletStyleDialog& b) {
      answered = true;
      b.SetStyle(zq_1);
      b.SetTextB(u"\u00BB");
      b.btnOK->click();
    });
    f.Numbers1Click(5);
    EXPECT_TRUE(answered);
    f.btnOk->click();
  });
  EXPECT_TRUE(ok);
  // Text attributes are stored as numbers that the props object turns back into strings. It is
  // declared before the style that uses it and so outlives it.
  TZqRTFProps props;
  TZqTextStyle written(&props);
  // A collection keeps its styles as name and value text. Reading that text into a real style
  // allows checks on attributes instead of on the wording of the lines.
  written.ASetAsINI(styles.Find(u"Heading")->Values(),
                    TZqStyleAsIniOptions{zqINI_CharAttr, zqINI_ParAttr, zqINI_Borders,
                                         zqINI_ParSpecial, zqINI_Tabstops},
                    nullptr);
  EXPECT_EQ(written.AGetDef(ZqAT_NumberMode, 0), ZqNumberStyleToMode(zq_1));
  int32_t text = 0;
  // The attribute holds a number and not the bullet text, so it is looked up in the props before
  // comparing.
  ASSERT_TRUE(written.AGet(ZqAT_NumberTEXTB, text));
  EXPECT_EQ(props.ANumberToString(text), u"\u00BB");
}

TEST(OneStyleCollection, EditsAFoundStyleAndAddsOneUnderANewName) {
  TZqStyleCollection styles;
  TZqParStyle* heading = styles.Add(u"Heading");
  // Same unit as in a document style, but written as text: "1600" is 16 points.
  heading->AddValue(u"CharFontSize", u"1600");
  heading->SetNextStyle(u"Body");
  styles.Add(u"Body");
  TZqOneStyleDlg dlg;
  TZqRichText editor{nullptr};
  dlg.SetEditBox(&editor);
  dlg.SetStyleCollection(&styles);
  // A dialog has one owner at a time: assigning a collection lets go of the editor set just
  // before.
  EXPECT_EQ(dlg.EditBox(), nullptr);
  dlg.SetStyleName(u"Heading");
  bool ok = RunDlg(dlg, [](TZqOneStyleDefinition& f) {
    EXPECT_EQ(U(f.SizeCombo->currentText()), u"16");
    EXPECT_EQ(U(f.NextSel->currentText()), u"Body");
    EXPECT_FALSE(f.NextSel->isEditable());
    EXPECT_EQ(f.NextSel->findText(QStringLiteral("Heading")) >= 0, true);
    f.SizeCombo->setEditText(QStringLiteral("10.5"));
    f.BasedOnSel->setCurrentText(QStringLiteral("Body"));
    f.btnOk->click();
  });
  EXPECT_TRUE(ok);
  // Read through the pointer taken before the run, so the style is edited in place and not
  // replaced.
  EXPECT_EQ(heading->GetValue(u"CharFontSize"), u"1050");
  EXPECT_EQ(heading->BasedOnStyle(), u"Body");
  EXPECT_EQ(heading->NextStyle(), u"Body");

  // A name the collection lacks: a new style once a name is typed.
  dlg.SetStyleName(u"Missing");
  ok = RunDlg(dlg, [](TZqOneStyleDefinition& f) {
    // An unknown name is not offered for reuse; the form falls back to the placeholder, and OK
    // waits for a real name.
    EXPECT_EQ(U(f.NameEdit->text()), u"<New Style>");
    EXPECT_FALSE(f.btnOk->isEnabled());
    Type(f.NameEdit, QStringLiteral("Quote"));
    f.btnOk->click();
  });
  EXPECT_TRUE(ok);
  EXPECT_NE(styles.Find(u"Quote"), nullptr);
  EXPECT_EQ(styles.Find(u"Missing"), nullptr);
  // Heading, Body and Quote: the unknown name added nothing.
  EXPECT_EQ(styles.StyleCount(), 3);

  // Renaming a style to the name of another rewrites that one: no second
  // style of the same name.
  dlg.SetStyleName(u"Quote");
  RunDlg(dlg, [](TZqOneStyleDefinition& f) {
    Type(f.NameEdit, QStringLiteral("Body"));
    f.SizeCombo->setEditText(QStringLiteral("9"));
    f.btnOk->click();
  });
  // The form was opened on "Quote" and OK was given "Body". The size goes to Body, 9 becoming 900,
  // while Quote remains, so the count is still 3.
  EXPECT_EQ(styles.StyleCount(), 3);
  EXPECT_EQ(styles.Find(u"Body")->GetValue(u"CharFontSize"), u"900");
  EXPECT_NE(styles.Find(u"Quote"), nullptr);
}

TEST(OneStyleCollection, AFreedCollectionIsForgotten) {
  TZqOneStyleDlg dlg;
  auto styles = std::make_unique<TZqStyleCollection>();
  dlg.SetStyleCollection(styles.get());
  // The dialog holds a plain pointer to a collection it does not own, so it must drop that pointer
  // when the collection is destroyed.
  styles.reset();
  EXPECT_EQ(dlg.StyleCollection(), nullptr);
  TZqRichText editor{nullptr};
  TZqStyleCollection other;
  dlg.SetStyleCollection(&other);
  dlg.SetEditBox(&editor);
  // The reverse of the owner rule for collections: assigning an editor lets go of the collection.
  EXPECT_EQ(dlg.StyleCollection(), nullptr);
  EXPECT_EQ(dlg.EditBox(), &editor);
}

// ------------------------------------------------ a free-standing definition

TEST(OneStyleDefinition, TheDefinitionComesBackWholeAndTakesTheChanges) {
  TZqOneStyleDlg dlg;
  // The dialog now works on its own list of settings, so neither an editor nor a collection is
  // assigned in this test.
  dlg.UseStyleDef = true;
  // One setting per entry, as name, colon and value. The quotes keep the blanks of the font name
  // inside the value.
  dlg.StyleDef().Add(u"CharFont:\"Times New Roman\"");
  dlg.StyleDef().Add(u"CharFontSize:1200");
  bool ok = RunDlg(dlg, [](TZqOneStyleDefinition& f) {
    // A free-standing definition has no name and no neighbours, so the name is locked, the style
    // lists are hidden and OK is enabled from the start.
    EXPECT_TRUE(f.NameEdit->isReadOnly());
    EXPECT_FALSE(f.NextSel->isVisible());
    EXPECT_FALSE(f.BasedOnSel->isVisible());
    EXPECT_FALSE(f.ckOverwriteParProps->isVisible());
    EXPECT_TRUE(f.btnOk->isEnabled());
    EXPECT_EQ(U(f.FontCombo->currentText()), u"Times New Roman");
    EXPECT_EQ(U(f.SizeCombo->currentText()), u"12");
    f.btnOk->click();
  });
  EXPECT_TRUE(ok);
  // Unchanged, the definition reads the same; a font name with blanks
  // stays one setting through the comma text.
  const UnicodeString comma = dlg.StyleDef().CommaText();
  TZqValueList copy;
  copy.SetCommaText(comma);
  EXPECT_EQ(copy.CommaText(), comma);
  ok = RunDlg(dlg, [](TZqOneStyleDefinition& f) {
    EXPECT_EQ(U(f.FontCombo->currentText()), u"Times New Roman");
    f.SizeCombo->setEditText(QStringLiteral("14"));
    f.btnOk->click();
  });
  EXPECT_TRUE(ok);
  bool sawFont = false, sawSize = false;
  // Searches all entries for the values, so the test does not depend on their order or exact form.
  for (int32_t i = 0; i < dlg.StyleDef().Count(); ++i) {
    const UnicodeString s = dlg.StyleDef().Strings(i);
    sawFont = sawFont || s.find(u"Times New Roman") != UnicodeString::npos;
    sawSize = sawSize || s.find(u"1400") != UnicodeString::npos;
  }
  EXPECT_TRUE(sawFont);
  EXPECT_TRUE(sawSize);

  // Cancel leaves it alone.
  const UnicodeString kept = dlg.StyleDef().CommaText();
  ok = RunDlg(dlg, [](TZqOneStyleDefinition& f) {
    f.SizeCombo->setEditText(QStringLiteral("30"));
    f.btnCancel->click();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(dlg.StyleDef().CommaText(), kept);
}

// ------------------------------------------------ nothing to edit

TEST(OneStyleRun, WithoutAnOwnerTheRunRaisesAndLeavesNoForm) {
  TZqOneStyleDlg dlg;
  EXPECT_EQ(dlg.ImplementsID(), 8);
  bool shown = false;
  dlg.OnFormShown = [&](TZqOneStyleDefinition&) { shown = true; };
  // Both ways in must fail alike. The second round uses the same dialog and so also shows that the
  // first failure left nothing behind.
  for (bool createNew : {false, true}) {
    SCOPED_TRACE(createNew);
    try {
      if (createNew) {
        dlg.CreateNewStyleDlg();
      } else {
        dlg.Execute();
      }
      // Reached only when the call returns normally, which is the failure here.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u"Please assign EditBox");
    }
    EXPECT_EQ(dlg.dia, nullptr);
    // The flag has to be taken back although the run ended by an exception; otherwise the next
    // Execute would act as a run for a new style.
    EXPECT_FALSE(dlg.FCreateNew);
  }
  // Gives a form shown through a queued message the chance to appear before the flag is checked.
  Pump();
  EXPECT_FALSE(shown);
}

TEST(OneStyleRun, BuildingOnlyShowsNothing) {
  TZqOneStyleDlg dlg;
  TZqRichText editor{nullptr};
  ASSERT_NE(editor.RTFData(), nullptr);
  dlg.SetEditBox(&editor);
  bool shown = false;
  dlg.OnFormShown = [&](TZqOneStyleDefinition&) { shown = true; };
  // Builds the form and frees it again without running it, so the handler for a shown form must
  // stay silent.
  dlg._CreateFormAndFree();
  Pump();
  EXPECT_FALSE(shown);
  EXPECT_EQ(dlg.dia, nullptr);
}

// ------------------------------------------------------------ languages

TEST(OneStyleLanguage, TheFormAndTheNewStyleNameFollowTheLanguage) {
  const controls_test::TSavedTexts saved;
  struct Case {
    const char16_t* language;
    const char* caption;
    const char* numbers;
    const char* none;
    const char* newName;
  };
  const Case cases[] = {
      {u"EN", "Modify Style", "Bullets and Numbering", "None", "<New Style>"},
      {u"DE", "Formatvorlage ändern", "Aufzählungen und Nummerierung", "Keine", "<Neues Format>"},
      {u"FR", "Modifier le style", "Puces et numérotation", "Aucun", "<Nouveau style>"},
      {u"ES", "Modificar estilo", "Viñetas y numeración", "Ninguno", "<Nuevo estilo>"},
  };
  TZqLanguageControl language;
  language.LoadBuiltInData();
  // The global interface keeps the address of the local language control, so it has to be reset
  // before that control goes out of scope at the end of the test.
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  ZqLocalizeDialogsOnCreate = true;
  TZqRichText editor{nullptr};
  ASSERT_NE(editor.RTFData(), nullptr);
  TZqOneStyleDlg dlg;
  dlg.SetEditBox(&editor);
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
    language.SetGlobalLanguage(c.language);
    // Reloads the global texts after the language change; the form built by the next run takes its
    // captions and the placeholder name from them.
    ZqLocalizeAllStrings();
    RunDlg(
        dlg,
        [&](TZqOneStyleDefinition& f) {
          // Compared as UTF-8 byte strings, so the accented literals above require this source to
          // be saved and compiled as UTF-8.
          EXPECT_EQ(Q(f.Caption()).toStdString(), c.caption);
          EXPECT_EQ(f.Numbers1->text().toStdString(), c.numbers);
          EXPECT_EQ(f.LevelSel->itemText(0).toStdString(), c.none);
          EXPECT_EQ(f.NameEdit->text().toStdString(), c.newName);
          EXPECT_FALSE(f.btnOk->isEnabled());
          Type(f.NameEdit, QStringLiteral("x"));
          EXPECT_TRUE(f.btnOk->isEnabled());
          // The placeholder of the current language must be refused like the English one, so the
          // check cannot rest on a fixed text.
          Type(f.NameEdit, QString::fromUtf8(c.newName));
          EXPECT_FALSE(f.btnOk->isEnabled());
          f.btnCancel->click();
        },
        [&] { return dlg.CreateNewStyleDlg(); });
  }
  // Undoes the two global settings so that tests running later in the same process do not see
  // them.
  ZqLangInterface.reset();
  ZqLocalizeDialogsOnCreate = false;
}

}  // namespace one_style_dialog_test
