/*
 * Answers window-style calls for keys, mouse capture, cursor, caret, scroll bars, input method
 * text and dropped files on top of the toolkit. An event filter on the application records presses
 * and cursor positions in one shared state, which the query functions read later. The caret is
 * also kept there as plain data: each change marks the affected widget area for repainting and a
 * timer flips its blink phase. Scroll and composition settings are stored in the control's widget,
 * while input contexts live in a map by window. Window handles are checked before they are used as
 * controls.
 */
#include "platform/qt/input.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "platform/qt/message_queue.h"
#include "platform/qt/qt_internal.h"

namespace {

struct TInputState {
  std::array<bool, 256> AsyncDown{};
  // Set when the left button goes from up to down and cleared by the next GetAsyncKeyState for it,
  // so a click that ended between two polls is still noticed.
  bool PrimaryPressedSince = false;
  HWND Capture = nullptr;
  // False until a position has been noted; until then GetCursorPos asks the toolkit if it is
  // running.
  bool HaveCursor = false;
  QPoint Cursor;
  TCaretState Caret;
  UINT BlinkTime = 0;  // 0: the toolkit's
  std::unique_ptr<QTimer> BlinkTimer;
};

TInputState& S() {
  static TInputState state;
  return state;
}

// The handle is checked before the cast, so one that is no longer a window gives null instead of a
// stale pointer.
TWinControl* ControlOf(HWND window) {
  return IsWindow(window) ? static_cast<TWinControl*>(window) : nullptr;
}

TControlWidget* WidgetOf(HWND window) {
  TWinControl* c = ControlOf(window);
  return c ? TControlAccess::WidgetOf(c) : nullptr;
}

// The mask keeps the index inside the 256 entries. The old state is tested before it is
// overwritten, so only a change from up to down counts as a new press; the same event seen twice
// adds nothing.
void NoteAsync(int vk, bool down) {
  vk &= 0xFF;
  if (vk == VK_LBUTTON && down && !S().AsyncDown[vk]) S().PrimaryPressedSince = true;
  S().AsyncDown[static_cast<size_t>(vk)] = down;
}

// 0 means a button that is not tracked, and the caller then leaves the key table alone.
int ButtonKey(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return VK_LBUTTON;
    case Qt::RightButton: return VK_RBUTTON;
    case Qt::MiddleButton: return VK_MBUTTON;
    default: return 0;
  }
}

// Sees every key and button press of the program before its receiver.
class TInputWatcher : public QObject {
public:
  // Only records and returns false throughout, so the events go on to their receivers.
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Show: {
        // A pop-up (an open list, a menu) or a modal window takes the
        // mouse: a capture held from a press whose release went there
        // would otherwise steer the next clicks, in any window, to the
        // control that held it.
        auto* w = qobject_cast<QWidget*>(watched);
        if (w != nullptr && w->isWindow() && (w->windowType() == Qt::Popup || w->isModal()))
          S().Capture = nullptr;
        break;
      }
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool down = e->type() == QEvent::KeyPress;
        if (k->key() == Qt::Key_Escape) NoteAsync(VK_ESCAPE, down);
        if (k->key() == Qt::Key_Shift) NoteAsync(VK_SHIFT, down);
        if (k->key() == Qt::Key_Control) NoteAsync(VK_CONTROL, down);
        if (k->key() == Qt::Key_Alt) NoteAsync(VK_MENU, down);
        break;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        // The toolkit sends a double click in place of the second press, so everything but a
        // release counts as down.
        if (int vk = ButtonKey(m->button()))
          NoteAsync(vk, e->type() != QEvent::MouseButtonRelease);
        NoteCursorPos(m->globalPosition().toPoint());
        break;
      }
      case QEvent::MouseMove:
        NoteCursorPos(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
        break;
      default:
        break;
    }
    return false;
  }
};

void UpdateCaretArea() {
  if (TControlWidget* w = WidgetOf(S().Caret.Owner)) w->UpdateCaretArea();
}

