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

void WriteSfnt(const std::vector<TOutTable>& tables, uint32_t Version, uint64_t SourceSize,
               TMemoryStream& Dest);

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

  WriteSfnt(tables, 0x00010000, SourceSize, Dest);
  return true;
}

namespace {

void WriteSfnt(const std::vector<TOutTable>& tables, uint32_t Version, uint64_t SourceSize,
               TMemoryStream& Dest) {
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
  PutLong(out.data(), Version);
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
  if (headAt != 0) {
    PutLong(out.data() + headAt + 8, 0xB1B0AFBAu - ZqFontTableChecksum(out.data(), out.size()));
  }
  Dest.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
}

// ---- CFF ----

// An INDEX of the CFF table: where it starts and ends, and its items.
struct TCffIndex {
  uint64_t Start = 0, End = 0;
  std::vector<std::pair<uint64_t, uint64_t>> Items;  // start and end of each
};

bool ReadCffIndex(const uint8_t* c, uint64_t size, uint64_t at, TCffIndex& index) {
  index = TCffIndex{};
  index.Start = at;
  if (at + 2 > size) return false;
  const uint64_t count = BigEndianWord(c + at);
  if (count == 0) {
    index.End = at + 2;
    return true;
  }
  if (at + 3 > size) return false;
  const uint64_t offSize = c[at + 2];
  if (offSize < 1 || offSize > 4) return false;
  const uint64_t offsets = at + 3;
  if (offsets + (count + 1) * offSize > size) return false;
  const uint64_t base = offsets + (count + 1) * offSize - 1;
  auto offset = [&](uint64_t k) {
    uint64_t v = 0;
    for (uint64_t b = 0; b < offSize; ++b) v = v << 8 | c[offsets + k * offSize + b];
    return v;
  };
  index.Items.reserve(static_cast<size_t>(count));
  uint64_t previous = offset(0);
  if (previous != 1) return false;
  for (uint64_t k = 1; k <= count; ++k) {
    const uint64_t next = offset(k);
    if (next < previous || base + next > size) return false;
    index.Items.emplace_back(base + previous, base + next);
    previous = next;
  }
  index.End = base + previous;
  return true;
}

void AppendCffIndex(std::vector<uint8_t>& out, const std::vector<std::vector<uint8_t>>& items) {
  out.push_back(static_cast<uint8_t>(items.size() >> 8));
  out.push_back(static_cast<uint8_t>(items.size() & 0xFF));
  if (items.empty()) return;
  uint64_t total = 1;
  for (const auto& i : items) total += i.size();
  const uint8_t offSize = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : total <= 0xFFFFFF ? 3 : 4;
  out.push_back(offSize);
  uint64_t offset = 1;
  auto put = [&](uint64_t v) {
    for (int b = offSize - 1; b >= 0; --b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
  };
  put(offset);
  for (const auto& i : items) {
    offset += i.size();
    put(offset);
  }
  for (const auto& i : items) out.insert(out.end(), i.begin(), i.end());
}

// One operator of a DICT with its operands as written and as numbers.
struct TDictEntry {
  uint32_t Op = 0;
  std::vector<uint8_t> Raw;  // operands and operator as in the source
  std::vector<int64_t> Numbers;
  bool HasReal = false;
};

bool ReadCffDict(const uint8_t* d, uint64_t n, std::vector<TDictEntry>& entries) {
  TDictEntry e;
  for (uint64_t i = 0; i < n;) {
    const uint64_t from = i;
    const uint8_t b = d[i];
    if (b <= 21) {
      e.Op = b;
      ++i;
      if (b == 12) {
        if (i >= n) return false;
        e.Op = 1200 + d[i++];
      }
      e.Raw.insert(e.Raw.end(), d + from, d + i);
      entries.push_back(std::move(e));
      e = TDictEntry{};
      continue;
    }
    if (b == 28) {
      if (i + 3 > n) return false;
      e.Numbers.push_back(static_cast<int16_t>(d[i + 1] << 8 | d[i + 2]));
      i += 3;
    } else if (b == 29) {
      if (i + 5 > n) return false;
      e.Numbers.push_back(static_cast<int32_t>(BigEndianLong(d + i + 1)));
      i += 5;
    } else if (b == 30) {
      ++i;
      bool end = false;
      while (i < n && !end) {
        const uint8_t x = d[i++];
        end = (x & 0x0F) == 0x0F || (x >> 4) == 0x0F;
      }
      if (!end) return false;
      e.Numbers.push_back(0);
      e.HasReal = true;
    } else if (b >= 32 && b <= 246) {
      e.Numbers.push_back(int64_t{b} - 139);
      ++i;
    } else if (b >= 247 && b <= 250) {
      if (i + 2 > n) return false;
      e.Numbers.push_back((int64_t{b} - 247) * 256 + d[i + 1] + 108);
      i += 2;
    } else if (b >= 251 && b <= 254) {
      if (i + 2 > n) return false;
      e.Numbers.push_back(-(int64_t{b} - 251) * 256 - d[i + 1] - 108);
      i += 2;
    } else {
      return false;
    }
    e.Raw.insert(e.Raw.end(), d + from, d + i);
  }
  return e.Raw.empty();
}

// Whether a Type 2 charstring ends in the accented-character form of
// endchar (four operands: base and accent by standard code), whose
// component glyphs must stay. Subroutines are followed to a bounded depth;
// a charstring that cannot be read counts as one.
class TSeacScan {
public:
  TSeacScan(const uint8_t* c, const TCffIndex& subrs, const TCffIndex& gsubrs)
      : FData(c), FSubrs(subrs), FGSubrs(gsubrs) {}

  bool Accented(uint64_t from, uint64_t to) {
    FStack = 0;
    FHints = 0;
    FSteps = 0;
    FLast = INT64_MIN;
    const TResult r = Run(from, to, 0);
    return r == kSeac;
  }

private:
  enum TResult { kOk, kEnd, kReturn, kSeac };
  static int64_t Bias(size_t n) { return n < 1240 ? 107 : n < 33900 ? 1131 : 32768; }

  TResult Run(uint64_t i, uint64_t to, int depth) {
    if (depth > 10) return kSeac;
    while (i < to) {
      if (++FSteps > 100000) return kSeac;
      const uint8_t b = FData[i];
      if (b == 28) {
        if (i + 3 > to) return kSeac;
        FLast = static_cast<int16_t>(FData[i + 1] << 8 | FData[i + 2]);
        i += 3;
        ++FStack;
      } else if (b == 255) {
        FLast = INT64_MIN;  // a fixed-point number, never a subroutine
        i += 5;
        ++FStack;
      } else if (b >= 32 && b <= 246) {
        FLast = int64_t{b} - 139;
        ++i;
        ++FStack;
      } else if (b >= 247) {
        if (i + 2 > to) return kSeac;
        const uint8_t v = FData[i + 1];
        FLast = b <= 250 ? (int64_t{b} - 247) * 256 + v + 108 : -(int64_t{b} - 251) * 256 - v - 108;
        i += 2;
        ++FStack;
      } else {
        ++i;
        if (b == 12) {
          ++i;
          FStack = 0;
        } else if (b == 10 || b == 29) {
          const int64_t n = FLast;
          FStack = FStack > 0 ? FStack - 1 : 0;
          FLast = INT64_MIN;
          const TCffIndex& subrs = b == 10 ? FSubrs : FGSubrs;
          if (n == INT64_MIN) return kSeac;
          const int64_t k = n + Bias(subrs.Items.size());
          if (k < 0 || static_cast<uint64_t>(k) >= subrs.Items.size()) return kSeac;
          const auto [s, e] = subrs.Items[static_cast<size_t>(k)];
          const TResult r = Run(s, e, depth + 1);
          if (r == kEnd || r == kSeac) return r;
        } else if (b == 11) {
          return kReturn;
        } else if (b == 14) {
          return FStack >= 4 ? kSeac : kEnd;
        } else if (b == 1 || b == 3 || b == 18 || b == 23) {
          FHints += FStack / 2;
          FStack = 0;
        } else if (b == 19 || b == 20) {
          FHints += FStack / 2;
          FStack = 0;
          i += static_cast<uint64_t>((FHints + 7) / 8);
        } else {
          FStack = 0;
        }
      }
    }
    return kOk;
  }

  const uint8_t* FData;
  const TCffIndex& FSubrs;
  const TCffIndex& FGSubrs;
  int64_t FStack = 0;
  int64_t FHints = 0;
  int64_t FSteps = 0;
  int64_t FLast = INT64_MIN;
};

void AppendInt5(std::vector<uint8_t>& out, int64_t v) {
  out.push_back(29);
  for (int b = 3; b >= 0; --b) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * b)));
}

