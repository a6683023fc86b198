/*
 * Exercises how a document keeps its list of text blocks and section layouts: finding, creating,
 * choosing, replacing and deleting them, and getting from a page or paragraph to its layout. The
 * tests make blocks through Append or Get on the fixture's doc, then ask the document again and
 * compare pointers, so the block found must be the very object made before. The messages recorded
 * by engine and the state of the cursor show side effects that return values do not. The order of
 * the Append calls matters in several tests, because it settles which of two fitting blocks is
 * found.
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "container_test_support.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqVirtPage.h"

namespace {

using container_test::Document;
using container_test::Fill;
using container_test::Texts;

// Builds page lists by hand, so that lookups depending on pages can be tested without laying out
// text.
class ContainerBlocks : public Document {
protected:
  // Body pages with these section ids.
  void AddBodyPages(TZqRTFDataBlock* body, std::initializer_list<int32_t> sections) {
    for (int32_t section : sections) {
      auto page = std::make_unique<TZqVirtPage>(body);
      page->FPageSectionID = section;
      // The number is taken before the page is added, so it equals the index the page will get:
      // sections {0, 5, 9} give pages 0, 1 and 2. The list owns the page after the move.
      page->FRTFPageNr = body->PageList().Count();
      body->PageList().Add(std::move(page));
    }
  }
};

TEST_F(ContainerBlocks, FindComparesKindRangeSectionAndName) {
  TZqRTFDataBlock* body = doc.Append(zqIsBody, zqraIgnored, u"");
  TZqRTFDataBlock* odd = doc.Append(zqIsHeader, zqraOnOddPages, u"");
  TZqRTFDataBlock* named = doc.Append(zqIsHeader, zqraOnOddPages, u"Cover");
  TZqRTFDataBlock* sectioned = doc.Append(zqIsHeader, zqraOnOddPages, u"");
  sectioned->SetUsedForSectionID(3);
  // Each row asks for kind, range, section and name. The name u"*" accepts a block of any name, so
  // in section 0 it yields odd, which was appended before named. Other names are compared without
  // regard to case, and section 3 skips the two earlier headers that fit in kind and range.
  const std::vector<std::tuple<TZqPagePropertyKind, TZqPagePropertyRange, int32_t, UnicodeString,
                               TZqRTFDataBlock*>>
      cases = {
          {zqIsBody, zqraOnEvenPages, 0, u"", body},  // the range of a body is not compared
          {zqIsHeader, zqraOnOddPages, 0, u"", odd},
          {zqIsHeader, zqraOnOddPages, 0, u"cover", named},
          {zqIsHeader, zqraOnOddPages, 0, u"*", odd},
          {zqIsHeader, zqraOnOddPages, 3, u"*", sectioned},
          {zqIsHeader, zqraOnEvenPages, 0, u"*", nullptr},
          {zqIsFooter, zqraOnOddPages, 0, u"*", nullptr},
          {zqIsHeader, zqraOnOddPages, 0, u"Back", nullptr},
      };
  for (const auto& [kind, range, section, name, expected] : cases) {
    EXPECT_EQ(doc.Find(kind, range, section, name), expected)
        << int(kind) << " " << int(range) << " " << section;
  }
  EXPECT_EQ(doc.FindSpecialTextRange(zqraOnOddPages, zqIsHeader, 0, u"Cover"), named);
  // The value 12 is a marker: asking for a last-page footer resets the stored height to 0 even
  // though no footer is found.
  doc.FLastPageFootHeight = 12;
  doc.Find(zqIsFooter, zqraOnLastPage, 0, u"*");
  EXPECT_EQ(doc.FLastPageFootHeight, 0);
}

TEST_F(ContainerBlocks, GetMakesMissingBlocksAndOnlyTheUnnamedBodyIsTheBody) {
  TZqRTFDataBlock* named = doc.Get(zqIsBody, zqraOnAllPages, u"Other");
  EXPECT_EQ(doc.Body(), nullptr);
  TZqRTFDataBlock* header = doc.Get(zqIsHeader, zqraOnFirstPage, u"", 4);
  EXPECT_EQ(header->UsedForSectionID(), 4);
  EXPECT_EQ(doc.Get(zqIsHeader, zqraOnFirstPage, u"", 4), header);
  // Drops the messages of the blocks made so far, so the list checked below holds just what adding
  // the footer sends.
  engine.Reset();
  TZqRTFDataBlock* footer = doc.Get(zqIsFooter, zqraOnAllPages, 2);
  EXPECT_EQ(footer->UsedForSectionID(), 2);
  EXPECT_EQ(engine.Codes(), (std::vector<int32_t>{zqnBlockAdded}));  // no new layout
  // Kind, range and section alone: the named body block is taken.
  EXPECT_EQ(doc.Get(zqIsBody, zqraOnAllPages, 0), named);
  // Being returned by this Get also made the block the document's body, which it was not when it
  // was created under a name.
  EXPECT_EQ(doc.Body(), named);
  EXPECT_EQ(doc.Count(), 3);
}

// The next number is one above the highest found among blocks of the same kind, with prefixes
// compared without case. HEADER41 therefore leads to Header42, while the numbers between 2 and 40
// stay unused.
TEST_F(ContainerBlocks, UniqueNamesCountOnFromTheHighestNumber) {
  EXPECT_EQ(doc.UniqueName(zqIsHeader, u"Header"), u"Header1");
  doc.Append(zqIsHeader, zqraNamed, u"Header1");
  doc.Append(zqIsHeader, zqraNamed, u"header7x");  // no number: counts 0
  doc.Append(zqIsFooter, zqraNamed, u"Header9");   // another kind
  EXPECT_EQ(doc.UniqueName(zqIsHeader, u"Header"), u"Header2");
  doc.Append(zqIsHeader, zqraNamed, u"HEADER41");
  EXPECT_EQ(doc.UniqueName(zqIsHeader, u"Header"), u"Header42");
}

TEST_F(ContainerBlocks, HeadersAndFootersAreChosenPerPage) {
  // The blocks are appended in the order odd, last, first, which is the reverse of their priority.
  // The results below thus come from the ranges and not from the position in the list.
  auto header = [&](TZqPagePropertyRange range) { return doc.Append(zqIsHeader, range, u""); };
  auto choose = [&](int32_t page, bool last, int32_t section = 0) {
    return doc.FindSpecialText(nullptr, 0, page, zqIsHeader, last, false, section);
  };
  TZqRTFDataBlock* odd = header(zqraOnOddPages);
  TZqRTFDataBlock* lastPage = header(zqraOnLastPage);
  TZqRTFDataBlock* first = header(zqraOnFirstPage);
  // Page 0 of a one-page document: first page, then last page, then odd.
  EXPECT_EQ(choose(0, true), first);
  doc.DeleteRTFData(first);
  EXPECT_EQ(choose(0, true), lastPage);
  doc.DeleteRTFData(lastPage);
  EXPECT_EQ(choose(0, true), odd);

  // The second page, not the last: between first and last, then even.
  TZqRTFDataBlock* even = header(zqraOnEvenPages);
  TZqRTFDataBlock* middle = header(zqraNotOnFirstAndLastPages);
  EXPECT_EQ(choose(1, false), middle);
  doc.DeleteRTFData(middle);
  EXPECT_EQ(choose(1, false), even);
  // Page arguments count from 0, so index 2 is the third page and takes the odd header, as index 1
  // took the even one.
  EXPECT_EQ(choose(2, false), odd);
  doc.DeleteRTFData(even);
  doc.DeleteRTFData(odd);

  // The last resort: the first block whose range fits at all.
  TZqRTFDataBlock* notFirst = header(zqraNotOnFirstPage);
  TZqRTFDataBlock* notLast = header(zqraNotOnLastPage);
  // On a one-page document page 0 is both first and last, which rules out both remaining headers.
  // Index 3 as the last page leaves notFirst, and index 0 with more pages to follow leaves
  // notLast.
  EXPECT_EQ(choose(0, true), nullptr);
  EXPECT_EQ(choose(3, true), notFirst);
  EXPECT_EQ(choose(0, false), notLast);

  // A handler that answers decides; one that only offers a block is the
  // fallback before the last resort.
  TZqRTFDataBlock* manual = doc.Append(zqIsHeader, zqraNamed, u"manual");
  bool decide = true;
  doc.FOnGetSpecialText = [&](TZqRTFDataCollectionBase*, TParagraph*, int32_t, int32_t pageNr,
                              TZqPagePropertyKind, bool&, bool& useThis,
                              TZqRTFDataBlock*& special) {
    // The handler gets the page counted from 1: choose passes index 3 and the handler sees 4.
    EXPECT_EQ(pageNr, 4);
    useThis = decide;
    special = manual;
  };
  EXPECT_EQ(choose(3, true), manual);
  // The flag tells the two cases apart although both return the same block: it is set when the
  // handler decided, and cleared when its block was merely the fallback.
  EXPECT_TRUE(doc.ManualHFChange());
  decide = false;
  EXPECT_EQ(choose(3, true), manual);
  EXPECT_FALSE(doc.ManualHFChange());
}

TEST_F(ContainerBlocks, TheFirstPageOfASectionFollowsAPageOfAnotherSection) {
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  // Page 2 follows a page of section 0, so it opens section 5 and gets the first-page header; page
  // 3 follows a page of section 5 and gets the other one. Page 0 has no page before it and counts
  // as a first page too. The last lookup asks for section 0, to which neither header belongs.
  AddBodyPages(body, {0, 0, 5, 5});
  TZqRTFDataBlock* first = doc.Append(zqIsHeader, zqraOnFirstPage, u"");
  first->SetUsedForSectionID(5);
  TZqRTFDataBlock* others = doc.Append(zqIsHeader, zqraNotOnFirstAndLastPages, u"");
  others->SetUsedForSectionID(5);
  EXPECT_EQ(doc.FindSpecialText(nullptr, 0, 2, zqIsHeader, false, false, 5), first);
  EXPECT_EQ(doc.FindSpecialText(nullptr, 0, 3, zqIsHeader, false, false, 5), others);
  EXPECT_EQ(doc.FindSpecialText(nullptr, 0, 0, zqIsHeader, false, false, 5), first);
  EXPECT_EQ(doc.FindSpecialText(nullptr, 0, 1, zqIsHeader, false, false, 0), nullptr);
}

TEST_F(ContainerBlocks, ARolledBackTransactionFreesExactlyItsBlocks) {
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  TZqRTFDataBlock* oldHeader = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  doc.TransactionStart();
  TZqRTFDataBlock* loaded = doc.Append(zqIsLoadedBody, zqraIgnored, u"");
  TZqRTFDataBlock* newHeader = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  // Blocks made during a transaction carry its number and older ones carry 0. That number is what
  // separates the blocks to free on rollback from those to keep.
  EXPECT_EQ(loaded->TransactionID(), doc.TransactionID());
  EXPECT_EQ(body->TransactionID(), 0);
  doc.TransactionRollback();
  EXPECT_FALSE(doc.InTransaction());
  EXPECT_EQ(doc.Count(), 2);
  EXPECT_TRUE(doc.Verify(body));
  EXPECT_TRUE(doc.Verify(oldHeader));
  // The pointer no longer refers to a living block here, so it may be passed to Verify but must
  // not be dereferenced. It is assigned anew before its next use.
  EXPECT_FALSE(doc.Verify(newHeader));

  // A commit replaces the unnamed headers and footers made before it.
  TZqRTFDataBlock* namedHeader = doc.Append(zqIsHeader, zqraNamed, u"kept");
  doc.TransactionStart();
  newHeader = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  doc.TransactionCommit(true, false);
  EXPECT_FALSE(doc.Verify(oldHeader));
  EXPECT_TRUE(doc.Verify(newHeader));
  EXPECT_TRUE(doc.Verify(namedHeader));
  // After the commit the block counts as an ordinary one, so the later rollback does not touch it.
  // Three blocks remain: the body, the named header and the new header.
  EXPECT_EQ(newHeader->TransactionID(), 0);
  doc.TransactionRollback();  // no transaction: nothing happens
  EXPECT_EQ(doc.Count(), 3);
}

TEST_F(ContainerBlocks, ASecondBodyReplacesTheFirstAndDeletingLeavesNoTrace) {
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  Fill(body, {u"old"});
  // Puts the cursor into the old body first, so that the checks below can show that replacing the
  // body also clears the cursor's block and paragraph.
  body->SetWorkOnText(true);
  TZqRTFDataBlock* replacement = doc.Append(zqIsLoadedBody, zqraIgnored, u"");
  replacement->SetKind(zqIsBody);
  EXPECT_FALSE(doc.Verify(body));
  // Changing the kind removes the old body and sets the range to all pages, but it does not
  // register the block as the body. The Get below does that, finding the replacement instead of
  // making another block.
  EXPECT_EQ(doc.Body(), nullptr);
  EXPECT_EQ(doc.Cursor()->RTFData(), nullptr);
  EXPECT_EQ(doc.Cursor()->active_paragraph, nullptr);
  EXPECT_EQ(replacement->Range(), zqraOnAllPages);
  EXPECT_EQ(doc.Get(zqIsBody, zqraOnAllPages, u""), replacement);

  doc.SelectBody();
  EXPECT_EQ(doc.Cursor()->RTFData(), replacement);
  EXPECT_EQ(doc.Cursor()->active_paragraph, replacement->_FFirstPar());
  // The id is read while the block still exists, since the pointer is invalid after DeleteTexts.
  const int32_t id = replacement->ID();
  EXPECT_EQ(doc.FindItemID(id), replacement);
  doc.DeleteTexts(zqIsBody, 0);
  EXPECT_EQ(doc.FindItemID(id), nullptr);
  EXPECT_EQ(doc.Cursor()->RTFData(), nullptr);
}

TEST_F(ContainerBlocks, LookupsAcrossBlocks) {
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  TZqRTFDataBlock* footer = doc.Append(zqIsFooter, zqraOnAllPages, u"");
  TZqRTFDataBlock* box = doc.Append(zqIsOwnerSelected, zqraNamed, u"TextBox1");
  EXPECT_TRUE(doc.Empty());
  Fill(box, {u"in a box"});
  EXPECT_TRUE(doc.Empty());  // text boxes do not count
  // The text box is last in the list, yet its paragraph is the document's first, because the body
  // and the footer have no paragraphs so far.
  EXPECT_EQ(doc.FirstPar(), box->_FFirstPar());
  EXPECT_EQ(doc.FirstBodyPar(), nullptr);
  Fill(footer, {u"page"});
  EXPECT_FALSE(doc.Empty());
  EXPECT_TRUE(doc.VerifyPar(box->_FFirstPar()));
  EXPECT_EQ(doc.FindAnyName(u"textbox1"), box);
  EXPECT_EQ(doc.FindAny({zqIsHeader, zqIsFooter}, {zqraOnAllPages}), footer);
  EXPECT_EQ(doc.FindAny({zqIsHeader}, {zqraOnAllPages}), nullptr);
  EXPECT_FALSE(doc.HasSpecialTextForLastPage());
  footer->SetRange(zqraNotOnLastPage);
  // The footer leaves out the last page, so the last page differs from the others and the answer
  // becomes true. With the range for all pages it was false.
  EXPECT_TRUE(doc.HasSpecialTextForLastPage());
  footer->SetUsedForSectionID(2);
  doc.DeleteTexts(2);
  EXPECT_FALSE(doc.Verify(footer));
  doc.DeleteText(zqIsOwnerSelected, zqraNamed, 0);
  EXPECT_EQ(doc.Count(), 1);
  EXPECT_EQ(doc.GetItem(0), body);
  EXPECT_EQ(doc.GetItem(1), nullptr);
  // Class names are numbered from 1 and compared without case; the stored name comes back in lower
  // case, and an unknown number gives an empty string.
  EXPECT_EQ(doc.GetAClassNr(u"Note"), 1);
  EXPECT_EQ(doc.GetAClassNr(u"NOTE"), 1);
  EXPECT_EQ(doc.GetAClassName(1), u"note");
  EXPECT_EQ(doc.GetAClassName(2), u"");
}

TEST_F(ContainerBlocks, SectionsByIdAndTheLayoutOfLaidOutPages) {
  // Ids of 0 and below stand for the document's default layout. Asking for a positive id that is
  // not listed adds a section, so the calls for 5 and 1 each make one.
  EXPECT_EQ(doc.GetSectionProps(0), &doc.Header());
  EXPECT_EQ(doc.GetSectionProps(-3), &doc.Header());
  TZqRTFSectionProps* five = doc.GetSectionProps(5);
  EXPECT_EQ(five->SectionID(), 5);
  EXPECT_EQ(doc.GetSectionProps(5), five);
  EXPECT_EQ(doc.SectionPropertyCount(), 1);
  TZqRTFSectionProps* one = doc.GetSectionProps(1);
  EXPECT_EQ(doc.AddSectionProps()->SectionID(), 2);  // 1 is taken already
  EXPECT_EQ(doc.GetSectionProperty(0), five);
  try {
    // Three sections exist, so 3 is the first index past the end. This function takes a position
    // in the list, unlike GetSectionProps, which takes an id.
    doc.GetSectionProperty(3);
    ADD_FAILURE() << "a bad index must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              u"Wrong index in GetSectionProperty!\r(Hint: Use GetSectionProps() with "
              u"par.SectionID)");
  }
  EXPECT_FALSE(doc.HasLandscapeSections());
  one->Setselect({zqsec_PageSize});
  one->SetLandscape(true);
  EXPECT_TRUE(doc.HasLandscapeSections());

  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  AddBodyPages(body, {0, 5, 9});
  Fill(body, {u"a", u"b"});
  TParagraph* second = body->LastPar();
  second->pagenr = 1;
  second->prop.Include(paprNewSection);
  second->SectionID = 5;
  EXPECT_EQ(doc.GetPageProps(second), five);
  EXPECT_EQ(doc.GetPageProps(0), &doc.Header());
  // A lookup by page falls back to the default layout instead of adding a section. The count of 2
  // after the later deletion, from three sections, confirms that none was made for 9.
  EXPECT_EQ(doc.GetPageProps(2), &doc.Header());  // section 9 is not listed
  EXPECT_EQ(doc.GetCurrPageProps(), &doc.Header());

  // The cursor's page as laid out: pixel sizes back in twips.
  TZqVirtPage* page = body->PageList().Get(1);
  // Sizes are derived from the resolution so that the test holds at any dpi: dpi * 8 pixels are 8
  // inches, or 8 * 1440 = 11520 twips, and half an inch is 720.
  const int32_t dpi = props.XPixelsPerInch();
  page->FWidth = dpi * 8;
  page->FMarginLeft = dpi / 2;
  page->FMarginRight = dpi;
  page->FHeight = props.YPixelsPerInch() * 11;
  doc.Cursor()->EnterBlock(body);
  doc.Cursor()->active_paragraph = second;
  TZqRTFSectionProps* logical = doc.GetLogicalPageProps();
  EXPECT_NE(logical, &doc.Header());
  EXPECT_EQ(logical->PageWidth(), 8 * 1440);
  EXPECT_EQ(logical->PageHeight(), 11 * 1440);
  EXPECT_EQ(logical->LeftMargin(), 720);
  EXPECT_EQ(logical->RightMargin(), 1440);
  EXPECT_NE(doc.Header().PageWidth(), 8 * 1440);  // the default layout stays
  EXPECT_EQ(doc.GetCurrPageProps(), five);
  // In a footer the layout comes from the section the footer is used for, here section 1, and not
  // from a page of the body.
  TZqRTFDataBlock* footer = doc.Get(zqIsFooter, zqraOnAllPages, u"", 1);
  doc.Cursor()->active_paragraph = footer->FirstPar();
  EXPECT_EQ(doc.GetLogicalPageProps(), one);

  // Deleted sections stay readable until the document is cleared.
  doc.DeleteSectionProps(5);
  EXPECT_EQ(five->SectionID(), 5);
  EXPECT_EQ(doc.SectionPropertyCount(), 2);
  // After this call five and one must not be used any more. The clearing also takes the section
  // marks off the paragraphs, so none refers to a section that is gone.
  doc.ClearSectionProps();
  EXPECT_EQ(doc.SectionPropertyCount(), 0);
  EXPECT_FALSE(second->prop.Contains(paprNewSection));
  EXPECT_EQ(second->SectionID, 0);
}

TEST_F(ContainerBlocks, DocumentsBeyondTheSlotsOfThePropertiesWorkWithoutASlot) {
  EXPECT_NE(doc.InRTFProps(), 0u);
  std::vector<std::unique_ptr<TZqRTFDataCollectionBase>> more;
  // The fixture's doc already holds one slot, and the loop adds kContainerSlots + 1 documents. The
  // one at index kContainerSlots - 2 gets the last free slot, and the final two go without.
  for (int i = 1; i < TZqRTFProps::kContainerSlots + 2; ++i) {
    more.push_back(std::make_unique<TZqRTFDataCollectionBase>(&props));
  }
  EXPECT_NE(more[TZqRTFProps::kContainerSlots - 2]->InRTFProps(), 0u);
  EXPECT_EQ(more.back()->InRTFProps(), 0u);
  Fill(more.back()->Get(zqIsBody, zqraOnAllPages, u""), {u"still a document"});
  more.clear();  // detaching without a slot raises nothing
  EXPECT_EQ(props.AttachedRTFDataCount(), 1);
}

}  // namespace
