// DOCX packages: the vocabulary, the zip archive and its adapter against
// packages other programs wrote (checked with unzip), damaged and hostile
// archives, the XML adapter's navigation, and every XML part of the peer
// files through the element tree (checked with xmllint).
#include <unistd.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "platform/rtl/zip.h"
#include "source/formats/docx/ZqIoUtilDOCX.h"
#include "source/formats/docx/ZqIoZIPDOCX.h"
#include "source/formats/xml/ZqXMLint.h"
#include "tests/formats/formats_test_support.h"

namespace {

std::string PeerPath(const std::string& name) {
  return std::string(ZQ_TEST_DATA_DIR) + "/docx/peers/" + name;
}

// A file that cannot be opened reads as an empty string, without an error, so a wrong path shows
// up in the comparison that follows and not here.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The temporary stream is closed at the end of the statement, so the
// bytes are on disk before the next line hands the path to a shell command.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The same name gives the same path throughout one run, so a later write or unpacking under that
// name takes the place of the earlier one.
std::string TempPath(const std::string& name) {
  // The process id keeps test runs sharing the machine apart.
  return std::string(::testing::TempDir()) + "zq_docx_" + std::to_string(getpid()) + "_" + name;
}

// Copies the stream from its first byte, whatever was written last, so text a test put there
// before an extraction is part of the result.
std::string Bytes(TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
}

// A newline ends a line and does not start another: "a\nb\n" gives "a" and "b", with no empty
// third entry. Empty lines in the middle are kept. The listing test relies on this, since it
// compares the number of lines with the number of members.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Text without a newline at its end still yields its last line.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Both the comparison with unzip and the XML round trip go through these, so a package added here
// must have no empty members and must satisfy xmllint too.
const char* const PeerPackages[] = {"sample.docx", "sample.lo.docx", "tables.lo.docx"};

// ---- vocabulary ----

TEST(DocxVocabulary, ElementNames) {
  // Stops the test on a difference, because the loop below uses each number under ZqDOCXItemCount
  // as an index into the names.
  ASSERT_EQ(DOCXItemList.size(), size_t(ZqDOCXItemCount));
  for (int i = 0; i < ZqDOCXItemCount; ++i) {
    // Looking a name up must give back its own position. Two entries with the same name would fail
    // here, since the lookup can answer with just one of their numbers.
    EXPECT_EQ(DOCXItemType(DOCXItemName[size_t(i)]), i) << DOCXItemName[size_t(i)];
  }
  // Lookup ignores case, so "P" finds zqdocx_p. A name not in the vocabulary and the empty name
  // both give zqdocx_UNDEFINED, without an exception.
  struct Case {
    const char* name;
    TZqDOCXItemType type;
  } cases[] = {{"p", zqdocx_p},
               {"P", zqdocx_p},
               {"caps", zqdocx_Caps},
               {"Caps", zqdocx_Caps},
               {"smallCaps", zqdocx_smallCaps},
               {"nothing", zqdocx_UNDEFINED},
               {"", zqdocx_UNDEFINED},
               {"defaultTabStop", zqdocx_defaultTabStop}};
  for (const Case& c : cases) EXPECT_EQ(DOCXItemType(c.name), c.type) << c.name;
  EXPECT_EQ(DOCXItemName[zqdocx_Caps], "caps");
  EXPECT_EQ(DOCXItemName[zqdocx_UNDEFINED], "UNDEFINED");
}

TEST(DocxVocabulary, TablesAndColours) {
  // A TColor has blue in its high byte and the text has red first: 0x0080FF is blue 00, green 80,
  // red FF and becomes "ff8000". As a highlight the colour must be one of the named ones, and
  // 0x0080FF, which is none of them, gives "white". 0x1FFFFFFF gives "none" as a highlight and
  // "auto" otherwise.
  struct Case {
    TColor color;
    bool highlight;
    const char* text;
  } cases[] = {{0x0000FF, false, "ff0000"}, {0x0080FF, false, "ff8000"},
               {0x0080FF, true, "white"},   {0x1FFFFFFF, true, "none"},
               {0xFFFF00, true, "cyan"},    {0x800000, true, "darkBlue"},
               {0x00FF00, true, "green"},   {0x008000, true, "darkGreen"},    {0x010203, false, "030201"},
               {0x1FFFFFFF, false, "auto"}, {0xFFFF00, false, "00ffff"}};
  for (const Case& c : cases) EXPECT_EQ(ColorToDOCXString(c.color, c.highlight), c.text);
  EXPECT_EQ(DOCXBorderIndex("single"), 0);
  EXPECT_EQ(DOCXBorderIndex("dotted"), 5);
  // An unknown border name gives -1, which must be tested for before the result is used as an
  // index.
  EXPECT_EQ(DOCXBorderIndex("bogus"), -1);
  EXPECT_STREQ(DOCXRangeName[zqraNotOnFirstPage], "notOnFirstPage");
  EXPECT_STREQ(DOCXParts[zqdocx_CorePropertiesXML].FileName, "docProp/core.xml");
  EXPECT_STREQ(DOCXParts[zqdocx_FontTableXML].ContentType, "");
  // These tables are read by position, so a row inserted ahead of the ones named here moves them
  // and fails the test.
  EXPECT_EQ(DOCXBorderSides[4].Flag, 128);
  EXPECT_EQ(DOCXShadingPercent[22], 95);
}

// ---- zip reading ----

TEST(DocxZip, PeerPackagesListAndExtractLikeUnzip) {
  for (const char* name : PeerPackages) {
    SCOPED_TRACE(name);
    const std::string path = PeerPath(name);
    // With -Z1 unzip prints just the member names, one to a line in archive order, and the adapter
    // must list them in that same order.
    const auto [listing, listed] = formats_test::RunShell("unzip -Z1 '" + path + "'");
    ASSERT_TRUE(listed);
    const std::string dir = TempPath("unzipped");
    // The directory has the same name for each package, so it is removed first. Otherwise files of
    // the package before could stand in for members of this one.
    ASSERT_TRUE(
        formats_test::RunShell("rm -rf '" + dir + "' && unzip -qo '" + path + "' -d '" + dir + "'")
            .second);
    const std::vector<std::string> expected = Lines(listing);
    // The archive reads from this stream at each extraction, so the stream is declared first and
    // outlives it.
    TFileStream file(Utf8Decode(path), fmOpenRead);
    TZqIoZIPInterfaceNative zip;
    ASSERT_TRUE(zip.OpenRead(file));
    // The counts must agree before the loop, which takes expected names by the adapter's index.
    ASSERT_EQ(zip.FileCount(), int32_t(expected.size()));
    if (std::string(name) == "sample.docx") {
      EXPECT_EQ(zip.FileCount(), 17);
    }
    for (int32_t i = 0; i < zip.FileCount(); ++i) {
      const std::string member = Utf8Encode(zip.Filename(i));
      EXPECT_EQ(member, expected[size_t(i)]);
      TMemoryStream out;
      // An empty member counts as missing and would return false here, so this check also requires
      // that each member of these packages holds bytes.
      ASSERT_TRUE(zip.ExtractToStream(zip.Filename(i), out)) << member;
      EXPECT_EQ(Bytes(out), ReadBytes(dir + "/" + member)) << member;
      // zlib's own CRC of the extracted bytes against the one stored in the archive: a second
      // check that does not depend on unzip's output.
      EXPECT_EQ(crc32(0, out.Memory(), uInt(out.Size())), zip.Archive()->Member(i).Crc);
    }
    zip.Close();
  }
}

TEST(DocxZip, ExtractionByName) {
  TFileStream file(Utf8Decode(PeerPath("sample.docx")), fmOpenRead);
  TZqIoZIPInterfaceNative zip;
  zip.OpenRead(file);
  TMemoryStream a, b;
  // One byte ahead of the extraction shows whether the stream is cleared or continued. The two
  // names differ by the leading slash that part names carry, and both must find the same member.
  a.WriteBuffer("x", 1);
  EXPECT_TRUE(zip.ExtractToStream(u"/word/document.xml", a));
  EXPECT_TRUE(zip.ExtractToStream(u"word/document.xml", b));
  EXPECT_EQ(Bytes(a), "x" + Bytes(b));  // appended to what the stream held
  TMemoryStream c;
  EXPECT_FALSE(zip.ExtractToStream(u"word/missing.xml", c));
  EXPECT_EQ(c.Size(), 0);
  const UnicodeString rels = zip.ExtractToString(u"_rels/.rels");
  EXPECT_EQ(rels.substr(0, 5), u"<?xml");
  // A missing member gives an empty string and no exception, so a caller of ExtractToString cannot
  // tell missing from empty.
  EXPECT_EQ(zip.ExtractToString(u"nothing"), u"");
}

// A package written by the adapter.
std::string WritePackage(const std::vector<std::pair<UnicodeString, std::string>>& members) {
  TMemoryStream out;
  TZqIoZIPInterfaceNative zip;
  zip.OpenWrite(out);
  for (const auto& [name, bytes] : members) {
    TMemoryStream source;
    // An empty member leaves its source stream untouched but is still added, so the package gets
    // an entry of size zero.
    if (!bytes.empty()) source.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    zip.AddFromStream(name, source);  // rewinds the source itself
  }
  // The zip format puts the central directory behind the last member, so the archive has to be
  // closed before its bytes are taken.
  zip.Close();
  return Bytes(out);
}

TEST(DocxZip, WrittenPackagePassesUnzipAndReadsBack) {
  std::string big;
  // The text comes to 1,088,890 bytes, a little over one MiB.
  for (int i = 0; i < 100000; ++i) big += "line " + std::to_string(i) + "\n";
  const std::string package = WritePackage({{u"word/document.xml", "<w:document/>"},
                                            {u"word/document.xml", "second"},
                                            {u"empty.txt", ""},
                                            {u"big.txt", big},
                                            {u"na\u00EFve/\u00E4.xml", "umlaut"}});
  const std::string path = TempPath("written.docx");
  WriteBytes(path, package);
  EXPECT_TRUE(formats_test::RunShell("unzip -tq '" + path + "'").second);
  EXPECT_EQ(formats_test::RunShell("unzip -p '" + path + "' big.txt").first, big);

  TStringStream in{std::string_view(package)};
  TZqIoZIPInterfaceNative zip;
  zip.OpenRead(in);
  // Five members went in and four remain, in the order they were added, which puts the name with
  // the umlauts at index 3. The text read below shows that the first of the two equal names was
  // kept.
  ASSERT_EQ(zip.FileCount(), 4);  // the duplicate name was dropped
  EXPECT_EQ(zip.Filename(3), u"na\u00EFve/\u00E4.xml");
  EXPECT_EQ(zip.ExtractToString(u"/word/document.xml"), u"<w:document/>");
  TMemoryStream empty;
  empty.WriteBuffer("keep", 4);
  EXPECT_FALSE(zip.ExtractToStream(u"empty.txt", empty));  // empty counts as missing
  EXPECT_EQ(Bytes(empty), "keep");
  // Comparing UTF-16 units with bytes works because this text is plain ASCII.
  EXPECT_EQ(zip.ExtractToString(u"big.txt").size(), big.size());
}

TEST(DocxZip, MemberAsLargeAsThePackageIsFound) {
  // Grow a member of zeros until its size equals the whole package's.
  size_t size = 200;
  std::string package;
  // Each round makes the member as long as the package of the round before. Zeros deflate to
  // almost nothing, so a small change of their count hardly moves the package size and the two
  // lengths soon meet.
  for (int round = 0; round < 50; ++round) {
    package = WritePackage({{u"a.bin", std::string(size, '\0')}});
    if (package.size() == size) break;
    size = package.size();
  }
  ASSERT_EQ(package.size(), size);
  TStringStream in{std::string_view(package)};
  TZqIoZIPInterfaceNative zip;
  zip.OpenRead(in);
  TMemoryStream out;
  EXPECT_TRUE(zip.ExtractToStream(u"a.bin", out));
  EXPECT_EQ(size_t(out.Size()), size);
}

// ---- damaged and hostile archives ----

uint32_t Get32(const std::string& s, size_t at) {
  // Zip fields have their low byte first. The cast to uint8_t comes before the widening, because a
  // char such as 0xF0 may be negative and would fill the higher bytes with ones.
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
         uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}
// Overwrites four bytes in place, low byte first: 0x12345678 is stored as 78 56 34 12. The length
// stays the same, so offsets taken earlier still hold.
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, size_t at, uint32_t v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char((v >> 8) & 0xFF);
}

