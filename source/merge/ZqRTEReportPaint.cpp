// The marks of group and band paragraphs in an editor that shows a report
// template: a framed bar for a group, a coloured tab with the band's name
// for a band, and small icons for page selection, conditions and options,
// drawn with the colours and font of the merge's band properties. The
// icon pictures are made once at start-up.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "platform/gdi/dc.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/dib.h"
#include "platform/graphics/graphics_objects.h"
#include "source/merge/ZqRTEReport.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// ============================================================ pictures

// Cell sizes of the pictures, in screen pixels.
constexpr int32_t kShowIconW = 40;
constexpr int32_t kShowIconH = 14;
constexpr int32_t kCondIconW = 13;
constexpr int32_t kCondIconH = 14;
// Sets the width of the condition picture and the length of both colour tables. Index 4 has no
// named constant, yet it still gets a cell, so the named indexes from 5 on keep their places.
constexpr int32_t kCondIconCount = 9;
// The cells follow the values of the band's page selection: PaintBand passes ShowOnPage() straight
// in as the cell index. The colour table and the table of used pages must keep that same order.
constexpr int32_t kShowOptionCount = 7;

// Icon indexes of the condition picture.
constexpr int32_t kIconOutsideData = 0;
constexpr int32_t kIconNotOutsideData = 1;
constexpr int32_t kIconBetweenData = 2;
constexpr int32_t kIconNotBetweenData = 3;
constexpr int32_t kIconBandOptions = 5;
constexpr int32_t kIconStretchable = 6;
constexpr int32_t kIconNewPageAfter = 7;
constexpr int32_t kIconNewPageBefore = 8;

// Bits of the paragraph flags that show the template check box.
constexpr int32_t kParFlagCheckBox = 0x200;
// Changes the colours of the box and nothing else. Whether a box is drawn depends on
// kParFlagCheckBox, and the cross inside it on kParFlagChecked.
constexpr int32_t kParFlagCheckBoxDisabled = 0x400;
constexpr int32_t kParFlagChecked = 0x800;

constexpr TColor kIconGround = 0xF0F0F0;
constexpr TColor kIconInk = 0x404040;

// Each icon has a colour of its own: its frame and its filled parts.
constexpr std::array<TColor, kShowOptionCount> kShowColors = {
    RGB(0, 90, 200), RGB(0, 150, 150), RGB(120, 0, 170), RGB(200, 110, 0),
    RGB(0, 130, 40), RGB(160, 0, 100), RGB(210, 0, 0)};
constexpr std::array<TColor, kCondIconCount> kCondColors = {
    RGB(20, 110, 230), RGB(110, 150, 190), RGB(20, 170, 90), RGB(120, 170, 140), RGB(90, 90, 90),
    RGB(150, 80, 20),  RGB(170, 20, 170),  RGB(200, 40, 40), RGB(40, 40, 200)};
// Footers get a picture with the same signs in other colours, so both tables must keep the index
// order of the icon constants.
constexpr std::array<TColor, kCondIconCount> kFooterCondColors = {
    RGB(230, 90, 20), RGB(200, 150, 110), RGB(180, 130, 0), RGB(190, 170, 120), RGB(100, 100, 100),
    RGB(110, 60, 0),  RGB(130, 0, 80),    RGB(160, 0, 0),   RGB(0, 0, 150)};

// The three pictures, made at start-up.
std::unique_ptr<TBitmap> GShowPicture;
// These pointers are null before BandMarksStartup and after BandMarksShutdown; DrawIcon then draws
// nothing.
std::unique_ptr<TBitmap> GCondPicture;
std::unique_ptr<TBitmap> GFooterCondPicture;

// The right and bottom edges are exclusive and the rectangle is clipped to the bitmap: 0, 0, 40,
// 14 covers columns 0 to 39 and rows 0 to 13. Pixels are written as 32-bit values, so the bitmap
// must have been made with pf32bit.
void Fill(TBitmap& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, TColor color) {
  const uint32_t pixel = ColorToPixel(color);
  for (int32_t y = std::max(y0, 0); y < std::min(y1, b.Height()); ++y) {
    uint32_t* row = b.PixelRow(y);
    for (int32_t x = std::max(x0, 0); x < std::min(x1, b.Width()); ++x) row[x] = pixel;
  }
}

