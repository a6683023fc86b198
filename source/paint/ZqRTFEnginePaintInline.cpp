// Characters that carry a text object (fields, hyperlinks, bookmarks,
// merge fields, codes, inline images, horizontal lines): their display
// text and their drawing, the classes and events that may take over, the
// placed images they register on the page and the link and bookmark
// records of a recorded page. Also the popup buttons of paragraph objects
// and the rest of a hyperlink that began on an earlier line.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/engine/ZqTextObjectClasses.h"
#include "source/model/ZqCharAttrStack.h"
#include "source/model/ZqMetaCommands.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqPagePainter.h"

namespace {

// Texts longer than this go out in one call instead of through the run
// buffer.
constexpr int32_t kLongFieldText = 9999;

// PDF output counts as printing as well, so SetAttr asks for the same attributes for both.
bool Printing(const TZqPagePainter& p) {
  return p.PaintMode.Contains(zqpOutputToPrinter) || p.ForPdf;
}

// Gates the link and bookmark records, which are written to an enhanced metafile only. A null DC
// answers false.
bool OnMetafile(const TZqPagePainter& p) {
  return p.DC != nullptr && p.DC->ObjectType() == OBJ_ENHMETADC;
}

// A position outside CharPos yields a default entry instead of an out-of-range read, so callers
// may pass positions that have no measured entry.
TZqCharPos CharPosAt(TParagraph* par, int32_t pos) {
  return pos >= 0 && pos < static_cast<int32_t>(par->CharPos.size())
             ? par->CharPos[static_cast<size_t>(pos)]
             : TZqCharPos{};
}

// A link area as records 2501 (points) and 501 (logical units).
void WriteLinkRecords(TZqPagePainter& p, const RECT& area, const UnicodeString& target) {
  // The target is stored in the system's ANSI code page, so characters that code page lacks do not
  // survive in the record.
  const AnsiString text = UnicodeToCodePage(GetACP(), target);
  // The floor of 1 keeps MulDiv from dividing by zero when no resolution is set. At 96 pixels per
  // inch a left edge of 192 becomes 144 points.
  const int32_t xr = std::max(1, p.E.FCurrentXPixelsPerInch);
  const int32_t yr = std::max(1, p.E.FCurrentYPixelsPerInch);
  const RECT points{MulDiv(area.left, 72, xr), MulDiv(area.top, 72, yr), MulDiv(area.right, 72, xr),
                    MulDiv(area.bottom, 72, yr)};
  WriteMetaCommand(p.DC, 2501, points, text);
  WriteMetaCommand(p.DC, 501, area, text);
}

// Widens area to the right over the characters from `from` on, up to the
// closing object of the running hyperlink (which ends it) or the line's
// end.
void ExtendHyperlinkArea(TZqPagePainter& p, TParagraph* par, int32_t from, RECT& area) {
  TZqRTFEnginePaint& E = p.E;
  for (int32_t i = from; i <= p.LineEndPos && i < par->CharCount; ++i) {
    // The object index can be shorter than the text, and an entry of 0 means a plain character.
    // Both cases skip the object lookup and just add the character's width.
    if (i < static_cast<int32_t>(par->_CharObjectIndex.size()) &&
        par->_CharObjectIndex[static_cast<size_t>(i)] != 0) {
      TZqTextObj* o = par->GetObjectRef(i);
      // The tag must match, so the closing object of some other link does not end the area.
      // Clearing the tag tells RegisterContinuedHyperlink that no link is left open. Without a
      // match on this line the tag stays set and the next line carries on. The closing object's
      // own width is not added.
      if (o != nullptr && o->Mode().Contains(zqobjIsClosing) &&
          o->Tag() == E.FPaintLastHyperlinkTag) {
        E.FPaintLastHyperlinkTag = 0;
        return;
      }
    }
    area.right += CharPosAt(par, i).Width;
  }
}

// The name of a tag, cut to the engine's field-name width.
UnicodeString TrimmedName(TZqRTFEnginePaint& E, const UnicodeString& name) {
  // A width of 0 or less means no limit. The ellipsis comes on top of the limit: with _sfw at 8, a
  // name of 12 characters becomes 8 characters plus the ellipsis.
  if (E._sfw > 0 && static_cast<int32_t>(name.size()) > E._sfw) {
    return name.substr(0, static_cast<size_t>(E._sfw)) + u"\u2026";
  }
  return name;
}

// The per-object state of one painted character.
struct TZqInlineObject {
  TZqInlineObject(TZqPagePainter& painter, TParagraph* paragraph, int32_t position)
      : p(painter), par(paragraph), pos(position) {}
  TZqPagePainter& p;
  TParagraph* par;
  int32_t pos;
  // obj is the object standing in the text. paintObject is filled by MeasureObject, and when it is
  // set, Draw places it instead of drawing text or a tag.
  TZqTextObj* obj = nullptr;
  TZqTextObj* paintObject = nullptr;
  UnicodeString text;
  int32_t width = 0;   // the character's Width
  int32_t height = 0;  // the character's Height
  int32_t objW = 0;    // the object's measured size
  int32_t objH = 0;
  bool lockWidth = false;
  TZqTextObjectClass* cls = nullptr;
  TObject* editor = nullptr;
  // Set once a class event reports that it did the drawing, and never cleared again for this
  // character. It suppresses the default drawing of fixed objects and merge tags and the lines in
  // Decorate; DrawText skips just its background fill and still draws the text.
  bool handled = false;
  // Handed to both the background and the foreground event, so what a handler sets in the first
  // still counts in Decorate.
  TextObjectClassPaintContModes cont;
  int32_t y = 0;

