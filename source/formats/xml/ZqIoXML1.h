// The system's own XML document format: paragraphs, headings, lists,
// tables, runs with font and style elements, inline objects (links,
// bookmarks, spans, fields, symbols, images, annotations, lines) and
// footnotes inside one body element. The writer is in ZqIoXML1Writer.cpp,
// the reader in ZqIoXML1Reader.cpp.
#pragma once

#include <array>
#include <initializer_list>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"
#include "source/model/ZqCustomHTMLTag.h"
#include "source/model/ZqReaderWriter.h"

class TParagraph;
class TZqTextObj;

// A structure error of the XML document format.
ZQ_DECLARE_EXCEPTION(EXMLError, Exception)

// A tag of the XML document format.
class TZqXMLTag : public TZqCustomHTMLTag {
public:
  using TZqCustomHTMLTag::TZqCustomHTMLTag;
  TZqXMLTag() = default;
};

// The optional process-wide list of font names that -usefontid writes
// numbers of: a font's number is its index. An application installs one
// with ZqSetXMLFontMap; this system installs none.
class TZqXMLFontMap {
public:
  TZqXMLFontMap() = default;
  explicit TZqXMLFontMap(std::vector<UnicodeString> names) : FNames(std::move(names)) {}
  // The number of a name; a missing name is appended and marks the map
  // changed.
  int32_t IndexOf(const UnicodeString& name);
  // The name of a number; false when the number is past the list.
  bool NameOf(int32_t index, UnicodeString& name);
  bool Changed() const { return FChanged; }
  int32_t Count();

private:
  std::mutex FLock;
  std::vector<UnicodeString> FNames;
  bool FChanged = false;
};

// The installed font map (nil when none); the caller keeps ownership.
TZqXMLFontMap* ZqXMLFontMap();
void ZqSetXMLFontMap(TZqXMLFontMap* map);

class TZqTextWriterXML : public TZqCustomTextWriter {
public:
  explicit TZqTextWriterXML(TZqRTFDataCollectionBase* Owner);
  ~TZqTextWriterXML() override;
  static const char16_t* ClassNameOfClass() { return u"TZqTextWriterXML"; }
  // "XML", "XXML" and the class name, in any case.
  static bool AcceptsFormatName(const UnicodeString& Name);

  void SetOptions(const UnicodeString& optstr) override;
  bool WriteHeader() override;
  bool WriteFooter() override;
  bool MarkCharAttr(bool start, int32_t CharAttrIndex, int32_t pos, TParagraph* par) override;
  bool CloseCharAttrTags() override;
  bool WriteParagraphStart(TParagraph* par, TZqParagraphType ParagraphType,
                           TZqTextStyle* Style) override;
  bool WriteParagraphEnd(TParagraph* par, TZqParagraphType ParagraphType, bool NeedNL) override;
  bool WriteLevelEnd(TParagraph* par) override;
  bool WriteObject(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar) override;
  bool WriteTable(TParagraph* par, TZqTextStyle* Style, bool start) override;
  bool WriteRow(TParagraph* par, TZqTextStyle* Style, bool start, bool) override;
  bool WriteCell(TParagraph* par, TZqTextStyle* Style, bool start) override;
  bool WriteChar(char16_t aChar) override;

  bool OptUseFontID = false;
  bool OptUsePTag = false;
  bool OptNoTextTag = false;
  bool OptWriteListType = false;

