// The RTF reader: a scanner over control words, groups and destinations
// that builds a new loaded-body block of a document. Property words apply
// character, paragraph, page and section formatting; destinations build the
// document tables (fonts, colours, styles, lists, information, headers and
// footers) and the objects (fields, bookmarks, footnotes, pictures, shapes);
// destinations it does not know are skipped whole, so the text around them
// survives. Malformed input never aborts a load: what cannot be read is
// reported (status code 20 and Problems) and reading goes on; a truncated
// file keeps what was read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "source/formats/rtf/ZqRTFReaderTables.h"
#include "source/formats/rtf/ZqRTFReaderTypes.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextStyle.h"

class TZqRTFTagParams;
class TZqObject;
class TZqReadPictData;
class TZqTextObj;

// Destination states of a group.
enum TZqRDS : uint8_t {
  rdsNorm,
  rdsSkip,
  rdsSkipText,
  rdsAnyString,
  rdsAnySVString,
  rdsFontTbl,
  rdsColorTable,
  rdsNestRowProps,
  rdsPicture,
  rdsPicName,
  rdsPicSource,
  rdsParPic,
  rdsField,
  rdsFieldStringBuilder,
  rdsFldrSlt,
  rdsFieldParams,
  rdsParName,
  rdsCellName,
  rdsCellCommand,
  rdsPageRefText,
  rdsStyleSheet,
  rdsListtable,
  rdsList,
  rdsListName,
  rdsListLevel,
  rdsListOverrideTable,
  rdsListOverride,
  rdsListOverrideLevel,
  rdsLevelText,
  rdsLevelNumbers,
  rdsPNDef,
  rdsPNTextA,
  rdsPNTextB,
  rdsPNStyle,
  rdsInfoUserRecord,
  rdsInfoGroup,
  rdsInfoItem,
  rdsInfoItemName,
  rdsUserProps,
  rdsFootnote,
  rdsUA,
  rdsZqfldfrm,
  rdsBookmark,
  rdsQVXObject,
  rdsHeader,
  rdsFooter,
  rdsZqTable,
  rdsMergeVar,
  rdsMergePar,
  rdsObjData,
  rdsObjName,
  rdsObjClass,
  rdsObjTime,
  rdsElementName,
  rdsShpinst,
  rdsShprslt,
  rdsShpText,
  rdsShpSP,
  rdsShpSN,
  rdsShpSV,
  rdsShprsltPict,
  rdsANSITEXT,
  rdsUNICODETEXT,
  rdsZqBinInfo,
  rdsZqBinName,
  rdsZqBinDataHex,
  rdsffname,
  rdsffdeftext,
  rdsffformat,
  rdsFormattedText,
  rdszqextradata,
  rdszqobjdata
};

// One RTF group: its destination, character attributes, code page and,
// as an attribute store, the paragraph attributes and tab stops that the
// next paragraphs of the group take.
class TZqRTFReaderStack : public TZqTextStyle {
public:
  explicit TZqRTFReaderStack(TZqRTFProps* props) : TZqTextStyle(props) {}

  TZqCharAttr CharAttr;
  // The default font (an index of the document's fonts) when CharAttr was
  // taken.
  int32_t CharAttrDefaultFont = -1;
  int32_t FCurrentCodePage = 0;
  // Fallback characters after a \u character; saved at "{" and restored
  // at "}" like every other group state.
  int32_t FUNICharCount = 1;
  TZqRTFReaderStack* FPrevious = nullptr;
  int32_t ParNrStyle = 0;
  TZqRDS FDestination = rdsNorm;
  bool FInTROWD = false;
  // A \sect of this group waits for the group's end.
  bool FHasDefaultSectionBreak = false;
  bool InTable = false;
  bool InNestCell = false;
  bool InField = false;
  bool IsRTLPar = false;
  bool InStyleDef = false;
  bool AllIgnore = false;
  bool FIgnoreNextImg = false;
  bool ShapeGroup = false;

