// A drawing device that writes down every operation the player calls, as
// one line of text each, so tests compare the calls and their arguments.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pdf/ZqGenDC.h"

// Stands in for a real drawing device by overriding the drawing calls of TZqGenericDevice, so that
// code driving it leaves a list of strings in call order. Each override builds its text with the
// static helpers Points, Ints and Float and appends it to Calls, which tests read directly or
// through Only and Has. The public settings are assigned before the drawing starts and steer what
// some overrides answer or throw. Nothing here empties Calls, so a device used for several runs
// keeps the lines of all of them.
class TRecordingDevice : public TZqGenericDevice {
public:
  std::vector<std::string> Calls;
  bool OpenPage = true;   // what PSPlayStartPage answers
  int32_t ImageId = 5;    // what PSStretchDIBits answers
  // Makes StretchDIBits throw once its call is recorded; PSStretchDIBits does not look at it.
  bool ThrowOnStretch = false;

  // The calls whose text starts with prefix.
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : Calls) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The prefix "Poly" also picks up PolyBezier and PolyPolygon lines; "Polygon(" picks up
      // Polygon alone.
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    }
    return out;
  }
  bool Has(const std::string& call) const {
    for (const std::string& c : Calls) {
      // The whole line must match, arguments included. Calls recorded without arguments, such as
      // EndPath or Finish, have no parentheses to match.
      if (c == call) return true;
    }
    return false;
  }

  // Two points (1,2) and (3,4) give "1,2 3,4"; a count of zero gives an empty string and leaves p
  // unread.
  static std::string Points(const TZqPoint* p, uint32_t n) {
    std::string s;
    for (uint32_t i = 0; i < n; ++i) {
      if (i) s += ' ';
      s += std::to_string(p[i].X) + ',' + std::to_string(p[i].Y);
    }
    return s;
  }
  // Widening to 64 bits lets flags, signed coordinates and unsigned codes share one list: true
  // becomes 1, and the raster operation 0x00CC0020 becomes the positive decimal 13369376. Expected
  // strings must use these decimal forms.
  static std::string Ints(std::initializer_list<int64_t> v) {
    std::string s;
    for (int64_t x : v) {
      if (!s.empty()) s += ',';
      s += std::to_string(x);
    }
    return s;
  }

  bool PSPlayStartPage(int32_t Width, int32_t Height, int32_t XRes, int32_t YRes) override {
    Calls.push_back("StartPage(" + Ints({Width, Height, XRes, YRes}) + ")");
    // The call is recorded even when the answer is false, so a test can see that a refused page
    // was asked for.
    return OpenPage;
  }
  void PSPlayEndPage(bool Opened) override {
    Calls.push_back(std::string("EndPage(") + (Opened ? "1" : "0") + ")");
  }
  void PSPlayFinish() override { Calls.push_back("Finish"); }
  int32_t PSStretchDIBits(bool has_pal, float x, float y, float w, float h, int32_t sx,
                          int32_t sy, int32_t sw, int32_t sh, bool, const void* bits,
                          const TZqBitmapInfo* pInfo, const TZqPalletteEntry*, uint32_t rop,
                          TPSStretchModes modes) override {
    // The bits are only checked for being there, which gives the last number, 1 or 0; their
    // content is not read. The unnamed flag and the palette leave no trace in the text.
    Calls.push_back("PSStretchDIBits(" + Ints({has_pal}) + "," + Float(x) + "," + Float(y) + "," +
                    Float(w) + "," + Float(h) + "," +
                    Ints({sx, sy, sw, sh, rop,
                          static_cast<int64_t>(modes.ToMask()), pInfo->biWidth, pInfo->biHeight,
                          bits != nullptr}) +
                    ")");
    return ImageId;
  }
  void PolyBezier(const TZqPoint* p, uint32_t n, bool to) override {
    Calls.push_back("PolyBezier(" + Points(p, n) + ";" + std::to_string(to) + ")");
  }
  void Polygon(const TZqPoint* p, uint32_t n) override {
    Calls.push_back("Polygon(" + Points(p, n) + ")");
  }
  void Polyline(const TZqPoint* p, uint32_t n, bool to, bool ps, bool pe) override {
    Calls.push_back("Polyline(" + Points(p, n) + ";" + Ints({to, ps, pe}) + ")");
  }
  void PolyPolyline(const TZqPoint*, const int32_t*, uint32_t n) override {
    // Only the number of figures is kept; the points and the counts per figure are not read.
    // PolyPolygon does the same.
    Calls.push_back("PolyPolyline(" + std::to_string(n) + ")");
  }
  void PolyPolygon(const TZqPoint*, const int32_t*, uint32_t n) override {
    Calls.push_back("PolyPolygon(" + std::to_string(n) + ")");
  }
  void SetPixelV(int32_t X, int32_t Y, TColor c) override {
    Calls.push_back("SetPixelV(" + Ints({X, Y, c}) + ")");
  }
  void MoveToEx(int32_t X, int32_t Y, TZqPoint*) override {
    Calls.push_back("MoveToEx(" + Ints({X, Y}) + ")");
  }
  void PSRestoreState() override { Calls.push_back("PSRestoreState"); }
  void PSSaveState() override { Calls.push_back("PSSaveState"); }
  void PSStartGraphic(bool c) override { Calls.push_back("PSStartGraphic(" + Ints({c}) + ")"); }
  void CheckFont() override { Calls.push_back("CheckFont"); }
  // Angles and float positions are written as numbers, whatever they hold.
  static std::string Float(float v) {
    char text[32];
    // The %g format keeps six significant digits and drops trailing zeros: 0.5 stays "0.5", while
    // 1234567 becomes "1.23457e+06". Values that differ only beyond the sixth digit therefore look
    // equal in a test.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
  }
  void AngleArc(int32_t X, int32_t Y, int32_t r, float a, float b) override {
    Calls.push_back("AngleArc(" + Ints({X, Y, r}) + "," + Float(a) + "," + Float(b) + ")");
  }
  void Ellipse(int32_t a, int32_t b, int32_t c, int32_t d, bool filled) override {
    Calls.push_back("Ellipse(" + Ints({a, b, c, d, filled}) + ")");
  }
  void Rectangle(int32_t a, int32_t b, int32_t c, int32_t d) override {
    Calls.push_back("Rectangle(" + Ints({a, b, c, d}) + ")");
  }
  void FillRect(int32_t a, int32_t b, int32_t c, int32_t d, TColor color) override {
    char hex[16];
    // Colours appear here as at least six upper-case hex digits, so 0xFF reads "0000FF"; SetPixelV
    // writes its colour in decimal instead.
    std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(color));
    Calls.push_back("FillRect(" + Ints({a, b, c, d}) + "," + hex + ")");
  }
  void FillRectF(float, float, float, float, TColor) override { Calls.push_back("FillRectF"); }
  void RoundRect(int32_t a, int32_t b, int32_t c, int32_t d, int32_t w, int32_t h) override {
    Calls.push_back("RoundRect(" + Ints({a, b, c, d, w, h}) + ")");
  }
  void Arc(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
           bool to) override {
    Calls.push_back("Arc(" + Ints({a, b, c, d, e, f, g, h, to}) + ")");
  }
  void Chord(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
             int32_t h) override {
    Calls.push_back("Chord(" + Ints({a, b, c, d, e, f, g, h}) + ")");
  }
  void Pie(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g,
           int32_t h) override {
    Calls.push_back("Pie(" + Ints({a, b, c, d, e, f, g, h}) + ")");
  }
  void LineTo(int32_t X, int32_t Y) override { Calls.push_back("LineTo(" + Ints({X, Y}) + ")"); }
  void PolyDraw(const TZqPoint* p, const uint8_t* t, int32_t n) override {
    std::string types;
    // Point types are separated by spaces with none after the last one, so types 6, 2, 3 read "6 2
    // 3".
    for (int32_t i = 0; i < n; ++i) types += std::to_string(t[i]) + (i + 1 < n ? " " : "");
    Calls.push_back("PolyDraw(" + Points(p, static_cast<uint32_t>(n)) + ";" + types + ")");
  }
  void BeginPath(TZqPSFigureMode state) override {
    // The inherited version runs too, so whatever path state the base class keeps still follows
    // the calls. EndPath does likewise and hands back the base's answer, which the recorded line
    // does not show.
    TZqGenericDevice::BeginPath(state);
    Calls.push_back("BeginPath(" + std::to_string(state) + ")");
  }
  bool EndPath() override {
    const bool open = TZqGenericDevice::EndPath();
    Calls.push_back("EndPath");
    return open;
  }
  void StrokeAndFillPath(bool s, bool f) override {
    Calls.push_back("StrokeAndFillPath(" + Ints({s, f}) + ")");
  }
  void CloseFigure() override { Calls.push_back("CloseFigure"); }
  void SelectClipPath(int32_t m) override { Calls.push_back("SelectClipPath(" + Ints({m}) + ")"); }
  void SelectClipRGN(int32_t mode, int32_t X, int32_t Y, int32_t x1, int32_t y1, int32_t n,
                     const void* rects) override {
    std::string s = "SelectClipRGN(" + Ints({mode, X, Y, x1, y1, n});
    // Every rectangle is read, so a short buffer shows under the sanitizers.
    for (int32_t i = 0; i < n; ++i) {
      int32_t r[4];
      // A rectangle is four 32-bit numbers, 16 bytes, so n = 2 reads 32 bytes from rects. Copying
      // them out avoids any demand on the alignment of the buffer.
      std::memcpy(r, static_cast<const uint8_t*>(rects) + i * 16, 16);
      s += ";" + Ints({r[0], r[1], r[2], r[3]});
    }
    Calls.push_back(s + ")");
  }
  void GDIComment(int32_t n, const void* buffer) override {
    Calls.push_back("GDIComment(" + std::to_string(n) + ":" +
                    std::string(static_cast<const char*>(buffer), static_cast<size_t>(n)) + ")");
  }
  void PaintRgnData(int32_t n, const uint8_t*) override {
    Calls.push_back("PaintRgnData(" + std::to_string(n) + ")");
  }
  void BitBlt(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t rop) override {
    Calls.push_back("BitBlt(" + Ints({X, Y, W, H, rop}) + ")");
  }
  int32_t StretchDIBits(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t sx, int32_t sy,
                        int32_t sw, int32_t sh, const void* bits, const void* info,
                        uint32_t usage, uint32_t rop, bool alpha) override {
    std::string s = "StretchDIBits(" + Ints({X, Y, W, H, sx, sy, sw, sh, usage, rop, alpha});
    if (info != nullptr) {
      TZqBitmapInfo header;
      // The 40 bytes are the fixed part of the bitmap header. Copying them lets info lie at any
      // address, and a colour table behind them is not touched.
      std::memcpy(static_cast<void*>(&header), info, 40);
      s += ";" + Ints({header.biWidth, header.biHeight, header.biBitCount});
      // The first and last byte of the bits are there to read.
      const uint64_t row = (uint64_t{static_cast<uint32_t>(std::abs(header.biWidth))} *
                                header.biBitCount + 31) / 32 * 4;
      const uint64_t size = row * static_cast<uint32_t>(std::abs(header.biHeight));
      // The computed size holds only for uncompressed bits; for other bitmaps, and for empty ones,
      // the two remembered bytes keep their earlier values.
      if (size > 0 && header.biCompression == 0) {
        const auto* b = static_cast<const uint8_t*>(bits);
        LastBitsFirst = b[0];
        LastBitsLast = b[size - 1];
      }
    }
    Calls.push_back(s + (TransparentBIT() ? ";transparent" : "") + ")");
    // Throwing comes after the push, so a refused bitmap still shows up in Calls.
    if (ThrowOnStretch) throw Exception("bitmap refused");
    return 1;
  }
  void ExtTextOut(int32_t X, int32_t Y, uint32_t option, TZqRect& r, const char16_t* p,
                  const char* ps, int32_t n, const int32_t* dx) override {
    std::string s = "ExtTextOut(" + Ints({X, Y, option, r.Left, r.Top, r.Right, r.Bottom}) + ";";
    for (int32_t i = 0; i < n; ++i) {
      // Wide text wins when p is given, and ps is read only without it. Characters from 128 up
      // become '?', so the recorded line stays plain ASCII; the W or A behind the text tells which
      // of the two was used.
      s += p != nullptr ? static_cast<char>(p[i] < 128 ? p[i] : '?') : ps[i];
    }
    s += p != nullptr ? ";W" : ";A";
    if (dx != nullptr) {
      s += ";";
      // One advance per character is read, so dx must hold n entries when it is given.
      for (int32_t i = 0; i < n; ++i) s += (i ? " " : "") + std::to_string(dx[i]);
    }
    Calls.push_back(s + ")");
  }

  // First and last byte of the most recent uncompressed, non-empty bitmap given to StretchDIBits,
  // zero until there is one.
  uint8_t LastBitsFirst = 0;
  uint8_t LastBitsLast = 0;
};
