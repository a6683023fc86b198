/*
 * Holds lists of text lines with attached objects and turns them into line-break text, name=value
 * entries, delimited text and encoded streams, and back. The base class does this through virtual
 * calls such as Get, Put, Insert and Delete, which the in-memory list overrides over one vector.
 * Loading runs from LoadFromStream through SetText to SetLines, so the new lines are complete
 * before the old ones are cleared. Update brackets nest through a counter that silences change
 * events while it is above 0. A sorted list depends on its lines staying in CompareStrings order,
 * as finding and adding use binary search.
 */
#include "platform/rtl/stringlist.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"

namespace {

// Blanks and control characters end an entry of non-strict delimited text.
bool IsBlank(char16_t c) { return c <= u' '; }

// Runs work inside BeginUpdate/EndUpdate, also when it raises. Not a scope
// guard: EndUpdate calls OnChange, which may raise in turn.
template <typename Work>
void InUpdate(TStrings& strings, Work work) {
  // Stands outside the try: when OnChanging raises here the counter has not gone up yet, so there
  // is nothing for EndUpdate to close.
  strings.BeginUpdate();
  try {
    work();
  } catch (...) {
    strings.EndUpdate();
    throw;
  }
  strings.EndUpdate();
}

struct TByteOrderMark {
  std::string_view bytes;
  uint32_t codePage;
};
constexpr TByteOrderMark kByteOrderMarks[] = {
    {"\xEF\xBB\xBF", CP_UTF8},
    {"\xFF\xFE", CP_UTF16LE},
    {"\xFE\xFF", CP_UTF16BE},
};

// Reads a quoted part starting at the quote character at `pos`; answers the
// position after its closing quote (or the end of the text).
size_t ReadQuoted(std::u16string_view text, size_t pos, char16_t quote, UnicodeString& item) {
  // Given "a""b",c at position 0 and " as the quote character, this appends a"b to item and
  // answers 6, the position of the comma.
  ++pos;
  while (pos < text.size()) {
    const char16_t c = text[pos++];
    if (c != quote) {
      item += c;
    } else if (pos < text.size() && text[pos] == quote) {
      item += quote;
      ++pos;
    } else {
      break;
    }
  }
  return pos;
}

}  // namespace

// ---------------------------------------------------------------- TStrings

TStrings::~TStrings() = default;

