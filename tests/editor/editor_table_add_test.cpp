// Making tables at the cursor, at the end and as free paragraphs; header
// and footer rows, widths, borders and the cell callback; named tables;
// grid templates from a data adapter; sorting rows; and tables made here
// read back equal from RTF and QVX.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/dialogs.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqDataSetAdapter.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace editor_table_add {

std::string U8(const UnicodeString& s) { return Utf8Encode(s); }

// The rows of a table as "a|b/c|d" (cell texts, rows split by "/").
std::string Cells(TParagraph* table) {
  std::string out;
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    if (!out.empty()) out += "/";
    std::string r;
    for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
      // The separator depends on the cell's position and not on its text, so empty cells can be
      // counted: two of them give "|" and three give "||".
      if (cell != row->ChildPar()) r += "|";
      r += U8(cell->GetText(false, false, false));
    }
    out += r;
  }
  return out;
}

// A cell attribute over the table as "a,b/c,d" (-1 where not set).
std::string CellCodes(TParagraph* table, int32_t code) {
  std::string out;
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    if (!out.empty()) out += "/";
    std::string r;
    for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
      if (cell != row->ChildPar()) r += ",";
      // The default of -1 keeps a missing attribute apart from one stored as 0.
      r += std::to_string(cell->AGetDef(code, -1));
    }
    out += r;
  }
  return out;
}

std::string TableRow(std::initializer_list<const char*> cells) {
  std::string r = "\\trowd";
  // \cellx gives the right edge of a cell, so counting starts at 1. Two cells get the edges 2000
  // and 4000.
  for (size_t i = 1; i <= cells.size(); ++i) r += "\\cellx" + std::to_string(2000 * static_cast<int>(i));
  r += "\\pard\\intbl ";
  for (const char* c : cells) r += std::string(c) + "\\cell ";
  return r + "\\row\n";
}

// The top-level paragraphs as "text" or "[table a|b/c|d]", joined by " ; ".
std::string Outline(TZqCustomRtfEdit& editor) {
  std::string out;
  for (TParagraph* p = editor.Memo()->Body()->FirstPar(); p != nullptr; p = p->NextPar()) {
    if (!out.empty()) out += " ; ";
    // A table shows its cells in brackets, so a single row of two empty cells reads "[|]" while an
    // empty paragraph adds nothing between its separators.
    out += p->ParagraphType() == zqIsTable ? "[" + Cells(p) + "]" : U8(p->GetText(false, false, false));
  }
  return out;
}

// A data source of two columns in memory; it writes down the group calls.
class TMemoryAdapter : public TZqDataSetAbstractAdapter {
public:
  std::vector<UnicodeString> Fields{u"name", u"price"};
  // Titles match Fields by index. A field without a title gets an empty one.
  std::vector<UnicodeString> Titles{u"Name", u"Price"};
  TZqDataSetAdapterOptions AdapterOptions;
  std::vector<std::string> Calls;
  // Cells (by field) the adapter asks to remove, and a label column.
  UnicodeString RemoveField;
  UnicodeString LabelField;
  // Built in AfterTemplateGridCreation when there are no columns.
  bool BuildRowsItself = false;

  TZqDataSetAdapterOptions Options() override { return AdapterOptions; }
  TObject* BeginGroupAPI() override {
    Calls.push_back("begin");
    // The address of FApi serves as the token of the group calls. EndGroupAPI() writes "end?" if
    // it gets a different one back.
    return &FApi;
  }
  void EndGroupAPI(TObject* api) override {
    Calls.push_back(api == &FApi ? "end" : "end?");
  }
  TObject* EnterGroup(TObject*, const UnicodeString& Name, const UnicodeString*) override {
    Calls.push_back("enter " + U8(Name));
    // A new object is made for each entered group, so its address is unique while the adapter
    // lives. ExitGroup() uses that address to look up the name.
    FGroups.push_back(std::make_unique<TObject>());
    FGroupNames[FGroups.back().get()] = U8(Name);
    return FGroups.back().get();
  }
  void ExitGroup(TObject*, TObject* group) override {
    Calls.push_back("exit " + FGroupNames[group]);
  }
  int32_t GetColumnCount(TObject*) override { return static_cast<int32_t>(Fields.size()); }
  UnicodeString GetColFieldname(TObject*, int32_t index) override {
    // An index out of range gives an empty name and does not read past the vector.
    return index >= 0 && index < static_cast<int32_t>(Fields.size()) ? Fields[index] : u"";
  }
  int32_t GetColFieldindex(TObject*, const UnicodeString& FieldName) override {
    for (size_t i = 0; i < Fields.size(); ++i) {
      if (Fields[i] == FieldName) return static_cast<int32_t>(i);
    }
    return -1;
  }
  UnicodeString GetColFieldTitle(TObject*, int32_t index) override {
    return index >= 0 && index < static_cast<int32_t>(Titles.size()) ? Titles[index] : u"";
  }
  void TemplateUpdateCell(TObject*, int32_t index, TParagraph* cell, int32_t Row,
                          TZqAdapterCellStates& State) override {
    // The call is written down before the states are changed below, so the log shows the header
    // and footer states as the editor passed them.
    Calls.push_back("cell " + std::to_string(index) + " row " + std::to_string(Row) +
                    (State.Contains(zqstIsHeader) ? " header" : "") +
                    (State.Contains(zqstIsFooter) ? " footer" : ""));
    // Removal applies in header and footer rows too, while the label state below is left out of
    // header rows.
    if (!RemoveField.empty() && cell->Name() == RemoveField) State.Include(zqstRemoveThisCell);
    if (!LabelField.empty() && cell->Name() == LabelField && !State.Contains(zqstIsHeader)) {
      State.Include(zqstIsLabel);
    }
  }
  void AfterTemplateGridCreation(TObject*, const UnicodeString& Tablename,
                                 TParagraph*& grid) override {
    Calls.push_back("after " + U8(Tablename));
    // Rows are added just to a grid that has none, so a grid already filled from columns stays as
    // it is.
    if (BuildRowsItself && grid != nullptr && grid->ChildPar() == nullptr) {
      auto row = grid->CreateRow(nullptr, true);
      row->InputCell()->SetWideText(u"own");
      grid->EndRow(std::move(row));
    }
  }

private:
  TObject FApi;
  std::vector<std::unique_ptr<TObject>> FGroups;
  std::map<TObject*, std::string> FGroupNames;
};

