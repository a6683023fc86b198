// The content work buffer: growth, numbers, escaping, colours and delays.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

#include "pdf/ZqPdfDC.h"
#include "platform/rtl/exceptions.h"

namespace {

// Exercises the buffer that content is written into, comparing its text after appends, delays and
// changes of position, and then the free colour and charset functions. Number output is tested
// twice: against a table of fixed results, and by comparing ZqFormatPDFNumber with ExactNumber, a
// slower second implementation, over edge values and a repeatable pseudo-random series. The colour
// cases use the buffer that belongs to a device, because colour modes and brightness are set on
// the device and change what AppendColor writes. The other tests make their own buffers with a
// requested size of 0. Text copies the view, so that a result does not depend on what happens to
// the buffer later.
std::string Text(TZqPDFDeviceWorkBuffer& b) { return std::string(b.View()); }

TEST(PdfWorkBuffer, GrowthSteps) {
  TZqPDFDeviceWorkBuffer b(0);
  EXPECT_EQ(b.Capacity(), 4096);
  b.Append(std::string(5000, 'x'));
  // Here the buffer grows to just the size needed. The next append needs 5010 and gets a whole
  // step, 5000 + 1024 = 6024, after which the step doubles to 2048.
  EXPECT_EQ(b.Capacity(), 5000);
  EXPECT_EQ(b.NextIncrease(), 1024);
  b.Append("0123456789");
  EXPECT_EQ(b.Capacity(), 5000 + 1024);
  EXPECT_EQ(b.NextIncrease(), 2048);
  EXPECT_EQ(b.Pos(), 5010);
  // The text survives every reallocation.
  EXPECT_EQ(Text(b).substr(4998), "xx0123456789");
  b.Clear();
  EXPECT_EQ(b.Pos(), 0);
  b.Append("abc");
  EXPECT_EQ(Text(b), "abc");
}

TEST(PdfWorkBuffer, NumberRule) {
  struct Case {
    double value;
    int digits;
    bool noSpace;
    const char* out;
  } cases[] = {
      {12.5, 3, false, "12.5 "},
      {3.0, 3, false, "3 "},
      {2.50, 3, false, "2.5 "},
      {-0.25, 0, true, "-0.25"},
      {0.000001, 3, false, "0 "},  // digits raised to 5
      {123.456789, 5, true, "123.4568"},  // seven significant digits
      {12345678.9, 5, true, "12345678.9"},  // in full, never an exponent
      {-12345678.9, 5, true, "-12345678.9"},
      {1e12, 5, true, "2147483647"},  // held to what readers take
      {-1e300, 5, true, "-2147483647"},
      {-0.000001, 5, true, "0"},
  };
  // Three digits stand before the point of 123.456789, which leaves four of the seven after it:
  // 123.4568. The value -0.25 keeps both places although 0 digits were asked for, and noSpace
  // drops the blank after the number.
  for (const Case& c : cases) {
    TZqPDFDeviceWorkBuffer b(0);
    b.AppendFloat(c.value, c.digits, c.noSpace);
    EXPECT_EQ(Text(b), c.out) << c.value;
  }
  TZqPDFDeviceWorkBuffer b(0);
  // The list form keeps to the 3 digits asked for, so 0.0001 rounds to 0. Blanks stand between the
  // numbers, with none at the end.
  b.AppendFloats({0, 1, 0.333333, 0.0001}, 3);
  EXPECT_EQ(Text(b), "0 1 0.333 0");
}

// The number rule written the long way: seven significant digits in the
// exact decimal expansion, trailing zeros dropped.
std::string ExactNumber(double value, int digits) {
  value = std::clamp(value, -2147483647.0, 2147483647.0);
  int decimals = digits;
  const double a = std::fabs(value);
  // Below 1 and from 1e7 upwards the requested digits stay as they are. In between, digits before
  // the point use up the seven: for 123.456789 the loop stops at 3, and min(5, 4) leaves 4
  // decimals.
  if (a >= 1 && a < 1e7) {
    int intDigits = 1;
    for (double t = 10; t <= a && intDigits < 8; t *= 10) ++intDigits;
    decimals = std::max(0, std::min(digits, 7 - intDigits));
  }
  char out[80];
  // The value is held to 2147483647 by now, so with up to 9 decimals the text takes at most 21
  // characters and fits easily.
  int n = static_cast<int>(
      std::to_chars(out, out + 79, value, std::chars_format::fixed, decimals).ptr - out);
  // Zeros may go only when there is a point; otherwise 100 would shrink to 1.
  if (digits > 0 && std::memchr(out, '.', static_cast<size_t>(n)) != nullptr) {
    while (n > 1 && out[n - 1] == '0') --n;
    if (n > 1 && out[n - 1] == '.') --n;
  }
  // A small negative value can round to -0, which is written without its sign.
  if (n == 2 && out[0] == '-' && out[1] == '0') n = 1, out[0] = '0';
  return std::string(out, static_cast<size_t>(n));
}

TEST(PdfWorkBuffer, NumbersAgreeWithTheExactDecimalForm) {
  char buf[80];
  auto check = [&buf](double v, int digits) {
    ZqFormatPDFNumber(v, digits, buf);
    EXPECT_EQ(std::string(buf), ExactNumber(v, digits)) << v << " with " << digits;
  };
  // Halves of the last place, which go to the even neighbour, values just
  // beside them, signs, and the limits of the short way.
  const double edges[] = {0.5,       1.5,        2.5,          -2.5,        0.125,      0.375,
                          -0.125,    4.615,      -4.605,       1.0000005,   0.0000005,  2.675,
                          1e-7,      -1e-7,      999999.5,     9999999.5,   1e11 + 0.5, 123456.785,
                          -0.0,      0.045,      1.4999999999, 1.5000000001, 2147483646.5,
                          0.1 + 0.2, 1.0 / 3,    -2.0 / 3,     1e-300,      5e-10};
  for (const double v : edges) {
    for (int digits = 0; digits <= 9; ++digits) check(v, digits);
  }
  // Whole numbers, the most common (positions, sizes), at every magnitude
  // up to the limit and past it.
  const double whole[] = {0,          -0.0,        1,           -1,          7,
                          100,        -600,        999999,      1000000,     9999999,
                          10000000,   -10000001,   123456789,   2147483646,  2147483647,
                          -2147483647, 2147483648, -4294967296, 1e15,        -1e18};
  for (const double v : whole) {
    for (int digits = 0; digits <= 9; ++digits) check(v, digits);
  }
  // Values across the magnitudes the content writes.
  uint64_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    // A generator with a fixed seed gives the same 20000 rounds in each run, so a failure can be
    // repeated. The unsigned product wraps by definition.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top 53 bits divided by 2^53 give a fraction from 0 up to but not including 1, which a
    // double holds exactly.
    const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
    // The remainder is cast to int before 3 is taken off, as the unsigned difference would wrap
    // for 0 to 2. The exponents run from -3 to 9, so magnitudes stay within 5e8.
    const double v = (unit - 0.5) * std::pow(10.0, static_cast<int>(seed % 13) - 3);
    check(v, static_cast<int>((seed >> 5) % 10));
    // The same value cut to a few places, where halves are common.
    check(std::round(v * 1000) / 1000, static_cast<int>((seed >> 9) % 4));
  }
}

