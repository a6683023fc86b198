/*
 * Checks the conversion between code pages and UTF-16 in both directions, against glibc's iconv
 * where it has a table and against fixed values elsewhere. The page-wide tests read each byte or
 * pair through TIconvReader, lay the known differences over the result, then encode the character
 * back. Decode and Encode wrap the raw conversion calls in fixed buffers for them. The other tests
 * pin down broken input, flags, defaults, buffer sizes and the process page. That page is global
 * state: the test that changes it sets it back to 1252, on which others depend.
 */
#include "platform/rtl/codepages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace {

// The character glibc's converter gives for a byte sequence, or -1 when it
// has none (or gives more than one unit).
class TIconvReader {
public:
  // The target names its byte order, so iconv writes no byte order mark that would count as an
  // extra unit. A failed open yields -1, not null, so Valid must be checked before Read.
  explicit TIconvReader(const char* name) : FCd(iconv_open("UTF-16LE", name)) {}
  ~TIconvReader() {
    if (FCd != reinterpret_cast<iconv_t>(-1)) iconv_close(FCd);
  }
  bool Valid() const { return FCd != reinterpret_cast<iconv_t>(-1); }

  // Takes its argument by value because iconv wants a pointer to non-const input.
  int Read(std::string bytes) {
    // With null input iconv returns to its initial state, so an earlier failed or unfinished read
    // cannot affect this one.
    iconv(FCd, nullptr, nullptr, nullptr, nullptr);
    char* in = bytes.data();
    size_t inLeft = bytes.size();
    char16_t out[4];
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    // iconv gives -1 for an invalid sequence and also for an incomplete one, such as a lead byte
    // on its own.
    if (iconv(FCd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
      return -1;
    // The Hebrew and Vietnamese converters hold a letter back in case a
    // combining mark follows; flush it.
    iconv(FCd, nullptr, nullptr, &outPtr, &outLeft);
    // Exactly two bytes written means one UTF-16 unit. Byte 0x80 of CP1252 writes two and yields
    // 0x20AC, whereas a base letter with a separate mark writes four and yields -1.
    return sizeof out - outLeft == 2 ? out[0] : -1;
  }

private:
  iconv_t FCd;
};

// Converts at most 16 units. A failed call returns 0 and so gives an empty string, which the tests
// read as "no character". The length is passed explicitly, so a zero byte is converted like the
// others.
UnicodeString Decode(uint32_t codePage, const std::string& bytes, uint32_t flags = 0) {
  char16_t out[16];
  const int n =
      MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), out, 16);
  return UnicodeString(out, n);
}

// The counterpart of Decode, with room for 64 bytes. No default character is passed, so the page's
// own one stands in for what cannot be mapped.
std::string Encode(uint32_t codePage, const UnicodeString& text, uint32_t flags = 0,
                   bool* usedDefault = nullptr) {
  char out[64];
  const int n = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()),
                                    out, 64, nullptr, usedDefault);
  return std::string(out, n);
}

// Both ends are inclusive, so {0, -1} is an empty range.
struct TByteRange {
  int First;
  int Last;
};

// Where the system's table differs from glibc's: bytes glibc leaves undefined
// that read as the control character of the same value, bytes that read as
// a given character, and (for reading back) nothing else.
struct TSingleBytePage {
  uint32_t CodePage;
  const char* IconvName;
  std::vector<TByteRange> SameValue;
  std::map<int, char16_t> Different;
};

