// The report functions of the evaluator, the number reader, the field-text
// parser and the unit's start-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/strutils.h"
#include "source/merge/ZqEval.h"
#include "source/merge/ZqRTEReport.h"
#include "source/merge/ZqRTEReportFunctions.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "tests/merge/merge_test_support.h"
#include "tests/merge/report_run_support.h"

namespace {

using merge_test::U8;

// Checks the functions that report formulas can call, together with the number reader and the
// field-text parser. The reader and the parser are called directly with tables of inputs.
// ReportFunctionsDoc then evaluates formulas while no report runs: Calc goes through the paint
// event of a calculated object in a paragraph, Eval through the merge itself. ReportFunctionsRun
// builds templates and runs Execute, so that groups, band variables and band code supply the
// context the functions read. NumberSettings fixes both separators and keeps them different,
// because the expected texts and numbers depend on them.
TZqEvalFormatSettings NumberSettings(char16_t decimal) {
  TZqEvalFormatSettings s;
  s.DecimalSeparator = decimal;
  s.ThousandSeparator = decimal == u'.' ? u',' : u'.';
  return s;
}

// ======================================================== registration

TEST(ReportFunctions, StartUpRegistersTheEighteenFunctionsAndTheParser) {
  struct Case {
    const char16_t* name;
    int32_t fewest;
    int32_t most;
    TZqPossibleEvalVarTypes types;
  };
  // An empty type set is an expectation too: typ is compared as a whole, so an extra result type
  // fails the test as much as a missing one. Optional arguments show as different counts, as with
  // SUMABOVE, which takes 0 or 1. Each name is looked up by itself, so a newly registered function
  // needs its own row here to be covered.
  const Case cases[] = {
      {u"LOADOBJFROMFILE", 1, 1, {}},
      {u"NEWFIELD", 1, 1, {}},
      {u"COUNTINGROUP", 0, 0, {zqevInteger}},
      {u"COUNTINPARENTGROUP", 0, 0, {zqevInteger}},
      {u"SETPARCSS", 1, 1, {}},
      {u"SETCHARCSS", 1, 1, {}},
      {u"RESETCHARATTR", 0, 0, {}},
      {u"CLEARPARCSS", 0, 1, {}},
      {u"CLEARCHARCSS", 0, 1, {}},
      {u"SETBANDBOOKMARK", 1, 1, {}},
      {u"SETGROUPBOOKMARK", 1, 1, {}},
      {u"FIELD", 1, 1, {zqevFloat, zqevString}},
      {u"VAR", 1, 1, {zqevFloat}},
      {u"ELEMENTSADD", 2, 2, {}},
      {u"ADD", 2, 2, {zqevFloat}},
      {u"ELEMENTSCLEAR", 0, 0, {}},
      {u"SUMABOVE", 0, 1, {zqevFloat}},
      {u"MULT_LEFT", 1, 1, {zqevFloat}},
  };
  // Nothing in the test registers a function, so the list must have been filled before the tests
  // run. The loop below goes through this pointer, hence the hard stop on null.
  ASSERT_NE(EvalFunctionList, nullptr);
  for (const Case& c : cases) {
    int32_t index = -1;
    ASSERT_TRUE(EvalFunctionList->Find(c.name, index)) << U8(c.name);
    const auto* def = static_cast<const TZqFunctionDef*>(EvalFunctionList->Objects(index));
    EXPECT_EQ(def->MinParCount, c.fewest) << U8(c.name);
    EXPECT_EQ(def->MaxParCount, c.most) << U8(c.name);
    EXPECT_EQ(def->typ, c.types) << U8(c.name);
  }
  // ElementsAdd and Add share their body.
  int32_t a = -1;
  int32_t b = -1;
  ASSERT_TRUE(EvalFunctionList->Find(u"ADD", a));
  ASSERT_TRUE(EvalFunctionList->Find(u"ELEMENTSADD", b));
  EXPECT_EQ(static_cast<const TZqFunctionDef*>(EvalFunctionList->Objects(a))->FktPtr,
            static_cast<const TZqFunctionDef*>(EvalFunctionList->Objects(b))->FktPtr);
  EXPECT_EQ(ZqReportFieldTextParserHook, &ZqReportParseFieldText);
}

// ======================================================= number reader

TEST(ReportNumberReader, ReadsSignsSeparatorsAndRejectsLetters) {
  struct Case {
    const char16_t* text;
    char16_t decimal;
    bool isNumber;
    double value;
  };
  // The separators decide how a text reads: with a decimal comma the point in "-1.234,5" is a
  // thousand separator and drops out, which leaves -1234.5. Parentheses negate like a minus sign.
  // An empty text counts as the number 0, while a lone "-" is no number; a second decimal
  // separator, as in "1.2.3", is refused as well.
  const Case cases[] = {
      {u"(12.50)", u'.', true, -12.5},
      {u"-1.234,5", u',', true, -1234.5},
      {u"1,234.5", u'.', true, 1234.5},
      {u"$ 3.00", u'.', true, 3},
      {u"- (4)", u'.', true, 4},  // two toggles
      {u"7-", u'.', true, 7},     // a sign after the digits counts for nothing
      {u"", u'.', true, 0},
      {u"abc", u'.', false, 0},
      {u"-", u'.', false, 0},
      {u"1.2.3", u'.', false, 0},
  };
  for (const Case& c : cases) {
    // The odd start value shows that the reader writes its result on failure too: "abc" must leave
    // 0 here and not -99.
    double value = -99;
    EXPECT_EQ(ZqReportReadNumber(c.text, NumberSettings(c.decimal), value), c.isNumber)
        << U8(c.text);
    EXPECT_DOUBLE_EQ(value, c.value) << U8(c.text);
  }
  // At most 100 digits are collected.
  double value = 0;
  // Of the 150 ones the first 100 make a number of about 1.11e99. Had all of them been read, the
  // value would be near 1.11e149 and the quotient below far from 1.
  EXPECT_TRUE(ZqReportReadNumber(std::u16string(150, u'1'), NumberSettings(u'.'), value));
  EXPECT_NEAR(value / 1.1111111111111111e99, 1.0, 1e-12);
}

// =================================================== field-text parser

TEST(ReportFieldTextParser, SplitsNameCaptionFormatOptionsAndConditions) {
  struct Case {
    bool command;
    const char16_t* text;
    bool withOptions;
    uint8_t flags;
    const char* name;
    const char* format;
    const char* caption;
    std::vector<std::string> options;
  };
  // The flag values add up what was odd about a text. In these rows 1 goes with a missing name, 4
  // with a condition that has no comparison, 8 with a single stray letter after the caption and 16
  // with a caption whose quote stays open. A condition loses the quotes around its field name but
  // keeps those around its value. After the faulty "?CITY" the following "+x" is not collected
  // either.
  const Case cases[] = {
      {false, u"", true, 0, "", "", "", {}},
      {false, u"@ #,##0.00 ", true, 0, "", "#,##0.00", "", {}},
      {false, u"@  ", true, 1, "", "", "", {}},
      {false, u" NAME ", true, 0, "NAME", "", "", {}},
      {false, u"NAME \"The name\" @ fmt", true, 0, "NAME", "fmt", "The name", {}},
      {false, u"NAME \"open", true, 16, "NAME", "", "open", {}},
      {false, u"\"cap\"", true, 1, "", "", "cap", {}},
      {false, u"A +x -y \\upper", true, 0, "A", "", "", {"+x", "-y", "\\upper"}},
      {false, u"A +\"a b\"/ -z", true, 0, "A", "", "", {"+\"a b\"/", "-z"}},
      {false, u"A \\a \\bx", true, 0, "A", "", "", {"\\a", "\\b"}},
      {false,
       u"A ?\"CITY\"=\"New York\" ?AGE#40 x",
       true,
       0,
       "A",
       "",
       "",
       {"?CITY=\"New York\"", "?AGE#40"}},
      {false, u"A ?CITY +x", true, 4, "A", "", "", {}},
      {false, u"A \"c\" b", true, 8, "A", "", "c", {}},
      {false, u"A \"c\" abc", true, 0, "A", "", "c", {}},
      {false, u"A +x", false, 0, "A", "", "", {}},
      // With the command flag a blank ends the name and "@" is no pure
      // format.
      {true, u"INCLUDE file.txt", true, 0, "INCLUDE", "", "", {}},
      {true, u"@fmt", true, 1, "", "fmt", "", {}},
      {false, u"INCLUDE file.txt", true, 0, "INCLUDE file.txt", "", "", {}},
  };
  for (const Case& c : cases) {
    // A row without options passes null instead of the list, so the parser has to cope with a
    // caller that wants only the name, caption and format.
    TStringList options;
    // The three texts start filled, so a part that the field text lacks must be cleared by the
    // parser and not merely left alone.
    UnicodeString name = u"x";
    UnicodeString format = u"x";
    UnicodeString caption = u"x";
    const uint8_t flags = ZqReportParseFieldText(
        c.command, c.text, c.withOptions ? &options : nullptr, name, format, caption);
    EXPECT_EQ(flags, c.flags) << U8(c.text);
    EXPECT_EQ(U8(name), c.name) << U8(c.text);
    EXPECT_EQ(U8(format), c.format) << U8(c.text);
    EXPECT_EQ(U8(caption), c.caption) << U8(c.text);
    std::vector<std::string> got;
    for (int32_t i = 0; i < options.Count(); ++i) got.push_back(U8(options.Strings(i)));
    EXPECT_EQ(got, c.options) << U8(c.text);
  }
}

// ================================================ functions of a report

// A merge with an evaluator over a document whose body holds a table.
class ReportFunctionsDoc : public ::testing::Test {
protected:
  // The evaluator gets its separators before the merge gets the evaluator; with "." as decimal
  // separator the results below read "10.5" and "0.5".
  ReportFunctionsDoc() {
    engine.SetFormatSettings(NumberSettings(u'.'));
    merge.SetEvalEngine(&engine);
  }
  TZqRTFDataBlock* Body() { return doc.Get(zqIsBody, zqraOnAllPages, u""); }

