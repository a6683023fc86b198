#include "source/model/ZqWordCommands.h"

#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqStringBuilder.h"

TZqWordCommands::TZqWordCommands(const UnicodeString& fromString) { Parse(fromString); }

TZqWordCommands::TZqWordCommands(const TZqStringBuilder& fromBuilder) {
  Parse(fromBuilder.GetString());
}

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
      const size_t from = ++i;
      while (i + 1 < n && text[i] > 32) ++i;
      name = text.substr(from, i - from);
      skipBlanks();
    }
    UnicodeString value;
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
    const int32_t code = StrToIntDef(entry, 0);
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
    if (SameText(std::u16string_view(entry).substr(0, eq), name)) return entry.substr(eq + 1);
  }
  return UnicodeString();
}

float TZqWordCommands::GetValueF(const UnicodeString& name) const {
  const UnicodeString value = GetValue(name);
  if (value.empty()) return 0.0f;
  return static_cast<float>(StrToFloat(value));
}
