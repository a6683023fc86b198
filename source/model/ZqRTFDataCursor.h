// The one cursor of a document: typing position, selection ends, the
// selected object and the stack of dropped text markers. Paragraphs keep
// these references valid when they change or go away. Every position is a
// paragraph and an offset in it (0 to CharCount, CharCount being the
// paragraph end).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"
#include "source/model/ZqRTEDefsTypes.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqTextStyle.h"
#include "source/model/ZqReferenceHolders.h"

class TParagraph;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;
class TZqRTFProps;
class TZqTextObj;
class TZqTAttrEmulator;
class TZqAbstractCharParAttrInterface;
class TZqCursorCharAttrInterface;
class TZqSelectedTextAttrInterface;
class TZqTextFinder;
class TZqCurrentWritingmodeAttrInterface;

// Callbacks of the walk over selected text; setting Abort ends the walk.
using TZqParCallback = std::function<void(TObject* Sender, TParagraph* Par, bool IsParent,
                                          int32_t FromChar, int32_t ToChar, bool& Abort)>;
using TZqCharAttrCallback = std::function<void(TObject* Sender, uint32_t& CharAttrIndex,
                                               TParagraph* Par, int32_t posinpar, bool& Abort)>;
using TZqCharCallback = std::function<void(TObject* Sender, char16_t& CharItem, TParagraph* Par,
                                           int32_t posinpar, bool& Abort)>;
using TZqTextObjectCallback = std::function<void(TObject* Sender, TZqTextObj* txtobj,
                                                 TParagraph* Par, int32_t posinpar, bool& Abort)>;

enum TZqCallForSelectedTextOption : uint8_t {
  zqReportParentTables,
  zqReportParentRows,
  zqNotReportParentsOutsideOfSelection,
  zqReportSiblingCells,
  zqReportUniqueCharAttr,
  zqDontReportFirstPar,
  zqDontReportEmptyLastPar
};
using TZqCallForSelectedTextOptions = TSet<TZqCallForSelectedTextOption, zqDontReportEmptyLastPar>;

// Whether a batch change records undo steps for the cells it visits.
enum TZqApplyUndoMode : uint8_t { zqNoUndoRecord, zqRecordForUndo };

// One dropped text marker.
struct TZqDroppedTextMarkers {
  TZqRTFDataBlock* RTFDataBlock = nullptr;  // nil: taken outside any block
  int32_t posinpar = 0;
  TParagraph* ThePar = nullptr;
};

// What a selection holds.
enum TZqSelectionContent : uint8_t {
  zqSelStandardText,
  zqSelParagraphBreaks,
  zqSelTableCells,
  zqSelCompleteTable,
  zqSelCompleteTableRow,
  zqSelAllText,
  zqMergeFields,
  zqHyperlinks,
  zqImages,
  zqMergedColumns,
  zqMergedRows
};
using TZqSelectionContents = TSet<TZqSelectionContent, zqMergedRows>;

// A line the painter must refresh.
struct TZqNeedRepaintParLin {
  TParagraph* Par = nullptr;
  int32_t lin = 0;
};

class TZqRTFDataCursor : public TObject, public IZqReferenceHolder {
public:
  static constexpr int32_t kMarkerGrowBy = 10;
  static constexpr int32_t kMaxPos = 2147483647;

  explicit TZqRTFDataCursor(TZqRTFDataCollectionBase* aOwner);
  ~TZqRTFDataCursor() override;
  TZqRTFDataCursor(const TZqRTFDataCursor&) = delete;
  TZqRTFDataCursor& operator=(const TZqRTFDataCursor&) = delete;

  TZqRTFDataCollectionBase* Owner() const { return FOwner; }
  TZqRTFProps* RTFProps() const;