// Four strips one pixel thick, lying inside the same exclusive bounds that Fill uses; hence the -1
// at the right and bottom.
void Frame(TBitmap& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, TColor color) {
  Fill(b, x0, y0, x1, y0 + 1, color);
  Fill(b, x0, y1 - 1, x1, y1, color);
  Fill(b, x0, y0, x0 + 1, y1, color);
  Fill(b, x1 - 1, y0, x1, y1, color);
}

// One 40 x 14 cell per page selection: three small pages, the pages
// used drawn filled, all framed in the option's colour; a red cross over
// the pages of a hidden band.
std::unique_ptr<TBitmap> MakeShowPicture() {
  auto b = std::make_unique<TBitmap>(kShowIconW * kShowOptionCount, kShowIconH, pf32bit);
  Fill(*b, 0, 0, b->Width(), b->Height(), kIconGround);
  // Which of the three pages (first, second, third) each option uses.
  constexpr bool used[kShowOptionCount][3] = {
      {true, true, true},  {true, false, true},  {false, true, false}, {true, false, false},
      {false, true, true}, {false, false, true}, {false, false, false}};
  for (int32_t k = 0; k < kShowOptionCount; ++k) {
    const int32_t x = k * kShowIconW;
    const TColor color = kShowColors[static_cast<size_t>(k)];
    for (int32_t page = 0; page < 3; ++page) {
      // The pages start at 2, 14 and 26 within the cell. With a width of 10 the last one ends at
      // 36, inside the 40 pixels.
      const int32_t px = x + 2 + 12 * page;
      // The interior is one pixel smaller on all sides than the frame drawn next, so an unused
      // page shows as a white sheet with a coloured edge.
      Fill(*b, px + 1, 2, px + 9, 12, used[k][page] ? color : clWhite);
      Frame(*b, px, 1, px + 10, 13, color);
    }
    if (k == zqmHide) {
      for (int32_t i = 0; i < 12; ++i) {
        // Spreads 29 columns over 12 rows: i = 0 gives 0, i = 5 gives 13 and i = 11 gives 29. One
        // stroke runs from column 4 to 33, the other back from 33 to 4, and together they make the
        // cross.
        const int32_t step = i * 29 / 11;
        Fill(*b, x + 4 + step, 1 + i, x + 7 + step, 2 + i, color);
        Fill(*b, x + 33 - step, 1 + i, x + 36 - step, 2 + i, color);
      }
    }
  }
  return b;
}

// One 13 x 14 cell per condition or option icon: a frame in the icon's
// colour with a sign inside.
std::unique_ptr<TBitmap> MakeCondPicture(const std::array<TColor, kCondIconCount>& colors) {
  auto b = std::make_unique<TBitmap>(kCondIconW * kCondIconCount, kCondIconH, pf32bit);
  Fill(*b, 0, 0, b->Width(), b->Height(), kIconGround);
  for (int32_t k = 0; k < kCondIconCount; ++k) {
    const int32_t x = k * kCondIconW;
    const TColor color = colors[static_cast<size_t>(k)];
    Fill(*b, x + 1, 1, x + 12, 13, clWhite);
    Frame(*b, x, 0, x + 13, 14, color);
    // Cells without a case of their own, 4 and 5, take the plain block of the default branch.
    switch (k) {
      case kIconOutsideData:
      case kIconNotOutsideData:
        // A band before and after the data block.
        Fill(*b, x + 3, 3, x + 10, 5, color);
        Fill(*b, x + 3, 9, x + 10, 11, color);
        Fill(*b, x + 5, 6, x + 8, 8, kIconInk);
        break;
      case kIconBetweenData:
      case kIconNotBetweenData:
        // A band between two data blocks.
        Fill(*b, x + 3, 3, x + 10, 5, kIconInk);
        Fill(*b, x + 3, 6, x + 10, 8, color);
        Fill(*b, x + 3, 9, x + 10, 11, kIconInk);
        break;
      case kIconStretchable:
        // Arrows up and down.
        Fill(*b, x + 6, 2, x + 7, 12, color);
        Fill(*b, x + 4, 4, x + 9, 5, color);
        Fill(*b, x + 4, 9, x + 9, 10, color);
        break;
      case kIconNewPageAfter:
      case kIconNewPageBefore: {
        // A page with the break line below or above it.
        const int32_t line = k == kIconNewPageAfter ? 10 : 3;
        // The block covers rows 4 to 9, so a line at row 10 touches it from below and one at row 3
        // from above.
        Fill(*b, x + 4, 4, x + 9, 10, color);
        Fill(*b, x + 2, line, x + 11, line + 1, kIconInk);
        break;
      }
      default:
        Fill(*b, x + 3, 3, x + 10, 11, color);
        break;
    }
    // Drawn after the sign, so that the diagonal from (2, 2) to (11, 11) lies on top of it. Each
    // "off" icon otherwise equals its "on" partner in shape and differs in colour.
    if (k == kIconNotOutsideData || k == kIconNotBetweenData) {
      // Crossed out: the condition is off.
      for (int32_t i = 0; i < 10; ++i) Fill(*b, x + 2 + i, 2 + i, x + 3 + i, 3 + i, kIconInk);
    }
  }
  return b;
}

