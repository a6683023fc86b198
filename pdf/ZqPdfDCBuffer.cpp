// The content work buffer: growth, number and string formatting, colour
// operators and the delay of a piece of output; and the unit's start-up.
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

#include "pdf/ZqPdfDC.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"

// ---- Start-up values ----

bool ZqGetGlyphIndicesAvailable = false;

namespace {

// Indexes 0 to 256 are valid. The table is all zero until FillCharsetTable has run, and entry 0
// tells the two states apart, since a filled table holds no zero.
uint32_t GCharsetCodePage[257];

void FillCharsetTable() {
  // Each entry gets 1252 first, so a charset missing from the list below still answers a usable
  // page.
  for (uint32_t& cp : GCharsetCodePage) cp = 1252;
  const std::pair<int, uint32_t> pages[] = {{128, 932},  {129, 949},  {134, 936},  {136, 950},
                                            {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255},
                                            {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},
                                            {238, 1250}};
  for (const auto& [charset, page] : pages) GCharsetCodePage[charset] = page;
}

// Numbers beyond this are held to it: readers take 32-bit integers.
constexpr double kNumberLimit = 2147483647.0;

}  // namespace

TZqPDFNumberFormat ZqPDFNumberFormat;

namespace {
// Counts nested start-ups; only the step from 0 to 1 sets the values up and only the step back to
// 0 shuts down.
int32_t GPdfDCStarted = 0;
}

void ZqPdfDCStartup() {
  if (GPdfDCStarted++ != 0) return;
  // The system's settings, then "." and no grouping whatever the locale
  // says: the formatters below never consult the locale.
  const std::lconv* lc = std::localeconv();
  ZqPDFNumberFormat.SystemDecimalSeparator =
      lc != nullptr && lc->decimal_point != nullptr && lc->decimal_point[0] != 0
          ? lc->decimal_point[0]
          : '.';
  ZqPDFNumberFormat.DecimalSeparator = '.';
  ZqPDFNumberFormat.ThousandSeparator = 0;
  // The drawing layer always has glyph indexes.
  ZqGetGlyphIndicesAvailable = true;
  FillCharsetTable();
}

void ZqPdfDCShutdown() {
  // A shut-down without a matching start-up is ignored, so the count cannot go negative.
  if (GPdfDCStarted == 0 || --GPdfDCStarted != 0) return;
  ZqGetGlyphIndicesAvailable = false;
}

uint32_t PDFCharsetToCodePage(int32_t charset) {
  if (charset < 0 || charset > 256) return 1252;
  // Lets the lookup work before ZqPdfDCStartup has run, for instance from another unit's
  // initialisation.
  if (GCharsetCodePage[0] == 0) FillCharsetTable();
  return GCharsetCodePage[charset];
}

// ---- Numbers ----

