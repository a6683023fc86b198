// Editing a report template in an editor's document: band marks and groups
// put in at the cursor, groups around a selection, tables split for a
// band, tables and letters turned into templates, generated report groups,
// deleting marks, finding groups, and one undo step per change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/merge/ZqRTEReport.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "tests/merge/merge_test_support.h"

namespace {

using merge_test::Shown;
using merge_test::U8;

// Gives the message of a raised Exception, or a fixed text when the action returns normally, so
// one EXPECT_EQ checks both that it raised and what it said. Exceptions of other types pass
// through.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return U8(e.Message());
  }
  return "no exception";
}

// An editor's document as the merge's template.
class ReportTemplate : public ::testing::Test {
protected:
  // May be called several times in a test. Each call loads a new text and hands the document to
  // the merge again, so paragraph pointers from before the call must not be used after it.
  void Load(const std::string& rtf) {
    ASSERT_TRUE(editor_test::ShowLoaded(editor, rtf, 700, 500));
    merge.SetSource(Doc());
  }
  void Lines(const std::vector<std::string>& lines) { Load(editor_test::Paragraphs(lines)); }
  TZqRTFDataCollection* Doc() { return dynamic_cast<TZqRTFDataCollection*>(editor.RTFData()); }
  TZqRTFDataCursor* Cursor() { return Doc()->Cursor(); }
  TZqRTFDataBlock* Body() { return Doc()->Body(); }
  // The index-th top-level paragraph.
  TParagraph* Top(int index) {
    // Counts from 0 on the tree as it is now and gives null past the end. Inserting or moving a
    // paragraph shifts the indexes after it, which the tests allow for when they build groups.
    TParagraph* p = Body()->FirstPar();
    for (int i = 0; i < index && p != nullptr; ++i) p = p->NextPar();
    return p;
  }
  void CursorTo(TParagraph* par, int32_t pos = 0) { ASSERT_TRUE(Cursor()->MoveTo(par, pos)); }
  // Selects whole paragraphs, from the start of the first to behind the last character of the
  // second. The anchor has to be set with SelectFromHere before SelectToHere extends the
  // selection.
  void Select(TParagraph* from, TParagraph* to) {
    Cursor()->MoveTo(from, 0);
    Cursor()->SelectFromHere(from, 0);
    Cursor()->SelectToHere(to, to->CharCount, false, true);
    ASSERT_TRUE(Cursor()->IsSelected());
  }
  // One undo step brings the body back to before.
  void ExpectOneUndoStep(const std::string& before) {
    // Undo is called once, so a change recorded as two steps would leave a half restored tree and
    // fail. Afterwards the document is in its earlier state. Tree shows structure and text but no
    // attributes, so those are not compared here.
    ASSERT_TRUE(Doc()->CanUndo());
    Doc()->Undo();
    EXPECT_EQ(Tree(), before);
  }

  // The body as text: paragraphs joined by "|", groups as G{...} (with
  // their alias after a colon), band marks as <H>, <D>, <F>, tables as
  // T[cell,cell/cell,cell], an empty paragraph as "_".
  static std::string Node(TParagraph* p) {
    // Node and Chain call each other down the tree. An outer group with the alias ORD that holds a
    // header mark and a one-row table reads G:ORD{<H>|T[a,b]}.
    switch (p->ParagraphType()) {
      case zqIsReportGroup: {
        // The alias is shown and the name is not, so tests that depend on names check them
        // separately.
        const std::string alias = U8(ZqReportBand(p)->Alias);
        return "G" + (alias.empty() ? "" : ":" + alias) + "{" + Chain(p->ChildPar()) + "}";
      }
      case zqIsReportHeaderBand:
        return "<H>";
      case zqIsReportDataBand:
        return "<D>";
      case zqIsReportFooterBand:
        return "<F>";
      case zqIsTable: {
        std::string out = "T[";
        for (TParagraph* row = p->ChildPar(); row != nullptr; row = row->NextPar()) {
          if (row != p->ChildPar()) out += "/";
          for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
            if (cell != row->ChildPar()) out += ",";
            out += Shown(cell);
          }
        }
        return out + "]";
      }
      default:
        break;
    }
    std::string text = Shown(p);
    if (text.empty()) text = "_";
    // A paragraph with children that is neither a group, a mark nor a table shows them in braces
    // behind its own text.
    if (p->HasChildren()) text += "{" + Chain(p->ChildPar()) + "}";
    return text;
  }
  // A null first paragraph gives an empty string, which is why a group without children reads G{}.
  static std::string Chain(TParagraph* first) {
    std::string out;
    for (TParagraph* p = first; p != nullptr; p = p->NextPar()) {
      if (p != first) out += "|";
      out += Node(p);
    }
    return out;
  }
  std::string Tree() { return Chain(Body()->FirstPar()); }

  TZqCustomRtfEdit editor{nullptr};
  TZqSuperMerge merge{nullptr};
};

