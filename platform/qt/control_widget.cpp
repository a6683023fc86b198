// The widget of a control: toolkit events in, the client image out.
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QGestureEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "platform/gdi/raster_dc.h"
#include "platform/gdi/region.h"
#include "platform/graphics/colors.h"
#include "platform/qt/message_queue.h"
#include "platform/qt/qt_internal.h"

namespace {

// The virtual key of a toolkit key; 0 for keys without one.
WORD VirtualKeyOf(const QKeyEvent* e) {
  const int key = e->key();
  const bool keypad = e->modifiers() & Qt::KeypadModifier;
  // Letters, digits and function keys run in step in both numberings, so an offset does. A digit
  // from the keypad gets its own code: keypad 5 gives VK_NUMPAD0 + 5, the 5 of the main row gives
  // '5'.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WORD>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return static_cast<WORD>((keypad ? VK_NUMPAD0 : '0') + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<WORD>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    // Shift+Tab arrives from the toolkit as Backtab. Both are the one Tab key here; that Shift was
    // down travels in the input state.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : '8';
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    // The toolkit names the character, a virtual key names the key: the plain and the shifted
    // character of one key on a US keyboard give the same code.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_Less:
    case Qt::Key_Greater: return VK_OEM_102;
    // QueueKey still queues a key without a code when it carries text.
    default: return 0;
  }
}

// Keys whose message carries the extended bit. The right Ctrl and Alt share their virtual key with
// the left ones, so QueueKey has to tell those apart itself.
bool ExtendedKey(WORD vk) {
  switch (vk) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT: case VK_UP:
    case VK_RIGHT: case VK_DOWN: case VK_INSERT: case VK_DELETE: case VK_DIVIDE:
      return true;
    default:
      return false;
  }
}

// The button and modifier flags a mouse message carries in wParam. Alt has no flag among them; it
// goes along in the input state instead.
WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  WPARAM k = 0;
  if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
  if (buttons & Qt::RightButton) k |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) k |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) k |= MK_CONTROL;
  return k;
}

// Client coordinates start inside the frame: with a frame of 2, the widget's point (2, 2) is the
// client's (0, 0).
QRegion ClientRegionOf(const QRegion& widgetRegion, int frame) {
  return widgetRegion.translated(-frame, -frame);
}

// Window contexts handed out by GetDC.
std::unordered_set<HDC>& WindowContexts() {
  static std::unordered_set<HDC> contexts;
  return contexts;
}

}  // namespace

// ---- Window contexts ----

HDC WindowGetDC(HWND window) {
  // The control may have no widget yet, so it is made first. The context draws on the widget's
  // lasting image, so what is drawn outside a paint is still there at the next one.
  if (!IsWindow(window)) return nullptr;
  auto* control = static_cast<TWinControl*>(window);
  control->HandleNeeded();
  TControlWidget* widget = TControlAccess::WidgetOf(control);
  if (widget == nullptr) return nullptr;
  HDC dc = new TRasterDC(widget->Surface(), 96, 96, DT_RASDISPLAY);
  WindowContexts().insert(dc);
  // This only schedules a repaint, which comes later from the event loop and so shows what the
  // caller draws in the meantime. WindowReleaseDC asks again for callers that hold the context
  // longer.
  widget->PresentClient();
  return dc;
}

int WindowReleaseDC(HWND window, HDC dc) {
  // Only contexts handed out by WindowGetDC and not yet released are deleted; a second release, or
  // another kind of context, answers 0.
  if (WindowContexts().erase(dc) == 0) return 0;
  cairo_surface_flush(static_cast<TRasterDC*>(dc)->SourceSurface());
  delete dc;
  // The window may have gone while the context was held, so it is looked up again before its
  // widget is asked to repaint.
  if (IsWindow(window))
    if (TControlWidget* w = TControlAccess::WidgetOf(static_cast<TWinControl*>(window)))
      w->PresentClient();
  return 1;
}

// ---- TControlWidget ----

