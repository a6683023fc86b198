// Formulas end to end: parsed and evaluated by an engine, in a locale with
// "." and in one with "," as decimal separator. Each row gives the value and
// its type, or the error with its number, message, position and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/merge/ZqEval.h"

namespace {

// Code units from 0x80 up become '?', so a character outside the basic plane gives two of them.
// Texts that differ just in such characters compare equal after this, which suits the ASCII
// formulas used here.
std::string FormulaText(const UnicodeString& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The names are the ones written in the Type column of kFormulaValues. The switch has no default,
// so a compiler that checks enum switches can point out a new enumerator; a value outside the enum
// gives "?".
const char* FormulaTypeName(TZqEvalVarType type) {
  switch (type) {
    case zqevUndef: return "undefined";
    case zqevFloat: return "float";
    case zqevString: return "string";
    case zqevInteger: return "integer";
    case zqevBool: return "boolean";
    case zqevDate: return "date";
  }
  return "?";
}

// Only the two separators are set. The currency fields keep their defaults, and the FloatToCurr
// rows depend on those: 1234.5 gives "$1,234.50" and -2.345 with one decimal gives "($2.3)".
TZqEvalFormatSettings FormulaDotSettings() {
  TZqEvalFormatSettings s;
  s.DecimalSeparator = u'.';
  s.ThousandSeparator = u',';
  return s;
}

// The currency formats differ from the defaults on purpose of the FloatToCurr rows: 3 puts the
// symbol after the number with a blank, "1.234,50 EUR", and 8 does the same for negative amounts
// with a leading minus, "-2,3 EUR".
TZqEvalFormatSettings FormulaCommaSettings() {
  TZqEvalFormatSettings s;
  s.DecimalSeparator = u',';
  s.ThousandSeparator = u'.';
  s.CurrencyString = u"EUR";
  s.CurrencyFormat = 3;
  s.NegCurrFormat = 8;
  return s;
}

// What a formula gave: its value as text with its type, or its error.
struct TFormulaOutcome {
  // Stays empty when the formula fails, as does Text, because RunFormula fills both inside its try
  // block.
  std::string Type;
  std::string Text;
  // No error is -1 and not 0, since 0 is a real error number: both divisions by zero carry it.
  int32_t Error = -1;
  // The bare message, such as "Division by zero". Msg holds the same message followed by " at pos
  // " and the position.
  std::string Message;
  std::string Msg;
  // Counted from 0 over the whole formula. It stays -1 after success and also after an error of
  // the run time, which carries no position.
  int32_t Pos = -1;
  std::string Line;
};

// Evaluates like a host that shows a field's text: the tree's string value,
// and the type of the last statement.
TFormulaOutcome RunFormula(TZqCustomEvalEngine& engine, const UnicodeString& formula) {
  TFormulaOutcome out;
  try {
    // This call must come first: it parses the formula and leaves the tree in FFormulaStart, which
    // the next lines read. The tree's statements also need to have run before their types are
    // asked for.
    out.Text = FormulaText(engine.EvaluateAsString(formula));
    TZqEvalFunction* tree = engine.FFormulaStart.get();
    // Parameters count from 1, so the index ParamCount() is the last statement. Text and type can
    // therefore come from different places: "result := 5; 7" has the text "5" from result and the
    // type of the statement 7. An empty formula leaves no tree and counts as undefined.
    out.Type = tree == nullptr ? "undefined" : FormulaTypeName(tree->GetParams(tree->ParamCount())->LastType());
  } catch (const TZqEvalException& e) {
    // Handlers are tried in order, so the evaluator's own exception stands before the general one;
    // the other way round its number, position and line would be lost.
    out.Error = e.ErrorID;
    out.Message = FormulaText(e.Message());
    out.Msg = FormulaText(e.Msg);
    out.Pos = e.PosInSource;
    out.Line = FormulaText(e.Line);
  } catch (const Exception& e) {
    // Not an evaluator error: the run time's own.
    out.Error = -2;
    // With -2 a row that expects success (-1) or an evaluator error fails, and Msg still carries
    // the text to print.
    out.Message = FormulaText(e.Message());
    out.Msg = out.Message;
  }
  return out;
}

// Hooks and rates back to their start-up state after each test; the dialogs
// never open.
class EvalFormulaTest : public ::testing::Test {
protected:
  // The hooks are global to the program, so the old ones are kept and put back in TearDown. With
  // null hooks showmessage just returns its text and input returns its default, which the rows at
  // the end of kFormulaValues rely on.
  void SetUp() override {
    FSavedShow = ZqEvalShowMessage;
    FSavedInput = ZqEvalInputBox;
    ZqEvalShowMessage = nullptr;
    ZqEvalInputBox = nullptr;
  }
  void TearDown() override {
    ZqEvalShowMessage = FSavedShow;
    ZqEvalInputBox = FSavedInput;
    // Formulas can change the rates through SetEuroRate and SetVATRate, and the change outlives
    // the engine. The start values are written out here because SetUp does not save them; they
    // must match the ones the value test sets for each row.
    ZqEvalEuroRate = 1.95583;
    ZqEvalVATRate = 16;
  }

  TZqEvalShowMessageHook FSavedShow;
  TZqEvalInputBoxHook FSavedInput;
};

// One row serves both locales: the same formula text runs twice, and only the expected text may
// differ.
struct TFormulaValueRow {
  const char16_t* Formula;
  // One of the names from FormulaTypeName, for the last statement. It has to hold in both locales,
  // as there is no second column for it.
  const char* Type;
  const char* Dot;    // the text with "." as decimal separator
  const char* Comma;  // with ","; null: the same
};

// Formulas whose value does not depend on anything but the formula.
const TFormulaValueRow kFormulaValues[] = {
    // Arithmetic: "*" and "/" compute in float; "%" and "+" keep integers.
    {u"7 / 2", "float", "3.5", "3,5"},
    {u"8 / 2", "float", "4", nullptr},
    {u"3 * 4", "float", "12", nullptr},
    {u"7 % 2", "integer", "1", nullptr},
    {u"1+2*3", "integer", "7", nullptr},
    {u"(1+2)*3", "float", "9", nullptr},
    {u"10-4-3", "integer", "3", nullptr},
    {u"-3 + 1", "integer", "-2", nullptr},
    {u"2 * -3", "float", "-6", nullptr},
    {u"-(1+2)", "integer", "-3", nullptr},
    {u"-sqr(2)", "float", "-4", nullptr},
    {u"1.5 + 1", "float", "2.5", "2,5"},
    {u"2.5.1", "float", "2.51", "2,51"},
    {u".5", "float", "0.5", "0,5"},
    {u"2147483647 + 1", "integer", "-2147483648", nullptr},
    {u"-2147483647 - 2", "integer", "2147483647", nullptr},
    // Texts.
    {u"'ab' + 1", "string", "ab1", nullptr},
    {u"'aab' - 'b'", "string", "aa", nullptr},
    {u"x := 'xxyx'; x -= 'x'; x", "string", "yx", nullptr},
    {u"\"it's\"", "string", "it's", nullptr},
    {u"'open", "string", "open", nullptr},
    // Comparisons always give booleans; texts compare without case.
    {u"'abc' = 'ABC'", "boolean", "TRUE", nullptr},
    {u"10 > 9", "boolean", "TRUE", nullptr},
    {u"'10' > '9'", "boolean", "FALSE", nullptr},
    {u"1 <> 2", "boolean", "TRUE", nullptr},
    {u"2 != 2", "boolean", "FALSE", nullptr},
    {u"2 >= 2 & 1 <= 0", "boolean", "FALSE", nullptr},
    {u"1 > 2 | 2 > 1", "boolean", "TRUE", nullptr},
    {u"TRUE + FALSE", "boolean", "TRUE", nullptr},
    {u"true", "boolean", "TRUE", nullptr},
    // Statements, assignments and comments.
    {u"a := b := 5; a + b", "integer", "10", nullptr},
    {u"1 ;; 2", "integer", "2", nullptr},
    {u"1, 2, 3", "integer", "3", nullptr},
    {u"1 // the rest of the line\n", "integer", "1", nullptr},
    {u"1 {in braces}", "integer", "1", nullptr},
    {u"{first} 1 {never closed", "integer", "1", nullptr},
    {u"// a comment\r\n  {another} 4", "integer", "4", nullptr},
    {u"3 (4)", "integer", "4", nullptr},
    {u"()", "undefined", "", nullptr},
    {u"max(1, {comment} 2 {another})", "float", "2", nullptr},
    {u"if(1; 'a';; )", "string", "a", nullptr},
    {u"result := 5; 7", "integer", "5", nullptr},
    // Conditionals and loops.
    {u"if(1>2; 10; 20)", "integer", "20", nullptr},
    {u"if(2>1; 'yes'; 'no')", "string", "yes", nullptr},
    {u"if(1>2; 10)", "string", "", nullptr},
    {u"toggle(3; 'odd'; 'even')", "string", "odd", nullptr},
    {u"toggle(4; 'odd'; 'even')", "string", "even", nullptr},
    {u"i := 0; while(i < 3; i += 1); i", "integer", "3", nullptr},
    {u"for(i := 0; i < 5; i += 1); i", "integer", "5", nullptr},
    {u"s := ''; for(i := 0; i < 3; s += IntToStr(i), i += 1); s", "string", "012", nullptr},
    {u"n := 0; while(1; n += 1, break()); n", "integer", "1", nullptr},
    {u"n := 0; while(n < 3; break(0), n += 1); n", "integer", "3", nullptr},
    {u"n := 0; while(1; n += 1; break(n >= 4)); n", "integer", "4", nullptr},
    {u"n := 0; while(n < 2; n += 1; m := 0; while(1; m += 1, break())); n + m", "integer", "3",
     nullptr},
    {u"break(); 5", "integer", "5", nullptr},
    {u"cond(1)", "boolean", "TRUE", nullptr},
    // Texts of the built-ins.
    {u"copy('abcdef', 2, 3)", "string", "bcd", nullptr},
    {u"copy('abcdef', 0, 2)", "string", "ab", nullptr},
    {u"copy('abcdef', 5, 9)", "string", "ef", nullptr},
    {u"copy('abc', 7, 1)", "string", "", nullptr},
    {u"COPY('abc', 2, -1)", "string", "", nullptr},
    {u"fillstr('ab', 5, '-')", "string", "ab---", nullptr},
    {u"fillstr('abcdef', 3)", "string", "abc", nullptr},
    {u"fillstr('a', 3)", "string", "a  ", nullptr},
    {u"fillstr('x', 6, 'ab')", "string", "xababa", nullptr},
    {u"fillstr('x', 4, '')", "string", "x   ", nullptr},
    {u"fillstr('abc', -2)", "string", "", nullptr},
    {u"char(72, 105)", "string", "Hi", nullptr},
    {u"char('a', 66)", "string", "aB", nullptr},
    {u"IntToStr(6 * 7)", "string", "42", nullptr},
    {u"FloatToStr(2.5)", "string", "2.5", "2,5"},
    {u"FloatToCurr(1234.5)", "string", "$1,234.50", "1.234,50 EUR"},
    {u"FloatToCurr(-2.345, 6, 1)", "string", "($2.3)", "-2,3 EUR"},
    // Numbers and currency.
    {u"RoundDigits(1.25, 1)", "float", "1.2", "1,2"},
    {u"RoundDigits(2.26, 0)", "float", "2.3", "2,3"},
    {u"RoundDigits(1.23456, 3)", "float", "1.235", "1,235"},
    {u"RoundDigits(1.5, 400)", "float", "1.5", "1,5"},
    {u"sin(0)", "float", "0", nullptr},
    {u"cos(0)", "float", "1", nullptr},
    {u"min(3, 2)", "float", "2", nullptr},
    {u"max(3, 2.5)", "float", "3", nullptr},
    {u"abs(-2.5)", "float", "2.5", "2,5"},
    {u"sqr(3)", "float", "9", nullptr},
    {u"Euro(195.583)", "float", "100", nullptr},
    {u"UnEuro(100)", "float", "195.58", "195,58"},
    {u"Brutto(100)", "float", "116", nullptr},
    {u"Netto(116)", "float", "100", nullptr},
    {u"brut(10)", "float", "11.6", "11,6"},
    {u"net(11.6)", "float", "10", nullptr},
    {u"SetVATRate(7); Brutto(100)", "float", "107", nullptr},
    {u"SetEuroRate(2); Euro(5) + UnEuro(5)", "float", "12.5", "12,5"},
    {u"NewGlobals('a', '', 'b')", "string", "a,b", nullptr},
    {u"SetGlobal('c')", "string", "c", nullptr},
    // Dialogs without hooks: showmessage gives its text, input the default.
    {u"showmessage('a', 1, 'b')", "string", "a1b", nullptr},
    {u"input('Prompt', 'Caption', 'default')", "string", "default", nullptr},
    {u"input('Prompt')", "string", "", nullptr},
    {u"RememberBox('key', 'Prompt', 'default')", "string", "default", nullptr},
};

// Constants in a formula use "." in both locales, while the output follows the settings: "1.5 + 1"
// shows "2.5" and then "2,5". Some rows pin down edge cases: "-2147483647 - 2" wraps round 32 bits
// to 2147483647, RoundDigits(1.25, 1) sends the tie to the even digit, 1.2, and RoundDigits(2.26,
// 0) still keeps one decimal, 2.3.
TEST_F(EvalFormulaTest, FormulasGiveTheirValuesInBothLocales) {
  for (bool comma : {false, true}) {
    for (const TFormulaValueRow& row : kFormulaValues) {
      // A fresh engine per row keeps the variables and globals of one formula, such as those of
      // NewGlobals, out of the next.
      TZqCustomEvalEngine engine(nullptr);
      engine.SetFormatSettings(comma ? FormulaCommaSettings() : FormulaDotSettings());
      // The rates belong to the program, not to the engine, and TearDown runs only after the whole
      // table. Without this reset the row with SetVATRate(7) would make Brutto(100) give 107
      // instead of 116 in the second pass.
      ZqEvalEuroRate = 1.95583;
      ZqEvalVATRate = 16;
      const TFormulaOutcome out = RunFormula(engine, row.Formula);
      // A null Comma column falls back to the Dot text, so rows whose text has no separator in it
      // need just one expectation.
      const std::string expected = comma && row.Comma != nullptr ? row.Comma : row.Dot;
      // The trace lasts until the end of the loop body, so a failed check below names its formula
      // and locale.
      SCOPED_TRACE(FormulaText(row.Formula) + (comma ? " with ','" : " with '.'"));
      EXPECT_EQ(out.Error, -1) << out.Msg;
      EXPECT_EQ(out.Text, expected);
      EXPECT_EQ(out.Type, row.Type);
    }
  }
}

// Number, message, position and line are the same in both locales, so one set of columns is
// enough.
struct TFormulaErrorRow {
  const char16_t* Formula;
  // The number alone does not tell errors apart: 0 covers "Floating point division by zero" as
  // well as "Division by zero".
  int32_t Error;
  const char* Message;
  // An offset from 0 into the whole formula, not into Line. In "1 +\n  yy * 2" the first line with
  // its break takes 4 places and the indent 2, so yy is at 6. An operator's error points at the
  // operator, as in "7 % 0" at 2; a wrong argument count points just behind the opening bracket,
  // as in "sin(1, 2)" at 4.
  int32_t Pos;
  // Just the line that holds the error, with its leading blanks but without the line break.
  const char* Line;
};

// Formulas that fail: every error carries its number, its message, the
// position and the source line that holds it.
const TFormulaErrorRow kFormulaErrors[] = {
    {u"1.0 / 0", 0, "Floating point division by zero", 4, "1.0 / 0"},
    {u"7 % 0", 0, "Division by zero", 2, "7 % 0"},
    {u"x", 9, "Variable 'x' not defined", 0, "x"},
    {u"1 +\n  yy * 2", 9, "Variable 'yy' not defined", 6, "  yy * 2"},
    {u"a b", 8, "Operator expected", 2, "a b"},
    {u"copy('abcdef'; 2; 3)", 14, "Syntax Error", 13, "copy('abcdef'; 2; 3)"},
    {u"sin(1", 16, "Missing ')'", 4, "sin(1"},
    {u"if(1; 2", 16, "Missing ')'", 6, "if(1; 2"},
    {u"max(1,", 16, "Missing ')'", 5, "max(1,"},
    {u"1 + 2)", 17, "Too many ')'", 5, "1 + 2)"},
    {u"(1))", 17, "Too many ')'", 3, "(1))"},
    {u"nosuch(1)", 5, "Unknown function nosuch", 7, "nosuch(1)"},
    {u"sin(1, 2)", 10, "Wrong argumentcount for function 'sin'", 4, "sin(1, 2)"},
    {u"copy('a', 1)", 10, "Wrong argumentcount for function 'copy'", 5, "copy('a', 1)"},
    {u"if(;)", 10, "Wrong argumentcount for function 'if'", 3, "if(;)"},
    {u"1 # 2", 14, "Syntax Error", 2, "1 # 2"},
    {u"max(,1)", 14, "Syntax Error", 4, "max(,1)"},
    {u"sin(#) + 1", 14, "Syntax Error", 4, "sin(#) + 1"},
    {u"RememberBox('', 'Prompt', 'x')", 14, "Syntax Error", 12, "RememberBox('', 'Prompt', 'x')"},
    {u"'a' & 'b'", 3, "Operation not possible with this type", 4, "'a' & 'b'"},
    {u"fillstr('a', 2000000000)", 12, "Calculation Error", 8, "fillstr('a', 2000000000)"},
    {u"s := fillstr('a', 9000000); s + s", 12, "Calculation Error", 30,
     "s := fillstr('a', 9000000); s + s"},
    {u"char(-1)", 2, "Conversion not possible", 6, "char(-1)"},
    {u"SetEuroRate(0); Euro(1)", 0, "Floating point division by zero", 21,
     "SetEuroRate(0); Euro(1)"},
};

// Parse errors and evaluation errors go through the same checks. A comma still separates arguments
// when it is also the decimal separator, so "max(1," fails alike in both passes.
TEST_F(EvalFormulaTest, FailingFormulasReportNumberMessagePositionAndLine) {
  for (bool comma : {false, true}) {
    for (const TFormulaErrorRow& row : kFormulaErrors) {
      // The rates are not reset per row here, unlike in the value test. SetEuroRate(0) leaves a
      // zero behind for the second pass, which no other row reads; a new row that uses a rate has
      // to set it itself.
      TZqCustomEvalEngine engine(nullptr);
      engine.SetFormatSettings(comma ? FormulaCommaSettings() : FormulaDotSettings());
      std::vector<std::string> seen;
      // The handler only records what it gets. The exception still reaches RunFormula afterwards,
      // so both reports can be compared.
      engine.OnError = [&](TObject*, int32_t pos, int32_t id, const UnicodeString& msg,
                           const UnicodeString& line) {
        seen.push_back(std::to_string(pos) + "|" + std::to_string(id) + "|" + FormulaText(msg) + "|" +
                       FormulaText(line));
      };
      const TFormulaOutcome out = RunFormula(engine, row.Formula);
      SCOPED_TRACE(FormulaText(row.Formula) + (comma ? " with ','" : " with '.'"));
      EXPECT_EQ(out.Error, row.Error);
      EXPECT_EQ(out.Message, row.Message);
      EXPECT_EQ(out.Pos, row.Pos);
      // Msg is built from the two columns, for example "Division by zero at pos 2".
      EXPECT_EQ(out.Msg, std::string(row.Message) + " at pos " + std::to_string(row.Pos));
      EXPECT_EQ(out.Line, row.Line);
      // The error event saw it first, with the same facts.
      ASSERT_EQ(seen.size(), 1u);
      // The event gets the long message, the one with the position in it, hence out.Msg and not
      // row.Message. The count is asserted first because seen[0] needs an entry.
      EXPECT_EQ(seen[0], std::to_string(row.Pos) + "|" + std::to_string(row.Error) + "|" +
                             out.Msg + "|" + row.Line);
    }
  }
}

// Texts turn into numbers for "*" and "/", read with the engine's decimal separator. "+" joins
// instead when the left side is a text constant: '2.5' + 1 is "2.51", not 3.5.
TEST_F(EvalFormulaTest, TextsReadAsNumbersInTheirLocale) {
  struct TRow {
    bool Comma;
    const char16_t* Formula;
    const char* Text;
  };
  const TRow rows[] = {
      {false, u"'2.5' * 2", "5"},  {true, u"'2,5' * 2", "5"},     {false, u"'2' * '3'", "6"},
      {false, u"'2.5' + 1", "2.51"}, {true, u"'1,5' / '0,5'", "3"},
  };
  for (const TRow& row : rows) {
    TZqCustomEvalEngine engine(nullptr);
    engine.SetFormatSettings(row.Comma ? FormulaCommaSettings() : FormulaDotSettings());
    const TFormulaOutcome out = RunFormula(engine, row.Formula);
    SCOPED_TRACE(FormulaText(row.Formula));
    EXPECT_EQ(out.Error, -1) << out.Msg;
    EXPECT_EQ(out.Text, row.Text);
  }
  // A text that is no number in the locale fails with the run time's
  // conversion error.
  TZqCustomEvalEngine engine(nullptr);
  engine.SetFormatSettings(FormulaCommaSettings());
  // The engine is called directly because RunFormula would catch the exception and hide its type.
  // In this locale "." is the thousand separator, and the conversion does not skip it.
  EXPECT_THROW(engine.EvaluateAsFloat(u"'2.5' * 2"), EConvertError);
}

TEST_F(EvalFormulaTest, AnIntegerOutsideThirtyTwoBitsIsARangeError) {
  TZqCustomEvalEngine engine(nullptr);
  // 2147483648 is 2^31, one above the largest 32-bit integer. The constant is refused while
  // parsing, before anything is evaluated, whereas a computed overflow such as "2147483647 + 1"
  // wraps round.
  EXPECT_THROW(engine.SetSource(u"2147483648"), ERangeError);
  EXPECT_EQ(engine.EvaluateAsFloat(u"2147483647"), 2147483647.0);
  // A float constant may be as long as it likes.
  EXPECT_EQ(engine.EvaluateAsFloat(u"12345678901234567890.5"), 12345678901234567890.5);
}

TEST_F(EvalFormulaTest, TwoSignsMakeASubtractionWithoutLeftOperand) {
  TZqCustomEvalEngine engine(nullptr);
  // Parsing has to succeed, so SetSource stands outside the EXPECT_THROW; the failure comes when
  // the tree is asked for its value. A single sign, as in "2 * -3", is fine.
  engine.SetSource(u"- - 3");
  EXPECT_THROW(engine.FFormulaStart->FloatValue(), TZqEvalException);
}

TEST_F(EvalFormulaTest, MacrosAreReadAtEveryUse) {
  TZqCustomEvalEngine engine(nullptr);
  // A macro line may use "=" or ":=" between name and text, and blanks in the name are dropped, so
  // " two words" is used as twowords.
  engine.Macros()->Add(u"tax=0.16");
  engine.Macros()->Add(u"net := 100");
  engine.Macros()->Add(u" two words = 1 + 1");
  engine.Macros()->Add(u"f=sin");
  EXPECT_DOUBLE_EQ(engine.EvaluateAsFloat(u"100*tax"), 16);
  // Macro names are matched without regard to case.
  EXPECT_DOUBLE_EQ(engine.EvaluateAsFloat(u"100*TAX"), 16);
  // net is also a built-in function, but without a bracket behind it the macro is taken: 100 * (1
  // + 0.16) = 116.
  EXPECT_DOUBLE_EQ(engine.EvaluateAsFloat(u"net * (1 + tax)"), 116);
  // The macro counts as one operand: (1 + 1) * 3 = 6. Pasted in as plain text it would give 1 + 1
  // * 3 = 4.
  EXPECT_DOUBLE_EQ(engine.EvaluateAsFloat(u"twowords * 3"), 6);
  // A name followed by a bracket is a call, never a macro.
  EXPECT_THROW(engine.SetSource(u"tax(1)"), TZqEvalException);
}

TEST_F(EvalFormulaTest, ErrorsInAMacroPointAtItsUse) {
  TZqCustomEvalEngine engine(nullptr);
  engine.Macros()->Add(u"bad=nosuch(1)");
  engine.Macros()->Add(u"unset=2 * missing");
  engine.Macros()->Add(u"outer=1 + unset");
  engine.Macros()->Add(u"rest=1; 2");
  // On its own "nosuch(1)" reports position 7. Through the macro the position is 4, where bad
  // stands in the formula the user wrote, and Line shows that formula rather than the macro's
  // text.
  const TFormulaOutcome parse = RunFormula(engine, u"1 + bad");
  EXPECT_EQ(parse.Error, 5);
  EXPECT_EQ(parse.Msg, "Unknown function nosuch at pos 4");
  EXPECT_EQ(parse.Line, "1 + bad");
  // The missing variable lies two macros deep, outer to unset to missing, and shows up only on
  // evaluation. The position is still that of outer: 8 places for the first line with its break,
  // then 6 for "  3 + ", which gives 14.
  const TFormulaOutcome run = RunFormula(engine, u"x := 1;\n  3 + outer");
  EXPECT_EQ(run.Error, 9);
  EXPECT_EQ(run.Msg, "Variable 'missing' not defined at pos 14");
  EXPECT_EQ(run.Line, "  3 + outer");
  // A macro stands for one statement.
  const TFormulaOutcome rest = RunFormula(engine, u"rest");
  // The text "1; 2" would be fine as a formula, but as a macro its second statement is refused, at
  // the position of the macro's use.
  EXPECT_EQ(rest.Error, 14);
  EXPECT_EQ(rest.Pos, 0);
}

// The rows cover a macro that names itself, two that name each other, and one that does so inside
// brackets. Expanding them has to end with an error instead of recursing without end.
TEST_F(EvalFormulaTest, MacrosThatNameThemselvesFailWithASyntaxError) {
  struct TRow {
    // Added in order to a fresh engine for each row, so the loops do not mix.
    std::vector<const char16_t*> Macros;
    const char16_t* Formula;
  };
  const TRow rows[] = {
      {{u"m=m+1"}, u"m"},
      {{u"a=b", u"b=a"}, u"1 + a"},
      {{u"loop=(loop)"}, u"loop"},
  };
  for (const TRow& row : rows) {
    TZqCustomEvalEngine engine(nullptr);
    for (const char16_t* line : row.Macros) engine.Macros()->Add(line);
    const TFormulaOutcome out = RunFormula(engine, row.Formula);
    SCOPED_TRACE(FormulaText(row.Formula));
    EXPECT_EQ(out.Error, 14);
    EXPECT_EQ(out.Message, "Syntax Error");
  }
}

TEST_F(EvalFormulaTest, MacrosThatDoubleAtEachLevelAreRefused) {
  // 40 levels of m(n) = m(n-1) + m(n-1) would make 2^40 nodes.
  TZqCustomEvalEngine engine(nullptr);
  engine.Macros()->Add(u"m0=1");
  for (int i = 1; i <= 40; ++i) {
    const UnicodeString prev = u"m" + IntToStr(i - 1);
    engine.Macros()->Add(u"m" + IntToStr(i) + u"=" + prev + u"+" + prev);
  }
  // Doubling as such is allowed: m1 is 2, m2 is 4, m3 is 8 and m4 is 16. It is the size reached by
  // m40 that is refused.
  EXPECT_DOUBLE_EQ(engine.EvaluateAsFloat(u"m4"), 16);
  const TFormulaOutcome out = RunFormula(engine, u"m40");
  EXPECT_EQ(out.Error, 14);
}

TEST_F(EvalFormulaTest, DeepFormulasFailWithASyntaxErrorInsteadOfOverflowingTheStack) {
  TZqCustomEvalEngine engine(nullptr);
  // n brackets around a 1, so the value is 1 at whatever depth.
  const auto nested = [](int n) {
    return UnicodeString(static_cast<size_t>(n), u'(') + u"1" + UnicodeString(static_cast<size_t>(n), u')');
  };
  // n ones joined by n - 1 plus signs, so the value is n. There are no brackets, yet a long chain
  // of operators counts as deep too: sum(100000) is refused below.
  const auto sum = [](int n) {
    UnicodeString s = u"1";
    for (int i = 1; i < n; ++i) s += u"+1";
    return s;
  };
  const auto signs = [](int n) { return UnicodeString(static_cast<size_t>(n), u'-') + u"1"; };
  // Adds n statements side by side instead of nesting them, which the depth cap does not count; x
  // ends up as n.
  const auto items = [](int n) {
    UnicodeString s = u"x := 0";
    for (int i = 0; i < n; ++i) s += u"; x += 1";
    return s;
  };
  // Within the cap, deep formulas evaluate, also under the sanitizers.
  EXPECT_DOUBLE_EQ(engine.EvaluateAsFloat(nested(900)), 1);
  EXPECT_DOUBLE_EQ(engine.EvaluateAsFloat(sum(900)), 900);
  // Wide formulas are not deep: 100,000 statements run.
  EXPECT_DOUBLE_EQ(engine.EvaluateAsFloat(items(100000)), 100000);
  for (const UnicodeString& formula : {nested(100000), sum(100000), signs(100000), nested(1001)}) {
    const TFormulaOutcome out = RunFormula(engine, formula);
    // Prints the length because the formulas run to 200,001 characters. The four lengths differ,
    // so the number still tells which formula failed.
    EXPECT_EQ(out.Error, 14) << formula.size();
    EXPECT_EQ(out.Message, "Syntax Error");
  }
}

TEST_F(EvalFormulaTest, DataSourceNamesReachTheCommandHandler) {
  TZqCustomEvalEngine engine(nullptr);
  engine.DBAliases()->Add(u"DB");
  // The default alias is recognised although it is not in the DBAliases list, as main.EOF shows
  // below.
  engine.FDefaultDBAlias = u"MAIN";
  std::vector<std::string> calls;
  engine.OnDBCommand = [&](TZqCustomEvalEngine*, const UnicodeString& alias,
                           TZqDatabaseCommand command, TZqEvalFunction* f) {
    // Records alias, command number and, if there is one, the first argument, for example
    // "DB:4:Name". The expectations spell out the numbers, so reordering the TZqDatabaseCommand
    // values breaks them.
    std::string call = FormulaText(alias) + ":" + std::to_string(command);
    if (f->ParamCount() > 0) call += ":" + FormulaText(f->GetParams(1)->StringValue());
    calls.push_back(call);
    // A name behind the alias that is no command, such as DB.Name, arrives as zqdField with the
    // name as its first parameter. It needs a text for the join with '!'; the commands are read as
    // booleans.
    if (command == zqdField)
      f->SetStringValue(u"Ann");
    else
      f->SetBoolValue(true);
  };
  // The default passed in is false, so a true can only come from the handler.
  EXPECT_TRUE(engine.EvaluateAsBool(u"DB.Next", false));
  EXPECT_TRUE(engine.EvaluateAsBool(u"db.next", false));
  EXPECT_EQ(engine.EvaluateAsString(u"DB.Name + '!'"), u"Ann!");
  EXPECT_TRUE(engine.EvaluateAsBool(u"main.EOF", false));
  EXPECT_TRUE(engine.EvaluateAsBool(u"DB.FindField('Name')", false));
  // At least five and not exactly five: the test fixes the first two calls and the last one, and
  // merely looks for the others somewhere in the list.
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0], "DB:9");
  // "db.next" was typed in lower case, but the handler gets the alias as it was declared, "DB".
  EXPECT_EQ(calls[1], "DB:9");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DB:5:Name"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "MAIN:3"), calls.end());
  EXPECT_EQ(calls.back(), "DB:4:Name");
  // An alias nobody declared is a variable's name.
  EXPECT_EQ(RunFormula(engine, u"other.Next").Error, 9);
  // Without a handler a command answers false.
  engine.OnDBCommand = nullptr;
  // Here the default is true, which shows that the false comes from the command and not from the
  // fallback.
  EXPECT_FALSE(engine.EvaluateAsBool(u"DB.Next", true));
}

