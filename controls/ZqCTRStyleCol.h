// A style collection: named paragraph styles kept as plain "key=value"
// lines, apart from any document. It moves them between style sheet files
// (the INI-like form with its "[QUORVEX-STYLES]" header, or CSS), strings
// and the paragraph styles of the documents of the editors linked to it,
// and follows those editors as they load and clear their texts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqValueList.h"

class TStream;
class TStrings;
class TZqCustomRtfEdit;
class TZqRTFProps;
class TZqTextStyle;
class TZqParStyle;
class TZqParStyles;
class TZqStyleCollection;

ZQ_DECLARE_EXCEPTION(EZqStyleNotFound, Exception)
ZQ_DECLARE_EXCEPTION(EZqEngineModeError, Exception)

// How SaveToStream writes (and SaveToFile for extensions it does not know).
enum TZqStyleCollectionSaveMode : uint8_t { zqSaveZqCSSFormat, zqSaveCSSFormat, zqSaveINIFormat };

// What the collection does for its linked editors.
enum TZqStyleCollectionUsageItem : uint8_t { zqReadStylesFromEditbox, zqSetStylesInEditbox };
using TZqStyleCollectionUsage = TSet<TZqStyleCollectionUsageItem, zqSetStylesInEditbox>;

enum TZqExtraStyleDisplayTypes : uint8_t { zqstBlock, zqstInline, zqstList, zqstNone };

using TZqStyleCollectionChangeStyleEvent =
    std::function<void(TObject* Sender, TZqParStyle* Style)>;

// The header line of the INI-like form.
inline constexpr char16_t ZqStyleSheetHeader[] = u"[QUORVEX-STYLES]";

// Writes a file through Write, which gets the name of a new file beside
// Target to write; that file then replaces Target (a symbolic link is
// followed) with Target's permissions. When anything fails, Target is left
// as it was and the new file is removed.
void ZqWriteFileSafely(const UnicodeString& Target,
                       const std::function<void(const UnicodeString&)>& Write);

// One named style: its value lines and the names of its base and next
// styles.
class TZqParStyle : public TCollectionItem {
public:
  explicit TZqParStyle(TCollection* Collection);
  ~TZqParStyle() override;

  // ------------------------------------------------- the value lines
  // Sets one "key=value" text; keys other than StyleNextName, StyleBaseOn,
  // StyleTag, IsDefault and CSS raise after the pair was stored.
  virtual void AddValueText(const UnicodeString& Text);
  // The value lines become the style string of a text style.
  virtual void ReadFromPar(TZqTextStyle* Style);
  virtual void RemoveValue(const UnicodeString& ValueName);
  // Replaces the first line of that key (an empty value deletes it), or
  // appends one.
  virtual void AddValue(const UnicodeString& ValueName, const UnicodeString& Value);
  virtual UnicodeString GetValue(const UnicodeString& ValName) const;
  virtual void Clear();
  // Merges the values of the base chain (farthest first), then the own
  // ones, into NewValues; a chain that comes back to a style stops there.
  void MergeValues(TStrings& NewValues);

  TZqValueList& Values() { return FValues; }
  const TZqValueList& Values() const { return FValues; }
  // Clears the style, then takes the lines.
  void SetValues(const TStrings& Lines);

  // ------------------------------------------------- names and chain
  const UnicodeString& Name() const { return FName; }
  // A new name is given to the same style in every linked editor first.
  void SetName(const UnicodeString& Value);
  const UnicodeString& OriginalName() const { return FOriginalName; }
  const UnicodeString& BasedOnStyle() const { return FBasedOnStyle; }
  void SetBasedOnStyle(const UnicodeString& Value);
  const UnicodeString& NextStyle() const { return FNextStyle; }
  void SetNextStyle(const UnicodeString& Value);
  // The length of the base chain, this style first; fills the chain. A
  // circular chain loses this style's base name and is the style alone.
  int32_t InheritStyleCount();
  TZqParStyle* GetInheritedStyle(int32_t Index) const;
  // The base names from the farthest down, each followed by ".", then the
  // name (a name with "." or "#" as it is).
  UnicodeString CSSName();
  void SetCSSName(const UnicodeString& Value);
  // The value lines as comma text.
  UnicodeString AsString() const;

