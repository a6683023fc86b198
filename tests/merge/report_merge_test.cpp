// The report merge: templates of groups and bands become reports (text,
// paragraphs and tables as dumps), group runs, page header and footer
// bands, tables joined and snapped, bookmarks, sections, failures, and the
// report saved and read back.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/merge/ZqEval.h"
#include "source/merge/ZqRTEReport.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"

// A namespace of its own: the unity build joins the merge tests.
namespace report_merge_test {

// Builds report templates in memory, merges them into a second document and compares the outcome
// as plain text. Template turns short specifications into paragraphs, fields, bands and tables;
// World joins one template, one result and one merge, and its Run executes the merge and hands the
// result to DumpAll. Handlers installed on the merge supply field values and decide how often a
// group runs, mostly by reading the run number from the merge's stack, and write their calls to
// World's log. ScriptedMerge replaces the evaluator with prepared answers, while EvalWorld puts a
// real one back. Templates must be complete before Run.
std::string U8(const UnicodeString& s) { return Utf8Encode(s); }

// ------------------------------------------------------------------ dumps

// A paragraph's text; bookmarks as "[name" and "]", other objects left
// out. "^" in front marks a new page, "$" a new section.
std::string TextOf(TParagraph* p) {
  std::string out;
  for (int32_t i = 0; i < p->CharCount; ++i) {
    // An object takes a character position of its own, and GetObjectRef gives null for plain
    // characters. Since merge fields are among the objects left out, the template line "row {N}"
    // dumps as "row " with nothing after the blank.
    if (TZqTextObj* obj = p->GetObjectRef(i); obj != nullptr) {
      if (obj->ObjType() == zqobjBookmark) out += obj->IsEndTag() ? "]" : "[" + U8(obj->Name());
    } else {
      out += U8(UnicodeString(1, p->CharItem[i]));
    }
  }
  return out;
}

std::string ParLine(TParagraph* p) {
  std::string flags;
  if (p->HasProp(paprNewPage)) flags += "^";
  if (p->HasProp(paprNewSection)) flags += "$";
  return flags + TextOf(p);
}

// A row as "|cell|cell|", a cell's width as "@twips", then the header,
// footer and collapsed flags.
std::string RowLine(TParagraph* row) {
  std::string out = "|";
  for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
    out += TextOf(cell);
    int32_t width = 0;
    // The width shows only where a cell has one set, so tables built without widths dump as plain
    // "|a|b|".
    if (cell->AGet(ZqAT_COLWIDTH, width)) out += "@" + std::to_string(width);
    out += "|";
  }
  std::string flags;
  if (row->HasProp(paprNewPage)) flags += "^";
  if (row->HasProp(paprIsHeader)) flags += "H";
  if (row->HasProp(paprIsFooter)) flags += "F";
  if (row->HasProp(paprIsCollapsed)) flags += "C";
  return flags.empty() ? out : out + " " + flags;
}

// The top-level paragraphs of a block, one per line; a table as "TABLE"
// and a line per row.
std::string Dump(TZqRTFDataBlock* block) {
  std::string out;
  // The line break comes before a line and only once something has been written. Empty paragraphs
  // further down therefore show as empty lines, while those at the very start of a block leave no
  // mark.
  auto line = [&](const std::string& s) {
    if (!out.empty()) out += "\n";
    out += s;
  };
  for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->NextPar()) {
    if (p->ParagraphType() == zqIsTable) {
      line("TABLE");
      for (TParagraph* row = p->ChildPar(); row != nullptr; row = row->NextPar()) {
        line(RowLine(row));
      }
    } else {
      line(ParLine(p));
    }
  }
  return out;
}

// Every block of a document: the body as it is, the others under a label
// of kind and range.
std::string DumpAll(TZqRTFDataCollectionBase& doc) {
  static const std::map<TZqPagePropertyRange, std::string> ranges = {{zqraOnAllPages, "all"},
                                                                     {zqraOnOddPages, "odd"},
                                                                     {zqraOnEvenPages, "even"},
                                                                     {zqraOnFirstPage, "first"},
                                                                     {zqraNamed, "named"}};
  std::string out = Dump(doc.Body());
  for (int32_t i = 0; i < doc.Count(); ++i) {
    TZqRTFDataBlock* block = doc.GetItem(i);
    // The body was written first and must not come a second time when the loop meets it.
    if (block == doc.Body()) continue;
    std::string label = block->Kind() == zqIsHeader ? "header " : "footer ";
    label += ranges.count(block->Range()) != 0 ? ranges.at(block->Range()) : "?";
    const std::string text = Dump(block);
    // An existing but empty block still prints its label, which is how the tests see that an empty
    // first-page header was created.
    out += "\n[" + label + "]" + (text.empty() ? "" : "\n" + text);
  }
  return out;
}

// --------------------------------------------------------------- templates

// A template built paragraph by paragraph; "{NAME}" in a text is a merge
// field of that name.
struct Template {
  // The document is built on props and the body is fetched from the document, so these members
  // must stay in this order.
  TZqRTFProps props;
  TZqRTFDataCollection doc{nullptr, &props};
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  bool fresh = true;

  TParagraph* New(TParagraph* parent, TZqParagraphType type) {
    TParagraph* p = nullptr;
    if (parent != nullptr) {
      p = parent->AppendChild(nullptr);
    } else if (fresh) {
      // The body's first paragraph is there already. The first top-level call takes it over, as
      // otherwise each template would begin with an empty paragraph.
      p = body->FirstPar();
    } else {
      // Not AppendNewPar: that reuses a lone empty paragraph, as a band
      // mark is.
      p = body->AppendPar(nullptr);
    }
    fresh = false;
    // The type has to be set here, before the callers ask ZqReportBand for the band of the
    // paragraph.
    p->SetParagraphType(type);
    return p;
  }
  static void Fill(TParagraph* p, const std::u16string& spec) {
    // Cuts the text at the braces. "Total: {TOTAL}" appends "Total: ", then a field pair named
    // TOTAL, and ends with at behind the brace. Each "{" needs its "}", since the name and the
    // next start are both computed from the closing position.
    size_t at = 0;
    while (at < spec.size()) {
      const size_t open = spec.find(u'{', at);
      if (open == std::u16string::npos) {
        p->Append(spec.substr(at), 0);
        break;
      }
      if (open > at) p->Append(spec.substr(at, open - at), 0);
      const size_t close = spec.find(u'}', open);
      const std::u16string name = spec.substr(open + 1, close - open - 1);
      TZqTextObj* field = p->AppendNewObjectPair(zqobjMergeField, u"", 0);
      field->SetName(name);
      field->EndTag()->SetName(name);
      at = close + 1;
    }
  }
  TParagraph* Text(TParagraph* parent, const std::u16string& spec) {
    TParagraph* p = New(parent, zqIsSTDPar);
    Fill(p, spec);
    return p;
  }
  TParagraph* Group(TParagraph* parent, const std::u16string& name,
                    const std::function<void(TZqBand*)>& setup = {}) {
    TParagraph* p = New(parent, zqIsReportGroup);
    ZqReportBand(p)->Name = name;
    // The setup runs after the name is set, so it sees a named band and has the last word on its
    // settings.
    if (setup) setup(ZqReportBand(p));
    return p;
  }
  TParagraph* Mark(TParagraph* parent, TZqParagraphType type,
                   const std::function<void(TZqBand*)>& setup = {}) {
    // The mark itself holds no text. In the templates here the paragraphs added after it, up to
    // the next mark of the same parent, are the content of its band.
    TParagraph* p = New(parent, type);
    if (setup) setup(ZqReportBand(p));
    return p;
  }
  // Rows of cell texts; widths (twips) go to every row's cells in turn.
  TParagraph* Table(TParagraph* parent, const std::vector<std::vector<std::u16string>>& rows,
                    const std::vector<std::vector<int32_t>>& widths = {}) {
    TParagraph* table = New(parent, zqIsTable);
    TParagraph* last = nullptr;
    for (const auto& cells : rows) {
      std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
      // Each row is tied to the one before it; for the first row that is null. EndRow then takes
      // over the style and returns the finished row.
      style->SetLastRow(last);
      for (const std::u16string& text : cells) Fill(style->InputCell(), text);
      last = table->EndRow(std::move(style));
    }
    // Widths are set on the finished cells. Both loops stop at the shorter side, so rows or cells
    // without a given width keep none.
    size_t r = 0;
    for (TParagraph* row = table->ChildPar(); row != nullptr && r < widths.size();
         row = row->NextPar(), ++r) {
      size_t c = 0;
      for (TParagraph* cell = row->ChildPar(); cell != nullptr && c < widths[r].size();
           cell = cell->NextPar(), ++c) {
        cell->ASet(ZqAT_COLWIDTH, widths[r][c]);
      }
    }
    return table;
  }
};

