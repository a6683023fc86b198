/*
 * Implements two holders of one character attribute record, both reading and writing by code
 * number. The stored variant remembers the cache index of its record: a change to the record drops
 * the index, and the next GetCharAttr looks it up again. The owned variant keeps a second record
 * of the codes written since the last report and hands it to its apply event, at once or when the
 * outermost batch closes. Its lock counter suppresses changes and reports alike. Both reach the
 * attribute cache through the document properties and fall back to index 0 without them.
 */
#include "source/model/ZqCharAttrInterfaceStored.h"

#include "platform/rtl/exceptions.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

namespace {

// Keeps the low 24 bits, which are the cache index, and drops the flag byte above them: 0x81000005
// becomes 5.
constexpr uint32_t kIndexMask = 0x00FFFFFF;
constexpr int32_t kMaxStoredValue = 0xFFFF;
// The owned record reserves the highest 16-bit value.
constexpr int32_t kMaxOwnedValue = 0xFFFE;

bool IsCharCode(int32_t code) { return code >= ZqFirstCharCode && code <= ZqLastCharCode; }

// On false the output value is left as the caller had it, so it must not be read then. The range
// test comes first, so the record is not asked about a code outside the character range.
bool ReadCode(const TZqCharAttr& ca, int32_t code, int32_t& value) {
  if (!IsCharCode(code) || !ca.Has(code)) return false;
  value = ca.Value(code);
  return true;
}

// The record of a cache index of the properties; empty (index 0) without
// properties or for an index the cache does not hold.
uint32_t LoadCacheRecord(TZqRTFProps* props, uint32_t index, TZqCharAttr& ca) {
  if (props == nullptr || !props->Attributes()->GetCharAttr(index & kIndexMask, ca)) {
    // The caller's record may hold earlier attributes, so it is emptied to match the returned
    // index 0.
    ca = TZqCharAttr();
    return 0;
  }
  return index & kIndexMask;
}

uint32_t CacheIndexOf(TZqRTFProps* props, const TZqCharAttr& ca) {
  return props != nullptr ? static_cast<uint32_t>(props->Attributes()->GetIndex(ca)) : 0;
}

}  // namespace

// --------------------------------------------------------------- stored

TZqStoredCharAttrInterface::TZqStoredCharAttrInterface(TZqRTFDataCollectionBase* RTFData)
    : FRTFData(RTFData) {
  // With no default record and no ignored codes yet, this leaves an empty record whose index 0 is
  // already valid.
  Clear();
}

TZqStoredCharAttrInterface::TZqStoredCharAttrInterface(TZqRTFProps* RTFProps)
    : ThisRTFProps(RTFProps) {
  Clear();
}

TZqRTFProps* TZqStoredCharAttrInterface::RTFProps() {
  // Properties given directly win. Otherwise the collection is asked on each call, so nothing is
  // remembered that could go stale.
  if (ThisRTFProps != nullptr) return ThisRTFProps;
  return FRTFData != nullptr ? FRTFData->RTFProps() : nullptr;
}

uint32_t TZqStoredCharAttrInterface::GetCharAttr() {
  if (!FLastIndexValid) {
    TZqRTFProps* props = RTFProps();
    // The 0 is returned without being marked valid, so a later call looks the index up once
    // properties are available.
    if (props == nullptr) return 0;
    FLastIndex = CacheIndexOf(props, ca);
    FLastIndexValid = true;
  }
  return FLastIndex;
}

void TZqStoredCharAttrInterface::SetCharAttr(uint32_t index) {
  // An index the cache does not hold stands for the empty record, so the
  // remembered index stays that of the record.
  FLastIndex = LoadCacheRecord(RTFProps(), index, ca);
  FLastIndexValid = true;
}

void TZqStoredCharAttrInterface::SetCA(const TZqCharAttr& source) {
  ca = source;
  FLastIndexValid = false;
}

// The index is taken as given, flag byte included, and the record is not loaded from it. A wrong
// index would be returned by GetCharAttr until the next change.
void TZqStoredCharAttrInterface::SetKnownCharAttr(uint32_t index) {
  FLastIndex = index;
  FLastIndexValid = true;
}

// The record is copied, so the caller's may go away afterwards. The current record stays as it is
// until Clear runs.
void TZqStoredCharAttrInterface::SetDefaultCA(const TZqCharAttr* defaultCA) {
  FHasDefaultCA = defaultCA != nullptr;
  FDefaultCA = defaultCA != nullptr ? *defaultCA : TZqCharAttr();
}

bool TZqStoredCharAttrInterface::ReadValue(int32_t code, int32_t& value) {
  return ReadCode(ca, code, value);
}

void TZqStoredCharAttrInterface::WriteValue(int32_t code, int32_t value) {
  // The code is checked before its bit is formed, because Bit is meant for character codes. Too
  // large a value is dropped quietly here, unlike in the owned record, which raises.
  if (!IsCharCode(code) || value > kMaxStoredValue || (FIgnoredAttr & TZqCharAttr::Bit(code))) {
    return;
  }
  if (value < 0) {
    ca.Remove(code);
  } else {
    ca.Set(code, value);
  }
  FLastIndexValid = false;
}

void TZqStoredCharAttrInterface::DeleteValue(int32_t code) { WriteValue(code, -1); }