  // ------------------------------------------ properties in the lines
  int32_t Tag() const;
  void SetTag(int32_t Value);
  int32_t NumberLevel() const;
  void SetNumberLevel(int32_t Value);
  bool IsOutline() const;
  void SetIsOutline(bool Value);
  bool IsDefaultStyle() const;
  void SetIsDefaultStyle(bool Value);
  bool KeepTogether() const;
  void SetKeepTogether(bool Value);
  bool KeepWithNext() const;
  void SetKeepWithNext(bool Value);

  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  bool Used() const { return FUsed; }
  TZqExtraStyleDisplayTypes CSSDisplay() const { return FCSSDisplay; }
  void SetCSSDisplay(TZqExtraStyleDisplayTypes Value) { FCSSDisplay = Value; }
  TZqStyleCollection* StyleCollection() const { return FController; }
  int32_t AbsoluteID() const { return FAbsoluteID; }

  void Assign(const TPersistent* Source) override;

  bool found = false;

protected:
  UnicodeString GetDisplayName() const override;

private:
  friend class TZqParStyles;
  void ValuesChanged();
  void SetBoolValue(const char16_t* Key, bool Value);
  bool BoolValue(const char16_t* Key) const;
  int32_t NumberValue(const char16_t* Key) const;
  void Notify(bool ListChanged);

  std::vector<TZqParStyle*> FInherited;
  UnicodeString FName;
  UnicodeString FOriginalName;
  bool FModified = false;
  UnicodeString FBasedOnStyle;
  UnicodeString FNextStyle;
  bool FUsed = false;
  TZqValueList FValues;
  TZqExtraStyleDisplayTypes FCSSDisplay = zqstBlock;
  TZqParStyles* FAllStyles = nullptr;
  TZqStyleCollection* FController = nullptr;
  int32_t FAbsoluteID = 0;
};

// The styles of a collection.
class TZqParStyles : public TCollection {
public:
  explicit TZqParStyles(TCollectionItemClass ItemClass = &NewCollectionItem<TZqParStyle>);

  TZqParStyle* Params(int32_t Index) const;
  void SetParams(int32_t Index, const TZqParStyle* Value);
  int32_t StyleCount() const { return Count(); }
  // The style of that name (case ignored), or a new one.
  TZqParStyle* AddName(const UnicodeString& Name);
  void Assign(const TPersistent* Source) override;

  TZqStyleCollection* Owner() const { return FOwner; }
  void SetOwner(TZqStyleCollection* Value) { FOwner = Value; }
  bool InAssign() const { return FInAssign; }
  bool ActivateUndo = false;

protected:
  void Update(TCollectionItem* Item) override;

private:
  bool FInAssign = false;
  TZqStyleCollection* FOwner = nullptr;
};

class TZqStyleCollection : public TComponent {
public:
  explicit TZqStyleCollection(TComponent* AOwner = nullptr);
  TZqStyleCollection(TComponent* AOwner, TCollectionItemClass ItemClass);
  ~TZqStyleCollection() override;

  // ------------------------------------------------------------ styles
  int32_t StyleCount() const { return FStyles.Count(); }
  TZqParStyles& Styles() { return FStyles; }
  void SetStyles(const TZqParStyles& Value) { FStyles.Assign(&Value); }
  // Every name that does not begin with "/*" (comment entries).
  void GetStyleList(TStrings& List) const;
  // The first style of that name, ASCII case ignored; nil when none.
  TZqParStyle* Find(const UnicodeString& Name) const;
  TZqParStyle* Add(const UnicodeString& Name);
  // Raises EZqStyleNotFound when there is no such style.
  TZqParStyle* StyleByName(const UnicodeString& Name) const;
  void Clear();
  TZqParStyle* DefaultParStyle() const { return FDefaultParStyle; }