TEST_F(EvalFormulaTest, ExternalFunctionsAnswerThroughTheHandler) {
  TZqCustomEvalEngine engine(nullptr);
  // A declaration is the name, "=" and a description; the description is not a formula.
  engine.Functions()->Add(u"twice=doubles its argument");
  // Without a handler the declaration binds nothing.
  EXPECT_EQ(RunFormula(engine, u"twice(21)").Error, 5);
  engine.OnFunction = [](TZqCustomEvalEngine*, TZqEvalFunction* f) {
    // The term ParamCount() - 1 makes the number of arguments visible in the result: twice(21) is
    // 42 + 1 - 1 = 42, and twice(1, 2, 3) is 2 + 3 - 1 = 4.
    f->SetFloatValue(2 * f->GetParams(1)->FloatValue() + f->ParamCount() - 1);
  };
  EXPECT_DOUBLE_EQ(engine.EvaluateAsFloat(u"TWICE(21)"), 42);
  // No argument check for external functions.
  EXPECT_DOUBLE_EQ(engine.EvaluateAsFloat(u"twice(1, 2, 3)"), 4);
  EXPECT_TRUE(engine.IsReservedWord(u"twice"));
  EXPECT_TRUE(engine.IsReservedWord(u"copy"));
  // Commands are reserved with an alias in front or alone, even though this engine has declared no
  // alias. RecordCount is not one of them, with or without the prefix's help.
  EXPECT_TRUE(engine.IsReservedWord(u"DB.gotolastbookmark"));
  EXPECT_TRUE(engine.IsReservedWord(u"Next"));
  EXPECT_FALSE(engine.IsReservedWord(u"DB.RecordCount"));
  EXPECT_FALSE(engine.IsReservedWord(u"hello"));
}

