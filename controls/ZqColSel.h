// The colour grid: a borderless popup under a button that shows the
// document's colour table, a row of ten fixed colours and four rows of
// their tints, and picks one with a single click.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/ZqUtil.h"
#include "platform/graphics/colors.h"

class TZqCustomRtfEdit;

// No colour set or chosen.
inline constexpr TColor ZqNoColor = static_cast<TColor>(0x1FFFFFFF);

class TZqTColorSelector : public TZqShadedForm {
public:
  explicit TZqTColorSelector(TComponent* AOwner);

  // The swatch (inner square) and colour of each cell, in drawing order.
  std::vector<RECT> ColorRects;
  std::vector<TColor> Colors;
  // The highlighted cell.
  int32_t SelNr = 0;
  TColor ResultColor = ZqNoColor;
  TZqCustomRtfEdit* editor = nullptr;

  // Sizes the form to the editor's colour table (on show).
  void FormShow();

protected:
  void DoShow() override;
  void Paint() override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;

private:
  // Places the cells (ColorRects, Colors) and, with a canvas, draws them.
  void PaintGrid(TCanvas* canvas);
};

// Shows the grid under anchor (else at the mouse pointer) and answers the
// chosen colour; index gets the cell number, -1 when cancelled. Without an
// editor nothing shows and the answer is ZqNoColor.
TColor ZqShowColorSelector(TWinControl* Owner, TWinControl* Anchor, TZqCustomRtfEdit* editor,
                           int32_t& index);
// True when a cell was chosen; its colour goes to color.
bool ZqSelectColor(TWinControl* Owner, TWinControl* Anchor, TZqCustomRtfEdit* editor,
                   TColor& color);

// Where a popup of width x height goes: under anchor (its bottom-left
// corner on the screen), else at the mouse pointer, kept inside the desktop.
POINT ZqPopupPosition(TWinControl* Anchor, int width, int height);
