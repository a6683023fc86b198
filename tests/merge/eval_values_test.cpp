// Formula values and nodes built by hand: conversions between the value
// types, the operators of every type, variables, function nodes and the
// evaluator's errors, with "." and with "," as decimal separator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/merge/ZqEval.h"

namespace {

using ValueNode = std::unique_ptr<TZqEvalType>;

// A locked constant as the parser makes it.
ValueNode ValConst(int32_t value) {
  // The value goes in before FLocked is set. From then on the node counts as a constant: an
  // assignment to it fails with error 1, and SetLastType changes its type without converting the
  // value.
  auto node = std::make_unique<TZqEvalVar>(nullptr);
  node->SetIntValue(value);
  node->FLocked = true;
  return node;
}
// The C++ type of the argument picks the overload and with it the evaluator type: ValConst(2)
// gives an integer node, ValConst(2.0) a float node.
ValueNode ValConst(double value) {
  auto node = std::make_unique<TZqEvalVar>(nullptr);
  node->SetFloatValue(value);
  node->FLocked = true;
  return node;
}
ValueNode ValConst(const char16_t* value) {
  auto node = std::make_unique<TZqEvalVar>(nullptr);
  node->SetStringValue(value);
  node->FLocked = true;
  return node;
}
// Texts must be passed as u"..." literals: a narrow "..." literal would convert to bool and land
// in this overload without an error, giving a node that holds TRUE.
ValueNode ValConst(bool value) {
  auto node = std::make_unique<TZqEvalVar>(nullptr);
  node->SetBoolValue(value);
  node->FLocked = true;
  return node;
}
// A date is stored as a double as well, so it needs a name of its own; an overload could not be
// told apart from the float constant.
ValueNode ValDate(double value) {
  auto node = std::make_unique<TZqEvalVar>(nullptr);
  node->SetDateValue(value);
  node->FLocked = true;
  return node;
}

// Builds an operation that owns both operands. Nothing is computed here: the operation runs when
// one of its value methods or RunNode is called, so errors appear at the read and not at
// construction. `pos` is the source position that such an error reports.
std::unique_ptr<TZqEvalOperation> ValOp(ValueNode left, TZqEvalOpCode code, ValueNode right,
                                        int32_t pos = 0) {
  auto node = std::make_unique<TZqEvalOperation>(nullptr);
  node->FLeft = std::move(left);
  node->FRight = std::move(right);
  node->FOpCode = code;
  node->FPosInSource = pos;
  return node;
}

// As UTF-8, both sides of a comparison can be matched with plain literals and are printed as text
// when a check fails.
std::string ValUtf8(const UnicodeString& text) { return Utf8Encode(text); }

// Runs `read` and answers the evaluator error it raises.
template <typename F>
TZqEvalException ValExpectEvalError(F&& read) {
  try {
    read();
  } catch (const TZqEvalException& e) {
    return e;
  }
  // This failure does not stop the test; the empty exception only gives the caller something to
  // return and inspect.
  ADD_FAILURE() << "no evaluator error";
  return TZqEvalException(u"");
}

// The thousand separator takes whichever of "." and "," is not the decimal separator, so the two
// never coincide. The date formats stay the same for both, which lets date texts be compared
// without regard to the locale.
TZqEvalFormatSettings ValSettings(char16_t decimal) {
  TZqEvalFormatSettings settings;
  settings.DecimalSeparator = decimal;
  settings.ThousandSeparator = decimal == u'.' ? u',' : u'.';
  settings.DateTimeFormats.ShortDateFormat = u"dd.MM.yyyy";
  settings.DateTimeFormats.ShortTimeFormat = u"HH:mm";
  return settings;
}

// Every case runs with both decimal separators; the process-wide settings
// (those of nodes without engine) are restored afterwards.
class EvalLocale : public ::testing::TestWithParam<char16_t> {
protected:
  void SetUp() override {
    // The old settings must be copied before they are replaced. The nodes in these tests mostly
    // have no engine and read the process-wide settings, so a value left behind would change the
    // number texts of later tests.
    FSaved = EvalDefaultFormatSettings();
    SetEvalDefaultFormatSettings(ValSettings(GetParam()));
  }
  void TearDown() override { SetEvalDefaultFormatSettings(FSaved); }

  // A number text in the current locale: "2.5" becomes "2,5".
  UnicodeString Num(const char16_t* text) const {
    // Each point in the text is replaced, not just a decimal one, so only number texts may go
    // through here: a date such as "15.03.2023" would be altered too.
    UnicodeString result = text;
    for (char16_t& c : result) {
      if (c == u'.') c = GetParam();
    }
    return result;
  }

  TZqEvalFormatSettings FSaved;
};

// Tests of one locale run with "." as decimal separator.
class EvalPointLocale : public ::testing::Test {
protected:
  void SetUp() override {
    FSaved = EvalDefaultFormatSettings();
    SetEvalDefaultFormatSettings(ValSettings(u'.'));
  }
  void TearDown() override { SetEvalDefaultFormatSettings(FSaved); }

