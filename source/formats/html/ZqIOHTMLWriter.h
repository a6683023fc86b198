// The HTML and XHTML writer: paragraph formatting as style parameters and
// a style sheet of the paragraph styles, runs as style tags plus span (or
// font) tags, tables, lists and the pack's own tags for objects, which the
// HTML reader reads back. With the format name "XHTML" the output is
// well-formed XML: quoted parameters, numeric references only, no
// characters XML forbids.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "source/model/ZqHTMLStoreOptions.h"
#include "source/model/ZqInheritedMemo.h"
#include "source/model/ZqReaderWriter.h"

class TZqRTFNumberingStyle;

// Images of circle and bullet lists (list-style-image); empty unless the
// application sets them, emptied by the unit's shut-down.
extern UnicodeString ZqHTMLCircleImage;
extern UnicodeString ZqHTMLBulletImage;

// One open table of the writer.
struct TZqHTMLWriterTableStack {
  int32_t MaxCol = 0;
  int32_t CurrCol = 0;
  bool DontWriteCellBrd = false;
  class TZqHTNumberRef* FNumStack = nullptr;
  // The cells of each row, and each cell's column: the cell in a column of
  // the row above or below is looked up at once, not counted along both
  // rows.
  std::unordered_map<const TParagraph*, std::vector<const TParagraph*>> RowCells;
  std::unordered_map<const TParagraph*, int32_t> Column;
};

// One open list of the writer.
class TZqHTNumberRef : public TObject {
public:
  TZqHTNumberRef* Parent = nullptr;
  int32_t NumLevel = 0;
  std::string ClosedTag;
  TZqRTFNumberingStyle* NumStyle = nullptr;
  // The last item's "</li>" is still to come: a list nested in the item
  // goes inside it.
  bool ItemOpen = false;
  // An ordered list, and the number its last item showed (-1: not known).
  bool Ordered = false;
  int32_t LastNumber = -1;
  // The left indent of its last item: a list of another kind without a
  // level of its own nests in that item when it stands further in.
  int32_t ItemIndent = 0;
};

class TZqHTMLWriter : public TZqCustomTextWriter {
public:
  explicit TZqHTMLWriter(TZqRTFDataCollectionBase* Owner);
  ~TZqHTMLWriter() override;
  static const char16_t* ClassNameOfClass() { return u"TZqHTMLWriter"; }
  // "HTML", "XHTML", "HTM" and the class name, in any case.
  static bool AcceptsFormatName(const UnicodeString& Name);

  void SetOptions(const UnicodeString& optstr) override;
  bool WriteHeader() override;
  bool WriteElementStart(TZqRTFDataBlock* Block) override;
  bool WriteElementEnd(TZqRTFDataBlock* Block) override;
  bool WriteFooter() override;
  bool WriteParagraphStart(TParagraph* par, TZqParagraphType ParagraphType,
                           TZqTextStyle* Style) override;
  bool WriteParagraphEnd(TParagraph* par, TZqParagraphType ParagraphType, bool NeedNL) override;
  bool WriteChar(char16_t aChar) override;
  int32_t WriteCharRun(const char16_t* Chars, int32_t Count) override;
  bool WriteHyphen() override;
  bool UpdateCharAttr(int32_t CharAttrIndex) override;
  bool UpdateCharAttrEx(int32_t CharAttrIndex, TParagraph* par, int32_t pos_in_par) override;
  bool CloseCharAttrTags() override;
  bool WriteObject(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar) override;

  // True when the document has paragraph styles.
  virtual bool HasStyleSheet();
  virtual void WriteStyleSheet();

  const UnicodeString& BodyExtra() const { return FBodyExtra; }
  void SetBodyExtra(const UnicodeString& text) { FBodyExtra = text; }
  const UnicodeString& BeforeHeader() const { return FBeforeHeader; }
  void SetBeforeHeader(const UnicodeString& text) { FBeforeHeader = text; }
  bool XHTMLMode() const { return FXHTMLMode; }

