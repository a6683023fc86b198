// The commands page metafiles carry to the PDF device: the payload readers
// with the records the program's writers make, damaged payloads, and each
// command's effect on the device and on the written file.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevCommands.h"
#include "pdf/ZqPDFDevStructure.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/utf.h"
#include "tests/pdf/commands_support.h"

using commands_support::TagPayload;
using commands_support::TCommandDevice;

namespace pdf_commands_test {

// ---- Tag payloads ----

struct TagCase {
  const char* what;
  // Goes into the payload's mode word and must come back unchanged in Flags. In the rows below 0
  // and 8 leave the text list readable, while 1 makes the parser ignore it.
  int32_t mode;
  std::u16string name, text;
  // Kept apart from name because the writer may shorten it: the 15 letters of VeryLongTagName come
  // back as the 11 of VeryLongTag.
  std::string wantName;
  std::u16string title, alt, actual, lang;
  bool style;
  int32_t styleNo;
};

// Builds each payload with the support writer, parses it back and compares field by field. A field
// that its row leaves empty must come back empty, so a text put under the wrong key shows up as
// well.
TEST(PdfCommands, TagPayloadsAsTheWriterMakesThem) {
  const std::vector<TagCase> cases = {
      {"title and language", 8, u"P", u"T=Intro;Lang=de-DE", "P", u"Intro", u"", u"", u"de-DE",
       false, 0},
      {"escaped separator stays with its backslash", 0, u"Span", u"T=a\\;b;Alt=x", "Span", u"a\\;b",
       u"x", u"", u"", false, 0},
      {"layout element", 8, u"P", u"/StyNo 3;", "P", u"", u"", u"", u"", true, 3},
      {"layout element without number", 8, u"P", u"/StyNo abc", "P", u"", u"", u"", u"", true, 0},
      {"non-ASCII texts", 8, u"Figure", u"Alt=\u00dcber \u00e9t\u00e9;ActualText=Gr\u00fc\u00dfe",
       "Figure", u"", u"\u00dcber \u00e9t\u00e9", u"Gr\u00fc\u00dfe", u"", false, 0},
      {"keys without regard to case, unknown ones skipped", 8, u"P",
       u"t=One;ALT=Two;Color=red;=x;plain", "P", u"One", u"Two", u"", u"", false, 0},
      {"no text list", 1, u"P", u"T=ignored", "P", u"", u"", u"", u"", false, 0},
      {"long names are cut by the writer", 8, u"VeryLongTagName", u"", "VeryLongTag", u"", u"", u"",
       u"", false, 0},
      {"empty", 12, u"Layout", u"", "Layout", u"", u"", u"", u"", false, 0},
  };
  for (const TagCase& c : cases) {
    // Reference 77 and parent 5 differ, so a parser that swaps the two words fails.
    const std::string data = TagPayload(3014, c.mode, 77, 5, c.name, c.text);
    // The copy has exactly the payload's length. A std::string keeps a zero after its last
    // character, which would hide a parser that reads one byte too far or counts on a terminator.
    const std::vector<uint8_t> exact(data.begin(), data.end());
    TZqTagPayload tag;
    ASSERT_TRUE(ZqParseTagPayload(exact.data(), static_cast<int32_t>(exact.size()), tag)) << c.what;
    EXPECT_EQ(tag.Reference, 77) << c.what;
    EXPECT_EQ(tag.Parent, 5) << c.what;
    EXPECT_EQ(tag.Flags, c.mode) << c.what;
    EXPECT_EQ(tag.Name, c.wantName) << c.what;
    EXPECT_EQ(tag.Title, c.title) << c.what;
    EXPECT_EQ(tag.Alt, c.alt) << c.what;
    EXPECT_EQ(tag.ActualText, c.actual) << c.what;
    EXPECT_EQ(tag.Lang, c.lang) << c.what;
    // Checked apart from the number, because "/StyNo abc" still counts as a layout element
    // although its number comes back as 0.
    EXPECT_EQ(tag.HasStyle, c.style) << c.what;
    EXPECT_EQ(tag.StyleNo, c.styleNo) << c.what;
  }
}

// The payload carries its texts in the system code page. With UTF-8 set there, Chinese and Greek
// have to come back from one record, here in the order Alt, Lang, T, which differs from the rows
// above.
TEST(PdfCommands, TagTextsFollowTheSystemCodePage) {
  const uint32_t saved = GetACP();
  SetACP(CP_UTF8);
  const std::u16string text = u"Alt=\u4e2d\u6587;Lang=zh;T=\u0395\u03bb\u03bb\u03ac\u03b4\u03b1";
  const std::string data = TagPayload(3013, 8, 1, 0, u"Figure", text);
  TZqTagPayload tag;
  const bool ok = ZqParseTagPayload(reinterpret_cast<const uint8_t*>(data.data()),
                                    static_cast<int32_t>(data.size()), tag);
  // Restored before the first assertion: a failing ASSERT_TRUE returns from the test and would
  // leave the whole process on UTF-8 for the tests that follow.
  SetACP(saved);
  ASSERT_TRUE(ok);
  EXPECT_EQ(tag.Alt, u"\u4e2d\u6587");
  EXPECT_EQ(tag.Lang, u"zh");
  EXPECT_EQ(tag.Title, u"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1");
}

TEST(PdfCommands, DamagedTagPayloadsAreReadWithinTheirBytes) {
  // Shorter than the head: refused.
  for (int32_t n = 0; n < 32; ++n) {
    // The head takes 32 bytes, so the lengths 0 to 31 are too short. The zero length comes with a
    // null pointer, which the parser must not read.
    std::vector<uint8_t> bytes(static_cast<size_t>(n), 'x');
    TZqTagPayload tag;
    EXPECT_FALSE(ZqParseTagPayload(n == 0 ? nullptr : bytes.data(), n, tag)) << n;
  }
  // A name field without its zero and a text list without an end: both end
  // where their bytes end.
  std::vector<uint8_t> bytes(40, 'A');
  // Replaces an 'A' by 8, the mode under which the rows above have their text list read. 'A' is
  // 0x41 and has the lowest bit set, the one that alone switched the list off there.
  bytes[8] = 8;
  bytes[32] = 'T';
  bytes[33] = '=';
  TZqTagPayload tag;
  ASSERT_TRUE(ZqParseTagPayload(bytes.data(), static_cast<int32_t>(bytes.size()), tag));
  // With no zero to stop at, the name ends after the sixteen bytes of its field and does not run
  // on into the text list.
  EXPECT_EQ(tag.Name, std::string(16, 'A'));
  // The list starts at byte 32, "T=" takes two bytes, and the bytes 34 to 39 are the six letters
  // left.
  EXPECT_EQ(tag.Title, u"AAAAAA");
  // A zero byte ends the text list.
  bytes[36] = 0;
  // The same tag object is parsed into again, so the shorter title has to replace the one from the
  // first pass.
  ASSERT_TRUE(ZqParseTagPayload(bytes.data(), static_cast<int32_t>(bytes.size()), tag));
  // The zero at byte 36 leaves only the bytes 34 and 35.
  EXPECT_EQ(tag.Title, u"AA");
  // A negative length is no payload.
  EXPECT_FALSE(ZqParseTagPayload(bytes.data(), -5, tag));
}

// ---- Memory bitmap payloads ----

std::vector<uint8_t> BitmapPayload(int32_t offset, int32_t stride, int32_t w, int32_t h,
                                   int32_t bits, size_t pixelBytes, int32_t flags = 0) {
  // pixelBytes counts everything after the 32-byte head, a gap before the pixels included. Offset
  // 40 with one 24-bit pixel thus needs 11 bytes: 8 of gap and 3 of pixel.
  std::vector<uint8_t> p(32 + pixelBytes, 0x80);
  // Eight 32-bit words in the order the parser expects. The transparent colour and the alpha of 99
  // are fixed here so that the test can look for them; MemBitmapPayload overwrites the alpha
  // afterwards.
  const int32_t head[8] = {offset, stride, w, h, bits, 0xFFFFFF, 99, flags};
  std::memcpy(p.data(), head, sizeof head);
  return p;
}

// The head's numbers come from the record and cannot be relied on, so the parser has to prove that
// the rows they describe lie inside the payload before it hands out a pixel pointer.
TEST(PdfCommands, MemoryBitmapPayloadsAreCheckedAgainstTheirBytes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    bool ok;
  };
  // Four pixels of 24 bits make a row of 12 bytes and three rows 36, so 35 bytes are refused. The
  // last big cases aim at 32-bit arithmetic: 2^30 times 24 bits wraps to 0, and 0x7FFFFFFF rows of
  // 0x7FFFFFFF bytes wrap to 1, and both would then seem to fit.
  const std::vector<Case> cases = {
      {"RGB rows", BitmapPayload(32, 12, 4, 3, 24, 36), true},
      {"grey rows with padding", BitmapPayload(32, 8, 5, 2, 8, 16), true},
      {"pixels further on", BitmapPayload(40, 3, 1, 1, 24, 11), true},
      {"one row short", BitmapPayload(32, 12, 4, 3, 24, 35), false},
      {"stride below the width", BitmapPayload(32, 11, 4, 3, 24, 36), false},
      {"offset inside the head", BitmapPayload(16, 12, 4, 1, 24, 12), false},
      {"offset past the end", BitmapPayload(100, 3, 1, 1, 24, 3), false},
      {"negative offset", BitmapPayload(-8, 3, 1, 1, 24, 3), false},
      {"zero width", BitmapPayload(32, 12, 0, 3, 24, 36), false},
      {"negative height", BitmapPayload(32, 12, 4, -3, 24, 36), false},
      {"negative stride", BitmapPayload(32, -12, 4, 3, 24, 36), false},
      {"16 bits", BitmapPayload(32, 8, 4, 3, 16, 24), false},
      {"width of 2^30", BitmapPayload(32, 12, 1 << 30, 1, 24, 12), false},
      {"rows past 32 bits", BitmapPayload(32, 0x7FFFFFFF, 1, 0x7FFFFFFF, 8, 4), false},
      {"head only", std::vector<uint8_t>(31, 0), false},
  };
  for (const Case& c : cases) {
    TZqMemBitmapPayload b;
    EXPECT_EQ(ZqParseMemBitmapPayload(c.payload.data(), static_cast<int32_t>(c.payload.size()), b),
              c.ok)
        << c.what;
    if (c.ok) {
      // Pixels points into the payload itself, Offset bytes from its start. Nothing is copied, so
      // the result may be used only as long as the payload lives.
      EXPECT_EQ(b.Pixels, c.payload.data() + b.Offset) << c.what;
      EXPECT_EQ(b.TransparentColor, 0xFFFFFFu) << c.what;
      EXPECT_EQ(b.Alpha, 99) << c.what;
    } else {
      // After a refusal the pointer must be null, so that a caller who misses the return value has
      // no stray address to read from.
      EXPECT_EQ(b.Pixels, nullptr) << c.what;
    }
  }
}