namespace {

// The fixed form with `decimals` places, trailing zeros dropped, from the
// integer nearest the scaled value; false where the scaled value lies too
// near a half for this to agree with the exact decimal expansion, or is
// too large for it.
bool FormatFixedQuick(double value, int32_t decimals, char* out, int& n) {
  static constexpr long double kPowers[] = {1.0L, 1e1L, 1e2L, 1e3L, 1e4L,
                                            1e5L, 1e6L, 1e7L, 1e8L, 1e9L};
  // Limited by the table of powers; more places go to the to_chars path of the caller.
  if (decimals < 0 || decimals > 9) return false;
  const long double scaled = static_cast<long double>(value) * kPowers[decimals];
  // Below 1e12 the product's error stays under 1e-7.
  if (!(std::fabs(scaled) < 1e12L)) return false;
  const long double nearest = std::rint(scaled);
  // Near a tie the rounding of the product could pick the other neighbour than the exact value
  // would, so the caller's exact formatter decides. With 2 decimals, 0.125 scales to 12.5 and is
  // refused here.
  if (std::fabs(scaled - nearest) > 0.5L - 1e-6L) return false;
  int64_t v = static_cast<int64_t>(nearest);
  // Catches small negatives that round to nothing, which would otherwise need their sign
  // suppressed.
  if (v == 0) {
    out[0] = '0';
    n = 1;
    return true;
  }
  char digits[24];
  const bool negative = v < 0;
  uint64_t u = negative ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
  int32_t len = 0;
  // Digits are stored lowest first, so index 0 is the last decimal and index `decimals` is the
  // units digit. 12.5 with 5 decimals is 1250000: four zeros are skipped, one place is left, and
  // "12.5" comes out. For 0.05 the value 5000 has four digits and is padded to six, which supplies
  // the zero before the point.
  while (u != 0) {
    digits[len++] = static_cast<char>('0' + u % 10);
    u /= 10;
  }
  // Trailing zeros of the decimals are dropped, and the point with them.
  int32_t skip = 0;
  while (skip < decimals && digits[skip] == '0') ++skip;
  const int32_t places = decimals - skip;
  while (len <= decimals) digits[len++] = '0';
  n = 0;
  if (negative) out[n++] = '-';
  // The integer part comes from the indexes at or above `decimals`; the padding guarantees at
  // least one digit here.
  for (int32_t i = len - 1; i >= decimals; --i) out[n++] = digits[i];
  if (places > 0) {
    out[n++] = '.';
    for (int32_t i = decimals - 1; i >= skip; --i) out[n++] = digits[i];
  }
  return true;
}

}  // namespace

int32_t ZqFormatPDFNumber(double value, int32_t Digits, char* out) {
  // Infinities and NaN have no form in a content stream, so they are written as 0.
  if (!std::isfinite(value)) value = 0;
  value = std::clamp(value, -kNumberLimit, kNumberLimit);
  if (Digits < 0) Digits = 0;
  if (Digits > 18) Digits = 18;
  // Whole numbers (positions, sizes) come most often: their fixed form
  // with the trailing zeros dropped is the integer itself.
  if (value == std::trunc(value)) {
    // The clamp above makes the cast to 64 bits exact, and negative zero becomes a plain 0 by it.
    const std::to_chars_result r =
        std::to_chars(out, out + 63, static_cast<int64_t>(value));
    *r.ptr = 0;
    return static_cast<int32_t>(r.ptr - out);
  }
  // Seven significant digits, but never fewer decimals than a number below
  // one has, and a large integer part is written in full.
  int32_t decimals = Digits;
  const double a = std::fabs(value);
  if (a >= 1 && a < 1e7) {
    // Counts the integer digits and gives the rest of the seven to the decimals: 123.456789 with
    // Digits 5 has three, so min(5, 4) = 4 decimals remain and "123.4568" is written.
    int32_t intDigits = 1;
    for (double t = 10; t <= a && intDigits < 8; t *= 10) ++intDigits;
    decimals = std::min(Digits, 7 - intDigits);
    if (decimals < 0) decimals = 0;
  }
  int quick = 0;
  if (FormatFixedQuick(value, decimals, out, quick)) {
    out[quick] = 0;
    return quick;
  }
  // Never the locale's separator: to_chars writes "." whatever it is.
  const std::to_chars_result r =
      std::to_chars(out, out + 63, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) {
    out[0] = '0';
    out[1] = 0;
    return 1;
  }
  int n = static_cast<int>(r.ptr - out);
  // Zeros may be stripped only when a point was written; otherwise an integer such as 100 would
  // shrink to 1.
  if (Digits > 0 && std::memchr(out, '.', static_cast<size_t>(n)) != nullptr) {
    while (n > 1 && out[n - 1] == '0') --n;
    if (n > 1 && out[n - 1] == '.') --n;
  }
  // A tiny negative value rounds to "-0.000..." and is stripped down to "-0"; it must read as
  // plain 0.
  if (n == 2 && out[0] == '-' && out[1] == '0') {
    out[0] = '0';
    n = 1;
  }
  out[n] = 0;
  return n;
}

// ---- The buffer ----

