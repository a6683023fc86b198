// The built-in function table and the functions the evaluator registers:
// conditionals and loops, texts, numbers, globals, dialogs and currency.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/qt/dialogs.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/strutils.h"
#include "source/merge/ZqEval.h"

// Null before ZqEvalFunctionsStartup and after ZqEvalFunctionsShutdown. In between it maps
// upper-cased names to definitions that the table owns.
TStringList* EvalFunctionList = nullptr;
// Both rates are shared by all engines: a formula that calls SetEuroRate or SetVATRate changes
// later results everywhere, until the next call or startup.
double ZqEvalEuroRate = 1.95583;
double ZqEvalVATRate = 16;
// Either hook may be empty: showmessage then just returns its text, and the input functions answer
// with their default text.
TZqEvalShowMessageHook ZqEvalShowMessage;
TZqEvalInputBoxHook ZqEvalInputBox;

namespace {

// The start values are kept apart because formulas can overwrite the variables above, and startup
// has to restore them.
constexpr double kStartEuroRate = 1.95583;
constexpr double kStartVATRate = 16;

const TZqEvalFormatSettings& SettingsOf(const TZqEvalFunction* Sender) {
  return Sender->Engine() != nullptr ? Sender->Engine()->FormatSettings()
                                     : EvalDefaultFormatSettings();
}

// Raises error 0 with a fault text of the run time, as arithmetic does.
[[noreturn]] void ArithmeticFault(TZqEvalFunction* Sender, const char16_t* text) {
  // This function is declared noreturn, so it relies on Error(0, 0) throwing; coming back from it
  // would be undefined behaviour.
  EvalLastErrorText = text;
  Sender->Error(0, 0);
}

void SetFloatResult(TZqEvalFunction* Sender, double value) {
  // NaN raises an error, infinity passes: the sine of infinity faults, while sqr(1e200) stores
  // infinity. Functions that divide therefore test for zero themselves.
  if (std::isnan(value)) ArithmeticFault(Sender, u"Invalid floating point operation");
  Sender->SetFloatValue(value);
}

// Appends a piece to a text that the formula builds, within the text cap.
void AppendCapped(TZqEvalFunction* Sender, UnicodeString& text, std::u16string_view piece) {
  // Checked with the length the text would have, before it grows.
  EvalCheckTextLength(Sender, text.size() + piece.size());
  text += piece;
}

// ---- conditionals and loops

void EvalIf(TZqEvalFunction* Sender, TZqEvalVarType) {
  // The branch that is not chosen is left alone, so an assignment inside it does not happen. If
  // the condition is false and there is no third argument, no value is set.
  if (Sender->GetParams(1)->BoolValue())
    Sender->SetValue(Sender->GetParams(2));
  else if (Sender->ParamCount() >= 3)
    Sender->SetValue(Sender->GetParams(3));
}

void EvalToggle(TZqEvalFunction* Sender, TZqEvalVarType) {
  // The lowest bit decides: 3 and -3 pick the second argument, 4 and 0 the third.
  if ((Sender->GetParams(1)->IntValue() & 1) != 0)
    Sender->SetValue(Sender->GetParams(2));
  else if (Sender->ParamCount() >= 3)
    Sender->SetValue(Sender->GetParams(3));
}

// May return null, when a node that is not the main program has no FGrandParent; both callers test
// for that.
TZqEvalFunction* MainProgramOf(TZqEvalFunction* Sender) {
  return Sender->FIsMainProgram ? Sender : Sender->FGrandParent;
}

// A running loop's stop flag on the main program's loop stack, from the
// loop's start to its end (also when an exception passes).
class TLoopScope {
public:
  explicit TLoopScope(TZqEvalFunction* Sender) {
    TZqEvalFunction* main = MainProgramOf(Sender);
    if (main != nullptr && main->FLocalLoopStack) {
      FStack = main->FLocalLoopStack.get();
      // The stack stores the address of FStop, which is why this object cannot be copied. Nested
      // loops add theirs later, so the last entry belongs to the innermost loop.
      FStack->Add(&FStop);
    }
  }
  // Without the removal the stack would keep the address of a dead local, and a later break would
  // write to it.
  ~TLoopScope() {
    if (FStack != nullptr) FStack->Remove(&FStop);
  }
  TLoopScope(const TLoopScope&) = delete;
  TLoopScope& operator=(const TLoopScope&) = delete;

