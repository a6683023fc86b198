// Building documents from code: typed strings and paragraphs, copies of
// other editors' text, sections, clearing, headers and footers, the batch
// lock, automatic capitals, the lookups and the style helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace editor_building {

// A table of one row per entry, each row with the given cell texts.
std::string Table(const std::vector<std::vector<std::string>>& rows) {
  std::string body;
  for (const auto& row : rows) {
    body += "\\trowd";
    // In RTF, \cellx gives the right edge of a cell, so the values must grow along the row. The
    // entry {"x", "y"} yields \trowd\cellx2000\cellx4000, then one \pard\intbl text\cell per cell
    // and a closing \row. The blank after \intbl ends that control word, so a cell text starting
    // with a letter is not read as part of it.
    for (size_t c = 0; c < row.size(); ++c) body += "\\cellx" + std::to_string(2000 * (c + 1));
    body += "\n";
    for (const auto& cell : row) body += "\\pard\\intbl " + cell + "\\cell";
    body += "\\row\n";
  }
  return body;
}

// An editor over its own document, shown so that the engine can measure.
class TBuildEditor : public TLoggedEditor {
public:
  TBuildEditor() { ShowAndSettle(600, 400); }
  // Replaces the whole document. The qualified Clear is the editor's own; a plain Clear() on this
  // class leaves the text alone, as the tests that call it before Count() rely on. The return type
  // has to be void because ASSERT_TRUE returns from the function, and a failure here ends only
  // Load, not the test that called it.
  void Load(const std::string& rtf) {
    TZqCustomRtfEdit::Clear();
    ASSERT_TRUE(LoadRTF(*this, rtf));
    ASSERT_TRUE(CheckHasBody());
    Pump();
  }
  TZqRTFDataBlock* Body() { return Memo()->Body(); }
  // Walks only the top-level siblings, so a table is one entry and its rows and cells are reached
  // through ChildPar(). The list is built anew on each call: after an insertion the indices shift,
  // and pointers taken before another Load must not be used.
  std::vector<TParagraph*> Pars() {
    std::vector<TParagraph*> pars;
    for (TParagraph* par = Body()->_FFirstPar(); par != nullptr; par = par->NextPar()) {
      pars.push_back(par);
    }
    return pars;
  }
  // The top-level paragraphs' texts (tables as "<table>").
  std::vector<std::u16string> Texts() {
    std::vector<std::u16string> texts;
    for (TParagraph* par : Pars()) {
      texts.push_back(par->ParagraphType() == zqIsTable ? u"<table>" : par->WideText());
    }
    return texts;
  }
  // Any selection goes first. The two fields are then written directly, so the cursor stands
  // exactly at par and pos wherever MoveTo left it, even when par is a table row. Nothing checks
  // pos against the length of the paragraph.
  void At(TParagraph* par, int pos) {
    TextCursor()->HideSelection();
    TextCursor()->MoveTo(par, pos, false);
    TextCursor()->active_paragraph = par;
    TextCursor()->active_posinpar = pos;
  }
};

class EditorBuilding : public ::testing::Test {
protected:
  // GoogleTest builds a fresh fixture for each test, so a read-only flag or edit option set in one
  // test does not reach the next.
  TBuildEditor editor;
};

using Texts = std::vector<std::u16string>;

// ------------------------------------------------------------ typing

TEST_F(EditorBuilding, InputStringWTypesControlsAndInsertsTheRunsBetween) {
  // The whole list of texts is compared, so a stray empty paragraph fails a case as well. For
  // "a\r\nb" the CR ends the first paragraph and the LF right behind it is swallowed, giving a and
  // b; in "abx\bc" the backspace removes the x before c is inserted.
  struct Case {
    const char* name;
    std::u16string input;
    Texts expected;
  } cases[] = {
      {"CR LF is one paragraph end", u"a\r\nb", {u"a", u"b"}},
      {"a lone LF is text", u"a\nb", {u"a\nb"}},
      {"a tab is typed, the trailing c inserted", u"ab\tc", {u"ab\tc"}},
      {"backspace takes the character before", u"abx\bc", {u"abc"}},
      {"two paragraph ends", u"a\r\rb", {u"a", u"", u"b"}},
      {"no control character", u"plain text", {u"plain text"}},
  };
  for (const Case& c : cases) {
    editor.Load(Paragraphs({""}));
    editor.InputStringW(c.input);
    EXPECT_EQ(editor.Texts(), c.expected) << c.name;
  }
  // The 8-bit and number forms end in the same place.
  editor.Load(Paragraphs({""}));
  // The second call continues at the cursor the first one left, so the two pieces join to one
  // paragraph, "n=-42".
  editor.InputString("n=");
  editor.InputStringInt(-42);
  EXPECT_EQ(editor.Texts(), (Texts{u"n=-42"}));
}

