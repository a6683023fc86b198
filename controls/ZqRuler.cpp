// The rulers (see ZqRuler.h).
#include "controls/ZqRuler.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/qt/input.h"
#include "platform/qt/screen.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatformDraw.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"

namespace {

// Nearest integer, halves to even.
int32_t R(double v) { return static_cast<int32_t>(std::nearbyint(v)); }
// Cuts the fraction off toward zero, so 1.9 becomes 1 and -0.9 becomes 0. The snapping in
// MouseMove counts whole steps with it, and PaintScale turns a unit count into its label.
int32_t T(double v) { return static_cast<int32_t>(std::trunc(v)); }

int32_t PPI() { return Screen().PixelsPerInch(); }

// A range test on the enum: the tab types must stay contiguous from zqrulTabCenter to zqrulTabBar.
bool IsTabType(TZqRulerItemType t) { return t >= zqrulTabCenter && t <= zqrulTabBar; }
// Relies on the indent types being the first values of the enum; a new type placed before
// zqrulRightIndent would count as an indent.
bool IsIndentType(TZqRulerItemType t) { return t <= zqrulRightIndent; }

// Maps the kind stored with a tab stop to its marker; a value outside the listed kinds is shown as
// a left tab.
TZqRulerItemType TabType(TTabKind kind) {
  switch (kind) {
    case tkRight: return zqrulTabRight;
    case tkCenter: return zqrulTabCenter;
    case tkDecimal: return zqrulTabDecimal;
    case tkBarTab: return zqrulTabBar;
    case tkLeft:
    default: return zqrulTabLeft;
  }
}

// ------------------------------------------------------ marker pictures

constexpr int kCellW = 11, kCellH = 15;
// Background of the sheets and of the mask. DrawMasked copies only where the mask is black, so
// this colour never reaches the ruler through an unmasked pixel.
constexpr TColor kMaskWhite = clWhite;

// The outline of a marker type in its cell (cell pixels); simple selects
// the plain shapes of zqRulerSimple.
std::vector<std::vector<POINT>> Shapes(TZqRulerItemType t, bool simple) {
  // The order of the outlines matters for zqrulTableColumn: MakeImages colours index 0 as the thin
  // line and index 1 as the box. The simple flag changes only the indent shapes; tabs and table
  // markers look the same in both.
  switch (t) {
    case zqrulLeftIndent:
      if (simple) return {{{5, 0}, {10, 5}, {0, 5}}};
      return {{{5, 0}, {9, 4}, {9, 7}, {1, 7}, {1, 4}}, {{1, 9}, {9, 9}, {9, 13}, {1, 13}}};
    case zqrulLeftIndentSimple:
      if (simple) return {{{5, 0}, {10, 5}, {0, 5}}};
      return {{{5, 0}, {9, 4}, {9, 7}, {1, 7}, {1, 4}}};
    case zqrulFirstIndent:
    case zqrulRightIndent:
      if (simple) return {{{0, 1}, {10, 1}, {5, 6}}};
      return {{{1, 1}, {9, 1}, {9, 4}, {5, 8}, {1, 4}}};
    case zqrulTabCenter:
      return {{{4, 0}, {6, 0}, {6, 4}, {10, 4}, {10, 6}, {0, 6}, {0, 4}, {4, 4}}};
    case zqrulTabDecimal:
      return {{{4, 0}, {6, 0}, {6, 4}, {10, 4}, {10, 6}, {0, 6}, {0, 4}, {4, 4}},
              {{8, 1}, {10, 1}, {10, 3}, {8, 3}}};
    case zqrulTabRight:
      return {{{9, 0}, {11, 0}, {11, 6}, {4, 6}, {4, 4}, {9, 4}}};
    case zqrulTabLeft:
      return {{{4, 0}, {6, 0}, {6, 4}, {10, 4}, {10, 6}, {4, 6}}};
    case zqrulTabBar:
      return {{{4, 0}, {6, 0}, {6, 7}, {4, 7}}};
    case zqrulTableColumn:
      return {{{5, 0}, {6, 0}, {6, 14}, {5, 14}}, {{2, 3}, {9, 3}, {9, 10}, {2, 10}}};
    case zqrulTableBorder:
      return {{{1, 2}, {10, 2}, {10, 11}, {1, 11}}};
  }
  return {};
}

// The fill for one row of the sheet. Row 0 belongs to the simple design and row 1 to disabled or
// clipped markers; DrawItem reaches the later rows through 1 + FDesign.
TColor DesignColor(int row) {
  switch (row) {
    case 1: return RGB(160, 160, 160);   // greyed
    case 2: return RGB(134, 160, 134);   // grey-green
    case 3: return RGB(90, 130, 200);    // blue
    case 4: return RGB(240, 150, 60);    // orange
    case 5: return RGB(235, 210, 70);    // yellow
    default: return clBlack;
  }
}

// Shifts an outline from cell pixels to the cell's origin on the sheet, then fills and outlines it
// in one polygon call. It leaves its brush and pen set on the canvas.
void FillShape(TCanvas& c, const std::vector<POINT>& pts, int ox, int oy, TColor fill,
               TColor line) {
  std::vector<POINT> p;
  for (const POINT& q : pts) p.push_back({ox + q.x, oy + q.y});
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(fill);
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  c.Pen().SetColor(line);
  c.Polygon(p);
}

// Builds the sheet of all markers: 11 columns of 11 pixels, one for each TZqRulerItemType in enum
// order, and 6 rows of 15 pixels, one for each colouring. The cell of column 3 in row 2 thus
// starts at (33, 30). Reordering the enum moves the pictures, because the column number is cast
// straight to the type.
std::unique_ptr<TBitmap> MakeImages(bool shaded) {
  auto bmp = std::make_unique<TBitmap>(kCellW * 11, kCellH * 6, pf24bit);
  TCanvas& c = bmp->Canvas();
  c.Brush().SetColor(kMaskWhite);
  c.FillRect({0, 0, bmp->Width(), bmp->Height()});
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 11; ++col) {
      const auto t = static_cast<TZqRulerItemType>(col);
      const bool simple = row == 0;
      const int ox = col * kCellW, oy = row * kCellH;
      // Tab markers ignore the design colour: they are dark grey, and lighter grey in row 1, so
      // that a disabled tab can still be told from an active one.
      TColor fill = IsTabType(t) ? (row == 1 ? RGB(120, 120, 120) : RGB(40, 40, 40))
                                 : DesignColor(row);
      TColor line = row == 0 ? clBlack : (row == 1 ? RGB(110, 110, 110) : RGB(60, 60, 60));
      const auto shapes = Shapes(t, simple);
      for (size_t i = 0; i < shapes.size(); ++i) {
        TColor f = fill;
        if (t == zqrulTableColumn && i == 0) f = line;
        // Row 0 keeps the black fill for the box; the coloured rows get a light grey one that
        // stands out from the line behind it.
        if (t == zqrulTableColumn && i == 1 && row > 0) f = RGB(210, 210, 210);
        FillShape(c, shapes[i], ox, oy, f, line);
      }
      if (t == zqrulTableBorder && row > 0) {
        // checkered square
        for (int y = 3; y < 11; ++y) {
          for (int x = 2; x < 10; ++x) {
            // Turns each pixel with an odd coordinate sum white, for example (2, 3) but not (3,
            // 3). The loops stay inside the outline drawn from 1 to 10 and from 2 to 11.
            if (((x + y) & 1) != 0) c.SetPixels(ox + x, oy + y, RGB(255, 255, 255));
          }
        }
      }
      if (shaded && row > 0 && IsIndentType(t)) {
        // a light band across the upper half gives the gradient look
        for (int y = 1; y < 4; ++y) {
          for (int x = 2; x < 9; ++x) {
            // Only pixels that still have the fill colour are lightened, so the outline and the
            // background around the shape stay as they are. The amount rises from 50 in the first
            // of the three rows to 70 in the last.
            if (c.Pixels(ox + x, oy + y) == fill) {
              c.SetPixels(ox + x, oy + y, LightenColor(fill, 40 + y * 10));
            }
          }
        }
      }
    }
  }
  return bmp;
}

// Builds the black and white stencil that goes with both sheets. Its columns match theirs, but its
// rows do not: row 0 holds the detailed shapes and row 1 the simple ones, while the sheets keep
// the simple shapes in row 0. DrawItem therefore chooses the two rows separately.
std::unique_ptr<TBitmap> MakeMask() {
  auto bmp = std::make_unique<TBitmap>(kCellW * 11, kCellH * 2, pf24bit);
  TCanvas& c = bmp->Canvas();
  c.Brush().SetColor(kMaskWhite);
  c.FillRect({0, 0, bmp->Width(), bmp->Height()});
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 11; ++col) {
      for (const auto& s : Shapes(static_cast<TZqRulerItemType>(col), row == 1)) {
        FillShape(c, s, col * kCellW, row * kCellH, clBlack, clBlack);
      }
    }
  }
  return bmp;
}