TControlWidget::TControlWidget(TWinControl* control, QWidget* parent)
    : QWidget(parent), FControl(control) {
  // The toolkit does not clear the background before a paint, so paintEvent has to cover what it
  // is asked for.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled);
  // Each key press comes as an event of its own; with compression on, the toolkit could merge
  // several into one event with a longer text.
  setAttribute(Qt::WA_KeyCompression, false);
  setMouseTracking(true);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  grabGesture(Qt::PinchGesture);
  grabGesture(Qt::PanGesture);
  setAcceptDrops(true);
  setObjectName(QString::fromUtf16(control->Name().data(),
                                   static_cast<qsizetype>(control->Name().size())));
}

// While an image is held, releasing it reports to the control, so FControl must still be alive
// here.
TControlWidget::~TControlWidget() { ReleaseSurface(); }

// The client area in widget coordinates: what the frame and the visible bars leave. A widget 200
// wide with a frame of 2 and a vertical bar of 15 has 200 - 4 - 15 = 181. A widget too small for
// its frame gives 0, not a negative size.
QRect TControlWidget::ClientArea() const {
  int w = width() - 2 * FFrame, h = height() - 2 * FFrame;
  if (FBarShown[SB_VERT] && FBars[SB_VERT]) w -= FBars[SB_VERT]->sizeHint().width();
  if (FBarShown[SB_HORZ] && FBars[SB_HORZ]) h -= FBars[SB_HORZ]->sizeHint().height();
  return QRect(FFrame, FFrame, std::max(w, 0), std::max(h, 0));
}

void TControlWidget::SetFrame(int width) {
  // Set first, since the layout of the bars and the size of the next image both follow from it
  // through ClientArea.
  FFrame = width;
  LayoutBars();
  ReleaseSurface();
  update();
}