// A merge whose band code answers from a script: each evaluation of a
// code text takes the next answer; code without answers left, and empty
// code, answer the default. Evaluated code texts are logged.
class ScriptedMerge : public TZqSuperMerge {
public:
  using TZqSuperMerge::TZqSuperMerge;
  std::map<std::u16string, std::vector<bool>> script;
  std::vector<std::string> evaluated;
  // Off: the evaluator runs the code.
  bool scripted = true;
  bool EvaluateFormula(TZqMMInsertTextContents* Contents, const UnicodeString& Formula,
                       bool& Failed, bool Default) override {
    // With the script switched off the call goes on unchanged, which is how EvalWorld reaches the
    // real evaluator through the same class.
    if (!scripted) return TZqSuperMerge::EvaluateFormula(Contents, Formula, Failed, Default);
    Failed = false;
    // Empty code answers before the log, so bands without code leave no entry in evaluated.
    if (Formula.empty()) return Default;
    evaluated.push_back(U8(Formula));
    // A code text without a script gets an empty list here and so the default. Answers are used up
    // from the front: {true, false} answers true, then false, then the default from there on.
    std::vector<bool>& answers = script[Formula];
    if (answers.empty()) return Default;
    const bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

// A template, a result document of its own properties, a merge between
// them, and field values: "N" is the run number of the innermost group,
// other names come from the map.
struct World {
  // The merge is declared after both documents and is therefore destroyed before them, so it can
  // still detach itself from the template.
  Template t;
  TZqRTFProps resultProps;
  TZqRTFDataCollection result{nullptr, &resultProps};
  ScriptedMerge merge{nullptr};
  std::map<std::u16string, std::u16string> values;
  std::string log;

  World() {
    merge.SetSourceDest(&t.doc, &result);
    // The handler captures this World by its address, so a World has to stay where it was built.
    // Tests that assign their own handler lose both "N" and the value map.
    merge.OnMailMergeGetText = [this](TObject*, const UnicodeString& name,
                                      TZqMMInsertTextContents* contents) {
      if (name == u"N" && merge.Stack() != nullptr) {
        // The digit is computed from the count, which holds for runs 1 to 9; the templates here
        // stay well below that.
        contents->SetWideStringValue(UnicodeString(
            u"" + std::u16string(1, static_cast<char16_t>(u'0' + merge.Stack()->Count))));
      } else if (values.count(name) != 0) {
        // A field without an entry leaves the contents untouched, so looking up a name does not
        // add it to the map.
        contents->SetWideStringValue(values[name]);
      }
    };
  }
  std::string Run() {
    merge.Execute(true);
    return DumpAll(result);
  }
  TZqRTFDataBlock* Body() { return result.Body(); }
};

// ----------------------------------------------------------------- the walk

// Two nested groups (customers and their orders) with header, data and
// footer bands; the application counts the runs and answers the fields.
// Group runs and finished groups go into the log.
void CustomerReport(World& w) {
  Template& t = w.t;
  // A band with this condition is written once around all runs of its group instead of once per
  // run.
  auto outside = [](TZqBand* b) { b->Cond.Include(zqmOutsideData); };
  t.Text(nullptr, u"Customer report");
  TParagraph* customers = t.Group(nullptr, u"Customers");
  t.Mark(customers, zqIsReportHeaderBand, outside);
  t.Text(customers, u"Customer list");
  t.Mark(customers, zqIsReportDataBand);
  t.Text(customers, u"Customer: {NAME}");
  TParagraph* orders = t.Group(customers, u"Orders");
  t.Mark(orders, zqIsReportHeaderBand, outside);
  // The header row and the data row are separate tables in the template. Following each other in
  // the result they join into one, which is why the widths match.
  t.Table(orders, {{u"Item", u"Amount"}}, {{2000, 1500}});
  t.Mark(orders, zqIsReportDataBand);
  t.Table(orders, {{u"{ITEM}", u"{AMOUNT}"}}, {{2000, 1500}});
  t.Mark(orders, zqIsReportFooterBand, outside);
  t.Text(orders, u"Total: {TOTAL}");
  t.Mark(customers, zqIsReportFooterBand, outside);
  t.Text(customers, u"{COUNT} customers");
  t.Text(nullptr, u"End");

  struct Order {
    const char16_t* item;
    const char16_t* amount;
  };
  static const std::vector<const char16_t*> names = {u"Ann", u"Bob"};
  static const std::vector<std::vector<Order>> bought = {{{u"Pen", u"2.00"}, {u"Ink", u"3.00"}},
                                                         {{u"Cup", u"5.00"}}};
  // Called before each run with a count that starts at 1. Level 1 is the customers' level also
  // while Orders runs, so it tells whose orders to count: two runs for Ann, one for Bob.
  w.merge.BeforeProcessGroup = [&w](TObject*, TZqBand* band, int32_t count, TObject*&, bool&,
                                    bool& isLastRun) {
    w.log += U8(band->Name) + std::to_string(count) + " ";
    const size_t customer = static_cast<size_t>(w.merge.StackLevel(1)->Count - 1);
    const size_t runs = band->Name == u"Customers" ? names.size() : bought[customer].size();
    isLastRun = static_cast<size_t>(count) >= runs;
  };
  // This handler takes the place of World's own. Fields read level 1 for the customer and the
  // innermost level for the order, which works because each field of this template lies in a
  // group.
  w.merge.OnMailMergeGetText = [&w](TObject* sender, const UnicodeString& name,
                                    TZqMMInsertTextContents* contents) {
    EXPECT_EQ(sender, &w.merge);
    const size_t customer = static_cast<size_t>(w.merge.StackLevel(1)->Count - 1);
    const size_t order = static_cast<size_t>(w.merge.Stack()->Count - 1);
    if (name == u"NAME") contents->SetWideStringValue(names[customer]);
    if (name == u"ITEM") contents->SetWideStringValue(bought[customer][order].item);
    if (name == u"AMOUNT") contents->SetWideStringValue(bought[customer][order].amount);
    // A fixed text fits both customers, since 2.00 + 3.00 and the single 5.00 come to the same
    // total; nothing is summed here.
    if (name == u"TOTAL") contents->SetWideStringValue(u"5.00");
    if (name == u"COUNT") contents->SetWideStringValue(u"2");
  };
  w.merge.OnFinalizeGroup = [&w](TObject*, TZqBand* band, TObject*&) {
    w.log += "done:" + U8(band->Name) + " ";
  };
}

const char* const kCustomerReport =
    "Customer report\n"
    "Customer list\n"
    "Customer: Ann\n"
    "TABLE\n"
    "|Item@2000|Amount@1500|\n"
    "|Pen@2000|2.00@1500|\n"
    "|Ink@2000|3.00@1500|\n"
    "Total: 5.00\n"
    "Customer: Bob\n"
    "TABLE\n"
    "|Item@2000|Amount@1500|\n"
    "|Cup@2000|5.00@1500|\n"
    "Total: 5.00\n"
    "2 customers\n"
    "End";

// The log shows the nesting: the orders of a customer are finished before the next customer
// starts, and the outer group is finished last.
TEST(ReportMerge, NestedGroupsBecomeTheReport) {
  World w;
  CustomerReport(w);
  EXPECT_EQ(w.Run(), kCustomerReport);
  EXPECT_EQ(w.log,
            "Customers1 Orders1 Orders2 done:Orders Customers2 Orders1 done:Orders "
            "done:Customers ");
  EXPECT_EQ(w.merge.Stack(), nullptr);
  EXPECT_FALSE(w.result.ReportDestination);
  EXPECT_FALSE(w.result.OptimizeLastPar);
  // The template stays as it was.
  EXPECT_EQ(Dump(w.t.body).substr(0, 16), "Customer report\n");
  // A second run gives the same report.
  w.log.clear();
  // The result document still holds the first report; since Run starts a fresh page, the second
  // replaces it instead of following it.
  EXPECT_EQ(w.Run(), kCustomerReport);
}

// The bytes of a document saved in a format.
std::string Saved(TZqRTFDataCollectionBase& doc, const UnicodeString& format) {
  TMemoryStream stream;
  EXPECT_TRUE(doc.SaveToStream(stream, format));
  std::string bytes(static_cast<size_t>(stream.Size()), '\0');
  // Saving leaves the position at the end, so it goes back to the start before the bytes are read.
  stream.SetPosition(0);
  stream.Read(bytes.data(), stream.Size());
  return bytes;
}

// The plain text that pandoc reads from a DOCX file.
std::string PandocPlain(const std::string& docx) {
  // The inner block below closes the file, so the converter finds it complete.
  const std::string in = ::testing::TempDir() + "report_merge.docx";
  {
    std::ofstream file(in, std::ios::binary);
    file << docx;
  }
  std::string out;
  FILE* pipe = popen(("pandoc -f docx -t plain --wrap=none '" + in + "'").c_str(), "r");
  // The pipe starts a shell, so a missing converter does not show up here but as the shell's exit
  // code, which the check after reading reports.
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  EXPECT_EQ(pclose(pipe), 0) << "pandoc failed (scripts/install-deps.sh installs it)";
  return out;
}

// The report saved as RTF and as DOCX reads back with the same text and
// tables; pandoc finds the report's words in order in the DOCX.
TEST(ReportMerge, SavedReportReadsBack) {
  World w;
  CustomerReport(w);
  ASSERT_EQ(w.Run(), kCustomerReport);
  for (const char16_t* format : {u"RTF", u"DOCX"}) {
    SCOPED_TRACE(U8(format));
    const std::string bytes = Saved(w.result, format);
    ASSERT_FALSE(bytes.empty());
    TZqRTFProps props;
    TZqRTFDataCollection again{nullptr, &props};
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Loading reads from the current position, which stands behind the bytes just written.
    stream.SetPosition(0);
    ASSERT_TRUE(again.LoadFromStream(stream, format, false));
    // The dump includes column widths and the division into tables, so both formats have to keep
    // those as well as the words.
    EXPECT_EQ(Dump(again.Get(zqIsBody, zqraOnAllPages, u"")), kCustomerReport);
    if (std::u16string(format) == u"DOCX") {
      const std::string plain = PandocPlain(bytes);
      // The search position moves behind each word found, so the list checks order too: the "5.00"
      // after "Cup" cannot be met by Ann's total. A missing word leaves the position where it was,
      // and the later words are still looked for.
      size_t at = 0;
      for (const char* word :
           {"Customer report", "Customer list", "Ann", "Item", "Amount", "Pen", "2.00", "Ink",
            "3.00", "Total: 5.00", "Bob", "Cup", "5.00", "2 customers", "End"}) {
        const size_t found = plain.find(word, at);
        EXPECT_NE(found, std::string::npos) << word << " not in order in:\n" << plain;
        if (found != std::string::npos) at = found + std::strlen(word);
      }
    }
  }
}

// Each edge case of the walk: a template, the merge's settings and
// handlers, and the expected report (body, then the other blocks) and
// event log.
struct EdgeCase {
  const char* name;
  std::function<void(World&)> build;
  const char* report;
  // Cases that give no log expect an empty one, so a case whose handlers write to the log has to
  // state it.
  const char* log = "";
};

// A group of one data band whose content is "row {N}".
TParagraph* RowGroup(Template& t, const std::function<void(TZqBand*)>& setup = {}) {
  // The setup goes to the group's band, not to the data band. The group is returned so that tests
  // can place a cursor in it.
  TParagraph* group = t.Group(nullptr, u"G", setup);
  t.Mark(group, zqIsReportDataBand);
  t.Text(group, u"row {N}");
  return group;
}

// The application asks for runs up to the count.
void RunsUpTo(World& w, int32_t runs) {
  // The handler is asked before the run it decides on, so even a count of 0 gives one run: the
  // first is then already the last.
  w.merge.BeforeProcessGroup = [runs](TObject*, TZqBand*, int32_t count, TObject*&, bool&,
                                      bool& isLastRun) { isLastRun = count >= runs; };
}

const EdgeCase kEdgeCases[] = {
    {"template without groups or bands",
     [](World& w) {
       w.t.Text(nullptr, u"Dear {NAME},");
       w.t.Text(nullptr, u"thank you.");
       w.values[u"NAME"] = u"Ann";
     },
     "Dear Ann,\nthank you."},
    {"group without children",
     [](World& w) {
       w.t.Text(nullptr, u"A");
       w.t.Group(nullptr, u"G");
       w.t.Text(nullptr, u"B");
       // A group without children makes no run, but the event still comes, with its abort flag
       // already set.
       w.merge.AfterProcessGroup = [&w](TObject*, TZqBand*, TObject*&, bool& abort) {
         w.log += abort ? "after(abort) " : "after ";
       };
     },
     "A\nB", "after(abort) "},
    {"one run when IsLastRun stays true",
     [](World& w) {
       RowGroup(w.t);
       w.merge.BeforeProcessGroup = [&w](TObject*, TZqBand*, int32_t count, TObject*&, bool&,
                                         bool&) {
         // The handler leaves the flag as it received it, and a single run follows; more runs need
         // a handler that sets it to false.
         w.log += "before" + std::to_string(count) + " ";
       };
     },
     "row 1", "before1 "},
    {"three runs counted down by Copies",
     [](World& w) {
       RowGroup(w.t);
       w.merge.BeforeProcessGroup = [&w](TObject*, TZqBand*, int32_t count, TObject*&, bool&,
                                         bool& isLastRun) {
         // The handler asks for further runs each time, so it is the Copies value set in the first
         // run that ends the group after three.
         isLastRun = false;
         if (count == 1) w.merge.Stack()->Copies = 3;
       };
     },
     "row 1\nrow 2\nrow 3"},
    {"hidden group",
     [](World& w) {
       w.t.Text(nullptr, u"A");
       // The group is skipped as a whole, although the handler would allow three runs.
       RowGroup(w.t, [](TZqBand* b) { b->SetShowOnPage(zqmHide); });
       w.t.Text(nullptr, u"B");
       RunsUpTo(w, 3);
     },
     "A\nB"},
    {"start code as condition, true twice",
     [](World& w) {
       RowGroup(w.t, [](TZqBand* b) { b->StartCode = u"more"; });
       w.merge.UseEvalEngine = {zqeBandCode, zqeUseBandStartAsCondition};
       // The code is asked before each run. The third answer ends the group after two rows; the
       // true behind it stays unused, as the group is not asked again.
       w.merge.script[u"more"] = {true, true, false, true};
     },
     "row 1\nrow 2"},
    {"start code is no condition without the option",
     [](World& w) {
       RowGroup(w.t, [](TZqBand* b) { b->StartCode = u"more"; });
       w.merge.UseEvalEngine = {zqeBandCode};
       // The code still runs, but its false answers have no say over the number of runs, so the
       // usual single row appears.
       w.merge.script[u"more"] = {false, false};
     },
     "row 1"},
    {"header band on all pages but the first",
     [](World& w) {
       // Leaving out the first page takes two blocks: one with the text for all pages, and an
       // empty one for the first page that takes its place there.
       w.t.Mark(nullptr, zqIsReportHeaderBand,
                [](TZqBand* b) { b->SetShowOnPage(zqmShowAllNotFirst); });
       w.t.Text(nullptr, u"Head {NAME}");
       w.t.Mark(nullptr, zqIsReportDataBand);
       w.t.Text(nullptr, u"Body");
       w.values[u"NAME"] = u"Ann";
     },
     "Body\n[header all]\nHead Ann\n[header first]"},
    {"footer band on odd pages and the first page",
     [](World& w) {
       // Each mark fills the block of its own page range, and neither footer text shows up in the
       // body.
       w.t.Mark(nullptr, zqIsReportFooterBand, [](TZqBand* b) { b->SetShowOnPage(zqmShowOdd); });
       w.t.Text(nullptr, u"Odd");
       w.t.Mark(nullptr, zqIsReportFooterBand, [](TZqBand* b) { b->SetShowOnPage(zqmShowFirst); });
       w.t.Text(nullptr, u"First");
       w.t.Mark(nullptr, zqIsReportDataBand);
       w.t.Text(nullptr, u"Body");
     },
     "Body\n[footer odd]\nOdd\n[footer first]\nFirst"},
    {"hidden top-level header band",
     [](World& w) {
       w.t.Mark(nullptr, zqIsReportHeaderBand, [](TZqBand* b) {
         // Neither a header block nor the text behind the mark may appear: the content of a hidden
         // band goes with it.
         b->SetShowOnPage(zqmHide);
         b->Name = u"Hidden";
       });
       w.t.Text(nullptr, u"Head");
       w.t.Mark(nullptr, zqIsReportDataBand);
       w.t.Text(nullptr, u"Body");
     },
     "Body"},
    {"header and footer outside data, once per group",
     [](World& w) {
       TParagraph* group = w.t.Group(nullptr, u"G");
       w.t.Mark(group, zqIsReportHeaderBand, [](TZqBand* b) { b->Cond.Include(zqmOutsideData); });
       w.t.Text(group, u"Head");
       w.t.Mark(group, zqIsReportDataBand);
       w.t.Text(group, u"row {N}");
       w.t.Mark(group, zqIsReportFooterBand, [](TZqBand* b) { b->Cond.Include(zqmOutsideData); });
       w.t.Text(group, u"Foot");
       // Three runs give three rows but one "Head" and one "Foot", in front of and behind all of
       // them.
       RunsUpTo(w, 3);
     },
     "Head\nrow 1\nrow 2\nrow 3\nFoot"},
    {"no header or footer when the group wrote no data",
     [](World& w) {
       TParagraph* group = w.t.Group(nullptr, u"G");
       w.t.Mark(group, zqIsReportHeaderBand, [](TZqBand* b) { b->Cond.Include(zqmOutsideData); });
       w.t.Text(group, u"Head");
       w.t.Mark(group, zqIsReportDataBand);
       w.t.Text(group, u"row {N}");
       w.t.Mark(group, zqIsReportFooterBand, [](TZqBand* b) { b->Cond.Include(zqmOutsideData); });
       w.t.Text(group, u"Foot");
       w.t.Text(nullptr, u"After");
       RunsUpTo(w, 2);
       // The abort keeps the data band from writing. The header waits until there is data, so it
       // is left out together with the footer, and "After" is the whole report.
       w.merge.OnPrepareText = [](TObject*, TZqBand*, int32_t, TParagraphProperty*&, bool& abort) {
         abort = true;
       };
     },
     "After"},
    {"header table rows between data repeat on pages",
     [](World& w) {
       TParagraph* group = w.t.Group(nullptr, u"G");
       // Both conditions together write the row in front of the data and flag it as a table
       // header, "H", for the pages that follow. The footer below has the between-data condition
       // alone and comes out flagged "F" and collapsed, "C".
       w.t.Mark(group, zqIsReportHeaderBand, [](TZqBand* b) {
         b->Cond.Include(zqmOutsideData);
         b->Cond.Include(zqmBetweenData);
       });
       w.t.Table(group, {{u"Head"}});
       w.t.Mark(group, zqIsReportDataBand);
       w.t.Table(group, {{u"row {N}"}});
       w.t.Mark(group, zqIsReportFooterBand, [](TZqBand* b) { b->Cond.Include(zqmBetweenData); });
       w.t.Table(group, {{u"Foot"}});
       RunsUpTo(w, 2);
     },
     "TABLE\n|Head| H\n|row 1|\n|row 2|\n|Foot| FC"},
    {"group band with a new page after it",
     [](World& w) {
       RowGroup(w.t, [](TZqBand* b) { b->Options.Include(zqpNewPageAfter); });
       w.t.Text(nullptr, u"After");
       w.merge.BeforeProcessGroup = [&w](TObject*, TZqBand*, int32_t count, TObject*&, bool&,
                                         bool& isLastRun) {
         isLastRun = count >= 3;
         // From the second run on, the break asked for by the run before stands as an empty last
         // paragraph with exactly these two properties. The next copy takes its place, so the
         // report shows "^row 2" and no empty line.
         TParagraph* last = w.Body()->LastPar();
         if (count > 1 && last->prop == TParProp{paprMustInit, paprCanRemoveInAppend} &&
             last->CharCount == 0) {
           w.log += "gap ";
         }
       };
     },
     "row 1\n^row 2\n^row 3\n^After", "gap gap "},
    {"the page break after a group follows its footer",
     [](World& w) {
       TParagraph* group =
           w.t.Group(nullptr, u"G", [](TZqBand* b) { b->Options.Include(zqpNewPageAfter); });
       // The break is held back until the whole group is written: "Foot" stays on the page of "row
       // 1", and "After" gets the mark.
       w.t.Mark(group, zqIsReportDataBand);
       w.t.Text(group, u"row {N}");
       w.t.Mark(group, zqIsReportFooterBand, [](TZqBand* b) { b->Cond.Include(zqmOutsideData); });
       w.t.Text(group, u"Foot");
       w.t.Text(nullptr, u"After");
     },
     "row 1\nFoot\n^After"},
    {"tables 36 twips apart in width join",
     [](World& w) {
       w.merge.Options = {zqSplitTablesWithDifferentWidths};
       w.t.Table(nullptr, {{u"a"}})->ASet(ZqAT_BoxWidth, 5000);
       // 5036 - 5000 = 36 twips is the largest difference that still lets the tables join; the
       // next case goes one further.
       w.t.Table(nullptr, {{u"b"}})->ASet(ZqAT_BoxWidth, 5036);
     },
     "TABLE\n|a|\n|b|"},
    {"tables 37 twips apart in width stay apart",
     [](World& w) {
       w.merge.Options = {zqSplitTablesWithDifferentWidths};
       w.t.Table(nullptr, {{u"a"}})->ASet(ZqAT_BoxWidth, 5000);
       // At 37 twips the second table starts anew, although nothing stands between the two.
       w.t.Table(nullptr, {{u"b"}})->ASet(ZqAT_BoxWidth, 5037);
     },
     "TABLE\n|a|\nTABLE\n|b|"},
    {"tables 37 twips apart in left margin stay apart",
     [](World& w) {
       w.merge.Options = {zqSplitTablesWithDifferentWidths};
       w.t.Table(nullptr, {{u"a"}});
       // The first table has no left margin set and counts as 0, so the difference is 37; the
       // margin follows the same limit as the width.
       w.t.Table(nullptr, {{u"b"}})->ASet(ZqAT_BoxMarginLeft, 37);
     },
     "TABLE\n|a|\nTABLE\n|b|"},
    {"individual tables",
     [](World& w) {
       // Each template table becomes a table of its own, while the rows within one stay together.
       // Without the option neighbours such as these would join.
       w.merge.Options = {zqCreateIndividualTables};
       w.t.Table(nullptr, {{u"a"}, {u"b"}});
       w.t.Table(nullptr, {{u"c"}});
     },
     "TABLE\n|a|\n|b|\nTABLE\n|c|"},
    {"cell borders 14 twips off snap to the row above",
     [](World& w) {
       // What snaps is the border, not the width. The first border of row two lies at 1014, moves
       // to 1000, and the second cell grows to 2000 - 1000 = 1000, so the row keeps its right
       // edge.
       w.t.Table(nullptr, {{u"a", u"b"}, {u"c", u"d"}}, {{1000, 1000}, {1014, 986}});
     },
     "TABLE\n|a@1000|b@1000|\n|c@1000|d@1000|"},
    {"cell borders 15 twips off stay",
     [](World& w) {
       // The difference of 15 equals the merge's snap value and no longer snaps: only smaller
       // differences do.
       w.t.Table(nullptr, {{u"a", u"b"}, {u"c", u"d"}}, {{1000, 1000}, {1015, 985}});
     },
     "TABLE\n|a@1000|b@1000|\n|c@1015|d@985|"},
    {"no snapping with zqDontSnapColWidths",
     [](World& w) {
       w.merge.Options = {zqDontSnapColWidths};
       w.t.Table(nullptr, {{u"a", u"b"}, {u"c", u"d"}}, {{1000, 1000}, {1014, 986}});
     },
     "TABLE\n|a@1000|b@1000|\n|c@1014|d@986|"},
    {"trailing blank paragraphs go",
     [](World& w) {
       w.t.Text(nullptr, u"A");
       w.t.Text(nullptr, u"");
       // Blanks alone do not save a paragraph from the removal.
       w.t.Text(nullptr, u"   ");
     },
     "A"},
    {"a trailing empty table stops the removal",
     [](World& w) {
       w.t.Text(nullptr, u"A");
       w.t.Text(nullptr, u"");
       // The removal runs from the end: the last empty paragraph goes, the table stops it, and the
       // empty paragraph in front of the table stays.
       w.t.Table(nullptr, {{u""}});
       w.t.Text(nullptr, u"");
     },
     "A\n\nTABLE\n||"},
};

// A world whose merge uses the evaluator, with "." as decimal separator.
struct EvalWorld : World {
  // Held by a pointer so that a test can destroy the evaluator while the merge lives on. Being a
  // member of the derived class it also goes before the merge in the normal course, so the merge
  // has to notice that it is gone.
  std::unique_ptr<TZqCustomEvalEngine> engine = std::make_unique<TZqCustomEvalEngine>(nullptr);
  EvalWorld() {
    TZqEvalFormatSettings settings;
    settings.DecimalSeparator = u'.';
    settings.ThousandSeparator = u',';
    engine->SetFormatSettings(settings);
    merge.SetEvalEngine(engine.get());
    merge.scripted = false;
  }
};

// Two nested groups run by their start code (as condition), the inner data
// bands chosen by "?" conditions on a field, band code summing in prepare
// and resetting in finish code, and "@" formula fields.
TEST(ReportMerge, BandCodeAndConditionsDriveTheReport) {
  EvalWorld w;
  Template& t = w.t;
  t.Text(nullptr, u"Report");
  TParagraph* customers =
      t.Group(nullptr, u"C", [](TZqBand* b) { b->StartCode = u"c := c + 1; c <= 2"; });
  t.Mark(customers, zqIsReportDataBand);
  t.Text(customers, u"Customer {@c}");
  TParagraph* orders = t.Group(customers, u"O", [](TZqBand* b) {
    // Customer c gets c orders. The finish code sets o back to 0, since the variable outlives the
    // group and the next customer would otherwise go on counting from the old value.
    b->StartCode = u"o := o + 1; o <= c";
    b->FinishCode = u"o := 0";
    TZqBandVar* runs = b->VarAdd();
    runs->SetName(u"RUNS");
    // Adds 1 per run and starts afresh when the group starts again: the second customer shows 2
    // and not 3.
    runs->LoopFormula = u"+=1";
  });
  auto condition = [](const char16_t* line) {
    // Returns a setup for Mark. The first data band calls it from within a setup of its own,
    // because it needs prepare code in addition to the condition.
    return [line](TZqBand* b) {
      TStringList lines;
      lines.Add(line);
      b->SetBandOptions(&lines);
    };
  };
  t.Mark(orders, zqIsReportDataBand, [&](TZqBand* b) {
    condition(u"?KIND=\"big\"")(b);
    // The prepare code runs in each run, even when the condition then rejects the band. The first
    // customer has one order and no "big" line, yet t is 10; the second adds two runs and reaches
    // 30.
    b->PrepareCode = u"t := t + 10";
  });
  t.Text(orders, u"big {@o}");
  t.Mark(orders, zqIsReportDataBand, condition(u"?KIND#\"big\""));
  t.Text(orders, u"small {@o}");
  t.Mark(orders, zqIsReportFooterBand, [](TZqBand* b) { b->Cond.Include(zqmOutsideData); });
  t.Text(orders, u"sum {@t} in {RUNS}");
  t.Text(nullptr, u"End");
  w.merge.UseEvalEngine = {zqeBandCode, zqeUseBandStartAsCondition, zqeFieldsWith_AT_Sign};
  w.merge.OnMailMergeGetText = [&w](TObject*, const UnicodeString& name,
                                    TZqMMInsertTextContents* contents) {
    // The conditions ask the application for KIND: the second order of a customer is "big", the
    // others are not. "#" in the other band is the opposite test, so each order prints exactly one
    // of the two lines.
    if (name == u"KIND") contents->SetWideStringValue(w.merge.Stack()->Count == 2 ? u"big" : u"-");
  };
  // Variables that live across formulas.
  TStringList globals;
  // The start code reads c and o before it first assigns them, so all three variables need a value
  // before the run.
  for (const char16_t* line : {u"c = 0", u"o = 0", u"t = 0"}) globals.Add(line);
  w.engine->SetVariables(&globals);
  w.engine->Clear();
  EXPECT_EQ(w.Run(),
            "Report\n"
            "Customer 1\n"
            "small 1\n"
            "sum 10 in 1\n"
            "Customer 2\n"
            "small 1\n"
            "big 2\n"
            "sum 30 in 2\n"
            "End");
}

// A formula that fails ends the run with the evaluator's error; without an
// evaluator (gone with its owner) band code fails with the merge's error.
TEST(ReportMerge, FailingFormulasEndTheRun) {
  {
    EvalWorld w;
    w.t.Text(nullptr, u"A");
    w.t.Text(nullptr, u"{@nosuchfunction(1)}");
    w.t.Text(nullptr, u"B");
    w.merge.UseEvalEngine = {zqeFieldsWith_AT_Sign};
    EXPECT_THROW(w.merge.Execute(true), Exception);
    EXPECT_FALSE(w.result.ReportDestination);
    // What was written before the failing field stays in the result.
    EXPECT_EQ(Dump(w.Body()).substr(0, 2), "A\n");
  }
  {
    EvalWorld w;
    RowGroup(w.t, [](TZqBand* b) { b->PrepareCode = u"x := 1"; });
    w.merge.UseEvalEngine = {zqeBandCode};
    // The evaluator is destroyed after the template and the options are set up, so the merge must
    // have dropped its pointer by the time band code asks for it.
    w.engine.reset();
    EXPECT_EQ(w.merge.EvalEngine(), nullptr);
    try {
      w.merge.Execute(true);
      ADD_FAILURE() << "band code ran without evaluator";
    } catch (const Exception& e) {
      // The message is compared letter for letter, its spelling included.
      EXPECT_EQ(U8(e.Message()), "EVALANGINE was not assignbed to TZqSuperMerge");
    }
    EXPECT_FALSE(w.result.ReportDestination);
    EXPECT_FALSE(w.result.OptimizeLastPar);
  }
}

TEST(ReportMerge, EdgeCases) {
  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(c.name);
    // Each case gets documents and a merge of its own, so options and handlers of one case cannot
    // reach the next.
    World w;
    c.build(w);
    EXPECT_EQ(w.Run(), c.report);
    EXPECT_EQ(w.log, c.log);
    EXPECT_FALSE(w.result.ReportDestination);
  }
}

// The band code of a group and its bands runs in order: group start and
// prepare code, data band prepare code per run, finish code at the end.
TEST(ReportMerge, BandCodeRunsInOrder) {
  World w;
  TParagraph* group = w.t.Group(nullptr, u"G", [](TZqBand* b) {
    b->StartCode = u"g.start";
    b->PrepareCode = u"g.prepare";
    b->FinishCode = u"g.finish";
  });
  w.t.Mark(group, zqIsReportHeaderBand, [](TZqBand* b) {
    b->Cond.Include(zqmOutsideData);
    b->StartCode = u"h.start";
    b->PrepareCode = u"h.prepare";
    b->FinishCode = u"h.finish";
  });
  w.t.Text(group, u"Head");
  w.t.Mark(group, zqIsReportDataBand, [](TZqBand* b) { b->PrepareCode = u"d.prepare"; });
  w.t.Text(group, u"row {N}");
  RunsUpTo(w, 2);
  w.merge.UseEvalEngine = {zqeBandCode};
  EXPECT_EQ(w.Run(), "Head\nrow 1\nrow 2");
  // The header's code comes after the first data band's prepare code, because the header waits
  // until there is data. After the second and last run the group's start code is evaluated once
  // more, followed by the finish code and no further prepare code.
  EXPECT_EQ(w.merge.evaluated,
            (std::vector<std::string>{"g.start", "g.prepare", "d.prepare", "h.start", "h.prepare",
                                      "h.finish", "g.start", "g.prepare", "d.prepare", "g.start",
                                      "g.finish"}));
  // Without zqeBandCode no code runs.
  World quiet;
  RowGroup(quiet.t, [](TZqBand* b) { b->PrepareCode = u"g.prepare"; });
  quiet.Run();
  EXPECT_TRUE(quiet.merge.evaluated.empty());
}

// Band and group bookmarks enclose their output; PostProcessBandData sees
// each band's and the group's first and last paragraph.
TEST(ReportMerge, BookmarksEncloseBandsAndGroups) {
  for (const bool dontCreate : {false, true}) {
    World w;
    TParagraph* group = w.t.Group(nullptr, u"G", [](TZqBand* b) { b->Bookmark = u"G"; });
    w.t.Mark(group, zqIsReportDataBand, [](TZqBand* b) { b->Bookmark = u"D"; });
    w.t.Text(group, u"row {N}");
    w.t.Text(group, u"more {N}");
    // The table behind the group has no bookmark and shows that the group's closing tag stays with
    // its last row.
    w.t.Table(nullptr, {{u"x", u"y"}});
    RunsUpTo(w, 2);
    if (dontCreate) w.merge.Options = {zqDontCreateBookmarks};
    w.merge.OnPostProcessBandData = [&w](TObject*, TZqBand* band, TParagraph* first,
                                         TParagraph* last) {
      // The data band has no name, so its bookmark labels it in the log. The events come before
      // the tags of the same band are set: the group's entry already shows the data bands'
      // brackets but not its own.
      w.log += U8(band->Name.empty() ? band->Bookmark : band->Name) + ":" + TextOf(first) + "-" +
               TextOf(last) + " ";
    };
    if (dontCreate) {
      EXPECT_EQ(w.Run(), "row 1\nmore 1\nrow 2\nmore 2\nTABLE\n|x|y|");
      EXPECT_EQ(w.log, "D:row 1-more 1 D:row 2-more 2 G:row 1-more 2 ");
    } else {
      EXPECT_EQ(w.Run(), "[G[Drow 1\nmore 1]\n[Drow 2\nmore 2]]\nTABLE\n|x|y|");
      EXPECT_EQ(w.log, "D:row 1-more 1 D:row 2-more 2 G:[Drow 1-more 2] ");
    }
  }
}

// A template paragraph that starts a section opens a section of the
// report with the same layout; its first copy starts it.
TEST(ReportMerge, SectionStartsCarryOver) {
  World w;
  w.t.Text(nullptr, u"A");
  TZqRTFSectionProps* section = w.t.doc.AddSectionProps();
  // The selection decides whether a section counts. The second section below selects nothing, so
  // "C" gets no "$" and the current section stays the one of "B".
  section->Setselect({zqsec_Margins});
  section->SetLeftMargin(2000);
  TParagraph* mark = w.t.Mark(nullptr, zqIsReportDataBand);
  // The mark carries the section but writes no paragraph itself, so the start passes to the first
  // copy from its band.
  mark->IncludeProp(paprNewSection);
  mark->SectionID = section->SectionID();
  w.t.Text(nullptr, u"B");
  // A section that selects nothing starts no section.
  TZqRTFSectionProps* empty = w.t.doc.AddSectionProps();
  TParagraph* plain = w.t.Mark(nullptr, zqIsReportDataBand);
  plain->IncludeProp(paprNewSection);
  plain->SectionID = empty->SectionID();
  w.t.Text(nullptr, u"C");
  EXPECT_EQ(w.Run(), "A\n$B\nC");
  TParagraph* b = w.Body()->FirstPar()->NextPar();
  ASSERT_NE(w.merge.CurrentSectionProps(), nullptr);
  EXPECT_EQ(b->SectionID, w.merge.CurrentSectionProps()->SectionID());
  EXPECT_EQ(w.merge.CurrentSectionProps()->LeftMargin(), 2000);
  // The section is a new one that belongs to the result, with the layout taken over from the
  // template's.
  EXPECT_EQ(w.merge.CurrentSectionProps()->RTFData(), &w.result);
}

// Paragraph properties of a level (set by a prepare handler) go into every
// copy of that level; AfterCopyParagraph sees band, level, source and copy.
TEST(ReportMerge, LevelPropertiesAndCopyEvent) {
  World w;
  TParagraph* group = RowGroup(w.t);
  w.t.Text(nullptr, u"After");
  RunsUpTo(w, 2);
  // The level's properties arrive ready for use, and the handler adds to them in place. They end
  // with the level, which is why "After" has no indent.
  w.merge.OnPrepareText = [](TObject*, TZqBand*, int32_t, TParagraphProperty*& props, bool&) {
    props->ASet(ZqAT_IndentLeft, 720);
  };
  std::vector<std::string> copies;
  w.merge.AfterCopyParagraph = [&](TObject*, TZqBand* band, TZqTextCombineStack* stack,
                                   TParagraph* source, TParagraph* copy) {
    // Outside all groups the event still comes, with no band and a level whose count is 0. The
    // double blank in the expected text is the end of "row " plus the separator, since the field
    // is not dumped.
    copies.push_back((band != nullptr ? "band " : "none ") + TextOf(source) + " -> " +
                     std::to_string(stack->Count));
    EXPECT_EQ(copy->RTFDataBlock(), w.Body());
  };
  EXPECT_EQ(w.Run(), "row 1\nrow 2\nAfter");
  EXPECT_EQ(copies,
            (std::vector<std::string>{"band row  -> 1", "band row  -> 2", "none After -> 0"}));
  TParagraph* first = w.Body()->FirstPar();
  EXPECT_EQ(first->AGetDef(ZqAT_IndentLeft, 0), 720);
  EXPECT_EQ(w.Body()->LastPar()->AGetDef(ZqAT_IndentLeft, 0), 0);
  (void)group;
}

// Without InitPage the report goes after what the Destination holds.
TEST(ReportMerge, WithoutInitPageTheReportIsAppended) {
  World w;
  RowGroup(w.t);
  RunsUpTo(w, 2);
  // Text put in before the run has to stand in front of the rows, as the run is started without a
  // fresh page.
  w.result.Get(zqIsBody, zqraOnAllPages, u"")->FirstPar()->Append(u"Kept", 0);
  w.merge.Execute(false);
  EXPECT_EQ(Dump(w.Body()), "Kept\nrow 1\nrow 2");
  // An empty Destination starts with the report itself.
  World fresh;
  RowGroup(fresh.t);
  fresh.result.Get(zqIsBody, zqraOnAllPages, u"")->FirstPar();
  fresh.merge.Execute(false);
  EXPECT_EQ(Dump(fresh.Body()), "row 1");
}

// A paragraph inserted behind the group at the template's cursor.
TEST(ReportMerge, InsertParagraphAfterTheCursorsGroup) {
  World w;
  TParagraph* before = w.t.Text(nullptr, u"A");
  TParagraph* group = RowGroup(w.t);
  w.t.Text(nullptr, u"B");
  TZqRTFDataCursor* cursor = w.t.doc.Cursor();
  cursor->active_paragraph = before;
  // With the cursor outside any group there is nothing to insert behind, and the call gives null.
  EXPECT_EQ(w.merge.InsertParAtrEndOfGroup(), nullptr);
  cursor->active_paragraph = group->LastChild();
  TParagraph* inserted = w.merge.InsertParAtrEndOfGroup();
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(group->NextPar(), inserted);
  // The new paragraph is a neighbour of the group, not a child, so it takes no part in the group's
  // runs. The cursor moves to its start.
  EXPECT_EQ(inserted->ParentPar(), nullptr);
  EXPECT_EQ(cursor->active_paragraph, inserted);
  EXPECT_EQ(cursor->active_posinpar, 0);
  EXPECT_EQ(TextOf(inserted->NextPar()), "B");
}

// A copy that the field merge deletes leaves no trace: the band's
// bookmark and PostProcessBandData see only the copies that stay.
TEST(ReportMerge, CopiesDeletedByTheFieldMergeAreForgotten) {
  World w;
  w.t.Text(nullptr, u"Top");
  TParagraph* group = w.t.Group(nullptr, u"G");
  w.t.Mark(group, zqIsReportDataBand, [](TZqBand* b) { b->Bookmark = u"D"; });
  // A field that goes stands both first and last in the band, so both ends of the bookmark have to
  // move to the copy in the middle.
  w.t.Text(group, u"{GONE}");
  w.t.Text(group, u"kept {N}");
  w.t.Text(group, u"{GONE}");
  RunsUpTo(w, 2);
  w.merge.OnMailMergeGetText = [&w](TObject*, const UnicodeString& name,
                                    TZqMMInsertTextContents* contents) {
    if (name == u"GONE") {
      // The option together with the empty text removes the field, and the paragraph that held
      // nothing else disappears with it.
      contents->Options.Include(mmDeleteThisField);
      contents->SetWideStringValue(u"");
    } else {
      contents->SetWideStringValue(
          UnicodeString(1, static_cast<char16_t>(u'0' + w.merge.Stack()->Count)));
    }
  };
  w.merge.OnPostProcessBandData = [&w](TObject*, TZqBand*, TParagraph* first, TParagraph* last) {
    w.log += TextOf(first) + "-" + TextOf(last) + " ";
  };
  EXPECT_EQ(w.Run(), "Top\n[Dkept 1]\n[Dkept 2]");
  // Two entries come from the data band, before its tags are set. The third is the group's, which
  // spans both runs and sees those tags.
  EXPECT_EQ(w.log, "kept 1-kept 1 kept 2-kept 2 [Dkept 1]-[Dkept 2] ");
}

// The data object a handler gives a group belongs to its level: the
// group's events see it, and it goes with the level.
TEST(ReportMerge, DataObjectsBelongToTheirLevel) {
  struct Counted : TObject {
    explicit Counted(int* gone) : Gone(gone) {}
    // Counts destructions, so the test can tell when the merge frees an object and that it does so
    // once for each.
    ~Counted() override { ++*Gone; }
    int* Gone;
  };
  World w;
  RowGroup(w.t);
  int gone = 0;
  TObject* given = nullptr;
  // Putting an object into data hands it to the level, so the handler must not delete it. The
  // second run finds the object of the first, and replacing it frees that one before the group is
  // finished: gone is 1 there and 2 after the run.
  w.merge.BeforeProcessGroup = [&](TObject*, TZqBand*, int32_t count, TObject*& data, bool&,
                                   bool& isLastRun) {
    if (count == 1) {
      EXPECT_EQ(data, nullptr);
      data = given = new Counted(&gone);
    } else {
      EXPECT_EQ(data, given);
      // A replaced object goes at once.
      data = given = new Counted(&gone);
    }
    isLastRun = count >= 2;
  };
  w.merge.OnFinalizeGroup = [&](TObject*, TZqBand*, TObject*& data) {
    EXPECT_EQ(data, given);
    EXPECT_EQ(gone, 1);
  };
  EXPECT_EQ(w.Run(), "row 1\nrow 2");
  EXPECT_EQ(gone, 2);
}

// ---------------------------------------------------------------- failures

TEST(ReportMerge, FailuresEndTheRunAndResetTheFlags) {
  {
    TZqSuperMerge merge(nullptr);
    EXPECT_THROW(
        {
          try {
            merge.Execute(true);
          } catch (const Exception& e) {
            EXPECT_EQ(U8(e.Message()), "Source or Destination has not been assigned");
            // Thrown on so that the check around the block also sees the exception; without it a
            // run that passes quietly would go unnoticed.
            throw;
          }
        },
        Exception);
  }
  {
    World w;
    try {
      w.merge.Execute(true);
      ADD_FAILURE() << "an empty template ran";
    } catch (const Exception& e) {
      EXPECT_EQ(U8(e.Message()), "Template Source is empty!");
    }
    EXPECT_FALSE(w.result.ReportDestination);
  }
  {
    // A handler that fails ends the run; what was written stays, the
    // flags are reset, and the next run starts afresh.
    World w;
    w.t.Text(nullptr, u"Before");
    RowGroup(w.t);
    // The handler reads this flag by reference, so the same merge can fail first and succeed
    // afterwards.
    bool fail = true;
    w.merge.OnMailMergeGetText = [&](TObject*, const UnicodeString&, TZqMMInsertTextContents* c) {
      if (fail) throw Exception(u"no data");
      c->SetWideStringValue(u"1");
    };
    const int32_t run = w.merge.RunNumber();
    try {
      w.merge.Execute(true);
      ADD_FAILURE() << "the failing run went through";
    } catch (const Exception& e) {
      EXPECT_EQ(U8(e.Message()), "no data");
    }
    // A failed run is counted as well.
    EXPECT_EQ(w.merge.RunNumber(), run + 1);
    EXPECT_FALSE(w.result.ReportDestination);
    EXPECT_FALSE(w.result.OptimizeLastPar);
    EXPECT_EQ(Dump(w.Body()).substr(0, 6), "Before");
    // The levels of the failed run stay on the stack, one for the document and one for the group.
    // The next run must clear them first, and a run that ends well leaves none.
    EXPECT_EQ(w.merge.StackDepth(), 2);
    fail = false;
    EXPECT_EQ(w.Run(), "Before\nrow 1");
    EXPECT_EQ(w.merge.StackDepth(), 0);
  }
}

// A level left on the stack and a changed outer paragraph raise the
// assertion exception of the unit; the process goes on.
TEST(ReportMerge, UnbalancedStackRaisesAssertions) {
  {
    World w;
    RowGroup(w.t);
    // Taking the level's current paragraph away in the middle of the walk makes the merge lose its
    // place in the group, which the check at the end of the group must notice.
    w.merge.AfterCopyParagraph = [&w](TObject*, TZqBand*, TZqTextCombineStack* stack, TParagraph*,
                                      TParagraph*) { stack->CurrentParagraph = nullptr; };
    try {
      w.merge.Execute(true);
      ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Text(), "Groups are not balanced");
      EXPECT_EQ(e.Unit(), "ZqRTEReport");
    }
    EXPECT_FALSE(w.result.ReportDestination);
  }
  {
    World w;
    TParagraph* first = w.t.Text(nullptr, u"A");
    RowGroup(w.t);
    w.merge.AfterProcessGroup = [&](TObject*, TZqBand*, TObject*&, bool&) {
      // The outer level must still point at the group when the group returns. Here it is moved
      // back to an earlier paragraph, which would otherwise make the walk repeat what it has done.
      w.merge.Stack()->Previous->CurrentParagraph = first;
    };
    try {
      w.merge.Execute(true);
      ADD_FAILURE() << "no assertion";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Text(), "stack par has been changed");
      EXPECT_EQ(e.Unit(), "ZqRTEReport");
    }
    EXPECT_FALSE(w.result.ReportDestination);
  }
}

