// Painting one full page of plain text (a US Letter page, 11 pt, about
// 50 lines) into a bitmap at 96 dpi through the desk mapping, and into a
// metafile as the PDF export does. The page is laid out by hand once, so
// the figures show the page painter alone. A second page changes the font
// with every word, among fonts whose names do not fit a string's own
// buffer; its "allocs" counter is the number of heap allocations of one
// painting, which must not grow with the lines and runs of the page: it is
// painted at two heights, whose counts must be equal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/emf_metafile.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataBlockFormatter.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqVirtPage.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqTextObj.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "source/paint/ZqRTFEnginePaintHook.h"

// Every heap allocation of the program is counted.
namespace {

// Counts allocations and is not lowered by a release, so the difference of two readings is the
// number of allocations made between them. It is atomic because operator new may run on more than
// one thread.
std::atomic<int64_t> gAllocations{0};

[[gnu::noinline]] void* CountedAllocation(std::size_t size) {
  // Relaxed order is enough, as the number is a plain total and no other data is published through
  // it.
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like a failure here, while operator new must give
  // a valid pointer even for size zero; so one byte is asked for instead.
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}

// Pairs with the malloc in CountedAllocation. A null pointer is fine, since free ignores it just
// as delete must.
[[gnu::noinline]] void CountedRelease(void* p) noexcept { std::free(p); }

}  // namespace

// These replace the global operators for the whole program. The plain, array and sized forms must
// be kept together, so that what came from malloc goes back through free. Direct malloc calls do
// not pass through here and are not counted.
void* operator new(std::size_t size) { return CountedAllocation(size); }
void* operator new[](std::size_t size) { return CountedAllocation(size); }
void operator delete(void* p) noexcept { CountedRelease(p); }
void operator delete[](void* p) noexcept { CountedRelease(p); }
void operator delete(void* p, std::size_t) noexcept { CountedRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedRelease(p); }

