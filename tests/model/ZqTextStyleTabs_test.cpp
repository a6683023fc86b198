// Tab stops, border records and batched operations of the attribute store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"

namespace {

class TabsAndBorders : public ::testing::Test {
protected:
  // Declared before the store that points to it, so it is built first and destroyed last.
  TZqRTFProps props;
  TZqTextStyle store{&props};

  // The stops as "position kind fill colour" items.
  static std::string Tabs(const TZqTextStyle& s) {
    // The stops are listed in stored order, not sorted, so the text also shows where an edit put a
    // stop.
    std::string out;
    for (int32_t i = 0; i < s.TabstopCount(); ++i) {
      int32_t position, color;
      TTabKind kind;
      TTabFill fill;
      s.TabstopGet(i, position, kind, fill, color);
      out += std::to_string(position) + " " + std::to_string(kind) + " " + std::to_string(fill) +
             " " + std::to_string(color) + ";";
    }
    return out;
  }
  TZqTextStyle* AddStyle(const char16_t* name) {
    return props.ParStyles()->AddStyle(name, ZqStyleUsedByAll);
  }
};

TEST_F(TabsAndBorders, StopCellsAndEditing) {
  EXPECT_TRUE(store.TabstopAdd(720, tkDecimal, tkDots, 3));
  // Adding an identical stop changes nothing and returns false.
  EXPECT_FALSE(store.TabstopAdd(720, tkDecimal, tkDots, 3));
  // The cell packs four fields: kind 3 in the lowest bits, fill 1 from bit 3 (8), colour index 3
  // from bit 6 (192), and the position plus 14400 from bit 14. Together that is 247726283.
  const uint32_t cell = 3 | 8 | 192 | (uint32_t{720 + 14400} << 14);
  EXPECT_EQ(store.AGetZqSS(false, true, true, true, false),
            "Tab:" + std::to_string(static_cast<int32_t>(cell)) + ";");

  store.TabstopAdd(300, tkRight, tkNoFill, 0);
  // The rightmost stop is an ordinary right tab at the fixed position 61439, so it sorts behind
  // the others.
  EXPECT_TRUE(store.TabstopAddRightMost(tkHyphen));
  EXPECT_EQ(Tabs(store), "720 3 1 3;300 1 0 0;61439 1 3 0;");
  EXPECT_EQ(store.TabStopSort(), 3);
  EXPECT_EQ(Tabs(store), "300 1 0 0;720 3 1 3;61439 1 3 0;");
  EXPECT_EQ(store.TabstopGetFirstPos(), 300);

  // A move takes the stop out and appends it at the new position with its kind, fill and colour.
  // That breaks the sorted order, so 1440 now stands after 61439.
  store.TabstopMove(720, 1440);
  EXPECT_EQ(Tabs(store), "300 1 0 0;61439 1 3 0;1440 3 1 3;");
  store.TabstopMove(5, 50);  // no stop there
  EXPECT_TRUE(store.TabstopDelete(300));
  EXPECT_FALSE(store.TabstopDelete(300));
  // The result is an index in stored order: with 300 gone, 61439 is at 0 and 1440 at 1.
  EXPECT_EQ(store.TabstopFind(1440), 1);

  TZqTextStyle other(&props);
  EXPECT_FALSE(store.TabstopEqual(&other));
  other.TabstopAssign(&store);
  EXPECT_TRUE(store.TabstopEqual(&other));
  store.TabstopClear();
  // A null argument counts as a store without stops, so it equals the cleared one.
  EXPECT_TRUE(store.TabstopEqual(nullptr));
  EXPECT_EQ(store.TabstopGetFirstPos(), 0);

  // Positions down to -14400 fit the cell; beyond the field nothing is stored.
  EXPECT_TRUE(store.TabstopAdd(-14400, tkLeft, tkNoFill, 0));
  // -14400 plus 14400 is 0, the lowest value the field can hold; one less would be negative, so
  // the stop is refused.
  EXPECT_FALSE(store.TabstopAdd(-14401, tkLeft, tkNoFill, 0));
  EXPECT_EQ(store.TabstopCount(), 1);
}

TEST_F(TabsAndBorders, NextStopWithGridAndRightTabSnapping) {
  // With no stops the grid decides, and the result 10000 marks a grid point. From 719 the point at
  // 720 is too close, so 1440 is taken. A grid point past the limit gives 0 although value is
  // still filled. With a grid of 0 the result is -1 and both outputs keep their start values.
  struct Case {
    int32_t after, until, grid;
    int32_t result, value;
    TTabKind kind;
  } noStops[] = {{0, 10000, 720, 10000, 720, tkLeft},
                 {719, 10000, 720, 10000, 1440, tkLeft},
                 {9500, 10000, 720, 0, 10080, tkLeft},
                 {0, 10000, 0, -1, -7, tkCenter}};
  for (const Case& c : noStops) {
    int32_t value = -7;
    TTabKind kind = tkCenter;
    EXPECT_EQ(store.TabstopGetNext(c.after, c.until, value, kind, c.grid), c.result);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(kind, c.kind);
  }

  // Added out of order on purpose, giving indices 0 to 3 in this order. The search compares
  // positions, so from 0 it returns index 2, the stop at 1000.
  store.TabstopAdd(3000, tkCenter, tkNoFill, 0);
  store.TabstopAdd(2000, tkBarTab, tkNoFill, 0);
  store.TabstopAdd(1000, tkLeft, tkNoFill, 0);
  store.TabstopAdd(12000, tkRight, tkNoFill, 0);
  int32_t value = 0;
  TTabKind kind = tkLeft;
  EXPECT_EQ(store.TabstopGetNext(0, 10000, value, kind, 720), 2);
  EXPECT_EQ(value, 1000);
  EXPECT_EQ(store.TabstopGetNext(1000, 10000, value, kind, 720), 0);  // the bar tab is skipped
  EXPECT_EQ(value, 3000);
  EXPECT_EQ(kind, tkCenter);
  // Beyond the text area the right stop snaps to its edge.
  EXPECT_EQ(store.TabstopGetNext(3000, 9000, value, kind, 720), 3);
  EXPECT_EQ(value, 9000);
  EXPECT_EQ(kind, tkRight);
}

TEST_F(TabsAndBorders, NextStopComesFromTheBaseStyleWithoutOwnStops) {
  TZqTextStyle* base = AddStyle(u"Base");
  base->TabstopAdd(500, tkLeft, tkNoFill, 0);
  // A store without stops of its own uses those of its base style, and the index returned then
  // refers to the base style's list.
  store.ASetBaseStyle(props.ParStyles()->GetID(u"Base"));
  int32_t value = 0;
  TTabKind kind = tkRight;
  EXPECT_EQ(store.TabstopGetNext(0, 10000, value, kind, 720), 0);
  EXPECT_EQ(value, 500);
  EXPECT_EQ(kind, tkLeft);
}

TEST_F(TabsAndBorders, PreviousStopAndGrid) {
  int32_t value = -1;
  TTabKind kind = tkRight;
  // The grid is searched backwards: 720 is the last point before 1000. From 500 there is none, so
  // the result is -1 with value 0.
  EXPECT_EQ(store.TabstopGetPrev(1000, value, kind, 720), 10000);
  EXPECT_EQ(value, 720);
  EXPECT_EQ(store.TabstopGetPrev(500, value, kind, 720), -1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(store.TabstopGetPrev(1000, value, kind, 0), -1);

  store.TabstopAdd(300, tkRight, tkNoFill, 0);
  // A bar tab is a drawn line rather than a stop for text, so the search skips 400 and finds 300.
  store.TabstopAdd(400, tkBarTab, tkNoFill, 0);
  EXPECT_EQ(store.TabstopGetPrev(500, value, kind, 720), 0);
  EXPECT_EQ(value, 300);
  EXPECT_EQ(kind, tkRight);
  EXPECT_EQ(store.TabstopGetPrev(2000, value, kind, 720), 10000);  // grid point 1440 is nearer
  EXPECT_EQ(value, 1440);
  EXPECT_EQ(kind, tkLeft);
  EXPECT_EQ(store.TabstopGetPrev(2000, value, kind, 0), 0);
  EXPECT_EQ(value, 300);
  // Stops exist but none lies before: no grid either.
  EXPECT_EQ(store.TabstopGetPrev(200, value, kind, 720), -1);
}

TEST_F(TabsAndBorders, StopsOfASourceTemplate) {
  TZqTextStyle tmpl(&props);
  // While a template is set, the store shows the template's stops. Adding writes to both, moving
  // changes the template alone, so the two lists drift apart: 1440 there, 720 here.
  // AIgnoreTemplateProp makes the store's own list visible again.
  store.SetSourceTemplate(&tmpl);
  store.TabstopAdd(720, tkLeft, tkNoFill, 0);
  EXPECT_EQ(tmpl.TabstopCount(), 1);
  store.TabstopMove(720, 1440);  // on the template only
  EXPECT_EQ(Tabs(store), "1440 0 0 0;");
  EXPECT_EQ(store.TabStopSort(), 0);
  store.AIgnoreTemplateProp();
  EXPECT_EQ(Tabs(store), "720 0 0 0;");
}

TEST_F(TabsAndBorders, LineValuesFromOwnFlagsOrTheBaseStyle) {
  EXPECT_EQ(store.AGetBorderType(BlLeft), -1);
  EXPECT_EQ(store.AGetBorderWidth(BlLeft), -1);
  EXPECT_EQ(store.AGetBorderColor(BlLeft), clNone);

  // The flags decide which lines exist, 1 for left and 8 for bottom. Values without a line letter
  // apply to all lines, and a value for one line overrides them, so the bottom width is 11 while
  // the left falls back to 10 and is reported as 0.
  store.ASetBorderFlags(1 | 8);
  store.ASet(ZqAT_BorderWidth, 10);
  store.ASet(ZqAT_BorderWidthB, 11);
  store.ASet(ZqAT_BorderType, 3);
  store.ASet(ZqAT_BorderColorB, 2);
  EXPECT_EQ(store.AGetBorderWidth(BlLeft), 0);  // 10 twips or less count as none
  EXPECT_EQ(store.AGetBorderWidth(BLBottom), 11);
  EXPECT_EQ(store.AGetBorderType(BLBottom), 3);
  // No colour applies to the left line, so the result is 0 rather than clNone, which is kept for
  // lines that are not there.
  EXPECT_EQ(store.AGetBorderColor(BlLeft), 0);  // index 0
  EXPECT_EQ(store.AGetBorderColor(BLBottom), props.GetColorTable(2));
  EXPECT_EQ(store.AGetBorderType(9), -1);

  TZqTextStyle* base = AddStyle(u"Boxed");
  // Flag 2 is the top line, which the store's own flags do not list. The query therefore goes to
  // the base style: its width 40 is found, and its type, never set, reads as 0. The right line is
  // in neither and stays at -1.
  base->ASetBorderFlags(2);
  base->ASet(ZqAT_BorderWidthT, 40);
  store.ASetBaseStyle(props.ParStyles()->GetID(u"Boxed"));
  EXPECT_EQ(store.AGetBorderWidth(BlTop), 40);
  EXPECT_EQ(store.AGetBorderType(BlTop), 0);
  EXPECT_EQ(store.AGetBorderWidth(BlRight), -1);
}

TEST_F(TabsAndBorders, BorderRecordColoursInAnyCellOrder) {
  // The order of setting is swapped because the general colour 5 must never overwrite the right
  // line's own 7, whichever comes first. The bottom line is not flagged, so it gets no colour
  // although the general one is set.
  for (bool colorFirst : {true, false}) {
    TZqTextStyle s(&props);
    if (colorFirst) s.ASet(ZqAT_BorderColorR, 7);
    s.ASet(ZqAT_BorderColor, 5);
    if (!colorFirst) s.ASet(ZqAT_BorderColorR, 7);
    s.ASetBorderFlags(1 | 2 | 4);
    TBorder border;
    ASSERT_TRUE(s.AGetBorder(border, false, true, false));
    EXPECT_EQ(border.BorderColor[BlLeft], 5);
    EXPECT_EQ(border.BorderColor[BlTop], 5);
    EXPECT_EQ(border.BorderColor[BlRight], 7);
    EXPECT_EQ(border.BorderColor[BLBottom], 0);
    EXPECT_EQ(border.AllBorderColor, 5);
    EXPECT_FALSE(border.UseAllBorder);
    EXPECT_TRUE(border.LineType.Contains(BlRight));
    EXPECT_FALSE(border.LineType.Contains(BLBottom));
  }
}

TEST_F(TabsAndBorders, BorderRecordsRoundTrip) {
  // Four equal sides can be stored as values for all lines, while the mixed record needs values
  // for single lines, including the bar. One store takes both in turn, so ASetBorder has to remove
  // what the earlier record left, or old values would show through.
  TBorder uniform;
  uniform.LineType = TOneBorderTypes{BlLeft, BlTop, BlRight, BLBottom, BlEnabled};
  for (int line = 0; line < 4; ++line) {
    uniform.BorderType[line] = 1;
    uniform.BorderWidth[line] = 20;
    uniform.BorderColor[line] = 4;
  }
  TBorder mixed;
  mixed.LineType = TOneBorderTypes{BlLeft, BLBottom, BLBar, BlEnabled};
  mixed.BorderType[BlLeft] = 1;
  mixed.BorderType[BLBottom] = 7;
  mixed.BorderType[BLBar] = 1;
  mixed.BorderWidth[BlLeft] = 15;
  mixed.BorderWidth[BLBottom] = 30;
  mixed.BorderWidth[BLBar] = 15;
  mixed.BorderColor[BlLeft] = 3;
  mixed.BorderColor[BLBottom] = 9;
  mixed.BorderColor[BLBar] = 3;
  for (const TBorder& written : {uniform, mixed}) {
    // A store that held an all-lines type before.
    store.ASet(ZqAT_BorderType, 3);
    store.ASetBorder(written);
    TBorder read;
    ASSERT_TRUE(store.AGetBorder(read, false, true, false));
    for (int line = 0; line < ZqBorderLineCount; ++line) {
      const bool listed = written.LineType.Contains(static_cast<TOneBorderType>(line));
      EXPECT_EQ(read.LineType.Contains(static_cast<TOneBorderType>(line)), listed) << line;
      // Lines that are not listed have no defined type, width or colour after reading, so their
      // arrays are not compared.
      if (!listed) continue;
      EXPECT_EQ(read.BorderType[line], written.BorderType[line]) << line;
      EXPECT_EQ(read.BorderWidth[line], written.BorderWidth[line]) << line;
      EXPECT_EQ(read.BorderColor[line], written.BorderColor[line]) << line;
    }
  }
  EXPECT_FALSE(store.AHasAttrib(ZqAT_BorderType));

  TBorder off = mixed;
  // Without BlEnabled the record means "no border" even though lines are still listed, and writing
  // it deletes the border cells down to an empty store.
  off.LineType.Exclude(BlEnabled);
  store.ASetBorder(off);
  EXPECT_EQ(store._AGetZqAT_Count(), 0);
}

TEST_F(TabsAndBorders, BorderRecordFromTheBaseStyle) {
  TZqTextStyle* base = AddStyle(u"Boxed");
  base->ASetBorderFlags(15);
  base->ASet(ZqAT_BorderType, 1);
  base->ASet(ZqAT_BorderWidth, 20);
  base->ASet(ZqAT_BorderColor, 2);
  store.ASetBaseStyle(props.ParStyles()->GetID(u"Boxed"));
  TBorder border;
  EXPECT_TRUE(store.AGetBorder(border, false, true, false));
  // The store has no border cells of its own, so the record is filled from the base style and
  // marked as such. All four lines share one set of values, hence UseAllBorder.
  EXPECT_TRUE(border.ComesFromStyle);
  EXPECT_TRUE(border.UseAllBorder);
  EXPECT_EQ(border.BorderWidth[BLBottom], 20);

  TZqTextStyle same(&props);
  same.ASetBorderFlags(15);
  store.ASetBorderFlags(15);
  EXPECT_TRUE(store.ABorderEqual(&same, 1));
  same.ASet(ZqAT_BorderWidthT, 40);
  // The widths differ at the top, and the comparison fails even though bit 1 stands for the left
  // line.
  EXPECT_FALSE(store.ABorderEqual(&same, 1));
  EXPECT_FALSE(store.ABorderEqual(nullptr, 0));
  same.ADel(ZqAT_BorderWidthT);
  // The borders are equal again, but bit 16 is in neither flag set of 15, so the result is still
  // false.
  EXPECT_FALSE(store.ABorderEqual(&same, 16));
}

// ----------------------------------------------------------- batches

TZqTextStyleApplyRec Rec(TZqTextStyleApplyRecOp op, int32_t a = 0, uint32_t b = 0, int32_t c = 0) {
  TZqTextStyleApplyRec r;
  r.Op = op;
  r.AValue = a;
  r.BValue = b;
  r.CValue = c;
  return r;
}

TEST_F(TabsAndBorders, BatchOfCellAndTabOperations) {
  // Records run in order, each on the result of the one before. The left indent goes 720 - 1000 =
  // -280 and is held at 0. The flags get 6 added and 2 removed, leaving 4. The tab at 2880 moves
  // to 3600 and 1440 is deleted, so one stop remains.
  const std::vector<TZqTextStyleApplyRec> recs = {
      Rec(zqStyleASet, 720, 0, ZqAT_IndentLeft),
      Rec(zqStyleASet, 5, 0, 0x100 | ZqAT_CharColor),  // the code is the low byte
      Rec(zqStyleAAdd, 0, 6, ZqAT_ParFlags),
      Rec(zqStyleASub, 0, 2, ZqAT_ParFlags),
      Rec(zqStyleAInc, -1000, ZqAT_IndentLeft, 0),
      Rec(zqStyleAInc, 100, ZqAT_CharFontSize, 0),
      Rec(zqCharASet, 1, 0, ZqAT_CharFontSize),  // applied by the cursor, not here
      Rec(zqTabSet, 1440, 1),
      Rec(zqTabSet, 2880, 0),
      Rec(zqTabMove, 2880, 0, 3600),
      Rec(zqTabDel, 1440),
      Rec(zqStyleASetBaseStyle, 77),
      Rec(zqStyleADel, 0, 0, ZqAT_CharColor),
  };
  store.AApplyRecs(recs);
  EXPECT_EQ(store.AGetDef(ZqAT_IndentLeft, -1), 0);
  EXPECT_EQ(store.AGetDef(ZqAT_ParFlags, -1), 4);
  EXPECT_EQ(store.AGetDef(ZqAT_CharFontSize, -1), 1200);  // from the default 11 pt
  EXPECT_FALSE(store.AHasAttrib(ZqAT_CharColor));
  EXPECT_EQ(Tabs(store), "3600 0 0 0;");
  // The number is stored as given, without checking that a style 77 exists.
  EXPECT_EQ(store.BaseStyleNr(), 77);

  // Only the first count records.
  store.AApplyRecs(recs, 1);
  // One record sets 720 again; had the later decrease run too, the result would be 0.
  EXPECT_EQ(store.AGetDef(ZqAT_IndentLeft, -1), 720);
  store.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqClearParAttr), Rec(zqTabClear)});
  EXPECT_FALSE(store.AHasAttrib(ZqAT_IndentLeft));
  EXPECT_TRUE(store.AHasAttrib(ZqAT_CharFontSize));
  EXPECT_EQ(store.TabstopCount(), 0);
  store.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqClearCharAttr)});
  EXPECT_FALSE(store.AHasAttrib(ZqAT_CharFontSize));
  // The paragraph flags survive both clearing operations, for paragraph and for character
  // attributes.
  EXPECT_TRUE(store.AHasAttrib(ZqAT_ParFlags));
}

