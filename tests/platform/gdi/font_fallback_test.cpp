// Characters the selected face lacks: measured, placed, drawn, outlined and
// recorded with the installed face that has them; right-to-left words
// ordered for display and shaped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_format.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/font_fallback.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/reference_dc.h"
#include "platform/gdi/text_layout.h"
#include "platform/rtl/utf.h"
#include "tests/platform/gdi/dc_test_support.h"
#include "tests/platform/gdi/font_test_util.h"

namespace {

constexpr int32_t kEm = 1000;

// The paragraph of the scripts fixture, one word of each script.
const std::u16string kGreek = u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac";
const std::u16string kCyrillic = u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439";
const std::u16string kJapanese = u"\u65e5\u672c\u8a9e";
const std::u16string kChinese = u"\u4e2d\u6587";
const std::u16string kHebrew = u"\u05e2\u05d1\u05e8\u05d9\u05ea";
const std::u16string kArabic = u"\u0627\u0644\u0639\u0631\u0628\u064a\u0629";

std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// Advances in font units that hb-shape gives each character of `text`
// alone (each on its own line of the input), in the face of that file.
std::vector<int64_t> ShapedAdvances(const TGdiFont& font, const std::u16string& text) {
  // Named per process: test runs of several trees may share the folder.
  const std::string input =
      testing::TempDir() + "font_fallback_chars_" + std::to_string(getpid()) + ".txt";
  {
    std::ofstream out(input, std::ios::binary);
    for (char16_t c : text) out << Utf8Encode(std::u16string(1, c)) << '\n';
  }
  const std::string command = "hb-shape --no-glyph-names --no-clusters --font-size=" +
                              std::to_string(font.FontFace().UnitsPerEm()) +
                              " --face-index=" + std::to_string(font.FaceIndex()) +
                              " --font-file='" + font.FileName() + "' --text-file='" + input + "'";
  const std::string output = RunCommand(command);
  std::vector<int64_t> advances;
  // One line per character: [glyph+advance] (more glyphs add up).
  size_t at = 0;
  while (at < output.size()) {
    const size_t end = output.find('\n', at);
    const std::string line =
        output.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? output.size() : end + 1;
    if (line.empty()) continue;
    int64_t sum = 0;
    for (size_t plus = line.find('+'); plus != std::string::npos; plus = line.find('+', plus + 1))
      sum += std::atoll(line.c_str() + plus + 1);
    advances.push_back(sum);
  }
  std::remove(input.c_str());
  return advances;
}

bool ToolInstalled(const char* tool) {
  return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// A Latin face with words of other scripts: the extents are the sums of the
// advances of the faces that draw each character (checked with hb-shape),
// the glyph indexes keep telling which characters the face lacks, and the
// fallback face is one that has them.
TEST(FontFallback, WidthsComeFromTheFaceThatHasTheCharacters) {
  ASSERT_TRUE(ToolInstalled("hb-shape")) << "hb-shape (libharfbuzz-bin) is needed";
  struct TCase {
    const char16_t* Face;
    std::u16string Text;
    bool Lacks;  // the selected face lacks the characters
  };
  const TCase cases[] = {
      {u"Liberation Serif", kGreek, false},
      {u"Liberation Serif", kCyrillic, false},
      {u"Liberation Serif", kJapanese, true},
      {u"Liberation Serif", kChinese, true},
      {u"Liberation Serif", kHebrew, false},
      {u"Liberation Serif", kArabic, true},
      {u"Cambria", kGreek, true},
      {u"Cambria", kCyrillic, true},
      {u"Liberation Sans", kArabic, true},
      {u"Liberation Mono", kJapanese, true},
  };
  TTestCanvas canvas(10, 10);
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.Face) + " " + Utf8Encode(c.Text));
    auto font = MakeFont(c.Face, -kEm);
    ASSERT_TRUE(font);
    SelectObject(canvas.dc(), font.get());
    const int count = static_cast<int>(c.Text.size());
    std::vector<int> extents(c.Text.size());
    SIZE size{};
    ASSERT_TRUE(GetTextExtentExPointW(canvas.dc(), c.Text.data(), count, 0, nullptr, extents.data(),
                                      &size));
    std::vector<uint16_t> glyphs(c.Text.size());
    GetGlyphIndicesW(canvas.dc(), c.Text.data(), count, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    int64_t expected = 0;
    for (int i = 0; i < count; ++i) {
      const TGdiFont& drawing = font->FontFor(c.Text[static_cast<size_t>(i)]);
      EXPECT_EQ(&drawing != font.get(), c.Lacks) << i;
      EXPECT_EQ(glyphs[static_cast<size_t>(i)] == 0xFFFF, c.Lacks) << i;
      EXPECT_NE(drawing.GlyphIndex(c.Text[static_cast<size_t>(i)]), 0u) << i;
      const std::vector<int64_t> advances =
          ShapedAdvances(drawing, c.Text.substr(static_cast<size_t>(i), 1));
      ASSERT_EQ(advances.size(), 1u);
      const double scale = static_cast<double>(kEm) / drawing.FontFace().UnitsPerEm();
      expected += static_cast<int64_t>(std::floor(advances[0] * scale + 0.5));
      EXPECT_EQ(extents[static_cast<size_t>(i)], expected) << i;
    }
    EXPECT_EQ(size.cx, expected);
    // The text metrics stay the selected face's.
    TEXTMETRICW tm{};
    GetTextMetricsW(canvas.dc(), &tm);
    EXPECT_EQ(tm.tmHeight, font->TextMetrics().tmHeight);
    // The other width calls agree.
    for (int i = 0; i < count; ++i) {
      const uint32_t ch = c.Text[static_cast<size_t>(i)];
      int32_t width = 0;
      ABC abc{};
      ASSERT_TRUE(GetCharWidth32W(canvas.dc(), ch, ch, &width));
      ASSERT_TRUE(GetCharABCWidthsW(canvas.dc(), ch, ch, &abc));
      const int32_t own =
          extents[static_cast<size_t>(i)] - (i > 0 ? extents[static_cast<size_t>(i - 1)] : 0);
      EXPECT_EQ(width, own);
      EXPECT_EQ(abc.abcA + static_cast<int32_t>(abc.abcB) + abc.abcC, own);
      // The outline is the one drawn: there is one, and its advance agrees.
      const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
      GLYPHMETRICS gm{};
      EXPECT_NE(GetGlyphOutlineW(canvas.dc(), ch, GGO_METRICS, &gm, 0, nullptr, &identity),
                GDI_ERROR);
      EXPECT_NEAR(gm.gmCellIncX, own, 1);
      EXPECT_GT(gm.gmBlackBoxX, 1u);
    }
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  }
}

