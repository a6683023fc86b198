/*
 * Exercises the string list end to end: splitting and joining text, name=value lines, sorting and
 * duplicates, attached objects, change events, and loading and saving in several encodings. Most
 * tests drive a TStringList through its setters and then compare a plain vector copy of its lines
 * with the expected one, so a wrong count fails as well as a wrong line. Several tests reuse one
 * list across table rows, which works because each setter of text replaces the former lines.
 * Options such as delimiter, strictness and sorting stay on a list between steps, so the order of
 * statements inside a test matters.
 */
#include "platform/rtl/stringlist.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"

namespace {

using Lines = std::vector<UnicodeString>;

Lines LinesOf(const TStrings& list) {
  Lines lines;
  for (int32_t i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
  return lines;
}

// Adds the lines one at a time and parses nothing, so an entry may hold delimiters, quotes or
// nothing at all and still arrive as one line. On a sorted list the entries would land in sorted
// order, not in the order given.
void Fill(TStrings& list, const Lines& lines) {
  list.Clear();
  for (const auto& line : lines) list.Add(line);
}

// The length is passed explicitly because UTF-16 output contains zero bytes, at which a plain C
// string would end.
std::string Bytes(TMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

// Makes a recognisable pointer out of a small number. It points to no object, so it may be
// compared but never dereferenced or freed.
TObject* Tag(intptr_t n) { return reinterpret_cast<TObject*>(n); }

}  // namespace

// CR, LF and CR LF each count as one break, and a break at the very end opens no further line. In
// "a\rb\r\r\n" the first CR ends "a", the second ends "b", and the CR LF pair ends an empty third
// line. "\n\r" is not a pair, so it gives two empty lines.
TEST(StringList, TextSplitsAtEveryLineBreakAndJoinsWithCrLf) {
  struct Case {
    UnicodeString text;
    Lines lines;
  } cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\nb\r\n", {u"a", u"b"}},
      {u"a\rb\r\r\n", {u"a", u"b", u""}},
      {u"a\n\nb", {u"a", u"", u"b"}},
      {u"\n\r", {u"", u""}},
  };
  TStringList list;
  for (const auto& c : cases) {
    list.SetText(c.text);
    EXPECT_EQ(LinesOf(list), c.lines) << Utf8Encode(c.text);
  }
  // Joining ends every line with CR LF, the last one too; that is why the text of three lines
  // carries three breaks.
  Fill(list, {u"a", u"", u"b"});
  EXPECT_EQ(list.Text(), u"a\r\n\r\nb\r\n");
}

// Outside quotes a run of blanks separates entries just as a comma does, and blanks around a comma
// add nothing. A trailing comma still opens an empty entry, while blank text gives none. A pair of
// quotes with nothing between them is one empty entry, which sets a list of one empty line apart
// from an empty list.
TEST(StringList, DelimitedTextReadsQuotesBlanksAndEmptyEntries) {
  struct Case {
    UnicodeString text;
    Lines lines;
  } cases[] = {
      {u"a,b", {u"a", u"b"}},
      {u"  a , b  ", {u"a", u"b"}},
      {u"a b\tc", {u"a", u"b", u"c"}},
      {u"\"a b\",c", {u"a b", u"c"}},
      {u"\"say \"\"hi\"\"\"", {u"say \"hi\""}},
      {u"a,,b", {u"a", u"", u"b"}},
      {u",a", {u"", u"a"}},
      {u"a,", {u"a", u""}},
      {u"a, ", {u"a", u""}},
      {u"", {}},
      {u"   ", {}},
      {u"\"\"", {u""}},
      {u"\"open, to the end", {u"open, to the end"}},
  };
  TStringList list;
  for (const auto& c : cases) {
    list.SetCommaText(c.text);
    EXPECT_EQ(LinesOf(list), c.lines) << Utf8Encode(c.text);
  }
}

// The text must be unambiguous in each mode: {u""} and {} have to come back as different lists,
// and entries with quotes, delimiters, tabs or leading blanks have to survive unchanged.
TEST(StringList, DelimitedTextRoundTrips) {
  const Lines samples[] = {
      {u"a", u"b c", u"d\"e", u"", u"f,g;h", u" lead", u"tab\there", u"\"q\""},
      {u""},
      {u"", u""},
      {},
  };
  struct Mode {
    char16_t delimiter;
    char16_t quote;
    bool strict;
  } modes[] = {{u',', u'"', false}, {u';', u'"', false}, {u';', u'\'', true}, {u'|', u'"', true}};
  TStringList list;
  TStringList back;
  for (const auto& mode : modes) {
    for (const auto& sample : samples) {
      list.SetDelimiter(mode.delimiter);
      list.SetQuoteChar(mode.quote);
      list.SetStrictDelimiter(mode.strict);
      // The delimited text does not carry its own settings, so the reading list needs the same
      // three as the writing one.
      back.SetDelimiter(mode.delimiter);
      back.SetQuoteChar(mode.quote);
      back.SetStrictDelimiter(mode.strict);
      Fill(list, sample);
      back.SetDelimitedText(list.DelimitedText());
      EXPECT_EQ(LinesOf(back), sample) << Utf8Encode(list.DelimitedText());
    }
  }
  // The list still has '|' as its delimiter from the last mode, yet CommaText quotes "x,y" for its
  // comma and doubles the inner quote of d"e.
  Fill(list, {u"a", u"b c", u"d\"e", u"x,y"});
  EXPECT_EQ(list.CommaText(), u"a,\"b c\",\"d\"\"e\",\"x,y\"");
}

TEST(StringList, SemicolonTextSplitsAtBlanksUnlessStrict) {
  TStringList list;
  list.SetDelimiter(u';');
  list.SetDelimitedText(u"font-family= Arial Black;size=10");
  EXPECT_EQ(LinesOf(list), (Lines{u"font-family=", u"Arial", u"Black", u"size=10"}));
  // The blank inside the value would split the entry on reading, so the whole entry is quoted,
  // name included.
  Fill(list, {u"a=1", u"b=x y"});
  EXPECT_EQ(list.DelimitedText(), u"a=1;\"b=x y\"");

  list.SetStrictDelimiter(true);
  // In strict mode blanks are part of the entry. Text right after a closing quote is joined to the
  // quoted part, so "c;d" followed by e becomes c;de, and the final semicolon opens an empty
  // entry.
  list.SetDelimitedText(u" a b ;\"c;d\"e;");
  EXPECT_EQ(LinesOf(list), (Lines{u" a b ", u"c;de", u""}));
  EXPECT_EQ(list.CommaText(), u"\" a b \",c;de,");  // comma text is never strict
}

// The name ends at the first separator, so "a=b=c" is a with the value b=c. A line without a
// separator has neither name nor value, whereas "=x" has an empty name and the value x.
TEST(StringList, NamesAndValues) {
  TStringList list;
  Fill(list, {u"Size=10", u"plain", u"a=b=c", u"=x"});
  struct Case {
    UnicodeString name, value;
  } names[] = {{u"Size", u"10"}, {u"", u""}, {u"a", u"b=c"}, {u"", u"x"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list.Names(i), names[i].name) << i;
    EXPECT_EQ(list.ValueFromIndex(i), names[i].value) << i;
  }
  EXPECT_EQ(list.Values(u"size"), u"10");
  EXPECT_EQ(list.Values(u"plain"), u"");
  EXPECT_EQ(list.IndexOfName(u"A"), 2);
  EXPECT_EQ(list.IndexOfName(u"plain"), -1);

  // Line by line: SIZE finds "Size=10" regardless of case and rewrites it with the new spelling;
  // an empty value deletes "a=b=c"; an unknown name is appended. Index 1 is still "plain", which
  // has no name to keep, so it turns into "=v".
  list.SetValues(u"SIZE", u"12");
  list.SetValues(u"a", u"");
  list.SetValues(u"new", u"1");
  list.SetValueFromIndex(1, u"v");
  EXPECT_EQ(LinesOf(list), (Lines{u"SIZE=12", u"=v", u"=x", u"new=1"}));

  list.SetNameValueSeparator(u':');
  Fill(list, {u"color:red=1"});
  EXPECT_EQ(list.Values(u"COLOR"), u"red=1");
}

TEST(StringList, ComparisonIgnoresCaseByUnicodeRulesUnlessCaseSensitive) {
  TStringList list;
  Fill(list, {u"\u00e4pfel", u"ab"});
  EXPECT_EQ(list.IndexOf(u"\u00c4PFEL"), 0);
  EXPECT_EQ(list.IndexOf(u"a\u0001b"), -1);  // differs in more than case
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf(u"\u00c4PFEL"), -1);
  EXPECT_EQ(list.IndexOf(u"ab"), 1);
}

