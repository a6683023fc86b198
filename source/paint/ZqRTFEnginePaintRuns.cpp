// The character walk of a painted line: the pen on the base line, runs of
// equal display attributes collected in the page painter's run buffers,
// underline, strike-out and misspelling ranges kept open across runs, the
// selection, and the line end with the soft hyphen and the fills of the
// paint-all mode.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqPagePainter.h"
#include "source/paint/ZqRTFEnginePaintInternal.h"

namespace {

// Paints one line by walking its character positions while the painter's members hold the state:
// CurrentX is the pen, RunFirstPos, RunStartX and RunLength describe the open run, and the Pending
// members hold open decorations. PaintLineText prepares font, base line, pen start and selection
// bounds in that order, then hands over to WalkCharacters. The walk keeps a run open while
// attributes and direction stay equal, and otherwise calls NewRun, which puts the old run out
// before it loads new attributes. FinishLine relies on the pen standing at the last character, and
// PaintAllFills then covers what no glyph cell reached. Bit 1 of PaintPass gates background work
// and bit 2 foreground work.
constexpr uint32_t kSoftHyphenBefore = 0x01000000u;

// Arabic, Arabic presentation forms and Hebrew points, letters (shin and
// tav included) and ligatures.
bool IsRTLChar(char16_t c) {
  // The bounds are inclusive: 0x0600 to 0x06FF, 0xFB50 to 0xFEFC and 0x05B0 to 0x05F4.
  return (c >= 1536 && c <= 1791) || (c >= 64336 && c <= 65276) || (c >= 1456 && c <= 1524);
}

// Blanks and common punctuation that follow the direction of the text
// before them.
bool IsNeutralFollowing(char16_t c) {
  // Digits are not in the set, so a European digit after Arabic text counts as left to right and
  // ends the run.
  static constexpr std::u16string_view kNeutral =
      u" !\"$%&'()+,-./:;<=>?@\\`\u00A7\u00AB\u00B4\u00BB";
  return kNeutral.find(c) != std::u16string_view::npos;
}

// Characters after which a right-to-left blank stays right to left.
bool KeepsBlankRTL(char16_t c) {
  // A null character is not in this view, so a blank with nothing after it in the paragraph does
  // not stay right to left.
  static constexpr std::u16string_view kKeep = u"!\"(),-.:;?";
  return kKeep.find(c) != std::u16string_view::npos;
}

int32_t RoundToInt(double v) { return static_cast<int32_t>(Round(v)); }

}  // namespace

