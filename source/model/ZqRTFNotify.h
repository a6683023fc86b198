// Notifications of a document to the engines that show it. The document
// never calls a view directly: every change a view may show is announced as
// a numbered code with one object parameter, delivered to each attached
// engine in attach order. Engines, painters and editors switch on these
// numbers, so they are fixed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqTextObjTypes.h"

class TObject;
class TParagraph;
class TZqRTFDataBlock;
class TZqRTFDataCursor;
class TZqTextObj;

// The notification codes (1001, 1010, 1011 and 1019 are not assigned).
enum TZqNotifyCode : int32_t {
  zqnRepaint = 1000,                // repaint request
  zqnInitPaintPages = 1002,         // after a full reformat of the editing engine
  zqnReorderPaintPages = 1003,      // after a full reformat of the editing engine
  zqnScrollBarsOn = 1004,           // not sent by the document
  zqnScrollBarsOff = 1005,          // not sent by the document
  zqnReformat = 1006,               // reformat request
  zqnCursorParChanged = 1007,       // the cursor moved to another paragraph
  zqnSelectionChanged = 1008,       // the selection or the selected object changed
  zqnSelectBody = 1009,             // the body is to be shown
  zqnBlockDestroying = 1012,        // parameter: the block going away
  zqnClearStarts = 1013,            // the document is being cleared
  zqnCleared = 1014,                // the document was cleared
  zqnBodyReplaced = 1015,           // parameter: the new body of a load
  zqnObjectUnlinked = 1016,         // parameter: the text object
  zqnPageLookedUp = 1017,           // own engine only
  zqnMeasurePage = 1018,            // parameter: the page measuring record
  zqnCursorBlockChanged = 1020,     // the cursor moved into another block
  zqnDisplayedBlockChanged = 1021,  // the block an engine shows changed
  zqnParNeedsReformat = 1022,       // own engine only
  zqnPaintPagesReordered = 1023,    // own engine only
  zqnReformatInitialize = 1024,     // reformat with initialisation
  zqnCursorMovedTo = 1025,          // the cursor was placed by MoveTo
  zqnScrolled = 1026,               // own engine only
  zqnScrolledOrReordered = 1027,    // own engine only
  zqnCaretMoved = 1028,             // to the cursor's engine only
  zqnPageSizeChanged = 1029,        // a section's page size was set
  zqnTextLoaded = 1030,             // text was loaded or appended
  zqnBlockAdded = 1031,             // parameter: the block added or cleared
  zqnDelayedUpdate16 = 1032,        // not sent by the document
  zqnAppendedIntoEmptyBody = 1033,  // a section was appended to an empty body
  zqnUndoChanged = 1034,            // to the cursor's engine only
  zqnWheelPastEndDown = 1035,       // editor-local
  zqnWheelPastEndUp = 1036,         // editor-local
  zqnFocusGained = 1037,            // editor-local
  zqnFocusLost = 1038,              // editor-local
  zqnSelectionCleared = 1039,       // the selection was cleared or deleted
  zqnRulerChanging = 1040,          // the ruler is about to change paragraphs
  zqnRulerChanged = 1041,           // the ruler changed paragraphs
  zqnStyleAdded = 1042,             // a paragraph style was added
  zqnDelayedUpdate23 = 1043,        // not sent by the document
  zqnLayoutRestStep = 1044,         // a step laid out more of a block's pages
                                    // (parameter: the block); not sent by
                                    // the document
  zqnContentChanged = 1045          // the change count moved; to the cursor's engine only
};

