// The RTF writer. It writes paragraph and character properties as
// differences to the values in effect: two caches per kind hold what was
// written last, a value goes out only when it differs, and "\pard" and
// "\plain" reset them. A blank that ends a control word before text is
// written lazily (FNeedSpace): only a following plain character needs it.
//
// The sections of the writer live in their own files:
//   ZqRTFWriter.cpp            class, options, preparation, document header
//   ZqRTFWriterParagraphs.cpp  sections, headers, footers, paragraphs
//   ZqRTFWriterTables.cpp      tables, rows, cells
//   ZqRTFWriterObjects.cpp     fields, bookmarks, embedded objects
//   ZqRTFWriterChars.cpp       character attributes and text escaping
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqReaderWriter.h"

class TZqRTFNumberingStyle;
class TZqRTFStyleElement;

// The generator text written into "{\*\generator ...}": set by the unit's
// start-up, cleared by its shut-down; an empty text writes no generator.
extern UnicodeString ZqRTFWriterGeneratorText;

// One saved numbering state of the writer.
struct TZqWrtStack {
  TZqRTFNumberingStyle* FLastNumberStyle = nullptr;
  bool FLastWasNoWrap = false;
};

class TZqRTFWriter : public TZqCustomTextWriter {
public:
  explicit TZqRTFWriter(TZqRTFDataCollectionBase* Owner);
  ~TZqRTFWriter() override;

  static const char16_t* ClassNameOfClass() { return u"TZqRTFWriter"; }
  // "RTF", "DOC" and the class name, in any case.
  static bool AcceptsFormatName(const UnicodeString& Name);

  void SetOptions(const UnicodeString& optstr) override;
  bool WriteHeader() override;
  bool WriteElementStart(TZqRTFDataBlock* Block) override;
  bool WriteElementEnd(TZqRTFDataBlock* Block) override;
  bool UpdateCharAttr(int32_t CharAttrIndex) override;
  bool WriteParagraphStart(TParagraph* par, TZqParagraphType ParagraphType,
                           TZqTextStyle* Style) override;
  bool WriteParagraphEnd(TParagraph* par, TZqParagraphType ParagraphType, bool NeedNL) override;
  bool WriteLevelEnd(TParagraph* par) override;
  int32_t DropCapLetters(TParagraph* par) override;
  bool WriteHyphen() override;
  bool WriteFooter() override;
  bool WriteObject(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar) override;
  bool WriteTable(TParagraph* table, TZqTextStyle* Style, bool start) override;
  bool WriteRow(TParagraph* row, TZqTextStyle* Style, bool start, bool OnlySelected) override;
  bool WriteCell(TParagraph* cellpar, TZqTextStyle* Style, bool start) override;
  void PrepareWriting() override;
  bool WriteTranslatedString(std::string_view Text) override;
  bool WriteTranslatedString(std::u16string_view Text) override;
  bool WriteChar(char16_t aChar) override;
  int32_t WriteCharRun(const char16_t* Chars, int32_t Count) override;

  // The colour-table position of a palette index; 0 (automatic) for an
  // index the colour table does not map.
  int32_t ColorIndex(int32_t PaletteIndex) const;
  // Position of the font-table entry a font of this name and charset is
  // written as (case ignored, see MergeAlikeFonts); 0 when there is none.
  int32_t FindFontIndex(const UnicodeString& Name, int32_t Charset) const;
  // As FindFontIndex, but -1 when the table has no such entry.
  int32_t FontPosition(const UnicodeString& Name, int32_t Charset) const;
  void PushState();
  void PopState();

  // Text to escaped 8-bit RTF text.
  std::string EscapeText(std::u16string_view Text) const;
  // Text right after an opening brace: as EscapeText, and a star it starts
  // with written "\'2a" ("{*\" would read as an ignorable destination).
  std::string EscapeGroupText(std::u16string_view Text) const;
  std::string EscapeListText(std::u16string_view Text) const;
  static std::string EscapeAnsiText(std::string_view Text);
  // A name of a font-table or style-sheet entry: escaped like text, and
  // ";" too (it ends the entry), non-ASCII as "\'xx" or "\u".
  static std::string EscapeEntryName(std::u16string_view Text);