  // ------------------------------------------------- block and engine
  TZqRTFDataBlock* RTFData() const { return FCursorRTFData; }
  // Moves into another block of the document (nil: out of all blocks);
  // the document's BeforeEditRTFBlock hook may refuse.
  void SetRTFData(TZqRTFDataBlock* block);
  // The engine that holds the caret (nil: none); rebinding tells the old
  // engine that the cursor left and the new one that it entered.
  IZqRTFEngine* RTFEngine() const { return FRTFEngine; }
  void SetRTFEngine(IZqRTFEngine* engine);
  bool Locked() const { return FLocked; }
  void SetLocked(bool locked) { FLocked = locked; }
  // First paragraph of the block (nil without block); setting it moves
  // into the block that starts with it (nil: out of all blocks).
  TParagraph* FirstPar() const;
  void SetFirstPar(TParagraph* par);
  // Last paragraph of the block in tree order.
  TParagraph* LastPar() const;

  // Puts the cursor at the start of a block, without selection.
  void EnterBlock(TZqRTFDataBlock* block);
  // What goes away leaves no reference behind (ZqRTFDataCursorReferences.cpp).
  // Unlocked, markers move on to the paragraph after the going ones;
  // locked, positions stay as they are except that what pointed into the
  // going paragraphs becomes nil.
  void ParagraphsGoing(const TZqGoingParagraphs& going) override;
  void TextObjectGoing(const TZqTextObj* obj) override;
  void BlockGoing(const TZqRTFDataBlock* block) override;

  // ------------------------------------------------------- positions
  // The central move: every other move ends here. Enters text boxes and
  // other blocks, keeps the caret out of tables and rows, follows the
  // edit-field rules and extends the selection in select-text mode.
  bool MoveTo(TParagraph* par, int32_t posinpar, bool UpdateScreen = true, bool MouseMove = false);
  // Onto an object, or just behind it.
  bool MoveTo(TZqTextObj* txtobj, bool UpdateScreen, bool AfterObject);
  // Linear position of the cursor in its block; -1 without block.
  int32_t position() const;
  void SetPosition(int32_t pos);
  // Character at the cursor: 0 without paragraph, 13 at the paragraph end.
  char16_t Char() const;
  void SetChar(char16_t c);
  // Paragraph tests at the cursor; true without paragraph.
  bool IsSpace() const;
  bool IsWordDelimiter() const;
  TZqTextObj* ObjAtCP() const;
  TZqTextObj* ObjBeforeCP() const;
  void SetObjAtCP(TZqTextObj* obj);
  void SetObjBeforeCP(TZqTextObj* obj);

  // ------------------------------------------------------------ moving
  // Character steps; SkipHidden does not count steps onto hidden text.
  bool MoveNext(int32_t Count = 1, bool SkipHidden = false);
  bool MoveBack(int32_t Count = 1, bool SkipHidden = false);
  // One raw step in tree order, without rules or events.
  bool CPMoveNext();
  bool CPMoveBack();
  bool MoveDownLine();
  bool MoveUpLine();
  bool MoveDownPar();
  bool MoveUpPar();
  // The paragraph steps computed on a caller's position only.
  bool MoveDownPar(TParagraph*& Par, int32_t& posinpar) const;
  bool MoveUpPar(TParagraph*& Par, int32_t& posinpar) const;
  // Column and x of the cursor in its line.
  int32_t cursor_pos() const;
  void SetCursorPos(int32_t value);
  int32_t cursor_pos_x() const;
  void SetCursorPosX(int32_t value);
  int32_t active_line() const;
  void SetActiveLine(int32_t lin);
  int32_t block_s_lin() const;
  void SetBlockSLin(int32_t lin);
  int32_t block_e_lin() const;
  void SetBlockELin(int32_t lin);
  int32_t block_s_cp() const;
  void SetBlockSCp(int32_t cp);
  int32_t block_e_cp() const;
  void SetBlockECp(int32_t cp);
  // Walks to the next (previous) object; nil and back where it was when
  // there is none.
  TZqTextObj* NextObjAtCP();
  TZqTextObj* PrevObjAtCP();
  TZqTextObj* EndTagOfObjAtCP();
  bool Moved() const { return FMoved; }
  bool NoManualChange() const { return FNoManualChange; }
  void SetNoManualChange(bool value) { FNoManualChange = value; }

