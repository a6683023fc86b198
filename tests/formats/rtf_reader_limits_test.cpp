// Numbers in RTF beyond what the document stores: clamped to the nearest
// value it can hold, never wrapped into another one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/model/ZqTextStyleCells.h"
#include "tests/formats/rtf_test_support.h"

namespace {

class RTFLimits : public rtf_test::RTFDocument {
protected:
  // The positions of the paragraph's tab stops.
  std::vector<int32_t> TabPositions(TParagraph* par) {
    // Only the position of each stop is kept; kind, fill and colour are there because TabstopGet
    // fills them all.
    std::vector<int32_t> positions;
    for (int32_t i = 0; i < par->TabstopCount(); ++i) {
      int32_t position = 0;
      TTabKind kind = tkLeft;
      TTabFill fill = tkNoFill;
      int32_t colour = 0;
      par->TabstopGet(i, position, kind, fill, colour);
      positions.push_back(position);
    }
    return positions;
  }
};

TEST_F(RTFLimits, TabPositionsAreClamped) {
  // The last two words both lie beyond the upper limit, so four tab words are expected to leave
  // three stops.
  ASSERT_TRUE(LoadRTF("{\\rtf1 \\tx-99999999\\tx720\\tx99999999\\tb2147483647 a}"));
  const std::vector<int32_t> positions = TabPositions(Par(0));
  // Stops the test before the indexing below could run past the end.
  ASSERT_EQ(positions.size(), 3u);
  EXPECT_EQ(positions[0], -zq_cells::kTabPositionOffset);
  EXPECT_EQ(positions[1], 720);
  EXPECT_EQ(positions[2], zq_cells::kTabPositionLimit);
}

TEST_F(RTFLimits, ParagraphNumbersAreClamped) {
  struct Case {
    const char* words;
    int32_t code;
    int32_t value;
  };
  // 8388607 is 2^23 - 1, and the lower bound mirrors it. 99999999999 exceeds even 32 bits, so it
  // must not wrap while being parsed; -9000000 fits in 32 bits and is still clamped.
  const Case cases[] = {
      {"\\li99999999999", ZqAT_IndentLeft, 8388607},
      {"\\li-99999999999", ZqAT_IndentLeft, -8388607},
      {"\\fi-9000000", ZqAT_IndentFirst, -8388607},
      {"\\sb2147483647", ZqAT_SpaceBefore, 8388607},
      {"\\zqparid2147483647", ZqAT_ParID, 8388607},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(LoadRTF(std::string("{\\rtf1 ") + c.words + " a}")) << c.words;
    EXPECT_EQ(ParValue(Par(0), c.code), c.value) << c.words;
  }
}

}  // namespace