// Gives the client image, making it when there is none or when its size no longer fits. The widget
// keeps ownership, and the pointer holds only until ReleaseSurface. An empty client area still
// gets an image of 1 by 1, so callers have something to draw on.
cairo_surface_t* TControlWidget::Surface() {
  const QRect client = ClientArea();
  const int w = std::max(client.width(), 1), h = std::max(client.height(), 1);
  if (FSurface && (cairo_image_surface_get_width(FSurface) != w ||
                   cairo_image_surface_get_height(FSurface) != h))
    ReleaseSurface();
  if (FSurface == nullptr) {
    FSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(FSurface);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    cairo_set_source_rgb(cr, GetRValue(window) / 255.0, GetGValue(window) / 255.0,
                         GetBValue(window) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // A new image holds nothing but the window colour, so the control has to paint the whole of
    // it.
    FInvalid = QRegion(0, 0, w, h);
  }
  return FSurface;
}

void TControlWidget::ReleaseSurface() {
  if (FSurface == nullptr) return;
  // The control is told while the image still exists; the next call of Surface makes a new one.
  TControlAccess::ImageChanged(FControl);
  cairo_surface_destroy(FSurface);
  FSurface = nullptr;
}

// Takes client coordinates. The area is added to what the control must paint again, and the
// toolkit is asked for a paint event there. Parts outside the client are cut off, and nothing
// happens if nothing is left.
void TControlWidget::InvalidateClient(const QRegion& region) {
  const QRect client = ClientArea();
  const QRegion clipped = region.intersected(QRect(0, 0, client.width(), client.height()));
  if (clipped.isEmpty()) return;
  FInvalid += clipped;
  update(clipped.translated(FFrame, FFrame));
}

// Shows the image again without asking the control to paint: the area goes into FPresentOnly and
// not into FInvalid, which is what paintEvent hands to the control.
void TControlWidget::PresentClient() {
  const QRect client = ClientArea();
  FPresentOnly += QRect(0, 0, client.width(), client.height());
  update(client);
}

// Paints before returning, where update would wait for the event loop. A hidden widget keeps its
// marks for later.
void TControlWidget::UpdateNow() {
  if (!HasPending() || !isVisible()) return;
  repaint((FInvalid + FPresentOnly).translated(FFrame, FFrame));
}

void TControlWidget::SetAcceptFiles(bool accept) { FAcceptFiles = accept; }

void TControlWidget::SetRefusesFocus(bool refuses) {
  // Nothing to undo. Otherwise the old connection goes first, so that refusing twice does not
  // leave two followers.
  if (!refuses && !FFocusFollower) return;
  QObject::disconnect(FFocusFollower);
  setFocusProxy(nullptr);
  if (!refuses) return;
  // On a click the toolkit looks up the parents for one that takes the
  // focus, and stops at one whose proxy has it. With the window's focused
  // part as the proxy, a click here leaves the focus with that part.
  auto follow = [this](QWidget* now) {
    // Focus that is lost, on this widget, in another window or inside this widget leaves the proxy
    // as it is.
    if (now == nullptr || now == this || now->window() != window() || isAncestorOf(now)) return;
    // If the proxies of the focused widget lead back to this one, taking it as the proxy would
    // close a circle.
    for (QWidget* p = now; p != nullptr; p = p->focusProxy())
      if (p == this) return;
    setFocusProxy(now);
  };
  // The signal tells only of later changes, so the present focus is taken up by hand.
  follow(QApplication::focusWidget());
  FFocusFollower = QObject::connect(qApp, &QApplication::focusChanged, this,
                                    [follow](QWidget*, QWidget* now) { follow(now); });
}

// Asks for a repaint of the caret's rectangle alone. The control's drawing is not marked invalid,
// since the caret is not part of the image.
void TControlWidget::UpdateCaretArea() {
  const TCaretState& c = CaretState();
  if (c.Owner != FControl) return;
  update(QRect(c.X + FFrame, c.Y + FFrame, c.Width, c.Height));
}

void TControlWidget::paintEvent(QPaintEvent* event) {
  const QRegion region = event->region();
  const QRect client = ClientArea();
  // The frame first.
  FDrawFrame = false;
  bool failed = false;
  if (FFrame > 0 && !QRegion(client).contains(region.boundingRect())) {
    try {
      FControl->Perform(WM_NCPAINT, 1, 0);
    } catch (...) {
      failed = true;
      PaintFailed(std::current_exception());
    }
  }

  // Must come before FInvalid is read: a newly made image marks itself invalid as a whole.
  cairo_surface_t* surface = Surface();
  const QRegion clientPart =
      ClientRegionOf(region, FFrame).intersected(QRect(0, 0, client.width(), client.height()));
  // The image keeps what was drawn on it, so only what was marked for
  // painting asks the control to paint; the rest is shown as it is.
  const QRegion toPaint = FInvalid.intersected(clientPart);
  // Taken off before the control paints, so that whatever it invalidates while painting stays
  // marked for the next paint.
  FInvalid -= clientPart;
  FPresentOnly -= clientPart;
  if (!toPaint.isEmpty()) {
    try {
      PaintClient(surface, toPaint);
      // A frame that failed in this same event keeps its record; clearing it here would let the
      // same failure be shown again on the next repaint.
      if (!failed) FPaintFailure.reset();
    } catch (...) {
      PaintFailed(std::current_exception());
    }
    cairo_surface_flush(surface);
  }

  QPainter painter(this);
  painter.setClipRegion(region);
  if (FDrawFrame) {
    const COLORREF c = GetSysColor(COLOR_BTNSHADOW);
    painter.setPen(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    // A one-pixel pen draws the right and bottom lines at the rectangle's far edge, so a widget
    // 200 wide needs a rectangle of 199 for the line to fall on its last column, 199.
    painter.drawRect(QRect(0, 0, width() - 1, height() - 1));
  }
  // The square where the two scroll bars meet belongs to neither: it takes
  // the colour of the bars' faces (the widget paints opaquely, so it would
  // otherwise show whatever the screen held).
  if (FBarShown[SB_VERT] && FBars[SB_VERT] && FBarShown[SB_HORZ] && FBars[SB_HORZ]) {
    // QRect::right is the last column inside, so right + 1 is where the vertical bar begins, and
    // bottom + 1 likewise where the horizontal one does.
    const COLORREF c = GetSysColor(COLOR_BTNFACE);
    painter.fillRect(QRect(client.right() + 1, client.bottom() + 1,
                           FBars[SB_VERT]->sizeHint().width(), FBars[SB_HORZ]->sizeHint().height()),
                     QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
  }
  // Cairo may hold back drawing; it must be finished before the pixels are read directly.
  cairo_surface_flush(surface);
  // The image is shown where it lies; no copy of its pixels is made.
  const QImage image(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                     cairo_image_surface_get_height(surface),
                     cairo_image_surface_get_stride(surface), QImage::Format_RGB32);
  painter.setClipRegion(region.intersected(client));
  painter.drawImage(client.topLeft(), image);
  const TCaretState& caret = CaretState();
  // The caret goes on the screen over the image and not into it, so a repaint without it is enough
  // to take it away. White combined by exclusive-or inverts what lies beneath, which keeps the
  // caret visible on light and dark alike.
  if (caret.Owner == FControl && caret.HideCount == 0 && caret.PhaseOn) {
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(QRect(caret.X + FFrame, caret.Y + FFrame, caret.Width, caret.Height),
                     Qt::white);
  }
}

// Has the control draw the given client area on the image: first the background, then the
// contents, both through one context clipped to that area.
void TControlWidget::PaintClient(cairo_surface_t* surface, const QRegion& toPaint) {
  TRasterDC dc(surface, 96, 96, DT_RASDISPLAY);
  // Painting sees only what is to be painted.
  HRGN clip = nullptr;
  for (const QRect& r : toPaint) {
    // QRect's right and bottom are inside the rectangle, a region's are just past it: columns 10
    // to 14 become 10 and 15.
    HRGN part = CreateRectRgn(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    if (clip == nullptr) {
      clip = part;
    } else {
      CombineRgn(clip, clip, part, RGN_OR);
      DeleteObject(part);
    }
  }
  // Frees the region on the way out, also when a handler of the control throws.
  struct TClipOwner {
    HRGN Region;
    ~TClipOwner() { DeleteObject(Region); }
  } owner{clip};
  ExtSelectClipRgn(&dc, clip, RGN_COPY);
  // An answer of 0 means the control did not erase, so the background is filled with the window
  // colour for it.
  if (FControl->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), 0) == 0) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRgn(&dc, clip, brush);
    DeleteObject(brush);
  }
  // Pens, clips and other settings the control changes while painting are put back afterwards.
  SaveDC(&dc);
  FControl->Perform(WM_PAINT, reinterpret_cast<WPARAM>(&dc), 0);
  RestoreDC(&dc, -1);
}

void TControlWidget::PaintFailed(std::exception_ptr failure) {
  // What failed was taken off the region to be painted, so it is not
  // tried again until the control asks for it. A control that asks at once
  // and fails the same way would report on every repaint: a failure is
  // shown once until a paint of the control succeeds again. The box opens
  // after the paint is over, from the event loop.
  UnicodeString message = ExceptionMessage(failure);
  // Compared by text: the same message in a row is shown once, while a different one replaces the
  // record and is shown.
  if (FPaintFailure && *FPaintFailure == message) return;
  FPaintFailure = std::move(message);
  ShowExceptionLater(std::move(failure));
}

// The bars are placed and the old image dropped before the new client area is marked. All of it is
// to be painted, so nothing is left that needs showing only.
void TControlWidget::resizeEvent(QResizeEvent*) {
  LayoutBars();
  ReleaseSurface();
  const QRect client = ClientArea();
  FInvalid = QRegion(0, 0, client.width(), client.height());
  FPresentOnly = QRegion();
  if (isWindow()) {
    // The user or the window manager sized a window: the control follows.
    const QRect g = geometry();
    TControlAccess::SetBounds(FControl, g.x(), g.y(), g.width(), g.height());
  }
  // The size passed is that of the client area, without frame and bars.
  FControl->Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
}

void TControlWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Children parented after this widget was made have no widget of their
  // own yet: without one they would neither paint nor take the mouse.
  // Those already made receive their own show event.
  TControlAccess::MakeChildWindows(FControl);
}

