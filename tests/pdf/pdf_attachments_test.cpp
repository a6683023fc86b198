// Files carried inside PDF documents: associated files of the catalog and
// file attachment annotations made from attachment records, plain and
// encrypted, checked by the peer tools.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <zlib.h>

#include "pdf/ZqPDFDev.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqODataContainer.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "tests/pdf/commands_support.h"
#include "tests/pdf/emf_fixtures.h"
#include "tests/pdf/pdf_document_support.h"

namespace pdf_attachments_test {

using commands_support::TCommandDevice;
using content_support::RunTool;
using pdf_document_support::Deflated;
using pdf_document_support::ObjectText;
using pdf_document_support::RefAfter;
using pdf_document_support::TDocDevice;

// One file record of an attachment record.
struct TFileRec {
  uint8_t System = 0;  // 3 DOS, 4 Mac, 5 Unix, other F
  std::string Mime;
  // Day counts as in TDateTime. The record stores them in the 10-byte extended format, and 0 is a
  // real date there, 30 December 1899.
  double ModDate = 0, CreationDate = 0;
  // 1 marks bytes to be stored as they are, 2 bytes that are already deflated.
  uint32_t Encoding = 0;
  std::string Bytes;
  int64_t SizeDelta = 0;  // added to the record's size field
};

// Writes the value with its lowest byte first, so 78 becomes 4E 00 00 00. The string must already
// reach to at + 4; it is not extended.
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// The header has 78 bytes: size at 0, system at 8, type at 12, the dates at 52 and 62, encoding at
// 72. The size counts header and data, so "hello" gives 83, and SizeDelta can make it wrong on
// purpose. The type is cut at 40 bytes so that it cannot run into the dates.
std::string FileRecord(const TFileRec& f) {
  std::string r(78, '\0');
  Put32(r, 0, static_cast<uint32_t>(78 + f.Bytes.size() + f.SizeDelta));
  r[8] = static_cast<char>(f.System);
  std::memcpy(&r[12], f.Mime.data(), std::min<size_t>(f.Mime.size(), 40));
  const TExtendedBytes mod = DoubleToExtended(f.ModDate), cre = DoubleToExtended(f.CreationDate);
  std::memcpy(&r[52], mod.data(), 10);
  std::memcpy(&r[62], cre.data(), 10);
  Put32(r, 72, f.Encoding);
  return r + f.Bytes;
}

// An attachment record: the name field, the icon, the parameter text and
// the file records.
std::string AttachmentRecord(const std::string& name, uint8_t icon, const std::string& params,
                             const std::vector<TFileRec>& files, int32_t countDelta = 0) {
  // The header has 116 bytes, zero-filled, so a name shorter than 100 bytes ends in a zero byte. A
  // name of exactly 100 has no terminator, which the test of damaged records makes use of.
  std::string r(116, '\0');
  std::memcpy(&r[0], name.data(), std::min<size_t>(name.size(), 100));
  r[100] = static_cast<char>(icon);
  Put32(r, 104, static_cast<uint32_t>(params.size()));
  // Added as a signed number, so countDelta can bring the stored count to zero or below: one file
  // and -3 store -2.
  Put32(r, 108, static_cast<uint32_t>(static_cast<int32_t>(files.size()) + countDelta));
  r += params;
  for (const TFileRec& f : files) r += FileRecord(f);
  return r;
}

const TDateTime kMod = EncodeDate(2020, 1, 2) + EncodeTime(3, 4, 5, 0);
const TDateTime kCreated = EncodeDate(2019, 12, 31) + EncodeTime(23, 59, 58, 0);

// A page of 612 x 792 at 72 dots per inch, so one unit is one point. A failed ASSERT leaves only
// this helper, not the calling test.
void Open(TDocDevice& d) {
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
}

// qpdf --check without warnings, pdfinfo and mutool draw accept the file.
void PeerToolsAccept(const std::string& file, const char* password) {
  const std::string qpw = password ? std::string(" --password=") + password : "";
  const std::string upw = password ? std::string(" -upw ") + password : "";
  const std::string mpw = password ? std::string(" -p ") + password : "";
  std::string out;
  EXPECT_EQ(RunTool("qpdf" + qpw + " --check '" + file + "'", &out), 0) << out;
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
  EXPECT_EQ(RunTool("pdfinfo" + upw + " '" + file + "'", &out), 0) << out;
  // The %d in the output name is replaced by the page number, so every page is drawn, not just the
  // first.
  EXPECT_EQ(RunTool("mutool draw -q" + mpw + " -o '" + file + "-%d.png' '" + file + "'", &out), 0)
      << out;
}

// The same for a document held in memory.
void PeersAcceptBytes(const std::string& bytes, const std::string& name) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("mutool");
  const std::string file = (pdf_document_support::TempDir("attach_peer") / name).string();
  pdf_document_support::WriteFile(file, bytes);
  PeerToolsAccept(file, nullptr);
}

