// The Fast operations of the high-level editor (paragraphs, properties,
// text from attribute arrays, table rows) and its document-wide helpers
// (marked characters, character sets, tab stops, copied page layout).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/colors.h"
#include "platform/rtl/exceptions.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqAttrEmulator.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"
#include "tests/editor/editor_test_support.h"

namespace rich_fast {

// Works on UTF-16 units: each one from 128 up becomes '?', so the length stays the same. Two texts
// that differ only in such characters compare equal here.
std::string Narrow(const UnicodeString& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

// Fixture for the Fast operations. The editor belongs to the test, while cursor and block are
// borrowed from it and fetched anew by Open and OpenEmpty. Paragraph pointers taken before such a
// call belong to the previous content, so tests fetch them again through Par.
class RichFast : public ::testing::Test {
protected:
  // Gives each test one paragraph with empty text, so Par(0) exists even where a test does not
  // call Open itself.
  void SetUp() override { Open({""}); }
  // Paragraphs of text in a shown editor, laid out.
  void Open(const std::vector<std::string>& texts, const std::string& head = "", int width = 700) {
    editor.Clear();
    // On failure ASSERT_TRUE leaves only this function, not the calling test, and cursor and block
    // are then not set again.
    ASSERT_TRUE(editor_test::ShowLoaded(editor, editor_test::Paragraphs(texts, head), width, 500));
    cursor = editor.TextCursor();
    block = editor.Memo()->Body();
  }
  // An empty body with the cursor in its only paragraph.
  void OpenEmpty() {
    editor.Clear();
    ASSERT_TRUE(editor.CheckHasBody());
    cursor = editor.TextCursor();
    block = editor.Memo()->Body();
  }
  // Zero-based walk over the top level of the body: Par(2) takes two NextPar steps. A table counts
  // as one paragraph, whatever its rows hold. Past the end the result is null.
  TParagraph* Par(int n) {
    TParagraph* p = block->FirstPar();
    while (p != nullptr && n-- > 0) p = p->NextPar();
    return p;
  }
  // The first header block in the collection, or null when the loaded text had none. The block
  // stays owned by the editor's data.
  TZqRTFDataBlock* HeaderBlock() {
    for (int i = 0; i < editor.RTFData()->Count(); ++i) {
      if (editor.RTFData()->GetItem(i)->Kind() == zqIsHeader) return editor.RTFData()->GetItem(i);
    }
    return nullptr;
  }
  // Follows siblings only, so rows and cells do not add to the count.
  int TopCount() {
    int n = 0;
    for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->NextPar()) ++n;
    return n;
  }
  // The two fields are written after MoveTo, so whatever that call makes of the position, the test
  // starts at exactly this paragraph and offset.
  void At(TParagraph* p, int pos) {
    cursor->MoveTo(p, pos, false);
    cursor->active_paragraph = p;
    cursor->active_posinpar = pos;
  }
  // A record that carries text and otherwise keeps the defaults of TParProps. It uses wText, which
  // comes before Text when both are filled.
  static TParProps Cell(const char16_t* text) {
    TParProps p;
    p.wText = text;
    return p;
  }
  // The COLWIDTH_PC of each cell of a row (-1 where it has none).
  static std::vector<int32_t> WidthsPC(TParagraph* row) {
    std::vector<int32_t> w;
    for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
      w.push_back(c->AGetDef(ZqAT_COLWIDTH_PC, -1));
    }
    return w;
  }
  // One entry per cell, left to right. An empty cell gives an empty string, so the vector also
  // shows the number of cells in the row.
  static std::vector<std::string> CellTexts(TParagraph* row) {
    std::vector<std::string> t;
    for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
      t.push_back(Narrow(c->WideText()));
    }
    return t;
  }
  TAttr AttrOfFont(int32_t font, float size) {
    TAttr a;
    a.Font = font;
    a.Size = size;
    return a;
  }
  // The font size (points) of a character.
  float SizeAt(TParagraph* p, int pos) {
    TZqStoredCharAttrInterface a(editor.RTFData());
    // The low 24 bits of a CharAttr entry are the attribute index and the high 8 bits are flags
    // such as the delete mark. Without the mask a flagged character would look up a wrong index.
    a.SetCharAttr(p->CharAttr[static_cast<size_t>(pos)] & 0xFFFFFF);
    float size = 0;
    // The result is not checked. The 0 set above is what a caller sees if the call writes nothing.
    a.GetFontSize(size);
    return size;
  }

  TZqCustomRichText editor{nullptr};
  TZqRTFDataCursor* cursor = nullptr;
  TZqRTFDataBlock* block = nullptr;
};

