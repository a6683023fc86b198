// Twenty installed fonts (the Liberation and DejaVu families) embedded in
// one document, each with a few hundred used characters (Latin with its
// supplements and extensions, Greek and Cyrillic where the face has them):
// every font file is read, its characters are mapped and marked, and its
// program is subset and compressed as the font program stream writes it.
// Simple fonts keep the glyph numbers and every table; CID fonts are
// renumbered in order of first use and keep only the tables a CID font
// needs. The counters give the glyphs used and the program bytes written
// per document.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/ZqPDFDevSubset.h"
#include "pdf/ZqPDFDevTrueType.h"
#include "pdf/ZqZLib.h"
#include "platform/rtl/streams.h"

namespace {

std::vector<std::vector<uint8_t>> LoadFonts() {
  const std::string lib = "/usr/share/fonts/truetype/liberation/Liberation";
  const std::string dv = "/usr/share/fonts/truetype/dejavu/DejaVu";
  std::vector<std::string> paths;
  for (const char* family : {"Sans", "Serif", "Mono"})
    for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"})
      paths.push_back(lib + family + "-" + style + ".ttf");
  for (const char* face : {"Sans", "Sans-Bold", "Sans-Oblique", "Serif", "Serif-Bold", "SansMono",
                           "SansMono-Bold", "SansCondensed"})
    paths.push_back(dv + face + ".ttf");
  std::vector<std::vector<uint8_t>> fonts;
  for (const std::string& p : paths) {
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (!bytes.empty()) fonts.push_back(std::move(bytes));
  }
  return fonts;
}

void BM_FontSubsets(benchmark::State& state) {
  static const std::vector<std::vector<uint8_t>> fonts = LoadFonts();
  const bool cid = state.range(0) != 0;
  std::vector<char16_t> codes;
  for (char16_t c = 0x20; c < 0x250; ++c) codes.push_back(c);
  for (char16_t c = 0x391; c < 0x3CA; ++c) codes.push_back(c);
  for (char16_t c = 0x410; c < 0x450; ++c) codes.push_back(c);
  int64_t bytes = 0, glyphs = 0;
  for (auto _ : state) {
    bytes = glyphs = 0;
    for (const auto& f : fonts) {
      TZQ_TTF_CMAP t(f.data(), static_cast<int64_t>(f.size()));
      uint16_t next = 0;
      for (char16_t c : codes) {
        const uint16_t g = t.CharToIndex(c);
        if (g == 0 || t.GlyphUsed[g]) continue;
        t.GlyphUsed[g] = true;
        t.GlyphIndex[g] = ++next;
        ++glyphs;
      }
      TMemoryStream program;
      ZqBuildFontSubset(f.data(), f.size(),
                        cid ? TZqSubsetNumbering::Renumber : TZqSubsetNumbering::Keep, t.GlyphUsed,
                        t.GlyphIndex, program, "F");
      const std::vector<uint8_t> packed =
          CompressBuf(program.Memory(), program.Size(), program.Size() <= 50000 ? 3 : 2);
      bytes += static_cast<int64_t>(packed.size());
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["fonts"] = static_cast<double>(fonts.size());
  state.counters["glyphs"] = static_cast<double>(glyphs);
  state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

// Argument: 0 simple fonts (glyph numbers kept), 1 CID fonts (renumbered).
BENCHMARK(BM_FontSubsets)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