TEST_F(EvalFormulaTest, VariablesLinesDeclareGlobals) {
  TZqCustomEvalEngine engine(nullptr);
  TStringList lines;
  lines.Add(u"x=5");
  lines.Add(u"y=2+3");
  lines.Add(u"name = 'Ann'");
  lines.Add(u"broken = (");
  // Lines with a constant as start value declare a global. The sum in y=2+3 and the open bracket
  // in broken are passed over without an exception, and the lines around them still count.
  engine.SetVariables(&lines);
  int32_t index = -1;
  // Asserted, because index is used on the next line and is valid only after a hit. The search
  // ignores case: the line says x.
  ASSERT_TRUE(engine.FGlobalVariables->Find(u"X", index));
  auto* x = static_cast<TZqEvalVar*>(engine.FGlobalVariables->Objects(index));
  EXPECT_EQ(x->LastType(), zqevInteger);
  EXPECT_EQ(x->IntValue(), 5);
  EXPECT_FALSE(engine.FGlobalVariables->Find(u"Y", index));
  EXPECT_FALSE(engine.FGlobalVariables->Find(u"BROKEN", index));
  EXPECT_EQ(engine.EvaluateAsString(u"name + x"), u"Ann5");
  // Globals keep their values across formulas until Init.
  EXPECT_EQ(engine.EvaluateAsFloat(u"x := x + 1"), 6);
  // The assignment in the formula before changed the global from 5 to 6, and this formula sees it:
  // 6 * 2 = 12.
  EXPECT_EQ(engine.EvaluateAsFloat(u"x * 2"), 12);
  // A formula's own new names stay its own.
  engine.EvaluateAsFloat(u"local := 3");
  // local was created by a formula and not by a variables line, so it is gone with that formula
  // and gives error 9.
  EXPECT_EQ(RunFormula(engine, u"local").Error, 9);
  engine.Clear();
  // Clear drops the 6 and sets the globals up again from the lines, back to 5.
  EXPECT_EQ(engine.EvaluateAsFloat(u"x"), 5);
}