// ============================================================ drawing

int32_t ColorLevel(int32_t level) { return static_cast<int32_t>(RGB(level, level, level)); }

// The canvas's pen, brush, font and text alignment come back however the
// painting ends; meanwhile texts are placed by their top left corner.
class TZqCanvasKeeper {
public:
  // Pen, brush and font are copied by value because the painting code changes the canvas's own
  // objects in place. A stored reference would follow those changes and restore nothing.
  explicit TZqCanvasKeeper(TCanvas& canvas) : FCanvas(canvas) {
    FPen.Assign(&canvas.Pen());
    FBrush.Assign(&canvas.Brush());
    FFont.Assign(&canvas.Font());
    FAlign = SetTextAlign(canvas.Handle(), TA_LEFT | TA_TOP);
  }
  // Runs on each way out of PaintBand, including the early returns for sections, so no branch
  // there has to clean up.
  ~TZqCanvasKeeper() {
    FCanvas.SetPen(FPen);
    FCanvas.SetBrush(FBrush);
    FCanvas.SetFont(FFont);
    // GDI_ERROR means that the constructor's SetTextAlign failed; there is then no earlier
    // alignment to put back.
    if (FAlign != GDI_ERROR) SetTextAlign(FCanvas.Handle(), FAlign);
  }
  // A copy would restore the canvas a second time, possibly over later changes.
  TZqCanvasKeeper(const TZqCanvasKeeper&) = delete;
  TZqCanvasKeeper& operator=(const TZqCanvasKeeper&) = delete;

private:
  TCanvas& FCanvas;
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  UINT FAlign = 0;
};

// Empty or reversed boxes are skipped, which lets callers pass differences without checks, such as
// the strip right of a tab that already reaches the edge. The brush stays solid in the given
// colour afterwards.
void FillBox(TCanvas& c, int32_t l, int32_t t, int32_t r, int32_t b, TColor color) {
  if (r <= l || b <= t) return;
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(color);
  c.FillRect(RECT{l, t, r, b});
}

// Leaves the pen changed, so code that draws an outline after a call must set the pen again. The
// end point itself is not drawn with a thin pen, as usual with GDI.
void Line(TCanvas& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, TColor color,
          int32_t width = 1) {
  c.Pen().SetStyle(psSolid);
  c.Pen().SetColor(color);
  c.Pen().SetWidth(width);
  c.MoveTo(x0, y0);
  c.LineTo(x1, y1);
}

// Icon index of a picture cell, scaled from screen pixels by s1, with its
// top left corner at (x, y).
void DrawIcon(TCanvas& c, TBitmap* picture, int32_t index, int32_t cellW, int32_t cellH, int32_t x,
              int32_t y, int32_t s1) {
  if (picture == nullptr) return;
  // Cell 2 of a picture with 13 pixel cells spans 26 to 39. The index is not checked here; callers
  // must keep it within the picture.
  const RECT source{index * cellW, 0, (index + 1) * cellW, cellH};
  c.CopyRect(RECT{x, y, x + cellW * s1, y + cellH * s1}, picture->Canvas(), source);
}

}  // namespace

// ========================================================= start-up

void TZqSuperMerge::BandMarksStartup() {
  // Must run before PaintBand is to show icons. A repeated call replaces the pictures and frees
  // the former ones.
  GShowPicture = MakeShowPicture();
  GCondPicture = MakeCondPicture(kCondColors);
  GFooterCondPicture = MakeCondPicture(kFooterCondColors);
}

// Bitmap pointers handed out earlier by BandMarkPicture are invalid after this.
void TZqSuperMerge::BandMarksShutdown() {
  GShowPicture.reset();
  GCondPicture.reset();
  GFooterCondPicture.reset();
}