// Draws one cell of a picture sheet through one row of the mask.
void DrawMasked(TCanvas& c, int x, int y, const TBitmap& sheet, int col, int row,
                const TBitmap& mask, int maskRow) {
  // The casts are there to reach the canvases of const bitmaps; the loop only reads pixels from
  // them.
  auto& sh = const_cast<TBitmap&>(sheet);
  auto& mk = const_cast<TBitmap&>(mask);
  for (int dy = 0; dy < kCellH; ++dy) {
    for (int dx = 0; dx < kCellW; ++dx) {
      // The comparison is exact, so the mask has to be drawn in pure black. Pixels outside the
      // shape are skipped and keep what the ruler has painted beneath the marker.
      if (mk.Canvas().Pixels(col * kCellW + dx, maskRow * kCellH + dy) != clBlack) continue;
      c.SetPixels(x + dx, y + dy, sh.Canvas().Pixels(col * kCellW + dx, row * kCellH + dy));
    }
  }
}

// The dotted overlay line.
class TGuideWidget : public QWidget {
public:
  // The line lies over the control being edited, so mouse events must pass through it to the
  // widget underneath.
  explicit TGuideWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("ZqRulerGuideLine"));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QPen pen(Qt::black);
    pen.setStyle(Qt::DotLine);
    pen.setWidth(1);
    p.setPen(pen);
    // The direction is taken from the shape of the widget: at least as high as wide means a
    // vertical line. Black dots on the white fill stay visible over both light and dark text.
    if (width() <= height()) {
      p.drawLine(0, 0, 0, height() - 1);
    } else {
      p.drawLine(0, 0, width() - 1, 0);
    }
  }
};

}  // namespace

// Both sheets are built on the first call, whichever is asked for, and live until the program
// ends, so callers may keep the reference. They depend on no ruler setting and are shared by all
// rulers.
const TBitmap& ZqRulerImages(bool shaded) {
  static std::unique_ptr<TBitmap> plain = MakeImages(false);
  static std::unique_ptr<TBitmap> grad = MakeImages(true);
  return shaded ? *grad : *plain;
}

const TBitmap& ZqRulerMask() {
  static std::unique_ptr<TBitmap> mask = MakeMask();
  return *mask;
}

// ========================================================== guide line

TZqRulerGuideLine::TZqRulerGuideLine() = default;

// Deleting a null pointer does nothing, so a guide that was never shown needs no test here.
TZqRulerGuideLine::~TZqRulerGuideLine() { delete FLine.data(); }

// Puts the overlay on the control, creating it on first use and reusing it for the later moves of
// a drag. The rectangle is in the control's client pixels, with right and bottom exclusive.
void TZqRulerGuideLine::Place(TWinControl* control, const RECT& r) {
  if (control == nullptr) return;
  QWidget* host = control->Widget();
  // The line is a child of the control's widget, so it must be made anew when the ruler turns to
  // another control, and also when the same control has got a different widget.
  if (FLine != nullptr && (FControl != control || FLine->parentWidget() != host)) {
    delete FLine.data();
    FLine = nullptr;
  }
  if (FLine == nullptr) FLine = new TGuideWidget(host);
  FControl = control;
  // A very small control can give an empty or reversed rectangle: at a height of 3, ShowVertical
  // asks for 2 to 1. The line is then still one pixel in size.
  FLine->setGeometry(r.left, r.top, std::max<int>(1, r.right - r.left),
                     std::max<int>(1, r.bottom - r.top));
  // Siblings created after the line would otherwise cover it.
  FLine->raise();
  FLine->show();
  FLine->update();
}

// The line is one pixel wide and leaves two pixels free at both ends: in a control 200 high it
// runs from 2 to 198.
void TZqRulerGuideLine::ShowVertical(TWinControl* control, int x) {
  if (control == nullptr) return;
  Place(control, {x, 2, x + 1, control->Height() - 2});
}

void TZqRulerGuideLine::ShowHorizontal(TWinControl* control, int y) {
  if (control == nullptr) return;
  Place(control, {2, y, control->Width() - 2, y + 1});
}

// Keeps the widget, so the next drag only has to move and show it again.
void TZqRulerGuideLine::Hide() {
  if (FLine != nullptr) FLine->hide();
}

bool TZqRulerGuideLine::Shown() const { return FLine != nullptr && FLine->isVisible(); }

// Adds width and height to the origin because QRect's right() and bottom() name the last pixel
// inside, one less than the exclusive edge that RECT uses here.
RECT TZqRulerGuideLine::Rect() const {
  if (FLine == nullptr) return {0, 0, 0, 0};
  const QRect g = FLine->geometry();
  return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

QWidget* TZqRulerGuideLine::Widget() const { return FLine; }

// ========================================================== TZqRulerCommon

TZqRulerCommon::TZqRulerCommon(TComponent* AOwner)
    : TZqCustomRuler(AOwner),
      FBuffer(std::make_unique<TBitmap>(1, 1, pf24bit)),
      FGuide(std::make_unique<TZqRulerGuideLine>()) {}

TZqRulerCommon::~TZqRulerCommon() {
  // The overlay belongs to the control's widget, which may already be gone.
  FGuide.reset();
}

// The test needs FCurrControl as it stood before the removal, so it comes before the base class
// gets the notification.
void TZqRulerCommon::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == FCurrControl) FGuide->Hide();
  TZqCustomRuler::Notification(AComponent, Operation);
}

// Gives the off-screen canvas on which a whole ruler is composed before CopyBuffer shows it. The
// bitmap grows but never shrinks, so it may be larger than the ruler, and it still holds the last
// picture: a Paint has to cover its whole area again.
TCanvas& TZqRulerCommon::PrepareBuffer() {
  const int w = std::max(1, Width()), h = std::max(1, Height());
  if (FBuffer->Width() < w || FBuffer->Height() < h) {
    FBuffer->SetSize(std::max(w, FBuffer->Width()), std::max(h, FBuffer->Height()));
  }
  return FBuffer->Canvas();
}

void TZqRulerCommon::CopyBuffer() {
  const RECT r{0, 0, Width(), Height()};
  Canvas().CopyRect(r, FBuffer->Canvas(), r);
}

// Draws numbers and tick marks along one axis. The line parameter is the pixel across the ruler on
// which they are centred; start and length are twips from the edge of the paper, and baseStep is
// the wished tick distance in inches or centimetres, as FUnits says. Zero lies at start, and the
// scale runs from there in both directions.
void TZqRulerCommon::PaintScale(TCanvas& c, bool horizontal, int32_t line, int32_t start,
                                int32_t length, double baseStep, bool) {
  const int32_t ppi = PPI();
  const bool inch = FUnits == wrInch;
  double step = baseStep;
  // Widens the step until it reaches 4 pixels on the inch scale. At 96 pixels per inch and a zoom
  // of 0.25, a step of 1/8 gives 3 pixels, so the step becomes 1.0, which gives 24. If no step is
  // wide enough, 10 is used.
  for (double next : {1.0, 2.5, 5.0, 10.0}) {
    if (ppi * step * FZoom >= 4) break;
    step = next;
  }
  // Multiplied by the pixels per inch, this gives the pixels of one unit: 96 for an inch at zoom
  // 1, about 37.8 for a centimetre.
  const double k = inch ? FZoom : FZoom / 2.54;
  const int32_t origin = FOffset + R(start * ppi * FZoom / 1440.0);
  // units per twip
  const double unitTwips = inch ? 1440.0 : 1440.0 / 2.54;
  // The reach of each side in units. For a page 12240 twips wide with start at 1440, inches run to
  // 7.5 on the right and to 1 on the left. Without the start margin nothing is drawn left of zero.
  const double right = (length - start) / unitTwips;
  const double left = FMargins.Contains(zqStartMargin) ? start / unitTwips : 0;
  TFont font;
  font.SetName(u"Tahoma");
  font.SetHeight(-(FDrawOptions.Contains(wrUseSmallNumbers) ? 9 : 11));
  font.SetColor(FColorLines);
  // The orientation counts tenths of a degree, so 900 turns the text to read upwards. That is why
  // the vertical branch below starts a number at pos + tw / 2, its lower end.
  if (!horizontal) font.SetOrientation(900);
  c.SetFont(font);
  c.Brush().SetStyle(bsClear);
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  c.Pen().SetColor(FColorLines);
  const int32_t th = c.TextHeight(u"1");
  for (int dir : {1, -1}) {
    const double limit = dir > 0 ? right : left;
    // The second direction starts at 1 so that the mark at zero is not drawn twice.
    for (int32_t i = dir > 0 ? 0 : 1;; ++i) {
      const double cnt = i * step;
      // The limit itself is left out, so no mark falls on the end of the page.
      if (cnt >= limit) break;
      const int32_t pos = origin + dir * R(cnt * ppi * k);
      // A step such as 1/10 has no exact binary form, and its multiples may end just beside a
      // whole number. The small tolerance keeps 2.9999999 counted as 3, and T adds the same amount
      // before it makes the label.
      const bool whole = std::fabs(cnt - std::floor(cnt + 0.001)) <= 0.001;
      // At zoom 0.3 or less the numbers would run into each other, so whole units fall through to
      // a short tick. Zero gets a tick as well, never a number.
      if (FZoom > 0.3 && cnt > 0 && whole) {
        const UnicodeString text = IntToStr(T(cnt + 0.001));
        const int32_t tw = c.TextWidth(text);
        if (horizontal) {
          c.TextOut(pos - tw / 2, line - (th / 2 + 1) + 1, text);
        } else {
          c.TextOut(line - (th / 2 + 1) + 1, pos + tw / 2, text);
        }
      } else {
        const double half = cnt - 0.5;
        // True for 0.5, 1.5 and so on: at 1.5 the difference is 1.0, a whole number. Half units
        // get a tick of 3 pixels to each side, the others 2.
        const bool isHalf = cnt > 0 && std::fabs(half - std::round(half)) <= 0.001;
        const int32_t a = isHalf ? 3 : 2;
        if (horizontal) {
          c.MoveTo(pos, line - a);
          c.LineTo(pos, line + a);
        } else {
          c.MoveTo(line - a, pos);
          c.LineTo(line + a, pos);
        }
      }
    }
  }
  // The text needed a clear brush; the painting that follows sets only colours and expects its
  // areas to be filled.
  c.Brush().SetStyle(bsSolid);
}

