// The DOCX writer. It saves a document as a zip package: the main document,
// one part per header and footer, the footnotes, numbering, styles,
// settings and the two property parts, with their content types and
// relationships.
//
// The writer lives in several files:
//   ZqIoWrtDOCX.cpp         element output, escaping, the package and parts
//   ZqIoWrtDOCXText.cpp     paragraphs, runs, properties and sections
//   ZqIoWrtDOCXTables.cpp   tables, rows and cells
//   ZqIoWrtDOCXStyles.cpp   the styles and numbering parts
//   ZqIoWrtDOCXObjects.cpp  fields, bookmarks, footnotes, pictures, text boxes
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/streams.h"
#include "platform/rtl/types.h"
#include "source/formats/docx/ZqIoUtilDOCX.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqReaderWriter.h"

class TParagraph;
class TZqIoZIPInterfaceAbstract;
class TZqObject;
class TZqRTFDataBlock;
class TZqRTFNumberingStyle;
class TZqRTFSectionProps;
class TZqTextObj;
class TZqTextStyle;
class TZqDOCXWriter;

// Text as XML character data or attribute value in UTF-8: '&', '<', '>',
// '"' and '\'' as entities; characters XML 1.0 forbids (controls other
// than tab, line feed and carriage return, lone surrogate halves, U+FFFE
// and U+FFFF) are left out. Surrogate pairs become one character. Without
// KeepHigh, characters above 127 are written as numeric references.
// Every text and text-valued attribute of the writer goes through it.
std::string DOCXEscape(std::u16string_view Text, bool KeepHigh = true);
std::string DOCXEscape(std::string_view Latin1Text, bool KeepHigh = true);
// The same as DOCXEscape (the name the styles code uses).
inline std::string EscapeXMLText(std::u16string_view Text, bool KeepHigh) {
  return DOCXEscape(Text, KeepHigh);
}

// A part being assembled: a memory stream with the stack of open
// WordprocessingML elements. Bound to a writer, its output goes through the
// writer's output layer (into whatever stream the writer writes to);
// unbound, into the stream itself.
class TZqDOCXWriterOut : public TMemoryStream {
public:
  static constexpr int32_t kMaxDepth = 301;

  explicit TZqDOCXWriterOut(TZqDOCXWriter* Writer = nullptr) : aWriter(Writer) {}

  // Empties the stream and the element stack.
  void Clear();

  // "<w:name params>"; raises "Tag nesting too deep" with 301 elements open.
  // Params must already be escaped (attribute values through DOCXEscape).
  void OpenWTag(TZqDOCXItemType Item, std::string_view Params = {});
  // "</w:name>"; raises "No tag is open" or "Tag mismatch, expected X, got Y".
  void CloseWTag(TZqDOCXItemType Item);
  bool HasOpenTag(TZqDOCXItemType Item) const;
  int32_t Depth() const { return WTagDepth + 1; }

  // <w:name w:attr="value"/>
  void WriteProperty(TZqDOCXItemType Item, std::string_view Attr, int64_t Value);
  // <w:name w:attr="value" w:type="dxa"/>
  void WritePropertyDXA(TZqDOCXItemType Item, std::string_view Attr, int64_t Value);
  // <w:name w:attr="escaped text"/>
  void WriteProperty(TZqDOCXItemType Item, std::string_view Attr, std::u16string_view Text);
  void WritePropertyA(TZqDOCXItemType Item, std::string_view Attr, std::string_view Text);
  // <w:name params/> (params already escaped), or <w:name/>.
  void WriteEmpty(TZqDOCXItemType Item, std::string_view Params = {});

  // Raw markup bytes.
  void WriteString(std::string_view Bytes);
  // Text as UTF-8, not escaped (markup built from escaped pieces).
  void WriteString(std::u16string_view Text);
  // Text escaped through DOCXEscape.
  void WriteTranslatedString(std::u16string_view Text);
  void WriteTranslatedString(std::string_view Latin1Text);
  // Each character as two lower-case hex digits; a code above 255 raises
  // ERangeError.
  void WriteHexString(std::u16string_view Text);
  void WriteHexString(std::string_view Bytes);

  // The bytes written so far when unbound (tests, parts kept in memory).
  std::string Text() const;

  TZqDOCXItemType WTags[kMaxDepth] = {};
  int32_t WTagDepth = -1;
  TZqDOCXWriter* aWriter = nullptr;

private:
  void Out(std::string_view Bytes);
};

