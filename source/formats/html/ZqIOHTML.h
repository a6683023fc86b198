// The HTML reader: the input loop (text, white space, entities, UTF-8,
// raw script and style text, BBCode), its options and the stack of open
// tags that decides what an end tag closes (ZqIOHTML.cpp). Each tag
// that survives nesting goes to HandleTag, which gives it its effect on
// the document (ZqIOHTMLElements.cpp); tables, the styles elements take
// and images are in ZqIOHTMLTables.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCustomHTMLTag.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqReaderWriter.h"

class TParagraph;
class TZqCSSParser;
class TZqCSSParserStyle;
class TZqCSSParserStyleZq;
class TZqCSSParserStyleElement;
class TZqTextObj;
class TZqTextStyle;
class TZqRTFStyleCollection;
class TZqRTFStyleElement;

// The code page of an encoding name (kZqHTMLUTF8 for UTF-8); 0 when the
// name is unknown.
constexpr int32_t kZqHTMLUTF8 = 65001;
int32_t ZqHTMLCharsetCodePage(std::string_view charset);
// The encoding a page's first bytes declare in a meta tag or an XML
// declaration (a code page as above); 0 when they declare none.
int32_t ZqHTMLDeclaredEncoding(std::string_view bytes);
// Whether bytes holding some non-ASCII are valid UTF-8; mayBeCut allows a
// sequence cut off by the end of the bytes.
bool ZqHTMLLooksUTF8(std::string_view bytes, bool mayBeCut);

// The elements the reader gives an effect of their own; Other for any
// other name. Headings h1 to h6 are one kind.
enum class THTMLElement : uint8_t {
  Other = 1,
  A,
  B,
  Blockquote,
  Body,
  Br,
  Caption,
  Center,
  Code,
  Div,
  Em,
  Font,
  Head,
  Heading,
  Hr,
  Html,
  I,
  Img,
  Input,
  Li,
  Link,
  Meta,
  Mergefield,
  Noframes,
  Ol,
  P,
  Page,
  Pagebreak,
  Pagecount,
  Pagenr,
  Pageref,
  Pre,
  S,
  Script,
  Section,
  Select,
  Span,
  Strike,
  Strong,
  Style,
  Sub,
  Sup,
  Super,
  Tab,
  Table,
  Tbody,
  Td,
  Tdx,
  Textbox,
  Textboxcode,
  Textcode,
  Textobj,
  Th,
  Title,
  Tr,
  U,
  Ul,
  Last = Ul
};
// The element of a tag name in lower case.
THTMLElement ZqHTMLElementOf(std::u16string_view lowercaseName);
// The element of a tag's name, looked up on first use and kept with it.
inline THTMLElement ZqHTMLElementOf(TZqCustomHTMLTag& tag) {
  if (tag.ElementCode() == 0) {
    tag.SetElementCode(static_cast<uint8_t>(ZqHTMLElementOf(tag.LowercaseName())));
  }
  return static_cast<THTMLElement>(tag.ElementCode());
}
// p, li and the headings.
inline bool ZqHTMLIsParagraphElement(THTMLElement e) {
  return e == THTMLElement::P || e == THTMLElement::Li || e == THTMLElement::Heading;
}

// The generator named in the head of the pages the HTML writer writes.
constexpr const char* kZqHTMLGenerator = "Quorvex";

// Pixels per inch of HTML lengths: 96 until the first read, which takes the
// screen's.
extern int32_t ZqHTMLPixelDensity;