// ================================================================ TZqRuler

TZqRuler::TZqRuler(TComponent* AOwner) : TZqRulerCommon(AOwner) {
  // The height of 26 is fixed, and Loaded sets it again. FOffset is the pixel at which the paper,
  // or the text when the start margin is not shown, begins.
  SetBounds(Left(), Top(), 100, 26);
  FOffset = 30;
}

TZqRuler::~TZqRuler() { Destroying(); }

void TZqRuler::Loaded() {
  TZqRulerCommon::Loaded();
  // A stored height is overruled, while the stored position and width stay.
  SetBounds(Left(), Top(), Width(), 26);
}

void TZqRuler::SetDesign(TZqRulerDesign Value) {
  if (Value == FDesign) return;
  FDesign = Value;
  Invalidate();
}

void TZqRuler::SetTabKind(TTabKind Value) {
  if (Value == FTabKind) return;
  FTabKind = Value;
  Invalidate();
}

void TZqRuler::SetOptions(const TZqRulerOptions& Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  Invalidate();
}

void TZqRuler::SetSymbolSelection(TZqRulerSymbols Value) {
  if (Value == FSymbolSelection) return;
  FSymbolSelection = Value;
  Invalidate();
}

// Marker values count from the left edge of the text. When the start margin is shown, the ruler
// begins at the paper's edge instead, and this is the distance between the two.
int32_t TZqRuler::StartOffset() const {
  return FMargins.Contains(zqStartMargin) ? FLeftMargin : 0;
}

// What the ruler leaves off the page width. FPageWidth - StartOffset() - EndOffset() is the
// largest marker value that can be shown: for a page of 12240 with margins of 1440 it is 10800
// with the start margin shown, and the plain text width of 9360 without it.
int32_t TZqRuler::EndOffset() const {
  return FMargins.Contains(zqStartMargin) ? 0 : FLeftMargin + FRightMargin;
}

// Takes twips from the text's left edge. With FOffset 30, 96 pixels per inch, zoom 1 and a shown
// left margin of 1440, the value 720 lands at 30 + 144 = 174.
int32_t TZqRuler::TwipsToX(int32_t v) const {
  return FOffset + R(PPI() * static_cast<double>(v + StartOffset()) / 1440.0 * FZoom);
}

// Counts from FOffset, not from the text's edge, so it does not undo TwipsToX by itself: 174 gives
// 2160 in the example there. For a marker value the caller subtracts StartOffset(); a margin drag
// uses the result as it is.
int32_t TZqRuler::XToTwips(int32_t x) const {
  return R(static_cast<double>(x - FOffset) / PPI() / FZoom * 1440.0);
}

TZqCustomRtfEdit* TZqRuler::Editor() const {
  return dynamic_cast<TZqCustomRtfEdit*>(FCurrControl);
}

// Gives null without a source or a cursor; callers have to test for it.
TZqAbstractCharParAttrInterface* TZqRuler::Attr() const {
  if (FCurrSource == nullptr || FCurrSource->Cursor() == nullptr) return nullptr;
  return FCurrSource->Cursor()->CurrAttribute();
}

// The interface keeps what it read; after a change it reads the text again
// so that the markers show the change.
static void Reread(TZqAbstractCharParAttrInterface* attr) {
  if (auto* sel = dynamic_cast<TZqSelectedTextAttrInterface*>(attr)) sel->ReadCharAttr(true);
}

// Appends a marker; mn and mx limit its later drag. The returned reference points into FItems and
// holds only until the next call, which may move the array, so UpdateFrom sets a marker's mode
// before it adds another.
TZqRulerItem& TZqRuler::AddItem(TZqRulerItemType typ, int32_t value, int32_t id, int32_t mn,
                                int32_t mx) {
  // FItemCount, not the size of the array, says how many entries are in use. UpdateFrom resets
  // just the count and fills the old entries again.
  if (static_cast<int32_t>(FItems.size()) - FItemCount < 10) FItems.resize(FItems.size() + 10);
  TZqRulerItem& it = FItems[static_cast<size_t>(FItemCount++)];
  // Clears the flags and the mouse rectangle that a reused entry still has from an earlier
  // filling.
  it = TZqRulerItem();
  it.FTyp = typ;
  it.FValue = value;
  it.FId = id;
  it.FMin = mn;
  it.FMax = mx;
  return it;
}

TZqRulerItem* TZqRuler::FirstOf(TZqRulerItemType typ) {
  for (int32_t i = 0; i < FItemCount; ++i) {
    if (FItems[static_cast<size_t>(i)].FTyp == typ) return &FItems[static_cast<size_t>(i)];
  }
  return nullptr;
}

int32_t TZqRuler::ValueOf(TZqRulerItemType typ) const {
  for (int32_t i = 0; i < FItemCount; ++i) {
    if (FItems[static_cast<size_t>(i)].FTyp == typ) return FItems[static_cast<size_t>(i)].FValue;
  }
  switch (typ) {
    case zqrulLeftIndent: return 0;
    case zqrulLeftIndentSimple:
    case zqrulFirstIndent: return ValueOf(zqrulLeftIndent);
    case zqrulRightIndent: return TextWidth();
    default: return 0;
  }
}