  TCanvas* Canvas() const { return p.DestCanvas; }
  // The selection is half open: with SelStartPos 5 and SelEndPos 7, positions 5 and 6 are
  // highlighted. In inverting mode the brush is left alone.
  bool SelectedForBrush() const {
    return !p.InvertSelection && !p.NoSelectionInLine && (p.PaintPass & 1) != 0 &&
           pos >= p.SelStartPos && pos < p.SelEndPos;
  }
  void SetAttr() {
    // A position at or past the end of the text has no character to read, so a space stands in for
    // it.
    const char16_t ch = pos < par->CharCount ? par->CharItem[static_cast<size_t>(pos)] : u' ';
    p.E.SetCanvasAttr(par, pos, p.DestCanvas, false, Printing(p), p.CanvasAttr, p.AttrStack.get(),
                      true, true, ch);
  }
  void FireClassPaint(bool background, const RECT& cell) {
    if (cls == nullptr) return;
    const TZqTextObjectClassEventPaint& event =
        background ? cls->FOnObjectClassPaintBackground : cls->FOnObjectClassPaint;
    if (!event) return;
    // The event gets a fresh flag that is then merged, so a later handler cannot undo what an
    // earlier one claimed.
    bool h = false;
    event(editor, &p.E, cls, obj, Canvas(), p.E.FCurrentXPixelsPerInch, p.E.FCurrentYPixelsPerInch,
          cell, p.rtfpage, h, cont);
    handled = handled || h;
  }
  // Asks the class and the engine for the text of a tag; answers a paint
  // object the engine's event returned.
  TZqTextObj* AskTagText(UnicodeString& tagText) {
    bool byClass = false;
    if (cls != nullptr && cls->FOnObjectClassGetText) {
      cls->FOnObjectClassGetText(editor, &p.E, TZqMeasureObjectMode{zqMeasureInPaint}, cls, obj,
                                 tagText, p.rtfpage, byClass);
    }
    TZqTextObj* po = nullptr;
    // The engine's event is asked only when the class has not answered, so the result is null
    // whenever the class supplied the text. The sizes the event may return are dropped here.
    if (!byClass && p.E.FOnTextObjGetText) {
      int32_t w = -1, h = -1;
      p.E.FOnTextObjGetText(Canvas(), obj, tagText, w, h, po, p.E.FCurrentXPixelsPerInch,
                            p.E.FCurrentYPixelsPerInch);
    }
    return po;
  }

