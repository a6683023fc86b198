// Report bands and band variables: the band and variable texts, formulas,
// elements, selection groups, the lookup of a paragraph's band and the
// band texts in saved documents.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/codepages.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/merge/ZqEval.h"
#include "source/merge/ZqRTEReport.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFReportHooks.h"

namespace {

// A template document: a text paragraph, then a group holding a header, a
// data and a footer band mark, each with a line of content.
struct BandTemplate {
  // Declared before the document that takes its address, so that it is still alive while the
  // document is destroyed.
  TZqRTFProps props;
  TZqRTFDataCollection doc{nullptr, &props};
  TParagraph* text = nullptr;
  TParagraph* group = nullptr;
  TParagraph* header = nullptr;
  TParagraph* data = nullptr;
  TParagraph* footer = nullptr;

  BandTemplate() {
    TZqRTFDataBlock* body = Body();
    text = body->FirstPar();
    text->Insert(0, u"Dear reader", 0);
    group = body->AppendNewPar(true, zqIsReportGroup);
    header = Mark(zqIsReportHeaderBand, u"head line");
    data = Mark(zqIsReportDataBand, u"data line");
    footer = Mark(zqIsReportFooterBand, u"foot line");
  }
  TZqRTFDataBlock* Body() { return doc.Get(zqIsBody, zqraOnAllPages, u""); }
  // Appends a mark and then its content line, both as children of the group, and returns the mark.
  // Repeated calls extend the group in document order, which the selection and file tests use.
  TParagraph* Mark(TZqParagraphType type, const std::u16string& content) {
    TParagraph* mark = group->AppendChild(nullptr);
    mark->SetParagraphType(type);
    TParagraph* line = group->AppendChild(nullptr);
    line->Insert(0, content, 0);
    return mark;
  }
};

// A paragraph of its own block with the band attributes as given.
struct BandLoosePar {
  TZqRTFProps props;
  TZqRTFDataCollection doc{nullptr, &props};
  TParagraph* par = nullptr;
  // The paragraph is the first of the body and has no group around it. No band attributes are set
  // here, so a test can start from a missing band text or supply its own.
  explicit BandLoosePar(TZqParagraphType type) {
    par = doc.Get(zqIsBody, zqraOnAllPages, u"")->FirstPar();
    par->SetParagraphType(type);
  }
};

// The process's 8-bit code page for one test.
class BandCodePageScope {
public:
  // The old page is read in the initializer, before the body replaces it. The page belongs to the
  // whole process, so the destructor restores it even when a failed assertion leaves the test
  // early.
  explicit BandCodePageScope(uint32_t page) : FOld(GetACP()) { SetACP(page); }
  ~BandCodePageScope() { SetACP(FOld); }

private:
  uint32_t FOld;
};

// The evaluator's number settings for one test.
class BandFormatScope {
public:
  explicit BandFormatScope(const TZqEvalFormatSettings& settings)
      : FOld(EvalDefaultFormatSettings()) {
    SetEvalDefaultFormatSettings(settings);
  }
  ~BandFormatScope() { SetEvalDefaultFormatSettings(FOld); }

private:
  TZqEvalFormatSettings FOld;
};

// Fixed settings keep the expected number texts independent of the locale of the machine that runs
// the tests.
TZqEvalFormatSettings BandPointSettings() {
  TZqEvalFormatSettings s;
  s.DecimalSeparator = u'.';
  s.ThousandSeparator = u',';
  s.CurrencyString = u"$";
  s.CurrencyFormat = 0;
  s.NegCurrFormat = 1;
  s.CurrencyDecimals = 2;
  return s;
}

}  // namespace

// ========================================================== band texts

TEST(ReportBandText, ADataBandNamedDetailWritesItsSixteenFields) {
  TZqBand band;
  band.SetStyle(zqmData);
  band.Name = u"Detail";
  // The order is style, tag, pages, conditions, options, eight texts in hex, then radio number,
  // sibling number and selected state. The name is one byte per letter: D is 44, e is 65. The last
  // field has no semicolon after it.
  EXPECT_EQ(band.AsString(), u"2;0;0;0;0;44657461696C;;;;;;;;0;0;0");
}

TEST(ReportBandText, EveryFieldSurvivesWritingAndReading) {
  TZqBand band;
  band.SetStyle(zqmSection);
  band.Tag = -42;
  band.SetShowOnPage(zqmShowOddNotFirst);
  band.Cond = TZqMergeConditions{zqmBetweenData, zqmUseIfSelected};
  band.Options = TZqMergeOptions{zqpKeepControl, zqpNewPageBefore, zqpDontContinueTable};
  // Texts with the separator in them are written as hex, so they cannot split a field: "N;a"
  // becomes 4E3B61.
  band.Name = u"N;a";
  band.Alias = u"alias";
  band.StartCode = u"x := 1; y := \"a\"";
  band.PrepareCode = u"prep";
  band.FinishCode = u"fin";
  band.DisplayName = u"Display";
  band.DisplayAlias = u"DAlias";
  band.Bookmark = u"mark";
  band.GroupRadioNr = 7;
  band.GroupSiblingNr = -3;
  band.SetSelected(true);
  TZqBand read;
  read.SetAsString(band.AsString());
  EXPECT_EQ(read.Style(), zqmSection);
  EXPECT_EQ(read.Tag, -42);
  EXPECT_EQ(read.ShowOnPage(), zqmShowOddNotFirst);
  EXPECT_EQ(read.Cond, band.Cond);
  // The table option is not stored.
  EXPECT_EQ(read.Options, (TZqMergeOptions{zqpKeepControl, zqpNewPageBefore}));
  // Member pointers let one loop check the eight text fields. A text field added to the band needs
  // an entry here to be covered.
  for (auto field :
       {&TZqBand::Name, &TZqBand::Alias, &TZqBand::StartCode, &TZqBand::PrepareCode,
        &TZqBand::FinishCode, &TZqBand::DisplayName, &TZqBand::DisplayAlias, &TZqBand::Bookmark}) {
    EXPECT_EQ(read.*field, band.*field);
  }
  EXPECT_EQ(read.GroupRadioNr, 7);
  EXPECT_EQ(read.GroupSiblingNr, -3);
  EXPECT_TRUE(read.Selected());
  // The texts match although the options differ, because the option lost on reading was not in the
  // first text either.
  EXPECT_EQ(read.AsString(), band.AsString());
}

