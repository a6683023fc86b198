// Listing the installed fonts: the family names the font pickers show and
// the styles of one family, each with its logical font and metrics.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/fonts.h"

// What EnumFontFamiliesExW hands its callback for each font: the logical
// font that selects it, its full name ("Arial Bold"), style ("Bold") and
// script ("Western").
struct ENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  char16_t elfFullName[LF_FULLFACESIZE];
  char16_t elfStyle[LF_FACESIZE];
  char16_t elfScript[LF_FACESIZE];
};

// Kinds of font the callback is told (FontType).
constexpr uint32_t RASTER_FONTTYPE = 0x0001;
constexpr uint32_t DEVICE_FONTTYPE = 0x0002;
constexpr uint32_t TRUETYPE_FONTTYPE = 0x0004;

// The callback: `logFont` points to an ENUMLOGFONTEXW. Answering 0 ends
// the enumeration.
using FONTENUMPROCW = int (*)(const LOGFONTW* logFont, const TEXTMETRICW* metrics,
                              uint32_t fontType, intptr_t lParam);

// Calls `proc` for the installed fonts that `filter` names: with a face
// name, once for each style of that family (a face served by a stand-in
// family lists the stand-in's styles under the requested name, as
// GetTextFaceW answers it); with an empty face name, once for each family
// with its regular style. A character set other than DEFAULT_CHARSET is
// reported as asked, else the font's own (SYMBOL_CHARSET for symbol fonts,
// ANSI_CHARSET otherwise). The metrics are those of the font at its em
// size, with the style's weight and slant. Answers the last value the
// callback returned, 1 when it was never called. `dc` may be null (the
// screen); fonts are the same on every device.
int EnumFontFamiliesExW(HDC dc, const LOGFONTW* filter, FONTENUMPROCW proc, intptr_t lParam,
                        uint32_t flags);

// The family names of the installed fonts, sorted ignoring ASCII case:
// the screen's and the printer's font list.
std::vector<UnicodeString> InstalledFontNames();
