// Dragging between our own controls: the drag manager follows the mouse
// (captured by the source) and asks the control under it whether it takes
// the drop.
#include <QApplication>
#include <QCursor>

#include <cstdlib>

#include "platform/qt/drag_outside.h"
#include "platform/qt/message_queue.h"
#include "platform/qt/qt_internal.h"

namespace {

struct TDragRun {
  bool Active = false;
  TWinControl* Source = nullptr;
  TObject* SourceObject = nullptr;
  TWinControl* Target = nullptr;
  bool Accepted = false;
  bool CursorSet = false;
  // The drag left our windows and runs as a system drag; whether it was
  // already offered outside, and where a system drop of it landed here.
  bool Outside = false;
  bool OutsideTried = false;
  bool OwnDropped = false;
  POINT OwnDropPoint{0, 0};
  // The screen point the target was last asked about.
  POINT Over{0, 0};
};

TDragRun& Run() {
  static TDragRun run;
  return run;
}

int Depth(const TWinControl* c) {
  int depth = 0;
  for (; c; c = c->Parent()) ++depth;
  return depth;
}

// The innermost shown control under a screen point.
TWinControl* ControlAt(POINT global) {
  TWinControl* best = nullptr;
  int bestDepth = -1;
  for (TWinControl* c : LiveWindows()) {
    TControlWidget* w = TControlAccess::WidgetOf(c);
    if (w == nullptr || !w->isVisible()) continue;
    const QRect area(w->mapToGlobal(QPoint(0, 0)), w->size());
    if (!area.contains(QPoint(global.x, global.y))) continue;
    const int depth = Depth(c);
    if (depth > bestDepth) {
      best = c;
      bestDepth = depth;
    }
  }
  return best;
}

void ShowDragCursor(bool accepted) {
  if (QGuiApplication::instance() == nullptr) return;
  const QCursor shape(accepted ? Qt::DragCopyCursor : Qt::ForbiddenCursor);
  if (Run().CursorSet) {
    QGuiApplication::changeOverrideCursor(shape);
  } else {
    QGuiApplication::setOverrideCursor(shape);
    Run().CursorSet = true;
  }
}

// Whether a screen point lies over a top-level window of ours.
bool OverOurWindows(POINT global) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->frameGeometry().contains(QPoint(global.x, global.y))) return true;
  }
  return false;
}

void RestoreCursor() {
  TDragRun& run = Run();
  if (run.CursorSet && QGuiApplication::instance() != nullptr)
    QGuiApplication::restoreOverrideCursor();
  run.CursorSet = false;
}

// The drag left every window of ours: when the source offers data for
// other programs, it goes on as a system drag (once per drag) and ends
// with it. Answers whether it did.
bool LeaveToOutside() {
  TDragRun& run = Run();
  if (run.OutsideTried || run.Source == nullptr) return false;
  run.OutsideTried = true;
  // Without a display there is no system drag to run (unless a test put
  // its own runner in place).
  if (!OutsideDragRunnerSet() &&
      (QGuiApplication::instance() == nullptr || QGuiApplication::platformName() == "offscreen"))
    return false;
  TOutsideDragData data;
  if (!TControlAccess::OutsideDragData(run.Source, data) || data.Formats.empty()) return false;
  if (run.Target != nullptr) {
    bool ignored = false;
    TControlAccess::DragOver(run.Target, run.SourceObject, 0, 0, dsDragLeave, ignored);
    run.Target = nullptr;
  }
  if (GetCapture() == run.Source) ReleaseCapture();
  RestoreCursor();
  run.Outside = true;
  TWinControl* source = run.Source;
  RunOutsideDrag(source, data);
  // The source may have gone meanwhile.
  TDragRun done = run;
  run = TDragRun();
  if (done.Source == nullptr) return true;
  if (done.OwnDropped && done.Target != nullptr) {
    TControlAccess::DoEndDrag(done.Source, done.Target, done.OwnDropPoint.x, done.OwnDropPoint.y);
  } else {
    TControlAccess::DoEndDrag(done.Source, nullptr, 0, 0);
  }
  return true;
}

void DragTo(POINT global) {
  TDragRun& run = Run();
  TWinControl* target = ControlAt(global);
  if (target == nullptr && !OverOurWindows(global) && LeaveToOutside()) return;
  run.Over = global;
  TDragState state = dsDragMove;
  if (target != run.Target) {
    if (run.Target != nullptr) {
      const POINT p = run.Target->ScreenToClient(global);
      bool ignored = false;
      TControlAccess::DragOver(run.Target, run.SourceObject, p.x, p.y, dsDragLeave, ignored);
    }
    run.Target = target;
    state = dsDragEnter;
  }
  run.Accepted = false;
  if (target != nullptr) {
    const POINT p = target->ScreenToClient(global);
    bool accept = false;
    TControlAccess::DragOver(target, run.SourceObject, p.x, p.y, state, accept);
    // The handler may have ended the drag.
    if (!run.Active) return;
    run.Accepted = accept;
  }
  ShowDragCursor(run.Accepted);
}

