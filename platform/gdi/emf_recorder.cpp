/*
 * Records the calls made on a device context as an enhanced metafile. An override runs the
 * TDeviceContext call first, which checks the arguments, updates the state and reaches the Device
 * hooks; these paint nothing and just gather pixel bounds in FCall. The record is written
 * afterwards, so it can carry those bounds, and FNesting keeps calls made inside another call from
 * being recorded twice. Objects get a table slot and a create record the first time a record names
 * them. Finish appends the end record and patches the header, and CloseEnhMetaFile turns the bytes
 * into a metafile, writing the output file if there is one.
 */
#include "platform/gdi/emf_recorder.h"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "platform/gdi/dc_dib.h"
#include "platform/gdi/dc_cairo_pen.h"
#include "platform/gdi/dc_raster_ops.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/fonts.h"
#include "platform/graphics/bmp_codec.h"
#include "platform/graphics/dib.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace {

// Bounds of a record that touches no pixel.
constexpr RECT kNoBounds{0, 0, -1, -1};
// Size of the logical-font record written after the object index: the
// font, then its full name, style, version and PANOSE fields, left empty.
constexpr size_t kLogFontPanoseSize = 320;
// Fixed parts of the records that carry a bitmap.
constexpr uint32_t kBitBltFixedSize = 100;
// Eight bytes more than the bit-block form, for the width and height of the source that BlitRecord
// appends to the other blit types.
constexpr uint32_t kStretchBltFixedSize = 108;
// Type and size (8), bounds (16), then fourteen 32-bit fields (56) make 80. StretchDIBits uses it
// as the offset of the bitmap header, so it must change with the fields written there.
constexpr uint32_t kStretchDIBitsFixedSize = 80;
// Type and size, then object index, colour usage and two offset and size pairs: 8 + 24 bytes.
constexpr uint32_t kDibBrushFixedSize = 32;
// Type and size (8), bounds (16) and the thirteen words of WriteTextRecord (52). The string starts
// right after them.
constexpr uint32_t kExtTextOutFixedSize = 76;
// Entries of a handle table (16-bit count, index 0 reserved).
constexpr size_t kMaxHandles = 0xFFFF;

// Converts with saturation, because casting a double outside the range of int32_t is undefined in
// C++. Coordinates that a transform has blown up end at the nearest limit instead.
int32_t ClampToInt(double v) {
  // Only NaN differs from itself; it becomes 0, since the comparisons below would both let it
  // through to the cast.
  if (!(v == v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(v);
}

// Device pixels are rounded halves up, as the device context rounds them.
int32_t ToPixel(double v) { return ClampToInt(std::floor(v + 0.5)); }

// Decides between the 16-bit and the 32-bit form of a point record. One coordinate outside
// -32768..32767 sends the whole record to the wide form; an empty list fits.
bool FitsInt16(const POINT* points, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (points[i].x < INT16_MIN || points[i].x > INT16_MAX || points[i].y < INT16_MIN ||
        points[i].y > INT16_MAX) {
      return false;
    }
  }
  return true;
}

// The pixels of an image surface in area (outside the surface: white), as
// a top-down picture, optionally mirrored.
TDibImage SurfaceImage(cairo_surface_t* surface, const RECT& area, bool mirrorX, bool mirrorY) {
  TDibImage image;
  // The area must have its edges in order: a negative width or height would turn into a huge size
  // in the assign below. CaptureSource swaps the edges before it calls.
  image.Width = area.right - area.left;
  image.Height = area.bottom - area.top;
  image.Pixels.assign(static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height),
                      kOpaqueWhite);
  // Cairo may hold drawing that has not reached the memory yet, so the surface is flushed before
  // its bytes are read.
  cairo_surface_flush(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  // A surface without accessible pixels gives a white picture of the requested size, not an error.
  if (data == nullptr) return image;
  const int stride = cairo_image_surface_get_stride(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
  for (int32_t row = 0; row < image.Height; ++row) {
    // Mirroring reverses the reading order inside the area. With top 10 and height 5, target row 0
    // reads surface row 14 and row 4 reads row 10.
    const int32_t sy = area.top + (mirrorY ? image.Height - 1 - row : row);
    // Rows outside the surface are skipped and keep the white they were filled with; columns below
    // work the same way.
    if (sy < 0 || sy >= height) continue;
    const auto* source = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(sy) * stride);
    uint32_t* target = image.Row(row);
    for (int32_t column = 0; column < image.Width; ++column) {
      const int32_t sx = area.left + (mirrorX ? image.Width - 1 - column : column);
      if (sx < 0 || sx >= width) continue;
      // Without an alpha channel the top byte of a cairo pixel is undefined, so it is forced to
      // opaque.
      target[column] = alpha ? source[sx] : (source[sx] | 0xFF000000u);
    }
  }
  return image;
}

// A DIB of the image at 1 (black and white), 24 or 32 bits per pixel. The
// 32-bit form keeps the premultiplied pixels as they are, the form alpha
// blends store.
TEncodedDib EncodeImage(TDibImage& image, uint16_t bitCount) {
  // The depth and, for 1 bit, the black and white palette are set in the caller's image itself, so
  // the image should not be reused for another depth afterwards.
  if (bitCount != 32) {
    image.BitCount = bitCount;
    if (bitCount == 1) image.Palette = DefaultPalette(1);
    return EncodeDib(image, TDibEncodeOptions{bitCount, BI_RGB, true, false});
  }
  TEncodedDib dib;
  // The record writer serves here as a plain byte buffer: no Begin or End, just the 40 bytes of a
  // BITMAPINFOHEADER.
  TEmfRecordWriter header;
  header.Put32(kBitmapInfoHeaderSize);
  header.PutI32(image.Width);
  header.PutI32(image.Height);  // bottom-up rows
  header.Put16(1);
  header.Put16(32);
  header.Put32(BI_RGB);
  header.Put32(static_cast<uint32_t>(image.Pixels.size() * 4));
  // Resolution and colour counts, four 32-bit fields, stay zero; a 32-bit DIB has no colour table
  // here.
  header.PutZeros(16);
  dib.Info = std::move(header.Data());
  dib.Bits.resize(image.Pixels.size() * 4);
  const size_t rowBytes = static_cast<size_t>(image.Width) * 4;
  for (int32_t y = 0; y < image.Height; ++y) {
    // The positive height in the header promises bottom-up rows, so the top row goes last: with
    // height 3, row 0 lands at offset 2 * rowBytes. Rows of 32-bit pixels need no padding.
    std::memcpy(dib.Bits.data() + static_cast<size_t>(image.Height - 1 - y) * rowBytes,
                image.Row(y), rowBytes);
  }
  return dib;
}

// The brush must have a pattern surface, since its size is read without a check; WriteCreateRecord
// handles brushes without one before it gets here.
TDibImage PatternImage(const TGdiBrush& brush) {
  cairo_surface_t* surface = brush.PatternSurface();
  const RECT area{0, 0, cairo_image_surface_get_width(surface),
                  cairo_image_surface_get_height(surface)};
  return SurfaceImage(surface, area, false, false);
}

TEncodedDib MonochromePatternDib(const TGdiBrush& brush) {
  TDibImage image = PatternImage(brush);
  return EncodeImage(image, 1);
}

// The pattern of a brush: the DIB it was made from at its own depth and
// with its own colour table (an indexed one), else its pixels at 24 bits.
TEncodedDib PatternDib(const TGdiBrush& brush) {
  const std::vector<uint8_t>& packed = brush.PackedDib();
  if (!packed.empty()) {
    try {
      TDibImage image = DecodePackedDib(packed);
      // Only indexed bitmaps with a colour table keep their depth. Deeper ones leave the block and
      // are taken from the surface at 24 bits, as are those whose decoding throws.
      if (image.BitCount <= 8 && !image.Palette.empty()) {
        return EncodeDib(image, TDibEncodeOptions{image.BitCount, BI_RGB, true, false});
      }
    } catch (const Exception&) {
      // The brush checked its DIB when it was made; its pixels serve.
    }
  }
  TDibImage image = PatternImage(brush);
  return EncodeImage(image, 24);
}

// A device path in cairo's space, where pixel (x, y) covers x..x+1.
void AddPathToCairo(cairo_t* cr, const TPathData& path) {
  const std::vector<TPointF>& p = path.Points();
  const std::vector<BYTE>& t = path.Types();
  for (size_t i = 0; i < p.size(); ++i) {
    // The close flag is combined with the point type, so it is masked off before the type is
    // compared and tested on its own at the end of the step.
    const BYTE kind = t[i] & ~PT_CLOSEFIGURE;
    if (kind == PT_MOVETO) {
      // The half pixel moves a point from a pixel position to the centre of that pixel in cairo's
      // space.
      cairo_move_to(cr, p[i].x + 0.5, p[i].y + 0.5);
    } else if (kind == PT_BEZIERTO && i + 2 < p.size()) {
      cairo_curve_to(cr, p[i].x + 0.5, p[i].y + 0.5, p[i + 1].x + 0.5, p[i + 1].y + 0.5,
                     p[i + 2].x + 0.5, p[i + 2].y + 0.5);
      // Together with the loop's own increment this consumes the three points of the curve. It
      // also leaves i on the end point, whose type is the one that the close flag test below must
      // see.
      i += 2;
    } else {
      // A curve with fewer than three points left also ends up here and is drawn as lines, which
      // keeps the reads inside the array.
      cairo_line_to(cr, p[i].x + 0.5, p[i].y + 0.5);
    }
    if (t[i] & PT_CLOSEFIGURE) cairo_close_path(cr);
  }
}

// The pixels a blit reads from its source context, as a DIB laid out the
// way the destination receives them. False when the source has no pixels,
// is rotated or the area is empty.
struct TCapturedSource {
  TEncodedDib Dib;
  // The size is in the source's device pixels, not in its logical units, and is taken after the
  // edges were put in order.
  int32_t Width = 0;
  int32_t Height = 0;
};

bool CaptureSource(HDC source, int xSource, int ySource, int widthSource, int heightSource,
                   uint16_t bitCount, TCapturedSource& out) {
  if (source == nullptr || source->SourceSurface() == nullptr) return false;
  const TAffine& m = source->LogicalToDevice();
  // With rotation or shear the source area is no upright rectangle of pixels, so it cannot be
  // copied row by row.
  if (!m.IsAxisAligned()) return false;
  const TPointF a = m.Apply(xSource, ySource);
  // The sum is made in double because xSource + widthSource could overflow an int.
  const TPointF b = m.Apply(static_cast<double>(xSource) + widthSource,
                            static_cast<double>(ySource) + heightSource);
  RECT area{ToPixel(a.x), ToPixel(a.y), ToPixel(b.x), ToPixel(b.y)};
  // A mirrored source mirrors the picture; the record keeps a plain one.
  const bool mirrorX = area.right < area.left, mirrorY = area.bottom < area.top;
  // The edges are swapped only after both mirror flags were taken from their original order.
  // Corners at 10 and 0 become the area 0..10 with mirrorX set, and SurfaceImage then reads it
  // from right to left.
  if (mirrorX) std::swap(area.left, area.right);
  if (mirrorY) std::swap(area.top, area.bottom);
  // The differences are taken in 64 bits, as two clamped corners can lie further apart than an
  // int32_t can hold. The check stands before SurfaceImage because that allocates the picture.
  if (!ValidBitmapSize(int64_t{area.right} - area.left, int64_t{area.bottom} - area.top)) {
    return false;
  }
  TDibImage image = SurfaceImage(source->SourceSurface(), area, mirrorX, mirrorY);
  const HBITMAP bitmap = static_cast<HBITMAP>(source->GetCurrentObject(OBJ_BITMAP));
  // A monochrome source is stored at 1 bit, so that the colours of the contexts can still be
  // applied on playback. An alpha blend at 32 bits needs its pixels unchanged and is left alone.
  if (bitCount != 32 && bitmap != nullptr && bitmap->IsMonochrome()) bitCount = 1;
  out.Width = image.Width;
  out.Height = image.Height;
  out.Dib = EncodeImage(image, bitCount);
  return true;
}

}  // namespace

