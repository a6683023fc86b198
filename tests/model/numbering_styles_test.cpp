/*
 * Covers the numbering styles: how settings are kept as attribute codes in a text style, how a
 * pattern such as {1}.{2}. is split around a number, and how styles are named, grouped into
 * outline levels, looked up, compared and drawn. The fixture empties the collection of a fresh
 * property set, so the counts in the tests include only what they add. Groups are read in two
 * steps: InitGroupArray prepares the levels of one group, then GroupItem and the _Tmp fields give
 * access to them, until the styles are made anew.
 */
#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"

namespace {

class NumberingStyles : public ::testing::Test {
protected:
  TZqRTFProps props;
  // Bound to an object inside props, so props has to be declared before it.
  TZqRTFNumberStyleCollection& numbering = *props.NumberStyles();

  // The tests build their own styles; new properties hold the defaults.
  NumberingStyles() { numbering.ClearStyles(); }

  // A group of styles with the given indents at levels 1, 2, ...
  TZqRTFNumberingStyle* LevelWithIndents(int32_t group, std::initializer_list<int32_t> indents) {
    TZqRTFNumberingStyle* last = nullptr;
    int32_t level = 1;
    for (int32_t indent : indents) {
      // Levels count from 1 in the order of the indents. The last style, the deepest level, is
      // returned because the indents of a group add up there.
      last = numbering.AddOutlineStyle(group, level++);
      last->SetIndent(indent);
    }
    return last;
  }
};

TEST_F(NumberingStyles, PropertiesReadAndWriteTheirCodes) {
  TZqRTFNumberingStyle* s = numbering._Add(5);
  TZqTextStyle* store = s->GetTextStyle();
  EXPECT_EQ(s->TextStyleVisual(), store);

  // Sizes are stored in hundredths of a point and read as whole points, so 1150 gives 11.
  store->ASet(ZqAT_CharFontSize, 1150);
  EXPECT_EQ(s->Size(), 11);
  s->SetSize(0);
  // Zero means not set: the code is deleted instead of being stored as 0, and the indent below
  // behaves alike.
  EXPECT_FALSE(store->AHasAttrib(ZqAT_CharFontSize));

  s->SetFont(u"Courier New");
  EXPECT_EQ(s->Font(), u"Courier New");
  s->SetIndent(0);
  s->Setindentleft(720);
  s->Setindentfirst(-360);
  EXPECT_FALSE(store->AHasAttrib(ZqAT_NumberINDENT));
  EXPECT_EQ(s->indentleft(), 720);
  EXPECT_EQ(s->indentfirst(), -360);

  // Every kind is stored as its mode and read back; other modes read none.
  for (int k = zq_bullet; k < ZqNumberStyleCount; ++k) {
    s->SetStyle(static_cast<TZqNumberStyle>(k));
    EXPECT_EQ(s->Style(), k);
  }
  s->SetStyle(zq_bullet);
  // The stored mode is a code of its own and not the enum value: the bullet is kind 1 but mode 24.
  EXPECT_EQ(store->AGetDef(ZqAT_NumberMode, 0), 24);
  s->SetStyle(zq_none);
  EXPECT_FALSE(store->AHasAttrib(ZqAT_NumberMode));
  // Modes that belong to no kind read as zq_none instead of being cast to a kind that does not
  // exist.
  for (int32_t mode : {9, 25, 1000}) {
    store->ASet(ZqAT_NumberMode, mode);
    EXPECT_EQ(s->Style(), zq_none) << mode;
  }

  // The flags keep each other; the last flag gone deletes the code.
  store->ASet(ZqAT_NumberFLAGS, 0x800);
  s->SetUsePrev(true);
  s->SetIsAbstract(true);
  EXPECT_EQ(store->AGetDef(ZqAT_NumberFLAGS, 0), 0x800 | 0x2 | 0x1000);
  EXPECT_TRUE(s->UsePrev());
  EXPECT_TRUE(s->IsAbstract());
  store->ASet(ZqAT_NumberFLAGS, 0x2);
  s->SetUsePrev(false);
  // Only 0x2 was set, so clearing it leaves no flag and the code itself goes away.
  EXPECT_FALSE(store->AHasAttrib(ZqAT_NumberFLAGS));
  EXPECT_FALSE(s->UsePrev());
}

TEST_F(NumberingStyles, PatternsAndTheTextsAroundTheNumber) {
  TZqRTFNumberingStyle* s = numbering.AddOutlineStyle(1, 2);
  TZqTextStyle* store = s->GetTextStyle();

  // Without a pattern the stored texts; an empty text deletes.
  s->SetTextB(u"Nr ");
  s->SetTextA(u".");
  EXPECT_EQ(s->TextB(), u"Nr ");
  EXPECT_EQ(s->TextA(), u".");
  // Without a pattern this is just the text before joined to the text after, with no placeholder
  // between them.
  EXPECT_EQ(s->NumberText(), u"Nr .");
  s->SetTextA(u"");
  EXPECT_FALSE(store->AHasAttrib(ZqAT_NumberTEXTA));

  s->SetNumberText(u"{1}.{2}.");
  // A placeholder is stored as one character whose code is the digit less one: {1} becomes 0 and
  // {2} becomes 1. The expected value is a list of characters because a literal would end at the
  // zero.
  EXPECT_EQ(store->AGetDefStringProp(ZqAT_NumberTEXT, u""), (UnicodeString{0, u'.', 1, u'.'}));
  EXPECT_EQ(s->NumberText(), u"{1}.{2}.");
  // Setting a pattern removes the separate text stored earlier.
  EXPECT_FALSE(store->AHasAttrib(ZqAT_NumberTEXTB));

  // The texts around this level's number, with placeholders in stored form.
  struct Case {
    int32_t level;
    const char16_t* pattern;
    const char16_t* before;
    const char16_t* after;
  };
  // In <{2}|{3}> at level 3 the own number is {3}. The text before it is <, the stored code 1 for
  // {2}, and |, while > comes after. Level 0 is treated like level 1, and without an own
  // placeholder the whole pattern counts as text after.
  const Case cases[] = {
      {1, u"{1})", u"", u")"},
      {4, u"({4})", u"(", u")"},
      {1, u"Nr. {1}", u"Nr. ", u""},
      {3, u"{1}.{2}.{3}-", u"", u"-"},
      {3, u"<{2}|{3}>", u"<\x01|", u">"},
      {2, u"x{3}y", u"", u"x\x02y"},  // no placeholder of this level
      {0, u"[{1}]", u"[", u"]"},
  };
  for (const Case& c : cases) {
    // The texts depend on the level as well as on the pattern, so both are set before reading.
    s->SetLevelInGroup(c.level);
    s->SetNumberText(c.pattern);
    EXPECT_EQ(s->NumberText(), c.pattern);
    EXPECT_EQ(s->TextB(), c.before) << c.level;
    EXPECT_EQ(s->TextA(), c.after) << c.level;
  }
  // "{" followed by anything but one digit 1-9 and "}" is literal.
  s->SetNumberText(u"{0}{10}{a}");
  EXPECT_EQ(s->NumberText(), u"{0}{10}{a}");
}

TEST_F(NumberingStyles, StyleSheetNames) {
  // The name carries the id: NumSty_12 is 12, and OutSty3_107 is id 107 in group 3. Adding a known
  // name returns the style already there.
  EXPECT_EQ(numbering.Add(u"NumSty_12", 1)->StyleID(), 12);
  TZqRTFStyleElement* outline = numbering.Add(u"OutSty3_107", 1);
  EXPECT_EQ(outline->StyleID(), 107);
  EXPECT_EQ(outline->Group(), 3);
  EXPECT_EQ(numbering.Add(u"NumSty_12", 1), numbering.GetStyle(12));
  // An empty name asks for the next free id, one above 107.
  const int32_t next = numbering.Add(u"", 1)->StyleID();
  EXPECT_EQ(next, 108);
  EXPECT_EQ(numbering.CurrID(), next);
  // In turn: no known prefix, a group that is no digit, and two names without the underscore and
  // id.
  for (const char16_t* bad : {u"Bullets", u"OutStyA_1", u"OutSty1", u"OutSty12"}) {
    EXPECT_THROW(numbering.Add(bad, 1), Exception);
  }
  // A bad name in a style sheet stops the reading; what was read stays.
  TZqRTFNumberStyleCollection sheet(&props);
  try {
    sheet.SetZqCSS(u"NumSty_1=NumberMode:1;\r\nList=NumberMode:2;", false, 1);
    FAIL() << "a bad name is refused";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Numberstyle name does not start with NumSty_");
  }
  EXPECT_EQ(sheet.Count(), 1);
}

TEST_F(NumberingStyles, DefaultStyles) {
  numbering.InitOutlineStyles(false);
  // 13 styles, one for each kind, then 6 with numbers from 101, then the 9 levels of outline group
  // 1.
  ASSERT_EQ(numbering.Count(), 13 + 6 + 9);
  for (int32_t number = 1; number <= 13; ++number) {
    // Number and kind are equal in these 13, so a default style can be fetched by its kind, as
    // GetStyle(zq_1) does further down.
    TZqRTFNumberingStyle* s = numbering.Items(number - 1);
    EXPECT_EQ(s->Number(), number);
    EXPECT_EQ(s->Style(), number);
    EXPECT_EQ(s->Indent(), 360);
  }
  TZqRTFNumberingStyle* bullet = numbering.Items(0);
  EXPECT_EQ(bullet->TextB(), u"l");
  EXPECT_EQ(bullet->Font(), u"Wingdings");
  EXPECT_EQ(numbering.Items(zq_1 - 1)->TextA(), u".");
  EXPECT_EQ(numbering.Items(zq_a - 1)->TextA(), u")");
  EXPECT_EQ(numbering.Items(zq_1st - 1)->TextA(), u"");
  // The fifth of the six styles after the 13 kinds, since Items counts from 0.
  TZqRTFNumberingStyle* symbol = numbering.Items(13 + 4);
  EXPECT_EQ(symbol->TextB(), UnicodeString(1, 183));
  EXPECT_EQ(symbol->Font(), u"Symbol");
  EXPECT_EQ(numbering.Items(13)->Number(), 101);

  // Returns the number of levels found and has to run before GroupItem and _TmpLevelText are read.
  ASSERT_EQ(numbering.InitGroupArray(1), 9);
  const struct {
    TZqNumberStyle kind;
    const char16_t* before;
    const char16_t* after;
    const char16_t* one;
  } levels[] = {{zq_lg_i, u"", u".", u"I"}, {zq_lg_a, u"", u".", u"A"}, {zq_1, u"", u".", u"1"},
                {zq_a, u"", u")", u"a"},    {zq_i, u"(", u")", u"i"},   {zq_a, u"(", u")", u"a"},
                {zq_1, u"(", u")", u"1"},   {zq_1, u"(", u")", u"1"},   {zq_1, u"(", u")", u"1"}};
  for (int32_t level = 1; level <= 9; ++level) {
    TZqRTFNumberingStyle* s = numbering.GroupItem(level);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Style(), levels[level - 1].kind) << level;
    EXPECT_EQ(s->TextB(), levels[level - 1].before) << level;
    EXPECT_EQ(s->TextA(), levels[level - 1].after) << level;
    // The prepared text is the number 1 written in the kind of the level, without the texts around
    // it.
    EXPECT_EQ(s->_TmpLevelText, levels[level - 1].one) << level;
    EXPECT_TRUE(s->_TmpLevelTextDefault);
    EXPECT_EQ(s->GetTextStyle()->AGetDef(ZqAT_NumberLevel, 0), level);
  }
  // Levels outside 1 to 9 give null.
  EXPECT_EQ(numbering.GroupItem(0), nullptr);
  EXPECT_EQ(numbering.GroupItem(10), nullptr);