// ---- Tags and marked content ----

std::string Written(TCommandDevice& d) {
  // The page has to end before the document, and the bytes are complete only after both. What a
  // test wants to know about the open document it must read before this call.
  d.EndPage();
  d.EndDoc();
  return d.Bytes();
}

// Opens a Letter page at 72 units per inch, so one unit is one point and the coordinates in the
// tests can be compared directly with those in the file. A failing ASSERT_TRUE leaves only this
// helper; the calling test goes on.
void Open(TCommandDevice& d) {
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
}

// Each row runs its commands on a new device and then searches the whole written file. The element
// count is compared too, because an artifact can be marked in the content without having an
// element in the structure tree.
TEST(PdfCommands, MarkedContentCases) {
  struct Case {
    const char* what;
    std::function<void(TCommandDevice&)> run;
    std::vector<std::string> present, absent;
    int elements;
  };
  const std::vector<Case> cases = {
      {"3015 without 3014 writes nothing",
       [](TCommandDevice& d) { d.Bin(3015, {}); },
       {},
       {"EMC"},
       0},
      {"a paragraph element with its number",
       [](TCommandDevice& d) {
         d.Tag(3014, 8, 5, 0, u"P", u"T=First");
         d.Bin(3015, {});
       },
       {"/P<</MCID 0>>BDC\n", "EMC ", "/S/P", "/T(First)"},
       {"Artifact"},
       1},
      {"an artifact with an element (create, artifact)",
       [](TCommandDevice& d) {
         // 12 is 8 for create plus 4 for artifact. The element it makes is written as a Span,
         // while the content carries the Artifact mark together with the element's number.
         d.Tag(3014, 12, 0, 0, u"Layout");
         d.Bin(3015, {});
       },
       {"/Artifact<</Type/Layout/MCID 0>>BDC\n", "EMC ", "/S/Span"},
       {},
       1},
      {"an artifact without element",
       [](TCommandDevice& d) {
         // 4 without 8 makes an artifact and no element, so there is neither a number in the
         // content nor a structure tree in the file.
         d.Tag(3014, 4, 0, 0, u"Layout");
         d.Bin(3015, {});
       },
       {"/Artifact<</Type/Layout>>BDC\n", "EMC "},
       {"/MCID", "/StructTreeRoot"},
       0},
      {"an unknown reference without create marks nothing",
       [](TCommandDevice& d) {
         // Reference 9 was never made and the mode lacks the create bit, so nothing is opened. The
         // 3015 that follows must then write nothing either, or the file would have an EMC without
         // its BDC.
         d.Tag(3014, 0, 9, 0, u"P");
         d.Bin(3015, {});
       },
       {},
       {"BDC", "EMC"},
       0},
      {"the same reference again is the same element and number",
       [](TCommandDevice& d) {
         d.Tag(3014, 8, 5, 0, u"P");
         d.Bin(3015, {});
         // Reference 5 already has an element and a number. The second sequence reuses both, which
         // is why MCID 1 must not appear.
         d.Tag(3014, 8, 5, 0, u"P");
         d.Bin(3015, {});
       },
       {"/P<</MCID 0>>BDC\n"},
       {"/MCID 1"},
       1},
      {"a sequence left open is closed with the content",
       [](TCommandDevice& d) { d.Tag(3014, 8, 5, 0, u"H1"); },
       {"/H1<</MCID 0>>BDC\nEMC "},
       {},
       1},
      {"a name that needs escapes",
       [](TCommandDevice& d) { d.Tag(3014, 4, 0, 0, u"a b"); },
       {"/Artifact<</Type/a#20b>>BDC"},
       {},
       0},
      {"a damaged payload does nothing",
       [](TCommandDevice& d) {
         // Twenty bytes are less than the 32 of the head, so the parser refuses them although the
         // create bit is set in the bytes. The closing command after it has to stay silent as
         // well.
         d.Bin(3014, std::string(20, '\x08'));
         d.Bin(3015, {});
       },
       {},
       {"BDC", "EMC"},
       0},
  };
  for (const Case& c : cases) {
    TCommandDevice d;
    Open(d);
    c.run(d);
    // Must be counted before Written, since EndDoc empties the list; the check for 0 below relies
    // on that.
    const int elements = static_cast<int>(d.FAllGroupElements.size());
    const std::string pdf = Written(d);
    for (const std::string& s : c.present)
      EXPECT_NE(pdf.find(s), std::string::npos) << c.what << ": " << s;
    for (const std::string& s : c.absent)
      EXPECT_EQ(pdf.find(s), std::string::npos) << c.what << ": " << s;
    EXPECT_EQ(elements, c.elements) << c.what;
    EXPECT_EQ(d.FAllGroupElements.size(), 0u) << c.what;  // forgotten with the document
    // The checker returns an empty text when it finds nothing wrong, so its message becomes part
    // of the failure output.
    EXPECT_EQ(commands_support::CheckMarkedContent(pdf), "") << c.what;
  }
}