// Whether the control takes a key. Arrows, Tab and Return are asked about through WM_GETDLGCODE;
// other keys are taken without asking.
bool TControlWidget::Wants(WORD vk) {
  // The four arrow codes follow one another: left, up, right, down.
  const bool arrow = vk >= VK_LEFT && vk <= VK_DOWN;
  if (!arrow && vk != VK_TAB && vk != VK_RETURN) return true;
  const LRESULT code = FControl->Perform(WM_GETDLGCODE, vk, 0);
  // Tab and the arrows each need their own answer: a control that wants
  // all keys (Return, Escape) still leaves Tab to the focus chain.
  if (arrow) return (code & DLGC_WANTARROWS) != 0;
  if (vk == VK_TAB) return (code & DLGC_WANTTAB) != 0;
  return (code & DLGC_WANTALLKEYS) != 0;
}

bool TControlWidget::event(QEvent* e) {
  // Every event of the widget comes through here (paint, size, keys,
  // mouse, focus, input method, context menu, drag and drop, gestures): a
  // handler of the control that fails is shown, and the program goes on.
  try {
    return ControlEvent(e);
  } catch (...) {
    Application().HandleException(FControl);
    // The event counts as handled, so it does not go on to a parent after the failure.
    return true;
  }
}

bool TControlWidget::ControlEvent(QEvent* e) {
  if (e->type() == QEvent::Gesture) return GestureEvent(static_cast<QGestureEvent*>(e));
  if (e->type() == QEvent::KeyPress) {
    // This has to happen before QWidget::event, which would use Tab to move the focus and not
    // deliver it to keyPressEvent.
    auto* k = static_cast<QKeyEvent*>(e);
    // Tab moves the focus unless the control takes it.
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && Wants(VK_TAB)) {
      QueueKey(k, true);
      return true;
    }
  }
  return QWidget::event(e);
}

