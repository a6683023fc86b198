// Metafile bounds follow the pixels drawn (other readers size their canvas
// from them), and justified text keeps its width through recording and
// playback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/reference_dc.h"
#include "tests/platform/gdi/dc_test_support.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 120;
// The reference page of kWidth x kHeight pixels at 96 per inch, in 0.01 mm.
constexpr RECT kFrame{0, 0, 6350, 3175};

std::unique_ptr<TEnhMetaFile> Record(const std::function<void(HDC)>& draw) {
  TReferenceDC reference(96, 96, kWidth, kHeight, DT_RASDISPLAY);
  const HDC dc = CreateEnhMetaFileW(&reference, nullptr, &kFrame, nullptr);
  draw(dc);
  return std::unique_ptr<TEnhMetaFile>(CloseEnhMetaFile(dc));
}

HFONT MakeFont(int height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  std::u16string(u"Arial").copy(lf.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

void DrawText(HDC dc, int x, int y, std::u16string_view text) {
  const HFONT font = MakeFont(-36);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  ExtTextOutW(dc, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}

// A thick polyline with two mitred joins: one the miter limit lets through
// and one so sharp that it is bevelled.
void DrawMitredLine(HDC dc) {
  LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
  const HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 10,
                                &brush, 0, nullptr);
  SelectObject(dc, pen);
  const POINT points[5] = {{20, 100}, {60, 30}, {100, 100}, {200, 40}, {110, 96}};
  Polyline(dc, points, 5);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

// Inclusive header bounds against the painted pixels, side by side.
std::string BoundsAgainstInk(const std::function<void(HDC)>& draw) {
  TTestCanvas canvas(kWidth, kHeight);
  draw(canvas.dc());
  const RECT ink = canvas.InkBox();
  const auto metafile = Record(draw);
  if (!metafile) return "no metafile";
  const RECT b = metafile->Header().rclBounds;
  const bool close = std::abs(b.left - ink.left) <= 2 && std::abs(b.top - ink.top) <= 2 &&
                     std::abs(b.right - (ink.right - 1)) <= 2 &&
                     std::abs(b.bottom - (ink.bottom - 1)) <= 2;
  if (close) return "within 2 pixels";
  return "bounds " + std::to_string(b.left) + "," + std::to_string(b.top) + "-" +
         std::to_string(b.right) + "," + std::to_string(b.bottom) + ", ink " +
         std::to_string(ink.left) + "," + std::to_string(ink.top) + "-" +
         std::to_string(ink.right - 1) + "," + std::to_string(ink.bottom - 1);
}

}  // namespace

TEST(EmfBounds, FollowThePaintedPixels) {
  // Text near the left edge, reaching the font's ascent and descent.
  EXPECT_EQ(BoundsAgainstInk([](HDC dc) { DrawText(dc, 0, 20, u"\u00C9jump"); }),
            "within 2 pixels");
  EXPECT_EQ(BoundsAgainstInk(DrawMitredLine), "within 2 pixels");
}

TEST(EmfBounds, JustifiedTextKeepsItsWidthThroughPlayback) {
  const std::u16string text = u"a b c";
  auto draw = [&](HDC dc) {
    SetTextJustification(dc, 24, 2);
    DrawText(dc, 10, 20, text);
  };
  TTestCanvas plain(kWidth, kHeight), direct(kWidth, kHeight), played(kWidth, kHeight);
  DrawText(plain.dc(), 10, 20, text);
  draw(direct.dc());
  const auto metafile = Record(draw);
  ASSERT_NE(metafile, nullptr);
  const RECT target{0, 0, kWidth, kHeight};
  ASSERT_TRUE(PlayEnhMetaFile(played.dc(), metafile.get(), &target));

  EXPECT_EQ(direct.InkBox().right - plain.InkBox().right, 24);
  EXPECT_EQ(played.InkBox(), direct.InkBox());
  EXPECT_EQ(played.Picture(0, 0, kWidth, kHeight), direct.Picture(0, 0, kWidth, kHeight));
  // The spacing travels in the text record's advances only.
  int justificationRecords = 0;
  EnumEnhMetaFile(
      nullptr, metafile.get(),
      [&](HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM) {
        justificationRecords += r->iType == EMR_SETTEXTJUSTIFICATION;
        return 1;
      },
      0, nullptr);
  EXPECT_EQ(justificationRecords, 0);
}