// One open table of a read.
class TZqHTMLReaderTableDef : public TObject {
public:
  TZqHTMLReaderTableDef* FPrevious = nullptr;
  TParagraph* FTable = nullptr;
  // The rows each column still spans, for every column the table had.
  std::vector<int32_t> RowSpan;
  int32_t& RowSpanAt(int32_t col) {
    if (static_cast<size_t>(col) >= RowSpan.size()) RowSpan.resize(static_cast<size_t>(col) + 1, 0);
    return RowSpan[static_cast<size_t>(col)];
  }
  int32_t ColNr = 0;
  int32_t ColSpan = 0;
  // The current row has no cell of its own yet: the spans from above fill
  // it only when one comes. A row that gets none holds no filler cells
  // (a browser gives it no height), though the spans still count it.
  bool RowFillPending = false;
  bool FTableHasBorder = false;
  // dir="rtl" on the table: its rows run from right to left, unless a row
  // says otherwise.
  bool FRightToLeft = false;
  // The paragraph before the table that takes its caption and the text
  // that stands in the table outside any cell; nil until there is some.
  TParagraph* FBeforeTable = nullptr;
  // Text that stood in the table outside any cell; it goes before the
  // table when the table closes.
  UnicodeString FStrayText;
  // The last row made and the last cell made in the current row: the next
  // one goes after it without a walk along all made before. Rows and
  // cells stay while the table is read; ForgetParagraph clears any that
  // goes.
  TParagraph* LastRow = nullptr;
  TParagraph* LastCell = nullptr;
  // The cell of the row above reached last, in column AboveCol: cells
  // without a width take the one above them, looked up left to right.
  TParagraph* AboveRow = nullptr;
  TParagraph* AboveCell = nullptr;
  int32_t AboveCol = 0;
};

class TZqHTMLReader : public TZqCustomTextReader {
public:
  // Open tags kept for nesting; deeper tags are handled without being kept.
  static constexpr size_t kMaxOpenTags = 256;
  // Longest entity name collected before the text counts as plain text.
  static constexpr size_t kMaxEntityName = 32;
  // Tables nest this deep; deeper table tags act in the innermost one.
  static constexpr int32_t kMaxTableDepth = 64;
  // Paragraph levels the DIV tree and the level styles go down to; deeper
  // block elements act at the deepest level.
  static constexpr int32_t kMaxBlockLevels = 256;
  // Spans are clamped to these.
  static constexpr int32_t kMaxColSpan = 1000;
  static constexpr int32_t kMaxRowSpan = 65534;
  // Merged cells a read makes for spans at most; spans past that are not
  // filled, so no small file makes millions of cells.
  static constexpr int64_t kMaxMergedCells = 100000;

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
  // A formatting start tag gives the pending blank the formatting before
  // it; the blank stays only if more of the paragraph follows it.
  void FlushSpaceBeforeFormat();
  // The end of the paragraph or a line: a blank a formatting tag placed
  // last goes, as a pending one would.
  void DropTrailingFormatBlank();
  TParagraph* NewParagraph();
  // A child of the current paragraph; after knownLast when that is still
  // its last child.
  TParagraph* NewChildParagraph(const TParagraph* knownLast = nullptr);
  // An empty cell a span fills in: no room reserved for text.
  TParagraph* NewFillerCell();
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
  // The blank FlushSpaceBeforeFormat placed: its paragraph and index.
  TParagraph* FFormatBlankPar = nullptr;
  int32_t FFormatBlankAt = -1;
  bool FNLIsNotSPC = false;
  bool FLoadDIVTree = false;
  // The encoding is settled: a meta tag read later no longer changes it.
  bool FEncodingSettled = false;
  // The page is one the HTML writer wrote (its generator meta tag).
  bool FOwnPage = false;
  // For each open span: whether it acts as a run of formatting.
  std::vector<bool> FSpanActsAsFont;