TEST_F(EvalFormulaTest, LoadedGivesTheStarterLines) {
  TZqCustomEvalEngine engine(nullptr);
  // Called by hand because the engine is created in code and not loaded from a form.
  engine.Loaded();
  ASSERT_EQ(engine.Variables()->Count(), 2);
  EXPECT_EQ(engine.Variables()->Strings(0), u"// Global variables, one in each line:");
  EXPECT_EQ(engine.Variables()->Strings(1),
            u"var_name:=0  // initvalue: \"\" for string, 0 for integer, 0.0 for float");
  ASSERT_EQ(engine.Functions()->Count(), 1);
  EXPECT_EQ(engine.Functions()->Strings(0), u"funct_name=description of function");
  // The starter line really declares a variable, in spite of its trailing comment: 0 + 1 = 1. Were
  // it unknown, the evaluation would throw.
  EXPECT_EQ(engine.EvaluateAsFloat(u"Var_Name + 1"), 1);
}

TEST_F(EvalFormulaTest, NewGlobalsDeclaresEachNameOnce) {
  TZqCustomEvalEngine engine(nullptr);
  // The empty name is left out of the list that comes back as well as of the globals.
  EXPECT_EQ(engine.EvaluateAsString(u"NewGlobals('a', '', 'b')"), u"a,b");
  int32_t index = -1;
  EXPECT_TRUE(engine.FGlobalVariables->Find(u"A", index));
  EXPECT_TRUE(engine.FGlobalVariables->Find(u"B", index));
  EXPECT_EQ(engine.EvaluateAsFloat(u"a := 7"), 7);
  // SetGlobal on a name that is already global keeps its value: the 7 from the formula before
  // survives, and 'A' and a are the same variable.
  EXPECT_EQ(engine.EvaluateAsString(u"SetGlobal('A'); a"), u"7");
}