TZqPDFDeviceWorkBuffer::TZqPDFDeviceWorkBuffer(int32_t minsize) {
  if (minsize < 4096) minsize = 4096;
  // The ten bytes of slack are not counted in iBufmax or fAllocated, so nothing relies on them.
  pBuffer = static_cast<char*>(std::malloc(static_cast<size_t>(minsize) + 10));
  if (pBuffer == nullptr) throw std::bad_alloc();
  iBufmax = minsize;
  fAllocated = minsize;
}

TZqPDFDeviceWorkBuffer::~TZqPDFDeviceWorkBuffer() { std::free(pBuffer); }

// Makes room for n more bytes. Small requests are raised to fNextIncrease, which doubles each time
// it is used, so many short appends cause few reallocations. The block may move, so pointers into
// pBuffer and results of View must not be kept across a call.
void TZqPDFDeviceWorkBuffer::EnsureSpace(int32_t n) {
  if (int64_t{iBuflen} + n < iBufmax) return;
  if (n < fNextIncrease) {
    n = fNextIncrease;
    if (fNextIncrease < (1 << 29)) fNextIncrease *= 2;
  }
  const int64_t size = int64_t{iBuflen} + n;
  if (size > 0x7FFFFFF0) throw EOutOfMemory("Out of memory");
  // After Clear the limit is lower than the real block. With 250 bytes used and 10 wanted, n
  // becomes 256 and the new limit 506, still inside the 4096 bytes of the smallest block, so only
  // iBufmax rises.
  if (size > fAllocated) {
    void* grown = std::realloc(pBuffer, static_cast<size_t>(size));
    if (grown == nullptr) throw std::bad_alloc();
    pBuffer = static_cast<char*>(grown);
    fAllocated = size;
  }
  iBufmax = static_cast<int32_t>(size);
}

void TZqPDFDeviceWorkBuffer::Put(const char* s, size_t n) {
  if (n == 0) return;
  EnsureSpace(static_cast<int32_t>(std::min<size_t>(n, 0x7FFFFFF0)));
  std::memcpy(pBuffer + iBuflen, s, n);
  iBuflen += static_cast<int32_t>(n);
}

// Claims the buffer until EndUse; a nested claim throws. A delay left over from the previous user
// is dropped with its held text, but text already in the buffer stays.
void TZqPDFDeviceWorkBuffer::BeginUse() {
  if (bUsed) throw Exception("TZqPDFDeviceWorkBuffer errror!");
  fDelayMode = zqDelayOff;
  fDelayedOutput.clear();
  bUsed = true;
}


void TZqPDFDeviceWorkBuffer::Append(std::u16string_view s) {
  if (s.empty()) return;
  // Characters go out in the system's ANSI code page, without escaping.
  Append(UnicodeToCodePage(GetACP(), s));
}

void TZqPDFDeviceWorkBuffer::AppendInt(int64_t value, bool AndSpace) {
  // The longest 64-bit integer takes 20 characters, 21 with the space, so one reservation covers
  // the direct copy below.
  EnsureSpace(24);
  char tmp[24];
  int n = static_cast<int>(std::to_chars(tmp, tmp + 22, value).ptr - tmp);
  if (AndSpace) tmp[n++] = ' ';
  std::memcpy(pBuffer + iBuflen, tmp, static_cast<size_t>(n));
  iBuflen += n;
}

void TZqPDFDeviceWorkBuffer::AppendFloat(double value, int32_t Digits, bool NoSpace) {
  char tmp[72];
  // Digits is a wish for more places only: values below 5 are raised to 5 before formatting.
  int32_t n = ZqFormatPDFNumber(value, std::max(Digits, 5), tmp);
  if (!NoSpace) tmp[n++] = ' ';
  Put(tmp, static_cast<size_t>(n));
}

void TZqPDFDeviceWorkBuffer::AppendFloats(const double* Values, int32_t count, int32_t Digits) {
  if (count <= 0) return;
  // Reserves for the whole list at once, so the small writes in the loop rarely have to grow the
  // buffer.
  EnsureSpace(count * 100 > 0 ? count * 100 : 100);
  char tmp[72];
  for (int32_t i = 0; i < count; ++i) {
    // Spaces stand only between the numbers. Unlike AppendFloat nothing trails the last one, which
    // is why the colour operators below start with a space.
    if (i > 0) Put(" ", 1);
    const double v = Values[i];
    if (v == 0) {
      Put("0", 1);
    } else if (v == 1) {
      Put("1", 1);
    } else {
      Put(tmp, static_cast<size_t>(ZqFormatPDFNumber(v, Digits, tmp)));
    }
  }
}