// ---- Calls and bounds ----

// One drawing call in progress. Only the outermost call records: what a
// call does through other virtual calls belongs to its own record.
class TEnhMetaFileDC::TCall {
public:
  // Whether this call records is settled once, before the nesting count rises. An inner call finds
  // the count above zero, neither records nor resets FCall, and so its pixels add to the box of
  // the outermost call.
  explicit TCall(TEnhMetaFileDC& dc) : FDc(dc), FRecords(dc.FNesting == 0 && !dc.FFinished) {
    if (FRecords) dc.FCall = TPixelBounds{};
    ++dc.FNesting;
  }
  // Runs after the record was written, since the scope object outlives the write. The call's box
  // then joins the box of the whole picture, even for a call whose record has no bounds of its
  // own.
  ~TCall() {
    --FDc.FNesting;
    if (FRecords && !FDc.FCall.Empty) FDc.FPicture.Add(FDc.FCall.Box);
  }
  // A copy would lower the nesting count a second time when destroyed.
  TCall(const TCall&) = delete;
  TCall& operator=(const TCall&) = delete;
  bool Records() const { return FRecords; }

private:
  TEnhMetaFileDC& FDc;
  bool FRecords;
};

void TEnhMetaFileDC::TPixelBounds::Add(const RECT& r) {
  // Boxes are inclusive at all four edges, so right == left is one pixel wide and valid. Only
  // reversed edges, such as those of kNoBounds, mean nothing was touched.
  if (r.right < r.left || r.bottom < r.top) return;
  // The first rectangle replaces the box instead of joining it; otherwise the initial coordinates
  // would count as a drawn pixel.
  if (Empty) {
    Box = r;
    Empty = false;
    return;
  }
  Box.left = std::min(Box.left, r.left);
  Box.top = std::min(Box.top, r.top);
  Box.right = std::max(Box.right, r.right);
  Box.bottom = std::max(Box.bottom, r.bottom);
}

// The arguments are the extreme pixel positions reached; the pixels they
// fall in count, cut to the clip.
void TEnhMetaFileDC::AddPixels(double left, double top, double right, double bottom) {
  // Rounds outwards so that partly touched pixels count: 2.3 to 7.1 becomes 2 to 8.
  RECT r{ClampToInt(std::floor(left)), ClampToInt(std::floor(top)), ClampToInt(std::ceil(right)),
         ClampToInt(std::ceil(bottom))};
  // Callers subtract one from the far edge, which can put it before the near edge for a very thin
  // shape. A path with all points at x = 5 arrives as 5 to 4 and is widened to the single pixel 5.
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  if (const TRegionData* clip = DeviceClip()) {
    // An empty clip lets nothing through, which differs from a null clip, where nothing is cut.
    if (clip->IsEmpty()) return;
    const RECT box = clip->Bounds();
    // The clip's box is half open, hence the minus one on its right and bottom below. A shape
    // wholly outside comes out with reversed edges, which Add ignores. Only the bounding box of
    // the clip is used, so the result may be larger than what a complex region shows.
    r.left = std::max(r.left, box.left);
    r.top = std::max(r.top, box.top);
    r.right = std::min(r.right, box.right - 1);
    r.bottom = std::min(r.bottom, box.bottom - 1);
  }
  FCall.Add(r);
}

// Only meaningful once the base call has run its Device hooks. Before that the box is still empty
// and the record would claim to touch no pixel.
RECT TEnhMetaFileDC::CallBounds() const { return FCall.Empty ? kNoBounds : FCall.Box; }

// A fill ends before its far edges, so a square path from 0 to 10 covers the pixels 0 to 9. The
// fill mode does not matter, as the box of the path is taken whole.
void TEnhMetaFileDC::DeviceFillPath(const TPathData& path, int, const TGdiBrush&) {
  if (path.IsEmpty()) return;
  TPointF low, high;
  path.Bounds(low, high);
  AddPixels(low.x, low.y, high.x - 1, high.y - 1);
}

// A wide pen reaches as far as its stroke outline: the joins count with the
// miter only where the miter limit lets it be drawn, and caps as drawn.
void TEnhMetaFileDC::DeviceStrokePath(const TPathData& path, const TGdiPen& pen,
                                      const TAffine& penMatrix) {
  if (path.IsEmpty()) return;
  TPointF low, high;
  path.Bounds(low, high);
  // The square root of the determinant is the mean scale of the pen matrix. A pen 4 wide under a
  // scale of 2 by 8 has determinant 16 and counts as 4 * 4 = 16 pixels. Cosmetic pens stay one
  // pixel wide under any transform.
  const double deviceWidth =
      pen.IsCosmetic() ? 1 : pen.Width() * std::sqrt(std::abs(penMatrix.Determinant()));
  // A matrix that cannot be inverted is handled here too, because cairo would go into an error
  // state when it is set.
  if (deviceWidth < 1.5 || !penMatrix.IsInvertible()) {
    // One-pixel lines touch the pixels of the points they pass.
    AddPixels(low.x, low.y, high.x, high.y);
    return;
  }
  // The surface exists just to obtain a context. Stroke extents are computed from the geometry and
  // do not depend on the size of the surface.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  // The path must be added before the matrix is set: its points are device positions, while the
  // matrix is meant for the shape of the pen alone. In the other order the path would be
  // transformed a second time.
  AddPathToCairo(cr, path);
  const cairo_matrix_t m{penMatrix.m11, penMatrix.m12, penMatrix.m21, penMatrix.m22, 0, 0};
  cairo_set_matrix(cr, &m);
  SetCairoPenShape(cr, pen, State().MiterLimit);
  // The extents come in pen space; their corners give the device box.
  double ux0 = 0, uy0 = 0, ux1 = 0, uy1 = 0;
  cairo_stroke_extents(cr, &ux0, &uy0, &ux1, &uy1);
  // Cairo keeps the first error in the context, so one check after the last step covers the whole
  // sequence.
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    // Out of cairo's range: the whole miter around every point.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // The widest reach of a join around a point, with 1.5 as the floor for small miter limits. A
    // pen 10 pixels wide with limit 10 reaches 5 * 10 = 50 pixels to each side.
    const double reach = deviceWidth / 2 * std::max(1.5, static_cast<double>(State().MiterLimit));
    AddPixels(low.x - reach, low.y - reach, high.x + reach, high.y + reach);
    return;
  }
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool first = true;
  // The four corners are mapped one by one because a rotating pen matrix can make any of them the
  // extreme one.
  for (const auto& [ux, uy] :
       {std::pair{ux0, uy0}, std::pair{ux1, uy0}, std::pair{ux0, uy1}, std::pair{ux1, uy1}}) {
    double dx = ux, dy = uy;
    cairo_user_to_device(cr, &dx, &dy);
    x0 = first ? dx : std::min(x0, dx);
    x1 = first ? dx : std::max(x1, dx);
    y0 = first ? dy : std::min(y0, dy);
    y1 = first ? dy : std::max(y1, dy);
    first = false;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  // Pixels whose area the outline covers; the box's far edges end the
  // pixels before them.
  AddPixels(x0, y0, x1 - 1, y1 - 1);
}

void TEnhMetaFileDC::DeviceFillRect(const RECT& r, const TGdiBrush&) {
  // The rectangle is half open and the box is inclusive, so an empty rectangle must be left out
  // here; AddPixels would widen it to a pixel.
  if (r.right > r.left && r.bottom > r.top) AddPixels(r.left, r.top, r.right - 1, r.bottom - 1);
}

// Counts the whole rectangle whatever the raster operation does. The brush is passed to satisfy
// the signature and has no influence on the bounds.
void TEnhMetaFileDC::DevicePatBlt(const RECT& r, DWORD) { DeviceFillRect(r, CurrentBrush()); }

void TEnhMetaFileDC::DeviceStretchBlt(const RECT& d, cairo_surface_t*, const RECT&, bool, DWORD) {
  // A mirrored blit has its edges reversed, so they are ordered before the far ones are reduced by
  // one.
  AddPixels(std::min(d.left, d.right), std::min(d.top, d.bottom), std::max(d.left, d.right) - 1,
            std::max(d.top, d.bottom) - 1);
}

// Shares the stretch bounds, where just the destination rectangle counts; the copy operation
// passed along is not looked at.
void TEnhMetaFileDC::DeviceAlphaBlend(const RECT& d, cairo_surface_t* s, const RECT& r,
                                      BLENDFUNCTION) {
  DeviceStretchBlt(d, s, r, false, SRCCOPY);
}

void TEnhMetaFileDC::DeviceTransparentBlt(const RECT& d, cairo_surface_t* s, const RECT& r,
                                          COLORREF) {
  DeviceStretchBlt(d, s, r, false, SRCCOPY);
}

void TEnhMetaFileDC::DeviceGradientFill(const TRIVERTEX* vertices, ULONG vertexCount, const void*,
                                        ULONG, ULONG) {
  // The first vertex seeds the box, so there must be one. The mesh is not consulted: vertices that
  // no mesh entry names widen the box as well.
  if (vertexCount == 0) return;
  double x0 = vertices[0].x, x1 = x0, y0 = vertices[0].y, y1 = y0;
  for (ULONG i = 1; i < vertexCount; ++i) {
    x0 = std::min<double>(x0, vertices[i].x);
    x1 = std::max<double>(x1, vertices[i].x);
    y0 = std::min<double>(y0, vertices[i].y);
    y1 = std::max<double>(y1, vertices[i].y);
  }
  AddPixels(x0, y0, x1 - 1, y1 - 1);
}

// Text covers its advance box from the font's ascent to its descent,
// widened where the first glyph's ink starts before its pen position or the
// last one's ends past the run (and by the slant of a simulated italic).
void TEnhMetaFileDC::DeviceDrawGlyphs(const TDeviceGlyphRun& run) {
  // The first and last glyph are read below without further checks, so a run without glyphs, font
  // or offsets has to end here.
  if (run.Count == 0 || run.Font == nullptr || run.Offsets == nullptr) return;
  const TGdiFont& font = *run.Font;
  const TEXTMETRICW& tm = font.TextMetrics();
  const TPointF& first = run.Offsets[0];
  const TPointF& last = run.Offsets[run.Count - 1];
  const ABC firstAbc = font.GlyphABC(run.Glyphs[0]);
  const ABC lastAbc = font.GlyphABC(run.Glyphs[run.Count - 1]);
  // The run's width is among the candidates because it may be negative. A first glyph at 0 with an
  // A width of -2 moves the left edge to -2.
  double left = std::min({0.0, run.Width, first.x + firstAbc.abcA});
  // The ink of the last glyph ends at its A plus B width. At offset 40 with A = 1 and B = 12 it
  // ends at 53, so a run of width 50 gives a right edge of 53.
  double right =
      std::max({0.0, run.Width, last.x + lastAbc.abcA + static_cast<double>(lastAbc.abcB)});
  // The y axis points down from the baseline, so the ascent is negative. The highest and lowest
  // glyph offsets are then added, for runs whose glyphs do not share one baseline.
  double top = -tm.tmAscent, bottom = tm.tmDescent;
  double lowY = first.y, highY = first.y;
  for (size_t i = 1; i < run.Count; ++i) {
    lowY = std::min(lowY, run.Offsets[i].y);
    highY = std::max(highY, run.Offsets[i].y);
  }
  top += lowY;
  bottom += highY;
  if (font.SimulatedItalic()) {
    // The slant moves the top of a glyph right and its bottom left.
    constexpr double kSlant = 0.25;
    // An ascent of 20 moves the right edge by 5; the descent moves the left edge the other way.
    right += tm.tmAscent * kSlant;
    left -= tm.tmDescent * kSlant;
  }
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  bool firstCorner = true;
  for (const auto& [cx, cy] : {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom},
                               std::pair{right, bottom}}) {
    // The box is built in the text's own axes and mapped corner by corner, so that rotated text
    // gets the upright box around it.
    const TPointF d = run.TextToDevice.Apply(cx, cy);
    x0 = firstCorner ? d.x : std::min(x0, d.x);
    x1 = firstCorner ? d.x : std::max(x1, d.x);
    y0 = firstCorner ? d.y : std::min(y0, d.y);
    y1 = firstCorner ? d.y : std::max(y1, d.y);
    firstCorner = false;
  }
  // The box's far edges end the pixels before them.
  x1 -= 1;
  y1 -= 1;
  if (run.ClipRect != nullptr) {
    x0 = std::max<double>(x0, run.ClipRect->left);
    y0 = std::max<double>(y0, run.ClipRect->top);
    x1 = std::min<double>(x1, run.ClipRect->right - 1);
    y1 = std::min<double>(y1, run.ClipRect->bottom - 1);
    // Has to return here: AddPixels repairs reversed edges into one pixel and would count text
    // that the rectangle cuts away entirely.
    if (x1 < x0 || y1 < y0) return;
  }
  AddPixels(x0, y0, x1, y1);
}

