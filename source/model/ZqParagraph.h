// The paragraph: the node of every document's text. A text block owns a
// forest of paragraphs through its first paragraph; every paragraph owns
// its children, its template chain, its text objects and its paragraph
// objects. Tables, rows and cells are paragraphs too.
//
// Each paragraph keeps its characters as UTF-16 units in parallel arrays:
// one attribute entry (cache index and flag byte) and one 1-based object
// index per character, plus measured sizes when the layout asks for them.
// Codes 0 to 8 are object placeholders, so the text may hold NUL.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/rtl/types.h"
#include "source/model/ZqBulkAllocator.h"
#include "source/model/ZqPackedArray.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqRTEUndoTypes.h"
#include "source/model/ZqTextObjTypes.h"
#include "source/model/ZqTextStyle.h"

class TCustomParagraphObj;
class TStringList;
class TStrings;
class TZqCharAttrStack;
class TStream;
class TZqRTFDataCollectionBase;
class TZqRTFDataCursor;
class TZqRTFSectionProps;
class TZqStoredCharAttrInterface;
class TZqDataSetAbstractAdapter;
class TZqParagraphList;
class TZqTableFrame;
class TZqTableRowStyle;
class TZqTextObj;
class TZqTextObjList;
class IZqEditLinkCheck;

ZQ_DECLARE_EXCEPTION(EZqParagraphError, Exception)

// The per-character arrays of a paragraph.
template <class T>
using TZqParArray = std::vector<T, TZqBulkAllocator<T>>;

class TParagraph : public TZqTextStyle {
public:
  // A paragraph for a block, with the block's document properties.
  explicit TParagraph(TZqRTFDataBlock* RTFData);
  TParagraph(TZqRTFProps* props, TZqRTFDataBlock* RTFData);
  // Frees children, template chain, objects and arrays. Callers unlink the
  // paragraph from its siblings first.
  ~TParagraph() override;
  TParagraph(const TParagraph&) = delete;
  // Paragraph objects are taken from pooled blocks (ZqParagraphPool.cpp);
  // objects of derived classes, of another size, from the free store.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;
  TParagraph& operator=(const TParagraph&) = delete;

  // ============================================================ node data
  TZqParagraphType ParagraphType() const { return FParagraphType; }
  // Sets paprMustInit when the kind changes.
  void SetParagraphType(TZqParagraphType type);
  uint32_t IDPTR() const { return FIDPTR; }
  static uint32_t IDPTR(const TParagraph* par) { return par != nullptr ? par->FIDPTR : 0; }
  // The class name of the paragraph (see the source for the rules).
  UnicodeString AClass();
  void SetAClass(const UnicodeString& name);
  int32_t AClassNr() const { return FAClassNr; }
  int32_t SourceTemplateIndex() const { return FSourceTemplateIndex; }
  void SetSourceTemplateIndex(int32_t index) { FSourceTemplateIndex = index; }
  int32_t MinWidth() const { return FMinWidth; }
  int32_t MaxWidth() const { return FMaxWidth; }
  void _SetMinMaxWidth(int32_t minw, int32_t maxw) {
    FMinWidth = minw;
    FMaxWidth = maxw;
  }
  int32_t IsWidth() const { return FIsWidth; }
  void SetIsWidth(int32_t width) { FIsWidth = width; }
  // The laid-out width in twips, rounded to the nearest; 0 for a paragraph
  // never laid out (or of properties without a resolution).
  int32_t IsWidthTw() const;
  // The width in twips: laid out, else from the width codes of the table.
  int32_t _IsWidthTw();
  int32_t Level() const { return FLevel; }
  void SetLevel(int32_t level) { FLevel = level; }
  uint32_t LoadedCharAttr() const { return FLoadedCharAttr; }
  void SetLoadedCharAttr(uint32_t entry) { FLoadedCharAttr = entry; }
  int32_t LineStartNr() const { return FStartLineNr; }
  void SetLineStartNr(int32_t nr) { FStartLineNr = nr; }
  int32_t FormattedHeight() const { return FFormattedHeight; }
  void SetFormattedHeight(int32_t height) { FFormattedHeight = height; }
  TZqTableFrame* TableFrame() const { return FTableFrame; }
  // name=value parameters, made on first use.
  TStringList* CustomParameters();
  TStringList* _CustomParameters() const { return FCustomParameters.get(); }
  // Copies the lines of a list into the own list; nil frees it.
  void SetCustomParameters(const TStrings* list);

  // ============================================================== flags
  // Set or clear on this paragraph and all descendants; true when any of
  // them changed.
  bool IncludeProp(TParOneProp flag);
  bool ExcludeProp(TParOneProp flag);
  void IncludeProps(const TParProp& flags);
  void ExcludeProps(const TParProp& flags);
  // The paragraph or one of its direct children has the flag.
  bool HasProp(TParOneProp flag) const;
  bool IsNewPage() const;
  void SetIsNewPage(bool value);
  bool Hidden();
  void SetHidden(bool value);
  // Starts a section at this paragraph (at its row inside a table); nil,
  // and nothing changes, where no section can start.
  TZqRTFSectionProps* StartNewSection(bool with_undo);
  // The paragraph a section started here belongs to: this one, or inside
  // a table its nearest row.
  TParagraph* SectionHolder();
  // Whether a section can start here: only in a block that holds sections
  // (the body's text), at a paragraph of its own level or a row of a table
  // there. A cell, a nested table and the text of a text-box paragraph
  // have no sections of their own. A paragraph not yet in a block is
  // judged by its place when it joins one.
  bool CanStartSection();
  // Marks the paragraph (inside a table: its row) as the first of the
  // section id, as readers and commands that move a section mark do; false,
  // and nothing changes, where no section can start.
  bool SetSectionStart(int32_t id);
  // Takes the section starts from the paragraph and its descendants, with
  // the page break that belongs to each (the section break); for text that
  // joins a block holding no sections.
  void LeaveSections();
  TZqRTFSectionProps* CurrentSection();
  // Called after every change of text or attributes.
  virtual void ParChanged();

  // Copies attributes and, with TextToo, text, objects and measures.
  void Assign(const TZqTextStyle* Source, bool TextToo, const TZqTextObjTypes& SkipObjects = {},
              bool IgnoreParagraphObjects = false);
  using TZqTextStyle::Assign;
  // Clears the four links without touching the neighbours.
  void LowLevelRemoveFromList();

  // ======================================================= tree reading
  TParagraph* NextPar() const { return FNextPar; }
  TParagraph* PrevPar() const { return FPrevPar; }
  TParagraph* ParentPar() const { return FParentPar; }
  TParagraph* ChildPar() const { return FChildPar; }
  TParagraph* TemplatePar() const { return FTemplatePar; }
  TZqRTFDataCollectionBase* RTFDataCollection() const;
  TZqRTFDataCursor* Cursor() const;

