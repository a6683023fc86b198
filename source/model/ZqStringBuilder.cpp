/*
 * Text collects in one array of UTF-16 units, of which the first FCount are the content and the
 * rest is leftover. Appends ask Reserve for the longest possible result, write through the raw
 * pointer and then advance FCount by what was really written. The word readers move FFromPos and
 * the style tokenizer moves FCSSIndex, so both can run over the same content independently.
 * GetFirstWord starts the readers over and InitCSS the tokenizer, whose results stay in fields
 * until the next NextCSSType call.
 */
#include "source/model/ZqStringBuilder.h"

#include <algorithm>

#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEPlatform.h"

namespace {

constexpr int32_t kGrowthStep = 255;

// Control characters count as blanks too, so tabs and line ends also separate words.
inline bool IsBlank(char16_t c) { return c <= 32; }

}  // namespace

TZqStringBuilder::TZqStringBuilder(int32_t capacity, uint32_t codePage)
    : FMaxCount(capacity > 0 ? capacity : kGrowthStep), FCodePage(codePage) {
  WCharArray.resize(static_cast<size_t>(FMaxCount));
}

// The tag and the tokenizer's state are left as they are, so a new style string needs InitCSS
// before NextCSSType.
void TZqStringBuilder::Clear(uint32_t codePage) {
  FCount = 0;
  FFromPos = 0;
  FModified = false;
  if (codePage != 0) FCodePage = codePage;
}

char16_t* TZqStringBuilder::Reserve(int32_t n) {
  // The array always has at least one unit more than asked for: with the default 255, content of
  // 250 and a request for 5 grow it to 510. Growing may move the array, so pointers from earlier
  // calls and views into this buffer do not survive it. FCount is left to the caller.
  if (FCount + n >= FMaxCount) {
    FMaxCount = FCount + n + kGrowthStep;
    WCharArray.resize(static_cast<size_t>(FMaxCount));
  }
  FModified = true;
  return WCharArray.data() + FCount;
}

void TZqStringBuilder::AppendChar(char16_t c) {
  if (c == 0) return;
  *Reserve(1) = c;
  ++FCount;
}

void TZqStringBuilder::AppendByte(uint8_t c) {
  *Reserve(1) = c;
  ++FCount;
}

void TZqStringBuilder::AppendW(uint16_t w) { AppendChar(static_cast<char16_t>(w)); }

void TZqStringBuilder::Append(std::string_view text) {
  char16_t* out = Reserve(static_cast<int32_t>(text.size()));
  for (char c : text) {
    // The cast goes through uint8_t because a signed char of 0xE4 would otherwise widen to 0xFFE4.
    if (c != 0) *out++ = static_cast<uint8_t>(c);
  }
  FCount = static_cast<int32_t>(out - WCharArray.data());
}

void TZqStringBuilder::Append(std::u16string_view text) { AppendWithout(text, 0); }

void TZqStringBuilder::Append(int32_t value) {
  char digits[12];
  int n = 0;
  // Work on the magnitude as unsigned so that the most negative value is
  // written correctly.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // Digits come out lowest first and are copied in reverse: -120 gathers 0, 2, 1. The loop runs at
  // least once so that 0 still yields a digit.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  char16_t* out = Reserve(n + 1);
  if (value < 0) *out++ = u'-';
  while (n > 0) *out++ = static_cast<char16_t>(digits[--n]);
  FCount = static_cast<int32_t>(out - WCharArray.data());
}

// The name width with 720 gives width:720; which NextCSSType reads back as zqcssValue.
void TZqStringBuilder::AppendCSSValue(std::string_view valueName, int32_t value) {
  Append(valueName);
  AppendChar(u':');
  Append(value);
  AppendChar(u';');
}

// Zero characters go in any case, so passing 0 as dropped removes nothing else. FCount comes from
// where the pointer stopped, since the result may be shorter than the text.
void TZqStringBuilder::AppendWithout(std::u16string_view text, char16_t dropped) {
  char16_t* out = Reserve(static_cast<int32_t>(text.size()));
  for (char16_t c : text) {
    if (c != 0 && c != dropped) *out++ = c;
  }
  FCount = static_cast<int32_t>(out - WCharArray.data());
}

void TZqStringBuilder::AppendNoQuotes(std::u16string_view text) { AppendWithout(text, u'"'); }

void TZqStringBuilder::AppendNoSingleQuotes(std::u16string_view text) {
  AppendWithout(text, u'\'');
}

