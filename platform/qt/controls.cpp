/*
 * Gives each control its own bounds, flags and caption, and builds a Qt widget from them when one
 * is first needed. Since this state lives in the control, the widget can be destroyed and made
 * again later, and a null FWidget is a normal condition. Messages enter through Perform or
 * WndProc; HandleMessage hands them to the WM methods, which call handlers that raise the On...
 * events, and what these leave over goes to DefaultHandler. Parents lay out their aligned children
 * in AlignControls. TCustomControl adds a canvas that draws either on the DC of a paint message or
 * on one fetched for the window.
 */
#include "platform/qt/controls.h"

#include <QApplication>

#include <algorithm>

#include "platform/gdi/raster_dc.h"
#include "platform/graphics/canvas.h"
#include "platform/qt/menus.h"
#include "platform/qt/message_queue.h"
#include "platform/qt/qt_internal.h"

namespace {

TShiftState ShiftFromKeyState() {
  TShiftState s;
  // GetKeyState sets the high bit while a key is down, which makes the result negative. A toggle
  // bit alone gives 1 and does not count.
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TShiftState ShiftFromMouse(WPARAM keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s.Include(ssShift);
  if (keys & MK_CONTROL) s.Include(ssCtrl);
  // The key word of a mouse message has no bit for Alt, so Alt comes from the keyboard state; the
  // rest comes from the message itself.
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  if (keys & MK_LBUTTON) s.Include(ssLeft);
  if (keys & MK_RBUTTON) s.Include(ssRight);
  if (keys & MK_MBUTTON) s.Include(ssMiddle);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TComponent(AOwner) {
  RegisterLiveWindow(this);
}

TWinControl::~TWinControl() {
  // Set before anything else, so that a call to HandleNeeded during the teardown makes no new
  // widget for this control.
  FDestroying = true;
  if (Dragging()) EndDrag(false);
  DragForgetControl(this);
  if (GetCapture() == this) ReleaseCapture();
  if (CaretState().Owner == this) DestroyCaret();
  UnregisterLiveWindow(this);
  ForgetInputContext(this);
  // Children go first; they leave this control's list as they go.
  while (!FControls.empty()) {
    TWinControl* child = FControls.back();
    // A child with no owner, or owned by this control, is deleted here. A child owned by another
    // component is only unparented and left to that owner. Both branches shorten FControls, which
    // is what ends the loop.
    if (child->Owner() == nullptr || child->Owner() == this) {
      FControls.pop_back();
      // With FParent cleared, the child's own destructor does not search this control's list
      // again.
      child->FParent = nullptr;
      if (child->Owner() == this) RemoveComponent(child);
      delete child;
    } else {
      child->SetParent(nullptr);
    }
  }
  if (FParent) {
    auto& siblings = FParent->FControls;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    FParent = nullptr;
  }
  DestroyWnd();
}

// A window handle is the control's own pointer, so it stays the same when the widget is recreated.
HWND TWinControl::Handle() {
  HandleNeeded();
  return this;
}

bool TWinControl::HandleAllocated() const { return FWidget != nullptr; }

void TWinControl::HandleNeeded() {
  if (FWidget == nullptr && !FDestroying) {
    if (FParent) FParent->HandleNeeded();
    CreateWnd();
  }
}

QWidget* TWinControl::Widget() {
  HandleNeeded();
  return FWidget;
}

// Sets the defaults that CreateWnd starts from. CreateWnd acts on the caption and on the border,
// scroll bar and accept-files bits; the widget's position and size come from the fields through
// ApplyGeometry, not from X, Y, Width and Height here.
void TWinControl::CreateParams(TCreateParams& params) {
  params.Caption = FCaption;
  params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (FParent ? WS_CHILD : 0);
  if (FTabStop) params.Style |= WS_TABSTOP;
  params.ExStyle = 0;
  params.X = FLeft;
  params.Y = FTop;
  params.Width = FWidth;
  params.Height = FHeight;
  params.WndParent = FParent;
  params.WinClassName = u"TWinControl";
}

void TWinControl::CreateWnd() {
  EnsureInputWatcher();
  // Starts from empty params, so no style bit of an earlier widget is carried over.
  FParams = TCreateParams();
  CreateParams(FParams);
  FWidget = new TControlWidget(this, FParent ? FParent->FWidget : nullptr);
  FWidget->SetFrame((FParams.Style & WS_BORDER) ? 1 : 0);
  if (FParams.ExStyle & WS_EX_ACCEPTFILES) FWidget->SetAcceptFiles(true);
  if (!FParams.Caption.empty())
    FWidget->setWindowTitle(QString::fromUtf16(FParams.Caption.data(),
                                                static_cast<qsizetype>(FParams.Caption.size())));
  ApplyFocusPolicy();
  FWidget->setEnabled(FEnabled);
  FWidget->setCursor(CursorShape(FCursor));
  if (FParams.Style & WS_HSCROLL) FWidget->SetBarVisible(SB_HORZ, true);
  if (FParams.Style & WS_VSCROLL) FWidget->SetBarVisible(SB_VERT, true);
  ApplyGeometry();
  FWidget->setVisible(FVisible);
  // FWidget is set by now, so a handler of this message can ask for the handle without starting
  // another creation.
  Perform(WM_CREATE, 0, 0);
  // The children's widgets come with the parent's.
  for (TWinControl* child : FControls) {
    if (child->FWidget) {
      // Qt hides a widget when its parent changes, so the child's visibility has to be set again
      // afterwards.
      child->FWidget->setParent(FWidget);
      child->FWidget->setVisible(child->FVisible);
    } else {
      child->HandleNeeded();
    }
  }
  // The focus is recorded apart from the widget, so a control may hold it before its widget
  // exists; the new widget then takes the keyboard.
  if (Focused()) FWidget->setFocus(Qt::OtherFocusReason);
}

void TWinControl::DestroyWnd() {
  if (FWidget == nullptr) return;
  // Children's widgets go with this one: they make theirs anew when needed.
  for (TWinControl* child : FControls) child->DestroyWnd();
  TControlWidget* widget = FWidget;
  // Cleared before the delete, so that code called back during the deletion finds no widget
  // instead of a half-destroyed one.
  FWidget = nullptr;
  delete widget;
}

void TWinControl::RecreateWnd() {
  if (FWidget == nullptr) return;
  // Asked before DestroyWnd, because losing the widget can change who has the focus.
  const bool hadFocus = Focused();
  DestroyWnd();
  HandleNeeded();
  if (hadFocus && FWidget) FWidget->setFocus(Qt::OtherFocusReason);
}

TWinControl* TWinControl::FromWidget(const QWidget* widget) {
  // Gives null for a null pointer and for Qt widgets that are not a TControlWidget.
  auto* w = dynamic_cast<const TControlWidget*>(widget);
  return w ? w->Control() : nullptr;
}

void TWinControl::SetParent(TWinControl* parent) {
  if (parent == FParent || parent == this) return;
  if (FParent) {
    auto& siblings = FParent->FControls;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // The old parent lays out again without this control, so its aligned siblings can fill the
    // gap.
    FParent->AlignControls();
  }
  FParent = parent;
  if (parent) parent->FControls.push_back(this);
  // An existing widget moves along only if the new parent has one too. Otherwise it is destroyed,
  // and another is made when needed.
  if (FWidget) {
    if (parent && parent->FWidget) {
      FWidget->setParent(parent->FWidget);
      FWidget->setVisible(FVisible);
    } else {
      DestroyWnd();
    }
  }
  if (parent) parent->AlignControls();
  // Qt puts a reparented widget at (0, 0). AlignControls restores the place of aligned controls
  // only, so an alNone control depends on this call.
  ApplyGeometry();
  // A child put into a window that shows already shows at once.
  if (FWidget == nullptr && FVisible && parent && parent->FWidget && parent->FWidget->isVisible())
    HandleNeeded();
}

void TWinControl::MakeChildWindows() {
  // Hidden children are passed over; SetVisible makes their widgets when they are first shown.
  for (TWinControl* child : FControls)
    if (child->FWidget == nullptr && child->FVisible) child->HandleNeeded();
}

// ---- Geometry ----

void TWinControl::ApplyGeometry() {
  if (FWidget) FWidget->setGeometry(FLeft, FTop, FWidth, FHeight);
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  // Negative sizes become 0 before the comparison, so asking for a width of -5 on a control
  // already 0 wide counts as no change.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  ApplyGeometry();
  // An aligned control does not choose its own place: the parent lays out again and may override
  // the bounds just set, keeping for instance the new height of an alTop control but not its
  // width.
  if (FParent && FAlign != alNone) FParent->AlignControls();
}

int TWinControl::ClientWidth() { return ClientRect().right; }
int TWinControl::ClientHeight() { return ClientRect().bottom; }

// The rectangle starts at (0, 0), so right and bottom are also the width and height. Without a
// widget no frame or scroll bar takes space, and the full bounds are returned.
RECT TWinControl::ClientRect() {
  if (FWidget) {
    const QRect r = FWidget->ClientArea();
    return {0, 0, r.width(), r.height()};
  }
  return {0, 0, FWidth, FHeight};
}

void TWinControl::SetClientSize(int width, int height) {
  const RECT client = ClientRect();
  // Adds the difference between the wanted and the present client size to the outer size. A
  // control 200 wide with a client width of 180, asked for 300, becomes 200 + 300 - 180 = 320
  // wide.
  SetBounds(FLeft, FTop, FWidth + width - client.right, FHeight + height - client.bottom);
}

void TWinControl::SetAlign(TAlign align) {
  if (align == FAlign) return;
  FAlign = align;
  if (FParent) FParent->AlignControls();
}

// Each pass cuts strips off the area that the earlier passes left, so top and bottom strips span
// the full width and alClient gets the rest. In a 300 by 200 client, an alTop child 30 high gets
// (0, 0, 300, 30), an alLeft child 50 wide gets (0, 30, 50, 170) and an alClient child gets (50,
// 30, 250, 170). Children with the same alignment are placed in list order, and hidden ones take
// no space.
void TWinControl::AlignControls() {
  RECT area = ClientRect();
  auto place = [&](TAlign which) {
    for (TWinControl* c : FControls) {
      if (c->FAlign != which || !c->FVisible) continue;
      switch (which) {
        case alTop:
          c->SetBoundsQuiet(area.left, area.top, area.right - area.left, c->FHeight);
          area.top += c->FHeight;
          break;
        case alBottom:
          // The area shrinks first here, as for alRight, because its new edge is the child's top.
          // The first alBottom child therefore ends up lowest.
          area.bottom -= c->FHeight;
          c->SetBoundsQuiet(area.left, area.bottom, area.right - area.left, c->FHeight);
          break;
        case alLeft:
          c->SetBoundsQuiet(area.left, area.top, c->FWidth, area.bottom - area.top);
          area.left += c->FWidth;
          break;
        case alRight:
          area.right -= c->FWidth;
          c->SetBoundsQuiet(area.right, area.top, c->FWidth, area.bottom - area.top);
          break;
        case alClient:
          // The area is not reduced, so several alClient children would lie on top of each other.
          c->SetBoundsQuiet(area.left, area.top, std::max<int>(area.right - area.left, 0),
                            std::max<int>(area.bottom - area.top, 0));
          break;
        case alNone:
          break;
      }
    }
  };
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) place(a);
}

// Sets bounds without asking the parent to align. AlignControls places children through this
// method; SetBounds would call AlignControls again from inside its own loop.
void TWinControl::SetBoundsQuiet(int left, int top, int width, int height) {
  FLeft = left;
  FTop = top;
  // Strips can use up more than there is: in a height of 200, a top strip of 150 and a bottom
  // strip of 100 leave -50 for the sides, which becomes 0.
  FWidth = std::max(width, 0);
  FHeight = std::max(height, 0);
  ApplyGeometry();
}

POINT TWinControl::ClientToScreen(POINT point) {
  if (FWidget) {
    const QPoint origin = FWidget->mapToGlobal(FWidget->ClientArea().topLeft());
    return {point.x + origin.x(), point.y + origin.y()};
  }
  // Without a widget the offset is added up through the parents, until one has a widget or there
  // is no further parent. The client area is then taken to begin at the control's corner.
  POINT p{point.x + FLeft, point.y + FTop};
  return FParent ? FParent->ClientToScreen(p) : p;
}

POINT TWinControl::ScreenToClient(POINT point) {
  // The mapping is a plain shift, so the screen position of the client origin is enough to undo
  // it.
  const POINT origin = ClientToScreen({0, 0});
  return {point.x - origin.x, point.y - origin.y};
}

// ---- State ----

void TWinControl::SetVisible(bool visible) {
  if (visible == FVisible) return;
  // Stored before HandleNeeded, because CreateWnd reads it to decide whether the new widget shows.
  FVisible = visible;
  if (visible) HandleNeeded();
  if (FWidget) FWidget->setVisible(visible);
  if (!visible && Focused()) ::SetFocus(nullptr);
  // Aligned siblings give up space to a control that appears and take it back from one that is
  // hidden.
  if (FParent) FParent->AlignControls();
}

void TWinControl::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  if (FWidget) FWidget->setEnabled(enabled);
  if (!enabled && Focused()) ::SetFocus(nullptr);
  // Sent after the flag and the widget have changed, so a handler sees the new state.
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

bool TWinControl::CanFocus() const {
  if (FRefusesFocus) return false;
  // One hidden or disabled ancestor is enough to rule out the focus. FRefusesFocus, in contrast,
  // counts for this control alone.
  for (const TWinControl* c = this; c; c = c->FParent)
    if (!c->FVisible || !c->FEnabled) return false;
  return true;
}

void TWinControl::SetFocus() {
  if (FRefusesFocus) return;
  ::SetFocus(this);
  // If the focus did not end up here, for example because a focus handler passed it on, the
  // keyboard must not be pulled to this window.
  if (::GetFocus() != this || FWidget == nullptr) return;
  // The control may hold the focus while the toolkit's keyboard is in
  // another window (a dialog or a picker just closed, a tool window was
  // used): the control's window takes the keyboard, as a focus given on
  // the desktop does. Without a window manager nothing else gives it back.
  QWidget* window = FWidget->window();
  // While a popup is open, or another window is modal, this window is not activated. The widget
  // below still gets the focus within its own window.
  QWidget* modal = QApplication::activeModalWidget();
  if (window->isVisible() && !window->isMinimized() && !window->isActiveWindow() &&
      QApplication::activePopupWidget() == nullptr && (modal == nullptr || modal == window)) {
    window->activateWindow();
  }
  if (!FWidget->hasFocus()) FWidget->setFocus(Qt::OtherFocusReason);
}

void TWinControl::SetTabStop(bool value) {
  FTabStop = value;
  ApplyFocusPolicy();
}

void TWinControl::SetRefusesFocus(bool value) {
  FRefusesFocus = value;
  ApplyFocusPolicy();
}

void TWinControl::ApplyFocusPolicy() {
  if (FWidget == nullptr) return;
  // Refusing the focus wins over being a tab stop. StrongFocus accepts Tab and clicks, ClickFocus
  // clicks only.
  FWidget->setFocusPolicy(FRefusesFocus ? Qt::NoFocus
                          : FTabStop    ? Qt::StrongFocus
                                        : Qt::ClickFocus);
  FWidget->SetRefusesFocus(FRefusesFocus);
}

void TWinControl::SetCursor(TCursor cursor) {
  FCursor = cursor;
  if (FWidget) FWidget->setCursor(CursorShape(cursor));
}

void TWinControl::SetCaption(const UnicodeString& caption) {
  FCaption = caption;
  if (FWidget)
    FWidget->setWindowTitle(
        QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())));
}