// The file attachment annotations of a written file, in order.
std::vector<std::string> AttachmentObjects(const std::string& pdf) {
  // The pattern relies on the exact line ends and on /Type and /Subtype coming first in the
  // object. The number it captures is used to fetch the object's whole text. The order is that of
  // the file.
  std::vector<std::string> out;
  static const std::regex obj("\n(\\d+) 0 obj\r\n<<\r\n/Type /Annot\r\n/Subtype /FileAttachment");
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), obj); it != std::sregex_iterator();
       ++it)
    out.push_back(ObjectText(pdf, static_cast<uint32_t>(std::stoul((*it)[1]))));
  return out;
}

TEST(PdfAttachments, AnnotationEntriesFromRecords) {
  TCommandDevice d;
  Open(d);
  const TFileRec text{0, "text/plain", kMod, kCreated, 0, "hello", 0};
  // Without parameters: print flag and the name as contents.
  d.Bin(3010, AttachmentRecord("plain.txt", 3, "", {text}), TZqRect{10, 20, 40, 60});
  // F=0 is written as it is; Contents and Title replace the name.
  d.Bin(3010, AttachmentRecord("flags.txt", 1, "F=0,\"Contents=Read (me)\",title=Ann", {text}));
  // A flag value that is no number is left out.
  d.Bin(3010, AttachmentRecord("bad.txt", 2, "F=4/JavaScript", {text}));
  // The name from 3009 wins over the record's.
  const std::u16string name = u"\u00c4pfel.txt";
  // The name travels as raw UTF-16, two bytes for each unit and without a terminator. It has to
  // come before the 3010 record it belongs to.
  d.Bin(3009, std::string(reinterpret_cast<const char*>(name.data()), name.size() * 2));
  d.Bin(3010, AttachmentRecord("ignored.txt", 4, "", {text}));
  d.EndPage();
  d.EndDoc();
  const std::string pdf = d.Bytes();
  const std::vector<std::string> a = AttachmentObjects(pdf);
  ASSERT_EQ(a.size(), 4u);

  // PDF counts y from the bottom of the page, so top 20 becomes 792 - 20 = 772 and bottom 60
  // becomes 792 - 60 = 732.
  EXPECT_NE(a[0].find("/Rect [10 732 40 772]\n"), std::string::npos) << a[0];
  EXPECT_NE(a[0].find("/F 4"), std::string::npos);
  EXPECT_NE(a[0].find("/Contents <feff0070006c00610069006e002e007400780074>\n"), std::string::npos)
      << a[0];
  EXPECT_NE(a[0].find("/Name /Paperclip\r\n"), std::string::npos);

  EXPECT_NE(a[1].find("/F 0"), std::string::npos) << a[1];
  EXPECT_EQ(a[1].find("/F 4"), std::string::npos);
  // In the parameter text the quotes hold a value with a blank together. In the PDF the
  // parentheses have to be escaped, as they delimit the string.
  EXPECT_NE(a[1].find("/Contents (Read \\(me\\))\n"), std::string::npos) << a[1];
  EXPECT_NE(a[1].find("/T (Ann)\n"), std::string::npos);
  // With Contents given, the file name must not be written as contents too.
  EXPECT_EQ(a[1].find("<feff"), std::string::npos);
  EXPECT_NE(a[1].find("/Name /PushPin"), std::string::npos);

  // Copied as it stands, the value would end the number at the slash and put a further name into
  // the dictionary. The annotation falls back to the print flag, 4, as if no F had been given.
  EXPECT_EQ(a[2].find("JavaScript"), std::string::npos) << a[2];
  EXPECT_NE(a[2].find("/F 4"), std::string::npos);
  EXPECT_NE(a[2].find("/Name /Graph"), std::string::npos);

  EXPECT_NE(a[3].find("/Contents <feff00c4007000660065006c002e007400780074>"), std::string::npos)
      << a[3];
  EXPECT_NE(a[3].find("/Name /Tag"), std::string::npos);

  // The file specification and the stream of the first one.
  const std::string spec = ObjectText(pdf, RefAfter(a[0], "/FS "));
  // /UF holds the name as UTF-16 behind the mark feff, and /F the same name in single bytes for
  // readers that do not know /UF.
  EXPECT_NE(spec.find("/Type/Filespec/AFRelationship/Alternative/UF <feff"), std::string::npos)
      << spec;
  EXPECT_NE(spec.find("/F (plain.txt) /EF <</F "), std::string::npos) << spec;
  // The slash of text/plain starts a new name in PDF, so the stream's /Subtype has to spell it
  // #2F.
  const std::string file = ObjectText(pdf, RefAfter(spec, "/EF <</F "));
  EXPECT_NE(file.find("/Type /EmbeddedFile\r\n/Subtype /text#2Fplain\r\n"
                      "/Params << /CreationDate (D:20191231235958) /ModDate (D:20200102030405)>>"),
            std::string::npos)
      << file;
  PeersAcceptBytes(pdf, "entries.pdf");
}

