// Which fonts a document uses: the favourites of its text, and the font and
// character-set pairs (with a map from every attribute record to its pair)
// that a writer declares in its font table.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqTextObj.h"

namespace {

constexpr int32_t kDefaultCharset = 1;

// The number itself travels in the pointer-sized object slot; it points at nothing and must not be
// dereferenced or freed.
TObject* CharsetObject(int32_t charset) {
  return reinterpret_cast<TObject*>(static_cast<intptr_t>(charset));
}

// The font and character-set pairs of a font list (empty at the start),
// found or appended; names compare without regard to case. Pairs are
// looked up by hash, as a document may use thousands of fonts.
class TFontPairs {
public:
  explicit TFontPairs(TStrings& list) : FList(list) {}

  // Answers the position of the pair in the list. The count before the append is the new pair's
  // position, so nothing else may insert into, remove from or sort the list while this object is
  // in use. The key is upper case, but the list keeps the spelling that came first.
  int32_t FindOrAdd(const UnicodeString& name, int32_t charset) {
    const UnicodeString key = UpperCase(name);
    const auto [pair, added] = FPairs.try_emplace({key, charset}, FList.Count());
    if (added) {
      FList.AddObject(name, CharsetObject(charset));
      // The first pair of a name stays its answer: when a font has pairs at 2 and 5, IndexOfName
      // gives 2.
      FNames.try_emplace(key, pair->second);
    }
    FLastCharset = charset;
    FAny = true;
    return pair->second;
  }
  int32_t IndexOfName(const UnicodeString& name) const {
    const auto found = FNames.find(UpperCase(name));
    return found != FNames.end() ? found->second : -1;
  }
  int32_t LastCharset() const { return FAny ? FLastCharset : kDefaultCharset; }
  int32_t Find(const UnicodeString& name, int32_t charset) const {
    const auto found = FPairs.find({UpperCase(name), charset});
    return found != FPairs.end() ? found->second : -1;
  }

private:
  struct TPairHash {
    size_t operator()(const std::pair<UnicodeString, int32_t>& pair) const {
      return std::hash<UnicodeString>()(pair.first) ^ (static_cast<size_t>(pair.second) * 0x9E3779B1u);
    }
  };
  TStrings& FList;
  std::unordered_map<std::pair<UnicodeString, int32_t>, int32_t, TPairHash> FPairs;
  std::unordered_map<UnicodeString, int32_t> FNames;
  int32_t FLastCharset = kDefaultCharset;
  bool FAny = false;
};

}  // namespace

// ===================================================== font and charset use

TZqFontCharsetUse::TZqFontCharsetUse(int32_t fontCount)
    : FCharsets(static_cast<size_t>(std::max(fontCount, 0))) {}

void TZqFontCharsetUse::AddStore(TZqTextStyle& store) {
  int32_t font = -1;
  if (!store.AGet(ZqAT_CharFont, font) || font < 0 || font >= FontCount()) return;
  const int32_t charset = store.AGetDef(ZqAT_CharCharset, kDefaultCharset);
  std::vector<int32_t>& list = FCharsets[static_cast<size_t>(font)];
  // Once a font's list is full, further character sets are dropped; the stores that come first
  // win.
  if (static_cast<int32_t>(list.size()) < TZqRTFFont::kMaxCharsets &&
      std::find(list.begin(), list.end(), charset) == list.end()) {
    list.push_back(charset);
  }
}

void TZqFontCharsetUse::AddEntries(const TParagraph& par) {
  // Set even when the paragraph has no characters, so that a walk that found no entries differs
  // from no walk at all, after which every entry counts as used.
  FEntriesGathered = true;
  // An empty paragraph or cell keeps the attributes its text will have:
  // the writer states them, and their font must be in the table.
  if (par.CharCount == 0 && par.LoadedCharAttr() != 0) {
    const uint32_t loaded = par.LoadedCharAttr() & ZqCharAttrIndexMask;
    // The vector grows only as far as the highest entry seen; EntryUsed answers false beyond its
    // end.
    if (loaded >= FEntries.size()) FEntries.resize(loaded + 1, false);
    FEntries[loaded] = true;
  }
  for (int32_t i = 0; i < par.CharCount && static_cast<size_t>(i) < par.CharAttr.size(); ++i) {
    const uint32_t index = par.CharAttr[static_cast<size_t>(i)] & ZqCharAttrIndexMask;
    if (index >= FEntries.size()) FEntries.resize(index + 1, false);
    FEntries[index] = true;
    // The text of a text box is written with the same table.
    if (!par.IsCharObject(i)) continue;
    TZqTextObj* object = par.GetObjectRef(i);
    TZqObject* inner = object != nullptr ? object->ObjRef() : nullptr;
    TZqRTFDataBlock* block = inner != nullptr ? inner->GetRTFDataBlock() : nullptr;
    if (block == nullptr) continue;
    // The recursion reaches text boxes inside text boxes and marks their entries in the same
    // vector.
    for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) AddEntries(*p);
  }
}

