// Placement of complex text: visual order from ICU's bidirectional
// algorithm, glyphs and advances from HarfBuzz shaping of each directional
// run, characters the font lacks from the fallback font that has them (see
// text_layout.h). Advances round as the width functions do (see fonts.h),
// so that a run without shaping changes measures exactly like
// GetTextExtentPoint32W.
#include <freetype/freetype.h>
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/text_layout.h"

namespace {

struct THbFace {
  explicit THbFace(FT_Face face) : Face(hb_ft_face_create_referenced(face)) {}
  ~THbFace() { hb_face_destroy(Face); }
  THbFace(const THbFace&) = delete;
  THbFace& operator=(const THbFace&) = delete;
  hb_face_t* Face;
};

}  // namespace

uint32_t GetFontLanguageInfo(const TGdiFont& font) {
  FT_Face ft = font.Face();
  if (ft == nullptr) return GCP_ERROR;
  THbFace face(ft);
  uint32_t result = 0;
  if (hb_ot_layout_has_substitution(face.Face)) result |= GCP_GLYPHSHAPE | GCP_LIGATE;
  if (hb_ot_layout_has_positioning(face.Face)) result |= GCP_USEKERNING | GCP_DIACRITIC;
  if (FT_HAS_KERNING(ft)) result |= GCP_USEKERNING;
  if (font.GlyphIndex(0x05D0) != 0 || font.GlyphIndex(0x0627) != 0) result |= GCP_REORDER;
  return result;
}

uint32_t GetFontLanguageInfo(HDC dc) {
  if (!dc) return GCP_ERROR;
  auto* font = static_cast<const TGdiFont*>(GetCurrentObject(dc, OBJ_FONT));
  if (!font) font = GetStockFont(SYSTEM_FONT);
  return font ? GetFontLanguageInfo(*font) : GCP_ERROR;
}