  TZqEvalFormatSettings FSaved;
};
// The derived classes add nothing but a name: gtest groups tests by fixture class, and this gives
// each topic its own suite with the same setup.
class EvalValues : public EvalPointLocale {};
class EvalVariables : public EvalPointLocale {};
class EvalFunctions : public EvalPointLocale {};
class EvalErrors : public EvalPointLocale {};
class EvalLimits : public EvalPointLocale {};

// Test names may hold only letters, digits and underscores, so the separator itself cannot serve
// as the suffix.
std::string ValLocaleName(const ::testing::TestParamInfo<char16_t>& info) {
  return info.param == u'.' ? "Point" : "Comma";
}

// ---------------------------------------------------------------------------
// Operators

struct ValOpCase {
  const char* name;
  // Operands are stored as factories because an operation takes ownership of its nodes, while the
  // table is used once for each locale. Each run therefore needs new nodes.
  std::function<ValueNode()> left;
  TZqEvalOpCode code;
  std::function<ValueNode()> right;
  TZqEvalVarType type;     // the operation's type after evaluation
  const char16_t* text;    // its string value ('.' stands for the separator)
};

// T is deduced from a by-value parameter, so u"ab" arrives as a pointer and selects the text
// overload of ValConst. The lambda keeps only that pointer; the text must outlive the factory, as
// a string literal does.
template <typename T>
std::function<ValueNode()> V(T value) {
  return [value] { return ValConst(value); };
}
std::function<ValueNode()> D(double value) {
  return [value] { return ValDate(value); };
}

// The table is built once and shared by the runs of both locales. That is why its texts are
// written with a point and pass through Num only when they are compared.
const std::vector<ValOpCase>& ValOpCases() {
  // Integer operators round their operands half to even first: 7.5 % 2 becomes 8 % 2 = 0, and 1.5
  // & 3 becomes 2 & 3 = 2. A remainder takes the sign of the left operand, so -7 % 2 is -1. Two
  // dates are rounded to days before adding: 45000.75 + 1.0 is 45001 + 1 = 45002. With the float
  // 1.5 the time of day survives: 45000.75 + 1.5 = 45002.25.
  static const std::vector<ValOpCase> cases = {
      // Multiplication and division always compute in float.
      {"7 / 2", V(7), zqeoDiv, V(2), zqevFloat, u"3.5"},
      {"8 / 2", V(8), zqeoDiv, V(2), zqevFloat, u"4"},
      {"3 * 4", V(3), zqeoMul, V(4), zqevFloat, u"12"},
      {"0.5 * 3", V(0.5), zqeoMul, V(3), zqevFloat, u"1.5"},
      {"7 % 2", V(7), zqeoMod, V(2), zqevInteger, u"1"},
      {"-7 % 2", V(-7), zqeoMod, V(2), zqevInteger, u"-1"},
      {"7.5 % 2 reads 8 % 2", V(7.5), zqeoMod, V(2), zqevInteger, u"0"},
      {"1 + 2", V(1), zqeoAdd, V(2), zqevInteger, u"3"},
      {"1.5 + 1", V(1.5), zqeoAdd, V(1), zqevFloat, u"2.5"},
      {"1 - 2.5", V(1), zqeoSub, V(2.5), zqevFloat, u"-1.5"},
      // Integer arithmetic is 32-bit and wraps.
      {"2147483647 + 1", V(2147483647), zqeoAdd, V(1), zqevInteger, u"-2147483648"},
      {"-2147483648 - 1", V(int32_t{-2147483647 - 1}), zqeoSub, V(1), zqevInteger,
       u"2147483647"},
      {"-2147483648 % -1", V(int32_t{-2147483647 - 1}), zqeoMod, V(-1), zqevInteger, u"0"},
      // "&", "|" and xor of numbers work on their integers.
      {"6 & 3", V(6), zqeoAnd, V(3), zqevInteger, u"2"},
      {"6 | 3", V(6), zqeoOr, V(3), zqevInteger, u"7"},
      {"6 xor 3", V(6), zqeoXor, V(3), zqevInteger, u"5"},
      {"1.5 & 3", V(1.5), zqeoAnd, V(3), zqevInteger, u"2"},
      // Texts join and cut.
      {"'ab' + 1", V(u"ab"), zqeoAdd, V(1), zqevString, u"ab1"},
      {"1 + 'ab'", V(1), zqeoAdd, V(u"ab"), zqevString, u"1ab"},
      {"'aab' - 'b'", V(u"aab"), zqeoSub, V(u"b"), zqevString, u"aa"},
      {"'abbb' - 'b' cuts every repetition", V(u"abbb"), zqeoSub, V(u"b"), zqevString, u"a"},
      {"'abab' - 'ab'", V(u"abab"), zqeoSub, V(u"ab"), zqevString, u""},
      {"'ab' - ''", V(u"ab"), zqeoSub, V(u""), zqevString, u"ab"},
      {"'7' % '2'", V(u"7"), zqeoMod, V(u"2"), zqevInteger, u"1"},
      {"'2' + 1 joins", V(u"2"), zqeoAdd, V(1), zqevString, u"21"},
      // Comparisons are boolean: texts without regard to case, else numbers.
      {"'abc' = 'ABC'", V(u"abc"), zqeoEqual, V(u"ABC"), zqevBool, u"TRUE"},
      {"'abc' <> 'ABC'", V(u"abc"), zqeoNotEqual, V(u"ABC"), zqevBool, u"FALSE"},
      {"'b' > 'A'", V(u"b"), zqeoLarger, V(u"A"), zqevBool, u"TRUE"},
      {"10 > 9", V(10), zqeoLarger, V(9), zqevBool, u"TRUE"},
      {"'10' > '9' as texts", V(u"10"), zqeoLarger, V(u"9"), zqevBool, u"FALSE"},
      {"10 > '9' as texts", V(10), zqeoLarger, V(u"9"), zqevBool, u"FALSE"},
      {"1.5 < 2", V(1.5), zqeoSmaller, V(2), zqevBool, u"TRUE"},
      {"2 <= 2", V(2), zqeoEqSmaller, V(2), zqevBool, u"TRUE"},
      {"2 >= 2.5", V(2), zqeoEqLarger, V(2.5), zqevBool, u"FALSE"},
      {"2 = 2.0", V(2), zqeoEqual, V(2.0), zqevBool, u"TRUE"},
      {"TRUE = 1", V(true), zqeoEqual, V(1), zqevBool, u"TRUE"},
      // Booleans: "+" is "or".
      {"TRUE + FALSE", V(true), zqeoAdd, V(false), zqevBool, u"TRUE"},
      {"FALSE + FALSE", V(false), zqeoAdd, V(false), zqevBool, u"FALSE"},
      {"TRUE & FALSE", V(true), zqeoAnd, V(false), zqevBool, u"FALSE"},
      {"FALSE | TRUE", V(false), zqeoOr, V(true), zqevBool, u"TRUE"},
      {"TRUE xor TRUE", V(true), zqeoXor, V(true), zqevBool, u"FALSE"},
      // Day arithmetic of two dates: the time of day is rounded away.
      {"date + date", D(45000.75), zqeoAdd, D(1.0), zqevFloat, u"45002"},
      {"date - date", D(45000.25), zqeoSub, D(2.0), zqevFloat, u"44998"},
      // A date and a number follow the type rule: integer day numbers.
      {"date + 1", D(45000.75), zqeoAdd, V(1), zqevInteger, u"45002"},
      {"date + 1.5", D(45000.75), zqeoAdd, V(1.5), zqevFloat, u"45002.25"},
  };
  return cases;
}

class EvalOperators : public EvalLocale {};

TEST_P(EvalOperators, GiveTheTypeAndValueOfTheirCase) {
  for (const ValOpCase& c : ValOpCases()) {
    SCOPED_TRACE(c.name);
    auto op = ValOp(c.left(), c.code, c.right());
    // The text is read before the type, because the case states the type the operation has once it
    // has been evaluated.
    const UnicodeString text = op->StringValue();
    EXPECT_EQ(op->LastType(), c.type);
    EXPECT_EQ(ValUtf8(text), ValUtf8(Num(c.text)));
    // A second read evaluates again and gives the same.
    EXPECT_EQ(ValUtf8(op->StringValue()), ValUtf8(text));
  }
}

TEST_P(EvalOperators, ReadInEveryTypeEvaluateFirst) {
  // Each of the three operations gets its first read in a different type: float here, integer for
  // the remainder, boolean for the comparison. Whichever read comes first must start the
  // evaluation itself; no earlier StringValue has done it.
  auto div = ValOp(ValConst(7), zqeoDiv, ValConst(2));
  EXPECT_DOUBLE_EQ(div->FloatValue(), 3.5);
  EXPECT_EQ(div->IntValue(), 4);  // 3.5 rounds to the even 4
  EXPECT_TRUE(div->BoolValue());
  auto mod = ValOp(ValConst(7), zqeoMod, ValConst(2));
  EXPECT_EQ(mod->IntValue(), 1);
  EXPECT_DOUBLE_EQ(mod->FloatValue(), 1.0);
  auto cmp = ValOp(ValConst(1), zqeoLarger, ValConst(2));
  EXPECT_FALSE(cmp->BoolValue());
  EXPECT_EQ(cmp->IntValue(), 0);
}

struct ValFaultCase {
  const char* name;
  std::function<ValueNode()> left;
  TZqEvalOpCode code;
  std::function<ValueNode()> right;
  // The expected ErrorID; a negative number marks a case that must evaluate without an error.
  int32_t error;
  // The bare message, without the position that the test adds for the comparison with Msg.
  const char* message;
};

TEST_P(EvalOperators, FailWithTheirErrorAtTheOperation) {
  // Arithmetic faults carry error 0 and the text of the fault; operators that a type does not have
  // carry error 3. Float division tells 0 / 0 (invalid operation) from 1 / 0 (division by zero).
  // The integer remainder works on converted operands: in 7.5 % 0.2 the divisor 0.2 rounds to 0,
  // so it fails like 7 % 0.
  const std::vector<ValFaultCase> cases = {
      {"1.0 / 0", V(1.0), zqeoDiv, V(0), 0, "Floating point division by zero"},
      {"-1 / 0.0", V(-1), zqeoDiv, V(0.0), 0, "Floating point division by zero"},
      {"0 / 0", V(0), zqeoDiv, V(0), 0, "Invalid floating point operation"},
      {"7 % 0", V(7), zqeoMod, V(0), 0, "Division by zero"},
      {"7.5 % 0.2", V(7.5), zqeoMod, V(0.2), 0, "Division by zero"},
      {"'7' % '0'", V(u"7"), zqeoMod, V(u"0"), 0, "Division by zero"},
      {"'a' & 'b'", V(u"a"), zqeoAnd, V(u"b"), 3, "Operation not possible with this type"},
      {"'a' | 1", V(u"a"), zqeoOr, V(1), 3, "Operation not possible with this type"},
      {"TRUE - FALSE", V(true), zqeoSub, V(false), 3, "Operation not possible with this type"},
      {"TRUE % TRUE", V(true), zqeoMod, V(true), 3, "Operation not possible with this type"},
      {"date & date", D(1.0), zqeoAnd, D(2.0), 3, "Operation not possible with this type"},
      {"date % date", D(1.0), zqeoMod, D(2.0), 3, "Operation not possible with this type"},
      // A boolean has a text, so this one compares texts.
      {"TRUE < 'x'", V(true), zqeoSmaller, V(u"x"), -1, ""},
  };
  for (const ValFaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the operation is given position 17; its operands are built without one. Finding 17 in
    // the error shows that it was raised for the operation.
    auto op = ValOp(c.left(), c.code, c.right(), 17);
    if (c.error < 0) {
      EXPECT_NO_THROW(op->BoolValue());
      continue;
    }
    const TZqEvalException e = ValExpectEvalError([&] { op->StringValue(); });
    EXPECT_EQ(e.ErrorID, c.error);
    EXPECT_EQ(std::string(e.what()), c.message);
    EXPECT_EQ(e.PosInSource, 17);
    // The exception holds the message twice: what() without the position, Msg with " at pos 17"
    // appended.
    EXPECT_EQ(ValUtf8(e.Msg), std::string(c.message) + " at pos 17");
    // Error 0 has no fixed wording. Its message is taken from EvalLastErrorText, which the
    // arithmetic fault has to set before the error is raised.
    if (c.error == 0) {
      EXPECT_EQ(ValUtf8(EvalLastErrorText), c.message);
    }
  }
}

TEST_P(EvalOperators, ShortCircuitLeavesTheRightOperandUnread) {
  // The right operand is a comparison that fails when it is read.
  auto failing = [] {
    // The fault sits one level down, in 1 / 0. The comparison around it makes the operand a
    // boolean like the left one, so the boolean operators apply.
    return ValOp(ValOp(ValConst(1), zqeoDiv, ValConst(0)), zqeoLarger, ValConst(1));
  };
  // In these three the left operand settles the result: TRUE for "|" and for "+", which is "or" on
  // booleans, and FALSE for "&". Evaluating the right side anyway would raise error 0.
  EXPECT_TRUE(ValOp(ValConst(true), zqeoOr, failing())->BoolValue());
  EXPECT_TRUE(ValOp(ValConst(true), zqeoAdd, failing())->BoolValue());
  EXPECT_FALSE(ValOp(ValConst(false), zqeoAnd, failing())->BoolValue());
  // The counterpart: FALSE | x and TRUE xor x depend on x, so the right side must be read and its
  // fault must come through. This also shows that the operand used above really fails.
  EXPECT_EQ(ValExpectEvalError([&] { ValOp(ValConst(false), zqeoOr, failing())->BoolValue(); })
                .ErrorID,
            0);
  EXPECT_EQ(ValExpectEvalError([&] { ValOp(ValConst(true), zqeoXor, failing())->BoolValue(); })
                .ErrorID,
            0);
}

TEST_P(EvalOperators, MissingOperandsAndLockedTargets) {
  // An operation without right operand reads its left operand's type but
  // runs nothing; Modify itself refuses a missing operand with error 4.
  auto left = ValConst(1);
  const TZqEvalException missing =
      ValExpectEvalError([&] { left->Modify(nullptr, left.get(), zqeoAdd); });
  EXPECT_EQ(missing.ErrorID, 4);
  EXPECT_EQ(std::string(missing.what()), "Missing arguments");
  // Assigning to a constant fails with error 1.
  auto assign = ValOp(ValConst(1), zqeoAssign, ValConst(2));
  // Building the assignment to a constant is allowed; the refusal comes when the node is read and
  // tries to write its target.
  const TZqEvalException locked = ValExpectEvalError([&] { assign->IntValue(); });
  EXPECT_EQ(locked.ErrorID, 1);
  EXPECT_EQ(std::string(locked.what()), "Assignment not possible");
}

TEST_P(EvalOperators, NaNAndInfinityReadAsIntegerGiveZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 3e9 and -3e9 lie outside the 32-bit range of -2147483648 to 2147483647. Like NaN and the
  // infinities they read as 0; they neither wrap nor stop at the nearest limit. The remainder uses
  // the same conversion, hence 0 % 7 = 0.
  for (double value : {nan, inf, -inf, 3e9, -3e9}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(ValConst(value)->IntValue(), 0);
    auto mod = ValOp(ValConst(value), zqeoMod, ValConst(7));
    EXPECT_EQ(mod->IntValue(), 0);
  }
  // This value is above the largest integer but rounds down to it, so it still reads as 2147483647
  // and not as 0.
  EXPECT_EQ(ValConst(2147483647.4)->IntValue(), 2147483647);
  EXPECT_EQ(ValConst(-2147483648.0)->IntValue(), -2147483647 - 1);
  // inf - inf has no value.
  auto invalid = ValOp(ValConst(inf), zqeoSub, ValConst(inf));
  const TZqEvalException e = ValExpectEvalError([&] { invalid->FloatValue(); });
  EXPECT_EQ(e.ErrorID, 0);
  EXPECT_EQ(std::string(e.what()), "Invalid floating point operation");
}

// A TEST_P runs only through an instantiation. This one runs each test of the suite twice, under
// the names ending in Point and Comma.
INSTANTIATE_TEST_SUITE_P(BothSeparators, EvalOperators, ::testing::Values(u'.', u','),
                         ValLocaleName);

// ---------------------------------------------------------------------------
// Conversions

class EvalConversions : public EvalLocale {};

TEST_P(EvalConversions, StoredValuesReadInEveryType) {
  auto f = ValConst(2.5);
  EXPECT_EQ(ValUtf8(f->StringValue()), ValUtf8(Num(u"2.5")));
  EXPECT_EQ(f->IntValue(), 2);  // half to even
  EXPECT_TRUE(f->BoolValue());
  // Together with 2.5 this pins the rounding rule: 2.5 goes down to 2 and 3.5 up to 4, to the even
  // neighbour each time. Rounding half up would give 3 for the first.
  EXPECT_EQ(ValConst(3.5)->IntValue(), 4);
  EXPECT_EQ(ValConst(-2.5)->IntValue(), -2);
  EXPECT_FALSE(ValConst(0.0)->BoolValue());
  EXPECT_EQ(ValUtf8(ValConst(1e20)->StringValue()), "1E20");

  auto s = ValConst(u"12");
  EXPECT_EQ(s->IntValue(), 12);
  EXPECT_DOUBLE_EQ(s->FloatValue(), 12.0);
  // The text returned by Num is a temporary that lives until the end of the statement, so the
  // pointer stays valid while the node is built and read.
  EXPECT_DOUBLE_EQ(ValConst(Num(u"2.5").c_str())->FloatValue(), 2.5);
  // A text that is no number raises EConvertError and not an evaluator error, because text to
  // number is a permitted conversion that failed on its content. The text "2.5" is refused as an
  // integer; it is not rounded the way the float 2.5 is.
  EXPECT_THROW(ValConst(u"abc")->FloatValue(), EConvertError);
  EXPECT_THROW(ValConst(u"abc")->IntValue(), EConvertError);
  EXPECT_THROW(ValConst(Num(u"2.5").c_str())->IntValue(), EConvertError);

  auto i = ValConst(0);
  EXPECT_EQ(ValUtf8(i->StringValue()), "0");
  EXPECT_FALSE(i->BoolValue());
  EXPECT_DOUBLE_EQ(ValConst(-3)->FloatValue(), -3.0);

  auto b = ValConst(true);
  EXPECT_DOUBLE_EQ(b->FloatValue(), 1.0);
  EXPECT_EQ(b->IntValue(), 1);
  EXPECT_EQ(ValUtf8(b->StringValue()), "TRUE");
  EXPECT_EQ(ValUtf8(ValConst(false)->StringValue()), "FALSE");

  // The whole part of a date counts days and the fraction is the time of day: .5 is 12:00. As an
  // integer 45000.5 rounds to the even 45000. The text leaves the time out when the fraction is
  // zero.
  auto d = ValDate(45000.5);
  EXPECT_DOUBLE_EQ(d->DateValue(), 45000.5);
  EXPECT_DOUBLE_EQ(d->FloatValue(), 45000.5);
  EXPECT_EQ(d->IntValue(), 45000);
  EXPECT_EQ(ValUtf8(d->StringValue()), "15.03.2023 12:00");
  EXPECT_EQ(ValUtf8(ValDate(45000)->StringValue()), "15.03.2023");
}

TEST_P(EvalConversions, ImpossibleReadsFailWithError2) {
  // These conversions are refused by type, whatever the value. Even the text "TRUE" does not read
  // as a boolean, although UpdateAllValues recognises it. A date reads as a float, but a float
  // does not read as a date.
  const std::vector<std::pair<const char*, std::function<void()>>> reads = {
      {"text as boolean", [] { ValConst(u"TRUE")->BoolValue(); }},
      {"date as boolean", [] { ValDate(1)->BoolValue(); }},
      {"float as date", [] { ValConst(1.0)->DateValue(); }},
      {"integer as date", [] { ValConst(1)->DateValue(); }},
      {"text as date", [] { ValConst(u"1")->DateValue(); }},
      {"boolean as date", [] { ValConst(true)->DateValue(); }},
  };
  for (const auto& [name, read] : reads) {
    SCOPED_TRACE(name);
    const TZqEvalException e = ValExpectEvalError(read);
    EXPECT_EQ(e.ErrorID, 2);
    EXPECT_EQ(std::string(e.what()), "Conversion not possible");
  }
}

TEST_P(EvalConversions, NegativeNodesNegateWhatTheyRead) {
  auto f = ValConst(2.5);
  f->FNegative = true;
  EXPECT_DOUBLE_EQ(f->FloatValue(), -2.5);
  EXPECT_EQ(f->IntValue(), -2);
  // For a boolean read the sign acts as "not": 2.5 counts as TRUE, so the negative node answers
  // FALSE.
  EXPECT_FALSE(f->BoolValue());
  EXPECT_EQ(ValUtf8(f->StringValue()), ValUtf8(u"-" + Num(u"2.5")));
  auto minInt = ValConst(int32_t{-2147483647 - 1});
  minInt->FNegative = true;
  // The positive counterpart 2147483648 does not fit in 32 bits, so the negation yields the same
  // number again.
  EXPECT_EQ(minInt->IntValue(), -2147483647 - 1);  // wraps
  auto t = ValConst(u"ab");
  t->FNegative = true;
  // The sign of a text is a "-" put in front of it, whether or not the text is a number.
  EXPECT_EQ(ValUtf8(t->StringValue()), "-ab");
  auto d = ValDate(3.25);
  d->FNegative = true;
  EXPECT_DOUBLE_EQ(d->DateValue(), 3.25);  // a date stays as it is
  EXPECT_DOUBLE_EQ(d->FloatValue(), -3.25);
  // 2 * -3: the sign belongs to the right operand.
  auto three = ValConst(3);
  three->FNegative = true;
  EXPECT_DOUBLE_EQ(ValOp(ValConst(2), zqeoMul, std::move(three))->FloatValue(), -6.0);
}

TEST_P(EvalConversions, UpdateAllValuesFillsTheOtherRepresentations) {
  TZqEvalVar v(nullptr);
  // The test writes the type and the raw field directly, past the setters, so that UpdateAllValues
  // alone does the conversion. FLastType names the field that is the source; the others are
  // derived from it.
  v.FLastType = zqevString;
  v.FStringValue = Num(u"2.5");
  v.UpdateAllValues();
  // The text's float is the text read as a float, whatever its integer.
  EXPECT_EQ(v.FIntValue, 0);
  EXPECT_DOUBLE_EQ(v.FFloatValue, 2.5);
  EXPECT_FALSE(v.FBoolValue);

  v.FStringValue = u"true";
  v.UpdateAllValues();
  // The case of the text does not matter: "true" sets the boolean here. Its float becomes 0, since
  // the text is no number.
  EXPECT_TRUE(v.FBoolValue);
  EXPECT_DOUBLE_EQ(v.FFloatValue, 0.0);

  v.FStringValue = u"42";
  v.UpdateAllValues();
  EXPECT_EQ(v.FIntValue, 42);
  EXPECT_DOUBLE_EQ(v.FFloatValue, 42.0);

  v.FLastType = zqevFloat;
  v.FFloatValue = 2.5;
  v.UpdateAllValues();
  EXPECT_EQ(v.FIntValue, 2);
  EXPECT_EQ(ValUtf8(v.FStringValue), ValUtf8(Num(u"2.5")));
  EXPECT_TRUE(v.FBoolValue);
  // The integer field has a narrower limit than IntValue: 2147483647.0 already gives 0 here, while
  // IntValue reads 2147483647.4 as 2147483647.
  v.FFloatValue = 2147483647.0;
  v.UpdateAllValues();
  EXPECT_EQ(v.FIntValue, 0);
  v.FFloatValue = std::numeric_limits<double>::quiet_NaN();
  v.UpdateAllValues();
  EXPECT_EQ(v.FIntValue, 0);

  v.FLastType = zqevInteger;
  v.FIntValue = -4;
  v.UpdateAllValues();
  EXPECT_DOUBLE_EQ(v.FFloatValue, -4.0);
  EXPECT_EQ(ValUtf8(v.FStringValue), "-4");
  // Any number other than zero counts as TRUE, negative ones included.
  EXPECT_TRUE(v.FBoolValue);

  v.FLastType = zqevBool;
  v.FBoolValue = false;
  v.UpdateAllValues();
  EXPECT_EQ(v.FIntValue, 0);
  EXPECT_EQ(ValUtf8(v.FStringValue), "FALSE");
}

TEST_P(EvalConversions, WritingLastTypeConvertsTheStoredValue) {
  TZqEvalVar v(nullptr);
  v.SetStringValue(u"17");
  v.SetLastType(zqevInteger);
  EXPECT_EQ(v.IntValue(), 17);
  EXPECT_EQ(v.LastType(), zqevInteger);
  // A locked node only changes its type.
  TZqEvalVar locked(nullptr);
  locked.SetStringValue(u"17");
  locked.FLocked = true;
  // Nothing converts the text "17" on a locked node, so the read below answers the integer field
  // as it was: 0.
  locked.SetLastType(zqevInteger);
  EXPECT_EQ(locked.IntValue(), 0);
}

TEST_P(EvalConversions, NumberTextsFollowTheSeparator) {
  const TZqEvalFormatSettings settings = ValSettings(GetParam());
  EXPECT_EQ(ValUtf8(EvalFloatToStr(-0.25, settings)), ValUtf8(Num(u"-0.25")));
  double value = 0;
  // Blanks around the number and an exponent are accepted: 1.5e2 is 150.
  EXPECT_TRUE(EvalTryStrToFloat(Num(u" 1.5e2 "), settings, value));
  EXPECT_DOUBLE_EQ(value, 150.0);
  // The other character is the thousand separator of these settings. It is not skipped as a
  // grouping mark either; the text is refused, by the return value in one function and by
  // EConvertError in the other.
  const char16_t* other = GetParam() == u'.' ? u"1,5" : u"1.5";
  EXPECT_FALSE(EvalTryStrToFloat(other, settings, value));
  EXPECT_THROW(EvalStrToFloat(other, settings), EConvertError);
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, EvalConversions, ::testing::Values(u'.', u','),
                         ValLocaleName);

TEST_F(EvalValues, AnEngineUsesItsOwnFormatSettings) {
  // The fixture has set "." for the whole process, so the "," in the first result can only come
  // from the engine. The engine is declared before the node that points to it and is therefore
  // destroyed after it.
  TZqCustomEvalEngine engine(nullptr);
  engine.SetFormatSettings(ValSettings(u','));
  TZqEvalVar node(nullptr);
  node.FEngine = &engine;
  node.SetFloatValue(1.25);
  EXPECT_EQ(ValUtf8(node.StringValue()), "1,25");
  // The float is kept and its text is made with the settings in force at the read, so a change
  // shows in the next read without writing the value again.
  engine.SetFormatSettings(ValSettings(u'.'));
  EXPECT_EQ(ValUtf8(node.StringValue()), "1.25");
}

// The locale of the environment, for one call.
template <typename F>
auto ValWithLocale(const char* name, F&& call) {
  // The text is copied at once, since setenv may invalidate what getenv returned. The pointer is
  // used later only to tell a variable that was unset, which must be removed again, from one that
  // was set to an empty text.
  const char* saved = std::getenv("LC_ALL");
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("LC_ALL", name, 1);
  auto result = call();
  if (saved != nullptr) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  return result;
}

TEST_F(EvalValues, SystemSettingsComeFromTheUsersLocale) {
  const TZqEvalFormatSettings german =
      ValWithLocale("de_DE.UTF-8", [] { return EvalSystemFormatSettings(); });
  EXPECT_EQ(german.DecimalSeparator, u',');
  EXPECT_EQ(german.ThousandSeparator, u'.');
  EXPECT_EQ(ValUtf8(german.CurrencyString), "\u20AC");
  EXPECT_EQ(german.CurrencyFormat, 3);  // "1 €"
  EXPECT_EQ(german.NegCurrFormat, 8);   // "-1 €"
  EXPECT_EQ(german.CurrencyDecimals, 2);
  EXPECT_EQ(ValUtf8(german.DateTimeFormats.ShortDateFormat), "dd.MM.yyyy");
  const TZqEvalFormatSettings plain = ValWithLocale("C", [] { return EvalSystemFormatSettings(); });
  EXPECT_EQ(plain.DecimalSeparator, u'.');
  // The C locale defines no thousand separator of its own; the settings still hold "," for it.
  EXPECT_EQ(plain.ThousandSeparator, u',');
}

TEST_F(EvalValues, BaseClassReadsAndWritesNothing) {
  TZqEvalType node(nullptr);
  // The plain base node refuses each of these reads with error 2 and each write with error 1;
  // storing values is left to the derived nodes. Value answers the node itself, and only the type
  // can be set.
  EXPECT_EQ(ValExpectEvalError([&] { node.FloatValue(); }).ErrorID, 2);
  EXPECT_EQ(ValExpectEvalError([&] { node.StringValue(); }).ErrorID, 2);
  EXPECT_EQ(ValExpectEvalError([&] { node.DateValue(); }).ErrorID, 2);
  EXPECT_EQ(ValExpectEvalError([&] { node.SetIntValue(1); }).ErrorID, 1);
  EXPECT_EQ(ValExpectEvalError([&] { node.SetStringValue(u"a"); }).ErrorID, 1);
  EXPECT_EQ(node.Value(), &node);
  node.SetLastType(zqevFloat);
  EXPECT_EQ(node.LastType(), zqevFloat);
}

// ---------------------------------------------------------------------------
// Variables

// A main program with its work variables, under an engine.
struct ValProgram {
  TZqCustomEvalEngine engine{nullptr};
  std::unique_ptr<TZqEvalFunction> main;

