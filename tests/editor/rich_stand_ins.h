// Recording stand-ins of the tools around the high-level editor: a toolbar,
// the two rulers, a gutter, an editor action and a dialog collection whose
// dialogs only write down what they are asked. Each keeps the last state
// it was told as well as the calls in order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRRich.h"

namespace rich_test {

inline std::string Narrow(const UnicodeString& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

inline std::string Code(int32_t group, int32_t num) {
  return std::to_string(group) + "/" + std::to_string(num);
}

// A toolbar that writes down what the editor tells it. Calls: "select
// 256/2", "deselect 256/2", "enable 768/3 1", "selection 2 '' 12", "zoom
// 100", "refresh", "rtfedit <set|nil>", "perform m w l".
class TRecordingToolBar : public TZqCustomToolCtrl {
public:
  explicit TRecordingToolBar(TComponent* owner = nullptr) : TZqCustomToolCtrl(owner) {}

  void SetRtfEdit(TZqCustomRichText* Value) override {
    Calls.push_back(Value != nullptr ? "rtfedit set" : "rtfedit nil");
    TZqCustomToolCtrl::SetRtfEdit(Value);
    StoreRtfEdit(Value);
  }
  void RefreshLists() override {
    Calls.push_back("refresh");
    ++Refreshes;
  }
  void UpdateZoomDisplay(int32_t val) override {
    Calls.push_back("zoom " + std::to_string(val));
    Zoom = val;
  }
  bool SelectIcon(int32_t index, int32_t group, int32_t num) override {
    Indexes.push_back(index);
    Calls.push_back("select " + Code(group, num));
    Pressed[{group, num}] = true;
    return true;
  }
  bool DeselectIcon(int32_t index, int32_t group, int32_t num) override {
    Indexes.push_back(index);
    Calls.push_back("deselect " + Code(group, num));
    Pressed[{group, num}] = false;
    return true;
  }
  bool EnableIcon(int32_t index, int32_t group, bool enabled, int32_t num) override {
    Indexes.push_back(index);
    Calls.push_back("enable " + Code(group, num) + (enabled ? " 1" : " 0"));
    if (ThrowOnEnable == Code(group, num)) throw Exception(u"toolbar failed");
    Enabled[{group, num}] = enabled;
    return true;
  }
  void UpdateSelection(TZqSelNr Typ, const UnicodeString& str, int32_t num) override {
    Calls.push_back("selection " + std::to_string(static_cast<int>(Typ)) + " '" + Narrow(str) +
                    "' " + std::to_string(num));
    Selection[Typ] = {str, num};
  }
  void PerformAll(uint32_t m, WPARAM w, LPARAM l) override {
    Calls.push_back("perform " + std::to_string(m) + " " + std::to_string(w) + " " +
                    std::to_string(l));
  }

  // Whether the command was last shown pressed / enabled (absent: never
  // told).
  bool IsPressed(int32_t group, int32_t num) const {
    auto it = Pressed.find({group, num});
    return it != Pressed.end() && it->second;
  }
  bool WasToldEnabled(int32_t group, int32_t num) const { return Enabled.count({group, num}) != 0; }
  bool IsEnabled(int32_t group, int32_t num) const {
    auto it = Enabled.find({group, num});
    return it == Enabled.end() || it->second;
  }
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : Calls) n += c == call;
    return n;
  }
  void Clear() {
    Calls.clear();
    Indexes.clear();
  }

  std::vector<std::string> Calls;
  std::vector<int32_t> Indexes;
  std::map<std::pair<int32_t, int32_t>, bool> Pressed;
  std::map<std::pair<int32_t, int32_t>, bool> Enabled;
  std::map<TZqSelNr, std::pair<UnicodeString, int32_t>> Selection;
  int32_t Zoom = -1;
  int Refreshes = 0;
  // EnableIcon of this code ("768/3") raises after writing the call down.
  std::string ThrowOnEnable;
  using TZqCustomToolCtrl::FDefaultPalette;
};

// What a ruler was told by one UpdateFrom.
struct TRulerUpdate {
  TZqRTFDataCollection* Data = nullptr;
  TZqCustomRtfEdit* Editor = nullptr;
  double Zoom = 0;
  int32_t Offset = 0;
  TZqRulerMargins Margins;
};