TEST_F(EvalFormulaTest, EmptyFormulasGiveTheDefaults) {
  TZqCustomEvalEngine engine(nullptr);
  EXPECT_EQ(engine.EvaluateAsFloat(u""), 0);
  EXPECT_EQ(engine.EvaluateAsString(u""), u"");
  // Both defaults are tried, so the answer is known to be the one passed in and not a fixed value.
  EXPECT_TRUE(engine.EvaluateAsBool(u"", true));
  EXPECT_FALSE(engine.EvaluateAsBool(u"", false));
  // Execute returns a variable even for an empty formula, with the undefined type, so callers can
  // read LastType without a null check.
  EXPECT_EQ(engine.Execute(u"")->LastType(), zqevUndef);
  EXPECT_EQ(engine.FFormulaStart, nullptr);
}

TEST_F(EvalFormulaTest, ExecuteGivesTheProgramsValueAsText) {
  TZqCustomEvalEngine engine(nullptr);
  TZqEvalVar* result = engine.Execute(u"1 + 2");
  // "1 + 2" is an integer sum, but Execute stores the text "3". Reading it as a number converts
  // that text back; reading it as a boolean is refused with error 2.
  EXPECT_EQ(result->LastType(), zqevString);
  EXPECT_EQ(result->StringValue(), u"3");
  EXPECT_EQ(result->FloatValue(), 3);
  EXPECT_EQ(result->IntValue(), 3);
  try {
    result->BoolValue();
    // Reached only if BoolValue did not throw.
    ADD_FAILURE() << "a text read as boolean";
  } catch (const TZqEvalException& e) {
    EXPECT_EQ(e.ErrorID, 2);
  }
  EXPECT_EQ(engine.Execute(u"'x' + 'y'")->StringValue(), u"xy");
  EXPECT_TRUE(engine.EvaluateAsBool(u"1 < 2", false));
}

