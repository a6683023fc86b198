// The line painter: one laid-out line of a paragraph, in a background
// pass and a text pass (or both at once), on the canvas of the running
// page painting. The character walk lives in the runs file beside this.
#include <algorithm>
#include <climits>
#include <exception>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqMetaCommands.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFDataCursorKinds.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqPagePainter.h"

namespace {

// Keeps the canvas brush and the engine's standard text colour as the line
// found them, however the pass ends.
class TZqLineStateKeeper {
public:
  // One keeper is made for each pass, outside the try block. Brush and text colour therefore come
  // back after a normal end, after a continue and after a caught exception. Pen and font are not
  // kept.
  TZqLineStateKeeper(TZqPagePainter& p)
      : FP(p),
        FColor(p.DestCanvas->Brush().Color()),
        FStyle(p.DestCanvas->Brush().Style()),
        FText(p.E.FStandardTextColor) {}
  ~TZqLineStateKeeper() {
    FP.DestCanvas->Brush().SetColor(FColor);
    FP.DestCanvas->Brush().SetStyle(FStyle);
    FP.E.FStandardTextColor = FText;
  }
  // A copy would write the saved values back a second time, possibly over newer ones.
  TZqLineStateKeeper(const TZqLineStateKeeper&) = delete;
  TZqLineStateKeeper& operator=(const TZqLineStateKeeper&) = delete;

private:
  TZqPagePainter& FP;
  TColor FColor;
  TBrushStyle FStyle;
  TColor FText;
};

// The paragraph's text objects that show computed text.
bool HasTextObjects(TParagraph* par) {
  for (int32_t i = 0; i < static_cast<int32_t>(par->_CharObjectIndex.size()); ++i) {
    // An entry of 0 means that the character carries no object.
    if (par->_CharObjectIndex[static_cast<size_t>(i)] == 0) continue;
    if (TZqTextObj* o = par->GetObjectRef(i); o != nullptr && o->ObjType() == zqobjTextObject) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Paints the line held in the member Line, which the caller fills beforehand; LineIndex is merely
// passed on. Each pass sets up the line's state, skips lines outside the clip band, paints the
// background and then the text through PaintLineText. Afterwards PaintPass keeps its last value,
// and LinePasses reads its text bit to decide whether events are due.
void TZqPagePainter::PaintParLine(TZqVirtPage* page, int32_t LineIndex, bool IsCell,
                                  int32_t FrameYOffset) {
  // Frames hand their lines over already shifted; their offset is what
  // objects placed relative to paragraph or page take off.
  LineFrameYOffset = FrameYOffset;
  TParagraph* par = Line.Par;
  if (par == nullptr) return;
  if ((Line.lineflags & ZqLineSkipWhenFlat) != 0 && Line.h == 0) return;
  TZqRTFDataCollectionBase* data = E.RTFData();
  TZqRTFDataCursor* cursor = data->Cursor();
  const bool savedRTLRun = RTLRun;
  const bool paintAll = PaintMode.Contains(zqpPaintAllParBackground);

  if (Line.LineNr == 0 && OnDesk) ZqPaintSteps::RegisterPopupRects(*this, par);
  // The character positions must cover the whole paragraph before a pass begins, because
  // InvertLineSelection reads them by character index.
  if (static_cast<int32_t>(par->CharPos.size()) < par->CharCount) par->NeedCharPos();

  const bool onePass = ForPdf || par->ParagraphType() == zqIsTextBoxPar ||
                       E.FViewOptions.Contains(zqDisable2PassPaint) ||
                       data->FAsWebpage.Contains(zqFormatAsWebpage);
  // Bit 1 of PaintPass stands for the background and bit 2 for the text. Starting at 2, the loop
  // runs once with 3, both together. Starting at 0, it runs with 1 and then with 2.
  PaintPass = onePass ? 2 : 0;
  // Right-to-left documents painted in one pass show their selection by
  // inverting it after the line; the text colour of the hook holds for the
  // line.
  InvertSelection = onePass && E._RTLSupport();
  OverrideTextColor = TextColorOverride;
  const TZqVirtPageImageLineRef lineAsGiven = Line;

  do {
    ++PaintPass;
    // Each pass adds the offsets to Line, so it has to start from the position as given. With an
    // XOffset of 10 the text would otherwise land 10 pixels to the right of its background.
    Line = lineAsGiven;
    TZqLineStateKeeper keeper(*this);
    try {
      const bool background = (PaintPass & 1) != 0;
      const bool text = (PaintPass & 2) != 0;
      if (background) {
        if (paintAll && (Line.lineflags & ZqLineOfCell) != 0) {
          if (TParagraph* cell = par->prop.Contains(paprIsTable) ? par : par->ParentCell()) {
            // Stored before the clip test, so cells that are not painted have a bottom as well.
            // PaintLayers uses it later to fill the cell area.
            cell->_Y1 = std::max(0, Line.Y + Line.h + Line.extrah);
          }
        }
        if (E._FilterPar != nullptr && E._FilterPar != par) continue;
        if ((data->FormatOptionsEx() & zqfIgnoreSoftPagebreaks) != 0 &&
            Line.Y + Line.h > page->FHeight) {
          continue;
        }
        const bool spacing = par->prop.Contains(paprHasCharSpacing);
        // The state outlasts the line, so a command goes to the PDF output just where the setting
        // changes from one line to the next.
        if (spacing != CharSpacingOpen) {
          CharSpacingOpen = spacing;
          if (ForPdf) WriteMetaCommand(DC, spacing ? 604 : 605, RECT{}, AnsiString());
        }
        if (par->prop.Contains(paprRightToLeft) && data->RTLAlwaysRightAligned) {
          ParAlignment = 2;
        } else {
          ParAlignment = par->AGetDefInherited(ZqAT_Alignment, 0);
        }
        if (Line.LineNr == 0 && PaintingFrame && !E._DontUpdateObjInHeaderFooter) {
          const bool rtlRight = par->prop.Contains(paprRightToLeft) && data->RTLAlwaysRightAligned;
          // Only a line whose start depends on its width needs this. When the page number grows
          // from 9 to 10, a right-aligned line has to begin further to the left.
          if ((rtlRight || ParAlignment == 1 || ParAlignment == 2) && HasTextObjects(par)) {
            MeasureForThisPage(par);
          }
        }
        HasArabic = par->State().Contains(zqstHasArabicText);
        RTLRun = par->prop.Contains(paprRightToLeft) && HasArabic;
        RTLLeftward = false;
        // Kerning is off for any paragraph with Arabic text, whatever its direction. Like the
        // alignment, it is set in the background pass and stays in a member for a separate text
        // pass.
        Kerning = !RTLRun && (data->FormatOptionsEx2() & zqfUseKerning) != 0 && !HasArabic;
      }
      LineStartPos = par->LineOffset(Line.LineNr);
      // The end is inclusive. An empty paragraph has no last character and gets -1 here, which
      // lies below the start, so loops from start to end do not run.
      LineEndPos = std::min(par->LineEndOffset(Line.LineNr), par->CharCount - 1);
      if (XOffset > 0) Line.x += XOffset;
      if (YOffset > 0) Line.Y += YOffset;

      // Clipping to the band that needs painting.
      if (PaintPageMode.Contains(zqDrawFunctionMode)) {
        // In this mode a line must fit completely. With ClipY 100 and ClipH 200, a line from 280
        // to 310 is left out, and FPaintAll turns false to tell that not everything was painted.
        if (ClipY != -1 && Line.Y < ClipY) continue;
        if (ClipY != -1 && ClipH != -1 && Line.Y + Line.h > ClipY + ClipH) {
          E.FPaintAll = false;
          continue;
        }
      } else if (ClipY != -1 && ClipH != -1) {
        // Here a line is painted as soon as it touches the band. For a band from 100 to 300, a
        // line that ends at 99 is above, and one that ends at 100 still counts.
        const bool above = Line.Y + Line.h + Line.extrah < ClipY;
        const bool below = Line.Y > ClipY + ClipH;
        if (below && paintAll && (Line.lineflags & ZqLineOfCell) != 0) {
          if (TParagraph* cell = par->prop.Contains(paprIsTable) ? par : par->ParentCell()) {
            // Equal values give the cell a height of 0, so PaintLayers does not fill it.
            cell->_Y = cell->_Y1;
          }
        }
        if (above || below) continue;
      }
      E._PaintBottomPos = std::max(E._PaintBottomPos, Line.Y + Line.h);
      // FillPaperAround takes this span as the area covered by text. Lines that were clipped away
      // have not reached this point and do not widen it.
      PaintedTop = std::min(PaintedTop, Line.Y);
      PaintedBottom = std::max(PaintedBottom, Line.Y + Line.h + Line.extrah);

      if (par->prop.Contains(paprNeedPreparePaintEvent)) {
        TObject* sender = dynamic_cast<TObject*>(E.OwnerControl());
        if (E._InternOnPrepareParForPaint)
          E._InternOnPrepareParForPaint(sender, &E, par->RTFDataBlock(), par);
        if (E.FOnPrepareParForPaint) E.FOnPrepareParForPaint(sender, &E, par->RTFDataBlock(), par);
        // Cleared once the handlers have run, so they are not called again for the second pass or
        // the next line until the flag is set anew.
        par->prop.Exclude(paprNeedPreparePaintEvent);
      }
      TZqRTFDataBlock* block = par->RTFDataBlock();
      // A paragraph without a block gets 8, which fails the test for at most 7 and so turns
      // spelling marks off.
      const int32_t kind = block != nullptr ? static_cast<int32_t>(block->Kind()) : 8;
      const bool spell =
          kind <= 7 && MisspellKinds.Contains(static_cast<TZqPagePropertyKind>(kind));
      RunMask = spell ? 0x7CFFFFFFu : 0x70FFFFFFu;
      if (spell && par->prop.Contains(paprNeedSpellCheckBeforePaint)) {
        E.SpellcheckPar(par, false, false);
      }
      // The resolution of the page replaces that of the engine before indents are converted; a
      // page without one leaves the engine's values as they are.
      if (page->FYPixelsPerInch > 0) E.FCurrentYPixelsPerInch = page->FYPixelsPerInch;
      if (page->FXPixelsPerInch > 0) E.FCurrentXPixelsPerInch = page->FXPixelsPerInch;

      AttrStack->Clear();
      if (par->CharCount > 0) par->AGetBaseAndSpan(*AttrStack, LineStartPos);
      // Each pass walks the line from its start, so an underline or a spelling wave left open
      // before must not run on into it.
      PendingMisspell = PendingUnderline = 0;
      UnderlineStartX = MisspellStartX = 0;
      PrevRunAttr = -1;
      ParBackgroundColor = clWhite;
      WholeLineSelected = false;

      // The background gets a position of its own because border indents narrow only the filled
      // area, while the text keeps its place.
      BgLine = Line;
      int32_t leftIndent = 0, rightIndent = 0;
      if (par->CalcBorderLeftRightIndent(leftIndent, rightIndent)) {
        rightIndent = par->prop.Contains(paprIsTable)
                          ? 0
                          : MulDiv(rightIndent, E.FCurrentXPixelsPerInch, 1440);
        // Indents are in twips, 1440 to the inch: 144 twips at 96 pixels per inch are 9.6, which
        // MulDiv rounds to 10. Cells do not use the right indent.
        leftIndent = MulDiv(leftIndent, E.FCurrentXPixelsPerInch, 1440);
        BgLine.x += leftIndent;
        BgLine.w = std::max(0, BgLine.w - leftIndent - rightIndent);
      }
      if (par->prop.Contains(paprCellIsSelected)) {
        const bool cellSelection = cursor != nullptr && cursor->parblock_count != 0 &&
                                   cursor->RTFData() == par->RTFDataBlock() &&
                                   cursor->block_s_par != nullptr && cursor->block_e_par != nullptr;
        // The mark of a selected cell counts only while the cursor holds a selection in the same
        // block with both ends set. A leftover mark is removed here, so painting also tidies the
        // flags.
        if (!cellSelection) {
          par->prop.Exclude(paprCellIsSelected);
          par->prop.Exclude(paprIsSelected);
        }
      }
      if (cursor == nullptr || cursor->block_e_par == nullptr) par->prop.Exclude(paprIsSelected);

      LineBackground(par);

      // A background image of the paragraph style, else of its base style.
      if (TZqRTFStyleCollection* styles =
              data->RTFProps() != nullptr ? data->RTFProps()->ParStyles() : nullptr) {
        TZqTextStyle* style = styles->GetTextStyle(par->BaseStyleNr());
        if (style != nullptr && style->BackgroundImage() == nullptr) {
          // The search goes up one level only; a picture at the base of the base style is not
          // found.
          style = style->ABaseStyle();
        }
        if (style != nullptr && style->BackgroundImage() != nullptr) {
          TZqTextObjectPaintModes modes;
          style->BackgroundImage()->PaintAsBackground(
              DestCanvas, RECT{Line.x, Line.Y, Line.x + Line.w, Line.Y + Line.h + Line.extrah}, 0,
              0, nullptr, style->BackgroundImageMode(), modes, E.FCurrentXPixelsPerInch,
              E.FCurrentYPixelsPerInch, page, LineIndex, IsCell);
        }
      }
      DestCanvas->Pen().SetColor(clBlack);

      ZqPaintSteps::PaintSectionMarker(*this, par);
      ZqPaintSteps::PaintColumnBreakMarker(*this, par);
      ZqPaintSteps::PaintXMLTagLabel(*this, par);
      if ((Line.lineflags & ZqLineOnlyLabels) == 0) {
        // A table row has no text of its own. Its cells come as separate lines, so it gets just
        // the row indicator.
        if (par->ParagraphType() != zqIsTableRow) {
          if (par->prop.Contains(paprIsTable) || par->ParentCell() != nullptr) {
            ZqPaintSteps::PaintTableCaption(*this, par);
          } else {
            ZqPaintSteps::DrawParagraphBorders(*this, par);
          }
          PaintLineText(par, page, LineIndex, IsCell);
        } else {
          ZqPaintSteps::PaintRowIndicator(*this, par);
        }
      }
      if (text) {
        // Inverting has to wait until the text is on the canvas. The text bit is set in exactly
        // one pass, which matters because a second inversion would undo the first.
        InvertLineSelection(par);
        if (PendingMisspell > 0) DrawMisspellWave(PendingMisspell == 1 ? clRed : clGreen);
      }
      PrevRunAttr = -1;
      ZqPaintSteps::PaintDebugRects(*this, par);
      if ((Line.lineflags & ZqLineNoLabels) == 0) ZqPaintSteps::PaintParLabels(*this, par);
    } catch (const std::exception& e) {
      // A fault inside a pass ends that pass only.
      ZqDebugOutput(u"Paint pass " + IntToStr(PaintPass) + u": " + Utf8Decode(e.what()));
    }
  } while (PaintPass < 2);
  RunLength = 0;
  RTLRun = savedRTLRun;
}

// Page-number fields of centred or right-aligned header and footer lines
// are measured again with the number of the page being painted.
void TZqPagePainter::MeasureForThisPage(TParagraph* par) {
  TZqRTFDataCollectionBase* data = E.RTFData();
  // The flag must not outlive this measurement, so it is cleared on the normal way out and also
  // before an exception is passed on.
  E._MeasureCurrentPageNumber = true;
  try {
    data->CurrentPaintPageNr = PaintPageNr;
    E.InitializePar(par->RTFDataBlock(), par, 0, par->CharCount);
    // New character widths alone do not move anything; formatting again places the line for the
    // new width.
    par->Reformat(true, 0, 0);
  } catch (...) {
    E._MeasureCurrentPageNumber = false;
    throw;
  }
  E._MeasureCurrentPageNumber = false;
}

// Whole-line selection and the paragraph background.
void TZqPagePainter::LineBackground(TParagraph* par) {
  TZqRTFDataCollectionBase* data = E.RTFData();
  TZqRTFDataCursor* cursor = data->Cursor();
  const bool background = (PaintPass & 1) != 0;
  const bool paintAll = PaintMode.Contains(zqpPaintAllParBackground);
  TBrush& brush = DestCanvas->Brush();
  const RECT bg{BgLine.x, BgLine.Y, BgLine.x + BgLine.w, BgLine.Y + BgLine.h + BgLine.extrah};
  if (E.FViewOptions.Contains(zqDontExtendSelectionToRightMargin)) return;
  const bool showSel = PaintMode.Contains(zqpShowSelection);
  const bool cellViews = E.FViewOptions.Contains(zqShowCurrentCellAsSelected) ||
                         E.FViewOptions.Contains(zqShowCurrentRowAsSelected) ||
                         E.FViewOptions.Contains(zqShowCurrentTableAsSelected);
  // Marks the line as selected in either pass but fills only with the background, and not when
  // whole backgrounds are painted. The brush ends up clear so that the text does not paint over
  // the fill.
  auto fillSelected = [&](TColor color) {
    WholeLineSelected = true;
    brush.SetStyle(bsSolid);
    brush.SetColor(color);
    if (!paintAll && background) FillPageRect(bg);
    brush.SetStyle(bsClear);
  };
  if (InvertSelection && showSel && par->prop.Contains(paprIsSelected) && !cellViews) {
    // Nothing is filled here. The mark tells InvertLineSelection to invert the whole line after
    // the text has been drawn.
    WholeLineSelected = true;
    return;
  }
  if (showSel && cursor != nullptr && cursor->active_paragraph != nullptr) {
    TParagraph* cell = par->prop.Contains(paprIsTable) ? par : par->ParentCell();
    TParagraph* cursorPar = cursor->active_paragraph;
    TParagraph* cursorCell =
        cursorPar->prop.Contains(paprIsTable) ? cursorPar : cursorPar->ParentCell();
    if (cell != nullptr && cursorCell != nullptr) {
      // With one of these views on, the cursor position decides what looks selected: the cursor's
      // table, row or cell. The selection mark of the paragraph is then not used, because both
      // branches for it ask for cellViews to be off.
      const bool hit = (E.FViewOptions.Contains(zqShowCurrentTableAsSelected) &&
                        cell->ParentTable() == cursorCell->ParentTable()) ||
                       (E.FViewOptions.Contains(zqShowCurrentRowAsSelected) &&
                        cell->ParentRow() == cursorCell->ParentRow()) ||
                       (E.FViewOptions.Contains(zqShowCurrentCellAsSelected) && cell == cursorCell);
      if (hit) {
        fillSelected(LightenColor(E.FHighLightColor, E.FHighLightCellShading));
        return;
      }
    }
  }
  if (!InvertSelection && showSel && par->prop.Contains(paprIsSelected) && !cellViews) {
    TColor color = E.FHighLightColor;
    // Only a shading from 1 to 99 lightens the colour; 0 and 100 leave the plain highlight colour.
    if (par->prop.Contains(paprCellIsSelected) && E.FHighLightCellShading > 0 &&
        E.FHighLightCellShading < 100) {
      color = LightenColor(E.FHighLightColor, E.FHighLightCellShading);
    }
    fillSelected(color);
    return;
  }
  if (WebBackgrounds || data->RTFProps() == nullptr) return;
  TColor bgColor = clWhite;
  int32_t shading = 0, alpha = 0;
  TGraphic* image = nullptr;
  TColor color = data->RTFProps()->AParColor(par, ParColorOverride, bgColor, shading, alpha, image);
  // Stored before the test for alpha, so the member holds the paragraph's own colour even when no
  // background is filled.
  ParBackgroundColor = color;
  if (alpha <= 0) return;
  const int32_t percent = MulDiv(alpha, 100, 255);
  // Alpha from 0 to 255 becomes a percentage, so 128 gives 50. If the paragraph colour is white,
  // the second colour delivered by AParColor is lightened in its place.
  color =
      ColorToRGB(color) == clWhite ? LightenColor(bgColor, percent) : LightenColor(color, percent);
  if (E.fbPaintInGray && ColorToRGB(color) != clWhite) color = 0xE0E0E0;
  brush.SetStyle(bsSolid);
  brush.SetColor(color);
  if (background) {
    RECT r = bg;
    // In PDF output the fill grows to the right and downwards so that it reaches into its
    // neighbour: by one pixel for cells, otherwise by a 72nd of an inch, which is 8 pixels at 600
    // per inch.
    if (ForPdf && par->ChildPar() == nullptr) {
      const int32_t more = par->ParentCell() != nullptr || par->prop.Contains(paprIsTable)
                               ? 1
                               : E.FCurrentYPixelsPerInch / 72;
      r.right += more;
      r.bottom += more;
    }
    FillPageRect(r);
  }
  brush.SetStyle(bsClear);
}

// The active row and the selection shown by inversion.
void TZqPagePainter::InvertLineSelection(TParagraph* par) {
  TZqRTFDataCursor* cursor = E.RTFData()->Cursor();
  if (E.FViewOptions.Contains(zqInvertActiveRow) && OnDesk && cursor != nullptr &&
      cursor->active_paragraph != nullptr) {
    TParagraph* row = par->ParentRow();
    if (row != nullptr && row == cursor->active_paragraph->ParentRow()) {
      TParagraph* cell = par->prop.Contains(paprIsTable) ? par : par->ParentCell();
      const bool isProtected = cell != nullptr && cell->AGetDefInherited(ZqAT_ParProtected, 0) != 0;
      // Protected cells stay as they are if the second option asks for it; the other cells of the
      // row are still inverted.
      if (!(E.FViewOptions.Contains(zqInvertActiveRowExceptForProtected) && isProtected)) {
        BitBlt(DC, Line.x, Line.Y, Line.w, Line.h + Line.extrah, nullptr, 0, 0, DSTINVERT);
      }
    }
  }
  if (!InvertSelection) return;
  if (WholeLineSelected) {
    BitBlt(DC, BgLine.x, BgLine.Y, BgLine.w, BgLine.h, nullptr, 0, 0, DSTINVERT);
    return;
  }
  // A selection of single characters is inverted only when background and text were painted in one
  // pass, and an empty line has nothing to invert.
  if (PaintPass != 3 || NoSelectionInLine || LineEndPos < LineStartPos) return;
  if (par->prop.Contains(paprRightToLeft)) {
    for (int32_t pos = LineStartPos; pos <= LineEndPos; ++pos) {
      // The selection end is exclusive: from 3 to 5, the characters 3 and 4 are inverted.
      if (pos < SelStartPos || pos >= SelEndPos) continue;
      int32_t cx = 0, ch = 0, cw = 0;
      // Right-to-left characters do not follow each other from left to right, so each position is
      // asked for separately; one without a position is left out.
      if (!par->GetRTLCursorPos(pos, cx, ch, cw)) continue;
      BitBlt(DC, Line.x + Line.txoff + cx, Line.Y, cw, Line.h, nullptr, 0, 0, DSTINVERT);
    }
    return;
  }
  int32_t cx = Line.x + Line.txoff + par->CharPos.at(static_cast<size_t>(LineStartPos)).xoff;
  for (int32_t pos = LineStartPos; pos <= LineEndPos; ++pos) {
    // The xoff of a character is its distance from the one before, so the width of a character
    // stands in its successor. With xoff 0, 10, 8 and a last Width of 7, the cells are 10, 8 and 7
    // wide and start at 0, 10 and 18. The last one must use Width, since its successor belongs to
    // another line or does not exist.
    const int32_t advance = pos < LineEndPos ? par->CharPos.at(static_cast<size_t>(pos + 1)).xoff
                                             : par->CharPos.at(static_cast<size_t>(pos)).Width;
    if (pos >= SelStartPos && pos < SelEndPos) {
      BitBlt(DC, cx, Line.Y, advance, Line.h, nullptr, 0, 0, DSTINVERT);
    }
    cx += advance;
  }
}
