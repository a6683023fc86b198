// The catalog and its metadata, colour spaces and patterns, named
// destinations, destinations and links, written by whole documents.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/pdf/pdf_device_support.h"
#include "tests/pdf/pdf_document_support.h"

using pdf_document_support::ObjectText;
using pdf_document_support::RefAfter;
using pdf_document_support::TDocDevice;

namespace pdf_catalog_test {

// Follows the last "/Root " in the file to the catalog object. The search runs from the end so
// that the trailer's key wins over any earlier match in the body. If the key is missing, rfind
// returns npos and substr throws, which fails the calling test.
std::string CatalogOf(const std::string& pdf) {
  const size_t root = pdf.rfind("/Root ");
  return ObjectText(pdf, RefAfter(pdf.substr(root), "/Root "));
}

// A document of one empty page after set has configured the device.
std::string Document(const std::function<void(TDocDevice&)>& set, int pages = 1) {
  // The configuration runs before BeginDoc, so options, modes and information texts are in place
  // when the document starts. With pages at 0 the loop is skipped and the result is a document
  // without a page.
  TDocDevice d;
  set(d);
  // At 72 dpi one device unit equals one point, so 612 by 792 units is also the page size in
  // points.
  EXPECT_TRUE(d.BeginDoc(612, 792, 72, 0));
  for (int i = 0; i < pages; ++i) {
    d.StartPage(612, 792, 72, 72, 0);
    d.EndPage();
  }
  d.EndDoc();
  return d.Bytes();
}

// An unconfigured device fixes the baseline: four entries must be there, and the optional ones
// must be missing as whole keys, not merely empty. The last step turns the information off and
// expects the metadata entry to go with it.
TEST(PdfCatalog, PlainCatalog) {
  const std::string cat = CatalogOf(Document([](TDocDevice&) {}));
  EXPECT_NE(cat.find("/Type/Catalog\r\n"), std::string::npos) << cat;
  EXPECT_NE(cat.find("/Pages "), std::string::npos) << cat;
  EXPECT_NE(cat.find("/PageMode/UseNone\r\n"), std::string::npos) << cat;
  EXPECT_NE(cat.find("/Metadata "), std::string::npos) << cat;
  for (const char* absent : {"/Outlines", "/Names", "/MarkInfo", "/ViewerPreferences",
                             "/OpenAction", "/OutputIntents", "/Lang"})
    EXPECT_EQ(cat.find(absent), std::string::npos) << absent << "\n" << cat;
  // Without information, no metadata either.
  const std::string bare = CatalogOf(Document([](TDocDevice& d) { d.FInfo.DontSaveInfo = true; }));
  EXPECT_EQ(bare.find("/Metadata"), std::string::npos) << bare;
}

TEST(PdfCatalog, ViewerSettings) {
  struct TCase {
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*set)(TDocDevice&);
    const char* expected;
  };
  // The closing bracket in the zoom rows matters: "/Fit]" cannot match "/FitV]" or "/FitH]", so
  // the three modes stay distinguishable.
  const TCase cases[] = {
      {[](TDocDevice& d) { d.FOptions = TVESKOptions{zqHideToolbar, zqScalingNone}; },
       "/ViewerPreferences<</HideToolbar true/PrintScaling /None>>\r\n"},
      {[](TDocDevice& d) { d.FOptions = TVESKOptions{zqHideMenuBar, zqHideWindowUI}; },
       "/ViewerPreferences<</HideMenubar true/HideWindowUI true>>\r\n"},
      {[](TDocDevice& d) { d.FPageMode = zqUseOutlines; }, "/PageMode/UseOutlines\r\n"},
      {[](TDocDevice& d) { d.FPageMode = zqUseThumbs; }, "/PageMode/UseThumbs\r\n"},
      {[](TDocDevice& d) { d.FPageMode = zqFullScreen; }, "/PageMode/FullScreen\r\n"},
      {[](TDocDevice& d) { d.FZoomMode = zqFitPage; }, "/Fit]>>\r\n"},
      {[](TDocDevice& d) { d.FZoomMode = zqFitVertical; }, "/FitV]>>\r\n"},
      {[](TDocDevice& d) { d.FZoomMode = zqFitHorizontal; }, "/FitH]>>\r\n"},
      {[](TDocDevice& d) { d.FInfo.OtherInfoTexts = {"_Lang=de-CH"}; }, "/Lang(de-CH)\r\n"},
      {[](TDocDevice& d) { d.FPDFAMode = zqdfaLevelA; }, "/MarkInfo <</Marked true>>\r\n"},
      {[](TDocDevice& d) { d.FPDFAMode = zqdfaAButInactive; }, "/MarkInfo <</Marked true>>\r\n"},
  };
  for (const TCase& c : cases) {
    const std::string pdf = Document([&](TDocDevice& d) { c.set(d); });
    const std::string cat = CatalogOf(pdf);
    EXPECT_NE(cat.find(c.expected), std::string::npos) << c.expected << "\n" << cat;
    // Rows starting with "/Fit" get a second, stricter check. The first page's object number is
    // read from the /Kids of the page tree and joined with the expected tail, so with a first page
    // numbered 5 the catalog must hold "/OpenAction <</Type/Action/S/GoTo/D[5 0 R/Fit]>>".
    if (std::string(c.expected).find("/Fit") == 0) {
      const uint32_t first = RefAfter(ObjectText(pdf, RefAfter(cat, "/Pages ")), "/Kids ");
      EXPECT_NE(cat.find("/OpenAction <</Type/Action/S/GoTo/D[" + std::to_string(first) +
                         " 0 R" + c.expected),
                std::string::npos)
          << cat;
    }
  }
  // No pages, no opening action; level B has no marked-content entry.
  EXPECT_EQ(CatalogOf(Document([](TDocDevice& d) { d.FZoomMode = zqFitPage; }, 0))
                .find("/OpenAction"),
            std::string::npos);
  EXPECT_EQ(CatalogOf(Document([](TDocDevice& d) { d.FPDFAMode = zqdfaLevelB; })).find("/MarkInfo"),
            std::string::npos);
}

