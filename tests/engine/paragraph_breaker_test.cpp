#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "source/engine/ZqParagraphBreaker.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace {

// Sizes the tests measure with: letters 10 wide, blanks 6, all 12 tall on
// a base line 9 below the top; lines are 12 tall.
constexpr uint16_t kBreakerLetter = 10;
constexpr uint16_t kBreakerBlank = 6;
constexpr uint16_t kBreakerHeight = 12;
constexpr uint16_t kBreakerBase = 9;

struct TBreakerLine {
  int32_t start;
  int32_t length;
  bool operator==(const TBreakerLine&) const = default;
};

std::vector<TBreakerLine> BreakerLinesOf(const TParagraph* par) {
  std::vector<TBreakerLine> lines;
  for (const TLine& line : par->Lines) lines.push_back({line.CharStart, line.CharPLen});
  return lines;
}

void PrintTo(const TBreakerLine& line, std::ostream* os) {
  *os << "{" << line.start << ", " << line.length << "}";
}

class ParagraphBreaker : public ::testing::Test {
protected:
  // A paragraph appended to the block (the body by default) with the
  // text measured as above, and lines of the given widths whose breaks are
  // all stale.
  TParagraph* Lay(std::u16string_view text, const std::vector<int32_t>& widths,
                  TZqRTFDataBlock* block = nullptr) {
    if (block == nullptr) block = body;
    auto* par = new TParagraph(block);
    par->Insert(0, text, 0);
    if (block->_FFirstPar() == nullptr) {
      block->SetFirstPar(par);
    } else {
      block->LastPar()->SetNextPar(par);
    }
    par->NeedCharPos();
    for (int32_t i = 0; i < par->CharCount; ++i) {
      TZqCharPos cp;
      cp.Width = text[i] == u' ' ? kBreakerBlank : kBreakerLetter;
      cp.Height = kBreakerHeight;
      cp.BASE = kBreakerBase;
      cp.xoff = 99;
      par->CharPos.Set(i, cp);
    }
    par->Lines.clear();
    for (size_t i = 0; i < widths.size(); ++i) {
      TLine line;
      line.CharStart = 77;
      line.CharPLen = 77;
      line.RectWidth = widths[i];
      line.Height = kBreakerHeight;
      line.PageNum = 5;
      line.PartXoff = 3;
      par->MakeLine(static_cast<int32_t>(i), line);
    }
    par->prop.Include(paprMustReformat);
    return par;
  }

  // Breaks par and checks that the call left the capacity of both arrays
  // alone.
  int32_t Break(TParagraph* par, bool Always = false, int32_t maxw = 0, int32_t Options = 0) {
    const size_t lines = par->Lines.capacity();
    const size_t positions = par->CharPos.capacity();
    const size_t bits = par->CharPos.IndexBits();
    const int32_t result = par->Reformat(Always, maxw, Options);
    EXPECT_EQ(par->Lines.capacity(), lines);
    // The measure indexes are only ever copied when new records need
    // wider ones.
    if (par->CharPos.IndexBits() == bits) {
      EXPECT_EQ(par->CharPos.capacity(), positions);
    }
    return result;
  }

  static std::vector<int32_t> Xoffs(const TParagraph* par) {
    std::vector<int32_t> x;
    for (int32_t i = 0; i < par->CharCount; ++i) x.push_back(par->CharPos[i].xoff);
    return x;
  }
  static std::vector<int32_t> Widths(const TParagraph* par) {
    std::vector<int32_t> w;
    for (int32_t i = 0; i < par->CharCount; ++i) w.push_back(par->CharPos[i].Width);
    return w;
  }

  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
  TZqRTFDataBlock* body = doc.Append(zqIsBody, zqraOnAllPages, u"");
};

TEST_F(ParagraphBreaker, InstalledBehindReformat) {
  TParagraph* par = Lay(u"ab", {100});
  EXPECT_EQ(Break(par), 0);
  EXPECT_FALSE(par->prop.Contains(paprMustReformat));
  EXPECT_EQ(BreakerLinesOf(par), (std::vector<TBreakerLine>{{0, 2}}));
  EXPECT_EQ(par->Lines[0].PageNum, 5);
  EXPECT_EQ(par->Lines[0].PartXoff, 3);
  EXPECT_EQ(Xoffs(par), (std::vector<int32_t>{0, 10}));
}

