// The font programs and our own TrueType subsetter: subsets of the
// installed fonts opened by another font reader, small fonts made here for
// the numbering and table rules, damaged files, and the program stream in
// a document.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevSubset.h"
#include "pdf/ZqPDFDevTrueType.h"
#include "tests/pdf/content_support.h"
#include "tests/pdf/font_subset_support.h"
#include "tests/pdf/pdf_device_support.h"
#include "tests/pdf/pdf_document_support.h"
#include "tests/pdf/peer_render_support.h"

namespace pdf_subset_test {

using namespace font_subset_support;

TBytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

TBytes Bytes(const TMemoryStream& m) { return TBytes(m.Memory(), m.Memory() + m.Size()); }

struct TSubset {
  bool Ok = false;
  TBytes File;
};

TSubset Subset(const TBytes& font, TZqSubsetNumbering numbering, std::vector<bool>& used,
               const std::vector<uint16_t>& index) {
  TMemoryStream out;
  TSubset s;
  s.Ok = ZqBuildFontSubset(font.data(), font.size(), numbering, used, index, out, "Made");
  s.File = Bytes(out);
  return s;
}

// Table tag -> (offset, length) of a font file.
std::map<std::string, std::pair<uint32_t, uint32_t>> Directory(const TBytes& f) {
  std::map<std::string, std::pair<uint32_t, uint32_t>> d;
  for (uint32_t i = 0; i < Get16(f.data() + 4); ++i) {
    const uint8_t* e = f.data() + 12 + i * 16;
    d[std::string(reinterpret_cast<const char*>(e), 4)] = {Get32(e + 8), Get32(e + 12)};
  }
  return d;
}

// The glyphs of a font file (its loca and glyf read back).
std::vector<TBytes> GlyphsOf(const TBytes& f) {
  auto d = Directory(f);
  const bool longLoca = Get16(f.data() + d["head"].first + 50) != 0;
  const uint32_t n = Get16(f.data() + d["maxp"].first + 4);
  std::vector<TBytes> g(n);
  const uint8_t* loca = f.data() + d["loca"].first;
  const uint8_t* glyf = f.data() + d["glyf"].first;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t a = longLoca ? Get32(loca + i * 4) : Get16(loca + i * 2) * 2;
    const uint32_t b = longLoca ? Get32(loca + i * 4 + 4) : Get16(loca + i * 2 + 2) * 2;
    g[i].assign(glyf + a, glyf + b);
  }
  return g;
}

// A glyph as written: odd lengths are padded to even.
TBytes Padded(TBytes g) {
  if (g.size() % 2 != 0) g.push_back(0);
  return g;
}

// ---- Made fonts: numbering, composites, metrics and tables ----

// Glyphs 1 and 2 simple, 3 a composite of 1 and 2, 4 a composite of 3
// (a composite inside a composite), 5 simple.
std::vector<TBytes> NestedGlyphs() {
  return {SimpleGlyph(2), SimpleGlyph(3, 1), SimpleGlyph(5, 2), CompositeGlyph({1, 2}),
          CompositeGlyph({3}), SimpleGlyph(4, 5)};
}

TEST(PdfSubset, KeptNumbersHoldUsedGlyphsAndEveryComponent) {
  for (bool longLoca : {false, true}) {
    SCOPED_TRACE(longLoca ? "long loca" : "short loca");
    const TBytes font = MadeFont(NestedGlyphs(), longLoca, 6, {{"name", TBytes(10, 7)}, {"DSIG", TBytes(8, 1)}});
    std::vector<bool> used(6, false);
    used[4] = true;
    const TSubset s = Subset(font, TZqSubsetNumbering::Keep, used, {});
    ASSERT_TRUE(s.Ok);
    EXPECT_EQ(FontFileProblem(s.File.data(), s.File.size()), "");
    // The composite's components at every depth are marked and kept.
    EXPECT_EQ(used, std::vector<bool>({false, true, true, true, true, false}));
    const auto glyphs = GlyphsOf(s.File);
    const auto source = NestedGlyphs();
    ASSERT_EQ(glyphs.size(), 6u);
    EXPECT_TRUE(glyphs[0].empty());
    EXPECT_TRUE(glyphs[5].empty());
    for (size_t i = 1; i <= 4; ++i) EXPECT_EQ(glyphs[i], Padded(source[i])) << i;
    // Every table is kept except the signature, which no longer matches.
    auto d = Directory(s.File);
    EXPECT_EQ(d.count("name"), 1u);
    EXPECT_EQ(d.count("cmap"), 1u);
    EXPECT_EQ(d.count("DSIG"), 0u);
    EXPECT_EQ(Get16(s.File.data() + d["head"].first + 50), longLoca ? 1u : 0u);
  }
}