  ValProgram() {
    main = std::make_unique<TZqEvalFunction>(nullptr);
    main->FEngine = &engine;
    // With this name, a program that assigns to `result` answers that value in place of the value
    // of its last statement.
    main->FName = u"RESULT";
    main->FIsMainProgram = true;
    // The list must exist before an assignment is read, because the assignment enters its local
    // variable here.
    main->FLocalWorkVariables = std::make_unique<TStringList>();
    main->FLocalLoopStack = std::make_unique<TList<bool>>();
  }

  // Makes a node that refers to a variable by name, not the variable itself. Each call gives a new
  // node; they meet in the same variable through the main program passed as parent or through the
  // engine's globals. Names are matched without regard to case.
  std::unique_ptr<TZqEvalVar> Var(const char16_t* name, int32_t pos = 0) {
    auto node = std::make_unique<TZqEvalVar>(main.get());
    node->FEngine = &engine;
    node->FName = name;
    node->FPosInSource = pos;
    return node;
  }

  // Keeps a node alive with the program, as the tree keeps its nodes: an
  // assigning node is the work variable until it goes.
  template <typename N>
  N* Keep(std::unique_ptr<N> node) {
    N* result = node.get();
    kept.push_back(std::move(node));
    return result;
  }
  // Declared last so that it is destroyed first: the kept nodes refer to the main program and the
  // engine, which must still exist when those nodes go.
  std::vector<ValueNode> kept;

