// Output of a pending text run and the decorations of a line: underlines
// in their nineteen modes, strike-outs, misspelling waves, and the font
// colour rules of all-black and black-and-white printing.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqMetaCommands.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatformDraw.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFDataCursorKinds.h"
#include "source/paint/ZqPagePainter.h"
#include "source/paint/ZqRTFEnginePaintInternal.h"

// Vertical offsets in units of UnitU, negative ones above the base line. DrawWave takes one entry
// per step and starts again after the twelfth, so the last entry must lead back to the first
// without a jump. The heavy table has the smooth one's shape at twice the height.
const TZqWaveTable ZqSmoothWave = {0, -1, -2, -2, -2, -1, 0, 1, 2, 2, 2, 1};
const TZqWaveTable ZqCurlyWave = {0, -1, -1, 0, 0, -1, -1, 0, 0, -1, -1, 0};
const TZqWaveTable ZqHeavyWave = {0, -2, -4, -4, -4, -2, 0, 2, 4, 4, 4, 2};

namespace {

// GetFontLanguageInfo may answer this; it is never passed on.
constexpr uint32_t kNeutralOverride = 0x02000000u;

// The ranges take in letters as well as marks. TextRunOut asks this for characters of zero width,
// which keep their code instead of turning into blanks.
bool IsRTLMark(char16_t c) { return (c >= 0x060C && c <= 0x0650) || (c >= 0x05B0 && c <= 0x05F4); }

// Arabic and Hebrew up to the last letters (shin, tav) and the ligatures.
bool NeedsReordering(char16_t c) {
  return (c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFEFC) ||
         (c >= 0x05B0 && c <= 0x05F4);
}

// The codes 128 to 159 that code page 1252 leaves undefined print as they
// are.
bool KeptByCp1252(char16_t c) { return c == 129 || c == 141 || c == 143 || c == 144 || c == 157; }

// ColorToRGB comes first because a TColor may name a system colour, which GDI would misread as a
// plain RGB value.
COLORREF Ref(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

}  // namespace

// ============================================================ font colours

void TZqPagePainter::SetRunFontColor(TColor Color) {
  // White keeps its colour under the all-black rule. The comparison is made on the resolved RGB
  // value, so a system colour that resolves to white is spared too.
  if (PaintMode.Contains(zqpAllFontsAreBlack) && ColorToRGB(Color) != clWhite) Color = clBlack;
  DestCanvas->Font().SetColor(Color);
  // Here a white brush stays solid and any other becomes clear, so a coloured background is not
  // filled behind the text.
  if (MonoPrinterNoBackground) {
    TBrush& brush = DestCanvas->Brush();
    brush.SetStyle(ColorToRGB(brush.Color()) == clWhite ? bsSolid : bsClear);
  }
}

// ================================================================ text runs

bool TZqPagePainter::RunOverlapsSelection(int32_t FirstPos) const {
  // Both ranges exclude their end. A run of 4 at position 10 covers 10 to 13, so a selection
  // starting at 14 does not touch it: 14 > 14 fails. A negative FirstPos marks a run without a
  // place in the paragraph, which counts as unselected.
  return FirstPos >= 0 && FirstPos + RunLength > SelStartPos && FirstPos < SelEndPos;
}

// Sends characters, or glyph indices if options say so, straight to the device context, so font
// and colours are carried over from the canvas first. The rectangle is handed on only for an
// opaque background. With FTextOutWithoutDX the advances are dropped and the font spaces the text
// itself.
void TZqPagePainter::OutputRunText(UINT options, const RECT& rect, int32_t x, int32_t y,
                                   const int* dx, const char16_t* text, int32_t count) {
  SelectCanvasFont();
  SetTextColor(DC, Ref(DestCanvas->Font().Color()));
  if ((options & ETO_OPAQUE) != 0) {
    SetBkMode(DC, OPAQUE);
    SetBkColor(DC, Ref(DestCanvas->Brush().Color()));
  } else {
    SetBkMode(DC, TRANSPARENT);
  }
  ExtTextOutW(DC, x, y, options, (options & ETO_OPAQUE) != 0 ? &rect : nullptr, text,
              static_cast<UINT>(count), E.FTextOutWithoutDX ? nullptr : dx);
}

// Prepares the pending run, works out its rectangle and hands it to RunOutRTL or RunOutLTR. The
// run is empty afterwards on every path, so the caller can start collecting the next one at once.
void TZqPagePainter::TextRunOut(TParagraph* Par, int32_t FirstPos, int32_t ExtendPos) {
  if (RunLength <= 0) {
    RunLength = 0;
    return;
  }
  const int32_t keptBkMode = GetBkMode(DC);
  const bool outline = CanvasAttr.OutlineDraw;
  // Glyphs drawn after BeginPath are gathered as outlines instead of being painted. RunOutLTR
  // closes and strokes this path once its text is out.
  if (outline) {
    TPen& pen = DestCanvas->Pen();
    pen.SetStyle(psSolid);
    pen.SetWidth(ScreenPixelY);
    pen.SetColor(CanvasAttr.TextColor);
    BeginPath(DC);
  }
  // The text as it goes out.
  int64_t sum = 0;
  for (int32_t i = 0; i < RunLength; ++i) {
    char16_t& c = RunChars[static_cast<size_t>(i)];
    // A right-to-left run keeps its characters as they are, zero-width ones included, because
    // RunOutRTL passes them to shaping.
    if (!RTLRun) {
      // The conversion changes RunChars in place, so all later steps see Unicode. In code page
      // 1252, for instance, 128 is the euro sign, U+20AC.
      if (c >= 127 && c <= 255 && !KeptByCp1252(c)) c = ZqCp1252ToUnicode(c);
      // A character of no width goes out as a blank, except the second
      // half of a surrogate pair (its first half carries the width).
      const bool pairEnd = c >= 0xDC00 && c <= 0xDFFF && i > 0 &&
                           RunChars[static_cast<size_t>(i - 1)] >= 0xD800 &&
                           RunChars[static_cast<size_t>(i - 1)] <= 0xDBFF;
      if (RunWidths[static_cast<size_t>(i)] == 0 && !IsRTLMark(c) && !pairEnd) c = u' ';
    }
    sum += RunWidths[static_cast<size_t>(i)];
  }
  // A run without any width has nothing to show. The path opened above must be given up here, or
  // later drawing would be gathered in it.
  if (sum == 0 || PaintMode.Contains(zqpNoTextAtAll)) {
    if (outline) AbortPath(DC);
    RunLength = 0;
    return;
  }
  const int32_t cap = CanvasAttr.Capitalisation;
  if (cap >= 1 && cap <= 3) {
    const char16_t first = RunChars[0];
    for (int32_t i = 0; i < RunLength; ++i) {
      RunChars[static_cast<size_t>(i)] = ChangeCharCase(RunChars[static_cast<size_t>(i)], cap != 3);
    }
    // With value 2 the font shrinks to 85 percent when the case change altered the first
    // character: a height of -20 becomes -17. That one character decides for the whole run, so a
    // run of mixed case takes a single size. RunWidths is not measured again here.
    if (cap == 2 && RunChars[0] != first) {
      DestCanvas->Font().SetHeight(MulDiv(CanvasAttr.CurrFontHeight, 85, 100));
      DestCanvas->Font().SetName(CanvasAttr.CurrFontName);
    }
  }
  TBrush& brush = DestCanvas->Brush();
  // The order matters: gray painting is applied last so that it overrides the text colour set just
  // before.
  if (RTLRun) {
    SetRunFontColor(CanvasAttr.TextColor);
    if (CanvasAttr.UseBackgroundColor) brush.SetColor(CanvasAttr.BackgroundColor);
    if (E.fbPaintInGray) SetRunFontColor(clGray);
  }
  // The height can be negative, so the shifts use its absolute value. With -30 a superscript goes
  // up by 15 and a subscript down by 10. BaselineY itself stays put for the runs that follow.
  const int32_t absHeight = std::abs(CanvasAttr.CurrFontHeight);
  int32_t outY = BaselineY;
  if (CanvasAttr.SuperScript) {
    outY = BaselineY - absHeight / 2;
  } else if (CanvasAttr.SubScript) {
    outY = BaselineY + absHeight / 3;
  }
  RECT rect{RunStartX, 0, CurrentX, 0};
  if (RTLRun) {
    SelectCanvasFont();
    SIZE size{};
    GetTextExtentPoint32W(DC, RunChars.data(), RunLength, &size);
    // A leftward run ends where the previous one began. With the anchor at 500 and a measured
    // width of 80 it starts at 420; if LineRightX is 490 it is pushed to 410 and its right edge
    // becomes 490. The new left edge is then the start for the next run.
    if (RTLLeftward) {
      int32_t left = RTLAtAnchor ? RTLAnchorX - size.cx : RunStartX - static_cast<int32_t>(sum);
      if (left + size.cx > LineRightX) {
        left = LineRightX - size.cx;
        RunStartX = LineRightX;
      }
      rect.left = left;
      rect.right = RunStartX;
      RunStartX = CurrentX = RTLAnchorX = left;
    } else {
      // A rightward run that would pass the limit is moved left as a whole: start 450, width 80
      // and limit 490 give a start of 410.
      if (RunStartX + size.cx > LineRightX) {
        RunStartX = LineRightX - size.cx;
        CurrentX = LineRightX;
      }
      rect.left = RunStartX;
      rect.right = CurrentX;
      const int32_t last = FirstPos + RunLength - 1;
      if (FirstPos >= 0 && last < Par->CharCount) {
        rect.right += Par->CharPos.at(static_cast<size_t>(last)).Width;
      }
    }
  }
  // The first character sets the height of the whole rectangle, measured from the shifted
  // baseline, so a superscript's background moves with it. With outY 100, BASE 16 and Height 20 it
  // spans 84 to 104. A run outside the paragraph's characters takes the full line.
  if (FirstPos >= 0 && FirstPos < Par->CharCount) {
    const TZqCharPos& cp = Par->CharPos.at(static_cast<size_t>(FirstPos));
    rect.top = outY - cp.BASE;
    rect.bottom = rect.top + cp.Height;
  } else {
    rect.top = Line.Y;
    rect.bottom = Line.Y + Line.h;
  }
  // Bit 1 of PaintPass stands for backgrounds and bit 2 for text. The value 3 does both in one go,
  // while separate passes lay the backgrounds first.
  const bool background = (PaintPass & 1) != 0;
  const bool text = (PaintPass & 2) != 0;
  // The run's rectangle can begin below the top of the line. This fills the strip above it with
  // the paragraph's colour, then puts the brush back because it still carries the run's own
  // background.
  if (PaintMode.Contains(zqpPaintAllParBackground) && background && Line.Y < rect.top) {
    const TColor keepColor = brush.Color();
    const TBrushStyle keepStyle = brush.Style();
    brush.SetStyle(bsSolid);
    brush.SetColor(ParBackgroundColor);
    FillPageRect(rect.left, Line.Y, rect.right, rect.top);
    brush.SetColor(keepColor);
    brush.SetStyle(keepStyle);
    SetBkColor(DC, Ref(keepColor));
  }
  // The anchor serves one run only; the next leftward run is placed from RunStartX.
  RTLAtAnchor = false;
  // A right-to-left run with no paragraph position takes the plain way, since RunOutRTL would have
  // no caret entries to write for it.
  if (RTLRun && FirstPos >= 0) {
    RunOutRTL(Par, FirstPos, rect, outY);
  } else {
    RunOutLTR(Par, FirstPos, ExtendPos, rect, outY);
  }
  // DrawUnderline ignores its stored span during a right-to-left run, so the underline is drawn
  // here over the final rectangle.
  if (RTLRun && text) DrawUnderline(rect.left, rect.right, true);
  if (E._DrawDebugWordRects && text) {
    TPen& pen = DestCanvas->Pen();
    pen.SetWidth(1);
    pen.SetStyle(psSolid);
    pen.SetColor(clBtnFace);
    const TBrushStyle keepStyle = brush.Style();
    brush.SetStyle(bsClear);
    DestCanvas->Rectangle(rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2);
    brush.SetStyle(keepStyle);
  }
  if (GetBkMode(DC) != keptBkMode) SetBkMode(DC, keptBkMode);
  RunLength = 0;
  // GDI may batch its calls. When painting goes straight to the screen, the flush makes the run
  // appear now.
  if (E._DontUseDoubleBuffer) GdiFlush();
}

// A right-to-left run: shaped and ordered by glyph placement; the caret
// table of the paragraph learns where each character went.
void TZqPagePainter::RunOutRTL(TParagraph* Par, int32_t FirstPos, const RECT& rect, int32_t outY) {
  // At least one character is guaranteed here, because TextRunOut returns early on an empty run;
  // the first element of the arrays can be used without a check.
  const int32_t n = RunLength;
  const size_t count0 = static_cast<size_t>(n);
  std::vector<uint32_t>& order = PlaceOrder;
  std::vector<int32_t>& caret = PlaceCaret;
  std::vector<char>& classes = PlaceClasses;
  std::vector<int32_t>& advances = PlaceAdvances;
  std::vector<char16_t>& glyphs = PlaceGlyphs;
  order.assign(count0, 0);
  caret.assign(count0, 0);
  classes.assign(count0, 0);
  advances.assign(count0, 0);
  glyphs.assign(count0, 0);
  SelectCanvasFont();
  uint32_t flags = (GetFontLanguageInfo(DC) & ~kNeutralOverride) | GCP_GLYPHSHAPE;
  bool reorder = false;
  for (int32_t i = 0; i < n && !reorder; ++i)
    reorder = NeedsReordering(RunChars[static_cast<size_t>(i)]);
  // Reordering is requested only when the run holds a character that needs it. The first class
  // entry then goes in as input and tells the placement which reading direction borders the run on
  // either side.
  if (reorder) {
    flags |= GCP_REORDER | GCP_CLASSIN;
    classes[0] = static_cast<char>(GCPCLASS_PREBOUNDLTR | GCPCLASS_POSTBOUNDRTL);
  }
  flags |= GCP_DISPLAYZWG;
  GCP_RESULTSW results;
  // Assigning to a vector may move its storage, so the pointers and the glyph room must be set
  // again after every resize and before the next call.
  const auto bind = [&] {
    results.lpOrder = order.data();
    results.lpDx = advances.data();
    results.lpCaretPos = caret.data();
    results.lpClass = classes.data();
    results.lpGlyphs = glyphs.data();
    results.nGlyphs = static_cast<uint32_t>(glyphs.size());
  };
  bind();
  const TZqCharacterPlacementProc place = ZqCharacterPlacementProc;
  // A missing placement routine counts as a failed call, and the run falls back to its plain
  // characters.
  uint32_t placed = place != nullptr ? place(DC, RunChars.data(), n, 0, &results, flags) : 0;
  // The failed call reports the room it wants in nGlyphs. Four characters that need six glyphs
  // lead to arrays of six and a second try; order, caret and classes hold one entry per character
  // and keep their size.
  if (placed == 0 && place != nullptr && results.nGlyphs > glyphs.size()) {
    // Shaping made more glyphs than characters: once more with room.
    glyphs.assign(results.nGlyphs, 0);
    advances.assign(results.nGlyphs, 0);
    bind();
    placed = place(DC, RunChars.data(), n, 0, &results, flags);
  }
  const bool text = (PaintPass & 2) != 0;
  const bool background = (PaintPass & 1) != 0;
  UINT options = 0;
  const int* dx = RunWidths.data();
  const char16_t* out = RunChars.data();
  int32_t count = n;
  if (placed != 0) {
    if (text) {
      int32_t previousX = 0;
      // Caret positions are stored relative to the start of the line's text: caret 30, run start
      // 410, Line.x 100 and txoff 10 give 330. A character that shares its glyph with the one
      // before, as in a ligature, gets that one's position and a width of 1. Doing this in the
      // text pass alone avoids writing the table twice.
      for (int32_t j = 0; j < n; ++j) {
        const int32_t x = caret[static_cast<size_t>(j)] + RunStartX - Line.x - Line.txoff;
        const uint32_t slot = order[static_cast<size_t>(j)];
        if (j > 0 && slot == order[static_cast<size_t>(j - 1)]) {
          Par->SetRTLCursorPos(FirstPos + j, previousX, 1, true);
        } else {
          const int32_t width = slot < advances.size() ? advances[static_cast<size_t>(slot)] : 0;
          Par->SetRTLCursorPos(FirstPos + j, x, width,
                               (static_cast<uint8_t>(classes[static_cast<size_t>(j)]) & 2) != 0);
          previousX = x;
        }
      }
    }
    // From here on the count is in glyphs, not characters, and must go together with the glyph
    // array and its advances.
    count = static_cast<int32_t>(results.nGlyphs);
    options = ETO_GLYPH_INDEX;
    dx = advances.data();
    out = glyphs.data();
    CurrentX = RunStartX;
  }
  // Without a placement the run keeps its characters and the advances it
  // was measured with; zero advances would stack every glyph on the first.
  // The placement arrays keep their room for the next run.
  if (CanvasAttr.UseBackgroundColor && !RunOverlapsSelection(FirstPos)) options |= ETO_OPAQUE;
  // The limit moves to this run's left edge, so that a later right-to-left run on the line cannot
  // be placed over it.
  LineRightX = std::min(LineRightX, RunStartX);
  if (background && !text) {
    FillPageRect(RunStartX, Line.Y, rect.right, Line.Y + Line.h);
  } else if (text) {
    // In a text-only pass the background already stands, and an opaque rectangle would wipe out
    // what was laid there.
    if (!background) options &= ~static_cast<UINT>(ETO_OPAQUE);
    OutputRunText(options, rect, RunStartX, outY, dx, out, count);
  }
}

// Paints in layers: selection highlight, run background, text with its effect, the dots for
// blanks, and last the outline stroke. The rectangle comes by value because its right edge is cut
// to the line.
void TZqPagePainter::RunOutLTR(TParagraph* Par, int32_t FirstPos, int32_t ExtendPos, RECT rect,
                               int32_t outY) {
  TZqRTFDataCursor* cursor = E.RTFData()->Cursor();
  TBrush& brush = DestCanvas->Brush();
  const bool background = (PaintPass & 1) != 0;
  const bool text = (PaintPass & 2) != 0;
  UINT options = 0;
  // A run that touches the selection gets no opaque background, which would cover the highlight
  // painted below.
  if (CanvasAttr.UseBackgroundColor && !RunOverlapsSelection(FirstPos)) options |= ETO_OPAQUE;

  if (background && !InvertSelection && !NoSelectionInLine &&
      Par->ParagraphType() != zqIsTextBoxPar && !Par->prop.Contains(paprRightToLeft) &&
      E.FHighLightTextColor == 0 && !PaintMode.Contains(zqpPaintAllParBackground) &&
      RunOverlapsSelection(FirstPos)) {
    const TColor keepColor = brush.Color();
    const TBrushStyle keepStyle = brush.Style();
    brush.SetStyle(bsSolid);
    brush.SetColor(E.FHighLightColor);
    const bool dontExtend = E.FViewOptions.Contains(zqDontExtendSelectionToRightMargin);
    const bool multi = cursor != nullptr && cursor->block_s_par != cursor->block_e_par;
    // The highlight may run on to the right margin in a paragraph marked as completely selected,
    // or, when the selection spans several, in the one where it starts; block_reverse tells which
    // end that is.
    TParagraph* extendPar = nullptr;
    if (cursor != nullptr) {
      if (cursor->block_complete_par == Par) {
        extendPar = Par;
      } else if (multi &&
                 (cursor->block_reverse ? cursor->block_e_par : cursor->block_s_par) == Par) {
        extendPar = Par;
      }
    }
    int32_t cx = RunStartX;
    // The selection can start or stop inside the run, so the fill goes character by character.
    // With a run at 10, widths of 8 and a selection from 12 to 13, only the stretch from 16 to 24
    // past the start is filled.
    for (int32_t i = 0; i < RunLength; ++i) {
      const int32_t pos = FirstPos + i;
      const int32_t advance = RunWidths[static_cast<size_t>(i)];
      if (pos >= SelStartPos && pos < SelEndPos) {
        int32_t right = cx + advance;
        const bool lastOfPar = pos == Par->CharCount - 1 && extendPar == Par && !dontExtend;
        // Taking the larger value keeps a character that already reaches past the line's edge from
        // being filled too narrowly.
        if (lastOfPar || pos == ExtendPos) right = std::max(right, Line.x + Line.w);
        FillPageRect(cx, Line.Y, right, Line.Y + Line.h);
      }
      cx += advance;
    }
    // The brush colour doubles as the text background in OutputRunText, so the highlight colour
    // must not stay in it.
    brush.SetColor(keepColor);
    brush.SetStyle(keepStyle);
    SetBkMode(DC, TRANSPARENT);
    SetBkColor(DC, Ref(keepColor));
  }
  if (PaintPass == 2) {
    options &= ~static_cast<UINT>(ETO_OPAQUE);
    brush.SetStyle(bsClear);
    SetBkMode(DC, TRANSPARENT);
  }
  if (background && (options & ETO_OPAQUE) != 0) {
    rect.right = std::min<int32_t>(rect.right, Line.x + Line.w);
    if (rect.left < rect.right) FillPageRect(rect);
  }
  if (!text) return;
  const int32_t x = RunStartX;
  const int* dx = RunWidths.data();
  const char16_t* chars = RunChars.data();
  TFont& font = DestCanvas->Font();
  const TColor fontColor = font.Color();
  // The effects change the font colour for a while and set it back, because the dots for blanks
  // below read it again.
  switch (CanvasAttr.Effect) {
    case zqeffTextColor: {
      brush.SetColor(clWhite);
      brush.SetStyle(bsSolid);
      font.SetColor(CanvasAttr.EffectColor);
      OutputRunText(options & ~static_cast<UINT>(ETO_OPAQUE), rect, x, outY, dx, chars, RunLength);
      font.SetColor(fontColor);
      break;
    }
    // The shadow goes out first and carries the background. The text follows one step up and to
    // the left with no options, as an opaque rectangle would erase the shadow.
    case zqeffPopup: {
      const TBrushStyle keepStyle = brush.Style();
      font.SetColor(CanvasAttr.EffectColor);
      OutputRunText(options, rect, x, outY, dx, chars, RunLength);
      brush.SetStyle(bsClear);
      font.SetColor(fontColor);
      OutputRunText(0, rect, x - ScreenPixelY, outY - ScreenPixelY, dx, chars, RunLength);
      brush.SetStyle(keepStyle);
      break;
    }
    // Copies in the effect colour at the place itself and shifted left, up and down form a rim;
    // the white copy on top leaves just that rim visible.
    case zqeffOutline: {
      const TBrushStyle keepStyle = brush.Style();
      font.SetColor(CanvasAttr.EffectColor);
      OutputRunText(options, rect, x, outY, dx, chars, RunLength);
      brush.SetStyle(bsClear);
      OutputRunText(0, rect, x - ScreenPixelY, outY, dx, chars, RunLength);
      OutputRunText(0, rect, x, outY - ScreenPixelY, dx, chars, RunLength);
      OutputRunText(0, rect, x, outY + ScreenPixelY, dx, chars, RunLength);
      font.SetColor(clWhite);
      OutputRunText(0, rect, x, outY, dx, chars, RunLength);
      brush.SetStyle(keepStyle);
      font.SetColor(fontColor);
      break;
    }
    default: {
      const TColor rgb = ColorToRGB(fontColor);
      // A colour other than black or white goes out without an opaque background on such a
      // printer.
      if (MonoPrinterNoBackground && rgb != clBlack && rgb != clWhite) {
        const TColor keepColor = brush.Color();
        brush.SetColor(clWhite);
        brush.SetStyle(bsSolid);
        OutputRunText(options & ~static_cast<UINT>(ETO_OPAQUE), rect, x, outY, dx, chars,
                      RunLength);
        brush.SetColor(keepColor);
      } else {
        if (RunLength == 1 && chars[0] == u' ' && (options & ETO_OPAQUE) != 0) {
          // A lone blank with a background still shows its colour.
          FillPageRect(RECT{rect.left, rect.top, rect.right + 100, rect.bottom});
        }
        OutputRunText(options, rect, x, outY, dx, chars, RunLength);
      }
      break;
    }
  }
  if (PaintMode.Contains(zqpShowSymbolsOptional) && !PaintingFrame) {
    const bool spaces = E.FViewOptions.Contains(zqShowSPC);
    const bool hard = E.FViewOptions.Contains(zqShowHardSPC);
    if (spaces || hard) {
      // A dot sits in the middle of the blank's advance, a third of the font height above the
      // baseline: an advance of 8 and a height of 24 put it 4 across and 8 up. Code 160 is the
      // no-break space.
      const int32_t dotY = BaselineY - std::abs(CanvasAttr.CurrFontHeight) / 3;
      int32_t cx = x;
      for (int32_t i = 0; i < RunLength; ++i) {
        const char16_t c = chars[i];
        const int32_t advance = RunWidths[static_cast<size_t>(i)];
        if ((c == 32 && spaces) || (c == 160 && hard)) {
          SetPixelV(DC, cx + static_cast<int32_t>(Round(advance / 2.0)), dotY, Ref(font.Color()));
        }
        cx += advance;
      }
    }
  }
  if (CanvasAttr.OutlineDraw) {
    EndPath(DC);
    TPen& pen = DestCanvas->Pen();
    pen.SetStyle(psSolid);
    pen.SetWidth(ScreenPixelY);
    pen.SetColor(CanvasAttr.TextColor);
    DestCanvas->MoveTo(x, outY);  // selects the pen for the stroke
    StrokePath(DC);
  }
}

// ============================================================= decorations

void TZqPagePainter::DrawWave(int32_t X1, int32_t X2, int32_t base, const TZqWaveTable& table) {
  // The unit must be above zero, or the loop below would never reach X2.
  const int32_t u = UnitU();
  DestCanvas->MoveTo(X1, base + table[0] * u);
  size_t index = 0;
  // The first segment spans two units and the following ones one each. With a unit of 1, X1 10 and
  // X2 15 it draws to 12, 13 and 14. The wave stays short of X2, and a span of two units or less
  // draws nothing.
  for (int32_t x = X1 + 2 * u; x < X2; x += u) {
    index = (index + 1) % table.size();
    DestCanvas->LineTo(x, base + table[index] * u);
  }
}

// Draws the pending underline once and clears it. Without Explicit it takes the stored span and
// leaves a right-to-left run alone, keeping the underline pending for the explicit call in
// TextRunOut.
void TZqPagePainter::DrawUnderline(int32_t X1, int32_t X2, bool Explicit) {
  if (PaintMode.Contains(zqpNoTextAtAll) || PendingUnderline == 0) return;
  if (!Explicit) {
    if (RTLRun) return;
    X1 = UnderlineStartX;
    X2 = UnderlineEndX;
  }
  if (X2 < X1) std::swap(X1, X2);
  // In tagged PDF output the line is put under a Layout tag, so that it does not count as part of
  // the paragraph's content.
  const bool tagging = ForPdf && E._VESKParRun() > 0 && TagParagraph != nullptr;
  if (tagging) {
    WriteMetaCommand(DC, 3015, RECT{}, AnsiString());
    WriteMetaTagCommand(DC, 3014, 4, 0, 0, RECT{}, u"Layout", UnicodeString());
  }
  TPen& pen = DestCanvas->Pen();
  pen.SetColor(E.fbPaintInGray ? clGray : PendingUnderlineColor);
  pen.SetStyle(psSolid);
  const int32_t y = DecorationY;
  const int32_t u = UnitU();
  const bool print = PaintMode.Contains(zqpOutputToPrinter) || ForPdf;
  const int32_t res = E.FCurrentXPixelsPerInch;
  const auto line = [&](int32_t width, int32_t ly) {
    pen.SetWidth(width);
    DestCanvas->MoveTo(X1, ly);
    DestCanvas->LineTo(X2, ly);
  };
  const auto dashed = [&](int32_t width, int32_t ly, int32_t style, int32_t divisor) {
    pen.SetWidth(width);
    pen.SetStyle(psSolid);
    DrawDashedLine(*DestCanvas, res, POINT{X1, ly}, POINT{X2, ly}, divisor, style);
  };
  // On screen the pen's own pattern is used. For a printer or PDF the dashes are drawn as pieces
  // with a solid pen instead.
  const auto styled = [&](TPenStyle style, int32_t ly, int32_t patternStyle, int32_t divisor) {
    if (print) {
      dashed(u, ly, patternStyle, divisor);
    } else {
      pen.SetStyle(style);
      line(u, ly);
      pen.SetStyle(psSolid);
    }
  };
  // Thin lines are one unit wide and lie one unit down, thick ones double both. The thick patterns
  // 10 to 14 repeat the style and divisor of 2, 3, 4, 5 and 8.
  switch (PendingUnderline) {
    case 2:
      styled(psDot, y + u, 1, 40);
      break;
    case 3:
      styled(psDash, y + u, 0, 8);
      break;
    case 4:
      styled(psDashDot, y + u, 2, 16);
      break;
    case 5:
      styled(psDashDotDot, y + u, 2, 20);
      break;
    case 6:
      line(u, y + u);
      line(u, y + 3 * u);
      break;
    case 8:
      dashed(u, y + u, 0, 5);
      break;
    case 9:
      line(2 * u, y + 2 * u);
      break;
    case 10:
      dashed(2 * u, y + 2 * u, 1, 40);
      break;
    case 11:
      dashed(2 * u, y + 2 * u, 0, 8);
      break;
    case 12:
      dashed(2 * u, y + 2 * u, 2, 16);
      break;
    case 13:
      dashed(2 * u, y + 2 * u, 2, 20);
      break;
    case 14:
      dashed(2 * u, y + 2 * u, 0, 5);
      break;
    // Width 0 gives a line one pixel wide at any resolution. The bases follow the height of the
    // wave: 3 units less a swing of 2, or 5 less 4 for the heavy one, both leave the crest one
    // unit below DecorationY.
    case 17:
      pen.SetWidth(0);
      DrawWave(X1, X2, y + 3 * u, ZqSmoothWave);
      break;
    case 15:
      pen.SetWidth(0);
      DrawWave(X1, X2, y + 3 * u, ZqSmoothWave);
      DrawWave(X1, X2, y + 5 * u, ZqSmoothWave);
      break;
    case 7:
      pen.SetWidth(0);
      DrawWave(X1, X2, y + 5 * u, ZqHeavyWave);
      break;
    case 18:
      pen.SetWidth(0);
      DrawWave(X1, X2, y + 3 * u, ZqCurlyWave);
      break;
    default: {
      // Larger fonts get a thicker line: size 2400 at 96 pixels per inch gives 2400 * 96 / 86400,
      // rounded to 3, drawn at y + 3 + u. Sizes below 1500 keep one unit, and the fine option wins
      // over both.
      int32_t width = u;
      if (E.FViewOptions.Contains(zqDrawFineUnderlines)) {
        width = 0;
      } else if (CanvasAttr.CurrFontSize >= 1500) {
        width = MulDiv(CanvasAttr.CurrFontSize, E.FCurrentYPixelsPerInch, 86400);
      }
      line(width, y + width + u);
      break;
    }
  }
  UnderlineFontHeight = 0;
  PendingUnderline = 0;
  pen.SetStyle(psSolid);
  // The paragraph's tag is opened again, as a table cell or a plain paragraph, so that the text
  // that follows belongs to it.
  if (tagging) {
    WriteMetaCommand(DC, 3015, RECT{}, AnsiString());
    WriteMetaTagCommand(DC, 3014, 8, static_cast<int32_t>(TagParagraph->IDPTR()), 0, RECT{},
                        TagParagraph->prop.Contains(paprIsTable) ? u"TD" : u"P", UnicodeString());
  }
}

// Takes its colour from CanvasAttr at the time of the call, so it has to run before the attributes
// move on to other text.
void TZqPagePainter::DrawStrikeOut() {
  if (PendingStrike == 0) return;
  TPen& pen = DestCanvas->Pen();
  pen.SetColor(CanvasAttr.TextColor);
  pen.SetWidth(UnitU());
  pen.SetStyle(psSolid);
  DestCanvas->MoveTo(StrikeStartX, StrikeY);
  DestCanvas->LineTo(StrikeEndX, StrikeY);
  if (PendingStrike == 2) {
    // The second line lies above the first, 3 pixels at 96 per inch and 20 at 600.
    const int32_t y2 = StrikeY - E.FCurrentYPixelsPerInch / 30;
    DestCanvas->MoveTo(StrikeStartX, y2);
    DestCanvas->LineTo(StrikeEndX, y2);
  }
  PendingStrike = 0;
}

void TZqPagePainter::DrawMisspellWave(TColor Color) {
  if (PendingMisspell == 0) return;
  TPen& pen = DestCanvas->Pen();
  pen.SetColor(Color);
  pen.SetStyle(psSolid);
  pen.SetWidth(0);
  // Two units down, the smooth wave's crest just touches DecorationY.
  DrawWave(MisspellStartX, MisspellEndX, DecorationY + 2 * UnitU(),
           E.FViewOptions.Contains(zqTraditionalMisspellMarkers) ? ZqCurlyWave : ZqSmoothWave);
  PendingMisspell = 0;
}

// Pulls the end of an underline back over the blanks that close a line. It does nothing until
// CurPos has reached the line's end, nor at the paragraph's end, where there is no character to
// look at.
void TZqPagePainter::TrimUnderlineAtLineEnd(int32_t& EndX) {
  TParagraph* par = Line.Par;
  const int32_t p = CurPos;
  if (par == nullptr || p < LineEndPos || p >= par->CharCount) return;
  const auto blank = [&](int32_t i) {
    const char16_t c = par->CharItem[static_cast<size_t>(i)];
    return c == 32 || c == 9;
  };
  if (!blank(p) || E.FViewOptions.Contains(zqDontHideUnderlineAtLineEnd)) return;
  // Only paragraphs with alignment 3 are trimmed; one without a setting counts as 0.
  if (par->AGetDefInherited(ZqAT_Alignment, 0) != 3) return;
  // With blanks 5 wide at 20 and 21 and CurPos 21, EndX goes from 300 to 290. The first character
  // of the line is never taken off, even if it is blank.
  for (int32_t i = p; i > LineStartPos && blank(i); --i) {
    EndX -= par->CharPos.at(static_cast<size_t>(i)).Width;
  }
}
