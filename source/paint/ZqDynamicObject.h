// Dynamic objects: the small handles the page painter places on a laid-out
// page while it paints it and the editor hit-tests under the mouse, namely
// the drag markers at the caret and at the ends of the selection and the
// sort, filter and group buttons of data-grid header rows. A page keeps
// them in its DynamicObjects list, whose entries own them and hold their
// owning engine and in-use flag (TZqVirtPageDynamicObject).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/gdi/dc.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

class TParagraph;
class TZqRTFEnginePaint;

enum TZqDynmicObjectType : uint8_t {
  zqObjDefault,
  zqObjCPPos,     // the caret
  zqObjSelStart,  // the start of the selection
  zqObjSelEnd,    // the end of the selection
  zqObjSort,
  zqObjFilter,
  zqObjGroup
};

enum TZqDynmicObjectPaintType : uint8_t {
  zqObjDragMarker,  // a round handle below a stem from the line's top
  zqObjRectangle,
  zqObjArrowLeft,
  zqObjArrowRight,
  zqObjArrowDown,
  zqObjArrowUp,
  zqObjDrawFilter,
  zqObjDrawAddGroup,
  zqObjDrawDelGroup  // draws nothing
};

class TZqDynamicObject : public TObject {
public:
  TZqDynamicObject() = default;
  // An engine whose hover or pressed object this was forgets it, so that
  // neither the painter nor the editor is left with a freed object.
  ~TZqDynamicObject() override;
  TZqDynamicObject(const TZqDynamicObject&) = delete;
  TZqDynamicObject& operator=(const TZqDynamicObject&) = delete;

  TZqDynmicObjectType ObjType = zqObjDefault;
  TZqDynmicObjectPaintType PaintType = zqObjDragMarker;
  TColor Color = 0;
  // Free for the application.
  int32_t Param = 0;
  UnicodeString Name;
  // The paragraph it belongs to; for markers the position of the first
  // character of their line.
  TParagraph* Par = nullptr;
  int32_t PosInPar = 0;
  // The drawing box in page coordinates (measuring units).
  int32_t X = 0;
  int32_t Y = 0;
  int32_t X1 = 0;
  int32_t Y1 = 0;
  // The hit area, in the same units.
  RECT HotR{};
  // Half the marker's width and the marker's height.
  int32_t relX = 0;
  int32_t relY = 0;
};

// Replaces the painting of every dynamic object when set (nil unless the
// application sets it): the device context, the offsets the object's
// coordinates are shifted by, and the object.
using TZqDynamicObjectPaintHook =
    std::function<void(HDC DC, int32_t offx, int32_t offy, TZqDynamicObject* Obj)>;
extern TZqDynamicObjectPaintHook DynamicObjectPaintHook;

// The paint engines announce themselves while they live, so that a freed
// dynamic object can be taken out of their hover fields.
void ZqDynamicObjectEngineCreated(TZqRTFEnginePaint* Engine);
void ZqDynamicObjectEngineDestroyed(TZqRTFEnginePaint* Engine);
