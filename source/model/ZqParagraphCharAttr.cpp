// Character attribute entries of a paragraph: reading and writing entries
// at positions, the entry typed text takes, sweeps that change or remove
// one code in every character, styles applied with their character codes,
// flag bits, and the removal of characters marked for deletion.
#include <algorithm>
#include <array>
#include <vector>

#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqDropCap.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"

namespace {

// An entry packs two things: the bits of ZqCharAttrIndexMask select an attribute record, the bits
// outside it are flags of that one character. Code that replaces the index has to carry the flag
// bits over itself.
constexpr uint32_t kFlagByte = ~ZqCharAttrIndexMask;
constexpr int32_t kUnderlineBit = 4;  // afsUnderline
// Apply compares bits 0 to 14 one at a time when equal values are asked for; a higher bit then
// stays as it is.
constexpr int32_t kStyleBitCount = 15;

// Style bits: a code left at 0 is dropped, so that equal attributes keep
// one cache entry.
void PutStyleCode(TZqCharAttr& ca, int32_t code, int32_t bits) {
  if (bits != 0) {
    ca.Set(code, bits);
  } else {
    ca.Remove(code);
  }
}

// What a source style removes from character records; equal keys remove
// the same, so a remembered translation may be reused.
struct TRemoval {
  static constexpr int32_t kPlainCodes[5] = {ZqAT_CharFont, ZqAT_CharCharset, ZqAT_CharFontSize,
                                             ZqAT_CharColor, ZqAT_CharBGColor};
  // When set, a plain code goes only where the character holds the same value as the style;
  // otherwise holding the code at all is enough.
  bool equalValue = false;
  std::array<bool, 5> removes = {};
  std::array<int32_t, 5> values = {};
  bool underline = false;
  bool hasMask = false;
  // These are the bits the style decides, switched on or off; styleOn tells which of them are on.
  int32_t styleBits = 0;  // mask | on
  int32_t styleOn = 0;

  // Lists the fields that Apply reads in a fixed order: five leading numbers, then a pair for each
  // plain code, 15 in all. A field added to Apply has to enter here too, or
  // ADelAllCharAttrDefinedIn would reuse a translation made under other rules.
  std::vector<int32_t> Key() const {
    std::vector<int32_t> key{equalValue, underline, hasMask, styleBits, styleOn};
    for (size_t i = 0; i < removes.size(); ++i) {
      key.push_back(removes[i]);
      key.push_back(values[i]);
    }
    return key;
  }

  void Apply(TZqCharAttr& ca) const {
    for (size_t i = 0; i < removes.size(); ++i) {
      const int32_t code = kPlainCodes[i];
      if (removes[i] && ca.Has(code) && (!equalValue || ca.Value(code) == values[i])) {
        ca.Remove(code);
      }
    }
    if (underline) {
      ca.Remove(ZqAT_UnderlineMode);
      ca.Remove(ZqAT_UnderlineColor);
    }
    // Without a mask the source settles no style bits, so the record keeps both style codes.
    if (!hasMask) return;
    int32_t mask = ca.Has(ZqAT_CharStyleMask) ? ca.Value(ZqAT_CharStyleMask) : 0;
    int32_t on = ca.Has(ZqAT_CharStyleON) ? ca.Value(ZqAT_CharStyleON) : 0;
    if (!equalValue) {
      mask &= ~styleBits;
      on &= ~styleBits;
    } else {
      // A bit goes only if the character and the style agree on its state. With style bits 3 and
      // styleOn 1, a character with mask 3 and on 3 loses bit 0, which is on in both, and keeps
      // bit 1, so both codes end as 2.
      for (int32_t k = 0; k < kStyleBitCount; ++k) {
        const int32_t m = 1 << k;
        if ((styleBits & m) == 0 || ((on & m) != 0) != ((styleOn & m) != 0)) continue;
        mask &= ~m;
        on &= ~m;
      }
    }
    if (ca.Has(ZqAT_CharStyleMask) || ca.Has(ZqAT_CharStyleON)) {
      PutStyleCode(ca, ZqAT_CharStyleMask, mask);
      PutStyleCode(ca, ZqAT_CharStyleON, on);
    }
  }
};

// Reads the source style once, so that the sweep needs no style lookup for each character. A plain
// code that notDefinedIn defines as well is spared; the style bits are judged by the source alone.
TRemoval RemovalOf(TZqTextStyle* source, bool equalValue, TZqTextStyle* notDefinedIn) {
  TRemoval removal;
  removal.equalValue = equalValue;
  for (size_t i = 0; i < removal.removes.size(); ++i) {
    const int32_t code = TRemoval::kPlainCodes[i];
    int32_t value = 0;
    int32_t ignored = 0;
    removal.removes[i] = source->AGet(code, value) &&
                         (notDefinedIn == nullptr || !notDefinedIn->AGet(code, ignored));
    // The value of a code that stays is stored as 0, so that a difference without effect does not
    // make two keys differ.
    removal.values[i] = removal.removes[i] ? value : 0;
  }
  int32_t mask = 0;
  int32_t on = 0;
  removal.hasMask = source->AGet(ZqAT_CharStyleMask, mask);
  const bool hasOn = source->AGet(ZqAT_CharStyleON, on);
  // Either code is enough to touch the underline: a source without a mask but with ON = 4 still
  // takes away underline mode and colour, although hasMask is false.
  removal.underline = ((removal.hasMask ? mask : 0) & kUnderlineBit) != 0 ||
                      ((hasOn ? on : 0) & kUnderlineBit) != 0;
  if (removal.hasMask) {
    removal.styleBits = mask | (hasOn ? on : 0);
    removal.styleOn = hasOn ? on : 0;
  }
  return removal;
}

}  // namespace