  // Made again, the same styles come back.
  numbering.InitOutlineStyles(false);
  EXPECT_EQ(numbering.Count(), 28);
  // The prepared group never points at freed styles.
  EXPECT_EQ(numbering.GroupItem(1), nullptr);
}

TEST_F(NumberingStyles, ProtectedStylesSurviveClearing) {
  TZqRTFNumberingStyle* kept = numbering._Add(250);
  // This lock protects one style, whereas zqNeverClearStyles below protects a whole collection.
  kept->SetLock({zqClearDoesNotDelete});
  numbering._Add(3);
  numbering.InitOutlineStyles(true);
  // With true the call only clears: style 3 is gone, the locked one stays and no defaults are
  // made.
  ASSERT_EQ(numbering.Count(), 1);
  EXPECT_EQ(numbering.Items(0), kept);
  EXPECT_EQ(numbering.Add(u"", 1)->StyleID(), 252);

  numbering.InitOutlineStyles(false);
  // The 28 defaults are added beside the protected style.
  EXPECT_EQ(numbering.Count(), 1 + 28);

  TZqRTFNumberStyleCollection locked(&props);
  locked._Add(7);
  locked.SetLockMode({zqNeverClearStyles});
  locked.ClearStyles();
  EXPECT_EQ(locked.Count(), 1);
}