void TZqFontCharsetUse::AddStyles(TZqRTFProps& props) {
  for (TZqRTFStyleCollection* styles :
       {props.ParStyles(), static_cast<TZqRTFStyleCollection*>(props.NumberStyles())}) {
    for (int32_t i = 0; i < styles->Count(); ++i) {
      if (TZqTextStyle* style = styles->Items(i)->GetTextStyle()) AddStore(*style);
    }
  }
}

// ======================================================================

void TZqAttrCache::GetFontFavorites(TZqRTFDataCollectionBase* RTFData, TStrings& FontNames,
                                    int32_t MaxCount) {
  FUsedFontList.Clear();
  if (RTFData == nullptr || FRTFProps == nullptr) return;
  const int32_t fontCount = FRTFProps->FontMaxAnz();
  std::vector<int64_t> uses(static_cast<size_t>(fontCount), 0);
  auto count = [&](int32_t font, int64_t n) {
    if (font < 0 || font >= fontCount) return;
    int64_t& use = uses[static_cast<size_t>(font)];
    // The sum is formed in 64 bits and capped at MaxInt, so adding MaxInt to 500 uses gives MaxInt
    // and not an overflow.
    use = std::min<int64_t>(use + n, MaxInt);
  };
  for (int32_t b = 0; b < RTFData->Count(); ++b) {
    const TZqRTFDataBlock* block = RTFData->GetItem(b);
    if (block->Kind() > zqIsFooter) continue;
    for (const TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
      if (p->ParagraphType() != zqIsSTDPar || p->CharAttr.empty()) continue;
      // Runs of one attribute entry look their font up once.
      uint32_t lastEntry = 0;
      int32_t lastFont = -1;
      bool known = false;
      for (int32_t i = 0; i < p->CharCount; ++i) {
        const uint32_t entry = p->CharAttr[static_cast<size_t>(i)] & ZqCharAttrIndexMask;
        // A paragraph of 300 characters in two runs copies two records rather than 300.
        if (!known || entry != lastEntry) {
          TZqCharAttr record;
          GetCharAttr(entry, record);
          // -1 falls outside the font table and count ignores it, so text without a font adds
          // nothing.
          lastFont = record.Has(ZqAT_CharFont) ? record.Value(ZqAT_CharFont) : -1;
          lastEntry = entry;
          known = true;
        }
        count(lastFont, 1);
      }
    }
  }
  for (TZqOwnedCharAttrInterface* attr : {RTFData->DefaultAttr(), RTFData->ANSITextAttr()}) {
    int32_t font = 0;
    // MaxInt is also the cap, so no number of characters can rank another font above these; at
    // most it ties.
    if (attr != nullptr && attr->GetFont(font)) count(font, MaxInt);
  }
  std::vector<int32_t> order(static_cast<size_t>(fontCount));
  std::iota(order.begin(), order.end(), 0);
  // Stable, so fonts with equal counts, the capped ones included, stay in font table order.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return uses[static_cast<size_t>(a)] > uses[static_cast<size_t>(b)];
  });
  for (int32_t font : order) {
    const int64_t use = uses[static_cast<size_t>(font)];
    const UnicodeString name = FRTFProps->GetFontName(font);
    if (use <= 0 || name.empty()) continue;
    FUsedFontList.AddObject(name, reinterpret_cast<TObject*>(static_cast<intptr_t>(use)));
  }
  // Names are appended to what the caller's list holds; a MaxCount of 0 or less adds none, while
  // the used-font list is still complete.
  for (int32_t i = 0; i < FUsedFontList.Count() && i < MaxCount; ++i) {
    FontNames.Add(FUsedFontList.Strings(i));
  }
}

