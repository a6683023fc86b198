#include "platform/qt/message_queue.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/qt/dialogs.h"
#include "platform/qt/qt_internal.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace {

struct TQueued {
  MSG Msg;
  bool Input = false;
  uint32_t State = 0;
  std::u16string Text;
  // Mouse input: Msg.hwnd is the control under the pointer, and Pointer
  // the point on the screen. The window that holds the capture when the
  // message leaves the queue receives it instead; with ClientPoint its
  // lParam is then the point in that window's client coordinates.
  bool FollowsCapture = false;
  bool ClientPoint = false;
  POINT Pointer{0, 0};
};

// Everything runs on the user-interface thread.
struct TQueueState {
  std::deque<TQueued> Posted;
  std::deque<TQueued> Input;
  bool DrainPosted = false;
  // The controls that exist, by their handle: a handle is looked up here
  // before it is used, so a stale one is never followed.
  std::unordered_map<HWND, TWinControl*> Live;
  // GetKeyState as of the message being handled: bit 0x80 down, 0x01
  // toggled.
  std::array<uint8_t, 256> Keys{};
  // The text of the key-down retrieved last, for TranslateMessage.
  MSG LastKeyDown;
  std::u16string LastKeyText;
  std::map<std::pair<HWND, uintptr_t>, std::unique_ptr<QTimer>> Timers;
};

TQueueState& Q() {
  static TQueueState state;
  return state;
}

// Drains the queue from the toolkit's event loop.
class TPump : public QObject {
public:
  static constexpr QEvent::Type kDrain = static_cast<QEvent::Type>(QEvent::User + 0x5A1);
  bool event(QEvent* e) override {
    if (e->type() != kDrain) return QObject::event(e);
    Q().DrainPosted = false;
    // What waits now, and what its handlers post, is dispatched; a handler
    // that keeps posting lets the toolkit run in between.
    size_t budget = Q().Posted.size() + Q().Input.size() + 4096;
    while (budget-- > 0) {
      MSG msg;
      if (!TakeNext(&msg)) break;
      DispatchTaken(msg);
    }
    if (!Q().Posted.empty() || !Q().Input.empty()) Schedule();
    return true;
  }
  static void Schedule();
  // The next message: posted ones go ahead of input.
  static bool TakeNext(MSG* msg);
  // Translates and dispatches a message taken from the queue. What its
  // handler raises is shown and ends that message only: the queue goes on.
  static void DispatchTaken(const MSG& msg);
};

TPump* Pump() {
  static TPump* pump = nullptr;
  if (pump == nullptr && QCoreApplication::instance() != nullptr) {
    pump = new TPump;
    // Goes with the application object.
    pump->setParent(QCoreApplication::instance());
    QObject::connect(pump, &QObject::destroyed, [] { pump = nullptr; });
  }
  return pump;
}

void TPump::Schedule() {
  if (Q().DrainPosted) return;
  if (TPump* p = Pump()) {
    Q().DrainPosted = true;
    QCoreApplication::postEvent(p, new QEvent(kDrain));
  }
}

void SetKey(int vk, bool down) {
  uint8_t& k = Q().Keys[static_cast<size_t>(vk & 0xFF)];
  if (down && !(k & 0x80)) k ^= 0x01;
  k = static_cast<uint8_t>(down ? (k | 0x80) : (k & ~0x80));
}

// The key state follows a message as it leaves the queue.
void NoteRetrieved(const TQueued& q) {
  if (!q.Input) return;
  SetKey(VK_SHIFT, q.State & kInputShift);
  SetKey(VK_CONTROL, q.State & kInputCtrl);
  SetKey(VK_MENU, q.State & kInputAlt);
  SetKey(VK_LBUTTON, q.State & kInputLeft);
  SetKey(VK_RBUTTON, q.State & kInputRight);
  SetKey(VK_MBUTTON, q.State & kInputMiddle);
  if (!(q.State & kInputShift)) {
    SetKey(VK_LSHIFT, false);
    SetKey(VK_RSHIFT, false);
  }
  if (!(q.State & kInputCtrl)) SetKey(VK_LCONTROL, false), SetKey(VK_RCONTROL, false);
  if (!(q.State & kInputAlt)) SetKey(VK_LMENU, false), SetKey(VK_RMENU, false);
  const UINT m = q.Msg.message;
  if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_SYSKEYUP) {
    const bool down = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    const int vk = static_cast<int>(q.Msg.wParam & 0xFF);
    SetKey(vk, down);
    const bool right = ((q.Msg.lParam >> 16) & 0xFF) == 0x36 || (q.Msg.lParam & KF_EXTENDED_BIT);
    if (vk == VK_SHIFT) SetKey(right ? VK_RSHIFT : VK_LSHIFT, down);
    if (vk == VK_CONTROL) SetKey(right ? VK_RCONTROL : VK_LCONTROL, down);
    if (vk == VK_MENU) SetKey(right ? VK_RMENU : VK_LMENU, down);
    if (down) {
      Q().LastKeyDown = q.Msg;
      Q().LastKeyText = q.Text;
    }
  }
  if (m == WM_IME_COMPOSITION) SetCompositionResult(q.Msg.hwnd, q.Text);
}

