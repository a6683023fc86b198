// The colour grid (see ZqColSel.h).
#include "controls/ZqColSel.h"

#include <QWidget>

#include <algorithm>
#include <memory>

#include "controls/ZqPickerHooks.h"
#include "platform/graphics/canvas.h"
#include "platform/qt/input.h"
#include "platform/qt/screen.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqRTEConvert.h"

namespace {

// Ten cells of 16 pixels make 160; FormShow's width of 163 adds the left margin and two spare
// pixels.
constexpr int kCell = 16;
constexpr int kPerRow = 10;
// The paint box's place on the form.
constexpr int kGridLeft = 1, kGridTop = 1;
constexpr TColor kHighlight = RGB(255, 227, 115);

constexpr const char* kFixedColors[kPerRow] = {"#FFFFFF", "#000000", "#504429", "#1f507d",
                                               "#4f82bd", "#4bacc7", "#8164a2", "#67863c",
                                               "#f79647", "#c0514d"};

// A missing editor or a negative count gives 0, so callers can size rows and vectors with the
// result.
int32_t ColorCount(TZqCustomRtfEdit* editor) {
  return editor != nullptr ? std::max(0, editor->TextColorCount()) : 0;
}

}  // namespace

TZqTColorSelector::TZqTColorSelector(TComponent* AOwner) : TZqShadedForm(AOwner) {
  SetName(u"ZqTColorSelector");
  SetCaption(u"Colors");
  DontLocalize = true;
  Widget()->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // A provisional size; FormShow sets the real one once the editor is known.
  SetClientSize(254, 92);
}

// The colour table's rows are rounded up, then one fixed row and four tint rows are added; the 12
// pixels hold two separators of 5 and the margins. With 23 colours, (23 + 9) / 10 = 3, plus 5
// gives 8 rows, so the height is 8 * 16 + 12 = 140. The call without a canvas places the swatches,
// so the mouse can find them before the first paint.
void TZqTColorSelector::FormShow() {
  const int32_t n = ColorCount(editor);
  const int32_t rows = (n + 9) / 10 + 5;
  SetClientSize(163, rows * kCell + 12);
  PaintGrid(nullptr);
}

void TZqTColorSelector::DoShow() {
  TZqShadedForm::DoShow();
  FormShow();
  // With the capture held, a click outside the popup reaches MouseUp too, which ends the dialog.
  SetCapture(this);
}

void TZqTColorSelector::Paint() {
  TZqShadedForm::Paint();
  PaintGrid(&Canvas());
}