  void Measure();
  void Place();
  void Records();
  void Draw();
  void DrawFixed();
  void SetTagPenAndBrush();
  void DrawCodeTag();
  void DrawMergeTag();
  void DrawText();
  void DrawRotated(int32_t ty);
  void OutputThroughRun(int32_t ty);
  void PlaceObject();
  void Decorate();
};

void TZqInlineObject::Measure() {
  TZqRTFEnginePaint& E = p.E;
  // Starts from the formatted cell. If there are no paint pages, MeasureObject is not called, the
  // text stays empty and the object keeps the cell's size.
  const TZqCharPos cp = CharPosAt(par, pos);
  width = cp.Width;
  height = cp.Height;
  objW = width;
  objH = height;
  TZqRTFDataCollectionBase* data = E.RTFData();
  data->CurrentPaintPageNr = p.PaintPageNr;
  if (!E._PaintPages.empty()) {
    TZqVirtPage* page = p.rtfpage;
    // Turns the page number into a zero-based one within the page's own count: RTFPageNr 5 with an
    // offset of 2 gives 2.
    const int32_t pageNr = p.Rec.RTFPageNr - (page != nullptr ? page->FPagenrOffset : 0) - 1;
    int32_t w = objW, h = objH;
    text = E.MeasureObject(TZqMeasureObjectMode{zqMeasureInPaint}, par, pos, pageNr, 0, 0, 0, 0,
                           page, w, h, paintObject, Canvas(),
                           page != nullptr ? page->FPageSectionID : 0, lockWidth);
    // The measured size goes to objW and objH alone. width and height remain those of the
    // formatted cell, which the text after the object was laid out against.
    objW = w;
    objH = h;
  }
  if (E.fbPaintInGray) Canvas()->Font().SetColor(0x808080);
  // Cleared after measuring, because MeasureObject assigns the text. Without text, Draw does not
  // reach its text branch.
  if (p.CanvasAttr.IsHidden) text.clear();
}

// The vertical place of the object and its rectangle shown to it.
void TZqInlineObject::Place() {
  const TZqVirtPageImageLineRef& L = p.Line;
  const bool relative =
      obj->Mode().Contains(zqobjRelativeToParagraph) || obj->Mode().Contains(zqobjRelativeToPage);
  // Such objects are not tied to the line's alignment: they start at the line's top less the frame
  // offset, and BeforeDisplay is not called for them.
  if (relative) {
    y = L.Y - p.LineFrameYOffset;
    return;
  }
  int32_t s = 0;
  // Space before the paragraph lies in its first line only. It is stored in twips, so 240 at 96
  // pixels per inch moves the object down 16 pixels.
  if (L.LineNr == 0) {
    int32_t before = 0;
    if (par->AGetInherited(ZqAT_SpaceBefore, before)) {
      s = MulDiv(before, p.E.FCurrentYPixelsPerInch, 1440);
    }
  }
  // 1 centres the object in the line and 2 puts it at the bottom; any other value aligns by the
  // baseline. A 20-pixel object centred in a 40-pixel line without space before starts 10 pixels
  // down.
  const int32_t valign = par->AGetDefInherited(ZqAT_VertAlignment, 0);
  if (valign == 1) {
    y = L.Y + s + (L.h - objH) / 2;
  } else if (valign == 2) {
    y = L.Y + s + L.h - objH;
  } else {
    // Looks for anything on the line other than images. A plain character has no object and counts
    // as text; line feeds (10) are passed over.
    bool textOnLine = false;
    const int32_t start = par->LineOffset(L.LineNr);
    const int32_t end = start + par->LineLength(L.LineNr);
    for (int32_t i = start; i <= end && i < par->CharCount && !textOnLine; ++i) {
      if (par->CharItem[static_cast<size_t>(i)] == 10) continue;
      TZqTextObj* o = par->GetObjectRef(i);
      textOnLine = o == nullptr || o->ObjType() != zqobjImage;
    }
    if (textOnLine) {
      // Next to text, the object's bottom rests on the baseline: with tybase 30 and a height of 20
      // it starts 10 below the line's top. One taller than tybase is held at the top instead of
      // rising into the line above.
      y = std::max(L.Y, L.Y + L.tybase - objH);
    } else {
      y = L.Y + s;
      // An image exactly at the line's top in a cell or right after a table is moved down by one
      // screen pixel's worth of units, for example 600 / 96 = 6.
      if (y == L.Y) {
        TParagraph* prev = par->PrevPar();
        const bool afterTable = prev != nullptr && prev->ParagraphType() == zqIsTable;
        if (afterTable || par->Cell() != nullptr) {
          y += p.E.FCurrentXPixelsPerInch / std::max(1, p.ScreenRes);
        }
      }
    }
  }
  const int32_t w = objW != 0 ? objW : Canvas()->TextWidth(text);
  obj->BeforeDisplay(Canvas(), RECT{p.CurrentX, y, p.CurrentX + w, y + objH});
}

void TZqInlineObject::Records() {
  TZqRTFEnginePaint& E = p.E;
  // The opening object has already measured the area up to its closing one, so a closing object
  // writes nothing.
  if (obj->Mode().Contains(zqobjIsClosing)) return;
  const RECT cell{p.CurrentX, p.Line.Y, p.CurrentX + width, p.Line.Y + p.Line.h};
  if (obj->ObjType() == zqobjHyperlink && obj->Mode().Contains(zqobjIsOpening)) {
    // Must be set before ExtendHyperlinkArea, which compares closing objects with this tag and
    // clears it on a match. The name is kept for the records of the lines that follow.
    E.FPaintLastHyperlinkTag = static_cast<int32_t>(obj->Tag());
    E.FPaintLastHyperlinkName = obj->Source();
    RECT area = cell;
    // The area already holds this character's own width, hence the start at the next position.
    ExtendHyperlinkArea(p, par, pos + 1, area);
    WriteLinkRecords(p, area, E.FPaintLastHyperlinkName);
  } else if (obj->ObjType() == zqobjBookmark) {
    WriteMetaCommand(p.DC, 502, cell, UnicodeToCodePage(GetACP(), obj->Name()));
  }
}

void TZqInlineObject::DrawFixed() {
  TZqRTFEnginePaint& E = p.E;
  TCanvas* canvas = Canvas();
  TBrush& brush = canvas->Brush();
  const TColor keepColor = brush.Color();
  const RECT cell{p.CurrentX, p.Line.Y, p.CurrentX + width, p.Line.Y + height};
  brush.SetStyle(bsSolid);
  // The colour is set before the class's background event, so a handler painting with the current
  // brush gets the highlight.
  if (SelectedForBrush()) brush.SetColor(E.FHighLightColor);
  FireClassPaint(true, cell);
  if (!handled && (p.PaintPass & 2) != 0) {
    if (!cont.Contains(zqSuppressBackgroundColor)) p.FillPageRect(cell);
    brush.SetStyle(bsClear);
    if (obj->OnPaint) {
      // The painted page is published for the length of the handler and put back on both ways out,
      // so nested painting or an exception leaves no stale page behind.
      TZqVirtPage* keepPage = E._DoTextObjPaintCurrPage;
      E._DoTextObjPaintCurrPage = p.rtfpage;
      try {
        obj->OnPaint(obj, canvas, E.FCurrentXPixelsPerInch, E.FCurrentYPixelsPerInch, p.CurrentX,
                     p.Line.Y, width, height, p.BaselineY - p.Line.Y);
      } catch (...) {
        E._DoTextObjPaintCurrPage = keepPage;
        throw;
      }
      E._DoTextObjPaintCurrPage = keepPage;
    }
    if (!text.empty()) {
      // Right-aligned in the cell: a 30-pixel text in a 100-pixel cell starts 70 pixels in.
      canvas->TextOut(p.CurrentX + width - canvas->TextWidth(text), p.BaselineY, text);
    }
  }
  brush.SetStyle(bsClear);
  brush.SetColor(keepColor);
}

// Top and bottom of a tag's box.
void TagBox(const TZqPagePainter& p, int32_t th, int32_t& top, int32_t& bottom) {
  // Four fifths of the text height go above the baseline, and both edges are held inside the line.
  // A height of 20 on baseline 100 gives 84 to 104 if the line has room.
  top = std::max(p.BaselineY - MulDiv(th, 4, 5), p.Line.Y);
  bottom = std::min(top + th, p.Line.Y + p.Line.h);
}

// A tag's outline in the button shadow colour around a light grey box, or
// the highlight colour when it is selected.
void TZqInlineObject::SetTagPenAndBrush() {
  TCanvas* canvas = Canvas();
  TPen& pen = canvas->Pen();
  pen.SetColor(clBtnShadow);
  // In GDI a width of 0 draws a line one device pixel wide whatever the mapping or zoom.
  pen.SetWidth(0);
  pen.SetStyle(psSolid);
  canvas->Brush().SetColor(SelectedForBrush() ? p.E.FHighLightColor : TColor{0xF0F0F0});
  canvas->Brush().SetStyle(bsSolid);
}

void TZqInlineObject::DrawCodeTag() {
  TZqRTFEnginePaint& E = p.E;
  TCanvas* canvas = Canvas();
  UnicodeString tagText = TrimmedName(E, obj->Name());
  TBrush& brush = canvas->Brush();
  SetTagPenAndBrush();
  const int32_t w = width;
  const int32_t th = canvas->TextHeight(u"Ag");
  // Asked before the pass is checked, so the events run in each pass. The name was cut beforehand;
  // a text that a handler supplies is drawn at its full length. The paint object it may return is
  // not used for code tags.
  AskTagText(tagText);
  if ((p.PaintPass & 2) == 0) {
    brush.SetStyle(bsClear);
    return;
  }
  int32_t top = 0, bottom = 0;
  TagBox(p, th, top, bottom);
  const int32_t left = p.CurrentX, right = p.CurrentX + w;
  // A quarter of the box height sizes the cut corners, the notch and the marker: a box 20 high
  // gives 5.
  const int32_t d = (bottom - top) / 4;
  std::array<POINT, 8> pts{};
  // An opening tag has cut corners on the left and a notch on the right, a closing tag the mirror
  // image, and a tag that is neither has all four corners cut.
  if (obj->Mode().Contains(zqobjIsOpening)) {
    pts = {POINT{left + d, top},         POINT{right, top},    POINT{right - d, top + d},
           POINT{right - d, bottom - d}, POINT{right, bottom}, POINT{left + d, bottom},
           POINT{left, bottom - d},      POINT{left, top + d}};
  } else if (obj->Mode().Contains(zqobjIsClosing)) {
    pts = {POINT{left, top},
           POINT{right - d, top},
           POINT{right, top + d},
           POINT{right, bottom - d},
           POINT{right - d, bottom},
           POINT{left, bottom},
           POINT{left + d, bottom - d},
           POINT{left + d, top + d}};
  } else {
    pts = {POINT{left + d, top},     POINT{right - d, top},    POINT{right, top + d},
           POINT{right, bottom - d}, POINT{right - d, bottom}, POINT{left + d, bottom},
           POINT{left, bottom - d},  POINT{left, top + d}};
  }
  canvas->Polygon(pts);
  if (obj->Mode().Contains(zqobjIsOpening) && d > 0) {
    const TColor keep = brush.Color();
    brush.SetColor(clRed);
    const int32_t cy = (top + bottom) / 2;
    // A square of side d centred on left + d and the box's middle. The text starts at 2 * d and so
    // clears it.
    canvas->FillRect(RECT{left + d - d / 2, cy - d / 2, left + d - d / 2 + d, cy - d / 2 + d});
    brush.SetColor(keep);
  }
  brush.SetStyle(bsClear);
  SetAttr();
  canvas->Font().SetColor(clBlack);
  // The y passed to TextOut is the top of the text, so alignment leaves the baseline for this call
  // and returns to it for the drawing that follows.
  SetTextAlign(p.DC, TA_LEFT);
  canvas->TextOut(p.CurrentX + 2 * d, (top + bottom - th) / 2, tagText);
  SetTextAlign(p.DC, TA_BASELINE);
}

void TZqInlineObject::DrawMergeTag() {
  TZqRTFEnginePaint& E = p.E;
  TCanvas* canvas = Canvas();
  UnicodeString tagText = TrimmedName(E, obj->Name());
  TBrush& brush = canvas->Brush();
  SetTagPenAndBrush();
  const int32_t w = width;
  const int32_t th = canvas->TextHeight(u"Ag");
  canvas->Font().SetColor(clBlack);
  SetAttr();
  // SetAttr applies the character's own attributes, so black has to be set again after it.
  canvas->Font().SetColor(clBlack);
  int32_t top = 0, bottom = 0;
  TagBox(p, th, top, bottom);
  FireClassPaint(true, RECT{p.CurrentX, p.Line.Y, p.CurrentX + w, p.Line.Y + p.Line.h});
  if (!handled) {
    TZqTextObj* po = AskTagText(tagText);
    if ((p.PaintPass & 2) != 0) {
      // The handler comes from the returned object but receives the tag's own obj, and it replaces
      // the rounded box and text altogether.
      if (po != nullptr && po->OnPaint) {
        po->OnPaint(obj, canvas, E.FCurrentXPixelsPerInch, E.FCurrentYPixelsPerInch, p.CurrentX,
                    p.Line.Y, width, height, p.Line.tybase);
      } else {
        const int32_t corner = E.FCurrentXPixelsPerInch / 30;
        canvas->RoundRect(p.CurrentX, top, p.CurrentX + w, bottom, corner, corner);
        brush.SetStyle(bsClear);
        SetTextAlign(p.DC, TA_LEFT);
        const SIZE size = canvas->TextExtent(tagText);
        // Centred in the cell. A text wider than the cell gives a negative offset and sticks out
        // evenly on both sides.
        canvas->TextOut(p.CurrentX + (w - size.cx) / 2, (top + bottom - th) / 2, tagText);
        SetTextAlign(p.DC, TA_BASELINE);
      }
    }
  }
  brush.SetStyle(bsClear);
}

void TZqInlineObject::DrawRotated(int32_t ty) {
  TCanvas* canvas = Canvas();
  const TZqTextObjTextRenderMode& mode = obj->RenderMode();
  // GDI counts orientation in tenths of a degree, counterclockwise. If several rotation flags are
  // set, the smallest angle wins.
  const int32_t orientation = mode.Contains(zqTextRotate90)    ? 900
                              : mode.Contains(zqTextRotate180) ? 1800
                              : mode.Contains(zqTextRotate270) ? 2700
                                                               : 0;
  const int32_t h = p.Line.h;
  const int32_t tw = canvas->TextWidth(text);
  if (mode.Contains(zqPrintAsBitmap)) {
    if (width <= 0 || h <= 0) return;
    TBitmap bmp(width, h, pf32bit);
    TCanvas& bc = bmp.Canvas();
    bc.SetFont(canvas->Font());
    bc.SetBrush(canvas->Brush());
    if (bc.Brush().Style() != bsClear) bc.FillRect(RECT{0, 0, width, h});
    HDC bdc = bc.Handle();
    SetMapMode(bdc, MM_ANISOTROPIC);
    // Equal window and viewport extents keep one logical unit at one bitmap pixel, so positions
    // below are plain pixels.
    SetWindowExtEx(bdc, p.E.FCurrentXPixelsPerInch, p.E.FCurrentYPixelsPerInch, nullptr);
    SetViewportExtEx(bdc, p.E.FCurrentXPixelsPerInch, p.E.FCurrentYPixelsPerInch, nullptr);
    bc.Brush().SetStyle(bsClear);
    bc.Font().SetOrientation(orientation);
    // Each angle starts at the corner the text runs away from: bottom left going up for 900,
    // bottom right for 1800, top right going down for 2700. Unrotated text is the one case placed
    // by its baseline.
    if (orientation == 900) {
      bc.TextOut(0, h, text);
    } else if (orientation == 1800) {
      bc.TextOut(width, h, text);
    } else if (orientation == 2700) {
      bc.TextOut(width, 0, text);
    } else {
      SetTextAlign(bdc, TA_BASELINE);
      bc.TextOut(0, p.BaselineY - p.Line.Y, text);
    }
    canvas->Draw(p.CurrentX, p.Line.Y, &bmp);
    return;
  }
  TFont& font = canvas->Font();
  font.SetOrientation(orientation);
  if (orientation == 900) {
    // Turned text is centred along the line's height: with h 100 and a text 60 long it starts 20
    // above the bottom. One longer than the line starts right at the edge.
    canvas->TextOut(p.CurrentX + MulDiv(width, 4, 5), p.Line.Y + h - std::max(0, (h - tw) / 2),
                    text);
  } else if (orientation == 1800) {
    canvas->TextOut(p.CurrentX + width, p.BaselineY - MulDiv(height, 3, 5), text);
  } else if (orientation == 2700) {
    canvas->TextOut(p.CurrentX + MulDiv(width, 1, 5), p.Line.Y + std::max(0, (h - tw) / 2), text);
  } else {
    canvas->TextOut(p.CurrentX, ty, text);
  }
  // The canvas font is shared with the text that follows, which would otherwise come out turned
  // too.
  font.SetOrientation(0);
}

void TZqInlineObject::OutputThroughRun(int32_t ty) {
  (void)ty;
  TCanvas* canvas = Canvas();
  // A pending run must go out first, since the loop below overwrites its characters and widths.
  if (p.RunLength > 0) p.TextRunOut(par, p.RunFirstPos, p.LineEndPos);
  const int32_t n = static_cast<int32_t>(text.size());
  int32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    const char16_t c = text[static_cast<size_t>(i)];
    p.RunChars[static_cast<size_t>(i)] = c;
    const int32_t cw = canvas->TextWidth(std::u16string_view(&c, 1));
    p.RunWidths[static_cast<size_t>(i)] = cw;
    sum += cw;
  }
  p.RunLength = n;
  if (n > 1) {
    // The cell's room beyond the text is spread over the characters.
    const int32_t diff = width - sum;
    // Division truncates toward zero and the remainder goes one unit at a time to the first
    // characters. With 4 characters and 3 units over, the first three gain 1; with 5 units too
    // few, each loses 1 and the first loses another. The widths then add up to the cell exactly.
    const int32_t each = diff / n;
    int32_t rest = diff - each * n;
    for (int32_t i = 0; i < n; ++i) {
      int32_t& w = p.RunWidths[static_cast<size_t>(i)];
      w += each;
      if (rest > 0) {
        ++w;
        --rest;
      } else if (rest < 0) {
        --w;
        ++rest;
      }
    }
  }
  // Emptying the buffer keeps these characters from being put out later as if they were ordinary
  // text.
  if ((p.PaintPass & 1) == 0) {
    p.RunLength = 0;
    return;
  }
  const int32_t keepPass = p.PaintPass;
  const int32_t keepSelEnd = p.SelEndPos;
  const int32_t keepX = p.CurrentX;
  // Both pass bits are set for this one run, and CurrentX stands at the cell's right edge while it
  // goes out. All of it is restored afterwards, also on an exception, because the caller still
  // works from the cell's left edge.
  p.PaintPass = 3;
  if (!p.RTLLeftward) p.RunStartX = p.CurrentX;
  const bool selected = !p.NoSelectionInLine && pos >= p.SelStartPos && pos < p.SelEndPos;
  p.CurrentX += width;
  try {
    if (selected) {
      // The field fills one position in the paragraph but may have many characters in the run. An
      // open end keeps the whole text selected, not just as many characters as the selection has
      // positions.
      p.SelEndPos = INT_MAX;
      p.TextRunOut(par, pos, -1);
    } else {
      p.TextRunOut(par, -1, -1);
    }
  } catch (...) {
    p.PaintPass = keepPass;
    p.SelEndPos = keepSelEnd;
    p.CurrentX = keepX;
    throw;
  }
  p.PaintPass = keepPass;
  p.SelEndPos = keepSelEnd;
  p.CurrentX = keepX;
}

