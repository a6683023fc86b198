// The font registry of the shared resource dictionary: which font object a
// text needs (found or made), the dictionaries of each kind of font
// (simple TrueType, base 14, Type0 over an embedded CID font, Type0 over
// a predefined CJK font), the font descriptors, and the writing of the
// fonts and of the resource dictionary itself.
#include <algorithm>
#include <string>

#include "pdf/ZqPDFDevFonts.h"
#include "pdf/ZqPDFDevTrueType.h"
#include "pdf/ZqPDFDevType3.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"

// Finds or builds the PDF font for a requested face, character set, width and style, and writes
// the fonts together with the resource dictionary that lists them. AddFontName cleans up the name,
// searches the fonts made so far and otherwise builds a new one, which AddFont stores under a
// number. The dictionaries refer to each other by object numbers, so their text can be composed
// long before the objects are written. At output TZqPDFResource::WriteIt has each listed font
// write what it depends on, then itself, and closes with the dictionary. Embedding may still be
// dropped at that stage, so the subset tag is decided by FontName from the current state and taken
// out of stored text when it no longer applies.
const char* const kZqSubsetTag = "OSTREV+";

namespace {

constexpr const char* kCRLF = "\r\n";

std::string Narrow(const std::u16string& s) { return UnicodeToCodePage(ZqPDFDevACP, s); }

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// The predefined CJK fonts by kind 1 to 4: base font, CMap, character
// set, ordering and supplement.
struct TAsianFont {
  const char* BaseFont;
  // Carries its own slash, unlike BaseFont, because AddFontName puts it straight after "/Encoding
  // ".
  const char* CMap;
  uint32_t CharSet;
  const char* Ordering;
  int Supplement;
};
// The order is fixed by the kinds AddFontName derives from the character set: kind 1 is entry 0,
// charset 128, and kind 4 is entry 3, charset 136.
constexpr TAsianFont kAsianFonts[4] = {
    {"HeiseiMin-W3", "/90msp-RKSJ-H", 128, "Japan1", 2},
    {"HYSMyeongJo-Medium", "/KSCms-UHC-H", 129, "Korea1", 1},
    {"AdobeSongStd-Light-Acro", "/GBK-EUC-H", 134, "GB1", 2},
    {"AdobeMingStd-Light-Acro", "/ETenms-B5-H", 136, "CNS1", 0},
};

// Faces that are never embedded.
constexpr std::u16string_view kNeverEmbedded[] = {
    u"Taipei", u"MingliU", u"PMingliU", u"SimSun", u"Batang",
    u"Gulim",  u"msmincho", u"mingliu", u"SimHei", u"MingLiU",
};

}  // namespace

// Maps a face to one of the standard 14 fonts; bit 0 of Style is bold, bit 1 italic. Courier and
// Times match anywhere in the name, the symbol faces only as a whole, and the rest becomes
// Helvetica. "CourierNew" with style 3 gives "Courier-BoldOblique".
std::string ZqBase14FontName(const std::string& PDFName, uint8_t Style) {
  const std::string n = LowerAscii(PDFName);
  const bool bold = (Style & 1) != 0, italic = (Style & 2) != 0;
  const char* obliqueSuffix =
      bold && italic ? "-BoldOblique" : bold ? "-Bold" : italic ? "-Oblique" : "";
  if (n.find("courier") != std::string::npos) return std::string("Courier") + obliqueSuffix;
  // Times has names of its own: "Italic" in place of "Oblique", and "Times-Roman" for the upright
  // face.
  if (n.find("times") != std::string::npos)
    return bold && italic ? "Times-BoldItalic"
           : bold         ? "Times-Bold"
           : italic       ? "Times-Italic"
                          : "Times-Roman";
  // The symbol faces have no bold or italic variants among the 14, so Style is ignored.
  if (n == "symbol") return "Symbol";
  if (n == "zapfdingbats" || n == "wingdings") return "ZapfDingbats";
  return std::string("Helvetica") + obliqueSuffix;
}