TEST_F(NumberingStyles, OutlineStylesAndLookups) {
  // Group 0 means no outline group, so no level can be made in it.
  EXPECT_EQ(numbering.AddOutlineStyle(0, 1), nullptr);
  TZqRTFNumberingStyle* ninth = numbering.AddOutlineStyle(1, 12);
  // The level is capped at 9, so asking for 12 and later for 9 ends at the same style.
  EXPECT_EQ(ninth->LevelInGroup(), 9);
  EXPECT_EQ(ninth->GetTextStyle()->AGetDef(ZqAT_NumberLevel, 0), 9);
  EXPECT_EQ(numbering.AddOutlineStyle(1, 9), ninth);
  TZqRTFNumberingStyle* first = numbering.AddOutlineStyle(1, 1);
  first->SetStyle(zq_lg_i);
  TZqRTFNumberingStyle* single = numbering._Add(40);
  single->SetStyle(zq_lg_i);

  // A number without level stands for level 1 of its group.
  EXPECT_EQ(numbering.FindNumberStyle(ninth->Number(), 0), first);
  EXPECT_EQ(numbering.FindNumberStyle(first->Number(), 9), ninth);
  // The level decides here, even though -1 is not the number of a style.
  EXPECT_EQ(numbering.FindNumberStyle(-1, 9), ninth);
  EXPECT_EQ(numbering.FindNumberStyle(40, 0), single);
  EXPECT_EQ(numbering.FindNumberStyle(41, 0), nullptr);
  EXPECT_EQ(numbering.FindBasicStyle(zq_lg_i, -1), first);
  // Group 0 limits the search to styles outside outline groups, so first is passed over although
  // it has the same kind.
  EXPECT_EQ(numbering.FindBasicStyle(zq_lg_i, 0), single);
  EXPECT_EQ(numbering.FindBasicStyle(zq_a, -1), nullptr);
  EXPECT_EQ(numbering.GetOutlineGroupId(ninth->Number()), 1);
  // 0 tells a style without a group from -1, which stands for an unknown number.
  EXPECT_EQ(numbering.GetOutlineGroupId(40), 0);
  EXPECT_EQ(numbering.GetOutlineGroupId(999), -1);

  TZqTextStyle par(&props);
  int32_t level = -1;
  bool skip = true;
  EXPECT_EQ(numbering.FindParNumberStyle(nullptr, level, skip), nullptr);
  EXPECT_EQ(numbering.FindParNumberStyle(&par, level, skip), nullptr);
  par.ASet(ZqAT_NumberStyle, first->Number());
  // The paragraph names the style of level 1 but asks for level 9, so the lookup moves to the
  // ninth style of the same group.
  par.ASet(ZqAT_NumberLevel, 9);
  par.ASet(ZqAT_NumberFLAGS, 0x800);
  EXPECT_EQ(numbering.FindParNumberStyle(&par, level, skip), ninth);
  EXPECT_EQ(level, 9);
  // skip reports the flag 0x800 of the paragraph.
  EXPECT_TRUE(skip);
}