  // Pre-order within the block, and across the blocks of the container.
  TParagraph* Next() const;
  TParagraph* prev() const;
  TParagraph* globalnext() const;
  TParagraph* globalNextPar() const;
  TParagraph* nextpardown() const;
  TParagraph* LogNextPar() const;
  TParagraph* LogPrevPar() const;
  TParagraph* FirstLevelPar() const;
  TParagraph* ParentParentPar() const { return FirstLevelPar(); }
  TParagraph* FirstSibling() const;
  TParagraph* LastSibling() const;
  TParagraph* LastChild() const;
  // Sibling links followed on this thread by the walks to the end of a
  // chain (LastSibling, LastChild) and to its n-th member (get_Cols,
  // GetChildren): how the work of building or reading a tree grows.
  static int64_t ChainSteps();
  int32_t ChildrenCount() const;
  bool HasChildren() const { return FChildPar != nullptr; }
  TParagraph* LastInnerChild() const;
  TParagraph* GetChildren(int32_t Index) const;
  TParagraph* GetSibling(int32_t Index) const;
  int32_t SiblingCount() const;
  int32_t SiblingNr() const;
  TParagraph* GetTables(int32_t Index) const;
  int32_t TableCount() const;
  int32_t depth() const;
  int32_t TableDepth() const;
  bool HasParent(const TParagraph* aParentPar) const;
  bool Contains(const TParagraph* Par) const;
  int32_t ParNr() const;
  bool IsFirstPar();
  bool IsLastPar() const;
  bool IsFirstTextPar();
  bool IsLastTextPar() const;
  bool IsTable() const { return FParagraphType == zqIsTable || FParagraphType == zqIsTableRow; }
  TParagraph* ParentSubPar() const;
  int32_t GetCharCount(bool aThisPar, bool bChildrenPar) const;
  int32_t GetLineCount(bool aThisPar, bool bChildrenPar) const;
  UnicodeString GetDebugTreeString();
  // The first child, made when there is none.
  TParagraph* ChildParagraph();
  // The next (previous) character position in text order; false when none
  // follows (precedes).
  bool LocateNextChar(TParagraph*& Par, int32_t& posinpar);
  bool LocatePrevChar(TParagraph*& Par, int32_t& posinpar);

  // ============================================================ linking
  // Links c (with its following siblings when c is not linked anywhere)
  // in after this paragraph.
  void SetNextPar(TParagraph* c);
  void SetPrevPar(TParagraph* c);
  // Puts a chain in front of the children; nil frees all children.
  void SetChildPar(TParagraph* c);
  void SetTemplatePar(TParagraph* c);
  void SetLastChild(TParagraph* c) { AppendChild(c); }
  // Appends a paragraph (a new empty one for nil) as the last child.
  TParagraph* AppendChild(TParagraph* Par);
  // The same; knownLast, when it is still the last child, saves the walk
  // to the end of the children (a caller appending many keeps its last
  // one). The caller vouches that knownLast is a live paragraph.
  TParagraph* AppendChild(TParagraph* Par, const TParagraph* knownLast);
  void PrependChildren(TParagraph* Par);
  TParagraph* AsChildOfPreviousPar();
  // Takes the paragraph (with its children) out of the tree; the caller
  // owns it then.
  TParagraph* UnlinkParagraph();
  void UnlinkParagraphList();
  TParagraph* UnlinkParagraphListGetNextPar();
  TParagraph* SplitParListBefore();
  // Moves a chain of siblings behind this paragraph (into a cell: in front
  // of its children); SourceParagraphs is cleared.
  void AppendTree(TParagraph*& SourceParagraphs);
  void SetRTFData(TZqRTFDataBlock* NewRTFData, TZqRTFProps* NewRTFProps);
  void FreeNextPar();
  TParagraph* DetatchNextPar(TZqRTFDataBlock* NewRTFData);
  void SwapWithNextPar();
  void SwapWithPrevPar();
  TParagraph* AppendNewPar(bool DontCopyStyle = false);
  TParagraph* PrependNewPar(bool DontCopyStyle = false);

  // Cuts the children loose into a new list (the caller owns it); puts
  // the paragraphs of a list back behind the last child (ZqParagraphList.cpp).
  TZqParagraphList* GetChildrenAsList();
  void SetChildrenFromList(TZqParagraphList* list);

  // Data-bound grids (ZqParagraphGrid.cpp).
  bool GridActivate(const UnicodeString& gridname, int32_t DefaultRowHeight,
                    int32_t MaxDatarowCount);
  bool GridUpdate(const TZqGridUpdateModes& mode, TZqDataSetAbstractAdapter* adapter);
  TParagraph* MoveChildrenToTemplate();
  TParagraph* MoveChildrenToTemplate(TParagraph* Source, bool CreateRowGroup, int32_t GroupLevel);
  TParagraph* MoveTemplateToChildren();

  // ============================================================= tables
  static TParagraph* CreateTable(TParagraph* AfterPar);
  std::unique_ptr<TZqTableRowStyle> CreateRow(TParagraph* AfterRow, bool AppendAtEnd);
  TParagraph* EndRow(std::unique_ptr<TZqTableRowStyle> row);
  TParagraph* AppendNewTable(bool DontCopyStyle = false);
  TParagraph* AppendNewRow(bool DontCopyStyle = false);
  TParagraph* AppendNewCell(bool DontCopyStyle = false);
  TParagraph* RowAppend();
  // Repairs vertical merge flags; true when every child is a row.
  bool CheckTable(TParagraph*& HeaderRow, TParagraph*& FooterRow, bool AddRowSpanProp);
  // Scales the row's percentage widths to a sum of 10000.
  void CorrectColWidthPC();

