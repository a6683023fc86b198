// The drop-down lists: the close-up rule (a cancelled choice is taken back
// and sends nothing, an unchanged one still goes out), the toolbar's lists
// as the toolbar makes them, number items, the font list's document fonts,
// and the stand-alone list bound to an editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "controls/ZqActnStr.h"
#include "controls/ZqTBCombo.h"
#include "controls/ZqTBFonts.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/paint/ZqPaintExtraParams.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/controls/controls_test_support.h"
#include "tests/controls/lists_support.h"
#include "tests/controls/toolbar_support.h"
#include "tests/editor/editor_test_support.h"
#include "tests/editor/rich_stand_ins.h"

namespace lists_test {

using lists_support::ItemTexts;
using lists_support::TListHost;
using lists_support::TSelectionEditor;

// A list of the toolbar's kind whose clicks, changes and close-ups are
// written down.
struct TRecordedList {
  TRecordedList() {
    for (const char16_t* t : {u" 8", u" 10", u" 12"}) list.Items().Add(t);
    list.SetItemIndex(1);
    list.OnClick = [this](TObject*) { log.push_back("click " + rich_test::Narrow(list.Text())); };
    list.OnChange = [this](TObject*) { log.push_back("change"); };
    list.OnCloseUp = [this](TObject*) { log.push_back("closeup"); };
  }
  TZqTBCombo list{nullptr};
  std::vector<std::string> log;
};

TEST(Lists, CloseUpAppliesAChoiceOnlyWhenTheListCloses) {
  {
    // Moving through the open list sends nothing; cancelling takes the
    // previous item back and still sends nothing.
    TRecordedList r;
    r.list.NotifyDropDown();
    r.list.SetItemIndex(2);
    r.list.NotifySelChange();
    r.list.CancelDropDown();
    EXPECT_EQ(r.list.ItemIndex(), 1);
    EXPECT_EQ(r.list.Text(), u" 10");
    EXPECT_TRUE(r.log.empty());
    EXPECT_FALSE(r.list.DroppedDown());
  }
  {
    // Another item: click and change, no close-up event.
    TRecordedList r;
    r.list.NotifyDropDown();
    r.list.ChooseItem(2);
    EXPECT_EQ(r.log, (std::vector<std::string>{"click  12", "change"}));
  }
  {
    // The same item again: the close-up event, then click and change.
    TRecordedList r;
    r.list.NotifyDropDown();
    r.list.ChooseItem(1);
    EXPECT_EQ(r.log, (std::vector<std::string>{"closeup", "click  10", "change"}));
  }
  {
    // A typed text that is no item: the index goes back to the one the
    // list opened with, and the choice still goes out.
    TRecordedList r;
    r.list.NotifyDropDown();
    r.list.TCustomComboBox::SetItemIndex(-1);
    r.list.SetText(u"11");
    r.list.NotifyCloseUp();
    EXPECT_EQ(r.list.ItemIndex(), 1);
    EXPECT_EQ(r.log, (std::vector<std::string>{"click  10", "change"}));
  }
}

// The open list as the user meets it: a pop-up under the field; a click
// on an item chooses it, closing it otherwise cancels.
TEST(Lists, TheOpenListIsAPopUpThatChoosesOrCancels) {
  TRecordedList r;
  r.list.SetItemHeight(16);
  r.list.SetBounds(0, 0, 80, 22);
  r.list.HandleNeeded();
  r.list.Show();
  r.list.Widget()->show();
  r.list.OpenPopup();
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(r.list.DroppedDown());
  QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(10, 1 + 16 * 2 + 5));
  EXPECT_EQ(r.log, (std::vector<std::string>{"click  12", "change"}));
  EXPECT_FALSE(r.list.DroppedDown());
  EXPECT_FALSE(popup->isVisible());

  r.log.clear();
  r.list.OpenPopup();
  popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  popup->hide();
  EXPECT_TRUE(r.log.empty());
  EXPECT_EQ(r.list.ItemIndex(), 2);
  EXPECT_FALSE(r.list.DroppedDown());
}

