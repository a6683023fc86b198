// The base classes of every reader and writer, and the class records through
// which the registry makes them. A format unit derives its reader from
// TZqCustomTextReader and its writer from TZqCustomTextWriter and registers
// ZqReaderWriterClassOf<ItsClass>() with the global environment.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "source/model/ZqRTEDefsTypes.h"
#include "source/model/ZqTextObjTypes.h"

class TObject;
class TParagraph;
class TStream;
class TMemoryStream;
class TStringList;
class TZqObject;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;
class TZqRTFNumberingStyle;
class TZqRTFProps;
class TZqRTFSectionProps;
class TZqOwnedCharAttrInterface;
class TZqStoredCharAttrInterface;
class TZqCustomHTMLTag;
class TZqTextObj;
class TZqTextStyle;
class TGraphic;

// The Base64 alphabet of the writers (and of the decode tables the
// document model builds from it at start-up).
inline constexpr char ZqBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decodes Base64 text into the stream: each group of four alphabet
// characters gives three bytes, a final group of two or three characters
// one or two; "=" and other characters are skipped. Answers the number of
// bytes written.
int64_t ZqBase64DecodeStream(std::string_view Text, TStream& Stream);

// Store options of writers.
enum TZqStoreOption : uint32_t {
  soDontSaveListText = 1u << 0,
  soDontSaveListStyle = 1u << 1,
  soSaveOldPNNumbering = 1u << 2,
  soNoStyleTable = 1u << 3,
  soAllStylesInCollection = 1u << 4,
  soWriteObjectsAsRTFBinary = 1u << 5,
  soAlwaysEmbedFilesInRTF = 1u << 6,
  soNoQuorvexHeaderFooterRTF = 1u << 7,
  soNoHeaderText = 1u << 8,
  soNoFooterText = 1u << 9,
  soSelectionMarker = 1u << 10,
  soWriteDefaultBorderProps = 1u << 11,
  soNoNoNestTableText = 1u << 12,
  soNoCharacterAttributes = 1u << 13,
  soNoRTFStartTags = 1u << 14,
  soUseUnicode = 1u << 15,
  soNoFontTable = 1u << 16,
  soNoColorTableInRTF = 1u << 17,
  soNoPageFormatInRTF = 1u << 18,
  soNoSectionFormatInRTF = 1u << 19,
  soNoShadingInformation = 1u << 20,
  soANSIFormfeedCode = 1u << 21,
  soNoRTFVariables = 1u << 22,
  soWriteCellsAsParagraphs = 1u << 23,
  soDontWriteOpenTagsAutsideOfStartPar = 1u << 24,
};

// Load options of readers.
enum TZqLoadOption : uint32_t {
  loIgnoreUnknownStyles = 1u << 0,
  loDontOverwriteExistingStyles = 1u << 1,
  loANSIFormfeedCode = 1u << 2,
  loIgnoreFontSize = 1u << 3,
  loIgnoreFonts = 1u << 4,
  loIgnoreHeaderFooter = 1u << 5,
  loIgnorePageSize = 1u << 6,
  loIgnoreStylesheet = 1u << 7,
  loDontLoadRTFVariables = 1u << 8,
  loDontAddRTFVariables = 1u << 9,
  loAddOnlyUsedStyles = 1u << 10,
  loDontDeleteAttrEqualToParStyle = 1u << 11,
  loNoRTFStartTags = 1u << 12,
  loIgnoreDefaultTabstop = 1u << 13,
  loIgnorePageFrame = 1u << 14,
  loDontIgnoreNumberText = 1u << 15,
  loIgnoreListTable = 1u << 16,
  loIgnoreNumberDefs = 1u << 17,
  loNoCharStyles = 1u << 18,
  loIgnoreGraphics = 1u << 19,
  loIgnoreQuorvexObjects = 1u << 20,
  loPrintHeaderFooterParameter = 1u << 21,
  // The page margins of the read text leave the document's alone.
  loIgnorePageMargins = 1u << 22,
};

// Load options of the markup reader.
enum TZqLoadHTMLOption : uint32_t {
  loIgnoreEmbeddedCSSStyleSheet = 1u << 0,
  loIgnoreEmbeddedScript = 1u << 1,
  loIgnoreLinkedCSSStyleSheet = 1u << 2,
  loIgnoreSPANTag = 1u << 3,
  loDoNotCreateSPANObjects = 1u << 4,
  loIgnoreStyleParameter = 1u << 5,
  loIgnoreStdHTMLParams = 1u << 6,
  loIgnoreShading = 1u << 7,
  loIgnoreTextOutsideOfHTMLTag = 1u << 8,
  loIgnoreTextOutsideOfBodyTag = 1u << 9,
};