TEST_F(EditorBuilding, InputParagraphPutsAnEmptyParagraphAtTheCursor) {
  // cursorPar is the index of the paragraph that is returned and that holds the cursor, which is
  // the last of the new ones. With "abcd", position 2 and a count of 2, the text becomes ab, two
  // empty paragraphs and cd, and the index is 2. At either end of the text nothing is split off,
  // so only the one empty paragraph is added.
  struct Case {
    const char* name;
    int pos, count;
    Texts expected;
    int cursorPar;
  } cases[] = {
      {"between the second and third letter", 2, 1, {u"ab", u"", u"cd"}, 1},
      {"at the end", 4, 1, {u"abcd", u""}, 1},
      {"at the start", 0, 1, {u"", u"abcd"}, 0},
      {"two in the middle", 2, 2, {u"ab", u"", u"", u"cd"}, 2},
  };
  for (const Case& c : cases) {
    editor.Load(Paragraphs({"abcd"}));
    editor.At(editor.Pars()[0], c.pos);
    TParagraph* made = editor.InputParagraph(c.count);
    EXPECT_EQ(editor.Texts(), c.expected) << c.name;
    ASSERT_NE(made, nullptr) << c.name;
    EXPECT_EQ(made, editor.Pars()[c.cursorPar]) << c.name;
    EXPECT_EQ(editor.TextCursor()->active_paragraph, made) << c.name;
    EXPECT_EQ(editor.TextCursor()->active_posinpar, 0) << c.name;
  }
  // A count of 0 makes nothing: the result is null and the text is not split.
  editor.Load(Paragraphs({"abcd"}));
  EXPECT_EQ(editor.InputParagraph(0), nullptr);
  EXPECT_EQ(editor.Texts(), (Texts{u"abcd"}));
}

TEST_F(EditorBuilding, InputParagraphOnATableGoesBehindTheTable) {
  editor.Load(Document(Table({{"x", "y"}}) + "\\pard end\n"));
  ASSERT_EQ(editor.Texts(), (Texts{u"<table>", u"end"}));
  // The cursor is put on the row inside the table, yet the new paragraph is expected as a sibling
  // of the table, at top-level index 1 and before "end", not as a child of the row.
  TParagraph* table = editor.Pars()[0];
  editor.At(table->ChildPar(), 0);  // the row
  TParagraph* made = editor.InputParagraph(1);
  EXPECT_EQ(editor.Texts(), (Texts{u"<table>", u"", u"end"}));
  EXPECT_EQ(made, editor.Pars()[1]);
}

TEST_F(EditorBuilding, InputNewObjectGoesInAtTheCursorAndTheCursorFollowsInInsertMode) {
  for (bool inserting : {true, false}) {
    editor.Load(Paragraphs({"ab"}));
    editor.At(editor.Pars()[0], 1);
    editor.TextCursor()->FInserting = inserting;
    TZqTextObj* obj = editor.InputNewObject(zqobjBookmark, true, false, 0);
    ASSERT_NE(obj, nullptr);
    TParagraph* par = editor.Pars()[0];
    // An object takes up places in the character count. "ab" has 2, so a larger count shows that
    // something went in, and the leading "a" shows that it went in behind position 1.
    EXPECT_GT(par->CharCount, 2);
    EXPECT_EQ(par->WideText().substr(0, 1), u"a");
    // In insert mode the cursor steps over the object, from 1 to 2. With FInserting off it stays
    // at 1, in front of the object.
    EXPECT_EQ(editor.TextCursor()->active_posinpar, inserting ? 2 : 1) << inserting;
    editor.TextCursor()->FInserting = true;
  }
}

TEST_F(EditorBuilding, InputObjectPlacesAnEmbeddedObjectUnlessTheTextMayNotChange) {
  editor.Load(Paragraphs({"ab"}));
  editor.At(editor.Pars()[0], 1);
  // The placed object counts as one character, so "ab" grows from 2 to 3. The caller hands the
  // object over and does not delete it, whether it is placed or refused.
  TZqTextObj* placed = editor.InputObject(new TZqObject(editor.RTFData()));
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(editor.Pars()[0]->CharCount, 3);
  // A refused object goes (the sanitizer sees no leak).
  editor.SetReadonly(true);
  EXPECT_EQ(editor.InputObject(new TZqObject(editor.RTFData())), nullptr);
  EXPECT_EQ(editor.Pars()[0]->CharCount, 3);
  editor.SetReadonly(false);
  // The editor is writable again here, so the null result comes from the null argument and not
  // from the read-only flag.
  EXPECT_EQ(editor.InputObject(nullptr), nullptr);
}

// ----------------------------------------------------------- appending

class EditorAppending : public EditorBuilding {
protected:
  // The text is copied from this editor into the inherited one. Each has its own document, which
  // lets the tests check that appending leaves the source as it was.
  TBuildEditor source;
};

TEST_F(EditorAppending, AnEmptyEditorGetsNoPageBreakBeforeTheFirstCopy) {
  editor.Load(Paragraphs({""}));
  source.Load(Paragraphs({"one", "two"}));
  // The single empty paragraph of the target does not survive the append: the result is one and
  // two, without an empty text in front. The call returns null because no new section was asked
  // for.
  EXPECT_EQ(editor.FastAppendText(&source, false, {zqCreateNewPage}), nullptr);
  EXPECT_EQ(editor.Texts(), (Texts{u"one", u"two"}));
  EXPECT_FALSE(editor.Pars()[0]->prop.Contains(paprNewPage));
  // Into a text that has paragraphs, the first copy starts a page.
  editor.FastAppendText(&source, false, {zqCreateNewPage});
  // Two paragraphs were there and two are added, so index 2 is the first copy, the only new one to
  // carry the page break, and index 3 the second.
  ASSERT_EQ(editor.Pars().size(), 4u);
  EXPECT_TRUE(editor.Pars()[2]->prop.Contains(paprNewPage));
  EXPECT_FALSE(editor.Pars()[3]->prop.Contains(paprNewPage));
  // The cursor ends at the end of the text.
  EXPECT_EQ(editor.TextCursor()->active_paragraph, editor.Pars()[3]);
  // Position 3 is behind the last letter of "two".
  EXPECT_EQ(editor.TextCursor()->active_posinpar, 3);
}

