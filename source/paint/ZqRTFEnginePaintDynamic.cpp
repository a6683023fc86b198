// Dynamic objects: the drag markers at the caret and at the ends of the
// selection and the sort, filter and group buttons of data-grid header
// rows. The page painter has the engine place them line by line while it
// paints a page and draw them after the page's content; the editor finds
// the one under the mouse. A page's list keeps them from paint to paint,
// each with its owning engine and in-use flag.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqDynamicObject.h"
#include "source/paint/ZqPagePainter.h"
#include "source/paint/ZqRTFEnginePaint.h"

TZqDynamicObjectPaintHook DynamicObjectPaintHook;

namespace {

// The engines alive, for a freed object to leave their hover fields. Never
// destroyed, so that pages freed late at process end still find it.
struct TZqLiveEngines {
  std::mutex Lock;
  std::vector<TZqRTFEnginePaint*> Engines;
};

TZqLiveEngines& LiveEngines() {
  static TZqLiveEngines* engines = new TZqLiveEngines;
  return *engines;
}

// The bits of an edit link's state that choose a header cell's buttons.
constexpr int32_t ZqButtonSort = 1;
constexpr int32_t ZqButtonSortReversed = 2;
constexpr int32_t ZqButtonFilter = 4;
constexpr int32_t ZqButtonGroup = 8;
// CELLFlags bit of indented cells, which get no buttons.
constexpr int32_t ZqCellIndented = 4;
// Marker size and width in screen pixels at 96 dots per inch, and colour.
constexpr int32_t ZqMarkerSize = 20;
constexpr int32_t ZqMarkerWidth = 20;
constexpr TColor ZqMarkerColor = 0xFF9900;

bool OwnedBy(const TZqVirtPageDynamicObject& entry, const TObject* engine) {
  return entry.Owner == engine || entry.Owner == nullptr;
}

// Whether the paragraph's row is a header row of a data grid that may
// show buttons: a table paragraph whose cell is not indented, in a row
// that is not a group row and is (or was made from) a header row.
bool IsGridHeaderCell(TParagraph* par) {
  if (!par->prop.Contains(paprIsTable)) return false;
  if ((par->AGetDef(ZqAT_CELLFlags, 0) & ZqCellIndented) != 0) return false;
  TParagraph* row = par->ParentRow();
  if (row == nullptr || row->AHasAttrib(ZqAT_GROUPLEVEL)) return false;
  if (row->prop.Contains(paprIsHeader)) return true;
  const auto* source = dynamic_cast<const TParagraph*>(row->SourceTemplate());
  return source != nullptr && source->prop.Contains(paprIsHeader);
}

// The placing of one line's objects.
class TZqDynamicPlacer {
public:
  TZqDynamicPlacer(TZqRTFEnginePaint& engine, TZqVirtPage& page,
                   const TZqVirtPageImageLineRef& line)
      : E(engine), Page(page), L(line), m(engine.FCurrentXPixelsPerInch / 40) {
    // The handle being dragged stays the pressed one across paints: its
    // kind is taken from the pressed object as the preparation starts.
    if (E._HoverDynamicObjectPressed != nullptr) {
      PressedType = E._HoverDynamicObjectPressed->ObjType;
      HasPressed = true;
    }
  }

  // The first object of this engine of kind t (and of paragraph p when
  // given), appended when there is none.
  TZqDynamicObject* GetDynamicObject(TZqDynmicObjectType t, TParagraph* p) {
    TZqDynamicObject* found = nullptr;
    for (TZqVirtPageDynamicObject& entry : Page.DynamicObjects) {
      if (entry.Owner != &E) continue;
      auto* obj = dynamic_cast<TZqDynamicObject*>(entry.Object.get());
      if (obj == nullptr || obj->ObjType != t || (p != nullptr && obj->Par != p)) continue;
      found = obj;
      Entry = &entry;
      break;
    }
    if (found == nullptr) {
      auto created = std::make_unique<TZqDynamicObject>();
      found = created.get();
      found->ObjType = t;
      found->Par = p;
      Page.DynamicObjects.push_back({std::move(created), &E, false});
      Entry = &Page.DynamicObjects.back();
    }
    if (HasPressed && PressedType == t &&
        (t == zqObjCPPos || t == zqObjSelStart || t == zqObjSelEnd)) {
      E._HoverDynamicObjectPressed = found;
      E._HoverDynamicObject = found;
    }
    return found;
  }

