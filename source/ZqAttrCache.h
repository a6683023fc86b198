// Character attribute records and the attribute cache that interns them for
// every document sharing one set of document properties.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/rtl/object.h"

class TZqRTFProps;

// One combination of character attributes (codes 1 to 16).
struct TZqCharAttr {
  // Bits 0-15: which values are set (bit c-1 for code c); bits 16-31: a
  // hash of the values kept by the cache, never used to decide equality.
  uint32_t MaskHash = 0;
  // The value of code c in entry c-1, 16 bits; unset values are 0.
  uint16_t Values[16] = {};

  uint16_t Mask() const { return static_cast<uint16_t>(MaskHash & 0xFFFF); }
  bool SameAs(const TZqCharAttr& other) const;
};

class TZqAttrCache : public TObject {
public:
  explicit TZqAttrCache(TZqRTFProps* props);

  // Back to the created state: every index handed out becomes invalid.
  void Clear();
  // The index of a record, interning it when new; 0 for the empty record.
  int32_t GetIndex(const TZqCharAttr& charAttr);
  // The record of bits 0-23 of index; the empty record (and false for an
  // index outside the used entries) otherwise; true for index 0.
  bool GetCharAttr(uint32_t index, TZqCharAttr& charAttr) const;

  int32_t CacheCount() const { return FCacheCount; }
  int32_t CacheMax() const { return FCacheMax; }
  TZqRTFProps* RTFProps() const { return FRTFProps; }

private:
  struct TKeyHash {
    size_t operator()(const TZqCharAttr& a) const;
  };
  struct TKeyEqual {
    bool operator()(const TZqCharAttr& a, const TZqCharAttr& b) const { return a.SameAs(b); }
  };

  TZqRTFProps* FRTFProps;
  std::vector<TZqCharAttr> FCache;
  int32_t FCacheCount = 1;
  int32_t FCacheMax = 1000;
  TZqCharAttr FLastCharAttr;
  bool FLastCharAttrValid = false;
  int32_t FLastCharAttrIndex = 0;
  // Replaces the linear search over the entries; answers the same (first
  // interned) index.
  std::unordered_map<TZqCharAttr, int32_t, TKeyHash, TKeyEqual> FIndex;
};