// Builds RTF rows whose cells name their place: the row number from 1 and a letter for the column.
// Two columns with an empty prefix give 1a and 1b in the first row. The letters limit cols to 26.
std::string TableRows(int rows, int cols, const std::string& prefix) {
  std::string body;
  for (int r = 0; r < rows; ++r) {
    body += "\\trowd";
    // Each row repeats its cell edges, 2000 twips apart, because \trowd starts a new row
    // definition.
    for (int c = 0; c < cols; ++c) body += "\\cellx" + std::to_string(2000 * (c + 1));
    body += "\\pard\\intbl ";
    for (int c = 0; c < cols; ++c) {
      body +=
          prefix + std::to_string(r + 1) + std::string(1, static_cast<char>('a' + c)) + "\\cell ";
    }
    body += "\\row\n";
  }
  return body;
}

// ============================================================== AddBand

TEST_F(ReportTemplate, AddBandWithoutSourceOrCursorRaises) {
  // A merge without a source. The calls that change a template raise, AddReportGroup with a
  // message of its own, while AddGroup, AddGroupTest and FindGroup answer null or false.
  TZqSuperMerge alone(nullptr);
  EXPECT_EQ(MessageOf([&] { alone.AddBand(zqmData, false, tsIgnore); }),
            "Source has not been assigned");
  EXPECT_EQ(MessageOf([&] { alone.DeleteActive(); }), "Source has not been assigned");
  EXPECT_EQ(MessageOf([&] { alone.AddReportGroup(u"x", {zqCreateDataRow}, u"a", nullptr, 1); }),
            "ZqSuperMerge requires call to SetSourceDest()!");
  EXPECT_EQ(alone.AddGroup(zqatPosition, false), nullptr);
  EXPECT_FALSE(alone.AddGroupTest(zqatPosition));
  EXPECT_EQ(alone.FindGroup(u"x"), nullptr);
  Lines({"one"});
  // The cursor object is still there. A missing active paragraph is enough for AddBand to report
  // that there is no cursor.
  Cursor()->active_paragraph = nullptr;
  EXPECT_EQ(MessageOf([&] { merge.AddBand(zqmData, false, tsIgnore); }), "Source has no cursor");
}

TEST_F(ReportTemplate, AddBandOnAnEmptyPageBreakParagraphTurnsItIntoTheMark) {
  Lines({"", "Text"});
  // The empty paragraph carries a page break and is itself turned into the mark, so no further
  // paragraph appears in front of it.
  Top(0)->prop.Include(paprNewPage);
  CursorTo(Top(0));
  const std::string before = Tree();
  // Cleared after loading so that the check below proves that AddBand sets the flag.
  Doc()->SetModified(false);
  TParagraph* result = merge.AddBand(zqmHeader, true, tsIgnore);
  EXPECT_EQ(Tree(), "<H>|_|Text");
  EXPECT_EQ(Top(0)->ParagraphType(), zqIsReportHeaderBand);
  // With the second argument true, the result is the paragraph that follows the mark, and the
  // cursor goes there too. The mark itself is Top(0).
  EXPECT_EQ(result, Top(1));
  EXPECT_EQ(Cursor()->active_paragraph, result);
  EXPECT_TRUE(Doc()->Modified());
  ExpectOneUndoStep(before);
}

TEST_F(ReportTemplate, AddBandBeforeAPageBreakTakesTheBreakAndSection) {
  Lines({"first", "second"});
  TParagraph* c = Top(1);
  // Both flags must move to the mark and not be copied. If they stayed on the paragraph as well,
  // the text would break again right after its band.
  c->prop.Include(paprNewPage);
  c->prop.Include(paprNewSection);
  c->SectionID = 7;
  CursorTo(c);
  // Here the second argument is false, so the result is the mark itself.
  TParagraph* v = merge.AddBand(zqmData, false, tsIgnore);
  EXPECT_EQ(Tree(), "first|<D>|second");
  EXPECT_TRUE(v->prop.Contains(paprNewPage));
  EXPECT_TRUE(v->prop.Contains(paprNewSection));
  EXPECT_EQ(v->SectionID, 7);
  EXPECT_FALSE(c->prop.Contains(paprNewPage));
  EXPECT_FALSE(c->prop.Contains(paprNewSection));
}

