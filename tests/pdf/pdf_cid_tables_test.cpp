// The font writer's tables: /W arrays with ranges, lists and default
// widths, the CIDToGIDMap bytes, ToUnicode CMaps of CID and simple fonts
// (code widths, bfchar blocks, range merging), file specifications, and
// the byte-range feeder with a SHA-256 test signer.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "pdf/DCPsha256.h"
#include "pdf/ZqPDFDevCIDTables.h"
#include "tests/pdf/pdf_document_support.h"

using content_support::RunTool;
using pdf_document_support::ObjectText;
using pdf_document_support::TDocDevice;

namespace {

// One test code with its advance width and glyph number, in the order the braces give them. Width
// 0 keeps a code out of the /W array, but its glyph still reaches the CIDToGIDMap, as {3, 0,
// 0xABCD} below shows.
struct TCode {
  uint16_t Code, Width, Gid;
};

// Splits each code into a page (high byte) and a slot (low byte): 0x1FF lands in page 1, slot
// 0xFF. Repeated calls add to the same array, and a code given twice keeps its last width and
// glyph.
void Fill(TZqPDFWArray& w, const std::vector<TCode>& codes) {
  for (const TCode& c : codes) {
    TFontWidthsE& page = w.Page(static_cast<uint8_t>(c.Code >> 8));
    page.CharWidth[c.Code & 0xFF] = c.Width;
    page.CharId[c.Code & 0xFF] = c.Gid;
  }
}

// The array text of a written W array: from "[" to the last "]".
std::string ArrayText(const std::string& pdf, uint32_t n) {
  const std::string obj = ObjectText(pdf, n);
  // "obj\r\n" is five characters long, so open + 5 is the bracket itself. The length close - open
  // - 4 takes in the closing bracket and leaves out the line end after it.
  const size_t open = obj.find("obj\r\n");
  if (open == std::string::npos) return {};
  const size_t close = obj.rfind("]\r\n");
  return obj.substr(open + 5, close - open - 4);
}

// The data of written stream object n.
std::string StreamData(const std::string& pdf, uint32_t n) {
  const std::string obj = ObjectText(pdf, n);
  const size_t at = obj.find("stream\r\n");
  // Searched from the end, so stream data that happens to contain the keyword does not cut the
  // result short. The line break before "endstream" belongs to the file syntax and not to the
  // data.
  const size_t end = obj.rfind("\r\nendstream");
  if (at == std::string::npos || end == std::string::npos) return {};
  return obj.substr(at + 8, end - at - 8);
}

// The mapping part of a CMap: from the codespace up to "endcmap".
std::string CMapBody(const std::string& data) {
  const size_t at = data.find("1 begincodespacerange");
  const size_t end = data.find("endcmap");
  if (at == std::string::npos || end == std::string::npos) return {};
  return data.substr(at, end - at);
}

// Drives the item forms of /W: "first[w w w]" lists the widths of consecutive codes, and "first
// last w " gives one width to a run, with a blank after it. The expected strings are exact, down
// to that blank.
TEST(PdfCidTables, WidthArrays) {
  struct TCase {
    const char* name;
    std::vector<TCode> codes;
    bool keyedByCode;  // with a CIDToGID map
    const char* expected;
  };
  // Codes 65 to 70 share width 500 and become "65 70 500 ". A code of the default width 1000 never
  // opens an item, but inside a list it is written to keep the positions: 10[500 1000 600]. A gap
  // ends an item, so 21 and 23 stand apart. Items ignore page borders: 0x1FF to 0x201 become "511
  // 513 400 ".
  const TCase cases[] = {
      {"range and single",
       {{32, 250, 3},
        {65, 500, 36},
        {66, 500, 37},
        {67, 500, 38},
        {68, 500, 39},
        {69, 500, 40},
        {70, 500, 41}},
       true,
       "[32[250]65 70 500 ]"},
      {"all default widths", {{32, 1000, 3}, {33, 1000, 4}, {300, 1000, 5}}, true, "[]"},
      {"no codes", {}, true, "[]"},
      {"list of differing widths",
       {{10, 500, 1}, {11, 600, 2}, {12, 700, 3}},
       true,
       "[10[500 600 700]]"},
      {"default width inside a list",
       {{10, 500, 1}, {11, 1000, 2}, {12, 600, 3}},
       true,
       "[10[500 1000 600]]"},
      {"default width starting an item",
       {{20, 1000, 1}, {21, 700, 2}, {23, 700, 3}},
       true,
       "[21[700]23[700]]"},
      {"a list swallows a following run",
       {{1, 100, 1}, {2, 200, 2}, {3, 200, 3}},
       true,
       "[1[100 200 200]]"},
      {"runs across pages, sorted by code",
       {{0x1FF, 400, 9}, {0x200, 400, 8}, {0x0041, 500, 7}, {0x0201, 400, 6}},
       true,
       "[65[500]511 513 400 ]"},
      {"keyed by glyph number",
       {{65, 500, 4}, {66, 500, 3}, {67, 300, 9}},
       false,
       "[3 4 500 9[300]]"},
      {"unused codes are left out", {{5, 0, 9}, {6, 300, 0}}, true, "[6[300]]"},
  };
  for (const TCase& c : cases) {
    TDocDevice d;
    ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
    TZqPDFWArray w(&d);
    w.DefaultWidth = 1000;
    Fill(w, c.codes);
    TZqCIDToGID map(&d);
    // Without a map the numbers in the array are glyphs instead of codes: codes 65 and 66 with
    // glyphs 4 and 3 come out as the sorted run "3 4 500 ".
    w.WriteIt(c.keyedByCode ? &map : nullptr);
    d.EndDoc();
    const std::string pdf = d.Bytes();
    EXPECT_EQ(ArrayText(pdf, w.FObjNumber), c.expected) << c.name;
    // ArrayText accepts the text after any "obj" line, so this checks separately that the array
    // directly follows the header with its own object number.
    EXPECT_NE(ObjectText(pdf, w.FObjNumber).find(std::to_string(w.FObjNumber) + " 0 obj\r\n["),
              std::string::npos)
        << c.name;
  }
}

// The map holds two bytes for each code from 0 up to the last code that has a glyph, and at least
// one entry. Code 65 with glyph 0 therefore leaves just two zero bytes.
TEST(PdfCidTables, CIDToGIDMapBytes) {
  struct TCase {
    const char* name;
    std::vector<TCode> codes;
    std::string bytes;
  };
  // The byte strings contain NULs, so their lengths are given explicitly. In the last case codes 0
  // to 3 make eight bytes: code 1 sits at offset 2 as 01 02, and code 3 at offset 6 as AB CD.
  const TCase cases[] = {
      {"no glyphs", {{65, 500, 0}}, std::string(2, '\0')},
      {"no codes", {}, std::string(2, '\0')},
      {"glyphs high byte first",
       {{1, 500, 0x0102}, {3, 0, 0xABCD}},
       std::string("\0\0\x01\x02\0\0\xAB\xCD", 8)},
  };
  for (const TCase& c : cases) {
    TDocDevice d;
    ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
    TZqPDFWArray w(&d);
    w.DefaultWidth = 1000;
    Fill(w, c.codes);
    TZqCIDToGID map(&d);
    // Writing the widths is also what fills the map, so it has to come before the map's bytes are
    // read or its stream is written.
    w.WriteIt(&map);
    EXPECT_EQ(map.Data(), c.bytes) << c.name;
    map.WriteStart();  // keeps the bytes
    map.WriteEnd();
    d.EndDoc();
    EXPECT_EQ(StreamData(d.Bytes(), map.FObjNumber), c.bytes) << c.name;
  }
  // A code in the last page makes the map as long as the code space.
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  TZqPDFWArray w(&d);
  Fill(w, {{0xFFFF, 500, 7}});
  TZqCIDToGID map(&d);
  w.WriteIt(&map);
  const std::string data = map.Data();
  // 65536 codes of two bytes make 131072 bytes, and code 0xFFFF has its entry at 2 * 65535 =
  // 131070.
  ASSERT_EQ(data.size(), 131072u);
  EXPECT_EQ(data.substr(131070), std::string("\0\x07", 2));
  d.EndDoc();
}

// Writes a CMap (with the W array or none) and answers its mapping part.
std::string WrittenCMap(const std::function<void(TZqCMapString&, TZqPDFWArray&)>& setUp,
                        bool withWArray, std::string* whole = nullptr) {
  TDocDevice d;
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_TRUE(d.BeginDoc(612, 792, 72, 0));
  TZqCMapString cmap(&d);
  TZqPDFWArray w(&d);
  // The callback runs before WriteStart, so the CMap's fields are set before any output. The W
  // array serves here as the source of codes and glyphs and is not written itself.
  setUp(cmap, w);
  cmap.WriteStart();
  cmap.WriteEnd(withWArray ? &w : nullptr);
  d.EndDoc();
  const std::string data = StreamData(d.Bytes(), cmap.FObjNumber);
  if (whole != nullptr) *whole = data;
  return CMapBody(data);
}

TEST(PdfCidTables, CMapHeaderAndTrailer) {
  std::string whole;
  WrittenCMap([](TZqCMapString&, TZqPDFWArray&) {}, false, &whole);
  // The full text is compared once here; the mapping cases below look only at the part that
  // CMapBody cuts out.
  EXPECT_EQ(whole,
            "/CIDInit /ProcSet findresource begin\n"
            "12 dict begin\nbegincmap\n/CIDSystemInfo\n"
            "<</Registry (Adobe)/Ordering(UCS)/Supplement 0>> def\n"
            "/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
            "1 beginbfrange\n<0000> <FFFF> <0000>\nendbfrange\n"
            "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend");
}

// Checks which source each mapping uses and how neighbours join. A run needs source and target to
// rise by one together; runs go to bfrange, lone mappings to bfchar, and the bfchar blocks come
// first.
TEST(PdfCidTables, CMapMappings) {
  const std::string twoByte = "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  const std::string oneByte = "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  struct TCase {
    const char* name;
    std::function<void(TZqCMapString&, TZqPDFWArray&)> setUp;
    bool withWArray;
    std::string expected;
  };
  const TCase cases[] = {
      {"glyph numbers back to codes, four digits everywhere",
       [](TZqCMapString&, TZqPDFWArray& w) {
         // The source is the glyph number and the target the code, sorted by glyph. Code 0x41 has
         // glyph 0 and gets no mapping.
         Fill(w, {{0x20, 250, 5}, {0x4E2D, 1000, 0x123}, {0x41, 500, 0}});
       },
       true, twoByte + "2 beginbfchar\n<0005> <0020>\n<0123> <4E2D>\nendbfchar\n"},
      {"range merging",
       [](TZqCMapString&, TZqPDFWArray& w) {
         Fill(w, {{0x41, 1, 0x41}, {0x42, 1, 0x42}, {0x43, 1, 0x43}, {0x60, 1, 0x50}});
       },
       true,
       twoByte + "1 beginbfchar\n<0050> <0060>\nendbfchar\n1 beginbfrange\n<0041> <0043> "
                 "<0041>\nendbfrange\n"},
      {"runs cross 256-code boundaries and go with the target",
       [](TZqCMapString&, TZqPDFWArray& w) {
         // Glyphs 2FF and 300 lead to 1FF and 200 and form one run across the page border. Glyph
         // 301 follows on, but its target jumps to 300, so it stands alone.
         Fill(w, {{0x1FF, 1, 0x2FF}, {0x200, 1, 0x300}, {0x300, 1, 0x301}});
       },
       true,
       twoByte + "1 beginbfchar\n<0301> <0300>\nendbfchar\n1 beginbfrange\n<02FF> <0300> "
                 "<01FF>\nendbfrange\n"},
      {"one glyph of several codes gives its CID one text, the character it stands for",
       [](TZqCMapString&, TZqPDFWArray& w) {
         // Glyphs 7, 8 and 9 each have two codes, and a CID may have one text only. 4B wins over
         // the private-use E000, 3A9 over 2126, and 01 over F041, whichever is listed first. The
         // targets are not consecutive, so no range forms.
         Fill(w, {{0xE000, 1, 7}, {0x4B, 1, 7}, {0x3A9, 1, 8}, {0x2126, 1, 8}, {0x01, 1, 9},
                  {0xF041, 1, 9}, {0x4C, 1, 10}});
       },
       true,
       twoByte + "4 beginbfchar\n<0007> <004B>\n<0008> <03A9>\n<0009> <0001>\n<000A> <004C>\n"
                 "endbfchar\n"},
      {"Unicode codes map to themselves",
       [](TZqCMapString& c, TZqPDFWArray& w) {
         // With this flag the codes are the sources too and the glyph numbers play no part: 41 and
         // 42 form a run although their glyphs are 9 and 3.
         c.FIsUnicode = true;
         Fill(w, {{0x41, 1, 9}, {0x42, 1, 3}, {0x100, 1, 4}});
       },
       true,
       twoByte + "1 beginbfchar\n<0100> <0100>\nendbfchar\n1 beginbfrange\n<0041> <0042> "
                 "<0041>\nendbfrange\n"},
      {"simple font map string, two-digit sources",
       [](TZqCMapString& c, TZqPDFWArray&) {
         // Character i of MapString is the text of code FirstChar + i. The five characters cover
         // 1E to 22, and only the last two, A and B at 21 and 22, have consecutive targets.
         c.FirstChar = 0x1E;
         c.MapString = u"\u2022\u2013 AB";
       },
       false,
       oneByte + "3 beginbfchar\n<1E> <2022>\n<1F> <2013>\n<20> <0020>\nendbfchar\n"
                 "1 beginbfrange\n<21> <22> <0041>\nendbfrange\n"},
      {"simple font codes past FF are left out",
       [](TZqCMapString& c, TZqPDFWArray&) {
         // The third character would be code 0x100, which a one-byte code cannot reach, so "y" is
         // dropped. "x" and "z" are not neighbours and stay separate mappings.
         c.FirstChar = 0xFE;
         c.MapString = u"xzy";
       },
       false, oneByte + "2 beginbfchar\n<FE> <0078>\n<FF> <007A>\nendbfchar\n"},
      {"simple map",
       [](TZqCMapString& c, TZqPDFWArray&) {
         // The characters "abc" do not show up in the result: the simple map is one identity range
         // over the one-byte codes.
         c.SimpleMap = true;
         c.MapString = u"abc";
       },
       false, oneByte + "1 beginbfrange\n<00> <FF> <0000>\nendbfrange\n"},
      {"empty map string: the identity of two-byte codes",
       [](TZqCMapString& c, TZqPDFWArray&) { c.SimpleMap = true; }, false,
       twoByte + "1 beginbfrange\n<0000> <FFFF> <0000>\nendbfrange\n"},
  };
  for (const TCase& c : cases) EXPECT_EQ(WrittenCMap(c.setUp, c.withWArray), c.expected) << c.name;
}

// A bfchar block takes at most 99 mappings here, within the format's limit of 100. So 99 gives one
// block, 100 gives 99 and 1, and 199 gives 99, 99 and 1.
TEST(PdfCidTables, BfcharBlocksOfNinetyNine) {
  for (const int count : {99, 100, 199}) {
    const std::string body = WrittenCMap(
        [count](TZqCMapString&, TZqPDFWArray& w) {
          // Glyphs two apart never form a run.
          for (int i = 0; i < count; ++i)
            Fill(w, {{static_cast<uint16_t>(0x100 + i), 500, static_cast<uint16_t>(1 + 2 * i)}});
        },
        true);
    std::vector<int> blocks;
    size_t at = 0;
    // Each hit is the blank between a block's count and its keyword. Going back to the line start
    // isolates the number, and moving on by one keeps the search from finding the same block
    // again.
    while ((at = body.find(" beginbfchar\n", at)) != std::string::npos) {
      const size_t lineStart = body.rfind('\n', at) + 1;
      blocks.push_back(std::stoi(body.substr(lineStart, at - lineStart)));
      ++at;
    }
    std::vector<int> expected;
    for (int left = count; left > 0; left -= 99) expected.push_back(std::min(left, 99));
    EXPECT_EQ(blocks, expected) << count;
    // The codes rise by one but the glyphs by two (1, 3, 5), so a range here would mean that runs
    // are merged on the target alone.
    EXPECT_EQ(body.find("bfrange"), std::string::npos) << count;
    EXPECT_NE(body.find("<0001> <0100>\n"), std::string::npos) << count;
  }
}

// ---- Byte ranges ----

// Collects what it is fed: block sizes, handles, and a SHA-256 digest.
struct TTestSigner : IZqPDFSigner {
  TTestSigner() { Hash.Init(); }
  int32_t Data(int32_t Handle, const void* Buffer, int32_t Count) override {
    Handles.push_back(Handle);
    Blocks.push_back(Count);
    Hash.Update(Buffer, Count);
    return 1;
  }
  // Finishes the hash, so take it once, after the last range has been fed.
  std::array<uint8_t, 32> Digest() {
    std::array<uint8_t, 32> out{};
    Hash.Final(out.data());
    return out;
  }
  TDCP_sha256 Hash;
  std::vector<int32_t> Handles;
  std::vector<int32_t> Blocks;
};

// The reference digest comes from the same hash class as the signer's, so a comparison shows which
// bytes were fed and in what order, not whether the hash is right.
std::array<uint8_t, 32> Sha256(const std::string& bytes) {
  TDCP_sha256 h;
  h.Init();
  h.Update(bytes.data(), static_cast<int64_t>(bytes.size()));
  std::array<uint8_t, 32> out{};
  h.Final(out.data());
  return out;
}

// A stream that cannot be positioned.
struct TFixedStream : TMemoryStream {
  // Answers 0 whatever position is asked for, so a caller that compares the answer with its target
  // can tell that the move failed.
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};

TEST(PdfCidTables, ByteRangeFeeder) {
  std::string bytes(30000, '\0');
  // i * 7 alone would repeat every 256 bytes. The added i / 256 shifts each stretch (byte 0 is 0,
  // byte 256 is 1), so a block read from a wrong offset changes the digest.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  TMemoryStream out;
  out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  struct TCase {
    const char* name;
    int64_t length, start;
    std::vector<int32_t> blocks;
  };
  // Data arrives in blocks of 8192 bytes with the rest last: 20000 = 8192 + 8192 + 3616. A range
  // past the end is cut to what exists, 30000 - 25000 = 5000, and an invalid length or start feeds
  // nothing.
  const TCase cases[] = {
      {"length 0", 0, 0, {}},
      {"negative length", -5, 0, {}},
      {"start before the file", 100, -1, {}},
      {"one short block", 100, 10, {100}},
      {"exactly two blocks", 16384, 0, {8192, 8192}},
      {"two blocks and a rest", 20000, 100, {8192, 8192, 3616}},
      {"past the end of the file", 10000, 25000, {5000}},
      {"start at the end", 10, 30000, {}},
  };
  for (const TCase& c : cases) {
    TTestSigner signer;
    // The cases share one stream, so each call must position it anew, whatever the call before
    // left behind.
    ZqPDFFeedByteRange(signer, 42, out, c.length, c.start);
    EXPECT_EQ(signer.Blocks, c.blocks) << c.name;
    for (int32_t h : signer.Handles) EXPECT_EQ(h, 42) << c.name;
    // Cases without blocks skip the digest; a start of -1 turned into size_t would also make
    // substr throw.
    if (!c.blocks.empty()) {
      int64_t total = 0;
      // The expected bytes are counted from the blocks and not from the length, which is larger
      // when the range runs past the end.
      for (int32_t b : c.blocks) total += b;
      EXPECT_EQ(signer.Digest(),
                Sha256(bytes.substr(static_cast<size_t>(c.start), static_cast<size_t>(total))))
          << c.name;
    }
  }
  TFixedStream fixed;
  fixed.WriteBuffer(bytes.data(), 100);
  TTestSigner signer;
  // The stream holds enough data, but the move to 10 is answered with 0. Feeding nothing is
  // required here, since the bytes would come from the wrong place.
  ZqPDFFeedByteRange(signer, 1, fixed, 50, 10);
  EXPECT_TRUE(signer.Blocks.empty());
}

// The two stretches around a signature's placeholder of a written file,
// fed to one digest, give the digest of the file without the placeholder.
TEST(PdfCidTables, ByteRangesOfAWrittenFile) {
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  d.FillRect(10, 10, 100, 50, 0x0000FF);
  d.EndPage();
  TZqPDFString sig(&d, std::string());
  // The value goes into the file as it stands, so the placeholder can be found again by its
  // literal text.
  sig.AsPDFCode = true;
  sig.Value = "/Type/Sig/Contents <" + std::string(64, '0') + ">";
  sig.WriteIt();
  d.EndDoc();
  const std::string pdf = d.Bytes();
  const size_t hole = pdf.find("<" + std::string(64, '0') + ">");
  ASSERT_NE(hole, std::string::npos);
  // 64 digits and the two angle brackets make 66 characters; the brackets are part of the gap.
  const size_t after = hole + 66;

  // One signer takes both stretches in file order, because the digest runs on from the first call
  // to the second.
  TTestSigner signer;
  ZqPDFFeedByteRange(signer, 7, *d.FOutStream, static_cast<int64_t>(hole), 0);
  ZqPDFFeedByteRange(signer, 7, *d.FOutStream, static_cast<int64_t>(pdf.size() - after),
                     static_cast<int64_t>(after));
  EXPECT_EQ(signer.Digest(), Sha256(pdf.substr(0, hole) + pdf.substr(after)));
}

// ---- A document with the tables and an attached file ----

TEST(PdfCidTables, DocumentWithTablesAndFileSpecification) {
  TDocDevice d;
  d.FCompressStreamMethod = zqCompressFlate;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  d.FillRect(10, 10, 100, 50, 0x0000FF);
  d.EndPage();

  TZqPDFWArray w(&d);
  w.DefaultWidth = 1000;
  // Codes 0x20 to 0x7E get glyphs 3 to 97. The widths cycle through 600, 400 and 500, so
  // neighbours never share a width.
  for (uint16_t c = 0x20; c < 0x7F; ++c)
    Fill(w, {{c, static_cast<uint16_t>(400 + c % 3 * 100), static_cast<uint16_t>(c - 29)}});
  TZqCMapString cmap(&d);
  cmap.FIsUnicode = true;
  cmap.WriteStart();
  cmap.WriteEnd(&w);
  TZqCIDToGID map(&d);
  // This fills the map, so it must stay ahead of the map's WriteStart.
  w.WriteIt(&map);
  map.WriteStart();
  map.WriteEnd();

  const std::string text = "Attached notes.\n";
  TZqPDFStream file(&d, kZqStreamEmbedded);
  file.WriteStart();
  file.RawWrite(text);
  // Size is the length of the plain text, 16 bytes, although the document compresses its streams.
  // The entries are set before WriteEnd closes the object.
  file.AnyStreamParams = "/Type/EmbeddedFile/Params <</Size " + std::to_string(text.size()) + ">>";
  file.WriteEnd();
  TVESKFileSpec spec(&d);
  spec.FValue =
      "/Type/Filespec/F(notes.txt)/UF(notes.txt)/EF <</F " + file.AsReferenceString() + ">>";
  spec.WriteIt();
  d.FCatalog->FEmbeddedFiles = std::make_unique<TZqPDFNamedDest>(&d);
  // The name goes into the catalog's tree before EndDoc finishes the file; it is the name by which
  // qpdf is asked for the attachment below.
  d.FCatalog->FEmbeddedFiles->Add("notes.txt", &spec);
  d.EndDoc();
  const std::string pdf = d.Bytes();
  EXPECT_NE(ObjectText(pdf, spec.FObjNumber).find("<<\r\n" + spec.FValue + "\r\n>>"),
            std::string::npos);

  // The tools are asked for only here, so the checks on the bytes above come first.
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("mutool");
  const std::filesystem::path dir = pdf_document_support::TempDir("cidtables");
  const std::string path = (dir / "tables.pdf").string();
  pdf_document_support::WriteFile(path, pdf);
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check '" + path + "'", &out), 0) << out;
  EXPECT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;
  EXPECT_EQ(RunTool("qpdf --show-attachment=notes.txt '" + path + "'", &out), 0) << out;
  EXPECT_EQ(out, text);
  // The decoded CMap and map as a reader sees them.
  EXPECT_EQ(RunTool("qpdf --show-object=" + std::to_string(cmap.FObjNumber) +
                        " --filtered-stream-data '" + path + "'",
                    &out),
            0);
  // The codes map to themselves, so 0x20 to 0x7E collapse into a single range, whatever their
  // glyphs are.
  EXPECT_NE(out.find("1 beginbfrange\n<0020> <007E> <0020>\nendbfrange\n"), std::string::npos)
      << out;
  EXPECT_EQ(RunTool("qpdf --show-object=" + std::to_string(map.FObjNumber) +
                        " --filtered-stream-data '" + path + "'",
                    &out),
            0);
  // The last code with a glyph is 0x7E, which makes 0x7F entries of two bytes, 254 in all.
  EXPECT_EQ(out.size(), 2u * 0x7F);
  ASSERT_EQ(RunTool("pdfinfo '" + path + "'", &out), 0) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("Pages: +1\n"))) << out;
  EXPECT_EQ(
      RunTool("mutool draw -q -r 18 -o '" + (dir / "tables.ppm").string() + "' '" + path + "'",
              &out),
      0)
      << out;
  // The output is searched as well as the exit code, so a problem that the tool merely reports
  // while still drawing the page fails the test.
  EXPECT_EQ(out.find("error"), std::string::npos) << out;
  std::filesystem::remove_all(dir);
}

}  // namespace