  // --------------------------------------------------------- selecting
  bool SelectToHere(TParagraph* DestPar, int32_t DestPosInPar, bool MouseMove = false,
                    bool NoAutoSelExtension = false);
  bool SelectToHere(TZqTextObj* obj, bool MouseMove = false);
  bool SelectFromHere(TParagraph* FromPar, int32_t FromPosInPar);
  void SpeedSelectFromTo(TParagraph* FromPar, int32_t frompos, TParagraph* topar, int32_t topos);
  bool SetSelPosLen(int32_t pos, int32_t len);
  void SelectAll(TZqRTFDataBlock* aRTFData);
  void SelectionExtend(int32_t Count);
  void SelectionShiftStart(int32_t Count);
  bool SelectWord(TParagraph* Par, int32_t posinpar, bool ExtendSelection);
  void SelectLine();
  void SelectParagraph(TParagraph* Par = nullptr);
  bool SelectThisField();
  bool SelectThisCell(bool AddToSelection = false);
  bool SelectThisRow(bool AddToSelection = false, TParagraph* cell = nullptr);
  bool SelectThisColumn(bool AddToSelection = false, TParagraph* cell = nullptr);
  bool SelectThisTable();
  bool SelectRow(TParagraph* Par, bool ContinueSelection, bool ToggleSelection);
  bool SelectCell(TParagraph* Par, bool ContinueSelection, bool ToggleSelection);
  bool SelectMarker(int32_t FromMarker, int32_t ToMarker);
  bool SelectMarkerStartLen(int32_t FromMarker, int32_t Length);

  // ------------------------------------- walking and changing the selection
  // Walks a range (the selection when spar or epar is nil).
  void CallForSelectedText(TObject* Sender, const TZqCallForSelectedTextOptions& Options,
                           const TZqParCallback& ParCallback,
                           const TZqCharAttrCallback& CharAttCallback,
                           const TZqCharCallback& CharCallBack,
                           const TZqTextObjectCallback& TextObjCallback, TParagraph* spar = nullptr,
                           TParagraph* epar = nullptr, int32_t spos = 0, int32_t epos = 0);
  AnsiString GetSelText(uint32_t Codepage = 0);
  UnicodeString GetSelTextW();
  // Applies records (all for a negative count) to the paragraphs and
  // characters of a range (the selection when spar or epar is nil).
  void ApplyChangesRec(bool ParAttr, bool CharAttr, TZqApplyUndoMode UndoMode,
                       std::span<const TZqTextStyleApplyRec> ChangeList, int32_t ChangeListCount,
                       TParagraph* spar = nullptr, TParagraph* epar = nullptr, int32_t spos = 0,
                       int32_t epos = 0);
  // Reads the typing attributes into the document's default attributes.
  void GetCharAttr(TThreeState Lock);
  void LockGetCharAttr(bool LockAtCurrPos);
  std::vector<TParagraph*> GetSelectedCells(bool NoNestedCells, bool NoMergedCols) const;
  // Unlinks the selected siblings; the caller owns the chain.
  TParagraph* GetSelectedParTree();

  // ---------------------------------------------- attribute interfaces
  TZqTAttrEmulator* CPAttr() const { return FAttrEmulator.get(); }
  TZqCursorCharAttrInterface* CurrentCharAttr() const { return FCurrentPar.get(); }
  TZqSelectedTextAttrInterface* SelectedTextAttr() const { return FSelectedText.get(); }
  TZqCurrentWritingmodeAttrInterface* WritingTextAttr() const { return FWritingTextAttr.get(); }
  // The selection's interface when there is a selection, else the writing one.
  TZqAbstractCharParAttrInterface* CurrAttribute() const;

