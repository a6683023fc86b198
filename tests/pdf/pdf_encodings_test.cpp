// Encoding dictionaries of simple fonts by character set: the glyph-name
// tables, their layout, the PDF/A rules and one dictionary per set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "tests/pdf/pdf_device_support.h"
#include "tests/pdf/pdf_document_support.h"

namespace pdf_encodings_test {

using pdf_document_support::ObjectText;
using pdf_document_support::TDocDevice;

// The first code of a /Differences array and its names in order.
struct TDifferences {
  // Stays at -1 when the body has no bracketed array, a value no expected first code equals, so
  // such a body fails the check.
  int First = -1;
  std::vector<std::string> Names;
};

// Reads only the text between the first "[" and the first "]". A name runs from its slash to the
// next slash or line break, so "[160 /space/tonos\n/Alphatonos]" gives First 160 and the names
// space, tonos and Alphatonos. Without both brackets the result keeps its defaults: -1 and no
// names.
TDifferences ParseDifferences(const std::string& body) {
  TDifferences d;
  const size_t open = body.find('[');
  const size_t close = body.find(']');
  if (open == std::string::npos || close == std::string::npos) return d;
  // atoi skips leading blanks and stops at the first character that is no digit, so "160 /space"
  // gives 160.
  d.First = std::atoi(body.c_str() + open + 1);
  const std::string inner = body.substr(open + 1, close - open - 1);
  size_t i = inner.find('/');
  while (i != std::string::npos) {
    size_t j = i + 1;
    while (j < inner.size() && inner[j] != '/' && inner[j] != '\n') ++j;
    // Two slashes in a row give an empty string here rather than being skipped, which is what lets
    // the table test notice a missing name.
    d.Names.push_back(inner.substr(i + 1, j - i - 1));
    // The search starts at j itself, not behind it, because j may already stand on the slash of
    // the next name.
    i = inner.find('/', j);
  }
  return d;
}

TEST(PdfEncodings, TablesByCharacterSet) {
  struct TCase {
    uint32_t CharSet;
    int First;
    int Code;  // a code whose glyph name is checked
    const char* Name;
    const char* Last;
  };
  // First is the code the array starts at, and Last is the name expected for code 255.
  const TCase cases[] = {
      {161, 160, 193, "Alpha", "ydieresis"},
      {162, 160, 208, "Gbreve", "ydieresis"},
      {177, 160, 224, "afii57664", "thanthakhatupperleftthai"},
      {178, 160, 193, "afii57409", "afii57519"},
      {186, 160, 192, "Aogonek", "dotaccent"},
      {204, 128, 136, "Euro", "afii10097"},
      {222, 160, 161, "kokaithai", "null"},
      {238, 128, 128, "Euro", "dotaccent"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.CharSet);
    const std::string body = ZqEncodingVectorBody(c.CharSet, zqdfaOff);
    const TDifferences d = ParseDifferences(body);
    EXPECT_EQ(d.First, c.First);
    // One name for each code up to 255, none empty.
    ASSERT_EQ(d.Names.size(), static_cast<size_t>(256 - c.First));
    // The body is printed on failure because an empty name alone would not show where in the array
    // it stands.
    for (const std::string& n : d.Names) EXPECT_FALSE(n.empty()) << body;
    // Names are indexed from the first code: for set 161, code 193 is entry 193 - 160 = 33 of 96.
    // The size assertion above keeps this index and back() within the vector.
    EXPECT_EQ(d.Names[static_cast<size_t>(c.Code - c.First)], c.Name);
    EXPECT_EQ(d.Names.back(), c.Last);
    // Arrays are broken into lines, none overly long.
    size_t from = 0;
    int lines = 0;
    // A last line without a line break is measured up to the end of the body. Setting from to nl +
    // 1 then passes the end and stops the loop, so a break at the very end adds no empty line to
    // the count.
    while (from < body.size()) {
      size_t nl = body.find('\n', from);
      if (nl == std::string::npos) nl = body.size();
      EXPECT_LE(nl - from, 400u);
      from = nl + 1;
      ++lines;
    }
    EXPECT_GE(lines, 6);
    // The same under PDF/A: the table is needed to show the characters.
    EXPECT_EQ(ZqEncodingVectorBody(c.CharSet, zqdfaLevelB), body);
  }
}

TEST(PdfEncodings, FramingOfTheArrays) {
  struct TCase {
    uint32_t CharSet;
    const char* Start;
    const char* End;
  };
  // The line breaks and the place of /BaseEncoding differ between the sets, for example in front
  // of the array for 186 and behind it for the others, so both ends are compared byte for byte.
  const TCase cases[] = {
      {161, "/Type/Encoding/Differences\n[160 /space/tonos/Alphatonos/",
       "/omegatonos/ydieresis]\n/BaseEncoding/WinAnsiEncoding"},
      {162, "/Type/Encoding/Differences\n[160 /space/exclamdown/",
       "/dotlessi/scedilla/ydieresis]\n/BaseEncoding/WinAnsiEncoding"},
      {238, "/Type/Encoding/Differences\n[128 /Euro/space/quotesinglbase/",
       "/tcommaaccent/dotaccent]\n/BaseEncoding/WinAnsiEncoding"},
      {178, "/Type/Encoding/Differences\n[160 /nbspace/afii57388/",
       "/afii300/afii57519\n]/BaseEncoding/WinAnsiEncoding"},
      {186, "/Type/Encoding/BaseEncoding/WinAnsiEncoding/Differences\n[160 /space/space/cent/",
       "/zcaron/dotaccent]\n"},
      {177, "/Type/Encoding/Differences\n[160 /nbspace/exclamdown/",
       "/thanthakhatupperleftthai]/BaseEncoding/WinAnsiEncoding"},
      {204, "/Type/Encoding/Differences\n[128 /Djecyrillic/Gjecyrillic/",
       "/afii10096/afii10097]/BaseEncoding/WinAnsiEncoding"},
      {222, "/Type/Encoding/Differences\n[160 /nbspace/kokaithai/",
       "/null/null]/BaseEncoding/WinAnsiEncoding"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.CharSet);
    const std::string body = ZqEncodingVectorBody(c.CharSet, zqdfaOff);
    // rfind with position 0 can match only at the start, so this is a prefix test that does not
    // search the whole body.
    EXPECT_EQ(body.rfind(c.Start, 0), 0u) << body;
    const std::string end = c.End;
    // Without this guard a body shorter than the expected end would make the unsigned subtraction
    // below wrap, and substr would throw.
    ASSERT_GE(body.size(), end.size());
    EXPECT_EQ(body.substr(body.size() - end.size()), end) << body;
  }
}

TEST(PdfEncodings, OtherSetsAndPdfA) {
  // Replaces code 128 alone and leaves the other codes to WinAnsiEncoding.
  const std::string euro = "/Type/Encoding/Differences\n[128 /Euro]/BaseEncoding/WinAnsiEncoding";
  struct TCase {
    uint32_t CharSet;
    TZqPDFAMode Mode;
    std::string Body;
  };
  // Sets 0 and 163 share the Euro body. It is dropped for level A, level B and the inactive mode
  // but kept for level 3B, while set 2 has an empty body with PDF/A off as well.
  const TCase cases[] = {
      {0, zqdfaOff, euro},          {163, zqdfaOff, euro}, {1, zqdfaOff, euro},
      {0, zqdfaLevel3B, euro},      {0, zqdfaLevelA, ""},  {0, zqdfaLevelB, ""},
      {163, zqdfaAButInactive, ""}, {2, zqdfaOff, ""},     {2, zqdfaLevelB, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.CharSet) + " mode " + std::to_string(c.Mode));
    EXPECT_EQ(ZqEncodingVectorBody(c.CharSet, c.Mode), c.Body);
  }
}

