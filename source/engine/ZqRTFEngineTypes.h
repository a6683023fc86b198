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

class TCanvas;
class TParagraph;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;
class TZqRTFEngineBasis;

// View flags of an engine.
enum TZqViewOption : uint8_t { zqTraditionalMisspellMarkers };
using TZqViewOptions = TSet<TZqViewOption, 63>;
// Extended view flags.
enum TZqViewOptionEx : uint8_t { zqPaintPageShade };
using TZqViewOptionsEx = TSet<TZqViewOptionEx, 63>;

// Edit flags of an engine (the paint layer sets the defaults).
enum TZqEditOption : uint8_t {
  zqTableResizing,
  zqTableColumnResizing,
  zqClearAttrOnStyleChange,
  zqObjectMoving,
  zqObjectResizingWidth,
  zqObjectResizingHeight,
  zqObjectResizingKeepRatio,
  zqObjectSelecting,
  zqObjectDeletion,
  zqSpreadsheetCursorMovement,
  zqActivateUndo,
  zqActivateUndoHotkey,
  zqMoveCPOnPageUpDown
};
using TZqEditOptions = TSet<TZqEditOption, 63>;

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
  zqMeasureInInit,          // 1
  zqMeasureInReformat,      // 2
  zqMeasureInReformatPar,   // 4
  zqMeasureInPaint          // 8
};
using TZqMeasureObjectMode = TSet<TZqMeasureObjectModeItem, zqMeasureInPaint>;

// Raised before a paragraph is measured or painted.
using TZqInitializeParEvent = std::function<void(TObject* Sender, TZqRTFEngineBasis* RTFEngine,
                                                 TZqRTFDataBlock* RTFDataBlock, TParagraph* Par)>;
// Raised when an engine needs its document.
using TZqInitRTFDataEvent = std::function<void(TObject* Sender)>;

// The editor control as the engine layers see it. The editor derives from
// it together with its window base, so it has no base of its own.
class TZqCustomRTFControl {
public:
  // Load (2 starts, 3 ends) and save (4 starts, 5 ends) state changes.
  virtual void DoUpdateState(int32_t State) = 0;
  // The control's document and engine.
  virtual TZqRTFDataCollectionBase* GetRTData() = 0;
  virtual TZqRTFEngineBasis* GetRTFEngine() = 0;
  virtual void Invalidate() = 0;
  // The object a drag carries: none by default.
  virtual int32_t _GetDragObjectType() { return -1; }
  virtual TObject* _GetDragObjectData() { return nullptr; }

  // Set for editors that show one document together with others.
  bool FAllowMultiView = false;

protected:
  ~TZqCustomRTFControl() = default;
};

// Lays out blocks: the page formatter installs one as the global
// formatter; an engine may be handed another for one layout.
class TZqRTFBlockFormatter : public TObject {
public:
  // Lays a block out over its pages FromPage to ToPage (-1: all).
  virtual void Reformat(TZqRTFDataBlock* Block, int32_t FromPage, int32_t ToPage) = 0;
  // Lays a block that is not the body out into its standard page, at the
  // resolution and on a page of this size and margins (twips); answers its
  // text height.
  virtual int32_t ReformatSpecial(TZqRTFDataBlock* Block, int32_t XRes, int32_t YRes,
                                  int32_t WidthTW, int32_t HeightTW, int32_t MarginLeft,
                                  int32_t MarginTop, int32_t MarginRight, int32_t MarginBottom,
                                  bool VisibleHeightOnly) = 0;
};

// The formatter of the running program (nil until one is installed).
extern TZqRTFBlockFormatter* ZqGlobalFormatter;

// A syntax highlighter called around edits and the layout of blocks.
class TZqAbstractCustomSyntax : public TObject {
public:
  virtual void PreProcess(TZqRTFDataBlock* Block) = 0;
  virtual void PostProcess(TZqRTFDataBlock* Block) = 0;
};