  // ---------------- document tables, fields and objects of the group
  // The instruction collector a \field of this group made.
  std::unique_ptr<TZqRTFFieldCollector> FFieldINST;
  // The style-sheet entry this group began; it ends with the group.
  TZqRTFReadStyle* FStyleEntry = nullptr;
  // This group began a header or footer block: what the text outside it
  // was, restored when the group closes.
  bool FStartedBlock = false;
  TZqRTFDataBlock* RestoreRTFData = nullptr;
  TParagraph* RestoreCurrentPar = nullptr;
  bool RestoreNeedNewPage = false;
  bool RestoreNeedStackAssign = false;
  bool RestoreSpecialText = false;
  bool RestoreNeedNewColumn = false;
  bool RestoreNewSectionPending = false;
  // A report band's mark read in the text outside waits for a paragraph
  // end there; one read in the block that no paragraph end took ends with
  // the block.
  int32_t RestoreMergeBand = 0;
  UnicodeString RestoreMergeParText;
  UnicodeString RestoreMergeVarText;
  // The bookmark of the text outside that one-at-a-time bookmarks close.
  UnicodeString RestoreLastOpenBookmark;
  intptr_t RestoreLastOpenBookmarkTag = 0;
  // Every table level of the text outside, with the flags that tie its
  // current paragraph to them: a header read inside a row hands the row
  // back whole.
  std::unique_ptr<TZqRTFTableVar> RestoreTableVar;
  // A second block begun in the same group (a footnote inside a footnote
  // without a group of its own) nests in the first: what the first block
  // restores waits here, and the group's end leaves both, inner first.
  std::unique_ptr<TZqRTFReaderStack> OuterBlock;
};

class TZqRTFReader : public TZqCustomTextReader {
public:
  // Control words keep at most this many letters; further letters are text.
  static constexpr int32_t kMaxControlWordLength = 61;
  // Colour numbers of the map; others read as colour 0 (automatic).
  static constexpr int32_t kColorMapSize = 1025;

  explicit TZqRTFReader(TZqRTFDataCollectionBase* Owner);
  ~TZqRTFReader() override;

  static const char16_t* ClassNameOfClass() { return u"TZqRTFReader"; }
  // "RTF" and "DOC", and the class name, in any case.
  static bool AcceptsFormatName(const UnicodeString& Name);
  // The sample begins with "{\rtf".
  static bool AcceptsContent(const AnsiString& Sample);

  void SetOptions(const UnicodeString& optstr) override;
  TZqRTFDataBlock* Parse(TStream& Stream) override;
  TParagraph* CurrentParagraph() override;

  // ----------------------------------------------------- virtual hooks
  // Characters of shape properties and shape text; dropped here.
  virtual void ReadShapeTextChar(char16_t) {}
  virtual void ShapeGroupEnd() {}
  virtual void AssignSectionToParagraph(TParagraph* par);
  virtual void ApplySectionBreak(TParagraph* par);
  // Sets the destination of the current group for a destination word.
  virtual void ReadDestination(int32_t ActionID, int32_t Value);
  // A group whose destination differs from its outer group's closes.
  virtual void DestinationEnd(TZqRTFReaderStack* ending, TZqRTFReaderStack* outer);
  virtual void NewParagraph();
  virtual void ResetParagraph(bool row);
  virtual void ReadProperty(int32_t ActionID, int32_t Value, bool SectionDefault);
  // A paragraph end read in a group of the destination ends a paragraph of
  // the text (outside header tables, field instructions, pictures, shapes
  // and the texts objects collect).
  static bool EndsParagraphs(TZqRDS d);

  // ---------------------------------------------------------- options
  bool FOptIgnoreRowMerge = false;
  bool FOptDontFixAttr = false;
  bool FOptIgnoreRowHeight = false;
  bool FOptOnlyAddUsedStyles = false;
  bool FOptDontOverwriteStyles = false;
  bool FOptIgnoreTableWidth = false;
  bool FOptIngoreSections = false;
  bool FOptIgnoreTableSETags = false;
  bool FOptNoCharStyles = false;
  bool FOptNoParStyles = false;
  bool FOptIgnoreFontStyle = false;
  bool FOptHiEditFields = false;
  bool FOptParAsNewLine = false;
  bool FOptDontUseParStyles = false;
  bool FOptReadQVX4Fields = false;
  bool FOptSingleLevelBookmarks = false;

  // ------------------------------------------------------ parse state
  // The innermost group; nil outside Parse.
  TZqRTFReaderStack* FStack = nullptr;
  int32_t FUNICharCount = 1;
  int32_t FCurrentCodePage = 1252;
  int32_t lastTagActionID = 0;
  // The colour map: palette index per RTF colour number (0: automatic).
  std::vector<int32_t> ColorMapTable;
  // Text of collecting destinations (band parameter, generator, footnote).
  UnicodeString FCurrentString;
  AnsiString FWrittenByGenerator;
  long double FWrittenByQuorvexVersion = 0;
  TZqLayout Layout;
  TZqLayout DefLayout;