// Turns a toolkit key event into a key message with its lParam, input state and characters, and
// queues it; the control handles it later, not during this call.
void TControlWidget::QueueKey(QKeyEvent* e, bool down) {
  const WORD vk = VirtualKeyOf(e);
  // Alt together with Ctrl does not make a system key, so characters typed with that pair arrive
  // as ordinary keys. F10 is a system key even without Alt.
  const bool alt = (e->modifiers() & Qt::AltModifier) && !(e->modifiers() & Qt::ControlModifier);
  const bool sys = alt || vk == VK_F10 || (vk == VK_MENU && !(e->modifiers() & Qt::ControlModifier));
  // Native key codes on X11 and Wayland lie 8 above the keyboard's scan codes: 38 becomes 30.
  // Codes of 8 and below give 0.
  int scan = static_cast<int>(e->nativeScanCode() > 8 ? e->nativeScanCode() - 8 : 0) & 0xFF;
  // Both Shift keys have one virtual key and neither gets the extended bit, so the scan code alone
  // tells them apart.
  if (vk == VK_SHIFT) scan = e->nativeVirtualKey() == 0xffe2 ? 0x36 : 0x2A;
  // The low word is the repeat count, 1; the scan code sits in bits 16 to 23. Scan code 30 gives
  // 0x001E0001.
  LPARAM lParam = 1 | (static_cast<LPARAM>(scan) << 16);
  if (ExtendedKey(vk) || (vk == VK_CONTROL && e->nativeVirtualKey() == 0xffe4) ||
      (vk == VK_MENU && e->nativeVirtualKey() == 0xffea))
    lParam |= KF_EXTENDED_BIT;
  if (e->modifiers() & Qt::AltModifier) lParam |= KF_ALTDOWN_BIT;
  // This bit says the key was down before the message, which holds for a repeat and for a release.
  if (e->isAutoRepeat() || !down) lParam |= KF_REPEAT_BIT;
  if (!down) lParam |= KF_UP_BIT;
  const UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  if (vk == 0 && e->text().isEmpty()) return;
  uint32_t state = InputStateOf(e->modifiers(), QApplication::mouseButtons());
  // A modifier's own key-down already counts it as down, its key-up not.
  if (vk == VK_SHIFT) state = down ? state | kInputShift : state & ~kInputShift;
  if (vk == VK_CONTROL) state = down ? state | kInputCtrl : state & ~kInputCtrl;
  if (vk == VK_MENU) state = down ? state | kInputAlt : state & ~kInputAlt;
  const QString text = e->text();
  std::u16string chars;
  // Of the control characters below a space only backspace, tab, return and escape are passed on;
  // the 0x03 that Ctrl+C may bring is left out.
  for (QChar c : text)
    if (c.unicode() >= 0x20 || c.unicode() == '\b' || c.unicode() == '\t' || c.unicode() == '\r' ||
        c.unicode() == 0x1b)
      chars += static_cast<char16_t>(c.unicode());
  // Return and the keypad's Enter both give one carriage return, whatever text the event brought.
  if (vk == VK_RETURN) chars = u"\r";
  QueueInputMessage(FControl, msg, vk, lParam, state, down ? chars : std::u16string());
}