TEST(ReportBandText, NumberFieldsReadDigitsSignsAndAllBitsTheyKnow) {
  TZqBand band;
  // Conditions and options are bit sets, and bits without a meaning are dropped: 255 sets eight
  // bits but yields four conditions, and 31 sets five bits but yields four options.
  band.SetAsString(u"3;-1;2;255;31");
  EXPECT_EQ(band.Style(), zqmHeader);
  EXPECT_EQ(band.Tag, -1);
  EXPECT_EQ(band.ShowOnPage(), zqmShowEven);
  EXPECT_EQ(band.Cond, (TZqMergeConditions{zqmOutsideData, zqmBetweenData, zqmStretchedData,
                                           zqmUseIfSelected}));
  EXPECT_EQ(band.Options,
            (TZqMergeOptions{zqpStretchable, zqpKeepControl, zqpNewPageAfter, zqpNewPageBefore}));
  // Missing fields read as empty and 0.
  EXPECT_TRUE(band.Name.empty());
  EXPECT_EQ(band.GroupRadioNr, 0);
  EXPECT_FALSE(band.Selected());

  struct Case {
    const char16_t* text;
    int32_t tag;
  };
  // Characters other than digits and minus signs are skipped, so "1x2y" reads as 12. A minus flips
  // the sign wherever it stands: "1-2" gives -12, and the two in "--5" cancel out.
  const Case cases[] = {
      {u"0;1x2y", 12},
      {u"0;1-2", -12},
      {u"0;--5", 5},
      {u"0;2147483647", 2147483647},
      {u"0;-2147483648", std::numeric_limits<int32_t>::min()},
      // Past the range a number stays at its end instead of wrapping.
      {u"0;99999999999999999999", 2147483647},
      {u"0;-99999999999999999999", std::numeric_limits<int32_t>::min()},
      {u"0;abc", 0},
  };
  for (const Case& c : cases) {
    TZqBand b;
    b.SetAsString(c.text);
    EXPECT_EQ(b.Tag, c.tag) << Utf8Encode(c.text);
  }
}

TEST(ReportBandText, KindsOutsideTheTableKeepTheStyleAndPagesOutsideShowOnAll) {
  struct Case {
    const char16_t* text;
    TZqMrgStyle style;
    TZqMergeShowOptions show;
  };
  const Case cases[] = {
      {u"1;0;6", zqmData, zqmHide},
      {u"4;0;5", zqmFooter, zqmShowOddNotFirst},
      {u"6;0;7", zqmHeader, zqmShowAll},
      {u"-1;0;-1", zqmHeader, zqmShowAll},
      {u"99999999999;0;99999999999", zqmHeader, zqmShowAll},
  };
  for (const Case& c : cases) {
    TZqBand b;
    // Both fields start away from their defaults to tell the two fallbacks apart: an unknown kind
    // leaves zqmHeader standing, while an unknown page choice replaces zqmShowEven with
    // zqmShowAll.
    b.SetStyle(zqmHeader);
    b.SetShowOnPage(zqmShowEven);
    b.SetAsString(c.text);
    EXPECT_EQ(b.Style(), c.style) << Utf8Encode(c.text);
    EXPECT_EQ(b.ShowOnPage(), c.show) << Utf8Encode(c.text);
  }
}

TEST(ReportBandText, HexFieldsReadOddDigitsAsTheDigitBefore) {
  struct Case {
    const char16_t* field;
    const char16_t* name;
  };
  // Two digits make one character and either letter case is accepted. A character that is no hex
  // digit takes the value of the digit before it, so "4G" reads as 44, the code of D.
  const Case cases[] = {
      {u"44657461696C", u"Detail"},
      {u"44657461696c", u"Detail"},
      {u"4G", u"D"},     // G repeats the 4
      {u"G1", u"\x01"},  // 0 at the start
      {u"414", u"A"},    // a lone last digit is dropped
      {u"", u""},
  };
  for (const Case& c : cases) {
    TZqBand b;
    // The five zeros fill the fields before the name, so the hex text under test lands in the
    // sixth field.
    b.SetAsString(UnicodeString(u"0;0;0;0;0;") + c.field);
    EXPECT_EQ(b.Name, UnicodeString(c.name)) << Utf8Encode(c.field);
  }
}

