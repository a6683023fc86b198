// Type3 fonts: the glyphs of a face made as its text is written, their
// ToUnicode maps, and the Type3 font objects written with the resources.
#include "pdf/ZqPDFDevType3.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "pdf/ZqPDFDevFonts.h"

namespace {

// Text is turned into Type3 glyphs on first use and written out as PDF objects later. Prepare
// walks a run of characters, looks each one or cluster up in the builder, renders those not found,
// and hands back an element number and a one-byte code. The position of a glyph in its element's
// CharsProcs ties everything together: code, ToUnicode line, width and glyph name are derived from
// it, so that order must not change. WriteType3Fonts then writes one font per element, and
// Type3ResourceEntries lists the fonts so created.
constexpr const char* kCRLF = "\r\n";

void Hex4(std::string& out, char16_t c) {
  static const char* digits = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(c >> shift) & 15];
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

bool ZqIsThaiClusterMark(char16_t c) {
  // U+0E32 lies between the ranges and is left out, so it starts a glyph of its own.
  return c == 0x0E31 || (c >= 0x0E33 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
}

// The pair 0E01 0E31 gives the eight-character key "0E010E31". A key for a non-empty cluster is
// therefore never one character long, which is how the ToUnicode writer tells it from a plain
// character's key.
std::u16string ZqType3ClusterKey(const char16_t* Chars, int32_t Count) {
  std::string hex;
  for (int32_t i = 0; i < Count; ++i) Hex4(hex, Chars[i]);
  return std::u16string(hex.begin(), hex.end());
}

// ---- One glyph ----

TVESK_Type3CharProcs::TVESK_Type3CharProcs(TVESK_Type3* AOwner)
    : TZqPDFStream(AOwner != nullptr ? AOwner->Device : nullptr, 0), FOwner(AOwner) {}

TVESK_Type3CharProcs::~TVESK_Type3CharProcs() = default;

void TVESK_Type3CharProcs::Init(const LOGFONTW& Font, TVESK_Type3* Builder,
                                const std::u16string& Text) {
  LOGFONTW lf = Font;
  if (Builder == nullptr || !Builder->RenderFkt) return;
  // The face the font object stands for, whatever face asked for it.
  if (!Builder->FFontName.empty()) {
    // Clearing the whole name first, and copying at most one character less than the array holds,
    // keeps the name null-terminated and free of remains of the requested face.
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), char16_t{0});
    const size_t n = std::min(Builder->FFontName.size(), std::size(lf.lfFaceName) - 1);
    std::copy_n(Builder->FFontName.begin(), n, lf.lfFaceName);
  }
  const float sx =
      Builder->Device != nullptr ? static_cast<float>(Builder->Device->FontXScale()) : 1.0f;
  TZqPDFDeviceWorkBuffer buffer(100);
  const int32_t width = Builder->RenderFkt(Text.data(), static_cast<int32_t>(Text.size()), lf,
                                           buffer, sx > 0 ? sx : 1.0f);
  // A negative result marks a blank whose magnitude is still its advance: -250 gives a width of
  // 250 and no outline. INT32_MIN has no positive counterpart, so it is mapped before std::abs
  // could overflow.
  FWidth = width == INT32_MIN ? INT32_MAX : std::abs(width);
  // A glyph that drew nothing (a blank) has no outline and no box.
  if (width >= 0) {
    FPSCode = std::string(buffer.View());
    bbox = buffer.bbox;
  } else {
    FPSCode.clear();
    bbox = TZqRect{};
  }
}

void TVESK_Type3CharProcs::WriteStart() {
  Compressed = true;
  TZqPDFStream::WriteStart();
  // d1 takes the glyph box's two corners.
  char head[160];
  // In a Type3 glyph, d1 has to come before any painting; it declares the advance and box, and the
  // glyph then takes its colour from the text that shows it. The five numbers take at most 11
  // characters each, so the buffer suffices.
  std::snprintf(head, sizeof head, "%d 0 %d %d %d %d d1 0 w 1 j ", FWidth, bbox.Left, bbox.Top,
                bbox.Right, bbox.Bottom);
  RawWrite(std::string_view(head));
  if (!FPSCode.empty()) RawWrite(std::string_view(FPSCode));
}