  // ------------------------------------------------------- parse state
  bool IgnoringText = false;
  bool WaitingForFragment = false;
  bool ParIsFresh = false;
  bool LevelParNeeded = false;
  bool CellJustOpened = false;
  bool InPre = false;
  // In pre: nothing came since the start tag (a line end there is
  // dropped), and the last character was a carriage return.
  bool PreStart = false;
  bool PreAfterCR = false;
  // Line ends in pre not yet turned into paragraphs.
  int32_t PreLineEnds = 0;
  bool InEntity = false;
  std::string FEntityBuffer;
  // Plain bytes read ahead of their handling, appended as one run.
  std::string FTextRun;
  std::string FRunText;
  bool RawText = false;
  std::string RawEndMarker;
  bool CollectingText = false;
  UnicodeString CollectName;
  UnicodeString CollectTag;
  bool SkippingTags = false;
  UnicodeString SkipUntilTag;
  bool InNoFrames = false;
  // An opening object whose closing partner an end tag appends.
  struct TOpenObject {
    TZqTextObjType Type = zqobjCustom;
    UnicodeString Name;
    UnicodeString Source;
    intptr_t Tag = 0;
  };
  std::vector<TOpenObject> OpenAnchors;
  std::vector<TOpenObject> OpenSpans;
  std::vector<std::unique_ptr<TZqTextStyle>> LevelStyles;
  std::vector<int32_t> ListStack;
  // Per open list, beside ListStack: the number its next item shows (its
  // start), or kListGoesOn once an item came.
  std::vector<int32_t> FListStarts;
  static constexpr int32_t kListGoesOn = -1;
  int32_t OLDepth = 0;
  int32_t ULDepth = 0;
  // The element of the last tag handled.
  THTMLElement FLastElement = THTMLElement::Other;
  std::unique_ptr<TZqTextStyle> FBodyRuleStyle;
  TOpenObject FOpenMergeField;
  TZqTextObj* FOpenTextObject = nullptr;
  // The text of a pageref element is being passed over.
  bool FInPageRef = false;
  // The empty paragraph a div or center level (without the DIV tree) took
  // over for its text; a paragraph element right inside uses it.
  TParagraph* FLevelParagraph = nullptr;
  // The style rule of the opening tag being handled.
  TZqCSSParserStyleZq* FTagStyle = nullptr;
  // The rule of a style attribute's text: read once for all elements with
  // that text, which pages repeat (rules do not change when applied).
  TZqCSSParserStyleZq* StyleRule(const UnicodeString& style);
  std::unordered_map<std::u16string, std::unique_ptr<TZqCSSParserStyleZq>> FStyleRules;
  static constexpr size_t kMaxStyleRules = 256;

  // ------------------------------------ tables, element styles, images
  // Makes the table paragraph; true when it is a child of the current one.
  bool StartTable();
  void FillRowSpanCells();
  void FillColSpanCells();
  // A row of the innermost table, a cell of its current row (the current
  // paragraph is the table, the row): made after the last one made.
  TParagraph* NewRow();
  TParagraph* NewCell(bool filler);
  // The cell at a column of the row before row (nil past its end).
  TParagraph* CellAbove(TParagraph* row, int32_t col);
  // A paragraph about to be deleted is no longer known as a last row or
  // cell of an open table.
  void ForgetParagraph(const TParagraph* par);
  static void CopyBorderAttrs(TZqTextStyle* source, TZqTextStyle* target);
  void ApplyTagStyle(TZqTextStyle* target, const UnicodeString& tagName,
                     const UnicodeString& className, int32_t level, const UnicodeString& id);
  void ApplyStdParams(TZqCustomHTMLTag& tag, TZqTextStyle* target, int32_t tableFlag);
  void ApplyStyleSheet();
  void LoadLinkedStyleSheet(TZqCustomHTMLTag& tag);
  void ReadImage(TZqCustomHTMLTag& tag);
  // Whether an outside name may be loaded: data only for a paste, else
  // plain names below the folder of the file.
  bool MayLoadFrom(const UnicodeString& name) const;
  // Loads the picture of a safe name below the load path from its file;
  // false when there is none or it cannot be read.
  bool LoadLocalImage(const UnicodeString& name, TZqTextObj* obj);
  // A style rule applied to a paragraph, style or object style, and to
  // character attributes; a value too large for the document leaves the
  // rule out rather than the rest of the page.
  void ApplyRule(TZqCSSParserStyleZq* rule, TZqTextStyle* target);
  void ApplyRuleToAttr(TZqCSSParserStyleZq* rule, TZqCharAttr& ca);
  // A length of a declaration in twips; def when it has none or it is out
  // of range.
  static int32_t SafeTwips(const TZqCSSParserStyleElement* e, int32_t def,
                           uint8_t preferredUnit);
  // The paragraph before the innermost open table that takes its caption
  // and stray text (made on first use); nil outside tables.
  TParagraph* ParagraphBeforeTable();
  // A table problem: the document's status event and Problems.
  void TableProblem(const UnicodeString& text);
  // The styles found for the names, classes and ids of elements
  // (ApplyTagStyle: tag name, class or id; ApplyStdParams: the element's
  // class or id), kept while the style collection is the same one with as
  // many styles; a style sheet read empties it.
  struct TStyleMemo {
    const TZqRTFStyleCollection* Styles = nullptr;
    int32_t Count = -1;
    std::unordered_map<std::u16string, TZqRTFStyleElement*> Tag;
    std::unordered_map<std::u16string, TZqTextStyle*> Element;
    // PageListKind: the list mode a rule gives by element name, class and
    // id; none when no rule gives one.
    std::unordered_map<std::u16string, std::optional<int32_t>> ListMode;
  };
  TStyleMemo& StyleMemo(const TZqRTFStyleCollection* styles);
  TStyleMemo FStyleMemo;
  // The key of the last look-up in the memo, its room kept.
  UnicodeString FMemoKey;

protected:
  // The effect of one tag on the document.
  virtual void HandleTag(TZqCustomHTMLTag& tag);

private:
  void ResetParseState();
  // Settles the input's encoding before the first byte is read.
  void DetectEncoding();
  void ReleaseParseState();
  void ReadLoop();
  // One input character; wide when it was decoded from UTF-8.
  void ProcessChar(int32_t c, bool wide);
  void TextChar(int32_t c, bool wide);
  // Text in a table or row outside any cell: it goes before the table.
  void TextBeforeTable(int32_t c, bool wide);
public:
  // Puts the stray text of the innermost table before it (at its end tag).
  void PlaceStrayText();
private:
  // Text in the head that is no part of an element of the head starts
  // the body, as in a browser.
  void LeaveHeadForText();
  // Makes the paragraphs of the pending line ends in pre but keep of them.
  void FlushPreLineEnds(int32_t keep);
  void FlushTextRun();
  // Text read now only adds to the current paragraph: it holds text, is no
  // table or row, no blank waits, nothing is being collected or skipped.
  bool TextGoesOn() const;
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
  // The same with the tag left in place unless it is kept open.
  void ProcessTagInPlace(std::unique_ptr<TZqCustomHTMLTag>& tag);
  // Keeps a tag that is done with for the next one read (a few of them).
  void GiveBackTag(std::unique_ptr<TZqCustomHTMLTag> tag);
  std::vector<std::unique_ptr<TZqCustomHTMLTag>> FSpareTags;
  static constexpr size_t kSpareTags = 16;
  // Closes the open tags from the top down to index (inclusive).
  void CloseOpenTagsDownTo(size_t index);
  void PushOpenTag(std::unique_ptr<TZqCustomHTMLTag> tag);
  TParagraph* TableAroundCurrent() const;
  // Removes the innermost open tag of that name from the stack, unhandled.
  void DropOpenTag(TZqCustomHTMLTag& tag);

