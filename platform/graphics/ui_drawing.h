// Drawing helpers of the user interface over any device context: text laid
// out in a rectangle (DrawText) and the dotted frame of a focused item.
#pragma once

#include <cstdint>

#include "platform/gdi/dc.h"

// DrawText formats.
enum : UINT {
  DT_TOP = 0x0000,
  DT_LEFT = 0x0000,
  DT_CENTER = 0x0001,
  DT_RIGHT = 0x0002,
  DT_VCENTER = 0x0004,  // single lines only
  DT_BOTTOM = 0x0008,   // single lines only
  DT_SINGLELINE = 0x0020,
  DT_NOCLIP = 0x0100,
  DT_CALCRECT = 0x0400,
  DT_NOPREFIX = 0x0800,
  DT_END_ELLIPSIS = 0x8000,
};

// Draws text into rect (logical units) with the selected font, the text
// colour and the background mode, the text's top left aligned whatever
// the context's text alignment. count -1 reads up to a zero. Without
// DT_SINGLELINE the text breaks into lines at CR, LF and CR LF. Unless
// DT_NOPREFIX, "&" underlines the character after it and "&&" draws one
// "&". DT_END_ELLIPSIS cuts lines that do not fit and ends them with
// "...". The text is clipped to rect unless DT_NOCLIP. DT_CALCRECT draws
// nothing and sets rect's right and bottom to the text's extent.
// Answers the height of the text; with DT_VCENTER or DT_BOTTOM the
// distance from rect's top to the text's bottom. 0 on failure.
int DrawTextW(HDC dc, const char16_t* text, int count, RECT* rect, UINT format);
inline int DrawText(HDC dc, const char16_t* text, int count, RECT* rect, UINT format) {
  return DrawTextW(dc, text, count, rect, format);
}

// Inverts every other pixel along the inside edge of rect, so that drawing
// the same frame again takes it away.
BOOL DrawFocusRect(HDC dc, const RECT* rect);