template <class TBase>
class TRecordingRulerOf : public TBase {
public:
  explicit TRecordingRulerOf(TComponent* owner = nullptr) : TBase(owner) {}
  void UpdateFrom(TZqRTFDataCollection* RTFData, TZqCustomRtfEdit* Editor,
                  TObject* TextStyle) override {
    (void)TextStyle;
    Updates.push_back({RTFData, Editor, this->Zoom(), this->Offset(), this->Margins()});
  }
  // The editor of the last update (nil when none or given none).
  TZqCustomRtfEdit* LastEditor() const { return Updates.empty() ? nullptr : Updates.back().Editor; }
  std::vector<TRulerUpdate> Updates;
};
using TRecordingRuler = TRecordingRulerOf<TZqCustomRuler>;
using TRecordingVertRuler = TRecordingRulerOf<TZqCustomRuler>;

class TRecordingGutter : public TZqCustomGutter {
public:
  explicit TRecordingGutter(TComponent* owner = nullptr) : TZqCustomGutter(owner) {}
  void PaintGutter(TCanvas& Canvas) override {
    (void)Canvas;
    ++Paints;
  }
  void GutterClick(int32_t Y) override { Clicks.push_back(Y); }
  int Paints = 0;
  std::vector<int32_t> Clicks;
};

// An editor action of one command code. Execute runs OnRun when a test
// set it (the dispatcher's tests make it press the command on Control).
class TRecordingAction : public TQuorvexBasicCustomAction {
public:
  TRecordingAction(TComponent* owner, int32_t group, int32_t nr)
      : TQuorvexBasicCustomAction(owner) {
    SetGroup(group);
    SetNr(nr);
  }
  void AttachControl(TZqCustomRichText* Editor) override {
    Attaches.push_back(Editor);
    SetControl(Editor);
  }
  void UpdateCaption() override {
    ++CaptionUpdates;
    SetCaption(UnicodeString(u"Command ") + IntToStr(Group()) + u"/" + IntToStr(Nr()));
  }
  bool Update() override {
    ++Updates;
    return TQuorvexBasicCustomAction::Update();
  }
  bool Execute() override {
    ++Executes;
    if (OnRun) OnRun(*this);
    return true;
  }
  using TQuorvexBasicCustomAction::Loaded;

  std::vector<TZqCustomRichText*> Attaches;
  int CaptionUpdates = 0;
  int Updates = 0;
  int Executes = 0;
  std::function<void(TRecordingAction&)> OnRun;
};

// One request a dialog of the collection received.
struct TDialogRequest {
  TZqDialogSlot Slot;
  TObject* Editor;
  std::string Text;
};

// A dialog component of one slot's kind: records ExecuteFor and answers
// Result.
class TRecordingDialog : public TZqCustomAttrDlgAbstract {
public:
  TRecordingDialog(TComponent* owner, TZqDialogSlot slot, std::vector<TDialogRequest>* log)
      : TZqCustomAttrDlgAbstract(owner), FSlot(slot), FLog(log) {
    FImplementsID = static_cast<int32_t>(slot) + 1;
  }
  bool Execute() override { return ExecuteFor(nullptr, UnicodeString()); }
  bool ExecuteFor(TObject* editor, const UnicodeString& param) override {
    if (FLog != nullptr) FLog->push_back({FSlot, editor, Narrow(param)});
    return Result;
  }
  bool Show() override { return Execute(); }
  bool Result = true;

private:
  TZqDialogSlot FSlot;
  std::vector<TDialogRequest>* FLog;
};

// A dialog collection whose eighteen slots hold recording dialogs; every
// request lands in Requests.
class TRecordingDialogCollection : public TZqDialogCollection {
public:
  explicit TRecordingDialogCollection(TComponent* owner = nullptr) : TZqDialogCollection(owner) {
    for (int i = 0; i < ZqDialogSlotCount; ++i) {
      const auto slot = static_cast<TZqDialogSlot>(i);
      FDialogs[static_cast<size_t>(i)] =
          std::make_unique<TRecordingDialog>(nullptr, slot, &Requests);
      SetSlot(slot, FDialogs[static_cast<size_t>(i)].get());
    }
  }
  ~TRecordingDialogCollection() override {
    for (int i = 0; i < ZqDialogSlotCount; ++i) SetSlot(static_cast<TZqDialogSlot>(i), nullptr);
  }
  TRecordingDialog* Dialog(TZqDialogSlot slot) { return FDialogs[slot].get(); }
  std::vector<TDialogRequest> Requests;

private:
  std::array<std::unique_ptr<TRecordingDialog>, ZqDialogSlotCount> FDialogs;
};

}  // namespace rich_test
