// Parameter look-ups of the HTML reader. The reader asks only for names it
// spells in lower case, and a tag keeps the names it read in lower case, so
// a plain comparison finds them without folding the case of every name at
// every question.
#pragma once

#include <cstdint>
#include <string_view>

#include "source/model/ZqCustomHTMLTag.h"

namespace zqhtml {

// The first parameter of that name; -1 when none.
inline int32_t ParamAt(const TZqCustomHTMLTag& tag, std::u16string_view lowercaseName) {
  const int32_t count = tag.ParamCount();
  for (int32_t i = 0; i < count; ++i) {
    if (tag.LowercaseParamName(i) == lowercaseName) return i;
  }
  return -1;
}

inline bool HasParam(const TZqCustomHTMLTag& tag, std::u16string_view lowercaseName) {
  return tag.ParamCount() != 0 && ParamAt(tag, lowercaseName) >= 0;
}

// The character references of a parameter value decoded as a browser does:
// named ones and numbers ("&amp;", "&#39;", "&#x26;") end with ";"; a number
// that is no character gives U+FFFD. What is no reference stays as written.
UnicodeString DecodeReferences(const UnicodeString& value);

// The value with one leading and one trailing quote removed and its
// character references decoded; defaultValue when there is no such parameter.
inline UnicodeString ParamText(const TZqCustomHTMLTag& tag, std::u16string_view lowercaseName,
                               const UnicodeString& defaultValue) {
  if (tag.ParamCount() == 0) return defaultValue;
  const int32_t i = ParamAt(tag, lowercaseName);
  if (i < 0 || i >= tag.Count()) return defaultValue;
  UnicodeString value = tag.Strings(i);
  auto quote = [](char16_t ch) { return ch == u'"' || ch == u'\''; };
  if (!value.empty() && quote(value.front())) value.erase(0, 1);
  if (!value.empty() && quote(value.back())) value.pop_back();
  if (value.find(u'&') == UnicodeString::npos) return value;
  return DecodeReferences(value);
}

// The value as an integer; defaultValue when missing or no integer.
inline int32_t ParamNumber(const TZqCustomHTMLTag& tag, std::u16string_view lowercaseName,
                           int32_t defaultValue) {
  if (tag.ParamCount() == 0) return defaultValue;
  return tag.ParamValue(ParamAt(tag, lowercaseName), defaultValue);
}

}  // namespace zqhtml
