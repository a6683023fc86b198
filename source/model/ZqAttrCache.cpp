/*
 * Interns combinations of character attributes, so that text can carry an index instead of a full
 * record. Index 0 stands for the empty record and is answered without a search; other records go
 * through a one-record memory, then a hash index, and are appended when neither knows them.
 * Indexes are positions in the entry vector and stay valid until Clear. The hash index and the
 * remembered record hold copies of entry contents, so whatever rewrites an entry must bring both
 * up to date.
 */
#include "source/model/ZqAttrCache.h"

#include <cstring>

#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUtils.h"

namespace {

constexpr int32_t kCacheStep = 1000;
constexpr uint32_t kIndexMask = 0xFFFFFF;
constexpr uint32_t kMaskBits = 0xFFFF;

uint16_t ValuesHash(const TZqCharAttr& a) {
  // The 16 values as 32 little-endian bytes.
  uint8_t bytes[32];
  for (int i = 0; i < 16; ++i) {
    bytes[i * 2] = static_cast<uint8_t>(a.Values[i] & 0xFF);
    bytes[i * 2 + 1] = static_cast<uint8_t>(a.Values[i] >> 8);
  }
  return CalcHash16(bytes, sizeof bytes);
}

// The hash takes the upper 16 bits and the set bits the lower, so a value hash of 0xABCD with
// codes 1 and 3 set gives 0xABCD0005. It is computed from the values and ignores the hash half
// passed in.
uint32_t KeyOf(const TZqCharAttr& a) {
  return (static_cast<uint32_t>(ValuesHash(a)) << 16) | a.Mask();
}

}  // namespace

bool TZqCharAttr::SameAs(const TZqCharAttr& other) const {
  // The set bits count too: a code set to 0 and an unset code store the same value but make
  // different records.
  return Mask() == other.Mask() && std::memcmp(Values, other.Values, sizeof Values) == 0;
}

size_t TZqAttrCache::TKeyHash::operator()(const TZqCharAttr& a) const { return KeyOf(a); }

TZqAttrCache::TZqAttrCache(TZqRTFProps* props) : FRTFProps(props) { Clear(); }

void TZqAttrCache::Clear() {
  FCacheMax = kCacheStep;
  // One slot more than FCacheMax, as slot 0 is taken by the empty record and the largest index
  // equals FCacheMax.
  FCache.assign(static_cast<size_t>(FCacheMax) + 1, TZqCharAttr());
  FCacheCount = 1;
  FLastCharAttrValid = false;
  FLastCharAttrIndex = 0;
  FIndex.clear();
  FUsedFontList.Clear();
}

int32_t TZqAttrCache::GetIndex(const TZqCharAttr& charAttr) {
  if (charAttr.Mask() == 0) return 0;
  if (FLastCharAttrValid && FLastCharAttr.SameAs(charAttr)) return FLastCharAttrIndex;
  auto found = FIndex.find(charAttr);
  if (found != FIndex.end()) {
    FLastCharAttr = FCache[found->second];
    FLastCharAttrValid = true;
    FLastCharAttrIndex = found->second;
    return found->second;
  }
  // With slots 0 to 1000 filled the count is 1001, and the limit moves to 2000 with 2001 slots.
  if (FCacheCount > FCacheMax) {
    FCacheMax += kCacheStep;
    FCache.resize(static_cast<size_t>(FCacheMax) + 1);
  }
  const int32_t index = FCacheCount++;
  FCache[index] = charAttr;  // stored as given, hash half included
  FIndex.emplace(charAttr, index);
  FLastCharAttr = charAttr;
  FLastCharAttr.MaskHash = KeyOf(charAttr);
  FLastCharAttrValid = true;
  FLastCharAttrIndex = index;
  return index;
}

bool TZqAttrCache::GetCharAttr(uint32_t index, TZqCharAttr& charAttr) const {
  const int32_t i = static_cast<int32_t>(index & kIndexMask);
  if (i >= 1 && i < FCacheCount) {
    charAttr = FCache[i];
    return true;
  }
  charAttr = TZqCharAttr();
  return i == 0;
}

void TZqAttrCache::SetCharAttr(uint32_t& index, const TZqCharAttr& charAttr) {
  index = (index & ~kIndexMask) | static_cast<uint32_t>(GetIndex(charAttr));
}

uint32_t TZqAttrCache::GetNewIndex(uint32_t currIndex, int32_t code, int32_t value) {
  TZqCharAttr record;
  GetCharAttr(currIndex, record);
  if (code >= ZqFirstCharCode && code <= ZqLastCharCode) {
    if (value < 0) {
      record.Remove(code);
    } else {
      record.Set(code, value);
    }
  }
  return (currIndex & ~kIndexMask) | static_cast<uint32_t>(GetIndex(record));
}

// Must run while the entry still holds its old contents, since these are the key. A key that
// answers with another entry is left alone.
void TZqAttrCache::UnindexEntry(int32_t index) {
  auto found = FIndex.find(FCache[index]);
  if (found == FIndex.end() || found->second != index) return;
  FIndex.erase(found);
  // An equal entry further on (possible after overrides) now answers.
  for (int32_t i = index + 1; i < FCacheCount; ++i) {
    if (FCache[i].SameAs(FCache[index])) {
      FIndex.emplace(FCache[i], i);
      break;
    }
  }
}