// Each row is one page. For 874, bytes 0x81 to 0x84 read as U+0081 to U+0084 and byte 0xDB as
// U+F8C1. A row with two empty lists, like 1256, has to agree with glibc throughout.
const std::vector<TSingleBytePage>& SingleBytePages() {
  static const std::vector<TSingleBytePage> pages = {
      {874,
       "CP874",
       {{0x81, 0x84}, {0x86, 0x90}, {0x98, 0x9F}},
       {{0xDB, 0xF8C1},
        {0xDC, 0xF8C2},
        {0xDD, 0xF8C3},
        {0xDE, 0xF8C4},
        {0xFC, 0xF8C5},
        {0xFD, 0xF8C6},
        {0xFE, 0xF8C7},
        {0xFF, 0xF8C8}}},
      {1250, "CP1250", {{0x81, 0x81}, {0x83, 0x83}, {0x88, 0x88}, {0x90, 0x90}, {0x98, 0x98}}, {}},
      {1251, "CP1251", {{0x98, 0x98}}, {}},
      {1252, "CP1252", {{0x81, 0x81}, {0x8D, 0x8D}, {0x8F, 0x90}, {0x9D, 0x9D}}, {}},
      {1253,
       "CP1253",
       {{0x81, 0x81},
        {0x88, 0x88},
        {0x8A, 0x8A},
        {0x8C, 0x90},
        {0x98, 0x98},
        {0x9A, 0x9A},
        {0x9C, 0x9F}},
       {{0xAA, 0xF8F9}, {0xD2, 0xF8FA}, {0xFF, 0xF8FB}}},
      {1254, "CP1254", {{0x81, 0x81}, {0x8D, 0x90}, {0x9D, 0x9E}}, {}},
      {1255,
       "CP1255",
       {{0x81, 0x81}, {0x8A, 0x8A}, {0x8C, 0x90}, {0x9A, 0x9A}, {0x9C, 0x9F}},
       {{0xCA, 0x05BA},
        {0xD9, 0xF88D},
        {0xDA, 0xF88E},
        {0xDB, 0xF88F},
        {0xDC, 0xF890},
        {0xDD, 0xF891},
        {0xDE, 0xF892},
        {0xDF, 0xF893},
        {0xFB, 0xF894},
        {0xFC, 0xF895},
        {0xFF, 0xF896}}},
      {1256, "CP1256", {}, {}},
      {1257,
       "CP1257",
       {{0x81, 0x81},
        {0x83, 0x83},
        {0x88, 0x88},
        {0x8A, 0x8A},
        {0x8C, 0x8C},
        {0x90, 0x90},
        {0x98, 0x98},
        {0x9A, 0x9A},
        {0x9C, 0x9C},
        {0x9F, 0x9F}},
       {{0xA1, 0xF8FC}, {0xA5, 0xF8FD}}},
      {1258, "CP1258", {{0x81, 0x81}, {0x8A, 0x8A}, {0x8D, 0x90}, {0x9A, 0x9A}, {0x9D, 0x9E}}, {}},
      // glibc follows a later Mac table (euro, omega, delta) and its own
      // private-use code for the logo.
      {CP_MACROMAN,
       "MACINTOSH",
       {},
       {{0xBD, 0x2126}, {0xC6, 0x2206}, {0xDB, 0x00A4}, {0xF0, 0xF8FF}}},
      {852, "CP852", {}, {}},
      {866, "CP866", {}, {}},
      {20866, "KOI8-R", {}, {}},
      {28592, "ISO-8859-2", {}, {}},
  };
  return pages;
}

TEST(CodePages, EveryByteOfTheSingleBytePagesMatchesTheReference) {
  for (const TSingleBytePage& page : SingleBytePages()) {
    SCOPED_TRACE(page.CodePage);
    TIconvReader reference(page.IconvName);
    ASSERT_TRUE(reference.Valid());
    for (int b = 0; b < 256; ++b) {
      // The count-and-character constructor is needed for byte 0, which a C string would drop.
      int expected = reference.Read(std::string(1, static_cast<char>(b)));
      for (const TByteRange& range : page.SameValue)
        if (b >= range.First && b <= range.Last) expected = b;
      // Applied last, so an entry here overrides both glibc's answer and the same-value ranges.
      if (const auto it = page.Different.find(b); it != page.Different.end()) expected = it->second;
      // Stops if glibc has no character and the row supplies none either; in these pages each of
      // the 256 bytes must have one.
      ASSERT_NE(expected, -1) << "byte " << b << " has no character";
      const std::string byte(1, static_cast<char>(b));
      // The strict flag makes an unmapped byte fail, so a substitute character cannot pass for a
      // mapping.
      const UnicodeString wide = Decode(page.CodePage, byte, MB_ERR_INVALID_CHARS);
      ASSERT_EQ(wide, UnicodeString(1, static_cast<char16_t>(expected))) << "byte " << b;
      // Starts as true, so the check below also proves that the call writes false.
      bool usedDefault = true;
      EXPECT_EQ(Encode(page.CodePage, wide, 0, &usedDefault), byte) << "byte " << b;
      EXPECT_FALSE(usedDefault);
    }
  }
}