// StartPosition empties the selection range that LineSelection then fills, so these two calls must
// keep their order. The base line is needed before anything is drawn.
void TZqPagePainter::PaintLineText(TParagraph* par, TZqVirtPage* page, int32_t LineIndex,
                                   bool IsCell) {
  (void)page;
  (void)LineIndex;
  (void)IsCell;
  SetDefaultFont();
  ComputeBaseline(par);
  StartPosition(par);
  LineSelection(par);
  // Text output takes BaselineY as its y, so runs of different font heights share one base line.
  SetTextAlign(DC, TA_BASELINE);
  // The band left of the text is filled in the background layer, before the
  // number and the characters, which then paint over it.
  if (PaintMode.Contains(zqpPaintAllParBackground) && (PaintPass & 1) != 0 && Line.txoff > 0) {
    TBrush& brush = DestCanvas->Brush();
    // FillPageRect paints with the canvas brush, so colour and style are kept here and put back
    // after the fill.
    const TColor keepColor = brush.Color();
    const TBrushStyle keepStyle = brush.Style();
    brush.SetStyle(bsSolid);
    brush.SetColor(ParBackgroundColor);
    FillPageRect(Line.x, Line.Y, Line.x + Line.txoff, Line.Y + Line.h);
    brush.SetColor(keepColor);
    brush.SetStyle(keepStyle);
  }
  ZqPaintSteps::PaintNumber(*this, par);

  RTLAtAnchor = true;
  LineRightX = Line.x + Line.w;
  ZqPaintSteps::RegisterContinuedHyperlink(*this, par);
  // Text of automatic colour on a very dark background is white; the
  // engine's colour comes back when the pass ends.
  const TColor bg = ColorToRGB(ParBackgroundColor);
  // The lowest byte may reach 16, the other two only 15: channels 16, 15, 15 count as dark, while
  // 0, 16, 0 do not. The colour must be set before SetCanvasAttr is called below.
  const bool dark = (bg & 0xFF) <= 16 && ((bg >> 8) & 0xFF) <= 15 && ((bg >> 16) & 0xFF) <= 15;
  if (dark) E.FStandardTextColor = clWhite;
  // An opening quote or bracket counts as right to left when the character after it does, so a
  // line starting with a bracket and an Arabic letter still runs leftward. At the paragraph's end
  // c1 is 0, which is not right to left.
  const bool firstRTL = RTLRun && par->CharCount > 0 && LineStartPos < par->CharCount && [&] {
    const char16_t c0 = par->CharItem[static_cast<size_t>(LineStartPos)];
    const char16_t c1 = LineStartPos + 1 < par->CharCount
                            ? par->CharItem[static_cast<size_t>(LineStartPos + 1)]
                            : 0;
    return IsRTLChar(c0) || ((c0 == 34 || c0 == 40 || c0 == 41) && IsRTLChar(c1));
  }();
  RTLLeftward = RTLRun && firstRTL;
  // A value of -1 matches no attribute entry, so the first character of the walk goes through
  // NewRun.
  if (AttrStack->Used()) PrevRunAttr = -1;

  SoftLineBreakEnd = false;
  // The number may be painted by now, but no character of such a paragraph is. The method leaves
  // with SoftLineBreakEnd still false and without the fills at its end.
  if (par->prop.Contains(paprMustReformat)) {
    E.BroadcastEvent(1022, par);
    return;
  }
  const bool printing = PaintMode.Contains(zqpOutputToPrinter) || ForPdf;
  // Gives CanvasAttr a starting state even for a paragraph without characters, which passes a
  // blank because CharItem[0] does not exist there.
  E.SetCanvasAttr(par, 0, DestCanvas, false, printing, CanvasAttr, AttrStack.get(), true, false,
                  par->CharCount > 0 ? par->CharItem[0] : u' ');
  if (OverrideTextColor != clNone) CanvasAttr.TextColor = OverrideTextColor;
  SetRunFontColor(CanvasAttr.TextColor);

  if (par->CharCount > 0) {
    RunStartX = CurrentX;
    if (RTLRun) {
      if (firstRTL) {
        // Leading characters with neither offset nor width say nothing about where the text
        // begins, so the offset is taken from the first one that has either. If there is none, the
        // offset is 0.
        int32_t first = LineStartPos;
        while (first <= LineEndPos && par->CharPos[static_cast<size_t>(first)].xoff == 0 &&
               par->CharPos[static_cast<size_t>(first)].Width == 0) {
          ++first;
        }
        int32_t widths = 0;
        for (int32_t i = LineStartPos; i <= LineEndPos; ++i) {
          widths += par->CharPos[static_cast<size_t>(i)].Width;
        }
        const int32_t xoff =
            first <= LineEndPos ? par->CharPos[static_cast<size_t>(first)].xoff : 0;
        // The anchor is the right end of the text: with Line.x 100, txoff 10, offset 5 and widths
        // adding up to 200 it is 315.
        RTLAnchorX = Line.x + Line.txoff + xoff + widths;
      } else {
        // The right-to-left line opens with left-to-right text, so the pen moves back by the width
        // of that opening part, which then ends where the pen stood. From 500, three characters of
        // width 10 start at 470.
        int32_t i = LineStartPos;
        for (; i <= LineEndPos && !IsRTLChar(par->CharItem[static_cast<size_t>(i)]); ++i) {
          CurrentX -= par->CharPos[static_cast<size_t>(i)].Width;
        }
        // No right-to-left character was found, so the line is placed from its left text start
        // like ordinary text.
        if (i > LineEndPos) {
          CurrentX = Line.x + Line.txoff + par->CharPos[static_cast<size_t>(LineStartPos)].xoff;
        }
        RTLAnchorX = CurrentX;
      }
    }
  }

  const bool emptyLine = LineEndPos + 1 == LineStartPos || LineEndPos < LineStartPos;
  // The tests run in this order so that CharItem is not read for an empty line or paragraph.
  if (emptyLine || par->CharCount == 0 || par->CharItem[static_cast<size_t>(LineStartPos)] == 10) {
    SoftLineBreakEnd = true;
  } else {
    WalkCharacters(par);
    FinishLine(par);
  }
  // The fills also run for an empty line, which has had no glyph cells to cover its width.
  if ((PaintPass & 2) != 0) {
    if (PaintMode.Contains(zqpPaintAllParBackground)) PaintAllFills(par);
    ZqPaintSteps::PaintShowCodes(*this, par);
  }
}

// The default font of the line, before the number and the characters.
void TZqPagePainter::SetDefaultFont() {
  TZqRTFDataCollectionBase* data = E.RTFData();
  const UnicodeString& name = E.MappedDefaultFontName();
  TFont& font = DestCanvas->Font();
  if (name.empty()) {
    font.SetName(u"Arial");
  } else {
    font.SetName(name);
  }
  float size = 0;
  const int32_t res = E.FCurrentYPixelsPerInch;
  if (data->ANSITextAttr() != nullptr && data->ANSITextAttr()->GetFontSize(size) && size > 0) {
    // Points become pixels at 72 to the inch: 12 points at 96 pixels per inch give -16. The
    // negative sign asks for character height rather than cell height.
    font.SetHeight(-RoundToInt(res * static_cast<double>(size) / 72));
  } else {
    // Without a usable size 10 points are taken, which is -13 at 96 pixels per inch.
    font.SetHeight(-RoundToInt(res * 10.0 / 72));
  }
  // Ranges opened on an earlier line are known here only through the line flags, so the set is
  // rebuilt from them for each line.
  SpecialTextFlags = TZqSpecialCharacterAttrKinds{};
  if ((Line.lineflags & ZqLineOpenAutoText) != 0) SpecialTextFlags.Include(zqAutomaticText);
  if ((Line.lineflags & ZqLineOpenHyperlink) != 0) SpecialTextFlags.Include(zqHyperlink);
  if ((Line.lineflags & ZqLineOpenBookmark) != 0) SpecialTextFlags.Include(zqBookmarkedText);
  if ((Line.lineflags & ZqLineOpenProtected) != 0) SpecialTextFlags.Include(zqProtectedText);
  if ((Line.lineflags & ZqLineOpenContents) != 0) SpecialTextFlags.Include(zqTableOfContents);
}

