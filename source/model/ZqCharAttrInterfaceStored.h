// Character attributes held outside the text: a stand-alone record with a
// remembered cache index (readers, sweeps and blocks collect attributes in
// one), and a record a document or finder owns that reports writes through
// its apply event.
#pragma once

#include <cstdint>
#include <functional>

#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterface.h"

class TZqRTFDataCollectionBase;
class TZqRTFProps;

class TZqStoredCharAttrInterface : public TZqAbstractCharAttrInterface {
public:
  // Bound to a document's properties, or to properties given directly.
  explicit TZqStoredCharAttrInterface(TZqRTFDataCollectionBase* RTFData);
  explicit TZqStoredCharAttrInterface(TZqRTFProps* RTFProps);

  // The remembered index while it matches the record, else the record's
  // cache index (then remembered).
  uint32_t GetCharAttr() override;
  // The record of a cache index; the flag byte is ignored.
  void SetCharAttr(uint32_t index) override;
  bool ReadValue(int32_t code, int32_t& value) override;
  // Values and codes out of range, and ignored codes, are left alone.
  void WriteValue(int32_t code, int32_t value) override;
  void DeleteValue(int32_t code) override;
  TZqRTFProps* RTFProps() override;
  using TZqAbstractCharAttrInterface::Clear;
  // Back to the default record, or to only the ignored codes, or empty.
  void Clear() override;
  bool EndUpdate() override;
  void SetCharStyles(int32_t ZqSTY_mask, int32_t ZqSTY_on) override;

  void SetCA(const TZqCharAttr& source);
  void GetCA(TZqCharAttr& dest) const { dest = ca; }
  const TZqCharAttr& CA() const { return ca; }
  // The caller vouches that index is the cache index of the record.
  void SetKnownCharAttr(uint32_t index);

  // Codes (bit c - 1 for code c) that writes leave alone and Clear keeps.
  uint32_t IgnoredAttr() const { return FIgnoredAttr; }
  void SetIgnoredAttr(uint32_t mask) { FIgnoredAttr = mask; }
  // The record Clear restores; nullptr for none.
  void SetDefaultCA(const TZqCharAttr* defaultCA);
  bool HasDefaultCA() const { return FHasDefaultCA; }

private:
  TZqRTFDataCollectionBase* FRTFData = nullptr;
  TZqRTFProps* ThisRTFProps = nullptr;
  uint32_t FLastIndex = 0;
  uint32_t FIgnoredAttr = 0;
  bool FLastIndexValid = false;
  TZqCharAttr ca;
  bool FHasDefaultCA = false;
  TZqCharAttr FDefaultCA;
};

class TZqOwnedCharAttrInterface;
// Receives the codes (with their values) written since the last apply.
using TZqOwnedCharAttrApplyEvent =
    std::function<void(TZqOwnedCharAttrInterface* Sender, const TZqCharAttr& changed)>;

class TZqOwnedCharAttrInterface : public TZqAbstractCharAttrInterface {
public:
  TZqOwnedCharAttrInterface(TZqRTFDataCollectionBase* RTFData, TZqOwnedCharAttrApplyEvent OnApply);

  uint32_t GetCharAttr() override;
  void SetCharAttr(uint32_t index) override;
  bool ReadValue(int32_t code, int32_t& value) override;
  // Values 0..65534 are stored and reported; a larger value raises
  // ERangeError "Value too large for a char attr" and changes nothing; a
  // negative value deletes the code without report.
  void WriteValue(int32_t code, int32_t value) override;
  void DeleteValue(int32_t code) override;
  TZqRTFProps* RTFProps() override;
  using TZqAbstractCharAttrInterface::Clear;
  void Clear() override;
  void BeginUpdate() override;
  // Reports the writes of the batch when it closes the outermost one.
  bool EndUpdate() override;
  void SetCharStyles(int32_t ZqSTY_mask, int32_t ZqSTY_on) override;

  // Collects what several records have in common: the first record after
  // Clear is taken whole, later ones remove the codes whose values differ.
  void Add(const TZqCharAttr& selectionCA);
  // While locked, every change and report is suppressed.
  void LockChanging() { ++FLockChanging; }
  void UnlockChanging() { --FLockChanging; }
  // Reports the codes written since the last report.
  void Apply();
  // Switches the bits of code 7 off when any of them is on, else on.
  void ToggleCharstyle(int32_t ZqSTY_code);

  const TZqCharAttr& CA() const { return ca; }

  TZqOwnedCharAttrApplyEvent FOnApply;

private:
  bool ChangesLocked() const { return FLockChanging > 0; }

  TZqRTFDataCollectionBase* FRTFData;
  bool FFirstCA = true;
  int32_t FLocked = 0;
  int32_t FLockChanging = 0;
  TZqCharAttr ca;
  TZqCharAttr writeca;
};
