// Lists of text lines, each line with an optional object, and their text
// forms: lines (Text), name=value entries, and one-line delimited text.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/types.h"

class TStream;

// The abstract list of lines. Descendants keep the lines; this class builds
// the text forms, the name=value access, searching, update brackets and
// loading and saving on top of Get/Put/Insert/Delete.
//
// Delimited text: entries are joined with Delimiter; an entry is put between
// QuoteChar (inner quote characters doubled) when it holds the delimiter or
// the quote character, or, unless StrictDelimiter, a blank or control
// character. Reading splits at the delimiter and, unless StrictDelimiter,
// also at unquoted blanks and control characters, skipping blanks before an
// entry; a quoted part runs to its closing quote (a doubled quote standing
// for one) or to the end of the text.
class TStrings : public TPersistent {
public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;
  ~TStrings() override;

  int32_t Count() const { return GetCount(); }
  // Index errors raise EStringListError "List index out of bounds (<index>)".
  UnicodeString Strings(int32_t index) const { return Get(index); }
  void SetStrings(int32_t index, const UnicodeString& s) { Put(index, s); }
  TObject* Objects(int32_t index) const { return GetObject(index); }
  void SetObjects(int32_t index, TObject* object) { PutObject(index, object); }

  // Answer the position of the new line.
  virtual int32_t Add(const UnicodeString& s);
  virtual int32_t AddObject(const UnicodeString& s, TObject* object);
  virtual void AddStrings(const TStrings& strings);
  virtual void Insert(int32_t index, const UnicodeString& s) = 0;
  virtual void InsertObject(int32_t index, const UnicodeString& s, TObject* object);
  virtual void Delete(int32_t index) = 0;
  virtual void Clear() = 0;
  virtual void Exchange(int32_t index1, int32_t index2);
  virtual void Move(int32_t curIndex, int32_t newIndex);

  // Searches answer -1 when nothing matches. Lines compare as
  // CompareStrings does.
  virtual int32_t IndexOf(std::u16string_view s) const;
  int32_t IndexOfName(std::u16string_view name) const;
  int32_t IndexOfObject(const TObject* object) const;

  // name=value entries split at the first NameValueSeparator. A line without
  // the separator has an empty name and an empty value.
  UnicodeString Names(int32_t index) const;
  UnicodeString ValueFromIndex(int32_t index) const;
  // The value of the first entry with that name, empty when none. Writing an
  // empty value deletes the entry; writing another value replaces the
  // entry's value or appends a new entry.
  UnicodeString Values(std::u16string_view name) const;
  void SetValues(std::u16string_view name, std::u16string_view value);
  void SetValueFromIndex(int32_t index, std::u16string_view value);
  char16_t NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char16_t separator) { FNameValueSeparator = separator; }

  // Every line followed by CR LF. Writing splits at CR LF, CR or LF; a final
  // line break does not start another line.
  UnicodeString Text() const;
  void SetText(std::u16string_view text);

  // Delimited text with ',' and '"', never strict, whatever the settings.
  UnicodeString CommaText() const;
  void SetCommaText(std::u16string_view text);
  UnicodeString DelimitedText() const;
  void SetDelimitedText(std::u16string_view text);
  char16_t Delimiter() const { return FDelimiter; }
  void SetDelimiter(char16_t delimiter) { FDelimiter = delimiter; }
  char16_t QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char16_t quoteChar) { FQuoteChar = quoteChar; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool strict) { FStrictDelimiter = strict; }

  // Brackets a batch of changes: the first BeginUpdate and the last EndUpdate
  // call SetUpdateState.
  void BeginUpdate();
  void EndUpdate();
  int32_t UpdateCount() const { return FUpdateCount; }

  // From another list: its lines and objects (this list's settings stay).
  // Other sources go to the persistent assignment.
  void Assign(const TPersistent* source) override;

  // Loading reads from the stream's position to its end. A byte-order mark
  // (UTF-8, UTF-16 little- or big-endian) decides the encoding, else the
  // bytes are in codePage. The lines are replaced only once the text has
  // been read.
  void LoadFromStream(TStream& stream, uint32_t codePage = CP_ACP);
  void LoadFromFile(const UnicodeString& fileName, uint32_t codePage = CP_ACP);
  // Saving writes Text in codePage; CP_UTF8, CP_UTF16LE and CP_UTF16BE
  // start with their byte-order mark, 8-bit pages have none.
  void SaveToStream(TStream& stream, uint32_t codePage = CP_ACP) const;
  void SaveToFile(const UnicodeString& fileName, uint32_t codePage = CP_ACP) const;