  // ------------------------------------------------- linked documents
  // The document's paragraph styles that the collection lacks are added;
  // nil reads the documents of all linked editors.
  void ReadStyles(TZqCustomRtfEdit* Editor);
  void ReadStyles(TZqRTFProps* Props);
  void WriteStyles(TZqCustomRtfEdit* Editor);
  // The styles (or only the modified ones) go into the document's
  // paragraph styles; nil updates the documents of all linked editors.
  void Update(TZqRTFProps* Props, bool OnlyModified);

  // ------------------------------------------------------------- files
  // The form follows the extension (".CSS"; ".STY", ".INI"; else
  // SaveToStreamFormat). The sheet is made in memory first and written to
  // a temporary file beside the target, which then replaces it: a failed
  // save leaves the old file as it was.
  void SaveToFile(const UnicodeString& FileName);
  virtual void SaveToStream(TStream& Stream);
  void SaveToINIStream(TStream& Stream);
  // Needs a linked editor ("We need EditBox to save CSS").
  void SaveToCSSStream(TStream& Stream);
  void LoadFromFile(const UnicodeString& FileName);
  void AppendFromFile(const UnicodeString& FileName);
  // The INI form when IsINIFormat or when the text starts with the header
  // (after characters below "!"), else CSS.
  virtual void LoadFromStream(TStream& Stream, bool IsINIFormat);
  void AppendFromString(const UnicodeString& Text);
  // The CSS form; writing loads a sheet.
  UnicodeString AsString();
  void SetAsString(const UnicodeString& Value);

  // ----------------------------------------------------- notifications
  void BeginUpdate();
  void EndUpdate();
  TNotifyEvent OnChangeStyleList;
  TZqStyleCollectionChangeStyleEvent OnChangeStyle;

  // ---------------------------------------------------------- settings
  TZqEditBoxLinkCollection& ControlledMemos() { return *FControlledMemos; }
  void SetControlledMemos(const TZqEditBoxLinkCollection& Value) { FControlledMemos->Assign(&Value); }
  TZqStyleCollectionSaveMode SaveToStreamFormat() const { return FSaveToStreamFormat; }
  void SetSaveToStreamFormat(TZqStyleCollectionSaveMode Value) { FSaveToStreamFormat = Value; }
  TZqStyleCollectionUsage Usage() const { return FUsage; }
  void SetUsage(const TZqStyleCollectionUsage& Value) { FUsage = Value; }
  bool AppendMode() const { return FAppendMode; }
  bool HTMLMode() const { return FHTMLMode; }
  bool NumberingControlledByStyles = false;

  // The linked editors report their states here.
  virtual void EditBoxUpdateState(TPersistent* Sender, TZqCustomRtfEdit* EditBox,
                                  TZqEditBoxLinkMsg State);

protected:
  void Loaded() override;

private:
  friend class TZqParStyle;
  friend class TZqParStyles;
  void ChangeStyleList();
  void ChangeStyle(TZqParStyle* Style);
  void StyleGoes(TZqParStyle* Style);
  // The sheet in the form SaveToFile picks for FileName, as bytes.
  std::string RenderForFile(const UnicodeString& FileName);
  std::string RenderINI();
  std::string RenderCSS();
  void LoadFromText(const std::string& Bytes, bool IsINIFormat);
  void LoadFile(const UnicodeString& FileName, bool Append);

  std::unique_ptr<TZqEditBoxLinkCollection> FControlledMemos;
  bool FDestroying = false;
  bool FAppendMode = false;
  TZqStyleCollectionSaveMode FSaveToStreamFormat = zqSaveZqCSSFormat;
  bool FPendingOnChangeStyleList = false;
  bool FPendingChangeStyle = false;
  TZqParStyle* FChangedStyle = nullptr;
  TZqParStyles FStyles;
  bool FHTMLMode = false;
  int32_t FUpdateLock = 0;
  TZqParStyle* FDefaultParStyle = nullptr;
  TZqStyleCollectionUsage FUsage{zqReadStylesFromEditbox};
};
