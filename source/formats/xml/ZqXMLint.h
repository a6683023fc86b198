// The XML reader and writer component and the XML element tree built on it.
//
// The component reads XML text (and loosely written HTML) byte by byte and
// hands out start tags, end tags, text and comments through virtual hooks
// and events; it never raises on bad markup but reports through its error
// hook and goes on. It writes XML into its own buffer through an explicit
// stack of open tags. All text is 8-bit: bytes as read, UTF-8 where the
// document says so.
//
// The tree keeps a whole document as TZqXMLOneLevel elements. Every walk
// over the tree (freeing, copying, writing, searching) uses a stack of its
// own, so any depth of nesting is handled without deep recursion.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/types.h"

// Parameter (attribute) list: lines "name=value" of 8-bit text. Names are
// found without regard to ASCII letter case.
class TZqXMLParams {
public:
  int32_t Count() const { return static_cast<int32_t>(FLines.size()); }
  const AnsiString& Strings(int32_t index) const { return FLines[static_cast<size_t>(index)]; }
  void SetStrings(int32_t index, AnsiString line) {
    FLines[static_cast<size_t>(index)] = std::move(line);
  }
  void Add(AnsiString line) { FLines.push_back(std::move(line)); }
  void Delete(int32_t index) { FLines.erase(FLines.begin() + index); }
  void Clear() { FLines.clear(); }
  // The text before the first '=', empty for a line without one.
  AnsiString Names(int32_t index) const;
  AnsiString ValueFromIndex(int32_t index) const;
  int32_t IndexOfName(std::string_view name) const;
  // The value of the first line of that name; empty when none.
  AnsiString Values(std::string_view name) const;
  // Lines joined by ','; a line holding a blank, a comma or a quote is
  // written in double quotes.
  AnsiString CommaText() const;
  const std::vector<AnsiString>& Lines() const { return FLines; }

private:
  std::vector<AnsiString> FLines;
};
using TZqXMLParamsPtr = std::unique_ptr<TZqXMLParams>;

enum TZqXMLError : uint8_t {
  zqxmlErrMissingCloseTags,
  zqxmlErrCloseTagIgnored,
  zqxmlUnexpectedEndOfFile,
  zqxmlStyleSheetHasNoURL,
  // "<" followed by something that is no element name (" x", "1x").
  zqxmlErrBadElementName
};

enum TZqXMLStyleSheetMode : uint8_t { zqcssSaveAsLink, zqcssEmbedInHTML, zqcssIgnore };

class TZqXMLStyleSheet : public TCollectionItem {
public:
  explicit TZqXMLStyleSheet(TCollection* Collection) : TCollectionItem(Collection) {}
  void Assign(const TPersistent* Source) override;
  // Writes Sheet into the file (replacing it) and takes its name as URL.
  void SaveToFile(const UnicodeString& CSSFileName);

  AnsiString URL;
  AnsiString Sheet;
  TZqXMLStyleSheetMode Mode = zqcssSaveAsLink;
  AnsiString Media;

protected:
  UnicodeString GetDisplayName() const override;
};

class TZqXMLStyleSheetCollection : public TCollection {
public:
  explicit TZqXMLStyleSheetCollection(TPersistent* AOwner);
  TZqXMLStyleSheet* Items(int32_t index) const {
    return static_cast<TZqXMLStyleSheet*>(TCollection::Items(index));
  }
  TZqXMLStyleSheet* Add() { return static_cast<TZqXMLStyleSheet*>(TCollection::Add()); }
  // A new item holding the whole file as its sheet, named by the file.
  TZqXMLStyleSheet* AppendFromFile(const UnicodeString& CSSFileName);
};

// One entry of the tag stack: the innermost open tag is on top.
struct TZqXMLInterfaceStack {
  AnsiString Tag;
  TZqXMLInterfaceStack* Next = nullptr;
  std::vector<uint8_t> Data;  // DataSize bytes of level data, or none
  uint32_t ID = 0;
  TObject* Obj = nullptr;  // not owned
};

class TZqCustomXMLInterface;