void TWinControl::SetPopupMenu(TPopupMenu* menu) {
  // The menu tells this control when it is freed, and Notification then clears FPopupMenu. The old
  // menu is unsubscribed first, which also keeps setting the same menu twice correct.
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = menu;
  if (menu) menu->FreeNotification(this);
}

void TWinControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TWinControl::FocusChanged(bool focused) {
  if (FWidget) {
    // The hasFocus tests keep the change from echoing: if it began in the widget, the widget
    // already agrees and is left alone.
    if (focused && !FWidget->hasFocus()) FWidget->setFocus(Qt::OtherFocusReason);
    if (!focused && FWidget->hasFocus()) FWidget->clearFocus();
  }
  Perform(focused ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
}

// ---- Painting ----

void TWinControl::Invalidate() { InvalidateRect(nullptr); }

void TWinControl::InvalidateRect(const RECT* rect) {
  if (FWidget == nullptr) return;
  const QRect client = FWidget->ClientArea();
  QRegion region(0, 0, client.width(), client.height());
  // The rectangle is in client coordinates, with right and bottom exclusive: {10, 10, 30, 20}
  // covers 20 by 10 pixels. A null pointer means the whole client area.
  if (rect) region = QRegion(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  FWidget->InvalidateClient(region);
}

void TWinControl::Update() {
  if (FWidget) FWidget->UpdateNow();
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

// ---- Messages ----

LRESULT TWinControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage message{msg, wParam, lParam, 0};
  WndProc(message);
  return message.Result;
}

void TWinControl::WndProc(TMessage& message) { HandleMessage(message); }

void TWinControl::HandleMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      WMKey(m, true);
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      WMKey(m, false);
      return;
    case WM_CHAR:
      WMChar(m);
      return;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      WMMouse(m);
      return;
    case WM_MOUSEWHEEL: {
      // Wheel messages carry screen coordinates, unlike the other mouse messages, so the point is
      // converted before the handlers see it.
      const POINT screen{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      if (DoMouseWheel(ShiftFromMouse(GET_KEYSTATE_WPARAM(m.WParam)),
                       GET_WHEEL_DELTA_WPARAM(m.WParam), ScreenToClient(screen)))
        m.Result = 1;
      else
        DefaultHandler(m);
      return;
    }
    case WM_CONTEXTMENU:
      WMContextMenu(m);
      return;
    case WM_SIZE:
      // Children are placed before Resize, so an OnResize handler finds them at their new bounds.
      AlignControls();
      Resize();
      DefaultHandler(m);
      return;
    case WM_SETFOCUS:
      DoEnter();
      DefaultHandler(m);
      return;
    case WM_KILLFOCUS:
      DoExit();
      DefaultHandler(m);
      return;
    case WM_PAINT:
      WMPaint(m);
      return;
    case WM_CLOSE:
      // The result only tells the sender whether closing is allowed; nothing is closed here.
      m.Result = CloseQuery() ? 1 : 0;
      return;
    case CM_MOUSEENTER:
      MouseEnter();
      DefaultHandler(m);
      return;
    case CM_MOUSELEAVE:
      MouseLeave();
      DefaultHandler(m);
      return;
    default:
      DefaultHandler(m);
  }
}

bool TWinControl::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TWinControl::MouseEnter() {}

void TWinControl::MouseLeave() {}

void TWinControl::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  (void)EventInfo;
  Handled = false;
}