// ---- One Type3 font object ----

TVESK_Type3Element::TVESK_Type3Element(TZqPDFDevice* AOwner, uint16_t ATypC)
    : TZqPDFStream(AOwner, ATypC) {}

TVESK_Type3Element::~TVESK_Type3Element() = default;

// The returned position is also the glyph's code, before kZqType3FirstCode is added. -1 means the
// key is not in this element.
int32_t TVESK_Type3Element::IndexOf(const std::u16string& Key) const {
  for (size_t i = 0; i < CharsProcs.size(); ++i) {
    if (CharsProcs[i].first == Key) return static_cast<int32_t>(i);
  }
  return -1;
}

void TVESK_Type3Element::WriteStart() {
  TZqPDFStream::WriteStart();
  Compressed = true;
  std::string s;
  for (const char* line :
       {"/CIDInit /ProcSet findresource begin", "12 dict begin", "begincmap",
        "/CIDSystemInfo <<", "/Registry (Adobe)", "/Ordering ()", "/Supplement 0", ">> def",
        "/CMapName /Adobe-00 def", "/CMapType 2 def", "1 begincodespacerange", "<00> <FF>",
        "endcodespacerange"}) {
    s += line;
    s += kCRLF;
  }
  s += std::to_string(CharsProcs.size()) + " beginbfchar" + kCRLF;
  char code[8];
  for (size_t i = 0; i < CharsProcs.size(); ++i) {
    // This is the same sum Prepare stores in Codes, so a byte on the page finds its own line here.
    std::snprintf(code, sizeof code, "<%02X> <", static_cast<unsigned>(kZqType3FirstCode + i));
    s += code;
    // A single character maps to itself, a cluster to its whole sequence
    // (its key holds each character as four hexadecimal digits already).
    const std::u16string& key = CharsProcs[i].first;
    if (key.size() == 1) {
      Hex4(s, key[0]);
    } else {
      // The key holds only ASCII hexadecimal digits, so the narrowing loses nothing. The surrogate
      // pair D83D DE00 comes out as D83DDE00, its UTF-16 form.
      for (char16_t c : key) s += static_cast<char>(c);
    }
    s += ">";
    s += kCRLF;
  }
  for (const char* line : {"endbfchar", "endcmap", "CMapName currentdict /CMap defineresource pop",
                           "end", "end"}) {
    s += line;
    s += kCRLF;
  }
  RawWrite(std::string_view(s));
}

// ---- The builder ----

TVESK_Type3::TVESK_Type3() = default;

TVESK_Type3::~TVESK_Type3() = default;

TVESK_Type3Element* TVESK_Type3::GetElement(int32_t Index) const {
  if (Index < 0 || Index >= ElementCount())
    throw ERangeError("Type3 element index out of range");
  return FElements[static_cast<size_t>(Index)].get();
}

int32_t TVESK_Type3::Find(char16_t c, int32_t& CodeIndex) const {
  CodeIndex = -1;
  for (size_t e = 0; e < FElements.size(); ++e) {
    const TVESK_Type3Element& el = *FElements[e];
    // Only single characters are marked by Prepare; clusters are found through FClusters instead.
    // The test spares the linear search in elements without the character.
    if (!el.HasChar(c)) continue;
    const int32_t i = el.IndexOf(std::u16string(1, c));
    if (i >= 0 && i <= 255) {
      CodeIndex = i;
      return static_cast<int32_t>(e);
    }
  }
  return -1;
}

int32_t TVESK_Type3::FindHex(const std::u16string& Key, int32_t& CodeIndex) const {
  CodeIndex = -1;
  const auto at = FClusters.find(Key);
  if (at == FClusters.end()) return -1;
  CodeIndex = at->second.second;
  return at->second.first;
}