// Packs the flags into a bit string with CID 0 in the highest bit of the first byte, ending at the
// byte of the highest CID used. CIDs 0, 3 and 9 give the two bytes 0x90 0x40; no CID at all gives
// an empty string.
std::string ZqCIDSetBytes(const std::vector<bool>& Used) {
  // Used.size() serves as "none found", as no index can reach it.
  size_t highest = Used.size();
  for (size_t i = Used.size(); i-- > 0;) {
    if (Used[i]) {
      highest = i;
      break;
    }
  }
  if (highest == Used.size()) return {};
  std::string bytes(highest / 8 + 1, '\0');
  for (size_t i = 0; i <= highest; ++i)
    if (Used[i]) bytes[i / 8] = static_cast<char>(bytes[i / 8] | (0x80 >> (i % 8)));
  return bytes;
}

// ---- The descriptor ----

TZqFontDescriptor::TZqFontDescriptor(TZqPDFDevice* AOwner, TZqPDFFont* AFont)
    : TZqCustomPDFType(AOwner), FFont(AFont) {
  FCharToIndex.assign(258, 0);
}

TZqFontDescriptor::~TZqFontDescriptor() = default;

// The answer follows FEmbedded and the font stream as they are at the moment of the call, so it
// can differ between AddFontName and the time of writing.
std::string TZqFontDescriptor::FontName() const {
  // A CFF program that cannot be cut goes in whole, without the tag.
  if (FFontStream != nullptr && FFontStream->FIsCFF) {
    const TZqPDFDevice* dev = Owner;
    const bool cut =
        FEmbedded && FFontStream->FCffSubset && (dev == nullptr || !dev->FNoFontSubsets);
    return cut ? kZqSubsetTag + FFontName : FFontName;
  }
  // Reached for programs that are not CFF. Here a CID font keeps its tag whatever FEmbedded says.
  if (FIsCIDFont != 0) return kZqSubsetTag + FFontName;
  const TZqPDFDevice* dev = Owner;
  if (dev != nullptr && !dev->FNoFontSubsets && FEmbedded && !FNoSubsetPossible &&
      FFontStream != nullptr)
    return kZqSubsetTag + FFontName;
  return FFontName;
}

void TZqFontDescriptor::SetAsianFont(uint8_t Kind, const std::string& PDFName,
                                     const std::string& StyleSuffix) {
  (void)PDFName;
  // The first call wins: a second one, or a kind outside 1 to 4, changes nothing.
  if (FaAsianFont != 0 || Kind < 1 || Kind > 4) return;
  TZqPDFDevice& dev = OwnerOf(*this);
  FaAsianFont = Kind;
  const TAsianFont& a = kAsianFonts[Kind - 1];
  FFontName = a.BaseFont + StyleSuffix;
  FAsianCID = std::make_unique<TZqPDFName>(&dev, std::string());
  // The number is taken before the strings are encrypted, since PDF encryption can depend on the
  // number of the object that holds them.
  FAsianCID->AsReferenceNr();
  const std::string adobe = FAsianCID->EncryptStr("Adobe");
  const std::string ordering = FAsianCID->EncryptStr(a.Ordering);
  // Encrypted strings may contain any byte, parentheses included, so they are written in hex.
  FAsianCID->Value = "Registry " + TZqPDFDevice::HexString(adobe.data(), adobe.size()) +
                     " /Ordering " + TZqPDFDevice::HexString(ordering.data(), ordering.size()) +
                     " /Supplement " + std::to_string(a.Supplement);
  // The descendant font that the Type0 dictionary names. It points back to this descriptor, so the
  // reference lies here and not in the Type0 font itself.
  FAsianDesc = std::make_unique<TZqPDFName>(&dev, std::string());
  FAsianDesc->Value = "Type/Font\n/Subtype/CIDFontType2\n/BaseFont/" + FFontName +
                      "\n/WinCharSet " + std::to_string(a.CharSet) + "\n/CIDSystemInfo " +
                      FAsianCID->AsReferenceString() + "\n/FontDescriptor " +
                      AsReferenceString() + " ";
}