// "B" arrives last and equals "b" when case is ignored. dupIgnore drops it and keeps the first
// spelling, while dupAccept places it after its equal.
TEST(StringList, SortedListsApplyDuplicates) {
  struct Case {
    TDuplicates duplicates;
    Lines lines;
  } cases[] = {
      {dupIgnore, {u"a", u"b", u"c"}},
      {dupAccept, {u"a", u"b", u"B", u"c"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.duplicates);
    for (const char16_t* s : {u"b", u"c", u"a", u"B"}) list.Add(s);
    EXPECT_EQ(LinesOf(list), c.lines);
    // A hit reports the first of several equal lines. A miss reports where the text would be
    // inserted: "bb" belongs after every "b", at 2 with one of them and at 3 with two.
    int32_t index = -1;
    EXPECT_TRUE(list.Find(u"B", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(list.Find(u"bb", index));
    EXPECT_EQ(index, c.duplicates == dupIgnore ? 2 : 3);
  }
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupError);
  list.AddObject(u"x", Tag(1));
  try {
    list.Add(u"X");
    FAIL() << "no exception";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), u"String list does not allow duplicates");
  }
  EXPECT_EQ(LinesOf(list), (Lines{u"x"}));
  EXPECT_EQ(list.Objects(0), Tag(1));
  // "a" would be in order before "x", and still the insert throws: a sorted list refuses any
  // chosen position, overwrite or custom order, whatever the text.
  EXPECT_THROW(list.Insert(0, u"a"), EStringListError);
  EXPECT_THROW(list.SetStrings(0, u"a"), EStringListError);
  EXPECT_THROW(list.CustomSort([](TStringList&, int32_t, int32_t) { return 0; }), EStringListError);
}