TEST_F(EditorAppending, AsNewSectionNumbersTheFirstCopyWithTheNewSection) {
  editor.Load(Paragraphs({""}));
  source.Load(Paragraphs({"one"}));
  // The first paragraph of the text belongs to the main section.
  EXPECT_EQ(editor.FastAppendText(&source, true), editor.RTFData()->GetSectionProps(0));
  // The text now has a paragraph, so this second append makes a section of its own with an id
  // above 0. The copied paragraph must carry both the section mark and the same id, since the id
  // is what ties it to the section's properties.
  TZqRTFSectionProps* section = editor.FastAppendText(&source, true);
  ASSERT_NE(section, nullptr);
  EXPECT_NE(section, editor.RTFData()->GetSectionProps(0));
  ASSERT_EQ(editor.Pars().size(), 2u);
  TParagraph* first = editor.Pars()[1];
  EXPECT_TRUE(first->prop.Contains(paprNewSection));
  EXPECT_EQ(first->SectionID, section->SectionID());
  EXPECT_GT(section->SectionID(), 0);
}

TEST_F(EditorAppending, ReusedLastParagraphsLeaveNoEmptyParagraphBetweenAppends) {
  editor.Load(Paragraphs({"start"}));
  TBuildEditor second;
  // The source ends in an empty paragraph. With the mode set in both appends, that paragraph is
  // gone once "b" arrives, giving start, a, b; with an empty mode the same calls give start, a, an
  // empty text and b.
  source.Load(Paragraphs({"a", ""}));
  second.Load(Paragraphs({"b"}));
  editor.FastAppendText(&source, false, {zqReuseLastPar});
  editor.FastAppendText(&second, false, {zqReuseLastPar});
  EXPECT_EQ(editor.Texts(), (Texts{u"start", u"a", u"b"}));
  // The source keeps its paragraphs as they were.
  EXPECT_FALSE(source.Pars()[1]->prop.Contains(paprCanRemoveInAppend));
  // Without the mode the empty paragraph stays.
  editor.Load(Paragraphs({"start"}));
  editor.FastAppendText(&source, false, {});
  editor.FastAppendText(&second, false, {});
  EXPECT_EQ(editor.Texts(), (Texts{u"start", u"a", u"", u"b"}));
}

TEST_F(EditorAppending, ALeadingTableJoinsTheTableAtTheEnd) {
  // rows is the row count after the append: one row here plus two from the source makes 3. The
  // empty paragraph behind the table in the second case does not keep the tables apart.
  struct Case {
    const char* name;
    std::string here;
    size_t rows;
  } cases[] = {
      {"the table is last", Document(Table({{"1", "2"}})), 3},
      {"an empty paragraph follows the table", Document(Table({{"1", "2"}}) + "\\pard\\par\n"), 3},
  };
  for (const Case& c : cases) {
    editor.Load(c.here);
    source.Load(Document(Table({{"3", "4"}, {"5", "6"}}) + "\\pard after\n"));
    EXPECT_EQ(editor.FastAppendText(&source, false, {zqCombineTableIfPossible}), nullptr)
        << c.name;
    TParagraph* table = editor.Pars()[0];
    ASSERT_EQ(table->ParagraphType(), zqIsTable) << c.name;
    EXPECT_EQ(static_cast<size_t>(table->ChildrenCount()), c.rows) << c.name;
    // The path goes from the table to its first row, on to the second row and into that row's
    // first cell. Finding "3" there shows that the source's rows come behind the existing row and
    // in their own order.
    EXPECT_EQ(table->ChildPar()->NextPar()->ChildPar()->WideText(), u"3") << c.name;
  }
  // A text that does not end in a table gets the source's table as it is.
  editor.Load(Paragraphs({"text"}));
  editor.FastAppendText(&source, false, {zqCombineTableIfPossible});
  EXPECT_EQ(editor.Texts(), (Texts{u"text", u"<table>", u"after"}));
}

TEST_F(EditorAppending, AppendingToItselfIsRefused) {
  editor.Load(Paragraphs({"x"}));
  try {
    // The call must throw, otherwise FAIL() ends the test. The text is compared again after the
    // catch to show that the refusal left it unchanged. A null source is no error and just returns
    // null.
    editor.FastAppendText(&editor);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Cannot use FastAppendText with same Object!");
  }
  EXPECT_EQ(editor.Texts(), (Texts{u"x"}));
  EXPECT_EQ(editor.FastAppendText(nullptr), nullptr);
}