TEST(Lists, SelectNumberItemInsertsAMissingNumberInOrder) {
  struct Case {
    std::vector<std::string> items;
    int32_t value;
    std::vector<std::string> after;
    int32_t index;
  };
  const std::vector<Case> cases = {
      {{" 1", " 5", " 9"}, 7, {" 1", " 5", " 7", " 9"}, 2},
      {{" 1", " 5", " 9"}, 5, {" 1", " 5", " 9"}, 1},
      {{" 1", " 5", " 9"}, 12, {" 1", " 5", " 9", " 12"}, 3},
      {{" 1", " 5", " 9"}, 0, {" 0", " 1", " 5", " 9"}, 0},
      {{"x", " 5"}, 0, {"x", " 5"}, 0},  // no number reads as 0
      {{" 1", " 5", " 9"}, -1, {" 1", " 5", " 9"}, -1},
  };
  for (const Case& c : cases) {
    TZqTBCombo list(nullptr);
    for (const std::string& s : c.items) list.Items().Add(Utf8Decode(s));
    list.SetItemIndex(0);
    SelectNumberItem(list, c.value);
    EXPECT_EQ(ItemTexts(list), c.after) << c.value;
    EXPECT_EQ(list.ItemIndex(), c.index) << c.value;
  }
  // A list whose text already is the number stays as it is.
  TZqTBCombo list(nullptr);
  list.Items().Add(u" 3");
  list.SetText(u"7");
  SelectNumberItem(list, 7);
  EXPECT_EQ(list.Items().Count(), 1);
}

TEST(Lists, TheToolbarMakesItsListsWithTagsWidthsItemsAndHints) {
  TListHost host;
  host.SizeFrom = 0;
  host.SizeTo = 3;
  host.Gap = 2;
  host.ButtonHeight = 30;
  TZqTBCombo* size = ZqCreateToolbarList(host, zqlkFontSize, nullptr);
  EXPECT_EQ(size->Tag(), zqlkFontSize);
  EXPECT_EQ(size->Parent(), &host.bar);
  EXPECT_EQ(ItemTexts(*size), (std::vector<std::string>{" 1", " 2", " 3"}));
  EXPECT_EQ(size->Width(), 60);       // twice ButtonHeight
  EXPECT_EQ(size->ItemHeight(), 24);  // MulDiv(30, 4, 5)
  EXPECT_EQ(size->_AddSpace, 2);
  EXPECT_EQ(host.Gap, 0);
  EXPECT_EQ(size->Hint(), u"Font Size");
  EXPECT_TRUE(size->ShowHint());
  EXPECT_FALSE(size->ParentShowHint());
  EXPECT_EQ(host.Elements, (std::vector<TWinControl*>{size}));

  host.ButtonHeight = 12;
  TZqTBCombo* small = ZqCreateToolbarList(host, zqlkFontSize, nullptr);
  EXPECT_EQ(small->Width(), 44);
  TZqTBCombo* bk = ZqCreateToolbarList(host, zqlkBKColor, nullptr);
  EXPECT_EQ(bk->Width(), 36);
  EXPECT_EQ(ItemTexts(*bk), (std::vector<std::string>{"0"}));
  EXPECT_EQ(bk->DropDownCount(), 16);
  EXPECT_EQ(bk->Hint(), u"Character Background");

  // A list made again is kept and appended again.
  EXPECT_EQ(ZqCreateToolbarList(host, zqlkFontSize, size), size);
  EXPECT_EQ(host.Elements.back(), size);

  // A new choice goes to the toolbar's click and change handlers; the
  // same choice again first closes up (editor focus, the toolbar's exit).
  size->NotifyDropDown();
  size->ChooseItem(2);
  EXPECT_EQ(host.Log, (std::vector<std::string>{"click  3", "change"}));
  host.Log.clear();
  size->NotifyDropDown();
  size->ChooseItem(2);
  EXPECT_EQ(host.Log, (std::vector<std::string>{"exit", "click  3", "change"}));
}