  // A marker at character position pos of the line, which starts at
  // character c and holds n characters.
  void PlaceMarker(TZqDynamicObject* obj, int32_t pos, int32_t size, int32_t width, TColor color,
                   int32_t c, int32_t n, TZqDynmicObjectPaintType paintType) {
    TParagraph* par = L.Par;
    const int32_t res = E.FCurrentXPixelsPerInch;
    obj->Par = par;
    obj->PosInPar = c;
    obj->PaintType = paintType;
    obj->Y = L.Y;
    obj->Color = color;
    obj->relY = MulDiv(size, res, 96);
    obj->Y1 = L.Y + L.h + (paintType == zqObjDragMarker ? obj->relY : 0);
    int32_t x = L.x + L.txoff;
    n = std::min(n, pos - c);
    n = std::min(n, par->CharCount - c - 1);
    // Characters not measured yet add nothing.
    const int32_t measured = static_cast<int32_t>(par->CharPos.size());
    for (int32_t i = std::max(c, 0); i <= c + n && i < measured; ++i) {
      x += par->CharPos[static_cast<size_t>(i)].xoff;
    }
    if (pos >= par->CharCount && par->CharCount > 0 && par->CharCount <= measured) {
      x += par->CharPos[static_cast<size_t>(par->CharCount - 1)].Width;
    }
    obj->relX = MulDiv(width, res, 96) / 2;
    obj->X = x - obj->relX;
    obj->X1 = x + obj->relX;
    const int32_t top = paintType == zqObjDragMarker ? L.Y + L.h : obj->Y;
    obj->HotR = RECT{obj->X, top, obj->X1, obj->Y1};
    Entry->Used = true;
  }

  // A header button left of the buttons placed before it; w is the
  // running right end, relative to the line's x.
  void PlaceRowButton(TZqDynmicObjectType t, TZqDynmicObjectPaintType paintType, int32_t& w) {
    const int32_t s = std::min<int32_t>(L.h, L.w / 2);
    TZqDynamicObject* obj = GetDynamicObject(t, L.Par);
    obj->Y = L.Y + s / 4;
    obj->X = L.x + w - s - m;
    obj->X1 = obj->X + s - 2 * m;
    obj->Y1 = obj->Y + s / 2;
    obj->PaintType = paintType;
    obj->HotR = RECT{obj->X, L.Y, obj->X1, L.Y + L.h};
    Entry->Used = true;
    w += obj->X - obj->X1 + 1;
  }

private:
  TZqRTFEnginePaint& E;
  TZqVirtPage& Page;
  const TZqVirtPageImageLineRef& L;
  const int32_t m;
  // The list entry of the object GetDynamicObject answered last.
  TZqVirtPageDynamicObject* Entry = nullptr;
  TZqDynmicObjectType PressedType = zqObjDefault;
  bool HasPressed = false;
};

// A pen of the canvas: solid, colour and width.
void SetPen(TCanvas& canvas, TColor color, int32_t width) {
  TPen& pen = canvas.Pen();
  pen.SetStyle(psSolid);
  pen.SetColor(color);
  pen.SetWidth(width);
}

void Polyline3(TCanvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
               int32_t y2) {
  canvas.MoveTo(x0, y0);
  canvas.LineTo(x1, y1);
  canvas.LineTo(x2, y2);
}

}  // namespace

TZqDynamicObject::~TZqDynamicObject() {
  TZqLiveEngines& live = LiveEngines();
  std::lock_guard<std::mutex> guard(live.Lock);
  for (TZqRTFEnginePaint* engine : live.Engines) {
    if (engine->_HoverDynamicObject == this) engine->_HoverDynamicObject = nullptr;
    if (engine->_HoverDynamicObjectPressed == this) engine->_HoverDynamicObjectPressed = nullptr;
  }
}

void ZqDynamicObjectEngineCreated(TZqRTFEnginePaint* Engine) {
  TZqLiveEngines& live = LiveEngines();
  std::lock_guard<std::mutex> guard(live.Lock);
  live.Engines.push_back(Engine);
}

