// The layers of a laid-out page: what lies behind the text, label cells
// and columns, the gray mode of inactive layers, the lines in three passes
// (row backgrounds, text, row borders), dynamic objects, what lies in
// front of the text, and the section's page border.
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <string>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqLabelDef.h"
#include "source/model/ZqMetaCommands.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursorKinds.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqPagePainter.h"

namespace {

int32_t RoundToInt(double v) { return static_cast<int32_t>(Round(v)); }

// In the text pass LinePasses gives such a paragraph a label in place of its text. The pointer is
// not tested here, so the caller checks for null first.
bool IsBandParagraph(const TParagraph* par) {
  const TZqParagraphType t = par->ParagraphType();
  return t == zqIsReportGroup || t == zqIsReportHeaderBand || t == zqIsReportDataBand ||
         t == zqIsReportFooterBand;
}

// The cell of a line, or the paragraph itself outside tables: the unit a
// structure element of the PDF export stands for.
TParagraph* TagUnitOf(TParagraph* par) {
  // A paragraph with paprIsTable is itself the cell, so this is tested before a parent cell is
  // asked for.
  if (par->prop.Contains(paprIsTable)) return par;
  TParagraph* cell = par->ParentCell();
  return cell != nullptr ? cell : par;
}

}  // namespace

