// References into the document never outlive their targets: every way the
// model frees paragraphs, text objects and blocks leaves each holder (the
// cursor's fields, markers, hot range, repaint list and cleared cells, the
// blocks' caches, the document's lists, a registered holder of a later
// layer) in its stated place, with nothing left pointing at freed memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/streams.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqReferenceHolders.h"
#include "source/model/ZqTextObj.h"
#include "tests/model/cursor_test_support.h"
#include "tests/model/loadsave_test_support.h"

namespace {

using container_test::Texts;

// A holder as the layout layer keeps one: a placed line naming its
// paragraph, and a frame naming a block.
class LineHolder : public IZqReferenceHolder {
public:
  void ParagraphsGoing(const TZqGoingParagraphs& going) override {
    if (going.Holds(line)) line = nullptr;
  }
  void BlockGoing(const TZqRTFDataBlock* block) override {
    if (block == frame) frame = nullptr;
  }
  TParagraph* line = nullptr;
  const TZqRTFDataBlock* frame = nullptr;
};

// Empties the document's body, then fails.
class TClearingReader : public TZqCustomTextReader {
public:
  using TZqCustomTextReader::TZqCustomTextReader;
  static const char16_t* ClassNameOfClass() { return u"TClearingReader"; }
  static bool AcceptsContent(const AnsiString&) { return false; }
  static bool AcceptsFormatName(const UnicodeString& name) { return SameText(name, u"CLEARING"); }
  TZqRTFDataBlock* Parse(TStream&) override {
    FRTFDataCollection->Append(zqIsLoadedBody, zqraIgnored, u"");
    FRTFDataCollection->Find(zqIsBody, zqraOnAllPages, 0, u"")->Clear(true);
    throw Exception("broken input");
  }
};

class GoingAway : public cursor_test::CursorDocument {
protected:
  GoingAway() {
    doc.ReferenceHolders().Add(&holder);
    ZqGlobalEnviroment()->RegisterReader({ZqReaderWriterClassOf<loadsave_test::TLineReader>()});
  }
  ~GoingAway() override {
    ZqGlobalEnviroment()->UnRegisterReader({ZqReaderWriterClassOf<loadsave_test::TLineReader>()});
    doc.ReferenceHolders().Remove(&holder);
  }

  // Points every holder at par (markers at offset 1).
  void PointAll(TParagraph* par) {
    cursor->active_paragraph = par;
    cursor->active_posinpar = 0;
    cursor->block_s_par = par;
    cursor->block_e_par = par;
    cursor->block_complete_par = par;
    cursor->block_s_lock = true;
    cursor->block_s_lock_par = par;
    cursor->block_s_lock_pos = 1;
    cursor->block_e_lock_par = par;
    cursor->block_e_lock_pos = 1;
    cursor->Hot_s_par = par;
    cursor->Hot_e_par = par;
    cursor->Hot_e_posinpar = 1;
    cursor->NeedRepaintParLin.push_back({par, 0});
    cursor->FMouseSizePar = par;
    cursor->CollectAllMarker();
    cursor->DropMarkerAt(par, 1);
    doc.WatchForPar = par;
    doc.CurrentCalcPar = par;
    doc.TableList().push_back(par);
    holder.line = par;
    TZqRTFDataBlock* block = par->RTFDataBlock();
    block->FCurrentFormatPar = par;
    (void)block->GetPosition(par, 0);  // the position memo
  }