// Marks a writer asks the paragraph walk for.
enum TZqTextWriterMode : uint32_t {
  zqwrMarkPageFormat = 1u << 0,
  zqzqMarkColumnFormat = 1u << 1,
  zqzqMarkKeepN = 1u << 2,
  zqzqMarkOutline = 1u << 3,
  zqzqMarkNumbering = 1u << 4,
  zqzqMarkBorders = 1u << 5,
  zqzqMarkTabs = 1u << 6,
  zqzqMarkSpacing = 1u << 7,
  zqzqMarkShading = 1u << 8,
  zqzqMarkIndents = 1u << 9,
  zqzqMarkCharAttr = 1u << 10,
  zqzqUpdateCharAttrAtParEnd = 1u << 11,
};

// Flags of the attribute word of a loaded character.
inline constexpr uint32_t ZqCharFlagHyphen = 1u << 24;
inline constexpr uint32_t ZqCharFlagDeleted = 1u << 31;

// One numbering style of a read: its number in the file and in the document.
struct TZqCustomIONumMap {
  int32_t OldNr = 0;
  int32_t NewNr = 0;
  TZqRTFNumberingStyle* ele = nullptr;
};

// Data embedded in a mail or web archive (an image and where it belongs).
class TZqTextReaderWriterEmbeddedData : public TObject {
public:
  TZqTextReaderWriterEmbeddedData();
  ~TZqTextReaderWriterEmbeddedData() override;
  // Loads the file; keeps its name without folder and the description.
  void LoadFromFile(const UnicodeString& FileName, const UnicodeString& Description);
  TMemoryStream* data() const { return FData.get(); }

  std::unique_ptr<TMemoryStream> FData;
  TMemoryStream* FDataRef = nullptr;
  UnicodeString FCid;
  UnicodeString FFileName;
  UnicodeString FDescription;
  UnicodeString FLocation;
};

class TQuorvexReaderWriter : public TObject {
public:
  // Raises when the document or its properties are missing.
  explicit TQuorvexReaderWriter(TZqRTFDataCollectionBase* Owner);
  ~TQuorvexReaderWriter() override;

  static bool AcceptsContent(const AnsiString&) { return false; }

  // Reads the option part of a format string (from its first "-"): each
  // known option is sought, lower-cased, as a word. Options found set their
  // flags; a later call adds to the earlier ones.
  virtual void SetOptions(const UnicodeString& optstr);
  // Whether an option ("complete" or "-complete") was given in any call.
  bool HasOption(std::u16string_view Option) const;

  int32_t ProcessedImageCount() const { return static_cast<int32_t>(FProcessedImages.size()); }
  TZqObject* ProcessedImage(int32_t Index) const;
  void AddProcessedImage(TZqTextObj* txtobj);
  TZqTextReaderWriterEmbeddedData* AddEmbeddedData();
  TZqTextReaderWriterEmbeddedData* FindEmbeddedData(const UnicodeString& Name) const;
  const std::vector<std::unique_ptr<TZqTextReaderWriterEmbeddedData>>& EmbeddedImageElements()
      const {
    return FEmbeddedImageElements;
  }
  void AddNumberMap(int32_t OldNr, int32_t NewNr, TZqRTFNumberingStyle* ele);
  int32_t GetMappedNumber(int32_t OldNr) const;
  // Merges the numbering styles of a read into equal ones that existed
  // before it (single styles one by one, outline groups only whole) and
  // moves the groups that remain above the existing group numbers.
  void MergeNumberStyles();

  // The attribute stores a reader nests: pushed ones are owned and freed
  // when popped or with the reader; borrowed ones (the scratch style) never.
  void PushProperties(std::unique_ptr<TZqTextStyle> style);
  void PushBorrowedProperties(TZqTextStyle* style);
  // The innermost store; nil when the stack is empty.
  TZqTextStyle* TopProperties() const;
  // Drops the innermost store; false when the stack was empty.
  bool PopProperties();
  int32_t PropertyStackCount() const { return static_cast<int32_t>(FPropertyStack.size()); }
  TStringList* Problems() const { return FProblems.get(); }
  TZqStoredCharAttrInterface* Attr() const { return FAttrInterface.get(); }