// The document's fonts come on top of the fixed list at every opening, one
// copy with one separator.
TEST(Lists, OpeningTheFontListTwiceKeepsOneCopyOfTheDocumentFonts) {
  TListHost host;
  TZqTBCombo* fonts = ZqCreateToolbarList(host, zqlkFontName, nullptr);
  const int32_t fixed = fonts->Items().Count();
  ASSERT_GT(fixed, 3);
  EXPECT_EQ(fonts->iFontNameLocked, fixed);
  EXPECT_EQ(fonts->Left(), 4);

  TZqRichText editor(nullptr);
  ASSERT_TRUE(editor_test::ShowLoaded(
      editor, "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}{\\f1 Times New Roman;}}"
              "\\f0 one \\f1 two\\par}",
      500, 300));
  fonts->FRtfEdit = &editor;
  fonts->fLastFontName = u"times new roman";
  for (int round = 0; round < 2; ++round) {
    fonts->NotifyDropDown();
    fonts->CancelDropDown();
  }
  const std::vector<std::string> items = ItemTexts(*fonts);
  // The document's fonts, sorted, then one separator, then the fixed list.
  int32_t separators = 0, separatorAt = -1;
  for (int32_t i = 0; i < fonts->Items().Count(); ++i) {
    if (fonts->Items().Strings(i) == ZqFontListSeparator) {
      ++separators;
      separatorAt = i;
    }
  }
  EXPECT_EQ(separators, 1);
  ASSERT_GE(separatorAt, 2);
  EXPECT_EQ(static_cast<int32_t>(items.size()), fixed + separatorAt + 1);
  const std::vector<std::string> document(items.begin(), items.begin() + separatorAt);
  EXPECT_NE(std::find(document.begin(), document.end(), "Courier New"), document.end());
  EXPECT_NE(std::find(document.begin(), document.end(), "Times New Roman"), document.end());
  EXPECT_TRUE(std::is_sorted(document.begin(), document.end()));
  // Each opening selects the font the editor reported last.
  fonts->NotifyDropDown();
  ASSERT_GE(fonts->ItemIndex(), 0);
  EXPECT_EQ(fonts->Items().Strings(fonts->ItemIndex()), u"Times New Roman");
  fonts->CancelDropDown();
}