// PDF lets text objects (BT to ET) and marked sequences (BDC to EMC) nest, but not overlap. Each
// 3014 and 3015 therefore has to end an open text object before it writes its own operator.
TEST(PdfCommands, MarkedContentClosesTextAndPathsAroundIt) {
  TCommandDevice d;
  Open(d);
  TZqRect r{10, 10, 100, 100};
  d.Tag(3014, 8, 1, 0, u"P");
  d.TextOut(20, 40, "Hello", &r);
  d.Bin(3015, {});
  d.Tag(3014, 8, 2, 0, u"P");
  d.TextOut(20, 80, "World", &r);
  d.Bin(3015, {});
  const std::string pdf = Written(d);
  const std::string content = commands_support::CheckMarkedContent(pdf);
  // Despite its name, content holds the checker's message and not the page content; empty means
  // well formed.
  EXPECT_EQ(content, "") << pdf;
  const size_t first = pdf.find("/P<</MCID 0>>BDC");
  const size_t second = pdf.find("/P<</MCID 1>>BDC");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  // Each sequence holds its own whole text object.
  const std::string one = pdf.substr(first, second - first);
  EXPECT_NE(one.find("BT"), std::string::npos) << one;
  // A missing ET gives npos, the largest position, so the comparison fails in that case as well.
  EXPECT_LT(one.find("ET"), one.find("EMC")) << one;
  EXPECT_NE(one.find("(Hello)"), std::string::npos) << one;
}