// ================================================================= sweeps

void TParagraph::RewriteCharAttrs(TZqStoredCharAttrInterface& attrs, bool loadedToo, int32_t from,
                                  int32_t to, TCharAttrMemo& memo,
                                  const std::function<void(TZqStoredCharAttrInterface&)>& change) {
  auto translate = [&](uint32_t& entry) {
    const uint32_t index = entry & ZqCharAttrIndexMask;
    if (!memo.valid || memo.in != index) {
      attrs.SetCharAttr(index);
      change(attrs);
      memo.in = index;
      memo.out = attrs.GetCharAttr() & ZqCharAttrIndexMask;
      memo.valid = true;
    }
    // Two characters may share an index and differ in flags, so the memo stores bare indexes and
    // the flags come from the entry itself.
    entry = (entry & kFlagByte) | memo.out;
  };
  if (loadedToo) translate(FLoadedCharAttr);
  if (CharAttr.empty()) return;
  from = std::max(from, 0);
  to = std::min(to, CharCount);
  for (int32_t i = from; i < to; ++i) {
    uint32_t entry = CharAttr[i];
    translate(entry);
    CharAttr.Set(i, entry);
  }
}

// Sets the index part to 0 and keeps the flags, whereas ClearCharAttr zeroes whole entries and
// walks the nested paragraphs too. FontSizeAtPosition then finds no record for such an entry and
// uses the inherited size.
void TParagraph::ClearCharAttributes(bool ClearParAttrToo) {
  if (ClearParAttrToo) TZqTextStyle::ClearCharAttributes(false);
  FLoadedCharAttr &= kFlagByte;
  for (int32_t i = 0; i < CharCount && !CharAttr.empty(); ++i)
    CharAttr.Set(i, CharAttr[i] & kFlagByte);
  prop.Include(paprMustInit);
}

// A code outside the character range changes nothing. The loaded entry is swept as well, because
// it is the one entry an empty paragraph has.
void TParagraph::ASetAttrInAllCharsAttr(int32_t Code, int32_t Value) {
  if (Code < ZqFirstCharCode || Code > ZqLastCharCode || RTFProps() == nullptr) return;
  TZqStoredCharAttrInterface attrs(RTFProps());
  TCharAttrMemo memo;
  RewriteCharAttrs(attrs, true, 0, CharCount, memo,
                   [&](TZqStoredCharAttrInterface& a) { a.WriteValue(Code, Value); });
  // The entry of an empty paragraph carries no flags.
  FLoadedCharAttr &= ZqCharAttrIndexMask;
  prop.Include(paprMustInit);
}