  TZqEvalVar* AddGlobal(const char16_t* name) {
    auto entry = std::make_unique<TZqEvalVar>(nullptr);
    entry->FEngine = &engine;
    entry->FName = name;
    entry->FIsGlobal = true;
    TZqEvalVar* result = entry.get();
    // The list is searched by upper-case names, while the node keeps the spelling it was given.
    // Ownership leaves the unique_ptr here, so the caller gets a plain pointer that it must not
    // delete.
    engine.FGlobalVariables->AddObject(WideUpperCase(name), entry.release());
    return result;
  }
};

TEST_F(EvalVariables, AnAssignmentDefinesALocalVariable) {
  ValProgram p;
  auto assign = p.Keep(ValOp(p.Var(u"x"), zqeoAssign, ValConst(5)));
  // The read carries out the assignment; until then x is undefined. The node is kept because it
  // serves as the variable that the readers below look up.
  EXPECT_EQ(assign->IntValue(), 5);
  EXPECT_EQ(assign->LastType(), zqevInteger);
  auto reader = p.Var(u"X");
  EXPECT_EQ(reader->IntValue(), 5);
  EXPECT_EQ(reader->LastType(), zqevInteger);
  EXPECT_EQ(p.main->FLocalWorkVariables->IndexOf(u"X"), 0);
  // A later assignment replaces the entry.
  auto again = p.Keep(ValOp(p.Var(u"x"), zqeoAssign, ValConst(u"text")));
  again->StringValue();
  EXPECT_EQ(p.main->FLocalWorkVariables->Count(), 1);
  EXPECT_EQ(ValUtf8(p.Var(u"x")->StringValue()), "text");
}

TEST_F(EvalVariables, CompoundAssignmentsWriteTheVariable) {
  ValProgram p;
  p.Keep(ValOp(p.Var(u"x"), zqeoAssign, ValConst(u"xxyx")))->StringValue();
  // Subtraction finds the first match and cuts it together with the repetitions that follow
  // directly. "xxyx" loses the run "xx" and keeps the x after the y, which gives "yx".
  auto sub = p.Keep(ValOp(p.Var(u"x"), zqeoAssignSub, ValConst(u"x")));
  EXPECT_EQ(ValUtf8(sub->StringValue()), "yx");
  EXPECT_EQ(ValUtf8(p.Var(u"x")->StringValue()), "yx");

  p.Keep(ValOp(p.Var(u"n"), zqeoAssign, ValConst(2147483647)))->IntValue();
  // The compound form wraps like the plain operator, and the wrapped number is also what the
  // variable holds afterwards.
  auto add = p.Keep(ValOp(p.Var(u"n"), zqeoAssignAdd, ValConst(1)));
  EXPECT_EQ(add->IntValue(), -2147483647 - 1);
  EXPECT_EQ(p.Var(u"n")->IntValue(), -2147483647 - 1);

  p.Keep(ValOp(p.Var(u"s"), zqeoAssign, ValConst(u"a")))->StringValue();
  auto join = p.Keep(ValOp(p.Var(u"s"), zqeoAssignAdd, ValConst(u"b")));
  EXPECT_EQ(ValUtf8(join->StringValue()), "ab");
  EXPECT_EQ(ValUtf8(p.Var(u"s")->StringValue()), "ab");
  // A boolean variable has no "+=".
  p.Keep(ValOp(p.Var(u"b"), zqeoAssign, ValConst(true)))->BoolValue();
  auto boolAdd = p.Keep(ValOp(p.Var(u"b"), zqeoAssignAdd, ValConst(true)));
  EXPECT_EQ(ValExpectEvalError([&] { boolAdd->BoolValue(); }).ErrorID, 3);
}

TEST_F(EvalVariables, AnAssignedDateBecomesAFloatInTheVariable) {
  ValProgram p;
  auto assign = p.Keep(ValOp(p.Var(u"d"), zqeoAssign, ValDate(45000.5)));
  // The operation itself still answers as a date; only the variable it writes is a float.
  EXPECT_DOUBLE_EQ(assign->DateValue(), 45000.5);
  EXPECT_EQ(assign->LastType(), zqevDate);
  auto reader = p.Var(u"d");
  EXPECT_EQ(reader->LastType(), zqevFloat);
  EXPECT_DOUBLE_EQ(reader->FloatValue(), 45000.5);
}

TEST_F(EvalVariables, AnUndefinedVariableFailsWithError9NamingIt) {
  ValProgram p;
  // Counted from 0, position 16 is the x in the second line. The line in the error is cut out
  // between the line breaks, "\r\n" before it and "\n" after it, and keeps its leading blanks.
  p.engine.FSource = u"a := 1;\r\n  b := x + 1\nc";
  std::vector<std::string> seen;
  p.engine.OnError = [&](TObject* sender, int32_t pos, int32_t id, const UnicodeString& msg,
                         const UnicodeString& line) {
    EXPECT_EQ(sender, &p.engine);
    seen.push_back(std::to_string(pos) + "|" + std::to_string(id) + "|" + ValUtf8(msg) + "|" +
                   ValUtf8(line));
  };
  auto x = p.Var(u"x", 16);
  const TZqEvalException e = ValExpectEvalError([&] { x->FloatValue(); });
  EXPECT_EQ(e.ErrorID, 9);
  EXPECT_EQ(std::string(e.what()), "Variable 'x' not defined");
  EXPECT_EQ(ValUtf8(e.Msg), "Variable 'x' not defined at pos 16");
  EXPECT_EQ(e.PosInSource, 16);
  EXPECT_EQ(ValUtf8(e.Line), "  b := x + 1");
  EXPECT_EQ(e.pSource, &p.engine.FSource);
  // One failing read reports to the host exactly once, with the same position, number, message and
  // line as the exception.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "16|9|Variable 'x' not defined at pos 16|  b := x + 1");
  // Every typed read fails the same way; reading the text first makes the
  // variable an empty text, which a second read returns.
  EXPECT_EQ(ValExpectEvalError([&] { x->IntValue(); }).ErrorID, 9);
  EXPECT_EQ(ValExpectEvalError([&] { x->BoolValue(); }).ErrorID, 9);
  EXPECT_EQ(ValExpectEvalError([&] { x->DateValue(); }).ErrorID, 9);
  EXPECT_EQ(ValExpectEvalError([&] { x->StringValue(); }).ErrorID, 9);
  EXPECT_EQ(ValUtf8(x->StringValue()), "");
  // Without a name the error is a conversion failure.
  TZqEvalVar unnamed(nullptr);
  EXPECT_EQ(ValExpectEvalError([&] { unnamed.FloatValue(); }).ErrorID, 2);
}

TEST_F(EvalVariables, GlobalsAreReadAndWrittenThroughTheEngine) {
  ValProgram p;
  TZqEvalVar* global = p.AddGlobal(u"Total");
  // The value is set before the handlers are installed, so this preparation is not counted among
  // the reads and writes below.
  global->SetIntValue(10);
  std::vector<TZqEvalType*> reads;
  std::vector<TZqEvalType*> writes;
  p.engine.OnReadVariable = [&](TZqCustomEvalEngine*, TZqEvalType* v) { reads.push_back(v); };
  p.engine.OnWriteVariable = [&](TZqCustomEvalEngine*, TZqEvalType* v) { writes.push_back(v); };
  int internReads = 0;
  p.engine._InternOnReadVariable = [&](TZqCustomEvalEngine*, TZqEvalType*) { ++internReads; };

  EXPECT_EQ(p.Var(u"total")->IntValue(), 10);
  ASSERT_EQ(reads.size(), 1u);
  // The host is given the global's own node and not the node that refers to it by name, so it can
  // inspect or change the variable itself.
  EXPECT_EQ(reads[0], global);
  EXPECT_EQ(internReads, 1);

  auto add = p.Keep(ValOp(p.Var(u"TOTAL"), zqeoAssignAdd, ValConst(2.5)));
  // 10 + 2.5 is a float, so the global changes from integer to float along with its value.
  EXPECT_DOUBLE_EQ(add->FloatValue(), 12.5);
  EXPECT_EQ(global->LastType(), zqevFloat);
  EXPECT_DOUBLE_EQ(global->FloatValue(), 12.5);
  // The number of notifications for "+=" is left open; only the last one is checked.
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(), global);
  // A global is no work variable.
  EXPECT_EQ(p.main->FLocalWorkVariables->Count(), 0);
}