  // One-shot states consumed by the next paragraph.
  bool FNeedStackAssign = false;
  bool FLastWasSTDPar = false;
  bool FIgnoreNext_Par = false;
  bool FNeedNewPageNextTime = false;
  bool FNeedPagenrRestart = false;
  bool FNeedNewColumn = false;
  int32_t FNeedOutlineLevel = -1;
  int32_t FNeedNumberStart = 0;
  // The paragraph's start came from its old-style numbering group (\pn),
  // which the list of the list table (\ls) replaces.
  bool FPNStartOnPar = false;
  bool FNewSectionPending = false;
  int32_t FSectionBreakMode = 0;
  int32_t FSectionID = 0;
  int32_t FMergeBand = 0;  // 3 start, 4 end of a report band
  UnicodeString FMergeParText;
  // The band variables text (\zqmergevar) of the next band paragraph.
  UnicodeString FMergeVarText;
  bool FHasReportGroups = false;
  int32_t lastSpaceSL = 0;
  bool lastSpaceSLValid = false;
  int32_t lastSpaceSLMULT = -1;
  int32_t FNextTabKind = 0;
  int32_t FNextTabFill = 0;
  int32_t FNextTabColor = 0;
  int32_t FBorderSide = -1;  // side the border words apply to
  int32_t FBorderRange = 0;  // 0 paragraph, 1 row, 2 cell, 3 table style
  int32_t FHzLineOffset = 0;
  int32_t FHzLineColor = 0;
  int32_t FHzLineWidth = 0;
  bool FLandscapeSectionRead = false;
  bool FSpecialText = false;
  // The document font (index) and size (hundredths of a point) that \plain
  // sets besides the start attributes; -1 and 0 while the file names none.
  int32_t FDefaultFontNr = -1;
  int32_t FDefaultFontSize = 0;
  int32_t FAnsiCodePage = 0;  // from \ansicpg; 0 when none
  TZqCharAttr FStartCharAttrs;

  // ======== document tables, fields, bookmarks, footnotes and objects
  // (ZqRTFReaderDestinations.cpp, ZqRTFReaderHeader.cpp,
  // ZqRTFReaderFields.cpp, ZqRTFReaderObjects.cpp)
  // May change a font name read from the font table: 0 registers it
  // unless fonts are ignored, 1 always, other results skip it.
  virtual int32_t FontNameRead(UnicodeString& name, TZqRTFFontTable& table) {
    (void)name;
    (void)table;
    return 0;
  }
  virtual void ApplyShapePosition(TZqTextObj* obj);
  virtual void ApplyObjectFlags(TZqTextObj* obj, int32_t frame, int32_t mode);
  virtual void StartShape();
  virtual void ShapePropertyEnd();
  // The shape being read (its instructions) made its picture already.
  bool ShapeMadePicture() const { return FShape.Reading && FShape.MadePicture; }
  // The destinations of the document tables, fields and objects; answers
  // the destination the group takes.
  TZqRDS ReadDocumentDestination(int32_t ActionID, int32_t Value);
  void DocumentDestinationEnd(TZqRTFReaderStack* ending, TZqRTFReaderStack* outer);
  // Property words of these; false for words they do not own.
  bool ReadDocumentProperty(int32_t ActionID, int32_t Value);
  // Characters of their destinations; false for other destinations.
  bool DocumentChar(int32_t c, bool eightBit);
  // "{" and "}" of groups that began a style entry or a block.
  void DocumentGroupOpened(TZqRTFReaderStack* entry);
  void DocumentGroupClosing(TZqRTFReaderStack* ending);
  // Styles, lists and variables completed after the whole input.
  void FinishDocumentTables();
  void ResetDocumentState();