TEST(Lists, TheComboBoxFollowsTheEditorsSizeAndSendsItsChoices) {
  TSelectionEditor editor;
  ASSERT_TRUE(editor_test::ShowLoaded(
      editor, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs21 ten and a half\\par}", 500, 300));
  TZqComboBox size(nullptr);
  size.SetComboBoxStyle(cbsFontSize);
  EXPECT_EQ(size.Items().Count(), 67);  // 6 to 72
  size.Perform(ZqMsgLinkEditor, 0, reinterpret_cast<LPARAM>(&editor));
  EXPECT_EQ(size.FRtfEdit, &editor);
  ASSERT_GE(size.ItemIndex(), 0);
  EXPECT_EQ(size.Items().Strings(size.ItemIndex()), u" 10.5");
  EXPECT_EQ(size.Items().Strings(size.ItemIndex() - 1), u" 10");

  // Choosing " 12" sends zqtSize 12 with the parent as sender.
  size.NotifyDropDown();
  size.ChooseItem(size.IndexOf(u"12"));
  ASSERT_EQ(editor.Selections.size(), 1u);
  EXPECT_EQ(editor.Selections[0].Typ, zqtSize);
  EXPECT_EQ(editor.Selections[0].Num, 12);
  EXPECT_EQ(editor.Selections[0].Str, u" 12");
  EXPECT_FALSE(size.FLockUpdate);

  // Lists that only show: nothing goes to the editor.
  for (TZqComboBoxStyle style : {cbsIntelligentFontList, cbsStandard}) {
    TZqComboBox list(nullptr);
    list.Items().Add(u"Arial");
    list.SetComboBoxStyle(style);
    list.FRtfEdit = &editor;
    list.Items().Add(u"Liberation Sans");
    list.ChooseItem(list.Items().Count() - 1);
    EXPECT_EQ(editor.Selections.size(), 1u) << static_cast<int>(style);
  }
  // DontApplyChanges keeps the choice in the list.
  size.DontApplyChanges = true;
  size.ChooseItem(0);
  EXPECT_EQ(editor.Selections.size(), 1u);
  size.Perform(ZqMsgLinkEditor, 0, 0);
  EXPECT_EQ(size.FRtfEdit, nullptr);
}

// The intelligent list: the document's fonts, a separator and the usable
// TrueType fonts; each opening renews the document's part.
TEST(Lists, TheIntelligentFontListKeepsTheUsableFontsBelowTheDocumentFonts) {
  TZqRichText editor(nullptr);
  ASSERT_TRUE(editor_test::ShowLoaded(
      editor, "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\\f0 one\\par}", 500, 300));
  TZqComboBox list(nullptr);
  list.FRtfEdit = &editor;
  list.SetComboBoxStyle(cbsIntelligentFontList);
  const int32_t fixed = list.iFontNameLocked;
  ASSERT_GT(fixed, 0);
  EXPECT_GE(list.Items().IndexOf(u"DejaVu Sans"), 0);
  EXPECT_LT(list.Items().IndexOf(u"WenQuanYi Micro Hei"), 0);
  const int32_t first = list.Items().Count();
  EXPECT_GE(list.Items().IndexOf(u"Courier New"), 0);
  EXPECT_GE(list.Items().IndexOf(ZqFontListSeparator), 0);
  list.NotifyDropDown();
  list.CancelDropDown();
  EXPECT_EQ(list.Items().Count(), first);
  EXPECT_EQ(list.iFontNameLocked, fixed);
}

TEST(Lists, TheComboBoxFillsByItsStyle) {
  struct Case {
    TZqComboBoxStyle style;
    std::vector<std::string> items;
    int32_t index;
    bool ownerDrawn;
  };
  const std::vector<Case> cases = {
      {cbsHtmlFontSize, {" 8", " 10", " 12", " 14", " 18", " 24", " 36"}, -1, true},
      {cbsParAlignment, {"Left", "Center", "Right", "Justified"}, 0, false},
      {cbsColor, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14",
                  "15"}, -1, true},
  };
  for (const Case& c : cases) {
    TZqComboBox list(nullptr);
    int updates = 0;
    list.OnUpdateItems = [&updates](TObject*) { ++updates; };
    list.SetComboBoxStyle(c.style);
    EXPECT_EQ(ItemTexts(list), c.items) << static_cast<int>(c.style);
    if (c.index >= 0) {
      EXPECT_EQ(list.ItemIndex(), c.index);
    }
    EXPECT_EQ(list.OwnerDrawn(), c.ownerDrawn);
    EXPECT_EQ(updates, 1);
  }
  TZqComboBox list(nullptr);
  list.Items().Add(u"  Arial ");
  list.Items().Add(u"Courier");
  EXPECT_EQ(list.IndexOf(u"ARIAL"), 0);
  EXPECT_EQ(list.IndexOf(u"Times"), -1);
}

// The colour painter draws the palette colour of the item's number in a
// box; the paragraph-colour list crosses it with a grey line.
TEST(Lists, ColourItemsPaintTheirPaletteColour) {
  TListHost host;
  TZqTBCombo* par = ZqCreateToolbarList(host, zqlkParColor, nullptr);
  par->Items().Add(u"1");
  TBitmap bmp(40, 18, pf24bit);
  TCanvas& c = bmp.Canvas();
  c.Brush().SetColor(clWhite);
  ZqDrawColorItem(host, *par, c, 1, RECT{0, 0, 40, 18});
  EXPECT_EQ(c.Pixels(20, 4), host.ListPaletteColor(1));  // inside the box
  EXPECT_EQ(c.Pixels(2, 4), clBlack);                      // its frame
  EXPECT_EQ(c.Pixels(0, 4), clWhite);                      // outside
  EXPECT_EQ(c.Pixels(20, 12), clGray);                     // a third up
  // Item 0 of the background lists is the window colour.
  ZqDrawColorItem(host, *par, c, 0, RECT{0, 0, 40, 18});
  EXPECT_EQ(c.Pixels(20, 4), static_cast<TColor>(GetSysColor(COLOR_WINDOW)));
}