// ---- Metadata ----

std::string MetadataOf(const std::function<void(TDocDevice&)>& set) {
  // Runs a real document but reads the packet while it is still open, through the catalog the
  // device holds. The tests using it therefore also show that the metadata is complete once
  // BeginDoc has returned, with no page started.
  TDocDevice d;
  set(d);
  EXPECT_TRUE(d.BeginDoc(612, 792, 72, 0));
  const std::string packet = d.FCatalog->FXMPInfo->Packet();
  d.EndDoc();
  return packet;
}

// The metadata of a catalog built from the information block as it stands
// (a document fixes the dates and the written texts first).
std::string CatalogMetadata(const std::function<void(TDocDevice&)>& set) {
  // No BeginDoc runs here, so the Written fields stay as the test sets them. The device is
  // declared before the catalog that points to it, and so is destroyed after it.
  TDocDevice d;
  set(d);
  TZqPDFCatalog cat(&d);
  cat.BuildXMPMetadata();
  return cat.FXMPInfo->Packet();
}

TEST(PdfCatalog, MetadataFromTheInformationBlock) {
  const std::string x = CatalogMetadata([](TDocDevice& d) {
    // The digits after "D:" are year, month, day, hour, minute and second, which the packet must
    // show as 2017-01-02T03:04:05.
    d.FInfo.Date = "D:20170102030405";
    d.FInfo.WrittenCreator = "The editor";
    d.FInfo.WrittenProducer = kZqPDFProducer;
    d.FInfo.Title = "A <title> & more";
    d.FInfo.Keywords = "one,two";
    d.FInfo.Author = "Ann";
    d.FInfo.Producer = "The editor";
    // Five kinds of extra text in one list: a plain name, a name the writer fills itself, a name
    // with a space, one that belongs to the dc namespace and one that starts with a digit.
    d.FInfo.OtherInfoTexts = {"Company=X", "Producer=Y", "Company Name=Z Ltd", "rights=Mine",
                              "9lives=no"};
  });
  // Comparing with 0 demands that the packet starts with this header. The three escaped bytes are
  // the UTF-8 byte order mark.
  EXPECT_EQ(x.find("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"), 0u) << x;
  // A date without zone stays without one.
  EXPECT_NE(x.find("<xmp:CreateDate>2017-01-02T03:04:05</xmp:CreateDate>"), std::string::npos);
  EXPECT_NE(x.find("<xmp:CreatorTool>The editor</xmp:CreatorTool>"), std::string::npos) << x;
  // Markup characters in the title must arrive escaped, otherwise "<title>" would be read as an
  // element and break the XML.
  EXPECT_NE(x.find("<dc:title>\n <rdf:Alt>\n  <rdf:li xml:lang=\"x-default\">A &lt;title&gt; &amp; "
                   "more</rdf:li>\n </rdf:Alt></dc:title>"),
            std::string::npos)
      << x;
  // The single keyword string "one,two" is split at the comma into two list items.
  EXPECT_NE(x.find("<dc:subject>\n <rdf:Bag>\n  <rdf:li>one</rdf:li>\n  <rdf:li>two</rdf:li>\n"
                   " </rdf:Bag>"),
            std::string::npos);
  EXPECT_NE(x.find("<dc:creator>\n<rdf:Seq>\n  <rdf:li>Ann</rdf:li>\n </rdf:Seq></dc:creator>"),
            std::string::npos);
  EXPECT_NE(x.find("<dc:rights>\n <rdf:Alt>\n  <rdf:li xml:lang=\"x-default\">Mine</rdf:li>"),
            std::string::npos);
  EXPECT_NE(x.find("<pdfx:Company>X</pdfx:Company>"), std::string::npos) << x;
  // An XML element name cannot contain a space, so the space in the key becomes an underscore.
  EXPECT_NE(x.find("<pdfx:Company_Name>Z Ltd</pdfx:Company_Name>"), std::string::npos) << x;
  // The user's "Producer=Y" is dropped, leaving the writer's own producer text as the only one.
  EXPECT_EQ(x.find("pdfx:Producer"), std::string::npos) << x;
  // An XML name may not begin with a digit, so this entry is left out entirely.
  EXPECT_EQ(x.find("9lives"), std::string::npos) << x;
  EXPECT_NE(x.find("<pdf:Producer>Zq PDF writer"), std::string::npos) << x;
  EXPECT_NE(x.find("<xapMM:DocumentID>uuid:"), std::string::npos);
  EXPECT_EQ(x.find("pdfaid"), std::string::npos);

  // Other dates are kept as they are; in a document the dates are the ones
  // the information dictionary wrote and the creator tool the
  // application's text.
  EXPECT_NE(CatalogMetadata([](TDocDevice& d) { d.FInfo.Date = "yesterday"; })
                .find("<xmp:CreateDate>yesterday</xmp:CreateDate>"),
            std::string::npos);
  const std::string doc = MetadataOf([](TDocDevice& d) {
    d.FInfo.Date = "D:20170102030405";
    d.FInfo.Producer = "The editor";
  });
  EXPECT_NE(doc.find("<xmp:CreateDate>2017-01-02T03:04:05</xmp:CreateDate>"), std::string::npos)
      << doc;
  EXPECT_NE(doc.find("<xmp:CreatorTool>The editor</xmp:CreatorTool>"), std::string::npos) << doc;
}