// ---------------------------------------------------------- the component

TEST(ReportMerge, SourceDestinationAndVariables) {
  Template t;
  TZqRTFProps props;
  TZqRTFDataCollection result{nullptr, &props};
  TZqRTFProps plainProps;
  TZqRTFDataCollectionBase plain(&plainProps);
  t.doc.RTFVariables()->SetString(u"DataBases", u"orders.db");
  {
    TZqSuperMerge merge(nullptr);
    // The base class of the document is not enough as a source. The failed call must leave the
    // merge without one.
    EXPECT_THROW(merge.SetSourceDest(&plain, &result), EInvalidCast);
    EXPECT_EQ(merge.Source(), nullptr);
    // Set before there is a template, so attaching has to carry it over; DataBases goes the other
    // way, from the template's variables to the merge.
    merge.SetInitCode(u"x := 1");
    EXPECT_EQ(U8(merge.InitCode()), "x := 1");
    merge.SetSourceDest(&t.doc, &result);
    EXPECT_EQ(merge.Source(), &t.doc);
    EXPECT_EQ(merge.Destination(), &result);
    EXPECT_EQ(t.doc._InternalSuperMerge, &merge);
    EXPECT_TRUE(t.doc.PaintBandHandled());
    // The merge's own text goes into the template; the template's own
    // text stays when the merge has none.
    EXPECT_EQ(U8(t.doc.RTFVariables()->GetString(u"InitCode")), "x := 1");
    EXPECT_EQ(U8(merge.DataBases()), "orders.db");
    merge.SetDataBases(u"shop.db");
    // The variable was stored as "DataBases" and is found in capitals too: names are compared
    // without regard to case.
    EXPECT_EQ(U8(t.doc.RTFVariables()->GetString(u"DATABASES")), "shop.db");
    merge.SetSourceDest(nullptr, nullptr);
    EXPECT_EQ(t.doc._InternalSuperMerge, nullptr);
    EXPECT_FALSE(t.doc.PaintBandHandled());
    // Detaching does not take the merge's own copy of the text away.
    EXPECT_EQ(U8(merge.DataBases()), "shop.db");
    // Attached again so that the end of this block destroys a merge that still has a template; the
    // checks behind it look at what its destructor left.
    merge.SetSource(&t.doc);
  }
  // The merge went away and detached itself.
  EXPECT_EQ(t.doc._InternalSuperMerge, nullptr);
  EXPECT_FALSE(t.doc.PaintBandHandled());
}

