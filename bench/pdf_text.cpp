// The PDF device writing a document of 1,000 text pages into memory: each
// page a recorded metafile of 50 justified lines in two fonts (every word
// placed by its advances), played into its own compressed content stream
// with the fonts subset and embedded at the end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pdf_pages.h"
#include "pdf/ZqPDFDev.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/reference_dc.h"

namespace {

constexpr RECT kFrame{0, 0, 21590, 27940};
constexpr int kPages = 1000;
constexpr int kLines = 50;

HFONT MakeFont(const char16_t* face, int height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = 400;
  for (size_t i = 0; face[i] != 0; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

// 50 lines justified to 680 units: the blanks take what the words leave.
std::vector<uint8_t> TextPage() {
  static const char16_t* const kWords[] = {u"Lorem", u"ipsum", u"dolor", u"sit", u"amet,",
                                           u"consectetur", u"adipiscing", u"elit,", u"sed",
                                           u"do", u"eiusmod", u"tempor", u"incididunt"};
  TReferenceDC reference(96, 96, 816, 1056, DT_RASDISPLAY);
  const HDC dc = CreateEnhMetaFileW(&reference, nullptr, &kFrame, nullptr);
  HFONT fonts[2] = {MakeFont(u"Liberation Serif", -15), MakeFont(u"Liberation Sans", -14)};
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  for (int line = 0; line < kLines; ++line) {
    HGDIOBJ old = SelectObject(dc, fonts[line % 2]);
    std::u16string text;
    for (int w = 0; w < 9; ++w) {
      if (w) text += u' ';
      text += kWords[(line * 3 + w) % 13];
    }
    std::vector<int> dx(text.size(), 0);
    int natural = 0, blanks = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      int cw = 0;
      GetCharWidth32W(dc, text[i], text[i], &cw);
      dx[i] = cw;
      natural += cw;
      if (text[i] == u' ') ++blanks;
    }
    const int extra = 680 - natural;
    int given = 0, seen = 0;
    for (size_t i = 0; i < text.size() && blanks > 0 && extra > 0; ++i) {
      if (text[i] != u' ') continue;
      ++seen;
      const int share = extra * seen / blanks - given;
      dx[i] += share;
      given += share;
    }
    ExtTextOutW(dc, 60, 80 + line * 19, 0, nullptr, text.data(), static_cast<UINT>(text.size()),
                dx.data());
    SelectObject(dc, old);
  }
  DeleteObject(fonts[0]);
  DeleteObject(fonts[1]);
  const std::unique_ptr<TEnhMetaFile> metafile(CloseEnhMetaFile(dc));
  return std::vector<uint8_t>(metafile->Data().begin(), metafile->Data().end());
}

void BM_PdfText1000Pages(benchmark::State& state) { WritePdfPages(state, TextPage(), kPages); }
BENCHMARK(BM_PdfText1000Pages)->Unit(benchmark::kMillisecond);

}  // namespace