  // Column widths, cell merging and splitting (ZqParagraphTableWidths.cpp).
  int32_t CellWidthTwips();
  void SetCellWidthTwips(int32_t twips);
  int32_t AGetAllColWidth();
  void ASetColumnWidth(int32_t CurrValue, int32_t NewValue, bool OnlyThisRow);
  void ASetColumnWidthPC(int32_t WidthPC, bool DistributeToAll, bool OnlyThisRow);
  int32_t FixAllRightCellWidths(bool AdjustByPercent, int32_t TableDefWidth, bool ConvertToPercent);
  int32_t FixAllCellWidths(int32_t SnapValue);
  int32_t _FixAllCellWidths(int32_t SnapValue);
  bool ReformatTableFrame();
  void ASetColumn(int32_t ZqAT_Code, int32_t Value);
  void ADelColumn(int32_t ZqAT_Code);
  void ASetRow(int32_t ZqAT_Code, int32_t Value);
  void MergeCell(bool KeepMergedColumn);
  TParagraph* SplitCell(int32_t posinpar, const TZqSplitCellMode& Mode);
  TParagraph* SplitTable(bool BeforeRow);
  // Width calculation, column grid and row splitting (ZqParagraphTableGrid.cpp).
  int32_t CalcMinimumWidth(int32_t& maximum);
  int32_t UpdateMinMaxWidth(int32_t PageWidth, bool AlignToWidth, int32_t& parmaxall,
                            int32_t& parmin);
  void UpdateTableMinMaxWidth(int32_t PageWidth);
  bool CalculateTableGrid(bool needxpos, std::vector<int32_t>& grid);
  bool CreateMergedCells();
  TParagraph* SplitRow(const TZqSplitRowMode& mode);
  bool IsCell() const;
  TParagraph* Cell() const;
  TParagraph* ParentTable() const;
  TParagraph* ParentRow() const;
  bool GetParentRow(TParagraph*& row) const;
  TParagraph* ParentCell() const;
  TParagraph* ParentParentTable() const;
  TParagraph* ParentParentRow() const;
  TParagraph* ParentCellFromTable(const TParagraph* Table) const;
  TParagraph* ParentGroup() const;
  TParagraph* RowFirst() const;
  TParagraph* RowLast() const;
  int32_t RowCount() const;
  TParagraph* get_Rows(int32_t Index) const;
  TParagraph* get_template_rows(int32_t Index) const;
  int32_t rownr() const;
  int32_t RowLogNr() const;
  TParagraph* ColFirst() const;
  TParagraph* ColLast() const;
  int32_t ColCount() const;
  int32_t ColNr() const;
  int32_t ColXOffTw();
  TParagraph* get_Cols(int32_t Index) const;
  TParagraph* get_ColsByXOff(int32_t Index);
  TParagraph* get_ColsByName(const UnicodeString& Index) const;
  TParagraph* GetCell(int32_t rownr, int32_t colnr) const;
  TParagraph* ColPrior() const;
  TParagraph* ColNext() const;
  TParagraph* nextcell() const;
  TParagraph* prevcell() const;
  bool paprIsLeftPar() const;
  bool paprIsRightPar() const;
  TParagraph* RowNext() const;
  TParagraph* RowPrior() const;
  TParagraph* GetRowNext(int32_t BestColNr) const;
  TParagraph* GetRowPrior(int32_t BestColNr) const;
  TParagraph* RowUp() const;
  TParagraph* RowDown() const;
  TParagraph* RowDownXLog();
  TParagraph* RowUpXLog();
  int32_t ColSpan() const;
  void SetColSpan(int32_t) {}
  int32_t RowSpan() const;
  void SetRowSpan(int32_t) {}
  TParagraph* StartSpan() const;
  TParagraph* EndSpanH() const;
  TParagraph* EndSpanV() const;
  TParagraph* ColLeft() const;
  TParagraph* ColRight() const;
  bool IsHeaderRow() const;
  bool ParProtected();
  void SetParProtected(bool value);

  // ======================================================== characters
  // Arrays (see the data notes at the top of this file).
  void SetCapacity(int32_t max);
  void Optimize();
  bool NeedAttr();
  // The core insertion: text with one attribute entry at Index (clamped).
  // Answers the position after the text.
  int32_t Insert(int32_t Index, std::u16string_view t, uint32_t CharAttrIndex);
  // The same without undo, without clearing flag bits around the point,
  // without moving markers and without the change notification.
  int32_t InsertQuickly(int32_t Index, std::u16string_view t, uint32_t CharAttrIndex);
  // One object character (the paragraph takes the object) at Index.
  int32_t Insert(int32_t Index, std::unique_ptr<TZqTextObj> TxtObject, char16_t ObjChar,
                 uint32_t CharAttrIndex);
  // Empties the text and the object table (and children and template
  // chain with ChildrenToo).
  void ClearText(bool ChildrenToo);
  // Joins the first child (or the next sibling) into this paragraph.
  bool DeleteParagraphEnd();

  // ============================================ loading, deleting, search
  // Fill the paragraph from formatted text in any format the readers know
  // (options: TZqParLoadOption bits); true when something was loaded.
  bool LoadFromString(const AnsiString& aString, uint32_t Options);
  bool LoadFromString(const AnsiString& aString, const UnicodeString& Format,
                      const UnicodeString& FilenameAndPath, uint32_t Options);
  bool LoadFromFile(const UnicodeString& FileName, const UnicodeString& Format, uint32_t Options);
  bool LoadFromStream(TStream& Stream, const UnicodeString& Format,
                      const UnicodeString& FilenameAndPath, uint32_t Options);
  // Unlinks and frees the paragraph; answers its former next sibling, else
  // previous sibling, else parent.
  TParagraph* DeleteParagraph();
  TParagraph* DeleteParagraphWithUndo();
  // The children take the paragraph's place before it goes.
  TParagraph* DeleteParagraphKeepChildren();
  // Deletes the rows without cells, and the table when none is left.
  void ValidateTable();
  // The first position >= StartPos where w stands; -1 for an empty w or
  // none. With CompareAsLowercase the text is lower-cased (w must be).
  int32_t QuickFind(std::u16string_view w, bool CompareAsLowercase, int32_t StartPos) const;
  // The same with a wildcard character: head and tail around its last
  // occurrence; len receives the matched length.
  int32_t QuickFind(std::u16string_view w, int32_t& len, char16_t WildChar, int32_t StartPos,
                    bool CompareAsLowercase) const;
  bool HasTextW(const UnicodeString& w, bool AlsoCheckChildren, bool IgnoreCase) const;
  bool HasText(const AnsiString& s, bool AlsoCheckChildren, bool CaseSensitive) const;
  bool StartWithW(std::u16string_view s) const;
  bool StartWith(const AnsiString& s, bool CaseSensitive) const;
  // The opening object of a pair of those types that encloses pos.
  TZqTextObj* InbetweenObjects(int32_t pos, const TZqTextObjTypes& ObjTypes) const;
  // The text as a number (DecSep 0: the system's decimal separator).
  double AsNumber(char16_t DecSep) const;
  bool IsNumber() const;
  // -1, 0 or 1 as numbers; as text the difference of the first differing
  // characters (a shorter text sorts after a longer one).
  int32_t ComparePar(TParagraph* SecondPar, bool CompareAsNumber, bool CompareIgnoreCase);
  // Method 0 text, 1 text ignoring case, 2 numbers, 3 dates.
  int32_t ComparePar(TParagraph* SecondPar, int32_t Method);