// Both passes must step x, y and nr alike, with or without a canvas, or the hit rectangles drift
// from the drawn swatches. Numbers run on across the sections: with 16 table colours, 0 to 15 are
// the table, 16 to 25 the fixed row and 26 to 65 the tints.
void TZqTColorSelector::PaintGrid(TCanvas* canvas) {
  const int32_t n = ColorCount(editor);
  // The cells fill n + 50 of these slots; the others keep an empty rectangle, which the strict
  // tests in MouseMove cannot match.
  ColorRects.assign(static_cast<size_t>(n + 70), RECT{0, 0, 0, 0});
  Colors.assign(static_cast<size_t>(n + 70), ZqNoColor);
  const TColor face = clBtnFace;
  int32_t nr = 0;
  int y = kGridTop;
  auto cell = [&](int col, TColor color) {
    const int x = kGridLeft + col * kCell;
    const bool sel = nr == SelNr;
    RECT r{x, y, x + kCell, y + kCell};
    if (canvas == nullptr) {
      if (static_cast<size_t>(nr) < ColorRects.size()) {
        // The inset of 3 equals the three one-pixel steps the drawing pass takes inwards.
        ColorRects[static_cast<size_t>(nr)] = {r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        Colors[static_cast<size_t>(nr)] = color;
      }
      ++nr;
      return;
    }
    TCanvas& c = *canvas;
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(face);
    c.FrameRect(r);
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    c.Brush().SetColor(sel ? kHighlight : clBtnShadow);
    c.FrameRect(r);
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    c.Brush().SetColor(sel ? kHighlight : face);
    c.FrameRect(r);
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    // The first cell shows a black cross on white, while Colors[0] still keeps the colour passed
    // in.
    if (nr == 0) {
      c.Brush().SetColor(clWhite);
      c.FillRect(r);
      c.Pen().SetStyle(psSolid);
      c.Pen().SetWidth(1);
      c.Pen().SetColor(clBlack);
      c.MoveTo(r.left, r.top);
      c.LineTo(r.right, r.bottom);
      c.MoveTo(r.right - 1, r.top);
      c.LineTo(r.left - 1, r.bottom);
    } else {
      c.Brush().SetColor(color);
      c.FillRect(r);
    }
    if (static_cast<size_t>(nr) < ColorRects.size()) {
      ColorRects[static_cast<size_t>(nr)] = r;
      Colors[static_cast<size_t>(nr)] = color;
    }
    ++nr;
  };
  auto separator = [&] {
    if (canvas == nullptr) {
      y += 5;
      return;
    }
    TCanvas& c = *canvas;
    c.Pen().SetStyle(psSolid);
    c.Pen().SetWidth(1);
    c.Pen().SetColor(clWhite);
    c.MoveTo(2, y + 2);
    c.LineTo(Width() - 2, y + 2);
    c.Pen().SetColor(clBtnShadow);
    c.MoveTo(2, y + 3);
    c.LineTo(Width() - 2, y + 3);
    y += 5;
  };
  for (int32_t i = 0; i < n; ++i) {
    cell(i % kPerRow, editor->GetTextColor(i));
    // Moves down after a full row or the last cell; with 20 colours the final cell meets both
    // tests but steps once.
    if (i % kPerRow == kPerRow - 1 || i == n - 1) y += kCell;
  }
  separator();
  TColor base[kPerRow];
  for (int i = 0; i < kPerRow; ++i) {
    base[i] = TextToColor(kFixedColors[i], clBlack);
    cell(i, base[i]);
  }
  y += kCell;
  separator();
  // White and black have served the fixed row by now; two greys replace them as bases for the
  // tints, which use steps of 20, 40, 60 and 80.
  base[0] = RGB(127, 127, 127);
  base[1] = RGB(12, 12, 12);
  for (int k = 1; k <= 4; ++k) {
    for (int i = 0; i < kPerRow; ++i) cell(i, LightenColor(base[i], k * 20));
    y += kCell;
  }
}

void TZqTColorSelector::MouseMove(TShiftState Shift, int X, int Y) {
  TZqShadedForm::MouseMove(Shift, X, Y);
  for (size_t i = 0; i < ColorRects.size(); ++i) {
    const RECT& r = ColorRects[i];
    // Borders between swatches match nothing, so the last highlight stays there. The first swatch
    // spans 4 to 14, so X from 5 to 13 hits it.
    if (r.left < X && X < r.right && r.top < Y && Y < r.bottom) {
      if (SelNr != static_cast<int32_t>(i)) {
        SelNr = static_cast<int32_t>(i);
        Invalidate();
      }
      return;
    }
  }
}

void TZqTColorSelector::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TZqShadedForm::MouseUp(Button, Shift, X, Y);
  if (GetCapture() == this) ReleaseCapture();
  if (SelNr < 0 || static_cast<size_t>(SelNr) >= Colors.size()) {
    ResultColor = ZqNoColor;
    SetModalResult(mrCancel);
    return;
  }
  // The choice is the highlighted cell as MouseMove left it; X and Y are not tested again.
  ResultColor = Colors[static_cast<size_t>(SelNr)];
  SetModalResult(mrOk);
}

void TZqTColorSelector::KeyDown(WORD& Key, TShiftState Shift) {
  TZqShadedForm::KeyDown(Key, Shift);
  if (Key == 27) SetModalResult(mrCancel);
}

POINT ZqPopupPosition(TWinControl* Anchor, int width, int height) {
  POINT p{0, 0};
  if (Anchor != nullptr) {
    p = Anchor->ClientToScreen({0, Anchor->Height()});
  } else {
    GetCursorPos(&p);
  }
  const int dw = Screen().Width(), dh = Screen().Height();
  // A popup 163 wide at x = 1800 on a 1920 desktop moves left to 1757.
  if (p.x + width > dw) p.x = dw - width;
  if (p.y + height > dh) p.y = dh - height;
  return p;
}

TColor ZqShowColorSelector(TWinControl* Owner, TWinControl* Anchor, TZqCustomRtfEdit* editor,
                           int32_t& index) {
  index = -1;
  if (editor == nullptr) return ZqNoColor;
  auto form = TZqLocalizeForm::Create<TZqTColorSelector>(Owner);
  form->editor = editor;
  // Needed before ZqPopupPosition, which must work with the final size; DoShow runs it again.
  form->FormShow();
  const POINT p = ZqPopupPosition(Anchor, form->Width(), form->Height());
  form->SetBounds(p.x, p.y, form->Width(), form->Height());
  if (form->ShowModal() == mrOk) {
    index = form->SelNr;
    return form->ResultColor;
  }
  return ZqNoColor;
}

bool ZqSelectColor(TWinControl* Owner, TWinControl* Anchor, TZqCustomRtfEdit* editor,
                   TColor& color) {
  int32_t index = -1;
  const TColor c = ZqShowColorSelector(Owner, Anchor, editor, index);
  // The index decides, not the colour; on cancel the caller's color stays untouched.
  if (index < 0) return false;
  color = c;
  return true;
}

bool ZqPickerHooks::SelectColor(TWinControl* Parent, TObject* Sender, TZqCustomRichText* Editor,
                                TColor& Color) {
  // The grid opens under the toolbar button that was pressed; a command
  // from elsewhere (a menu, an action) opens it at the mouse pointer.
  return ZqSelectColor(Parent, dynamic_cast<TWinControl*>(Sender), Editor, Color);
}
