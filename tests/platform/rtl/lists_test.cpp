/*
 * Exercises TList, a growing list of pointers, and TObjectList, which by default deletes the items
 * it drops. Order, bounds, capacity and sorting are checked on lists that own nothing, using
 * addresses in v as items. What happens to an item on its way in or out is checked twice: through
 * the log that RecordingList takes in Notify, and through the number of Counted objects still
 * alive.
 */
#include "platform/rtl/lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// Values to point at; their addresses are the list items.
int v[6];

std::vector<int*> Contents(const TList<int>& list) { return {list.begin(), list.end()}; }

// Records every notification, to show what an owning list would free.
class RecordingList : public TList<int> {
public:
  std::vector<std::pair<int*, TListNotification>> Log;

protected:
  void Notify(int* item, TListNotification action) override { Log.emplace_back(item, action); }
};

// Holds a reference to the test's counter, so that counter must outlive each object.
struct Counted {
  explicit Counted(int& live) : Live(live) { ++Live; }
  ~Counted() { --Live; }
  int& Live;
};
}  // namespace

TEST(Lists, EditingKeepsOrderAndRemovesFirstOccurrenceOnly) {
  TList<int> list;
  EXPECT_EQ(list.Add(&v[0]), 0);
  EXPECT_EQ(list.Add(&v[1]), 1);
  list.Add(&v[0]);
  list.Insert(1, &v[2]);  // 0 2 1 0
  list.Insert(4, &v[3]);  // appending through Insert
  EXPECT_EQ(Contents(list), (std::vector<int*>{&v[0], &v[2], &v[1], &v[0], &v[3]}));

  EXPECT_EQ(list.Remove(&v[0]), 0);
  EXPECT_EQ(Contents(list), (std::vector<int*>{&v[2], &v[1], &v[0], &v[3]}));
  EXPECT_EQ(list.IndexOf(&v[0]), 2);
  EXPECT_EQ(list.Remove(&v[5]), -1);

  list.Exchange(0, 3);  // 3 1 0 2
  // The index is the item's final place, counted after it has been taken out: 3 1 0 2 without the
  // 3 is 1 0 2, and position 2 there gives 1 0 3 2.
  list.Move(0, 2);      // 1 0 3 2
  list.Move(3, 1);      // 1 2 0 3
  EXPECT_EQ(Contents(list), (std::vector<int*>{&v[1], &v[2], &v[0], &v[3]}));
  EXPECT_EQ(list.First(), &v[1]);
  EXPECT_EQ(list.Last(), &v[3]);

  EXPECT_EQ(list.Extract(&v[2]), &v[2]);
  EXPECT_EQ(list.Extract(&v[2]), nullptr);
  list.Delete(0);
  EXPECT_EQ(Contents(list), (std::vector<int*>{&v[0], &v[3]}));
}