// PaintMode decides the order. Without zqpPaintAllParBackground, what lies behind comes first,
// then the lines, then what lies in front. With it, objects are drawn before the lines, and once
// the lines are done the cell areas, the frames and the paper around the text are filled in and
// the objects drawn again. That last part must follow LinePasses, because the line painter stores
// the _Y1, PaintedTop and PaintedBottom it reads.
void TZqPagePainter::PaintLayers() {
  using namespace ZqPaintSteps;
  const bool paintAll = PaintMode.Contains(zqpPaintAllParBackground);
  TZqRTFDataCollectionBase* data = E.RTFData();

  // Behind the text, part 1.
  if (paintAll) {
    PaintLayerObjects(*this, zqLayerBehind);
    PaintLayerObjects(*this, zqLayerInFront);
    ExcludePositionedObjects(*this);
  }
  // One flag for each page rectangle, false until a handler reports it done. PaintLabelsAndColumns
  // indexes this list by rectangle number, so it has to be sized before that call even when no
  // handler is installed.
  FrameDone.assign(static_cast<size_t>(rtfpage->FreeRectCount()), false);
  if (E.FOnPaintTextFrameRect) {
    for (int32_t i = 0; i < rtfpage->FreeRectCount(); ++i) {
      TZqVirtPagePrintRect* r = rtfpage->GetFreeRect(i);
      bool done = false;
      E.FOnPaintTextFrameRect(dynamic_cast<TObject*>(E.OwnerControl()), &E, DestCanvas, PaintPageNr,
                              i, rtfpage, r->x, r->Y, r->x + r->w, r->Y + r->maxh, r->Options,
                              done);
      FrameDone[static_cast<size_t>(i)] = done;
    }
  }

  PaintLabelsAndColumns();

  // Behind the text, part 2.
  if (!paintAll) {
    PaintLayerFrames(*this, zqLayerBehind);
    PaintLayerObjects(*this, zqLayerBehind);
  }
  if (E._FilterPar == nullptr && OnDesk && paintAll) ClearContinuedRows();

  // Gray mode.
  if (PaintMode.Contains(zqpGrayAll)) {
    E.fbPaintInGray = true;
  } else if (PaintMode.Contains(zqpGrayHeaderFooter) && PaintMode.Contains(zqpShowFocusOptional) &&
             OnDesk) {
    // Gray applies when the cursor stands in a block other than the displayed text. Without a
    // cursor block nothing is grayed, and zqpGrayAll has already taken precedence over this test.
    E.fbPaintInGray = CursorBlock != nullptr && CursorBlock != E.FDisplayedText;
  } else {
    E.fbPaintInGray = false;
  }
  if (E.FOnCustomLinePaintBefore) {
    rtfpage->LineCallback(E.FOnCustomLinePaintBefore, dynamic_cast<TObject*>(E.OwnerControl()), &E,
                          OnDesk, DestCanvas, PaintPageNr, 0, 0, false);
  }

  LinePasses();
  // An aborted run ends here, so the after-line callback, the front layers, the dynamic objects
  // and the page border are all left out.
  if (WebAbort) return;

  if (E.FOnCustomLinePaintAfter) {
    rtfpage->LineCallback(E.FOnCustomLinePaintAfter, dynamic_cast<TObject*>(E.OwnerControl()), &E,
                          OnDesk, DestCanvas, PaintPageNr, 0, 0, false);
  }
  DestCanvas->SetCopyMode(cmSrcCopy);

  // In front of the text.
  if (paintAll) {
    // The two flags are swapped only while the cell areas are filled. They are swapped back after
    // the loop, so the layer calls that follow run in the same mode as the ones before the text.
    PaintMode.Exclude(zqpPaintAllParBackground);
    PaintMode.Include(zqpPaintAllCellBackground);
    DestCanvas->Brush().SetStyle(bsSolid);
    DestCanvas->Brush().SetColor(E.FPaperColor);
    const double zoom = Zoom != 0 ? Zoom : 1.0;
    for (int32_t i = 0; i < rtfpage->LineCount(); ++i) {
      TZqVirtPageImageLineRef l;
      if (!rtfpage->GetLine(i, l)) break;
      if ((l.lineflags & ZqLineOfCell) == 0 || l.Par == nullptr) continue;
      TParagraph* par = l.Par;
      // _Y1 is the cell bottom that PaintParLine stored during the row pass. For cells below the
      // clip band it also sets _Y to _Y1, which gives a height of 0 here and so no fill.
      if (!par->prop.Contains(paprIsTable) || par->_Y1 - par->_Y <= 0) continue;
      int32_t right = 0;
      if (par->NextPar() != nullptr) {
        // A cell with a follower stops one ScreenPixelY short of its right edge. The last one runs
        // on to the page width, or to 65535 in the layout modes up to zqlayShowManualPageBreaks.
        right = l.x + l.w - ScreenPixelY;
      } else if (E.FLayoutMode > zqlayShowManualPageBreaks) {
        right = RoundToInt(pw / zoom * E.FCurrentXPixelsPerInch / ScreenRes);
      } else {
        right = 65535;
      }
      FillPageRect(l.x + 2 * ScreenPixelY, par->_Y, right, par->_Y1);
    }
    PaintMode.Exclude(zqpPaintAllCellBackground);
    PaintMode.Include(zqpPaintAllParBackground);
    // Emptied so that FillPaperAround and the page border work with rectangles stored from here
    // on. An old header rectangle would shift the strips that get filled.
    HeaderRect = FooterRect = RECT{};
    // Frame lines that go through PaintParLine widen this span as well. It is put back afterwards
    // because FillPaperAround needs the extent of the body text: a header line at 40 would
    // otherwise hide the gap above text that starts at 120.
    const int32_t top = PaintedTop, bottom = PaintedBottom;
    PaintLayerFrames(*this, zqLayerBehind);
    PaintedTop = top;
    PaintedBottom = bottom;
    if (!Rec.Modes.Contains(zqNoYMargins)) FillPaperAround();
    PaintLayerObjects(*this, zqLayerAll);
    // While WebBackgrounds is set, LineBackground returns before it fills a paragraph colour.
    // Frames in front of the text are painted with both flags off.
    WebTables = WebBackgrounds = false;
    PaintLayerFrames(*this, zqLayerInFront);
  } else {
    PaintLayerObjects(*this, zqLayerInFront);
    WebTables = WebBackgrounds = false;
    PaintLayerFrames(*this, zqLayerInFront);
  }

  PrintDynamicObjects(*this);
  PaintSectionPageBorder();
  (void)data;
}

