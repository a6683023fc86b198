// The general undo stack: levels, checkpoints, trimming, merging of typed
// input, locks and the callbacks around applying.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "source/model/ZqUndoStack.h"

namespace {

// A record that notes its name in a shared log when applied.
class LoggingRecord : public TZqUndoObject {
public:
  // The log is borrowed: the fixture owns it, and the record writes to it only in Apply, so a
  // record that is dropped or trimmed leaves no trace there.
  LoggingRecord(std::vector<std::string>* log, std::string name)
      : FLog(log), FName(std::move(name)) {}
  void Apply() override {
    TZqUndoObject::Apply();
    FLog->push_back(FName);
  }
  // Refusing to combine keeps one record for each save, so the counts and the order in the log can
  // be compared name by name.
  bool CanCombine(const TZqUndoObject*) const override { return false; }

private:
  std::vector<std::string>* FLog;
  std::string FName;
};

// Holds the stack under test, the log its records write to and one object that serves as a source.
// Push saves one named record as a step of its own, and since the log is not cleared between
// undos, each expected list also repeats what was applied earlier in the same test.
class UndoStack : public ::testing::Test {
protected:
  // Saves a record; with a level, inside its own stack level.
  void Push(const std::string& name, bool grouped = false) {
    if (grouped) stack.StartUndoLevel();
    stack.Save(false, std::make_unique<LoggingRecord>(&log, name));
    if (grouped) stack.EndUndoLevel();
    // The break ends the step, so the next save starts another one. Inside a level that is already
    // open it does not split that level, which the trimming test relies on.
    stack.NewUndoBreak();
  }

  TZqUndoStack stack;
  std::vector<std::string> log;
  TObject source;
};

// The descriptions run against the method names: SaveTextInput collects characters and is
// described as a deletion, while SaveTextDelete keeps just a length and is described as input.
TEST_F(UndoStack, TypedInputMergesUntilThePositionJumps) {
  stack.SaveTextInput(false, &source, nullptr, 10, u'a', false);
  stack.SaveTextInput(false, &source, nullptr, 11, u'b', false);
  stack.SaveTextInput(false, &source, nullptr, 12, u'c', false);
  ASSERT_EQ(stack.UndoCount(), 1);
  EXPECT_EQ(stack.UndoItem(0)->FText, u"abc");
  EXPECT_EQ(stack.UndoItem(0)->GetDescription(), u"Deletion");
  // The run covered 10 to 12, so only position 13 would have continued it.
  stack.SaveTextInput(false, &source, nullptr, 20, u'd', false);
  EXPECT_EQ(stack.UndoCount(), 2);

  stack.SaveTextDelete(false, &source, nullptr, 5, 2, false);
  // Position 7 is where the first range ends (5 + 2), so both merge into one record with length 2
  // + 3 = 5.
  stack.SaveTextDelete(false, &source, nullptr, 7, 3, false);
  ASSERT_EQ(stack.UndoCount(), 3);
  EXPECT_EQ(stack.UndoItem(2)->FLen, 5);
  EXPECT_EQ(stack.UndoItem(2)->GetDescription(), u"Input");

  // A pending break and a locked source both stop the merging.
  stack.NewUndoBreak();
  // Position 10 would continue the range (5 + 5), so it is the break alone that makes this a
  // fourth record.
  stack.SaveTextDelete(false, &source, nullptr, 10, 1, false);
  EXPECT_EQ(stack.UndoCount(), 4);
  stack.LockSaving(&source, false);
  stack.SaveTextInput(false, &source, nullptr, 0, u'x', false);
  EXPECT_EQ(stack.UndoCount(), 4);
  stack.UnlockSaving(&source);
  EXPECT_FALSE(stack.Locked(&source));
}

TEST_F(UndoStack, ValueRecordsKeepTheFirstValueOfARun) {
  stack.SaveInt(false, &source, nullptr, 1, 7, false);
  // Same source and same ID 7 as before: the value 2 is dropped, because undoing the run has to
  // return to what was there before its first change.
  stack.SaveInt(false, &source, nullptr, 2, 7, false);
  ASSERT_EQ(stack.UndoCount(), 1);
  EXPECT_EQ(stack.UndoItem(0)->FValue, 1);
  stack.SaveInt(false, &source, nullptr, 3, 0, false);  // ID 0 never merges
  EXPECT_EQ(stack.UndoCount(), 2);

  stack.SaveString(false, &source, nullptr, u"old", 4, 0, 3, false);
  // This range starts at 3, where the first one ended, so the length grows to 3 + 2 = 5 while the
  // text stays that of the first save.
  stack.SaveString(false, &source, nullptr, u"more", 4, 3, 2, false);
  ASSERT_EQ(stack.UndoCount(), 3);
  EXPECT_EQ(stack.UndoItem(2)->FLen, 5);
  EXPECT_EQ(stack.UndoItem(2)->FText, u"old");

  TMemoryStream in;
  in.Write("xyz", 3);
  // The stack keeps its own copy of the stream. The input stands at its end after the write, yet
  // all three bytes arrive. A null result, as for the repeated ID below, means that the save
  // merged and nothing was stored.
  TMemoryStream* saved = stack.SaveStream(false, &source, nullptr, &in, 9, false);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Size(), 3);
  EXPECT_EQ(stack.SaveStream(false, &source, nullptr, &in, 9, false), nullptr);

