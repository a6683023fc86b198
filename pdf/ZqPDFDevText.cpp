// The PDF device's answers to the content device's text hooks: the text
// state operators written before a piece of text, the font queries
// (metrics, widths, 8-bit code), and the bookkeeping of the characters
// and glyphs used, from which the font programs are subset.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevFonts.h"
#include "pdf/ZqPDFDevTrueType.h"
#include "platform/gdi/fonts.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"

namespace {

// Halves to even, as the drawing layer rounds metrics.
float RoundMetric(long double v) {
  const long double r = std::rint(v);
  return std::isfinite(static_cast<double>(r)) ? static_cast<float>(r) : 0.0F;
}

// Spacing values count as equal when they agree to the thousandth.
bool SameSpacing(float a, float b) {
  return std::llround(static_cast<double>(a) * 1000) == std::llround(static_cast<double>(b) * 1000);
}

// The face of a state's font: its name, or the LOGFONTW face.
std::u16string FaceOf(const TZqDCStackVar& dc) {
  if (!dc.faFontName.empty()) return dc.faFontName;
  const char16_t* face = dc.fFontData.lfFaceName;
  size_t n = 0;
  while (n < 32 && face[n] != 0) ++n;
  return std::u16string(face, n);
}

// Whether a face name and the UTF-8 name a state was written with are the
// same, letter case aside; a name of ASCII letters (nearly every one) is
// compared where it stands.
bool SameFaceName(std::u16string_view face, std::string_view utf8) {
  for (const char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return SameText(face, std::u16string_view(Utf8Decode(utf8)));
    }
  }
  if (face.size() != utf8.size()) return false;
  const auto upper = [](char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  };
  for (size_t i = 0; i < face.size(); ++i) {
    if (upper(face[i]) != upper(static_cast<char16_t>(utf8[i]))) return false;
  }
  return true;
}

// Characters a symbol font or a private-use symbol range stands for by
// their low byte.
bool LowByteCharacter(char16_t c) { return c <= 0xFF || (c >= 0xF000 && c <= 0xF0FF); }

}  // namespace

// ---- Text state ----

