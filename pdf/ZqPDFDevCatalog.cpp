// The document catalog and the contents of its metadata packet.
#include <algorithm>
#include <cstdio>
#include <string>

#include "pdf/ZqPDFDev.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"

namespace {

// Writes the document catalog and gathers the document's properties into its XMP metadata packet.
// Both draw on the device: its information block supplies the texts and dates, and its options and
// modes decide which entries appear. The catalog first writes the objects it depends on, once
// only, and then its own dictionary with references to them. The packet is built separately, and
// the catalog refers to it only if it holds data. It is best built after the information
// dictionary, whose written dates, creator and producer it repeats.
constexpr const char* kCRLF = "\r\n";

// Widens byte by byte, so it suits ASCII only; a multi-byte UTF-8 character would come out as
// several wrong units. Its callers pass dates and hexadecimal digits.
std::u16string W(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Strips control characters as well as spaces at both ends; a text of nothing else gives an empty
// string. The casts keep bytes above 127 from counting as negative, and so as blanks, where char
// is signed.
std::string Trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<uint8_t>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<uint8_t>(s[b - 1]) <= ' ') --b;
  return std::string(s.substr(a, b - a));
}

constexpr const char* kNsXmp = "http://ns.adobe.com/xap/1.0/";
constexpr const char* kNsDc = "http://purl.org/dc/elements/1.1/";
constexpr const char* kNsPdfx = "http://ns.adobe.com/pdfx/1.3/";
// This address and the PDF/A identification one also stand in kExtensionSchemas; each pair must
// stay the same.
constexpr const char* kNsMM = "http://ns.adobe.com/xap/1.0/mm/";
constexpr const char* kNsRights = "http://ns.adobe.com/xap/1.0/rights/";
constexpr const char* kNsPdf = "http://ns.adobe.com/pdf/1.3/";
constexpr const char* kNsPdfaId = "http://www.aiim.org/pdfa/ns/id/";

// The two schema descriptions every PDF/A extension block carries.
constexpr const char* kExtensionHead =
    "<rdf:Description rdf:about=\"\""
    " xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\""
    " xmlns:pdfaField=\"http://www.aiim.org/pdfa/ns/field#\""
    " xmlns:pdfaType=\"http://www.aiim.org/pdfa/ns/type#\""
    " xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\""
    " xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">\n"
    "<pdfaExtension:schemas>\n<rdf:Bag>\n";
// Ends the bag, the schema list and the description that kExtensionHead opens, so the two only
// make well-formed XML as a pair. What goes between them must be complete list items.
constexpr const char* kExtensionSchemas =
    "<rdf:li rdf:parseType=\"Resource\">\n"
    "<pdfaSchema:namespaceURI>http://ns.adobe.com/xap/1.0/mm/</pdfaSchema:namespaceURI>\n"
    "<pdfaSchema:prefix>xmpMM</pdfaSchema:prefix>\n"
    "<pdfaSchema:schema>XMP Media Management Schema</pdfaSchema:schema>\n"
    "<pdfaSchema:property>\n<rdf:Seq>\n"
    "<rdf:li rdf:parseType=\"Resource\">\n"
    "<pdfaProperty:category>internal</pdfaProperty:category>\n"
    "<pdfaProperty:description>UUID based identifier for specific incarnation of a "
    "document</pdfaProperty:description>\n"
    "<pdfaProperty:name>InstanceID</pdfaProperty:name>\n"
    "<pdfaProperty:valueType>URI</pdfaProperty:valueType>\n"
    "</rdf:li>\n</rdf:Seq>\n</pdfaSchema:property>\n"
    "<pdfaSchema:valueType>\n<rdf:Seq/>\n</pdfaSchema:valueType>\n"
    "</rdf:li>\n"
    "<rdf:li rdf:parseType=\"Resource\">\n"
    "<pdfaSchema:namespaceURI>http://www.aiim.org/pdfa/ns/id/</pdfaSchema:namespaceURI>\n"
    "<pdfaSchema:prefix>pdfaid</pdfaSchema:prefix>\n"
    "<pdfaSchema:schema>PDF/A ID Schema</pdfaSchema:schema>\n"
    "<pdfaSchema:property>\n<rdf:Seq>\n"
    "<rdf:li rdf:parseType=\"Resource\">\n"
    "<pdfaProperty:category>internal</pdfaProperty:category>\n"
    "<pdfaProperty:description>Part of PDF/A standard</pdfaProperty:description>\n"
    "<pdfaProperty:name>part</pdfaProperty:name>\n"
    "<pdfaProperty:valueType>Integer</pdfaProperty:valueType>\n"
    "</rdf:li>\n"
    "<rdf:li rdf:parseType=\"Resource\">\n"
    "<pdfaProperty:category>internal</pdfaProperty:category>\n"
    "<pdfaProperty:description>Amendment of PDF/A standard</pdfaProperty:description>\n"
    "<pdfaProperty:name>amd</pdfaProperty:name>\n"
    "<pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
    "</rdf:li>\n"
    "<rdf:li rdf:parseType=\"Resource\">\n"
    "<pdfaProperty:category>internal</pdfaProperty:category>\n"
    "<pdfaProperty:description>Conformance level of PDF/A standard</pdfaProperty:description>\n"
    "<pdfaProperty:name>conformance</pdfaProperty:name>\n"
    "<pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
    "</rdf:li>\n</rdf:Seq>\n</pdfaSchema:property>\n"
    "<pdfaSchema:valueType>\n<rdf:Seq/>\n</pdfaSchema:valueType>\n"
    "</rdf:li>\n"
    "</rdf:Bag>\n</pdfaExtension:schemas>\n</rdf:Description>\n";

}  // namespace

