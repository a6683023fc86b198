/*
 * Tests a list that keeps, at each index, an object, an optional closing object and a tag number
 * of its own. The three have to move together on deletion, and changing a name or source reaches
 * both objects. Searches return an index or -1, while access by a bad index raises an error.
 */
#include "source/model/ZqTextObjList.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/stringlist.h"
#include "source/model/ZqTextObj.h"

namespace {

class TextObjList : public ::testing::Test {
protected:
  TZqTextObjList list;
  // The list holds plain pointers and does not own these objects; they are members of the fixture.
  TZqTextObj a, b, c, closing;

  void SetUp() override {
    a.SetName(u"Alpha");
    b.SetName(u"beta");
    c.SetName(u"Gamma");
    a.SetSource(u"http://a.example/x");
    b.SetSource(u"http://b.example");
    a.SetTag(5);
    c.SetTag(5);
  }
};

TEST_F(TextObjList, DeleteMovesLaterEntriesDown) {
  list.Add(&a);
  list.Add(&b, &closing);
  list.Add(&c);
  list.SetATag(1, 42);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetAItem(0), &b);
  EXPECT_EQ(list.GetAClosing(0), &closing);
  // The tag 42 was given to index 1 and has moved down with its object.
  EXPECT_EQ(list.GetATag(0), 42);
  EXPECT_EQ(list.Last(), &c);
  EXPECT_EQ(list.LastClosing(), nullptr);
  EXPECT_EQ(list.FirstClosing(), &closing);
  // The result tells whether entries remain: true with one left, false once the list is empty.
  EXPECT_TRUE(list.DeleteLast());
  EXPECT_FALSE(list.DeleteLast());
  EXPECT_FALSE(list.DeleteLast());  // empty: nothing changes
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Last(), nullptr);
  EXPECT_EQ(list.First(), nullptr);
}

TEST_F(TextObjList, SearchesAndRenaming) {
  list.Add(&a);
  list.Add(&b, &closing);
  list.Add(&c);
  EXPECT_EQ(list.IndexOf(&c), 2);
  EXPECT_EQ(list.IndexOfClosing(&closing), 1);
  EXPECT_EQ(list.IndexOfName(u"BETA"), 1);
  EXPECT_EQ(list.IndexOfName(u"delta"), -1);
  // With true, case is ignored and the beginning of the source is enough; with false the shorter
  // text does not match.
  EXPECT_EQ(list.IndexOfSource(u"HTTP://A.EXAMPLE", true), 0);
  EXPECT_EQ(list.IndexOfSource(u"http://a.example", false), -1);
  EXPECT_EQ(list.IndexOfTag(5), 0);
  // The latest opened entry with the tag: how a closing object finds its
  // opening one while a document is read.
  EXPECT_EQ(list.IndexOfTagBackwards(5), 2);
  EXPECT_EQ(list.IndexOfTagBackwards(6), -1);

  list.SetAName(1, u"renamed");
  EXPECT_EQ(b.Name(), u"renamed");
  EXPECT_EQ(closing.Name(), u"renamed");
  list.SetASource(1, u"s");
  EXPECT_EQ(closing.Source(), u"s");
  EXPECT_EQ(list.GetASource(1), u"s");

  TStringList names;
  // This entry has to vanish, since AssignTo replaces the contents of the target.
  names.Add(u"old");
  list.AssignTo(&names);
  ASSERT_EQ(names.Count(), 3);
  EXPECT_EQ(names.Strings(2), u"Gamma");
  EXPECT_EQ(names.Objects(2), &c);
}

TEST_F(TextObjList, BadIndexesRaiseAndCapacityGrowsInSteps) {
  list.Add(&a);
  // With one entry, 1 is the first index past the end.
  for (int32_t bad : {-1, 1}) {
    try {
      list.GetAItem(bad);
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()),
                "Index value " + std::to_string(bad) + " for this TZqTextObjList is incorrect");
    }
  }
  EXPECT_THROW(list.Delete(3), EZqTextObjListError);
  EXPECT_THROW(list.SetAName(2, u"x"), EZqTextObjListError);
  // The first entry allocates 20 places; the twenty-first needs more and adds 50, which gives 70.
  EXPECT_EQ(list.Capacity(), 20);
  for (int i = 0; i < 20; ++i) list.Add(&b);
  EXPECT_EQ(list.Capacity(), 70);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.ObjList(), &list);
}

}  // namespace