// Sends the document, chapter and group commands in the order a report makes them, then walks the
// tree from its root. The tree is examined while the document is still open, and the written
// operators only at the end.
TEST(PdfCommands, GroupElementsBuildTheTree) {
  TCommandDevice d;
  Open(d);
  d.Tag(3016, 0, 0, 0, u"", u"T=Report");
  d.Tag(3017, 2, 0, 0, u"", u"T=Chapter one");
  // The second number is the group's own reference and the third its parent's. The table gives 0
  // and lands in the open chapter; the row names 100 and the cell 101, so they nest without being
  // opened and closed.
  d.Tag(3013, 0, 100, 0, u"Table");
  d.Tag(3013, 0, 101, 100, u"TR");
  d.Tag(3013, 0, 102, 101, u"TD", u"Alt=cell");
  // Once made, a group asked for again with "create" is not made twice.
  d.Tag(3013, 8, 102, 101, u"TD");
  // Gives parent 0 for a reference that exists. The cell keeps its place under the row, since the
  // parent matters only when an element is made.
  d.Tag(3014, 8, 102, 0, u"TD");
  d.Bin(3015, {});
  // Ends the chapter. The paragraph made next is therefore a child of the document and not of the
  // chapter.
  d.Bin(3012, {});
  d.Tag(3014, 8, 200, 0, u"P");
  d.Bin(3015, {});
  TZqPDFStructTreeRoot& root = *d.FCatalog->FStructTreeRoot;
  ASSERT_EQ(root.FKids.size(), 1u);
  TZqPDFStructElement* doc = root.FKids[0].get();
  EXPECT_EQ(doc->StructType(), "Document");
  EXPECT_EQ(doc->FT, u"Report");
  ASSERT_EQ(doc->FKids.size(), 2u);  // the chapter, then the paragraph after it ended
  TZqPDFStructElement* chapter = doc->FKids[0].get();
  EXPECT_EQ(chapter->StructType(), "Sect");
  EXPECT_EQ(chapter->FT, u"Chapter one");
  ASSERT_EQ(chapter->FKids.size(), 1u);
  TZqPDFStructElement* table = chapter->FKids[0].get();
  EXPECT_EQ(table->StructType(), "Table");
  ASSERT_EQ(table->FKids.size(), 1u);
  TZqPDFStructElement* row = table->FKids[0].get();
  EXPECT_EQ(row->StructType(), "TR");
  ASSERT_EQ(row->FKids.size(), 1u);
  TZqPDFStructElement* cell = row->FKids[0].get();
  EXPECT_EQ(cell->StructType(), "TD");
  EXPECT_EQ(cell->FAlt, u"cell");
  EXPECT_EQ(cell->FP, row);
  // Only the cell's content has a number; the groups have none.
  EXPECT_EQ(cell->FMCID, 0);
  EXPECT_EQ(table->FMCID, -1);
  EXPECT_EQ(row->FMCID, -1);
  EXPECT_EQ(doc->FKids[1]->StructType(), "P");
  EXPECT_EQ(doc->FKids[1]->FMCID, 1);
  // The page's list has one entry for each content number given out on it, here the cell's and the
  // paragraph's.
  EXPECT_EQ(d.CurrentPage->FTagList.size(), 2u);
  const std::string pdf = Written(d);
  EXPECT_NE(pdf.find("/TD<</MCID 0>>BDC"), std::string::npos);
  EXPECT_NE(pdf.find("/P<</MCID 1>>BDC"), std::string::npos);
  // The page's key into the structure tree; without it a reader cannot get from a content number
  // back to its element.
  EXPECT_NE(pdf.find("/StructParents 0"), std::string::npos);
}

// A layout text is "name=role#attributes", and the rectangle's left is the number that "/StyNo" in
// a tag refers to. Layouts that a tag has used are written as classes.
TEST(PdfCommands, LayoutElementsBecomeClasses) {
  TCommandDevice d;
  Open(d);
  d.Text(2002, u"Heading=H1#/SpaceBefore 12", TZqRect{7, 0, 0, 0});
  // Has no "#", so the whole text after "=" is attributes and the role becomes P.
  d.Text(2002, u"Body=/TextAlign/Justify", TZqRect{8, 0, 0, 0});
  // The same name again (other case): the first one stays.
  d.Text(2002, u"HEADING=/SpaceBefore 99", TZqRect{9, 0, 0, 0});
  d.Text(2002, u"Unused=/SpaceAfter 1", TZqRect{10, 0, 0, 0});
  d.Tag(3014, 8, 1, 0, u"H1", u"/StyNo 7;T=Top");
  d.Bin(3015, {});
  d.Tag(3014, 8, 2, 0, u"P", u"/StyNo 8");
  d.Bin(3015, {});
  d.Tag(3014, 8, 3, 0, u"P", u"/StyNo 55");  // unknown: no class
  d.Bin(3015, {});
  TZqPDFStructTreeRoot& root = *d.FCatalog->FStructTreeRoot;
  // Four were sent and three stay: HEADING is the same name as Heading, so number 9 is dropped
  // along with its attributes.
  ASSERT_EQ(root.FAllLayoutElements.size(), 3u);
  EXPECT_EQ(root.FAllLayoutElements[0].second->Role, "H1");
  EXPECT_EQ(root.FAllLayoutElements[0].second->Values, "/SpaceBefore 12");
  EXPECT_EQ(root.FAllLayoutElements[1].second->Role, "P");
  EXPECT_TRUE(root.FAllLayoutElements[0].second->Used);
  // No tag named number 10. The layout stays in the list but is marked unused, and its /SpaceAfter
  // must not reach the file.
  EXPECT_FALSE(root.FAllLayoutElements[2].second->Used);
  const std::string pdf = Written(d);
  EXPECT_NE(pdf.find("/C/Heading"), std::string::npos);
  EXPECT_NE(pdf.find("/C/Body"), std::string::npos);
  EXPECT_NE(pdf.find("/O/Layout/SpaceBefore 12"), std::string::npos);
  EXPECT_NE(pdf.find("/ClassMap"), std::string::npos);
  // Ties the layout's own name to the standard type H1, so that a reader who does not know Heading
  // can still treat it as a heading.
  EXPECT_NE(pdf.find("/Heading/H1"), std::string::npos) << pdf;
  EXPECT_EQ(pdf.find("/SpaceAfter 1"), std::string::npos);
  EXPECT_EQ(pdf.find("/SpaceBefore 99"), std::string::npos);
}