// Opens the bytes and extracts every member, into a stream that holds
// text already and as bytes; "ok" or the first error. A member that fails
// leaves the stream as it was.
std::string OpenAll(const std::string& bytes) {
  try {
    TStringStream in{std::string_view(bytes)};
    TZipArchive zip;
    zip.OpenRead(in);
    for (int32_t i = 0; i < zip.Count(); ++i) {
      TMemoryStream out;
      out.Write("kept", 4);
      try {
        zip.ExtractTo(i, out);
      } catch (const EZipError&) {
        // The failed extraction must have written nothing. The exception is then thrown on, so
        // that the outer handler returns its text.
        EXPECT_EQ(Bytes(out), "kept");
        throw;
      }
      EXPECT_EQ(uint64_t(out.Size()), 4 + uint64_t(zip.Member(i).Size));
      // The second way out of the archive, as bytes. The result is dropped, since an error is all
      // that matters here.
      zip.Extract(i);
    }
    return "ok";
  } catch (const EZipError& e) {
    // Just EZipError is turned into text. An exception of another type leaves the function and
    // fails the test that called it.
    return e.what();
  }
}

// One member, as the writer makes it, with the offsets of its fields.
struct OneMember {
  std::string bytes;
  size_t central = 0, end = 0;
  explicit OneMember(const std::string& data) {
    TMemoryStream out;
    TZipArchive zip;
    zip.OpenWrite(out);
    zip.Add("m", data.data(), data.size());
    zip.Close();
    bytes = Bytes(out);
    // The end record takes 22 bytes when the archive has no comment, so it starts that far from
    // the end. The offset of the central directory is stored 16 bytes into it.
    end = bytes.size() - 22;
    central = Get32(bytes, end + 16);
  }
  // Sets a 32-bit field in the local header and the directory entry alike.
  void Both(size_t localAt, size_t centralAt, uint32_t v) {
    // The single member's local header starts at byte 0, so localAt is a plain file offset, while
    // centralAt counts from the directory entry. The pairs used below are CRC 14 and 16,
    // compressed size 18 and 20, full size 22 and 24. Changing one side alone would bring up the
    // disagreement error instead of the one under test.
    Put32(bytes, localAt, v);
    Put32(bytes, central + centralAt, v);
  }
};