TEST(CodePages, DoubleBytePagesMatchTheReference) {
  // glibc leaves the user-defined areas and a few single bytes undefined;
  // the system reads them as private-use characters. Everything glibc does
  // define must agree, and must read back (in the page's preferred code).
  struct Page {
    uint32_t CodePage;
    const char* IconvName;
    std::map<int, char16_t> ExtraSingles;
    // Undefined sequences are skipped in the loop, so a table with missing entries would go
    // unnoticed without this total.
    int Defined;  // sequences with a character, all of them
  } pages[] = {
      {932,
       "CP932",
       {{0x80, 0x80}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}},
       9800},
      {936, "CP936", {{0xFF, 0xF8F5}}, 24070},
      {949, "CP949", {{0x80, 0x80}, {0xFF, 0xF8F7}}, 17366},
      {950, "CP950", {{0xFF, 0xF8F8}}, 19850},
  };
  // 950 has duplicate box-drawing codes; the system writes the later ones.
  const std::map<char16_t, uint16_t> preferred950 = {
      {0x2550, 0xF9F9}, {0x255E, 0xF9E9}, {0x2561, 0xF9EB}, {0x256A, 0xF9EA}};
  for (const Page& page : pages) {
    SCOPED_TRACE(page.CodePage);
    TIconvReader reference(page.IconvName);
    ASSERT_TRUE(reference.Valid());
    int defined = 0;
    // Codes below 0x100 stand for single bytes, higher ones for a lead byte and a trail byte:
    // 0x8140 becomes 0x81, 0x40. Lead bytes on their own and pairs whose first byte is no lead
    // byte are passed over.
    for (int code = 0; code < 0x10000; ++code) {
      std::string bytes;
      if (code < 0x100) {
        if (IsDBCSLeadByteEx(page.CodePage, static_cast<uint8_t>(code))) continue;
        bytes = std::string(1, static_cast<char>(code));
      } else {
        if (!IsDBCSLeadByteEx(page.CodePage, static_cast<uint8_t>(code >> 8))) continue;
        bytes = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
      }
      const UnicodeString ours = Decode(page.CodePage, bytes, MB_ERR_INVALID_CHARS);
      if (ours.empty()) continue;
      ASSERT_EQ(ours.size(), 1u) << std::hex << code;
      ++defined;
      int expected = reference.Read(bytes);
      if (const auto it = page.ExtraSingles.find(code); it != page.ExtraSingles.end())
        expected = it->second;
      // Where glibc has no answer the character is merely counted and read back, not compared.
      if (expected != -1) {
        ASSERT_EQ(ours[0], expected) << std::hex << code;
      }
      // Reading back gives a code that reads as the same character.
      const std::string back = Encode(page.CodePage, ours);
      // Compares characters and not bytes, because several codes may read as the same character
      // and encoding picks one of them.
      ASSERT_EQ(Decode(page.CodePage, back), ours) << std::hex << code;
    }
    EXPECT_EQ(defined, page.Defined);
  }
  for (const auto& [c, code] : preferred950) {
    const std::string bytes = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    EXPECT_EQ(Encode(950, UnicodeString(1, c)), bytes);
  }
  // U+FF5E has to be written as 0x81 0x60 in page 932.
  EXPECT_EQ(Encode(932, u"\u3042\uFF5E"), "\x82\xA0\x81\x60");
}

TEST(CodePages, LeadBytes) {
  struct Case {
    uint32_t CodePage;
    // Unused places hold the empty range {0, -1}, which no byte satisfies. Page 932 needs two
    // ranges because its lead bytes are split around single-byte characters.
    TByteRange Ranges[2];
  } cases[] = {
      {932, {{0x81, 0x9F}, {0xE0, 0xFC}}}, {936, {{0x81, 0xFE}, {0, -1}}},
      {949, {{0x81, 0xFE}, {0, -1}}},      {950, {{0x81, 0xFE}, {0, -1}}},
      {1252, {{0, -1}, {0, -1}}},          {CP_UTF8, {{0, -1}, {0, -1}}},
  };
  for (const Case& c : cases) {
    for (int b = 0; b < 256; ++b) {
      const bool expected = (b >= c.Ranges[0].First && b <= c.Ranges[0].Last) ||
                            (b >= c.Ranges[1].First && b <= c.Ranges[1].Last);
      EXPECT_EQ(IsDBCSLeadByteEx(c.CodePage, static_cast<uint8_t>(b)), expected)
          << c.CodePage << " byte " << b;
    }
    // A first range that ends above 0 marks a double-byte page. UTF-8 uses several bytes as well,
    // but has no lead bytes in this sense and must give false.
    EXPECT_EQ(IsDBCSCodePage(c.CodePage), c.Ranges[0].Last > 0) << c.CodePage;
  }
  EXPECT_FALSE(IsDBCSLeadByte(0x81));  // the process page is 1252
}