std::string TZqFontDescriptor::AsString() {
  TZqPDFDevice& dev = OwnerOf(*this);
  std::string bbox;
  if (FIsCIDFont != 0)
    bbox = "/FontBBox [0 0 0 0] ";
  else
    bbox = "/FontBBox [" + std::to_string(FFontBBox.Left) + " " + std::to_string(FFontBBox.Bottom) +
           " " + std::to_string(FFontBBox.Right) + " " + std::to_string(FFontBBox.Top) + "]\n";

  TZQ_TTF_CMAP* ttf = FFontStream != nullptr ? FFontStream->FTTFData.get() : nullptr;
  // A program of which no glyph was used is left out.
  if (FEmbedded && ttf != nullptr && !ttf->AnyGlyphShown() &&
      (dev.FFontMode == zqEmbedSubsetTrueType_UsedChar || FIsCIDFont != 0) && !FNoSubsetPossible)
    FEmbedded = false;

  // Asked for after the test above, so a simple TrueType font whose program was just dropped
  // appears without its tag.
  std::string s = "/Type/FontDescriptor\n/FontName/" + FontName() + "\n";
  s += "/Ascent " + std::to_string(FAscent) + "\n";
  s += "/CapHeight " + std::to_string(FCapHeight) + "\n";
  s += "/Descent " + std::to_string(FDescent) + "\n";
  s += "/Flags " + std::to_string(FFlags) + "\n";
  s += "/FontMatrix [0.001 0 0 0.001 0 0]\n";
  s += bbox;
  s += "/ItalicAngle " + std::to_string(FItalicAngle) + "\n";
  s += "/StemV " + std::to_string(FStemV) + "\n";
  s += "/AvgWidth " + std::to_string(FAvgWidth) + "\n";
  s += "/Leading " + std::to_string(FLeading) + "\n";
  s += "/MaxWidth " + std::to_string(FMaxWidth) + "\n";
  s += "/XHeight " + std::to_string(FXHeight);

  // The CIDs the pages can show: the missing glyph and every CID handed
  // out (codes for fonts whose CIDs are the codes).
  if (FIsCIDFont != 0 && ttf != nullptr && FFont != nullptr && FFont->FWArray) {
    // Entry 0 is the missing glyph, which counts as used from the start.
    std::vector<bool> used(1, true);
    for (uint32_t h = 0; h < 256; ++h) {
      // The tables are split by the high byte of the character code; an absent page means that
      // none of its 256 codes was used.
      const TFontWidthsE* page = FFont->FWArray->FCharWidthUni[h].get();
      if (page == nullptr) continue;
      for (uint32_t l = 0; l < 256; ++l) {
        if (page->CharId[l] == 0) continue;
        // In kind 1 the CID is the code itself: U+0416 has h 4 and l 22, which gives 1046. The
        // other kinds use the number stored for the character.
        const uint32_t cid = FIsCIDFont == 1 ? h * 256 + l : page->CharId[l];
        if (cid >= used.size()) used.resize(cid + 1, false);
        used[cid] = true;
      }
    }
    // Characters beyond the 256 pages and shaped glyphs are kept in maps of their own, so they are
    // marked separately. CID 0 is set already.
    const auto mark = [&](uint32_t cid) {
      if (cid == 0) return;
      if (cid >= used.size()) used.resize(cid + 1, false);
      used[cid] = true;
    };
    for (const auto& [code, e] : FFont->FWArray->FSupplementary) mark(e.CharId);
    for (const auto& [glyph, e] : FFont->FWArray->FShaped) mark(e.CharId);
    // Made here but written by TZqPDFFont::WriteIt; the descriptor just carries the reference.
    FCIDSetStream = std::make_unique<TZqPDFStream>(&dev, 0);
    FCIDSetStream->IsBinary = true;
    FCIDSetStream->Compressed = true;
    FCIDSetStream->SetData(ZqCIDSetBytes(used));
    s += "\n/CIDSet " + FCIDSetStream->AsReferenceString();
  }

  // EmbedFont stands last in the condition, so it runs only if a program is wanted at all. A
  // predefined CJK font takes the other branch, since the reader supplies its glyphs.
  if (FaAsianFont == 0 && FEmbedded && FFontStream != nullptr && FFontStream->EmbedFont()) {
    // PDF keeps CFF programs under FontFile3 and TrueType programs under FontFile2.
    s += (FFontStream->FIsCFF ? "\n/FontFile3 " : "\n/FontFile2 ") + FFontStream->AsReferenceString();
  } else if (FFontStream != nullptr) {
    FFontStream->SetEmbedFont(false);
    FEmbedded = false;
  }
  return s;
}

