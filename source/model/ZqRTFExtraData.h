// Named values a document keeps beside its text: document variables
// (text) and named blocks of bytes. Formats load and store them, and mail
// merge and reports read them as variables. Names compare ignoring case.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/types.h"

enum TZqRTFExtraDataMode : uint8_t {
  zqxText,  // the item holds text
  zqxData   // the item holds a block of bytes
};

// The kind of value a text item stands for.
enum TZqRTFExtraSubType : uint8_t { zqxDefault, zqxString, zqxNumber, zqxBoolean, zqxDate };

enum TZqRTFExtraDataOption : uint8_t {
  zqxSaveToRTF,
  zqxLoadFromRTF,
  zqxDoNotClear,          // clearing the document leaves the item as it is
  zqxDoNotRemoveOnClear,  // clearing the document empties the item but keeps it
  zqxInvisible
};
using TZqRTFExtraDataOptions = TSet<TZqRTFExtraDataOption, zqxInvisible>;

class TZqRTFExtraDataItem : public TCollectionItem {
public:
  // Marks the stored form of a data item ("(E0" and a zero byte).
  static constexpr uint32_t kStreamMagic = 3163432;

  explicit TZqRTFExtraDataItem(TCollection* Collection);
  ~TZqRTFExtraDataItem() override;

  // Empties the text and the data.
  virtual void Clear();
  // From another item: name, text, mode, options, sub-type and, for data
  // items, the data.
  void Assign(const TPersistent* Source) override;

  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& name) { FName = name; }
  const UnicodeString& text() const { return FText; }
  void Settext(const UnicodeString& text) { FText = text; }
  TMemoryStream& data() { return FData; }
  const TMemoryStream& data() const { return FData; }
  // Appends the whole of the stream (from its start) to the data; nullptr
  // empties the data.
  void Setdata(TStream* stream);
  TZqRTFExtraDataMode Mode() const { return FMode; }
  void SetMode(TZqRTFExtraDataMode mode) { FMode = mode; }
  TZqRTFExtraSubType SubType() const { return FSubType; }
  void SetSubType(TZqRTFExtraSubType subType) { FSubType = subType; }
  const TZqRTFExtraDataOptions& Options() const { return FOptions; }
  void SetOptions(const TZqRTFExtraDataOptions& options) { FOptions = options; }

  // The stored form: the magic, the 32-bit length and the bytes; nothing
  // for a text item or empty data.
  void SaveToStream(TStream& s) const;
  // Reads the stored form; anything else gives empty data.
  void LoadFromStream(TStream& s);
  // The bare bytes to and from a file.
  void SaveToFile(const UnicodeString& fileName) const;
  void LoadFromFile(const UnicodeString& fileName);

  // One of the standard document information names (title, author, ...).
  bool IsStandardRTFInfo() const;

protected:
  UnicodeString GetDisplayName() const override;

private:
  UnicodeString FName;
  UnicodeString FText;
  TMemoryStream FData;
  TZqRTFExtraDataMode FMode = zqxText;
  TZqRTFExtraSubType FSubType = zqxDefault;
  TZqRTFExtraDataOptions FOptions = {zqxSaveToRTF, zqxLoadFromRTF};
};

class TZqRTFExtraDataCollection : public TCollection {
public:
  explicit TZqRTFExtraDataCollection(TPersistent* owner = nullptr);

  TZqRTFExtraDataItem* GetItem(int32_t index) const;
  // Assigns x to the item at index.
  void SetItem(int32_t index, const TZqRTFExtraDataItem* x);

  // The first item of that mode and name; nullptr when none.
  TZqRTFExtraDataItem* Find(std::u16string_view name, TZqRTFExtraDataMode mode) const;
  // The first item named name, or with startsWith one whose name begins
  // with it; nullptr when none.
  TZqRTFExtraDataItem* FindVar(std::u16string_view name, bool startsWith) const;

  // The text of the text item of that name; empty when none.
  UnicodeString GetString(std::u16string_view name) const;
  // Sets the text of that text item; a missing item is made only for a
  // value that is not empty.
  void SetString(const UnicodeString& name, const UnicodeString& value);
  // Like SetString, also for an empty value; with appendText the value is
  // added to the end of the text.
  void AddString(const UnicodeString& name, const UnicodeString& value, bool appendText);
  // The data item of that name, made when missing.
  TZqRTFExtraDataItem* AddStreamItem(const UnicodeString& name);
  TMemoryStream* AddStream(const UnicodeString& name);
  // The stream of the data item of that name; nullptr when none.
  TMemoryStream* GetStream(std::u16string_view name) const;
  TMemoryStream* Streams(std::u16string_view name) const { return GetStream(name); }
  // The first item of that name of any mode, made as a text item when
  // missing.
  TZqRTFExtraDataItem* GetVarItem(const UnicodeString& name);
  TZqRTFExtraDataItem* Vars(const UnicodeString& name) { return GetVarItem(name); }

  bool Locked() const { return FLocked; }
  void SetLocked(bool locked) { FLocked = locked; }

private:
  TZqRTFExtraDataItem* NewItem(const UnicodeString& name, TZqRTFExtraDataMode mode);

  bool FLocked = false;
};
