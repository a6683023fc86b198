// The traffic between a built toolbar and its editor: commands out, state
// in, the chain of tool controls, the packed messages, the zoom menu and
// the hints in the current language.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "controls/ZqActnStr.h"
#include "controls/ZqLngCtr.h"
#include "controls/ZqUtil.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/menus.h"
#include "source/model/ZqRTFProps.h"
#include "tests/controls/toolbar_support.h"

namespace toolbar_test {

struct TTrafficFixture : TToolbarFixture {
  TTrafficFixture() : TToolbarFixture(1000) {
    bar->SetConfigString(kMainWindowConfig);
    bar->SetRtfEdit(&editor);
    bar->OnIconSelection = [this](TObject*, TZqSelNr& Typ, const UnicodeString& str,
                                  int32_t group, int32_t num, int32_t index) {
      Fired.push_back({bar.get(), Typ, rich_test::Narrow(str), group, num, index});
      if (StopCommands) Typ = zqtNone;
    };
    bar->OnSelection = [this](TObject*, TZqSelNr& Typ, const UnicodeString& str, int32_t num) {
      Fired.push_back({bar.get(), Typ, rich_test::Narrow(str), 0, num, 0});
    };
  }
  TRecordingEditor editor;
  std::vector<TSent> Fired;
  bool StopCommands = false;
};

TEST(ToolbarTraffic, ButtonsSendTheirCommandAndZqtNoneStopsIt) {
  TTrafficFixture f;
  ASSERT_TRUE(f.bar->Enabled());  // an editor is linked
  TZqSpeedButton* bold = f.Button("B4");
  bold->PressButton();
  EXPECT_TRUE(bold->Down());
  ASSERT_EQ(f.Fired.size(), 1u);
  ASSERT_EQ(f.editor.Commands.size(), 1u);
  for (const TSent& s : {f.Fired[0], f.editor.Commands[0]}) {
    EXPECT_EQ(s.Typ, zqtIconSel);
    EXPECT_EQ(s.Str, "ZQI_BOLD");
    EXPECT_EQ(s.Group, 256);
    EXPECT_EQ(s.Num, 2);
    EXPECT_EQ(s.Index, 0);
  }
  EXPECT_EQ(f.editor.Commands[0].Sender, bold);
  EXPECT_TRUE(f.editor.Selections.empty());  // a button sends no selection
  // Up again: zqtIconDeSel.
  bold->PressButton();
  EXPECT_EQ(f.editor.Commands.back().Typ, zqtIconDeSel);
  // A handler that answers zqtNone keeps the editor out.
  f.StopCommands = true;
  bold->PressButton();
  EXPECT_EQ(f.editor.Commands.size(), 2u);
  EXPECT_TRUE(f.editor.Selections.empty());
  // UpdateIconAfterClick: the button follows the final kind.
  f.bar->UpdateIconAfterClick = true;
  bold->PressButton();
  EXPECT_FALSE(bold->Down());
}

TEST(ToolbarTraffic, AlignmentIsARadioGroupWithOneButtonDown) {
  TTrafficFixture f;
  TZqSpeedButton* left = f.Button("C1");
  ASSERT_TRUE(left->Down());
  left->PressButton();
  EXPECT_TRUE(left->Down());
  EXPECT_EQ(f.editor.Commands.back().Typ, zqtIconSel);
  EXPECT_EQ(f.editor.Commands.back().Group, 512);
  EXPECT_EQ(f.editor.Commands.back().Num, 1);
  f.Button("C4")->PressButton();
  EXPECT_FALSE(left->Down());
  EXPECT_EQ(f.editor.Commands.back().Num, 2);
  // The editor's state: centred down takes the others up.
  EXPECT_TRUE(f.bar->SelectIcon(0, 512, 2) == true);  // was down
  f.bar->SelectIcon(0, 512, 4);
  EXPECT_TRUE(f.Button("C2")->Down());
  EXPECT_FALSE(f.Button("C4")->Down());
}

TEST(ToolbarTraffic, AChosenSizeIsSentAsANumber) {
  TTrafficFixture f;
  TZqTBCombo* sizes = f.bar->FontSize;
  ASSERT_NE(sizes, nullptr);
  const int32_t twelve = sizes->Items().IndexOf(u" 12");
  ASSERT_GE(twelve, 0);
  sizes->NotifyDropDown();
  sizes->ChooseItem(twelve);
  ASSERT_EQ(f.editor.Selections.size(), 1u);
  EXPECT_EQ(f.editor.Selections[0].Typ, zqtSize);
  EXPECT_EQ(f.editor.Selections[0].Num, 12);
  EXPECT_EQ(f.editor.Selections[0].Str, " 12");
  EXPECT_EQ(f.editor.Selections[0].Sender, f.bar.get());
  ASSERT_EQ(f.Fired.size(), 1u);
  EXPECT_EQ(f.Fired[0].Typ, zqtSize);
  EXPECT_EQ(f.Fired[0].Num, 12);
}

TEST(ToolbarTraffic, EnableIconTakesAllButOneOfAGroup) {
  TTrafficFixture f;
  f.bar->EnableIcon(0, 2048, false, -18);
  int tableButtons = 0;
  for (int32_t i = 1; i <= f.bar->SpeedButton_Count(); ++i) {
    const TZqSpeedButtonRec& rec = f.bar->Speedb(i);
    if (rec.group != 2048) {
      EXPECT_TRUE(rec.Face->Enabled()) << i;
      continue;
    }
    ++tableButtons;
    EXPECT_EQ(rec.Face->Enabled(), rec.number == 18) << rec.number;
  }
  EXPECT_EQ(tableButtons, 18);
  // One number; the previous state comes back.
  EXPECT_FALSE(f.bar->EnableIcon(0, 2048, true, 7));
  EXPECT_TRUE(f.Button("H3")->Enabled());
  EXPECT_TRUE(f.bar->EnableIcon(0, 2048, false, 7));
  // The packed message form.
  f.bar->PerformAll(ZQM_ENABLEICON, 1, ZqPackCommand(2048, 7));
  EXPECT_TRUE(f.Button("H3")->Enabled());
  f.bar->PerformAll(ZQM_SELECTICON, 1, 258);
  EXPECT_TRUE(f.Button("B4")->Down());
  f.bar->PerformAll(ZQM_SELECTICON, 0, 258);
  EXPECT_FALSE(f.Button("B4")->Down());
}

TEST(ToolbarTraffic, UpdateSelectionShowsNameSizeColoursAndStyle) {
  TTrafficFixture f;
  TZqTBCombo* fonts = f.bar->FontName;
  ASSERT_NE(fonts, nullptr);
  const int32_t before = fonts->Items().Count();
  f.bar->UpdateSelection(zqtName, u"No Such Font 17", 0);
  EXPECT_EQ(fonts->Items().Count(), before + 1);
  EXPECT_EQ(fonts->Text(), u"No Such Font 17");
  EXPECT_EQ(f.bar->fLastFontName, u"No Such Font 17");
  f.bar->UpdateSelection(zqtName, u"  no such font 17 ", 0);
  EXPECT_EQ(fonts->Items().Count(), before + 1);  // found ignoring case and blanks
  f.bar->UpdateSelection(zqtName, u"", 0);
  EXPECT_EQ(fonts->ItemIndex(), -1);

  f.bar->UpdateSelection(zqtSize, u"", 10);
  EXPECT_EQ(f.bar->FontSize->Text(), u" 10");
  f.bar->UpdateSelection(zqtSize, u"", 0);

  // Colours: only within the document's palette.
  f.bar->SetStandardColorDropdowns(true);
  f.editor.CheckHasBody();
  TZqRTFProps* props = f.bar->RTFProps();
  ASSERT_NE(props, nullptr);
  ASSERT_GT(props->ColorTableCount(), 2);
  f.bar->UpdateSelection(zqtColor, u"", 2);
  EXPECT_EQ(Trim(f.bar->FontColor->Text()), u"2");
  f.bar->UpdateSelection(zqtBkColor, u"", 1);
  EXPECT_EQ(Trim(f.bar->FontBKColor->Text()), u"1");
  f.bar->UpdateSelection(zqtParColor, u"", props->ColorTableCount());
  EXPECT_EQ(f.bar->ParBKColor->ItemIndex(), -1);  // beyond the palette: ignored

  // Style: a name not in the list refills it from the document; an empty
  // name shows the undefined style.
  TZqTBCombo* styles = f.bar->ParStyle;
  ASSERT_NE(styles, nullptr);
  styles->Items().Clear();
  f.bar->UpdateSelection(zqtTyp, u"Nowhere", 0);
  EXPECT_EQ(styles->Items().Count(), 3);  // refilled: <default> and the two edit items
  EXPECT_EQ(styles->ItemIndex(), -1);
  f.bar->UpdateSelection(zqtTyp, u"", 0);
  EXPECT_EQ(styles->Text(), u"<default>");
}

TEST(ToolbarTraffic, TheZoomButtonShowsAndSendsZoom) {
  TTrafficFixture f;
  f.bar->SetConfigString(u"B4FbF9Fa");
  TZqSpeedButton* zoom = f.Button("Fb");
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->Caption(), u"100%");
  EXPECT_EQ(zoom->Width(), 80);
  f.bar->UpdateZoomDisplay(75);
  EXPECT_EQ(zoom->Caption(), u"75%");

