// The number or bullet in front of the first line of a numbered
// paragraph, and a tab character with its fill characters, its arrow or
// its show-code mark. Both draw directly on the canvas, not through the
// run buffer.
#include <cmath>
#include <string>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"
#include "source/paint/ZqPagePainter.h"

namespace {

// Paints what stands outside the ordinary text runs of a line, working on the canvas and line
// state held by TZqPagePainter. Bit 1 of PaintPass governs the number's background and the
// selection, bit 2 the glyphs and lines. PaintNumber takes the attributes of the first visible
// character, lays the numbering style over them, draws, and then sets the character's attributes
// again for the text that follows. PaintTabFill finds the stop, paints the tab's cell and only
// then draws the fill. Where it alters the font it sets PrevRunAttr to -1, so the remembered run
// attribute no longer vouches for the canvas.
bool Printing(const TZqPagePainter& p) {
  return p.PaintMode.Contains(zqpOutputToPrinter) || p.ForPdf;
}

// The first position of the paragraph that takes room (the paragraph's
// last one when none does; 0 for an empty paragraph).
int32_t FirstVisiblePos(TParagraph* par) {
  // CharPos may hold fewer entries than CharCount, so the smaller of the two bounds the search.
  // Widths of 0, 0 and 120 answer position 2.
  const int32_t n = std::min<int32_t>(par->CharCount, static_cast<int32_t>(par->CharPos.size()));
  for (int32_t i = 0; i < n; ++i) {
    if (par->CharPos[static_cast<size_t>(i)].Width != 0) return i;
  }
  return par->CharCount > 0 ? par->CharCount - 1 : 0;
}

void SetPositionAttr(TZqPagePainter& p, TParagraph* par, int32_t pos) {
  // The number counts as hot only if the hot range begins with the paragraph's first character and
  // is not empty.
  const bool hot = !p.NoHotRange && p.HotStartPos == 0 && p.HotEndPos > 0;
  // An empty paragraph has no character at pos 0; a blank takes its place.
  const char16_t ch = pos < par->CharCount ? par->CharItem[static_cast<size_t>(pos)] : u' ';
  p.E.SetCanvasAttr(par, pos, p.DestCanvas, hot, Printing(p), p.CanvasAttr, p.AttrStack.get(),
                    false, false, ch);
  // White text is left white in the all-black mode. The test has to follow SetCanvasAttr, which
  // sets the colour being looked at.
  if (p.PaintMode.Contains(zqpAllFontsAreBlack) &&
      ColorToRGB(p.DestCanvas->Font().Color()) != clWhite) {
    p.DestCanvas->Font().SetColor(clBlack);
  }
}

// The numbering style's font, colour and size on the canvas; answers the
// indent of the number (from the line's start to the text).
int32_t ApplyNumberStyle(TZqPagePainter& p, TParagraph* par, TZqTextStyle* numStyle,
                         const UnicodeString& text) {
  TZqRTFDataCollectionBase* data = p.E.RTFData();
  TZqRTFProps* props = data->RTFProps();
  TFont& font = p.DestCanvas->Font();
  // The option decides which attribute codes are read: separate ones for the number, or the
  // ordinary character codes of the style.
  const bool byStyles = (data->FormatOptionsEx() & zqfNumberingControlledByStyles) != 0;
  const int32_t fontCode = byStyles ? ZqAT_NumberFONT : ZqAT_CharFont;
  const int32_t sizeCode = byStyles ? ZqAT_NumberFONTSIZE : ZqAT_CharFontSize;
  const int32_t colorCode = byStyles ? ZqAT_NumberFONTColor : ZqAT_CharColor;
  int32_t value = 0;
  // The font index is checked against the table before use; a bad one keeps the font of the first
  // character.
  if (props != nullptr && numStyle->AGet(fontCode, value) && value >= 0 &&
      value < props->FontMaxAnz()) {
    const bool symbol = props->GetFontIsSymbol(value);
    p.E.SetCanvasFontName(p.DestCanvas, p.E.MapFontName(props->GetFontName(value)), symbol ? 2 : 1);
    // Symbols and bullets drop styles such as bold or italic taken over from the text.
    if (symbol || text == u"\u2022") font.SetStyle(TFontStyles{});
  }
  if (props != nullptr && numStyle->AGet(colorCode, value)) {
    font.SetColor(props->GetColorTable(value));
  }
  if (numStyle->AGet(sizeCode, value) && value > 0) {
    // The size is in hundredths of a point: 1200 at 96 pixels per inch gives 12 * 96 / 72 = 16,
    // set as -16. A negative height means the character height without internal leading.
    int32_t res = props != nullptr ? props->YPixelsPerInch() : 0;
    if (res <= 0) res = p.E.FCurrentYPixelsPerInch;
    font.SetHeight(-static_cast<int32_t>(std::lround(value / 100.0 * res / 72)));
  }
  int32_t first = 0;
  // A negative first-line indent is a hanging one, and the number stands in that gap: -360 twips
  // at 96 pixels per inch answer 24 pixels.
  if (par->AGetInherited(ZqAT_IndentFirst, first) && first < 0) {
    return MulDiv(-first, p.E.FCurrentXPixelsPerInch, 1440);
  }
  return p.Line.txoff;
}

// The tab store whose cells an index of TabstopGetNext refers to: the
// paragraph's own, else the nearest base style's that has stops.
TZqTextStyle* TabStore(TParagraph* par) {
  // The walk ends at the first style with stops, at the end of the chain, at a style based on
  // itself, or after 32 steps, which also breaks longer cycles. The answer is not null, but it may
  // be a style without stops.
  TZqTextStyle* s = par;
  for (int32_t depth = 0; depth < 32 && s->TabstopCount() == 0; ++depth) {
    TZqTextStyle* base = s->ABaseStyle();
    if (base == nullptr || base == s) break;
    s = base;
  }
  return s;
}

}  // namespace