// One relationship line, with the embedded object it belongs to (images).
struct TZqDOCXRelationLine {
  std::string Line;
  TZqObject* Object = nullptr;
};

// One source of drawings: a picture's relationship id with its embedded
// object, or an empty entry for a text box.
struct TZqDOCXImageEntry {
  std::string Id;
  TZqObject* Object = nullptr;
};

class TZqDOCXWriter : public TZqCustomTextWriter {
public:
  explicit TZqDOCXWriter(TZqRTFDataCollectionBase* Owner);
  ~TZqDOCXWriter() override;

  static const char16_t* ClassNameOfClass() { return u"TZqDOCXWriter"; }
  // "DOCX" and the class name in any case; nothing while ZqDOCXDisabled.
  static bool AcceptsFormatName(const UnicodeString& Name);
  static bool AcceptsContent(const AnsiString&) { return false; }

  // ===================================================== package (.cpp)
  void SetOptions(const UnicodeString& optstr) override;
  void OpenOutput(TStream& Stream) override;
  void CloseOutput(TStream& Stream) override;
  void WriteMainText() override;
  bool WriteElementStart(TZqRTFDataBlock* Block) override;
  bool WriteElementEnd(TZqRTFDataBlock* Block) override;

  // Points the base output at a part stream (flushing what is pending).
  void BindOutput(TStream* Stream);
  // Stores a stream as a package member.
  void StoreMember(const std::string& Name, TMemoryStream& Stream);
  void StoreMember(const std::string& Name, const std::string& Bytes);
  // The part file name of a header or footer block ("header_default_3.xml").
  std::string ElementPartName(TZqRTFDataBlock* Block, TZqDOCXPropType Type) const;
  // The relationship id of a header or footer block ("eId3").
  static std::string ElementRelationId(TZqRTFDataBlock* Block);

  // =========================================== paragraphs (Text.cpp)
  bool WriteParagraphStart(TParagraph* par, TZqParagraphType ParagraphType,
                           TZqTextStyle* Style) override;
  bool WriteParagraphEnd(TParagraph* par, TZqParagraphType ParagraphType, bool NeedNL) override;
  bool WriteLevelEnd(TParagraph* par) override;
  int32_t DropCapLetters(TParagraph* par) override;
  bool WriteParText(TParagraph* par, int32_t pos_from, int32_t pos_to, int32_t CharAttr) override;
  bool WriteChar(char16_t aChar) override;
  int32_t WriteCharRun(const char16_t* Chars, int32_t Count) override;
  bool WriteHyphen() override;

  // Run properties of a character attribute record: the wrapper (rPr) is
  // opened before the first property and closed after the last; nothing
  // when no property applies. Children in schema order.
  void WriteRunProperties(TZqDOCXItemType Wrapper, const TZqCharAttr& ca, TZqDOCXWriterOut& Out);
  // The style flags as rPr children (b, i, caps, smallCaps, strike, dstrike,
  // noProof, vanish, vertAlign), in schema order, without wrapper.
  void WriteCharStyleFlags(int32_t StyleFlags, TZqDOCXWriterOut& Out);
  // Index below 0: the document's default attributes; above 0: that
  // cache entry; 0: nothing.
  void WriteCharAttrProperties(TZqDOCXItemType Wrapper, int32_t CharAttrIndex,
                               TZqDOCXWriterOut& Out);
  // The properties of a text style. Wrapper pPr (a paragraph): one pPr
  // whose children are in schema order, the character attributes of the
  // style and MarkCharAttr (when not 0) as the paragraph mark's rPr last
  // inside it, bidi and pBdr of Par when given. Wrapper pPr for a style
  // (InStyle): pPr, then the character attributes as an rPr after it.
  // pPrDefault: the defaults of the styles part. NoShading leaves shd out.
  void WriteParagraphProperties(TZqDOCXItemType Wrapper, TZqTextStyle* Style, bool NoShading,
                                TZqDOCXWriterOut& Out, TParagraph* Par = nullptr,
                                int32_t MarkCharAttr = 0, bool InStyle = false,
                                bool WriteParStyle = true);
  // A shd element from the style's shading (nothing when none applies).
  void WriteShading(TZqTextStyle* Style, TZqDOCXWriterOut& Out, int32_t ColorCode);
  std::string ShadingText(TZqTextStyle* Style, int32_t ColorCode);
  // w:val, w:sz, w:space and w:color of one side (an index of
  // DOCXBorderSides).
  std::string GetBorderAttributes(TZqTextStyle* Style, int32_t Side);
  // Border elements for the sides whose BorderFlags bits are set, in the
  // schema order of the wrapper (pBdr, tblBorders, tcBorders).
  void WriteBorders(TZqDOCXItemType Wrapper, TZqTextStyle* Style, int32_t Flags,
                    TZqDOCXWriterOut& Out);
  // A sectPr; nothing for no properties. BreakKind indexes
  // DOCXSectionBreakName.
  void WriteSectionProperties(TZqRTFSectionProps* Props, int32_t ColCount, int32_t BreakKind,
                              TZqDOCXWriterOut& Out, int32_t ColDistance);
  // The section properties in effect: the current section's, or the
  // document layout's.
  TZqRTFSectionProps* CurrentSectionProps();
  // The property bookmarks of a paragraph (its names, command, caption).
  void WriteParagraphTags(TParagraph* par);
  // A colour attribute value (palette index) as DOCX colour text.
  std::string ColorText(int32_t PaletteIndex, bool Highlight = false) const;
  // The character attribute index at a position of a paragraph.
  static int32_t CharAttrAt(TParagraph* par, int32_t Pos);