// Characters nothing draws, and those no installed face has, stay with the
// selected face and its missing glyph: the text still measures and draws.
TEST(FontFallback, WithoutAFaceTheSelectedFontKeepsItsMissingGlyph) {
  auto font = MakeFont(u"Liberation Serif", -kEm);
  ASSERT_TRUE(font);
  for (const char32_t ch : {U'\u200D', U'\u0001', U'\uE000', U'\u0378'}) {
    EXPECT_TRUE(CharacterDrawsNothing(ch)) << static_cast<uint32_t>(ch);
    EXPECT_EQ(&font->FontFor(ch), font.get()) << static_cast<uint32_t>(ch);
  }
  EXPECT_EQ(font->CharWidth(U'\uE000'), font->GlyphWidth(0));
  TTestCanvas canvas(200, 60);
  SelectObject(canvas.dc(), font.get());
  EXPECT_TRUE(TextOutW(canvas.dc(), 0, 0, u"\uE000", 1));
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
}

// Placement takes fallback characters too: its advances are the extents'
// widths, and the caret positions grow in visual order.
TEST(FontFallback, PlacementCaretsGrowInVisualOrder) {
  auto font = MakeFont(u"Liberation Serif", -kEm);
  ASSERT_TRUE(font);
  const std::u16string cases[] = {
      u"Latin " + kJapanese + u" " + kChinese,
      u"Hebrew " + kHebrew + u", Arabic " + kArabic + u".",
      kArabic + u" " + kHebrew,
      kGreek + u" " + kCyrillic,
  };
  for (const std::u16string& text : cases) {
    SCOPED_TRACE(Utf8Encode(text));
    const int count = static_cast<int>(text.size());
    std::vector<uint32_t> order(text.size());
    std::vector<int32_t> caret(text.size());
    std::vector<int32_t> dx(text.size() * 2);
    std::vector<char16_t> glyphs(text.size() * 2);
    GCP_RESULTSW results;
    results.lpOrder = order.data();
    results.lpCaretPos = caret.data();
    results.lpDx = dx.data();
    results.lpGlyphs = glyphs.data();
    results.nGlyphs = static_cast<uint32_t>(glyphs.size());
    const uint32_t placed =
        GetCharacterPlacement(*font, text.data(), count, 0, &results, GCP_REORDER);
    ASSERT_NE(placed, 0u);
    // Characters sorted by their glyph slot have growing caret positions.
    std::vector<int> visual(text.size());
    for (int i = 0; i < count; ++i) visual[static_cast<size_t>(i)] = i;
    std::stable_sort(visual.begin(), visual.end(), [&](int a, int b) {
      return order[static_cast<size_t>(a)] < order[static_cast<size_t>(b)];
    });
    for (size_t k = 1; k < visual.size(); ++k)
      EXPECT_LE(caret[static_cast<size_t>(visual[k - 1])], caret[static_cast<size_t>(visual[k])])
          << k;
    // Text without joining letters measures as the extents do.
    if (text.find(kArabic) == std::u16string::npos) {
      SIZE size{};
      GetTextExtentPoint32(*font, text.data(), count, &size);
      EXPECT_EQ(static_cast<int32_t>(placed & 0xFFFF), std::min<int32_t>(size.cx, 0xFFFF));
    }
  }
}

