// Controls: windows of our own hosted by toolkit widgets. A control is its
// window handle (HWND); the toolkit's events reach its window procedure as
// messages, through the message queue (input) or directly (painting,
// focus, size), and the virtual handlers below sit on top of the messages.
// A custom control paints through its canvas into an image of its client
// area that the widget shows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/qt/gestures.h"
#include "platform/qt/messages.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/ui/window.h"

class QWidget;
class TCanvas;
class TPopupMenu;
class TControlWidget;

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen };
using TShiftState = TSet<TShiftStateItem, ssPen>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

enum TControlStyleItem {
  csAcceptsControls,
  csCaptureMouse,
  csDesignInteractive,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
};
using TControlStyle = TSet<TControlStyleItem, csDoubleClicks>;

// Cursor shapes: the stock ones are negative; positive numbers are slots
// of Screen.Cursors that the program fills.
using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// What CreateParams fills in before the widget is made.
struct TCreateParams {
  UnicodeString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  UnicodeString WinClassName;
};

// What a drag is carried by; a control that makes none in DoStartDrag is
// its own drag source.
class TDragObject : public TObject {
public:
  TObject* Source() const { return FSource; }
  void SetSource(TObject* source) { FSource = source; }

private:
  TObject* FSource = nullptr;
};

// What a drag to or from another program carries (drag_outside.h).
struct TOutsideDragData;

class TWinControl;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, POINT MousePos, bool& Handled)>;
using TContextPopupEvent = std::function<void(TObject* Sender, POINT MousePos, bool& Handled)>;
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y,
                                          TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TWinControl : public TComponent, public TWindowObject {
public:
  explicit TWinControl(TComponent* AOwner);
  // Frees the children it holds, its widget, its timers and its messages
  // still in the queue.
  ~TWinControl() override;

  // ---- Window ----
  // The window handle: the control itself, its widget made first if need be.
  HWND Handle();
  bool HandleAllocated() const;
  void HandleNeeded();
  // Makes the widget anew from CreateParams (after a style change).
  void RecreateWnd();
  // The widget; made when needed. For hosting the control among widgets.
  QWidget* Widget();

  TWinControl* Parent() const { return FParent; }
  void SetParent(TWinControl* parent);
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TWinControl* Controls(int index) const { return FControls.at(static_cast<size_t>(index)); }

  // ---- Geometry (pixels; position in the parent's client area) ----
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetBounds(int left, int top, int width, int height);
  RECT BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  // The client area: the control without its frame and scroll bars.
  int ClientWidth();
  int ClientHeight();
  RECT ClientRect();
  void SetClientSize(int width, int height);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign align);
  POINT ClientToScreen(POINT point);
  POINT ScreenToClient(POINT point);

  // ---- State ----
  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  // Sends CM_ENABLEDCHANGED when the value changes.
  void SetEnabled(bool enabled);
  bool Focused() const { return GetFocus() == this; }
  bool CanFocus() const;
  // Gives the keyboard focus to this control (the platform focus record
  // and the widget agree).
  virtual void SetFocus();
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value);
  // A control that never takes the keyboard focus: neither a click nor
  // the Tab key nor SetFocus gives it the focus, so the keys stay with the
  // control that had them.
  bool RefusesFocus() const { return FRefusesFocus; }
  void SetRefusesFocus(bool value);
  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle style) { FControlStyle = style; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor cursor);
  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& caption);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* menu);

  // ---- Painting ----
  // Marks the client area (or a part of it, client coordinates) for
  // painting at the next update.
  void Invalidate();
  void InvalidateRect(const RECT* rect);
  // Paints what is marked now.
  void Update();
  void Repaint();

  // ---- Messages ----
  // Hands a message straight to WndProc; answers its result.
  LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // Every message of the control comes here; the base turns them into the
  // handlers below and passes the rest to DefaultHandler.
  virtual void WndProc(TMessage& message);
  virtual void DefaultHandler(TMessage& message);

  // ---- Closing ----
  // Whether the window may close now; asked on WM_CLOSE, which the window
  // manager's close of a top-level window sends. The base starts from true
  // and lets OnCloseQuery change it; false keeps the window.
  virtual bool CloseQuery();

  // ---- Dragging between our controls ----
  // Starts dragging this control now (Immediate) or once the mouse moved
  // past the threshold (pixels; -1: the system's) with the button down.
  void BeginDrag(bool immediate, int threshold = -1);
  bool Dragging() const;
  void EndDrag(bool drop);

  // ---- Events ----
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelUpDownEvent OnMouseWheelDown, OnMouseWheelUp;
  TContextPopupEvent OnContextPopup;
  TNotifyEvent OnResize, OnEnter, OnExit, OnClick, OnDblClick;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;
  TCloseQueryEvent OnCloseQuery;

  // The control whose widget this is (null for other widgets).
  static TWinControl* FromWidget(const QWidget* widget);