  // ------------------------------------------------ element handling
  void HandleClosedTag(TZqCustomHTMLTag& tag);
  void HandleOpeningTag(TZqCustomHTMLTag& tag);
  void HandleClosingTag(TZqCustomHTMLTag& tag);
  bool HandleTableTag(TZqCustomHTMLTag& tag);
  void OpenTable(TZqCustomHTMLTag& tag);
  void OpenRow(TZqCustomHTMLTag& tag);
  void OpenCell(TZqCustomHTMLTag& tag);
  void CloseCell(TZqCustomHTMLTag& tag);
  void CloseRow(TZqCustomHTMLTag& tag);
  void CloseTable(TZqCustomHTMLTag& tag);
  void ReadMeta(TZqCustomHTMLTag& tag);
  void PageOrSection(TZqCustomHTMLTag& tag, bool section);
  void HorizontalLine(TZqCustomHTMLTag& tag);
  void TabTag(TZqCustomHTMLTag& tag);
  void StartTextBox(TZqCustomHTMLTag& tag);
  void StartList(TZqCustomHTMLTag& tag);
  // The kind of list a list-style-type of the page gives an element (its
  // style attribute, else its rule by class, id or element name); false
  // when the page gives none.
  bool PageListKind(TZqCustomHTMLTag& tag, TZqNumberStyle& kind);
  // The entry of ListStack for a kind of list: a numbering style of
  // numbers (negative), of bullets (positive) or none (0).
  int32_t ListEntry(TZqNumberStyle kind);
  void StartLevel(TZqCustomHTMLTag& tag);
  void StartParagraph(TZqCustomHTMLTag& tag);
  void StartCharAttr(TZqCustomHTMLTag& tag);
  void StartAnchor(TZqCustomHTMLTag& tag);
  void StartSpan(TZqCustomHTMLTag& tag);
  void EndLevel(TZqCustomHTMLTag& tag);
  // code and blockquote: a paragraph of the element's kind, and the end tag
  // that returns to the level it opened at.
  void StartQuoteOrCode(TZqCustomHTMLTag& tag);
  void EndQuoteOrCode(TZqCustomHTMLTag& tag);
  // With the DIV tree: after a list, a paragraph made ahead at its level.
  void EndListLevel(TZqCustomHTMLTag& tag);
  bool SpanActsAsFont() const;
  // A span of one of our own pages that carries only a style: a run.
  bool OwnRunSpan(const TZqCustomHTMLTag& tag) const;
  // Whether the span an end tag closes acted as a run (takes it off).
  bool SpanEndActsAsFont();
  // Makes par current with the level it stands at.
  void SetCurrent(TParagraph* par);
  // Whether par is the empty paragraph made ahead that nothing came into
  // yet (an ordinary paragraph without children).
  bool IsUnusedFreshParagraph(const TParagraph* par) const;
  // Removes the current paragraph when it is such a paragraph and not all
  // its block holds; its neighbour or parent becomes current.
  void DropUnusedFreshParagraph();
  // Whether par is the paragraph of an open div or center (DIV tree).
  bool IsOpenBlock(const TParagraph* par) const;
  // Saves the current paragraph and level in a tag, for its end tag.
  void SaveCurrent(TZqCustomHTMLTag& tag);
  void RestoreSaved(const TZqCustomHTMLTag& tag);
  // Whether the tag is kept on the open-tag stack (its end tag will come).
  bool IsKept(const TZqCustomHTMLTag& tag) const;
  int32_t TableDepth() const;
  // Pixels in twips.
  static int32_t PixelsToTwips(int64_t pixels);
  int32_t PageTextWidth() const;
  int32_t PageTextHeight() const;

