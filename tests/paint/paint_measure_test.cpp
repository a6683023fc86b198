/*
 * Checks how the paint engine turns character attributes into fonts, widths, heights and field
 * texts, with a fresh engine and document for each measured case. The usual path sets text or
 * objects on the one body paragraph, runs the measuring over it and reads the results from the
 * paragraph's CharPos entries; fields and objects are measured singly and also return their text.
 * Expected pixels follow from 600 pixels per inch: hundredths of a point times 600 / 7200, twips
 * times 600 / 1440. Font metrics are cached in the document's properties, so tests that change a
 * metric setting clear that cache before measuring again. Process-wide hooks and flags are put
 * back within the test that changes them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/sysmath.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqTextObjectClasses.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCacheList.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/platform/rtl/fixed_now.h"

namespace {

// An engine over its own document, measuring at 600 pixels per inch, with
// one paragraph in the body.
struct PaintMeasureDoc {
  // The pointers are borrowed from the engine's document, so nothing here deletes them and they
  // must not be used after the fixture is gone. The order matters: data comes from the engine,
  // props and body from data, par from body.
  PaintMeasureDoc() {
    data = engine.RTFData();
    data->UpdateReformatMode(true, true);
    props = data->RTFProps();
    body = data->Get(zqIsBody, zqraOnAllPages, u"");
    par = body->FirstPar();
  }

  // Builds an attribute set from code and value pairs and returns its index in the document's
  // attribute table. That number is what SetText and CharAttr take as a character's entry; it is
  // only meaningful within this document.
  uint32_t Attr(std::initializer_list<std::pair<int, int>> values) {
    TZqCharAttr ca;
    for (const auto& [code, value] : values) ca.Set(code, value);
    return static_cast<uint32_t>(props->Attributes()->GetIndex(ca));
  }
  int32_t Font(const UnicodeString& name) { return props->AddFontName(name); }
  // The upper limit lies far beyond the length of any paragraph used here, so the measuring runs
  // to the paragraph's end whatever the text.
  void Measure(int32_t from = 0) { engine.InitializePar(body, par, from, 1000000); }
  // Reads what the last measuring left in CharPos, so call Measure after changing text or
  // attributes; otherwise the numbers belong to an earlier state.
  std::vector<int32_t> Widths() const {
    std::vector<int32_t> w;
    for (int32_t i = 0; i < par->CharCount; ++i)
      w.push_back(par->CharPos[static_cast<size_t>(i)].Width);
    return w;
  }
  // Measures the single object at pos and returns its text, with the size in pixels in w and h.
  // Without a canvas the call stands for layout; with one, page fields give the number of the
  // actual page. The page argument counts from 0, so 3 shows as page 4.
  UnicodeString MeasureAt(int32_t pos, int32_t& w, int32_t& h, TCanvas* paintCanvas = nullptr,
                          int32_t page = 0) {
    TZqTextObj* paintObject = par->GetObjectRef(pos);
    // Passed by reference because the engine may change it; the tests have no use for the result.
    bool lockWidth = false;
    return engine.MeasureObject(TZqMeasureObjectMode{zqMeasureInReformat}, par, pos, page, 0, 0, 0,
                                0, nullptr, w, h, paintObject, paintCanvas, 0, lockWidth);
  }

  TZqRTFEnginePaint engine{nullptr};
  TZqRTFDataCollectionBase* data = nullptr;
  TZqRTFProps* props = nullptr;
  TZqRTFDataBlock* body = nullptr;
  TParagraph* par = nullptr;
};

// Sizes are in hundredths of a point. At 600 pixels per inch this one gives 1200 * 600 / 7200 =
// 100 pixels, which is why so many expectations below are 100 or a plain fraction of it.
constexpr int kPaintSize12 = 1200;

}  // namespace

// ------------------------------------------------------------------ fonts

TEST(PaintFontsTest, FontKeysAndHeights) {
  PaintMeasureDoc doc;
  const int32_t symbol = doc.Font(u"Symbol");
  doc.props->SetFontIsSymbol(symbol, true);
  const int32_t plain = doc.Font(u"Times New Roman");
  // One attribute set with the engine limits in force and the expected key and canvas values. A
  // maxFontHeight of 0 means no cap and an overrideCharset of -1 means no override.
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> attr;
    int32_t maxFontHeight;
    int32_t overrideCharset;
    int32_t size;
    int32_t height;
    int32_t charset;
  };
  // Heights are negative because GDI reads a negative height as the em height rather than the cell
  // height. 3600 capped to 2000 gives 2000 * 600 / 7200 = 166.7, rounded to 167; superscript keeps
  // Size at 1200 and only shrinks the height to two thirds, 67. Charset 1 is DEFAULT_CHARSET and 2
  // is SYMBOL_CHARSET, which wins over the override.
  const std::vector<Case> cases = {
      {"12 pt", {{ZqAT_CharFontSize, kPaintSize12}}, 0, -1, 1200, -100, 1},
      {"superscript",
       {{ZqAT_CharFontSize, kPaintSize12}, {ZqAT_CharStyleON, ZqStyleBit(afsSuper)}},
       0,
       -1,
       1200,
       -67,
       1},
      {"capped", {{ZqAT_CharFontSize, 3600}}, 2000, -1, 2000, -167, 1},
      {"symbol font keeps its charset",
       {{ZqAT_CharFontSize, kPaintSize12}, {ZqAT_CharFont, symbol}},
       0,
       0,
       1200,
       -100,
       2},
      {"override charset",
       {{ZqAT_CharFontSize, kPaintSize12}, {ZqAT_CharFont, plain}},
       0,
       0,
       1200,
       -100,
       0},
      {"no size is 11 pt", {}, 0, -1, 1100, -92, 1},
  };
  TCanvas* canvas = doc.engine.GetRefCanvas();
  for (const Case& c : cases) {
    TZqCharAttr ca;
    for (const auto& [code, value] : c.attr) ca.Set(code, value);
    // Both limits are engine state shared by all cases, so every round sets them, even to their
    // neutral values; otherwise the cap of one case would carry into the next.
    doc.engine._MaxFontHeight = c.maxFontHeight;
    doc.engine._OverrideCharset = c.overrideCharset;
    TZqFontCacheInput key;
    doc.engine.PropsToFontValues(ca, {}, key);
    EXPECT_EQ(key.Size, c.size) << c.name;
    doc.engine.SetFontFromValues(key, canvas);
    EXPECT_EQ(key.CurrFontHeight, c.height) << c.name;
    EXPECT_EQ(canvas->Font().Height(), c.height) << c.name;
    EXPECT_EQ(canvas->Font().Charset(), c.charset) << c.name;
  }
}

// Covers two ways a font name is replaced: a known name that the engine maps to another one, and
// an index with no entry in the font table.
TEST(PaintFontsTest, FontIndexOutsideTheTableTakesTheDefaultFont) {
  PaintMeasureDoc doc;
  const int32_t mapped = doc.Font(u"MS Sans Serif");
  TCanvas* canvas = doc.engine.GetRefCanvas();
  TZqFontCacheInput key;
  TZqCharAttr ca;
  ca.Set(ZqAT_CharFont, mapped);
  doc.engine.PropsToFontValues(ca, {}, key);
  doc.engine.SetFontFromValues(key, canvas);
  EXPECT_EQ(canvas->Font().Name(), u"Arial");

  UnicodeString defaultName;
  doc.data->ANSITextAttr()->GetFontName(defaultName);
  // Mirrors the fallback expected of the engine: when the document's default attributes name no
  // font, Arial is used.
  if (defaultName.empty()) defaultName = u"Arial";
  // The first index past the end, one well past it and a negative one, so both bounds of the table
  // lookup are covered.
  for (int32_t index : {doc.props->FontMaxAnz(), doc.props->FontMaxAnz() + 5, -1}) {
    // Puts a foreign name on the canvas first. If the call left the font alone for a bad index,
    // Courier New would remain and the check would fail.
    canvas->Font().SetName(u"Courier New");
    key.Font = index;
    doc.engine.SetFontFromValues(key, canvas);
    EXPECT_EQ(canvas->Font().Name(), doc.engine.MapFontName(defaultName)) << index;
  }
}

TEST(PaintFontsTest, SmallCapitalsShrinkOnlyChangedLetters) {
  PaintMeasureDoc doc;
  const uint32_t attr =
      doc.Attr({{ZqAT_CharFontSize, kPaintSize12}, {ZqAT_CharStyleON, ZqStyleBit(afsSmallCaps)}});
  doc.par->SetText(u"aA1\u00e9", attr);
  TCanvas* canvas = doc.engine.GetRefCanvas();
  const std::pair<int32_t, int32_t> expected[] = {{0, -85}, {1, -100}, {2, -100}, {3, -85}};
  for (const auto& [pos, height] : expected) {
    TZqPaintExtraParams params;
    doc.engine.SetCanvasAttr(doc.par, pos, canvas, false, false, params, nullptr, false, false,
                             doc.par->CharItem[static_cast<size_t>(pos)]);
    EXPECT_EQ(params.Capitalisation, 2);
    EXPECT_EQ(params.CurrFontHeight, height) << pos;
    // Neighbours with the same attribute can still need different fonts, so the caller is told to
    // ask again for the next character instead of reusing the canvas setup for the whole run.
    EXPECT_TRUE(params.NeedNextCharAttr);
  }
}

// Follows one attribute set into the paint parameters and the canvas font, including a flag that
// sits in the character's entry beside the attribute index.
TEST(PaintFontsTest, CanvasAttributesOfARun) {
  PaintMeasureDoc doc;
  const int32_t red = doc.props->AddColor(0x0000FF);
  const uint32_t attr =
      doc.Attr({{ZqAT_CharFontSize, kPaintSize12},
                {ZqAT_CharColor, red},
                {ZqAT_CharStyleON, ZqStyleBit(afsUnderline) | ZqStyleBit(afsDoubleStrikeOut)}});
  doc.par->SetText(u"ab", attr);
  // Adds a flag bit to the entry of position 1 alone. It must come out as SpellcheckMode 1 while
  // the index in the same number still finds the size, colour and styles.
  doc.par->CharAttr.Set(1, doc.par->CharAttr[1] | (0x04000000u));
  TCanvas* canvas = doc.engine.GetRefCanvas();
  TZqPaintExtraParams params;
  doc.engine.SetCanvasAttr(doc.par, 1, canvas, false, false, params, nullptr, false, false, u'b');
  EXPECT_EQ(params.UnderlineMode, 1);
  EXPECT_EQ(params.StrikeOut, 2);
  EXPECT_EQ(params.TextColor, 0x0000FF);
  // The attribute set names no underline colour, so the underline takes the colour of the text.
  EXPECT_EQ(params.UnderlineColor, 0x0000FF);
  EXPECT_EQ(params.SpellcheckMode, 1);
  EXPECT_FALSE(params.UseBackgroundColor);
  EXPECT_EQ(params.CurrFontSize, kPaintSize12);
  EXPECT_EQ(canvas->Font().Color(), 0x0000FF);
  EXPECT_EQ(params.CurrFontName, canvas->Font().Name());
}

// The font is replaced per character: a character the current font lacks gets the first listed
// font that has it, and one that no listed font has keeps its attribute.
TEST(PaintFontsTest, FixFontsOfTextReplacesFontsWithoutTheGlyph) {
  PaintMeasureDoc doc;
  const uint32_t attr = doc.Attr({{ZqAT_CharFont, doc.Font(u"Liberation Sans")}});
  doc.par->SetText(u"a\u0416b\u4E2D", attr);
  TStringList replacements;
  replacements.Add(u"DejaVu Sans");

  // The lookup is a process-wide function pointer. It is saved here and put back right after the
  // call under test, so later tests see the real one.
  const TZqGlyphIndicesProc saved = ZqGlyphIndicesProc;
  ZqGlyphIndicesProc = nullptr;
  // With no lookup available the call reports -1 and has to leave the text alone, which lets the
  // second call below start from the same attributes.
  EXPECT_EQ(doc.engine.FixFontsOfText(replacements, 0), -1);

  // A lookup where only the replacement has the two wide characters, and
  // which records what it was asked.
  static std::vector<char16_t> asked;
  // A static vector keeps its content between runs of the test in one process. It is static
  // because a lambda has to be free of captures to convert to a plain function pointer.
  asked.clear();
  ZqGlyphIndicesProc = [](HDC dc, const char16_t* text, int count, uint16_t* glyphs,
                          uint32_t flags) -> uint32_t {
    (void)flags;
    // The face is read back from the device context, so the answer depends on the font the engine
    // really selected, not on the one it meant to select.
    char16_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    asked.push_back(text[0]);
    const bool replacement = std::u16string_view(face).starts_with(u"DejaVu");
    // 0xFFFF is the GDI mark for a missing glyph. Only U+0416 in the replacement font gets a
    // glyph; U+4E2D is missing everywhere, so exactly one character can be fixed.
    for (int i = 0; i < count; ++i) glyphs[i] = replacement && text[i] == 0x0416 ? 7 : 0xFFFF;
    return static_cast<uint32_t>(count);
  };
  EXPECT_EQ(doc.engine.FixFontsOfText(replacements, 0), 1);
  ZqGlyphIndicesProc = saved;
  // Plain ASCII is expected to be skipped without a lookup, so no recorded character may be 127 or
  // below.
  for (char16_t ch : asked) EXPECT_GT(ch, 127);
  TZqCharAttr changed;
  doc.props->Attributes()->GetCharAttr(doc.par->CharAttr[1], changed);
  EXPECT_EQ(doc.props->GetFontName(changed.Value(ZqAT_CharFont)), u"DejaVu Sans");
  EXPECT_EQ(doc.par->CharAttr[0], attr);
  EXPECT_EQ(doc.par->CharAttr[3], attr);
}

// ------------------------------------------------------------- characters

TEST(PaintMeasureTest, LetterSpacingCarriesTheRemainder) {
  PaintMeasureDoc doc;
  doc.par->SetText(u"xxxxxx", doc.Attr({{ZqAT_CharFontSize, kPaintSize12}}));
  doc.Measure();
  const std::vector<int32_t> plain = doc.Widths();
  // The same text is set again with only the spacing added, so each difference between the two
  // measurements is the extra room for that character.
  doc.par->SetText(u"xxxxxx",
                   doc.Attr({{ZqAT_CharFontSize, kPaintSize12}, {ZqAT_CharSpacing, 20}}));
  doc.Measure();
  const std::vector<int32_t> spaced = doc.Widths();
  std::vector<int32_t> extra;
  for (size_t i = 0; i < plain.size(); ++i) extra.push_back(spaced[i] - plain[i]);
  EXPECT_EQ(extra, (std::vector<int32_t>{8, 9, 8, 8, 9, 8}));
  EXPECT_EQ(std::accumulate(extra.begin(), extra.end(), 0), 50);
  EXPECT_TRUE(doc.par->prop.Contains(paprHasCharSpacing));
}

// At this stage a tab only gets the width of a space. The test also ties the paragraph's totals to
// the character widths.
TEST(PaintMeasureTest, TabIsAsWideAsASpaceAndHeightsComeFromTheFont) {
  PaintMeasureDoc doc;
  doc.par->SetText(u"a\tb c", doc.Attr({{ZqAT_CharFontSize, kPaintSize12}}));
  doc.Measure();
  const TZqCharPos& tab = doc.par->CharPos[1];
  const TZqCharPos& space = doc.par->CharPos[3];
  EXPECT_GT(space.Width, 0);
  EXPECT_EQ(tab.Width, space.Width);
  EXPECT_GT(tab.Height, 100);
  EXPECT_GT(doc.par->_DefaultHeight, 0);
  EXPECT_GT(doc.par->_DefaultWidth, 0);
  const std::vector<int32_t> widths = doc.Widths();
  // The maximum is the whole text on one line. The minimum is the widest piece that cannot be
  // broken, and both the tab and the space separate pieces here, so single letters decide it.
  EXPECT_EQ(doc.par->MaxWidth(), std::accumulate(widths.begin(), widths.end(), 0));
  EXPECT_EQ(doc.par->MinWidth(), std::max(doc.par->CharPos[0].Width, doc.par->CharPos[4].Width));
  // The font's metrics are cached once for the key.
  const int32_t entries = doc.props->FontCache()->Count();
  doc.Measure();
  EXPECT_EQ(doc.props->FontCache()->Count(), entries);
}

// Three cases in which the height does not come from the font's own metrics. They share one
// document, so each step must undo or outrank the one before.
TEST(PaintMeasureTest, SpecialHeights) {
  PaintMeasureDoc doc;
  // A report data band: 300 twips for every character, whatever the font.
  doc.par->SetText(u"Ab", doc.Attr({{ZqAT_CharFontSize, 3600}}));
  doc.par->SetParagraphType(zqIsReportDataBand);
  doc.Measure();
  for (int i = 0; i < 2; ++i) {
    // 300 twips * 600 / 1440 = 125 pixels, although the characters are 36 points. The base equals
    // the height, so nothing is left below the base line.
    EXPECT_EQ(doc.par->CharPos[static_cast<size_t>(i)].Height, 125);
    EXPECT_EQ(doc.par->CharPos[static_cast<size_t>(i)].BASE, 125);
  }
  // "Cambria Math" lines are 120 % of the size, ascent four fifths.
  doc.par->SetParagraphType(zqIsSTDPar);
  doc.par->SetText(u"x", doc.Attr({{ZqAT_CharFontSize, kPaintSize12},
                                   {ZqAT_CharFont, doc.Font(u"Cambria Math")}}));
  doc.Measure();
  // The em height is 100 pixels, so the line is 120 and its ascent 120 * 4 / 5 = 96.
  EXPECT_EQ(doc.par->CharPos[0].Height, 120);
  EXPECT_EQ(doc.par->CharPos[0].BASE, 96);
  // Absolute heights: the same for any font.
  doc.data->SetFormatOptions(doc.data->FormatOptions() | zqUseAbsoluteFontHeight);
  doc.par->SetText(u"x", doc.Attr({{ZqAT_CharFontSize, kPaintSize12},
                                   {ZqAT_CharFont, doc.Font(u"Times New Roman")}}));
  // Drops metrics cached before the option was set, so the next measuring has to work out the
  // height under it.
  doc.props->FontCache()->Clear();
  doc.Measure();
  EXPECT_EQ(doc.par->CharPos[0].Height, 120);
}

// The hidden character is 48 points between 12 point neighbours. It must have no width and borrow
// its neighbour's height, or invisible text would make the line taller.
TEST(PaintMeasureTest, HiddenCharactersTakeNoRoom) {
  PaintMeasureDoc doc;
  // The flags are a bit set indexed by the kind of hidden text; without this bit the hidden style
  // alone is not what the test is about.
  doc.data->FHiddenAtttrFlags = 1u << zqHiddenText;
  const uint32_t small = doc.Attr({{ZqAT_CharFontSize, kPaintSize12}});
  const uint32_t hidden =
      doc.Attr({{ZqAT_CharFontSize, 4800}, {ZqAT_CharStyleON, ZqStyleBit(afsHidden)}});
  doc.par->SetText(u"aaa", small);
  doc.par->CharAttr.Set(1, hidden);
  doc.Measure();
  EXPECT_EQ(doc.par->CharPos[1].Width, 0);
  EXPECT_EQ(doc.par->CharPos[1].Height, doc.par->CharPos[0].Height);
  EXPECT_EQ(doc.par->CharPos[1].BASE, doc.par->CharPos[0].Height * 4 / 5);
}

// Link marks live as a flag bit in the character entries and are set during measuring. The address
// covers positions 4 to 18, so the checks at 3, 4, 18 and 19 pin both edges and keep the blanks
// out.
TEST(PaintMeasureTest, WebAddressesAreMarkedOnlyWhenTheViewAsksForIt) {
  constexpr uint32_t kWebLinkBit = 1u << 30;
  PaintMeasureDoc doc;
  doc.par->SetText(u"see www.example.com now", doc.Attr({{ZqAT_CharFontSize, kPaintSize12}}));
  doc.Measure();
  EXPECT_EQ(doc.par->CharAttr[6] & kWebLinkBit, 0u);
  doc.engine.FViewOptionsEx.Include(zqUnderlineWebLinks);
  doc.Measure();
  EXPECT_EQ(doc.par->CharAttr[3] & kWebLinkBit, 0u);
  EXPECT_NE(doc.par->CharAttr[4] & kWebLinkBit, 0u);
  EXPECT_NE(doc.par->CharAttr[18] & kWebLinkBit, 0u);
  EXPECT_EQ(doc.par->CharAttr[19] & kWebLinkBit, 0u);
}

// A paragraph without characters still needs a height for its line and caret. It comes from the
// attribute loaded for the paragraph, so 24 points must give more than entry 0.
TEST(PaintMeasureTest, EmptyParagraphsAndTables) {
  PaintMeasureDoc doc;
  doc.par->SetLoadedCharAttr(doc.Attr({{ZqAT_CharFontSize, 2400}}));
  doc.Measure();
  const uint16_t big = doc.par->_DefaultHeight;
  EXPECT_GT(big, 0);
  doc.par->SetLoadedCharAttr(0);
  doc.Measure();
  EXPECT_LT(doc.par->_DefaultHeight, big);
  EXPECT_GT(doc.par->_DefaultWidth, 0);
}

// Arabic letters change shape and width with their neighbours, so a width taken letter by letter
// is wrong once right-to-left support is on. The expected values come from a separate placement
// call for the same font and size.
TEST(PaintMeasureTest, ArabicTextIsMeasuredWholeByShaping) {
  PaintMeasureDoc doc;
  const int32_t dejavu = doc.Font(u"DejaVu Sans");
  doc.par->SetText(u"ab\u0628\u0628\u0628",
                   doc.Attr({{ZqAT_CharFontSize, kPaintSize12}, {ZqAT_CharFont, dejavu}}));
  // Without right-to-left writing the letters measure one by one, each in
  // the font's own glyph.
  doc.Measure(4);
  EXPECT_TRUE(doc.par->State().Contains(zqstHasArabicText));
  const std::vector<int32_t> single = doc.Widths();
  EXPECT_GT(single[0], 0);

  doc.engine.Set_RTLSupport(true);
  // Clears the earlier results. Position 0 lies before the requested start of 4, so a nonzero
  // width there afterwards proves that the measuring went back to the beginning.
  doc.par->CharPos.Fill(0, doc.par->CharPos.size(), TZqCharPos{});
  doc.Measure(4);
  EXPECT_TRUE(doc.par->prop.Contains(paprRightToLeft));
  const std::vector<int32_t> shaped = doc.Widths();

  LOGFONTW lf{};
  // The same 100 pixel em height that 12 points give in the document, so the advances can be
  // compared without scaling.
  lf.lfHeight = -100;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::u16string_view(u"DejaVu Sans").copy(lf.lfFaceName, LF_FACESIZE - 1);
  std::unique_ptr<TGdiFont> font(CreateFontIndirectW(&lf));
  ASSERT_NE(font, nullptr);
  const std::u16string arabic = u"\u0628\u0628\u0628";
  std::vector<uint32_t> order(3);
  std::vector<int32_t> dx(3);
  std::vector<char> classes = {static_cast<char>(GCPCLASS_PREBOUNDRTL), 0, 0};
  GCP_RESULTSW results;
  results.lpOrder = order.data();
  results.lpDx = dx.data();
  results.lpClass = classes.data();
  results.nGlyphs = 3;
  ASSERT_NE(GetCharacterPlacement(*font, arabic.data(), 3, 0, &results, GCP_REORDER | GCP_CLASSIN),
            0u);
  // The whole paragraph was measured (from position 0), each letter in
  // its joined form.
  EXPECT_EQ(shaped[0], single[0]);
  // lpDx is in display order and lpOrder gives the display place of each character. With an order
  // of 2, 1, 0 the first letter's advance is therefore dx[2].
  for (int i = 0; i < 3; ++i) EXPECT_EQ(shaped[static_cast<size_t>(2 + i)], dx[order[i]]) << i;
  EXPECT_NE(std::vector<int32_t>(shaped.begin() + 2, shaped.end()),
            std::vector<int32_t>(single.begin() + 2, single.end()));
}

// AV, VA and To are typical kerning pairs, so any kerning applied by the run measuring would show
// as narrower widths.
TEST(PaintMeasureTest, KerningModeMeasuresRunsAsAWhole) {
  PaintMeasureDoc doc;
  doc.par->SetText(u"AVA To", doc.Attr({{ZqAT_CharFontSize, kPaintSize12}}));
  doc.Measure();
  const std::vector<int32_t> single = doc.Widths();
  doc.data->SetFormatOptionsEx2(doc.data->FormatOptionsEx2() | zqfUseKerning);
  doc.Measure();
  // Runs are measured by their extents, which do not kern: the widths
  // stay those of the characters.
  EXPECT_EQ(doc.Widths(), single);
}

// The measured widths of a paragraph against an independent shaper's
// advances at the same em size. Pair kerning and ligatures are off on the
// tool's side: the measuring gives every character its own advance.
TEST(PaintMeasureTest, WidthsAgreeWithTheShapingTool) {
  // A missing tool fails the test instead of skipping it, so the comparison cannot drop out
  // unnoticed.
  ASSERT_EQ(std::system("command -v hb-shape > /dev/null 2>&1"), 0)
      << "hb-shape is not installed (scripts/install-deps.sh installs it)";
  const std::u16string text = u"The quick brown fox jumps, AVATAR 0123 \u00e9\u00df \u0416\u20ac!";
  // The same characters as the UTF-16 text, spelled as bytes. Change both together, and keep
  // single quotes out because the text is quoted that way on the command line.
  const std::string utf8 =
      "The quick brown fox jumps, AVATAR 0123 \xc3\xa9\xc3\x9f \xd0\x96\xe2\x82\xac!";
  for (const int32_t size : {900, kPaintSize12, 2000}) {
    SCOPED_TRACE(size);
    PaintMeasureDoc doc;
    doc.par->SetText(
        text, doc.Attr({{ZqAT_CharFontSize, size}, {ZqAT_CharFont, doc.Font(u"Liberation Sans")}}));
    doc.Measure();
    const std::vector<int32_t> widths = doc.Widths();

    // The em height the measuring puts on its canvas.
    const int32_t em = static_cast<int32_t>(std::lround(size * 600.0 / 7200.0));
    LOGFONTW lf{};
    lf.lfHeight = -em;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::u16string_view(u"Liberation Sans").copy(lf.lfFaceName, LF_FACESIZE - 1);
    std::unique_ptr<TGdiFont> font(CreateFontIndirectW(&lf));
    ASSERT_NE(font, nullptr);
    // The font file is taken from the created font, so both sides measure the same outlines.
    // Numeric glyph ids keep a plus sign in a glyph name from being read as the start of an
    // advance.
    const std::string command =
        "hb-shape --no-glyph-names --features=-kern,-liga,-clig --font-size=" + std::to_string(em) +
        " '" + font->FileName() + "' '" + utf8 + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[1024];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
    // Entries look like "gid=cluster+advance", clusters in byte offsets of
    // the UTF-8 text; one glyph per character here.
    std::vector<double> advances;
    // Each plus sign starts one advance, and atof stops at the first character that is not part of
    // the number.
    for (size_t at = out.find('+'); at != std::string::npos; at = out.find('+', at + 1)) {
      advances.push_back(std::atof(out.c_str() + at + 1));
    }
    // Must hold before the loop below, which uses one index for both lists; a ligature or a split
    // character would shift every later pair.
    ASSERT_EQ(advances.size(), text.size()) << out;
    for (size_t i = 0; i < text.size(); ++i) {
      // One pixel of tolerance covers the different rounding of the two sides.
      EXPECT_NEAR(widths[i], advances[i], 1.0) << i << " " << static_cast<int>(text[i]);
    }
  }
}

// The width of 200000 twips is out of range and is replaced by one inch, 600 pixels. The height of
// 1440 twips is exactly an inch, so it gives 600 as well.
TEST(PaintMeasureTest, ObjectsOfImpossibleSizeAreOneInch) {
  PaintMeasureDoc doc;
  doc.par->SetText(u"a", doc.Attr({{ZqAT_CharFontSize, kPaintSize12}}));
  TZqTextObj* image = doc.par->AppendNewObject(zqobjImage, 0);
  image->SetWidth(200000);
  image->SetHeight(1440);
  doc.Measure();
  EXPECT_EQ(doc.par->CharPos[1].Width, 600);
  EXPECT_EQ(doc.par->CharPos[1].Height, 600);
}

// ----------------------------------------------------------------- fields

TEST(PaintObjectsTest, PageFields) {
  PaintMeasureDoc doc;
  const uint32_t attr = doc.Attr({{ZqAT_CharFontSize, kPaintSize12}});
  doc.par->AppendTextObject(u"NUMPAGES", attr, u"", {});
  doc.par->AppendTextObject(u"PAGE", attr, u"", {});
  doc.par->AppendTextObject(u"NEXTPAGE", attr, u"", {});
  int32_t w = 0;
  int32_t h = 0;
  // With no displayed text there is no page count to show, so a two-digit placeholder reserves the
  // room.
  doc.engine.SetDisplayedText(nullptr);
  EXPECT_EQ(doc.MeasureAt(0, w, h), u"99");
  EXPECT_GT(w, 0);

  doc.engine.SetDisplayedText(doc.body);
  doc.body->FLastPageCount = 12;
  // Measured for the layout, the widest number is taken.
  EXPECT_EQ(doc.MeasureAt(1, w, h, nullptr, 3), u"12");
  EXPECT_EQ(doc.MeasureAt(1, w, h, doc.engine.GetRefCanvas(), 3), u"4");
  // No page follows: blanks as wide as the number would be.
  EXPECT_EQ(doc.MeasureAt(2, w, h, doc.engine.GetRefCanvas(), 9), u"    ");
  doc.engine.FOverridePageOffset = 10;
  doc.engine.FOverridePageCount = 40;
  // The page counts from 0 and the offset is added: 3 + 1 + 10 = 14.
  EXPECT_EQ(doc.MeasureAt(1, w, h, doc.engine.GetRefCanvas(), 3), u"14");
}

// The displayed text is derived from the field's parameters. A check box maps the words it knows
// to one character each and shows an unknown word as it stands; an edit field drops everything
// from the hint marker on.
TEST(PaintObjectsTest, FieldTexts) {
  PaintMeasureDoc doc;
  const uint32_t attr = doc.Attr({{ZqAT_CharFontSize, kPaintSize12}});
  struct Case {
    const char16_t* name;
    const char16_t* params;
    const char16_t* text;
  };
  const Case cases[] = {
      {u"FORMCHECKBOX", u"YES", u"\u00FD"},
      {u"FORMCHECKBOX", u"On", u"\u00A4"},
      {u"FORMCHECKBOX", u"", u"p"},
      {u"FORMCHECKBOX", u"maybe", u"maybe"},
      {u"CALC", u"42", u"42"},
      {u"FORMEDITFIELD", u"abc@@HINT@@hint", u"abc"},
  };
  int32_t pos = 0;
  for (const Case& c : cases) {
    doc.par->AppendTextObject(c.name, attr, c.params, {});
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_EQ(doc.MeasureAt(pos, w, h), c.text) << static_cast<int>(pos);
    ++pos;
  }
}

// Only the first %d is replaced by the note's number and every other percent sign stays literal.
// Handing these parameters to a printf-style call would make %s or %n use arguments that do not
// exist. Parameters without %d give the bare number.
TEST(PaintObjectsTest, FootnoteNumbersAreNeverAFormat) {
  PaintMeasureDoc doc;
  TZqTextObj* note = doc.par->AppendNewObject(zqobjFootnote, 0);
  note->SetCParam(3);
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"(%d) %s %d%%", u"(3) %s %d%%"}, {u"%s%n%x", u"3"}, {u"", u"3"}, {u"[%d]", u"[3]"}};
  for (const auto& [params, text] : cases) {
    note->SetParams(params);
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_EQ(doc.MeasureAt(0, w, h, doc.engine.GetRefCanvas()), text);
  }
}

// The horizontal line reports a small fixed size, not its own width of 5000, and 36 twips of
// height become 15 pixels. The contents marker takes no room at all, and a code object shows a tag
// only once the option is on.
TEST(PaintObjectsTest, MarkersLinesAndTags) {
  PaintMeasureDoc doc;
  TZqTextObj* line = doc.par->AppendNewObject(zqobjHorizontalLine, 0);
  line->SetWidth(5000);
  TZqTextObj* toc = doc.par->AppendNewObject(zqobjMergeField, 0);
  toc->SetName(u"__TOC__");
  TZqTextObj* code = doc.par->AppendNewObject(zqobjCode, true, false, 0);
  code->SetName(u"item");
  int32_t w = 0;
  int32_t h = 0;
  doc.MeasureAt(0, w, h);
  EXPECT_EQ(w, 36);
  EXPECT_EQ(h, MulDiv(36, 600, 1440));
  EXPECT_EQ(doc.MeasureAt(1, w, h), u"");
  EXPECT_EQ(w, 0);
  EXPECT_EQ(toc->Width(), 0);
  doc.data->SetFormatOptionsEx2(doc.data->FormatOptionsEx2() | zqfCodeObjectAsXMLTags);
  EXPECT_EQ(doc.MeasureAt(2, w, h), u"  [item[");
}

// The handler's text and size must come back unchanged. Had the normal path still run after
// handled was set, the page number and its width would have replaced them.
TEST(PaintObjectsTest, AHandledMeasureEventEndsTheCall) {
  PaintMeasureDoc doc;
  doc.par->AppendTextObject(u"PAGE", 0, u"", {});
  doc.engine.FOnMeasureObjectEvent = [](TObject*, TParagraph*, int32_t, int32_t, int32_t, int32_t,
                                        int32_t, int32_t, TZqVirtPage*, int32_t& w, int32_t& h,
                                        TZqTextObj*&, TCanvas*, int32_t, bool&, TCanvas*,
                                        UnicodeString& text, bool& handled) {
    w = 77;
    h = 11;
    text = u"mine";
    handled = true;
  };
  int32_t w = 0;
  int32_t h = 0;
  EXPECT_EQ(doc.MeasureAt(0, w, h), u"mine");
  EXPECT_EQ(w, 77);
  EXPECT_EQ(h, 11);
}

// The closing mark of an edit field is widened so that the field ends at a given place. The event
// receives the text width in twips and answers with the end position in twips.
TEST(PaintObjectsTest, EditFieldsEndWhereTheSizeEventSays) {
  PaintMeasureDoc doc;
  const uint32_t attr = doc.Attr({{ZqAT_CharFontSize, kPaintSize12}});
  TZqTextObj* opening = doc.par->AppendNewObjectPair(zqobjMergeField, u"abc", attr);
  opening->SetName(u"name");
  TZqTextObjModes modes = opening->Mode();
  modes.Include(zqobjWithinEditable);
  opening->SetMode(modes);
  // The character widths have to exist before the closing mark is measured, since the text width
  // between the two marks is summed from them.
  doc.Measure();
  // The pair puts its opening mark at 0, the three letters at 1 to 3 and the closing mark last.
  const int32_t closingPos = doc.par->CharCount - 1;
  const int32_t textPixels =
      doc.par->CharPos[1].Width + doc.par->CharPos[2].Width + doc.par->CharPos[3].Width;
  UnicodeString askedName;
  int32_t askedWidth = -1;
  doc.engine.FOnEditFieldGetSize = [&](TObject*, const UnicodeString& name, int32_t& endMark,
                                       const TZqFieldOptions&, int32_t textWidth, int32_t,
                                       TParagraph*, int32_t, TObject*, bool& handled) {
    askedName = name;
    askedWidth = textWidth;
    endMark = 2880;
    handled = true;
  };
  int32_t w = 0;
  int32_t h = 0;
  doc.MeasureAt(closingPos, w, h);
  EXPECT_EQ(askedName, u"name");
  EXPECT_EQ(askedWidth, MulDiv(textPixels, 1440, 600));
  // 2880 twips are 1200 pixels, and the mark takes what the text leaves over. A text of 160 pixels
  // would give 1040.
  EXPECT_EQ(w, 1200 - textPixels);
  EXPECT_TRUE(doc.par->GetObjectRef(closingPos)->Mode().Contains(zqobjUseFixedWidthAndPaintObj));
}

namespace {
// Shows every character in one attribute entry of its own and counts the
// positions it was given.
class PaintMeasureHighlighter : public TZqAbstractCustomSyntax {
public:
  void PreProcess(TZqRTFDataBlock*) override {}
  void PostProcess(TZqRTFDataBlock*) override {}
  void ParPosition(TParagraph*, int32_t) override { ++positions; }
  bool ComputesAttributes() const override { return true; }
  uint32_t CharAttrOf(TParagraph*, uint32_t entry) override {
    // Swaps only the attribute index and keeps the flag bits above it, so marks stored in the same
    // entry survive the highlighter.
    return (entry & ~ZqCharAttrIndexMask) | shown;
  }
  uint32_t shown = 0;
  int32_t positions = 0;
};
}  // namespace

// The highlighter may only replace the attributes used for measuring, so the heights must follow
// its 48 points and not the stored 12. Four times the size leaves a clear margin over the factor
// of 3 checked below.
TEST(PaintMeasureTest, AHighlighterDecidesTheAttributes) {
  PaintMeasureDoc doc;
  doc.par->SetText(u"abcd", doc.Attr({{ZqAT_CharFontSize, kPaintSize12}}));
  doc.Measure();
  const uint16_t normal = doc.par->CharPos[0].Height;
  PaintMeasureHighlighter highlighter;
  highlighter.shown = doc.Attr({{ZqAT_CharFontSize, 4800}});
  doc.engine._AbstractCustomSyntax = &highlighter;
  // Asked for the last character only, the whole paragraph is measured.
  doc.par->CharPos.Fill(0, doc.par->CharPos.size(), TZqCharPos{});
  doc.engine.InitializePar(doc.body, doc.par, 3, 3);
  // The highlighter is a local declared after the document and is destroyed first, so the engine
  // must let go of it before the test ends.
  doc.engine._AbstractCustomSyntax = nullptr;
  EXPECT_EQ(highlighter.positions, 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_GT(doc.par->CharPos[static_cast<size_t>(i)].Height, 3 * normal);
}

// The expected heights come from a font created directly at the same em height. The leading can be
// dropped by a process-wide flag or by a document option, and both must leave exactly the cell
// height.
TEST(PaintMeasureTest, ExternalLeadingCanBeLeftOut) {
  LOGFONTW lf{};
  lf.lfHeight = -100;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::u16string_view(u"Arial").copy(lf.lfFaceName, LF_FACESIZE - 1);
  std::unique_ptr<TGdiFont> font(CreateFontIndirectW(&lf));
  ASSERT_NE(font, nullptr);
  const int32_t leading = font->TextMetrics().tmExternalLeading;
  const int32_t cell = font->TextMetrics().tmHeight;

  PaintMeasureDoc doc;
  doc.par->SetText(u"x", doc.Attr({{ZqAT_CharFontSize, kPaintSize12}}));
  doc.Measure();
  EXPECT_EQ(doc.par->CharPos[0].Height, cell + leading);
  EXPECT_EQ(doc.par->CharPos[0].BASE, font->TextMetrics().tmAscent);

  ZqNoExternalLeading = true;
  // The same font key was measured before, so without clearing the cache its height with the
  // leading would be returned again.
  doc.props->FontCache()->Clear();
  doc.Measure();
  // Reset before the check, so that the flag does not reach the document option step below or
  // other tests.
  ZqNoExternalLeading = false;
  EXPECT_EQ(doc.par->CharPos[0].Height, cell);

  doc.data->SetFormatOptionsEx(doc.data->FormatOptionsEx() | zqDontAddExternalFontLeading);
  doc.props->FontCache()->Clear();
  doc.Measure();
  EXPECT_EQ(doc.par->CharPos[0].Height, cell);
}

// The result comes from the field's source and the clock, not from the stored text "last", unless
// dates are locked. The clock is fixed so that the expected strings are constants.
TEST(PaintObjectsTest, DateFieldsUseTheirPicture) {
  PaintMeasureDoc doc;
  const rtl_test::TFixedNow clock(EncodeDate(2026, 3, 7) + EncodeTime(14, 5, 9, 0));
  // The field source as written in the document, with the text expected at 14:05:09 on 7 March
  // 2026.
  struct Case {
    const char16_t* source;
    const char16_t* text;
  };
  const Case cases[] = {
      {u"DATE \\@ \"dd.MM.yyyy\"", u"07.03.2026"},
      // Letters without meaning stay as they are; an open quote ends with
      // the picture.
      {u"DATE \\@ \"yyyy Q\"", u"2026 Q"},
      {u"DATE \\@ \"d 'of M", u"7 of M"},
      {u"TIME \\@ \"HH:mm\"", u"14:05"},
      // The picture is the "@" switch alone, also glued to the switch.
      {u"DATE \\@ \"dd.MM.yyyy\" \\* MERGEFORMAT", u"07.03.2026"},
      {u"DATE \\* MERGEFORMAT \\@ \"d MMM\"", u"7 Mar"},
      {u"DATE \\@\"dd.MM.yy\" \\* MERGEFORMAT", u"07.03.26"},
      {u"DATE \\@\"dd.MM.yy\"", u"07.03.26"},
      {u"TIME \\@HH \\* MERGEFORMAT", u"14"},
  };
  int32_t pos = 0;
  for (const Case& c : cases) {
    TZqTextObj* field =
        doc.par->AppendTextObject(c.source[0] == u'D' ? u"DATE" : u"TIME", 0, u"last", {});
    field->SetSource(c.source);
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_EQ(doc.MeasureAt(pos, w, h, doc.engine.GetRefCanvas()), c.text) << pos;
    ++pos;
  }
  // Without a picture: the short date.
  TZqTextObj* plain = doc.par->AppendTextObject(u"DATE", 0, u"", {});
  plain->SetSource(u"DATE");
  int32_t w = 0;
  int32_t h = 0;
  // Now() reads the same fixed clock, so both sides format the same day.
  EXPECT_EQ(doc.MeasureAt(pos, w, h, doc.engine.GetRefCanvas()), DateToStr(Now()));
  // Locked: the text of the last evaluation.
  doc.data->FRTFViewOptions |= zqLockDATEandTIME;
  plain->SetParams(u"yesterday");
  EXPECT_EQ(doc.MeasureAt(pos, w, h, doc.engine.GetRefCanvas()), u"yesterday");
}

// An object class is matched by object type and name, then supplies text and size through its two
// events.
TEST(PaintObjectsTest, ObjectClassesGiveTextAndSize) {
  PaintMeasureDoc doc;
  TZqTextObjectClasses classes(nullptr);
  TZqTextObjectClass* cls = classes.Items()->Add();
  cls->FObjTypeRequired = TZqTextObjTypes{zqobjCustom};
  cls->FObjName = u"stamp";
  cls->FOnObjectClassGetText = [](TObject*, TZqRTFEngineBasis*, const TZqMeasureObjectMode&,
                                  TZqTextObjectClass*, TZqTextObj*, UnicodeString& text,
                                  TZqVirtPage*, bool& handled) {
    text = u"STAMP";
    handled = true;
  };
  cls->FOnObjectClassCalcSize = [](TObject*, TZqRTFEngineBasis*, TCanvas*,
                                   const TZqMeasureObjectMode&, TZqTextObjectClass*, TZqTextObj*,
                                   int32_t, int32_t, int32_t, int32_t& distance, int32_t& w,
                                   int32_t& extraWidth, int32_t& h, int32_t& extraHeight) {
    w = 100;
    h = 50;
    distance = 5;
    extraWidth = 7;
    extraHeight = 3;
  };
  doc.engine.SetZqTextObjectClasses(&classes);
  TZqTextObj* stamp = doc.par->AppendNewObject(zqobjCustom, 0);
  stamp->SetName(u"stamp");
  int32_t w = 0;
  int32_t h = 0;
  EXPECT_EQ(doc.MeasureAt(0, w, h), u"STAMP");
  // Distance and extra width are added to the width, 100 + 5 + 7, and the extra height to the
  // height, 50 + 3.
  EXPECT_EQ(w, 112);
  EXPECT_EQ(h, 53);
  // The class list was declared after the document and is destroyed before it, so the engine must
  // not keep the pointer.
  doc.engine.SetZqTextObjectClasses(nullptr);
}

// The font cache is deliberately left alone between the three measurements. Metrics stored at 100
// percent must not serve the doubled document, nor the doubled ones the return to 100.
TEST(PaintMeasureTest, ResizedDocumentsDoNotReadUnscaledMetrics) {
  PaintMeasureDoc doc;
  doc.par->SetText(u"xx", doc.Attr({{ZqAT_CharFontSize, kPaintSize12}}));
  doc.Measure();
  const TZqCharPos normal = doc.par->CharPos[0];
  doc.data->RTFEngineParams.Resizing = 200;
  doc.Measure();
  // Fonts are measured anew at the doubled size and rounded there, so the result can miss the
  // exact double by a pixel or two.
  EXPECT_NEAR(doc.par->CharPos[0].Width, 2 * normal.Width, 1);
  EXPECT_NEAR(doc.par->CharPos[0].Height, 2 * normal.Height, 2);
  doc.data->RTFEngineParams.Resizing = 100;
  doc.Measure();
  EXPECT_EQ(doc.par->CharPos[0].Width, normal.Width);
}