TEST(PdfSubset, RenumberedGlyphsAppendTheirComponents) {
  for (bool longLoca : {false, true}) {
    SCOPED_TRACE(longLoca ? "long loca" : "short loca");
    // Only the nested composite is used, as CID 1: it keeps glyph 0 empty,
    // then the composite, then its component composite and that one's two
    // simple components, each with its indexes rewritten.
    const TBytes font = MadeFont(NestedGlyphs(), longLoca, 6, {{"name", TBytes(10, 7)}});
    std::vector<bool> used(6, false);
    used[4] = true;
    std::vector<uint16_t> index(6, 0);
    index[4] = 1;
    const TSubset s = Subset(font, TZqSubsetNumbering::Renumber, used, index);
    ASSERT_TRUE(s.Ok);
    EXPECT_EQ(FontFileProblem(s.File.data(), s.File.size()), "");
    const auto glyphs = GlyphsOf(s.File);
    ASSERT_EQ(glyphs.size(), 5u);
    EXPECT_TRUE(glyphs[0].empty());
    EXPECT_EQ(glyphs[1], Padded(CompositeGlyph({2})));
    EXPECT_EQ(glyphs[2], Padded(CompositeGlyph({3, 4})));
    EXPECT_EQ(glyphs[3], Padded(SimpleGlyph(3, 1)));
    EXPECT_EQ(glyphs[4], Padded(SimpleGlyph(5, 2)));
    // The source was not changed.
    EXPECT_EQ(font, MadeFont(NestedGlyphs(), longLoca, 6, {{"name", TBytes(10, 7)}}));
    // Only the tables that do not depend on glyph numbers stay; hhea and
    // maxp count the new glyphs.
    auto d = Directory(s.File);
    EXPECT_EQ(d.count("name"), 0u);
    EXPECT_EQ(d.count("cmap"), 0u);
    EXPECT_EQ(d.count("OS/2"), 1u);
    EXPECT_EQ(Get16(s.File.data() + d["maxp"].first + 4), 5u);
    EXPECT_EQ(Get16(s.File.data() + d["hhea"].first + 34), 5u);
  }
}

TEST(PdfSubset, RenumberedMetricsFollowTheirSourceGlyphs) {
  // Three long metrics for six glyphs: glyphs 3 to 5 advance as glyph 2
  // and keep their own left side bearings.
  const TBytes font = MadeFont(NestedGlyphs(), true, 3);
  std::vector<bool> used(6, false);
  std::vector<uint16_t> index(6, 0);
  used[0] = true;  // glyph 0 may keep its own number
  used[5] = true;
  index[5] = 1;
  used[1] = true;
  index[1] = 2;
  const TSubset s = Subset(font, TZqSubsetNumbering::Renumber, used, index);
  ASSERT_TRUE(s.Ok);
  auto d = Directory(s.File);
  ASSERT_EQ(d["hmtx"].second, 12u);
  const uint8_t* m = s.File.data() + d["hmtx"].first;
  const uint32_t expected[3][2] = {{500, 0}, {502, 5}, {501, 1}};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(Get16(m + k * 4), expected[k][0]) << k;
    EXPECT_EQ(Get16(m + k * 4 + 2), expected[k][1]) << k;
  }
  EXPECT_EQ(GlyphsOf(s.File)[0], Padded(SimpleGlyph(2)));
}