  uint8_t GetANSIChar(int32_t pos_in_par) const;
  void SetANSIChar(int32_t pos_in_par, char16_t x);
  UnicodeString WideText() const;
  void SetWideText(const UnicodeString& text);
  AnsiString ANSIText() const;
  void SetANSIText(const AnsiString& text);
  char16_t LastChar(bool DeleteIt, char16_t DefaultChar);
  void CopyChar(int32_t SourceIndex, TParagraph* Dest, int32_t DestIndex);
  void MoveChar(int32_t SourceIndex, TParagraph* Dest, int32_t DestIndex);
  void CopyText(TParagraph* Dest, int32_t DestIndex);
  bool DeleteChar(int32_t Index);
  bool DeleteChars(int32_t Index, int32_t Count);
  void Trim();

  bool IsEmpty() const { return CharCount == 0 && FChildPar == nullptr; }
  bool IsEmpty(bool IgnoreWhiteSpace, const TZqTextObjTypes& IgnoredOpenObjectTypes,
               const TZqTextObjTypes& IgnoredClosingObjectTypes) const;
  bool IsEmptyWithEmptyChildren() const;
  bool Empty(const TZqTextObjTypes& ExceptForObjects, bool ExceptForWhiteSpace,
             bool IgnoreClosingTagsOnly) const;
  bool IsNonSpace(const TZqTextObjTypes& IgnoredObjTypes, bool IgnoreChildren) const;
  bool ContainsText(const TZqTextObjTypes& IgnoreObjects) const;

  // Cuts the paragraph at posinpar; answers the new paragraph that follows.
  TParagraph* SplitAt(int32_t posinpar, bool WithUNDO);
  TParagraph* Duplicate(bool CopyText, bool CopyChildren, bool LinkBefore,
                        const TZqCopyParModes& modes = {});
  // Unlinked copies of this paragraph and its following siblings up to
  // (not including) UntilSibling; the caller owns the chain.
  TParagraph* CreateCopyList(bool CopyText, const TParagraph* UntilSibling,
                             const TZqCopyParModes& modes);
  TParagraph* CreateCopyList(bool CopyText, const TZqCopyParModes& modes);
  // A deep copy for another block (possibly of other properties).
  TParagraph* CreateCopy(TZqRTFDataBlock* NewRTFDataBlock, const TZqTextObjTypes& SkipObjects);
  int32_t position() const;

  // ================================================= objects per character
  uint32_t GetObjectIndex(int32_t posinpar) const;
  void SetObjectIndex(int32_t posinpar, uint32_t IndexValue);
  TZqTextObj* GetObjectRef(int32_t posinpar) const;
  TZqTextObj* GetZqTextObj(uint32_t Index) const;
  // Attaches the object (the paragraph takes it) and stores its index.
  void SetObjectRef(int32_t posinpar, std::unique_ptr<TZqTextObj> RefObject);
  bool IsCharObject(int32_t pos_in_par) const;
  TZqTextObj* OpenObjectAt(int32_t posinpar, TZqTextObjType ObjType) const;
  int32_t PositionOfObject(const TZqTextObj* obj) const;
  bool HasObjects(bool AllTypes, const TZqTextObjTypes& TypeSelection) const;
  void GetObjList(const TZqTextObjTypes& Mask, TZqTextObjList* list, const TParagraph* LastChildPar,
                  const UnicodeString& RequiredName) const;
  void DeleteZqTextObj(uint32_t Index);
  void FreeObjectRefs();
  void OptimizeObjectRefs();
  int32_t ObjectTableCount() const { return static_cast<int32_t>(FTextObjectRefs.size()); }

  // =================================================== paragraph objects
  void ParagraphObjAdd(TCustomParagraphObj* obj);
  void ParagraphObjDel(TCustomParagraphObj* obj);
  TCustomParagraphObj* ParagraphObjFind(int32_t Typ) const;
  TCustomParagraphObj* ParagraphObjGet(int32_t Index) const;
  int32_t ParagraphObjCount() const;
  void ParagraphObjClear();
  bool GetEditLink(IZqEditLinkCheck*& editlink);

  // Announces an unlinked chain of siblings as going away and deletes it
  // with all descendants, without recursion, so that long documents
  // cannot exhaust the stack.
  static void FreeChain(TParagraph* first);

  // ================================================ lines and positions
  // Lines are made by the layout engine; x values are pixels at the
  // document's x resolution, y values at its y resolution.
  int32_t LineCount() const { return static_cast<int32_t>(Lines.size()); }
  int32_t FirstLine() const { return 0; }
  int32_t LastLine() const { return Lines.empty() ? 0 : LineCount() - 1; }
  int32_t ParLength() const { return CharCount; }
  // Grows the lines to Index + 1 (and stores the record).
  void MakeLine(int32_t Index);
  void MakeLine(int32_t Index, const TLine& ParLineData);
  void LimitLines(int32_t Count);
  // Step to the next (previous) line; false at the end (start). The last
  // step forwards reaches LineCount.
  bool NextLine(int32_t& lin) const;
  bool PrevLine(int32_t& lin) const;
  bool LineIsLast(int32_t lin) const { return lin >= LineCount(); }
  int32_t LineLength(int32_t lin) const;
  int32_t LineHeight(int32_t lin) const;
  void LimitCPToLineLength(int32_t lin, int32_t& CP) const;
  // Own lines (of text kinds) and those of all descendants.
  int32_t LineAllCount() const;
  int32_t LineOffset(int32_t lin) const;
  int32_t LineEndOffset(int32_t lin) const;
  int32_t LineOfPos(int32_t posinpar, bool FavourizeEnd);
  // The 0-based page of the block that shows line lin: -1 for hidden text
  // and under a collapsed or hidden parent, pagenr when no page lists it.
  int32_t LinePageNr(int32_t lin) const;
  int32_t CPOfPos(int32_t posinpar) const;
  int32_t PosOfCP(int32_t CurrPos, int32_t CP);
  // The character under x within a line; Found tells whether x lies on it.
  int32_t LinePosFromX(int32_t lin, int32_t x, bool& Found);
  // The x of a column within the line's area, and the caret width there.
  int32_t LineXFromPos(int32_t lin, int32_t CP, int32_t& w);
  int32_t XFromPosInPar(int32_t posinpar);
  int32_t YFromPosInPar(int32_t posinpar);
  int32_t LineYFromPos(int32_t lin) const;
  // The paragraph that holds a position of the text of this paragraph and
  // its descendants (counted as TotalLength counts them).
  TParagraph* SubPar(int32_t pos_in_subpar) const;
  int32_t TotalLength() const;

  // Heights in pixels at the document's y resolution.
  int32_t Height(bool UseSpacing);
  int32_t HeightKeepN(bool UseSpacing);
  int32_t HeightTotal() const;
  // The heights of the footnote texts that the paragraph refers to.
  int32_t HeightFN() const;
  int32_t MinCHeight() const;