TEST_F(ParagraphBreaker, Declines) {
  struct TCase {
    const char* name;
    std::u16string text;
    std::vector<int32_t> widths;
    std::function<void(TParagraph*, TZqRTFDataCollectionBase&)> prepare;
    int32_t options = 0;
    int32_t expected = 1;
    // Declines before the scan leave the paragraph as it was.
    bool untouched = true;
    bool linesEmptied = false;
  };
  auto none = [](TParagraph*, TZqRTFDataCollectionBase&) {};
  auto taller = [](TParagraph* par, TZqRTFDataCollectionBase&) {
    par->CharPos.SetMember(3, &TZqCharPos::Height, 13);
  };
  const std::vector<TCase> cases = {
      {"tab", u"ab\tcd", {200}, none},
      {"numbering",
       u"ab cd",
       {200},
       [](TParagraph* par, TZqRTFDataCollectionBase&) { par->ASet(ZqAT_NumberStyle, 1); }},
      {"right to left",
       u"ab cd",
       {200},
       [](TParagraph* par, TZqRTFDataCollectionBase&) { par->prop.Include(paprRightToLeft); }},
      {"locked document",
       u"ab cd",
       {200},
       [](TParagraph*, TZqRTFDataCollectionBase& d) { d.BeginUpdate(); }},
      {"web page",
       u"ab cd",
       {200},
       [](TParagraph*, TZqRTFDataCollectionBase& d) { d.FAsWebpage.Include(zqFormatAsWebpage); }},
      {"tab stop",
       u"ab cd",
       {200},
       [](TParagraph* par, TZqRTFDataCollectionBase&) { par->TabstopAdd(720, tkLeft, {}, 0); }},
      {"graphics",
       u"ab cd",
       {200},
       [](TParagraph* par, TZqRTFDataCollectionBase&) { par->prop.Include(paprHasGraphics); }},
      {"justified",
       u"ab cd",
       {200},
       [](TParagraph* par, TZqRTFDataCollectionBase&) { par->ASet(ZqAT_Alignment, paralBlock); }},
      {"right aligned over two lines",
       u"ab cd",
       {30, 30},
       [](TParagraph* par, TZqRTFDataCollectionBase&) { par->ASet(ZqAT_Alignment, paralRight); }},
      {"not measured",
       u"ab cd",
       {200},
       [](TParagraph* par, TZqRTFDataCollectionBase&) { par->CharPos.clear(); }},
      {"no lines", u"ab cd", {}, none},
      {"taller character", u"ab cd", {200}, taller, 0, 1, false},
      {"taller character, heights not tested",
       u"ab cd",
       {200},
       taller,
       ZqReformatNoJustify,
       0,
       false},
      {"one line more", u"ab cd ef", {30, 30}, none, 0, 1, false},
      {"one line fewer", u"ab cd", {200, 200}, none, 0, 1, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TZqRTFProps ownProps;
    TZqRTFDataCollectionBase ownDoc{&ownProps};
    TParagraph* par = Lay(c.text, c.widths, ownDoc.Append(zqIsBody, zqraOnAllPages, u""));
    c.prepare(par, ownDoc);
    const std::vector<TBreakerLine> lines = BreakerLinesOf(par);
    const std::vector<int32_t> xoffs = par->CharPos.empty() ? std::vector<int32_t>{} : Xoffs(par);
    EXPECT_EQ(Break(par, false, 0, c.options), c.expected);
    EXPECT_EQ(par->prop.Contains(paprMustReformat), c.expected != 0);
    if (c.untouched) {
      EXPECT_EQ(BreakerLinesOf(par), lines);
      if (!xoffs.empty()) {
        EXPECT_EQ(Xoffs(par), xoffs);
      }
    }
    EXPECT_EQ(par->Lines.empty(), c.linesEmptied || c.widths.empty());
    if (ownDoc.Locked() > 0) ownDoc.EndUpdate();
  }
}

TEST_F(ParagraphBreaker, AlwaysAndTheSwitchTrustMore) {
  for (const bool viaSwitch : {false, true}) {
    TParagraph* par = Lay(u"ab cd", {200});
    par->ASet(ZqAT_Alignment, paralBlock);
    par->TabstopAdd(720, tkLeft, {}, 0);
    par->prop.Include(paprHasHyphenation);
    ZqAlwaysQuickReformat = viaSwitch;
    EXPECT_EQ(Break(par, !viaSwitch), 0);
    ZqAlwaysQuickReformat = false;
    EXPECT_EQ(Break(par), 1);
  }
}

// Where the lines break, by text and line widths: letters are 10 wide,
// blanks 6.
TEST_F(ParagraphBreaker, BreakPositions) {
  struct TCase {
    const char* name;
    std::u16string text;
    std::vector<int32_t> widths;
    std::vector<TBreakerLine> lines;
    int32_t maxParLength = 0;
  };
  const std::vector<TCase> cases = {
      // The blank stays on the line it ends.
      {"at the last blank", u"ab cd ef", {50, 50}, {{0, 6}, {6, 2}}},
      {"exactly full", u"abc de", {30, 30}, {{0, 4}, {4, 2}}},
      // "d" overflows, so the line ends before "c", the character before.
      {"overlong word", u"abcdef", {35, 35, 35}, {{0, 2}, {2, 2}, {4, 2}}},
      {"character wider than the line", u"aWb", {5, 5, 5}, {{0, 1}, {1, 1}, {2, 1}}},
      {"line breaks", u"ab\ncd", {200, 200}, {{0, 3}, {3, 2}}},
      {"empty line between breaks", u"ab\n\ncd", {200, 200, 200}, {{0, 3}, {3, 1}, {4, 2}}},
      {"final break", u"ab\n", {200, 200}, {{0, 3}, {3, 0}}},
      {"wrapping after a break", u"ab\ncd ef", {200, 35, 35}, {{0, 3}, {3, 3}, {6, 2}}},
      // From the longest paragraph length on, every character (and the
      // one before it) starts a line.
      {"paragraph length", u"abcde", {200, 200, 200, 200}, {{0, 2}, {2, 1}, {3, 1}, {4, 1}}, 3},
      {"empty paragraph", u"", {200}, {{0, 0}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TParagraph* par = Lay(c.text, c.widths);
    if (c.maxParLength > 0) par->ASet(ZqAT_paresK, c.maxParLength);
    EXPECT_EQ(Break(par), 0);
    EXPECT_EQ(BreakerLinesOf(par), c.lines);
  }
}

TEST_F(ParagraphBreaker, OffsetsAndHeights) {
  // A break is 1 wide; the character after it starts its line.
  TParagraph* par = Lay(u"ab\nc", {200, 200});
  par->CharPos.SetMember(0, &TZqCharPos::Height, 11);
  par->CharPos.SetMember(1, &TZqCharPos::BASE, 8);
  EXPECT_EQ(Break(par), 0);
  EXPECT_EQ(Xoffs(par), (std::vector<int32_t>{0, 10, 10, 0}));
  EXPECT_EQ(par->CharPos[2].Width, 1);
  EXPECT_EQ(par->Lines[0].Height, 12);
  EXPECT_EQ(par->Lines[0].BASE, 9);

  // A line takes the base of its own characters, not of the line before.
  par = Lay(u"AB\nc", {200, 200});
  par->Lines[0].Height = 20;
  par->CharPos.SetMember(0, &TZqCharPos::Height, 20);
  par->CharPos.SetMember(0, &TZqCharPos::BASE, 16);
  par->CharPos.SetMember(3, &TZqCharPos::Height, 10);
  par->CharPos.SetMember(3, &TZqCharPos::BASE, 7);
  EXPECT_EQ(Break(par), 0);
  EXPECT_EQ(par->Lines[0].Height, 20);
  EXPECT_EQ(par->Lines[0].BASE, 16);
  EXPECT_EQ(par->Lines[1].Height, 10);
  EXPECT_EQ(par->Lines[1].BASE, 7);

  // The empty line behind a final break is as tall as the break.
  par = Lay(u"ab\n", {200, 200});
  par->CharPos.SetMember(2, &TZqCharPos::Height, 11);
  par->CharPos.SetMember(2, &TZqCharPos::BASE, 6);
  EXPECT_EQ(Break(par), 0);
  EXPECT_EQ(par->Lines[1].Height, 11);
  EXPECT_EQ(par->Lines[1].BASE, 6);

  // Heights count every character placed for a line, also those that
  // moved on to the next line.
  par = Lay(u"ab cde", {45, 45});
  par->Lines[0].Height = 20;
  par->Lines[1].Height = 20;
  par->CharPos.SetMember(3, &TZqCharPos::Height, 20);
  EXPECT_EQ(Break(par), 0);
  EXPECT_EQ(BreakerLinesOf(par), (std::vector<TBreakerLine>{{0, 3}, {3, 3}}));
  EXPECT_EQ(par->Lines[0].Height, 20);
  EXPECT_EQ(par->Lines[1].Height, 20);
}

TEST_F(ParagraphBreaker, EmptyParagraphs) {
  TParagraph* par = Lay(u"", {200});
  par->_DefaultHeight = 17;
  par->_DefaultBase = 13;
  EXPECT_EQ(Break(par), 0);
  EXPECT_EQ(par->Lines[0].Height, 17);
  EXPECT_EQ(par->Lines[0].BASE, 13);
  par->prop.Include(paprIsTable);
  EXPECT_EQ(Break(par), 0);
  EXPECT_EQ(par->Lines[0].Height, 0);
  EXPECT_EQ(par->Lines[0].BASE, 0);
}

TEST_F(ParagraphBreaker, Alignment) {
  struct TCase {
    const char* name;
    int32_t align;
    std::u16string text;
    std::vector<int32_t> widths;
    int32_t maxw;
    uint32_t formatOptions;
    std::vector<int32_t> firstXoffs;  // xoff of each line's first character
  };
  const std::vector<TCase> cases = {
      {"left", paralLeft, u"ab", {100}, 0, 0, {0}},
      {"centred", paralCenter, u"ab", {100}, 0, 0, {40}},
      {"centred in maxw", paralCenter, u"ab", {100}, 60, 0, {20}},
      {"right", paralRight, u"ab", {100}, 0, 0, {80}},
      {"wider than maxw", paralRight, u"ab", {100}, 15, 0, {0}},
      // The blank ending a wrapped line does not count in its width.
      {"centred wrap", paralCenter, u"ab cd", {35, 35}, 0, 0, {7, 7}},
      // The overlong word's line holds "ab" only, 20 wide.
      {"centred overlong word", paralCenter, u"abcd", {35, 35}, 0, 0, {7, 7}},
      // Blanks ending a line take no part in its width, however many.
      {"centred, blanks at the end", paralCenter, u"ab  ", {100}, 0, 0, {40}},
      {"right, blank at the end", paralRight, u"ab ", {100}, 0, 0, {80}},
      {"centred wrap after two blanks", paralCenter, u"ab  cd", {35, 35}, 0, 0, {7, 7}},
      {"centred break", paralCenter, u"ab\ncd", {100, 100}, 0, 0, {0, 40}},
      {"centred break after a blank, soft option",
       paralCenter,
       u"ab \ncd",
       {100, 100},
       0,
       zqJustifySoftLinebreaks,
       {40, 40}},
      {"centred break, soft option",
       paralCenter,
       u"ab\ncd",
       {100, 100},
       0,
       zqJustifySoftLinebreaks,
       {40, 40}},
      {"centred break, hard option",
       paralCenter,
       u"ab\ncd",
       {100, 100},
       0,
       zqJustifyHardLinebreaks,
       {40, 40}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc.SetFormatOptions(c.formatOptions);
    TParagraph* par = Lay(c.text, c.widths);
    par->ASet(ZqAT_Alignment, c.align);
    EXPECT_EQ(Break(par, true, c.maxw), 0);
    std::vector<int32_t> firsts;
    for (const TLine& line : par->Lines) firsts.push_back(par->CharPos[line.CharStart].xoff);
    EXPECT_EQ(firsts, c.firstXoffs);
  }
}

TEST_F(ParagraphBreaker, Justification) {
  // "ab cd ef gh" is 98 wide with blanks of half the height (6): 7 to
  // spare over 3 blanks. The blank that ends the line stays as it is.
  TParagraph* par = Lay(u"ab cd ef gh ij kl", {105, 105});
  par->ASet(ZqAT_Alignment, paralBlock);
  for (int32_t i = 0; i < par->CharCount; ++i)
    par->CharPos.SetMember(i, &TZqCharPos::Width, kBreakerLetter);
  EXPECT_EQ(Break(par, true), 0);
  EXPECT_EQ(BreakerLinesOf(par), (std::vector<TBreakerLine>{{0, 12}, {12, 5}}));
  EXPECT_EQ(Widths(par),
            (std::vector<int32_t>{10, 10, 9, 10, 10, 8, 10, 10, 8, 10, 10, 6, 10, 10, 6, 10, 10}));
  EXPECT_EQ(Xoffs(par),
            (std::vector<int32_t>{0, 10, 10, 9, 10, 10, 8, 10, 10, 8, 10, 10, 0, 10, 10, 6, 10}));

  // The last line is stretched only with the hard line break option.
  doc.SetFormatOptions(zqJustifyHardLinebreaks);
  EXPECT_EQ(Break(par, true), 0);
  EXPECT_EQ(par->CharPos[14].Width, 6 + 59);
  EXPECT_EQ(par->CharPos[15].xoff, 6 + 59);

  // Option value 2, or the document option, lays it out left-aligned:
  // blanks keep their measured width.
  doc.SetFormatOptions(0);
  TParagraph* plain = Lay(u"ab cd ef gh ij kl", {105, 105});
  plain->ASet(ZqAT_Alignment, paralBlock);
  for (const int32_t i : {2, 5, 8, 11, 14}) plain->CharPos.SetMember(i, &TZqCharPos::Width, 7);
  EXPECT_EQ(Break(plain, true, 0, ZqReformatNoJustify), 0);
  EXPECT_EQ(BreakerLinesOf(plain), (std::vector<TBreakerLine>{{0, 12}, {12, 5}}));
  EXPECT_EQ(plain->CharPos[2].Width, 7);
  EXPECT_EQ(plain->CharPos[3].xoff, 7);
  EXPECT_EQ(Break(plain), 1);
  doc.SetFormatOptionsEx(zqfDisableJustifiedText);
  EXPECT_EQ(Break(plain), 0);
  EXPECT_EQ(plain->CharPos[2].Width, 7);
}

TEST_F(ParagraphBreaker, ObjectsTakeTheirSize) {
  props.SetAlwaysFormatWithScreenRes(true);
  const int32_t R = props.XPixelsPerInch();
  ASSERT_GT(R, 0);
  TParagraph* par = Lay(u"\x01\x01\x01", {R, R});
  for (TLine& line : par->Lines) line.Height = 60000;
  auto object = [&](int32_t pos, TZqTextObjType type, int32_t w, int32_t h, bool positioned) {
    auto obj = std::make_unique<TZqTextObj>();
    obj->_SetObjType(type);
    obj->SetWidth(w);
    obj->SetHeight(h);
    if (positioned) {
      TZqTextObjModes mode = obj->Mode();
      mode.Include(zqobjRelativeToParagraph);
      obj->SetMode(mode);
    }
    par->SetObjectRef(pos, std::move(obj));
  };
  // An image two inches wide by one high shrinks to the line, one inch.
  object(0, zqobjImage, 2880, 1440, false);
  // Another object keeps its measured size unless wider than the line.
  object(1, zqobjHyperlink, 0, 0, false);
  par->CharPos.SetMember(1, &TZqCharPos::Width, static_cast<uint16_t>(2 * R));
  par->CharPos.SetMember(1, &TZqCharPos::Height, 40);
  // A positioned image takes no room in the line.
  object(2, zqobjImage, 2880, 1440, true);
  par->CharPos.SetMember(2, &TZqCharPos::Width, 0);
  EXPECT_EQ(Break(par), 0);
  EXPECT_EQ(par->CharPos[0].Width, R);
  EXPECT_EQ(par->CharPos[0].Height, R / 2);
  // It stands on the base line: all of it above.
  EXPECT_EQ(par->CharPos[0].BASE, R / 2);
  EXPECT_EQ(par->CharPos[1].Width, R);
  EXPECT_EQ(par->CharPos[1].Height, 20);
  EXPECT_EQ(par->CharPos[1].BASE, kBreakerBase);
  EXPECT_EQ(par->CharPos[2].Width, 0);
  EXPECT_EQ(par->CharPos[2].Height, kBreakerHeight);
  // Each shrunk object fills a line; the positioned image takes no room.
  EXPECT_EQ(BreakerLinesOf(par), (std::vector<TBreakerLine>{{0, 1}, {1, 2}}));
}

TEST_F(ParagraphBreaker, ShutDownLeavesAnotherBreaker) {
  TZqReformatParagraphProc other = [](TParagraph*, bool, int32_t, int32_t) { return 7; };
  ZqReformatParagraph = other;
  ZqParagraphBreakerShutdown();
  ASSERT_TRUE(static_cast<bool>(ZqReformatParagraph));
  EXPECT_EQ(ZqReformatParagraph(nullptr, false, 0, 0), 7);
  ZqParagraphBreakerStartup();
  ZqParagraphBreakerShutdown();
  EXPECT_FALSE(static_cast<bool>(ZqReformatParagraph));
  ZqParagraphBreakerStartup();
  TParagraph* par = Lay(u"ab", {100});
  EXPECT_EQ(Break(par), 0);
}

}  // namespace
