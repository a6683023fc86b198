// The PDF writer's content device on a page of 10,000 shapes (rectangles,
// ellipses, rounded rectangles, polygons, lines and pies under changing
// pens and brushes, with saves, restores and clips): the metafile played
// into the device and the page content written out.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <vector>

#include "pdf/ZqPdfDC.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/reference_dc.h"

namespace {

// Records a page of shapes as an enhanced metafile, then times playing it into a PDF content
// device that writes to a string stream. ShapesPage draws with GDI calls and returns the bytes,
// once, before timing. Each iteration takes a new device and stream, and the length of the output
// is read after PSEndOutput.
constexpr RECT kFrame{0, 0, 21590, 27940};
constexpr int kShapes = 10000;

std::vector<uint8_t> ShapesPage() {
  TReferenceDC reference(96, 96, 816, 1056, DT_RASDISPLAY);
  // The frame is in hundredths of a millimetre: 21590 by 27940 is 8.5 by 11 inches, which matches
  // the reference device's 816 by 1056 pixels at 96 dpi.
  const HDC dc = CreateEnhMetaFileW(&reference, nullptr, &kFrame, nullptr);
  for (int i = 0; i < kShapes; ++i) {
    const int x = (i * 37) % 760, y = (i * 53) % 1000;
    if (i % 50 == 0) {
      const HPEN pen = CreatePen(i % 150 == 0 ? PS_DOT : PS_SOLID, 1 + i % 4,
                                 RGB(i % 256, (i / 3) % 256, 90));
      const HBRUSH brush = CreateSolidBrush(RGB(200, i % 256, (i * 7) % 256));
      DeleteObject(SelectObject(dc, pen));
      DeleteObject(SelectObject(dc, brush));
    }
    if (i % 500 == 0) {
      SaveDC(dc);
      IntersectClipRect(dc, 0, 0, 700 + i % 100, 1000);
    }
    switch (i % 6) {
      case 0: Rectangle(dc, x, y, x + 40, y + 30); break;
      case 1: Ellipse(dc, x, y, x + 30, y + 20); break;
      case 2: RoundRect(dc, x, y, x + 50, y + 30, 10, 10); break;
      case 3: {
        const POINT tri[3] = {{x, y + 20}, {x + 10, y}, {x + 20, y + 20}};
        Polygon(dc, tri, 3);
        break;
      }
      case 4:
        MoveToEx(dc, x, y, nullptr);
        LineTo(dc, x + 40, y + 10);
        break;
      // The two end points lie at the right and at the top of the circle, so going
      // counterclockwise, the GDI default, the pie is the upper right quarter.
      default: Pie(dc, x, y, x + 30, y + 30, x + 30, y + 15, x + 15, y); break;
    }
    if (i % 500 == 499) RestoreDC(dc, -1);
  }
  // Closing ends the recording and yields the metafile; its bytes are copied out before the
  // pointer frees it.
  const std::unique_ptr<TEnhMetaFile> metafile(CloseEnhMetaFile(dc));
  return std::vector<uint8_t>(metafile->Data().begin(), metafile->Data().end());
}

void BM_PdfContentShapesPage(benchmark::State& state) {
  const std::vector<uint8_t> emf = ShapesPage();
  size_t bytes = 0;
  for (auto _ : state) {
    TZqGenericPSDevice device;
    std::ostringstream out;
    device.PSStartOutput(&out);
    device.Stack().DeviceYOff = 792;
    device.PlayEnhMetaFile(emf.data(), static_cast<int32_t>(emf.size()), 0, 0, 612, 792, false, 0,
                           0);
    device.PSEndOutput();
    bytes = out.str().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["content_bytes"] = static_cast<double>(bytes);
  // This kind of counter multiplies by the iterations and divides by the time, so 20 ms per
  // iteration would show as 500000 shapes per second.
  state.counters["shapes_per_s"] =
      benchmark::Counter(static_cast<double>(kShapes), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PdfContentShapesPage)->Unit(benchmark::kMillisecond);

}  // namespace
