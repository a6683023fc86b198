// Clean-ups of the text: deleting and hiding paragraphs by a test, joining
// lines into paragraphs, cutting empty paragraphs and white space at the
// start and end; one undo gives each back, and a run that changes nothing
// adds no undo step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace editor_cleanup {

std::string U8(const UnicodeString& s) { return Utf8Encode(s); }

// Writes a table as one string: rows parted by "/", cells by "|", and the further paragraphs of a
// cell, which are its children, each led by "+". A row with the cells t1 and t2 gives "t1|t2"; a
// cell with a second paragraph y behind x gives "x+y".
std::string CellsOf(TParagraph* table) {
  std::string out;
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    if (!out.empty()) out += "/";
    for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
      if (cell != row->ChildPar()) out += "|";
      out += U8(cell->GetText(false, false, false));
      for (TParagraph* c = cell->ChildPar(); c != nullptr; c = c->NextPar()) {
        out += "+" + U8(c->GetText(false, false, false));
      }
    }
  }
  return out;
}

// Builds the RTF of one table row. Two cells "x1" and "x2" give \trowd\cellx2000\cellx4000, then
// the two texts, each closed by \cell, then \row. Rows put one behind the other load as one table,
// as the expected outlines show.
std::string TableRow(std::initializer_list<const char*> cells) {
  std::string r = "\\trowd";
  // \cellx holds the right edge of a cell counted from the start of the row, not its width, so the
  // numbers have to rise: 2000, 4000, 6000.
  for (size_t i = 1; i <= cells.size(); ++i) r += "\\cellx" + std::to_string(2000 * static_cast<int>(i));
  r += "\\pard\\intbl ";
  for (const char* c : cells) r += std::string(c) + "\\cell ";
  return r + "\\row\n";
}

// Plain text paragraphs (spaces kept as they are).
std::string Lines(const std::vector<std::string>& texts) {
  std::string body;
  for (size_t i = 0; i < texts.size(); ++i) {
    // The empty group ends the control word \pard. Without it the first space of a text such as "
    // a" would be taken as the end of the word and lost. The last text gets no \par, which would
    // otherwise add an empty paragraph at the end.
    body += "\\pard{}" + texts[i] + (i + 1 < texts.size() ? "\\par\n" : "\n");
  }
  return Document(body);
}

// Fixture for the clean-ups. Show loads a document, Outline turns it into one comparable string,
// and UndoGivesBack runs a clean-up between two outlines to check its undo step. A test usually
// loads its text twice: once for the result and once for the undo.
class EditorCleanUp : public ::testing::Test {
protected:
  // The cursor is fetched again after each load, so tests go through the member. A failed
  // assertion here leaves Show but not the test that called it.
  void Show(const std::string& rtf) {
    ASSERT_TRUE(ShowLoaded(editor, rtf, 700, 500));
    cursor = editor.TextCursor();
  }
  // Gives every test a loaded document and a set cursor, even before its own Show.
  void SetUp() override { Show(Lines({"x"})); }
  // The top-level paragraphs as "text" (quoted with <>) or "[table]".
  std::string Outline() {
    std::string out;
    for (TParagraph* p = editor.Memo()->Body()->FirstPar(); p != nullptr; p = p->NextPar()) {
      if (!out.empty()) out += " ; ";
      if (p->ParagraphType() == zqIsTable) {
        out += "[" + CellsOf(p) + "]";
      } else {
        out += "<" + U8(p->GetText(false, false, false)) + ">";
      }
    }
    return out;
  }
  // Counts top-level paragraphs from 0, a table being one of them, and gives nullptr past the end.
  // The result is a plain pointer into the body: ask again after a load or a clean-up, since the
  // paragraph may be gone or have another index.
  TParagraph* Par(int index) {
    TParagraph* p = editor.Memo()->Body()->FirstPar();
    for (int i = 0; i < index && p != nullptr; ++i) p = p->NextPar();
    return p;
  }
  // Adds undo to the options already set and leaves the others as they are.
  void UndoOn() {
    TZqEditOptions options = editor.EditOptions();
    options.Include(zqActivateUndo);
    editor.SetEditOptions(options);
  }
  // Runs a clean-up with undo on: one undo gives the text back; a run that
  // changes nothing leaves no undo step.
  void UndoGivesBack(const std::function<void()>& run) {
    UndoOn();
    // Steps recorded earlier must go first, or CanUndo below would tell of them and not of the
    // run.
    editor.UndoClear();
    const std::string before = Outline();
    run();
    const std::string after = Outline();
    // The outline decides what counts as a change, not the result of the clean-up: some calls
    // return false and still cut spaces.
    if (after == before) {
      EXPECT_FALSE(editor.CanUndo()) << "no change, no undo step";
      return;
    }
    ASSERT_TRUE(editor.CanUndo());
    EXPECT_TRUE(editor.Undo());
    EXPECT_EQ(Outline(), before);
    // With the list empty before the run, nothing left after one undo shows that the run was
    // recorded as a single step, however many paragraphs it touched.
    EXPECT_FALSE(editor.CanUndo()) << "one step";
  }

