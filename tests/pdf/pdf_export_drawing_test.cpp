// The export component's direct drawing, form fields, colour records,
// embedded data, attachments and annotations: the comment records it puts
// into the page metafile (read back from the debug copy of each page), the
// engine commands it sends, and what peer readers find in the written file.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "pdf/ZQPDFR1.h"
#include "platform/gdi/emf_format.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/png_codec.h"
#include "platform/graphics/wmf_writer.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqMetaCommands.h"
#include "tests/pdf/content_support.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/peer_render_support.h"

namespace export_drawing_test {

namespace fs = std::filesystem;
using content_support::RunTool;

// A file that can't be opened gives an empty string, not an error. A debug copy of a page that was
// not written therefore shows up later as a metafile without records.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the four bytes in the machine's own byte order, which suits the little-endian files read
// here, and works at an unaligned offset. The offset is not checked: callers must make sure that
// at + 4 lies within the string.
uint32_t U32(const std::string& s, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
int32_t I32(const std::string& s, size_t at) { return static_cast<int32_t>(U32(s, at)); }

// The records of a metafile file: (type, bytes of the whole record).
std::vector<std::pair<uint32_t, std::string>> EmfRecords(const std::string& emf) {
  std::vector<std::pair<uint32_t, std::string>> out;
  if (emf.size() < 8) return out;
  size_t at = 0;
  while (at + 8 <= emf.size()) {
    const uint32_t type = U32(emf, at), size = U32(emf, at + 4);
    // The size counts the 8 bytes of type and size too. A smaller one would keep the loop from
    // moving on by a whole record (0 would hold it in place for good), and a larger one than the
    // rest of the file would cut a record short, so both end the walk. The records found up to
    // there are kept.
    if (size < 8 || at + size > emf.size()) break;
    out.emplace_back(type, emf.substr(at, size));
    at += size;
  }
  return out;
}

// Our comment records in a metafile.
std::vector<TZqMetaRecord> Comments(const std::string& emf) {
  std::vector<TZqMetaRecord> out;
  for (const auto& [type, r] : EmfRecords(emf)) {
    // A comment record is type, size, count of data bytes, then the data from byte 12 on. Anything
    // shorter than 12 bytes has no count to read.
    if (type != EMR_GDICOMMENT || r.size() < 12) continue;
    const uint32_t count = U32(r, 8);
    // The count is widened before the sum so that a huge value can't wrap round and pass as small
    // on a 64-bit build. A record whose count runs past its end is left out.
    if (12 + size_t{count} > r.size()) continue;
    const TZqMetaRecord m =
        ZqParseMetaRecord(reinterpret_cast<const uint8_t*>(r.data()) + 12, count);
    if (m.kind != TZqMetaRecord::None) out.push_back(m);
  }
  return out;
}

std::vector<std::string> TextsOf(const std::vector<TZqMetaRecord>& records, int32_t command) {
  std::vector<std::string> out;
  for (const TZqMetaRecord& r : records) {
    // Order and duplicates are kept, so a test that compares the whole list also checks how often
    // and in which sequence a command was written.
    if (r.kind == TZqMetaRecord::Command && r.command == command) out.push_back(r.data);
  }
  return out;
}

// A component writing into memory that keeps a copy of every page's
// metafile in a folder of its own.
struct TExport {
  // The tag names the folder, and the folder is emptied here and removed at the end, so two tests
  // that may run at the same time need different tags. The error handler holds a pointer to this
  // object, which must therefore stay where it was made.
  explicit TExport(const std::string& tag) : dir(pdf_document_support::TempDir("xdraw_" + tag)) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    pdf.SetInMemoryMode(true);
    pdf.SetStream(&out);
    pdf.SetDebugMode(true);
    pdf.SetDebugMetafilePath(Utf8Decode(dir.string()));
    // Reports with number 0 are dropped; others are collected as UTF-8 text. Errors that arrive
    // here are not exceptions, so a test has to look at the list to notice them.
    pdf.OnError = [this](TObject*, int32_t num, const UnicodeString& text) {
      if (num != 0) errors.push_back(Utf8Encode(text));
    };
  }
  ~TExport() { fs::remove_all(dir); }
  // At 72 units to the inch one canvas unit is one point of the PDF page. Coordinates in the tests
  // can thus be compared directly with numbers in the file and with pixels of a page rendered at
  // 72 dpi.
  void Page(int32_t w = 600, int32_t h = 800) { pdf.StartPage(w, h, 72, 72, 0); }
  // The metafile of page n (1-based), as the debug copy has it.
  std::string PageMetafile(int n) const {
    // Page numbers start again with each document, so a second document replaces the copies of the
    // first. Read them before the next one is written.
    return ReadBytes(dir / ("Page" + std::to_string(n) + ".EMF"));
  }
  std::string Bytes() const {
    return std::string(reinterpret_cast<const char*>(out.Memory()),
                       static_cast<size_t>(out.Size()));
  }
  // The finished document as a file.
  std::string Save(const std::string& name) const {
    // The file lies beside the folder, with the folder's name in front, and is not removed by the
    // destructor. The caller has to delete it.
    const fs::path file = dir.parent_path() / (dir.filename().string() + "_" + name);
    pdf_document_support::WriteFile(file, Bytes());
    return file.string();
  }

  // Members are destroyed from the last to the first, so the stream, declared ahead of the
  // component, outlives the component that writes into it.
  fs::path dir;
  TMemoryStream out;
  TZqCustomPDFExport pdf{nullptr};
  std::vector<std::string> errors;
};

// Tests compare the text, so one expectation checks both that the call raised and why. An
// exception not derived from std::exception passes through and fails the test.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}

// Saves the embedded file of that name (as pdfdetach -list shows it) and
// answers its bytes; "(not listed)" when the file has none of that name.
std::string DetachedFile(const std::string& pdf, const std::string& name, const fs::path& to) {
  std::string out;
  if (RunTool("pdfdetach -list '" + pdf + "'", &out) != 0) return "(no list)";
  std::smatch m;
  // The name goes into the pattern as it is, so a dot in it matches any character. It has to reach
  // the end of its line: "a.txt" doesn't match an entry "a.txt.bak". The second group is the
  // number that the save command takes.
  const std::regex line("(^|\\n)(\\d+): " + name + "(\\n|$)");
  if (!std::regex_search(out, m, line)) return "(not listed)";
  if (RunTool("pdfdetach -save " + m[2].str() + " -o '" + to.string() + "' '" + pdf + "'", &out) !=
      0)
    return out;
  return ReadBytes(to);
}

// Bytes as an LZW stream of literals only: the clear code, each byte as a
// 9-bit code, the end code (short inputs never widen the codes).
std::string LzwLiterals(const std::string& bytes) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  // Codes are packed from the highest bit down. At most 7 bits wait from the last call, so 16 are
  // pending at most and the bits shifted out of the 32-bit store have been written already. The
  // clear code 256 (100000000) writes 0x80 and leaves one 0 bit; a following 'c' (001100011) makes
  // ten bits, writes 0x18 and leaves 11.
  auto put = [&](uint32_t code) {
    acc = (acc << 9) | code;
    bits += 9;
    while (bits >= 8) {
      out += static_cast<char>((acc >> (bits - 8)) & 0xFF);
      bits -= 8;
    }
  };
  put(256);
  // A decoder adds a table entry for each literal after the first although none is used here. At
  // roughly 250 bytes its table would reach the point where codes grow to 10 bits, so the input
  // must stay below that.
  for (unsigned char c : bytes) put(c);
  put(257);
  // The last byte is filled up with zero bits. An input of 14 bytes makes 16 codes, 144 bits or 18
  // whole bytes, and needs no filling.
  if (bits > 0) out += static_cast<char>((acc << (8 - bits)) & 0xFF);
  return out;
}