void TStrings::IndexError(int32_t index) {
  throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

// A descendant that keeps no objects inherits this pair: objects read as null and writes are
// dropped, so AddObject and InsertObject still work for the text alone.
TObject* TStrings::GetObject(int32_t) const { return nullptr; }

void TStrings::PutObject(int32_t, TObject*) {}

// The object is read first because Delete takes it away with the line. Replacing the last line
// inserts at a position equal to the reduced count, so Insert must accept that.
void TStrings::Put(int32_t index, const UnicodeString& s) {
  TObject* object = GetObject(index);
  InUpdate(*this, [&] {
    Delete(index);
    InsertObject(index, s, object);
  });
}

void TStrings::SetUpdateState(bool) {}

// abc and ABC collate as 0 without being the same text, then compare equal as ABC with ABC, so 0
// here means equal apart from case.
int32_t TStrings::CompareStrings(std::u16string_view a, std::u16string_view b) const {
  const int32_t result = WideCompareText(a, b);
  if (result != 0 || a == b) return result;
  // Collation ignores some characters altogether; texts that differ in more
  // than case must still differ.
  return CompareStr(WideUpperCase(a), WideUpperCase(b));
}

int32_t TStrings::Add(const UnicodeString& s) {
  const int32_t index = Count();
  Insert(index, s);
  return index;
}

int32_t TStrings::AddObject(const UnicodeString& s, TObject* object) {
  const int32_t index = Add(s);
  // Uses the position Add answered, not the old count, since a descendant may place the line
  // elsewhere.
  PutObject(index, object);
  return index;
}

void TStrings::InsertObject(int32_t index, const UnicodeString& s, TObject* object) {
  Insert(index, s);
  PutObject(index, object);
}

void TStrings::AddStrings(const TStrings& strings) {
  const int32_t count = strings.Count();
  if (count == 0) return;
  std::vector<UnicodeString> lines;
  std::vector<TObject*> objects;
  lines.reserve(size_t(count));
  objects.reserve(size_t(count));
  // Taken first, so that adding a list to itself adds each line once.
  for (int32_t i = 0; i < count; ++i) {
    lines.push_back(strings.Get(i));
    objects.push_back(strings.GetObject(i));
  }
  InUpdate(*this, [&] {
    for (int32_t i = 0; i < count; ++i) AddObject(lines[size_t(i)], objects[size_t(i)]);
  });
}

void TStrings::Exchange(int32_t index1, int32_t index2) {
  const UnicodeString s1 = Get(index1);
  const UnicodeString s2 = Get(index2);
  TObject* object1 = GetObject(index1);
  TObject* object2 = GetObject(index2);
  InUpdate(*this, [&] {
    Put(index1, s2);
    PutObject(index1, object2);
    Put(index2, s1);
    PutObject(index2, object1);
  });
}

// newIndex is the position in the finished list. Moving 0 to 2 in A B C D deletes A, leaving B C
// D, and inserts at 2, giving B C A D.
void TStrings::Move(int32_t curIndex, int32_t newIndex) {
  if (curIndex == newIndex) return;
  // Checked before the bracket, as Delete would already have removed the line by the time
  // InsertObject found a bad position.
  if (newIndex < 0 || newIndex >= Count()) IndexError(newIndex);
  const UnicodeString s = Get(curIndex);
  TObject* object = GetObject(curIndex);
  InUpdate(*this, [&] {
    Delete(curIndex);
    InsertObject(newIndex, s, object);
  });
}

int32_t TStrings::IndexOf(std::u16string_view s) const {
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

// Lines without the separator are passed over, so an empty name finds =x but not x.
int32_t TStrings::IndexOfName(std::u16string_view name) const {
  for (int32_t i = 0, n = Count(); i < n; ++i) {
    const UnicodeString s = Get(i);
    const size_t separator = s.find(FNameValueSeparator);
    if (separator != UnicodeString::npos &&
        CompareStrings(std::u16string_view(s).substr(0, separator), name) == 0)
      return i;
  }
  return -1;
}

int32_t TStrings::IndexOfObject(const TObject* object) const {
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

UnicodeString TStrings::Names(int32_t index) const {
  const UnicodeString s = Get(index);
  const size_t separator = s.find(FNameValueSeparator);
  return separator == UnicodeString::npos ? UnicodeString() : s.substr(0, separator);
}

UnicodeString TStrings::ValueFromIndex(int32_t index) const {
  const UnicodeString s = Get(index);
  const size_t separator = s.find(FNameValueSeparator);
  return separator == UnicodeString::npos ? UnicodeString() : s.substr(separator + 1);
}

UnicodeString TStrings::Values(std::u16string_view name) const {
  const int32_t index = IndexOfName(name);
  return index < 0 ? UnicodeString() : ValueFromIndex(index);
}

void TStrings::SetValues(std::u16string_view name, std::u16string_view value) {
  const int32_t index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  UnicodeString entry(name);
  entry += FNameValueSeparator;
  entry += value;
  if (index < 0)
    Add(entry);
  else
    Put(index, entry);
}

void TStrings::SetValueFromIndex(int32_t index, std::u16string_view value) {
  if (value.empty()) {
    Delete(index);
    return;
  }
  UnicodeString entry = Names(index);
  entry += FNameValueSeparator;
  entry += value;
  Put(index, entry);
}

// Measures first, with two units per line for CR LF, so the result is allocated once: a and b need
// 6 units. An empty list gives empty text, a list of one empty line gives a lone CR LF.
UnicodeString TStrings::Text() const {
  const int32_t count = Count();
  std::vector<UnicodeString> lines;
  lines.reserve(size_t(count));
  size_t length = 0;
  for (int32_t i = 0; i < count; ++i) {
    lines.push_back(Get(i));
    length += lines.back().size() + 2;
  }
  UnicodeString text;
  text.reserve(length);
  for (const UnicodeString& line : lines) {
    text += line;
    text += u"\r\n";
  }
  return text;
}

void TStrings::SetLines(const std::vector<UnicodeString>& lines) {
  InUpdate(*this, [&] {
    Clear();
    for (const UnicodeString& line : lines) Add(line);
  });
}

// The text a CR LF LF b gives the lines a, an empty one and b: CR LF counts as one break, and the
// LF after it ends an empty line.
void TStrings::SetText(std::u16string_view text) {
  std::vector<UnicodeString> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    lines.emplace_back(text.substr(start, end - start));
    if (end < text.size()) {
      const bool crlf = text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n';
      end += crlf ? 2 : 1;
    }
    start = end;
  }
  SetLines(lines);
}

UnicodeString TStrings::JoinDelimited(char16_t delimiter, char16_t quote, bool strict) const {
  const int32_t count = Count();
  // A single empty entry is quoted, or it would read back as no entry.
  if (count == 1 && Get(0).empty()) return UnicodeString(2, quote);
  UnicodeString text;
  for (int32_t i = 0; i < count; ++i) {
    const UnicodeString s = Get(i);
    // Quoting is decided by what would split the entry on reading. Without strict, the entries a b
    // and c"d become "a b","c""d"; with strict, the first stays bare.
    const bool quoted = std::any_of(s.begin(), s.end(), [&](char16_t c) {
      return c == delimiter || c == quote || (!strict && IsBlank(c));
    });
    if (i > 0) text += delimiter;
    if (!quoted) {
      text += s;
      continue;
    }
    text += quote;
    for (char16_t c : s) {
      if (c == quote) text += quote;
      text += c;
    }
    text += quote;
  }
  return text;
}

// Collects the entries first and replaces the lines at the end. Without strict, the text a b, "c
// d", gives four entries: a, b, c d and an empty one for the closing comma.
void TStrings::SplitDelimited(std::u16string_view text, char16_t delimiter, char16_t quote,
                              bool strict) {
  std::vector<UnicodeString> items;
  const size_t n = text.size();
  size_t pos = 0;
  auto skipBlanks = [&] {
    if (!strict)
      while (pos < n && IsBlank(text[pos])) ++pos;
  };
  skipBlanks();
  while (pos < n) {
    UnicodeString item;
    const bool quoted = text[pos] == quote;
    // With strict, text after the closing quote still joins the entry: "a"b,c gives ab and c.
    // Otherwise it starts a new one: a, b and c.
    if (quoted) pos = ReadQuoted(text, pos, quote, item);
    // Strict text runs to the delimiter; other text also ends at a blank,
    // and a quoted entry ends with its closing quote.
    if (strict || !quoted)
      while (pos < n && text[pos] != delimiter && (strict || !IsBlank(text[pos])))
        item += text[pos++];
    items.push_back(std::move(item));
    skipBlanks();
    if (pos < n && text[pos] == delimiter) {
      ++pos;
      skipBlanks();
      // A delimiter at the end stands before one more, empty, entry.
      if (pos == n) items.emplace_back();
    }
  }
  SetLines(items);
}

UnicodeString TStrings::CommaText() const { return JoinDelimited(u',', u'"', false); }

void TStrings::SetCommaText(std::u16string_view text) { SplitDelimited(text, u',', u'"', false); }

UnicodeString TStrings::DelimitedText() const {
  return JoinDelimited(FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStrings::SetDelimitedText(std::u16string_view text) {
  SplitDelimited(text, FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStrings::BeginUpdate() {
  // Called while the counter is still 0, because Changing tests for that; raising it first would
  // silence OnChanging.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  // An unmatched call is ignored, so the counter never goes below 0. The drop to 0 comes before
  // SetUpdateState, which lets Changed through.
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::Assign(const TPersistent* source) {
  const auto* strings = dynamic_cast<const TStrings*>(source);
  if (!strings) {
    TPersistent::Assign(source);
    return;
  }
  // Without this, Clear would empty the source before AddStrings reads it.
  if (strings == this) return;
  InUpdate(*this, [&] {
    Clear();
    AddStrings(*strings);
  });
}

void TStrings::LoadFromStream(TStream& stream, uint32_t codePage) {
  const int64_t remaining = stream.Size() - stream.Position();
  TMemoryStream buffer;
  if (remaining > 0) {
    buffer.SetCapacity(remaining);
    buffer.CopyFrom(stream, remaining);
  }
  std::string_view bytes(reinterpret_cast<const char*>(buffer.Memory()),
                         static_cast<size_t>(buffer.Size()));
  for (const TByteOrderMark& mark : kByteOrderMarks) {
    if (bytes.starts_with(mark.bytes)) {
      bytes.remove_prefix(mark.bytes.size());
      codePage = mark.codePage;
      break;
    }
  }
  SetText(CodePageToUnicode(codePage, bytes));
}

void TStrings::LoadFromFile(const UnicodeString& fileName, uint32_t codePage) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file, codePage);
}

void TStrings::SaveToStream(TStream& stream, uint32_t codePage) const {
  codePage = ResolveCodePage(codePage);
  std::string bytes;
  for (const TByteOrderMark& mark : kByteOrderMarks)
    if (mark.codePage == codePage) bytes = mark.bytes;
  bytes += UnicodeToCodePage(codePage, Text());
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TStrings::SaveToFile(const UnicodeString& fileName, uint32_t codePage) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file, codePage);
}

// ------------------------------------------------------------- TStringList

TStringList::~TStringList() = default;

void TStringList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
}

void TStringList::CheckUnsorted() const {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
}

// The methods that alter FList call this before they touch it, so an exception from OnChanging
// leaves the lines as they were.
void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

int32_t TStringList::CompareStrings(std::u16string_view a, std::u16string_view b) const {
  return FCaseSensitive ? CompareStr(a, b) : TStrings::CompareStrings(a, b);
}

UnicodeString TStringList::Get(int32_t index) const {
  CheckIndex(index);
  return FList[size_t(index)].FString;
}

TObject* TStringList::GetObject(int32_t index) const {
  CheckIndex(index);
  return FList[size_t(index)].FObject;
}

void TStringList::Put(int32_t index, const UnicodeString& s) {
  // New text may not belong at this position in a sorted list. PutObject has no such check, as
  // objects play no part in the order.
  CheckUnsorted();
  CheckIndex(index);
  Changing();
  FList[size_t(index)].FString = s;
  Changed();
}

void TStringList::PutObject(int32_t index, TObject* object) {
  CheckIndex(index);
  Changing();
  FList[size_t(index)].FObject = object;
  Changed();
}

// Relies on the caller for an index from 0 to the count and, in a sorted list, for the right
// place.
void TStringList::InsertItem(int32_t index, const UnicodeString& s, TObject* object) {
  Changing();
  FList.insert(FList.begin() + index, TStringItem{s, object});
  Changed();
}

int32_t TStringList::Add(const UnicodeString& s) { return AddObject(s, nullptr); }

int32_t TStringList::AddObject(const UnicodeString& s, TObject* object) {
  int32_t index = GetCount();
  if (FSorted) {
    if (Find(s, index)) {
      switch (FDuplicates) {
        case dupIgnore:
          // The line already there keeps its own object; the one passed in is not stored.
          return index;
        case dupError:
          throw EStringListError("String list does not allow duplicates");
        case dupAccept:
          // In a, b, b, c Find answers 1 for b; this search answers 3, so equal lines keep the
          // order they were added in.
          index = SearchSorted(s, true);  // behind its equals
          break;
      }
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TStringList::Insert(int32_t index, const UnicodeString& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int32_t index, const UnicodeString& s, TObject* object) {
  CheckUnsorted();
  if (index < 0 || index > GetCount()) IndexError(index);
  InsertItem(index, s, object);
}

void TStringList::Delete(int32_t index) {
  CheckIndex(index);
  Changing();
  FList.erase(FList.begin() + index);
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  FList.clear();
  Changed();
}

void TStringList::Exchange(int32_t index1, int32_t index2) {
  CheckUnsorted();
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(FList[size_t(index1)], FList[size_t(index2)]);
  Changed();
}

void TStringList::Move(int32_t curIndex, int32_t newIndex) {
  CheckUnsorted();
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  if (curIndex == newIndex) return;
  Changing();
  const auto from = FList.begin() + curIndex;
  const auto to = FList.begin() + newIndex;
  // Only the lines between the two positions shift. In A B C D, 0 to 2 gives B C A D and 3 to 1
  // gives A D B C.
  if (curIndex < newIndex)
    std::rotate(from, from + 1, to + 1);
  else
    std::rotate(to, from, from + 1);
  Changed();
}

// Lines before low belong in front of the answer, lines from high on do not. For b in a, b, b, d
// the answer is 1, or 3 with afterEqual.
int32_t TStringList::SearchSorted(std::u16string_view s, bool afterEqual) const {
  int32_t low = 0;
  int32_t high = GetCount();
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    const int32_t order = CompareStrings(FList[size_t(middle)].FString, s);
    if (order < 0 || (afterEqual && order == 0))
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

bool TStringList::Find(std::u16string_view s, int32_t& index) const {
  if (!FSorted) {
    // Has to name the base class: the overriding IndexOf calls Find, and the two would call each
    // other without end.
    index = TStrings::IndexOf(s);
    const bool found = index >= 0;
    if (!found) index = GetCount();
    return found;
  }
  index = SearchSorted(s, false);
  // The search only answers where s would go, which may be the end or a greater line, so equality
  // is tested here.
  return index < GetCount() && CompareStrings(FList[size_t(index)].FString, s) == 0;
}

int32_t TStringList::IndexOf(std::u16string_view s) const {
  int32_t index;
  return Find(s, index) ? index : -1;
}

// Sorts positions instead of lines, so compare can read the list by index throughout. The lines c,
// a, b give the order 1, 2, 0. An exception from compare comes before Changing and leaves the list
// untouched.
void TStringList::SortBy(const std::function<int32_t(int32_t, int32_t)>& compare) {
  if (FList.size() < 2) return;
  std::vector<int32_t> order(FList.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return compare(a, b) < 0; });
  Changing();
  std::vector<TStringItem> sorted;
  sorted.reserve(FList.size());
  for (int32_t i : order) sorted.push_back(std::move(FList[size_t(i)]));
  FList = std::move(sorted);
  Changed();
}

void TStringList::Sort() {
  if (FSorted) return;
  SortBy([this](int32_t a, int32_t b) {
    return CompareStrings(FList[size_t(a)].FString, FList[size_t(b)].FString);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  CheckUnsorted();
  SortBy([&](int32_t a, int32_t b) { return compare(*this, a, b); });
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == FSorted) return;
  // Sort does nothing once FSorted is set, so it has to run first.
  if (sorted) Sort();
  FSorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == FCaseSensitive) return;
  FCaseSensitive = caseSensitive;
  if (FSorted) {
    // The new comparison may order lines differently. The flag is lowered for a moment because
    // Sort leaves a sorted list alone.
    FSorted = false;
    Sort();
    FSorted = true;
  }
}

void TStringList::SetCapacity(int32_t capacity) {
  if (capacity > GetCount()) FList.reserve(size_t(capacity));
}
