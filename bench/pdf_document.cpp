// The PDF device writing a document of 1,000 drawing-only pages into
// memory: each page a recorded metafile of shapes and lines played into its
// own compressed content stream, then the page tree, catalog, metadata and
// cross-reference table.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "pdf_pages.h"
#include "pdf/ZqPDFDev.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/reference_dc.h"

namespace {

constexpr RECT kFrame{0, 0, 21590, 27940};
constexpr int kPages = 1000;

std::vector<uint8_t> DrawingPage() {
  TReferenceDC reference(96, 96, 816, 1056, DT_RASDISPLAY);
  const HDC dc = CreateEnhMetaFileW(&reference, nullptr, &kFrame, nullptr);
  for (int i = 0; i < 60; ++i) {
    const int x = (i * 37) % 700, y = (i * 53) % 950;
    if (i % 10 == 0) {
      DeleteObject(SelectObject(dc, CreatePen(PS_SOLID, 1 + i % 3, RGB(i * 4, 40, 90))));
      DeleteObject(SelectObject(dc, CreateSolidBrush(RGB(200, i * 4, 120))));
    }
    switch (i % 3) {
      case 0: Rectangle(dc, x, y, x + 80, y + 40); break;
      case 1: Ellipse(dc, x, y, x + 60, y + 60); break;
      default:
        MoveToEx(dc, x, y, nullptr);
        LineTo(dc, x + 100, y + 30);
        break;
    }
  }
  const std::unique_ptr<TEnhMetaFile> metafile(CloseEnhMetaFile(dc));
  return std::vector<uint8_t>(metafile->Data().begin(), metafile->Data().end());
}

void BM_PdfDocument1000Pages(benchmark::State& state) { WritePdfPages(state, DrawingPage(), kPages); }
BENCHMARK(BM_PdfDocument1000Pages)->Unit(benchmark::kMillisecond);

}  // namespace