// A picture of 4 x 3 pixels in a single colour, encoded with the platform's codec so that the
// tests need no picture file on disk.
std::vector<uint8_t> SmallPng() {
  TBitmap bmp(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) bmp.PixelRow(y)[x] = 0xFF2080C0u;
  TPNGImage png;
  png.Assign(bmp);
  return png.SaveToBytes();
}

// ---- Records built without a document ----

TEST(PdfExportDrawingRecords, MimeSubtypeByExtension) {
  struct Case {
    const char* ext;
    const char* subtype;
    bool dontCompress;
  };
  // Extensions are given with their dot and in upper case; the subtype has a hyphen where a MIME
  // type has a slash. The flag is true for formats whose data is to be stored without another
  // compression.
  const Case cases[] = {
      {".PDF", "application-pdf", false},
      {".ZIP", "application-zip", true},
      {".JPE", "image-jpeg", true},
      {".TIFF", "image-tiff", true},
      {".CPP", "text-plain", false},
      {".HTM", "text-html", false},
      {".MOVIE", "video-x-sgi-movie", true},
      {".EPS", "application-postscript", false},
      // Outside the table: the extension without its dot, lower-cased.
      {".XYZ", "application-xyz", false},
      {".", "application-", false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a function that left the flag untouched
    // would fail in every row.
    bool dontCompress = !c.dontCompress;
    EXPECT_EQ(ZqEmbedSubtype(c.ext, dontCompress), c.subtype) << c.ext;
    EXPECT_EQ(dontCompress, c.dontCompress) << c.ext;
  }
}

// The block is a 116-byte head, then a 78-byte entry for the file, then its data. The head has the
// name in its first 100 bytes, the icon at 100, the parameter count at 104 and the file count at
// 108. Offsets in the entry are counted from 116. EmbeddedDataRecords reads the same layout back
// from a page, so a change here has to be made there too.
TEST(PdfExportDrawingRecords, EmbedBlockLayout) {
  const std::string data = "hello, world";
  const TDateTime when = EncodeDate(2024, 5, 17) + EncodeTime(10, 30, 0, 0);
  const std::vector<uint8_t> b =
      ZqEmbedBlock("notes.txt", zqemPaperClip, 0, "text-plain", zqemDontCompress, when, data.data(),
                   static_cast<int64_t>(data.size()));
  const std::string s(b.begin(), b.end());
  ASSERT_EQ(s.size(), 116u + 78u + data.size());
  EXPECT_EQ(std::string(s.c_str()), "notes.txt");
  EXPECT_EQ(U32(s, 100), uint32_t{zqemPaperClip});
  EXPECT_EQ(U32(s, 104), 0u);  // no parameters
  EXPECT_EQ(U32(s, 108), 1u);  // one file
  // The entry's size includes its own 78 bytes: 78 + 12 = 90 for this text, in a block of 206
  // bytes.
  EXPECT_EQ(U32(s, 116), 78u + data.size());
  EXPECT_EQ(U32(s, 116 + 4), 0u);
  EXPECT_EQ(std::string(s.c_str() + 116 + 12), "text-plain");
  // Both time fields take the one time passed in. They are 10-byte extended numbers, at 52 and 62,
  // which puts the compression value at 72.
  EXPECT_DOUBLE_EQ(ExtendedToDouble(b.data() + 116 + 52), when);
  EXPECT_DOUBLE_EQ(ExtendedToDouble(b.data() + 116 + 62), when);
  EXPECT_EQ(U32(s, 116 + 72), uint32_t{zqemDontCompress});
  EXPECT_EQ(s.substr(116 + 78), data);

  // A long name keeps 99 bytes at most and no broken character.
  std::string longName;
  // 60 characters of two bytes make 120 bytes. A cut at 99 would split the 50th character, so the
  // name ends after 49 of them, at 98 bytes. Null data with a length of 0 is allowed and leaves
  // head and entry alone, 194 bytes.
  for (int i = 0; i < 60; ++i) longName += "\xC3\xA9";  // é
  const std::vector<uint8_t> l = ZqEmbedBlock(longName, 0, 0, "x", 0, when, nullptr, 0);
  const std::string n(reinterpret_cast<const char*>(l.data()));
  EXPECT_EQ(n.size(), 98u);
  EXPECT_EQ(Utf8Decode(n).size(), 49u);
  EXPECT_EQ(l.size(), 116u + 78u);
}

TEST(PdfExportDrawingRecords, RotatedTextOffsets) {
  struct Case {
    int32_t angle, width, height, alignment, cx, cy, dx, dy;
  };
  // The centred rows fit a single length turned by the angle. The free room is (100 - 40) / 2 = 30
  // and (20 - 10) / 2 = 5, a distance of about 30.41. Level, that gives 30 and 0, with the 5 going
  // into the length alone; at 45 degrees it gives 21.5 each way, rounded to 22. In the unaligned
  // rows the angle plays no part: half of 15 - 10 is 2.5 and gives 2, half of 5 - 10 gives -2, and
  // a negative height gives 0. A width of 0 counts as unaligned.
  const Case cases[] = {
      // Centred in a 100 x 20 box: (30, 5) away, turned by the angle.
      {0, 100, 20, 2, 40, 10, 30, 0},
      {90, 100, 20, 2, 40, 10, 0, 30},
      {180, 100, 20, 2, 40, 10, -30, 0},
      {45, 100, 20, 2, 40, 10, 22, 22},
      // Other alignments end the text at the box's far side.
      {0, 100, 20, 1, 40, 10, 60, 0},
      {0, 100, -1, 1, 40, 10, 60, 0},
      // Without an alignment only the height centres it.
      {30, 100, 20, 0, 40, 10, 0, 5},
      {30, 100, 15, 0, 40, 10, 0, 2},
      {30, 100, 5, 0, 40, 10, 0, -2},
      {30, 100, -5, 0, 40, 10, 0, 0},
      {30, 0, 20, 2, 40, 10, 0, 5},
  };
  for (const Case& c : cases) {
    // 99 is in none of the expected results, so an output that was not set can't pass by chance.
    int32_t dx = 99, dy = 99;
    ZqRotatedTextOffset(c.angle, c.width, c.height, c.alignment, c.cx, c.cy, dx, dy);
    EXPECT_EQ(dx, c.dx) << c.angle << " " << c.alignment << " " << c.height;
    EXPECT_EQ(dy, c.dy) << c.angle << " " << c.alignment << " " << c.height;
  }
}

// ---- Form fields ----

TEST(PdfExportDrawing, TextFieldsAndCheckBoxRecords) {
  TExport x("fields");
  x.pdf.BeginDoc();
  x.Page();
  // The first text is the field's value and the one after the rectangle its name. A blank name is
  // replaced by FIELD and a running number. With a font size of 0 the size comes from the box,
  // here 20 for a height of 24.
  x.pdf.DrawTextField(u"first", RECT{50, 50, 250, 74}, u"  ", u"", 0, TZqEditControl(),
                      zqecHelvetica, 536870911, u"");
  x.pdf.DrawTextField(u"second", RECT{50, 100, 250, 120}, u"", u"Type here", 12,
                      TZqEditControl{zqecAlignRight, zqecDrawBorder, zqecMultiLine}, zqecCourier,
                      0xFFFF, u"");
  // The name is trimmed to "choice". The automatic size leaves out the size record, and the list
  // of items makes the field a /Ch field in the file.
  x.pdf.DrawTextField(u"b", RECT{50, 150, 250, 170}, u" choice ", u"", 0,
                      TZqEditControl{zqecAutosizeFont, zqecIsCombobox, zqecAlignCenter}, zqecTimes,
                      536870911, u"a,b,c");
  x.pdf.DrawCheckbox(RECT{50, 200, 64, 214}, true, u"agree", u"");
  x.pdf.DrawCheckbox(RECT{50, 220, 64, 234}, false, u"other", u"Tick it");
  x.pdf.EndPage();
  x.pdf.EndDoc();
  // The message is built when the check fails, and then the list has a first entry, so front() is
  // not reached on an empty list.
  ASSERT_TRUE(x.errors.empty()) << x.errors.front();

  const std::vector<TZqMetaRecord> r = Comments(x.PageMetafile(1));
  std::vector<std::string> seq;
  for (const TZqMetaRecord& m : r) {
    // Keeps the commands of form fields, 515 to 519, and passes over whatever else the component
    // notes on the page.
    if (m.kind != TZqMetaRecord::Command || m.command < 515 || m.command > 519) continue;
    EXPECT_EQ(m.magic, ZqMetaMagicUTF8);
    seq.push_back(std::to_string(m.command) + " " + m.data);
  }
  // The order counts: each text field starts with RESET=1, which keeps options of the field before
  // from carrying over, and its options come ahead of the 519 record that makes it. Defaults write
  // nothing, so the first field has no font, alignment or colour record. A text field has the hint
  // mark when there is a hint, a check box in both cases.
  const std::vector<std::string> want = {"518 RESET=1",
                                         "518 SIZE=20",
                                         "519 @FIELD1=first",
                                         "518 RESET=1",
                                         "516 Cour",
                                         "517 2",
                                         "518 BORDER=1",
                                         "518 MULTI=1",
                                         "518 SIZE=12",
                                         "518 BGCOLOR=65535",
                                         "519 @FIELD2=second@@HINT@@Type here",
                                         "518 RESET=1",
                                         "516 Times",
                                         "517 1",
                                         "518 ITEMS=a,b,c",
                                         "519 @choice=b",
                                         "515 agree=1@@HINT@@",
                                         "515 other=0@@HINT@@Tick it"};
  EXPECT_EQ(seq, want);
  // The field's own rectangle; the option records have none.
  for (const TZqMetaRecord& m : r) {
    if (m.command == 519 && m.data == "@FIELD1=first") {
      EXPECT_EQ(m.rect, (RECT{50, 50, 250, 74}));
    }
    if (m.command == 518) {
      EXPECT_EQ(m.rect, RECT{});
    }
  }

  // Readers of the file see the fields with their values.
  ZQ_NEED_PEER_TOOL("qpdf");
  const std::string file = x.Save("fields.pdf");
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << out;
  const std::string py = file + ".py";
  // The script prints a line for each field, with name, value and type. It needs the pypdf module
  // in the system's Python.
  pdf_document_support::WriteFile(py,
                                  "import sys\n"
                                  "from pypdf import PdfReader\n"
                                  "f = PdfReader(sys.argv[1]).get_fields()\n"
                                  "for k in sorted(f):\n"
                                  "    print(k, '=', f[k].get('/V'), '|', f[k].get('/FT'))\n");
  ASSERT_EQ(RunTool("/usr/bin/python3 '" + py + "' '" + file + "'", &out), 0) << out;
  for (const char* line : {"FIELD1 = first | /Tx", "FIELD2 = second | /Tx", "choice = b | /Ch",
                           "agree = /Yes | /Btn", "other = /Off | /Btn"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  ASSERT_EQ(RunTool("qpdf --json --json-key=qpdf '" + file + "'", &out), 0);
  // The default appearance strings show that the font sizes reached the file: 20 worked out from
  // the box and 12 as given.
  EXPECT_NE(out.find("/Helv 20 Tf 0 g"), std::string::npos);
  EXPECT_NE(out.find("/Cour 12 Tf 0 g"), std::string::npos);
  fs::remove(file);
  fs::remove(py);
}

TEST(PdfExportDrawing, FieldNumbersStartAgainWithEachDocument) {
  TExport x("fieldnr");
  // One component writes both documents. FIELD1 in the second round shows that the counter was set
  // back, and the page copy read there is the new one under the same file name.
  for (int doc = 0; doc < 2; ++doc) {
    x.pdf.BeginDoc();
    x.Page();
    x.pdf.DrawTextField(u"v", RECT{0, 0, 100, 12}, u"", u"", 0, TZqEditControl{zqecAutosizeFont},
                        zqecHelvetica, 536870911, u"");
    x.pdf.EndPage();
    x.pdf.EndDoc();
    EXPECT_EQ(TextsOf(Comments(x.PageMetafile(1)), 519), std::vector<std::string>{"@FIELD1=v"});
    // No size record with an automatic size.
    EXPECT_EQ(TextsOf(Comments(x.PageMetafile(1)), 518), std::vector<std::string>{"RESET=1"});
  }
}

TEST(PdfExportDrawing, FieldsNeedAnOpenPage) {
  TExport x("fieldpage");
  x.pdf.BeginDoc();
  EXPECT_EQ(MessageOf([&] {
              x.pdf.DrawCheckbox(RECT{0, 0, 10, 10}, true, u"a", u"");
            }),
            "StartPage() is required!");
  EXPECT_EQ(MessageOf([&] { x.pdf.DrawPNG(0, 0, 10, 10, "x", 1, true); }),
            "StartPage() is required!");
  // Stands outside MessageOf, so it also checks that a document can be ended after refused calls
  // and without any page.
  x.pdf.EndDoc();
}

// ---- Colour records ----

TEST(PdfExportDrawing, ColourRecords) {
  TExport x("colors");
  x.pdf.BeginDoc();
  x.Page();
  // Both refused calls raise and must leave no record: the list read below holds the two valid
  // ones. The second call puts the bad value in the fourth place, which is checked in RGB mode as
  // well.
  EXPECT_EQ(MessageOf([&] { x.pdf.SetColorEx(zqFontColor, zqRGBMode, 1.5, 0, 0, 0); }),
            "Color values are expected in the range 0..1");
  EXPECT_EQ(MessageOf([&] { x.pdf.SetColorEx(zqFontColor, zqRGBMode, 0, 0, 0, 1.01); }),
            "Color values are expected in the range 0..1");
  x.pdf.SetColorEx(zqFillColor, zqCMYKMode, 1, 0.5, 0, 0.25);
  x.pdf.SelectColorMode(zqPenColor, zqGrayMode);
  x.pdf.Canvas().Rectangle(10, 10, 100, 100);
  x.pdf.EndPage();
  x.pdf.EndDoc();
  ASSERT_TRUE(x.errors.empty()) << x.errors.front();

  // The 28-byte records as written: selector, magic, mode, four floats.
  struct TColourRecord {
    int32_t select, magic, mode;
    float v[4];
  };
  std::vector<TColourRecord> colours;
  for (const auto& [type, r] : EmfRecords(x.PageMetafile(1))) {
    if (type != EMR_GDICOMMENT || U32(r, 8) != 28 || r.size() < 12 + 28) continue;
    TColourRecord c;
    std::memcpy(&c, r.data() + 12, 28);
    // Another comment may happen to have 28 bytes of data as well; the magic number tells the
    // colour records apart.
    if (c.magic == ZqMetaMagicColor) colours.push_back(c);
  }
  ASSERT_EQ(colours.size(), 2u);
  // The two calls write the same record in different forms. SetColorEx has a positive selector,
  // the mode as it is and the four values. SelectColorMode has a negative selector, the mode plus
  // one and zeros for the values.
  EXPECT_EQ(colours[0].select, 3);
  EXPECT_EQ(colours[0].mode, zqCMYKMode);
  EXPECT_FLOAT_EQ(colours[0].v[0], 1.0f);
  EXPECT_FLOAT_EQ(colours[0].v[1], 0.5f);
  EXPECT_FLOAT_EQ(colours[0].v[2], 0.0f);
  EXPECT_FLOAT_EQ(colours[0].v[3], 0.25f);
  EXPECT_EQ(colours[1].select, -2);
  EXPECT_EQ(colours[1].mode, zqGrayMode + 1);
  for (float c : colours[1].v) EXPECT_EQ(c, 0.0f);
  // The rectangle is filled in CMYK.
  const std::string pdf = x.Bytes();
  // The operator k sets the fill colour in CMYK. It is looked for in the raw bytes of the file,
  // which works as long as page contents are written uncompressed.
  EXPECT_NE(pdf.find("1 0.5 0 0.25 k"), std::string::npos);
}

// ---- Pictures ----

TEST(PdfExportDrawing, PicturesOnTheCanvasAndDirect) {
  TExport x("pictures");
  const std::vector<uint8_t> png = SmallPng();
  // Idle: nothing is drawn.
  EXPECT_EQ(x.pdf.DrawPNG(0, 0, 10, 10, png.data(), static_cast<int32_t>(png.size()), false), -1);
  EXPECT_EQ(x.pdf.DrawBitmapClone(0, 0, 10, 10, 1), -1);

  x.pdf.BeginDoc();
  x.Page();
  EXPECT_EQ(x.pdf.DrawPNG(0, 0, 10, 10, nullptr, 0, true), -1);
  EXPECT_EQ(x.pdf.DrawJPG(0, 0, 10, 10, png.data(), 0, true), -1);
  EXPECT_EQ(x.pdf.DrawPNG(0, 0, 10, 10, png.data(), 0, false), -1);
  EXPECT_EQ(x.pdf.DrawPNG(10, 20, 40, 30, png.data(), static_cast<int32_t>(png.size()), true), 0);
  EXPECT_EQ(x.pdf.DrawPNGFile(0, 0, 10, 10, u"", true), -1);
  // The missing file doesn't fail this call, because the canvas record holds just the path. The
  // 2006 record checked below has that text as its data.
  EXPECT_EQ(x.pdf.DrawPNGFile(5, 6, 7, 8, u"/nowhere/p.png", true), 0);
  const int32_t id =
      x.pdf.DrawPNG(100, 100, 40, 30, png.data(), static_cast<int32_t>(png.size()), false);
  EXPECT_GE(id, 1);
  // A clone answers the id it was given, since it draws the stored picture again and makes no new
  // one. An id that is not valid, such as -3, gives -1.
  EXPECT_EQ(x.pdf.DrawBitmapClone(200, 100, 40, 30, id), id);
  EXPECT_EQ(x.pdf.DrawBitmapClone(200, 100, 40, 30, -3), -1);
  EXPECT_EQ(x.pdf.DrawJPEG(0, 0, 10, 10, 4, 3, png.data(), 0, zqRGBjpeg), -1);
  EXPECT_EQ(x.pdf.DrawCCITT(0, 0, 10, 10, 4, 3, zqCCITT_42D, png.data(), 0), -1);
  x.pdf.EndPage();
  x.pdf.EndDoc();

  const std::vector<TZqMetaRecord> r = Comments(x.PageMetafile(1));
  int canvasPng = 0;
  for (const TZqMetaRecord& m : r) {
    if (m.command == 3021) {
      ++canvasPng;
      EXPECT_EQ(m.magic, ZqMetaMagicAnsi);
      // The call takes a width and a height, the record a right and a bottom edge: 10 + 40 and 20
      // + 30 are both 50. The data has to be the PNG file byte for byte.
      EXPECT_EQ(m.rect, (RECT{10, 20, 50, 50}));
      EXPECT_EQ(m.data, std::string(png.begin(), png.end()));
    }
  }
  EXPECT_EQ(canvasPng, 1);
  EXPECT_EQ(TextsOf(r, 2006), std::vector<std::string>{"/nowhere/p.png"});
  for (const TZqMetaRecord& m : r) {
    if (m.command == 2006) {
      EXPECT_EQ(m.rect, (RECT{5, 6, 12, 14}));
    }
  }
  // The canvas picture and the direct one (drawn twice, stored once).
  ZQ_NEED_PEER_TOOL("pdfimages");
  const std::string file = x.Save("pictures.pdf");
  std::string out;
  ASSERT_EQ(RunTool("pdfimages -list '" + file + "'", &out), 0) << out;
  // The list has two heading lines and a line for each time a picture is drawn, so the clone
  // counts as well: 2 + 3.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2 + 3) << out;
  fs::remove(file);
}

TEST(PdfExportDrawing, GraphicsByClass) {
  TExport x("graphics");
  x.pdf.BeginDoc();
  x.Page();
  EXPECT_EQ(x.pdf.DrawTGraphic(0, 0, 10, 10, nullptr), -1);

  TBitmap bmp(8, 6);
  bmp.Canvas().Brush().SetColor(clRed);
  bmp.Canvas().FillRect(RECT{0, 0, 8, 6});
  EXPECT_GE(x.pdf.DrawTGraphic(10, 10, 80, 60, &bmp), 1);
  TBitmap empty;
  // A bitmap without pixels and, below, a JPEG image that was not assigned yet are answered with
  // -1. They raise nothing and report no error.
  EXPECT_EQ(x.pdf.DrawTGraphic(10, 10, 80, 60, &empty), -1);

  TJPEGImage jpeg;
  EXPECT_EQ(x.pdf.DrawTGraphic(0, 0, 10, 10, &jpeg), -1);
  jpeg.Assign(bmp);
  EXPECT_GE(x.pdf.DrawTGraphic(100, 10, 80, 60, &jpeg), 1);

  TMetafile meta;
  // Sizes are in hundredths of a millimetre: 2540 is one inch, 1270 half an inch.
  meta.SetMMWidth(2540);
  meta.SetMMHeight(1270);
  {
    // The canvas has to go before the metafile is used, because a metafile canvas hands over its
    // recording when it is destroyed. The inner block sees to that.
    TMetafileCanvas c(meta, nullptr);
    c.Brush().SetColor(clBlue);
    c.FillRect(RECT{0, 0, 50, 20});
  }
  // For a metafile -1 is no failure, as there is no picture id to answer; the error list is still
  // empty at the end of the test.
  EXPECT_EQ(x.pdf.DrawTGraphic(200, 10, 0, 0, &meta), -1);

  TPNGImage png;
  png.Assign(bmp);
  // An image class that is not supported raises an exception and doesn't answer -1. The page stays
  // usable, and EndPage and EndDoc follow as usual.
  EXPECT_EQ(MessageOf([&] { x.pdf.DrawTGraphic(0, 0, 10, 10, &png); }), "Cannot convert TPNGImage");
  x.pdf.EndPage();
  x.pdf.EndDoc();
  ASSERT_TRUE(x.errors.empty()) << x.errors.front();

  ZQ_NEED_PEER_TOOL("qpdf");
  const std::string file = x.Save("graphics.pdf");
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << out;
  ASSERT_EQ(RunTool("pdfimages -list '" + file + "'", &out), 0) << out;
  EXPECT_NE(out.find("jpeg"), std::string::npos) << out;
  fs::remove(file);
}

TEST(PdfExportDrawing, GraphicFilesByExtension) {
  TExport x("gfiles");
  // This extension is in upper case and that of the bitmap below in lower case; both have to find
  // their reader.
  const fs::path png = x.dir.parent_path() / (x.dir.filename().string() + "_pic.PNG");
  const std::vector<uint8_t> bytes = SmallPng();
  pdf_document_support::WriteFile(png, std::string(bytes.begin(), bytes.end()));
  const fs::path missing = x.dir.parent_path() / (x.dir.filename().string() + "_none.gif");
  {
    TBitmap bmp(3, 3);
    TPicture pic;
    pic.SetGraphic(&bmp);
    pic.SaveToFile(
        Utf8Decode((x.dir.parent_path() / (x.dir.filename().string() + "_pic.bmp")).string()));
  }
  x.pdf.BeginDoc();
  x.Page();
  // PNG files are read here: the engine reads no files.
  EXPECT_GE(x.pdf.DrawGraphicFile(0, 0, 40, 30, Utf8Decode(png.string())), 1);
  EXPECT_GE(
      x.pdf.DrawGraphicFile(
          50, 0, 30, 30,
          Utf8Decode((x.dir.parent_path() / (x.dir.filename().string() + "_pic.bmp")).string())),
      1);
  // A file that is not there is an error of its own.
  EXPECT_NE(MessageOf([&] { x.pdf.DrawGraphicFile(0, 0, 1, 1, Utf8Decode(missing.string())); }),
            "(no exception)");
  x.pdf.EndPage();
  x.pdf.EndDoc();
  fs::remove(png);
  fs::remove(x.dir.parent_path() / (x.dir.filename().string() + "_pic.bmp"));
}

TEST(PdfExportDrawing, MetafilesAndDeviceIndependentBitmaps) {
  TExport x("metafiles");
  TMetafile meta;
  meta.SetMMWidth(2540);
  meta.SetMMHeight(2540);
  {
    TMetafileCanvas c(meta, nullptr);
    c.Brush().SetColor(clLime);
    c.FillRect(RECT{0, 0, 96, 96});
  }
  // The span is a view of the bytes in the metafile's handle and owns nothing, so meta must stay
  // alive and unchanged while emf is in use.
  const std::span<const uint8_t> emf = meta.Handle()->Data();
  const fs::path wmf = x.dir.parent_path() / (x.dir.filename().string() + "_old.WMF");
  const std::vector<uint8_t> wmfBytes = WindowsMetafileFromEnhanced(meta.Handle());
  pdf_document_support::WriteFile(wmf, std::string(wmfBytes.begin(), wmfBytes.end()));
  // A 2 x 2 picture of 24 bits: a bare header of 40 bytes on the heap,
  // without a colour table, so that a read past it is caught; then rows
  // of 8 bytes.
  std::vector<uint8_t> infoBytes(40, 0);
  uint8_t* const info = infoBytes.data();
  const int32_t header[3] = {40, 2, 2};
  std::memcpy(info, header, sizeof header);
  info[12] = 1;   // planes
  info[14] = 24;  // bits per pixel
  // Pixels are blue, green, red, and a positive height stores the bottom row first: red and green
  // below, blue and white above. Two pixels take 6 bytes, and 2 more fill the row to a multiple of
  // four.
  const uint8_t bits[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};

  EXPECT_EQ(
      x.pdf.DrawMetafileFromMemory(0, 0, 10, 10, emf.data(), static_cast<int32_t>(emf.size())), -1);
  EXPECT_EQ(x.pdf.DrawDIBBitmap(0, 0, 10, 10, info, bits), -1);
  x.pdf.BeginDoc();
  x.Page();
  EXPECT_EQ(
      x.pdf.DrawMetafileFromMemory(10, 10, 100, 100, emf.data(), static_cast<int32_t>(emf.size())),
      1);
  EXPECT_TRUE(x.errors.empty());
  // Bytes that are no metafile answer 0 and report one error through OnError; nothing is raised.
  // The list is then cleared so that the later checks see new errors only.
  EXPECT_EQ(x.pdf.DrawMetafileFromMemory(10, 10, 100, 100, "nonsense", 8), 0);
  EXPECT_EQ(x.errors.size(), 1u);
  x.errors.clear();
  // A Windows metafile file, converted on the way.
  EXPECT_EQ(x.pdf.DrawGraphicFile(200, 10, 100, 100, Utf8Decode(wmf.string())), 0);
  EXPECT_TRUE(x.errors.empty()) << x.errors.front();
  EXPECT_GE(x.pdf.DrawDIBBitmap(10, 300, 40, 40, info, bits), 1);
  x.pdf.EndPage();
  // A metafile of the older form without a size takes its own: one inch.
  TMetafile older;
  older.Assign(meta);
  older.SetEnhanced(false);
  x.Page();
  // Width and height of 0 ask for the natural size. The answer is -1 as for other metafiles drawn
  // this way, so the proof of drawing is again in the pixels, those of page 2.
  EXPECT_EQ(x.pdf.DrawTGraphic(0, 0, 0, 0, &older), -1);
  x.pdf.EndPage();
  x.pdf.EndDoc();
  EXPECT_TRUE(x.errors.empty()) << x.errors.front();
  fs::remove(wmf);

  // The metafile, the converted older one and, on page 2, the one of
  // natural size show where they were put.
  ZQ_NEED_PEER_TOOL("pdftoppm");
  const std::string file = x.Save("metafiles.pdf");
  std::string out;
  // At 72 dpi a pixel is one canvas unit, so the points below can be read as canvas coordinates.
  // The tool adds the page number to the given name.
  ASSERT_EQ(RunTool("pdftoppm -r 72 '" + file + "' '" + file + "'", &out), 0) << out;
  const content_support::TImage img = content_support::ReadPpm(file + "-1.ppm");
  ASSERT_EQ(img.Width, 600);
  auto rgb = [&](int px, int py) {
    const size_t at = (static_cast<size_t>(py) * img.Width + px) * 3;
    return (img.Rgb[at] << 16) | (img.Rgb[at + 1] << 8) | img.Rgb[at + 2];
  };
  // (60, 60) is in the first square, from 10 to 110 each way, and (225, 60) in the second, from
  // 200 to 300 across. (150, 200) lies outside both.
  EXPECT_EQ(rgb(60, 60), 0x00FF00);
  EXPECT_EQ(rgb(225, 60), 0x00FF00);
  EXPECT_NE(rgb(150, 200), 0x00FF00);
  const content_support::TImage second = content_support::ReadPpm(file + "-2.ppm");
  ASSERT_EQ(second.Width, 600);
  auto green = [&](int px, int py) {
    const size_t at = (static_cast<size_t>(py) * second.Width + px) * 3;
    return second.Rgb[at] == 0 && second.Rgb[at + 1] == 255 && second.Rgb[at + 2] == 0;
  };
  // One inch is 72 pixels. The points at 5 and 68 are inside the square and those at 76 outside,
  // each 4 or 5 pixels from an edge, so that smoothing at the border doesn't matter.
  EXPECT_TRUE(green(5, 5));
  EXPECT_TRUE(green(68, 68));
  EXPECT_FALSE(green(76, 40));
  EXPECT_FALSE(green(40, 76));
  fs::remove(file);
  fs::remove(file + "-1.ppm");
  fs::remove(file + "-2.ppm");
}

// ---- Rotated text ----

// The reference point and the advances of the text records of a metafile,
// and the escapement of the fonts it makes.
struct TTextOut {
  int32_t x, y, width;
};
// Offsets count from the start of the record. In a font record the LOGFONT starts at 12 and has
// the escapement 8 bytes on. In a text record the reference point is at 36 and 40, the character
// count at 44 and, at 72, the offset of the list of advances. Their sum is the width of the text.
// The escapements may be null when they are not wanted.
std::vector<TTextOut> TextOuts(const std::string& emf, std::vector<int32_t>* escapements) {
  std::vector<TTextOut> out;
  for (const auto& [type, r] : EmfRecords(emf)) {
    if (type == EMR_EXTCREATEFONTINDIRECTW && escapements != nullptr)
      escapements->push_back(I32(r, 12 + 8));
    if (type != EMR_EXTTEXTOUTW) continue;
    const int32_t n = I32(r, 44);
    const uint32_t offDx = U32(r, 72);
    int32_t width = 0;
    // The bound stops at the end of the record, so a count that is too large gives a smaller width
    // and no read past the data.
    for (int32_t i = 0; i < n && offDx + 4 * (i + 1) <= r.size(); ++i)
      width += I32(r, offDx + 4 * i);
    out.push_back(TTextOut{I32(r, 36), I32(r, 40), width});
  }
  return out;
}

TEST(PdfExportDrawing, RotatedTextPlacement) {
  TExport x("rotated");
  TFont font;
  font.SetName(u"DejaVu Sans");
  font.SetHeight(-20);
  font.SetStyle(TFontStyles{fsBold});
  x.pdf.BeginDoc();
  x.Page();
  // Unaligned: at the given point.
  x.pdf.DrawRotatedText(u"Plain", 0, 100, 100, 0, 0, 0, font);
  // Ended at the right side of a 300 wide box, level and turned upright.
  x.pdf.DrawRotatedText(u"Right", 0, 100, 200, 300, -1, 1, font);
  x.pdf.DrawRotatedText(u"Up", 90, 100, 400, 300, -1, 1, font);
  x.pdf.EndPage();
  x.pdf.EndDoc();

  std::vector<int32_t> esc;
  const std::vector<TTextOut> t = TextOuts(x.PageMetafile(1), &esc);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].x, 100);
  EXPECT_EQ(t[0].y, 100);
  // The width comes from the record itself, so the sums below hold for whatever font the machine
  // puts in place of the named one. A width of 0 would point to missing advances.
  ASSERT_GT(t[1].width, 0);
  EXPECT_EQ(t[1].x + t[1].width, 100 + 300);
  EXPECT_EQ(t[1].y, 200);
  EXPECT_EQ(t[2].x, 100);
  // Turned by 90 degrees, the free room of 300 less the text's width moves the start down the page
  // and leaves x alone. The level text above has the same room added to x.
  EXPECT_EQ(t[2].y, 400 + 300 - t[2].width);
  // Escapement is counted in tenths of a degree, so 90 degrees are 900.
  EXPECT_NE(std::find(esc.begin(), esc.end(), 900), esc.end());
  EXPECT_EQ(x.errors, std::vector<std::string>());
}

// ---- Embedded data and attachments ----

TEST(PdfExportDrawing, EmbeddedDataRecords) {
  TExport x("embed");
  const fs::path report = x.dir.parent_path() / (x.dir.filename().string() + "_report.pdf");
  pdf_document_support::WriteFile(report, "%PDF-1.4 not really");
  TMemoryStream zip;
  // The length is given because it counts the bytes: 4 of signature and 7 of text.
  zip.WriteBuffer("PK\x03\x04zipdata", 11);
  TMemoryStream odd;
  odd.WriteBuffer("odd", 3);
  // Data that is deflated already is stored as it is.
  const std::string plain = "deflated before it was embedded";
  std::vector<uint8_t> deflated(compressBound(plain.size()));
  // Goes in as the room of the buffer and comes back as the length used. Just that many bytes are
  // put into the stream; the rest of the buffer is no data.
  uLongf deflatedSize = deflated.size();
  ASSERT_EQ(compress2(deflated.data(), &deflatedSize, reinterpret_cast<const Bytef*>(plain.data()),
                      plain.size(), 9),
            Z_OK);
  TMemoryStream zipped;
  zipped.WriteBuffer(deflated.data(), static_cast<int64_t>(deflatedSize));
  const std::string lzwText = "coded with LZW";
  const std::string lzw = LzwLiterals(lzwText);
  TMemoryStream lzwed;
  lzwed.WriteBuffer(lzw.data(), static_cast<int64_t>(lzw.size()));

  // Idle: nothing happens, not even reading the file.
  x.pdf.EmbedData(u"/nowhere/at/all.pdf", RECT{0, 0, 10, 10}, zqemPushPin, nullptr, zqemDefault,
                  u"");
  x.pdf.BeginDoc();
  x.Page();
  // Without a stream the name is the path of the file to read, and the record keeps the file name
  // without its folder. With a stream the name is a label, and the last argument can give the
  // extension that it lacks, as for "packed".
  x.pdf.EmbedData(Utf8Decode(report.string()), RECT{10, 10, 30, 30}, zqemPaperClip, nullptr,
                  zqemDefault, u"");
  x.pdf.EmbedData(u"packed", RECT{40, 10, 60, 30}, zqemTag, &zip, zqemDefault, u"zip");
  x.pdf.EmbedData(u"Überblick.dat", RECT{70, 10, 90, 30}, zqemGraph, &zipped, zqemIsZIP, u"");
  x.pdf.EmbedData(u"lzw.txt", RECT{70, 40, 90, 60}, zqemPushPin, &lzwed, zqemIsLZW, u"");
  x.pdf.EndPage();
  // Without an open page the attachment goes to the last page directly.
  x.pdf.EmbedData(u"late.txt", RECT{100, 10, 120, 30}, zqemNone, &odd, zqemDefault, u"");
  x.pdf.EndDoc();
  ASSERT_TRUE(x.errors.empty()) << x.errors.front();

  const std::vector<TZqMetaRecord> r = Comments(x.PageMetafile(1));
  std::vector<std::u16string> names;
  struct Block {
    std::string name, subtype, data;
    uint32_t icon, compress;
    RECT rect;
  };
  std::vector<Block> blocks;
  std::vector<uint32_t> fileSystems;
  for (const TZqMetaRecord& m : r) {
    if (m.command == 3009) {
      // The name record holds UTF-16 units as plain bytes, two for each. Copying them avoids
      // reading 16-bit values at an odd address.
      std::u16string n(m.data.size() / 2, u'\0');
      std::memcpy(n.data(), m.data.data(), n.size() * 2);
      names.push_back(n);
    }
    if (m.command == 3010) {
      // 194 is the 116-byte head and the 78-byte entry, as in EmbedBlockLayout. The check comes
      // first because the reads below use fixed offsets up to there: 128 is the subtype at 116 +
      // 12.
      ASSERT_GE(m.data.size(), 194u);
      blocks.push_back(Block{std::string(m.data.c_str()), std::string(m.data.c_str() + 128),
                             m.data.substr(194), U32(m.data, 100), U32(m.data, 116 + 72), m.rect});
      fileSystems.push_back(U32(m.data, 116 + 8));
    }
  }
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0], Utf8Decode(report.filename().string()));
  EXPECT_EQ(names[1], u"packed");
  EXPECT_EQ(names[2], u"Überblick.dat");
  ASSERT_EQ(blocks.size(), 4u);
  // Every file is the document's own file (key /F), whatever its coding.
  EXPECT_EQ(fileSystems, std::vector<uint32_t>(4, 0));
  EXPECT_EQ(blocks[0].name, report.filename().string());
  EXPECT_EQ(blocks[0].subtype, "application-pdf");
  EXPECT_EQ(blocks[0].compress, uint32_t{zqemDefault});
  EXPECT_EQ(blocks[0].icon, uint32_t{zqemPaperClip});
  EXPECT_EQ(blocks[0].data, "%PDF-1.4 not really");
  EXPECT_EQ(blocks[0].rect, (RECT{10, 10, 30, 30}));
  EXPECT_EQ(blocks[1].subtype, "application-zip");
  // The call asked for the default, but the extension "zip" changed it to storing the data as it
  // is. The .pdf file above keeps the default.
  EXPECT_EQ(blocks[1].compress, uint32_t{zqemDontCompress});
  EXPECT_EQ(blocks[1].data, std::string("PK\x03\x04zipdata", 11));
  EXPECT_EQ(blocks[2].name, "Überblick.dat");
  // An extension outside the table makes up its own subtype, and the coding given by the caller
  // stays as it was passed.
  EXPECT_EQ(blocks[2].subtype, "application-dat");
  EXPECT_EQ(blocks[2].compress, uint32_t{zqemIsZIP});
  EXPECT_EQ(blocks[3].subtype, "text-plain");
  EXPECT_EQ(blocks[3].compress, uint32_t{zqemIsLZW});

  // Readers list every file with its name.
  ZQ_NEED_PEER_TOOL("pdfdetach");
  ZQ_NEED_PEER_TOOL("qpdf");
  const std::string file = x.Save("embed.pdf");
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << out;
  ASSERT_EQ(RunTool("pdfdetach -list '" + file + "'", &out), 0) << out;
  for (const std::string& n :
       {report.filename().string(), std::string("packed"), std::string("late.txt")}) {
    EXPECT_NE(out.find(n), std::string::npos) << n << "\n" << out;
  }
  // Four files were noted on the page, and late.txt makes five. It has no record in the metafile
  // because its page was already closed.
  EXPECT_NE(out.find("5 embedded files"), std::string::npos) << out;
  ASSERT_EQ(RunTool("qpdf --json --json-key=qpdf '" + file + "'", &out), 0);
  EXPECT_NE(out.find("\"/Subtype\": \"/FileAttachment\""), std::string::npos);
  EXPECT_NE(out.find("\"/Name\": \"/Paperclip\""), std::string::npos);
  EXPECT_NE(out.find("/application-pdf"), std::string::npos);
  // The reader gives back the plain text, so the file names the right filter for data that was
  // coded beforehand. The saved copies go into the test's folder and are removed with it.
  EXPECT_EQ(DetachedFile(file, "Überblick.dat", x.dir / "saved.dat"), plain);
  EXPECT_EQ(DetachedFile(file, "lzw.txt", x.dir / "lzw.txt"), lzwText);
  fs::remove(file);
  fs::remove(report);
}