  // ---------------------------------------------------------- options
  bool FOptNoNumberProps = false;
  bool FOptWriteHighlight = false;
  bool FOptcellmaxwidth = false;
  bool FOptOnlyStandardHeadFoot = false;
  bool FOptNoCharStyles = false;
  bool FOptNoSpanStyles = false;
  bool FOptIgnoreTableSETags = false;
  bool FOptASCIIMode = false;
  bool FOptNoQuorvexProps = false;
  bool FOptRemove_fldrslt = false;

  // ------------------------------------------------------------ state
  std::vector<int32_t> FontCharAttrMap;
  std::unique_ptr<TStringList> FontList;
  std::vector<TZqWrtStack> FWrtStack;
  TZqWrtStack CurrData;
  int32_t FWrtStackCount = 0;
  bool FCloseNumberBracket = false;
  int32_t FUsedNumberStyles = 0;
  int32_t IndexForWhite = 0;
  std::vector<int32_t> FUsedNumberGroups;
  bool FUseLSListSyntax = false;
  // A paragraph that restarts its list, in the order of the text: it and
  // the list's next paragraphs use a list override of their own (\ls),
  // which starts the paragraph's level anew.
  struct TListRestart {
    TParagraph* Par = nullptr;
    TZqRTFNumberingStyle* Style = nullptr;
    int32_t Level = 1;  // the level restarted, 1 for the first
    int32_t Start = 0;
  };
  std::vector<TListRestart> FListRestarts;
  // While writing: the override each restart was given and the level it
  // restarts (by paragraph), and the override a list's paragraphs use now
  // (by ListKey); a paragraph of the list above that level goes back to the
  // list's own.
  struct TOverrideInUse {
    int32_t Override = 0;
    int32_t Level = 1;
  };
  std::unordered_map<const TParagraph*, TOverrideInUse> FRestartOverride;
  std::unordered_map<int32_t, TOverrideInUse> FListOverrideInUse;
  // One key per list: an outline group counts as one list.
  static int32_t ListKey(const TZqRTFNumberingStyle* style);
  void NoteListRestart(TParagraph* par);
  int32_t FDefaultFontSize = 1100;
  bool FLastParHadStyle = false;
  TZqRTFStyleElement* FLastParStyle = nullptr;
  // The style written as "\s0", the entry of the paragraphs without a
  // style; nil when the sheet has none.
  TZqRTFStyleElement* FStyleZero = nullptr;
  int32_t FLastOutlineNr = 0;
  bool FIgnoreNextPlain = false;
  TZqPagePropertyRange odd_pages_def = zqraOnOddPages;
  TZqPagePropertyRange even_pages_def = zqraOnEvenPages;
  bool TitlePG = false;
  bool FacingPG = false;
  bool SpecialPG = false;
  int32_t FCurrCharIndex = -1;
  uint8_t FCurrCharId = 0;
  uint8_t FCurrParId = 0;
  bool FLastWasSLMULT1 = false;
  int32_t FFieldOpen = 0;
  int32_t FHyperOpen = 0;
  // A field's or link's result group was just opened: a star as the next
  // character of the text would read back as "{\*", so it is escaped.
  bool FResultGroupOpened = false;
  UnicodeString FRemoved_fldrslt;
  bool FFieldIsFormField = false;
  UnicodeString FInitializeWritingText;
  bool FLastWasRTL = false;
  bool FNeedPlain = false;
  bool FNeedPard = false;
  int32_t FWritingTable = 0;
  // A horizontal offset of shapes being written (the negative left margin
  // while a text box opens its shape group); 0 otherwise.
  int32_t DXShape = 0;
  std::vector<int32_t> FBaseColorMap;
  // Open fields and links at the start of each cell being written.
  std::vector<std::pair<int32_t, int32_t>> FCellFieldMarks;
  TZqCharAttr FCurrCharAttr[2];
  // Slots of the paragraph cache: codes 17..53, 60..86 and the border flags.
  static constexpr int kParSlots = 65;
  std::array<int32_t, kParSlots> FCurrParAttr[2] = {};
  // The paragraph whose start was written last (see InheritedGet).
  TParagraph* FStartedPar = nullptr;
  // While WriteCharAttr runs: the store it consults when that is the
  // paragraph started last, inheriting nothing and holding no character
  // code (1 to 16) of its own; every character code then reads as unset.
  TZqTextStyle* FNoCharCodes = nullptr;

protected:
  // ------------------------------------------------- output helpers
  // Control text after which no blank is due (groups, braces, escapes).
  bool W(std::string_view Text);
  // A control word without value: a blank is due before following text.
  bool Wd(std::string_view Text);
  // A control word with its value; a blank is due.
  bool Wv(std::string_view Text, int32_t Value);

