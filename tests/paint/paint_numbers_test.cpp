// Numbers and bullets in front of numbered paragraphs, and tab fills
// (leaders, the arrow, the tab mark), painted into bitmaps and recorded
// metafiles. Goldens: see page_painter_test.cpp for how to renew them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/emf_format.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqTextStyle.h"
#include "tests/paint/page_painter_support.h"

using page_painter_test::HandLaidDoc;
using page_painter_test::kMargin;
using page_painter_test::PpAt;
using page_painter_test::PpBitmap;
using page_painter_test::PpExpectGolden;
using page_painter_test::PpRecord;
using page_painter_test::PpRecordsOf;

namespace {

// The new style is registered in the document's own collection, and paragraphs refer to it later
// by its ID. The two texts go around the number: with before empty and after ".", number 1 is
// painted as "1.". With zq_none there is no number, so a bullet passed as before stands alone.
TZqRTFNumberingStyle* PnNewNumbering(HandLaidDoc& doc, TZqNumberStyle style,
                                     const UnicodeString& before, const UnicodeString& after) {
  // The cast is unchecked, so it holds only as long as this collection creates
  // TZqRTFNumberingStyle objects.
  auto* n = static_cast<TZqRTFNumberingStyle*>(doc.props->NumberStyles()->Add(u"", ~0u));
  n->SetStyle(style);
  n->SetTextB(before);
  n->SetTextA(after);
  return n;
}

// Sets the link to the style and the number itself by hand. Nothing here counts paragraphs, so a
// test can ask for any number, such as 7 or 12, without the items before it.
void PnNumbered(TParagraph* par, TZqRTFNumberingStyle* n, int32_t nr) {
  par->ASet(ZqAT_NumberStyle, n->StyleID());
  par->Number = nr;
}

// Paints page 0 into a metafile and hands back its records. Positions in them are layout units at
// 600 an inch, so 360 twips become 360 * 600 / 1440 = 150 units, which lets the tests compare
// exact places instead of pixels.
std::vector<PpRecord> PnRecord(HandLaidDoc& doc, TZqPaintModes modes = {}) {
  return PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, modes, 0, 0, -1, -1, {}, nullptr);
  });
}

// Paints page 0 as the desk shows it, at 96 pixels an inch; the bitmap thus covers 3 by 2 inches.
// The modes in extra are added to the two desk modes and replace neither.
std::unique_ptr<TBitmap> PnDesk(HandLaidDoc& doc, TZqPaintModes extra = {}) {
  auto bmp = PpBitmap(288, 192, clSilver);
  TZqPaintModes modes{zqpInPaintDesktop, zqpShowSelection};
  modes += extra;
  doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &bmp->Canvas(), modes, 96, 96, -1, -1, {}, nullptr);
  return bmp;
}

// The text records with that text, in order.
std::vector<const PpRecord*> PnTextRecords(const std::vector<PpRecord>& records,
                                           const std::u16string& text) {
  // The result points into records, so the caller must keep that vector alive and unchanged while
  // using it; the tests therefore store each recording in a named variable first.
  std::vector<const PpRecord*> found;
  for (const PpRecord& r : records) {
    if (r.type == EMR_EXTTEXTOUTW && r.Text() == text) found.push_back(&r);
  }
  return found;
}

// The offsets count from the start of the text record: 8 bytes of type and size, 16 of bounds, 4
// of graphics mode and 8 of scales come before the reference point, so x is at 36 and y at 40.
int32_t PnRefX(const PpRecord& r) { return r.Int(36); }
int32_t PnRefY(const PpRecord& r) { return r.Int(40); }

// The weight of the font last created before the record.
int32_t PnWeightBefore(const std::vector<PpRecord>& records, const PpRecord* target) {
  // Stays -1 when no font was created before the target.
  int32_t weight = -1;
  for (const PpRecord& r : records) {
    // Compares addresses, so target must point into this same vector; a copy of the record would
    // never stop the loop.
    if (&r == target) break;
    // The font record has 12 bytes of header and handle, then the LOGFONT, whose weight follows
    // four 4-byte fields, hence 12 + 16.
    if (r.type == EMR_EXTCREATEFONTINDIRECTW) weight = r.Int(12 + 16);
  }
  return weight;
}

int32_t PnCountColor(const TBitmap& b, TColor c) {
  int32_t n = 0;
  for (int32_t y = 0; y < b.Height(); ++y) {
    // Only exact matches count, so pixels blended at the edge of a glyph are left out. ColorToRGB
    // first resolves system colours to the values a pixel can hold.
    for (int32_t x = 0; x < b.Width(); ++x) n += PpAt(b, x, y) == ColorToRGB(c) ? 1 : 0;
  }
  return n;
}

