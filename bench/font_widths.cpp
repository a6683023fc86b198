// Measuring speed: character widths of a page of mixed fonts at 600 dpi
// logical units, as the layout engine asks for them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/gdi/fonts.h"

namespace {

constexpr int kPageCharacters = 3000;
constexpr int kResolution = 600;

struct TRun {
  const TGdiFont* Font;
  std::u16string Text;
};

class TPage {
public:
  TPage() {
    for (const char16_t* face : {u"Arial", u"Times New Roman", u"Courier New"})
      for (int style = 0; style < 3; ++style)
        for (int points : {8, 10, 12, 18}) {
          LOGFONTW lf{};
          lf.lfHeight = -static_cast<int32_t>(std::lround(points * kResolution / 72.0));
          lf.lfWeight = style == 1 ? FW_BOLD : FW_NORMAL;
          lf.lfItalic = style == 2;
          lf.lfCharSet = DEFAULT_CHARSET;
          std::u16string_view(face).copy(lf.lfFaceName, LF_FACESIZE - 1);
          Fonts.emplace_back(CreateFontIndirectW(&lf));
        }
    // Words of Latin text with some accented letters and punctuation; the
    // font changes every few words as in formatted text.
    const std::u16string alphabet =
        u"etaoinshrdlucmfwypvbgkqjxzETAOINSHRDLU\u00e9\u00e8\u00fc\u00f6\u00e4\u00df,.;-";
    std::mt19937 random(7);
    int total = 0;
    while (total < kPageCharacters) {
      TRun run{Fonts[random() % Fonts.size()].get(), {}};
      const int words = 1 + static_cast<int>(random() % 6);
      for (int w = 0; w < words && total < kPageCharacters; ++w) {
        const int length = 1 + static_cast<int>(random() % 9);
        for (int i = 0; i < length; ++i) run.Text += alphabet[random() % alphabet.size()];
        run.Text += u' ';
        total += length + 1;
      }
      Runs.push_back(std::move(run));
    }
    Characters = total;
  }

  std::vector<std::unique_ptr<TGdiFont>> Fonts;
  std::vector<TRun> Runs;
  int Characters = 0;
};

const TPage& Page() {
  static const TPage page;
  return page;
}

// One width query per character, as the engine fills its per-character
// widths.
void BM_CharWidth32PerCharacter(benchmark::State& state) {
  const TPage& page = Page();
  for (auto _ : state) {
    int64_t sum = 0;
    for (const TRun& run : page.Runs)
      for (char16_t c : run.Text) {
        int32_t width = 0;
        GetCharWidth32(*run.Font, c, c, &width);
        sum += width;
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * page.Characters);
}
BENCHMARK(BM_CharWidth32PerCharacter);

// One partial-extents query per run (the kerning-mode measuring path).
void BM_TextExtentExPointPerRun(benchmark::State& state) {
  const TPage& page = Page();
  std::vector<int> extents(kPageCharacters);
  for (auto _ : state) {
    for (const TRun& run : page.Runs) {
      SIZE size{};
      GetTextExtentExPoint(*run.Font, run.Text.data(), static_cast<int>(run.Text.size()), 0,
                           nullptr, extents.data(), &size);
      benchmark::DoNotOptimize(size);
    }
  }
  state.SetItemsProcessed(state.iterations() * page.Characters);
}
BENCHMARK(BM_TextExtentExPointPerRun);

// Fresh font objects (faces and matches cached, width tables empty) and
// the page measured once: the cost of a first layout.
void BM_NewFontsThenPage(benchmark::State& state) {
  const TPage& page = Page();
  for (auto _ : state) {
    std::vector<std::unique_ptr<TGdiFont>> fonts;
    for (const auto& font : page.Fonts) fonts.emplace_back(CreateFontIndirectW(&font->LogFont()));
    int64_t sum = 0;
    size_t index = 0;
    for (const TRun& run : page.Runs) {
      const TGdiFont& fresh = *fonts[(index++) % fonts.size()];
      for (char16_t c : run.Text) sum += fresh.CharWidth(c);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * page.Characters);
}
BENCHMARK(BM_NewFontsThenPage);

}  // namespace
