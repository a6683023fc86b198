#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paragraph_test_support.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqVirtPage.h"

namespace {

using paragraph_test::Document;

class ParagraphLines : public Document {
protected:
  struct TLineSpec {
    int32_t start;
    int32_t length;
    uint16_t height = 10;
  };

  // Lays a paragraph out by hand: its lines, and per character its xoff
  // and width (height 10), as the layout engine would at 96 dpi.
  static void Lay(TParagraph* par, const std::vector<TLineSpec>& lines,
                  const std::vector<std::pair<uint16_t, uint16_t>>& xoffAndWidth = {}) {
    par->Lines.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
      TLine line;
      line.CharStart = lines[i].start;
      line.CharPLen = lines[i].length;
      line.Height = lines[i].height;
      line.RectWidth = 200;
      par->MakeLine(static_cast<int32_t>(i), line);
    }
    if (!xoffAndWidth.empty()) {
      par->NeedCharPos();
      for (size_t i = 0; i < xoffAndWidth.size(); ++i) {
        par->CharPos.SetMember(i, &TZqCharPos::xoff, xoffAndWidth[i].first);
        par->CharPos.SetMember(i, &TZqCharPos::Width, xoffAndWidth[i].second);
        par->CharPos.SetMember(i, &TZqCharPos::Height, 10);
      }
    }
    par->prop.Exclude(paprMustReformat);
  }
};

TEST_F(ParagraphLines, LineAccessSteps) {
  TParagraph* par = AddTop(u"abcdef");
  EXPECT_EQ(par->LastLine(), 0);
  par->MakeLine(2);
  EXPECT_EQ(par->LineCount(), 3);
  par->LimitLines(1);
  EXPECT_EQ(par->LineCount(), 1);
  Lay(par, {{0, 4, 12}, {4, 2, 14}});
  EXPECT_EQ(par->LastLine(), 1);
  EXPECT_EQ(par->LineLength(1), 2);
  EXPECT_EQ(par->LineHeight(1), 14);
  EXPECT_EQ(par->LineHeight(2), 0);
  int32_t cp = 9;
  par->LimitCPToLineLength(0, cp);
  EXPECT_EQ(cp, 4);
  par->LimitCPToLineLength(5, cp);
  EXPECT_EQ(cp, 0);

  int32_t lin = 1;
  EXPECT_TRUE(par->NextLine(lin));
  EXPECT_EQ(lin, 2);  // the last step reaches LineCount
  EXPECT_TRUE(par->LineIsLast(lin));
  EXPECT_FALSE(par->NextLine(lin));
  lin = 0;
  EXPECT_FALSE(par->PrevLine(lin));
  EXPECT_EQ(par->LineYFromPos(1), 12);
  EXPECT_EQ(par->LineYFromPos(9), 12);  // past the end: the last line
  EXPECT_EQ(par->LineYFromPos(-3), 0);
}

TEST_F(ParagraphLines, BrokenLinesKeepTheRoomOfTheirCountOnly) {
  TParagraph* par = AddTop(u"abcdef");
  for (int32_t i = 0; i < 5; ++i) par->MakeLine(i);
  EXPECT_GT(par->Lines.capacity(), 5u);
  par->LimitLines(5);
  EXPECT_EQ(par->Lines.capacity(), 5u);
  // Clearing for the next break keeps the room, and the same lines need
  // no more.
  par->LimitLines(0);
  EXPECT_EQ(par->Lines.capacity(), 5u);
  TLine line;
  line.CharStart = 3;
  for (int32_t i = 0; i < 5; ++i) par->MakeLine(i, line);
  par->LimitLines(5);
  EXPECT_EQ(par->Lines.capacity(), 5u);
  EXPECT_EQ(par->Lines[4].CharStart, 3);
}