  // ============================================== tables (Tables.cpp)
  bool WriteTable(TParagraph* table, TZqTextStyle* Style, bool start) override;
  bool WriteRow(TParagraph* row, TZqTextStyle* Style, bool start, bool OnlySelected) override;
  bool WriteCell(TParagraph* cellpar, TZqTextStyle* Style, bool start) override;

  // ================================ styles and numbering (Styles.cpp)
  // Starts the styles part in FTempStyleStream.
  void WriteStylesStart();
  // The identifier a paragraph style is written under and referred to by
  // in this save: its name without blanks and punctuation, as other
  // programs write them ("Heading 1" is "Heading1"), unique in the save.
  // The name itself goes into the style's name element.
  UnicodeString StyleID(const UnicodeString& Name);
  // Adds a style to the styles to write, once.
  void UseStyle(const UnicodeString& Name);
  // Records the numbering style in effect for a paragraph or style.
  void RegisterUsedNumbering(TZqTextStyle* Style);
  // The list instance (numId) of a numbering style: one for all levels of
  // an outline group, so that its levels count as one list.
  int32_t ListNumId(TZqRTFNumberingStyle* NumberStyle) const;
  // The content of one lvl element.
  void WriteNumberingLevel(TZqRTFNumberingStyle* NumberStyle, int32_t Level, TZqDOCXWriterOut& Out);
  // The level text ("%1.%2") and the numFmt value of a level.
  void GetLevelTextAndFormat(TZqTextStyle* Style, int32_t Level, UnicodeString& Text,
                             std::string& Format);
  // Writes the numbering part through the bound output (into
  // FTempDocumentStream); false when the document uses no numbering.
  bool WriteNumberingPart();
  // Writes the whole styles part through the bound output: FTempStyleStream,
  // the used styles and the end tag. True when there is a part.
  bool WriteStylesPart();

  // ==================== fields, bookmarks, objects (Objects.cpp)
  bool WriteObject(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar) override;
  // StyleFlags 0: a complex field inside the run the caller opened; else
  // a simple, locked field standing directly in the paragraph.
  void WriteField(const UnicodeString& Name, const UnicodeString& Params, int32_t StyleFlags,
                  int32_t CharAttrIndex, TZqDOCXWriterOut& Out, const UnicodeString& DisplayText);
  static UnicodeString MakeBookmarkName(const UnicodeString& Name);
  void CollectBookmarkName(TZqTextObj* Obj);
  // Collects the names of all opening bookmarks of the document.
  void CollectBookmarkNames();
  // Writes another block's paragraphs in place (text boxes).
  void WriteBlockText(TZqRTFDataBlock* Block);