void TControlWidget::keyPressEvent(QKeyEvent* e) {
  // Keys the control does not take go on to its parent.
  if (!Wants(VirtualKeyOf(e))) {
    e->ignore();
    return;
  }
  QueueKey(e, true);
}

void TControlWidget::keyReleaseEvent(QKeyEvent* e) {
  // The release asks the same question as the press, so a control that answers alike both times
  // gets both or neither.
  if (!Wants(VirtualKeyOf(e))) {
    e->ignore();
    return;
  }
  QueueKey(e, false);
}

void TControlWidget::QueueMouse(UINT msg, QMouseEvent* e, Qt::MouseButtons buttons) {
  // The position is kept in screen coordinates, and noted as the cursor's before the message is
  // queued.
  const QPoint global = e->globalPosition().toPoint();
  NoteCursorPos(global);
  QueuePointerMessage(FControl, msg, MouseKeys(buttons, e->modifiers()), global, true,
                      InputStateOf(e->modifiers(), buttons));
}

namespace {
UINT ButtonMessage(Qt::MouseButton b, int kind) {  // kind 0 down, 1 up, 2 double
  const UINT base = b == Qt::RightButton ? WM_RBUTTONDOWN
                    : b == Qt::MiddleButton ? WM_MBUTTONDOWN
                                            : WM_LBUTTONDOWN;
  // Down, up and double-click messages of a button are consecutive numbers, so kind is simply
  // added: WM_LBUTTONDOWN + 1 is WM_LBUTTONUP.
  return base + static_cast<UINT>(kind);
}
}  // namespace

void TControlWidget::mousePressEvent(QMouseEvent* e) {
  // The focus moves at once while the press is only queued, so the control is asked to take the
  // focus before it handles the click.
  if (FControl->TabStop() && FControl->CanFocus() && !FControl->Focused()) FControl->SetFocus();
  QueueMouse(ButtonMessage(e->button(), 0), e, e->buttons());
}

void TControlWidget::mouseReleaseEvent(QMouseEvent* e) {
  QueueMouse(ButtonMessage(e->button(), 1), e, e->buttons());
}

void TControlWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  // The toolkit sends a double click in place of the second press. A control without
  // csDoubleClicks gets it as a plain press, or it would miss every second quick click.
  QueueMouse(ButtonMessage(e->button(), FControl->ControlStyle().Contains(csDoubleClicks) ? 2 : 0),
             e, e->buttons());
}

void TControlWidget::mouseMoveEvent(QMouseEvent* e) { QueueMouse(WM_MOUSEMOVE, e, e->buttons()); }

void TControlWidget::wheelEvent(QWheelEvent* e) {
  const QPoint global = e->globalPosition().toPoint();
  NoteCursorPos(global);
  const WPARAM keys = MouseKeys(e->buttons(), e->modifiers());
  const uint32_t state = InputStateOf(e->modifiers(), e->buttons());
  const QPoint delta = e->angleDelta();
  // One event may turn both ways and then queues two messages. A wheel notch is 120 in both
  // systems, but sideways the signs are opposite: the toolkit counts left as positive,
  // WM_MOUSEHWHEEL right.
  if (delta.y() != 0)
    QueuePointerMessage(FControl, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(keys), delta.y()),
                        global, false, state);
  if (delta.x() != 0)
    QueuePointerMessage(FControl, WM_MOUSEHWHEEL, MAKEWPARAM(static_cast<int>(keys), -delta.x()),
                        global, false, state);
  e->accept();
}

void TControlWidget::enterEvent(QEnterEvent*) {
  QueueInputMessage(FControl, CM_MOUSEENTER, 0, 0, InputStateOf(QApplication::keyboardModifiers(), QApplication::mouseButtons()));
}

void TControlWidget::leaveEvent(QEvent*) {
  QueueInputMessage(FControl, CM_MOUSELEAVE, 0, 0, InputStateOf(QApplication::keyboardModifiers(), QApplication::mouseButtons()));
}