TEST(CodePages, BrokenDoubleByteSequences) {
  // The text holds the lenient result: page 932 substitutes U+30FB and the others a question mark.
  // A byte that cannot trail is kept, so 0x81 0x0D 0x0A in page 936 still yields the line break.
  // The first literal is split because the letter a would otherwise be read as another hex digit
  // of the escape.
  struct Case {
    uint32_t CodePage;
    std::string Bytes;
    UnicodeString Text;
  } cases[] = {
      {932,
       "\x81\x20"
       "a",
       u"\u30FB a"},                 // a byte that cannot trail stands alone
      {932, "a\x82", u"a\u30FB"},    // lead byte at the end
      {932, "\x85\x40", u"\u30FB"},  // undefined pair
      {936, "\x81\x0D\x0A", u"?\r\n"},
      {949, "\xB0\x40", u"?@"},  // 0x40 trails nothing here
      {949, "\xC9", u"?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodePageToUnicode(c.CodePage, c.Bytes), c.Text) << c.Bytes;
    // Under the strict flag the same bytes give 0, even in a call that just asks for the size.
    EXPECT_EQ(MultiByteToWideChar(c.CodePage, MB_ERR_INVALID_CHARS, c.Bytes.data(),
                                  static_cast<int>(c.Bytes.size()), nullptr, 0),
              0)
        << c.Bytes;
  }
}

TEST(CodePages, ControlCodesStayWithGlyphFlag) {
  const std::string controls = "\t\r\n\x01\x1A\x1C\x7F";
  // Mixes single-byte pages, double-byte pages and the Mac alias, since the glyph flag must leave
  // control codes alone in each of them.
  for (uint32_t page : {874u, 932u, 936u, 949u, 950u, 1250u, 1252u, 1255u, CP_MACCP}) {
    EXPECT_EQ(Decode(page, controls, MB_PRECOMPOSED | MB_USEGLYPHCHARS), u"\t\r\n\x01\x1A\x1C\x7F")
        << page;
    EXPECT_EQ(Encode(page, u"\t\r\n\x01\x1A\x1C\x7F"), controls) << page;
  }
}

TEST(CodePages, UnmappableCharactersBecomeTheDefault) {
  // A surrogate pair is two units but one character, so it costs one default; an unpaired
  // surrogate costs one too, and the x after it survives.
  struct Case {
    uint32_t CodePage;
    UnicodeString Text;
    std::string Bytes;
  } cases[] = {
      {1252, u"a\u0410b", "a?b"}, {1252, u"\U0001F600", "?"},  // one character, one default
      {1252, u"\xD800x", "?x"},                                // unpaired surrogate
      {1251, u"\u00E9", "?"},     {932, u"\u00E9\u3042", "?\x82\xA0"},
      {1252, u"\u00A5", "\xA5"},  {932, u"\u00A5", "?"},  // no best-fit mapping to the yen byte
  };
  for (const Case& c : cases) {
    bool usedDefault = false;
    EXPECT_EQ(UnicodeToCodePage(c.CodePage, c.Text, &usedDefault), c.Bytes);
    // Works because none of the texts contains a question mark itself, so one in the result must
    // be the default.
    EXPECT_EQ(usedDefault, c.Bytes.find('?') != std::string::npos) << c.Bytes;
  }
  char out[8];
  bool usedDefault = false;
  const UnicodeString cyrillic = u"\u0410";
  // The caller's character takes the place of the question mark, and its use is still reported.
  EXPECT_EQ(WideCharToMultiByte(1252, 0, cyrillic.data(), 1, out, 8, "*", &usedDefault), 1);
  EXPECT_EQ(out[0], '*');
  EXPECT_TRUE(usedDefault);
  // A double-byte default character.
  const UnicodeString thai = u"\u0E01";
  // The result counts bytes, not characters, so a two-byte default for one character returns 2.
  EXPECT_EQ(WideCharToMultiByte(932, 0, thai.data(), 1, out, 8, "\x81\x45", &usedDefault), 2);
  EXPECT_EQ(std::string(out, 2), "\x81\x45");
}

TEST(CodePages, CompositeCheck) {
  const UnicodeString eAcute = u"e\u0301";
  const UnicodeString qAcute = u"q\u0301";
  // Page 1252 has no combining acute, so without the check "e" plus the mark gives "e?"; with it
  // the two join to U+00E9, byte 0xE9. No composed q with acute exists, so there the flags decide:
  // keep both as "q?", replace the pair by one "?", or drop the mark. Dropping wins when the three
  // are combined. A mark with no base letter is not dropped but becomes the default.
  struct Case {
    UnicodeString Text;
    uint32_t Flags;
    std::string Bytes;
  } cases[] = {
      {eAcute, 0, "e?"},
      {eAcute, WC_COMPOSITECHECK, "\xE9"},
      {qAcute, WC_COMPOSITECHECK, "q?"},
      {qAcute, WC_COMPOSITECHECK | WC_SEPCHARS, "q?"},
      {qAcute, WC_COMPOSITECHECK | WC_DEFAULTCHAR, "?"},
      {qAcute, WC_COMPOSITECHECK | WC_DISCARDNS, "q"},
      {qAcute, WC_COMPOSITECHECK | WC_DEFAULTCHAR | WC_SEPCHARS | WC_DISCARDNS, "q"},
      {u"\u0301", WC_COMPOSITECHECK | WC_DISCARDNS, "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(1252, c.Text, c.Flags), c.Bytes) << c.Flags;
}

TEST(CodePages, BufferSizesAndCounts) {
  const char text[] = "h\xE9llo";
  char16_t wide[8];
  // A null buffer of size 0 asks for the length needed and writes nothing.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, text, 5, nullptr, 0), 5);
  // Length -1 means the text ends at its zero, which is converted and counted: five characters and
  // the zero make 6.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, text, -1, nullptr, 0), 6);  // with the zero
  EXPECT_EQ(MultiByteToWideChar(1252, 0, text, -1, wide, 8), 6);
  EXPECT_EQ(UnicodeString(wide), u"h\u00E9llo");
  // Five units do not fit into four, and the call reports 0, not a partial count. An empty input
  // and an unknown page give 0 as well.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, text, 5, wide, 4), 0);  // too small
  EXPECT_EQ(MultiByteToWideChar(1252, 0, text, 0, wide, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(12345, 0, text, 5, wide, 8), 0);
  char bytes[8];
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"h\u00E9llo", -1, nullptr, 0, nullptr, nullptr), 6);
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"h\u00E9llo", -1, bytes, 8, nullptr, nullptr), 6);
  EXPECT_STREQ(bytes, text);
  // The other direction follows the same rule: five bytes do not fit into three.
  EXPECT_EQ(WideCharToMultiByte(1252, 0, u"h\u00E9llo", 5, bytes, 3, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(12345, 0, u"x", 1, bytes, 8, nullptr, nullptr), 0);
}

TEST(CodePages, UnicodePages) {
  // Covers the four UTF-8 lengths: one byte for a, two for U+00E9, three for U+20AC and four for
  // U+1F600, which is a surrogate pair in UTF-16.
  const UnicodeString text = u"a\u00E9\u20AC\U0001F600";
  const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_EQ(UnicodeToCodePage(CP_UTF8, text), utf8);
  EXPECT_EQ(CodePageToUnicode(CP_UTF8, utf8), text);
  EXPECT_EQ(CodePageToUnicode(CP_UTF8, "\xC2\x80"), u"\u0080");
  // The sequence is cut after its lead byte. Lenient reading gives U+FFFD for it, strict reading
  // fails with 0.
  const std::string broken = "a\xC3";
  EXPECT_EQ(CodePageToUnicode(CP_UTF8, broken), u"a\uFFFD");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, broken.data(), 2, nullptr, 0), 0);
  const UnicodeString lone = u"a\xDC00";
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.data(), 2, nullptr, 0, nullptr,
                                nullptr),
            0);
  // The bytes EF BF BD are U+FFFD in UTF-8, which replaces the unpaired surrogate when the strict
  // flag is absent.
  EXPECT_EQ(UnicodeToCodePage(CP_UTF8, lone), "a\xEF\xBF\xBD");

  // The lengths are given explicitly because the bytes contain zeros. The expected result also
  // shows that no byte order mark is written.
  EXPECT_EQ(UnicodeToCodePage(CP_UTF16LE, u"A\u20AC"), std::string("A\0\xAC\x20", 4));
  EXPECT_EQ(UnicodeToCodePage(CP_UTF16BE, u"A\u20AC"), std::string("\0A\x20\xAC", 4));
  EXPECT_EQ(CodePageToUnicode(CP_UTF16BE, std::string("\0A\x20\xAC", 4)), u"A\u20AC");
  // Three bytes hold one whole unit and half of another; the odd byte becomes U+FFFD.
  EXPECT_EQ(CodePageToUnicode(CP_UTF16LE, std::string("A\0\x01", 3)), u"A\uFFFD");
}