void TZqPDFDevice::PSWriteTextAttributes(TZqPDFDeviceWorkBuffer* aBuffer, float height) {
  if (!FOutputIsOpen) PSCheckOutput();
  if (!Resource) return;
  TZqWriterStackVar& wd = *WrittenData();
  TZqDCStackVar& dc = *DCData();
  if (FNextTimeWriteAllTextAttr) {
    // Kept in the written state: a selection without buffer does not use
    // it up before the attributes are written.
    wd.fFontIsNew = true;
    FNextTimeWriteAllTextAttr = false;
  }
  const bool fontIsNew = wd.fFontIsNew;
  std::u16string ownFace;
  const std::u16string& face = dc.faFontName.empty() ? (ownFace = FaceOf(dc)) : dc.faFontName;
  const LOGFONTW& want = dc.fFontData;
  const LOGFONTW& had = wd.fFontData;
  // The stroke colour a stroking render mode was written with.
  const TColor strokeWanted = dc.fTextIsOutline ? dc.fOutlineColor : dc.fTextColor;
  const bool select =
      fontIsNew || height != wd.fFontHeight ||
      ((wd.fBoldMode || wd.fOutlineMode) && wd.fPenColor != strokeWanted) ||
      (FFontMode == zqEmbedType3 && want.lfWidth != had.lfWidth) ||
      want.lfWeight != had.lfWeight || want.lfItalic != had.lfItalic ||
      want.lfCharSet != had.lfCharSet ||
      !SameFaceName(face, wd.fFontName) ||
      // Outline text or text in a path that the written render mode does
      // not show yet.
      wd.fOutlineMode != dc.fTextIsOutline || (fPathLevel > 0 && !wd.fOutline);

  bool wroteRenderMode = false;
  if (select) {
    wd.fBoldMode = false;
    wd.fOutlineMode = dc.fTextIsOutline;
    uint8_t style = 0;
    bool simulateBold = false;
    if (want.lfWeight >= 700) {
      // A real bold face when the state's face has one (unless bold is to
      // be simulated always) or simulation is switched off; a Type3 font
      // draws the bold face's own outlines; else the stroke simulates it.
      if ((dc.bIsBoldFont && !FDeviceModes.Contains(zqSimulateBoldFonts)) ||
          FOptions.Contains(zqDisableAutoBoldSimulation) || PSIsType3Font(face))
        style |= 1;
      else
        simulateBold = true;
    }
    if (want.lfItalic != 0) style |= 2;
    const uint32_t width = static_cast<uint32_t>(std::max(0, want.lfWidth));
    // The search's answer depends only on the question while no callback
    // watches it, no face is replaced and no Type3 font is in play.
    const bool reuse = !FOnCheckFontMessage && FontReplace.empty() && EmbeddedType3Fonts.empty() &&
                       FUseType3Fonts <= 0 && FFontMode != zqEmbedType3;
    TZqFontAsked& asked = FFontAsked;
    int32_t nr = 0;
    if (reuse && asked.resource == Resource.get() && asked.fonts == Resource->FFont.size() &&
        asked.charSet == want.lfCharSet && asked.width == width && asked.style == style &&
        asked.fontMode == static_cast<int32_t>(FFontMode) &&
        asked.cidMode == static_cast<int32_t>(CidFontMode()) && asked.face == face) {
      nr = asked.nr;
      Resource->FCurrentFont = Resource->FFont[static_cast<size_t>(nr - 1)].get();
      Resource->FAddedUniFont = asked.uni;
    } else {
      asked = {};
      const size_t before = Resource->FFont.size();
      nr = Resource->AddFontName(face, want.lfCharSet, width, style);
      if (aBuffer == nullptr && Resource->FFont.size() > before && Resource->FCurrentFont != nullptr)
        Resource->FCurrentFont->FMeasuredOnly = true;
      // Only a font found among those there is found again the same way.
      if (reuse && Resource->FFont.size() == before && nr >= 1 &&
          static_cast<size_t>(nr) <= before &&
          Resource->FCurrentFont == Resource->FFont[static_cast<size_t>(nr - 1)].get()) {
        asked = {Resource.get(), before, face, want.lfCharSet, width, style,
                 static_cast<int32_t>(FFontMode), static_cast<int32_t>(CidFontMode()), nr,
                 Resource->FAddedUniFont};
      }
    }
    TZqPDFFont* font = Resource->FCurrentFont;
    FCurrType3Font = font != nullptr ? font->FType3Font.get() : nullptr;
    FCurrFontNr = nr;
    FCurrFontSize = static_cast<float>(height * FCurrentFontMult);
    // The content device reads whether the text goes out as CIDs here.
    wd.bIsUNIFont = Resource->FAddedUniFont;
    if (aBuffer == nullptr) return;

    TZqPDFDeviceWorkBuffer& b = *aBuffer;
    if (font == nullptr || !font->IsType3()) {
      if (font != nullptr) font->FMeasuredOnly = false;
      b.Append("/F");
      b.AppendInt(nr, true);
      b.AppendFloat(height < 0 ? 0.0001 : static_cast<double>(FCurrFontSize));
      b.Append("Tf ");
    }
    // A stroking render mode over the glyphs: the outline colour for
    // outline text and text in a path, the text colour for simulated bold.
    auto stroke = [&](TColor color, double width) {
      b.Append("0 J 0 j ");
      if (wd.fPenIsNew || wd.fPenColor != color) {
        b.AppendColor(color, FPenColor, ZqSStrokeColor);
        wd.fPenColor = color;
      }
      b.AppendFloat(width);
      b.Append("w [] 0 d 2 Tr ");
      // The pen state the shapes rely on was changed here.
      wd.fPenWidth = width;
      wd.fPenCap = 2;
      wd.fPenJoin = -1;
      wd.fPenStyle = zqps_Solid;
      wd.fPenIsNew = false;
      fUsedDashMode = false;
      dc.fTextOutlineUsed = true;
      wd.fOutline = true;
      wroteRenderMode = true;
    };
    if (dc.fTextIsOutline) {
      stroke(dc.fOutlineColor, height / 40.0);
    } else if (simulateBold) {
      stroke(dc.fTextColor, height / 20.0);
      wd.fBoldMode = true;
    } else if (fPathLevel > 0) {
      stroke(dc.fOutlineColor, height / 40.0);
    }
    wd.fFontData = want;
    wd.fFontHeight = height;
    wd.fFontName = Utf8Encode(face);
    wd.lastitem = nr;
  } else {
    // A restored graphics state may have brought back an earlier font: the
    // resources' current font follows the font the output shows.
    if (wd.lastitem > 0 && static_cast<size_t>(wd.lastitem) <= Resource->FFont.size()) {
      TZqPDFFont* shown = Resource->FFont[static_cast<size_t>(wd.lastitem - 1)].get();
      if (Resource->FCurrentFont != shown) {
        Resource->FCurrentFont = shown;
        const TZqFontDescriptor* d = shown->FFontDescriptor.get();
        Resource->FAddedUniFont = d != nullptr && d->FIsCIDFont != 0;
        wd.bIsUNIFont = Resource->FAddedUniFont;
        FCurrType3Font = shown->FType3Font.get();
        FCurrFontNr = wd.lastitem;
      }
    }
    if (aBuffer == nullptr) return;
  }
  TZqPDFDeviceWorkBuffer& b = *aBuffer;

  // Rise.
  const bool super = dc.fFontSuperscript;
  const bool sub = dc.fFontSubscript && !super;
  if (fontIsNew || wd.fFontSuperscript != super || wd.fFontSubscript != sub) {
    b.AppendFloat(super ? height / 2.0 : sub ? -height / 3.0 : 0.0);
    b.Append("Ts ");
    wd.fFontSuperscript = super;
    wd.fFontSubscript = sub;
  }

  // Fill colour.
  if (fontIsNew || wd.fFillColor != dc.fTextColor || wd.fFillStyle != 0) {
    b.AppendColor(dc.fTextColor, FFontColor, zqsFillColor);
    wd.fFillColor = dc.fTextColor;
    // The colour operator leaves any pattern colour space.
    wd.fFillStyle = 0;
  }

  // Render mode of hollow text, and back to filled text after a stroking
  // mode; never while a stroking mode of this state is in force.
  if ((dc.fTextOutlineUsed || wd.fOutline || dc.fOutline) && !wroteRenderMode &&
      !wd.fBoldMode && !wd.fOutlineMode && fPathLevel < 1 &&
      (fontIsNew || wd.fOutline != dc.fOutline)) {
    b.Append(dc.fOutline ? "1 Tr " : "0 Tr ");
    wd.fOutline = dc.fOutline;
  }

  // Character and word spacing.
  if ((dc.fCharSpacing != 0 || wd.fCharSpacing != 0) &&
      (!SameSpacing(dc.fCharSpacing, wd.fCharSpacing) || (fontIsNew && dc.fCharSpacing != 0))) {
    b.AppendFloat(dc.fCharSpacing);
    b.Append("Tc ");
    wd.fCharSpacing = dc.fCharSpacing;
  }
  if ((dc.fWordSpacing != 0 || wd.fWordSpacing != 0) &&
      (!SameSpacing(dc.fWordSpacing, wd.fWordSpacing) || (fontIsNew && dc.fWordSpacing != 0))) {
    b.AppendFloat(dc.fWordSpacing);
    b.Append("Tw ");
    wd.fWordSpacing = dc.fWordSpacing;
  }

  // Horizontal scaling.
  float factor = FontWidthMult;
  if (FontWidthMult != 0 && dc.fTextScaling != 0)
    factor *= dc.fTextScaling;
  else if (FontWidthMult == 0)
    factor = dc.fTextScaling;
  if ((factor != 0 || wd.fTextScaling != 0) && (factor != wd.fTextScaling || fontIsNew)) {
    if (dc.fTextScaling != 0) {
      b.AppendFloat(static_cast<double>(factor) * 100);
      b.Append("Tz ");
    } else {
      b.Append("100 Tz ");
    }
    wd.fTextScaling = factor;
  }
  wd.fFontIsNew = false;
}