TEST(ReportBandText, NamesInTheEightBitCodePageSurvive) {
  {
    TZqBand band;
    band.Name = u"Gr\u00F6\u00DFe";
    EXPECT_EQ(band.AsString(), u"0;0;0;0;0;4772F6DF65;;;;;;;;0;0;0");
    TZqBand read;
    read.SetAsString(band.AsString());
    EXPECT_EQ(read.Name, u"Gr\u00F6\u00DFe");
  }
  {
    // The scope covers writing and reading, because the text does not say which page its bytes
    // belong to. Under another page C8F2EEE3 would read as other letters.
    const BandCodePageScope cyrillic(1251);
    TZqBand band;
    band.Name = u"\u0418\u0442\u043E\u0433";  // one byte each in 1251
    EXPECT_EQ(band.AsString(), u"0;0;0;0;0;C8F2EEE3;;;;;;;;0;0;0");
    TZqBand read;
    read.SetAsString(band.AsString());
    EXPECT_EQ(read.Name, band.Name);
  }
}

// ====================================================== variable texts

TEST(ReportBandVarText, FieldsAreUtf8HexEachWithItsSemicolon) {
  TZqBandVar var;
  var.SetName(u"Sum\u20AC");
  var.Mode = 3;
  var.WidthTW = -1440;
  var.SetValue(12.5);
  var.Title = u"T";
  var.LoopFormula = u"+=1";
  var.Format = u"x";
  // Numbers are written as the hex of their decimal text: 33 is "3", 2D31343430 is "-1440" and
  // 31322E35 is "12.5". The euro sign takes the three UTF-8 bytes E2 82 AC, so the name does not
  // depend on the process's code page as a band's name does.
  EXPECT_EQ(var.AsString(), u"53756DE282AC;33;2D31343430;31322E35;54;;;2B3D31;;;78;");

  TZqBandVar read;
  read.SetAsString(var.AsString());
  EXPECT_EQ(read.Name(), u"Sum\u20AC");
  EXPECT_EQ(read.Mode, 3);
  EXPECT_EQ(read.WidthTW, -1440);
  EXPECT_EQ(read.Value(), 12.5);
  EXPECT_EQ(read.Title, u"T");
  EXPECT_EQ(read.LoopFormula, u"+=1");
  EXPECT_EQ(read.Format, u"x");
  EXPECT_EQ(read.AsString(), var.AsString());
}

TEST(ReportBandVarText, InvalidNumbersReadAsZero) {
  // Stricter than the number fields of a band text: a field that is not a valid number as a whole
  // gives 0. So "1x" is not read as 1, and a width past the range is not held at its end. The
  // texts also stop early, and the fields they lack read as empty or 0.
  const char16_t* texts[] = {
      u"41;7A;;;",                     // Mode "z"
      u"41;;3939393939393939393939;",  // WidthTW past the range
      u"41;;;2C;",                     // Value ","
      u"41;;;;",                       // Value empty
      u"41;;;3178;",                   // Value "1x"
  };
  for (const char16_t* text : texts) {
    TZqBandVar var;
    var.SetAsString(text);
    EXPECT_EQ(var.Name(), u"A");
    EXPECT_EQ(var.Mode, 0);
    EXPECT_EQ(var.WidthTW, 0);
    EXPECT_EQ(var.Value(), 0);
  }
}

TEST(ReportBandVarText, BandsJoinTheirVariablesWithCommasAndAppendOnRead) {
  TZqBand band;
  EXPECT_TRUE(band.ExtraAsString().empty());
  band.VarAdd()->SetName(u"a");
  band.VarAdd()->SetName(u"b");
  const UnicodeString text = band.ExtraAsString();
  // A comma can separate the variables because the fields hold hex digits and semicolons alone. A
  // new variable writes its mode, width and value as 30, the hex of "0".
  EXPECT_EQ(text, u"61;30;30;30;;;;;;;;,62;30;30;30;;;;;;;;");
  TZqBand read;
  // The variable that is already there stays in front of the ones read, so reading the same text
  // twice into a band would double its variables. VarClear has to come first where a replacement
  // is wanted.
  read.VarAdd()->SetName(u"kept");
  read.SetExtraAsString(text);
  ASSERT_EQ(read.VarCount(), 3);
  EXPECT_EQ(read.VarGet(0)->Name(), u"kept");
  EXPECT_EQ(read.VarGet(1)->Name(), u"a");
  EXPECT_EQ(read.VarGet(2)->Name(), u"b");
  EXPECT_EQ(read.VarGet(3), nullptr);
  // An empty text adds nothing, not even a variable with an empty name.
  read.SetExtraAsString(u"");
  EXPECT_EQ(read.VarCount(), 3);
}

// ===================================================== variable values

TEST(ReportBandVar, CurrencyFormatsRoundToCentsHalvesToEven) {
  struct Case {
    const char16_t* format;
    double in;
    double stored;
  };
  // 0.125 and 0.375 are exact in binary, so they are true halves of a cent: 12.5 goes down to 12
  // and 37.5 up to 38. The prefix is matched without regard to case but needs its equals sign, so
  // "CUR" leaves 0.375 alone.
  const Case cases[] = {
      {u"CUR=", 0.125, 0.12},  {u"cur= EUR", 0.375, 0.38}, {u"CUR=", -0.125, -0.12},
      {u"CUR=", 2.5, 2.5},     {u"", 0.125, 0.125},        {u"CUR", 0.375, 0.375},
      {u"NUM=", 0.375, 0.375},
  };
  for (const Case& c : cases) {
    TZqBandVar var;
    // The format has to be set first, because rounding happens when the value is stored.
    var.Format = c.format;
    var.SetValue(c.in);
    EXPECT_DOUBLE_EQ(var.Value(), c.stored) << Utf8Encode(c.format) << " " << c.in;
  }
}