  int32_t FDefParStyleNr = 0;
  UnicodeString FBodyExtra;
  UnicodeString FBeforeHeader;
  std::string nbsp = "&nbsp;";
  bool FXHTMLMode = false;
  TZqTextStyle* FOpenSPANStyle = nullptr;
  char16_t LastChar = 0;
  std::string FCloseParTag;
  std::vector<TZqHTMLWriterTableStack> FTableStack;
  int32_t FTableStackPos = -1;
  bool FCharAttrOpen = false;
  bool FFontOpen = false;
  bool FSpanOpen = false;
  std::unique_ptr<TZqStoredCharAttrInterface> FCharAttr;
  TZqHTNumberRef* FNumStack = nullptr;

  // Options.
  bool FOptWriteBaseFont = false;
  bool FOptUseDefaultFont = false;
  bool FOptWriteAllFontNames = false;
  bool FOptPageInfo = false;
  bool FOptDontEmbedImages = false;
  bool FOptPrependCID = false;
  bool FOptWriteSPAN = true;
  bool FOptDontWriteStyleParam = false;
  bool FOptWriteAllColWidths = false;
  bool FOptUseSTDWidthHeight = false;
  bool FOptDontWriteFontParams = false;
  bool FOptNoAutoNBSP = false;
  bool FOptIgnoreHeaderFooter = false;
  bool fOptDontWriteListType = false;
  bool FOptWriteNumbers = false;

private:
  struct TOpenElement {
    std::string Name;
    TZqTextObj* Object = nullptr;
  };
  // ---------------------------------------------------------- output
  // One code point as HTML text; inAttr also escapes the double quote.
  bool WriteCodePoint(uint32_t code);
  // A character or entity reference ("&lt;"); a ';' written right behind
  // one is written as a reference too.
  bool WriteReference(std::string_view reference);
  // Text as HTML text (markup characters, quotes and characters beyond
  // the plain range as references; pairs of halves as one character).
  bool WriteHTMLText(std::u16string_view text);
  // A parameter: a blank, the name, '=' and the value as HTML text in
  // double quotes.
  bool Param(std::string_view name, std::u16string_view value);
  bool Param(std::string_view name, std::string_view value);
  bool ParamInt(std::string_view name, int64_t value);
  // A literal parameter (" border=1"): quoted in XHTML.
  bool Literal(std::string_view name, std::string_view value);
  bool WriteClassOrID(const UnicodeString& styleName);
  // A CSS text as the value of a style parameter (nothing when empty).
  bool StyleParam(const UnicodeString& css);
  static std::string Inches(int32_t twips);

  // ------------------------------------------------------- paragraphs
  TZqHTMLWriterTableStack* Table();
  void PushTable(TParagraph* table);
  void PopTable();
  bool WriteCellStart(TParagraph* par);
  bool WriteTableStart(TParagraph* par);
  bool WriteRowStart(TParagraph* par);
  // listDue: an empty list paragraph came right before: a numbered
  // paragraph starts a list element of its own.
  bool WriteOtherStart(TParagraph* par, TZqParagraphType type, bool listDue);
  // first: the number of the list's first item (0: not known).
  bool StartList(TZqRTFNumberingStyle* style, int32_t level, int32_t first);
  // "<li", with the item's number where it does not follow the one
  // before; close adds the '>'.
  bool WriteItemStart(int32_t number, bool close);
  // The number a numbered paragraph shows; 0 when it shows none.
  int32_t ItemNumber(TParagraph* par);
  // Closes the lists from the top down to (not including) stopAt.
  void CloseLists(TZqHTNumberRef* stopAt);
  void PopList();
  // Closes the innermost list, with its last item.
  void CloseTopList();
  // The list that paragraphs inside the innermost table may not close.
  TZqHTNumberRef* ListFloor();
  // The list level under which a paragraph may close no list: the
  // table's, or that of the paragraph around it, whichever is nearer.
  TZqHTNumberRef* ParagraphListFloor();
  bool UniformBorders(TParagraph* table, int32_t& flags);
  UnicodeString StyleNameOf(int32_t styleNr);
  // Whether a merged cell is left out: it has nothing of its own to show.
  bool MergedCellSkipped(const TParagraph* cell);
  // The columns past its own that a written cell spans: the empty merged
  // cells after it, or for the last cell of a shorter row the columns up
  // to the widest row's end.
  int32_t WrittenColSpan(const TParagraph* cell);
  // The rows below a written cell that its row span covers.
  int32_t RowSpanOf(const TParagraph* cell);
  // The cell of the row before or after a cell's own (step -1 or 1) in the
  // cell's column: the one at its place, or the last of a shorter row,
  // which spans the columns past it.
  const TParagraph* CellInColumn(const TParagraph* cell, int step);
  static bool IsCellPar(const TParagraph* par);
  // The first paragraph inside a cell.
  static bool FirstInCell(const TParagraph* par);
  bool WriteNumberText(TParagraph* par);