void TZqPagePainter::ComputeBaseline(TParagraph* par) {
  // A stored base line wins. With 0 the largest BASE among the line's characters is used, and
  // without character positions four fifths of the height: a height of 20 gives 16.
  int32_t base = Line.tybase;
  if (base == 0) {
    if (!par->CharPos.empty()) {
      for (int32_t i = LineStartPos; i <= LineEndPos; ++i) {
        // Positions outside CharPos are skipped, so a line range that reaches past the array is
        // not read.
        if (i >= 0 && i < static_cast<int32_t>(par->CharPos.size())) {
          base = std::max<int32_t>(base, par->CharPos[static_cast<size_t>(i)].BASE);
        }
      }
    } else {
      base = Line.h != 0 ? MulDiv(Line.h, 4, 5) : MulDiv(Line.extrah, 4, 5);
    }
  }
  BaselineY = Line.Y + base;
}

void TZqPagePainter::StartPosition(TParagraph* par) {
  TZqRTFDataCollectionBase* data = E.RTFData();
  // Gives 0 for a position without an entry, as in an empty paragraph.
  const auto xoffAt = [&](int32_t pos) -> int32_t {
    return pos >= 0 && pos < static_cast<int32_t>(par->CharPos.size())
               ? par->CharPos[static_cast<size_t>(pos)].xoff
               : 0;
  };
  if (!RTLRun) {
    CurrentX = Line.x + Line.txoff;
  } else if (data->RTLAlwaysRightAligned || par->AGetDefInherited(ZqAT_Alignment, 0) == 2) {
    // Right-aligned text starts from the right edge of the line, without adding up any widths.
    CurrentX = Line.x + Line.w;
  } else {
    CurrentX = Line.x + Line.txoff + xoffAt(LineStartPos);
    for (int32_t i = LineStartPos; i <= LineEndPos; ++i) {
      // The sum puts the pen at the right end of the text. Unlike xoffAt, at() throws when a
      // position has no entry.
      CurrentX += par->CharPos.at(static_cast<size_t>(i)).Width;
    }
  }
  // Equal bounds make an empty range, so a line that LineSelection leaves alone has nothing
  // selected.
  SelStartPos = SelEndPos = 0;
  // Zero means that no range is open, so no decoration carries over from the line painted before.
  PendingUnderline = PendingStrike = PendingMisspell = 0;
  UnderlineFontHeight = 0;
  InSelectionRun = false;
  RunLength = 0;
  HyphenWidth = 0;
  if (!PaintMode.Contains(zqpPaintAllParBackground)) return;
  TBrush& brush = DestCanvas->Brush();
  const TColor keepColor = brush.Color();
  const TBrushStyle keepStyle = brush.Style();
  const int32_t firstXoff = xoffAt(LineStartPos);
  if (firstXoff != 0) {
    brush.SetStyle(bsSolid);
    brush.SetColor(ParBackgroundColor);
    // In left-to-right text the pen does not yet include the first character's offset, which the
    // walk adds, so this fills just the gap before the first glyph. Text start 110 and offset 20
    // fill 110 to 130.
    FillPageRect(CurrentX, Line.Y, CurrentX + firstXoff, Line.Y + Line.h);
  }
  TParagraph* next = par->NextPar();
  const bool inCell = (Line.lineflags & ZqLineOfCell) != 0;
  if (!inCell && next != nullptr && Line.LineNr + 1 >= par->LineCount() &&
      Line.tybase > Line.h + Line.extrah) {
    int32_t gap = 0;
    if (next->IsTable()) {
      gap = 5 * ScreenPixelY;
    } else {
      int32_t after = 0, before = 0;
      const bool hasAfter = par->AGet(ZqAT_SpaceAfter, after);
      const bool hasBefore = next->AGet(ZqAT_SpaceBefore, before);
      // Spacing is in twips, 1440 to the inch: 240 after and 240 before give 32 pixels at 96 per
      // inch. With neither set the gap becomes -1 and the fill is skipped, whereas a gap of 0
      // still fills.
      if (hasAfter || hasBefore)
        gap = MulDiv(after + before, E.FCurrentYPixelsPerInch, 1440);
      else
        gap = -1;
    }
    if (gap >= 0) {
      // A zoom of 0 counts as 1, because the page width is divided by it below.
      const double zoom = Zoom != 0 ? Zoom : 1.0;
      const int32_t right = PaintPageMode.Contains(zqNoXMargins)
                                ? 65535
                                : RoundToInt(pw / zoom * E.FCurrentXPixelsPerInch / ScreenRes);
      brush.SetStyle(bsSolid);
      brush.SetColor(E.FPaperColor);
      FillPageRect(0, Line.Y + Line.tybase, right, Line.Y + Line.h + Line.extrah + gap);
    }
  }
  brush.SetColor(keepColor);
  brush.SetStyle(keepStyle);
}

