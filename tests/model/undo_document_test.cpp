// Document undo records: every kind of snapshot undone and redone gives
// back the exact tree, duplicates, locks, redo history and records whose
// block went away.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "container_test_support.h"
#include "source/model/ZqDropCap.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqRTFUndoObject.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqUndoStack.h"

namespace {

using container_test::Fill;

// Everything a restore must give back, paragraph by paragraph in tree
// order. The measuring marks and those of the moment are left out.
std::string Dump(const TZqRTFDataBlock* block) {
  const TParProp ignored{paprMustInit, paprMustReformat, paprIsSelected, paprCellIsSelected,
                         paprHasDroppedMarker};
  std::string out;
  for (const TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    auto* par = const_cast<TParagraph*>(p);
    out += std::to_string(p->depth()) + " t" + std::to_string(p->ParagraphType()) + " '";
    for (char16_t c : p->WideText()) out += static_cast<char>(c);
    out += "' style" + std::to_string(p->BaseStyleNr()) + " sect" + std::to_string(p->SectionID);
    out += " w" + std::to_string(p->MinWidth()) + "/" + std::to_string(p->MaxWidth()) + "/" +
           std::to_string(p->IsWidth());
    out += " after" + std::to_string(par->spaceafter()) + " align" +
           std::to_string(static_cast<int>(par->align()));
    out += " prop";
    for (TParOneProp flag : p->prop - ignored) out += " " + std::to_string(flag);
    out += " attr";
    for (int32_t i = 0; i < p->CharCount && i < static_cast<int32_t>(p->CharAttr.size()); ++i) {
      out += " " + std::to_string(p->CharAttr[i]);
    }
    if (TZqTextObj* obj = p->GetObjectRef(0)) out += " obj " + obj->AGetZqSS(false);
    out += "\n";
  }
  return out;
}

class DocumentUndo : public container_test::Document {
protected:
  DocumentUndo() {
    body = doc.Append(zqIsBody, zqraIgnored, u"");
    Fill(body, {u"alpha", u"beta", u"gamma"});
    body->SetActivateUNDO(true);
    doc.Cursor()->EnterBlock(body);
  }
  TParagraph* Par(int index) {
    TParagraph* p = body->_FFirstPar();
    while (index-- > 0) p = p->NextPar();
    return p;
  }
  // A table of two rows of two cells behind the first paragraph.
  TParagraph* AddTable() {
    const bool undo = body->ActivateUNDO();
    body->SetActivateUNDO(false);
    TParagraph* table = body->CreateTable(body->_FFirstPar());
    for (int r = 0; r < 2; ++r) {
      TParagraph* row = table->AppendNewRow(true);
      for (int c = 0; c < 2; ++c) {
        TParagraph* cell = row->AppendNewCell(true);
        cell->Insert(0, r == 0 ? u"top" : u"bottom", 0);
      }
    }
    body->SetActivateUNDO(undo);
    return table;
  }

