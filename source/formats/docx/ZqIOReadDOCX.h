// The DOCX reader: opens the package, finds its parts through the content
// types and the main part's relationships, and reads the numbering,
// styles, footnotes, settings, main document, header and footer parts with
// a streaming scanner of its own. Paragraphs, runs, properties, styles and
// numbering are handled in ZqIOReadDOCXText.cpp; tables, sections, fields,
// bookmarks, footnotes and drawings in ZqIOReadDOCXObjects.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"
#include "source/formats/docx/ZqIoUtilDOCX.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterface.h"
#include "source/model/ZqCustomHTMLTag.h"
#include "source/model/ZqReaderWriter.h"

class TMemoryStream;
class TParagraph;
class TZqIoXMLInterfaceAbstract;
class TZqIoZIPInterfaceAbstract;
class TZqRTFDataBlock;
class TZqRTFNumberingStyle;
class TZqRTFSectionProps;
class TZqRTFStyleElement;
class TZqStoredCharAttrInterface;
class TZqTextObj;
class TZqTextStyle;

// The stack of open elements of one part: 301 recorded levels. Elements
// nested deeper are only counted, so their end tags never pop a recorded
// level.
class TZqDOCXReadState {
public:
  static constexpr int32_t kLevels = 301;

  TZqDOCXReadState();

  void Push(TZqDOCXItemType Type, const UnicodeString& Name, int64_t Position,
            TZqDOCXPrefix Prefix);
  void Pop();
  TZqDOCXItemType Current() const;
  UnicodeString CurrentName() const;
  TZqDOCXItemType Last() const;
  UnicodeString LastName() const;
  bool Inside(TZqDOCXItemType Type) const;
  // Whether a level from the top down has that name, prefix and colon
  // included; for elements without a type of their own.
  bool InsideNamed(const UnicodeString& Name) const;
  void Skip();
  bool Skipped() const;
  void IgnoreLevel();
  // Levels pushed beyond the recorded ones and not yet popped.
  int64_t Overflow() const { return FOverflow; }
  int32_t Depth() const { return FTagStateIndex + 1; }

  // Prefix texts with their colon, indexed by TZqDOCXPrefix.
  UnicodeString FPrefix[10];
  // The prefix, with its colon, of the system's own namespace; empty when
  // the part declares none.
  UnicodeString FOwnPrefix;
  // The relationship list of the part (id "=" path); not owned.
  TStringList* XMLRelations = nullptr;

private:
  UnicodeString LevelName(int32_t Index) const;

  TZqDOCXItemType FTagState[kLevels] = {};
  TZqDOCXPrefix FTagPrefix[kLevels] = {};
  UnicodeString FTagStateNames[kLevels];
  bool FSkip[kLevels] = {};
  int64_t FPosition[kLevels] = {};
  int32_t FTagStateIndex = -1;
  int32_t FIgnoreIndex = -1;
  int64_t FOverflow = 0;
};

// A tag of a DOCX part: the namespace prefix is stripped from its name,
// and elements of the WordprocessingML namespace get their element type.
// One tag object is read again and again through a part: a plain tag in
// memory (ASCII name and quoted ASCII values) is taken straight from the
// input into storage the tag keeps between reads; any other goes through
// the shared tag reader and is answered from there.
class TZqDOCXHTMLTag {
public:
  TZqDOCXHTMLTag();
  ~TZqDOCXHTMLTag();
  TZqDOCXHTMLTag(const TZqDOCXHTMLTag&) = delete;
  TZqDOCXHTMLTag& operator=(const TZqDOCXHTMLTag&) = delete;
  // Reads the next tag (after "<") from the reader's input.
  void ReadCreate(TZqCustomTextReader& Reader, TZqDOCXReadState* State);

  const UnicodeString& Name() const;
  const UnicodeString& LowercaseName() const;
  TZqCustomHTMLTagTyp Typ() const { return FTyp; }
  // The number of parameter values and the value of one, quotes included.
  int32_t Count() const;
  UnicodeString Strings(int32_t Index) const;
  // The first parameter of that name (case ignored); -1 when none.
  int32_t ParamIndex(const UnicodeString& ParamName) const;
  // The same for the name made of Prefix and ParamName.
  int32_t ParamIndex(std::u16string_view Prefix, std::u16string_view ParamName) const;
  // The value of parameter Index with one enclosing quote on each side
  // removed; Scratch holds it where the tag keeps it otherwise. Empty when
  // the index is out of range.
  std::u16string_view ParamText(int32_t Index, UnicodeString& Scratch) const;
  // The named value with one leading and one trailing quote removed;
  // DefaultValue when there is no such parameter.
  UnicodeString ParamString(const UnicodeString& ParamName, const UnicodeString& DefaultValue) const;
  // The index, above Offset, of the element of Strings equal to the value;
  // as the shared tag answers it.
  int32_t ParamStringInArray(const UnicodeString& ParamName, const std::vector<UnicodeString>& Strings,
                             bool ExceptionIfNotFound, int32_t Offset) const;