// Fills up to four strips across the full page width. With a header at 40 to 90, text painted from
// 120 to 700, a footer at 940 to 980 and a page height of 1000, these are 0 to 40, 90 to 120, 980
// to 1000 and 700 to 940. Without a header the strip above the text starts at 0; without a footer
// the one below it ends at the page height.
void TZqPagePainter::FillPaperAround() {
  const double zoom = Zoom != 0 ? Zoom : 1.0;
  DestCanvas->Brush().SetStyle(bsSolid);
  DestCanvas->Brush().SetColor(OnDesk ? E.FPaperColor : clWhite);
  // The page width holds the zoom and the screen resolution, and both are divided out. With pw
  // 1224, zoom 1.5 and ScreenRes 96 the page is 8.5 inches wide, which makes 5100 pixels at 600
  // per inch.
  const int32_t W = RoundToInt(pw / zoom * E.FCurrentXPixelsPerInch / ScreenRes);
  const int32_t H = RoundToInt(ph / zoom / ScreenRes * E.FCurrentYPixelsPerInch);
  const bool hasHeader = HeaderRect.bottom > HeaderRect.top;
  if (hasHeader) FillPageRect(0, 0, W, HeaderRect.top);
  // INT32_MAX means that no line has lowered PaintedTop yet. With a filter paragraph the span
  // covers just part of the text, so the area around it is not cleared.
  if (PaintedTop != INT32_MAX && PaintedTop > 0 && E._FilterPar == nullptr) {
    FillPageRect(0, HeaderRect.bottom, W, PaintedTop);
  }
  if (FooterRect.bottom > 0 && FooterRect.bottom < H) FillPageRect(0, FooterRect.bottom, W, H);
  const int32_t limit = FooterRect.top > 0 ? FooterRect.top : H;
  if (PaintedBottom > 0 && PaintedBottom < limit && E._FilterPar == nullptr) {
    FillPageRect(0, PaintedBottom, W, limit);
  }
}

// Clears cells whose content ended on an earlier page while their row still has a line on this
// one. Such a cell is found by its last child paragraph, which lies on some page before this one
// and not on this page.
void TZqPagePainter::ClearContinuedRows() {
  TZqRTFDataBlock* block = rtfpage->Owner();
  for (int32_t i = 0; i < rtfpage->LineCount(); ++i) {
    TZqVirtPageImageLineRef l;
    if (!rtfpage->GetLine(i, l)) break;
    if ((l.lineflags & ZqLineOfCell) == 0 || l.Par == nullptr) continue;
    TParagraph* last = l.Par->LastChild();
    if (last == nullptr || block == nullptr) continue;
    bool earlier = false;
    // FRTFPageNr serves as an index into the pages of the block, so the loop covers the pages
    // before this one and stops at the first that holds the paragraph.
    for (int32_t n = 0; n < rtfpage->FRTFPageNr && !earlier; ++n) {
      TZqVirtPage* before = block->GetPages(n);
      earlier = before != nullptr && before->FindPar(last) >= 0;
    }
    if (!earlier || rtfpage->FindPar(last) >= 0) continue;
    DestCanvas->Brush().SetStyle(bsSolid);
    DestCanvas->Brush().SetColor(E.FPaperColor);
    // The first column is cleared from the left page edge, not from the start of the cell, so that
    // the margin beside it is cleared too.
    FillPageRect(l.Par->ColNr() == 0 ? 0 : l.x, l.Y, l.x + l.w, l.Y + l.h);
    const int32_t width = MulDiv(l.Par->AGetBorderWidth(BLBottom), E.FCurrentYPixelsPerInch, 1440);
    if (width > 0 && width < l.h) FillPageRect(l.x, l.Y + l.h - width, l.x + l.w, l.Y + l.h);
  }
}