void ZqDynamicObjectEngineDestroyed(TZqRTFEnginePaint* Engine) {
  TZqLiveEngines& live = LiveEngines();
  std::lock_guard<std::mutex> guard(live.Lock);
  live.Engines.erase(std::remove(live.Engines.begin(), live.Engines.end(), Engine),
                     live.Engines.end());
}

void TZqRTFEnginePaint::PrepareDynamicObjects(TZqVirtPage* rtfpage,
                                              const TZqVirtPageImageLineRef& LineData,
                                              const TZqPaintModes& PaintMode) {
  TParagraph* par = LineData.Par;
  if (rtfpage == nullptr || par == nullptr || LineData.LineNr >= par->LineCount()) return;
  TZqDynamicPlacer placer(*this, *rtfpage, LineData);

  // Buttons of a data-grid header cell, from the right edge leftwards.
  if (LineData.LineNr == 0 && (LineData.lineflags & ZqLineOnlyLabels) == 0 &&
      IsGridHeaderCell(par)) {
    IZqEditLinkCheck* editlink = nullptr;
    if (par->GetEditLink(editlink)) {
      const int32_t flags = editlink->GetState();
      int32_t w = LineData.w;
      if ((flags & ZqButtonSort) != 0) {
        placer.PlaceRowButton(
            zqObjSort, (flags & ZqButtonSortReversed) != 0 ? zqObjArrowUp : zqObjArrowDown, w);
      }
      if ((flags & ZqButtonFilter) != 0) placer.PlaceRowButton(zqObjFilter, zqObjDrawFilter, w);
      if ((flags & ZqButtonGroup) != 0) placer.PlaceRowButton(zqObjGroup, zqObjDrawAddGroup, w);
    }
  }

  TZqRTFDataCollectionBase* data = HasData() ? RTFData() : nullptr;
  TZqRTFDataCursor* cursor = data != nullptr ? data->Cursor() : nullptr;
  if (cursor == nullptr) return;
  const int32_t c = par->LineOffset(LineData.LineNr);
  const int32_t n = par->LineLength(LineData.LineNr);
  const auto onLine = [&](TParagraph* p, int32_t pos) {
    return p == par && c <= pos && pos <= c + n;
  };
  // The handles are for the mouse on the screen: a printed or exported page
  // shows none.
  if (PaintMode.Contains(zqpOutputToPrinter) || PaintMode.Contains(zqpInPaintForVesk)) return;
  const bool selectionMarkers =
      FViewOptionsEx.Contains(zqpInteractiveSelectionMarker) || _SelectionBy2FingerTab;
  if (selectionMarkers && cursor->block_s_par != nullptr && cursor->block_e_par != nullptr) {
    if (onLine(cursor->block_s_par, cursor->block_s_posinpar)) {
      placer.PlaceMarker(placer.GetDynamicObject(zqObjSelStart, par), cursor->block_s_posinpar,
                         ZqMarkerSize, ZqMarkerWidth, ZqMarkerColor, c, n, zqObjDragMarker);
    }
    if (onLine(cursor->block_e_par, cursor->block_e_posinpar)) {
      placer.PlaceMarker(placer.GetDynamicObject(zqObjSelEnd, par), cursor->block_e_posinpar,
                         ZqMarkerSize, ZqMarkerWidth, ZqMarkerColor, c, n, zqObjDragMarker);
    }
  } else if (FViewOptionsEx.Contains(zqpInteractiveCursor) &&
             onLine(cursor->active_paragraph, cursor->active_posinpar)) {
    placer.PlaceMarker(placer.GetDynamicObject(zqObjCPPos, par), cursor->active_posinpar,
                       ZqMarkerSize, ZqMarkerWidth, ZqMarkerColor, c, n, zqObjDragMarker);
  }
}