void TZqStringBuilder::AppendNoBracket(std::u16string_view text) {
  // At most one blank per character is added.
  char16_t* out = Reserve(static_cast<int32_t>(text.size() * 2));
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c == 0) continue;
    // Neighbours are looked up in the source text, not in the output. The text [[a]] becomes
    // blank, [, blank, [a], blank, ], blank, so NextCSSType does not take its brackets for the
    // doubled ones that enclose a value.
    if (c == u'[' && (i == 0 || text[i - 1] == u'[')) *out++ = u' ';
    *out++ = c;
    if (c == u']' && (i + 1 == n || text[i + 1] == u']')) *out++ = u' ';
  }
  FCount = static_cast<int32_t>(out - WCharArray.data());
}

void TZqStringBuilder::AppendDelimited(std::u16string_view text, bool quotes,
                                       std::string_view delimiter) {
  // The delimiter goes before an item and only when there is content, so appending a and then b
  // with a comma gives a,b without one at either end.
  if (FCount > 0 && !delimiter.empty()) Append(delimiter);
  if (quotes) AppendChar(u'"');
  Append(text);
  if (quotes) AppendChar(u'"');
}

void TZqStringBuilder::AppendHTMLSAVE(std::u16string_view text) {
  // "&amp;" is the longest replacement: five characters for one.
  char16_t* out = Reserve(static_cast<int32_t>(text.size() * 5));
  auto put = [&out](std::u16string_view s) {
    for (char16_t c : s) *out++ = c;
  };
  // Each source character is looked at once, so an ampersand that already begins an entity is
  // escaped again. Quotes pass through unchanged.
  for (char16_t c : text) {
    switch (c) {
      case 0:
        break;
      case u'&':
        put(u"&amp;");
        break;
      case u'<':
        put(u"&lt;");
        break;
      case u'>':
        put(u"&gt;");
        break;
      default:
        *out++ = c;
    }
  }
  FCount = static_cast<int32_t>(out - WCharArray.data());
}

void TZqStringBuilder::AppendHexEncoded(std::string_view text) {
  if (text.empty()) return;
  uint32_t code = 0;
  for (char c : text) {
    const uint8_t b = static_cast<uint8_t>(c);
    // Nothing has been appended yet, so one wrong character leaves the buffer as it was.
    if (!ZqHexIsDigit[b]) return;
    code = (code << 4) | ZqHexValue[b];
  }
  // Only the low 16 bits are kept: both 20AC and 120AC give the character U+20AC.
  AppendChar(static_cast<char16_t>(code));
}

UnicodeString TZqStringBuilder::GetString() const { return Wide(0, FCount); }

AnsiString TZqStringBuilder::GetStringA() const { return Narrow(0, FCount); }

// Accepts leading blanks, one minus sign and digits, and ignores whatever follows: -12pt gives -12
// and true. Without any digit, as for a lone minus sign, the answer is false and value is 0.
bool TZqStringBuilder::GetInteger(int32_t& value) const {
  value = 0;
  int32_t pos = SkipBlanks(0);
  bool negative = false;
  if (pos < FCount && WCharArray[pos] == u'-') {
    negative = true;
    ++pos;
  }
  // Unsigned arithmetic: an over-long number wraps instead of overflowing.
  uint32_t accu = 0;
  bool anyDigit = false;
  for (; pos < FCount; ++pos) {
    const char16_t c = WCharArray[pos];
    if (c < u'0' || c > u'9') break;
    accu = accu * 10 + static_cast<uint32_t>(c - u'0');
    anyDigit = true;
  }
  value = static_cast<int32_t>(negative ? 0u - accu : accu);
  return anyDigit;
}

UnicodeString TZqStringBuilder::GetStringDequoted() const {
  int32_t from = SkipBlanks(0);
  bool quoted = false;
  while (from < FCount && WCharArray[from] == u'"') {
    ++from;
    quoted = true;
  }
  int32_t to = FCount;
  while (to > from && IsBlank(WCharArray[to - 1])) --to;
  // Closing quotes are dropped only when there was an opening one, so the inch mark in 5" stays.
  // Blanks inside the quotes are kept.
  if (quoted) {
    while (to > from && WCharArray[to - 1] == u'"') --to;
  }
  return Wide(from, to);
}

bool TZqStringBuilder::HasText(std::string_view text) const {
  // find would report an empty text at position 0, so it is ruled out first. The search ignores
  // case and also hits inside words.
  if (text.empty()) return false;
  const UnicodeString content = WideUpperCase(GetString());
  const UnicodeString wanted = WideUpperCase(UnicodeString(text.begin(), text.end()));
  return content.find(wanted) != UnicodeString::npos;
}