TEST(ReportMerge, EnterAndLeaveBandTellTheNotifierAndEvents) {
  TZqSuperMerge merge(nullptr);
  std::string calls;
  merge.BandChangeNotifier = [&](TObject*) { calls += "notify "; };
  merge.OnEnterBand = [&](TObject*) { calls += "enter "; };
  merge.OnLeaveBand = [&](TObject*) { calls += "leave "; };
  merge.EnterBand();
  merge.LeaveBand();
  // The notifier comes first on entering and last on leaving, so it encloses the two events.
  EXPECT_EQ(calls, "notify enter leave notify ");
  // Page break requests need a level.
  merge.PageBreakAtGroupEnd();
  merge.PagebreakAfterThisGroup();
  EXPECT_EQ(merge.Stack(), nullptr);
  // The edge cases with borders 14 and 15 twips off depend on this default.
  EXPECT_EQ(merge.ColumnWidthSnapValue, 15);
  EXPECT_EQ(merge.RunNumber(), 10);
  ASSERT_NE(merge.RTFProps(), nullptr);
}

TEST(ReportMerge, LevelAbortReachesInnerLevels) {
  TZqSuperMerge merge(nullptr);
  TZqTextCombineStack outer(&merge);
  TZqTextCombineStack inner(&merge);
  // The merge normally links its levels itself; here both directions are set by hand so that two
  // levels exist without a run.
  outer.Next = &inner;
  inner.Previous = &outer;
  // The inner level is aborted first to show that the flag does not travel outwards.
  inner.Abort();
  EXPECT_FALSE(outer.Aborted());
  EXPECT_TRUE(inner.Aborted());
  outer.Abort();
  EXPECT_TRUE(outer.Aborted());
  EXPECT_EQ(outer.GroupBand(), nullptr);
  EXPECT_EQ(outer.Band(), nullptr);
}

}  // namespace report_merge_test