TEST_F(NumberingStyles, IndentsOfAGroup) {
  TZqRTFNumberingStyle* third = LevelWithIndents(1, {360, 360, 720});
  TZqTextStyle dest(&props);
  ASSERT_TRUE(third->ApplyIndents(&dest));
  // The left indent adds the levels up to this one, 360 + 360 + 720 = 1440. The first line goes
  // back by the own indent of 720, which leaves room for the number.
  EXPECT_EQ(dest.AGetDef(ZqAT_IndentLeft, 0), 1440);
  EXPECT_EQ(dest.AGetDef(ZqAT_IndentFirst, 0), -720);

  // Abstract levels and other groups do not count.
  numbering.AddOutlineStyle(1, 1)->SetIsAbstract(true);
  LevelWithIndents(2, {5000});
  third->ApplyIndents(&dest);
  // Level 1 is abstract now, so 360 + 720 = 1080 remains, and the 5000 of group 2 is not added.
  EXPECT_EQ(dest.AGetDef(ZqAT_IndentLeft, 0), 1080);

  EXPECT_FALSE(third->ApplyIndents(nullptr));
  // Without a style the call succeeds by removing both indents, so the paragraph does not keep
  // those of an earlier numbering.
  EXPECT_TRUE(TZqRTFNumberingStyle::ApplyIndents(nullptr, &dest));
  EXPECT_FALSE(dest.AHasAttrib(ZqAT_IndentLeft));
  EXPECT_FALSE(dest.AHasAttrib(ZqAT_IndentFirst));
}

