// Cutting a TrueType font file down to the glyphs a document uses.
#include "pdf/ZqPDFDevSubset.h"

#include <algorithm>
#include <cstring>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevTrueType.h"

namespace {

constexpr uint64_t kDirectoryStart = 12;
constexpr uint64_t kDirectoryEntry = 16;

}  // namespace

bool FindFontTable(const uint8_t* Font, uint64_t Size, const char* Tag, TZqFontTable& Table) {
  if (Font == nullptr || Size < kDirectoryStart) return false;
  const uint64_t tables = BigEndianWord(Font + 4);
  if (kDirectoryStart + tables * kDirectoryEntry > Size) return false;
  for (uint64_t i = 0; i < tables; ++i) {
    const uint8_t* e = Font + kDirectoryStart + i * kDirectoryEntry;
    if (std::memcmp(e, Tag, 4) != 0) continue;
    const uint64_t offset = BigEndianLong(e + 8);
    const uint64_t length = BigEndianLong(e + 12);
    if (offset > Size || length > Size - offset) return false;
    Table = {offset, length};
    return true;
  }
  return false;
}

uint32_t ZqFontTableChecksum(const uint8_t* Data, uint64_t Length) {
  uint32_t sum = 0;
  uint64_t i = 0;
  for (; i + 4 <= Length; i += 4) sum += BigEndianLong(Data + i);
  if (i < Length) {
    uint8_t last[4] = {0, 0, 0, 0};
    std::memcpy(last, Data + i, Length - i);
    sum += BigEndianLong(last);
  }
  return sum;
}

namespace {

// The parts of a font file the subsetter works with.
struct TFontParts {
  TZqFontTable head, maxp, hhea, hmtx, loca, glyf;
  bool hasHhea = false, hasHmtx = false, hasLoca = false, hasGlyf = false;
};

// head must reach indexToLocFormat, maxp numGlyphs and hhea
// numberOfHMetrics.
constexpr uint64_t kHeadSize = 54;
constexpr uint64_t kMaxpSize = 6;
constexpr uint64_t kHheaSize = 36;

// sfnt version 1.0 with head and maxp that can be read; false otherwise.
bool FindParts(const uint8_t* Font, uint64_t Size, TFontParts& p) {
  if (Font == nullptr || Size < kDirectoryStart || BigEndianLong(Font) != 0x00010000) return false;
  if (!FindFontTable(Font, Size, "head", p.head) || p.head.Length < kHeadSize) return false;
  if (!FindFontTable(Font, Size, "maxp", p.maxp) || p.maxp.Length < kMaxpSize) return false;
  p.hasHhea = FindFontTable(Font, Size, "hhea", p.hhea) && p.hhea.Length >= kHheaSize;
  p.hasHmtx = FindFontTable(Font, Size, "hmtx", p.hmtx);
  p.hasLoca = FindFontTable(Font, Size, "loca", p.loca);
  p.hasGlyf = FindFontTable(Font, Size, "glyf", p.glyf);
  return true;
}

}  // namespace

bool ZqCanSubsetTrueType(const uint8_t* Font, uint64_t Size) {
  TFontParts p;
  return FindParts(Font, Size, p) && p.hasHhea && p.hasHmtx && p.hasLoca && p.hasGlyf;
}

