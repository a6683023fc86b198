// Reading the TrueType tables of a font file. A font reaches the writer as
// untrusted bytes, so every table must lie inside the buffer and every
// field read must lie inside its table; a table that does not fit makes the
// file unusable rather than being read past its end.
#include "pdf/ZqPDFDevTrueType.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

uint16_t BigEndianWord(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

int32_t BigEndianSmallInt(const uint8_t* p) { return static_cast<int16_t>(BigEndianWord(p)); }

uint32_t BigEndianLong(const uint8_t* p) {
  return static_cast<uint32_t>(BigEndianWord(p)) << 16 | BigEndianWord(p + 2);
}

namespace {

constexpr uint64_t kDirectoryStart = 12;
constexpr uint64_t kDirectoryEntry = 16;

bool TagIs(const uint8_t* p, const char (&tag)[5]) { return std::memcmp(p, tag, 4) == 0; }

}  // namespace

TZQ_TTF_CMAP::TZQ_TTF_CMAP(const void* Buffer, int64_t Length) {
  if (Buffer == nullptr) return;
  Read(static_cast<const uint8_t*>(Buffer), Length > 0 ? static_cast<uint64_t>(Length) : 0);
}

void TZQ_TTF_CMAP::Read(const uint8_t* Data, uint64_t Length) {
  ttf_unitsPerEm = 2048;
  if (Length < kDirectoryStart) {
    FErrorInTTF = true;
    return;
  }
  FNumOfTables = BigEndianWord(Data + 4);
  const auto tables = static_cast<uint64_t>(FNumOfTables);
  if (kDirectoryStart + tables * kDirectoryEntry > Length) {
    FErrorInTTF = true;
    return;
  }
  for (uint64_t i = 0; i < tables; ++i) {
    const uint8_t* e = Data + kDirectoryStart + i * kDirectoryEntry;
    const uint64_t offset = BigEndianLong(e + 8);
    const uint64_t size = BigEndianLong(e + 12);
    if (offset > Length - 8 || size > Length - offset) {
      FErrorInTTF = true;
      break;
    }
    const uint8_t* t = Data + offset;
    if (TagIs(e, "cmap")) {
      ReadCharMapTable(Data, offset, size);
    } else if (TagIs(e, "maxp")) {
      if (size < 6) {
        FErrorInTTF = true;
        break;
      }
      NumGlyphs = BigEndianWord(t + 4);
      const auto n = static_cast<size_t>(NumGlyphs);
      GlyphUsed.assign(n, false);
      GlyphIndex.assign(n, 0);
      GlyphWidth.assign(n, 0);
      GlyphExtra.assign(n, 0);
      used_at_least_one = false;
    } else if (TagIs(e, "hhea")) {
      if (size < 36) {
        FErrorInTTF = true;
        break;
      }
      FNumberOfHMetrics = BigEndianWord(t + 34);
    } else if (TagIs(e, "hmtx")) {
      FHasHmtx = true;
      FHmtxPos = offset;
      FHmtxSize = size;
    } else if (TagIs(e, "head")) {
      if (size < 44) {
        FErrorInTTF = true;
        break;
      }
      ttf_unitsPerEm = BigEndianWord(t + 18);
      ttf_xMin = BigEndianSmallInt(t + 36);
      ttf_yMin = BigEndianSmallInt(t + 38);
      ttf_xMax = BigEndianSmallInt(t + 40);
      ttf_yMax = BigEndianSmallInt(t + 42);
    }
    // "name", "post" and every other table are not read.
  }
  if (FHasHmtx) FillMetrics(Data);
  if (FHasFormat4)
    ReadFormat4(Data);
  else if (!HasCharMap && Groups.empty())
    FErrorInTTF = true;
}

void TZQ_TTF_CMAP::ReadCharMapTable(const uint8_t* Data, uint64_t Offset, uint64_t Size) {
  const uint8_t* t = Data + Offset;
  if (Size < 4) {
    FErrorInTTF = true;
    return;
  }
  const uint64_t records = BigEndianWord(t + 2);
  if (4 + records * 8 > Size) {
    FErrorInTTF = true;
    return;
  }
  for (uint64_t r = 0; r < records; ++r) {
    const uint64_t at = BigEndianLong(t + 4 + r * 8 + 4);
    // A subtable outside its table (or the file) cannot be relied upon:
    // the font is not subset, and the subtable is not read.
    if (at == 0 || at + 2 > Size) {
      FCannotSubset = true;
      continue;
    }
    const uint8_t* s = t + at;
    const uint16_t format = BigEndianWord(s);
    if (format == 4) {
      if (at + 4 > Size) {
        FErrorInTTF = true;
        continue;
      }
      FHasFormat4 = true;
      FFormat4Pos = Offset + at;
      FFormat4Room = Size - at;
    } else if (format == 12) {
      ReadFormat12(Data, Offset + at, Size - at);
    } else if (format == 0) {
      if (at + 6 + 256 > Size) {
        FErrorInTTF = true;
        continue;
      }
      HasCharMap = true;
      std::memcpy(CharMap.data(), s + 6, 256);
    }
  }
}

void TZQ_TTF_CMAP::ReadFormat4(const uint8_t* Data) {
  const uint8_t* s = Data + FFormat4Pos;
  const uint64_t length = BigEndianWord(s + 2);
  // The subtable's own length must fit in its table, and its header too.
  if (length > FFormat4Room || length < 14) {
    FErrorInTTF = true;
    return;
  }
  const uint64_t segs = BigEndianWord(s + 6) / 2;
  const uint64_t consumed = 14 + segs * 2 + 2 + segs * 6;
  if (consumed > length) {
    FErrorInTTF = true;
    return;
  }
  // The segment count stands only once its arrays are there.
  SegCount = static_cast<int32_t>(segs);
  EndCount.resize(segs);
  StartCount.resize(segs);
  IdDelta.resize(segs);
  IdRangeOffset.resize(segs);
  for (uint64_t i = 0; i < segs; ++i) {
    EndCount[i] = BigEndianWord(s + 14 + i * 2);
    StartCount[i] = BigEndianWord(s + 16 + segs * 2 + i * 2);
    IdDelta[i] = BigEndianSmallInt(s + 16 + segs * 4 + i * 2);
    IdRangeOffset[i] = BigEndianWord(s + 16 + segs * 6 + i * 2);
  }
  // A map of deltas alone needs no glyph array (common: the subsetted
  // and the metric-compatible fonts are built so); a segment that points
  // into an array that is not there, or an array longer than the glyphs,
  // is a damaged map.
  const uint64_t count = (length - consumed) / 2;
  bool pointsIntoArray = false;
  for (uint16_t r : IdRangeOffset) pointsIntoArray = pointsIntoArray || r != 0;
  if ((count == 0 && pointsIntoArray) || count > static_cast<uint64_t>(NumGlyphs)) {
    FErrorInTTF = true;
    return;
  }
  glyphIdArray.resize(count);
  for (uint64_t i = 0; i < count; ++i) glyphIdArray[i] = BigEndianWord(s + consumed + i * 2);
}

void TZQ_TTF_CMAP::ReadFormat12(const uint8_t* Data, uint64_t At, uint64_t Room) {
  // Header: format, reserved, length (32), language (32), group count (32);
  // then 12 bytes a group. A damaged table is passed over: the 16-bit map
  // still serves.
  if (Room < 16) return;
  const uint8_t* s = Data + At;
  const uint64_t length = BigEndianLong(s + 4);
  const uint64_t count = BigEndianLong(s + 12);
  if (length > Room || length < 16 || count > (length - 16) / 12) return;
  std::vector<TCharGroup> groups;
  groups.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* g = s + 16 + i * 12;
    TCharGroup group{BigEndianLong(g), BigEndianLong(g + 4), BigEndianLong(g + 8)};
    if (group.First > group.Last || group.Last > 0x10FFFF) continue;
    if (!groups.empty() && group.First <= groups.back().Last) continue;  // not sorted
    groups.push_back(group);
  }
  Groups = std::move(groups);
}