  TZqRTFFontTable FFontTbl;
  int32_t FDeffNumber = 0;
  int32_t FColIndex = 0;
  int32_t last_red = 0;
  int32_t last_green = 0;
  std::vector<std::unique_ptr<TZqRTFReadStyle>> FStyleSheet;
  std::vector<std::unique_ptr<TZqRTFReadList>> FListsDefs;
  std::vector<TZqRTFReadListOverride> FListOverrides;
  // The list override (\ls) of the paragraph being read, 0 for none.
  int32_t FParListOverride = 0;
  bool FLevelPicture = false;  // the list level being read has \levelpicture
  // The first override states \ls0: the writer counted its overrides from
  // 0, and the text's \ls N names the override N + 1.
  bool FListOverridesFromZero = false;
  // The styles were linked when a style sheet ended. Only the first sheet
  // links them early: a file of many sheets would link every style again
  // at each; the end of the parse links all.
  bool FStyleSheetLinked = false;
  TZqRTFReadList* FCurrentList = nullptr;
  UnicodeString FLevelText;
  TZqRTFPNRecord FPN;
  UnicodeString FInfoItemName;
  int32_t FInfoItemType = 0;
  UnicodeString FZqBinName;
  std::string FZqBinData;
  UnicodeString FCurrentExString;
  UnicodeString FElementName;
  // Fields.
  TZqRTFFieldCollector* FStringBuilder = nullptr;
  UnicodeString FCurrFieldName, FCurrFieldText, FCurrFieldFormat;
  int32_t FFieldIParam = 0, FFieldFrameParam = 0, FFieldModeParam = 0;
  int32_t FZqTextObjOpenTag = 0, FZqTextObjCloseTag = 0;
  std::vector<std::pair<int32_t, TZqTextObj*>> FTextObjList;
  bool FWaitForInsertPoint = false;
  TZqTextObj* FLastOldInsertPoint = nullptr;
  bool FIgnoreNextField = false;
  // Bookmarks: the opening objects of the bookmarks still open, by name.
  std::vector<std::pair<UnicodeString, intptr_t>> FBookmarkList;
  UnicodeString FLastOpenBookmark;
  intptr_t FLastOpenBookmarkTag = 0;
  bool FIsBookmarkStart = false;
  // Bookmarks that wait for the next paragraph: start, name and tag.
  struct TDelayedBookmark {
    bool start;
    UnicodeString name;
    intptr_t tag;
  };
  std::vector<TDelayedBookmark> FDelayedTxtObj;
  // Footnotes: where the "#" of the last \chftn went.
  TParagraph* FChftnPar = nullptr;
  int32_t FChftnPos = -1;
  // Pictures and shapes.
  std::unique_ptr<TZqReadPictData> FPicture;
  UnicodeString FPictureName, FPictureSource;
  bool FLastPictWasUnknown = false;
  bool FIgnoreNextPict = false;
  TZqRTFShapeState FShape;
  std::unique_ptr<TStringList> fShapeParam;
  UnicodeString fShapewzName;
  UnicodeString FShapePropName, FShapePropValue;
  // A background image for the paragraph ended by the next \par.
  UnicodeString FParPicName;
  int32_t FParPicMode = 0;
  bool FParPicPending = false;

protected:
  // Header tables (ZqRTFReaderHeader.cpp).
  void DestinationEndIn(TZqRTFReaderStack* ending, TZqRTFReaderStack* outer);
  void FontTableChar(int32_t c, bool eightBit);
  void EndFontEntry();
  void SelectFont(int32_t N);
  // The code page of the bytes of a font name of the charset.
  int32_t NameCodePage(int32_t charset) const;
  // The code page of a Mac font charset (77 to 81); 0 for others.
  static int32_t MacCharsetCodePage(int32_t charset);
  // The Windows page of the same script as a Mac page.
  static int32_t MacToWindowsPage(int32_t page);
  // A font charset that takes the document's code page.
  static constexpr int32_t kSameAsDocumentCharset = 256;
  TZqRTFReadStyle* StyleEntryOf(int32_t N, int32_t& index);
  int32_t GetStyle(int32_t N);
  void MakeDocumentStyles();
  void EndListLevel();
  bool ListIsGrouped(const TZqRTFReadList* list) const;
  int32_t ListLevelStyle(TZqRTFReadList* list, int32_t level,
                         TZqRTFReadListOverride* over = nullptr);
  void StartRestartedLevel(TParagraph* par);
  void ReadListWord(int32_t ActionID, int32_t Value);
  void ReadPNWord(int32_t ActionID, int32_t Value);
  void EndPNGroup();
  void EndLevelText();
  void StoreVariable(const UnicodeString& name, const UnicodeString& text, int32_t type);
  void StoreBinaryVariable();
  void EndGenerator(const UnicodeString& text);
  bool EnterTextBlock(bool footer, int32_t range);
  // Reading goes on into the block until the current group ends; what the
  // text outside was comes back then (LeaveTextBlock).
  void EnterBlock(TZqRTFDataBlock* block);
  void LeaveTextBlock(TZqRTFReaderStack* ending);
  // Sets aside the headers and footers read that no page shows.
  virtual void SetAsideUnshownTextBlocks();
  // Fields, bookmarks and footnotes (ZqRTFReaderFields.cpp).
  TZqRTFFieldCollector* NearestCollector() const;
  void StartField(int32_t Value);
  void EndInstruction(TZqRTFReaderStack* ending);
  void StartFieldResult();
  void EndField(TZqRTFReaderStack* ending);
  void EndFieldGroup(TZqRTFReaderStack* ending, TZqRTFReaderStack* outer);
  bool ServeInsertPoint(int32_t c);
  void EndBookmark(bool start);
  void EndFootnote();
  // Removes the mark right before a footnote read into its object and
  // answers it for the object: the "#" of \chftn, or a raised character.
  virtual UnicodeString TakeFootnoteMark(TParagraph* par);
  void PrepareForObject();
  TZqTextObj* AppendPairHalf(TZqTextObjType type, const UnicodeString& name, bool closing,
                             const UnicodeString& source, intptr_t tag);
  // The closing half of the field collected in c, at the end of the cell
  // it began in when the text has left that cell.
  TZqTextObj* AppendFieldClose(const TZqRTFFieldCollector* c, TZqTextObjType type,
                               const UnicodeString& name, const UnicodeString& source);
  void ApplyFieldParams(TZqTextObj* obj, bool alsoOpening);
  // With one bookmark at a time: ends the open bookmark, if any.
  void EndOpenBookmark();
  void FlushDelayedObjects();
  // Pictures, shapes and objects (ZqRTFReaderObjects.cpp).
  void StartPicture(bool own);
  // \bin data of a picture; false outside a picture.
  bool ReadPictureBinary(int32_t count);
  void ReadPictureWord(int32_t ActionID, int32_t Value);
  bool ReadShapeWord(int32_t ActionID, int32_t Value);
  void EndPicture();
  TZqObject* CreatePictureObject(bool& made);
  // The image object of an included picture, named by the file name the
  // arguments of its field give, loaded from beside the file read when it
  // can be. Null when no object can be appended.
  TZqTextObj* AppendIncludedPicture(const UnicodeString& arguments);
  // The size and place the switches of an included picture give it; the
  // switches that give neither are kept with the object.
  void ApplyIncludePictureSwitches(TZqTextObj* obj, const UnicodeString& arguments);
  void LoadParagraphPicture(TParagraph* par);

protected:
  // The paragraph ready for text: takes a pending group state, exists,
  // and carries the pending section, page and numbering flags.
  void PrepareParagraph();
  // \par, \page and their variants.
  void EndParagraph(bool pageBreak);
  void ReadCharacterProperty(int32_t ActionID, int32_t Value);
  void ReadParagraphProperty(int32_t ActionID, int32_t Value);
  void ReadPageProperty(int32_t ActionID, int32_t Value, bool SectionDefault);
  void ReadBorderProperty(int32_t ActionID, int32_t Value);
  // Page words change the document's layout: not when only body text is
  // loaded or page information is excluded.
  bool PageInfoApplies() const;
  void ApplyLayout(TZqRTFSectionProps* section, const TZqLayout& layout);
  // \sect: a new section with the document's default layout.
  void NewSection();
  // Reports a fault that the file caused: status code 20 and Problems.
  void Problem(const UnicodeString& Text);