// Reads margins, table cells, indents and tab stops at the cursor and builds the marker list anew.
// The order of adding matters: ItemAtXY takes the first hit, so indents, added before the tabs,
// win where both overlap.
void TZqRuler::UpdateFrom(TZqRTFDataCollection* RTFData, TZqCustomRtfEdit* Editor,
                          TObject* TextStyle) {
  FItemCount = 0;
  TZqCustomRuler::UpdateFrom(RTFData, Editor, TextStyle);
  // While a button is down the dragged margins and cell bounds must not be overwritten, so the
  // method stops here with an empty list. Code that ends a press therefore clears FMouseDown
  // before it calls this.
  if (FMouseDown || RTFData == nullptr) {
    Invalidate();
    return;
  }
  TZqRTFDataCursor* cursor = RTFData->Cursor();
  TZqAbstractCharParAttrInterface* attr = cursor != nullptr ? cursor->CurrAttribute() : nullptr;
  // A paragraph passed as TextStyle goes before the one at the cursor.
  auto* par = dynamic_cast<TParagraph*>(TextStyle);
  if (par == nullptr && cursor != nullptr) par = cursor->active_paragraph;
  if (TZqRTFSectionProps* props = RTFData->GetLogicalPageProps()) {
    FLeftMargin = props->LeftMargin();
    FRightMargin = props->RightMargin();
    FPageWidth = props->PageWidth();
  }
  FIsTable = false;
  // FLocked is set for the whole of MouseUp. A refill in that time keeps the cell bounds with
  // which the drag was measured, since the new values are still written relative to them.
  if (!FLocked) {
    FCellLeft = 0;
    FCellRight = 0;
  }
  // Outside a table a marker may go from the left edge of the paper to the right edge of the text:
  // from -1440 to 9360 on a page of 12240 with margins of 1440.
  int32_t mn = -FLeftMargin;
  int32_t mx = FPageWidth - FLeftMargin - FRightMargin;
  TParagraph* row = nullptr;
  // Inside a table FLeftMargin and FRightMargin are changed to the edges of the table and no
  // longer hold the page margins. FIsTable records this, and the mouse methods then neither drag
  // nor store a margin.
  if (par != nullptr && par->GetParentRow(row) && row != nullptr) {
    TParagraph* cell = par->Cell();
    TParagraph* table = row->ParentTable();
    if (table != nullptr) {
      int32_t v = 0;
      if (table->AGet(ZqAT_BoxMarginLeft, v)) FLeftMargin += v;
      if (table->AGet(ZqAT_BoxWidth, v)) {
        // Makes a right margin out of the table's width: with a page of 12240, a left edge at 1440
        // and a width of 5000 it becomes 5800. A table wider than the page would give a negative
        // value, which is set to 0 below.
        FRightMargin = FPageWidth - FLeftMargin - v;
      } else if (table->AGet(ZqAT_BoxMarginRight, v)) {
        FRightMargin += v;
      }
      if (FRightMargin < 0) FRightMargin = 0;
      FIsTable = true;
      // The identifiers 0 and 1 stand for the left and the right edge. The values given here do
      // not last: Paint sets them to 0 and to the text width before drawing.
      AddItem(zqrulTableBorder, 0, 0, -FLeftMargin, FRightMargin);
      AddItem(zqrulTableBorder, FPageWidth - FRightMargin, 1, 0, FPageWidth);
      int32_t sum = 0;
      int32_t nr = 0;
      // Adds up the cell widths to find the current cell. With widths of 2000 and 3000 and the
      // cursor in the second cell, FCellLeft becomes 2000 and FCellRight 5000, and indents and
      // tabs may move only between these.
      for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
        ++nr;
        const int32_t w = c->CellWidthTwips();
        if (c == cell && !FLocked) {
          FCellLeft = sum;
          FCellRight = sum + w;
        }
        if (c == cell) {
          mn = sum;
          mx = sum + w;
        }
        sum += w;
        // A column marker stands between two cells, so the last cell gets none. Its range covers
        // both neighbours, from the left side of one to the right side of the other.
        if (TParagraph* next = c->NextPar()) {
          AddItem(zqrulTableColumn, sum, nr, sum - w, sum + next->CellWidthTwips());
        }
      }
    }
  }
  auto* sel = dynamic_cast<TZqSelectedTextAttrInterface*>(attr);
  if (FOptions.Contains(wrShowIndents) && attr != nullptr) {
    int32_t left = 0, first = 0, right = 0;
    bool hasLeft, hasFirst, hasRight;
    if (sel != nullptr) {
      hasLeft = sel->AGetInherited(ZqAT_IndentLeft, left);
      hasFirst = sel->AGetInherited(ZqAT_IndentFirst, first);
      hasRight = sel->AGetInherited(ZqAT_IndentRight, right);
    } else {
      hasLeft = attr->AGet(ZqAT_IndentLeft, left);
      hasFirst = attr->AGet(ZqAT_IndentFirst, first);
      hasRight = attr->AGet(ZqAT_IndentRight, right);
    }
    // An indent that could not be read is placed as if it were 0 and marked disabled, which makes
    // DrawItem use the greyed pictures.
    if (!hasLeft) left = 0;
    if (!hasFirst) first = 0;
    if (!hasRight) right = 0;
    TZqRulerItem& l = AddItem(zqrulLeftIndent, FCellLeft + left, 0, mn, mx);
    if (!hasLeft) l.FMode.Include(zqrulDisabled);
    // The first-line indent is stored relative to the left one. With a cell at 2000, a left indent
    // of 720 and a first indent of -360, the markers stand at 2720 and 2360. It is greyed only
    // when both values are missing, since either one gives it a position.
    TZqRulerItem& f = AddItem(zqrulFirstIndent, FCellLeft + left + first, 0, mn, mx);
    if (!hasLeft && !hasFirst) f.FMode.Include(zqrulDisabled);
    // The right indent counts back from the right end of the cell or text. Its range reaches on
    // into the right margin, which allows a negative indent.
    TZqRulerItem& r = AddItem(zqrulRightIndent, mx - right, 0, mn, FRightMargin + mx);
    if (!hasRight) r.FMode.Include(zqrulDisabled);
  }
  if (FOptions.Contains(wrShowTabStops) && attr != nullptr) {
    const int32_t n = attr->TabstopCount();
    for (int32_t i = 0; i < n; ++i) {
      int32_t value = 0, fillColor = 0;
      TTabFill fill = tkNoFill;
      TTabKind kind = tkLeft;
      attr->TabstopGet(i, value, fillColor, fill, kind);
      // FId keeps the stored position of the tab while a drag changes FValue; MouseUp needs the
      // old position to tell the document which tab to move or delete.
      AddItem(TabType(kind), FCellLeft + value, value, mn, mx);
    }
    if (sel != nullptr) {
      const int32_t d = sel->TabstopDiffCount();
      for (int32_t i = 0; i < d; ++i) {
        int32_t value = 0, fillColor = 0;
        TTabFill fill = tkNoFill;
        TTabKind kind = tkLeft;
        sel->TabstopDiffGet(i, value, fillColor, fill, kind);
        AddItem(TabType(kind), FCellLeft + value, value, mn, mx).FMode.Include(zqrulDisabled);
      }
    }
  }
  Invalidate();
}

// With this option set, the check of the base class is skipped and the change goes ahead.
bool TZqRuler::Changing(TZqRulerElement Element) {
  if (FOptions.Contains(zqIgnoreZqRichTextReadonly)) return true;
  return TZqCustomRuler::Changing(Element);
}

// ---------------------------------------------------------------- painting