void TEnhMetaFileDC::DeviceSetPixel(int x, int y, COLORREF) { AddPixels(x, y, x, y); }

// ---- Life time ----

TEnhMetaFileDC::TEnhMetaFileDC(const TDeviceCaps& reference, const RECT* frame,
                               std::u16string description)
    : TDeviceContext(reference), FDescription(std::move(description)) {
  // The frame is copied, so the caller's rectangle need not outlive the constructor. Without one,
  // Finish derives the frame from the pixels drawn.
  if (frame != nullptr) {
    FFrame = *frame;
    FHasFrame = true;
  }
  FSlots.push_back(nullptr);  // index 0 names the metafile itself

  // The header is the first record and is written with placeholders, so that its fields keep fixed
  // positions for the patches in Finish. Adding or moving a field before the handle count breaks
  // those offsets.
  const TDeviceCaps& caps = Caps();
  const size_t start = FWriter.Begin(EMR_HEADER);
  FWriter.PutRect(kNoBounds);  // bounds, frame, size, counts: filled in by Finish
  FWriter.PutRect(RECT{});
  FWriter.Put32(ENHMETA_SIGNATURE);
  FWriter.Put32(kEmfVersion);
  FWriter.Put32(0);  // nBytes
  FWriter.Put32(0);  // nRecords
  // Two 16-bit fields written as one word of 32 bits; Finish patches them in the same way.
  FWriter.Put32(0);  // nHandles, sReserved
  // The length counts UTF-16 units, including the zeros that end the names, while PutBytes below
  // takes bytes and so doubles it.
  FWriter.Put32(static_cast<uint32_t>(FDescription.size()));
  FWriter.Put32(FDescription.empty() ? 0 : kEmfHeaderSize);
  FWriter.Put32(0);  // nPalEntries
  FWriter.PutI32(caps.HorzRes);
  FWriter.PutI32(caps.VertRes);
  FWriter.PutI32(GetDeviceCaps(HORZSIZE));
  FWriter.PutI32(GetDeviceCaps(VERTSIZE));
  FWriter.Put32(0);  // cbPixelFormat
  FWriter.Put32(0);  // offPixelFormat
  FWriter.Put32(0);  // bOpenGL
  // Page size in micrometres. 1920 pixels at 96 per inch are 20 inches, and 20 * 25400 gives
  // 508000. The maximum keeps a resolution of zero from dividing.
  FWriter.PutI32(ToPixel(caps.HorzRes * 25400.0 / std::max(1, caps.LogPixelsX)));
  FWriter.PutI32(ToPixel(caps.VertRes * 25400.0 / std::max(1, caps.LogPixelsY)));
  FWriter.PutBytes(FDescription.data(), FDescription.size() * 2);
  FWriter.End(start);
}

// Defaulted here, where TFileStream is a complete type, as deleting the owned file requires.
TEnhMetaFileDC::~TEnhMetaFileDC() = default;

// Takes ownership of the file; null means the metafile stays in memory. Nothing is written to it
// until CloseEnhMetaFile has the finished bytes.
void TEnhMetaFileDC::SetOutputFile(std::unique_ptr<TFileStream> file) { FFile = std::move(file); }

RECT TEnhMetaFileDC::DeviceBounds() const {
  // The reference page, and the frame where it reaches beyond it.
  RECT r{0, 0, Caps().HorzRes, Caps().VertRes};
  if (FHasFrame) {
    // Pixels per 0.01 mm. At 96 per inch a frame edge at 60000 lies at 2267.7 and extends a page
    // 1920 wide to 2268. Taking the smaller and larger edge accepts a frame given in reverse.
    const double sx = std::max(1, Caps().LogPixelsX) / 2540.0;
    const double sy = std::max(1, Caps().LogPixelsY) / 2540.0;
    r.left = std::min(r.left, ClampToInt(std::floor(std::min(FFrame.left, FFrame.right) * sx)));
    r.top = std::min(r.top, ClampToInt(std::floor(std::min(FFrame.top, FFrame.bottom) * sy)));
    r.right = std::max(r.right, ClampToInt(std::ceil(std::max(FFrame.left, FFrame.right) * sx)));
    r.bottom = std::max(r.bottom, ClampToInt(std::ceil(std::max(FFrame.top, FFrame.bottom) * sy)));
  }
  return r;
}

std::vector<uint8_t> TEnhMetaFileDC::Finish() {
  // A second call answers with no bytes. The flag is set before anything else, so calls made on
  // the context from here on add no records.
  if (FFinished) return {};
  FFinished = true;
  const size_t start = FWriter.Begin(EMR_EOF);
  FWriter.Put32(0);   // nPalEntries
  FWriter.Put32(16);  // offPalEntries
  // The size of the end record is repeated in its last field, which lets a reader find its start
  // from the end of the data.
  FWriter.Put32(kEmfEofSize);
  FWriter.End(start);
  std::vector<uint8_t>& data = FWriter.Data();
  // The header stores the byte count in 32 bits, so a larger recording is refused rather than
  // given a wrapped size.
  if (data.size() > std::numeric_limits<uint32_t>::max()) return {};

  const RECT bounds = FPicture.Empty ? kNoBounds : FPicture.Box;
  RECT frame = FFrame;
  if (!FHasFrame) {
    // The frame around the pixels drawn, in 0.01 mm.
    frame = RECT{};
    if (!FPicture.Empty) {
      const double sx = 2540.0 / std::max(1, Caps().LogPixelsX);
      const double sy = 2540.0 / std::max(1, Caps().LogPixelsY);
      // The bounds are inclusive, so the far edge is one pixel further: pixels 0 to 95 at 96 per
      // inch give 0 to 2540, exactly one inch. Adding 1.0 works in double and cannot overflow at
      // the largest coordinate.
      frame = {ToPixel(bounds.left * sx), ToPixel(bounds.top * sy),
               ToPixel((bounds.right + 1.0) * sx), ToPixel((bounds.bottom + 1.0) * sy)};
    }
  }
  // The offsets follow the order in the constructor: type and size 8, bounds 16, frame 16,
  // signature and version 8, then bytes, records and handles at 48, 52 and 56. They are patched
  // after the end record, as the byte and record counts include it.
  FWriter.PatchRect(8, bounds);
  FWriter.PatchRect(24, frame);
  FWriter.Patch32(48, static_cast<uint32_t>(data.size()));
  FWriter.Patch32(52, FWriter.RecordCount());
  // Slots are reused but the table never shrinks, so this is the largest number of handles needed
  // at once, with index 0 included. kMaxHandles keeps it within 16 bits, which leaves the reserved
  // upper half zero.
  FWriter.Patch32(56, static_cast<uint32_t>(FSlots.size()));
  // Moves the bytes out of the writer, so the recorder has none left after this.
  return std::move(data);
}

// ---- Record helpers ----

size_t TEnhMetaFileDC::BeginBounded(uint32_t type) {
  // The bounds of the current call go in at this moment, so this has to follow the base call. The
  // returned start must be handed to FWriter.End, and no other record may begin in between.
  const size_t start = FWriter.Begin(type);
  FWriter.PutRect(CallBounds());
  return start;
}

void TEnhMetaFileDC::Simple(uint32_t type) { FWriter.End(FWriter.Begin(type)); }

void TEnhMetaFileDC::Simple(uint32_t type, uint32_t value) {
  const size_t start = FWriter.Begin(type);
  FWriter.Put32(value);
  FWriter.End(start);
}

// Used for positions, offsets and extents alike: two signed words with no bounds before them.
void TEnhMetaFileDC::PointRecord(uint32_t type, int x, int y) {
  const size_t start = FWriter.Begin(type);
  FWriter.PutPoint({x, y});
  FWriter.End(start);
}

// Four plain words in argument order. The scaling records use it too, for numerator and
// denominator of x and then of y.
void TEnhMetaFileDC::RectRecord(uint32_t type, int left, int top, int right, int bottom) {
  const size_t start = FWriter.Begin(type);
  FWriter.PutRect({left, top, right, bottom});
  FWriter.End(start);
}

void TEnhMetaFileDC::ArcRecord(uint32_t type, const RECT& box, POINT start, POINT end) {
  const size_t at = FWriter.Begin(type);
  FWriter.PutRect(box);
  FWriter.PutPoint(start);
  FWriter.PutPoint(end);
  FWriter.End(at);
}

void TEnhMetaFileDC::WorldRecord(uint32_t type, const XFORM& xform, DWORD mode) {
  const size_t start = FWriter.Begin(type);
  FWriter.PutXform(xform);
  // Only the modifying record has a mode field; for the setting record the argument is ignored.
  if (type == EMR_MODIFYWORLDTRANSFORM) FWriter.Put32(mode);
  FWriter.End(start);
}

void TEnhMetaFileDC::PolyRecord(uint32_t type32, uint32_t type16, const POINT* points,
                                size_t count) {
  // Tested over all points before the record begins, because the type must be known first and one
  // record cannot mix point sizes.
  const bool small = FitsInt16(points, count);
  const size_t start = BeginBounded(small ? type16 : type32);
  FWriter.Put32(static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    if (small) {
      // The cast keeps the low 16 bits, which is the two's complement form of a negative value: -5
      // is written as 0xFFFB.
      FWriter.Put16(static_cast<uint16_t>(points[i].x));
      FWriter.Put16(static_cast<uint16_t>(points[i].y));
    } else {
      FWriter.PutPoint(points[i]);
    }
  }
  FWriter.End(start);
}

void TEnhMetaFileDC::PolyPolyRecord(uint32_t type32, uint32_t type16, const POINT* points,
                                    const uint32_t* counts, size_t polyCount) {
  // The points of all polygons lie one after another, so the sum of the counts is the number of
  // points to read. The counts must be right by now; the callers get here only after the base call
  // accepted them.
  size_t total = 0;
  for (size_t i = 0; i < polyCount; ++i) total += counts[i];
  const bool small = FitsInt16(points, total);
  const size_t start = BeginBounded(small ? type16 : type32);
  FWriter.Put32(static_cast<uint32_t>(polyCount));
  FWriter.Put32(static_cast<uint32_t>(total));
  // The counts stand between the totals and the points and are 32 bits wide in both forms; only
  // the points shrink.
  FWriter.PutBytes(counts, polyCount * 4);
  for (size_t i = 0; i < total; ++i) {
    if (small) {
      FWriter.Put16(static_cast<uint16_t>(points[i].x));
      FWriter.Put16(static_cast<uint16_t>(points[i].y));
    } else {
      FWriter.PutPoint(points[i]);
    }
  }
  FWriter.End(start);
}

