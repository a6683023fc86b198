// Pattern brushes fill with their pattern's colours in the pattern's places,
// counted from the brush origin, on a raster context and after recording and
// playing back: a DIB brings its own colour table, a monochrome bitmap takes
// the context's text and background colours.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/reference_dc.h"
#include "platform/graphics/dib.h"
#include "tests/platform/gdi/dc_test_support.h"

namespace {

constexpr int kSize = 64;
// The reference page of kSize x kSize pixels at 96 per inch, in 0.01 mm.
constexpr RECT kFrame{0, 0, 1693, 1693};
constexpr POINT kOrigin{3, 5};

// An 8 x 8 pattern, top row first, leftmost pixel in the high bit; no row
// or column repeats at a shift, so a misplaced origin shows.
constexpr uint8_t kRows[8] = {0xF0, 0x80, 0xC0, 0x00, 0x0F, 0x01, 0x03, 0x17};

bool PatternBit(int x, int y) {
  const int px = ((x - kOrigin.x) % 8 + 8) % 8, py = ((y - kOrigin.y) % 8 + 8) % 8;
  return (kRows[py] >> (7 - px)) & 1;
}

// A packed 1-bit DIB of the pattern (bottom row stored first) whose colour
// table holds zero and one.
std::vector<uint8_t> PackedPatternDib(COLORREF zero, COLORREF one) {
  std::vector<uint8_t> dib(40 + 8 + 8 * 4, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&dib[at], &v, 4); };
  put32(0, 40);
  put32(4, 8);
  put32(8, 8);
  dib[12] = 1;   // planes
  dib[14] = 1;   // bits per pixel
  put32(32, 2);  // colours used
  const COLORREF colours[2] = {zero, one};
  for (int i = 0; i < 2; ++i) {
    dib[40 + i * 4] = GetBValue(colours[i]);
    dib[41 + i * 4] = GetGValue(colours[i]);
    dib[42 + i * 4] = GetRValue(colours[i]);
  }
  for (int row = 0; row < 8; ++row) dib[48 + (7 - row) * 4] = kRows[row];
  return dib;
}

constexpr COLORREF kZero = RGB(220, 0, 0), kOne = RGB(0, 0, 200);
constexpr COLORREF kText = RGB(0, 140, 0), kBack = RGB(250, 200, 0);

// Fills a polygon with the brush from the pattern origin, with text and
// background colours that only a monochrome bitmap brush may use.
void FillWith(HDC dc, HBRUSH brush) {
  SetTextColor(dc, kText);
  SetBkColor(dc, kBack);
  SetBrushOrgEx(dc, kOrigin.x, kOrigin.y, nullptr);
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, brush);
  const POINT shape[5] = {{4, 6}, {58, 2}, {61, 40}, {30, 60}, {2, 44}};
  Polygon(dc, shape, 5);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

std::unique_ptr<TEnhMetaFile> Record(const std::function<void(HDC)>& draw) {
  TReferenceDC reference(96, 96, kSize, kSize, DT_RASDISPLAY);
  const HDC dc = CreateEnhMetaFileW(&reference, nullptr, &kFrame, nullptr);
  draw(dc);
  return std::unique_ptr<TEnhMetaFile>(CloseEnhMetaFile(dc));
}

}  // namespace

TEST(PatternBrushes, FillWithTheirColoursFromTheBrushOrigin) {
  const std::vector<uint8_t> dib = PackedPatternDib(kZero, kOne);
  // The same pattern as a monochrome bitmap: rows of 16 bits, a set bit
  // white (background colour), a clear one black (text colour).
  uint8_t bits[16] = {};
  for (int row = 0; row < 8; ++row) bits[row * 2] = kRows[row];
  const HBITMAP mono = CreateBitmap(8, 8, 1, 1, bits);

  struct TCase {
    const char* Name;
    std::function<HBRUSH()> Make;
    COLORREF Zero, One;
  };
  const TCase cases[] = {
      {"DIB brush", [&] { return CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS); }, kZero,
       kOne},
      {"monochrome bitmap brush", [&] { return CreatePatternBrush(mono); }, kText, kBack},
  };
  for (const TCase& c : cases) {
    for (const bool played : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (played ? ", recorded and played" : ", direct"));
      const HBRUSH brush = c.Make();
      ASSERT_NE(brush, nullptr);
      TTestCanvas canvas(kSize, kSize);
      if (played) {
        const auto metafile = Record([&](HDC dc) { FillWith(dc, brush); });
        ASSERT_NE(metafile, nullptr);
        const RECT target{0, 0, kSize, kSize};
        ASSERT_TRUE(PlayEnhMetaFile(canvas.dc(), metafile.get(), &target));
      } else {
        FillWith(canvas.dc(), brush);
      }
      DeleteObject(brush);

      int painted = 0, wrong = 0;
      std::set<COLORREF> seen;
      for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
          const COLORREF pixel = canvas.Pixel(x, y);
          if (pixel == RGB(255, 255, 255)) continue;
          ++painted;
          seen.insert(pixel);
          if (pixel != (PatternBit(x, y) ? c.One : c.Zero) && wrong++ == 0) {
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << pixel;
          }
        }
      }
      EXPECT_GT(painted, 1500);
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(seen, (std::set<COLORREF>{c.Zero, c.One}));
    }
  }
  DeleteObject(mono);
}
