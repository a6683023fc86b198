/*
 * Fills the process-wide palette, hexadecimal and charset tables and the screen resolution in one
 * start-up pass, and at shutdown has the drawing unit release its page-shade bitmaps. Until
 * start-up has run the tables hold zeros, so no byte counts as a hexadecimal digit. Running it
 * again would overwrite entries that were changed in between.
 */
#include "source/model/ZqRTEPlatform.h"

#include <algorithm>

#include "source/model/ZqRTEPlatformDraw.h"

TColor ZqDefaultPalette[ZqDefaultPaletteCount];
int32_t ZqScreenResolution = 0;
int32_t ZqCharsetCodePageTable[ZqCharsetCodePageCount];
bool ZqHexIsDigit[256];
uint8_t ZqHexValue[256];
uint8_t ZqHexValue16[256];

namespace {

// Red, green, blue of the 16 default palette entries.
constexpr uint8_t kDefaultPaletteRGB[ZqDefaultPaletteCount][3] = {
    {0, 0, 0},       {255, 0, 0},     {0, 128, 0},     {0, 0, 255},   {255, 255, 0}, {255, 0, 255},
    {128, 0, 128},   {128, 0, 0},     {0, 255, 0},     {0, 255, 255}, {0, 128, 128}, {0, 0, 128},
    {255, 255, 255}, {192, 192, 192}, {128, 128, 128}, {0, 0, 0}};

struct TCharsetCodePage {
  int32_t charset;
  int32_t codePage;
};

// Every other charset maps to 1252.
constexpr TCharsetCodePage kCharsetCodePages[] = {
    {77, 2},     {128, 932},  {129, 949},  {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
    {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}};

// The screen resolution of the headless platform; a screen device context
// that reports another one replaces it when the drawing layer provides it.
constexpr int32_t kScreenPixelsPerInch = 96;

}  // namespace

void ZqRTEPlatformStartup() {
  for (int i = 0; i < ZqDefaultPaletteCount; ++i) {
    const uint8_t* rgb = kDefaultPaletteRGB[i];
    // Red goes into the low byte: {255, 0, 0} becomes 0x0000FF and {0, 128, 0} becomes 0x008000.
    ZqDefaultPalette[i] = static_cast<TColor>(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16));
  }
  ZqScreenResolution = kScreenPixelsPerInch;
  for (int c = 0; c < 256; ++c) {
    // -1 marks a byte that is no digit, so that '0' with its value 0 still counts as one.
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    ZqHexIsDigit[c] = value >= 0;
    ZqHexValue[c] = static_cast<uint8_t>(value >= 0 ? value : 0);
    // At most 15 * 16 = 240, which fits the byte; "A7" adds up to 160 + 7 = 167.
    ZqHexValue16[c] = static_cast<uint8_t>(value >= 0 ? value * 16 : 0);
  }
  // The default has to go in first, as the loop then replaces single entries, such as 204 with
  // 1251.
  std::fill(std::begin(ZqCharsetCodePageTable), std::end(ZqCharsetCodePageTable), 1252);
  for (const TCharsetCodePage& entry : kCharsetCodePages) {
    ZqCharsetCodePageTable[entry.charset] = entry.codePage;
  }
}

void ZqRTEPlatformShutdown() { ZqReleasePageShadeBitmaps(); }
