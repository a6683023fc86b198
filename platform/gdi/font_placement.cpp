// Placement of complex text: visual order from ICU's bidirectional
// algorithm, glyphs and advances from HarfBuzz shaping of each directional
// run. Advances round as the width functions do (see fonts.h), so that a
// run without shaping changes measures exactly like GetTextExtentPoint32W.
#include <freetype/freetype.h>
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubidi.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"

namespace {

// Simulated bold widens every advance by this share of the em, as in the
// width functions.
constexpr double kBoldExtraPerEm = 1.0 / 24.0;

struct THbFace {
  explicit THbFace(FT_Face face) : Face(hb_ft_face_create_referenced(face)) {}
  ~THbFace() { hb_face_destroy(Face); }
  THbFace(const THbFace&) = delete;
  THbFace& operator=(const THbFace&) = delete;
  hb_face_t* Face;
};

struct TBidi {
  explicit TBidi(int count) {
    UErrorCode err = U_ZERO_ERROR;
    Para = ubidi_openSized(count, 0, &err);
    if (U_FAILURE(err)) Para = nullptr;
  }
  ~TBidi() {
    if (Para) ubidi_close(Para);
  }
  TBidi(const TBidi&) = delete;
  TBidi& operator=(const TBidi&) = delete;
  UBiDi* Para;
};

struct TShapedRun {
  int32_t Start = 0;
  int32_t Length = 0;
  bool RightToLeft = false;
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

  // Directional runs in visual order.
  std::vector<TShapedRun> runs;
  std::vector<int32_t> visualMap(static_cast<size_t>(count));
  TBidi bidi(count);
  bool ordered = false;
  if ((flags & GCP_REORDER) != 0 && bidi.Para != nullptr) {
    UBiDiLevel level = UBIDI_DEFAULT_LTR;
    if ((flags & GCP_CLASSIN) != 0 && results->lpClass != nullptr) {
      const auto first = static_cast<uint8_t>(results->lpClass[0]);
      if ((first & (GCPCLASS_PREBOUNDRTL | GCPCLASS_POSTBOUNDRTL)) != 0) {
        level = 1;
      } else if ((first & (GCPCLASS_PREBOUNDLTR | GCPCLASS_POSTBOUNDLTR)) != 0) {
        level = 0;
      }
    }
    UErrorCode err = U_ZERO_ERROR;
    ubidi_setPara(bidi.Para, reinterpret_cast<const UChar*>(text), count, level, nullptr, &err);
    const int32_t runCount = U_SUCCESS(err) ? ubidi_countRuns(bidi.Para, &err) : 0;
    if (U_SUCCESS(err)) {
      for (int32_t i = 0; i < runCount; ++i) {
        TShapedRun run;
        run.RightToLeft = ubidi_getVisualRun(bidi.Para, i, &run.Start, &run.Length) == UBIDI_RTL;
        runs.push_back(run);
      }
      ubidi_getVisualMap(bidi.Para, visualMap.data(), &err);
      ordered = U_SUCCESS(err);
    }
  }
  if (!ordered) {
    runs.assign(1, TShapedRun{0, count, false});
    for (int i = 0; i < count; ++i) visualMap[static_cast<size_t>(i)] = i;
  }

  // Shape each run; HarfBuzz gives right-to-left glyphs in visual order.
  THbFace face(ft);
  std::unique_ptr<hb_font_t, decltype(&hb_font_destroy)> hbFont(hb_font_create(face.Face),
                                                                &hb_font_destroy);
  const int upem = std::max<int>(1, hb_face_get_upem(face.Face));
  hb_font_set_scale(hbFont.get(), upem, upem);
  const double scaleX = font.EmSize() * font.WidthScale() / upem;
  const double boldExtra = font.SimulatedBold() ? font.EmSize() * kBoldExtraPerEm : 0;
  hb_feature_t features[3];
  unsigned featureCount = 0;
  if ((flags & GCP_USEKERNING) == 0) {
    features[featureCount++] = {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START,
                                HB_FEATURE_GLOBAL_END};
  }
  if ((flags & GCP_LIGATE) == 0) {
    features[featureCount++] = {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START,
                                HB_FEATURE_GLOBAL_END};
    features[featureCount++] = {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START,
                                HB_FEATURE_GLOBAL_END};
  }

  std::vector<uint32_t> glyphs;
  std::vector<int32_t> advances;
  std::vector<uint32_t> clusters;
  std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> buffer(hb_buffer_create(),
                                                                    &hb_buffer_destroy);
  for (const TShapedRun& run : runs) {
    hb_buffer_clear_contents(buffer.get());
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text), count,
                        static_cast<unsigned>(run.Start), run.Length);
    hb_buffer_set_direction(buffer.get(), run.RightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(hbFont.get(), buffer.get(), features, featureCount);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), &n);
    for (unsigned g = 0; g < n; ++g) {
      glyphs.push_back(info[g].codepoint);
      clusters.push_back(info[g].cluster);
      const int32_t a = pos[g].x_advance;
      advances.push_back(a == 0 ? 0
                                : static_cast<int32_t>(std::floor(a * scaleX + boldExtra + 0.5)));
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
  for (const TShapedRun& run : runs) {
    int32_t current = -1;
    for (int32_t i = run.Start; i < run.Start + run.Length; ++i) {
      if (slot[static_cast<size_t>(i)] >= 0) {
        current = slot[static_cast<size_t>(i)];
      } else {
        slot[static_cast<size_t>(i)] = current;
      }
    }
  }

  std::vector<int32_t> slotX(glyphCount + 1, 0);
  for (uint32_t s = 0; s < glyphCount; ++s) slotX[s + 1] = slotX[s] + advances[s];
  const int32_t width = slotX[glyphCount];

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
    if (results->lpCaretPos != nullptr) results->lpCaretPos[i] = slotX[static_cast<size_t>(s)];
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
