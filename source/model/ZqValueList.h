// A list of name=value entries with case-insensitive lookup, merging and two
// one-line text forms: semicolon-separated, and a CSS-like form with ":".
// Style definitions travel through it in their INI and CSS-like forms.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"

class TZqValueList : public TStringList {
public:
  TZqValueList() = default;

  // The first entry of that name becomes name=value, or goes when value is
  // empty; without such an entry a non-empty value is appended.
  void AddValue(const UnicodeString& valueName, const UnicodeString& value);
  // Deletes every entry of that name.
  void RemoveValue(std::u16string_view valueName);
  // The value of the first entry with "=" and that name; empty when none.
  UnicodeString GetValue(std::u16string_view valName) const;
  UnicodeString GetValueStr(int32_t index) const;
  // The entry keeps its name (an entry without "=" has none).
  void SetValueStr(int32_t index, const UnicodeString& value);
  // True when the entry at index has that name (an entry without "=" has
  // an empty name); valueStr then receives its value.
  bool Matching(int32_t index, std::u16string_view withName, UnicodeString& valueStr) const;
  // AddValue for every entry of source, in order.
  void Merge(const TStrings& source);
  // No entries, or a single blank one.
  bool Empty() const;

  // Entries joined by ";", quoted where they hold blanks, control
  // characters, ";" or quotes.
  UnicodeString SemiColonText() const;
  void SetSemiColonText(std::u16string_view text);
  // The semicolon text with ":" in place of "=".
  UnicodeString CSSText() const;
  void SetCSSText(std::u16string_view text);

  // The text before the first "=", or the whole entry without one.
  static std::u16string_view EntryName(std::u16string_view entry);
  // The text after the first "=", or empty.
  static std::u16string_view EntryValue(std::u16string_view entry);
};