TEST(PdfSubset, NumbersAndGlyphsThatStayOut) {
  const TBytes font = MadeFont(NestedGlyphs(), false, 6);
  // A used glyph without a number of its own does not replace glyph 0, and
  // a gap in the numbers is an empty glyph.
  std::vector<bool> used(6, false);
  std::vector<uint16_t> index(6, 0);
  used[1] = true;
  used[2] = true;
  index[2] = 3;
  TSubset s = Subset(font, TZqSubsetNumbering::Renumber, used, index);
  ASSERT_TRUE(s.Ok);
  auto glyphs = GlyphsOf(s.File);
  ASSERT_EQ(glyphs.size(), 4u);
  EXPECT_TRUE(glyphs[0].empty() && glyphs[1].empty() && glyphs[2].empty());
  EXPECT_EQ(glyphs[3], Padded(SimpleGlyph(5, 2)));

  // No glyph used at all: the glyph tables stay, empty, and the file is
  // whole.
  for (TZqSubsetNumbering numbering : {TZqSubsetNumbering::Keep, TZqSubsetNumbering::Renumber}) {
    std::vector<bool> none(6, false);
    s = Subset(font, numbering, none, std::vector<uint16_t>(6, 0));
    ASSERT_TRUE(s.Ok);
    EXPECT_EQ(FontFileProblem(s.File.data(), s.File.size()), "");
    auto d = Directory(s.File);
    EXPECT_EQ(d["glyf"].second, 0u);
    EXPECT_GT(d["loca"].second, 0u);
    for (const TBytes& g : GlyphsOf(s.File)) EXPECT_TRUE(g.empty());
  }
}

TEST(PdfSubset, ShortOffsetsGiveWayToLongOnesPastTheirReach) {
  // A glyph of 66,000 bytes used on its own and as the component of a used
  // composite stands twice in the renumbered subset, past the reach of
  // halved 16-bit offsets.
  TBytes big = SimpleGlyph(2);
  big.resize(66000, 0);
  const TBytes font = MadeFont({SimpleGlyph(2), big, CompositeGlyph({1})}, false, 3);
  std::vector<bool> used = {false, true, true};
  const TSubset s = Subset(font, TZqSubsetNumbering::Renumber, used, {0, 1, 2});
  ASSERT_TRUE(s.Ok);
  EXPECT_EQ(FontFileProblem(s.File.data(), s.File.size()), "");
  auto d = Directory(s.File);
  EXPECT_EQ(Get16(s.File.data() + d["head"].first + 50), 1u);
  const auto glyphs = GlyphsOf(s.File);
  ASSERT_EQ(glyphs.size(), 4u);
  EXPECT_EQ(glyphs[1], big);
  EXPECT_EQ(glyphs[2], Padded(CompositeGlyph({3})));
  EXPECT_EQ(glyphs[3], big);
}