  // The attribute operations of paragraph words (each skips a current
  // paragraph that is a table or row).
  void ParSet(int32_t code, int32_t value);
  void ParAdd(int32_t code, int32_t bits);
  void ParDel(int32_t code);
  void ParSetNeutral(int32_t code, int32_t value);
  void GroupNeutral(int32_t code, int32_t value);
  // True when the paragraph style of the group gives code the value
  // (through its base styles; a code it does not set counts as 0). Writers
  // restate a styled paragraph's whole format after its style word: values
  // the style gives are not the paragraph's own, so a later change of the
  // style still reaches the paragraph.
  bool StyleGives(int32_t code, int32_t value);
  // The character bits that a style switches on, through its base styles.
  static int32_t StyleCharBits(TZqTextStyle* style);
  // Next and base styles of the document styles made from the sheet, by
  // name; the default style. Done when the sheet ends, so that the text
  // reads against the whole chain of a style, and again at the end for
  // styles made on use.
  void LinkDocumentStyles();
  // Drops from a style what its base style already gives.
  void LeaveToBaseStyle(TZqTextStyle* style, TZqTextStyle* base);
  // The store that definitions (styles, list levels) write into; nil in text.
  TZqTextStyle* FReadingStyle = nullptr;
  // The palette index of RTF colour N; 0 outside the map.
  int32_t MapColor(int32_t N) const;
  // The code page of 8-bit text where no font decides.
  int32_t DocumentCodePage() const;
  void SetCurrentCodePage(int32_t page);