TEST_F(ReportTemplate, AddBandPlacesTheMarkByTheRules) {
  struct Case {
    const char* name;
    TZqMrgStyle style;
    bool plus;
    // With the cursor on a group, tsTRUE puts the mark inside at the start and tsFALSE puts it
    // after the group. In the tsIgnore cases the mark follows the cursor's paragraph.
    TThreeState inside;
    int cursorPath;  // 0: the group, 1: its first child, 2: the text before it
    const char* expected;
  };
  // Each case starts from a|G{b}|c. In the third the cursor is on b, inside the group, and tsFALSE
  // still places the mark behind the whole group. The fourth differs just in tsIgnore and keeps
  // the mark inside, behind b.
  const Case cases[] = {
      {"into the group at its start", zqmHeader, false, tsTRUE, 0, "a|G{<H>|b}|c"},
      {"after the group", zqmFooter, false, tsFALSE, 0, "a|G{b}|<F>|c"},
      {"after the group the cursor is in", zqmData, false, tsFALSE, 1, "a|G{b}|<D>|c"},
      {"after the cursor's paragraph", zqmData, false, tsIgnore, 1, "a|G{b|<D>}|c"},
      {"a band with its paragraph", zqmHeader, true, tsIgnore, 2, "a|<H>|_|G{b}|c"},
      {"a group with its first child", zqmGroup, true, tsIgnore, 2, "a|G{_}|G{b}|c"},
      {"a section paragraph", zqmSection, false, tsIgnore, 2, "a|_|G{b}|c"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Lines({"a", "b", "c"});
    // b into a group.
    TParagraph* group = Body()->InsertPar(Top(1), zqIsReportGroup);
    // InsertPar has put the group in front of b, so b is now Top(2). Appending it to the group
    // takes it out of the top level.
    group->AppendChild(Top(2));
    ASSERT_EQ(Tree(), "a|G{b}|c");
    TParagraph* at = k.cursorPath == 0 ? group : k.cursorPath == 1 ? group->ChildPar() : Top(0);
    CursorTo(at);
    TParagraph* result = merge.AddBand(k.style, k.plus, k.inside);
    EXPECT_EQ(Tree(), k.expected);
    EXPECT_EQ(Cursor()->active_paragraph, result);
  }
}

TEST_F(ReportTemplate, AddBandInATableCellSplitsTheTable) {
  Load(editor_test::Document(TableRows(3, 2, "") + "\\pard after"));
  ASSERT_EQ(Tree(), "T[1a,1b/2a,2b/3a,3b]|after");
  // Second row, second cell. The table's children are rows and a row's children are cells.
  TParagraph* cell = Top(0)->ChildPar()->NextPar()->ChildPar()->NextPar();
  ASSERT_EQ(Shown(cell), "2b");
  CursorTo(cell, 1);
  const std::string before = Tree();
  // The split comes below the cursor's row: rows 1 and 2 stay in the first table, the mark
  // follows, and row 3 becomes a table of its own.
  merge.AddBand(zqmData, false, tsIgnore);
  EXPECT_EQ(Tree(), "T[1a,1b/2a,2b]|<D>|T[3a,3b]|after");
  ExpectOneUndoStep(before);

  // In the last row there is nothing to split off: the mark follows the
  // table, no empty table comes with it.
  TParagraph* last = Top(0)->RowLast()->ChildPar();
  CursorTo(last);
  merge.AddBand(zqmFooter, false, tsIgnore);
  EXPECT_EQ(Tree(), "T[1a,1b/2a,2b/3a,3b]|<F>|after");
}

TEST_F(ReportTemplate, AddBandGroupTakesTheSelectedParagraphs) {
  Lines({"a", "b", "c", "d", "e"});
  // Covers b, c and d. The new group takes the place of b, so it is Top(1) afterwards.
  Select(Top(1), Top(3));
  const std::string before = Tree();
  TParagraph* group = merge.AddBand(zqmGroup, false, tsIgnore);
  EXPECT_EQ(Tree(), "a|G{b|c|d}|e");
  EXPECT_EQ(group, Top(1));
  EXPECT_EQ(Cursor()->active_paragraph, group);
  EXPECT_FALSE(Cursor()->IsSelected());
  ExpectOneUndoStep(before);

  // A selection from the first paragraph: the group stands where it was.
  Lines({"a", "b", "c"});
  Select(Top(0), Top(1));
  merge.AddBand(zqmGroup, false, tsIgnore);
  EXPECT_EQ(Tree(), "G{a|b}|c");
}

// ====================================================== AddGroup & test

TEST_F(ReportTemplate, AddGroupTestByCursorPlace) {
  Lines({"a", "b"});
  TParagraph* group = Body()->InsertPar(Top(1), zqIsReportGroup);
  // The tree is now a|G{b}, with b moved from the top level into the group.
  group->AppendChild(Top(2));
  CursorTo(Top(0));
  // The modes outside, at the start and at the end all need a group at or above the cursor. The
  // position mode needs none and is refused just when the cursor stands on a group paragraph.
  EXPECT_FALSE(merge.AddGroupTest(zqatOutside)) << "plain text outside any group";
  EXPECT_FALSE(merge.AddGroupTest(zqatInsideEnd));
  EXPECT_TRUE(merge.AddGroupTest(zqatPosition));
  CursorTo(group);
  EXPECT_FALSE(merge.AddGroupTest(zqatPosition)) << "on a group paragraph";
  EXPECT_TRUE(merge.AddGroupTest(zqatOutside));
  CursorTo(group->ChildPar());
  EXPECT_TRUE(merge.AddGroupTest(zqatPosition));
  EXPECT_TRUE(merge.AddGroupTest(zqatInsideStart));
}

TEST_F(ReportTemplate, AddGroupAroundAtStartAndAtEndOfTheCursorsGroup) {
  // The cursor is on c, the second child, in all three cases. The new group wraps the existing
  // one, or goes in before b or behind c, so the cursor's place among the children does not
  // matter.
  const std::tuple<TZqMrgGroupCreate, const char*> cases[] = {
      {zqatOutside, "a|G{G{b|c}}|d"},
      {zqatInsideStart, "a|G{G{}|b|c}|d"},
      {zqatInsideEnd, "a|G{b|c|G{}}|d"},
  };
  for (const auto& [mode, expected] : cases) {
    SCOPED_TRACE(expected);
    Lines({"a", "b", "c", "d"});
    TParagraph* group = Body()->InsertPar(Top(1), zqIsReportGroup);
    group->AppendChild(Top(2));
    // The same index as in the line before: once b has moved into the group, c has become Top(2).
    group->AppendChild(Top(2));
    CursorTo(group->ChildPar()->NextPar());
    const std::string before = Tree();
    TParagraph* v = merge.AddGroup(mode, false);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Tree(), expected);
    EXPECT_EQ(Cursor()->active_paragraph, v);
    ExpectOneUndoStep(before);
  }
  // Without a group at the cursor those modes do nothing; at the cursor's
  // place a group comes unless the cursor stands on one.
  Lines({"a"});
  CursorTo(Top(0));
  EXPECT_EQ(merge.AddGroup(zqatInsideEnd, false), nullptr);
  EXPECT_EQ(Tree(), "a");
  // The position mode works without a surrounding group and puts the new group after the cursor's
  // paragraph.
  TParagraph* g = merge.AddGroup(zqatPosition, true);
  EXPECT_EQ(Tree(), "a|G{}");
  EXPECT_EQ(merge.AddGroup(zqatPosition, true), nullptr) << "the cursor is on the new group";
  EXPECT_EQ(Cursor()->active_paragraph, g);
  EXPECT_FALSE(merge.NoDefaultParagraph) << "the flag lasts only for the call";
}

