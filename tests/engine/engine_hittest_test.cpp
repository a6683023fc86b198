// Hit tests of the edit layer on laid-out documents: desk points to pages,
// blocks, paragraphs, positions, borders, sizers, images and links, and
// positions back to desk points.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqVirtPage.h"
#include "tests/engine/hittest_test_support.h"

using hittest::Hit;
using hittest::HitAt;
using hittest::HitDoc;
using hittest::kCharHeight;
using hittest::kCharWidth;

namespace {

// Every paragraph of a block that has lines, in tree order.
std::vector<TParagraph*> TextPars(TZqRTFDataBlock* block) {
  std::vector<TParagraph*> out;
  for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->Next()) {
    if (p->ParagraphType() == zqIsSTDPar && !p->Lines.empty()) out.push_back(p);
  }
  return out;
}

// The paragraph's text for messages (ASCII fixtures).
std::string Ascii(const TParagraph* par) {
  std::string out;
  for (int32_t i = 0; i < par->CharCount; ++i) {
    const char16_t c = par->CharItem[static_cast<size_t>(i)];
    out += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
  }
  return out;
}

enum class Fixture { Plain, HeaderFooter, TextBox, Table };

// Builds one of the round-trip documents; frames lists the blocks shown in
// frames whose text is checked too.
void Build(HitDoc& d, Fixture which, std::vector<TZqRTFDataBlock*>& frames) {
  switch (which) {
    case Fixture::Plain:
      d.Add(u"alpha beta gamma delta epsilon");
      d.Add(u"");
      d.Add(u"one\ntwo three");
      for (int i = 0; i < 8; ++i) d.Add(u"filler text here");
      break;
    case Fixture::HeaderFooter:
      frames.push_back(d.AddFrameBlock(zqIsHeader, u"head line"));
      frames.push_back(d.AddFrameBlock(zqIsFooter, u"foot"));
      for (int i = 0; i < 6; ++i) d.Add(u"body words go on");
      break;
    case Fixture::TextBox: {
      TParagraph* anchor = d.Add(u"anchor");
      TZqRTFDataBlock* box = nullptr;
      d.AddTextBox(anchor, 6, u"in box", 1200, 900, &box);
      frames.push_back(box);
      d.Add(u"after the box");
      break;
    }
    case Fixture::Table: {
      TParagraph* before = d.Add(u"before");
      std::vector<std::vector<std::u16string>> rows;
      for (int i = 0; i < 7; ++i) rows.push_back({u"ab", u"cd ef"});
      TParagraph* table = d.AddTable(before, rows);
      (void)table;
      d.Add(u"after");
      break;
    }
  }
}

}  // namespace

// Every position of the fixtures, turned into a desk point and hit again,
// gives back its block, paragraph and position.
TEST(HitTestRoundTrip, PositionsSurviveTheWayToTheDeskAndBack) {
  ASSERT_EQ(ZqScreenResolution, 96);
  const Fixture fixtures[] = {Fixture::Plain, Fixture::HeaderFooter, Fixture::TextBox,
                              Fixture::Table};
  const TZqLayoutMode layouts[] = {zqlayFullLayout, zqlayNormal};
  const int32_t zooms[] = {50, 100, 200};
  for (Fixture fixture : fixtures) {
    for (TZqLayoutMode layout : layouts) {
      for (int32_t zoom : zooms) {
        HitDoc d(6, 12);
        std::vector<TZqRTFDataBlock*> frames;
        Build(d, fixture, frames);
        d.Show(layout, zoom);
        if (fixture == Fixture::Table || fixture == Fixture::Plain) {
          ASSERT_GE(d.Pages(), 2);
        }
        std::vector<TZqRTFDataBlock*> blocks{d.body};
        // Frames are hidden in the margins of the normal layout.
        if (layout == zqlayFullLayout) blocks.insert(blocks.end(), frames.begin(), frames.end());
        int32_t checked = 0;
        for (TZqRTFDataBlock* block : blocks) {
          const bool frame = block != d.body;
          EXPECT_FALSE(TextPars(block).empty()) << "block of kind " << block->Kind();
          for (TParagraph* par : TextPars(block)) {
            for (int32_t pos = 0; pos <= par->CharCount; ++pos) {
              SCOPED_TRACE(testing::Message()
                           << "fixture " << static_cast<int>(fixture) << " layout " << static_cast<int>(layout)
                           << " zoom " << zoom << " text '" << Ascii(par)
                           << "' pos " << pos);
              int32_t page = -1;
              int32_t x = 0;
              int32_t y = 0;
              ASSERT_TRUE(
                  d.engine.GetXYPositionAtRTF(block, par, pos, page, x, y, {zqCalcScrolling}));
              // Two screen pixels into the line: its top edge may round
              // to the pixel above at a zoom below 100 %.
              y += 2;
              TZqRTFPositionAtXYModes modes;
              if (frame) modes.Include(zqRTFData_HasPriority);
              d.engine.Cursor()->ShowCAtLineEnd = false;
              const Hit hit = HitAt(d.engine, x, y, modes);
              ASSERT_TRUE(hit.ok);
              EXPECT_EQ(hit.page, page);
              EXPECT_EQ(hit.block, block);
              EXPECT_EQ(hit.par, par);
              if (hit.pos != pos && hit.par == par) {
                // A character of no width (an object placed outside the
                // line) shares its point with the position behind it.
                int32_t page2 = -1;
                int32_t x2 = 0;
                int32_t y2 = 0;
                ASSERT_TRUE(d.engine.GetXYPositionAtRTF(block, par, hit.pos, page2, x2, y2,
                                                        {zqCalcScrolling}));
                EXPECT_EQ(x2, x);
                EXPECT_EQ(y2 + 2, y);
                EXPECT_EQ(par->CharPos[static_cast<size_t>(std::min(pos, hit.pos))].Width, 0);
              }
              ++checked;
            }
          }
        }
        EXPECT_GT(checked, 20);
      }
    }
  }
}