TEST(Lists, TheTrueTypeSignIsTwoSerifTs) {
  TBitmap bmp(14, 14, pf24bit);
  TCanvas& c = bmp.Canvas();
  c.Brush().SetColor(clWhite);
  c.FillRect({0, 0, 14, 14});
  ZqDrawTrueTypeMark(c, 0, 0, clBlack);
  // Grey T: serifs at x 0 and 7, stem at 3 and 4 down to 8, foot at 8.
  EXPECT_EQ(c.Pixels(0, 0), clGray);
  EXPECT_EQ(c.Pixels(0, 3), clGray);
  EXPECT_EQ(c.Pixels(0, 4), clWhite);
  EXPECT_EQ(c.Pixels(7, 2), clGray);
  EXPECT_EQ(c.Pixels(1, 8), clGray);
  // The black T three pixels lower right is drawn over the grey one.
  EXPECT_EQ(c.Pixels(3, 3), clBlack);
  EXPECT_EQ(c.Pixels(6, 10), clBlack);
  EXPECT_EQ(c.Pixels(13, 13), clWhite);
}

// ------------------------------------------------ the closed field's keys

// A size list of the toolbar's kind as a window, whose clicks, changes and
// close-ups are written down; keys go to its window as a user's would.
struct TKeyList : TRecordedList {
  TKeyList() {
    list.SetEditField(true);
    list.NumberField = true;
    list.SetItemHeight(16);
    list.SetBounds(0, 0, 80, 22);
    list.HandleNeeded();
    list.Show();
    list.Widget()->show();
    // Typing changes the text, which the change event hears as "edit".
    list.OnChange = [this](TObject*) { log.push_back(list.FieldEdited() ? "edit" : "change"); };
    // Entering the field selects its text.
    list.SetFocus();
    controls_test::Pump();
  }
  // Keys: a letter is typed; "<" Left, ">" Right, "^" Home, "$" End,
  // "B" Backspace, "D" Delete, "U" Up, "W" Down (arrows), "R" Return,
  // "E" Escape.
  void Keys(const char* keys) {
    for (const char* k = keys; *k != 0; ++k) {
      const char c = *k;
      Qt::Key key = Qt::Key_unknown;
      switch (c) {
        case '<': key = Qt::Key_Left; break;
        case '>': key = Qt::Key_Right; break;
        case '^': key = Qt::Key_Home; break;
        case '$': key = Qt::Key_End; break;
        case 'B': key = Qt::Key_Backspace; break;
        case 'D': key = Qt::Key_Delete; break;
        case 'U': key = Qt::Key_Up; break;
        case 'W': key = Qt::Key_Down; break;
        case 'R': key = Qt::Key_Return; break;
        case 'E': key = Qt::Key_Escape; break;
        default: break;
      }
      if (key != Qt::Key_unknown) {
        QTest::keyClick(list.Widget(), key);
      } else {
        QTest::keyClicks(list.Widget(), QString(QChar(c)));
      }
      controls_test::Pump();
    }
  }
};