// The message as its receiver gets it now. Mouse input goes to the capture
// as it stands when the message is taken, not when the toolkit reported
// it: a move handled before a press may have taken or released the
// capture (a hover that ends as the pointer leaves), and the press then
// belongs to the control under the pointer.
MSG Routed(const TQueued& q) {
  MSG m = q.Msg;
  if (!q.FollowsCapture) return m;
  if (HWND capture = GetCapture()) m.hwnd = capture;
  if (q.ClientPoint) {
    if (TWinControl* receiver = ControlOfHandle(m.hwnd)) {
      const POINT p = receiver->ScreenToClient(q.Pointer);
      m.lParam = MAKELPARAM(p.x, p.y);
    }
  }
  return m;
}

bool TPump::TakeNext(MSG* msg) {
  for (std::deque<TQueued>* queue : {&Q().Posted, &Q().Input}) {
    if (!queue->empty()) {
      TQueued q = std::move(queue->front());
      queue->pop_front();
      *msg = Routed(q);
      NoteRetrieved(q);
      return true;
    }
  }
  return false;
}

// A key-down whose handler failed types nothing: the characters that
// TranslateMessage made of it are taken back.
void DropCharactersOf(const MSG& key) {
  auto& posted = Q().Posted;
  posted.erase(std::remove_if(posted.begin(), posted.end(),
                              [&](const TQueued& q) {
                                return (q.Msg.message == WM_CHAR || q.Msg.message == WM_SYSCHAR) &&
                                       q.Msg.hwnd == key.hwnd && q.Msg.lParam == key.lParam &&
                                       q.Msg.time == key.time;
                              }),
               posted.end());
}

void TPump::DispatchTaken(const MSG& msg) {
  try {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  } catch (...) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) DropCharactersOf(msg);
    Application().HandleException(ControlOfHandle(msg.hwnd));
  }
}

bool Matches(const MSG& m, HWND window, UINT first, UINT last) {
  if (window != nullptr && m.hwnd != window) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

POINT CursorNow() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return p;
}

void Enqueue(std::deque<TQueued>& queue, TQueued q) {
  q.Msg.time = GetTickCount();
  q.Msg.pt = CursorNow();
  queue.push_back(std::move(q));
  TPump::Schedule();
}

}  // namespace

uint32_t InputStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  uint32_t s = 0;
  if (modifiers & Qt::ShiftModifier) s |= kInputShift;
  if (modifiers & Qt::ControlModifier) s |= kInputCtrl;
  if (modifiers & Qt::AltModifier) s |= kInputAlt;
  if (buttons & Qt::LeftButton) s |= kInputLeft;
  if (buttons & Qt::RightButton) s |= kInputRight;
  if (buttons & Qt::MiddleButton) s |= kInputMiddle;
  return s;
}

void QueueInputMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t state,
                       std::u16string text) {
  TQueued q;
  q.Msg.hwnd = window;
  q.Msg.message = msg;
  q.Msg.wParam = wParam;
  q.Msg.lParam = lParam;
  q.Input = true;
  q.State = state;
  q.Text = std::move(text);
  Enqueue(Q().Input, std::move(q));
}

void QueuePointerMessage(HWND under, UINT msg, WPARAM wParam, const QPoint& global,
                         bool clientPoint, uint32_t state) {
  TQueued q;
  q.Msg.hwnd = under;
  q.Msg.message = msg;
  q.Msg.wParam = wParam;
  q.Msg.lParam = MAKELPARAM(global.x(), global.y());
  q.Input = true;
  q.State = state;
  q.FollowsCapture = true;
  q.ClientPoint = clientPoint;
  q.Pointer = POINT{global.x(), global.y()};
  Enqueue(Q().Input, std::move(q));
}

void RegisterLiveWindow(TWinControl* control) { Q().Live[control] = control; }

std::vector<TWinControl*> LiveWindows() {
  std::vector<TWinControl*> controls;
  for (const auto& [handle, control] : Q().Live) controls.push_back(control);
  return controls;
}

void UnregisterLiveWindow(TWinControl* control) {
  Q().Live.erase(control);
  ForgetWindow(control);
}

