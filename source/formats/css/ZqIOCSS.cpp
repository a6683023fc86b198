/*
 * Reads CSS text into a tree and writes it back: a parser owns rules, a rule owns elements
 * (declarations or comments), and an element owns atoms, its single values. SetAsString works down
 * this tree, cutting the text finer at each level until an atom has a type and a number or string;
 * AsString goes back up by joining what the lower level returns. Setting text again discards the
 * former children, so pointers to them end there. Lengths keep the unit they were read in and
 * become twips, 1440 to the inch, when asked for.
 */
#include "source/formats/css/ZqIOCSS.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqCSSNames.h"

// Indexed by TZqCSSName: SetName casts the position found here to that type and Name looks the
// text up by it, so an entry added or moved needs the same change in the enumeration. Entry 0 is a
// filler that the search in SetName passes over.
const char16_t* const ZqCSSNameTexts[ZqCSSNameCount] = {
    u"XXnameXX",
    u"direction", u"font", u"font-family", u"font-size", u"font-style", u"font-variant",
    u"font-weight", u"ime-mode", u"layout-grid", u"layout-grid-char", u"layout-grid-line",
    u"layout-grid-mode", u"layout-grid-type", u"letter-spacing", u"line-break", u"line-height",
    u"min-height", u"ruby-align", u"ruby-overhang", u"ruby-position", u"text-align",
    u"text-autospace", u"text-decoration", u"text-indent", u"text-justify",
    u"text-kashida-space", u"text-overflow", u"text-transform", u"text-underline-position",
    u"unicode-bidi", u"vertical-align", u"white-space", u"word-break", u"word-spacing",
    u"word-wrap", u"writing-mode", u"background", u"background-attachment",
    u"background-color", u"background-image", u"background-position", u"background-position-x",
    u"background-position-y", u"background-repeat", u"color", u"border", u"border-bottom",
    u"border-bottom-color", u"border-bottom-style", u"border-bottom-width", u"border-collapse",
    u"border-color", u"border-left", u"border-left-color", u"border-left-style",
    u"border-left-width", u"border-right", u"border-right-color", u"border-right-style",
    u"border-right-width", u"border-style", u"border-top", u"border-top-color",
    u"border-top-style", u"border-top-width", u"border-width", u"clear", u"float",
    u"layout-flow", u"margin", u"margin-bottom", u"margin-left", u"margin-right", u"margin-top",
    u"padding", u"padding-bottom", u"padding-left", u"padding-right", u"padding-top",
    u"scrollbar-3dlight-color", u"scrollbar-arrow-color", u"scrollbar-base-color",
    u"scrollbar-darkshadow-color", u"scrollbar-face-color", u"scrollbar-highlight-color",
    u"scrollbar-shadow-color", u"table-layout", u"zoom", u"list-style", u"list-style-image",
    u"list-style-position", u"list-style-type", u"clip", u"height", u"left", u"overflow",
    u"overflow-x", u"overflow-y", u"position", u"right", u"top", u"visibility", u"width",
    u"z-index", u"page-break-after", u"page-break-before", u"tabstop", u"tabstop-left",
    u"tabstop-right", u"tabstop-center", u"tabstop-decimal", u"page-rotate", u"mso-style-next",
    u"mso-style-parent"};

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Ignores case. The position must not lie beyond the end of s: the subtraction is unsigned and
// would wrap to a huge remaining length.
bool StartsWithText(std::u16string_view s, size_t at, std::u16string_view prefix) {
  return s.size() - at >= prefix.size() && SameText(s.substr(at, prefix.size()), prefix);
}

// The shortest text that reads back to the same number, always with "."
// and never in exponent form (the atom reader knows no exponents).
UnicodeString NumberText(double value) {
  // An infinity has no digits to write, so it becomes the largest finite double of its sign.
  if (!std::isfinite(value)) value = value < 0 ? -std::numeric_limits<double>::max()
                                               : std::numeric_limits<double>::max();
  // Fixed form can be long: the largest double has 309 digits before the point, and tiny ones need
  // over 320 decimals. A smaller buffer would make the conversion fail.
  char buf[400];
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return UnicodeString(buf, result.ptr);
}

// The quoted part at the start of text with doubled quotes made single;
// empty when text does not begin with the quote.
UnicodeString LeadingQuoted(const UnicodeString& text, char16_t quote) {
  UnicodeString out;
  if (text.empty() || text[0] != quote) return out;
  for (size_t i = 1; i < text.size(); ++i) {
    // A doubled quote yields one and the scan goes on; a lone one ends the part. So 'it''s' gives
    // it's, and whatever follows the closing quote is dropped.
    if (text[i] == quote) {
      if (i + 1 < text.size() && text[i + 1] == quote) {
        out += quote;
        ++i;
        continue;
      }
      break;
    }
    out += text[i];
  }
  return out;
}