void TZqAttrCache::GetFontCharsetList(TZqRTFDataCollectionBase* RTFData, TStrings* FontNames,
                                      std::vector<int32_t>& CharAttrMap,
                                      const TZqGetFontCharsetList& Ignore,
                                      const TZqFontCharsetUse* Gathered) {
  // The map must have more elements than the cache has entries: with 11 entries, index 0 included,
  // it needs at least 12.
  if (FontNames == nullptr || static_cast<int64_t>(CharAttrMap.size()) <= FCacheCount) {
    throw Exception(u"Wrong parameters for GetFontCharsetList!");
  }
  FontNames->Clear();
  std::fill(CharAttrMap.begin(), CharAttrMap.begin() + FCacheCount, -1);
  TFontPairs pairs(*FontNames);

  UnicodeString defaultName = ZqDefaultFontName;
  int32_t defaultCharset = kDefaultCharset;
  if (RTFData != nullptr && RTFData->ANSITextAttr() != nullptr) {
    UnicodeString name;
    if (RTFData->ANSITextAttr()->GetFontName(name) && !name.empty()) {
      defaultName = name;
      int32_t charset = 0;
      defaultCharset = RTFData->ANSITextAttr()->GetFontCharset(charset) ? charset : kDefaultCharset;
    }
  }
  // The list was just cleared, so this pair gets position 0. It is made before the properties are
  // checked, so the list holds a font even without them.
  const int32_t defaultPair = pairs.FindOrAdd(defaultName, defaultCharset);
  if (FRTFProps == nullptr) return;

  // The stores' fonts and the entries the characters use.
  const int32_t fontCount = FRTFProps->FontMaxAnz();
  // With neither a gathered result nor a document this stays empty, HasEntries is false and every
  // entry counts as used.
  TZqFontCharsetUse walked(Gathered != nullptr || RTFData == nullptr ? 0 : fontCount);
  if (Gathered == nullptr && RTFData != nullptr) {
    for (int32_t b = 0; b < RTFData->Count(); ++b) {
      for (TParagraph* p = RTFData->GetItem(b)->_FFirstPar(); p != nullptr; p = p->Next()) {
        if (p->ParagraphType() == zqIsSTDPar) walked.AddStore(*p);
        walked.AddEntries(*p);
      }
    }
    if (!Ignore.Contains(zqgfignore_Styles)) walked.AddStyles(*FRTFProps);
  }
  const TZqFontCharsetUse& use = Gathered != nullptr ? *Gathered : walked;
  auto used = [&use](int32_t index) {
    return !use.HasEntries() || use.EntryUsed(static_cast<uint32_t>(index));
  };
  // The pair of an entry; a pair that is not there yet is added only for
  // an entry in use.
  auto pairOf = [&](const TZqCharAttr& record, bool add) {
    const int32_t charset =
        record.Has(ZqAT_CharCharset) ? record.Value(ZqAT_CharCharset) : kDefaultCharset;
    const UnicodeString name = FRTFProps->GetFontName(record.Value(ZqAT_CharFont));
    // A record in the default font joins the default pair when its character set is the fallback 1
    // or the default pair's own. With 5 as the default's, records with 1 or 5 map to position 0,
    // while one with 7 gets a pair of its own.
    if (SameText(name, defaultName) && (charset == kDefaultCharset || charset == defaultCharset)) {
      return defaultPair;
    }
    return add ? pairs.FindOrAdd(name, charset) : pairs.Find(name, charset);
  };

  const bool byCharset = !Ignore.Contains(zqgfignore_Charset);
  if (byCharset) {
    // Runs before the font loop, so the pairs of used entries follow the default in the list, in
    // entry order.
    for (int32_t index = 0; index < FCacheCount; ++index) {
      const TZqCharAttr& record = FCache[static_cast<size_t>(index)];
      if (!record.Has(ZqAT_CharFont) || !used(index)) continue;
      CharAttrMap[static_cast<size_t>(index)] = pairOf(record, true);
    }
  }

  // The character sets each font of the table is used with, at most the
  // table's limit per font and each once.
  for (int32_t font = 0; font < fontCount; ++font) {
    const UnicodeString name = FRTFProps->GetFontName(font);
    if (name.empty()) continue;
    if (!byCharset) {
      // The last character set is still the default pair's here, since no other was requested, so
      // each new name takes that one.
      if (pairs.IndexOfName(name) < 0) pairs.FindOrAdd(name, pairs.LastCharset());
      continue;
    }
    // Charsets does not check its argument, so fonts beyond the gathered table are passed over.
    if (font >= use.FontCount()) continue;
    for (int32_t charset : use.Charsets(font)) pairs.FindOrAdd(name, charset);
  }
  if (!byCharset) {
    // Without character sets every record goes to the entry of its font.
    for (int32_t index = 0; index < FCacheCount; ++index) {
      const TZqCharAttr& record = FCache[static_cast<size_t>(index)];
      if (!record.Has(ZqAT_CharFont)) continue;
      // Every named font of the table was added above, so the lookup by name finds its pair
      // whether or not a character uses the entry.
      CharAttrMap[static_cast<size_t>(index)] =
          pairs.IndexOfName(FRTFProps->GetFontName(record.Value(ZqAT_CharFont)));
    }
  } else {
    // Entries no character uses go to a pair named anyway.
    for (int32_t index = 0; index < FCacheCount; ++index) {
      const TZqCharAttr& record = FCache[static_cast<size_t>(index)];
      if (record.Has(ZqAT_CharFont) && !used(index)) {
        CharAttrMap[static_cast<size_t>(index)] = pairOf(record, false);
      }
    }
  }
}