TEST_F(EvalVariables, DeclaringGlobalsCopiesTheAssignedValue) {
  ValProgram p;
  p.engine.FAddGlobalVariables = true;
  // With the flag on, an assignment to an unknown name creates a global in the engine and gives it
  // the value, here the integer 5.
  p.Keep(ValOp(p.Var(u"rate"), zqeoAssign, ValConst(5)))->IntValue();
  int32_t index = -1;
  ASSERT_TRUE(p.engine.FGlobalVariables->Find(u"RATE", index));
  auto* global = static_cast<TZqEvalVar*>(p.engine.FGlobalVariables->Objects(index));
  EXPECT_TRUE(global->FIsGlobal);
  EXPECT_FALSE(global->FLockUpdate);
  EXPECT_EQ(global->LastType(), zqevInteger);
  EXPECT_EQ(global->IntValue(), 5);
  // With the flag off again, the read below has to find the global that already exists.
  p.engine.FAddGlobalVariables = false;
  EXPECT_EQ(p.Var(u"Rate")->IntValue(), 5);
}

TEST_F(EvalVariables, VariablesHoldingNumberTextsNormalizeToNumbers) {
  ValProgram p;
  p.Keep(ValOp(p.Var(u"a"), zqeoAssign, ValConst(u"10")))->StringValue();
  p.Keep(ValOp(p.Var(u"b"), zqeoAssign, ValConst(u"2.5")))->StringValue();
  p.Keep(ValOp(p.Var(u"c"), zqeoAssign, ValConst(u"abc")))->StringValue();
  const std::vector<std::pair<const char16_t*, TZqEvalVarType>> cases = {
      {u"a", zqevInteger}, {u"b", zqevFloat}, {u"c", zqevString}};
  for (const auto& [name, type] : cases) {
    SCOPED_TRACE(ValUtf8(name));
    auto* ref = p.Keep(p.Var(name));
    EXPECT_EQ(ref->LastType(), zqevString);
    // The call goes through the referring node but converts the variable: "10" becomes an integer
    // and "2.5" a float, while "abc" stays a text. The new node created below sees the changed
    // type.
    ref->NormalizeNumber();
    EXPECT_EQ(ref->FLastType, type);
    // The variable itself changed its type.
    EXPECT_EQ(p.Var(name)->LastType(), type);
  }
  EXPECT_EQ(p.Var(u"a")->IntValue(), 10);
  EXPECT_DOUBLE_EQ(p.Var(u"b")->FloatValue(), 2.5);
  // A constant keeps its text.
  auto constant = ValConst(u"10");
  // The node is locked, so even a text that is a number stays a text.
  constant->NormalizeNumber();
  EXPECT_EQ(constant->LastType(), zqevString);
}