// Takes off a single pair, and just when both ends carry the quote; a text of one quote character
// is too short to be a pair and stays.
UnicodeString StripQuotePair(const UnicodeString& text, char16_t quote) {
  if (text.size() >= 2 && text.front() == quote && text.back() == quote) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// Rounds to the nearest whole number; in the default rounding mode halves go to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
int32_t CheckedTwips(double value) {
  const double rounded = std::nearbyint(value);
  // Written as a negated "in range" so that a NaN, which fails both comparisons, throws as well
  // instead of reaching the cast.
  if (!(rounded >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
        rounded <= static_cast<double>(std::numeric_limits<int32_t>::max()))) {
    throw ERangeError("Range check error");
  }
  return static_cast<int32_t>(rounded);
}

// The negative answer marks a character that is no hexadecimal digit; HexPair tests for it by the
// sign.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A pair of hexadecimal digits: no first digit gives 0, no second digit
// leaves the first alone.
uint32_t HexPair(char16_t a, char16_t b) {
  const int hi = HexDigit(a);
  if (hi < 0) return 0;
  const int lo = HexDigit(b);
  return static_cast<uint32_t>(hi * 16 + (lo < 0 ? 0 : lo));
}

struct TNamedColor {
  const char16_t* name;
  TColor color;
};
// Colours hold red in the lowest byte and blue in the third, the reverse of the #RRGGBB order: red
// is 0x0000FF here and blue 0xFF0000.
constexpr TNamedColor kColorNames[16] = {
    {u"aqua", 0xFFFF00},  {u"navy", 0x800000},   {u"black", 0x000000},   {u"blue", 0xFF0000},
    {u"olive", 0x008080}, {u"purple", 0x800080}, {u"fuchsia", 0xFF00FF}, {u"red", 0x0000FF},
    {u"gray", 0x808080},  {u"silver", 0xC0C0C0}, {u"green", 0x008000},   {u"teal", 0x808000},
    {u"lime", 0x00FF00},  {u"white", 0xFFFFFF},  {u"maroon", 0x000080},  {u"yellow", 0x00FFFF},
};

// A comment as it is written: a block comment as it stands, a line comment
// or bare text inside block delimiters.
UnicodeString CommentAsCSS(const UnicodeString& text) {
  if (text.size() >= 4 && text.compare(0, 2, u"/*") == 0 &&
      text.compare(text.size() - 2, 2, u"*/") == 0 &&
      text.find(u"*/", 2) == text.size() - 2) {
    return text;
  }
  UnicodeString inner;
  if (text.compare(0, 2, u"/*") == 0 || text.compare(0, 2, u"//") == 0) {
    inner = text.substr(2);
    if (text[1] == u'*' && inner.size() >= 2 && inner.compare(inner.size() - 2, 2, u"*/") == 0) {
      inner.resize(inner.size() - 2);
    }
  } else {
    inner = u" " + text + u" ";
  }
  // A closing mark inside would end the comment early.
  inner = StringReplaceAll(inner, u"*/", u"* /");
  if (!inner.empty() && inner.back() == u'*') inner += u' ';
  return u"/*" + inner + u"*/";
}

}  // namespace

// ==================================================================== atom

void TZqCSSParserAtom::ClearValue() {
  // Leaves fValue as it is; SetAsString sets that to 0 itself.
  sValue.clear();
  Typ = zq_EmptyValue;
  FDeleted = false;
}

