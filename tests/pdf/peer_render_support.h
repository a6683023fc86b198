// What the tests that hand pages to the peer tools share: the check that a
// tool is there, the drawing layer's own raster of a metafile, and the
// comparison of two pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/gdi_objects.h"
#include "tests/pdf/content_support.h"

// A peer tool is needed: the test fails without it, wherever it runs
// (scripts/install-deps.sh installs every one).
#define ZQ_NEED_PEER_TOOL(name)                                                    \
  do {                                                                             \
    if (!content_support::HaveTool(name)) {                                        \
      FAIL() << name << " is not installed (scripts/install-deps.sh installs it)"; \
    }                                                                              \
  } while (0)

namespace peer_render_support {

// The metafile played into (0, 0, drawW, drawH) of a white picture of
// width x height pixels on the drawing layer's raster context.
inline content_support::TImage RasterOf(const std::vector<uint8_t>& emf, int width, int height,
                                        int drawW, int drawH) {
  content_support::TImage img;
  img.Width = width;
  img.Height = height;
  const HDC dc = CreateCompatibleDC(nullptr);
  const HBITMAP bmp = CreateBitmap(width, height, 1, 24, nullptr);
  SelectObject(dc, bmp);
  PatBlt(dc, 0, 0, width, height, WHITENESS);
  const std::unique_ptr<TEnhMetaFile> mf(
      SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data()));
  const RECT target{0, 0, drawW, drawH};
  PlayEnhMetaFile(dc, mf.get(), &target);
  img.Rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(bmp->Bits() + y * bmp->Stride());
    for (int x = 0; x < width; ++x) {
      uint8_t* o = &img.Rgb[(static_cast<size_t>(y) * width + x) * 3];
      o[0] = (row[x] >> 16) & 0xFF;
      o[1] = (row[x] >> 8) & 0xFF;
      o[2] = row[x] & 0xFF;
    }
  }
  DeleteDC(dc);
  DeleteObject(bmp);
  return img;
}

// Share of pixels of a with no pixel of b within two pixels whose colours
// are all within 60 (edges and anti-aliasing differ between renderers).
inline double Mismatch(const content_support::TImage& a, const content_support::TImage& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.Rgb.empty()) return 1;
  int bad = 0;
  for (int y = 0; y < a.Height; ++y) {
    for (int x = 0; x < a.Width; ++x) {
      const uint8_t* p = &a.Rgb[(static_cast<size_t>(y) * a.Width + x) * 3];
      bool ok = false;
      for (int dy = -2; dy <= 2 && !ok; ++dy) {
        for (int dx = -2; dx <= 2 && !ok; ++dx) {
          const int xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= b.Width || yy >= b.Height) continue;
          const uint8_t* q = &b.Rgb[(static_cast<size_t>(yy) * b.Width + xx) * 3];
          ok = std::abs(p[0] - q[0]) <= 60 && std::abs(p[1] - q[1]) <= 60 &&
               std::abs(p[2] - q[2]) <= 60;
        }
      }
      bad += !ok;
    }
  }
  return static_cast<double>(bad) / (a.Width * a.Height);
}

}  // namespace peer_render_support