void TEnhMetaFileDC::PutRegionData(const TRegionData& region) {
  const std::vector<RECT>& rects = region.Rects();
  // A header of 32 bytes, then 16 per rectangle. Two rectangles give 32 in this field, a data size
  // of 32 and 64 bytes altogether, which is the figure the callers write in front.
  FWriter.Put32(32);
  FWriter.Put32(RDH_RECTANGLES);
  FWriter.Put32(static_cast<uint32_t>(rects.size()));
  FWriter.Put32(static_cast<uint32_t>(rects.size() * 16));
  FWriter.PutRect(region.Bounds());
  for (const RECT& r : rects) FWriter.PutRect(r);
}

// Fill, frame, invert and paint records of a region in logical units.
void TEnhMetaFileDC::RegionRecord(uint32_t type, const TRegionData& region, uint32_t brushIndex,
                                  SIZE stroke) {
  const size_t start = BeginBounded(type);
  // The order is fixed: data size, then the brush index for fill and frame, then the stroke size
  // for frame, then the region. Invert and paint have neither and ignore the arguments.
  FWriter.Put32(static_cast<uint32_t>(32 + region.Rects().size() * 16));
  if (type == EMR_FILLRGN || type == EMR_FRAMERGN) FWriter.Put32(brushIndex);
  if (type == EMR_FRAMERGN) FWriter.PutPoint({stroke.cx, stroke.cy});
  PutRegionData(region);
  FWriter.End(start);
}

// A blit record: with a DIB the source pixels travel with it, without one
// the operation uses no source. Source coordinates count in the DIB.
void TEnhMetaFileDC::BlitRecord(uint32_t type, int x, int y, int width, int height, DWORD rop,
                                int xSource, int ySource, int widthSource, int heightSource,
                                COLORREF sourceBkColor, const TEncodedDib* dib) {
  // Anything but a bit-block record has the two extra source extents, so alpha, transparent and
  // stretch blits share the longer form.
  const uint32_t fixed = type == EMR_BITBLT ? kBitBltFixedSize : kStretchBltFixedSize;
  const size_t start = BeginBounded(type);
  FWriter.PutI32(x);
  FWriter.PutI32(y);
  FWriter.PutI32(width);
  FWriter.PutI32(height);
  FWriter.Put32(rop);
  FWriter.PutI32(xSource);
  FWriter.PutI32(ySource);
  FWriter.PutXform(XFORM{});
  FWriter.Put32(sourceBkColor);
  FWriter.Put32(DIB_RGB_COLORS);
  if (dib != nullptr) {
    // Offsets count from the start of the record. With a 40-byte header in a bit-block record, the
    // header lies at 100 and the pixels at 140.
    FWriter.Put32(fixed);
    FWriter.Put32(static_cast<uint32_t>(dib->Info.size()));
    FWriter.Put32(static_cast<uint32_t>(fixed + dib->Info.size()));
    FWriter.Put32(static_cast<uint32_t>(dib->Bits.size()));
  } else {
    // Zero offsets and sizes tell a reader that the record has no bitmap.
    FWriter.PutZeros(16);
  }
  if (type != EMR_BITBLT) {
    FWriter.PutI32(widthSource);
    FWriter.PutI32(heightSource);
  }
  if (dib != nullptr) {
    FWriter.PutBytes(dib->Info.data(), dib->Info.size());
    FWriter.PutBytes(dib->Bits.data(), dib->Bits.size());
  }
  FWriter.End(start);
}

// A blit from a source context: the source pixels it reads travel with the
// record. A bit-block copy whose source pixels do not come out as large as
// the destination area (the contexts map differently) is a stretch.
void TEnhMetaFileDC::SourceBlitRecord(uint32_t type, int x, int y, int width, int height,
                                      HDC source, int xSource, int ySource, int widthSource,
                                      int heightSource, DWORD rop) {
  if (width == 0 || height == 0) return;
  // For an alpha blend the rop argument holds the packed blend function, with the alpha format in
  // its top byte. Per-pixel alpha needs the 32-bit capture, which keeps the premultiplied pixels.
  const bool alpha = type == EMR_ALPHABLEND && ((rop >> 24) & AC_SRC_ALPHA) != 0;
  TCapturedSource captured;
  if (!CaptureSource(source, xSource, ySource, widthSource, heightSource, alpha ? 32 : 24,
                     captured)) {
    return;
  }
  // Compares captured device pixels with the logical destination size. A 10 wide copy from a
  // context that doubles its units captures 20 pixels, so it becomes a stretch. The absolute
  // values allow for a mirrored destination.
  if (type == EMR_BITBLT &&
      (captured.Width != std::abs(width) || captured.Height != std::abs(height))) {
    type = EMR_STRETCHBLT;
  }
  // The two plain blits store the background colour of the source context; the blend and
  // transparent records store 0.
  const COLORREF bkColor =
      type == EMR_BITBLT || type == EMR_STRETCHBLT ? source->State().BkColor : 0;
  // The source starts at 0, 0 because the bitmap holds only the captured area and not the whole
  // source. Its extents are positive, since any mirroring of the source is already in the pixels.
  BlitRecord(type, x, y, width, height, rop, 0, 0, captured.Width, captured.Height, bkColor,
             &captured.Dib);
}

// A rectangle filled by a brush other than the selected one is recorded as
// a pattern blit between selections of that brush and the selected one.
void TEnhMetaFileDC::PatternFill(const RECT& r, HBRUSH brush, DWORD rop) {
  const HBRUSH selected = State().Brush;
  const bool other = brush != selected;
  if (other) {
    const uint32_t index = ObjectIndex(brush);
    // With the handle table full the fill is left out, before any selection was recorded that
    // would need undoing.
    if (index == 0) return;
    SelectRecord(index);
  }
  BlitRecord(EMR_BITBLT, r.left, r.top, r.right - r.left, r.bottom - r.top, rop, 0, 0, 0, 0, 0,
             nullptr);
  // Returns the reader to the brush that is selected here, so later records draw with the right
  // one. If that brush was never named before, this lookup writes its create record first.
  if (other) SelectRecord(ObjectIndex(selected));
}

// ---- Objects ----

uint32_t TEnhMetaFileDC::ObjectIndex(HGDIOBJ object) {
  // May write a create record as a side effect, so it has to be called before another record is
  // begun. The answer 0 means there is no room; it cannot be a real index, because slot 0 stands
  // for the metafile.
  const int stock = StockObjectIndex(object);
  // Stock objects exist in every reader, so they need no slot and no create record; a flag bit
  // marks their index.
  if (stock >= 0) return kEmfStockObject | static_cast<uint32_t>(stock);
  if (const auto it = FObjectIndex.find(object); it != FObjectIndex.end()) return it->second;
  uint32_t index;
  if (!FFreeSlots.empty()) {
    // Slots of deleted objects are used up before the table grows, which keeps the handle count in
    // the header low.
    index = FFreeSlots.top();
    FFreeSlots.pop();
  } else {
    if (FSlots.size() >= kMaxHandles) return 0;
    index = static_cast<uint32_t>(FSlots.size());
    FSlots.push_back(nullptr);
  }
  FSlots[index] = object;
  FObjectIndex.emplace(object, index);
  WriteCreateRecord(object, index);
  return index;
}

void TEnhMetaFileDC::SelectRecord(uint32_t index) { Simple(EMR_SELECTOBJECT, index); }

void TEnhMetaFileDC::WriteCreateRecord(HGDIOBJ object, uint32_t index) {
  switch (object->ObjectType()) {
    case OBJ_PEN: {
      const auto* pen = static_cast<const TGdiPen*>(object);
      const size_t start = FWriter.Begin(EMR_CREATEPEN);
      FWriter.Put32(index);
      FWriter.Put32(pen->Style());
      FWriter.PutPoint({pen->Width(), 0});
      FWriter.Put32(pen->Color());
      FWriter.End(start);
      break;
    }
    case OBJ_EXTPEN: {
      const auto* pen = static_cast<const TGdiPen*>(object);
      const size_t start = FWriter.Begin(EMR_EXTCREATEPEN);
      FWriter.Put32(index);
      FWriter.PutZeros(16);  // no pattern bitmap
      FWriter.Put32(pen->Style());
      FWriter.Put32(static_cast<uint32_t>(pen->Width()));
      FWriter.Put32(pen->BrushStyle());
      FWriter.Put32(pen->Color());
      FWriter.Put32(static_cast<uint32_t>(pen->Hatch()));
      FWriter.Put32(static_cast<uint32_t>(pen->UserStyle().size()));
      for (DWORD entry : pen->UserStyle()) FWriter.Put32(entry);
      FWriter.End(start);
      break;
    }
    case OBJ_BRUSH: {
      const auto* brush = static_cast<const TGdiBrush*>(object);
      // Brushes without a pattern surface, solid and hatched ones among them, fit the short record
      // of style, colour and hatch.
      if (brush->PatternSurface() == nullptr) {
        const size_t start = FWriter.Begin(EMR_CREATEBRUSHINDIRECT);
        FWriter.Put32(index);
        FWriter.Put32(brush->Style());
        FWriter.Put32(brush->Color());
        // The hatch is written for hatched brushes only; the field is zero for the others.
        FWriter.Put32(brush->Style() == BS_HATCHED ? static_cast<uint32_t>(brush->Hatch()) : 0);
        FWriter.End(start);
        break;
      }
      // Pattern brushes carry their pattern as a DIB; a monochrome one
      // takes the text and background colours where it is used, a DIB
      // brush keeps its depth and colour table.
      const bool mono = brush->IsMonochromePattern();
      const TEncodedDib dib = mono ? MonochromePatternDib(*brush) : PatternDib(*brush);
      const size_t start = FWriter.Begin(mono ? EMR_CREATEMONOBRUSH : EMR_CREATEDIBPATTERNBRUSHPT);
      FWriter.Put32(index);
      FWriter.Put32(DIB_RGB_COLORS);
      FWriter.Put32(kDibBrushFixedSize);
      FWriter.Put32(static_cast<uint32_t>(dib.Info.size()));
      // The bitmap is encoded before the record begins because its header size gives the offset of
      // the pixels: a 40-byte header puts them at 72.
      FWriter.Put32(static_cast<uint32_t>(kDibBrushFixedSize + dib.Info.size()));
      FWriter.Put32(static_cast<uint32_t>(dib.Bits.size()));
      FWriter.PutBytes(dib.Info.data(), dib.Info.size());
      FWriter.PutBytes(dib.Bits.data(), dib.Bits.size());
      FWriter.End(start);
      break;
    }
    case OBJ_FONT: {
      const LOGFONTW& font = static_cast<const TGdiFont*>(object)->LogFont();
      const size_t start = FWriter.Begin(EMR_EXTCREATEFONTINDIRECTW);
      FWriter.Put32(index);
      FWriter.PutBytes(&font, sizeof(LOGFONTW));
      // Fills up to the fixed size: a font structure of 92 bytes is followed by 228 zeros.
      FWriter.PutZeros(kLogFontPanoseSize - sizeof(LOGFONTW));
      FWriter.End(start);
      break;
    }
    case OBJ_PAL: {
      const auto& entries = static_cast<const TGdiPalette*>(object)->Entries();
      const size_t start = FWriter.Begin(EMR_CREATEPALETTE);
      FWriter.Put32(index);
      FWriter.Put16(0x300);
      // The count has 16 bits. The loop below stops at the same limit, so the count and the
      // entries written agree even for a larger palette.
      FWriter.Put16(static_cast<uint16_t>(std::min<size_t>(entries.size(), 0xFFFF)));
      for (size_t i = 0; i < entries.size() && i < 0xFFFF; ++i) {
        const PALETTEENTRY& e = entries[i];
        const uint8_t bytes[4] = {e.peRed, e.peGreen, e.peBlue, e.peFlags};
        FWriter.PutBytes(bytes, 4);
      }
      FWriter.End(start);
      break;
    }
    // Other object types write nothing. The callers pass only pens, brushes, fonts and palettes.
    default:
      break;
  }
}