// Where the caret is not drawn (hidden, or in the dark phase of its blink)
// the window shows nothing of it that a move, a new caret or its end must
// take away.
void UpdateShownCaretArea() {
  const TCaretState& c = S().Caret;
  if (c.HideCount == 0 && c.PhaseOn) UpdateCaretArea();
}

// Starts the blink afresh in its lit phase, so a caret that has just moved or appeared is visible
// at once. The timer is made on first need and only while an application object exists. It is
// stopped when there is no caret or when the blink time is 65535 or more, which leaves the caret
// steadily lit.
void RestartBlink() {
  S().Caret.PhaseOn = true;
  if (QCoreApplication::instance() == nullptr) return;
  if (!S().BlinkTimer) {
    S().BlinkTimer = std::make_unique<QTimer>();
    QObject::connect(S().BlinkTimer.get(), &QTimer::timeout, [] {
      RunGuarded([] {
        S().Caret.PhaseOn = !S().Caret.PhaseOn;
        // Repaints after the flip in both directions, since going dark has to wipe the caret just
        // as going lit has to draw it. A hidden caret keeps its phase running without repaints.
        if (S().Caret.HideCount == 0) UpdateCaretArea();
      });
    });
  }
  const UINT blink = GetCaretBlinkTime();
  if (S().Caret.Owner != nullptr && blink < 65535)
    S().BlinkTimer->start(static_cast<int>(blink));
  else
    S().BlinkTimer->stop();
}

}  // namespace

// Can be called repeatedly; it installs one watcher per application object. The application owns
// the watcher, and its destruction clears the pointer so that a later application gets a new one.
void EnsureInputWatcher() {
  static TInputWatcher* watcher = nullptr;
  if (watcher != nullptr || QCoreApplication::instance() == nullptr) return;
  watcher = new TInputWatcher;
  watcher->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(watcher);
  QObject::connect(watcher, &QObject::destroyed, [] { watcher = nullptr; });
}

// The shared state is static and would otherwise keep the timer past the end of the application.
// The next RestartBlink makes a new one if needed.
void ReleaseCaretTimer() { S().BlinkTimer.reset(); }

void NoteCursorPos(const QPoint& global) {
  S().HaveCursor = true;
  S().Cursor = global;
}

// The top bit says the key is down now, the lowest bit that the left button was pressed since the
// last query. Asking uses up that second bit: after a quick press and release the first call gives
// 1 and the next gives 0.
SHORT GetAsyncKeyState(int vk) {
  vk &= 0xFF;
  SHORT result = S().AsyncDown[static_cast<size_t>(vk)] ? static_cast<SHORT>(0x8000) : 0;
  if (vk == VK_LBUTTON) {
    if (S().PrimaryPressedSince) result = static_cast<SHORT>(result | 1);
    S().PrimaryPressedSince = false;
  }
  return result;
}

void SetAsyncKeyState(int vk, bool down) { NoteAsync(vk, down); }

// A handle that is no window clears the capture, just as null does.
HWND SetCapture(HWND window) {
  const HWND previous = S().Capture;
  S().Capture = IsWindow(window) ? window : nullptr;
  return previous;
}

bool ReleaseCapture() {
  S().Capture = nullptr;
  return true;
}

HWND GetCapture() {
  // The holder may have been destroyed since it took the capture, so a dead handle is dropped here
  // before it is returned.
  if (S().Capture != nullptr && !IsWindow(S().Capture)) S().Capture = nullptr;
  return S().Capture;
}

bool GetCursorPos(POINT* point) {
  if (point == nullptr) return false;
  // The noted position wins over the toolkit's, so callers see the place of the last event handled
  // or of the last SetCursorPos. With nothing noted and no application this is the origin.
  QPoint p = S().HaveCursor || QGuiApplication::instance() == nullptr ? S().Cursor : QCursor::pos();
  *point = {p.x(), p.y()};
  return true;
}