// The tests run from the most special form to the plainest: quoted text, url(, rgb(, names and #
// colours, then numbers. The url( and rgb( tests must come before the one for letters, which would
// take both as plain names.
void TZqCSSParserAtom::SetAsString(const UnicodeString& text) {
  ClearValue();
  fValue = 0;
  if (text.empty()) return;
  // The skip stops at the last character at the latest, so text[i] is valid even when the text is
  // nothing but blanks.
  size_t i = 0;
  while (i + 1 < text.size() && text[i] <= 32) ++i;
  const char16_t c = text[i];
  if (c == u'"' || c == u'\'') {
    Typ = zq_strValue;
    sValue = LeadingQuoted(text, c);
    if (sValue.empty()) sValue = text;
    return;
  }
  if (StartsWithText(text, i, u"url(")) {
    Typ = zq_urlValue;
    const size_t start = i + 4;
    // Without a closing parenthesis the rest of the text is taken as the address.
    const size_t close = text.find(u')', start);
    UnicodeString inner =
        text.substr(start, close == UnicodeString::npos ? UnicodeString::npos : close - start);
    inner = StripQuotePair(StripQuotePair(inner, u'\''), u'"');
    sValue = inner;
    return;
  }
  // The three numbers are rewritten as a # name, so that AsColor has one form less to know:
  // rgb(255, 128, 0) is kept as #FF8000 and is also written back that way.
  if (StartsWithText(text, i, u"rgb(")) {
    size_t p = i + 4;
    uint32_t parts[3] = {0, 0, 0};
    for (uint32_t& part : parts) {
      while (p < text.size() && (text[p] == u',' || text[p] <= 32)) ++p;
      uint64_t n = 0;
      while (p < text.size() && IsDigit(text[p])) {
        // Numbers are not clamped, only kept finite.
        if (n < 0xFFFFFFFull) n = n * 10 + static_cast<uint64_t>(text[p] - u'0');
        ++p;
      }
      // The cast loses nothing: the last step that is allowed starts from at most 268435454 and so
      // ends at 2684354549 or less, which fits 32 unsigned bits.
      part = static_cast<uint32_t>(n);
    }
    Typ = zq_nameValue;
    sValue = u"#";
    for (uint32_t part : parts) sValue += IntToHex(part, 2);
    return;
  }
  if (IsAsciiLetter(c) || c == u'#') {
    Typ = zq_nameValue;
    sValue = text;
    return;
  }
  // A number: digits, "." or "," once for the decimals, "-" anywhere
  // turning the sign.
  std::string digits;
  bool decimals = false;
  bool negative = false;
  size_t p = i;
  // Stops at the first character that cannot belong to the number, and p then marks where the unit
  // begins. "-1,5pt" leaves the digits "1.5", the sign turned and p on "pt".
  for (; p < text.size(); ++p) {
    const char16_t d = text[p];
    if (IsDigit(d)) {
      digits += static_cast<char>(d);
    } else if ((d == u'.' || d == u',') && !decimals) {
      decimals = true;
      digits += '.';
    } else if (d == u'-') {
      negative = !negative;
    } else {
      break;
    }
  }
  double value = 0;
  if (!digits.empty() && digits != ".") {
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                        std::chars_format::fixed);
    // The conversion leaves value untouched when the number does not fit a double, so the digits
    // decide: one other than 0 before the point means too large, otherwise the number is too small
    // and becomes 0.
    if (result.ec == std::errc::result_out_of_range) {
      const size_t dot = digits.find('.');
      const bool large = digits.find_first_not_of('0') < (dot == std::string::npos ? digits.size()
                                                                                   : dot);
      value = large ? std::numeric_limits<double>::max() : 0.0;
    }
  }
  fValue = negative ? -value : value;
  if (p < text.size() && text[p] == u'%') {
    Typ = zq_PHValue;
  } else if (text.size() - p >= 2) {
    // The two characters after the number decide the type. One that is not among the five units,
    // as in "2em", leaves the atom as an empty value, which AsString writes as nothing.
    const std::u16string_view unit = std::u16string_view(text).substr(p, 2);
    if (unit == u"in") {
      Typ = zq_inValue;
    } else if (unit == u"pt") {
      Typ = zq_ptValue;
    } else if (unit == u"px") {
      Typ = zq_pxValue;
    } else if (unit == u"mm") {
      Typ = zq_mmValue;
    } else if (unit == u"cm") {
      Typ = zq_cmValue;
    } else {
      Typ = zq_EmptyValue;
    }
  } else {
    // The written form decides, not the value: "3" is whole, while "3.0" has decimals.
    Typ = decimals ? zq_FValue : zq_IValue;
  }
}

UnicodeString TZqCSSParserAtom::AsString() const {
  switch (Typ) {
    case zq_ptValue: return NumberText(fValue) + u"pt";
    case zq_pxValue: return NumberText(fValue) + u"px";
    case zq_inValue: return NumberText(fValue) + u"in";
    case zq_mmValue: return NumberText(fValue) + u"mm";
    case zq_cmValue: return NumberText(fValue) + u"cm";
    // Percentages keep their decimals, so 33.3% reads back as written.
    case zq_PHValue: return NumberText(fValue) + u"%";
    case zq_IValue: return NumberText(std::trunc(fValue));
    case zq_FValue: return NumberText(fValue);
    case zq_nameValue: return sValue;
    case zq_strValue: return u"\"" + StringReplaceAll(sValue, u"\"", u"\"\"") + u"\"";
    case zq_urlValue: return u"url(" + sValue + u")";
    case zq_EmptyValue: break;
  }
  return UnicodeString();
}