  // -------------------------------------------------------- selection
  // Text-order start and end; nil (and 0) without selection.
  TParagraph* GetBlockStart(int32_t& spos) const;
  TParagraph* GetBlockEnd(int32_t& epos) const;
  // Linear start and length; false (0, 0) without block or selection.
  bool GetSelPosLen(int32_t& pos, int32_t& len) const;
  int32_t SelStart() const;
  int32_t SelLength() const;
  TZqSelectionContents SelectionContents() const;
  // With IgnoreNullLength, a range whose ends coincide counts as none.
  bool IsSelected(bool IgnoreNullLength = false) const;
  bool IsTextSelected(const TParagraph* par, int32_t posinpar) const;
  // Removes the selection; true when there was one.
  bool HideSelection();
  bool SelectText() const { return FSelectText; }
  void SetSelectText(bool value);
  bool LockSelection() const { return FLockSelection; }
  void SetLockSelection(bool value);
  TZqTextObj* ObjStartSelection() const;
  TZqTextObj* ObjEndSelection() const;
  TZqTextObj* ObjBeforeSelection() const;
  TZqTextObj* ObjAfterSelection() const;
  // The object the selection covers exactly (one character, or an
  // opening object through its closing partner).
  TZqTextObj* SelectedObject() const;
  void SetSelectedObject(TZqTextObj* obj);

  // ---------------------------------------------------------- markers
  // Ids are 1-based. Dropping at a paragraph flags it.
  int32_t DropMarker();
  int32_t DropMarkerAt(TParagraph* par, int32_t posinpar);
  int32_t DropMarkerAtSelStart();
  int32_t DropMarkerAtSelEnd();
  // Linear position of a marker of the cursor's block; -1 otherwise.
  int32_t DropMarkerPosition(int32_t DroppMarkerID) const;
  // Negative ids count from the newest (-1); with Collect the marker and
  // all newer ones are dropped first.
  bool GotoMarker(bool Collect, int32_t DroppMarkerID);
  bool GotoMarker(int32_t DroppMarkerID) { return GotoMarker(false, DroppMarkerID); }
  void CollectMarker(int32_t DroppMarkerID);
  void CollectAllMarker() { FTextMarkerPos = 0; }
  int32_t MarkerCount() const { return FTextMarkerPos; }
  int32_t MarkerCapacity() const { return static_cast<int32_t>(FTextMarkers.size()); }
  // The live marker of an id; nil outside 1..MarkerCount.
  TZqDroppedTextMarkers* Marker(int32_t id);
  // Moves every marker of one paragraph to a position of another (nil:
  // out of all paragraphs), which is then flagged; true when any moved.
  bool MoveMarkers(const TParagraph* from, TParagraph* to, int32_t posinpar);
  // Whether a live marker points into the paragraph.
  bool HasMarkerIn(const TParagraph* par) const;

  // ------------------------------------------------------------ finding
  TZqTextFinder* Finder() const { return FFinder.get(); }
  // Forward search (from the block start unless FindNext); on a match the
  // cursor goes to its start, or its end with MoveToEnd.
  bool Find(std::u16string_view FindStr, bool FindNext, bool MoveToEnd);

  // ------------------------------------------------------------ other
  int32_t NextHotId();
  int32_t Hot_ParID() const { return FHot_ParID; }
  void SetHot_ParID(int32_t id) { FHot_ParID = id; }
  // Suspend / resume the edit-field rules; unmatched resumes raise.
  void DisableForms() { ++FFormsLock; }
  void EnableForms();
  int32_t FormsLock() const { return FFormsLock; }