// The CFF table with the charstrings of unused glyphs emptied (glyph
// numbers stay): the charset, encoding, private DICT and subroutines keep
// their bytes; the Top DICT's offsets are written anew. Empty when the
// table is not one this can cut (a CID-keyed font, a damaged table).
std::vector<uint8_t> CutCff(const uint8_t* c, uint64_t size, const std::vector<bool>& used) {
  if (size < 4 || c[0] != 1) return {};
  const uint64_t hdrSize = c[2];
  TCffIndex names, tops, strings, gsubrs, chars;
  if (!ReadCffIndex(c, size, hdrSize, names) || !ReadCffIndex(c, size, names.End, tops) ||
      tops.Items.size() != 1 || !ReadCffIndex(c, size, tops.End, strings) ||
      !ReadCffIndex(c, size, strings.End, gsubrs)) {
    return {};
  }
  std::vector<TDictEntry> top;
  const auto [topFrom, topTo] = tops.Items[0];
  if (!ReadCffDict(c + topFrom, topTo - topFrom, top)) return {};
  int64_t charStrings = -1, privateSize = 0, privateAt = -1;
  for (const TDictEntry& e : top) {
    // ROS, FDArray, FDSelect: a CID-keyed font, whose font DICTs hold
    // offsets of their own.
    if (e.Op == 1230 || e.Op == 1236 || e.Op == 1237) return {};
    if (e.Op == 17 && e.Numbers.size() == 1) charStrings = e.Numbers[0];
    if (e.Op == 18 && e.Numbers.size() == 2) {
      privateSize = e.Numbers[0];
      privateAt = e.Numbers[1];
    }
  }
  // The local subroutines, for the accent scan.
  TCffIndex subrs;
  if (privateAt > 0 && privateSize > 0 && static_cast<uint64_t>(privateAt) < size &&
      static_cast<uint64_t>(privateSize) <= size - static_cast<uint64_t>(privateAt)) {
    std::vector<TDictEntry> priv;
    if (!ReadCffDict(c + privateAt, static_cast<uint64_t>(privateSize), priv)) return {};
    for (const TDictEntry& e : priv) {
      if (e.Op != 19 || e.Numbers.size() != 1 || e.Numbers[0] <= 0) continue;
      if (!ReadCffIndex(c, size, static_cast<uint64_t>(privateAt + e.Numbers[0]), subrs)) return {};
    }
  }
  if (charStrings <= 0 || !ReadCffIndex(c, size, static_cast<uint64_t>(charStrings), chars) ||
      chars.Start < gsubrs.End) {
    return {};
  }
  // The new charstrings: an unused glyph draws nothing ("endchar"). A
  // used glyph built of two others by standard codes keeps them all.
  bool keepAll = false;
  TSeacScan scan(c, subrs, gsubrs);
  for (size_t g = 0; g < chars.Items.size() && g < used.size() && !keepAll; ++g) {
    if (used[g]) keepAll = scan.Accented(chars.Items[g].first, chars.Items[g].second);
  }
  std::vector<std::vector<uint8_t>> glyphs;
  glyphs.reserve(chars.Items.size());
  for (size_t g = 0; g < chars.Items.size(); ++g) {
    if (g == 0 || keepAll || (g < used.size() && used[g])) {
      glyphs.emplace_back(c + chars.Items[g].first, c + chars.Items[g].second);
    } else {
      glyphs.push_back({14});
    }
  }
  std::vector<uint8_t> newChars;
  AppendCffIndex(newChars, glyphs);

  // The Top DICT with every offset as a five-byte number, so its size is
  // known before the offsets are.
  const auto topDict = [&](int64_t shiftBefore, int64_t shiftAfter, int64_t charsAt) {
    std::vector<uint8_t> d;
    for (const TDictEntry& e : top) {
      const bool offsets = e.Op == 15 || e.Op == 16 || e.Op == 17 || e.Op == 18;
      if (!offsets || e.HasReal) {
        d.insert(d.end(), e.Raw.begin(), e.Raw.end());
        continue;
      }
      for (size_t k = 0; k < e.Numbers.size(); ++k) {
        int64_t v = e.Numbers[k];
        // charset and Encoding name built-in tables by small numbers.
        const bool isOffset = e.Op == 17 || (e.Op == 18 && k == 1) || (e.Op == 15 && v > 2) ||
                              (e.Op == 16 && v > 1);
        if (isOffset) {
          if (e.Op == 17) {
            v = charsAt;
          } else if (static_cast<uint64_t>(v) < chars.Start) {
            v += shiftBefore;
          } else {
            v += shiftAfter;
          }
        }
        AppendInt5(d, v);
      }
      d.push_back(static_cast<uint8_t>(e.Op));
    }
    return d;
  };
  std::vector<uint8_t> sized = topDict(0, 0, 0);
  std::vector<uint8_t> topIndex;
  AppendCffIndex(topIndex, {sized});
  const int64_t shiftBefore =
      static_cast<int64_t>(topIndex.size()) - static_cast<int64_t>(tops.End - tops.Start);
  const int64_t charsAt = static_cast<int64_t>(chars.Start) + shiftBefore;
  const int64_t shiftAfter =
      shiftBefore + static_cast<int64_t>(newChars.size()) - static_cast<int64_t>(chars.End - chars.Start);
  topIndex.clear();
  AppendCffIndex(topIndex, {topDict(shiftBefore, shiftAfter, charsAt)});

  std::vector<uint8_t> out(c, c + names.End);
  out.insert(out.end(), topIndex.begin(), topIndex.end());
  out.insert(out.end(), c + tops.End, c + chars.Start);
  out.insert(out.end(), newChars.begin(), newChars.end());
  out.insert(out.end(), c + chars.End, c + size);
  return out;
}

}  // namespace