// Unlike AsString, gives lengths as a bare count of twips and strings without their quotes: 12pt
// yields "240" here and "12pt" there. A length beyond 32 bits throws, as it does in AsTwips.
UnicodeString TZqCSSParserAtom::StringValue() const {
  switch (Typ) {
    case zq_ptValue:
    case zq_pxValue:
    case zq_inValue:
    case zq_mmValue:
    case zq_cmValue: return IntToStr(AsTwips());
    case zq_PHValue: return NumberText(fValue) + u"%";
    case zq_IValue: return NumberText(std::trunc(fValue));
    case zq_FValue: return NumberText(fValue);
    case zq_nameValue:
    case zq_strValue: return sValue;
    case zq_urlValue: return u"url(" + sValue + u")";
    case zq_EmptyValue: break;
  }
  return UnicodeString();
}

// A point is 20 twips and a pixel 1/96 inch, so 12px is 180 twips and 10mm rounds from 566.9 to
// 567. Percentages, names and strings give 0, which callers cannot tell from a true zero length;
// GetTwipValue tests the type first.
int32_t TZqCSSParserAtom::AsTwipsPreferred(TZqCSSParserAtomType preferred) const {
  switch (Typ) {
    case zq_ptValue: return CheckedTwips(fValue * 20);
    case zq_pxValue: return CheckedTwips(fValue * 1440 / 96);
    case zq_inValue: return CheckedTwips(fValue * 1440);
    case zq_mmValue: return CheckedTwips(fValue * 1440 / 25.4);
    case zq_cmValue: return CheckedTwips(fValue * 1440 / 2.54);
    case zq_IValue:
    // A number without a unit is read in the preferred one: as points when that is asked for,
    // otherwise as inches. So 2 gives 40 or 2880.
    case zq_FValue: return CheckedTwips(fValue * (preferred == zq_ptValue ? 20 : 1440));
    default: break;
  }
  return 0;
}

// Gives the number as written, without conversion: 12pt yields 12, not 240. It is rounded and
// range-checked like a twip value, and the types not listed throw.
int32_t TZqCSSParserAtom::AsInteger() const {
  switch (Typ) {
    case zq_ptValue:
    case zq_pxValue:
    case zq_inValue:
    case zq_IValue:
    case zq_FValue: return CheckedTwips(fValue);
    default: break;
  }
  throw Exception("Wrong value type " + std::to_string(static_cast<int>(Typ)));
}

// Tries, in this order, a number as the colour value itself, an identifier beginning with "cl",
// the named colours, windowtext and the two hexadecimal forms. ZqCSSNoColor tells that none
// fitted.
TColor TZqCSSParserAtom::AsColor() const {
  if (Typ == zq_FValue || Typ == zq_IValue) {
    // Keeps the cast to a 64-bit integer defined: a double outside the range of the target, or a
    // NaN, must not be converted.
    if (!(std::fabs(fValue) < 4294967296.0)) return ZqCSSNoColor;
    return static_cast<TColor>(static_cast<int64_t>(std::nearbyint(fValue)));
  }
  if (!IsText()) return ZqCSSNoColor;
  // An identifier that IdentToColor does not know is not given up: it goes on to the names below.
  if (sValue.size() >= 3 && sValue.compare(0, 2, u"cl") == 0) {
    TColor color;
    if (IdentToColor(sValue, color)) return color;
  }
  const UnicodeString text = Trim(sValue);
  for (const TNamedColor& named : kColorNames) {
    if (SameText(text, named.name)) return named.color;
  }
  if (SameText(text, u"windowtext")) return clWindowText;
  // Six digits stand as red, green, blue, and the pairs move to the reversed byte order: #FF8000
  // becomes 0x0080FF.
  if (sValue.size() == 7 && sValue[0] == u'#') {
    return static_cast<TColor>(HexPair(sValue[1], sValue[2]) | HexPair(sValue[3], sValue[4]) << 8 |
                               HexPair(sValue[5], sValue[6]) << 16);
  }
  // Eight digits are read from the other end: the last pair is red, the third green, the second
  // blue, and the first is left out. So $000000FF is red.
  if (sValue.size() == 9 && (sValue[0] == u'#' || sValue[0] == u'$')) {
    return static_cast<TColor>(HexPair(sValue[7], sValue[8]) | HexPair(sValue[5], sValue[6]) << 8 |
                               HexPair(sValue[3], sValue[4]) << 16);
  }
  return ZqCSSNoColor;
}