// Labels and columns exclude each other: with an active label definition the method returns before
// the column part. Label outlines and column frames are for the screen only, while captions and
// centre lines are drawn on other output too. Rectangles marked in FrameDone get neither outline,
// caption nor column frame.
void TZqPagePainter::PaintLabelsAndColumns() {
  TZqLabelDef* labels = E.RTFData()->LabelDef();
  TPen& pen = DestCanvas->Pen();
  TBrush& brush = DestCanvas->Brush();
  if (labels != nullptr && labels->Active() && rtfpage->FreeRectCount() > 0) {
    const double unit = labels->UnitIsInch() ? 1.0 : 1 / 2.54;
    // Padding is given in inches or centimetres. A padding of 0.2 cm at 96 pixels per inch is 0.2
    // * 96 / 2.54, or 7.56, and rounds to 8 pixels.
    const int32_t padding = RoundToInt(labels->Padding() * E.FCurrentXPixelsPerInch * unit);
    int32_t captionHeight = 0, captionWidth = 0;
    const UnicodeString caption = labels->Caption();
    if (!caption.empty()) {
      // A fifth of an inch is kept for the caption: 19 pixels at 96 per inch, with a font height
      // of -9. The negative sign asks Windows for a character height instead of a cell height.
      captionHeight = E.FCurrentYPixelsPerInch / 5;
      TFont& font = DestCanvas->Font();
      font.SetName(u"Arial Narrow");
      font.SetColor(clBlack);
      font.SetHeight(-captionHeight / 2);
      brush.SetStyle(bsClear);
      SIZE size{};
      // The extent is measured on the DC directly, so the font chosen on the canvas has to be
      // selected into it first.
      SelectCanvasFont();
      GetTextExtentPoint32W(DC, caption.data(), static_cast<int>(caption.size()), &size);
      captionWidth = size.cx;
    }
    // Off the screen there are no outlines, so without a caption nothing remains to be drawn.
    if (captionHeight <= 0 && !OnDesk) return;
    for (int32_t i = 0; i < rtfpage->FreeRectCount(); ++i) {
      if (FrameDone[static_cast<size_t>(i)]) continue;
      const TZqVirtPagePrintRect* r = rtfpage->GetFreeRect(i);
      if (OnDesk) {
        pen.SetStyle(psSolid);
        pen.SetColor(clBtnShadow);
        pen.SetWidth(0);
        brush.SetStyle(bsClear);
        if (padding < 1) {
          const POINT outline[5] = {{r->x, r->Y},
                                    {r->x + r->w, r->Y},
                                    {r->x + r->w, r->Y + r->maxh},
                                    {r->x, r->Y + r->maxh},
                                    {r->x, r->Y}};
          DestCanvas->Polyline(outline);
        } else {
          DestCanvas->RoundRect(r->x - padding, r->Y - padding - captionHeight,
                                r->x + r->w + padding, r->Y + r->h + padding, padding / 2,
                                padding / 2);
        }
      }
      if (captionHeight > 0 && r->LineCount > 0) {
        const int32_t penWidth = E.FCurrentYPixelsPerInch / 72;
        pen.SetStyle(psSolid);
        pen.SetColor(clBlack);
        pen.SetWidth(penWidth);
        SetTextAlign(DC, TA_BOTTOM);
        brush.SetStyle(bsClear);
        DestCanvas->TextOut(r->x + (r->w - captionWidth) / 4, r->Y - 2 * penWidth, caption);
        // The caption is placed by its bottom edge; the alignment goes back to the baseline before
        // anything else is written.
        SetTextAlign(DC, TA_BASELINE);
        DestCanvas->MoveTo(r->x, r->Y - 2 * penWidth);
        DestCanvas->LineTo(r->x + r->w, r->Y - 2 * penWidth);
      }
    }
    return;
  }
  if (rtfpage->FreeRectCount() <= 1) return;
  if (E.FViewOptions.Contains(zqShowColumns) && OnDesk) {
    pen.SetStyle(psSolid);
    pen.SetColor(clBtnShadow);
    pen.SetWidth(0);
    brush.SetStyle(bsClear);
    for (int32_t i = 0; i < rtfpage->FreeRectCount(); ++i) {
      const TZqVirtPagePrintRect* r = rtfpage->GetFreeRect(i);
      if (r->IsColumn <= 0 || FrameDone[static_cast<size_t>(i)]) continue;
      // One pixel outside the column on each side, so the frame does not run over the text at its
      // edge.
      DestCanvas->Rectangle(r->x - 1, r->Y - 1, r->x + r->w + 1, r->Y + r->maxh + 1);
    }
  }
  PaintColumnCenterLines();
}

// A line between neighbouring columns of one set (a run of column
// rectangles numbered 1, 2, ... one after the other), for sets that ask
// for it with bit 0 of their column flags.
void TZqPagePainter::PaintColumnCenterLines() {
  if (!E.FViewOptions.Contains(zqShowColumnCenterLine)) return;
  TPen& pen = DestCanvas->Pen();
  pen.SetStyle(psSolid);
  pen.SetColor(clBlack);
  pen.SetWidth(0);
  for (int32_t i = 0; i + 1 < rtfpage->FreeRectCount(); ++i) {
    const TZqVirtPagePrintRect* a = rtfpage->GetFreeRect(i);
    const TZqVirtPagePrintRect* b = rtfpage->GetFreeRect(i + 1);
    // The numbers must follow each other directly. In the sequence 1, 2, 1, 2 the pairs 1, 2 get a
    // line, while the step from 2 to 1 is the border between two sets and gets none.
    if (a->IsColumn <= 0 || b->IsColumn != a->IsColumn + 1) continue;
    if ((a->columnflags & 1) == 0) continue;
    // The middle of the gap, less one pixel: a column from 100 to 300 and a neighbour that starts
    // at 340 give 319.
    const int32_t cx = (a->x + a->w + b->x) / 2 - 1;
    DestCanvas->MoveTo(cx, a->Y);
    DestCanvas->LineTo(cx, a->Y + a->maxh);
  }
}