TEST(PdfCatalog, MetadataOfPdfALevels) {
  struct TCase {
    TZqPDFAMode mode;
    const char* part;
    const char* conformance;
  };
  // Part and conformance come from the mode alone: level A gives 1 and A, level B gives 1 and B,
  // level 3B gives 3 and B.
  for (const TCase& c : {TCase{zqdfaLevelA, "1", "A"}, TCase{zqdfaLevelB, "1", "B"},
                         TCase{zqdfaLevel3B, "3", "B"}}) {
    const std::string x = MetadataOf([&](TDocDevice& d) { d.FPDFAMode = c.mode; });
    EXPECT_NE(x.find(std::string("<pdfaid:part>") + c.part + "</pdfaid:part>"), std::string::npos)
        << x;
    EXPECT_NE(x.find(std::string("<pdfaid:conformance>") + c.conformance),
              std::string::npos);
    // The packet must also describe the pdfaid prefix itself, at all three levels.
    EXPECT_NE(x.find("<pdfaSchema:prefix>pdfaid</pdfaSchema:prefix>"), std::string::npos);
  }
}

TEST(PdfCatalog, MetadataMisuse) {
  TDocDevice d;
  TZqXMPString x(&d);
  // The namespace is opened first because its prefix is what Add puts before the names: "format"
  // comes out as dc:format.
  x.StartNameSpace("rdf:Description", "dc", "http://purl.org/dc/elements/1.1/");
  // U+00E9 is 233 in decimal, hence the numeric reference &#233; in the packet. Empty text, added
  // next, gives a self-closing element.
  x.Add("format", u"\u00e9", zqxmpStd);
  EXPECT_NE(x.Packet().find("<dc:format>&#233;</dc:format>"), std::string::npos);
  x.Add("empty", u"", zqxmpStd);
  EXPECT_NE(x.Packet().find("<dc:empty/>"), std::string::npos);
  // WriteEnd needs somewhere to write, and no BeginDoc has run, so the output stream, the open
  // flag and the first cross-reference entry are set by hand. That entry is the usual head of the
  // free list.
  d.FOutStream = new TMemoryStream;
  d.FStreamIsOpen = true;
  d.FXRef[0].push_back("0000000000 65535 f");
  x.WriteEnd();
  // Once written, the packet is closed: both adding a value and opening a namespace must raise an
  // error.
  EXPECT_EQ(pdf_support::MessageOf([&] { x.Add("late", u"x", zqxmpStd); }), "XMP is closed");
  EXPECT_EQ(pdf_support::MessageOf([&] { x.StartNameSpace("rdf:Description", "a", "u"); }),
            "XMP is closed");
}