void TZqStoredCharAttrInterface::Clear() {
  // A default record takes precedence, and the ignored codes are then not looked at.
  if (FHasDefaultCA) {
    ca = FDefaultCA;
  } else if (FIgnoredAttr != 0) {
    TZqCharAttr kept;
    for (int32_t code = ZqFirstCharCode; code <= ZqLastCharCode; ++code) {
      if ((FIgnoredAttr & TZqCharAttr::Bit(code)) != 0 && ca.Has(code)) {
        kept.Set(code, ca.Value(code));
      }
    }
    ca = kept;
  } else {
    ca = TZqCharAttr();
  }
  // Index 0 stands for the empty record, so it can be remembered without a lookup. A record with
  // content must be looked up first.
  FLastIndexValid = ca.Mask() == 0;
  if (FLastIndexValid) FLastIndex = 0;
}

bool TZqStoredCharAttrInterface::EndUpdate() {
  const bool applied = TZqAbstractCharAttrInterface::EndUpdate();
  FLastIndexValid = false;
  return applied;
}

void TZqStoredCharAttrInterface::SetCharStyles(int32_t ZqSTY_mask, int32_t ZqSTY_on) {
  ZqMergeCharStyles(ca, ZqSTY_mask, ZqSTY_on);
  // The merge changes the record without passing through WriteValue, so the remembered index has
  // to be dropped here.
  FLastIndexValid = false;
}

// ---------------------------------------------------------------- owned

TZqOwnedCharAttrInterface::TZqOwnedCharAttrInterface(TZqRTFDataCollectionBase* RTFData,
                                                     TZqOwnedCharAttrApplyEvent OnApply)
    : FOnApply(std::move(OnApply)), FRTFData(RTFData) {}

TZqRTFProps* TZqOwnedCharAttrInterface::RTFProps() {
  return FRTFData != nullptr ? FRTFData->RTFProps() : nullptr;
}

uint32_t TZqOwnedCharAttrInterface::GetCharAttr() { return CacheIndexOf(RTFProps(), ca); }

void TZqOwnedCharAttrInterface::SetCharAttr(uint32_t index) {
  // Loading replaces the record without noting any written code, so it causes no report.
  if (!ChangesLocked()) LoadCacheRecord(RTFProps(), index, ca);
}

bool TZqOwnedCharAttrInterface::ReadValue(int32_t code, int32_t& value) {
  return ReadCode(ca, code, value);
}

void TZqOwnedCharAttrInterface::WriteValue(int32_t code, int32_t value) {
  // The lock is tested before the value, so while locked even a too large value returns quietly
  // instead of raising.
  if (ChangesLocked() || !IsCharCode(code)) return;
  if (value > kMaxOwnedValue) throw ERangeError("Value too large for a char attr");
  if (value < 0) {
    ca.Remove(code);
    return;
  }
  ca.Set(code, value);
  // Collects what the next report will contain. Inside a batch several codes gather here, and a
  // code written twice is reported once with its last value.
  writeca.Set(code, value);
  Apply();
}

void TZqOwnedCharAttrInterface::DeleteValue(int32_t code) {
  if (!ChangesLocked() && IsCharCode(code)) ca.Remove(code);
}

void TZqOwnedCharAttrInterface::Clear() {
  if (ChangesLocked()) return;
  // Makes the next Add take its record whole instead of comparing it with the emptied one.
  FFirstCA = true;
  ca = TZqCharAttr();
  writeca = TZqCharAttr();
}

void TZqOwnedCharAttrInterface::Add(const TZqCharAttr& selectionCA) {
  if (ChangesLocked()) return;
  if (FFirstCA) {
    ca = selectionCA;
    FFirstCA = false;
    return;
  }
  for (int32_t code = ZqFirstCharCode; code <= ZqLastCharCode; ++code) {
    // For example, codes 1 and 2 holding 5 and 7 meet a record holding 5 and 9: code 1 stays with
    // 5 and code 2 is removed.
    if (ca.Has(code) && selectionCA.Has(code) && ca.Value(code) != selectionCA.Value(code)) {
      // Unset codes hold 0, so equal attributes stay one cache entry.
      ca.Remove(code);
    }
  }
}

void TZqOwnedCharAttrInterface::BeginUpdate() { ++FLocked; }

bool TZqOwnedCharAttrInterface::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the counter cannot become negative
  // and unbalance later batches.
  if (FLocked <= 0) return false;
  if (--FLocked > 0) return false;
  Apply();
  return true;
}

void TZqOwnedCharAttrInterface::Apply() {
  // Inside a batch the written codes stay in writeca, and EndUpdate calls again when the counter
  // is back at 0. An empty list produces no event.
  if (ChangesLocked() || FLocked > 0 || writeca.Mask() == 0) return;
  // The report is taken before the event runs, so writes made by the
  // event itself are reported on their own.
  const TZqCharAttr changed = writeca;
  writeca = TZqCharAttr();
  if (FOnApply) FOnApply(this, changed);
}

void TZqOwnedCharAttrInterface::SetCharStyles(int32_t ZqSTY_mask, int32_t ZqSTY_on) {
  if (!ChangesLocked()) ZqMergeCharStyles(ca, ZqSTY_mask, ZqSTY_on);
}

void TZqOwnedCharAttrInterface::ToggleCharstyle(int32_t ZqSTY_code) {
  if (ChangesLocked()) return;
  InBatch([&] {
    // A record value has 16 bits, so higher bits of the argument are cut off.
    const int32_t bits = ZqSTY_code & 0xFFFF;
    int32_t on = ca.Has(ZqAT_CharStyleON) ? ca.Value(ZqAT_CharStyleON) : 0;
    // One common bit is enough to switch the whole group off: on 6 with bits 3 gives 4. With on 4
    // and bits 3 there is none in common, so the result is 7.
    if ((on & bits) != 0) {
      on &= ~bits;
    } else {
      on |= bits;
    }
    ca.Set(ZqAT_CharStyleON, on);
  });
}