  // Character classes; positions outside the text answer as documented in
  // the source.
  bool IsSpace(int32_t pos_in_par) const;
  bool IsNonABC(int32_t pos_in_par) const;
  bool IsUppercase(int32_t pos_in_par) const;
  bool IsLowercase(int32_t pos_in_par) const;
  bool IsPunctation(int32_t pos_in_par) const;
  bool IsLinkDelimiter(int32_t pos_in_par) const;
  bool IsWordDelimiter(int32_t pos_in_par) const;
  bool IsNum(int32_t posinpar) const;
  bool IsRTL(int32_t pos_in_par, bool DefaultValue) const;
  // Start of the word with that 0-based number; -1 when there are fewer.
  int32_t GetWordOffset(int32_t x) const;

  // Right-to-left caret tables (filled by the layout engine).
  void InitRTLCursorPos();
  void SetRTLCursorPos(int32_t position, int32_t Value, int32_t Wid, bool IsRTL);
  bool GetRTLCursorPos(int32_t position, int32_t& x, int32_t& h, int32_t& w) const;
  // Entries of the caret table (none until a right-to-left line is painted).
  size_t RTLCaretCount() const { return FRTLCarets ? FRTLCarets->Pos.size() : 0; }
  int32_t RTLCaretEntry(size_t index) const { return FRTLCarets->Pos[index]; }

  // ==================================================== attribute values
  // Inheritance: own cells and styles, then parents, cells, rows and
  // tables (with the exclusions in the source), then the block style.
  bool AGetInherited(int32_t code, int32_t& value) override;
  // The same through the paragraphs only (own cells, no styles).
  bool AGetInheritedFromPar(int32_t code, int32_t& value);
  bool AGetInheritedFromCell(int32_t code, int32_t& value);
  // Bit flags or-ed over the styles and all ancestors.
  bool AGetAllInheritedFlags(int32_t code, int32_t& value) override;
  // 0 is stored only to override a value of the parent.
  void ASetNeutral(int32_t code, int32_t value) override;
  bool AGetFBBGCOlor(int32_t& FGColor, int32_t& BGColor);
  bool AGetParKeep(bool n) override;
  // Clears the character entries too (flag bytes stay).
  void ClearCharAttributes(bool ClearParAttrToo = false) override;
  // Also removes from the characters what the style defines equally.
  void ADeleteEqualSettings(const TZqTextStyle* style) override;
  using TZqTextStyle::SetStyle;
  void SetStyle(TZqRTFStyleElement* element, bool ClearParStyles, bool ClearCharStyles) override;
  void Refresh() override;
  // Sets one character code (1-16) in every character.
  void ASetAttrInAllCharsAttr(int32_t Code, int32_t Value);
  // Removes from the characters the font, size, colour and style codes
  // that Source defines (with AndEqualValue: only where the values agree;
  // never the codes that AndNotDefinedInStyle defines).
  void ADelAllCharAttrDefinedIn(const TZqTextStyle* Source, bool AndEqualValue,
                                TZqTextStyle* AndNotDefinedInStyle);
  // Fills the stack with what applies at a position before the character's
  // own attributes: the document's plain-text attributes, the paragraph's
  // style chain (else its row's, else its table's) and the spans open at
  // the position.
  void AGetBaseAndSpan(TZqCharAttrStack& stack, int32_t posinpar);
  // Spacing converted to pixels at YResolution; lineheight_mult in percent.
  void AGetSpacing(int32_t YResolution, int32_t& spacebefore, int32_t& spaceafter,
                   int32_t& lineheight_min, int32_t& lineheight_mult);
  bool IsCharStyle(int32_t posinpar, int32_t ZqSTY_Flag) const;
  // Points x 100 at a position (default 1100).
  int32_t FontSizeAtPosition(int32_t x);
  // The common indents of the group of bordered paragraphs this one
  // belongs to; false for a paragraph without borders.
  bool CalcBorderLeftRightIndent(int32_t& leftind, int32_t& rightind);
  // The text of the paragraph's number; NumberStyle receives the store
  // that defines the numbering (nil when the paragraph shows none).
  UnicodeString GetNumberText(TZqTextStyle*& NumberStyle, bool IgnoreUsePrev);

  // ===================================== common paragraph attribute values
  int32_t id() { return AGetDef(kCodeParID, 0); }
  void SetId(int32_t value) { ASet(kCodeParID, value); }
  int32_t indentleft() { return AGetDef(kCodeIndentLeft, 0); }
  void SetIndentLeft(int32_t value) { ASet(kCodeIndentLeft, value); }
  int32_t indentright() { return AGetDef(kCodeIndentRight, 0); }
  void SetIndentRight(int32_t value) { ASet(kCodeIndentRight, value); }
  int32_t indentfirst() { return AGetDef(kCodeIndentFirst, 0); }
  void SetIndentFirst(int32_t value) { ASet(kCodeIndentFirst, value); }
  int32_t spacebefore() { return AGetDef(kCodeSpaceBefore, 0); }
  void SetSpaceBefore(int32_t value) { ASet(kCodeSpaceBefore, value); }
  int32_t spaceafter() { return AGetDef(kCodeSpaceAfter, 0); }
  void SetSpaceAfter(int32_t value) { ASet(kCodeSpaceAfter, value); }
  // The line height in percent (not the absolute spacing).
  int32_t spacebetween() { return AGetDef(kCodeLineHeight, 0); }
  void SetSpaceBetween(int32_t value) { ASet(kCodeLineHeight, value); }
  TParAlign align() { return static_cast<TParAlign>(AGetDef(kCodeAlignment, 0)); }
  void SetAlign(TParAlign value) { ASet(kCodeAlignment, value); }
  // The border sides switched on (bits of the four sides).
  int32_t ParagraphLines();

  // ===================================================== text as a whole
  bool NeedCharPos();
  bool HasAttr() const { return !CharAttr.empty(); }
  // Drops the paragraph attributes and tab stops.
  void ClearProps();
  // Zeroes every attribute entry here and in all descendants.
  void ClearCharAttr(bool ClearParAttrToo);
  UnicodeString GetText(bool ObjectSymbol, bool NumberText, bool SimpleHTML);
  UnicodeString GetAllText(bool ObjectSymbol, bool NumberText);
  UnicodeString GetTextOfChildren(bool ObjectSymbol, bool NumberText, bool Recursive,
                                  bool SimpleHTML);
  UnicodeString GetSubText(int32_t posinpar, int32_t len, bool ExcludeObjCodes) const;
  AnsiString GetMultibyteText(uint32_t Codepage) const;
  UnicodeString GetLineText(int32_t LineNr);
  bool Compare(int32_t StartIndex, std::u16string_view t, bool CaseSensitive) const;
  bool CompareW(int32_t StartIndex, std::u16string_view t, bool CaseSensitive) const;
  // Replaces the characters (carriage returns dropped), keeping objects.
  void SetText(std::u16string_view t);
  void SetText(std::u16string_view t, uint32_t CharAttrIndex);
  void SetText(std::u16string_view t, const TZqCharAttr& CharAttrRec);
  // Replaces text and children; each CR LF starts a new paragraph.
  void SetAllText(std::u16string_view t, int32_t CharAttrIndex);
  void Replace(int32_t Index, int32_t len, std::u16string_view NewText);
  void ReplaceW(int32_t Index, int32_t len, std::u16string_view NewText);
  void Exchange(int32_t CharPos1, int32_t CharPos2);