// ========================================================= properties

TEST_F(RichFast, TheDefaultOptionSetKeepsItsStoredValue) {
  // The set is compared as one number, so adding or dropping any option shows up here. The two
  // options checked below matter to callers: a multiple needs ppoMultSpacing added, and a set
  // without ppoNewPage clears a page break.
  EXPECT_EQ(ZqFastParPropsOptions.ToMask(), 73086u);
  EXPECT_FALSE(ZqFastParPropsOptions.Contains(ppoNewPage));
  EXPECT_FALSE(ZqFastParPropsOptions.Contains(ppoMultSpacing));
}

// Spacebetween has two readings. With ppoMultSpacing 240 means a single line and the result is a
// percentage: 360 / 240 * 100 = 150 goes to LineHeight. Without it the 360 is stored unchanged in
// SpaceBetween. The two attributes exclude each other, so setting one removes the other.
TEST_F(RichFast, LineSpacingAsMultipleOrAsTwips) {
  struct Case {
    bool mult;
    int32_t spacing;
    int32_t lineHeight;    // -1: absent
    int32_t spaceBetween;  // -1: absent
  };
  for (const Case& c :
       {Case{true, 360, 150, -1}, Case{true, 240, 100, -1}, Case{false, 360, -1, 360}}) {
    SCOPED_TRACE(c.spacing);
    TParagraph* p = Par(0);
    // The other kind is there before and must go.
    p->ASet(ZqAT_LineHeight, 90);
    p->ASet(ZqAT_SpaceBetween, 90);
    TParProps prp;
    prp.Spacebetween = c.spacing;
    // A copy, since the option is added for one case only and the shared default set must stay as
    // it is.
    TParPropsOptions o = ZqFastParPropsOptions;
    if (c.mult) o.Include(ppoMultSpacing);
    editor.FastApplyPProp(p, prp, o);
    EXPECT_EQ(p->AGetDef(ZqAT_LineHeight, -1), c.lineHeight);
    EXPECT_EQ(p->AGetDef(ZqAT_SpaceBetween, -1), c.spaceBetween);
  }
}

// Two option sets meet here: the one in the record and the one passed as argument. The record's
// set counts only if it contains ppoEnabled, and then it replaces the argument completely instead
// of being merged with it.
TEST_F(RichFast, RecordOptionsReplaceThePassedOnesOnlyWhenEnabled) {
  TParagraph* p = Par(0);
  p->prop.Include(paprNewPage);
  TParProps prp;
  prp.Indentleft = 720;
  prp.Id = 77;
  prp.ParProtected = true;
  prp.CellAlignBottom = true;
  // Only positions above zero become tab stops, and the others are skipped without ending the
  // list. Of 0, 1440, -5 and 2880 two remain, so index 1 below is 2880 with its own kind,
  // tkCenter.
  prp.TabsPosList[0] = 0;
  prp.TabsPosList[1] = 1440;
  prp.TabsKindList[1] = tkRight;
  prp.TabsPosList[2] = -5;
  prp.TabsPosList[3] = 2880;
  prp.TabsKindList[3] = tkCenter;
  // Not enabled: the passed set works, and its lack of ppoNewPage clears
  // the page break.
  prp.Options = {ppoParProtected};
  editor.FastApplyPProp(p, prp, {ppoIndentleft});
  EXPECT_EQ(p->AGetDef(ZqAT_IndentLeft, -1), 720);
  EXPECT_FALSE(p->AHasAttrib(ZqAT_ParProtected));
  EXPECT_FALSE(p->prop.Contains(paprNewPage));

  prp.Options = {ppoEnabled, ppoParProtected, ppoParID, ppoCellAlign, ppoTabsList, ppoNewPage};
  // This value must not arrive. The record's set is now in force and lacks ppoIndentleft, so the
  // 720 from the first call stays although the argument names that option.
  prp.Indentleft = 100;
  editor.FastApplyPProp(p, prp, {ppoIndentleft});
  EXPECT_EQ(p->AGetDef(ZqAT_IndentLeft, -1), 720);
  EXPECT_EQ(p->AGetDef(ZqAT_ParProtected, -1), 1);
  EXPECT_EQ(p->AGetDef(ZqAT_ParID, -1), 77);
  // Bottom alignment of a cell is stored as 2.
  EXPECT_EQ(p->AGetDef(ZqAT_VertAlignment, -1), 2);
  EXPECT_TRUE(p->prop.Contains(paprNewPage));
  ASSERT_EQ(p->TabstopCount(), 2);
  int32_t pos = 0, color = 0;
  TTabKind kind;
  TTabFill fill;
  p->TabstopGet(1, pos, kind, fill, color);
  EXPECT_EQ(pos, 2880);
  EXPECT_EQ(kind, tkCenter);
  EXPECT_EQ(fill, tkNoFill);

  // Off again: protection and vertical alignment are removed.
  prp.ParProtected = false;
  prp.CellAlignBottom = false;
  // The empty argument has no effect, because the record's options are still enabled. They select
  // protection and alignment, and a false value there deletes the attribute instead of storing a
  // 0.
  editor.FastApplyPProp(p, prp, {});
  EXPECT_FALSE(p->AHasAttrib(ZqAT_ParProtected));
  EXPECT_FALSE(p->AHasAttrib(ZqAT_VertAlignment));
  editor.FastApplyPProp(nullptr, prp, {});  // nothing without a paragraph
}