  TZqRTFDataCollectionBase* FRTFDataCollection;
  TZqRTFProps* FRTFProps = nullptr;
  std::unique_ptr<TZqStoredCharAttrInterface> FAttrInterface;
  std::unique_ptr<TZqTextStyle> FCurrentStyle;
  struct TPropertyStackEntry {
    TZqTextStyle* Style = nullptr;
    std::unique_ptr<TZqTextStyle> Owned;  // empty for a borrowed store
  };
  std::vector<TPropertyStackEntry> FPropertyStack;
  std::unique_ptr<TStringList> FProblems;
  int32_t FOptCodePage = 1252;
  bool HasOptCodePage = false;
  UnicodeString FImgPath;
  UnicodeString FCssPath;
  bool DefImgPath = true;
  bool ListImages = false;
  std::vector<TZqObject*> FProcessedImages;
  std::vector<std::unique_ptr<TZqTextReaderWriterEmbeddedData>> FEmbeddedImageElements;
  bool UseImageElements = false;
  std::vector<TZqCustomIONumMap> FNumberMap;
  std::unique_ptr<TMemoryStream> FCopyOfBodyData;
  bool fXMLExpectPrefix = false;
  bool UseHTMLStruct = false;
  UnicodeString FilenameAndPath;
  bool FClipboardOperation = false;
  bool FSupportTableTemplate = false;
  bool FOptUnicode = false;

  bool FOptSoftlinebreaks = false;
  bool FOptOnlyBody = false;
  bool FOptNoCompression = false;
  bool Fwriteheaderfooter = false;
  bool FOptInheritParAttr = false;
  bool FOptIgnoreFonts = false;
  bool FOptIgnoreFontSize = false;
  bool FOptNoStyles = false;
  bool FOptNoNumStyles = false;
  bool FOptNoImages = false;
  bool FOptBaseText = false;
  bool FOptNoMergeFields = false;
  bool FOptNoHyperlinks = false;
  bool FOptNoBookmarks = false;
  bool FOptNoVariables = false;
  bool FOptNoBinary = false;
  bool FOptNoPageInfo = false;
  bool FOptNoPageBreaks = false;
  bool FOptNoDefaultFont = false;
  bool FOptIgnoreKeepN = false;
  bool FOptIgnoreCollapsedPar = false;
  bool FOptAlwaysEmbed = false;
  bool FOptDontAddRTFVariables = false;
  bool FOptNoStartTags = false;
  bool FOptNoafsProtected = false;
  bool FOptUTF8 = false;
  bool FOptAddOutlineLevels = false;
  bool FOpt_dontnesttable = false;

protected:
  // The option part of optstr from its first "-", lower-cased, with ","
  // appended; empty without a "-".
  static UnicodeString PreparedOptions(const UnicodeString& optstr);

private:
  // Every option part given so far, for HasOption.
  UnicodeString FAllOptions;
  // Map entries settled by an earlier MergeNumberStyles.
  size_t FNumberMapMerged = 0;
};

class TZqCustomTextReader : public TQuorvexReaderWriter {
public:
  static constexpr int32_t kReadBufferSize = 8192;

  explicit TZqCustomTextReader(TZqRTFDataCollectionBase* Owner);
  ~TZqCustomTextReader() override;

  void SetOptions(const UnicodeString& optstr) override;
  // The picture that stands in for the first image the reader cannot load.
  void SetDefaultImage(std::unique_ptr<TGraphic> image);

  // Paragraph creation; each answers the new current paragraph (nil when
  // there is no work block).
  virtual TParagraph* AppendParagraph(int32_t capacity);
  virtual TParagraph* AppendChildParagraph(int32_t capacity);
  // The same after knownLast, the last child of the current paragraph as
  // the caller knows it (a live paragraph; when it is no longer the last
  // child the end is looked up).
  TParagraph* AppendChildParagraph(int32_t capacity, const TParagraph* knownLast);
  virtual TParagraph* AppendTemplateParagraph();
  virtual void FirstParagraphCreated(TParagraph*) {}
  virtual void WorkBlockFinished() {}
  // The base appends a loaded-body block, attaches the input and answers
  // the block; concrete readers read the input on top of it.
  virtual TZqRTFDataBlock* Parse(TStream& Stream);
  virtual TParagraph* CurrentParagraph();