TEST_F(EvalFormulaTest, PushAndPopKeepTheOuterFormula) {
  TZqCustomEvalEngine engine(nullptr);
  engine.SetSource(u"40 + 2");
  TZqEvalFunction* outer = engine.FFormulaStart.get();
  // Push puts the source and its tree on the stack and leaves the engine empty, ready for another
  // formula.
  engine.Push();
  EXPECT_EQ(engine.Source(), u"");
  EXPECT_EQ(engine.FFormulaStart, nullptr);
  EXPECT_EQ(engine.EvaluateAsFloat(u"2 * 3"), 6);
  // A second level: the first Pop brings back "2 * 3" and the next one the outer formula, so Push
  // and Pop have to be paired.
  engine.Push();
  engine.Pop();
  engine.Pop();
  EXPECT_EQ(engine.Source(), u"40 + 2");
  // The same pointer as before: the tree itself was kept, not parsed again from the source.
  EXPECT_EQ(engine.FFormulaStart.get(), outer);
  EXPECT_EQ(engine.FFormulaStart->FloatValue(), 42);
  try {
    // The stack is empty by now. The error must be a plain Exception, so the evaluator's type is
    // caught first and counted as a failure.
    engine.Pop();
    ADD_FAILURE() << "Pop on an empty stack";
  } catch (const TZqEvalException&) {
    ADD_FAILURE() << "not an evaluator error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"No record on stack!");
  }
}

