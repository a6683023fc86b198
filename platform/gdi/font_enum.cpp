/*
 * Reports installed fonts to a callback, one style at a time. A requested face name goes through
 * the substitution table to the family that serves it, loses its repeated styles and is then
 * reported style by style. An empty name instead walks all installed families and reports the
 * regular style of each. Both paths end in one routine that builds the logical font and measures
 * it through a temporary font object, and both stop as soon as the callback answers 0.
 */
#include "platform/gdi/font_enum.h"

#include <algorithm>
#include <memory>

#include "platform/gdi/font_matching.h"

namespace {

bool SameNameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  // The sizes must be compared first, since std::equal is given no end for `b`. Only A to Z are
  // folded, so "ARIAL" equals "arial" but an accented capital differs from its small letter.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) {
           return fold(x) == fold(y);
         });
}

template <size_t N>
void CopyName(char16_t (&target)[N], std::u16string_view name) {
  // One place is kept for the terminator: an array of 32 takes 31 characters, and a longer name is
  // cut there.
  const size_t count = std::min(name.size(), N - 1);
  std::copy_n(name.begin(), count, target);
  target[count] = 0;
}

// The family whose files serve a requested face and the name they are
// listed under.
struct TServedFamily {
  UnicodeString Family;
  UnicodeString FaceName;
  std::vector<TInstalledFont> Fonts;
};

// Tries the families of the first matching substitution in their listed order and takes the first
// one that has installed fonts. The name returned is then the table's spelling, not the caller's.
TServedFamily ServingFamily(const UnicodeString& faceName) {
  for (const TFontSubstitution& s : FontSubstitutions()) {
    if (!SameNameIgnoringAsciiCase(s.FaceName, faceName)) continue;
    for (const char16_t* family : s.Families) {
      auto fonts = ListInstalledFonts(family);
      if (!fonts.empty()) return {family, s.FaceName, std::move(fonts)};
    }
    // Later entries for the same name are not consulted; if no family of this one is installed,
    // the requested name is looked up itself.
    break;
  }
  return {faceName, faceName, ListInstalledFonts(faceName)};
}

// One style per style name: a family spread over several files (or
// listed twice) reports each style once.
void KeepOnePerStyle(std::vector<TInstalledFont>& fonts) {
  std::vector<TInstalledFont> kept;
  for (TInstalledFont& f : fonts) {
    // The first font listed for a style wins and the order is kept; "Bold" and "bold" count as one
    // style.
    const bool seen = std::any_of(kept.begin(), kept.end(), [&](const TInstalledFont& k) {
      return SameNameIgnoringAsciiCase(k.Style, f.Style);
    });
    if (!seen) kept.push_back(std::move(f));
  }
  fonts = std::move(kept);
}

// The regular style of a family: normal weight and upright when there is
// one, else the nearest.
const TInstalledFont& RegularStyle(const std::vector<TInstalledFont>& fonts) {
  // Slant is compared before weight, so an upright 700 (distance 300) beats an italic 400
  // (distance 0). The list must not be empty, as the result of the search is dereferenced.
  return *std::min_element(fonts.begin(), fonts.end(),
                           [](const TInstalledFont& a, const TInstalledFont& b) {
                             return std::make_tuple(a.Italic, std::abs(a.Weight - 400)) <
                                    std::make_tuple(b.Italic, std::abs(b.Weight - 400));
                           });
}