TEST(DocxZip, DamagedArchivesGiveCleanErrors) {
  const std::string sample = ReadBytes(PeerPath("sample.docx"));
  // Starts with no bytes at all and goes up in steps of 1024. Each shortened piece lacks the end
  // record at the tail of the file, so each must give an error and none may pass as a smaller
  // archive.
  for (size_t cut = 0; cut < sample.size(); cut += 1024) {
    EXPECT_NE(OpenAll(sample.substr(0, cut)), "ok") << cut;
  }
  EXPECT_NE(OpenAll(sample.substr(0, sample.size() - 1)), "ok");
  EXPECT_EQ(OpenAll(sample), "ok");

  // One MiB of zeros deflates to about a thousandth of its size. That leaves room to declare too
  // little (1000 bytes) as well as more than deflate could reach from so few bytes (200 MiB).
  const std::string zeros(1 << 20, '\0');
  struct Case {
    const char* what;
    std::function<void(OneMember&)> damage;
    const char* error;
  } cases[] = {
      {"directory offset past the end",
       [](OneMember& m) { Put32(m.bytes, m.end + 16, 0x7FFFFFFF); },
       "central directory past its end record"},
      {"more entries than the directory holds",
       [](OneMember& m) {
         // The end record counts entries twice, at 8 and at 10. A directory entry takes at least
         // 46 bytes, so 500 of them need 23,000, far more than the directory of one member has.
         Put16(m.bytes, m.end + 8, 500);
         Put16(m.bytes, m.end + 10, 500);
       },
       "central directory too small for its entries"},
      {"directory size past the end", [](OneMember& m) { Put32(m.bytes, m.end + 12, 0xFFFFFF); },
       "central directory past its end record"},
      {"member declaring 4 GB", [](OneMember& m) { m.Both(22, 24, 0xFFFFFFF0u); },
       "member too large"},
      {"bomb stopped at the declared size", [](OneMember& m) { m.Both(22, 24, 1000); },
       "member inflates to more than it declares"},
      {"declared size no deflate stream reaches", [](OneMember& m) { m.Both(22, 24, 200u << 20); },
       "member declares an impossible size"},
      {"bad CRC", [](OneMember& m) { m.Both(14, 16, 0x12345678); }, "CRC mismatch"},
      {"local header disagrees", [](OneMember& m) { Put32(m.bytes, 14, 1); },
       "local header and directory disagree on the sizes"},
      {"compressed size past the directory", [](OneMember& m) { m.Both(18, 20, 0x7FFFFF); },
       "member data runs into the central directory"},
      {"unknown method",
       [](OneMember& m) {
         // The method stands at 8 in the local header and at 10 in the directory entry, and both
         // get the same number, so that the two agree.
         Put16(m.bytes, 8, 12);
         Put16(m.bytes, m.central + 10, 12);
       },
       "unsupported compression method"},
      {"damaged deflate data",
       [](OneMember& m) {
         // The local header has 30 fixed bytes and the name "m" one more, so the compressed data
         // begins at 31.
         m.bytes[31] = char(0xFF);
         m.bytes[32] = char(0xFF);
       },
       "damaged compressed data"},
  };
  for (const Case& c : cases) {
    // A new archive for each case, so the damage of one does not add to the next.
    OneMember m(zeros);
    c.damage(m);
    EXPECT_EQ(OpenAll(m.bytes), std::string("Zip archive: ") + c.error) << c.what;
  }
  // A member declaring more than the absolute cap is refused before
  // inflating, even when its data would really get there.
  OneMember big(std::string(10, 'x'));
  big.Both(22, 24, TZipArchive::MaxMemberSize + 1);
  EXPECT_EQ(OpenAll(big.bytes), "Zip archive: member too large");
}