// ================================================================= element

void TZqCSSParserStyleElement::ClearAtoms() {
  FAtoms.clear();
  FDeleted = false;
  FCommentText.clear();
}

UnicodeString TZqCSSParserStyleElement::Name() const {
  if (FCSSType != zqcss_custom_defined) return ZqCSSNameTexts[FCSSType];
  return FName;
}

void TZqCSSParserStyleElement::SetName(const UnicodeString& name) {
  // On a hit the type alone carries the name, and FName is emptied; Name then answers with the
  // spelling of the table, whatever case the caller used.
  auto lookup = [this](const UnicodeString& n) {
    for (int i = 1; i < ZqCSSNameCount; ++i) {
      if (SameText(n, ZqCSSNameTexts[i])) {
        FCSSType = static_cast<TZqCSSName>(i);
        FName.clear();
        return true;
      }
    }
    return false;
  };
  // Set before the search, so that a name found in neither attempt is left as a custom one.
  FCSSType = zqcss_custom_defined;
  if (lookup(name)) return;
  UnicodeString changed = name;
  // The first dot may stand for a hyphen: "tabstop.left" is found as tabstop-left. A custom name
  // keeps the replaced form as well.
  const size_t dot = changed.find(u'.');
  if (dot != UnicodeString::npos) {
    changed[dot] = u'-';
    if (lookup(changed)) return;
  }
  FName = changed;
}

void TZqCSSParserStyleElement::SetAsString(const UnicodeString& text) {
  ClearAtoms();
  // Any type but zqCSStyle takes the text whole as a comment; there is no name or value to split.
  if (Typ != zqCSStyle) {
    FCommentText = text;
    return;
  }
  const size_t colon = text.find(u':');
  // Text without a colon leaves the element without atoms, and its name is not touched.
  if (colon == UnicodeString::npos) return;
  // Blanks around the name are no part of it ("color : red").
  SetName(Trim(text.substr(0, colon)));
  size_t p = colon + 1;
  while (p + 1 < text.size() && (text[p] == u':' || text[p] <= 32)) ++p;
  // Nothing after the colon, as in "color:", gives an element with a name and no atoms.
  if (p >= text.size()) return;
  const UnicodeString value = text.substr(p);
  auto add = [this](const UnicodeString& atomText) {
    auto atom = std::make_unique<TZqCSSParserAtom>();
    atom->SetAsString(atomText);
    FAtoms.push_back(std::move(atom));
  };
  // Without a comma or blank there is nothing to split, so the value is a single atom.
  if (value.find(u',') == UnicodeString::npos && value.find(u' ') == UnicodeString::npos) {
    add(value);
    return;
  }
  const bool parens =
      value.find(u'(') != UnicodeString::npos && value.find(u')') != UnicodeString::npos;
  size_t q = 0;
  const size_t n = value.size();
  while (q < n) {
    // A value with both parentheses goes in as one atom, since the split below would cut rgb(1, 2,
    // 3) at its commas and blanks.
    if (n - q >= 5 && parens) {
      add(TrimRight(value.substr(q)));
      return;
    }
    size_t end;
    // Quoted text runs to its closing quote, so the blanks in 'Times New Roman', serif do not
    // split the font name, and two atoms result. An unclosed quote takes the rest.
    if (value[q] == u'"' || value[q] == u'\'') {
      const size_t close = value.find(value[q], q + 1);
      end = close == UnicodeString::npos ? n : close + 1;
    } else {
      // When a separator stands at q itself, end equals q; the skip after the atom is added still
      // moves past it, so the loop makes progress.
      end = q;
      while (end < n && value[end] > 32 && value[end] != u',') ++end;
    }
    add(Trim(value.substr(q, end - q)));
    q = end;
    while (q < n && (value[q] <= 32 || value[q] == u',')) ++q;
  }
}

UnicodeString TZqCSSParserStyleElement::AsString() const {
  // FCommentText may be bare text; CommentAsCSS adds the marks it needs.
  if (Typ != zqCSStyle) return CommentAsCSS(FCommentText);
  UnicodeString out;
  const UnicodeString name = Name();
  if (!name.empty()) out = name + u":";
  // A blank follows each atom, the last one too: "font-size:12pt ".
  for (const auto& atom : FAtoms) out += atom->AsString() + u" ";
  return out;
}