// Protection settings of an engine that the document's cursor reads.
enum TZqProtectedPropItem : uint8_t {
  ppAllExceptForEditFields,    // only edit fields may change
  ppProtectSelectedTextToo,    // deleting a selection honours protection
  ppBookmarkKeepStructure,     // bookmarks survive deleting around them
  ppInsertpointKeepStructure,  // merge fields survive deleting around them
  ppDontProtectAttributes,     // attributes of protected text may change
  ppDontUseAttrOfProtected,    // typing attributes skip protected characters
  // The rules the editing engine's IsProtected reads.
  ppParProtected,              // the paragraph protection attribute counts
  ppCheckAllText,              // the engine's event is asked at every position
  ppNoNewParagraphsInEditFields,
  ppProtected,                 // characters styled protected
  ppHidden,                    // hidden characters
  ppIsInsertpoint,             // merge-field objects
  ppIsMergedText,              // text within merge fields
  ppIsBookmark,
  ppIsTextObject,
  ppIsImageObject,
  ppProtectionTextObjects,     // objects marked within-protected
  ppIsInvisible,               // measured characters of no width
  ppAllowEditAtTextEnd,
  ppNoEditAfterProtection,
  ppInsertBetweenProtectedPar,
  ppIsTextObjectCustom,        // fields other than the built-in ones
  ppIsHyperlink,
  ppNoEditBeforeProtection
};
using TZqProtectedProp = TSet<TZqProtectedPropItem, 31>;

// Editing options of an engine.
enum TZqEditOptionsItem : uint8_t {
  zqTableResizing,        // table edges may be dragged
  zqTableColumnResizing,  // borders between cells may be dragged
  zqTableOneCellResizing, // dragging an inner border sizes one cell, Ctrl the column
  zqTableRowResizing,     // row bottoms may be dragged
  zqClearAttrOnStyleChange,
  zqObjectMoving,
  zqObjectResizingWidth,
  zqObjectResizingHeight,
  zqObjectResizingKeepRatio,
  zqObjectSelecting,
  zqTextObjectSelecting,  // a press on a text object selects it
  zqObjectDeletion,
  zqSpreadsheetCursorMovement,
  zqActivateUndo,
  zqActivateUndoHotkey,
  zqActivateRedo,
  zqActivateRedoHotkey,
  zqMoveCPOnPageUpDown,
  zqAutoDetectHyperlinks,
  zqNoAutoWordSelection,                // mouse selection does not snap to words
  zqDontSelectCompleteField,            // selections do not snap to whole fields
  zqSelectCompleteFieldAlsoWhenInside,  // a selection starting inside a field takes it whole
  zqNoEditOutsideTable,                 // typing and deleting only inside table cells
  zqNoVertScrolling,                    // the view stays at the top
  zqNoMiddleMouseBtnScroll,             // the middle button does not scroll
  zqNoHorzScrolling,                    // the view stays at the left
  zqNoAutoScroll,                       // dragging at the window's edge does not scroll
  zqSelectPageOnDblClick,               // a double click selects the page under the mouse
  zqAlwaysInsert,                       // the Insert key never switches to overwriting
  zqAutoInsertRow,                      // Tab in a table's last cell adds a row
  zqAutoCaptitalize,                    // typed sentences and paragraphs start with a capital
  zqAllowCreateTableInTable             // a table may be created inside a table cell
};
using TZqEditOptions = TSet<TZqEditOptionsItem, 63>;

// Editing options of an engine that the document's cursor reads.
enum TZqEditOptionsExItem : uint8_t {
  zqDisableSelection,                    // selecting is refused
  zqDisableSelectAll,                    // selecting everything is refused
  zqDontPreserveObjectsAgainstDeletion,  // fields cut apart by a deletion go
  zqAllowCursorInRow,                    // the cursor may stand on a row position
  zqRepaintOnFieldMove,                  // moving between edit fields repaints
  zqAlwaysTriggerFieldFocusEvent,        // field focus events fire on every cursor move into or out of a field
  zqDisableXPosLineUpDown,               // vertical moves keep the column, not the x
  zqNoAutoWordStartEndFieldSelection,    // word snapping does not take whole fields
  zqDontInitSelTextAttrWithDefaultFont,  // selection attributes stay unset where no text sets them
  zqDontUseNumberIndents,                // numbering leaves the indents alone
  zqDisableFastInitOnTyping,             // typing re-measures the whole paragraph
  zqBreakTableOnReturnInRow,             // Enter in a row splits the table there
  zqIgnoreSingleCellSelection,           // a click on a cell's bottom left is a row-bottom click
  zqScrollLineWise,                      // the caret scrolls into view line by line
  zqDisableEditOfNonBodyDataBlocks,      // headers, footers and the like cannot become active
  zqAlwaysColWidthPC,                    // table column widths are kept in percent
  zqDisableGetFocus,                     // the editor never takes the focus
  zqDisableCaret,                        // no caret is shown
  zqZoomWithMouseWheel,                  // Ctrl with the wheel zooms
  zqDblClickCreateHeaderFooter,          // a double click in the top or bottom margin makes a header or footer
  zqTriggerOpenDialogForSectionProps,    // a click on a section link opens the section dialog
  zqTABMovesToNextEditField,             // Tab moves between edit fields
  zqDontSelectCellOnSpreadsheetMovement, // moving between cells by keys selects nothing
  zqDisableAutoCharsetSelection,         // typing keeps the code page, whatever the keyboard
  zqDontTriggerPopupInContextEvent,      // menus and word events open on the press, not on the context event
  zqAllowDrawDropBetweenTextBlocks,      // text may be dropped into another text block
  zqAllowSplitOfCombinedCellsOnly,       // splitting cells of a selection splits only merged cells
  zqKeepCellsWhenCombiningCells,         // combining cells keeps each cell's text in its own paragraph
  zqTextObjectMoving,                    // text objects may be moved with the mouse
  zqTableRowResizingWithCTRL,            // row bottoms are dragged only with Ctrl held
  zqDontClearStylesInNew,                // a new document keeps the styles
  zqDontResetPagesizeInNew,              // a new document keeps the page size
  zqSetDefaultAttrInNew                  // a new document resets the writing attributes
};
using TZqEditOptionsEx = TSet<TZqEditOptionsExItem, 63>;
enum TZqEditOptionsEx2Item : uint8_t {
  zqClearSelectionDontRemoveParAttr,  // deleting everything keeps the attributes
  zqOnlySelectInSameCell,             // a selection stays in the cell it started in
  zqDeleteAtEOFRemovesSpaceAfter,     // Delete at the end of the text drops its space after
  zqAlwaysLockTextBoxHeight,          // text boxes keep their own height in the layout
  zqDisableDoubleclickSelectsMarker,  // a double click does not select a whole field
  zqTABDoesNotChangeNumlevel,         // Tab types a tab in numbered lists too
  zqSwapCursorKeysInRTLMode,          // Left and Right change places in right-to-left text
  zqSaveToFileCreatesBackupfile,      // saving over a file keeps the old one as FILE.~n~
  zqRowMultiSelect,                   // Ctrl with a click adds the row to the selection
  zqCellMultiSelect,                  // Ctrl with a click adds the cell to the selection
  zqShowPageHoverframe,               // the page under the mouse is framed
  zqDontAllowDragTextInFields,        // no text is dropped into a merge field
  zqDontAllowDragImagesInFields,      // no images are dropped or pasted into a merge field
  zqEnableDragFieldsInFields,         // merge fields may be dropped or pasted into merge fields
  zqDisableDragDropInShowFieldsMode,  // no field drags while field names are shown
  zqRulerSharedBySplitscreenEditors,  // split views share one ruler that follows the focused editor
  zqSuppressReplaceWordsMessage       // replacing reports no count of replaced words
};
using TZqEditOptionsEx2 = TSet<TZqEditOptionsEx2Item, 63>;

// The innermost opening object of a kind whose closing partner lies at or
// behind the position (searched back through the paragraphs in tree
// order); nil when the position is in no such pair.
TZqTextObj* ZqOpenCodeAt(TParagraph* Par, int32_t posinpar, TZqTextObjType ObjType);
// 1 when (Par2, pos2) lies behind (Par1, pos1) in tree order, 2 when it
// lies before, 0 when they are the same position or unrelated.
int32_t ZqParListedBefore(TParagraph* Par1, int32_t pos1, TParagraph* Par2, int32_t pos2);

// The side of an engine that a document sees. The engine layer's engines
// implement it; a document holds no other link to them. An engine that
// protects nothing keeps the answers given here.
class IZqRTFEngine {
public:
  // One notification; param is a block, a text object, a page measuring
  // record or nil, as the code says.
  virtual void BroadcastMsg(int32_t Code, TObject* Param) = 0;

  // The cursor now shows its caret in this engine / left it.
  virtual void CursorEnter(TZqRTFDataCursor* cursor) { (void)cursor; }
  virtual void CursorLeave(TZqRTFDataCursor* cursor) { (void)cursor; }
  virtual TZqProtectedProp ProtectedProp() const { return {}; }
  virtual TZqEditOptionsEx EditOptionsEx() const { return {}; }
  virtual TZqEditOptionsEx2 EditOptionsEx2() const { return {}; }
  virtual TZqEditOptions EditOptions() const { return {}; }
  // Above 0 while protection is switched off.
  virtual int32_t NotingIsProtected() const { return 0; }
  // Switch protection off and on again for program-driven edits; the
  // calls pair.
  virtual void DisableProtection() {}
  virtual void EnableProtection() {}
  // What protection forbids at a character (posinpar -1: the paragraph as
  // a whole); CheckClearSelection asks on behalf of deleting.
  virtual TZqProtectedMode IsProtected(TParagraph* Par, int32_t posinpar,
                                       bool CheckClearSelection) {
    (void)Par;
    (void)posinpar;
    (void)CheckClearSelection;
    return {};
  }
  // Whether the engine shows the block.
  virtual bool RTFDataIsVisible(TZqRTFDataBlock* block) {
    (void)block;
    return false;
  }
  // The engine forgets the places where it drew an embedded object.
  virtual void RemoveDrawRect(TObject* obj) { (void)obj; }
  // Whether a row (only its selected cells with CheckSelectedOnly) holds
  // protected text.
  virtual bool IsProtectedRow(TParagraph* Row, bool CheckSelectedOnly) {
    (void)Row;
    (void)CheckSelectedOnly;
    return false;
  }
  // The innermost open pair of objects of a kind around a position.
  virtual TZqTextObj* OpenCodeAt(TParagraph* Par, int32_t posinpar, TZqTextObjType ObjType) {
    return ZqOpenCodeAt(Par, posinpar, ObjType);
  }
  // The direction from the first position to the second (1 forward, 2
  // back, 0 none).
  virtual int32_t ParListedBefore(TParagraph* Par1, int32_t pos1, TParagraph* Par2, int32_t pos2) {
    return ZqParListedBefore(Par1, pos1, Par2, pos2);
  }
  // Whether the host wants to hear when the caret leaves or enters an edit
  // field, and the call itself; setting Abort refuses the move.
  virtual bool EditFieldFocusAssigned() const { return false; }
  virtual void EditFieldFocus(const UnicodeString& InspName, bool Enter, TZqTextObj* FieldObject,
                              bool& Abort) {
    (void)InspName;
    (void)Enter;
    (void)FieldObject;
    (void)Abort;
  }

protected:
  ~IZqRTFEngine() = default;
};

// The engines attached to one document, each at most once, in attach
// order. The list does not own them: engines attach and detach themselves.
class TZqRTFEngineList {
public:
  // True when the engine was not listed yet.
  bool Attach(IZqRTFEngine* engine);
  // True when the engine was listed.
  bool Detach(const IZqRTFEngine* engine);
  bool Contains(const IZqRTFEngine* engine) const;
  int32_t Count() const { return static_cast<int32_t>(FEngines.size()); }
  IZqRTFEngine* Items(int32_t index) const;
  IZqRTFEngine* First() const { return FEngines.empty() ? nullptr : FEngines.front(); }

  // Calls BroadcastMsg of every engine but exceptFor, in list order. An
  // engine may detach itself (or others) while it is called: it is not
  // called afterwards, and no engine is called twice.
  void Broadcast(int32_t code, TObject* param, const IZqRTFEngine* exceptFor = nullptr) const;

private:
  std::vector<IZqRTFEngine*> FEngines;
};
