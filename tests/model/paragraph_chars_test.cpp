/*
 * Checks editing of a paragraph's characters: inserting, deleting, moving, copying, splitting and
 * joining. A paragraph keeps parallel data for its positions, namely a character code, an
 * attribute entry and, for placeholders, an index into its own table of text objects, while the
 * cursor holds markers that point into the text. An edit has to keep these in step, free an object
 * once no character refers to it, and give moved objects their new parent. Several tests that
 * change the paragraph tree also run ExpectTreeInvariants on the body.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paragraph_test_support.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqTextObjList.h"

namespace {

using paragraph_test::Document;
using paragraph_test::ExpectTreeInvariants;
using paragraph_test::MessageOf;

class ParagraphChars : public Document {
protected:
  // What a character stands for: its code, attribute entry and, for an
  // object, its type and name.
  struct TCharView {
    char16_t code;
    uint32_t attr;
    int type;
    UnicodeString name;
    bool operator==(const TCharView&) const = default;
  };

  // Leaves out the index into the object table, so two paragraphs compare equal even when their
  // tables are numbered differently. An empty CharAttr counts as entry 0 for every character.
  static std::vector<TCharView> View(const TParagraph* par) {
    std::vector<TCharView> view;
    for (int32_t i = 0; i < par->CharCount; ++i) {
      const TZqTextObj* obj = par->GetObjectRef(i);
      view.push_back({par->CharItem[i], par->CharAttr.empty() ? 0 : par->CharAttr[i],
                      obj != nullptr ? obj->ObjType() : -1,
                      obj != nullptr ? obj->Name() : UnicodeString()});
    }
    return view;
  }

  // A paragraph of length characters: letters with attribute entries that
  // change every 7 characters, and a hyperlink pair every 50.
  TParagraph* LongParagraph(int32_t length) {
    TParagraph* par = AddTop();
    for (int32_t i = 0; i < length; ++i) {
      const uint32_t attr = static_cast<uint32_t>(1 + (i / 7) % 5);
      // The pair in each 50 characters sits at offsets 10 and 20 and shares a name and a tag:
      // positions 60 and 70 hold the two halves of lB with tag 1001.
      if (i % 50 == 10 || i % 50 == 20) {
        const bool opening = i % 50 == 10;
        TZqTextObj* obj =
            AddObject(par, zqobjHyperlink, u"l" + std::u16string(1, char16_t(u'A' + i / 50)),
                      {zqobjUsedPairwise, opening ? zqobjIsOpening : zqobjIsClosing}, attr);
        obj->SetTag(1000 + i / 50);
      } else {
        const char16_t c = static_cast<char16_t>(u'a' + i % 26);
        par->Insert(par->CharCount, std::u16string_view(&c, 1), attr);
      }
    }
    return par;
  }
};

TEST_F(ParagraphChars, PlainTextReads) {
  TParagraph* par = AddTop(u"a");
  AddObject(par, zqobjBookmark, u"m");
  // The escape takes in all four digits, so this adds two characters, b and U+0100. The latter
  // does not fit in a byte and shows how the narrow reads treat such a code.
  par->Insert(par->CharCount, u"b\x0100", 0);
  EXPECT_EQ(par->WideText(), u"ab\x0100");
  EXPECT_EQ(par->ANSIText(), "ab");  // 0x100 cut to 0, dropped like the object
  // The position right behind the text answers 13, a carriage return, for the paragraph end;
  // positions beyond it or below 0 answer 0.
  EXPECT_EQ(par->GetANSIChar(par->CharCount), 13);
  EXPECT_EQ(par->GetANSIChar(3), 255);
  EXPECT_EQ(par->GetANSIChar(par->CharCount + 1), 0);
  EXPECT_EQ(par->GetANSIChar(-1), 0);
  EXPECT_EQ(par->LastChar(false, u'?'), u'\x0100');
  // True also removes the character, which is why the count falls from 4 to 3 and the next call
  // finds b.
  EXPECT_EQ(par->LastChar(true, u'?'), u'\x0100');
  EXPECT_EQ(par->CharCount, 3);
  EXPECT_EQ(par->LastChar(false, u'?'), u'b');

  par->SetWideText(u"new text");
  EXPECT_EQ(par->WideText(), u"new text");
  EXPECT_EQ(par->ObjectTableCount(), 0);
}

TEST_F(ParagraphChars, InsertingClampsThePositionAndMovesMarkers) {
  TParagraph* par = AddTop(u"bd");
  TZqRTFDataCursor* cursor = doc.Cursor();
  const int32_t before = cursor->DropMarkerAt(par, 1);
  const int32_t atEnd = cursor->DropMarkerAt(par, 2);
  // Insert returns the position behind the new text. -5 is taken as 0 and 99 as the end, so the
  // text grows from bd to abd, abde and abcde.
  EXPECT_EQ(par->Insert(-5, u"a", 0), 1);
  EXPECT_EQ(par->Insert(99, u"e", 0), 4);
  EXPECT_EQ(par->Insert(2, u"c", 0), 3);
  EXPECT_EQ(par->WideText(), u"abcde");
  // Markers at or behind an insertion point keep pointing at their text.
  EXPECT_EQ(cursor->Marker(before)->posinpar, 3);
  // It starts at 2, is pushed to 3 by a, to 4 by e, which goes in exactly where it stands, and to
  // 5 by c.
  EXPECT_EQ(cursor->Marker(atEnd)->posinpar, 5);
  // A marker before the insertion point keeps the paragraph flagged.
  par->Insert(5, u"f", 0);
  EXPECT_TRUE(par->prop.Contains(paprHasDroppedMarker));
  EXPECT_GE(par->CharMax, par->CharCount + 1);
}

TEST_F(ParagraphChars, DeleteCharsMovesMarkers) {
  TParagraph* par = AddTop(u"abcdefg");
  TZqRTFDataCursor* cursor = doc.Cursor();
  const int32_t inside = cursor->DropMarkerAt(par, 3);
  const int32_t behind = cursor->DropMarkerAt(par, 6);
  const int32_t front = cursor->DropMarkerAt(par, 2);
  // Takes out c, d and e. A marker within the range drops to its start, 3 to 2; one behind it
  // moves up by the length, 6 to 3; one at the start stays.
  EXPECT_TRUE(par->DeleteChars(2, 3));
  EXPECT_EQ(par->WideText(), u"abfg");
  EXPECT_EQ(cursor->Marker(inside)->posinpar, 2);
  EXPECT_EQ(cursor->Marker(behind)->posinpar, 3);
  EXPECT_EQ(cursor->Marker(front)->posinpar, 2);
  EXPECT_TRUE(par->prop.Contains(paprMustReformat));

  EXPECT_FALSE(par->DeleteChars(4, 1));
  EXPECT_FALSE(par->DeleteChars(0, 0));
  // The negative start is raised to 0 without shortening the count, so two characters go.
  EXPECT_TRUE(par->DeleteChars(-3, 2));  // from 0
  EXPECT_EQ(par->WideText(), u"fg");
  EXPECT_TRUE(par->DeleteChars(1, 99));  // to the end
  EXPECT_EQ(par->WideText(), u"f");
}

TEST_F(ParagraphChars, DeletingTheLastCharacterOfAnObjectFreesIt) {
  TParagraph* par = AddTop(u"x");
  TZqTextObj* link = AddObject(par, zqobjHyperlink, u"only");
  bool destroyed = false;
  link->OnDestroy = [&](TObject*) { destroyed = true; };
  par->Lines = {{0, 2, 0, 0, 0, 0, 0, 0}};
  EXPECT_TRUE(par->DeleteChar(1));
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(par->ObjectTableCount(), 0);
  EXPECT_EQ(par->Lines[0].CharPLen, 1);
  ASSERT_EQ(doc.LatelyDeletedObjects().size(), 1u);
  EXPECT_FALSE(par->DeleteChar(1));
  EXPECT_FALSE(par->DeleteChar(-1));

  // An object still used by another character survives.
  TParagraph* two = AddTop();
  TZqTextObj* shared = AddObject(two, zqobjSPANStyle, u"s");
  two->Insert(1, u"\x01", 0);
  // Two placeholders now share one table entry, so deleting one of them must leave the object
  // alive for the other.
  two->SetObjectIndex(1, two->GetObjectIndex(0));
  two->DeleteChar(0);
  EXPECT_EQ(two->GetObjectRef(0), shared);
}

TEST_F(ParagraphChars, MovingCharactersKeepsAttributesAndObjects) {
  TParagraph* par = AddTop(u"abcdefg");
  par->CharAttr.Set(2, 42);
  // The target position counts the text before the move. 5 means in front of f, and as c itself
  // leaves position 2, it ends up at 4.
  par->MoveChar(2, par, 5);
  EXPECT_EQ(par->WideText(), u"abdecfg");
  EXPECT_EQ(par->CharAttr[4], 42u);

  TParagraph* objects = AddTop(u"ab");
  TZqTextObj* obj = AddObject(objects, zqobjBookmark, u"mark", {}, 7);
  objects->MoveChar(2, objects, 0);
  EXPECT_EQ(objects->GetObjectRef(0), obj);
  EXPECT_EQ(objects->CharAttr[0], 7u);

  TParagraph* other = AddTop(u"xy");
  // Between paragraphs the object has to change tables as well: the old table ends up empty and
  // the new parent is other.
  objects->MoveChar(0, other, 1);
  ASSERT_NE(other->GetObjectRef(1), nullptr);
  EXPECT_EQ(other->GetObjectRef(1)->Name(), u"mark");
  EXPECT_EQ(other->GetObjectRef(1)->ParentPar(), other);
  EXPECT_EQ(objects->WideText(), u"ab");
  EXPECT_EQ(objects->ObjectTableCount(), 0);

  // Copying a paragraph's text into itself.
  TParagraph* self = AddTop(u"ab");
  // The copy goes between a and b of its own source, so the copying must not pick up what it has
  // just written.
  self->CopyText(self, 1);
  EXPECT_EQ(self->WideText(), u"aabb");
}

TEST_F(ParagraphChars, CopyingIntoAnotherDocumentTranslatesAttributes) {
  TZqRTFProps otherProps;
  TZqRTFDataCollectionBase other(&otherProps);
  TParagraph* target = other.Append(zqIsBody, zqraOnAllPages, u"")->FirstPar();
  TZqCharAttr red;
  red.MaskHash = 1u << (ZqAT_CharColor - 1);
  red.Values[ZqAT_CharColor - 1] = static_cast<uint16_t>(props.AddColor(0x0000FF));
  // An entry is an index into this document's attribute table, and the colour in it an index into
  // its colour table. Neither means anything in the other document, so both have to be looked up
  // here and entered anew there; the flag byte carries over as it is.
  const uint32_t entry = static_cast<uint32_t>(props.Attributes()->GetIndex(red));
  TParagraph* source = AddTop();
  source->Insert(0, u"r", entry | 0x01000000u);
  source->CopyChar(0, target, 0);
  TZqCharAttr read;
  ASSERT_TRUE(otherProps.Attributes()->GetCharAttr(target->CharAttr[0], read));
  EXPECT_EQ(otherProps.GetColorTable(read.Values[ZqAT_CharColor - 1]), 0x0000FF);
  EXPECT_EQ(target->CharAttr[0] & 0xFF000000u, 0x01000000u);
}

TEST_F(ParagraphChars, SplittingLongParagraphsInBulkMatchesMovingOneByOne) {
  TParagraph* bulk = LongParagraph(600);
  TParagraph* reference = AddTop();
  reference->Assign(bulk, true);
  const std::vector<TCharView> original = View(bulk);
  const int32_t tableLength = bulk->ObjectTableCount();

  TParagraph* tail = bulk->SplitAt(100, false);
  EXPECT_EQ(bulk->NextPar(), tail);
  EXPECT_EQ(bulk->CharCount, 100);
  EXPECT_EQ(tail->CharCount, 500);
  // Indexes of moved characters are those they had.
  for (int32_t i = 0; i < tail->CharCount; ++i) {
    if (tail->GetObjectRef(i) != nullptr) {
      EXPECT_EQ(tail->GetObjectIndex(i), reference->GetObjectIndex(i + 100));
    }
  }
  // The new table is as long as the whole one, although the four objects of the first 100
  // characters stayed behind: that keeps the old indexes valid.
  EXPECT_EQ(tail->ObjectTableCount(), tableLength);

  // The same cut made character by character.
  TParagraph* slowTail = AddTop();
  while (reference->CharCount > 100) reference->MoveChar(100, slowTail, slowTail->CharCount);
  EXPECT_EQ(View(bulk), View(reference));
  EXPECT_EQ(View(tail), View(slowTail));
  // Both parts put together must give the original, so the equal results above cannot hide the
  // same loss on both sides.
  std::vector<TCharView> joined = View(bulk);
  const std::vector<TCharView> second = View(tail);
  joined.insert(joined.end(), second.begin(), second.end());
  EXPECT_EQ(joined, original);
  for (int32_t i = 0; i < tail->CharCount; ++i) {
    if (TZqTextObj* obj = tail->GetObjectRef(i)) {
      EXPECT_EQ(obj->ParentPar(), tail);
    }
  }
  // Pairs still find each other within the new paragraph.
  TZqTextObj* opening = tail->GetObjectRef(10);
  ASSERT_NE(opening, nullptr);
  EXPECT_EQ(opening->EndTag(), tail->GetObjectRef(20));
  ExpectTreeInvariants(body);
}

TEST_F(ParagraphChars, SplitAttributesAndMarkers) {
  AddTop(u"first of the block");
  TParagraph* par = AddTop(u"protected");
  par->SetParProtected(true);
  par->ASet(ZqAT_IndentLeft, 200);
  par->ASet(ZqAT_BorderFlags, 0x40F);
  par->ASet(ZqAT_USERPROPA, 3);
  TZqRTFDataCursor* cursor = doc.Cursor();
  const int32_t marker = cursor->DropMarkerAt(par, 4);
  // A split at 0 leaves par empty in front; the text goes to the new paragraph and takes the
  // protection and the marker with it.
  TParagraph* second = par->SplitAt(0, false);
  EXPECT_EQ(par->CharCount, 0);
  EXPECT_EQ(second->WideText(), u"protected");
  EXPECT_FALSE(par->ParProtected());
  EXPECT_TRUE(second->ParProtected());
  EXPECT_EQ(second->AGetDef(ZqAT_IndentLeft, 0), 200);
  EXPECT_EQ(second->AGetDef(ZqAT_USERPROPA, 0), 3);
  EXPECT_EQ(par->AGetDef(ZqAT_BorderFlags, 0), 0x00F);  // ends the border group now
  EXPECT_EQ(cursor->Marker(marker)->ThePar, second);
  EXPECT_EQ(cursor->Marker(marker)->posinpar, 4);

  // A split at the end of the last paragraph drops borders and shading.
  second->ASet(ZqAT_BGColor, 3);
  TParagraph* third = second->SplitAt(second->CharCount, false);
  EXPECT_FALSE(third->AHasAttrib(ZqAT_BGColor));
  EXPECT_FALSE(third->AHasAttrib(ZqAT_BorderFlags));
  EXPECT_EQ(third->AGetDef(ZqAT_IndentLeft, 0), 200);

  // In a cell the second part becomes the cell's first child.
  TParagraph* table = TParagraph::CreateTable(third);
  TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
  cell->Insert(0, u"cell", 0);
  // The next sibling of a cell would be another cell of the row, so the second part has to go
  // below it instead.
  TParagraph* inCell = cell->SplitAt(2, false);
  EXPECT_EQ(cell->ChildPar(), inCell);
  EXPECT_EQ(inCell->WideText(), u"ll");
  ExpectTreeInvariants(body);
}

TEST_F(ParagraphChars, ObjectTableAndCompaction) {
  TParagraph* par = AddTop(u"ab");
  TZqTextObj* first = AddObject(par, zqobjMergeField, u"first");
  TZqTextObj* second = AddObject(par, zqobjMergeField, u"second", {zqobjIsClosing});
  EXPECT_EQ(par->PositionOfObject(second), 3);
  EXPECT_EQ(second->ParentPosInPar(), 3);
  EXPECT_TRUE(par->IsCharObject(2));
  EXPECT_FALSE(par->IsCharObject(1));
  EXPECT_TRUE(par->HasObjects(false, {zqobjMergeField}));
  EXPECT_FALSE(par->HasObjects(false, {zqobjImage}));
  // Position 3 lies behind first, but first is not found until its mode says that it is an opening
  // half.
  EXPECT_EQ(par->OpenObjectAt(3, zqobjMergeField), nullptr);
  TZqTextObjModes opening{zqobjIsOpening};
  first->SetMode(opening);
  EXPECT_EQ(par->OpenObjectAt(3, zqobjMergeField), first);

  TZqTextObjList list;
  TParagraph* child = par->AppendChild(NewPar());
  AddObject(child, zqobjMergeField, u"FIRST");
  // The name is matched without regard to case and children are searched too, which gives first
  // and the child's FIRST.
  par->GetObjList({zqobjMergeField}, &list, nullptr, u"first");
  EXPECT_EQ(list.Count(), 2);  // closing halves and other names left out
  try {
    par->GetObjList({zqobjMergeField}, nullptr, nullptr, u"");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(MessageOf(e), "We need a List : TList!");
  }

  // An unreferenced object is freed, the slot stays.
  par->SetObjectIndex(2, 0);
  // Table indexes start at 1, and 0 means no object. The emptied slot 1 has to stay, because the
  // character at 3 still refers to slot 2.
  par->OptimizeObjectRefs();
  EXPECT_EQ(par->GetZqTextObj(1), nullptr);
  EXPECT_EQ(par->GetZqTextObj(2), second);
  EXPECT_EQ(par->ObjectTableCount(), 2);
  par->DeleteZqTextObj(2);
  EXPECT_EQ(par->ObjectTableCount(), 0);
  EXPECT_TRUE(par->_CharObjectIndex.empty());

  // Freeing the table marks the placeholders left behind.
  TParagraph* marked = AddTop();
  AddObject(marked, zqobjImage, u"img");
  marked->FreeObjectRefs();
  EXPECT_TRUE(marked->prop.Contains(paprHasMarkedChar));
  EXPECT_NE(marked->CharAttr[0] & ZqCharFlagDeleteMark, 0u);
}

TEST_F(ParagraphChars, EmptinessTests) {
  TParagraph* spaces = AddTop(u" \t\n");
  EXPECT_TRUE(spaces->IsEmpty(true, {}, {}));
  EXPECT_FALSE(spaces->IsEmpty(false, {}, {}));
  EXPECT_TRUE(spaces->Empty({}, true, false));
  EXPECT_FALSE(spaces->IsNonSpace({}, false));

  TParagraph* code31 = AddTop(u"\x1F");
  EXPECT_FALSE(code31->Empty({}, true, false));
  AddObject(code31, zqobjBookmark, u"b", {zqobjIsClosing});
  // The set lists object types that do not count as content: with bookmarks in it the paragraph is
  // empty, with hyperlinks alone the bookmark still counts.
  EXPECT_TRUE(code31->Empty({zqobjBookmark}, true, false));
  EXPECT_TRUE(code31->Empty({zqobjBookmark}, true, true));
  EXPECT_FALSE(code31->Empty({zqobjHyperlink}, true, false));
  EXPECT_FALSE(code31->IsEmpty(true, {}, {zqobjBookmark}));
  EXPECT_TRUE(code31->IsNonSpace({}, false));
  EXPECT_FALSE(code31->IsNonSpace({zqobjBookmark}, false));

  TParagraph* table = TParagraph::CreateTable(code31);
  TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
  EXPECT_TRUE(table->IsEmptyWithEmptyChildren());
  cell->Insert(0, u"t", 0);
  EXPECT_FALSE(table->IsEmptyWithEmptyChildren());
  EXPECT_FALSE(table->Empty({}, true, false));
  EXPECT_TRUE(table->ContainsText({}));

  // A cell continuing a vertical merge shows the text of its span's start.
  TParagraph* below = table->AppendNewRow(true)->AppendNewCell(true);
  below->prop.Include(paprRowMerge);
  EXPECT_TRUE(below->ContainsText({}));
}

TEST_F(ParagraphChars, TrimAndJoiningParagraphs) {
  TParagraph* par = AddTop(u" \tword\t ");
  par->Trim();
  EXPECT_EQ(par->WideText(), u"word");

  TParagraph* parent = AddTop();
  TParagraph* first = parent->AppendChild(NewPar(u"first"));
  first->AppendChild(NewPar(u"nested"));
  parent->AppendChild(NewPar(u"  "));
  // The blank child goes, and the text of first moves up into the empty parent.
  parent->Trim();
  EXPECT_EQ(parent->WideText(), u"first");
  // The nested paragraph of the joined child took its place.
  ASSERT_NE(parent->ChildPar(), nullptr);
  EXPECT_EQ(parent->ChildPar()->WideText(), u"nested");
  EXPECT_EQ(parent->ChildrenCount(), 1);
  ExpectTreeInvariants(body);

  // Joining the next paragraph moves its objects and markers.
  TParagraph* a = AddTop(u"ab");
  AddObject(a, zqobjBookmark, u"a1");
  TParagraph* b = AddTop(u"cd");
  AddObject(b, zqobjBookmark, u"b1");
  const int32_t marker = doc.Cursor()->DropMarkerAt(b, 1);
  // a has 3 characters with its bookmark, so what comes from b shifts by 3: the marker from 1 to
  // 4, the bookmark from 2 to 5.
  ASSERT_TRUE(a->DeleteParagraphEnd());
  EXPECT_EQ(a->WideText(), u"abcd");
  EXPECT_EQ(a->GetObjectRef(2)->Name(), u"a1");
  EXPECT_EQ(a->GetObjectRef(5)->Name(), u"b1");
  EXPECT_EQ(a->GetObjectRef(5)->ParentPar(), a);
  EXPECT_EQ(doc.Cursor()->Marker(marker)->ThePar, a);
  EXPECT_EQ(doc.Cursor()->Marker(marker)->posinpar, 4);
  EXPECT_FALSE(a->DeleteParagraphEnd());  // nothing follows any more
  ExpectTreeInvariants(body);
}

TEST_F(ParagraphChars, CopyListsRunUpToTheGivenSibling) {
  TParagraph* a = AddTop(u"a");
  TParagraph* b = AddTop(u"b");
  TParagraph* c = AddTop(u"c");
  // b has no child yet, so ChildParagraph supplies a new one to write into.
  b->ChildParagraph()->Insert(0, u"b1", 0);
  // until is the sibling at which copying stops and is itself left out, unless it is the starting
  // paragraph; nullptr runs to the last sibling.
  struct Case {
    TParagraph* from;
    const TParagraph* until;
    std::vector<UnicodeString> texts;  // of the copies in tree order
  };
  const Case cases[] = {
      {a, nullptr, {u"a", u"b", u"b1", u"c"}},
      {a, c, {u"a", u"b", u"b1"}},
      {b, b, {u"b", u"b1"}},  // the paragraph alone, with its children
      {c, c, {u"c"}},
      {a, a, {u"a"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(Utf8Encode(k.from->WideText()));
    TParagraph* copy = k.from->CreateCopyList(true, k.until, {});
    ASSERT_NE(copy, nullptr);
    std::vector<UnicodeString> texts;
    for (TParagraph* p = copy; p != nullptr; p = p->Next()) texts.push_back(p->WideText());
    EXPECT_EQ(texts, k.texts);
    EXPECT_EQ(copy->PrevPar(), nullptr);
    // The copies are a chain of their own outside the body, so they have to be freed here.
    TParagraph::FreeChain(copy);
  }
  ExpectTreeInvariants(body);
}

}  // namespace