  // ======================================================= more insertion
  int32_t Insert(int32_t Index, std::u16string_view t, const TZqCharAttr& CharAttrRec);
  // Copies the first MaxCount characters of SourcePar (with objects).
  int32_t Insert(int32_t Index, TParagraph* SourcePar, int32_t MaxCount);
  int32_t Overwrite(int32_t Index, std::u16string_view t, uint32_t CharAttrIndex);
  // Text with carriage returns: splits the paragraph at each one; answers
  // the paragraph that holds the end of the text, Index behind it.
  TParagraph* InsertEx(int32_t& Index, std::u16string_view t, uint32_t CharAttrIndex);
  int32_t Append(std::u16string_view t);
  int32_t Append(std::u16string_view t, uint32_t CharAttrIndex);
  int32_t Append(TParagraph* SourcePar);
  void AppendChar(char16_t x, uint32_t CharAttrIndex);
  void AppendChar(char16_t x, const TZqCharAttr& CharAttrRec);
  // A run of characters with one attribute entry: what AppendChar does for
  // each of them, with the change notices sent once.
  void AppendChars(std::u16string_view x, uint32_t CharAttrIndex);
  int32_t Insert(int32_t Index, std::unique_ptr<TZqTextObj> TxtObject, char16_t ObjChar,
                 const TZqCharAttr& CharAttrRec);
  int32_t Append(std::unique_ptr<TZqTextObj> TxtObject, uint32_t CharAttrIndex);
  // New objects of a type (paired ones get the pairing modes); the
  // paragraph owns them.
  TZqTextObj* AppendNewObject(TZqTextObjType ObjType, bool HasClosing, bool IsClosing,
                              uint32_t CharAttrIndex);
  TZqTextObj* AppendNewObject(TZqTextObjType ObjType, uint32_t CharAttrIndex);
  TZqTextObj* InsertNewObject(int32_t Index, TZqTextObjType ObjType, bool HasClosing,
                              bool IsClosing, uint32_t CharAttrIndex);
  // Opening object, text, closing object; answers the opening one.
  TZqTextObj* AppendNewObjectPair(TZqTextObjType ObjType, std::u16string_view TextWithin,
                                  uint32_t CharAttrIndex);
  TZqTextObj* AppendTextObject(const UnicodeString& aName, uint32_t CharAttrIndex,
                               const UnicodeString& aText,
                               const TZqTextObjTextRenderMode& aRenderMode);
  TZqTextObj* SetTextObject(const UnicodeString& aName, const UnicodeString& aText,
                            uint32_t CharAttrIndex, const TZqTextObjTextRenderMode& aRenderMode);

  // ================================================ character attributes
  uint32_t GetCharAttr(int32_t posinpar) const;
  void SetCharAttr(int32_t posinpar, uint32_t Value);
  uint32_t GetFirstCharAttr() const;
  // The entry that typed text takes at a position.
  uint32_t GetCharAttrIndexAt(int32_t posinpar,
                              const TZqInternalCheckProtect& CheckProtection = nullptr);
  void GetCharAttrAt(int32_t posinpar, TZqCharAttr& ca,
                     const TZqInternalCheckProtect& CheckProtection = nullptr);
  // A new stored interface on the document holding GetCharAttrAt.
  std::unique_ptr<TZqStoredCharAttrInterface> GetCharAttrInterface(int32_t posinpar);
  // Changes one character code (1-16) in the entries of a run.
  void CharAttrModify(int32_t ZqAT_Code, int32_t Value, TZqCharAttrModifyMode ModifyMode,
                      int32_t StartPos, int32_t Len);
  // Sets (clears) the flag bits of Flag's high byte in [A, a).
  void AddFlagAttr(int32_t A, int32_t a, uint32_t Flag);
  void DelFlagAttr(int32_t A, int32_t a, uint32_t Flag);
  void ASetRecursive(int32_t ZqAT_Code, int32_t Value);
  void ADelRecursive(int32_t ZqAT_Code);
  void ASetCharStyleRecursive(TThreeState Flag, int32_t ZqSTY_Value);
  // Removes the characters marked for deletion; true when any went.
  bool DeleteMarkedChar(bool ChildrenToo);

  // ============================================================== other
  void CellSelectionAdd();
  void CellSelectionRemove();
  bool AdjustTableRow();
  // -1 without installed line breaker or for a hidden paragraph.
  int32_t Reformat(bool Always, int32_t maxw, int32_t Options);

  // ===================================================== public fields
  TParProp prop;
  TZqSpecialCharacterAttrKinds InheritedFlags;
  int32_t _RunID = 0;
  int32_t _Y = 0;
  int32_t _Y1 = 0;
  int32_t FPaddingL = 0;
  int32_t FPaddingT = 0;
  int32_t FPaddingR = 0;
  int32_t FPaddingB = 0;
  int32_t HotParID = 0;
  int32_t Number = 0;
  int32_t NumGroup = 0;
  int32_t SectionID = 0;
  int32_t pagenr = 0;
  int32_t lastpagenr = 0;
  int32_t lasty = 0;
  std::unique_ptr<TZqParReformatParamsBase> _TemporaryParams;
  // CharMax entries each (CharAttr empty when the properties keep no
  // attributes; CharPos empty until measured). The arrays come from the
  // bulk heap (ZqBulkAllocator.h): large pages where the system gives them.
  // Attribute words and measure records are packed (ZqPackedArray.h): read
  // by value, written through Set, Fill and Move.
  TZqParArray<char16_t> CharItem;
  TZqPackedArray<uint32_t> CharAttr;
  TZqPackedArray<TZqCharPos> CharPos;
  // 1-based entries of the object table; may be shorter than the text.
  // 32-bit so that no index is ever cut to reach another object.
  TZqParArray<uint32_t> _CharObjectIndex;
  int32_t CharCount = 0;
  int32_t CharMax = 0;
  std::vector<TLine> Lines;
  // Set by the page formatter when it made the lines: a hash of the text,
  // its measures, the lines and what the breaking read besides (0: none).
  // While it still matches, the lines are what breaking again would make.
  uint64_t FLineKey = 0;
  uint16_t _DefaultHeight = 0;
  uint16_t _DefaultBase = 0;
  uint16_t _DefaultWidth = 0;

protected:
  // Base style names are looked up in the context of the paragraph's kind;
  // a new base style or numbering level asks for re-initialisation.
  int32_t FindBaseStyleNumber(const UnicodeString& name) override;
  void BaseStyleChanged() override;
  void NumberingLevelChanged(TZqRTFNumberingStyle* numberStyle) override;
  bool NumberIndentsDisabled() override;

private:
  friend class TZqTextObj;
  friend class TZqTableRowStyle;

