// A cut pasted back at once gives the document back, saved and read again:
// rows and tables taken whole, a selection from text into a table or
// across a section break, and everything selected. A cut is put back only
// from its own copy and only while the text is as the cut left it, and a
// paste of cells with nothing selected takes no text away.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

// The saved RTF from the end of the tables of fonts and colours on,
// without the times of writing and the marks of the caret and the
// selection.
std::string Comparable(std::string rtf) {
  static const std::regex times(R"(\{\\(creatim|revtim|printim|buptim)[^}]*\})");
  static const std::regex selection(R"(\\zq(parsel-?[0-9]+|cellsel) ?)");
  const size_t colours = rtf.find("{\\colortbl");
  const size_t end = colours == std::string::npos ? colours : rtf.find('}', colours);
  if (end != std::string::npos) rtf = rtf.substr(end + 1);
  return std::regex_replace(std::regex_replace(rtf, times, ""), selection, "");
}

// The paragraphs of a text, one line each, indented by their depth, with
// their kind: what a save and a load must keep.
std::string Outline(TZqCustomRtfEdit& e) {
  std::string out;
  for (const TParagraph* p = e.Memo()->Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
    int depth = 0;
    for (const TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) ++depth;
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + std::to_string(p->ParagraphType()) +
           " " + Utf8Encode(p->WideText()) + "\n";
  }
  return out;
}

TParagraph* ParagraphStarting(TZqCustomRtfEdit& e, const std::string& start) {
  for (TParagraph* p = e.Memo()->Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (Utf8Encode(p->WideText()).rfind(start, 0) == 0) return p;
  }
  return nullptr;
}

class EditorCutPasteBack : public ::testing::Test {
public:
  void SetUp() override {
    QGuiApplication::clipboard()->clear();
    Show(a);
    Show(b);
  }
  static void Show(TLoggedEditor& e) {
    e.ShowAndSettle(600, 400);
    TZqEditOptions options = e.EditOptions();
    options.Include(zqActivateUndo);
    options.Include(zqActivateRedo);
    e.SetEditOptions(options);
  }
  void Load(TZqCustomRtfEdit& e, const std::string& rtf) {
    e.ClearEx(false, false, false);
    ASSERT_TRUE(LoadRTF(e, rtf));
    ASSERT_TRUE(e.CheckHasBody());
    e.UndoClear();
    Pump();
  }
  void LoadFixture(TZqCustomRtfEdit& e, const std::string& name) {
    const std::string rtf = ReadFile(DataPath("editor/cut-paste/" + name));
    ASSERT_FALSE(rtf.empty()) << name;
    Load(e, rtf);
  }
  static std::string Saved(TZqCustomRtfEdit& e) {
    Pump();
    return Comparable(Utf8Encode(e.SaveToString(u"RTF", false)));
  }
  // The save of a, read into b and saved again.
  std::string SavedAndReadBack() {
    const std::string rtf = Utf8Encode(a.SaveToString(u"RTF", false));
    Load(b, rtf);
    return Saved(b);
  }
  void Select(TZqCustomRtfEdit& e, const std::string& from, int32_t fromPos, const std::string& to,
              int32_t toPos) {
    TParagraph* s = ParagraphStarting(e, from);
    TParagraph* t = ParagraphStarting(e, to);
    ASSERT_NE(s, nullptr) << from;
    ASSERT_NE(t, nullptr) << to;
    TZqRTFDataCursor* cursor = e.Memo()->Cursor();
    cursor->MoveTo(s, fromPos);
    cursor->SelectToHere(t, toPos);
  }
  // A control key as the keyboard gives it: 3 Ctrl+C, 22 Ctrl+V, 24 Ctrl+X.
  void Key(TZqCustomRtfEdit& e, char16_t code) {
    e.KeyPress(code);
    Pump();
  }
  // Letters, and Return for '\r'.
  void Type(TZqCustomRtfEdit& e, const std::u16string& text) {
    for (char16_t c : text) {
      if (c == u'\r') {
        WORD key = VK_RETURN;
        e.KeyDown(key, {});
      } else {
        char16_t key = c;
        e.KeyPress(key);
      }
      Pump();
    }
  }