  // An attribute value as it goes between double quotes: markup characters
  // as references; without -unicode every character outside the printable
  // ASCII range as one numeric reference per code point; characters XML
  // does not allow dropped.
  UnicodeString EscapeValue(std::u16string_view text) const;
  // Whether a text may stand as an element name.
  static bool IsXMLName(std::u16string_view name);

private:
  struct TOpenObject {
    TZqTextObj* Obj = nullptr;
    UnicodeString Open;
    UnicodeString Close;
    intptr_t Tag = 0;
  };
  struct TListLevel {
    std::string Close;
    int32_t Level = 0;
    int32_t Style = 0;
  };
  // Writes an attribute: a space, the name, '=' and the escaped value in
  // double quotes.
  bool WriteAttr(std::string_view name, std::u16string_view value);
  static void AppendAttr(UnicodeString& out, std::u16string_view name, const UnicodeString& value,
                         const TZqTextWriterXML& w);
  void CloseRun();
  void StartRun(int32_t CharAttrIndex);
  void EnsureRun();
  void WriteOpenObjectsOpening();
  void WriteOpenObjectsClosing();
  void PopListLevel();
  void PopListLevelsTo(size_t depth);
  void OpenListLevel(int32_t numberStyle, int32_t level);
  bool WriteFootnote(TZqTextObj* txtobj);
  void WriteImage(TZqTextObj* txtobj);
  UnicodeString ParElementOpen(TParagraph* par, bool& heading, UnicodeString& tagPart) const;
  bool WriteCodePoint(uint32_t code);
  // The page format of the document and of each section.
  void WritePageFormats();
  // The attributes of a page break and a section start before a
  // paragraph, each with its leading space; "" when none.
  UnicodeString BreakAttrs(const TParagraph* par) const;

  std::unique_ptr<TZqStoredCharAttrInterface> FCharAttr;
  std::vector<TOpenObject> FOpenObjects;
  std::vector<TListLevel> FListLevels;
  std::array<int32_t, 15> FStyleTagIds{};
  bool FRunOpen = false;
  int32_t FRunTagId = 0;
  // What the open run wrote.
  UnicodeString FRunFont;
  float FRunSize = 0;
  uint16_t FRunStyles = 0;
  int32_t FOpenParCount = 0;
  bool FListItem = false;
  bool FNewLine = true;
  // The list depth at the start of each open cell and footnote: their
  // lists end with them.
  std::vector<size_t> FListBase;
  int32_t FFootnoteDepth = 0;
  char16_t FPendingHigh = 0;
  // Merge fields whose start is written and end is not; fields met inside
  // one are left out (by their pair tag).
  int32_t FOpenFields = 0;
  std::vector<intptr_t> FSkippedFields;
};

class TZqTextReaderXML : public TZqCustomTextReader {
public:
  // Open elements nest at most this deep; deeper ones are read as text
  // containers without a structure of their own.
  static constexpr size_t kMaxDepth = 256;

  explicit TZqTextReaderXML(TZqRTFDataCollectionBase* Owner);
  ~TZqTextReaderXML() override;
  static const char16_t* ClassNameOfClass() { return u"TZqTextReaderXML"; }
  // "XML", "XXML" and the class name, in any case.
  static bool AcceptsFormatName(const UnicodeString& Name);

  void SetOptions(const UnicodeString& optstr) override;
  TZqRTFDataBlock* Parse(TStream& Stream) override;
  // The paragraph style a tag's class names, set on the paragraph.
  virtual void ReadNewParProps(TParagraph* Paragraph, TZqCustomHTMLTag& Tag);

private:
  struct TStackEntry {
    UnicodeString Name;
    bool TextAllowed = false;
    // The paragraph the element made or stood in, and the object it
    // opened, for its end tag.
    TParagraph* Par = nullptr;
    TZqTextObj* Obj = nullptr;
    bool Inert = false;
    // A footnote or field element that took effect.
    bool Active = false;
  };
  struct TOpenObj {
    TZqTextObj* Obj = nullptr;
    UnicodeString Name;  // the element name ("" for span and a)
    std::u16string Signature;
  };
  struct TClosed {
    TZqTextObj* Closing = nullptr;
    TParagraph* Par = nullptr;
    TOpenObj Open;
  };
  struct TReopenItem {
    TZqTextObj* Closing = nullptr;
    TOpenObj Open;
  };
  // Objects closed at the end of the last paragraph, which an equal
  // opening tag at the start of the next one continues.
  struct TReopen {
    TParagraph* Par = nullptr;
    std::vector<TReopenItem> Items;
    bool Armed = false;
  };
  struct TFootSaved {
    TZqRTFDataBlock* Block = nullptr;
    TParagraph* Current = nullptr;
    TParagraph* Previous = nullptr;
    int32_t Level = 0;
  };