TEST_F(ParagraphLines, OffsetsAndTheFinalLineFeed) {
  TParagraph* par = AddTop(u"ab\n");
  Lay(par, {{0, 2}, {2, 1}});
  EXPECT_EQ(par->LineOffset(0), 0);
  EXPECT_EQ(par->LineOffset(1), par->CharCount);  // behind the trailing line feed
  EXPECT_EQ(par->LineOffset(7), par->CharCount);
  EXPECT_EQ(par->LineEndOffset(0), 1);
  EXPECT_EQ(par->LineEndOffset(1), 2);
  EXPECT_EQ(par->LineOfPos(2, false), 0);  // the line feed belongs to the line it ends
  par->prop.Include(paprMustReformat);
  EXPECT_EQ(par->LineOffset(1), 0);
  EXPECT_EQ(par->LineEndOffset(1), 0);
}

TEST_F(ParagraphLines, PositionsAndColumns) {
  TParagraph* par = AddTop(u"hello world");
  Lay(par, {{0, 6}, {6, 5}});
  struct TCase {
    int32_t pos;
    bool favourEnd;
    int32_t line;
  };
  for (const TCase& c : std::vector<TCase>{{0, false, 0},
                                           {5, false, 0},
                                           {6, false, 1},
                                           {6, true, 0},
                                           {11, false, 1},
                                           {40, false, 1}}) {
    EXPECT_EQ(par->LineOfPos(c.pos, c.favourEnd), c.line) << c.pos << " " << c.favourEnd;
  }
  EXPECT_EQ(par->CPOfPos(3), 3);
  EXPECT_EQ(par->CPOfPos(8), 2);
  EXPECT_EQ(par->CPOfPos(30), 24);
  EXPECT_EQ(par->PosOfCP(7, 2), 8);
  EXPECT_EQ(par->PosOfCP(7, 20), 11);  // beyond the line: its end
  EXPECT_EQ(par->PosOfCP(7, -1), 6);   // negative: its start
  EXPECT_EQ(par->PosOfCP(2, 99), 6);

  TParagraph* bare = AddTop(u"xy");
  EXPECT_EQ(bare->CPOfPos(1), 1);  // without lines positions are columns
  EXPECT_EQ(bare->PosOfCP(0, 5), 5);

  TParagraph* empty = AddTop();
  Lay(empty, {{0, 0}});
  EXPECT_EQ(empty->LineOfPos(-1, false), 0);

  TParagraph* single = AddTop(u"z");
  Lay(single, {{0, 0}});
  EXPECT_EQ(single->LineOfPos(0, false), 0);
  EXPECT_EQ(single->LineLength(0), 1);  // one character, one line: the line holds it
}

TEST_F(ParagraphLines, HitTestAtScreenResolution) {
  ASSERT_EQ(props.XPixelsPerInch(), 96);
  TParagraph* par = AddTop(u"ab");
  Lay(par, {{0, 2}}, {{0, 12}, {12, 12}});
  struct TCase {
    int32_t x;
    int32_t pos;
    bool found;
  };
  for (const TCase& c :
       std::vector<TCase>{{8, 0, true}, {9, 1, true}, {20, 1, true}, {40, 2, false}}) {
    bool found = false;
    EXPECT_EQ(par->LinePosFromX(0, c.x, found), c.pos) << c.x;
    EXPECT_EQ(found, c.found) << c.x;
  }
  bool found = true;
  par->prop.Include(paprMustReformat);
  EXPECT_EQ(par->LinePosFromX(0, 9, found), 0);
  EXPECT_FALSE(found);

  // A tab 40 wide: its first quarter hits the tab, the rest the character
  // behind it.
  TParagraph* tabbed = AddTop(u"a\tb");
  Lay(tabbed, {{0, 3}}, {{0, 10}, {10, 40}, {40, 10}});
  for (const TCase& c :
       std::vector<TCase>{{15, 1, true}, {20, 1, true}, {21, 2, true}, {45, 2, true}}) {
    EXPECT_EQ(tabbed->LinePosFromX(0, c.x, found), c.pos) << c.x;
    EXPECT_EQ(found, c.found) << c.x;
  }

  // Left of the first character of a centred line: the line start.
  TParagraph* centred = AddTop(u"cd");
  centred->ASet(ZqAT_Alignment, paralCenter);
  Lay(centred, {{0, 2}}, {{50, 12}, {12, 12}});
  EXPECT_EQ(centred->LinePosFromX(0, 30, found), 0);
  EXPECT_TRUE(found);

  // Unmeasured text has nothing to hit.
  TParagraph* unmeasured = AddTop(u"ef");
  Lay(unmeasured, {{0, 2}});
  EXPECT_EQ(unmeasured->LinePosFromX(0, 5, found), 0);
  EXPECT_FALSE(found);
}