namespace ZqPaintSteps {

void PaintNumber(TZqPagePainter& p, TParagraph* par) {
  // Only the first line of a paragraph with a positive number gets one.
  if (p.Line.LineNr != 0 || par->Number <= 0) return;
  TZqRTFEnginePaint& E = p.E;
  TCanvas* canvas = p.DestCanvas;
  const int32_t firstPos = FirstVisiblePos(par);
  // Set before the numbering style, which overrides only the attributes it defines; the rest comes
  // from the text.
  SetPositionAttr(p, par, firstPos);

  TZqTextStyle* numStyle = nullptr;
  const UnicodeString text = E.GetNumberText(par, numStyle);
  int32_t indent = 0;
  // Without a style, or in a hidden paragraph, the character's attributes stay and the indent is
  // 0.
  if (numStyle != nullptr && !par->Hidden()) indent = ApplyNumberStyle(p, par, numStyle, text);

  TBrush& brush = canvas->Brush();
  if (p.PaintMode.Contains(zqpPaintAllParBackground) && (p.PaintPass & 1) != 0) {
    // Colour and style are put back afterwards, since the text output below still uses this brush.
    const TColor keepColor = brush.Color();
    const TBrushStyle keepStyle = brush.Style();
    brush.SetStyle(bsSolid);
    brush.SetColor(p.ParBackgroundColor);
    // Covers the strip from the number's start to where the text of the line begins.
    p.FillPageRect(p.CurrentX - indent, p.Line.Y, p.Line.x + p.Line.txoff, p.Line.Y + p.Line.h);
    brush.SetColor(keepColor);
    brush.SetStyle(keepStyle);
  }

  if (!text.empty() && (p.PaintPass & 2) != 0) {
    const int32_t alignment = par->AGetDefInherited(ZqAT_Alignment, 0);
    // In right-to-left paragraphs and those with alignment 1 or 2, the first character's offset
    // tells where the text really starts, and the number is set back from it by the indent. An
    // empty paragraph has no such character and takes the other branch.
    if (par->CharCount > 0 &&
        (par->prop.Contains(paprRightToLeft) || alignment == 1 || alignment == 2)) {
      const int32_t xoff = par->CharPos.empty() ? 0 : par->CharPos[0].xoff;
      canvas->TextOut(p.CurrentX + xoff - indent, p.BaselineY, text);
    } else {
      // The two indents add up to the number's place: left 720 and first -360 make 360 twips, or
      // 24 pixels at 96 per inch.
      int32_t start =
          par->AGetDefInherited(ZqAT_IndentFirst, 0) + par->AGetDefInherited(ZqAT_IndentLeft, 0);
      if (start != 0) start = MulDiv(start, E.FCurrentXPixelsPerInch, 1440);
      // Moves the painter to the start of the text; the number itself is placed by left and not by
      // CurrentX.
      p.CurrentX = p.Line.x + p.Line.txoff;
      const int32_t left = p.Line.x + start;
      const TZqPaintNumberModes& mode = E._PaintNumberMode;
      if (mode.Contains(zqnumPaintBackground)) {
        int32_t level = 0;
        bool skip = false;
        TZqRTFNumberingStyle* element = nullptr;
        if (numStyle != nullptr) par->GetNumberStyleEx(level, skip, element);
        // element stays null without a numbering style, and then nothing is highlighted. Group 0
        // matches no group, even when the element's own group is 0.
        const bool hit =
            element != nullptr &&
            ((mode.Contains(zqnumHighlightNumGroup) && E._PaintNumberGroup != 0 &&
              element->Group() == E._PaintNumberGroup) ||
             (mode.Contains(zqnumHighlightNumId) && element->StyleID() == E._PaintNumberID));
        if (hit) {
          const int32_t tw = canvas->TextWidth(text);
          // The element with the chosen id gets a framed box, even if it was hit through its
          // group; the others of the group get a plain fill.
          if (element->StyleID() == E._PaintNumberID) {
            TPen& pen = canvas->Pen();
            brush.SetStyle(bsSolid);
            brush.SetColor(LightenColor(E.FHighLightColor, 80));
            pen.SetStyle(psSolid);
            pen.SetWidth(0);
            pen.SetColor(E.FHighLightTextColor);
            canvas->Rectangle(left - 1, p.Line.Y - 1, left + tw + 2, p.Line.Y + p.Line.h + 2);
          } else {
            brush.SetStyle(bsSolid);
            brush.SetColor(LightenColor(E.FHighLightColor, 40));
            canvas->FillRect(RECT{left, p.Line.Y, left + tw, p.Line.Y + p.Line.h});
          }
          // A clear brush lets the text output leave the highlight beneath it standing.
          brush.SetStyle(bsClear);
        }
      }
      canvas->TextOut(left, p.BaselineY, text);
    }
  }
  // The numbering style may have changed name, charset, size and colour. The attributes of
  // firstPos are applied again so that the first text run does not inherit them.
  canvas->Font().SetCharset(1);
  SetPositionAttr(p, par, firstPos);
}

void PaintTabFill(TZqPagePainter& p, TParagraph* par, int32_t pos) {
  TZqRTFEnginePaint& E = p.E;
  TCanvas* canvas = p.DestCanvas;
  TZqRTFProps* props = E.RTFData()->RTFProps();
  // The fallback of 1440 makes one pixel equal one twip and keeps the conversions below from
  // dividing by zero.
  const int32_t xres = E.FCurrentXPixelsPerInch > 0 ? E.FCurrentXPixelsPerInch : 1440;
  const TZqCharPos cp = pos < static_cast<int32_t>(par->CharPos.size())
                            ? par->CharPos[static_cast<size_t>(pos)]
                            : TZqCharPos{};
  const int32_t width = cp.Width;
  const int32_t cx = p.CurrentX;

  // The stop the tab reaches, and its fill.
  TTabFill fill = tkNoFill;
  int32_t fillColor = 0;
  {
    // The search works in twips from the start of the line and begins 10 beyond the tab: a tab 96
    // pixels into the line at 96 per inch searches from 1450.
    const int32_t after = MulDiv(cx - p.Line.x, 1440, xres) + 10;
    const int32_t until = MulDiv(p.Line.w, 1440, xres);
    int32_t value = 0;
    TTabKind kind = tkLeft;
    const int32_t index = par->TabstopGetNext(after, until, value, kind, 0);
    // A negative index means that no stop was found; fill stays tkNoFill, and at most the
    // show-code mark is drawn.
    if (index >= 0) {
      int32_t position = 0;
      TabStore(par)->TabstopGet(index, position, kind, fill, fillColor);
    }
  }
  TFont& font = canvas->Font();
  // The height has to change before the fill characters are measured, because their count depends
  // on the enlarged width.
  if (fill == tkTHyphen) {
    font.SetHeight(static_cast<int32_t>(std::lround(font.Height() * 1.3)));
    p.PrevRunAttr = -1;
  }

  // The tab's cell: the brush of its run, or the selection.
  TBrush& brush = canvas->Brush();
  if (!p.RTLRun) {
    // The selection includes SelStartPos but not SelEndPos, and is painted only in a pass with bit
    // 1.
    const bool selected = !p.InvertSelection && !p.NoSelectionInLine && (p.PaintPass & 1) != 0 &&
                          pos >= p.SelStartPos && pos < p.SelEndPos;
    const bool paintAll = p.PaintMode.Contains(zqpPaintAllParBackground);
    if (!selected) {
      if (brush.Style() != bsClear || paintAll) {
        const TColor keepColor = brush.Color();
        const TBrushStyle keepStyle = brush.Style();
        // A run's own brush colour wins; the paragraph background is used only where the run has
        // none.
        if (brush.Style() == bsClear) {
          brush.SetStyle(bsSolid);
          brush.SetColor(p.ParBackgroundColor);
        }
        int32_t advance = width;
        if (paintAll && pos != par->CharCount - 1 &&
            pos + 1 < static_cast<int32_t>(par->CharPos.size())) {
          advance = par->CharPos[static_cast<size_t>(pos + 1)].xoff;
        }
        // An unselected cell is as high as the tab itself, measured from its baseline, while a
        // selected one below fills the whole line height.
        const int32_t top = p.BaselineY - cp.BASE;
        p.FillPageRect(cx, top, cx + advance, top + cp.Height);
        brush.SetColor(keepColor);
        brush.SetStyle(keepStyle);
      }
    } else {
      brush.SetStyle(bsSolid);
      brush.SetColor(E.FHighLightColor);
      p.FillPageRect(cx, p.Line.Y, cx + width, p.Line.Y + p.Line.h);
      // Set before the fill is drawn, so dots or an arrow without a colour of their own appear in
      // the selection's text colour.
      font.SetColor(E.FHighLightTextColor);
      p.InSelectionRun = true;
      E._HasSelectionPaint = true;
      p.PrevRunAttr = -1;
    }
  }
  // A background-only pass ends here, before the pen is touched, so there is nothing to restore.
  if ((p.PaintPass & 2) == 0) return;

  TPen& pen = canvas->Pen();
  const TColor keepPenColor = pen.Color();
  const int32_t keepPenWidth = pen.Width();
  const TPenStyle keepPenStyle = pen.Style();
  // Colour 0 stands for the font's colour, read only now because the selection may have changed
  // it.
  const TColor fillTo =
      fillColor != 0 && props != nullptr ? props->GetColorTable(fillColor) : font.Color();
  const int32_t by = p.BaselineY;
  if (fill == tkArrow) {
    pen.SetStyle(psSolid);
    pen.SetColor(fillTo);
    pen.SetWidth(1);
    // 72 twips are 5 pixels at 96 per inch. The shaft runs that far above the baseline, and the
    // head reaches from twice that height down to the baseline.
    const int32_t d = MulDiv(72, xres, 1440);
    canvas->MoveTo(cx, by - d);
    canvas->LineTo(cx + width, by - d);
    canvas->MoveTo(cx + width - d, by - 2 * d);
    canvas->LineTo(cx + width, by - d);
    canvas->LineTo(cx + width - d, by);
  } else if (fill != tkNoFill) {
    // Indexed by the numeric value of fill, so the order must follow TTabFill, and a new kind
    // needs an entry here.
    static constexpr char16_t kFillChar[] = {0, u'.', u'.', u'-', u'_', u'-', u'='};
    const char16_t ch = kFillChar[static_cast<size_t>(fill)];
    if (fillColor != 0) {
      font.SetColor(fillTo);
      p.PrevRunAttr = -1;
    }
    const std::u16string one(1, ch);
    const int32_t w1 = canvas->TextWidth(one);
    // Only whole characters are drawn, and a zero character width gives none instead of a division
    // by zero.
    const int32_t count = w1 > 0 ? width / w1 : 0;
    if (count > 0) {
      const std::u16string all(static_cast<size_t>(count), ch);
      // The row is aligned to the right end of the tab, so leaders of different lengths end at the
      // same place. For a width of 100 and characters of 7, 14 of them take 98 and start at cx +
      // 1.
      int32_t fx = cx + width - canvas->TextWidth(all) - 1;
      const int32_t fy = fill == tkMDots ? by - canvas->TextHeight(u"a") / 3 : by;
      // Each character is put out singly, which fixes the step at exactly w1.
      for (int32_t i = 0; i < count; ++i, fx += w1) canvas->TextOut(fx, fy, one);
    }
  } else if (p.PaintMode.Contains(zqpShowSymbolsOptional) && E.FViewOptions.Contains(zqShowTAB)) {
    pen.SetStyle(psSolid);
    pen.SetColor(font.Color());
    pen.SetWidth(0);
    // At 96 pixels per inch the mark lies 4 pixels above the baseline and ends 3 short of the
    // tab's right edge, which leaves a gap before the next character.
    const int32_t d = xres / 20;
    const int32_t e = xres / 30;
    canvas->MoveTo(cx, by - d);
    canvas->LineTo(cx + width - e, by - d);
    canvas->MoveTo(cx + width - 2 * e, by - d - e);
    canvas->LineTo(cx + width - e, by - d);
    canvas->LineTo(cx + width - 2 * e, by - d + e);
  }
  // All three drawing branches end here, so the pen goes back as it came; the font is not
  // restored.
  pen.SetColor(keepPenColor);
  pen.SetWidth(keepPenWidth);
  pen.SetStyle(keepPenStyle);
}

}  // namespace ZqPaintSteps