// Icon 0 has no icon name and needs an appearance of its own. One form object serves every such
// annotation, also across pages and for both /N and /D, so the file does not grow with each
// attachment.
TEST(PdfAttachments, InvisibleAppearanceSharedAndFileSystemKeys) {
  TCommandDevice d;
  Open(d);
  // Systems 3, 4 and 5 have keys of their own and 9 falls under /F. The fifth record repeats the
  // Mac system, and a dictionary may hold a key only once.
  const std::vector<TFileRec> files = {{3, "a", 0, 0, 0, "dos", 0},
                                       {4, "b", 0, 0, 0, "mac", 0},
                                       {5, "c", 0, 0, 0, "unix", 0},
                                       {9, "d", 0, 0, 0, "other", 0},
                                       {4, "e", 0, 0, 0, "mac again", 0}};
  d.Bin(3010, AttachmentRecord("one.txt", 0, "", files));
  d.Bin(3010, AttachmentRecord("two.txt", 0, "", {files[0]}));
  d.EndPage();
  d.StartPage(612, 792, 72, 72, 0);
  d.Bin(3010, AttachmentRecord("three.txt", 0, "", {files[1]}));
  d.EndPage();
  d.EndDoc();
  const std::string pdf = d.Bytes();
  const std::vector<std::string> a = AttachmentObjects(pdf);
  ASSERT_EQ(a.size(), 3u);
  const uint32_t ap = RefAfter(a[0], "/AP << /N ");
  // RefAfter gives 0 when the text is not found. No real object has number 0, so this also guards
  // the comparisons that follow.
  ASSERT_NE(ap, 0u);
  for (const std::string& o : a) {
    EXPECT_EQ(RefAfter(o, "/AP << /N "), ap);
    EXPECT_EQ(RefAfter(o, "/D "), ap);
    EXPECT_EQ(o.find("/Name"), std::string::npos);
  }
  EXPECT_NE(ObjectText(pdf, ap).find("/BBox [ 0 0 25 25 ]"), std::string::npos);
  // Each system under its key, a key once.
  const std::string spec = ObjectText(pdf, RefAfter(a[0], "/FS "));
  // Cut from /EF on, because the specification has an /F of its own before that, the file name.
  const std::string ef = spec.substr(spec.find("/EF <<"));
  for (const char* key : {"/DOS ", "/Mac ", "/Unix ", "/F "})
    EXPECT_NE(RefAfter(ef, key), 0u) << key << spec;
  // The first Mac file wins the key.
  EXPECT_NE(ObjectText(pdf, RefAfter(spec, "/Mac ")).find("/Subtype /b\r\n"), std::string::npos);
  EXPECT_EQ(std::regex_search(spec, std::regex("/Mac .*/Mac ")), false) << spec;
  PeersAcceptBytes(pdf, "shared.pdf");
}