TEST(PdfCommands, PdfALevelATagsEveryPage) {
  TCommandDevice d;
  // Has to be set before BeginDoc, as it changes how the document is started and its pages are
  // tagged.
  d.FPDFAMode = zqdfaLevelA;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  for (int page = 0; page < 2; ++page) {
    d.StartPage(612, 792, 72, 72, 0);
    d.EndPage();
  }
  d.EndDoc();
  const std::string pdf = d.Bytes();
  // The pages have no content of their own, yet each gets a paragraph: the sequence opens and
  // closes at once with nothing between.
  EXPECT_EQ(std::regex_search(pdf, std::regex("/P<</MCID 0>>BDC\nEMC ")), true);
  // The keys count from 0, so 1 belongs to the second page and shows that it was tagged as well.
  EXPECT_NE(pdf.find("/StructParents 1"), std::string::npos);
  EXPECT_NE(pdf.find("/StructTreeRoot"), std::string::npos);
  EXPECT_NE(pdf.find("/MarkInfo"), std::string::npos);
}

// ---- Text commands ----

int Links(const std::string& pdf) {
  int n = 0;
  // Moves on by one after each match; without that step find would return the same place for ever.
  for (size_t at = 0; (at = pdf.find("/Subtype/Link", at)) != std::string::npos; ++at) ++n;
  return n;
}