TEST_F(EditorAppending, ParagraphIdsAreSetOrSelected) {
  editor.Load(Paragraphs({"here"}));
  source.Load(Document(Table({{"c"}}) + "\\pard one\\par\\pard two\n"));
  // The id 7 and the protection reach the copied table, the cell inside it and the plain
  // paragraphs alike. The paragraph that was there before keeps no id, which AGetDef reports as
  // the given default, 0.
  editor.FastAppendTextParID(&source, 7, true);
  ASSERT_EQ(editor.Texts(), (Texts{u"here", u"<table>", u"one", u"two"}));
  TParagraph* cell = editor.Pars()[1]->ChildPar()->ChildPar();
  for (TParagraph* par : {editor.Pars()[1], cell, editor.Pars()[2], editor.Pars()[3]}) {
    EXPECT_EQ(par->AGetDef(ZqAT_ParID, 0), 7);
    EXPECT_EQ(par->AGetDef(ZqAT_ParProtected, 0), 1);
  }
  EXPECT_EQ(editor.Pars()[0]->AGetDef(ZqAT_ParID, 0), 0);

  // Only the paragraphs of the id come over; an unknown id brings nothing
  // and the cursor still goes to the end.
  source.Load(Paragraphs({"a", "b", "c"}));
  source.Pars()[0]->ASet(ZqAT_ParID, 3);
  source.Pars()[2]->ASet(ZqAT_ParID, 3);
  editor.Load(Paragraphs({"x", "y"}));
  // The cursor starts in the first paragraph on purpose. It can only be found behind "y", at
  // position 1 of the second paragraph, if the append moved it although nothing was copied.
  editor.At(editor.Pars()[0], 0);
  editor.FastAppendTextWithParID(&source, 99);
  EXPECT_EQ(editor.Texts(), (Texts{u"x", u"y"}));
  EXPECT_EQ(editor.TextCursor()->active_paragraph, editor.Pars()[1]);
  EXPECT_EQ(editor.TextCursor()->active_posinpar, 1);
  // Paragraphs 0 and 2 of the source have the id 3, so a and c come over in their order and b is
  // left out.
  editor.FastAppendTextWithParID(&source, 3);
  EXPECT_EQ(editor.Texts(), (Texts{u"x", u"y", u"a", u"c"}));
  // Unprotecting removes the mark.
  editor.FastAppendTextParID(&source, 4, false);
  // The attribute must be absent, not stored with the value 0, which is why this asks AHasAttrib
  // and not AGetDef.
  EXPECT_FALSE(editor.Pars().back()->AHasAttrib(ZqAT_ParProtected));
}

TEST_F(EditorAppending, TheActiveLineIsCopiedAndTheSourceMovesOn) {
  editor.Load(Paragraphs({"x"}));
  source.Load(Paragraphs({"one", "two"}));
  // The source's cursor stands inside "one", behind the first letter, but the whole paragraph is
  // copied and not just the part from the cursor on. Each call then moves the source's cursor one
  // paragraph further, so repeated calls walk through the text until the last paragraph.
  source.At(source.Pars()[0], 1);
  EXPECT_TRUE(editor.FastAppendActiveLine(&source));
  EXPECT_EQ(source.TextCursor()->active_paragraph, source.Pars()[1]);
  EXPECT_TRUE(editor.FastAppendActiveLine(&source));
  // The last paragraph stays the source's cursor paragraph.
  EXPECT_EQ(source.TextCursor()->active_paragraph, source.Pars()[1]);
  EXPECT_EQ(editor.Texts(), (Texts{u"x", u"one", u"two"}));
  EXPECT_FALSE(editor.FastAppendActiveLine(nullptr));
}

// ------------------------------------------------------------ sections

TEST_F(EditorBuilding, InputSectionStartsASectionAtTheCursorParagraph) {
  // newPage tells whether the paragraph that starts the section also gets a page break. The second
  // and third cases put an empty paragraph in front, the third without undo, and both must end
  // with the same texts.
  struct Case {
    const char* name;
    TZqInputSectionMode mode;
    Texts expected;
    bool newPage;
  } cases[] = {
      {"plain", {}, {u"one", u"two"}, false},
      {"a paragraph before the text", {zqCreateParAtStartOfText}, {u"", u"one", u"two"}, false},
      {"without undo, on a new page", {zqCreateParAtStartOfText, zqWithoutUNDO, zqStartNewPage},
       {u"", u"one", u"two"}, true},
  };
  for (const Case& c : cases) {
    editor.Load(Paragraphs({"one", "two"}));
    // The pointer is taken before the section is made and stays with the paragraph "one", even
    // where an empty paragraph is put in front and "one" moves to index 1. The section id and the
    // section mark are expected on "one" itself, not on the inserted paragraph.
    TParagraph* one = editor.Pars()[0];
    editor.At(one, 0);
    const TZqRTFSectionPropsSelect select{zqsec_Margins, zqsec_PageSize};
    TZqRTFSectionProps* section = editor.InputSection(select, c.mode);
    ASSERT_NE(section, nullptr) << c.name;
    EXPECT_EQ(editor.Texts(), c.expected) << c.name;
    EXPECT_TRUE(section->select() == select) << c.name;
    EXPECT_EQ(one->SectionID, section->SectionID()) << c.name;
    EXPECT_TRUE(one->prop.Contains(paprNewSection)) << c.name;
    EXPECT_EQ(one->prop.Contains(paprNewPage), c.newPage) << c.name;
    EXPECT_EQ(editor.ActiveSection(), section) << c.name;
  }
  // A paragraph in the middle gets no paragraph before it.
  editor.Load(Paragraphs({"one", "two"}));
  // zqCreateParAtStartOfText acts only at the start of the text, so from the second paragraph the
  // mode changes nothing and two texts remain.
  editor.At(editor.Pars()[1], 0);
  editor.InputSection({}, {zqCreateParAtStartOfText});
  EXPECT_EQ(editor.Texts(), (Texts{u"one", u"two"}));
  editor.ClearSections();
  EXPECT_EQ(editor.RTFData()->SectionPropertyCount(), 0);
  // A read-only editor gets no section.
  editor.SetReadonly(true);
  EXPECT_EQ(editor.InputSection({}, {}), nullptr);
  editor.SetReadonly(false);
}

