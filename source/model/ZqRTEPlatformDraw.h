// Small painting routines shared by the page painter, the editor and the
// tool controls: the shadow frame around a page, colour gradients, tiled
// and shaded backgrounds, frames and dashed lines. They keep no state apart
// from the two page-shade bitmaps (made on first use, freed at shut-down)
// and the two replaceable painters.
#pragma once

#include <cstdint>

#include "platform/gdi/dc.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/window.h"

class TBitmap;
class TGraphic;

// Painters a host may install instead of the built-in gradient and thick
// frame; nothing in the system sets them.
using TGradientPaintHook = void (*)(HDC dc, const RECT& rect, TColor colorFrom, TColor colorTo);
using TThickFramePaintHook = void (*)(HDC dc, const RECT& rect);
extern TGradientPaintHook GradientPaintHook;
extern TThickFramePaintHook ThickFramePaintHook;

// The colour of the thick frame around a selected page.
constexpr TColor ZqThickFrameColor = 0x73E3FF;  // RGB 255, 227, 115

// Gives the keyboard focus to a window.
void SetWindowFocus(HWND handle);

// A vertical gradient from the top colour to the bottom colour, or the
// installed gradient painter.
void DrawGradient(HDC dc, const RECT& rect, TColor colorFrom, TColor colorTo);
// One-pixel lines across the rectangle (columns from the left when
// horizontal, else rows from the top), line k of n in colorFrom +
// (colorTo - colorFrom) * k / n per channel.
void FillGradient(HDC dc, const RECT& rect, TColor colorFrom, TColor colorTo, bool horizontal);
// A frame three points wide (at resolution pixels per inch) inside the
// rectangle in ZqThickFrameColor, or the installed frame painter.
void DrawThickFrame(HDC dc, const RECT& rect, int32_t resolution);

// Copies of the bitmap side by side from the rectangle's top left until
// they pass its right and bottom, each scale times the bitmap's size. The
// copies are not clipped to the rectangle; the canvas's clip limits them.
void TileBitmap(TCanvas& canvas, const RECT& rect, TBitmap* bitmap, double scale);

// The shadow frame around a page rectangle, from a bitmap cut into 3 x 3
// tiles centred on the page edges; nothing is drawn on the page itself.
// Without a bitmap (or with an empty one) the built-in page-shade bitmap of
// normal or selected pages serves; a bitmap twice as wide as high holds the
// normal grid at the left and the selected one at the right. With
// fillBackground the canvas's clip area is first filled with the desktop
// colour, the bitmap's top-left pixel, which is the result. Without a
// canvas nothing is drawn. When the canvas's pen is not clear, the page
// gets a one-pixel outline just outside it.
TColor PaintPageShadow(TCanvas* canvas, const RECT& rect, bool fillBackground, TBitmap* bitmap,
                       bool selected);

// A background: with a graphic, the graphic stretched into the rectangle
// (a metafile over bgColor), or with tile a bitmap repeated on a grid
// anchored at canvas coordinate 0 and clipped to the rectangle. Without a
// graphic, grey one-pixel strips (columns when horizontal, else rows)
// darkening from RGB 192 by up to shade, towards the far edge (the near
// edge with reverse) or, mirrored, towards the middle.
void DrawShadedBackground(TCanvas& canvas, const RECT& rect, int32_t shade, bool horizontal,
                          bool mirrored, TGraphic* graphic, bool tile, TColor bgColor,
                          bool reverse);

// An unfilled rectangle from (x, y) to (x + width, y + height) with a solid
// pen of the width and colour; the pen and the brush style are restored.
void DrawFrameRect(TCanvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t penWidth, TColor penColor);

// A patterned line from p1 to p2 (p1 left of or above p2) with the canvas's
// pen. The step is pixelsPerInch / divisor pixels (at least 2); style 0
// draws dashes one step long with gaps of 1, 2 or 3 steps (by divisor),
// style 1 dots one step apart, style 2 dashes and dots alternating.
void DrawDashedLine(TCanvas& canvas, int32_t pixelsPerInch, POINT p1, POINT p2, int32_t divisor,
                    int32_t style);

// The built-in page-shade bitmaps ("ZQPAGESHADE", "ZQPAGESHADESEL"): 42 x
// 42 pixels, made on first use.
TBitmap& ZqPageShadeBitmap(bool selected);
// Frees them; the platform unit's shut-down calls it.
void ZqReleasePageShadeBitmaps();