namespace {

void PutWord(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

void PutLong(uint8_t* p, uint32_t v) {
  PutWord(p, v >> 16);
  PutWord(p + 2, v & 0xFFFF);
}

// One glyph's data in the source's glyf table; empty when its loca entries
// are damaged (backwards, or past the table).
struct TGlyph {
  const uint8_t* Data = nullptr;
  uint32_t Length = 0;
};

std::vector<TGlyph> SourceGlyphs(const uint8_t* Font, const TFontParts& p, bool LongLoca,
                                 uint32_t NumGlyphs) {
  const uint64_t entrySize = LongLoca ? 4 : 2;
  const uint64_t entries = p.loca.Length / entrySize;
  const uint64_t n = entries == 0 ? 0 : std::min<uint64_t>(entries - 1, NumGlyphs);
  std::vector<TGlyph> glyphs(n);
  const uint8_t* loca = Font + p.loca.Offset;
  auto at = [&](uint64_t i) -> uint64_t {
    return LongLoca ? BigEndianLong(loca + i * 4) : uint64_t{BigEndianWord(loca + i * 2)} * 2;
  };
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t from = at(i), to = at(i + 1);
    if (to <= from || to > p.glyf.Length) continue;
    glyphs[i] = {Font + p.glyf.Offset + from, static_cast<uint32_t>(to - from)};
  }
  return glyphs;
}

bool IsComposite(const uint8_t* Data, uint32_t Length) {
  return Data != nullptr && Length >= 10 && BigEndianSmallInt(Data) < 0;
}

// The byte positions of the component glyph indexes of a composite glyph.
std::vector<uint32_t> ComponentPositions(const uint8_t* Data, uint32_t Length) {
  std::vector<uint32_t> at;
  if (!IsComposite(Data, Length)) return at;
  uint64_t p = 10;
  while (p + 4 <= Length) {
    const uint16_t flags = BigEndianWord(Data + p);
    at.push_back(static_cast<uint32_t>(p + 2));
    p += 4;
    p += (flags & 0x0001) != 0 ? 4 : 2;  // ARG_1_AND_2_ARE_WORDS
    if ((flags & 0x0008) != 0)
      p += 2;  // WE_HAVE_A_SCALE
    else if ((flags & 0x0040) != 0)
      p += 4;  // WE_HAVE_AN_X_AND_Y_SCALE
    else if ((flags & 0x0080) != 0)
      p += 8;  // WE_HAVE_A_TWO_BY_TWO
    if ((flags & 0x0020) == 0) break;  // MORE_COMPONENTS
  }
  return at;
}

// The new glyf and loca tables.
struct TGlyphTables {
  std::vector<uint8_t> glyf;
  std::vector<uint32_t> offsets;  // one per glyph and a final one
};

void AppendGlyph(TGlyphTables& t, const uint8_t* Data, uint32_t Length) {
  t.offsets.push_back(static_cast<uint32_t>(t.glyf.size()));
  if (Data == nullptr || Length == 0) return;
  t.glyf.insert(t.glyf.end(), Data, Data + Length);
  // Short loca offsets count words, so every glyph starts at an even offset.
  if (t.glyf.size() % 2 != 0) t.glyf.push_back(0);
}

std::vector<uint8_t> LocaTable(const TGlyphTables& t, bool LongLoca) {
  std::vector<uint8_t> loca(t.offsets.size() * (LongLoca ? 4 : 2));
  for (size_t i = 0; i < t.offsets.size(); ++i) {
    if (LongLoca)
      PutLong(loca.data() + i * 4, t.offsets[i]);
    else
      PutWord(loca.data() + i * 2, t.offsets[i] / 2);
  }
  return loca;
}

// Every glyph keeps its number: used glyphs and, through any depth of
// composites, their components keep their data; the others are empty.
TGlyphTables KeepNumbers(const std::vector<TGlyph>& Source, uint32_t NumGlyphs,
                         std::vector<bool>& GlyphUsed) {
  std::vector<bool> used(NumGlyphs, false);
  std::vector<uint32_t> work;
  for (uint32_t i = 0; i < NumGlyphs && i < GlyphUsed.size(); ++i) {
    if (GlyphUsed[i]) {
      used[i] = true;
      work.push_back(i);
    }
  }
  while (!work.empty()) {
    const uint32_t g = work.back();
    work.pop_back();
    if (g >= Source.size()) continue;
    for (uint32_t at : ComponentPositions(Source[g].Data, Source[g].Length)) {
      const uint16_t c = BigEndianWord(Source[g].Data + at);
      if (c >= NumGlyphs || used[c]) continue;
      used[c] = true;
      if (c < GlyphUsed.size()) GlyphUsed[c] = true;
      work.push_back(c);
    }
  }
  TGlyphTables t;
  t.glyf.reserve(1024);
  t.offsets.reserve(size_t{NumGlyphs} + 1);
  for (uint32_t i = 0; i < NumGlyphs; ++i) {
    if (used[i] && i < Source.size())
      AppendGlyph(t, Source[i].Data, Source[i].Length);
    else
      AppendGlyph(t, nullptr, 0);
  }
  t.offsets.push_back(static_cast<uint32_t>(t.glyf.size()));
  return t;
}

// Glyph i becomes glyph GlyphIndex[i]; components of composites are
// appended as new glyphs and the composites' indexes rewritten to them.
// SourceOf receives the source glyph of each new glyph (-1: none).
TGlyphTables Renumber(const std::vector<TGlyph>& Source, uint32_t NumGlyphs,
                      const std::vector<bool>& GlyphUsed, const std::vector<uint16_t>& GlyphIndex,
                      std::vector<int32_t>& SourceOf) {
  constexpr size_t kMaxGlyphs = 65535;
  SourceOf.assign(1, -1);
  const size_t n = Source.size();
  for (size_t i = 0; i < n && i < GlyphUsed.size(); ++i) {
    if (!GlyphUsed[i]) continue;
    const size_t k = i < GlyphIndex.size() ? GlyphIndex[i] : 0;
    // Only glyph 0 itself may stand as the new glyph 0: a used glyph that
    // was never given a number of its own does not replace it.
    if ((k == 0 && i != 0) || k >= kMaxGlyphs) continue;
    if (k >= SourceOf.size()) SourceOf.resize(k + 1, -1);
    SourceOf[k] = static_cast<int32_t>(i);
  }
  // Each new glyph gets its own copy of a composite, so a source composite
  // that stands under two new numbers is rewritten once per copy.
  std::vector<std::vector<uint8_t>> copies(SourceOf.size());
  std::vector<int32_t> newOfComponent(NumGlyphs, -1);
  for (size_t k = 0; k < SourceOf.size(); ++k) {  // appended glyphs are walked too
    if (SourceOf[k] < 0) continue;
    const TGlyph& g = Source[static_cast<size_t>(SourceOf[k])];
    const std::vector<uint32_t> at = ComponentPositions(g.Data, g.Length);
    if (at.empty()) continue;
    std::vector<uint8_t> copy(g.Data, g.Data + g.Length);
    for (uint32_t pos : at) {
      const uint16_t c = BigEndianWord(copy.data() + pos);
      uint32_t to = 0;  // a component that is not there becomes the empty glyph 0
      if (c < NumGlyphs && c < n) {
        if (newOfComponent[c] < 0 && SourceOf.size() < kMaxGlyphs) {
          newOfComponent[c] = static_cast<int32_t>(SourceOf.size());
          SourceOf.push_back(c);
          copies.emplace_back();
        }
        if (newOfComponent[c] >= 0) to = static_cast<uint32_t>(newOfComponent[c]);
      }
      PutWord(copy.data() + pos, to);
    }
    copies[k] = std::move(copy);
  }
  TGlyphTables t;
  t.offsets.reserve(SourceOf.size() + 1);
  for (size_t k = 0; k < SourceOf.size(); ++k) {
    if (!copies[k].empty())
      AppendGlyph(t, copies[k].data(), static_cast<uint32_t>(copies[k].size()));
    else if (SourceOf[k] >= 0)
      AppendGlyph(t, Source[static_cast<size_t>(SourceOf[k])].Data,
                  Source[static_cast<size_t>(SourceOf[k])].Length);
    else
      AppendGlyph(t, nullptr, 0);
  }
  t.offsets.push_back(static_cast<uint32_t>(t.glyf.size()));
  return t;
}

// The horizontal metrics of the renumbered glyphs, each with its source
// glyph's advance width and left side bearing (glyph 0's for a new glyph
// without a source).
std::vector<uint8_t> RenumberedMetrics(const uint8_t* Font, const TFontParts& p,
                                       const std::vector<int32_t>& SourceOf) {
  const uint8_t* hmtx = Font + p.hmtx.Offset;
  uint64_t longMetrics = BigEndianWord(Font + p.hhea.Offset + 34);
  longMetrics = std::min<uint64_t>(longMetrics, p.hmtx.Length / 4);
  const uint64_t bearings = (p.hmtx.Length - longMetrics * 4) / 2;
  std::vector<uint8_t> out(SourceOf.size() * 4, 0);
  if (longMetrics == 0) return out;
  for (size_t k = 0; k < SourceOf.size(); ++k) {
    const uint64_t r = SourceOf[k] < 0 ? 0 : static_cast<uint64_t>(SourceOf[k]);
    uint8_t* m = out.data() + k * 4;
    if (r < longMetrics) {
      std::memcpy(m, hmtx + r * 4, 4);
    } else {
      std::memcpy(m, hmtx + (longMetrics - 1) * 4, 2);
      const uint64_t b = r - longMetrics;
      if (b < bearings) std::memcpy(m + 2, hmtx + longMetrics * 4 + b * 2, 2);
    }
  }
  return out;
}

// A table of the subset: its tag and bytes.
struct TOutTable {
  std::string Tag;
  const uint8_t* Data = nullptr;
  uint64_t Length = 0;
  std::vector<uint8_t> Own;  // the bytes when they are not the source's
};

bool KeptWhenRenumbered(const uint8_t* Tag) {
  for (const char* t :
       {"fpgm", "cvt ", "prep", "head", "OS/2", "hhea", "maxp", "glyf", "loca", "hmtx"})
    if (std::memcmp(Tag, t, 4) == 0) return true;
  return false;
}

}  // namespace

