// TJPEGImage: a JPEG picture that keeps its encoded bytes (so they can be
// written or passed on unchanged) beside the decoded pixels. A picture made
// from a bitmap is encoded when its bytes are first needed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/graphics/graphic.h"

class TJPEGImage : public TGraphic {
public:
  TJPEGImage();
  ~TJPEGImage() override;

  const char* ClassName() const override { return "TJPEGImage"; }
  std::unique_ptr<TGraphic> NewOfSameClass() const override;

  int32_t Width() const override { return FWidth; }
  int32_t Height() const override { return FHeight; }
  bool Empty() const override { return FWidth == 0 || FHeight == 0; }

  // Quality 1..100 used when the picture is encoded (default 90).
  int CompressionQuality() const { return FQuality; }
  void SetCompressionQuality(int quality);
  // Grey pictures: after loading, whether the file holds one grey channel.
  // Setting it decodes to grey and encodes one grey channel.
  bool Grayscale() const { return FGrayscale; }
  void SetGrayscale(bool value);
  // The file's colour space is CMYK (or YCCK); it is shown converted to RGB.
  bool IsCMYK() const { return FIsCMYK; }

  // The encoded JPEG file, encoding the pixels first when needed.
  std::span<const uint8_t> Data() const;
  // Encodes the pixels again at the present quality and grey setting.
  void Compress();

  void LoadFromBytes(std::span<const uint8_t> data) override;
  std::vector<uint8_t> SaveToBytes() const override;

  const TBitmap* RasterImage() const override { return FBitmap.get(); }

protected:
  bool AssignFrom(const TGraphic& source) override;

private:
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int FQuality = 90;
  bool FGrayscale = false;
  bool FIsCMYK = false;
  mutable std::vector<uint8_t> FData;
  std::unique_ptr<TBitmap> FBitmap;
};
