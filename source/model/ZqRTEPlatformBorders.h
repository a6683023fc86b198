// Border lines of paragraphs, cells and pages, and the frames of embedded
// objects, drawn on a canvas at the output's resolution. The routines keep
// no state; the painter, the layout (for the room a border takes) and the
// border dialog's preview share them.
#pragma once

#include <cstdint>

#include "platform/graphics/canvas.h"
#include "source/model/ZqTextObjTypes.h"

// Border line types 0..28, numbered as the border styles of RTF (0 single,
// 1 none, 2 thick-thin thirds, 3 shadowed, 4 double, 5 dotted, 6 dashed,
// 7 hairline, ...).
constexpr int32_t ZqBorderLineTypeCount = 29;

// Sides of a border box.
constexpr int32_t ZqBorderSideLeft = 0;
constexpr int32_t ZqBorderSideTop = 1;
constexpr int32_t ZqBorderSideRight = 2;
constexpr int32_t ZqBorderSideBottom = 3;

// A line width in twips as the attribute store reads it
// (TZqTextStyle::AGetBorderWidth): hairlines of 10 twips or less count as
// no width. Two lines are the same line only when their widths compare
// equal in this reading.
constexpr int32_t BorderWidthAsRead(int32_t width) { return width >= 0 && width <= 10 ? 0 : width; }

// The width in twips that a border line of the type takes: 0 for type 1,
// at least twice the type's base width for types 2..28, else the width.
int32_t BorderTypeWidth(int32_t lineType, int32_t width);

// Draws one side of the box (x, y, width, height; output pixels) in the
// line type, its width in twips and the colour, scaled with the output's
// resolutions (pixels per inch). thin draws a plain solid line one pixel
// wide, as on screen. hasLeft..hasBottom tell which other sides of the box
// are drawn, so that double lines meet at the corners; keepLeftLong and
// keepRightLong keep the inner band of a two-band bottom line at full
// length at that end. The brush's colour and style are the same afterwards;
// the pen may differ.
void DrawBorderLine(TCanvas& canvas, bool thin, int32_t lineType, int32_t width,
                    int32_t xPixelsPerInch, int32_t yPixelsPerInch, TColor color, int32_t x,
                    int32_t y, int32_t boxWidth, int32_t boxHeight, int32_t side, bool hasLeft,
                    bool hasTop, bool hasRight, bool hasBottom, bool keepLeftLong,
                    bool keepRightLong);

// Draws the frame of an embedded object at (x, y) of the given size in
// pixels: the line widths of the frame kinds scaled with resolution (pixels
// per inch), inside the object's area or, with outside, around it. The
// canvas's pen width is 0 afterwards.
void DrawObjectFrame(TCanvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height,
                     const TZqTextObjFrames& frames, int32_t resolution, TColor color,
                     bool outside);
