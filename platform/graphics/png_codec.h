// TPNGImage: a PNG picture kept in its own colour form (grey, RGB, palette,
// grey with alpha, RGB with alpha) so that it reads back and writes out as
// it was. Samples are held at 8 bits: colour rows hold B, G, R per pixel, or
// one byte per pixel (grey level widened to 0..255, or palette index); alpha
// rows are separate. 16-bit files are read at 8 bits per sample and written
// back by widening each sample.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/dib.h"
#include "platform/graphics/graphic.h"

// Colour types as stored in the PNG header.
enum : uint8_t {
  COLOR_GRAYSCALE = 0,
  COLOR_RGB = 2,
  COLOR_PALETTE = 3,
  COLOR_GRAYSCALEALPHA = 4,
  COLOR_RGBALPHA = 6,
};

enum TPNGTransparencyMode { ptmNone, ptmBit, ptmPartial };
enum TPNGInterlaceMethod : uint8_t { imNone = 0, imAdam7 = 1 };

struct TPNGHeader {
  int32_t Width = 0;
  int32_t Height = 0;
  uint8_t BitDepth = 8;
  uint8_t ColorType = COLOR_RGB;
  TPNGInterlaceMethod InterlaceMethod = imNone;
};

struct TPNGText {
  std::string Keyword;  // 1 to 79 Latin-1 characters
  std::string Text;
};

class TPNGImage : public TGraphic {
public:
  TPNGImage();
  ~TPNGImage() override;

  const char* ClassName() const override { return "TPNGImage"; }
  std::unique_ptr<TGraphic> NewOfSameClass() const override;

  int32_t Width() const override { return FHeader.Width; }
  int32_t Height() const override { return FHeader.Height; }
  bool Empty() const override { return FHeader.Width == 0 || FHeader.Height == 0; }
  const TPNGHeader& Header() const { return FHeader; }

  // A new picture of the colour type and bit depth, all samples 0. The
  // pairs PNG allows: grey 1, 2, 4, 8, 16; RGB 8, 16; palette 1, 2, 4, 8
  // (with the default palette of the depth); grey or RGB with alpha 8, 16.
  // Any other pair raises EInvalidGraphic.
  void CreateBlank(uint8_t colorType, uint8_t bitDepth, int32_t width, int32_t height);
  // Fills the picture from a bitmap of the same size in the picture's own
  // colour form (palette: nearest entry; grey: luminance; no alpha channel:
  // opaque colours).
  void CopyFromBitmap(const TBitmap& bitmap);

  // Row y (0 = top) of colour samples, and of alpha (nullptr without an
  // alpha channel). Raise ERangeError outside the picture.
  uint8_t* Scanline(int32_t y);
  const uint8_t* Scanline(int32_t y) const;
  uint8_t* AlphaScanline(int32_t y);
  const uint8_t* AlphaScanline(int32_t y) const;
  int BytesPerPixel() const;  // of the colour rows: 3 or 1

  // Palette of COLOR_PALETTE pictures, with the alpha of each entry (entries
  // beyond PaletteAlpha are opaque). At most 2^BitDepth entries.
  const std::vector<RGBQUAD>& Palette() const { return FPalette; }
  const std::vector<uint8_t>& PaletteAlpha() const { return FPaletteAlpha; }
  void SetPalette(const std::vector<RGBQUAD>& palette, const std::vector<uint8_t>& alpha = {});

  TPNGTransparencyMode TransparencyMode() const;
  bool Transparent() const override { return TransparencyMode() != ptmNone; }
  // The single transparent colour of grey, RGB and palette pictures.
  TColor TransparentColor() const;
  // Grey and RGB pictures: this colour becomes transparent. Palette
  // pictures: the nearest entry becomes transparent. Pictures with an alpha
  // channel raise EInvalidGraphic.
  void SetTransparentColor(TColor color);
  void RemoveTransparency();
  void SetTransparent(bool value) override;

  void SetInterlaceMethod(TPNGInterlaceMethod method);
  // Largest IDAT chunk written (0: the library's default).
  uint32_t MaxIdatSize() const { return FMaxIdatSize; }
  void SetMaxIdatSize(uint32_t size) { FMaxIdatSize = size; }
  // Text chunks written compressed (zTXt).
  void AddzTXt(const std::string& keyword, const std::string& text);
  const std::vector<TPNGText>& Texts() const { return FTexts; }

  void LoadFromBytes(std::span<const uint8_t> data) override;
  std::vector<uint8_t> SaveToBytes() const override;

  const TBitmap* RasterImage() const override;

protected:
  bool AssignFrom(const TGraphic& source) override;
  void Changed() override;

private:
  TPNGHeader FHeader;
  std::vector<uint8_t> FColor;
  std::vector<uint8_t> FAlpha;
  std::vector<RGBQUAD> FPalette;
  std::vector<uint8_t> FPaletteAlpha;
  bool FHasTransparentColor = false;
  uint8_t FTransparentRGB[3] = {0, 0, 0};  // R, G, B (grey: all three)
  uint32_t FMaxIdatSize = 0;
  std::vector<TPNGText> FTexts;
  mutable std::unique_ptr<TBitmap> FRaster;

  bool HasAlphaChannel() const;
  void CopyFrom(const TPNGImage& source);
  void CheckRow(int32_t y) const;
  uint32_t PixelAt(int32_t x, int32_t y) const;  // premultiplied
};

// Alias for callers that spell the class in mixed case.
using TPngImage = TPNGImage;