// Equal combinations share one index, so indexes can be compared instead of attributes. A change
// in a field that is read, such as the size, gives another index.
TEST_F(RichFast, OneAttributeIndexPerCombination) {
  TAttr a = AttrOfFont(0, 14);
  a.Color = 3;
  const uint32_t first = editor.FastGetCharAttrFromOldAttr(a);
  a.Tag = 99;  // not read
  EXPECT_EQ(editor.FastGetCharAttrFromOldAttr(a), first);
  a.Size = 20;
  EXPECT_NE(editor.FastGetCharAttrFromOldAttr(a), first);
  // The index is resolved through the data of the editor that issued it.
  TZqStoredCharAttrInterface read(editor.RTFData());
  read.SetCharAttr(first);
  float size = 0;
  int32_t color = 0;
  EXPECT_TRUE(read.GetFontSize(size));
  EXPECT_FLOAT_EQ(size, 14);
  EXPECT_TRUE(read.GetColorNr(color));
  EXPECT_EQ(color, 3);
  // The false result tells "no background colour stored" apart from a stored colour number 0.
  int32_t bg = 0;
  EXPECT_FALSE(read.GetBGColorNr(bg));  // 0 is not written
}

TEST_F(RichFast, ResetsOfTheParagraphAndTheDefaultAttributes) {
  Open({"one"});
  TParagraph* p = Par(0);
  p->ASet(ZqAT_IndentLeft, 500);
  p->TabstopAdd(720, tkLeft, tkNoFill, 0);
  // FastResetParagraph takes no paragraph and works on the cursor's one. It drops attributes and
  // tab stops but keeps the text.
  At(p, 0);
  editor.FastResetParagraph();
  EXPECT_FALSE(p->AHasAttrib(ZqAT_IndentLeft));
  EXPECT_EQ(p->TabstopCount(), 0);
  EXPECT_EQ(Narrow(p->WideText()), "one");

  // The default attributes are separate from those of the paragraph, so they need their own reset.
  editor.DefaultAttr()->SetFontSize(30);
  editor.FastResetAttr();
  float size = 0;
  EXPECT_FALSE(editor.DefaultAttr()->GetFontSize(size));
}

// ================================================================ text

TEST_F(RichFast, FillReplacesWithOneRecordAndAppendsWithArrays) {
  Open({"old"});
  TParagraph* p = Par(0);
  TParProps prp;
  prp.Text = u"narrow";
  prp.wText = u"wide";
  prp.Attr = AttrOfFont(0, 16);
  // Without an attribute array the old text is replaced and all characters get prp.Attr. wText is
  // taken before Text.
  editor.FastFillParagraph(p, prp);
  EXPECT_EQ(Narrow(p->WideText()), "wide");
  EXPECT_FLOAT_EQ(SizeAt(p, 0), 16);

  // pa: from 0, appended.
  const TAttr pa[] = {AttrOfFont(0, 10), AttrOfFont(0, 10), AttrOfFont(0, 30)};
  prp.wText = u"abc";
  prp.pa = pa;
  // "wide" fills positions 0 to 3, so "a" at 4 takes pa[0] with size 10 and "c" at 6 takes pa[2]
  // with size 30. The 16 in prp.Attr is no longer used.
  editor.FastFillParagraph(p, prp);
  EXPECT_EQ(Narrow(p->WideText()), "wideabc");
  EXPECT_FLOAT_EQ(SizeAt(p, 4), 10);
  EXPECT_FLOAT_EQ(SizeAt(p, 6), 30);

  // parr: from 1, entry 0 unread, and it wins over pa.
  const TAttr parr[] = {AttrOfFont(0, 99), AttrOfFont(0, 12), AttrOfFont(0, 24)};
  prp.wText.clear();
  prp.Text = u"xy";
  prp.parr = parr;
  // With wText empty the characters come from Text. pa is still set, yet "x" at 7 gets 12 from
  // parr[1] and "y" at 8 gets 24 from parr[2].
  editor.FastFillParagraph(p, prp);
  EXPECT_EQ(Narrow(p->WideText()), "wideabcxy");
  EXPECT_FLOAT_EQ(SizeAt(p, 7), 12);
  EXPECT_FLOAT_EQ(SizeAt(p, 8), 24);
}