void TZqRuler::Paint() {
  // Composes the ruler from back to front: background, paper, margins, scale, table markers, tabs,
  // indents. It also stores what the mouse methods test against, namely the marker rectangles,
  // FLeftMarginX, FRightMarginX and FTabSelectorR, so hits refer to the last painting.
  TCanvas& c = PrepareBuffer();
  const int w = Width(), h = Height();
  const int32_t ppi = PPI();
  auto px = [&](int32_t twips) { return R(static_cast<double>(twips) * ppi / 1440.0 * FZoom); };
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(FColorBorder);
  c.FillRect({0, h - 2, w, h});
  if (FDrawOptions.Contains(zqDrawPageShade)) {
    c.Brush().SetColor(ColorBack());
    c.FillRect({0, 0, w, h});
  } else {
    const bool shaded = FDrawOptions.Contains(wrShadedBackground);
    if (!FOptions.Contains(zqNoVertRulerAttached)) {
      c.Brush().SetColor(shaded ? RGB(186, 186, 186) : FColorBack);
      // Covers the left end of the bottom border with the background, so that the corner joins the
      // vertical ruler below without a line between them.
      c.FillRect({0, h - 2, FVertRulerWidth - 2, h});
    }
    if (shaded) {
      DrawGradient(c.Handle(), {0, 0, w, h - 2}, RGB(186, 186, 186), RGB(236, 240, 240));
    } else {
      c.Brush().SetColor(FColorBack);
      c.FillRect({0, 0, w, h - 2});
    }
  }
  const int32_t start = StartOffset();
  auto* ed = Editor();
  // In the editor's layout modes below zqlayShrunkenLayout the text begins at FOffset itself;
  // otherwise the shown left margin comes before it.
  const int32_t paperLeft =
      (ed != nullptr && ed->LayoutMode() < zqlayShrunkenLayout) ? FOffset : FOffset + px(start);
  const int32_t paperRight = paperLeft + px(TextWidth());
  c.Brush().SetColor(FColorPaper);
  c.FillRect({paperLeft, 4, paperRight, h - 7});
  // Both bounds are 0 when the cursor is in no cell. In a cell, the rest of the text width takes
  // the margin colour, so only the cell looks writable.
  if (FCellLeft != 0 || FCellRight != 0) {
    c.Brush().SetColor(FColorMargin);
    c.FillRect({paperLeft, 4, TwipsToX(FCellLeft), h - 7});
    c.FillRect({TwipsToX(FCellRight), 4, paperRight, h - 7});
  }
  if (FMargins.Contains(zqStartMargin) && !FDrawOptions.Contains(zqDrawFramelines)) {
    const int32_t x = FOffset + px(FLeftMargin);
    c.Brush().SetColor(FColorMargin);
    c.FillRect({FOffset, 4, x, h - 7});
    c.Brush().SetColor(FColorBorder);
    c.FillRect({x - 2, 4, x, h - 7});
    // The right edge of the two-pixel border just drawn; MouseMove takes hold of the margin on
    // these pixels.
    FLeftMarginX = x;
  } else {
    FLeftMarginX = FOffset + px(FLeftMargin);
  }
  {
    const int32_t x = FOffset + px(FPageWidth - FRightMargin);
    if (FMargins.Contains(zqEndMargin) && !FDrawOptions.Contains(zqDrawFramelines)) {
      c.Brush().SetColor(FColorMargin);
      c.FillRect({x, 4, FOffset + px(FPageWidth), h - 7});
      c.Brush().SetColor(FColorBorder);
      c.FillRect({x, 4, x + 2, h - 7});
    }
    FRightMarginX = x;
  }
  if (FDrawOptions.Contains(zqDrawFramelines)) {
    c.Brush().SetColor(FColorFrame);
    c.FrameRect({FOffset, 4, FOffset + px(FPageWidth), h - 7});
  }
  if (OnPaint) OnPaint(this, c, RECT{0, 0, w, h});
  PaintScale(c, true, h / 2 - 3, start, FPageWidth,
             FUnits == wrInch ? 1.0 / 8 : 1.0 / 4, true);
  if (FOptions.Contains(wrShowTabSelector)) DrawTabSelector(c);
  for (int32_t i = 0; i < FItemCount; ++i) {
    TZqRulerItem& it = FItems[static_cast<size_t>(i)];
    if (it.FTyp != zqrulTableBorder) continue;
    // AddItem clears the flags at every refill, so the mark is set here again; ItemAtXY then
    // passes table markers by.
    it.FMode.Include(zqrulNotMouseActive);
    it.FValue = it.FId == 0 ? 0 : TextWidth();
    DrawItem(c, it);
  }
  for (int32_t i = 0; i < FItemCount; ++i) {
    TZqRulerItem& it = FItems[static_cast<size_t>(i)];
    if (it.FTyp != zqrulTableColumn) continue;
    it.FMode.Include(zqrulNotMouseActive);
    DrawItem(c, it);
  }
  if (FDrawOptions.Contains(wrShow3DLines)) {
    const TColor cols[3] = {clWhite, clBtnFace, clBtnShadow};
    for (int i = 0; i < 3; ++i) {
      c.Pen().SetColor(cols[i]);
      c.MoveTo(0, i);
      c.LineTo(w, i);
      c.MoveTo(0, h - 5 + i);
      c.LineTo(w, h - 5 + i);
    }
  }
  // Tabs are drawn before indents so that an overlapping indent lies on top, which matches the
  // order in which ItemAtXY finds them.
  for (int32_t i = 0; i < FItemCount; ++i) {
    TZqRulerItem& it = FItems[static_cast<size_t>(i)];
    if (IsTabType(it.FTyp)) DrawItem(c, it);
  }
  for (int32_t i = 0; i < FItemCount; ++i) {
    TZqRulerItem& it = FItems[static_cast<size_t>(i)];
    if (IsIndentType(it.FTyp)) DrawItem(c, it);
  }
  CopyBuffer();
}