TEST_F(ParagraphLines, XOfColumns) {
  TParagraph* par = AddTop(u"abcd");
  Lay(par, {{0, 2}, {2, 2}}, {{3, 10}, {10, 11}, {0, 7}, {7, 8}});
  int32_t w = -1;
  EXPECT_EQ(par->LineXFromPos(0, 0, w), 3);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(par->LineXFromPos(0, 1, w), 13);
  EXPECT_EQ(par->LineXFromPos(0, 2, w), 24);  // behind the line: its last character's end
  EXPECT_EQ(w, 0);
  EXPECT_EQ(par->LineXFromPos(1, 1, w), 7);
  EXPECT_EQ(par->LineXFromPos(9, 2, w), 15);
  EXPECT_EQ(par->LineXFromPos(0, 5, w), 0);  // more than is measured
  EXPECT_EQ(par->XFromPosInPar(3), 7);
  EXPECT_EQ(par->YFromPosInPar(3), 10);
}

TEST_F(ParagraphLines, RightToLeftCarets) {
  TParagraph* par = AddTop(u"\x05D0\x05D1x");
  par->prop.Include(paprRightToLeft);
  TParOneParStates state = par->State();
  state.Include(zqstHasArabicText);
  par->SetState(state);
  Lay(par, {{0, 3}}, {{0, 10}, {10, 10}, {10, 10}});
  int32_t x = 0;
  int32_t h = 0;
  int32_t w = 0;
  EXPECT_FALSE(par->GetRTLCursorPos(0, x, h, w));  // no table yet
  par->SetRTLCursorPos(0, 100, 10, true);
  par->SetRTLCursorPos(1, 90, 10, true);
  ASSERT_EQ(par->RTLCaretCount(), 3u);
  EXPECT_EQ(par->RTLCaretEntry(2), ZqNoCaretPos);
  EXPECT_FALSE(par->GetRTLCursorPos(2, x, h, w));

  ASSERT_TRUE(par->GetRTLCursorPos(1, x, h, w));
  EXPECT_EQ(x, 90);
  EXPECT_EQ(w, -10);  // right to left: negative width
  EXPECT_EQ(h, 10);
  par->SetRTLCursorPos(2, 60, 1, false);
  ASSERT_TRUE(par->GetRTLCursorPos(2, x, h, w));
  EXPECT_EQ(w, 10);                               // a caret of width 1 takes the width before it
  ASSERT_TRUE(par->GetRTLCursorPos(3, x, h, w));  // behind the text
  EXPECT_EQ(x, 70);

  bool found = false;
  EXPECT_EQ(par->LinePosFromX(0, 85, found), 1);  // 80 < 85 <= 90
  EXPECT_TRUE(found);
  EXPECT_EQ(par->LinePosFromX(0, 60, found), 2);
  EXPECT_EQ(par->LinePosFromX(0, 150, found), 0);
  EXPECT_FALSE(found);

  EXPECT_EQ(par->LineXFromPos(0, 0, w), 200);  // column 0 at the right edge
  EXPECT_EQ(w, 1);
  EXPECT_EQ(par->LineXFromPos(0, 3, w), 170);
  EXPECT_EQ(par->LineXFromPos(0, 1, w), 90);
  par->InitRTLCursorPos();
  EXPECT_EQ(par->RTLCaretCount(), 0u);
}