// The arrays know their length, and running out raises ERangeError in the middle of the text.
// Nothing is rolled back. With two entries pa serves "a" and "b"; parr starts at entry 1, so its
// second character already asks for entry 2 and just "a" is kept.
TEST_F(RichFast, ShortAttributeArraysRaiseAfterTheCharactersBefore) {
  const TAttr two[] = {AttrOfFont(0, 10), AttrOfFont(0, 20)};
  struct Case {
    const char* name;
    bool parr;
    bool input;  // FastInputText instead of FastFillParagraph
    const char* kept;
  };
  for (const Case& c : {Case{"pa", false, false, "ab"}, Case{"parr", true, false, "a"},
                        Case{"input pa", false, true, "ab"}}) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty paragraph again, since the text kept by the previous one would
    // stand in front.
    Open({""});
    TParagraph* p = Par(0);
    At(p, 0);
    TParProps prp;
    prp.wText = u"abcd";
    if (c.parr) {
      prp.parr = two;
    } else {
      prp.pa = two;
    }
    if (c.input) {
      EXPECT_THROW(editor.FastInputText(prp), ERangeError);
    } else {
      EXPECT_THROW(editor.FastFillParagraph(p, prp), ERangeError);
    }
    EXPECT_EQ(Narrow(p->WideText()), c.kept);
  }
}

TEST_F(RichFast, InputTextAppendsAndClearsAPageBreak) {
  Open({"one", "two"});
  TParagraph* p = Par(1);
  p->prop.Include(paprNewPage);
  At(p, 1);
  TParProps prp;
  prp.Text = u"!";
  prp.Indentfirst = 200;
  // The cursor is at offset 1, yet the text goes to the end of the paragraph: "two!" and not
  // "t!wo". The record's paragraph properties are applied to the cursor paragraph as well.
  editor.FastInputText(prp);
  EXPECT_EQ(Narrow(p->WideText()), "two!");
  EXPECT_EQ(p->AGetDef(ZqAT_IndentFirst, -1), 200);
  EXPECT_FALSE(p->prop.Contains(paprNewPage));
  // pa wins over the record's one attribute; parr is not read here.
  const TAttr pa[] = {AttrOfFont(0, 18)};
  const TAttr parr[] = {AttrOfFont(0, 40), AttrOfFont(0, 40)};
  prp.Text = u"?";
  prp.pa = pa;
  prp.parr = parr;
  // The order differs from FastFillParagraph, where parr wins. Here the "?" at position 4 gets 18
  // from pa[0]; had parr been read, it would be 40.
  editor.FastInputText(prp);
  EXPECT_EQ(Narrow(p->WideText()), "two!?");
  EXPECT_FLOAT_EQ(SizeAt(p, 4), 18);
}

// ========================================================== paragraphs

TEST_F(RichFast, AddTextBuildsParagraphsAfterTheCursor) {
  OpenEmpty();
  for (const char16_t* t : {u"first", u"second", u"third"}) {
    TParProps prp;
    prp.wText = t;
    prp.Spaceafter = 120;
    editor.FastAddText(prp);
  }
  // The empty text's paragraph takes the first text.
  ASSERT_EQ(TopCount(), 3);
  EXPECT_EQ(Narrow(Par(0)->WideText()), "first");
  EXPECT_EQ(Narrow(Par(2)->WideText()), "third");
  EXPECT_EQ(Par(2)->AGetDef(ZqAT_SpaceAfter, -1), 120);
  // The cursor moves to the paragraph just made. This is what keeps the texts of successive calls
  // in order.
  EXPECT_EQ(cursor->active_paragraph, Par(2));
  // In the middle: the new one goes right behind the cursor paragraph.
  At(Par(0), 2);
  editor.FastAddText(Cell(u"inserted"));
  EXPECT_EQ(Narrow(Par(1)->WideText()), "inserted");
  EXPECT_EQ(Narrow(Par(2)->WideText()), "second");
}