TEST(PdfExportDrawing, FileAttachmentsOfTheDocument) {
  TExport x("attach");
  TMemoryStream data;
  data.WriteBuffer("a,b\n1,2\n", 8);
  // Refused before BeginDoc with an exception. A file that can't be read, further down, is
  // answered with false instead.
  EXPECT_EQ(MessageOf([&] { x.pdf.AddFileAttachment(u"t.csv", u"Table", &data, u"text/csv", 0); }),
            "AddFileAttachment is only allowed within StartDoc and EndDoc!");
  const fs::path src = x.dir.parent_path() / (x.dir.filename().string() + "_source.txt");
  pdf_document_support::WriteFile(src, "source text");

  x.pdf.BeginDoc();
  x.Page();
  data.SetPosition(5);  // the whole stream is attached, whatever its position
  EXPECT_TRUE(
      x.pdf.AddFileAttachment(u"t.csv", u"Table", &data, u"text/csv", EncodeDate(2023, 1, 2)));
  EXPECT_TRUE(x.pdf.AddFileAttachment(u"source.txt", u"The source", Utf8Decode(src.string()),
                                      u"text/plain", 0));
  TMemoryStream empty;
  // An empty stream counts as a file and is attached, even without description and type. It is the
  // third of the three files that the reader has to list.
  EXPECT_TRUE(x.pdf.AddFileAttachment(u"empty.bin", u"", &empty, u"", 0));
  // A missing file is reported, not raised.
  EXPECT_FALSE(x.pdf.AddFileAttachment(u"gone.txt", u"", u"/nowhere/gone.txt", u"", 0));
  x.pdf.EndPage();
  x.pdf.EndDoc();

  ZQ_NEED_PEER_TOOL("pdfdetach");
  const std::string file = x.Save("attach.pdf");
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << out;
  ASSERT_EQ(RunTool("pdfdetach -list '" + file + "'", &out), 0) << out;
  EXPECT_NE(out.find("3 embedded files"), std::string::npos) << out;
  EXPECT_NE(out.find("t.csv"), std::string::npos) << out;
  EXPECT_NE(out.find("source.txt"), std::string::npos) << out;
  EXPECT_EQ(out.find("gone.txt"), std::string::npos) << out;
  // All 8 bytes come back, which shows that the position of 5 set on the stream before the call
  // didn't cut off its start.
  EXPECT_EQ(DetachedFile(file, "t.csv", x.dir / "t.csv"), "a,b\n1,2\n");
  EXPECT_EQ(DetachedFile(file, "source.txt", x.dir / "s.txt"), "source text");
  fs::remove(file);
  fs::remove(src);
}

