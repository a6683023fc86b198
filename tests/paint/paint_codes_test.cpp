// Show-code symbols, the section and column-break markers, XML labels,
// table captions, the end-of-document line and paragraph labels, painted
// into bitmaps and recorded metafiles. Goldens: see page_painter_test.cpp
// for how to renew them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/emf_format.h"
#include "platform/gdi/fonts.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextStyle.h"
#include "tests/paint/page_painter_support.h"

using page_painter_test::HandLaidDoc;
using page_painter_test::PpSplitLine;
using page_painter_test::kMargin;
using page_painter_test::kRes;
using page_painter_test::PpAt;
using page_painter_test::PpBitmap;
using page_painter_test::PpExpectGolden;
using page_painter_test::PpRecord;
using page_painter_test::PpRecordsOf;
using page_painter_test::PpTexts;

namespace {

// Paints page 0 into a recorded metafile. The resolution arguments are 0 here and the records then
// carry plain layout units, so a test can compare them with a line's x and Y without converting.
// With the default empty modes no show-codes or desk markers may appear.
std::vector<PpRecord> PcRecord(HandLaidDoc& doc, TZqPaintModes modes = {}) {
  return PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, modes, 0, 0, -1, -1, {}, nullptr);
  });
}

// Paints the same page at 96 dpi on 288 by 192 pixels, 3 by 2 inches. The two desk modes are set
// in every call and extra only adds to them. The silver ground keeps bare desk out of the counts
// of black and red.
std::unique_ptr<TBitmap> PcDesk(HandLaidDoc& doc, TZqPaintModes extra = {}) {
  auto bmp = PpBitmap(288, 192, clSilver);
  TZqPaintModes modes{zqpInPaintDesktop, zqpShowSelection};
  modes += extra;
  doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &bmp->Canvas(), modes, 96, 96, -1, -1, {}, nullptr);
  return bmp;
}

// The rectangle is half open, x1 and y1 excluded, and is cut to the bitmap, so a caller may pass a
// top of -1 for a line at the upper edge. A rectangle wholly outside counts 0.
int32_t PcCountIn(const TBitmap& b, TColor c, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int32_t n = 0;
  for (int32_t y = std::max(0, y0); y < std::min(b.Height(), y1); ++y) {
    for (int32_t x = std::max(0, x0); x < std::min(b.Width(), x1); ++x) {
      n += PpAt(b, x, y) == ColorToRGB(c) ? 1 : 0;
    }
  }
  return n;
}

// Compares whole text records, not parts of them. The page-break mark, which begins with the
// paragraph sign, therefore does not count as a paragraph mark, and a text painted in two pieces
// is not found.
bool PcHasText(const std::vector<PpRecord>& records, const std::u16string& text) {
  for (const std::u16string& t : PpTexts(records)) {
    if (t == text) return true;
  }
  return false;
}

// The font created last before the first text record with that text:
// height, charset and face name.
struct PcFontOf {
  int32_t height = 0;
  int32_t charset = -1;
  std::u16string face;
};
// Remembers the newest font created and does not follow which one is selected. The answer fits
// only where the text's own font was the last one made; an older font selected again would go
// unnoticed. If the text never turns up, the result has height 0 and charset -1.
PcFontOf PcFontBefore(const std::vector<PpRecord>& records, const std::u16string& text) {
  PcFontOf font;
  for (const PpRecord& r : records) {
    if (r.type == EMR_EXTTEXTOUTW && r.Text() == text) return font;
    if (r.type != EMR_EXTCREATEFONTINDIRECTW) continue;
    // Offsets count from the record's start. Type, size and handle take 12 bytes, then the
    // LOGFONTW begins with its height. The charset is its byte 23, so 12 + 23 = 35, and the face
    // name starts at its byte 28, so 12 + 28 = 40.
    font.height = r.Int(12);
    font.charset = r.bytes.size() > 35 ? r.bytes[35] : -1;
    font.face.clear();
    for (size_t at = 40; at + 1 < r.bytes.size() && at < 40 + 64; at += 2) {
      const char16_t c = static_cast<char16_t>(r.bytes[at] | (r.bytes[at + 1] << 8));
      if (c == 0) break;
      font.face.push_back(c);
    }
  }
  return PcFontOf{};
}

