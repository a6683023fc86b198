/*
 * Checks how a document's object environment puts objects into text, finds them again, moves them
 * and gives them up. An inserted object takes up one character of a paragraph; that character
 * leads to a TZqTextObj, which in turn refers to the TZqObject with the content. The outcome is
 * read from character counts, object references and the cursor position. Positions shift by one
 * with each insertion, so the expected indexes count the placeholders already in place.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cursor_test_support.h"
#include "platform/graphics/bitmap.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqRTEDefsConsts.h"

namespace {

using cursor_test::CursorDocument;

class ObjectEnv : public CursorDocument {
protected:
  TZqObjectEnv* env = doc.ObjectEnv();
  // Hands the object over in a unique_ptr, so that a test shows with release() where ownership
  // passes on. The size set here is what Insert uses when it is called with 0 by 0.
  std::unique_ptr<TZqObject> Image(int32_t w, int32_t h) {
    auto obj = std::make_unique<TZqObject>(&doc);
    obj->SetWidthTW(w);
    obj->SetHeightTW(h);
    return obj;
  }
};

TEST_F(ObjectEnv, InsertAtCursorAndReplaceSelectedImage) {
  std::vector<TParagraph*> pars = Pars({u"ab"});
  cursor->active_posinpar = 1;
  TZqObject* first = Image(2000, 1000).release();
  // With 0 by 0 as the size, the text object takes the picture's own 2000 by 1000. The placeholder
  // goes between a and b, and the cursor ends behind it at 2.
  TZqTextObj* obj = env->Insert(first, 0, 0, u"pic", u"pic.png");
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(pars[0]->GetObjectRef(1), obj);
  EXPECT_EQ(cursor->active_posinpar, 2);
  EXPECT_EQ(obj->Width(), 2000);
  EXPECT_EQ(obj->Height(), 1000);
  EXPECT_EQ(obj->Name(), u"pic");
  EXPECT_EQ(obj->ObjRef(), first);
  EXPECT_EQ(env->Count(), 1);
  EXPECT_EQ(env->GetObjectList(0), first);

  // Selected, then replaced by a square image: the width stays and the
  // height follows the new aspect ratio.
  obj->SetWrap(zqwrBoth);
  Select(pars[0], 1, pars[0], 2);
  ASSERT_EQ(cursor->SelectedObject(), obj);
  // The new picture is 1:1, so the kept width of 2000 gives a height of 2000; the 400 by 400
  // passed in does not set the size. The wrap mode carries over from the replaced object.
  TZqTextObj* second = env->Insert(Image(400, 400).release(), 400, 400);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Width(), 2000);
  EXPECT_EQ(second->Height(), 2000);
  EXPECT_EQ(second->Wrap(), zqwrBoth);
  EXPECT_EQ(pars[0]->CharCount, 3);
  EXPECT_EQ(env->ObjCount(), 1);
  EXPECT_EQ(env->GetTextObjectList(0), second);
}

TEST_F(ObjectEnv, InsertClassModesAndFallbacks) {
  std::vector<TParagraph*> pars = Pars({u"xy"});
  cursor->active_posinpar = 1;
  TZqTextObj* open = env->InsertClass(u"", 0, 0, zqobjOpening);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(pars[0]->CharItem[1], u'\x02');
  EXPECT_TRUE(open->Mode().Contains(zqobjUsedPairwise));
  EXPECT_TRUE(open->Mode().Contains(zqobjIsOpening));
  EXPECT_EQ(cursor->active_posinpar, 2);
  TZqTextObj* line = env->InsertClass(u"tzqohorzline", 0, 0, zqobjSingle, pars[0], 0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->ObjType(), zqobjHorizontalLine);
  EXPECT_EQ(env->InsertClass(u"NoSuchClassAnywhere", 10, 10, zqobjSingle), nullptr);
  EXPECT_EQ(pars[0]->CharCount, 4);
}

TEST_F(ObjectEnv, LocateInnerThenOutwardsAndSiblings) {
  // m [merge h [link text link] merge] n
  std::vector<TParagraph*> pars = Pars({u"mhtextn"});
  const TZqTextObjModes opening{zqobjUsedPairwise, zqobjIsOpening};
  const TZqTextObjModes closing{zqobjUsedPairwise, zqobjIsClosing};
  // The last argument is the tag that joins two halves, 1 for the merge field and 2 for the link.
  // Each position counts the objects inserted before it, so the order of these four calls matters.
  InsertObject(pars[0], 1, zqobjMergeField, opening, 1);
  InsertObject(pars[0], 3, zqobjHyperlink, opening, 2);
  InsertObject(pars[0], 8, zqobjHyperlink, closing, 2);
  InsertObject(pars[0], 9, zqobjMergeField, closing, 1);
  // m M h H t e x t /H /M n
  TParagraph* sp;
  TParagraph* ep;
  int32_t spos;
  int32_t epos;
  const TZqTextObjTypes both{zqobjMergeField, zqobjHyperlink};
  // Position 5 is the e of text, inside both pairs. The backward scan meets the link's opening
  // half at 3 before the merge field's at 1, so the link is the answer.
  TZqTextObj* inner = env->LocateInner(pars[0], 5, both, sp, ep, spos, epos);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->ObjType(), zqobjHyperlink);
  EXPECT_EQ(spos, 3);
  EXPECT_EQ(epos, 8);
  // LocateNext goes on from the range the previous call left in sp, ep, spos and epos. From 3 to 8
  // it widens to 1 to 9, and nothing encloses that.
  TZqTextObj* outer = env->LocateNext(both, sp, ep, spos, epos);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->ObjType(), zqobjMergeField);
  EXPECT_EQ(spos, 1);
  EXPECT_EQ(epos, 9);
  EXPECT_EQ(env->LocateNext(both, sp, ep, spos, epos), nullptr);
  // Behind a closing object the backward scan ends at once.
  EXPECT_EQ(env->LocateInner(pars[0], 10, both, sp, ep, spos, epos), nullptr);
  EXPECT_EQ(sp, nullptr);

  // Untagged pairs nest.
  std::vector<TParagraph*> q = Pars({u"abc"});
  InsertObject(q[0], 0, zqobjHyperlink, opening, 0);
  InsertObject(q[0], 2, zqobjHyperlink, opening, 0);
  InsertObject(q[0], 4, zqobjHyperlink, closing, 0);
  InsertObject(q[0], 6, zqobjHyperlink, closing, 0);
  TParagraph* par = q[0];
  int32_t pos = 0;
  // The halves sit at 0, 2, 4 and 6. From 0 the search has to pass over the inner pair to reach 6.
  // pos is overwritten with the result, so the second call starts at the closing half and leads
  // back to 0.
  EXPECT_TRUE(env->FindSibling(par, pos));
  EXPECT_EQ(pos, 6);
  EXPECT_TRUE(env->FindSibling(par, pos));
  EXPECT_EQ(pos, 0);
  pos = 1;
  EXPECT_FALSE(env->FindSibling(par, pos));
}

TEST_F(ObjectEnv, FindMoveGotoAndResize) {
  std::vector<TParagraph*> pars = Pars({u"abc", u"def"});
  TZqRTFDataBlock* header = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  container_test::Fill(header, {u"h"});
  TZqTextObj* inHeader = InsertObject(header->FirstPar(), 0, zqobjBookmark, {}, 44);
  TZqTextObj* obj = InsertObject(pars[0], 1, zqobjImage, {}, 9);
  EXPECT_EQ(env->TextObjectGet(44, false), nullptr);
  EXPECT_EQ(env->TextObjectGet(44, true), inHeader);
  EXPECT_EQ(env->TextObjectGet(9, false), obj);

  cursor->active_posinpar = 0;
  EXPECT_TRUE(env->GotoNext());
  EXPECT_EQ(cursor->active_posinpar, 1);
  EXPECT_EQ(env->AtCP(), obj);
  EXPECT_FALSE(env->GotoNext());

  ASSERT_TRUE(env->MoveCharObjectTo(obj, pars[1], 2));
  EXPECT_EQ(pars[0]->CharCount, 3);
  EXPECT_EQ(pars[1]->GetObjectRef(2), obj);
  EXPECT_EQ(obj->ParentPar(), pars[1]);
  cursor->MoveTo(pars[0], 0);
  EXPECT_TRUE(env->GotoObject(obj));
  EXPECT_EQ(cursor->active_paragraph, pars[1]);
  EXPECT_EQ(cursor->active_posinpar, 2);

  // Tying the object to the paragraph moves its placeholder from 2 to the start of that paragraph.
  env->ChangePositionMode(obj, zqotPar, zqwrLeft);
  EXPECT_EQ(obj->PositionMode(), zqotPar);
  EXPECT_EQ(obj->Wrap(), zqwrLeft);
  EXPECT_EQ(pars[1]->GetObjectRef(0), obj);

  env->TextObjectBounds(obj, 300, 200);
  EXPECT_EQ(obj->Width(), 300);
  EXPECT_EQ(obj->Height(), 200);
}

// Without a cursor paragraph nothing goes in: what was handed over for
// good (fields, embedded objects, graphics not to be copied) is freed once,
// what stays with the caller (controls, graphics to be copied) is not.
TEST_F(ObjectEnv, InsertWithoutCursorParagraphFreesWhatItTookOnce) {
  std::vector<TParagraph*> pars = Pars({u"ab"});
  cursor->active_paragraph = nullptr;
  EXPECT_EQ(env->Insert(Image(100, 100).release(), 0, 0), nullptr);
  EXPECT_EQ(env->Insert(new TZqObjectField(&doc), 0, 0), nullptr);
  EXPECT_EQ(env->Insert(static_cast<TGraphic*>(new TBitmap), 10, 10), nullptr);
  TBitmap kept;
  EXPECT_EQ(env->InsertCopy(&kept, 10, 10), nullptr);
  // A control belongs to its owner, which frees it: freeing it here too
  // was a double free.
  TComponent owner(nullptr);
  auto* control = new TComponent(&owner);
  EXPECT_EQ(env->Insert(static_cast<TObject*>(control), 10, 10), nullptr);
  // A component leaves its owner's list when it is destroyed, so a count of 1 shows that the
  // control is still alive.
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(env->InsertMovableImage(Image(100, 100).release()), nullptr);
  EXPECT_EQ(pars[0]->CharCount, 2);
  EXPECT_EQ(env->ObjCount(), 0);
}

TEST_F(ObjectEnv, MakeEmbeddableObjectRefusesWhatItCannotEmbed) {
  TObject plain;
  EXPECT_THROW(env->MakeEmbeddableObject(&plain), EZqIOClassError);
  TZqObject already(&doc);
  EXPECT_EQ(env->MakeEmbeddableObject(&already), nullptr);
}

}  // namespace

namespace {

// Undo keeps a paragraph's text objects in a snapshot outside the
// document; the pictures they show must come back with them.
TEST_F(ObjectEnv, UndoBringsPicturesBackWithTheirObjects) {
  for (const bool move : {false, true}) {
    SCOPED_TRACE(move ? "moved to the next paragraph" : "deleted");
    std::vector<TParagraph*> pars = Pars({u"ab", u"cd"});
    cursor->MoveTo(pars[0], 1);
    TZqObject* picture = Image(2000, 1000).release();
    TZqTextObj* obj = env->Insert(picture, 0, 0, u"pic", u"pic.png");
    ASSERT_NE(obj, nullptr);
    // Undo comes on after the insertion, so the single Undo below takes back the move or the
    // deletion and not the picture itself.
    engine.options.Include(zqActivateUndo);
    body->SetActivateUNDO(true);
    if (move) {
      ASSERT_TRUE(env->MoveCharObjectTo(obj, pars[1], 1));
      EXPECT_EQ(pars[1]->GetObjectRef(1)->ObjRef(), picture);
    } else {
      doc.StartUndolevel();
      pars[0]->DeleteChars(1, 1);
      doc.EndUndolevel();
    }
    doc.Undo();
    // The paragraph is fetched again from the body, so the checks do not depend on the old
    // pointers in pars surviving the undo.
    TParagraph* first = body->_FFirstPar();
    ASSERT_EQ(first->CharCount, 3);
    TZqTextObj* back = first->GetObjectRef(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ObjRef(), picture);
    EXPECT_EQ(first->Next()->CharCount, 2);
    EXPECT_EQ(env->Count(), 1);
    engine.options.Exclude(zqActivateUndo);
    body->SetActivateUNDO(false);
  }
}

}  // namespace