void TZqInlineObject::DrawText() {
  TZqRTFEnginePaint& E = p.E;
  TCanvas* canvas = Canvas();
  TBrush& brush = canvas->Brush();
  const RECT cell{p.CurrentX, p.Line.Y, p.CurrentX + width, p.Line.Y + p.Line.h};
  FireClassPaint(true, cell);
  const bool background = (p.PaintPass & 1) != 0;
  if (!handled && !cont.Contains(zqSuppressBackgroundColor) &&
      p.PaintMode.Contains(zqpPaintAllParBackground) && background) {
    const TColor keepColor = brush.Color();
    const TBrushStyle keepStyle = brush.Style();
    brush.SetStyle(bsSolid);
    brush.SetColor(SelectedForBrush() ? E.FHighLightColor : p.ParBackgroundColor);
    p.FillPageRect(cell);
    brush.SetColor(keepColor);
    brush.SetStyle(keepStyle);
  }
  // GDI font heights may be negative, so the size is taken without its sign. At 18, superscript
  // rises by 9 and subscript drops by 6.
  const int32_t fh = std::abs(canvas->Font().Height());
  int32_t ty = p.BaselineY;
  if (p.CanvasAttr.SuperScript) {
    ty = p.BaselineY - fh / 2;
  } else if (p.CanvasAttr.SubScript) {
    ty = p.BaselineY + fh / 3;
  }
  const TZqTextObjTextRenderMode& mode = obj->RenderMode();
  const bool rendered = mode.Contains(zqPrintAsBitmap) || mode.Contains(zqTextRotate90) ||
                        mode.Contains(zqTextRotate180) || mode.Contains(zqTextRotate270);
  if (rendered) {
    if (background) DrawRotated(ty);
    return;
  }
  // A lone en or em dash is drawn as a line as long as an "n" or "m", a third of the text height
  // above the baseline, instead of as a glyph.
  if (text.size() == 1 && (text[0] == u'\u2013' || text[0] == u'\u2014')) {
    if (!background) return;
    TPen& pen = canvas->Pen();
    pen.SetColor(canvas->Font().Color());
    pen.SetWidth(1);
    pen.SetStyle(psSolid);
    const int32_t len = canvas->TextWidth(text[0] == u'\u2013' ? u"n" : u"m");
    const int32_t ly = p.BaselineY - canvas->TextHeight(u"a") / 3;
    canvas->MoveTo(p.CurrentX, ly);
    canvas->LineTo(p.CurrentX + len, ly);
    return;
  }
  if (static_cast<int32_t>(text.size()) > kLongFieldText) {
    if (background) canvas->TextOut(p.CurrentX, ty, text);
    return;
  }
  // Called in each pass, even without bit 1, because it also flushes a pending run; it then
  // discards its own characters.
  OutputThroughRun(ty);
}

