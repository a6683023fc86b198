/*
 * Keeps named items of text or bytes, finds them by a linear search and stores the byte items in a
 * small binary form. The lookups go through Find, where name and mode together are the key, or
 * FindVar, where the name alone counts. The methods that add by name search first and call NewItem
 * only on a miss, so they do not create a second item for the same key. Saving and loading share
 * the two integer helpers, which fix the byte order of the stored form.
 */
#include "source/model/ZqRTFExtraData.h"

#include <cstdint>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"

namespace {

const char16_t* const kStandardRTFInfoNames[] = {
    u"Title",     u"Subject", u"Author",  u"Keywords", u"Operator", u"DocComm",
    u"Generator", u"Manager", u"Company", u"Category", u"HLinkBase"};

// The size test comes first, so a name shorter than the prefix fails instead of being compared in
// part. An empty prefix matches every name.
bool NameStartsWith(std::u16string_view name, std::u16string_view prefix) {
  return name.size() >= prefix.size() && SameText(name.substr(0, prefix.size()), prefix);
}

// Lowest byte first whatever the machine's own order: a length of 300 is written as 2C 01 00 00.
void WriteInt32(TStream& s, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  s.WriteBuffer(bytes, 4);
}

// On a short read the result is false and value keeps what it had. The bytes are widened to
// unsigned before the shift, so a high top byte cannot run into the sign bit of an int.
bool ReadInt32(TStream& s, uint32_t& value) {
  uint8_t bytes[4];
  if (s.Read(bytes, 4) != 4) return false;
  value = bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
          (uint32_t{bytes[3]} << 24);
  return true;
}

}  // namespace

// ================================================================= item

TZqRTFExtraDataItem::TZqRTFExtraDataItem(TCollection* Collection) : TCollectionItem(Collection) {}

TZqRTFExtraDataItem::~TZqRTFExtraDataItem() = default;

// Name, mode, options and sub-type stay, so the item is still found under its key afterwards.
void TZqRTFExtraDataItem::Clear() {
  FText.clear();
  FData.Clear();
}

void TZqRTFExtraDataItem::Assign(const TPersistent* Source) {
  const auto* other = dynamic_cast<const TZqRTFExtraDataItem*>(Source);
  if (other == nullptr) return TCollectionItem::Assign(Source);
  // Without this, assigning an item to itself would clear the data before copying it.
  if (other == this) return;
  FName = other->FName;
  FText = other->FText;
  FMode = other->FMode;
  FOptions = other->FOptions;
  FSubType = other->FSubType;
  FData.Clear();
  if (FMode == zqxData && other->FData.Size() > 0) {
    FData.WriteBuffer(other->FData.Memory(), other->FData.Size());
    // Writing left the position at the end; a reader of the copy starts at the first byte.
    FData.SetPosition(0);
  }
}

void TZqRTFExtraDataItem::Setdata(TStream* stream) {
  if (stream == nullptr) {
    FData.Clear();
    return;
  }
  if (stream == &FData) {
    // Appending the data to itself doubles it; the copy is read before the
    // stream grows.
    TMemoryStream copy;
    FData.SaveToStream(copy);
    FData.Seek(0, soEnd);
    FData.CopyFrom(copy, 0);
    return;
  }
  // Earlier reads may have left the position inside the data, and copying from there would
  // overwrite bytes instead of appending.
  FData.Seek(0, soEnd);
  FData.CopyFrom(*stream, 0);
}

// Only the value that fits the mode is shown: Title= "Report" for text, Logo (12 Bytes) for data.
// A text item that holds bytes but no text counts as empty.
UnicodeString TZqRTFExtraDataItem::GetDisplayName() const {
  if (FMode == zqxText && !FText.empty()) return FName + u"= \"" + FText + u"\"";
  if (FMode == zqxData && FData.Size() > 0) {
    return FName + u" (" + IntToStr(FData.Size()) + u" Bytes)";
  }
  return FName + u" <empty>";
}

void TZqRTFExtraDataItem::SaveToStream(TStream& s) const {
  if (FMode != zqxData || FData.Size() == 0) return;
  // The loader reads the length as a signed 32-bit number, so a larger block could not come back.
  // The check stands before the first write, so a refused item leaves nothing half written.
  if (FData.Size() > std::numeric_limits<int32_t>::max()) throw ERangeError("Range check error");
  WriteInt32(s, kStreamMagic);
  WriteInt32(s, static_cast<uint32_t>(FData.Size()));
  s.WriteBuffer(FData.Memory(), FData.Size());
}