TEST_F(ParagraphLines, Heights) {
  TParagraph* par = AddTop(u"ab");
  Lay(par, {{0, 1, 12}, {1, 1, 14}});
  EXPECT_EQ(par->Height(false), 26);
  par->ASet(ZqAT_SpaceBefore, 240);  // 16 px at 96 dpi
  par->ASet(ZqAT_PaddingAll, 150);   // 10 px, top and bottom
  par->ASet(ZqAT_BorderWidthT, 15);  // 1 px
  EXPECT_EQ(par->Height(false), 26);
  EXPECT_EQ(par->Height(true), 26 + 16 + 20 + 1);

  TParagraph* table = TParagraph::CreateTable(par);
  TParagraph* row = table->AppendNewRow(true);
  TParagraph* cell1 = row->AppendNewCell(true);
  TParagraph* cell2 = row->AppendNewCell(true);
  Lay(cell1, {{0, 0, 20}});
  Lay(cell2, {{0, 0, 30}});
  EXPECT_EQ(row->Height(false), 30);
  EXPECT_EQ(table->Height(false), 30);
  EXPECT_EQ(table->HeightTotal(), 30);  // a row counts its tallest cell
  row->ASet(ZqAT_BoxMinHeight, 720);    // 48 px
  EXPECT_EQ(row->Height(false), 48);
  row->ASet(ZqAT_BoxHeight, 360);
  EXPECT_EQ(row->Height(false), 24);

  TParagraph* a = AddTop(u"a");
  TParagraph* b = AddTop(u"b");
  TParagraph* c = AddTop(u"c");
  Lay(a, {{0, 1, 5}});
  Lay(b, {{0, 1, 6}});
  Lay(c, {{0, 1, 7}});
  a->ASet(ZqAT_ParKeepN, 1);
  b->ASet(ZqAT_ParKeepN, 1);
  EXPECT_EQ(a->HeightKeepN(false), 18);
  EXPECT_EQ(b->HeightKeepN(false), 13);
  EXPECT_EQ(c->HeightKeepN(false), 7);

  EXPECT_EQ(c->MinCHeight(), c->_DefaultHeight);  // fewer than two measured
  Lay(par, {{0, 2}}, {{0, 5}, {5, 5}});
  par->CharPos.SetMember(1, &TZqCharPos::Height, 17);
  EXPECT_EQ(par->MinCHeight(), 17);
}

TEST_F(ParagraphLines, FootnoteHeights) {
  TParagraph* par = AddTop(u"text");
  TZqRTFDataBlock* note = doc.Append(zqIsFootnote, zqraIgnored, u"fn1");
  note->SetTextHeight(33);
  doc.Append(zqIsFootnote, zqraIgnored, u"fn2")->SetTextHeight(100);
  AddObject(par, zqobjFootnote, u"FN1");
  AddObject(par, zqobjBookmark, u"fn2");  // not a footnote
  EXPECT_EQ(par->HeightFN(), 33);
}

TEST_F(ParagraphLines, SubParagraphsAndLengths) {
  TParagraph* par = AddTop(u"ab");                            // positions 0..2
  TParagraph* child = par->AppendChild(NewPar(u"cde"));       // 3..6
  TParagraph* grandchild = child->AppendChild(NewPar(u"f"));  // 7..8
  Lay(par, {{0, 2}});
  Lay(child, {{0, 2}, {2, 1}});
  EXPECT_EQ(par->TotalLength(), 9);
  EXPECT_EQ(par->SubPar(2), par);
  EXPECT_EQ(par->SubPar(3), child);
  EXPECT_EQ(par->SubPar(6), child);
  EXPECT_EQ(par->SubPar(7), grandchild);
  EXPECT_EQ(par->SubPar(50), grandchild);
  EXPECT_EQ(par->LineAllCount(), 3);
  par->SetParagraphType(zqIsTable);  // structure, no lines of its own
  EXPECT_EQ(par->LineAllCount(), 2);
}