TEST(CodePages, ProcessPageAndAliases) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(ResolveCodePage(CP_ACP), 1252u);
  EXPECT_EQ(ResolveCodePage(CP_MACCP), CP_MACROMAN);
  EXPECT_EQ(CodePageToUnicode(CP_MACCP, "\xA5"), u"\u2022");
  EXPECT_EQ(CodePageToUnicode(CP_ACP, "\x80"), u"\u20AC");
  for (uint32_t page : {0u, 874u, 932u, 1250u, 1258u, 10000u, 65001u, 1200u, 1201u, 852u, 50225u})
    EXPECT_TRUE(IsValidCodePage(page)) << page;
  // 1249 and 1259 lie just outside the run of Windows pages from 1250 to 1258.
  for (uint32_t page : {437u, 1249u, 1259u, 12345u}) EXPECT_FALSE(IsValidCodePage(page)) << page;

  // Changes the page for the whole process, and both CP_ACP and CP_THREAD_ACP follow it.
  SetACP(1251);
  EXPECT_EQ(CodePageToUnicode(CP_ACP, "\xC0"), u"\u0410");
  EXPECT_EQ(UnicodeToCodePage(CP_THREAD_ACP, u"\u0410"), "\xC0");
  SetACP(932);
  EXPECT_TRUE(IsDBCSLeadByte(0x81));
  // Put back before the refusals below, which must leave 1252 in force, and for the tests that
  // expect that page.
  SetACP(1252);
  // Being valid for conversion is not enough: 866 and UTF-16 can be converted, yet neither may
  // become the process page.
  EXPECT_THROW(SetACP(CP_UTF16LE), EConvertError);
  EXPECT_THROW(SetACP(866), EConvertError);
  EXPECT_THROW(SetACP(12345), EConvertError);
  EXPECT_EQ(GetACP(), 1252u);
  // These two throw for an unsupported page, while the raw calls return 0.
  EXPECT_THROW(CodePageToUnicode(12345, "x"), EConvertError);
  EXPECT_THROW(UnicodeToCodePage(437, u"x"), EConvertError);
}