// ------------------------------------------------------------ clearing

TEST(EditorClearing, KeepingStylesOfSharedPropertiesKeepsThemAndThePageSize) {
  // The shared properties are declared before the editors, so they are destroyed after them. Both
  // editors give up their data at the end of the test while the properties still exist.
  TZqRTFProps props(nullptr);
  TBuildEditor first, second;
  first.SetZqRTFPropsComponent(&props);
  second.SetZqRTFPropsComponent(&props);
  ASSERT_EQ(first.RTFData()->RTFProps(), second.RTFData()->RTFProps());
  ASSERT_GE(props.AttachedRTFDataCount(), 2);
  props.ParStyles()->AddStyle(u"Quote", ZqStyleUsedByAll);
  const int32_t quote = first.GetStyleNrForName(u"Quote");
  ASSERT_GT(quote, 0);
  first.CheckHasBody();
  first.InputStringW(u"text");
  first.RTFData()->Header().SetPageWidth(9000);

  // The second editor looks its styles up in the same properties, so clearing the first must not
  // drop or renumber the style for either. The body is empty afterwards and the cursor holds no
  // paragraph, so it cannot point at one that was cleared away.
  first.ClearEx(true, true, false);
  EXPECT_EQ(first.GetStyleNrForName(u"Quote"), quote);
  EXPECT_EQ(second.GetStyleNrForName(u"Quote"), quote);
  EXPECT_EQ(first.RTFData()->Header().PageWidth(), 9000);
  EXPECT_TRUE(first.Memo()->Body()->Empty());
  EXPECT_EQ(first.TextCursor()->active_paragraph, nullptr);

  // With all three arguments false the page width set above is lost as well, which shows that the
  // 9000 survived the first call because of its arguments.
  first.ClearEx(false, false, false);
  EXPECT_NE(first.RTFData()->Header().PageWidth(), 9000);
  first.RemoveRTFData();
  second.RemoveRTFData();
}

TEST(EditorClearing, KeepingStylesOfOwnPropertiesBringsThemBack) {
  TBuildEditor editor;
  editor.CheckHasBody();
  editor.ParStyles()->AddStyle(u"Quote", ZqStyleUsedByAll);
  editor.InputStringW(u"text");
  // These properties belong to this editor alone. Only a number above 0 is asked for, so the style
  // may come back under another number than before. The plain Clear that follows drops it, and the
  // lookup then gives 0, the answer for an unknown name.
  editor.ClearEx(true, false, false);
  EXPECT_GT(editor.GetStyleNrForName(u"Quote"), 0);
  editor.TZqCustomRtfEdit::Clear();
  EXPECT_EQ(editor.GetStyleNrForName(u"Quote"), 0);
}

TEST_F(EditorBuilding, ClearBodyKeepsHeadersAndFooters) {
  editor.Load(Paragraphs({"one", "two"}));
  TStringList lines;
  lines.Add(u"head");
  editor.AssignToHeader(&lines, zqraOnAllPages);
  // The text is laid out before it is cleared, so that there are finished pages which the later
  // Repaint could wrongly use. That Repaint has no expectation of its own; it has to get through
  // with an empty body.
  editor.ReformatAll(false, true);
  Pump();
  editor.ClearBody();
  // The laid-out pages of the former text are not painted from.
  editor.Repaint();
  Pump();
  EXPECT_TRUE(editor.Body()->Empty());
  TZqRTFDataBlock* header = editor.RTFData()->Get(zqIsHeader, zqraOnAllPages, UnicodeString());
  EXPECT_EQ(header->FirstPar()->WideText(), u"head");
  EXPECT_EQ(editor.Memo()->TopOffset(), 0);
}

TEST_F(EditorBuilding, HeadersAndFootersFromEditorsListsOrNothing) {
  editor.Load(Paragraphs({"body"}));
  TBuildEditor other;
  other.Load(Paragraphs({"from the other"}));
  editor.AssignToHeader(&other, zqraOnAllPages);
  editor.AssignToFooter(&other, zqraOnFirstPage);
  TZqRTFDataCollection* data = editor.RTFData();
  // Gives null where there is no text of that kind for that range, so the same lookup serves to
  // prove both presence and absence.
  auto find = [&](TZqPagePropertyKind kind, TZqPagePropertyRange range) {
    return data->FindSpecialTextRange(range, kind, 0, UnicodeString());
  };
  ASSERT_NE(find(zqIsHeader, zqraOnAllPages), nullptr);
  EXPECT_EQ(find(zqIsHeader, zqraOnAllPages)->FirstPar()->WideText(), u"from the other");
  ASSERT_NE(find(zqIsFooter, zqraOnFirstPage), nullptr);
  // Null removes just the header for this range; the footer for the first page must still be
  // found.
  editor.AssignToHeader(nullptr, zqraOnAllPages);
  EXPECT_EQ(find(zqIsHeader, zqraOnAllPages), nullptr);
  EXPECT_NE(find(zqIsFooter, zqraOnFirstPage), nullptr);
  TZqRTFProps props(nullptr);
  // The argument may be an editor, a string list or null. Other objects, such as these properties,
  // are refused with EConvertError.
  EXPECT_THROW(editor.AssignToFooter(&props, zqraOnAllPages), EConvertError);
  // An even-page header joins the first-page footer, so ClearHeaderFooter has to remove both kinds
  // from different ranges while the body stays.
  editor.AssignToHeader(&other, zqraOnEvenPages);
  editor.ClearHeaderFooter();
  EXPECT_EQ(find(zqIsFooter, zqraOnFirstPage), nullptr);
  EXPECT_EQ(find(zqIsHeader, zqraOnEvenPages), nullptr);
  EXPECT_EQ(editor.Texts(), (Texts{u"body"}));
}