  TZqCustomRtfEdit editor{nullptr};
  // Belongs to the editor; set by Show.
  TZqRTFDataCursor* cursor = nullptr;
};

// Makes a test that is met by paragraphs whose first character is c. The count is checked first
// because an empty paragraph has no character 0; such a paragraph never meets the test. The
// character is captured by value, as the returned function outlives this call.
TZqCheckParagraph Starting(char16_t c) {
  return [c](TObject*, TParagraph* par) { return par->CharCount > 0 && par->CharItem[0] == c; };
}

// ================================================== deleting by a condition

TEST_F(EditorCleanUp, DeleteParWithConditionOverParagraphsAndTables) {
  // A row goes when all its cells meet the test; otherwise the cells that do are emptied and stay,
  // so the columns keep their places. With x1, keep over x3, x4 the second row goes and the first
  // becomes "|keep". Inside a cell the further paragraphs are removed: x1, x2, x3 beside k, x4
  // leaves "|k" without any "+".
  struct Case {
    const char* name;
    std::string rtf;
    std::string outline;
    bool result;
  } cases[] = {
      {"paragraphs", Lines({"xa", "b", "xc", "d"}), "<b> ; <d>", true},
      {"nothing meets it", Lines({"a", "b"}), "<a> ; <b>", false},
      {"every cell: the table goes",
       Document("\\pard a\\par\n" + TableRow({"x1", "x2"}) + TableRow({"x3", "x4"}) + "\\pard b"),
       "<a> ; <b>", true},
      {"one cell does not: the others are cleared, the row stays",
       Document("\\pard a\\par\n" + TableRow({"x1", "keep"}) + TableRow({"x3", "x4"}) + "\\pard b"),
       "<a> ; [|keep] ; <b>", true},
      {"cells with paragraphs inside",
       Document("\\pard a\\par\n\\trowd\\cellx2000\\cellx4000\\pard\\intbl x1\\par x2\\par "
                "x3\\cell k\\par x4\\cell\\row\n\\pard b"),
       "<a> ; [|k] ; <b>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.rtf);
    std::vector<TParagraph*> asked;
    const bool result = editor.DeleteParWithCondition([&](TObject* sender, TParagraph* par) {
      // The condition is called with the editor itself as sender.
      EXPECT_EQ(sender, &editor);
      return Starting(u'x')(sender, par);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Outline(), c.outline);
    if (result) {
      // After a deletion the cursor stands at the start of the text.
      EXPECT_EQ(editor.CPPosition(), 0);
    }
    // The first run has changed the text, so the undo check starts from a fresh load.
    Show(c.rtf);
    UndoGivesBack([&] { editor.DeleteParWithCondition(Starting(u'x')); });
  }
}

TEST_F(EditorCleanUp, UndoAfterTypingIntoADeletedParagraph) {
  // Typing recorded into a paragraph that the clean-up then deletes: each
  // undo step still finds its paragraph.
  Show(Lines({"a", "b", "c"}));
  UndoOn();
  editor.UndoClear();
  // Position 1 is behind the "b", so the typed letter gives "bx", which still starts with b and
  // meets the condition below.
  cursor->MoveTo(Par(1), 1, false);
  editor.InputString("x");
  ASSERT_EQ(Outline(), "<a> ; <bx> ; <c>");
  EXPECT_TRUE(editor.DeleteParWithCondition(Starting(u'b')));
  // The last paragraph "c" has nothing to cut. The call must not record a step either, or the
  // first undo below would take back that one and not the deletion.
  EXPECT_TRUE(editor.DeleteTrailingSpace(false, false) == false);
  EXPECT_EQ(Outline(), "<a> ; <c>");
  // The steps come back in reverse order: first the deleted paragraph with its typed "x", then the
  // typing itself.
  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(Outline(), "<a> ; <bx> ; <c>");
  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(Outline(), "<a> ; <b> ; <c>");
}

TEST_F(EditorCleanUp, EveryParagraphGoneLeavesOneEmpty) {
  Show(Lines({"xa", "xb"}));
  // Both paragraphs meet the condition, yet the body must keep one paragraph for the cursor to
  // stand in.
  EXPECT_TRUE(editor.DeleteParWithCondition(Starting(u'x')));
  EXPECT_EQ(Outline(), "<>");
  EXPECT_EQ(editor.CPPosition(), 0);
}

TEST_F(EditorCleanUp, DeleteParWithEmptyFields) {
  Show(Lines({"a", "", "", "", "b"}));
  // An empty field; a field filled with text; an empty field among spaces.
  Par(1)->AppendNewObjectPair(zqobjMergeField, u"", 0);
  Par(2)->AppendNewObjectPair(zqobjMergeField, u"Smith", 0);
  Par(3)->Append(u"  ");
  Par(3)->AppendNewObjectPair(zqobjMergeField, u"", 0);
  Par(3)->Append(u" ");
  // Paragraphs 1 and 3 go: spaces around an empty field do not count as content. Paragraph 2 stays
  // because its field holds text.
  EXPECT_TRUE(editor.DeleteParWithEmptyFields());
  EXPECT_EQ(Outline().substr(0, 5), "<a> ;");
  // SiblingCount includes the paragraph it is asked on: five paragraphs less two gives 3.
  EXPECT_EQ(editor.Memo()->Body()->FirstPar()->SiblingCount(), 3) << Outline();
  EXPECT_NE(U8(Par(1)->GetText(false, false, false)).find("Smith"), std::string::npos);
  // No field at all: an empty paragraph is no empty field.
  EXPECT_FALSE(editor.DeleteParWithEmptyFields());
}

TEST_F(EditorCleanUp, DeleteParWithTextIsCaseSensitive) {
  Show(Lines({"one Apple", "two apple", "three"}));
  EXPECT_TRUE(editor.DeleteParWithText(u"Apple"));
  // The text looked for stays in this member after the call.
  EXPECT_EQ(U8(editor.FFindInParText), "Apple");
  EXPECT_EQ(Outline(), "<two apple> ; <three>");
  Show(Lines({"one Apple", "two apple", "three"}));
  UndoGivesBack([&] { editor.DeleteParWithText(u"Apple"); });
  // The undo before has brought all three lines back. None holds "pear", so this run takes the
  // branch that expects no undo step.
  UndoGivesBack([&] { editor.DeleteParWithText(u"pear"); });
}

TEST_F(EditorCleanUp, HideParWithCondition) {
  Show(Document("\\pard xa\\par\n" + TableRow({"x1"}) + "\\pard b\\par xc"));
  // One letter for each top-level paragraph, H for hidden. The document has four: xa, the table, b
  // and xc.
  auto hidden = [&] {
    std::string out;
    for (TParagraph* p = Par(0); p != nullptr; p = p->NextPar()) {
      out += p->State().Contains(zqstHidden) ? "H" : ".";
    }
    return out;
  };
  EXPECT_TRUE(editor.HideParWithCondition(Starting(u'x'), false));
  EXPECT_EQ(hidden(), "H..H") << "tables are passed over";
  // With true the call adds to what is hidden already; with false, as below, it also shows again
  // the paragraphs that do not meet the condition.
  EXPECT_TRUE(editor.HideParWithCondition(Starting(u'b'), true));
  EXPECT_EQ(hidden(), "H.HH") << "others keep their state";
  EXPECT_TRUE(editor.HideParWithCondition(Starting(u'b'), false));
  EXPECT_EQ(hidden(), "..H.");
  // Without a condition everything is shown again. The result is false although "b" changed its
  // state.
  EXPECT_FALSE(editor.HideParWithCondition(nullptr, false));
  EXPECT_EQ(hidden(), "....");
}

// ============================================================ joining lines

TEST_F(EditorCleanUp, DeleteParagraphBreaks) {
  using M = TZqDeleteParagraphBreakModes;
  // The space put between lines adds to those already there: "a" and "  b" give three spaces.
  // Among double spaces, runs of two and three between words shrink to one, while the run of four
  // stays. The two spaces that lead the second line stay too, and with the inserted one make
  // three.
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    M modes;
    std::string outline;
  } cases[] = {
      {"spaces, logical paragraphs kept", {"a", "b", "", "c"}, M{zqReplaceWithSPC, zqKeepLogicalPar},
       "<a b> ; <c>"},
      {"spaces", {"a", "b", "", "c"}, M{zqReplaceWithSPC}, "<a b c>"},
      {"nothing put between", {"a", "b", "c"}, M{}, "<abc>"},
      {"line breaks", {"a", "b"}, M{zqReplaceWithNL}, "<a\nb>"},
      {"three spaces start a paragraph", {"a", "b", "   c", "d"}, M{zqReplaceWithSPC, zqKeepIfStartWith3SPC},
       "<a b> ; <   c d>"},
      {"two spaces do not", {"a", "  b"}, M{zqReplaceWithSPC, zqKeepIfStartWith3SPC}, "<a   b>"},
      {"leading blanks cut", {"  a", " \\tab b", "\\~c"}, M{zqReplaceWithSPC, zqDeleteTrailingSpaces},
       "<a b c>"},
      {"double spaces between words",
       {"a  b   c    d", "  e  f"},
       M{zqReplaceWithSPC, zqDeleteDoubleSpaceBetweenWord},
       "<a b c    d   e f>"},
      {"empty lines with three-space rule", {"a", "", "   b", "c"},
       M{zqReplaceWithSPC, zqKeepLogicalPar, zqKeepIfStartWith3SPC}, "<a> ; <> ; <   b c>"},
  };
  // An empty line adds no space of its own: a, b, empty, c gives "a b c". With zqKeepLogicalPar it
  // ends the joined paragraph and goes itself, giving "a b" and "c"; when the next line starts
  // with three spaces under both rules, it stays as an empty paragraph.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(Lines(c.lines));
    editor.DeleteParagraphBreaks(c.modes);
    EXPECT_EQ(Outline(), c.outline);
    Show(Lines(c.lines));
    UndoGivesBack([&] { editor.DeleteParagraphBreaks(c.modes); });
  }
}