TEST(PdfAttachments, DamagedRecordsAttachNothing) {
  const TFileRec ok{0, "text/plain", 0, 0, 0, "data", 0};
  // All 100 bytes of the name field are filled, which leaves no room for the terminating zero.
  std::string unterminated = AttachmentRecord(std::string(100, 'n'), 1, "", {ok});
  // One byte short of the 116-byte header.
  std::string shortHeader = AttachmentRecord("a", 1, "", {ok}).substr(0, 115);
  std::string longParams = AttachmentRecord("a", 1, "Title=x", {ok});
  Put32(longParams, 104, 100000);
  std::string negativeParams = AttachmentRecord("a", 1, "Title=x", {ok});
  // As a signed number this is -16. Added to the header's 116 it gives 100, which lies inside the
  // record, so a check against the end alone would accept it.
  Put32(negativeParams, 104, 0xFFFFFFF0u);
  // Damage before the first complete file yields no annotation at all; damage after it keeps the
  // files read so far. The size -10 stores 78 + 3 - 10 = 71, less than a header, and the size +1
  // asks for 82 bytes where 81 are left. A count of 6 over a single record stops after that
  // record, and 40 trailing bytes are too few for another header of 78.
  struct TCase {
    const char* what;
    std::string record;
    size_t files;  // file streams expected in the annotation; 0: none made
  } cases[] = {
      {"no files", AttachmentRecord("a", 1, "", {ok}, -1), 0},
      {"negative count", AttachmentRecord("a", 1, "", {ok}, -3), 0},
      {"header cut", shortHeader, 0},
      {"name without end", unterminated, 0},
      {"parameters past the end", longParams, 0},
      {"negative parameter length", negativeParams, 0},
      {"size below the header", AttachmentRecord("a", 1, "", {{0, "", 0, 0, 0, "xyz", -10}}), 0},
      {"size past the end", AttachmentRecord("a", 1, "", {{0, "", 0, 0, 0, "xyz", 1}}), 0},
      {"second file cut", AttachmentRecord("a", 1, "", {ok, {0, "", 0, 0, 0, "xyz", 5}}), 1},
      {"count above the records", AttachmentRecord("a", 1, "", {ok}, 5), 1},
      {"record header cut", AttachmentRecord("a", 1, "", {ok}, 1) + std::string(40, '\0'), 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TCommandDevice d;
    Open(d);
    d.Bin(3010, c.record);
    // Annots is created with the first annotation, so null means that nothing was attached. It has
    // to be read before EndPage, while the page is still the current one.
    const bool made = d.CurrentPage->Annots != nullptr;
    EXPECT_EQ(made, c.files > 0);
    if (made) {
      auto* f = dynamic_cast<TVESKEmbeddedFiles*>(d.CurrentPage->Annots->FList.at(0));
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->FElements.size(), c.files);
      // The four bytes of "data": the complete first file is not affected by what follows it.
      EXPECT_EQ(f->FElements[0]->FEmbeddedContents.Size(), 4);
    }
    d.EndPage();
    d.EndDoc();
  }
}