protected:
  virtual UnicodeString Get(int32_t index) const = 0;
  virtual int32_t GetCount() const = 0;
  virtual TObject* GetObject(int32_t index) const;
  // Replaces a line, keeping its object.
  virtual void Put(int32_t index, const UnicodeString& s);
  virtual void PutObject(int32_t index, TObject* object);
  virtual void SetUpdateState(bool updating);
  // Case-insensitive here; TStringList follows CaseSensitive.
  virtual int32_t CompareStrings(std::u16string_view a, std::u16string_view b) const;

  [[noreturn]] static void IndexError(int32_t index);

private:
  UnicodeString JoinDelimited(char16_t delimiter, char16_t quote, bool strict) const;
  void SplitDelimited(std::u16string_view text, char16_t delimiter, char16_t quote, bool strict);
  // Replaces the lines in one update.
  void SetLines(const std::vector<UnicodeString>& lines);

  char16_t FNameValueSeparator = u'=';
  char16_t FDelimiter = u',';
  char16_t FQuoteChar = u'"';
  bool FStrictDelimiter = false;
  int32_t FUpdateCount = 0;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
// Compares the lines at two positions: <0, 0 or >0.
using TStringListSortCompare =
    std::function<int32_t(TStringList& list, int32_t index1, int32_t index2)>;

// The list of lines kept in memory. A sorted list keeps its lines in the
// order of CompareStrings, finds them by binary search and applies
// Duplicates when a line is added; placing a line by position (Insert,
// Strings write, Exchange, Move) raises on it. Changes call OnChanging before
// and OnChange after, except inside BeginUpdate/EndUpdate, which call them
// once for the batch.
class TStringList : public TStrings {
public:
  TStringList() = default;
  ~TStringList() override;

  int32_t Add(const UnicodeString& s) override;
  int32_t AddObject(const UnicodeString& s, TObject* object) override;
  void Insert(int32_t index, const UnicodeString& s) override;
  void InsertObject(int32_t index, const UnicodeString& s, TObject* object) override;
  void Delete(int32_t index) override;
  void Clear() override;
  void Exchange(int32_t index1, int32_t index2) override;
  void Move(int32_t curIndex, int32_t newIndex) override;
  int32_t IndexOf(std::u16string_view s) const override;

  // True when a line equal to s exists; index is then the first such line,
  // else the position where s would be added. An unsorted list is searched
  // line by line and answers its count as the position.
  bool Find(std::u16string_view s, int32_t& index) const;
  // Sorts an unsorted list (a sorted one is in order already). The sort is
  // stable.
  void Sort();
  // Sorts by the comparison, which sees the list unchanged during the sort.
  // Raises on a sorted list, whose order is fixed.
  void CustomSort(const TStringListSortCompare& compare);

  bool Sorted() const { return FSorted; }
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates duplicates) { FDuplicates = duplicates; }
  // Case-insensitive comparison ignores case by Unicode rules; case-sensitive
  // comparison is the order of UTF-16 code units.
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool caseSensitive);
  int32_t Capacity() const { return static_cast<int32_t>(FList.capacity()); }
  void SetCapacity(int32_t capacity);

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  UnicodeString Get(int32_t index) const override;
  int32_t GetCount() const override { return static_cast<int32_t>(FList.size()); }
  TObject* GetObject(int32_t index) const override;
  void Put(int32_t index, const UnicodeString& s) override;
  void PutObject(int32_t index, TObject* object) override;
  void SetUpdateState(bool updating) override;
  int32_t CompareStrings(std::u16string_view a, std::u16string_view b) const override;

  virtual void Changing();
  virtual void Changed();

private:
  struct TStringItem {
    UnicodeString FString;
    TObject* FObject;
  };

  void CheckIndex(int32_t index) const;
  void CheckUnsorted() const;
  void InsertItem(int32_t index, const UnicodeString& s, TObject* object);
  // First position whose line is not below s (afterEqual: above s).
  int32_t SearchSorted(std::u16string_view s, bool afterEqual) const;
  void SortBy(const std::function<int32_t(int32_t, int32_t)>& compare);

  std::vector<TStringItem> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = dupIgnore;
};