TEST(ReportBandVar, ElementsAddUpAndOutOfRangeGivesNothing) {
  TZqBandVar var;
  var.ElementsAdd(u"one", 1, 0x0000FF);
  var.ElementsAdd(u"two", 2, 0x00FF00);
  var.ElementsAdd(u"three", 3, 0xFF0000);
  EXPECT_EQ(var.Value(), 6);
  EXPECT_EQ(var.ElementsCount(), 3);
  double value = -1;
  TColor color = 1;
  EXPECT_EQ(var.ElementsGet(1, value, color), u"two");
  EXPECT_EQ(value, 2);
  EXPECT_EQ(color, 0x00FF00);
  for (int32_t index : {3, -1}) {
    // The output arguments are filled with other values before each call, so the zeros afterwards
    // come from ElementsGet.
    value = -1;
    color = 1;
    EXPECT_TRUE(var.ElementsGet(index, value, color).empty());
    EXPECT_EQ(value, 0);
    EXPECT_EQ(color, 0);
  }
  // Elements round by the format; their sum is not rounded again.
  TZqBandVar cur;
  // Stored before the format is set, so the value stays at 0.001. The element is rounded from
  // 0.125 to 0.12, and the sum is 0.121; rounding it again would give 0.12.
  cur.SetValue(0.001);
  cur.Format = u"CUR=";
  cur.ElementsAdd(u"a", 0.125, 0);
  double got = 0;
  cur.ElementsGet(0, got, color);
  EXPECT_DOUBLE_EQ(got, 0.12);
  EXPECT_DOUBLE_EQ(cur.Value(), 0.121);
}

TEST(ReportBandVar, AnAssignedTextWinsOverTheValueUntilElementsAreCleared) {
  const BandFormatScope scope(BandPointSettings());
  TZqBandVar var;
  var.SetValue(1234.5);
  EXPECT_EQ(var.Text(), u"1234.5");
  var.SetText(u"many");
  EXPECT_EQ(var.Text(), u"many");
  // The number is stored although the assigned text still hides it, as the 3 shows once the text
  // is gone.
  var.SetValue(3);
  EXPECT_EQ(var.Text(), u"many");
  // Assigning an empty text takes the assignment back instead of showing a blank.
  var.SetText(u"");
  EXPECT_EQ(var.Text(), u"3");
  var.SetText(u"again");
  // The value is 3 here and becomes 4 with this element. Clearing then removes the elements, the
  // value and the assigned text together.
  var.ElementsAdd(u"e", 1, 0);
  var.ElementsClear();
  EXPECT_EQ(var.ElementsCount(), 0);
  EXPECT_EQ(var.Value(), 0);
  EXPECT_FALSE(var.TextAssigned());
  EXPECT_EQ(var.Text(), u"0");
}

TEST(ReportBandVar, TextFollowsTheLocaleAndTheCurrencyFormat) {
  TZqEvalFormatSettings comma = BandPointSettings();
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  comma.CurrencyString = u"\u20AC";
  comma.CurrencyFormat = 3;
  const BandFormatScope scope(comma);
  TZqBandVar var;
  var.SetValue(1234.5);
  // Without a currency format the text follows the decimal separator but has no thousand
  // separators.
  EXPECT_EQ(var.Text(), u"1234,5");
  var.Format = u"CUR= EUR and more text";
  var.SetValue(1234.5);
  // The text after "CUR= " follows the currency sign and is cut after ten characters, here "EUR
  // and mo". The escape takes exactly four hex digits, so the E after it already belongs to that
  // text.
  EXPECT_EQ(var.Text(), u"1.234,50 \u20ACEUR and mo");
  // The new format shows at once without storing the value again, since the text is made when it
  // is asked for.
  var.Format = u"CUR=";
  EXPECT_EQ(var.Text(), u"1.234,50 \u20AC");
}

TEST(ReportBandVar, AssignCopiesAllButTheName) {
  TZqBandVar source;
  source.SetName(u"src");
  source.Format = u"CUR=";
  source.StartFormula = u"=1";
  source.LoopFormula = u"+=1";
  source.GetTextFormula = u"g";
  source.Title = u"t";
  source.Description = u"d";
  source.ParStyle = u"p";
  source.Mode = 2;
  source.WidthTW = 100;
  source.ElementsAdd(u"e", 1.5, 5);
  source.SetText(u"shown");
  TZqBandVar dest;
  dest.SetName(u"dest");
  // An element that is present beforehand shows that Assign replaces the list: one element is
  // left, not two.
  dest.ElementsAdd(u"old", 9, 0);
  dest.Assign(&source);
  EXPECT_EQ(dest.Name(), u"dest");
  // The name is the first field, so comparing from the first semicolon on leaves it out. The
  // assigned text and the elements are not part of this text and are checked on their own below.
  EXPECT_EQ(dest.AsString().substr(dest.AsString().find(u';')),
            source.AsString().substr(source.AsString().find(u';')));
  EXPECT_EQ(dest.Text(), u"shown");
  ASSERT_EQ(dest.ElementsCount(), 1);
  double value = 0;
  TColor color = 0;
  EXPECT_EQ(dest.ElementsGet(0, value, color), u"e");
  EXPECT_EQ(value, 1.5);
  EXPECT_EQ(color, 5);
  TStringList other;
  EXPECT_THROW(dest.Assign(&other), EConvertError);
}