TEST(PdfWorkBuffer, IntegersAndQuickZoom) {
  TZqPDFDeviceWorkBuffer b(0);
  b.AppendInt(-42, true);
  b.AppendInt(7, false);
  b.AppendIntXY(15);
  // From here on coordinates are divided by 4: 15 gives 3.75, 2 gives 0.5 and 8 gives 2. The 7
  // before them has no blank, so it runs into the first 15.
  b.QuickZoomLevel = 4;
  b.AppendIntXY(15);
  b.AppendFloatXY(2);
  b.AppendIntTextX(8);
  EXPECT_EQ(Text(b), "-42 715 3.75 0.5 2 ");
}

TEST(PdfWorkBuffer, Escaping) {
  TZqPDFDeviceWorkBuffer b(0);
  // The length is given explicitly. Form feed passes unchanged, while tab, carriage return, line
  // feed and backspace become a backslash and a letter.
  b.AppendClean(std::string_view("a(b)\\c\t\f\r\n\b", 11));
  EXPECT_EQ(Text(b), std::string("a\\(b\\)\\\\c\\t\f\\r\\n\\b"));
  TZqPDFDeviceWorkBuffer h(0);
  h.AppendHexStr("\x01\xff");
  const char16_t w[] = {0x20ac, 0x0041};
  // Each UTF-16 unit becomes four hex digits, high byte first.
  h.AppendPWide(w, 2);
  EXPECT_EQ(Text(h), "01ff20ac0041");
}

