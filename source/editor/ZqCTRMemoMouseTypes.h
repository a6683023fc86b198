// Event types of the editor's mouse handling: text objects under the
// pointer, object selection, clicks on objects, the word under a press and
// the application's own link test.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/qt/controls.h"
#include "platform/rtl/types.h"

class TParagraph;
class TZqObject;
class TZqTextObj;

// A press, move or release over a text object; pobj is the text object, obj
// its embedded object (nil for none). X and Y are relative to the object's
// window rectangle when it is known, else window points.
using TZqTextObjectMouseEvent =
    std::function<void(TObject* Sender, TZqTextObj* pobj, TZqObject* obj, TMouseButton Button,
                       TShiftState Shift, int32_t X, int32_t Y)>;
// A release inside a clickable code object (ClickableCodes).
using TZqClickHotTextEvent =
    std::function<void(TObject* Sender, TParagraph* par, int32_t posinpar, int32_t X, int32_t Y,
                       TMouseButton Button, TShiftState Shift, TZqTextObj* TxtObj)>;
// Asked before a press selects an object; Ignore keeps it unselected.
using TZqBeforeObjectSelectionEvent =
    std::function<void(TObject* Sender, TZqTextObj* TxtObj, bool& Ignore)>;
using TZqAfterObjectSelectionEvent = std::function<void(TObject* Sender, TZqTextObj* TxtObj)>;
// A click or double click on a text object; Ignore ends the click there.
using TZqTextObjectClickEvent =
    std::function<void(TObject* Sender, TZqTextObj* pobj, TZqObject* obj, bool& Ignore)>;
// The word under a press: the handler may change its text or its attribute
// entry (index in the low 24 bits, flags in the high 8) and may abort the
// press. CPPos is the word's linear position in its block.
using TZqMouseDownWordEvent = std::function<void(
    TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y,
    TParagraph* par, int32_t posinpar, int32_t CPPos, int32_t len, UnicodeString& text,
    uint32_t& CharAttr, bool& Abort)>;
// The application's test for a link in a run of text: it may move the
// run's start and change its length.
using TZqTestForLinkEvent = std::function<void(TObject* Sender, TParagraph* par,
                                               int32_t& posinpar, int32_t& len, bool& IsLink)>;

// The timer id of the click watch (the editor's other timer uses id 0).
constexpr uintptr_t ZqClickWatchTimerId = 1;
// The timer id of the steps that lay out the pages a quick layout left.
constexpr uintptr_t ZqLayoutRestTimerId = 2;
