// The glyph-outline writer of Type3 glyphs: the outline writer of the text
// output, run into a glyph's own buffer at an em of 1000 with the box of
// the outline points measured.
#include <cmath>
#include <cstdint>
#include <string>

#include "pdf/ZqPdfDC.h"

namespace {

int32_t Scaled(int32_t v, float s) {
  const double r = std::nearbyint(static_cast<double>(v) * s);
  if (!(r > -2147483647.0)) return -2147483647;
  if (!(r < 2147483647.0)) return 2147483647;
  return static_cast<int32_t>(r);
}

int32_t Negated(int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }

}  // namespace

int32_t TZqGenericPSDevice::AppendType3GlyphOutlines(const char16_t* text, int32_t count,
                                                     const LOGFONTW& font,
                                                     TZqPDFDeviceWorkBuffer& buffer, float sx) {
  if (text == nullptr || count <= 0) return -1;
  TZqDCStackVar& s = *DCData();
  // The outline writer reads the font, face and alignment of the DC state,
  // writes into the device's buffer and closes with a fill only outside a
  // path bracket: all of it is lent to the glyph and given back.
  struct TLent {
    TZqGenericPSDevice& d;
    TZqDCStackVar& s;
    LOGFONTW font;
    std::u16string face;
    TZqTextAlign align;
    TZqPDFDeviceWorkBuffer* buffer;
    int32_t pathLevel;
    ~TLent() {
      s.fFontData = font;
      s.faFontName = face;
      s.fCurrTextAlign = align;
      d.FBuffer = buffer;
      d.fPathLevel = pathLevel;
    }
  } lent{*this, s, s.fFontData, s.faFontName, s.fCurrTextAlign, FBuffer, fPathLevel};

  s.fFontData = font;
  s.fFontData.lfHeight = -1000;
  s.fFontData.lfEscapement = 0;
  s.fFontData.lfOrientation = 0;
  std::u16string face;
  for (char16_t c : font.lfFaceName) {
    if (c == 0) break;
    face += c;
  }
  s.faFontName = face;
  s.fCurrTextAlign.Include(zqal_Special);
  FBuffer = &buffer;
  fPathLevel = 0;
  buffer.bbox = TZqRect{};
  const int32_t width = AppendGlyphOutlines(text, count, false, nullptr, true, 0, 0, sx, 1.0f);
  if (width >= 0) {
    // The writer measured the points as the drawing layer gave them (y
    // downwards); the glyph's box is in glyph space (y upwards).
    const TZqRect raw = buffer.bbox;
    buffer.bbox = TZqRect{Scaled(raw.Left, sx), Negated(raw.Bottom), Scaled(raw.Right, sx),
                          Negated(raw.Top)};
  }
  return width;
}