// Message boxes answered and written down.
class TMessages {
public:
  TMessages() {
    // The responder holds a pointer to this object, so the destructor has to take it out again.
    // Answering IDOK lets the editor go on without a user.
    SetMessageBoxResponder([this](const TMessageBoxRequest& r) {
      Texts.push_back(U8(r.Text));
      return IDOK;
    });
  }
  ~TMessages() { SetMessageBoxResponder({}); }
  std::vector<std::string> Texts;
};

class EditorTableAdd : public ::testing::Test {
protected:
  void Show(const std::string& rtf) {
    // A failed assertion leaves this helper and not the test that called it.
    ASSERT_TRUE(ShowLoaded(editor, rtf, 700, 500));
    // The cursor is fetched anew after each load, as several tests load more than one document.
    cursor = editor.TextCursor();
  }
  void SetUp() override { Show(Paragraphs({"before", "after"})); }
  TParagraph* Par(int index) {
    TParagraph* p = editor.Memo()->Body()->FirstPar();
    // The walk stops at the end of the text, so an index that is too large gives null.
    for (int i = 0; i < index && p != nullptr; ++i) p = p->NextPar();
    return p;
  }
  void At(TParagraph* par, int32_t pos) {
    // The selection is dropped first, so that the command under test starts from a bare cursor
    // position.
    cursor->HideSelection();
    ASSERT_TRUE(cursor->MoveTo(par, pos, false));
  }
  void UndoOn() {
    // The options are changed in a copy and set as a whole, which keeps the ones that were on
    // already.
    TZqEditOptions options = editor.EditOptions();
    options.Include(zqActivateUndo);
    editor.SetEditOptions(options);
  }

  TZqCustomRtfEdit editor{nullptr};
  TZqRTFDataCursor* cursor = nullptr;
};

// ================================================================ creation

TEST_F(EditorTableAdd, NothingToMakeGivesNil) {
  At(Par(0), 6);
  // No data rows and no header or footer row leave nothing to build, so the result is null and the
  // text stays untouched.
  EXPECT_EQ(editor.TableAdd(3, 0, {}), nullptr);
  EXPECT_EQ(Outline(editor), "before ; after");
  // A column count below one makes one column.
  TParagraph* cell = editor.TableAdd(0, 1, {});
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->ParentPar()->ChildrenCount(), 1);
}