TEST(PdfAttachments, RecordDatesAreReadExactly) {
  // The dates pass through the extended format and back, and a last bit lost on the way could turn
  // 23:59:59 into another second. NaN and 1e300 are no usable dates and end up at day 0, 30
  // December 1899, instead of raising.
  struct TCase {
    double value;
    const char* text;
  } cases[] = {
      {EncodeDate(2020, 1, 2) + EncodeTime(3, 4, 5, 0), "D:20200102030405"},
      {EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 0), "D:19991231235959"},
      {0.0, "D:18991230000000"},
      {std::numeric_limits<double>::quiet_NaN(), "D:18991230000000"},
      {1e300, "D:18991230000000"},
  };
  for (const TCase& c : cases) {
    TCommandDevice d;
    Open(d);
    d.Bin(3010, AttachmentRecord("d", 1, "", {{0, "", c.value, c.value, 0, "x", 0}}));
    d.EndPage();
    d.EndDoc();
    const std::string pdf = d.Bytes();
    EXPECT_NE(pdf.find(std::string("/ModDate (") + c.text + ")"), std::string::npos) << c.text;
    EXPECT_NE(pdf.find(std::string("/CreationDate (") + c.text + ")"), std::string::npos);
  }
}

TEST(PdfAttachments, PageRulesAndPdfA) {
  TCommandDevice d;
  // Begins the document without a page, which Open would have started as well.
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  const std::string rec = AttachmentRecord("a", 1, "", {{0, "", 0, 0, 0, "x", 0}});
  // Caught by hand because the message is checked too, not just the exception's type.
  try {
    d.AddFileAttachment(TZqRect{}, reinterpret_cast<const uint8_t*>(rec.data()), u"", false,
                        static_cast<int32_t>(rec.size()));
    ADD_FAILURE() << "no exception";
  } catch (const EZqPDFError& e) {
    EXPECT_STREQ(e.what(), "Page not started");
  }
  // After a page ends the attachment goes to the last page.
  d.StartPage(612, 792, 72, 72, 0);
  d.EndPage();
  d.AddFileAttachment(TZqRect{}, reinterpret_cast<const uint8_t*>(rec.data()), u"", false,
                      static_cast<int32_t>(rec.size()));
  ASSERT_NE(d.LastPage->Annots, nullptr);
  EXPECT_EQ(d.LastPage->Annots->FList.size(), 1u);
  d.EndDoc();

  // In PDF/A level B an attachment record is dropped unless FAlwaysAttachFiles is set.
  for (const bool forced : {false, true}) {
    TCommandDevice p;
    p.FPDFAMode = zqdfaLevelB;
    p.FAlwaysAttachFiles = forced;
    Open(p);
    // The length is given because the text contains a zero byte, at which a plain C string would
    // end. The two bytes are the letter b in UTF-16.
    p.Bin(3009, std::string("b\0", 2));
    p.Bin(3010, rec);
    EXPECT_EQ(p.CurrentPage->Annots != nullptr, forced);
    // The name is used up even when the attachment is dropped. Otherwise it would stick to the
    // next attachment.
    EXPECT_TRUE(p.FAddFileAttachmentName.empty());
    p.EndPage();
    p.EndDoc();
  }
}

