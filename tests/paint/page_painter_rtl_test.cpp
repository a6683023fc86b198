// Right-to-left lines of the page painter: where runs are cut around
// blanks between words of the two directions, and what a run looks like
// when glyph placement is not to be had.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/emf_format.h"
#include "platform/gdi/fonts.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/paint/page_painter_support.h"

using page_painter_test::HandLaidDoc;
using page_painter_test::PpRecord;
using page_painter_test::PpRecordsOf;

namespace {

// A right-to-left paragraph with the given text, laid out and painted in
// one pass into a metafile; answers the text records.
std::vector<PpRecord> RtlPaintedRuns(HandLaidDoc& doc, const std::u16string& text,
                                     TParagraph*& par) {
  const uint32_t font = doc.Attr({{ZqAT_CharFont, doc.Font(u"DejaVu Sans")}});
  par = doc.Add(text, {{0, static_cast<int32_t>(text.size()), font}});
  doc.LayOut();
  // Measuring takes the direction from the paragraph's attributes; the
  // tests set it afterwards.
  par->prop.Include(paprRightToLeft);
  TParOneParStates states = par->State();
  states.Include(zqstHasArabicText);
  par->SetState(states);
  std::vector<PpRecord> runs;
  for (PpRecord& r : PpRecordsOf([&](TCanvas& c) {
         doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {zqpInPaintForVesk}, 96, 96, -1, -1, {},
                                 nullptr);
       })) {
    if (r.type == EMR_EXTTEXTOUTW) runs.push_back(std::move(r));
  }
  return runs;
}

int32_t RtlCountOf(const PpRecord& r) { return r.Int(44); }

// Placement that is never to be had.
uint32_t RtlNoPlacement(HDC, const char16_t*, int, int, GCP_RESULTSW*, uint32_t) { return 0; }

}  // namespace

TEST(PagePainterRtl, BlanksBetweenWordsOfBothDirections) {
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<int32_t> glyphs;  // of the runs, in output order
  };
  // Hebrew letters need no shaping: one glyph per character.
  const Case cases[] = {
      // The blank after the Hebrew word comes before a left-to-right word:
      // it ends the right-to-left run and goes with the left-to-right one,
      // and the blank between the two left-to-right words cuts nothing.
      {"right-to-left word first", u"\u05D0\u05D1\u05D2 ab cd", {3, 6}},
      {"left-to-right words first", u"ab cd \u05D0\u05D1\u05D2", {6, 3}},
      // Before punctuation the blank stays right to left and ends the run
      // of its word; so does a blank between right-to-left words.
      {"blank before punctuation", u"\u05D0\u05D1\u05D2 !ab", {4, 1, 2}},
      {"right-to-left words only", u"\u05D0\u05D1 \u05D2\u05D3", {3, 2}},
      // Shin and tav are the last Hebrew letters.
      {"word with shin and tav", u"\u05E9\u05EA\u05D0 ab", {3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandLaidDoc doc;
    TParagraph* par = nullptr;
    const auto runs = RtlPaintedRuns(doc, c.text, par);
    std::vector<int32_t> glyphs;
    for (const PpRecord& r : runs) {
      EXPECT_NE(r.Options() & ETO_GLYPH_INDEX, 0u);
      glyphs.push_back(RtlCountOf(r));
    }
    EXPECT_EQ(glyphs, c.glyphs);
  }
}

TEST(PagePainterRtl, RunWithoutPlacementKeepsItsCharactersAndAdvances) {
  const TZqCharacterPlacementProc saved = ZqCharacterPlacementProc;
  for (const TZqCharacterPlacementProc placement :
       {TZqCharacterPlacementProc(&RtlNoPlacement), TZqCharacterPlacementProc(nullptr)}) {
    ZqCharacterPlacementProc = placement;
    HandLaidDoc doc;
    TParagraph* par = nullptr;
    const std::u16string text = u"\u05D0\u05D1\u05D2\u05D3";
    const auto runs = RtlPaintedRuns(doc, text, par);
    ZqCharacterPlacementProc = saved;
    ASSERT_EQ(runs.size(), 1u);
    const PpRecord& run = runs[0];
    // Characters, not glyph indices, with the advances they were measured
    // with: zero advances would stack every glyph on the first.
    EXPECT_EQ(run.Options() & ETO_GLYPH_INDEX, 0u);
    EXPECT_EQ(run.Text(), text);
    const int32_t offDx = run.Int(72);
    ASSERT_GT(offDx, 0);
    for (int32_t i = 0; i < 4; ++i) {
      int32_t advance = 0;
      std::memcpy(&advance, run.bytes.data() + offDx + 4 * i, 4);
      EXPECT_GT(advance, 0) << i;
      // The last character's advance is its own width, the others' the
      // offset of the next character.
      const int32_t measured =
          i < 3 ? HandLaidDoc::Cp(par, i + 1).xoff : HandLaidDoc::Cp(par, i).Width;
      EXPECT_EQ(advance, measured) << i;
    }
    // Nothing was placed, so the caret table learned nothing.
    int32_t x = 0, h = 0, w = 0;
    EXPECT_FALSE(par->GetRTLCursorPos(0, x, h, w));
  }
  ZqCharacterPlacementProc = saved;
}