// ---------------------------------------------------------------------------
// Function nodes

std::unique_ptr<TZqEvalFunction> ValGroup(std::vector<ValueNode> params) {
  auto group = std::make_unique<TZqEvalFunction>(nullptr);
  for (auto& param : params) group->AddParam(std::move(param));
  return group;
}

TEST_F(EvalFunctions, AGroupHasTheValueOfItsLastParameter) {
  std::vector<ValueNode> params;
  params.push_back(ValConst(1));
  params.push_back(ValOp(ValConst(1), zqeoAdd, ValConst(2)));
  auto group = ValGroup(std::move(params));
  EXPECT_EQ(group->ParamCount(), 2);
  // The type comes from the last parameter, 1 + 2, and is known before any value has been read.
  // ExpectedType is a separate answer and says string for this integer group.
  EXPECT_EQ(group->LastType(), zqevInteger);
  EXPECT_EQ(group->IntValue(), 3);
  EXPECT_DOUBLE_EQ(group->FloatValue(), 3.0);
  EXPECT_EQ(ValUtf8(group->StringValue()), "3");
  EXPECT_EQ(group->ExpectedType(), zqevString);
  // -(1+2)
  group->FNegative = true;
  EXPECT_DOUBLE_EQ(group->FloatValue(), -3.0);
  EXPECT_EQ(group->IntValue(), -3);
  EXPECT_EQ(ValUtf8(group->StringValue()), "-3");
}

