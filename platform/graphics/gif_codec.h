// TGIFImage: the first frame of a GIF picture on its logical screen, with
// its transparency, whether the file holds an animation, and the file's
// bytes (written back unchanged while the picture is not replaced).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/graphics/graphic.h"

class TGIFImage : public TGraphic {
public:
  TGIFImage();
  ~TGIFImage() override;

  const char* ClassName() const override { return "TGIFImage"; }
  std::unique_ptr<TGraphic> NewOfSameClass() const override;

  int32_t Width() const override;
  int32_t Height() const override;
  bool Empty() const override;

  // The file holds more than one frame.
  bool Animated() const { return FAnimated; }
  // Whether an animated picture plays (on by default).
  bool Animate() const { return FAnimate; }
  void SetAnimate(bool value);

  // The colour shown as transparent (the transparent entry of the first
  // frame's colour table).
  TColor TransparentColor() const { return FTransparentColor; }

  void LoadFromBytes(std::span<const uint8_t> data) override;
  // The loaded file, or one frame encoded from the picture (at most 256
  // colours; more are reduced to a fixed colour cube; pixels under half
  // opacity become the transparent entry).
  std::vector<uint8_t> SaveToBytes() const override;

  const TBitmap* RasterImage() const override { return FBitmap.get(); }

protected:
  bool AssignFrom(const TGraphic& source) override;

private:
  std::unique_ptr<TBitmap> FBitmap;
  std::vector<uint8_t> FData;
  bool FAnimated = false;
  bool FAnimate = true;
  TColor FTransparentColor = 0;
};