void TZqPagePainter::LineSelection(TParagraph* par) {
  TZqRTFDataCursor* cursor = E.RTFData()->Cursor();
  // Right-to-left lines take their selection in the background pass alone, so the foreground pass
  // switches it off for them.
  NoSelectionInLine = !PaintMode.Contains(zqpShowSelection) || (RTLRun && (PaintPass & 2) != 0) ||
                      cursor == nullptr || cursor->block_s_par == nullptr ||
                      cursor->block_e_par == nullptr;
  if (!NoSelectionInLine) {
    if (par->prop.Contains(paprIsSelected)) {
      SelStartPos = 0;
      SelEndPos = INT32_MAX;
    } else {
      // With block_reverse the stored start lies after the end, so both ends are swapped before
      // they are compared with this paragraph.
      TParagraph* first = cursor->block_reverse ? cursor->block_e_par : cursor->block_s_par;
      TParagraph* last = cursor->block_reverse ? cursor->block_s_par : cursor->block_e_par;
      const int32_t firstPos =
          cursor->block_reverse ? cursor->block_e_posinpar : cursor->block_s_posinpar;
      const int32_t lastPos =
          cursor->block_reverse ? cursor->block_s_posinpar : cursor->block_e_posinpar;
      if (first == par) {
        SelStartPos = firstPos;
        SelEndPos = INT32_MAX;
      }
      // This must follow the test for the first paragraph. A block from 3 to 8 in one paragraph
      // first becomes 3 to INT32_MAX and is then cut to 8, and position 8 itself is not selected.
      // If only the last paragraph matches, the start stays 0.
      if (last == par) SelEndPos = lastPos;
    }
  }
  NoHotRange = true;
  if (PaintMode.Contains(zqpShowHotStyles) && cursor != nullptr && cursor->Hot_s_par != nullptr &&
      par->HotParID == cursor->Hot_ParID()) {
    NoHotRange = false;
    // A paragraph between the two ends gets 0 to INT32_MAX, which covers all of it.
    HotStartPos = cursor->Hot_s_par == par ? cursor->Hot_s_posinpar : 0;
    HotEndPos = cursor->Hot_e_par == par ? cursor->Hot_e_posinpar : INT32_MAX;
  }
}

// Changes the canvas colours at once without putting out the open run, so the caller must call
// TextRunOut first or the waiting characters take the new colours.
void TZqPagePainter::SetSelectionColours(bool on) {
  TBrush& brush = DestCanvas->Brush();
  if (on) {
    brush.SetStyle(bsSolid);
    brush.SetColor(E.FHighLightColor);
    SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(E.FHighLightColor)));
    DestCanvas->Font().SetColor(E.FHighLightTextColor);
    InSelectionRun = true;
    E._HasSelectionPaint = true;
    return;
  }
  // Leaving the selection picks the first background that applies: grey blocks, the run's own
  // colour, the paragraph's colour in paint-all mode, else transparent. With
  // MonoPrinterNoBackground and no run colour the brush stays as it is.
  if (PaintMode.Contains(zqpTextAsBlocks)) {
    brush.SetStyle(bsSolid);
    brush.SetColor(clGray);
  } else if (CanvasAttr.UseBackgroundColor) {
    brush.SetStyle(bsSolid);
    brush.SetColor(CanvasAttr.BackgroundColor);
    SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(CanvasAttr.BackgroundColor)));
  } else if (!MonoPrinterNoBackground) {
    if (PaintMode.Contains(zqpPaintAllParBackground)) {
      brush.SetStyle(bsSolid);
      brush.SetColor(ParBackgroundColor);
    } else {
      brush.SetStyle(bsClear);
      SetBkMode(DC, TRANSPARENT);
    }
  }
  DestCanvas->Font().SetColor(CanvasAttr.TextColor);
  InSelectionRun = false;
}

