// The value edit: units and their texts, clamping, the undefined state,
// the unit menu, refused keys and spinning by keys, wheel and buttons.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QKeyEvent>
#include <QWheelEvent>

#include <memory>
#include <string>
#include <vector>

#include "platform/qt/beep.h"
#include "platform/qt/menus.h"
#include "platform/rtl/exceptions.h"
#include "controls/ZqValueEdit.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "tests/controls/controls_test_support.h"

namespace value_edit_test {

using namespace controls_test;

// Gives a test one fresh Edit plus counters for its OnChange calls and for the program's beeps.
// The decimal separator, the beep listener and the menu responder live outside the fixture, so
// SetUp and TearDown must set and put them back in pairs, or one test would leak into the next.
class ValueEdit : public ::testing::Test {
protected:
  void SetUp() override {
    SavedSeparator = ZqSystemDecimalSeparator;
    // A fixed point keeps expected texts such as "1.50 in" independent of the machine's locale.
    // The old value has to be saved first.
    ZqSystemDecimalSeparator = u'.';
    // The listener captures this fixture, so it must be gone before the fixture is destroyed.
    // TearDown clears it.
    SetBeepListener([this](UINT) { ++Beeps; });
    Edit.resize(120, 24);
    Edit.OnChange = [this](TObject*) { ++Changes; };
  }
  void TearDown() override {
    SetBeepListener(nullptr);
    // Responders set by the tests capture local variables of the test body, which no longer exist
    // at this point, so no later menu may reach them.
    SetMenuResponder(nullptr);
    ZqSystemDecimalSeparator = SavedSeparator;
  }
  std::string Text() const { return Edit.text().toStdString(); }
  // Sends real key events, so the field's key filter decides about them, whereas setText puts any
  // text in directly. Several tests rely on that difference.
  void Type(const char* keys) {
    Edit.setFocus();
    QTest::keyClicks(&Edit, QString::fromLatin1(keys));
  }

