// Shared inside the window layer only: the widget of a control, the queue's
// input side and the per-window state of the services. Includes the
// toolkit; nothing outside platform/qt includes it.
#pragma once

#include <cairo.h>

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/input.h"
#include "platform/qt/message_queue.h"
#include "platform/qt/messages.h"

class QGestureEvent;
class QScrollBar;

// Runs a step that the toolkit called (a signal's slot, an event filter):
// an exception it raises is shown and ends the step, not the program.
template <class F>
void RunGuarded(F&& step, TObject* sender = nullptr) {
  try {
    step();
  } catch (...) {
    Application().HandleException(sender);
  }
}
// The message of an exception as a box shows it.
UnicodeString ExceptionMessage(const std::exception_ptr& failure);
// Shows the exception from the event loop once the toolkit's event under
// way is over (a paint must not open a box).
void ShowExceptionLater(std::exception_ptr failure);

// Modifier and button state that travels with each input message, so that
// GetKeyState answers as of the message being handled.
enum : uint32_t {
  kInputShift = 1,
  kInputCtrl = 2,
  kInputAlt = 4,
  kInputLeft = 8,
  kInputRight = 16,
  kInputMiddle = 32,
};
uint32_t InputStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

// Queues an input message (from the toolkit). `text` is what a key-down
// types, or the result of a composition.
void QueueInputMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t state,
                       std::u16string text = {});
// Queues mouse input at a point of the screen for the control under the
// pointer; the window that holds the capture when the message is taken
// from the queue receives it instead. With clientPoint the message carries
// the point in its receiver's client coordinates (buttons and moves), else
// on the screen (the wheel).
void QueuePointerMessage(HWND under, UINT msg, WPARAM wParam, const QPoint& global,
                         bool clientPoint, uint32_t state);
// The window layer keeps track of the controls that exist.
void RegisterLiveWindow(TWinControl* control);
void UnregisterLiveWindow(TWinControl* control);
// The control of a handle; null when there is none (any more).
TWinControl* ControlOfHandle(HWND window);
// Takes every waiting message and timer of a window away.
void ForgetWindow(HWND window);
// Remembers the latest cursor position the toolkit reported.
void NoteCursorPos(const QPoint& global);
// The composition text of the message being handled.
void SetCompositionResult(HWND window, const std::u16string& text);
void ForgetInputContext(HWND window);
// Stops the timers of the queue and the caret (shut-down).
void ReleaseQueueTimers();
void ReleaseCaretTimer();
// GetDC and ReleaseDC of windows.
HDC WindowGetDC(HWND window);
int WindowReleaseDC(HWND window, HDC dc);
HDROP MakeDropFiles(std::vector<std::u16string> files, POINT point, bool inClient);
// Watches presses of keys and buttons anywhere in the program.
void EnsureInputWatcher();
// The in-process drag: mouse and Escape while a drag runs.
bool DragManagerHandles(TWinControl* target, const MSG& msg);
void DragForgetControl(TWinControl* control);
// Drags to and from other programs: the toolkit's drag events of a
// control's widget (drag_outside.cpp), and the in-process drag going on as
// a system drag once it left every window of ours (drag.cpp).
class QDropEvent;
void WidgetDragEvent(TControlWidget* widget, QDropEvent* event, TDragState state);
void WidgetDragLeave(TControlWidget* widget);
void WidgetDropEvent(TControlWidget* widget, QDropEvent* event);
bool RunOutsideDrag(TWinControl* source, const TOutsideDragData& data);
bool OutsideDragRunnerSet();
std::vector<std::u16string> LocalFiles(const class QMimeData* data);
// The controls that exist, in no particular order.
std::vector<TWinControl*> LiveWindows();

class TControlWidget : public QWidget {
public:
  TControlWidget(TWinControl* control, QWidget* parent);
  ~TControlWidget() override;

  TWinControl* Control() const { return FControl; }
  // The client area in widget coordinates: inside the frame, without the
  // scroll bars.
  QRect ClientArea() const;
  int FrameWidth() const { return FFrame; }
  void SetFrame(int width);

