// The built-in icon strip of the editor's commands: 198 rows of 16 pixels,
// each row holding two 16 x 16 pictures side by side, the normal one on the
// left and the disabled one on the right. Row r is image index r of the
// button and action tables. Fuchsia (red 255, green 0, blue 255) marks the
// transparent pixels.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/png_codec.h"

constexpr int32_t kZqIconStripRows = 198;
constexpr int32_t kZqIconSize = 16;
constexpr TColor kZqIconTransparent = 0xFF00FF;

constexpr int32_t kZqIconStrip24Count = 192;
constexpr int32_t kZqIconSize24 = 24;

// A new strip, 32 x 3168 pixels, 24 bits per pixel.
std::unique_ptr<TBitmap> ZqCreateIconStrip();
// The process-wide strip, made on first use and kept until exit.
const TBitmap& ZqIconStrip();

// The same pictures drawn at 24 x 24 for toolbars with larger buttons: a
// PNG image 24 pixels wide with one icon per row (the first 192 rows of
// the strip above), transparent where nothing is drawn.
std::unique_ptr<TPNGImage> ZqCreateIconStrip24();