TEST(Lists, BadPositionsRaiseWithTheirIndex) {
  TList<int> list;
  list.Add(&v[0]);
  list.Add(&v[1]);
  // The list holds two items. Insert accepts 2 as an append, so 3 is its first bad index, and a
  // capacity of 1 is refused because it would not hold the items.
  struct Case {
    const char* what;
    std::function<void()> call;
    const char16_t* message;
  } cases[] = {
      {"read -1", [&] { list.Items(-1); }, u"List index out of bounds (-1)"},
      {"read Count", [&] { list.Items(2); }, u"List index out of bounds (2)"},
      {"insert past end", [&] { list.Insert(3, nullptr); }, u"List index out of bounds (3)"},
      {"delete Count", [&] { list.Delete(2); }, u"List index out of bounds (2)"},
      {"exchange", [&] { list.Exchange(0, 5); }, u"List index out of bounds (5)"},
      {"move", [&] { list.Move(7, 0); }, u"List index out of bounds (7)"},
      {"write", [&] { list.SetItems(2, nullptr); }, u"List index out of bounds (2)"},
      {"capacity", [&] { list.SetCapacity(1); }, u"List capacity out of bounds (1)"},
      {"count", [&] { list.SetCount(-1); }, u"List count out of bounds (-1)"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << " did not raise";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
  }
  EXPECT_EQ(list.Count(), 2);

  TList<int> empty;
  EXPECT_THROW(empty.First(), EListError);
  EXPECT_THROW(empty.Last(), EListError);
}

TEST(Lists, CapacityGrowsInSteps) {
  TList<> list;
  std::vector<int32_t> capacities;
  for (int i = 0; i < 100; ++i) {
    list.Add(nullptr);
    if (capacities.empty() || capacities.back() != list.Capacity())
      capacities.push_back(list.Capacity());
  }
  // Steps are 4 up to 12, then 16 up to 76, then a quarter of the capacity rounded down: 76 + 19 =
  // 95 and 95 + 23 = 118.
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
  // The count goes down first, since a capacity below the count raises.
  list.SetCount(3);
  list.SetCapacity(3);
  EXPECT_EQ(list.Capacity(), 3);
  list.SetCount(10);  // pads with null items
  EXPECT_EQ(list.Count(), 10);
  EXPECT_EQ(list.Items(9), nullptr);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(Lists, NotificationsNameWhatWasDroppedAndWhatWasExtracted) {
  RecordingList list;
  list.Add(&v[0]);
  list.Add(nullptr);  // null items are never reported
  list.Add(&v[1]);
  // Replacing an item reports the old one as deleted before the new one as added.
  list.SetItems(0, &v[2]);
  list.Extract(&v[1]);
  // Moving is not reported. It puts the null item first, so that the cut below falls on v[2];
  // dropping the null would leave no trace in the log.
  list.Move(0, 1);
  list.SetCount(1);  // cuts off v[2]
  using L = std::vector<std::pair<int*, TListNotification>>;
  EXPECT_EQ(list.Log, (L{{&v[0], lnAdded},
                         {&v[1], lnAdded},
                         {&v[0], lnDeleted},
                         {&v[2], lnAdded},
                         {&v[1], lnExtracted},
                         {&v[2], lnDeleted}}));
}

TEST(Lists, ObjectListFreesWhatItDropsButNotWhatItHandsBack) {
  int live = 0;
  Counted* kept = nullptr;
  {
    TObjectList<Counted> list;
    for (int i = 0; i < 5; ++i) list.Add(new Counted(live));
    list.Delete(0);
    list.Remove(list.First());
    list.SetItems(0, new Counted(live));
    // Five were made, Delete and Remove freed one each, and SetItems freed one while adding one: 5
    // - 1 - 1 + 1 - 1 = 3.
    EXPECT_EQ(live, 3);
    kept = list.Extract(list.Last());
    EXPECT_EQ(live, 3);
    EXPECT_EQ(list.Count(), 2);
  }
  // The list's destructor freed its two remaining items; the extracted one now belongs to the
  // test, which deletes it.
  EXPECT_EQ(live, 1);
  delete kept;

  Counted borrowed(live);
  {
    // With false the list does not own its items. Freeing this one, in Delete or in the
    // destructor, would delete an object on the stack.
    TObjectList<Counted> list(false);
    list.Add(&borrowed);
    list.Delete(0);
    list.Add(&borrowed);
  }
  EXPECT_EQ(live, 1);
}

TEST(Lists, SortIsStableAndSurvivesAnInconsistentCompare) {
  std::vector<std::pair<int, char>> items = {{3, 'a'}, {1, 'b'}, {3, 'c'}, {2, 'd'}, {1, 'e'}};
  TList<std::pair<int, char>> list;
  for (auto& item : items) list.Add(&item);
  // Equal keys keep the order in which they were added: b before e, and a before c.
  list.Sort([](auto* a, auto* b) { return a->first - b->first; });
  std::string order;
  for (auto* item : list) order += item->second;
  EXPECT_EQ(order, "bedac");

  TList<> many;
  for (int i = 0; i < 1000; ++i) many.Add(&v[i % 6]);
  // This compare calls each item smaller than the other, so no order satisfies it. The sort must
  // still end and keep the count, which std::sort does not promise for such a compare.
  many.Sort([](void*, void*) { return -1; });
  EXPECT_EQ(many.Count(), 1000);
}