void TVESK_Type3::Prepare(const LOGFONTW* Font, const char16_t* Text, int32_t Count,
                          int32_t* Elements, uint8_t* Codes) {
  if (Text == nullptr || Count <= 0) return;
  LOGFONTW lf{};
  // The font matters only for glyphs that are still to be made; a character already in the builder
  // keeps the outline of its first use.
  if (Font != nullptr) lf = *Font;
  int32_t i = 0;
  while (i < Count) {
    const char16_t c = Text[i];
    // A Thai character with the marks that follow it, and a surrogate
    // pair, are one glyph.
    int32_t marks = 0;
    // For 0E01 0E34 0E48 marks becomes 2, and the three units share one glyph. A mark with no base
    // before it falls in this range too and starts a cluster itself.
    if (c >= 0x0E01 && c <= 0x0E5B) {
      while (i + 1 + marks < Count && ZqIsThaiClusterMark(Text[i + 1 + marks])) ++marks;
    } else if (IsHighSurrogate(c) && i + 1 < Count && IsLowSurrogate(Text[i + 1])) {
      marks = 1;
    }
    std::u16string key;
    int32_t code = -1;
    int32_t element;
    if (marks > 0) {
      key = ZqType3ClusterKey(Text + i, marks + 1);
      element = FindHex(key, code);
    } else {
      element = Find(c, code);
    }
    if (element < 0) {
      // Only the last element receives glyphs; once it is full a new one is opened, so element
      // numbers and codes already handed out stay valid.
      if (FElements.empty() || FElements.back()->GlyphCount() >= kZqType3GlyphsPerElement)
        FElements.push_back(std::make_unique<TVESK_Type3Element>(Device, 0));
      TVESK_Type3Element& el = *FElements.back();
      element = ElementCount() - 1;
      // The count is read before the glyph is appended, which makes it the glyph's position in
      // CharsProcs.
      code = el.GlyphCount();
      auto glyph = std::make_unique<TVESK_Type3CharProcs>(this);
      if (marks > 0) {
        glyph->Init(lf, this, std::u16string(Text + i, static_cast<size_t>(marks + 1)));
        el.CharsProcs.emplace_back(key, std::move(glyph));
        FClusters.emplace(key, std::make_pair(element, code));
      } else {
        glyph->Init(lf, this, std::u16string(1, c));
        el.CharsProcs.emplace_back(std::u16string(1, c), std::move(glyph));
        el.MarkChar(c);
      }
    }
    // Only the first unit of a cluster gets an entry. A cluster of three at index 4 fills entry 4
    // and leaves 5 and 6 as the caller set them.
    if (Elements != nullptr) Elements[i] = element;
    if (Codes != nullptr) Codes[i] = static_cast<uint8_t>(kZqType3FirstCode + code);
    i += marks + 1;
  }
}

std::unique_ptr<TVESK_Type3> ZqNewType3Builder(TZqPDFDevice* Device) {
  auto b = std::make_unique<TVESK_Type3>();
  b->Device = Device;
  // The lambda keeps the pointer passed in, so changing the builder's Device later does not
  // redirect rendering, and that device must outlive its use. Without a device, -1 yields a blank
  // of width 1.
  b->RenderFkt = [Device](const char16_t* Text, int32_t Count, const LOGFONTW& Font,
                          TZqPDFDeviceWorkBuffer& Buffer, float sx) -> int32_t {
    if (Device == nullptr) return -1;
    return Device->AppendType3GlyphOutlines(Text, Count, Font, Buffer, sx);
  };
  return b;
}

// ---- The Type3 face of a font ----

TVESK_Type3* TZqPDFFont::Type3Builder() const {
  return static_cast<TVESK_Type3*>(FType3Font.get());
}