void TZqRTFEnginePaint::PrintDynamicObjects(int32_t offx, int32_t offy, TCanvas* DestCanvas,
                                            TZqVirtPage* rtfpage, const TZqPaintModes& PaintMode) {
  (void)PaintMode;
  if (rtfpage == nullptr || DestCanvas == nullptr) return;
  TCanvas& canvas = *DestCanvas;
  const int32_t res = FCurrentXPixelsPerInch;
  const int32_t thin = res / 40;
  for (TZqVirtPageDynamicObject& entry : rtfpage->DynamicObjects) {
    if (!OwnedBy(entry, this)) continue;
    auto* obj = dynamic_cast<TZqDynamicObject*>(entry.Object.get());
    if (obj == nullptr) continue;
    TColor k = obj->Color;
    if (obj == _HoverDynamicObject) {
      k = LightenColor(obj == _HoverDynamicObjectPressed ? (obj->Color ^ 0xFFFFFF) : obj->Color,
                       60);
    }
    if (DynamicObjectPaintHook) {
      DynamicObjectPaintHook(canvas.Handle(), offx, offy, obj);
      continue;
    }
    const int32_t X = obj->X + offx, Y = obj->Y + offy;
    const int32_t X1 = obj->X1 + offx, Y1 = obj->Y1 + offy;
    const auto mx = static_cast<int32_t>(Round((X + X1) / 2.0));
    const auto my = static_cast<int32_t>(Round((Y + Y1) / 2.0));
    switch (obj->PaintType) {
      case zqObjDragMarker: {
        const bool wide = (X1 - X) * 5 > res;
        SetPen(canvas, LightenColor(obj->Color, 50), wide ? res / 60 : 0);
        canvas.Brush().SetStyle(bsSolid);
        canvas.Brush().SetColor(k);
        canvas.Ellipse(X, Y1 - obj->relY, X1, Y1);
        SetPen(canvas, k, thin);
        canvas.Brush().SetColor(clWhite);
        canvas.MoveTo(mx, Y);
        canvas.LineTo(mx, Y1 - obj->relY + res / 20);
        canvas.Brush().SetStyle(bsClear);
        break;
      }
      case zqObjRectangle:
        SetPen(canvas, k, thin);
        canvas.MoveTo(mx, Y);
        canvas.LineTo(mx, Y1 - obj->relY);
        SetPen(canvas, k, 1);
        canvas.Brush().SetStyle(bsClear);
        canvas.Rectangle(X, Y, X1, Y1);
        break;
      case zqObjArrowLeft:
        SetPen(canvas, k, thin);
        Polyline3(canvas, X, Y, X1, my, X, Y1);
        break;
      case zqObjArrowRight:
        SetPen(canvas, k, thin);
        Polyline3(canvas, X1, Y, X, my, X1, Y1);
        break;
      case zqObjArrowDown:
        SetPen(canvas, k, thin);
        Polyline3(canvas, X, Y, mx, Y1, X1, Y);
        break;
      case zqObjArrowUp:
        SetPen(canvas, k, thin);
        Polyline3(canvas, X, Y1, mx, Y, X1, Y1);
        break;
      case zqObjDrawFilter:
        SetPen(canvas, k, thin);
        Polyline3(canvas, X, Y, mx, Y1, X1, Y);
        Polyline3(canvas, X, Y, mx, my, X1, Y);
        break;
      case zqObjDrawAddGroup:
        SetPen(canvas, k, thin);
        canvas.MoveTo(X, Y);
        canvas.LineTo(X1, Y1);
        break;
      case zqObjDrawDelGroup:
        break;
    }
  }
}

TZqDynamicObject* TZqRTFEnginePaint::FindDynamicObject(int32_t x, int32_t y, TZqVirtPage* page) {
  if (page == nullptr) return nullptr;
  for (TZqVirtPageDynamicObject& entry : page->DynamicObjects) {
    if (!OwnedBy(entry, this)) continue;
    auto* obj = dynamic_cast<TZqDynamicObject*>(entry.Object.get());
    if (obj != nullptr && obj->X <= x && x <= obj->X1 && obj->Y < y && y < obj->Y1) return obj;
  }
  return nullptr;
}

namespace ZqPaintSteps {

// The page painter's steps around the engine's dynamic objects.
void PrepareDynamicObjects(TZqPagePainter& p, int32_t LineIndex) {
  if (p.rtfpage == nullptr) return;
  TZqVirtPageImageLineRef line;
  if (!p.rtfpage->GetLine(LineIndex, line)) return;
  p.E.PrepareDynamicObjects(p.rtfpage, line, p.PaintMode);
}

void PrintDynamicObjects(TZqPagePainter& p) {
  p.E.PrintDynamicObjects(p.XOffset, p.YOffset, p.DestCanvas, p.rtfpage, p.PaintMode);
}

}  // namespace ZqPaintSteps