void TZqInlineObject::PlaceObject() {
  TZqRTFEnginePaint& E = p.E;
  TCanvas* canvas = Canvas();
  if (paintObject != nullptr && paintObject->PositionMode() == zqotChar && p.rtfpage != nullptr &&
      paintObject->ObjType() != zqobjHorizontalLine) {
    const int32_t x = p.CurrentX;
    // A false answer is taken to mean that the page does not hold the object yet, so it is added
    // and then moved. Trying the move first avoids a second entry when the page is painted again.
    if (!p.rtfpage->MoveImage(paintObject, x, y)) {
      int32_t refNr = 0;
      p.rtfpage->AddImage(refNr, paintObject, x, y, 0);
      p.rtfpage->MoveImage(paintObject, x, y);
    }
  }
  if (obj->ObjType() != zqobjHorizontalLine || (p.PaintPass & 2) == 0) return;
  const int32_t xres = E.FCurrentXPixelsPerInch;
  const int32_t indent = obj->CParam() != 0 ? MulDiv(obj->CParam(), xres, 1440) : 0;
  const int32_t left = p.CurrentX + indent;
  const int32_t twW = obj->Width();
  // Without a width of its own the line runs to the line's right edge less the same indent. CParam
  // and Width are twips: 720 at 96 pixels per inch is 48.
  const int32_t right = twW > 0 ? left + MulDiv(twW, xres, 1440) : p.Line.x + p.Line.w - indent;
  TPen& pen = canvas->Pen();
  TBrush& brush = canvas->Brush();
  pen.SetWidth(0);
  pen.SetStyle(psSolid);
  // Takes the brush colour for the line, so the hairline matches the bar that is filled below when
  // Height exceeds 10.
  pen.SetColor(brush.Color());
  canvas->MoveTo(left, p.Line.Y);
  canvas->LineTo(right, p.Line.Y);
  pen.SetColor(clBlack);
  if (obj->Height() > 10) {
    brush.SetStyle(bsSolid);
    canvas->FillRect(RECT{left, p.Line.Y, right, p.Line.Y + objH});
    brush.SetStyle(bsClear);
  }
}