// ---- Annotations ----

TEST(PdfExportDrawing, Annotations) {
  TExport x("annots");
  TStringList params;
  // Each line is a key and its value, and becomes an entry of the annotation: /Contents and /T in
  // the file.
  params.Add(u"Contents=A note");
  params.Add(u"T=Reviewer");
  // With no document open the answer is 0, where the picture calls answer -1. Annotations that
  // were made have numbers above 0.
  EXPECT_EQ(x.pdf.DrawAnnotation({POINT{0, 0}, POINT{10, 10}}, "/Subtype /Square", 0, &params, 0,
                                 nullptr, 0),
            0);
  x.pdf.BeginDoc();
  // A form to show the annotation with.
  x.pdf.StartWatermark(u"LOOK", 20, 20, 72, 72);
  x.pdf.Canvas().Rectangle(0, 0, 20, 20);
  x.pdf.EndWatermark();
  x.Page();
  TStringList looks;
  looks.Add(u"N=LOOK");
  const int32_t square = x.pdf.DrawAnnotation(
      {POINT{100, 100}, POINT{200, 150}}, "/Subtype /Square", 0, &params, &looks, 0, nullptr, 0);
  EXPECT_GT(square, 0);
  // Six points: more than the record's own room.
  std::vector<POINT> pts;
  // x runs from 300 to 350, and y changes between 300 and 320.
  for (int i = 0; i < 6; ++i) pts.push_back(POINT{300 + 10 * i, 300 + (i % 2) * 20});
  const int32_t line = x.pdf.DrawAnnotation(pts, "/Subtype /PolyLine", 0, &params, 0, nullptr, 0);
  EXPECT_GT(line, square);
  x.pdf.EndPage();
  x.pdf.EndDoc();
  ASSERT_TRUE(x.errors.empty()) << x.errors.front();

  ZQ_NEED_PEER_TOOL("qpdf");
  const std::string file = x.Save("annots.pdf");
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << out;
  ASSERT_EQ(RunTool("qpdf --json --json-key=qpdf '" + file + "'", &out), 0);
  EXPECT_NE(out.find("\"/Subtype\": \"/Square\""), std::string::npos);
  EXPECT_NE(out.find("\"/Subtype\": \"/PolyLine\""), std::string::npos);
  // The prefix u: is how the JSON output of qpdf marks a text string; it is not part of the value
  // in the file.
  EXPECT_NE(out.find("\"/Contents\": \"u:A note\""), std::string::npos) << out.substr(0, 3000);
  EXPECT_NE(out.find("\"/T\": \"u:Reviewer\""), std::string::npos);
  EXPECT_NE(out.find("\"/AP\""), std::string::npos);
  // The rectangle holds all six points (y measured from the page's bottom).
  const std::regex rect("\"/Rect\": \\[\\s*300,\\s*500,\\s*350,\\s*480\\s*\\]");
  EXPECT_TRUE(std::regex_search(out, rect)) << out.substr(0, 4000);
  fs::remove(file);
}

}  // namespace export_drawing_test