TEST(StringList, SortingOrders) {
  TStringList list;
  Fill(list, {u"b", u"B", u"a", u"C"});
  for (int32_t i = 0; i < 4; ++i) list.SetObjects(i, Tag(i + 1));
  // This orders the lines once without marking the list as sorted. Each object travels with its
  // line, so "a", tagged 3, brings Tag(3) to the front.
  list.Sort();  // stable: b before B
  EXPECT_EQ(LinesOf(list), (Lines{u"a", u"b", u"B", u"C"}));
  EXPECT_EQ(list.Objects(0), Tag(3));
  list.SetCaseSensitive(true);
  // Turning the flag on sorts the present lines at once, now by the case-sensitive rule: B is 0x42
  // and C 0x43, both below a at 0x61.
  list.SetSorted(true);
  EXPECT_EQ(LinesOf(list), (Lines{u"B", u"C", u"a", u"b"}));  // code-unit order
  // The flag has to go off first, since Fill would otherwise reorder the lines and CustomSort
  // would throw.
  list.SetSorted(false);
  Fill(list, {u"ccc", u"a", u"bb"});
  // Subtracting the length of i from that of j puts longer lines first: for "ccc" against "a" it
  // gives 1 - 3 = -2, so "ccc" leads.
  list.CustomSort([](TStringList& l, int32_t i, int32_t j) {
    return int32_t(l.Strings(j).size()) - int32_t(l.Strings(i).size());
  });
  EXPECT_EQ(LinesOf(list), (Lines{u"ccc", u"bb", u"a"}));
  int32_t index = -1;
  EXPECT_TRUE(list.Find(u"bb", index));  // unsorted lists are searched in full
  EXPECT_EQ(index, 1);
}

