/*
 * Lets a mouse drag on a thin bar resize the aligned sibling that touches it. The press picks that
 * sibling and records its size and the screen point; each move derives a new size from those two
 * starting values, limits it with Clamp and applies it; releasing the left button forgets the
 * sibling. FControl and FStartSize therefore mean something only between press and release.
 */
#include "platform/qt/splitter.h"

#include <algorithm>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"

TSplitter::TSplitter(TComponent* AOwner) : TCustomControl(AOwner) {
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
}

TSplitter::~TSplitter() = default;

bool TSplitter::Horizontal() const { return Align() == alTop || Align() == alBottom; }

int TSplitter::SizeOf(TWinControl* control) const {
  return Horizontal() ? control->Height() : control->Width();
}

// Edges must match exactly: with both aligned left, a control whose right edge is 200 is found by
// a bar whose left edge is 200, not 201. The first match in the parent's control order wins. An
// alignment other than the four sides finds nothing.
TWinControl* TSplitter::ResizedControl() {
  TWinControl* parent = Parent();
  if (parent == nullptr) return nullptr;
  const RECT me = BoundsRect();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TWinControl* c = parent->Controls(i);
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    const RECT r = c->BoundsRect();
    const bool touches = (Align() == alLeft && r.right == me.left) ||
                         (Align() == alRight && r.left == me.right) ||
                         (Align() == alTop && r.bottom == me.top) ||
                         (Align() == alBottom && r.top == me.bottom);
    if (touches) return c;
  }
  return nullptr;
}

int TSplitter::Clamp(int size) {
  TWinControl* parent = Parent();
  int most = FStartSize;
  if (parent != nullptr) {
    // The room of the client-aligned sibling, else of the parent's free
    // client area, may go down to MinSize.
    int room = -1;
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TWinControl* c = parent->Controls(i);
      if (c->Visible() && c->Align() == alClient) room = SizeOf(c);
    }
    if (room < 0) room = 0;
    // With MinSize 30, a control of 200 and a client-aligned sibling of 100, the limit is 200 + 70
    // = 270. A sibling already under MinSize adds nothing, so the control cannot grow further.
    most = SizeOf(FControl) + std::max(0, room - FMinSize);
  }
  // A control already below MinSize (a pane closed to a line) may stay so.
  const int least = std::min(FMinSize, FStartSize);
  // std::clamp requires its lower bound not to exceed the upper one, which the inner max
  // guarantees.
  return std::clamp(size, least, std::max(least, most));
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FControl = ResizedControl();
  if (FControl == nullptr) return;
  FDragging = true;
  // Screen coordinates are used because the bar itself moves during the drag, which would shift
  // client coordinates under a still pointer.
  FDownAt = ClientToScreen(POINT{X, Y});
  FStartSize = SizeOf(FControl);
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!FDragging || FControl == nullptr) return;
  const POINT at = ClientToScreen(POINT{X, Y});
  int delta = Horizontal() ? at.y - FDownAt.y : at.x - FDownAt.x;
  // A bar right or below its control grows it when dragged away from it.
  if (Align() == alRight || Align() == alBottom) delta = -delta;
  // Working from the starting size keeps rounding and clamping from adding up over many moves. For
  // a right-aligned bar, a start of 200 and a pointer 20 pixels further left give a delta of 20
  // and a request for 220.
  const int size = Clamp(FStartSize + delta);
  if (size == SizeOf(FControl)) return;
  if (Horizontal()) {
    FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), size);
  } else {
    FControl->SetBounds(FControl->Left(), FControl->Top(), size, FControl->Height());
  }
  // Fires on each move that changes the size, not once at the end of the drag.
  if (OnMoved) OnMoved(this);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft) {
    FDragging = false;
    FControl = nullptr;
  }
}

void TSplitter::Paint() {
  TCanvas& c = Canvas();
  const RECT r{0, 0, Width(), Height()};
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(clBtnFace);
  c.FillRect(r);
  // A grip of three dots in the middle.
  c.Brush().SetColor(clBtnShadow);
  const int mx = Width() / 2, my = Height() / 2;
  for (int k = -1; k <= 1; ++k) {
    // The dots are 2 by 2 pixels, 6 apart along the bar: a bar of 3 by 100 gets them around y 44,
    // 50 and 56.
    const int x = Horizontal() ? mx + 6 * k : mx;
    const int y = Horizontal() ? my : my + 6 * k;
    c.FillRect(RECT{x - 1, y - 1, x + 1, y + 1});
  }
}