  // Applying hands each value to its handler.
  std::vector<std::string> seen;
  stack.FOnUndoStreamAction = [&](TZqUndoStack*, TObject*, TZqUndoObject*&, int32_t id,
                                  TMemoryStream* value) {
    char buf[3];
    EXPECT_EQ(value->Read(buf, 3), 3);
    seen.push_back("stream " + std::to_string(id) + " " + std::string(buf, 3));
  };
  stack.FOnUndoStringAction = [&](TZqUndoStack*, TObject*, TZqUndoObject*&, int32_t id,
                                  const UnicodeString& value) {
    seen.push_back("string " + std::to_string(id) + " " + std::string(value.begin(), value.end()));
  };
  stack.FOnUndoIntegerAction = [&](TZqUndoStack*, TObject*, TZqUndoObject*&, int32_t id,
                                   int32_t value) {
    seen.push_back("int " + std::to_string(id) + " " + std::to_string(value));
  };
  // Undo reports whether more is left, not whether it did something. The call that ends this loop
  // still applies the oldest record, which is why "int 7 1" is seen.
  while (stack.Undo()) {
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"stream 9 xyz", "string 4 old", "int 0 3", "int 7 1"}));
}

TEST_F(UndoStack, LevelsAreUndoneAsOneStep) {
  Push("single");
  stack.StartUndoLevel();
  stack.Save(false, std::make_unique<LoggingRecord>(&log, "grouped 1"));
  stack.StartUndoLevel();  // nested: same level
  stack.Save(false, std::make_unique<LoggingRecord>(&log, "grouped 2"));
  // EndUndoLevel returns true while an outer level is still open, so the first call closes just
  // the nested level and the second one ends the group.
  EXPECT_TRUE(stack.EndUndoLevel());
  EXPECT_FALSE(stack.EndUndoLevel());
  EXPECT_FALSE(stack.EndUndoLevel());  // never below 0
  EXPECT_FALSE(stack.InGroup());
  // Level 0 marks a record saved outside a group. The two grouped records share another number,
  // and that makes them one step.
  EXPECT_EQ(stack.UndoItem(0)->FLevel, 0);
  EXPECT_EQ(stack.UndoItem(1)->FLevel, stack.UndoItem(2)->FLevel);
  // Count gives steps and UndoCount gives records: three records here, but two steps.
  EXPECT_EQ(stack.Count(), 2);

  EXPECT_TRUE(stack.Undo());
  EXPECT_EQ(log, (std::vector<std::string>{"grouped 2", "grouped 1"}));
  EXPECT_FALSE(stack.Undo());
  EXPECT_EQ(log.back(), "single");
  EXPECT_FALSE(stack.Undo());
}

TEST_F(UndoStack, CheckpointsAreRemovedOnTheWay) {
  EXPECT_FALSE(stack.CanUndo());
  // The result is the index of the checkpoint, counted from 0, and it is the number that
  // UndoToCheckpoint takes.
  EXPECT_EQ(stack.SaveCheckpoint(u"first"), 0);
  EXPECT_FALSE(stack.CanUndo());  // checkpoints alone are nothing to undo
  Push("a");
  EXPECT_EQ(stack.SaveCheckpoint(u"second"), 1);
  Push("b", true);
  EXPECT_EQ(stack.SaveCheckpoint(u"third"), 2);
  TStringList titles;
  stack.GetCheckpoints(&titles);
  ASSERT_EQ(titles.Count(), 3);
  EXPECT_EQ(titles.Strings(2), u"third");
  // A checkpoint is a record in the undo list itself, here the topmost one.
  EXPECT_EQ(stack.UndoItem(stack.UndoCount() - 1)->GetDescription(), u"Checkpoint");

  // On top of a grouped step the checkpoint only goes.
  stack.Undo();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(stack.CheckCount(), 2);
  stack.Undo();
  EXPECT_EQ(log, std::vector<std::string>{"b"});
  // On top of a single step the checkpoint goes with it.
  stack.Undo();
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(stack.CheckCount(), 1);
}

TEST_F(UndoStack, UndoToCheckpointUndoesEverythingFromIt) {
  Push("a");
  stack.SaveCheckpoint(u"one");
  Push("b");
  stack.SaveCheckpoint(u"two");
  Push("c", true);
  Push("d");
  // Index 1 is "two". The steps above it are undone newest first and the checkpoint goes as well,
  // while "b" below it stays.
  stack.UndoToCheckpoint(1);
  EXPECT_EQ(log, (std::vector<std::string>{"d", "c"}));
  TStringList titles;
  stack.GetCheckpoints(&titles);
  ASSERT_EQ(titles.Count(), 1);
  EXPECT_EQ(titles.Strings(0), u"one");
  EXPECT_EQ(stack.CheckCount(), 1);
  stack.UndoToCheckpoint(5);  // no such checkpoint: nothing
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(UndoStack, MaxCountTrimsTheOldestSteps) {
  stack.SetMaxCount(3);
  Push("1");
  Push("2");
  Push("3");
  EXPECT_EQ(stack.Count(), 3);
  Push("4");
  EXPECT_EQ(stack.Count(), 3);
  while (stack.Undo()) {
  }
  EXPECT_EQ(log, (std::vector<std::string>{"4", "3", "2"}));

  // Lowering the maximum trims at once, a step at a time; where the room
  // is made inside a level, the rest of that level stays.
  Push("g", true);
  // The four records from here on make three steps: g, the level with h1 and h2, and i. Lowering
  // the maximum to 2 drops g and then h1, so h2 and i are left to undo.
  stack.StartUndoLevel();
  Push("h1");
  Push("h2");
  stack.EndUndoLevel();
  Push("i");
  EXPECT_EQ(stack.Count(), 3);
  stack.SetMaxCount(2);
  EXPECT_EQ(stack.UndoCount(), 2);
  stack.Undo();
  stack.Undo();
  EXPECT_EQ(log, (std::vector<std::string>{"4", "3", "2", "i", "h2"}));
}

TEST_F(UndoStack, RedoListEndsWithANewSave) {
  // Records made while undoing go to the redo list and share one level.
  auto makeRedo = [this](TZqUndoStack* s, TZqUndoObject* rec, TZqUndoObject*&) {
    (void)rec;
    // The first argument chooses the redo list. With false the record would land in the undo list,
    // and saving there ends the redo history.
    s->Save(true, std::make_unique<LoggingRecord>(&log, "redo"));
  };
  for (int i = 0; i < 2; ++i) {
    auto rec = std::make_unique<LoggingRecord>(&log, "undo");
    rec->FOnApply = makeRedo;
    stack.Save(false, std::move(rec));
    stack.NewUndoBreak();
  }
  stack.Undo();
  stack.Undo();
  EXPECT_EQ(stack.RedoCount(), 2);
  // Each Undo gives its redo records a level of their own, so that one Redo takes back one undo
  // and not both.
  EXPECT_NE(stack.RedoItem(0)->FLevel, stack.RedoItem(1)->FLevel);
  EXPECT_TRUE(stack.CanRedo());
  EXPECT_TRUE(stack.Redo());
  EXPECT_EQ(stack.RedoCount(), 1);
  Push("new");
  EXPECT_FALSE(stack.CanRedo());
}

TEST_F(UndoStack, CallbacksRunAroundEachStepOfTheirSource) {
  std::vector<std::string> calls;
  TZqUndoManagerLink* link = stack.AddUndoLink(&source);
  link->FBeforeApply = [&](TObject*, TObject*) { calls.push_back("link before"); };
  link->FAfterApply = [&](TObject*, TObject*) { calls.push_back("link after"); };
  stack.FBeforeApply = [&](TObject*, TObject*) { calls.push_back("stack before"); };
  stack.FAfterApply = [&](TObject*, TObject*) { calls.push_back("stack after"); };
  int changes = 0;
  stack.FOnChange = [&](TObject*) { ++changes; };
  auto rec = std::make_unique<LoggingRecord>(&log, "x");
  // Without a source the record would not belong to the link, and the link's two callbacks would
  // not run.
  rec->FSource = &source;
  stack.Save(false, std::move(rec));
  EXPECT_EQ(changes, 1);
  stack.Undo();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"stack before", "link before", "link after", "stack after"}));
  EXPECT_EQ(changes, 2);

  // Snapshot handlers fill, decline or fail; only filled records stay.
  int offered = 0;
  link->FOnTakeSnapshot = [&](TZqUndoStack*, TObject*, TZqUndoObject*& obj) {
    // The second offer fails. The exception does not leave SaveSnapShot and no record is kept, so
    // the count stays at 1.
    if (++offered == 2) throw Exception(u"failed");
    obj->FText = u"snap";
  };
  stack.FOnTakeSnapshot = [&](TZqUndoStack*, TObject*, TZqUndoObject*& obj) { obj = nullptr; };
  stack.SaveSnapShot(false, &source);
  stack.NewUndoBreak();
  stack.SaveSnapShot(false, &source);
  ASSERT_EQ(stack.UndoCount(), 1);
  EXPECT_EQ(stack.UndoItem(0)->FText, u"snap");

  // Records of one source go with it, also as a whole undo.
  Push("other");
  stack.NewUndoBreak();
  stack.SaveSnapShot(false, &source);
  std::vector<TZqUndoObject*> enumerated;
  stack.EnumStackObjects(&source, true, true,
                         [&](TZqUndoStack*, TZqUndoObject* r) { enumerated.push_back(r); });
  // The two are the first and the third snapshot; "other" has no source and is passed over.
  EXPECT_EQ(enumerated.size(), 2u);
  stack.UndoSource(&source);
  EXPECT_EQ(stack.UndoCount(), 1);
  stack.DeleteUndoLink(&source);
  // The single entry is "x" from the start of the test: UndoSource did not apply "other", which is
  // still on the stack.
  EXPECT_TRUE(log.size() == 1);
}

TEST_F(UndoStack, StackObjectsLiveWhileARecordRefersToThem) {
  auto first = std::make_unique<TZqUndoObject>();
  auto* shared = new TObject;  // taken on by the stack when the record is saved
  first->SetStackObject(shared);
  // Save takes over the record, so a plain pointer is kept to name it later. It is valid until
  // DeleteRecord.
  TZqUndoObject* firstRec = first.get();
  stack.Save(false, std::move(first));
  stack.NewUndoBreak();
  EXPECT_TRUE(stack.OwnsObject(shared));
  auto second = std::make_unique<TZqUndoObject>();
  TZqUndoObject* secondRec = second.get();
  stack.Save(false, std::move(second));
  secondRec->SetStackObject(shared);
  stack.DeleteRecord(firstRec);
  EXPECT_TRUE(stack.OwnsObject(shared));
  // This was the last reference, so the stack lets go of the object. From here on the pointer
  // serves just as an address to look up.
  secondRec->SetStackObject(nullptr);
  EXPECT_FALSE(stack.OwnsObject(shared));

  // A record its list does not hold is a consistency failure.
  TZqUndoObject stray;
  stray.FIsRedo = true;
  EXPECT_THROW(stack.DeleteRecord(&stray), Exception);
}

TEST_F(UndoStack, ClearEmptiesEverything) {
  Push("a", true);
  stack.SaveCheckpoint(u"c");
  // A null source locks saving for every source, so Locked answers true for this one too.
  stack.LockSaving(nullptr, false);
  EXPECT_TRUE(stack.Locked(&source));
  stack.UnlockSaving(nullptr);
  stack.UnlockSaving(nullptr);  // never below 0
  EXPECT_FALSE(stack.Locked(&source));
  // This lock is left open on purpose, to show that Clear also resets the lock count.
  stack.LockSaving(nullptr, false);
  stack.Clear();
  EXPECT_FALSE(stack.Locked(&source));
  EXPECT_EQ(stack.UndoCount(), 0);
  EXPECT_EQ(stack.CheckCount(), 0);
  // Level numbers start again at 1, as 0 is kept for records outside a group.
  EXPECT_EQ(stack.Level(), 1);
  EXPECT_EQ(stack.SaveCheckpoint(u"again"), 0);
  EXPECT_EQ(stack.LastUndoObj(), nullptr);
}

}  // namespace