TEST(StringList, PositionsAndObjectsMoveTogether) {
  TStringList list;
  Fill(list, {u"a", u"b", u"c", u"d"});
  for (int32_t i = 0; i < 4; ++i) list.SetObjects(i, Tag(i + 1));
  // From a b c d, the move gives b c a d, the exchange d c a b, the insert d x c a b, and the
  // delete d x a b.
  list.Move(0, 2);
  list.Exchange(0, 3);
  list.InsertObject(1, u"x", Tag(9));
  list.Delete(2);
  EXPECT_EQ(LinesOf(list), (Lines{u"d", u"x", u"a", u"b"}));
  EXPECT_EQ(list.Objects(0), Tag(4));
  EXPECT_EQ(list.Objects(2), Tag(1));
  EXPECT_EQ(list.IndexOfObject(Tag(9)), 1);
  // Adding a list to itself must stop at the four lines it had at the start, or it would never
  // end. The copy of x lands at 4 + 1 = 5.
  list.AddStrings(list);
  EXPECT_EQ(list.Count(), 8);
  EXPECT_EQ(list.Objects(5), Tag(9));

  // With eight lines, Insert still accepts index 8, which appends, so 9 is its first bad index.
  // The message names the index at fault, which for Move(0, 8) is the target.
  struct Case {
    std::function<void()> action;
    int32_t index;
  } errors[] = {
      {[&] { list.Strings(8); }, 8}, {[&] { list.Objects(-1); }, -1},
      {[&] { list.Delete(8); }, 8},  {[&] { list.Insert(9, u"z"); }, 9},
      {[&] { list.Move(0, 8); }, 8}, {[&] { list.Exchange(8, 0); }, 8},
  };
  for (const auto& c : errors) {
    try {
      c.action();
      ADD_FAILURE() << "no exception for " << c.index;
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message(),
                u"List index out of bounds (" + Utf8Decode(std::to_string(c.index)) + u")");
    }
  }
  EXPECT_EQ(list.Count(), 8);
}

TEST(StringList, ChangeEventsAreBracketedByUpdates) {
  TStringList list;
  std::vector<std::string> events;
  list.OnChanging = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    events.push_back("changing:" + std::to_string(list.Count()));
  };
  list.OnChange = [&](TObject*) { events.push_back("change:" + std::to_string(list.Count())); };
  list.Add(u"a");
  EXPECT_EQ(events, (std::vector<std::string>{"changing:0", "change:1"}));
  events.clear();
  // Only the outermost pair notifies: changing fires at the first BeginUpdate, with one line, and
  // change at the second EndUpdate, with three. The clearing and adding inside SetCommaText stay
  // silent.
  list.BeginUpdate();
  list.BeginUpdate();
  list.SetCommaText(u"x,y,z");
  list.EndUpdate();
  EXPECT_EQ(events, (std::vector<std::string>{"changing:1"}));
  list.EndUpdate();
  list.EndUpdate();  // unmatched: ignored
  EXPECT_EQ(events, (std::vector<std::string>{"changing:1", "change:3"}));

  // A handler that refuses the change reaches the caller after a batch too.
  list.OnChange = [](TObject*) { throw Exception("The text is locked"); };
  // OnChange runs after the edit, so its exception does not undo the lines. The update count must
  // still return to zero, or later changes would go unannounced.
  EXPECT_THROW(list.SetCommaText(u"p,q"), Exception);
  EXPECT_THROW(list.AddStrings(list), Exception);
  EXPECT_EQ(list.UpdateCount(), 0);
  EXPECT_EQ(LinesOf(list), (Lines{u"p", u"q", u"p", u"q"}));
}