// Keeps the XML text of a component as one block of bytes in stored form
// data ("Data").
class TZqXMLInterfaceData : public TPersistent {
public:
  explicit TZqXMLInterfaceData(TZqCustomXMLInterface* Owner) : FOwner(Owner) {}
  // The stored bytes are parsed by the owner.
  void ReadData(TStream& Stream);
  // The owner's whole output.
  void WriteData(TStream& Stream);
  bool HasData() const { return true; }
  void Assign(const TPersistent* Source) override;
  TPersistent* GetOwner() const override;

private:
  TZqCustomXMLInterface* FOwner;
};

class TZqCustomXMLInterface : public TComponent {
public:
  using TReadTagStart = std::function<void(TObject* Sender, const AnsiString& TagName,
                                           TZqXMLParamsPtr& Params, bool IsClosed)>;
  using TReadTagEnd = std::function<void(TObject* Sender, const AnsiString& TagName)>;
  using TReadComment = std::function<void(TObject* Sender, const AnsiString& CommentText)>;
  using TReadText = std::function<void(TObject* Sender, const AnsiString& Text)>;
  using TReadError = std::function<void(TObject* Sender, TZqXMLError Error, int32_t Position)>;
  using TNotify = std::function<void(TObject* Sender)>;

  explicit TZqCustomXMLInterface(TComponent* AOwner = nullptr);
  ~TZqCustomXMLInterface() override;

  // Reading.
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const UnicodeString& Filename);
  // Writing: the whole output into the stream (nil: left in the buffer).
  virtual void SaveToStream(TStream* Stream);
  void SaveToFile(const UnicodeString& Filename);
  // The whole output (the buffer is emptied afterwards).
  AnsiString AsString();
  // Replaces the buffer by the bytes and parses them.
  void SetAsString(std::string_view Value);

  void WriteNative(std::string_view S);
  void Write(std::string_view S);
  void Writeln(std::string_view S);
  // A self-closed tag; a processing instruction (a name beginning with
  // '?') ends with "?>".
  void WriteTag(std::string_view Tag, const TZqXMLParams* Params);
  int32_t OpenTag(std::string_view Tag, const TZqXMLParams* Params);
  void CloseTag(std::string_view Tag);
  void CloseTagID(uint32_t ID);
  void CloseAllTags() { CloseTag("$ALL$"); }
  AnsiString CurrentTag() const;
  TZqXMLParams* MakeStyleParam(std::string_view S);
  void WriteStylesheets();

  // Properties.
  TMemoryStream& MemoryStream() { return FMemoryStream; }
  AnsiString Encoding = "windows-1252";
  bool UTF8 = false;
  bool UseOnlyXMLEntities = true;
  bool HTMLMode = false;
  bool NoXMLHeader = false;
  bool WriteIndented = false;
  bool LoadEmptyParams = false;
  bool SeparateClosedTags = false;
  // The old entity table in which "&apos;" stands for the double quote, for
  // data written with it; off: "&apos;" is the apostrophe and the double
  // quote is written "&quot;".
  bool AposIsDoubleQuote = false;
  // Lower-case names of the tags whose start tags are dropped.
  const std::vector<AnsiString>& IgnoredTags() const { return FIgnoredTags; }
  void AddIgnoredTag(std::string_view Name);
  void ClearIgnoredTags() { FIgnoredTags.clear(); }
  int32_t DataSize() const { return FDataSize; }
  void SetDataSize(int32_t Value);
  int32_t Depth() const { return FDepth; }
  uint8_t* Stack() const;
  TObject* ObjectStack() const { return FStack ? FStack->Obj : nullptr; }
  void SetObjectStack(TObject* Value) {
    if (FStack) FStack->Obj = Value;
  }
  TZqXMLParams& WorkStringList() { return FWorkStringList; }
  TZqXMLStyleSheetCollection& StyleSheets() { return *FStyleSheets; }
  void SetStyleSheets(const TZqXMLStyleSheetCollection& Value) { FStyleSheets->Assign(&Value); }
  TZqXMLInterfaceData& XMLData() { return *FXMLData; }

  TReadTagStart OnStartTag;
  TReadTagEnd OnEndTag;
  TReadComment OnComment;
  TReadText OnText;
  TReadError OnError;
  TNotify OnLoaded;
  TNotify OnWriteTextStart;
  TNotify OnWriteTextEnd;

  // Byte offset of the token being handled (given to the error hook) and
  // whether the text last decoded received inserted UTF-8 bytes.
  int32_t FPosInData = 0;
  bool FHasUTF8 = false;

  // Hooks.
  virtual void ParseData();
  virtual void DoStartTag(const AnsiString& TagName, TZqXMLParamsPtr& Params, bool IsClosed);
  virtual void DoEndTag(const AnsiString& TagName);
  virtual void DoComment(const AnsiString& Text);
  virtual void DoText(const AnsiString& Text);
  virtual void DoError(TZqXMLError Error);
  virtual void DoLoaded();
  virtual void DoReleaseStackData(TZqXMLInterfaceStack& Entry);
  virtual void DoWriteStart();
  virtual void DoWriteEnd();
  virtual void Clear();

  // Entity decoding as the reader does it (exposed for the tree and tests).
  void DecodeEntities(AnsiString& Text);
  AnsiString ParamsToText(const TZqXMLParams* Params) const;

