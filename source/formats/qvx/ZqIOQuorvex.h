// The system's own tagged text format: every part of a document (page
// formats, default font, sections, variables, number styles, paragraph
// styles, the paragraph tree with tables and templates, runs, objects with
// their binary data, footnotes, headers and footers) as tags whose
// attributes travel as attribute strings. It is the clipboard and copy
// format as well, so what it writes must read back unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/types.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqReaderWriter.h"

class TMemoryStream;
class TZqCustomHTMLTag;
class TZqRTFStyleElement;

// Tag names of the paragraph types, in type order.
extern const char16_t* const ZqQuorvexParTagNames[];
extern const int32_t ZqQuorvexParTagCount;

// The bits of a paragraph tag's "mode" and the paragraph flag each sets.
struct TZqQuorvexModeBit {
  int32_t bit;
  TParOneProp flag;
};
extern const TZqQuorvexModeBit ZqQuorvexModeBits[];
extern const int32_t ZqQuorvexModeBitCount;

// Numbers read from a file (runs, styles, tags, sections) above this are
// taken as undefined.
inline constexpr int32_t kZqQuorvexMaxNumber = 1000000;
// Paragraphs nest at most this deep; deeper paragraph tags open siblings at
// this depth.
inline constexpr int32_t kZqQuorvexMaxNesting = 100;

class TQUORVEXWriter : public TZqCustomTextWriter {
public:
  explicit TQUORVEXWriter(TZqRTFDataCollectionBase* Owner);
  ~TQUORVEXWriter() override;
  static const char16_t* ClassNameOfClass() { return u"TQUORVEXWriter"; }
  // "QUORVEX", "QVX" and the class name, in any case.
  static bool AcceptsFormatName(const UnicodeString& Name);

  void SetOptions(const UnicodeString& optstr) override;
  bool WriteHeader() override;
  bool WriteElementStart(TZqRTFDataBlock* Block) override;
  bool WriteElementEnd(TZqRTFDataBlock* Block) override;
  bool WriteFooter() override;
  bool WriteParagraphStart(TParagraph* par, TZqParagraphType ParagraphType,
                           TZqTextStyle* Style) override;
  bool WriteParagraphEnd(TParagraph* par, TZqParagraphType ParagraphType, bool NeedNL) override;
  bool WriteLevelEnd(TParagraph* par) override;
  bool UpdateCharAttr(int32_t CharAttrIndex) override;
  bool WriteHyphen() override;
  bool WriteChar(char16_t aChar) override;
  int32_t WriteCharRun(const char16_t* Chars, int32_t Count) override;
  bool WriteObject(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar) override;

  bool FOptAppreviated = false;
  bool FOptNoSectionData = false;
  bool FOptAllNumberstyles = false;
  int32_t FSavedStyles = 0;
  std::vector<int32_t> FSavedCharStyles;
  std::unique_ptr<TZqStoredCharAttrInterface> FCharAttr;
  std::vector<TZqTextObj*> FOpenObjects;
  int32_t FBasisNumberIDGroup = -1;

private:
  // The tag name a paragraph is written with.
  const char16_t* ParTagName(TParagraph* par, TZqParagraphType type) const;
  // The number of a paragraph style, written on first need (0 for nil).
  int32_t WriteStyle(TZqRTFStyleElement* style, int32_t depth = 0);
  // The number of the run of an attribute-cache index, its definition
  // written on first need.
  int32_t RunNumber(int32_t CharAttrIndex);
  void WriteNumberStyles();
  void WriteStyleSheet();
  void WriteVariables();
  bool WriteCloseOpenObjects();
  // Parameter forms.
  bool WriteNumberParam(std::string_view name, int32_t value);
  bool WriteTextParam(std::string_view name, const UnicodeString& text);
  bool WriteRawParam(std::string_view name, const UnicodeString& text);
  bool WriteBracketParam(std::string_view name, const AnsiString& styleString);
  // The attribute string of a store, with the number-style reference set to
  // FBasisNumberIDGroup and "NSTY" written first when that applies.
  AnsiString StoreString(TZqTextStyle* store, bool names);
  // A number-style reference the number-style list resolves to a style of
  // another id takes that id.
  void NormaliseNumberReference(TZqTextStyle* store);
  bool WriteFootnote(TZqTextObj* txtobj);
  // One character by its code: a reference, or UTF-8 with "-utf8,".
  bool WriteCodePoint(uint32_t code);
  // Text of a parameter: markup characters, "%" and characters outside the
  // plain range escaped, pairs of halves as one character.
  bool WriteEscaped(std::u16string_view Text);

  std::unordered_map<TZqRTFStyleElement*, int32_t> FStyleNumbers;
  std::unordered_map<int32_t, int32_t> FRunNumbers;
  char16_t FHighSurrogate = 0;
};