  TZqRTFDataBlock* body = nullptr;
};

TEST_F(DocumentUndo, EachSnapshotUndoesAndRedoesToTheSameTree) {
  struct Case {
    const char* name;
    std::function<void()> change;           // records its snapshot, then changes
    std::function<void()> setup = nullptr;  // part of the state before
  };
  TParagraph* table = nullptr;
  TZqTextObj* obj = nullptr;
  const std::vector<Case> cases = {
      {"text", [&] { Par(1)->Insert(2, u"XY", 0); }},
      {"complete text",
       [&] {
         doc.UndoStoreComplete();
         body->SetActivateUNDO(false);
         TParagraph::FreeChain(Par(2)->UnlinkParagraph());
         Par(0)->Insert(0, u"new ", 0);
       }},
      {"complete text moved",
       [&] {
         doc.UndoBufferSaveTo(Par(0), zquReplaceCompleteTextDontCopy, zqutAny);
         EXPECT_EQ(body->_FFirstPar(), nullptr);
         body->SetActivateUNDO(false);
         Fill(body, {u"other"});
       }},
      {"subtree",
       [&] {
         doc.UndoBufferSaveTo(table, zquReplaceParTotal, zqutChangeTable);
         body->SetActivateUNDO(false);
         table->ChildPar()->ChildPar()->Insert(0, u"changed ", 0);
         TParagraph::FreeChain(table->LastChild()->UnlinkParagraph());
       },
       [&] { table = AddTable(); }},
      {"attributes",
       [&] {
         doc.UndoBufferSaveTo(Par(0), zquUpdateAttr, zqutChangeSpacing);
         Par(0)->SetSpaceAfter(240);
         Par(0)->SetAlign(static_cast<TParAlign>(2));
         Par(0)->_SetMinMaxWidth(10, 20);
       }},
      {"properties",
       [&] {
         doc.UndoBufferSaveTo(Par(2), zquUpdatePROP, zqutAny);
         Par(2)->prop.Include(paprNewPage);
         Par(2)->prop.Include(paprIsSelected);  // a mark of the moment, not undone
       }},
      {"base style",
       [&] {
         props.ParStyles()->AddStyle(u"Quote", ZqStyleUsedByAll);
         doc.UndoBufferSaveTo(Par(1), zquUpdateBaseStyle, zqutChangeStyleSheet);
         Par(1)->ASetBaseStyle(props.ParStyles()->GetID(u"Quote"));
       }},
      {"split",
       [&] {
         doc.StartUndolevel();
         Par(0)->SplitAt(2, true);
         doc.EndUndolevel();
       }},
      {"removed paragraph", [&] { TParagraph::FreeChain(Par(1)->UnlinkParagraph()); }},
      {"removed first paragraph", [&] { TParagraph::FreeChain(Par(0)->UnlinkParagraph()); }},
      {"removed only row",
       [&] {
         // Records the whole table, which goes with its only row.
         TParagraph::FreeChain(table->ChildPar()->UnlinkParagraph());
         body->SetActivateUNDO(false);
         TParagraph::FreeChain(table->UnlinkParagraph());
       },
       [&] {
         table = AddTable();
         body->SetActivateUNDO(false);
         TParagraph::FreeChain(table->LastChild()->UnlinkParagraph());
       }},
      {"swap",
       [&] {
         doc.UndoBufferSaveTo(Par(0), zquSwapWithNext, zqutDragAndDrop);
         Par(0)->SwapWithNextPar();
       }},
      {"section",
       [&] {
         doc.UndoBufferSaveTo(Par(1), zquStoreSectionID, zqutAny);
         Par(1)->SectionID = 7;
         Par(1)->prop.Include(paprNewSection);
       }},
      {"object",
       [&] {
         doc.UndoBufferSaveTo(Par(2), zquSetObjectData, zqutChangeObject, 0);
         obj->SetName(u"after");
       },
       [&] {
         body->SetActivateUNDO(false);
         obj = Par(2)->InsertNewObject(0, zqobjBookmark, false, false, 0);
         obj->SetName(u"before");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.UndoClear();
    body->Clear(true);
    Fill(body, {u"alpha", u"beta", u"gamma"});
    body->SetActivateUNDO(true);
    doc.Cursor()->EnterBlock(body);
    if (c.setup) c.setup();
    body->SetActivateUNDO(true);
    const std::string before = Dump(body);
    c.change();
    body->SetActivateUNDO(true);
    const std::string after = Dump(body);
    ASSERT_NE(before, after);
    ASSERT_TRUE(doc.CanUndo());
    doc.Undo();
    EXPECT_EQ(Dump(body), before);
    ASSERT_TRUE(doc.CanRedo());
    doc.Redo();
    EXPECT_EQ(Dump(body), after);
    doc.Undo();
    EXPECT_EQ(Dump(body), before);
  }
}

TEST_F(DocumentUndo, AttributeChangesOfOneParagraphRecordOnce) {
  doc.UndoBufferSaveTo(Par(0), zquUpdateAttr, zqutChangeAttributes);
  doc.UndoBufferSaveTo(Par(0), zquUpdateAttr, zqutChangeAttributes);
  EXPECT_EQ(doc.UndoStack()->UndoCount(), 1);
  EXPECT_EQ(doc.UndoKind(), zqutChangeAttributes);
  doc.AlwaysNewUndolevel();
  doc.UndoBufferSaveTo(Par(0), zquUpdateAttr, zqutChangeIndent);
  EXPECT_EQ(doc.UndoStack()->UndoCount(), 2);
  EXPECT_EQ(doc.UndoKind(), zqutChangeIndent);
  // Attribute writes of text styles record nothing.
  doc.UndoBufferSaveTo(Par(1), zquUpdateTextStyleAttr, zqutAny);
  EXPECT_EQ(doc.UndoStack()->UndoCount(), 2);

  // A paragraph that reuses a freed one's memory is no duplicate of it.
  doc.UndoBufferSaveTo(Par(2), zquUpdateAttr, zqutAny);
  body->SetActivateUNDO(false);
  TParagraph::FreeChain(Par(2)->UnlinkParagraph());
  TParagraph* fresh = body->AppendNewPar(true);
  auto* newest = static_cast<TQuorvexUndoObject*>(doc.UndoStack()->RecentAction());
  EXPECT_FALSE(newest->IsDestination(fresh));
}

TEST_F(DocumentUndo, UndoingAnInsertionRedoesIt) {
  TParagraph* created = Par(0)->SplitAt(3, true);
  ASSERT_NE(created, nullptr);
  const std::string split = Dump(body);
  int reformats = 0;
  engine.onMessage = [&](int32_t code, TObject*) { reformats += code == zqnReformat; };
  // The paragraph a record deleted is not handed on.
  std::vector<TParagraph*> applied;
  doc.FAfterApplyUndoObject = [&](TZqRTFDataCollectionBase*, TParagraph* par, int32_t,
                                  TQuorvexUndoObject*) { applied.push_back(par); };
  doc.Undo();  // the new paragraph goes
  EXPECT_GT(reformats, 0);
  EXPECT_EQ(applied, std::vector<TParagraph*>{nullptr});
  doc.FAfterApplyUndoObject = nullptr;
  auto* redo = dynamic_cast<TQuorvexUndoObject*>(doc.UndoStack()->RecentRedoAction());
  ASSERT_NE(redo, nullptr);
  EXPECT_EQ(redo->Typ(), zquInsertPar);
  EXPECT_EQ(redo->Kind(), zqutRedo);
  doc.Undo();  // the text of the first
  EXPECT_EQ(Par(0)->WideText(), u"alpha");
  doc.Redo();
  doc.Redo();
  EXPECT_EQ(Dump(body), split);
}

TEST_F(DocumentUndo, ABreakStartsANewStepInTheSameParagraph) {
  // Without a break the second change merges into the first step.
  Par(0)->Insert(5, u"1", 0);
  Par(0)->Insert(6, u"2", 0);
  doc.Undo();
  EXPECT_EQ(Par(0)->WideText(), u"alpha");
  // With one, each change is a step of its own.
  Par(0)->Insert(5, u"1", 0);
  doc.NewUndolevel();
  Par(0)->Insert(6, u"2", 0);
  doc.NewUndolevel();
  Par(0)->DeleteChar(0);
  ASSERT_EQ(Par(0)->WideText(), u"lpha12");
  doc.Undo();
  EXPECT_EQ(Par(0)->WideText(), u"alpha12");
  doc.Undo();
  EXPECT_EQ(Par(0)->WideText(), u"alpha1");
  doc.Undo();
  EXPECT_EQ(Par(0)->WideText(), u"alpha");
}

TEST_F(DocumentUndo, RedoPassesOverCursorSteps) {
  Par(0)->Insert(0, u"1", 0);
  doc.NewUndolevel();
  Par(1)->Insert(0, u"2", 0);
  doc.Undo();
  doc.Undo();
  EXPECT_EQ(Par(0)->WideText(), u"alpha");
  // The redo list holds a cursor step below each change.
  EXPECT_EQ(doc.UndoStack()->RedoCount(), 4);
  EXPECT_TRUE(doc.Redo());
  EXPECT_EQ(Par(0)->WideText(), u"1alpha");
  EXPECT_EQ(Par(1)->WideText(), u"beta");
  doc.Redo();
  EXPECT_EQ(Par(1)->WideText(), u"2beta");
  // Only the cursor step below the first change is left.
  EXPECT_FALSE(doc.Redo());
  EXPECT_FALSE(doc.CanRedo());
  EXPECT_EQ(Par(1)->WideText(), u"2beta");
}

TEST_F(DocumentUndo, RecordOfAGoneBlockDoesNothing) {
  TZqRTFDataBlock* header = doc.Get(zqIsHeader, zqraOnAllPages, u"", 0);
  Fill(header, {u"head"});
  doc.UndoBufferSaveTo(header->_FFirstPar(), zquReplaceParText, zqutInput);
  Par(0)->Insert(0, u"x", 0);
  doc.DeleteRTFData(header);
  doc.Undo();
  EXPECT_EQ(Par(0)->WideText(), u"alpha");
  doc.Undo();  // the header's record: skipped
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_EQ(Par(0)->WideText(), u"alpha");
}

TEST_F(DocumentUndo, LocksStopRecordingButNotTheEndOfRedo) {
  // An unmatched enable leaves recording on and the count at 0, so that
  // the next disable still locks.
  doc.UndoEnable();
  EXPECT_FALSE(doc.UndoLocked());
  EXPECT_EQ(doc.UndoLockCount(), 0);
  doc.UndoDisable();
  EXPECT_TRUE(doc.UndoLocked());
  Par(0)->Insert(0, u"x", 0);
  EXPECT_FALSE(doc.CanUndo());
  doc.UndoEnable();
  EXPECT_FALSE(doc.UndoLocked());

  Par(0)->Insert(0, u"y", 0);
  doc.Undo();
  EXPECT_TRUE(doc.CanRedo());
  doc.UndoDisable();
  Par(1)->Insert(0, u"z", 0);
  EXPECT_FALSE(doc.CanRedo());
  doc.UndoEnable();

  // The complete lock also keeps the history from being cleared.
  Par(1)->Insert(0, u"w", 0);
  doc.UndoLock(true);
  doc.UndoClear();
  EXPECT_TRUE(doc.CanUndo());
  doc.UndoLock(false);
  doc.UndoClear();
  EXPECT_FALSE(doc.CanUndo());

  // The stack's lock of this document.
  doc.UndoStack()->LockSaving(&doc, false);
  Par(1)->Insert(0, u"v", 0);
  EXPECT_FALSE(doc.CanUndo());
  EXPECT_FALSE(doc.Undo());
  doc.UndoStack()->UnlockSaving(&doc);

  // A bulk change is one whole-text step.
  doc.UndoStreamStart(zqutPaste);
  Par(0)->Insert(0, u"bulk", 0);
  Par(1)->Insert(0, u"bulk", 0);
  doc.UndoStreamEnd();
  EXPECT_EQ(doc.UndoStack()->UndoCount(), 1);
  EXPECT_EQ(doc.UndoKind(), zqutPaste);
  doc.Undo();
  EXPECT_EQ(Par(0)->WideText(), u"xalpha");
  EXPECT_EQ(Par(1)->WideText(), u"vwzbeta");

  // A disable open before a bulk change still holds after it.
  doc.UndoDisable();
  doc.UndoStreamStart(zqutPaste);
  doc.UndoStreamEnd();
  EXPECT_TRUE(doc.UndoLocked());
  doc.UndoEnable();
  EXPECT_FALSE(doc.UndoLocked());
}

TEST_F(DocumentUndo, LevelsGroupAndTablesAreStoredWhole) {
  TParagraph* table = AddTable();
  TParagraph* cell = table->ChildPar()->ChildPar();
  doc.Cursor()->active_paragraph = cell;
  doc.Cursor()->active_posinpar = 1;
  const std::string before = Dump(body);
  doc.UndoBufferSaveCurrentTable(zqutChangeTable);
  EXPECT_EQ(doc.UndoLevel(), 0);
  body->SetActivateUNDO(false);
  cell->Insert(0, u"changed", 0);
  doc.Undo();
  EXPECT_EQ(Dump(body), before);
  EXPECT_EQ(doc.Cursor()->active_posinpar, 1);

  int changes = 0;
  doc.FOnUndoChange = [&](TObject*, TZqUndoStack*) { ++changes; };
  doc.StartUndolevel();
  doc.StartUndolevel();
  EXPECT_TRUE(doc.EndUndolevel());
  EXPECT_FALSE(doc.EndUndolevel());
  EXPECT_EQ(changes, 1);
}

TEST_F(DocumentUndo, SharedStackKeepsOnlyLiveDocumentsRecords) {
  TZqUndoStack shared;
  {
    TZqRTFDataCollectionBase other(&props);
    TZqRTFDataBlock* otherBody = other.Append(zqIsBody, zqraIgnored, u"");
    Fill(otherBody, {u"other"});
    other.SetGlobalUndoStack(&shared);
    doc.SetGlobalUndoStack(&shared);
    other.UndoBufferSaveTo(otherBody->_FFirstPar(), zquUpdateAttr, zqutAny);
    doc.UndoBufferSaveTo(Par(0), zquUpdateAttr, zqutAny);
    EXPECT_EQ(shared.UndoCount(), 2);
    other.UndoClear();
    EXPECT_EQ(shared.UndoCount(), 1);
    other.UndoBufferSaveTo(otherBody->_FFirstPar(), zquUpdatePROP, zqutAny);
    EXPECT_EQ(shared.UndoCount(), 2);
  }
  EXPECT_EQ(shared.UndoCount(), 1);
  EXPECT_EQ(doc.UndoStack(), &shared);
  {
    // Undoing through one document a record of another keeps the redo
    // history of both.
    TZqRTFDataCollectionBase other(&props);
    TZqRTFDataBlock* otherBody = other.Append(zqIsBody, zqraIgnored, u"");
    Fill(otherBody, {u"other"});
    otherBody->SetActivateUNDO(true);
    other.SetGlobalUndoStack(&shared);
    shared.NewUndoBreak();
    otherBody->_FFirstPar()->Insert(0, u"x", 0);
    doc.Undo();
    EXPECT_EQ(otherBody->_FFirstPar()->WideText(), u"other");
    EXPECT_TRUE(shared.CanRedo());
    doc.Redo();
    EXPECT_EQ(otherBody->_FFirstPar()->WideText(), u"xother");
  }
  doc.SetGlobalUndoStack(nullptr);
  EXPECT_EQ(shared.UndoCount(), 0);
}

// A drop cap stays with its letters through editing: text typed before or
// among them joins them, deleting them all ends it (the next letter does
// not become one), a cut before them takes it to the new paragraph, a cut
// after them leaves it; undo brings back the letters and the drop cap.
TEST_F(DocumentUndo, DropCapStaysWithItsLetters) {
  struct Case {
    const char* name;
    int32_t letters;  // of "alpha" before the edit
    std::function<void(TParagraph*)> edit;
    int32_t first;   // letters of the first paragraph afterwards, 0 none
    int32_t second;  // of the paragraph after it
    bool undoable;
  };
  const Case cases[] = {
      {"delete the letter", 1, [](TParagraph* p) { p->DeleteChar(0); }, 0, 0, true},
      {"delete one of two letters", 2, [](TParagraph* p) { p->DeleteChar(1); }, 1, 0, true},
      {"delete after the letters", 1, [](TParagraph* p) { p->DeleteChars(1, 3); }, 1, 0, true},
      {"delete the letters and more", 2, [](TParagraph* p) { p->DeleteChars(0, 3); }, 0, 0, true},
      {"delete marked letters",
       2,
       [](TParagraph* p) {
         p->AddFlagAttr(1, 3, ZqCharFlagDeleteMark);
         p->DeleteMarkedChar(false);
       },
       1, 0, false},
      {"type before the letter", 1, [](TParagraph* p) { p->Insert(0, u"xy", 0); }, 3, 0, true},
      {"type after the letters", 1, [](TParagraph* p) { p->Insert(1, u"xy", 0); }, 1, 0, true},
      {"cut before the letters", 1, [](TParagraph* p) { p->SplitAt(0, true); }, 0, 1, true},
      {"cut among the letters", 3, [](TParagraph* p) { p->SplitAt(2, true); }, 2, 0, true},
      {"cut after the letters", 1, [](TParagraph* p) { p->SplitAt(3, true); }, 1, 0, true},
      {"join the next paragraph", 1, [](TParagraph* p) { p->DeleteParagraphEnd(); }, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    body->Clear(true);
    Fill(body, {u"alpha", u"beta"});
    doc.UndoStack()->Clear();
    ZqSetDropCap(Par(0), {zqdcInText, 3, c.letters});
    doc.NewUndolevel();
    c.edit(Par(0));
    EXPECT_EQ(ZqGetDropCap(Par(0)).Letters, c.first) << Dump(body);
    EXPECT_EQ(ZqGetDropCap(Par(1)).Letters, c.second) << Dump(body);
    if (c.first + c.second > 0) {
      EXPECT_EQ(ZqGetDropCap(Par(c.first > 0 ? 0 : 1)).Lines, 3);
    }
    if (!c.undoable) continue;
    while (doc.CanUndo()) doc.Undo();
    EXPECT_EQ(Par(0)->WideText(), u"alpha");
    EXPECT_EQ(Par(1)->WideText(), u"beta");
    EXPECT_EQ(ZqGetDropCap(Par(0)).Letters, c.letters) << Dump(body);
    EXPECT_EQ(ZqGetDropCap(Par(1)).Kind, zqdcNone);
  }
}

}  // namespace