void ForgetWindow(HWND window) {
  for (std::deque<TQueued>* queue : {&Q().Posted, &Q().Input}) {
    for (auto it = queue->begin(); it != queue->end();) {
      if (it->Msg.hwnd == window) {
        if (it->Msg.message == WM_DROPFILES) DragFinish(reinterpret_cast<HDROP>(it->Msg.wParam));
        it = queue->erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto it = Q().Timers.begin(); it != Q().Timers.end();)
    it = it->first.first == window ? Q().Timers.erase(it) : std::next(it);
  if (Q().LastKeyDown.hwnd == window) Q().LastKeyDown = MSG{};
}

bool IsWindow(HWND window) { return window != nullptr && Q().Live.count(window) != 0; }

TWinControl* ControlOfHandle(HWND window) {
  auto it = Q().Live.find(window);
  return it == Q().Live.end() ? nullptr : it->second;
}

bool PostMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (window != nullptr && !IsWindow(window)) return false;
  TQueued q;
  q.Msg.hwnd = window;
  q.Msg.message = msg;
  q.Msg.wParam = wParam;
  q.Msg.lParam = lParam;
  Enqueue(Q().Posted, std::move(q));
  return true;
}

LRESULT SendMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  TWinControl* control = ControlOfHandle(window);
  return control ? control->Perform(msg, wParam, lParam) : 0;
}

bool PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  for (std::deque<TQueued>* queue : {&Q().Posted, &Q().Input}) {
    for (auto it = queue->begin(); it != queue->end(); ++it) {
      const MSG routed = Routed(*it);
      if (!Matches(routed, window, first, last)) continue;
      if (msg) *msg = routed;
      if (remove & PM_REMOVE) {
        TQueued q = std::move(*it);
        queue->erase(it);
        NoteRetrieved(q);
      }
      return true;
    }
  }
  return false;
}

bool TranslateMessage(const MSG* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
    return false;
  const bool sys = msg->message == WM_SYSKEYDOWN;
  const WORD vk = static_cast<WORD>(msg->wParam);
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  std::u16string chars;
  if (ctrl && !alt) {
    if (vk >= 'A' && vk <= 'Z') chars = char16_t(vk - 'A' + 1);
    else if (vk == VK_BACK) chars = char16_t(127);
    else if (vk == VK_RETURN) chars = char16_t(10);
  } else {
    const MSG& last = Q().LastKeyDown;
    if (last.hwnd == msg->hwnd && last.message == msg->message && last.wParam == msg->wParam &&
        last.lParam == msg->lParam && last.time == msg->time)
      chars = Q().LastKeyText;
    if (chars.empty()) {
      switch (vk) {
        case VK_BACK: chars = u"\b"; break;
        case VK_TAB: chars = u"\t"; break;
        case VK_RETURN: chars = u"\r"; break;
        case VK_ESCAPE: chars = u"\x1b"; break;
        case VK_SPACE: chars = u" "; break;
        default: break;
      }
    }
  }
  if (chars.empty()) return false;
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
    const char16_t c = *it;
    TQueued q;
    q.Msg.hwnd = msg->hwnd;
    q.Msg.message = sys ? WM_SYSCHAR : WM_CHAR;
    q.Msg.wParam = c;
    q.Msg.lParam = msg->lParam;
    q.Msg.time = msg->time;
    q.Msg.pt = msg->pt;
    // The characters of a key come right after it.
    Q().Posted.push_front(std::move(q));
  }
  TPump::Schedule();
  return true;
}

namespace {
TCommandBracket& CommandBracket() {
  static TCommandBracket bracket;
  return bracket;
}

// The messages that carry a command of the user.
bool IsUserCommand(UINT message) {
  // Keys and characters (not key-ups), input-method results, the mouse
  // buttons (not moves or the wheel), files dropped.
  return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_CHAR ||
         message == WM_SYSCHAR || message == WM_UNICHAR || message == WM_IME_COMPOSITION ||
         message == WM_IME_CHAR || message == WM_DROPFILES ||
         (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK);
}
}  // namespace

void SetCommandBracket(TCommandBracket Begin) { CommandBracket() = std::move(Begin); }

void RunUserCommand(TWinControl* Target, const std::function<void()>& Command) {
  std::function<void()> close;
  // A copy: the program may set another bracket while the command runs.
  if (TCommandBracket begin = CommandBracket()) close = begin(Target);
  struct TClose {
    std::function<void()>& Close;
    ~TClose() {
      if (Close) Close();
    }
  } closing{close};
  Command();
}