TEST(ListField, TypingEditsTheFieldAndReturnOrEscapeEndsIt) {
  struct Case {
    const char* keys;
    int32_t maxLength;
    const char* text;  // the field's text after the keys
    int32_t index;     // its item
    std::vector<std::string> log;
  };
  // The list holds " 8", " 10", " 12" and shows " 10" (item 1), all of
  // it selected as the field has just been entered.
  const Case cases[] = {
      // Editing only tells the change event; the typed text is no item yet.
      {"10.5", 0, "10.5", -1, {"edit", "edit", "edit", "edit"}},
      {"^D>D", 0, "1", -1, {"edit", "edit"}},
      {">BB3", 0, " 3", -1, {"edit", "edit", "edit"}},
      // A size the list lacks goes out as typed.
      {"BB10.5R", 0, "10.5", -1, {"edit", "edit", "edit", "edit", "edit", "click 10.5", "change"}},
      // A typed text that names an item chooses it.
      {"12R", 0, " 12", 2, {"edit", "edit", "click  12", "change"}},
      // Escape takes the text back and sends nothing, also after the arrows.
      {"7E", 0, " 10", 1, {"edit"}},
      {"WE", 0, " 10", 1, {}},
      // The arrows move the choice and send nothing until Return.
      {"W", 0, " 12", 2, {}},
      {"WWWU", 0, " 10", 1, {}},
      {"WR", 0, " 12", 2, {"click  12", "change"}},
      // Return on the unchanged text goes out as an unchanged choice does.
      {"R", 0, " 10", 1, {"closeup", "click  10", "change"}},
      // No more than the longest text; Backspace at the start does nothing.
      {"$5678", 5, " 1056", -1, {"edit", "edit"}},
      {"^BBx", 0, "x 10", -1, {"edit"}},
      // A size that is no number, or none, is taken back and sends nothing.
      {"abcR", 0, " 10", 1, {"edit", "edit", "edit"}},
      {"0R", 0, " 10", 1, {"edit"}},
      {"BR", 0, " 10", 1, {"edit"}},
  };
  for (const Case& c : cases) {
    TKeyList r;
    r.list.SetMaxLength(c.maxLength);
    r.Keys(c.keys);
    EXPECT_EQ(rich_test::Narrow(r.list.Text()), c.text) << c.keys;
    EXPECT_EQ(r.list.ItemIndex(), c.index) << c.keys;
    EXPECT_EQ(r.log, c.log) << c.keys;
    EXPECT_FALSE(r.list.DroppedDown()) << c.keys;
  }
}

// Alt+Down and F4 open the list; in it the arrows move the highlight,
// Return chooses and Escape leaves it as it was.
TEST(ListField, TheKeyboardOpensAndWorksTheList) {
  for (bool f4 : {false, true}) {
    TKeyList r;
    if (f4) {
      QTest::keyClick(r.list.Widget(), Qt::Key_F4);
    } else {
      QTest::keyClick(r.list.Widget(), Qt::Key_Down, Qt::AltModifier);
    }
    controls_test::Pump();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << f4;
    EXPECT_TRUE(r.list.DroppedDown());
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(r.log, (std::vector<std::string>{"click  12", "change"})) << f4;
    EXPECT_EQ(r.list.ItemIndex(), 2);
  }
  TKeyList r;
  QTest::keyClick(r.list.Widget(), Qt::Key_F4);
  controls_test::Pump();
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  QTest::keyClick(popup, Qt::Key_Up);
  QTest::keyClick(popup, Qt::Key_Escape);
  EXPECT_FALSE(popup->isVisible());
  EXPECT_FALSE(r.list.DroppedDown());
  EXPECT_TRUE(r.log.empty());
  EXPECT_EQ(r.list.ItemIndex(), 1);
}

// A list that only chooses: typing leaves its text alone, and Return goes
// on to the window around it until the arrows moved the choice.
TEST(ListField, AChoosingListTakesNoText) {
  TKeyList r;
  r.list.SetEditField(false);
  EXPECT_EQ(r.list.Perform(WM_GETDLGCODE, VK_RETURN, 0) & DLGC_WANTALLKEYS, 0);
  r.Keys("x^");
  EXPECT_EQ(r.list.Text(), u" 8");
  EXPECT_NE(r.list.Perform(WM_GETDLGCODE, VK_RETURN, 0) & DLGC_WANTALLKEYS, 0);
  r.Keys("R");
  EXPECT_EQ(r.log, (std::vector<std::string>{"click  8", "change"}));
}