// Starts a new run at position pos (the steps of a run cut).
void TZqPagePainter::NewRun(TParagraph* par, int32_t pos, uint32_t masked, bool rtl) {
  (void)rtl;
  // The waiting characters must be painted before SetCanvasAttr below changes font and colours for
  // the new run.
  if (RunLength > 0) TextRunOut(par, RunFirstPos, LineEndPos);
  RunStartX = CurrentX;
  if (OverrideTextColor != clNone) {
    CanvasAttr.TextColor = OverrideTextColor;
    SetRunFontColor(OverrideTextColor);
  } else {
    SetRunFontColor(CanvasAttr.TextColor);
  }
  const bool hot = !NoHotRange && pos >= HotStartPos && pos < HotEndPos;
  const bool printing = PaintMode.Contains(zqpOutputToPrinter) || ForPdf;
  const char16_t ch = par->CharItem[static_cast<size_t>(pos)];
  E.SetCanvasAttr(par, pos, DestCanvas, hot, printing, CanvasAttr, AttrStack.get(), pos == 0, false,
                  ch);
  // SetCanvasAttr fills CanvasAttr for the new position, so the override has to be laid over its
  // text colour again.
  if (OverrideTextColor != clNone) CanvasAttr.TextColor = OverrideTextColor;
  SetRunFontColor(CanvasAttr.TextColor);
  // With -1 the next character cannot match and starts a run of its own, which these attributes
  // need because they depend on single characters.
  PrevRunAttr = CanvasAttr.NeedNextCharAttr || CanvasAttr.Capitalisation == 2
                    ? -1
                    : static_cast<int64_t>(masked);
  const bool spellMarks = (RunMask & 0x0C000000u) != 0;
  // If RunMask leaves these bits out, a change of the marks does not cut a run, so no misspelling
  // range is opened here.
  if (!spellMarks) CanvasAttr.SpellcheckMode = 0;
  if (!CanvasAttr.IsHidden) {
    // In paint-all mode a visible run without its own background takes the paragraph's, so its
    // text is drawn on an opaque ground.
    if (!CanvasAttr.UseBackgroundColor && PaintMode.Contains(zqpPaintAllParBackground)) {
      CanvasAttr.UseBackgroundColor = true;
      CanvasAttr.BackgroundColor = ParBackgroundColor;
      DestCanvas->Brush().SetStyle(bsSolid);
      DestCanvas->Brush().SetColor(ParBackgroundColor);
      SetBkColor(DC, static_cast<COLORREF>(ColorToRGB(ParBackgroundColor)));
    }
    if (CanvasAttr.current_cpa != nullptr && !(RTLRun && HasArabic)) {
      TZqRTFDataCollectionBase* data = E.RTFData();
      TCharacterAttr* cpa = CanvasAttr.current_cpa;
      if (cpa != data->SpecialTextAttr(zqAutomaticText) &&
          cpa != data->SpecialTextAttr(zqProtectedText) &&
          cpa != data->SpecialTextAttr(zqBookmarkedText)) {
        PrevRunAttr = -1;
      }
    }
  }
  // Decorations whose kind changes end here.
  const int32_t absHeight = std::abs(CanvasAttr.CurrFontHeight);
  const TColor underlineColor =
      CanvasAttr.Effect == zqeffTextColor ? CanvasAttr.EffectColor : CanvasAttr.UnderlineColor;
  // Ranges of another kind or colour are drawn before the code below opens new ones, since each
  // Pending member holds one range at a time.
  if (PendingUnderline != 0 &&
      (PendingUnderline != CanvasAttr.UnderlineMode || PendingUnderlineColor != underlineColor)) {
    DrawUnderline(0, 0, false);
  }
  if (PendingStrike != 0 && PendingStrike != CanvasAttr.StrikeOut) DrawStrikeOut();
  if (PendingMisspell != 0 && PendingMisspell != CanvasAttr.SpellcheckMode) {
    DrawMisspellWave(PendingMisspell == 1 ? clRed : clGreen);
  }
  // A misspelling range does not begin on a blank.
  if (CanvasAttr.SpellcheckMode > 0 && PendingMisspell == 0 && ch != u' ') {
    PendingMisspell = CanvasAttr.SpellcheckMode;
    MisspellStartX = MisspellEndX = CurrentX;
    DecorationY = BaselineY;
    UnderlineFontHeight = std::max(UnderlineFontHeight, absHeight);
  }
  if (CanvasAttr.UnderlineMode < 1 || CanvasAttr.UnderlineMode == 200) {
    // Nothing is lost by this reset: an open range has a different mode from this one and was
    // already drawn above.
    PendingUnderline = 0;
  } else {
    // An underline of the same mode and colour keeps its start, so it continues as one line across
    // the run cut.
    if (PendingUnderline == 0) UnderlineStartX = CurrentX;
    PendingUnderline = CanvasAttr.UnderlineMode;
    PendingUnderlineColor = underlineColor;
    DecorationY = BaselineY;
    UnderlineEndX = CurrentX;
    TrimUnderlineAtLineEnd(UnderlineEndX);
    UnderlineFontHeight = std::max(UnderlineFontHeight, absHeight);
  }
  if (CanvasAttr.StrikeOut > 0) {
    // The line sits a third of the font height above the base line: a height of 30 puts it 10
    // pixels up.
    const int32_t sy = BaselineY - absHeight / 3;
    if (PendingStrike == 0) {
      StrikeStartX = StrikeEndX = CurrentX;
      StrikeY = sy;
    } else {
      // The greater y is the lower line. On a base line of 100, heights of 30 and 15 give 90 and
      // 95, and 95 is kept for the whole range.
      StrikeY = std::max(StrikeY, sy);
    }
    PendingStrike = CanvasAttr.StrikeOut;
  }
}