bool ZqBuildFontSubset(const uint8_t* Source, uint64_t SourceSize, TZqSubsetNumbering Numbering,
                       std::vector<bool>& GlyphUsed, const std::vector<uint16_t>& GlyphIndex,
                       TMemoryStream& Dest, const std::string& FontName) {
  Dest.SetSize(0);
  TFontParts p;
  if (!FindParts(Source, SourceSize, p)) return false;
  const bool renumber = Numbering == TZqSubsetNumbering::Renumber;
  if (!p.hasLoca || !p.hasGlyf || (renumber && (!p.hasHmtx || !p.hasHhea))) {
    if (renumber) throw EZqPDFError("Error when processing the font " + FontName);
    return false;
  }
  bool longLoca = Source[p.head.Offset + 51] != 0;
  const uint32_t numGlyphs = BigEndianWord(Source + p.maxp.Offset + 4);
  const std::vector<TGlyph> glyphs = SourceGlyphs(Source, p, longLoca, numGlyphs);

  std::vector<int32_t> sourceOf;
  const TGlyphTables g = renumber ? Renumber(glyphs, numGlyphs, GlyphUsed, GlyphIndex, sourceOf)
                                  : KeepNumbers(glyphs, numGlyphs, GlyphUsed);
  // Short offsets reach 128 KiB of glyph data; past that the subset
  // switches to long ones.
  if (!longLoca && g.glyf.size() > 0x1FFFE) longLoca = true;

  std::vector<TOutTable> tables;
  const uint64_t count = BigEndianWord(Source + 4);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* e = Source + kDirectoryStart + i * kDirectoryEntry;
    TOutTable t;
    t.Tag.assign(reinterpret_cast<const char*>(e), 4);
    // A signature no longer matches the cut file.
    if (t.Tag == "DSIG") continue;
    if (renumber && !KeptWhenRenumbered(e)) continue;
    bool seen = false;
    for (const TOutTable& o : tables) seen = seen || o.Tag == t.Tag;
    if (seen) continue;
    TZqFontTable at;
    if (!FindFontTable(Source, SourceSize, t.Tag.c_str(), at)) continue;
    if (t.Tag == "glyf") {
      t.Own = g.glyf;
    } else if (t.Tag == "loca") {
      t.Own = LocaTable(g, longLoca);
    } else if (t.Tag == "head") {
      t.Own.assign(Source + at.Offset, Source + at.Offset + at.Length);
      PutLong(t.Own.data() + 8, 0);  // checkSumAdjustment, set at the end
      PutWord(t.Own.data() + 50, longLoca ? 1 : 0);
    } else if (renumber && t.Tag == "hmtx") {
      t.Own = RenumberedMetrics(Source, p, sourceOf);
    } else if (renumber && t.Tag == "hhea") {
      t.Own.assign(Source + at.Offset, Source + at.Offset + at.Length);
      PutWord(t.Own.data() + 34, static_cast<uint32_t>(sourceOf.size()));
    } else if (renumber && t.Tag == "maxp") {
      t.Own.assign(Source + at.Offset, Source + at.Offset + at.Length);
      PutWord(t.Own.data() + 4, static_cast<uint32_t>(sourceOf.size()));
    } else {
      t.Data = Source + at.Offset;
      t.Length = at.Length;
    }
    if (t.Data == nullptr) {
      t.Data = t.Own.data();
      t.Length = t.Own.size();
    }
    // Empty tables are left out, but the glyph tables stay (a document may
    // use no glyph of a font).
    if (t.Length == 0 && t.Tag != "glyf" && t.Tag != "loca") continue;
    tables.push_back(std::move(t));
  }

  // Offset table, directory sorted by tag, then the tables in source order,
  // each on a 4-byte boundary.
  const auto numTables = static_cast<uint32_t>(tables.size());
  uint32_t power = 1, selector = 0;
  while (power * 2 <= numTables) {
    power *= 2;
    ++selector;
  }
  std::vector<uint8_t> out(kDirectoryStart + numTables * kDirectoryEntry, 0);
  out.reserve(SourceSize + 64);
  PutLong(out.data(), 0x00010000);
  PutWord(out.data() + 4, numTables);
  PutWord(out.data() + 6, power * 16);
  PutWord(out.data() + 8, selector);
  PutWord(out.data() + 10, numTables * 16 - power * 16);
  struct TEntry {
    std::string Tag;
    uint32_t Sum, Offset, Length;
  };
  std::vector<TEntry> entries;
  uint64_t headAt = 0;
  for (const TOutTable& t : tables) {
    out.resize((out.size() + 3) & ~size_t{3}, 0);
    if (t.Tag == "head") headAt = out.size();
    entries.push_back({t.Tag, ZqFontTableChecksum(t.Data, t.Length),
                       static_cast<uint32_t>(out.size()), static_cast<uint32_t>(t.Length)});
    if (t.Length > 0) out.insert(out.end(), t.Data, t.Data + t.Length);
  }
  out.resize((out.size() + 3) & ~size_t{3}, 0);
  std::sort(entries.begin(), entries.end(),
            [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* e = out.data() + kDirectoryStart + i * kDirectoryEntry;
    std::memcpy(e, entries[i].Tag.data(), 4);
    PutLong(e + 4, entries[i].Sum);
    PutLong(e + 8, entries[i].Offset);
    PutLong(e + 12, entries[i].Length);
  }
  // The whole file then sums to B1B0AFBA.
  PutLong(out.data() + headAt + 8, 0xB1B0AFBAu - ZqFontTableChecksum(out.data(), out.size()));
  Dest.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
  return true;
}