TEST(PdfEncodings, OneDictionaryPerCharacterSet) {
  pdf_support::TOpenDevice t;
  TZqPDFResource r(&t.D);
  // Set 2 has an empty body, so the answer is the name of the standard encoding and no dictionary
  // is added; the Cyrillic one below is therefore entry 0.
  EXPECT_EQ(r.EncodingString(nullptr, 2), "/WinAnsiEncoding");
  const std::string cyr = r.EncodingString(nullptr, 204);
  EXPECT_EQ(cyr, r.FEncodingVectors.at(0)->AsReferenceString());
  EXPECT_EQ(r.EncodingString(nullptr, 204), cyr);
  const std::string ce = r.EncodingString(nullptr, 238);
  EXPECT_NE(ce, cyr);
  // Asking twice must give one reference, and the size check below shows that it also adds one
  // dictionary only.
  EXPECT_EQ(r.EncodingString(nullptr, 0), r.EncodingString(nullptr, 0));
  ASSERT_EQ(r.FEncodingVectors.size(), 3u);
  EXPECT_EQ(r.FEncodingVectors[0]->CharSet, 204u);
  EXPECT_EQ(r.FEncodingVectors[1]->CharSet, 238u);
  EXPECT_EQ(r.FEncodingVectors[2]->CharSet, 0u);
  EXPECT_EQ(r.FEncodingVectors[2]->Value, ZqEncodingVectorBody(0, zqdfaOff));

  // Under PDF/A the plain sets need no dictionary at all.
  pdf_support::TOpenDevice a;
  // The mode is set before the resource object asks for an encoding, since the body depends on it.
  a.D.SetPDFAMode(zqdfaLevelB);
  TZqPDFResource ra(&a.D);
  EXPECT_EQ(ra.EncodingString(nullptr, 0), "/WinAnsiEncoding");
  EXPECT_EQ(ra.EncodingString(nullptr, 163), "/WinAnsiEncoding");
  EXPECT_TRUE(ra.FEncodingVectors.empty());
  // Greek keeps its table under PDF/A, so here a dictionary is made although the two plain sets
  // above added none.
  EXPECT_NE(ra.EncodingString(nullptr, 161), "/WinAnsiEncoding");
  EXPECT_EQ(ra.FEncodingVectors.size(), 1u);
}

TEST(PdfEncodings, DictionariesAreWrittenWithTheDocument) {
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  // The references are taken while the page is open, and the objects behind them are looked up in
  // the finished file.
  const std::string greek = d.Resource->EncodingString(nullptr, 161);
  const std::string ansi = d.Resource->EncodingString(nullptr, 0);
  d.EndPage();
  d.EndDoc();
  const std::string pdf = d.Bytes();
  const auto number = [](const std::string& ref) {
    // strtoul stops at the first character that is no digit, so a reference such as "12 0 R" gives
    // 12.
    return static_cast<uint32_t>(std::strtoul(ref.c_str(), nullptr, 10));
  };
  EXPECT_EQ(ObjectText(pdf, number(greek)), std::to_string(number(greek)) + " 0 obj\r\n<<\r\n" +
                                                ZqEncodingVectorBody(161, zqdfaOff) + "\r\n>>\r\n");
  EXPECT_EQ(ObjectText(pdf, number(ansi)),
            std::to_string(number(ansi)) +
                " 0 obj\r\n<<\r\n/Type/Encoding/Differences\n[128 /Euro]/BaseEncoding/"
                "WinAnsiEncoding\r\n>>\r\n");
}

}  // namespace pdf_encodings_test