TEST_F(TabsAndBorders, FailedIndentDecreaseGoesOnWithTheBatch) {
  store.ASet(ZqAT_IndentLeft, 200);
  // A step down from 200 would pass zero, so the indent is deleted instead of set to 0 or below.
  // The record after it must still be applied.
  store.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqIncIndent, -1),
                                                     Rec(zqStyleASet, 1, 0, ZqAT_Alignment)});
  EXPECT_FALSE(store.AHasAttrib(ZqAT_IndentLeft));
  EXPECT_EQ(store.AGetDef(ZqAT_Alignment, -1), 1);
}

TEST_F(TabsAndBorders, IndentSteps) {
  // Plain stores step by 360; a stop nearer than three steps is used.
  struct Case {
    int32_t left;
    int32_t tab;  // 0: none
    int32_t direction;
    int32_t expected;  // -1: deleted
  } cases[] = {{0, 0, 1, 360},       {360, 0, 1, 720},    {0, 1000, 1, 1000},   {0, 2000, 1, 360},
               {1000, 800, -1, 800}, {5000, 0, -1, 4680}, {1000, 500, -1, 720}, {300, 0, -1, -1}};
  for (const Case& c : cases) {
    TZqTextStyle s(&props);
    s.ASet(ZqAT_IndentLeft, c.left);
    if (c.tab != 0) s.TabstopAdd(c.tab, tkLeft, tkNoFill, 0);
    s.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqIncIndent, c.direction)});
    EXPECT_EQ(s.AGetDef(ZqAT_IndentLeft, -1), c.expected) << c.left << " " << c.tab;
  }
  // A hanging first line is kept inside the page.
  TZqTextStyle hanging(&props);
  hanging.ASet(ZqAT_IndentFirst, -720);
  hanging.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqIncIndent, 1)});
  EXPECT_EQ(hanging.AGetDef(ZqAT_IndentLeft, -1), 360);
  // Left plus first line must not fall below 0, so with a left indent of 360 the hang of -720 is
  // cut to -360.
  EXPECT_EQ(hanging.AGetDef(ZqAT_IndentFirst, 0), -360);
}

