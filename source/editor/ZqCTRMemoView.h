// What the editor's view speaks in besides the engine's types: the page
// printing modes, the format brush that every editor of the process
// shares, and the page hint's event.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/qt/gestures.h"
#include "platform/qt/messages.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"

class TCanvas;
class TObject;

// How PrintPageOnCanvas paints a page.
enum TPrintPageModeItem : uint8_t {
  ppmPaintTransparent,   // white parts leave the canvas as it is
  ppmIgnoreSelection,    // the selection is not shown
  ppmDrawSmallAsBlock,   // text shows as blocks
  ppmPrintFrame,         // the page margins are outlined
  ppmForPDFOutput,       // painted for the document export
  ppmUseEvents,          // watermarks and other page events run
  ppmUseBorders,
  ppmStretchWidth,       // the page fills the rectangle's width
  ppmStretchHeight       // the page fills the rectangle's height
};
using TPrintPageMode = TSet<TPrintPageModeItem, ppmStretchHeight>;

// The format brush: the formatting one editor picked up for the next
// selection in any editor. An empty mode is a brush that is off.
enum TZqFormatBrushModeItem : uint8_t {
  zqBrushStyle,     // the paragraph style name
  zqBrushCharProp,  // the character attributes
  zqBrushParProp,   // the paragraph attributes
  zqTabstops,       // tab stops with the paragraph attributes
  zqBrushContinue   // the brush stays after it was applied
};
using TZqFormatBrushMode = TSet<TZqFormatBrushModeItem, zqBrushContinue>;
struct TZqFormatBrushState {
  TZqFormatBrushMode Mode;
  UnicodeString ParAttr;
  UnicodeString CharAttr;
  UnicodeString StyleName;
};
// Process-wide.
TZqFormatBrushState& ZqFormatBrush();

// The page hint the editor shows while the scroll thumb is dragged; the
// handler may change the text or drop the hint.
using TZqPaintPageHintEvent =
    std::function<void(TObject* Sender, TCanvas* toCanvas, POINT TopRight, int32_t PageNr,
                       int32_t PageCount, UnicodeString& DisplayStr, bool& Ignore)>;