TEST_F(EditorCleanUp, DeleteParagraphBreaksLeavesTablesAlone) {
  Show(Document("\\pard a\\par b\\par\n" + TableRow({"t1", "t2"}) + "\\pard c\\par d"));
  // The table parts the text into two stretches that are joined separately: b and c never meet
  // across it, and its cells stay as they are.
  editor.DeleteParagraphBreaks({zqReplaceWithSPC});
  EXPECT_EQ(Outline(), "<a b> ; [t1|t2] ; <c d>");
}

TEST_F(EditorCleanUp, DeleteParagraphBreaksInTheSelection) {
  Show(Lines({"one", "two", "three", "four"}));
  // Inside one paragraph: nothing changes.
  editor.SetSelPosLen(4, 2, false);
  // Positions count one for each paragraph end, so "two" starts at 4 and the two characters
  // selected lie within it; no break is covered.
  UndoGivesBack([&] { editor.DeleteParagraphBreaks({zqWorkWithSelection, zqReplaceWithSPC}); });
  EXPECT_EQ(Outline(), "<one> ; <two> ; <three> ; <four>");
  // From "two" to "thr": those two join; the selection covers the same text.
  editor.SetSelPosLen(4, 7, false);
  // The selection is "two", the break and "thr": 3 + 1 + 3 = 7. The space takes the place of the
  // break, so the length stays 7.
  editor.DeleteParagraphBreaks({zqWorkWithSelection, zqReplaceWithSPC});
  EXPECT_EQ(Outline(), "<one> ; <two three> ; <four>");
  int32_t pos = 0, len = 0;
  ASSERT_TRUE(editor.GetSelPosLen(pos, len));
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(len, 7);
  // Nothing put between: the selection loses the breaks.
  Show(Lines({"one", "two", "three", "four"}));
  // Covers "two", a break, "three", a break and "f": 3 + 1 + 5 + 1 + 1 = 11. A paragraph touched
  // by one character is joined whole.
  editor.SetSelPosLen(4, 11, false);
  editor.DeleteParagraphBreaks({zqWorkWithSelection});
  EXPECT_EQ(Outline(), "<one> ; <twothreefour>");
  ASSERT_TRUE(editor.GetSelPosLen(pos, len));
  EXPECT_EQ(pos, 4);
  // The two breaks are gone: 11 - 2 = 9, the length of "twothreef".
  EXPECT_EQ(len, 9);
}