TEST_F(RichFast, InputParagraphInACellAddsACellBehindIt) {
  OpenEmpty();
  const TParProps cells[] = {Cell(u"a"), Cell(u"b")};
  editor.FastAddTable(2, cells);
  TParagraph* row = editor.TableRow();
  ASSERT_NE(row, nullptr);
  // The cursor goes back to the first cell, so that a cell added behind it lands between "a" and
  // "b" and can be told from one added at the end of the row.
  At(row->ChildPar(), 0);
  // Within a cell the new paragraph is a sibling of that cell and is marked as a table cell
  // itself, so the row grows from two cells to three.
  TParagraph* made = editor.FastInputParagraph();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->prop.Contains(paprIsTable));
  EXPECT_EQ(made->ParentPar(), row);
  EXPECT_EQ(CellTexts(row), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(cursor->active_paragraph, made);
}

TEST_F(RichFast, AppendChildDeleteAndMove) {
  Open({"one", "two", "three"});
  At(Par(0), 0);
  // Appending goes to the end of the body, although the cursor stands in the first paragraph.
  TParagraph* appended = editor.FastAppendParagraph();
  EXPECT_EQ(appended, Par(3));
  EXPECT_EQ(cursor->active_paragraph, appended);

  // A child: the paragraph is split at the cursor first.
  At(Par(1), 1);
  // "two" is split at offset 1 into "t" and "wo", and the child hangs under "t". The top level is
  // now one, t, wo, three and the appended paragraph, which is why "three" is Par(3) below.
  TParagraph* child = editor.InputParagraphChild();
  EXPECT_EQ(child->ParentPar(), Par(1));
  EXPECT_EQ(Narrow(Par(1)->WideText()), "t");
  EXPECT_EQ(Narrow(Par(2)->WideText()), "wo");

  // Moving: not onto itself; before and behind another.
  At(Par(0), 0);
  TParagraph* one = Par(0);
  // The cursor's own paragraph and null are refused with false.
  EXPECT_FALSE(editor.FastMoveParagraph(one, true));
  EXPECT_FALSE(editor.FastMoveParagraph(nullptr, true));
  TParagraph* three = Par(3);
  EXPECT_TRUE(editor.FastMoveParagraph(three, true));
  EXPECT_EQ(three->NextPar(), one);
  EXPECT_EQ(cursor->active_paragraph, one);
  EXPECT_TRUE(editor.FastMoveParagraph(Par(0), false));
  EXPECT_EQ(Par(0), one);

  // Deleting: the cursor goes to what follows.
  TParagraph* after = one->NextPar();
  EXPECT_TRUE(editor.FastDeleteParagraph());
  EXPECT_EQ(cursor->active_paragraph, after);
  EXPECT_EQ(Par(0), after);
}

// The first argument switches the break and the second asks for paprCanRemoveInAppend. The request
// has no effect on the first paragraph of the body. Taking the break away leaves
// paprCanRemoveInAppend set, so that flag alone does not show that a break is there.
TEST_F(RichFast, PageBreakOnlyWhereAParagraphStandsBefore) {
  Open({"one", "two"});
  At(Par(0), 0);
  editor.FastSetPageBreak(true, false);
  EXPECT_FALSE(Par(0)->prop.Contains(paprNewPage));
  At(Par(1), 0);
  editor.FastSetPageBreak(true, true);
  EXPECT_TRUE(Par(1)->prop.Contains(paprNewPage));
  EXPECT_TRUE(Par(1)->prop.Contains(paprCanRemoveInAppend));
  editor.FastSetPageBreak(false, false);
  EXPECT_FALSE(Par(1)->prop.Contains(paprNewPage));
  EXPECT_TRUE(Par(1)->prop.Contains(paprCanRemoveInAppend));
}

TEST_F(RichFast, DeleteLineOfOneLineJoinsTheFollowingParagraph) {
  Open({"short", "next"});
  At(Par(0), 2);
  ASSERT_EQ(Par(0)->LineCount(), 1);
  // False does not mean that nothing happened. The text of the only line is gone, and the next
  // paragraph has moved up into this one.
  EXPECT_FALSE(editor.FastDeleteLine());
  EXPECT_EQ(Narrow(Par(0)->WideText()), "next");
  EXPECT_EQ(TopCount(), 1);
}