TEST(PdfAttachments, AssociatedFileEntries) {
  const auto dir = pdf_document_support::TempDir("attach_files");
  const std::filesystem::path disk = dir / "disk.txt";
  pdf_document_support::WriteFile(disk, "from disk");
  // Noon, so that any time zone keeps the day.
  std::filesystem::last_write_time(
      disk, std::filesystem::file_time_type::clock::from_sys(
                std::chrono::sys_seconds(std::chrono::sys_days(std::chrono::year(2001) / 2 / 3)) +
                std::chrono::hours(12)));
  TDocDevice d;
  Open(d);
  // No dates are given, so the modification date comes from the file on disk; the 2001 date
  // checked below proves it.
  d.AddFileAttachment(u"disk.txt", u"", 0, 0, "text/plain", Utf8Decode(disk.string()));
  // A missing file raises before anything is added, so the catalog still holds one entry
  // afterwards.
  EXPECT_THROW(d.AddFileAttachment(u"gone.txt", u"", 0, 0, "text/plain",
                                   Utf8Decode((dir / "gone.txt").string())),
               EFOpenError);
  EXPECT_EQ(d.FCatalog->FAttachedFiles.size(), 1u);
  d.AddFileAttachment(u"b.txt", u"Second", 0, kMod, "text/plain", "bee", 3);
  // A character outside the code page becomes "?" and then ".".
  d.AddFileAttachment(u"\u4e2d?.txt", u"", kCreated, kMod, "application/octet-stream", "a", 1);
  TMemoryStream s;
  s.WriteBuffer("stream data", 11);
  s.SetPosition(5);
  d.AddFileAttachment(u"a.txt", u"First", 0, 0, "text/plain", s);
  d.EndPage();
  d.EndDoc();
  const std::string pdf = d.Bytes();
  // The last trailer is the one in force, so the search runs from the end of the file.
  const uint32_t root = RefAfter(pdf.substr(pdf.rfind("trailer")), "/Root ");
  const std::string catalog = ObjectText(pdf, root);
  std::smatch m;
  // /AF keeps the order in which the files were added: disk.txt, b.txt, the one with the odd name,
  // a.txt.
  ASSERT_TRUE(std::regex_search(
      catalog, m, std::regex("/AF \\[(\\d+) 0 R (\\d+) 0 R (\\d+) 0 R (\\d+) 0 R \\]\r\n")))
      << catalog;
  const std::string disked = ObjectText(pdf, std::stoul(m[1]));
  EXPECT_NE(ObjectText(pdf, RefAfter(disked, "/EF <</UF ")).find("/ModDate (D:20010203"),
            std::string::npos);
  const std::string b = ObjectText(pdf, std::stoul(m[2])), q = ObjectText(pdf, std::stoul(m[3]));
  EXPECT_NE(b.find("/Type/Filespec/AFRelationship/Alternative\r\n/F (b.txt)\r\n"
                   "/UF <feff0062002e007400780074> \r\n/Desc <feff005300650063006f006e0064>\r\n"
                   "/EF <</UF "),
            std::string::npos)
      << b;
  // The first character has no place in the code page and becomes "?", which makes two question
  // marks. Each turns into a dot, and with ".txt" behind them the name reads "...txt".
  EXPECT_NE(q.find("/F (...txt)\r\n"), std::string::npos) << q;
  // An empty description is still written, as the byte order mark alone.
  EXPECT_NE(q.find("/Desc <feff>\r\n"), std::string::npos) << q;
  const std::string bfile = ObjectText(pdf, RefAfter(b, "/EF <</UF "));
  EXPECT_NE(bfile.find("/Subtype /text#2Fplain\r\n/Params << /ModDate (D:20200102030405)>>"),
            std::string::npos)
      << bfile;
  // A date of 0 means "not given" here and is left out, unlike in attachment records, where it is
  // written as a date in 1899.
  EXPECT_EQ(bfile.find("/CreationDate"), std::string::npos);
  // The name tree lists the named files in order.
  const std::string names = ObjectText(pdf, RefAfter(catalog, "/Names "));
  const std::string tree = ObjectText(pdf, RefAfter(names, "/EmbeddedFiles "));
  // The names are UTF-16 with the high byte first, so the zero bytes need an explicit length, 5
  // characters of 2 bytes. b.txt was added before a.txt, yet a.txt has to come first, because
  // readers search a name tree by its sorted keys.
  const size_t pa = tree.find(std::string("\0a\0.\0t\0x\0t", 10)),
               pb = tree.find(std::string("\0b\0.\0t\0x\0t", 10));
  EXPECT_TRUE(pa != std::string::npos && pb != std::string::npos && pa < pb) << tree;
  PeersAcceptBytes(pdf, "associated.pdf");
}

