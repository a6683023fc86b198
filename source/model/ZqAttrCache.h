// Character attribute records and the attribute cache that interns them for
// every document sharing one set of document properties.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/stringlist.h"

class TZqRTFDataCollectionBase;
class TParagraph;
class TZqRTFProps;
class TZqTextStyle;

// One combination of character attributes (codes 1 to 16).
struct TZqCharAttr {
  // Bits 0-15: which values are set (bit c-1 for code c); bits 16-31: a
  // hash of the values kept by the cache, never used to decide equality.
  uint32_t MaskHash = 0;
  // The value of code c in entry c-1, 16 bits; unset values are 0.
  uint16_t Values[16] = {};

  uint16_t Mask() const { return static_cast<uint16_t>(MaskHash & 0xFFFF); }
  bool SameAs(const TZqCharAttr& other) const;

  bool Has(int32_t code) const { return (MaskHash & Bit(code)) != 0; }
  // The stored 16 bits, unsigned.
  int32_t Value(int32_t code) const { return Values[code - 1]; }
  void Set(int32_t code, int32_t value) {
    MaskHash |= Bit(code);
    Values[code - 1] = static_cast<uint16_t>(value);
  }
  void Remove(int32_t code) {
    MaskHash &= ~Bit(code);
    Values[code - 1] = 0;
  }
  static uint32_t Bit(int32_t code) { return uint32_t{1} << (code - 1); }
};

// Called for every used cache entry; the entry may be changed.
using TZqAttrCacheEnumProc = std::function<void(int32_t index, TZqCharAttr& entry, void* param)>;

// What GetFontCharsetList leaves out: character sets (one entry per font
// name), and the fonts of the styles.
enum TZqGetFontCharsetListItem : uint8_t { zqgfignore_Charset, zqgfignore_Styles };
using TZqGetFontCharsetList = TSet<TZqGetFontCharsetListItem, zqgfignore_Styles>;

// The character sets each font is used with by the stores that carry a
// font of their own (standard paragraphs, paragraph and numbering styles),
// in the order the stores come: at most the font table's limit per font,
// each once. GetFontCharsetList gathers them on a walk of its own; a writer
// that walks every paragraph anyway gathers them on its walk instead and
// hands them over, saving a pass through the document.
class TZqFontCharsetUse {
public:
  explicit TZqFontCharsetUse(int32_t fontCount);
  // The font and character set of a store (1 when it has none); nothing
  // without a font or with one outside the font table.
  void AddStore(TZqTextStyle& store);
  // The stores of the paragraph and then the numbering styles.
  void AddStyles(TZqRTFProps& props);
  int32_t FontCount() const { return static_cast<int32_t>(FCharsets.size()); }
  const std::vector<int32_t>& Charsets(int32_t font) const {
    return FCharsets[static_cast<size_t>(font)];
  }
  // The attribute entries the characters of a paragraph (and of the text
  // boxes in it) use. Once any paragraph is added, only the entries so
  // found are in use.
  void AddEntries(const TParagraph& par);
  bool HasEntries() const { return FEntriesGathered; }
  bool EntryUsed(uint32_t index) const { return index < FEntries.size() && FEntries[index]; }

private:
  std::vector<std::vector<int32_t>> FCharsets;
  std::vector<bool> FEntries;
  bool FEntriesGathered = false;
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
  // index := the index of the record, keeping the flag byte of index.
  void SetCharAttr(uint32_t& index, const TZqCharAttr& charAttr);
  // The index of the record of currIndex with one code changed: a negative
  // value removes the code, any other sets it (16 bits). The flag byte of
  // currIndex is kept.
  uint32_t GetNewIndex(uint32_t currIndex, int32_t code, int32_t value);
  // Replaces the entry at bits 0-23 of index in place; the caller keeps
  // the entries unique.
  void OverrideCharAttr(uint32_t index, const TZqCharAttr& charAttr);

  // charAttr := baseCA with the attributes of source laid over it (style
  // bits by the decided/on rule). False when the source sets nothing.
  static bool MergeCharAttr(const TZqCharAttr& baseCA, const TZqCharAttr& source,
                            TZqCharAttr& charAttr);
  // The same with the record of index; false (and baseCA unchanged) for 0
  // and indexes outside the used entries.
  bool MergeCharAttr(const TZqCharAttr& baseCA, uint32_t index, TZqCharAttr& charAttr) const;
  // Keeps in source only what it shares with dest: the attributes common
  // to both.
  static void RemoveDifferentProps(TZqCharAttr& source, const TZqCharAttr& dest);
  void RemoveDifferentProps(TZqCharAttr& source, uint32_t compareIndex) const;

  // Calls proc for every used entry; an entry's hash is recomputed after
  // its call.
  void EnumCharAttr(void* param, const TZqAttrCacheEnumProc& proc);

  // Adds to FontNames the MaxCount fonts the document's text uses most
  // (the fonts of its default and plain-text attributes first); the counts
  // are kept in UsedFontList.
  void GetFontFavorites(TZqRTFDataCollectionBase* RTFData, TStrings& FontNames, int32_t MaxCount);
  const TStringList& UsedFontList() const { return FUsedFontList; }
  // Fills FontNames with the font and character-set pairs a writer needs
  // (the character set in the object slot; the document's plain-text font
  // first) and CharAttrMap[i] with the pair of cache entry i (-1: no
  // font). CharAttrMap must hold more entries than the cache; otherwise
  // raises "Wrong parameters for GetFontCharsetList!". Gathered: the
  // stores' fonts as the caller gathered them from every standard
  // paragraph of RTFData in block and tree order (and the styles, unless
  // Ignore leaves them out), for a table of as many fonts as the
  // properties hold, and the entries the characters of every paragraph
  // use; nil walks the document here. The font of an entry no character
  // uses (one of text deleted or taken back by undo, or of the typing
  // attributes) is named only when something else names it too; such an
  // entry maps to that pair, else to -1.
  void GetFontCharsetList(TZqRTFDataCollectionBase* RTFData, TStrings* FontNames,
                          std::vector<int32_t>& CharAttrMap, const TZqGetFontCharsetList& Ignore,
                          const TZqFontCharsetUse* Gathered = nullptr);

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

  // Points the key of an entry's contents at the first entry holding them.
  void IndexEntry(int32_t index);
  void UnindexEntry(int32_t index);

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
  // Font names with their use counts (in the object slot), most used first.
  TStringList FUsedFontList;
};