TEST_F(EvalFunctions, ParametersOutsideTheListAreThePlaceholder) {
  std::vector<ValueNode> params;
  params.push_back(ValConst(1));
  auto f = ValGroup(std::move(params));
  ASSERT_NE(EvalNoParam, nullptr);
  // Parameters are counted from 1. With one parameter, 0 lies before the list and 2 after it.
  EXPECT_EQ(f->GetParams(0), EvalNoParam);
  EXPECT_EQ(f->GetParams(2), EvalNoParam);
  EXPECT_NE(f->GetParams(1), EvalNoParam);
  EXPECT_EQ(EvalNoParam->LastType(), zqevUndef);
  EXPECT_EQ(ValExpectEvalError([] { EvalNoParam->FloatValue(); }).ErrorID, 2);
  // Reading it as text leaves the shared placeholder untyped.
  EXPECT_EQ(ValExpectEvalError([] { EvalNoParam->StringValue(); }).ErrorID, 2);
  EXPECT_EQ(EvalNoParam->LastType(), zqevUndef);
  EXPECT_EQ(ValExpectEvalError([] { EvalNoParam->SetIntValue(1); }).ErrorID, 1);
}

TEST_F(EvalFunctions, AFunctionIsNoParameterOfItself) {
  auto f = std::make_unique<TZqEvalFunction>(nullptr);
  try {
    // The temporary claims a node that `f` already owns. The refusal must let go of that pointer
    // without deleting it; otherwise `f` would be left with a freed node and delete it again.
    f->AddParam(std::unique_ptr<TZqEvalType>(f.get()));
    FAIL() << "no error";
  } catch (const TZqEvalException&) {
    FAIL() << "wrong error class";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Illegal Recursion");
  }
  EXPECT_EQ(f->ParamCount(), 0);
}

TEST_F(EvalFunctions, WritingTheValueCopiesTypeAndValue) {
  const std::vector<std::pair<std::function<ValueNode()>, TZqEvalVarType>> sources = {
      {V(2.5), zqevFloat}, {V(u"ab"), zqevString}, {V(3), zqevInteger}, {V(true), zqevBool}};
  for (const auto& [make, type] : sources) {
    SCOPED_TRACE(type);
    auto source = make();
    TZqEvalVar target(nullptr);
    target.SetValue(source.get());
    EXPECT_EQ(target.LastType(), type);
    EXPECT_EQ(ValUtf8(target.StringValue()), ValUtf8(source->StringValue()));
  }
  // A date arrives as a float.
  auto date = ValDate(45000.25);
  TZqEvalVar fromDate(nullptr);
  fromDate.SetValue(date.get());
  EXPECT_EQ(fromDate.LastType(), zqevFloat);
  EXPECT_DOUBLE_EQ(fromDate.FloatValue(), 45000.25);
  // An untyped source (a statement list's main program) arrives as its
  // text: here the last statement's value.
  ValProgram p;
  p.main->AddParam(ValOp(ValConst(1), zqeoAdd, ValConst(2)));
  TZqEvalVar result(nullptr);
  result.SetValue(p.main.get());
  EXPECT_EQ(result.LastType(), zqevString);
  EXPECT_EQ(ValUtf8(result.StringValue()), "3");
  // The integer is parsed from the text "3". The boolean read after it fails with error 2, as for
  // any other text.
  EXPECT_EQ(result.IntValue(), 3);
  EXPECT_EQ(ValExpectEvalError([&] { result.BoolValue(); }).ErrorID, 2);
}

TEST_F(EvalFunctions, AnAssignmentRunAsAStatementCopiesTheValue) {
  ValProgram p;
  auto assign = p.Keep(ValOp(p.Var(u"x"), zqeoAssign, ValConst(u"run")));
  // RunNode performs the assignment although no value is asked for, which is how a statement is
  // executed.
  assign->RunNode();
  EXPECT_EQ(ValUtf8(p.Var(u"x")->StringValue()), "run");
  // A statement list runs its statements in order.
  p.main->AddParam(ValOp(p.Var(u"y"), zqeoAssign, ValConst(1)));
  p.main->AddParam(ValOp(p.Var(u"y"), zqeoAssign, ValConst(2)));
  p.main->RunNode();
  // The second assignment wins, and the variable can still be read after the run has ended.
  EXPECT_EQ(p.Var(u"y")->IntValue(), 2);
}

TEST_F(EvalFunctions, TheParentObjectIsTheMainProgramsObject) {
  ValProgram p;
  TObject owner;
  // The object lives on the stack, so the main program only refers to it and must not free it.
  // Other nodes reach it through their parent; a node without parent answers null.
  p.main->FObject = &owner;
  EXPECT_EQ(p.Var(u"x")->ParentObject(), &owner);
  EXPECT_EQ(p.main->ParentObject(), &owner);
  EXPECT_EQ(ValConst(1)->ParentObject(), nullptr);
}

TEST_F(EvalFunctions, TheMainProgramAnswersItsResultVariable) {
  ValProgram p;
  p.main->AddParam(ValOp(p.Var(u"result"), zqeoAssign, ValConst(5)));
  p.main->AddParam(ValConst(7));
  // The assigned result 5 wins over the last statement's 7. The program's type stays undefined
  // even after it has been evaluated.
  EXPECT_EQ(p.main->IntValue(), 5);
  EXPECT_EQ(ValUtf8(p.main->StringValue()), "5");
  EXPECT_EQ(p.main->LastType(), zqevUndef);

  ValProgram q;
  q.main->AddParam(ValOp(q.Var(u"x"), zqeoAssign, ValConst(5)));
  q.main->AddParam(ValConst(7));
  EXPECT_EQ(q.main->IntValue(), 7);
  // Each evaluation starts with no work variables.
  q.main->FParams.erase(q.main->FParams.begin());
  q.main->AddParam(q.Var(u"x"));
  EXPECT_EQ(ValExpectEvalError([&] { q.main->IntValue(); }).ErrorID, 9);
}

