// The merge of one text block: the contents record a merge hands to the
// application for every merge field, the options and callbacks of the walk
// (TZqRTFDataBlockEd::MergeText) and the helpers the report merge shares
// with it (merge conditions and the trimming of plain values).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"
#include "source/model/ZqTextObjTypes.h"

class TParagraph;
class TStream;
class TMemoryStream;
class TZqObject;
class TZqRTFDataBlock;
class TZqRTFDataBlockEd;
class TZqRTFDataCollectionBase;
class TZqRTFDataCursor;
class TZqStoredCharAttrInterface;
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

// How a Boolean value is shown in a field.
enum TZqMMBooleanConversion : uint8_t { zqcvFormCheckbox };

// Per-field options of a merge; the application sets them in its event,
// the field commands set some of them too.
enum TZqMailMergeContinueOption : uint8_t {
  mmStopNow,
  mmMergeTrim,
  mmUseFirstLoadedParProps,
  mmUseFirstLoadedParPropsAuto,
  mmUseFirst_AlsoBorders,
  mmIgnoreNewParAttr,
  mmIgnoreNewCharAttr,
  mmIgnoreLoadedFonts,
  mmIgnoreLoadedFontSize,
  mmIgnoreLoadedFontStyles,
  mmMergeAsRTF,
  mmMergeAsHTML,
  mmMergeAsQUORVEX,
  mmSkipSpacesBehind,
  mmInsertObject,
  mmDeleteEmptyParagraph,
  mmDeleteUntilFieldEnd,
  mmDeleteThisField,
  mmDontUseLoadedParTabs,
  mmDontUseLoadedParStyle,
  mmMergeTrimSpaces,
  mmHandleFORMCHECKBOX
};
using TZqMailMergeContinueOptions = TSet<TZqMailMergeContinueOption, mmHandleFORMCHECKBOX>;

// One merge field as the application sees it: what the field holds now and
// what is to replace it. Values set by the application belong to the field
// being merged; Clear runs at every field start.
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
  // Character attributes of inserted text: those of the opening object.
  TZqStoredCharAttrInterface* MergeAttr() const { return FMergeAttr.get(); }
  // The field's paragraph during its events and while a formatted value
  // loads, else nil.
  TParagraph* MergePar() const { return FMergePar; }
  int32_t MergeParPos() const { return FMergeParPos; }
  // An embedded object to insert: non-nil selects zqconObject, nil
  // zqconNoChange. An object that is not inserted is freed with the
  // contents unless a document holds it.
  TObject* Obj() const { return FObj; }
  void SetObj(TObject* value);

  // 8-bit text: code page 0 widens each byte.
  int32_t CodePage() const { return FCodePage; }
  void SetCodePage(int32_t value) { FCodePage = value; }
  AnsiString StringValue() const;
  void SetStringValue(const AnsiString& value);
  // The value as text: fixed notation, 2 decimals, "." as separator.
  void SetCurrencyValue(double value);
  UnicodeString WideStringValue() const;
  void SetWideStringValue(const UnicodeString& value);
  // The field's present content, paragraph ends as line feeds (the check
  // box's parameters for a check box field).
  UnicodeString OldText() const;
  // The field's present content as RTF text.
  AnsiString OldFormattedText() const;
  // True when all plain text of the content carries the attributes of the
  // opening object's character.
  bool OldIsPlain() const { return FOldIsPlain; }
  // The embedded object and the text object found inside the field.
  TZqObject* CurrentObject() const { return FCurrentObject; }
  TZqTextObj* CurrentTxtObject() const { return FCurrentTxtObject; }
  TZqMailMergeContinueOptions Options;

  const UnicodeString& Name() const { return FName; }
  // The field name (trailing blanks removed), not a component name.
  void SetName(const UnicodeString& value) override;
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
  // Inserted content is wrapped in a hyperlink to this target when set.
  UnicodeString Hyperlink;
  UnicodeString HyperlinkName;
  TZqMMInsertTextContentsNull IsNull() const { return FIsNull; }
  void SetIsNull(TZqMMInsertTextContentsNull value) { FIsNull = value; }
  TZqMMInsertTextContentsReplaceMode ReplaceMode() const { return FReplaceMode; }
  void SetReplaceMode(TZqMMInsertTextContentsReplaceMode value) { FReplaceMode = value; }
  // True after the events: the field keeps its content.
  bool Readonly() const { return FReadonly; }
  void SetReadonly(bool value) { FReadonly = value; }

  // Formatted text (any format the readers know) from a stream or a file.
  void LoadTextFromStream(TStream& Stream);
  // False (nothing changed) when the file cannot be read.
  bool LoadTextFromFile(const UnicodeString& FileName);
  // The loaded formatted text, nil before the first load.
  TMemoryStream* Stream() const { return FStream.get(); }
  // Ends the merge after this field's events; this field stays.
  void Abort();
  // Check box fields.
  void SetBoolean(bool value, TZqMMBooleanConversion mode);
  bool GetBoolean(TZqMMBooleanConversion mode) const;
  // A new single text object at the cursor in the merge attributes; the
  // field's content stays.
  TZqTextObj* InputTextFieldName(const UnicodeString& FieldName, const UnicodeString& FieldMask,
                                 const UnicodeString& FieldParams);
  // Images, sizes in twips (see the source for negative sizes); true when
  // the picture was loaded.
  bool LoadImageFromFile(const UnicodeString& FileName, int32_t w, int32_t h);
  bool LoadImageFromStream(TStream& ImageData, const UnicodeString& FileExt, int32_t w, int32_t h);

  // The report merge that runs this merge, when one does.
  TObject* _SuperMerge = nullptr;