HGDIOBJ TEnhMetaFileDC::SelectObject(HGDIOBJ object) {
  if (object == nullptr) return nullptr;
  const uint32_t type = object->ObjectType();
  // Regions become clip records through ExtSelectClipRgn; bitmaps are
  // refused as on any context that is not a memory context.
  const bool recordable =
      type == OBJ_PEN || type == OBJ_EXTPEN || type == OBJ_BRUSH || type == OBJ_FONT;
  // Nested selections change the state without a record, as they belong to the outer call. After
  // Finish the context still accepts selections but records none.
  if (!recordable || FNesting > 0 || FFinished) return TDeviceContext::SelectObject(object);
  if (object->IsDeletePending()) return nullptr;
  TCall call(*this);
  // The slot is claimed before the base selection, so a full table refuses the object while the
  // state is unchanged. Otherwise the context would draw with an object that the metafile cannot
  // name.
  const uint32_t index = ObjectIndex(object);
  if (index == 0) return nullptr;
  const HGDIOBJ previous = TDeviceContext::SelectObject(object);
  // The select record waits for the base call to accept the object; the create record may already
  // stand and is harmless without it.
  if (previous != nullptr) SelectRecord(index);
  return previous;
}

HPALETTE TEnhMetaFileDC::SelectPalette(HPALETTE palette, BOOL forceBackground) {
  // Checked before ObjectIndex, so that a palette about to be deleted does not take a slot.
  if (palette == nullptr || palette->IsDeletePending()) return nullptr;
  TCall call(*this);
  if (!call.Records()) return TDeviceContext::SelectPalette(palette, forceBackground);
  const uint32_t index = ObjectIndex(palette);
  if (index == 0) return nullptr;
  const HPALETTE previous = TDeviceContext::SelectPalette(palette, forceBackground);
  // Palettes have a select record of their own; the general one is for pens, brushes and fonts.
  if (previous != nullptr) Simple(EMR_SELECTPALETTE, index);
  return previous;
}

UINT TEnhMetaFileDC::RealizePalette() {
  TCall call(*this);
  const UINT result = TDeviceContext::RealizePalette();
  // Written whatever the result, as a count of zero changed entries is a valid answer and not a
  // failure.
  if (call.Records()) Simple(EMR_REALIZEPALETTE);
  return result;
}

// Must run when a recorded object goes away. A new object can be allocated at the same address,
// and a stale map entry would make ObjectIndex take it for the old one.
void TEnhMetaFileDC::ObjectDeleted(HGDIOBJ object) {
  const auto it = FObjectIndex.find(object);
  if (it == FObjectIndex.end()) return;
  const uint32_t index = it->second;
  // A finished recording gets no further records, but the tables are still brought up to date.
  if (!FFinished) Simple(EMR_DELETEOBJECT, index);
  FSlots[index] = nullptr;
  FFreeSlots.push(index);
  FObjectIndex.erase(it);
}

// ---- State ----

// Runs the drawing state's own call and, when it is the outermost call and
// succeeded (answered non-zero, or whatever it answered for the setters
// that answer a previous value), writes its record.
template <class Call, class Write>
auto TEnhMetaFileDC::Recorded(Call&& call, Write&& write, bool always) {
  // The scope is opened before the call and closes after the write. Virtual calls inside the base
  // method therefore find themselves nested, and the call's bounds are complete when the record
  // asks for them.
  TCall scope(*this);
  const auto result = call();
  // Setters that answer the old value pass always, because 0 can be a proper old value: black as
  // the previous text colour is 0 and must not suppress the record.
  if ((always || result != 0) && scope.Records()) write();
  return result;
}

int TEnhMetaFileDC::SaveDC() {
  const int result =
      Recorded([&] { return TDeviceContext::SaveDC(); }, [&] { Simple(EMR_SAVEDC); });
  // The result is the number of the new level, kept so that RestoreDC can turn an absolute level
  // into a relative one. A nested SaveDC counts as well.
  if (result > 0) FSaveDepth = result;
  return result;
}

BOOL TEnhMetaFileDC::RestoreDC(int savedDC) {
  // The record names the state relative to the top of the stack.
  const int relative = savedDC < 0 ? savedDC : savedDC - FSaveDepth - 1;
  const BOOL ok = Recorded([&] { return TDeviceContext::RestoreDC(savedDC); },
                           [&] { Simple(EMR_RESTOREDC, static_cast<uint32_t>(relative)); });
  // The value is negative, so this lowers the depth, and only after the base call accepted the
  // level.
  if (ok) FSaveDepth += relative;
  return ok;
}

int TEnhMetaFileDC::SetMapMode(int mode) {
  return Recorded([&] { return TDeviceContext::SetMapMode(mode); },
                  [&] { Simple(EMR_SETMAPMODE, static_cast<uint32_t>(mode)); });
}

// Like the setters around it, records the arguments as given and not the resulting state, so a
// reader repeats the call under its own mapping.
BOOL TEnhMetaFileDC::SetWindowOrgEx(int x, int y, POINT* old) {
  return Recorded([&] { return TDeviceContext::SetWindowOrgEx(x, y, old); },
                  [&] { PointRecord(EMR_SETWINDOWORGEX, x, y); });
}

BOOL TEnhMetaFileDC::SetWindowExtEx(int x, int y, SIZE* old) {
  return Recorded([&] { return TDeviceContext::SetWindowExtEx(x, y, old); },
                  [&] { PointRecord(EMR_SETWINDOWEXTEX, x, y); });
}

BOOL TEnhMetaFileDC::SetViewportOrgEx(int x, int y, POINT* old) {
  return Recorded([&] { return TDeviceContext::SetViewportOrgEx(x, y, old); },
                  [&] { PointRecord(EMR_SETVIEWPORTORGEX, x, y); });
}

BOOL TEnhMetaFileDC::SetViewportExtEx(int x, int y, SIZE* old) {
  return Recorded([&] { return TDeviceContext::SetViewportExtEx(x, y, old); },
                  [&] { PointRecord(EMR_SETVIEWPORTEXTEX, x, y); });
}

BOOL TEnhMetaFileDC::ScaleWindowExtEx(int xNum, int xDenom, int yNum, int yDenom, SIZE* old) {
  // The factors themselves are recorded, not the extents they lead to.
  return Recorded([&] { return TDeviceContext::ScaleWindowExtEx(xNum, xDenom, yNum, yDenom, old); },
                  [&] { RectRecord(EMR_SCALEWINDOWEXTEX, xNum, xDenom, yNum, yDenom); });
}

BOOL TEnhMetaFileDC::ScaleViewportExtEx(int xNum, int xDenom, int yNum, int yDenom, SIZE* old) {
  return Recorded(
      [&] { return TDeviceContext::ScaleViewportExtEx(xNum, xDenom, yNum, yDenom, old); },
      [&] { RectRecord(EMR_SCALEVIEWPORTEXTEX, xNum, xDenom, yNum, yDenom); });
}

// The graphics mode has no record of its own. The switch to the advanced
// mode is written as a reset of the (identity) world transform, which only
// the advanced mode allows, so a player can tell the mode from it.
int TEnhMetaFileDC::SetGraphicsMode(int mode) {
  // Read before the call, which replaces it; the record depends on the change and not on the new
  // mode alone.
  const int before = State().GraphicsMode;
  return Recorded([&] { return TDeviceContext::SetGraphicsMode(mode); },
                  [&] {
                    // Only the step from compatible to advanced writes a record. Setting the same
                    // mode again or going back leaves no trace in the metafile.
                    if (before == GM_COMPATIBLE && mode == GM_ADVANCED) {
                      WorldRecord(EMR_MODIFYWORLDTRANSFORM, XFORM{}, MWT_IDENTITY);
                    }
                  });
}

BOOL TEnhMetaFileDC::SetWorldTransform(const XFORM* xform) {
  // The pointer is read only in the write step, which runs after the base call has succeeded.
  return Recorded([&] { return TDeviceContext::SetWorldTransform(xform); },
                  [&] { WorldRecord(EMR_SETWORLDTRANSFORM, *xform, 0); });
}

BOOL TEnhMetaFileDC::ModifyWorldTransform(const XFORM* xform, DWORD mode) {
  // Resetting to identity may come without a matrix, so a null pointer is replaced by a default
  // one to fill the fixed field.
  return Recorded(
      [&] { return TDeviceContext::ModifyWorldTransform(xform, mode); },
      [&] { WorldRecord(EMR_MODIFYWORLDTRANSFORM, xform != nullptr ? *xform : XFORM{}, mode); });
}

int TEnhMetaFileDC::IntersectClipRect(int left, int top, int right, int bottom) {
  // The clip calls answer a region type, and an empty result is non-zero as well. A clip that
  // becomes empty is therefore recorded; only an error is not.
  return Recorded([&] { return TDeviceContext::IntersectClipRect(left, top, right, bottom); },
                  [&] { RectRecord(EMR_INTERSECTCLIPRECT, left, top, right, bottom); });
}

int TEnhMetaFileDC::ExcludeClipRect(int left, int top, int right, int bottom) {
  return Recorded([&] { return TDeviceContext::ExcludeClipRect(left, top, right, bottom); },
                  [&] { RectRecord(EMR_EXCLUDECLIPRECT, left, top, right, bottom); });
}

// The region is in device pixels, as the record keeps it.
int TEnhMetaFileDC::ExtSelectClipRgn(HRGN region, int mode) {
  return Recorded([&] { return TDeviceContext::ExtSelectClipRgn(region, mode); },
                  [&] {
                    const size_t start = FWriter.Begin(EMR_EXTSELECTCLIPRGN);
                    const size_t rects = region != nullptr ? region->Data().Rects().size() : 0;
                    // A null region writes a data size of 0 and no region data after the mode,
                    // which stands for removing the clip. An empty region differs: it has the
                    // 32-byte header with no rectangles.
                    FWriter.Put32(region != nullptr ? static_cast<uint32_t>(32 + rects * 16) : 0);
                    FWriter.Put32(static_cast<uint32_t>(mode));
                    if (region != nullptr) PutRegionData(region->Data());
                    FWriter.End(start);
                  });
}

int TEnhMetaFileDC::OffsetClipRgn(int dx, int dy) {
  return Recorded([&] { return TDeviceContext::OffsetClipRgn(dx, dy); },
                  [&] { PointRecord(EMR_OFFSETCLIPRGN, dx, dy); });
}

BOOL TEnhMetaFileDC::SelectClipPath(int mode) {
  return Recorded([&] { return TDeviceContext::SelectClipPath(mode); },
                  [&] { Simple(EMR_SELECTCLIPPATH, static_cast<uint32_t>(mode)); });
}

UINT TEnhMetaFileDC::SetTextAlign(UINT align) {
  // The final argument records the call even when the previous alignment was 0, which is left, top
  // and no position update.
  return Recorded([&] { return TDeviceContext::SetTextAlign(align); },
                  [&] { Simple(EMR_SETTEXTALIGN, align); }, true);
}

int TEnhMetaFileDC::SetBkMode(int mode) {
  return Recorded([&] { return TDeviceContext::SetBkMode(mode); },
                  [&] { Simple(EMR_SETBKMODE, static_cast<uint32_t>(mode)); });
}

COLORREF TEnhMetaFileDC::SetBkColor(COLORREF color) {
  // Records the colour from the state after the call, so the metafile holds what the context
  // settled on and not the raw argument.
  return Recorded([&] { return TDeviceContext::SetBkColor(color); },
                  [&] { Simple(EMR_SETBKCOLOR, State().BkColor); }, true);
}

COLORREF TEnhMetaFileDC::SetTextColor(COLORREF color) {
  return Recorded([&] { return TDeviceContext::SetTextColor(color); },
                  [&] { Simple(EMR_SETTEXTCOLOR, State().TextColor); }, true);
}

int TEnhMetaFileDC::SetROP2(int rop2) {
  return Recorded([&] { return TDeviceContext::SetROP2(rop2); },
                  [&] { Simple(EMR_SETROP2, static_cast<uint32_t>(rop2)); });
}