TEST_F(EvalFunctions, BuiltInBodiesAndHostsSetTheValue) {
  auto f = std::make_unique<TZqEvalFunction>(nullptr);
  f->FName = u"twice";
  // The body answers by setting a value on the node it is given. It is asked for the type stored
  // in FLastType, so `asType` is float even when the caller reads an integer or a text.
  f->FEvaluate = [](TZqEvalFunction* sender, TZqEvalVarType asType) {
    EXPECT_EQ(asType, zqevFloat);
    sender->SetFloatValue(sender->GetParams(1)->FloatValue() * 2);
  };
  f->FLastType = zqevFloat;
  f->AddParam(ValConst(2.25));
  EXPECT_DOUBLE_EQ(f->FloatValue(), 4.5);
  // 4.5 rounds half to even, hence 4.
  EXPECT_EQ(f->IntValue(), 4);  // every representation is filled
  EXPECT_EQ(ValUtf8(f->StringValue()), "4.5");
  EXPECT_EQ(f->ExpectedType(), zqevString);

  // A data-source command goes to the engine with the upper-cased alias.
  TZqCustomEvalEngine engine(nullptr);
  std::vector<std::string> calls;
  engine.OnDBCommand = [&](TZqCustomEvalEngine*, const UnicodeString& alias,
                           TZqDatabaseCommand command, TZqEvalFunction* node) {
    // The command is written as its enum number, so the "5" expected below depends on the place of
    // zqdField in the enum.
    calls.push_back(ValUtf8(alias) + ":" + std::to_string(command));
    node->SetStringValue(u"Smith");
  };
  TZqEvalFunction field(nullptr);
  field.FEngine = &engine;
  field.FName = u"db.Name";
  field.FDataBaseCommand = zqdField;
  EXPECT_EQ(field.LastType(), zqevString);
  EXPECT_EQ(ValUtf8(field.StringValue()), "Smith");
  // The type and the text read above reach the host twice in all; LastType is not free of calls to
  // it. The alias is the part of "db.Name" before the point.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], "DB:5");
  // Run as a statement, the command gets the whole name.
  engine.OnDBCommand = [&](TZqCustomEvalEngine*, const UnicodeString& alias, TZqDatabaseCommand,
                           TZqEvalFunction*) { calls.push_back(ValUtf8(alias)); };
  field.RunNode();
  EXPECT_EQ(calls.back(), "db.Name");

  TZqEvalFunction next(nullptr);
  next.FEngine = &engine;
  next.FName = u"DB.Next";
  next.FDataBaseCommand = zqdNext;
  // The handler now in place sets no value, so these types follow from the command alone: boolean
  // for zqdNext, integer for zqdRecordCount, none for zqdRefresh.
  EXPECT_EQ(next.LastType(), zqevBool);
  next.FDataBaseCommand = zqdRecordCount;
  EXPECT_EQ(next.LastType(), zqevInteger);
  next.FDataBaseCommand = zqdRefresh;
  EXPECT_EQ(next.LastType(), zqevUndef);
}

// ---------------------------------------------------------------------------
// Errors and limits

TEST_F(EvalErrors, MessagesComeFromTheTableOrTheHost) {
  TZqCustomEvalEngine engine(nullptr);
  engine.FSource = u"first\nsecond line";
  TZqEvalVar node(nullptr);
  node.FEngine = &engine;
  node.FName = u"node";
  // Counted from 0, "first" and its line break take 0 to 5, so position 8 falls in "second line".
  node.FPosInSource = 8;
  const std::vector<std::pair<int32_t, const char*>> table = {
      {1, "Assignment not possible"},
      {3, "Operation not possible with this type"},
      {5, "Unknown function node"},
      {6, "Wrong argumenttypes"},
      {7, "Argument expected"},
      {8, "Operator expected"},
      {10, "Wrong argumentcount for function 'node'"},
      {11, "Division by zero"},
      {12, "Calculation Error"},
      {13, "Misplaced Semicolon"},
      {14, "Syntax Error"},
      {15, ""},
      {16, "Missing ')'"},
      {17, "Too many ')'"},
      {18, "Syntax Error"},
  };
  for (const auto& [id, text] : table) {
    SCOPED_TRACE(id);
    // A position of 0 stands for the node's own, here 8. With no name given, messages that need
    // one use the node's FName, as in "Unknown function node".
    const TZqEvalException e = ValExpectEvalError([&] { node.Error(id, 0); });
    EXPECT_EQ(e.ErrorID, id);
    EXPECT_EQ(std::string(e.what()), text);
    EXPECT_EQ(e.PosInSource, 8);
    EXPECT_EQ(ValUtf8(e.Line), "second line");
  }
  // A given name and position win.
  const TZqEvalException named = ValExpectEvalError([&] { node.Error(5, 3, u"Foo"); });
  EXPECT_EQ(std::string(named.what()), "Unknown function Foo");
  EXPECT_EQ(ValUtf8(named.Line), "first");
  // Error 0 shows the last arithmetic fault.
  EvalLastErrorText = u"Division by zero";
  EXPECT_EQ(std::string(ValExpectEvalError([&] { node.Error(0, 0); }).what()),
            "Division by zero");
  // The host may replace a message; its "%s" still gets the name, and any
  // other '%' stays as it is.
  engine.OnGetErrorMessage = [](TObject*, int32_t id, UnicodeString& text) {
    if (id == 9) text = u"100% unknown: %s";
  };
  const TZqEvalException replaced = ValExpectEvalError([&] { node.Error(9, 0); });
  EXPECT_EQ(std::string(replaced.what()), "100% unknown: node");
  EXPECT_EQ(ValUtf8(replaced.Msg), "100% unknown: node at pos 8");
}

TEST_F(EvalErrors, ErrorsOfNodesWithoutEngineHaveNoSource) {
  TZqEvalVar node(nullptr);
  node.FPosInSource = 4;
  const TZqEvalException e = ValExpectEvalError([&] { node.Error(14, 0); });
  // The source belongs to the engine, so without one there is no line to show. The position comes
  // from the node and still appears in the message.
  EXPECT_EQ(e.pSource, nullptr);
  EXPECT_EQ(ValUtf8(e.Line), "");
  EXPECT_EQ(ValUtf8(e.Msg), "Syntax Error at pos 4");
}

TEST_F(EvalLimits, TooLongTextsFailWithError12) {
  TZqEvalVar node(nullptr);
  // The limit is inclusive: a text of exactly the maximum length passes and one character more
  // fails.
  EXPECT_NO_THROW(EvalCheckTextLength(&node, ZqEvalMaxTextLength));
  const TZqEvalException e =
      ValExpectEvalError([&] { EvalCheckTextLength(&node, ZqEvalMaxTextLength + 1); });
  EXPECT_EQ(e.ErrorID, 12);
  EXPECT_EQ(std::string(e.what()), "Calculation Error");

  // Joining two long texts stops before building the result.
  auto half = [] {
    auto text = std::make_unique<TZqEvalVar>(nullptr);
    // Each text stays within the limit, but together they exceed it for odd and even limits alike:
    // a limit of 10 gives 6 + 6 = 12, one of 11 also gives 6 + 6 = 12.
    text->SetStringValue(UnicodeString(ZqEvalMaxTextLength / 2 + 1, u'a'));
    return text;
  };
  auto join = ValOp(half(), zqeoAdd, half());
  EXPECT_EQ(ValExpectEvalError([&] { join->StringValue(); }).ErrorID, 12);
}

TEST_F(EvalLimits, DeepTreesAreFreedWithoutRecursion) {
  // Far deeper than any stack allows recursion: a left-deep chain of
  // operations and a tower of nested groups.
  ValueNode chain = ValConst(1);
  for (int i = 0; i < 300000; ++i) chain = ValOp(std::move(chain), zqeoAdd, ValConst(1));
  // If each node left it to its unique_ptr to free the left operand, this would nest 300000
  // destructor calls. The groups below check the same for nodes owned through a parameter list.
  chain.reset();
  ValueNode nested = ValConst(1);
  for (int i = 0; i < 300000; ++i) {
    std::vector<ValueNode> params;
    params.push_back(std::move(nested));
    nested = ValGroup(std::move(params));
  }
  nested.reset();
  // There is no value to compare; the test passes when both trees are freed without exhausting the
  // stack.
  SUCCEED();
}

TEST_F(EvalLimits, ATreeOfTheParsersDepthEvaluates) {
  // The parser refuses trees deeper than a thousand levels; a chain of that
  // depth evaluates within the stack, with the sanitizers too.
  ValueNode chain = ValConst(1);
  for (int i = 0; i < 1000; ++i) chain = ValOp(std::move(chain), zqeoAdd, ValConst(1));
  // The starting 1 plus a thousand times 1.
  EXPECT_EQ(chain->IntValue(), 1001);
  ValueNode nested = ValConst(2);
  for (int i = 0; i < 1000; ++i) {
    std::vector<ValueNode> params;
    // Each round adds an operation and a group around it, so this tree nests two nodes per round.
    // Multiplying by 1 keeps the value at 2, as a float.
    params.push_back(ValOp(std::move(nested), zqeoMul, ValConst(1)));
    nested = ValGroup(std::move(params));
  }
  EXPECT_DOUBLE_EQ(nested->FloatValue(), 2.0);
}

}  // namespace
