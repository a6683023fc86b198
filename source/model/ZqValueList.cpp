/*
 * Keeps name=value entries as plain strings in the inherited string list and splits them at the
 * first "=" whenever they are read, so no parsed copy has to be kept in step. Merge writes through
 * AddValue, which makes an empty value a deletion. The one-line forms use the string list's own
 * delimited text, and the CSS-like form only swaps characters on top of the semicolon form.
 */
#include "source/model/ZqValueList.h"

#include <algorithm>

#include "platform/rtl/strutils.h"

namespace {

// Lends the list the semicolon and the double quote for reading one text;
// its own delimiter and quote character come back afterwards.
class TSemicolonForm {
public:
  explicit TSemicolonForm(TStrings& list)
      : FList(list), FDelimiter(list.Delimiter()), FQuote(list.QuoteChar()) {
    list.SetDelimiter(u';');
    list.SetQuoteChar(u'"');
  }
  // Runs when the parsing throws as well, so the borrowed settings cannot stick to the list.
  ~TSemicolonForm() {
    FList.SetDelimiter(FDelimiter);
    FList.SetQuoteChar(FQuote);
  }
  TSemicolonForm(const TSemicolonForm&) = delete;
  TSemicolonForm& operator=(const TSemicolonForm&) = delete;

private:
  TStrings& FList;
  char16_t FDelimiter;
  char16_t FQuote;
};

UnicodeString Replaced(UnicodeString text, char16_t from, char16_t to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

}  // namespace

// The result is a view into entry and must not outlive it. "a=b=c" has the name "a" and the value
// "b=c".
std::u16string_view TZqValueList::EntryName(std::u16string_view entry) {
  const size_t eq = entry.find(u'=');
  return eq == std::u16string_view::npos ? entry : entry.substr(0, eq);
}

std::u16string_view TZqValueList::EntryValue(std::u16string_view entry) {
  const size_t eq = entry.find(u'=');
  return eq == std::u16string_view::npos ? std::u16string_view() : entry.substr(eq + 1);
}

// Later duplicates stay: with "a=1" and "a=2", an empty value for "a" leaves "a=2", which GetValue
// then finds.
void TZqValueList::AddValue(const UnicodeString& valueName, const UnicodeString& value) {
  for (int32_t i = 0; i < Count(); ++i) {
    if (!SameText(EntryName(Strings(i)), valueName)) continue;
    if (value.empty()) {
      Delete(i);
    } else {
      SetStrings(i, valueName + u"=" + value);
    }
    return;
  }
  if (!value.empty()) Add(valueName + u"=" + value);
}

void TZqValueList::RemoveValue(std::u16string_view valueName) {
  BeginUpdate();
  // Backwards, so that a deletion does not shift entries still to be tested.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (SameText(EntryName(Strings(i)), valueName)) Delete(i);
  }
  EndUpdate();
}

UnicodeString TZqValueList::GetValue(std::u16string_view valName) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const UnicodeString entry = Strings(i);
    const size_t eq = entry.find(u'=');
    // Unlike AddValue, a bare entry "a" is passed over here, and a later "a=1" can still answer.
    if (eq != UnicodeString::npos && SameText(std::u16string_view(entry).substr(0, eq), valName)) {
      return entry.substr(eq + 1);
    }
  }
  return UnicodeString();
}

UnicodeString TZqValueList::GetValueStr(int32_t index) const {
  return UnicodeString(EntryValue(Strings(index)));
}

void TZqValueList::SetValueStr(int32_t index, const UnicodeString& value) {
  const UnicodeString entry = Strings(index);
  const size_t eq = entry.find(u'=');
  const UnicodeString name = eq == UnicodeString::npos ? UnicodeString() : entry.substr(0, eq);
  SetStrings(index, name + u"=" + value);
}

bool TZqValueList::Matching(int32_t index, std::u16string_view withName,
                            UnicodeString& valueStr) const {
  const UnicodeString entry = Strings(index);
  const size_t eq = entry.find(u'=');
  const std::u16string_view name =
      eq == UnicodeString::npos ? std::u16string_view() : std::u16string_view(entry).substr(0, eq);
  if (!SameText(name, withName)) return false;
  valueStr = UnicodeString(EntryValue(entry));
  return true;
}

void TZqValueList::Merge(const TStrings& source) {
  // AddValue may delete from this list, which must not be the one being walked.
  if (&source == this) return;
  BeginUpdate();
  for (int32_t i = 0; i < source.Count(); ++i) {
    const UnicodeString entry = source.Strings(i);
    AddValue(UnicodeString(EntryName(entry)), UnicodeString(EntryValue(entry)));
  }
  EndUpdate();
}

bool TZqValueList::Empty() const {
  return Count() == 0 || (Count() == 1 && Trim(Strings(0)).empty());
}

UnicodeString TZqValueList::SemiColonText() const {
  TStringList joined;
  joined.SetDelimiter(u';');
  joined.SetQuoteChar(u'"');
  // Passed on so that the text is written by the same delimiter rule that SetSemiColonText reads
  // it with.
  joined.SetStrictDelimiter(StrictDelimiter());
  joined.AddStrings(*this);
  return joined.DelimitedText();
}

void TZqValueList::SetSemiColonText(std::u16string_view text) {
  {
    TSemicolonForm form(*this);
    SetDelimitedText(text);
  }
  // Listeners hear of the new text once more after the list itself
  // reported the change.
  Changed();
}

UnicodeString TZqValueList::CSSText() const { return Replaced(SemiColonText(), u'=', u':'); }

void TZqValueList::SetCSSText(std::u16string_view text) {
  SetSemiColonText(Replaced(UnicodeString(text), u':', u'='));
}
