// Drags to and from other programs over the toolkit's drag and drop.
#include "platform/qt/drag_outside.h"

namespace {
TOutsideDragRunner& Runner() {
  static TOutsideDragRunner runner;
  return runner;
}
}  // namespace

void SetOutsideDragRunner(TOutsideDragRunner runner) { Runner() = std::move(runner); }

bool OwnDragOver(TWinControl*, int, int, TDragState, bool&) { return false; }
bool OwnDragDrop(TWinControl*, int, int) { return false; }

bool TWinControl::OutsideDragData(TOutsideDragData&) { return false; }
void TWinControl::OutsideDragOver(const TOutsideDragData&, int, int, TDragState, bool& Accept) {
  Accept = false;
}
bool TWinControl::OutsideDragDrop(const TOutsideDragData&, int, int) { return false; }