  TZqDOCXItemType FWTag = zqdocx_UNDEFINED;
  TZqDOCXPrefix FPrefix = zqdoc_prefix_undefined;
  TZqDOCXReadState* FCurrentState = nullptr;

private:
  class TGeneralTag;
  // Reads a plain tag from the bytes in memory; false (nothing read) for
  // any other.
  bool ReadPlain(TZqCustomTextReader& Reader);
  // The name without the prefix of a known namespace, and its type.
  void TakeName(std::string_view Name, TZqDOCXReadState* State);

  struct TParam {
    uint32_t NameAt, NameLength;    // in FText, lower case
    uint32_t ValueAt, ValueLength;  // in FText, quotes included
  };
  TZqCustomHTMLTagTyp FTyp = zqXMLUndefined;
  // The tag read by the shared reader, when it was not a plain one.
  std::unique_ptr<TGeneralTag> FGeneral;
  bool FUseGeneral = false;
  UnicodeString FName;
  UnicodeString FNameLowercase;
  UnicodeString FText;
  std::vector<TParam> FParams;
  size_t FParamCount = 0;
  // The element types of the names met last, by a hash of the name.
  struct TTypeSlot {
    char16_t Name[16];
    uint8_t Length = 0;  // 0: empty
    TZqDOCXItemType Type = zqdocx_UNDEFINED;
  };
  TTypeSlot FTypeCache[128];
  TZqDOCXItemType ElementType(std::u16string_view Name);
};

class TZqDOCXReader : public TZqCustomTextReader {
public:
  // Part types of ReadPart.
  static constexpr int32_t kPartMain = 0;
  static constexpr int32_t kPartNumbering = 1;
  static constexpr int32_t kPartStyles = 2;
  static constexpr int32_t kPartHeaderFooter = 3;

  explicit TZqDOCXReader(TZqRTFDataCollectionBase* Owner);
  ~TZqDOCXReader() override;

  static const char16_t* ClassNameOfClass() { return u"TZqDOCXReader"; }
  static bool AcceptsFormatName(const UnicodeString& Name);
  static bool AcceptsContent(const AnsiString&) { return false; }

  TZqRTFDataBlock* Parse(TStream& Stream) override;
  // Forgets the style run properties, theme fonts and link targets of a
  // parse.
  void ForgetStylesAndLinks();
  // Reads one part into Block (nil: no paragraphs are made).
  bool ReadPart(TStream& Part, TZqRTFDataBlock* Block, int32_t PartType, TStringList* Relations);

  // --------------------------------------------- properties (text part)
  bool ReadRunProperty(TZqDOCXReadState* State, TZqAbstractCharAttrInterface* Attr,
                       TZqDOCXHTMLTag* Tag);
  void ReadRunPropertyIntoStyle(TZqDOCXReadState* State, TZqTextStyle* Style, TZqDOCXHTMLTag* Tag);
  static void CharAttrIntoStyle(const TZqCharAttr& Ca, TZqTextStyle* Style);
  // The run properties of the current paragraph's mark: they go to the
  // paragraph only when it ends without text (they size its empty line);
  // the paragraph's text has its own.
  TZqCharAttr FMarkRun{};
  bool ReadParagraphProperty(TZqDOCXReadState* State, TZqTextStyle* Style, TZqDOCXHTMLTag* Tag);
  void ReadShading(TZqDOCXReadState* State, TZqTextStyle* Style, TZqDOCXHTMLTag* Tag);
  void ReadTabStop(TZqDOCXReadState* State, TZqTextStyle* Style, TZqDOCXHTMLTag* Tag);
  void ReadBorder(TZqDOCXReadState* State, TZqTextStyle* Style, int32_t Side, TZqDOCXHTMLTag* Tag);

