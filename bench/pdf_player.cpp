// The PDF writer's metafile player on the road of an exported page: a page
// of 10,000 records recorded at 600 dpi (text with advances, rules, fills,
// object changes, saves and restores, link comments) played into a device
// whose drawing operations do nothing, so only the player and the state it
// keeps are measured.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pdf/ZqGenDC.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/reference_dc.h"

namespace {

// Times the playback of one recorded page, without any output being written. RecordPage draws
// through the GDI calls into a metafile and returns its bytes with the real record count.
// BM_PlayPageIntoNullDevice then plays those bytes again and again into a single TNullDevice,
// whose inherited player calls the empty overrides. Recording is finished before the timed loop,
// so its cost stays out of the figures.
constexpr int kResolution = 600;
constexpr RECT kFrame{0, 0, 21590, 27940};
constexpr uint32_t kRecords = 10000;

// InitDC and PlayEnhMetaFile are not overridden, so the base class's own player runs; the virtual
// calls into the empty bodies are still part of the measured time.
class TNullDevice : public TZqGenericDevice {
public:
  void PolyBezier(const TZqPoint*, uint32_t, bool) override {}
  void Polygon(const TZqPoint*, uint32_t) override {}
  void Polyline(const TZqPoint*, uint32_t, bool, bool, bool) override {}
  void PolyPolyline(const TZqPoint*, const int32_t*, uint32_t) override {}
  void PolyPolygon(const TZqPoint*, const int32_t*, uint32_t) override {}
  void SetPixelV(int32_t, int32_t, TColor) override {}
  void MoveToEx(int32_t, int32_t, TZqPoint*) override {}
  void PSRestoreState() override {}
  void PSSaveState() override {}
  void PSStartGraphic(bool) override {}
  void AngleArc(int32_t, int32_t, int32_t, float, float) override {}
  void Ellipse(int32_t, int32_t, int32_t, int32_t, bool) override {}
  void Rectangle(int32_t, int32_t, int32_t, int32_t) override {}
  void FillRect(int32_t, int32_t, int32_t, int32_t, TColor) override {}
  void FillRectF(float, float, float, float, TColor) override {}
  void RoundRect(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void Arc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool) override {}
  void Chord(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void Pie(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void LineTo(int32_t, int32_t) override {}
  void PolyDraw(const TZqPoint*, const uint8_t*, int32_t) override {}
  void StrokeAndFillPath(bool, bool) override {}
  void SelectClipPath(int32_t) override {}
  void SelectClipRGN(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const void*) override {}
  void GDIComment(int32_t, const void*) override {}
  void BitBlt(int32_t, int32_t, int32_t, int32_t, uint32_t) override {}
  int32_t StretchDIBits(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                        const void*, const void*, uint32_t, uint32_t, bool) override {
    return 0;
  }
  void ExtTextOut(int32_t, int32_t, uint32_t, TZqRect& r, const char16_t*, const char*,
                  int32_t count, const int32_t* dx) override {
    // Touch what a writer reads, so nothing is optimised away.
    if (count > 0 && dx != nullptr) Sink += dx[count - 1] + r.Left;
  }
  // Grows over all iterations and is never reset; the benchmark loop passes it to DoNotOptimize,
  // which keeps the reads in ExtTextOut alive.
  int64_t Sink = 0;
};

// Records until the page holds kRecords records (header and end included).
std::vector<uint8_t> RecordPage(uint32_t& records) {
  TReferenceDC printer(kResolution, kResolution, 5100, 6600);
  const HDC dc = CreateEnhMetaFileW(&printer, nullptr, &kFrame, nullptr);
  std::vector<HFONT> fonts;
  for (const char16_t* face : {u"Arial", u"Times New Roman"}) {
    LOGFONTW lf{};
    // 11 points at 600 dpi is 91.67 units, rounded to 92. The minus sign asks for that character
    // height rather than a cell height.
    lf.lfHeight = -static_cast<int32_t>(std::lround(11 * kResolution / 72.0));
    // Copies at most LF_FACESIZE - 1 characters, so the zero from lf{} remains behind the name as
    // its terminator.
    std::u16string_view(face).copy(lf.lfFaceName, LF_FACESIZE - 1);
    fonts.push_back(CreateFontIndirectW(&lf));
  }
  const HBRUSH shade = CreateSolidBrush(RGB(230, 230, 240));
  const HPEN rule = CreatePen(PS_SOLID, 4, RGB(0, 0, 0));
  const std::u16string words = u"The quick brown fox jumps over the lazy dog.";
  std::vector<int> dx(words.size(), 50);
  const BYTE link[40] = {0xF5, 0x01};
  // Each round writes 10 records: comment, select, text, select, text,
  // save, select pen, move, line, restore; rounds continue to the count.
  const uint32_t rounds = (kRecords - 2) / 10;
  for (uint32_t i = 0; i < rounds; ++i) {
    // Sixty lines, 95 units apart, run from 600 to 6205 and stay within the page height of 6600;
    // round 60 starts again at 600.
    const int y = 600 + static_cast<int>(i % 60) * 95;
    GdiComment(dc, sizeof(link), link);
    SelectObject(dc, fonts[0]);
    ExtTextOutW(dc, 600, y, 0, nullptr, words.c_str(), static_cast<UINT>(words.size()), dx.data());
    SelectObject(dc, fonts[1]);
    ExtTextOutW(dc, 2600, y, 0, nullptr, words.c_str(), static_cast<UINT>(words.size()),
                dx.data());
    SaveDC(dc);
    SelectObject(dc, rule);
    MoveToEx(dc, 600, y - 10, nullptr);
    LineTo(dc, 4500, y - 10);
    // -1 returns to the latest SaveDC, so the rule pen is selected only within its round and the
    // save depth does not grow from round to round.
    RestoreDC(dc, -1);
  }
  const RECT cell{600, 600, 1800, 690};
  FillRect(dc, &cell, shade);
  const std::unique_ptr<TEnhMetaFile> metafile(CloseEnhMetaFile(dc));
  // The objects are deleted only after the metafile is closed, since fonts[1] is still selected
  // into dc until then.
  DeleteObject(shade);
  DeleteObject(rule);
  for (HFONT f : fonts) DeleteObject(f);
  records = metafile->RecordCount();
  // The bytes are copied out because the metafile is freed when this function returns.
  return std::vector<uint8_t>(metafile->Data().begin(), metafile->Data().end());
}

void BM_PlayPageIntoNullDevice(benchmark::State& state) {
  uint32_t records = 0;
  const std::vector<uint8_t> page = RecordPage(records);
  TNullDevice device;
  for (auto _ : state) {
    device.InitDC();
    // 612 x 792 is the 5100 x 6600 page at 72 units per inch instead of 600.
    device.PlayEnhMetaFile(page.data(), static_cast<int32_t>(page.size()), 0, 0, 612, 792, false,
                           0, 0);
    benchmark::DoNotOptimize(device.Sink);
  }
  state.counters["records"] = records;
  // kIsRate divides by the elapsed time of the whole run, so the value must be the records of all
  // iterations together, not of one.
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(records) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(page.size()) * state.iterations());
}
BENCHMARK(BM_PlayPageIntoNullDevice)->Unit(benchmark::kMicrosecond);

}  // namespace