protected:
  void ProcessTag(const AnsiString& TagText);
  TZqXMLParamsPtr ParseParams(std::string_view AttributeText);
  void PushTag(std::string_view Name);
  void PopTags(std::string_view Name);
  bool TagIsOpen(std::string_view Name) const;
  void WriteSpaces(int32_t Count);
  // Takes the innermost entry off the stack (level data released first).
  void PopOne();

private:
  void EmitToken(int state, int32_t start, int32_t length, bool trimComment);
  void AppendEscaped(std::string_view S, bool attribute);

  TMemoryStream FMemoryStream;
  TZqXMLInterfaceStack* FStack = nullptr;
  int32_t FDepth = 0;
  int32_t FDataSize = 0;
  std::unordered_map<AnsiString, int32_t> FOpenNames;  // lower-case name -> entries
  std::vector<AnsiString> FIgnoredTags;
  TZqXMLParams FWorkStringList;
  std::unique_ptr<TZqXMLStyleSheetCollection> FStyleSheets;
  std::unique_ptr<TZqXMLInterfaceData> FXMLData;
};

class TZqCustomXMLTree;
class TStrings;

ZQ_DECLARE_EXCEPTION(EZqXMLMultipleEntriesOnFirstLevelError, Exception)

// One element. Its children are its items, in document order; it owns them.
class TZqXMLOneLevel : public TObject {
public:
  explicit TZqXMLOneLevel(TZqCustomXMLTree* aOwner);
  ~TZqXMLOneLevel() override;

  // Children.
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TZqXMLOneLevel* GetSubElement(int32_t index) const;
  TZqXMLOneLevel* Items(int32_t index) const { return GetSubElement(index); }
  int32_t IndexOf(const TZqXMLOneLevel* Child) const;
  // Appends a child (taken out of its former parent); see the tree's
  // DontAllowMultTagsOnFirstLevel.
  void Add(TZqXMLOneLevel* Child);
  // Takes a child out without freeing it.
  void Extract(TZqXMLOneLevel* Child);

  const AnsiString& Name() const { return FName; }
  virtual void SetName(const AnsiString& Value);
  const AnsiString& LowerName() const { return FLowerName; }
  AnsiString Content;
  bool ContentIsUTF8 = false;
  UnicodeString ContentW() const;
  void SetContentW(std::u16string_view Value);
  TZqXMLParams& Params();
  const TZqXMLParams* ParamsOrNull() const { return FParams.get(); }
  void SetParams(const TZqXMLParams* Value);
  int32_t ParamCount() const { return FParams ? FParams->Count() : 0; }
  AnsiString Comment;
  bool IsText() const { return FIsText; }
  bool IsClosed = false;
  bool IsCDDATA = false;
  bool WriteLineBreak = false;
  bool Selected() const { return FSelected; }
  void SetSelected(bool Value);
  TObject* Obj = nullptr;
  TObject* AnyData() const { return FAnyData.get(); }
  void SetAnyData(TObject* Value) { FAnyData.reset(Value); }
  TZqXMLOneLevel* Parent() const { return FParent; }
  void SetParent(TZqXMLOneLevel* Value);
  TZqCustomXMLTree* OwnerTree() const { return FOwnerTree; }
  int32_t ReadPos() const { return FReadPos; }
  AnsiString Path() const;
  void SetPath(std::string_view Value);
  bool UTF8() const;
  bool IsNew = false;

  virtual void TakeParams(TZqXMLParamsPtr& List);
  // A copy without children. The copy gets no AnyData: that object belongs
  // to the source alone.
  virtual TZqXMLOneLevel* Duplicate(TZqCustomXMLTree* NewTree) const;
  virtual AnsiString XMLBinaryProps() { return {}; }
  virtual void BeforeWriting() {}