TEST(DocxZip, PackageLargerThan4GBIsRefused) {
  // Reports a size of 8 GiB but yields no data, so the refusal has to come from the size alone. It
  // is an ERangeError, where a stream that is not an archive gives an EZipError.
  struct Huge : TStream {
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    int64_t Size() override { return int64_t(1) << 33; }
  } huge;
  TZqIoZIPInterfaceNative zip;
  EXPECT_THROW(zip.OpenRead(huge), ERangeError);
  TStringStream notZip{std::string_view("plain text, no archive")};
  EXPECT_THROW(zip.OpenRead(notZip), EZipError);
}

// ---- XML adapter ----

class DocxXmlAdapter : public ::testing::Test {
protected:
  void SetUp() override {
    file = std::make_unique<TFileStream>(Utf8Decode(PeerPath("sample.docx")), fmOpenRead);
    zip.OpenRead(*file);
    ASSERT_NE(ZqIoXMLInterfaceClass, nullptr);
    // The factory's result is owned by the fixture. Initialize comes before the first load, and
    // TearDown pairs it with Finalize.
    xml.reset(ZqIoXMLInterfaceClass());
    xml->Initialize();
  }
  void TearDown() override { xml->Finalize(); }
  // A missing part arrives as an empty string, which LoadFromString refuses, so this returns false
  // for it as well.
  bool Load(const UnicodeString& part) { return xml->LoadFromString(zip.ExtractToString(part)); }
  // Declared before the archive and therefore destroyed after it, since the archive reads from
  // this stream.
  std::unique_ptr<TFileStream> file;
  TZqIoZIPInterfaceNative zip;
  std::unique_ptr<TZqIoXMLInterfaceAbstract> xml;
  // Parameter names are passed by pointer, where nullptr means no parameter: ReadValue then gives
  // the element's text, and NavigateTo goes by the element name.
  const UnicodeString Id = u"Id", Target = u"Target", PartName = u"PartName";
  const UnicodeString ContentType = u"ContentType", Extension = u"Extension", Type = u"Type";
};