void TZQ_TTF_CMAP::FillMetrics(const uint8_t* Data) {
  if (FNumberOfHMetrics == 0) return;
  // The long metrics must lie inside the hmtx table.
  if (static_cast<uint64_t>(FNumberOfHMetrics) * 4 > FHmtxSize) {
    FErrorInTTF = true;
    return;
  }
  const uint8_t* m = Data + FHmtxPos;
  uint32_t left = FNumberOfHMetrics;
  for (size_t i = 0; i < GlyphWidth.size() && left > 0; ++i) {
    GlyphWidth[i] = BigEndianWord(m);
    GlyphExtra[i] = BigEndianSmallInt(m + 2);
    if (left > 1) {
      m += 4;
      --left;
    }
  }
}

uint16_t TZQ_TTF_CMAP::CharToIndex(int32_t Code) const {
  if (Code <= 0) return 0;
  bool found = false;
  uint32_t glyph = 0;
  if (Code > 0xFFFF || SegCount == 0) {
    // The 32-bit map: a binary search over its sorted groups.
    const auto c = static_cast<uint32_t>(Code);
    const auto it = std::upper_bound(Groups.begin(), Groups.end(), c,
                                     [](uint32_t v, const TCharGroup& g) { return v < g.First; });
    if (it != Groups.begin() && c <= std::prev(it)->Last) {
      const uint64_t g = uint64_t{std::prev(it)->Glyph} + (c - std::prev(it)->First);
      if (g < static_cast<uint64_t>(NumGlyphs)) return static_cast<uint16_t>(g);
    }
    if (Code > 0xFFFF) return 0;
  }
  for (int32_t s = 0; s < SegCount; ++s) {
    const auto i = static_cast<size_t>(s);
    if (StartCount[i] > Code || Code > EndCount[i]) continue;
    if (IdRangeOffset[i] == 0) {
      glyph = static_cast<uint32_t>(Code + IdDelta[i]) & 0xFFFF;
      found = true;
    } else {
      const int64_t at = IdRangeOffset[i] / 2 + (Code - StartCount[i]) - (SegCount - s);
      if (at >= 0 && at < static_cast<int64_t>(glyphIdArray.size())) {
        glyph = glyphIdArray[static_cast<size_t>(at)];
        if (glyph != 0) glyph = (glyph + static_cast<uint32_t>(IdDelta[i])) & 0xFFFF;
        found = true;
      }
    }
    break;
  }
  if (!found && HasCharMap && Code <= 255) {
    glyph = CharMap[static_cast<size_t>(Code)];
    found = true;
  }
  if (!found || glyph >= static_cast<uint32_t>(NumGlyphs)) return 0;
  return static_cast<uint16_t>(glyph);
}

bool TZQ_TTF_CMAP::AnyGlyphShown() const {
  return used_at_least_one || std::find(GlyphUsed.begin(), GlyphUsed.end(), true) != GlyphUsed.end();
}
