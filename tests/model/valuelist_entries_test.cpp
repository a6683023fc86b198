/*
 * Checks a string list whose entries are read as name=value pairs, with names compared without
 * regard to case. The tests change entries by name, look them up, merge two lists and convert a
 * list to and from semicolon and CSS text. Entries without "=" get special attention, because the
 * methods do not treat them alike.
 */
#include <gtest/gtest.h>

#include "source/model/ZqValueList.h"

namespace {

void Fill(TZqValueList& list, std::initializer_list<const char16_t*> entries) {
  for (const char16_t* entry : entries) list.Add(entry);
}

TEST(ValueList, AddValueReplacesOrRemovesTheFirstEntryOfThatName) {
  TZqValueList list;
  list.Add(u"a=1");
  list.Add(u"size=10");
  list.Add(u"SIZE=11");
  // The first match, "size=10", is rewritten in place with the spelling given here; the second one
  // is not touched.
  list.AddValue(u"Size", u"12");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Strings(1), u"Size=12");
  EXPECT_EQ(list.Strings(2), u"SIZE=11");
  list.AddValue(u"size", u"");
  EXPECT_EQ(list.Strings(1), u"SIZE=11");
  list.AddValue(u"new", u"");
  EXPECT_EQ(list.Count(), 2) << "nothing to add for an empty value";
  list.AddValue(u"new", u"x");
  EXPECT_EQ(list.Strings(2), u"new=x");
  // An entry without "=" is named by its whole text.
  list.Add(u"bold");
  list.AddValue(u"BOLD", u"1");
  EXPECT_EQ(list.Strings(3), u"BOLD=1");
}

TEST(ValueList, LookupsTellEntriesWithoutValueApart) {
  TZqValueList list;
  list.Add(u"flag");
  // The name ends at the first "=", so the value is "x=y".
  list.Add(u"Name=x=y");
  list.Add(u"flag=2");
  EXPECT_EQ(list.GetValue(u"name"), u"x=y");
  EXPECT_EQ(list.GetValue(u"FLAG"), u"2") << "the entry without = is skipped";
  EXPECT_EQ(list.GetValue(u"missing"), u"");
  EXPECT_EQ(list.GetValueStr(0), u"");
  EXPECT_EQ(list.GetValueStr(1), u"x=y");

  UnicodeString value = u"untouched";
  EXPECT_FALSE(list.Matching(0, u"flag", value)) << "an entry without = has no name";
  EXPECT_TRUE(list.Matching(0, u"", value));
  EXPECT_EQ(value, u"");
  EXPECT_TRUE(list.Matching(1, u"NAME", value));
  EXPECT_EQ(value, u"x=y");

  list.SetValueStr(1, u"z");
  EXPECT_EQ(list.Strings(1), u"Name=z");
  list.SetValueStr(0, u"3");
  // The bare entry had no name, so its old text "flag" is lost and an empty name remains.
  EXPECT_EQ(list.Strings(0), u"=3");

  list.RemoveValue(u"FLAG");
  ASSERT_EQ(list.Count(), 2);
  list.Add(u"gone");
  // Unlike GetValue and Matching, RemoveValue does find a bare entry by its whole text.
  list.RemoveValue(u"gone");
  EXPECT_EQ(list.Count(), 2);
}

TEST(ValueList, MergeAndEmpty) {
  TZqValueList list, source;
  Fill(list, {u"a=1", u"b=2", u"c=3"});
  Fill(source, {u"B=20", u"c=", u"d=4"});
  // B replaces b=2 in its place, the empty c removes c=3, and d is appended.
  list.Merge(source);
  EXPECT_EQ(list.SemiColonText(), u"a=1;B=20;d=4");

  TZqValueList empty;
  EXPECT_TRUE(empty.Empty());
  empty.Add(u"  ");
  EXPECT_TRUE(empty.Empty());
  // One blank entry still counts as empty, but a second entry ends that, even without text.
  empty.Add(u"");
  EXPECT_FALSE(empty.Empty());
  EXPECT_FALSE(list.Empty());
}

TEST(ValueList, SemicolonAndCSSForms) {
  TZqValueList list, css;
  Fill(list, {u"a=1", u"b=x y", u"q=say \"hi\""});
  EXPECT_EQ(list.SemiColonText(), u"a=1;\"b=x y\";\"q=say \"\"hi\"\"\"");
  Fill(css, {u"a=1", u"b=x y"});
  EXPECT_EQ(css.CSSText(), u"a:1;\"b:x y\"");
  EXPECT_EQ(list.Delimiter(), u',') << "the list's own delimiter stays";

  int changes = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  // Blanks outside quotes separate entries too, so the font name falls apart. The quoted form
  // further down keeps it whole.
  list.SetCSSText(u"font-family: Arial Black; color:red");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Strings(0), u"font-family=");
  EXPECT_EQ(list.Strings(1), u"Arial");
  EXPECT_EQ(list.Strings(2), u"Black");
  EXPECT_EQ(list.Strings(3), u"color=red");
  EXPECT_EQ(changes, 2) << "one report of the list and one more afterwards";

  list.SetSemiColonText(u"\"font-family=Arial Black\";size=12");
  EXPECT_EQ(list.GetValue(u"font-family"), u"Arial Black");
  EXPECT_EQ(list.GetValue(u"size"), u"12");
  EXPECT_EQ(list.Delimiter(), u',');
}

}  // namespace
