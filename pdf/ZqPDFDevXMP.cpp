// The metadata packet: its header, one description per namespace, the
// properties with their lists and escaping, and the closing of the packet.
#include <string>

#include "pdf/ZqPDFDev.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/utf.h"

namespace {

// Widens byte by byte, so the text has to be ASCII; a byte above 127 would turn into a wrong
// character instead of being decoded.
std::u16string W(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A value as XML character data: the three markup characters as entities,
// ASCII as it is, every other character as its number. A surrogate pair is
// one number; characters XML 1.0 does not allow (controls other than tab,
// line feed and carriage return, unpaired surrogates, FFFE and FFFF) are
// left out.
std::u16string Escaped(std::u16string_view v) {
  std::u16string out;
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    const char16_t c = v[i];
    if (c == u'<') {
      out += u"&lt;";
    } else if (c == u'>') {
      out += u"&gt;";
    } else if (c == u'&') {
      out += u"&amp;";
    } else if (c < 32) {
      if (c == u'\t' || c == u'\n' || c == u'\r') out += c;
    } else if (c < 128) {
      out += c;
    } else if (IsHigh(c) && i + 1 < v.size() && IsLow(v[i + 1])) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as &#128512;.
      // The extra step of i passes over the low half.
      const uint32_t cp = 0x10000 + ((uint32_t{c} - 0xD800) << 10) + (uint32_t{v[i + 1]} - 0xDC00);
      out += W("&#" + std::to_string(cp) + ";");
      ++i;
    } else if (IsHigh(c) || IsLow(c) || c == 0xFFFE || c == 0xFFFF) {
      // not a character of XML
    } else {
      out += W("&#" + std::to_string(static_cast<unsigned>(c)) + ";");
    }
  }
  return out;
}

}  // namespace

// The packet is collected as UTF-16 text in this class's own FContents; the byte buffer of the
// base class is filled only in WriteEnd. The FEFF in the begin attribute becomes the bytes EF BB
// BF there, which mark the packet as UTF-8.
TZqXMPString::TZqXMPString(TZqPDFDevice* AOwner) : TZqPDFStream(AOwner, kZqStreamContents) {
  FContents = u"<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
              u"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"3.1-701\">\n"
              u"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
}

void TZqXMPString::CheckOpen() const {
  if (FClosed) throw EZqPDFError("XMP is closed");
}

// Writes one property into the description opened last, with that description's prefix. An empty
// value still leaves an element: an empty tag in zqxmpStd mode, a list with one empty item in the
// other modes.
void TZqXMPString::Add(const std::string& Name, std::u16string_view Value, TZqXMPMode Mode) {
  CheckOpen();
  const std::u16string tag = W(FLastNameSpace.empty() ? Name : FLastNameSpace + ":" + Name);
  std::u16string& o = FContents;
  FHasData = true;
  if (Value.empty() && Mode == zqxmpStd) {
    o += u" <" + tag + u"/>\n";
    return;
  }
  o += u" <" + tag + u">";
  switch (Mode) {
    case zqxmpBag: {
      o += u"\n <rdf:Bag>\n";
      if (Value.empty()) {
        o += u"  <rdf:li/>\n";
      } else {
        // Splits at every comma and keeps blanks around the parts. "a,b" gives two items, and "a,"
        // gives a second, empty one. A comma cannot be part of an item.
        size_t start = 0;
        for (;;) {
          const size_t comma = Value.find(u',', start);
          const std::u16string_view part = Value.substr(
              start, comma == std::u16string_view::npos ? std::u16string_view::npos
                                                        : comma - start);
          o += u"  <rdf:li>" + Escaped(part) + u"</rdf:li>\n";
          if (comma == std::u16string_view::npos) break;
          start = comma + 1;
        }
      }
      o += u" </rdf:Bag>\n";
      break;
    }
    case zqxmpSeq:
    case zqxmpAlt: {
      const std::u16string list = Mode == zqxmpSeq ? u"Seq" : u"Alt";
      // Unlike a bag, these lists take the whole value as a single item, commas included.
      if (!Value.empty()) {
        if (Mode == zqxmpSeq)
          o += u"\n<rdf:Seq>\n  <rdf:li>";
        else
          o += u"\n <rdf:Alt>\n  <rdf:li xml:lang=\"x-default\">";
        o += Escaped(Value) + u"</rdf:li>\n </rdf:" + list + u">";
      } else {
        o += u"<rdf:" + list + u">\n  <rdf:li xml:lang=\"x-default\"/>\n</rdf:" + list + u">";
      }
      break;
    }
    case zqxmpStd:
      o += Escaped(Value);
      break;
  }
  o += u"</" + tag + u">\n";
}

void TZqXMPString::AddDate(const std::string& Name, TDateTime Date) {
  Add(Name, W(ZqXMPUtcDate(Date)), zqxmpStd);
}

// The text goes in as markup without escaping, so the caller must supply well-formed XML.
void TZqXMPString::AddPlain(std::string_view Text) {
  CheckOpen();
  FContents += CodePageToUnicode(FIsUTF8 ? 65001 : GetACP(), Text);
}

// Only decodes the text; escaping is left to Add, so the caller must not escape it beforehand.
void TZqXMPString::AddString(const std::string& Name, const std::string& Text, TZqXMPMode Mode) {
  Add(Name, FIsUTF8 ? Utf8Decode(Text) : CodePageToUnicode(GetACP(), Text), Mode);
}

void TZqXMPString::AddAnsi(const std::string& Name, const std::string& Text, TZqXMPMode Mode) {
  Add(Name, FIsUTF8 ? Utf8Decode(Text) : CodePageToUnicode(GetACP(), Text), Mode);
}

// Forgets the element name but keeps FLastNameSpace. A second call in a row writes nothing.
void TZqXMPString::CloseLast() {
  if (FLastPropName.empty()) return;
  FContents += W("</" + FLastPropName + ">\n");
  FLastPropName.clear();
}

void TZqXMPString::StartNameSpace(const std::string& ElementName, const std::string& Prefix,
                                  const std::string& URI) {
  CheckOpen();
  // The description is already open, so further properties go into it. The URI is not compared.
  if (ElementName == FLastPropName && Prefix == FLastNameSpace) return;
  CloseLast();
  FLastPropName = ElementName;
  FLastNameSpace = Prefix;
  if (!Prefix.empty())
    FContents += W("<" + ElementName + " rdf:about=\"\"\n xmlns:" + Prefix + "=\"" + URI + "\">\n");
  else
    FContents += W("<" + ElementName + " rdf:about=\"\">\n");
}

std::string TZqXMPString::Packet() const { return Utf8Encode(FContents); }

// The closing text is added only once, so a repeated call writes the same packet again. SetData
// has to run each time, because the base WriteEnd releases the byte buffer.
void TZqXMPString::WriteEnd() {
  if (!FClosed) {
    CloseLast();
    FContents += u"</rdf:RDF>\n</x:xmpmeta>\n";
    // Blanks before the end mark are padding, which lets a program enlarge the packet in place;
    // end="w" declares it writable.
    if (Owner != nullptr && Owner->FPDFAMode != zqdfaOff) FContents += std::u16string(512, u' ');
    FContents += u"<?xpacket end=\"w\"?>";
    FClosed = true;
  }
  SetData(Utf8Encode(FContents));
  // Unfiltered, the packet stays readable to programs that scan the file for its markers.
  FNoFilter = true;
  AnyStreamParams = "/Type/Metadata/Subtype/XML";
  TZqPDFStream::WriteEnd();
}