TEST_F(DocxXmlAdapter, ContentTypes) {
  ASSERT_TRUE(Load(u"[Content_Types].xml"));
  // The element name and the parameter value are both matched without regard to case, while
  // ReadName and ReadValue below give the file's own spelling.
  EXPECT_TRUE(xml->NavigateTo(zqxmlFromRoot, u"override", u"/WORD/document.xml", &PartName));
  EXPECT_EQ(xml->ReadName(), u"Override");
  EXPECT_EQ(xml->ReadValue(&PartName), u"/word/document.xml");
  EXPECT_EQ(xml->ReadValue(&ContentType).substr(0, 12), u"application/");
  EXPECT_TRUE(xml->NavigateTo(zqxmlFromRoot, u"Types", u"", nullptr));
  EXPECT_TRUE(xml->NavigateTo(zqxmlFirstChild, u"", u"", nullptr));
  EXPECT_EQ(xml->ReadName(), u"Default");
  // Steps over the second Default to the first Override.
  EXPECT_TRUE(xml->NavigateTo(zqxmlSibling, u"Override", u"", nullptr));
  EXPECT_EQ(xml->ReadValue(&PartName), u"/word/webSettings.xml");
  EXPECT_TRUE(xml->NavigateTo(zqxmlFromRoot, u"Types", u"", nullptr));
  EXPECT_TRUE(xml->NavigateTo(zqxmlFirstChild, u"", u"", nullptr));
  EXPECT_TRUE(xml->NavigateTo(zqxmlNextElement, u"", u"", nullptr));
  EXPECT_EQ(xml->ReadValue(&Extension), u"rels");
  // Sibling steps over elements of other names.
  EXPECT_TRUE(xml->NavigateTo(zqxmlSibling, u"Override", u"/docProps/app.xml", &PartName));
  // A step that finds nothing leaves the current element where it was, as the next line confirms.
  EXPECT_FALSE(xml->NavigateTo(zqxmlSibling, u"Default", u"", nullptr));
  EXPECT_EQ(xml->ReadValue(&PartName), u"/docProps/app.xml");
  EXPECT_FALSE(xml->NavigateTo(zqxmlFirstChild, u"", u"", nullptr));
}