  // The scanner (ZqRTFReaderScan.cpp).
  void MainLoop();
  // One character or escape; false at the end of the input or document.
  bool ScanStep();
  bool ReadControlWord(int32_t c, bool& hasNumber, int32_t& number);
  // ReadControlWord over the bytes at hand when the whole word, its number
  // and its delimiter lie there; false (nothing taken) otherwise.
  bool ReadControlWordAhead(int32_t c, bool& hasNumber, int32_t& number);
  // After "\*": the destination word that follows, or a skipped group.
  bool ReadIgnorableDestination();
  void DispatchWord(bool ignorable, bool hasNumber, int32_t number);
  void ReadUnicodeChar(int32_t number);
  void SkipUnicodeFallback();
  void ReadBinary(int32_t count);
  void OutputChar(int32_t c, bool eightBit);
  void AppendTextChar(int32_t c, bool eightBit, bool mapWindows1252);
  // One byte of text in UTF-8 (a font's code page 65001): the character
  // goes in when its last byte comes; a broken sequence gives U+FFFD.
  void AppendUtf8Byte(uint8_t byte);
  // Plain characters wait in a run and go into the paragraph together,
  // before anything else happens (every control word and brace flushes).
  void FlushRun();
  void ScanPlainText();
  void PushGroup();
  bool PopGroup();
  void FreeGroups();
  // Paragraph attribute helpers (ZqRTFReaderPars.cpp).
  bool IsTableOrRow(const TParagraph* par) const;
  TParagraph* ParagraphTakingProps() const;
  void TakeGroupState(TParagraph* par, bool forNewParagraph);
  void FinishParse();
  int32_t ParagraphLengthAhead() const;
  // The characters up to the end of the paragraph that starts at the
  // reading position, looked for in the next window bytes the input holds
  // (0 when no end is in sight).
  int32_t TextLengthAhead(size_t window) const;
  // Whether text must first make the paragraph ready.
  bool NeedsPrepare() const;
  void ApplyLineSpacing();

  // Group entries, outermost first: freed in a loop, never recursively.
  std::vector<std::unique_ptr<TZqRTFReaderStack>> FGroups;
  char FWord[kMaxControlWordLength + 1] = {};
  int32_t FWordLength = 0;
  // Characters are dropped (in skipped groups) without the scanner until
  // the next backslash or brace.
  bool FFastPath = false;
  // The last word read was \par: a trailing empty paragraph goes.
  bool FLastWasPar = false;
  // A drop cap is stored as a paragraph of its own holding its letters
  // (\dropcapli lines, \dropcapt 1 in the text or 2 in the margin) before
  // the paragraph it belongs to. The words of the paragraph being read;
  // its end joins its letters to the next paragraph's text (FDropCapPar,
  // with the drop cap's attribute value), which keeps the drop cap when it
  // ends with text after them.
  int32_t FDropCapLines = 0;
  int32_t FDropCapKind = 0;
  TParagraph* FDropCapPar = nullptr;
  int32_t FDropCapValue = 0;
  // At the end of a paragraph: true when it holds the letters of a drop
  // cap and goes on with the next paragraph's text.
  bool JoinDropCapLetters(TParagraph* par, bool pageBreak);
  // At the end of a paragraph (or of the input): the paragraph that took
  // the letters of a drop cap gets it.
  void SettleDropCap(TParagraph* par);
  std::u16string FRun;
  // Bytes of a UTF-8 character not yet complete.
  std::string FUtf8Bytes;
  // Sections this parse writes into (the current one and those it makes),
  // laid out again at its end.
  std::vector<TZqRTFSectionProps*> FNewSections;
  // The sections a section break of this parse started: their headers and
  // footers are part of the text read, also where a load takes only the
  // text (a paste of a section break brings the section's own).
  std::vector<int32_t> FStartedSections;
  // The header and footer blocks this parse made, in the order read.
  std::vector<TZqRTFDataBlock*> FReadTextBlocks;

