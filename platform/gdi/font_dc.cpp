// Font queries on a device context: they answer for the font selected into
// it, in that font's logical units whatever the mapping or world transform.
#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"

namespace {

// The selected font; a context that never had one selected measures with
// the system font.
const TGdiFont* SelectedFont(HDC dc) {
  // Null is the one failure the functions below have to handle; each turns it into its own failure
  // value, which is false, 0 or GDI_ERROR.
  if (!dc) return nullptr;
  if (auto* font = static_cast<const TGdiFont*>(GetCurrentObject(dc, OBJ_FONT))) return font;
  return GetStockFont(SYSTEM_FONT);
}

}  // namespace

bool GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  const TGdiFont* font = SelectedFont(dc);
  // The font-level query fills the whole structure first, because the two aspect fields are then
  // replaced with the resolution of this device. On failure they are not touched.
  if (!font || !GetTextMetrics(*font, metrics)) return false;
  metrics->tmDigitizedAspectX = GetDeviceCaps(dc, LOGPIXELSX);
  metrics->tmDigitizedAspectY = GetDeviceCaps(dc, LOGPIXELSY);
  return true;
}

int GetTextFaceW(HDC dc, int count, char16_t* faceName) {
  const TGdiFont* font = SelectedFont(dc);
  return font ? GetTextFace(*font, count, faceName) : 0;
}

uint32_t GetOutlineTextMetricsW(HDC dc, uint32_t size, OUTLINETEXTMETRICW* metrics) {
  const TGdiFont* font = SelectedFont(dc);
  if (!font) return 0;
  const uint32_t result = GetOutlineTextMetrics(*font, size, metrics);
  // The aspect fields lie inside otmTextMetrics, which ends before otmFiller, so they are written
  // only when the caller's buffer reaches that far. With a smaller size these writes would run
  // past its end.
  if (metrics && size >= offsetof(OUTLINETEXTMETRICW, otmFiller)) {
    metrics->otmTextMetrics.tmDigitizedAspectX = GetDeviceCaps(dc, LOGPIXELSX);
    metrics->otmTextMetrics.tmDigitizedAspectY = GetDeviceCaps(dc, LOGPIXELSY);
  }
  return result;
}

bool GetTextExtentPoint32W(HDC dc, const char16_t* text, int count, SIZE* size) {
  const TGdiFont* font = SelectedFont(dc);
  // The && stops at a null font, so `size` is left unwritten when there is nothing to measure
  // with.
  return font && GetTextExtentPoint32(*font, text, count, size);
}

bool GetTextExtentExPointW(HDC dc, const char16_t* text, int count, int maxExtent, int* fit,
                           int* partialExtents, SIZE* size) {
  const TGdiFont* font = SelectedFont(dc);
  return font && GetTextExtentExPoint(*font, text, count, maxExtent, fit, partialExtents, size);
}

bool GetCharWidth32W(HDC dc, uint32_t first, uint32_t last, int32_t* widths) {
  const TGdiFont* font = SelectedFont(dc);
  return font && GetCharWidth32(*font, first, last, widths);
}

bool GetCharWidthW(HDC dc, uint32_t first, uint32_t last, int32_t* widths) {
  // Passing through GetCharWidth32W keeps the two calls in step: the same range gives the same
  // widths.
  return GetCharWidth32W(dc, first, last, widths);
}

bool GetCharWidthA(HDC dc, uint32_t first, uint32_t last, int32_t* widths) {
  const TGdiFont* font = SelectedFont(dc);
  // The codes go unconverted to the font-level GetCharWidthA, not to GetCharWidth32 as in the wide
  // version.
  return font && GetCharWidthA(*font, first, last, widths);
}

bool GetCharABCWidthsW(HDC dc, uint32_t first, uint32_t last, ABC* widths) {
  const TGdiFont* font = SelectedFont(dc);
  return font && GetCharABCWidths(*font, first, last, widths);
}

uint32_t GetGlyphIndicesW(HDC dc, const char16_t* text, int count, uint16_t* glyphs,
                          uint32_t flags) {
  const TGdiFont* font = SelectedFont(dc);
  // Callers must compare with GDI_ERROR here, not with 0 as for GetTextFaceW.
  return font ? GetGlyphIndices(*font, text, count, glyphs, flags) : GDI_ERROR;
}

uint32_t GetFontUnicodeRanges(HDC dc, GLYPHSET* glyphSet) {
  const TGdiFont* font = SelectedFont(dc);
  return font ? GetFontUnicodeRanges(*font, glyphSet) : 0;
}

uint32_t GetGlyphOutlineW(HDC dc, uint32_t ch, uint32_t format, GLYPHMETRICS* metrics,
                          uint32_t size, void* buffer, const MAT2* matrix) {
  const TGdiFont* font = SelectedFont(dc);
  return font ? GetGlyphOutline(*font, ch, format, metrics, size, buffer, matrix) : GDI_ERROR;
}

uint32_t GetFontData(HDC dc, uint32_t table, uint32_t offset, void* buffer, uint32_t size) {
  const TGdiFont* font = SelectedFont(dc);
  // TFontFace::FontData uses GDI_ERROR for a missing table too, while its 0 means that no bytes
  // are left at the offset.
  return font ? GetFontData(*font, table, offset, buffer, size) : GDI_ERROR;
}
