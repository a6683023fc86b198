// The metadata packet: descriptions shared by properties of one
// namespace, lists, escaping and characters XML does not allow, the
// padding of PDF/A packets, and the packet of a written document checked
// by an XML parser and against the dates of the information dictionary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "tests/pdf/content_support.h"
#include "tests/pdf/pdf_device_support.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/peer_render_support.h"

using content_support::RunTool;
using pdf_document_support::TDocDevice;

namespace pdf_xmp_test {

// Checks the metadata packet at two levels. The first two tests drive TZqXMPString directly and
// compare its text, starting with kHead, the opening that a new packet already holds. The third
// writes whole documents, cuts the packet out of their bytes with Between and passes files to
// command-line tools. EpochOf turns date texts into seconds, so that dates in different notations
// can be compared as instants. That test also changes the time zone of the process and puts it
// back at its end.
const std::string kHead =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"3.1-701\">\n"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";

TEST(PdfXmp, PropertiesListsAndEscaping) {
  pdf_support::TOpenDevice t;
  TZqXMPString x(&t.D);
  EXPECT_EQ(x.Packet(), kHead);
  // The head alone does not count as data; HasData turns true once properties have been added.
  EXPECT_FALSE(x.HasData());
  x.StartNameSpace("rdf:Description", "dc", "http://purl.org/dc/elements/1.1/");
  x.Add("format", u"application/pdf", zqxmpStd);
  // The commas split the value, so this becomes three rdf:li items. The single item of the next
  // property still gets its own rdf:Bag.
  x.Add("subject", u"red,green,b", zqxmpBag);
  x.Add("type", u"one", zqxmpBag);
  // An empty list value is written as one self-closed item with the language x-default, whereas
  // the empty plain property Keywords becomes a single empty element.
  x.Add("creator", u"", zqxmpSeq);
  // Naming the open namespace again adds nothing to the packet, so title lands in the same
  // description as format. The change to pdf below closes that description and opens another.
  x.StartNameSpace("rdf:Description", "dc", "http://purl.org/dc/elements/1.1/");
  x.Add("title", u"A & B <\u00e9>", zqxmpAlt);
  x.Add("contributor", u"Ann", zqxmpSeq);
  x.StartNameSpace("rdf:Description", "pdf", "http://ns.adobe.com/pdf/1.3/");
  x.Add("Keywords", u"", zqxmpStd);
  // Controls other than tab, line feed and carriage return, unpaired
  // surrogates and FFFF are dropped; a pair is one character.
  x.Add("Producer", std::u16string(u"a\u0001b\tc\u000bd\U0001F600e") + char16_t(0xD800) + u"f\uffff",
        zqxmpStd);
  x.CloseLast();
  x.StartNameSpace("rdf:Description", "", "");
  // The single byte E9 comes out as character 233, the same reference that the UTF-16 title gives.
  // With the empty prefix the element name has no colon.
  x.AddAnsi("Plain", "caf\xE9", zqxmpStd);
  EXPECT_TRUE(x.HasData());
  // The pair for U+1F600 becomes the one reference 128512. The text ends inside the last
  // description, because the packet is read before anything closes it.
  const std::string expected =
      kHead +
      "<rdf:Description rdf:about=\"\"\n xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      " <dc:format>application/pdf</dc:format>\n"
      " <dc:subject>\n <rdf:Bag>\n  <rdf:li>red</rdf:li>\n  <rdf:li>green</rdf:li>\n"
      "  <rdf:li>b</rdf:li>\n </rdf:Bag>\n</dc:subject>\n"
      " <dc:type>\n <rdf:Bag>\n  <rdf:li>one</rdf:li>\n </rdf:Bag>\n</dc:type>\n"
      " <dc:creator><rdf:Seq>\n  <rdf:li xml:lang=\"x-default\"/>\n</rdf:Seq></dc:creator>\n"
      " <dc:title>\n <rdf:Alt>\n  <rdf:li xml:lang=\"x-default\">A &amp; B &lt;&#233;&gt;"
      "</rdf:li>\n </rdf:Alt></dc:title>\n"
      " <dc:contributor>\n<rdf:Seq>\n  <rdf:li>Ann</rdf:li>\n </rdf:Seq></dc:contributor>\n"
      "</rdf:Description>\n"
      "<rdf:Description rdf:about=\"\"\n xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
      " <pdf:Keywords/>\n"
      " <pdf:Producer>ab\tcd&#128512;ef</pdf:Producer>\n"
      "</rdf:Description>\n"
      "<rdf:Description rdf:about=\"\">\n"
      " <Plain>caf&#233;</Plain>\n";
  EXPECT_EQ(x.Packet(), expected);
}

TEST(PdfXmp, ClosingAndPadding) {
  for (const bool pdfa : {false, true}) {
    pdf_support::TOpenDevice t;
    t.D.FPDFAMode = pdfa ? zqdfaLevelB : zqdfaOff;
    TZqXMPString x(&t.D);
    x.StartNameSpace("rdf:Description", "xmp", "http://ns.adobe.com/xap/1.0/");
    x.Add("CreatorTool", u"t", zqxmpStd);
    x.WriteStart();
    x.WriteEnd();
    const std::string tail = "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n" +
                             std::string(pdfa ? 512 : 0, ' ') + "<?xpacket end=\"w\"?>";
    const std::string packet = x.Packet();
    // This needs a packet at least as long as the tail. With a shorter one the unsigned
    // subtraction wraps and substr throws.
    EXPECT_EQ(packet.substr(packet.size() - tail.size()), tail) << pdfa;
    EXPECT_TRUE(x.FLastPropName.empty());
    const std::string out = t.Out();
    EXPECT_NE(out.find("/Type/Metadata/Subtype/XML"), std::string::npos) << out;
    // Without a filter the metadata stream is plain text, which is what lets the next search find
    // the packet byte for byte.
    EXPECT_EQ(out.find("/Filter"), std::string::npos) << out;
    EXPECT_NE(out.find(packet), std::string::npos);
    EXPECT_EQ(pdf_support::MessageOf([&] { x.Add("More", u"x", zqxmpStd); }), "XMP is closed");
  }
}

// An XMP or ISO date ("YYYY-MM-DDTHH:mm:SS" and "Z", "+HH", "+HH:mm" or
// "+HHmm") as seconds since 1970; -1 when it is none.
long long EpochOf(const std::string& x) {
  // Groups 1 to 6 are date and time, 8 is the sign, 9 and 10 the hours and optional minutes of the
  // offset. The search accepts a match anywhere, so the blanks that pdfinfo puts before a value do
  // not matter.
  static const std::regex re(R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(Z|([+-])(\d\d):?(\d\d)?)?)");
  std::smatch m;
  if (!std::regex_search(x, m, re)) return -1;
  std::tm tm{};
  tm.tm_year = std::stoi(m[1]) - 1900;
  tm.tm_mon = std::stoi(m[2]) - 1;
  tm.tm_mday = std::stoi(m[3]);
  tm.tm_hour = std::stoi(m[4]);
  tm.tm_min = std::stoi(m[5]);
  tm.tm_sec = std::stoi(m[6]);
  // timegm reads the fields as UTC. mktime would apply the zone that the test below sets.
  long long t = timegm(&tm);
  if (m[8].matched) {
    const int off = std::stoi(m[9]) * 3600 + (m[10].matched ? std::stoi(m[10]) * 60 : 0);
    // A zone behind UTC is added back: 03:04:05-05:30 has an offset of 19800 seconds and gives
    // 08:34:05 UTC. Z and a missing zone leave group 8 unmatched and count as UTC.
    t += m[8] == "+" ? -off : off;
  }
  return t;
}

// Gives the text after the first a up to the next b, or an empty string when either is missing,
// which EpochOf then reports as -1.
std::string Between(const std::string& s, const std::string& a, const std::string& b) {
  const size_t i = s.find(a);
  if (i == std::string::npos) return {};
  const size_t j = s.find(b, i + a.size());
  return j == std::string::npos ? std::string() : s.substr(i + a.size(), j - i - a.size());
}

TEST(PdfXmp, DocumentPacketIsWellFormedWithTheDatesOfInfo) {
  ZQ_NEED_PEER_TOOL("xmllint");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("mutool");
  const char* savedTz = std::getenv("TZ");
  // Copied at once, since setenv may invalidate the pointer from getenv. Later the pointer only
  // tells whether TZ was set at all.
  const std::string saved = savedTz != nullptr ? savedTz : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  const auto dir = pdf_document_support::TempDir("xmp");
  for (const bool givenDate : {false, true}) {
    SCOPED_TRACE(givenDate);
    TDocDevice d;
    d.FInfo.IsUTF8 = true;
    d.FInfo.Title = "R&D <plan> \xC3\xA9\x01 \xF0\x9F\x98\x80";
    d.FInfo.Author = "Ann";
    d.FInfo.Keywords = "a,b,c";
    // This offset differs from the zone of the process, so a date converted to local time would
    // fail the exact comparison below.
    if (givenDate) d.FInfo.Date = "D:20200102030405-05'30'";
    ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
    d.StartPage(612, 792, 72, 72, 0);
    d.EndPage();
    d.EndDoc();
    const std::string pdf = d.Bytes();
    // Between leaves out both markers, so they are put back here to make a complete packet for
    // xmllint.
    const std::string packet =
        "<?xpacket begin" + Between(pdf, "<?xpacket begin", "<?xpacket end") + "<?xpacket end=\"w\"?>";
    const std::string xml = (dir / ("packet" + std::to_string(givenDate) + ".xml")).string();
    pdf_document_support::WriteFile(xml, packet);
    std::string out;
    EXPECT_EQ(RunTool("xmllint --noout '" + xml + "'", &out), 0) << out << packet;
    EXPECT_NE(packet.find("R&amp;D &lt;plan&gt; &#233; &#128512;"), std::string::npos) << packet;

    const std::string file = (dir / ("doc" + std::to_string(givenDate) + ".pdf")).string();
    pdf_document_support::WriteFile(file, pdf);
    EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << out;
    EXPECT_EQ(RunTool("mutool draw -q -o /dev/null '" + file + "'", &out), 0) << out;
    ASSERT_EQ(RunTool("pdfinfo -isodates '" + file + "'", &out), 0) << out;
    const std::string created = Between(out, "CreationDate:", "\n");
    const std::string modified = Between(out, "ModDate:", "\n");
    ASSERT_EQ(RunTool("pdfinfo -meta '" + file + "'", &out), 0) << out;
    const std::string xmpCreated = Between(out, "<xmp:CreateDate>", "</xmp:CreateDate>");
    const std::string xmpModified = Between(out, "<xmp:ModifyDate>", "</xmp:ModifyDate>");
    // Without this check two unreadable creation dates would both be -1 and pass as equal.
    EXPECT_NE(EpochOf(created), -1) << created;
    EXPECT_EQ(EpochOf(created), EpochOf(xmpCreated)) << created << " / " << xmpCreated;
    EXPECT_EQ(EpochOf(modified), EpochOf(xmpModified)) << modified << " / " << xmpModified;
    if (givenDate) {
      EXPECT_EQ(xmpCreated, "2020-01-02T03:04:05-05:30");
    }
    // The metadata date is the start time, too.
    EXPECT_EQ(EpochOf(Between(out, "<xmp:MetadataDate>", "</xmp:MetadataDate>")),
              EpochOf(xmpModified));
  }
  // An unset TZ and an empty one are different settings, so a variable that was not there is
  // removed again.
  if (savedTz != nullptr)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace pdf_xmp_test