TEST_F(NumberingStyles, NewOutlineGroups) {
  TZqNumberGroupItems styles = {};
  const int32_t group = numbering.NewOutlineGroup({}, styles, 500);
  // A new group comes as a pair: abstract group 1 is made first and concrete group 2 refers to it.
  // That makes 9 + 9 = 18 styles.
  EXPECT_EQ(group, 2);
  EXPECT_EQ(numbering.DefaultGroupNr(), 2);
  ASSERT_EQ(numbering.Count(), 18);
  const TZqNumberStyle kinds[] = {zq_1, zq_a, zq_i, zq_1, zq_a, zq_i, zq_1, zq_a, zq_i};
  const char16_t* patterns[] = {u"{1})",  u"{2})", u"{3})", u"({4})", u"({5})",
                                u"({6})", u"{7}.", u"{8}.", u"{9}."};
  for (int32_t k = 0; k < 9; ++k) {
    TZqRTFNumberingStyle* abstract = numbering.Items(k);
    EXPECT_EQ(abstract->Group(), 1);
    EXPECT_TRUE(abstract->IsAbstract());
    EXPECT_EQ(abstract->Style(), zq_1);
    TZqRTFNumberingStyle* s = styles[k];
    EXPECT_EQ(s->Group(), 2);
    EXPECT_EQ(s->LevelInGroup(), k + 1);
    // The level code counts from 0 here, while LevelInGroup counts from 1.
    EXPECT_EQ(s->GetTextStyle()->AGetDef(ZqAT_NumberLevel, -1), k);
    // Holds the number of the abstract group, from which the inherited attributes are taken.
    EXPECT_EQ(s->GetTextStyle()->AGetDef(ZqAT_Number_Abstract, 0), 1);
    EXPECT_FALSE(s->IsAbstract());
    EXPECT_EQ(s->Style(), kinds[k]);
    EXPECT_EQ(s->NumberText(), patterns[k]);
    EXPECT_EQ(s->Indent(), 500);
  }
  // A concrete style shows the attributes of the abstract group under its
  // own.
  numbering.Items(0)->SetFont(u"Courier New");
  numbering.Items(0)->SetSize(14);
  styles[0]->SetSize(9);
  TZqTextStyle* inherited = styles[0]->TextStyleInherited();
  // The merged attributes are a separate object; the style's own store is not changed by the
  // merge.
  EXPECT_NE(inherited, styles[0]->GetTextStyle());
  EXPECT_EQ(inherited->AGetFontName(), u"Courier New");
  // Its own 9 points win over the 14 of the abstract style, whereas the font, set only there,
  // shows through.
  EXPECT_EQ(inherited->AGetDef(ZqAT_CharFontSize, 0), 900);
  EXPECT_EQ(numbering.Items(0)->TextStyleInherited(), numbering.Items(0)->GetTextStyle());

  TZqNumberGroupItems legal = {};
  // The second pair takes 3 for its abstract group and 4 for the concrete one.
  EXPECT_EQ(numbering.NewOutlineGroup({zqNumLegal}, legal, 0), 4);
  EXPECT_EQ(legal[0]->NumberText(), u"{1}.");
  // A legal pattern repeats the numbers of all levels above it.
  EXPECT_EQ(legal[2]->NumberText(), u"{1}.{2}.{3}.");
  EXPECT_EQ(legal[8]->Style(), zq_1);
  EXPECT_EQ(legal[8]->Indent(), 0);

  EXPECT_EQ(numbering.InitGroupArray(-1), 9);
  // With -1 the group made last is prepared.
  EXPECT_EQ(numbering.GroupItem(3), legal[2]);
  TZqNumberGroupItems own = {};
  // This overload fills an array of the caller.
  EXPECT_EQ(numbering.InitGroupArray(2, own), 9);
  EXPECT_EQ(own[8], styles[8]);
  EXPECT_EQ(own[1]->_TmpLevelText, u"a");
}