// Joins with commas instead of blanks and leaves no separator at the end, as a list of font names
// needs.
UnicodeString TZqCSSParserStyleElement::GetValueList(bool withName) const {
  UnicodeString out;
  const UnicodeString name = Name();
  if (withName && !name.empty()) out = name + u":";
  for (size_t i = 0; i < FAtoms.size(); ++i) {
    if (i > 0) out += u',';
    out += FAtoms[i]->AsString();
  }
  return out;
}

TZqCSSParserAtom* TZqCSSParserStyleElement::GetAtoms(int32_t index) const {
  if (index < 0 || index >= AtomCount()) throw EListError("List index out of bounds");
  return FAtoms[static_cast<size_t>(index)].get();
}

UnicodeString TZqCSSParserStyleElement::GetStringValue(const UnicodeString& defaultValue) const {
  if (!FAtoms.empty() && FAtoms[0]->IsText()) return FAtoms[0]->sValue;
  return defaultValue;
}

// A missing atom, a percentage or a name gives the default, so a default other than 0 can be told
// from a length of 0. The preferred unit matters just for numbers without one.
int32_t TZqCSSParserStyleElement::GetTwipValue(int32_t atomnr, int32_t defaultValue,
                                               TZqCSSParserAtomType preferred) const {
  if (atomnr < 0 || atomnr >= AtomCount()) return defaultValue;
  const TZqCSSParserAtom& atom = *FAtoms[static_cast<size_t>(atomnr)];
  if (atom.IsLength() || atom.Typ == zq_IValue || atom.Typ == zq_FValue) {
    return atom.AsTwipsPreferred(preferred);
  }
  return defaultValue;
}

TColor TZqCSSParserStyleElement::GetColorValue(TColor defaultValue) const {
  if (FAtoms.empty()) return defaultValue;
  const TColor color = FAtoms[0]->AsColor();
  // ZqCSSNoColor stays inside: callers get their own default for a value that is no colour.
  return color == ZqCSSNoColor ? defaultValue : color;
}

// Looks at the first atom alone, where HasValue searches them all.
bool TZqCSSParserStyleElement::IsEqualTo(const UnicodeString& value) const {
  return !FAtoms.empty() && FAtoms[0]->IsText() && SameText(FAtoms[0]->sValue, value);
}

bool TZqCSSParserStyleElement::HasValue(const UnicodeString& value) const {
  for (const auto& atom : FAtoms) {
    if (atom->IsText() && SameText(atom->sValue, value)) return true;
  }
  return false;
}

// ==================================================================== rule

TZqCSSParserStyle::~TZqCSSParserStyle() = default;