bool SetCursorPos(int x, int y) {
  NoteCursorPos(QPoint(x, y));
  if (QGuiApplication::instance() != nullptr) QCursor::setPos(x, y);
  return true;
}

UINT GetDoubleClickTime() {
  if (QGuiApplication::instance() == nullptr) return 500;
  return static_cast<UINT>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

// Values come from the toolkit where it is running; the numbers beside them are fallbacks for use
// without an application. An unknown index gives 0.
int GetSystemMetrics(int index) {
  const bool gui = QGuiApplication::instance() != nullptr;
  const QScreen* screen = gui ? QGuiApplication::primaryScreen() : nullptr;
  const QStyle* style = QApplication::instance() != nullptr ? QApplication::style() : nullptr;
  switch (index) {
    case SM_CXSCREEN: return screen ? screen->geometry().width() : 1920;
    case SM_CYSCREEN: return screen ? screen->geometry().height() : 1080;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 17;
    case SM_CYCAPTION: return style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_SWAPBUTTON: return 0;  // the toolkit reports buttons as pressed
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return gui ? QGuiApplication::styleHints()->startDragDistance() : 4;
    case SM_MOUSEWHEELPRESENT: return 1;
    default: return 0;
  }
}

// ---- Caret ----

const TCaretState& CaretState() { return S().Caret; }

bool CreateCaret(HWND window, void*, int width, int height) {
  if (!IsWindow(window)) return false;
  // Must run before the owner and size change, because it repaints the place of the caret being
  // replaced.
  UpdateShownCaretArea();
  TCaretState& c = S().Caret;
  c.Owner = window;
  c.Width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.Height = height > 0 ? height : 16;
  // A new caret starts hidden, and one ShowCaret makes it appear.
  c.HideCount = 1;
  RestartBlink();
  return true;
}

bool DestroyCaret() {
  if (S().Caret.Owner == nullptr) return false;
  // The old area can be found only while the state still holds the owner and position.
  UpdateShownCaretArea();
  S().Caret = TCaretState();
  RestartBlink();
  return true;
}

// Undoes one HideCaret; the caret appears only when the count reaches 0. After CreateCaret (1) and
// HideCaret (2), the first call leaves 1 and still shows nothing, the second reaches 0. A null
// window stands for the current owner, and a caret already shown gives false.
bool ShowCaret(HWND window) {
  TCaretState& c = S().Caret;
  if (c.Owner == nullptr || (window != nullptr && window != c.Owner) || c.HideCount == 0)
    return false;
  if (--c.HideCount == 0) {
    RestartBlink();
    UpdateCaretArea();
  }
  return true;
}

bool HideCaret(HWND window) {
  TCaretState& c = S().Caret;
  if (c.Owner == nullptr || (window != nullptr && window != c.Owner)) return false;
  // Repaint before counting up: with the count above 0 this call would do nothing and the drawn
  // caret would stay on the screen.
  UpdateShownCaretArea();
  ++c.HideCount;
  return true;
}

bool SetCaretPos(int x, int y) {
  TCaretState& c = S().Caret;
  if (c.Owner == nullptr) return false;
  // Two areas need repainting: the old place here, if the caret is drawn there, and the new one
  // after the blink restart has lit the phase again.
  UpdateShownCaretArea();
  c.X = x;
  c.Y = y;
  RestartBlink();
  UpdateShownCaretArea();
  return true;
}

bool GetCaretPos(POINT* point) {
  if (point == nullptr || S().Caret.Owner == nullptr) return false;
  *point = {S().Caret.X, S().Caret.Y};
  return true;
}

// A time set by SetCaretBlinkTime goes first. The toolkit gives the length of a full on and off
// cycle, so half of it is one phase: 1060 gives 530. A cycle of 0 or less means no blinking and
// becomes 65535, which RestartBlink takes as a reason to stop the timer.
UINT GetCaretBlinkTime() {
  if (S().BlinkTime != 0) return S().BlinkTime;
  if (QGuiApplication::instance() == nullptr) return 530;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  return flash <= 0 ? 65535u : static_cast<UINT>(flash / 2);
}

bool SetCaretBlinkTime(UINT milliseconds) {
  if (milliseconds == 0) return false;
  S().BlinkTime = milliseconds;
  RestartBlink();
  return true;
}

// ---- Scroll bars ----

namespace {

// Repairs the range first, then the page, then the positions, as each limit depends on the one
// before. The last position leaves a full page in view: with 0 to 99 and a page of 10 it is 90, so
// 95 becomes 90. A page of 0 allows positions up to 99, and a page as large as the range pins the
// position to the minimum.
void ClampScroll(SCROLLINFO& s) {
  if (s.nMax < s.nMin) s.nMax = s.nMin;
  const int range = s.nMax - s.nMin + 1;
  if (s.nPage > static_cast<UINT>(range)) s.nPage = static_cast<UINT>(range);
  const int highest = s.nMax - std::max(static_cast<int>(s.nPage) - 1, 0);
  s.nPos = std::clamp(s.nPos, s.nMin, std::max(highest, s.nMin));
  s.nTrackPos = std::clamp(s.nTrackPos, s.nMin, std::max(highest, s.nMin));
}

}  // namespace

int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, bool) {
  TControlWidget* w = WidgetOf(window);
  if (w == nullptr || info == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  SCROLLINFO& s = w->ScrollInfo(bar);
  if (info->fMask & SIF_RANGE) {
    s.nMin = info->nMin;
    s.nMax = info->nMax;
  }
  if (info->fMask & SIF_PAGE) s.nPage = info->nPage;
  if (info->fMask & SIF_POS) s.nPos = info->nPos;
  // Runs whatever the mask holds, since a smaller range or a larger page can push the stored
  // position out of bounds. The returned position may therefore differ from the one asked for.
  ClampScroll(s);
  w->SyncBar(bar);
  return s.nPos;
}

// Fills only the fields named in the caller's mask and leaves the others as they were.
bool GetScrollInfo(HWND window, int bar, SCROLLINFO* info) {
  TControlWidget* w = WidgetOf(window);
  if (w == nullptr || info == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return false;
  const SCROLLINFO& s = w->ScrollInfo(bar);
  const UINT mask = info->fMask;
  if (mask & SIF_RANGE) {
    info->nMin = s.nMin;
    info->nMax = s.nMax;
  }
  if (mask & SIF_PAGE) info->nPage = s.nPage;
  if (mask & SIF_POS) info->nPos = s.nPos;
  if (mask & SIF_TRACKPOS) info->nTrackPos = s.nTrackPos;
  return true;
}

int GetScrollPos(HWND window, int bar) {
  SCROLLINFO s;
  s.fMask = SIF_POS;
  return GetScrollInfo(window, bar, &s) ? s.nPos : 0;
}

// Returns the position from before the change, unlike SetScrollInfo, which returns the new one.
int SetScrollPos(HWND window, int bar, int pos, bool redraw) {
  const int previous = GetScrollPos(window, bar);
  SCROLLINFO s;
  s.fMask = SIF_POS;
  s.nPos = pos;
  SetScrollInfo(window, bar, &s, redraw);
  return previous;
}

bool ShowScrollBar(HWND window, int bar, bool show) {
  TControlWidget* w = WidgetOf(window);
  if (w == nullptr) return false;
  if (bar == SB_HORZ || bar == SB_BOTH) w->SetBarVisible(SB_HORZ, show);
  if (bar == SB_VERT || bar == SB_BOTH) w->SetBarVisible(SB_VERT, show);
  return true;
}

// ---- Input method ----

struct TInputContext {
  // ImmReleaseContext compares this with its argument to tell whether the context belongs to that
  // window.
  HWND Window = nullptr;
  std::u16string Result;
};

namespace {
// Owns the contexts. Each sits behind its own pointer, so a handle given out stays valid while
// other windows are added, until ForgetInputContext removes its entry.
std::map<HWND, std::unique_ptr<TInputContext>>& Contexts() {
  static std::map<HWND, std::unique_ptr<TInputContext>> contexts;
  return contexts;
}
}  // namespace

void SetCompositionResult(HWND window, const std::u16string& text) {
  auto& slot = Contexts()[window];
  if (!slot) slot = std::make_unique<TInputContext>(TInputContext{window, {}});
  slot->Result = text;
}

void ForgetInputContext(HWND window) { Contexts().erase(window); }

// Makes the context on first use and gives the same one on later calls for that window.
HIMC ImmGetContext(HWND window) {
  if (!IsWindow(window)) return nullptr;
  auto& slot = Contexts()[window];
  if (!slot) slot = std::make_unique<TInputContext>(TInputContext{window, {}});
  return slot.get();
}

// Frees nothing; it only reports whether the pair matches, and the context stays in the map with
// its result text.
bool ImmReleaseContext(HWND window, HIMC context) {
  return context != nullptr && context->Window == window;
}

bool ImmSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form) {
  if (context == nullptr || form == nullptr) return false;
  TControlWidget* w = WidgetOf(context->Window);
  if (w == nullptr) return false;
  w->Composition = *form;
  // The input method asks for the cursor rectangle again only when told to, and only the focused
  // widget's matters.
  if (QGuiApplication::instance() != nullptr && w->hasFocus())
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
  return true;
}

// Sizes are in bytes, not characters. A null buffer or a size of 0 asks for the length needed. The
// composition in progress is reported as empty (0), and other kinds of text give -1.
int32_t ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD size) {
  if (context == nullptr) return -1;
  if (index != static_cast<DWORD>(GCS_RESULTSTR)) return index == static_cast<DWORD>(GCS_COMPSTR) ? 0 : -1;
  const auto bytes = static_cast<int32_t>(context->Result.size() * sizeof(char16_t));
  if (buffer == nullptr || size == 0) return bytes;
  // Rounded down to whole characters: with 6 bytes of text and room for 5, 4 bytes are copied. No
  // terminator is added.
  const DWORD copied = std::min<DWORD>(size, static_cast<DWORD>(bytes)) & ~1u;
  std::memcpy(buffer, context->Result.data(), copied);
  return static_cast<int32_t>(copied);
}