bool TZqStringBuilder::Write(TStream& dest) const {
  if (FCount == 0) return true;
  std::vector<uint8_t> bytes(static_cast<size_t>(FCount) * 2);
  for (int32_t i = 0; i < FCount; ++i) {
    // Split by hand, low byte first, so that the result does not depend on the machine's byte
    // order: U+20AC is written as AC 20.
    bytes[i * 2] = static_cast<uint8_t>(WCharArray[i] & 0xFF);
    bytes[i * 2 + 1] = static_cast<uint8_t>(WCharArray[i] >> 8);
  }
  const int64_t size = static_cast<int64_t>(bytes.size());
  return dest.Write(bytes.data(), size) == size;
}

bool TZqStringBuilder::ClampPiece(int32_t fromIndex, int32_t& count) const {
  if (fromIndex < 0 || fromIndex >= FCount || count <= 0) return false;
  // Compares with the length that is left instead of adding count to fromIndex, so a huge count
  // cannot overflow: with 10 characters, from 7 on, 2147483647 becomes 3.
  count = std::min(count, FCount - fromIndex);
  return true;
}

AnsiString TZqStringBuilder::Copy(int32_t fromIndex, int32_t count) const {
  if (!ClampPiece(fromIndex, count)) return AnsiString();
  return Narrow(fromIndex, fromIndex + count);
}

UnicodeString TZqStringBuilder::CopyW(int32_t fromIndex, int32_t count) const {
  if (!ClampPiece(fromIndex, count)) return UnicodeString();
  return Wide(fromIndex, fromIndex + count);
}

int32_t TZqStringBuilder::CopyBuffer(char* dest, int32_t fromIndex, int32_t count) const {
  if (dest == nullptr) return 0;
  // A piece outside the content still leaves a terminated, empty text in dest.
  if (!ClampPiece(fromIndex, count)) count = 0;
  for (int32_t i = 0; i < count; ++i) dest[i] = static_cast<char>(WCharArray[fromIndex + i]);
  dest[count] = 0;
  return count;
}

int32_t TZqStringBuilder::CopyBufferW(char16_t* dest, int32_t fromIndex, int32_t count) const {
  if (dest == nullptr) return 0;
  if (!ClampPiece(fromIndex, count)) count = 0;
  // A fromIndex that ClampPiece refused may lie outside the array, so it takes no part in forming
  // the pointer.
  std::copy_n(WCharArray.data() + (count > 0 ? fromIndex : 0), count, dest);
  dest[count] = 0;
  return count;
}

int32_t TZqStringBuilder::SkipBlanks(int32_t pos) const {
  while (pos < FCount && IsBlank(WCharArray[pos])) ++pos;
  return pos;
}

// Answers FCount when the character is missing. Callers use that as the end of a piece, which is
// why an unclosed quote runs to the end of the content.
int32_t TZqStringBuilder::FindChar(int32_t pos, char16_t c) const {
  while (pos < FCount && WCharArray[pos] != c) ++pos;
  return pos;
}

AnsiString TZqStringBuilder::Narrow(int32_t from, int32_t to) const {
  AnsiString result;
  if (to <= from) return result;
  result.resize(static_cast<size_t>(to - from));
  // Keeps the low byte and does not consult the code page: U+20AC becomes 0xAC.
  for (int32_t i = from; i < to; ++i) result[i - from] = static_cast<char>(WCharArray[i] & 0xFF);
  return result;
}

UnicodeString TZqStringBuilder::Wide(int32_t from, int32_t to) const {
  if (to <= from) return UnicodeString();
  return UnicodeString(WCharArray.data() + from, static_cast<size_t>(to - from));
}

// Starts the readers over, whatever was read before. With the content LINK "a b" c this answers
// LINK and stops at 4, GetNext then answers a b and stops at 10, and GetRest answers c.
UnicodeString TZqStringBuilder::GetFirstWord() {
  const int32_t from = SkipBlanks(0);
  int32_t to = from;
  while (to < FCount && !IsBlank(WCharArray[to])) ++to;
  FFromPos = to;
  return Wide(from, to);
}

UnicodeString TZqStringBuilder::GetNext() {
  const int32_t from = SkipBlanks(FFromPos);
  // The end leaves FFromPos where it was, while an empty pair of quotes moves it on; both answer
  // an empty text.
  if (from >= FCount) return UnicodeString();
  if (WCharArray[from] == u'"') {
    const int32_t close = FindChar(from + 1, u'"');
    // For an unclosed quote close is already FCount, and one more would leave the content.
    FFromPos = std::min(close + 1, FCount);
    return Wide(from + 1, close);
  }
  int32_t to = from;
  while (to < FCount && !IsBlank(WCharArray[to])) ++to;
  FFromPos = std::min(to + 1, FCount);
  return Wide(from, to);
}