TEST(CodePages, ShiftedKoreanPage) {
  const UnicodeString text = u"a\uD55C\uAD6D\uC5B4 b\uAE00\r\n";
  // iconv_open takes the target first and the source second.
  iconv_t cd = iconv_open("ISO-2022-KR", "UTF-16LE");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string reference(64, '\0');
  char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
  // iconv counts bytes, two for each UTF-16 unit.
  size_t inLeft = text.size() * 2;
  char* out = reference.data();
  size_t outLeft = reference.size();
  ASSERT_NE(iconv(cd, &in, &inLeft, &out, &outLeft), static_cast<size_t>(-1));
  // Null input lets the converter write any closing shift sequence; the buffer is then cut to what
  // was really written.
  iconv(cd, nullptr, nullptr, &out, &outLeft);
  iconv_close(cd);
  reference.resize(reference.size() - outLeft);

  EXPECT_EQ(CodePageToUnicode(50225, reference), text);
  // Our bytes are not compared with glibc's, since shifts may be placed differently. They must
  // read back as the same text and begin with the escape sequence that announces the Korean set.
  const std::string ours = UnicodeToCodePage(50225, text);
  EXPECT_EQ(CodePageToUnicode(50225, ours), text);
  EXPECT_EQ(ours.substr(0, 4), "\x1B$)C");
  bool usedDefault = false;
  // The unmappable letter becomes a plain "?" with no shift into the Korean set around it.
  EXPECT_EQ(UnicodeToCodePage(50225, u"x\u0E01", &usedDefault), "\x1B$)Cx?");
  EXPECT_TRUE(usedDefault);
  // Between shift out (0x0E) and shift in (0x0F) stands the pair 0x7F 0x7F, which lies outside the
  // range 0x21 to 0x7E of that set.
  const std::string broken = "\x1B$)C\x0E\x7F\x7F\x0F";
  EXPECT_EQ(MultiByteToWideChar(50225, MB_ERR_INVALID_CHARS, broken.data(),
                                static_cast<int>(broken.size()), nullptr, 0),
            0);
}