  std::unique_ptr<TZqCSSParser> FCSSParser;
  std::vector<std::unique_ptr<TZqCustomHTMLTag>> FOpenTags;
  // How many tags of each name are open, so end tags of names that are not
  // open cost no search.
  std::unordered_map<std::u16string, int32_t> FOpenTagNames;
  // The same for the elements of one name each, by element.
  std::array<int32_t, static_cast<size_t>(THTMLElement::Last) + 1> FOpenElements{};
  static bool HasOwnCount(THTMLElement e) {
    return e != THTMLElement::Other && e != THTMLElement::Heading;
  }
  // Whether two tags have the same name.
  static bool SameName(TZqCustomHTMLTag& a, TZqCustomHTMLTag& b);
  // Names whose count fell to zero keep their entry while there are at most
  // this many.
  static constexpr size_t kKeptTagNames = 64;
  bool IsOpenName(TZqCustomHTMLTag& tag) const;
  // One tag of that name less is open.
  void NameClosed(TZqCustomHTMLTag& tag);
  int32_t FOpenParagraphTags = 0;
  UnicodeString FTextBuffer;
  // Opening tags kept on the stack that had no effect (too deep); their
  // end tags have none either.
  std::unordered_set<const TZqCustomHTMLTag*> FInertTags;
  // Opening div tags that pushed a level style.
  std::unordered_set<const TZqCustomHTMLTag*> FLevelTags;
  // With the DIV tree, the paragraph of each open div or center element:
  // paragraphs and blocks that open in it are its children.
  std::unordered_map<const TZqCustomHTMLTag*, TParagraph*> FOpenBlocks;
  // Of those, the blocks that stand beside the paragraph before them (the
  // empty one made ahead, or one that holds no blocks): their end tag makes
  // the paragraph after the block.
  std::unordered_set<const TZqCustomHTMLTag*> FBlocksInLine;
  // Opening code and blockquote tags that made a paragraph, and whether it
  // stands beside the paragraph before it (else it is a child of the cell
  // or block it opened in).
  std::unordered_map<const TZqCustomHTMLTag*, bool> FQuoteBlocks;
  // With the DIV tree, the paragraph each open list's paragraph stands in
  // (nil at the top).
  std::unordered_map<const TZqCustomHTMLTag*, TParagraph*> FListLevels;
  int64_t FMergedCells = 0;
};

void ZqIOHTMLStartup();
void ZqIOHTMLShutdown();