// ---- Dropped files ----

struct TDropFiles {
  std::vector<std::u16string> Files;
  POINT Point{0, 0};
  bool InClient = true;
};

// The caller owns the result, and DragFinish has to be called once to free it.
HDROP MakeDropFiles(std::vector<std::u16string> files, POINT point, bool inClient) {
  return new TDropFiles{std::move(files), point, inClient};
}

void DragAcceptFiles(HWND window, bool accept) {
  if (TWinControl* c = ControlOf(window)) {
    // The widget used on the next line may not exist yet, so it is made first.
    c->HandleNeeded();
    TControlAccess::WidgetOf(c)->SetAcceptFiles(accept);
  }
}

// Index 0xFFFFFFFF asks for the number of files, and a null buffer for the length of a name
// without its terminator, so a caller needs room for one more.
UINT DragQueryFileW(HDROP drop, UINT index, char16_t* buffer, UINT size) {
  if (drop == nullptr) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(drop->Files.size());
  if (index >= drop->Files.size()) return 0;
  const std::u16string& file = drop->Files[index];
  if (buffer == nullptr) return static_cast<UINT>(file.size());
  if (size == 0) return 0;
  // One place is kept for the terminator: a size of 4 takes three characters of a longer name and
  // returns 3.
  const UINT count = std::min<UINT>(size - 1, static_cast<UINT>(file.size()));
  std::copy_n(file.data(), count, buffer);
  buffer[count] = 0;
  return count;
}

// The point is written even when the drop fell outside the client area; a false result then tells
// the caller so.
bool DragQueryPoint(HDROP drop, POINT* point) {
  if (drop == nullptr || point == nullptr) return false;
  *point = drop->Point;
  return drop->InClient;
}

void DragFinish(HDROP drop) { delete drop; }