// Text output orders right-to-left words for display and joins Arabic
// letters; glyph-index output is drawn as given, never reversed again.
TEST(FontFallback, RightToLeftWordsAreDrawnInDisplayOrder) {
  auto font = MakeFont(u"Liberation Serif", -40);
  ASSERT_TRUE(font);
  TTestCanvas canvas(600, 80);
  SelectObject(canvas.dc(), font.get());
  const std::u16string text = u"Hebrew " + kHebrew + u", Arabic " + kArabic + u".";
  const int count = static_cast<int>(text.size());
  std::vector<int> widths(text.size());
  for (size_t i = 0; i < text.size(); ++i) widths[i] = font->CharWidth(text[i]);
  for (const bool given : {false, true}) {
    SCOPED_TRACE(given);
    ASSERT_TRUE(ExtTextOutW(canvas.dc(), 10, 10, 0, nullptr, text.data(), static_cast<UINT>(count),
                            given ? widths.data() : nullptr));
    const TPlacedText& placed = canvas.dc()->LastPlacedText();
    // The Hebrew letters: each glyph left of the one before it.
    const size_t hebrew = text.find(kHebrew);
    std::vector<double> xs;
    for (size_t i = hebrew; i < hebrew + kHebrew.size(); ++i) {
      const uint32_t glyph = font->GlyphIndex(text[i]);
      for (size_t g = 0; g < placed.Glyphs.size(); ++g)
        if (placed.Glyphs[g] == glyph && placed.Fonts[g] == font.get()) xs.push_back(placed.X[g]);
    }
    ASSERT_EQ(xs.size(), kHebrew.size());
    for (size_t k = 1; k < xs.size(); ++k) EXPECT_LT(xs[k], xs[k - 1]) << k;
    // The Arabic word: one right-to-left piece of the fallback face, whose
    // joined forms are not the letters' own glyphs.
    const size_t arabic = text.find(kArabic);
    const TPlacedText::TPiece* piece = nullptr;
    for (const TPlacedText::TPiece& p : placed.Pieces)
      if (p.Start == arabic) piece = &p;
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(piece->RightToLeft);
    EXPECT_EQ(piece->Length, kArabic.size());
    ASSERT_NE(piece->Font, font.get());
    int joined = 0;
    std::vector<uint32_t> own;
    for (char16_t c : kArabic) own.push_back(piece->Font->GlyphIndex(c));
    for (size_t g = 0; g < placed.Glyphs.size(); ++g) {
      if (placed.Fonts[g] != piece->Font) continue;
      joined += std::find(own.begin(), own.end(), placed.Glyphs[g]) == own.end() ? 1 : 0;
    }
    EXPECT_GE(joined, 4);
    // Pieces lie left to right and the Latin words keep their cells.
    for (size_t k = 1; k < placed.Pieces.size(); ++k)
      EXPECT_LE(placed.Pieces[k - 1].X, placed.Pieces[k].X);
    if (given) {
      double sum = 0;
      for (int w : widths) sum += w;
      EXPECT_DOUBLE_EQ(placed.Width, sum);
    }
  }
  // Glyph indexes (a caller's own placement) are drawn in the order given.
  const uint16_t glyphs[3] = {static_cast<uint16_t>(font->GlyphIndex(kHebrew[0])),
                              static_cast<uint16_t>(font->GlyphIndex(kHebrew[1])),
                              static_cast<uint16_t>(font->GlyphIndex(kHebrew[2]))};
  ASSERT_TRUE(ExtTextOutW(canvas.dc(), 10, 10, ETO_GLYPH_INDEX, nullptr,
                          reinterpret_cast<const char16_t*>(glyphs), 3, nullptr));
  const TPlacedText& asGiven = canvas.dc()->LastPlacedText();
  ASSERT_EQ(asGiven.Glyphs.size(), 3u);
  for (size_t g = 0; g < 3; ++g) EXPECT_EQ(asGiven.Glyphs[g], glyphs[g]);
  EXPECT_LT(asGiven.X[0], asGiven.X[2]);
  // So are characters with ETO_IGNORELANGUAGE.
  ASSERT_TRUE(ExtTextOutW(canvas.dc(), 10, 10, ETO_IGNORELANGUAGE, nullptr, kHebrew.data(),
                          static_cast<UINT>(kHebrew.size()), nullptr));
  EXPECT_LT(canvas.dc()->LastPlacedText().X[0], canvas.dc()->LastPlacedText().X[1]);
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
}