private:
  friend class TZqRTFDataBlockEd;
  friend class TZqMergeWalk;
  // Frees an object the application handed over that nothing took.
  void ReleaseObj();

  TZqRTFDataCollectionBase* FDataCollection = nullptr;
  TZqRTFDataBlock* FDataBlock = nullptr;
  std::unique_ptr<TZqStoredCharAttrInterface> FMergeAttr;
  TParagraph* FMergePar = nullptr;
  int32_t FMergeParPos = 0;
  TObject* FObj = nullptr;
  int32_t FCodePage = 0;
  AnsiString FStringValue;
  UnicodeString FWideStringValue;
  std::unique_ptr<TMemoryStream> FStream;
  uint32_t FFirstCharAttr = 0;
  bool FOldIsPlain = true;
  TZqObject* FCurrentObject = nullptr;
  TZqTextObj* FCurrentTxtObject = nullptr;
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

// Makes the contents object of a merge (a descendant class may be given).
using TZqMMInsertTextContentsClass = std::function<std::unique_ptr<TZqMMInsertTextContents>(
    TZqRTFDataCollectionBase* aDataCollection)>;

// The application's answer for one field (Sender is the merge's caller).
using TZqMailMergeGetTextEvent = std::function<void(TObject* Sender, const UnicodeString& inspname,
                                                    TZqMMInsertTextContents* Contents)>;

// The process-wide handler of the command lines of merge fields, called
// before (After false) and after the replacement of a field; true when it
// changed the text.
using TZqMergeFieldCommandHook = bool (*)(TZqRTFDataBlockEd* Block, bool After,
                                          TZqMMInsertTextContents* Contents,
                                          TZqRTFDataCursor* Cursor);

// A text in double quotes without them, a doubled quote read as one; any
// other text as it is.
UnicodeString ZqMergeUnquote(const UnicodeString& text);
// Deletes the selected text (if any) and leaves the cursor where it began.
void ZqMergeDeleteSelection(TZqRTFDataCursor* cursor);

// A merge condition: Value (quoted or one of the words null, zero and
// defined) tested for equality (IsEqual) or inequality against the value
// the application gave.
bool CheckMergeCondition(const UnicodeString& Value, bool IsEqual,
                         const TZqMMInsertTextContents* Contents);
// A plain value trimmed as the contents' options ask.
UnicodeString MergeTrimText(const UnicodeString& Text, const TZqMMInsertTextContents* Contents);