TEST(PdfCatalog, InformationDictionary) {
  const std::string pdf = Document([](TDocDevice& d) {
    // The flag says that the texts are UTF-8, so the bytes C3 BC in the author count as the single
    // character U+00FC.
    d.FInfo.IsUTF8 = true;
    d.FInfo.Author = "J\xC3\xBCrg";
    d.FInfo.OtherInfoTexts = {"Company Name=X", "producer=Y", "_Lang=en"};
  });
  const size_t info = pdf.rfind("/Info ");
  const std::string dict = ObjectText(pdf, RefAfter(pdf.substr(info), "/Info "));
  // A text beyond ASCII is written as UTF-16, high byte first, after the mark FE FF. The explicit
  // length 8 covers four characters of two bytes; without it the string would end at its first
  // zero byte and be empty.
  const std::string author = "/Author(\xFE\xFF" + std::string("\0J\0\xFC\0r\0g", 8) + ")";
  EXPECT_NE(dict.find(author), std::string::npos) << dict;
  EXPECT_NE(dict.find("/Company_Name(X)"), std::string::npos) << dict;
  // "producer" in small letters is still recognised as the writer's own key, so its value must not
  // appear.
  EXPECT_EQ(dict.find("(Y)"), std::string::npos) << dict;
  // The underscore entry sets the catalog's /Lang, as ViewerSettings checks, and must not leak
  // into this dictionary.
  EXPECT_EQ(dict.find("_Lang"), std::string::npos) << dict;
  EXPECT_NE(dict.find("/Producer(Zq PDF writer"), std::string::npos) << dict;
  EXPECT_NE(dict.find("/CreationDate(D:"), std::string::npos) << dict;
}

// ---- Colour spaces, output intents and patterns ----

TEST(PdfCatalog, OutputIntentsOfPdfA) {
  const std::string pdf = Document([](TDocDevice& d) { d.FPDFAMode = zqdfaLevelB; });
  const std::string cat = CatalogOf(pdf);
  // The test follows the references from the catalog to the intents and on to the profile stream,
  // so a wrong object number anywhere in the chain fails it.
  const std::string intents = ObjectText(pdf, RefAfter(cat, "/OutputIntents "));
  EXPECT_NE(intents.find("[<</Info(sRGB IEC61966-2.1)/S/GTS_PDFA1/OutputConditionIdentifier("
                         "Custom)/OutputCondition()/DestOutputProfile "),
            std::string::npos)
      << intents;
  const std::string profile = ObjectText(pdf, RefAfter(intents, "/DestOutputProfile "));
  EXPECT_NE(profile.find("/Alternate/DeviceRGB/N 3"), std::string::npos) << profile.substr(0, 200);
  EXPECT_NE(pdf.find("/ColorSpace <</C1 [/ICCBased "), std::string::npos);

  // A device without a PDF/A mode has no intents, and the list is then an empty array rather than
  // empty text.
  TDocDevice d;
  EXPECT_EQ(TZqPDFOutputIntents(&d).AsString(), "[]");
}