  // --------------------------------------------------- header (.cpp)
  void MarkNumberStyleUsed(TParagraph* par);
  void MarkStyleRecursive(TZqRTFStyleElement* style, int depth);
  void WriteFontTable();
  void WriteColorTable();
  void WritePageFormat();
  void WriteHeadFootLayout();
  void WriteVariables();
  void WriteListTable();
  // start: the level's first number, or below 0 the style's own.
  void WriteListLevel(TZqRTFNumberingStyle* style, int32_t level, int32_t start = -1);
  void WriteLevelText(TZqRTFNumberingStyle* style, int32_t level);
  void WriteStyleSheet();
  void WriteStyleDef(TZqRTFStyleElement* style, int32_t n);
  TZqRTFStyleElement* ParStyleOf(int32_t styleNr) const;
  TZqRTFStyleElement* ParStyleOf(TZqTextStyle* store) const;

  // ---------------------------------------- inherited values (.cpp)
  // The inherited value of a code, as style->AGetInherited answers it. The
  // paragraph whose start was written last is read from its own cells
  // while it inherits nothing (no base style, parent paragraph, style of
  // its block or template): the same answer without the walk through
  // styles and parents, for the dozens of codes written per paragraph.
  bool InheritedGet(TZqTextStyle* style, int32_t code, int32_t& value) {
    if (style == FNoCharCodes && style != nullptr && code >= ZqAT_CharFont &&
        code <= ZqAT_CharStyleSheet) {
      return false;
    }
    return InheritedGetOf(style, code, value);
  }
  bool InheritedGetOf(TZqTextStyle* style, int32_t code, int32_t& value);
  // Whether TParagraph::AGetInherited of the paragraph finds no more than
  // AGet: no template, base style, parent paragraph or block style.
  static bool InheritsNothing(const TParagraph* par);
  int32_t InheritedDef(TZqTextStyle* style, int32_t code, int32_t defaultValue) {
    int32_t value = 0;
    return InheritedGet(style, code, value) ? value : defaultValue;
  }

  // --------------------------------------------- paragraphs (.cpp)
  static int ParSlot(int32_t code);
  int32_t& ParCache(int32_t code) { return FCurrParAttr[FCurrParId][ParSlot(code)]; }
  void ClearParCacheInEffect();
  void WritePard();
  void CloseNumberBracket();
  void CloseOpenFields(int32_t fieldsLeft = 0, int32_t linksLeft = 0);
  // How many fields and links open before the table its paragraphs close.
  static void CountClosedIn(TParagraph* table, int32_t& fields, int32_t& links);
  void WriteSectionBreak(TParagraph* par, bool NewPage);
  bool IsSectionBreak(TParagraph* par) const;
  // Whether the paragraph's text is divided into sections (the body's): a
  // note, a header or footer or a text box is written in a group of its
  // own, which a section break (for columns too) would end.
  static bool InSectionedText(const TParagraph* par);
  void WriteParDirection(const TParagraph* par);
  bool WriteParProps(TZqTextStyle* style, bool compare, bool inherited, bool cell,
                     bool isStyleDef = false);
  void WriteShading(TZqTextStyle* style, bool compare, bool inherited, bool cell);
  void WriteBorder(TZqTextStyle* style, std::string_view sideWord, bool changed, bool cacheIt,
                   int32_t paddingCode, int32_t colorCode, int32_t widthCode, int32_t typeCode,
                   int32_t sideFlag, int32_t borderFlags);
  void WriteParValue(TZqTextStyle* style, std::string_view word, int32_t code, bool compare,
                     bool inherited);
  void WriteListText(TParagraph* par, TZqRTFNumberingStyle* numStyle);
  std::string GetPNText(TZqRTFNumberingStyle* style, int32_t start = 1);
  void WriteBandTexts(TParagraph* par, bool onlyCommand);

