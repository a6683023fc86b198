// The bullet style dialog over a paragraph style: what it shows of the
// style's numbering codes, what OK writes back (and what Cancel keeps),
// sizes typed into the size box, the character set of symbol fonts, the
// bullet filled in for the bullet kinds, kinds the list does not offer and
// the colour dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <map>
#include <string>

#include "controls/ZqBulletStyleDlg.h"
#include "controls/ZqSymbolDlg.h"
#include "tests/controls/symbol_picker_support.h"
#include "controls/ZqValueEdit.h"
#include "platform/graphics/colors.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"

namespace bullet_style_dialog_test {

// Every code of the style from 1 to 255 with its value.
std::map<int32_t, int32_t> Codes(TZqTextStyle& style) {
  // A code the style does not hold gets no entry, so comparing two of these maps catches added and
  // removed codes as well as changed values.
  std::map<int32_t, int32_t> result;
  int32_t value = 0;
  for (int32_t code = 1; code < 256; ++code) {
    if (style.AGet(code, value)) result[code] = value;
  }
  return result;
}

// Fixture with one style and its properties. A test sets codes, hands Run a step that works on the
// open form, then reads the codes back. EditStyleNums gives true after OK and false after Cancel.
class BulletStyleDialog : public ::testing::Test {
protected:
  // Stays declared before style, which is built with its address: members are constructed in this
  // order and destroyed in reverse, so props outlives the style. Texts and font names are stored
  // in the style as numbers that props hands out and resolves.
  TZqRTFProps props;
  TZqTextStyle style{&props};

  // Read when the fixture is constructed, before SetUp changes the global unit. With inches set, a
  // typed 0.5 means 720 twips whatever unit was the default.
  uint8_t SavedUnit = ZqDefaultMeasureUnit;
  void SetUp() override { ZqDefaultMeasureUnit = ZqUnitInch; }
  void TearDown() override {
    // The driver outlives a single test and may capture that test's locals by reference, so it
    // must not stay set.
    TZqNumberColorDialog::Driver = nullptr;
    ZqDefaultMeasureUnit = SavedUnit;
  }

  int32_t Text(const UnicodeString& text) { return props.AStringToNumber(text); }
  UnicodeString TextOf(int32_t code) {
    int32_t value = 0;
    // The marker keeps a missing code apart from one that holds an empty text.
    return style.AGet(code, value) ? props.ANumberToString(value) : u"<absent>";
  }