  // ------------------------------------------- fields and objects part
  TZqTextObj* CreateFieldFromInstruction(const UnicodeString& Instruction);
  void InterpretFieldCode(TZqTextObj* Obj);
  bool ReadReportBandField(TParagraph* Par, const UnicodeString& Instruction);
  TZqTextObj* LoadRelatedImage(TZqDOCXReadState* State, const UnicodeString& RelID,
                               TZqTextObj* Obj);

  // ------------------------------------------------------ package state
  std::unique_ptr<TZqIoZIPInterfaceAbstract> FDocXContainer;
  std::unique_ptr<TZqIoXMLInterfaceAbstract> FXMLInterface;
  std::unique_ptr<TZqIoXMLInterfaceAbstract> FXMLInterfaceProps;
  std::unique_ptr<TMemoryStream> FTempDocumentStream;
  // Style id to paragraph style; abstractNumId ":" level to numbering
  // style; numId to abstractNumId.
  std::map<UnicodeString, TZqRTFStyleElement*> FStyleIDToElement;
  std::map<UnicodeString, TZqRTFNumberingStyle*> FAbstractNumberStyles;
  std::map<int32_t, UnicodeString> FNumberStyles;
  TZqRTFDataBlock* FootnoteRTFBlock = nullptr;
  TZqRTFDataBlock* EndnoteRTFBlock = nullptr;
  // The comments, collected like the notes; each one referenced becomes an
  // annotation in the text.
  TZqRTFDataBlock* CommentRTFBlock = nullptr;
  // The authors of the comments read, by comment id.
  std::map<UnicodeString, UnicodeString> FCommentAuthors;
  bool FHasReportGroups = false;
  bool FReaddocDefaults = false;
  std::unique_ptr<TZqTextStyle> DefaultParAttr;
  std::unique_ptr<TZqStoredCharAttrInterface> DefaultAttr;

private:
  TZqRTFDataBlock* ParsePackage(TStream& Stream);
  // The heading and body fonts and the colour scheme of the theme part's
  // text.
  void ReadThemeFonts(const UnicodeString& Text);
  // ------------------------------------------------------------ scanner
  void ScanPart();
  void Output(char16_t Ch);
  void OutputCodePoint(uint32_t Code);
  void HandleTag(TZqDOCXHTMLTag& Tag);
  static bool EndsAtOnce(TZqDOCXItemType Type);
  void ResetPartState();
  UnicodeString W(const char16_t* Name) const;
  // The prefix of the main namespace in the part being read, with its colon.
  std::u16string_view WPrefix() const;
  UnicodeString Val(TZqDOCXHTMLTag* Tag, const char16_t* Name, const UnicodeString& Def = {}) const;
  int32_t IntVal(TZqDOCXHTMLTag* Tag, const char16_t* Name, int32_t Def) const;
  // An attribute without namespace prefix, entities decoded.
  UnicodeString PlainVal(TZqDOCXHTMLTag* Tag, const char16_t* Name) const;
  bool HasVal(TZqDOCXHTMLTag* Tag, const char16_t* Name) const;
  TZqTextStyle* TargetStyle();  // scratch style inside a style or level, else the paragraph
  bool InStyleOrLevel() const;

  // ---------------------------------------------------- text handlers
  bool TextStartTag(TZqDOCXHTMLTag& Tag);
  bool TextEndTag(TZqDOCXHTMLTag& Tag);
  bool TextEmptyTag(TZqDOCXHTMLTag& Tag);
  void StartParagraph();
  void EndStyle();
  void StartLevel(TZqDOCXHTMLTag& Tag);
  void EndNumPr();
  void ResolveBaseStyles();
  // The current attributes become the load's start attributes with the
  // document defaults over them.
  void ResetRunAttributes();
  // The run properties of a style with those of its bases under them.
  TZqCharAttr StyleRun(const UnicodeString& StyleID) const;
  // The font a theme font name ("majorHAnsi", "minorBidi" ...) stands for;
  // empty when the theme names none.
  UnicodeString ThemeFont(const UnicodeString& Name) const;
  // The colour text of an element's colour: the attribute Name when it is
  // set and not "auto", else the theme colour that ThemeName names, lighter
  // by TintName or darker by ShadeName; else the attribute as it is.
  UnicodeString ColorValue(TZqDOCXHTMLTag* Tag, const char16_t* Name, const char16_t* ThemeName,
                           const char16_t* TintName, const char16_t* ShadeName) const;