// ---- The catalog ----

TZqPDFCatalog::TZqPDFCatalog(TZqPDFDevice* AOwner)
    : TZqCustomPDFType(AOwner),
      FPages(std::make_unique<TZqPDFPages>(AOwner)),
      FOutline(std::make_unique<TZqPDFOutline>(AOwner)),
      FPDFNames(std::make_unique<TZqPDFNames>(AOwner)),
      FPDFNamedDest(std::make_unique<TZqPDFNamedDest>(AOwner)),
      FStructTreeRoot(std::make_unique<TZqPDFStructTreeRoot>(AOwner)),
      FXMPInfo(std::make_unique<TZqXMPString>(AOwner)) {}

TZqPDFCatalog::~TZqPDFCatalog() = default;

void TZqPDFCatalog::AddPage(TZqPDFPage* Page) { FPages->AddPage(Page); }

// Gives null for an index outside the page list, so callers must check either the count or the
// result.
TZqPDFPage* TZqPDFCatalog::GetPage(int32_t Index) const {
  if (Index < 0 || Index >= FPages->Count()) return nullptr;
  return FPages->FList[static_cast<size_t>(Index)];
}

// Adds one description per namespace. Single values, language alternatives, bags and sequences are
// told apart by the last argument of each call.
void TZqPDFCatalog::BuildXMPMetadata() {
  TZqPDFDevice& dev = OwnerOf(*this);
  TZqDeviceInfoBlock& info = dev.FInfo;
  TZqXMPString& x = *FXMPInfo;
  // Set before the first text is added, because the information block's texts are byte strings
  // whose encoding the packet has to know.
  x.FIsUTF8 = info.IsUTF8;

  x.StartNameSpace("rdf:Description", "xmp", kNsXmp);
  x.AddString("CreatorTool", info.WrittenCreator, zqxmpStd);
  // The instants the information dictionary wrote; a date text that is no
  // PDF date stays as it is.
  const auto date = [&](const char* name, const std::string& written) {
    // There are three outcomes: an empty text gives the device's start date, a text that does not
    // convert is kept as written, and the others are added in converted form.
    const std::string iso = ZqPDFDateToXMP(written);
    if (written.empty())
      x.Add(name, W(ZqXMPUtcDate(dev.FStartDate)), zqxmpStd);
    else if (iso.empty())
      x.AddString(name, written, zqxmpStd);
    else
      x.Add(name, W(iso), zqxmpStd);
  };
  // Without an information dictionary written first, the block's own.
  date("CreateDate", info.WrittenDate.empty() ? info.Date : info.WrittenDate);
  // Falls back independently of the creation date: with no modification date at all, the start
  // date is used, not the creation date.
  date("ModifyDate", info.WrittenModDate.empty() ? info.ModDate : info.WrittenModDate);
  x.AddDate("MetadataDate", dev.FStartDate);

  // The extension is added as raw markup, so the open description is closed first; otherwise the
  // fragment would end up nested inside it. The text must be well-formed by itself.
  if (!dev.FXMPInfoExtension.empty()) {
    x.CloseLast();
    x.AddPlain(dev.FXMPInfoExtension);
  }

  x.StartNameSpace("rdf:Description", "dc", kNsDc);
  x.Add("format", u"application/pdf", zqxmpStd);
  x.AddString("title", info.Title, zqxmpAlt);
  x.AddString("description", info.Subject, zqxmpAlt);
  // The keywords appear twice: here as a bag, and further down as one plain text in the pdf
  // namespace.
  x.AddString("subject", info.Keywords, zqxmpBag);
  x.AddString("creator", info.Author, zqxmpSeq);
  if (!info.CopyrightNotice.empty()) x.AddString("rights", info.CopyrightNotice, zqxmpAlt);

  if (!info.OtherInfoTexts.empty()) {
    bool found = false;
    const std::string rights = info.OtherInfo("rights", &found);
    if (found) x.AddString("rights", rights, zqxmpAlt);
    for (const std::string& line : info.OtherInfoTexts) {
      // Only the first equals sign divides the line: "Dept=A=B" gives the name Dept and the value
      // "A=B". The name is trimmed, the value is kept as it is. Lines without a sign or without a
      // name are passed over.
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string name = Trimmed(std::string_view(line).substr(0, eq));
      if (name.empty()) continue;
      // Turns inner blanks into underscores, so "Case No" can still serve as the property Case_No.
      for (char& c : name) {
        if (static_cast<uint8_t>(c) <= 32) c = '_';
      }
      // Compared in lower case, so any spelling of these names is kept out of the pdfx properties.
      const std::string low = LowerCase(std::string_view(name));
      if (low == "rights" || low == "creator" || low == "creatortool" || low == "producertool" ||
          low == "producer")
        continue;
      // A name that is no XML name cannot be a property.
      const bool xmlName =
          std::all_of(name.begin(), name.end(),
                      [](char c) {
                        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
                      }) &&
          !(name[0] >= '0' && name[0] <= '9') && name[0] != '-' && name[0] != '.';
      // Letters here are ASCII only: "Name2" passes, while "2Name" and names with accented letters
      // are dropped. The empty name was ruled out above, so reading name[0] is valid.
      if (!xmlName) continue;
      // Called inside the loop, so no pdfx description is started when no line gives a usable
      // property.
      x.StartNameSpace("rdf:Description", "pdfx", kNsPdfx);
      x.AddString(name, line.substr(eq + 1), zqxmpStd);
    }
  }

  x.StartNameSpace("rdf:Description", "xapMM", kNsMM);
  x.Add("VersionID", u"1", zqxmpStd);
  // Sixteen bytes make 32 hexadecimal digits; substr leaves out the character in front of them and
  // whatever follows. The file identifier must be filled in before this runs.
  const std::string id =
      "uuid:" + TZqPDFDevice::HexString(dev.FFileIdBuf.data(), 16).substr(1, 32);
  x.Add("DocumentID", W(id), zqxmpStd);
  x.Add("InstanceID", W(id), zqxmpStd);

  if (!info.CopyrightURL.empty() || !info.CopyrightNotice.empty() || info.CopyrightPublicDomain) {
    x.StartNameSpace("rdf:Description", "xmpRights", kNsRights);
    // Public domain takes precedence: even with a notice or an address present the value is False.
    // Without any of the three, no rights description is written at all.
    x.Add("Marked", info.CopyrightPublicDomain ? u"False" : u"True", zqxmpStd);
    if (!info.CopyrightURL.empty()) x.AddString("WebStatement", info.CopyrightURL, zqxmpStd);
  }

  x.StartNameSpace("rdf:Description", "pdf", kNsPdf);
  x.AddString("Keywords", info.Keywords, zqxmpStd);
  x.AddString("Producer", info.WrittenProducer, zqxmpStd);

  // A schema extension alone is enough to bring in the extension block. The part and conformance
  // are stated only for the three levels tested below: A gives 1 and A, B gives 1 and B, 3B gives
  // 3 and B.
  if (dev.FPDFAMode != zqdfaOff || !dev.FXMPInfoSchemaExtension.empty()) {
    x.CloseLast();
    const TZqPDFAMode m = dev.FPDFAMode;
    if (m == zqdfaLevelA || m == zqdfaLevelB || m == zqdfaLevel3B) {
      x.StartNameSpace("rdf:Description", "pdfaid", kNsPdfaId);
      x.Add("part", m == zqdfaLevel3B ? u"3" : u"1", zqxmpStd);
      x.Add("conformance", m == zqdfaLevelA ? u"A" : u"B", zqxmpStd);
      x.CloseLast();
    }
    x.AddPlain(kExtensionHead);
    // Goes inside the bag that the previous line opened, so it has to consist of list items or be
    // empty.
    x.AddPlain(dev.FXMPInfoSchemaExtension);
    x.AddPlain(kExtensionSchemas);
  }
}

