/*
 * Interns character attribute records, so that equal records share one small number. GetIndex
 * turns a record into its number and GetCharAttr turns the number back. The number is the position
 * in FCache; FIndex finds it by content, and the last answer is kept to serve repeated queries
 * without hashing. Numbers hold until Clear.
 */
#include "source/ZqAttrCache.h"

#include <cstring>

#include "source/ZqRTEUtils.h"

namespace {

constexpr int32_t kCacheStep = 1000;

uint16_t ValuesHash(const TZqCharAttr& a) {
  // The 16 values as 32 little-endian bytes.
  uint8_t bytes[32];
  for (int i = 0; i < 16; ++i) {
    // Low byte first on every machine: 0x1234 gives 0x34, 0x12.
    bytes[i * 2] = static_cast<uint8_t>(a.Values[i] & 0xFF);
    bytes[i * 2 + 1] = static_cast<uint8_t>(a.Values[i] >> 8);
  }
  return CalcHash16(bytes, sizeof bytes);
}

}  // namespace

bool TZqCharAttr::SameAs(const TZqCharAttr& other) const {
  // The hash bits are left out, so records differing only there are equal.
  return Mask() == other.Mask() && std::memcmp(Values, other.Values, sizeof Values) == 0;
}

size_t TZqAttrCache::TKeyHash::operator()(const TZqCharAttr& a) const {
  return (static_cast<size_t>(ValuesHash(a)) << 16) | a.Mask();
}

TZqAttrCache::TZqAttrCache(TZqRTFProps* props) : FRTFProps(props) { Clear(); }

void TZqAttrCache::Clear() {
  FCacheMax = kCacheStep;
  // One extra entry, because entry 0 stands for the empty record.
  FCache.assign(static_cast<size_t>(FCacheMax) + 1, TZqCharAttr());
  FCacheCount = 1;
  FLastCharAttrValid = false;
  FLastCharAttrIndex = 0;
  FIndex.clear();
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
  // Entry 1000 still fits the first allocation; a count of 1001 grows it to 2001 entries.
  if (FCacheCount > FCacheMax) {
    FCacheMax += kCacheStep;
    FCache.resize(static_cast<size_t>(FCacheMax) + 1);
  }
  const int32_t index = FCacheCount++;
  FCache[index] = charAttr;
  FIndex.emplace(charAttr, index);
  FLastCharAttr = charAttr;
  FLastCharAttr.MaskHash = (static_cast<uint32_t>(ValuesHash(charAttr)) << 16) | charAttr.Mask();
  FLastCharAttrValid = true;
  FLastCharAttrIndex = index;
  return index;
}

bool TZqAttrCache::GetCharAttr(uint32_t index, TZqCharAttr& charAttr) const {
  // The top eight bits are dropped: 0x05000002 reads entry 2.
  const int32_t i = static_cast<int32_t>(index & 0xFFFFFF);
  if (i >= 1 && i < FCacheCount) {
    charAttr = FCache[i];
    return true;
  }
  charAttr = TZqCharAttr();
  return i == 0;
}