TEST_F(ParagraphLines, CharacterClasses) {
  TParagraph* par = AddTop(u"Ab 1,5 x.y! (q) \x00A0-7 don't_~");
  struct TCase {
    int32_t pos;
    bool space, nonABC, upper, lower, punct, linkDelim, wordDelim, num;
  };
  // A   b   ' '  1   ,   5   .(8)  y   !   (    q   0xA0 -   7   '   t   _   ~
  const std::vector<TCase> cases = {
      {0, false, false, true, false, false, false, false, false},  // A
      {1, false, false, false, true, false, false, false, false},  // b
      {2, true, true, true, true, false, true, true, false},       // blank
      {4, false, true, true, true, true, false, false, true},      // , in 1,5
      {8, false, true, true, true, true, false, true, false},      // . before a letter
      {10, false, true, true, true, true, false, true, false},     // !
      {12, false, true, true, true, true, true, true, false},      // (
      {16, true, false, true, true, false, true, true, false},     // no-break space
      {17, false, true, true, true, false, false, true, true},     // - before a digit
      {23, false, true, true, true, false, false, false, false},   // ' of don't
      {25, false, false, true, true, false, false, true, false},   // _
      {26, false, false, true, true, false, false, true, false},   // ~
      {-1, true, true, false, false, false, true, true, false},    // outside
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(par->IsSpace(c.pos), c.space) << c.pos;
    EXPECT_EQ(par->IsNonABC(c.pos), c.nonABC) << c.pos;
    EXPECT_EQ(par->IsUppercase(c.pos), c.upper) << c.pos;
    EXPECT_EQ(par->IsLowercase(c.pos), c.lower) << c.pos;
    EXPECT_EQ(par->IsPunctation(c.pos), c.punct) << c.pos;
    EXPECT_EQ(par->IsLinkDelimiter(c.pos), c.linkDelim) << c.pos;
    EXPECT_EQ(par->IsWordDelimiter(c.pos), c.wordDelim) << c.pos;
    EXPECT_EQ(par->IsNum(c.pos), c.num) << c.pos;
  }
  TParagraph* sentence = AddTop(u"a. b.");
  EXPECT_TRUE(sentence->IsLinkDelimiter(1));   // a full stop before a blank
  EXPECT_FALSE(sentence->IsLinkDelimiter(4));  // the last full stop
  EXPECT_FALSE(sentence->IsPunctation(0));
  TParagraph* minus = AddTop(u"-5 -");
  EXPECT_TRUE(minus->IsNum(0));
  EXPECT_FALSE(minus->IsNum(3));  // a lone minus at the end

  EXPECT_EQ(par->GetWordOffset(0), 0);
  EXPECT_EQ(par->GetWordOffset(1), 3);  // "1,5" is one word
  EXPECT_EQ(par->GetWordOffset(99), -1);

  EXPECT_TRUE(IsWordDelimiterChar(u'\x2014'));
  EXPECT_TRUE(IsWordDelimiterChar(733));
  EXPECT_FALSE(IsWordDelimiterChar(u'\x00E9'));
  EXPECT_TRUE(ZqWordDelimiterTable[187]);
  ZqWordDelimiterHook = [](char16_t c) { return c == u'b'; };
  EXPECT_TRUE(par->IsWordDelimiter(1));
  EXPECT_FALSE(par->IsWordDelimiter(2));
  ZqWordDelimiterHook = nullptr;
  ZqWordDelimiterTable[u'b'] = true;
  EXPECT_TRUE(par->IsWordDelimiter(1));
  ZqFillWordDelimiterTable();
  EXPECT_FALSE(par->IsWordDelimiter(1));
}