// In left-to-right text CurrentX is the left edge of the current cell. Code that moves it to a
// run's end for TextRunOut must move it back, because the next step adds the following character's
// offset. The walk ends with the pen at the last character's left edge.
void TZqPagePainter::WalkCharacters(TParagraph* par) {
  const bool paintAll = PaintMode.Contains(zqpPaintAllParBackground);
  const bool background = (PaintPass & 1) != 0;
  const bool dontExtend = E.FViewOptions.Contains(zqDontExtendSelectionToRightMargin);
  TBrush& brush = DestCanvas->Brush();
  const bool justifiedBlanks = ParAlignment == 3 || par->prop.Contains(paprHasGraphics);
  bool prevBlank = false;
  bool prevRTL = false;
  // In a right-to-left line that opens left to right, the pen already stands at the first
  // character, so the first advance is left out.
  bool skipFirstAdvance = RTLRun && !RTLLeftward;
  const auto& cps = par->CharPos;
  for (int32_t pos = LineStartPos; pos <= LineEndPos; ++pos) {
    CurPos = pos;
    const char16_t ch = par->CharItem.at(static_cast<size_t>(pos));
    const TZqCharPos& cp = cps.at(static_cast<size_t>(pos));
    // 1. Blanks of justified text on the desk end their run.
    if (prevBlank &&
        ((OnDesk && !E._QVX5TextOutMethod && ParAlignment == 3 && pos != par->CharCount - 1) ||
         prevRTL)) {
      if (RunLength > 0) TextRunOut(par, RunFirstPos, LineEndPos);
    }
    // 2. Direction.
    bool rtl = false;
    if (RTLRun) {
      // A neutral character takes the direction of the text before it, but only after
      // right-to-left text.
      rtl = IsRTLChar(ch) || (prevRTL && IsNeutralFollowing(ch));
      if (rtl && ch == u' ') {
        const char16_t next =
            pos + 1 < par->CharCount ? par->CharItem[static_cast<size_t>(pos + 1)] : 0;
        // The blank between an Arabic word and a Latin letter goes with the Latin text, and so
        // does one at the paragraph's end, where next is 0.
        if (!IsRTLChar(next) && !KeepsBlankRTL(next)) {
          if (RunLength > 0) TextRunOut(par, RunFirstPos, LineEndPos);
          rtl = false;
        }
      }
    }
    // 3. The attribute entry (a highlighter may compute it).
    uint32_t entry = par->HasAttr() ? par->CharAttr.at(static_cast<size_t>(pos)) : 0;
    if (E._AbstractCustomSyntax != nullptr && E._AbstractCustomSyntax->ComputesAttributes()) {
      entry = E._AbstractCustomSyntax->CharAttrOf(par, entry);
    }
    // 4. A change of direction ends the run.
    if (RTLRun && pos > LineStartPos && rtl != prevRTL) {
      if (RunLength > 0) TextRunOut(par, RunFirstPos, LineEndPos);
      RunStartX = CurrentX;
    }
    // 5. Advance.
    if (RTLRun) {
      if (skipFirstAdvance) {
        skipFirstAdvance = false;
      } else {
        // Right-to-left lines advance by cell widths, leftward or rightward, while other lines use
        // the stored offsets.
        CurrentX += RTLLeftward ? -cp.Width : cp.Width;
      }
    } else if (cp.xoff != 0) {
      // The first character's offset counts from the line's text start.
      CurrentX += cp.xoff;
    }
    // 6. and 8. Run cut.
    const uint32_t masked = entry & RunMask;
    // Codes below 3 start a new run whatever their attributes. The sign test comes before the
    // cast, which would turn -1 into a valid-looking entry.
    bool same = ch >= 3 && PrevRunAttr >= 0 && static_cast<uint32_t>(PrevRunAttr) == masked &&
                rtl == prevRTL;
    // Equal attributes are not enough. On the desk, without _QVX5TextOutMethod, Arabic or a
    // right-to-left line, a blank or word delimiter cuts the run, so "ab cd" is split into "ab"
    // and " cd" and each part starts at its own stored position.
    if (same) {
      const bool a =
          ch > 9 && (ch != u' ' || RTLRun) &&
          (E._QVX5TextOutMethod || HasArabic || RTLRun || !OnDesk || !IsWordDelimiterChar(ch));
      const bool b = (E._QVX5TextOutMethod || HasArabic) &&
                     (ForPdf ? !par->prop.Contains(paprHasGraphics) : !Kerning);
      same = a || b;
    }
    if (!same) NewRun(par, pos, masked, rtl);
    // 7. Paint-all fills around the glyph cell.
    if (paintAll) {
      // A glyph box lower than the line leaves strips uncovered: with tybase 16 and BASE 12, the
      // top 4 pixels are filled.
      if (cp.Height < Line.h) {
        const TColor keep = brush.Color();
        const TBrushStyle keepStyle = brush.Style();
        brush.SetStyle(bsSolid);
        brush.SetColor(ParBackgroundColor);
        FillPageRect(CurrentX, Line.Y, CurrentX + cp.Width, Line.Y + Line.tybase - cp.BASE);
        // This strip also covers the space for descenders, so it has to come before the glyph
        // itself is put out.
        FillPageRect(CurrentX, Line.Y + Line.tybase, CurrentX + cp.Width, Line.Y + Line.h);
        brush.SetColor(keep);
        brush.SetStyle(keepStyle);
        if (ch == 1) {
          FillPageRect(CurrentX, Line.Y + Line.tybase, CurrentX + cp.Width, Line.Y + Line.h);
        }
      }
      if (Line.extrah > 0) {
        const TBrushStyle keepStyle = brush.Style();
        // Only the style is forced, so the extra height takes the run's current brush colour.
        brush.SetStyle(bsSolid);
        FillPageRect(CurrentX, Line.Y + Line.h, CurrentX + cp.Width, Line.Y + Line.h + Line.extrah);
        brush.SetStyle(keepStyle);
      }
    }
    // 9. Selection.
    if (!InvertSelection) {
      const bool selected = !NoSelectionInLine && pos >= SelStartPos && pos < SelEndPos;
      if (!WholeLineSelected || dontExtend) {
        // The selection colours are switched on in the background pass only, and just at the first
        // selected character, as InSelectionRun stays set until the range ends.
        if (selected && background && !InSelectionRun &&
            (RTLRun || E.FHighLightTextColor != 0 || paintAll || CanvasAttr.UseBackgroundColor)) {
          if (RunLength > 0) TextRunOut(par, RunFirstPos, LineEndPos);
          RunStartX = CurrentX;
          SetSelectionColours(true);
        } else if (!selected && InSelectionRun) {
          if (RunLength > 0) TextRunOut(par, RunFirstPos, LineEndPos);
          RunStartX = CurrentX;
          SetSelectionColours(false);
        }
      } else {
        // With the whole line selected there are no bounds to cut at, so the highlight colours are
        // simply set again at each character.
        brush.SetStyle(bsSolid);
        brush.SetColor(E.FHighLightColor);
        if (E.FHighLightTextColor != 0 || paintAll || RTLRun) {
          DestCanvas->Font().SetColor(E.FHighLightTextColor);
        }
      }
    }
    // 10. The character.
    if (pos < static_cast<int32_t>(par->_CharObjectIndex.size()) &&
        par->_CharObjectIndex[static_cast<size_t>(pos)] != 0) {
      if (RunLength > 0) TextRunOut(par, RunFirstPos, LineEndPos);
      ZqPaintSteps::PaintInlineObject(*this, par, pos);
      // The object was drawn outside the run buffers, so the next character must load its
      // attributes again.
      PrevRunAttr = -1;
    } else {
      if (!PaintMode.Contains(zqpTextAsBlocks)) {
        if (OverrideTextColor != clNone) {
          DestCanvas->Font().SetColor(OverrideTextColor);
        } else if (E.fbPaintInGray) {
          DestCanvas->Font().SetColor(clGray);
        }
      }
      if (PaintMode.Contains(zqpTextAsBlocks)) {
        if (ch > 32 && (PaintPass & 2) != 0) {
          FillPageRect(CurrentX, BaselineY, CurrentX + 10, BaselineY + 10);
        }
      } else if (ch == 9) {
        // Text before the tab goes out first. The tab never enters the buffers, and the character
        // after it starts a new run.
        if (RunLength > 0) TextRunOut(par, RunFirstPos, LineEndPos);
        ZqPaintSteps::PaintTabFill(*this, par, pos);
        PrevRunAttr = -1;
      } else {
        // Hidden characters stay out of the buffers, though the pen still moves by their stored
        // offset.
        if (!CanvasAttr.IsHidden) {
          if (RunLength == 0) {
            RunFirstPos = pos;
            if (!RTLLeftward) RunStartX = CurrentX;
          }
          RunChars[static_cast<size_t>(RunLength)] = ch <= 32 ? u' ' : ch;
          // The step to the next character is that character's offset, and the line's last one
          // uses its own width. Offsets 0, 8, 8 with a last width of 9 give 8, 8, 9.
          RunWidths[static_cast<size_t>(RunLength)] =
              pos < LineEndPos ? cps.at(static_cast<size_t>(pos + 1)).xoff : cp.Width;
          ++RunLength;
        }
        if (ch == u' ' && justifiedBlanks && !RTLRun && RunLength > 0) {
          int32_t advance = cp.Width;
          if (pos < LineEndPos - 1) {
            const int32_t nextXoff = cps.at(static_cast<size_t>(pos + 1)).xoff;
            // Justification widens a blank through the next character's offset: width 4 and offset
            // 7 advance the pen by 7.
            if (nextXoff > cp.Width) advance = nextXoff;
          }
          CurrentX += advance;
          TextRunOut(par, RunFirstPos, LineEndPos);
          CurrentX -= advance;
        }
        // A run also goes out when its buffer is full, without waiting for an attribute change or
        // the end of the line.
        if (RunLength > 0 && (pos == LineEndPos || RunLength >= ZqRunCapacity)) {
          if (RTLLeftward) {
            CurrentX = RunStartX = RTLAnchorX;
            TextRunOut(par, RunFirstPos, LineEndPos);
          } else {
            const int32_t advance =
                pos == LineEndPos ? cp.Width : RunWidths[static_cast<size_t>(RunLength - 1)];
            CurrentX += advance;
            TextRunOut(par, RunFirstPos, LineEndPos);
            CurrentX -= advance;
          }
        }
      }
    }
    // Extend the open ranges to this character.
    if (PendingUnderline != 0 && !RTLRun) {
      UnderlineEndX = CurrentX + cp.Width;
      TrimUnderlineAtLineEnd(UnderlineEndX);
      // Trimming may move the end before the start, so the range is held at zero length at least.
      UnderlineEndX = std::max(UnderlineEndX, UnderlineStartX);
    }
    if (PendingMisspell != 0) MisspellEndX = CurrentX + cp.Width;
    if (PendingStrike != 0) StrikeEndX = CurrentX + cp.Width;
    prevBlank = ch == u' ';
    // This keeps the direction after the blank rule above, so a blank that turned left to right
    // passes that on to the next character.
    prevRTL = rtl;
  }
}