  // ------------------------------------------------------------ input
  void AttachInputStream(TStream& Stream);
  // The next byte, -1 at the end; the scanners call it for every byte, so
  // the common case (input in memory) is taken here.
  int32_t ReadByte() {
    if (FMemoryStreamPos < FMemoryStreamLen) [[likely]] {
      const uint8_t c = FMemoryStreamP[FMemoryStreamPos++];
      if (!FDontUseHistory) {
        LastLastChar = LastChar;
        LastChar = CurrChar;
        CurrChar = c;
      }
      return c;
    }
    return ReadByteSlow();
  }
  int32_t ReadWordLE();
  int32_t ReadWordBE();
  int32_t NextChar() { return FOptUnicode ? ReadWordLE() : ReadByte(); }
  void StepBack(int32_t n);
  int64_t GetReadPosition() const;
  int32_t ReadNumber();
  AnsiString ReadUntilChar(char ch);
  bool LookAheadContains(std::string_view text, int32_t n);
  bool ReadHexByte(uint8_t& value);
  bool CopyBytesTo(TStream& Stream, int64_t count, bool skip);
  int64_t ReadBase64To(TStream& Stream);
  bool SkipUTF8BOM();
  void FinishReading();
  // The bytes that can be taken now without another read of the stream:
  // the rest of the memory, or of the read-ahead buffer (filled again when
  // it is used up). Empty at the end of the input. SkipAvailable moves past
  // n of them, as n calls of ReadByte would.
  std::string_view AvailableBytes();
  void SkipAvailable(size_t n);

  // --------------------------------------------------------- building
  bool SelectWorkBlock(TZqPagePropertyKind Kind, TZqPagePropertyRange Range,
                       const UnicodeString& Name);
  bool SetWorkBlock(TZqRTFDataBlock* block);
  bool LeaveChildLevel();
  // Turns the flat report markers of a load into nested groups: the
  // paragraphs after a group start become its children up to the group's
  // end marker, which goes. Raises when a group start already has children.
  void BuildReportGroups();
  // A text object at the end of the current paragraph: single, or the
  // opening or closing one of a pair. Nil without a current paragraph.
  TZqTextObj* AppendTextObject(TZqTextObjType type, UnicodeString name, bool closing, bool paired,
                               const UnicodeString& source);
  // Selects the header, footer or footnote block an element tag names by
  // its "range" and "name" parameters (a given name means a named block):
  // a new block of the section being read, a new block when newblock is not
  // 0, else the block of SelectWorkBlock. "readonly" other than 0 protects
  // it. False when the range is unknown (the block then is one of range
  // "Ignored").
  bool SelectBlockFromTag(const TZqCustomHTMLTag& tag, TZqPagePropertyKind kind,
                          const UnicodeString& name, int32_t newblock);

  // ------------------------------------------------------- characters
  void AppendWideChar(char16_t ch);
  void AppendWideString(std::u16string_view text);
  // Runs of text in the current attribute: the same as appending each
  // character alone, with one call into the paragraph. A run holds no
  // unit of code 0.
  void AppendWideRun(std::u16string_view text);
  void AppendAnsiRun(std::string_view bytes, int32_t CodePage);
  // The same for the bytes up to the first line end, form feed or
  // backslash with TextOnly (all of them without); answers the bytes taken.
  size_t AppendAnsiBytes(std::string_view bytes, int32_t CodePage, bool TextOnly);
  void BufferWideChar(char16_t ch);
  void FlushBufferedChars();
  // An 8-bit byte in a code page (0: the process page); lead bytes of the
  // double-byte pages wait for their trail byte.
  void AppendAnsiChar(uint8_t byte, int32_t CodePage);
  void AppendAnsiCode(int32_t code, int32_t CodePage);
  void AppendAnsiString(std::string_view text);

  // Set by the container before parsing.
  TZqOwnedCharAttrInterface* FStartAttr = nullptr;
  uint32_t FStartCharAttr = 0;
  int64_t ReadBufferInitPos = 0;
  int64_t ReadBufferStart = 0;
  bool FLoadBodyOnly = true;
  TZqRTFSectionProps* FCurrentSectionProps = nullptr;
  // A picture the reader puts in place of the first image it cannot load
  // (a pasted fragment's pictures are often out of reach); it serves one
  // image and is freed then, or with the reader.
  std::unique_ptr<TGraphic> DefaultImage;
  UnicodeString FLoadPath;
  UnicodeString FLoadName;
  // The cursor paragraph when text is inserted (plain-text readers give
  // new paragraphs its attributes), else nil.
  TZqTextStyle* DestParagraphStyle = nullptr;
  uint32_t FLoadOptions = 0;
  bool FLOptProtect = false;
  uint32_t FLoadHTMLOptions = 0;
  bool FLHTMLOptProtect = false;
  uint32_t LoadHTMLOptions() const { return FLoadHTMLOptions; }
  // Options set by the caller, which the container then leaves alone.
  void SetLoadOptions(uint32_t options) {
    FLoadOptions = options;
    FLOptProtect = true;
  }
  void SetLoadHTMLOptions(uint32_t options) {
    FLoadHTMLOptions = options;
    FLHTMLOptProtect = true;
  }
  uint32_t FCustomLoadOptions = 0;
  TObject* FParamObj = nullptr;
  // Tables may not be nested into cells (the "dontnesttable" option).
  bool DontNestTables() const { return FOpt_dontnesttable; }

