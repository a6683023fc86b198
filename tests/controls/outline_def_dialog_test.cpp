// The numbering definition dialog over an outline group and over a simple
// numbering style: the patterns it builds from the stored codes, the legal
// pattern, the samples, sizes typed or picked (also on close-up), the kind
// list, inserting level placeholders, and what reaches the styles (only
// ApplyStyles writes).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "controls/ZqLngCtr.h"
#include "controls/ZqOutlineDefDlg.h"
#include "controls/ZqSymbolDlg.h"
#include "tests/controls/symbol_picker_support.h"
#include "controls/ZqValueEdit.h"
#include "platform/graphics/colors.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"

namespace outline_def_dialog_test {

// Takes a snapshot of a style as a map from code to value for codes 1 to 255. A code the style
// does not hold gets no entry, so comparing two snapshots notices an added or removed attribute as
// well as a changed value.
std::map<int32_t, int32_t> Codes(TZqTextStyle* style) {
  std::map<int32_t, int32_t> result;
  int32_t value = 0;
  for (int32_t code = 1; code < 256; ++code) {
    if (style->AGet(code, value)) result[code] = value;
  }
  return result;
}

// Each test starts from one outline group of nine levels, every level with mode 1 and no texts of
// its own. Tests store attributes through Store() before opening the form, because the form works
// on copies of the levels from then on.
class OutlineDefDialog : public ::testing::Test {
protected:
  TZqRTFProps props;
  // Bound to the collection inside props, so it has to be declared after props: members are
  // initialised in the order of their declaration.
  TZqRTFNumberStyleCollection& numbering = *props.NumberStyles();
  static constexpr int32_t kGroup = 7;
  TZqRTFNumberingStyle* levels[9] = {};

  void SetUp() override {
    numbering.ClearStyles();
    for (int level = 1; level <= 9; ++level) {
      levels[level - 1] = numbering.AddOutlineStyle(kGroup, level);
      Store(level)->ASet(ZqAT_NumberMode, 1);
    }
  }
  // The driver is static and would otherwise answer the colour dialog in later tests too.
  void TearDown() override { TZqNumberColorDialog::Driver = nullptr; }

  // Levels count from 1 as in the dialog, while the array counts from 0.
  TZqTextStyle* Store(int level) { return levels[level - 1]->GetTextStyle(); }
  // Attributes hold 32-bit numbers, so a text is stored as the number props gives it. The number
  // has a meaning only together with the same props.
  int32_t Text(const UnicodeString& text) { return props.AStringToNumber(text); }

  // A form over the group (or over a simple style), loaded and shown as
  // the caller does, without a modal loop.
  std::unique_ptr<TZqOutlineDefDlg> Open(int32_t group, int32_t styleId = -1) {
    auto form = TZqLocalizeForm::Create<TZqOutlineDefDlg>(nullptr);
    // The collection and the group or style id have to be set before Init. A caller passes either
    // a group, leaving styleId at -1, or group 0 with the id of a simple style.
    form->NumStyles = &numbering;
    form->OutlineGroup = group;
    form->NumberStyleId = styleId;
    form->Init();
    form->FormShow();
    // Typed font names are taken as typed.
    form->SelectFont->setCompleter(nullptr);
    return form;
  }

  // Replaces the text by key presses, which Qt reports as user edits, unlike setText. Typing
  // replaces the selection; an empty text would send no key at all, so the selection is removed
  // with Delete instead.
  void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(edit, Qt::Key_Delete);
    } else {
      QTest::keyClicks(edit, text);
    }
  }
};