// ========================================================== DeleteActive

TEST_F(ReportTemplate, DeleteActiveOnAGroupKeepsItsChildren) {
  Lines({"a", "b", "c", "d"});
  TParagraph* group = Body()->InsertPar(Top(1), zqIsReportGroup);
  group->AppendChild(Top(2));
  group->AppendChild(Top(2));
  // The group is marked as protected, and DeleteActive still has to remove it.
  group->ASet(ZqAT_ParProtected, 1);
  CursorTo(group);
  const std::string before = Tree();
  // The result is false although the group goes, so callers cannot read it as a sign of success.
  // The tree shows what happened: b and c move up to the group's place.
  EXPECT_FALSE(merge.DeleteActive());
  EXPECT_EQ(Tree(), "a|b|c|d");
  EXPECT_NE(Cursor()->active_paragraph, nullptr);
  ExpectOneUndoStep(before);

  // A group that starts the text leaves an empty paragraph in front.
  Lines({"x", "y"});
  // Inserted in front of x, which thereby becomes Top(1) and is then moved into the group.
  TParagraph* first = Body()->InsertPar(Top(0), zqIsReportGroup);
  first->AppendChild(Top(1));
  ASSERT_EQ(Tree(), "G{x}|y");
  CursorTo(first);
  merge.DeleteActive();
  EXPECT_EQ(Tree(), "_|x|y");
}

TEST_F(ReportTemplate, DeleteActiveOnABandMarkLeavesTheBandAndKeepsItsContent) {
  Lines({"a", "b"});
  TParagraph* mark = Body()->InsertPar(Top(1), zqIsReportDataBand);
  // Protected like the group in the test above, and removed all the same.
  mark->ASet(ZqAT_ParProtected, 1);
  std::string log;
  merge.OnLeaveBand = [&](TObject*) { log += "leave;"; };
  CursorTo(mark);
  // Moving the cursor may already have reported band events. Clearing the log here leaves just
  // those that DeleteActive causes.
  log.clear();
  merge.DeleteActive();
  EXPECT_EQ(Tree(), "a|b");
  EXPECT_NE(log.find("leave;"), std::string::npos);
  // The cursor ends on b, the paragraph that followed the mark.
  EXPECT_EQ(Cursor()->active_paragraph, Top(1));

  // Plain text is left alone.
  CursorTo(Top(0));
  merge.DeleteActive();
  EXPECT_EQ(Tree(), "a|b");

  // A mark that is the whole text leaves an empty text the editor can
  // show.
  Lines({""});
  Top(0)->SetParagraphType(zqIsReportHeaderBand);
  CursorTo(Top(0));
  merge.DeleteActive();
  editor.ReformatAll(false, false);
  editor_test::Pump();
  EXPECT_EQ(Tree(), "_");
}