// Every word of every script leaves ink, and a path of the text holds the
// outlines of the fallback glyphs too.
TEST(FontFallback, EveryScriptLeavesInk) {
  auto font = MakeFont(u"Liberation Serif", -32);
  ASSERT_TRUE(font);
  for (const std::u16string& word : {kGreek, kCyrillic, kJapanese, kChinese, kHebrew, kArabic}) {
    SCOPED_TRACE(Utf8Encode(word));
    TTestCanvas canvas(300, 50);
    SelectObject(canvas.dc(), font.get());
    TextOutW(canvas.dc(), 5, 5, word.data(), static_cast<int>(word.size()));
    EXPECT_GT(canvas.InkCount(), 40 * static_cast<int>(word.size()));
    // The ink spans about the measured width; joined Arabic letters are
    // narrower than the letters measured alone, and stay within it.
    SIZE size{};
    GetTextExtentPoint32W(canvas.dc(), word.data(), static_cast<int>(word.size()), &size);
    const RECT box = canvas.InkBox();
    if (word == kArabic) {
      EXPECT_LE(box.right - box.left, size.cx + 4);
      EXPECT_GT(box.right - box.left, size.cx / 2);
    } else {
      EXPECT_NEAR(box.right - box.left, size.cx, size.cx / 4 + 4);
    }
    BeginPath(canvas.dc());
    TextOutW(canvas.dc(), 5, 5, word.data(), static_cast<int>(word.size()));
    EndPath(canvas.dc());
    EXPECT_GT(GetPath(canvas.dc(), nullptr, nullptr, 0), 10 * static_cast<int>(word.size()));
    AbortPath(canvas.dc());
    SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));
  }
}

namespace {

struct TTextRecord {
  std::u16string Text;
  std::u16string Face;  // the face of the font selected when it was written
  uint32_t Options = 0;
};

// The text records of a metafile with the face each was drawn in.
std::vector<TTextRecord> TextRecords(std::span<const uint8_t> data) {
  std::map<uint32_t, std::u16string> faces;
  std::u16string selected;
  std::vector<TTextRecord> out;
  size_t at = 0;
  auto u32 = [&](size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, data.data() + offset, 4);
    return v;
  };
  while (data.size() - at >= 8) {
    const uint32_t type = u32(at), size = u32(at + 4);
    if (size < 8 || size > data.size() - at) break;
    if (type == EMR_EXTCREATEFONTINDIRECTW) {
      LOGFONTW lf{};
      std::memcpy(&lf, data.data() + at + 12, sizeof lf);
      faces[u32(at + 8)] = std::u16string(lf.lfFaceName);
    } else if (type == EMR_SELECTOBJECT && faces.count(u32(at + 8))) {
      selected = faces[u32(at + 8)];
    } else if (type == EMR_EXTTEXTOUTW) {
      const uint32_t count = u32(at + 44), offString = u32(at + 48);
      std::u16string text(count, u'\0');
      std::memcpy(text.data(), data.data() + at + offString, count * 2);
      out.push_back({text, selected, u32(at + 52)});
    }
    at += size;
  }
  return out;
}

}  // namespace

