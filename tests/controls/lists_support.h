// Shared by the list and action tests: a toolbar host for the toolbar's
// lists that writes down its handlers, an editor that writes down the
// commands and list choices it receives, and the item texts of a list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "controls/ZqTBCombo.h"
#include "source/editor/ZqCTRRich.h"
#include "tests/editor/rich_stand_ins.h"

namespace lists_support {

inline std::vector<std::string> ItemTexts(TZqTBCustomCombo& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.Items().Count(); ++i) {
    out.push_back(rich_test::Narrow(list.Items().Strings(i)));
  }
  return out;
}

// The toolbar side of the toolbar's lists; the tool control is a
// recording toolbar.
class TListHost : public IZqToolbarListHost {
public:
  TZqCustomToolCtrl* ListToolCtrl() override { return &bar; }
  int32_t ListButtonHeight() override { return ButtonHeight; }
  int32_t ListFontSizeFrom() override { return SizeFrom; }
  int32_t ListFontSizeTo() override { return SizeTo; }
  TFontSelChoice ListFontChoice() override { return fsPrinterFonts; }
  bool ListTrueTypeOnly() override { return TrueTypeOnly; }
  bool ListShowFont() override { return ShowFont; }
  bool ListNoEditItemsInStyleList() override { return false; }
  UnicodeString ListFontName() override { return u"Liberation Sans"; }
  TColor ListPaletteColor(int32_t n) override {
    static const TColor palette[16] = {0x000000, 0x0000FF, 0x008000, 0xFF0000, 0x00FFFF, 0xFF00FF,
                                       0x800080, 0x000080, 0x00FF00, 0xFFFF00, 0x808000, 0x800000,
                                       0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000};
    return palette[n & 15];
  }
  int32_t ListTakeGap() override {
    const int32_t gap = Gap;
    Gap = 0;
    return gap;
  }
  void ListChange(TObject*) override { Log.push_back("change"); }
  void ListElementClick(TObject* Sender) override {
    auto* list = dynamic_cast<TZqTBCustomCombo*>(Sender);
    Log.push_back("click " + (list != nullptr ? rich_test::Narrow(list->Text()) : "?"));
  }
  void ListExit(TObject*) override { Log.push_back("exit"); }
  void ListAppendElement(TWinControl* List) override { Elements.push_back(List); }

  rich_test::TRecordingToolBar bar;
  int32_t ButtonHeight = 22;
  int32_t SizeFrom = 8;
  int32_t SizeTo = 72;
  int32_t Gap = 0;
  bool TrueTypeOnly = false;
  bool ShowFont = false;
  std::vector<std::string> Log;
  std::vector<TWinControl*> Elements;
};

// What an editor was sent by a command or a list choice.
struct TSent {
  TObject* Sender;
  TZqSelNr Typ;
  UnicodeString Str;
  int32_t Group;
  int32_t Num;
};

// An editor that writes down its commands and list choices (and runs
// neither); a command of group Throws raises.
class TSelectionEditor : public TZqRichText {
public:
  TSelectionEditor() : TZqRichText(nullptr) {}
  void OnToolBarIconSelection(TObject* Sender, TZqSelNr& Typ, const UnicodeString& str,
                              int32_t group, int32_t num, int32_t index) override {
    (void)index;
    Commands.push_back({Sender, Typ, str, group, num});
    if (OnCommand) OnCommand(Typ);
  }
  void OnToolBarSelection(TObject* Sender, TZqSelNr& Typ, const UnicodeString& str,
                          int32_t num) override {
    Selections.push_back({Sender, Typ, str, 0, num});
  }
  std::vector<TSent> Commands;
  std::vector<TSent> Selections;
  std::function<void(TZqSelNr&)> OnCommand;
};

}  // namespace lists_support