TEST_F(TabsAndBorders, AutoIndentHangsAtTheNextStop) {
  TZqTextStyle s(&props);
  // The left indent goes to the next stop and the first line is pulled back by the same amount, so
  // the first line stays at 0 while the others hang. Without tabs the stop is the 360 step; with a
  // tab at 900 the values are 900 and -900.
  s.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqAutoIndent, 0)});
  EXPECT_EQ(s.AGetDef(ZqAT_IndentLeft, -1), 360);
  EXPECT_EQ(s.AGetDef(ZqAT_IndentFirst, 0), -360);

  TZqTextStyle withStop(&props);
  withStop.TabstopAdd(900, tkLeft, tkNoFill, 0);
  withStop.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqAutoIndent, 500)});
  EXPECT_EQ(withStop.AGetDef(ZqAT_IndentLeft, -1), 900);
  EXPECT_EQ(withStop.AGetDef(ZqAT_IndentFirst, 0), -900);

  TZqTextStyle indented(&props);
  indented.ASet(ZqAT_IndentLeft, 1000);
  indented.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqAutoIndent, 0)});
  EXPECT_EQ(indented.AGetDef(ZqAT_IndentFirst, 0), 1000 - 720);
}

TEST_F(TabsAndBorders, NumberingLevelsAndStyles) {
  TZqRTFNumberStyleCollection* numbering = props.NumberStyles();
  // Emptied first so that a lookup by group and level can find only the two styles added below.
  // The default group has to be set before the batches, because raising the level picks the number
  // style from it.
  numbering->ClearStyles();  // only the group made here
  const int32_t group = props.NewOutlineGroup();
  numbering->SetDefaultGroupNr(group);
  for (int level = 1; level <= 2; ++level) {
    TZqRTFNumberingStyle* style = numbering->_Add(200 + level);
    style->SetGroup(group);
    style->SetLevelInGroup(level);
    style->GetTextStyle()->ASet(ZqAT_NumberINDENT, 360 * level);
  }
  store.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqStyleAInc, 1, ZqAT_NumberLevel, 0)});
  EXPECT_EQ(store.AGetDef(ZqAT_NumberLevel, 0), 1);
  EXPECT_EQ(store.AGetDef(ZqAT_NumberStyle, 0), 201);
  store.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqStyleAInc, 1, ZqAT_NumberLevel, 0),
                                                     Rec(zqSetNumberIndent)});
  EXPECT_EQ(store.AGetDef(ZqAT_NumberLevel, 0), 2);
  // Level 2 is indented by its own and level 1's number indent.
  EXPECT_EQ(store.AGetDef(ZqAT_IndentLeft, 0), 360 + 720);
  EXPECT_EQ(store.AGetDef(ZqAT_IndentFirst, 0), -720);
  // From level 2 this would reach 22.
  store.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqStyleAInc, 20, ZqAT_NumberLevel, 0)});
  EXPECT_EQ(store.AGetDef(ZqAT_NumberLevel, 0), 2);  // beyond 9: unchanged
  // Falling below level 1 ends the numbering, so the level and the number style are both removed.
  store.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqStyleAInc, -5, ZqAT_NumberLevel, 0)});
  EXPECT_FALSE(store.AHasAttrib(ZqAT_NumberLevel));
  EXPECT_FALSE(store.AHasAttrib(ZqAT_NumberStyle));
}

