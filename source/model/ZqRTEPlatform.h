// The platform helpers of the document model: string builder, colour, unit
// and code-page conversion, and the process-wide tables that the platform
// unit prepares at start-up.
#pragma once

#include <cstdint>

#include "platform/rtl/types.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqStringBuilder.h"

// The 16 default colours that new document properties copy into their
// palette (entry 15 is the palette's black entry).
constexpr int ZqDefaultPaletteCount = 16;
extern TColor ZqDefaultPalette[ZqDefaultPaletteCount];

// The screen's vertical resolution in pixels per inch.
extern int32_t ZqScreenResolution;

// Font charset (0..256) to Windows code page. The editor control's start-up
// sets the entry of charset 1 to the process code page.
constexpr int ZqCharsetCodePageCount = 257;
extern int32_t ZqCharsetCodePageTable[ZqCharsetCodePageCount];

// Hexadecimal digits "0"-"9", "A"-"F", "a"-"f" by byte value: whether the
// byte is one, its value, and its value times 16.
extern bool ZqHexIsDigit[256];
extern uint8_t ZqHexValue[256];
extern uint8_t ZqHexValue16[256];

void ZqRTEPlatformStartup();
// Frees what the platform helpers made on first use (the page-shade
// bitmaps).
void ZqRTEPlatformShutdown();