  // ============================================================ state
  bool FOptLockFields = false;
  bool FOptDontWriteZQATStrings = false;
  bool FOptActivateTrackChanges = false;
  int32_t FCustomNameID = 1000000;
  std::unique_ptr<TZqIoZIPInterfaceAbstract> FDocXContainer;
  std::unique_ptr<TZqDOCXWriterOut> FTempDocumentStream;
  std::unique_ptr<TZqDOCXWriterOut> FElementDocumentStream;
  std::string FElementDocumentStreamName;
  TZqDOCXPropType FElementPropType = zqdocx_DocumentXML;
  std::string FElementContentTypes;
  int32_t FFootnoteID = 0;
  int32_t FCurrentSectionID = -1;
  int32_t FCurrent_col_count = 1;
  int32_t FCurrent_col_distance = 720;
  // How the section being written started: the kind of break its
  // properties, written at its end, carry (0 a new page, 1 continuous).
  int32_t FCurrentSectionStartKind = 0;
  int32_t FImageID = 0;
  std::string FDocumentPath = "word/";
  std::unique_ptr<TZqDOCXWriterOut> FTempStyleStream;
  std::vector<TZqDOCXRelationLine> FDocumentRelations;
  std::vector<TZqDOCXRelationLine> FHeaderFooterRelations;
  std::vector<TZqRTFDataBlock*> FFootnotes;
  // Notes whose block name marks them as endnotes, written to the
  // endnotes part; set while that part is written.
  std::vector<TZqRTFDataBlock*> FEndnotes;
  bool FWritingEndnotes = false;
  // The annotations met in the text, as comments: author and text, by
  // comment id.
  std::vector<std::pair<UnicodeString, UnicodeString>> FComments;
  // The comments part, when there are comments.
  void WriteCommentsPart(std::string& ContentTypes);
  std::vector<TZqDOCXImageEntry> FImageIDList;
  std::vector<std::string> FHeaderFooterTargetList;
  std::vector<UnicodeString> FBookmarkNames;
  std::vector<UnicodeString> FUsedStyles;
  // The identifier of each paragraph style written in this save, by
  // style name, and the identifiers given (lower case).
  std::map<UnicodeString, UnicodeString> FStyleIDs;
  std::set<UnicodeString> FStyleIDsGiven;
  bool FHasNumbering = false;
  std::vector<int32_t> FUsedNumberGroups;
  int32_t FUsedNumberStyles = 0;
  // Lists that a paragraph restarts: each restart is a list instance of
  // its own (numId from kRestartNumIds up) whose level starts anew; the
  // instance a list's paragraphs go on in, by group (negative) or style.
  static constexpr int32_t kRestartNumIds = 1000000;
  struct TRestart {
    int32_t NumId;
    TZqRTFNumberingStyle* Style;
    int32_t Level;
    int32_t Start;
  };
  std::vector<TRestart> FRestarts;
  std::map<int32_t, int32_t> FRestartNums;
  // The block whose text is being framed (body, header, footer, footnote).
  TZqRTFDataBlock* FFramedBlock = nullptr;
  // The output stream of the save (the package).
  TStream* FPackageStream = nullptr;

protected:
  // The part framing of WriteMainText around the base walk.
  void WritePartStart(TZqRTFDataBlock* Block);
  void WritePartEnd(TZqRTFDataBlock* Block);
  // Produces the content of one part into FTempDocumentStream; false for
  // none.
  bool WritePartContent(TZqDOCXPropType Part);
  void WriteFootnotesContent();
  void WriteAppProperties();
  void WriteCoreProperties();
  void WriteSettings();
  // The last section's properties at the end of the body.
  void WriteLastSection();
  // A section break paragraph before par, when one is due.
  bool WriteSectionBreak(TParagraph* par);
  // Report band paragraphs: their grey shading and band field.
  static bool IsReportBand(TParagraph* par);
  void WriteBandStart(TParagraph* par);
  // The text of a run with xml:space and the special characters.
  void WriteRunText(TParagraph* par, int32_t From, int32_t To);
  void NormalizeRowMerges(TParagraph* row);
  void WriteCellProperties(TParagraph* cell);
  void WriteTableStart(TParagraph* table);

  // Whether a run is open (characters written between hooks).
  bool FRunOpen = false;
  // Grid spans and widths of the cells of the tables being written.
  struct TTableGrid {
    TParagraph* Table = nullptr;
    std::vector<int32_t> Columns;
    std::unordered_map<const TParagraph*, int32_t> Span;
    std::unordered_map<const TParagraph*, int32_t> Width;
  };
  std::vector<TTableGrid> FGridStack;
  // The grid of a table: column widths, each cell's span and width.
  TTableGrid CalculateGrid(TParagraph* table);
  // Text of a row's paragraphs, for error messages.
  static UnicodeString RowText(TParagraph* row);
};

// Unit start-up and shut-down: registers the writer.
void ZqIoWrtDOCXStartup();
void ZqIoWrtDOCXShutdown();