// The line-break mark and the face it is drawn in: the symbol face's own
// arrow where the installed face has it, else the arrow from a text face
// (the stand-ins of the symbol faces lack it).
struct PcLineBreakMark {
  std::u16string text;
  std::u16string face;
  int32_t charset = 0;
};
PcLineBreakMark PcInstalledLineBreakMark() {
  TBitmap bmp;
  bmp.SetSize(4, 4);
  TCanvas& canvas = bmp.Canvas();
  canvas.Font().SetName(u"Wingdings");
  canvas.Font().SetCharset(2);
  canvas.TextExtent(std::u16string_view{});
  // The start value equals what GGI_MARK_NONEXISTING_GLYPHS writes for a missing glyph. A failed
  // call that leaves the variable alone therefore ends in the same Arial fallback as a font
  // without the arrow.
  uint16_t glyph = 0xFFFF;
  GetGlyphIndicesW(canvas.Handle(), u"\u00C3", 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS);
  if (glyph != 0xFFFF) return {u"\u00C3", u"Wingdings", 2};
  return {u"\u21B5", u"Arial", 0};
}

// A table of one cell holding the text, appended to the hand-laid body.
TParagraph* PcAddCell(HandLaidDoc& doc, const std::u16string& text) {
  TParagraph* table = doc.body->CreateTable(doc.pars.empty() ? nullptr : doc.pars.back());
  TParagraph* row = table->AppendNewRow(true);
  TParagraph* cell = row->AppendNewCell(true);
  cell->Insert(0, text, TZqCharAttr{});
  // The cell did not come through Add, so the list and the started flag are kept up by hand. Only
  // the cell is listed; a test that needs the table goes up from it with ParentTable().
  doc.pars.push_back(cell);
  doc.started = true;
  return cell;
}

}  // namespace

// Each case paints one document twice with the same view options: with zqpShowSymbolsOptional
// exactly the marks of its row must appear, without it none may. The document offers a place for
// every mark: paragraph ends, a page break, a cell and a soft line break.
TEST(PaintShowCodes, SymbolByLineEnd) {
  struct Case {
    const char* what;
    TZqViewOptions options;
    std::vector<std::u16string> shown;
    std::vector<std::u16string> notShown;
  };
  const std::u16string nl = PcInstalledLineBreakMark().text, cr = u"\u00B6", cell = u"\u00A4",
                      ff = u"\u00B6\u00AC";
  // The rows pin how the options combine. zqShowCR also brings the cell mark,
  // zqShowCRButNotInCells leaves it out, and zqShowFF alone gives the page-break mark but no bare
  // paragraph mark.
  const Case cases[] = {
      {"CR, NL and FF", {zqShowCR, zqShowNL, zqShowFF}, {nl, cr, cell, ff}, {}},
      {"CR and NL", {zqShowCR, zqShowNL}, {nl, cr, cell}, {ff}},
      {"CR only", {zqShowCR}, {cr, cell}, {nl, ff}},
      {"FF only", {zqShowFF}, {ff}, {nl, cr, cell}},
      {"CR outside cells", {zqShowCRButNotInCells}, {cr}, {nl, cell, ff}},
      {"none", {}, {}, {nl, cr, cell, ff}},
  };
  for (const Case& c : cases) {
    HandLaidDoc doc;
    TParagraph* before = doc.Add(u"Before break");
    TParagraph* breaking = doc.Add(u"New page");
    breaking->prop.Include(paprNewPage);
    (void)before;
    PcAddCell(doc, u"Cell");
    TParagraph* soft = doc.Add(u"one\ntwo");
    doc.LayOut();
    // Splitting works on a line that LayOut has made, so it has to come after it. The line break
    // of the text is at index 3, and 4 is the index of the t that opens the second line.
    PpSplitLine(doc, soft, 4);
    doc.engine.FViewOptions = c.options;
    const auto records = PcRecord(doc, {zqpShowSymbolsOptional});
    for (const std::u16string& s : c.shown) EXPECT_TRUE(PcHasText(records, s)) << c.what;
    for (const std::u16string& s : c.notShown) EXPECT_FALSE(PcHasText(records, s)) << c.what;
    // Show-codes belong to the editor's painting only.
    const auto plain = PcRecord(doc);
    for (const std::u16string& s : {nl, cr, cell, ff}) EXPECT_FALSE(PcHasText(plain, s)) << c.what;
  }
}