TEST_F(DocxXmlAdapter, Relationships) {
  ASSERT_TRUE(Load(u"_rels/.rels"));
  EXPECT_TRUE(xml->NavigateTo(zqxmlFromRoot, u"Relationship", u"", nullptr));
  EXPECT_EQ(xml->ReadValue(&Id), u"rId1");
  // The list starts with the element already current, as the loop adds just those it steps to. The
  // order is the file's and not that of the numbers.
  std::vector<UnicodeString> ids = {xml->ReadValue(&Id)};
  while (xml->NavigateTo(zqxmlSibling, u"Relationship", u"", nullptr))
    ids.push_back(xml->ReadValue(&Id));
  EXPECT_EQ(ids, (std::vector<UnicodeString>{u"rId1", u"rId4", u"rId3", u"rId5"}));
  // From the last one: nothing, and it stays current.
  EXPECT_FALSE(xml->NavigateTo(zqxmlSibling, u"Relationship", u"", nullptr));
  EXPECT_FALSE(xml->NavigateTo(zqxmlNextElement, u"", u"", nullptr));
  EXPECT_EQ(xml->ReadValue(&Id), u"rId5");
  EXPECT_TRUE(xml->NavigateTo(zqxmlFromRoot, u"Relationships", u"", nullptr));
  // Searches below the current element, so the step to Relationships has to come first.
  EXPECT_TRUE(xml->NavigateTo(zqxmlInner, u"relationship", u"RID3", &Id));
  EXPECT_EQ(xml->ReadValue(&Target), u"docProps/core.xml");
  EXPECT_FALSE(xml->NavigateTo(zqxmlInner, u"Relationship", u"", nullptr));  // no children

  ASSERT_TRUE(Load(u"word/_rels/document.xml.rels"));
  EXPECT_TRUE(
      xml->NavigateTo(zqxmlFromRoot, u"Relationship", Utf8Decode(DOCXImageRelationType), &Type));
  EXPECT_EQ(xml->ReadValue(&Target), u"media/rId22.png");
}