// The bitmap stays owned by this unit and the caller must not free it. Names are compared exactly,
// case included; an unknown name gives null, as does a known one before start-up.
TBitmap* TZqSuperMerge::BandMarkPicture(const UnicodeString& Name) {
  if (Name == u"MRGSHOW") return GShowPicture.get();
  if (Name == u"MRGCOND") return GCondPicture.get();
  if (Name == u"MRGCONDF") return GFooterCondPicture.get();
  return nullptr;
}

// ============================================================ painting

void TZqSuperMerge::PaintBand(TZqRTFDataCollectionBase* Sender, TZqRTFEngineBasis* Memo,
                              TCanvas* toCanvas, TParagraph* par, RECT& r,
                              TZqPaintBandMode PaintBandMode, uint64_t PaintModes) {
  // The rectangle r is changed for the caller too. On return it is the inside of a group's frame
  // or of a band's tab; in template mode a band's r just loses its right strip, and for a section
  // it is otherwise left as passed.
  if (toCanvas == nullptr || par == nullptr) return;
  TZqBand* band = ZqReportBand(par);
  if (band == nullptr) return;
  TCanvas& c = *toCanvas;
  // Made before the first change of pen, brush or font; later it would save values that this
  // method has already altered.
  TZqCanvasKeeper keeper(c);
  // Later steps narrow r, while the section bracket, the bookmark's height and the current mark
  // need the full rectangle.
  const RECT passed = r;
  const TZqMrgStyle style = band->Style();
  const bool group = par->ParagraphType() == zqIsReportGroup;

  // 1. Depth, units and font height.
  int32_t d = 0;
  // Counts the groups around the paragraph, not the paragraph itself: a top-level group has depth
  // 0 and a band directly inside it depth 1.
  for (TParagraph* p = par->ParentPar(); p != nullptr; p = p->ParentPar()) {
    if (p->ParagraphType() == zqIsReportGroup) ++d;
  }
  // The resolution is taken from the paragraph's properties, then from the editor, then from the
  // screen, and is 96 at last. Values of zero or less count as unknown, so the divisions below
  // stay valid.
  int32_t res = par->RTFProps() != nullptr ? par->RTFProps()->XPixelsPerInch() : 0;
  auto* edit = dynamic_cast<TZqRTFEngineEdit*>(Memo);
  if (res <= 0 && edit != nullptr) res = edit->FCurrentXPixelsPerInch;
  if (res <= 0) res = ZqScreenResolution > 0 ? ZqScreenResolution : 96;
  const int32_t screen = ZqScreenResolution > 0 ? ZqScreenResolution : 96;
  // One screen pixel in target units. For 600 dpi on a 96 dpi screen s1 is 6 and s2 is 12; at 144
  // dpi s1 is 1 but s2 is 3, because s2 is rounded by itself and not doubled from s1.
  const int32_t s1 = std::max(1, res / screen);
  const int32_t s2 = std::max(1, 2 * res / screen);
  // A seventh of an inch, 13 at 96 dpi, reduced when the mark is low: a height of 18 leaves 18 - 6
  // = 12. The minimum of 1 matters because a height of 0 would ask for a default font size.
  int32_t h = res / 7;
  if (r.bottom - r.top - 6 * s1 < h) h = r.bottom - r.top - 6 * s1;
  if (h < 1) h = 1;

  // zqpInPaintDesktop is a bit number, not a mask, hence the shift.
  const bool onDesk = (PaintModes & (uint64_t{1} << zqpInPaintDesktop)) != 0;
  TZqRTFDataCollectionBase* data = Sender != nullptr ? Sender : par->RTFDataCollection();
  bool current = false;
  if (onDesk) {
    TZqRTFDataCursor* cursor = data != nullptr ? data->Cursor() : nullptr;
    // A mark counts as current just while the cursor stands in it without a selection, and on the
    // desktop alone; other output gets no highlight.
    current = cursor != nullptr && cursor->active_paragraph == par && !cursor->IsSelected();
  }
  const TColor paper = edit != nullptr ? edit->FPaperColor : clWhite;
  const TColor background = current ? clHighlight : paper;
  const bool templateMode = FBands->TemplateMode;

  // 2. The check box of template mode.
  if (templateMode) {
    // The strip of an eighth of an inch is given up in template mode even when the paragraph shows
    // no box, so marks with and without one end at the same place.
    r.right -= res / 8;
    const int32_t flags = par->AGetDef(ZqAT_ParFlags, 0);
    if (PaintBandMode != zqBandEnd && (flags & kParFlagCheckBox) != 0) {
      // The box fills the strip freed at the right, inside the mark.
      const int32_t side = res / 8;
      const int32_t bl = r.right;
      const int32_t bt = r.top + 2 * s2;
      const bool disabled = (flags & kParFlagCheckBoxDisabled) != 0;
      c.Pen().SetStyle(psSolid);
      c.Pen().SetWidth(s1);
      c.Pen().SetColor(disabled ? clBtnShadow : clBlack);
      c.Brush().SetStyle(bsSolid);
      c.Brush().SetColor(disabled ? clBtnFace : (current ? clHighlight : clWhite));
      c.Rectangle(bl, bt, bl + side, bt + side);
      if ((flags & kParFlagChecked) != 0) {
        const int32_t m = 3 * s1;
        Line(c, bl + m, bt + m, bl + side - m, bt + side - m, clBlack, s2);
        Line(c, bl + side - m, bt + m, bl + m, bt + side - m, clBlack, s2);
      }
    }
  }

  // The label font.
  c.Font().Assign(FBands->Font());
  // A negative height asks for the height of the characters without the internal leading. It must
  // be set before the label is measured for the tab width.
  c.Font().SetHeight(-h);

  // 3. A section start: a black banner.
  if (style == zqmSection) {
    UnicodeString title = !band->DisplayName.empty() ? band->DisplayName
                          : !band->Name.empty()      ? band->Name
                                                     : UnicodeString(u"Section");
    const int32_t mid = (r.top + r.bottom) / 2;
    // The end of a section is just a bar of thickness s2 across the middle, without a title.
    if (PaintBandMode == zqBandEnd) {
      FillBox(c, r.left, mid - s2 / 2, r.right, mid - s2 / 2 + s2, clBlack);
      return;
    }
    // Half the height as inset gives the banner pointed ends at 45 degrees: a banner 20 high has
    // its corners 10 in from the tips.
    const int32_t q = (r.bottom - r.top) / 2;
    const POINT banner[6] = {{r.left, mid},  {r.left + q, r.top},     {r.right - q, r.top},
                             {r.right, mid}, {r.right - q, r.bottom}, {r.left + q, r.bottom}};
    c.Pen().SetStyle(psSolid);
    c.Pen().SetWidth(1);
    c.Pen().SetColor(clBlack);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(clBlack);
    c.Polygon(banner);
    c.Font().SetColor(clWhite);
    const int32_t tw = c.TextWidth(title);
    const int32_t th = c.TextHeight(title);
    // The underline is at least one inch long: at 96 dpi a title 50 wide gives max(50 + 24, 96) =
    // 96.
    const int32_t field = std::max(tw + res / 4, res);
    const int32_t cx = (r.left + r.right) / 2;
    const int32_t ty = mid - th / 2;
    c.Brush().SetStyle(bsClear);
    c.TextOut(cx - tw / 2, ty, title);
    const TColor under = onDesk && current ? clRed : clBtnShadow;
    Line(c, cx - field / 2, ty + th + s1, cx + field / 2, ty + th + s1, under, s1);
    Line(c, cx - field / 2, ty + th + 3 * s1, cx + field / 2, ty + th + 3 * s1, under, s1);
    // Bold is switched on after the title has been measured and drawn, so it affects the sign
    // alone.
    TFontStyles bold = c.Font().Style();
    bold.Include(fsBold);
    c.Font().SetStyle(bold);
    const UnicodeString sign = par->prop.Contains(paprIsCollapsed) ? u"+" : u"-";
    c.TextOut(r.left + res / 8, mid - c.TextHeight(sign) / 2, sign);
    return;
  }

  // 4. Label, step and indentation.
  if (!onDesk) {
    // Off the desktop the mark is inset by half an inch at both sides; passed keeps the uninset
    // edges.
    r.left += res / 2;
    r.right -= res / 2;
  }
  UnicodeString label = !band->DisplayName.empty() ? band->DisplayName
                        : !band->Name.empty()      ? band->Name
                                                   : UnicodeString(ZqMrgStyleWords[style]);
  // The alias follows the name in quotes, so a band Orders with the alias ord is labelled Orders
  // "ord".
  const UnicodeString alias = !band->DisplayAlias.empty() ? band->DisplayAlias : band->Alias;
  if (!alias.empty()) label += u" \"" + alias + u"\"";
  // The basic step for indentation, tab padding and the triangle. The height is first rounded down
  // to an even number: 21 with s1 = 1 gives 20 - 7 = 13. Low marks are held at 2 so that the
  // shapes keep some size.
  int32_t t = ((r.bottom - r.top) & ~1) - 7 * s1;
  if (t < 2) t = 2;
  // With d = 2, t = 13 and s1 = 1 the tab starts 30 units in.
  const int32_t indent = d * t + 4 * s1;
  const int32_t fullWidth = r.right - r.left;
  int32_t tabWidth = templateMode ? fullWidth - res / 2 : c.TextWidth(label) + t;
  // Short labels still get a tab of a quarter of the available width.
  tabWidth = std::max(tabWidth, fullWidth / 4);

  // 5. The tab of a band, the frame of a group.
  const RECT outer = r;
  if (!group) {
    if (!templateMode) {
      Line(c, r.left, r.top, r.right, r.top, background);
      Line(c, r.left, r.top + 1, r.right, r.top + 1, background);
      FillBox(c, r.left, r.top, r.left + 2 * indent + s1, r.bottom, background);
      const int32_t tl = r.left + indent;
      // A long label is cut off at the right edge instead of widening the mark.
      const int32_t tr = std::min(tl + tabWidth, r.right);
      Line(c, tl, r.bottom, tl, r.top + s1, clBtnShadow, s1);
      Line(c, tl, r.top + s1, tr - s2, r.top + s1, clBtnShadow, s1);
      // The short slanted line cuts the tab's upper right corner. Left and top are in the shadow
      // colour and the right is black; the bottom stays open because step 8 draws the base line
      // there.
      Line(c, tr - s2, r.top + s1, tr, r.top + s1 + s2, clBlack, s1);
      Line(c, tr, r.top + s1 + s2, tr, r.bottom, clBlack, s1);
      FillBox(c, tr + s1, r.top, r.right, r.bottom, background);
      // From here on r is the inside of the tab; outer still holds the whole row for the base line
      // and the bookmark.
      r = RECT{tl + s1, r.top + 2 * s1, tr, r.bottom};
    }
  } else {
    const TColor topLeft = onDesk ? static_cast<TColor>(0xE0E0E0) : clBtnShadow;
    const TColor inner = onDesk ? static_cast<TColor>(0xF0F0F0) : clBtnShadow;
    const TColor bottomRight = onDesk ? clBtnShadow : clBlack;
    Line(c, r.left, r.bottom - 1, r.left, r.top, topLeft);
    Line(c, r.left, r.top, r.right - 1, r.top, topLeft);
    Line(c, r.left + 1, r.bottom - 2, r.left + 1, r.top + 1, inner);
    Line(c, r.left + 1, r.top + 1, r.right - 2, r.top + 1, inner);
    Line(c, r.right - 1, r.top, r.right - 1, r.bottom - 1, bottomRight);
    // Runs to r.left - 1 because the end point of a line is left out; the corner pixel at r.left
    // is thus included.
    Line(c, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, bottomRight);
    r.left += s2;
    r.top += s2;
    r.right -= s2;
    r.bottom -= s1;
  }

  // 6. The kind's colours.
  TColor fill = FBands->GroupColor;
  TColor textColor = FBands->GroupFontColor;
  switch (style) {
    // Groups alone turn to the highlight colours when current. A current band shows it in the
    // background around its tab and in the mark of step 13.
    case zqmGroup:
      if (current) {
        fill = clHighlight;
        textColor = clHighlightText;
      }
      break;
    case zqmData:
      fill = FBands->DataColor;
      textColor = FBands->DataFontColor;
      break;
    case zqmHeader:
      fill = FBands->HeaderColor;
      textColor = FBands->HeaderFontColor;
      break;
    case zqmFooter:
      fill = FBands->FooterColor;
      textColor = FBands->FooterFontColor;
      break;
    case zqmSection:
      break;
  }
  FillBox(c, r.left, r.top, r.right, r.bottom, fill);
  c.Font().SetColor(textColor);

  // 7. The triangle of a group.
  int32_t labelX = r.left + (group ? 2 * t : t);
  const int32_t rh = r.bottom - r.top;
  const int32_t mid = (r.top + r.bottom) / 2;
  if (group) {
    // Deeper groups get a darker triangle: 235 at depth 0, 185 at depth 1, 35 at depth 4, and 0
    // from depth 5 on, where the formula would turn negative.
    const int32_t level = std::max(0, 235 - 50 * d);
    const int32_t x0 = r.left + s2;
    const int32_t half = t / 2;
    POINT tri[3];
    // In normal mode the triangle points down, with the flat side on top; in the other modes it
    // points right. For t = 13 the flat top is 13 wide and its tip lies 6 in from the left.
    if (PaintBandMode == zqBandNormal) {
      tri[0] = {x0, mid - half / 2 - s1};
      tri[1] = {x0 + t, mid - half / 2 - s1};
      tri[2] = {x0 + half, mid + half / 2 + s1};
    } else {
      tri[0] = {x0 + half / 2, mid - half};
      tri[1] = {x0 + half / 2 + half, mid};
      tri[2] = {x0 + half / 2, mid + half};
    }
    c.Pen().SetStyle(psSolid);
    c.Pen().SetWidth(s1);
    c.Pen().SetColor(onDesk ? static_cast<TColor>(0xFFFFE0) : clBlack);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(ColorLevel(level));
    c.Polygon(tri);
    if (onDesk) Line(c, tri[1].x, tri[1].y, tri[2].x, tri[2].y, clBtnShadow, s1);
  }

  // 8. Icons, lines and marks.
  const bool headerOrFooter = style == zqmHeader || style == zqmFooter;
  // Lower marks show no icons and no section bracket. The icons are 14 high, so at heights from 10
  // to 13 they are centred and reach slightly beyond r.
  if (rh >= 10 * s1) {
    const int32_t iconTop = mid - kShowIconH * s1 / 2;
    if (!group) {
      if (!templateMode)
        Line(c, outer.left + indent, outer.bottom - s1, outer.right, outer.bottom - s1, fill, s1);
      // Right of the tab (in template mode the tab does not fill r).
      int32_t x = templateMode ? std::min(r.left + tabWidth, r.right) : r.right;
      int32_t area = 4 * s1;
      // A hidden band shows its icon at any depth; other selections are shown just for headers and
      // footers outside of groups. The area of 48 is 4 before the icon, its 40, and 4 after it.
      if (band->ShowOnPage() == zqmHide || (d == 0 && headerOrFooter)) {
        DrawIcon(c, GShowPicture.get(), band->ShowOnPage(), kShowIconW, kShowIconH, x + 4 * s1,
                 iconTop, s1);
        area = 48 * s1;
      }
      x += area;
      // Inside a group a header or footer shows both conditions, each as on or off, followed by
      // the fixed options icon. Each cell moves x on by its width of 13, so the icons stand side
      // by side.
      if (d > 0 && headerOrFooter) {
        TBitmap* picture = style == zqmFooter ? GFooterCondPicture.get() : GCondPicture.get();
        const int32_t icons[3] = {
            band->Cond.Contains(zqmOutsideData) ? kIconOutsideData : kIconNotOutsideData,
            band->Cond.Contains(zqmBetweenData) ? kIconBetweenData : kIconNotBetweenData,
            kIconBandOptions};
        for (const int32_t icon : icons) {
          DrawIcon(c, picture, icon, kCondIconW, kCondIconH, x, iconTop, s1);
          x += 13 * s1;
        }
      } else if (d > 0 && style == zqmData && band->Options.Contains(zqpStretchable)) {
        DrawIcon(c, GCondPicture.get(), kIconStretchable, kCondIconW, kCondIconH, x, iconTop, s1);
        x += 13 * s1;
      }
      if (style == zqmData && band->Options.Contains(zqpNewPageAfter)) {
        DrawIcon(c, GCondPicture.get(), kIconNewPageAfter, kCondIconW, kCondIconH, x, iconTop, s1);
        x += 13 * s1;
      }
      if (style == zqmData && band->Options.Contains(zqpNewPageBefore)) {
        DrawIcon(c, GCondPicture.get(), kIconNewPageBefore, kCondIconW, kCondIconH, x, iconTop, s1);
      }
    }
    if (par->prop.Contains(paprNewSection)) {
      const int32_t sx = passed.left + s1;
      Line(c, sx, passed.top + s2, sx + 4 * s1, passed.top + s2, clBlack, s1);
      Line(c, sx, passed.bottom - s2, sx + 4 * s1, passed.bottom - s2, clBlack, s1);
      c.Pen().SetStyle(psDot);
      // A dotted GDI pen needs width 1; wider ones are drawn solid. That is why s1 is not used
      // here.
      c.Pen().SetWidth(1);
      c.Pen().SetColor(clBlack);
      c.MoveTo(sx, passed.top + s2);
      c.LineTo(sx, passed.bottom - s2);
    }
    // A group shows its page selection when it differs from all pages. The label then moves right
    // by the icon's 40 plus a gap of 4.
    if (group && band->ShowOnPage() != zqmShowAll) {
      DrawIcon(c, GShowPicture.get(), band->ShowOnPage(), kShowIconW, kShowIconH, labelX, iconTop,
               s1);
      labelX += 44 * s1;
    }
    // For a group in normal mode that is not collapsed the icon is left out.
    if (group && band->Options.Contains(zqpNewPageAfter) &&
        (par->prop.Contains(paprIsCollapsed) || PaintBandMode != zqBandNormal)) {
      DrawIcon(c, GCondPicture.get(), kIconNewPageAfter, kCondIconW, kCondIconH, labelX, iconTop,
               s1);
      labelX += 15 * s1;
    }
  }

  // 9. Label colour and size.
  if (par->prop.Contains(paprIsMergeCommandEnd)) c.Font().SetColor(clBtnShadow);
  // A font may come out taller than asked for, so its real height is checked against the mark.
  // With rh = 15 the replacement height is 12.
  if (c.TextHeight(u"Ag") > rh + 2) c.Font().SetHeight(-std::max(1, rh * 4 / 5));

  // 10. The selection circle.
  if (!templateMode && band->Cond.Contains(zqmUseIfSelected) && PaintBandMode != zqBandEnd) {
    const int32_t dia = res / 8;
    const int32_t top = mid - dia / 2;
    c.Pen().SetStyle(psSolid);
    c.Pen().SetWidth(s1);
    c.Pen().SetColor(clBtnShadow);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(current ? clHighlight : clWhite);
    c.Ellipse(labelX, top, labelX + dia, top + dia);
    // The dot is inset by a quarter of the circle: a diameter of 12 leaves a dot of 6.
    if (band->Selected()) {
      const int32_t m = dia / 4;
      c.Pen().SetColor(clBlack);
      c.Brush().SetColor(clBlack);
      c.Ellipse(labelX + m, top + m, labelX + dia - m, top + dia - m);
    }
    labelX += dia + 2 * s1;
  }

  // 11. The label.
  const int32_t textHeight = c.TextHeight(label);
  // A label that exceeds the mark by more than 2 * s1 is left out rather than drawn over the
  // neighbouring paragraphs.
  if (rh >= textHeight - 2 * s1) {
    int32_t x = labelX;
    if (!group) {
      const int32_t tw = c.TextWidth(label);
      const int32_t tabRight = templateMode ? r.left + tabWidth : r.right;
      // Centred between labelX and the tab's right edge, but not left of labelX: from 20 to 120 a
      // text 60 wide starts at 40, while one 130 wide would start at 5 and is held at 20.
      x = std::max(labelX, (labelX + tabRight - tw) / 2);
    }
    c.Brush().SetStyle(bsClear);
    c.TextOut(x, mid - textHeight / 2, label);
  }

  // 12. The bookmark.
  if (!band->Bookmark.empty() && data != nullptr &&
      (data->FormatOptions() & zqShowBookmarkCodes) != 0) {
    const UnicodeString mark = u"[" + band->Bookmark + u"]";
    c.Font().SetName(u"Courier New");
    c.Font().SetStyle(TFontStyles{});
    c.Font().SetColor(clGreen);
    // Measured from the full height passed in, not from the tab. As the text is drawn last on a
    // white ground, it covers whatever lies under it at the right.
    c.Font().SetHeight(-std::max(1, (passed.bottom - passed.top) * 3 / 5));
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(clWhite);
    const int32_t tw = c.TextWidth(mark);
    c.TextOut(outer.right - tw - 2 * s1, mid - c.TextHeight(mark) / 2, mark);
  }

  // 13. The current mark.
  if (current) {
    // These lines lie on the right and bottom edges and their shadow one step further out, so
    // painting reaches beyond the rectangle passed in.
    Line(c, passed.left, passed.bottom, passed.right, passed.bottom, clBlack, s1);
    Line(c, passed.right, passed.top, passed.right, passed.bottom, clBlack, s1);
    Line(c, passed.left + s1, passed.bottom + s1, passed.right + s1, passed.bottom + s1,
         clBtnShadow, s1);
    Line(c, passed.right + s1, passed.top + s1, passed.right + s1, passed.bottom + s1, clBtnShadow,
         s1);
  }
}