// A 2501 and the 501 that follows it describe the same link, so the first 501 after a 2501 is
// passed over. In {2501, 501, 501} the second 501 finds the skip used up and makes the second
// link.
TEST(PdfCommands, LinksAndDestinations) {
  struct Case {
    const char* what;
    std::vector<int32_t> commands;
    int links;
  };
  const std::vector<Case> cases = {
      {"2501 and its 501 make one link", {2501, 501}, 1},
      {"501 alone makes one", {501}, 1},
      {"two 2501 make two", {2501, 2501}, 2},
      {"the skip is used once", {2501, 501, 501}, 2},
  };
  for (const Case& c : cases) {
    TCommandDevice d;
    Open(d);
    for (int32_t cmd : c.commands) d.Text(cmd, u"http://example.org/", TZqRect{10, 20, 110, 40});
    EXPECT_EQ(Links(Written(d)), c.links) << c.what;
  }
  // Destinations: 502 keeps the name for links, 507 also writes it to the
  // named destinations; links to both go inside the document.
  TCommandDevice d;
  Open(d);
  // PDF counts upwards from the bottom of the page and the records downwards from the top: 792 -
  // 200 gives the 592 expected below, and 792 - 300 the 492.
  d.Text(502, u"here", TZqRect{100, 200, 0, 0});
  d.Text(507, u"there", TZqRect{50, 300, 0, 0});
  d.Text(501, u"here", TZqRect{10, 20, 110, 40});
  d.Text(501, u"there", TZqRect{10, 50, 110, 70});
  // Taken while the page is still the current one; Written ends it.
  const std::string page = d.CurrentPage->AsReferenceString();
  const std::string pdf = Written(d);
  EXPECT_NE(pdf.find("/Dest [ " + page + " /XYZ 100 592 0]"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("/Dest (there)"), std::string::npos);
  EXPECT_NE(pdf.find("(there) [" + page + " /XYZ 50 492 0]"), std::string::npos);
  EXPECT_EQ(pdf.find("(here) ["), std::string::npos);
  // Error 1 is what a name without a destination causes, as "gone" does in the outline test. Both
  // names here were known before their links came.
  EXPECT_EQ(d.Count(1), 0);
  // Without a page a link is refused.
  TCommandDevice none;
  ASSERT_TRUE(none.BeginDoc(612, 792, 72, 0));
  // The refusal is an exception and not a silent skip, and the document can still be ended after
  // it.
  EXPECT_THROW(none.Text(501, u"http://x/"), EZqPDFError);
  none.EndDoc();
}

TEST(PdfCommands, OutlineTextColours) {
  struct Case {
    const char* what;
    std::u16string text;
    bool outline;
    TColor color;
  };
  const std::vector<Case> cases = {
      {"a number", u"255", true, 255},
      {"not a number: the pen colour", u"pen", true, RGB(0, 128, 0)},
      {"empty: off", u"", false, 0},
  };
  for (const Case& c : cases) {
    TCommandDevice d;
    Open(d);
    d.DCData()->fPenData.lcColor = RGB(0, 128, 0);
    // Switches the outline on with colour 1 first. Each case then has to change something: another
    // colour, or off again for the empty text.
    d.Text(2003, u"1");
    d.Text(2003, c.text);
    EXPECT_EQ(d.DCData()->fTextIsOutline, c.outline) << c.what;
    if (c.outline) {
      EXPECT_EQ(d.DCData()->fOutlineColor, c.color) << c.what;
    }
    d.EndPage();
    d.EndDoc();
  }
  // Red outline text in the content: stroking in red, render mode 2.
  TCommandDevice d;
  Open(d);
  // Colours hold red in the lowest byte, so 255 is pure red and is written as "1 0 0 RG". Render
  // mode 2 fills the letters and strokes their edges.
  d.Text(2003, u"255");
  d.TextOut(20, 40, "Red", nullptr);
  d.Text(2003, u"");
  d.TextOut(20, 80, "Plain", nullptr);
  const std::string pdf = Written(d);
  const size_t red = pdf.find("(Red)");
  const size_t plain = pdf.find("(Plain)");
  ASSERT_NE(red, std::string::npos);
  ASSERT_NE(plain, std::string::npos);
  const std::string before = pdf.substr(0, red);
  EXPECT_NE(before.find("1 0 0 RG"), std::string::npos) << before;
  EXPECT_NE(before.find("2 Tr"), std::string::npos) << before;
  // Only the stretch between the two texts is searched, since the outline's own "2 Tr" stands
  // before "(Red)".
  const std::string between = pdf.substr(red, plain - red);
  EXPECT_EQ(between.find("2 Tr"), std::string::npos) << between;
}

TEST(PdfCommands, TextSwitches) {
  TCommandDevice d;
  Open(d);
  d.Text(603, u"Narrow Face");
  EXPECT_EQ(d.FTextForNonAsianElements, u"Narrow Face");
  // An empty name does not clear the face; the last one given stays.
  d.Text(603, u"");
  EXPECT_EQ(d.FTextForNonAsianElements, u"Narrow Face");
  d.Text(604, u"");
  EXPECT_TRUE(d.FAllwaysExactText);
  d.Text(605, u"");
  EXPECT_FALSE(d.FAllwaysExactText);
  d.Text(606, u"");
  EXPECT_TRUE(d.FIsQuorvexData);
  struct Number {
    int32_t command;
    std::u16string text;
    std::function<int32_t(TCommandDevice&)> field;
    int32_t want;
  };
  // A text that is no number falls back to 0 for 607 and 610, but to the preselect constant for
  // 609. Blanks around a number are accepted, as in " 2 ".
  const std::vector<Number> numbers = {
      {607, u"161", [](TCommandDevice& x) { return x.iOverRideCharset; }, 161},
      {607, u"Greek", [](TCommandDevice& x) { return x.iOverRideCharset; }, 0},
      {608, u"1", [](TCommandDevice& x) { return int32_t{x.FWordByWord}; }, 1},
      {608, u"0", [](TCommandDevice& x) { return int32_t{x.FWordByWord}; }, 0},
      {609, u"128", [](TCommandDevice& x) { return x.CJK_PRESELECT; }, 128},
      {609, u"x", [](TCommandDevice& x) { return x.CJK_PRESELECT; }, ZqCJKPreselectDefault},
      {610, u" 2 ", [](TCommandDevice& x) { return x.FAutoExactTextDetection; }, 2},
      {610, u"two", [](TCommandDevice& x) { return x.FAutoExactTextDetection; }, 0},
  };
  for (const Number& n : numbers) {
    // The rows run in order on one device, so each starts from what the row before left: "Greek"
    // has to bring the 161 back to 0.
    d.Text(n.command, n.text);
    EXPECT_EQ(n.field(d), n.want) << n.command << " " << std::string(n.text.begin(), n.text.end());
  }
  d.Bin(3023, {});
  d.Bin(3023, {});
  d.Bin(3024, {});
  // A counter and not a switch: two 3023 and one 3024 leave 1.
  EXPECT_EQ(d.FUseType3Fonts, 1);
  d.Text(512, u"logo");
  EXPECT_EQ(d.FImageCloneName, u"logo");
  // A handled text command is not run again; binary ones always run.
  bool handled = true;
  TZqRect r{};
  // 605 cleared the flag above. Since the command comes in as handled, 604 must not set it again,
  // while the 3023 below raises the counter from 1 to 2 in spite of it.
  d.PSCommand(r, 604, u"", handled);
  EXPECT_FALSE(d.FAllwaysExactText);
  d.PSBinCommand(r, 3023, nullptr, 0, handled);
  EXPECT_EQ(d.FUseType3Fonts, 2);
  // Unknown commands do nothing.
  d.Text(9999, u"x");
  d.Bin(8888, "abc");
  d.EndPage();
  d.EndDoc();
}

TEST(PdfCommands, InvisibleTextAndSavedStates) {
  TCommandDevice d;
  Open(d);
  d.Text(513, u"Find (me)");
  // 520 saves the graphics state and 521 restores it. The restored state may have another font or
  // colour than the device remembers, so the next text must write its attributes in full.
  d.Text(520, u"");
  d.Text(521, u"");
  EXPECT_TRUE(d.FNextTimeWriteAllTextAttr);
  const std::string pdf = Written(d);
  // Invisible by size and colour: a font of 0.0001 and white as fill, with the parentheses escaped
  // inside the string.
  EXPECT_NE(pdf.find("/F1 0.0001 Tf 1 g 0 0 Td (Find \\(me\\))Tj\n"), std::string::npos) << pdf;
  EXPECT_EQ(commands_support::CheckMarkedContent(pdf), "");
  // The font the text names is in the resources.
  EXPECT_NE(pdf.find("/F1 "), std::string::npos);
  // The name used in the content has to lead to a font object, or a reader could not decode the
  // text.
  EXPECT_TRUE(std::regex_search(pdf, std::regex("/Font\\s*<<\\s*/F1 \\d+ 0 R")));
}

// Runs once without and once with PDF/A. In both the name must be gone after the attachment
// command, or it would be given to the next attachment.
TEST(PdfCommands, AttachmentsUseUpTheirName) {
  for (const bool pdfa : {false, true}) {
    TCommandDevice d;
    if (pdfa) d.FPDFAMode = zqdfaLevelB;
    Open(d);
    const std::u16string name = u"data.txt";
    // The name travels as raw UTF-16, two bytes a character and without a terminator, so the
    // length alone says where it ends.
    d.Bin(3009, std::string(reinterpret_cast<const char*>(name.data()), name.size() * 2));
    EXPECT_EQ(d.FAddFileAttachmentName, name);
    d.Bin(3010, "payload", TZqRect{10, 10, 40, 40});
    EXPECT_TRUE(d.FAddFileAttachmentName.empty()) << pdfa;
    // An odd byte count keeps whole characters only.
    d.Bin(3009, std::string("a\0b", 3));
    EXPECT_EQ(d.FAddFileAttachmentName, u"a");
    d.Bin(3011, "payload");
    EXPECT_TRUE(d.FAddFileAttachmentName.empty()) << pdfa;
    d.EndPage();
    d.EndDoc();
  }
}

}  // namespace pdf_commands_test