// Unlike GetNext it takes a run of quotes as one: ""a b"" gives a b here, where GetNext first
// answers an empty text.
UnicodeString TZqStringBuilder::GetSecondParam() {
  int32_t from = SkipBlanks(FFromPos);
  bool quoted = false;
  while (from < FCount && WCharArray[from] == u'"') {
    ++from;
    quoted = true;
  }
  if (quoted) {
    const int32_t close = FindChar(from, u'"');
    int32_t after = close;
    while (after < FCount && WCharArray[after] == u'"') ++after;
    FFromPos = after;
    return Wide(from, close);
  }
  int32_t to = from;
  while (to < FCount && !IsBlank(WCharArray[to])) ++to;
  FFromPos = to;
  return Wide(from, to);
}

UnicodeString TZqStringBuilder::GetRest() {
  const int32_t from = SkipBlanks(FFromPos);
  FFromPos = FCount;
  return Wide(from, FCount);
}

bool TZqStringBuilder::InitCSS() {
  FCSSIndex = 0;
  return FCount > 0;
}

TZqStringBuilderCSSElement TZqStringBuilder::NextCSSType() {
  // Cleared first, so that no value of the previous token shows through when this one is of
  // another kind.
  FCSSName.clear();
  FCSSString.clear();
  FStdString.clear();
  FCSSColor = 0;
  FCSSValue = 0;
  const char16_t* buf = WCharArray.data();
  int32_t pos = FCSSIndex;
  // Each path through the body leaves the loop, so it runs at most once per call; the condition
  // catches content that is used up.
  while (pos < FCount) {
    // The previous call stopped at the semicolon behind its value. For w:720;c:red; the first call
    // leaves FCSSIndex at 5, and the second starts its name at 6.
    if (buf[pos] == u';') ++pos;
    pos = SkipBlanks(pos);
    const int32_t colon = FindChar(pos, u':');
    if (colon >= FCount) {
      pos = FCount;
      break;
    }
    FCSSName = Narrow(pos, colon);
    pos = SkipBlanks(colon + 1);
    if (pos >= FCount) {
      // A name without a value at the end of the content is no token.
      FCSSName.clear();
      break;
    }
    const char16_t first = buf[pos];
    if (first == u'"' || first == u'\'') {
      const int32_t close = FindChar(pos + 1, first);
      FStdString = Wide(pos + 1, close);
      FCSSString = Narrow(pos + 1, close);
      FCSSIndex = std::min(close + 1, FCount);
      return ZqCSSString;
    }
    // Doubled brackets may nest, and the inner pairs belong to the text: [[a[[b]]c]] gives
    // a[[b]]c.
    if (first == u'[' && pos + 1 < FCount && buf[pos + 1] == u'[') {
      const int32_t from = pos + 2;
      int32_t scan = from;
      int32_t depth = 1;
      int32_t end = FCount;  // an unclosed text runs to the end
      int32_t resume = FCount;
      while (scan < FCount) {
        if (buf[scan] == u'[' && scan + 1 < FCount && buf[scan + 1] == u'[') {
          ++depth;
          scan += 2;
        } else if (buf[scan] == u']' && scan + 1 < FCount && buf[scan + 1] == u']') {
          // "]]]" before a character other than "]" (or the end): the first
          // bracket belongs to the text.
          if (scan + 2 < FCount && buf[scan + 2] == u']' &&
              (scan + 2 == FCount - 1 || buf[scan + 3] != u']')) {
            // Moves on by one so that the last two brackets are tested as the closing pair: [[a]]]
            // gives a].
            ++scan;
          } else if (depth == 1) {
            end = scan;
            resume = scan + 2;
            break;
          } else {
            --depth;
            scan += 2;
          }
        } else {
          ++scan;
        }
      }
      FStdString = Wide(from, end);
      FCSSString = Narrow(from, end);
      FCSSIndex = resume;
      return ZqCSSString;
    }
    const int32_t semicolon = FindChar(pos, u';');
    FCSSIndex = semicolon;
    // The first character alone decides between integer and colour. A text that StrToIntDef
    // rejects still counts as zqcssValue, with 0.
    if ((first >= u'0' && first <= u'9') || first == u'-') {
      FCSSValue = StrToIntDef(Wide(pos, semicolon), 0);
      return zqcssValue;
    }
    FCSSColor = TextToColor(Narrow(pos, semicolon), clNone);
    return zqcssColor;
  }
  FCSSIndex = pos;
  return zqcssNone;
}