  // The menu without an image list: the 11 built-in lines.
  int items = -1;
  SetMenuResponder([&](TPopupMenu& menu, int, int) -> TMenuItem* {
    items = menu.Items().Count();
    for (int i = 0; i < menu.Items().Count(); ++i)
      if (menu.Items().Items(i)->Caption() == u"Page Width") return menu.Items().Items(i);
    return nullptr;
  });
  zoom->PressButton();
  SetMenuResponder(nullptr);
  EXPECT_EQ(items, 11);
  ASSERT_FALSE(f.editor.Commands.empty());
  const TSent& sent = f.editor.Commands.back();
  EXPECT_EQ(sent.Typ, zqtIconSel);
  EXPECT_EQ(sent.Str, "-13");
  EXPECT_EQ(sent.Group, 1280);
  EXPECT_EQ(sent.Num, 14);
  EXPECT_EQ(sent.Index, -1);
  EXPECT_EQ(f.Fired.back().Str, "-13");
}

TEST(ToolbarTraffic, TwoToolbarsLinkedToEachOtherShowOneMessageAndKeepOneLink) {
  TToolbarFixture a(400), b(400);
  a.bar->SetConfigString(u"B4");
  b.bar->SetConfigString(u"B5");
  a.bar->SetNextToolBar(b.bar.get());
  b.bar->SetNextToolBar(a.bar.get());
  std::vector<std::string> shown;
  SetMessageBoxResponder([&](const TMessageBoxRequest& r) {
    shown.push_back(rich_test::Narrow(r.Text));
    return IDOK;
  });
  // Found on the second toolbar: no cycle.
  a.bar->SelectIcon(0, 256, 3);
  EXPECT_TRUE(b.Button("B5")->Down());
  EXPECT_TRUE(shown.empty());
  // Found nowhere: the cycle is cut where it closed.
  EXPECT_FALSE(a.bar->SelectIcon(0, 2048, 1));
  SetMessageBoxResponder(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Property \"NextToolBar\" was used recursively");
  const int links = (a.bar->NextToolBar() != nullptr) + (b.bar->NextToolBar() != nullptr);
  EXPECT_EQ(links, 1);
  // The chain still works one way.
  EXPECT_FALSE(a.bar->DeselectIcon(0, 256, 3) && b.bar->DeselectIcon(0, 256, 3));
}