class TColorDevice : public TZqGenericPSDevice {};

TEST(PdfWorkBuffer, Colours) {
  TColorDevice device;
  struct Case {
    TColor color;
    int32_t mode;
    int32_t select;
    bool cmyk;
    const char* out;
  } cases[] = {
      {0, 0, zqsFillColor, false, " 0 g "},
      {0, 0, ZqSStrokeColor, false, " 0 G "},
      {0x808080, 0, zqsFillColor, false, "0.502 0.502 0.502 rg "},
      {0x0000FF, 0, zqsFillColor, true, "0 1 1 0 k "},
      {0x0000FF, 0, ZqSStrokeColor, true, "0 1 1 0 K "},
      {0x000000, 0, zqsFillColor, true, "0 0 0 1 k "},
      {0xFFFFFF, 0, zqsFillColor, true, "0 0 0 0 k "},
      {0x00FF00, 0, 7, false, "0 1 0"},  // no operator for another selector
  };
  for (const Case& c : cases) {
    // The cases share one device, so the CMYK flag is also taken away where it is not wanted.
    // Otherwise it would carry over from the CMYK cases into the last one, which expects RGB
    // numbers.
    device.SetDeviceModes(c.cmyk ? device.DeviceModes() + TZqDevModes{zqConvertColorsToCMYK}
                                 : device.DeviceModes() - TZqDevModes{zqConvertColorsToCMYK});
    TZqPDFDeviceWorkBuffer& b = device.Buffer();
    b.Clear();
    TVeskColorCommand rec;
    rec.mode = c.mode;
    b.AppendColor(c.color, rec, c.select);
    EXPECT_EQ(Text(b), c.out) << c.color;
    if (c.cmyk) {
      EXPECT_EQ(rec.mode, -2);  // kept for later calls
    }
  }
  device.SetDeviceModes(device.DeviceModes() - TZqDevModes{zqConvertColorsToCMYK});
  // Records from the comment channel carry their own components.
  struct RecCase {
    TVeskColorCommand rec;
    const char* out;
  } recs[] = {
      {{3, 291100, 1, 0.25f, 0.5f, 1, 0}, "0.25 0.5 1 rg "},
      {{3, 291100, 2, 0.1f, 0.2f, 0.3f, 0.4f}, "0.1 0.2 0.3 0.4 k "},
      {{3, 291100, 3, 0.75f, 0, 0, 0}, "0.75 g "},
  };
  for (RecCase& r : recs) {
    TZqPDFDeviceWorkBuffer& b = device.Buffer();
    b.Clear();
    // The components of the record win over the colour argument, and its mode picks the operator:
    // 1 writes three numbers and rg, 2 four and k, 3 one and g.
    b.AppendColor(0x123456, r.rec, zqsFillColor);
    EXPECT_EQ(Text(b), r.out);
  }
  // A given operator writes the RGB numbers.
  TZqPDFDeviceWorkBuffer& b = device.Buffer();
  b.Clear();
  TVeskColorCommand rec;
  b.AppendColor(0x0000FF, rec, zqsFillColor, " sc ");
  EXPECT_EQ(Text(b), "1 0 0 sc ");
  // Brightness applies before the conversion.
  device.SetGlobalBrightness(-50);
  b.Clear();
  // The low byte of a colour is red. At -50 its 255 becomes 127, and 127 / 255 is written as
  // 0.498.
  b.AppendColor(0x0000FF, rec, zqsFillColor);
  EXPECT_EQ(Text(b), "0.498 0 0 rg ");
  device.SetGlobalBrightness(0);
}