  // Every paragraph a holder names is live in the document: reading it
  // would fail under the address sanitizer otherwise.
  void ExpectAllLive() {
    std::vector<const TParagraph*> named = {cursor->active_paragraph, cursor->block_s_par,
                                            cursor->block_e_par,      cursor->block_complete_par,
                                            cursor->block_s_lock_par, cursor->block_e_lock_par,
                                            cursor->Hot_s_par,        cursor->Hot_e_par,
                                            cursor->FMouseSizePar,    doc.WatchForPar,
                                            doc.CurrentCalcPar,       holder.line};
    for (const TZqNeedRepaintParLin& e : cursor->NeedRepaintParLin) named.push_back(e.Par);
    for (TParagraph* p : cursor->ClearedParList()) named.push_back(p);
    for (TParagraph* p : doc.TableList()) named.push_back(p);
    for (int32_t id = 1; id <= cursor->MarkerCount(); ++id)
      named.push_back(cursor->Marker(id)->ThePar);
    for (int32_t i = 0; i < doc.Count(); ++i) {
      named.push_back(doc.GetItem(i)->FCurrentFormatPar);
      named.push_back(doc.GetItem(i)->FLastGetPositionPar);
    }
    for (const TParagraph* p : named) {
      if (p == nullptr) continue;
      EXPECT_GE(p->CharCount, 0);
      EXPECT_TRUE(doc.VerifyPar(p));
    }
  }

  // The holders that simply let go are empty.
  void ExpectDropped() {
    EXPECT_EQ(cursor->block_complete_par, nullptr);
    EXPECT_EQ(cursor->block_s_lock_par, nullptr);
    EXPECT_FALSE(cursor->block_s_lock);
    EXPECT_EQ(cursor->block_e_lock_par, nullptr);
    EXPECT_EQ(cursor->Hot_s_par, nullptr);
    EXPECT_EQ(cursor->Hot_e_par, nullptr);
    EXPECT_EQ(cursor->Hot_e_posinpar, 0);
    EXPECT_TRUE(cursor->NeedRepaintParLin.empty());
    EXPECT_EQ(cursor->FMouseSizePar, nullptr);
    EXPECT_EQ(doc.WatchForPar, nullptr);
    EXPECT_EQ(doc.CurrentCalcPar, nullptr);
    EXPECT_TRUE(doc.TableList().empty());
    EXPECT_EQ(holder.line, nullptr);
    EXPECT_EQ(body->FCurrentFormatPar, nullptr);
  }

  bool LoadLines(const std::string& lines) {
    const std::string bytes = "#lines\n" + lines;
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    return doc.LoadFromStream(stream, u"LINES", false);
  }