  // Runs the dialog over the style; step works on the open form and
  // answers whether to press OK (else Cancel).
  bool Run(const std::function<bool(TZqBulletStyleDialog&)>& step, bool* answered = nullptr) {
    auto form = TZqLocalizeForm::Create<TZqBulletStyleDialog>(nullptr);
    bool ran = false;
    // The step runs inside EditStyleNums, while the form is showing, and the click ends that call.
    // The locals captured by reference are therefore still alive.
    form->OnFormShown = [&](TZqBulletStyleDialog& f) {
      ran = true;
      const bool ok = step(f);
      (ok ? f.btnOK : f.btnCancel)->click();
    };
    const bool result = form->EditStyleNums(&style);
    if (answered != nullptr) *answered = ran;
    // The step holds most of a test's expectations. If the form did not show they would be skipped
    // silently, so that counts as a failure here.
    EXPECT_TRUE(ran) << "the form never showed";
    return result;
  }
};

TEST_F(BulletStyleDialog, ABulletStyleOpensOnItsKindAndKeepsItsCodes) {
  // The stored mode is not the list position: mode 24 is entry 1 of the list.
  style.ASet(ZqAT_NumberMode, 24);
  style.ASet(ZqAT_NumberTEXTB, Text(u"\u2022"));
  // 363 twips show as 0.25 in or 0.64 cm: OK without a change keeps them.
  style.ASet(ZqAT_NumberINDENT, 363);
  style.ASet(ZqAT_NumberFLAGS, ZqNumberFlagUsePrev);
  // Sizes are stored in hundredths of a point, so 1050 is shown as 10.5.
  style.ASet(ZqAT_NumberFONTSIZE, 1050);
  style.ASetColor(ZqAT_NumberFONTColor, RGB(255, 0, 0));
  style.ASet(ZqAT_IndentLeft, 720);
  const auto before = Codes(style);

  EXPECT_TRUE(Run([](TZqBulletStyleDialog& f) {
    EXPECT_EQ(f.Style(), 1);
    EXPECT_EQ(f.SelectType->currentText(), QStringLiteral("*"));
    EXPECT_EQ(f.TextB(), u"\u2022");
    EXPECT_EQ(f.TextA(), u"");
    EXPECT_TRUE(f.UsePrev());
    EXPECT_EQ(f.Indent(), 363);
    // A size with decimals shows them.
    EXPECT_EQ(f.cbxFontSize->currentText(), QStringLiteral("10.5"));
    EXPECT_EQ(f.FontColor(), RGB(255, 0, 0));
    return true;
  }));
  // Converting the shown 0.25 in back would give 0.25 * 1440 = 360 twips instead of 363, and the
  // maps would differ.
  EXPECT_EQ(Codes(style), before);
}

TEST_F(BulletStyleDialog, TheKindNoneRemovesEveryNumberingCode) {
  // Fills the whole range of numbering codes, including those the form has no control for, so that
  // a code left behind shows up. The left indent is set as well to prove that the removal stops at
  // numbering.
  for (int32_t code = ZqAT_NumberMode; code <= ZqAT_Number_RES3; ++code) style.ASet(code, 3);
  style.ASet(ZqAT_IndentLeft, 720);
  EXPECT_TRUE(Run([](TZqBulletStyleDialog& f) {
    f.SetStyle(0);
    return true;
  }));
  EXPECT_EQ(Codes(style), (std::map<int32_t, int32_t>{{ZqAT_IndentLeft, 720}}));
}

TEST_F(BulletStyleDialog, OkWritesWhatTheFormShowsAndKeepsWhatItDoesNotShow) {
  style.ASet(ZqAT_NumberMode, 24);
  style.ASet(ZqAT_NumberTEXT, Text(u"x"));
  style.ASet(ZqAT_Number_STARTAT, 5);
  style.ASet(ZqAT_Number_SPACE, 144);
  style.ASet(ZqAT_NumberFLAGS, ZqNumberFlagUsePrev | ZqNumberFlagSkipNumber);
  EXPECT_TRUE(Run([](TZqBulletStyleDialog& f) {
    f.SetStyle(zq_lg_i);
    // The step calls the handler for a change of kind itself, after setting the kind from code.
    f.SelectTypeChange();
    f.SetTextB(u"(");
    f.SetTextA(u")");
    f.SetFontName(u"DejaVu Serif");
    f.EditIndent->setFocus();
    // Selecting everything first makes the typed text replace what the box shows instead of adding
    // to it.
    f.EditIndent->selectAll();
    QTest::keyClicks(f.EditIndent, QStringLiteral("0.5"));
    f.SetUsePrev(false);
    return true;
  }));
  // Not const, because operator[] inserts a 0 for a missing code. The absence checks below use
  // count, on codes that have not been read with [] before.
  auto codes = Codes(style);
  EXPECT_EQ(codes[ZqAT_NumberMode], 2);
  EXPECT_EQ(TextOf(ZqAT_NumberTEXTB), u"(");
  EXPECT_EQ(TextOf(ZqAT_NumberTEXTA), u")");
  EXPECT_EQ(props.GetFontName(codes[ZqAT_NumberFONT]), u"DejaVu Serif");
  // 0.5 in * 1440 = 720 twips.
  EXPECT_EQ(codes[ZqAT_NumberINDENT], 720);
  // The pattern gave way to the texts; start, distance and the other flag
  // bits stay.
  EXPECT_FALSE(codes.count(ZqAT_NumberTEXT));
  EXPECT_EQ(codes[ZqAT_Number_STARTAT], 5);
  EXPECT_EQ(codes[ZqAT_Number_SPACE], 144);
  // Both flags were set at the start; clearing the box for the previous text takes out its own bit
  // only.
  EXPECT_EQ(codes[ZqAT_NumberFLAGS], ZqNumberFlagSkipNumber);
  // The style had no size or colour and the step set none, so OK must leave these codes absent
  // instead of writing a default.
  EXPECT_FALSE(codes.count(ZqAT_NumberFONTSIZE));
  EXPECT_FALSE(codes.count(ZqAT_NumberFONTColor));
}

TEST_F(BulletStyleDialog, CancelLeavesTheStyleAlone) {
  style.ASet(ZqAT_NumberMode, 1);
  style.ASet(ZqAT_NumberTEXTA, Text(u"."));
  const auto before = Codes(style);
  // With OK, the kind none alone would strip the numbering codes, so any write on Cancel would
  // show in the comparison.
  EXPECT_FALSE(Run([](TZqBulletStyleDialog& f) {
    f.SetStyle(0);
    f.SetTextA(u"");
    QTest::keyClicks(f.cbxFontSize->lineEdit(), QStringLiteral("14"));
    return false;
  }));
  EXPECT_EQ(Codes(style), before);
}

// A size is what the box's text says, whether or not an entry was picked.
TEST_F(BulletStyleDialog, ATypedSizeIsWritten) {
  // Points times 100, rounded: 12.345 gives 1234.5 and is stored as 1235. A comma works as the
  // decimal sign and blanks around the number are ignored. Text that is no number, zero, negative
  // or far too large gives no size.
  const struct {
    const char* typed;
    int32_t written;  // 0: no size
  } cases[] = {{"13", 1300},     {"10.5", 1050}, {"10,5", 1050}, {" 9 ", 900},
               {"12.345", 1235}, {"", 0},        {"abc", 0},     {"0", 0},
               {"-4", 0},        {"1.2.3", 0},   {"99999999", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Starts each case without a size, so the box does not open with the previous one and the
    // typed keys are its whole text.
    style.AClear();
    style.ASet(ZqAT_NumberMode, 1);
    EXPECT_TRUE(Run([&](TZqBulletStyleDialog& f) {
      f.cbxFontSize->setFocus();
      QTest::keyClicks(f.cbxFontSize->lineEdit(), QString::fromUtf8(c.typed));
      // Opening and closing the list without a choice keeps the text.
      f.cbxFontSize->showPopup();
      f.cbxFontSize->hidePopup();
      return true;
    }));
    EXPECT_EQ(style.AGetDef(ZqAT_NumberFONTSIZE, 0), c.written);
  }
}

TEST_F(BulletStyleDialog, APickedSizeIsWritten) {
  style.ASet(ZqAT_NumberMode, 1);
  EXPECT_TRUE(Run([](TZqBulletStyleDialog& f) {
    // findText gives -1 if the list has no such entry; the size check on the next line would then
    // fail.
    f.cbxFontSize->setCurrentIndex(f.cbxFontSize->findText(QStringLiteral("18")));
    EXPECT_DOUBLE_EQ(f.FontSize(), 18.0);
    return true;
  }));
  EXPECT_EQ(style.AGetDef(ZqAT_NumberFONTSIZE, 0), 1800);
}

// The whole name must match, ignoring case: "WINGDINGS 3" gets 2, while the near misses "Wingding"
// and "Symbols" get 1.
TEST(NumberFontCharset, SymbolFontsTakeTheSymbolSet) {
  const struct {
    const char16_t* font;
    int32_t charset;
  } cases[] = {{u"Symbol", 2},      {u"symbol", 2},   {u"Wingdings", 2}, {u"Wingdings 2", 2},
               {u"WINGDINGS 3", 2}, {u"Webdings", 2}, {u"Wingding", 1},  {u"Symbols", 1},
               {u"DejaVu Sans", 1}, {u"", 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(ZqNumberFontCharset(c.font), c.charset) << QString::fromUtf16(c.font).toStdString();
  }
}

TEST_F(BulletStyleDialog, ASymbolFontSwitchesTheEditsToTheSymbolSet) {
  style.ASet(ZqAT_NumberMode, 24);
  EXPECT_TRUE(Run([](TZqBulletStyleDialog& f) {
    EXPECT_EQ(f.EditCharset(), 1);
    // An editable combo box completes text inline while it is typed. Without a completer the box
    // holds exactly the typed keys, whatever fonts are installed.
    f.SelectFont->setCompleter(nullptr);
    f.SelectFont->setFocus();
    f.SelectFont->lineEdit()->selectAll();
    QTest::keyClicks(f.SelectFont->lineEdit(), QStringLiteral("Wingdings 2"));
    EXPECT_EQ(f.EditCharset(), 2);
    EXPECT_EQ(f.EditTextB->property("charset").toInt(), 2);
    EXPECT_EQ(f.EditTextA->font().family(), QStringLiteral("Wingdings 2"));
    // Choosing the first list entry must bring the ordinary set back, so the switch works in both
    // directions. The symbol font is then typed again so that OK has it to write.
    f.SelectFont->setCurrentIndex(0);
    EXPECT_EQ(f.EditCharset(), 1);
    f.SelectFont->lineEdit()->selectAll();
    QTest::keyClicks(f.SelectFont->lineEdit(), QStringLiteral("Wingdings 2"));
    return true;
  }));
  // The font need not be on this machine to be the style's.
  EXPECT_EQ(props.GetFontName(style.AGetDef(ZqAT_NumberFONT, -1)), u"Wingdings 2");
}

TEST_F(BulletStyleDialog, AFontThisMachineLacksStaysTheStylesFont) {
  style.ASet(ZqAT_NumberMode, 24);
  style.ASet(ZqAT_NumberFONT, props.AddFontName(u"Wingdings"));
  style.ASet(ZqAT_NumberTEXTB, Text(u"l"));
  EXPECT_TRUE(Run([](TZqBulletStyleDialog& f) {
    // The name comes from the style and is shown even if the font list lacks it; otherwise OK
    // would replace the style's font with another.
    EXPECT_EQ(f.FontName(), u"Wingdings");
    EXPECT_EQ(f.EditCharset(), 2);
    return true;
  }));
  EXPECT_EQ(props.GetFontName(style.AGetDef(ZqAT_NumberFONT, -1)), u"Wingdings");
}

TEST_F(BulletStyleDialog, TheBulletKindsFillInABulletWhereThereIsNoText) {
  const struct {
    int kind;
    const char16_t* textBefore;
    const char16_t* shown;
  } cases[] = {{zq_bullet, u"", u"\u2022"},
               {zq_circle, u"", u"\u2022"},
               {zq_bullet, u"-", u"-"},
               {zq_1, u"", u""},
               {zq_none, u"", u""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    style.AClear();
    style.ASet(ZqAT_NumberMode, 1);
    // An empty text is left out of the style altogether, so these cases open with no text code.
    if (*c.textBefore != 0) style.ASet(ZqAT_NumberTEXTB, Text(c.textBefore));
    Run([&](TZqBulletStyleDialog& f) {
      f.SelectType->setCurrentIndex(c.kind);
      // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
      // sent by hand. The bullet is filled in only where the text is empty: "-" stays.
      emit f.SelectType->activated(c.kind);
      EXPECT_EQ(f.TextB(), c.shown);
      return false;
    });
  }
}

// The list offers eight kinds; a style of another kind opens without a
// selection and keeps its kind unless the user picks one.
TEST_F(BulletStyleDialog, AKindTheListDoesNotOfferStays) {
  for (const int32_t mode : {6, 7, 8, 15, 16, 23}) {
    SCOPED_TRACE(mode);
    style.AClear();
    style.ASet(ZqAT_NumberMode, mode);
    style.ASet(ZqAT_NumberTEXTA, Text(u")"));
    EXPECT_TRUE(Run([](TZqBulletStyleDialog& f) {
      // No selection is -1, which differs from 0, the kind none. OK with -1 keeps the stored mode
      // but still writes the other edits, here the new text.
      EXPECT_EQ(f.Style(), -1);
      f.SetTextA(u"]");
      return true;
    }));
    EXPECT_EQ(style.AGetDef(ZqAT_NumberMode, 0), mode);
    EXPECT_EQ(TextOf(ZqAT_NumberTEXTA), u"]");
  }
  // Picking a kind writes that kind.
  EXPECT_TRUE(Run([](TZqBulletStyleDialog& f) {
    // The style still has mode 23 from the last round, so this form also opens without a
    // selection; picking a kind replaces the mode with 5.
    f.SetStyle(zq_a);
    return true;
  }));
  EXPECT_EQ(style.AGetDef(ZqAT_NumberMode, 0), 5);
  // Values without a kind show the kind none.
  for (const int32_t mode : {9, 14, 17, 20, 25, -1}) {
    style.ASet(ZqAT_NumberMode, mode);
    Run([](TZqBulletStyleDialog& f) {
      EXPECT_EQ(f.Style(), 0);
      // Cancelled, because OK on the kind none would remove the numbering codes.
      return false;
    });
  }
}

TEST_F(BulletStyleDialog, TheColourDialogColoursBothTextsAndOkWritesTheColour) {
  style.ASet(ZqAT_NumberMode, 1);
  TColor offered = -1;
  // Answers in place of the colour dialog: color brings in the current colour and takes the chosen
  // one out, and the result says whether the choice counts.
  TZqNumberColorDialog::Driver = [&](TColor& color) {
    offered = color;
    color = RGB(0, 128, 0);
    return true;
  };
  EXPECT_TRUE(Run([](TZqBulletStyleDialog& f) {
    f.btnSelectFont->click();
    EXPECT_EQ(f.FontColor(), RGB(0, 128, 0));
    EXPECT_EQ(f.EditTextA->palette().color(QPalette::Text), QColor(0, 128, 0));
    EXPECT_EQ(f.EditTextB->palette().color(QPalette::Text), QColor(0, 128, 0));
    return true;
  }));
  // A style without a colour offers clNone to the dialog.
  EXPECT_EQ(offered, clNone);
  EXPECT_EQ(style.AGetColor(ZqAT_NumberFONTColor), RGB(0, 128, 0));

  // A refused choice changes nothing.
  TZqNumberColorDialog::Driver = [](TColor& color) {
    // Changes the colour and still refuses, which shows that the form goes by the result and not
    // by what was left in the variable.
    color = RGB(0, 0, 255);
    return false;
  };
  EXPECT_TRUE(Run([](TZqBulletStyleDialog& f) {
    f.btnSelectFont->click();
    EXPECT_EQ(f.FontColor(), RGB(0, 128, 0));
    return true;
  }));
  EXPECT_EQ(style.AGetColor(ZqAT_NumberFONTColor), RGB(0, 128, 0));
}

TEST_F(BulletStyleDialog, TheSymbolPickerGivesTheTextBeforeAndItsFont) {
  style.ASet(ZqAT_NumberMode, 24);
  style.ASet(ZqAT_NumberTEXTB, Text(u"-"));
  style.ASet(ZqAT_NumberFONT, props.AddFontName(u"DejaVu Sans"));
  EXPECT_TRUE(Run([](TZqBulletStyleDialog& f) {
    // Cancelled: nothing changes.
    controls_test::AnswerSymbolPicker([](TZqSymbolDialogEx& picker) {
      // The character is changed before the picker is cancelled, so the form must ignore the
      // picker's fields unless the answer is true.
      picker.FCharacter = u'x';
      return false;
    });
    f.btnSelectSymbol->click();
    EXPECT_EQ(f.TextB(), u"-");
    EXPECT_EQ(f.FontName(), u"DejaVu Sans");
    UnicodeString startFont;
    char16_t startChar = 0;
    controls_test::AnswerSymbolPicker([&](TZqSymbolDialogEx& picker) {
      // The starting values have to be read before the lines below overwrite them with the choice.
      startFont = picker.FFontName;
      startChar = picker.FCharacter;
      picker.FCharacter = 0x2666;
      picker.FFontName = u"DejaVu Serif";
      return true;
    });
    f.btnSelectSymbol->click();
    EXPECT_EQ(startFont, u"DejaVu Sans");
    // The picker starts on the form's font but not on its text: the text is "-", the starting
    // character is '1'.
    EXPECT_EQ(startChar, u'1');
    EXPECT_EQ(f.TextB(), u"\u2666");
    EXPECT_EQ(f.FontName(), u"DejaVu Serif");
    EXPECT_EQ(f.EditTextB->font().family(), QStringLiteral("DejaVu Serif"));
    return true;
  }));
  EXPECT_EQ(TextOf(ZqAT_NumberTEXTB), u"\u2666");
  EXPECT_EQ(props.GetFontName(style.AGetDef(ZqAT_NumberFONT, -1)), u"DejaVu Serif");
}

TEST_F(BulletStyleDialog, AFormCanBeFreedWhileItShows) {
  auto form = TZqLocalizeForm::Create<TZqBulletStyleDialog>(nullptr);
  // Shown directly instead of through EditStyleNums, so the test can destroy the form while it is
  // visible and its font list is open. Reaching the end without a crash is the whole check.
  form->Widget()->show();
  form->SelectFont->showPopup();
  form.reset();
  SUCCEED();
}

}  // namespace bullet_style_dialog_test
