// The marks a painted line carries besides its text: the section marker
// and the column-break marker, the label of an XML element, the caption
// above a table, the show-code symbols at a line's end, the
// end-of-document line, the table-row indicator, the right-to-left debug
// rectangles and the labels of a paragraph's names and command.
#include <climits>
#include <string>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqLabelDef.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqPagePainter.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// PaintPass is a set of bits: bit 1 is tested for background work and bit 2 here for text. A value
// of 3 therefore satisfies both tests in a single call.
bool TextPass(const TZqPagePainter& p) { return (p.PaintPass & 2) != 0; }

bool Printing(const TZqPagePainter& p) {
  return p.PaintMode.Contains(zqpOutputToPrinter) || p.ForPdf;
}

bool IsLastLine(const TZqPagePainter& p, TParagraph* par) {
  return p.Line.LineNr + 1 >= par->LineCount();
}

// Keeps the canvas's pen, brush and font and the context's text alignment
// as a label found them.
class TZqCanvasKeeper {
public:
  // The painter is held by reference and must outlive the keeper. Create the keeper before the
  // first change to font, pen, brush or alignment, since it records what is set at that moment.
  explicit TZqCanvasKeeper(TZqPagePainter& p) : FP(p), FAlign(GetTextAlign(p.DC)) {
    FFont.Assign(&p.DestCanvas->Font());
    FPen.Assign(&p.DestCanvas->Pen());
    FBrush.Assign(&p.DestCanvas->Brush());
  }
  // Runs on every way out of a label's function, early returns included. DestCanvas and DC are
  // read again here, so a label must not exchange them while its keeper lives.
  ~TZqCanvasKeeper() {
    FP.DestCanvas->SetFont(FFont);
    FP.DestCanvas->SetPen(FPen);
    FP.DestCanvas->SetBrush(FBrush);
    SetTextAlign(FP.DC, FAlign);
  }
  // Copying is barred because a second keeper would restore the same state again, at a later
  // moment than intended.
  TZqCanvasKeeper(const TZqCanvasKeeper&) = delete;
  TZqCanvasKeeper& operator=(const TZqCanvasKeeper&) = delete;

private:
  TZqPagePainter& FP;
  UINT FAlign;
  TFont FFont;
  TPen FPen;
  TBrush FBrush;
};

// Changes the canvas font in place and resets style, charset and orientation, so nothing from the
// last painted run shows in a label. Nothing is saved here; callers hold a TZqCanvasKeeper for
// that. A negative height asks for character height, a positive one for cell height.
void SetLabelFont(TCanvas* canvas, const char16_t* name, int32_t height, TColor color) {
  TFont& font = canvas->Font();
  font.SetName(name);
  font.SetCharset(0);
  font.SetStyle(TFontStyles{});
  font.SetOrientation(0);
  font.SetHeight(height);
  font.SetColor(color);
}

// The line-break mark where the symbol face has no glyph for its own.
constexpr const char16_t* kLineBreakArrow = u"\u21B5";

// The symbol that ends the line, its font and its height.
struct TZqShowCode {
  // An empty text means that no symbol is drawn at this line's end.
  std::u16string Text;
  // Asks for Wingdings with charset 2 instead of Arial.
  bool Symbol = false;
  // Draws the symbol at two thirds of the height of the surrounding text.
  bool Small = false;
};