void TZqRuler::DrawTabSelector(TCanvas& c) {
  const int h = Height();
  // At a height of 26 the field runs from (2, 3) to (19, 20). The rectangle is kept because
  // MouseUp and DblClick test against it.
  RECT r{2, (h - 17) / 2 - 1, 19, 0};
  r.bottom = r.top + 17;
  FTabSelectorR = r;
  RECT a{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  c.Brush().SetColor(clBtnFace);
  c.Pen().SetStyle(psSolid);
  c.Pen().SetColor(clBtnShadow);
  c.Rectangle(a);
  RECT b{a.left + 1, a.top + 1, a.right - 1, a.bottom - 1};
  c.Pen().SetColor(clWhite);
  c.MoveTo(b.left, b.bottom - 1);
  c.LineTo(b.left, b.top);
  c.LineTo(b.right - 1, b.top);
  c.Pen().SetColor(clBtnShadow);
  c.LineTo(b.right - 1, b.bottom - 1);
  c.LineTo(b.left, b.bottom - 1);
  const RECT in{r.left + 2, r.top + 2, r.right - 3, r.bottom - 3};
  const int cx = (in.left + in.right) / 2 + 1, bottom = in.bottom - 2, top = in.top + 2;
  c.Brush().SetColor(clBlack);
  switch (FTabKind) {
    case tkLeft:
      c.FillRect({cx - 3, top, cx - 1, bottom});
      c.FillRect({cx - 3, bottom - 2, cx + 4, bottom});
      break;
    case tkRight:
      c.FillRect({cx + 2, top, cx + 4, bottom});
      c.FillRect({cx - 4, bottom - 2, cx + 4, bottom});
      break;
    case tkCenter:
    case tkDecimal:
      c.FillRect({cx - 1, top, cx + 1, bottom});
      c.FillRect({cx - 5, bottom - 2, cx + 5, bottom});
      if (FTabKind == tkDecimal) c.FillRect({cx + 2, top + 2, cx + 4, top + 4});
      break;
    // A bar tab leaves the field empty; MouseUp does not change this kind on a click either.
    case tkBarTab:
      break;
  }
}

// Places a marker so that its tip or stem stands on its position, draws it and stores the
// rectangle in which the mouse finds it.
void TZqRuler::DrawItem(TCanvas& c, TZqRulerItem& item) {
  if (item.FMode.Contains(zqrulTempHidden)) return;
  const int32_t start = StartOffset(), end = EndOffset();
  int32_t v = item.FValue;
  bool clipped = false;
  // An indent beyond the visible range is pulled to the edge so that it can still be grabbed.
  // Other markers keep their position, and both kinds are drawn greyed. FValue itself is not
  // changed.
  if (v < -start) {
    clipped = true;
    if (IsIndentType(item.FTyp)) v = -start;
  }
  if (v > FPageWidth - start - end) {
    clipped = true;
    if (IsIndentType(item.FTyp)) v = FPageWidth - start;
  }
  int32_t x = TwipsToX(v);
  int32_t y = Height() / 2 - 3;
  // This height counts only for the mouse rectangle; the picture is copied from the whole cell.
  // The detailed left indent uses all 15 pixels because a second box hangs below its arrow.
  int32_t hh = 9;
  const bool simple = FDesign == zqRulerSimple;
  switch (item.FTyp) {
    case zqrulLeftIndent:
      x -= 5;
      if (simple) {
        y += 1;
        hh = 6;
      } else {
        hh = 15;
      }
      break;
    case zqrulLeftIndentSimple:
      x -= 5;
      if (simple) {
        y += 1;
        hh = 6;
      }
      break;
    case zqrulFirstIndent:
      x -= 5;
      y -= simple ? 8 : 10;
      break;
    case zqrulRightIndent:
      x -= simple ? 8 : 5;
      y -= simple ? 8 : 10;
      break;
    case zqrulTabCenter:
    case zqrulTabDecimal:
    case zqrulTabBar:
      x -= 5;
      y += 2;
      break;
    case zqrulTabRight:
      // Each shift equals the column of the tab's stem in its cell: the right tab has it from 9 to
      // 11, the left tab from 4 to 6, the centred ones around 5.
      x -= 10;
      y += 2;
      break;
    case zqrulTabLeft:
      x -= 4;
      y += 2;
      break;
    case zqrulTableColumn:
      x -= 5;
      y -= 5;
      break;
    case zqrulTableBorder:
      x -= 5;
      y -= 4;
      // Moves the two edge markers six pixels outwards, so they stand beside the table and not on
      // its edge.
      x += item.FId != 0 ? 6 : -6;
      break;
  }
  int row = 0;
  // The simple design uses row 0 in every state, so it does not show disabled or clipped markers
  // in grey.
  if (!simple) row = (clipped || item.FMode.Contains(zqrulDisabled)) ? 1 : 1 + FDesign;
  if (item.FTyp == zqrulTableColumn) {
    c.Brush().SetColor(FColorTableMarker);
    c.FillRect({x - 1, 0, x + 12, Height() - 2});
  }
  DrawMasked(c, x, y + 1, ZqRulerImages(FSymbolSelection == zqsymShaded), item.FTyp, row,
             ZqRulerMask(), simple ? 1 : 0);
  item.r = {x, y, x + 11, y + hh};
}

// ------------------------------------------------------------------- mouse

int32_t TZqRuler::ItemAtXY(int32_t X, int32_t Y, bool IgnoreIndents) const {
  // Gives the first hit in list order, or -1. IgnoreIndents, set in MouseMove by the Ctrl key,
  // lets the mouse reach a tab stop that lies under an indent marker.
  for (int32_t i = 0; i < FItemCount; ++i) {
    const TZqRulerItem& it = FItems[static_cast<size_t>(i)];
    if (it.FMode.Contains(zqrulNotMouseActive)) continue;
    if (IgnoreIndents && IsIndentType(it.FTyp)) continue;
    if (X >= it.r.left && X < it.r.right && Y >= it.r.top && Y < it.r.bottom) return i;
  }
  return -1;
}

// Puts back the cursor that was there before the hover and gives the mouse free, if this ruler
// holds it. Calling it again does no harm.
void TZqRuler::ReleaseHover() {
  if (FHasSavedCursor) {
    SetCursor(FSavedCursor);
    FHasSavedCursor = false;
  }
  if (GetCapture() == this) ReleaseCapture();
}

// Without a button down it finds the marker or margin under the mouse and keeps it in FCurrentItem
// or FCurrentMargin; MouseDown does no search of its own and relies on this. With a button down it
// moves that choice, but only on the ruler: the document is changed in MouseUp.
void TZqRuler::MouseMove(TShiftState Shift, int X, int Y) {
  if (FOptions.Contains(zqRulerReadOnly)) return;
  FMouseX = X;
  FMouseY = Y;
  auto hover = [&](TCursor cur) {
    // Saved only on the first hover; a second save would take the sizing cursor for the original
    // one.
    if (!FHasSavedCursor) {
      FSavedCursor = Cursor();
      FHasSavedCursor = true;
    }
    SetCursor(cur);
    // With the mouse captured, the ruler also gets the move that leaves it and can then put the
    // cursor back.
    SetCapture(this);
  };
  if (!FMouseDown) {
    const int32_t i = ItemAtXY(X, Y, Shift.Contains(ssCtrl));
    if (i >= 0) {
      FCurrentItem = i;
      FCurrentMargin = zqrulMarginNone;
      hover(IsTabType(FItems[static_cast<size_t>(i)].FTyp) ? crDrag : crSizeWE);
      return;
    }
    FCurrentItem = -1;
    if (!FOptions.Contains(zqPageMarginsReadOnly) && !FIsTable) {
      if (X >= FLeftMarginX - 2 && X <= FLeftMarginX && FMargins.Contains(zqStartMargin)) {
        FCurrentMargin = zqrulMarginLeft;
        hover(crSizeWE);
        return;
      }
      if (X >= FRightMarginX && X <= FRightMarginX + 2 && FMargins.Contains(zqEndMargin)) {
        FCurrentMargin = zqrulMarginRight;
        hover(crSizeWE);
        return;
      }
    }
    FCurrentMargin = zqrulMarginNone;
    ReleaseHover();
    return;
  }
  // dragging
  if (FCurrentMargin != zqrulMarginNone) {
    const int32_t v = std::max(0, XToTwips(X));
    if (FCurrentMargin == zqrulMarginLeft) {
      // At least 720 twips, half an inch, stay between the margins. On a page of 12240 with a
      // right margin of 1440, a left margin must stay below 10080; a position beyond that is
      // ignored and the last valid one remains.
      if (v < FPageWidth - FRightMargin - 720) FLeftMargin = v;
      MoveGuide(FLeftMargin - StartOffset());
    } else {
      if (v > FLeftMargin + 720) FRightMargin = std::max(0, FPageWidth - v);
      MoveGuide(FPageWidth - FRightMargin - StartOffset());
    }
    Invalidate();
    return;
  }
  // A refill during the press empties the list, so the index kept from the hover may no longer
  // name a marker.
  if (FCurrentItem < 0 || FCurrentItem >= FItemCount) return;
  TZqRulerItem& it = FItems[static_cast<size_t>(FCurrentItem)];
  const int32_t start = StartOffset();
  int32_t w = XToTwips(X) - start;
  if (FOptions.Contains(zqUseIntervalls) && !Shift.Contains(ssAlt)) {
    if (FUnits == wrCentimeter) {
      const double steps = FIntervallStepsCM;
      // Cuts the position down to a whole step, toward zero. With 4 steps in a centimetre, 1000
      // twips are 7.05 steps, which become 7, or 1.75 cm, and so 992 twips. Holding Alt drags
      // without steps.
      w = R(T(w / 1440.0 * 2.54 * steps) / steps * 1440.0 / 2.54);
    } else {
      const double steps = FIntervallStepsInch;
      w = R(T(w / 1440.0 * steps) / steps * 1440.0);
    }
  }
  // std::clamp needs a lower bound that is not above the upper one, which a very wide margin could
  // break; the inner max ensures it. The next two lines keep the marker on the visible page.
  w = std::clamp(w, it.FMin, std::max(it.FMin, it.FMax));
  w = std::max(w, -start);
  w = std::min(w, FPageWidth - start - EndOffset());
  if (IsTabType(it.FTyp)) {
    // A tab pulled more than 3 pixels below the ruler disappears, and it comes back when the mouse
    // returns. MouseUp uses the same limit to delete it, so the picture shows what a release would
    // do.
    const bool off = Y > Height() + 3;
    if (off != it.FMode.Contains(zqrulTempHidden)) {
      if (off) {
        it.FMode.Include(zqrulTempHidden);
      } else {
        it.FMode.Exclude(zqrulTempHidden);
      }
      Invalidate();
    }
    SetCursor(crDrag);
  }
  if (w == it.FValue) return;
  MoveGuide(w);
  switch (it.FTyp) {
    case zqrulRightIndent:
      // Keeps the right indent at least 140 twips to the right of the left one.
      w = std::max(w, ValueOf(zqrulLeftIndent) + 140);
      break;
    case zqrulLeftIndent:
    case zqrulLeftIndentSimple: {
      w = std::min(w, ValueOf(zqrulRightIndent));
      // In the upper part of the ruler, above y 16 at a height of 26, the left indent moves alone.
      // Once set, the mode lasts until the next press. Otherwise the first-line marker is moved by
      // the same distance, so the stored first indent stays valid.
      if (Y < Height() / 2 + 3) FShiftMode = true;
      if (!FShiftMode) {
        if (TZqRulerItem* f = FirstOf(zqrulFirstIndent)) f->FValue += w - it.FValue;
      }
      break;
    }
    default:
      break;
  }
  it.FValue = w;
  Invalidate();
}

void TZqRuler::MoveGuide(int32_t twipsFromOrigin) {
  if (FCurrControl == nullptr) return;
  // The ruler and the edited control have separate client areas, so the position goes through
  // screen coordinates.
  const POINT rs = ClientToScreen({TwipsToX(twipsFromOrigin), 0});
  const POINT cs = FCurrControl->ScreenToClient(rs);
  FGuide->ShowVertical(FCurrControl, cs.x);
}

void TZqRuler::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // DblClick sets LockForDown 300 ms ahead, and presses before that are dropped. The difference is
  // compared as a signed number, so the test still works when the tick counter wraps to 0.
  if (static_cast<int32_t>(GetTickCount() - LockForDown) < 0) return;
  // Keeps Click from adding a tab stop for half a second after a marker or margin was pressed.
  if (FCurrentItem >= 0 || FCurrentMargin != zqrulMarginNone) LockForMove = GetTickCount() + 500;
  FMouseX = X;
  FMouseY = Y;
  TZqRulerCommon::MouseDown(Button, Shift, X, Y);
  FMouseDown = true;
  FShiftMode = Shift.Contains(ssShift);
}

