// The object painter the paint unit installs for embedded objects, and
// the two bitmap helpers it turns and resamples pictures with.
#pragma once

#include <cstdint>

#include "platform/graphics/colors.h"
#include "platform/rtl/types.h"
#include "source/model/ZqObject.h"

class TBitmap;
class TCanvas;

// The mix of two 32-bit pixels (B, G, R and a fourth byte) by weight W of
// 255: 0 gives A, 255 gives B, both unchanged; otherwise each colour byte
// is mixed and the fourth byte is 0.
uint32_t BlendPixel(uint32_t A, uint32_t B, uint8_t W);

// Draws Source into Target turned clockwise by Angle degrees and scaled by
// Scale, sampled bilinearly. SizeMode 0 keeps the target's size, 2 makes
// it a square over the source's diagonal, any other value fits the turned
// picture. BackgroundColor fills what lies outside the source
// (0x1FFFFFFF: the source's transparent colour). The target's pixels come
// out opaque.
void RotateBitmap(TBitmap& Source, TBitmap& Target, TColor BackgroundColor, double Angle,
                  double Scale, int32_t SizeMode);

// Paints one embedded object: in the editor in device pixels, resampled
// and turned when that looks better; elsewhere through the object's own
// Paint. The argument order is that of the model's object painter slot.
void PaintObjectHook(TZqObject* Obj, TCanvas* Canvas, const RECT& BoundCanvas,
                     IZqRTFEngine* Memo, int32_t yres, int32_t xres,
                     const TZqTextObjectPaintModes& PaintMode, TZqTextObj* ParentTxtObj);

// The paint unit's start-up installs PaintObjectHook as the model's
// object painter; its shut-down takes it away again.
void ZqRTEPaintStartup();
void ZqRTEPaintShutdown();

// The largest bitmap (in pixels) that smooth rendering made since the
// counter was reset; for checks of the memory smooth rendering takes.
int64_t ZqLargestSmoothBitmap();
void ZqResetLargestSmoothBitmap();
