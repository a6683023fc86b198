// Loading a font from the drawing layer and the bookkeeping of the codes
// and glyphs the pages use. A font is measured once, at -1000 logical
// units, so every metric comes out in thousandths of the em.
#include "pdf/ZqPDFDevFonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pdf/ZqPDFDevSubset.h"
#include "pdf/ZqPDFDevTrueType.h"
#include "pdf/ZqPDFDevType3.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"

namespace {

// The comparison ignores case and accepts longer names, so "wingdings 2" matches the prefix
// "Wingdings".
bool StartsWithText(const std::u16string& s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && SameText(std::u16string_view(s).substr(0, prefix.size()), prefix);
}

// With these sets LoadTTFData asks for the default character set instead of the font's own, and a
// simple font is not embedded.
bool IsCJKCharSet(uint32_t cs) { return cs == 128 || cs == 129 || cs == 134 || cs == 136; }

std::string Narrow(const std::u16string& s) { return UnicodeToCodePage(ZqPDFDevACP, s); }

// Rounds halves to even, as the width arrays of the content device expect.
int32_t RoundEven(long double v) {
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. NaN and infinity become 0 and the
  // rest is clamped, because converting a value outside the int32_t range is undefined.
  const long double r = std::rint(v);
  if (!std::isfinite(static_cast<double>(r))) return 0;
  return static_cast<int32_t>(std::clamp<long double>(r, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---- Symbol faces ----

bool ZqIsSymbolFace(const std::u16string& Face) {
  // Only Wingdings is matched as a prefix, which lets its numbered variants in; the other two
  // names must match whole.
  return SameText(Face, u"Symbol") || StartsWithText(Face, u"Wingdings") ||
         SameText(Face, u"Webdings");
}

// Drops parentheses, spaces and control characters, and capitalises a lower-case ASCII letter that
// follows a space. A parenthesis does not clear the pending capital, so "Times new (a) roman"
// becomes "TimesNewARoman".
std::string ZqFontPDFName(const std::u16string& Face) {
  std::u16string out;
  bool upper = false;
  for (char16_t c : Face) {
    if (c == u'(' || c == u')') continue;
    if (c == u' ') {
      upper = true;
      continue;
    }
    if (c < u' ') continue;
    if (upper && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    upper = false;
    out += c;
  }
  return Narrow(out);
}

// ---- The font ----

TZqPDFFont::TZqPDFFont(TZqPDFDevice* AOwner, bool AType3, std::string AValue)
    : TZqPDFName(AOwner, std::move(AValue)) {
  // FIsCidFont only records the device's mode. What a loaded font really is stands in the
  // descriptor's FIsCIDFont, which LoadTTFData may set to 0 even when the device has CID fonts on.
  FIsType3 = AType3;
  if (AType3) FType3Font = ZqNewType3Builder(AOwner);
  FIsCidFont = AOwner != nullptr && AOwner->CidFontMode() != zqCIDOff;
}

TZqPDFFont::~TZqPDFFont() = default;

// Null until LoadTTFData has attached a program whose tables InitTable accepted. Callers take null
// as the sign to fall back to FWidth. The result is borrowed from the stream, which owns it.
TZQ_TTF_CMAP* TZqPDFFont::ParsedFont() const {
  if (!FFontDescriptor || FFontDescriptor->FFontStream == nullptr) return nullptr;
  return FFontDescriptor->FFontStream->FTTFData.get();
}

bool TZqPDFFont::HasParsedFont() const { return ParsedFont() != nullptr; }

bool TZqPDFFont::Embedded() const { return FFontDescriptor && FFontDescriptor->FEmbedded; }

bool TZqPDFFont::IsCIDDescriptor() const {
  return FFontDescriptor && FFontDescriptor->FIsCIDFont != 0;
}

// Entry 0 belongs to FFirstChar, so both range fields must be set first and readers must subtract
// FFirstChar. With a range of 32 to 255 there are 224 widths, code 65 is entry 33, and the average
// follows as entry 224.
void TZqPDFFont::BuildWidths(const std::array<int32_t, 256>& Widths, int32_t AveWidth) {
  FWidth = std::make_unique<TZqPDFNumArray>(Owner);
  FWidth->FNoStartEndCodes = true;
  for (int32_t c = FFirstChar; c <= FLastChar; ++c)
    FWidth->Append(Widths[static_cast<size_t>(c - FFirstChar)]);
  FWidth->Append(AveWidth);
}

namespace {

// The ToUnicode map of a simple font: the character of each code from
// FirstChar to 255 in the code page of its character set.
std::unique_ptr<TZqCMapString> SimpleToUnicode(TZqPDFDevice* Dev, int32_t FirstChar,
                                               uint32_t CharSet) {
  auto map = std::make_unique<TZqCMapString>(Dev);
  map->FirstChar = FirstChar;
  const uint32_t cp = PDFCharsetToCodePage(static_cast<int32_t>(CharSet));
  bool simple = true;
  for (int32_t c = FirstChar; c <= 255; ++c) {
    char16_t u = static_cast<char16_t>(c);
    // For character set 2 the codes stand for themselves. For the others each byte is converted
    // alone, and one that converts to nothing is recorded as 0.
    if (CharSet != 2) {
      const char byte = static_cast<char>(c);
      const UnicodeString w = CodePageToUnicode(cp, std::string_view(&byte, 1));
      u = w.empty() ? char16_t{0} : w[0];
    }
    map->MapString += u;
    // The map stays simple only while each code equals its character; code 255 is exempt from the
    // test. In Windows-1252, for example, code 0x80 is U+20AC, which turns the flag off.
    if (c < 255 && u != c) simple = false;
  }
  map->SimpleMap = simple;
  return map;
}

}  // namespace

// Selects the requested face into the device's measuring context and takes metrics, widths, font
// program and glyph table from it. Style and CodePage must be set beforehand. FaceName comes back
// as the face actually found and PDFName is derived from that. Throws EZqPDFError if there is no
// context, no font or no outline metrics, in each case before a new descriptor is made.
void TZqPDFFont::LoadTTFData(std::u16string& FaceName, std::string& PDFName, bool NoEmbedding,
                             uint32_t ACharSet) {
  TZqPDFDevice& dev = OwnerOf(*this);
  HDC dc = dev.FWorkDC;
  if (dc == nullptr) throw EZqPDFError("Device has no measuring context");

  LOGFONTW lf{};
  lf.lfHeight = -1000;
  lf.lfWeight = (Style & 1) != 0 ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (Style & 2) != 0 ? 1 : 0;
  // The widths of the codes are read through the code page of the font's
  // character set: a Greek, Cyrillic, Hebrew or other 8-bit set asks for
  // its own set, or its codes would get the widths of the system code page.
  lf.lfCharSet = ACharSet > SYMBOL_CHARSET && ACharSet < 256 && !IsCJKCharSet(ACharSet)
                     ? static_cast<uint8_t>(ACharSet)
                     : static_cast<uint8_t>(DEFAULT_CHARSET);
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfClipPrecision = CLIP_LH_ANGLES;
  lf.lfQuality = PROOF_QUALITY;
  lf.lfPitchAndFamily = 4;
  // The fixed field holds LF_FACESIZE - 1 characters and a terminator; a longer name is cut.
  const size_t n = std::min<size_t>(FaceName.size(), LF_FACESIZE - 1);
  std::copy_n(FaceName.data(), n, lf.lfFaceName);
  lf.lfFaceName[n] = 0;

  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
  // Whatever happens, the context gets its font back and ours is freed.
  struct TRestore {
    HDC dc;
    HFONT font;
    HGDIOBJ previous;
    TZqPDFFont* self;
    // Runs on a throw as well. The font has to leave the context before DeleteObject, since GDI
    // does not delete an object that is still selected.
    ~TRestore() {
      if (font == nullptr) return;
      SelectObject(dc, previous != nullptr ? previous : GetStockObject(SYSTEM_FONT));
      DeleteObject(font);
      self->WindowsFontNameLen = self->WindowsFontName.size();
    }
  } restore{dc, font, previous, this};

  // Builds the exception and leaves the throwing to the caller. FaceName is captured by reference,
  // so the message shows the name as it stands at that moment. The mask keeps the printed handles
  // from going negative, and snprintf cuts an overlong text.
  auto cannotLoad = [&](bool withItalic) {
    char msg[512];
    const std::string face = Narrow(FaceName);
    if (withItalic)
      std::snprintf(msg, sizeof msg, "Cannot load font data  (dc=%d font=%d font=%s i=%d )!",
                    static_cast<int>(reinterpret_cast<intptr_t>(dc) & 0x7FFFFFFF),
                    static_cast<int>(reinterpret_cast<intptr_t>(font) & 0x7FFFFFFF), face.c_str(),
                    static_cast<int>(lf.lfItalic));
    else
      std::snprintf(msg, sizeof msg, "Cannot load font data  (dc=%d font=%d font=%s)!",
                    static_cast<int>(reinterpret_cast<intptr_t>(dc) & 0x7FFFFFFF),
                    static_cast<int>(reinterpret_cast<intptr_t>(font) & 0x7FFFFFFF), face.c_str());
    return EZqPDFError(msg);
  };
  if (font == nullptr) throw cannotLoad(true);

  // 1. The face actually selected.
  char16_t faceBuf[257] = {};
  // The buffer is zeroed and one unit longer than the count passed, so the name is terminated even
  // when it fills the whole count.
  const int got = GetTextFaceW(dc, 256, faceBuf);
  if (got > 0) {
    std::u16string found(faceBuf);
    // The handler hears of a substitution while FaceName still holds the request. From then on the
    // found name is used, so the embedding lists and the PDF name follow the real face.
    if (!SameText(found, FaceName) && dev.FOnEmbedFontError)
      dev.FOnEmbedFontError(&dev, FaceName, Style, found);
    FaceName = found;
  }
  if (SameText(FaceName, u"System")) FaceName = u"Courier New";

  // The first call only asks for the size. Zero means the selected font has no outline metrics, as
  // with a bitmap font, and loading stops.
  const uint32_t otmSize = GetOutlineTextMetricsW(dc, 0, nullptr);
  if (otmSize < 1) throw cannotLoad(true);
  // The names follow the structure in the same block, so the size varies. At least a whole
  // structure is allocated, which keeps the memcpy below inside the buffer.
  std::vector<uint8_t> otmBuf(std::max<size_t>(otmSize, sizeof(OUTLINETEXTMETRICW)), 0);
  if (GetOutlineTextMetricsW(dc, otmSize, reinterpret_cast<OUTLINETEXTMETRICW*>(otmBuf.data())) ==
      0)
    throw cannotLoad(false);
  OUTLINETEXTMETRICW otm;
  std::memcpy(&otm, otmBuf.data(), sizeof otm);
  const TEXTMETRICW& tm = otm.otmTextMetrics;

  FontCharset = tm.tmCharSet;
  FAveCharWidth = tm.tmAveCharWidth;
  // Prefilled with the average, so a code that cannot be measured still has a plausible width.
  FCodeWidths.fill(tm.tmAveCharWidth);
  // The wide metrics may report a last character far above 255. Capping it, and then the first by
  // the last, keeps the range within the 256 widths and never empty.
  FLastChar = std::min<int32_t>(tm.tmLastChar, 255);
  FFirstChar = std::min<int32_t>(tm.tmFirstChar, FLastChar);
  if (FFirstChar < 0) FFirstChar = 0;
  if (!GetCharWidthA(dc, static_cast<uint32_t>(FFirstChar), static_cast<uint32_t>(FLastChar),
                     FCodeWidths.data())) {
    // Fallback when the bulk call fails: each code is measured as the UTF-16 character of the same
    // number, and one that fails keeps the average.
    for (int32_t c = FFirstChar; c <= FLastChar; ++c) {
      const char16_t ch = static_cast<char16_t>(c);
      SIZE sz{};
      if (GetTextExtentPoint32W(dc, &ch, 1, &sz))
        FCodeWidths[static_cast<size_t>(c - FFirstChar)] = sz.cx;
    }
  }

  FFontDescriptor = std::make_unique<TZqFontDescriptor>(&dev, this);
  TZqFontDescriptor& desc = *FFontDescriptor;

  // 2. A CID font or a simple one.
  bool neverEmbedded = false;
  uint8_t cidKind = 0;
  // Kind 0 is a simple font. It is forced when glyph indices cannot be queried, when the caller
  // forbids embedding, or for a CJK set while CID fonts are off.
  if (!ZqGetGlyphIndicesAvailable || NoEmbedding ||
      (IsCJKCharSet(ACharSet) && dev.CidFontMode() == zqCIDOff)) {
    neverEmbedded = true;
  } else if (dev.CidFontMode() == zqCIDSymbolOnly) {
    cidKind = (ACharSet == SYMBOL_CHARSET || ZqIsSymbolFace(FaceName)) ? 1 : 0;
  } else {
    // The mode's number becomes the kind. UsedCharGID tells kind 1, where the CID is the glyph
    // number, from other nonzero kinds, where CIDs are handed out in order of use.
    cidKind = static_cast<uint8_t>(dev.CidFontMode());
  }
  desc.FIsCIDFont = cidKind;
  const bool wantSimpleMap =
      dev.DeviceModes().Contains(zqWriteToUnicodeCMAP) || dev.PDFAMode() != zqdfaOff;
  if (cidKind != 0) {
    // These three objects exist only for a CID font, and UsedCharGID takes a non-null FWArray as
    // the sign of one. If the program later proves unusable, all three have to go together.
    FCMap = std::make_unique<TZqCMapString>(&dev);
    FCMap->FIsUnicode = cidKind == 1;
    FWArray = std::make_unique<TZqPDFWArray>(&dev);
    FWArray->DefaultWidth = 1000;
    FCIDToGID = std::make_unique<TZqCIDToGID>(&dev);
    FCIDToGID->FFontDescriptor = &desc;
  } else if (wantSimpleMap) {
    FCMap = SimpleToUnicode(&dev, FFirstChar, ACharSet);
  }

  // 3. Names and metrics.
  PDFName = ZqFontPDFName(FaceName);
  const bool bold = (Style & 1) != 0, italic = (Style & 2) != 0;
  // Serves only the exclusion list, where "Arial-Bold" shuts out one style and "Arial" all of
  // them.
  const std::u16string styleName =
      FaceName + (bold && italic ? u"-BoldItalic" : italic ? u"-Italic" : bold ? u"-Bold" : u"-Normal");
  // The style goes into the name, as in "TimesNewRoman,BoldItalic". Since the sharing key below is
  // made from this name, each style gets a program of its own.
  std::string fontName = PDFName;
  if (bold && italic)
    fontName += ",BoldItalic";
  else if (italic)
    fontName += ",Italic";
  else if (bold)
    fontName += ",Bold";
  if (!fontName.empty() && fontName[0] >= 'a' && fontName[0] <= 'z') fontName[0] -= 32;
  desc.FFontName = fontName;
  desc.FAscent = otm.otmAscent;
  desc.FBaseline = tm.tmAscent;
  desc.FHeight = tm.tmHeight;
  desc.FCapHeight = otm.otmsCapEmHeight != 0 ? static_cast<int32_t>(otm.otmsCapEmHeight) : 500;
  desc.FDescent = otm.otmDescent;
  // The drawing layer gives tenths of a degree; PDF wants degrees.
  desc.FItalicAngle = static_cast<int32_t>(std::lround(otm.otmItalicAngle / 10.0));
  desc.FXHeight = static_cast<int32_t>(otm.otmsXHeight);
  desc.FLeading = tm.tmInternalLeading + tm.tmExternalLeading;
  desc.FStemV = 0;
  desc.FMaxWidth = 0;
  desc.FAvgWidth = tm.tmAveCharWidth;
  desc.FFontBBox = TZqRect{otm.otmrcFontBox.left, otm.otmrcFontBox.top, otm.otmrcFontBox.right,
                           otm.otmrcFontBox.bottom};
  const bool symbolic = tm.tmCharSet == SYMBOL_CHARSET || StartsWithText(FaceName, u"Webdings") ||
                        StartsWithText(FaceName, u"Wingdings") || SameText(FaceName, u"Symbol");
  desc.FFlags = symbolic ? 6 : 32;
  // Later steps see a symbol set whatever the caller passed: the glyph table takes codes
  // unconverted and the character set marking is skipped. The CID kind was already chosen from the
  // caller's value.
  if (symbolic) ACharSet = SYMBOL_CHARSET;
  // A CID font takes its widths from FWArray instead. If it has to become a simple font further
  // down, the widths are built there.
  if (cidKind == 0) BuildWidths(FCodeWidths, FAveCharWidth);

  // 4. Embedded or not.
  const auto inList = [](const std::vector<std::u16string>& list, const std::u16string& s) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::u16string& e) { return SameText(e, s); });
  };
  bool excluded;
  // A list whose first entry is not blank decides alone: faces outside it are excluded, and
  // ExcludedFonts and neverEmbedded are not consulted. Without such a list, PDF/A output excludes
  // nothing.
  if (!dev.IncludedFonts.empty() && !Trim(dev.IncludedFonts.front()).empty()) {
    excluded = !inList(dev.IncludedFonts, FaceName);
  } else {
    excluded = dev.PDFAMode() == zqdfaOff &&
               (neverEmbedded || inList(dev.ExcludedFonts, FaceName) ||
                inList(dev.ExcludedFonts, styleName));
  }
  const TZqPDFFontMode mode = dev.FFontMode;
  // The symbol-only mode embeds a symbolic face even if the lists exclude it; the other three
  // modes respect the lists.
  const bool wanted = (!excluded && (mode == zqEmbedTrueTypeFonts ||
                                     mode == zqEmbedSubsetTrueType_Charsets ||
                                     mode == zqEmbedSubsetTrueType_UsedChar)) ||
                      (mode == zqEmbedSymbolTrueTypeFonts && symbolic);
  const bool notEmbedded = NoEmbedding || IsCJKCharSet(ACharSet) || !wanted;
  desc.FNoSubsetPossible =
      mode != zqEmbedSubsetTrueType_Charsets && mode != zqEmbedSubsetTrueType_UsedChar;
  // A CID font is embedded whatever the lists and mode say, because its codes are glyph numbers or
  // numbers handed out here, which mean nothing without the program.
  if (cidKind != 0) {
    desc.FEmbedded = true;
    desc.FNoSubsetPossible = false;
  } else {
    desc.FEmbedded = !notEmbedded;
  }

  // 5. The font program, shared by the fonts of one name and code page.
  if (desc.FFontStream == nullptr) {
    // For "Arial,Bold" and code page 1252 the key is "ARIAL,BOLD1252". The code page keeps fonts
    // of one face but different 8-bit sets apart.
    std::string key = UpperCase(Trim(desc.FFontName)) + std::to_string(CodePage);
    for (auto it = dev.FEmbeddedFontData.rbegin(); it != dev.FEmbeddedFontData.rend(); ++it) {
      if ((*it)->FReferenceName == key) {
        desc.FFontStream = it->get();
        break;
      }
    }
    if (desc.FFontStream == nullptr) {
      auto program = std::make_unique<TZqPDFFontStream>(&dev, &desc);
      // The program copies the descriptor's decisions, because WriteEnd works from its own fields.
      // A later change to one has to be made in the other too, as the failure branch below does.
      program->SetEmbedFont(desc.FEmbedded);
      program->FNoSubsetPossible = desc.FNoSubsetPossible;
      program->FIsCIDFont = desc.FIsCIDFont;
      program->FFontName = desc.FFontName;
      bool requested = false, read = false;
      if (desc.FEmbedded) {
        requested = true;
        // Table 0 at offset 0 means the whole font file; without a buffer the call returns only
        // its size.
        const uint32_t size = GetFontData(dc, 0, 0, nullptr, 0);
        if (size > 0 && size != GDI_ERROR) {
          if (dev.FOnDLLMessage)
            dev.FOnDLLMessage(&dev, dev.FDLLNumber, 3, CodePageToUnicode(ZqPDFDevACP, desc.FFontName),
                              static_cast<int32_t>(size));
          else if (dev.FMsgEmbedFont)
            dev.Error(10, desc.FFontName);
          TMemoryStream& data = program->FProcessFontData;
          data.SetSize(size);
          const uint32_t n2 = GetFontData(dc, 0, 0, data.Memory(), size);
          if (n2 > 0 && n2 != GDI_ERROR) {
            read = true;
            // The second call may deliver less than announced. Trimming keeps the unfilled tail
            // away from the parser and out of the document.
            data.SetSize(std::min(n2, size));
            const int32_t r = program->InitTable(data.Memory(), data.Size());
            if (r == 0) {
              // A program can be found by later fonts only once it has this key. One whose data
              // could not be read keeps none and is not shared.
              program->FReferenceName = key;
              // CFF outlines travel whole in their OpenType file, under CIDs
              // that are their glyph numbers; a simple font has no way to
              // carry them and stays unembedded.
              program->FIsCFF = data.Size() >= 4 && std::memcmp(data.Memory(), "OTTO", 4) == 0;
              program->FCffSubset =
                  program->FIsCFF && !program->FNoSubsetPossible &&
                  ZqCanSubsetCff(data.Memory(), static_cast<uint64_t>(data.Size()));
              if (program->FIsCFF && desc.FIsCIDFont == 0) {
                program->SetEmbedFont(false);
                desc.FEmbedded = false;
              }
            } else {
              // Unusable tables: the program is not subset, and a file
              // without a table directory is still embedded as it is.
              program->SetEmbedFont(r == 3);
              program->FIsType1Font = r == 3;
              program->FNoSubsetPossible = true;
              desc.FNoSubsetPossible = true;
              // The font turns from CID to simple. FWArray must go, or UsedCharGID would keep
              // handing out CIDs, and the widths skipped earlier for a CID font are built now.
              desc.FIsCIDFont = 0;
              program->FIsCIDFont = 0;
              FCMap.reset();
              FWArray.reset();
              FCIDToGID.reset();
              if (wantSimpleMap) FCMap = SimpleToUnicode(&dev, FFirstChar, ACharSet);
              if (r == 1) dev.Error(12, desc.FFontName);
              program->FReferenceName = key;
              BuildWidths(FCodeWidths, FAveCharWidth);
            }
          } else {
            // Leaves no half-read data behind: WriteEnd copies or subsets the program only when
            // its size is above zero.
            data.SetSize(0);
          }
        }
      }
      // The device's list owns the program and the descriptor only borrows it. Moving the
      // unique_ptr leaves the object where it is, so the pointer holds until
      // WriteEmbeddedFontPrograms empties the list.
      desc.FFontStream = program.get();
      dev.FEmbeddedFontData.push_back(std::move(program));
      // Reported only once the descriptor and the list both hold the program, so the font can
      // already be measured through FWidth when Error runs.
      if (requested && !read) dev.Error(5, desc.FFontName);
    }
  }

  // 6. The glyph of each 8-bit code.
  BuildCharToIndex(dc, ACharSet);
  // This mode keeps the glyphs of the entire 8-bit set, whether or not a page uses them. The range
  // test also drops the 0xFFFF that marks a code without a glyph.
  if (mode == zqEmbedSubsetTrueType_Charsets && ACharSet != SYMBOL_CHARSET) {
    if (TZQ_TTF_CMAP* ttf = ParsedFont()) {
      for (size_t c = 1; c < 256; ++c) {
        const int32_t g = desc.FCharToIndex[c];
        if (g >= 0 && g < ttf->NumGlyphs) ttf->GlyphUsed[static_cast<size_t>(g)] = true;
      }
    }
  }
}

// Needs the descriptor to exist and the font still to be selected in DC. Entry c holds the glyph
// of code c; code 0 keeps glyph 0.
void TZqPDFFont::BuildCharToIndex(HDC DC, uint32_t ACharSet) {
  TZqFontDescriptor& desc = *FFontDescriptor;
  desc.FCharToIndex.assign(258, 0);
  const bool symbol = ACharSet == SYMBOL_CHARSET;
  // Starts as spaces, so a byte without a character in the code page gets the glyph of the space.
  std::u16string text(255, u' ');
  for (int32_t c = 1; c <= 255; ++c) {
    if (symbol) {
      text[static_cast<size_t>(c - 1)] = static_cast<char16_t>(c);
    } else {
      const char byte = static_cast<char>(c);
      const UnicodeString w = CodePageToUnicode(CodePage, std::string_view(&byte, 1));
      if (!w.empty()) text[static_cast<size_t>(c - 1)] = w[0];
    }
  }
  if (ZqGetGlyphIndicesAvailable) {
    std::vector<uint16_t> glyphs(255, 0);
    // Codes the font lacks come back as 0xFFFF rather than glyph 0. GlyphWidthOf gives such an
    // index no width, as it lies outside the width table. If the call itself fails, the table
    // keeps its zeros.
    if (GetGlyphIndicesW(DC, text.data(), 255, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) !=
        GDI_ERROR) {
      for (size_t c = 1; c <= 255; ++c) desc.FCharToIndex[c] = glyphs[c - 1];
    }
    return;
  }
  // Reached only where glyph indices cannot be queried; the parsed font's own maps then supply the
  // glyphs.
  TZQ_TTF_CMAP* ttf = ParsedFont();
  if (ttf == nullptr) return;
  for (size_t c = 1; c <= 255; ++c) {
    if (symbol && ttf->HasCharMap)
      desc.FCharToIndex[c] = ttf->CharMap[c];
    else
      desc.FCharToIndex[c] = ttf->CharToIndex(text[c - 1]);
  }
}

// ---- Measuring ----

namespace {

// The character above U+FFFF whose surrogate pair starts at i, else 0.
int32_t PairAt(const char16_t* Text, int32_t Len, int32_t i) {
  if (i + 1 >= Len || Text[i] < 0xD800 || Text[i] > 0xDBFF || Text[i + 1] < 0xDC00 ||
      Text[i + 1] > 0xDFFF) {
    return 0;
  }
  // Each unit carries ten bits. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
  return 0x10000 + ((Text[i] - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
}

// Scales an advance from font units to the text size: 1024 units in an em of 2048 at size 12 give
// 6. A glyph outside the table, or an em of zero, gives 0 rather than a bad read or a division by
// zero.
long double GlyphWidthOf(const TZQ_TTF_CMAP& ttf, int32_t g, float Size) {
  if (g < 0 || static_cast<size_t>(g) >= ttf.GlyphWidth.size() || ttf.ttf_unitsPerEm == 0)
    return 0;
  return static_cast<long double>(Size) * ttf.GlyphWidth[static_cast<size_t>(g)] /
         ttf.ttf_unitsPerEm;
}

}  // namespace

bool TZqPDFFont::TextWidthArray(const char* Text, int32_t Len, float Factor,
                                std::vector<int32_t>& WidthArray, float Size) {
  // Empty text writes nothing; the result still tells whether this font could be measured.
  if (Len <= 0 || Text == nullptr) return HasParsedFont() || FWidth != nullptr;
  // The array only grows. Entries past Len keep what the caller had in them.
  if (static_cast<int32_t>(WidthArray.size()) < Len) WidthArray.resize(static_cast<size_t>(Len), 0);
  if (TZQ_TTF_CMAP* ttf = ParsedFont()) {
    for (int32_t i = 0; i < Len; ++i) {
      const auto c = static_cast<uint8_t>(Text[i]);
      WidthArray[static_cast<size_t>(i)] =
          RoundEven(GlyphWidthOf(*ttf, FFontDescriptor->FCharToIndex[c], Size) * Factor);
    }
    return true;
  }
  if (!FWidth) return false;
  for (int32_t i = 0; i < Len; ++i) {
    const int32_t c = static_cast<uint8_t>(Text[i]);
    // A code outside the range leaves its entry untouched, so an array the caller reuses may still
    // hold an older value there.
    if (c < FFirstChar || c > FLastChar) continue;
    // FWidth is in thousandths of the em: 556 at size 12 with a Factor of 10 is 66.72, stored as
    // 67. Each entry is rounded by itself, so their sum can differ from TextWidth.
    WidthArray[static_cast<size_t>(i)] = RoundEven(
        static_cast<long double>(Size) * FWidth->FList[static_cast<size_t>(c - FFirstChar)] /
        1000 * Factor);
  }
  return true;
}

bool TZqPDFFont::TextWidthArrayW(const char16_t* Text, int32_t Len, float Factor,
                                 std::vector<int32_t>& WidthArray, float Size) {
  if (Len <= 0 || Text == nullptr) return HasParsedFont() || FWidth != nullptr;
  if (TZQ_TTF_CMAP* ttf = ParsedFont()) {
    if (static_cast<int32_t>(WidthArray.size()) < Len)
      WidthArray.resize(static_cast<size_t>(Len), 0);
    for (int32_t i = 0; i < Len; ++i) {
      const int32_t pair = PairAt(Text, Len, i);
      WidthArray[static_cast<size_t>(i)] =
          RoundEven(GlyphWidthOf(*ttf, ttf->CharToIndex(pair > 0 ? pair : Text[i]), Size) * Factor);
      // The second unit of a pair has no width of its own.
      if (pair > 0) WidthArray[static_cast<size_t>(++i)] = 0;
    }
    return true;
  }
  if (!FWidth) return false;
  // Without a parsed font the text is measured as 8-bit codes. The byte count may differ from Len,
  // and the smaller of the two bounds the loop.
  const std::string bytes = OwnerOf(*this).PSWideCharToMultiByte(Text, Len);
  const int32_t n = std::min<int32_t>(Len, static_cast<int32_t>(bytes.size()));
  return TextWidthArray(bytes.data(), n, Factor, WidthArray, Size);
}

// Returns the sum unrounded and without a factor, unlike TextWidthArray. Codes outside the width
// range add nothing.
long double TZqPDFFont::TextWidth(const char* Text, int32_t Len, float Size) {
  if (Len <= 0 || Text == nullptr) return 0;
  long double sum = 0;
  if (TZQ_TTF_CMAP* ttf = ParsedFont()) {
    for (int32_t i = 0; i < Len; ++i)
      sum += GlyphWidthOf(*ttf, FFontDescriptor->FCharToIndex[static_cast<uint8_t>(Text[i])], Size);
    return sum;
  }
  if (!FWidth) return 0;
  for (int32_t i = 0; i < Len; ++i) {
    const int32_t c = static_cast<uint8_t>(Text[i]);
    if (c < FFirstChar || c > FLastChar) continue;
    sum += static_cast<long double>(Size) * FWidth->FList[static_cast<size_t>(c - FFirstChar)] / 1000;
  }
  return sum;
}

long double TZqPDFFont::TextWidthW(const char16_t* Text, int32_t Len, float Size) {
  if (Len <= 0 || Text == nullptr) return 0;
  TZqPDFDevice& dev = OwnerOf(*this);
  long double sum = 0;
  if (TZQ_TTF_CMAP* ttf = ParsedFont()) {
    for (int32_t i = 0; i < Len; ++i) {
      // With this setting spaces add nothing to the sum, whereas TextWidthArrayW still gives them
      // their width.
      if (dev.SPACE_NO_WIDTH && Text[i] == 32) continue;
      const int32_t pair = PairAt(Text, Len, i);
      sum += GlyphWidthOf(*ttf, ttf->CharToIndex(pair > 0 ? pair : Text[i]), Size);
      if (pair > 0) ++i;
    }
    return sum;
  }
  if (!FWidth) return 0;
  const std::string bytes = dev.PSWideCharToMultiByte(Text, Len);
  const int32_t n = std::min<int32_t>(Len, static_cast<int32_t>(bytes.size()));
  for (int32_t i = 0; i < n; ++i) {
    const int32_t c = static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
    // Here the setting drops every code below 33, not just the space as in the branch above.
    if (dev.SPACE_NO_WIDTH && c < 33) continue;
    if (c < FFirstChar || c > FLastChar) continue;
    sum += static_cast<long double>(Size) * FWidth->FList[static_cast<size_t>(c - FFirstChar)] / 1000;
  }
  return sum;
}

// ---- Used characters and glyphs ----

void TZqPDFFont::UsedChars(const char* Text, int32_t Len, const std::vector<uint16_t>& Cids) {
  if (!Embedded() || !HasParsedFont() || Len <= 0 || Text == nullptr) return;
  TZqPDFFontStream& program = *FFontDescriptor->FFontStream;
  // Symbol codes are passed as raw bytes with the 8-bit flag, which lets UseChar look them up in
  // the font's CharMap instead of as Unicode.
  if (CharSet == SYMBOL_CHARSET) {
    for (int32_t i = 0; i < Len; ++i) {
      const int32_t c = static_cast<uint8_t>(Text[i]);
      program.UseChar(c, true, -1);
      if (static_cast<size_t>(i) < Cids.size()) program.UseChar(c, true, Cids[static_cast<size_t>(i)]);
    }
    return;
  }
  const UnicodeString w = CodePageToUnicode(CodePage, std::string_view(Text, static_cast<size_t>(Len)));
  for (size_t i = 0; i < w.size(); ++i) {
    // The first call records the code and the glyph the font maps it to, the second the glyph
    // actually drawn, which may be another. Cids is indexed by converted character, not by byte.
    program.UseChar(w[i], false, -1);
    if (i < Cids.size()) program.UseChar(w[i], false, Cids[i]);
  }
}

void TZqPDFFont::UsedCharsW(const char16_t* Text, int32_t Len, const std::vector<uint16_t>& Cids) {
  if (!Embedded() || !HasParsedFont() || Len <= 0 || Text == nullptr) return;
  FFontDescriptor->FFontStream->UseChars(Text, Len, Cids);
}

// Returns the CID to write for glyph g and sets w to its width in thousandths of the em; on entry
// w is the caller's own width, or 0. Shaped is given for a joined form or ligature and holds its
// text. The result is 0, with w unchanged, for a simple font or one not embedded. The first call
// for a character fixes its CID and width, and later ones get the same back.
int32_t TZqPDFFont::UsedCharGID(uint32_t u, int32_t g, int32_t& w, const std::u16string* Shaped) {
  TZQ_TTF_CMAP* ttf = ParsedFont();
  if (!Embedded() || ttf == nullptr) return 0;
  // A glyph outside the font is drawn as the missing glyph.
  if (g < 0 || g >= ttf->NumGlyphs) g = 0;
  if (!FWArray) {
    // A simple font keeps only the glyph for its subset.
    if (g < ttf->NumGlyphs) ttf->GlyphUsed[static_cast<size_t>(g)] = true;
    // A space alone does not count as use, in step with UseChar.
    if (u != 32) ttf->used_at_least_one = true;
    return 0;
  }
  // A character above U+FFFF keeps its glyph number and width apart, and
  // so does a joined form or ligature, by its glyph.
  TZqPDFWArray::TSupplementary* wide = nullptr;
  TZqPDFWArray::TShapedGlyph* form = nullptr;
  TFontWidthsE* page = nullptr;
  const size_t low = u & 0xFF;
  if (Shaped != nullptr) {
    // Indexing creates the entry if needed, and a CharId of 0 means no CID has been given yet.
    // Where the CID is the glyph number, glyph 0 keeps looking new and is simply worked out again.
    form = &FWArray->FShaped[static_cast<uint32_t>(g)];
    if (form->CharId != 0) {
      w = form->CharWidth;
      return form->CharId;
    }
    form->Text = *Shaped;
  } else if (u > 0xFFFF) {
    wide = &FWArray->FSupplementary[u];
    if (wide->CharId != 0) {
      w = wide->CharWidth;
      return wide->CharId;
    }
  } else {
    // The high byte picks the page and the low byte the slot: U+0416 is slot 0x16 of page 4.
    page = &FWArray->Page(static_cast<uint8_t>(u >> 8));
    if (page->CharId[low] != 0) {
      w = page->CharWidth[low];
      return page->CharId[low];
    }
  }
  // After the clamp above this is false only for a font that reports no glyphs.
  const bool inFont = g < ttf->NumGlyphs;
  int32_t cid;
  const bool byGlyph = FFontDescriptor->FIsCIDFont == 1 ||
                      (FFontDescriptor->FFontStream != nullptr && FFontDescriptor->FFontStream->FIsCFF);
  if (byGlyph) {
    cid = g;
    if (inFont) ttf->GlyphIndex[static_cast<size_t>(g)] = static_cast<uint16_t>(g);
  } else {
    // One map from glyph to CID: a glyph that has a CID keeps it, whichever
    // code or marking brought it in first; a new glyph gets the next CID.
    cid = inFont ? ttf->GlyphIndex[static_cast<size_t>(g)] : 0;
    // If LastGID is 5, a new glyph 40 gets CID 6 and UsedCount becomes 6. Another character drawn
    // with glyph 40 finds the 6 in GlyphIndex and shares it.
    if (cid == 0) {
      cid = ++FWArray->LastGID;
      ttf->UsedCount = static_cast<uint32_t>(cid);
      if (inFont) ttf->GlyphIndex[static_cast<size_t>(g)] = static_cast<uint16_t>(cid);
    }
  }
  if (inFont) ttf->GlyphUsed[static_cast<size_t>(g)] = true;
  if (u != 32) ttf->used_at_least_one = true;

  int32_t width;
  const TZqPDFDevice& dev = OwnerOf(*this);
  // The caller's width wins except in Unicode mode. Otherwise the font's advance is scaled, 1229
  // units of 2048 giving 600, and failing that comes the caller's width or the default of 1000.
  if (w > 0 && dev.CidFontMode() != zqCIDUnicode) {
    width = w;
  } else if (inFont && static_cast<size_t>(g) < ttf->GlyphWidth.size() &&
             ttf->GlyphWidth[static_cast<size_t>(g)] > 0 && ttf->ttf_unitsPerEm > 0) {
    // The advance alone: /W must agree with the program's own metrics.
    width = static_cast<int32_t>(std::lround(ttf->GlyphWidth[static_cast<size_t>(g)] * 1000.0 /
                                             ttf->ttf_unitsPerEm));
  } else {
    width = w > 0 ? w : FWArray->DefaultWidth;
  }
  // The width is stored in 16 bits, so it is limited first; otherwise the cast would wrap a
  // negative or oversized value.
  width = std::clamp(width, 0, 0xFFFF);
  // Exactly one of form, wide and page was set above, and the result goes into that entry, where
  // the next call finds it.
  if (form != nullptr) {
    form->CharWidth = static_cast<uint16_t>(width);
    form->CharId = static_cast<uint16_t>(cid);
  } else if (wide != nullptr) {
    wide->CharWidth = static_cast<uint16_t>(width);
    wide->CharId = static_cast<uint16_t>(cid);
  } else {
    page->CharWidth[low] = static_cast<uint16_t>(width);
    page->CharId[low] = static_cast<uint16_t>(cid);
  }
  w = width;
  return cid;
}