namespace pdf_commands_test {

// ---- Outline entries ----

// The outline as nested titles: children in brackets, "_" for no title.
std::string Tree(const TZqPDFOutlineNode* n) {
  // Follows FNext across a level and FFirst down into it. A with the children B and D, B with the
  // child C, gives "A[B[C] D]".
  std::string s;
  for (; n != nullptr; n = n->FNext) {
    if (!s.empty()) s += " ";
    s += n->FTitle.empty() ? std::string("_") : Utf8Encode(n->FTitle);
    if (n->FFirst != nullptr) s += "[" + Tree(n->FFirst) + "]";
  }
  return s;
}

TEST(PdfCommands, OutlineEntries) {
  // What the content device hands over for a record of UTF-8 bytes read in
  // the system code page.
  const std::u16string utf8Title = u"=" + CodePageToUnicode(GetACP(),
                                                            "Gr\xc3\xbc\xc3\x9f"
                                                            "e \xe2\x82\xac");
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, std::u16string>> commands;
    std::string tree;
  };
  // 503 stays on the level, 504 goes one down and 505 one up. Two 504 without a title still move
  // the level twice, so B lands two below A and the level between is filled with an untitled
  // entry: "A[_[B]]".
  const std::vector<Case> cases = {
      {"a child, a grandchild, then the child level",
       {{503, u"=A"}, {504, u"=B"}, {504, u"=C"}, {505, u"=D"}},
       "A[B[C] D]"},
      {"same level", {{503, u"=A"}, {503, u"=B"}}, "A B"},
      {"two 504 without title, then 503: two levels below",
       {{503, u"=A"}, {504, u""}, {504, u""}, {503, u"=B"}},
       "A[_[B]]"},
      {"505 with an empty text only moves up",
       {{503, u"=A"}, {504, u"=B"}, {505, u""}, {503, u"=C"}},
       "A[B] C"},
      {"505 with text but no title: the next 503 one level up",
       {{503, u"=A"}, {504, u"=B"}, {505, u"x"}, {503, u"=C"}},
       "A[B] C"},
      {"the aliases", {{553, u"=A"}, {554, u"=B"}, {555, u"=C"}}, "A[B] C"},
      {"a UTF-8 title", {{556, utf8Title}}, "Gr\u00fc\u00dfe \u20ac"},
      {"UTF-8 titles at the other levels", {{556, u"=A"}, {557, u"=B"}, {558, u"=C"}}, "A[B] C"},
      {"the same title in the code page", {{503, u"=Gr\u00fc\u00dfe"}}, "Gr\u00fc\u00dfe"},
  };
  for (const Case& c : cases) {
    TCommandDevice d;
    Open(d);
    for (const auto& [command, text] : c.commands) d.Text(command, text, TZqRect{10, 20, 60, 40});
    EXPECT_EQ(Tree(d.FCatalog->FOutline->FFirst), c.tree) << c.what;
    // The UTF-8 commands 556 to 558 must put the charset back after their title, or a later 503
    // would be decoded wrongly.
    EXPECT_EQ(d.OutlineCharset, 0) << c.what;
    EXPECT_EQ(d.DevOutLevel, 0) << c.what;
    d.EndPage();
    d.EndDoc();
  }
  // An entry's target: its name's destination, or the place on its page.
  TCommandDevice d;
  Open(d);
  d.Text(502, u"mark", TZqRect{100, 200, 100, 200});
  d.Text(503, u"mark=Named");
  // The name before "=" is empty, so the target is the rectangle's corner: left 50 and 792 - 300 =
  // 492.
  d.Text(503, u"=Placed", TZqRect{50, 300, 90, 320});
  d.Text(503, u"gone=Unknown");
  const std::string page = d.CurrentPage->AsReferenceString();
  const std::string pdf = Written(d);
  // The "/Parent" that follows belongs to an outline entry, which tells this /Dest from the one of
  // a link.
  EXPECT_NE(pdf.find("/Dest [ " + page + " /XYZ 100 592 0]\n/Parent"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("/Dest [ " + page + " /XYZ 50 492 0]\n/Parent"), std::string::npos);
  EXPECT_EQ(d.Count(1), 1);  // "gone" was never registered
}

// ---- Images ----

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Draws a picture with two flat halves and encodes it with the given codec, so the same code makes
// the JPEG and the PNG. The codec holds the picture afterwards.
std::vector<uint8_t> Picture(TGraphic& g, int w, int h) {
  TBitmap bmp(w, h, pf24bit);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) bmp.PixelRow(y)[x] = x < w / 2 ? 0xDC0000 : 0x0000DC;
  }
  g.Assign(bmp);
  return g.SaveToBytes();
}

std::string MemBitmapPayload(int w, int h, int bits, int flags, int alpha) {
  // Rows are padded to a multiple of four bytes: 4 pixels of 24 bits need 12 and stay 12, 2 pixels
  // of 8 bits need 2 and become 4.
  const int stride = (w * bits / 8 + 3) / 4 * 4;
  std::vector<uint8_t> p =
      BitmapPayload(32, stride, w, h, bits, static_cast<size_t>(stride) * h, flags);
  // Byte 24 is the seventh word of the head, where BitmapPayload put its fixed 99.
  std::memcpy(p.data() + 24, &alpha, 4);
  return Bytes(p);
}