void TWinControl::DefaultHandler(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND:
      m.Result = 0;  // the layer erases with the window colour
      break;
    case WM_NCPAINT:
      if (FWidget) FWidget->DrawDefaultFrame();
      break;
    case WM_GETDLGCODE:
      // Asks for arrow keys and characters to be delivered to the control. Tab is not asked for,
      // so it stays available for moving between controls.
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      break;
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const char16_t*>(m.LParam);
      SetCaption(text ? UnicodeString(text) : UnicodeString());
      m.Result = 1;
      break;
    }
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<char16_t*>(m.LParam);
      const size_t size = m.WParam;
      // A size of 0 must leave here, since size - 1 below would wrap around to a huge number.
      if (buffer == nullptr || size == 0) {
        m.Result = 0;
        break;
      }
      // The size includes room for the terminator. With a caption of 10 characters and a size of
      // 6, five are copied, buffer[5] becomes 0 and the result is 5.
      const size_t count = std::min(size - 1, FCaption.size());
      std::copy_n(FCaption.data(), count, buffer);
      buffer[count] = 0;
      m.Result = static_cast<LRESULT>(count);
      break;
    }
    case WM_GETTEXTLENGTH:
      m.Result = static_cast<LRESULT>(FCaption.size());
      break;
    case WM_IME_COMPOSITION:
      // Unhandled results arrive as characters.
      if (m.LParam & GCS_RESULTSTR) {
        // The first call has no buffer and returns the length in bytes, so 6 bytes make 3
        // characters. Error codes are negative and are raised to 0, which gives an empty text and
        // posts nothing.
        std::u16string text(static_cast<size_t>(
                                std::max(ImmGetCompositionStringW(ImmGetContext(this), GCS_RESULTSTR,
                                                                  nullptr, 0),
                                         0)) /
                                2,
                            u'\0');
        ImmGetCompositionStringW(ImmGetContext(this), GCS_RESULTSTR, text.data(),
                                 static_cast<DWORD>(text.size() * 2));
        for (char16_t c : text) PostMessage(this, WM_IME_CHAR, c, 1);
      }
      break;
    case WM_IME_CHAR:
      // Posted rather than performed, so the character goes through the queue and reaches WMChar
      // as a typed one does.
      PostMessage(this, WM_CHAR, m.WParam, m.LParam);
      break;
    // The keyboard's ways to ask for the context menu: the menu key, and
    // Shift+F10.
    case WM_KEYUP:
      // The position (-1, -1) marks a request from the keyboard; WMContextMenu and DoContextPopup
      // both test for it.
      if (m.WParam == VK_APPS)
        Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(static_cast<HWND>(this)),
                MAKELPARAM(-1, -1));
      break;
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN:
      // F10 normally arrives as a system key, so both kinds of key-down message are accepted.
      if (m.WParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)
        Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(static_cast<HWND>(this)),
                MAKELPARAM(-1, -1));
      break;
    default:
      break;
  }
}