  // A table of rows of cell texts after the body's first paragraph.
  TParagraph* Table(const std::vector<std::vector<std::u16string>>& rows) {
    TParagraph* table = Body()->CreateTable(Body()->FirstPar());
    for (const auto& cells : rows) {
      TParagraph* row = table->AppendNewRow(true);
      for (const auto& text : cells) row->AppendNewCell(true)->Insert(0, text, 0);
    }
    return table;
  }
  // A merge field with that text at the end of a paragraph.
  static void AddField(TParagraph* par, const std::u16string& name, const std::u16string& text) {
    // A merge field is a pair of objects, and both ends get the name. The embedded text lands
    // between them and so becomes part of the paragraph's text: a cell "3" with the field text
    // "600" reads "3600".
    TZqTextObj* opening = par->AppendNewObjectPair(zqobjMergeField, u"", 0);
    opening->SetName(name);
    opening->EndTag()->SetName(name);
    opening->SetEmbeddedText(text);
  }
  // The text of a calculated object with that formula in the cell.
  UnicodeString Calc(TParagraph* cell, const UnicodeString& formula) {
    // Each call appends a further calculated object to the paragraph, so several formulas tested
    // on one cell leave their objects side by side in it. The formula travels as the object's
    // source; the merge answers through the event's parameters, where UseIt tells that it supplied
    // a text.
    TZqTextObj* obj = cell->AppendTextObject(u"PAINT_CALC", 0, u"", {});
    obj->SetSource(formula);
    TZqExTextObjectPaintCalcEventParams params;
    params.pobj = obj;
    params.Par = cell;
    merge.DoCALCObjectPaintEvent(&params);
    EXPECT_TRUE(params.UseIt);
    // The evaluator knows the object it works for only while the formula runs. A pointer left
    // behind would make a later formula work from the wrong cell.
    EXPECT_EQ(engine.FDestinationObj, nullptr);
    return params.ResultText;
  }
  // The formula runs through the merge but without a calculated object, so there is no cell to
  // start from. The failed flag is not handed on; callers judge by the text alone.
  UnicodeString Eval(const UnicodeString& formula) {
    bool failed = false;
    TZqMMInsertTextContents contents(&doc);
    merge.EvaluateFormula(&contents, formula, failed, false);
    return contents.WideStringValue();
  }