TEST_F(RichFast, DeleteLineRemovesTheCursorsLineOfSeveral) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  Open({words, "next"}, "", 300);
  TParagraph* p = Par(0);
  ASSERT_GT(p->LineCount(), 2);
  // Offset and length are read before the deletion, since the layout no longer describes the old
  // line afterwards.
  const int32_t start = p->LineOffset(1);
  const int32_t len = p->LineLength(1);
  const UnicodeString expected = p->WideText().substr(0, static_cast<size_t>(start)) +
                                 p->WideText().substr(static_cast<size_t>(start + len));
  At(p, start + 1);
  EXPECT_TRUE(editor.FastDeleteLine());
  EXPECT_EQ(Narrow(p->WideText()), Narrow(expected));
  EXPECT_EQ(Narrow(Par(1)->WideText()), "next");
}

// =============================================================== tables

TEST_F(RichFast, TableCellWidths) {
  // A width of -1 means that the cell has no percentage.
  struct Case {
    const char* name;
    std::vector<TParProps> cells;
    int col;
    std::vector<int32_t> widths;
  };
  TParProps plain = Cell(u"x");
  TParProps full = plain, half = plain, pc = plain, tw = plain;
  full.CWidth = 255;
  half.CWidth = 128;
  pc.Width_PC = 2500;
  pc.CWidth = 255;  // Width_PC comes first
  tw.Width_TW = 1440;
  tw.CWidth = 255;  // and Width_TW second
  // Percentages are stored in hundredths, so 10000 is the full width. Without widths three columns
  // share it: 10000 / 3 gives 3333 each, and the remainder is not spread. A CWidth of 128 gives
  // 128 * 10000 / 255 = 5019.6, rounded to 5020. The sum of a row is not brought back to 10000.
  const std::vector<Case> cases = {
      {"no widths", {plain, plain, plain}, 3, {3333, 3333, 3333}},
      {"scale of 255", {full, half}, 2, {10000, 5020}},
      {"percent and twips", {pc, tw}, 2, {2500, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh body for each case, because another FastAddTable with the cursor in a table adds a
    // row to it.
    OpenEmpty();
    editor.FastAddTable(c.col, std::span<const TParProps>(c.cells));
    TParagraph* row = editor.TableRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(WidthsPC(row), c.widths);
    if (c.widths.back() == -1) {
      EXPECT_EQ(row->ChildPar()->NextPar()->AGetDef(ZqAT_COLWIDTH, -1), 1440);
    }
  }
}

TEST_F(RichFast, TableRecordsOneForAllOrNone) {
  OpenEmpty();
  TParProps one = Cell(u"same");
  one.Shading = 20;
  // A span of exactly one record serves all columns, text and properties alike. The cursor ends in
  // the last cell of the row.
  editor.FastAddTable(3, std::span<const TParProps>(&one, 1), false);
  TParagraph* table = editor.Table();
  ASSERT_NE(table, nullptr);
  TParagraph* row = table->ChildPar();
  EXPECT_EQ(CellTexts(row), (std::vector<std::string>{"same", "same", "same"}));
  EXPECT_EQ(row->ChildPar()->NextPar()->NextPar()->AGetDef(ZqAT_ShadingValue, -1), 20);
  EXPECT_EQ(cursor->active_paragraph, row->ChildPar()->NextPar()->NextPar());

  // The next row goes into the same table; without records the cells stay
  // empty and get no width, in both forms.
  editor.FastAddTable(3, {}, false);
  editor.FastAddTable(2, {});
  ASSERT_EQ(table->RowCount(), 3);
  EXPECT_EQ(WidthsPC(table->get_Rows(1)), (std::vector<int32_t>{-1, -1, -1}));
  EXPECT_EQ(CellTexts(table->get_Rows(2)), (std::vector<std::string>{"", ""}));

  // No columns: nothing.
  editor.FastAddTable(0, std::span<const TParProps>(&one, 1));
  editor.FastAddTable(-2, std::span<const TParProps>(&one, 1), true);
  EXPECT_EQ(table->RowCount(), 3);
}

// Repeating a record is reserved for spans of one. Two records for three columns fill two cells
// and raise at the third. The row is still closed and remains in the document with two cells.
TEST_F(RichFast, ShortRecordSpanRaisesAfterTheCellsBeforeAndFinishesTheRow) {
  OpenEmpty();
  const TParProps two[] = {Cell(u"a"), Cell(u"b")};
  EXPECT_THROW(editor.FastAddTable(3, two), ERangeError);
  TParagraph* table = block->FirstPar();
  ASSERT_EQ(table->ParagraphType(), zqIsTable);
  ASSERT_EQ(table->RowCount(), 1);
  EXPECT_EQ(CellTexts(table->ChildPar()), (std::vector<std::string>{"a", "b"}));
}

TEST_F(RichFast, NamedTablesAndReplacingTheCursorParagraph) {
  Open({"before", "after"});
  At(Par(0), 0);
  // The name waits until FastAddTable creates the table, which uses it up. The second row
  // therefore joins the same table.
  editor.BeginTable(u"Prices", 0, 0, 0);
  const TParProps cells[] = {Cell(u"p")};
  editor.FastAddTable(1, cells);
  // Behind the cursor paragraph, since text follows it.
  TParagraph* table = Par(1);
  ASSERT_EQ(table->ParagraphType(), zqIsTable);
  EXPECT_EQ(Narrow(table->Name()), "Prices");
  EXPECT_FALSE(editor.FBeginTableNamePending);
  editor.FastAddTable(1, cells);
  EXPECT_EQ(table->RowCount(), 2);
  editor.EndTable();

  // ReplaceCurrentPar turns the paragraph into a table ...
  At(Par(2), 0);
  // One record for two columns, so both cells hold "p". The paragraph "after" gives way to the
  // table.
  editor.FastAddTable(2, cells, true);
  TParagraph* replaced = Par(2);
  ASSERT_EQ(replaced->ParagraphType(), zqIsTable);
  EXPECT_EQ(CellTexts(replaced->ChildPar()), (std::vector<std::string>{"p", "p"}));
  // ... and from within one of its cells adds a row to it, instead of
  // turning the cell into a table.
  editor.FastAddTable(2, cells, true);
  EXPECT_EQ(replaced->RowCount(), 2);
  EXPECT_EQ(TopCount(), 3);
}

// ====================================================== document-wide

TEST_F(RichFast, DeleteMarkedCharInEveryBlockOrTheCursorsOnly) {
  const std::string head = "{\\header \\pard head\\par}";
  for (bool all : {true, false}) {
    SCOPED_TRACE(all);
    Open({"body"}, head);
    TZqRTFDataBlock* header = HeaderBlock();
    ASSERT_NE(header, nullptr);
    TParagraph* h = header->FirstPar();
    TParagraph* b = Par(0);
    // The mark is added with OR, so the attribute index in the low bits stays valid.
    h->CharAttr.Set(0, h->CharAttr[0] | (ZqCharFlagDeleteMark));
    b->CharAttr.Set(0, b->CharAttr[0] | (ZqCharFlagDeleteMark));
    b->CharAttr.Set(1, b->CharAttr[1] | (ZqCharFlagDeleteMark));
    // The cursor stands behind the last character. Two characters are deleted in front of it, so
    // offset 4 would lie outside the text of length 2 unless it is corrected.
    At(b, 4);
    EXPECT_TRUE(editor.DeleteMarkedChar(all, false));
    EXPECT_EQ(Narrow(b->WideText()), "dy");
    EXPECT_EQ(Narrow(h->WideText()), all ? "ead" : "head");
    EXPECT_LE(cursor->active_posinpar, b->CharCount);
    // Without "all" the header still holds its marked character, yet the result is false: only the
    // cursor's block was searched.
    EXPECT_FALSE(editor.DeleteMarkedChar(all, false));
  }
}

TEST_F(RichFast, DeleteMarkedCharRemovesParagraphsLeftEmpty) {
  Open({"keep", "xx", "end"});
  for (int i = 0; i < 2; ++i)
    Par(1)->CharAttr.Set(static_cast<size_t>(i),
                         Par(1)->CharAttr[static_cast<size_t>(i)] | (ZqCharFlagDeleteMark));
  Par(2)->CharAttr.Set(0, Par(2)->CharAttr[0] | (ZqCharFlagDeleteMark));
  At(Par(0), 0);
  // The second argument asks for the removal of emptied paragraphs. "xx" loses both characters and
  // goes, while "end" loses one and stays as "nd".
  EXPECT_TRUE(editor.DeleteMarkedChar(false, true));
  ASSERT_EQ(TopCount(), 2);
  EXPECT_EQ(Narrow(Par(0)->WideText()), "keep");
  EXPECT_EQ(Narrow(Par(1)->WideText()), "nd");
}

TEST_F(RichFast, SpanStylesApplyInEveryBlock) {
  Open({"body "}, "{\\header \\pard head \\par}");
  TZqRTFDataBlock* header = HeaderBlock();
  ASSERT_NE(header, nullptr);
  // "body " and "head " both have five characters, so in either block position 6 lies in "big" and
  // position 0 lies outside the span.
  for (TParagraph* p : {Par(0), header->FirstPar()}) {
    TZqTextObj* span = p->AppendNewObjectPair(zqobjSPANStyle, u"big", 0);
    span->MakeStyle(true);
    // The size in a style is given in hundredths of a point: 2000 is read back as 20.
    span->Style()->ASet(ZqAT_CharFontSize, 2000);
  }
  // The call finishes its own deletions, so the search for marked characters that follows has
  // nothing left to delete.
  editor.ApplySPANStyles(true, false);
  // The span objects are gone; their text has the span's size.
  EXPECT_FALSE(editor.DeleteMarkedChar(true, false));
  for (TParagraph* p : {Par(0), header->FirstPar()}) {
    SCOPED_TRACE(Narrow(p->WideText()));
    ASSERT_EQ(p->CharCount, 8);
    EXPECT_FLOAT_EQ(SizeAt(p, 6), 20);
    EXPECT_NE(SizeAt(p, 0), 20);
  }
}

TEST_F(RichFast, SetCharacterSetColoursTheRangeRed) {
  Open({"Hello World", "ABC def"}, "{\\header \\pard Head\\par}");
  TParagraph* p = Par(0);
  // The "e" is outside the range of capitals and must keep its whole entry, index and flags.
  const uint32_t before = p->CharAttr[1];
  p->CharAttr.Set(0, p->CharAttr[0] | (0x40000000u));  // a flag bit stays
  // Capitals in body and header: H, W, A, B, C, H.
  EXPECT_EQ(editor.SetCharacterSet(65, 90, u"", 0), 6);
  // For a character in the range just the low 24 bits change, as they get the index of the new
  // attributes. The flag byte is carried over.
  EXPECT_EQ(p->CharAttr[1], before);
  EXPECT_EQ(p->CharAttr[0] & 0xFF000000u, 0x40000000u);
  TZqStoredCharAttrInterface a(editor.RTFData());
  a.SetCharAttr(p->CharAttr[0] & 0xFFFFFF);
  TColor color = clNone;
  ASSERT_TRUE(a.GetColor(color));
  EXPECT_EQ(color, clRed);
  UnicodeString font;
  ASSERT_TRUE(a.GetFontName(font));
  EXPECT_EQ(Narrow(font), "Arial");
  // A charset for characters of two different records ("f" has its own
  // size), then a font name.
  Par(1)->CharAttr.Set(6, editor.FastGetCharAttrFromOldAttr(AttrOfFont(0, 20)));
  // d to f: "e", "d", "def" and the header's "e", "d".
  EXPECT_EQ(editor.SetCharacterSet('d', 'f', u"", 77), 7);
  for (int pos : {4, 6}) {
    SCOPED_TRACE(pos);
    a.SetCharAttr(Par(1)->CharAttr[static_cast<size_t>(pos)] & 0xFFFFFF);
    int32_t charset = 0;
    ASSERT_TRUE(a.GetFontCharset(charset));
    EXPECT_EQ(charset, 77);
  }
  EXPECT_FLOAT_EQ(SizeAt(Par(1), 6), 20);
  // Both ends of the range belong to it, so 'f' to 'f' finds the one "f" in the document.
  EXPECT_EQ(editor.SetCharacterSet('f', 'f', u"Courier New", 77), 1);
  a.SetCharAttr(Par(1)->CharAttr[6] & 0xFFFFFF);
  ASSERT_TRUE(a.GetFontName(font));
  EXPECT_EQ(Narrow(font), "Courier New");
}

TEST_F(RichFast, TabPositionsAndCopiedPageLayout) {
  Open({"tabs"});
  At(Par(0), 0);
  EXPECT_TRUE(editor.SetTabPos(1440, tkDecimal, false, tkDots, 0));
  EXPECT_EQ(Par(0)->TabstopCount(), 1);
  // With the third argument true the tab stop is removed. The position alone identifies it: kind
  // and fill differ from those it was set with.
  EXPECT_TRUE(editor.SetTabPos(1440, tkLeft, true, tkNoFill, 0));
  EXPECT_EQ(Par(0)->TabstopCount(), 0);

  TZqCustomRichText other{nullptr};
  other.Header()->SetPageWidth(9999);
  editor.FastCopyProperties(&other);
  EXPECT_EQ(editor.Header()->PageWidth(), 9999);
  // The parameter accepts the base editor class, and the actual type is checked at run time. A
  // plain editor and null both raise EInvalidCast.
  TZqCustomRtfEdit plain{nullptr};
  EXPECT_THROW(editor.FastCopyProperties(&plain), EInvalidCast);
  EXPECT_THROW(editor.FastCopyProperties(nullptr), EInvalidCast);
}

}  // namespace rich_fast