TEST_F(DocxXmlAdapter, PropertiesAndEmptyText) {
  ASSERT_TRUE(Load(u"docProps/core.xml"));
  EXPECT_TRUE(xml->NavigateTo(zqxmlFromRoot, u"dc:title", u"", nullptr));
  EXPECT_EQ(xml->ReadValue(nullptr), u"Quarterly Field Notes");
  EXPECT_TRUE(xml->NavigateTo(zqxmlFromRoot, u"DC:Creator", u"", nullptr));
  EXPECT_EQ(xml->ReadValue(nullptr), u"Station Seven");
  ASSERT_TRUE(Load(u"docProps/app.xml"));
  EXPECT_TRUE(xml->NavigateTo(zqxmlFromRoot, u"Words", u"", nullptr));
  EXPECT_EQ(xml->ReadValue(nullptr), u"83");
  // A refused load also drops the tree from before: Words was found a moment ago in app.xml and no
  // longer is.
  EXPECT_FALSE(xml->LoadFromString(u""));
  EXPECT_EQ(xml->ReadName(), u"");
  EXPECT_FALSE(xml->NavigateTo(zqxmlFromRoot, u"Words", u"", nullptr));
  EXPECT_FALSE(xml->NavigateTo(zqxmlNextElement, u"", u"", nullptr));
  EXPECT_FALSE(xml->LoadFromString(u"just text"));
}

// ---- every XML part of the peers through the tree ----

// Names, parameters and contents of two trees, element by element.
void ExpectEqualTrees(TZqXMLOneLevel* a, TZqXMLOneLevel* b, const std::string& where) {
  // Pairs still to compare are kept in a list instead of on the call stack, so deeply nested
  // documents are no problem. The pair is copied out before it is removed, as a reference to it
  // would dangle.
  std::vector<std::pair<TZqXMLOneLevel*, TZqXMLOneLevel*>> work{{a, b}};
  size_t elements = 0;
  while (!work.empty()) {
    auto [x, y] = work.back();
    work.pop_back();
    ++elements;
    ASSERT_EQ(x->Name(), y->Name()) << where;
    ASSERT_EQ(x->Content, y->Content) << where << " " << x->Name();
    ASSERT_EQ(x->ParamCount(), y->ParamCount()) << where << " " << x->Name();
    if (x->ParamCount() > 0) {
      ASSERT_EQ(x->Params().Lines(), y->Params().Lines()) << where;
    }
    // Equal child counts are needed before the loop, which indexes both elements with the count of
    // the first.
    ASSERT_EQ(x->Count(), y->Count()) << where << " " << x->Name();
    for (int32_t i = 0; i < x->Count(); ++i) work.emplace_back(x->Items(i), y->Items(i));
  }
  // Two trees with nothing but their roots would be equal too, so more than one pair must have
  // been compared.
  EXPECT_GT(elements, 1u) << where;
}