void TZqPDFDeviceWorkBuffer::AppendFloatXY(double value) {
  // Levels 0 and 1 both mean unscaled. At level 20 a coordinate of 150 is written as "7.5 ".
  if (QuickZoomLevel != 0 && QuickZoomLevel != 1) value /= QuickZoomLevel;
  AppendFloat(value, 3, false);
}

void TZqPDFDeviceWorkBuffer::AppendIntXY(int32_t value) {
  if (QuickZoomLevel != 0 && QuickZoomLevel != 1) {
    AppendFloat(static_cast<double>(value) / QuickZoomLevel, 3, false);
  } else {
    // Unscaled coordinates skip the float formatter and stay exact integers.
    AppendInt(value, true);
  }
}

void TZqPDFDeviceWorkBuffer::AppendIntTextX(int32_t value) {
  double v = value;
  if (QuickZoomLevel != 0 && QuickZoomLevel != 1) v /= QuickZoomLevel;
  AppendFloat(v, 3, false);
}

void TZqPDFDeviceWorkBuffer::AppendClean(std::string_view s) {
  if (s.empty()) return;
  // Checked before doubling: twice this limit still fits in 32 bits.
  if (s.size() > 0x3FFFFFF0) throw EOutOfMemory("Out of memory");
  // Reserves the worst case, where each byte needs a backslash, so the loop can write unchecked.
  // The output pointer is taken afterwards because growing may move the block.
  EnsureSpace(static_cast<int32_t>(s.size() * 2));
  char* out = pBuffer + iBuflen;
  for (const char c : s) {
    switch (c) {
      case '\b': *out++ = '\\'; *out++ = 'b'; break;
      case '\t': *out++ = '\\'; *out++ = 't'; break;
      case '\n': *out++ = '\\'; *out++ = 'n'; break;
      case '\r': *out++ = '\\'; *out++ = 'r'; break;
      case '(':
      case ')':
      // Parentheses and the backslash would end or alter a literal string, so "a(b" becomes
      // "a\(b". The enclosing parentheses are left to the caller.
      case '\\':
        *out++ = '\\';
        *out++ = c;
        break;
      default: *out++ = c;
    }
  }
  iBuflen = static_cast<int32_t>(out - pBuffer);
}

void TZqPDFDeviceWorkBuffer::AppendClean(std::u16string_view s) {
  if (s.empty()) return;
  AppendClean(std::string_view(UnicodeToCodePage(GetACP(), s)));
}

void TZqPDFDeviceWorkBuffer::AppendPWide(const char16_t* pw, int32_t count) {
  static const char kHex[] = "0123456789abcdef";
  for (int32_t i = 0; i < count; ++i) {
    // Each UTF-16 unit becomes four hex digits, high byte first: "A" gives 0041. A surrogate pair
    // gives two such groups, and the angle brackets are the caller's.
    const uint16_t u = pw[i];
    const char t[4] = {kHex[u >> 12], kHex[(u >> 8) & 15], kHex[(u >> 4) & 15], kHex[u & 15]};
    Put(t, 4);
  }
}

void TZqPDFDeviceWorkBuffer::AppendHexStr(std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  for (const char c : s) {
    const auto b = static_cast<uint8_t>(c);
    const char t[2] = {kHex[b >> 4], kHex[b & 15]};
    Put(t, 2);
  }
}