TEST_F(EvalFormulaTest, AHandlerMayEvaluateAnotherFormulaBetweenPushAndPop) {
  TZqCustomEvalEngine engine(nullptr);
  engine.Functions()->Add(u"inner=evaluates a nested formula");
  engine.OnFunction = [](TZqCustomEvalEngine* e, TZqEvalFunction* f) {
    // Evaluating replaces the engine's source and tree, and the outer tree is still running at
    // this moment. Push sets it aside; the number is then copied to v before Pop brings the outer
    // formula back.
    e->Push();
    const double v = e->EvaluateAsFloat(u"10 * 10");
    e->Pop();
    f->SetFloatValue(v);
  };
  EXPECT_EQ(engine.EvaluateAsFloat(u"inner() + 1"), 101);
}

TEST_F(EvalFormulaTest, LoopsEndByAbortFromTheMessageHandler) {
  TZqCustomEvalEngine engine(nullptr);
  int passes = 0;
  engine.OnProcessMessages = [&](TObject* sender) {
    EXPECT_EQ(sender, &engine);
    // The handler runs once at the start of each loop pass, and the pass goes on after Abort: in
    // the first formula n still gets its fifth step. In the nested one below, the outer pass takes
    // the first call and the inner loop the other four, so n is 4, and the for loop behind it does
    // not add its 100.
    if (++passes == 5) engine.Abort();
  };
  // The pass that called Abort still runs its statements.
  EXPECT_EQ(engine.EvaluateAsFloat(u"n := 0; while(1; n += 1); n"), 5);
  EXPECT_EQ(passes, 5);
  // Abort ends every loop of the engine, the outer ones too.
  passes = 0;
  // (The outer loop's pass yields first.)
  EXPECT_EQ(
      engine.EvaluateAsFloat(u"n := 0; while(1; while(1; n += 1)); for(n += 0; 1; n += 100); n"), 4);
  // The next evaluation starts afresh.
  passes = 0;
  // The abort flag must have been reset, or the loop would stop early. With three passes the
  // handler does not reach its fifth call.
  EXPECT_EQ(engine.EvaluateAsFloat(u"n := 0; while(n < 3; n += 1); n"), 3);
  EXPECT_EQ(passes, 3);
}

TEST_F(EvalFormulaTest, LoopsYieldToTheEnginesHandlerOrTheApplication) {
  TZqCustomEvalEngine engine(nullptr);
  int yields = 0;
  engine.FInternOnYield = [&](TObject*) { ++yields; };
  EXPECT_EQ(engine.EvaluateAsFloat(u"i := 0; while(i < 4; i += 1); i"), 4);
  // One yield per pass, none for the final test that ends the loop.
  EXPECT_EQ(yields, 4);
  // OnProcessMessages comes first.
  int messages = 0;
  engine.OnProcessMessages = [&](TObject*) { ++messages; };
  engine.EvaluateAsFloat(u"for(i := 0; i < 2; i += 1)");
  EXPECT_EQ(messages, 2);
  // Still the 4 from before: with OnProcessMessages set, the internal handler is not called as
  // well.
  EXPECT_EQ(yields, 4);
  // Without either, the application dispatches its messages.
  TZqCustomEvalEngine plain(nullptr);
  EXPECT_EQ(plain.EvaluateAsFloat(u"i := 0; while(i < 2; i += 1); i"), 2);
}