bool ZqCanSubsetCff(const uint8_t* Source, uint64_t SourceSize) {
  TZqFontTable cff, head;
  return Source != nullptr && SourceSize >= kDirectoryStart && BigEndianLong(Source) == 0x4F54544F &&
         FindFontTable(Source, SourceSize, "head", head) && head.Length >= 54 &&
         FindFontTable(Source, SourceSize, "CFF ", cff) &&
         !CutCff(Source + cff.Offset, cff.Length, {}).empty();
}

bool ZqBuildCffSubset(const uint8_t* Source, uint64_t SourceSize, const std::vector<bool>& GlyphUsed,
                      TMemoryStream& Dest) {
  Dest.SetSize(0);
  if (!ZqCanSubsetCff(Source, SourceSize)) return false;
  TZqFontTable cff;
  if (!FindFontTable(Source, SourceSize, "CFF ", cff)) return false;
  const std::vector<uint8_t> cut = CutCff(Source + cff.Offset, cff.Length, GlyphUsed);
  if (cut.empty()) return false;
  // The tables a reader needs to show the glyphs: the outlines, the
  // metrics and the names; layout tables are left out.
  std::vector<TOutTable> tables;
  for (const char* tag : {"CFF ", "OS/2", "cmap", "head", "hhea", "hmtx", "maxp", "name", "post"}) {
    TZqFontTable at;
    if (!FindFontTable(Source, SourceSize, tag, at)) continue;
    TOutTable t;
    t.Tag = tag;
    if (t.Tag == "CFF ") {
      t.Own = cut;
    } else if (t.Tag == "head") {
      if (at.Length < 54) return false;
      t.Own.assign(Source + at.Offset, Source + at.Offset + at.Length);
      PutLong(t.Own.data() + 8, 0);
    } else {
      t.Data = Source + at.Offset;
      t.Length = at.Length;
    }
    if (t.Data == nullptr) {
      t.Data = t.Own.data();
      t.Length = t.Own.size();
    }
    tables.push_back(std::move(t));
  }
  WriteSfnt(tables, 0x4F54544F, SourceSize, Dest);
  return true;
}