  // ---------------------------------------------------------- deleting
  // Whether the selection holds deletion-protected text.
  bool IsSelectionProtected();
  // Removes the text between two positions. True when text went, and also
  // when protected text stopped it (then SectionIsProtected is set).
  bool ClearTextInbetween(TParagraph* par_s, int32_t pos_s, TParagraph* par_e, int32_t pos_e,
                          bool WithUNDO, bool OverrideProtection);
  // Deletes the selection (text, whole tables or selected cells).
  bool ClearSelection(bool IfTableEmpty, bool OverrideProtection, bool UpdateCPPosition);
  // Cells the last ClearSelection emptied.
  const std::vector<TParagraph*>& ClearedParList() const { return FClearedParList; }
  // The cell whose text the last ClearSelection cut from its start on (a
  // cut from text into a table that ends inside a cell), else nil.
  TParagraph* CellCutAtStart() const { return FCellCutAtStart; }
  // Notes cells as emptied (and the one cut at its start, when not nil) by
  // the last ClearSelection: an undo or redo that gives a table back as
  // that deletion left it gives back its notes too.
  void NoteClearedCells(const std::vector<TParagraph*>& Cells, TParagraph* CutAtStart,
                        const std::vector<uint64_t>& CutPrints = {});
  // Counts the notes made: each deletion's, a cut's copy, and notes that
  // an undo or redo gives back. A change that leaves it as it was made no
  // notes of its own.
  uint32_t NotesStamp() const { return FNotesStamp; }
  // The row that the last rows of a table followed, when the last
  // ClearSelection took them, and the paragraph that a table it took
  // followed: a paste of the cut's own copy puts them back there.
  TParagraph* RowsCutAfter() const { return FRowsCutAfter; }
  TParagraph* TableCutAfter() const { return FTableCutAfter; }
  // The last deletion was a cut whose copy on the clipboard has these
  // prints (one per format it wrote).
  void NoteCutCopy(std::vector<uint64_t> Prints) {
    FCutPrints = std::move(Prints);
    ++FNotesStamp;
  }
  const std::vector<uint64_t>& CutPrints() const { return FCutPrints; }
  // The notes of the last deletion end: the text changed since.
  void EndCutNotes();
  // Set by a paste for the time it places its text: whether it pastes the
  // copy of the cut that left the notes. Only such a paste puts a cut back
  // by the notes.
  void SetPastedPrint(uint64_t Print);
  bool PastesCutBack() const { return FPastesCutBack; }

  // -------------------------------------------------------- the cursor
  TParagraph* active_paragraph = nullptr;
  int32_t active_posinpar = 0;
  TParagraph* block_s_par = nullptr;
  int32_t block_s_posinpar = 0;
  TParagraph* block_e_par = nullptr;
  int32_t block_e_posinpar = 0;
  bool block_reverse = false;
  TParagraph* block_complete_par = nullptr;
  bool block_s_lock = false;
  TParagraph* block_s_lock_par = nullptr;
  int32_t block_s_lock_pos = 0;
  int32_t block_s_lock_storedpos = 0;
  TParagraph* block_e_lock_par = nullptr;
  int32_t block_e_lock_pos = 0;
  int32_t parblock_count = 0;
  bool FDisableTextSelection = false;
  bool fHasFieldSelection = false;
  TZqTextObj* FAssignedSelectedObject = nullptr;
  int32_t FMaxPosInLine = 0;
  int32_t FMaxPosInLineX = 0;
  int32_t FLastCPMove = 0;
  bool FMoved = false;
  bool FMovedToRow = false;
  bool NoMoveToRow = false;
  bool ShowCAtLineEnd = false;
  bool PositionedAtField = false;
  bool DontCallOnEditFieldFocus = false;
  bool DontCallShowCursor = false;
  bool LockedByCode = false;
  bool UseStoredAttr = false;
  bool FNoManualChange = false;
  bool FInserting = true;
  bool SectionIsProtected = false;
  bool FLastInReport = false;
  int32_t cursor_active_page = 0;
  int32_t Hot_ParMode = 0;
  TParagraph* Hot_s_par = nullptr;
  TParagraph* Hot_e_par = nullptr;
  int32_t Hot_s_posinpar = 0;
  int32_t Hot_e_posinpar = 0;
  std::vector<TZqNeedRepaintParLin> NeedRepaintParLin;
  TParagraph* FMouseSizePar = nullptr;
  TZqTextObj* FTextObjectUnderMouse = nullptr;
  bool FGetCharAttrLock = false;
  const TParagraph* FLockedGetCharAttrPar = nullptr;  // compared only
  int32_t FLockedGetCharAttrPos = 0;

private:
  struct TRange;
  // Engine settings; without engine nothing is protected.
  TZqProtectedProp EngineProtection() const;
  TZqEditOptionsEx EngineOptionsEx() const;
  bool DeletionProtected(TParagraph* par, int32_t posinpar);
  void Broadcast(int32_t code, TObject* param = nullptr);
  void ResetWordLocks();
  // The text-order ends of the range as given, before any correction.
  void OrderedEnds(TParagraph*& s, int32_t& spos, TParagraph*& e, int32_t& epos) const;
  // Drops a marker at a resolved position (the block is the paragraph's).
  int32_t PushMarker(TZqRTFDataBlock* block, TParagraph* par, int32_t posinpar);