TEST_F(NumberingStyles, NewGroupsNeverJoinExistingOnes) {
  // Styles listed out of group order.
  numbering.AddOutlineStyle(2, 1);
  numbering.AddOutlineStyle(1, 1);
  // The length of the array sets how many levels are made, two in this case.
  TZqRTFNumberingStyle* added[2] = {};
  const int32_t group = numbering.AddOutlineGroup(added, 0);
  // The number has to be above the highest group in use. Going by the last listed style, group 1,
  // would give 2 and mix the new levels with existing ones.
  EXPECT_EQ(group, 3);
  EXPECT_EQ(added[1]->Group(), 3);
  EXPECT_EQ(added[1]->LevelInGroup(), 2);
  EXPECT_TRUE(added[1]->IsAbstract());
}

TEST_F(NumberingStyles, AddNumberStyleReusesEqualStyles) {
  const int32_t a = numbering.AddNumberStyle(zq_1, u"(", u")", u"Arial", 360, 12, false, 0, 0);
  TZqRTFNumberingStyle* s = numbering.Items(0);
  EXPECT_EQ(s->Number(), a);
  EXPECT_EQ(s->Size(), 12);
  EXPECT_EQ(s->Indent(), 360);
  EXPECT_EQ(s->Font(), u"Arial");
  // Indent and size count only when given.
  EXPECT_EQ(numbering.AddNumberStyle(zq_1, u"(", u")", u"ARIAL", 0, 0, false, 0, 0), a);
  EXPECT_NE(numbering.AddNumberStyle(zq_1, u"(", u")", u"Arial", 720, 0, false, 0, 0), a);
  EXPECT_NE(numbering.AddNumberStyle(zq_1, u"(", u")", u"Arial", 0, 0, true, 0, 0), a);
  EXPECT_NE(numbering.AddNumberStyle(zq_i, u"(", u")", u"Arial", 0, 0, false, 0, 0), a);
  // The first style and the three that differed in indent, in the boolean argument or in kind.
  EXPECT_EQ(numbering.Count(), 4);

  // Equal styles: same group, level, name and attributes, not abstract.
  TZqRTFNumberingStyle* copy = numbering._Add(0);
  copy->SetTextStyle(s->GetTextStyle());
  // The style passed in is not returned as its own match; the earlier one with the same attributes
  // is.
  EXPECT_EQ(numbering.FindEqual(copy, -1), s);
  s->SetIsAbstract(true);
  copy->SetTextStyle(s->GetTextStyle());
  // Both are abstract and equal now, and still no match is reported.
  EXPECT_EQ(numbering.FindEqual(copy, -1), nullptr);
}