void TControlWidget::focusInEvent(QFocusEvent*) {
  // When the focus came through SetFocus the control already has it, and it is not set a second
  // time.
  if (GetFocus() != FControl) ::SetFocus(FControl);
  update(QRect(ClientArea()));
}

void TControlWidget::focusOutEvent(QFocusEvent* e) {
  // A popup such as a menu borrows the focus; the control remains the focused one meanwhile.
  if (e->reason() == Qt::PopupFocusReason) return;
  // If another control has taken the focus already, it must not be cleared.
  if (GetFocus() == FControl) ::SetFocus(nullptr);
}

void TControlWidget::inputMethodEvent(QInputMethodEvent* e) {
  // Only finished text is passed on; text still being composed queues nothing.
  const QString commit = e->commitString();
  if (!commit.isEmpty()) {
    const std::u16string text(reinterpret_cast<const char16_t*>(commit.utf16()),
                              static_cast<size_t>(commit.size()));
    const uint32_t state = InputStateOf(QApplication::keyboardModifiers(), QApplication::mouseButtons());
    QueueInputMessage(FControl, WM_IME_STARTCOMPOSITION, 0, 0, state);
    // wParam has room for the first UTF-16 unit only, so the whole text goes along as the last
    // argument.
    QueueInputMessage(FControl, WM_IME_COMPOSITION, text.front(), GCS_RESULTSTR, state, text);
    QueueInputMessage(FControl, WM_IME_ENDCOMPOSITION, 0, 0, state);
  }
  e->accept();
}

QVariant TControlWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle: {
      const TCaretState& caret = CaretState();
      QRect r;
      // Where the input method should put its window. With no style set it follows the caret; a
      // point gives a rectangle one pixel wide; the other styles use rcArea, moved to the current
      // position when that is forced. A height of 16 stands in when the caret belongs to another
      // control.
      switch (Composition.dwStyle & (CFS_POINT | CFS_RECT | CFS_FORCE_POSITION)) {
        case CFS_POINT:
          r = QRect(Composition.ptCurrentPos.x, Composition.ptCurrentPos.y, 1,
                    caret.Owner == FControl ? caret.Height : 16);
          break;
        case 0:
          r = caret.Owner == FControl ? QRect(caret.X, caret.Y, caret.Width, caret.Height)
                                      : QRect(0, 0, 1, 16);
          break;
        default: {
          const RECT& a = Composition.rcArea;
          r = QRect(a.left, a.top, a.right - a.left, a.bottom - a.top);
          if (Composition.dwStyle & CFS_FORCE_POSITION)
            r.moveTopLeft(QPoint(Composition.ptCurrentPos.x, Composition.ptCurrentPos.y));
        }
      }
      // The rectangles above are in client coordinates, the toolkit wants the widget's.
      return r.translated(FFrame, FFrame);
    }
    default:
      return QWidget::inputMethodQuery(query);
  }
}

void TControlWidget::contextMenuEvent(QContextMenuEvent* e) {
  // A menu asked for by keyboard has no mouse position; -1, -1 tells the control so.
  const LPARAM at = e->reason() == QContextMenuEvent::Keyboard
                        ? MAKELPARAM(-1, -1)
                        : MAKELPARAM(e->globalPos().x(), e->globalPos().y());
  QueueInputMessage(FControl, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(static_cast<HWND>(FControl)),
                    at, InputStateOf(e->modifiers(), QApplication::mouseButtons()));
  e->accept();
}

void TControlWidget::dragEnterEvent(QDragEnterEvent* e) { WidgetDragEvent(this, e, dsDragEnter); }

void TControlWidget::dragMoveEvent(QDragMoveEvent* e) { WidgetDragEvent(this, e, dsDragMove); }

void TControlWidget::dragLeaveEvent(QDragLeaveEvent*) { WidgetDragLeave(this); }

void TControlWidget::dropEvent(QDropEvent* e) { WidgetDropEvent(this, e); }

void TControlWidget::closeEvent(QCloseEvent* e) {
  // A window closes only when its control agrees; a child that is closed
  // merely hides. A question that fails keeps the window.
  e->ignore();
  if (!isWindow() || FControl->Perform(WM_CLOSE) != 0) e->accept();
}

// ---- Scroll bars ----