void DragDone(bool drop, POINT global) {
  TDragRun& run = Run();
  if (!run.Active) return;
  run.Active = false;
  if (GetCapture() == run.Source) ReleaseCapture();
  RestoreCursor();
  TWinControl* source = run.Source;
  TWinControl* target = run.Target;
  TObject* sourceObject = run.SourceObject;
  const bool accepted = run.Accepted;
  run = TDragRun();
  if (target != nullptr && drop && accepted) {
    const POINT p = target->ScreenToClient(global);
    TControlAccess::DragDrop(target, sourceObject, p.x, p.y);
    if (source != nullptr) TControlAccess::DoEndDrag(source, target, p.x, p.y);
    return;
  }
  if (target != nullptr) {
    const POINT p = target->ScreenToClient(global);
    bool ignored = false;
    TControlAccess::DragOver(target, sourceObject, p.x, p.y, dsDragLeave, ignored);
  }
  if (source != nullptr) TControlAccess::DoEndDrag(source, nullptr, 0, 0);
}

POINT MessagePoint(TWinControl* window, const MSG& msg) {
  return window->ClientToScreen({GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)});
}

}  // namespace

bool OwnDragOver(TWinControl* Target, int X, int Y, TDragState State, bool& Accept) {
  TDragRun& run = Run();
  if (!run.Active || !run.Outside) return false;
  Accept = false;
  if (run.OwnDropped) return true;
  if (State == dsDragLeave) {
    if (run.Target == Target) {
      bool ignored = false;
      TControlAccess::DragOver(Target, run.SourceObject, X, Y, dsDragLeave, ignored);
      run.Target = nullptr;
    }
    return true;
  }
  if (run.Target != Target) {
    if (run.Target != nullptr) {
      bool ignored = false;
      TControlAccess::DragOver(run.Target, run.SourceObject, 0, 0, dsDragLeave, ignored);
    }
    run.Target = Target;
    State = dsDragEnter;
  }
  TControlAccess::DragOver(Target, run.SourceObject, X, Y, State, Accept);
  run.Accepted = Accept;
  return true;
}

bool OwnDragDrop(TWinControl* Target, int X, int Y) {
  TDragRun& run = Run();
  if (!run.Active || !run.Outside) return false;
  // Delivered once, however often the toolkit reports it.
  if (run.OwnDropped) return true;
  run.OwnDropped = true;
  run.Target = Target;
  run.OwnDropPoint = {X, Y};
  TControlAccess::DragDrop(Target, run.SourceObject, X, Y);
  return true;
}

void DragForgetControl(TWinControl* control) {
  TDragRun& run = Run();
  if (!run.Active) return;
  if (run.Target == control) run.Target = nullptr;
  if (run.Outside) {
    if (run.Source == control) run.Source = nullptr;
    return;
  }
  if (run.Source == control) {
    run.Source = nullptr;
    DragDone(false, {0, 0});
  }
}

bool DragManagerHandles(TWinControl* window, const MSG& msg) {
  TDragRun& run = Run();
  if (!run.Active) return false;
  switch (msg.message) {
    case WM_MOUSEMOVE:
      DragTo(MessagePoint(window, msg));
      return true;
    case WM_LBUTTONUP: {
      // The text goes where the button is released, also when no move
      // reported that point (one quick move, then the release elsewhere).
      const POINT at = MessagePoint(window, msg);
      if ((at.x != run.Over.x || at.y != run.Over.y) && ControlAt(at) != nullptr) DragTo(at);
      if (run.Active) DragDone(true, at);
      return true;
    }
    case WM_RBUTTONDOWN:
      DragDone(false, MessagePoint(window, msg));
      return true;
    case WM_KEYDOWN:
      if (msg.wParam == VK_ESCAPE) {
        POINT cursor;
        GetCursorPos(&cursor);
        DragDone(false, cursor);
      }
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_CHAR:
    case WM_KEYUP:
      return true;
    default:
      return false;
  }
}

void TWinControl::BeginDrag(bool immediate, int threshold) {
  if (Run().Active) return;
  POINT cursor;
  GetCursorPos(&cursor);
  if (!immediate) {
    FDragPending = true;
    FDragThreshold = threshold < 0 ? GetSystemMetrics(SM_CXDRAG) : threshold;
    FDragStart = cursor;
    return;
  }
  FDragPending = false;
  TDragObject* dragObject = nullptr;
  DoStartDrag(dragObject);
  TDragRun& run = Run();
  run.Active = true;
  run.Source = this;
  run.SourceObject = dragObject ? static_cast<TObject*>(dragObject) : this;
  SetCapture(this);
  DragTo(cursor);
}

bool TWinControl::Dragging() const { return Run().Active && Run().Source == this; }

void TWinControl::EndDrag(bool drop) {
  if (!Dragging()) return;
  POINT cursor;
  GetCursorPos(&cursor);
  DragDone(drop, cursor);
}