protected:
  virtual void CreateParams(TCreateParams& params);
  virtual void CreateWnd();
  virtual void DestroyWnd();
  void FocusChanged(bool focused) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyUp(WORD& Key, TShiftState Shift);
  virtual void KeyPress(char16_t& Key);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  // A wheel turn: the base calls DoMouseWheelDown (towards the user) or
  // DoMouseWheelUp; answers whether it was handled.
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, POINT MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, POINT MousePos);
  // MousePos is in client coordinates, (-1, -1) when the keyboard asked.
  // Unhandled, the control's popup menu shows when it pops up by itself.
  virtual void DoContextPopup(POINT MousePos, bool& Handled);
  virtual void Resize();
  // The mouse came over the control and left it (CM_MOUSEENTER and
  // CM_MOUSELEAVE); the base does nothing.
  virtual void MouseEnter();
  virtual void MouseLeave();
  // A step of a touch gesture; the base handles none.
  virtual void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled);
  virtual void DoEnter();
  virtual void DoExit();
  virtual void Click();
  virtual void DblClick();

  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int X, int Y);
  virtual void DoStartDrag(TDragObject*& DragObject);
  virtual void DoEndDrag(TObject* Target, int X, int Y);
  // Drags to and from other programs (drag_outside.cpp). What a drag of
  // this control carries once it leaves the program's windows; false (the
  // base) keeps it inside.
  virtual bool OutsideDragData(TOutsideDragData& Data);
  // Another program's drag over the control (Data names the types, their
  // bytes are not read); Accept says whether a drop would be taken. The
  // base takes nothing.
  virtual void OutsideDragOver(const TOutsideDragData& Data, int X, int Y, TDragState State,
                               bool& Accept);
  // Its drop, with the bytes; answers whether something was taken.
  virtual bool OutsideDragDrop(const TOutsideDragData& Data, int X, int Y);

  // Painting of WM_PAINT: `dc` draws on the client area, clipped to what
  // is to be painted. The base does nothing.
  virtual void PaintWindow(HDC dc);
  // The image of the client area was made anew (its size changed):
  // contexts on the former one are of no use any more.
  virtual void ImageChanged();

  const TCreateParams& CurrentParams() const { return FParams; }

private:
  friend class TControlWidget;
  friend struct TControlAccess;
  friend class TDragManager;
  void AlignControls();
  // A control that shows makes the windows of its visible children that
  // have none yet (children parented after its own window was made).
  void MakeChildWindows();
  void ApplyGeometry();
  void ApplyFocusPolicy();
  void SetBoundsQuiet(int left, int top, int width, int height);
  void HandleMessage(TMessage& message);
  void WMKey(TMessage& message, bool down);
  void WMChar(TMessage& message);
  void WMMouse(TMessage& message);
  void WMContextMenu(TMessage& message);
  void WMPaint(TMessage& message);

  TWinControl* FParent = nullptr;
  std::vector<TWinControl*> FControls;
  TControlWidget* FWidget = nullptr;
  TCreateParams FParams;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  bool FVisible = true;
  bool FEnabled = true;
  bool FTabStop = false;
  bool FRefusesFocus = false;
  bool FDestroying = false;
  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
  TCursor FCursor = crDefault;
  UnicodeString FCaption;
  TPopupMenu* FPopupMenu = nullptr;
  // Dragging set up by BeginDrag(false): where the button went down.
  bool FDragPending = false;
  int FDragThreshold = 0;
  POINT FDragStart{0, 0};
};

// A control that paints itself through its canvas.
class TCustomControl : public TWinControl {
public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  // Draws on the client area; during Paint it is clipped to what is to be
  // painted.
  TCanvas& Canvas();

protected:
  virtual void Paint();
  void PaintWindow(HDC dc) override;
  void ImageChanged() override;

private:
  std::unique_ptr<TCanvas> FCanvas;
};