int Images(TCommandDevice& d) { return static_cast<int>(d.Resource->FXObject.size()); }

// The commands share one device, and the image count after each step shows what was registered.
// The steps depend on their order, because later checks use fixed places in the resource list.
TEST(PdfCommands, ImageCommands) {
  TJPEGImage jpegCodec;
  const std::string jpeg = Bytes(Picture(jpegCodec, 16, 8));
  TPNGImage pngCodec;
  const std::string png = Bytes(Picture(pngCodec, 16, 8));
  TCommandDevice d;
  Open(d);
  // Embedded JPEG data, then drawn by its name; the command is handled.
  bool handled = false;
  // Not a place on the page: the left numbers the image and gives the name QuorvexJIF_4, the top
  // is the type of the data, and the rest matches its 16 by 8 pixels.
  TZqRect jr{4, 2, 16, 8};
  std::vector<uint8_t> copy(jpeg.begin(), jpeg.end());
  d.PSBinCommand(jr, 3001, copy.data(), static_cast<int32_t>(copy.size()), handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(Images(d), 1);
  EXPECT_EQ(d.Resource->FXObject[0].first, "QuorvexJIF_4");
  d.Text(522, u"pending");
  d.Text(2001, u"QuorvexJIF_4", TZqRect{10, 10, 90, 50});
  EXPECT_EQ(d.FJPEGImageName, "pending");  // the name was for that drawing only
  // An unknown name draws nothing and reports nothing; the single error 2 counted below comes from
  // the refused data.
  d.Text(2001, u"NoSuchImage", TZqRect{10, 10, 90, 50});
  d.FJPEGImageName.clear();
  // Data of a type that is no image: refused, and its name does not stay.
  d.Bin(3001, "xyz", TZqRect{5, 99, 1, 1});
  EXPECT_EQ(Images(d), 1);
  EXPECT_TRUE(d.FJPEGImageName.empty());
  EXPECT_EQ(d.Count(2), 1);
  // Memory bitmaps: registered, not drawn; a constant alpha far out of
  // range is a full one.
  d.Bin(3020, MemBitmapPayload(4, 4, 24, 0, 0));
  EXPECT_EQ(Images(d), 2);
  d.Bin(3020, MemBitmapPayload(2, 2, 8, 2, 300));
  EXPECT_EQ(Images(d), 4);  // the 1 by 1 mask and the bitmap
  // The mask comes before its bitmap in the list, because the bitmap refers to it.
  EXPECT_EQ(d.Resource->FXObject[2].second->imagew, 1);
  EXPECT_NE(d.Resource->FXObject[3].second->SMaskRef, "");
  // A damaged one: refused with error 2, nothing registered.
  d.Bin(3020, Bytes(BitmapPayload(32, 12, 4, 3, 24, 35)));
  EXPECT_EQ(Images(d), 4);
  EXPECT_EQ(d.Count(2), 2);
  // Pictures from the record's data, drawn into its rectangle.
  d.Bin(3021, png, TZqRect{100, 100, 200, 150});
  EXPECT_EQ(Images(d), 5);
  TJPEGImage otherCodec;
  d.Bin(3022, Bytes(Picture(otherCodec, 12, 12)), TZqRect{100, 200, 200, 250});
  EXPECT_EQ(Images(d), 6);
  // Damaged pictures and a missing file cost only themselves.
  d.Bin(3021, png.substr(0, png.size() / 2), TZqRect{0, 0, 10, 10});
  d.Bin(3022, "\xff\xd8\xff garbage", TZqRect{0, 0, 10, 10});
  d.Text(2006, u"/no/such/picture.png", TZqRect{0, 0, 10, 10});
  d.Bin(3021, std::string(), TZqRect{0, 0, 10, 10});
  EXPECT_EQ(Images(d), 6);
  // Masks for the next image.
  d.Text(2005, u"");
  EXPECT_TRUE(d.FNextAddBitmapIsMask);
  // Cleared by hand, as no image follows here to use the flag up.
  d.FNextAddBitmapIsMask = false;
  d.Text(2004, u"x");
  // The text "x" is no number, and the mask number becomes 128.
  EXPECT_EQ(d.FNextAddBitmapIsMaskID, 128u);
  const std::string pdf = Written(d);
  EXPECT_NE(pdf.find("/QuorvexJIF_4 Do"), std::string::npos);
  EXPECT_EQ(pdf.find("/NoSuchImage"), std::string::npos);
  EXPECT_NE(pdf.find("/DCTDecode"), std::string::npos);
  EXPECT_EQ(commands_support::CheckMarkedContent(pdf), "");
}

// The form is recorded before there is a page and then drawn on two pages. The file has to hold
// its content once and two "Do" operators that refer to it.
TEST(PdfCommands, FormsDrawnByName) {
  TCommandDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartXForm("mark", 100, 50, 72, 72, 0);
  d.FillRect(0, 0, 100, 50, RGB(200, 0, 0));
  d.EndXForm();
  for (int page = 0; page < 2; ++page) {
    d.StartPage(612, 792, 72, 72, 0);
    d.Text(506, u"mark", TZqRect{10, 10, 110, 60});
    d.EndPage();
  }
  d.EndDoc();
  const std::string pdf = d.Bytes();
  size_t uses = 0;
  for (size_t at = 0; (at = pdf.find("/mark Do", at)) != std::string::npos; ++at) ++uses;
  EXPECT_EQ(uses, 2u);
  size_t forms = 0;
  for (size_t at = 0; (at = pdf.find("/Subtype/Form", at)) != std::string::npos; ++at) ++forms;
  EXPECT_EQ(forms, 1u);
}

}  // namespace pdf_commands_test