  // Declaration order matters: the document is built on props, and members are destroyed in
  // reverse, so the merge goes before the evaluator and the document it refers to.
  TZqRTFProps props;
  TZqRTFDataCollection doc{nullptr, &props};
  TZqCustomEvalEngine engine{nullptr};
  TZqSuperMerge merge{nullptr};
};

// The walk starts in the row above the last and goes up the second column: "words" gives nothing,
// then 3 - 2.5 + 10 = 10.5.
TEST_F(ReportFunctionsDoc, SumAboveAddsTheColumnUpToALimitOrARowOfOtherWidth) {
  TParagraph* table = Table({{u"100", u"1000", u"x"},
                             {u"a", u"10"},
                             {u"b", u"(2.50)"},
                             {u"c", u"3 \u20AC"},
                             {u"d", u"words"},
                             {u"e", u""}});
  TParagraph* cell = table->GetCell(5, 1);
  ASSERT_NE(cell, nullptr);
  // The row of three cells ends the walk; "words" counts for nothing, the
  // empty cell is not above.
  EXPECT_EQ(Calc(cell, u"SumAbove()"), u"10.5");
  EXPECT_EQ(Calc(cell, u"SumAbove(2)"), u"3");
  EXPECT_EQ(Calc(cell, u"SumAbove(3)"), u"0.5");
  EXPECT_EQ(Calc(cell, u"SumAbove(0)"), u"0");
  // A truth value and a fraction are both refused as a row limit, and the refusal is the result
  // text itself rather than an exception.
  EXPECT_EQ(Calc(cell, u"SumAbove(1=1)"), u"Param Error");
  EXPECT_EQ(Calc(cell, u"SumAbove(2.5)"), u"Param Error");
  // The first column.
  EXPECT_EQ(Calc(table->GetCell(5, 0), u"SumAbove()"), u"0");
}

// With a name the sum is -4 + 600 = 596. Without one the whole cell texts are read: 3600 + 250 +
// 14 = 3864. "1(4)" gives 14 and not -14, because a sign that follows a digit has no effect in the
// number reader.
TEST_F(ReportFunctionsDoc, WithAFieldNameOnlyThatFieldsTextCounts) {
  TParagraph* table = Table({{u"1"}, {u"2"}, {u"3"}, {u""}});
  AddField(table->GetCell(0, 0), u"AMOUNT", u"(4)");
  AddField(table->GetCell(1, 0), u"OTHER", u"50");
  AddField(table->GetCell(2, 0), u"amount", u"600");
  // Cell 0 reads as -4 (its plain text "1" does not count), cell 1 has no
  // such field, cell 2 matches without regard to case.
  EXPECT_EQ(Calc(table->GetCell(3, 0), u"SumAbove(\"AMOUNT\")"), u"596");
  // Without names the plain text of the cells counts, field texts within
  // included: "3600", "250" and "1(4)".
  EXPECT_EQ(Calc(table->GetCell(3, 0), u"SumAbove()"), u"3864");
}

// The argument is the number of cells to look at, going left from the formula. One cell gives 3,
// two still give 3 because "x" is skipped, and three give 3 * 2 = 6. When no number is found the
// result is 0 and not the empty product 1, as with the unknown field "F" and in the first cell,
// which has nothing to its left.
TEST_F(ReportFunctionsDoc, MultLeftMultipliesTheNearestCellsFound) {
  TParagraph* table = Table({{u"2", u"x", u"3", u""}});
  TParagraph* cell = table->GetCell(0, 3);
  EXPECT_EQ(Calc(cell, u"Mult_Left(1)"), u"3");
  EXPECT_EQ(Calc(cell, u"Mult_Left(2)"), u"3");
  EXPECT_EQ(Calc(cell, u"Mult_Left(3)"), u"6");
  EXPECT_EQ(Calc(cell, u"Mult_Left(\"F\")"), u"0");
  EXPECT_EQ(Calc(cell, u"Mult_Left(1.5)"), u"Param Error");
  EXPECT_EQ(Calc(table->GetCell(0, 0), u"Mult_Left(5)"), u"0");
}

// The first two formulas have an object in a plain paragraph, the last has no object at all; both
// ways the functions must notice that no row surrounds them.
TEST_F(ReportFunctionsDoc, CellFunctionsOutsideATableCellGiveZero) {
  EXPECT_EQ(Calc(Body()->FirstPar(), u"SumAbove()"), u"0");
  EXPECT_EQ(Calc(Body()->FirstPar(), u"Mult_Left(2)"), u"0");
  EXPECT_EQ(Eval(u"SumAbove()"), u"0");
}

TEST_F(ReportFunctionsDoc, WithoutTheirReportContextFunctionsOnlySetTheirResult) {
  struct Case {
    const char16_t* formula;
    const char* result;
  };
  // The results differ in kind: a function that sets nothing leaves an empty text, the variable
  // and element functions give 0, and CountInGroup gives -1 where no group runs.
  const Case cases[] = {
      // Field outside a band variable formula leaves its result unset.
      {u"Field(\"NAME\")", ""},
      {u"Var(\"TOTAL\")", "0"},
      {u"Add(\"AMOUNT\", 5)", "0"},
      {u"ElementsAdd(\"AMOUNT\", 5)", "0"},
      {u"ElementsClear()", "0"},
      {u"CountInGroup()", "-1"},
      {u"CountInParentGroup()", "0"},
      {u"SetParCSS(\"\")", ""},
      {u"SetCharCSS(\"\")", ""},
      {u"ResetCharAttr()", ""},
      {u"ClearParCSS()", ""},
      {u"ClearCharCSS(\"\")", ""},
      {u"SetBandBookmark(\"b\")", ""},
      {u"SetGroupBookmark(\"g\")", ""},
      {u"LoadObjFromFile(\"none.xyz\")", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(Eval(c.formula)), c.result) << U8(c.formula);
  // Outside the merge's evaluation the count has no merge at all.
  EXPECT_EQ(engine.EvaluateAsString(u"CountInParentGroup()"), u"-1");
  // Calling the evaluator directly bypasses the merge, and Field still leaves its result unset
  // instead of failing.
  EXPECT_EQ(engine.EvaluateAsString(u"Field(\"NAME\")"), u"");
}

TEST_F(ReportFunctionsDoc, LoadObjFromFileHandsTheObjectOfTheExtensionToTheField) {
  const std::string path = ::testing::TempDir() + "report_object.c";
  {
    // The inner block closes the stream, so the text is on disk before the formula opens the file.
    std::ofstream file(path, std::ios::binary);
    file << "int answer = 42;\n";
  }
  merge.SetDestination(&doc);
  const UnicodeString formula = u"LoadObjFromFile(\"" + Utf8Decode(path) + u"\")";
  bool failed = false;
  TZqMMInsertTextContents contents(&doc);
  merge.EvaluateFormula(&contents, formula, failed, false);
  auto* obj = dynamic_cast<TZqObject*>(contents.Obj());
  // The object is used right below, so the test has to stop if the formula delivered none or one
  // of another class.
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(U8(obj->ClassName()), "TZqODataContainer");
  EXPECT_EQ(obj->WriteRTFMode(), wobAutomatic);
  EXPECT_EQ(contents.ReplaceMode(), zqconObject);
  // No class for the extension: no object.
  TZqMMInsertTextContents none(&doc);
  merge.EvaluateFormula(&none, u"LoadObjFromFile(\"report_object.xyz\")", failed, false);
  EXPECT_EQ(none.Obj(), nullptr);
  std::remove(path.c_str());
}

// ===================================================== in a running report

using report_run::Field;
using report_run::Text;

// Gives these tests a suite name of their own; the template builders, the documents and the merge
// come from the base class.
class ReportFunctionsRun : public report_run::ReportRun {};

// The inner count starts again at 1 with each run of the outer group, while the parent count stays
// at the outer run: "in 3 of 1" is followed by "in 1 of 2". The outer group has no group around
// it, so its parent count is 0.
TEST_F(ReportFunctionsRun, CountsTellTheRunOfTheGroupAndOfItsParent) {
  TParagraph* outer = Group(nullptr);
  ZqReportBand(outer)->Name = u"outer";
  Line(outer, {Text(u"Run "), Field(u"@CountInGroup()"), Text(u" parent "),
               Field(u"@CountInParentGroup()")});
  TParagraph* inner = Group(outer);
  ZqReportBand(inner)->Name = u"inner";
  Line(inner,
       {Text(u"in "), Field(u"@CountInGroup()"), Text(u" of "), Field(u"@CountInParentGroup()")});
  RunsByName({{u"outer", 2}, {u"inner", 3}});
  // Field names that begin with "@" are taken as formulas under this option.
  merge.UseEvalEngine = {zqeFieldsWith_AT_Sign};
  ASSERT_TRUE(merge.Execute(true));
  EXPECT_EQ(Result(),
            "Report|Run 1 parent 0|in 1 of 1|in 2 of 1|in 3 of 1|"
            "Run 2 parent 0|in 1 of 2|in 2 of 2|in 3 of 2");
}

// After three runs the variables hold 3, 30 and -9. TOTAL grows by 1 with each run, TENFOLD is set
// anew from it, and PRICE2 adds "(1.50)" read as -1.5 and doubled, so -3 each time.
TEST_F(ReportFunctionsRun, BandVariablesAddFieldTextsAndReadOtherVariables) {
  TParagraph* group = Group(nullptr);
  TZqBand* band = ZqReportBand(group);
  band->Name = u"g";
  TZqBandVar* total = band->VarAdd();
  total->SetName(u"TOTAL");
  total->LoopFormula = u"Add(\"AMOUNT\", 1)";
  TZqBandVar* tenfold = band->VarAdd();
  tenfold->SetName(u"TENFOLD");
  // The leading "=" assigns where "+=" below accumulates. The formula needs the TOTAL of the same
  // run, which is why TOTAL is added to the band first; read before its update it would show 0,
  // 10, 20.
  tenfold->LoopFormula = u"=Var(\"TOTAL\") * 10";
  TZqBandVar* price = band->VarAdd();
  price->SetName(u"PRICE2");
  price->LoopFormula = u"+=Field(\"PRICE\") * 2";
  Line(group, {Field(u"AMOUNT"), Text(u" "), Field(u"TOTAL"), Text(u" "), Field(u"TENFOLD"),
               Text(u" "), Field(u"PRICE2")});
  RunsByName({{u"g", 3}});
  std::vector<std::string> asked;
  merge.OnMailMergeGetText = [&](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
    asked.push_back(U8(name));
    // The run number of the innermost level makes each AMOUNT text distinct, so the elements
    // stored by Add can later be matched to their runs. Outside all levels there is no stack,
    // hence the null check.
    const int32_t run = merge.Stack() != nullptr ? merge.Stack()->Count : 0;
    if (name == u"AMOUNT") c->SetWideStringValue(u"a" + IntToStr(run));
    if (name == u"PRICE") c->SetWideStringValue(u"(1.50)");
  };
  ASSERT_TRUE(merge.Execute(true));
  EXPECT_EQ(Result(), "Report|a1 1 10 -3|a2 2 20 -6|a3 3 30 -9");
  // The variables' own fields never reach the application.
  for (const std::string& name : asked) EXPECT_TRUE(name == "AMOUNT" || name == "PRICE") << name;
  // The elements outlast the run. Each keeps the text of the field at the time of its run together
  // with the value given to Add, and the variable's value is their sum.
  ASSERT_EQ(total->ElementsCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    double value = 0;
    TColor color = 0;
    EXPECT_EQ(total->ElementsGet(i, value, color), u"a" + IntToStr(i + 1));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(color, 0x1FFFFFFF);
  }
  EXPECT_EQ(total->Value(), 3);
}

// The code runs when the group is prepared and formats the level, not a paragraph. The copies made
// from that level take the indent; "Report" before the group and "after" behind it do not.
TEST_F(ReportFunctionsRun, SetParCSSInPrepareCodeFormatsTheGroupsCopies) {
  TParagraph* group = Group(nullptr);
  TZqBand* band = ZqReportBand(group);
  band->Name = u"g";
  band->PrepareCode = u"SetParCSS(\"IndentLeft:720;\")";
  Line(group, {Text(u"line")});
  Line(nullptr, {Text(u"after")});
  RunsByName({{u"g", 2}});
  merge.UseEvalEngine = {zqeBandCode};
  ASSERT_TRUE(merge.Execute(true));
  ASSERT_EQ(Result(), "Report|line|line|after");
  std::vector<TParagraph*> pars = ResultPars();
  auto indented = [](TParagraph* p) {
    return p->AGetZqSS(false, false, false, false, false).find("IndentLeft:720") !=
           std::string::npos;
  };
  EXPECT_FALSE(indented(pars[0]));
  EXPECT_TRUE(indented(pars[1]));
  EXPECT_TRUE(indented(pars[2]));
  EXPECT_FALSE(indented(pars[3]));
  // The level's properties went with it; the merge keeps no reference.
  EXPECT_EQ(merge.MergeParagraph, nullptr);
}

// Each script leaves one set of properties on the level, read back from the copied line. SetParCSS
// merges, so in the last script IndentLeft goes from 720 to 100 while SpaceBefore stays at 20;
// ClearParCSS drops what was there before it applies its argument.
TEST_F(ReportFunctionsRun, ClearParCSSReplacesOrClearsTheLevelsProperties) {
  struct Case {
    const char16_t* code;
    const char* properties;
  };
  const Case cases[] = {
      {u"SetParCSS(\"IndentLeft:720;\"); ClearParCSS()", ""},
      {u"SetParCSS(\"IndentLeft:720;\"); ClearParCSS(\"IndentRight:360;\")", "IndentRight:360;"},
      // Merging keeps what the text does not name.
      {u"SetParCSS(\"IndentLeft:720;SpaceBefore:20;\"); SetParCSS(\"IndentLeft:100;\")",
       "IndentLeft:100;SpaceBefore:20;"},
  };
  for (const Case& c : cases) {
    // The fixture's template is used again for each script, so it is detached from the merge,
    // emptied, given its first line back and attached again. Otherwise the groups of earlier
    // rounds would still be in it.
    merge.SetSourceDest(nullptr, nullptr);
    Body()->Clear(true);
    Body()->FirstPar()->Insert(0, u"Report", 0);
    merge.SetSourceDest(&source, &dest);
    TParagraph* group = Group(nullptr);
    ZqReportBand(group)->PrepareCode = c.code;
    Line(group, {Text(u"line")});
    merge.UseEvalEngine = {zqeBandCode};
    ASSERT_TRUE(merge.Execute(true));
    ASSERT_EQ(Result(), "Report|line") << U8(c.code);
    EXPECT_EQ(ResultPars()[1]->AGetZqSS(false, false, false, false, false), c.properties)
        << U8(c.code);
  }
}

TEST_F(ReportFunctionsRun, ResetCharAttrTakesTheCharacterAttributesOfTheCopies) {
  for (const bool reset : {false, true}) {
    merge.SetSourceDest(nullptr, nullptr);
    Body()->Clear(true);
    Body()->FirstPar()->Insert(0, u"Report", 0);
    merge.SetSourceDest(&source, &dest);
    // The attributes are set up through the template document, because the index that GetCharAttr
    // returns is used for text inserted there.
    TZqStoredCharAttrInterface big(&source);
    big.ASetZqSS(u"CharFontSize:2400;", false, false);
    TParagraph* group = Group(nullptr);
    // The round without the reset runs a code that changes nothing, so both rounds go through band
    // code and differ in the function alone.
    ZqReportBand(group)->PrepareCode = reset ? u"ResetCharAttr()" : u"1";
    TParagraph* line = Line(group, {});
    line->Insert(0, u"big", big.GetCharAttr());
    merge.UseEvalEngine = {zqeBandCode};
    ASSERT_TRUE(merge.Execute(true));
    ASSERT_EQ(Result(), "Report|big");
    TZqCharAttr ca;
    ResultPars()[1]->GetCharAttrAt(0, ca);
    // The size must survive exactly when nothing was reset; the first round proves that the copy
    // carries it at all.
    EXPECT_EQ(ca.Value(ZqAT_CharFontSize) == 2400, !reset);
  }
}

// The same kind of code acts on different bands: the group's own code names the group, the data
// band's code names the data band. The names are still on the template's bands after the run.
TEST_F(ReportFunctionsRun, BookmarkFunctionsNameTheBandAndTheGroup) {
  TParagraph* group = Group(nullptr);
  TZqBand* band = ZqReportBand(group);
  band->PrepareCode = u"SetGroupBookmark(\"grp\")";
  TParagraph* data = Mark(group, zqIsReportDataBand);
  ZqReportBand(data)->PrepareCode = u"SetBandBookmark(\"dat\")";
  Line(group, {Text(u"line")});
  merge.UseEvalEngine = {zqeBandCode};
  ASSERT_TRUE(merge.Execute(true));
  EXPECT_EQ(band->Bookmark, u"grp");
  EXPECT_EQ(ZqReportBand(data)->Bookmark, u"dat");
}

// The formula's result is an object, not a text, so the finished paragraph is searched for it by
// position. Plain characters give no object there.
TEST_F(ReportFunctionsRun, ANewFieldFromAFormulaGoesIntoTheReport) {
  Line(nullptr, {Field(u"@NewField(\"CUSTOMER\")")});
  merge.UseEvalEngine = {zqeFieldsWith_AT_Sign};
  ASSERT_TRUE(merge.Execute(true));
  std::vector<TParagraph*> pars = ResultPars();
  ASSERT_EQ(pars.size(), 2u);
  TZqTextObj* inserted = nullptr;
  for (int32_t i = 0; i < pars[1]->CharCount; ++i) {
    TZqTextObj* obj = pars[1]->GetObjectRef(i);
    if (obj != nullptr && obj->ObjType() == zqobjTextObject) inserted = obj;
  }
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(inserted->Name(), u"CUSTOMER");
}

}  // namespace