TEST_F(ParagraphLines, TextDirection) {
  TParagraph* hebrew = AddTop(u"\x05D0 \x05D1. (");
  TParagraph* latin = AddTop(u"a b");
  EXPECT_TRUE(hebrew->IsRTL(1, false));  // a blank between Hebrew letters
  EXPECT_FALSE(latin->IsRTL(1, true));   // a blank between Latin letters
  EXPECT_TRUE(hebrew->IsRTL(0, false));
  EXPECT_TRUE(hebrew->IsRTL(3, false));  // a full stop after Hebrew
  EXPECT_FALSE(hebrew->IsRTL(5, true));  // an opening bracket with nothing after it
  EXPECT_TRUE(latin->IsRTL(9, true));    // outside: the default
  TParagraph* neutral = AddTop(u". a");
  EXPECT_TRUE(neutral->IsRTL(0, true));  // nothing before: the default

  TParagraph* rtl = AddTop(u"\x05D0 12");
  rtl->prop.Include(paprRightToLeft);
  EXPECT_TRUE(rtl->IsRTL(1, false));
  EXPECT_FALSE(rtl->IsRTL(2, true));  // digits stay left to right
  EXPECT_TRUE(rtl->IsRTL(-1, false));
  doc.SetFormatOptionsEx(zqfMixRTLText);
  EXPECT_FALSE(rtl->IsRTL(3, true));
  EXPECT_FALSE(rtl->IsRTL(1, true));  // the digits after the blank decide
  EXPECT_TRUE(rtl->IsRTL(0, false));
}

}  // namespace

// The page of a line, from pages that list the lines they show.
TEST_F(ParagraphLines, LinePageNrSearchesThePagesThatListTheLine) {
  TParagraph* par = AddTop(u"text");
  TParagraph* table = paragraph_test::AddTable(par, 2, 1);
  TParagraph* headerRow = table->ChildPar();
  TParagraph* footerRow = headerRow->NextPar();
  headerRow->prop.Include(paprIsHeader);
  footerRow->prop.Include(paprIsFooter);
  TParagraph* headerCell = headerRow->ChildPar();
  TParagraph* footerCell = footerRow->ChildPar();
  for (int i = 0; i < 4; ++i) {
    TZqVirtPage* page = body->PageList().Add(std::make_unique<TZqVirtPage>(body));
    page->GetFreeRect(0);
  }
  auto list = [&](int32_t pageNr, TParagraph* p, int32_t lin) {
    TZqVirtPageImageLineRef ref;
    ref.Par = p;
    ref.LineNr = static_cast<uint16_t>(lin);
    body->PageList().Get(pageNr)->AddLine(ref, 0);
  };
  // The repeated rows are shown on every page but the last.
  for (int32_t pg = 0; pg < 3; ++pg) {
    list(pg, headerCell, 0);
    list(pg, footerCell, 0);
  }
  list(0, par, 0);
  list(2, par, 1);
  // A stale entry on page 0 is not reached from a later page number.
  list(0, par, 2);
  list(3, par, 2);

  struct Case {
    const char* name;
    TParagraph* p;
    int32_t lin;
    int32_t pagenr;
    int32_t expected;
  };
  const Case cases[] = {
      {"forwards from the page before pagenr", par, 1, 1, 2},
      {"forwards, not from page 0", par, 2, 3, 3},
      {"backwards when later pages do not list it", par, 0, 4, 0},
      {"not listed anywhere", par, 3, 2, 2},
      {"a footer row from the last page back", footerCell, 0, 1, 2},
      {"a header row from page 0", headerCell, 0, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.p->pagenr = c.pagenr;
    EXPECT_EQ(c.p->LinePageNr(c.lin), c.expected);
  }

  // Hidden text and text under a collapsed or hidden parent is on no page.
  par->pagenr = 1;
  par->prop.Include(paprHidden);
  EXPECT_EQ(par->LinePageNr(1), -1);
  par->prop.Exclude(paprHidden);
  EXPECT_EQ(par->LinePageNr(1), 2);
  headerRow->prop.Include(paprIsCollapsed);
  EXPECT_EQ(headerCell->LinePageNr(0), -1);
  headerRow->prop.Exclude(paprIsCollapsed);
  footerRow->prop.Include(paprHidden);
  EXPECT_EQ(footerCell->LinePageNr(0), -1);
}