TEST(ToolbarTraffic, ButtonStatesSurviveDisablingThePanel) {
  for (const bool autoEnabling : {true, false}) {
    TTrafficFixture f;
    f.bar->SetAutoEnabling(autoEnabling);
    f.bar->EnableIcon(0, 256, false, 3);  // italic, by the editor
    f.bar->SetEnabled(false);
    EXPECT_FALSE(f.Button("B4")->Enabled());
    EXPECT_FALSE(f.bar->FontName->Enabled());
    f.bar->SetEnabled(true);
    EXPECT_TRUE(f.Button("B4")->Enabled());
    EXPECT_TRUE(f.bar->FontName->Enabled());
    EXPECT_EQ(f.Button("B5")->Enabled(), !autoEnabling) << autoEnabling;
  }
  // Unlinking the editor disables the toolbar with AutoEnabling.
  TTrafficFixture g;
  g.bar->SetRtfEdit(nullptr);
  EXPECT_FALSE(g.bar->Enabled());
  EXPECT_FALSE(g.Button("B4")->Enabled());
}

TEST(ToolbarTraffic, HintsFollowTheLanguage) {
  TTrafficFixture f;  // the colour codes make buttons
  TToolbarFixture lists(1000);
  lists.bar->SetStandardColorDropdowns(true);
  lists.bar->SetConfigString(u"1a1b1c1d1e1f");
  EXPECT_EQ(f.Button("B4")->Hint, u"Bold");
  EXPECT_EQ(f.bar->FontSize->Hint(), u"Font Size");
  TZqLanguageControl language;
  language.LoadBuiltInData();
  language.SetGlobalLanguage(u"DE");
  std::unique_ptr<TZqLocalizationInterface> saved = std::move(ZqLangInterface);
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  LoadActionStrings();
  EXPECT_EQ(f.Button("B4")->Hint, u"Fett");
  EXPECT_EQ(f.bar->FontSize->Hint(), u"Schriftgröße");
  // Every button hint is the German text of its key, the colour buttons'
  // of the list keys.
  UnicodeString caption, hint;
  ASSERT_TRUE(FindActionTexts(2816, 3, caption, hint));
  EXPECT_EQ(f.Button("1d")->Hint, hint);
  int checked = 0;
  for (int32_t i = 1; i <= f.bar->SpeedButton_Count(); ++i) {
    const TZqSpeedButtonRec& rec = f.bar->Speedb(i);
    int32_t kg = 0, kn = 0;
    ZqToolbarHintKey(rec.group, rec.number, kg, kn);
    if (!FindActionTexts(kg, kn, caption, hint)) continue;
    EXPECT_EQ(rec.Face->Hint, hint) << i;
    ++checked;
  }
  EXPECT_EQ(checked, f.bar->SpeedButton_Count());
  // And every list of both toolbars.
  for (TZqToolbar* bar : {f.bar.get(), lists.bar.get()}) {
    for (TWinControl* c : bar->ConfigStringControls()) {
      auto* list = dynamic_cast<TZqTBCombo*>(c);
      if (list == nullptr) continue;
      ASSERT_TRUE(FindActionTexts(
          2816, ZqToolbarListHintNumber(static_cast<TZqToolbarListKind>(list->Tag())), caption,
          hint));
      EXPECT_EQ(list->Hint(), hint) << list->Tag();
    }
  }
  EXPECT_EQ(lists.bar->ConfigStringControls().size(), 6u);
  language.SetGlobalLanguage(u"EN");
  LoadActionStrings();
  EXPECT_EQ(f.Button("B4")->Hint, u"Bold");
  ZqLangInterface = std::move(saved);
}