TEST(CodePages, RoundTripOfMixedText) {
  // Includes text that could easily come back changed: Hebrew letters with separate points in 1255
  // must not be joined, and the Mac row uses characters from the table of differences above.
  struct Case {
    uint32_t CodePage;
    UnicodeString Text;
  } cases[] = {
      {1250, u"P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148"},
      {1251, u"\u0421\u044A\u0435\u0448\u044C \u0436\u0435"},
      {1253, u"\u039E\u03B5\u03C3\u03BA\u03B5\u03C0\u03AC\u03B6\u03C9"},
      {1255, u"\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD"},
      {1256, u"\u0633\u0644\u0627\u0645 \u06AF"},
      {874, u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35"},
      {932, u"\u65E5\u672C\u8A9E\uFF71\u2170"},
      {936, u"\u4E2D\u6587\u20AC"},
      {949, u"\uD55C\uAD6D\uC5B4"},
      {950, u"\u7E41\u9AD4\u4E2D\u6587"},
      {CP_MACROMAN, u"\u00C4\u2020\u00A4\u2126\uF8FF"},
  };
  for (const Case& c : cases) {
    bool usedDefault = true;
    const std::string bytes = UnicodeToCodePage(c.CodePage, c.Text, &usedDefault);
    EXPECT_FALSE(usedDefault) << c.CodePage;
    EXPECT_EQ(CodePageToUnicode(c.CodePage, bytes), c.Text) << c.CodePage;
  }
}

}  // namespace

namespace {

struct TMacPageCase {
  uint32_t CodePage;
  std::string Bytes;
  std::u16string Text;
};

}  // namespace

TEST(CodePages, MacPagesOfFilesFromThatSystem) {
  // The East Asian Mac pages take the pairs of the standard they follow
  // and have single bytes of their own where the Windows pages have lead
  // bytes or nothing; a lead byte never swallows what follows it.
  const TMacPageCase cases[] = {
      {10000, "lanc\x8E qu\xD5il", u"lanc\u00E9 qu\u2019il"},
      {10001, "\x83\x65\x83\x58\x83\x67", u"\u30C6\u30B9\u30C8"},
      {10001, "\x80\xA0\xFD\xFE\xFF", u"\\\u00A0\u00A9\u2122\u2026"},
      {10002, "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"},
      {10002, "\xFD\xFE\xFFx", u"\u00A9\u2122\u2026x"},
      {10003, "\xC7\xD1\xB1\xB9", u"\uD55C\uAD6D"},
      {10008, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},
      {10008, "\x80\xFDx", u"\u00FC\u00A9x"},
      {10007, "\x80\x81\xE0", u"\u0410\u0411\u0430"},
  };
  for (const TMacPageCase& c : cases) {
    SCOPED_TRACE(c.CodePage);
    ASSERT_TRUE(IsValidCodePage(c.CodePage));
    EXPECT_EQ(CodePageToUnicode(c.CodePage, c.Bytes), c.Text);
    bool usedDefault = true;
    // Page 10001 reads byte 0x80 as a backslash, but a backslash is written as the ASCII byte
    // 0x5C. The one case that starts with 0x80 therefore expects a different first byte; the
    // others must return their own bytes.
    EXPECT_EQ(UnicodeToCodePage(c.CodePage, c.Text, &usedDefault),
              c.CodePage == 10001 && c.Bytes[0] == '\x80' ? "\\\xA0\xFD\xFE\xFF" : c.Bytes);
    EXPECT_FALSE(usedDefault);
  }
  EXPECT_TRUE(IsValidCodePage(10006));
  // Tested just by a round trip, with no fixed bytes to compare.
  EXPECT_EQ(CodePageToUnicode(10006, UnicodeToCodePage(10006, u"\u0391\u03B8\u03AE\u03BD\u03B1")),
            u"\u0391\u03B8\u03AE\u03BD\u03B1");
  // Pages of that system that are not there are refused, not guessed.
  EXPECT_FALSE(IsValidCodePage(10004));
  EXPECT_FALSE(IsValidCodePage(10005));
}