// The first matching case wins, so the order of the tests decides which symbol appears when
// several options are on. A soft break is settled before them and can yield only the line-break
// mark or nothing.
TZqShowCode ChooseShowCode(TZqPagePainter& p, TParagraph* par, bool softBreak) {
  const TZqViewOptions& v = p.E.FViewOptions;
  TZqShowCode code;
  if (softBreak) {
    if (v.Contains(zqShowNL)) code = TZqShowCode{u"\u00C3", true, true};
    return code;
  }
  const bool inCell = par->Cell() != nullptr;
  const bool textBox = par->ParagraphType() == zqIsTextBoxPar;
  TParagraph* next = par->globalNextPar();
  // Tested before the page break: with zqShowCR on, a paragraph in a cell gets the cell mark even
  // if the next paragraph starts a new page.
  if (v.Contains(zqShowCR) && inCell) {
    code = TZqShowCode{u"\u00A4", false, false};
  } else if (v.Contains(zqShowFF) && next != nullptr && next->prop.Contains(paprNewPage)) {
    code = TZqShowCode{u"\u00B6\u00AC", false, false};
  } else if (v.Contains(zqShowCRButNotInCells) && !v.Contains(zqShowCR) && !inCell && !textBox) {
    code = TZqShowCode{u"\u00B6", false, false};
  } else if (v.Contains(zqShowCR) && !textBox && !par->Hidden()) {
    // Cells never get here while zqShowCR is on, as the first case has taken them.
    code = TZqShowCode{u"\u00B6", false, true};
  }
  return code;
}

}  // namespace