  TStream* fpin = nullptr;
  TMemoryStream* FMemoryStream = nullptr;
  const uint8_t* FMemoryStreamP = nullptr;
  int64_t FMemoryStreamPos = 0;
  int64_t FMemoryStreamLen = 0;
  std::unique_ptr<uint8_t[]> ReadBuffer;
  int32_t ReadBufferLen = 0;
  int32_t ReadBufferPos = 0;
  int64_t FDataSize = 0;
  uint8_t LastLastChar = 0;
  uint8_t LastChar = 0;
  uint8_t CurrChar = 0;
  bool FDontUseHistory = false;

  TZqRTFDataBlock* FRTFData = nullptr;
  TZqRTFDataBlock* FWorkRTFData = nullptr;
  TParagraph* FCurrentParagraph = nullptr;
  int32_t FParLevel = 0;
  TParagraph* FFirstLoadedFirstPar = nullptr;
  // The paragraph a reader made ahead of any content, which it may drop
  // again when nothing came into it.
  TParagraph* FAutoCreatedParagraph = nullptr;
  bool FNextParNeedsPageBreak = false;
  bool FNextParIsNewColumn = false;
  bool FNeedAutoPar = false;
  bool FNeedTableRepair = false;
  bool FLoadAsDeletedText = false;
  bool FSkipWhiteSpace = false;
  char16_t FScippedChar = 0;
  bool FLastWasHyphen = false;
  bool FAlwaysDBCS = false;
  bool LastWasLead = false;
  uint8_t FLastChar = 0;
  std::vector<char16_t> FWBuffer;
  std::vector<uint32_t> FWBufferAttr;
  std::u16string FRunScratch;
  // The characters of the bytes 0x80 to 0xFF in code page FAnsiHighPage
  // (0 where a byte is not one character of its own).
  std::array<char16_t, 128> FAnsiHigh{};
  int32_t FAnsiHighPage = -1;
  const char16_t* AnsiHighHalf(int32_t CodePage);
  int32_t FObjectRenderMode = 0;
  bool FReadingError = false;
  bool FOptWaitForFragment = false;
  bool FOptIgnoreUnknownFonts = false;
  bool FNowUTF8 = false;

private:
  int32_t ReadBufferedByte();
  // ReadByte past the end of memory input, or from the read-ahead buffer.
  int32_t ReadByteSlow();
  TParagraph* NewParagraph(int32_t capacity);
  void AppendConverted(const char* bytes, int count, int32_t CodePage);
};

class TZqCustomTextWriter : public TQuorvexReaderWriter {
public:
  static constexpr int32_t kBufferSize = 8192;

  explicit TZqCustomTextWriter(TZqRTFDataCollectionBase* Owner);
  ~TZqCustomTextWriter() override;