// =========================================================== conversions

TEST_F(ReportTemplate, ConvertTableIntoGroupCopiesFirstSecondAndLastRow) {
  struct Case {
    int rows;
    const char* expected;
  };
  // With a single row, that row serves as header, data and footer. With three, each band gets a
  // row of its own.
  const Case cases[] = {
      {1, "G{<H>|T[1a,1b]|<D>|T[1a,1b]|<F>|T[1a,1b]}|after"},
      {3, "G{<H>|T[1a,1b]|<D>|T[2a,2b]|<F>|T[3a,3b]}|after"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rows);
    Load(editor_test::Document(TableRows(k.rows, 2, "") + "\\pard after"));
    TParagraph* table = Top(0);
    // An attribute to follow through the conversion: it must leave the paragraph that becomes the
    // group and turn up on the tables inside.
    table->ASet(ZqAT_BorderWidth, 20);
    const std::string before = Tree();
    TParagraph* group = merge.ConvertTableIntoGroup(table);
    // The table paragraph itself is turned into the group, so a pointer to the table stays valid
    // but now stands for the group.
    EXPECT_EQ(group, table);
    EXPECT_EQ(Tree(), k.expected);
    EXPECT_EQ(group->AGetDef(ZqAT_BorderWidth, 0), 0) << "the group's own attributes go";
    TParagraph* header = group->ChildPar();
    EXPECT_EQ(header->NextPar()->AGetDef(ZqAT_BorderWidth, 0), 20) << "tables keep them";
    // Header and footer carry both conditions, and the data band between them carries none.
    EXPECT_EQ(ZqReportBand(header)->Cond, (TZqMergeConditions{zqmOutsideData, zqmBetweenData}));
    EXPECT_TRUE(ZqReportBand(header->NextPar()->NextPar())->Cond.Empty());
    // The last child is the footer's table, so the mark is the paragraph before it.
    EXPECT_EQ(ZqReportBand(group->LastChild()->PrevPar())->Cond,
              (TZqMergeConditions{zqmOutsideData, zqmBetweenData}));
    ExpectOneUndoStep(before);
  }
  // The undo has restored the plain table and text, so Top(1) is the paragraph "after". A
  // paragraph of another type and a null pointer raise the same message.
  EXPECT_EQ(MessageOf([&] { merge.ConvertTableIntoGroup(Top(1)); }),
            "The argument for ConvertTableIntoGroup must be a zqIsTable paragraph!");
  EXPECT_EQ(MessageOf([&] { merge.ConvertTableIntoGroup(nullptr); }),
            "The argument for ConvertTableIntoGroup must be a zqIsTable paragraph!");
}

