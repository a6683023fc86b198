/*
 * Splits a field instruction into switches and plain values once, on construction, and answers
 * queries from the resulting string list. Parse stores a switch and its value as one name=value
 * entry, so the getters tell the two kinds apart by the equals sign. The date methods build on
 * GetValue, first looking the picture up as a value and then searching for one inside a switch
 * name.
 */
#include "source/model/ZqWordCommands.h"

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqStringBuilder.h"

TZqWordCommands::TZqWordCommands(const UnicodeString& fromString) { Parse(fromString); }

TZqWordCommands::TZqWordCommands(const TZqStringBuilder& fromBuilder) {
  Parse(fromBuilder.GetString());
}

// Each pass either consumes a character or stands on a final blank, so the loop ends. Text of one
// character or none gives no entry.
void TZqWordCommands::Parse(const UnicodeString& text) {
  // Names and blank runs stop before the last character, so a switch at
  // the very end (\h) is read as a value.
  const size_t n = text.size();
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i + 1 < n && text[i] <= 32) ++i;
  };
  while (i + 1 < n) {
    skipBlanks();
    UnicodeString name;
    if (text[i] == u'\\') {
      // Only the first backslash is dropped: \\@ is stored under the name \@, which
      // DateTimePicture also looks for.
      const size_t from = ++i;
      while (i + 1 < n && text[i] > 32) ++i;
      name = text.substr(from, i - from);
      skipBlanks();
    }
    UnicodeString value;
    // Quotation marks keep blanks inside a value; without a closing mark the value runs to the end
    // of the text.
    if (i + 1 < n && text[i] == u'"') {
      const size_t from = ++i;
      while (i < n && text[i] != u'"') ++i;
      value = text.substr(from, i - from);
      if (i < n) ++i;  // the closing quotation mark
    } else {
      const size_t from = i;
      while (i < n && text[i] > 32) ++i;
      value = text.substr(from, i - from);
    }
    // An empty value adds no equals sign, so \l "" is stored as l alone.
    if (!name.empty() && !value.empty()) {
      Add(name + u"=" + value);
    } else if (!name.empty()) {
      Add(name);
    } else if (!value.empty()) {
      Add(value);
    }
  }
}

UnicodeString TZqWordCommands::GetSymbol() const {
  for (int32_t i = 0; i < Count(); ++i) {
    const UnicodeString entry = Strings(i);
    if (entry.find(u'=') != UnicodeString::npos) continue;
    // Words convert to 0 and are passed over: in SYMBOL 183 the first entry fails and 183 is
    // taken.
    const int32_t code = StrToIntDef(entry, 0);
    // Surrogates (0xD800 to 0xDFFF) are no characters of their own.
    if (code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
      UnicodeString symbol;
      AppendCodePoint(symbol, static_cast<char32_t>(code));
      return symbol;
    }
  }
  return UnicodeString();
}

UnicodeString TZqWordCommands::GetValue(const UnicodeString& name) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const UnicodeString entry = Strings(i);
    const size_t eq = entry.find(u'=');
    if (eq == UnicodeString::npos || eq == 0) continue;
    // The split is at the first equals sign, so a value may contain more of them.
    if (SameText(std::u16string_view(entry).substr(0, eq), name)) return entry.substr(eq + 1);
  }
  return UnicodeString();
}

float TZqWordCommands::GetValueF(const UnicodeString& name) const {
  const UnicodeString value = GetValue(name);
  if (value.empty()) return 0.0f;
  return static_cast<float>(StrToFloat(value));
}

UnicodeString TZqWordCommands::DateTimePicture() const {
  // The switch as the parser gives it: "@", or with the backslashes of an
  // instruction whose escapes were kept.
  static constexpr std::u16string_view kNames[] = {u"@", u"\\@", u"\\\\@"};
  for (const std::u16string_view name : kNames) {
    const UnicodeString value = GetValue(UnicodeString(name));
    if (!value.empty()) return value;
  }
  // A picture glued to its switch (\@yyyy, \@"dd.MM.yyyy") is read as the
  // switch's name; what follows it belongs to the next token.
  for (int32_t i = 0; i < Count(); ++i) {
    const UnicodeString entry = Strings(i);
    const UnicodeString glued = entry.substr(0, entry.find(u'='));
    for (const std::u16string_view name : kNames) {
      // At most one of the names can begin an entry, so their order does not matter here.
      if (glued.size() <= name.size() || glued.compare(0, name.size(), name) != 0) continue;
      UnicodeString picture = glued.substr(name.size());
      if (picture.front() == u'"') picture.erase(0, 1);
      // Removing the opening mark may have left nothing, hence the second test for empty.
      if (!picture.empty() && picture.back() == u'"') picture.pop_back();
      if (!picture.empty()) return picture;
    }
  }
  return UnicodeString();
}

UnicodeString TZqWordCommands::DateTimeText(TDateTime value, bool time) const {
  const UnicodeString picture = DateTimePicture();
  if (!picture.empty()) {
    try {
      return FormatDateTime(picture, value);
    } catch (const Exception&) {
      // The short form below.
    }
  }
  return time ? TimeToStr(value) : DateToStr(value);
}