// Cuts the text of a rule or style attribute into declarations and comments, one element for each,
// in the order written. AllOK starts true and is cleared by signs of broken text; reading goes on
// regardless.
void TZqCSSParserStyle::SetAsString(const UnicodeString& input) {
  ClearElements();
  AllOK = true;
  UnicodeString text = input;
  // Takes off matching outer quotes, layer by layer, as an attribute value may carry them.
  while (text.size() >= 2 && ((text.front() == u'\'' && text.back() == u'\'') ||
                              (text.front() == u'"' && text.back() == u'"'))) {
    text = text.substr(1, text.size() - 2);
  }
  // The entity becomes a plain quote before the scan, which then treats it like one; left as it
  // is, its semicolon would end the declaration.
  text = StringReplaceAll(text, u"&quot;", u"'");
  const size_t n = text.size();
  size_t p = 0;
  auto addElement = [this](TZqCSSParserItemType typ, const UnicodeString& elementText) {
    auto element = std::make_unique<TZqCSSParserStyleElement>(typ);
    element->SetAsString(elementText);
    FElemements.push_back(std::move(element));
  };
  while (p < n) {
    if (text[p] < 33) {
      ++p;
      continue;
    }
    // A comment between declarations becomes an element of its own, so that it is written back in
    // its place. An unclosed one takes the rest of the text.
    if (text[p] == u'/' && p + 1 < n && text[p + 1] == u'*') {
      const size_t close = text.find(u"*/", p + 2);
      const size_t end = close == UnicodeString::npos ? n : close + 2;
      addElement(zqCommentA, text.substr(p, end - p));
      p = end;
      continue;
    }
    if (text[p] == u'/' && p + 1 < n && text[p + 1] == u'/') {
      const size_t lineFeed = text.find(u'\n', p);
      // The line feed is left for the next round, where the test for blanks passes over it.
      const size_t end = lineFeed == UnicodeString::npos ? n : lineFeed;
      addElement(zqCommentA, text.substr(p, end - p));
      p = end;
      continue;
    }
    UnicodeString declaration;
    char16_t quote = 0;
    bool colonSeen = false;
    bool inUrl = false;
    for (; p < n; ++p) {
      const char16_t c = text[p];
      // Inside quotes a semicolon, brace, colon or comment mark is ordinary text, so this test has
      // to come before the others.
      if (quote != 0) {
        if (c == quote) {
          quote = 0;
        } else if (c == u'\n') {
          // A line end closes a quote left open, so that one missing mark does not swallow the
          // declarations that follow.
          quote = 0;
          AllOK = false;
        }
        declaration += c;
        continue;
      }
      // The end mark is passed here because break skips the loop's own step; without it the outer
      // loop would meet the same mark again without end.
      if (c == u';' || c == u'}') {
        ++p;
        break;
      }
      if (c == u'"' || c == u'\'') {
        quote = c;
        declaration += c;
        continue;
      }
      // Inside url(...) two slashes belong to an address.
      if (!inUrl && StartsWithText(text, p, u"url(")) inUrl = true;
      if (inUrl && c == u')') inUrl = false;
      if (c == u'/' && p + 1 < n && text[p + 1] == u'/' && !inUrl) {
        const size_t lineFeed = text.find(u'\n', p);
        // The position is set one short, since the loop's step adds the one: the scan goes on at
        // the line feed itself.
        p = (lineFeed == UnicodeString::npos ? n : lineFeed) - 1;
        continue;
      }
      if (c == u'/' && p + 1 < n && text[p + 1] == u'*') {
        // A comment inside a declaration separates like a blank.
        const size_t close = text.find(u"*/", p + 2);
        p = (close == UnicodeString::npos ? n : close + 2) - 1;
        if (!declaration.empty() && declaration.back() != u' ') declaration += u' ';
        continue;
      }
      if (c == u':') {
        // A second colon outside quotes hints at a missing semicolon, as in "color:red width:2in".
        // The text still becomes one declaration.
        if (colonSeen) AllOK = false;
        colonSeen = true;
      }
      declaration += c;
    }
    // Also catches the last declaration, which may end with the text instead of a semicolon; a
    // stray semicolon leaves nothing to add.
    if (!declaration.empty()) addElement(zqCSStyle, declaration);
  }
  // Comes last, when FElemements is complete.
  AfterRead();
}

UnicodeString TZqCSSParserStyle::AsString() {
  // Comes before anything is read from the rule, so that changes made there reach the text. This
  // call is why the method is not const.
  BeforeWrite();
  if (IsComment) return CommentAsCSS(Text);
  UnicodeString out;
  if (!aNameSpace.empty()) out += aNameSpace + u":";
  out += aClass;
  if (!aName.empty()) out += u"." + aName;
  if (!aID.empty()) out += u"#" + aID;
  out += u" {";
  // Semicolons stand between elements, not after the last, and each declaration brings its own
  // blank: "p.note {color:red ;width:2in }".
  for (size_t i = 0; i < FElemements.size(); ++i) {
    if (i > 0) out += u';';
    out += FElemements[i]->AsString();
  }
  out += u'}';
  return out;
}

TZqCSSParserStyleElement* TZqCSSParserStyle::GetElements(int32_t index) const {
  if (index < 0 || index >= ElementCount()) throw EListError("List index out of bounds");
  return FElemements[static_cast<size_t>(index)].get();
}

// Finds by name, ignoring case, and adds an empty declaration when there is none, so the answer is
// not null. The rule keeps ownership.
TZqCSSParserStyleElement* TZqCSSParserStyle::GetElement(const UnicodeString& name) {
  for (const auto& element : FElemements) {
    if (SameText(element->Name(), name)) return element.get();
  }
  auto element = std::make_unique<TZqCSSParserStyleElement>(zqCSStyle);
  element->SetName(name);
  FElemements.push_back(std::move(element));
  // Elements are held by pointer, so adding more does not move those handed out earlier; deleting
  // one or clearing the rule ends them.
  return FElemements.back().get();
}

// Searches by type instead of text and passes over comments. With add false a missing property
// gives null, so a mere question leaves the rule unchanged.
TZqCSSParserStyleElement* TZqCSSParserStyle::GetProperty(TZqCSSName propType, bool add) {
  for (const auto& element : FElemements) {
    if (element->Typ == zqCSStyle && element->FCSSType == propType) return element.get();
  }
  if (!add) return nullptr;
  auto element = std::make_unique<TZqCSSParserStyleElement>(zqCSStyle);
  element->SetName(ZqCSSNameTexts[propType]);
  FElemements.push_back(std::move(element));
  return FElemements.back().get();
}