  // ----------------------------------------------------------- hooks
  virtual void OpenOutput(TStream& Stream);
  virtual void CloseOutput(TStream& Stream);
  virtual void WriteElements(int32_t SectionID);
  virtual void WriteMainText();
  virtual bool WriteHeader() { return true; }
  virtual bool WriteElementStart(TZqRTFDataBlock*) { return false; }
  virtual void WriteElementKindEnd(TZqRTFDataBlock*) {}
  virtual bool WriteElementEnd(TZqRTFDataBlock*) { return true; }
  // The one walk of the paragraph tree of the current range.
  virtual bool WriteParagraphs();
  virtual bool MarkCharAttr(bool start, int32_t CharAttrIndex) {
    return MarkCharAttr(start, CharAttrIndex, 0, nullptr);
  }
  virtual bool MarkCharAttr(bool, int32_t, int32_t, TParagraph*) { return true; }
  virtual bool CloseCharAttrTags() { return true; }
  virtual bool UpdateCharAttr(int32_t) { return true; }
  virtual bool UpdateCharAttrEx(int32_t CharAttrIndex, TParagraph*, int32_t) {
    return UpdateCharAttr(CharAttrIndex);
  }
  virtual bool WriteParagraphStart(TParagraph*, TZqParagraphType, TZqTextStyle*) { return true; }
  virtual bool WriteParagraphEnd(TParagraph*, TZqParagraphType, bool) { return true; }
  virtual bool WriteLevelEnd(TParagraph*) { return true; }
  // Formats that keep a drop cap as a paragraph of its own before its
  // paragraph answer the letters to set apart (ZqDropCapLettersToWrite);
  // the walk then writes them as a paragraph of their own, with
  // FDropCapPart 1 during its start and end hooks, and the rest of the
  // paragraph with FDropCapPart 2 during its start hook (breaks and marks
  // were written with the letters).
  virtual int32_t DropCapLetters(TParagraph*) { return 0; }
  int32_t FDropCapPart = 0;
  virtual bool WriteHyphen() { return true; }
  virtual bool WriteFooter() { return true; }
  virtual bool WriteObject(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar);
  // Saves an image object for formats that link their images: into an
  // embedded data item (UseImageElements), or, after the container was
  // asked, into a numbered file of the image folder or beside the
  // document. DontSave keeps the object out of the output; FileName is
  // where it went (relative to the folder, or without folder with
  // "-listimages,").
  virtual void SaveImageObject(TZqTextObj* TextObject, bool& DontSave, UnicodeString& FileName);
  virtual bool WriteParText(TParagraph* par, int32_t pos_from, int32_t pos_to, int32_t CharAttr);
  virtual bool WriteTable(TParagraph*, TZqTextStyle*, bool) { return true; }
  virtual bool WriteRow(TParagraph*, TZqTextStyle*, bool, bool) { return true; }
  virtual bool WriteCell(TParagraph*, TZqTextStyle*, bool) { return true; }
  virtual void PrepareWriting() {}
  virtual void SaveRange();
  virtual void RestoreRange();
  // Where the walk stands, kept while another block (a footnote, a text
  // box) is written in place. Each nested block keeps its own.
  struct TWalkState {
    TZqRTFDataBlock* Data;
    TZqRTFDataBlock* Block;
    TParagraph* ParS;
    TParagraph* ParE;
    int32_t PosS;
    int32_t PosE;
    bool Complete;
    TParagraph* Par;
    int32_t Pos;
    TZqTextStyle* ParStyle;
    int32_t RunLevel;
    int32_t TableLevel;
    int32_t CharAttr;
  };
  // Keeps the walk and points it at the whole of Block, outside any table.
  TWalkState EnterBlock(TZqRTFDataBlock* Block);
  // Puts the walk back where EnterBlock found it.
  void LeaveBlock(const TWalkState& State);
  // Writes a block, or the range from (spar, spos) to (epar, epos) of it
  // (nil spar: the whole block); false when a write or a hook failed.
  virtual bool WriteText(TStream& Stream, TZqRTFDataBlock* Block, int32_t epos, int32_t spos,
                         TParagraph* epar, TParagraph* spar);
  virtual bool WriteTranslatedString(std::string_view Text) { return WriteString(Text); }
  virtual bool WriteTranslatedString(std::u16string_view Text) { return WriteString(Text); }
  virtual bool WriteChar(char16_t aChar);
  // A run of text characters that need no hook between them (same
  // attributes, no object, no hyphen mark, no code 0): the walk hands them
  // over in one call instead of one WriteChar each. The base writes them
  // through WriteChar, keeping WritingPosInPar on the character written, so
  // a writer that only overrides WriteChar sees every character as before;
  // an override must write exactly what those WriteChar calls would.
  // Answers how many characters went out: fewer than Count when a write
  // failed (the walk then ends the paragraph's characters there).
  virtual int32_t WriteCharRun(const char16_t* Chars, int32_t Count);
  // The base's loop from the character From on, WritingPosInPar counting
  // from Start.
  int32_t WriteCharRunFrom(const char16_t* Chars, int32_t Count, int32_t From, int32_t Start);

