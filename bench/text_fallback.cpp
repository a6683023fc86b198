// Measuring a paragraph whose words come from several scripts, most of them
// from faces other than the selected Latin one, against a Latin paragraph
// of the same length: the fallback runs only where a glyph is missing, and
// its choices are cached per face and block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/fonts.h"

namespace {

constexpr int kResolution = 600;
constexpr size_t kParagraphLength = 2000;

std::unique_ptr<TGdiFont> SerifFont() {
  LOGFONTW lf{};
  lf.lfHeight = -static_cast<int32_t>(std::lround(12.0 * kResolution / 72.0));
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::u16string_view(u"Liberation Serif").copy(lf.lfFaceName, LF_FACESIZE - 1);
  return std::unique_ptr<TGdiFont>(CreateFontIndirectW(&lf));
}

std::u16string Repeated(const std::u16string& sentence) {
  std::u16string text;
  while (text.size() < kParagraphLength) text += sentence;
  text.resize(kParagraphLength);
  return text;
}

const std::u16string& LatinParagraph() {
  static const std::u16string text =
      Repeated(u"The quick brown fox jumps over the lazy dog, and the caf\u00e9 stays open late. ");
  return text;
}

// The words of the scripts fixture: Greek, Cyrillic, Japanese, Chinese,
// Hebrew and Arabic in Latin text.
const std::u16string& MixedParagraph() {
  static const std::u16string text = Repeated(
      u"Greek \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac, Cyrillic "
      u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439, Japanese \u65e5\u672c\u8a9e, Chinese "
      u"\u4e2d\u6587, Hebrew \u05e2\u05d1\u05e8\u05d9\u05ea, Arabic "
      u"\u0627\u0644\u0639\u0631\u0628\u064a\u0629. ");
  return text;
}

// Partial extents of the whole paragraph, the call the measuring makes.
void MeasureParagraph(benchmark::State& state, const std::u16string& text) {
  const auto font = SerifFont();
  std::vector<int> extents(text.size());
  for (auto _ : state) {
    SIZE size{};
    GetTextExtentExPoint(*font, text.data(), static_cast<int>(text.size()), 0, nullptr,
                         extents.data(), &size);
    benchmark::DoNotOptimize(size);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_LatinParagraphExtents(benchmark::State& state) {
  MeasureParagraph(state, LatinParagraph());
}
BENCHMARK(BM_LatinParagraphExtents);

void BM_MixedScriptsParagraphExtents(benchmark::State& state) {
  MeasureParagraph(state, MixedParagraph());
}
BENCHMARK(BM_MixedScriptsParagraphExtents);

// One width query per character, as the engine measures characters past
// the first 256 codes.
void MeasureCharacters(benchmark::State& state, const std::u16string& text) {
  const auto font = SerifFont();
  for (auto _ : state) {
    int64_t sum = 0;
    for (char16_t c : text) {
      int32_t width = 0;
      GetCharWidth32(*font, c, c, &width);
      sum += width;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_LatinParagraphCharWidths(benchmark::State& state) {
  MeasureCharacters(state, LatinParagraph());
}
BENCHMARK(BM_LatinParagraphCharWidths);

void BM_MixedScriptsParagraphCharWidths(benchmark::State& state) {
  MeasureCharacters(state, MixedParagraph());
}
BENCHMARK(BM_MixedScriptsParagraphCharWidths);

// A fresh font measuring a paragraph once: its width tables (and for the
// mixed one its fallback fonts) are made; the fallback choices come from
// the shared cache.
void NewFontThenParagraph(benchmark::State& state, const std::u16string& text) {
  std::vector<int> extents(text.size());
  for (auto _ : state) {
    const auto font = SerifFont();
    SIZE size{};
    GetTextExtentExPoint(*font, text.data(), static_cast<int>(text.size()), 0, nullptr,
                         extents.data(), &size);
    benchmark::DoNotOptimize(size);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_NewFontThenLatinParagraph(benchmark::State& state) {
  NewFontThenParagraph(state, LatinParagraph());
}
BENCHMARK(BM_NewFontThenLatinParagraph);

void BM_NewFontThenMixedParagraph(benchmark::State& state) {
  NewFontThenParagraph(state, MixedParagraph());
}
BENCHMARK(BM_NewFontThenMixedParagraph);

}  // namespace