// A plain control named by UpdateObjectName, or given as UpdateObject,
// mirrors the font, size, colour and style chosen on the toolbar.
TEST(ToolbarTraffic, APlainControlMirrorsTheSelections) {
  TTrafficFixture f;
  f.bar->SetStandardColorDropdowns(true);
  f.bar->SetConfigString(kMainWindowConfig);
  f.editor.CheckHasBody();
  TCustomControl host(nullptr);
  host.SetBounds(0, 0, 1000, 200);
  f.bar->SetParent(&host);
  auto* label = new QLabel(QStringLiteral("mirror"), host.Widget());
  label->setObjectName(QStringLiteral("Mirror"));
  auto* button = new QPushButton(QStringLiteral("other"), host.Widget());
  button->setObjectName(QStringLiteral("Other"));
  auto* edit = new QLineEdit(host.Widget());
  f.bar->UpdateObjectName = u"mirror";  // found ignoring case
  f.bar->SetUpdateObject(edit);

  auto choose = [&](TZqTBCombo* list, int32_t index) {
    ASSERT_NE(list, nullptr);
    list->NotifyDropDown();
    ASSERT_LT(index, list->Items().Count());
    list->ChooseItem(index);
  };
  choose(f.bar->FontSize, f.bar->FontSize->Items().IndexOf(u" 12"));
  choose(f.bar->FontName, 0);
  const QString family = QString::fromStdU16String(f.bar->FontName->Text());
  choose(f.bar->FontColor, 2);
  const QColor text = label->palette().color(QPalette::WindowText);
  const TColor expected = f.editor.GetTextColor(StrToIntDef(Trim(f.bar->FontColor->Text()), -1));
  EXPECT_EQ(text, QColor(expected & 0xFF, (expected >> 8) & 0xFF, (expected >> 16) & 0xFF));
  choose(f.bar->FontBKColor, 3);
  for (QWidget* w : std::initializer_list<QWidget*>{label, edit}) {
    SCOPED_TRACE(w->metaObject()->className());
    EXPECT_EQ(w->font().pointSize(), 12);
    EXPECT_EQ(w->font().family(), family);
    EXPECT_EQ(w->palette().color(QPalette::WindowText), text);
    EXPECT_NE(w->palette().color(QPalette::Window), QColor(Qt::white));
  }
  // Other control classes are left alone.
  EXPECT_NE(button->font().pointSize(), 12);

  // A character button gives exactly its style (only the named control
  // mirrors buttons); up again clears every style.
  struct Style {
    int32_t number;
    bool bold, italic, underline, strike;
  };
  for (const Style s : {Style{2, true, false, false, false}, Style{3, false, true, false, false},
                        Style{4, false, false, true, false}, Style{6, false, false, false, true}}) {
    SCOPED_TRACE(s.number);
    TZqSpeedButton* b = f.bar->GetIcon(0, 256, s.number);
    ASSERT_NE(b, nullptr);
    b->PressButton();
    EXPECT_EQ(label->font().bold(), s.bold);
    EXPECT_EQ(label->font().italic(), s.italic);
    EXPECT_EQ(label->font().underline(), s.underline);
    EXPECT_EQ(label->font().strikeOut(), s.strike);
    EXPECT_FALSE(edit->font().bold() || edit->font().italic());
    b->PressButton();
    EXPECT_FALSE(label->font().bold() || label->font().italic() || label->font().underline() ||
                 label->font().strikeOut());
  }

  // A disabled toolbar changes nothing; a control that goes is forgotten;
  // a name that finds nothing is cleared.
  f.bar->SetEnabled(false);
  choose(f.bar->FontSize, f.bar->FontSize->Items().IndexOf(u" 10"));
  EXPECT_EQ(label->font().pointSize(), 12);
  f.bar->SetEnabled(true);
  delete edit;
  EXPECT_EQ(f.bar->UpdateObject(), nullptr);
  delete label;
  choose(f.bar->FontSize, f.bar->FontSize->Items().IndexOf(u" 10"));
  EXPECT_TRUE(f.bar->UpdateObjectName.empty());
  f.bar->SetParent(nullptr);
}

// A click of the mouse runs a button's command once: a toggle button sends
// "down" and then "up", a one-shot button (the bullets dialog) opens once.
TEST(ToolbarTraffic, AMouseClickSendsOneCommand) {
  TTrafficFixture f;
  struct Case {
    const char* code;
    std::vector<TZqSelNr> sent;  // after the first and the second click
  };
  for (const Case& c : {Case{"B4", {zqtIconSel, zqtIconDeSel}},
                        Case{"Jb", {zqtIconSel, zqtIconDeSel}}}) {
    SCOPED_TRACE(c.code);
    TZqSpeedButton* button = f.Button(c.code);
    ASSERT_NE(button, nullptr);
    QWidget* w = button->Widget();
    f.editor.Commands.clear();
    for (size_t i = 0; i < c.sent.size(); ++i) {
      QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
      PumpEvents();
      ASSERT_EQ(f.editor.Commands.size(), i + 1);
      EXPECT_EQ(f.editor.Commands.back().Typ, c.sent[i]);
    }
  }
}

}  // namespace toolbar_test
