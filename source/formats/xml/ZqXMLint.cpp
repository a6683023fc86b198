// The XML reader and writer component: scanner, tags, entities, escaping,
// the tag stack and the style-sheet references.
#include <cctype>
#include "source/formats/xml/ZqXMLint.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"

namespace {

// A row pairs a character code with the text that stands between "&" and ";", so a numeric row
// such as "#10" holds the "#" as part of its name.
struct TEntity {
  int32_t Code;
  const char* Name;
};

// The entity table: the first row of a name wins when reading; the last row
// of a code gives its name when writing. Row 4 is the apostrophe; the old
// table (AposIsDoubleQuote) read and wrote it as the double quote.
constexpr std::array<TEntity, 108> Entities = {{
    {10, "#10"},     {13, "#13"},     {34, "quot"},    {39, "apos"},    {38, "amp"},
    {60, "lt"},      {62, "gt"},      {8364, "#8364"}, {47, "#8260"},   {47, "frasl"},
    {8211, "ndash"}, {8212, "mdash"}, {160, "nbsp"},   {161, "iexcl"},  {162, "cent"},
    {163, "pound"},  {164, "curren"}, {165, "yen"},    {166, "brvbar"}, {167, "sect"},
    {168, "uml"},    {169, "copy"},   {170, "ordf"},   {171, "laquo"},  {172, "not"},
    {173, "shy"},    {174, "reg"},    {175, "macr"},   {176, "deg"},    {177, "plusmn"},
    {178, "sup2"},   {179, "sup3"},   {180, "acute"},  {181, "micro"},  {182, "para"},
    {183, "middot"}, {184, "cedil"},  {185, "sup1"},   {186, "ordm"},   {187, "raquo"},
    {188, "frac14"}, {189, "frac12"}, {190, "frac34"}, {191, "iquest"}, {192, "Agrave"},
    {193, "Aacute"}, {194, "Acirc"},  {195, "Atilde"}, {196, "Auml"},   {197, "Aring"},
    {198, "AElig"},  {199, "Ccedil"}, {200, "Egrave"}, {201, "Eacute"}, {202, "Ecirc"},
    {203, "Euml"},   {204, "Igrave"}, {205, "Iacute"}, {206, "Icirc"},  {207, "Iuml"},
    {208, "ETH"},    {209, "Ntilde"}, {210, "Ograve"}, {211, "Oacute"}, {212, "Ocirc"},
    {213, "Otilde"}, {214, "Ouml"},   {215, "times"},  {216, "Oslash"}, {217, "Ugrave"},
    {218, "Uacute"}, {219, "Ucirc"},  {220, "Uuml"},   {221, "Yacute"}, {222, "THORN"},
    {223, "szlig"},  {224, "agrave"}, {225, "aacute"}, {226, "acirc"},  {227, "atilde"},
    {228, "auml"},   {229, "aring"},  {230, "aelig"},  {231, "ccedil"}, {232, "egrave"},
    {233, "eacute"}, {234, "ecirc"},  {235, "euml"},   {236, "igrave"}, {237, "iacute"},
    {238, "icirc"},  {239, "iuml"},   {240, "eth"},    {241, "ntilde"}, {242, "ograve"},
    {243, "oacute"}, {244, "ocirc"},  {245, "otilde"}, {246, "ouml"},   {247, "divide"},
    {248, "oslash"}, {249, "ugrave"}, {250, "uacute"}, {251, "ucirc"},  {252, "uuml"},
    {253, "yacute"}, {254, "thorn"},  {255, "yuml"},
}};

// With aposIsQuote set, the apostrophe row acts as a second row for code 34. DecodeEntities then
// reads "&apos;" as the double quote, and the other rows are unaffected.
int32_t EntityCode(const TEntity& e, bool aposIsQuote) {
  return (aposIsQuote && e.Code == 39) ? 34 : e.Code;
}

// Name of each code 1..255 for writing (last row of that code), per table.
struct TReverseTable {
  // A null entry means that the code has no name. AppendEscaped and ParamsToText test for it
  // before they use an entry, and fall back to a number such as "&#9;".
  std::array<const char*, 256> Names{};
  // Later rows overwrite earlier ones. In the old table code 34 first gets "quot" and then "apos",
  // so a double quote is written as "&apos;" and code 39 has no name; in the current table 34
  // gives "quot" and 39 gives "apos".
  explicit TReverseTable(bool aposIsQuote) {
    for (const TEntity& e : Entities) {
      const int32_t code = EntityCode(e, aposIsQuote);
      // Larger codes such as 8364 serve reading only, because the writers look at one byte at a
      // time.
      if (code >= 1 && code <= 255) Names[static_cast<size_t>(code)] = e.Name;
    }
  }
};

// Both tables are built once, on the first call, and live until the program ends, so callers may
// keep the reference. The choice is made on each call, so a change of AposIsDoubleQuote takes
// effect at the next write.
const TReverseTable& Reverse(bool aposIsQuote) {
  static const TReverseTable current(false);
  static const TReverseTable old(true);
  return aposIsQuote ? old : current;
}

// Shared by all instances in the process. PushTag increments before use, so the first ID is 1, and
// two components do not hand out the same ID until the 32-bit counter wraps.
std::atomic<uint32_t> StackIDs{0};

// Blank here means any byte up to 32, control characters and zero included. DecodeEntities drops
// only bytes below 32, so the space itself stays in the text.
bool IsBlank(uint8_t c) { return c <= 32; }

// Leading spaces, an optional sign, then decimal digits or hexadecimal ones
// after "$", "x", "X", "0x" or "0X"; false on anything else or overflow.
bool ParseReferenceNumber(std::string_view s, int64_t& value) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A prefix or sign without digits, such as "x" or "-", is no number. On failure value is left
  // untouched.
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * base + d;
    // Testing after each digit keeps v within 32 bits before the next multiplication, so the
    // 64-bit arithmetic cannot overflow however many digits follow.
    if (v > 0xFFFFFFFFLL) return false;
  }
  // A negative result counts as success here; DecodeEntities turns codes of zero or less into "?".
  value = negative ? -v : v;
  return true;
}


}  // namespace