// A page of numbered paragraphs: left with a hanging indent, centred,
// right to left, a bullet in a bold paragraph, and a hidden one.
struct PnNumberPage {
  HandLaidDoc doc;
  TZqRTFNumberingStyle* decimal = nullptr;
  TZqRTFNumberingStyle* bullet = nullptr;
  TParagraph* left = nullptr;
  TParagraph* centred = nullptr;
  TParagraph* rtl = nullptr;
  TParagraph* bulleted = nullptr;
  TParagraph* hidden = nullptr;
  // The steps have a fixed order: styles and attributes first, then the paragraphs, then the
  // layout, and last the flags and text offsets that are set over the layout's results. An offset
  // set before LayOut would have no line to go to.
  PnNumberPage() {
    const int32_t arial = doc.Font(u"Arial");
    const uint32_t plain = doc.Attr({{ZqAT_CharFont, arial}, {ZqAT_CharFontSize, 1000}});
    const uint32_t bold = doc.Attr({{ZqAT_CharFont, arial},
                                    {ZqAT_CharFontSize, 1000},
                                    {ZqAT_CharStyleMask, doc.Style({afsBold})},
                                    {ZqAT_CharStyleON, doc.Style({afsBold})}});
    decimal = PnNewNumbering(doc, zq_1, u"", u".");
    // The bullet is the text before a number that is not there, so the painted record holds the
    // bullet character and nothing else.
    bullet = PnNewNumbering(doc, zq_none, u"\u2022", u"");
    bullet->TextStyleVisual()->ASet(ZqAT_CharFont, arial);
    left = doc.Add(u"Left item", {{0, 20, plain}});
    left->ASet(ZqAT_IndentLeft, 720);
    left->ASet(ZqAT_IndentFirst, -360);
    PnNumbered(left, decimal, 1);
    centred = doc.Add(u"Centred item", {{0, 20, plain}}, 1);
    centred->ASet(ZqAT_IndentFirst, -240);
    PnNumbered(centred, decimal, 2);
    rtl = doc.Add(u"Backward item", {{0, 20, plain}});
    rtl->ASet(ZqAT_IndentFirst, -360);
    PnNumbered(rtl, decimal, 3);
    bulleted = doc.Add(u"Bold bullet item", {{0, 20, bold}});
    // There is no first-line indent here, so the bullet sits at IndentLeft alone: 360 twips, or
    // 150 units from the margin.
    bulleted->ASet(ZqAT_IndentLeft, 360);
    PnNumbered(bulleted, bullet, 1);
    hidden = doc.Add(u"Hidden item", {{0, 20, plain}});
    hidden->ASet(ZqAT_IndentLeft, 720);
    hidden->ASet(ZqAT_IndentFirst, -360);
    PnNumbered(hidden, decimal, 4);
    doc.LayOut(30);
    // Set after the layout, so the paragraph is measured exactly like the visible ones and its
    // number can be expected at the same place as that of left.
    hidden->prop.Include(paprHidden);
    rtl->prop.Include(paprRightToLeft);  // measuring sets it from the document
    // The text starts behind the number as a formatter would place it;
    // the centred line 300 units in.
    TZqVirtPage* page = doc.body->PageList().Get(0);
    // Lines are matched by their paragraph, so each line of a paragraph gets the same offset. The
    // bulleted paragraph takes the last branch, 250, which leaves 100 units between the start of
    // its bullet at 150 and its text.
    for (int32_t i = 0; i < page->LineCount(); ++i) {
      TZqVirtPageImageLineRef& line = page->fLineRes[static_cast<size_t>(i)];
      line.txoff = line.Par == centred                      ? 300
                   : line.Par == rtl                        ? 150
                   : line.Par == left || line.Par == hidden ? 300
                                                            : 250;
    }
  }
};

}  // namespace

TEST(PaintNumbers, NumberPlacesByAlignment) {
  PnNumberPage page;
  const auto records = PnRecord(page.doc);
  const auto one = PnTextRecords(records, u"1.");
  const auto two = PnTextRecords(records, u"2.");
  const auto three = PnTextRecords(records, u"3.");
  const auto four = PnTextRecords(records, u"4.");
  // The sizes are asserted, not just expected, because the checks below read element 0. They also
  // show that each number is painted once.
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(two.size(), 1u);
  ASSERT_EQ(three.size(), 1u);
  ASSERT_EQ(four.size(), 1u);
  // Left: at x + IndentLeft + IndentFirst (360 twips = 150 units).
  EXPECT_EQ(PnRefX(*one[0]), kMargin + 150);
  // Centred: ends its indent (240 twips = 100 units) before the text.
  EXPECT_EQ(PnRefX(*two[0]), kMargin + 300 - 100);
  // Right to left: as centred, with the line's own indent of 0.
  EXPECT_EQ(PnRefX(*three[0]), kMargin);
  // Hidden: at the same place as a visible one.
  EXPECT_EQ(PnRefX(*four[0]), kMargin + 150);
  // On the base line of its line.
  EXPECT_GT(PnRefY(*one[0]), kMargin);
}