// Calls the callback for one style; answers its result.
int ReportStyle(const UnicodeString& faceName, const TInstalledFont& font, uint8_t askedCharSet,
                FONTENUMPROCW proc, intptr_t lParam) {
  ENUMLOGFONTEXW entry{};
  LOGFONTW& lf = entry.elfLogFont;
  CopyName(lf.lfFaceName, faceName);
  lf.lfWeight = font.Weight;
  lf.lfItalic = font.Italic ? 1 : 0;
  lf.lfOutPrecision = OUT_STROKE_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  lf.lfCharSet = ANSI_CHARSET;

  TEXTMETRICW metrics{};
  // The metrics at the em size of the font, as the font engine gives them.
  LOGFONTW probe = lf;
  // A negative height asks for an em size rather than a line height. A font with an em of 1000 is
  // found out by this first probe and made again at -1000, so its metrics come out in its own
  // design units.
  probe.lfHeight = -2048;
  std::unique_ptr<TGdiFont> gdiFont(CreateFontIndirectW(&probe));
  if (gdiFont) {
    OUTLINETEXTMETRICW outline{};
    if (GetOutlineTextMetrics(*gdiFont, sizeof(outline), &outline) != 0 &&
        outline.otmEMSquare != 0 && outline.otmEMSquare != 2048) {
      probe.lfHeight = -static_cast<int32_t>(outline.otmEMSquare);
      gdiFont.reset(CreateFontIndirectW(&probe));
    }
  }
  // If no font could be made, the metrics stay zero and the style is still reported with the
  // fields set below.
  if (gdiFont) GetTextMetrics(*gdiFont, &metrics);
  metrics.tmWeight = font.Weight;
  metrics.tmItalic = font.Italic ? 1 : 0;
  // TMPF_FIXED_PITCH set means variable pitch.
  metrics.tmPitchAndFamily = static_cast<uint8_t>(
      (metrics.tmPitchAndFamily & 0xF0) | TMPF_TRUETYPE | TMPF_VECTOR |
      (font.FixedPitch ? 0 : TMPF_FIXED_PITCH));
  const uint8_t charSet =
      askedCharSet != DEFAULT_CHARSET ? askedCharSet
      : metrics.tmCharSet == SYMBOL_CHARSET ? SYMBOL_CHARSET
                                            : ANSI_CHARSET;
  metrics.tmCharSet = charSet;
  lf.lfCharSet = charSet;
  lf.lfHeight = metrics.tmHeight;
  lf.lfWidth = metrics.tmAveCharWidth;
  // The pitch bit has opposite senses in the two structures: set means variable in
  // tmPitchAndFamily but fixed in lfPitchAndFamily.
  lf.lfPitchAndFamily = static_cast<uint8_t>((metrics.tmPitchAndFamily & 0xF0) |
                                             (font.FixedPitch ? FIXED_PITCH : VARIABLE_PITCH));

  UnicodeString fullName = faceName;
  if (!SameNameIgnoringAsciiCase(font.Style, u"Regular") &&
      !SameNameIgnoringAsciiCase(font.Style, u"Book") && !font.Style.empty())
    fullName += u" " + font.Style;
  CopyName(entry.elfFullName, fullName);
  CopyName(entry.elfStyle, font.Style);
  CopyName(entry.elfScript, charSet == SYMBOL_CHARSET ? u"Symbol" : u"Western");
  // elfLogFont is the first member, so the callback can cast its pointer back to ENUMLOGFONTEXW.
  // Entry and metrics live on this stack frame, and a callback that wants them later must copy
  // them.
  return proc(&entry.elfLogFont, &metrics, TRUETYPE_FONTTYPE, lParam);
}

}  // namespace

int EnumFontFamiliesExW(HDC, const LOGFONTW* filter, FONTENUMPROCW proc, intptr_t lParam,
                        uint32_t) {
  if (filter == nullptr || proc == nullptr) return 0;
  // The search is bounded by LF_FACESIZE, so a name that fills the array without a terminator is
  // still read within it.
  const UnicodeString faceName(filter->lfFaceName,
                               std::find(filter->lfFaceName, filter->lfFaceName + LF_FACESIZE,
                                         u'\0'));
  int result = 1;
  if (faceName.empty()) {
    for (const UnicodeString& family : InstalledFontNames()) {
      const auto fonts = ListInstalledFonts(family);
      // RegularStyle needs at least one font.
      if (fonts.empty()) continue;
      result = ReportStyle(family, RegularStyle(fonts), filter->lfCharSet, proc, lParam);
      if (result == 0) break;
    }
    return result;
  }
  TServedFamily served = ServingFamily(faceName);
  KeepOnePerStyle(served.Fonts);
  for (const TInstalledFont& font : served.Fonts) {
    result = ReportStyle(served.FaceName, font, filter->lfCharSet, proc, lParam);
    if (result == 0) break;
  }
  return result;
}

std::vector<UnicodeString> InstalledFontNames() { return InstalledFontFamilies(); }