  TLoggedEditor a, b;
};

// Each case: a document, a selection, Ctrl+X and at once Ctrl+V (the
// program's own format, or the RTF the cut offered); the save is the save
// before the cut, and so is the save read back; Ctrl+Z takes back the
// paste, and then the cut.
TEST_F(EditorCutPasteBack, ACutPastedBackAtOnceGivesTheSavedDocumentBack) {
  struct TCase {
    const char* Name;
    const char* File;
    std::function<void(EditorCutPasteBack&)> Select;
    bool AsRtf = false;
  };
  const TCase cases[] = {
      {"the last row, selected across its cells", "last-row-cut-pasted-back.rtf",
       [](EditorCutPasteBack& t) { t.a.SetSelPosLen(13, 3, false); }},
      {"every cell of a table", "last-row-cut-pasted-back.rtf",
       [](EditorCutPasteBack& t) { t.a.SetSelPosLen(9, 4, false); }},
      {"everything, a table before the last empty paragraph",
       "select-all-cut-paste-table-at-end.rtf", [](EditorCutPasteBack& t) { t.a.SelectAll(); }},
      {"everything, a section starting at a table", "section-at-table-start-select-all-cut-paste.rtf",
       [](EditorCutPasteBack& t) { t.a.SelectAll(); }},
      {"across a section break with its own header", "sect-header.rtf",
       [](EditorCutPasteBack& t) {
         t.Select(t.a, "First section text.", 0, "Second section text.", 6);
       }},
      {"across a section break with its own header, pasted as RTF", "sect-header.rtf",
       [](EditorCutPasteBack& t) {
         t.Select(t.a, "First section text.", 0, "Second section text.", 6);
       },
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadFixture(a, c.File);
    if (HasFatalFailure()) return;
    const std::string before = Saved(a);
    const std::string beforeReadBack = SavedAndReadBack();
    c.Select(*this);
    ASSERT_TRUE(a.IsSelected());
    Key(a, 24);
    const std::string cut = Saved(a);
    ASSERT_NE(cut, before) << "the cut took nothing";
    // Ctrl+V taking the RTF where the program's own format is refused.
    const TZqClipboardOptions options = a.ClipboardOptions();
    if (c.AsRtf) {
      TZqClipboardOptions rtfOnly = options;
      rtfOnly.Include(zqcoDontPasteQVX);
      a.SetClipboardOptions(rtfOnly);
    }
    Key(a, 22);
    a.SetClipboardOptions(options);
    EXPECT_EQ(Saved(a), before);
    EXPECT_EQ(SavedAndReadBack(), beforeReadBack) << "saved and read back";
    // One Ctrl+Z takes the paste back, one more the cut.
    a.Undo();
    EXPECT_EQ(Saved(a), cut) << "Ctrl+Z after the paste";
    a.Undo();
    EXPECT_EQ(Saved(a), before) << "Ctrl+Z after the cut";
  }
}

// A cut from the middle of a table into a cell, text typed into the cell
// after it, and the cut pasted in front of that: the table the paste
// brings stays a table of the text's own level when saved and read back.
TEST_F(EditorCutPasteBack, APasteAfterACutIntoACellKeepsItsParagraphsThroughASave) {
  LoadFixture(a, "paste-after-cut-into-cell.rtf");
  a.SetSelPosLen(3, 24, false);
  Key(a, 24);
  a.SetSelPosLen(4, 0, false);
  Type(a, u"typed\rmore");
  a.SetSelPosLen(3, 0, false);
  Key(a, 22);
  const std::string outline = Outline(a);
  SavedAndReadBack();
  EXPECT_EQ(Outline(b), outline);
}

// Cells cut from a table and pasted with nothing selected where they would
// land on text or past the row's end: every word stays, and here, where
// the cut took the row before, the document comes back.
TEST_F(EditorCutPasteBack, CellsPastedWithNothingSelectedTakeNoTextAway) {
  LoadFixture(a, "cells-pasted-without-selection.rtf");
  const std::string before = Saved(a);
  a.SetSelPosLen(3, 4, false);
  Key(a, 24);
  a.SetSelPosLen(3, 0, false);
  ASSERT_FALSE(a.IsSelected());
  const std::string text = Utf8Encode(a.GetTextFast());
  Key(a, 22);
  const std::string pasted = Utf8Encode(a.GetTextFast());
  for (const char* word : {"f", "after", "wide", "c"}) {
    EXPECT_NE(pasted.find(word), std::string::npos) << word << " gone from: " << pasted;
  }
  EXPECT_EQ(pasted.size(), text.size() + std::string("wide\tc").size() + 1) << pasted;
  EXPECT_EQ(Saved(a), before);
}

// two-tables.rtf: a cut from the text into the first table leaves notes
// of the cells it emptied. Only that cut's own copy, pasted before the
// text changed again, puts them back: another copy pasted at the same
// place, or the cut's copy after a change, goes in as a paste.
TEST_F(EditorCutPasteBack, OnlyTheCutsOwnCopyRightAfterItRefillsTheCells) {
  struct TCase {
    const char* Name;
    std::function<void(EditorCutPasteBack&)> Between;  // after the cut
    bool PutBack;
  };
  const TCase cases[] = {
      {"the cut's copy at once", [](EditorCutPasteBack&) {}, true},
      {"a copy ending in the other table, after other pastes",
       [](EditorCutPasteBack& t) {
         t.Select(t.a, "Middle words.", 0, "Middle words.", 6);
         t.Key(t.a, 3);
         t.a.SetSelPosLen(0, 0, false);
         TParagraph* sierra = ParagraphStarting(t.a, "Sierra");
         t.a.Memo()->Cursor()->MoveTo(sierra, sierra->CharCount);
         t.Key(t.a, 22);
         t.a.HideSelection();
         t.Select(t.a, "Middle words.", 7, "Yone text", 4);
         t.Key(t.a, 3);
       },
       false},
      {"the cut's copy after a letter was typed",
       [](EditorCutPasteBack& t) {
         TParagraph* sierra = ParagraphStarting(t.a, "Sierra");
         t.a.Memo()->Cursor()->MoveTo(sierra, sierra->CharCount);
         t.Type(t.a, u"x");
       },
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    LoadFixture(a, "two-tables.rtf");
    if (HasFatalFailure()) return;
    const std::string before = Saved(a);
    Select(a, "Intro words here.", 6, "Aone text", 4);
    Key(a, 24);
    TParagraph* intro = ParagraphStarting(a, "Intro");
    ASSERT_NE(intro, nullptr);
    TParagraph* table = intro->NextPar();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->ParagraphType(), zqIsTable);
    const std::string cellBefore = Utf8Encode(table->GetCell(0, 0)->WideText());
    c.Between(*this);
    a.HideSelection();
    intro = ParagraphStarting(a, "Intro");
    a.Memo()->Cursor()->MoveTo(intro, intro->CharCount);
    Key(a, 22);
    if (c.PutBack) {
      EXPECT_EQ(Saved(a), before);
    } else {
      // The first table's cell keeps what the cut left in it.
      TParagraph* first = nullptr;
      for (TParagraph* p = a.Memo()->Body()->FirstPar(); p != nullptr; p = p->NextPar()) {
        if (p->IsTable() && p->GetCell(0, 0) != nullptr &&
            Utf8Encode(p->GetCell(0, 0)->WideText()) == cellBefore) {
          first = p;
        }
      }
      EXPECT_NE(first, nullptr) << "the cell the cut left as \"" << cellBefore
                                << "\" was refilled:\n"
                                << Outline(a);
    }
  }
}

}  // namespace