// --------------------------------------------------------------- layout

// Counts the layouts it is asked for.
class TCountingFormatter : public TZqAbstractRTFDataBlockFormatter {
public:
  void Format(TZqRTFDataBlock*, int32_t, int32_t, TZqReformatOneParProps*) override { ++Calls; }
  int Calls = 0;
};

TEST_F(EditorBuilding, ReformatAllWaitsForTheEndOfTheBatch) {
  editor.Load(Paragraphs({"one"}));
  TCountingFormatter formatter;
  editor.ReformatAll(false, false, &formatter);
  // One ReformatAll may call Format more than once, so the number is recorded and not assumed.
  // Inside the batch it must stay at this value, which means that the formatter was not called at
  // all.
  const int once = formatter.Calls;
  ASSERT_GT(once, 0);
  editor.BeginUpdate();
  editor.ReformatAll(false, false, &formatter);
  EXPECT_EQ(formatter.Calls, once);
  // Empties the log, not the document, so that the count below needs an entry made after this
  // point, when the batch ends.
  editor.Clear();
  editor.EndUpdate();
  Pump();
  // The end of the batch asks for one layout.
  EXPECT_GE(editor.Count(1), 1);
}

// -------------------------------------------------- automatic capitals

TEST_F(EditorBuilding, TypedSentencesStartWithACapital) {
  // The blank typed behind a word triggers the capital. In "one. two " the first blank follows the
  // period, so "one" stays small; the second ends "two", which stands behind a period and one
  // blank and becomes "Two". A single letter or a digit before the period does not count as the
  // end of a sentence. At the start of the text one leading blank is allowed, two are not.
  struct Case {
    const char* name;
    std::u16string typed, expected;
  } cases[] = {
      // A word ended by a period is no word just ended by a blank.
      {"a second sentence", u"one. two ", u"one. Two "},
      {"after an exclamation", u"wow! yes ", u"wow! Yes "},
      {"an initial keeps the next word", u"J. smith ", u"J. smith "},
      {"a number keeps the next word", u"no 3. item ", u"No 3. item "},
      {"a word inside a sentence", u"one two ", u"One two "},
      {"one blank before the first word", u" word ", u" Word "},
      {"two blanks before the first word", u"  word ", u"  word "},
  };
  // Works on a local copy: Include and Exclude change nothing in the editor until SetEditOptions
  // hands the set back.
  TZqEditOptions options = editor.EditOptions();
  options.Include(zqAutoCaptitalize);
  editor.SetEditOptions(options);
  for (const Case& c : cases) {
    editor.Load(Paragraphs({""}));
    // One character at a time, as the keys would type them.
    for (char16_t ch : c.typed) editor.InputStringW(std::u16string(1, ch));
    EXPECT_EQ(editor.Texts(), Texts{c.expected}) << c.name;
  }
  // The same through the key handler.
  editor.Load(Paragraphs({""}));
  // Wrapping the literal in a string keeps its terminating zero out of the loop; over the bare
  // literal that zero would be sent as a key too. The flush comes before the text is read so that
  // keys still waiting are in it.
  for (char16_t ch : std::u16string(u"see. it ")) editor.KeyPress(ch);
  editor.FlushTypeAhead();
  EXPECT_EQ(editor.Texts(), Texts{u"see. It "});
  options.Exclude(zqAutoCaptitalize);
  editor.SetEditOptions(options);
  editor.Load(Paragraphs({""}));
  for (char16_t ch : std::u16string(u"one. two ")) editor.InputStringW(std::u16string(1, ch));
  EXPECT_EQ(editor.Texts(), Texts{u"one. two "});
}

