// The main window made and shown for a test on the offscreen platform, and
// small helpers the main window's test files share.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>

#include "app/MiniUnit1.h"
#include "controls/ZqPanel.h"
#include "platform/qt/input.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"

namespace main_window_test {

inline void PumpMainWindow() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

inline std::string TextOf(TZqRichText& editor) { return Utf8Encode(editor.AsString()); }

// A paragraph's own characters ("<none>" for no paragraph).
inline std::string TextOf(TParagraph* par) {
  if (par == nullptr) return "<none>";
  return Utf8Encode(par->WideText().substr(0, static_cast<size_t>(std::max(par->CharCount, 0))));
}

// A click on a toolbar button, as the mouse gives it.
inline void ClickButton(TZqSpeedButton& button) {
  QWidget* face = button.Widget();
  QTest::mouseClick(face, Qt::LeftButton, Qt::NoModifier, face->rect().center());
  PumpMainWindow();
}

class MainWindow : public ::testing::Test {
protected:
  void SetUp() override {
    // The caret shows steadily: a picture of a pane taken twice must not
    // catch it in two phases of its blink when the machine is slow.
    BlinkTime = GetCaretBlinkTime();
    SetCaretBlinkTime(65535);
    Window = std::make_unique<TZqMiniEd>(nullptr);
    Window->ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window->Widget()));
    PumpMainWindow();
  }
  void TearDown() override {
    Window.reset();
    SetCaretBlinkTime(BlinkTime);
  }

  void TypeInto(TZqRichText& editor, const char* text) {
    editor.SetFocus();
    PumpMainWindow();
    QTest::keyClicks(editor.Widget(), text);
    PumpMainWindow();
  }

  std::unique_ptr<TZqMiniEd> Window;
  UINT BlinkTime = 0;
};

}  // namespace main_window_test