// ---- Font queries ----

int32_t TZqPDFDevice::PSGetFontWidth() {
  const TZqPDFFont* f = Resource ? Resource->FCurrentFont : nullptr;
  if (f == nullptr || !f->FFontDescriptor) return 0;
  return f->FFontDescriptor->FAvgWidth;
}

void TZqPDFDevice::PSFontHeight(float& base, float& height, float size) {
  const TZqPDFFont* f = Resource ? Resource->FCurrentFont : nullptr;
  if (f != nullptr && f->FFontDescriptor) {
    const TZqFontDescriptor& d = *f->FFontDescriptor;
    height = RoundMetric(static_cast<long double>(size) * d.FHeight / 1000);
    base = RoundMetric(static_cast<long double>(size) * d.FBaseline / 1000);
  } else {
    height = RoundMetric(size);
    base = RoundMetric(static_cast<long double>(size) * 4 / 5);
  }
}

float TZqPDFDevice::PSTextWidth(const char* pText, int32_t Len, float size) {
  TZqPDFFont* f = Resource ? Resource->FCurrentFont : nullptr;
  return f != nullptr ? static_cast<float>(f->TextWidth(pText, Len, size)) : 0.0F;
}

float TZqPDFDevice::PSTextWidthW(const char16_t* pText, int32_t Len, float size) {
  TZqPDFFont* f = Resource ? Resource->FCurrentFont : nullptr;
  return f != nullptr ? static_cast<float>(f->TextWidthW(pText, Len, size)) : 0.0F;
}

bool TZqPDFDevice::PSTextWidthArray(const char* p, int32_t Len, float size,
                                    std::vector<int32_t>& WidthArray, float Mult) {
  TZqPDFFont* f = Resource ? Resource->FCurrentFont : nullptr;
  return f != nullptr && f->TextWidthArray(p, Len, Mult, WidthArray, size);
}