TEST_F(EditorBuilding, CapitalsReadNothingBeforeTheParagraphStart) {
  TZqEditOptions options = editor.EditOptions();
  options.Include(zqAutoCaptitalize);
  editor.SetEditOptions(options);
  int told = 0;
  // The handler holds a reference to the local counter, while the editor belongs to the fixture
  // and outlives this function. It is therefore taken off again at the end of the test.
  editor.BeforeInitializePar = [&](TObject*, TZqRTFEngineBasis*, TZqRTFDataBlock*, TParagraph*) {
    ++told;
  };
  // pos is the place of the letter to capitalise, and the word must end right behind it. In "a b"
  // at 0 a blank follows the "a", so it becomes "A"; in "ab c" a "b" follows and nothing changes.
  // In ". y z" at 2 the period is the very first character, so there is no word before it that
  // could have ended a sentence.
  struct Case {
    const char* text;
    int pos;
    const char16_t* expected;
  } cases[] = {
      {"a b", 0, u"A b"},      // a one-letter word at the start
      {"ab c", 0, u"ab c"},    // no word ends at the cursor
      {". x", 0, u". x"},      // a delimiter at the cursor
      {". y z", 2, u". y z"},  // a sentence end at the start: nothing before it is read
      {" y z", 1, u" Y z"},    // one blank before the first word
  };
  for (const auto& c : cases) {
    editor.Load(Paragraphs({c.text}));
    TParagraph* par = editor.Pars()[0];
    editor.At(par, c.pos);
    // Loading may initialise paragraphs too, so the counter is reset just before the direct call,
    // which must raise the event exactly once.
    told = 0;
    editor.Memo()->InitializePar(par->RTFDataBlock(), par, 0, par->CharCount);
    EXPECT_EQ(par->WideText(), c.expected) << c.text;
    EXPECT_EQ(told, 1) << c.text;
  }
  editor.BeforeInitializePar = nullptr;
}

// ------------------------------------------------------------- lookups

TEST_F(EditorBuilding, LookupsFindAndAddFontsColoursAndStyles) {
  editor.Load(Paragraphs({"x"}));
  // The first lookup adds the font if the document lacks it; the second must find the same entry
  // and not add another. Numbers outside the table, below or above, give an empty name.
  const int32_t font = editor.GetFontNr(u"Courier New");
  EXPECT_GE(font, 0);
  EXPECT_EQ(editor.GetFontNr(u"Courier New"), font);
  EXPECT_EQ(editor.GetFontName(font), u"Courier New");
  EXPECT_EQ(editor.GetFontName(-1), u"");
  EXPECT_EQ(editor.GetFontName(100000), u"");

  // TColor keeps blue in the high byte and red in the low one, so 0x00808000 is teal. The count is
  // compared with "at least" because the colour may already be in the table.
  const int32_t colors = editor.TextColorCount();
  const int32_t teal = editor.GetColorNr(static_cast<TColor>(0x00808000));
  EXPECT_EQ(editor.NrToColor(teal), static_cast<TColor>(0x00808000));
  EXPECT_EQ(editor.GetColorNr(static_cast<TColor>(0x00808000)), teal);
  EXPECT_GE(editor.TextColorCount(), colors);
  // Overwrites the entry in place, so from here on the same number stands for another colour. That
  // is why the lookups of teal come first.
  editor.SetTextColor(teal, static_cast<TColor>(0x00102030));
  EXPECT_EQ(editor.GetTextColor(teal), static_cast<TColor>(0x00102030));

  // 0 means that there is no style of that name; the numbers of added styles start above it. The
  // reverse lookup gives an empty name for a number that is not in use.
  EXPECT_EQ(editor.GetStyleNrForName(u"Nothing"), 0);
  editor.ParStyles()->AddStyle(u"Note", ZqStyleUsedByAll);
  const int32_t note = editor.GetStyleNrForName(u"Note");
  EXPECT_GT(note, 0);
  EXPECT_EQ(editor.GetStyleNameForNr(note), u"Note");
  EXPECT_EQ(editor.GetStyleNameForNr(note + 1000), u"");
  EXPECT_NE(editor.NumberStyles(), nullptr);
  EXPECT_NE(editor.DefaultAttr(), nullptr);
  EXPECT_NE(editor.WritingAttr(), nullptr);
  EXPECT_NE(editor.AttrHelper(), nullptr);
  EXPECT_NE(editor.SelectedTextAttr(), nullptr);
}

// ---------------------------------------------------- style helpers

class EditorStyles : public EditorBuilding {
protected:
  void SetUp() override {
    // The styles are added after Load, because Load clears the document and a plain Clear drops
    // the styles as well. ASSERT_GT may be used in SetUp since it returns void, which a
    // constructor would not allow.
    editor.Load(Paragraphs({"first", "plain", "second", "plain"}));
    editor.ParStyles()->AddStyle(u"Head", ZqStyleUsedByAll);
    head = editor.GetStyleNrForName(u"Head");
    ASSERT_GT(head, 0);
    pars = editor.Pars();
    // Paragraphs 0 and 2 carry the style, 1 and 3 do not. The counts of 2 and the search order in
    // the tests below rest on this pattern.
    pars[0]->ASetBaseStyle(head);
    pars[2]->ASetBaseStyle(head);
  }
  int32_t head = 0;
  std::vector<TParagraph*> pars;
};

TEST_F(EditorStyles, CPMoveToWalksTheStyledParagraphsAndWrapsAround) {
  // From paragraph 1 the next styled one is 2, and behind 2 there is none, so the second call
  // starts over and finds 0. ParStyleLocateFirst begins at the paragraph it is given and does not
  // wrap: from 1 it finds 2, from 3 it finds nothing.
  editor.At(pars[1], 0);
  ASSERT_TRUE(editor.ParStyleCPMoveTo(u"Head"));
  EXPECT_EQ(editor.TextCursor()->active_paragraph, pars[2]);
  EXPECT_TRUE(editor.IsSelected());
  ASSERT_TRUE(editor.ParStyleCPMoveTo(u"Head"));
  EXPECT_EQ(editor.TextCursor()->active_paragraph, pars[0]);
  EXPECT_EQ(editor.TextCursor()->active_posinpar, 0);
  EXPECT_FALSE(editor.ParStyleCPMoveTo(u"Unknown"));
  EXPECT_TRUE(editor.ParStyleLocateFirst(u"Head", pars[1]));
  EXPECT_EQ(editor.TextCursor()->active_paragraph, pars[2]);
  EXPECT_FALSE(editor.ParStyleLocateFirst(u"Head", pars[3]));
}