TEST_F(EditorTableAdd, TableGoesWhereTheCursorIs) {
  struct Case {
    const char* name;
    int pos;  // in "before"
    TZqTableAddOptions options;
    std::string outline;
  } cases[] = {
      {"at the end of a paragraph", 6, {}, "before ; [|] ; after"},
      {"inside the text: split", 3, {}, "bef ; [|] ; ore ; after"},
      {"at the end of the text", 3, {zqtblAppendTableAtEnd}, "before ; after ; [|]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case loads the text again, because the table of the case before would show up in the
    // outline.
    Show(Paragraphs({"before", "after"}));
    // Position 6 is the end of "before" and position 3 falls between "bef" and "ore". The last
    // case also uses 3 and shows that appending at the end does not split the paragraph.
    At(Par(0), c.pos);
    ASSERT_NE(editor.TableAdd(2, 1, c.options), nullptr);
    EXPECT_EQ(Outline(editor), c.outline);
  }
}

TEST_F(EditorTableAdd, EmptyParagraphBecomesTheTable) {
  Show(Paragraphs({"before", "", "after"}));
  TParagraph* empty = Par(1);
  // The indent is set so that the test can see it disappear when the paragraph turns into a table.
  empty->ASet(ZqAT_IndentLeft, 720);
  At(empty, 0);
  TParagraph* cell = editor.TableAdd(2, 2, {});
  // Going up from the cell to its row and then its table ends at the same object. The paragraph is
  // converted in place, and pointers to it stay valid.
  EXPECT_EQ(cell->ParentPar()->ParentPar(), empty);
  EXPECT_EQ(empty->ParagraphType(), zqIsTable);
  EXPECT_FALSE(empty->AHasAttrib(ZqAT_IndentLeft)) << "paragraph attributes go";
  EXPECT_EQ(Outline(editor), "before ; [|/|] ; after");
}

TEST_F(EditorTableAdd, RowsGoIntoTheTableAroundTheCursor) {
  Show(Document("\\pard before\\par\n" + TableRow({"a1", "b1"}) + TableRow({"a2", "b2"}) +
                "\\pard after"));
  TParagraph* table = Par(1);
  ASSERT_EQ(table->ParagraphType(), zqIsTable);
  At(table->GetCell(0, 0), 0);
  // The cursor is in the first row, so the new row goes between the two old ones. The callback
  // counts columns from 1, while GetCell() counts from 0.
  TParagraph* first = editor.TableAdd(2, 1, {}, nullptr, [](int32_t, int32_t col, TParagraph* par) {
    par->SetWideText(col == 1 ? u"n1" : u"n2");
  });
  EXPECT_EQ(Outline(editor), "before ; [a1|b1/n1|n2/a2|b2] ; after");
  EXPECT_EQ(first, table->GetCell(1, 0));
  // Nested tables are allowed on request: the new table goes into the cell.
  At(table->GetCell(0, 1), 2);
  TParagraph* nestedCell = editor.TableAdd(1, 1, {zqtblAllowNestedTables});
  ASSERT_NE(nestedCell, nullptr);
  TParagraph* nested = nestedCell->ParentPar()->ParentPar();
  // The cell around the cursor is the parent of the new table. The outer table keeps three rows,
  // its two loaded ones and the one inserted above.
  EXPECT_EQ(nested->ParentPar(), table->GetCell(0, 1));
  EXPECT_EQ(table->RowCount(), 3);
}

TEST_F(EditorTableAdd, HeaderAndFooterRowsAndWhatTheCallbackSees) {
  At(Par(0), 6);
  std::vector<std::pair<int, int>> seen;
  TParagraph* first = editor.TableAdd(
      3, 2, {zqtblCreateHeaderRow, zqtblCreateFooterRow}, nullptr,
      [&](int32_t row, int32_t col, TParagraph* par) {
        seen.emplace_back(row, col);
        par->SetWideText(Utf8Decode(std::to_string(row) + ":" + std::to_string(col)));
      });
  TParagraph* table = first->ParentPar()->ParentPar();
  // The callback gets -1 as the row number of the header and -2 for the footer, while data rows
  // count from 1. Code that fills in data can test for a positive row.
  EXPECT_EQ(Cells(table), "-1:1|-1:2|-1:3/1:1|1:2|1:3/2:1|2:2|2:3/-2:1|-2:2|-2:3");
  // Four rows of three columns make twelve calls, so no cell is passed twice or left out.
  ASSERT_EQ(seen.size(), 12u);
  std::vector<bool> header, footer;
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    header.push_back(row->prop.Contains(paprIsHeader));
    footer.push_back(row->prop.Contains(paprIsFooter));
  }
  EXPECT_EQ(header, (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(footer, (std::vector<bool>{false, false, false, true}));
  // With a header row the result is the first cell of the header and not of the first data row.
  EXPECT_EQ(first, table->GetCell(0, 0));
  // Header and footer rows alone are made without data rows too.
  At(Par(0), 6);
  TParagraph* onlyHeader = editor.TableAdd(2, 0, {zqtblCreateHeaderRow});
  ASSERT_NE(onlyHeader, nullptr);
  EXPECT_TRUE(onlyHeader->ParentPar()->prop.Contains(paprIsHeader));
}

TEST_F(EditorTableAdd, WidthsShareTenThousand) {
  struct Case {
    int cols;
    TZqTableAddOptions options;
    std::string widths;
  } cases[] = {
      {3, {}, "3333,3333,3334"},
      {1, {}, "10000"},
      {4, {zqtblCreateIndentColumn}, "200,2300,2500,2500,2500"},
      {7, {}, "1428,1428,1428,1428,1428,1428,1432"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widths);
    // Each new table goes straight after "before" and pushes the earlier ones down, so the text
    // need not be loaded again.
    At(Par(0), 6);
    TParagraph* table = editor.TableAdd(c.cols, 1, c.options)->ParentPar()->ParentPar();
    // The last column takes what the division leaves over: 10000 / 7 is 1428, six of them make
    // 8568, and 1432 remain. An indent column takes its 200 from the first regular column, so 2500
    // becomes 2300 and the sum stays 10000.
    EXPECT_EQ(CellCodes(table, ZqAT_COLWIDTH_PC), c.widths);
    // A cell without an absolute width reads -1. When none has one, the string holds nothing but
    // the characters of -1 and commas.
    EXPECT_EQ(CellCodes(table, ZqAT_COLWIDTH).find_first_not_of("-1,"), std::string::npos);
  }
}

TEST_F(EditorTableAdd, IndentColumnAndItsBorders) {
  for (const bool bordersToo : {false, true}) {
    SCOPED_TRACE(bordersToo);
    At(Par(0), 6);
    TZqTableAddOptions options{zqtblCreateIndentColumn, zqtblActivateBorders};
    if (bordersToo) options.Include(zqtblActivateBordersInIndentCol);
    TParagraph* cell = editor.TableAdd(2, 1, options);
    TParagraph* row = cell->ParentPar();
    TParagraph* indent = row->ChildPar();
    // The indent column comes in addition to the two columns asked for, so the row has three cells
    // and the result is the second of them.
    EXPECT_EQ(cell, indent->NextPar()) << "the result is the first regular cell";
    EXPECT_EQ(indent->AGetDef(ZqAT_CELLFlags, 0), 4);
    EXPECT_EQ(indent->AGetDef(ZqAT_BorderFlags, -1), bordersToo ? 11 : -1);
    // The flags add up from bits: 3 is left and top, 4 is right and 8 is bottom. This single row
    // ends its table, so inner cells get 3 + 8 = 11 and the last column gets 15. The indent cell
    // stays at -1 unless its own option is set.
    EXPECT_EQ(CellCodes(row->ParentPar(), ZqAT_BorderFlags), bordersToo ? "11,11,15" : "-1,11,15");
  }
}

TEST_F(EditorTableAdd, CallbackEndsRowsAndRemovesCells) {
  struct Case {
    const char* name;
    // A case steers the building by adding states to the cell it is given: zqstLevelEnd closes the
    // row after that cell, and zqstParError takes the cell out.
    std::function<void(int32_t, int32_t, TParagraph*)> mark;
    std::string cells;
  } cases[] = {
      {"row ends after the second of four",
       [](int32_t row, int32_t col, TParagraph* par) {
         // The row closes after column 2 and columns 3 and 4 go on in a row of their own. Three
         // rows asked for therefore become four.
         if (row == 1 && col == 2) par->SetState(par->State() + TParOneParStates{zqstLevelEnd});
       },
       "1|2/3|4/1|2|3|4/1|2|3|4"},
      {"level end on the last cell changes nothing",
       [](int32_t, int32_t col, TParagraph* par) {
         // The row would end after column 4 anyway, so no empty row is added.
         if (col == 4) par->SetState(par->State() + TParOneParStates{zqstLevelEnd});
       },
       "1|2|3|4/1|2|3|4/1|2|3|4"},
      {"second cell removed",
       [](int32_t, int32_t col, TParagraph* par) {
         // The state is set in each row, so column 2 is missing from all three.
         if (col == 2) par->SetState(par->State() + TParOneParStates{zqstParError});
       },
       "1|3|4/1|3|4/1|3|4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    At(Par(0), 6);
    TParagraph* first = editor.TableAdd(4, 3, {}, nullptr, [&](int32_t row, int32_t col, TParagraph* par) {
      par->SetWideText(Utf8Decode(std::to_string(col)));
      c.mark(row, col, par);
    });
    TParagraph* table = first->ParentPar()->ParentPar();
    EXPECT_EQ(Cells(table), c.cells);
    // Each row's widths still add up to the whole.
    for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
      int32_t sum = 0;
      for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
        sum += cell->AGetDef(ZqAT_COLWIDTH_PC, 0);
      }
      // A quarter of the width is 2500. A row cut to two cells would come to 5000 and one that
      // lost a cell to 7500 if the shares were not worked out again.
      EXPECT_EQ(sum, 10000);
    }
  }
  // The first cell removed: the result is the first cell that stays.
  At(Par(0), 6);
  TParagraph* first = editor.TableAdd(2, 1, {}, nullptr, [](int32_t, int32_t col, TParagraph* par) {
    par->SetWideText(Utf8Decode(std::to_string(col)));
    // The result must not point to the removed cell, since callers go up from it to the row and
    // the table.
    if (col == 1) par->SetState(par->State() + TParOneParStates{zqstParError});
  });
  EXPECT_EQ(U8(first->GetText(false, false, false)), "2");
}

TEST_F(EditorTableAdd, CallbackThatRaisesLeavesAFinishedRow) {
  At(Par(0), 6);
  EXPECT_THROW(editor.TableAdd(3, 2, {}, nullptr,
                               [](int32_t row, int32_t col, TParagraph*) {
                                 if (row == 2 && col == 2) throw Exception(u"stop");
                               }),
               Exception);
  TParagraph* table = Par(1);
  ASSERT_EQ(table->ParagraphType(), zqIsTable);
  // The first row is complete with three cells. The second keeps the two cells made up to the
  // exception, including the one whose callback raised it, and the third cell is missing.
  EXPECT_EQ(Cells(table), "||/|");
}

TEST_F(EditorTableAdd, GroupLevelsOfDataRows) {
  // Collapsible rows add one to the level passed in, so 0 becomes 1 and 2 becomes 3. Level 0
  // without them stores no attribute, and the header row gets none in any case listed.
  struct Case {
    TZqTableAddOptions options;
    int level;
    std::vector<int> levels;  // header, data, data (-1: none)
  } cases[] = {
      {{zqtblCreateHeaderRow}, 0, {-1, -1, -1}},
      {{zqtblCreateHeaderRow}, 2, {-1, 2, 2}},
      {{zqtblCreateHeaderRow, zqtblCreateCollapsibleRows}, 0, {-1, 1, 1}},
      {{zqtblCreateHeaderRow, zqtblCreateCollapsibleRows}, 2, {-1, 3, 3}},
  };
  for (const Case& c : cases) {
    At(Par(0), 6);
    TParagraph* table =
        editor.TableAdd(1, 2, c.options, nullptr, nullptr, nullptr, nullptr, nullptr, c.level)
            ->ParentPar()
            ->ParentPar();
    std::vector<int> levels;
    for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
      levels.push_back(row->AGetDef(ZqAT_GROUPLEVEL, -1));
    }
    EXPECT_EQ(levels, c.levels);
  }
}