class TQUORVEXReader : public TZqCustomTextReader {
public:
  explicit TQUORVEXReader(TZqRTFDataCollectionBase* Owner);
  ~TQUORVEXReader() override;
  static const char16_t* ClassNameOfClass() { return u"TQUORVEXReader"; }
  // True when "<!Quorvex_Format" occurs in the sample.
  static bool AcceptsContent(const AnsiString& Sample);
  // "QVX", "QUORVEX" and the class name, in any case.
  static bool AcceptsFormatName(const UnicodeString& Name);

  TZqRTFDataBlock* Parse(TStream& Stream) override;

  std::vector<int32_t> FCharAttrNr;
  std::vector<TZqTextStyle*> FParStyleNr;
  int32_t LoadingQuorvexVersion = 0;

private:
  struct TObjectMap {
    int32_t LoadTag = 0;
    intptr_t IsTag = 0;
    TZqTextObj* Obj = nullptr;
  };
  // A section of the file and the document's section it became; in a
  // load of the body alone a section becomes one only when a paragraph
  // starts it (newid -1 till then, its properties kept in zqcss).
  struct TSectionMap {
    int32_t loadid = 0;
    int32_t newid = 0;
    AnsiString zqcss;
  };
  void ReadInput();
  void HandleTag(TZqCustomHTMLTag& tag);
  void ClosedTag(TZqCustomHTMLTag& tag);
  void OpeningTag(TZqCustomHTMLTag& tag);
  void ClosingTag(TZqCustomHTMLTag& tag);
  void ReadParStyle(TZqCustomHTMLTag& tag);
  void ReadRun(TZqCustomHTMLTag& tag);
  void ReadNumberStyle(TZqCustomHTMLTag& tag);
  void ReadBegin(TZqCustomHTMLTag& tag);
  void ReadEnd(TZqCustomHTMLTag& tag);
  void ReadClosedObject(TZqCustomHTMLTag& tag);
  void ReadOpeningObject(TZqCustomHTMLTag& tag);
  void FinishPendingObject(TZqCustomHTMLTag& tag);
  void ReadElement(TZqCustomHTMLTag& tag);
  void ReadFootnote(TZqCustomHTMLTag& tag);
  void ReadVariable(TZqCustomHTMLTag& tag, bool withData);
  // A new paragraph below the current one (a sibling at the nesting cap).
  TParagraph* OpenParagraph();
  void CloseParagraph();
  void ApplyParagraphParams(TParagraph* par, TZqCustomHTMLTag& tag);
  void RowCheck();
  // A text object with the attribute string of "zqsty" on character ch.
  TZqTextObj* NewObject(TZqCustomHTMLTag& tag, const UnicodeString& chParam);
  // A number parameter, or fallback when missing, negative or too large.
  static int32_t Number(const TZqCustomHTMLTag& tag, const UnicodeString& name, int32_t fallback);
  // The "wsty" (abbreviated) or "zqsty" string of a tag; false without one.
  bool StyleParam(const TZqCustomHTMLTag& tag, AnsiString& text, bool& abbreviated) const;
  int32_t MapSection(int32_t loadid);
  void AppendTextByte(uint8_t byte);
  void AppendPlainRun(int32_t first);
  // Takes the rest of a run of Base64 data from the input at hand.
  void TakeBase64Run();
  // Decodes the whole groups of the Base64 text taken so far into the
  // object's data.
  void DecodeBase64Groups();
  void AppendCode(int32_t code);
  void Problem(const UnicodeString& text);

  std::vector<TObjectMap> FObjectMap;
  int32_t FObjectMapCount = 0;
  std::vector<TSectionMap> FSectionMap;
  // The last paragraph this read made at the top level of each block: the
  // next one goes behind it (a block's own last-paragraph search walks the
  // whole block).
  std::vector<std::pair<TZqRTFDataBlock*, TParagraph*>> FBlocksWithPars;
  TParagraph** LastTopLevel();
  TZqTextObj* FPendingObject = nullptr;
  TParagraph* FPendingPar = nullptr;
  UnicodeString FPendingData;
  UnicodeString FPendingType;
  std::unique_ptr<TMemoryStream> FObjectData;
  std::string FBase64;
  bool FBase64Mode = false;
  bool FSkipMode = false;
  intptr_t FMergeFieldTag = 0;
  int32_t FDepth = 0;
  int32_t FFlattened = 0;
  uint32_t FFootSavedAttr = 0;
  TParagraph* FFootSavedPar = nullptr;
  TZqRTFDataBlock* FFootSavedBlock = nullptr;
  int32_t FFootSavedDepth = 0;
  int32_t FFootSavedFlattened = 0;
  int32_t FFootSavedLevel = 0;
  bool FInFoot = false;
  uint32_t FUtf8Code = 0;
  int32_t FUtf8Need = 0;
};

void ZqIOQuorvexStartup();
