// A paragraph of many scripts in one Latin face (the scripts fixture of the
// peer comparison: Greek, Cyrillic, Japanese, Chinese, Hebrew and Arabic
// words in a Liberation Serif paragraph), laid out and painted: every word
// shows, the right-to-left words read right to left.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"
#include "tests/paint/page_painter_support.h"
#include "tests/platform/gdi/dc_test_support.h"

using page_painter_test::HandLaidDoc;
using page_painter_test::PpBitmap;
using page_painter_test::PpExpectGolden;
using page_painter_test::PpInk;
using page_painter_test::PpRecord;
using page_painter_test::PpRecordsOf;

namespace {

const std::u16string kHebrew = u"\u05e2\u05d1\u05e8\u05d9\u05ea";
const std::u16string kArabic = u"\u0627\u0644\u0639\u0631\u0628\u064a\u0629";
const std::u16string kJapanese = u"\u65e5\u672c\u8a9e";

void ScriptsParagraph(HandLaidDoc& doc) {
  const int32_t serif = doc.Font(u"Liberation Serif");
  const uint32_t plain = doc.Attr({{ZqAT_CharFont, serif}, {ZqAT_CharFontSize, 1200}});
  const std::u16string text =
      u"Latin Serif: Greek \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac, Cyrillic "
      u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439, Japanese " +
      kJapanese + u", Chinese \u4e2d\u6587, Hebrew " + kHebrew + u", Arabic " + kArabic + u".";
  doc.Add(text, {{0, static_cast<int32_t>(text.size()), plain}});
}

std::unique_ptr<TBitmap> PaintDesk(HandLaidDoc& doc) {
  auto bmp = PpBitmap(288, 192, clWhite);
  doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &bmp->Canvas(), {zqpInPaintDesktop}, 96, 96, -1, -1, {},
                          nullptr);
  return bmp;
}

// The records played into a white canvas of the page's size; the text
// record of `word`, when given, marked to be drawn in logical order.
std::unique_ptr<TTestCanvas> Played(std::vector<PpRecord> records, const std::u16string& word,
                                    bool* found) {
  std::vector<uint8_t> bytes;
  for (PpRecord& r : records) {
    if (r.type == EMR_EXTTEXTOUTW && !word.empty() && r.Text() == word) {
      const uint32_t options = r.Options() | ETO_IGNORELANGUAGE;
      std::memcpy(r.bytes.data() + 52, &options, 4);
      *found = true;
    }
    bytes.insert(bytes.end(), r.bytes.begin(), r.bytes.end());
  }
  auto canvas = std::make_unique<TTestCanvas>(288, 192);
  HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  ENHMETAHEADER header{};
  GetEnhMetaFileHeader(metafile, sizeof header, &header);
  const RECT bounds{header.rclBounds.left, header.rclBounds.top, header.rclBounds.right + 1,
                    header.rclBounds.bottom + 1};
  PlayEnhMetaFile(canvas->dc(), metafile, &bounds);
  DeleteEnhMetaFile(metafile);
  return canvas;
}

int Differing(const TTestCanvas& a, const TTestCanvas& b) {
  int n = 0;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 288; ++x) n += a.Pixel(x, y) != b.Pixel(x, y) ? 1 : 0;
  return n;
}

}  // namespace

TEST(PagePainterScripts, EveryScriptShowsInTheGoldenPicture) {
  HandLaidDoc doc;
  ScriptsParagraph(doc);
  doc.LayOut();
  auto bmp = PaintDesk(doc);
  EXPECT_GT(PpInk(*bmp), 1500);
  PpExpectGolden(*bmp, "scripts_96.png");
}

// The painter leaves ordering to the text output: the recorded pieces are
// in logical order with the right-to-left ones marked, and they are drawn
// for display: drawn in logical order instead, the Hebrew and Arabic words
// change many pixels, the Japanese one none.
TEST(PagePainterScripts, RightToLeftWordsAreRecordedForDisplay) {
  HandLaidDoc doc;
  ScriptsParagraph(doc);
  doc.LayOut();
  const auto records = PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {zqpInPaintDesktop}, 96, 96, -1, -1, {}, nullptr);
  });
  bool unused = false;
  const auto asRecorded = Played(records, u"", &unused);
  EXPECT_GT(asRecorded->InkCount(), 1000);
  for (const std::u16string& word : {kHebrew, kArabic, kJapanese}) {
    SCOPED_TRACE(static_cast<int>(word[0]));
    bool found = false;
    for (const PpRecord& r : records) {
      if (r.type == EMR_EXTTEXTOUTW && r.Text() == word) {
        EXPECT_EQ((r.Options() & ETO_RTLREADING) != 0, word != kJapanese);
      }
    }
    const auto logical = Played(records, word, &found);
    ASSERT_TRUE(found);
    const int changed = Differing(*asRecorded, *logical);
    if (word == kJapanese) {
      EXPECT_EQ(changed, 0);
    } else {
      EXPECT_GT(changed, 40);
    }
  }
}

// In a right-to-left paragraph the painter places the runs itself and
// draws glyph indexes; those of the Arabic letters, which the Latin face
// lacks, are drawn and recorded with the fallback face.
TEST(PagePainterScripts, RightToLeftParagraphDrawsFallbackGlyphs) {
  HandLaidDoc doc;
  const uint32_t serif = doc.Attr({{ZqAT_CharFont, doc.Font(u"Liberation Serif")}});
  const std::u16string text = kArabic + u" " + kHebrew;
  TParagraph* par = doc.Add(text, {{0, static_cast<int32_t>(text.size()), serif}});
  doc.LayOut();
  par->prop.Include(paprRightToLeft);
  TParOneParStates states = par->State();
  states.Include(zqstHasArabicText);
  par->SetState(states);
  std::map<int32_t, std::u16string> faces;
  std::u16string selected;
  int32_t glyphsUnderFallback = 0;
  for (const PpRecord& r : PpRecordsOf([&](TCanvas& c) {
         doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {zqpInPaintForVesk}, 96, 96, -1, -1, {},
                                 nullptr);
       })) {
    if (r.type == EMR_EXTCREATEFONTINDIRECTW) {
      LOGFONTW lf{};
      std::memcpy(&lf, r.bytes.data() + 12, sizeof lf);
      faces[r.Int(8)] = lf.lfFaceName;
    } else if (r.type == EMR_SELECTOBJECT && faces.count(r.Int(8)) != 0) {
      selected = faces[r.Int(8)];
    } else if (r.type == EMR_EXTTEXTOUTW && (r.Options() & ETO_GLYPH_INDEX) != 0 &&
               selected != u"Liberation Serif") {
      glyphsUnderFallback += r.Int(44);
    }
  }
  EXPECT_GE(glyphsUnderFallback, 4);
}