  // ------------------------------------------------------------ tables
  // Rows, cells and nesting levels (ZqRTFReaderTables.cpp).
public:
  // \itap and \tblstart levels past this act on the deepest one.
  static constexpr int32_t kMaxTableDepth = 64;
  TZqRTFTableVar FTableVar;

protected:
  void ResetTables();
  // The level of depth d (0 outermost), made when missing; d is capped.
  TZqRTFTableStack& TableLevel(int32_t d);
  int32_t TableDepth() const;
  static bool IsTableAction(int32_t ActionID);
  void ReadTableProperty(int32_t ActionID, int32_t Value);
  // Border words after \trbrdr... (row) and \clbrdr... (cell).
  void ReadTableBorderProperty(int32_t ActionID, int32_t Value);
  // A value of the cell being defined (\clvertal... and the like).
  void SetCellDefinition(int32_t code, int32_t value, bool neutral);
  // Part of PrepareParagraph: inside a table the levels up to the depth
  // are opened and the paragraph is the last of the deepest cell; outside,
  // a table still open ends and a paragraph follows it.
  void PrepareTableParagraph();
  // The current paragraph is a table or row, which takes no text: a
  // paragraph after the table becomes current.
  void LeaveTableOrRow();
  // List text held back (read as formatted text) goes into the current
  // paragraph, unless that is a table or row: there it waits for the
  // paragraph where text goes.
  void FlushHeldText();
  // Whether text must go through PrepareParagraph for the tables' sake.
  bool TableNeedsPrepare() const {
    return FTableVar.FTablePrepareNeeded || FTableVar.FCellParFinished ||
           FStack->InTable != FTableVar.FCurrentInTable ||
           (FTableVar.FCurrentInTable && FTableVar.FCurrentTableDepth != FTableVar.Depth());
  }
  // \page at an empty paragraph of a row: the row breaks the page; after
  // a cell's paragraph end, the cell's next paragraph does.
  bool TablePageBreakAtEmptyParagraph();
  // A cell's paragraph was ended (\par): it takes no more text, and what
  // comes next makes the cell's next paragraph. Outside tables \par makes
  // that paragraph at once.
  bool CellParagraphEnded() const {
    return FTableVar.FCurrentInTable && FTableVar.FCellParFinished;
  }
  // \par (or \page) ends a paragraph of a cell: the next one is made
  // when text comes, so a cell's text ended by \par and \cell keeps no
  // empty paragraph.
  bool FinishTableParagraph(TParagraph* par, bool pageBreak);
  // NewParagraph inside a cell: the paragraph counts as finished.
  bool NewTableParagraph();
  void TablePard();
  TZqRDS NestTablePropsDestination();
  // End of input: rows left open take their definitions; a body that ends
  // with a table gets an empty paragraph after it.
  void FinishTables();
  // A document that ends with a table gets an empty paragraph after it.
  void EndWithParagraphAfterTable();

  bool OpenTableLevel(int32_t d);
  bool OpenTable(int32_t d);
  void OpenRow(int32_t d);
  // The section waiting for text starts at a row of the outermost table.
  void StartSectionAtRow(TParagraph* row);
  void OpenCell(int32_t d);
  void EndCell(bool nested);
  void EndRow(int32_t d);
  // Levels from d on are no longer open; rows with cells get their
  // definitions first.
  void CloseTableLevels(int32_t d);
  void ForgetForeignLevels();
  // A new paragraph after the last one of a cell, with the group state.
  TParagraph* AppendCellParagraph(TParagraph* cell);
  int32_t CellTextLengthAhead() const;
  void SetCurrent(TParagraph* par);

  // ---------------------------------------------------------- end tables
};

void ZqIOReadRTFStartup();
void ZqIOReadRTFShutdown();