// A metafile of the paragraph records each fallback piece under a font of
// its own face; our player and an outside converter show the same words.
TEST(FontFallback, MetafilesRecordFallbackPiecesWithTheirOwnFont) {
  const std::u16string text = u"Greek " + kGreek + u", Japanese " + kJapanese + u", Hebrew " +
                              kHebrew + u", Arabic " + kArabic + u".";
  auto font = MakeFont(u"Liberation Serif", -24);
  ASSERT_TRUE(font);
  const std::string emfPath = testing::TempDir() + "font_fallback_scripts.emf";
  const std::string svgPath = testing::TempDir() + "font_fallback_scripts.svg";
  // 700 by 60 pixels at 96 dots per inch, in hundredths of a millimetre.
  const RECT frame{0, 0, 700 * 2540 / 96, 60 * 2540 / 96};
  TReferenceDC reference(96, 96, 700, 60, DT_RASDISPLAY);
  const HDC dc = CreateEnhMetaFileW(&reference, Utf8Decode(emfPath).c_str(), &frame, nullptr);
  ASSERT_NE(dc, nullptr);
  SelectObject(dc, font.get());
  SetTextAlign(dc, TA_TOP | TA_LEFT | TA_UPDATECP);
  MoveToEx(dc, 10, 20, nullptr);
  ASSERT_TRUE(TextOutW(dc, 0, 0, text.data(), static_cast<int>(text.size())));
  POINT after{};
  GetCurrentPositionEx(dc, &after);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  const std::unique_ptr<TEnhMetaFile> metafile(CloseEnhMetaFile(dc));
  ASSERT_NE(metafile, nullptr);

  const std::vector<TTextRecord> records = TextRecords(metafile->Data());
  std::u16string recorded;
  for (const TTextRecord& r : records) {
    recorded += r.Text;
    // No record asks a face for characters it lacks.
    auto face = MakeFont(r.Face, -24);
    ASSERT_TRUE(face);
    for (char16_t c : r.Text) {
      if (c != u' ' && c != u',' && c != u'.') {
        EXPECT_NE(face->GlyphIndex(c), 0u) << Utf8Encode(r.Face) << " " << static_cast<int>(c);
      }
    }
    const bool rtl = r.Text.find(kArabic) != std::u16string::npos ||
                     r.Text.find(kHebrew) != std::u16string::npos;
    EXPECT_EQ((r.Options & ETO_RTLREADING) != 0, rtl) << Utf8Encode(r.Text);
  }
  EXPECT_EQ(recorded, text);
  EXPECT_GE(records.size(), 3u);

  // Played back, the page looks as drawn directly.
  TTestCanvas direct(700, 60), played(700, 60);
  SelectObject(direct.dc(), font.get());
  SetTextAlign(direct.dc(), TA_TOP | TA_LEFT | TA_UPDATECP);
  MoveToEx(direct.dc(), 10, 20, nullptr);
  TextOutW(direct.dc(), 0, 0, text.data(), static_cast<int>(text.size()));
  POINT directAfter{};
  GetCurrentPositionEx(direct.dc(), &directAfter);
  EXPECT_EQ(after.x, directAfter.x);
  SelectObject(direct.dc(), GetStockObject(SYSTEM_FONT));
  const RECT target{0, 0, 700, 60};
  ASSERT_TRUE(PlayEnhMetaFile(played.dc(), metafile.get(), &target));
  int differing = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 700; ++x) differing += direct.Pixel(x, y) != played.Pixel(x, y);
  EXPECT_LT(differing, direct.InkCount() / 10) << direct.InkCount();

  // An outside converter shows the same words, each in its own face.
  ASSERT_TRUE(ToolInstalled("emf2svg-conv")) << "emf2svg-conv is needed";
  const std::string command = "emf2svg-conv -i '" + emfPath + "' -o '" + svgPath + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(svgPath);
  const std::string svg((std::istreambuf_iterator<char>(in)), {});
  for (const std::u16string& word : {kGreek, kJapanese, kHebrew, kArabic}) {
    EXPECT_NE(svg.find(Utf8Encode(word)), std::string::npos) << Utf8Encode(word);
  }
  for (const std::string& family : {Utf8Encode(font->FontFor(kJapanese[0]).FamilyName()),
                                    Utf8Encode(font->FontFor(kArabic[0]).FamilyName())}) {
    EXPECT_NE(svg.find(family), std::string::npos) << family;
  }
  std::remove(emfPath.c_str());
  std::remove(svgPath.c_str());
}