int TEnhMetaFileDC::SetStretchBltMode(int mode) {
  return Recorded([&] { return TDeviceContext::SetStretchBltMode(mode); },
                  [&] { Simple(EMR_SETSTRETCHBLTMODE, static_cast<uint32_t>(mode)); });
}

BOOL TEnhMetaFileDC::SetBrushOrgEx(int x, int y, POINT* old) {
  return Recorded([&] { return TDeviceContext::SetBrushOrgEx(x, y, old); },
                  [&] { PointRecord(EMR_SETBRUSHORGEX, x, y); });
}

int TEnhMetaFileDC::SetPolyFillMode(int mode) {
  return Recorded([&] { return TDeviceContext::SetPolyFillMode(mode); },
                  [&] { Simple(EMR_SETPOLYFILLMODE, static_cast<uint32_t>(mode)); });
}

int TEnhMetaFileDC::SetArcDirection(int direction) {
  return Recorded([&] { return TDeviceContext::SetArcDirection(direction); },
                  [&] { Simple(EMR_SETARCDIRECTION, static_cast<uint32_t>(direction)); });
}

// The record holds the limit as a whole number.
BOOL TEnhMetaFileDC::SetMiterLimit(float limit, float* old) {
  return Recorded([&] { return TDeviceContext::SetMiterLimit(limit, old); },
                  [&] {
                    // Rounded halves up: a limit of 2.5 is stored as 3.
                    Simple(EMR_SETMITERLIMIT,
                           static_cast<uint32_t>(ClampToInt(std::floor(limit + 0.5))));
                  });
}

// Justification has no record of its own: the extra space travels in the
// advances of the text records (see WriteExtTextOut), so a reader that
// honoured both would add it twice.
BOOL TEnhMetaFileDC::SetTextJustification(int breakExtra, int breakCount) {
  // The values still enter the state, where WriteExtTextOut reads them to widen the break
  // characters.
  return TDeviceContext::SetTextJustification(breakExtra, breakCount);
}

// ---- Lines and shapes ----

BOOL TEnhMetaFileDC::MoveToEx(int x, int y, POINT* old) {
  return Recorded([&] { return TDeviceContext::MoveToEx(x, y, old); },
                  [&] { PointRecord(EMR_MOVETOEX, x, y); });
}

BOOL TEnhMetaFileDC::LineTo(int x, int y) {
  // The record has no bounds field, but the pixels of the line still reach the header's box when
  // the call's scope ends.
  return Recorded([&] { return TDeviceContext::LineTo(x, y); },
                  [&] { PointRecord(EMR_LINETO, x, y); });
}

BOOL TEnhMetaFileDC::Polyline(const POINT* points, int count) {
  return Recorded(
      [&] { return TDeviceContext::Polyline(points, count); },
      [&] { PolyRecord(EMR_POLYLINE, EMR_POLYLINE16, points, static_cast<size_t>(count)); });
}

BOOL TEnhMetaFileDC::PolylineTo(const POINT* points, DWORD count) {
  return Recorded([&] { return TDeviceContext::PolylineTo(points, count); },
                  [&] { PolyRecord(EMR_POLYLINETO, EMR_POLYLINETO16, points, count); });
}

BOOL TEnhMetaFileDC::PolyPolyline(const POINT* points, const DWORD* counts, DWORD polyCount) {
  // Needs the base call's approval first, since PolyPolyRecord sums the counts and reads that many
  // points.
  return Recorded(
      [&] { return TDeviceContext::PolyPolyline(points, counts, polyCount); },
      [&] { PolyPolyRecord(EMR_POLYPOLYLINE, EMR_POLYPOLYLINE16, points, counts, polyCount); });
}

BOOL TEnhMetaFileDC::Polygon(const POINT* points, int count) {
  return Recorded(
      [&] { return TDeviceContext::Polygon(points, count); },
      [&] { PolyRecord(EMR_POLYGON, EMR_POLYGON16, points, static_cast<size_t>(count)); });
}

BOOL TEnhMetaFileDC::PolyPolygon(const POINT* points, const int* counts, int polyCount) {
  // The counts were checked positive; signed and unsigned words may alias.
  return Recorded([&] { return TDeviceContext::PolyPolygon(points, counts, polyCount); },
                  [&] {
                    PolyPolyRecord(EMR_POLYPOLYGON, EMR_POLYPOLYGON16, points,
                                   reinterpret_cast<const uint32_t*>(counts),
                                   static_cast<size_t>(polyCount));
                  });
}

BOOL TEnhMetaFileDC::PolyBezier(const POINT* points, DWORD count) {
  return Recorded([&] { return TDeviceContext::PolyBezier(points, count); },
                  [&] { PolyRecord(EMR_POLYBEZIER, EMR_POLYBEZIER16, points, count); });
}

BOOL TEnhMetaFileDC::PolyBezierTo(const POINT* points, DWORD count) {
  return Recorded([&] { return TDeviceContext::PolyBezierTo(points, count); },
                  [&] { PolyRecord(EMR_POLYBEZIERTO, EMR_POLYBEZIERTO16, points, count); });
}

BOOL TEnhMetaFileDC::Rectangle(int left, int top, int right, int bottom) {
  // Recorded with the corners as given, in logical units. The graphics mode decides how the far
  // edges are treated, and a reader applies that itself.
  return Recorded([&] { return TDeviceContext::Rectangle(left, top, right, bottom); },
                  [&] { RectRecord(EMR_RECTANGLE, left, top, right, bottom); });
}

BOOL TEnhMetaFileDC::RoundRect(int left, int top, int right, int bottom, int width, int height) {
  return Recorded(
      [&] { return TDeviceContext::RoundRect(left, top, right, bottom, width, height); },
      [&] {
        const size_t start = FWriter.Begin(EMR_ROUNDRECT);
        FWriter.PutRect({left, top, right, bottom});
        // The width and height of the corner ellipse follow the box.
        FWriter.PutPoint({width, height});
        FWriter.End(start);
      });
}

BOOL TEnhMetaFileDC::Ellipse(int left, int top, int right, int bottom) {
  return Recorded([&] { return TDeviceContext::Ellipse(left, top, right, bottom); },
                  [&] { RectRecord(EMR_ELLIPSE, left, top, right, bottom); });
}

BOOL TEnhMetaFileDC::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                         int yEnd) {
  // The box is kept in the caller's order, and the two points follow it unchanged. They only set
  // directions from the centre, so they need not lie on the curve.
  const RECT box{left, top, right, bottom};
  return Recorded(
      [&] { return TDeviceContext::Arc(left, top, right, bottom, xStart, yStart, xEnd, yEnd); },
      [&] {
        ArcRecord(EMR_ARC, box, {xStart, yStart}, {xEnd, yEnd});
      });
}

BOOL TEnhMetaFileDC::ArcTo(int left, int top, int right, int bottom, int xStart, int yStart,
                           int xEnd, int yEnd) {
  const RECT box{left, top, right, bottom};
  return Recorded(
      [&] { return TDeviceContext::ArcTo(left, top, right, bottom, xStart, yStart, xEnd, yEnd); },
      [&] {
        ArcRecord(EMR_ARCTO, box, {xStart, yStart}, {xEnd, yEnd});
      });
}

BOOL TEnhMetaFileDC::Pie(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                         int yEnd) {
  const RECT box{left, top, right, bottom};
  return Recorded(
      [&] { return TDeviceContext::Pie(left, top, right, bottom, xStart, yStart, xEnd, yEnd); },
      [&] {
        ArcRecord(EMR_PIE, box, {xStart, yStart}, {xEnd, yEnd});
      });
}

BOOL TEnhMetaFileDC::Chord(int left, int top, int right, int bottom, int xStart, int yStart,
                           int xEnd, int yEnd) {
  const RECT box{left, top, right, bottom};
  return Recorded(
      [&] { return TDeviceContext::Chord(left, top, right, bottom, xStart, yStart, xEnd, yEnd); },
      [&] {
        ArcRecord(EMR_CHORD, box, {xStart, yStart}, {xEnd, yEnd});
      });
}

BOOL TEnhMetaFileDC::AngleArc(int x, int y, DWORD radius, float startAngle, float sweepAngle) {
  return Recorded([&] { return TDeviceContext::AngleArc(x, y, radius, startAngle, sweepAngle); },
                  [&] {
                    // Centre and radius are whole numbers, while the two angles are stored as
                    // 32-bit floats.
                    const size_t start = FWriter.Begin(EMR_ANGLEARC);
                    FWriter.PutPoint({x, y});
                    FWriter.Put32(radius);
                    FWriter.PutF32(startAngle);
                    FWriter.PutF32(sweepAngle);
                    FWriter.End(start);
                  });
}

// ---- Paths ----

BOOL TEnhMetaFileDC::BeginPath() {
  // The path calls are recorded one by one, together with the drawing calls between them. The path
  // itself is not stored; a reader builds it again from those records.
  return Recorded([&] { return TDeviceContext::BeginPath(); }, [&] { Simple(EMR_BEGINPATH); });
}

BOOL TEnhMetaFileDC::EndPath() {
  return Recorded([&] { return TDeviceContext::EndPath(); }, [&] { Simple(EMR_ENDPATH); });
}

BOOL TEnhMetaFileDC::AbortPath() {
  return Recorded([&] { return TDeviceContext::AbortPath(); }, [&] { Simple(EMR_ABORTPATH); });
}

BOOL TEnhMetaFileDC::CloseFigure() {
  return Recorded([&] { return TDeviceContext::CloseFigure(); }, [&] { Simple(EMR_CLOSEFIGURE); });
}

BOOL TEnhMetaFileDC::FlattenPath() {
  return Recorded([&] { return TDeviceContext::FlattenPath(); }, [&] { Simple(EMR_FLATTENPATH); });
}

BOOL TEnhMetaFileDC::StrokePath() {
  return Recorded([&] { return TDeviceContext::StrokePath(); },
                  [&] { FWriter.End(BeginBounded(EMR_STROKEPATH)); });
}

BOOL TEnhMetaFileDC::FillPath() {
  return Recorded([&] { return TDeviceContext::FillPath(); },
                  [&] { FWriter.End(BeginBounded(EMR_FILLPATH)); });
}

BOOL TEnhMetaFileDC::StrokeAndFillPath() {
  return Recorded([&] { return TDeviceContext::StrokeAndFillPath(); },
                  [&] { FWriter.End(BeginBounded(EMR_STROKEANDFILLPATH)); });
}

// ---- Areas ----

int TEnhMetaFileDC::FillRect(const RECT* rect, HBRUSH brush) {
  TCall call(*this);
  const int result = TDeviceContext::FillRect(rect, brush);
  // Uses the scope directly because PatternFill may write several records for one call. A null
  // brush paints nothing and gets none. The pointers are read only after the base call succeeded.
  if (result != 0 && call.Records() && !brush->IsNull()) PatternFill(*rect, brush, PATCOPY);
  return result;
}

