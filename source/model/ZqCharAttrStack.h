// The character attributes that span, hyperlink, bookmark and code objects
// open and close while text is walked: a stack of saved records and the
// current record (the base record plus everything the open objects
// applied). Whoever walks text clears it first and feeds it every text
// object in text order.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/object.h"
#include "source/model/ZqAttrCache.h"

class TZqRTFDataCollectionBase;
class TZqTextObj;
class TZqTextStyle;

class TZqCharAttrStack : public TObject {
public:
  static constexpr int32_t kGrowBy = 10;

  explicit TZqCharAttrStack(TZqRTFDataCollectionBase* Collection) : FCollection(Collection) {}

  // Saves the current record; the current record stays as it is.
  void Push();
  // Restores the last saved record; false when none is saved.
  bool Pop();
  // An opening object saves the current record and applies its styles;
  // the closing partner of the object on top restores it. True when the
  // current record changed.
  bool Handle(const TZqTextObj* txtobj);
  // Empty stack, empty record, not used. The capacity stays.
  void Clear();
  bool Used() const { return FUsed || cacount > 0; }
  void SetUsed(bool value) { FUsed = value; }

  int32_t Count() const { return cacount; }
  int32_t Capacity() const { return static_cast<int32_t>(castack.size()); }
  // The id (the opening object's tag) of the record on top; 0 when empty.
  intptr_t TopID() const { return cacount > 0 ? castackids[static_cast<size_t>(cacount - 1)] : 0; }
  TZqRTFDataCollectionBase* Collection() const { return FCollection; }

  // The current record.
  TZqCharAttr ca;

private:
  // The style an opening object names, or nil.
  TZqTextStyle* NamedStyle(const TZqTextObj& obj, bool codeChecksParStyles) const;

  std::vector<TZqCharAttr> castack;
  std::vector<intptr_t> castackids;
  int32_t cacount = 0;
  TZqRTFDataCollectionBase* FCollection;
  bool FUsed = false;
};