bool TZqPDFDevice::PSTextWidthArrayW(const char16_t* p, int32_t Len, float size,
                                     std::vector<int32_t>& WidthArray, float Mult) {
  TZqPDFFont* f = Resource ? Resource->FCurrentFont : nullptr;
  return f != nullptr && f->TextWidthArrayW(p, Len, Mult, WidthArray, size);
}

bool TZqPDFDevice::PSIsBase14Font() {
  const TZqPDFFont* f = Resource ? Resource->FCurrentFont : nullptr;
  return f != nullptr && f->FIsBase14Font;
}

std::string TZqPDFDevice::PSWideCharToMultiByte(const char16_t* pText, int32_t Len) {
  if (pText == nullptr || Len <= 0) return {};
  const std::u16string_view text(pText, static_cast<size_t>(Len));
  auto lowBytes = [&text] {
    std::string s(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) s[i] = static_cast<char>(text[i] & 0xFF);
    return s;
  };
  const TZqPDFFont* f = Resource ? Resource->FCurrentFont : nullptr;
  if (f != nullptr && f->CharSet == SYMBOL_CHARSET) return lowBytes();
  std::string out;
  bool usedDefault = false;
  try {
    out = UnicodeToCodePage(PDFCharsetToCodePage(DCData()->fFontData.lfCharSet), text,
                            &usedDefault);
  } catch (const std::exception&) {
    out.clear();
  }
  // Symbol codes given as characters of Latin-1 or of the symbol private
  // range keep their byte.
  if (usedDefault && std::all_of(text.begin(), text.end(), LowByteCharacter)) return lowBytes();
  if (out.empty()) out = UnicodeToCodePage(GetACP(), text);
  return out;
}

// ---- Used characters and glyphs ----

void TZqPDFDevice::PSUsedChars(const char* pText, int32_t Len, const std::vector<uint16_t>& cids) {
  TZqPDFFont* f = Resource ? Resource->FCurrentFont : nullptr;
  if (FNoFontSubsets || f == nullptr) return;
  if (FFontMode == zqEmbedSubsetTrueType_Charsets && f->CharSet != SYMBOL_CHARSET) return;
  f->UsedChars(pText, Len, cids);
}

void TZqPDFDevice::PSUsedCharsW(const char16_t* pText, int32_t Len,
                                const std::vector<uint16_t>& cids) {
  TZqPDFFont* f = Resource ? Resource->FCurrentFont : nullptr;
  if (FNoFontSubsets || f == nullptr) return;
  if (FFontMode == zqEmbedSubsetTrueType_Charsets && f->CharSet != SYMBOL_CHARSET) return;
  try {
    f->UsedCharsW(pText, Len, cids);
  } catch (const std::exception&) {
    // The page goes on; the subset may lack these characters.
    if (ZqPDFDevDebugOutput != nullptr)
      ZqPDFDevDebugOutput("ERR: Problem with font " + Utf8Encode(f->WindowsFontName));
  }
}

int32_t TZqPDFDevice::PSUsedCharGID(char16_t unicode, int32_t gid, int32_t& w) {
  return PSUsedSupplementaryGID(unicode, gid, w);
}

int32_t TZqPDFDevice::PSUsedShapedGID(const std::u16string& text, int32_t gid, int32_t& w) {
  if (text.empty()) return PSUsedSupplementaryGID(0, gid, w);
  return UsedGID(text[0], gid, w, &text);
}

int32_t TZqPDFDevice::PSUsedSupplementaryGID(uint32_t unicode, int32_t gid, int32_t& w) {
  return UsedGID(unicode, gid, w, nullptr);
}

int32_t TZqPDFDevice::UsedGID(uint32_t unicode, int32_t gid, int32_t& w,
                              const std::u16string* shaped) {
  TZqPDFFont* f = Resource ? Resource->FCurrentFont : nullptr;
  if (f == nullptr) return 0;
  // The font's answer is the code to write: in a CID font the CID it
  // stored for the glyph, whichever code brought the glyph in first.
  const int32_t code = f->UsedCharGID(unicode, gid, w, shaped);
  if (f->FFontDescriptor && f->FFontDescriptor->FFontStream != nullptr) {
    TZqPDFFontStream& program = *f->FFontDescriptor->FFontStream;
    const int64_t used = f->FFontDescriptor->FIsCIDFont != 0 ? gid : int64_t{unicode};
    if (used >= 0 && used <= 0xFFFF && !program.CodeUsed(static_cast<int32_t>(used))) {
      const auto c = static_cast<size_t>(used);
      program.FUniFlag[c / 16] |= ZqBitMask[c % 16];
      ++program.FUniCount;
    }
  }
  return code;
}