  // ------------------------------------------------- object handlers
  bool ObjectStartTag(TZqDOCXHTMLTag& Tag);
  bool ObjectEndTag(TZqDOCXHTMLTag& Tag);
  bool ObjectEmptyTag(TZqDOCXHTMLTag& Tag);
  void SectionChild(TZqDOCXHTMLTag& Tag);
  // A header or footer reference of the current section; its type is the
  // attribute TypeName.
  void HeaderFooterReference(TZqDOCXHTMLTag& Tag, TZqPagePropertyKind Kind,
                             const UnicodeString& TypeName);
  void EndSectPr();
  // Par starts a new section, whose properties become the current ones.
  void BeginSection(TParagraph* Par);
  // Gives the waiting section start paragraph the break of that kind.
  void StartSectionAs(int32_t Kind);
  // Gives the header or footer part of that relation the current section's
  // block of that kind and range.
  void LinkHeaderFooterPart(TZqPagePropertyKind Kind, TZqPagePropertyRange Range, int32_t Index);
  TZqRTFDataBlock* SectionHeaderFooterBlock(TZqPagePropertyKind Kind, TZqPagePropertyRange Range);
  // Whether an on/off element is on: no value, or one but "0", "false"
  // and "off".
  bool IsOn(TZqDOCXHTMLTag& Tag) const;
  void EndRow();
  void FieldChar(TZqDOCXHTMLTag& Tag);
  void BookmarkStart(TZqDOCXHTMLTag& Tag);
  void BookmarkEnd(TZqDOCXHTMLTag& Tag);
  void FootnoteReference(TZqDOCXHTMLTag& Tag, bool Endnote);
  // The block that collects the notes of the part being read, if any.
  TZqRTFDataBlock* NotesBlockOf(TZqDOCXItemType Note) const {
    return Note == zqdocx_endnote   ? EndnoteRTFBlock
           : Note == zqdocx_comment ? CommentRTFBlock
                                    : FootnoteRTFBlock;
  }
  // A comment's mark: an annotation holding the comment's text, named by
  // its author.
  void CommentReference(TZqDOCXHTMLTag& Tag);
  void HyperlinkStart(TZqDOCXHTMLTag& Tag);
  void HyperlinkEnd();
  void DrawingStart(TZqDOCXHTMLTag& Tag);
  void DrawingEmpty(TZqDOCXHTMLTag& Tag);
  void DrawingEnd(TZqDOCXHTMLTag& Tag);
  // A VML element inside w:pict or w:object; Empty for an empty element.
  void VMLShape(TZqDOCXHTMLTag& Tag, bool Empty);
  // Closes the VML text boxes opened at the given level of the element
  // stack or deeper: their end tag, or the end of an element that holds
  // them when theirs is missing.
  void CloseVMLTextBoxes(int32_t Depth);
  // The picture of a VML shape's image data, at the shape's size.
  void VMLPicture(TZqDOCXReadState* State, const UnicodeString& RelID);
  // The object that holds a VML shape's text box, at the shape's size;
  // none outside a paragraph or inside another drawing.
  TZqTextObj* VMLTextBox();
  // Removes a picture object that holds nothing and is no placeholder; the
  // open texts of its box end before.
  void DropEmptyPicture(TZqTextObj* Picture);
  // The picture of a drawing that links to its file: loaded from beside
  // the package, else kept as the placeholder of the missing file.
  void LoadLinkedImage(const UnicodeString& RelID, TZqTextObj* Obj);
  void EndTextBox();
  // Ends the open texts down to the outermost that belongs to the object,
  // those opened inside it with it.
  void EndTextBoxesOf(TZqTextObj* Obj);
  void SetPairMode(TZqTextObj* Obj, bool Paired, bool Closing);