TEST_F(EditorTableAdd, StylesOfHeaderFooterAndOtherCells) {
  TZqTextStyle cells(Par(0)->RTFProps()), header(Par(0)->RTFProps()), footer(Par(0)->RTFProps());
  // The attribute is just a marker here. Three different values show which style reached which
  // row.
  cells.ASet(ZqAT_SpaceBefore, 11);
  header.ASet(ZqAT_SpaceBefore, 22);
  footer.ASet(ZqAT_SpaceBefore, 33);
  At(Par(0), 6);
  TParagraph* table = editor
                          .TableAdd(1, 1, {zqtblCreateHeaderRow, zqtblCreateFooterRow}, &cells,
                                    nullptr, &header, &footer)
                          ->ParentPar()
                          ->ParentPar();
  EXPECT_EQ(CellCodes(table, ZqAT_SpaceBefore), "22/11/33");
  At(Par(0), 6);
  table = editor.TableAdd(1, 1, {zqtblCreateHeaderRow}, &cells)->ParentPar()->ParentPar();
  EXPECT_EQ(CellCodes(table, ZqAT_SpaceBefore), "11/11") << "no header style: the cells' one";
}

TEST_F(EditorTableAdd, NamedTables) {
  Show(Paragraphs({"before", "", "after"}));
  // BeginTable() sets two flags with different lifetimes. The pending name is used up by the first
  // table made at the cursor, while the announcement lasts until EndTable().
  editor.BeginTable(u"Prices", 108, 1, 2);
  EXPECT_TRUE(editor.FBeginTableAnnounced);
  EXPECT_TRUE(editor.FBeginTableNamePending);
  EXPECT_EQ(editor.FBeginTableGR, 108);
  At(Par(1), 0);
  editor.TableAdd(2, 1, {});
  EXPECT_EQ(Par(1)->ParagraphType(), zqIsTable);
  EXPECT_EQ(U8(Par(1)->Name()), "Prices") << "the empty paragraph became the named table";
  EXPECT_FALSE(editor.FBeginTableNamePending);
  EXPECT_EQ(editor.FindTable(u"Prices"), Par(1));
  // A table at the cursor no longer takes the name; one at the end does
  // while the table stays announced.
  At(Par(0), 6);
  TParagraph* unnamed = editor.TableAdd(1, 1, {})->ParentPar()->ParentPar();
  // The pending flag is cleared by now, so a table at the cursor stays without a name although the
  // announcement is still on.
  EXPECT_EQ(U8(unnamed->Name()), "");
  TParagraph* atEnd = editor.TableAdd(1, 1, {zqtblAppendTableAtEnd});
  // The name is read from the result itself here, and not two parents up as for a table made at
  // the cursor.
  EXPECT_EQ(U8(atEnd->Name()), "Prices");
  std::unique_ptr<TParagraph> free(editor.TableAdd(1, 1, {zqtblCreateTableAsFreeParagraph}));
  EXPECT_EQ(U8(free->Name()), "Prices");
  editor.EndTable();
  EXPECT_FALSE(editor.FBeginTableAnnounced);
  // Ending the table also resets the value 108 kept from BeginTable(), so it does not carry over
  // to later tables.
  EXPECT_EQ(editor.FBeginTableGR, 0);
  TParagraph* later = editor.TableAdd(1, 1, {zqtblAppendTableAtEnd});
  EXPECT_EQ(U8(later->Name()), "");
  // A named table at a paragraph with text goes after it.
  editor.BeginTable(u"Second", 0, 0, 0);
  // Position 2 lies inside "before", where a table without a name would split the text into "be"
  // and "fore".
  At(Par(0), 2);
  editor.TableAdd(1, 1, {});
  EXPECT_EQ(U8(Par(1)->Name()), "Second");
  EXPECT_EQ(U8(Par(0)->GetText(false, false, false)), "before") << "no split for a named table";
}

TEST_F(EditorTableAdd, FreeParagraphIsNotLinked) {
  const std::string outline = Outline(editor);
  // The free table is linked to no parent or sibling, so the caller owns it and has to delete it.
  std::unique_ptr<TParagraph> table(editor.TableAdd(2, 2, {zqtblCreateTableAsFreeParagraph}));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->ParagraphType(), zqIsTable);
  EXPECT_EQ(table->RowCount(), 2);
  EXPECT_EQ(table->ParentPar(), nullptr);
  EXPECT_EQ(table->PrevPar(), nullptr);
  EXPECT_EQ(Outline(editor), outline);
}

