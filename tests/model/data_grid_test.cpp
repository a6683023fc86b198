/*
 * Builds small template tables, fills them from rows held in memory and compares the resulting
 * rows, cell texts and attributes with expected values. Grid turns a layout string into a template
 * and activates it; GridUpdate then pulls values through MemoryAdapter, which switches between
 * master rows and one detail set on EnterGroup and ExitGroup. Rows flattens the table to one
 * string per row, so a single assertion covers order and content. Template and adapter meet in the
 * cell names, which have to equal entries of the adapter's fields. The last test leaves tables
 * aside and covers adapter defaults and the decoding of archive text.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "paragraph_test_support.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqDataSetAdapter.h"
#include "source/model/ZqRTEDefsConsts.h"

namespace {

using paragraph_test::Document;
using paragraph_test::ExpectTreeInvariants;
using paragraph_test::MessageOf;

// Rows of named fields in memory; a nested data set "items" holds the
// details of each master row, keyed by the master's row name. A data set
// entered without a key comes whole from `sets`; there a third column names
// the master of a detail row.
class MemoryAdapter : public TZqDataSetAbstractAdapter {
public:
  // Column names in the order of the values of a row; the position found here serves as index into
  // rows, details and sets alike. Column 0 doubles as the row key.
  std::vector<UnicodeString> fields{u"name", u"qty"};
  std::vector<std::vector<UnicodeString>> rows;
  std::map<UnicodeString, std::vector<std::vector<UnicodeString>>> details;
  std::map<UnicodeString, std::vector<std::vector<UnicodeString>>> sets;
  // Handed out when GetNextRow runs past the last row. Empty stands for an ordinary end, other
  // text for a source that broke off.
  UnicodeString nextError;

  // Nesting is tracked by a flag and one pointer, not by a stack: a group entered inside a group
  // would replace the first, and the next ExitGroup would lead straight back to the master rows.
  // ExitGroup ignores its arguments, so returning null is enough.
  TObject* EnterGroup(TObject*, const UnicodeString& name, const UnicodeString* MasterID) override {
    inDetail = true;
    ++enters;
    // Indexing a map adds an empty entry for an unknown key, so a master without details yields
    // zero rows. The pointer stays valid while keys are added, because std::map does not move its
    // elements.
    detailRows = MasterID != nullptr ? &details[*MasterID] : &sets[name];
    return nullptr;
  }
  UnicodeString GetRowID(TObject*) override { return rows[nr_ - 1][0]; }
  // Needs rows of three columns, so a test that scans in two passes has to fill `sets` and not
  // `details`.
  UnicodeString GetMasterID(TObject*) override { return (*detailRows)[detailNr - 1][2]; }
  void ExitGroup(TObject*, TObject*) override {
    // detailRows and detailNr keep their values. Field access looks at the flag first, so they
    // don't disturb the master rows, but after the next EnterGroup SetRowNr has to place detailNr
    // again.
    inDetail = false;
    ++exits;
  }
  int32_t GetRowCount(TObject*) override { return int32_t(Current().size()); }
  TObject* BeginGroupAPI() override {
    base = 0;
    return nullptr;
  }
  // Row numbers count from the row a GotoRow went to.
  bool SetRowNr(TObject*, int32_t nr) override {
    (inDetail ? detailNr : nr_) = inDetail ? nr : base + nr;
    return nr <= GetRowCount(nullptr);
  }
  bool GetFirstRow(TObject*) override {
    nr_ = 1;
    return !rows.empty();
  }
  bool GetNextRow(TObject*, UnicodeString& error) override {
    // At the last row nr_ stays where it is, so the getters that index with nr_ - 1 remain in
    // range after the end was reported.
    if (nr_ < int32_t(rows.size())) return ++nr_, true;
    error = nextError;
    return false;
  }
  // Stores the zero-based index of the match: with rows a and b, key b gives base 1, and
  // SetRowNr(1) then selects nr_ 2. An unknown key leaves base as it was and still returns true;
  // among duplicate keys the last one counts.
  bool GotoRow(TObject*, const UnicodeString& key) override {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i][0] == key) base = int32_t(i);
    }
    return true;
  }
  int32_t GetColFieldindex(TObject*, const UnicodeString& name) override {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i] == name) return int32_t(i);
    }
    return -1;
  }
  UnicodeString GetColFieldname(TObject*, int32_t index) override { return fields[index]; }
  // A row number outside the current set gives "?", so a wrong position shows up as text in a
  // cell. The column index is not checked and has to come from a successful GetColFieldindex.
  UnicodeString GetColFieldString(TObject*, int32_t index) override {
    const auto& set = Current();
    const int32_t nr = inDetail ? detailNr : nr_;
    return nr >= 1 && nr <= int32_t(set.size()) ? set[nr - 1][index] : u"?";
  }
  UnicodeString GetRowNameAndKey(TObject*) override {
    return inDetail ? UnicodeString(u"item") : rows[nr_ - 1][0];
  }
  // Counted so that tests can compare them: a group that was entered has to be left again.
  int enters = 0;
  int exits = 0;

private:
  const std::vector<std::vector<UnicodeString>>& Current() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<std::vector<UnicodeString>> none;
    if (!inDetail) return rows;
    return detailRows != nullptr ? *detailRows : none;
  }
  bool inDetail = false;
  int32_t nr_ = 1;
  int32_t detailNr = 1;
  int32_t base = 0;
  std::vector<std::vector<UnicodeString>>* detailRows = nullptr;
};

class DataGrid : public Document {
protected:
  // A template table: one row per entry; header "H", data "D", footer "F",
  // group "G" (a row group for the nested level).
  TParagraph* Grid(const char* layout) {
    TParagraph* table = paragraph_test::AddTable(AddTop(u"before"), int(strlen(layout)), 2);
    int r = 0;
    for (const char* k = layout; *k; ++k, ++r) {
      TParagraph* row = table->get_Rows(r);
      TParagraph* a = row->ChildPar();
      TParagraph* b = a->NextPar();
      // AddTable leaves row and column digits in the cells, such as 10 for row 1, column 0. They
      // are cleared so that loaded values are not appended to them.
      a->SetWideText(u"");
      b->SetWideText(u"");
      if (*k == 'H') {
        row->prop.Include(paprIsHeader);
        a->SetWideText(u"Name");
        b->SetWideText(u"Qty");
      } else if (*k == 'F') {
        row->prop.Include(paprIsFooter);
        a->SetWideText(u"end");
      } else if (*k == 'G' || *k == 'S') {
        // A group row carries no cells. Its name selects the nested data set, and the rows behind
        // it are that set's template. S stores level 0, which puts its rows beside the masters; G
        // leaves the level unset.
        row->SetParagraphType(zqIsTableRowGroup);
        row->SetChildPar(nullptr);
        row->SetName(*k == 'G' ? u"items" : u"notes");
        if (*k == 'S') row->ASet(ZqAT_GROUPLEVEL, 0);
      } else {
        // Cell names choose the fields to load. The # tells appending from replacing: a loaded 3
        // gives #3 in the first case and plain 3 in the second.
        a->SetName(u"name");
        b->SetName(u"qty");
        b->SetWideText(u"#");
      }
    }
    // Activation makes the rows built above the template, so they have to be complete by now.
    // EXPECT is used because ASSERT macros don't compile in a function that returns a value.
    EXPECT_TRUE(table->GridActivate(u"orders", 300, 10));
    return table;
  }
  static std::vector<std::u16string> Rows(TParagraph* table) {
    std::vector<std::u16string> out;
    for (TParagraph* r = table->ChildPar(); r != nullptr; r = r->NextPar()) {
      std::u16string line;
      for (TParagraph* c = r->ChildPar(); c != nullptr; c = c->NextPar()) {
        // The separator is added once the line holds text. An empty last cell still shows, as in
        // "end|", but an empty first cell leaves no trace.
        if (!line.empty()) line += u'|';
        line += c->WideText();
      }
      out.push_back(line);
    }
    return out;
  }
};

const TZqGridUpdateModes kLoad{zqLoadDataCells};

TEST_F(DataGrid, HeaderDataAndFooterRows) {
  TParagraph* table = Grid("HDF");
  MemoryAdapter adapter;
  adapter.rows = {{u"apple", u"3"}, {u"pear", u"5"}};
  EXPECT_FALSE(table->GridUpdate(kLoad, &adapter));
  ExpectTreeInvariants(body);
  EXPECT_EQ(Rows(table),
            (std::vector<std::u16string>{u"Name|Qty", u"apple|#3", u"pear|#5", u"end|"}));
  TParagraph* data = table->get_Rows(1);
  // The default of -1 tells a missing level from a stored level 0. Index 1 below is the place of
  // the data row in the template HDF, counted from zero.
  EXPECT_EQ(data->AGetDef(ZqAT_GROUPLEVEL, -1), 0);
  EXPECT_EQ(data->SourceTemplateIndex(), 1);
  EXPECT_EQ(data->Name(), u"apple");
  // The loaded header row no longer has the header flag, though it keeps its text and has the
  // height of 300 given to GridActivate.
  EXPECT_FALSE(table->get_Rows(0)->prop.Contains(paprIsHeader));
  EXPECT_EQ(table->get_Rows(0)->AGetDef(ZqAT_BoxMaxHeight, 0), 300);

  // Replacing the template text; no rows at all for an empty source.
  table->GridUpdate({zqLoadDataCells, zqDontAppendToTemplateText}, &adapter);
  EXPECT_EQ(Rows(table)[1], u"apple|3");
  // Header and footer depend on data too: with zero rows the table ends up without children, not
  // with a bare heading.
  adapter.rows.clear();
  table->GridUpdate(kLoad, &adapter);
  EXPECT_EQ(table->ChildPar(), nullptr);
}

TEST_F(DataGrid, HeaderRowsServeAsDataRowsAndActivationKeepsTheFirstRows) {
  // Without a D row the headers are repeated for each record: 2 template rows times 3 records make
  // 6 rows.
  TParagraph* table = Grid("HH");
  MemoryAdapter adapter;
  adapter.rows = {{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}};
  table->GridUpdate(kLoad, &adapter);
  EXPECT_EQ(Rows(table).size(), 6u);

  // Four rows shrink to two template rows, the header and one more. The text 10 proves that the
  // second is the row directly behind the header.
  TParagraph* plain = paragraph_test::AddTable(AddTop(u"x"), 4, 1);
  plain->get_Rows(0)->prop.Include(paprIsHeader);
  ASSERT_TRUE(plain->GridActivate(u"g", 200, 1));
  int templates = 0;
  for (TParagraph* t = plain->TemplatePar(); t != nullptr; t = t->NextPar()) ++templates;
  EXPECT_EQ(templates, 2);
  EXPECT_EQ(plain->TemplatePar()->NextPar()->ChildPar()->WideText(), u"10");
  EXPECT_FALSE(AddTop(u"y")->GridActivate(u"g", 200, 1));
}

TEST_F(DataGrid, MasterDetailRowsFollowTheirMaster) {
  TParagraph* table = Grid("DGD");
  MemoryAdapter adapter;
  adapter.rows = {{u"apple", u"3"}, {u"pear", u"5"}};
  adapter.details[u"apple"] = {{u"red", u"1"}, {u"green", u"2"}};
  table->GridUpdate(kLoad, &adapter);
  ExpectTreeInvariants(body);
  EXPECT_EQ(Rows(table),
            (std::vector<std::u16string>{u"apple|#3", u"red|#1", u"green|#2", u"pear|#5"}));
  EXPECT_EQ(table->get_Rows(1)->AGetDef(ZqAT_GROUPLEVEL, 0), 1);
  // pear has no details, yet its group is entered and left as well, so two masters give two exits.
  EXPECT_EQ(adapter.exits, 2);
}

TEST_F(DataGrid, TwoPassScanPutsEachDetailUnderItsMaster) {
  // A master row, then the items group with its own header, data and footer. A master with details
  // gets one set of these around them; plum has none and stays a single row.
  TParagraph* table = Grid("DGHDF");
  MemoryAdapter adapter;
  adapter.rows = {{u"plum", u"7"}, {u"apple", u"3"}, {u"pear", u"5"}};
  // Details arrive in one pass over their own data set, in any order.
  adapter.sets[u"items"] = {{u"red", u"1", u"pear"},
                            {u"green", u"2", u"apple"},
                            {u"lost", u"9", u"nobody"},
                            {u"blue", u"4", u"pear"}};
  std::vector<std::u16string> events;
  std::vector<TParagraph*> lastRows;
  // The callback captures locals by reference while doc belongs to the fixture, so no update may
  // run after they are gone.
  doc.FOnGridUpdateProcessRow = [&](TZqRTFDataCollectionBase*, TZqGridUpdateProcessRowState state,
                                    const TZqGridUpdateModes&, TParagraph*,
                                    const UnicodeString& set, const UnicodeString& master,
                                    TZqGridUpdateClientRows* client) {
    // Indexed by the state's value, so the texts have to keep the order of the enumerators.
    static const char16_t* const names[] = {u"start", u"data", u"row", u"final"};
    events.push_back(std::u16string(names[state]) + u" " + set + u"/" + master);
    if (state == zqstGroupFinalize) lastRows.push_back(client->FLast);
  };
  table->GridUpdate({zqLoadDataCells, zqTwoPassCompleteScan}, &adapter);
  ExpectTreeInvariants(body);
  ASSERT_EQ(Rows(table),
            (std::vector<std::u16string>{u"plum|#7", u"apple|#3", u"Name|Qty", u"green|#2", u"end|",
                                         u"pear|#5", u"Name|Qty", u"red|#1", u"blue|#4", u"end|"}));
  // Masters are loaded first, so that a detail finds its row. red opens pear's group and green
  // opens apple's; blue finds pear's group open and adds only data and row. lost names an unknown
  // master and raises no event. The groups are finished at the end in table order, apple before
  // pear, although pear's was started first.
  EXPECT_EQ(events,
            (std::vector<std::u16string>{
                u"row plum/", u"row apple/", u"row pear/", u"start items/pear", u"data items/pear",
                u"row items/pear", u"start items/apple", u"data items/apple", u"row items/apple",
                u"data items/pear", u"row items/pear", u"final items/apple", u"final items/pear"}));
  ASSERT_EQ(lastRows.size(), 2u);
  // When a group is finished, FLast is its closing row: the footers at rows 4 and 9, not the last
  // details.
  EXPECT_EQ(lastRows[0], table->get_Rows(4));
  EXPECT_EQ(lastRows[1], table->get_Rows(9));
  TParagraph* detail = table->get_Rows(7);
  EXPECT_EQ(detail->AGetDef(ZqAT_GROUPLEVEL, 0), 1);
  EXPECT_FALSE(table->get_Rows(9)->prop.Contains(paprIsFooter));
  EXPECT_EQ(adapter.enters, adapter.exits);
}

TEST_F(DataGrid, SequentialGroupsFollowTheLevelTheyBelongTo) {
  MemoryAdapter adapter;
  adapter.rows = {{u"apple", u"3"}, {u"pear", u"5"}};
  adapter.details[u"apple"] = {{u"red", u"1"}};
  // notes is filled in `sets` because a group of level 0 belongs to no master; it is entered
  // without a key and read by its name.
  adapter.sets[u"notes"] = {{u"paid", u"0"}};
  const TZqGridUpdateModes sequential{zqLoadDataCells, zqAllowSequentialGroups};

  // A group of level 0 lists its data set after the rows of level 0.
  TParagraph* table = Grid("DSD");
  table->GridUpdate(sequential, &adapter);
  EXPECT_EQ(Rows(table), (std::vector<std::u16string>{u"apple|#3", u"pear|#5", u"paid|#0"}));
  EXPECT_EQ(table->get_Rows(2)->AGetDef(ZqAT_GROUPLEVEL, -1), 0);

  // Met inside the details, it is handed up and comes once, after every
  // master and its details.
  table = Grid("DGDSD");
  table->GridUpdate(sequential, &adapter);
  ExpectTreeInvariants(body);
  ASSERT_EQ(Rows(table),
            (std::vector<std::u16string>{u"apple|#3", u"red|#1", u"pear|#5", u"paid|#0"}));
  EXPECT_EQ(table->get_Rows(1)->AGetDef(ZqAT_GROUPLEVEL, -1), 1);
  EXPECT_EQ(table->get_Rows(3)->AGetDef(ZqAT_GROUPLEVEL, -1), 0);
  EXPECT_EQ(adapter.enters, adapter.exits);
}

TEST_F(DataGrid, ErrorsShowWhereTheyHappen) {
  TParagraph* table = Grid("D");
  MemoryAdapter adapter;
  // Setup 0 is a plain table, 1 is marked as a grid but gets no adapter, 2 has both but no
  // template. Setup 1 lacks a template too, so its message shows that the adapter is checked
  // first.
  for (const auto& [setup, message] :
       std::vector<std::pair<int, const char*>>{{0, "Paragraph is not a dynamic table!"},
                                                {1, "Need data adapter!"},
                                                {2, "No template defined in this table!"}}) {
    TParagraph* t = paragraph_test::AddTable(AddTop(u"x"), 1, 1);
    if (setup >= 1) t->prop.Include(paprGridTable);
    try {
      t->GridUpdate(kLoad, setup == 1 ? nullptr : &adapter);
      FAIL() << message;
    } catch (const Exception& e) {
      EXPECT_EQ(MessageOf(e), message);
    }
  }

  // A sequential source that fails ends the rows with one red row.
  adapter.SetNaviMode(zqadFirstNext);
  adapter.rows = {{u"a", u"1"}, {u"b", u"2"}};
  // In this mode rows come through GetFirstRow and GetNextRow, and the latter hands out the text
  // behind b. Rows already loaded stay, and the message takes a third row.
  adapter.nextError = u"connection lost";
  table->GridUpdate(kLoad, &adapter);
  ASSERT_EQ(Rows(table), (std::vector<std::u16string>{u"a|#1", u"b|#2", u"connection lost"}));
  TParagraph* red = table->get_Rows(2)->ChildPar();
  EXPECT_EQ(red->AGetDef(ZqAT_ShadingValue, 0), 10);

  // A row update with a field the source does not know shows {ERR}.
  adapter.nextError = u"";
  TParagraph* row = table->get_Rows(1);
  // The template is consulted again at each row update, so renaming its cell now changes what is
  // loaded. price is no field, GetColFieldindex gives -1, and the failure stays in that one cell.
  auto* tmpl = dynamic_cast<TParagraph*>(row->SourceTemplate());
  ASSERT_NE(tmpl, nullptr);
  tmpl->ChildPar()->NextPar()->SetName(u"price");
  row->GridUpdate({zqLoadDataCells, zqDontAppendToTemplateText}, &adapter);
  EXPECT_EQ(Rows(table)[1], u"b|{ERR}");
  EXPECT_THROW(row->GridUpdate(kLoad, nullptr), Exception);
  ExpectTreeInvariants(body);
}

TEST_F(DataGrid, TheContainerHandsOutTheAdapterAndFollowsTheRows) {
  TParagraph* table = Grid("D");
  MemoryAdapter adapter;
  adapter.rows = {{u"a", u"1"}, {u"b", u"2"}};
  UnicodeString asked;
  // With null passed as adapter, the update asks the document for one, by the name given to
  // GridActivate. The adapter remains a local of the test.
  doc.FOnGridUpdateGetDataAdapter = [&](TZqRTFDataCollectionBase*, const UnicodeString& name,
                                        TZqDataSetAbstractAdapter*& a, TParagraph*, TParagraph*,
                                        TParagraph*, TParagraph*, const TZqGridUpdateModes&) {
    asked = name;
    a = &adapter;
  };
  std::vector<TParagraph*> followed;
  doc.FOnGridUpdateProcessRow = [&](TZqRTFDataCollectionBase*, TZqGridUpdateProcessRowState state,
                                    const TZqGridUpdateModes&, TParagraph* grid,
                                    const UnicodeString&, const UnicodeString&,
                                    TZqGridUpdateClientRows* client) {
    EXPECT_EQ(state, zqstDataSingleRow);
    EXPECT_EQ(grid, table);
    followed.push_back(client->FCurrent);
  };
  table->GridUpdate(kLoad, nullptr);
  EXPECT_EQ(asked, u"orders");
  ASSERT_EQ(followed.size(), 2u);
  EXPECT_EQ(followed[1], table->get_Rows(1));
}

TEST_F(DataGrid, TemplatesMoveBetweenChildrenAndChain) {
  TParagraph* table = paragraph_test::AddTable(AddTop(u"x"), 2, 1);
  TParagraph* firstRow = table->ChildPar();
  // The original rows move into the template and copies take their place. Comparing addresses
  // shows that the same firstRow later comes back as child.
  EXPECT_EQ(table->MoveChildrenToTemplate(), firstRow);
  EXPECT_EQ(table->TemplatePar(), firstRow);
  EXPECT_EQ(table->RowCount(), 2);  // a copy of the chain became the children
  EXPECT_EQ(table->MoveTemplateToChildren(), nullptr);
  EXPECT_EQ(table->ChildPar(), firstRow);
  EXPECT_EQ(table->TemplatePar(), nullptr);
  TParagraph* source = paragraph_test::AddTable(AddTop(u"y"), 1, 1);
  // Given another table, the call takes over its rows: they stand behind a new group row of level
  // 1, with this table as parent, and the source is left without children.
  TParagraph* group = table->MoveChildrenToTemplate(source, true, 1);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->ParagraphType(), zqIsTableRowGroup);
  EXPECT_EQ(group->AGetDef(ZqAT_GROUPLEVEL, 0), 1);
  EXPECT_EQ(source->ChildPar(), nullptr);
  EXPECT_EQ(group->NextPar()->ParentPar(), table);
  ExpectTreeInvariants(body);
}

// An archive holding one entry in memory.
class OneEntryArchive : public TZqIoZIPInterfaceAbstract {
public:
  std::string bytes;
  bool OpenRead(TStream&) override { return true; }
  bool OpenWrite(TStream&) override { return true; }
  void Close() override {}
  int32_t FileCount() override { return 1; }
  UnicodeString Filename(int32_t) override { return u"a.txt"; }
  // ExtractToString gets its bytes from here. The false for an unknown name turns into an empty
  // string there.
  bool ExtractToStream(const UnicodeString& name, TStream& s) override {
    if (name != u"a.txt") return false;
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    return true;
  }
  void AddFromStream(const UnicodeString&, TStream&) override {}
};

TEST(DataSetAdapter, DefaultsAndArchiveText) {
  // The base class works as an empty source: no first row, no fields, and NOP as the error text
  // for a next row.
  TZqDataSetAbstractAdapter base;
  UnicodeString error;
  EXPECT_FALSE(base.GetFirstRow(nullptr));
  EXPECT_FALSE(base.GetNextRow(nullptr, error));
  EXPECT_EQ(error, u"NOP");
  EXPECT_EQ(base.NaviMode(), zqadRecordNumber);
  EXPECT_EQ(base.GetColFieldindex(nullptr, u"x"), -1);
  MemoryAdapter named;
  EXPECT_EQ(named.GetColFieldTitle(nullptr, 1), u"qty");

  OneEntryArchive zip;
  // The bytes FF FE select UTF-16 with the low byte first; without them each byte is one
  // character, so E9 becomes é. Lengths are given because the data holds zero bytes: 2 for the
  // mark and 4 for two characters make 6. The literals are split since a following a would be read
  // as part of the hex escape.
  for (const auto& [bytes, text] : std::vector<std::pair<std::string, std::u16string>>{
           {std::string("\xFF\xFE"
                        "a\0b\0",
                        6),
            u"ab"},
           {std::string("\xFF\xFE"
                        "a\0b",
                        5),
            u"a"},  // a lone last byte is not read
           {std::string("\xFF\xFE", 2), u""},
           {std::string("caf\xE9"), u"caf\u00E9"}}) {
    zip.bytes = bytes;
    EXPECT_EQ(zip.ExtractToString(u"a.txt"), text);
  }
  EXPECT_EQ(zip.ExtractToString(u"missing"), u"");
}

}  // namespace