  // ------------------------------------------------------ part state
  TZqCharAttr FStartCA{};
  TZqDOCXReadState* FState = nullptr;
  int32_t FPartType = 0;
  bool FUTF8 = false;
  bool FUTF16 = false;
  bool FTextAccepted = false;
  bool FRunClosed = false;
  // A note reference whose own mark follows in the next run: 1 while its
  // run is open, 2 while the mark's run is read.
  TZqTextObj* FOwnMarkRef = nullptr;
  int32_t FOwnMarkRun = 0;
  UnicodeString FOwnMark;
  bool FSectionBreak = false;
  bool FFirstCellPar = false;
  bool FCollecting = false;
  UnicodeString FFieldText;
  // Plain text taken in one piece by the scanner.
  UnicodeString FTextRun;
  std::unique_ptr<TZqTextStyle> FScratch;
  // Style being read: kind 0 outside, 1..4 inside a style, 4 in a level.
  int32_t FStyleKind = 0;
  UnicodeString FStyleID;
  UnicodeString FStyleNext;
  UnicodeString FStyleName;
  UnicodeString FStyleBasedOn;
  // Base and next style ids of the styles read, resolved after the styles
  // part; the names (lower case) the part's paragraph styles took.
  std::vector<std::pair<TZqRTFStyleElement*, UnicodeString>> FBasedOn;
  std::vector<std::pair<TZqRTFStyleElement*, UnicodeString>> FNextStyles;
  std::set<UnicodeString> FStyleNamesRead;
  // A style identifier as the name of a style without one.
  static UnicodeString StyleIDAsName(const UnicodeString& ID);
  // The run properties of every paragraph, character and table style by
  // style id, with the base style id, kept for the whole parse: runs take
  // those of their paragraph's style and character style.
  struct TStyleRun {
    TZqCharAttr CA{};
    UnicodeString BasedOn;
    int32_t Kind = 0;
  };
  std::map<UnicodeString, TStyleRun> FStyleRuns;
  std::unique_ptr<TZqStoredCharAttrInterface> FStyleRunAttr;
  UnicodeString FDefaultParStyle;
  TZqCharAttr FParStyleRun{};
  // Table styles by style id: the whole table's borders and, by the name
  // of their condition ("wholeTable", "firstRow", "band1Horz" ...), the
  // cell borders, shading and run properties of the conditional formats.
  struct TTableCond {
    std::unique_ptr<TZqTextStyle> Cell;
    uint32_t NilSides = 0;  // bits of the sides a "nil" border clears
    TZqCharAttr Run{};
  };
  struct TTableStyle {
    UnicodeString BasedOn;
    std::unique_ptr<TZqTextStyle> Borders;
    int32_t RowBand = 1;
    int32_t ColBand = 1;
    std::map<UnicodeString, TTableCond> Conds;
  };
  std::map<UnicodeString, TTableStyle> FTableStyles;
  TTableStyle* FCurTableStyle = nullptr;
  TTableCond* FCurTableCond = nullptr;
  TTableCond& TableCond(const UnicodeString& Name);
  // The style and look of each table read, applied at the table's end.
  struct TTableUse {
    UnicodeString StyleID;
    uint32_t Look = 0x04A0;
    // The sides (DOCX border side numbers) the table's own tblBorders set
    // to none: its style's lines do not show there.
    uint32_t NilSides = 0;
    // The table's columns run from right to left (bidiVisual).
    bool RightToLeft = false;
    // The columns keep the widths of the grid (tblLayout "fixed").
    bool FixedLayout = false;
  };
  std::map<TParagraph*, TTableUse> FTableUses;
  // The sides each cell's own tcBorders set to none (DOCX side bits):
  // the table's lines do not show there.
  std::map<TParagraph*, uint32_t> FCellNilSides;
  // The grid column widths of the open tables; the grid column each open
  // row has reached.
  std::map<TParagraph*, std::vector<int32_t>> FTableGrids;
  std::map<TParagraph*, int32_t> FRowColumns;
  void ApplyTableStyle(TParagraph* Table);
  static void OverlayRun(TZqCharAttr& Rec, const TZqCharAttr& Over);
  // Lays the run properties over every character of the cell's text.
  void OverlayCellText(TParagraph* Cell, const TZqCharAttr& Run);
  // The run properties the table style of the innermost table gives all
  // its text.
  TZqCharAttr TableRun() const;
  // The theme's heading and body fonts.
  UnicodeString FThemeMajorFont;
  UnicodeString FThemeMinorFont;
  // The theme's colour scheme by scheme name ("dk1", "accent1" ...), as
  // 0xRRGGBB.
  std::map<UnicodeString, uint32_t> FThemeColors;
  // Numbering.
  UnicodeString FAbstractNumID;
  int32_t FAbstractCount = 0;
  bool FMultiLevel = false;
  int32_t FOutlineGroup = 0;
  int32_t FIlvl = -1;
  int32_t FNumID = -1;
  int32_t FCurrentNum = -1;
  TZqRTFNumberingStyle* FNumStyle = nullptr;
  // Start overrides of the lists by numId and level: the start number and
  // whether a paragraph took it already. The level of the override read.
  std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, bool>> FStartOverrides;
  int32_t FOverrideLevel = -1;
  // Sections.
  TZqRTFSectionProps* FCurSection = nullptr;
  TParagraph* FSectionStartPar = nullptr;
  int32_t FBreakKind = 0;
  // The section start paragraph waits for the kind of break its section's
  // properties, at the section's end, give it.
  bool FSectionKindPending = false;
  // A paragraph ended its section; the next body paragraph starts the new.
  bool FSectionPending = false;
  // A drop cap is stored as a paragraph of its own holding its letters
  // (w:framePr w:dropCap) before the paragraph it belongs to: the frame
  // read in the paragraph being read (FDropCapFramePar, the attribute
  // value without letters); the paragraph of the letters, which the next
  // paragraph continues (FDropCapPar, the value with letters), and whether
  // it does now.
  TParagraph* FDropCapFramePar = nullptr;
  int32_t FDropCapFrameValue = 0;
  TParagraph* FDropCapPar = nullptr;
  int32_t FDropCapValue = 0;
  bool FDropCapJoined = false;
  void ReadDropCapFrame(TZqDOCXHTMLTag& Tag);
  // At the end of a paragraph: the letters of a drop cap wait for the next
  // paragraph's text; the paragraph that took them gets the drop cap.
  void EndDropCapParagraph();
  // The section being read asks for a title page; its first-page header
  // and footer references wait for that.
  bool FTitlePage = false;
  struct TFirstPageReference {
    TZqPagePropertyKind Kind;
    int32_t Index;
    UnicodeString Id;
  };
  std::vector<TFirstPageReference> FFirstPageReferences;
  // The kinds (header, footer) the section being read references for
  // pages other than its first.
  bool FOtherPageReferences[2] = {false, false};
  // The relation each kind's default reference names.
  UnicodeString FDefaultReferences[2];
  // The header and footer blocks this parse fills, by kind and range
  // (kind * 256 + range) and section id.
  std::map<std::pair<int32_t, int32_t>, TZqRTFDataBlock*> FHeaderBlocks;
  // The settings ask for headers and footers of their own on even pages.
  bool FEvenAndOddHeaders = false;
  // Fields and bookmarks.
  TZqTextObj* FSimpleField = nullptr;
  std::vector<TZqTextObj*> FOpenFields;
  std::map<UnicodeString, TZqTextObj*> FBookmarks;
  // Outside link targets of the part by relationship id; the open links.
  std::map<UnicodeString, UnicodeString> FHyperlinkTargets;
  // Pictures the part links to outside the package, by relationship id.
  std::map<UnicodeString, UnicodeString> FLinkedImageTargets;
  std::vector<TZqTextObj*> FOpenLinks;
  bool FPropBookmark = false;
  // Drawings.
  TZqTextObj* FImage = nullptr;
  bool FInBlipFill = false;
  bool FSimplePos = false;
  int32_t FTextBoxExtent = 0;
  int32_t FWpsChoices = 0;
  bool FCollectDrawingText = false;
  UnicodeString FDrawingText;
  // The style of the VML shape being read ("width:..pt;height:..pt").
  UnicodeString FVMLShapeStyle;
  // The VML shape being read stands for a horizontal line.
  bool FVMLShapeIsRule = false;
  // The open VML text boxes, innermost last: the object (nil for a box
  // that got none) and the stack level of the box's element.
  struct TVMLTextBox {
    TZqTextObj* Box = nullptr;
    int32_t Depth = 0;
  };
  std::vector<TVMLTextBox> FVMLTextBoxes;
  struct TTextBoxLevel {
    TParagraph* Anchor = nullptr;
    TZqTextObj* Image = nullptr;
    int32_t WpsChoices = 0;
    // The box's height from its drawing, read before its text.
    int32_t Extent = 0;
  };
  std::vector<TTextBoxLevel> FTextBoxes;
  // How many open texts each object holds.
  std::map<const TZqTextObj*, int32_t> FTextBoxObjects;
  // The open tables, rows and cells, innermost last.
  std::vector<TParagraph*> FTableStack;
  // Cells a gridSpan adds after the cell being read.
  int32_t FGridSpan = 1;
};

// Unit start-up registers the reader and announces the format; shut-down
// takes the reader back out.
void ZqIOReadDOCXStartup();
void ZqIOReadDOCXShutdown();