  TZqValueEdit Edit;
  // Counts OnChange calls since SetUp. A test that prepares the field through calls it does not
  // want counted sets this back to 0 first.
  int Changes = 0;
  int Beeps = 0;
  char16_t SavedSeparator = u'.';
};

TEST_F(ValueEdit, StartsAtZeroInTwipsWithTheLengthUnits) {
  EXPECT_EQ(Text(), "0");
  EXPECT_EQ(Edit.UnitType(), euTwips);
  // The unit in use need not belong to the available units: the field starts in twips, which the
  // set leaves out.
  EXPECT_EQ(Edit.AvailableUnits(), (TZqEditUnits{euInch, euCm, euPt}));
  EXPECT_EQ(Edit.Precision, 2);
  EXPECT_FALSE(Edit.Undefined());
  EXPECT_EQ(Edit.Value(), 0);
}

TEST_F(ValueEdit, EachUnitShowsItsText) {
  struct Case {
    TZqEditUnit unit;
    int32_t value;
    const char* text;
  };
  // Values are in twips for the length units: 2160 / 1440 = 1.50 in, 1134 / 567 = 2.00 cm. Points
  // drop the fraction, so 250 / 20 = 12.5 and 259 / 20 = 12.95 both show 12. A multiple counts 240
  // as one, so 360 shows 1.5, while 100 is raised to 240 and shows 1.0.
  const Case cases[] = {
      {euTwips, 1440, "1440 tw"}, {euInch, 2160, "1.50 in"}, {euCm, 1134, "2.00 cm"},
      {euPt, 250, "12 pt"},       {euPt, 259, "12 pt"},      {euPercent, 80, "80 %"},
      {euMultiple, 360, "1.5"},   {euMultiple, 100, "1.0"},  {euStandard, 7, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The unit goes first because SetValue formats its number in the unit that is current at that
    // moment.
    Edit.SetUnitType(c.unit);
    Edit.SetValue(c.value);
    EXPECT_EQ(Text(), c.text);
  }
  Edit.SetUnitType(euTwips);
  Edit.NoUnitText = true;
  Edit.SetValue(30);
  EXPECT_EQ(Text(), "30");
}

TEST_F(ValueEdit, InchToCentimetresConvertsWithoutOnChange) {
  Edit.SetUnitType(euInch);
  Edit.setText(QStringLiteral("1.5 in"));
  // Only the unit switch is to be measured, so whatever the preparation counted is dropped.
  Changes = 0;
  EXPECT_EQ(Edit.Value(), 2160);
  int unitChanges = 0;
  Edit.OnUnitChange = [&](TObject*) { ++unitChanges; };
  Edit.SetUnitType(euCm);
  // The length stays and its text is rewritten: 2160 / 567 = 3.8095, which rounds to 3.81 at two
  // decimals.
  EXPECT_EQ(Text(), "3.81 cm");
  EXPECT_EQ(Changes, 0);
  EXPECT_EQ(unitChanges, 1);
  // The spin step follows the unit. In centimetres it is a tenth, 567 / 10 = 56.7, without its
  // fraction.
  EXPECT_EQ(Edit.Increment(), 56);
}

TEST_F(ValueEdit, TypedCentimetresBecomeTwips) {
  Edit.SetUnitType(euCm);
  Edit.setText(QString());
  Type("2");
  // Typed text stays as typed, without a unit or decimals, yet it is read in the current unit: 2 *
  // 567 = 1134.
  EXPECT_EQ(Text(), "2");
  EXPECT_EQ(Edit.Value(), 1134);
  EXPECT_EQ(Beeps, 0);
  // Typing fires no change of its own.
  EXPECT_EQ(Changes, 0);
}

TEST_F(ValueEdit, TheSystemsDecimalSeparatorReadsAndShows) {
  ZqSystemDecimalSeparator = u',';
  Edit.SetUnitType(euInch);
  Edit.setText(QString());
  Type("1,5");
  EXPECT_EQ(Edit.Value(), 2160);
  Edit.SetValue(2160);
  EXPECT_EQ(Text(), "1,50 in");
  // With a comma as separator the point becomes a refused key, hence exactly one beep.
  Type(".");
  EXPECT_EQ(Beeps, 1);
}

TEST_F(ValueEdit, ClampingPerUnit) {
  Edit.SetUnitType(euMultiple);
  Edit.SetValueProp(100);
  EXPECT_EQ(Text(), "1.0");
  // 100 lies below one whole line, so the multiple is lifted to its minimum of 240.
  EXPECT_EQ(Edit.Value(), 240);

  Edit.SetUnitType(euTwips);
  Edit.SetUnitType(euPercent);
  // Percent has an upper limit of 100, and the value that comes over from the units before ends
  // there.
  EXPECT_EQ(Edit.Value(), 100);
  EXPECT_EQ(Text(), "100 %");
  Edit.setText(QStringLiteral("150"));
  EXPECT_EQ(Edit.Value(), 100);
  // IntValue gives the number as it stands in the text, while Value applies the unit's limit: the
  // same "150" reads as 150 and as 100.
  EXPECT_EQ(Edit.IntValue(), 150);
}

// SetValueProp reports every write, even of the same number. SetValue and SetIntValue change the
// text silently, which is why the count stays at 2 after them.
TEST_F(ValueEdit, WritingValueFiresOnChangeEvenWhenUnchanged) {
  Edit.SetValueProp(100);
  EXPECT_EQ(Changes, 1);
  Edit.SetValueProp(100);
  EXPECT_EQ(Changes, 2);
  Edit.SetValue(200);
  Edit.SetIntValue(300);
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(Text(), "300 tw");
}

TEST_F(ValueEdit, NegativeNumbers) {
  struct Case {
    bool allow;
    int32_t value;
  };
  // Without AllowNegative the text "-5" reads as 0, not as 5. The key "-" is refused in both
  // modes, so the setting governs how text is read and not which keys are taken.
  for (const Case& c : {Case{false, 0}, Case{true, -5}}) {
    Edit.AllowNegative = c.allow;
    Edit.setText(QStringLiteral("-5"));
    EXPECT_EQ(Edit.Value(), c.value);
    // A "-" is no key the field takes.
    Beeps = 0;
    Type("-");
    EXPECT_EQ(Beeps, 1);
  }
}

TEST_F(ValueEdit, TextThatIsNoNumber) {
  Edit.SetUnitType(euInch);
  struct Case {
    const char* text;
    int32_t value;
    const char* after;
  };
  // Text without any number reads as 0 and is left alone, but the malformed number "1.2.3 in" is
  // replaced by "0". A missing leading digit is accepted: .5 * 1440 = 720.
  const Case cases[] = {
      {"", 0, ""},        {"abc", 0, "abc"},    {"1.2.3 in", 0, "0"},
      {"0", 0, "0"},      {"2 in", 2880, "2 in"}, {".5", 720, ".5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Edit.setText(QString::fromLatin1(c.text));
    // The value is read before the text is compared, so a replacement made by the reading would
    // show.
    EXPECT_EQ(Edit.Value(), c.value);
    EXPECT_EQ(Text(), c.after);
  }
  // 9999999 inches are 14399998560 twips, far more than 32 bits hold. The field raises an error
  // here instead of returning a wrapped number.
  Edit.setText(QStringLiteral("9999999"));
  EXPECT_THROW(Edit.Value(), ERangeError);
}

TEST_F(ValueEdit, UndefinedState) {
  // Without this setting the field has no undefined state to offer. With it, even emptying the
  // text at the end of the test makes the field undefined.
  Edit.AllowUndefined = true;
  Edit.SetValue(100);
  Edit.SetUndefined(true);
  EXPECT_TRUE(Edit.Undefined());
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(Edit.palette().color(QPalette::Text),
            QApplication::palette().color(QPalette::Mid));
  // A typed character is enough to define the field again, and the text colour returns from the
  // grey to the normal one.
  Type("5");
  EXPECT_FALSE(Edit.Undefined());
  EXPECT_EQ(Edit.palette().color(QPalette::Text),
            QApplication::palette().color(QPalette::Text));

  // Undefined does not have to mean empty: this call shows a number and still keeps the field
  // undefined until SetValue or the user sets one.
  Edit.SetUndefinedValue(300);
  EXPECT_TRUE(Edit.Undefined());
  EXPECT_EQ(Text(), "300 tw");
  Edit.SetValue(20);
  EXPECT_FALSE(Edit.Undefined());
  Edit.setText(QString());
  EXPECT_TRUE(Edit.Undefined());
}

TEST_F(ValueEdit, TheUnitMenuListsTheAvailableUnits) {
  struct Case {
    TZqEditUnits units;
    bool allowUndefined;
    std::vector<std::string> items;
    const char* checked;
  };
  // The names of inch and centimetre come from the program's own string table, so the comparison
  // holds whatever wording that table has.
  const UnicodeString inch = GetVCLString(meUnitInch);
  const UnicodeString cm = GetVCLString(meUnitCm);
  const std::string inchText = Q(inch).toStdString();
  const std::string cmText = Q(cm).toStdString();
  // The second case leaves the current unit, points, out of the set, so no item carries the check
  // mark. The entry "<empty>" comes last and depends on AllowUndefined.
  const Case cases[] = {
      {TZqEditUnits{euInch, euCm, euPt}, false, {inchText, cmText, "Pt"}, "Pt"},
      {TZqEditUnits{euCm, euTwips}, true, {cmText, "Twips", "<empty>"}, ""},
      {TZqEditUnits{euPt}, false, {"Pt"}, "Pt"},
  };
  for (const Case& c : cases) {
    TZqValueEdit edit;
    edit.resize(100, 24);
    edit.SetAvailableUnits(c.units);
    edit.SetUnitType(euPt);
    edit.AllowUndefined = c.allowUndefined;
    std::vector<std::string> seen;
    std::string checked;
    // The responder takes the place of the user in front of the open menu. It records the items
    // and returns null, which chooses nothing.
    SetMenuResponder([&](TPopupMenu& menu, int, int) -> TMenuItem* {
      for (int i = 0; i < menu.Items().Count(); ++i) {
        TMenuItem* item = menu.Items().Items(i);
        seen.push_back(Q(item->Caption()).toStdString());
        if (item->Checked()) checked = seen.back();
      }
      return nullptr;
    });
    QTest::mouseClick(&edit, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(seen, c.items);
    EXPECT_EQ(checked, c.checked);
  }
}

TEST_F(ValueEdit, ChoosingFromTheUnitMenu) {
  Edit.AllowUndefined = true;
  Edit.SetAvailableUnits(TZqEditUnits{euInch, euCm, euPt, euTwips});
  Edit.SetUnitType(euInch);
  Edit.SetValue(1440);
  const char* choose = "Pt";
  // The responder holds choose by reference, so assigning a new caption below steers the next
  // click without another responder.
  SetMenuResponder([&](TPopupMenu& menu, int, int) -> TMenuItem* {
    for (int i = 0; i < menu.Items().Count(); ++i) {
      TMenuItem* item = menu.Items().Items(i);
      if (Q(item->Caption()).toStdString() == choose) return item;
    }
    return nullptr;
  });
  QTest::mouseClick(&Edit, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(Edit.UnitType(), euPt);
  // The length survives the change of unit: 1440 / 20 = 72 points.
  EXPECT_EQ(Text(), "72 pt");

  choose = "<empty>";
  QTest::mouseClick(&Edit, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_TRUE(Edit.Undefined());
  EXPECT_TRUE(Edit.ChangeToUndefined());
  // Chosen again it only takes its mark back.
  QTest::mouseClick(&Edit, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_FALSE(Edit.ChangeToUndefined());
  EXPECT_TRUE(Edit.Undefined());

  // No menu for percentages.
  Edit.SetUnitType(euPercent);
  bool shown = false;
  SetMenuResponder([&](TPopupMenu&, int, int) -> TMenuItem* {
    shown = true;
    return nullptr;
  });
  QTest::mouseClick(&Edit, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_FALSE(shown);
}

TEST_F(ValueEdit, RefusedKeysBeepAndLeaveTheText) {
  Edit.setText(QString());
  struct Case {
    const char* keys;
    int beeps;
    const char* text;
  };
  // Only digits and the separator get through here. The sign keys, the blank and letters beep once
  // per key and insert nothing.
  const Case cases[] = {
      {"12", 0, "12"}, {"a", 1, ""}, {" ", 1, ""}, {"-", 1, ""}, {"+", 1, ""}, {"3.5", 0, "3.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Edit.setText(QString());
    Beeps = 0;
    Type(c.keys);
    EXPECT_EQ(Beeps, c.beeps);
    EXPECT_EQ(Text(), c.text);
  }
  Edit.setText(QStringLiteral("12"));
  Edit.setFocus();
  // The cursor goes behind both digits, so Backspace removes the 2. Backspace is no printable
  // character and must pass the key filter without a beep, so the single beep below belongs to the
  // euro sign.
  Edit.setCursorPosition(2);
  Beeps = 0;
  QTest::keyClick(&Edit, Qt::Key_Backspace);
  // A character beyond 8 bits.
  QKeyEvent euro(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x20AC)));
  QApplication::sendEvent(&Edit, &euro);
  EXPECT_EQ(Text(), "1");
  EXPECT_EQ(Beeps, 1);
}

TEST_F(ValueEdit, ArrowsWheelAndButtonsSpin) {
  Edit.SetUnitType(euPt);
  Edit.SetValue(200);
  int ups = 0, downs = 0;
  Edit.OnUpClick = [&](TObject*) { ++ups; };
  Edit.OnDownClick = [&](TObject*) { ++downs; };
  Edit.setFocus();
  // One step in points is 20 twips: 200 goes to 220, shown as 11 pt, and two steps down lead to
  // 180, shown as 9 pt. Unlike SetValue, a step fires OnChange, so three keys make three changes.
  QTest::keyClick(&Edit, Qt::Key_Up);
  EXPECT_EQ(Text(), "11 pt");
  QTest::keyClick(&Edit, Qt::Key_Down);
  QTest::keyClick(&Edit, Qt::Key_Down);
  EXPECT_EQ(Text(), "9 pt");
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(downs, 2);
  EXPECT_EQ(Changes, 3);

  // Builds one wheel event for the field. 120 is Qt's value for one notch of a common wheel,
  // positive when turned up.
  auto wheel = [&](int delta) {
    QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Edit, &event);
  };
  wheel(120);
  EXPECT_EQ(Edit.Value(), 200);
  wheel(-120);
  wheel(-120);
  EXPECT_EQ(Edit.Value(), 160);
  // A handler that takes the wheel step keeps the value.
  Edit.OnMouseWheelUp = [](TObject*, TShiftState, POINT, bool& handled) { handled = true; };
  wheel(120);
  EXPECT_EQ(Edit.Value(), 160);

  // The buttons: the upper half up, the lower half down.
  TZqUpDown* spin = Edit.UpDown();
  ASSERT_NE(spin, nullptr);
  QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(5, 2));
  EXPECT_EQ(Edit.Value(), 180);
  // The click is measured from the bottom edge, so it falls in the lower half whatever height the
  // control has.
  QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(5, spin->height() - 2));
  EXPECT_EQ(Edit.Value(), 160);

  // Spinning below zero stops at zero; a defined field again after.
  Edit.SetValue(10);
  // The field is made undefined with 10 in it, so one key tests two rules: 10 - 20 stops at 0, and
  // spinning defines the field.
  Edit.SetUndefinedValue(10);
  QTest::keyClick(&Edit, Qt::Key_Down);
  EXPECT_EQ(Edit.Value(), 0);
  EXPECT_FALSE(Edit.Undefined());
}

TEST_F(ValueEdit, AReadOnlyFieldBeepsInsteadOfSpinning) {
  Edit.setReadOnly(true);
  Edit.SetValue(100);
  // Read-only stops the user's steps but not the program: SetValue above still wrote 100.
  Edit.UpClick();
  EXPECT_EQ(Edit.Value(), 100);
  EXPECT_EQ(Beeps, 1);
}

TEST_F(ValueEdit, PasteShowsTheValueWithItsUnit) {
  Edit.SetUnitType(euInch);
  Edit.setText(QString());
  QGuiApplication::clipboard()->setText(QStringLiteral("2"));
  Edit.PasteValue();
  // Pasting formats the number, "2" becoming "2.00 in", and fires OnChange, which typing the same
  // digit does not. With the editor disabled the same clipboard text is ignored.
  EXPECT_EQ(Text(), "2.00 in");
  EXPECT_EQ(Changes, 1);
  Edit.EditorEnabled = false;
  Edit.setText(QString());
  Edit.PasteValue();
  EXPECT_EQ(Text(), "");
}

TEST_F(ValueEdit, FormatHandlerMayReplaceTheText) {
  // The handler gets the text by reference. Left untouched, it is shown in the usual form, as the
  // value 5 proves.
  Edit.OnFormatValue = [](TObject*, TZqEditUnit unit, int32_t value, UnicodeString& text) {
    if (unit == euTwips && value == 0) text = u"none";
  };
  Edit.SetValue(0);
  EXPECT_EQ(Text(), "none");
  Edit.SetValue(5);
  EXPECT_EQ(Text(), "5 tw");
}

TEST_F(ValueEdit, InchesAndCentimetresInAndOut) {
  // The flag tells the unit of the number: false for centimetres, so 2.54 gives 1440 twips, and
  // true for inches, so 0.5 gives 720.
  Edit.SetValueAsInchOrCM(2.54, false);
  EXPECT_EQ(Edit.Value(), 1440);
  EXPECT_DOUBLE_EQ(Edit.ValueAsInch(), 1.0);
  EXPECT_DOUBLE_EQ(Edit.ValueAsCM(), 2.54);
  Edit.SetValueAsInchOrCM(0.5, true);
  EXPECT_EQ(Edit.Value(), 720);
  EXPECT_EQ(Changes, 0);
  Edit.ValueHasChanged = true;
  // Reading takes the change mark away: the first call returns the field's 720, the second finds
  // no mark and hands back the 9 it was given.
  EXPECT_EQ(Edit.GetValue_VHC(9), 720);
  EXPECT_EQ(Edit.GetValue_VHC(9), 9);
}

TEST_F(ValueEdit, KeepsAHeightThatShowsTheText) {
  Edit.resize(120, 4);
  EXPECT_GE(Edit.height(), Edit.MinimumHeight());
  Edit.show();
  Edit.resize(120, 40);
  Pump();
  // QRect's right() is the last pixel inside, so for a button touching the edge it would be width
  // - 1. The expected value leaves one pixel for the border.
  EXPECT_EQ(Edit.UpDown()->geometry().right(), Edit.width() - 2);
  Edit.setEnabled(false);
  EXPECT_FALSE(Edit.UpDown()->isEnabled());
}

}  // namespace value_edit_test