// A document with every kind of attachment, plain or encrypted.
std::string AttachmentDocument(bool encrypt) {
  TCommandDevice d;
  // The security settings are made before BeginDoc, so they hold for the document from its start.
  if (encrypt) {
    d.FSecurity = zqp128bit;
    d.FPermission = 1 | 2 | 8;
    d.FUserPassword = u"user";
    d.FOwnerPassword = u"owner";
  }
  d.FCompressStreamMethod = zqCompressFlate;
  EXPECT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  d.FillRect(100, 100, 200, 100, 0x0000FF);
  // A word that is easy to search for, and a long run of one letter that compresses well.
  const std::string secret = "SECRET-PAYLOAD-" + std::string(300, 'x');
  // One file for each icon, 40 units apart: icon 2 lies between x = 90 and x = 110. Icon 1 alone
  // has parameters, which gives the encrypted document a note text and a writer to hide.
  for (uint8_t icon = 0; icon <= 4; ++icon) {
    d.Bin(3010,
          AttachmentRecord("icon" + std::to_string(icon) + ".txt", icon,
                           icon == 1 ? "\"Contents=Note text\",Title=Writer" : "",
                           {{0, "text/plain", kMod, kCreated, 0, secret, 0}}),
          TZqRect{10 + 40 * icon, 10, 30 + 40 * icon, 30});
  }
  // Stored as it is, and already deflated.
  d.Bin(3010, AttachmentRecord("stored.bin", 3, "",
                               {{0, "application/octet-stream", kMod, kMod, 1, "raw bytes", 0}}));
  // The bytes are deflated already and must not be taken for plain content; a reader that saves
  // the file has to get "inflated text".
  d.Bin(3010, AttachmentRecord("flate.txt", 3, "",
                               {{0, "text/plain", kMod, kMod, 2, Deflated("inflated text"), 0}}));
  d.AddFileAttachment(u"doc.txt", u"Described", kCreated, kMod, "text/plain", secret.data(),
                      static_cast<int64_t>(secret.size()));
  d.EndPage();
  d.EndDoc();
  EXPECT_TRUE(d.Errors.empty());
  return d.Bytes();
}

// A file that cannot be opened reads as empty, so the comparison in the test fails.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PdfAttachments, PeerToolsListAndSaveEveryFile) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfdetach");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("mutool");
  const auto dir = pdf_document_support::TempDir("attach");
  // Both rounds use the same document, so whatever can be read from the plain file has to come out
  // of the encrypted one unchanged.
  for (const bool encrypt : {false, true}) {
    SCOPED_TRACE(encrypt ? "encrypted" : "plain");
    const std::string bytes = AttachmentDocument(encrypt);
    const std::string file = (dir / (encrypt ? "attach_rc4.pdf" : "attach.pdf")).string();
    pdf_document_support::WriteFile(file, bytes);
    const std::string qpw = encrypt ? " --password=user" : "";
    const std::string upw = encrypt ? " -upw user" : "";
    PeerToolsAccept(file, encrypt ? "user" : nullptr);
    std::string out;
    ASSERT_EQ(RunTool("pdfdetach" + upw + " -list '" + file + "'", &out), 0) << out;
    for (const char* n : {"icon0.txt", "icon1.txt", "icon2.txt", "icon3.txt", "icon4.txt",
                          "stored.bin", "flate.txt", "doc.txt"})
      EXPECT_NE(out.find(n), std::string::npos) << n << out;
    // Five icons, the stored and the deflated file from records, and one associated file of the
    // catalog make 8.
    EXPECT_NE(out.find("8 embedded files"), std::string::npos) << out;
    const auto saved = dir / (encrypt ? "saved_rc4" : "saved");
    std::filesystem::create_directories(saved);
    ASSERT_EQ(
        RunTool("pdfdetach" + upw + " -saveall -o '" + saved.string() + "' '" + file + "'", &out),
        0)
        << out;
    EXPECT_EQ(ReadAll(saved / "icon2.txt"), "SECRET-PAYLOAD-" + std::string(300, 'x'));
    EXPECT_EQ(ReadAll(saved / "doc.txt"), "SECRET-PAYLOAD-" + std::string(300, 'x'));
    EXPECT_EQ(ReadAll(saved / "stored.bin"), "raw bytes");
    EXPECT_EQ(ReadAll(saved / "flate.txt"), "inflated text");
    if (encrypt) {
      // Nothing of the files, their names, dates or texts in the clear.
      for (const char* plain : {"SECRET", "raw bytes", "D:2020", "icon1.txt", "Note text", "Writer",
                                "Described", "doc.txt"})
        EXPECT_EQ(bytes.find(plain), std::string::npos) << plain;
      // The counterpart to the search above: once opened with the user password, the same texts
      // are there again. qpdf marks Unicode strings in its JSON with "u:".
      ASSERT_EQ(RunTool("qpdf" + qpw + " --json '" + file + "'", &out), 0);
      EXPECT_NE(out.find("\"u:Note text\""), std::string::npos);
      EXPECT_NE(out.find("\"u:Writer\""), std::string::npos);
      EXPECT_NE(out.find("\"u:Described\""), std::string::npos);
      EXPECT_NE(out.find("\"u:D:20200102030405\""), std::string::npos);
    }
  }
}