// Pages and metadata are only referred to here, not written. Whether there is an outline is
// settled at the start, and the same answer decides both its writing and its reference.
void TZqPDFCatalog::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  const bool hasOutline = FOutline->LastItem() != nullptr;
  // A second call skips the dependent objects and writes the catalog dictionary alone. The
  // attached files come before the test of FEmbeddedFiles, so that anything they add there is
  // counted.
  if (!FCContentsWritten) {
    if (hasOutline) FOutline->WriteIt();
    WriteAttachedFiles();
    if (FEmbeddedFiles && FEmbeddedFiles->Count() > 0) FEmbeddedFiles->WriteIt();
    if (FPDFNamedDest->Count() > 0) FPDFNamedDest->WriteIt();
    // Must stay the same condition as hasNames below, or the catalog could refer to a names object
    // that was never written. An existing but empty FEmbeddedFiles counts too.
    if (FPDFNamedDest->Count() > 0 || FEmbeddedFiles != nullptr) FPDFNames->WriteIt();
    if (!FStructTreeRoot->FKids.empty()) FStructTreeRoot->WriteIt();
    if (FOutputIntents) FOutputIntents->WriteIt();
    FCContentsWritten = true;
  }
  const bool hasNames = FPDFNamedDest->Count() > 0 || FEmbeddedFiles != nullptr;
  // Comes after the dependent objects and directly before this object's own text, so that the
  // cross-reference entry can match where the catalog starts.
  UpdateXRef();
  std::string s = ObjStart() + kCRLF;
  s += "/Type/Catalog\r\n";
  s += "/Pages " + FPages->AsReferenceString() + kCRLF;
  if (hasOutline) s += "/Outlines " + FOutline->AsReferenceString() + kCRLF;
  const TVESKOptions o = dev.FOptions;
  // The dictionary is opened only if at least one of its entries will follow.
  if (o.Contains(zqHideToolbar) || o.Contains(zqHideMenuBar) || o.Contains(zqHideWindowUI) ||
      o.Contains(zqScalingNone)) {
    s += "/ViewerPreferences<<";
    if (o.Contains(zqHideToolbar)) s += "/HideToolbar true";
    if (o.Contains(zqHideMenuBar)) s += "/HideMenubar true";
    if (o.Contains(zqHideWindowUI)) s += "/HideWindowUI true";
    if (o.Contains(zqScalingNone)) s += "/PrintScaling /None";
    s += ">>\r\n";
  }
  if (hasNames) s += "/Names " + FPDFNames->AsReferenceString() + kCRLF;
  if (!FAttachedFiles.empty()) {
    s += "/AF [";
    for (auto& f : FAttachedFiles) s += f->AsReferenceString() + " ";
    s += "]\r\n";
  }
  // A document with structure elements is marked as tagged and gets its tree; the two level A
  // modes get the mark even without one. The else keeps MarkInfo from appearing twice.
  if (!FStructTreeRoot->FKids.empty()) {
    s += "/MarkInfo <</Marked true>>\r\n";
    s += "/StructTreeRoot " + FStructTreeRoot->AsReferenceString() + kCRLF;
  } else if (dev.FPDFAMode == zqdfaLevelA || dev.FPDFAMode == zqdfaAButInactive) {
    s += "/MarkInfo <</Marked true>>\r\n";
  }
  if (FXMPInfo->FHasData) s += "/Metadata " + FXMPInfo->AsReferenceString() + kCRLF;
  bool hasLang = false;
  const std::string lang = dev.FInfo.OtherInfo("_Lang", &hasLang);
  if (hasLang) {
    const UnicodeString wl = dev.FInfo.GetWStr(lang);
    // The language text is encrypted first and cleaned afterwards, because encrypted bytes may
    // include parentheses or backslashes that would break the literal string.
    s += "/Lang(" +
         TZqGenericPSDevice::CleanString(
             std::string_view(EncryptStr(UnicodeToCodePage(GetACP(), wl)))) +
         ")\r\n";
  }
  if (FOutputIntents) s += "/OutputIntents " + FOutputIntents->AsReferenceString();
  // The text so far has to go out before WriteExtraEntries, so that the extra entries land inside
  // the dictionary, which is still open.
  dev.RawWrite(std::string_view(s));
  WriteExtraEntries();
  static const char* const kModes[] = {"/PageMode/UseNone", "/PageMode/UseOutlines",
                                       "/PageMode/UseThumbs", "/PageMode/FullScreen"};
  // Modes above 3 are treated as the last entry, so the index cannot run past the table.
  s = std::string(kModes[std::min<int>(dev.FPageMode, 3)]) + kCRLF;
  // The action needs a first page as its target; the count test also ensures that GetPage(0) does
  // not return null.
  if (FPages->Count() > 0 && dev.FZoomMode != zqDefaultZoom) {
    static const char* const kFits[] = {"", "/Fit", "/FitV", "/FitH"};
    s += "/OpenAction <</Type/Action/S/GoTo/D[" + GetPage(0)->AsReferenceString() +
         kFits[std::min<int>(dev.FZoomMode, 3)] + "]>>\r\n";
  }
  s += ">>\r\nendobj\r\n";
  dev.RawWrite(std::string_view(s));
}