void TZqInlineObject::Draw() {
  // The order of the branches matters: an OnPaint handler alone makes an object fixed, ahead of
  // any tag or text drawing. An object with neither text nor paintObject draws nothing unless it
  // is a horizontal line.
  const bool fixed = obj->Mode().Contains(zqobjUseFixedWidthAndPaintObj) || obj->OnPaint;
  TZqRTFDataCollectionBase* data = p.E.RTFData();
  if (fixed) {
    DrawFixed();
  } else if (paintObject == nullptr && obj->ObjType() == zqobjCode &&
             (data->FormatOptionsEx2() & zqfCodeObjectAsXMLTags) != 0) {
    DrawCodeTag();
  } else if (paintObject == nullptr && obj->ObjType() == zqobjMergeField &&
             !obj->Mode().Contains(zqobjIsClosing) && p.E._sf) {
    DrawMergeTag();
  } else if (paintObject == nullptr && !text.empty() && width != 0) {
    DrawText();
  } else if (paintObject != nullptr || obj->ObjType() == zqobjHorizontalLine) {
    PlaceObject();
  }
}

void TZqInlineObject::Decorate() {
  const int32_t cellRight = p.CurrentX + width;
  if (p.PendingUnderline != 0) p.UnderlineEndX = cellRight;
  const RECT cell{p.CurrentX, p.Line.Y, cellRight, p.Line.Y + p.Line.h};
  FireClassPaint(false, cell);
  if (p.PendingUnderline != 0 && cont.Contains(zqSuppressUnderline)) {
    // Ends the underline just before this cell, so the part under earlier characters is still
    // drawn.
    p.UnderlineEndX = p.CurrentX - 1;
  }
  if (!handled) {
    p.TrimUnderlineAtLineEnd(p.UnderlineEndX);
    if (p.PendingMisspell != 0) p.MisspellEndX = cellRight;
    if (p.PendingStrike != 0) p.StrikeEndX = cellRight;
    if ((p.PaintPass & 2) != 0) {
      if (p.PendingUnderline != 0) p.DrawUnderline(0, 0, false);
      if (p.PendingStrike != 0) p.DrawStrikeOut();
    }
  }
  // The object has changed the canvas font and brush, so the attribute remembered from the
  // previous run no longer describes them.
  p.PrevRunAttr = -1;
}

}  // namespace