TEST(PaintShowCodes, FontsAndHiddenParagraphs) {
  HandLaidDoc doc;
  TParagraph* soft = doc.Add(u"one\ntwo");
  doc.LayOut();
  PpSplitLine(doc, soft, 4);
  doc.engine.FViewOptions = {zqShowCR, zqShowNL};
  const auto records = PcRecord(doc, {zqpShowSymbolsOptional});
  const PcLineBreakMark mark = PcInstalledLineBreakMark();
  const PcFontOf nl = PcFontBefore(records, mark.text);
  // The paragraph mark's face, recorded without the line-break mark (whose
  // fallback face would be the last one made before it).
  doc.engine.FViewOptions = {zqShowCR};
  const PcFontOf cr = PcFontBefore(PcRecord(doc, {zqpShowSymbolsOptional}), u"\u00B6");
  doc.engine.FViewOptions = {zqShowCR, zqShowNL};
  if (mark.charset == 2) {
    EXPECT_EQ(nl.face, mark.face);
    EXPECT_EQ(nl.charset, 2);
  } else {
    // The text face, or the face the text output falls back to for the
    // arrow; never the symbol face.
    EXPECT_NE(nl.face, u"Wingdings");
    EXPECT_NE(nl.charset, 2);
  }
  EXPECT_EQ(cr.face, u"Arial");
  EXPECT_EQ(cr.charset, 0);
  // A font that was not found has height 0. Without this check two missing marks would compare as
  // equal heights and the test would pass.
  ASSERT_NE(nl.height, 0);
  // Both at two thirds of the text's height.
  EXPECT_EQ(nl.height, cr.height);
  soft->prop.Include(paprHidden);
  EXPECT_FALSE(PcHasText(PcRecord(doc, {zqpShowSymbolsOptional}), u"\u00B6"));
}

TEST(PaintShowCodesGolden, Symbols) {
  HandLaidDoc doc;
  doc.Add(u"Before break");
  doc.Add(u"New page")->prop.Include(paprNewPage);
  PcAddCell(doc, u"Cell");
  TParagraph* soft = doc.Add(u"one\ntwo");
  doc.LayOut(10);
  PpSplitLine(doc, soft, 4);
  doc.engine.FViewOptions = {zqShowCR, zqShowNL, zqShowFF};
  auto bmp = PcDesk(doc, {zqpShowSymbolsOptional});
  PpExpectGolden(*bmp, "show_codes_96.png");
}

// The section has id 1, so a highlighted marker of 1 matches it and turns the marker red, while 0
// leaves it black. Each round paints the desk, records the page without the desk mode, then paints
// the desk again with the marker switched off.
TEST(PaintMarkers, SectionMarkerColourAndLink) {
  for (bool highlighted : {false, true}) {
    HandLaidDoc doc;
    doc.Add(u"First");
    TParagraph* section = doc.Add(u"Second section");
    section->prop.Include(paprNewSection);
    section->SectionID = 1;
    doc.LayOut();
    doc.engine._HighlightedSectionMarker = highlighted ? 1 : 0;
    auto bmp = PcDesk(doc);
    int32_t y = 0;
    TZqVirtPage* page = doc.body->PageList().Get(0);
    for (int32_t i = 0; i < page->LineCount(); ++i) {
      if (page->fLineRes[static_cast<size_t>(i)].Par == section) {
        y = page->fLineRes[static_cast<size_t>(i)].Y;
      }
    }
    // The marker stands in the left margin, its stem 0.1 inch in.
    const int32_t top = y * 96 / kRes - 1, bottom = (y + 90) * 96 / kRes + 2;
    // The strip leaves room for rounding. The stem at 0.1 inch is 9.6 pixels in at 96 dpi, well
    // within the 18 columns counted, and the rows reach one pixel above the line and a little
    // below the point 90 layout units down.
    const int32_t red = PcCountIn(*bmp, clRed, 0, top, 18, bottom);
    const int32_t black = PcCountIn(*bmp, clBlack, 0, top, 18, bottom);
    if (highlighted) {
      EXPECT_GT(red, 5);
    } else {
      EXPECT_EQ(red, 0);
      EXPECT_GT(black, 5);
    }
    // The link rectangle of the section exists on the desk only.
    int32_t links = 0;
    for (const auto& link : page->FHoverRects) links += link->fdestmode == zqSectionLink ? 1 : 0;
    EXPECT_EQ(links, section->CurrentSection() != nullptr ? 1 : 0);
    // Links collect on the page. Those of the desk painting have to go first, or they would be
    // counted again and hide whether the recording added one.
    page->FreeLinks(&doc.engine, true);
    PcRecord(doc, {zqpShowSelection});
    links = 0;
    for (const auto& link : page->FHoverRects) links += link->fdestmode == zqSectionLink ? 1 : 0;
    EXPECT_EQ(links, 0);
    // No marker with the view option.
    doc.engine.FViewOptions.Include(zqDontDrawSectionMarker);
    auto none = PcDesk(doc);
    EXPECT_EQ(PcCountIn(*none, clRed, 0, top, 18, bottom), 0);
    EXPECT_EQ(PcCountIn(*none, clBlack, 0, top, 18, bottom), 0);
  }
}