  // Deleting (see ZqRTFDataDelete.cpp).
  bool DeleteRange(TParagraph* par_s, int32_t pos_s, TParagraph* par_e, int32_t pos_e,
                   bool WithUNDO, bool OverrideProtection, TZqProtectedProp protection);
  bool RangeProtected(TParagraph* par_s, int32_t pos_s, TParagraph* par_e, int32_t pos_e,
                      TZqProtectedProp protection);
  bool ClearCompleteText(TZqRTFDataBlock* block, bool WithUNDO, bool keepParAttr);
  bool ClearCellSelection(bool WithUNDO, bool OverrideProtection, bool& refused);
  bool ClearTextIntoTable(TParagraph* s, int32_t spos, TParagraph* e, int32_t epos,
                          TParagraph* table, bool WithUNDO, bool OverrideProtection);
  bool ClearTextRange(TParagraph* s, int32_t spos, TParagraph* e, int32_t epos, bool WithUNDO,
                      bool OverrideProtection, bool UpdateCPPosition);
  void RemoveParagraph(TParagraph* par);

  // Moving (see ZqRTFDataCursorMove.cpp).
  IZqRTFEngine* EditFieldEngine() const;
  bool FieldFocus(TZqTextObj* left, TZqTextObj* entered);
  void ReanchorInField(TZqTextObj* field);
  bool ApplyEditFieldRules(TParagraph*& par, int32_t& pos, bool& fieldInvolved);
  void AfterCharMove(bool moved);
  bool PlaceColumn(TParagraph* par, int32_t pos, int32_t column, int32_t x);
  bool MoveDownFromCell(TParagraph* cellPar, int32_t column);
  // Selecting (see ZqRTFDataCursorSelect.cpp).
  bool SelectionRefused() const;
  void ClearSelectionFlags();
  // True when an end moved onto a field's boundary.
  bool SnapToFields(bool NoAutoSelExtension);
  void SnapToWords(bool MouseMove, bool NoAutoSelExtension);
  void SelectCellRectangle(TParagraph* anchorCell, TParagraph* endCell);
  void MarkTextRange();
  TParagraph* BeginCellSelection(bool AddToSelection, bool forRow, TParagraph* cell);
  void AddRowCell(TParagraph* cell);
  bool RebuildFromCellFlags(bool rows);
  bool SelectRange(TParagraph* s, int32_t spos, TParagraph* e, int32_t epos);
  // Walking (see ZqRTFDataCursorWalk.cpp).
  bool IsProtectedForAttr(TParagraph* par, int32_t posinpar) const;

  TZqRTFDataCollectionBase* FOwner;
  TZqRTFDataBlock* FCursorRTFData = nullptr;
  IZqRTFEngine* FRTFEngine = nullptr;
  bool FLocked = false;
  bool FSelectText = false;
  bool FLockSelection = false;
  int32_t FFormsLock = 0;
  int32_t FHot_ParID = 1;
  std::vector<TParagraph*> FClearedParList;
  TParagraph* FCellCutAtStart = nullptr;
  TParagraph* FRowsCutAfter = nullptr;
  TParagraph* FTableCutAfter = nullptr;
  std::vector<uint64_t> FCutPrints;
  bool FPastesCutBack = false;
  uint32_t FNotesStamp = 0;
  std::vector<TZqDroppedTextMarkers> FTextMarkers;
  int32_t FTextMarkerPos = 0;
  std::unique_ptr<TZqTAttrEmulator> FAttrEmulator;
  std::unique_ptr<TZqCursorCharAttrInterface> FCurrentPar;
  std::unique_ptr<TZqSelectedTextAttrInterface> FSelectedText;
  std::unique_ptr<TZqCurrentWritingmodeAttrInterface> FWritingTextAttr;
  std::unique_ptr<TZqTextFinder> FFinder;
};