// ============================================================ formulas

class ReportBandFormulas : public ::testing::Test {
protected:
  // The merge refers to this engine without owning it. Declared first, the engine outlives the
  // merge.
  TZqCustomEvalEngine engine{nullptr};
  TZqSuperMerge merge{nullptr};
  TZqBand band;
  void SetUp() override { merge.SetEvalEngine(&engine); }
};

TEST_F(ReportBandFormulas, StartRunsOnTheFirstRunAndLoopOnEveryRun) {
  TZqBandVar* var = band.VarAdd();
  var->StartFormula = u"=10";
  var->LoopFormula = u"+=2";
  // The start formula replaces this 99 with 10 before the loop formula adds 2. The second call
  // passes true for a later run, skips the start formula and goes from 12 to 14.
  var->SetValue(99);
  var->RunFormulas(&band, &merge, false);
  EXPECT_EQ(var->Value(), 12);
  var->RunFormulas(&band, &merge, true);
  EXPECT_EQ(var->Value(), 14);
  // A finished run takes back the references it set for its duration, so neither the variable nor
  // the engine keeps a pointer to a band or merge that may be freed.
  EXPECT_EQ(var->CurrentGroup(), nullptr);
  EXPECT_EQ(engine.FDestination, nullptr);
  EXPECT_EQ(engine.FDestinationObj, nullptr);

  struct Case {
    const char16_t* loop;
    double result;
  };
  // Each case starts from 14, so 14 - 3 is 11 and 14 / 4 is 3.5. A formula that does not begin
  // with an assignment operator runs as a script and leaves the value of the variable alone, hence
  // the 14 for "x := 5".
  const Case cases[] = {{u"-=3", 11}, {u"*=3", 42}, {u"/=4", 3.5}, {u"=2*3", 6}, {u"x := 5", 14}};
  for (const Case& c : cases) {
    var->SetValue(14);
    var->LoopFormula = c.loop;
    var->RunFormulas(&band, &merge, true);
    EXPECT_DOUBLE_EQ(var->Value(), c.result) << Utf8Encode(c.loop);
  }
}

TEST_F(ReportBandFormulas, TheVariableAndTheMergeAreTheEvaluatorsDestinationWhileItRuns) {
  TZqBandVar* var = band.VarAdd();
  TObject* seenObj = nullptr;
  TObject* seenDest = nullptr;
  TZqBand* seenGroup = nullptr;
  // The engine asks this handler for the unknown name "probe" in the middle of the run, the moment
  // at which the destinations can be observed. They are reset again when RunFormulas returns.
  engine.OnReadVariable = [&](TZqCustomEvalEngine* e, TZqEvalType* v) {
    seenObj = e->FDestinationObj;
    seenDest = e->FDestination;
    seenGroup = var->CurrentGroup();
    v->SetFloatValue(4);
  };
  var->LoopFormula = u"=probe";
  var->RunFormulas(&band, &merge, true);
  EXPECT_EQ(var->Value(), 4);
  EXPECT_EQ(seenObj, var);
  EXPECT_EQ(seenDest, &merge);
  EXPECT_EQ(seenGroup, &band);
}

TEST_F(ReportBandFormulas, AFailingFormulaKeepsTheValueAndTheRunGoesOn) {
  TZqBandVar* failing = band.VarAdd();
  TZqBandVar* next = band.VarAdd();
  failing->StartFormula = u"=5";
  // The parenthesis is left open, so this formula fails after the start formula has stored 5. The
  // error does not leave RunFormulas, which lets the loop below reach the second variable.
  failing->LoopFormula = u"+=(1";
  next->LoopFormula = u"=7";
  for (int32_t i = 0; i < band.VarCount(); ++i) band.VarGet(i)->RunFormulas(&band, &merge, false);
  EXPECT_EQ(failing->Value(), 5);
  EXPECT_EQ(next->Value(), 7);
  EXPECT_EQ(engine.FDestinationObj, nullptr);
  // A script that raises does the same.
  failing->LoopFormula = u"nosuchfunction(1)";
  failing->RunFormulas(&band, &merge, true);
  EXPECT_EQ(failing->Value(), 5);
}

TEST_F(ReportBandFormulas, AssignmentsRoundByTheFormatAndNothingRunsWithoutEvaluator) {
  TZqBandVar* var = band.VarAdd();
  var->Format = u"CUR=";
  var->LoopFormula = u"=0.375";
  var->RunFormulas(&band, &merge, true);
  EXPECT_DOUBLE_EQ(var->Value(), 0.38);
  merge.SetEvalEngine(nullptr);
  var->StartFormula = u"=5";
  // The value drops from 0.38 to 0 although "=5" cannot run: a first run resets the value even
  // without an evaluator.
  var->RunFormulas(&band, &merge, false);
  EXPECT_EQ(var->Value(), 0);
  var->RunFormulas(&band, nullptr, true);
  EXPECT_EQ(var->Value(), 0);
}