// The frame is one logical unit wide: four pattern blits along the edges,
// or one over the whole rectangle when nothing is left inside.
int TEnhMetaFileDC::FrameRect(const RECT* rect, HBRUSH brush) {
  TCall call(*this);
  const int result = TDeviceContext::FrameRect(rect, brush);
  if (result == 0 || !call.Records() || brush->IsNull()) return result;
  const RECT& r = *rect;
  // An empty or reversed rectangle has no edges to draw, though the base call's result is still
  // passed on.
  if (r.left >= r.right || r.top >= r.bottom) return result;
  // Up to two units across, the opposite edges touch and cover the rectangle completely.
  if (r.right - r.left <= 2 || r.bottom - r.top <= 2) {
    PatternFill(r, brush, PATCOPY);
    return result;
  }
  // The top and bottom rows take the corners and the sides leave them out, so no unit is painted
  // twice. A 10 by 5 frame is 10 + 10 + 3 + 3 = 26 units.
  PatternFill({r.left, r.top, r.right, r.top + 1}, brush, PATCOPY);
  PatternFill({r.left, r.bottom - 1, r.right, r.bottom}, brush, PATCOPY);
  PatternFill({r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush, PATCOPY);
  PatternFill({r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush, PATCOPY);
  return result;
}

BOOL TEnhMetaFileDC::InvertRect(const RECT* rect) {
  return Recorded([&] { return TDeviceContext::InvertRect(rect); },
                  [&] {
                    // Inverting the destination needs neither source nor brush, so a blit without
                    // a bitmap is enough and no selection is changed.
                    BlitRecord(EMR_BITBLT, rect->left, rect->top, rect->right - rect->left,
                               rect->bottom - rect->top, DSTINVERT, 0, 0, 0, 0, 0, nullptr);
                  });
}

// The brush a region record names must be created first.
BOOL TEnhMetaFileDC::FillRgn(HRGN region, HBRUSH brush) {
  return Recorded([&] { return TDeviceContext::FillRgn(region, brush); },
                  [&] {
                    const uint32_t index = ObjectIndex(brush);
                    // With no room in the handle table the record is left out, since it could name
                    // no brush.
                    if (index != 0) RegionRecord(EMR_FILLRGN, region->Data(), index, {});
                  });
}

BOOL TEnhMetaFileDC::FrameRgn(HRGN region, HBRUSH brush, int width, int height) {
  return Recorded([&] { return TDeviceContext::FrameRgn(region, brush, width, height); },
                  [&] {
                    // Looked up before RegionRecord begins its record, as the lookup may write a
                    // create record.
                    const uint32_t index = ObjectIndex(brush);
                    if (index != 0) {
                      RegionRecord(EMR_FRAMERGN, region->Data(), index, {width, height});
                    }
                  });
}

BOOL TEnhMetaFileDC::InvertRgn(HRGN region) {
  return Recorded([&] { return TDeviceContext::InvertRgn(region); },
                  [&] { RegionRecord(EMR_INVERTRGN, region->Data(), 0, {}); });
}

BOOL TEnhMetaFileDC::PaintRgn(HRGN region) {
  // Paints with the selected brush, which a reader already has selected. The index passed is not
  // written for this type.
  return Recorded([&] { return TDeviceContext::PaintRgn(region); },
                  [&] { RegionRecord(EMR_PAINTRGN, region->Data(), 0, {}); });
}

// ---- Text ----

BOOL TEnhMetaFileDC::ExtTextOutW(int x, int y, UINT options, const RECT* rect, const char16_t* text,
                                 UINT count, const int* dx) {
  // The base call has to come first: WriteExtTextOut reads the placement that it left behind, to
  // see which font drew which characters.
  return Recorded([&] { return TDeviceContext::ExtTextOutW(x, y, options, rect, text, count, dx); },
                  [&] { WriteExtTextOut(x, y, options, rect, text, count, dx); });
}

// The record always carries the advance of every character, the font's
// widths (with the justification spread over the break characters) where
// the caller gave none, so that readers place text as it was placed here.
// Characters the selected font lacks were drawn from fallback fonts, and
// glyph indexes of a placement may belong to them; each piece of such text
// is recorded under its own font's selection, so that no reader draws it
// with a face that does not have it.
void TEnhMetaFileDC::WriteExtTextOut(int x, int y, UINT options, const RECT* rect,
                                     const char16_t* text, UINT count, const int* dx) {
  // With this option the distances come as x and y pairs, so there are twice as many entries as
  // characters.
  const bool pairs = (options & ETO_PDY) != 0 && dx != nullptr;
  const TGdiFont* font = CurrentFont();
  const bool glyphIndexes = (options & ETO_GLYPH_INDEX) != 0;
  // A member that is emptied and filled again, so its memory is reused from one text call to the
  // next.
  FAdvances.clear();
  if (dx != nullptr) {
    FAdvances.assign(dx, dx + static_cast<size_t>(count) * (pairs ? 2 : 1));
  } else {
    // Without distances from the caller the option is dropped. Single widths are computed below,
    // and WriteTextRecord would otherwise read two entries per character.
    options &= ~static_cast<UINT>(ETO_PDY);
    const TDCState& state = State();
    const char16_t breakChar = font->TextMetrics().tmBreakChar;
    const std::vector<const TGdiFont*>* glyphFonts =
        glyphIndexes ? font->PlacementFonts(text, count) : nullptr;
    int breaksSeen = 0;
    for (UINT i = 0; i < count; ++i) {
      if (glyphIndexes) {
        // Here the text holds glyph indexes and not characters, and each index must be measured in
        // the font it belongs to.
        FAdvances.push_back((glyphFonts != nullptr ? (*glyphFonts)[i] : font)->GlyphWidth(text[i]));
        continue;
      }
      char32_t ch = text[i];
      // A character beyond 16 bits takes two units. Both halves must be in range and the second
      // within the count; an unpaired half is measured as it stands.
      const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < count &&
                        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      // The units D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      if (pair) ch = 0x10000 + ((char32_t{text[i]} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // Measured in the font that draws the character, which is a fallback where the selected one
      // lacks it.
      const TGdiFont& drawing = font->FontFor(ch);
      int32_t width = drawing.GlyphWidth(drawing.GlyphIndex(ch));
      if (state.TextBreakCount > 0 && ch == breakChar) {
        // The first breaks take the remainder: an extra of 10 over 3 breaks is spread as 4, 3 and
        // 3, so the sum is exact.
        width += state.TextBreakExtra / state.TextBreakCount +
                 (breaksSeen < state.TextBreakExtra % state.TextBreakCount ? 1 : 0);
        ++breaksSeen;
      }
      FAdvances.push_back(width);
      if (pair) {
        // The second half of a pair gets a zero advance, so that there is still one entry for each
        // unit of the text.
        FAdvances.push_back(0);
        ++i;
      }
    }
  }

  const TPlacedText& placed = LastPlacedText();
  bool fallback = false;
  if (count > 0 && font != nullptr) {
    // One piece in another font is enough to split the text into several records; otherwise a
    // single record holds it all.
    for (const TPlacedText::TPiece& piece : placed.Pieces) fallback |= piece.Font != font;
  }
  if (!fallback) {
    WriteTextRecord(x, y, options, rect, text, count, FAdvances.data());
    return;
  }

  // Each piece at its own start on the baseline, aligned left.
  const TDCState& state = State();
  // Only the metafile's alignment changes below. The context's own state stays as it is, so this
  // value can be put back at the end.
  const UINT align = state.TextAlign;
  const UINT pieceAlign = TA_BASELINE | TA_LEFT | TA_NOUPDATECP;
  if (align != pieceAlign) Simple(EMR_SETTEXTALIGN, pieceAlign);
  const TAffine& toDevice = LogicalToDevice();
  // Piece positions are known in device pixels, but records take logical units, hence the inverse.
  // A matrix that has none is replaced by a default transform.
  const TAffine toLogical = toDevice.IsInvertible() ? toDevice.Inverse() : TAffine{};
  const size_t stride = pairs ? 2 : 1;
  // Each fallback font is listed once, so that its slot is released once after the last piece.
  std::vector<const TGdiFont*> fallbacks;
  // The reading direction is taken out here and set again for each piece from the piece itself, as
  // one text can mix both.
  UINT pieceOptions = options & ~static_cast<UINT>(ETO_RTLREADING);
  for (const TPlacedText::TPiece& piece : placed.Pieces) {
    // Keeps the text and advance pointers below inside the caller's arrays.
    if (piece.Length == 0 || piece.Start + piece.Length > count) continue;
    if (piece.Font != font) {
      const uint32_t index = ObjectIndex(const_cast<TGdiFont*>(piece.Font));
      if (index == 0) continue;
      SelectRecord(index);
      if (std::find(fallbacks.begin(), fallbacks.end(), piece.Font) == fallbacks.end())
        fallbacks.push_back(piece.Font);
    }
    // Maps the piece's start from the text's own axes to device pixels: the origin of the text
    // plus the piece's offset turned and scaled by the matrix.
    const double deviceX = placed.DeviceX + placed.M11 * piece.X + placed.M21 * piece.Y;
    const double deviceY = placed.DeviceY + placed.M12 * piece.X + placed.M22 * piece.Y;
    const TPointF logical = toLogical.Apply(deviceX, deviceY);
    const UINT flags = pieceOptions | (piece.RightToLeft ? ETO_RTLREADING : 0u);
    // Text and advances are cut at the same character. With x and y pairs, a piece starting at
    // character 5 has its advances at entry 10.
    WriteTextRecord(ClampToInt(std::floor(logical.x + 0.5)),
                    ClampToInt(std::floor(logical.y + 0.5)), flags, rect, text + piece.Start,
                    piece.Length, FAdvances.data() + piece.Start * stride);
    // Selects the context's font again after each foreign piece. That keeps pieces in the own font
    // free of select records, and it means no fallback font is still selected when its slot is
    // released below.
    if (piece.Font != font) SelectRecord(ObjectIndex(const_cast<TGdiFont*>(font)));
    // The opaque box is filled once, by the first piece.
    pieceOptions &= ~static_cast<UINT>(ETO_OPAQUE);
  }
  // The fallback fonts belong to the selected one; their slots go.
  for (const TGdiFont* used : fallbacks) ObjectDeleted(const_cast<TGdiFont*>(used));
  if (align != pieceAlign) Simple(EMR_SETTEXTALIGN, align);
  // The pieces were written without position updates, so the reader's current position has not
  // moved. It is set to where the base call left it.
  if ((align & TA_UPDATECP) != 0) {
    PointRecord(EMR_MOVETOEX, state.CurrentPos.x, state.CurrentPos.y);
  }
}

void TEnhMetaFileDC::WriteTextRecord(int x, int y, UINT options, const RECT* rect,
                                     const char16_t* text, UINT count, const int32_t* advances) {
  // Decides how many advances are read per character, so the options must agree with the array
  // that the caller filled.
  const bool pairs = (options & ETO_PDY) != 0;
  const TDCState& state = State();
  // Both scales stay 0 in the advanced mode and are filled in for the compatible one only.
  float xScale = 0, yScale = 0;
  if (state.GraphicsMode == GM_COMPATIBLE) {
    // Page units to 0.01 mm.
    const TAffine& m = LogicalToDevice();
    // One pixel per unit at 96 per inch gives 2540 / 96, about 26.46. The absolute value drops the
    // sign of a flipped axis.
    xScale = static_cast<float>(std::abs(m.m11) * 2540.0 / std::max(1, Caps().LogPixelsX));
    yScale = static_cast<float>(std::abs(m.m22) * 2540.0 / std::max(1, Caps().LogPixelsY));
  }
  // Rounded up to whole 32-bit words: 3 characters take 6 bytes and are stored in 8, which puts
  // the advances at 76 + 8 = 84. It must match the padding that PadTo4 adds after the string.
  const size_t stringBytes = (static_cast<size_t>(count) * 2 + 3) / 4 * 4;
  // Text of no length has neither string nor advances, and both offsets are 0; such a record can
  // still fill its opaque rectangle.
  const uint32_t offString = count > 0 ? kExtTextOutFixedSize : 0;
  const uint32_t offDx = count > 0 ? static_cast<uint32_t>(kExtTextOutFixedSize + stringBytes) : 0;

  const size_t start = BeginBounded(EMR_EXTTEXTOUTW);
  // The fixed fields go in at once: text records are the most frequent.
  const RECT clip = rect != nullptr ? *rect : RECT{};
  // The order of the array is the layout of the record. The scales go in as the raw bits of their
  // floats, so that all fields share one integer type.
  const uint32_t fields[13] = {static_cast<uint32_t>(state.GraphicsMode),
                               std::bit_cast<uint32_t>(xScale),
                               std::bit_cast<uint32_t>(yScale),
                               static_cast<uint32_t>(x),
                               static_cast<uint32_t>(y),
                               count,
                               offString,
                               options,
                               static_cast<uint32_t>(clip.left),
                               static_cast<uint32_t>(clip.top),
                               static_cast<uint32_t>(clip.right),
                               static_cast<uint32_t>(clip.bottom),
                               offDx};
  FWriter.PutBytes(fields, sizeof fields);
  if (count > 0) {
    FWriter.PutBytes(text, static_cast<size_t>(count) * 2);
    FWriter.PadTo4();
    FWriter.PutBytes(advances, static_cast<size_t>(count) * (pairs ? 2 : 1) * 4);
  }
  FWriter.End(start);
}

// ---- Bitmaps and pixels ----

BOOL TEnhMetaFileDC::PatBlt(int x, int y, int width, int height, DWORD rop) {
  return Recorded(
      [&] { return TDeviceContext::PatBlt(x, y, width, height, rop); },
      [&] { BlitRecord(EMR_BITBLT, x, y, width, height, rop, 0, 0, 0, 0, 0, nullptr); });
}

BOOL TEnhMetaFileDC::BitBlt(int x, int y, int width, int height, HDC source, int xSource,
                            int ySource, DWORD rop) {
  // An operation that ignores the source must not depend on one, so the source context may be null
  // here. PatBlt opens its own scope and does the recording.
  if (!RopUsesSource(rop)) return PatBlt(x, y, width, height, rop);
  return Recorded(
      [&] {
        // Runs as a stretch with equal extents on both sides. Naming the base class keeps it from
        // entering the override below.
        return TDeviceContext::StretchBlt(x, y, width, height, source, xSource, ySource, width,
                                          height, rop);
      },
      [&] {
        SourceBlitRecord(EMR_BITBLT, x, y, width, height, source, xSource, ySource, width, height,
                         rop);
      });
}

BOOL TEnhMetaFileDC::StretchBlt(int x, int y, int width, int height, HDC source, int xSource,
                                int ySource, int widthSource, int heightSource, DWORD rop) {
  if (!RopUsesSource(rop)) return PatBlt(x, y, width, height, rop);
  return Recorded(
      [&] {
        return TDeviceContext::StretchBlt(x, y, width, height, source, xSource, ySource,
                                          widthSource, heightSource, rop);
      },
      [&] {
        SourceBlitRecord(EMR_STRETCHBLT, x, y, width, height, source, xSource, ySource, widthSource,
                         heightSource, rop);
      });
}

int TEnhMetaFileDC::StretchDIBits(int x, int y, int width, int height, int xSource, int ySource,
                                  int widthSource, int heightSource, const void* bits,
                                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  // PatBlt writes the record on this path; its answer is turned into the count of lines that this
  // call returns.
  if (!RopUsesSource(rop)) return PatBlt(x, y, width, height, rop) ? 1 : 0;
  TCall call(*this);
  const int result = TDeviceContext::StretchDIBits(
      x, y, width, height, xSource, ySource, widthSource, heightSource, bits, info, usage, rop);
  // Only a positive count is a success, so the scope is used directly instead of the non-zero test
  // in Recorded.
  if (result > 0 && call.Records()) {
    const std::vector<uint8_t> header = StoredDibHeader(*info);
    const uint64_t bitsSize = DibBitsSize(info->bmiHeader);
    const size_t start = BeginBounded(EMR_STRETCHDIBITS);
    // The field order differs from the other blits: the destination size stands at the very end,
    // after the raster operation.
    FWriter.PutI32(x);
    FWriter.PutI32(y);
    FWriter.PutI32(xSource);
    FWriter.PutI32(ySource);
    FWriter.PutI32(widthSource);
    FWriter.PutI32(heightSource);
    FWriter.Put32(kStretchDIBitsFixedSize);
    FWriter.Put32(static_cast<uint32_t>(header.size()));
    FWriter.Put32(static_cast<uint32_t>(kStretchDIBitsFixedSize + header.size()));
    FWriter.Put32(static_cast<uint32_t>(bitsSize));
    FWriter.Put32(usage);
    FWriter.Put32(rop);
    FWriter.PutI32(width);
    FWriter.PutI32(height);
    FWriter.PutBytes(header.data(), header.size());
    // The caller's bits are stored whole, not cut to the source rectangle, so the source
    // coordinates above stay valid unchanged.
    FWriter.PutBytes(bits, static_cast<size_t>(bitsSize));
    FWriter.End(start);
  }
  return result;
}

BOOL TEnhMetaFileDC::AlphaBlend(int x, int y, int width, int height, HDC source, int xSource,
                                int ySource, int widthSource, int heightSource,
                                BLENDFUNCTION blend) {
  // Packs the four bytes from low to high. A source alpha of 128 with per-pixel alpha gives
  // 0x01800000. The word takes the place of the raster operation, and SourceBlitRecord tests its
  // top byte.
  const DWORD packed = blend.BlendOp | uint32_t{blend.BlendFlags} << 8 |
                       uint32_t{blend.SourceConstantAlpha} << 16 |
                       uint32_t{blend.AlphaFormat} << 24;
  return Recorded(
      [&] {
        return TDeviceContext::AlphaBlend(x, y, width, height, source, xSource, ySource,
                                          widthSource, heightSource, blend);
      },
      [&] {
        SourceBlitRecord(EMR_ALPHABLEND, x, y, width, height, source, xSource, ySource, widthSource,
                         heightSource, packed);
      });
}

BOOL TEnhMetaFileDC::TransparentBlt(int x, int y, int width, int height, HDC source, int xSource,
                                    int ySource, int widthSource, int heightSource,
                                    UINT transparent) {
  return Recorded(
      [&] {
        return TDeviceContext::TransparentBlt(x, y, width, height, source, xSource, ySource,
                                              widthSource, heightSource, transparent);
      },
      [&] {
        // The transparent colour travels in the raster operation's field, reduced to its 24 colour
        // bits.
        SourceBlitRecord(EMR_TRANSPARENTBLT, x, y, width, height, source, xSource, ySource,
                         widthSource, heightSource, transparent & 0x00FFFFFF);
      });
}

BOOL TEnhMetaFileDC::GradientFill(const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh,
                                  ULONG meshCount, ULONG mode) {
  TCall call(*this);
  const BOOL ok = TDeviceContext::GradientFill(vertices, vertexCount, mesh, meshCount, mode);
  if (ok && call.Records()) {
    // A triangle names three vertices and a rectangle two, 32 bits each: four triangles take 48
    // bytes. The mesh is copied as it lies in memory.
    const size_t perItem = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    const size_t start = BeginBounded(EMR_GRADIENTFILL);
    FWriter.Put32(vertexCount);
    FWriter.Put32(meshCount);
    FWriter.Put32(mode);
    for (ULONG i = 0; i < vertexCount; ++i) {
      const TRIVERTEX& v = vertices[i];
      FWriter.PutI32(v.x);
      // The vertices keep their logical coordinates; only the bounds in front are in device
      // pixels.
      FWriter.PutI32(v.y);
      FWriter.Put16(v.Red);
      FWriter.Put16(v.Green);
      FWriter.Put16(v.Blue);
      FWriter.Put16(v.Alpha);
    }
    FWriter.PutBytes(mesh, static_cast<size_t>(meshCount) * perItem * 4);
    FWriter.End(start);
  }
  return ok;
}

// A metafile keeps every pixel, seen on the reference device or not.
COLORREF TEnhMetaFileDC::SetPixel(int x, int y, COLORREF color) {
  TCall call(*this);
  // The result is ignored, so a pixel that the base call rejects is recorded too. Its position
  // enters the bounds only if the Device hook was reached.
  TDeviceContext::SetPixel(x, y, color);
  if (call.Records()) {
    const size_t start = FWriter.Begin(EMR_SETPIXELV);
    FWriter.PutPoint({x, y});
    FWriter.Put32(color & 0x00FFFFFF);
    FWriter.End(start);
  }
  // Answers the requested colour without its top byte, as there is no device whose nearest colour
  // could be read back.
  return color & 0x00FFFFFF;
}

BOOL TEnhMetaFileDC::SetPixelV(int x, int y, COLORREF color) {
  // Goes through SetPixel, which does the recording, and reports success whatever the position.
  SetPixel(x, y, color);
  return true;
}

// A comment adds 12 bytes of type, size and length and up to 3 of padding, so a margin of 16 is
// enough to keep the total within range.
BOOL TEnhMetaFileDC::GdiComment(UINT size, const BYTE* data) {
  // The record must stay within 32 bits.
  if (size > std::numeric_limits<uint32_t>::max() - 16) return false;
  TCall call(*this);
  const BOOL ok = TDeviceContext::GdiComment(size, data);
  if (ok && call.Records()) {
    const size_t start = FWriter.Begin(EMR_GDICOMMENT);
    FWriter.Put32(size);
    // A comment of no length may come with a null pointer, which is not handed to the writer.
    if (size > 0) FWriter.PutBytes(data, size);
    FWriter.End(start);
  }
  return ok;
}

// ---- Recording API ----

namespace {

// The screen when no reference device is given: 96 pixels per inch.
TDeviceCaps ScreenCaps() {
  TDeviceCaps caps;
  caps.Technology = DT_RASDISPLAY;
  caps.HorzRes = 1920;
  caps.VertRes = 1080;
  return caps;
}

// An application name and a title, each ending with a zero, stored with a
// final zero. Only the two names are read, so a description whose closing
// zero is missing is read no further than its title.
std::u16string DescriptionText(const char16_t* description) {
  // Without a first name there is no description at all, and the header then stores length and
  // offset 0.
  if (description == nullptr || description[0] == 0) return {};
  std::u16string text;
  const char16_t* p = description;
  for (int part = 0; part < 2; ++part) {
    while (*p != 0) text.push_back(*p++);
    // Each name gets its zero here and the text a further one below: "App" and "Title" make 3 + 1
    // + 5 + 1 + 1 = 11 units.
    text.push_back(0);
    ++p;
  }
  text.push_back(0);
  return text;
}

}  // namespace

HDC CreateEnhMetaFileW(HDC referenceDC, const char16_t* fileName, const RECT* frame,
                       const char16_t* description) {
  std::unique_ptr<TFileStream> file;
  if (fileName != nullptr) {
    // The file is created at once, so a path that cannot be written fails here and not after the
    // whole recording.
    try {
      file = std::make_unique<TFileStream>(UnicodeString(fileName), fmCreate);
    } catch (const Exception&) {
      return nullptr;
    }
  }
  // The capabilities are copied, so the reference context may be released while the recording goes
  // on.
  const TDeviceCaps caps = referenceDC != nullptr ? referenceDC->Caps() : ScreenCaps();
  auto dc = std::make_unique<TEnhMetaFileDC>(caps, frame, DescriptionText(description));
  dc->SetOutputFile(std::move(file));
  // The caller owns the context from here; CloseEnhMetaFile takes it back and destroys it.
  return dc.release();
}

HENHMETAFILE CloseEnhMetaFile(HDC dc) {
  // A null handle or a context of another kind is refused and left untouched.
  auto* recorder = dynamic_cast<TEnhMetaFileDC*>(dc);
  if (recorder == nullptr || recorder->Finished()) return nullptr;
  // From here the context is destroyed on every way out, so the handle must not be used again even
  // when the answer is null.
  std::unique_ptr<TEnhMetaFileDC> owned(recorder);
  std::vector<uint8_t> data = owned->Finish();
  TEmfLayout layout;
  // Reads the finished bytes back, both to reject a recording that does not parse and to get the
  // layout that the metafile object needs.
  if (data.empty() || !ReadEmfLayout(data, layout, nullptr)) return nullptr;
  if (TFileStream* file = owned->OutputFile()) {
    try {
      // A failed write loses the recording as a whole: the caller gets null and no metafile in
      // memory.
      file->WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    } catch (const Exception&) {
      return nullptr;
    }
  }
  return new TEnhMetaFile(std::move(data), layout);
}