TEST(PaintMarkers, XMLLabels) {
  HandLaidDoc doc;
  doc.data->SetFormatOptionsEx2(doc.data->FormatOptionsEx2() | zqfXMLOutlineMode);
  // The prefix needs a child: the collapsed paragraph with one gets a plus, the open one a minus,
  // and the leaf only its label. The numbers run 0, 1, 2 in the order the paragraphs were added.
  TParagraph* collapsed = doc.Add(u"");
  collapsed->SetAClass(u"table");
  collapsed->AppendChild(nullptr);
  collapsed->prop.Include(paprIsCollapsed);
  TParagraph* open = doc.Add(u"");
  open->SetAClass(u"row");
  open->AppendChild(nullptr);
  TParagraph* leaf = doc.Add(u"");
  leaf->SetAClass(u"cell");
  doc.LayOut();
  const auto texts = PpTexts(PcRecord(doc));
  auto has = [&](const std::u16string& s) {
    return std::find(texts.begin(), texts.end(), s) != texts.end();
  };
  EXPECT_TRUE(has(u"+ <table0>"));
  EXPECT_TRUE(has(u"- <row1>"));
  EXPECT_TRUE(has(u"<cell2>"));
  // Outside the outline mode no labels.
  doc.data->SetFormatOptionsEx2(doc.data->FormatOptionsEx2() &
                                ~static_cast<uint32_t>(zqfXMLOutlineMode));
  const auto none = PpTexts(PcRecord(doc));
  EXPECT_EQ(std::find(none.begin(), none.end(), std::u16string(u"<cell2>")), none.end());
}

TEST(PaintMarkers, TableCaptionWithName) {
  struct Case {
    const char16_t* caption;
    const char16_t* name;
    bool withId;
    const char16_t* expected;  // nullptr: no caption
  };
  const Case cases[] = {
      {u"", u"Prices", true, u"[Prices]"},
      {u"Totals", u"Prices", true, u"Totals  [Prices]"},
      {u"Totals", u"Prices", false, u"Totals"},
      {u"", u"", true, nullptr},
  };
  for (const Case& c : cases) {
    HandLaidDoc doc;
    doc.Add(u"Above");
    TParagraph* cell = PcAddCell(doc, u"Cell text");
    TParagraph* table = cell->ParentTable();
    ASSERT_NE(table, nullptr);
    // The first row sets an empty caption, which must give the name alone, without the two
    // separating spaces; the last check in the loop guards that. The row that expects nothing
    // leaves the property unset.
    if (c.expected != nullptr) table->ASetStringProp(ZqAT_PAR_COMMAND, c.caption);
    table->SetName(c.name);
    doc.LayOut(200);
    doc.engine._PrintTableCaptionID = c.withId;
    const auto records = PcRecord(doc);
    if (c.expected != nullptr) {
      EXPECT_TRUE(PcHasText(records, c.expected)) << static_cast<int>(c.withId);
    }
    EXPECT_FALSE(PcHasText(records, u"  [Prices]"));
  }
}