// A caller that places right-to-left text itself passes the placement's
// glyph indexes on: those of fallback fonts are drawn from their fonts and
// recorded under them, and nothing is reversed again.
TEST(FontFallback, PlacedGlyphIndexesKeepTheirFonts) {
  auto font = MakeFont(u"Liberation Serif", -24);
  ASSERT_TRUE(font);
  const std::u16string text = kArabic + u" " + kHebrew;
  const int count = static_cast<int>(text.size());
  std::vector<uint32_t> order(text.size());
  std::vector<int32_t> dx(text.size() * 2);
  std::vector<char16_t> glyphs(text.size() * 2);
  std::vector<char> classes(text.size(), 0);
  classes[0] = static_cast<char>(GCPCLASS_PREBOUNDRTL);
  GCP_RESULTSW results;
  results.lpOrder = order.data();
  results.lpDx = dx.data();
  results.lpGlyphs = glyphs.data();
  results.lpClass = classes.data();
  results.nGlyphs = static_cast<uint32_t>(glyphs.size());
  ASSERT_NE(
      GetCharacterPlacement(*font, text.data(), count, 0, &results, GCP_REORDER | GCP_CLASSIN), 0u);
  const UINT n = results.nGlyphs;
  const TGdiFont& arabic = font->FontFor(kArabic[0]);
  ASSERT_NE(&arabic, font.get());

  TTestCanvas canvas(400, 60);
  SelectObject(canvas.dc(), font.get());
  ASSERT_TRUE(
      ExtTextOutW(canvas.dc(), 10, 10, ETO_GLYPH_INDEX, nullptr, glyphs.data(), n, dx.data()));
  const TPlacedText& placed = canvas.dc()->LastPlacedText();
  ASSERT_EQ(placed.Glyphs.size(), n);
  int fromFallback = 0;
  for (UINT g = 0; g < n; ++g) {
    EXPECT_EQ(placed.Glyphs[g], glyphs[g]);  // in the order given
    fromFallback += placed.Fonts[g] == &arabic ? 1 : 0;
    if (g > 0) {
      EXPECT_LE(placed.X[g - 1], placed.X[g]);
    }
  }
  EXPECT_GE(fromFallback, 4);
  EXPECT_GT(canvas.InkCount(), 200);
  // Other glyph indexes are the selected font's own.
  const char16_t own[2] = {glyphs[0], static_cast<char16_t>(glyphs[1] + 1)};
  ASSERT_TRUE(ExtTextOutW(canvas.dc(), 10, 10, ETO_GLYPH_INDEX, nullptr, own, 2, nullptr));
  EXPECT_EQ(canvas.dc()->LastPlacedText().Fonts[0], font.get());
  SelectObject(canvas.dc(), GetStockObject(SYSTEM_FONT));

  // Recorded: the fallback glyphs under the fallback font's selection.
  const RECT frame{0, 0, 400 * 2540 / 96, 60 * 2540 / 96};
  TReferenceDC reference(96, 96, 400, 60, DT_RASDISPLAY);
  const HDC dc = CreateEnhMetaFileW(&reference, nullptr, &frame, nullptr);
  SelectObject(dc, font.get());
  ExtTextOutW(dc, 10, 10, ETO_GLYPH_INDEX, nullptr, glyphs.data(), n, dx.data());
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  const std::unique_ptr<TEnhMetaFile> metafile(CloseEnhMetaFile(dc));
  ASSERT_NE(metafile, nullptr);
  size_t recordedGlyphs = 0;
  bool underFallback = false;
  for (const TTextRecord& r : TextRecords(metafile->Data())) {
    EXPECT_NE(r.Options & ETO_GLYPH_INDEX, 0u);
    recordedGlyphs += r.Text.size();
    underFallback |= r.Face == arabic.FamilyName();
  }
  EXPECT_EQ(recordedGlyphs, n);
  EXPECT_TRUE(underFallback);
  // Played back, it looks as drawn.
  TTestCanvas direct(400, 60), played(400, 60);
  SelectObject(direct.dc(), font.get());
  ExtTextOutW(direct.dc(), 10, 10, ETO_GLYPH_INDEX, nullptr, glyphs.data(), n, dx.data());
  SelectObject(direct.dc(), GetStockObject(SYSTEM_FONT));
  const RECT target{0, 0, 400, 60};
  ASSERT_TRUE(PlayEnhMetaFile(played.dc(), metafile.get(), &target));
  int differing = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 400; ++x) differing += direct.Pixel(x, y) != played.Pixel(x, y);
  EXPECT_LT(differing, direct.InkCount() / 10);
}