TEST_F(ReportTemplate, ConvertLetterIntoTemplateWrapsTheBodyBetweenHeaderAndFooterBands) {
  Lines({"Dear reader", "Regards"});
  auto block = [&](TZqPagePropertyKind kind, TZqPagePropertyRange range, const char16_t* name) {
    return Doc()->Get(kind, range, name);
  };
  block(zqIsHeader, zqraOnAllPages, u"")->FirstPar()->Insert(0, u"Head", 0);
  // Filled after the header for all pages, yet it comes first in the template: the expected tree
  // has Later head before Head.
  block(zqIsHeader, zqraNotOnFirstPage, u"")->FirstPar()->Insert(0, u"Later head", 0);
  block(zqIsFooter, zqraOnOddPages, u"")->FirstPar()->Insert(0, u"Foot", 0);
  block(zqIsFooter, zqraNamed, u"kept")->FirstPar()->Insert(0, u"Named", 0);
  // The last argument gives the block a section of its own. Such a block is not converted and
  // keeps its text.
  Doc()->Get(zqIsHeader, zqraOnEvenPages, u"", 3)->FirstPar()->Insert(0, u"Section head", 0);
  // The cursor in a header: the conversion still takes the body.
  ASSERT_TRUE(Cursor()->MoveTo(block(zqIsHeader, zqraOnAllPages, u"")->FirstPar(), 0));
  const std::string before = Tree();

  TParagraph* group = merge.ConvertLetterIntoTemplate();
  // The body goes into one group, headers stand before it and footers behind it, each with a mark
  // in front of its text. The positions 0, 2 and 5 used below are the three marks.
  EXPECT_EQ(Tree(), "<H>|Later head|<H>|Head|G{Dear reader|Regards}|<F>|Foot");
  EXPECT_EQ(Cursor()->active_paragraph, group);
  // The range of a block becomes the page selection of its mark: not on the first page, on all
  // pages, and on odd pages.
  EXPECT_EQ(ZqReportBand(Top(0))->ShowOnPage(), zqmShowAllNotFirst);
  EXPECT_EQ(ZqReportBand(Top(2))->ShowOnPage(), zqmShowAll);
  EXPECT_EQ(ZqReportBand(Top(5))->ShowOnPage(), zqmShowOdd);
  // The converted blocks are left empty; named and section blocks keep
  // their text.
  EXPECT_TRUE(block(zqIsHeader, zqraOnAllPages, u"")->Empty());
  EXPECT_TRUE(block(zqIsFooter, zqraOnOddPages, u"")->Empty());
  EXPECT_EQ(Shown(block(zqIsFooter, zqraNamed, u"kept")->FirstPar()), "Named");
  EXPECT_EQ(Shown(Doc()->Get(zqIsHeader, zqraOnEvenPages, u"", 3)->FirstPar()), "Section head");
  // Each undo lock taken during the conversion must be released again, or later changes would not
  // be recorded.
  EXPECT_EQ(Doc()->UndoLockCount(), 0);

  // One undo step brings the letter back, headers and footers included.
  ExpectOneUndoStep(before);
  // Tree covers the body alone, so the headers and footers are compared one by one.
  EXPECT_EQ(Shown(block(zqIsHeader, zqraOnAllPages, u"")->FirstPar()), "Head");
  EXPECT_EQ(Shown(block(zqIsHeader, zqraNotOnFirstPage, u"")->FirstPar()), "Later head");
  EXPECT_EQ(Shown(block(zqIsFooter, zqraOnOddPages, u"")->FirstPar()), "Foot");
}

// ======================================================== AddReportGroup

TEST_F(ReportTemplate, AddReportGroupOfFiveFieldsInTwoRows) {
  Lines({"intro"});
  CursorTo(Top(0));
  const std::string before = Tree();
  std::vector<std::string> calls;
  TStringList fields;
  // An entry is a field name and a title joined by an equals sign. ZIP has no title, so its name
  // is shown instead.
  for (const char16_t* f : {u"NAME=Name", u"CITY=City", u"ZIP", u"PHONE=Phone", u"MAIL=Mail"}) {
    fields.Add(f);
  }
  // The last argument is the number of table rows for each record. Five fields in two rows need
  // three columns, which makes six cells and leaves the last one empty.
  TParagraph* g = merge.AddReportGroup(
      u"ADDR", {zqCreateHeaderRow, zqCreateDataRow, zqCreateBorders, zqCreateBottomBorder}, &fields,
      [&](int32_t row, int32_t col, TParagraph* cell) {
        calls.push_back(std::to_string(row) + ":" + std::to_string(col) + "=" + Shown(cell));
      },
      2);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Tree(),
            "intro|G:ADDR{<H>|T[Name,City,ZIP/Phone,Mail,]|<D>|"
            "T[<Name>,<City>,<ZIP>/<Phone>,<Mail>,]}|_");
  EXPECT_EQ(Cursor()->active_paragraph, g);
  // Data rows count 1, 2 and header rows have negative numbers. The second header row is -3, not
  // -2, because -2 is the number of the footer row, as the next test shows. Columns count from 1,
  // and the callback also runs for the empty cell.
  const std::vector<std::string> expectedCalls = {
      "-1:1=Name",  "-1:2=City",  "-1:3=ZIP",  "-3:1=Phone",  "-3:2=Mail",  "-3:3=",
      "1:1=<Name>", "1:2=<City>", "1:3=<ZIP>", "2:1=<Phone>", "2:2=<Mail>", "2:3="};
  EXPECT_EQ(calls, expectedCalls);
  // The data fields carry the names, the titles between them.
  TParagraph* data = g->ChildPar()->NextPar()->NextPar()->NextPar();
  TParagraph* first = data->ChildPar()->ChildPar();
  ASSERT_NE(first->GetObjectRef(0), nullptr);
  EXPECT_EQ(first->GetObjectRef(0)->ObjType(), zqobjMergeField);
  EXPECT_EQ(U8(first->GetObjectRef(0)->Name()), "NAME");
  // Borders: left and top everywhere, right on the last cell, bottom on the
  // last data row.
  auto flags = [](TParagraph* table, int row, int col) {
    // The flags add up: 3 for left and top, 4 more for right, 8 more for bottom. A last cell has 3
    // + 4 = 7, a cell in the bottom row 3 + 8 = 11, and the corner cell 15.
    return table->get_Rows(row)->get_Cols(col)->AGetDef(ZqAT_BorderFlags, 0);
  };
  TParagraph* header = g->ChildPar()->NextPar();
  EXPECT_EQ(header->get_Rows(0)->get_Cols(0)->AGetDef(ZqAT_BorderWidth, 0), 10);
  EXPECT_EQ(flags(header, 0, 0), 3);
  EXPECT_EQ(flags(header, 0, 2), 7);
  // The second header row has no bottom border, since the data table follows and draws its own
  // top.
  EXPECT_EQ(flags(header, 1, 1), 3);
  EXPECT_EQ(flags(data, 0, 0), 3);
  EXPECT_EQ(flags(data, 1, 0), 11);
  EXPECT_EQ(flags(data, 1, 2), 15);
  ExpectOneUndoStep(before);
}

