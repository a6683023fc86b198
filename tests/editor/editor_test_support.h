// Shared by the editor tests: running the message queue, an editor whose
// codes are written down, and a timer that only records what it is asked.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/message_queue.h"
#include "platform/rtl/streams.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqRTFClassRegistry.h"

namespace editor_test {

// Dispatches what the toolkit and the queue hold.
inline void Pump() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

// The editor's timer as a record: what was started and stopped; nothing
// fires by itself. A test sends WM_TIMER, or lets the user's time pass on
// the record's own clock, which fires the timers whose time came.
class TFakeTimer {
public:
  TFakeTimer() : FSaved(ZqEditorTimerService()) {
    ZqEditorTimerService().Start = [this](HWND window, uintptr_t id, UINT elapse) {
      Started.push_back({window, id, elapse});
      Running = true;
      FRunning[{window, id}] = TDue{elapse, FNow + elapse};
      return uintptr_t{1};
    };
    ZqEditorTimerService().Stop = [this](HWND window, uintptr_t id) {
      ++Stops;
      const bool was = Running;
      Running = false;
      FRunning.erase({window, id});
      return was;
    };
  }
  ~TFakeTimer() { ZqEditorTimerService() = FSaved; }
  TFakeTimer(const TFakeTimer&) = delete;
  TFakeTimer& operator=(const TFakeTimer&) = delete;

  // Takes over the timers the window had running before the record was in
  // place (ids 0 to 15): they fire on the record's clock, at its next tick.
  void Adopt(HWND window) {
    for (uintptr_t id = 0; id < 16; ++id) {
      if (FSaved.Stop && FSaved.Stop(window, id)) FRunning[{window, id}] = TDue{1, FNow};
    }
  }

  // Whether the window's timer of that id was started and not stopped.
  bool Runs(HWND window, uintptr_t id) const { return FRunning.count({window, id}) != 0; }
  // Whether any timer of the window runs, or any timer at all.
  bool AnyRuns(HWND window) const {
    const auto at = FRunning.lower_bound({window, uintptr_t{0}});
    return at != FRunning.end() && at->first.first == window;
  }
  bool AnyRuns() const { return !FRunning.empty(); }

  // Lets `ms` milliseconds of the user's time pass: every timer that runs
  // fires each time its time comes, in the order of those times, to its
  // window, as the window layer fires it (a timer runs until it is
  // stopped); the queue runs after each. Answers how many fired.
  int Advance(uint64_t ms) {
    const uint64_t until = FNow + ms;
    int fired = 0;
    for (;;) {
      auto next = FRunning.end();
      for (auto it = FRunning.begin(); it != FRunning.end();) {
        // A window that went took its timers with it.
        if (!IsWindow(it->first.first)) {
          it = FRunning.erase(it);
          continue;
        }
        if (it->second.At <= until && (next == FRunning.end() || it->second.At < next->second.At))
          next = it;
        ++it;
      }
      if (next == FRunning.end()) break;
      const auto [window, id] = next->first;
      FNow = std::max(FNow, next->second.At);
      next->second.At = FNow + std::max<uint64_t>(next->second.Elapse, 1);
      SendMessage(window, WM_TIMER, id, 0);
      ++fired;
      Pump();
    }
    FNow = until;
    return fired;
  }
  // A pause in the user's work: time passes until `done` holds (by
  // default, until no timer runs any more). Answers whether it came to
  // hold within a minute of the user's time.
  template <class TDone>
  bool PauseUntil(TDone done) {
    for (uint64_t passed = 0; !done() && passed < 60000; passed += 10) Advance(10);
    return done();
  }
  bool Pause() {
    return PauseUntil([this] { return !AnyRuns(); });
  }

  struct TStart {
    HWND Window;
    uintptr_t Id;
    UINT Elapse;
  };
  std::vector<TStart> Started;
  int Stops = 0;
  bool Running = false;

private:
  struct TDue {
    uint64_t Elapse;
    uint64_t At;
  };
  TZqEditorTimerService FSaved;
  std::map<std::pair<HWND, uintptr_t>, TDue> FRunning;
  uint64_t FNow = 0;
};

// An editor that writes down every code the dispatcher sees ("b3" before,
// "a3" after) and can tell which codes ran.
class TLoggedEditor : public TZqCustomRtfEdit {
public:
  explicit TLoggedEditor(TComponent* owner = nullptr) : TZqCustomRtfEdit(owner) {
    OnDelayedUpdate = [this](TObject*, int32_t& code, int32_t) {
      Log.push_back("b" + std::to_string(code));
    };
    AfterDelayedUpdate = [this](TObject*, int32_t& code, int32_t) {
      After.push_back(code);
      Log.push_back("a" + std::to_string(code));
    };
  }
  // Shows the editor and lets the codes of its window creation run.
  void ShowAndSettle(int width = 400, int height = 300) {
    SetBounds(0, 0, width, height);
    HandleNeeded();
    Show();
    Widget()->show();
    Pump();
    Clear();
  }
  void Clear() {
    Log.clear();
    After.clear();
  }
  int Count(int32_t code) const {
    int n = 0;
    for (int32_t c : After) n += c == code;
    return n;
  }
  using TZqCustomRtfEdit::WndProc;

  std::vector<std::string> Log;
  std::vector<int32_t> After;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::string DataPath(const std::string& name) {
  return std::string(ZQ_TEST_DATA_DIR) + "/" + name;
}

// Loads RTF text into the editor's document.
inline bool LoadRTF(TZqCustomRtfEdit& editor, const std::string& rtf) {
  TMemoryStream stream;
  stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  stream.SetPosition(0);
  return editor.RTFData()->LoadFromStream(stream, u"RTF", false);
}

// Shows the editor in a window of the given size over the RTF text, laid
// out and painted; false when the text did not load.
inline bool ShowLoaded(TZqCustomRtfEdit& editor, const std::string& rtf, int width, int height) {
  editor.SetBounds(0, 0, width, height);
  editor.HandleNeeded();
  editor.Show();
  editor.Widget()->show();
  if (!LoadRTF(editor, rtf) || !editor.CheckHasBody()) return false;
  editor.ReformatAll(false, false);
  Pump();
  return true;
}

// A document of the given RTF body in 12-point Arial; head goes into the
// header behind the font table.
inline std::string Document(const std::string& body, const std::string& head = "") {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}" + head + "\\f0\\fs24\n" + body + "}";
}

// Paragraphs of plain text, the last one without a paragraph end.
inline std::string Paragraphs(const std::vector<std::string>& texts, const std::string& head = "") {
  std::string body;
  for (size_t i = 0; i < texts.size(); ++i) {
    body += "\\pard " + texts[i] + (i + 1 < texts.size() ? "\\par\n" : "\n");
  }
  return Document(body, head);
}

// The printing state of the application object as a fresh process has it,
// so that a test's failed job does not reach the next test.
inline void ResetPrintState() {
  TQuorvexBasicEnviroment* env = ZqGlobalEnviroment();
  ASSERT_NE(env, nullptr);
  env->globale_Printing = 0;
  env->globale_InPrintPages = false;
  env->globale_PrintingNeedEndPage = false;
  env->globale_JustStartedPrinting = false;
  env->globale_PrintingPageNr = 0;
  env->globale_LastInitPrinterHandle = 0;
}

}  // namespace editor_test
