/*
 * Picks an icon strip by size and paints single icons from it onto a canvas. GetImage of the list
 * chooses an item; the item's Draw turns an icon index into a cell of its picture, and
 * DrawIconCell combines that cell with a copy of the target's background and puts the result back.
 * PNG pictures are read through TPngRowReader with their alpha, while bitmaps use a key colour.
 */
#include "controls/ZqImageList.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"

namespace {

// The test goes by class name, and DrawIconCell then casts to TPNGImage without a further check,
// so a graphic class with PNG in its name has to derive from TPNGImage.
bool IsPng(const TGraphic* g) {
  if (g == nullptr) return false;
  const std::string name = g->ClassName();
  return name == "TPNGImage" || name.find("PNG") != std::string::npos;
}

bool IsBitmap(const TGraphic* g) { return dynamic_cast<const TBitmap*>(g) != nullptr; }

struct TRgb {
  int r, g, b;
};

TRgb RgbOf(TColor color) {
  const TColor c = ColorToRGB(color);
  return {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
}

// The channels of a 32-bit pixel (0xAARRGGBB).
inline int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int Green(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int Blue(uint32_t p) { return static_cast<int>(p & 0xFF); }
inline uint32_t Opaque(int r, int g, int b) {
  return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

// One row of a PNG cell as colour and alpha, read from the codec's rows.
class TPngRowReader {
public:
  explicit TPngRowReader(const TPNGImage& png) : FPng(png) {
    const TPNGHeader& h = png.Header();
    // In the PNG format colour types 2 and 6 are true colour without and with alpha; at 8 bits
    // their rows are read directly. Palette, grey and 16-bit images go through the raster form.
    // Either way Row must be called before Pixel.
    FDirect = h.BitDepth == 8 && (h.ColorType == 2 || h.ColorType == 6);
    if (!FDirect) FRaster = png.RasterImage();
  }
  // Pixel x of row y: r, g, b and alpha (255 without an alpha channel).
  void Row(int32_t y) {
    if (FDirect) {
      FColor = FPng.Scanline(y);
      FAlpha = FPng.AlphaScanline(y);
    } else {
      FPixels = FRaster != nullptr ? FRaster->PixelRow(y) : nullptr;
    }
  }
  void Pixel(int32_t x, int& r, int& g, int& b, int& a) const {
    if (FDirect) {
      // The codec's colour rows hold blue, green, red.
      const uint8_t* c = FColor + 3 * x;
      r = c[2];
      g = c[1];
      b = c[0];
      a = FAlpha != nullptr ? FAlpha[x] : 255;
      return;
    }
    if (FPixels == nullptr) {
      r = g = b = a = 0;
      return;
    }
    // The raster form is premultiplied.
    const uint32_t p = FPixels[x];
    a = static_cast<int>(p >> 24);
    if (a == 0) {
      r = g = b = 0;
    } else {
      // Divides the alpha back out, with rounding. With a = 128 a stored red of 64 gives (16320 +
      // 64) / 128 = 128. The limit of 255 matters where a channel exceeds its alpha.
      r = std::min(255, (Red(p) * 255 + a / 2) / a);
      g = std::min(255, (Green(p) * 255 + a / 2) / a);
      b = std::min(255, (Blue(p) * 255 + a / 2) / a);
    }
  }

private:
  const TPNGImage& FPng;
  bool FDirect = false;
  const TBitmap* FRaster = nullptr;
  const uint8_t* FColor = nullptr;
  const uint8_t* FAlpha = nullptr;
  const uint32_t* FPixels = nullptr;
};

// Composes one icon cell of the picture over the part (x, y, w, h) of the
// target and draws the result there.
void DrawIconCell(TCanvas& Dest, const TGraphic& picture, int32_t cellX, int32_t cellY, int32_t iw,
                  int32_t ih, int32_t x, int32_t y, int32_t w, int32_t h, bool PaintDisabled,
                  bool PaintSelected, TColor ChangeBlackTo) {
  if (iw <= 0) iw = w;
  if (ih <= 0) ih = h;
  if (iw <= 0 || ih <= 0) return;
  // A cell that doesn't fit wholly inside the picture is skipped in silence, which keeps the row
  // reads below in range. An unsupported kind of graphic raises an exception instead.
  if (cellX < 0 || cellY < 0 || picture.Width() < cellX + iw || picture.Height() < cellY + ih) {
    return;
  }
  const bool png = IsPng(&picture);
  const auto* bitmap = dynamic_cast<const TBitmap*>(&picture);
  if (!png && bitmap == nullptr) {
    throw Exception(Utf8Decode(picture.ClassName()) + u"\nNeed TBitmap or TPNGImage");
  }

  // The background the icon is blended over.
  TBitmap buffer(iw, ih, pf24bit);
  // The background is scaled to the icon's own size, so the icon can be combined pixel for pixel;
  // the result is scaled back at the end if the sizes differ.
  buffer.Canvas().CopyRect(RECT{0, 0, iw, ih}, Dest, RECT{x, y, x + w, y + h});

  const bool recolour = ChangeBlackTo != 0;
  const TRgb black = RgbOf(ChangeBlackTo);

  if (png) {
    const auto& image = static_cast<const TPNGImage&>(picture);
    TPngRowReader reader(image);
    // Dividing by 304 instead of 255 darkens a selected icon and its background: an opaque 200
    // becomes (200 * 255 + 127) / 304 = 168, and white under a clear pixel becomes 214.
    const int d = PaintSelected ? 304 : 255;
    for (int32_t row = 0; row < ih; ++row) {
      reader.Row(cellY + row);
      uint32_t* out = buffer.PixelRow(row);
      for (int32_t col = 0; col < iw; ++col) {
        int r, g, b, a;
        reader.Pixel(cellX + col, r, g, b, a);
        if (recolour && r + g + b == 0) {
          r = black.r;
          g = black.g;
          b = black.b;
        }
        const uint32_t bg = out[col];
        if (PaintDisabled) {
          if (a > 100 && r + g + b < 600) {
            // The floor of 300 keeps dark pixels from going below grey 100; a sum of 450 gives
            // 150, and the test above limits the result to 199. The grey replaces the background
            // without blending.
            const int grey = std::max(r + g + b, 300) / 3;
            out[col] = Opaque(grey, grey, grey);
          }
          continue;
        }
        if (PaintSelected || a < 255) {
          out[col] = Opaque((Red(bg) * (255 - a) + r * a + 127) / d,
                            (Green(bg) * (255 - a) + g * a + 127) / d,
                            (Blue(bg) * (255 - a) + b * a + 127) / d);
        } else {
          out[col] = Opaque(r, g, b);
        }
      }
    }
  } else {
    // The top-left pixel of the whole strip is the transparent colour.
    const uint32_t key = bitmap->PixelRow(0)[0];
    const int kr = Red(key), kg = Green(key), kb = Blue(key);
    for (int32_t row = 0; row < ih; ++row) {
      const uint32_t* in = bitmap->PixelRow(cellY + row);
      uint32_t* out = buffer.PixelRow(row);
      for (int32_t col = 0; col < iw; ++col) {
        const uint32_t p = in[cellX + col];
        int r = Red(p), g = Green(p), b = Blue(p);
        // The key test comes before recolouring, so a strip whose key is black keeps its
        // transparent areas.
        if (r == kr && g == kg && b == kb) continue;
        if (recolour && r + g + b == 0) {
          r = black.r;
          g = black.g;
          b = black.b;
        }
        if (PaintDisabled) {
          if (r + g + b < 600) out[col] = Opaque(160, 160, 160);
          continue;
        }
        out[col] = Opaque(r, g, b);
      }
    }
  }

  if (w == iw && h == ih) {
    Dest.Draw(x, y, &buffer);
  } else {
    Dest.StretchDraw(RECT{x, y, x + w, y + h}, &buffer);
  }
}

}  // namespace

// ---------------------------------------------------------------- items

TZqImageListItem::TZqImageListItem(TCollection* Collection)
    : TCollectionItem(Collection), FImage(std::make_unique<TPicture>()) {}

TZqImageListItem::~TZqImageListItem() = default;

void TZqImageListItem::Assign(const TPersistent* Source) {
  if (const auto* item = dynamic_cast<const TZqImageListItem*>(Source)) {
    FImage->Assign(*item->FImage);
    Width = item->Width;
    Height = item->Height;
    FHot = item->FHot;
    FDisabled = item->FDisabled;
    FSelected = item->FSelected;
    return;
  }
  TCollectionItem::Assign(Source);
}

bool TZqImageListItem::Empty() const {
  const TGraphic* g = FImage->Graphic();
  if (g == nullptr || g->Empty()) return true;
  // A picture of another kind also counts as empty, so GetImage never returns an item whose
  // graphic DrawIconCell would refuse with an exception.
  return !IsBitmap(g) && !IsPng(g);
}

UnicodeString TZqImageListItem::GetDisplayName() const {
  const TGraphic* g = FImage->Graphic();
  if (g == nullptr || g->Empty() || Width <= 0 || Height <= 0 || (!IsBitmap(g) && !IsPng(g))) {
    return u"Invalid or empty";
  }
  // A partial column or row at the edge holds no icon.
  const int32_t count = (g->Width() / Width) * (g->Height() / Height);
  return Format(u"%s %d Icons %dx%d", {UnicodeString(IsPng(g) ? u"PNGImage:" : u"Bitmap:"),
                                        count, Width, Height});
}

void TZqImageListItem::Draw(TCanvas& Dest, int32_t x, int32_t y, int32_t w, int32_t h,
                            int32_t ItemIndex, bool PaintDisabled, bool PaintSelected,
                            TColor ChangeBlackTo) const {
  const TGraphic* g = FImage->Graphic();
  if (g == nullptr || g->Empty() || Width <= 0 || ItemIndex < 0) return;
  // At least 1, which avoids a division by zero when the picture is narrower than one icon;
  // DrawIconCell then rejects the cell. With a picture 64 wide and icons of 16 there are 4
  // columns, so index 6 is row 1 with cellX 32.
  const int32_t columns = std::max(g->Width() / Width, 1);
  const int32_t row = ItemIndex / columns;
  // Strips with several icons per row are read row by row, left to right.
  const int32_t cellX = columns == 1 ? 0 : (ItemIndex % columns) * Width;
  // Computed in 64 bits, so a large index can't overflow before the test below.
  const int64_t cellY = static_cast<int64_t>(row) * Height;
  if (cellY > INT32_MAX) return;
  DrawIconCell(Dest, *g, cellX, static_cast<int32_t>(cellY), Width, Height, x, y, w, h,
               PaintDisabled, PaintSelected, ChangeBlackTo);
}

// ------------------------------------------------------------ collection

TZqImageListCollection::TZqImageListCollection(TPersistent* AOwner)
    : TCollection(&NewCollectionItem<TZqImageListItem>, AOwner) {}

// ------------------------------------------------------------ image list

TZqImageList::TZqImageList(TComponent* AOwner)
    : TComponent(AOwner),
      FImages(std::make_unique<TZqImageListCollection>(this)),
      FZoommenuItems(std::make_unique<TStringList>()) {
  // Each entry is a caption and a number joined by '=', the name and value form of TStringList.
  // The 100% entry carries -12 rather than 100, so the number can't be worked out from the
  // caption.
  for (const char16_t* entry :
       {u"500%=500", u"200%=200", u"150%=150", u"100%=-12", u"75%=75", u"50%=50", u"25%=25",
        u"10%=10", u"Page Width=-13", u"Full Page=-14", u"Two Pages=-15"}) {
    FZoommenuItems->Add(entry);
  }
}

TZqImageList::~TZqImageList() = default;

// The last item that fits wins, not the largest: with square items of 16, 24 and 20 a request for
// 24 x 24 gives the 20. Items have to stand from small to large for the best fit. The result is
// null if none fits, and the three flags have no effect.
TZqImageListItem* TZqImageList::GetImage(int32_t w, int32_t h, bool, bool, bool) const {
  TZqImageListItem* result = nullptr;
  for (int32_t i = 0; i < FImages->Count(); ++i) {
    TZqImageListItem* item = FImages->Items(i);
    if (!item->Empty() && item->Width <= w && item->Height <= h) result = item;
  }
  return result;
}