TEST_F(ReportTemplate, AddReportGroupFromTheFieldListsAndWithFooters) {
  Lines({"intro"});
  // The empty entry is passed over, so the table has two columns and not three.
  merge.Fields()->AddFields(u"ORD", u"Orders", {u"NO=Number", u"", u"SUM=Total"});
  merge.Fields()->AddFields(u"OTHER", u"Other", {u"X"});
  CursorTo(Top(0));
  std::vector<int32_t> rows;
  // With null for the fields, the list is looked up by the group's alias. The list added for OTHER
  // stays out of the table.
  merge.AddReportGroup(
      u"ORD", {zqCreateSmallHeaderRow, zqCreateDataRow, zqCreateFooterRow, zqCreateBorders},
      nullptr, [&](int32_t row, int32_t, TParagraph*) { rows.push_back(row); }, 1);
  EXPECT_EQ(Tree(), "intro|G:ORD{<H>|T[,]|<D>|T[<Number>,<Total>]|<F>|T[Number,Total]}|_");
  // Two cells for each row: -1 for the small header row, 1 for the data row and -2 for the footer
  // row. The small header's cells are empty, but the callback still gets them.
  EXPECT_EQ(rows, (std::vector<int32_t>{-1, -1, 1, 1, -2, -2}));
  TParagraph* footer = Top(1)->LastChild();
  EXPECT_EQ(footer->get_Rows(0)->get_Cols(0)->AGetDef(ZqAT_BorderFlags, 0), 11);
  EXPECT_EQ(footer->get_Rows(0)->get_Cols(1)->AGetDef(ZqAT_BorderFlags, 0), 15);
  TParagraph* data = Top(1)->ChildPar()->NextPar()->NextPar()->NextPar();
  // By default the field name is prefixed with the alias of its list. SimpleFieldNames below drops
  // the prefix, leaving NO.
  EXPECT_EQ(U8(data->ChildPar()->ChildPar()->GetObjectRef(0)->Name()), "ORD.NO");

  // Simple names, comma text, and a cursor on a group puts the new group at
  // its end.
  merge.Fields()->SimpleFieldNames = true;
  TParagraph* outer = Top(1);
  CursorTo(outer);
  TParagraph* inner = merge.AddReportGroup(u"ORD", {zqCreateDataRow}, nullptr, nullptr, 1);
  EXPECT_EQ(inner->ParentPar(), outer);
  EXPECT_EQ(Node(inner), "G:ORD{<D>|T[<Number>,<Total>]}");
  EXPECT_EQ(U8(inner->LastChild()->ChildPar()->ChildPar()->GetObjectRef(0)->Name()), "NO");
  CursorTo(Top(0));
  // The quotes keep the title with its space in one entry. Without them the text could not be
  // relied on to stay whole when it is split at the separators.
  TParagraph* comma =
      merge.AddReportGroup(u"Q", {zqCreateHeaderRow}, u"\"A=First title\",B", nullptr, 1);
  EXPECT_EQ(Node(comma), "G:Q{<H>|T[First title,B]}");
  // Without fields the header band gets an empty paragraph.
  CursorTo(Top(0));
  // No field list has been added under this name, and none is passed.
  TParagraph* empty = merge.AddReportGroup(u"NONE", {zqCreateHeaderRow}, nullptr, nullptr, 1);
  EXPECT_EQ(Node(empty), "G:NONE{<H>|_}");
}