TEST(PdfCatalog, Patterns) {
  pdf_support::TOpenDevice t;
  TZqPDFDevice& d = t.D;
  // The resource object is created by hand because CreateImg looks up images in its FXObject list,
  // filled further down.
  d.Resource = std::make_unique<TZqPDFResource>(&d);
  TZqPDFPatternStream zero(&d, 0, 0);
  // 0.001 / 15: three decimals would make the matrix singular.
  EXPECT_EQ(zero.FMatrix, "[0.0000667 0.0 0.0 0.0000667 0.0 0.0]");
  EXPECT_EQ(zero.Data(), "1 w 0 50 m 100 50 l S ");
  // The second argument sets the scale, 15 / 15 = 1, and the third picks the drawing: 0 gave one
  // horizontal line, 5 gives the two diagonals.
  TZqPDFPatternStream cross(&d, 15, 5);
  EXPECT_EQ(cross.FMatrix, "[1 0.0 0.0 1 0.0 0.0]");
  EXPECT_EQ(cross.Data(), "1 w 0 0 m 100 100 l 1 w 100 0 m 0 100 l S ");
  cross.WriteEnd();
  EXPECT_NE(t.Take().find("/Type/Pattern/PatternType 1/TilingType 1/PaintType 2/BBox [0 0 100 "
                          "100]/XStep 100/YStep 100/Matrix [1 0.0 0.0 1 0.0 0.0]/Resources << >>"),
            std::string::npos);

  // The image list is still empty, so number 3 does not exist. The pattern is created all the
  // same, with an empty box, and its resource entry becomes null so that the dictionary stays well
  // formed.
  const auto outside = TZqPDFPatternStream::CreateImg(&d, 3);
  EXPECT_EQ(outside->FParams, "/BBox [0 0 0 0]/XStep 1/YStep 1/PaintType 2");
  EXPECT_EQ(outside->FMatrix, "[1 0 0 1 0 0.0]");
  EXPECT_EQ(outside->Data(), "1 0 0 1 0 0 cm /qvx3 Do");
  outside->WriteEnd();
  EXPECT_NE(t.Take().find("/Resources << /XObject << /qvx3 /null>> >>"), std::string::npos);

  auto image = std::make_unique<TZqPDFStream>(&d, kZqStreamContents);
  image->BoxW = 20;
  image->BoxH = 30;
  // The raw pointer is kept because ownership moves into FXObject on the next line, while the
  // reference is still needed for the last check.
  TZqPDFStream* img = image.get();
  d.Resource->FXObject.emplace_back("", std::move(image));
  // Image numbers count from 1, so 1 finds the only entry. The box takes the image's 20 by 30, and
  // the paint type changes from 2 to 1.
  const auto inside = TZqPDFPatternStream::CreateImg(&d, 1);
  EXPECT_EQ(inside->FParams, "/BBox [0 0 20 30]/XStep 1/YStep 1/PaintType 1");
  EXPECT_EQ(inside->FMatrix, "[5 0 0 5 0 0]");
  inside->WriteEnd();
  EXPECT_NE(t.Take().find("/qvx1 " + img->AsReferenceString() + ">> >>"), std::string::npos);
}

TEST(PdfCatalog, MakeNamePDFConform) {
  TDocDevice d;
  EXPECT_EQ(d.MakeNamePDFConform(u""), "");
  EXPECT_EQ(d.MakeNamePDFConform(u"Arial"), "Arial");
  EXPECT_EQ(d.MakeNamePDFConform(u"Times New Roman"), "Times#20New#20Roman");
  // Characters a PDF name cannot hold directly become # and two hex digits. The number sign is
  // itself escaped as #23, so "#1" turns into "#231": the escape followed by a literal 1.
  EXPECT_EQ(d.MakeNamePDFConform(u"Caf\u00e9#1"), "Caf#E9#231");
}