TEST(PdfSubset, FilesThatCannotBeSubset) {
  const TBytes font = MadeFont(NestedGlyphs(), false, 6);
  auto without = [&](const char* tag) {
    TBytes f = font;
    for (uint32_t i = 0; i < Get16(f.data() + 4); ++i)
      if (std::memcmp(f.data() + 12 + i * 16, tag, 4) == 0) f[12 + i * 16] = 'x';
    return f;
  };
  TBytes cff = font;
  Set32(cff, 0, 0x4F54544F);  // 'OTTO': CFF outlines
  std::vector<bool> used(6, true);
  const std::vector<uint16_t> index = {0, 1, 2, 3, 4, 5};
  struct TCase {
    const char* name;
    TBytes file;
    bool keeps;  // numbers kept, the file still subsets
    bool renumberRaises;
  };
  const TCase cases[] = {
      {"CFF outlines", cff, false, false},
      {"no head", without("head"), false, false},
      {"no maxp", without("maxp"), false, false},
      {"no glyf", without("glyf"), false, true},
      {"no loca", without("loca"), false, true},
      {"no hmtx", without("hmtx"), true, true},
      {"too short", TBytes(font.begin(), font.begin() + 20), false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ZqCanSubsetTrueType(c.file.data(), c.file.size()));
    EXPECT_EQ(Subset(c.file, TZqSubsetNumbering::Keep, used, index).Ok, c.keeps);
    const std::string message = pdf_support::MessageOf(
        [&] { EXPECT_FALSE(Subset(c.file, TZqSubsetNumbering::Renumber, used, index).Ok); });
    EXPECT_EQ(message, c.renumberRaises ? "Error when processing the font Made" : "(no exception)");
  }
  EXPECT_TRUE(ZqCanSubsetTrueType(font.data(), font.size()));
}

