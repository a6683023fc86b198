// The HTML reader: the input loop (text, white space, entities, UTF-8,
// raw script and style text, BBCode), its options and the stack of open
// tags that decides what an end tag closes (ZqIOHTML.cpp). Each tag
// that survives nesting goes to HandleTag.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCustomHTMLTag.h"
#include "source/model/ZqReaderWriter.h"

class TParagraph;
class TZqCSSParser;
class TZqCSSParserStyle;
class TZqTextObj;
class TZqTextStyle;

// Pixels per inch of HTML lengths: 96 until the first read, which takes the
// screen's.
extern int32_t ZqHTMLPixelDensity;

// One open table of a read.
class TZqHTMLReaderTableDef : public TObject {
public:
  TZqHTMLReaderTableDef* FPrevious = nullptr;
  TParagraph* FTable = nullptr;
  std::array<int32_t, 100> RowSpan{};
  int32_t MaxColCount = 100;
  int32_t ColNr = 0;
  int32_t ColSpan = 0;
  bool FTableHasBorder = false;
};

class TZqHTMLReader : public TZqCustomTextReader {
public:
  // Open tags kept for nesting; deeper tags are handled without being kept.
  static constexpr size_t kMaxOpenTags = 256;
  // Longest entity name collected before the text counts as plain text.
  static constexpr size_t kMaxEntityName = 32;

  explicit TZqHTMLReader(TZqRTFDataCollectionBase* Owner);
  ~TZqHTMLReader() override;
  static const char16_t* ClassNameOfClass() { return u"TZqHTMLReader"; }
  // "HTML", "HTM" and the class name, in any case.
  static bool AcceptsFormatName(const UnicodeString& Name);
  // Markup without a short tag of letters is no HTML.
  static bool AcceptsContent(const AnsiString& Sample);

  void SetOptions(const UnicodeString& optstr) override;
  TZqRTFDataBlock* Parse(TStream& Stream) override;
  // The text of a BBCode between "[" and "]": true when it was one, with a
  // tag to process in tag (or none when the code acted itself).
  virtual bool ProcessBBCode(const AnsiString& Code, std::unique_ptr<TZqCustomHTMLTag>& tag);

  bool OptIgnoreSTDHTML() const { return FOptIgnoreSTDHTML; }
  void SetOptIgnoreSTDHTML(bool v) { FOptIgnoreSTDHTML = v; }
  bool OptIgnoreSpan() const { return FOptIgnoreSpan; }
  void SetOptIgnoreSpan(bool v) { FOptIgnoreSpan = v; }
  bool OptIgnoreEmptySpan() const { return FOptIgnoreEmptySpan; }
  void SetOptIgnoreEmptySpan(bool v) { FOptIgnoreEmptySpan = v; }
  bool OptNoSpanObjects() const { return FOptNoSpanObjects; }
  void SetOptNoSpanObjects(bool v) { FOptNoSpanObjects = v; }
  bool OptOnlyInBodyTag() const { return FOptOnlyInBodyTag; }
  void SetOptOnlyInBodyTag(bool v) { FOptOnlyInBodyTag = v; }

  // ------------------------------------------- shared with tag handling
  bool TextAllowed() const;
  void FlushSpace();
  TParagraph* NewParagraph();
  TParagraph* NewChildParagraph();
  void ResetCharAttr();
  void NeedParagraph();
  void PushTableDef();
  void PopTableDef();
  // Starts reading the text of an element raw up to its end marker
  // ("</script"), collecting it for the element named tagName.
  void StartRawText(const UnicodeString& collectName, const UnicodeString& tagName,
                    const std::string& endMarker);
  // The text collected so far for the element being collected.
  const UnicodeString& CollectedText() const { return FTextBuffer; }
  TZqCSSParser* CSSParser() const { return FCSSParser.get(); }
  int32_t OpenTagCount() const { return static_cast<int32_t>(FOpenTags.size()); }

  std::vector<TZqCharAttr> FFontStack;
  int32_t FFontStackCount = 0;
  bool FTempIgnoreOptuseCR = false;
  bool FOptIgnoreSTDHTML = false;
  bool FOptNoSpanObjects = false;
  bool FOptIgnoreSpan = false;
  bool FOptIgnoreEmptySpan = false;
  bool FOptOnlyInBodyTag = false;
  bool FInBlockQuote = false;
  bool FTableIsClosed = false;
  TZqHTMLReaderTableDef* FCurrentTable = nullptr;
  bool FReadingHead = false;
  std::unordered_map<std::u16string, std::unique_ptr<TZqTextStyle>> FStyleTemplates;
  bool FOptuseBBCodes = false;
  bool FOptuseCR = false;
  bool FHasSPC = false;
  bool FNLIsNotSPC = false;
  bool FLoadDIVTree = false;

  // ------------------------------------------------------- parse state
  bool IgnoringText = false;
  bool WaitingForFragment = false;
  bool ParIsFresh = false;
  bool LevelParNeeded = false;
  bool CellJustOpened = false;
  bool InPre = false;
  bool InEntity = false;
  std::string FEntityBuffer;
  bool RawText = false;
  std::string RawEndMarker;
  bool CollectingText = false;
  UnicodeString CollectName;
  UnicodeString CollectTag;
  bool SkippingTags = false;
  UnicodeString SkipUntilTag;
  bool InNoFrames = false;
  std::vector<TZqTextObj*> OpenAnchors;
  std::vector<TZqTextObj*> OpenSpans;
  std::vector<std::unique_ptr<TZqTextStyle>> LevelStyles;
  std::vector<int32_t> ListStack;
  int32_t OLDepth = 0;
  int32_t ULDepth = 0;
  UnicodeString LastTagName;
  std::unique_ptr<TZqTextStyle> FBodyRuleStyle;
  TZqTextObj* FOpenMergeField = nullptr;
  TZqTextObj* FOpenTextObject = nullptr;

protected:
  // The effect of one tag on the document. Until the element handling
  // exists, it reads the text of script and style elements raw and gives
  // embedded style sheets to the reader's CSS parser.
  virtual void HandleTag(TZqCustomHTMLTag& tag);

private:
  void ResetParseState();
  void ReleaseParseState();
  void ReadLoop();
  // One input character; wide when it was decoded from UTF-8.
  void ProcessChar(int32_t c, bool wide);
  void TextChar(int32_t c, bool wide);
  void EntityChar(int32_t c, bool wide, bool& passOn);
  void EndEntityAsText();
  void AppendEntityCode(int32_t code);
  // Whether an entity's text goes into the document here; makes the
  // paragraph it goes into.
  bool StartEntityText();
  void RawChar(int32_t c, bool wide);
  void AppendToBuffer(int32_t c, bool wide);
  int32_t DecodeUTF8(int32_t lead);
  void ReadBBCode();
  void ReadTag();
  void ProcessTag(std::unique_ptr<TZqCustomHTMLTag> tag);
  // Closes the open tags from the top down to index (inclusive).
  void CloseOpenTagsDownTo(size_t index);
  void PushOpenTag(std::unique_ptr<TZqCustomHTMLTag> tag);
  TParagraph* TableAroundCurrent() const;

  std::unique_ptr<TZqCSSParser> FCSSParser;
  std::vector<std::unique_ptr<TZqCustomHTMLTag>> FOpenTags;
  // How many tags of each name are open, so end tags of names that are not
  // open cost no search.
  std::unordered_map<std::u16string, int32_t> FOpenTagNames;
  int32_t FOpenParagraphTags = 0;
  UnicodeString FTextBuffer;
};

void ZqIOHTMLStartup();
void ZqIOHTMLShutdown();
