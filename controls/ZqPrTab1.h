// The table-size picker: a borderless popup in which the user sweeps out a
// number of columns and rows; on OK a table of that size goes into the
// editor.
#pragma once

#include <cstdint>

#include "controls/ZqUtil.h"

class QPushButton;
class QToolButton;
class TZqCustomRichText;
class TZqTableSelect;

// The grid of cells inside the picker.
class TZqTableSelectGrid : public TCustomControl {
public:
  explicit TZqTableSelectGrid(TZqTableSelect* Form);

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Click() override;
  void DblClick() override;

private:
  TZqTableSelect* FForm;
};

class TZqTableSelect : public TZqLocalizeForm {
public:
  explicit TZqTableSelect(TComponent* AOwner);

  // The mouse button is held on the grid.
  bool FButton = false;
  // The user dragged: the next click does not close.
  bool FDontClose = false;
  int32_t row = 0;
  int32_t col = 0;

  TZqTableSelectGrid* PaintBox1 = nullptr;
  // The status strip with the size text.
  TCustomControl* Status = nullptr;
  QToolButton* ShowBord = nullptr;
  QPushButton* Button1 = nullptr;
  // The status strip's text ("3 X2").
  UnicodeString StatusCaption() const;
  // The status paint box's height.
  static constexpr int kStatusHeight = 31;

  // Mouse handling of the grid (grid coordinates); the form's own mouse
  // moves outside the grid come here too.
  void GridMouseDown(int X, int Y);
  void GridMouseMove(int X, int Y);
  void GridClick();
  void GridDblClick();

protected:
  void DoShow() override;
  void Resize() override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;

private:
  void Grow();
  // Return puts in the size under the pointer (none chosen yet cancels),
  // Escape cancels.
  void AnswerKey(WORD Key);
};

// Shows the picker under anchor (else at the mouse pointer) and on OK puts
// a table of the chosen size into editor (nested: the editor allows tables
// in tables). Without an editor nothing happens. True when a table went in.
bool ZqShowTableSelect(TWinControl* Owner, TWinControl* Anchor, TZqCustomRichText* editor,
                       bool nested);
// What OK in the picker does: a table of c columns and r rows (with borders
// when asked) at the editor's cursor as one undo step, a paragraph after it
// where the text would end in it, and the cursor in its first cell. True
// when a table went in.
bool ZqInsertPickedTable(TZqCustomRichText* editor, int32_t c, int32_t r, bool border,
                         bool nested);