TEST_F(EditorTableAdd, CursorAfterTheTableOrInItsLastCell) {
  // With a single paragraph nothing follows the new table, so the cursor has no place to go until
  // a paragraph is made.
  Show(Paragraphs({"before"}));
  At(Par(0), 6);
  TParagraph* first = editor.TableAdd(2, 1, {zqtblPutCursorAfterTable});
  TParagraph* table = first->ParentPar()->ParentPar();
  ASSERT_NE(table->NextPar(), nullptr) << "a paragraph was made after the table";
  EXPECT_EQ(cursor->active_paragraph, table->NextPar());
  EXPECT_EQ(cursor->active_posinpar, 0);
  EXPECT_EQ(Outline(editor), "before ; [|] ; ");
  // With a paragraph there already, none is made.
  At(Par(0), 6);
  // The new table lands between "before" and the earlier table. Its next sibling is then a table
  // and cannot take the cursor, so an empty paragraph is put between the two.
  editor.TableAdd(1, 1, {zqtblPutCursorAfterTable});
  EXPECT_EQ(Outline(editor), "before ; [] ;  ; [|] ; ") << "a table follows: a paragraph is made";
  EXPECT_EQ(cursor->active_paragraph, Par(2));
  // A standard paragraph after the table takes the cursor.
  At(Par(0), 3);
  // The split leaves "ore" right after the table. It takes the cursor, and no empty paragraph is
  // made.
  editor.TableAdd(1, 1, {zqtblPutCursorAfterTable});
  // Twenty characters reach just into the next table, which is enough to show that nothing was put
  // between "ore" and it.
  EXPECT_EQ(Outline(editor).substr(0, 20), "bef ; [] ; ore ; [] ");
  EXPECT_EQ(cursor->active_paragraph, Par(2));
  At(Par(0), 6);
  first = editor.TableAdd(3, 2, {zqtblPlaceCursorInLastCell});
  // GetCell() counts from 0, so (1, 2) is the last cell of two rows and three columns.
  EXPECT_EQ(cursor->active_paragraph, first->ParentPar()->ParentPar()->GetCell(1, 2));
}

TEST_F(EditorTableAdd, AddTableWithBorders) {
  Show(Paragraphs({"before"}));
  // The three indents are larger in size than 360. The cells below come out with 360, -360 and
  // 360, so the sign of the first-line indent is kept.
  Par(0)->ASet(ZqAT_IndentLeft, 1000);
  Par(0)->ASet(ZqAT_IndentFirst, -2000);
  Par(0)->ASet(ZqAT_IndentRight, 900);
  At(Par(0), 6);
  TParagraph* first = editor.AddTable(2, 2, true);
  TParagraph* table = first->ParentPar()->ParentPar();
  // Left and top everywhere, right in the last column, bottom in the last
  // row (the table ends its parent).
  EXPECT_EQ(CellCodes(table, ZqAT_BorderFlags), "3,7/11,15");
  EXPECT_EQ(CellCodes(table, ZqAT_BorderWidth), "10,10/10,10");
  EXPECT_EQ(CellCodes(table, ZqAT_IndentLeft), "360,360/360,360");
  EXPECT_EQ(CellCodes(table, ZqAT_IndentFirst), "-360,-360/-360,-360");
  EXPECT_EQ(CellCodes(table, ZqAT_IndentRight), "360,360/360,360");
  // AddTable() puts the cursor into the last cell without being given an option for it.
  EXPECT_EQ(cursor->active_paragraph, table->GetCell(1, 1));
  // Without borders no border flags.
  At(Par(0), 6);
  table = editor.AddTable(2, 1, false)->ParentPar()->ParentPar();
  EXPECT_EQ(CellCodes(table, ZqAT_BorderFlags), "-1,-1");
}

TEST_F(EditorTableAdd, BottomBorderOnlyWhereTheTableEnds) {
  Show(Document("\\pard before\\par\n" + TableRow({"a1"}) + TableRow({"a2"}) + "\\pard after"));
  TParagraph* table = Par(1);
  At(table->GetCell(0, 0), 0);
  editor.TableAdd(1, 1, {zqtblActivateBorders});
  // 7 is left, top and right without the bottom bit 8, because the old second row still follows
  // the new one.
  EXPECT_EQ(table->GetCell(1, 0)->AGetDef(ZqAT_BorderFlags, -1), 7) << "rows follow: no bottom";
  // The table has three rows after the first insertion, so index 2 is its last row. The row added
  // there gets index 3 and closes the table, which brings the bottom border.
  At(table->GetCell(2, 0), 0);
  editor.TableAdd(1, 1, {zqtblActivateBorders});
  EXPECT_EQ(table->GetCell(3, 0)->AGetDef(ZqAT_BorderFlags, -1), 15);
}