// ---- Destinations ----

TEST(PdfCatalog, DestinationsInEveryMode) {
  struct TCase {
    int32_t mode;
    const char* text;
  };
  // Device coordinates run down from the top and PDF coordinates up from the bottom, so y 200 on a
  // 792 point page becomes 592. For /FitR the lower edge is 792 - (200 + 30) = 562 and the right
  // edge 100 + 50 = 150. Mode 9 lies beyond the named modes and gives /FitB.
  const TCase cases[] = {{0, "/XYZ 100 592 0"},     {1, "/Fit "},
                         {2, "/FitV 100"},          {3, "/FitH 592"},
                         {4, "/FitR 100 562 150 592"}, {5, "/FitB "},
                         {6, "/FitBV 100"},         {7, "/FitBH 592"},
                         {9, "/FitB "}};
  // The same point is addressed at both resolutions. At 1440 dpi k is 20, so y is passed as 4000
  // units and must still give 592.
  for (int32_t res : {72, 1440}) {
    TDocDevice d;
    ASSERT_TRUE(d.BeginDoc(612, 792, res, 0));
    d.StartPage(612 * res / 72, 792 * res / 72, res, res, 0);
    TZqPDFPage* page = d.CurrentPage;
    const std::string ref = page->AsReferenceString();
    for (const TCase& c : cases) {
      std::string text;
      const int32_t k = res / 72;
      d.BuildDestination(page, c.mode, 100 * k, 200 * k, 50 * k, 30 * k, 0, "", false, text);
      EXPECT_EQ(text, "/Dest [ " + ref + " " + c.text + "]") << res << " dpi, mode " << c.mode;
    }
    std::string bare;
    // With the flag set, only the target itself is returned, without the "/Dest [ ]" around it.
    // The top left corner maps to the full page height, 792.
    d.BuildDestination(page, 0, 0, 0, 0, 0, 0, "", true, bare);
    EXPECT_EQ(bare, ref + " /XYZ 0 792 0");
    d.EndPage();
    d.EndDoc();
  }
}

TEST(PdfCatalog, BookmarksAndNamedDestinations) {
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(612, 792, 72, 0));
  d.StartPage(612, 792, 72, 72, 0);
  TZqPDFPage* first = d.CurrentPage;
  // The last argument asks for a named destination. The three names are added out of order so that
  // the sorting of the written list can be checked below.
  d.AddDestName("Chapter 1", 10, 20, true);
  d.AddDestName("b", 0, 0, true);
  d.AddDestName("a", 0, 0, true);
  d.EndPage();
  d.StartPage(612, 792, 72, 72, 0);
  d.AddDestName("chapter 1", 30, 40, true);  // same name: not added again
  d.AddDestName("only", 5, 6, false);
  d.EndPage();
  // Three remain: the repeated chapter name differs only in case and is refused, and "only" was
  // not asked to be a named destination. Get returns names in the order they were added, already
  // escaped, and an empty string past the end.
  ASSERT_EQ(d.FCatalog->FPDFNamedDest->Count(), 3);
  EXPECT_EQ(d.FCatalog->FPDFNamedDest->Get(0), "Chapter#201");
  EXPECT_EQ(d.FCatalog->FPDFNamedDest->Get(3), "");
  // Two bookmarks of one name: the first wins.
  std::string text;
  // A bookmark found by name replaces the other arguments: the page may be null and mode 3 is
  // ignored. The result points to the first page at 10, 792 - 20 = 772, not to the later entry at
  // 30, 40.
  d.BuildDestination(nullptr, 3, 0, 0, 0, 0, 0, "CHAPTER 1", false, text);
  EXPECT_EQ(text, "/Dest [ " + first->AsReferenceString() + " /XYZ 10 772 0]");
  // An unknown name: error 1 and no text.
  d.BuildDestination(nullptr, 0, 0, 0, 0, 0, 0, "nowhere", false, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(d.Count(1), 1);
  EXPECT_EQ(d.Texts.back(), "Bookmark \"nowhere\" not found");
  d.EndDoc();
  const std::string pdf = d.Bytes();
  // The names can be followed only after EndDoc, when the whole file has been written: catalog to
  // /Names, and from there to /Dests.
  const std::string names = ObjectText(pdf, RefAfter(CatalogOf(pdf), "/Names "));
  const std::string dests = ObjectText(pdf, RefAfter(names, "/Dests "));
  const size_t a = dests.find("(a) ["), b = dests.find("(b) ["), c = dests.find("(Chapter#201) [");
  EXPECT_NE(a, std::string::npos) << dests;
  EXPECT_LT(a, b) << dests;
  EXPECT_LT(c, a) << dests;  // capitals sort before small letters
  EXPECT_EQ(dests.find("only"), std::string::npos) << dests;
  EXPECT_NE(dests.find("/XYZ 10 772 0]"), std::string::npos) << dests;

  // With bookmark names preserved every name is a named destination.
  TDocDevice p;
  // The mode overrides the false passed below, so the count is 1 where the same call added nothing
  // before.
  p.FDeviceModes.Include(zqPreserveBookmarkNames);
  ASSERT_TRUE(p.BeginDoc(612, 792, 72, 0));
  p.StartPage(612, 792, 72, 72, 0);
  p.AddDestName("only", 5, 6, false);
  p.EndPage();
  EXPECT_EQ(p.FCatalog->FPDFNamedDest->Count(), 1);
  p.EndDoc();
}