TEST_F(ReportTemplate, AGeneratedReportGroupRunsAsAReport) {
  Lines({"Addresses"});
  CursorTo(Top(0));
  merge.AddReportGroup(u"ADDR", {zqCreateHeaderRow, zqCreateDataRow}, u"NAME=Name,CITY=City",
                       nullptr, 1);
  TZqRTFProps resultProps;
  TZqRTFDataCollection result(nullptr, &resultProps);
  merge.SetDestination(&result);
  const std::vector<std::pair<std::u16string, std::u16string>> rows = {{u"Ann", u"Paris"},
                                                                       {u"Bob", u"Rome"}};
  merge.BeforeProcessGroup = [&](TObject*, TZqBand* band, int32_t count, TObject*&, bool&,
                                 bool& isLastRun) {
    EXPECT_EQ(U8(band->Alias), "ADDR");
    // The count starts at 1, so with two rows of data the second run is the last.
    isLastRun = count >= static_cast<int32_t>(rows.size());
  };
  merge.OnMailMergeGetText = [&](TObject*, const UnicodeString& name,
                                 TZqMMInsertTextContents* contents) {
    // The run count of the group being processed, less one, is the index of its data row: the
    // first run reads Ann, the second Bob.
    const auto& row = rows[static_cast<size_t>(merge.Stack()->Count - 1)];
    contents->SetWideStringValue(name == u"NAME" ? row.first : row.second);
  };
  merge.Execute(true);
  // Marks and group are gone from the result. The header row comes once, the data row once for
  // each run, and the adjoining rows end up in one table.
  EXPECT_EQ(Chain(result.Body()->FirstPar()), "Addresses|T[Name,City/<Ann>,<Paris>/<Bob>,<Rome>]");
}

// =============================================================== finding

TEST_F(ReportTemplate, FindingGroupsByAliasPathAndBand) {
  Lines({"a", "b", "c"});
  // The calls below build a|G:ORD{<H>|G:ITM{G{_}}|<F>}|b|c, where the innermost group has neither
  // name nor alias.
  TParagraph* outer = Body()->InsertPar(Top(1), zqIsReportGroup);
  TParagraph* header = outer->AppendChild(nullptr);
  header->SetParagraphType(zqIsReportHeaderBand);
  TParagraph* inner = outer->AppendChild(nullptr);
  inner->SetParagraphType(zqIsReportGroup);
  TParagraph* unnamed = inner->AppendChild(nullptr);
  unnamed->SetParagraphType(zqIsReportGroup);
  TParagraph* text = unnamed->AppendChild(nullptr);
  TParagraph* footer = outer->AppendChild(nullptr);
  footer->SetParagraphType(zqIsReportFooterBand);
  ZqReportBand(outer)->Name = u"Orders";
  ZqReportBand(outer)->Alias = u"ORD";
  ZqReportBand(inner)->Name = u"Items";
  ZqReportBand(inner)->Alias = u"ITM";
  ZqReportBand(footer)->SetShowOnPage(zqmShowOdd);

  // The alias is compared without regard to case.
  EXPECT_EQ(merge.FindGroup(u"itm"), inner);
  EXPECT_EQ(merge.FindGroup(u"ORD"), outer);
  EXPECT_EQ(merge.FindGroup(u"none"), nullptr);
  // The path is made of names, not aliases, from the outermost group inwards. The unnamed
  // innermost group adds nothing at the end, so the text inside it has the same path as the Items
  // group.
  EXPECT_EQ(U8(merge.GetPathStr(text)), "Orders#Items");
  EXPECT_EQ(U8(merge.GetPathStr(inner)), "Orders#Items");
  EXPECT_EQ(U8(merge.GetPathStr(Top(0))), "");
  // Path parts are also matched without regard to case.
  EXPECT_EQ(merge.FindGroupFromPath(u"orders#items"), inner);
  EXPECT_EQ(merge.FindGroupFromPath(u"Orders"), outer);
  // An unnamed group further out adds an empty part.
  ZqReportBand(outer)->Name.clear();
  EXPECT_EQ(U8(merge.GetPathStr(text)), "#Items");

  // A null start searches from the beginning of the body.
  EXPECT_EQ(merge.FindBand(zqmGroup, zqmShowAll, nullptr), outer);
  // With a group as the start, the search covers its children.
  EXPECT_EQ(merge.FindBand(zqmHeader, zqmShowAll, outer), header);
  EXPECT_EQ(merge.FindBand(zqmFooter, zqmShowOdd, outer), footer);
  // The footer is set to odd pages, so asking for a footer on all pages does not find it. Style
  // and page selection both have to match.
  EXPECT_EQ(merge.FindBand(zqmFooter, zqmShowAll, outer), nullptr);
  // With a mark as the start, the search goes on through the paragraphs after it.
  EXPECT_EQ(merge.FindBand(zqmGroup, zqmShowAll, header), inner);
  EXPECT_EQ(merge.FindBand(zqmData, zqmShowAll, nullptr), nullptr);

  // InsideGroup goes by alias through the ancestors.
  CursorTo(text);
  // The cursor is two groups below the one with this alias, so the whole chain of parents is
  // searched, again without regard to case.
  EXPECT_TRUE(merge.InsideGroup(u"ord"));
  EXPECT_TRUE(merge.InsideGroup(u""));
  EXPECT_FALSE(merge.InsideGroup(u"none"));
}

}  // namespace