// Ends a drag by writing the result into the document: first Changing may refuse, then the value
// is set, then Changed tells of it. The refill that follows shows the stored values, so a refused
// drag jumps back.
void TZqRuler::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const bool wasDown = FMouseDown;
  if (FCurrentItem >= 0 || FCurrentMargin != zqrulMarginNone) LockForMove = GetTickCount() + 500;
  FLocked = true;
  // Clears FLocked on every way out of the method, including an exception from one of the calls.
  struct TUnlock {
    bool& f;
    ~TUnlock() { f = false; }
  } unlock{FLocked};
  TZqRulerCommon::MouseUp(Button, Shift, X, Y);
  FMouseDown = false;
  FGuide->Hide();
  // Without an accepted press there is nothing to write; DblClick and Click clear the flag for
  // this reason.
  if (!wasDown) return;
  if (FCurrentMargin != zqrulMarginNone) {
    ReleaseHover();
    if (FCurrSource != nullptr && !FIsTable) {
      const TZqRulerElement el =
          FCurrentMargin == zqrulMarginLeft ? zqrulerMarginLeft : zqrulerMarginRight;
      if (Changing(el)) {
        if (TZqRTFSectionProps* props = FCurrSource->GetLogicalPageProps()) {
          if (el == zqrulerMarginLeft) {
            props->SetLeftMargin(FLeftMargin);
          } else {
            props->SetRightMargin(FRightMargin);
          }
        }
        Changed(el);
      }
      UpdateFrom(FCurrSource, Editor(), nullptr);
    }
    FCurrentMargin = zqrulMarginNone;
    return;
  }
  if (FCurrentItem >= 0 && FCurrentItem < FItemCount) {
    // A copy, because a refill during the steps below writes over the entries of FItems.
    TZqRulerItem it = FItems[static_cast<size_t>(FCurrentItem)];
    TZqAbstractCharParAttrInterface* attr = Attr();
    bool handled = false;
    if (IsTabType(it.FTyp) && FCurrSource != nullptr && attr != nullptr) {
      if (Changing(zqrulerTab)) {
        // Opens an undo step before the change, so that this drag can be undone by itself.
        FCurrSource->NewUndolevel();
        if (Y > Height() + 3) {
          attr->TabstopDelete(it.FId);
          if (FCurrSource->Cursor()->IsSelected()) attr->Clear();
        } else {
          // Tab positions are stored relative to the cell: a marker at 2720 in a cell that starts
          // at 2000 is stored as 720.
          attr->TabstopMove(it.FId, it.FValue - FCellLeft);
        }
        Reread(attr);
        UpdateFrom(FCurrSource, Editor(), nullptr);
        Changed(zqrulerTab);
        ReleaseHover();
        FCurrentItem = -1;
        handled = true;
      }
    } else if (FCurrSource != nullptr && attr != nullptr) {
      switch (it.FTyp) {
        case zqrulLeftIndent:
        case zqrulLeftIndentSimple:
          if (Changing(zqrulerLeftIndent)) {
            FCurrSource->NewUndolevel();
            attr->BeginUpdate();
            // The first indent is relative to the left one, so it must be set again if its marker
            // is to stay in place. With the first marker at 360 and the left one dragged to 720,
            // it becomes -360. Both values are set inside one update.
            if (FShiftMode) attr->ASet(ZqAT_IndentFirst, ValueOf(zqrulFirstIndent) - it.FValue);
            attr->ASet(ZqAT_IndentLeft, it.FValue - FCellLeft);
            attr->EndUpdate();
            Reread(attr);
            Changed(zqrulerLeftIndent);
          }
          break;
        case zqrulFirstIndent:
          if (Changing(zqrulerFirstIndent)) {
            FCurrSource->NewUndolevel();
            attr->ASet(ZqAT_IndentFirst, it.FValue - ValueOf(zqrulLeftIndent));
            Reread(attr);
            Changed(zqrulerFirstIndent);
          }
          break;
        case zqrulRightIndent:
          if (Changing(zqrulerRightIndent)) {
            FCurrSource->NewUndolevel();
            // Counts back from the cell's right side, or from the text width outside a table: a
            // marker at 4640 in a cell that ends at 5000 gives 360.
            attr->ASet(ZqAT_IndentRight,
                       FCellRight != 0 ? FCellRight - it.FValue : TextWidth() - it.FValue);
            Reread(attr);
            Changed(zqrulerRightIndent);
          }
          break;
        default:
          break;
      }
    }
    // Reached by all indent drags and by a refused tab change. The tab branch above has already
    // refilled the list and let the mouse go.
    if (!handled) {
      if (FCurrSource != nullptr) UpdateFrom(FCurrSource, Editor(), nullptr);
      ReleaseHover();
      FCurrentItem = -1;
    }
    return;
  }
  // neither marker nor margin: the tab selector
  if (X >= FTabSelectorR.left && X < FTabSelectorR.right && Y > FTabSelectorR.top &&
      Y < FTabSelectorR.bottom && FOptions.Contains(wrShowTabSelector)) {
    // Each click goes on from left to right, centre, decimal and back to left.
    switch (FTabKind) {
      case tkLeft: FTabKind = tkRight; break;
      case tkRight: FTabKind = tkCenter; break;
      case tkCenter: FTabKind = tkDecimal; break;
      case tkDecimal: FTabKind = tkLeft; break;
      case tkBarTab: break;
    }
    Invalidate();
  }
}

// Adds a tab stop of the selected kind at the last mouse position, since a click brings no
// coordinates. Clicks outside the text, on a marker or margin, or shortly after a drag add
// nothing.
void TZqRuler::Click() {
  TZqRulerCommon::Click();
  if (FCurrSource == nullptr) return;
  // A read-only ruler adds no tab stop either.
  if (FOptions.Contains(zqRulerReadOnly)) return;
  // Measured from the cell's left side, as tab stops are stored. A position of exactly 0 is
  // refused by the next line.
  const int32_t p = XToTwips(FMouseX) - StartOffset() - FCellLeft;
  if (!(p > 0 && p < FPageWidth - FRightMargin)) return;
  if (FCurrentItem >= 0 || FCurrentMargin != zqrulMarginNone) return;
  if (static_cast<int32_t>(GetTickCount() - LockForMove) <= 0) return;
  // Leaves out the rims: at a height of 26 only y from 5 to 22 counts.
  if (FMouseY < 5 || FMouseY > Height() - 4) return;
  TZqAbstractCharParAttrInterface* attr = Attr();
  if (attr == nullptr || !Changing(zqrulerTab)) return;
  FCurrSource->NewUndolevel();
  attr->TabstopAdd(p, FTabKind, 0, tkNoFill);
  Reread(attr);
  // The click ends the press; a re-read during a drag would leave the
  // markers empty.
  FMouseDown = false;
  UpdateFrom(FCurrSource, Editor(), nullptr);
  Changed(zqrulerTab);
  Invalidate();
}

// Opens the editor's dialog that fits the place: tab stops for a tab marker or the free scale,
// paragraph settings for another marker, and page setup for the upper rim or the areas outside the
// text. The press is cleared first, so a later MouseUp writes nothing.
void TZqRuler::DblClick() {
  ReleaseHover();
  FCurrentItem = -1;
  FCurrentMargin = zqrulMarginNone;
  FMouseDown = false;
  bool handled = false;
  if (auto* ed = Editor()) {
    TZqCustomRtfEditDialog dia;
    const int32_t i = ItemAtXY(FMouseX, FMouseY, false);
    if (i >= 0) {
      dia = IsTabType(FItems[static_cast<size_t>(i)].FTyp) ? zqdiaTabstops : zqdiaParagraphProp;
    } else if (FMouseY < 6 || FMouseX >= TwipsToX(FPageWidth - EndOffset() - StartOffset()) ||
               (FMouseX < TwipsToX(0) && FMouseX >= FTabSelectorR.right)) {
      dia = zqdiaPageSetup;
    } else {
      dia = zqdiaTabstops;
    }
    handled = ed->OpenDialog(dia, UnicodeString());
  }
  // The base class gets the double click only when there is no editor or its OpenDialog reports
  // false.
  if (!handled) TZqRulerCommon::DblClick();
  LockForDown = GetTickCount() + 300;
}

void TZqRuler::WndProc(TMessage& message) {
  // Reports the background as erased: Paint copies a complete picture, and a separate erase before
  // it would flicker.
  if (message.Msg == WM_ERASEBKGND) {
    message.Result = 1;
    return;
  }
  TZqRulerCommon::WndProc(message);
}

// ============================================================ TZqVertRuler

TZqVertRuler::TZqVertRuler(TComponent* AOwner) : TZqRulerCommon(AOwner) {
  // The width of 26 is fixed, as the height is in the horizontal ruler; FOffset is the pixel at
  // which the top edge of the paper lies.
  SetBounds(Left(), Top(), 26, 100);
  SetAlign(alLeft);
  FOffset = 20;
}

TZqVertRuler::~TZqVertRuler() { Destroying(); }

void TZqVertRuler::Loaded() {
  TZqRulerCommon::Loaded();
  SetBounds(Left(), Top(), 26, Height());
}

int32_t TZqVertRuler::StartOffset() const {
  return FMargins.Contains(zqStartMargin) ? FTopMargin : 0;
}

// Counts from the top edge of the paper and adds no StartOffset(), unlike TwipsToX. With FOffset
// 20 at 96 pixels per inch and zoom 1, a top margin of 1440 lies at 116. YToTwips is therefore its
// direct inverse, apart from rounding.
int32_t TZqVertRuler::TwipsToY(int32_t v) const {
  return FOffset + R(static_cast<double>(v) * PPI() * FZoom / 1440.0);
}

int32_t TZqVertRuler::YToTwips(int32_t y) const {
  return R(static_cast<double>(y - FOffset) / PPI() / FZoom * 1440.0);
}