TEST_F(EvalFormulaTest, RememberBoxAsksOncePerKey) {
  std::vector<std::string> asked;
  ZqEvalInputBox = [&](const UnicodeString& caption, const UnicodeString& prompt,
                       const UnicodeString& defaultText) {
    asked.push_back(FormulaText(caption) + "|" + FormulaText(prompt) + "|" + FormulaText(defaultText));
    // The number of the answer is the number of the question, so a repeated answer shows that the
    // box was not opened again.
    return u"answer" + IntToStr(static_cast<int64_t>(asked.size()));
  };
  TZqCustomEvalEngine engine(nullptr);
  EXPECT_EQ(engine.EvaluateAsString(u"RememberBox('Key', 'Name?', 'Ann')"), u"answer1");
  // The key decides, without regard to case. The other prompts and defaults here do not matter,
  // and both calls give the stored answer1.
  EXPECT_EQ(engine.EvaluateAsString(u"RememberBox('KEY', 'Other?', 'Bob') + RememberBox('key', 'x', 'y')"),
            u"answer1answer1");
  // With four arguments the third is the caption and the fourth the default. With three there is
  // no caption, so the first question is recorded as "|Name?|Ann".
  EXPECT_EQ(engine.EvaluateAsString(u"RememberBox('second', 'City?', 'Caption', 'Rome')"), u"answer2");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "|Name?|Ann");
  EXPECT_EQ(asked[1], "Caption|City?|Rome");
  // Init forgets the answers.
  engine.Init();
  // The same key is asked again after Init; it is the third question, hence answer3.
  EXPECT_EQ(engine.EvaluateAsString(u"RememberBox('key', 'Name?', 'Ann')"), u"answer3");
  // Another engine has answers of its own.
  TZqCustomEvalEngine other(nullptr);
  EXPECT_EQ(other.EvaluateAsString(u"RememberBox('key', 'Name?', 'Ann')"), u"answer4");
}

TEST_F(EvalFormulaTest, ShowMessageAndInputReachTheirHooks) {
  std::vector<std::string> shown;
  std::vector<std::string> asked;
  ZqEvalShowMessage = [&](const UnicodeString& text) { shown.push_back(FormulaText(text)); };
  ZqEvalInputBox = [&](const UnicodeString& caption, const UnicodeString& prompt,
                       const UnicodeString& defaultText) {
    asked.push_back(FormulaText(caption) + "|" + FormulaText(prompt) + "|" + FormulaText(defaultText));
    return UnicodeString(u"typed");
  };
  TZqCustomEvalEngine engine(nullptr);
  EXPECT_EQ(engine.EvaluateAsString(u"showmessage('Total: ', 2 + 3, '.')"), u"Total: 5.");
  // Without arguments the hook is still called, with an empty text, which is why shown has two
  // entries.
  EXPECT_EQ(engine.EvaluateAsString(u"showmessage()"), u"");
  // The formula gives the prompt first and then the caption, while the hook takes the caption
  // first; the recorded "Invoice|Amount:|10" checks that the two are not swapped.
  EXPECT_EQ(engine.EvaluateAsString(u"input('Amount:', 'Invoice', '10')"), u"typed");
  EXPECT_EQ(engine.EvaluateAsString(u"input('Name:')"), u"typed");
  EXPECT_EQ(shown, (std::vector<std::string>{"Total: 5.", ""}));
  EXPECT_EQ(asked, (std::vector<std::string>{"Invoice|Amount:|10", "|Name:|"}));
}

TEST_F(EvalFormulaTest, TheFunctionTableTakesNewAndReplacedEntries) {
  const auto answer = [](TZqEvalFunction* f, TZqEvalVarType) { f->SetIntValue(f->ParamCount()); };
  // Allows 0 to 2 arguments. The table is shared by the engines of the program, so the entry has
  // to be removed again at the end of this test.
  RegisterEvalFunction(u"CountArgs", 0, 2, {}, TZqPossibleEvalVarTypes{zqevInteger}, answer);
  TZqCustomEvalEngine engine(nullptr);
  EXPECT_EQ(engine.EvaluateAsFloat(u"countargs(7, 8)"), 2);
  EXPECT_EQ(RunFormula(engine, u"countargs(1, 2, 3)").Error, 10);
  // The same name in other case replaces the entry instead of adding a second one: three
  // arguments, error 10 a moment ago, are now accepted.
  RegisterEvalFunction(u"COUNTARGS", 0, 3, {}, TZqPossibleEvalVarTypes{zqevInteger}, answer);
  EXPECT_EQ(engine.EvaluateAsFloat(u"countargs(1, 2, 3)"), 3);
  int32_t index = -1;
  ASSERT_TRUE(EvalFunctionList->Find(u"COUNTARGS", index));
  // The list does not free the entry's object here, so that is done by hand, and before Delete,
  // after which index no longer refers to it.
  delete EvalFunctionList->Objects(index);
  EvalFunctionList->Delete(index);
  // The 32 built-ins and the 18 functions of the report unit.
  EXPECT_EQ(EvalFunctionList->Count(), 50);
}

TEST_F(EvalFormulaTest, ADatePlusOneIsTheNextMidnight) {
  TZqCustomEvalEngine engine(nullptr);
  engine.FAddGlobalVariables = false;
  auto day = std::make_unique<TZqEvalVar>(nullptr);
  day->FEngine = &engine;
  day->FName = u"DAY";
  day->FIsGlobal = true;
  // Day 45000 at 18:00, as the fraction is the part of the day gone by.
  day->SetDateValue(45000.75);
  // release hands the variable over to the list. The key has to match FName, which is what the
  // formula's day is looked up by.
  engine.FGlobalVariables->AddObject(u"DAY", day.release());
  engine.SetSource(u"day + 1");
  // 45000.75 + 1 is 45001.75, and the result is the whole day 45002. In the same way day - 1 is
  // 44999.75 and becomes 45000.
  EXPECT_EQ(engine.FFormulaStart->FloatValue(), 45002);
  EXPECT_EQ(engine.EvaluateAsFloat(u"day - 1"), 45000);
}

}  // namespace

// An operand that computes its value is computed once per operation: a
// chain of text joins takes time in step with its length, and a call that
// asks the user asks once.
TEST_F(EvalFormulaTest, ComputedOperandsAreComputedOncePerOperation) {
  int asked = 0;
  ZqEvalInputBox = [&](const UnicodeString&, const UnicodeString&, const UnicodeString&) {
    ++asked;
    return UnicodeString(u"4");
  };
  TZqCustomEvalEngine engine(nullptr);
  // The typed "4" counts as a number here and gives 5, whereas a text constant on the left would
  // be joined to "41".
  EXPECT_EQ(engine.EvaluateAsString(u"input('Amount:') + 1"), u"5");
  EXPECT_EQ(asked, 1);
  // Sixty empty texts: computed twice per level this would take 2^60 steps.
  UnicodeString chain = u"''";
  // Adds 59 joins to the first text, which makes sixty operands in a chain 59 levels deep.
  for (int i = 0; i < 59; ++i) chain += u"+''";
  EXPECT_EQ(engine.EvaluateAsString(chain), u"");
  // The same chain with a variable as operand, so the stored value takes the same test as the
  // constant.
  UnicodeString sum = u"x := ''; x";
  for (int i = 0; i < 59; ++i) sum += u" + x";
  EXPECT_EQ(engine.EvaluateAsString(sum), u"");
}