TEST_F(EditorTableAdd, OneUndoTakesTheTableBack) {
  UndoOn();
  struct Case {
    const char* name;
    std::vector<std::string> pars;
    int par, pos;
  } cases[] = {
      {"after a paragraph", {"before", "after"}, 0, 6},
      {"splitting a paragraph", {"before", "after"}, 0, 3},
      {"an empty paragraph", {"before", "", "after"}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(Paragraphs(c.pars));
    // The undo list is emptied after loading, so the one undo below can concern nothing but the
    // table.
    editor.UndoClear();
    const std::string outline = Outline(editor);
    At(Par(c.par), c.pos);
    // Header row and cursor placement are included on purpose, because the split, the rows and a
    // paragraph made after the table must go back in a single step.
    editor.TableAdd(2, 2, {zqtblCreateHeaderRow, zqtblPutCursorAfterTable});
    // Without this check a command that did nothing would pass the comparison after the undo.
    ASSERT_NE(Outline(editor), outline);
    EXPECT_TRUE(editor.Undo());
    EXPECT_EQ(Outline(editor), outline);
  }
  // Rows added to a table: one undo gives the table back.
  Show(Document("\\pard before\\par\n" + TableRow({"a1", "b1"}) + "\\pard after"));
  editor.UndoClear();
  At(Par(1)->GetCell(0, 0), 0);
  editor.TableAdd(2, 2, {});
  EXPECT_EQ(Outline(editor), "before ; [a1|b1/|/|] ; after");
  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(Outline(editor), "before ; [a1|b1] ; after");
}

// =========================================================== dynamic grids

class EditorDynamicGrid : public EditorTableAdd {
protected:
  TParagraph* Grid(const UnicodeString& name, TZqDataSetAbstractAdapter* a, TParagraph* parent,
                   const TZqTableAddOptions& options, const TStrings* fields = nullptr,
                   const TZqPrepareTemplateRowEvent& prepare = nullptr) {
    // The helper passes on the arguments the tests vary and fixes the rest. The 300 comes back as
    // the default row height of the grid.
    return editor.AddDynamicGrid(name, a, parent, 300, options, fields, 0, nullptr, nullptr,
                                 nullptr, prepare, nullptr);
  }
  TMemoryAdapter adapter;
};

TEST_F(EditorDynamicGrid, Refusals) {
  struct Case {
    const char* name;
    bool withAdapter;
    bool badParent;
    bool noColumns;
    std::string message;
  } cases[] = {
      {"neither adapter nor fields", false, false, false, "TZqDataSetAdapter is required"},
      {"parent is no table", true, true, false, "Subgrid can only be appended to a table"},
      {"adapter without columns", true, false, true, "No columns defined in dataset."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(Paragraphs({"before", "after"}));
    // Each case has its own adapter, so its log starts empty and clearing its fields does not
    // affect the next case.
    TMemoryAdapter a;
    if (c.noColumns) a.Fields.clear();
    At(Par(0), 6);
    std::string message;
    try {
      // Par(1) is the plain paragraph "after", which serves as the parent that is no table.
      Grid(u"g", c.withAdapter ? &a : nullptr, c.badParent ? Par(1) : nullptr, {});
    } catch (const Exception& e) {
      // If nothing is raised the message stays empty and the comparison below fails.
      message = U8(e.Message());
    }
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(Outline(editor), "before ; after") << "nothing left behind";
    if (c.noColumns) {
      // The adapter is asked after the empty grid is made, which is its chance to add rows itself.
      // The group is closed although the call ends in an exception, so begin and end stay paired.
      EXPECT_EQ(a.Calls, (std::vector<std::string>{"begin", "after g", "end"}));
    }
  }
}

TEST_F(EditorDynamicGrid, AdapterWithoutColumnsMayBuildTheGridItself) {
  adapter.Fields.clear();
  // The same empty field list that is refused above is accepted here, because the grid has a row
  // once the adapter's last callback returns.
  adapter.BuildRowsItself = true;
  At(Par(0), 6);
  TParagraph* grid = Grid(u"own", &adapter, nullptr, {});
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(Cells(grid), "own");
  EXPECT_TRUE(grid->prop.Contains(paprGridTable));
}

TEST_F(EditorDynamicGrid, GridFromTwoColumnsWithAHeaderRow) {
  At(Par(0), 6);
  std::vector<int> prepared;
  TParagraph* grid = Grid(u"items", &adapter, nullptr,
                          {zqtblCreateHeaderRow, zqtblAllowNestedTables, zqtblPutCursorAfterTable},
                          nullptr, [&](TObject* sender, TParagraph* g, int32_t index, TParagraph* row) {
                            EXPECT_EQ(sender, &editor);
                            EXPECT_EQ(row->ParentPar(), g);
                            prepared.push_back(index);
                          });
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid, Par(1));
  EXPECT_EQ(U8(grid->Name()), "items");
  EXPECT_TRUE(grid->prop.Contains(paprGridTable));
  EXPECT_EQ(grid->AGetDef(ZqAT_ROWDefaultHeight, 0), 300);
  EXPECT_NE(grid->TemplatePar(), nullptr) << "the rows are the grid's template";
  // The header row shows the titles and the data row stays empty, as it is a pattern for rows to
  // come.
  EXPECT_EQ(Cells(grid), "Name|Price/|");
  // The handler runs once for each row, with 0 for the header and 1 for the data row, and the row
  // is linked to its grid by then.
  EXPECT_EQ(prepared, (std::vector<int>{0, 1}));
  for (TParagraph* row = grid->ChildPar(); row != nullptr; row = row->NextPar()) {
    // Rows carry the name of the grid and cells the name of their field, in the header too. Cells
    // are therefore found by name and not by their text.
    EXPECT_EQ(U8(row->Name()), "items");
    EXPECT_EQ(U8(row->ChildPar()->Name()), "name");
    EXPECT_EQ(U8(row->ChildPar()->NextPar()->Name()), "price");
  }
  // The index is the position of the field in the adapter, so "price" gives 1.
  EXPECT_EQ(grid->GetCell(0, 1)->SourceTemplateIndex(), 1);
  EXPECT_EQ(adapter.Calls,
            (std::vector<std::string>{"begin", "cell 0 row 0 header", "cell 1 row 0 header",
                                      "cell 0 row 1", "cell 1 row 1", "after items", "end"}));
  // The cursor options of nesting and placing after the table do not apply.
  EXPECT_EQ(Outline(editor), "before ; [Name|Price/|] ; after");
}

TEST_F(EditorDynamicGrid, FieldListWithoutAdapterAndCellsTheAdapterRemoves) {
  TStringList fields;
  fields.Add(u"a");
  fields.Add(u"b");
  fields.Add(u"c");
  At(Par(0), 6);
  // A field list alone is enough for a grid. The cells take their names from it and stay empty
  // without a header row.
  TParagraph* grid = Grid(u"plain", nullptr, nullptr, {}, &fields);
  EXPECT_EQ(Cells(grid), "||");
  EXPECT_EQ(U8(grid->GetCell(0, 2)->Name()), "c");
  // The adapter removes one column, and a label column names the cell
  // before it.
  adapter.RemoveField = u"price";
  At(Par(0), 6);
  grid = Grid(u"less", &adapter, nullptr, {zqtblCreateHeaderRow, zqtblCreateFooterRow});
  // "price" is taken out of the header, data and footer rows, which leaves one cell in each. The
  // data and footer cells are empty, hence the two slashes at the end.
  EXPECT_EQ(Cells(grid), "Name//");
  adapter.RemoveField.clear();
  adapter.LabelField = u"price";
  adapter.Calls.clear();
  At(Par(0), 6);
  grid = Grid(u"labels", &adapter, nullptr, {zqtblCreateFooterRow});
  // There is no header row, so the label state is set in both rows. The first cell of each shows
  // the title "Price", and in the first row it carries column index 1, that of the label field.
  EXPECT_EQ(Cells(grid), "Price|/Price|");
  EXPECT_EQ(grid->GetCell(0, 0)->SourceTemplateIndex(), 1);
  // The log was cleared, so index 0 is "begin" and 1 and 2 are the data row. The footer counts as
  // row 0 like a header, and the states tell them apart.
  EXPECT_EQ(adapter.Calls[3], "cell 0 row 0 footer");
}

TEST_F(EditorDynamicGrid, SubGridMovesIntoItsParent) {
  At(Par(0), 6);
  TParagraph* parent = Grid(u"orders", &adapter, nullptr, {zqtblCreateHeaderRow});
  // The parent's template holds a row group already.
  TParagraph* group = new TParagraph(parent->RTFDataBlock());
  group->SetParagraphType(zqIsTableRowGroup);
  group->SetName(u"customers");
  // The group goes to the end of the template chain, so the rows of the sub-grid must come after
  // it. It is counted in the number taken next.
  parent->TemplatePar()->LastSibling()->SetNextPar(group);
  const int32_t before = parent->TemplatePar()->SiblingCount();
  const std::string outline = Outline(editor);
  adapter.Calls.clear();
  // With this option the adapter is led through the master group first. The log below enters
  // "customers" before "lines" and leaves them in reverse order.
  adapter.AdapterOptions = {zqadRequireMasterGroup};
  adapter.Fields = {u"line", u"qty", u"sum"};
  adapter.Titles = {u"Line", u"Qty", u"Sum"};
  TParagraph* result = Grid(u"lines", &adapter, parent, {zqtblCreateHeaderRow});
  // The new grid is merged into its parent, so the caller gets the parent back and no table of its
  // own.
  EXPECT_EQ(result, parent);
  EXPECT_EQ(Outline(editor), outline) << "nothing new in the text";
  // The template goes on with a group of that name and the new rows.
  EXPECT_EQ(parent->TemplatePar()->SiblingCount(), before + 3);
  TParagraph* moved = group->NextPar();
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->ParagraphType(), zqIsTableRowGroup);
  EXPECT_EQ(U8(moved->Name()), "lines");
  std::string rows;
  // The rows follow the group as siblings and are not its children, so the walk goes along the
  // chain.
  for (TParagraph* row = moved->NextPar(); row != nullptr; row = row->NextPar()) {
    EXPECT_EQ(row->ParagraphType(), zqIsTableRow);
    EXPECT_EQ(U8(row->Name()), "lines");
    EXPECT_EQ(row->ParentPar(), parent);
    for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
      rows += U8(cell->GetText(false, false, false)) + ",";
    }
    rows += "/";
  }
  EXPECT_EQ(rows, "Line,Qty,Sum,/,,,/");
  EXPECT_EQ(adapter.Calls.front(), "begin");
  EXPECT_EQ(adapter.Calls[1], "enter customers");
  EXPECT_EQ(adapter.Calls[2], "enter lines");
  // The log is compared from its end, which leaves the number of cell calls in between open.
  const std::vector<std::string> tail(adapter.Calls.end() - 4, adapter.Calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"after lines", "exit lines", "exit customers", "end"}));
}