// ============================================== the start and end of the text

TEST_F(EditorCleanUp, DeleteTrailingSpace) {
  // The result tells whether a paragraph was deleted, not whether the text changed: "b  " is cut
  // to "b" and gives false. The walk goes back from the end and stops at the first paragraph with
  // content, at a table, or, with keepPageBreak, at an empty paragraph that starts a new page.
  struct Case {
    const char* name;
    std::string rtf;
    bool fields, keepPageBreak;
    std::string outline;
    bool result;
  } cases[] = {
      {"empty and blank paragraphs", Lines({"a", "b  \\tab ", "", "  "}), false, false, "<a> ; <b>",
       true},
      {"only spaces to cut", Lines({"a", "b  "}), false, false, "<a> ; <b>", false},
      {"new page kept", Document("\\pard a\\par\\pard\\pagebb\\par\\pard\\par"), false, true,
       "<a> ; <>", true},
      {"new page not kept", Document("\\pard a\\par\\pard\\pagebb\\par\\pard\\par"), false, false,
       "<a>", true},
      {"a table ends the walk", Document("\\pard a\\par\n" + TableRow({"t"}) + "\\pard\\par\\pard"),
       false, false, "<a> ; [t]", true},
      {"one blank paragraph stays", Lines({"   "}), false, false, "<>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.rtf);
    EXPECT_EQ(editor.DeleteTrailingSpace(c.fields, c.keepPageBreak), c.result);
    EXPECT_EQ(Outline(), c.outline);
    Show(c.rtf);
    UndoGivesBack([&] { editor.DeleteTrailingSpace(c.fields, c.keepPageBreak); });
  }
  // The cursor behind the new end goes to it.
  Show(Lines({"a", "bc   "}));
  // Position 5 is the end of "bc   ". After the cut the paragraph has two characters, so a cursor
  // left at 5 would point past its end.
  cursor->MoveTo(Par(1), 5, false);
  editor.DeleteTrailingSpace(false, false);
  EXPECT_EQ(cursor->active_paragraph, Par(1));
  EXPECT_EQ(cursor->active_posinpar, 2);
}

TEST_F(EditorCleanUp, DeleteTrailingSpaceAndEmptyFields) {
  Show(Lines({"a", ""}));
  Par(1)->AppendNewObjectPair(zqobjMergeField, u"", 0);
  // With false as first argument an empty field keeps its paragraph; with true, below, the same
  // paragraph counts as empty and goes.
  EXPECT_FALSE(editor.DeleteTrailingSpace(false, false)) << "a field is content";
  EXPECT_EQ(editor.Memo()->Body()->FirstPar()->SiblingCount(), 2);
  EXPECT_TRUE(editor.DeleteTrailingSpace(true, false));
  EXPECT_EQ(Outline(), "<a>");
}

TEST_F(EditorCleanUp, DeleteLeadingSpace) {
  // Unlike at the end of the text, cutting spaces alone gives true here: a tab before "a" is
  // enough. inFirst decides whether the first paragraph with text loses its leading blanks. A
  // table at the start ends the work, so the empty paragraph behind it stays.
  struct Case {
    const char* name;
    std::string rtf;
    bool inFirst;
    std::string outline;
    bool result;
  } cases[] = {
      {"blank paragraphs", Lines({"", "  ", "  a", "b"}), false, "<  a> ; <b>", true},
      {"and the first one's spaces", Lines({"", "  a", "b"}), true, "<a> ; <b>", true},
      {"only spaces", Lines({"\\tab a"}), true, "<a>", true},
      {"nothing", Lines({"a", ""}), true, "<a> ; <>", false},
      {"a table first", Document(TableRow({" t"}) + "\\pard\\par\\pard b"), true,
       "[ t] ; <> ; <b>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.rtf);
    // Behind a leading table the cursor starts outside the first cell, so the check below shows
    // that the call moves it even when it deletes nothing.
    cursor->MoveTo(Par(0)->ParagraphType() == zqIsTable ? Par(1) : Par(0), 0, false);
    EXPECT_EQ(editor.DeleteLeadingSpace(false, c.inFirst), c.result);
    EXPECT_EQ(Outline(), c.outline);
    // The cursor is at the start of the text.
    TParagraph* start = Par(0)->ParagraphType() == zqIsTable ? Par(0)->GetCell(0, 0) : Par(0);
    // The start is looked up after the call, since the paragraph that was first before may have
    // been deleted.
    EXPECT_EQ(cursor->active_paragraph, start);
    EXPECT_EQ(cursor->active_posinpar, 0);
    Show(c.rtf);
    UndoGivesBack([&] { editor.DeleteLeadingSpace(false, c.inFirst); });
  }
}

TEST_F(EditorCleanUp, DeletePageDeletesWhatAPageShows) {
  Show(Document("\\pard one\\par\\pard\\pagebb two\\par\\pard\\pagebb three"));
  // \pagebb puts "two" and "three" on pages of their own. The rest of the test relies on this
  // count.
  ASSERT_EQ(editor.CountPages(), 3);
  // Pages count from 0, so this is the middle one.
  editor.DeletePage(1);
  // The pages are laid out again before the text is read and another page is asked for.
  editor.ReformatAll(false, false);
  Pump();
  const std::string outline = Outline();
  EXPECT_EQ(outline.find("two"), std::string::npos) << outline;
  EXPECT_NE(outline.find("one"), std::string::npos);
  EXPECT_NE(outline.find("three"), std::string::npos);
  // A page number past the last one leaves the text as it is.
  editor.DeletePage(99);
  EXPECT_EQ(Outline(), outline);
}

}  // namespace editor_cleanup