// The data is emptied first, so each early return leaves an empty item. The stream is not moved
// back after a mismatch: the bytes read for the test stay consumed.
void TZqRTFExtraDataItem::LoadFromStream(TStream& s) {
  FData.Clear();
  uint32_t magic = 0;
  uint32_t length = 0;
  if (!ReadInt32(s, magic) || magic != kStreamMagic || !ReadInt32(s, length)) return;
  // Whatever was saved loads back, however large; a length the stream
  // cannot hold (negative, or beyond its end) gives empty data instead of
  // a read past the end.
  const auto n = static_cast<int32_t>(length);
  if (n < 1) return;
  const int64_t position = s.Position();
  // Compares with what is left of the stream: at position 8 of 20, a length of 12 loads and 13
  // gives empty data.
  if (position < 0 || n > s.Size() - position) return;
  FData.SetSize(n);
  FData.SetPosition(0);
  s.ReadBuffer(FData.Memory(), n);
}

void TZqRTFExtraDataItem::SaveToFile(const UnicodeString& fileName) const {
  FData.SaveToFile(fileName);
}

void TZqRTFExtraDataItem::LoadFromFile(const UnicodeString& fileName) {
  FData.LoadFromFile(fileName);
}

bool TZqRTFExtraDataItem::IsStandardRTFInfo() const {
  for (const char16_t* name : kStandardRTFInfoNames) {
    if (SameText(FName, name)) return true;
  }
  return false;
}

// =========================================================== collection

TZqRTFExtraDataCollection::TZqRTFExtraDataCollection(TPersistent* owner)
    : TCollection(&NewCollectionItem<TZqRTFExtraDataItem>, owner) {}

// The cast holds because the constructor hands the base class a factory that makes this item type.
TZqRTFExtraDataItem* TZqRTFExtraDataCollection::GetItem(int32_t index) const {
  return static_cast<TZqRTFExtraDataItem*>(Items(index));
}

void TZqRTFExtraDataCollection::SetItem(int32_t index, const TZqRTFExtraDataItem* x) {
  SetItems(index, x);
}

// Does not look for an item with the same name; callers do that first.
TZqRTFExtraDataItem* TZqRTFExtraDataCollection::NewItem(const UnicodeString& name,
                                                        TZqRTFExtraDataMode mode) {
  auto* item = static_cast<TZqRTFExtraDataItem*>(Add());
  item->SetName(name);
  item->SetMode(mode);
  return item;
}

TZqRTFExtraDataItem* TZqRTFExtraDataCollection::Find(std::u16string_view name,
                                                     TZqRTFExtraDataMode mode) const {
  for (int32_t i = 0; i < Count(); ++i) {
    TZqRTFExtraDataItem* item = GetItem(i);
    if (item->Mode() == mode && SameText(item->Name(), name)) return item;
  }
  return nullptr;
}

// Returns the first hit in collection order: with Addr1 and Addr2 stored, the prefix "addr" gives
// Addr1.
TZqRTFExtraDataItem* TZqRTFExtraDataCollection::FindVar(std::u16string_view name,
                                                        bool startsWith) const {
  for (int32_t i = 0; i < Count(); ++i) {
    TZqRTFExtraDataItem* item = GetItem(i);
    if (startsWith ? NameStartsWith(item->Name(), name) : SameText(item->Name(), name)) {
      return item;
    }
  }
  return nullptr;
}

UnicodeString TZqRTFExtraDataCollection::GetString(std::u16string_view name) const {
  const TZqRTFExtraDataItem* item = Find(name, zqxText);
  return item != nullptr ? item->text() : UnicodeString();
}

// An empty value empties an existing item but does not remove it.
void TZqRTFExtraDataCollection::SetString(const UnicodeString& name, const UnicodeString& value) {
  if (TZqRTFExtraDataItem* item = Find(name, zqxText)) {
    item->Settext(value);
  } else if (!value.empty()) {
    NewItem(name, zqxText)->Settext(value);
  }
}

void TZqRTFExtraDataCollection::AddString(const UnicodeString& name, const UnicodeString& value,
                                          bool appendText) {
  TZqRTFExtraDataItem* item = Find(name, zqxText);
  if (item == nullptr) {
    NewItem(name, zqxText)->Settext(value);
  } else {
    item->Settext(appendText ? item->text() + value : value);
  }
}

TZqRTFExtraDataItem* TZqRTFExtraDataCollection::AddStreamItem(const UnicodeString& name) {
  TZqRTFExtraDataItem* item = Find(name, zqxData);
  return item != nullptr ? item : NewItem(name, zqxData);
}

// The pointer leads into the item itself, so it is valid only while the item exists. An existing
// stream comes back with its bytes and position unchanged.
TMemoryStream* TZqRTFExtraDataCollection::AddStream(const UnicodeString& name) {
  return &AddStreamItem(name)->data();
}

TMemoryStream* TZqRTFExtraDataCollection::GetStream(std::u16string_view name) const {
  TZqRTFExtraDataItem* item = Find(name, zqxData);
  return item != nullptr ? &item->data() : nullptr;
}

// An item found here may be a data item, so callers that need text have to look at its mode.
TZqRTFExtraDataItem* TZqRTFExtraDataCollection::GetVarItem(const UnicodeString& name) {
  TZqRTFExtraDataItem* item = FindVar(name, false);
  return item != nullptr ? item : NewItem(name, zqxText);
}