// Follows one file the whole way: the container paints itself into a metafile, the device plays
// that metafile into a PDF, and pdfdetach saves the file again for a comparison byte by byte.
TEST(PdfAttachments, DataContainerRecordsArriveWhole) {
  ZQ_NEED_PEER_TOOL("pdfdetach");
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("mutool");
  // props is declared first because doc keeps to it and data to doc; destruction runs in the
  // reverse order.
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
  TZqODataContainer data(&doc);
  std::string bytes(5000, '\0');
  // 31 is odd, so every 256 bytes all byte values occur once, zero included. Data cut at a zero
  // byte or changed as text would be noticed.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
  TMemoryStream payload;
  payload.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  AnsiString stream;
  data.AddDataStream(&payload, 7, stream, u"report.bin", 0);
  data.AddParam(u"Title", u"\u00c4rger");
  data.AddParam(u"Contents", u"Zwei W\u00f6rter");
  // This is the name pdfdetach has to list, although the stream was added as report.bin.
  data.SetUniFileName(u"B\u00e9richt.bin");
  data.SetIcon(zqemPaperClip);
  // The drawing context comes from the recorder, so the canvas only borrows it and lets go of it
  // before it is destroyed.
  const std::vector<uint8_t> emf = emf_fixtures::Record([&](HDC dc) {
    TCanvas canvas;
    canvas.SetHandle(dc);
    data.PaintExportField(&canvas, RECT{50, 60, 90, 100});
    canvas.SetHandle(nullptr);
  });
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(800, 600, 96, 0));
  d.StartPage(800, 600, 96, 96, 0);
  d.PlayMetafile(emf.data(), static_cast<int32_t>(emf.size()), 0, 0, 800, 600, 0, 0);
  d.EndPage();
  d.EndDoc();
  EXPECT_TRUE(d.Errors.empty());
  const std::string pdf = d.Bytes();
  const std::vector<std::string> a = AttachmentObjects(pdf);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_NE(a[0].find("/Name /Paperclip"), std::string::npos);
  const std::string spec = ObjectText(pdf, RefAfter(a[0], "/FS "));
  EXPECT_NE(spec.find("/EF <</F "), std::string::npos) << spec;

  const auto dir = pdf_document_support::TempDir("attach_container");
  const std::string file = (dir / "container.pdf").string();
  pdf_document_support::WriteFile(file, pdf);
  PeerToolsAccept(file, nullptr);
  std::string out;
  ASSERT_EQ(RunTool("qpdf --json '" + file + "'", &out), 0) << out;
  // The strings are compared as UTF-8, the encoding of qpdf's JSON output: C3 84 is the capital A
  // with two dots.
  EXPECT_NE(out.find("\"u:\xC3\x84rger\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"u:Zwei W\xC3\xB6rter\""), std::string::npos);
  ASSERT_EQ(RunTool("pdfdetach -list '" + file + "'", &out), 0) << out;
  EXPECT_NE(out.find("B\xC3\xA9richt.bin"), std::string::npos) << out;
  ASSERT_EQ(
      RunTool("pdfdetach -save 1 -o '" + (dir / "out.bin").string() + "' '" + file + "'", &out), 0)
      << out;
  EXPECT_EQ(ReadAll(dir / "out.bin"), bytes);
}

}  // namespace pdf_attachments_test