  void Clear();
  void ClearContent();
  int32_t Depth() const;
  TZqXMLOneLevel* CopyTree(TZqCustomXMLTree* NewTree) const;
  TZqXMLOneLevel* Find(std::string_view TagName) const;
  TZqXMLOneLevel* FindPath(std::string_view TagPathName) const;
  TZqXMLOneLevel* FindRecursive(std::string_view TagName) const;
  TZqXMLOneLevel* FindParamRecursive(std::string_view TagName, std::string_view ParamName,
                                     std::string_view ParamValue) const;
  TZqXMLOneLevel* FindParamInherited(std::string_view TagName, std::string_view ParamName,
                                     std::string_view ParamValue) const;
  bool NameEqual(std::string_view LowerCaseName) const;
  bool InsideName(std::string_view LowerCaseName) const;
  bool HasElement(std::string_view TagName) const { return Find(TagName) != nullptr; }
  TZqXMLOneLevel* FindText(std::string_view Text, bool CaseSensitive, bool Recursive,
                           std::vector<TZqXMLOneLevel*>* List);
  TZqXMLOneLevel* AddTagValue(std::string_view TagPathName, std::string_view Value);
  TZqXMLOneLevel* AddTagValue(std::string_view TagPathName, int32_t Value);
  TZqXMLOneLevel* AddTag(std::string_view TagPathName);
  TZqXMLOneLevel* AddTag(std::string_view TagPathName, bool& Added);
  TZqXMLOneLevel* AppendTag(std::string_view Name);
  TZqXMLOneLevel* AppendTagIfNeeded(std::string_view Name);
  TZqXMLOneLevel* AppendTagIfNeeded(std::string_view Name, std::string_view paramname,
                                    std::string_view paramvalue);
  bool SwapWithPrev();
  bool SwapWithNext();
  int32_t GetEValue(std::string_view TagName, int32_t DefValue) const;
  AnsiString GetSValue(std::string_view TagName) const;

  void SetParamValue(std::string_view index, std::string_view Value);
  AnsiString GetParamValue(std::string_view index) const;
  bool HasParam(std::string_view index) const;
  void ParamDelete(std::string_view index);
  int32_t ParamValueDef(std::string_view ParamName, int32_t DefValue) const;
  AnsiString ParamValueDef(std::string_view ParamName, std::string_view DefValue) const;
  AnsiString GetInheritedParamValue(std::string_view index) const;
  bool ParamvalueIs(std::string_view index, std::string_view value) const;
  void ParamvalueToggle(std::string_view index, std::string_view value1, std::string_view value2);
  void SetParamFValue(std::string_view index, double Value);
  double GetParamFValue(std::string_view index) const;
  void GetParamFValueDef(std::string_view ParamName, double& Value) const;
  void AddParam(std::string_view Name, std::string_view Value, bool Overwrite);
  void AddParamF(std::string_view Name, double Value, bool Overwrite);
  void AddParamI(std::string_view Name, int32_t Value, bool Overwrite);
  void MergeParams(TZqXMLParamsPtr& Source);
  void MergeParams(std::string_view Source);  // name=value lines, CR LF separated
  void MergeParamsDontFree(const TZqXMLParams& Source);
  void ReadParams(const TZqXMLOneLevel& Source, bool All, std::string_view NeutralString,
                  const std::vector<AnsiString>& ExceptList);
  void WriteParams(TZqXMLOneLevel* Dest, std::string_view NeutralString,
                   const std::vector<AnsiString>& ExceptList, bool OnlyOverwrite) const;
  AnsiString ColonText() const;
  AnsiString CommaText() const;
  AnsiString AsString();
  void SaveToStream(TStream* Stream, bool WithPath);
  void SaveToFile(const UnicodeString& FileName, bool WithPath);
  bool BeginUpdate();
  void EndUpdate();

private:
  friend class TZqCustomXMLTree;
  TZqXMLOneLevel* NewChild(std::string_view Name);
  // Follows the path, making the missing elements; Modified is set.
  TZqXMLOneLevel* WalkPath(std::string_view TagPathName, bool& Added);
  // Frees every child, deepest first, without recursion.
  void FreeChildren();

