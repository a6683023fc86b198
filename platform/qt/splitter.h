// TSplitter: a bar between two aligned controls that the user drags to
// share the room between them. Aligned left, right, top or bottom like the
// control it resizes (the one right before it in the same direction), it
// moves that control's edge with the mouse; the control keeps at least
// MinSize pixels, and so does the client-aligned control beside them.
#pragma once

#include "platform/qt/controls.h"

class TSplitter : public TCustomControl {
public:
  explicit TSplitter(TComponent* AOwner);
  ~TSplitter() override;

  // Pixels that the resized control and the client-aligned one keep.
  int MinSize() const { return FMinSize; }
  void SetMinSize(int Value) { FMinSize = Value > 0 ? Value : 1; }
  // The control the bar resizes now: the sibling of the same alignment
  // whose edge touches the bar; nullptr when there is none.
  TWinControl* ResizedControl();
  // Called after a drag changed the size.
  TNotifyEvent OnMoved;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  bool Horizontal() const;  // a bar across (top or bottom aligned)
  int SizeOf(TWinControl* control) const;
  // The size the dragged control may take, MinSize up to what leaves the
  // client-aligned sibling MinSize.
  int Clamp(int size);

  int FMinSize = 30;
  TWinControl* FControl = nullptr;
  bool FDragging = false;
  POINT FDownAt{0, 0};  // screen point of the press
  int FStartSize = 0;
};