TEST(ReportSuperMerge, AFreedEvaluatorLeavesNoReference) {
  TZqSuperMerge merge(nullptr);
  {
    // The inner block destroys the engine while the merge still refers to it, so the merge has to
    // be told.
    TZqCustomEvalEngine engine(nullptr);
    merge.SetEvalEngine(&engine);
    EXPECT_EQ(merge.EvalEngine(), &engine);
  }
  EXPECT_EQ(merge.EvalEngine(), nullptr);
}

// ============================================================= lookups

TEST(ReportBandLookup, AReportParagraphWithoutAttributesGetsAnEmptyBand) {
  BandLoosePar p(zqIsReportDataBand);
  // The first lookup creates the band and keeps it with the paragraph, so later lookups give the
  // same pointer and changes made to the band last.
  TZqBand* band = ZqReportBand(p.par);
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->ShowOnPage(), zqmShowAll);
  EXPECT_EQ(band->Style(), zqmData);
  EXPECT_TRUE(band->Name.empty());
  EXPECT_EQ(band->VarCount(), 0);
  // The same object every time, also through the document model's lookup.
  EXPECT_EQ(ZqReportBand(p.par), band);
  EXPECT_EQ(ZqGetParBand(p.par), band);
  EXPECT_EQ(p.par->ParagraphObjFind(101), band);
  EXPECT_EQ(band->GetTypeName(), u"TZqBand");
  EXPECT_EQ(ZqReportBand(nullptr), nullptr);
}

TEST(ReportBandLookup, TheBandIsMadeFromBothAttributesAndFollowsTheParagraphType) {
  BandLoosePar p(zqIsReportGroup);
  TZqBand source;
  source.Name = u"Orders";
  // This style is stored in the band text but does not survive the lookup: the type and flags of
  // the paragraph decide, and they make this band a section.
  source.SetStyle(zqmHeader);
  source.VarAdd()->SetName(u"Total");
  // Attributes hold numbers, so each text is turned into one first. Both are set before the first
  // lookup, which builds the band from them.
  p.par->ASet(ZqAT_BANDPAR_STR, p.par->AStringToNumber(source.AsString()));
  p.par->ASet(ZqAT_BANDPAR_2, p.par->AStringToNumber(source.ExtraAsString()));
  p.par->ASet(ZqAT_ParFlags, 0x1000);
  TZqBand* band = ZqReportBand(p.par);
  EXPECT_EQ(band->Name, u"Orders");
  EXPECT_EQ(band->Style(), zqmSection);
  ASSERT_EQ(band->VarCount(), 1);
  EXPECT_EQ(band->VarGet(0)->Name(), u"Total");

  struct Case {
    TZqParagraphType type;
    int32_t flags;
    TZqMrgStyle style;
  };
  // The cases run on one band and depend on their order: the last one expects the section style
  // that the case before it left. The flags 0x1001 show that bit 0x1000 is tested on its own,
  // whatever other bits are set.
  const Case cases[] = {{zqIsReportHeaderBand, 0, zqmHeader},
                        {zqIsReportFooterBand, 0, zqmFooter},
                        {zqIsReportDataBand, 0, zqmData},
                        {zqIsReportGroup, 0, zqmGroup},
                        {zqIsReportGroup, 0x1001, zqmSection},
                        // Other types leave the style alone.
                        {zqIsSTDPar, 0, zqmSection}};
  for (const Case& c : cases) {
    p.par->SetParagraphType(c.type);
    p.par->ASet(ZqAT_ParFlags, c.flags);
    EXPECT_EQ(ZqReportBand(p.par)->Style(), c.style) << c.type;
  }
}

TEST(ReportBandLookup, VariablesAreFoundFromTheLastAndInEnclosingGroups) {
  BandTemplate t;
  TZqBand* group = ZqReportBand(t.group);
  TZqBand* data = ZqReportBand(t.data);
  TZqBandVar* total = group->VarAdd();
  total->SetName(u"Total");
  TZqBandVar* first = data->VarAdd();
  first->SetName(u"count");
  TZqBandVar* second = data->VarAdd();
  // The two names differ in case alone. The search ignores case and starts at the end, so it finds
  // this variable at index 1 and not the first one at index 0.
  second->SetName(u"COUNT");
  EXPECT_EQ(data->VarFind(u"Count"), 1);
  EXPECT_EQ(data->VarFind(u"none"), -1);
  EXPECT_EQ(data->VarFindRec(nullptr, u"count"), second);
  // The data band has no such variable, so the search goes on in the group around it.
  EXPECT_EQ(data->VarFindRec(nullptr, u"total"), total);
  EXPECT_EQ(data->VarFindRec(nullptr, u"none"), nullptr);
  EXPECT_EQ(data->GetParentGroup(), group);
  EXPECT_EQ(group->GetParentGroup(), nullptr);
  // A band without a paragraph has no group to climb to, so its search ends with its own
  // variables.
  TZqBand loose;
  EXPECT_EQ(loose.GetParentGroup(), nullptr);
  EXPECT_EQ(loose.VarFindRec(nullptr, u"total"), nullptr);
  data->VarDel(0);
  EXPECT_EQ(data->VarCount(), 1);
  data->VarClear();
  EXPECT_EQ(data->VarCount(), 0);
}