// Removes what Source defines from the record of each character, by a TRemoval worked out once
// beforehand. The last index pair stays in the block, so a run of paragraphs with the same entry
// needs the change once. It sets no property flag itself; SetStyle does so after its calls.
void TParagraph::ADelAllCharAttrDefinedIn(const TZqTextStyle* Source, bool AndEqualValue,
                                          TZqTextStyle* AndNotDefinedInStyle) {
  TZqRTFDataBlock* block = RTFDataBlock();
  if (Source == nullptr || block == nullptr) return;
  const TRemoval removal =
      RemovalOf(const_cast<TZqTextStyle*>(Source), AndEqualValue, AndNotDefinedInStyle);
  const std::vector<int32_t> key = removal.Key();
  // The block's last translation serves when it was made for the same
  // source with the same outcome.
  TCharAttrMemo memo;
  // The pointer alone would not be enough: the settings of the style, the equal-value choice or
  // the excluded style may differ from the last sweep, and the key shows that.
  if (block->FFixCharAttrInterfaceLast_Source == Source &&
      block->FFixCharAttrInterfaceLast_Key == key) {
    memo = {true, block->FFixCharAttrInterfaceLast_B, block->FFixCharAttrInterfaceLast_new_a};
  }
  RewriteCharAttrs(block->FixCharAttrInterface(), true, 0, CharCount, memo,
                   [&](TZqStoredCharAttrInterface& a) {
                     TZqCharAttr ca;
                     a.GetCA(ca);
                     removal.Apply(ca);
                     a.SetCA(ca);
                   });
  if (memo.valid) {
    block->FFixCharAttrInterfaceLast_Source = Source;
    block->FFixCharAttrInterfaceLast_Key = key;
    block->FFixCharAttrInterfaceLast_B = memo.in;
    block->FFixCharAttrInterfaceLast_new_a = memo.out;
  }
}

void TParagraph::ADeleteEqualSettings(const TZqTextStyle* style) {
  if (style == nullptr) return;
  TZqTextStyle::ADeleteEqualSettings(style);
  ADelAllCharAttrDefinedIn(style, true, nullptr);
}

// Changes the style in three steps: settings that merely repeat the old style go, the base class
// sets the new element, and then the character codes that the new style defines are removed so
// that it can show through.
void TParagraph::SetStyle(TZqRTFStyleElement* element, bool ClearParStyles, bool ClearCharStyles) {
  if ((ClearParStyles || ClearCharStyles) && BaseStyleNr() != 0 && RTFProps() != nullptr) {
    // This has to come before the base call, since ABaseStyle still returns the old style here. A
    // character size of 1200 goes if the old style also says 1200; a size of 1400 is a deliberate
    // difference and stays at this step.
    if (TZqTextStyle* old = ABaseStyle()) {
      if (ClearParStyles) TZqTextStyle::ADeleteEqualSettings(old);
      if (ClearCharStyles) ADelAllCharAttrDefinedIn(old, true, nullptr);
    }
  }
  TZqTextStyle::SetStyle(element, ClearParStyles, ClearCharStyles);
  if (ClearCharStyles && element != nullptr) {
    // Here the value does not matter: if the new style defines a size, the 1400 kept above goes as
    // well.
    ADelAllCharAttrDefinedIn(element->GetTextStyle(), false, nullptr);
  }
  prop.Include(paprMustInit);
  prop.Include(paprMustReformat);
}

// Applies one operation to one code in Len characters from StartPos. The loaded entry is not
// passed on, so the entry of an empty paragraph does not change.
void TParagraph::CharAttrModify(int32_t ZqAT_Code, int32_t Value, TZqCharAttrModifyMode ModifyMode,
                                int32_t StartPos, int32_t Len) {
  if (ZqAT_Code < ZqFirstCharCode || ZqAT_Code > ZqLastCharCode || RTFProps() == nullptr ||
      !NeedAttr()) {
    return;
  }
  if (ModifyMode == zqSetColorValue) {
    // The colour is turned into its stored number once, before the sweep; after that it is set
    // like any other value.
    Value = RTFProps()->AddColor(static_cast<TColor>(Value));
    ModifyMode = zqSetValue;
  }
  StartPos = std::max(StartPos, 0);
  // Limiting Len by the characters left, rather than limiting the sum, keeps a very large Len from
  // overflowing: StartPos 3 with 10 characters gives at most 3 + 7 = 10.
  const int32_t end = StartPos + std::min(Len, CharCount - StartPos);
  TZqStoredCharAttrInterface attrs(RTFProps());
  TCharAttrMemo memo;
  RewriteCharAttrs(attrs, false, StartPos, end, memo, [&](TZqStoredCharAttrInterface& a) {
    int32_t current = 0;
    a.ReadValue(ZqAT_Code, current);
    switch (ModifyMode) {
      case zqSetValue:
      case zqSetColorValue:
        a.WriteValue(ZqAT_Code, Value);
        break;
      case zqDelete:
        a.DeleteValue(ZqAT_Code);
        break;
      case zqAddValue:
        a.WriteValue(ZqAT_Code, current + Value);
        break;
      case zqSubtractValue:
        // The difference stops at 0: 5 less 8 stores 0.
        a.WriteValue(ZqAT_Code, std::max(current - Value, 0));
        break;
      case zqOrValue:
        a.WriteValue(ZqAT_Code, current | Value);
        break;
      case zqAndNotValue:
        a.WriteValue(ZqAT_Code, current & ~Value);
        break;
    }
  });
  // Font and size can change the widths of characters, so these two codes ask for a new
  // initialisation of the paragraph.
  if (ZqAT_Code == ZqAT_CharFont || ZqAT_Code == ZqAT_CharFontSize) prop.Include(paprMustInit);
}

