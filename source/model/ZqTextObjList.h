// An indexed list of text objects in which each entry holds an object (or
// the opening object of a pair), its closing object and a tag of the
// list's user. Readers keep the fields still open in it; the editor
// collects fields with their closing objects. The list owns no object.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

class TStrings;
class TZqTextObj;

ZQ_DECLARE_EXCEPTION(EZqTextObjListError, Exception)

struct TZqTextObjListItem {
  TZqTextObj* Single = nullptr;
  TZqTextObj* Closing = nullptr;
  int32_t Tag = 0;
};

class TZqTextObjList : public TObject {
public:
  static constexpr int32_t kInitialCapacity = 20;
  static constexpr int32_t kGrowBy = 50;

  TZqTextObjList();
  ~TZqTextObjList() override;
  TZqTextObjList(const TZqTextObjList&) = delete;
  TZqTextObjList& operator=(const TZqTextObjList&) = delete;

  TZqTextObjList* ObjList() { return this; }
  int32_t Count() const { return FItemCount; }
  int32_t Capacity() const { return FItemMax; }

  void Add(TZqTextObj* object);
  void Add(TZqTextObj* Opening, TZqTextObj* Closing);
  void Delete(int32_t n);
  // Answers whether entries remain; false (nothing changed) when empty.
  bool DeleteLast();
  void Clear();

  // Indexed access; a position outside 0..Count-1 raises.
  TZqTextObj* GetAItem(int32_t n) const;
  void SetAItem(int32_t n, TZqTextObj* object);
  TZqTextObj* GetAClosing(int32_t n) const;
  void SetAClosing(int32_t n, TZqTextObj* object);
  int32_t GetATag(int32_t n) const;
  void SetATag(int32_t n, int32_t tag);
  UnicodeString GetAName(int32_t n) const;
  void SetAName(int32_t n, const UnicodeString& name);
  UnicodeString GetASource(int32_t n) const;
  void SetASource(int32_t n, const UnicodeString& source);

  TZqTextObj* First() const;
  TZqTextObj* FirstClosing() const;
  TZqTextObj* Last() const;
  TZqTextObj* LastClosing() const;

  // Searches answer the index or -1.
  int32_t IndexOf(const TZqTextObj* object) const;
  int32_t IndexOfClosing(const TZqTextObj* object) const;
  int32_t IndexOfName(const UnicodeString& name) const;
  int32_t IndexOfSource(const UnicodeString& source, bool StartWith) const;
  // By the objects' pair tags.
  int32_t IndexOfTag(intptr_t value) const;
  int32_t IndexOfTagBackwards(intptr_t value) const;

  // Dest gets, per entry, the object's name with the object attached.
  void AssignTo(TStrings* Dest) const;

  UnicodeString StringParam;
  uint32_t IntParam = 0;
  TObject* ObjParam = nullptr;

private:
  const TZqTextObjListItem& Checked(int32_t n) const;
  TZqTextObjListItem& Checked(int32_t n);
  TZqTextObjListItem& NewEntry();

  std::vector<TZqTextObjListItem> FItems;
  int32_t FItemMax = 0;
  int32_t FItemCount = 0;
};