// The toolbar's lists: the font list takes at most 31 typed characters; a
// size typed into the size list reaches the editor with its fraction.
TEST(ListField, TheToolbarsListsTakeTypedNamesAndSizes) {
  toolbar_test::TToolbarFixture f;
  f.bar->SetConfigString(u"1b1c");
  toolbar_test::TRecordingEditor editor;
  f.bar->SetRtfEdit(&editor);
  TZqTBCombo* size = f.bar->GetSizeBox();
  ASSERT_NE(size, nullptr);
  ASSERT_TRUE(size->EditField());
  size->SetItemIndex(size->Items().IndexOf(u" 10"));
  QTest::keyClick(size->Widget(), Qt::Key_End);
  QTest::keyClicks(size->Widget(), QStringLiteral(".5"));
  QTest::keyClick(size->Widget(), Qt::Key_Return);
  controls_test::Pump();
  ASSERT_EQ(editor.Selections.size(), 1u);
  EXPECT_EQ(editor.Selections[0].Typ, zqtSize);
  EXPECT_EQ(editor.Selections[0].Str, " 10.5");
  EXPECT_EQ(editor.Selections[0].Num, 10);

  TZqTBCombo* name = f.bar->GetFontBox();
  ASSERT_NE(name, nullptr);
  ASSERT_TRUE(name->EditField());
  name->SetText(u"");
  QTest::keyClicks(name->Widget(), QString(40, QChar('m')));
  controls_test::Pump();
  EXPECT_EQ(name->Text().size(), 31u);
  QTest::keyClick(name->Widget(), Qt::Key_Escape);
  controls_test::Pump();
  EXPECT_EQ(name->Text(), u"");
  EXPECT_EQ(editor.Selections.size(), 1u);
}