  void Init(TZqRTFDataBlock* RTFData);
  // Moves the characters of [from, CharCount) right by count (room is
  // made by the caller), or the characters behind [from, from + count)
  // left over that range (zeroing the freed tail, object indexes too).
  void ShiftRight(int32_t from, int32_t count);
  void ShiftLeft(int32_t from, int32_t count);
  int32_t InsertCore(int32_t Index, std::u16string_view t, uint32_t CharAttrIndex, bool full);
  // Takes a joined paragraph out after its characters were appended.
  void RemoveJoined(TParagraph* joined, int32_t offset);
  bool UndoActive() const;
  void RecordUndo(TZqUndoType typ, TZqUndoKind kind, int32_t posinpar = -1);
  // The marker stack of the cursor, when markers may move.
  TZqRTFDataCursor* MarkerCursor() const;
  // The block's position memo is stale after a change of length or links.
  void LengthChanged();
  void LinksChanged();
  // Frees chains already announced as going away.
  static void FreePreparedChain(TParagraph* first);
  // Pre-order successor that stays inside the subtree of root.
  TParagraph* NextWithin(const TParagraph* root) const;
  uint32_t FormatOptions() const;
  uint32_t FormatOptionsEx() const;
  // Frees every object of the table and empties it and the index array.
  void FreeObjectTable();
  void CopyArraysFrom(const TParagraph& source);
  // Frees one object of the table and clears its slot.
  void FreeObjectAt(size_t slot);
  bool AnyCharReferences(uint32_t index) const;
  // Attaches a copy of an object of another paragraph.
  uint32_t AttachCopyOf(const TZqTextObj& source);
  // Translates an attribute entry of another document's cache.
  uint32_t TranslateCharAttr(const TParagraph& source, uint32_t entry) const;
  uint32_t FirstTextCharAttr() const;
  void CopyTextFrom(const TParagraph& source, const TZqTextObjTypes& SkipObjects);
  void AppendCharsOf(TParagraph& source);
  void ApplySplitAttributes(TParagraph& created, int32_t posinpar);
  // The base style of the paragraph that a split at the end makes.
  int32_t StyleAfterSplitAtEnd() const;
  void MoveTailInBulk(TParagraph& created, int32_t posinpar);
  void CopyBaseStyleFrom(const TParagraph& source, bool sameProps);
  static TParagraph* NthInChain(TParagraph* first, int32_t index);
  // Links the chain first..last in directly behind this paragraph.
  void SpliceAfter(TParagraph* first, TParagraph* last);
  // Lets whatever names this paragraph as the head of its list (parent's
  // children or template chain, block's first paragraph) name successor.
  void ReplaceAsListHead(TParagraph* successor);
  // Appends p to the chain first..last.
  static void AppendToChain(TParagraph*& first, TParagraph*& last, TParagraph* p);
  // A new paragraph of this block with the attributes of styleSource.
  TParagraph* NewParagraphLike(bool DontCopyStyle, const TParagraph* styleSource);
  // Gives a chain its parent and binds it (with descendants) to the block.
  void AdoptChain(TParagraph* first, TParagraph* parent);
  // Puts c (alone when it is linked somewhere, else with its following
  // siblings) in front of the chain whose head is given.
  void InsertChainInFront(TParagraph*& head, TParagraph* c);
  using TNodeCopier = std::function<void(const TParagraph* source, TParagraph* target)>;
  // A new, unlinked copy of the paragraph and its descendants down to
  // maxDepth levels (0: the paragraph alone).
  TParagraph* CopyTree(TZqRTFProps* props, TZqRTFDataBlock* block, int32_t maxDepth,
                       const TNodeCopier& copyNode) const;
  TParagraph* CopyNode(TParagraph* target, bool copyText, const TZqCopyParModes& modes) const;
  TParagraph* CopySubtree(const TZqCopyParModes& modes, bool copyText, int32_t maxDepth) const;
  // Binds the paragraph, its descendants and template chains to a block.
  void BindTree(TZqRTFDataBlock* block);
  TParagraph* NearestAncestorOfType(TZqParagraphType type, bool stopAtTextBox) const;
  TParagraph* OutermostAncestorOfType(TZqParagraphType type) const;
  TParagraph* RowCellAt(int32_t index) const;
  TParagraph* TableOfThis() const;
  TParagraph* RowOfThis() const;

  // Attribute codes the inline accessors use (kept here so that the
  // header needs no code table).
  static constexpr int32_t kCodeIndentLeft = 17;
  static constexpr int32_t kCodeIndentRight = 18;
  static constexpr int32_t kCodeIndentFirst = 19;
  static constexpr int32_t kCodeSpaceBefore = 20;
  static constexpr int32_t kCodeSpaceAfter = 21;
  static constexpr int32_t kCodeLineHeight = 22;
  static constexpr int32_t kCodeAlignment = 29;
  static constexpr int32_t kCodeParID = 126;