  // The image of the client area, made when first needed.
  cairo_surface_t* Surface();
  // Client coordinates.
  void InvalidateClient(const QRegion& region);
  // Drawing went on outside painting: show it at the next update without
  // asking the control to paint.
  void PresentClient();
  // Paints what waits now.
  void UpdateNow();
  bool HasPending() const { return !FInvalid.isEmpty() || !FPresentOnly.isEmpty(); }
  void DrawDefaultFrame() { FDrawFrame = true; }
  // Dropped files reach the control as WM_DROPFILES; other dropped data
  // is offered to it as a drag from another program.
  void SetAcceptFiles(bool accept);
  // A control that takes no focus: a click on it leaves the focus where
  // it is in the window, instead of handing it to a parent.
  void SetRefusesFocus(bool refuses);
  bool AcceptsFiles() const { return FAcceptFiles; }

  // Scroll bars.
  SCROLLINFO& ScrollInfo(int bar) { return FScroll[bar]; }
  void SetBarVisible(int bar, bool visible);
  bool BarVisible(int bar) const { return FBarShown[bar]; }
  void SyncBar(int bar);

  // Composition placement (client coordinates).
  COMPOSITIONFORM Composition;
  void UpdateCaretArea();

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  bool ControlEvent(QEvent* event);
  // Asks the control to paint the region of its image.
  void PaintClient(cairo_surface_t* surface, const QRegion& toPaint);
  void PaintFailed(std::exception_ptr failure);
  // A pinch or pan of the toolkit as a gesture record for the control
  // (gestures.cpp).
  bool GestureEvent(QGestureEvent* event);
  void QueueKey(QKeyEvent* event, bool down);
  // Whether WM_GETDLGCODE lets the key reach the control.
  bool Wants(WORD vk);
  void QueueMouse(UINT msg, QMouseEvent* event, Qt::MouseButtons buttons);
  void LayoutBars();
  void ReleaseSurface();
  void BarAction(int bar, int action);

  TWinControl* FControl;
  cairo_surface_t* FSurface = nullptr;
  QRegion FInvalid;      // client coordinates, to be painted by the control
  QRegion FPresentOnly;  // client coordinates, drawn already, to be shown
  int FFrame = 0;
  bool FDrawFrame = false;
  bool FAcceptFiles = false;
  QMetaObject::Connection FFocusFollower;
  QScrollBar* FBars[2] = {nullptr, nullptr};
  SCROLLINFO FScroll[2];
  bool FBarShown[2] = {false, false};
  // The message of the paint that failed last, until one succeeds.
  std::optional<UnicodeString> FPaintFailure;
};

// Caret state for the widgets that draw it.
struct TCaretState {
  HWND Owner = nullptr;
  int Width = 1, Height = 1;
  int X = 0, Y = 0;
  int HideCount = 1;  // hidden when made
  bool PhaseOn = true;
};
const TCaretState& CaretState();
// Cursor shape of a TCursor value, for the widgets.
QCursor CursorShape(TCursor cursor);
// Holds the control's scroll info and bar in step.
struct TControlAccess {
  static TControlWidget* WidgetOf(TWinControl* c) { return c->FWidget; }
  static void Dispatch(TWinControl* c, TMessage& m) { c->WndProc(m); }
  static bool& DragPending(TWinControl* c) { return c->FDragPending; }
  static int DragThreshold(TWinControl* c) { return c->FDragThreshold; }
  static POINT& DragStart(TWinControl* c) { return c->FDragStart; }
  static void DragOver(TWinControl* c, TObject* s, int x, int y, TDragState st, bool& a) {
    c->DragOver(s, x, y, st, a);
  }
  static void DragDrop(TWinControl* c, TObject* s, int x, int y) { c->DragDrop(s, x, y); }
  static void DoStartDrag(TWinControl* c, TDragObject*& o) { c->DoStartDrag(o); }
  static void DoEndDrag(TWinControl* c, TObject* t, int x, int y) { c->DoEndDrag(t, x, y); }
  static bool OutsideDragData(TWinControl* c, TOutsideDragData& d) {
    return c->OutsideDragData(d);
  }
  static void OutsideDragOver(TWinControl* c, const TOutsideDragData& d, int x, int y,
                              TDragState st, bool& a) {
    c->OutsideDragOver(d, x, y, st, a);
  }
  static bool OutsideDragDrop(TWinControl* c, const TOutsideDragData& d, int x, int y) {
    return c->OutsideDragDrop(d, x, y);
  }
  static void ImageChanged(TWinControl* c) { c->ImageChanged(); }
  static void MakeChildWindows(TWinControl* c) { c->MakeChildWindows(); }
  static void SetBounds(TWinControl* c, int l, int t, int w, int h) { c->SetBoundsQuiet(l, t, w, h); }
  static void ContextPopup(TWinControl* c, POINT p, bool& h) { c->DoContextPopup(p, h); }
};