  // ------------------------------------------------- tables (.cpp)
  void WriteRowAttributes(TParagraph* row, bool OnlySelected);
  void WriteRowHeightAndFlags(TParagraph* row);
  void ResetCharState();

  // ------------------------------------------------ objects (.cpp)
  void WriteObjectPrefix(TZqTextObj* txtobj);
  // The charset the font table gives the font at a position, and the code
  // page a reader then takes its 8-bit text in.
  int32_t WrittenFontCharset(int32_t position) const;
  // The charset the table writes for a font and the charset of its text.
  int32_t WrittenCharset(const UnicodeString& Font, int32_t Charset) const;
  // The name an entry of the font list is written with.
  static UnicodeString EntryFontName(const UnicodeString& Font);
  // Entries of the font list that the table would write alike (one name,
  // one written charset) are one: the first stays, and the text that named
  // a later one names it. Fills FFontPositions.
  void MergeAlikeFonts();
  // An entry as the table writes it: the name in upper case and the
  // written charset. Equal keys compared are counted in FFontKeyCompares.
  struct TFontKey {
    UnicodeString Name;
    int32_t Charset = 0;
  };
  struct TFontKeyHash {
    size_t operator()(const TFontKey& key) const;
  };
  struct TFontKeyEqual {
    int64_t* Compares = nullptr;
    bool operator()(const TFontKey& a, const TFontKey& b) const;
  };
  TFontKey FontKey(const UnicodeString& Font, int32_t Charset) const;
  // Names compared while the table was merged and looked up (a measure of
  // the work, which grows with the number of entries, not its square).
  int64_t FFontKeyCompares = 0;
  // Every entry of the merged table by its key: the one lookup of fonts.
  std::unordered_map<TFontKey, int32_t, TFontKeyHash, TFontKeyEqual> FFontPositions{
      0, TFontKeyHash{}, TFontKeyEqual{&FFontKeyCompares}};
  int32_t FontCodePage(int32_t position) const;
  int32_t ComputeFontCodePage(int32_t position) const;
  std::vector<int32_t> FFontCodePages;
  // The code page of the font last selected in the output (\f, \plain):
  // characters above 127 are written as its bytes or as \u.
  int32_t FRunCodePage = 1252;
  // The first row of the table being started, whose section break was
  // written before the table.
  TParagraph* FSectionRowWritten = nullptr;
  void WriteFieldStart(TZqTextObj* txtobj);
  void WriteFieldEnd(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar);
  void WriteHyperlinkStart(TZqTextObj* txtobj);
  void WriteHyperlinkEnd(TParagraph* par);
  void WriteEmbeddedObject(TZqTextObj* txtobj);
  void WriteOwnObjectField(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar);
  void RewriteParProps(TParagraph* par);

  // -------------------------------------------------- chars (.cpp)
  bool WriteCharAttr(TZqTextStyle* style, TZqCharAttr& newRec, bool consultStyle,
                     int32_t cacheIndex, TZqCharAttr& inEffect);
  void WriteCharValue(std::string_view word, int32_t code, int32_t def, bool asColor,
                      TZqTextStyle* style, TZqCharAttr& newRec, int32_t cacheIndex,
                      TZqCharAttr& inEffect, bool forced, bool charStyleApplied);
  // Writes a record against an empty one (style sheet, span styles).
  void WriteCharAttrFull(TZqTextStyle* style, TZqCharAttr& rec);
  void WriteUnicode(char16_t c);
  // Every character the plain-text path of WriteChar does not take.
  [[gnu::noinline]] bool WriteCharEscaped(char16_t aChar);

  bool Clip() const { return FClipboardOperation; }
};

void ZqIOWriteRTFStartup();
void ZqIOWriteRTFShutdown();