namespace ZqPaintSteps {

// Draws an arrow down the left edge of the page with a line running right from its top, on the
// first line of a paragraph that opens a section. Only the link rectangle depends on the paint
// pass; the drawing does not.
void PaintSectionMarker(TZqPagePainter& p, TParagraph* par) {
  TZqRTFEnginePaint& E = p.E;
  TZqRTFDataCollectionBase* data = E.RTFData();
  if (E.FViewOptions.Contains(zqDontDrawSectionMarker)) return;
  if (data->LabelDef() != nullptr && data->LabelDef()->Active()) return;
  if (!p.PaintMode.Contains(zqpShowSelection) || p.Line.LineNr != 0 ||
      (p.Line.lineflags & ZqLineOnlyLabels) != 0 || !par->prop.Contains(paprNewSection) ||
      par->SectionID <= 0) {
    return;
  }
  TCanvas* canvas = p.DestCanvas;
  // All sizes derive from a tenth of an inch. At 100 pixels per inch n is 10: the shaft is 15
  // high, the solid part of the top line runs from x 10 to 20 and the dotted part on to 50.
  const int32_t n = E.FCurrentXPixelsPerInch / 10;
  const int32_t top = p.Line.Y;
  const int32_t bottom = top + MulDiv(n, 3, 2);
  // Registered once per line: in the pass that paints the background.
  if (p.OnDesk && p.rtfpage != nullptr && (p.PaintPass & 1) != 0) {
    // Without a current section no link is registered, but the marker is still drawn.
    if (TZqRTFSectionProps* section = par->CurrentSection()) {
      // The rectangle spans the same area as the drawn marker, from n to 5 * n across, so the two
      // must be changed together.
      TZqPageHoverRects* link =
          p.rtfpage->AddLinkRect(RECT{n, top, 5 * n, bottom}, &E, zqSectionLink);
      if (link != nullptr) {
        link->fdest = section;
        link->FTag = par->SectionID;
      }
    }
  }
  // The pen is not saved here. It is left solid with width 0 and in the marker's colour, so
  // whatever draws next has to set the colour it needs.
  TPen& pen = canvas->Pen();
  pen.SetStyle(psSolid);
  pen.SetWidth(1);
  pen.SetColor(par->SectionID == E._HighlightedSectionMarker ? clRed : clBlack);
  const int32_t d = n / 2;
  canvas->MoveTo(n, top);
  canvas->LineTo(n, bottom);
  canvas->LineTo(n - d - 2, bottom - d);
  canvas->MoveTo(n, bottom);
  canvas->LineTo(n + d, bottom - d);
  canvas->MoveTo(n, top);
  canvas->LineTo(2 * n, top);
  pen.SetStyle(psDot);
  // Continues from where the solid piece ended; a MoveTo in between would break the line.
  canvas->LineTo(5 * n, top);
  pen.SetStyle(psSolid);
  pen.SetWidth(0);
}

// The new-column flag belongs to the following paragraph, so the marker is drawn under the last
// line of the paragraph before it. A paragraph with no successor gets none.
void PaintColumnBreakMarker(TZqPagePainter& p, TParagraph* par) {
  if (!p.PaintMode.Contains(zqpShowSelection) || !IsLastLine(p, par)) return;
  TParagraph* next = par->NextPar();
  if (next == nullptr || !next->prop.Contains(paprNewColumn)) return;
  TPen& pen = p.DestCanvas->Pen();
  const TPenStyle keepStyle = pen.Style();
  pen.SetStyle(psDot);
  pen.SetWidth(0);
  pen.SetColor(clBtnShadow);
  const int32_t y = p.Line.Y + p.Line.h;
  p.DestCanvas->MoveTo(p.Line.x, y);
  p.DestCanvas->LineTo(p.Line.x + p.Line.w / 2, y);
  // Only the style is put back; width and colour stay as set for the marker.
  pen.SetStyle(keepStyle);
}

void PaintXMLTagLabel(TZqPagePainter& p, TParagraph* par) {
  TZqRTFDataCollectionBase* data = p.E.RTFData();
  if (p.Line.LineNr != 0 || (data->FormatOptionsEx2() & zqfXMLOutlineMode) == 0) return;
  // Paragraphs with text of their own get no label, except tables, which are labelled either way.
  if (par->CharCount != 0 && !par->prop.Contains(paprIsTable)) return;
  if (!TextPass(p)) return;
  // Created after the tests, so lines without a label don't pay for copying font, pen and brush.
  TZqCanvasKeeper keep(p);
  TCanvas* canvas = p.DestCanvas;
  // TA_LEFT is zero and so also means top alignment: the y given to TextOut below is the top of
  // the text, not its baseline.
  SetTextAlign(p.DC, TA_LEFT);
  std::u16string label;
  // The sign shows whether the children are folded away. An expanded element of class "item" with
  // sibling number 2 reads "- <item2>", a collapsed one "+ <item2>", and one without children
  // "<item2>".
  if (par->HasChildren()) {
    label = par->prop.Contains(paprIsCollapsed) ? u"+ <" : u"- <";
  } else {
    label = u"<";
  }
  label += par->AClass();
  label += IntToStr(par->SiblingNr());
  label += u">";
  SetLabelFont(canvas, u"Courier New", -(p.E.FCurrentXPixelsPerInch / 8), clBlack);
  canvas->Brush().SetStyle(bsClear);
  const SIZE size = canvas->TextExtent(label);
  canvas->TextOut(p.Line.x - size.cx, p.Line.Y + (p.Line.h - size.cy) / 2, label);
}

// Every paragraph comes through here, so the function climbs from cell to row to table and goes on
// only for the first paragraph of the first cell in the first row. That way the caption is drawn
// once per table.
void PaintTableCaption(TZqPagePainter& p, TParagraph* par) {
  if (!TextPass(p) || p.Line.LineNr != 0 || p.WebTables) return;
  TParagraph* cell = par->Cell();
  if (cell == nullptr || cell->PrevPar() != nullptr) return;
  // The paragraph may be the cell itself or the first one inside it; later ones in the same cell
  // are turned away.
  if (par != cell && par->PrevPar() != nullptr) return;
  TParagraph* row = cell->ParentPar();
  if (row == nullptr || row->PrevPar() != nullptr) return;
  TParagraph* table = row->ParentPar();
  if (table == nullptr) return;
  int32_t commandIndex = 0;
  // Only tests that the table has the property; the value fetched is not used, and the text is
  // read further down.
  if (!table->AGet(ZqAT_PAR_COMMAND, commandIndex)) return;
  TZqRTFEnginePaint& E = p.E;
  TZqRTFDataCollectionBase* data = E.RTFData();
  TZqRTFProps* props = data->RTFProps();
  TZqCanvasKeeper keep(p);
  TCanvas* canvas = p.DestCanvas;
  TFont& font = canvas->Font();
  // Font heights follow the resolution of the properties, with the engine's current one standing
  // in when there are no properties or theirs is not positive.
  int32_t res = props != nullptr ? props->YPixelsPerInch() : 0;
  if (res <= 0) res = E.FCurrentYPixelsPerInch;
  // The default is 11 points: at 96 pixels per inch 11 * 96 / 72 is 14.67, giving a height of -15.
  // The caption style may replace it below.
  font.SetHeight(-static_cast<int32_t>(Round(11.0 * res / 72)));
  TZqRTFStyleCollection* styles = props != nullptr ? props->ParStyles() : nullptr;
  // A style can only be found through props, so props is known to be non-null inside this block
  // and is used there without a test.
  if (TZqTextStyle* style =
          styles != nullptr ? styles->FindTextStyle(u"caption", u"table", 0xFFFFFFFFu) : nullptr) {
    int32_t value = 0;
    // The value is an index into the font table and is checked against its bounds before the
    // lookup.
    if (style->AGet(ZqAT_CharFont, value) && value >= 0 && value < props->FontMaxAnz()) {
      const bool symbol = props->GetFontIsSymbol(value);
      E.SetCanvasFontName(canvas, E.MapFontName(props->GetFontName(value)), symbol ? 2 : 1);
      if (symbol) font.SetStyle(TFontStyles{});
    }
    if (style->AGet(ZqAT_CharColor, value)) font.SetColor(props->GetColorTable(value));
    if (style->AGet(ZqAT_CharFontSize, value) && value > 0) {
      // The style stores its size in hundredths of a point: 1200 is 12 points, or a height of -16
      // at 96 pixels per inch.
      font.SetHeight(-static_cast<int32_t>(Round(value / 100.0 * res / 72)));
    }
  }
  UnicodeString caption;
  table->AGetStringProp(ZqAT_PAR_COMMAND, caption);
  // With the option on, the table's name follows in brackets: "Sums" and "T1" give "Sums  [T1]",
  // and a table without caption text shows just "[T1]".
  if (E._PrintTableCaptionID && !table->Name().empty()) {
    caption =
        caption.empty() ? u"[" + table->Name() + u"]" : caption + u"  [" + table->Name() + u"]";
  }
  if (caption.empty()) return;
  canvas->Brush().SetStyle(bsClear);
  // Raised by 3 points, 4 pixels at 96 per inch. Unlike the other labels this one leaves the text
  // alignment alone, so the y is read by whatever alignment the context has.
  canvas->TextOut(p.Line.x, p.Line.Y - MulDiv(3, E.FCurrentYPixelsPerInch, 72), caption);
}

// Draws with the font of the text at the line's end, so it first makes sure such a font is set,
// then picks the symbol and its background, and finally sets the canvas up again for the
// paragraph's text.
void PaintShowCodes(TZqPagePainter& p, TParagraph* par) {
  if (!TextPass(p) || !p.PaintMode.Contains(zqpShowSymbolsOptional)) return;
  TZqRTFEnginePaint& E = p.E;
  // While a frame is painted, only the block that holds the cursor shows its symbols.
  if (p.PaintingFrame && p.CursorBlock != par->RTFDataBlock()) return;
  TCanvas* canvas = p.DestCanvas;
  const bool printing = Printing(p);
  // An empty paragraph has no character to take attributes from, so a space at position 0 stands
  // in. Otherwise the last character is used, but only when PrevRunAttr is -1; else the canvas
  // keeps the font it has.
  if (par->CharCount == 0) {
    E.SetCanvasAttr(par, 0, canvas, false, printing, p.CanvasAttr, p.AttrStack.get(), false, false,
                    u' ');
  } else if (p.PrevRunAttr == -1) {
    E.SetCanvasAttr(par, par->CharCount - 1, canvas, false, printing, p.CanvasAttr, nullptr, false,
                    false, par->CharItem[static_cast<size_t>(par->CharCount - 1)]);
  }
  const bool last = IsLastLine(p, par);
  bool softBreak = false;
  if (!last && par->CharCount > 0) {
    // The clamp keeps the index valid when LineEndPos lies outside the text.
    const int32_t end = std::clamp(p.LineEndPos, 0, par->CharCount - 1);
    // The third test catches a line that stops just before a closing line feed. With three
    // characters, the last a line feed, and LineEndPos 1, position 2 is the final one and holds
    // 10, so the line counts as softly broken.
    softBreak = par->CharItem[static_cast<size_t>(end)] == 10 || p.SoftLineBreakEnd ||
                (end + 1 == par->CharCount - 1 &&
                 par->CharItem[static_cast<size_t>(par->CharCount - 1)] == 10);
  }
  const bool nl = E.FViewOptions.Contains(zqShowNL);
  if (last || par->CharCount == 0 || (nl && softBreak)) {
    TBrush& brush = canvas->Brush();
    TFont& font = canvas->Font();
    const TColor keepColor = brush.Color();
    const TBrushStyle keepStyle = brush.Style();
    const bool textBox = par->ParagraphType() == zqIsTextBoxPar;
    // Text is painted in bit 2 and the selection needs bit 1, so the symbol can be highlighted
    // only in a pass that has both.
    const bool noSelection = p.InvertSelection || p.NoSelectionInLine || (p.PaintPass & 1) == 0;
    bool highlight = false;
    if (!noSelection) {
      TZqRTFDataCursor* cursor = E.RTFData()->Cursor();
      // A selection made backwards stores its ends swapped; this puts them in document order.
      TParagraph* first = cursor->block_reverse ? cursor->block_e_par : cursor->block_s_par;
      TParagraph* lastSel = cursor->block_reverse ? cursor->block_s_par : cursor->block_e_par;
      const int32_t firstPos =
          cursor->block_reverse ? cursor->block_e_posinpar : cursor->block_s_posinpar;
      // The selection begins behind the last character and runs on into another paragraph, so the
      // paragraph end is selected although none of its characters are.
      const bool startsAtEnd = first == par && firstPos == par->CharCount && lastSel != par;
      // SelEndPos is exclusive: with a selection from 2 to 5, a line ending at 4 qualifies. A
      // selection that ends in this paragraph does not include its end mark, hence the test on
      // lastSel.
      const bool endSelected =
          p.LineEndPos >= p.SelStartPos && p.LineEndPos < p.SelEndPos && lastSel != par;
      highlight = startsAtEnd || endSelected;
    }
    if (highlight) {
      brush.SetStyle(bsSolid);
      brush.SetColor(E.FHighLightColor);
      font.SetColor(E.FHighLightTextColor);
    } else if (noSelection && p.PaintMode.Contains(zqpPaintAllParBackground) && !textBox) {
      brush.SetStyle(bsSolid);
      brush.SetColor(p.ParBackgroundColor);
    } else {
      brush.SetStyle(bsClear);
    }
    // Kept because a small symbol changes the height, and the reset after drawing needs the old
    // one.
    const int32_t height = font.Height();
    font.SetCharset(0);
    font.SetName(u"Arial");
    font.SetStyle(TFontStyles{});
    TZqShowCode code = ChooseShowCode(p, par, softBreak && !last);
    if (code.Symbol) {
      font.SetName(u"Wingdings");
      font.SetCharset(2);
      // A stand-in of the symbol face may lack the line-break arrow: the
      // arrow it stands for is drawn from a text face then, not a box.
      uint16_t glyph = 0xFFFF;
      // Measuring an empty text selects the canvas font into the context.
      canvas->TextExtent(std::u16string_view{});
      // A result other than 1 covers a failed lookup, and 0xFFFF is what the flag reports for a
      // missing glyph. Both lead to the arrow in Arial.
      if (ZqGlyphIndicesProc(canvas->Handle(), code.Text.c_str(), 1, &glyph,
                             GGI_MARK_NONEXISTING_GLYPHS) != 1 ||
          glyph == 0xFFFF) {
        code.Text = kLineBreakArrow;
        font.SetName(u"Arial");
        font.SetCharset(0);
      }
    }
    // Integer arithmetic that keeps the sign: a height of -15 becomes -10.
    if (code.Small) font.SetHeight(height * 2 / 3);
    // Comes after the highlight so that grey painting overrides the selected text colour too.
    if (E.fbPaintInGray) font.SetColor(0x808080);
    if (!code.Text.empty() && !par->Hidden()) {
      int32_t x = p.CurrentX;
      // In a right-to-left paragraph the text runs leftwards, so the symbol is shifted by its own
      // width to end at CurrentX.
      if (par->prop.Contains(paprRightToLeft)) x -= canvas->TextWidth(code.Text);
      canvas->TextOut(x, p.BaselineY, code.Text);
    }
    font.SetCharset(0);
    font.SetName(u"Arial");
    font.SetStyle(TFontStyles{});
    font.SetHeight(height);
    brush.SetColor(keepColor);
    brush.SetStyle(keepStyle);
    if (par->CharCount > 0) {
      // CurPos may already be past the last character, so it is clamped before it serves as an
      // index. Setting the attributes again replaces the symbol's plain Arial with the font of the
      // text.
      const int32_t pos = std::clamp(p.CurPos, 0, par->CharCount - 1);
      E.SetCanvasAttr(par, pos, canvas, false, printing, p.CanvasAttr, nullptr, false, false,
                      par->CharItem[static_cast<size_t>(pos)]);
    }
  }
  // The end of the document, on the desk.
  if (E.FViewOptions.Contains(zqNoEndOfDocumentLine) && E.FLayoutMode < 3 && !E.fbPaintInGray &&
      p.OnDesk && p.CursorBlock == par->RTFDataBlock() && par->Next() == nullptr && last) {
    TPen& pen = canvas->Pen();
    pen.SetStyle(psSolid);
    pen.SetColor(clBlack);
    // One fortieth of an inch, 2 pixels at 96 per inch; the line itself is one inch long.
    pen.SetWidth(E.FCurrentXPixelsPerInch / 40);
    const int32_t left = p.rtfpage != nullptr ? p.rtfpage->FMarginLeft : p.Line.x;
    const int32_t y = p.Line.Y + p.Line.h + 10;
    canvas->MoveTo(left, y);
    canvas->LineTo(left + E.FCurrentXPixelsPerInch, y);
    pen.SetWidth(1);
  }
}

// Marks a table row with a crossed circle in a square of a tenth of an inch, sitting on the row's
// lower left corner. The pen's colour is used as found; its width and the brush style are put
// back.
void PaintRowIndicator(TZqPagePainter& p, TParagraph* par) {
  if (!TextPass(p) || par->ParagraphType() != zqIsTableRow ||
      !p.PaintMode.Contains(zqpShowTableRowIndicator) || p.PaintingFrame) {
    return;
  }
  TCanvas* canvas = p.DestCanvas;
  const int32_t n = p.E.FCurrentXPixelsPerInch / 10;
  const int32_t l = p.Line.x, b = p.Line.Y + p.Line.h, t = b - n, r = l + n;
  TPen& pen = canvas->Pen();
  const int32_t keepWidth = pen.Width();
  const TBrushStyle keepBrush = canvas->Brush().Style();
  pen.SetWidth(0);
  // The circle is drawn over the cross, and a filled one would hide it.
  canvas->Brush().SetStyle(bsClear);
  canvas->MoveTo(l, t);
  canvas->LineTo(r, b);
  canvas->MoveTo(r, t);
  canvas->LineTo(l, b);
  canvas->Ellipse(l, t, r, b);
  pen.SetWidth(keepWidth);
  canvas->Brush().SetStyle(keepBrush);
}

// Outlines the cursor cell of each position on the line and writes the position number into it.
// Positions for which GetRTLCursorPos reports nothing are skipped.
void PaintDebugRects(TZqPagePainter& p, TParagraph* par) {
  if (!p.E._DrawDebugRTLCursorRects || !TextPass(p)) return;
  TZqCanvasKeeper keep(p);
  TCanvas* canvas = p.DestCanvas;
  SetTextAlign(p.DC, TA_LEFT);
  SetLabelFont(canvas, u"Courier New", 16, clGreen);
  canvas->Brush().SetStyle(bsClear);
  canvas->Pen().SetStyle(psSolid);
  canvas->Pen().SetWidth(0);
  for (int32_t pos = p.LineStartPos; pos <= p.LineEndPos; ++pos) {
    int32_t cx = 0, ch = 0, cw = 0;
    if (!par->GetRTLCursorPos(pos, cx, ch, cw)) continue;
    const int32_t left = p.Line.x + p.Line.txoff + cx;
    // A negative width means the cell extends to the left of its start: left 100 and width -8 span
    // 92 to 100, outlined in yellow.
    canvas->Pen().SetColor(cw < 0 ? clYellow : clBtnShadow);
    canvas->Rectangle(left, p.Line.Y, left + cw, p.Line.Y + p.Line.h);
    canvas->TextOut(left, p.Line.Y + 17, IntToStr(pos));
  }
}

// Up to three labels can appear on a paragraph's first line, each with its own option: the name
// property at the top, the command at the bottom, and the paragraph's name in a box to the left.
void PaintParLabels(TZqPagePainter& p, TParagraph* par) {
  if (!TextPass(p) || p.Line.LineNr != 0 ||
      (p.Line.lineflags & (ZqLineNoLabels | ZqLineOfCell)) != 0) {
    return;
  }
  const TZqViewOptions& v = p.E.FViewOptions;
  if (!v.Contains(zqShowParCalcNames) && !v.Contains(zqShowParNames) &&
      !v.Contains(zqShowParCalcCommands)) {
    return;
  }
  TZqCanvasKeeper keep(p);
  TCanvas* canvas = p.DestCanvas;
  TBrush& brush = canvas->Brush();
  const int32_t res = p.E.FCurrentYPixelsPerInch;
  const int32_t x = p.Line.x, y = p.Line.Y, h = p.Line.h;
  SetTextAlign(p.DC, TA_LEFT);
  UnicodeString text;
  if (v.Contains(zqShowParCalcNames) && par->AGetStringProp(ZqAT_PAR_NAME, text) && !text.empty()) {
    SetLabelFont(canvas, u"Tahoma", -MulDiv(res, 5, 72), clRed);
    brush.SetStyle(bsSolid);
    brush.SetColor(clYellow);
    canvas->TextOut(x + res / 15, y, text);
  }
  if (v.Contains(zqShowParNames) && !par->Name().empty()) {
    SetLabelFont(canvas, u"Tahoma", -MulDiv(res, 10, 72), clBlack);
    // Measured after the label font is set, because the box is sized from this width.
    const int32_t tw = canvas->TextWidth(par->Name());
    // At 72 pixels per inch the box runs from x - tw - 4 to x - 2 and the text starts 1 further
    // in, leaving one pixel on either side of it.
    const int32_t left = x - tw - MulDiv(res, 4, 72);
    brush.SetStyle(bsSolid);
    brush.SetColor(0xF2F3F0);
    canvas->Rectangle(left, y, x - MulDiv(res, 2, 72), y + h);
    // The box is already filled, so the text needs no background of its own.
    brush.SetStyle(bsClear);
    canvas->TextOut(left + MulDiv(res, 1, 72), y, par->Name());
  }
  text.clear();
  if (v.Contains(zqShowParCalcCommands) && par->AGetStringProp(ZqAT_PAR_COMMAND, text) &&
      !text.empty()) {
    SetLabelFont(canvas, u"Tahoma", -MulDiv(res, 5, 72), clBlue);
    brush.SetStyle(bsSolid);
    brush.SetColor(clYellow);
    // Shares its x with the name property label but is aligned to the line's bottom, which keeps
    // the two apart on a line that is tall enough.
    canvas->TextOut(x + res / 15, y + h - canvas->TextHeight(text), text);
  }
}

}  // namespace ZqPaintSteps