namespace ZqPaintSteps {

void PaintInlineObject(TZqPagePainter& p, TParagraph* par, int32_t pos) {
  TZqRTFEnginePaint& E = p.E;
  if (p.RunLength > 0) p.TextRunOut(par, p.RunFirstPos, p.LineEndPos);
  TZqInlineObject o(p, par, pos);
  o.obj = par->GetObjectRef(pos);
  if (o.obj == nullptr) return;
  const bool ignoreSpans = par->prop.Contains(paprIgnoreSPANStyles);
  // Objects that do not open a span reach the stack before SetAttr, opening ones after they are
  // drawn. An opening object is thus still drawn with the attributes in force before it.
  if (!o.obj->Mode().Contains(zqobjIsOpening) && !ignoreSpans) p.AttrStack->Handle(o.obj);
  o.SetAttr();
  TCanvas* canvas = p.DestCanvas;
  canvas->Font().SetColor(p.CanvasAttr.TextColor);
  if (p.CanvasAttr.UseBackgroundColor) {
    canvas->Brush().SetStyle(bsSolid);
    canvas->Brush().SetColor(p.CanvasAttr.BackgroundColor);
  }
  if (E.fbPaintInGray) canvas->Font().SetColor(0x808080);
  o.editor = dynamic_cast<TObject*>(E.OwnerControl());
  if (TZqTextObjectClasses* classes = E.ZqTextObjectClasses()) {
    o.cls = classes->Find(o.editor, &E, o.obj);
  }

  o.Measure();
  o.obj = par->GetObjectRef(pos);  // an event may have replaced it
  if (o.obj == nullptr) return;
  o.Place();

  // Page numbers of the painted page move the text after them.
  if (o.obj->ObjType() == zqobjTextObject && !o.text.empty() &&
      (CompareText(o.obj->Name(), u"PAGE") == 0 ||
       CompareText(o.obj->Name(), u"PAINT_CALC") == 0)) {
    const int32_t tw = canvas->TextWidth(o.text);
    if (tw >= 0 && tw < 65535 && pos < static_cast<int32_t>(par->CharPos.size())) {
      // Stores the painted width in the paragraph and gives the next character the same offset. It
      // comes before the records and the drawing so that both use the new width.
      par->CharPos.SetMember(static_cast<size_t>(pos), &TZqCharPos::Width, tw);
      if (pos + 1 < static_cast<int32_t>(par->CharPos.size())) {
        par->CharPos.SetMember(static_cast<size_t>(pos + 1), &TZqCharPos::xoff, tw);
      }
      o.width = tw;
    }
  }
  if (OnMetafile(p) && (p.PaintPass & 1) != 0) o.Records();

  o.Draw();

  if (o.obj->Mode().Contains(zqobjIsOpening) && !ignoreSpans) p.AttrStack->Handle(o.obj);
  if (o.paintObject != nullptr) o.obj->UpdateSpecialTextFlags(p.SpecialTextFlags, true, true);
  o.Decorate();
}

void RegisterPopupRects(TZqPagePainter& p, TParagraph* par) {
  TZqRTFEnginePaint& E = p.E;
  for (int32_t i = 0, n = par->ParagraphObjCount(); i < n; ++i) {
    TCustomParagraphObj* obj = par->ParagraphObjGet(i);
    if (obj == nullptr) continue;
    // A negative count is treated as empty. The array grows by 10 and its slots are reused, which
    // is why each is cleared before CheckPopup fills it.
    if (E.FPopupRectCount < 0) E.FPopupRectCount = 0;
    if (E.FPopupRectCount >= static_cast<int32_t>(E.FPopupRect.size())) {
      E.FPopupRect.resize(E.FPopupRect.size() + 10);
    }
    TZqPopupParagraphObjRect& r = E.FPopupRect[static_cast<size_t>(E.FPopupRectCount)];
    r = TZqPopupParagraphObjRect{};
    // The count is not advanced on a refusal, so the next object takes the same slot.
    if (!obj->CheckPopup(&E, par, p.rtfpage, p.Line.LineNr, r)) continue;
    r.Index = E.FPopupRectCount + 1;
    // Where the page's units land on the canvas: through the mapping the
    // page is painted with, so the button sits at its object in every
    // zoom and scaling mode.
    POINT pts[2] = {POINT{r.x, r.Y}, POINT{r.x + r.Width, r.Y + r.Height}};
    LPtoDP(p.DC, pts, 2);
    // A mapping may flip an axis, so the two corners are sorted to get a proper rectangle.
    r.scRect = RECT{std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[1].y),
                    std::max(pts[0].x, pts[1].x), std::max(pts[0].y, pts[1].y)};
    r.ParagraphObj = obj;
    ++E.FPopupRectCount;
  }
}

void RegisterContinuedHyperlink(TZqPagePainter& p, TParagraph* par) {
  TZqRTFEnginePaint& E = p.E;
  // A link is continued only while its tag is still open from an earlier line, and only in the
  // pass with bit 1, so a separate second pass does not repeat the records.
  if (par->prop.Contains(paprMustReformat) || E.FPaintLastHyperlinkTag == 0 || !OnMetafile(p) ||
      !p.SpecialTextFlags.Contains(zqHyperlink) || (p.PaintPass & 1) == 0) {
    return;
  }
  // Starts with no width at CurrentX and grows from the line's first character, so this has to run
  // before CurrentX moves along the line.
  RECT area{p.CurrentX, p.Line.Y, p.CurrentX, p.Line.Y + p.Line.h};
  ExtendHyperlinkArea(p, par, p.LineStartPos, area);
  WriteLinkRecords(p, area, E.FPaintLastHyperlinkName);
}

}  // namespace ZqPaintSteps