// ---- The font dictionary ----

std::string TZqPDFFont::AsReferenceArrayString() {
  if (IsType3()) return Type3ResourceEntries();
  return "/F" + std::to_string(Nr) + " " + AsReferenceString();
}

// Writes the objects this font depends on first and its own dictionary last. The FWasWritten tests
// keep a part that is out already from being written again.
void TZqPDFFont::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  if (IsType3()) {
    WriteType3Fonts();
    return;
  }
  TZqFontDescriptor* desc = FFontDescriptor.get();
  TZQ_TTF_CMAP* ttf = ParsedFont();

  if (desc != nullptr && desc->FIsCIDFont != 0 && (ttf == nullptr || !ttf->AnyGlyphShown())) {
    // No glyph was shown: a stub font stands in. The objects it would
    // have referred to are not written; numbers reserved for them become
    // free entries of the cross-reference table.
    if (desc->FFontStream != nullptr) desc->FFontStream->SetEmbedFont(false);
    UpdateXRef();
    dev.RawWrite(ObjStart() + kCRLF + "/Type/Font/Subtype/Type1/BaseFont/Helvetica\n" + ">>" +
                 kCRLF + "endobj" + kCRLF);
    return;
  }

  const bool predefinedCJK = IsAsianFont != 0;
  const bool embeddedCID = desc != nullptr && desc->FIsCIDFont != 0 && desc->FEmbedded;
  // /Widths belongs to simple fonts. A CID font has its widths in the /W array of its descendant,
  // and a predefined CJK font has none written here.
  const bool writesWidths = FWidth && !predefinedCJK && !embeddedCID;
  if (writesWidths) FWidth->WriteIt();
  if (desc != nullptr) {
    if (desc->FAsianCID && !desc->FAsianCID->FWasWritten) desc->FAsianCID->WriteIt();
    if (desc->FAsianDesc && !desc->FAsianDesc->FWasWritten) desc->FAsianDesc->WriteIt();
    if (!desc->FWasWritten) desc->WriteIt();
    // Has to follow the descriptor, whose AsString is what creates this stream.
    if (desc->FCIDSetStream && !desc->FCIDSetStream->FWasWritten) desc->FCIDSetStream->WriteEnd();
  }
  if (FCMap && !FCMap->FWasWritten) {
    FCMap->WriteStart();
    FCMap->WriteEnd(desc != nullptr && desc->FIsCIDFont == 3 ? FWArray.get() : nullptr);
  }
  if (embeddedCID) {
    if (FWArray && !FWArray->FWasWritten)
      FWArray->WriteIt(desc->FIsCIDFont == 1 ? FCIDToGID.get() : nullptr);
    // Only kind 1 refers to this map: there the CIDs are character codes and the reader needs it
    // to get from a code to a glyph.
    if (desc->FIsCIDFont == 1 && FCIDToGID && !FCIDToGID->FWasWritten) {
      FCIDToGID->IsBinary = true;
      FCIDToGID->Compressed = true;
      FCIDToGID->WriteEnd();
    }
    TZqPDFFontStream* program = desc->FFontStream;
    if (program != nullptr && program->FIsReference && !program->FWasWritten) {
      program->WriteStart();
      program->WriteEnd();
    }
  }

  // The subset tag goes with the program: a font whose program was left
  // out names its face without it.
  std::string body = Value;
  // Works on a copy, so Value keeps the text AddFontName composed.
  if (desc != nullptr && desc->FIsCIDFont == 0) {
    const std::string tagged = std::string("/BaseFont/") + kZqSubsetTag;
    const size_t at = body.find(tagged);
    // Skips the 10 characters of "/BaseFont/" and cuts the 7 of the tag: "/BaseFont/OSTREV+Arial"
    // becomes "/BaseFont/Arial".
    if (at != std::string::npos && desc->FontName().rfind(kZqSubsetTag, 0) != 0)
      body.erase(at + 10, std::char_traits<char>::length(kZqSubsetTag));
  }
  // Comes after the dependent objects and right before this one's own text, as a cross-reference
  // entry has to give the offset at which the object itself begins.
  UpdateXRef();
  std::string s = ObjStart() + kCRLF + "/" + body + kCRLF;
  // For the two kinds of composite font the descriptor is named by the descendant, so nothing is
  // added here.
  if (!predefinedCJK && !embeddedCID) {
    if (writesWidths) {
      s += "/FirstChar " + std::to_string(FFirstChar) + kCRLF;
      s += "/LastChar " + std::to_string(FLastChar) + kCRLF;
      s += "/Widths " + FWidth->AsReferenceString() + kCRLF;
    }
    if (desc != nullptr) s += "/FontDescriptor " + desc->AsReferenceString() + kCRLF;
  }
  s += std::string(">>") + kCRLF + "endobj" + kCRLF;
  dev.RawWrite(std::string_view(s));
  // The widths are released once written; a further call would leave /Widths out.
  FWidth.reset();
}