// Writes the colour operands and their operator. The sources are either the TColor or the numbers
// in ExColor, chosen by its mode; the converting modes -2 and -3 also store their result in
// ExColor, so the caller's record changes.
void TZqPDFDeviceWorkBuffer::AppendColor(TColor color, TVeskColorCommand& ExColor, int32_t select,
                                         std::string_view command) {
  color = ColorToRGB(color) & 0xFFFFFF;
  if (FParentDevice != nullptr) {
    if (FParentDevice->GlobalBrightness() != 0) {
      // Brightness changes only the TColor. Modes 1, 2 and 3 write the record's own numbers, which
      // it does not touch.
      color = AdjustBrightness(color, FParentDevice->GlobalBrightness());
    }
    // A record already given in CMYK keeps its exact inks; the other modes are switched to
    // conversion from the TColor, and the switch stays in the record.
    if (FParentDevice->DeviceModes().Contains(zqConvertColorsToCMYK) && ExColor.mode != 2) {
      ExColor.mode = -2;
    }
  }
  const double r = (color & 0xFF) / 255.0;
  const double g = ((color >> 8) & 0xFF) / 255.0;
  const double b = ((color >> 16) & 0xFF) / 255.0;
  if (ExColor.mode == -2) {
    double c = 1 - r, m = 1 - g, y = 1 - b;
    // The part common to all three inks moves to black. For red 51, green 102, blue 0 the inks are
    // 0.8, 0.6 and 1, so k is 0.6 and the rest becomes 0.5, 0 and 1.
    const double k = std::min({1.0, c, m, y});
    // Pure black would divide by zero below.
    if (k == 1) {
      c = m = y = 0;
    } else {
      c = (c - k) / (1 - k);
      m = (m - k) / (1 - k);
      y = (y - k) / (1 - k);
    }
    ExColor.RC = static_cast<float>(c);
    ExColor.GM = static_cast<float>(m);
    ExColor.BY = static_cast<float>(y);
    ExColor.K = static_cast<float>(k);
  } else if (ExColor.mode == -3) {
    // The grey operator writes RC: for a converted colour that is the
    // luminance, so grey text keeps its lightness.
    ExColor.RC = static_cast<float>(0.3 * r + 0.59 * g + 0.11 * b);
    ExColor.GM = static_cast<float>(g);
    ExColor.BY = static_cast<float>(b);
    ExColor.K = static_cast<float>(std::min({r, g, b}));
  }
  const bool stroke = select == ZqSStrokeColor;
  const bool known = select == ZqSStrokeColor || select == zqsFillColor;
  // A caller's own operator always gets the RGB fractions, whatever the mode.
  if (!command.empty()) {
    AppendFloats({r, g, b}, 3);
    Append(command);
    return;
  }
  // The absolute value joins a converted record with one given directly, as both now hold their
  // operands. With any other select value the operands are written without an operator.
  switch (std::abs(ExColor.mode)) {
    case 1:
      AppendFloats({ExColor.RC, ExColor.GM, ExColor.BY}, 3);
      if (known) Append(stroke ? " RG " : " rg ");
      break;
    case 2:
      AppendFloats({ExColor.RC, ExColor.GM, ExColor.BY, ExColor.K}, 3);
      if (known) Append(stroke ? " K " : " k ");
      break;
    case 3:
      AppendFloats({ExColor.RC}, 3);
      if (known) Append(stroke ? " G " : " g ");
      break;
    default:
      if (color == 0) {
        if (known) Append(stroke ? " 0 G " : " 0 g ");
      } else {
        AppendFloats({r, g, b}, 3);
        if (known) Append(stroke ? " RG " : " rg ");
      }
  }
}