TEST(PaintNumbers, BulletLosesTheStyleOfItsParagraph) {
  PnNumberPage page;
  const auto records = PnRecord(page.doc);
  const auto bullets = PnTextRecords(records, u"\u2022");
  ASSERT_EQ(bullets.size(), 1u);
  EXPECT_LT(PnWeightBefore(records, bullets[0]), 700);
  EXPECT_EQ(PnRefX(*bullets[0]), kMargin + 150);
  // The paragraph's own text stays bold.
  const PpRecord* text = nullptr;
  for (const PpRecord& r : records) {
    // Searches for a part of the text, since the line need not be written as one record. If
    // several records match, the last one is kept.
    if (r.type == EMR_EXTTEXTOUTW && r.Text().find(u"Bold") != std::u16string::npos) text = &r;
  }
  ASSERT_NE(text, nullptr);
  EXPECT_GE(PnWeightBefore(records, text), 700);
}

TEST(PaintNumbers, NumberStyleFontColourAndSizeApply) {
  HandLaidDoc doc;
  TZqRTFNumberingStyle* n = PnNewNumbering(doc, zq_1, u"", u")");
  // Red is given to the number style only, so each pure red pixel counted below comes from the
  // number "7)" and none from the paragraph's text.
  n->TextStyleVisual()->ASet(ZqAT_CharColor, doc.Color(clRed));
  n->TextStyleVisual()->ASet(ZqAT_CharFontSize, 2400);
  TParagraph* par = doc.Add(u"Red big number");
  PnNumbered(par, n, 7);
  doc.LayOut();
  auto bmp = PnDesk(doc);
  EXPECT_GT(PnCountColor(*bmp, clRed), 20);
  // A hidden paragraph keeps the fonts of its text.
  par->prop.Include(paprHidden);
  // The page is not laid out again: the hidden flag is the only difference between the two
  // pictures.
  auto hidden = PnDesk(doc);
  EXPECT_EQ(PnCountColor(*hidden, clRed), 0);
}

TEST(PaintNumbers, HighlightOfGroupsAndIds) {
  struct Case {
    TZqPaintNumberModes mode;
    bool sameId;
    int32_t lighten;  // 0: no highlight expected
  };
  // The engine's group is taken from the style itself and matches in all five cases, so the modes
  // and the ID decide. The second row shows that a match without zqnumPaintBackground paints
  // nothing, and the last that a matching group does not help when only IDs are asked for. A group
  // match lightens by 40, an ID match by 80.
  const Case cases[] = {
      {{}, false, 0},
      {{zqnumHighlightNumGroup}, false, 0},  // not switched on
      {{zqnumPaintBackground, zqnumHighlightNumGroup}, false, 40},
      {{zqnumPaintBackground, zqnumHighlightNumId}, true, 80},
      {{zqnumPaintBackground, zqnumHighlightNumId}, false, 0},
  };
  for (const Case& c : cases) {
    HandLaidDoc doc;
    TZqNumberGroupItems items{};
    doc.props->NumberStyles()->NewOutlineGroup(TZqNewOutlineGroupModess{}, items, 0);
    TZqRTFNumberingStyle* n = items[0];
    // The test needs a real group number here, because 0 would not tell a grouped style from one
    // without a group.
    ASSERT_NE(n->Group(), 0);
    TParagraph* par = doc.Add(u"Grouped");
    par->ASet(ZqAT_NumberLevel, 1);
    par->ASet(ZqAT_IndentLeft, 720);
    par->ASet(ZqAT_IndentFirst, -360);
    PnNumbered(par, n, 12);
    doc.LayOut();
    doc.engine._PaintNumberMode = c.mode;
    doc.engine._PaintNumberGroup = n->Group();
    doc.engine._PaintNumberID = c.sameId ? n->StyleID() : n->StyleID() + 1000;
    auto bmp = PnDesk(doc);
    // Without an expected highlight the shade for 40 is computed anyway, so that both possible
    // shades can be checked to be absent.
    const TColor fill = LightenColor(doc.engine.FHighLightColor, c.lighten == 0 ? 40 : c.lighten);
    if (c.lighten == 0) {
      EXPECT_EQ(PnCountColor(*bmp, fill), 0);
      EXPECT_EQ(PnCountColor(*bmp, LightenColor(doc.engine.FHighLightColor, 80)), 0);
    } else {
      EXPECT_GT(PnCountColor(*bmp, fill), 10) << c.lighten;
    }
  }
}

