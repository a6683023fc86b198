// The merge of one text block: the contents record a merge hands to the
// application for every merge field, and the options and callback of the
// walk (TZqRTFDataBlockEd::MergeText).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"
#include "source/model/ZqTextObjTypes.h"

class TParagraph;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;
class TZqTextObj;

enum TZqMergeTextOption : uint8_t { zqmergeAllTexts, zqrequireMergeFlag, zqDontCallChanging };
using TZqMergeTextOptions = TSet<TZqMergeTextOption, zqDontCallChanging>;

// What replaces a field's content after the application was asked.
enum TZqMMInsertTextContentsReplaceMode : uint8_t {
  zqconNoChange,
  zqconStringValue,
  zqconWideStringValue,
  zqconObject,
  zqconStream,
  zqconObjectParams
};

// The null state of the value the application gave.
enum TZqMMInsertTextContentsNull : uint8_t {
  zqFieldDefault,
  zqFieldIsUnknown,
  zqFieldIsNull,
  zqFieldIsZero,
  zqFieldIsDefined
};

// One merge field as the application sees it: what the field holds now and
// what is to replace it.
class TZqMMInsertTextContents : public TComponent {
public:
  explicit TZqMMInsertTextContents(TZqRTFDataCollectionBase* aDataCollection);
  ~TZqMMInsertTextContents() override;
  virtual void Clear();

  TZqRTFDataCollectionBase* DataCollection() const { return FDataCollection; }
  TZqRTFDataBlock* DataBlock() const { return FDataBlock; }
  // Type of the opening object (0 when none); writing sets both tags.
  TZqTextObjType ObjType() const;
  void SetObjType(TZqTextObjType value);
  TParagraph* MergePar() const { return FMergePar; }
  int32_t MergeParPos() const { return FMergeParPos; }

  // 8-bit text: code page 0 widens each byte.
  int32_t CodePage() const { return FCodePage; }
  void SetCodePage(int32_t value) { FCodePage = value; }
  AnsiString StringValue() const;
  void SetStringValue(const AnsiString& value);
  UnicodeString WideStringValue() const;
  void SetWideStringValue(const UnicodeString& value);
  // The field's present content, paragraph ends as line feeds.
  UnicodeString OldText() const;

  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& value);
  // The part of Name after the first "." (all of it without one), upper case.
  UnicodeString FieldnamePart() const;
  // The part of Name before the first ".", upper case; empty without one.
  UnicodeString DatasetnamePart() const;
  bool DatasetIs(const UnicodeString& aName) const;
  const UnicodeString& Command() const { return FCommand; }
  void SetCommand(const UnicodeString& value) { FCommand = value; }
  TZqTextObj* StartInspObject() const { return FStartInspObject; }
  TZqTextObj* EndInspObject() const { return FEndInspObject; }
  const UnicodeString& DisplayName() const { return FDisplayName; }
  void SetDisplayName(const UnicodeString& value) { FDisplayName = value; }
  int32_t Format() const { return FFormat; }
  void SetFormat(int32_t value) { FFormat = value; }
  // The field's marker character.
  char16_t c() const;
  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }
  TZqMMInsertTextContentsNull IsNull() const { return FIsNull; }
  void SetIsNull(TZqMMInsertTextContentsNull value) { FIsNull = value; }
  TZqMMInsertTextContentsReplaceMode ReplaceMode() const { return FReplaceMode; }
  void SetReplaceMode(TZqMMInsertTextContentsReplaceMode value) { FReplaceMode = value; }
  // True after the events: the field keeps its content.
  bool Readonly() const { return FReadonly; }
  void SetReadonly(bool value) { FReadonly = value; }
  // Ends the merge after this field's events; this field stays.
  void Abort();

private:
  friend class TZqRTFDataBlockEd;
  TZqRTFDataCollectionBase* FDataCollection = nullptr;
  TZqRTFDataBlock* FDataBlock = nullptr;
  TParagraph* FMergePar = nullptr;
  int32_t FMergeParPos = 0;
  int32_t FCodePage = 0;
  AnsiString FStringValue;
  UnicodeString FWideStringValue;
  UnicodeString FName;
  UnicodeString FCommand;
  UnicodeString FDisplayName;
  TZqTextObj* FStartInspObject = nullptr;
  TZqTextObj* FEndInspObject = nullptr;
  int32_t FFormat = 0;
  bool FModified = false;
  bool FReadonly = false;
  TZqMMInsertTextContentsNull FIsNull = zqFieldDefault;
  TZqMMInsertTextContentsReplaceMode FReplaceMode = zqconNoChange;
};

using TZqMMInsertTextContentsClass = std::function<std::unique_ptr<TZqMMInsertTextContents>(
    TZqRTFDataCollectionBase* aDataCollection)>;

// The application's answer for one field (Sender is the merge's caller).
using TZqMailMergeGetTextEvent = std::function<void(TObject* Sender, const UnicodeString& inspname,
                                                    TZqMMInsertTextContents* Contents)>;