TEST(PdfWorkBuffer, DelayStates) {
  std::ostringstream a, c;
  TZqPDFDeviceWorkBuffer b(0);
  b.Append("X");
  b.Delay(zqInitDelay);
  b.Append("A");
  // Text appended after zqInitDelay is held back, and text appended after zqNowDelay goes out
  // ahead of it. Write puts the held A last and switches the delay off.
  b.Delay(zqNowDelay);
  b.Append("B");
  b.Write(a);
  EXPECT_EQ(a.str(), "XBA");
  EXPECT_EQ(b.DelayMode(), zqDelayOff);

  TZqPDFDeviceWorkBuffer d(0);
  d.Delay(zqInitDelay);
  d.Append("A");
  d.Delay(zqNowDelay);
  d.Append("B");
  // Aborting throws the held A away and keeps B.
  d.Delay(zqDelayAbort);
  d.Write(c);
  EXPECT_EQ(c.str(), "B");
  EXPECT_EQ(d.Contents(), "B");
}

TEST(PdfWorkBuffer, PositionShrinkCopyAndUse) {
  TZqPDFDeviceWorkBuffer b(0);
  b.Append("abcdef");
  // These three calls together leave the text as it was, even with a position past the end. Going
  // back to 4 afterwards cuts it to abcd.
  b.SetPos(0);
  b.SetPos(6);
  b.SetPos(99);
  EXPECT_EQ(b.Contents(), "abcdef");
  b.SetPos(4);
  EXPECT_EQ(b.Contents(), "abcd");
  b.Shrink(1);
  EXPECT_EQ(b.Contents(), "abc");
  // Shrinking by more than there is stops at 0.
  b.Shrink(50);
  EXPECT_EQ(b.Pos(), 0);
  b.SetContents("hello");
  EXPECT_EQ(b.Copy(1, 3), "ell");
  EXPECT_EQ(b.Copy(9, 3), "");
  b.BeginUse();
  // Use does not nest: a second BeginUse throws until EndUse has been called.
  EXPECT_THROW(b.BeginUse(), Exception);
  b.EndUse();
  EXPECT_NO_THROW(b.BeginUse());
}

TEST(PdfWorkBuffer, FreeFunctions) {
  EXPECT_EQ(ColorToPDFRGB(0x0080FF), "1.00 0.50 0.00");
  EXPECT_EQ(AdjustBrightness(0x804020, -50), 0x402010);
  // Darkening scales a channel towards 0, as 0x80 to 0x40 above; brightening moves it towards
  // white, so 0 at 50 becomes 0x80.
  EXPECT_EQ(AdjustBrightness(0x000000, 50), 0x808080);
  ZqPdfDCStartup();
  EXPECT_EQ(PDFCharsetToCodePage(128), 932u);
  EXPECT_EQ(PDFCharsetToCodePage(238), 1250u);
  EXPECT_EQ(PDFCharsetToCodePage(0), 1252u);
  EXPECT_EQ(PDFCharsetToCodePage(1), 1252u);
  // Numbers outside the range of a byte, 300 and -1, fall back to code page 1252.
  EXPECT_EQ(PDFCharsetToCodePage(300), 1252u);
  EXPECT_EQ(PDFCharsetToCodePage(-1), 1252u);
  EXPECT_TRUE(ZqGetGlyphIndicesAvailable);
  // Balanced, so that a later restart of the unit really starts it again.
  ZqPdfDCShutdown();
}

}  // namespace
