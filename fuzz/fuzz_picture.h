// The picture harnesses' common road: the picture's bytes (after one byte of
// drawing options) loaded through the picture classes, the class chosen by
// content, then drawn at its own size and stretched onto a small bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphic.h"
#include "platform/rtl/exceptions.h"

namespace {

inline int LoadAndDrawPicture(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t options = data[0];
  try {
    TPicture picture;
    picture.LoadFromBytes(std::span<const uint8_t>(data + 1, size - 1));
    TGraphic* graphic = picture.Graphic();
    if (graphic == nullptr || graphic->Empty()) return 0;
    if (options & 1) graphic->SetTransparent(true);
    TBitmap target(32, 32, (options & 2) ? pf32bit : pf24bit);
    target.Canvas().Draw((options & 4) ? -3 : 0, 0, graphic);
    target.Canvas().StretchDraw(RECT{2, 3, 29, 30}, graphic);
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  return 0;
}

}  // namespace