  LineHolder holder;
};

TEST_F(GoingAway, DeletingARangeMovesTheCursorAndMarkersToTheCut) {
  auto pars = Pars({u"one", u"two", u"three"});
  PointAll(pars[1]);
  ASSERT_TRUE(cursor->ClearTextInbetween(pars[0], 2, pars[2], 1, false, false));
  EXPECT_EQ(Texts(body), std::vector<UnicodeString>{u"onhree"});
  ExpectAllLive();
  ExpectDropped();
  EXPECT_EQ(cursor->active_paragraph, pars[0]);
  EXPECT_EQ(cursor->active_posinpar, 2);
  // The marker went on to the paragraph after the deleted one, and with
  // it into the joined text at the cut.
  EXPECT_EQ(cursor->Marker(1)->ThePar, pars[0]);
  EXPECT_EQ(cursor->Marker(1)->posinpar, 2);
  EXPECT_EQ(cursor->block_s_par, nullptr);
}

TEST_F(GoingAway, JoiningKeepsMarkersInTheTextAndDropsTheRest) {
  auto pars = Pars({u"one", u"two"});
  PointAll(pars[1]);
  ASSERT_TRUE(pars[0]->DeleteParagraphEnd());
  ExpectAllLive();
  ExpectDropped();
  EXPECT_EQ(cursor->Marker(1)->ThePar, pars[0]);
  EXPECT_EQ(cursor->Marker(1)->posinpar, 4);
  EXPECT_EQ(cursor->active_paragraph, nullptr);
  EXPECT_EQ(cursor->block_e_par, nullptr);
}

TEST_F(GoingAway, FreeingASubtreeMovesMarkersToWhatFollowsIt) {
  auto pars = Pars({u"one", u"two"});
  TParagraph* child = pars[0]->AppendChild(nullptr);
  TParagraph* grandchild = child->AppendChild(nullptr);
  PointAll(grandchild);
  pars[0]->SetChildPar(nullptr);  // frees the children
  ExpectAllLive();
  ExpectDropped();
  // The children's parent takes the cursor; markers go on to the next.
  EXPECT_EQ(cursor->active_paragraph, pars[0]);
  EXPECT_EQ(cursor->Marker(1)->ThePar, pars[1]);
  EXPECT_EQ(cursor->Marker(1)->posinpar, 0);
  EXPECT_TRUE(pars[1]->prop.Contains(paprHasDroppedMarker));

  // A locked cursor keeps its places: its marker only loses the paragraph.
  child = pars[1]->AppendChild(nullptr);
  PointAll(child);
  cursor->SetLocked(true);
  pars[1]->FreeNextPar();  // nothing follows: nothing happens
  pars[0]->FreeNextPar();
  cursor->SetLocked(false);
  ExpectAllLive();
  ExpectDropped();
  EXPECT_EQ(cursor->Marker(1)->ThePar, nullptr);
}

TEST_F(GoingAway, ClearingTheBlockLeavesTheCursorOnItsNewParagraph) {
  auto pars = Pars({u"one", u"two"});
  PointAll(pars[1]);
  body->Clear(false);
  ExpectAllLive();
  ExpectDropped();
  EXPECT_EQ(cursor->active_paragraph, body->_FFirstPar());
  EXPECT_EQ(cursor->active_posinpar, 0);
  // Clearing locks the cursor: markers lose their paragraph.
  EXPECT_EQ(cursor->Marker(1)->ThePar, nullptr);
  EXPECT_EQ(cursor->block_s_par, nullptr);
}

TEST_F(GoingAway, UndoingAnInsertionForgetsTheInsertedParagraph) {
  auto pars = Pars({u"alpha", u"beta"});
  body->SetActivateUNDO(true);
  TParagraph* created = pars[0]->SplitAt(2, true);
  PointAll(created);
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"al", u"beta"}));
  ExpectAllLive();
  ExpectDropped();
  EXPECT_EQ(cursor->block_s_par, nullptr);
  // The marker went on to the paragraph that followed the inserted one.
  EXPECT_EQ(cursor->Marker(1)->ThePar, pars[1]);
}

TEST_F(GoingAway, LoadingANewBodyDropsEverythingOfTheOld) {
  auto pars = Pars({u"old", u"text"});
  PointAll(pars[1]);
  const TZqRTFDataBlock* old = body;
  holder.frame = old;
  ASSERT_TRUE(LoadLines("new\nbody\n"));
  body = doc.Find(zqIsBody, zqraOnAllPages, 0, u"");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"new", u"body"}));
  EXPECT_EQ(holder.frame, nullptr);
  ExpectAllLive();
  ExpectDropped();
  EXPECT_EQ(cursor->Marker(1)->ThePar, nullptr);
  EXPECT_TRUE(cursor->active_paragraph == nullptr || doc.VerifyPar(cursor->active_paragraph));
}

TEST_F(GoingAway, RemovingATableRowForgetsItsCells) {
  auto pars = Pars({u"before", u"after"});
  TParagraph* table = AddTable(pars[0], 2, 3);
  TParagraph* a = table->GetCell(1, 0);
  TParagraph* b = table->GetCell(1, 1);
  SelectCells({a, b});
  ASSERT_TRUE(cursor->ClearSelection(false, false, true));
  ASSERT_EQ(cursor->ClearedParList(), (std::vector<TParagraph*>{a, b}));
  PointAll(b);
  table->get_Rows(1)->DeleteParagraph();
  EXPECT_EQ(table->RowCount(), 1);
  ExpectAllLive();
  ExpectDropped();
  EXPECT_TRUE(cursor->ClearedParList().empty());
  EXPECT_EQ(cursor->active_paragraph, nullptr);
}