// The lines of the page in three passes.
void TZqPagePainter::LinePasses() {
  using namespace ZqPaintSteps;
  const int32_t count = rtfpage->LineCount();
  const bool tagging = ForPdf && E._VESKParRun() > 0;
  NeedBorderPass = false;

  // Row pass: the backgrounds of table cells first.
  for (int32_t i = 0; i < count; ++i) {
    if (!rtfpage->GetLine(i, Line)) break;
    // Done before each event so that an IgnoreOutput set for one line does not suppress the next.
    ResetEventOutputs();
    FireLineEvent(zqBeforeLineText, Line.Par);
    if (!IgnoreOutput) {
      // No web-page hook is installed, so neither of its flags is set.
      if ((Line.lineflags & ZqLineOfCell) != 0 && Line.Par != nullptr) {
        // PaintParLine sets this again to the bottom of the line when whole backgrounds are
        // painted. Starting from 0 keeps the value of an earlier painting from being taken for
        // this one.
        Line.Par->_Y1 = 0;
        PaintParLine(rtfpage, i, true, 0);
      }
    }
    FireLineEvent(zqAfterLineText, Line.Par);
  }

  // Text pass. The events come once the line painter has run (it leaves
  // the text bit of PaintPass set), so not before the first painted line.
  for (int32_t i = 0; i < count; ++i) {
    if (!rtfpage->GetLine(i, Line)) break;
    TParagraph* par = Line.Par;
    ResetEventOutputs();
    if ((PaintPass & 2) != 0) FireLineEvent(zqBeforeLineText, par);
    if (par != nullptr && IsBandParagraph(par)) {
      PaintBandLabel(*this, par);
      continue;
    }
    if ((Line.lineflags & ZqLineOfCell) != 0) {
      // The row pass has already painted this line. Its borders wait for a pass of their own, so
      // that no background or text drawn later covers them.
      if (!WebTables) NeedBorderPass = true;
    } else {
      try {
        if (tagging && par != nullptr) {
          TParagraph* unit = TagUnitOf(par);
          // Lines of one paragraph, or of paragraphs in one cell, share a unit and so one tag.
          // Command 3015 is written only if a unit is still open when another begins.
          if (unit != TagParagraph) {
            if (TagParagraph != nullptr) WriteMetaCommand(DC, 3015, RECT{}, AnsiString());
            WriteTableTags(*this, par);
            const int32_t first = par->LineOffset(Line.LineNr);
            const int32_t last = std::min(par->LineEndOffset(Line.LineNr), par->CharCount - 1);
            if (first <= last) {
              const int32_t styleNo = par->BaseStyleNr();
              const UnicodeString text =
                  styleNo > 0 ? u"/StyNo " + IntToStr(styleNo) + u";" : UnicodeString();
              WriteMetaTagCommand(DC, 3014, 8, static_cast<int32_t>(par->IDPTR()), 0, RECT{},
                                  par->prop.Contains(paprIsTable) ? u"TD" : u"P", text);
              TagParagraph = unit;
            } else {
              // A line without characters opens no tag. Keeping null here means that no 3015 is
              // written later for a tag that was never begun.
              TagParagraph = nullptr;
            }
          }
        }
        // PaintParLine itself catches standard exceptions inside its passes. What arrives here
        // comes from the tagging, from its preparation before the passes, or is of another type.
        if (!IgnoreOutput) PaintParLine(rtfpage, i, false, 0);
      } catch (const std::exception& e) {
        // One broken line must not cost the page; the fault goes to the
        // debug output so it is not lost.
        ZqDebugOutput(u"Paint line " + IntToStr(i) + u": " + Utf8Decode(e.what()));
      } catch (...) {
        ZqDebugOutput(u"Paint line " + IntToStr(i) + u": unknown failure");
      }
    }
    if ((PaintPass & 2) != 0) FireLineEvent(zqAfterLineText, par);
    if (WebAbort) return;
  }

  // Dynamic objects of this engine: unused ones go after the walk.
  for (TZqVirtPageDynamicObject& d : rtfpage->DynamicObjects) {
    // Only the objects of this engine are marked, so those of another owner on the same page keep
    // their state.
    if (d.Owner == &E) d.Used = false;
  }
  for (int32_t i = 0; i < count; ++i) PrepareDynamicObjects(*this, i);
  rtfpage->FreeDynamicObject(&E, true, false);
  if (tagging && TagParagraph != nullptr) WriteMetaCommand(DC, 3015, RECT{}, AnsiString());
  TagParagraph = nullptr;

  // Border pass.
  if (!NeedBorderPass && !WebTables) return;
  for (int32_t i = 0; i < count; ++i) {
    if (!rtfpage->GetLine(i, Line)) break;
    // GetLine delivers the position without the offsets. PaintParLine adds them to its own copy,
    // so they are added again here to make the borders meet the cells.
    if (XOffset > 0) Line.x += XOffset;
    if (YOffset > 0) Line.Y += YOffset;
    if (WebTables) continue;
    if ((Line.lineflags & ZqLineOfCell) != 0) {
      ResetEventOutputs();
      if ((PaintPass & 2) != 0) FireLineEvent(zqBeforeLineBorders, Line.Par);
      BorderLineIndex = i;
      if (!IgnoreOutput) DrawRowBorders(*this);
    }
    ResetEventOutputs();
    if ((PaintPass & 2) != 0) FireLineEvent(zqAfterLineBorders, Line.Par);
  }
}