// The line is drawn when zqNoEndOfDocumentLine is among the view options and is missing without
// it. The strip searched is an inch wide, 96 columns, and five rows high, around a point 10 layout
// units below the text line.
TEST(PaintMarkers, EndOfDocumentLine) {
  for (bool option : {false, true}) {
    HandLaidDoc doc;
    doc.Add(u"Only paragraph");
    doc.LayOut();
    if (option) doc.engine.FViewOptions.Include(zqNoEndOfDocumentLine);
    doc.engine.FLayoutMode = zqlayNormal;  // the line belongs to the page-less views
    doc.data->Cursor()->SetRTFData(doc.body);
    auto bmp = PcDesk(doc, {zqpShowSymbolsOptional});
    TZqVirtPage* page = doc.body->PageList().Get(0);
    const TZqVirtPageImageLineRef& line = page->fLineRes[0];
    const int32_t y = (line.Y + line.h + 10) * 96 / kRes;
    const int32_t black =
        PcCountIn(*bmp, clBlack, kMargin * 96 / kRes, y - 2, (kMargin + kRes) * 96 / kRes, y + 3);
    if (option) {
      EXPECT_GT(black, 80);  // an inch of a thick line
    } else {
      EXPECT_EQ(black, 0);
    }
  }
}

// Both recordings use empty paint modes, so the labels hang on the three view options and not on
// zqpShowSymbolsOptional as the show-codes do.
TEST(PaintMarkers, ParagraphLabels) {
  HandLaidDoc doc;
  TParagraph* par = doc.Add(u"Labelled");
  par->SetName(u"Intro");
  par->ASetStringProp(ZqAT_PAR_NAME, u"calcname");
  par->ASetStringProp(ZqAT_PAR_COMMAND, u"sum()");
  doc.LayOut();
  EXPECT_FALSE(PcHasText(PcRecord(doc), u"Intro"));
  doc.engine.FViewOptions = {zqShowParNames, zqShowParCalcNames, zqShowParCalcCommands};
  const auto records = PcRecord(doc);
  EXPECT_TRUE(PcHasText(records, u"Intro"));
  EXPECT_TRUE(PcHasText(records, u"calcname"));
  EXPECT_TRUE(PcHasText(records, u"sum()"));
  EXPECT_EQ(PcFontBefore(records, u"Intro").face, u"Tahoma");
}

TEST(PaintMarkersGolden, MarkersAndLabels) {
  HandLaidDoc doc;
  doc.Add(u"Intro text");
  TParagraph* section = doc.Add(u"New section");
  section->prop.Include(paprNewSection);
  section->SectionID = 2;
  TParagraph* cell = PcAddCell(doc, u"Cell text");
  cell->ParentTable()->ASetStringProp(ZqAT_PAR_COMMAND, u"Table caption");
  doc.LayOut(120);
  doc.engine._HighlightedSectionMarker = 2;
  doc.engine.FViewOptions.Include(zqNoEndOfDocumentLine);
  auto bmp = PcDesk(doc, {zqpShowSymbolsOptional});
  PpExpectGolden(*bmp, "markers_96.png");
}

TEST(PaintMarkers, ColumnBreakMarkerOnTheDeskOnly) {
  HandLaidDoc doc;
  TParagraph* before = doc.Add(u"Before");
  doc.Add(u"Next column")->prop.Include(paprNewColumn);
  doc.LayOut();
  const TZqVirtPageImageLineRef line = doc.body->PageList().Get(0)->fLineRes[0];
  ASSERT_EQ(line.Par, before);
  auto dotted = [&](TZqPaintModes modes) {
    for (const PpRecord& r : PcRecord(doc, modes)) {
      // The record holds its end point behind an 8-byte header, x at 8 and y at 12. The marker
      // must end at the middle of the line's width and at its bottom: x 100, Y 50, width 200 and
      // height 20 give the point 200, 70. The dash pattern itself is not looked at.
      if (r.type == EMR_LINETO && r.Int(8) == line.x + line.w / 2 && r.Int(12) == line.Y + line.h) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(dotted({zqpShowSelection}));
  EXPECT_FALSE(dotted({}));
}