  // The remembered translation of the last attribute index a sweep saw.
  struct TCharAttrMemo {
    bool valid = false;
    uint32_t in = 0;
    uint32_t out = 0;
  };
  // Gives the entries of [from, to) (and FLoadedCharAttr first, with
  // loadedToo) the index of their record after change, made in attrs;
  // flag bytes stay, runs of equal indexes are translated once.
  void RewriteCharAttrs(TZqStoredCharAttrInterface& attrs, bool loadedToo, int32_t from, int32_t to,
                        TCharAttrMemo& memo,
                        const std::function<void(TZqStoredCharAttrInterface&)>& change);
  // The number of characters with a measured size.
  int32_t MeasuredCount() const;
  int32_t ClampLine(int32_t lin) const;
  // Right-to-left paragraph with Arabic text: carets come from the tables.
  bool UsesRTLCarets() const;
  bool ParentAsked(int32_t code, bool throughStyles);
  int32_t HeightAt(bool UseSpacing, int32_t nesting);
  int32_t TwipsToYPixels(int32_t twips) const;
  // Steps 1-5 of the typing entry; false when the answer lies in another
  // paragraph.
  bool TypingEntryHere(int32_t posinpar, const TZqInternalCheckProtect& CheckProtection,
                       uint32_t& entry);
  // The text (without carriage returns) with one entry, in arrays of
  // capacity entries.
  void AssignText(std::u16string_view t, uint32_t entry, int32_t capacity);
  // Copies count characters of source (from its start) to Index.
  int32_t CopyCharsFrom(TParagraph* source, int32_t Index, int32_t count);
  // Overwrites the characters from Index with t (as far as the text goes);
  // the objects of overwritten characters go.
  void OverwriteChars(int32_t Index, std::u16string_view t, const uint32_t* entry,
                      bool clearEditFlags);
  int32_t ReplaceCore(int32_t Index, int32_t len, std::u16string_view NewText, bool clearEditFlags);
  // A new, unattached text object of a type with the pairing modes.
  static std::unique_ptr<TZqTextObj> NewTextObject(TZqTextObjType ObjType, bool HasClosing,
                                                   bool IsClosing);
  UnicodeString ComposeNumberText(TZqTextStyle* NumberStyle, TZqRTFNumberingStyle* element,
                                  int32_t level);
  UnicodeString PreviousLevelsText(TZqRTFNumberingStyle* element, int32_t level,
                                   int32_t styleLevel);

  // Declared smallest first where that closes gaps: the object is made
  // once per paragraph, and documents hold hundreds of thousands.
  TZqParagraphType FParagraphType = zqIsSTDPar;
  // Set on paragraphs that a chain free deletes; their cursor references
  // were dropped with the chain.
  bool FFreeing = false;
  TParagraph* FNextPar = nullptr;
  TParagraph* FPrevPar = nullptr;
  TZqTableFrame* FTableFrame = nullptr;
  TParagraph* FParentPar = nullptr;
  TParagraph* FTemplatePar = nullptr;  // owned chain
  TParagraph* FChildPar = nullptr;                         // owned chain
  TCustomParagraphObj* FCustomParagraphObjects = nullptr;  // owned list
  std::vector<std::unique_ptr<TZqTextObj>> FTextObjectRefs;
  std::unique_ptr<TStringList> FCustomParameters;
  // Right-to-left caret table: a screen position (negative for a
  // right-to-left character) and a width per character.
  struct TRTLCarets {
    std::vector<int32_t> Pos;
    std::vector<int32_t> Width;
  };
  std::unique_ptr<TRTLCarets> FRTLCarets;
  uint32_t FIDPTR = 0;
  int32_t FSourceTemplateIndex = 0;
  int32_t FMinWidth = 0;
  int32_t FMaxWidth = 0;
  int32_t FIsWidth = 0;
  int32_t FLevel = 0;
  int32_t FAClassNr = 0;
  uint32_t FLoadedCharAttr = 0;
  int32_t FFormattedHeight = 0;
  int32_t FStartLineNr = 0;
};

// The attribute store through which a row is built cell by cell. Its own
// cells are the attributes that every new cell receives.
class TZqTableRowStyle : public TZqTextStyle {
public:
  explicit TZqTableRowStyle(TParagraph* aParentTable);

  TZqTableRowStyle* ThisRowStyle() { return this; }
  // A new cell after the last one made; answers it.
  TParagraph* InputCell();
  void DeleteLastCell();

  TParagraph* ParentTable() const { return FParentTable; }
  TParagraph* LastPar() const { return FLastPar; }
  TParagraph* RowBand() const { return FRowBand; }
  TParagraph* LastRow() const { return FLastRow; }
  void SetLastRow(TParagraph* row) { FLastRow = row; }
  bool ContinueRowSpan() const { return FContinueRowSpan; }
  void SetContinueRowSpan(bool value) { FContinueRowSpan = value; }
  bool RowsUseSameWidthPC() const { return FRowsUseSameWidthPC; }
  void SetRowsUseSameWidthPC(bool value) { FRowsUseSameWidthPC = value; }

private:
  friend class TParagraph;

  TParagraph* FParentTable;
  TParagraph* FLastPar = nullptr;
  TParagraph* FRowBand = nullptr;
  TParagraph* FLastRow = nullptr;
  bool FContinueRowSpan = false;
  bool FRowsUseSameWidthPC = false;
};

// Flags of one entry of the row-column view.
// Options of loading formatted text into a paragraph (bit values).
enum TZqParLoadOption : uint32_t {
  zqloadpar_ClearIndents = 1,
  zqloadpar_ClearShading = 2,
  zqloadpar_UseWritingAttr = 4,
  zqloadpar_ClearDefaultCharStyles = 8,
  zqloadpar_AsChildrenPar = 16,
  zqloadpar_MinOneChild = 32,
};

enum TZqRowColArrayFlag : uint8_t {
  zqflIsColSpanFirst,
  zqflIsColSpan,
  zqflIsColSpanLast,
  zqflHasName,
  zqflHasFormula,
  zqflIsProtected,
  zqflIsUpdated,
  zqflNeedUpdate,
  zqflFixed
};
using TZqRowColArrayFlags = TSet<TZqRowColArrayFlag, zqflFixed>;

struct TZqRowColArrayRec {
  TParagraph* Par = nullptr;
  int32_t A = 0;
  int32_t B = 0;
  TZqRowColArrayFlags Flags;
};

// A rectangular snapshot of a table's cells, row-major.
class TZqRowColArray : public TObject {
public:
  explicit TZqRowColArray(TParagraph* Table);

  void Refresh();
  TParagraph* GetCells(int32_t rows, int32_t cols) const;
  TZqRowColArrayFlags GetFlags(int32_t rows, int32_t cols) const;
  void SetFlags(int32_t rows, int32_t cols, const TZqRowColArrayFlags& flags);
  int32_t GetA(int32_t rows, int32_t cols) const;
  void SetA(int32_t rows, int32_t cols, int32_t value);
  int32_t GetB(int32_t rows, int32_t cols) const;
  void SetB(int32_t rows, int32_t cols, int32_t value);

  TParagraph* ParentTable() const { return FParentTable; }
  int32_t AllCellCount() const { return FAllCellCount; }
  int32_t RowCount() const { return FRowCount; }
  int32_t ColCount() const { return FColCount; }
  bool EqualColCount() const { return FEqualColCount; }

private:
  const TZqRowColArrayRec* Entry(int32_t rows, int32_t cols) const;
  TZqRowColArrayRec* Entry(int32_t rows, int32_t cols);

  TParagraph* FParentTable;
  std::vector<TZqRowColArrayRec> FAllCells;
  int32_t FAllCellCount = 0;
  int32_t FRowCount = 0;
  int32_t FColCount = 0;
  bool FEqualColCount = true;
};