// The rectangle starts as the whole page and is inset by 0.6 cm, which is 23 pixels at 96 per
// inch. With sides of one direction only, the inset applies to that direction and the lines run to
// the page edges: a left border alone spans the full height. Without the header or footer option
// the rectangle is cut back to leave that area outside.
void TZqPagePainter::PaintSectionPageBorder() {
  if (Rec.Modes.Contains(zqNoYMargins)) return;
  TZqRTFSectionProps* section = E.RTFData()->GetSectionProps(rtfpage->FPageSectionID);
  if (section == nullptr) return;
  const TZqPageFrameProps& f = section->PageFrame();
  if (!f.Contains(zqpag_Enabled)) return;
  RECT r{0, 0, rtfpage->FWidth, rtfpage->FHeight};
  TPen& pen = DestCanvas->Pen();
  pen.SetWidth(XRes / 45);
  pen.SetColor(clBlack);
  pen.SetStyle(psSolid);
  DestCanvas->Brush().SetStyle(bsClear);
  const int32_t dx = RoundToInt(E.FCurrentXPixelsPerInch / 2.54 * 0.6);
  const int32_t dy = RoundToInt(E.FCurrentYPixelsPerInch / 2.54 * 0.6);
  const bool vertical = f.Contains(zqpag_Top) || f.Contains(zqpag_Bottom);
  const bool horizontal = f.Contains(zqpag_Left) || f.Contains(zqpag_Right);
  if (!vertical) {
    r.left += dx;
    r.right -= dx;
  } else if (!horizontal) {
    r.top += dy;
    r.bottom -= dy;
  } else {
    r.left += dx;
    r.right -= dx;
    r.top += dy;
    r.bottom -= dy;
  }
  if (!f.Contains(zqpag_Header) && HeaderRect.bottom > r.top) r.top = HeaderRect.bottom;
  if (!f.Contains(zqpag_Footer) && FooterRect.top > 0 && FooterRect.top < r.bottom) {
    r.bottom = FooterRect.top;
  }
  // Four sides are drawn as one rectangle, which gives joined corners; any smaller choice is drawn
  // side by side below.
  if (f.Contains(zqpag_Left) && f.Contains(zqpag_Right) && f.Contains(zqpag_Top) &&
      f.Contains(zqpag_Bottom)) {
    DestCanvas->Rectangle(r);
    return;
  }
  if (f.Contains(zqpag_Left)) {
    DestCanvas->MoveTo(r.left, r.top);
    DestCanvas->LineTo(r.left, r.bottom);
  }
  if (f.Contains(zqpag_Right)) {
    DestCanvas->MoveTo(r.right, r.top);
    DestCanvas->LineTo(r.right, r.bottom);
  }
  if (f.Contains(zqpag_Top)) {
    DestCanvas->MoveTo(r.left, r.top);
    DestCanvas->LineTo(r.right, r.top);
  }
  if (f.Contains(zqpag_Bottom)) {
    DestCanvas->MoveTo(r.left, r.bottom);
    DestCanvas->LineTo(r.right, r.bottom);
  }
}