void TParagraph::ClearCharAttr(bool ClearParAttrToo) {
  (void)ClearParAttrToo;  // the paragraph attributes stay in any case
  for (TParagraph* p = this; p != nullptr; p = p->NextWithin(this)) {
    // The fill runs over the whole array, so the spare entries behind the text are zeroed too.
    p->CharAttr.Fill(0, p->CharAttr.size(), 0u);
    p->FLoadedCharAttr = 0;
  }
}

// ======================================================= entries at places

uint32_t TParagraph::GetCharAttr(int32_t posinpar) const {
  if (CharCount == 0) return FLoadedCharAttr;
  if (CharAttr.empty()) return 0;
  return CharAttr[std::clamp(posinpar, 0, CharCount - 1)];
}

// Stores Value whole, so the caller has to include the flag bits that are to survive. If the
// document uses no attributes, NeedAttr fails and text stays without entries.
void TParagraph::SetCharAttr(int32_t posinpar, uint32_t Value) {
  if (CharCount == 0) {
    FLoadedCharAttr = Value;
    return;
  }
  if (!NeedAttr()) return;
  CharAttr.Set(std::clamp(posinpar, 0, CharCount - 1), Value);
  prop.Include(paprMustInit);
}

uint32_t TParagraph::GetFirstCharAttr() const {
  if (CharCount == 0) return FLoadedCharAttr;
  if (CharAttr.empty()) return 0;
  for (int32_t i = 0; i < CharCount; ++i) {
    // Objects are passed over so that the first real character decides; a text of objects alone
    // falls through to its last entry.
    if (!IsCharObject(i)) return CharAttr[i];
  }
  return CharAttr[CharCount - 1];
}

// Finds the entry that text typed at posinpar would take. False means this paragraph cannot
// decide, being empty or protected throughout, and GetCharAttrIndexAt then turns to its
// neighbours. Text without an entry array does decide, with entry 0.
bool TParagraph::TypingEntryHere(int32_t posinpar, const TZqInternalCheckProtect& CheckProtection,
                                 uint32_t& entry) {
  if (CharCount == 0) return false;
  if (CharAttr.empty()) {
    entry = 0;
    return true;
  }
  int32_t pos = std::clamp(posinpar, 0, CharCount - 1);
  auto isProtected = [&](int32_t i) {
    return CheckProtection && !CheckProtection(this, i, false).Empty();
  };
  if (CheckProtection) {
    int32_t found = -1;
    // A protected position first tries the character before it, then searches forward, and only
    // then backward. With characters 4 to 6 protected, position 4 takes character 3, while
    // position 5 finds 4 to 6 protected and takes 7.
    const int32_t start = isProtected(pos) && pos > 0 ? pos - 1 : pos;
    for (int32_t i = start; i < CharCount && found < 0; ++i) {
      if (!isProtected(i)) found = i;
    }
    for (int32_t i = pos; i >= 0 && found < 0; --i) {
      if (!isProtected(i)) found = i;
    }
    if (found < 0) return false;  // only protected text
    pos = found;
  }
  if (pos > 0) {
    // At a blank after a word, typing continues the word's attributes.
    const bool takePrevious =
        CharItem[pos] <= 32 && CharItem[pos - 1] > 32 && !isProtected(pos - 1);
    // In "ab cd", position 2 is the blank after b and takes the entry of character 1; position 3
    // takes its own.
    entry = CharAttr[takePrevious ? pos - 1 : pos];
    return true;
  }
  if (isProtected(0)) return false;
  entry = CharAttr[0];
  return true;
}