  // ------------------------------------------------------------ runs
  bool CloseStyleTags(uint32_t bits);
  bool OpenStyleTags(uint32_t bits);
  // Closes every run tag and style tag (XHTML keeps them nested within
  // objects and paragraphs).
  bool CloseAllRunTags();
  int32_t HTMLFontSize(int32_t hundredths) const;
  void DefaultFont(UnicodeString& name, int32_t& hundredths);

  // --------------------------------------------------------- objects
  bool WriteImage(TZqTextObj* txtobj, TParagraph* par);
  bool WriteImageSize(TZqTextObj* txtobj, UnicodeString& style);
  bool WriteImageAlign(TZqTextObj* txtobj, TParagraph* par);
  bool WriteTextBox(TZqTextObj* txtobj, TZqRTFDataBlock* block, TParagraph* par);
  bool OpenObject(TZqTextObj* txtobj);
  // A bookmark as an empty anchor where it begins (its end writes nothing).
  bool WriteEmptyBookmark(TZqTextObj* bookmark);
  bool CloseObject(TZqTextObj* txtobj);
  bool CloseOpenElements();
  // Closes the elements open at a paragraph's end and keeps them to open
  // again in the next paragraph that holds text, so that no inline element
  // spans block elements.
  bool CarryOpenElements();
  bool ReopenCarriedElements(TParagraph* par);

  uint32_t FStyleBits = 0;
  // The open style tags, oldest first.
  std::vector<uint32_t> FStyleStack;
  char16_t FPendingHigh = 0;
  // The last thing written was a reference: readers take a ';' right
  // behind it as part of it.
  bool FAfterReference = false;
  // A parameter value is being written: its ';' stay as they are.
  bool FInParam = false;
  // Characters at the current paragraph's start that were dropped.
  int32_t FDroppedLead = 0;
  // An empty list paragraph was written (as nothing): the next paragraph,
  // when numbered, starts a list element.
  bool FListStartDue = false;
  // Inherited attribute values of the paragraphs, for one save.
  TZqInheritedMemo FInheritedMemo;
  int32_t FFootnoteCount = 0;
  int32_t FTextBoxDepth = 0;
  std::string FHeldNumberText;
  // Pairwise elements open in the current paragraph (XHTML closes them at
  // its end so that the output stays nested).
  std::vector<TOpenElement> FOpenElements;
  // Elements closed at a paragraph's end whose closing object is still to
  // come, oldest first.
  std::vector<TZqTextObj*> FCarriedElements;
  // For each open paragraph with children: the innermost list when it
  // started; lists its children open close at its end.
  std::vector<std::pair<const TParagraph*, TZqHTNumberRef*>> FListFloors;
  // The blocks whose numbers were counted for this save.
  std::set<TZqRTFDataBlock*> FNumberedBlocks;
  // Bookmark names written so far.
  std::set<UnicodeString> FBookmarkNames;
  // Element ids written so far.
  std::set<UnicodeString> FWrittenIds;
  // Cells whose "<li>" is open.
  std::vector<TParagraph*> FOpenCellItems;
  // The element each open paragraph started ("" for one that wrote
  // nothing), so its end closes what it opened.
  std::vector<std::string> FParTags;
};

// A style name as a class: blanks and characters that would end a
// selector or rule of the style sheet become '_'.
UnicodeString ZqHTMLClassText(const UnicodeString& styleName);

void ZqIOHTMLWriterStartup();
void ZqIOHTMLWriterShutdown();