// A size typed into a bound size list sets the selection's size with its
// fraction, and the list then shows it after " 10".
TEST(ListField, ATypedSizeReachesTheEditor) {
  TZqRichText editor(nullptr);
  ASSERT_TRUE(editor_test::ShowLoaded(
      editor, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 twelve\\par}", 500, 300));
  editor.SelectAll();
  TZqComboBox size(nullptr);
  size.SetComboBoxStyle(cbsFontSize);
  size.SetBounds(0, 0, 80, 22);
  size.HandleNeeded();
  size.Perform(ZqMsgLinkEditor, 0, reinterpret_cast<LPARAM>(&editor));
  ASSERT_EQ(size.Text(), u" 12");
  QTest::keyClick(size.Widget(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(size.Widget(), QStringLiteral("10.5"));
  QTest::keyClick(size.Widget(), Qt::Key_Return);
  controls_test::Pump();
  // The list reads the size back from the selection.
  size.UpdateFromEditor();
  ASSERT_GE(size.ItemIndex(), 0);
  EXPECT_EQ(size.Items().Strings(size.ItemIndex()), u" 10.5");
  EXPECT_EQ(size.Items().Strings(size.ItemIndex() - 1), u" 10");
}

// With nothing at the selection or cursor, the lists show the document's
// default text attributes.
TEST(Lists, TheComboBoxFallsBackToTheDocumentsDefaultAttributes) {
  TZqCustomRtfEdit editor(nullptr);
  ASSERT_TRUE(editor_test::ShowLoaded(editor, "{\\rtf1\\ansi plain\\par}", 500, 300));
  TZqAbstractCharAttrInterface* defaults = editor.RTFData()->ANSITextAttr();
  ASSERT_NE(defaults, nullptr);
  defaults->SetFontSize(13.5f);
  defaults->SetFontName(u"Liberation Serif");
  TZqComboBox size(nullptr);
  size.SetComboBoxStyle(cbsFontSize);
  size.Perform(ZqMsgLinkEditor, 0, reinterpret_cast<LPARAM>(&editor));
  ASSERT_GE(size.ItemIndex(), 0);
  EXPECT_EQ(size.Items().Strings(size.ItemIndex()), u" 13.5");
  TZqComboBox name(nullptr);
  name.SetComboBoxStyle(cbsScreenFonts);
  name.Perform(ZqMsgLinkEditor, 0, reinterpret_cast<LPARAM>(&editor));
  EXPECT_EQ(name.Text(), u"Liberation Serif");
}

// The size and font lists show the font that the text at the cursor is
// laid out in: a paragraph style without a size or font takes its base
// style's (over two steps of the chain, too), and letters typed there are
// laid out in the size shown.
TEST(Lists, TheSizeAndFontListsShowTheFontOfTheTextAtTheCursor) {
  TZqRichText editor(nullptr);
  ASSERT_TRUE(editor_test::ShowLoaded(
      editor,
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
      "{\\stylesheet{\\s0\\snext0\\f0\\fs24 Normal;}"
      "{\\s33\\sbasedon0\\snext33\\sb86\\sa86 Text Body;}"
      "{\\s53\\sbasedon33\\snext33\\sb86\\sa86 First paragraph;}"
      "{\\s54\\sbasedon0\\snext33\\f1\\fs56\\b Title;}}\n"
      "\\pard\\plain\\s54\\f1\\fs56\\b Title\\par\n"
      "\\pard\\plain\\s53 first\\par\n"
      "\\pard\\plain\\s33 body\\par\n"
      "\\pard\\plain\\s33 sized {\\fs18 small}\\par}",
      500, 300));
  TZqComboBox size(nullptr);
  size.SetComboBoxStyle(cbsFontSize);
  TZqComboBox name(nullptr);
  name.SetComboBoxStyle(cbsScreenFonts);
  size.Perform(ZqMsgLinkEditor, 0, reinterpret_cast<LPARAM>(&editor));
  name.Perform(ZqMsgLinkEditor, 0, reinterpret_cast<LPARAM>(&editor));
  TZqRTFDataCursor* cursor = editor.TextCursor();
  auto shown = [](TZqComboBox& list) {
    return list.ItemIndex() < 0 ? std::string("-")
                                : rich_test::Narrow(Trim(list.Items().Strings(list.ItemIndex())));
  };
  // The size a painted character at the cursor has, in points.
  auto painted = [&] {
    TZqPaintExtraParams params;
    editor.Memo()->SetCanvasAttr(cursor->active_paragraph, cursor->active_posinpar, nullptr, false,
                                 false, params, nullptr, false, false, u'x');
    return std::to_string(params.CurrFontSize / 100);
  };
  struct TCase {
    int32_t at;
    const char* text;
    const char* size;
    const char* font;
  } const cases[] = {
      {2, "Title", "28", "Arial"},
      {8, "first", "12", "Times New Roman"},
      {14, "body", "12", "Times New Roman"},
      {26, "sized small", "9", "Times New Roman"},
  };
  for (const TCase& c : cases) {
    editor.SetSelStart(c.at);
    controls_test::Pump();
    ASSERT_NE(cursor->active_paragraph, nullptr);
    ASSERT_EQ(rich_test::Narrow(cursor->active_paragraph->GetText(false, false, false)), c.text) << c.at;
    size.UpdateFromEditor();
    name.UpdateFromEditor();
    EXPECT_EQ(shown(size), c.size) << c.text;
    EXPECT_EQ(painted(), c.size) << c.text;
    EXPECT_EQ(shown(name), c.font) << c.text;
    EXPECT_FLOAT_EQ(editor.CurrAttr()->Size(), std::stof(c.size)) << c.text;
    EXPECT_EQ(rich_test::Narrow(editor.CurrAttr()->FontName()), c.font) << c.text;
  }

  // A selection inside one paragraph shows its paragraph's size too.
  for (const TCase& c : {cases[0], cases[2]}) {
    editor.SetSelStart(c.at - 1);
    editor.SetSelLength(2);
    controls_test::Pump();
    size.UpdateFromEditor();
    EXPECT_EQ(shown(size), c.size) << c.text;
  }

  // Letters typed into the body take the size the list shows.
  editor.SetSelStart(14);
  editor.SetSelLength(0);
  controls_test::Pump();
  QTest::keyClicks(editor.Widget(), QStringLiteral("xy"));
  controls_test::Pump();
  ASSERT_EQ(rich_test::Narrow(cursor->active_paragraph->GetText(false, false, false)), "boxydy");
  size.UpdateFromEditor();
  EXPECT_EQ(shown(size), "12");
  editor.SetSelStart(14);
  ASSERT_EQ(cursor->active_paragraph->CharItem[static_cast<size_t>(cursor->active_posinpar)], u'x');
  EXPECT_EQ(painted(), "12");
}

}  // namespace lists_test