LRESULT DispatchMessage(const MSG* msg) {
  TWinControl* control = msg ? ControlOfHandle(msg->hwnd) : nullptr;
  if (control == nullptr) return 0;
  if (DragManagerHandles(control, *msg)) return 0;
  if (msg->message == WM_TIMER) {
    // A timer killed after its message was queued fires no more.
    if (Q().Timers.count({msg->hwnd, msg->wParam}) == 0) return 0;
  }
  if (IsUserCommand(msg->message) && CommandBracket()) {
    LRESULT result = 0;
    RunUserCommand(control,
                   [&] { result = control->Perform(msg->message, msg->wParam, msg->lParam); });
    return result;
  }
  return control->Perform(msg->message, msg->wParam, msg->lParam);
}

SHORT GetKeyState(int vk) {
  const uint8_t k = Q().Keys[static_cast<size_t>(vk & 0xFF)];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

// ---- Application ----

TApplication::TApplication() : TComponent(nullptr) {}

void TApplication::ProcessMessages() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
  while (HandleMessage()) {
  }
}

bool TApplication::HandleMessage() {
  MSG msg;
  if (!TPump::TakeNext(&msg)) return false;
  TPump::DispatchTaken(msg);
  return true;
}

UnicodeString ExceptionMessage(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return ExceptionMessage(e);
  } catch (...) {
    return u"An unknown error occurred";
  }
}

void TApplication::HandleException(TObject*) {
  const std::exception_ptr failure = std::current_exception();
  if (failure) ShowExceptionMessage(ExceptionMessage(failure));
}

void TApplication::ShowException(const std::exception& E) { ShowExceptionMessage(ExceptionMessage(E)); }

UnicodeString TApplication::MessageCaption() const {
  if (!FTitle.empty()) return FTitle;
  if (QCoreApplication::instance() != nullptr) {
    const QString name = QCoreApplication::applicationName();
    if (!name.isEmpty())
      return UnicodeString(reinterpret_cast<const char16_t*>(name.utf16()),
                           static_cast<size_t>(name.size()));
  }
  return u"Error";
}

void TApplication::ShowExceptionMessage(const UnicodeString& raised) {
  const UnicodeString message = ExceptionText ? ExceptionText(raised) : raised;
  if (FShowingException) {
    // A nested event failed while the box is open (it runs the toolkit's
    // loop): one box at a time.
    if (message != FShownException && !FWaitingException) {
      FWaitingException = message;
    } else if (message != FShownException && message != *FWaitingException) {
      std::fprintf(stderr, "exception not shown: %s\n", Utf8Encode(message).c_str());
    }
    return;
  }
  FShowingException = true;
  UnicodeString next = message;
  for (;;) {
    FShownException = next;
    try {
      MessageBox(nullptr, next, MessageCaption(), MB_OK | MB_ICONERROR);
    } catch (...) {
      // Showing must not fail the handler that failed already.
      std::fprintf(stderr, "exception not shown: %s\n", Utf8Encode(next).c_str());
    }
    if (!FWaitingException) break;
    next = std::move(*FWaitingException);
    FWaitingException.reset();
  }
  FShownException.clear();
  FShowingException = false;
}

void ShowExceptionLater(std::exception_ptr failure) {
  if (!failure) return;
  QCoreApplication* app = QCoreApplication::instance();
  auto show = [failure] {
    try {
      std::rethrow_exception(failure);
    } catch (...) {
      Application().HandleException(nullptr);
    }
  };
  if (app == nullptr) {
    show();
    return;
  }
  QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

TApplication& Application() {
  static TApplication application;
  return application;
}

// ---- Timers ----

uintptr_t SetTimer(HWND window, uintptr_t id, UINT elapse, void*) {
  if (!IsWindow(window) || QCoreApplication::instance() == nullptr) return 0;
  auto& slot = Q().Timers[{window, id}];
  if (!slot) {
    slot = std::make_unique<QTimer>();
    QObject::connect(slot.get(), &QTimer::timeout, [window, id] {
      RunGuarded([&] {
        for (const TQueued& q : Q().Posted)
          if (q.Msg.hwnd == window && q.Msg.message == WM_TIMER && q.Msg.wParam == id) return;
        PostMessage(window, WM_TIMER, id, 0);
      });
    });
  }
  slot->start(static_cast<int>(std::max<UINT>(elapse, 1)));
  return id == 0 ? 1 : id;
}

void ReleaseQueueTimers() { Q().Timers.clear(); }

bool KillTimer(HWND window, uintptr_t id) {
  auto it = Q().Timers.find({window, id});
  if (it == Q().Timers.end()) return false;
  Q().Timers.erase(it);
  auto& posted = Q().Posted;
  posted.erase(std::remove_if(posted.begin(), posted.end(),
                              [&](const TQueued& q) {
                                return q.Msg.hwnd == window && q.Msg.message == WM_TIMER &&
                                       q.Msg.wParam == id;
                              }),
               posted.end());
  return true;
}