// ---- parameter lists ----

AnsiString TZqXMLParams::Names(int32_t index) const {
  // The name ends at the first "=", so "href=a?b=c" gives "href", and ValueFromIndex gives
  // "a?b=c". A line without "=" has neither name nor value, and both methods return an empty
  // string for it.
  const AnsiString& line = Strings(index);
  const size_t eq = line.find('=');
  return eq == AnsiString::npos ? AnsiString() : line.substr(0, eq);
}

AnsiString TZqXMLParams::ValueFromIndex(int32_t index) const {
  const AnsiString& line = Strings(index);
  const size_t eq = line.find('=');
  return eq == AnsiString::npos ? AnsiString() : line.substr(eq + 1);
}

// The comparison ignores case and the first match wins, so later duplicates stay in the list but
// are not found by name. Lines without "=" are passed over.
int32_t TZqXMLParams::IndexOfName(std::string_view name) const {
  for (size_t i = 0; i < FLines.size(); ++i) {
    const AnsiString& line = FLines[i];
    const size_t eq = line.find('=');
    if (eq != AnsiString::npos && SameText(std::string_view(line).substr(0, eq), name)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

// A missing name and a name with an empty value both give an empty string; use IndexOfName to tell
// them apart.
AnsiString TZqXMLParams::Values(std::string_view name) const {
  const int32_t i = IndexOfName(name);
  return i < 0 ? AnsiString() : ValueFromIndex(i);
}

// Joins the lines with commas. A line is quoted when it is empty or holds a blank, comma or quote,
// and its inner quotes are doubled: the lines a, b c and d"e give a,"b c","d""e".
AnsiString TZqXMLParams::CommaText() const {
  AnsiString r;
  for (size_t i = 0; i < FLines.size(); ++i) {
    if (i > 0) r.push_back(',');
    const AnsiString& line = FLines[i];
    const bool quote = line.empty() || line.find_first_of(" ,\"") != AnsiString::npos;
    if (!quote) {
      r += line;
      continue;
    }
    r.push_back('"');
    for (char c : line) {
      if (c == '"') r.push_back('"');
      r.push_back(c);
    }
    r.push_back('"');
  }
  return r;
}

// ---- style sheets ----

void TZqXMLStyleSheet::Assign(const TPersistent* Source) {
  // Copies the four fields when the source is a style sheet; any other source, null included, is
  // left to the base class.
  if (const auto* s = dynamic_cast<const TZqXMLStyleSheet*>(Source)) {
    URL = s->URL;
    Sheet = s->Sheet;
    Mode = s->Mode;
    Media = s->Media;
    return;
  }
  TCollectionItem::Assign(Source);
}

UnicodeString TZqXMLStyleSheet::GetDisplayName() const {
  return CodePageToUnicode(GetACP(), "xml-stylesheet type=\"text/css\" href=\"" + URL + "\"");
}

void TZqXMLStyleSheet::SaveToFile(const UnicodeString& CSSFileName) {
  TFileStream file(CSSFileName, fmCreate);
  if (!Sheet.empty()) file.WriteBuffer(Sheet.data(), static_cast<int64_t>(Sheet.size()));
  // The URL changes only after the sheet has been written, so a file that cannot be created or
  // written leaves the old reference in place.
  URL = UnicodeToCodePage(GetACP(), CSSFileName);
}

TZqXMLStyleSheetCollection::TZqXMLStyleSheetCollection(TPersistent* AOwner)
    : TCollection(&NewCollectionItem<TZqXMLStyleSheet>, AOwner) {}

TZqXMLStyleSheet* TZqXMLStyleSheetCollection::AppendFromFile(const UnicodeString& CSSFileName) {
  TFileStream file(CSSFileName, fmOpenRead | fmShareDenyNone);
  AnsiString text(static_cast<size_t>(file.Size()), '\0');
  if (!text.empty()) file.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
  // The item is added only after the whole file has been read, so an error while opening or
  // reading leaves the collection as it was.
  TZqXMLStyleSheet* item = Add();
  item->URL = UnicodeToCodePage(GetACP(), CSSFileName);
  item->Sheet = std::move(text);
  return item;
}

// ---- stored data ----

void TZqXMLInterfaceData::ReadData(TStream& Stream) { FOwner->LoadFromStream(&Stream); }

void TZqXMLInterfaceData::WriteData(TStream& Stream) { FOwner->SaveToStream(&Stream); }

TPersistent* TZqXMLInterfaceData::GetOwner() const { return FOwner; }

// Copies by way of the written text: the source's write hooks produce it and this owner's read
// hooks take it in. What is carried over is therefore what those hooks write and read, not the
// fields of the component.
void TZqXMLInterfaceData::Assign(const TPersistent* Source) {
  if (const auto* s = dynamic_cast<const TZqXMLInterfaceData*>(Source)) {
    TMemoryStream copy;
    s->FOwner->SaveToStream(&copy);
    // Saving leaves the position at the end, and LoadFromStream reads from the current position,
    // so without the rewind nothing would be loaded.
    copy.SetPosition(0);
    FOwner->LoadFromStream(&copy);
    return;
  }
  TPersistent::Assign(Source);
}

// ---- the component ----

TZqCustomXMLInterface::TZqCustomXMLInterface(TComponent* AOwner)
    : TComponent(AOwner),
      FStyleSheets(std::make_unique<TZqXMLStyleSheetCollection>(this)),
      FXMLData(std::make_unique<TZqXMLInterfaceData>(this)) {}

TZqCustomXMLInterface::~TZqCustomXMLInterface() {
  while (FStack != nullptr) PopOne();
}

// Keeps the list sorted and free of duplicates, which the binary search in ProcessTag relies on.
// That search uses the lower-cased tag name, so entries are matched in lower case.
void TZqCustomXMLInterface::AddIgnoredTag(std::string_view Name) {
  const AnsiString name(Name);
  const auto it = std::lower_bound(FIgnoredTags.begin(), FIgnoredTags.end(), name);
  if (it == FIgnoredTags.end() || *it != name) FIgnoredTags.insert(it, name);
}

// The size is fixed while tags are open, so that the entries of one stack have data blocks of
// equal size. Zero turns the blocks off, and a negative value is ignored.
void TZqCustomXMLInterface::SetDataSize(int32_t Value) {
  if (FStack != nullptr) throw Exception("Stack currently in use!");
  if (Value >= 0) FDataSize = Value;
}

// Points into the top entry, so the pointer is valid only until that entry is popped. It is null
// with no open tag or with a data size of zero.
uint8_t* TZqCustomXMLInterface::Stack() const {
  if (FStack == nullptr || FStack->Data.empty()) return nullptr;
  return FStack->Data.data();
}

// Puts a new entry on top of the stack, for reading and writing alike. FDepth and the count in
// FOpenNames must change together with the stack, and PopOne undoes all three.
void TZqCustomXMLInterface::PushTag(std::string_view Name) {
  auto* entry = new TZqXMLInterfaceStack;
  entry->Tag = AnsiString(Name);
  entry->ID = ++StackIDs;
  if (FDataSize > 0) {
    entry->Data.assign(static_cast<size_t>(FDataSize), 0);
    // A child starts with a copy of its parent's block and may change it freely; when the child is
    // popped, the parent's values are in force again. Without a parent the block is all zeros.
    if (FStack != nullptr && FStack->Data.size() == entry->Data.size()) entry->Data = FStack->Data;
  }
  entry->Obj = FStack ? FStack->Obj : nullptr;
  entry->Next = FStack;
  FStack = entry;
  ++FDepth;
  ++FOpenNames[LowerCase(Name)];
}

// Removes the top entry without calling DoEndTag or writing anything; the callers that need either
// do it themselves.
void TZqCustomXMLInterface::PopOne() {
  TZqXMLInterfaceStack* entry = FStack;
  if (entry == nullptr) return;
  // Owns the entry until the method returns, so it is freed even if the release hook throws, and
  // the hook can still use its data. By then the entry is already off the stack.
  std::unique_ptr<TZqXMLInterfaceStack> owned(entry);
  FStack = entry->Next;
  --FDepth;
  // Counts stay in the map at zero: the same names come back all the time.
  const auto it = FOpenNames.find(LowerCase(entry->Tag));
  if (it != FOpenNames.end() && it->second > 0) --it->second;
  if (!entry->Data.empty()) DoReleaseStackData(*entry);
}

// Answers from the name counts instead of walking the stack. The empty name and "$ALL$" count as
// open even when the stack is empty, which lets SaveToStream close all tags when there are none.
bool TZqCustomXMLInterface::TagIsOpen(std::string_view Name) const {
  if (Name.empty() || Name == "$ALL$") return true;
  const auto it = FOpenNames.find(LowerCase(Name));
  return it != FOpenNames.end() && it->second > 0;
}

// Pops down to and including the nearest tag of that name; an empty name pops just the top one.
// The test at the start matters: without it, an unknown name would empty the whole stack.
void TZqCustomXMLInterface::PopTags(std::string_view Name) {
  if (!TagIsOpen(Name)) return;
  if (Name.empty()) {
    PopOne();
    return;
  }
  const bool all = Name == "$ALL$";
  while (FStack != nullptr) {
    const bool last = !all && SameText(FStack->Tag, Name);
    PopOne();
    if (last) break;
  }
}

AnsiString TZqCustomXMLInterface::CurrentTag() const { return FStack ? FStack->Tag : AnsiString(); }

// ---- reading ----

void TZqCustomXMLInterface::LoadFromStream(TStream* Stream) {
  // Entries left from earlier work would otherwise become parents of the new document's elements
  // and be reported as unclosed at its end.
  PopTags("$ALL$");
  FOpenNames.clear();
  // A null stream means that the text is already in FMemoryStream, as SetAsString arranges. A real
  // stream is read from its current position to its end.
  if (Stream != nullptr) {
    FMemoryStream.Clear();
    const int64_t rest = Stream->Size() - Stream->Position();
    if (rest > 0) FMemoryStream.CopyFrom(*Stream, rest);
  }
  try {
    ParseData();
  } catch (...) {
    // DoLoaded runs after a failed parse as well, so a handler gets its call either way; the error
    // is then passed on.
    DoLoaded();
    throw;
  }
  DoLoaded();
}

void TZqCustomXMLInterface::LoadFromFile(const UnicodeString& Filename) {
  TFileStream file(Filename, fmOpenRead | fmShareDenyNone);
  LoadFromStream(&file);
}

void TZqCustomXMLInterface::SetAsString(std::string_view Value) {
  FMemoryStream.Clear();
  // Copied into the buffer before parsing, so the caller's string is not needed by the scanner. An
  // empty string still runs a full load, which clears the stack and ends in DoLoaded.
  if (!Value.empty()) FMemoryStream.WriteBuffer(Value.data(), static_cast<int64_t>(Value.size()));
  LoadFromStream(nullptr);
}

// Hands one finished token to its handler: state 0 is text, 1 a tag and any other value a comment.
// Start and length leave out the "<" and ">" around it.
void TZqCustomXMLInterface::EmitToken(int state, int32_t start, int32_t length, bool trimComment) {
  const auto* data = reinterpret_cast<const char*>(FMemoryStream.Memory());
  // The dashes before the closing ">" are still part of the token. For "<!-- note -->" it arrives
  // as " note --" and leaves as "note"; a comment of blanks and dashes alone shrinks to nothing
  // and is not reported.
  if (state == 2 && trimComment) {
    while (length > 0 && (data[start + length - 1] == '-' ||
                          IsBlank(static_cast<uint8_t>(data[start + length - 1])))) {
      --length;
    }
    while (length > 0 && IsBlank(static_cast<uint8_t>(data[start]))) {
      ++start;
      --length;
    }
  }
  if (length <= 0) return;
  // DoError passes this position on, so an error found in a tag is reported at the first character
  // behind its "<".
  FPosInData = start;
  AnsiString token(data + start, static_cast<size_t>(length));
  switch (state) {
    case 0:
      // Decoding can leave the token empty, for instance when it held only line breaks, so DoText
      // may be called with an empty string.
      DecodeEntities(token);
      DoText(token);
      break;
    case 1:
      ProcessTag(token);
      break;
    default:
      DoComment(token);
      break;
  }
}

// Scans the buffer once as a state machine over text, tag and comment, and passes each token to
// EmitToken as soon as its end is seen.
void TZqCustomXMLInterface::ParseData() {
  static const char terminator[4] = {0, 0, 0, 0};
  const int32_t dataSize = static_cast<int32_t>(FMemoryStream.Size());
  FMemoryStream.Seek(0, soEnd);
  // The zero bytes let the scanner look ahead without testing the length, since every inner loop
  // stops at a zero. A zero byte within the input ends the scan in the same way.
  FMemoryStream.WriteBuffer(terminator, 4);
  enum { Text = 0, Tag = 1, Comment = 2 };
  int state = Text;
  int32_t start = 0;
  char prev = 0;
  int32_t i = 0;
  // The buffer does not move while scanning: hooks never write into it.
  for (;;) {
    const char* data = reinterpret_cast<const char*>(FMemoryStream.Memory());
    const char c = data[i];
    if (c == 0) break;
    if (state == Text && c == '<') {
      // Text before the "<" goes out first, so handlers receive the tokens in document order.
      EmitToken(state, start, i - start, false);
      ++i;
      if (data[i] == '!') {
        ++i;
        bool doctype = true;
        for (int k = 0; k < 7; ++k) {
          // A zero byte fails the comparison and ends the loop, so the look-ahead does not run
          // past the terminator.
          if (data[i + k] != "DOCTYPE"[k]) {
            doctype = false;
            break;
          }
        }
        // A document type is skipped up to the next ">" without calling any hook. Any other "<!"
        // starts a comment.
        if (doctype) {
          while (data[i] != 0 && data[i] != '>') ++i;
          if (data[i] == '>') ++i;
          state = Text;
          start = i;
          continue;
        }
        while (data[i] == '-') ++i;
        // The opening dashes have been skipped, so they are remembered here: in "<!-->" the
        // scanner stands on ">" and the comment ends at once, with nothing to report.
        prev = '-';
        state = Comment;
        start = i;
        continue;
      }
      state = Tag;
      start = i;
      continue;
    }
    // In a tag a quoted value that follows "=" may hold ">" and "<".
    if (state == Tag && (c == '"' || c == '\'')) {
      // Looks back over blanks for the "=". In <a b = "x>y"> it is found, so the scan jumps behind
      // the second quote and the ">" within the value does not end the tag. A quote without "="
      // before it, or without a partner, is an ordinary character.
      int32_t k = i - 1;
      while (k >= start && IsBlank(static_cast<uint8_t>(data[k]))) --k;
      if (k >= start && data[k] == '=') {
        int32_t close = i + 1;
        while (data[close] != 0 && data[close] != c) ++close;
        if (data[close] == c) {
          i = close + 1;
          prev = c;
          continue;
        }
      }
    }
    if (state == Tag && c == '>') {
      EmitToken(Tag, start, i - start, false);
      ++i;
      state = Text;
      start = i;
      continue;
    }
    if (state == Comment && c == '>' && prev == '-') {
      EmitToken(Comment, start, i - start, true);
      ++i;
      state = Text;
      start = i;
      prev = 0;
      continue;
    }
    prev = c;
    ++i;
  }
  // Whatever is open at the end of the input still goes out: trailing text, but also an unfinished
  // tag, so "<a" at the end is processed like "<a>".
  EmitToken(state, start, i - start, false);
  if (FStack != nullptr) {
    // This error is reported just past the four zero bytes: for an input of 10 bytes the position
    // is 14.
    FPosInData = dataSize + 4;
    DoError(zqxmlUnexpectedEndOfFile);
    while (FStack != nullptr) {
      const AnsiString name = FStack->Tag;
      const int32_t depth = FDepth;
      // Unclosed elements get a made-up close tag each, innermost first, so DoEndTag is called for
      // them as if the document had closed them.
      ProcessTag("/" + name);
      if (FDepth >= depth) PopOne();  // cannot happen; keeps the loop finite
    }
  }
}

void TZqCustomXMLInterface::ProcessTag(const AnsiString& TagText) {
  if (!TagText.empty() && TagText[0] == '/') {
    const std::string_view name = std::string_view(TagText).substr(1);
    // A close tag without an open partner is reported and dropped before the loop, which would
    // otherwise pop every open element.
    if (!TagIsOpen(name)) {
      DoError(zqxmlErrCloseTagIgnored);
      return;
    }
    while (FStack != nullptr) {
      const bool last = SameText(FStack->Tag, name);
      // For "<a><b></a>" the entry b is on top: the missing close tag is reported, b is ended, and
      // then a is ended as the real match.
      if (!last) DoError(zqxmlErrMissingCloseTags);
      // Copied because PopOne frees the entry. DoEndTag follows the pop, so its handler already
      // sees the parent as the current tag, and it gets the name as spelled in the start tag.
      const AnsiString tag = FStack->Tag;
      PopOne();
      DoEndTag(tag);
      if (last) break;
    }
    return;
  }
  std::string_view text = TagText;
  bool closed = false;
  if (!text.empty() && text.back() == '/') {
    closed = true;
    // Only the trailing "?" is removed. The leading one stays in the name, which is why the tests
    // below compare with "?xml".
    text.remove_suffix(1);
  } else if (text.size() >= 2 && text.front() == '?' && text.back() == '?') {
    // A processing instruction holds nothing: it ends where it starts.
    closed = true;
    text.remove_suffix(1);
  }
  size_t cut = 0;
  while (cut < text.size() && !IsBlank(static_cast<uint8_t>(text[cut]))) ++cut;
  const AnsiString name = Trim(text.substr(0, cut));
  // An element needs a name right behind the "<": a blank, a digit or a
  // mark there ("< x>", "<1>", "<=>") is no element.
  if (name.empty() || cut == 0 || std::isdigit(static_cast<uint8_t>(name[0])) ||
      std::string_view("-.=\"'<>/").find(name[0]) != std::string_view::npos) {
    DoError(zqxmlErrBadElementName);
    return;
  }
  TZqXMLParamsPtr params;
  // Params stays null when nothing follows the name, as in "<br>", but is an empty list when a
  // blank does, as in "<br />". Handlers of DoStartTag must expect both.
  if (cut < text.size()) params = ParseParams(text.substr(cut + 1));
  // An ignored tag calls no hook and is not pushed, so its content is treated as belonging to the
  // element around it.
  if (!FIgnoredTags.empty() &&
      std::binary_search(FIgnoredTags.begin(), FIgnoredTags.end(), LowerCase(name))) {
    return;
  }
  if (HTMLMode && !closed) {
    // A list item directly inside an open one takes its place, so "<li>a<li>b" gives two items at
    // the same depth instead of nested ones.
    if (SameText(name, "li") && FStack != nullptr && SameText(FStack->Tag, "li")) {
      PopTags("");
    } else {
      static const char* const empty[] = {"HR",  "BR",    "META",     "BASEFONT",
                                          "IMG", "INPUT", "!DOCTYPE", "PARAM"};
      for (const char* e : empty) {
        // These elements have no close tag in HTML. Marking them closed keeps them off the stack,
        // where they would become parents of all that follows.
        if (SameText(name, e)) closed = true;
      }
    }
  }
  // The declaration sets Encoding and UTF8 and goes no further: it is neither pushed nor passed to
  // DoStartTag. UTF8 then decides how DecodeEntities treats references above 255 in the rest of
  // the document.
  if (SameText(name, "?xml")) {
    if (params) {
      const int32_t at = params->IndexOfName("encoding");
      if (at >= 0) {
        Encoding = params->ValueFromIndex(at);
        // Names compare without regard to case: "UTF-8" as well as "utf-8".
        const AnsiString lower = LowerCase(Encoding);
        if (lower.find("utf8") != AnsiString::npos || lower.find("utf-8") != AnsiString::npos) {
          UTF8 = true;
        }
      }
    }
    return;
  }
  if (SameText(name, "?xml-stylesheet")) {
    if (params) {
      const int32_t at = params->IndexOfName("href");
      if (at >= 0) {
        // Adds to the sheets already in the collection. The link mode makes the writers refer to
        // the URL, since no sheet text was read.
        TZqXMLStyleSheet* item = FStyleSheets->Add();
        item->URL = params->ValueFromIndex(at);
        item->Mode = zqcssSaveAsLink;
      }
    }
    return;
  }
  // Pushed before the hook runs, so the handler of an open element finds its own entry and data
  // block on top. For a closed element the top entry is still the parent.
  if (!closed) PushTag(name);
  DoStartTag(name, params, closed);
}

TZqXMLParamsPtr TZqCustomXMLInterface::ParseParams(std::string_view text) {
  auto list = std::make_unique<TZqXMLParams>();
  char quote = '"';
  // The first quote mark in the text serves for the whole tag, so the other kind is plain text
  // within values: title="it's here" stays one token.
  const size_t q = text.find_first_of("\"'");
  if (q != std::string_view::npos) quote = text[q];
  // Tokens: cut at blanks (any character up to 32, so attributes on lines
  // of their own read right) outside quotes; a closing quote ends a token.
  std::vector<std::string_view> tokens;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    while (i < n && IsBlank(static_cast<uint8_t>(text[i]))) ++i;
    if (i >= n) break;
    const size_t begin = i;
    bool inQuote = false;
    while (i < n) {
      const char c = text[i];
      if (c == quote) {
        // Ending at the closing quote separates attributes that have no blank between them:
        // a="1"b="2" gives two tokens.
        if (inQuote) {
          ++i;
          break;
        }
        inQuote = true;
      } else if (!inQuote && IsBlank(static_cast<uint8_t>(c))) {
        break;
      }
      ++i;
    }
    tokens.push_back(text.substr(begin, i - begin));
  }
  for (std::string_view token : tokens) {
    const size_t eq = token.find('=');
    // A word without a value, such as "checked", is left out of the list.
    if (eq == std::string_view::npos) continue;
    const std::string_view name = token.substr(0, eq);
    AnsiString value(token.substr(eq + 1));
    if (value == "\"\"" || value == "''") {
      value.clear();
    } else {
      if (!value.empty() && value.front() == '"') value.erase(0, 1);
      if (!value.empty() && value.back() == '"') value.pop_back();
      // Entities are decoded only after the outer quotes are gone, so quotes written as "&quot;"
      // at either end of a value are kept.
      if (value.find('&') != AnsiString::npos) DecodeEntities(value);
    }
    if (value.empty() && !LoadEmptyParams) continue;
    AnsiString line(name);
    line.push_back('=');
    line += value;
    list->Add(std::move(line));
  }
  return list;
}

void TZqCustomXMLInterface::DecodeEntities(AnsiString& Text) {
  // The flag describes the last string decoded: it is true only if a reference in it was turned
  // into UTF-8 bytes.
  FHasUTF8 = false;
  // Most strings need no change; this test spares them the copy.
  if (std::none_of(Text.begin(), Text.end(),
                   [](char c) { return c == '&' || static_cast<uint8_t>(c) < 32; })) {
    return;
  }
  AnsiString out;
  out.reserve(Text.size());
  const size_t n = Text.size();
  // Every '&' before a known blank stops at that blank: remember it, so a
  // long run of '&' is not scanned again for each of them.
  size_t blankStop = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = Text[i];
    // Raw control characters, line breaks included, are dropped. One written as a reference
    // survives, because "&#10;" is decoded further down and goes straight to the output.
    if (static_cast<uint8_t>(c) < 32) continue;
    if (c != '&') {
      out.push_back(c);
      continue;
    }
    if (i < blankStop) {
      out.push_back('&');
      continue;
    }
    size_t j = i + 1;
    while (j < n && !IsBlank(static_cast<uint8_t>(Text[j])) && Text[j] != ';') ++j;
    // A blank before any ";" means that the "&" is plain text, as in "a & b". If the text ends
    // first, the rest is taken as a name, so a final "&amp" is decoded.
    if (j < n && IsBlank(static_cast<uint8_t>(Text[j]))) {
      blankStop = j;
      out.push_back('&');
      continue;
    }
    const std::string_view name = std::string_view(Text).substr(i + 1, j - i - 1);
    // The question mark stands for whatever cannot be decoded, such as an unknown name.
    int64_t code = '?';
    if (!name.empty() && name[0] == '#') {
      // At most ten characters behind the "#" are read. For "&#x41;" the parser gets "x41" and
      // returns 65, the letter A.
      if (!ParseReferenceNumber(name.substr(1, 10), code)) code = '?';
    } else {
      for (const TEntity& e : Entities) {
        // Names are compared with case, because "Agrave" and "agrave" are different characters.
        if (name == e.Name) {
          code = EntityCode(e, AposIsDoubleQuote);
          break;
        }
      }
    }
    // Surrogates and values beyond the Unicode range have no valid encoding.
    if (code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = '?';
    if (code < 256) {
      out.push_back(static_cast<char>(code));
    } else if (UTF8) {
      // With UTF8 set, "&#8364;" becomes the three bytes E2 82 AC; without it the code does not
      // fit a byte and becomes "?".
      AppendUtf8CodePoint(out, static_cast<char32_t>(code));
      FHasUTF8 = true;
    } else {
      out.push_back('?');
    }
    i = j;  // at the ';' (or the end)
    // A second ";" directly after the first is swallowed too, so "&lt;;" gives just "<".
    if (i + 1 < n && Text[i + 1] == ';') ++i;
  }
  Text = std::move(out);
}

// ---- hooks ----

void TZqCustomXMLInterface::DoStartTag(const AnsiString& TagName, TZqXMLParamsPtr& Params,
                                       bool IsClosed) {
  if (OnStartTag) OnStartTag(this, TagName, Params, IsClosed);
}
void TZqCustomXMLInterface::DoEndTag(const AnsiString& TagName) {
  if (OnEndTag) OnEndTag(this, TagName);
}
void TZqCustomXMLInterface::DoComment(const AnsiString& Text) {
  if (OnComment) OnComment(this, Text);
}
void TZqCustomXMLInterface::DoText(const AnsiString& Text) {
  if (OnText) OnText(this, Text);
}
void TZqCustomXMLInterface::DoError(TZqXMLError Error) {
  if (OnError) OnError(this, Error, FPosInData);
}
void TZqCustomXMLInterface::DoLoaded() {
  if (OnLoaded) OnLoaded(this);
}
// Does nothing here. PopOne calls it for each entry that has a data block, just before the entry
// is freed.
void TZqCustomXMLInterface::DoReleaseStackData(TZqXMLInterfaceStack& /*Entry*/) {}
void TZqCustomXMLInterface::DoWriteEnd() {
  if (OnWriteTextEnd) OnWriteTextEnd(this);
}
// Resets only the style sheets and the encoding; the tag stack and the text buffer are not
// touched.
void TZqCustomXMLInterface::Clear() {
  FStyleSheets->Clear();
  Encoding = "windows-1252";
}

// ---- writing ----

void TZqCustomXMLInterface::WriteNative(std::string_view S) {
  if (!S.empty()) FMemoryStream.WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}

// Writes unescaped stretches in one piece and puts references between them. For "a<b" it writes
// "a", then "&lt;", moves run to 2, and the last call writes "b".
void TZqCustomXMLInterface::AppendEscaped(std::string_view S, bool attribute) {
  const TReverseTable& table = Reverse(AposIsDoubleQuote);
  size_t run = 0;
  AnsiString ref;
  for (size_t i = 0; i < S.size(); ++i) {
    const auto c = static_cast<uint8_t>(S[i]);
    bool escape;
    if (c < 32) {
      // The reader drops raw control characters: only a reference keeps them.
      escape = true;
    } else if (attribute || UseOnlyXMLEntities) {
      escape = c == '&' || c == '<' || c == '>' || (c == '"' && (attribute || !HTMLMode));
    } else {
      // In this mode every character with a name in the table is replaced, so byte 233 is written
      // as "&eacute;".
      escape = table.Names[c] != nullptr;
    }
    if (!escape) continue;
    WriteNative(S.substr(run, i - run));
    ref = "&";
    if (table.Names[c] != nullptr) {
      ref += table.Names[c];
    } else {
      ref += "#" + std::to_string(c);
    }
    ref.push_back(';');
    WriteNative(ref);
    run = i + 1;
  }
  WriteNative(S.substr(run));
}

void TZqCustomXMLInterface::Write(std::string_view S) { AppendEscaped(S, false); }

void TZqCustomXMLInterface::Writeln(std::string_view S) {
  Write(S);
  // Written natively because Write would turn the line break into "&#13;&#10;".
  WriteNative("\r\n");
}

// Each attribute starts with a blank, so the result can be put straight behind a tag name; a null
// or empty list gives an empty string. A line without "=" is copied without quotes or escaping.
AnsiString TZqCustomXMLInterface::ParamsToText(const TZqXMLParams* Params) const {
  AnsiString r;
  if (Params == nullptr) return r;
  const TReverseTable& table = Reverse(AposIsDoubleQuote);
  for (const AnsiString& line : Params->Lines()) {
    r.push_back(' ');
    const size_t eq = line.find('=');
    if (eq == AnsiString::npos) {
      r += line;
      continue;
    }
    std::string_view value = std::string_view(line).substr(eq + 1);
    // A value kept in double quotes loses them; a value that merely begins
    // or ends with one keeps it.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    r.append(line, 0, eq);
    r += "=\"";
    for (const char ch : value) {
      const auto c = static_cast<uint8_t>(ch);
      // Control characters without a name get a number, so a tab becomes "&#9;". The characters
      // tested in the next branch have a name in both tables, so the lookup there is never null.
      if (c < 32 && table.Names[c] == nullptr) {
        r += "&#" + std::to_string(c) + ";";
      } else if (c == 10 || c == 13 || c == '"' || c == '&' || c == '<' || c == '>') {
        r.push_back('&');
        r += table.Names[c];
        r.push_back(';');
      } else {
        r.push_back(ch);
      }
    }
    r.push_back('"');
  }
  return r;
}

void TZqCustomXMLInterface::WriteSpaces(int32_t Count) {
  if (Count > 0) WriteNative(AnsiString(static_cast<size_t>(Count), ' '));
}

// Writes an element without content. It is not pushed, so it needs no CloseTag; a name starting
// with "?" ends in "?>" instead.
void TZqCustomXMLInterface::WriteTag(std::string_view Tag, const TZqXMLParams* Params) {
  AnsiString s = "<";
  s += Tag;
  s += ParamsToText(Params);
  s += (!Tag.empty() && Tag[0] == '?') ? "?>" : "/>";
  WriteNative(s);
  if (WriteIndented) {
    WriteNative("\r\n");
    // The spaces indent whatever is written next, not this tag.
    WriteSpaces(FDepth);
  } else if (SeparateClosedTags) {
    WriteNative("\r\n");
  }
}

// The returned ID lets CloseTagID close exactly this element, even when others of the same name
// are open inside it.
int32_t TZqCustomXMLInterface::OpenTag(std::string_view Tag, const TZqXMLParams* Params) {
  PushTag(Tag);
  AnsiString s = "<";
  s += Tag;
  s += ParamsToText(Params);
  s.push_back('>');
  WriteNative(s);
  return static_cast<int32_t>(FStack->ID);
}

// Closes everything down to the nearest tag of that name. An empty name closes the innermost tag
// and "$ALL$" closes all; a name that is not open throws before anything is written.
void TZqCustomXMLInterface::CloseTag(std::string_view Tag) {
  if (!TagIsOpen(Tag)) {
    throw Exception("Tag \"" + AnsiString(Tag) + "\" has not be written!");
  }
  const bool all = Tag == "$ALL$";
  while (FStack != nullptr) {
    const bool last = Tag.empty() || (!all && SameText(FStack->Tag, Tag));
    const AnsiString name = FStack->Tag;
    PopOne();
    WriteNative("</" + name + ">");
    if (WriteIndented) {
      WriteNative("\r\n");
      // At depth 0 the count is -1, which WriteSpaces ignores.
      WriteSpaces(FDepth - 1);
    }
    if (last) break;
  }
}

// An ID that is not on the stack, for instance because its tag was closed earlier, is ignored,
// whereas CloseTag throws for an unknown name. The search comes first so that such an ID does not
// close everything.
void TZqCustomXMLInterface::CloseTagID(uint32_t ID) {
  bool found = false;
  for (TZqXMLInterfaceStack* e = FStack; e != nullptr; e = e->Next) {
    if (e->ID == ID) found = true;
  }
  if (!found) return;
  while (FStack != nullptr) {
    const bool last = FStack->ID == ID;
    const AnsiString name = FStack->Tag;
    PopOne();
    WriteNative("</" + name + ">");
    if (last) break;
  }
}

// Returns a list owned by this object, which the next call overwrites, so it should be used at
// once. An empty style gives an empty list and thus no attribute.
TZqXMLParams* TZqCustomXMLInterface::MakeStyleParam(std::string_view S) {
  FWorkStringList.Clear();
  if (!S.empty()) {
    AnsiString value(S);
    // Double quotes become single ones, since the value is wrapped in double quotes below.
    // ParamsToText takes that outer pair off and writes its own.
    std::replace(value.begin(), value.end(), '"', '\'');
    FWorkStringList.Add("style=\"" + value + "\"");
  }
  return &FWorkStringList;
}

// The XML declaration has to come first, so it and the style-sheet references are written before
// the start handler adds content.
void TZqCustomXMLInterface::DoWriteStart() {
  if (!NoXMLHeader && !HTMLMode) {
    TZqXMLParams attrs;
    attrs.Add("version=1.0");
    if (!Encoding.empty()) attrs.Add("encoding=" + Encoding);
    WriteNative("<?xml" + ParamsToText(&attrs) + "?>\r\n");
    for (int32_t i = 0; i < FStyleSheets->Count(); ++i) {
      const TZqXMLStyleSheet* item = FStyleSheets->Items(i);
      if (item->Mode == zqcssIgnore) continue;
      if (item->URL.empty()) {
        // A sheet without a URL cannot be referenced; it is reported and the remaining sheets are
        // still written.
        DoError(zqxmlStyleSheetHasNoURL);
        continue;
      }
      TZqXMLParams sheet;
      sheet.Add("type=text/css");
      sheet.Add("href=" + item->URL);
      WriteNative("<?xml-stylesheet" + ParamsToText(&sheet) + "?>\r\n");
    }
  }
  if (OnWriteTextStart) OnWriteTextStart(this);
}

// Writes the sheets as HTML: a link element for those saved as a link, a style element for
// embedded ones that have text. Other modes write nothing.
void TZqCustomXMLInterface::WriteStylesheets() {
  for (int32_t i = 0; i < FStyleSheets->Count(); ++i) {
    const TZqXMLStyleSheet* item = FStyleSheets->Items(i);
    TZqXMLParams media;
    if (!item->Media.empty()) media.Add("media=" + item->Media);
    if (item->Mode == zqcssSaveAsLink) {
      if (item->URL.empty()) {
        DoError(zqxmlStyleSheetHasNoURL);
        continue;
      }
      TZqXMLParams a;
      a.Add("rel=stylesheet");
      a.Add("type=text/css");
      TZqXMLParams href;
      href.Add("href=" + item->URL);
      WriteNative("<link" + ParamsToText(&a) + ParamsToText(&media) + ParamsToText(&href) +
                  ">\r\n");
    } else if (item->Mode == zqcssEmbedInHTML && !item->Sheet.empty()) {
      TZqXMLParams a;
      a.Add("type=text/css");
      WriteNative("<style" + ParamsToText(&a) + ParamsToText(&media) + "><!--\r\n");
      // The sheet is written natively, because quotes and ">" in CSS must not become references.
      WriteNative(item->Sheet);
      WriteNative("--></style>\r\n");
    }
  }
}

void TZqCustomXMLInterface::SaveToStream(TStream* Stream) {
  // Loading and saving share this one buffer, so a save started from a hook of a running load or
  // save would destroy its text.
  FMemoryStream.Clear();
  try {
    DoWriteStart();
    // Closes what the start handler left open, so the end handler runs with an empty stack.
    CloseTag("$ALL$");
    DoWriteEnd();
    if (Stream != nullptr && FMemoryStream.Size() > 0) {
      Stream->WriteBuffer(FMemoryStream.Memory(), FMemoryStream.Size());
    }
  } catch (...) {
    if (Stream != nullptr) FMemoryStream.Clear();
    throw;
  }
  // With a null stream the text stays in the buffer for SaveToFile and AsString, which take it
  // from there and then clear it.
  if (Stream != nullptr) FMemoryStream.Clear();
}

void TZqCustomXMLInterface::SaveToFile(const UnicodeString& Filename) {
  try {
    // The text is complete before the file is created, so an error in a write handler leaves an
    // existing file untouched.
    SaveToStream(nullptr);
    TFileStream file(Filename, fmCreate);
    if (FMemoryStream.Size() > 0) file.WriteBuffer(FMemoryStream.Memory(), FMemoryStream.Size());
  } catch (...) {
    FMemoryStream.Clear();
    throw;
  }
  FMemoryStream.Clear();
}

AnsiString TZqCustomXMLInterface::AsString() {
  SaveToStream(nullptr);
  // The text must be copied before the buffer is cleared, because Memory points into the stream's
  // own storage.
  AnsiString r(reinterpret_cast<const char*>(FMemoryStream.Memory()),
               static_cast<size_t>(FMemoryStream.Size()));
  FMemoryStream.Clear();
  return r;
}