TEST(StringList, AssignCopiesLinesAndObjects) {
  TStringList source;
  source.AddObject(u"one", Tag(1));
  source.Add(u"two");
  TStringList target;
  target.SetSorted(true);
  target.SetDelimiter(u';');
  target.Add(u"old");
  // Assign replaces the old line and brings the objects along, but leaves the target's own
  // delimiter alone, although the source was never given one.
  target.Assign(&source);
  EXPECT_EQ(LinesOf(target), (Lines{u"one", u"two"}));
  EXPECT_EQ(target.Objects(0), Tag(1));
  EXPECT_EQ(target.Delimiter(), u';');
  EXPECT_THROW(target.Assign(nullptr), EConvertError);
}

// The UTF-16 rows pass explicit lengths, 12 and 8 bytes, because the literals contain zeros. Some
// literals are split so that a hex escape does not swallow a following letter such as a. The
// unmarked row expects 0x80 to be the euro sign, as in code page 1252.
TEST(StringList, LoadDetectsByteOrderMarks) {
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"a\r\n\x80", {u"a", u"\u20ac"}},  // no mark: the process code page
      {"\xEF\xBB\xBF"
       "a\xE2\x82\xAC\nb",
       {u"a\u20ac", u"b"}},
      {std::string("\xFF\xFE"
                   "a\0\xAC\x20\r\0\n\0b\0",
                   12),
       {u"a\u20ac", u"b"}},
      {std::string("\xFE\xFF\0a\x20\xAC\0\n", 8), {u"a\u20ac"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    TStringStream stream{std::string_view(c.bytes)};
    TStringList list;
    list.LoadFromStream(stream);
    EXPECT_EQ(LinesOf(list), c.lines) << c.bytes;
  }
  TStringStream greek{std::string_view("\xe1")};
  TStringList list;
  // An explicit code page decides how unmarked bytes are read: 0xE1 is alpha in 1253, but would be
  // an accented a in 1252.
  list.LoadFromStream(greek, 1253);
  EXPECT_EQ(LinesOf(list), (Lines{u"\u03b1"}));
}

// The process code page is written without a mark, so reading it back depends on the same page
// being active. UTF-8 and UTF-16 get their marks, which lets LoadFromStream recognise them without
// being told the page.
TEST(StringList, SaveWritesTheProcessCodePageOrAMarkedEncoding) {
  TStringList list;
  Fill(list, {u"a\u20ac", u"b"});
  struct Case {
    uint32_t codePage;
    std::string bytes;
  } cases[] = {
      {CP_ACP, "a\x80\r\nb\r\n"},
      {CP_UTF8,
       "\xEF\xBB\xBF"
       "a\xE2\x82\xAC\r\nb\r\n"},
      {CP_UTF16LE, std::string("\xFF\xFE"
                               "a\0\xAC\x20\r\0\n\0b\0\r\0\n\0",
                               16)},
  };
  for (const auto& c : cases) {
    TMemoryStream stream;
    list.SaveToStream(stream, c.codePage);
    EXPECT_EQ(Bytes(stream), c.bytes) << c.codePage;
    TStringList back;
    // Saving leaves the position behind the last byte, so without the rewind the load would find
    // nothing to read.
    stream.SetPosition(0);
    back.LoadFromStream(stream);
    EXPECT_EQ(LinesOf(back), LinesOf(list)) << c.codePage;
  }
}

TEST(StringList, FilesRoundTripAndAFailedLoadKeepsTheLines) {
  std::string dir = ::testing::TempDir() + "zqstringsXXXXXX";
  // mkdtemp replaces the six X characters inside dir's own buffer, so dir holds the real path only
  // after this call.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const UnicodeString name = Utf8Decode(dir + "/list.txt");
  TStringList list;
  Fill(list, {u"x=1", u"\u00fc"});
  list.SaveToFile(name);
  TStringList back;
  back.LoadFromFile(name);
  EXPECT_EQ(LinesOf(back), LinesOf(list));
  // The file has to be opened before the old lines are cleared; otherwise a missing file would
  // empty the list.
  EXPECT_THROW(back.LoadFromFile(Utf8Decode(dir + "/missing.txt")), EFOpenError);
  EXPECT_EQ(LinesOf(back), LinesOf(list));
  std::system(("rm -rf '" + dir + "'").c_str());
}