TEST(PdfCatalog, LinkRectanglesAndInternalLinks) {
  TDocDevice d;
  ASSERT_TRUE(d.BeginDoc(595, 842, 72, 0));
  // A link needs a page to sit on, so a call before StartPage raises an error.
  EXPECT_EQ(pdf_support::MessageOf([&] { d.PSCreateHyperLink(0, 0, 1, 1, u"x", u""); }),
            "No page active!");
  d.StartPage(595, 842, 72, 72, 0);
  TZqRect r;
  SetRectLTRB(10, 100, 50, 120, r);
  // The vertical edges swap roles in the flip: the bottom edge 120 gives 842 - 120 = 722 and the
  // top edge 100 gives 742, so the lower value comes first.
  EXPECT_EQ(d.CurrentPage->RectText(r), "10 722 50 742");
  d.AddDestName("named", 0, 0, true);
  d.AddDestName("mark", 0, 0, false);
  // Three links for the three ways a target can resolve: a named destination, a bookmark without a
  // name entry, and an unknown name. The first covers the same area as the rectangle above, given
  // as position and size.
  d.PSCreateHyperLink(10, 100, 40, 20, u"named", u"");
  d.PSCreateHyperLink(10, 200, 40, 20, u"mark", u"");
  d.PSCreateHyperLink(10, 300, 40, 20, u"nowhere", u"");
  d.EndPage();
  ASSERT_EQ(d.FAllAnnots.size(), 3u);
  EXPECT_NE(d.FAllAnnots[0]->AsString().find("/Rect [10 722 50 742]"), std::string::npos);
  // A named destination is referred to by its name, while a plain bookmark has the page and
  // position written into the link itself.
  EXPECT_NE(d.FAllAnnots[0]->AsString().find("/Dest (named)"), std::string::npos);
  EXPECT_NE(d.FAllAnnots[1]->AsString().find("/Dest [ "), std::string::npos);
  // The link to an unknown name remains in the list but carries no /Dest entry.
  const std::string unknown = d.FAllAnnots[2]->AsString();
  EXPECT_EQ(unknown.find("/Dest"), std::string::npos) << unknown;
  // Building the text is what looks up the target, so it is built a second time here, and EndDoc
  // follows below; neither may report the missing bookmark again.
  d.FAllAnnots[2]->AsString();
  EXPECT_EQ(d.Count(1), 1);  // once per link
  d.EndDoc();
  EXPECT_EQ(d.Count(1), 1);
}

}  // namespace pdf_catalog_test