void TZqVertRuler::UpdateFrom(TZqRTFDataCollection* RTFData, TZqCustomRtfEdit* Editor,
                              TObject* TextStyle) {
  TZqCustomRuler::UpdateFrom(RTFData, Editor, TextStyle);
  if (RTFData == nullptr) return;
  // Without section properties the margins and the height of the last filling stay in use.
  if (TZqRTFSectionProps* props = RTFData->GetLogicalPageProps()) {
    FTopMargin = props->TopMargin();
    FBottomMargin = props->BottomMargin();
    FPageHeight = props->PageHeight();
  }
  Invalidate();
}

void TZqVertRuler::Paint() {
  TCanvas& c = PrepareBuffer();
  const int w = Width(), h = Height();
  // Set only for the flat background; over a gradient or the page shade the margin areas are not
  // painted.
  bool plain = false;
  if (FDrawOptions.Contains(zqDrawPageShade)) {
    c.Brush().SetColor(ColorBack());
    c.FillRect({0, 0, w, h});
  } else {
    c.Brush().SetColor(FColorBorder);
    c.FillRect({w - 2, 0, w, h});
    if (FDrawOptions.Contains(wrShadedBackground)) {
      // a vertical gradient, row by row
      for (int y = 0; y < h; ++y) {
        // Runs from 0 in the first row to 1 in the last one; the test avoids a division by zero
        // when the ruler is one pixel high.
        const double t = h > 1 ? static_cast<double>(y) / (h - 1) : 0;
        c.Brush().SetColor(RGB(R(186 + (236 - 186) * t), R(186 + (240 - 186) * t),
                               R(186 + (240 - 186) * t)));
        c.FillRect({0, y, w - 2, y + 1});
      }
    } else {
      c.Brush().SetColor(FColorBack);
      c.FillRect({0, 0, w - 2, h});
      plain = true;
    }
  }
  const int32_t top = TwipsToY(FTopMargin);
  const int32_t bottom = top + R(static_cast<double>(FPageHeight - FTopMargin - FBottomMargin) *
                                 PPI() * FZoom / 1440.0);
  c.Brush().SetColor(FColorPaper);
  c.FillRect({4, top, w - 7, bottom});
  // Kept for MouseMove, which looks for the margins at these two positions.
  FTopMarginY = top;
  FBottomMarginY = bottom;
  if (plain) {
    if (FMargins.Contains(zqStartMargin)) {
      c.Brush().SetColor(FColorMargin);
      c.FillRect({4, FOffset, w - 7, top});
      c.Brush().SetColor(FColorBorder);
      c.FillRect({4, top - 2, w - 7, top});
    }
    if (FMargins.Contains(zqEndMargin)) {
      const int32_t y = TwipsToY(FPageHeight - FBottomMargin);
      c.Brush().SetColor(FColorMargin);
      c.FillRect({4, y, w - 7, TwipsToY(FPageHeight)});
      c.Brush().SetColor(FColorBorder);
      c.FillRect({4, y, w - 7, y + 2});
    }
  }
  if (FDrawOptions.Contains(zqDrawFramelines)) {
    c.Brush().SetColor(FColorFrame);
    c.FrameRect({4, FOffset, w - 7, TwipsToY(FPageHeight)});
  }
  if (FDrawOptions.Contains(wrShow3DLines)) {
    const TColor cols[3] = {clWhite, clBtnFace, clBtnShadow};
    for (int i = 0; i < 3; ++i) {
      c.Pen().SetColor(cols[i]);
      c.MoveTo(i, 0);
      c.LineTo(i, h);
      c.MoveTo(w - 5 + i, 0);
      c.LineTo(w - 5 + i, h);
    }
  }
  if (OnPaint) OnPaint(this, c, RECT{0, 0, w, h});
  // The max keeps a step count of 0 from causing a division by zero; the scale then gets whole
  // units.
  const double base = FUnits == wrInch ? 1.0 / std::max(1, FIntervallStepsInch)
                                       : 1.0 / std::max(1, FIntervallStepsCM);
  const int32_t start = StartOffset();
  const int32_t end = FMargins.Contains(zqStartMargin) ? 0 : FTopMargin + FBottomMargin;
  (void)end;
  PaintScale(c, false, w / 2 - 3, start, FPageHeight, base, false);
  CopyBuffer();
}

void TZqVertRuler::ReleaseHover() {
  if (FHasSavedCursor) {
    SetCursor(FSavedCursor);
    FHasSavedCursor = false;
  }
  if (GetCapture() == this) ReleaseCapture();
}

// Works as in the horizontal ruler, but with margins only: a hover picks the margin, a drag
// changes it on the ruler, and MouseUp stores it.
void TZqVertRuler::MouseMove(TShiftState Shift, int X, int Y) {
  TZqRulerCommon::MouseMove(Shift, X, Y);
  if (!FMouseDown) {
    TZqRulerMargin m = zqrulMarginNone;
    // The margin can be taken within 4 pixels on its outer side, above the text for the top one
    // and below it for the bottom one.
    if (Y >= FTopMarginY - 4 && Y <= FTopMarginY && FMargins.Contains(zqStartMargin)) {
      m = zqrulMarginTop;
    } else if (Y >= FBottomMarginY && Y <= FBottomMarginY + 4 && FMargins.Contains(zqEndMargin)) {
      m = zqrulMarginBottom;
    }
    FCurrentMargin = m;
    if (m != zqrulMarginNone) {
      if (!FHasSavedCursor) {
        FSavedCursor = Cursor();
        FHasSavedCursor = true;
      }
      SetCursor(crSizeNS);
      SetCapture(this);
    } else {
      ReleaseHover();
    }
    return;
  }
  if (FCurrentMargin == zqrulMarginNone) return;
  if (FCurrControl != nullptr) {
    // The guide follows the mouse itself, even where the margin has already stopped at its limit.
    const POINT cs = FCurrControl->ScreenToClient(ClientToScreen({0, Y}));
    FGuide->ShowHorizontal(FCurrControl, cs.y);
  }
  const int32_t v = std::max(0, YToTwips(Y));
  if (FCurrentMargin == zqrulMarginTop) {
    // Keeps at least 720 twips between the margins. On a page 15840 high with a bottom margin of
    // 1440, the top margin must stay below 13680.
    if (v < FPageHeight - FBottomMargin - 720) FTopMargin = std::max(0, v);
  } else if (v > FTopMargin + 720) {
    FBottomMargin = std::max(0, FPageHeight - v);
  }
  Invalidate();
}

void TZqVertRuler::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (static_cast<int32_t>(GetTickCount() - LockForDown) < 0) return;
  TZqRulerCommon::MouseDown(Button, Shift, X, Y);
  FMouseDown = true;
}

void TZqVertRuler::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TZqRulerCommon::MouseUp(Button, Shift, X, Y);
  // Read before the flag is cleared, because only a release after an accepted press may store a
  // margin.
  const bool wasDown = FMouseDown;
  FMouseDown = false;
  if (FCurrentMargin == zqrulMarginNone || !wasDown) return;
  ReleaseHover();
  if (FCurrSource != nullptr) {
    FGuide->Hide();
    const bool top = FCurrentMargin == zqrulMarginTop;
    const TZqRulerElement el = top ? zqrulerMarginTop : zqrulerMarginBottom;
    // The option replaces the question to Changing. If the change is refused, the UpdateFrom below
    // brings the stored margins back.
    if (FIgnoreZqRichTextReadonly || Changing(el)) {
      if (TZqRTFSectionProps* props = FCurrSource->GetLogicalPageProps()) {
        if (top) {
          props->SetTopMargin(FTopMargin);
        } else {
          props->SetBottomMargin(FBottomMargin);
        }
      }
      Changed(el);
    }
    UpdateFrom(FCurrSource, dynamic_cast<TZqCustomRtfEdit*>(FCurrControl), nullptr);
  }
  FCurrentMargin = zqrulMarginNone;
}

void TZqVertRuler::DblClick() {
  ReleaseHover();
  FCurrentMargin = zqrulMarginNone;
  FMouseDown = false;
  bool handled = false;
  if (auto* ed = dynamic_cast<TZqCustomRtfEdit*>(FCurrControl)) {
    handled = ed->OpenDialog(zqdiaPageSetup, UnicodeString());
  }
  if (!handled) TZqRulerCommon::DblClick();
  // Drops a press that follows within 300 ms, so the end of a double click does not start a drag.
  LockForDown = GetTickCount() + 300;
}

void TZqVertRuler::WndProc(TMessage& message) {
  if (message.Msg == WM_ERASEBKGND) {
    message.Result = 1;
    return;
  }
  TZqRulerCommon::WndProc(message);
}
