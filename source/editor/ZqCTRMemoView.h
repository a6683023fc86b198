// What the editor's view speaks in besides the engine's types: the page
// printing modes, the format brush that every editor of the process
// shares, the font list modes, and the page hint's event.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/qt/gestures.h"
#include "platform/qt/messages.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"
#include "source/model/ZqAttrEmulator.h"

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
  AnsiString ParAttr;   // paragraph attributes as style-string text
  AnsiString CharAttr;  // character attributes as style-string text
  UnicodeString StyleName;
};
// Process-wide.
TZqFormatBrushState& ZqFormatBrush();

// What FontListAssign writes into a font list.
enum TZqFontListAssignModeItem : uint8_t {
  zqfla_Clear,          // the list is emptied first
  zqfla_Screen,         // the installed screen fonts
  zqfla_Favorites,      // the fonts the document uses most
  zqfla_InsertAtStart,  // entries go to the top of the list
  zqfla_Seperator,      // a separator after the favourites
  zqfla_No_AT_Fonts,    // no names that begin with "@"
  zqfla_OnlyPDFFonts    // kept for the document export; no effect here
};
using TZqFontListAssignMode = TSet<TZqFontListAssignModeItem, zqfla_OnlyPDFFonts>;

// The page hint the editor shows while the scroll thumb is dragged; the
// handler may change the text or drop the hint.
using TZqPaintPageHintEvent =
    std::function<void(TObject* Sender, TCanvas* toCanvas, POINT TopRight, int32_t PageNr,
                       int32_t PageCount, UnicodeString& DisplayStr, bool& Ignore)>;