  bool Stopped() const { return FStop; }

private:
  TList<bool>* FStack = nullptr;
  bool FStop = false;
};

// Runs a loop: the condition is argument `condition`, each pass writes the
// arguments `first` to `last` into the call's value.
void RunLoop(TZqEvalFunction* Sender, int32_t condition, int32_t first, int32_t last) {
  TZqCustomEvalEngine* engine = Sender->Engine();
  TLoopScope loop(Sender);
  for (;;) {
    // Tested before the condition, so that after Abort not even the condition is evaluated again.
    if (engine != nullptr && engine->FBreakBool) break;
    // The condition comes before the stop flag, so a break inside the condition counts at once,
    // and after a break in the body the condition is still evaluated one last time. The flag is
    // not looked at within a pass: arguments that follow the break still run.
    if (!Sender->GetParams(condition)->BoolValue() || loop.Stopped()) break;
    // Handling messages on each pass keeps the application responsive and lets an event handler
    // call Abort during a long loop.
    EvalYield(engine);
    // Each argument overwrites the value before it, so the loop's value is the last argument of
    // the last pass.
    for (int32_t i = first; i <= last; ++i) Sender->SetValue(Sender->GetParams(i));
  }
}

void EvalWhile(TZqEvalFunction* Sender, TZqEvalVarType) {
  // Argument 1 is the condition and everything after it the body. If the condition is false at the
  // start, no value is set.
  RunLoop(Sender, 1, 2, Sender->ParamCount());
}

// Argument 1 runs once, argument 2 is the condition, and argument 3 serves as body and step in
// one. Starting i at 1, with the condition i below 4 and a step that adds 1, makes three passes
// and leaves i at 4.
void EvalFor(TZqEvalFunction* Sender, TZqEvalVarType) {
  Sender->SetValue(Sender->GetParams(1));
  RunLoop(Sender, 2, 3, 3);
}

void EvalBreak(TZqEvalFunction* Sender, TZqEvalVarType) {
  // Without an argument break applies at once; with one it applies if that is true. It marks the
  // innermost loop alone, and outside a loop it does nothing.
  const bool stop = Sender->ParamCount() < 1 || Sender->GetParams(1)->BoolValue();
  TZqEvalFunction* main = MainProgramOf(Sender);
  if (!stop || main == nullptr || !main->FLocalLoopStack || main->FLocalLoopStack->Count() == 0)
    return;
  *main->FLocalLoopStack->Last() = true;
}

void EvalCond(TZqEvalFunction* Sender, TZqEvalVarType) {
  Sender->SetBoolValue(Sender->GetParams(1)->BoolValue());
}

// ---- texts

void EvalCopy(TZqEvalFunction* Sender, TZqEvalVarType) {
  const UnicodeString text = Sender->GetParams(1)->StringValue();
  int64_t start = Sender->GetParams(2)->IntValue();
  const int64_t count = Sender->GetParams(3)->IntValue();
  // A start below 1 becomes 1 without shortening the count: copy("abcdef", 0, 3) gives "abc". A
  // count past the end is cut by substr, so copy("abcdef", 5, 10) gives "ef", and a start past the
  // end gives an empty text.
  if (start < 1) start = 1;
  UnicodeString result;
  if (count > 0 && start <= static_cast<int64_t>(text.size()))
    result = text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
  Sender->SetStringValue(result);
}

void EvalFillStr(TZqEvalFunction* Sender, TZqEvalVarType) {
  UnicodeString text = Sender->GetParams(1)->StringValue();
  const int64_t width = Sender->GetParams(2)->IntValue();
  // A width below the text's length cuts the text, and a negative one empties it. This path only
  // shrinks, so it needs no length check.
  if (width < static_cast<int64_t>(text.size())) {
    text.resize(static_cast<size_t>(std::max<int64_t>(width, 0)));
    Sender->SetStringValue(text);
    return;
  }
  EvalCheckTextLength(Sender, static_cast<size_t>(width));
  UnicodeString fill = Sender->ParamCount() >= 3 ? Sender->GetParams(3)->StringValue() : UnicodeString();
  // An empty filler would never lengthen the text, and the loop below would not end.
  if (fill.empty()) fill = u" ";
  if (fill.size() == 1) {
    text.resize(static_cast<size_t>(width), fill[0]);
  } else {
    // Whole fillers are appended until the width is reached, then the excess is cut: "ab" with
    // width 7 and filler "xyz" grows to "abxyzxyz" and ends as "abxyzxy". The extra filler length
    // in reserve covers that overshoot.
    text.reserve(static_cast<size_t>(width) + fill.size());
    while (text.size() < static_cast<size_t>(width)) text += fill;
    text.resize(static_cast<size_t>(width));
  }
  Sender->SetStringValue(text);
}

void EvalChar(TZqEvalFunction* Sender, TZqEvalVarType) {
  UnicodeString result;
  for (int32_t i = 1; i <= Sender->ParamCount(); ++i) {
    TZqEvalType* param = Sender->GetParams(i);
    // The type decides the meaning: the text "65" is added as it stands, the number 65 adds the
    // character "A".
    if (param->LastType() == zqevString) {
      AppendCapped(Sender, result, param->StringValue());
      continue;
    }
    const int32_t code = param->IntValue();
    // A code outside Unicode names no character.
    if (code < 0 || code > 0x10FFFF) param->Error(2, 0);
    char16_t units[2];
    size_t count = 1;
    if (code < 0x10000) {
      units[0] = static_cast<char16_t>(code);
    } else {
      // Codes from 0x10000 up need two UTF-16 units. For 0x1F600, v is 0xF600; its upper bits 0x3D
      // give 0xD83D and its lower ten bits 0x200 give 0xDE00.
      const int32_t v = code - 0x10000;
      units[0] = static_cast<char16_t>(0xD800 + (v >> 10));
      units[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
      count = 2;
    }
    AppendCapped(Sender, result, std::u16string_view(units, count));
  }
  Sender->SetStringValue(result);
}

void EvalIntToStr(TZqEvalFunction* Sender, TZqEvalVarType) {
  Sender->SetStringValue(IntToStr(Sender->GetParams(1)->IntValue()));
}

void EvalFloatToStr(TZqEvalFunction* Sender, TZqEvalVarType) {
  Sender->SetStringValue(EvalFloatToStr(Sender->GetParams(1)->FloatValue(), SettingsOf(Sender)));
}

void EvalFloatToCurr(TZqEvalFunction* Sender, TZqEvalVarType) {
  const double value = Sender->GetParams(1)->FloatValue();
  // The precision counts all significant digits, not decimals. With the default of 6, 1234.567
  // becomes 1234.57, but 12345.67 is first rounded to 12345.7 and then shown with two decimals as
  // 12345.70.
  const int32_t precision = Sender->ParamCount() >= 2 ? Sender->GetParams(2)->IntValue() : 6;
  const int32_t digits = Sender->ParamCount() >= 3 ? Sender->GetParams(3)->IntValue() : 2;
  Sender->SetStringValue(EvalFloatToCurrency(value, precision, digits, SettingsOf(Sender)));
}

// ---- numbers

void EvalRoundDigits(TZqEvalFunction* Sender, TZqEvalVarType) {
  const double x = Sender->GetParams(1)->FloatValue();
  const int32_t n = Sender->GetParams(2)->IntValue();
  // An n below 1 is treated like 1, so at least one decimal is kept.
  const double factor = n <= 1 ? 10.0 : std::pow(10.0, n);
  const double scaled = x * factor;
  // Past 2^52 a double has no fraction left to round; the value is as exact
  // as the factor asks already.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) {
    SetFloatResult(Sender, x);
    return;
  }
  // Under the default rounding mode a half goes to the even neighbour: with n = 2, 0.125 scales to
  // 12.5 and gives 0.12, while 0.375 scales to 37.5 and gives 0.38.
  SetFloatResult(Sender, std::nearbyint(scaled) / factor);
}

void EvalSin(TZqEvalFunction* Sender, TZqEvalVarType) {
  SetFloatResult(Sender, std::sin(Sender->GetParams(1)->FloatValue()));
}

void EvalCos(TZqEvalFunction* Sender, TZqEvalVarType) {
  SetFloatResult(Sender, std::cos(Sender->GetParams(1)->FloatValue()));
}

void EvalMin(TZqEvalFunction* Sender, TZqEvalVarType) {
  const double a = Sender->GetParams(1)->FloatValue();
  const double b = Sender->GetParams(2)->FloatValue();
  SetFloatResult(Sender, b < a ? b : a);
}

void EvalMax(TZqEvalFunction* Sender, TZqEvalVarType) {
  const double a = Sender->GetParams(1)->FloatValue();
  const double b = Sender->GetParams(2)->FloatValue();
  SetFloatResult(Sender, b > a ? b : a);
}

void EvalAbs(TZqEvalFunction* Sender, TZqEvalVarType) {
  SetFloatResult(Sender, std::fabs(Sender->GetParams(1)->FloatValue()));
}

// The square, not the square root: 3 gives 9.
void EvalSqr(TZqEvalFunction* Sender, TZqEvalVarType) {
  const double x = Sender->GetParams(1)->FloatValue();
  SetFloatResult(Sender, x * x);
}

// ---- currency: every result in whole cents, a half to the even cent

void SetCents(TZqEvalFunction* Sender, double cents) {
  // Expects an amount in cents, which is why the callers multiply by 100 first.
  SetFloatResult(Sender, std::nearbyint(cents) / 100);
}

void EvalSetEuroRate(TZqEvalFunction* Sender, TZqEvalVarType) {
  // A rate of 0 is accepted here and faults later, when Euro has to divide by it. The call sets no
  // value of its own.
  ZqEvalEuroRate = Sender->GetParams(1)->FloatValue();
}

void EvalEuro(TZqEvalFunction* Sender, TZqEvalVarType) {
  const double x = Sender->GetParams(1)->FloatValue();
  // Tested beforehand because floating-point division by zero gives infinity, which SetFloatResult
  // would store. At the start rate Euro(100) is 51.129..., thus 5113 cents and 51.13.
  if (ZqEvalEuroRate == 0) ArithmeticFault(Sender, u"Floating point division by zero");
  SetCents(Sender, x / ZqEvalEuroRate * 100);
}

void EvalUnEuro(TZqEvalFunction* Sender, TZqEvalVarType) {
  SetCents(Sender, Sender->GetParams(1)->FloatValue() * ZqEvalEuroRate * 100);
}

void EvalSetVATRate(TZqEvalFunction* Sender, TZqEvalVarType) {
  ZqEvalVATRate = Sender->GetParams(1)->FloatValue();
}

void EvalBrutto(TZqEvalFunction* Sender, TZqEvalVarType) {
  // Multiplying by 100 plus the percentage gives cents directly: at a rate of 16, 50 * 116 = 5800
  // cents, that is 58.00.
  SetCents(Sender, Sender->GetParams(1)->FloatValue() * (100 + ZqEvalVATRate));
}

void EvalNetto(TZqEvalFunction* Sender, TZqEvalVarType) {
  const double x = Sender->GetParams(1)->FloatValue();
  // A rate of -100 makes the divisor zero.
  if (100 + ZqEvalVATRate == 0) ArithmeticFault(Sender, u"Floating point division by zero");
  // The first 100 completes the percentage, the second turns the amount into cents: 58 / 116 * 100
  // * 100 = 5000 cents, that is 50.00.
  SetCents(Sender, x / (100 + ZqEvalVATRate) * 100 * 100);
}

// ---- globals

void EvalNewGlobals(TZqEvalFunction* Sender, TZqEvalVarType) {
  TZqCustomEvalEngine* engine = Sender->Engine();
  UnicodeString list;
  if (engine != nullptr) {
    for (int32_t i = 1; i <= Sender->ParamCount(); ++i) {
      const UnicodeString name = Sender->GetParams(i)->StringValue();
      // Empty names are skipped and leave no stray comma in the returned list.
      if (name.empty()) continue;
      if (!list.empty()) AppendCapped(Sender, list, u",");
      AppendCapped(Sender, list, name);
      const UnicodeString key = WideUpperCase(name);
      int32_t index = -1;
      // An existing global keeps its value, so the call can be repeated. Its name is in the
      // returned list all the same, spelled as the formula gave it.
      if (engine->FGlobalVariables->Find(key, index)) continue;
      auto variable = std::make_unique<TZqEvalVar>(nullptr);
      // The variable has no parent node, so its engine is set by hand.
      variable->FEngine = engine;
      variable->FName = key;
      variable->FIsGlobal = true;
      // Released after the list has taken the pointer: if AddObject throws, the variable is still
      // freed. The global then lives until the next Init.
      engine->FGlobalVariables->AddObject(key, variable.get());
      variable.release();  // owned by the engine's global list
    }
  }
  Sender->SetStringValue(list);
}

// ---- dialogs

void EvalShowMessage(TZqEvalFunction* Sender, TZqEvalVarType) {
  UnicodeString text;
  for (int32_t i = 1; i <= Sender->ParamCount(); ++i)
    AppendCapped(Sender, text, Sender->GetParams(i)->StringValue());
  // The joined text is also the value of the call, whether or not a dialog was shown.
  if (ZqEvalShowMessage) ZqEvalShowMessage(text);
  Sender->SetStringValue(text);
}

UnicodeString Ask(const UnicodeString& caption, const UnicodeString& prompt,
                  const UnicodeString& defaultText) {
  return ZqEvalInputBox ? ZqEvalInputBox(caption, prompt, defaultText) : defaultText;
}

// The formula gives the prompt first and the caption second, while Ask and the hook take the
// caption first.
void EvalInput(TZqEvalFunction* Sender, TZqEvalVarType) {
  const UnicodeString prompt = Sender->GetParams(1)->StringValue();
  const UnicodeString caption =
      Sender->ParamCount() >= 2 ? Sender->GetParams(2)->StringValue() : UnicodeString();
  const UnicodeString defaultText =
      Sender->ParamCount() >= 3 ? Sender->GetParams(3)->StringValue() : UnicodeString();
  Sender->SetStringValue(Ask(caption, prompt, defaultText));
}

void EvalRememberBox(TZqEvalFunction* Sender, TZqEvalVarType) {
  const UnicodeString key = Sender->GetParams(1)->StringValue();
  if (key.empty()) Sender->Error(14, 0);
  TZqCustomEvalEngine* engine = Sender->Engine();
  int32_t index = -1;
  // A key that was answered before returns that answer without a dialog, and without evaluating
  // the prompt or the default again.
  if (engine != nullptr && engine->FRememberListNames->Find(key, index)) {
    Sender->SetStringValue(static_cast<TRemberString*>(engine->FRememberListNames->Objects(index))->value);
    return;
  }
  const UnicodeString prompt = Sender->GetParams(2)->StringValue();
  UnicodeString caption;
  UnicodeString defaultText;
  // The third argument changes its meaning with the count: with three it is the default text, with
  // four it is the caption and the default comes fourth.
  if (Sender->ParamCount() >= 4) {
    caption = Sender->GetParams(3)->StringValue();
    defaultText = Sender->GetParams(4)->StringValue();
  } else {
    defaultText = Sender->GetParams(3)->StringValue();
  }
  const UnicodeString answer = Ask(caption, prompt, defaultText);
  // Without an engine there is nowhere to keep the answer, so the question is asked on each call.
  // Kept answers last until Init clears the list.
  if (engine != nullptr) {
    auto remembered = std::make_unique<TRemberString>();
    remembered->value = answer;
    engine->FRememberListNames->AddObject(key, remembered.get());
    remembered.release();  // owned by the engine's remember list
  }
  Sender->SetStringValue(answer);
}

// ---- the table

using TTypes = TZqPossibleEvalVarTypes;
const TTypes kAnyType{zqevFloat, zqevString, zqevInteger, zqevBool, zqevDate};
const TTypes kNumber{zqevFloat, zqevInteger};

// The two numbers are the least and greatest argument count. The bodies read arguments up to the
// least count without a check and test ParamCount for the rest, so lowering a minimum means
// changing the body as well. SetGlobal, Brut and Net are second names for the same bodies.
void RegisterBuiltIns() {
  const TTypes text{zqevString};
  const TTypes real{zqevFloat};
  RegisterEvalFunction(u"if", 2, 3, {}, kAnyType, &EvalIf);
  RegisterEvalFunction(u"toggle", 2, 3, {}, kAnyType, &EvalToggle);
  RegisterEvalFunction(u"while", 2, 255, {}, kAnyType, &EvalWhile);
  RegisterEvalFunction(u"for", 3, 3, {}, kAnyType, &EvalFor);
  RegisterEvalFunction(u"break", 0, 1, {}, {}, &EvalBreak);
  RegisterEvalFunction(u"cond", 1, 1, {}, TTypes{zqevBool}, &EvalCond);
  RegisterEvalFunction(u"copy", 3, 3, {}, text, &EvalCopy);
  RegisterEvalFunction(u"fillstr", 2, 3, {}, text, &EvalFillStr);
  RegisterEvalFunction(u"char", 1, 255, {}, text, &EvalChar);
  RegisterEvalFunction(u"IntToStr", 1, 1, {}, text, &EvalIntToStr);
  RegisterEvalFunction(u"FloatToStr", 1, 1, {}, text, &EvalFloatToStr);
  RegisterEvalFunction(u"FloatToCurr", 1, 3, {}, text, &EvalFloatToCurr);
  RegisterEvalFunction(u"RoundDigits", 2, 2, {}, real, &EvalRoundDigits);
  RegisterEvalFunction(u"NewGlobals", 1, 255, {}, text, &EvalNewGlobals);
  RegisterEvalFunction(u"SetGlobal", 1, 255, {}, text, &EvalNewGlobals);
  RegisterEvalFunction(u"showmessage", 0, 255, {}, text, &EvalShowMessage);
  RegisterEvalFunction(u"input", 1, 3, {}, text, &EvalInput);
  RegisterEvalFunction(u"RememberBox", 3, 4, {}, text, &EvalRememberBox);
  RegisterEvalFunction(u"sin", 1, 1, {}, real, &EvalSin);
  RegisterEvalFunction(u"cos", 1, 1, {}, real, &EvalCos);
  RegisterEvalFunction(u"min", 2, 2, {}, kNumber, &EvalMin);
  RegisterEvalFunction(u"max", 2, 2, {}, kNumber, &EvalMax);
  RegisterEvalFunction(u"abs", 1, 1, {}, kNumber, &EvalAbs);
  RegisterEvalFunction(u"sqr", 1, 1, {}, kNumber, &EvalSqr);
  RegisterEvalFunction(u"SetEuroRate", 1, 1, {}, real, &EvalSetEuroRate);
  RegisterEvalFunction(u"Euro", 1, 1, {}, real, &EvalEuro);
  RegisterEvalFunction(u"UnEuro", 1, 1, {}, real, &EvalUnEuro);
  RegisterEvalFunction(u"SetVATRate", 1, 1, {}, real, &EvalSetVATRate);
  RegisterEvalFunction(u"Brutto", 1, 1, {}, real, &EvalBrutto);
  RegisterEvalFunction(u"Netto", 1, 1, {}, real, &EvalNetto);
  RegisterEvalFunction(u"Brut", 1, 1, {}, real, &EvalBrutto);
  RegisterEvalFunction(u"Net", 1, 1, {}, real, &EvalNetto);
}

// Inserts the thousands separator into a text of digits.
UnicodeString GroupDigits(std::u16string_view digits, char16_t separator) {
  // A separator of 0 turns grouping off.
  if (separator == 0) return UnicodeString(digits);
  UnicodeString out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in wherever the digits still to come are a multiple of three: "1234567"
    // gets one before the 2 and one before the 5, giving 1,234,567. The text must hold digits
    // alone, since a sign would be counted like one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

}  // namespace

// The first handler that is set does the whole job; the application's own message loop runs when
// there is none or no engine.
void EvalYield(TZqCustomEvalEngine* engine) {
  if (engine != nullptr && engine->OnProcessMessages)
    engine->OnProcessMessages(engine);
  else if (engine != nullptr && engine->FInternOnYield)
    engine->FInternOnYield(engine);
  else
    Application().ProcessMessages();
}

UnicodeString EvalFloatToCurrency(double value, int32_t precision, int32_t digits,
                                  const TZqEvalFormatSettings& settings) {
  precision = std::clamp(precision, 1, 15);
  digits = std::clamp(digits, 0, 18);
  // Infinity and NaN are returned without currency text or grouping.
  if (!std::isfinite(value)) return FloatToStrF(value, ffGeneral, 15, 0);
  // The amount rounded to the precision, with `digits` decimals; an amount
  // too large for the precision keeps the general form.
  const UnicodeString fixed = FloatToStrF(std::fabs(value), ffFixed, precision, digits);
  const size_t exponent = fixed.find(u'E');
  // The sign is judged after rounding: -0.001 with two decimals becomes "0.00", has no digit above
  // zero and is shown as a positive amount.
  const bool negative = value < 0 && fixed.find_first_of(u"123456789") != UnicodeString::npos;
  UnicodeString amount;
  if (exponent != UnicodeString::npos) {
    // In exponent form the digits are not grouped, and just the decimal point is adapted to the
    // settings.
    amount = fixed;
    const size_t point = amount.find(u'.');
    if (point != UnicodeString::npos) amount[point] = settings.DecimalSeparator;
  } else {
    const size_t point = fixed.find(u'.');
    // With no decimals there is no point, find returns npos, and min takes the whole text as the
    // integer part.
    amount = GroupDigits(std::u16string_view(fixed).substr(0, std::min(point, fixed.size())),
                         settings.ThousandSeparator);
    if (point != UnicodeString::npos) {
      amount += settings.DecimalSeparator;
      amount += fixed.substr(point + 1);
    }
  }
  const UnicodeString& c = settings.CurrencyString;
  if (!negative) {
    // Values outside 1 to 3 put the currency text directly before the amount.
    switch (settings.CurrencyFormat) {
      case 1: return amount + c;
      case 2: return c + u" " + amount;
      case 3: return amount + u" " + c;
      default: return c + amount;
    }
  }
  // The amount was built from the absolute value, so the sign or brackets are added here. For -5
  // with "$" and no decimals, format 1 gives "-$5", format 8 "-5 $", and 0 or an unknown value
  // "($5)".
  switch (settings.NegCurrFormat) {
    case 1: return u"-" + c + amount;
    case 2: return c + u"-" + amount;
    case 3: return c + amount + u"-";
    case 4: return u"(" + amount + c + u")";
    case 5: return u"-" + amount + c;
    case 6: return amount + u"-" + c;
    case 7: return amount + c + u"-";
    case 8: return u"-" + amount + u" " + c;
    case 9: return u"-" + c + u" " + amount;
    case 10: return amount + u" " + c + u"-";
    case 11: return c + u" " + amount + u"-";
    case 12: return c + u" -" + amount;
    case 13: return amount + u"- " + c;
    case 14: return u"(" + c + u" " + amount + u")";
    case 15: return u"(" + amount + u" " + c + u")";
    default: return u"(" + c + amount + u")";
  }
}

// Needs the table, so ZqEvalFunctionsStartup must have run. Registering a name again, in whatever
// case, deletes the old definition and puts the new one in its place, which lets a caller replace
// a built-in function.
void RegisterEvalFunction(const UnicodeString& name, int32_t MinParCount, int32_t MaxParCount,
                          TZqFunctOptions options, TZqPossibleEvalVarTypes typ,
                          TZqEvalFunctEvaluate body) {
  auto def = std::make_unique<TZqFunctionDef>();
  def->MinParCount = MinParCount;
  def->MaxParCount = MaxParCount;
  def->FktPtr = body;
  def->typ = typ;
  def->options = options;
  const UnicodeString key = UpperCase(name);
  int32_t index = -1;
  if (EvalFunctionList->Find(key, index)) {
    delete EvalFunctionList->Objects(index);
    EvalFunctionList->SetObjects(index, def.release());
  } else {
    // Ownership is given up after the insertion, so a throwing AddObject does not leak the
    // definition.
    EvalFunctionList->AddObject(key, def.get());
    def.release();  // owned by the table
  }
}

// Leaves an empty table that can be filled again, and does nothing when there is no table.
void ClearEvalFunctions() {
  if (EvalFunctionList == nullptr) return;
  for (int32_t i = 0; i < EvalFunctionList->Count(); ++i) delete EvalFunctionList->Objects(i);
  EvalFunctionList->Clear();
}

// Has to be paired with ZqEvalFunctionsShutdown: a second startup in a row would lose the first
// table without freeing it.
void ZqEvalFunctionsStartup() {
  EvalFunctionList = new TStringList();
  // Sorting is set before the first registration because RegisterEvalFunction calls Find.
  EvalFunctionList->SetSorted(true);
  EvalFunctionList->SetCaseSensitive(false);
  RegisterBuiltIns();
  ZqEvalEuroRate = kStartEuroRate;
  ZqEvalVATRate = kStartVATRate;
  // Overwrites hooks that were set earlier, so a program that wants its own dialogs must assign
  // them after startup.
  ZqEvalShowMessage = [](const UnicodeString& text) { ShowMessage(text); };
  ZqEvalInputBox = [](const UnicodeString& caption, const UnicodeString& prompt,
                      const UnicodeString& defaultText) {
    return InputBox(caption, prompt, defaultText);
  };
}

void ZqEvalFunctionsShutdown() {
  ZqEvalShowMessage = nullptr;
  ZqEvalInputBox = nullptr;
  ClearEvalFunctions();
  delete EvalFunctionList;
  // Set to null because IsReservedWord and ClearEvalFunctions test the pointer before using it.
  EvalFunctionList = nullptr;
}