// Holds back a piece of output so that later text lands before it. After "ab", zqInitDelay, "cd",
// zqNowDelay, the buffer is back at "ab"; writing "ef" and then zqDelayOff gives "abefcd".
void TZqPDFDeviceWorkBuffer::Delay(TZqPDFDeviceWorkBufferDelay DelayMode) {
  if (DelayMode == fDelayMode) return;
  switch (DelayMode) {
    case zqInitDelay:
      fDelayStartPos = iBuflen;
      fDelayedOutput.clear();
      fDelayMode = zqInitDelay;
      break;
    case zqNowDelay:
      // If the buffer was cut back below the start mark there is nothing to lift out, and the held
      // text stays empty.
      if (fDelayMode == zqInitDelay && fDelayStartPos <= iBuflen) {
        fDelayedOutput.assign(pBuffer + fDelayStartPos,
                              static_cast<size_t>(iBuflen - fDelayStartPos));
        iBuflen = fDelayStartPos;
      }
      fDelayMode = zqNowDelay;
      break;
    case zqDelayOff: {
      const bool now = fDelayMode == zqNowDelay;
      fDelayMode = zqDelayOff;
      if (now) {
        std::string held;
        held.swap(fDelayedOutput);
        Append(held);
      }
      break;
    }
    case zqDelayAbort:
      // Drops held text for good. Text written since zqInitDelay but not yet lifted out by
      // zqNowDelay remains in the buffer.
      fDelayedOutput.clear();
      fDelayStartPos = 0;
      fDelayMode = zqDelayOff;
      break;
  }
}

void TZqPDFDeviceWorkBuffer::Shrink(int32_t count) {
  if (count <= 0) return;
  iBuflen -= std::min(count, iBuflen);
}

void TZqPDFDeviceWorkBuffer::Write(std::ostream& Stream) {
  // Held text must be back in the buffer before the bytes go out. The buffer is not emptied, so a
  // second call writes the same text again.
  Delay(zqDelayOff);
  if (iBuflen > 0) Stream.write(pBuffer, iBuflen);
}

void TZqPDFDeviceWorkBuffer::Clear() {
  iBuflen = 0;
  // Only the limit is lowered; the block stays allocated for reuse. The claim made by BeginUse
  // also stays.
  iBufmax = 256;
  fNextIncrease = 256;
  fDelayMode = zqDelayOff;
  fDelayedOutput.clear();
}

std::string TZqPDFDeviceWorkBuffer::Copy(int32_t startindex, int32_t len) {
  // Ending the delay appends the held text at the end, so positions taken earlier still point at
  // the same bytes.
  Delay(zqDelayOff);
  if (startindex < 0 || startindex > iBuflen || len <= 0) return {};
  len = std::min(len, iBuflen - startindex);
  return std::string(pBuffer + startindex, static_cast<size_t>(len));
}

std::string TZqPDFDeviceWorkBuffer::Contents() {
  Delay(zqDelayOff);
  return std::string(View());
}

void TZqPDFDeviceWorkBuffer::SetContents(std::string_view value) {
  // The value must not point into this buffer, which is overwritten from its start. A running
  // delay is not ended.
  iBuflen = 0;
  Append(value);
}

void TZqPDFDeviceWorkBuffer::SetPos(int32_t v) {
  // Can only cut text off: zero, negative positions and those at or past the end change nothing.
  if (v > 0 && v < iBuflen) iBuflen = v;
}

// ---- Free functions ----

std::string ColorToPDFRGB(TColor color) {
  color = ColorToRGB(color);
  std::string s;
  // The low byte is red, so shifts 0, 8 and 16 give red, green, blue. Both decimals are kept:
  // 0x0000FF gives "1.00 0.00 0.00".
  for (int shift = 0; shift <= 16; shift += 8) {
    char tmp[32];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, ((color >> shift) & 0xFF) / 255.0,
                                 std::chars_format::fixed, 2);
    if (!s.empty()) s += ' ';
    s.append(tmp, r.ptr);
  }
  return s;
}

TColor AdjustBrightness(TColor color, int32_t amount) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double c = (static_cast<uint32_t>(color) >> shift) & 0xFF;
    // Darkening rounds down and lightening up: 255 at -50 is 127.5 and gives 127, 0 at 50 gives
    // 128. The clamp holds amounts beyond 100 percent in range. Bits above the three channels are
    // lost, so system colours must be resolved first.
    double v = amount < 0 ? std::trunc(c + amount * c / 100.0)
                          : std::ceil(c + (255 - c) * amount / 100.0);
    v = std::clamp(v, 0.0, 255.0);
    out |= static_cast<uint32_t>(v) << shift;
  }
  return static_cast<TColor>(out);
}