  void Scan();
  void Character(int32_t c);
  void Text(int32_t c);
  void AppendCode(int32_t code);
  void EndReference(int32_t ending);
  void HandleTag(TZqXMLTag& tag);
  void OpeningTag(TZqXMLTag& tag);
  void ClosingTag(TZqXMLTag& tag);
  void CloseElement(TStackEntry& entry);
  void ClosedTag(TZqXMLTag& tag);
  bool TextAllowed() const;
  bool InHead() const;
  TParagraph* NewParagraph(bool asChild);
  TParagraph* NewPar(const UnicodeString& name, TZqCustomHTMLTag& tag);
  void ResetCharAttr();
  void ApplyListItem();
  void StartTable(TZqXMLTag& tag);
  void StartRow(TZqXMLTag& tag);
  void StartCell(TZqXMLTag& tag);
  // A table's, row's or cell's own attributes from "props".
  void ReadProps(TParagraph* par, TZqCustomHTMLTag& tag);
  // A page break and a section start before a paragraph.
  void ReadBreaks(TParagraph* par, TZqCustomHTMLTag& tag);
  // The document's page format or a section's.
  void ReadPageFormat(TZqXMLTag& tag, bool section);
  void StartList(TZqXMLTag& tag);
  void StartFootnote();
  void EndFootnote();
  TZqTextObj* OpenInline(TZqXMLTag& tag, const UnicodeString& elementName);
  void CloseObject(TZqTextObj* opening);
  void OpenField(TZqXMLTag& tag, bool closed);
  void CloseField(const UnicodeString& name);
  void ReadText(TZqXMLTag& tag);
  void ReadMeta(TZqXMLTag& tag);
  void ReadImage(TZqXMLTag& tag);
  void ReadAnnotation(TZqXMLTag& tag);
  void SetCurrent(TParagraph* par);
  TParagraph* EnclosingOfType(TParagraph* par, TZqParagraphType type) const;
  // An attribute with its references decoded; def when missing.
  UnicodeString Attr(const TZqCustomHTMLTag& tag, const UnicodeString& name,
                     const UnicodeString& def = UnicodeString()) const;
  static std::u16string Signature(const TZqCustomHTMLTag& tag);
  // The attributes but those named as name="value" items joined by ','.
  UnicodeString ItemList(const TZqCustomHTMLTag& tag,
                         std::initializer_list<std::u16string_view> except) const;

  std::vector<TStackEntry> FStack;
  std::vector<TOpenObj> FOpenObjects;
  TParagraph* FPreviousPar = nullptr;
  UnicodeString FPrevOpenTag;
  bool FRefMode = false;
  std::string FRefName;
  int32_t FRowSection = 0;  // 0 body, 1 header, 2 footer
  bool FTableBorder = false;
  // Section numbers of the file and the sections made for them.
  std::vector<std::pair<int32_t, int32_t>> FSectionMap;
  int32_t FListLevel = 0;
  std::vector<int32_t> FListStyles;
  bool FBullets = false;
  int32_t FBulletStyle = 0;
  bool FPendingListItem = false;
  TZqTextObj* FOpenMergeField = nullptr;
  std::vector<TClosed> FClosedInPar;
  TReopen FReopen;
  std::vector<TFootSaved> FFootSaved;
  bool FSeenBody = false;
  int32_t FHeadDepth = 0;
};

void ZqIoXML1Startup();
void ZqIoXML1Shutdown();
