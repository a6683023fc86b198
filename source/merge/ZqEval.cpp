// The evaluator's process-wide state, its number formats, its errors and the
// value base class of the formula nodes.
#include "source/merge/ZqEval.h"

#include <langinfo.h>
#include <locale.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"

// Supplies what formula nodes share: locale-driven number and date text, rounding, error raising
// and the default behaviour of a typed value. Start-up reads the system locale into the
// process-wide settings, which a node falls back on when it has no engine. A node holds its value
// in parallel fields, and UpdateAllValues derives the others from the one FLastType names, except
// for dates and undefined values. The base getters and setters refuse access through Error, which
// builds the message, informs the engine's handlers and throws, so control does not return from
// it.
UnicodeString EvalLastErrorText;
TZqEvalVar* EvalNoParam = nullptr;

namespace {

TZqEvalFormatSettings gDefaultFormatSettings;

// Message texts of errors 1 to 17; 15 has none.
constexpr const char16_t* kErrorTexts[] = {
    u"Assignment not possible",
    u"Conversion not possible",
    u"Operation not possible with this type",
    u"Missing arguments",
    u"Unknown function %s",
    u"Wrong argumenttypes",
    u"Argument expected",
    u"Operator expected",
    u"Variable '%s' not defined",
    u"Wrong argumentcount for function '%s'",
    u"Division by zero",
    u"Calculation Error",
    u"Misplaced Semicolon",
    u"Syntax Error",
    u"",
    u"Missing ')'",
    u"Too many ')'",
};

// Error numbers count from 1 and index the table with x - 1, so the order of the table is fixed.
// Zero or less takes the text of the last arithmetic fault.
UnicodeString ErrorText(int32_t x) {
  if (x <= 0) return EvalLastErrorText;
  if (x > 17) return u"Syntax Error";
  return kErrorTexts[x - 1];
}

// The message with its "%s" filled. Messages come from the table, from the
// last arithmetic fault or from a host's handler, so any other '%' stays as
// it is rather than being taken for a format.
UnicodeString FillName(const UnicodeString& message, const UnicodeString& name) {
  UnicodeString result = message;
  const size_t at = result.find(u"%s");
  if (at != UnicodeString::npos) result.replace(at, 2, name);
  return result;
}

// The line of `text` that holds `pos`: from after the last line feed before
// it up to the first character with a code of 13 or below.
UnicodeString LineAt(const UnicodeString& text, int32_t pos) {
  // Clamping lets a position before or past the text still find a line. With "a\nbc" and position
  // 2, the scan finds the line feed at index 1, starts at 2 and gives "bc".
  size_t p = pos < 0 ? 0 : std::min(static_cast<size_t>(pos), text.size());
  size_t start = 0;
  for (size_t i = p; i > 0; --i) {
    if (text[i - 1] == u'\n') {
      start = i;
      break;
    }
  }
  size_t end = start;
  while (end < text.size() && text[end] > 13) ++end;
  return text.substr(start, end - start);
}

// One character of the locale's langinfo item, or `fallback`.
char16_t LangInfoChar(nl_item item, locale_t loc, char16_t fallback) {
  const char* text = nl_langinfo_l(item, loc);
  if (text == nullptr || text[0] == 0) return fallback;
  const UnicodeString wide = Utf8Decode(text);
  return wide.empty() ? fallback : wide[0];
}

int LangInfoNumber(nl_item item, locale_t loc, int fallback) {
  const char* text = nl_langinfo_l(item, loc);
  if (text == nullptr) return fallback;
  // These langinfo items carry a number in their first byte, not a digit character. CHAR_MAX means
  // the locale leaves the item open; through signed char, a byte of 255 becomes -1 and takes the
  // fallback too.
  const int value = static_cast<signed char>(text[0]);
  return value < 0 || value == CHAR_MAX ? fallback : value;
}

// The placement of the currency symbol from the locale's rules.
uint8_t PositiveCurrencyFormat(bool precedes, bool space) {
  if (precedes) return space ? 2 : 0;
  return space ? 3 : 1;
}

// The codes index the negative layouts listed at NegCurrFormat. A leading symbol without a space
// and sign position 1 gives 1, "-$1"; a trailing symbol with a space and position 1 gives 8, "-1
// $".
uint8_t NegativeCurrencyFormat(bool precedes, bool space, int signPosition) {
  // Sign positions: 0 brackets, 1 before all, 2 after all, 3 before the
  // symbol, 4 after the symbol.
  if (precedes) {
    switch (signPosition) {
      case 0: return space ? 14 : 0;
      case 2: return space ? 11 : 3;
      case 3: return space ? 9 : 1;
      case 4: return space ? 12 : 2;
      default: return space ? 9 : 1;
    }
  }
  switch (signPosition) {
    case 0: return space ? 15 : 4;
    case 2: return space ? 10 : 7;
    case 3: return space ? 8 : 5;
    case 4: return space ? 13 : 6;
    default: return space ? 8 : 5;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Number formats

TZqEvalFormatSettings EvalSystemFormatSettings() {
  TZqEvalFormatSettings settings;
  // The empty name selects the locale of the user's environment. It is opened as a separate
  // object, so the locale in use by the process stays as it is.
  locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return settings;
  settings.DecimalSeparator = LangInfoChar(RADIXCHAR, loc, u'.');
  settings.ThousandSeparator =
      LangInfoChar(THOUSEP, loc, settings.DecimalSeparator == u'.' ? u',' : u'.');
  // One character cannot serve both roles when a number is read or printed, so the decimal point
  // wins and 0 stands for no grouping.
  if (settings.ThousandSeparator == settings.DecimalSeparator) settings.ThousandSeparator = 0;
  const char* symbol = nl_langinfo_l(__CURRENCY_SYMBOL, loc);
  // Without a symbol the whole default group stays: "$", its placement and two decimals.
  if (symbol != nullptr && symbol[0] != 0) {
    settings.CurrencyString = Utf8Decode(symbol);
    const bool pPrecedes = LangInfoNumber(__P_CS_PRECEDES, loc, 1) != 0;
    const bool pSpace = LangInfoNumber(__P_SEP_BY_SPACE, loc, 0) != 0;
    const bool nPrecedes = LangInfoNumber(__N_CS_PRECEDES, loc, 1) != 0;
    const bool nSpace = LangInfoNumber(__N_SEP_BY_SPACE, loc, 0) != 0;
    settings.CurrencyFormat = PositiveCurrencyFormat(pPrecedes, pSpace);
    settings.NegCurrFormat =
        NegativeCurrencyFormat(nPrecedes, nSpace, LangInfoNumber(__N_SIGN_POSN, loc, 1));
    settings.CurrencyDecimals = static_cast<uint8_t>(LangInfoNumber(__FRAC_DIGITS, loc, 2));
  }
  // The langinfo strings belong to the locale object, so they must be decoded before it is freed.
  freelocale(loc);
  settings.DateTimeFormats = DateTimeFormatsFromLocale("");
  return settings;
}

const TZqEvalFormatSettings& EvalDefaultFormatSettings() { return gDefaultFormatSettings; }

// Takes effect at once for nodes without an engine. An existing engine holds its own copy in
// FFormatSettings and does not follow.
void SetEvalDefaultFormatSettings(const TZqEvalFormatSettings& settings) {
  gDefaultFormatSettings = settings;
}

UnicodeString EvalFloatToStr(double value, const TZqEvalFormatSettings& settings) {
  UnicodeString text = FloatToStr(value);
  if (settings.DecimalSeparator != u'.') {
    for (char16_t& c : text) {
      if (c == u'.') c = settings.DecimalSeparator;
    }
  }
  return text;
}

bool EvalTryStrToFloat(std::u16string_view text, const TZqEvalFormatSettings& settings,
                       double& value) {
  // With a comma as separator, "1,5" becomes "1.5" and reads as 1.5, while "1.5" is refused
  // instead of being read under the wrong convention.
  if (settings.DecimalSeparator == u'.') return TryStrToFloat(text, value);
  UnicodeString plain(text);
  for (char16_t& c : plain) {
    // Only the locale's separator is a decimal point.
    if (c == u'.') return false;
    if (c == settings.DecimalSeparator) c = u'.';
  }
  return TryStrToFloat(plain, value);
}

double EvalStrToFloat(std::u16string_view text, const TZqEvalFormatSettings& settings) {
  double value = 0;
  if (!EvalTryStrToFloat(text, settings, value)) {
    UnicodeString message = u"'";
    message.append(text);
    message.append(u"' is not a valid floating point value");
    throw EConvertError(message);
  }
  return value;
}

UnicodeString EvalDateToStr(double value, const TZqEvalFormatSettings& settings) {
  const TDateTimeFormats& formats = settings.DateTimeFormats;
  UnicodeString picture = formats.ShortDateFormat;
  // A fraction means a time of day: 45000.5 gets the time appended, 45000 does not. NaN and
  // infinities get no time picture.
  if (std::isfinite(value) && value != std::trunc(value)) {
    picture += u' ';
    picture += formats.ShortTimeFormat;
  }
  return FormatDateTime(picture, value, formats);
}

// Works from the floor, so the fraction is never negative: 2.5 gives 2, 3.5 gives 4, and -2.5 has
// floor -3, which is odd, and goes up to -2.
double EvalRoundHalfEven(double value) {
  const double lower = std::floor(value);
  const double fraction = value - lower;
  if (fraction > 0.5) return lower + 1;
  if (fraction < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

int32_t EvalFloatToInt(double value) {
  if (!std::isfinite(value)) return 0;
  const double rounded = EvalRoundHalfEven(value);
  // The range is tested after rounding, because 2147483647.5 rounds up to 2147483648. Casting a
  // value outside the range would be undefined behaviour.
  if (rounded < -2147483648.0 || rounded > 2147483647.0) return 0;
  return static_cast<int32_t>(rounded);
}

void EvalCheckTextLength(TZqEvalType* node, size_t length) {
  if (length > ZqEvalMaxTextLength) node->Error(12, 0);
}

// ---------------------------------------------------------------------------
// Start-up

void ZqEvalStartup() {
  SetEvalDefaultFormatSettings(EvalSystemFormatSettings());
  auto* placeholder = new TZqEvalVar(nullptr);
  placeholder->FLocked = true;
  EvalNoParam = placeholder;
  ZqEvalFunctionsStartup();
}

void ZqEvalShutdown() {
  ZqEvalFunctionsShutdown();
  delete EvalNoParam;
  EvalNoParam = nullptr;
  EvalLastErrorText.clear();
}

// ---------------------------------------------------------------------------
// Errors

TZqEvalException::TZqEvalException(const UnicodeString& message) : Exception(message) {}

// Example: error 5 with name "foo" and pos 0 on a node at position 7 gives the message "Unknown
// function foo" and the Msg "Unknown function foo at pos 7".
void TZqEvalType::Error(int32_t x, int32_t pos, const UnicodeString& aName) {
  const UnicodeString name = aName.empty() ? FName : aName;
  // An unnamed node has nothing to put into "Variable '%s' not defined", so it reports a failed
  // conversion.
  if (x == 9 && name.empty()) x = 2;
  UnicodeString message = ErrorText(x);
  // The handler runs before the name is filled in, so a replacement text may contain "%s" as well.
  if (FEngine != nullptr && FEngine->OnGetErrorMessage) {
    FEngine->OnGetErrorMessage(FEngine, x, message);
  }
  message = FillName(message, name);
  if (pos == 0) pos = FPosInSource;

  TZqEvalException error(message);
  error.PosInSource = pos;
  error.ErrorID = x;
  error.Msg = message + u" at pos " + IntToStr(pos);
  if (FEngine != nullptr) {
    error.pSource = &FEngine->FSource;
    error.Line = LineAt(FEngine->FSource, pos);
  }
  // The handler is told first but cannot suppress the error: the throw follows when it returns.
  if (FEngine != nullptr && FEngine->OnError) {
    FEngine->OnError(FEngine, pos, x, error.Msg, error.Line);
  }
  throw error;
}

// ---------------------------------------------------------------------------
// The value base class

TZqEvalType::TZqEvalType(TZqEvalFunction* GrandParent) : FGrandParent(GrandParent) {}

TZqEvalType::~TZqEvalType() = default;

TObject* TZqEvalType::ParentObject() const {
  if (FGrandParent != nullptr) return FGrandParent->FObject;
  if (const auto* function = dynamic_cast<const TZqEvalFunction*>(this)) return function->FObject;
  return nullptr;
}

const TZqEvalFormatSettings& TZqEvalType::FormatSettings() const {
  return FEngine != nullptr ? FEngine->FFormatSettings : gDefaultFormatSettings;
}

void TZqEvalType::ReleaseChildren(std::vector<std::unique_ptr<TZqEvalType>>&) {}

// Call this from the destructor of the class that owns the children. In the base destructor the
// virtual ReleaseChildren would already resolve to the empty version here, and nothing would be
// gathered.
void TZqEvalType::FreeChildren() {
  // Gather the whole subtree first, then free it from the far end: every
  // descendant goes before its ancestors, so that a node still finds its
  // grandparent when it leaves the grandparent's work variables.
  std::vector<std::unique_ptr<TZqEvalType>> nodes;
  ReleaseChildren(nodes);
  // The list grows while it is walked, so the loop uses an index and rereads the size; iterators
  // would break on reallocation. Children A and B, with C below A, are gathered as A, B, C and
  // freed as C, B, A.
  for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->ReleaseChildren(nodes);
  while (!nodes.empty()) nodes.pop_back();
}

void TZqEvalType::UpdateAllValues() {
  switch (FLastType) {
    case zqevString: {
      FIntValue = StrToIntDef(FStringValue, 0);
      // The text's float is the text read as a float whenever it reads, so
      // "2.5" is 2.5 although its integer is 0.
      double value = 0;
      if (EvalTryStrToFloat(FStringValue, FormatSettings(), value)) {
        FFloatValue = value;
      } else if (FIntValue == 0) {
        FFloatValue = 0;
      }
      // Text is true just when it spells TRUE in either case; "1" is false as a boolean although
      // its integer is 1.
      FBoolValue = SameText(FStringValue, u"TRUE");
      break;
    }
    case zqevFloat:
      // The limit is tested on the unrounded magnitude, so 2147483647.0 itself and -2147483648.0
      // give 0 here, although EvalFloatToInt alone would accept both.
      FIntValue = std::fabs(FFloatValue) < 2147483647.0 ? EvalFloatToInt(FFloatValue) : 0;
      FStringValue = EvalFloatToStr(FFloatValue, FormatSettings());
      FBoolValue = FFloatValue != 0;
      break;
    case zqevInteger:
      FFloatValue = FIntValue;
      FStringValue = IntToStr(FIntValue);
      FBoolValue = FIntValue != 0;
      break;
    case zqevBool:
      FFloatValue = FBoolValue ? 1 : 0;
      FIntValue = FBoolValue ? 1 : 0;
      FStringValue = FBoolValue ? u"TRUE" : u"FALSE";
      break;
    case zqevUndef:
    case zqevDate:
      break;
  }
}

// Error is declared noreturn, so these bodies need no return value. A subclass overrides the
// accessors it supports; the rest raise error 2 on reading and 1 on writing.
double TZqEvalType::GetFloatValue() { Error(2, 0); }

UnicodeString TZqEvalType::GetStringValue() { Error(2, 0); }

int32_t TZqEvalType::GetIntValue() { Error(2, 0); }

bool TZqEvalType::GetBoolValue() { Error(2, 0); }

double TZqEvalType::GetDateValue() { Error(2, 0); }

void TZqEvalType::SetFloatValue(double) { Error(1, 0); }

void TZqEvalType::SetStringValue(const UnicodeString&) { Error(1, 0); }

void TZqEvalType::SetIntValue(int32_t) { Error(1, 0); }

void TZqEvalType::SetBoolValue(bool) { Error(1, 0); }

void TZqEvalType::SetDateValue(double) { Error(1, 0); }

TZqEvalVarType TZqEvalType::GetLastType() { return FLastType; }

void TZqEvalType::SetLastType(TZqEvalVarType Value) { FLastType = Value; }

TZqEvalType* TZqEvalType::GetValue() { return this; }

void TZqEvalType::SetValue(TZqEvalType* Value) {
  // The type is copied first because Assign picks the accessor pair by this node's type. A source
  // of undefined type is carried over as text.
  FLastType = Value->GetLastType();
  if (FLastType != zqevUndef) {
    Assign(Value);
  } else {
    SetStringValue(Value->GetStringValue());
  }
}

void TZqEvalType::RunNode() {}

// Acts when the type is string but the stored text is empty, then asks the virtual getter for the
// text. Integer is tried before float, so "12" is stored as an integer and "2.5" as a float; other
// text changes nothing.
void TZqEvalType::NormalizeNumber() {
  if (FLastType != zqevString || !FStringValue.empty()) return;
  const UnicodeString text = GetStringValue();
  int32_t number = 0;
  double value = 0;
  if (TryStrToInt(text, number)) {
    SetIntValue(number);
  } else if (EvalTryStrToFloat(text, FormatSettings(), value)) {
    SetFloatValue(value);
  }
}

// The target's type decides, so the source is converted on reading. An undefined target stores
// nothing and leaves the source unread.
void TZqEvalType::Assign(TZqEvalType* Source) {
  switch (GetLastType()) {
    case zqevFloat: SetFloatValue(Source->GetFloatValue()); break;
    case zqevString: SetStringValue(Source->GetStringValue()); break;
    case zqevInteger: SetIntValue(Source->GetIntValue()); break;
    case zqevBool: SetBoolValue(Source->GetBoolValue()); break;
    case zqevDate: SetFloatValue(Source->GetDateValue()); break;
    case zqevUndef: break;
  }
}
