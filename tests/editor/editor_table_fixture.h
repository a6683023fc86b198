// Shared by the table command tests: small tables from RTF, a dump of the
// whole text as a tree, and moving the cursor into cells.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "tests/editor/editor_test_support.h"

namespace editor_table_fixture {

// One RTF row of cells of the given width in twips each.
inline std::string Row(std::initializer_list<const char*> cells, int width = 1440) {
  std::string r = "\\trowd";
  for (size_t i = 1; i <= cells.size(); ++i) {
    r += "\\cellx" + std::to_string(width * static_cast<int>(i));
  }
  r += "\\pard\\intbl ";
  for (const char* c : cells) r += std::string(c) + "\\cell ";
  return r + "\\row\n";
}

inline std::string Text(const TParagraph* p) {
  std::string s;
  for (char16_t c : p->WideText()) s.push_back(c < 128 ? static_cast<char>(c) : '?');
  return s;
}

// Writes down the rows the insert commands hand to their hook.
class TTableEditor : public editor_test::TLoggedEditor {
public:
  void AfterInsertRow(TParagraph* NewRow) override { Inserted.push_back(NewRow); }
  std::vector<TParagraph*> Inserted;
};

class TableTest : public ::testing::Test {
protected:
  // "before", the rows, "after".
  void Open(const std::string& rows) {
    ASSERT_TRUE(editor_test::ShowLoaded(
        editor, editor_test::Document("\\pard before\\par\n" + rows + "\\pard after\\par"), 700,
        500));
    cursor = editor.TextCursor();
    block = editor.Memo()->Body();
  }
  void UndoOn() { editor.SetEditOptions(editor.EditOptions() + TZqEditOptions{zqActivateUndo}); }
  void OptionEx(TZqEditOptionsExItem item, bool on) {
    TZqEditOptionsEx o = editor.EditOptionsEx();
    if (on) {
      o.Include(item);
    } else {
      o.Exclude(item);
    }
    editor.SetEditOptionsEx(o);
  }
  // The n-th table among the top-level paragraphs.
  TParagraph* TableNr(int n = 0) {
    for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->NextPar()) {
      if (p->ParagraphType() == zqIsTable && n-- == 0) return p;
    }
    return nullptr;
  }
  int TableCount() {
    int n = 0;
    for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->NextPar()) {
      n += p->ParagraphType() == zqIsTable;
    }
    return n;
  }
  TParagraph* Cell(int row, int col, int table = 0) {
    TParagraph* t = TableNr(table);
    return t != nullptr ? t->GetCell(row, col) : nullptr;
  }
  void At(TParagraph* par, int32_t pos = 0) {
    ASSERT_NE(par, nullptr);
    cursor->HideSelection();
    cursor->MoveTo(par, pos, false);
    ASSERT_EQ(cursor->active_paragraph, par);
  }
  // The texts of a table's cells, row by row; a cell's paragraphs are
  // joined by "|".
  std::vector<std::vector<std::string>> Grid(int table = 0) {
    std::vector<std::vector<std::string>> grid;
    TParagraph* t = TableNr(table);
    if (t == nullptr) return grid;
    for (TParagraph* r = t->ChildPar(); r != nullptr; r = r->NextPar()) {
      std::vector<std::string> row;
      for (TParagraph* c = r->ChildPar(); c != nullptr; c = c->NextPar()) {
        std::string s = Text(c);
        for (TParagraph* k = c->ChildPar(); k != nullptr; k = k->NextPar()) s += "|" + Text(k);
        row.push_back(s);
      }
      grid.push_back(row);
    }
    return grid;
  }
  // The whole text as a tree: depth, kind, merge flags, attributes, text.
  std::string Dump() {
    std::string out;
    for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->Next()) {
      out += std::string(static_cast<size_t>(p->depth()) * 2, ' ');
      out += std::to_string(static_cast<int>(p->ParagraphType()));
      if (p->prop.Contains(paprIsTable)) out += " cell";
      if (p->prop.Contains(paprRowMerge)) out += " rowmerge";
      if (p->prop.Contains(paprRowMergeFirst)) out += " rowfirst";
      if (p->prop.Contains(paprColMerge)) out += " colmerge";
      if (p->prop.Contains(paprColMergeFirst)) out += " colfirst";
      const AnsiString attrs = p->AGetZqSS(false, false, true, false, false);
      out += " [" + std::string(attrs.begin(), attrs.end()) + "] \"" + Text(p) + "\"\n";
    }
    return out;
  }
  std::string CursorText() {
    return cursor->active_paragraph != nullptr ? Text(cursor->active_paragraph) : "<none>";
  }

  TTableEditor editor;
  TZqRTFDataCursor* cursor = nullptr;
  TZqRTFDataBlock* block = nullptr;
};

}  // namespace editor_table_fixture
