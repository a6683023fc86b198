/*
 * Checks how a block finds its formatter and how body pages make room for headers and footers. The
 * body's pages are built from the document's layout in twips, while the heights of header and
 * footer text come back from a line-counting formatter in pixels, so expected values are converted
 * between the two. Pages take their margins and frames when they are built, so a test changes
 * settings first, rebuilds the pages and only then looks at them. The fixture hands its formatter
 * to the document, which uses it when a call passes none.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "layout_test_support.h"
#include "paragraph_test_support.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTFDataBlockFormatter.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqVirtPage.h"

namespace {

using layout_test::LineFormatter;
using paragraph_test::Document;

class BlockLayout : public Document {
protected:
  BlockLayout() { doc.FFormatter = &formatter; }

  // Each paragraph holds one short word and so counts as one line: 10 paragraphs with the
  // fixture's 20-pixel lines give a block 200 pixels high.
  TZqRTFDataBlock* Special(TZqPagePropertyKind kind, int paragraphs,
                           TZqPagePropertyRange range = zqraOnAllPages) {
    TZqRTFDataBlock* block = doc.Append(kind, range, u"");
    for (int i = 0; i < paragraphs; ++i) block->AppendNewPar(true)->Insert(0, u"text", 0);
    return block;
  }
  // Lays out body pages 1..count afresh.
  void MakePages(int32_t count) {
    // Old pages must go first, or they would be reused with their earlier margins and frames. The
    // page count is set before the pages are made because modes such as zqrNotOnLastPage need to
    // know which page is last. Asking for index count - 1 creates the pages before it as well.
    body->ClearVirtPages();
    body->FLastPageCount = count;
    body->GetPages(count - 1);
  }
  int32_t Res() const { return props.YPixelsPerInch(); }

  LineFormatter formatter{20};
};

TEST_F(BlockLayout, FormatterChoiceAndMissingFormatter) {
  LineFormatter passed;
  LineFormatter global;
  LineFormatter web;
  // Only the address matters: it is a recognisable value to compare with what the formatter
  // recorded.
  auto* rowparams = reinterpret_cast<TZqReformatOneParProps*>(&doc);
  // A formatter passed in by the caller wins over the document's own, and it gets no row
  // parameters. With a null formatter the document's own is used and the row parameters reach it.
  body->Reformat(0, -1, &passed, rowparams);
  ASSERT_EQ(passed.calls.size(), 1u);
  EXPECT_EQ(passed.calls[0].rowparams, nullptr);
  body->Reformat(0, -1, nullptr, rowparams);
  ASSERT_EQ(formatter.calls.size(), 1u);
  EXPECT_EQ(formatter.calls[0].rowparams, rowparams);

  // Without a document formatter the global ones step in. The web formatter serves only the body,
  // and only while zqFormatAsWebpage is set, so the header still goes to the default one: global
  // counts the first body call and the header, web counts the second body call.
  doc.FFormatter = nullptr;
  ZqDefaultBlockFormatter = &global;
  WebPageFormatter = &web;
  body->Reformat(0, -1, nullptr, nullptr);
  doc.FAsWebpage.Include(zqFormatAsWebpage);
  body->Reformat(0, -1, nullptr, nullptr);
  TZqRTFDataBlock* header = Special(zqIsHeader, 1);
  header->Reformat(-1, -1, nullptr, rowparams);
  EXPECT_EQ(global.calls.size(), 2u);
  EXPECT_EQ(global.calls[1].rowparams, nullptr);  // never passed on for other blocks
  EXPECT_EQ(web.calls.size(), 1u);
  EXPECT_FALSE(doc.NoReformatterFound);

  // Both globals point to locals of this test, so they are cleared before those go out of scope.
  // This also sets up the case where no formatter can be found.
  ZqDefaultBlockFormatter = nullptr;
  WebPageFormatter = nullptr;
  header->Reformat(-1, -1, nullptr, nullptr);
  EXPECT_TRUE(doc.NoReformatterFound);
  body->Reformat(0, -1, nullptr, nullptr);
  EXPECT_TRUE(doc.NoReformatterFound);
  // The flag is not sticky: the next call that has a formatter resets it.
  body->Reformat(0, -1, &passed, nullptr);
  EXPECT_FALSE(doc.NoReformatterFound);
}

TEST_F(BlockLayout, PagesOfTheBodyAndOfOtherBlocks) {
  TZqRTFDataBlock* header = Special(zqIsHeader, 1);
  EXPECT_EQ(header->PageCount(), 1);
  EXPECT_EQ(header->_PageListCount(), 0);
  // A block other than the body has a single standard page, so the index 3 is ignored and no page
  // list is built.
  TZqVirtPage* standard = header->GetPages(3);
  EXPECT_EQ(standard, header->StandardPage());
  EXPECT_EQ(standard->FPageWidth, doc.Header().PageWidth());
  EXPECT_EQ(standard->FPageMarginLeft, doc.Header().LeftMargin());

  EXPECT_EQ(body->PageCount(), 0);
  // A negative index is taken as the first page. FRTFPageNr counts from 0 and GetPageNr from 1.
  TZqVirtPage* first = body->GetPages(-5);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(body->PageCount(), 1);
  EXPECT_EQ(first->FRTFPageNr, 0);
  EXPECT_EQ(first->GetPageNr(), 1);
  EXPECT_EQ(body->GetPages(2)->FRTFPageNr, 2);
  // GetAPage only looks up and answers null past the end, whereas GetPages creates what is
  // lacking.
  EXPECT_EQ(body->GetAPage(5), nullptr);
  body->ClearVirtPages();
  EXPECT_EQ(body->_PageListCount(), 0);
}

TEST_F(BlockLayout, HeaderAndFooterChoiceByPrintMode) {
  Special(zqIsHeader, 1);
  Special(zqIsFooter, 1);
  // Columns are pages 1 to 3. Even and odd go by the number counted from 1, so the even page is
  // the middle column, index 1.
  const struct {
    TZqPrintHeaderFooter mode;
    bool onPage[3];
  } rows[] = {
      {zqrNever, {false, false, false}},
      {zqrOnAllPages, {true, true, true}},
      {zqrNotOnFirstPage, {false, true, true}},
      {zqrNotOnFirstAndLastPages, {false, true, false}},
      {zqrNotOnLastPage, {true, true, false}},
      {zqrOnlyOnFirstPage, {true, false, false}},
      {zqrOnlyOnEvenPages, {false, true, false}},
      {zqrOnlyOnOddPages, {true, false, true}},
      {zqrUseOnlyALLPAGEStext, {true, true, true}},
  };
  for (const auto& row : rows) {
    doc.PrintParameter()->SetPrintHeaderFooter(row.mode);
    MakePages(3);
    for (int32_t p = 0; p < 3; ++p) {
      const TZqVirtPage* page = body->GetAPage(p);
      EXPECT_EQ(page->FindRTFData(zqIsHeader) != nullptr, row.onPage[p])
          << int(row.mode) << " page " << p + 1;
      EXPECT_EQ(page->FindRTFData(zqIsFooter) != nullptr, row.onPage[p])
          << int(row.mode) << " page " << p + 1;
      EXPECT_EQ(page->RTFDataCount(), row.onPage[p] ? 2 : 0);
    }
  }
}

TEST_F(BlockLayout, HeaderAndFooterRoomAndFrames) {
  TZqRTFDataBlock* header = Special(zqIsHeader, 10);  // 200 pixels
  TZqRTFDataBlock* footer = Special(zqIsFooter, 1);   // 20 pixels
  MakePages(1);
  const TZqVirtPage* page = body->GetAPage(0);
  const TTextHeader& layout = doc.Header();
  // Margins are in twips, 1440 to the inch. At 96 pixels per inch, for example, 200 pixels become
  // 3000 twips.
  const int32_t headerTw = MulDiv(200, 1440, Res());
  EXPECT_EQ(page->FPageMarginTop, headerTw + layout.MarginHeader());
  // This is the part of the header's room that exceeds the normal top margin, in pixels.
  EXPECT_EQ(page->FMarginHeaderTop,
            MulDiv(headerTw + layout.MarginHeader() - layout.TopMargin(), Res(), 1440));
  const TZqVirtPageRTFDataFrame* top = page->FindRTFData(header);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->h, 200);
  EXPECT_EQ(top->Y, MulDiv(layout.MarginHeader(), Res(), 1440));
  EXPECT_EQ(top->w, page->FWidth);

  // The footer's room is its text and distance; the text keeps the
  // bottom margin when that is more. The frame is in pixels and reaches
  // the page's lower edge.
  const int32_t footerRoom = MulDiv(20, 1440, Res()) + layout.MarginFooter();
  EXPECT_EQ(page->FPageMarginBottom, std::max(footerRoom + 57, layout.BottomMargin()));
  const TZqVirtPageRTFDataFrame* bottom = page->FindRTFData(footer);
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(bottom->h, MulDiv(footerRoom, Res(), 1440));
  EXPECT_EQ(bottom->Y, MulDiv(layout.PageHeight() - footerRoom, Res(), 1440));

  // An empty header keeps its frame but takes no room.
  formatter.lineHeight = 100;
  header->Clear(false);
  // Without this the header would count as laid out and keep its old height of 200 pixels.
  header->SetNeedReformat(true);
  MakePages(1);
  // MakePages discarded the earlier pages, so the pointer has to be fetched again.
  page = body->GetAPage(0);
  EXPECT_EQ(page->FPageMarginTop, layout.TopMargin());
  EXPECT_NE(page->FindRTFData(header), nullptr);
  // With this option the one empty paragraph counts as a line, now 100 pixels high.
  doc.SetFormatOptionsEx(doc.FormatOptionsEx() | zqfDontIgnoreEmptyHeader);
  MakePages(1);
  EXPECT_EQ(body->GetAPage(0)->FPageMarginTop, MulDiv(100, 1440, Res()) + layout.MarginHeader());
}

TEST_F(BlockLayout, MirroredMarginsSwapOnEvenPages) {
  TZqRTFDataBlock* header = Special(zqIsHeader, 1);
  TTextHeader& layout = doc.Header();
  layout.SetLeftMargin(2000);
  layout.SetRightMargin(1000);
  layout.Setmarginmirror(true);
  MakePages(2);
  const TZqVirtPage* page1 = body->GetAPage(0);
  const TZqVirtPage* page2 = body->GetAPage(1);
  EXPECT_EQ(page1->FPageMarginLeft, 2000);
  EXPECT_EQ(page1->FPageMarginRight, 1000);
  EXPECT_EQ(page2->FPageMarginLeft, 1000);
  EXPECT_EQ(page2->FPageMarginRight, 2000);
  // The header is laid out with the margins of even pages and moved over
  // on odd pages.
  EXPECT_EQ(header->StandardPage()->FPageMarginLeft, 1000);
  // The shift is the difference of the two left margins, 2000 - 1000 = 1000 twips, turned into
  // pixels.
  EXPECT_EQ(page1->FindRTFData(header)->x, MulDiv(1000, Res(), 1440));
  EXPECT_EQ(page2->FindRTFData(header)->x, 0);

  // Book printing turns the swap round: now the first page has the exchanged margins and the
  // second the plain ones.
  doc.SetFormatOptions(doc.FormatOptions() | zqMarginMirrorBookPrint);
  MakePages(2);
  EXPECT_EQ(body->GetAPage(0)->FPageMarginLeft, 1000);
  EXPECT_EQ(body->GetAPage(1)->FPageMarginLeft, 2000);
}

// Calls back into ReformatSpecial for the block that is being formatted. The base class runs
// first, so the inner call can already return the finished height.
class NestingFormatter : public LineFormatter {
public:
  void Format(TZqRTFDataBlock* block, int32_t FromPage, int32_t ToPage,
              TZqReformatOneParProps* rowparams) override {
    LineFormatter::Format(block, FromPage, ToPage, rowparams);
    nested = block->ReformatSpecial(96, 96, 12240, 15840, 0, 0, 0, 0, false, nullptr);
  }
  int32_t nested = -1;
};

TEST_F(BlockLayout, ReformatSpecialIsNotReentrantAndCountsFooterImages) {
  TZqRTFDataBlock* footer = Special(zqIsFooter, 2);
  NestingFormatter nesting;
  // A stale height that the layout has to replace with 2 lines of 20 pixels.
  footer->SetTextHeight(7);
  EXPECT_EQ(footer->ReformatSpecial(96, 96, 12240, 15840, 0, 0, 0, 0, false, &nesting), 40);
  EXPECT_EQ(nesting.nested, 40);
  // A single recorded call shows that the inner ReformatSpecial returned without formatting again.
  EXPECT_EQ(nesting.calls.size(), 1u);
  EXPECT_FALSE(footer->FInSpecialReformat);

  // Laid out already: only the placed images count again.
  int32_t nr = 0;
  // The image starts at 30 and is 50 high, so it ends at 80, below the 40 pixels of text, and sets
  // the new height.
  footer->StandardPage()->AddImage(nr, nullptr, 0, 30, 10, 50, {});
  EXPECT_EQ(footer->ReformatSpecial(96, 96, 12240, 15840, 0, 0, 0, 0, true, &nesting), 80);
  EXPECT_EQ(nesting.calls.size(), 1u);
  EXPECT_EQ(footer->TextHeight(), 80);
}

TEST_F(BlockLayout, HeightBookmarksAndParagraphs) {
  TZqRTFDataBlock* header = Special(zqIsHeader, 1);
  header->SetTextHeight(33);
  EXPECT_EQ(header->Height(), 33);
  AddTop(u"body");
  TZqVirtPage* page = body->GetPages(1);
  // A page counts towards the height only if it has lines, so this page needs one. Its height is
  // then measured from the top margin: 50.
  page->AddLine(0, nullptr, 0, 0, 0, 10, 10, 0, false, false, false);
  page->FLastPrintedYPos = page->FMarginTop + 50;
  body->GetPages(0)->FLastPrintedYPos = 1000;  // no lines: not counted
  EXPECT_EQ(body->Height(), 50);

  // The list's object slot carries the page number itself, not a pointer to an object.
  body->BookmarkList().AddObject(u"Chapter", reinterpret_cast<TObject*>(intptr_t{4}));
  EXPECT_EQ(body->GetPageOfBookmark(u"Chapter"), 4);
  // The lookup drops the blanks and the switch after the name.
  EXPECT_EQ(body->GetPageOfBookmark(u"Chapter  \\sub"), 4);
  EXPECT_EQ(body->GetPageOfBookmark(u"Other"), -1);
  EXPECT_FALSE(body->ReformatPar(nullptr));
  EXPECT_FALSE(body->IsVisible(nullptr));
}

}  // namespace