  std::vector<TZqXMLOneLevel*> FItems;
  AnsiString FName;
  AnsiString FLowerName;
  bool FIsText = true;
  bool FSelected = false;
  TZqXMLParamsPtr FParams;
  std::unique_ptr<TObject> FAnyData;
  TZqXMLOneLevel* FParent = nullptr;
  TZqCustomXMLTree* FOwnerTree;
  int32_t FReadPos = 0;
};

// Makes one element of a tree; the tree's element class.
using TZqXMLOneLevelClass = TZqXMLOneLevel* (*)(TZqCustomXMLTree* aOwner);

class TZqCustomXMLTree : public TZqCustomXMLInterface {
public:
  using TXMLNotifyEvent = std::function<bool(TObject* Sender)>;

  explicit TZqCustomXMLTree(TComponent* aOwner = nullptr);
  TZqCustomXMLTree(TComponent* aOwner, TZqXMLOneLevelClass ItemClass);
  ~TZqCustomXMLTree() override;

  TZqXMLOneLevel* Tree();
  bool Modified = false;
  bool AutoCreateClosedTags = false;
  bool AllowTextOutsideOfTags = false;
  bool DontSaveEmptyTags = false;
  bool DontAllowMultTagsOnFirstLevel = false;
  // All contents hold UTF-8. Hides the reader's flag of the same name,
  // which stays separate (TZqCustomXMLInterface::UTF8).
  bool UTF8 = false;
  int32_t ReadCount() const { return FReadCount; }
  TXMLNotifyEvent OnBeginUpdate;
  TNotify OnEndUpdate;
  bool SkipComments = false;

  void Clear() override;
  void Assign(const TPersistent* Source) override;
  void Loaded() override;
  void LoadFromString(std::string_view s) { SetAsString(s); }
  void AppendFromFile(const UnicodeString& Filename);
  void AppendFromStream(TStream* Stream);
  void AppendFromString(std::u16string_view s);
  // Empty Path: the whole output; otherwise that element alone.
  UnicodeString AsANSIString(std::string_view Path);
  TZqXMLOneLevel* Find(std::string_view TagPathName);
  TZqXMLOneLevel* TagByName(std::string_view TagPathName);
  bool DeleteTag(std::string_view TagPathName);
  TZqXMLOneLevel* FindParName(std::string_view TagPathName, std::string_view ParamName);
  TZqXMLOneLevel* FindParamNameValue(std::string_view TagPathName, std::string_view ParamName,
                                     std::string_view ParamValue);
  AnsiString ValueOf(std::string_view TagName, std::string_view ParamName);
  void GetList(TStrings& List);
  AnsiString AsCommaText(bool prefixfields, std::string_view PrefixSeperator,
                         std::string_view Path);
  bool SaveForUndo(std::string_view why);
  bool Undo(AnsiString& why);
  int32_t UndoCount() const { return static_cast<int32_t>(FUndo.size()); }
  int32_t RedoCount() const { return static_cast<int32_t>(FRedo.size()); }

  TZqXMLOneLevel* NewElement() { return FItemClass(this); }

  void ParseData() override;
  void DoStartTag(const AnsiString& TagName, TZqXMLParamsPtr& Params, bool IsClosed) override;
  void DoEndTag(const AnsiString& TagName) override;
  void DoComment(const AnsiString& Text) override;
  void DoText(const AnsiString& Text) override;
  void DoLoaded() override;
  void DoWriteStart() override;

private:
  friend class TZqXMLOneLevel;
  void WriteElement(TZqXMLOneLevel* Start);
  void AppendLoad(const std::function<void()>& load);

  TZqXMLOneLevelClass FItemClass;
  TZqXMLOneLevel* FRoot = nullptr;
  TZqXMLOneLevel* FCurrent = nullptr;
  AnsiString FPendingComment;
  bool FAppend = false;
  bool FReadingStyle = false;
  TZqXMLOneLevel* FSaveElement = nullptr;
  bool FSaveWithPath = false;
  bool FLoadingFinished = false;
  bool FLoadedPending = false;
  int32_t FReadCount = 0;
  struct TSnapshot {
    AnsiString Why;
    std::unique_ptr<TZqXMLOneLevel> Root;
  };
  std::vector<TSnapshot> FUndo;
  std::vector<TSnapshot> FRedo;
};
