/*
 * Tests how TParagraph trees are built, relinked, walked, split, copied and freed inside a
 * document's blocks, and how flags, class names, sections and page breaks follow the tree.
 * Paragraphs linked into a block belong to the document, while those a test creates or unlinks
 * stay its own until they are linked or freed, so the tests watch closely who holds a pointer at
 * the end. After relinking, several tests call ExpectTreeInvariants on the body, and failing
 * operations are checked by exception type or exact message. The later tests leave the bare links
 * for text boxes, copying between documents, and paragraph objects with their edit links.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "paragraph_test_support.h"
#include "platform/rtl/stringlist.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFSectionProps.h"

namespace {

using paragraph_test::Document;
using paragraph_test::ExpectTreeInvariants;
using paragraph_test::MessageOf;

// Adds nothing to Document. It only gives these tests their own suite name, and gtest constructs a
// new fixture for each test, so paragraphs and options set in one do not reach the next.
class ParagraphTree : public Document {};

// Applies 3000 random link operations and checks the whole tree after each one. The seed is fixed,
// so with the same standard library a failing step number leads to the same sequence of operations
// again.
TEST_F(ParagraphTree, RandomLinkingKeepsTheInvariants) {
  std::mt19937 rng(20260511);
  AddTop(u"root");
  std::vector<TParagraph*> loose;  // unlinked paragraphs this test owns
  // Collects the linked paragraphs by walking Next() from the block's first one. It is rebuilt on
  // every step, because the previous step may have added, moved or removed paragraphs.
  auto linked = [&] {
    std::vector<TParagraph*> all;
    for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) all.push_back(p);
    return all;
  };
  // Needs a non-empty list: with size 0 the upper bound size() - 1 would wrap around to the
  // largest size_t. The guard in case 4 keeps the body from running empty.
  auto pick = [&](const std::vector<TParagraph*>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
  };
  for (int step = 0; step < 3000; ++step) {
    std::vector<TParagraph*> all = linked();
    TParagraph* target = pick(all);
    // Either a new paragraph or the last loose one, which may bring along children it gained while
    // it was linked. A reused one has to leave loose at once, or it would be both linked and freed
    // again at the end.
    TParagraph* fresh = loose.empty() || rng() % 3 == 0 ? NewPar(u"x") : loose.back();
    if (!loose.empty() && fresh == loose.back()) loose.pop_back();
    switch (rng() % 9) {
      case 0:
        target->SetNextPar(fresh);
        break;
      case 1:
        target->SetPrevPar(fresh);
        break;
      case 2:
        target->AppendChild(fresh);
        break;
      case 3:
        target->SetChildPar(fresh);
        break;
      case 4:
        // Operations that do not link fresh have to hand it back to loose, otherwise nothing would
        // own it.
        loose.push_back(fresh);
        // A first paragraph without a next sibling is the only top-level one. Unlinking it could
        // leave the block empty, and the next pick() would have nothing to choose from.
        if (target != body->_FFirstPar() || target->NextPar() != nullptr) {
          loose.push_back(target->UnlinkParagraph());
        }
        break;
      case 5:
        loose.push_back(fresh);
        target->AsChildOfPreviousPar();
        break;
      case 6:
        loose.push_back(fresh);
        target->SwapWithNextPar();
        break;
      case 7: {
        // Moving a linked paragraph somewhere else in the same tree.
        loose.push_back(fresh);
        // Both come from the same tree, so other can be target itself or lie inside it. Only then
        // is the exception accepted: a paragraph cannot follow itself or its own descendant.
        TParagraph* other = pick(all);
        try {
          other->SetNextPar(target);
        } catch (const Exception& e) {
          EXPECT_EQ(MessageOf(e), "Circular reference!");
          EXPECT_TRUE(other == target || target->Contains(other));
        }
        break;
      }
      default:
        loose.push_back(fresh);
        target->SplitParListBefore();
        break;
    }
    // Stops the test at the first step with a fatal failure, so later steps do not go on relinking
    // a tree already known to be broken.
    ASSERT_NO_FATAL_FAILURE(ExpectTreeInvariants(body)) << "step " << step;
  }
  // These are in no block, so the document would not free them.
  for (TParagraph* p : loose) TParagraph::FreeChain(p);
}

// The tree is a, b(b1, b2(b21)), c, and the walk visits it in the order a, b, b1, b2, b21, c. The
// expectations below can all be read off that order and nesting.
TEST_F(ParagraphTree, PreOrderWalksAndNeighbours) {
  TParagraph* a = AddTop(u"a");
  TParagraph* b = AddTop(u"b");
  TParagraph* b1 = b->AppendChild(NewPar(u"b1"));
  TParagraph* b2 = b->AppendChild(NewPar(u"b2"));
  TParagraph* b21 = b2->AppendChild(NewPar(u"b21"));
  TParagraph* c = AddTop(u"c");

  EXPECT_EQ(a->Next(), b);
  EXPECT_EQ(b->Next(), b1);
  // b21 has neither child nor sibling, and its parent b2 has no next sibling, so the walk climbs
  // to b and goes on with c.
  EXPECT_EQ(b21->Next(), c);
  EXPECT_EQ(c->Next(), nullptr);
  EXPECT_EQ(b1->prev(), b);   // first child: the parent
  EXPECT_EQ(c->prev(), b21);  // the deepest last descendant of the sibling
  EXPECT_EQ(b->LastInnerChild(), b21);
  EXPECT_EQ(b21->FirstLevelPar(), b);
  // Depth counts ancestors: b2 and b give 2, and a top-level paragraph has depth 0.
  EXPECT_EQ(b21->depth(), 2);
  EXPECT_EQ(b->ChildrenCount(), 2);
  EXPECT_EQ(b->GetChildren(1), b2);
  // An index past the last child gives null and does not throw.
  EXPECT_EQ(b->GetChildren(2), nullptr);
  // SiblingNr counts from 0, so c after a and b is 2, while SiblingCount includes the paragraph
  // itself and gives 3.
  EXPECT_EQ(c->SiblingNr(), 2);
  EXPECT_EQ(c->SiblingCount(), 3);
  EXPECT_EQ(b2->GetSibling(0), b1);
  EXPECT_TRUE(b->Contains(b21));
  EXPECT_FALSE(b->Contains(nullptr));
  EXPECT_TRUE(b21->HasParent(b));
  // The position in the pre-order walk, counted from 0: a 0, b 1, b1 2, b2 3, b21 4.
  EXPECT_EQ(b21->ParNr(), 4);
  EXPECT_TRUE(c->IsLastPar());
  EXPECT_FALSE(b21->IsLastPar());
  EXPECT_TRUE(a->IsFirstPar());
  EXPECT_TRUE(b->IsFirstTextPar() == false && a->IsFirstTextPar());
  // The sum runs over b and its whole subtree: "b" 1, "b1" 2, "b2" 2 and "b21" 3, so 8 with
  // nothing added for paragraph ends.
  EXPECT_EQ(b->GetCharCount(true, true), 1 + 2 + 2 + 3);
  // Unlike prev(), which returned the parent b for this first child, LogPrevPar stays among the
  // siblings and gives null.
  EXPECT_EQ(b1->LogPrevPar(), nullptr);
  EXPECT_EQ(b2->LogPrevPar(), b1);
  // Lists the path from the top-level ancestor down to the paragraph, one quoted text per line;
  // the sibling b1 is not on it.
  EXPECT_EQ(b21->GetDebugTreeString(), u" \"b\"\r\n \"b2\"\r\n \"b21\"\r\n");
}

// Next() ends with its own block, whereas globalnext() and globalNextPar() go on to the first
// paragraph of a later block. The header has no paragraph and must be passed over, not taken as
// the end of the document.
TEST_F(ParagraphTree, GlobalNextCrossesBlocksAndSkipsEmptyOnes) {
  TParagraph* last = AddTop(u"body");
  TZqRTFDataBlock* empty = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  TZqRTFDataBlock* footer = doc.Append(zqIsFooter, zqraOnAllPages, u"");
  // The block takes over this paragraph, so the test does not free it.
  footer->SetFirstPar(new TParagraph(footer));
  TParagraph* footerFirst = footer->_FFirstPar();
  EXPECT_EQ(empty->_FFirstPar(), nullptr);
  EXPECT_EQ(last->Next(), nullptr);
  EXPECT_EQ(last->globalnext(), footerFirst);
  EXPECT_EQ(last->globalNextPar(), footerFirst);
  EXPECT_EQ(footerFirst->globalnext(), nullptr);
}

TEST_F(ParagraphTree, LinkingErrors) {
  TParagraph* a = AddTop(u"a");
  TParagraph* b = AddTop(u"b");
  TParagraph* child = a->AppendChild(NewPar(u"child"));
  // Each entry pairs a link that must be refused with its exact message. The trees are not rebuilt
  // between entries, so a refused call must leave the links as they were for the next one.
  struct Case {
    std::function<void()> link;
    const char* message;
  } cases[] = {
      {[&] { a->SetNextPar(nullptr); }, "Cannot assign <nil>!"},
      {[&] { a->SetNextPar(a); }, "Circular reference!"},
      // An ancestor cannot follow its own descendant.
      {[&] { child->SetNextPar(a); }, "Circular reference!"},
      {[&] { child->AppendChild(a); }, "Circular reference!"},
      {[&] { a->SetPrevPar(nullptr); }, "wrong operation for prevpar"},
  };
  for (const Case& c : cases) {
    try {
      c.link();
      // Reached only if the call did not throw.
      ADD_FAILURE() << c.message;
    } catch (const Exception& e) {
      EXPECT_EQ(MessageOf(e), c.message);
    }
  }
  // Declared before the document that holds a pointer to it, so it is destroyed after that
  // document.
  TZqRTFProps otherProps;
  TZqRTFDataCollectionBase otherDoc(&otherProps);
  TZqRTFDataBlock* otherBody = otherDoc.Append(zqIsBody, zqraOnAllPages, u"");
  // Nothing was added to this block, so the test relies on FirstPar() supplying a paragraph.
  TParagraph* foreign = otherBody->FirstPar();
  try {
    b->SetNextPar(foreign);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(MessageOf(e), "The paragraphs must not use different RTFDataProps!");
  }
  EXPECT_THROW(b->SetPrevPar(foreign), EZqParagraphError);
  EXPECT_THROW(a->SetRTFData(otherBody, &otherProps), EAssertionFailed);

  // Linking the paragraph that already follows changes nothing.
  a->SetNextPar(b);
  // After all the refused links a must still be followed by b, and linking b there again must not
  // count as a circular reference.
  EXPECT_EQ(a->NextPar(), b);
  ExpectTreeInvariants(body);
}

TEST_F(ParagraphTree, FirstParagraphWithPredecessorFailsTheCheck) {
  TParagraph* a = AddTop(u"a");
  TParagraph* stray = NewPar(u"stray");
  // Takes a out of the block's list first, so that stray can be put before it without becoming the
  // block's first paragraph in the regular way.
  a->LowLevelRemoveFromList();
  // A broken list: the block's first paragraph has a predecessor.
  a->SetPrevPar(stray);
  // Makes a the block's first paragraph although stray precedes it. prev() is expected to notice
  // this contradiction and fail its assertion.
  body->_SetFFirstPar(a);
  try {
    a->prev();
    ADD_FAILURE();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Text(), "First paragraph cannot have \"PrevPar\"");
  }
  // Points the block at the real head of the chain again, so that teardown meets a first paragraph
  // without a predecessor.
  body->_SetFFirstPar(stray);
}

TEST_F(ParagraphTree, UnlinkingMovesTheEndsOfLists) {
  TParagraph* a = AddTop(u"a");
  TParagraph* b = AddTop(u"b");
  TParagraph* c1 = b->AppendChild(NewPar(u"c1"));
  TParagraph* c2 = b->AppendChild(NewPar(u"c2"));

  // The caller owns what UnlinkParagraph returns. The unique_ptrs are destroyed at the end of the
  // test body, while the fixture and its document still exist.
  std::unique_ptr<TParagraph> first(a->UnlinkParagraph());
  EXPECT_EQ(body->_FFirstPar(), b);
  EXPECT_EQ(b->PrevPar(), nullptr);
  EXPECT_EQ(first->NextPar(), nullptr);

  // Removing a first child has to move the parent's ChildPar on to the next sibling, here from c1
  // to c2.
  std::unique_ptr<TParagraph> firstChild(c1->UnlinkParagraph());
  EXPECT_EQ(b->ChildPar(), c2);
  EXPECT_EQ(firstChild->ParentPar(), nullptr);
  ExpectTreeInvariants(body);

  // b is the last top-level paragraph, so there is no next one to return and the block ends up
  // empty. b keeps its child c2 and belongs to nobody until SetFirstPar hands it back.
  TParagraph* moved = b->UnlinkParagraphListGetNextPar();
  EXPECT_EQ(moved, nullptr);
  EXPECT_EQ(body->_FFirstPar(), nullptr);
  body->SetFirstPar(b);
  EXPECT_EQ(b->ChildPar(), c2);
}

// Freeing paragraphs must not leave the cursor or a marker pointing into freed memory. The cursor
// starts in the grandchild and the marker in the child, so the whole subtree has to be covered,
// not just the direct child.
TEST_F(ParagraphTree, FreeingChildrenAndTemplatesMovesTheCursorOff) {
  TParagraph* a = AddTop(u"abc");
  TParagraph* after = AddTop(u"after");
  TParagraph* child = a->AppendChild(NewPar(u"child"));
  child->AppendChild(NewPar(u"grandchild"));
  a->SetTemplatePar(NewPar(u"template"));
  // Gives the template a sibling, so that clearing it has a chain to deal with and not a single
  // paragraph.
  a->TemplatePar()->SetNextPar(NewPar(u"template 2"));
  TZqRTFDataCursor* cursor = doc.Cursor();
  cursor->active_paragraph = child->ChildPar();
  const int32_t marker = cursor->DropMarkerAt(child, 3);

  a->SetChildPar(nullptr);
  a->SetTemplatePar(nullptr);
  EXPECT_EQ(a->ChildPar(), nullptr);
  EXPECT_EQ(a->TemplatePar(), nullptr);
  EXPECT_EQ(cursor->active_paragraph, a);
  // 3 is the length of "abc": the cursor lands at the end of the text of the paragraph that lost
  // its children.
  EXPECT_EQ(cursor->active_posinpar, 3);
  // The marker leaves the freed paragraphs for the one that follows them.
  EXPECT_EQ(cursor->Marker(marker)->ThePar, after);
  EXPECT_EQ(cursor->Marker(marker)->posinpar, 0);
  // The flag has to go with the marker, so that the paragraph now holding it is also marked as
  // having one.
  EXPECT_TRUE(after->prop.Contains(paprHasDroppedMarker));
}

// Builds a nesting 200000 levels deep and a sibling chain just as long below one top paragraph.
// Freeing with one call frame per level or per sibling would risk a stack overflow at this size.
TEST_F(ParagraphTree, DeepTreesAndLongChainsAreFreedWithoutRecursion) {
  TParagraph* top = AddTop(u"top");
  TParagraph* p = top;
  // AppendChild(nullptr) creates the child itself and returns it, so p moves one level down each
  // time.
  for (int i = 0; i < 200000; ++i) p = p->AppendChild(nullptr);
  TParagraph* s = top;
  for (int i = 0; i < 200000; ++i) {
    TParagraph* next = new TParagraph(body);
    s->SetNextPar(next);
    s = next;
  }
  EXPECT_EQ(top->LastInnerChild()->depth(), 200000);
  body->SetFirstPar(nullptr);  // frees both
  EXPECT_EQ(body->_FFirstPar(), nullptr);
}

// Splitting at y turns outer(inner(x, y, z)) into outer(inner(x)) followed by copy(inner copy(y,
// z)). The ancestors are duplicated with their attributes and flags, while y and z are moved and
// keep their addresses.
TEST_F(ParagraphTree, SplittingTheNestingBeforeAParagraph) {
  TParagraph* outer = AddTop(u"outer");
  outer->ASet(ZqAT_IndentLeft, 360);
  outer->prop.Include(paprHidden);
  TParagraph* inner = outer->AppendChild(NewPar(u"inner"));
  TParagraph* x = inner->AppendChild(NewPar(u"x"));
  TParagraph* y = inner->AppendChild(NewPar(u"y"));
  TParagraph* z = inner->AppendChild(NewPar(u"z"));

  TParagraph* copy = y->SplitParListBefore();
  EXPECT_EQ(outer->NextPar(), copy);
  EXPECT_EQ(copy->AGetDef(ZqAT_IndentLeft, 0), 360);
  EXPECT_TRUE(copy->prop.Contains(paprHidden));
  ASSERT_NE(copy->ChildPar(), nullptr);
  EXPECT_EQ(copy->ChildPar()->ChildPar(), y);
  EXPECT_EQ(y->NextPar(), z);
  EXPECT_EQ(x->NextPar(), nullptr);
  ExpectTreeInvariants(body);
  // outer is already top-level, so there is no nesting to divide and the call returns the
  // paragraph itself.
  EXPECT_EQ(outer->SplitParListBefore(), outer);  // no ancestors: nothing changes
}

TEST_F(ParagraphTree, AppendTreeIntoACellReplacesItsEmptyFirstChild) {
  TParagraph* table = TParagraph::CreateTable(AddTop(u"before"));
  TParagraph* row = table->AppendNewRow(true);
  TParagraph* cell = row->AppendNewCell(true);
  // An empty placeholder paragraph, which the appended tree is to replace and not follow.
  cell->AppendChild(nullptr);
  TParagraph* chain = NewPar(u"one");
  chain->SetNextPar(NewPar(u"two"));
  TParagraph* source = chain;
  // Takes the pointer by reference and sets it to null, which shows that the cell now owns the
  // chain. The count of 2 below is "one" and "two" alone; with the placeholder kept it would be 3.
  cell->AppendTree(source);
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(cell->ChildPar(), chain);
  EXPECT_EQ(cell->ChildrenCount(), 2);
  EXPECT_EQ(chain->ParentPar(), cell);
  ExpectTreeInvariants(body);
}

TEST_F(ParagraphTree, FlagsReachDescendantsButHasPropOnlyChildren) {
  TParagraph* a = AddTop(u"a");
  TParagraph* child = a->AppendChild(NewPar());
  TParagraph* grandchild = child->AppendChild(NewPar());
  // prop.Include changes this one paragraph only. With the flag on the grandchild alone a->HasProp
  // is still false, because it does not look below the direct children.
  grandchild->prop.Include(paprIsCollapsed);
  EXPECT_FALSE(a->HasProp(paprIsCollapsed));
  child->prop.Include(paprIsCollapsed);
  EXPECT_TRUE(a->HasProp(paprIsCollapsed));

  // The result tells whether anything changed, so the same call made again returns false.
  EXPECT_TRUE(a->IncludeProp(paprHidden));
  EXPECT_TRUE(grandchild->prop.Contains(paprHidden));
  EXPECT_FALSE(a->IncludeProp(paprHidden));
  // a never carried this flag itself. The call returns true because it cleared the flag further
  // down, in child and grandchild.
  EXPECT_TRUE(a->ExcludeProp(paprIsCollapsed));
  EXPECT_FALSE(grandchild->prop.Contains(paprIsCollapsed));
  EXPECT_FALSE(a->ExcludeProp(paprIsCollapsed));
  a->IncludeProps({paprDebugMarker, paprInActive});
  EXPECT_TRUE(grandchild->prop.Contains(paprInActive));
  a->ExcludeProps({paprDebugMarker, paprInActive});
  EXPECT_FALSE(grandchild->prop.Contains(paprDebugMarker));
}

TEST_F(ParagraphTree, ClassNames) {
  TParagraph* p = AddTop(u"p");
  // Names are matched without regard to case and read back in one fixed spelling, which can be a
  // different word: "ul" comes back as "DIR". A name that is not a known type, such as "Note",
  // makes the paragraph a zqIsHTML_DIV and comes back in lower case.
  struct Case {
    const char16_t* written;
    TZqParagraphType type;
    const char16_t* read;
  } cases[] = {{u"TABLE", zqIsTable, u"table"},
               {u"tr", zqIsTableRow, u"tr"},
               {u"rep_group", zqIsReportGroup, u"REP_GROUP"},
               {u"SubPar", zqIsTextBoxPar, u"SUBPAR"},
               {u"REP_DATA", zqIsReportDataBand, u"REP_DATA"},
               {u"li", zqIsHTML_LI, u"li"},
               {u"code", zqIsHTML_CODE, u"CODE"},
               {u"ul", zqIsHTML_UOL, u"DIR"},
               {u"", zqIsSTDPar, u""},
               {u"Note", zqIsHTML_DIV, u"note"}};
  for (const Case& c : cases) {
    p->SetAClass(c.written);
    EXPECT_EQ(p->ParagraphType(), c.type) << std::string(c.written, c.written + 3);
    EXPECT_EQ(p->AClass(), c.read);
  }
  // p still has the class from the last table entry, "Note". Looking up "NOTE" must find the same
  // number, so that entry has to stay last.
  EXPECT_EQ(p->AClassNr(), doc.GetAClassNr(u"NOTE"));

  TParagraph* table = TParagraph::CreateTable(p);
  TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
  // For a cell the class chooses between th and td and leaves the paragraph type alone, so "li"
  // does not turn it into a list item.
  cell->SetAClass(u"th");
  EXPECT_EQ(cell->AClass(), u"th");
  cell->SetAClass(u"li");  // a cell stays a cell
  EXPECT_EQ(cell->ParagraphType(), zqIsSTDPar);
  cell->SetAClass(u"td");
  EXPECT_EQ(cell->AClass(), u"td");
}

TEST_F(ParagraphTree, HiddenAndNewPage) {
  TParagraph* p = AddTop(u"text");
  EXPECT_FALSE(p->Hidden());
  p->SetHidden(true);
  EXPECT_TRUE(p->Hidden());
  p->SetHidden(false);

  // Hidden text hides a paragraph only under the document option.
  TZqCharAttr hidden;
  // Attribute n uses bit n - 1 of MaskHash and slot n - 1 of Values. The style needs both
  // attributes: the mask names the style bits that are defined, and the ON value says which of
  // them are set.
  hidden.MaskHash = (1u << (ZqAT_CharStyleMask - 1)) | (1u << (ZqAT_CharStyleON - 1));
  hidden.Values[ZqAT_CharStyleMask - 1] = ZqStyleBit(afsHidden);
  hidden.Values[ZqAT_CharStyleON - 1] = ZqStyleBit(afsHidden);
  const uint32_t hiddenEntry = static_cast<uint32_t>(props.Attributes()->GetIndex(hidden));
  TParagraph* empty = AddTop();
  // The paragraph has no characters to carry the attribute, so the hidden style can come only from
  // its loaded character attribute.
  empty->SetLoadedCharAttr(hiddenEntry);
  EXPECT_FALSE(empty->Hidden());
  doc.SetFormatOptionsEx(zqfHideParagraphWithHiddenText);
  EXPECT_TRUE(empty->Hidden());
  EXPECT_FALSE(p->Hidden());

  TParagraph* table = TParagraph::CreateTable(p);
  TParagraph* row = table->AppendNewRow(true);
  TParagraph* cell = row->AppendNewCell(true);
  // A page break requested on a cell is stored on its row, and the cell's IsNewPage() reads it
  // from there. Under zqfIgnoreHardPagebreaks the same query answers false.
  cell->SetIsNewPage(true);
  EXPECT_TRUE(row->prop.Contains(paprNewPage));
  EXPECT_TRUE(cell->IsNewPage());
  doc.SetFormatOptionsEx(zqfIgnoreHardPagebreaks);
  EXPECT_FALSE(cell->IsNewPage());
}

TEST_F(ParagraphTree, SectionsStartAtTheRow) {
  TParagraph* p = AddTop(u"p");
  TParagraph* table = TParagraph::CreateTable(p);
  TParagraph* row = table->AppendNewRow(true);
  TParagraph* cell = row->AppendNewCell(true);
  // Started from a cell, the section is recorded on the row, and the cell finds it again through
  // CurrentSection(). p comes before the row and so has no section.
  TZqRTFSectionProps* section = cell->StartNewSection(false);
  ASSERT_NE(section, nullptr);
  EXPECT_TRUE(row->prop.Contains(paprNewSection));
  EXPECT_EQ(row->SectionID, section->SectionID());
  EXPECT_EQ(cell->CurrentSection(), section);
  EXPECT_EQ(p->CurrentSection(), nullptr);
}

// Sections start only in the body's text, at a paragraph of its own level
// or a row of a table there. A note, a header or footer and a text box have
// none, nor have a cell, a nested table or a text-box paragraph's text.
TEST_F(ParagraphTree, OnlyTheBodysOwnParagraphsAndRowsStartSections) {
  TParagraph* top = AddTop(u"top");
  TParagraph* table = TParagraph::CreateTable(top);
  TParagraph* row = table->AppendNewRow(true);
  TParagraph* cell = row->AppendNewCell(true);
  TParagraph* inner = TParagraph::CreateTable(cell->AppendChild(NewPar(u"in cell")));
  TParagraph* innerCell = inner->AppendNewRow(true)->AppendNewCell(true);
  TParagraph* box = AddTop();
  box->SetParagraphType(zqIsTextBoxPar);
  TParagraph* inBox = box->AppendChild(NewPar(u"in box"));
  TZqRTFDataBlock* loaded = doc.Append(zqIsLoadedBody, zqraIgnored, u"");
  struct Case {
    const char* name;
    TParagraph* par;
    bool starts;
  };
  std::vector<Case> cases = {{"body", top, true},
                             {"cell (its row)", cell, true},
                             {"loaded text", loaded->AppendNewPar(true), true},
                             {"cell of a nested table", innerCell, false},
                             {"text-box paragraph's text", inBox, false}};
  // Adds one case for each block kind that must refuse sections, with the paragraph at the block's
  // own level, so that only the kind can be the reason.
  for (TZqPagePropertyKind kind : {zqIsHeader, zqIsFooter, zqIsFootnote, zqIsOwnerSelected}) {
    TZqRTFDataBlock* block = doc.Append(kind, zqraOnAllPages, u"X");
    cases.push_back({"note, header, footer or text box", block->AppendNewPar(true), false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The paragraph that would carry the flag and the ID; for the cell this is its row, so the
    // checks below look there and not at the cell.
    TParagraph* holder = c.par->SectionHolder();
    const int32_t sections = doc.LastSectionID();
    EXPECT_EQ(c.par->CanStartSection(), c.starts);
    TZqRTFSectionProps* section = c.par->StartNewSection(false);
    EXPECT_EQ(section != nullptr, c.starts);
    EXPECT_EQ(holder->prop.Contains(paprNewSection), c.starts);
    // A refused start adds no section record either.
    EXPECT_EQ(doc.LastSectionID() != sections, c.starts);
    // Undoes the first start, so that SetSectionStart is judged on its own and not by what
    // StartNewSection left behind.
    holder->prop.Exclude(paprNewSection);
    holder->SectionID = 0;
    EXPECT_EQ(c.par->SetSectionStart(7), c.starts);
    EXPECT_EQ(holder->SectionID == 7, c.starts);
  }
}

// Text that joins a note, a header or footer or a text box leaves its
// sections behind, with the page break of each section break, whichever
// way it joins: linked in, copied in, or read into a block that becomes
// the text of a text box. A page break of its own stays.
TEST_F(ParagraphTree, TextJoiningABlockWithoutSectionsLeavesItsSectionsBehind) {
  AddTop(u"first");
  // Makes a body paragraph with both a section start and a page break, the pair that has to
  // disappear together.
  auto sectioned = [&](std::u16string_view text) {
    TParagraph* par = AddTop(text);
    EXPECT_NE(par->StartNewSection(false), nullptr);
    par->prop.Include(paprNewPage);
    return par;
  };
  // The counterpart: a page break without a section start, which must survive the same move.
  TParagraph* broken = AddTop(u"page break only");
  broken->prop.Include(paprNewPage);
  TZqRTFDataBlock* note = doc.Append(zqIsFootnote, zqraOnAllPages, u"FOOT_1");
  TParagraph* noteFirst = note->AppendNewPar(true);

  TParagraph* linked = sectioned(u"linked");
  noteFirst->SetNextPar(linked);  // moves it out of the body
  TParagraph* table = TParagraph::CreateTable(AddTop(u"before table"));
  TParagraph* row = table->AppendNewRow(true);
  row->AppendNewCell(true);
  ASSERT_NE(row->StartNewSection(false), nullptr);
  row->prop.Include(paprNewPage);
  // The section start sits on the row, one level below the table being linked, so clearing it has
  // to reach descendants too.
  linked->SetNextPar(table);
  linked->SetNextPar(broken);
  TParagraph* copied = sectioned(u"copied")->CreateCopy(note, {});
  // Checked before the copy is linked in: CreateCopy must already drop the section because the
  // target block is a footnote.
  EXPECT_FALSE(copied->prop.Contains(paprNewSection)) << "copied";
  table->SetNextPar(copied);
  for (const auto& [name, p] : {std::pair{"linked", linked}, {"row", row}, {"copied", copied}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(p->RTFDataBlock(), note);
    EXPECT_FALSE(p->prop.Contains(paprNewSection));
    EXPECT_EQ(p->SectionID, 0);
    EXPECT_FALSE(p->prop.Contains(paprNewPage));
  }
  EXPECT_TRUE(broken->prop.Contains(paprNewPage));

  // Read as the body's text, then made the text of a text box.
  TZqRTFDataBlock* loaded = doc.Append(zqIsLoadedBody, zqraIgnored, u"");
  loaded->AppendNewPar(true);
  TParagraph* read = loaded->AppendNewPar(true);
  ASSERT_NE(read->StartNewSection(false), nullptr);
  // No paragraph moves here. Changing the block's kind must itself clear the sections of the text
  // it already holds.
  loaded->SetKind(zqIsOwnerSelected);
  EXPECT_FALSE(read->prop.Contains(paprNewSection));
  EXPECT_EQ(read->SectionID, 0);
}

TEST_F(ParagraphTree, TextBoxChangesAreReportedOnceABracketEnds) {
  TParagraph* box = AddTop();
  box->SetParagraphType(zqIsTextBoxPar);
  TParagraph* inner = box->AppendChild(NewPar(u"in box"));
  std::vector<std::pair<TParagraph*, TParagraph*>> calls;
  // Records the arguments of each report; the second paragraph passed is the enclosing text box,
  // not the one that was edited.
  doc.FAfterChangeTextBoxPar = [&](TZqRTFDataCollectionBase*, TParagraph* par, TParagraph* tb) {
    calls.emplace_back(par, tb);
  };
  // Outside a bracket the edit is reported at once.
  inner->Insert(0, u"x", 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].second, box);
  calls.clear();
  // Until the matching EndTextBoxChange the report is held back, and then it arrives exactly once.
  body->BeginTextBoxChange(inner);
  inner->Insert(0, u"y", 0);
  EXPECT_TRUE(calls.empty());
  body->EndTextBoxChange(inner);
  EXPECT_EQ(calls.size(), 1u);
}

// Font, colour and attribute entries are indexes into the tables of one TZqRTFProps and mean
// nothing in another. Assign therefore has to translate them, and the test compares the font name
// and colour value instead of the indexes.
TEST_F(ParagraphTree, AssignBetweenDocumentsCarriesAttributesByValue) {
  TZqRTFProps otherProps;
  const int32_t courier = otherProps.AddFontName(u"Courier New");
  otherProps.AddColor(0x123456);
  TZqRTFDataCollectionBase other(&otherProps);
  TZqRTFDataBlock* otherBody = other.Append(zqIsBody, zqraOnAllPages, u"");
  TParagraph* source = otherBody->FirstPar();
  TZqCharAttr rec;
  rec.MaskHash = (1u << (ZqAT_CharFont - 1)) | (1u << (ZqAT_CharColor - 1));
  rec.Values[ZqAT_CharFont - 1] = static_cast<uint16_t>(courier);
  rec.Values[ZqAT_CharColor - 1] = static_cast<uint16_t>(otherProps.AddColor(0x123456));
  const uint32_t entry = static_cast<uint32_t>(otherProps.Attributes()->GetIndex(rec));
  source->Insert(0, u"ab", entry);
  source->ASet(ZqAT_IndentLeft, 100);

  TParagraph* target = AddTop();
  // Without text, only paragraph attributes such as the indent are copied; the target stays empty
  // and is flagged for initialisation.
  target->Assign(source, false);
  EXPECT_EQ(target->CharCount, 0);
  EXPECT_TRUE(target->prop.Contains(paprMustInit));
  EXPECT_EQ(target->AGetDef(ZqAT_IndentLeft, 0), 100);

  target->Assign(source, true);
  ASSERT_EQ(target->WideText(), u"ab");
  TZqCharAttr read;
  // Looks the entry up in the target's own table, which works only if Assign registered the
  // attributes there.
  ASSERT_TRUE(props.Attributes()->GetCharAttr(target->CharAttr[1], read));
  EXPECT_EQ(props.GetFontName(read.Values[ZqAT_CharFont - 1]), u"Courier New");
  EXPECT_EQ(props.GetColorTable(read.Values[ZqAT_CharColor - 1]), 0x123456);
  ASSERT_TRUE(props.Attributes()->GetCharAttr(target->LoadedCharAttr(), read) ||
              target->LoadedCharAttr() == 0);
}

TEST_F(ParagraphTree, AssignWithTextCopiesObjectsAndParagraphObjects) {
  TParagraph* source = AddTop(u"a");
  // The object takes one character position, so the source is "a", object, "b": three characters
  // with the object at index 1.
  AddObject(source, zqobjHyperlink, u"link", {zqobjUsedPairwise, zqobjIsOpening});
  source->Insert(source->CharCount, u"b", 0);
  source->ParagraphObjAdd(new TCustomParagraphObj(7));
  source->ParagraphObjAdd(new TCustomParagraphObj(8));
  source->CustomParameters()->Add(u"k=v");
  TParagraph* target = AddTop(u"old");
  target->Assign(source, true);
  EXPECT_EQ(target->CharCount, 3);
  ASSERT_NE(target->GetObjectRef(1), nullptr);
  // The copy must be a separate object whose parent is the target, since two paragraphs cannot
  // both own one object.
  EXPECT_NE(target->GetObjectRef(1), source->GetObjectRef(1));
  EXPECT_EQ(target->GetObjectRef(1)->ParentPar(), target);
  EXPECT_EQ(target->GetObjectRef(1)->Name(), u"link");
  EXPECT_EQ(target->ParagraphObjCount(), 2);
  // Adding puts the newest object first, so the source order is 8, 7. Copying front to back with
  // plain adds would reverse it.
  EXPECT_EQ(target->ParagraphObjGet(0)->ParagraphObjTyp(), 8);  // order kept
  EXPECT_EQ(target->CustomParameters()->Values(u"k"), u"v");

  // Skipped object types are dropped on the character path.
  TParagraph* skipping = AddTop();
  skipping->Assign(source, true, TZqTextObjTypes{zqobjHyperlink});
  EXPECT_EQ(skipping->WideText(), u"ab");
  // The skipped object leaves no placeholder behind: the count is 2, not 3.
  EXPECT_EQ(skipping->CharCount, 2);
}

// A paragraph object that offers the edit-link check.
class TEditLinkObj : public TCustomParagraphObj, public IZqEditLinkCheck {
public:
  // GetEditLink selects by this type number, which is why the plain object of type 3 is passed
  // over in the test below.
  TEditLinkObj() : TCustomParagraphObj(kEditLinkType) {}
};

TEST_F(ParagraphTree, ParagraphObjectsAndEditLinks) {
  TParagraph* table = TParagraph::CreateTable(AddTop(u"p"));
  TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
  TParagraph* templateCell = AddTop(u"template");
  auto* plain = new TCustomParagraphObj(3);
  templateCell->ParagraphObjAdd(plain);
  IZqEditLinkCheck* link = nullptr;
  EXPECT_FALSE(cell->GetEditLink(link));  // no template yet
  // The edit link is looked up among the objects of the source template, not on the cell itself.
  cell->SetSourceTemplate(templateCell);
  EXPECT_FALSE(cell->GetEditLink(link));  // no object of type 125
  auto* provider = new TEditLinkObj;
  templateCell->ParagraphObjAdd(provider);
  TParagraph* inner = cell->AppendChild(NewPar(u"in cell"));
  // inner has no template of its own, so the search has to climb to the enclosing cell.
  EXPECT_TRUE(inner->GetEditLink(link));
  // The interface is a second base class, so its address can differ from the object's. The cast
  // makes both sides the same pointer type.
  EXPECT_EQ(link, static_cast<IZqEditLinkCheck*>(provider));
  doc.DisableAllEditLinks = true;
  EXPECT_FALSE(cell->GetEditLink(link));

  EXPECT_EQ(templateCell->ParagraphObjCount(), 2);
  EXPECT_EQ(templateCell->ParagraphObjGet(0), provider);  // the newest first
  EXPECT_EQ(templateCell->ParagraphObjGet(2), nullptr);
  EXPECT_EQ(templateCell->ParagraphObjFind(3), plain);
  // Detaches the object without deleting it, so from here on the test owns it and hands it to a
  // unique_ptr below.
  templateCell->ParagraphObjDel(plain);
  EXPECT_EQ(plain->ParentPar(), nullptr);
  EXPECT_EQ(templateCell->ParagraphObjCount(), 1);
  std::unique_ptr<TCustomParagraphObj> owned(plain);
  std::unique_ptr<TCustomParagraphObj> copy = owned->CreateCopy();
  EXPECT_EQ(copy->ParagraphObjTyp(), 3);
  EXPECT_EQ(copy->GetTypeName(), u"TCustomParagraphObj");
}

}  // namespace