TEST_F(EditorStyles, NormalizeAndMarkCountTheStyledParagraphs) {
  pars[0]->SetCharAttr(0, editor.AttrHelper() != nullptr ? pars[1]->GetCharAttr(0) : 0);
  // The result is the number of paragraphs with the style, and each of them is marked to be
  // initialised again. An unknown name matches no paragraph and gives 0.
  EXPECT_EQ(editor.ParStyleMarkForReformat(u"Head"), 2);
  EXPECT_TRUE(pars[0]->prop.Contains(paprMustInit));
  EXPECT_TRUE(pars[2]->prop.Contains(paprMustInit));
  EXPECT_EQ(editor.ParStyleMarkForReformat(u"Unknown"), 0);
  // Drops what has been logged so far but leaves the four paragraphs, which the next call still
  // has to count.
  editor.Clear();
  EXPECT_EQ(editor.ParStyleNormalizePar(u"Head"), 2);
  EXPECT_EQ(editor.ParStyleNormalizePar(u"Unknown"), 0);
  Pump();
  EXPECT_GE(editor.Count(1), 1);
}

// Counts the dark pixels, those whose red, green and blue average below 128. White gives 255 and
// is skipped, black gives 0 and counts, and so do the darker greys at the edges of smoothed
// letters: 127 counts, 128 does not.
int Ink(TBitmap& image) {
  int ink = 0;
  for (int y = 0; y < image.Height(); ++y) {
    const uint32_t* row = image.PixelRow(y);
    for (int x = 0; x < image.Width(); ++x) {
      const TColor c = PixelToColor(row[x]);
      ink += ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3 < 128;
    }
  }
  return ink;
}

// The 32-bit format is needed because Ink reads each row as uint32_t values. The fill covers the
// whole image, so that a dark pixel found later can only come from what was painted.
std::unique_ptr<TBitmap> White(int w, int h) {
  auto image = std::make_unique<TBitmap>(w, h, pf32bit);
  image->Canvas().Brush().SetStyle(bsSolid);
  image->Canvas().Brush().SetColor(clWhite);
  image->Canvas().FillRect(RECT{0, 0, w, h});
  return image;
}

TEST_F(EditorStyles, PaintDrawsASampleOfTheStyleOrJustTheName) {
  struct Case {
    const char16_t* name;
    RECT r;
    bool ink;
  } cases[] = {
      {u"Head", RECT{0, 0, 200, 40}, true},
      {u"Unknown", RECT{0, 0, 200, 40}, true},
      {u"Unknown", RECT{0, 0, 0, 40}, false},  // no width: the height only
  };
  for (const Case& c : cases) {
    auto image = White(200, 40);
    image->Canvas().Font().SetColor(clBlack);
    // A height above 0 is returned in all three cases, even for a rectangle without width, where
    // nothing may be drawn. An unknown style still leaves ink, because its name is written.
    // Without a canvas the result is 0, even for a known style.
    EXPECT_GT(editor.ParStylePaint(c.name, &image->Canvas(), c.r), 0);
    EXPECT_EQ(Ink(*image) > 0, c.ink) << c.r.right;
  }
  EXPECT_EQ(editor.ParStylePaint(u"Head", nullptr, RECT{0, 0, 10, 10}), 0);
}

// -------------------------------------------------------------- lines

TEST_F(EditorBuilding, LinesReadAndWriteTheActiveText) {
  editor.Load(Paragraphs({"one", "two"}));
  // The list shows one line per paragraph, counted from 0, and belongs to the editor, so it is not
  // deleted here. Assigning lines replaces the whole text and does not add to it: two paragraphs
  // become three.
  TStrings* lines = editor.Lines();
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->Count(), 2);
  EXPECT_EQ(lines->Strings(1), u"two");
  TStringList replacement;
  replacement.Add(u"alpha");
  replacement.Add(u"beta");
  replacement.Add(u"gamma");
  editor.SetLines(replacement);
  EXPECT_EQ(editor.Texts(), (Texts{u"alpha", u"beta", u"gamma"}));
}

}  // namespace editor_building

namespace editor_building {

TEST(EditorLines, WithoutADocumentTheLinesAskForABody) {
  TZqCustomRtfEdit editor(nullptr);
  // Takes away the document, so that there is no active text from which Lines could be made. The
  // call must then throw with the hint to CheckHasBody, and not return null.
  editor.RemoveRTFData();
  ASSERT_FALSE(editor.Memo()->HasData());
  try {
    editor.Lines();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Undefined ActiveText - please use CheckHasBody()");
  }
  // A body is made on request; then the lines are there.
  EXPECT_TRUE(editor.CheckHasBody());
  // The body made on request already has one empty paragraph, hence 1 line and not 0.
  EXPECT_EQ(editor.Lines()->Count(), 1);
}

}  // namespace editor_building