TEST(PaintNumbersGolden, NumbersAndBullets) {
  PnNumberPage page;
  // Highlights by the ID of the decimal style, so the bullet, which has another style, serves as
  // the contrast in the same picture.
  page.doc.engine._PaintNumberMode = {zqnumPaintBackground, zqnumHighlightNumId};
  page.doc.engine._PaintNumberID = page.decimal->StyleID();
  auto bmp = PnDesk(page.doc);
  PpExpectGolden(*bmp, "numbers_96.png");
}

// ------------------------------------------------------------- tab fills

namespace {

// "a<tab>b" whose tab reaches an explicit stop of the fill; the tab's
// width is set by hand.
struct PnTabLine {
  HandLaidDoc doc;
  TParagraph* par = nullptr;
  // A fillColor of clNone passes 0 to the tab stop instead of a document colour. A tabWidth of 0
  // keeps the width that the layout gave the tab.
  explicit PnTabLine(TTabFill fill, TColor fillColor = clNone, int32_t tabWidth = 0) {
    par = doc.Add(u"a\tb");
    par->TabstopAdd(1440, tkLeft, fill, fillColor == clNone ? 0 : doc.Color(fillColor));
    doc.LayOut();
    if (tabWidth > 0) {
      // Character 1 is the tab and character 2 the "b" behind it, so both are changed together.
      // This has to follow LayOut, which computes these positions, and the width must fit into 16
      // bits.
      par->CharPos.SetMember(1, &TZqCharPos::Width, static_cast<uint16_t>(tabWidth));
      par->CharPos.SetMember(2, &TZqCharPos::xoff, static_cast<uint16_t>(tabWidth));
    }
  }
  // The tab's left edge.
  int32_t TabX() const { return kMargin + par->CharPos[1].xoff; }
};

}  // namespace

TEST(PaintTabFill, LeadersAreRightAlignedToTheStop) {
  // The width of one dot, from a long leader.
  int32_t w1 = 0;
  {
    PnTabLine probe(tkDots, clNone, 400);
    const auto records = PnRecord(probe.doc);
    const auto dots = PnTextRecords(records, u".");
    ASSERT_GE(dots.size(), 2u);
    // Neighbouring dots lie exactly one character width apart, so their distance gives w1 without
    // asking for font metrics.
    w1 = PnRefX(*dots[1]) - PnRefX(*dots[0]);
    ASSERT_GT(w1, 0);
  }
  struct Case {
    int32_t width;
    size_t dots;
  };
  // As many whole dots as fit are painted: width / w1 rounded down. If w1 were 14, a width of 43
  // would give 3 dots at 0, 14 and 28 units from the tab's edge, ending at 42. A width of 42 also
  // gives 3, but the first starts one unit left of the edge.
  const Case cases[] = {{3 * w1 + 1, 3}, {3 * w1, 3}, {w1, 1}, {w1 - 1, 0}, {10 * w1 + 5, 10}};
  for (const Case& c : cases) {
    PnTabLine line(tkDots, clNone, c.width);
    const auto records = PnRecord(line.doc);
    const auto dots = PnTextRecords(records, u".");
    // Must stop the test on a mismatch: in the loop c.dots - i is unsigned and would wrap if more
    // dots were painted than expected.
    ASSERT_EQ(dots.size(), c.dots) << c.width;
    for (size_t i = 0; i < dots.size(); ++i) {
      // The leader ends one unit before the stop.
      EXPECT_EQ(PnRefX(*dots[i]), line.TabX() + c.width - 1 - static_cast<int32_t>(c.dots - i) * w1)
          << c.width << " " << i;
    }
  }
}