TEST(ReportBandLookup, PathsNameTheEnclosingGroupsOutermostFirst) {
  BandTemplate t;
  TParagraph* inner = t.group->AppendChild(nullptr);
  inner->SetParagraphType(zqIsReportGroup);
  TParagraph* innerData = inner->AppendChild(nullptr);
  innerData->SetParagraphType(zqIsReportDataBand);
  ZqReportBand(t.group)->Name = u"Customers";
  ZqReportBand(innerData)->Name = u"Line";
  // The inner group has no name, so its kind stands in for it; the header band below gets "Header"
  // in the same way.
  EXPECT_EQ(ZqReportBand(innerData)->GetPath(), u"Customers/Group/Line");
  EXPECT_EQ(ZqReportBand(t.header)->GetPath(), u"Customers/Header");
  EXPECT_EQ(ZqReportBand(t.group)->GetPath(), u"Customers");
}

TEST(ReportBandLookup, ACopyKeepsTheBandTextAndTheVariables) {
  TZqBand band;
  band.Name = u"n";
  band.VarAdd()->SetName(u"v");
  band.BandOptions()->Add(u"?x=1");
  // The options are in neither of the two band texts, so a copy has to carry them separately.
  std::unique_ptr<TCustomParagraphObj> copy = band.CreateCopy();
  auto* copied = dynamic_cast<TZqBand*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->AsString(), band.AsString());
  EXPECT_EQ(copied->ExtraAsString(), band.ExtraAsString());
  EXPECT_EQ(copied->BandOptions()->Text(), band.BandOptions()->Text());
  // Assign takes the band text only.
  TZqBand assigned;
  assigned.Assign(&band);
  EXPECT_EQ(assigned.Name, u"n");
  EXPECT_EQ(assigned.VarCount(), 0);
  EXPECT_EQ(assigned.BandOptions()->Count(), 0);
  // Null empties the options, and BandOptions still returns a list that can be used.
  band.SetBandOptions(nullptr);
  EXPECT_EQ(band.BandOptions()->Count(), 0);
}

// ==================================================== selection groups

TEST(ReportBandSelection, RadioAndSiblingGroupsFollowEachOther) {
  BandTemplate t;
  TParagraph* more[3];
  for (TParagraph*& p : more) p = t.Mark(zqIsReportDataBand, u"more");
  TZqBand* g = ZqReportBand(t.group);
  TZqBand* h = ZqReportBand(t.header);
  TZqBand* d = ZqReportBand(t.data);
  TZqBand* f = ZqReportBand(t.footer);
  TZqBand* s1 = ZqReportBand(more[0]);
  TZqBand* s2 = ZqReportBand(more[1]);
  TZqBand* zero = ZqReportBand(more[2]);

  // Three bands of radio group 1.
  h->GroupRadioNr = d->GroupRadioNr = f->GroupRadioNr = 1;
  h->SetSelected(true);
  d->SetSelected(true);
  EXPECT_FALSE(h->Selected());
  EXPECT_TRUE(d->Selected());
  f->SetSelected(true);
  EXPECT_FALSE(h->Selected());
  EXPECT_FALSE(d->Selected());
  EXPECT_TRUE(f->Selected());

  // Siblings 5: one selected selects the others.
  g->GroupSiblingNr = s1->GroupSiblingNr = s2->GroupSiblingNr = 5;
  s1->SetSelected(true);
  EXPECT_TRUE(g->Selected());
  EXPECT_TRUE(s2->Selected());
  EXPECT_FALSE(zero->Selected());
  // Unlike a radio group, siblings follow in both directions: deselecting one deselects the rest.
  s2->SetSelected(false);
  EXPECT_FALSE(g->Selected());
  EXPECT_FALSE(s1->Selected());

  // A band of radio group 1 with siblings: deselected through the radio
  // group, it takes its siblings along.
  s1->GroupRadioNr = 1;
  // Selecting s1 works through both numbers: its siblings are selected with it, and the footer,
  // selected until now, is deselected as a member of radio group 1.
  s1->SetSelected(true);
  EXPECT_TRUE(g->Selected());
  EXPECT_FALSE(f->Selected());
  f->SetSelected(true);
  EXPECT_FALSE(s1->Selected());
  EXPECT_FALSE(g->Selected());
  EXPECT_FALSE(s2->Selected());

  // Number 0 never links bands.
  zero->SetSelected(true);
  // This is the header band again, taken out of radio group 1. It now shares number 0 with the
  // other band, and both stay selected.
  TZqBand* other = ZqReportBand(t.header);
  other->GroupRadioNr = 0;
  other->SetSelected(true);
  EXPECT_TRUE(zero->Selected());
  EXPECT_TRUE(other->Selected());
  // A band without paragraph only stores the state.
  TZqBand loose;
  loose.GroupRadioNr = 1;
  loose.SetSelected(true);
  EXPECT_TRUE(loose.Selected());
}

// ======================================================= saved texts

class ReportBandFiles : public ::testing::TestWithParam<const char16_t*> {};