uint32_t GetCharacterPlacement(const TGdiFont& font, const char16_t* text, int count, int maxExtent,
                               GCP_RESULTSW* results, uint32_t flags) {
  if (results == nullptr || count <= 0 || text == nullptr) return 0;
  FT_Face ft = font.Face();
  if (ft == nullptr) return 0;

  // Directional runs in visual order, each shaped by the font that has its
  // characters (the selected one or a fallback).
  TLayoutOptions options;
  options.Reorder = (flags & GCP_REORDER) != 0;
  options.Direction = TParagraphDirection::FromText;
  if ((flags & GCP_CLASSIN) != 0 && results->lpClass != nullptr) {
    const auto first = static_cast<uint8_t>(results->lpClass[0]);
    if ((first & (GCPCLASS_PREBOUNDRTL | GCPCLASS_POSTBOUNDRTL)) != 0) {
      options.Direction = TParagraphDirection::RightToLeft;
    } else if ((first & (GCPCLASS_PREBOUNDLTR | GCPCLASS_POSTBOUNDLTR)) != 0) {
      options.Direction = TParagraphDirection::LeftToRight;
    }
  }
  options.Kerning = (flags & GCP_USEKERNING) != 0;
  options.Ligatures = (flags & GCP_LIGATE) != 0;
  TTextLayout layout;
  if (!LayOutText(font, std::u16string_view(text, static_cast<size_t>(count)), options, layout) &&
      options.Reorder) {
    options.Reorder = false;
    if (!LayOutText(font, std::u16string_view(text, static_cast<size_t>(count)), options, layout))
      return 0;
  }
  std::vector<uint32_t> glyphs;
  std::vector<int32_t> advances;
  std::vector<uint32_t> clusters;
  std::vector<const TGdiFont*> fonts;
  bool fallback = false;
  for (const TShapedGlyph& g : layout.Glyphs) {
    glyphs.push_back(std::min<uint32_t>(g.Glyph, 0xFFFF));
    advances.push_back(g.Advance);
    clusters.push_back(g.Cluster);
    fonts.push_back(g.Font);
    fallback |= g.Font != &font;
  }
  // Glyph indexes of fallback fonts mean nothing in the selected font; the
  // font remembers whose they are for the output that follows.
  if (fallback) {
    font.RememberPlacement(glyphs, std::move(fonts));
  } else {
    font.RememberPlacement({}, {});
  }
  // The visual order of the characters: the runs in visual order, each
  // right-to-left run read backwards.
  std::vector<int32_t> visualMap;
  visualMap.reserve(static_cast<size_t>(count));
  for (const TTextRun& run : layout.Runs) {
    for (uint32_t k = 0; k < run.Length; ++k) {
      const uint32_t i = run.RightToLeft ? run.Start + run.Length - 1 - k : run.Start + k;
      visualMap.push_back(static_cast<int32_t>(i));
    }
  }

  const auto glyphCount = static_cast<uint32_t>(glyphs.size());
  if ((results->lpGlyphs != nullptr || results->lpDx != nullptr) && glyphCount > results->nGlyphs) {
    results->nGlyphs = glyphCount;
    return 0;
  }

  // The leftmost glyph of every cluster; characters inside a cluster share
  // the slot of the character that starts it.
  std::vector<int32_t> slot(static_cast<size_t>(count), -1);
  for (uint32_t s = 0; s < glyphCount; ++s) {
    const uint32_t cl = clusters[s];
    if (cl < static_cast<uint32_t>(count) && slot[cl] < 0) slot[cl] = static_cast<int32_t>(s);
  }
  for (const TTextRun& run : layout.Runs) {
    int32_t current = -1;
    for (auto i = static_cast<int32_t>(run.Start); i < static_cast<int32_t>(run.Start + run.Length);
         ++i) {
      if (slot[static_cast<size_t>(i)] >= 0) {
        current = slot[static_cast<size_t>(i)];
      } else {
        slot[static_cast<size_t>(i)] = current;
      }
    }
  }

  // Positions add up in 64 bits and saturate where they are answered.
  std::vector<int64_t> slotX(glyphCount + 1, 0);
  for (uint32_t s = 0; s < glyphCount; ++s) slotX[s + 1] = slotX[s] + advances[s];
  auto saturated = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  const int32_t width = saturated(slotX[glyphCount]);

  results->nGlyphs = glyphCount;
  if (results->lpGlyphs != nullptr) {
    for (uint32_t s = 0; s < glyphCount; ++s) {
      results->lpGlyphs[s] = static_cast<char16_t>(std::min<uint32_t>(glyphs[s], 0xFFFF));
    }
  }
  if (results->lpDx != nullptr) std::copy(advances.begin(), advances.end(), results->lpDx);
  for (int i = 0; i < count; ++i) {
    const int32_t s = std::max(0, slot[static_cast<size_t>(i)]);
    if (results->lpOrder != nullptr) results->lpOrder[i] = static_cast<uint32_t>(s);
    if (results->lpCaretPos != nullptr)
      results->lpCaretPos[i] = saturated(slotX[static_cast<size_t>(s)]);
    if (results->lpOutString != nullptr) {
      results->lpOutString[i] = text[visualMap[static_cast<size_t>(i)]];
    }
  }
  results->nMaxFit = count;
  if ((flags & GCP_MAXEXTENT) != 0 && width > maxExtent) {
    // Characters in logical order whose glyphs end within the extent.
    int32_t fit = 0;
    for (int i = 0; i < count; ++i) {
      const auto s = static_cast<size_t>(std::max(0, slot[static_cast<size_t>(i)]));
      if (slotX[s + 1] > maxExtent) break;
      fit = i + 1;
    }
    results->nMaxFit = fit;
  }
  const int32_t height = font.TextMetrics().tmHeight;
  return static_cast<uint32_t>(std::clamp(width, 0, 0xFFFF)) |
         static_cast<uint32_t>(std::clamp(height, 0, 0xFFFF)) << 16;
}

uint32_t GetCharacterPlacementW(HDC dc, const char16_t* text, int count, int maxExtent,
                                GCP_RESULTSW* results, uint32_t flags) {
  if (!dc) return 0;
  auto* font = static_cast<const TGdiFont*>(GetCurrentObject(dc, OBJ_FONT));
  if (!font) font = GetStockFont(SYSTEM_FONT);
  return font ? GetCharacterPlacement(*font, text, count, maxExtent, results, flags) : 0;
}