void TWinControl::WMKey(TMessage& m, bool down) {
  WORD key = static_cast<WORD>(m.WParam);
  TShiftState shift = ShiftFromKeyState();
  // Alt counts if either the keyboard state or the message says it was down.
  if (m.LParam & KF_ALTDOWN_BIT) shift.Include(ssAlt);
  if (down)
    KeyDown(key, shift);
  else
    KeyUp(key, shift);
  // The handlers get the key by reference. Setting it to 0 swallows it, so swallowing VK_APPS on
  // release keeps the context menu away; a changed key is what DefaultHandler goes on to see.
  if (key == 0) return;  // taken
  m.WParam = key;
  DefaultHandler(m);
}

void TWinControl::WMChar(TMessage& m) {
  char16_t key = static_cast<char16_t>(m.WParam);
  // As with keys, a handler may replace the character, or set it to 0 to end its handling.
  KeyPress(key);
  if (key == 0) return;
  m.WParam = key;
  DefaultHandler(m);
}

void TWinControl::WMMouse(TMessage& m) {
  const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
  TShiftState shift = ShiftFromMouse(m.WParam);
  switch (m.Msg) {
    case WM_MOUSEMOVE:
      if (FDragPending) {
        // Measured in screen coordinates, so the distance stays right if the control itself moves.
        // Either axis is enough: with a threshold of 5, a move of 4 across and 5 down starts the
        // drag.
        const POINT p = ClientToScreen({x, y});
        if (std::abs(p.x - FDragStart.x) >= FDragThreshold ||
            std::abs(p.y - FDragStart.y) >= FDragThreshold)
          BeginDrag(true);
      }
      MouseMove(shift, x, y);
      break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      // A double click is also reported as a press, so MouseDown runs for it too, with ssDouble
      // set.
      shift.Include(ssDouble);
      [[fallthrough]];
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      // Relies on the numeric order of the messages: left ones come first, then right, then
      // middle. WM_RBUTTONDOWN lies above WM_LBUTTONDBLCLK but not above WM_RBUTTONDBLCLK, which
      // gives mbRight.
      const TMouseButton button = m.Msg <= WM_LBUTTONDBLCLK   ? mbLeft
                                  : m.Msg <= WM_RBUTTONDBLCLK ? mbRight
                                                              : mbMiddle;
      // With the capture, moves and the release still reach this control when the pointer leaves
      // it.
      if (FControlStyle.Contains(csCaptureMouse)) SetCapture(this);
      if (m.Msg == WM_LBUTTONDBLCLK && FControlStyle.Contains(csClickEvents)) DblClick();
      MouseDown(button, shift, x, y);
      break;
    }
    default: {
      const TMouseButton button = m.Msg == WM_LBUTTONUP   ? mbLeft
                                  : m.Msg == WM_RBUTTONUP ? mbRight
                                                          : mbMiddle;
      FDragPending = false;
      // The key word lists the buttons still down after this release. If left and right were both
      // pressed, letting go of one keeps the capture until the other is up too.
      if (GetCapture() == this && !(m.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
        ReleaseCapture();
      // With the capture, a release can arrive from outside the control, and the bounds test keeps
      // that from counting as a click. Click runs before MouseUp.
      if (button == mbLeft && FControlStyle.Contains(csClickEvents) && x >= 0 && y >= 0 &&
          x < ClientWidth() && y < ClientHeight())
        Click();
      MouseUp(button, shift, x, y);
      break;
    }
  }
  DefaultHandler(m);
}

void TWinControl::WMContextMenu(TMessage& m) {
  POINT pos{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  // The keyboard's (-1, -1) is passed on unconverted, since conversion would turn it into an
  // ordinary position.
  if (pos.x != -1 || pos.y != -1) pos = ScreenToClient(pos);
  bool handled = false;
  DoContextPopup(pos, handled);
  m.Result = handled ? 1 : 0;
  if (!handled) DefaultHandler(m);
}

void TWinControl::WMPaint(TMessage& m) {
  // A paint message carries the DC to draw on in its WParam.
  PaintWindow(reinterpret_cast<HDC>(m.WParam));
  m.Result = 0;
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::ImageChanged() {}

// ---- Handlers ----

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char16_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}
void TWinControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TWinControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TWinControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

bool TWinControl::DoMouseWheel(TShiftState Shift, int WheelDelta, POINT MousePos) {
  // The sign picks the direction and the amount is dropped, so a delta of -240 raises one
  // OnMouseWheelDown. A delta of 0 counts as not handled.
  if (WheelDelta < 0) return DoMouseWheelDown(Shift, MousePos);
  if (WheelDelta > 0) return DoMouseWheelUp(Shift, MousePos);
  return false;
}
bool TWinControl::DoMouseWheelDown(TShiftState Shift, POINT MousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}
bool TWinControl::DoMouseWheelUp(TShiftState Shift, POINT MousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled;
}

void TWinControl::DoContextPopup(POINT MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
  // The event comes first and can set Handled to suppress the menu. A menu with AutoPopup off is
  // not opened from here.
  if (Handled || FPopupMenu == nullptr || !FPopupMenu->AutoPopup()) return;
  // A keyboard request has no pointer position, so the menu opens at the client area's top left
  // corner.
  const POINT at = MousePos.x == -1 && MousePos.y == -1 ? POINT{0, 0} : MousePos;
  const POINT screen = ClientToScreen(at);
  // Set before Popup, so that code run while the menu is open can find the control it was opened
  // for.
  FPopupMenu->SetPopupComponent(this);
  FPopupMenu->Popup(screen.x, screen.y);
  Handled = true;
}

void TWinControl::Resize() {
  if (OnResize) OnResize(this);
}
void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}
void TWinControl::Click() {
  if (OnClick) OnClick(this);
}
void TWinControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TWinControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  // Without a handler the drop is refused. With one it is accepted unless the handler clears
  // Accept.
  Accept = static_cast<bool>(OnDragOver);
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}
void TWinControl::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}
void TWinControl::DoStartDrag(TDragObject*& DragObject) {
  // Passed by reference, so the handler can put in a drag object of its own.
  if (OnStartDrag) OnStartDrag(this, DragObject);
}
void TWinControl::DoEndDrag(TObject* Target, int X, int Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

// ---------------------------------------------------------------------------
// TCustomControl

namespace {

// A canvas that draws on its control's window outside painting.
class TControlCanvas : public TCanvas {
public:
  explicit TControlCanvas(TWinControl* control) : FControl(control) {}
  ~TControlCanvas() override { FreeWindowHandle(); }
  void FreeWindowHandle() {
    if (FWindowDC) {
      HDC dc = FWindowDC;
      // Both references to the DC are dropped before it is released, so the canvas never holds a
      // released one. A second call finds null and does nothing.
      FWindowDC = nullptr;
      SetHandle(nullptr);
      ReleaseDC(FControl, dc);
    }
  }
  bool HoldsWindowHandle() const { return FWindowDC != nullptr; }

protected:
  void CreateHandle() override {
    // Going through Handle() makes the widget first if there is none.
    FWindowDC = GetDC(FControl->Handle());
    SetHandle(FWindowDC);
  }

private:
  TWinControl* FControl;
  // Set only for a DC that this canvas fetched itself. One lent by PaintWindow is not recorded
  // here, so FreeWindowHandle does not release it.
  HDC FWindowDC = nullptr;
};

}  // namespace

// The canvas must be a TControlCanvas: the static_casts in the methods below depend on it.
TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

// Gives the window's DC back while the control and its widget still exist; ~TWinControl destroys
// the widget afterwards.
TCustomControl::~TCustomControl() { static_cast<TControlCanvas&>(*FCanvas).FreeWindowHandle(); }

TCanvas& TCustomControl::Canvas() { return *FCanvas; }

void TCustomControl::Paint() {}

// Drops the DC held for drawing outside painting, so that the next CreateHandle fetches a fresh
// one.
void TCustomControl::ImageChanged() { static_cast<TControlCanvas&>(*FCanvas).FreeWindowHandle(); }

void TCustomControl::PaintWindow(HDC dc) {
  auto& canvas = static_cast<TControlCanvas&>(*FCanvas);
  // A DC fetched earlier is released first; otherwise FWindowDC would still be set while the
  // canvas draws on the paint DC.
  canvas.FreeWindowHandle();
  canvas.SetHandle(dc);
  Paint();
  // The paint DC belongs to the sender of the message, so it is detached without being released,
  // and later drawing cannot reach it.
  canvas.SetHandle(nullptr);
}
