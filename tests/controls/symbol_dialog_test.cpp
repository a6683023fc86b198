// The symbol dialog: the subset table, the grid built from a font's
// ranges (also without the system's range function), clicks and double
// clicks in attached use, the recent strip, backspace, the free-standing
// picker, a font the list does not know, a symbol font, the editor going
// away under a kept form, and the grid's coverage against the font
// configuration's own account of the font.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controls/ZqSymbolDlg.h"
#include "platform/gdi/font_matching.h"
#include "platform/graphics/canvas.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"

namespace symbol_dialog_test {

// Runs three rounds over both queues, Qt's events and the application's own messages, because
// handling an entry of one queue can post to the other. A single round could return while such
// follow-up work is still waiting.
void Pump() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

// Passes the length explicitly, so the conversion does not depend on a terminating zero.
QString Q(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// The ranges the fake range function reports.
struct TFakeFont {
  // Reported as the glyph count on its own, not summed from Ranges, so a test can make the two
  // disagree.
  uint32_t Supported = 0;
  std::vector<WCRANGE> Ranges;
};
// Global because the range function is a plain function pointer with no room for context. A test
// that installs FakeRanges has to fill this before the form reads the font.
TFakeFont Fake;

// Follows the two-step convention of the system function: a null set asks only for the size in
// bytes, a second call with a buffer of that size fills it. The size counts at least one range, so
// an empty list still covers the whole fixed record.
uint32_t FakeRanges(HDC, GLYPHSET* set) {
  const size_t size =
      offsetof(GLYPHSET, ranges) + std::max<size_t>(Fake.Ranges.size(), 1) * sizeof(WCRANGE);
  if (set == nullptr) return static_cast<uint32_t>(size);
  set->cbThis = static_cast<uint32_t>(size);
  set->flAccel = 0;
  set->cGlyphsSupported = Fake.Supported;
  set->cRanges = static_cast<uint32_t>(Fake.Ranges.size());
  for (size_t i = 0; i < Fake.Ranges.size(); ++i) {
    *GlyphSetRange(set, static_cast<uint32_t>(i)) = Fake.Ranges[i];
  }
  return static_cast<uint32_t>(size);
}

// Wraps the body in a minimal document whose only font is Arial at 12 points (\fs24 counts half
// points), which is the font the tests expect of untouched text. The editor is formatted here, so
// callers can type and click straight away.
bool Load(TZqCustomRtfEdit& editor, const std::string& body) {
  const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\n" + body + "}";
  TMemoryStream stream;
  stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  // Writing leaves the position at the end, so without the rewind the reader would find nothing.
  stream.SetPosition(0);
  if (!editor.RTFData()->LoadFromStream(stream, u"RTF", false)) return false;
  if (!editor.CheckHasBody()) return false;
  editor.ReformatAll(false, false);
  return true;
}

// The grid index of a character; -1 when the grid does not show it.
int IndexOf(const TZqSymbolDialogEx& f, char16_t ch) {
  const auto at = std::find(f.IDToUnicode.begin(), f.IDToUnicode.end(), ch);
  return at == f.IDToUnicode.end() ? -1 : static_cast<int>(at - f.IDToUnicode.begin());
}

// Brings the cell of a grid index into view and answers its centre.
QPoint CellCentre(TZqDrawGrid& grid, int index) {
  // Cells are filled row by row. With 13 columns, index 66 gives column 1 and row 5. The rectangle
  // is asked for only after scrolling, because it depends on the top row.
  const int col = index % grid.ColCount();
  const int row = index / grid.ColCount();
  grid.SetTopRow(row);
  const RECT r = grid.CellRect(col, row);
  return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void ClickCell(TZqDrawGrid& grid, int index) {
  const QPoint at = CellCentre(grid, index);
  QTest::mouseClick(grid.Widget(), Qt::LeftButton, {}, at);
  Pump();
}

// Sends a plain click ahead of the double click, as a real mouse does. A handler that typed on
// both events would therefore show up as two characters.
void DoubleClickCell(TZqDrawGrid& grid, int index) {
  const QPoint at = CellCentre(grid, index);
  QTest::mouseClick(grid.Widget(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(grid.Widget(), Qt::LeftButton, {}, at);
  Pump();
}

// Selects a font of the list by name; false when the list lacks it.
bool ChooseFont(TZqSymbolDialogEx& f, const UnicodeString& name) {
  const int index = f.cbxFontList->findText(Q(name), Qt::MatchFixedString);
  if (index < 0) return false;
  // Qt signals a change only when the index differs, so choosing the font that is already current
  // does not rebuild the grid.
  f.cbxFontList->setCurrentIndex(index);
  Pump();
  return true;
}

// Gives each test a freshly loaded editor reading "Text" in Arial and a dialog attached to it.
// Tests of the picker detach it again through NotAttachedToEditBox or a null edit box.
class SymbolDialog : public ::testing::Test {
protected:
  void SetUp() override {
    // Saved before the assertion, because TearDown runs even when SetUp fails fatally and would
    // otherwise write back a null pointer.
    SavedRanges = ZqGetFontUnicodeRanges;
    ASSERT_TRUE(Load(Editor, "\\pard Text\\par\n"));
    Editor.SetModified(false);
    Dlg.SetEditBox(&Editor);
  }
  void TearDown() override {
    // A form that is not modal can outlive its test's last call, so it is closed here, before the
    // range function is put back.
    Dlg.Close();
    ZqGetFontUnicodeRanges = SavedRanges;
  }
  // Runs the dialog; Answer gets the form once it is up and must end a
  // modal run.
  bool Run(const std::function<void(TZqSymbolDialogEx&)>& answer) {
    // Guards against a hook that never fires: the expectations inside the answer would then be
    // skipped and the test would pass without checking anything.
    bool answered = false;
    Dlg.OnFormShown = [&](TZqSymbolDialogEx& form) {
      answered = true;
      answer(form);
      Pump();
    };
    const bool result = Dlg.Execute();
    Pump();
    EXPECT_TRUE(answered);
    // The hook refers to locals of this call, so it must be gone before the return. It is cleared
    // only after the second pump, since a form that is not modal may come up while messages are
    // handled.
    Dlg.OnFormShown = nullptr;
    return result;
  }
  UnicodeString Text() { return Editor.GetTextFast(); }
  // The font of one character of the text.
  UnicodeString FontAt(int32_t pos) {
    // Reads the font through a selection of one character, so it moves the editor's selection to
    // pos. Call it after the typing under test is done, not between two insertions.
    Editor.SetSelStart(pos);
    Editor.SetSelLength(1);
    UnicodeString font;
    Editor.SelectedTextAttr()->Clear();
    Editor.SelectedTextAttr()->GetFontName(font);
    Editor.SetSelLength(0);
    return font;
  }

  // The range function is a global pointer that tests replace with a fake or with null. This copy
  // keeps such a change from leaking into the next test.
  TZqGetFontUnicodeRangesFunc SavedRanges = nullptr;
  TZqRichText Editor{nullptr};
  // Declared after Editor and so destroyed before it, while the edit box it points to still
  // exists.
  TZqSymbolDlgEx Dlg;
};

TEST(SymbolSubsets, TheTableHoldsItsTextsInOrder) {
  const std::vector<TWinSubset>& table = ZqWinSubsets();
  ASSERT_EQ(table.size(), 123u);
  struct Case {
    size_t index;
    char16_t first, last;
    const char16_t* name;
  };
  // Covers both ends of the table (0 and 122 of 123 entries) and the entries whose spelling is
  // unusual, such as a name with commas and brackets that must survive the parsing whole.
  const Case cases[] = {
      {0, 0x0000, 0x007F, u"Basic Latin"},  // the one separated by a tab
      {1, 0x0080, 0x00FF, u"Latin-1 Supplement"},
      {62, 0x3000, 0x303F, u"Chinese, Japanese, and Korean (CJK) Symbols and Punctuation"},
      {67, 0x31A0, 0x31BF, u"Extended Bopomofo"},  // written with a small "f"
      {122, 0xA800, 0xA82F, u"Syloti Nagri"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(table[c.index].First, c.first);
    EXPECT_EQ(table[c.index].Last, c.last);
    EXPECT_EQ(table[c.index].Name, c.name);
  }
}

TEST(SymbolSubsets, ATextWithoutDashOrSeparatorIsNoSubset) {
  TWinSubset s;
  // Hex digits may be lower case, and the name is everything after the first separator, including
  // its inner blank.
  EXPECT_TRUE(ZqParseWinSubset(u"0020-007e X Y", s));
  EXPECT_EQ(s.First, 0x20);
  EXPECT_EQ(s.Last, 0x7E);
  EXPECT_EQ(s.Name, u"X Y");
  // Each text breaks one rule: no dash, no name after the codes, a first code that is not
  // hexadecimal, and a last code too large for 16 bits.
  for (const char16_t* bad : {u"0020 Basic", u"0020-007F", u"zz-007F Name", u"0020-12345 Name"}) {
    SCOPED_TRACE(Q(bad).toStdString());
    EXPECT_FALSE(ZqParseWinSubset(bad, s));
  }
}

TEST_F(SymbolDialog, AFontFromBlankOnListsBasicLatinAndShowsTheBlankFirst) {
  ZqGetFontUnicodeRanges = FakeRanges;
  // 95 characters from 0x20 end at 0x20 + 94 = 0x7E, the tilde. Index 95 is thus the first one
  // past the end, for which Character answers 0.
  Fake = {95, {{0x20, 95}}};
  Dlg.NotAttachedToEditBox = true;
  Run([this](TZqSymbolDialogEx& f) {
    ASSERT_EQ(f.cmSubsets->count(), 1);
    EXPECT_EQ(f.cmSubsets->itemText(0), QStringLiteral("Basic Latin"));
    EXPECT_FALSE(f.cmSubsets->isHidden());
    ASSERT_EQ(f.IDToUnicode.size(), 95u);
    EXPECT_EQ(f.Character(0), u' ');
    EXPECT_EQ(f.Character(94), u'~');
    EXPECT_EQ(f.Character(95), 0);
    EXPECT_EQ(f.CharacterGrid->ColCount(), 13);
    EXPECT_EQ(f.CharacterGrid->RowCount(), 8);  // 95 characters in rows of 13
    // Optional: with the variable set to a file name, a picture of the form is saved there.
    // Without it the test runs unchanged.
    if (const char* out = std::getenv("ZQ_SYMBOL_DIALOG_SHOT")) {
      EXPECT_TRUE(f.Widget()->grab().save(QString::fromUtf8(out)));
    }
    // An installed font of that kind, through the system's function.
    ZqGetFontUnicodeRanges = SavedRanges;
    ASSERT_TRUE(ChooseFont(f, u"DejaVu Sans"));
    // Makes sure that index 95 exists. Past the end Character answers 0, and the comparison with
    // 0x7F below would then hold without proving anything.
    ASSERT_GT(f.IDToUnicode.size(), 96u);
    ASSERT_EQ(f.Character(94), u'~');
    ASSERT_NE(f.Character(95), 0x7F);  // the first range ends there
    EXPECT_EQ(f.Character(0), u' ');
    ASSERT_GE(f.cmSubsets->count(), 2);
    EXPECT_EQ(f.cmSubsets->itemText(0), QStringLiteral("Basic Latin"));
    EXPECT_EQ(f.ListedSubsets()[0].StartIndex, 0);
    f.btnCancel->click();
  });
}

TEST_F(SymbolDialog, SubsetsAreListedWhereTheirCharactersBegin) {
  ZqGetFontUnicodeRanges = FakeRanges;
  // A range that runs from Latin-1 into Latin Extended-A, and one in
  // Greek after it.
  Fake = {0x70 + 16, {{0x00C0, 0x70}, {0x0391, 16}}};
  Dlg.NotAttachedToEditBox = true;
  Run([](TZqSymbolDialogEx& f) {
    ASSERT_EQ(f.cmSubsets->count(), 3);
    struct Listed {
      const char* name;
      int32_t start;
    };
    // The first range covers 0x00C0 to 0x012F. Its Latin-1 part up to 0x00FF takes 0x40 cells, so
    // 0x0100 sits at index 0x40, and Greek follows after all 0x70 cells. A subset can therefore
    // begin in the middle of a range.
    const Listed expected[] = {
        {"Latin-1 Supplement", 0}, {"Latin Extended-A", 0x40}, {"Greek and Coptic", 0x70}};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(f.cmSubsets->itemText(i).toStdString(), expected[i].name);
      EXPECT_EQ(f.ListedSubsets()[static_cast<size_t>(i)].StartIndex, expected[i].start);
    }
    // Choosing a subset brings its first line into view.
    f.cmSubsets->setCurrentIndex(2);
    // 0x70 is 112, and 112 / 13 gives row 8. The checks ask only that this row is current and
    // visible, not that it is the top one.
    const int row = 0x70 / 13;
    EXPECT_EQ(f.CharacterGrid->Row(), row);
    EXPECT_LE(f.CharacterGrid->TopRow(), row);
    EXPECT_LT(row, f.CharacterGrid->TopRow() + f.CharacterGrid->VisibleRowCount());
    // A chosen character selects its subset.
    ClickCell(*f.CharacterGrid, 0x40 + 2);
    EXPECT_EQ(f.FCharacter, 0x0102);
    EXPECT_EQ(f.CharCode->text(), QStringLiteral("258"));
    EXPECT_EQ(f.cmSubsets->currentIndex(), 1);
    f.btnCancel->click();
  });
}

TEST_F(SymbolDialog, RangesBeyondTheCountedGlyphsAreNotStored) {
  ZqGetFontUnicodeRanges = FakeRanges;
  // The record counts fewer glyphs than its ranges hold.
  Fake = {10, {{0x20, 95}, {0x0391, 16}}};
  Dlg.NotAttachedToEditBox = true;
  Run([](TZqSymbolDialogEx& f) {
    // The ranges hold 95 + 16 = 111 characters, but the list stops at the counted 10, from the
    // blank to 0x29, the closing bracket. The Greek range is never reached, so its subset is not
    // listed either.
    EXPECT_EQ(f.IDToUnicode.size(), 10u);
    EXPECT_EQ(f.cmSubsets->count(), 1);
    EXPECT_EQ(f.Character(9), u')');
    EXPECT_EQ(f.CharacterGrid->RowCount(), 1);
    f.btnCancel->click();
  });
}

TEST_F(SymbolDialog, WithoutTheRangeFunctionTheGridShowsTheFirstCodes) {
  ZqGetFontUnicodeRanges = nullptr;
  Dlg.NotAttachedToEditBox = true;
  Run([](TZqSymbolDialogEx& f) {
    // The fallback covers codes 0 to 1024 inclusive, so index and code are the same number. 1025
    // cells in rows of 13 round up to 79 rows.
    ASSERT_EQ(f.IDToUnicode.size(), 1025u);
    EXPECT_EQ(f.Character(65), u'A');
    EXPECT_EQ(f.Character(1024), 1024);
    EXPECT_TRUE(f.cmSubsets->isHidden());
    EXPECT_TRUE(f.labMode->isHidden());
    EXPECT_EQ(f.CharacterGrid->RowCount(), (13 + 1024) / 13);
    f.btnCancel->click();
  });
}

// Without the OK button one click does everything: it types the character, notes it in the recent
// list and ends the modal run with true.
TEST_F(SymbolDialog, AClickTypesAndEndsAModalRunWithoutOKButton) {
  Dlg.Modal = true;
  Dlg.UseOKButton = false;
  const bool ok = Run([this](TZqSymbolDialogEx& f) {
    EXPECT_TRUE(f.OKButton->isHidden());
    EXPECT_FALSE(f.LastCharGrid->Widget()->isHidden());
    ASSERT_TRUE(ChooseFont(f, u"DejaVu Sans"));
    const int at = IndexOf(f, u'A');
    ASSERT_GE(at, 0);
    ClickCell(*f.CharacterGrid, at);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(Dlg.dia(), nullptr);  // a modal form lasts one call
  EXPECT_EQ(Text().substr(0, 5), u"AText");
  EXPECT_EQ(FontAt(0), u"DejaVu Sans");
  // The old text must keep its font: only the inserted character takes the one chosen in the
  // dialog.
  EXPECT_EQ(FontAt(1), u"Arial");
  EXPECT_EQ(Dlg.MRUList.Count(), 1);
  // A recent entry holds the font name and the code as four hex digits, joined by "=$". The
  // strip's test builds its expected entries in the same form.
  EXPECT_EQ(Dlg.MRUList.Strings(0), u"DejaVu Sans=$0041");
}

TEST_F(SymbolDialog, ADoubleClickTypesAndKeepsTheDialogOpen) {
  Dlg.Modal = true;
  const bool ok = Run([this](TZqSymbolDialogEx& f) {
    ASSERT_TRUE(ChooseFont(f, u"DejaVu Sans"));
    const int at = IndexOf(f, u'B');
    ASSERT_GE(at, 0);
    // A single click with the OK button only chooses.
    ClickCell(*f.CharacterGrid, at);
    EXPECT_EQ(f.FCharacter, u'B');
    EXPECT_EQ(Text().substr(0, 4), u"Text");
    DoubleClickCell(*f.CharacterGrid, at);
    EXPECT_EQ(Text().substr(0, 5), u"BText");  // once, not once per click
    EXPECT_FALSE(f.Widget()->isHidden());
    EXPECT_TRUE(f.BackSpace->isEnabled());
    f.btnCancel->click();
  });
  // Cancel decides only the result of the call. What a double click has typed stays in the text.
  EXPECT_FALSE(ok);
  EXPECT_EQ(Text().substr(0, 5), u"BText");
}

TEST_F(SymbolDialog, TheRecentStripShowsTheLastThirteenOldestFirst) {
  Dlg.Modal = true;
  std::vector<char16_t> typed;
  Run([&](TZqSymbolDialogEx& f) {
    ASSERT_TRUE(ChooseFont(f, u"DejaVu Sans"));
    ASSERT_EQ(f.LastCharGrid->ColCount(), 13);
    for (int n = 0; n < 20; ++n) {
      const char16_t ch = static_cast<char16_t>(u'a' + n);
      const int at = IndexOf(f, ch);
      ASSERT_GE(at, 0);
      // Sets the current cell and calls the double-click handler directly, which needs no
      // scrolling or mouse position for each of the twenty characters.
      f.CharacterGrid->SetCol(at % 13);
      f.CharacterGrid->SetRow(at / 13);
      f.CharacterGridDblClick();
      typed.push_back(ch);
    }
    f.LastCharGrid->Repaint();
    for (int c = 0; c < 13; ++c) {
      SCOPED_TRACE(c);
      const int32_t index = f.RecentIndex(c, 0);
      ASSERT_GE(index, 0);
      // Twenty characters, a to t, were typed and the strip has thirteen cells, so the first seven
      // have dropped out. Column 0 shows typed[7], which is h, and column 12 shows typed[19],
      // which is t.
      EXPECT_EQ(Dlg.MRUList.Strings(index), u"DejaVu Sans=$" + IntToHex(typed[7 + c], 4));
    }
    // A click on the strip types that character again.
    QTest::mouseClick(f.LastCharGrid->Widget(), Qt::LeftButton, {}, QPoint(18, 18));
    Pump();
    EXPECT_EQ(f.FCharacter, typed[7]);
    EXPECT_EQ(f.count, 21);
    f.btnCancel->click();
  });
  const UnicodeString text = Text();
  ASSERT_GE(text.size(), 21u);
  // Position 19 holds the last of the twenty letters, t, and position 20 the h that the click on
  // the strip added after it.
  EXPECT_EQ(text.substr(19, 2), u"th");
}

TEST_F(SymbolDialog, BackspaceUndoesTheTypedCharactersThenCancelHasTheFocus) {
  Dlg.Modal = true;
  Run([this](TZqSymbolDialogEx& f) {
    ASSERT_TRUE(ChooseFont(f, u"DejaVu Sans"));
    EXPECT_FALSE(f.BackSpace->isEnabled());
    for (char16_t ch : {u'x', u'y', u'z'}) {
      const int at = IndexOf(f, ch);
      ASSERT_GE(at, 0);
      f.CharacterGrid->SetCol(at % 13);
      f.CharacterGrid->SetRow(at / 13);
      f.CharacterGridDblClick();
    }
    EXPECT_EQ(Text().substr(0, 7), u"xyzText");
    // The form counts what it has typed, and each backspace takes one off. At zero the button is
    // disabled, so it cannot eat into text that was there before the dialog opened.
    for (int n = 3; n > 0; --n) {
      SCOPED_TRACE(n);
      ASSERT_TRUE(f.BackSpace->isEnabled());
      f.BackSpace->click();
      Pump();
      EXPECT_EQ(f.count, n - 1);
    }
    EXPECT_FALSE(f.BackSpace->isEnabled());
    EXPECT_EQ(f.Widget()->focusWidget(), f.btnCancel);
    EXPECT_EQ(Text().substr(0, 4), u"Text");
    f.btnCancel->click();
  });
}

TEST_F(SymbolDialog, AFreeStandingCallReturnsCharacterAndFontOnlyOnOK) {
  Dlg.SetEditBox(nullptr);
  Dlg.NotAttachedToEditBox = true;
  Dlg.FontName = u"DejaVu Sans";
  Dlg.Character = u'*';
  struct Case {
    bool ok;
    char16_t expected;
    const char16_t* font;
  };
  // The order matters. The cancelled run comes first and must leave the asterisk in place; the
  // confirmed run then overwrites it with Q, and Character is not set back in the loop.
  for (const Case& c : {Case{false, u'*', u"DejaVu Sans"}, Case{true, u'Q', u"Liberation Serif"}}) {
    SCOPED_TRACE(c.ok);
    const bool result = Run([&](TZqSymbolDialogEx& f) {
      EXPECT_EQ(f.fsEditBox, nullptr);
      EXPECT_FALSE(f.OKButton->isHidden());
      EXPECT_TRUE(f.LastCharGrid->Widget()->isHidden());
      EXPECT_EQ(f.cbxFontList->currentText(), QStringLiteral("DejaVu Sans"));
      ASSERT_TRUE(ChooseFont(f, u"Liberation Serif"));
      const int at = IndexOf(f, u'Q');
      ASSERT_GE(at, 0);
      ClickCell(*f.CharacterGrid, at);
      EXPECT_EQ(f.FCharacter, u'Q');
      (c.ok ? f.OKButton : f.btnCancel)->click();
    });
    EXPECT_EQ(result, c.ok);
    EXPECT_EQ(Dlg.Character, c.expected);
    EXPECT_EQ(Dlg.FontName, c.font);
    // The picker types nothing and notes nothing.
    EXPECT_EQ(Text().substr(0, 4), u"Text");
    EXPECT_EQ(Dlg.MRUList.Count(), 0);
    // The confirmed run writes its font back into the dialog, so the starting font is restored for
    // whatever pass follows.
    Dlg.FontName = u"DejaVu Sans";
  }
}

// Moving with the keys must choose as a click does. From A, Right reaches B (66), and Down adds
// one row of 13 to reach 79, the letter O. This relies on the font showing these letters without a
// gap.
TEST_F(SymbolDialog, TheArrowKeysChooseTheCellTheyReach) {
  Dlg.NotAttachedToEditBox = true;
  Dlg.FontName = u"DejaVu Sans";
  const bool ok = Run([](TZqSymbolDialogEx& f) {
    ClickCell(*f.CharacterGrid, IndexOf(f, u'A'));
    QTest::keyClick(f.CharacterGrid->Widget(), Qt::Key_Right);
    Pump();
    EXPECT_EQ(f.FCharacter, u'B');
    EXPECT_EQ(f.CharCode->text(), QStringLiteral("66"));
    QTest::keyClick(f.CharacterGrid->Widget(), Qt::Key_Down);
    Pump();
    EXPECT_EQ(f.FCharacter, u'B' + 13);
    f.OKButton->click();
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(Dlg.Character, u'B' + 13);
}

TEST_F(SymbolDialog, AnUnknownFontNameKeepsTheListsChoice) {
  Dlg.NotAttachedToEditBox = true;
  Dlg.FontName = u"Liberation Mono";
  Run([](TZqSymbolDialogEx& f) {
    EXPECT_EQ(f.cbxFontList->currentText(), QStringLiteral("Liberation Mono"));
    f.btnCancel->click();
  });
  // The second run is meaningful only on the same form, whose list still stands on the font of the
  // first run.
  ASSERT_NE(Dlg.dia(), nullptr);  // kept between calls
  Dlg.FontName = u"No Such Font At All";
  Run([](TZqSymbolDialogEx& f) {
    EXPECT_EQ(f.cbxFontList->currentText(), QStringLiteral("Liberation Mono"));
    // The grid's drawing font is checked as well as the list, since the two could drift apart if
    // the unknown name reached the grid.
    EXPECT_EQ(f.CharacterGrid->Canvas().Font().Name(), u"Liberation Mono");
    f.btnCancel->click();
  });
}

TEST_F(SymbolDialog, AFontWithASymbolMapTakesTheSymbolCharacterSet) {
  Dlg.Modal = true;
  Run([this](TZqSymbolDialogEx& f) {
    if (!ChooseFont(f, u"Wingdings")) {
      // The run is modal, so the form has to be cancelled before giving up, or Execute would not
      // return.
      f.btnCancel->click();
      ADD_FAILURE() << "no Wingdings stand-in installed";
      return;
    }
    // 2 is the Windows symbol character set; 1, expected further down for an ordinary font, is the
    // default character set.
    EXPECT_EQ(f.aCharset, 2);
    EXPECT_EQ(f.CharacterGrid->Canvas().Font().Charset(), 2);
    // Its characters sit where symbol text puts them.
    ASSERT_FALSE(f.IDToUnicode.empty());
    EXPECT_GE(f.Character(0), 0xF000);
    f.CharacterGrid->SetCol(0);
    f.CharacterGrid->SetRow(0);
    f.CharacterGridDblClick();
    // The character typed has the symbol set (what is typed after it goes
    // on in the attributes before it).
    TZqRTFDataCursor* cursor = Editor.TextCursor();
    TZqCharAttr typed;
    // The cursor stands behind the inserted character, so that character is at the position before
    // it. The check for a position above 0 avoids an index of -1; if it fails, typed stays empty
    // and the expectation below reports it.
    if (cursor->active_paragraph != nullptr && cursor->active_posinpar > 0) {
      cursor->RTFProps()->Attributes()->GetCharAttr(
          cursor->active_paragraph->GetCharAttr(cursor->active_posinpar - 1), typed);
    }
    EXPECT_TRUE(typed.Has(ZqAT_CharCharset));
    EXPECT_EQ(typed.Has(ZqAT_CharCharset) ? typed.Value(ZqAT_CharCharset) : 0, 2);
    ASSERT_TRUE(ChooseFont(f, u"DejaVu Sans"));
    EXPECT_EQ(f.aCharset, 1);
    f.btnCancel->click();
  });
}

TEST_F(SymbolDialog, AttachedUseNeedsAnEditorThatMayChange) {
  Dlg.SetEditBox(nullptr);
  bool shown = false;
  // If the form came up against expectation, the hook would cancel it, so the modal call still
  // ends and the test fails instead of hanging.
  Dlg.OnFormShown = [&](TZqSymbolDialogEx& f) {
    shown = true;
    f.btnCancel->click();
  };
  // No editor given and none had the focus.
  if (ZqGetEditBox(nullptr) == nullptr) {
    EXPECT_FALSE(Dlg.Execute());
  }
  Dlg.SetEditBox(&Editor);
  // An editor that refuses changes must stop the call before the form is shown, not merely block
  // the typing afterwards.
  Editor.BeforeChange = [](TObject*, bool& allow) { allow = false; };
  Dlg.Modal = true;
  EXPECT_FALSE(Dlg.Execute());
  Pump();
  EXPECT_FALSE(shown);
  Editor.BeforeChange = nullptr;
}

TEST_F(SymbolDialog, AKeptFormStaysOnTopTypesOnEachClickAndLetsAGoneEditorGo) {
  // Held by pointer so that it can be destroyed in the middle of the test while the form is still
  // open on it.
  auto editor = std::make_unique<TZqRichText>(nullptr);
  ASSERT_TRUE(Load(*editor, "\\pard Other\\par\n"));
  Dlg.SetEditBox(editor.get());
  Dlg.UseOKButton = false;
  bool shown = false;
  Dlg.OnFormShown = [&](TZqSymbolDialogEx&) { shown = true; };
  EXPECT_TRUE(Dlg.Execute());  // answers at once
  Pump();
  ASSERT_TRUE(shown);
  TZqSymbolDialogEx* f = Dlg.dia();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->Widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  ASSERT_TRUE(ChooseFont(*f, u"DejaVu Sans"));
  for (char16_t ch : {u'1', u'2'}) {
    const int at = IndexOf(*f, ch);
    ASSERT_GE(at, 0);
    ClickCell(*f->CharacterGrid, at);
    EXPECT_FALSE(f->Widget()->isHidden());
  }
  EXPECT_EQ(editor->GetTextFast().substr(0, 7), u"12Other");
  // The dialog is pointed at the fixture's editor first, but the open form still holds the old
  // one. The form has to notice the destruction itself, drop its pointer and hide.
  Dlg.SetEditBox(&Editor);
  editor.reset();
  Pump();
  EXPECT_EQ(f->fsEditBox, nullptr);
  EXPECT_TRUE(f->Widget()->isHidden());
  // Nothing to type into: a chosen character goes nowhere.
  f->FCharacter = u'3';
  // The call bypasses the hidden form's controls. The character must not land in the fixture's
  // editor either, although the dialog now refers to it.
  f->Insert();
  EXPECT_EQ(Text().substr(0, 4), u"Text");
}

TEST_F(SymbolDialog, TheEditorsInsertSymbolRequestReachesTheDialog) {
  TZqDialogCollection collection(nullptr);
  collection.SetInsertSymbol(&Dlg);  // a dialog of kind 2 fills the slot
  Editor.SetZqDialogCollection(&collection);
  // With no edit box set on the dialog, the one the form ends up with can only have come from the
  // editor's request.
  Dlg.SetEditBox(nullptr);
  Dlg.Modal = true;
  Dlg.UseOKButton = false;
  bool answered = false;
  Dlg.OnFormShown = [&](TZqSymbolDialogEx& f) {
    answered = true;
    EXPECT_EQ(f.fsEditBox, &Editor);
    ASSERT_TRUE(ChooseFont(f, u"DejaVu Sans"));
    ClickCell(*f.CharacterGrid, IndexOf(f, u'Z'));
  };
  EXPECT_TRUE(Editor.OpenDialog(zqdiaInsertSymbol, {}));
  Pump();
  EXPECT_TRUE(answered);
  EXPECT_EQ(Text().substr(0, 5), u"ZText");
  // The collection is local and goes away before the fixture's editor, so the editor must let go
  // of it here.
  Editor.SetZqDialogCollection(nullptr);
}

// Clicks that choose nothing to type: an empty cell past the font's
// characters, and control codes, which would change the text around the
// cursor (a backspace would delete).
TEST_F(SymbolDialog, NothingIsTypedForAnEmptyCellOrAControlCode) {
  ZqGetFontUnicodeRanges = nullptr;  // the grid shows the codes from 0 on
  Dlg.UseOKButton = false;
  ASSERT_TRUE(Dlg.Execute());
  Pump();
  TZqSymbolDialogEx* f = Dlg.dia();
  ASSERT_NE(f, nullptr);
  // Index equals code here: 8 is a backspace, 13 a carriage return and 0 the null character. The
  // 79 rows have 1027 cells for 1025 characters, so 1025 and 1026 are exactly the two empty cells
  // at the end of the last row.
  for (int index : {8, 13, 0, 1025, 1026}) {
    SCOPED_TRACE(index);
    ClickCell(*f->CharacterGrid, index);
    EXPECT_FALSE(f->Widget()->isHidden());
    EXPECT_EQ(f->count, 0);
  }
  EXPECT_EQ(Text().substr(0, 4), u"Text");
  EXPECT_EQ(Dlg.MRUList.Count(), 0);
  // Shows that the refused clicks have not left the form unable to type.
  ClickCell(*f->CharacterGrid, 0x41);
  EXPECT_EQ(Text().substr(0, 5), u"AText");
}

// The column count divides the number of characters to give the rows, so it must not fall to 0
// when the form is narrower than one cell.
TEST_F(SymbolDialog, AFormNarrowerThanACellKeepsOneColumn) {
  Dlg.NotAttachedToEditBox = true;
  Run([](TZqSymbolDialogEx& f) {
    f.SetBounds(f.Left(), f.Top(), 30, f.Height());
    Pump();
    EXPECT_EQ(f.CharacterGrid->ColCount(), 1);
    EXPECT_EQ(f.LastCharGrid->ColCount(), 1);
    // Rebuilds the grid while it is at its narrowest. With one column each character needs a row
    // of its own.
    f.cbxFontListChange();
    EXPECT_EQ(f.CharacterGrid->RowCount(), static_cast<int>(f.IDToUnicode.size()));
    f.CharacterGrid->Repaint();
    f.SetBounds(f.Left(), f.Top(), 500, f.Height());
    Pump();
    EXPECT_EQ(f.CharacterGrid->ColCount(), 13);
    f.btnCancel->click();
  });
}

// The codes of the font configuration's character set of a font file, as
// fc-query tells them (only those of the first 65536).
bool FontConfigCodes(const std::string& file, std::set<uint32_t>& codes) {
  const std::string command = "fc-query --format='%{charset}' '" + file + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // A failing command and an empty answer both count as failure, so a missing font file cannot
  // pass for a font without characters.
  if (pclose(pipe) != 0 || out.empty()) return false;
  size_t at = 0;
  // The answer is a list of hex items separated by blanks, each a single code or a range. The item
  // 20-7e adds 95 codes, and a0 adds one.
  while (at < out.size()) {
    while (at < out.size() && out[at] == ' ') ++at;
    if (at >= out.size()) break;
    size_t end = out.find(' ', at);
    if (end == std::string::npos) end = out.size();
    const std::string item = out.substr(at, end - at);
    const size_t dash = item.find('-');
    // Without a dash the position is npos, and substr then takes the whole item as the first code.
    const uint32_t first = static_cast<uint32_t>(std::stoul(item.substr(0, dash), nullptr, 16));
    const uint32_t last =
        dash == std::string::npos
            ? first
            : static_cast<uint32_t>(std::stoul(item.substr(dash + 1), nullptr, 16));
    // Codes above 0xFFFF are cut off because the grid stores its characters in 16 bits and could
    // not show them.
    for (uint32_t c = first; c <= last && c <= 0xFFFF; ++c) codes.insert(c);
    at = end;
  }
  return true;
}

TEST_F(SymbolDialog, CoverageAgreesWithTheFontConfiguration) {
  // fc-query comes with the font configuration the build installs.
  ASSERT_EQ(std::system("command -v fc-query >/dev/null 2>&1"), 0) << "no fc-query";
  Dlg.NotAttachedToEditBox = true;
  Run([](TZqSymbolDialogEx& f) {
    int compared = 0;
    for (const char16_t* name :
         {u"DejaVu Sans", u"Liberation Serif", u"DejaVu Sans Mono", u"Wingdings"}) {
      SCOPED_TRACE(Q(name).toStdString());
      // A font that is not installed is passed over; the count after the loop demands that at
      // least three of the four were really compared.
      if (!ChooseFont(f, name)) continue;
      const TFontMatch match = MatchFont(name, 400, false);
      std::set<uint32_t> expected;
      ASSERT_TRUE(FontConfigCodes(match.FileName, expected));
      std::set<uint32_t> shown(f.IDToUnicode.begin(), f.IDToUnicode.end());
      if (f.aCharset == 2) {
        // The font configuration counts a symbol font's codes twice: at
        // their own place and where symbol text puts them.
        std::erase_if(expected, [](uint32_t c) { return c < 0xF000; });
      }
      EXPECT_EQ(shown, expected);
      // The set hides duplicates, so equal sizes show that the grid lists no character twice.
      EXPECT_EQ(shown.size(), f.IDToUnicode.size());
      ++compared;
    }
    EXPECT_GE(compared, 3);
    f.btnCancel->click();
  });
}

}  // namespace symbol_dialog_test