  // ---------------------------------------------------- output layer
  bool WriteBufferFlush();
  bool Flush() { return WriteBufferFlush(); }
  int64_t GetWritePosition();
  void SetWritePosition(int64_t pos);
  bool WriteString(char Code);
  bool WriteString(std::string_view Text);
  bool WriteString(std::u16string_view Text);
  bool WriteWideChar(char16_t ch);
  // What WriteCharRun writes for a writer whose WriteChar is the base one
  // (EncodedCharRun) or WriteWideChar (WideCharRun), encoded in blocks
  // straight into the output buffer; characters those encode in a way of
  // their own go through them one by one.
  int32_t EncodedCharRun(const char16_t* Chars, int32_t Count);
  int32_t WideCharRun(const char16_t* Chars, int32_t Count);
  bool WriteStringAndValue(std::string_view Text, int32_t Value);
  bool WriteInteger(int32_t Value);
  bool WriteFloat(double Value);
  bool WriteHTMLString(std::u16string_view Text);
  bool WriteHTMLChar(char16_t ch);
  bool WriteHTMLChar8(uint8_t ch);
  int32_t WriteXMLTag(const UnicodeString& Name, const std::vector<UnicodeString>& Params);
  int32_t CloseXMLTags(int32_t Count);
  bool WriteBase64Encoded(TStream& Stream);
  bool WriteHexEncoded(TStream& Stream, int64_t Offset);
  bool WriteStream(TStream& Stream, bool AsHex, int64_t Offset);
  bool WriteBuffer(const void* Buffer, int64_t Size, bool AsHex);
  void SetTableLevel(int32_t level) { FATableLevel = level; }
  // The walk has written the range's last character: a cell closed now
  // holds the range's end.
  bool RangeEndReached() const { return FRangeEndReached; }

  uint8_t FWriteBuffer[kBufferSize];
  int32_t FWriteBufferLen = 0;
  TStream* fpOut = nullptr;
  bool FError = false;
  int32_t LockWriting = 0;
  // Byte order of UTF-16 output: low byte first (the default, which the
  // clipboard relies on), or high byte first when cleared.
  bool LittleEndian = true;
  TZqRTFDataBlock* FRTFData = nullptr;
  TZqRTFDataBlock* rtfdataobj = nullptr;
  TParagraph* par_s = nullptr;
  int32_t posinpar_s = 0;
  TParagraph* par_e = nullptr;
  int32_t posinpar_e = 0;
  bool bWritingCompleteText = true;
  bool FWrittenBody = false;
  std::vector<TZqRTFDataBlock*> FWrittenElements;
  uint32_t DontSaveElements = 1u << zqIsDeleted;
  int32_t FGlobalSectionID = -1;
  int32_t FATableLevel = 0;
  int32_t runlevel = 0;
  TParagraph* WritingPar = nullptr;
  int32_t WritingPosInPar = 0;
  TZqTextStyle* WritingParStyle = nullptr;
  bool ParStart = false;
  int32_t last_charattr_index = 0;
  bool SkipToClosingObj = false;
  std::vector<UnicodeString> FWrittenXMLTags;
  bool FNeedEndPar = false;
  bool FNeedWriteCell = false;
  bool FNeedEndParInSelections = false;
  bool fIsTextWriter = false;
  bool FDontSeparateTables = false;
  bool bWriteSubTexts = false;
  bool FSPANnoATTR = false;
  bool FHyperlinkNoATTR = false;
  bool FNeedSpace = false;
  uint32_t WriterModes = 0;
  uint32_t FStoreOptions = 0;
  uint32_t FHTMLStoreOptions = 0;
  UnicodeString FSavePath;
  UnicodeString FSaveName;
  UnicodeString FCurrentImageName;
  bool WriteOnlySelection = false;
  bool WriteCellSelection = false;
  bool WriteImagePlaceholder = false;
  // The block shown by the editor that asked for the save.
  TZqRTFDataBlock* body = nullptr;

private:
  struct TSavedRange {
    TParagraph* par_s = nullptr;
    TParagraph* par_e = nullptr;
    int32_t posinpar_s = 0;
    int32_t posinpar_e = 0;
  };
  void SetRangeOf(TZqRTFDataBlock* Block, TParagraph* spar, TParagraph* epar, int32_t spos,
                  int32_t epos);
  bool Put(const void* Bytes, int32_t Count);
  // The paragraph walk (ZqReaderWriterWalk.cpp).
  void WalkParagraph(TParagraph* par, int32_t startpos, int32_t& level, bool single, bool flat,
                     bool siblings);
  void WalkTemplateList(TParagraph* par);
  void WalkCellSelection(TParagraph* table);
  void WalkChars(TParagraph* par, int32_t from, int32_t to);
  // The first letters of a paragraph as a drop-cap paragraph of their own;
  // answers where the rest of the paragraph starts.
  int32_t WriteDropCapLetters(TParagraph* par, TZqParagraphType type, TZqTextStyle* style,
                              int32_t letters);
  // The end of the run of characters from `from` (below `to`) that the
  // character walk would write one by one with no other hook between them.
  int32_t PlainRunEnd(const TParagraph* par, int32_t from, int32_t to, bool hasAttr,
                      bool hasObjects) const;
  void WalkCharRuns(TParagraph* par, int32_t from, int32_t to);

