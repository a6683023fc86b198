// Shared by the toolbar tests: a toolbar on a window of its own, offscreen,
// an editor that writes down the commands and list choices it receives,
// and a picture of the toolbar.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/ZqTbar.h"
#include "platform/qt/message_queue.h"
#include "source/editor/ZqCTRRich.h"
#include "tests/editor/rich_stand_ins.h"

namespace toolbar_test {

// The main window's configuration string.
inline constexpr char16_t kMainWindowConfig[] =
    u"D3D4E9F1F2F4Ea1a1b1c1d1e1fB4B5B6B8B7B9BaC1C2C3C4CaCbCcCdH1H3H4H5H6H7H8HaHbHgHhHiHjHkHlHmHnJ1J2"
    u"J3J4J5H2J6JbJcJd";

inline void PumpEvents() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

// What an editor was sent.
struct TSent {
  TObject* Sender;
  TZqSelNr Typ;
  std::string Str;
  int32_t Group;
  int32_t Num;
  int32_t Index;
};

// An editor that writes down commands and list choices and runs neither.
class TRecordingEditor : public TZqRichText {
public:
  TRecordingEditor() : TZqRichText(nullptr) {}
  void OnToolBarIconSelection(TObject* Sender, TZqSelNr& Typ, const UnicodeString& str,
                              int32_t group, int32_t num, int32_t index) override {
    Commands.push_back({Sender, Typ, rich_test::Narrow(str), group, num, index});
  }
  void OnToolBarSelection(TObject* Sender, TZqSelNr& Typ, const UnicodeString& str,
                          int32_t num) override {
    Selections.push_back({Sender, Typ, rich_test::Narrow(str), 0, num, 0});
  }
  std::vector<TSent> Commands;
  std::vector<TSent> Selections;
};

// A toolbar that is its own window, with its window made.
struct TToolbarFixture {
  explicit TToolbarFixture(int width = 900) {
    bar = std::make_unique<TZqToolbar>(nullptr);
    bar->SetBounds(0, 0, width, 31);
    bar->HandleNeeded();
  }
  // The toolbar's own buttons and lists, as codes: "B4", "list1" (by tag)
  // or "[action]".
  std::vector<std::string> Elements() const {
    std::vector<std::string> out;
    for (TWinControl* c : bar->ConfigStringControls()) {
      if (auto* b = dynamic_cast<TZqSpeedButton*>(c)) {
        const int32_t r = static_cast<int32_t>(b->Tag()) - 10;
        const TZqSpeedButtonRec& rec = bar->Speedb(r);
        if (rec.Action != nullptr) {
          out.push_back("[" + rich_test::Narrow(rec.Action->Name()) + "]");
          continue;
        }
        const TZqToolbarButton* t = ZqFindToolbarCommand(rec.group, rec.number);
        out.push_back(t != nullptr ? t->Code : "?");
      } else {
        out.push_back("list" + std::to_string(c->Tag()));
      }
    }
    return out;
  }
  TZqSpeedButton* Button(const char* code) {
    const TZqToolbarButton* t = ZqFindToolbarCode(std::string_view(code));
    return t != nullptr ? bar->GetIcon(0, t->Group, t->Number) : nullptr;
  }
  std::unique_ptr<TZqToolbar> bar;
};

inline std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

// The toolbar as it paints itself.
inline QImage Grab(TWinControl& control) {
  PumpEvents();
  for (int i = 0; i < control.ControlCount(); ++i) control.Controls(i)->Update();
  return control.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace toolbar_test