TEST_F(EditorDynamicGrid, EditorsAdapterIsTheDefault) {
  editor.SetZqDataSetAdapter(&adapter);
  At(Par(0), 6);
  TParagraph* grid = Grid(u"d", nullptr, nullptr, {});
  EXPECT_EQ(Cells(grid), "|");
  EXPECT_EQ(adapter.Calls.front(), "begin");
  // The adapter belongs to the derived fixture and is destroyed before the editor, so the editor
  // must let go of it first.
  editor.SetZqDataSetAdapter(nullptr);
}

// ================================================================= sorting

class EditorTableSort : public EditorTableAdd {
protected:
  void SetUp() override {
    Show(Document("\\pard before\\par\n" + TableRow({"Name", "Qty"}) + TableRow({"pear", "10"}) +
                  TableRow({"Banana", "9"}) + TableRow({"fig", "100"}) + TableRow({"apple", "1"}) +
                  "\\pard after"));
    table = Par(1);
    ASSERT_EQ(table->ParagraphType(), zqIsTable);
    // TableRow() writes no header mark, so the flag is set by hand. It is what keeps the first row
    // out of the sorting.
    table->ChildPar()->prop.Include(paprIsHeader);
  }
  TZqParagraphListCompareObj Basis() {
    // The comparison is a member of the editor, so it is wrapped with this fixture and may not be
    // used after the test.
    return [this](TParagraph* a, TParagraph* b, int32_t param, const TZqParagraphCompareModes& m,
                  TObject* data) { return editor.BasisRowCompare(a, b, param, m, data); };
  }
  TParagraph* table = nullptr;
};

TEST_F(EditorTableSort, ByColumnNumbersReverseAndCase) {
  struct Case {
    const char* name;
    int col;
    TZqParagraphCompareModes modes;
    std::string cells;
  } cases[] = {
      {"numbers", 1, {zqCompareNumbers}, "Name|Qty/apple|1/Banana|9/pear|10/fig|100"},
      {"numbers reversed", 1, {zqCompareNumbers, zqCompareSortReverse},
       "Name|Qty/fig|100/pear|10/Banana|9/apple|1"},
      // As text a shorter text sorts after a longer one it begins.
      {"numbers as text", 1, {}, "Name|Qty/fig|100/pear|10/apple|1/Banana|9"},
      {"names, case ignored", 0, {}, "Name|Qty/apple|1/Banana|9/fig|100/pear|10"},
      {"names with case", 0, {zqCompareCasesensitive}, "Name|Qty/Banana|9/apple|1/fig|100/pear|10"},
      {"names with case reversed", 0, {zqCompareCasesensitive, zqCompareSortReverse},
       "Name|Qty/pear|10/fig|100/apple|1/Banana|9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sorting changes the table in place, so each case starts from the loaded order again.
    SetUp();
    // The cell passed in names the column to sort by. It stands in for the cursor, which the next
    // test uses.
    editor.TableFilterSort(c.modes, Basis(), nullptr, table->GetCell(2, c.col),
                           zqListSimpleDataRows, nullptr);
    EXPECT_EQ(Cells(table), c.cells);
    EXPECT_TRUE(table->ChildPar()->prop.Contains(paprIsHeader)) << "the header row stays first";
  }
}

TEST_F(EditorTableSort, CursorCellAndFilter) {
  // No cell is passed below, so the column comes from the cursor, which stands in the quantity
  // column.
  At(table->GetCell(1, 1), 0);
  editor.TableFilterSort({zqCompareNumbers}, Basis(),
                         [](TParagraph* row, int32_t col, TObject*) {
                           // The filter returns true for rows that stay visible. Of 1, 9, 10 and
                           // 100 only the 1 fails.
                           return row->GetChildren(col)->AsNumber(u'.') >= 9;
                         },
                         nullptr, zqListSimpleDataRows, nullptr);
  EXPECT_EQ(Cells(table), "Name|Qty/apple|1/Banana|9/pear|10/fig|100");
  std::vector<bool> hidden;
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    hidden.push_back(row->prop.Contains(paprHidden));
  }
  // The flags are in sorted order, with the header first and then "apple" as the hidden row.
  // Hidden rows stay in the table, which is why Cells() still lists it.
  EXPECT_EQ(hidden, (std::vector<bool>{false, true, false, false, false}));
  // Outside a table nothing happens.
  At(Par(0), 0);
  editor.TableFilterSort({zqCompareSortReverse}, Basis(), nullptr, nullptr, zqListSimpleDataRows,
                         nullptr);
  EXPECT_EQ(Cells(table), "Name|Qty/apple|1/Banana|9/pear|10/fig|100");
}