  TSavedRange FSavedRange;
  char16_t FPendingHigh = 0;
  bool FRangeEndReached = false;
};

// What the registry knows of a reader or writer class: its name (format
// choice gives names containing "HTML" the last say by content), the two
// class tests and its constructor.
struct TQuorvexReaderWriterClass {
  const char16_t* ClassName;
  // True when a 500-character 8-bit sample is in the class's format.
  bool (*AcceptsContent)(const AnsiString& Sample);
  // True when the class handles the format name (any case).
  bool (*AcceptsFormatName)(const UnicodeString& Name);
  std::unique_ptr<TQuorvexReaderWriter> (*Create)(TZqRTFDataCollectionBase* Owner);
};
using TZqReaderWriterClass = const TQuorvexReaderWriterClass*;

// The one class record of a reader or writer class T, which provides the
// static members ClassNameOfClass(), AcceptsContent(sample) and
// AcceptsFormatName(name).
template <class T>
TZqReaderWriterClass ZqReaderWriterClassOf() {
  static const TQuorvexReaderWriterClass record{
      T::ClassNameOfClass(), &T::AcceptsContent, &T::AcceptsFormatName,
      [](TZqRTFDataCollectionBase* Owner) -> std::unique_ptr<TQuorvexReaderWriter> {
        return std::make_unique<T>(Owner);
      }};
  return &record;
}

// Events around loading and saving. Abort stops a load; LoadedText may be
// replaced (the handler then owns the former block's fate).
using TZqIOLoadWithReader =
    std::function<void(TZqRTFDataCollectionBase* RTFData, TStream* Stream,
                       TZqCustomTextReader* Reader, bool OnlyBodyText, bool& Abort)>;
using TZqIOAfterLoadWithReader = std::function<void(
    TZqRTFDataCollectionBase* RTFData, TStream* Stream, TZqCustomTextReader* Reader,
    bool OnlyBodyText, TZqRTFDataBlock*& LoadedText)>;
using TZqIOSaveWithWriter =
    std::function<void(TZqRTFDataCollectionBase* RTFData, TZqCustomTextWriter* Writer,
                       TStream* Stream, TZqRTFDataBlock* DisplayedRTFBlock, TParagraph* par_s,
                       TParagraph* par_e, int32_t pos_in_par_s, int32_t pos_in_par_e)>;
// Answers the contents of a linked resource; Handled stops the search.
using TZqRequestHTTPStringEvent = std::function<void(
    TZqRTFDataCollectionBase* RTFData, TZqCustomTextReader* Reader, const UnicodeString& LoadPath,
    const UnicodeString& url, AnsiString& Result, bool& Handled)>;
// Loads the picture of an image text object; Handled when it answered.
using TZqRequestHTTPImageEvent = std::function<void(
    TZqRTFDataCollectionBase* RTFData, TZqCustomTextReader* Reader, const UnicodeString& LoadPath,
    const UnicodeString& url, TZqTextObj* TextObject, bool& Ok, bool& Handled)>;

// Makes a reader (or writer) of a class; nil when the class makes another
// kind of object.
std::unique_ptr<TZqCustomTextReader> ZqCreateReader(TZqReaderWriterClass Class,
                                                    TZqRTFDataCollectionBase* Owner);
std::unique_ptr<TZqCustomTextWriter> ZqCreateWriter(TZqReaderWriterClass Class,
                                                    TZqRTFDataCollectionBase* Owner);

// Writes a file so that a failure never costs the user the file they had:
// an existing file is first renamed to the first free name FileName +
// ".~n~" (n = 1, 2, ...); when Write fails (false or an exception) the new
// file is deleted and the old one renamed back, the exception passing on;
// after success the backup is deleted unless KeepBackup. Answers Write's
// result.
bool ZqWriteFileWithBackup(const UnicodeString& FileName, bool KeepBackup,
                           const std::function<bool(TStream& Stream)>& Write);
