// Shared by the editor tests: running the message queue, an editor whose
// codes are written down, and a timer that only records what it is asked.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdint>
#include <fstream>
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
// fires by itself (a test sends WM_TIMER).
class TFakeTimer {
public:
  TFakeTimer() : FSaved(ZqEditorTimerService()) {
    ZqEditorTimerService().Start = [this](HWND window, uintptr_t id, UINT elapse) {
      Started.push_back({window, id, elapse});
      Running = true;
      return uintptr_t{1};
    };
    ZqEditorTimerService().Stop = [this](HWND window, uintptr_t id) {
      (void)window, (void)id;
      ++Stops;
      const bool was = Running;
      Running = false;
      return was;
    };
  }
  ~TFakeTimer() { ZqEditorTimerService() = FSaved; }
  TFakeTimer(const TFakeTimer&) = delete;
  TFakeTimer& operator=(const TFakeTimer&) = delete;

  struct TStart {
    HWND Window;
    uintptr_t Id;
    UINT Elapse;
  };
  std::vector<TStart> Started;
  int Stops = 0;
  bool Running = false;

private:
  TZqEditorTimerService FSaved;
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