TEST_F(EditorTableSort, BasisRowCompareOutsideTheCellsIsZero) {
  TParagraph* pear = table->GetCell(1, 0)->ParentPar();
  TParagraph* fig = table->GetCell(3, 0)->ParentPar();
  struct Case {
    TParagraph* a;
    TParagraph* b;
    int param;
    TZqParagraphCompareModes modes;
    int sign;
  } cases[] = {
      {pear, fig, 0, {}, 1},
      {pear, fig, 0, {zqCompareSortReverse}, -1},
      {pear, fig, 1, {zqCompareNumbers}, -1},
      {pear, fig, 2, {}, 0},
      {pear, fig, 99, {}, 0},
      {pear, fig, -1, {}, 0},
      {pear, Par(0), 0, {}, 0},
      {table->GetCell(1, 0), fig, 0, {}, 0},
  };
  for (const Case& c : cases) {
    const int32_t r = editor.BasisRowCompare(c.a, c.b, c.param, c.modes, nullptr);
    // The size of the result is left open. The expression reduces it to 1, 0 or -1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.param;
  }
}

TEST_F(EditorTableSort, RaisingComparisonIsShownAndChangesNothing) {
  TMessages messages;
  const std::string cells = Cells(table);
  int calls = 0;
  editor.TableFilterSort(table, {}, [&](TParagraph*, TParagraph*, int32_t, const TZqParagraphCompareModes&, TObject*) -> int32_t {
    // Sorting four data rows takes at least three comparisons, so the second one is reached
    // whatever the method.
    if (++calls == 2) throw Exception(u"cannot compare");
    return -1;
  }, nullptr, zqListSimpleDataRows, 0, nullptr, nullptr);
  // An Exception from the comparison ends in a message box and does not reach the caller.
  EXPECT_EQ(messages.Texts, (std::vector<std::string>{"cannot compare"}));
  EXPECT_EQ(Cells(table), cells);
  // A filter that raises: shown too, and the hidden flags stay.
  editor.TableFilterSort(table, {}, nullptr, [&](TParagraph*, int32_t, TObject*) -> bool {
    // The lambda needs its return type written out, because a body that just throws would make it
    // void.
    throw Exception(u"cannot filter");
  }, zqListSimpleDataRows, 0, nullptr, nullptr);
  EXPECT_EQ(messages.Texts.back(), "cannot filter");
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    EXPECT_FALSE(row->prop.Contains(paprHidden));
  }
  // Anything else that is thrown goes on to the caller; the rows are back.
  EXPECT_THROW(editor.TableFilterSort(table, {}, [](TParagraph*, TParagraph*, int32_t, const TZqParagraphCompareModes&, TObject*) -> int32_t {
    // An int is not an Exception, so it is passed on without a message box. The count of two
    // messages at the end confirms this.
    throw 42;
  }, nullptr, zqListSimpleDataRows, 0, nullptr, nullptr), int);
  EXPECT_EQ(Cells(table), cells);
  EXPECT_EQ(messages.Texts.size(), 2u);
}

// ========================================================== read back equal

// Rows, cells, texts and the table codes these commands set; widths in
// steps of `step` hundredths of a percent.
std::string Dump(TParagraph* table, int32_t step) {
  std::string widths;
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
      // The division drops what the format cannot keep. With step 2, 3333 becomes 1666 and 3334
      // becomes 1667. A missing width of -1 becomes 0 with step 2 and stays -1 with step 1.
      widths += std::to_string(cell->AGetDef(ZqAT_COLWIDTH_PC, -1) / step) + ",";
    }
    widths += "/";
  }
  std::string out = Cells(table) + " widths " + widths + " borders " +
                    CellCodes(table, ZqAT_BorderFlags) + " rows";
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    // A row marked as both header and footer would be shown as a header.
    out += row->prop.Contains(paprIsHeader) ? " h" : row->prop.Contains(paprIsFooter) ? " f" : " d";
  }
  return out;
}

TEST_F(EditorTableAdd, TablesReadBackEqualFromRtfAndQvx) {
  At(Par(0), 6);
  editor.TableAdd(3, 2, {zqtblCreateHeaderRow, zqtblCreateFooterRow, zqtblActivateBorders}, nullptr,
                  [](int32_t row, int32_t col, TParagraph* par) {
                    par->SetWideText(Utf8Decode(std::to_string(row) + "." + std::to_string(col)));
                  });
  // The cursor goes back to the same place for each table, so the three stand in the text in
  // reverse order of their making.
  At(Par(0), 6);
  editor.AddTable(2, 2, true);
  At(Par(0), 6);
  editor.TableAdd(4, 1, {zqtblActivateBorders}, nullptr, [](int32_t, int32_t col, TParagraph* par) {
    par->SetWideText(Utf8Decode(std::to_string(col)));
    // This gives a table whose single row was broken in two, so rows closed early are read back as
    // well.
    if (col == 2) par->SetState(par->State() + TParOneParStates{zqstLevelEnd});
  });
  // RTF keeps percentages in fiftieths of a percent.
  for (const auto& [format, step] : {std::pair{"RTF", 2}, std::pair{"QVX", 1}}) {
    SCOPED_TRACE(format);
    std::vector<std::string> expected;
    for (TParagraph* p = Par(0); p != nullptr; p = p->NextPar()) {
      if (p->ParagraphType() == zqIsTable) expected.push_back(Dump(p, step));
    }
    // The count makes sure that the comparison at the end is not between two empty lists.
    ASSERT_EQ(expected.size(), 3u);
    TMemoryStream stream;
    ASSERT_TRUE(editor.SaveToStream(stream, Utf8Decode(format)));
    // Saving leaves the position at the end of the stream, so reading has to start from 0 again.
    stream.SetPosition(0);
    TZqCustomRtfEdit other(nullptr);
    other.SetBounds(0, 0, 700, 500);
    // The new editor needs a body before it can load, and its Memo() is used right afterwards.
    ASSERT_TRUE(other.CheckHasBody());
    ASSERT_TRUE(other.LoadFromStream(stream, Utf8Decode(format), true));
    std::vector<std::string> read;
    for (TParagraph* p = other.Memo()->Body()->FirstPar(); p != nullptr; p = p->NextPar()) {
      if (p->ParagraphType() == zqIsTable) read.push_back(Dump(p, step));
    }
    EXPECT_EQ(read, expected);
  }
}

}  // namespace editor_table_add