uint32_t TParagraph::GetCharAttrIndexAt(int32_t posinpar,
                                        const TZqInternalCheckProtect& CheckProtection) {
  uint32_t entry = 0;
  if (TypingEntryHere(posinpar, CheckProtection, entry)) return entry;
  // Empty or wholly protected: the end of an earlier paragraph decides.
  for (TParagraph* p = prev(); p != nullptr; p = p->prev()) {
    if (p->TypingEntryHere(p->CharCount, CheckProtection, entry)) return entry;
  }
  // The following paragraph is asked last, by its first character and without a protection check;
  // if it has no entries either, the result is 0.
  const TParagraph* next = Next();
  if (next == nullptr || next->CharCount == 0 || next->CharAttr.empty()) return 0;
  return next->CharAttr[0];
}

void TParagraph::GetCharAttrAt(int32_t posinpar, TZqCharAttr& ca,
                               const TZqInternalCheckProtect& CheckProtection) {
  // Cleared first, so that the early returns below hand back an empty record and not the caller's
  // old one.
  ca = TZqCharAttr();
  TZqRTFProps* props = RTFProps();
  if (props == nullptr) return;
  if (CharCount > 0 && CharAttr.empty()) {
    // Text without attributes shows the document's plain-text attributes.
    if (TZqRTFDataCollectionBase* data = RTFDataCollection()) ca = data->ANSITextAttr()->CA();
    return;
  }
  props->Attributes()->GetCharAttr(GetCharAttrIndexAt(posinpar, CheckProtection), ca);
}

std::unique_ptr<TZqStoredCharAttrInterface> TParagraph::GetCharAttrInterface(int32_t posinpar) {
  TZqRTFDataCollectionBase* data = RTFDataCollection();
  auto attrs = data != nullptr ? std::make_unique<TZqStoredCharAttrInterface>(data)
                               : std::make_unique<TZqStoredCharAttrInterface>(RTFProps());
  TZqCharAttr ca;
  GetCharAttrAt(posinpar, ca);
  attrs->SetCA(ca);
  return attrs;
}

// A position outside the text and a paragraph without a data block both answer true, text without
// entries false, so a caller has to check the position if that matters. The test sees the
// character's own record, not bits inherited from a style.
bool TParagraph::IsCharStyle(int32_t posinpar, int32_t ZqSTY_Flag) const {
  if (posinpar < 0 || posinpar >= CharCount || RTFDataBlock() == nullptr) return true;
  TZqCharAttr record;
  if (CharAttr.empty() || RTFProps() == nullptr) return false;
  RTFProps()->Attributes()->GetCharAttr(CharAttr[posinpar], record);
  return record.Has(ZqAT_CharStyleON) && (record.Value(ZqAT_CharStyleON) & ZqSTY_Flag) != 0;
}

int32_t TParagraph::FontSizeAtPosition(int32_t x) {
  x = std::clamp(x, 0, std::max(CharCount - 1, 0));
  const uint32_t entry = CharCount == 0 ? FLoadedCharAttr : (CharAttr.empty() ? 0 : CharAttr[x]);
  // Index 0 means the character has no record of its own. Then, and when the record sets no size,
  // the inherited size counts, with 1100 if none is found.
  if ((entry & ZqCharAttrIndexMask) != 0 && RTFProps() != nullptr) {
    TZqCharAttr record;
    RTFProps()->Attributes()->GetCharAttr(entry, record);
    if (record.Has(ZqAT_CharFontSize)) return record.Value(ZqAT_CharFontSize);
  }
  return AGetDefInherited(ZqAT_CharFontSize, 1100);
}

// ================================================================== flags

void TParagraph::AddFlagAttr(int32_t A, int32_t a, uint32_t Flag) {
  a = std::min(a, CharCount);
  A = std::max(A, 0);
  if (A >= a || !NeedAttr()) return;
  for (int32_t i = A; i < a; ++i) CharAttr.Set(i, CharAttr[i] | (Flag & kFlagByte));
}

void TParagraph::DelFlagAttr(int32_t A, int32_t a, uint32_t Flag) {
  a = std::min(a, CharCount);
  A = std::max(A, 0);
  if (A >= a || !NeedAttr()) return;
  for (int32_t i = A; i < a; ++i) CharAttr.Set(i, CharAttr[i] & ~(Flag & kFlagByte));
}