TEST_F(TabsAndBorders, StylesAndStyleStringsInBatches) {
  TZqTextStyle* heading = AddStyle(u"Heading");
  heading->ASet(ZqAT_CharFontSize, 1600);
  heading->ASet(ZqAT_IndentLeft, 100);
  store.ASet(ZqAT_CharFontSize, 1000);
  store.ASet(ZqAT_IndentLeft, 200);
  store.ASet(ZqAT_SpaceAfter, 60);
  const int32_t id = props.ParStyles()->GetID(u"Heading");
  // With 2 as the second value, setting the style drops the character font size so that the
  // style's 1600 can show, and leaves the paragraph indent alone.
  store.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqSetStyle, id, 2)});
  EXPECT_EQ(store.BaseStyleNr(), id);
  EXPECT_FALSE(store.AHasAttrib(ZqAT_CharFontSize));
  EXPECT_TRUE(store.AHasAttrib(ZqAT_IndentLeft));
  // Only paragraph attributes that the base style also defines are removed: Heading has a left
  // indent but no space after, so the latter stays.
  store.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqClearParAttrOverride)});
  EXPECT_FALSE(store.AHasAttrib(ZqAT_IndentLeft));
  EXPECT_TRUE(store.AHasAttrib(ZqAT_SpaceAfter));

  // The records hold numbers only, so the text travels through this field of the shared properties
  // and must be set before the batch runs. Its contents replace the old attributes, which leaves a
  // count of 1.
  props.FCurrentZqCSS = "IndentRight:90;";
  store.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqParSetZQCSS)});
  EXPECT_EQ(store._AGetZqAT_Count(), 1);
  EXPECT_EQ(store.AGetDef(ZqAT_IndentRight, 0), 90);
  store.AApplyRecs(std::vector<TZqTextStyleApplyRec>{Rec(zqStyleAClear)});
  EXPECT_EQ(store._AGetZqAT_Count(), 0);
}

}  // namespace