// Cut at every table, tables past the end, glyph counts of 0 and 65535
// with short metrics, glyph offsets past the glyph table, a cmap outside
// the file: each either subsets to a sound file or is refused, and the
// program stream embeds it whole, not at all or as its subset.
TEST(PdfSubset, DamagedFilesNeverBreakTheSubsetter) {
  std::vector<std::pair<std::string, TBytes>> files;
  const TBytes made = MadeFont(NestedGlyphs(), false, 6);
  const TBytes liberation = ReadAll("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
  ASSERT_GT(liberation.size(), 10000u);
  for (const TBytes* base : {&made, &liberation}) {
    const auto d = Directory(*base);
    for (const auto& [tag, where] : d) {
      files.push_back({"cut at " + tag, TBytes(base->begin(), base->begin() + where.first)});
      files.push_back({"cut inside " + tag,
                       TBytes(base->begin(), base->begin() + where.first + where.second / 2)});
      TBytes past = *base;
      for (uint32_t i = 0; i < Get16(past.data() + 4); ++i)
        if (std::string(reinterpret_cast<const char*>(past.data() + 12 + i * 16), 4) == tag)
          Set32(past, 12 + i * 16 + 8, static_cast<uint32_t>(past.size() - 4));
      files.push_back({tag + " past the end", past});
    }
  }
  for (uint32_t count : {0u, 65535u}) {
    TBytes f = made;
    Set16(f, Directory(f)["maxp"].first + 4, count);
    files.push_back({"numGlyphs " + std::to_string(count), f});
  }
  {
    TBytes f = made;  // loca offsets past the glyph table, and backwards
    const uint32_t loca = Directory(f)["loca"].first;
    Set16(f, loca + 2, 0x7FFF);
    Set16(f, loca + 6, 1);
    files.push_back({"loca past glyf", f});
    TBytes c = made;  // a composite that names glyphs that are not there
    const uint32_t glyf = Directory(c)["glyf"].first;
    const auto glyphs = NestedGlyphs();
    size_t at = 0;
    for (size_t i = 0; i < 3; ++i) at += Padded(glyphs[i]).size();
    Set16(c, glyf + at + 12, 9999);
    files.push_back({"component past the glyphs", c});
    TBytes m = made;  // a cmap subtable outside the file
    Set32(m, Directory(m)["cmap"].first + 8, 0x7FFFFFF0);
    files.push_back({"cmap outside", m});
  }
  for (const auto& [name, f] : files) {
    SCOPED_TRACE(name);
    TZQ_TTF_CMAP reader(f.data(), static_cast<int64_t>(f.size()));
    const size_t n = static_cast<size_t>(reader.NumGlyphs);
    std::vector<uint16_t> index(n);
    for (size_t i = 0; i < n; ++i) index[i] = static_cast<uint16_t>(i % 7);
    for (TZqSubsetNumbering numbering : {TZqSubsetNumbering::Keep, TZqSubsetNumbering::Renumber}) {
      std::vector<bool> used(n);
      for (size_t i = 0; i < n; ++i) used[i] = i % 3 == 1;
      TMemoryStream out;
      try {
        if (ZqBuildFontSubset(f.data(), f.size(), numbering, used, index, out, "Made")) {
          const TBytes s = Bytes(out);
          EXPECT_EQ(FontFileProblem(s.data(), s.size()), "");
        } else {
          EXPECT_EQ(out.Size(), 0);
        }
      } catch (const EZqPDFError& e) {
        EXPECT_EQ(numbering, TZqSubsetNumbering::Renumber);
        EXPECT_STREQ(e.what(), "Error when processing the font Made");
      }
    }
    // The program stream refuses what it cannot subset.
    TZqPDFFontStream program(nullptr, nullptr);
    const int32_t r = program.InitTable(f.data(), static_cast<int64_t>(f.size()));
    EXPECT_TRUE(r == 0 || r == 1 || r == 3);
    EXPECT_EQ(r == 0, program.FTTFData != nullptr);
    if (r == 0) {
      EXPECT_TRUE(ZqCanSubsetTrueType(f.data(), f.size()));
    }
  }
}

// ---- The installed fonts, opened by another font reader ----


TEST(PdfSubset, SubsetsOfInstalledFontsOpenInAnotherReader) {
  ZQ_NEED_PEER_TOOL("/usr/bin/python3");
  const auto dir = pdf_document_support::TempDir("subset");
  const std::string script = (dir / "check.py").string();
  pdf_document_support::WriteFile(script, kFontCheckScript);
  // Latin with accents (composites in both families), Greek, the ohm sign,
  // and letters that DejaVu builds from composites of composites.
  const std::u16string text =
      u"The quick brown fox, \u00e9\u00e8\u00fc\u00c5\u0174\u0149 \u03a9\u2126 0123 \u01c4\u01c5\u01f1";
  struct TCase {
    const char* path;
    int loca;
  };
  const TCase fonts[] = {{"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 0},
                         {"/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", 0},
                         {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 1},
                         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1},
                         {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 1}};
  for (const TCase& c : fonts) {
    const TBytes font = ReadAll(c.path);
    ASSERT_FALSE(font.empty()) << c.path;
    const TZQ_TTF_CMAP reader(font.data(), static_cast<int64_t>(font.size()));
    ASSERT_FALSE(reader.FErrorInTTF);
    for (TZqSubsetNumbering numbering : {TZqSubsetNumbering::Keep, TZqSubsetNumbering::Renumber}) {
      for (bool empty : {false, true}) {
        const bool renumber = numbering == TZqSubsetNumbering::Renumber;
        SCOPED_TRACE(std::string(c.path) + (renumber ? " renumbered" : " kept") +
                     (empty ? " nothing used" : ""));
        std::vector<bool> used(static_cast<size_t>(reader.NumGlyphs), false);
        std::vector<uint16_t> index(used.size(), 0);
        // CIDs in order of first use, as the compressed CID mode hands
        // them out.
        std::string pairs;
        uint16_t next = 0;
        for (char16_t ch : empty ? std::u16string() : text) {
          const uint16_t g = reader.CharToIndex(ch);
          if (g == 0 || used[g]) continue;
          used[g] = true;
          index[g] = renumber ? ++next : g;
          pairs += (pairs.empty() ? "" : ",") + std::to_string(index[g]) + ":" + std::to_string(g);
        }
        TMemoryStream out;
        ASSERT_TRUE(ZqBuildFontSubset(font.data(), font.size(), numbering, used, index, out, "F"));
        const TBytes s = Bytes(out);
        EXPECT_EQ(FontFileProblem(s.data(), s.size()), "");
        EXPECT_LT(s.size(), font.size());
        const std::string file = (dir / "subset.ttf").string();
        pdf_document_support::WriteFile(file, std::string(s.begin(), s.end()));
        std::string result;
        ASSERT_EQ(content_support::RunTool("/usr/bin/python3 '" + script + "' '" + c.path + "' '" +
                                               file + "' '" + pairs + "' " + (renumber ? "1" : "0"),
                                           &result),
                  0)
            << result;
        EXPECT_EQ(result.rfind("OK loca=" + std::to_string(c.loca), 0), 0u) << result;
        if (!empty) {
          EXPECT_EQ(result.find("composites=0"), std::string::npos) << result;
        }
      }
    }
  }
  std::filesystem::remove_all(dir);
}

// ---- The program stream ----

TEST(PdfSubset, ProgramStreamRecordsCodesAndGlyphs) {
  const TBytes font = MadeFont(NestedGlyphs(), false, 6);
  TZqPDFFontStream p(nullptr, nullptr);
  EXPECT_EQ(p.InitTable(nullptr, 10), 0);
  EXPECT_EQ(p.FTTFData, nullptr);
  ASSERT_EQ(p.InitTable(font.data(), static_cast<int64_t>(font.size())), 0);
  ASSERT_NE(p.FTTFData, nullptr);
  TZQ_TTF_CMAP* parsed = p.FTTFData.get();
  EXPECT_EQ(p.InitTable(font.data(), 40), 0);  // parsed once only
  EXPECT_EQ(p.FTTFData.get(), parsed);

  EXPECT_FALSE(p.UseChar(' ', false, -1));
  EXPECT_TRUE(p.CodeUsed(' '));
  EXPECT_FALSE(parsed->used_at_least_one);  // blanks do not count
  EXPECT_FALSE(p.UseChar('B', false, -1));  // glyph 2
  EXPECT_TRUE(parsed->used_at_least_one);
  EXPECT_FALSE(p.UseChar(0x4E00, false, 5));  // a glyph number given
  EXPECT_FALSE(p.UseChar(0x4E01, false, 77));  // past the glyphs: only the code
  EXPECT_TRUE(p.CodeUsed(0x4E00) && p.CodeUsed(0x4E01) && p.CodeUsed('B'));
  EXPECT_FALSE(p.CodeUsed('C'));
  EXPECT_FALSE(p.CodeUsed(-1));
  EXPECT_FALSE(p.CodeUsed(0x10000));
  // The space has no glyph of its own here: it marks the missing glyph.
  EXPECT_EQ(parsed->GlyphUsed, std::vector<bool>({true, false, true, false, false, true}));

  // No table directory; a directory that cannot be used; CFF outlines.
  TZqPDFFontStream none(nullptr, nullptr);
  const TBytes text(64, 'x');
  EXPECT_EQ(none.InitTable(text.data(), 64), 3);
  TZqPDFFontStream damaged(nullptr, nullptr);
  EXPECT_EQ(damaged.InitTable(font.data(), 200), 1);
  TBytes cff = font;
  Set32(cff, 0, 0x4F54544F);
  TZqPDFFontStream outlines(nullptr, nullptr);
  EXPECT_EQ(outlines.InitTable(cff.data(), static_cast<int64_t>(cff.size())), 1);
  EXPECT_EQ(outlines.FTTFData, nullptr);
}

TEST(PdfSubset, OmegaAndDeltaAlsoMarkTheOhmAndIncrementSigns) {
  const TBytes font = ReadAll("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  TZqPDFFontStream p(nullptr, nullptr);
  ASSERT_EQ(p.InitTable(font.data(), static_cast<int64_t>(font.size())), 0);
  const TZQ_TTF_CMAP& f = *p.FTTFData;
  ASSERT_NE(f.CharToIndex(0x2126), f.CharToIndex(0x03A9));
  p.UseChar(0x03A9, false, -1);
  p.UseChar(0x0394, false, -1);
  for (int32_t c : {0x03A9, 0x2126, 0x0394, 0x2206}) EXPECT_TRUE(f.GlyphUsed[f.CharToIndex(c)]) << c;
  EXPECT_FALSE(p.CodeUsed(0x2126));
}

// The written program: its /Length1 and its bytes, subset or whole.
struct TWritten {
  std::string Dict;
  TBytes Data;
};

TWritten WriteProgram(TZqPDFFontStream& p, pdf_support::TOpenDevice& t) {
  p.WriteStart();
  p.WriteEnd();
  const std::string out = t.Take();
  TWritten w;
  const size_t s = out.find("stream\r\n");
  w.Dict = out.substr(0, s);
  const size_t e = out.rfind("\r\nendstream");
  w.Data.assign(out.begin() + static_cast<std::ptrdiff_t>(s + 8),
                out.begin() + static_cast<std::ptrdiff_t>(e));
  return w;
}

TEST(PdfSubset, ProgramStreamWritesTheSubsetOrTheWholeFile) {
  const TBytes font = MadeFont(NestedGlyphs(), false, 6, {{"name", TBytes(10, 7)}});
  struct TCase {
    const char* name;
    bool noSubsets, noSubsetPossible, parse;
    uint8_t cid;
    bool whole;
  };
  const TCase cases[] = {{"simple font", false, false, true, 0, false},
                         {"CID font", false, false, true, 3, false},
                         {"device without subsets", true, false, true, 0, true},
                         {"font never subset", false, true, true, 0, true},
                         {"file not parsed", false, false, false, 0, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    pdf_support::TOpenDevice t;
    t.D.FNoFontSubsets = c.noSubsets;
    TZqPDFFontStream p(&t.D, nullptr);
    p.FNoSubsetPossible = c.noSubsetPossible;
    p.FIsCIDFont = c.cid;
    p.FProcessFontData.WriteBuffer(font.data(), static_cast<int64_t>(font.size()));
    if (c.parse) {
      ASSERT_EQ(p.InitTable(font.data(), static_cast<int64_t>(font.size())), 0);
    }
    if (p.FTTFData) {
      p.UseChar('C', false, -1);  // glyph 3, a composite of 1 and 2
      p.FTTFData->GlyphIndex[3] = 1;
    }
    const TWritten w = WriteProgram(p, t);
    EXPECT_NE(w.Dict.find("/Length1 " + std::to_string(w.Data.size())), std::string::npos) << w.Dict;
    if (c.whole) {
      EXPECT_EQ(w.Data, font);
    } else {
      EXPECT_EQ(FontFileProblem(w.Data.data(), w.Data.size()), "");
      EXPECT_EQ(GlyphsOf(w.Data).size(), c.cid != 0 ? 4u : 6u);
      EXPECT_EQ(Directory(w.Data).count("name"), c.cid != 0 ? 0u : 1u);
    }
  }
}

TEST(PdfSubset, DeviceWritesPendingProgramsOnceAndFreesThem) {
  const TBytes font = MadeFont(NestedGlyphs(), false, 6);
  pdf_support::TOpenDevice t;
  auto add = [&](bool embed) {
    auto p = std::make_unique<TZqPDFFontStream>(&t.D, nullptr);
    p->SetEmbedFont(embed);
    p->FProcessFontData.WriteBuffer(font.data(), static_cast<int64_t>(font.size()));
    p->InitTable(font.data(), static_cast<int64_t>(font.size()));
    t.D.FEmbeddedFontData.push_back(std::move(p));
    return t.D.FEmbeddedFontData.back().get();
  };
  TZqPDFFontStream* written = add(true);
  add(true);
  TZqPDFFontStream* referenced = add(false);
  add(false);  // neither embedded nor referenced: left out
  WriteProgram(*written, t);  // a CID font's program goes out with its dictionary
  const std::string reference = referenced->AsReferenceString();
  t.D.WriteEmbeddedFontPrograms();
  EXPECT_TRUE(t.D.FEmbeddedFontData.empty());
  const std::string out = t.Take();
  size_t streams = 0;
  for (size_t at = out.find("endstream"); at != std::string::npos; at = out.find("endstream", at + 1))
    ++streams;
  EXPECT_EQ(streams, 2u);
  EXPECT_NE(out.find(reference.substr(0, reference.find(' ')) + " 0 obj"), std::string::npos) << out.substr(0, 200);
}

TEST(PdfSubset, CffOutlinesAreCutToTheGlyphsUsedWithTheirNumbers) {
  const TBytes font = ReadAll("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  ASSERT_GT(font.size(), 50000u);
  ASSERT_TRUE(ZqCanSubsetCff(font.data(), font.size()));
  EXPECT_FALSE(ZqCanSubsetTrueType(font.data(), font.size()));
  const TZQ_TTF_CMAP whole(font.data(), static_cast<int64_t>(font.size()));
  ASSERT_FALSE(whole.FErrorInTTF);
  std::vector<bool> used(static_cast<size_t>(whole.NumGlyphs), false);
  for (char16_t c : u"Cut me") used[whole.CharToIndex(c)] = true;

  TMemoryStream out;
  ASSERT_TRUE(ZqBuildCffSubset(font.data(), font.size(), used, out));
  const auto* s = static_cast<const uint8_t*>(out.Memory());
  const auto n = static_cast<uint64_t>(out.Size());
  EXPECT_EQ(FontFileProblem(s, n), "");
  // The glyphs keep their numbers: the map and metrics read the same.
  const TZQ_TTF_CMAP cut(s, static_cast<int64_t>(n));
  ASSERT_FALSE(cut.FErrorInTTF);
  EXPECT_EQ(cut.NumGlyphs, whole.NumGlyphs);
  for (char16_t c : u"Cut meAZ") {
    EXPECT_EQ(cut.CharToIndex(c), whole.CharToIndex(c));
    EXPECT_EQ(cut.GlyphWidth[cut.CharToIndex(c)], whole.GlyphWidth[whole.CharToIndex(c)]);
  }
  // No layout tables; the outlines of a few glyphs are a fraction of all.
  TZqFontTable table;
  EXPECT_FALSE(FindFontTable(s, n, "GPOS", table));
  ASSERT_TRUE(FindFontTable(s, n, "CFF ", table));
  EXPECT_LT(table.Length, 20000u);
  EXPECT_LT(n, font.size() / 2);
  // The result can be cut again, and a damaged table is refused.
  EXPECT_TRUE(ZqCanSubsetCff(s, n));
  TBytes damaged(font);
  TZqFontTable cff;
  ASSERT_TRUE(FindFontTable(font.data(), font.size(), "CFF ", cff));
  damaged[cff.Offset + 4] = 0xFF;  // the name index's count
  damaged[cff.Offset + 5] = 0xFF;
  TMemoryStream none;
  EXPECT_FALSE(ZqBuildCffSubset(damaged.data(), damaged.size(), used, none));
  EXPECT_EQ(none.Size(), 0);
}

TEST(PdfSubset, TheThirtyTwoBitMapGivesCharactersAboveTheBasicPlane) {
  // DejaVu Sans maps emoticons through its format-12 table only.
  const TBytes font = ReadAll("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const TZQ_TTF_CMAP f(font.data(), static_cast<int64_t>(font.size()));
  ASSERT_FALSE(f.FErrorInTTF);
  ASSERT_FALSE(f.Groups.empty());
  const uint16_t smile = f.CharToIndex(0x1F600);
  EXPECT_GT(smile, 0);
  EXPECT_NE(f.CharToIndex(0x1F601), smile);
  EXPECT_GT(f.CharToIndex(0x1F601), 0);
  // The basic plane still comes from the 16-bit map; unmapped characters
  // and those past Unicode give the missing glyph.
  EXPECT_EQ(f.CharToIndex(u'A'), f.CharToIndex(0x41));
  EXPECT_GT(f.CharToIndex(u'A'), 0);
  EXPECT_EQ(f.CharToIndex(0x10FFFD), 0);
  EXPECT_EQ(f.CharToIndex(0x110000), 0);
}

}  // namespace pdf_subset_test