void TControlWidget::SetBarVisible(int bar, bool visible) {
  // A bar is made when first shown and kept afterwards; as a child of this widget it is deleted
  // with it. It refuses the focus, so scrolling leaves the focus where it is.
  if (visible && FBars[bar] == nullptr) {
    auto* b = new QScrollBar(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, this);
    b->setFocusPolicy(Qt::NoFocus);
    FBars[bar] = b;
    // These signals arise in the bar's own events, outside the catch of event, so failures are
    // guarded here.
    QObject::connect(b, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
      RunGuarded([&] { BarAction(bar, action); }, FControl);
    });
    QObject::connect(b, &QAbstractSlider::sliderReleased, this, [this, bar] {
      RunGuarded(
          [&] {
            const UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
            // The end of a drag: the final position, then the end of scrolling, then the bar is
            // set to where the control left it. The message carries only 16 bits of the position;
            // nTrackPos holds all of it.
            FControl->Perform(msg, MAKEWPARAM(SB_THUMBPOSITION, FScroll[bar].nTrackPos), 0);
            FControl->Perform(msg, SB_ENDSCROLL, 0);
            SyncBar(bar);
          },
          FControl);
    });
  }
  // An unchanged bar causes no new layout and no WM_SIZE, which also ends the round when a WM_SIZE
  // handler shows the same bar again.
  if (FBarShown[bar] == visible) return;
  FBarShown[bar] = visible;
  LayoutBars();
  ReleaseSurface();
  const QRect client = ClientArea();
  FInvalid = QRegion(0, 0, client.width(), client.height());
  update();
  // The widget keeps its size, but the client area has changed, so the control is told as after a
  // resize.
  FControl->Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
}

// Puts the bars just outside the client area, along its right and bottom edges. Each is as long as
// the client's side, which leaves the corner between them free.
void TControlWidget::LayoutBars() {
  const QRect client = ClientArea();
  if (FBars[SB_VERT]) {
    FBars[SB_VERT]->setVisible(FBarShown[SB_VERT]);
    FBars[SB_VERT]->setGeometry(client.right() + 1, client.top(),
                                FBars[SB_VERT]->sizeHint().width(), client.height());
  }
  if (FBars[SB_HORZ]) {
    FBars[SB_HORZ]->setVisible(FBarShown[SB_HORZ]);
    FBars[SB_HORZ]->setGeometry(client.left(), client.bottom() + 1, client.width(),
                                FBars[SB_HORZ]->sizeHint().height());
  }
}

void TControlWidget::SyncBar(int bar) {
  QScrollBar* b = FBars[bar];
  if (b == nullptr) return;
  const SCROLLINFO& s = FScroll[bar];
  // Without this, setting the values would send the bar's signals back as if the user had
  // scrolled.
  const QSignalBlocker block(b);
  // nMax is the last line, while the toolkit's maximum is the last position of the thumb, a page
  // less one lower: 0 to 99 with a page of 10 ends at 90. The result does not fall below nMin.
  b->setRange(s.nMin, std::max(s.nMax - std::max(static_cast<int>(s.nPage) - 1, 0), s.nMin));
  b->setPageStep(std::max(static_cast<int>(s.nPage), 1));
  b->setValue(s.nPos);
  b->setSliderPosition(s.nPos);
}

// Passes a user's step on the bar to the control as a scroll message. The toolkit has moved the
// slider position by now but not yet the value, so a drag can read the new position here, and
// other steps can still be taken back.
void TControlWidget::BarAction(int bar, int action) {
  QScrollBar* b = FBars[bar];
  WORD code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
  }
  const UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  if (code == SB_THUMBTRACK) {
    // Kept in full, since the high word of wParam cuts it to 16 bits. No SB_ENDSCROLL follows, as
    // the drag goes on until sliderReleased.
    FScroll[bar].nTrackPos = b->sliderPosition();
    FControl->Perform(msg, MAKEWPARAM(SB_THUMBTRACK, FScroll[bar].nTrackPos), 0);
    return;
  }
  FControl->Perform(msg, code, 0);
  FControl->Perform(msg, SB_ENDSCROLL, 0);
  // The control moves the bar itself (SetScrollInfo); the toolkit's own
  // step is undone.
  b->setSliderPosition(FScroll[bar].nPos);
}