// ---- The registry ----

TZqPDFResource::TZqPDFResource(TZqPDFDevice* AOwner) : TZqCustomPDFType(AOwner) {}

TZqPDFResource::~TZqPDFResource() = default;

// Takes ownership and numbers the font by its position from 1, so font Nr lies at index Nr - 1.
// Removing or reordering entries would break the numbers given out. The first font added also
// becomes the device's default if none is set.
int32_t TZqPDFResource::AddFont(std::unique_ptr<TZqPDFFont> Font) {
  TZqPDFDevice& dev = OwnerOf(*this);
  FFont.push_back(std::move(Font));
  TZqPDFFont& f = *FFont.back();
  f.Nr = static_cast<int32_t>(FFont.size());
  if (dev.FDefaultCharFont.empty()) dev.FDefaultCharFont = f.WindowsFontName;
  return f.Nr;
}

// Returns the font's number, counted from 1, and leaves the font in FCurrentFont. FAddedUniFont
// tells whether it is a CID font. Throws if neither the face nor its replacement can be loaded.
int32_t TZqPDFResource::AddFontName(std::u16string FaceName, uint32_t CharSet, uint32_t Width,
                                    uint8_t Style) {
  TZqPDFDevice& dev = OwnerOf(*this);
  // 1. The name and the character set.
  if (dev.FOnCheckFontMessage) dev.FOnCheckFontMessage(&dev, 0, Style, FaceName);
  // Taken after the first message, so a name changed by its handler counts as the one asked for.
  const std::u16string asked = FaceName;
  if (!dev.FontReplace.empty()) {
    // The first entry with the name decides; an index outside FontReplaceAs leaves the face as it
    // is.
    for (const auto& [name, index] : dev.FontReplace) {
      if (!SameText(name, FaceName)) continue;
      if (index >= 0 && static_cast<size_t>(index) < dev.FontReplaceAs.size())
        FaceName = dev.FontReplaceAs[static_cast<size_t>(index)];
      break;
    }
  }
  const bool type3 = dev.PSIsType3Font(FaceName);
  if (type3) CharSet = 0;
  // PDF/A demands embedded fonts, so the modes that may leave them out give way to subset
  // embedding. This alters the device, not just the font at hand.
  if (dev.PDFAMode() != zqdfaOff &&
      (dev.FFontMode == zqUseTrueTypeFonts || dev.FFontMode == zqEmbedSymbolTrueTypeFonts ||
       dev.FFontMode == zqUseBase14Type1Fonts))
    dev.FFontMode = zqEmbedSubsetTrueType_UsedChar;
  FAddedUniFont = false;
  // Brings the spelling to one form, as the comparisons further down do not all ignore case.
  if (SameText(FaceName, u"Wingdings")) FaceName = u"Wingdings";
  if (SameText(FaceName, u"Webdings")) FaceName = u"Webdings";
  if (SameText(FaceName, u"System")) FaceName = u"Arial";
  // Charset 2 is the Windows symbol set; it overrides what the caller passed.
  if (ZqIsSymbolFace(FaceName)) CharSet = 2;
  // Drops the suffix of old Central European face names: "Arial CE" becomes "Arial". The script is
  // told by CharSet.
  if (FaceName.size() > 2 && FaceName.size() >= 3 &&
      FaceName.compare(FaceName.size() - 3, 3, u" CE") == 0)
    FaceName.resize(FaceName.size() - 3);
  const size_t paren = FaceName.find(u'(');
  if (paren != std::u16string::npos) FaceName.resize(paren);
  FaceName = Trim(FaceName);
  if (SameText(FaceName, u"MS Sans Serif") || SameText(FaceName, u"Microsoft Sans Serif"))
    FaceName = u"Microsoft Sans Serif";
  const uint32_t codePage = PDFCharsetToCodePage(static_cast<int32_t>(CharSet));
  // With CID fonts the face itself is embedded for every script; only
  // without them does CJK text go to the predefined fonts of its character
  // set, which the reader supplies.
  const bool cidFonts = dev.CidFontMode() != zqCIDOff && ZqGetGlyphIndicesAvailable;
  // The result is the kind that SetAsianFont and kAsianFonts expect; 0 means no predefined font.
  const uint8_t asian = cidFonts ? 0
                        : CharSet == 128 ? 1
                        : CharSet == 129 ? 2
                        : CharSet == 134 ? 3
                        : CharSet == 136 ? 4
                                         : 0;

  // 2. An existing font, or a new one.
  for (size_t i = 0; i < FFont.size(); ++i) {
    TZqPDFFont& f = *FFont[i];
    const TZqFontDescriptor* d = f.FFontDescriptor.get();
    if (f.IsAsianFont != asian) continue;
    if (d != nullptr && d->FEmbedded && asian != 0) continue;
    // The character set may differ if the font has no descriptor, or if a CID font serves a text
    // that needs no predefined CJK font, as its codes are not tied to one code page.
    if (!(f.CharSet == CharSet || d == nullptr || (asian == 0 && d->FIsCIDFont != 0))) continue;
    // Width tells fonts apart only for Type 3; other faces share one font for all widths.
    if (type3 && f.lfWidth != Width) continue;
    if (f.IsType3() != type3) continue;
    if (f.Style != Style) continue;
    // A font also answers to the name it was first asked by and to the failed face it replaced, so
    // a repeated request does not build it anew.
    if (!SameText(f.WindowsFontName, FaceName) && !SameText(f.OrgWindowsFontName, FaceName) &&
        !(!f.ReplacementName.empty() && SameText(f.ReplacementName, FaceName)))
      continue;
    FCurrentFont = &f;
    if (d != nullptr && d->FIsCIDFont != 0) FAddedUniFont = true;
    return static_cast<int32_t>(i + 1);
  }

  // Done after the search, so a second request for "TimesNewRoman" is matched through
  // OrgWindowsFontName.
  if (FaceName == u"TimesNewRoman" || SameText(FaceName, u"Times New Roman"))
    FaceName = u"Times New Roman";
  if (FaceName == u"CourierNew") FaceName = u"Courier New";
  if (dev.FOnCheckFontMessage && FaceName != asked)
    dev.FOnCheckFontMessage(&dev, 1, Style, FaceName);
  // A leading '@' is how Windows marks the variant of a face for vertical writing.
  bool neverEmbed = (!FaceName.empty() && FaceName[0] == u'@') || asian != 0;
  for (std::u16string_view n : kNeverEmbedded)
    if (SameText(FaceName, n)) neverEmbed = true;
  const bool bold = (Style & 1) != 0, italic = (Style & 2) != 0;
  const std::string suffix = bold && italic ? "-BoldItalic" : bold ? "-Bold" : italic ? "-Italic" : "";

  // The common end of all paths that make a font. The names are set before AddFont, which may copy
  // WindowsFontName into the device's default. FCurrentFont stays valid when the list grows,
  // because the list holds pointers.
  auto finish = [&](std::unique_ptr<TZqPDFFont> font) {
    font->WindowsFontName = FaceName;
    font->WindowsFontNameLen = FaceName.size();
    font->IsAsianFont = asian;
    if (asked != FaceName) font->OrgWindowsFontName = asked;
    font->Style = Style;
    const int32_t nr = AddFont(std::move(font));
    FCurrentFont = FFont.back().get();
    return nr;
  };

  // In this mode no font file is loaded: the reader knows these fonts, and the dictionary is
  // complete with name and encoding.
  if (dev.FFontMode == zqUseBase14Type1Fonts) {
    const std::string base = ZqBase14FontName(dev.MakeNamePDFConform(FaceName), Style);
    // The text begins without its slash, which TZqPDFFont::WriteIt puts in front.
    auto font = std::make_unique<TZqPDFFont>(
        &dev, false, "Type/Font/Subtype/Type1/BaseFont/" + base + "\n/Encoding/WinAnsiEncoding");
    font->FIsBase14Font = true;
    font->lfWidth = Width;
    font->CharSet = CharSet;
    font->CodePage = codePage;
    font->FParentResource = this;
    return finish(std::move(font));
  }

  // A function because it may run twice: after a failed load a new object replaces the first, and
  // nothing half loaded is carried over.
  auto makeFont = [&]() {
    auto font = std::make_unique<TZqPDFFont>(&dev, type3, std::string());
    font->lfWidth = Width;
    font->CharSet = CharSet;
    font->Style = Style;
    font->CodePage = codePage;
    font->FParentResource = this;
    font->DefaultCharset = false;
    if (TVESK_Type3* builder = font->Type3Builder()) {
      builder->FFontName = FaceName;
      builder->FCharSet = CharSet;
      builder->FStyle = Style;
    }
    return font;
  };
  std::unique_ptr<TZqPDFFont> font = makeFont();
  if (!type3) {
    std::string pdfName;
    try {
      font->LoadTTFData(FaceName, pdfName, neverEmbed, CharSet);
      if (dev.FOnCheckFontMessage) dev.FOnCheckFontMessage(&dev, 2, Style, FaceName);
    } catch (...) {
      const std::u16string failed = FaceName;
      if (dev.FOnCheckFontMessage) dev.FOnCheckFontMessage(&dev, 3, Style, FaceName);
      // The handler may have chosen another face in FaceName; Arial steps in if it left the name
      // alone.
      if (FaceName == failed) FaceName = u"Arial";
      const std::u16string replacement = FaceName;
      font = makeFont();
      try {
        // The ban on embedding applied to the failed face, so the replacement is loaded without
        // it.
        font->LoadTTFData(FaceName, pdfName, false, CharSet);
      } catch (...) {
        dev.Error(5, Narrow(failed) + " replacement was not possibel!");
        throw;
      }
      dev.Error(5, Narrow(failed) + " has been replaced with \"" + Narrow(replacement) + "\"");
      // Lets the search above find this font when the failed face is asked for again, without
      // another attempt to load it.
      font->ReplacementName = failed;
    }
  }

  AsReferenceNr();
  TZqFontDescriptor* desc = font->FFontDescriptor.get();
  if (desc != nullptr && desc->FIsCIDFont != 0) {
    FAddedUniFont = true;
    // A CID font takes two dictionaries: this descendant with widths, glyph map and descriptor,
    // and the Type0 font that the pages name.
    desc->FAsianDesc = std::make_unique<TZqPDFName>(&dev, std::string());
    TZqPDFName& descendant = *desc->FAsianDesc;
    descendant.AsReferenceNr();
    const std::string ordering = descendant.EncryptClean(u"Identity", true, true);
    const std::string registry = descendant.EncryptClean(u"Adobe", true, true);
    const bool cff = desc->FFontStream != nullptr && desc->FFontStream->FIsCFF;
    // CIDFontType0 is the subtype for CFF outlines, CIDFontType2 the one for TrueType.
    std::string v = std::string("Type/Font/Subtype/") + (cff ? "CIDFontType0" : "CIDFontType2") +
                    "\n/W " + font->FWArray->AsReferenceString() +
                    "/DW " + std::to_string(font->FWArray->DefaultWidth) + "/BaseFont/" +
                    desc->FontName() + "\n";
    if (desc->FIsCIDFont == 1) v += "/CIDToGIDMap " + font->FCIDToGID->AsReferenceString() + "\n";
    v += "/CIDSystemInfo <</Ordering(" + ordering + ")/Registry(" + registry +
         ")/Supplement 0>>\n/FontDescriptor " + desc->AsReferenceString();
    descendant.Value = v;
    // Identity-H makes the two-byte codes in the text the CIDs themselves; ToUnicode lets a reader
    // turn them back into characters for search and copying.
    font->Value = "Type/Font/Subtype/Type0\n/BaseFont/" + desc->FontName() +
                  "\n/Encoding/Identity-H\n/DescendantFonts[" + descendant.AsReferenceString() +
                  "]\n/ToUnicode " + font->FCMap->AsReferenceString();
  } else if (asian != 0 && desc != nullptr) {
    // Must precede the lines below, which refer to the FAsianDesc it creates.
    desc->SetAsianFont(asian, dev.MakeNamePDFConform(FaceName) + suffix, suffix);
    const TAsianFont& a = kAsianFonts[asian - 1];
    font->Value = std::string("Type/Font\n/Subtype/Type0\n/BaseFont/") + a.BaseFont + suffix +
                  "\n/Encoding " + a.CMap + "\n/DescendantFonts[" +
                  desc->FAsianDesc->AsReferenceString() + "]\n";
  } else if (!type3 && desc != nullptr) {
    // The tag is stored as it applies now; TZqPDFFont::WriteIt removes it if the program is left
    // out later.
    font->Value = "Type/Font\n/Subtype/TrueType\n/BaseFont/" + desc->FontName() + "\n/Encoding " +
                  EncodingString(font.get(), CharSet) + "\n";
    if (font->FCMap &&
        (dev.DeviceModes().Contains(zqWriteToUnicodeCMAP) || dev.PDFAMode() != zqdfaOff))
      font->Value += "/ToUnicode " + font->FCMap->AsReferenceString();
  }
  return finish(std::move(font));
}