TEST_P(ReportBandFiles, BandAndVariableTextsComeBackThroughTheBandLookup) {
  BandTemplate t;
  TZqBand* group = ZqReportBand(t.group);
  group->Name = u"Gr\u00FC\u00DFe";
  group->Alias = u"orders";
  // Braces and the backslash are syntax in RTF, so this text would break the file if it were
  // written as it stands.
  group->StartCode = u"{x} \\ y";
  TZqBandVar* var = group->VarAdd();
  var->SetName(u"Total\u20AC");
  var->LoopFormula = u"+=price";
  var->Format = u"CUR=";
  // Stored after the currency format is set; 12.25 is whole cents and comes through the rounding
  // unchanged.
  var->SetValue(12.25);
  TZqBand* data = ZqReportBand(t.data);
  data->Name = u"Detail";
  data->Tag = -7;
  data->Cond = TZqMergeConditions{zqmUseIfSelected};
  TZqBand* header = ZqReportBand(t.header);
  header->SetShowOnPage(zqmShowFirst);
  header->Bookmark = u"top";
  // Listed in document order, because the loaded paragraphs are matched with them by index.
  const std::vector<TParagraph*> marks = {t.group, t.header, t.data, t.footer};

  TMemoryStream stream;
  // The bands were changed as objects and no attribute was set by hand, so saving has to take the
  // texts from the live bands.
  ASSERT_TRUE(t.doc.SaveToStream(stream, GetParam()));
  stream.SetPosition(0);
  TZqRTFProps props;
  TZqRTFDataCollection loaded(nullptr, &props);
  ASSERT_TRUE(loaded.LoadFromStream(stream, GetParam(), false));

  std::vector<TParagraph*> found;
  for (TParagraph* p = loaded.FirstBodyPar(); p != nullptr; p = p->Next()) {
    // The test by range relies on the group, header, data and footer types being neighbours in the
    // enumeration. Next also reaches the paragraphs inside the group, which is why the marks are
    // found.
    if (p->ParagraphType() >= zqIsReportGroup && p->ParagraphType() <= zqIsReportFooterBand) {
      found.push_back(p);
    }
  }
  // Stops the test on a mismatch, since the loop below uses the same index for both lists.
  ASSERT_EQ(found.size(), marks.size());
  for (size_t i = 0; i < marks.size(); ++i) {
    EXPECT_EQ(found[i]->ParagraphType(), marks[i]->ParagraphType()) << i;
    TZqBand* band = ZqReportBand(found[i]);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->AsString(), ZqReportBand(marks[i])->AsString()) << i;
    EXPECT_EQ(band->ExtraAsString(), ZqReportBand(marks[i])->ExtraAsString()) << i;
  }
  TZqBand* readGroup = ZqReportBand(found[0]);
  EXPECT_EQ(readGroup->Name, u"Gr\u00FC\u00DFe");
  ASSERT_EQ(readGroup->VarCount(), 1);
  EXPECT_EQ(readGroup->VarGet(0)->Name(), u"Total\u20AC");
  EXPECT_EQ(readGroup->VarGet(0)->Value(), 12.25);
  EXPECT_EQ(ZqReportBand(found[1])->ShowOnPage(), zqmShowFirst);
  EXPECT_EQ(ZqReportBand(found[2])->Tag, -7);
}

// The format name becomes the suffix of the test name, which may hold letters, digits and
// underscores alone; a new format needs a name that fits.
INSTANTIATE_TEST_SUITE_P(Formats, ReportBandFiles, ::testing::Values(u"RTF", u"QVX"),
                         [](const auto& info) { return Utf8Encode(info.param); });

TEST(ReportBandFilesRead, AnRtfBandTakesItsVariablesFromTheDestinationBeforeIt) {
  // The first band is of kind 2, data, with the name 41, "A". Its variables are "a" with the value
  // 31, "1", and "b" with its number fields empty. The second band text stops after the name 48,
  // "H", and has no variable destination.
  const std::string rtf =
      "{\\rtf1 {\\*\\zqmergepar{2;0;0;0;0;41;;;;;;;;0;0;0}}{\\*\\zqmergevar{61;30;30;31;;;;;;;;,"
      "62;;;;;;;;;;;}}\\zqmergestart D\\par plain\\par {\\*\\zqmergepar{3;0;0;0;0;48}}\\zqmergestart "
      "H\\par}";
  TMemoryStream stream;
  stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  // Writing leaves the position at the end, so without this step loading would find nothing to
  // read.
  stream.SetPosition(0);
  TZqRTFProps props;
  TZqRTFDataCollection doc(nullptr, &props);
  ASSERT_TRUE(doc.LoadFromStream(stream, u"RTF", false));
  TParagraph* data = doc.FirstBodyPar();
  ASSERT_EQ(data->ParagraphType(), zqIsReportDataBand);
  TZqBand* band = ZqReportBand(data);
  EXPECT_EQ(band->Name, u"A");
  ASSERT_EQ(band->VarCount(), 2);
  EXPECT_EQ(band->VarGet(0)->Name(), u"a");
  EXPECT_EQ(band->VarGet(0)->Value(), 1);
  EXPECT_EQ(band->VarGet(1)->Name(), u"b");
  // The variables belong to that band alone.
  TParagraph* header = data->Next()->Next();
  ASSERT_EQ(header->ParagraphType(), zqIsReportHeaderBand);
  EXPECT_EQ(ZqReportBand(header)->Name, u"H");
  EXPECT_EQ(ZqReportBand(header)->VarCount(), 0);
}