namespace {

constexpr int32_t kRes = 600;
constexpr int32_t kPageW = 5100;  // 8.5 inches
constexpr int32_t kPageH = 6600;  // 11 inches
// One inch at kRes, which leaves 5100 - 2 * 600 = 3900 pixels for a line of text.
constexpr int32_t kMargin = 600;

// The constructor does the formatter's work: it fills paragraphs until the page is full, measures
// them with InitializePar, breaks them into lines, and adds a reference for each line to the
// virtual page. At the end it enters the page in the engine's _PaintPages. The line references
// point to the paragraphs of the body, so the struct must live as long as it is painted.
struct TextPage {
  // With fontPerWord, every word takes the next of a few fonts with long
  // names.
  explicit TextPage(bool fontPerWord = false, int32_t pageH = kPageH) {
    ZqDefaultBlockFormatter = nullptr;  // laid out by hand below
    // Measured at the printer resolution of 600 pixels per inch.
    engine.RTFData()->UpdateReformatMode(true, true);
    body = engine.RTFData()->Get(zqIsBody, zqraOnAllPages, u"");
    engine.FDisplayedText = body;
    TZqVirtPage* page = body->PageList().Add(std::make_unique<TZqVirtPage>(body));
    page->FXPixelsPerInch = page->FYPixelsPerInch = kRes;
    page->FWidth = kPageW;
    page->FHeight = pageH;
    // The same size in twips, 1440 to the inch: 5100 * 1440 / 600 = 12240, and 15840 for the full
    // height of 6600.
    page->FPageWidth = kPageW * 1440 / kRes;
    page->FPageHeight = pageH * 1440 / kRes;
    const std::u16string words =
        u"The quick brown fox jumps over the lazy dog while the painter walks every "
        u"character of the line, cuts it into runs and hands each run to the device. ";
    const int32_t width = kPageW - 2 * kMargin;
    int32_t y = kMargin;
    bool first = true;
    // A line starts only while 200 pixels remain above the bottom margin. On the full page that
    // means y below 5800, so a line up to 200 high ends before 6000, where the margin begins.
    while (y < pageH - kMargin - 200) {
      TParagraph* par = first ? body->FirstPar() : body->AppendNewPar(true);
      first = false;
      par->Insert(0, words + words + words, TZqCharAttr{});
      if (fontPerWord) {
        TZqRTFProps* props = engine.RTFData()->RTFProps() != nullptr
                                 ? engine.RTFData()->RTFProps()
                                 : engine.RTFData()->MakeRTFProps();
        static const char16_t* const kFonts[] = {u"Times New Roman", u"Courier New",
                                                 u"DejaVu Sans Condensed"};
        int32_t word = 0;
        for (int32_t i = 0; i < par->CharCount; ++i) {
          // The word number goes up on the character after a blank, so a blank keeps the font of
          // the word before it. In "The quick brown fox" the words get fonts 0, 1, 2 and 0 again.
          if (i > 0 && par->CharItem[i - 1] == u' ') ++word;
          TZqCharAttr ca;
          ca.Set(ZqAT_CharFont, props->AddFontName(kFonts[word % 3]));
          ca.Set(ZqAT_CharFontSize, 1100);
          // A character stores the index of its attribute set, not the set itself, so the set is
          // first looked up in the props' attribute table.
          par->SetCharAttr(i, static_cast<uint32_t>(props->Attributes()->GetIndex(ca)));
        }
      }
      // Fills CharPos with the widths, heights and baselines read below. It has to follow the font
      // changes, or the lines would be broken with the measures of other fonts.
      engine.InitializePar(body, par, 0, par->CharCount);
      // No formatter runs here to clear these flags, so the paragraph is marked as measured and
      // laid out by hand.
      par->prop.Exclude(paprMustInit);
      par->prop.Exclude(paprMustReformat);
      int32_t start = 0, lineNr = 0;
      // The height is tested here too, so the last paragraph may end with characters that belong
      // to no line.
      while (start < par->CharCount && y < pageH - kMargin - 200) {
        int32_t end = start, sum = 0, blank = -1;
        // Takes characters while they fit the width and remembers the last blank among them.
        while (end < par->CharCount && sum + par->CharPos[end].Width <= width) {
          sum += par->CharPos[end].Width;
          if (par->CharItem[end] == u' ') blank = end;
          ++end;
        }
        // When text is left over, the line goes back to just after its last blank: if character 60
        // does not fit and the last blank is 57, the line ends before 58 and the next one starts
        // there. With no blank after the first character the word itself is cut; when the rest of
        // the paragraph fits, nothing is taken back.
        if (end < par->CharCount && blank > start) end = blank + 1;
        int32_t h = 0, base = 0;
        // xoff is the step from the character before, which is that character's width, not a
        // distance from the margin. The first character of a line has nothing before it and must
        // be 0.
        par->CharPos.SetMember(start, &TZqCharPos::xoff, 0);
        for (int32_t i = start; i < end; ++i) {
          // The highest character sets the line's height and the largest BASE its baseline, so
          // that runs of different fonts stand on one line.
          h = std::max<int32_t>(h, par->CharPos[i].Height);
          base = std::max<int32_t>(base, par->CharPos[i].BASE);
          if (i > start) par->CharPos.SetMember(i, &TZqCharPos::xoff, par->CharPos[i - 1].Width);
        }
        TLine line;
        line.CharStart = start;
        line.CharPLen = end - start;
        par->Lines.push_back(line);
        TZqVirtPageImageLineRef ref;
        ref.Par = par;
        ref.x = kMargin;
        ref.Y = y;
        ref.w = width;
        ref.h = h;
        ref.tybase = static_cast<uint16_t>(base);
        // Counts from 0 within the paragraph and so matches the index of the entry just pushed to
        // par->Lines.
        ref.LineNr = static_cast<uint16_t>(lineNr++);
        page->AddLine(ref, 0);
        y += h;
        start = end;
      }
    }
    TZqRTFEnginePaintPages rec;
    rec.RTFPageNr = 1;
    rec.Color = clWhite;
    // The page in pixels at 96 per inch: 5100 * 96 / 600 = 816 wide, and 1056 high for the full
    // page. The benchmarks make their bitmaps by the same formula, and the two must agree.
    rec.Width = kPageW * 96 / kRes;
    rec.Height = pageH * 96 / kRes;
    engine._PaintPages.push_back(rec);
  }
  TZqRTFEnginePaint engine{nullptr};
  TZqRTFDataBlock* body = nullptr;
};

void BM_PaintTextPageDesk96(benchmark::State& state) {
  TextPage page;
  TBitmap bitmap(kPageW * 96 / kRes, kPageH * 96 / kRes, pf32bit);
  const int32_t lines = page.body->PageList().Get(0)->LineCount();
  for (auto _ : state) {
    page.engine.PaintRTFPage(0, 0, 0, 0, 0, &bitmap.Canvas(), {zqpInPaintDesktop}, 96, 96, -1, -1,
                             {}, nullptr);
  }
  state.counters["lines"] = lines;
}
BENCHMARK(BM_PaintTextPageDesk96)->Unit(benchmark::kMillisecond);

// Range: the page's height in pixels at 600 dpi; a half page has half the
// lines and runs, and must take as many allocations as a full one.
void BM_PaintFontPerWordPageDesk96(benchmark::State& state) {
  const auto pageH = static_cast<int32_t>(state.range(0));
  TextPage page(true, pageH);
  TBitmap bitmap(kPageW * 96 / kRes, pageH * 96 / kRes, pf32bit);
  const int32_t lines = page.body->PageList().Get(0)->LineCount();
  const auto paint = [&] {
    page.engine.PaintRTFPage(0, 0, 0, 0, 0, &bitmap.Canvas(), {zqpInPaintDesktop}, 96, 96, -1, -1,
                             {}, nullptr);
  };
  paint();  // font handles and caches are made once
  const int64_t before = gAllocations.load();
  paint();
  // An assignment evaluates its right side first since C++17, so the counter is read before the
  // map makes its entry for "allocs", and that allocation is not included.
  state.counters["allocs"] = static_cast<double>(gAllocations.load() - before);
  state.counters["lines"] = lines;
  for (auto _ : state) paint();
}
BENCHMARK(BM_PaintFontPerWordPageDesk96)
    ->Arg(kPageH)
    ->Arg(kPageH / 2)
    ->Unit(benchmark::kMillisecond);

void BM_PaintTextPageMetafile(benchmark::State& state) {
  TextPage page;
  // CreateEnhMetaFile takes its frame in hundredths of a millimetre: 21590 by 27940 is 215.9 by
  // 279.4 mm, or 8.5 by 11 inches.
  const RECT frame{0, 0, 21590, 27940};
  for (auto _ : state) {
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    TCanvas canvas;
    canvas.SetHandle(dc);
    page.engine.PaintRTFPage(0, 0, 0, 0, 0, &canvas, {zqpInPaintForVesk}, 96, 96, -1, -1, {},
                             nullptr);
    // The canvas lets go of the device context before CloseEnhMetaFile ends it, so it is not left
    // with a dead handle. Closing returns the metafile, which must be deleted or every iteration
    // would leave one behind.
    canvas.SetHandle(nullptr);
    DeleteEnhMetaFile(CloseEnhMetaFile(dc));
  }
}
BENCHMARK(BM_PaintTextPageMetafile)->Unit(benchmark::kMillisecond);

// A page of numbered paragraphs, a bordered table of 40 rows of three
// cells and two positioned pictures, laid out by hand.
struct MixedPage {
  MixedPage() {
    ZqDefaultBlockFormatter = nullptr;
    TZqRTFDataCollectionBase* data = engine.RTFData();
    data->UpdateReformatMode(true, true);
    body = data->Get(zqIsBody, zqraOnAllPages, u"");
    engine.FDisplayedText = body;
    page = body->PageList().Add(std::make_unique<TZqVirtPage>(body));
    page->FXPixelsPerInch = page->FYPixelsPerInch = kRes;
    page->FWidth = kPageW;
    page->FHeight = kPageH;
    page->FPageWidth = kPageW * 1440 / kRes;
    page->FPageHeight = kPageH * 1440 / kRes;
    page->FLastPrintedYPos = kPageH;
    int32_t y = kMargin;
    const int32_t width = kPageW - 2 * kMargin;
    // Reads y by reference, so a line lands at the current height; the callers move y on
    // afterwards. That lets the cells of a row share one y.
    auto addLine = [&](TParagraph* par, int32_t x, int32_t w, uint32_t flags, int32_t h) {
      TZqVirtPageImageLineRef ref;
      ref.Par = par;
      ref.x = x;
      ref.Y = y;
      ref.w = w;
      ref.h = h;
      ref.lineflags = flags;
      // The baseline is put at three quarters of the height instead of being taken from the
      // measured characters: a height of 100 gives 75.
      ref.tybase = static_cast<uint16_t>(h * 3 / 4);
      page->AddLine(ref, 0);
    };
    // Measures a paragraph and makes all of it a single line without breaking, so its text must be
    // short enough for its place. It needs at least one character, because the entry at index 0 is
    // written without a test; the callers insert text first.
    auto measure = [&](TParagraph* par) {
      engine.InitializePar(body, par, 0, par->CharCount);
      par->prop.Exclude(paprMustInit);
      par->prop.Exclude(paprMustReformat);
      int32_t h = 0;
      par->CharPos.SetMember(0, &TZqCharPos::xoff, 0);
      for (int32_t i = 0; i < par->CharCount; ++i) {
        h = std::max<int32_t>(h, par->CharPos[i].Height);
        if (i > 0) par->CharPos.SetMember(i, &TZqCharPos::xoff, par->CharPos[i - 1].Width);
      }
      TLine line;
      line.CharStart = 0;
      line.CharPLen = par->CharCount;
      par->Lines.assign(1, line);
      return h;
    };
    TParagraph* last = body->FirstPar();
    for (int32_t i = 0; i < 8; ++i) {
      TParagraph* par = i == 0 ? last : body->AppendNewPar(true);
      par->Insert(0, u"A numbered paragraph above the table.", TZqCharAttr{});
      par->ASet(ZqAT_NumberMode, 1);
      par->ASet(ZqAT_NumberTEXTA, 0);
      const int32_t h = measure(par);
      addLine(par, kMargin, width, 0, h);
      y += h;
      last = par;
    }
    TParagraph* table = TParagraph::CreateTable(last);
    TParagraph* lastRow = nullptr;
    for (int32_t r = 0; r < 40; ++r) {
      std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
      // Each row is told which row came before it, null for the first. EndRow takes over the style
      // and returns the finished row, which the next round passes on.
      style->SetLastRow(lastRow);
      for (int32_t c = 0; c < 3; ++c) style->InputCell()->Insert(0, u"Cell text", 0);
      lastRow = table->EndRow(std::move(style));
    }
    page->_LastCellNr = 1 << 20;
    for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
      int32_t c = 0, rowH = 0;
      for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar(), ++c) {
        cell->ASetBorderFlags(15);
        cell->ASet(ZqAT_BorderWidth, 15);
        const int32_t h = measure(cell);
        rowH = std::max(rowH, h);
        // A cell adds two references at the same place, the one with flag 0x10 first and the plain
        // one after it. The three columns start at 600, 1900 and 3200 and are 1300 wide.
        addLine(cell, kMargin + c * width / 3, width / 3, 0x10, h);
        addLine(cell, kMargin + c * width / 3, width / 3, 0, h);
      }
      // The row is as high as its highest cell, so y moves on once per row, after all its cells
      // are placed.
      y += rowH;
    }
    picture = std::make_unique<TBitmap>(300, 200, pf24bit);
    picture->Canvas().Brush().SetColor(clTeal);
    picture->Canvas().FillRect(RECT{0, 0, 300, 200});
    for (int32_t i = 0; i < 2; ++i) {
      objects.push_back(std::make_unique<TZqTextObj>());
      // The page is handed this raw pointer. It stays valid when the vector grows, since the
      // vector moves the unique_ptrs and not the objects.
      TZqTextObj* obj = objects.back().get();
      obj->SetDataCollection(data);
      obj->SetMode(TZqTextObjModes{zqobjRelativeToPage});
      obj->SetObjRef(TZqObject::CreateImage(data, picture.get()).release());
      int32_t nr = 0;
      // The pictures start at x 600 and 2600 and are 1500 wide, so they do not overlap; 1500 by
      // 1000 keeps the 3 to 2 shape of the bitmap.
      page->AddImage(nr, obj, kMargin + i * 2000, kMargin, 1500, 1000, {});
    }
    TZqRTFEnginePaintPages rec;
    rec.RTFPageNr = 1;
    rec.Color = clWhite;
    rec.Width = kPageW * 96 / kRes;
    rec.Height = kPageH * 96 / kRes;
    engine._PaintPages.push_back(rec);
  }
  // Members are destroyed in reverse order, so the text objects go first, while the engine with
  // the data collection they were given still exists. Keep the engine ahead of them.
  TZqRTFEnginePaint engine{nullptr};
  TZqRTFDataBlock* body = nullptr;
  TZqVirtPage* page = nullptr;
  std::unique_ptr<TBitmap> picture;
  std::vector<std::unique_ptr<TZqTextObj>> objects;
};