void TZqCSSParserStyle::DeleteElement(const UnicodeString& name) {
  for (size_t i = 0; i < FElemements.size(); ++i) {
    if (SameText(FElemements[i]->Name(), name)) {
      FElemements.erase(FElemements.begin() + static_cast<std::ptrdiff_t>(i));
      // Leaves at once: the first match alone goes, and the erase has shifted the indices that the
      // loop counts on.
      return;
    }
  }
}

void TZqCSSParserStyle::Delete(int32_t index) {
  if (index < 0 || index >= ElementCount()) throw EListError("List index out of bounds");
  FElemements.erase(FElemements.begin() + index);
}

void TZqCSSParserStyle::ClearElements() {
  FElemements.clear();
  FDeleted = false;
}

// ================================================================== parser

TZqCSSParser::TZqCSSParser(TZqCSSParserStyleClass styleClass, TZqCustomTextReader* aReader)
    : FStyleClass(styleClass != nullptr ? styleClass : ZqCSSStyleClassOf<TZqCSSParserStyle>()),
      FReader(aReader) {}

TZqCSSParser::~TZqCSSParser() = default;

void TZqCSSParser::Clear() { FStyles.clear(); }

// Replaces the rules held so far. ParseCSSTable calls back with the name and body of a rule, or
// with the text of a comment, and the callback appends one rule object for each call.
void TZqCSSParser::SetAsString(const UnicodeString& text) {
  Clear();
  ZQCSS::ParseCSSTable(text, nullptr,
                       [this](const UnicodeString& name, const UnicodeString& definition,
                              bool isComment) {
                         // FStyleClass makes the object, so a parser given another class fills its
                         // list with rules of that class.
                         std::unique_ptr<TZqCSSParserStyle> rule = FStyleClass(FReader);
                         if (isComment) {
                           rule->IsComment = true;
                           rule->Text = definition;
                         } else {
                           // The name is split into its parts for GetStyle to compare, while FName
                           // keeps it in one piece.
                           ZQCSS::ParseName(name, rule->aNameSpace, rule->aClass, rule->aName,
                                            rule->aID);
                           // Blanks after a comma of a selector list are no
                           // part of the name either.
                           rule->FName = Trim(name);
                           rule->SetAsString(definition);
                         }
                         FStyles.push_back(std::move(rule));
                       });
}

UnicodeString TZqCSSParser::AsString() {
  UnicodeString out;
  // Goes through the AsString of each rule and so runs its BeforeWrite; a CR LF ends every rule.
  for (const auto& rule : FStyles) out += rule->AsString() + u"\r\n";
  return out;
}

TZqCSSParserStyle* TZqCSSParser::GetAStyle(int32_t index) const {
  if (index < 0 || index >= StyleCount()) throw EListError("List index out of bounds");
  return FStyles[static_cast<size_t>(index)].get();
}

// Finds the rule whose four parts match, ignoring case; an empty part matches just an empty one.
// When there is none, an empty rule is appended, so a mere lookup can lengthen the style sheet.
// The parser owns the result.
TZqCSSParserStyle* TZqCSSParser::GetStyle(const UnicodeString& aNameSpace,
                                          const UnicodeString& aClass, const UnicodeString& aID,
                                          const UnicodeString& aName) {
  for (const auto& rule : FStyles) {
    if (SameText(rule->aNameSpace, aNameSpace) && SameText(rule->aClass, aClass) &&
        SameText(rule->aID, aID) && SameText(rule->aName, aName)) {
      return rule.get();
    }
  }
  std::unique_ptr<TZqCSSParserStyle> rule = FStyleClass(FReader);
  rule->aNameSpace = aNameSpace;
  rule->aClass = aClass;
  rule->aID = aID;
  rule->aName = aName;
  // Builds the name in the order in which the rule's AsString writes it: namespace, class, name,
  // then ID, as in "ns:p.note#x".
  UnicodeString name = aNameSpace.empty() ? UnicodeString() : aNameSpace + u":";
  name += aClass;
  if (!aName.empty()) name += u"." + aName;
  if (!aID.empty()) name += u"#" + aID;
  rule->FName = name;
  FStyles.push_back(std::move(rule));
  return FStyles.back().get();
}