void TZqPDFFont::WriteType3Fonts() {
  if (FType3Written) return;
  // Set even when there is no builder. Glyphs prepared after this point are not written by a
  // repeated call, so the text must be complete first.
  FType3Written = true;
  TVESK_Type3* b = Type3Builder();
  if (b == nullptr) return;
  TZqPDFDevice& dev = OwnerOf(*this);
  b->Device = &dev;
  const std::string baseFont = dev.MakeNamePDFConform(WindowsFontName);
  for (const auto& element : b->FElements) {
    TVESK_Type3Element& e = *element;
    e.Owner = &dev;
    // The ToUnicode map and the glyph streams are objects of their own, finished before the font
    // object begins, because PDF objects cannot nest.
    e.WriteStart();
    e.WriteEnd();
    FType3FontElements.push_back(std::make_unique<TZqCustomPDFType>(&dev));
    TZqCustomPDFType& font = *FType3FontElements.back();
    for (auto& [key, glyph] : e.CharsProcs) {
      glyph->Owner = &dev;
      glyph->WriteStart();
      glyph->WriteEnd();
    }
    const size_t n = e.CharsProcs.size();
    font.UpdateXRef();
    std::string s = font.ObjStart() + kCRLF;
    // The matrix puts 1000 glyph units to the em, so a width of 500 advances half the font size.
    // An all-zero FontBBox tells the reader to assume nothing about glyph extents.
    s += "/Type/Font/Subtype/Type3/FontMatrix [0.001 0 0 0.001 0 0]/FontBBox [ 0 0 0 0]\n";
    s += "/ToUnicode " + e.AsReferenceString() + "\n";
    s += "/BaseFont/" + baseFont;
    s += "/FirstChar " + std::to_string(kZqType3FirstCode) + " /LastChar " +
         std::to_string(static_cast<int64_t>(n) + kZqType3FirstCode - 1);
    s += "/Widths[";
    for (const auto& entry : e.CharsProcs) s += std::to_string(entry.second->FWidth) + " ";
    s += "]\n/CharProcs <<";
    for (size_t i = 0; i < n; ++i) {
      // Each glyph is named by its decimal code; the Differences array below must repeat the same
      // names in the same order.
      s += "/" + std::to_string(kZqType3FirstCode + static_cast<int32_t>(i)) + " " +
           e.CharsProcs[i].second->AsReferenceString() + "\n";
    }
    s += std::string(">>") + kCRLF;
    s += "/Encoding << /Differences [" + std::to_string(kZqType3FirstCode);
    for (size_t i = 0; i < n; ++i)
      s += "/" + std::to_string(kZqType3FirstCode + static_cast<int32_t>(i));
    s += std::string("]>>") + kCRLF + ">>" + kCRLF + "endobj" + kCRLF;
    dev.RawWrite(std::string_view(s));
  }
}

std::string TZqPDFFont::Type3ResourceEntries() const {
  std::string s;
  for (size_t k = 0; k < FType3FontElements.size(); ++k) {
    // Font number 7 with three elements gives the names /7, /7_1 and /7_2. The suffix is the
    // element number Prepare returned, as the fonts were added in element order.
    if (k > 0) s += ' ';
    s += "/" + std::to_string(Nr);
    if (k > 0) s += "_" + std::to_string(k);
    s += " " + FType3FontElements[k]->AsReferenceString();
  }
  return s;
}

// ---- The PDF device's hook ----

void TZqPDFDevice::PSPrepareType3(const LOGFONTW* font, const char16_t* text, int32_t count,
                                  int32_t* subFonts, uint8_t* codes) {
  if (FCurrType3Font == nullptr) return;
  auto* builder = static_cast<TVESK_Type3*>(static_cast<TObject*>(FCurrType3Font));
  // Set before Prepare, because new elements and glyphs take their device from the builder and
  // Init reads the horizontal scale from it.
  builder->Device = this;
  builder->Prepare(font, text, count, subFonts, codes);
}