// Packs the arrays in place in one pass: i reads and kept writes, and as kept is at most i, no
// character is overwritten before it is read. The dropped table then turns old positions into new
// ones for the drop cap, markers and lines.
bool TParagraph::DeleteMarkedChar(bool ChildrenToo) {
  bool removed = false;
  if (!CharAttr.empty()) {
    // dropped[i]: marked characters before position i.
    std::vector<int32_t> dropped(static_cast<size_t>(CharCount) + 1, 0);
    int32_t kept = 0;
    bool objectsDropped = false;
    const int32_t indexCount = static_cast<int32_t>(_CharObjectIndex.size());
    for (int32_t i = 0; i < CharCount; ++i) {
      // With marks on characters 2 and 5 the table runs 0, 0, 0, 1, 1, 1, 2, so old position 4
      // becomes 4 - 1 = 3.
      dropped[i + 1] = dropped[i];
      if ((CharAttr[i] & ZqCharFlagDeleteMark) != 0) {
        ++dropped[i + 1];
        objectsDropped = objectsDropped || GetObjectIndex(i) != 0;
        continue;
      }
      CharItem[kept] = CharItem[i];
      CharAttr.Set(kept, CharAttr[i]);
      if (!CharPos.empty()) CharPos.Set(kept, CharPos[i]);
      // The index array may be shorter than the text; a character behind its end counts as having
      // index 0.
      if (kept < indexCount) _CharObjectIndex[kept] = i < indexCount ? _CharObjectIndex[i] : 0;
      ++kept;
    }
    const int32_t gone = CharCount - kept;
    if (gone > 0) {
      removed = true;
      // The drop cap hears only of its own losses: with 3 letters and marks on 1 and 5, dropped[3]
      // is 1.
      const int32_t dropCapLetters = ZqDropCapOf(AGetDef(ZqAT_DropCap, 0)).Letters;
      if (dropCapLetters > 0) {
        ZqDropCapCharsDeleted(this, 0, dropped[std::min(dropCapLetters, CharCount)]);
      }
      std::fill(CharItem.begin() + kept, CharItem.begin() + CharCount, 0);
      CharAttr.Fill(kept, CharCount, 0u);
      if (!CharPos.empty()) CharPos.Fill(kept, CharCount, TZqCharPos());
      if (indexCount > 0) {
        // Only marks within the array's own length shorten it, so the total in gone would be wrong
        // for a short array.
        _CharObjectIndex.resize(
            static_cast<size_t>(indexCount - dropped[std::min(indexCount, CharCount)]));
      }
      if (TZqRTFDataCursor* cursor = MarkerCursor()) {
        bool anyHere = false;
        for (int32_t id = 1; id <= cursor->MarkerCount(); ++id) {
          TZqDroppedTextMarkers* marker = cursor->Marker(id);
          if (marker->ThePar != this) continue;
          anyHere = true;
          // The clamp keeps the table lookup in range. A marker on a dropped character ends up at
          // the next kept one.
          const int32_t p = std::clamp(marker->posinpar, 0, CharCount);
          marker->posinpar = std::max(marker->posinpar - dropped[p], 0);
        }
        if (!anyHere) prop.Exclude(paprHasDroppedMarker);
      }
      // The lines keep covering the same characters.
      for (TLine& line : Lines) {
        // Both ends are looked up by old positions. A line over characters 4 to 9 with marks on 2
        // and 5 has dropped[4] = 1 and dropped[10] = 2, so it becomes start 3, length 5.
        const int32_t start = std::clamp(line.CharStart, 0, CharCount);
        const int32_t end = std::clamp(line.CharStart + line.CharPLen, start, CharCount);
        line.CharPLen -= dropped[end] - dropped[start];
        line.CharStart -= dropped[start];
      }
      // The length changes after the steps above, since they index the table and the arrays by the
      // old one.
      CharCount = kept;
      LengthChanged();
      if (objectsDropped) OptimizeObjectRefs();
      prop.Include(paprMustInit);
    }
    prop.Exclude(paprHasMarkedChar);
  }
  if (ChildrenToo) {
    for (TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) {
      if (c->DeleteMarkedChar(true)) removed = true;
    }
  }
  return removed;
}