// Without a stored pattern the result is the text before, the level's placeholder and the text
// after, so level 3 with "Chapter " and ":" gives "Chapter {3}:". Modes 7, 19 and 24 leave the
// placeholder out; a missing mode keeps it. A stored pattern wins over both texts, and its
// characters 0, 1 and 2 stand for levels 1, 2 and 3.
TEST_F(OutlineDefDialog, PatternsComeFromTheStoredTexts) {
  TZqTextStyle store(&props);
  const struct {
    int32_t mode;  // 0: absent
    const char16_t* before;
    const char16_t* after;
    std::u16string pattern;  // stored NumberTEXT; empty: absent
    int level;
    const char16_t* expected;
  } cases[] = {
      {1, u"Chapter ", u":", u"", 3, u"Chapter {3}:"},
      {0, u"", u")", u"", 1, u"{1})"},
      {24, u"\u2022", u"", u"", 2, u"\u2022"},
      {19, u"o", u" ", u"", 2, u"o "},
      {7, u"-", u"-", u"", 4, u"--"},
      {1, u"x", u"y", std::u16string{u'\0', u'.', u'\1', u'.'}, 2, u"{1}.{2}."},
      {2, u"", u"", std::u16string{u'(', u'\2', u')'}, 3, u"({3})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // One store serves all cases, so it is emptied first; an attribute left from the case before
    // would change the pattern.
    store.AClear();
    if (c.mode != 0) store.ASet(ZqAT_NumberMode, c.mode);
    if (*c.before != 0) store.ASet(ZqAT_NumberTEXTB, Text(c.before));
    if (*c.after != 0) store.ASet(ZqAT_NumberTEXTA, Text(c.after));
    // The pattern can contain character 0, so the cases build it from a character list. A plain
    // literal would end at the first zero.
    if (!c.pattern.empty()) store.ASet(ZqAT_NumberTEXT, Text(UnicodeString(c.pattern)));
    EXPECT_EQ(TZqOutlineDefDlg::BuildNumberText(&store, c.level), c.expected);
  }
}

TEST_F(OutlineDefDialog, AGroupOpensOnLevelOneWithEveryLevelsPattern) {
  Store(3)->ASet(ZqAT_NumberTEXTB, Text(u"["));
  Store(3)->ASet(ZqAT_NumberTEXTA, Text(u"]"));
  auto form = Open(kGroup);
  EXPECT_TRUE(form->rbOutlineList->isChecked());
  EXPECT_TRUE(form->rbOutlineList->isEnabled());
  EXPECT_FALSE(form->rbSimpleList->isEnabled());
  EXPECT_FALSE(form->rgLevel->isHidden());
  EXPECT_EQ(form->rgLevelItemIndex(), 1);
  EXPECT_EQ(form->edNumberText->text(), QStringLiteral("{1}"));
  // Level 3 has not been selected yet, so its pattern must have been built when the form was
  // loaded.
  EXPECT_EQ(form->Level(3).Pattern, u"[{3}]");
  form->Level(3).Button->click();
  EXPECT_EQ(form->rgLevelItemIndex(), 3);
  EXPECT_EQ(form->edNumberText->text(), QStringLiteral("[{3}]"));
  // Mode 1 is the fourth entry of the kind list, hence index 3.
  EXPECT_EQ(form->SelectType->currentIndex(), 3);
}

TEST_F(OutlineDefDialog, LegalNumberingShowsTheHigherLevels) {
  auto form = Open(kGroup);
  form->SetrgLevelItemIndex(3);
  form->chLegalNumbering->click();
  EXPECT_EQ(form->edNumberText->text(), QStringLiteral("{1}.{2}.{3}."));
  EXPECT_EQ(form->Level(3).Pattern, u"{1}.{2}.{3}.");
  form->chLegalNumbering->click();
  // Unchecking does not bring back the pattern from before the first click, "{3}". It leaves the
  // level's own placeholder with the dot the legal form ends in.
  EXPECT_EQ(form->Level(3).Pattern, u"{3}.");
  // A level switch unchecks the box without touching the patterns.
  form->chLegalNumbering->click();
  form->SetrgLevelItemIndex(2);
  EXPECT_FALSE(form->chLegalNumbering->isChecked());
  EXPECT_EQ(form->Level(3).Pattern, u"{1}.{2}.{3}.");
  EXPECT_EQ(form->Level(2).Pattern, u"{2}");
}

// A placeholder is replaced by the start number of the level it names, written in that level's
// mode. Level 1 has mode 2 and starts at 5, giving "V"; level 2 has no start number and gives "1";
// level 3 has no mode and shows a plain 3; level 4 with mode 5 gives "a".
TEST_F(OutlineDefDialog, SamplesFillInEveryLevelsStartNumber) {
  Store(1)->ASet(ZqAT_NumberMode, 2);
  Store(1)->ASet(ZqAT_Number_STARTAT, 5);
  Store(2)->ASet(ZqAT_NumberMode, 1);
  Store(3)->ADel(ZqAT_NumberMode);
  Store(3)->ASet(ZqAT_Number_STARTAT, 3);
  Store(4)->ASet(ZqAT_NumberMode, 5);
  auto form = Open(kGroup);
  form->SetrgLevelItemIndex(2);
  TypeInto(form->edNumberText, QStringLiteral("{1}.{2}"));
  EXPECT_EQ(form->LevelSampleText(2), u"V.1");
  form->Level(4).Pattern = u"{4}) {3}{3}";
  // "{4}) {3}{3}" becomes "a) 33": a level may appear twice and in any order.
  EXPECT_EQ(form->LevelSampleText(4), u"a) 33");
  EXPECT_EQ(form->LevelSampleText(1), u"V");

  // The sample is painted into the level's box.
  QImage blank(200, 30, QImage::Format_RGB32);
  blank.fill(Qt::white);
  QImage painted = blank;
  {
    // The painter lives in a block of its own so that painting has ended before the image is
    // compared. The two images share their pixels until painting begins, when Qt gives the painted
    // one its own copy.
    QPainter painter(&painted);
    form->PaintLevel(painter, 2, painted.width(), painted.height());
  }
  EXPECT_NE(painted, blank);
}

// Sizes: what the box's text says, with decimals; the shown size stays
// when the list opens and closes.
TEST_F(OutlineDefDialog, SizesAreReadFromTheBoxsText) {
  Store(1)->ASet(ZqAT_CharFontSize, 1200);
  auto form = Open(kGroup);
  // The form's own copy of level 1, not the style in the collection. The edits below are checked
  // here until ApplyStyles is called.
  TZqTextStyle* store = form->Level(1).Store.get();
  EXPECT_EQ(form->cbxFontSize->currentText(), QStringLiteral("12.00"));
  // Opening and closing the list without a choice must not store the nearest list entry or drop
  // the decimals.
  form->cbxFontSize->showPopup();
  form->cbxFontSize->hidePopup();
  EXPECT_EQ(store->AGetDef(ZqAT_CharFontSize, 0), 1200);

  const struct {
    const char* typed;
    int32_t size;  // 0: deleted
  } cases[] = {{"10.5", 1050}, {"13", 1300}, {"12.00", 1200}, {"", 0},
               {"abc", 0},     {"0", 0},     {"7,25", 725}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Sizes are stored in hundredths of a point, so "10.5" becomes 1050 and "7,25", with a comma,
    // 725. The odd start value 999 shows that each case really wrote or deleted something and did
    // not inherit the result of the case before.
    store->ASet(ZqAT_CharFontSize, 999);
    TypeInto(form->cbxFontSize->lineEdit(), QString::fromUtf8(c.typed));
    EXPECT_EQ(store->AGetDef(ZqAT_CharFontSize, 0), c.size);
    form->cbxFontSize->showPopup();
    form->cbxFontSize->hidePopup();
    EXPECT_EQ(store->AGetDef(ZqAT_CharFontSize, 0), c.size);
  }
  // A picked entry.
  const int index = form->cbxFontSize->findText(QStringLiteral("28"));
  // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
  // signal is sent by hand.
  form->cbxFontSize->setCurrentIndex(index);
  emit form->cbxFontSize->activated(index);
  EXPECT_EQ(store->AGetDef(ZqAT_CharFontSize, 0), 2800);
  // The styles see nothing before ApplyStyles.
  EXPECT_EQ(Store(1)->AGetDef(ZqAT_CharFontSize, 0), 1200);
  form->ApplyStyles();
  EXPECT_EQ(Store(1)->AGetDef(ZqAT_CharFontSize, 0), 2800);
}

TEST_F(OutlineDefDialog, KindsWriteTheirModes) {
  auto form = Open(kGroup);
  TZqTextStyle* store = form->Level(1).Store.get();
  // The modes in the order of the kind list. The order is not numeric: index 0 writes 7, index 1
  // writes 24 and index 3 writes 1.
  const int32_t modes[8] = {7, 24, 19, 1, 2, 3, 4, 5};
  for (int i = 0; i < 8; ++i) {
    form->SelectType->setCurrentIndex(i);
    emit form->SelectType->activated(i);
    EXPECT_EQ(store->AGetDef(ZqAT_NumberMode, 0), modes[i]);
  }
  // The kind " " writes 7: shown again, no kind is selected and the sample
  // has no number.
  form->SelectType->setCurrentIndex(0);
  emit form->SelectType->activated(0);
  TypeInto(form->edNumberText, QStringLiteral("- {1} -"));
  // Going to level 2 and back makes the form load its controls from the copy of level 1 again,
  // which is where mode 7 stops matching a kind.
  form->SetrgLevelItemIndex(2);
  form->SetrgLevelItemIndex(1);
  EXPECT_EQ(form->SelectType->currentIndex(), -1);
  // The placeholder yields nothing in mode 7, so only the two spaces around it remain.
  EXPECT_EQ(form->LevelSampleText(1), u"-  -");
  // Without a mode, or above 24, the list shows "1 2 3".
  form->Level(2).Store->ADel(ZqAT_NumberMode);
  form->Level(3).Store->ASet(ZqAT_NumberMode, 30);
  form->SetrgLevelItemIndex(2);
  EXPECT_EQ(form->SelectType->currentIndex(), 3);
  form->SetrgLevelItemIndex(3);
  EXPECT_EQ(form->SelectType->currentIndex(), 3);
}

TEST_F(OutlineDefDialog, TheLevelListInsertsPlaceholders) {
  auto form = Open(kGroup);
  form->SetrgLevelItemIndex(3);
  // The list is filled when it drops down and offers the levels up to the current one, so level 3
  // gets three entries.
  form->cbInsertLevelDropDown();
  ASSERT_EQ(form->cbInsertLevel->count(), 3);
  EXPECT_EQ(form->cbInsertLevel->itemText(2), QStringLiteral("3"));
  form->edNumberText->setText(QStringLiteral("ab"));
  // Selects the "b". Entry 1 stands for level 2 and inserts "{2}." in place of the selection,
  // which turns "ab" into "a{2}.".
  form->edNumberText->setSelection(1, 1);
  form->cbInsertLevel->setCurrentIndex(1);
  emit form->cbInsertLevel->activated(1);
  EXPECT_EQ(form->Level(3).Pattern, u"a{2}.");
}

TEST_F(OutlineDefDialog, EditsReachTheLevelCopiesAndApplyWritesThem) {
  Store(2)->ASet(ZqAT_Number_STARTAT, 4);
  // Answers the colour dialog behind btnSelectFont without showing it: it sets the colour and
  // reports OK.
  TZqNumberColorDialog::Driver = [](TColor& color) {
    color = RGB(200, 0, 0);
    return true;
  };
  auto form = Open(kGroup);
  form->SetrgLevelItemIndex(2);
  EXPECT_EQ(form->EditStartAt->text().trimmed().isEmpty(), false);
  TypeInto(form->edNumberText, QStringLiteral("{1}-{2}"));
  TypeInto(form->SelectFont->lineEdit(), QStringLiteral("DejaVu Sans"));
  form->btnSelectFont->click();
  form->EditIndent->SetValueProp(720);
  form->EditSpace->SetValueProp(144);
  // An emptied start number deletes the attribute instead of storing 0.
  TypeInto(form->EditStartAt, QString());
  TZqTextStyle* copy = form->Level(2).Store.get();
  EXPECT_FALSE(copy->AHasAttrib(ZqAT_Number_STARTAT));
  EXPECT_EQ(copy->AGetDef(ZqAT_NumberINDENT, 0), 720);
  EXPECT_EQ(copy->AGetDef(ZqAT_Number_SPACE, 0), 144);
  EXPECT_EQ(copy->AGetColor(ZqAT_CharColor), RGB(200, 0, 0));
  EXPECT_EQ(form->edNumberText->palette().color(QPalette::Text), QColor(200, 0, 0));
  // Nothing reached the group yet.
  EXPECT_EQ(Store(2)->AGetDef(ZqAT_Number_STARTAT, 0), 4);
  EXPECT_FALSE(Store(2)->AHasAttrib(ZqAT_CharFont));

  // Another group prepared in between does not misdirect the write.
  numbering.InitGroupArray(-1);
  form->ApplyStyles();
  EXPECT_EQ(levels[1]->NumberText(), u"{1}-{2}");
  EXPECT_EQ(levels[1]->Font(), u"DejaVu Sans");
  EXPECT_FALSE(Store(2)->AHasAttrib(ZqAT_Number_STARTAT));
  EXPECT_EQ(Store(2)->AGetDef(ZqAT_NumberINDENT, 0), 720);
  EXPECT_EQ(Store(2)->AGetColor(ZqAT_CharColor), RGB(200, 0, 0));
  // Level 1 was not edited and had no stored pattern, yet ApplyStyles writes the one built for it
  // on loading.
  EXPECT_EQ(levels[0]->NumberText(), u"{1}");
}

TEST_F(OutlineDefDialog, ACancelledRunLeavesTheStyles) {
  std::map<int32_t, int32_t> before[9];
  for (int level = 1; level <= 9; ++level) before[level - 1] = Codes(Store(level));
  auto form = TZqLocalizeForm::Create<TZqOutlineDefDlg>(nullptr);
  form->NumStyles = &numbering;
  form->OutlineGroup = kGroup;
  form->Init();
  // Proves that the callback was reached; without it the comparison at the end would also hold if
  // nothing had been done in the form.
  bool ran = false;
  // Runs while ShowModal is waiting, so it has to close the form itself or the call would not
  // return.
  form->OnFormShown = [&](TZqOutlineDefDlg& f) {
    ran = true;
    f.chLegalNumbering->click();
    f.SelectType->setCurrentIndex(0);
    emit f.SelectType->activated(0);
    f.btnCancel->click();
  };
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_TRUE(ran);
  for (int level = 1; level <= 9; ++level) EXPECT_EQ(Codes(Store(level)), before[level - 1]);
}

// A simple style is handled as a single level 1: its text ")" after the number gives "{1})", and
// mode 4 selects index 6 of the kind list. The group of the fixture stays in the same collection
// to show that ApplyStyles writes to style 42 alone.
TEST_F(OutlineDefDialog, ASimpleStyleEditsLevelOneOnly) {
  TZqRTFNumberingStyle* simple = numbering._Add(42);
  simple->GetTextStyle()->ASet(ZqAT_NumberMode, 4);
  simple->SetTextA(u")");
  auto form = Open(0, 42);
  EXPECT_TRUE(form->rbSimpleList->isChecked());
  EXPECT_FALSE(form->rbOutlineList->isEnabled());
  EXPECT_TRUE(form->rgLevel->isHidden());
  EXPECT_EQ(form->rgLevelItemIndex(), 1);
  EXPECT_EQ(form->edNumberText->text(), QStringLiteral("{1})"));
  EXPECT_EQ(form->SelectType->currentIndex(), 6);
  TypeInto(form->edNumberText, QStringLiteral("({1})"));
  form->ApplyStyles();
  EXPECT_EQ(simple->NumberText(), u"({1})");
  EXPECT_EQ(simple->GetTextStyle()->AGetDef(ZqAT_NumberMode, 0), 4);
  // The group around it is untouched.
  for (int level = 1; level <= 9; ++level) EXPECT_EQ(levels[level - 1]->NumberText(), u"");
}

TEST_F(OutlineDefDialog, AFontShowsInTheEditWithItsCharacterSet) {
  Store(1)->ASetFontName(u"Wingdings");
  auto form = Open(kGroup);
  EXPECT_EQ(form->SelectFont->currentText(), QStringLiteral("Wingdings"));
  // The character set follows the font: 2 for Wingdings and Symbol, 1 for a level without a font.
  // It has to be worked out again both on a level switch and while a font name is typed.
  EXPECT_EQ(form->EditCharset(), 2);
  EXPECT_EQ(form->edNumberText->font().family(), QStringLiteral("Wingdings"));
  form->SetrgLevelItemIndex(2);
  EXPECT_EQ(form->SelectFont->currentText(), QString());
  EXPECT_EQ(form->EditCharset(), 1);
  TypeInto(form->SelectFont->lineEdit(), QStringLiteral("Symbol"));
  EXPECT_EQ(form->EditCharset(), 2);
  EXPECT_EQ(form->Level(2).Store->AGetFontName(), u"Symbol");
}

TEST_F(OutlineDefDialog, TheSymbolPickerAppendsItsCharacterInItsFont) {
  Store(1)->ASet(ZqAT_NumberMode, 24);
  Store(1)->ASetFontName(u"DejaVu Sans");
  Store(1)->ASet(ZqAT_NumberTEXTB, Text(u"-"));
  auto form = Open(kGroup);
  EXPECT_EQ(form->edNumberText->text(), QStringLiteral("-"));
  UnicodeString startFont;
  // The picker opens with the level's font and its answer goes two ways: the character is appended
  // to the pattern, so "-" becomes "-" and the bullet, and the font replaces the one of the whole
  // level.
  controls_test::AnswerSymbolPicker([&](TZqSymbolDialogEx& picker) {
    startFont = picker.FFontName;
    picker.FCharacter = 0x25CF;
    picker.FFontName = u"DejaVu Serif";
    return true;
  });
  form->btnSymbol->click();
  EXPECT_EQ(startFont, u"DejaVu Sans");
  EXPECT_EQ(form->Level(1).Pattern, u"-\u25CF");
  EXPECT_EQ(form->SelectFont->currentText(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(form->edNumberText->font().family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(form->Level(1).Store->AGetFontName(), u"DejaVu Serif");
  // A cancelled pick changes nothing.
  controls_test::AnswerSymbolPicker([](TZqSymbolDialogEx& picker) {
    // The character is set although the answer is a cancel, so the dialog has to go by the return
    // value and not by the picker's fields.
    picker.FCharacter = u'x';
    return false;
  });
  form->btnSymbol->click();
  EXPECT_EQ(form->Level(1).Pattern, u"-\u25CF");
}

TEST_F(OutlineDefDialog, AFormCanBeFreedWhileItShows) {
  auto form = Open(kGroup);
  form->Widget()->show();
  form->cbxFontSize->showPopup();
  // The form goes while the list of the size box is still open. The box closes its list on the
  // way, and that must not reach parts of the form already destroyed; a crash here is the failure.
  form.reset();
  SUCCEED();
}

TEST(OutlineDefDialogTexts, TheFormTakesItsTextsInEveryLanguage) {
  struct Case {
    const char16_t* language;
    const char16_t* caption;
    const char* legal;
    const char* startAt;
  };
  const Case cases[] = {
      {u"EN", u"Number Style", "Show higher levels (legal numbering)", "Start with:"},
      {u"DE", u"Nummerierung definieren", "Höhere Ebenen zeigen (juristische Nummerierung)",
       "Beginnen mit:"},
      {u"FR", u"Définition de la numérotation",
       "Afficher les niveaux supérieurs (numérotation juridique)", "Commencer à :"},
      {u"ES", u"Definición de numeración", "Mostrar niveles superiores (numeración legal)",
       "Empezar en:"},
  };
  // The interface keeps a pointer to this local object, so ZqLangInterface is reset at the end of
  // the test before the object goes out of scope.
  TZqLanguageControl language;
  language.LoadBuiltInData();
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  ZqLocalizeDialogsOnCreate = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
    // The texts are put in when a form is created, so the language is chosen first and each case
    // creates a new form.
    language.SetGlobalLanguage(c.language);
    auto form = TZqLocalizeForm::Create<TZqOutlineDefDlg>(nullptr);
    EXPECT_EQ(form->Caption(), UnicodeString(c.caption));
    EXPECT_EQ(form->chLegalNumbering->text().toStdString(), c.legal);
    EXPECT_EQ(form->labStartAt->text().toStdString(), c.startAt);
    // Every entry names a part of the form.
    TZqXMLOneLevel* entry = language.Find("/loc/" + QString::fromUtf16(c.language).toStdString() +
                                          "/ZqTDlg/ZqOutlineDefDlg");
    ASSERT_NE(entry, nullptr);
    for (int i = 0; i < entry->Count(); ++i) {
      const std::string name(entry->Items(i)->Name());
      // Checks the other direction as well: an entry whose name fits no component of the form, for
      // example after a rename, fails here with that name.
      EXPECT_NE(ZqFormText::FindComponent(*form, UnicodeString(name.begin(), name.end())), nullptr)
          << name;
    }
  }
  ZqLangInterface.reset();
  ZqLocalizeDialogsOnCreate = false;
}

}  // namespace outline_def_dialog_test