void TZqPagePainter::FinishLine(TParagraph* par) {
  const auto& cps = par->CharPos;
  // The pen moves from the last character's left edge to its right edge, where a hyphen would
  // begin.
  if (!RTLRun && LineEndPos > 0) CurrentX += cps.at(static_cast<size_t>(LineEndPos)).Width;
  HyphenWidth = 0;
  if (LineEndPos < par->CharCount - 1) {
    // The mark sits on the character after the break, which is the first one of the next line. The
    // test above makes sure there is one.
    const bool softBefore =
        par->HasAttr() &&
        (par->CharAttr.at(static_cast<size_t>(LineEndPos + 1)) & kSoftHyphenBefore) != 0;
    if (softBefore || (Line.lineflags & ZqLineAutoHyphen) != 0) {
      const int32_t absHeight = std::abs(CanvasAttr.CurrFontHeight);
      if (ForPdf) {
        SelectCanvasFont();
        SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(DestCanvas->Font().Color())));
        SetBkMode(DC, TRANSPARENT);
        // PDF output gets a real text character, whose measured width then moves the pen.
        // Elsewhere the hyphen is a drawn line.
        ExtTextOutW(DC, CurrentX, BaselineY, 0, nullptr, u"-", 1, nullptr);
        SIZE size{};
        GetTextExtentPoint32W(DC, u"-", 1, &size);
        HyphenWidth = size.cx;
      } else {
        TPen& pen = DestCanvas->Pen();
        pen.SetColor(DestCanvas->Font().Color());
        pen.SetStyle(psSolid);
        pen.SetWidth(absHeight / 10);
        const int32_t hy = BaselineY - absHeight / 3;
        // The width is worked out in both passes, though the line is drawn in one, so the pen ends
        // at the same place. A CurrFontSize of 1200 at 96 pixels per inch gives 8.
        HyphenWidth = MulDiv(CanvasAttr.CurrFontSize, E.FCurrentXPixelsPerInch, 14400);
        if ((PaintPass & 2) != 0) {
          DestCanvas->MoveTo(CurrentX + ScreenPixelY, hy);
          DestCanvas->LineTo(CurrentX + HyphenWidth, hy);
        }
      }
      CurrentX += HyphenWidth;
    }
  }
  if (!RTLRun) {
    // No later character can extend the open ranges, so those of a left-to-right line are drawn
    // here.
    DrawUnderline(0, 0, false);
    DrawStrikeOut();
  }
  // A paragraph of one character ends at position 0, which the first advance in this method leaves
  // out, so its width is added here.
  if (!RTLRun && par->CharCount == 1) CurrentX += cps.at(0).Width;
}

