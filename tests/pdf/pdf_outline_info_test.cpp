// The outline tree and the document information: placing nodes with Add
// and AddChild, the counts of open and closed entries, captions, the
// information dictionary's keys, texts and dates, and whole documents
// whose outline and information the peer tools read back.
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
using pdf_document_support::ObjectText;
using pdf_document_support::TDocDevice;

namespace pdf_outline_info_test {

TZqPDFOutlineNode* Node(TZqPDFDevice& d, const std::u16string& title) {
  return new TZqPDFOutlineNode(&d, title, u"", 1, 0, 0, 0, 0, 0);
}

// The captions of a sibling chain from n on, with each node's children in
// brackets.
std::string Shape(const TZqPDFOutlineNode* n) {
  std::string s;
  for (; n != nullptr; n = n->FNext) {
    if (!s.empty()) s += ' ';
    for (char16_t c : n->FTitle) s += static_cast<char>(c);
    if (n->FFirst != nullptr) s += "[" + Shape(n->FFirst) + "]";
  }
  return s;
}

TEST(PdfOutline, AddAndAddChildPlaceNodes) {
  TDocDevice d;
  TZqPDFOutline root(&d);
  TZqPDFOutlineNode* a = Node(d, u"A");
  root.Add(nullptr, a);
  TZqPDFOutlineNode* b = Node(d, u"B");
  root.Add(nullptr, b);
  for (const char16_t* t : {u"a1", u"a2", u"a3"}) root.AddChild(a, Node(d, t));
  // A fourth child goes behind the three.
  TZqPDFOutlineNode* a4 = Node(d, u"a4");
  root.AddChild(a, a4);
  EXPECT_EQ(Shape(root.FFirst), "A[a1 a2 a3 a4] B");
  EXPECT_EQ(root.FLastNode, a4);
  EXPECT_EQ(a->FLast, a4);
  // Add after a node with later siblings appends behind the last sibling.
  TZqPDFOutlineNode* a5 = Node(d, u"a5");
  root.Add(a->FFirst, a5);
  EXPECT_EQ(Shape(root.FFirst), "A[a1 a2 a3 a4 a5] B");
  EXPECT_EQ(a5->ParentNode, a);
  EXPECT_EQ(a5->FPrev, a4);
  TZqPDFOutlineNode* c = Node(d, u"C");
  root.Add(a, c);
  EXPECT_EQ(Shape(root.FFirst), "A[a1 a2 a3 a4 a5] B C");
  EXPECT_EQ(c->ParentNode, nullptr);
  EXPECT_EQ(c->FParent, &root);
  // A child of a node without children becomes its first; without parent
  // the node goes to the top level.
  root.AddChild(b, Node(d, u"b1"));
  root.AddChild(nullptr, Node(d, u"D"));
  EXPECT_EQ(Shape(root.FFirst), "A[a1 a2 a3 a4 a5] B[b1] C D");
  EXPECT_EQ(root.FLastNode->FTitle, u"D");
  EXPECT_EQ(a->SubtreeCount(), 6);
  // The root frees every node (the sanitizer build checks it).
}

TEST(PdfOutline, CountsOpenAndClosed) {
  for (const bool open : {true, false}) {
    pdf_support::TOpenDevice t;
    t.D.FOutlinesOpen = open;
    TZqPDFOutline root(&t.D);
    TZqPDFOutlineNode* a = Node(t.D, u"A");
    root.Add(nullptr, a);
    TZqPDFOutlineNode* k1 = Node(t.D, u"k1");
    root.AddChild(a, k1);
    root.AddChild(a, Node(t.D, u"k2"));
    root.AddChild(k1, Node(t.D, u"g"));
    root.Add(a, Node(t.D, u"B"));
    const std::string s = a->AsString();
    EXPECT_NE(s.find(open ? " /Count 3" : " /Count -3"), std::string::npos) << s;
    // Links: the root as parent at the top level, then next, first, last.
    EXPECT_NE(s.find("/Parent " + root.AsReferenceString() + " /Next "), std::string::npos) << s;
    EXPECT_NE(s.find(" /First " + k1->AsReferenceString()), std::string::npos) << s;
    EXPECT_NE(s.find(" /Last " + k1->FNext->AsReferenceString()), std::string::npos) << s;
    EXPECT_EQ(s.find("/Prev"), std::string::npos) << s;
    // A leaf has no count.
    EXPECT_EQ(k1->FFirst->AsString().find("/Count"), std::string::npos);
    const std::string r = root.AsString();
    EXPECT_EQ(r.substr(0, 9), "/Count 5\n") << r;
    EXPECT_NE(r.find("/First " + a->AsReferenceString() + "\n/Last " +
                     a->FNext->AsReferenceString()),
              std::string::npos)
        << r;
  }
  pdf_support::TOpenDevice t;
  EXPECT_EQ(TZqPDFOutline(&t.D).AsString(), "");
}

TEST(PdfOutline, Captions) {
  pdf_support::TOpenDevice t;
  TZqPDFOutline root(&t.D);
  TZqPDFOutlineNode* n = Node(t.D, u"Tab\there \u00e9");
  root.Add(nullptr, n);
  n->WriteIt();
  const std::string out = t.Take();
  // A text string: FE FF and big-endian characters, the tab as a blank.
  const std::string title =
      std::string("/Title(\xFE\xFF", 9) + std::string("\0T\0a\0b\0 \0h\0e\0r\0e\0 \0\xE9", 20) +
      ")";
  EXPECT_NE(out.find(title), std::string::npos) << out;
  EXPECT_EQ(out.find('\t'), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 12), ">>\r\nendobj\r\n");
  // The UTF-8 bytes of a caption are decoded with the outline character
  // set 65001, taken as they are otherwise.
  const std::u16string bytes = u"Gr\u00c3\u00bc\u00c3\u009f";
  t.D.OutlineCharset = 65001;
  EXPECT_EQ(TZqPDFOutlineNode::CreateStd(&t.D, bytes, u"", 0, 0, 0, 0, 0, 0)->FTitle,
            u"Gr\u00fc\u00df");
  EXPECT_EQ(TZqPDFOutlineNode::CreateStd(&t.D, bytes, u"", 0, 0, 0, 0, 0, 0)->FCharSet, 65001);
  t.D.OutlineCharset = 0;
  EXPECT_EQ(TZqPDFOutlineNode::CreateStd(&t.D, bytes, u"", 0, 0, 0, 0, 0, 0)->FTitle, bytes);
  TZqPDFOutlineNode lost(nullptr, u"x", u"", 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(pdf_support::MessageOf([&] { lost.WriteIt(); }), "Object has no owner");
}

TEST(PdfInfo, DictionaryKeysAndTexts) {
  pdf_support::TOpenDevice t;
  TZqDeviceInfoBlock& info = t.D.FInfo;
  info.IsUTF8 = true;
  info.Author = "J\xC3\xB6rg";
  info.Title = "Plan";
  info.SetProducer("Writer 9");
  info.OtherInfoTexts = {"Company Name=Acme", "PRODUCER=x", "creator=y", "_Lang=de",
                         "a(b/c=1",           "no equals",  " Dept = R&D"};
  TZqPDFInfo obj(&t.D);
  const std::string s = obj.AsString();
  EXPECT_NE(s.find(std::string("/Author(\xFE\xFF\0J\0\xF6\0r\0g)", 17)), std::string::npos) << s;
  EXPECT_NE(s.find("/Creator(Writer 9)\n"), std::string::npos) << s;
  EXPECT_NE(s.find("/Producer(" + std::string(kZqPDFProducer) + ")"), std::string::npos) << s;
  EXPECT_NE(s.find("\n/Company_Name(Acme)"), std::string::npos) << s;
  EXPECT_NE(s.find("\n/a#28b#2Fc(1)"), std::string::npos) << s;
  EXPECT_NE(s.find("\n/Dept( R&D)"), std::string::npos) << s;
  EXPECT_EQ(s.find("PRODUCER"), std::string::npos) << s;
  EXPECT_EQ(s.find("/creator"), std::string::npos) << s;
  EXPECT_EQ(s.find("_Lang"), std::string::npos) << s;
  EXPECT_EQ(info.WrittenCreator, "Writer 9");
  EXPECT_EQ(info.WrittenTitle, "Plan");
  EXPECT_EQ(info.Creator, kZqPDFProducer);

  // Assign copies the texts, not the copyright.
  TZqDeviceInfoBlock other;
  other.CopyrightNotice = "kept";
  other.Assign(&info);
  EXPECT_EQ(other.Author, info.Author);
  EXPECT_TRUE(other.IsUTF8);
  EXPECT_EQ(other.OtherInfoTexts, info.OtherInfoTexts);
  EXPECT_EQ(other.CopyrightNotice, "kept");
  EXPECT_EQ(other.GetStr("\xC3\xA9"), std::string("\xFE\xFF\0\xE9", 4));
  EXPECT_EQ(other.GetWStr("\xC3\xA9"), u"\u00e9");
}

// Seconds since 1970 of an XMP date "YYYY-MM-DDTHH:mm:SS" with "Z" or
// "+HH:mm".
long long EpochOf(const std::string& x) {
  if (x.size() < 20) return -1;
  std::tm tm{};
  tm.tm_year = std::stoi(x.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(x.substr(5, 2)) - 1;
  tm.tm_mday = std::stoi(x.substr(8, 2));
  tm.tm_hour = std::stoi(x.substr(11, 2));
  tm.tm_min = std::stoi(x.substr(14, 2));
  tm.tm_sec = std::stoi(x.substr(17, 2));
  long long t = timegm(&tm);
  if (x[19] == '+' || x[19] == '-') {
    const int off = std::stoi(x.substr(20, 2)) * 3600 + std::stoi(x.substr(23, 2)) * 60;
    t += x[19] == '+' ? -off : off;
  }
  return t;
}

TEST(PdfInfo, Dates) {
  // A date given is written as it is; an empty one is the start time with
  // its offset from UTC.
  pdf_support::TOpenDevice t;
  t.D.FStartDate = EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 0);
  t.D.FInfo.Date = "D:20200102030405+02'00'";
  const std::string s = TZqPDFInfo(&t.D).AsString();
  EXPECT_NE(s.find("/CreationDate(D:20200102030405+02'00')"), std::string::npos) << s;
  EXPECT_TRUE(std::regex_search(s, std::regex(R"(/ModDate\(D:20260304050607(Z|[+-]\d\d'\d\d')\))")))
      << s;
  EXPECT_TRUE(t.D.FInfo.ModDate.empty());
  EXPECT_EQ(t.D.FInfo.WrittenDate, "D:20200102030405+02'00'");

  struct TCase {
    const char* pdf;
    const char* xmp;
  };
  const TCase cases[] = {
      {"D:20200102030405+02'00'", "2020-01-02T03:04:05+02:00"},
      {"D:20200102030405-05'30", "2020-01-02T03:04:05-05:30"},
      {"D:20200102030405Z", "2020-01-02T03:04:05Z"},
      {"20200102030405", "2020-01-02T03:04:05"},
      {"D:2020", "2020-01-01T00:00:00"},
      {"D:20201302", ""},
      {"yesterday", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(ZqPDFDateToXMP(c.pdf), c.xmp) << c.pdf;
  // Local time and UTC name one instant, in winter and in summer, in a
  // zone an hour east of UTC with summer time.
  const char* savedTz = std::getenv("TZ");
  const std::string saved = savedTz != nullptr ? savedTz : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  EXPECT_EQ(ZqPDFLocalDate(EncodeDate(2026, 1, 1) + EncodeTime(12, 0, 0, 0)),
            "D:20260101120000+01'00'");
  EXPECT_EQ(ZqXMPUtcDate(EncodeDate(2026, 7, 1) + EncodeTime(1, 0, 0, 0)), "2026-06-30T23:00:00Z");
  for (const int month : {1, 7}) {
    const TDateTime when = EncodeDate(2026, month, 1) + EncodeTime(12, 0, 0, 0);
    const std::string local = ZqPDFLocalDate(when);
    const std::string utc = ZqXMPUtcDate(when);
    EXPECT_EQ(EpochOf(ZqPDFDateToXMP(local)), EpochOf(utc)) << local << " " << utc;
    EXPECT_EQ(local.substr(0, 16), "D:20260" + std::to_string(month) + "01120000");
  }
  if (savedTz != nullptr)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// A document with a three-level outline on two pages and extra
// information entries.
std::string OutlineDocument(TDocDevice& d) {
  d.FInfo.Title = "Outline";
  d.FInfo.OtherInfoTexts = {"Company Name=Acme", "a(b/c=one", "x<y>=two"};
  EXPECT_TRUE(d.BeginDoc(612, 792, 72, 0));
  TZqPDFOutline& root = *d.FCatalog->FOutline;
  const auto add = [&](TZqPDFOutlineNode* parent, const std::u16string& title, int y) {
    auto* n = new TZqPDFOutlineNode(&d, title, u"", 0, 72, y, 0, 0, 0);
    n->FDestPage = d.LastPage;
    root.AddChild(parent, n);
    return n;
  };
  d.StartPage(612, 792, 72, 72, 0);
  d.FillRect(10, 10, 100, 50, 0x00FF00);
  d.EndPage();
  TZqPDFOutlineNode* ch1 = add(nullptr, u"Chapter 1", 72);
  TZqPDFOutlineNode* s11 = add(ch1, u"Section 1.1", 200);
  add(s11, u"Detail\t1.1.1", 300);
  add(ch1, u"Section 1.2", 400);
  d.StartPage(612, 792, 72, 72, 0);
  d.EndPage();
  add(nullptr, u"Chapter 2 \u00fcber", 72);
  d.EndDoc();
  return d.Bytes();
}

TEST(PdfOutline, DocumentOutlineReadBack) {
  ZQ_NEED_PEER_TOOL("mutool");
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  TDocDevice d;
  const std::string pdf = OutlineDocument(d);
  EXPECT_NE(pdf.find("/Outlines "), std::string::npos);
  const auto dir = pdf_document_support::TempDir("outline");
  const std::string file = (dir / "outline.pdf").string();
  pdf_document_support::WriteFile(file, pdf);
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << out;
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
  ASSERT_EQ(RunTool("mutool show '" + file + "' outline", &out), 0) << out;
  // Titles, nesting and the pages of the destinations.
  const std::regex line(R"(([|+-])(\t*)\"([^\"]*)\"\s+#(?:page=)?(\d+))");
  std::vector<std::string> got;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    got.push_back(std::to_string((*it)[2].length() - 1) + " " + (*it)[3].str() + " p" + (*it)[4].str());
  const std::vector<std::string> expected = {"0 Chapter 1 p1", "1 Section 1.1 p1",
                                             "2 Detail 1.1.1 p1", "1 Section 1.2 p1",
                                             "0 Chapter 2 \xC3\xBC" "ber p2"};
  EXPECT_EQ(got, expected) << out;
  ASSERT_EQ(RunTool("pdfinfo -custom '" + file + "'", &out), 0) << out;
  EXPECT_NE(out.find("Company_Name:"), std::string::npos) << out;
  EXPECT_NE(out.find("a(b/c:"), std::string::npos) << out;
  EXPECT_NE(out.find("x<y>:"), std::string::npos) << out;
  EXPECT_EQ(RunTool("mutool draw -q -o /dev/null '" + file + "'", &out), 0) << out;
}

}  // namespace pdf_outline_info_test