TEST(PaintTabFill, FillCharactersByMode) {
  struct Case {
    TTabFill fill;
    const char16_t* ch;
  };
  const Case cases[] = {{tkHyphen, u"-"},
                        {tkUnderline, u"_"},
                        {tkEqualSig, u"="},
                        {tkTHyphen, u"-"},
                        {tkMDots, u"."}};
  for (const Case& c : cases) {
    PnTabLine line(c.fill, clNone, 400);
    const auto records = PnRecord(line.doc);
    // The text is only "a" and "b", so each match belongs to the fill.
    const auto fills = PnTextRecords(records, c.ch);
    EXPECT_GT(fills.size(), 2u) << static_cast<int>(c.fill);
    // EXPECT_GT above lets the test go on after a failure, so the empty case is excluded before
    // fills[0] is read. Both kinds of dots use the same character and differ only in height; y
    // grows downwards, so the raised ones have the smaller value.
    if (c.fill == tkMDots && !fills.empty()) {
      PnTabLine dots(tkDots, clNone, 400);
      const auto lowRecords = PnRecord(dots.doc);
      const auto low = PnTextRecords(lowRecords, u".");
      ASSERT_FALSE(low.empty());
      EXPECT_LT(PnRefY(*fills[0]), PnRefY(*low[0]));  // raised
    }
  }
  // Without a stop there is no fill.
  HandLaidDoc doc;
  doc.Add(u"a\tb");
  doc.LayOut();
  const auto none = PnRecord(doc);
  EXPECT_TRUE(PnTextRecords(none, u".").empty());
}

TEST(PaintTabFill, FillColourAndFontColour) {
  for (TColor color : {clNone, clRed}) {
    PnTabLine line(tkUnderline, color, 600);
    auto bmp = PnDesk(line.doc);
    int32_t reds = 0;
    for (int32_t y = 0; y < bmp->Height(); ++y) {
      for (int32_t x = 0; x < bmp->Width(); ++x) {
        const TColor c = PpAt(*bmp, x, y);
        // A TColor holds red in its lowest byte, then green, then blue. The wide limits also
        // accept a thin line whose red is blended with the page.
        reds += (c & 0xFF) > 160 && ((c >> 8) & 0xFF) < 100 && ((c >> 16) & 0xFF) < 100 ? 1 : 0;
      }
    }
    if (color == clNone) {
      EXPECT_EQ(reds, 0);
    } else {
      EXPECT_GT(reds, 5);
    }
  }
}

TEST(PaintTabFill, ArrowAndTabMark) {
  // The arrow fill draws lines, no text.
  PnTabLine arrow(tkArrow, clNone, 600);
  const auto records = PnRecord(arrow.doc);
  int32_t lines = 0;
  for (const PpRecord& r : records) lines += r.type == EMR_LINETO ? 1 : 0;
  EXPECT_GE(lines, 3);
  EXPECT_TRUE(PnTextRecords(records, u".").empty());
  // The tab mark only with show-codes and the view option.
  HandLaidDoc plain;
  plain.Add(u"a\tb");
  plain.LayOut();
  // Paints the same document again at each call, so a view option switched on between two calls
  // affects the later ones. This way the mode alone and the option alone are each shown to draw
  // nothing, and both together three lines.
  auto count = [&](TZqPaintModes modes) {
    int32_t n = 0;
    for (const PpRecord& r : PnRecord(plain, modes)) n += r.type == EMR_LINETO ? 1 : 0;
    return n;
  };
  EXPECT_EQ(count({zqpShowSymbolsOptional}), 0);
  plain.engine.FViewOptions.Include(zqShowTAB);
  EXPECT_EQ(count({}), 0);
  EXPECT_EQ(count({zqpShowSymbolsOptional}), 3);
}

TEST(PaintTabFillGolden, LeadersArrowAndMark) {
  HandLaidDoc doc;
  TParagraph* dots = doc.Add(u"Dots\tend");
  dots->TabstopAdd(2160, tkRight, tkDots, 0);
  TParagraph* arrow = doc.Add(u"Arrow\tend");
  arrow->TabstopAdd(2160, tkLeft, tkArrow, doc.Color(clBlue));
  doc.Add(u"Mark\tend");
  doc.LayOut(20);
  for (TParagraph* par : doc.pars) {
    // Stops one short of the end because the character after the tab is moved as well. The 500
    // units come to 80 pixels at 96 an inch.
    for (int32_t i = 0; i + 1 < par->CharCount; ++i) {
      if (par->CharItem[static_cast<size_t>(i)] != u'\t') continue;
      par->CharPos.SetMember(static_cast<size_t>(i), &TZqCharPos::Width, 500);
      par->CharPos.SetMember(static_cast<size_t>(i + 1), &TZqCharPos::xoff, 500);
    }
  }
  // The option belongs to the engine and not to a paragraph, so it is on while the dotted and the
  // arrow line are painted too.
  doc.engine.FViewOptions.Include(zqShowTAB);
  auto bmp = PnDesk(doc, {zqpShowSymbolsOptional});
  PpExpectGolden(*bmp, "tab_fills_96.png");
}