void TZqAttrCache::IndexEntry(int32_t index) {
  if (FCache[index].Mask() == 0) return;  // the empty record is always 0
  auto [it, inserted] = FIndex.emplace(FCache[index], index);
  // Of equal entries the lowest index answers, whatever order they are indexed in.
  if (!inserted && it->second > index) it->second = index;
}

void TZqAttrCache::OverrideCharAttr(uint32_t index, const TZqCharAttr& charAttr) {
  const int32_t i = static_cast<int32_t>(index & kIndexMask);
  if (i < 1 || i >= FCacheCount) return;
  UnindexEntry(i);
  FCache[i] = charAttr;
  IndexEntry(i);
  if (FLastCharAttrValid && FLastCharAttrIndex == i) FLastCharAttrValid = false;
}

bool TZqAttrCache::MergeCharAttr(const TZqCharAttr& baseCA, const TZqCharAttr& source,
                                 TZqCharAttr& charAttr) {
  charAttr = baseCA;
  if (source.Mask() == 0) return false;
  for (int32_t code = ZqFirstCharCode; code <= ZqLastCharCode; ++code) {
    if (code == ZqAT_CharStyleMask || code == ZqAT_CharStyleON) continue;
    if (source.Has(code)) charAttr.Set(code, source.Value(code));
  }
  // A source without a decided mask decides the bits it switches on.
  int32_t mask = source.Has(ZqAT_CharStyleMask) ? source.Value(ZqAT_CharStyleMask) : 0;
  // With a mask but no on value, -1 has every bit set, so all the decided bits are switched on.
  const int32_t on = source.Has(ZqAT_CharStyleON) ? source.Value(ZqAT_CharStyleON) : -1;
  if (mask == 0 && on > 0) mask = on;
  if (mask != 0) {
    const int32_t oldOn = charAttr.Has(ZqAT_CharStyleON) ? charAttr.Value(ZqAT_CharStyleON) : 0;
    charAttr.Set(ZqAT_CharStyleMask, charAttr.Value(ZqAT_CharStyleMask) | mask);
    // Decided bits take the source's state and the others keep the base's: mask 6, on 2 and old on
    // 5 give (5 & ~4) | 2 = 3.
    charAttr.Set(ZqAT_CharStyleON, (oldOn & ~(mask & ~on)) | (mask & on));
  }
  return true;
}

bool TZqAttrCache::MergeCharAttr(const TZqCharAttr& baseCA, uint32_t index,
                                 TZqCharAttr& charAttr) const {
  const int32_t i = static_cast<int32_t>(index & kIndexMask);
  if (i < 1 || i >= FCacheCount) {
    charAttr = baseCA;
    return false;
  }
  return MergeCharAttr(baseCA, FCache[i], charAttr);
}

void TZqAttrCache::RemoveDifferentProps(TZqCharAttr& source, const TZqCharAttr& dest) {
  for (int32_t code = ZqFirstCharCode; code <= ZqLastCharCode; ++code) {
    if (code == ZqAT_CharStyleMask || code == ZqAT_CharStyleON) continue;
    if (source.Values[code - 1] != dest.Values[code - 1]) {
      source.Remove(code);
      // The hash half described the old values, so it is dropped.
      source.MaskHash &= kMaskBits;
    }
  }
  const uint16_t sourceOn = source.Values[ZqAT_CharStyleON - 1];
  const uint16_t destOn = dest.Values[ZqAT_CharStyleON - 1];
  uint16_t& mask = source.Values[ZqAT_CharStyleMask - 1];
  mask &= dest.Values[ZqAT_CharStyleMask - 1];
  // A style bit survives where both sides decide it and agree: masks 7 and 3 with on values 3 and
  // 1 leave mask 1 and on 1.
  mask &= static_cast<uint16_t>(~(sourceOn ^ destOn));
  source.Values[ZqAT_CharStyleON - 1] &= mask;
}

void TZqAttrCache::RemoveDifferentProps(TZqCharAttr& source, uint32_t compareIndex) const {
  const int32_t i = static_cast<int32_t>(compareIndex & kIndexMask);
  if (i < 1 || i >= FCacheCount) return;
  RemoveDifferentProps(source, FCache[i]);
}

void TZqAttrCache::EnumCharAttr(void* param, const TZqAttrCacheEnumProc& proc) {
  if (!proc) return;
  for (int32_t i = 1; i < FCacheCount; ++i) {
    // The procedure gets a reference into the vector, so it must not intern new records: growth
    // could move the entries.
    proc(i, FCache[i], param);
    FCache[i].MaskHash = KeyOf(FCache[i]);
  }
  // The procedure may have changed any entry: index the contents anew.
  FIndex.clear();
  for (int32_t i = 1; i < FCacheCount; ++i) IndexEntry(i);
  FLastCharAttrValid = false;
}