TEST_F(GoingAway, TextObjectsLeaveTheCursorWhenTheyGo) {
  auto pars = Pars({u"abc", u"def"});
  TZqTextObj* field = pars[1]->InsertNewObject(1, zqobjBookmark, false, false, 0);
  cursor->SetSelectedObject(field);
  cursor->FTextObjectUnderMouse = field;
  ASSERT_EQ(cursor->FAssignedSelectedObject, field);
  // Deleted on its own: it is listed as lately deleted and goes.
  pars[1]->DeleteZqTextObj(pars[1]->GetObjectIndex(1));
  EXPECT_EQ(cursor->FAssignedSelectedObject, nullptr);
  EXPECT_EQ(cursor->FTextObjectUnderMouse, nullptr);
  EXPECT_EQ(doc.LatelyDeletedObjects().size(), 1u);

  // Freed with its paragraph.
  field = pars[1]->InsertNewObject(0, zqobjBookmark, false, false, 0);
  cursor->SetSelectedObject(field);
  cursor->FTextObjectUnderMouse = field;
  pars[1]->DeleteParagraph();
  EXPECT_EQ(cursor->FAssignedSelectedObject, nullptr);
  EXPECT_EQ(cursor->FTextObjectUnderMouse, nullptr);
  // Selecting another object afterwards touches nothing freed.
  TZqTextObj* other = pars[0]->InsertNewObject(0, zqobjBookmark, false, false, 0);
  cursor->SetSelectedObject(other);
  EXPECT_TRUE(other->Mode().Contains(zqobjIsSelected));
}

TEST_F(GoingAway, AHeaderFreedWithTheCursorInItSendsTheCursorOut) {
  Pars({u"body"});
  TZqRTFDataBlock* header = doc.Get(zqIsHeader, zqraOnAllPages, u"", 0);
  container_test::Fill(header, {u"head", u"line"});
  cursor->SetRTFData(header);
  TParagraph* line = header->_FFirstPar()->NextPar();
  PointAll(line);
  holder.frame = header;
  doc.DeleteRTFData(header);
  EXPECT_EQ(cursor->RTFData(), nullptr);
  EXPECT_EQ(cursor->active_paragraph, nullptr);
  EXPECT_EQ(cursor->block_s_par, nullptr);
  EXPECT_EQ(holder.frame, nullptr);
  ExpectAllLive();
  ExpectDropped();
  EXPECT_EQ(cursor->Marker(1)->ThePar, nullptr);
  EXPECT_FALSE(cursor->GotoMarker(1));
}

TEST_F(GoingAway, AFailedLoadNeverPutsTheCursorBackIntoAFreedParagraph) {
  ZqGlobalEnviroment()->RegisterReader({ZqReaderWriterClassOf<TClearingReader>()});
  auto pars = Pars({u"one", u"two"});
  cursor->active_paragraph = pars[1];
  cursor->active_posinpar = 2;
  cursor->block_s_par = pars[0];
  const int32_t blocks = doc.Count();
  TMemoryStream stream;
  stream.Write("x", 1);
  stream.SetPosition(0);
  EXPECT_THROW(doc.LoadFromStream(stream, u"CLEARING", true), Exception);
  ZqGlobalEnviroment()->UnRegisterReader({ZqReaderWriterClassOf<TClearingReader>()});
  // Back in its block, unlocked, the block the reader made gone; the
  // paragraphs it remembered went meanwhile and are not restored.
  EXPECT_EQ(cursor->RTFData(), body);
  EXPECT_FALSE(cursor->Locked());
  EXPECT_EQ(doc.Count(), blocks);
  EXPECT_FALSE(doc.InTransaction());
  EXPECT_EQ(cursor->active_paragraph, nullptr);
  EXPECT_EQ(cursor->block_s_par, nullptr);
}

TEST(ReferenceHolders, AHolderMayLeaveWhileItIsCalled) {
  struct Leaving : IZqReferenceHolder {
    void BlockGoing(const TZqRTFDataBlock*) override {
      ++calls;
      list->Remove(this);
      list->Remove(next);
    }
    TZqReferenceHolders* list = nullptr;
    IZqReferenceHolder* next = nullptr;
    int calls = 0;
  };
  TZqReferenceHolders list;
  Leaving first, second;
  first.list = second.list = &list;
  first.next = &second;
  list.Add(&first);
  list.Add(&second);
  list.Add(&first);  // once only
  list.BlockGoing(nullptr);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 0);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