TEST_F(NumberingStyles, NumberStringsAndOutlineLists) {
  numbering.InitOutlineStyles(false);
  auto* decimal = static_cast<TZqRTFNumberingStyle*>(numbering.GetStyle(zq_1));
  EXPECT_EQ(decimal->GetNumberString(3), u"3.");
  decimal->SetTextB(u"(");
  decimal->SetTextA(u")");
  EXPECT_EQ(decimal->GetNumberString(3), u"(3)");
  auto* roman = static_cast<TZqRTFNumberingStyle*>(numbering.GetStyle(zq_lg_i));
  EXPECT_EQ(roman->GetNumberString(14), u"XIV.");

  TZqNumberGroupItems legal = {};
  const int32_t legalGroup = numbering.NewOutlineGroup({zqNumLegal}, legal, 0);
  // The pattern is {1}.{2}.{3}. and only the own level gets the 4; the levels above are shown as
  // 1.
  EXPECT_EQ(legal[2]->GetNumberString(4), u"1.1.4.");

  TStringList list;
  // The list is added to and not emptied, so this entry keeps index 0.
  list.Add(u"kept");
  EXPECT_EQ(numbering.GetOutlineList(list), 2);  // the abstract group is left out
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Strings(1), u"I. A. 1. a) (i) (a) (1) (1) (1) ");
  // The object pointer carries the group number itself and must not be dereferenced.
  EXPECT_EQ(reinterpret_cast<intptr_t>(list.Objects(1)), 1);
  EXPECT_EQ(list.Strings(2),
            u"1. 1.1. 1.1.1. 1.1.1.1. 1.1.1.1.1. 1.1.1.1.1.1. 1.1.1.1.1.1.1. "
            u"1.1.1.1.1.1.1.1. 1.1.1.1.1.1.1.1.1. ");
  EXPECT_EQ(reinterpret_cast<intptr_t>(list.Objects(2)), legalGroup);

  // A missing level leaves its blank, and nothing in the patterns below.
  numbering.DeleteItem(legal[1]);
  list.Clear();
  numbering.GetOutlineList(list);
  // Level 1 gives "1. ", the missing level 2 only its blank. In {1}.{2}.{3}. the middle number is
  // empty, which leaves two points in a row: "1..1.".
  EXPECT_TRUE(list.Strings(1).starts_with(u"1.  1..1. "));
}

TEST_F(NumberingStyles, DrawingANumber) {
  TBitmap bitmap(160, 60);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Font().SetName(u"Tahoma");
  TZqRTFNumberingStyle* s = numbering._Add(3);
  s->SetStyle(zq_1);
  s->SetTextB(u"(");
  s->SetTextA(u")");

  // Without font, size and colour the canvas keeps its font and draws in
  // the window text colour.
  s->DrawTo(canvas, 3, 10, 40, 96, 0);
  EXPECT_EQ(canvas.Font().Name(), u"Tahoma");
  EXPECT_EQ(canvas.Font().Color(), clWindowText);

  s->SetFont(u"Arial");
  s->SetSize(20);
  s->GetTextStyle()->ASetColor(ZqAT_CharColor, clRed);
  TBitmap red(160, 60);
  s->DrawTo(red.Canvas(), 3, 10, 40, 96, 0);
  TFont& font = red.Canvas().Font();
  EXPECT_EQ(font.Name(), u"Arial");
  EXPECT_EQ(font.Size(), 20);
  EXPECT_EQ(font.Color(), clRed);
  // The text stands on the baseline at y = 40.
  int top = 60, bottom = 0, left = 160;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 160; ++x) {
      // White is the background. The top byte is masked off because it is not part of the colour.
      if ((red.PixelRow(y)[x] & 0xFFFFFF) == 0xFFFFFF) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
    }
  }
  EXPECT_GE(left, 10);
  EXPECT_LT(top, 40 - 10);
  EXPECT_GT(bottom, 40);  // the brackets reach below the baseline
  EXPECT_LT(bottom, 40 + 10);

  // Too wide for the room given: the font shrinks to fit.
  const int32_t height = font.Height();
  const int32_t full = red.Canvas().TextWidth(u"(3)");
  s->DrawTo(red.Canvas(), 3, 10, 40, 96, full / 2);
  // The height shrinks in the ratio of the room to the full width, which is about half here.
  EXPECT_EQ(font.Height(), MulDiv(height, full / 2, full));
  s->DrawTo(red.Canvas(), 3, 10, 40, 96, full * 2);
  // Drawing with enough room brings the full height back, so a shrunken font does not carry over
  // to the next number.
  EXPECT_EQ(font.Height(), height);
}

}  // namespace