void BM_PaintMixedPageDesk96(benchmark::State& state) {
  MixedPage page;
  TBitmap bitmap(kPageW * 96 / kRes, kPageH * 96 / kRes, pf32bit);
  for (auto _ : state) {
    page.engine.PaintRTFPage(0, 0, 0, 0, 0, &bitmap.Canvas(), {zqpInPaintDesktop}, 96, 96, -1, -1,
                             {}, nullptr);
  }
  // The constructor calls addLine 8 times for the paragraphs and 40 * 3 * 2 times for the cells,
  // 248 in all.
  state.counters["lines"] = page.page->LineCount();
}
BENCHMARK(BM_PaintMixedPageDesk96)->Unit(benchmark::kMillisecond);

void BM_RotateBitmap2000ByDegrees(benchmark::State& state) {
  TBitmap source(2000, 2000, pf32bit);
  for (int32_t y = 0; y < 2000; ++y) {
    uint32_t* row = source.PixelRow(y);
    // Gives neighbouring pixels different colours under a full alpha byte. The largest sum is 1999
    // * 20 = 39980, far below 2^24, so it cannot reach into the alpha.
    for (int32_t x = 0; x < 2000; ++x) row[x] = 0xFF000000u | static_cast<uint32_t>(x * 7 + y * 13);
  }
  TBitmap target(2000, 2000, pf32bit);
  for (auto _ : state) RotateBitmap(source, target, clWhite, double(state.range(0)), 1, 0);
}
BENCHMARK(BM_RotateBitmap2000ByDegrees)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace
