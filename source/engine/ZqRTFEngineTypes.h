// Option sets, event types and small interfaces shared by the engine
// layers: the editor control as the engine sees it, the block formatter
// that lays blocks out, and the view, edit, load and store options.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"
#include "source/model/ZqRTEDefsTypes.h"
#include "source/model/ZqRTFNotify.h"

class TComponent;
class TCanvas;
class TParagraph;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;
class TZqRTFEngineBasis;

// View flags of an engine.
enum TZqViewOption : uint8_t {
  zqTraditionalMisspellMarkers,
  zqShowPageNRinGap,    // page numbers in the gap between pages
  zqCenterPaintPages,   // pages centred in a wider window
  zqInfiniteTextArea,   // scrolling goes past the end of the desk
  zqUseOwnDoubleBuffer,  // the desk is painted through the engine's buffer
  // The page painter's view flags.
  zqDisable2PassPaint,                   // lines paint background and text in one pass
  zqShowSPC,                             // dots in blanks with show-codes
  zqShowHardSPC,                         // dots in no-break blanks with show-codes
  zqDontExtendSelectionToRightMargin,    // no selection or shading to the line's end
  zqDrawFineUnderlines,                  // single underlines one device pixel thick
  zqDontHideUnderlineAtLineEnd,          // underlines run under trailing blanks
  zqHideSelectionNonFocussed,            // no object selection without the focus
  zqDisableMisspellMarkers,              // no misspelling marks
  zqShowColumns,                         // column outlines on the desk
  zqShowColumnCenterLine,                // a line between neighbouring columns
  zqInvertActiveRow,                     // the cursor's table row inverted
  zqInvertActiveRowExceptForProtected,   // not in protected cells
  zqShowCurrentCellAsSelected,           // the cursor's cell shows as selected
  zqShowCurrentRowAsSelected,            // the cursor's row shows as selected
  zqShowCurrentTableAsSelected,          // the cursor's table shows as selected
  // Show-codes, markers and labels of painted lines.
  zqShowCR,                   // paragraph ends ("¶", "¤" in cells) with show-codes
  zqShowNL,                   // soft line breaks with show-codes
  zqShowFF,                   // page breaks after a paragraph with show-codes
  zqShowTAB,                  // tab marks with show-codes
  zqShowCRButNotInCells,      // paragraph ends outside table cells only
  zqShowParNames,             // paragraph names in the left margin
  zqShowParCalcNames,         // the paragraphs' calculation names
  zqShowParCalcCommands,      // the paragraphs' calculation commands
  zqNoEndOfDocumentLine,      // (set: the end-of-document line is drawn)
  zqDontDrawSectionMarker,    // no section markers in the left margin
  zqHideParBordersBeforAndAfterPageBreaks,  // bordered groups stay open at page breaks
  zqDontDrawObjectAnchors,                  // no anchors of positioned objects
  zqAlwaysDrawTextboxAnchors,               // anchors of every text box
  zqAlwaysDrawImageAnchors,                 // anchors of every other positioned object
  // The desk painter's view flags.
  zqHideSelection,                 // no selection painted
  zqDisableHotStyles,              // the hot (mouse-over) text shows as ordinary text
  zqDrawPageMarginLines,           // the page margins outlined
  zqDrawHeaderFooterLines,         // header, footer and text areas outlined
  zqShowGridlines,                 // a light grid around table cells
  zqDontGrayHeaderFooterInLayout,  // header and footer keep their colours
  zqDontPaintPageFrame,            // no frame around the pages
  zqDontClearPageBackground,       // the pages' background is not painted
  // The editor's view flags.
  zqHideSelectionNonFocussedAndInactive,  // the selection goes when another editor gets the focus
  zqDontDisplayScrollPageHint,            // no page number box while the thumb is dragged
  zqInstantDisplayAfterLoad               // a load lays out and paints the text at once
};
using TZqViewOptions = TSet<TZqViewOption, 63>;
// Extended view flags.
enum TZqViewOptionEx : uint8_t {
  zqPaintPageShade,
  zqAutoThumbnailMode,  // thumbnails with page numbers and hover frames
  // Automatic web links are marked and shown as hyperlinks.
  zqUnderlineWebLinks,
  // Special text keeps the display of ordinary text.
  zqDisableAllSpecialAttributes,
  // Character styles add nothing to the text's attributes.
  zqDisableCharacterStyles,
  // Tables of contents keep black text without underline colour.
  zqDisableColorInTableOfContents,
  // Pictures in the editor are never resampled or turned by the painter.
  zqDisableAutomaticImageAntialiasing,
  // The desk's background is the engine's themed one.
  zqPaintThemedBackground,
  // Check boxes and similar form objects react to clicks.
  zqInteractiveFORMTextObjects,
  // A short caret preview shows where a click would place the cursor.
  zqCursorPreview,
  // A selection shows a handle at either end that the mouse drags.
  zqpInteractiveSelectionMarker,
  // The caret shows a handle that the mouse drags.
  zqpInteractiveCursor
};
using TZqViewOptionsEx = TSet<TZqViewOptionEx, 63>;

// Where a desk point lies on a paint page.
enum TZqMouseMarginArea : uint8_t {
  zqInsidePaintPage,  // also: on no page
  zqTopMargin,
  zqBottomMargin,
  zqLeftMargin,
  zqRightMargin,
  zqAfterTextBody,
  zqInsideTextBody
};
// How a point is turned into a text position.
enum TZqRTFPositionAtXYMode : uint8_t {
  zqCoordProcessedBy_GetRTFPageAtXY,  // the hidden margins were already added
  zqRTFData_HasPriority,              // a frame block under the point wins
  zqLocateDisplacedImages             // the images placed on the desk are searched
};
using TZqRTFPositionAtXYModes = TSet<TZqRTFPositionAtXYMode, zqLocateDisplacedImages>;
// Which point of a text position is answered.
enum TZqGetXYPositionAtRTFMode : uint8_t {
  zqUseBaseline,    // the base line instead of the line top
  zqCalcScrolling,  // a window point instead of a desk point
  zqUseBottomLine,  // the line bottom instead of the line top
  zqRightPosition   // the right edge of the character
};
using TZqGetXYPositionAtRTFModes = TSet<TZqGetXYPositionAtRTFMode, zqRightPosition>;
// The cursor moves of the keyboard.
enum TZqMoveMode : uint8_t {
  zqmLStart,
  zqmLEnd,
  zqmPagUp,
  zqmPagDown,
  zqmHome,
  zqmEnd,
  zqmCLeft,
  zqmCRight,
  zqmCUp,
  zqmCDown,
  zqmWLeft,
  zqmWRight,
  zqmEndOfSelection,
  zqmStartOfSelection,
  zqmFieldStart,
  zqmFieldEnd,
  zqmRowUp,
  zqmRowDown,
  zqmColumnLeft,
  zqmColumnRight,
  zqmTableUp,
  zqmTableDown,
  zqmNextLayer,
  zqmPrevLayer
};

// When paragraphs are spell-tested.
enum TZqSpellCheckStrategie : uint8_t {
  zqspCheckInInit,
  zqspCheckInPaint,
  zqspCheckInInitAndPaint
};

// Sizing of edit boxes.
enum TZqEditBoxMode : uint8_t {
  zqemLimitTextWidth,
  zqemLimitTextHeight,
  zqemAutoSizeWidth,
  zqemAutoSizeHeight
};
using TZqEditBoxModes = TSet<TZqEditBoxMode, zqemAutoSizeHeight>;

// Who asks for an object to be measured.
enum TZqMeasureObjectModeItem : uint8_t {
  zqMeasureInInit,         // 1
  zqMeasureInReformat,     // 2
  zqMeasureInReformatPar,  // 4
  zqMeasureInPaint         // 8
};
using TZqMeasureObjectMode = TSet<TZqMeasureObjectModeItem, zqMeasureInPaint>;

// Options of the edit-field size events.
enum TZqFieldOption : uint8_t { zqFieldHasFORMCHECKBOX };
using TZqFieldOptions = TSet<TZqFieldOption, zqFieldHasFORMCHECKBOX>;
// Asked for the width of an edit field (a merge field inside an editable
// area): EndMarkWidth (twips) is where the field ends; Handled tells that
// the handler answered. TextWidth is in twips, CharCount counts the
// field's characters; the field's opening object and its place follow.
using TZqEditFieldGetSize = std::function<void(
    TObject* Sender, const UnicodeString& FieldName, int32_t& EndMarkWidth,
    const TZqFieldOptions& Options, int32_t TextWidth, int32_t CharCount, TParagraph* Par,
    int32_t PosInPar, TObject* FieldObject, bool& Handled)>;
// The internal twin, asked first; LockWidth keeps the public event from
// being asked.
using TZqEditFieldGetSizeEx = std::function<void(
    TObject* Sender, const UnicodeString& FieldName, int32_t& EndMarkWidth,
    const TZqFieldOptions& Options, int32_t TextWidth, int32_t CharCount, TParagraph* Par,
    int32_t PosInPar, TObject* FieldObject, bool& Handled, bool& LockWidth)>;

// Raised before a paragraph is measured or painted.
using TZqInitializeParEvent = std::function<void(TObject* Sender, TZqRTFEngineBasis* RTFEngine,
                                                 TZqRTFDataBlock* RTFDataBlock, TParagraph* Par)>;
// Raised when an engine needs its document.
using TZqInitRTFDataEvent = std::function<void(TObject* Sender)>;
// Raised when the cursor leaves (Enter false) or enters (Enter true) an
// edit field named InspName whose opening object is FieldObject; setting
// Abort refuses the move.
using TZqEditFieldFocusEvent =
    std::function<void(TObject* Sender, const UnicodeString& InspName, bool Enter,
                       TZqTextObj* FieldObject, bool& Abort)>;

// The editor control as the engine layers see it. The editor derives from
// it together with its window base, so it has no base of its own.
class TZqCustomRTFControl {
public:
  // Load (2 starts, 3 ends) and save (4 starts, 5 ends) state changes.
  virtual void DoUpdateState(int32_t State) = 0;
  // The control's document and engine.
  virtual TZqRTFDataCollectionBase* GetRTData() = 0;
  virtual TZqRTFEngineBasis* GetRTFEngine() = 0;
  // The component that is this control (the editor: itself); whoever keeps
  // a link to the control asks it for a freeing notice.
  virtual TComponent* GetControlComponent() = 0;
  virtual void Invalidate() = 0;
  // Marks a rectangle of the client area (window pixels) for painting.
  virtual void InvalidateClientRect(const RECT& R) {
    (void)R;
    Invalidate();
  }
  // The object a drag carries: none by default.
  virtual int32_t _GetDragObjectType() { return -1; }
  virtual TObject* _GetDragObjectData() { return nullptr; }

  // Set for editors that show one document together with others.
  bool FAllowMultiView = false;

protected:
  ~TZqCustomRTFControl() = default;
};

// A syntax highlighter called around edits and the layout of blocks.
class TZqAbstractCustomSyntax : public TObject {
public:
  // The engine lays everything out again.
  virtual void AllReformatted(TZqRTFEngineBasis* Engine) { (void)Engine; }
  virtual void PreProcess(TZqRTFDataBlock* Block) = 0;
  virtual void PostProcess(TZqRTFDataBlock* Block) = 0;
  // Set by the highlighter when an edit needs the whole document laid out.
  bool NeedFullReformat = false;
  // While a paragraph is measured: its start, every position in order and
  // its end. A highlighter that computes attributes answers the entry a
  // character shows instead of its stored one; the whole paragraph is then
  // measured.
  virtual void ParStart(TParagraph* Par) { (void)Par; }
  virtual void ParPosition(TParagraph* Par, int32_t PosInPar) { (void)Par, (void)PosInPar; }
  virtual void ParEnd(TParagraph* Par) { (void)Par; }
  virtual bool ComputesAttributes() const { return false; }
  virtual uint32_t CharAttrOf(TParagraph* Par, uint32_t Entry) {
    (void)Par;
    return Entry;
  }
};

// The last word on protection at a position; the handler may change it.
using TZqCheckProtectedEvent =
    std::function<void(TObject* Sender, TParagraph* Par, int32_t posinpar,
                       TZqProtectedMode& Protection, bool CheckClearSelection)>;