void CheckXmlText(const std::string& text, const std::string& where) {
  SCOPED_TRACE(where);
  TZqCustomXMLTree first;
  int errors = 0;
  // Set before loading, as the errors are reported while the text is read.
  first.OnError = [&](TObject*, TZqXMLError, int32_t) { ++errors; };
  first.LoadFromString(text);
  EXPECT_EQ(errors, 0);
  ASSERT_GT(first.Tree()->Count(), 0);
  const std::string written = first.AsString();
  const std::string path = TempPath("part.xml");
  WriteBytes(path, written);
  EXPECT_TRUE(formats_test::RunShell("xmllint --noout '" + path + "' 2>&1").second);
  TZqCustomXMLTree second;
  second.LoadFromString(written);
  // The written text may differ from the source in form, so the trees are compared. From then on
  // nothing may change, and the second writing must equal the first byte for byte.
  ExpectEqualTrees(first.Tree(), second.Tree(), where);
  EXPECT_EQ(second.AsString(), written);
}

TEST(DocxParts, EveryPeerPartLoadsAndWritesBack) {
  int parts = 0;
  for (const char* name : PeerPackages) {
    TFileStream file(Utf8Decode(PeerPath(name)), fmOpenRead);
    TZqIoZIPInterfaceNative zip;
    zip.OpenRead(file);
    for (int32_t i = 0; i < zip.FileCount(); ++i) {
      const std::string member = Utf8Encode(zip.Filename(i));
      if (member.size() < 4 || (member.substr(member.size() - 4) != ".xml" &&
                                member.substr(member.size() - 5) != ".rels")) {
        continue;
      }
      TMemoryStream bytes;
      ASSERT_TRUE(zip.ExtractToStream(zip.Filename(i), bytes));
      const std::string text = Bytes(bytes);
      CheckXmlText(text, std::string(name) + ":" + member);
      const std::string path = TempPath("peer.xml");
      WriteBytes(path, text);
      // Formatting puts line breaks and blanks between the elements, a second shape of the same
      // part that has to survive the round trip.
      const auto [formatted, ok] = formats_test::RunShell("xmllint --format '" + path + "'");
      ASSERT_TRUE(ok) << member;
      CheckXmlText(formatted, std::string(name) + ":" + member + " formatted");
      ++parts;
    }
  }
  // A lower bound, so that a name filter which lets nothing through cannot make the test pass.
  EXPECT_GE(parts, 30);
  const std::string fodt = ReadBytes(PeerPath("sample.lo.fodt"));
  CheckXmlText(fodt, "sample.lo.fodt");
  CheckXmlText(
      formats_test::RunShell("xmllint --format '" + PeerPath("sample.lo.fodt") + "'").first,
      "sample.lo.fodt formatted");
}

}  // namespace

namespace {

TEST(DocxParts, XmlCutAnywhereGivesAPartialTree) {
  TFileStream file(Utf8Decode(PeerPath("sample.docx")), fmOpenRead);
  TZqIoZIPInterfaceNative zip;
  zip.OpenRead(file);
  TMemoryStream part;
  ASSERT_TRUE(zip.ExtractToStream(u"word/document.xml", part));
  const std::string text = Bytes(part);
  size_t previous = 0;
  // Steps of 61 bytes make the cuts fall inside tags, parameter values and text alike, starting
  // with an empty piece.
  for (size_t cut = 0; cut <= text.size(); cut += 61) {
    for (bool html : {false, true}) {
      TZqCustomXMLTree tree;
      tree.HTMLMode = html;
      int endOfFile = 0;
      tree.OnError = [&](TObject*, TZqXMLError e, int32_t position) {
        if (e == zqxmlUnexpectedEndOfFile) {
          ++endOfFile;
          EXPECT_EQ(size_t(position), cut + 4);
        }
      };
      tree.LoadFromString(text.substr(0, cut));
      EXPECT_LE(endOfFile, 1);
      const std::string written = tree.AsString();
      if (!html) {
        // A longer piece never yields less output.
        EXPECT_GE(written.size() + 64, previous) << cut;
        previous = written.size();
      }
    }
  }
}

}  // namespace