void TZqPagePainter::PaintAllFills(TParagraph* par) {
  // CurrentX serves as a working value for the fills and gets its old value back at the end.
  const int32_t keepX = CurrentX;
  TBrush& brush = DestCanvas->Brush();
  const TColor keepColor = brush.Color();
  const TBrushStyle keepStyle = brush.Style();
  const double zoom = Zoom != 0 ? Zoom : 1.0;
  if (par->CharCount == 0) {
    CurrentX = Line.x;
  } else if (LineEndPos >= 0 && par->CharItem.at(static_cast<size_t>(LineEndPos)) == u' ') {
    CurrentX -= HyphenWidth;
  }
  TParagraph* cell = par->prop.Contains(paprIsTable) ? par : par->ParentCell();
  const bool inCell = (Line.lineflags & ZqLineOfCell) != 0 && cell != nullptr;
  const bool followingCell = inCell && cell->NextPar() != nullptr;
  // The page width is converted from zoomed screen pixels to canvas units: 820 less an offset of
  // 20, at zoom 2 and equal resolutions, gives 400.
  const int32_t pageRight =
      RoundToInt((pw - TextXOffset) / zoom * E.FCurrentXPixelsPerInch / ScreenRes);
  // With another cell to the right the fill must stop at this line's edge, or it would cover the
  // neighbour.
  const int32_t right = followingCell ? Line.x + Line.w : pageRight;
  brush.SetStyle(bsSolid);
  brush.SetColor(ParBackgroundColor);
  if (CurrentX < Line.x + Line.w) {
    FillPageRect(CurrentX, Line.Y, Line.x + Line.w, Line.Y + Line.h);
  }
  if (Line.extrah > 0)
    FillPageRect(Line.x + 1, Line.Y + Line.h, Line.x + Line.w, Line.Y + Line.h + Line.extrah);
  if (inCell) {
    // Records how far down the cell is painted. The last paragraph without children also fills
    // down to _Y1 and moves the mark there.
    cell->_Y = Line.Y + Line.h;
    if (par->NextPar() == nullptr && par->ChildPar() == nullptr && cell->_Y1 > cell->_Y) {
      const int32_t r = followingCell ? Line.x + Line.w : E.FLayoutMode >= 3 ? pageRight : 65535;
      FillPageRect(Line.x + 1, cell->_Y, r, cell->_Y1);
      cell->_Y = cell->_Y1;
    }
  }
  brush.SetColor(OnDesk ? E.FPaperColor : clWhite);
  if (Line.x + Line.w < right) {
    int32_t from = Line.x + Line.w;
    if (CurrentX > Line.x + Line.w) {
      int32_t indentRight = 0;
      par->AGetInherited(ZqAT_IndentRight, indentRight);
      // A negative right indent lets text pass the line's edge: -720 twips at 96 pixels per inch
      // allow 48 pixels. The margin fill starts after that text, but no further out than this
      // limit.
      const int32_t limit =
          Line.x + Line.w +
          (indentRight < 0 ? MulDiv(-indentRight, E.FCurrentXPixelsPerInch, 1440) : 0);
      from = std::min(CurrentX, limit);
    }
    FillPageRect(from, Line.Y, right, Line.Y + Line.h);
  }
  // In a table only the first column fills the left margin, since the same fill from a later
  // column would cover the cells before it.
  if (!inCell || cell->ColNr() == 0) {
    FillPageRect(0, Line.Y, Line.x, Line.Y + Line.h);
    if (Line.extrah > 0) {
      FillPageRect(0, Line.Y + Line.h, Line.x + Line.txoff + 1, Line.Y + Line.h + Line.extrah);
    }
  }
  // The wide fill to the right is likewise left to the last cell of a row.
  if (E.FLayoutMode < 3 && (!inCell || cell->NextPar() == nullptr)) {
    FillPageRect(RoundToInt(CurrentX), Line.Y, MulDiv(65535, E.FCurrentXPixelsPerInch, ScreenRes),
                 Line.Y + Line.h + Line.extrah);
  }
  brush.SetColor(keepColor);
  brush.SetStyle(keepStyle);
  CurrentX = keepX;
}
