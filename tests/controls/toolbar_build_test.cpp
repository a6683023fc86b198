// The toolbar's build: the configuration string, the element sets, the
// button records and the placing of the elements in rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/qt/actions.h"
#include "tests/controls/toolbar_support.h"

namespace toolbar_test {

// The main window's string, with the colour codes as buttons and as lists.
TEST(ToolbarBuild, TheMainWindowStringMakesItsElementsInOrder) {
  TToolbarFixture f(1000);
  f.bar->SetConfigString(kMainWindowConfig);
  const std::string buttons = "B4 B5 B6 B8 B7 B9 Ba C1 C2 C3 C4 Ca Cb Cc Cd H1 H3 H4 H5 H6 H7 H8 "
                              "Ha Hb Hg Hh Hi Hj Hk Hl Hm Hn J1 J2 J3 J4 J5 H2 J6 Jb Jc Jd";
  EXPECT_EQ(Join(f.Elements()), "D3 D4 E9 F1 F2 F4 Ea list4 list1 list2 1d 1e 1f " + buttons);
  EXPECT_TRUE(f.bar->UseConfigString);
  EXPECT_EQ(f.bar->SpeedButton_Count(), 52);
  EXPECT_EQ(f.bar->FontColor, nullptr);

  f.bar->SetStandardColorDropdowns(true);
  EXPECT_EQ(Join(f.Elements()), "D3 D4 E9 F1 F2 F4 Ea list4 list1 list2 list3 list5 list6 " + buttons);
  EXPECT_EQ(f.bar->SpeedButton_Count(), 49);
  ASSERT_NE(f.bar->FontColor, nullptr);
  EXPECT_EQ(f.bar->FontColor->Tag(), zqTagFontColor);
  EXPECT_EQ(f.bar->FontBKColor->Tag(), zqTagBKColor);
  EXPECT_EQ(f.bar->ParBKColor->Tag(), zqTagParColor);
  // Back to buttons: the colour lists go.
  f.bar->SetStandardColorDropdowns(false);
  EXPECT_EQ(f.bar->FontColor, nullptr);
  EXPECT_EQ(f.Elements()[10], "1d");
}

// Sets mode: lists first; the equivalent string makes the same elements.
TEST(ToolbarBuild, TheSetsGiveBackAnEquivalentConfigString) {
  TToolbarFixture f(1000);
  EXPECT_FALSE(f.bar->UseConfigString);
  EXPECT_EQ(Join(f.Elements()), "list1 list2 1d 1f B4 B5 B6 C1 C2 C3 C4 D3 D4 F2 F3 E5 E6 E7 E9 Ea H1");
  EXPECT_EQ(rich_test::Narrow(f.bar->_AutoConfigString()),
            "1b1c1d1fB4B5B6|C1C2C3C4|D3D4|F2F3|E5E6E7E9Ea|H1;");
  const std::vector<std::string> fromSets = f.Elements();

  TToolbarFixture g(1000);
  g.bar->SetConfigString(f.bar->_AutoConfigString());
  EXPECT_TRUE(g.bar->UseConfigString);
  EXPECT_EQ(g.Elements(), fromSets);
  // Each "|" is one group break in front of the next button.
  EXPECT_EQ(g.Button("C1")->_AddSpace, 1);
  EXPECT_EQ(g.Button("C2")->_AddSpace, 0);

  // With colour lists the sets add the three lists after the others, and
  // the string holds only the codes of the other lists.
  f.bar->SetStandardColorDropdowns(true);
  EXPECT_EQ(Join(f.Elements()), "list1 list2 list3 list6 B4 B5 B6 C1 C2 C3 C4 D3 D4 F2 F3 E5 E6 E7 "
                                "E9 Ea H1");
  EXPECT_EQ(rich_test::Narrow(f.bar->_AutoConfigString()),
            "1b1cB4B5B6|C1C2C3C4|D3D4|F2F3|E5E6E7E9Ea|H1;");
}

// The reader of the string, case by case: elements made and the gap count
// of each.
TEST(ToolbarBuild, TheConfigStringReaderTakesCodesBreaksAndActions) {
  TCustomActionList actions(nullptr);
  TCustomAction save(nullptr);
  save.SetName(u"SaveAll");
  save.SetCaption(u"Save all");
  save.SetActionList(&actions);
  struct Case {
    const char16_t* config;
    const char* elements;
    std::vector<int> gaps;
  };
  const Case cases[] = {
      {u"B4|B5", "B4 B5", {0, 1}},
      {u"B4||B5", "B4 B5", {0, 2}},
      {u"B4-B5", "B4 B5", {0, 1}},
      {u"B4;B5", "B4 B5", {0, 0}},
      {u"B4 \tB5", "B4 B5", {0, 0}},
      {u"b4B4", "B4", {0}},          // lower case: no code
      {u"zzB4", "B4", {0}},          // no code at all
      {u"|zz|B4", "B4", {2}},        // breaks before a skipped pair stay pending
      {u"B4B", "B4", {0}},           // a lone last character is not read
      {u"B4|", "B4", {0}},           // nor a lone last break
      {u"[saveall]B4", "[SaveAll] B4", {0, 0}},
      {u"B4|[SAVEALL", "B4 [SaveAll]", {0, 1}},  // no "]": the name runs to the end
      {u"[Nothing]B4", "B4", {0}},
      {u"1b1b", "list1", {0}},       // a list is made once
      {u"1d", "1d", {0}},
  };
  for (const Case& c : cases) {
    TToolbarFixture f(1000);
    f.bar->SetActionList(&actions);
    f.bar->SetConfigString(c.config);
    EXPECT_EQ(Join(f.Elements()), c.elements) << rich_test::Narrow(c.config);
    std::vector<int> gaps;
    for (TWinControl* e : f.bar->ConfigStringControls()) {
      if (auto* b = dynamic_cast<TZqSpeedButton*>(e)) gaps.push_back(b->_AddSpace);
      if (auto* l = dynamic_cast<TZqTBCombo*>(e)) gaps.push_back(l->_AddSpace);
    }
    EXPECT_EQ(gaps, c.gaps) << rich_test::Narrow(c.config);
  }
}

// An action button: sized from its caption, runs its action.
TEST(ToolbarBuild, AnActionButtonIsSizedFromItsCaptionAndRunsTheAction) {
  TCustomActionList actions(nullptr);
  TCustomAction save(nullptr);
  save.SetName(u"SaveAll");
  save.SetCaption(u"Save all");
  save.SetActionList(&actions);
  int runs = 0;
  save.OnExecute = [&](TObject*) { ++runs; };
  int initialised = 0;
  TToolbarFixture f(1000);
  f.bar->OnInitActionButton = [&](TObject*, TZqSpeedButton* b) {
    ++initialised;
    EXPECT_EQ(b->Action(), &save);
  };
  f.bar->SetActionList(&actions);
  f.bar->SetConfigString(u"[SaveAll]");
  ASSERT_EQ(f.bar->SpeedButton_Count(), 1);
  TZqSpeedButton* face = f.bar->Speedb(1).Face;
  EXPECT_EQ(initialised, 1);
  EXPECT_EQ(face->Width(), f.bar->MeasureCanvas().TextWidth(u"Save all "));
  EXPECT_EQ(face->Caption(), u"Save all");
  face->SetEnabled(true);
  face->PressButton();
  EXPECT_EQ(runs, 1);
}

// ShowAllElements: the string is ignored; every standard button of the
// fixed order, the colour buttons only for their list members.
TEST(ToolbarBuild, AllElementsIgnoreTheStringAndGrowTheRecords) {
  TToolbarFixture f(1000);
  f.bar->SetConfigString(u"B4B5B6");
  f.bar->SetShowAllElements(zqAllButtons);
  EXPECT_FALSE(f.bar->UseConfigString);
  EXPECT_EQ(f.bar->SpeedButton_Count(), 94);  // 92 of the order, 1d and 1f
  std::vector<std::string> e = f.Elements();
  EXPECT_EQ(e[0], "list1");
  EXPECT_EQ(e[2], "1d");
  EXPECT_EQ(e[3], "1f");
  EXPECT_EQ(e[4], "B1");
  EXPECT_EQ(e.back(), "Cf");
  for (const char* never : {"Be", "Bf", "F1", "Jc", "Jd"})
    EXPECT_EQ(f.Button(never), nullptr) << never;

  // Every button and every list: 95 buttons; the array grew from 40 by
  // steps of 30.
  f.bar->SetShowAllElements(zqButtonsAndLists);
  EXPECT_EQ(f.bar->SpeedButton_Count(), 95);
  EXPECT_EQ(f.bar->SpeedbLength(), 98);
  for (int32_t i = 1; i <= 95; ++i) {
    ASSERT_NE(f.bar->Speedb(i).Face, nullptr) << i;
    EXPECT_EQ(f.bar->Speedb(i).Face->Tag(), i + 10);
  }
  EXPECT_NE(f.bar->ParStyle, nullptr);
  // Back to a short string: the faces beyond it are freed.
  f.bar->SetShowAllElements(zqSelectedElements);
  EXPECT_EQ(f.bar->SpeedButton_Count(), 3);
  EXPECT_EQ(f.bar->Speedb(4).Face, nullptr);
  EXPECT_EQ(f.bar->ParStyle, nullptr);
}

// One set member adds its own button, whatever the others are.
TEST(ToolbarBuild, SetMembersAddTheirButtonsIndependently) {
  TToolbarFixture f(1000);
  f.bar->BeginUpdate();
  f.bar->SetSel_ListBoxes({});
  f.bar->SetSel_StatusIcons({SelNormal});
  f.bar->SetSel_ActionIcons({});
  f.bar->SetSel_EditIcons({});
  f.bar->SetSel_TableIcons({SelBAllOn, SelCut /* not of this set: dropped */});
  f.bar->EndUpdate();
  EXPECT_EQ(Join(f.Elements()), "B3 Hh");
  EXPECT_EQ(rich_test::Narrow(f.bar->_AutoConfigString()), "B3|Hh;");
  EXPECT_FALSE(f.bar->sel_TableIcons().Contains(SelCut));
}

// A rebuild keeps the faces in order of the records and resets Down.
TEST(ToolbarBuild, ARebuildKeepsTheFacesAndResetsDown) {
  TToolbarFixture f(1000);
  f.bar->SetConfigString(u"B4C1C2");
  TZqSpeedButton* bold = f.Button("B4");
  f.bar->SelectIcon(0, 256, 2);
  f.bar->SelectIcon(0, 512, 4);
  EXPECT_TRUE(bold->Down());
  EXPECT_FALSE(f.Button("C1")->Down());
  f.bar->SetConfigString(u"B4C1C2 ");
  EXPECT_EQ(f.Button("B4"), bold);
  EXPECT_FALSE(bold->Down());
  EXPECT_TRUE(f.Button("C1")->Down());
  EXPECT_FALSE(f.Button("C2")->Down());
}

// Placing: rows, group breaks, KeepGroupsTogether, a toolbar narrower
// than one element, ButtonHeight.
TEST(ToolbarBuild, RowsKeepGroupsTogetherAndFollowTheButtonHeight) {
  // String mode: a break adds WidthBetweenGroups; a button that does not
  // fit starts a new row.
  TToolbarFixture s(100);
  s.bar->SetConfigString(u"B4B5|C1C2C3");
  EXPECT_EQ(s.Button("B4")->Left(), 3);
  EXPECT_EQ(s.Button("B4")->Top(), 2);
  EXPECT_EQ(s.Button("B5")->Left(), 25);
  EXPECT_EQ(s.Button("C1")->Left(), 25 + 22 + 4);
  EXPECT_EQ(s.Button("C2")->Left(), 73);
  EXPECT_EQ(s.Button("C3")->Left(), 3);  // 73 + 22 + 22 > 100 - 1
  EXPECT_EQ(s.Button("C3")->Top(), 2 + 22 + 2);

  // Sets mode, buttons: the alignment group moves whole to the next row.
  auto setsBar = [](int width, bool keep) {
    auto f = std::make_unique<TToolbarFixture>(width);
    f->bar->BeginUpdate();
    f->bar->SetSel_ListBoxes({});
    f->bar->SetSel_ActionIcons({});
    f->bar->SetSel_EditIcons({});
    f->bar->SetSel_TableIcons({});
    f->bar->SetSel_StatusIcons({SelBold, SelItalic, SelLeft, SelCenter, SelBlock});
    f->bar->SetKeepGroupsTogether(keep);
    f->bar->EndUpdate();
    return f;
  };
  auto kept = setsBar(110, true);
  EXPECT_EQ(kept->Button("B4")->Left(), 3);
  EXPECT_EQ(kept->Button("B5")->Left(), 25);
  EXPECT_EQ(kept->Button("C1")->Left(), 1);  // moved with its group
  EXPECT_EQ(kept->Button("B4")->Top(), 3);  // buttons of the sets at y, not y - 1
  EXPECT_EQ(kept->Button("C1")->Top(), 27);
  EXPECT_EQ(kept->Button("C2")->Left(), 23);
  EXPECT_EQ(kept->Button("C3")->Left(), 45);
  EXPECT_EQ(kept->Button("C3")->Top(), 27);
  auto split = setsBar(110, false);
  EXPECT_EQ(split->Button("C1")->Left(), 51);
  EXPECT_EQ(split->Button("C1")->Top(), 3);
  EXPECT_EQ(split->Button("C3")->Top(), 27);
  // A group wider than a row is split after the move, not moved again.
  auto tight = setsBar(60, true);
  EXPECT_EQ(tight->Button("C1")->Top(), 27);
  EXPECT_EQ(tight->Button("C2")->Top(), 27);
  EXPECT_EQ(tight->Button("C3")->Top(), 51);

  // Narrower than one element: still one element per row.
  TToolbarFixture narrow(10);
  narrow.bar->SetConfigString(u"B4B5");
  EXPECT_EQ(narrow.Button("B4")->Top(), 2);
  EXPECT_EQ(narrow.Button("B5")->Left(), 3);
  EXPECT_EQ(narrow.Button("B5")->Top(), 26);

  // ButtonHeight: square buttons of that size, lists of that height; the
  // zoom button keeps its width; 0 takes the font's size.
  TToolbarFixture h(1000);
  h.bar->SetConfigString(u"1cB4Fb");
  h.bar->UpdateZoomDisplay(75);
  h.bar->SetButtonHeight(30);
  EXPECT_EQ(h.Button("B4")->Width(), 30);
  EXPECT_EQ(h.Button("B4")->Height(), 30);
  EXPECT_EQ(h.Button("Fb")->Width(), 80);
  EXPECT_EQ(h.bar->FontSize->Height(), 30);
  EXPECT_EQ(h.bar->FontSize->ItemHeight(), 24);
  h.bar->SetButtonHeight(0);
  EXPECT_EQ(h.Button("B4")->Height(), h.bar->DefaultButtonSize());
  // An aligned toolbar takes the height of its rows.
  TToolbarFixture a(60);
  a.bar->SetAlign(alTop);
  a.bar->SetConfigString(u"B4B5B6");
  // Rows at 3 and 27 (placed one pixel higher), 22 high, the inset and 2.
  EXPECT_EQ(a.bar->Height(), 27 + 22 + 1 + 2);
}

}  // namespace toolbar_test