// The parts go first, then the dictionary that lists them. Skipping what is written or ignored
// keeps each object from appearing twice.
void TZqPDFResource::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  // Objects registered after the last page are written here.
  for (auto& x : FXObject) {
    if (!x.second->FWasWritten && !x.second->FIgnored) x.second->WriteEnd();
  }
  for (auto& c : FColorSpace) {
    if (!c.second->FWasWritten && !c.second->FIgnored) c.second->WriteEnd();
  }
  for (auto& p : FPattern) {
    if (!p.second->FWasWritten && !p.second->FIgnored) p.second->WriteEnd();
  }
  // The fonts refer to their encoding dictionaries.
  for (auto& v : FEncodingVectors) {
    if (!v->FWasWritten) v->WriteIt();
  }
  // A font that no content names (measured, never shown) is left out.
  for (auto& f : FFont) {
    if (!f->FWasWritten && f->ListedInResources()) f->WriteIt();
  }
  // From here to the closing "endobj" the text is one object, so no other object may be written in
  // between.
  UpdateXRef();
  std::string s = ObjStart() + kCRLF + "/ProcSet [/PDF/Text/ImageC]\r\n";
  std::string fonts;
  for (auto& f : FFont) {
    // The same test as in the writing loop above, so the dictionary does not name a font that was
    // left out.
    if (!f->ListedInResources()) continue;
    const std::string entry = f->AsReferenceArrayString();
    if (entry.empty()) continue;
    if (!fonts.empty()) fonts += kCRLF;
    fonts += entry;
  }
  if (!fonts.empty()) s += "/Font << " + fonts + " >>\r\n";
  // Patterns alone also open this entry, because their /Brush colour space belongs in it.
  if (!FPattern.empty() || !FColorSpace.empty()) {
    s += "/ColorSpace <<";
    for (const auto& c : FColorSpace)
      s += "/" + c.first + " [/ICCBased " + c.second->AsReferenceString() + "]  ";
    if (FPattern.empty()) {
      s += ">>\r\n";
    } else {
      // A pattern space over DeviceRGB lets a page give the colour together with an uncoloured
      // pattern.
      s += "/Brush[/Pattern/DeviceRGB]>>\r\n/Pattern <<";
      for (const auto& p : FPattern) s += "/" + p.first + " " + p.second->AsReferenceString() + " ";
      s += ">>\r\n";
    }
  }
  // The dictionary is still open: the XObject entries are added next and the last line closes it.
  dev.RawWrite(std::string_view(s));
  std::vector<TZqCustomPDFType*> xobjects;
  for (const auto& x : FXObject) xobjects.push_back(x.second.get());
  WriteListResReferences("XObject", "/qvx", 1, xobjects);
  dev.RawWrite(">>\r\nendobj\r\n");
}
