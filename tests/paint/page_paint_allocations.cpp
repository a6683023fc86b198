// Painting a page allocates per page, never per line or run: the run
// buffers live in the painter's work area, font names are not copied and
// font objects are taken back when a run returns to an earlier font. The
// test counts every allocation through operator new (the program replaces
// it, hence a program of its own) while pages of few and of many lines
// are painted, with a font per word whose names do not fit a string's own
// buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "tests/paint/page_painter_support.h"

namespace {

std::atomic<int64_t> gAllocations{0};

void* CountedAllocation(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return CountedAllocation(size); }
void* operator new[](std::size_t size) { return CountedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using page_painter_test::HandLaidDoc;
using page_painter_test::PpBitmap;

namespace {

// A page of the given number of paragraphs, every word in the next of
// three fonts, with an underlined and a coloured word in each.
void AllocFontPerWordPage(HandLaidDoc& doc, int32_t paragraphs) {
  const int32_t fonts[] = {doc.Font(u"Times New Roman"), doc.Font(u"Courier New"),
                           doc.Font(u"DejaVu Sans Condensed")};
  const int32_t underline = doc.Style({afsUnderline});
  const std::u16string text = u"Every word of the line in a font of its own.";
  for (int32_t p = 0; p < paragraphs; ++p) {
    TParagraph* par = doc.Add(text);
    int32_t word = 0;
    for (int32_t i = 0; i < par->CharCount; ++i) {
      if (i > 0 && par->CharItem[static_cast<size_t>(i - 1)] == u' ') ++word;
      uint32_t attr = 0;
      if (word == 2) {
        attr = doc.Attr({{ZqAT_CharFont, fonts[word % 3]},
                         {ZqAT_CharFontSize, 1000},
                         {ZqAT_CharStyleMask, underline},
                         {ZqAT_CharStyleON, underline}});
      } else if (word == 4) {
        attr = doc.Attr({{ZqAT_CharFont, fonts[word % 3]},
                         {ZqAT_CharFontSize, 1000},
                         {ZqAT_CharColor, doc.Color(clRed)}});
      } else {
        attr = doc.Attr({{ZqAT_CharFont, fonts[word % 3]}, {ZqAT_CharFontSize, 1000}});
      }
      par->SetCharAttr(i, attr);
    }
  }
}

int64_t AllocationsOfPainting(int32_t paragraphs, TZqPaintModes modes) {
  HandLaidDoc doc(page_painter_test::kPageW, 8000);
  AllocFontPerWordPage(doc, paragraphs);
  doc.LayOut();
  auto bmp = PpBitmap(288, 1280);
  const auto paint = [&] {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &bmp->Canvas(), modes, 96, 96, -1, -1, {}, nullptr);
  };
  paint();  // font objects, measures and caches are made once
  const int64_t before = gAllocations.load();
  paint();
  return gAllocations.load() - before;
}

}  // namespace

TEST(PagePaintAllocations, NoLineOrRunAllocates) {
  for (const TZqPaintModes modes : {TZqPaintModes{zqpInPaintDesktop},
                                    TZqPaintModes{zqpInPaintDesktop, zqpPaintAllParBackground},
                                    TZqPaintModes{zqpOutputToPrinter}}) {
    const int64_t few = AllocationsOfPainting(2, modes);
    const int64_t many = AllocationsOfPainting(40, modes);
    EXPECT_EQ(few, many);
    // What one painting needs for itself: the work area and little more.
    EXPECT_LT(few, 20);
  }
}
