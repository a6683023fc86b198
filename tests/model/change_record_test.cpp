// The document's record of changes: the count that every change moves and
// undo and redo put back, the mark it gives (modified = not the state saved)
// and the command steps that the document drops when they changed nothing.
#include <gtest/gtest.h>

#include "container_test_support.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFUndoObject.h"
#include "source/model/ZqUndoStack.h"

namespace change_record_test {

using container_test::Fill;

class ChangeRecord : public container_test::Document {
protected:
  ChangeRecord() {
    body = doc.Append(zqIsBody, zqraIgnored, u"");
    Fill(body, {u"alpha", u"beta"});
    body->SetActivateUNDO(true);
    doc.Cursor()->EnterBlock(body);
    doc.SetModified(false);
  }
  TParagraph* Par(int index) {
    TParagraph* p = body->_FFirstPar();
    while (index-- > 0) p = p->NextPar();
    return p;
  }
  // A command as the dispatch runs it: one step around what it does.
  void Command(const std::function<void()>& Do) {
    doc.BeginCommandStep();
    Do();
    doc.EndCommandStep();
  }

  TZqRTFDataBlock* body = nullptr;
};

TEST_F(ChangeRecord, UndoBackToTheSavedStateLeavesTheDocumentUnmarked) {
  EXPECT_FALSE(doc.Modified());
  Command([&] { Par(0)->Insert(5, u"1", 0); });
  EXPECT_TRUE(doc.Modified());
  doc.Undo();
  EXPECT_EQ(Par(0)->WideText(), u"alpha");
  EXPECT_FALSE(doc.Modified()) << "undone to the state loaded";
  doc.Redo();
  EXPECT_TRUE(doc.Modified());
  // Saved with the change: undoing it now differs from the file.
  doc.SetModified(false);
  doc.Undo();
  EXPECT_TRUE(doc.Modified());
  doc.Redo();
  EXPECT_FALSE(doc.Modified());
}

TEST_F(ChangeRecord, AChangeAfterAnUndoIsNoStateSeenBefore) {
  Command([&] { Par(0)->Insert(5, u"1", 0); });
  doc.SetModified(false);  // saved with "alpha1"
  doc.Undo();
  ASSERT_TRUE(doc.Modified());
  // Another change from "alpha" must not meet the count of "alpha1".
  Command([&] { Par(0)->Insert(5, u"2", 0); });
  EXPECT_EQ(Par(0)->WideText(), u"alpha2");
  EXPECT_TRUE(doc.Modified());
}

TEST_F(ChangeRecord, ACommandThatChangedNothingLeavesNoStepAndNoMark) {
  body->SetActivateUNDO(false);
  Par(1)->SetAlign(paralCenter);
  body->SetActivateUNDO(true);
  Command([&] { Par(0)->Insert(5, u"1", 0); });
  doc.SetModified(false);
  const int32_t steps = doc.UndoStack()->UndoCount();
  const int64_t count = doc.ChangeCount();
  int told = 0;
  engine.onMessage = [&](int32_t code, TObject*) { told += code == zqnContentChanged; };
  struct TCase {
    const char* Name;
    std::function<void()> Do;
  };
  const TCase cases[] = {
      {"a value set to the one it has",
       [&] {
         doc.UndoBufferSaveTo(Par(1), zquUpdateAttr, zqutChangeAlignment);
         Par(1)->SetAlign(paralCenter);
       }},
      {"a text written over with the same",
       [&] {
         doc.UndoBufferSaveTo(Par(1), zquReplaceParText, zqutInput);
         Par(1)->SetText(u"beta");
       }},
      {"a letter typed and taken away",
       [&] {
         Par(1)->Insert(0, u"x", 0);
         Par(1)->DeleteChar(0);
       }},
      {"nothing at all", [] {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Command(c.Do);
    EXPECT_EQ(Par(1)->WideText(), u"beta");
    EXPECT_EQ(doc.UndoStack()->UndoCount(), steps) << "a step that changed nothing";
    EXPECT_EQ(doc.ChangeCount(), count);
    EXPECT_FALSE(doc.Modified());
  }
  EXPECT_EQ(told, 0);
  engine.onMessage = nullptr;
  // The step before is still the one that Undo takes back.
  doc.Undo();
  EXPECT_EQ(Par(0)->WideText(), u"alpha");
  EXPECT_TRUE(doc.Modified());
}

TEST_F(ChangeRecord, NestedCommandsAreOneStep) {
  Command([&] {
    Par(0)->Insert(0, u"1", 0);
    Command([&] { Par(1)->Insert(0, u"2", 0); });
    Par(0)->Insert(0, u"3", 0);
  });
  EXPECT_TRUE(doc.Modified());
  doc.Undo();
  EXPECT_EQ(Par(0)->WideText(), u"alpha");
  EXPECT_EQ(Par(1)->WideText(), u"beta");
  EXPECT_FALSE(doc.Modified());
  doc.Redo();
  EXPECT_EQ(Par(0)->WideText(), u"31alpha");
  EXPECT_EQ(Par(1)->WideText(), u"2beta");
  EXPECT_TRUE(doc.Modified());
}

TEST_F(ChangeRecord, ChangesOutsideStepsAndUnrecordedChangesMark) {
  // A change with recording off: the editor's word moves the count.
  body->SetActivateUNDO(false);
  Par(0)->Insert(0, u"1", 0);
  EXPECT_FALSE(doc.Modified()) << "nothing told yet";
  doc.ReportChange();
  EXPECT_TRUE(doc.Modified());
  doc.SetModified(false);
  // A record filed outside every step is a step of its own and a change.
  body->SetActivateUNDO(true);
  Par(0)->Insert(0, u"2", 0);
  EXPECT_TRUE(doc.Modified());
  doc.Undo();
  EXPECT_FALSE(doc.Modified());
  EXPECT_EQ(Par(0)->WideText(), u"1alpha");
}

}  // namespace change_record_test
