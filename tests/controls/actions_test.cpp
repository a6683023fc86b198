// The editor actions and the action table: styled actions and their
// commands, texts and pictures, executing through the editor's dispatcher,
// localized texts after a change of language, icons by name, and the
// edit-control action that binds a list to the editor.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/qt/dialogs.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "controls/ZqAction.h"
#include "controls/ZqActnStr.h"
#include "controls/ZqIconStrip.h"
#include "controls/ZqLngCtr.h"
#include "controls/ZqTBCombo.h"
#include "controls/ZqToolbarCodes.h"
#include "controls/ZqUtil.h"
#include "tests/controls/lists_support.h"
#include "tests/editor/editor_test_support.h"

namespace actions_test {

using lists_support::TSelectionEditor;
using rich_test::Narrow;

// The default picture of every style, in table order.
constexpr std::array<int32_t, kZqActionStyleCount> kImages{105,106,122,114,119,113,115,116,121,120,28,171,25,56,71,140,69,34,169,131,168,137,170,75,62,98,97,74,182,35,133,136,8,5,27,24,17,77,166,4,29,55,70,173,66,167,164,165,102,180,103,179,64,26,181,65,72,128,127,-1,109,7,11,13,12,-1,-1,139,138,-1,73,67,51,76,30,31,32,21,19,111,112,-1,-1,-1,-1,-1,-1,18,36,83,49,52,52,42,40,90,91,92,93,185,186,33,78,79,85,84,86,87,88,104,94,95,96,97,98,99,100,108,107,131,133,134,135,143,144,152,153,154,155,156,157,158,159,160,161,162,163,54,43,59,48,47,45,46,41,44,189,146,126,16,190,191,194,195,196};

class Actions : public ::testing::Test {
protected:
  // Runs after the test body, when its locals are gone. The message box responder and the language
  // interface may still refer to such locals (the vector of texts, the localization service), so
  // both are dropped before the next test can reach them.
  void TearDown() override {
    SetMessageBoxResponder(nullptr);
    ZqLangInterface.reset();
    ZqActnStrStartup();  // the default texts again
    ZqSetIconStripLoaderForTest(nullptr);
  }
};

// Walks the styles by number, so the action table, kImages and the style enumeration must keep the
// same order. A command is the pair of group and number; if two styles shared one pair, the second
// insert would fail.
TEST_F(Actions, TheTableGivesEachStyleOneCommandAndItsDefaultPicture) {
  std::set<std::pair<int32_t, int32_t>> codes;
  for (int32_t s = 0; s < kZqActionStyleCount; ++s) {
    const auto style = static_cast<TQuorvexActionStyle>(s);
    const TZqActionRow& row = ZqActionRow(style);
    EXPECT_TRUE(codes.insert({row.Group, row.Number}).second) << Narrow(row.Name);
    // kImages is as long as the style count: a style added without a picture there would be
    // expected to have 0, because the missing tail of the array is filled with zeros.
    EXPECT_EQ(ZqDefaultImageIndex(style), kImages[static_cast<size_t>(s)]) << Narrow(row.Name);
  }
  // The zoom pair: each default caption tells what the command does.
  EXPECT_EQ(ZqActionRow(zqaZoomIn).Number, 6);
  EXPECT_EQ(ZqActionRow(zqaZoomIn).Caption, std::u16string(u"Zoom Out"));
  EXPECT_EQ(ZqActionRow(zqaZoomOut).Number, 5);
  UnicodeString caption, hint;
  ASSERT_TRUE(FindActionTexts(2816, 86, caption, hint));
  EXPECT_EQ(caption, u"Paragraph Style");
  EXPECT_EQ(hint, u"Paragraph Style");
  // Both strings still hold "Paragraph Style" from the call before, so finding them empty shows
  // that a miss clears its outputs rather than leaving them alone.
  EXPECT_FALSE(FindActionTexts(2816, 99, caption, hint));
  EXPECT_TRUE(caption.empty() && hint.empty());
  int32_t number = 0, group = 0;
  GetActionCode(zqaSetupPage, number, group);
  EXPECT_EQ(group, 1280);
  EXPECT_EQ(number, 16);
}

TEST_F(Actions, CreateStyledTakesTheStylesCommandTextsAndPicture) {
  TQuorvexCustomAction bold(nullptr, zqaBold);
  EXPECT_EQ(bold.Group(), 256);
  EXPECT_EQ(bold.Nr(), 2);
  EXPECT_EQ(bold.Caption(), u"Bold");
  EXPECT_EQ(bold.Hint(), u"Bold");
  EXPECT_EQ(bold.ImageIndex(), 5);
  TQuorvexCustomAction findNext(nullptr, zqaFindNext);
  EXPECT_EQ(findNext.ImageIndex(), -1);
  // The plain constructor: style 0, command (0, 0), not in the list.
  TQuorvexCustomAction plain(nullptr);
  EXPECT_EQ(plain.Group(), 0);
  EXPECT_EQ(plain.Nr(), 0);
  const auto& listed = ZqStyledActions();
  EXPECT_NE(std::find(listed.begin(), listed.end(), &bold), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), &plain), listed.end());
  {
    // The constructor appends to the end of the list and the destructor takes the entry out, so
    // after this scope the search below finds no italic action. The entries are plain pointers:
    // one left behind would be dereferenced there after its action had ended.
    TQuorvexCustomAction gone(nullptr, zqaItalic);
    EXPECT_EQ(listed.back(), &gone);
  }
  EXPECT_EQ(std::find_if(listed.begin(), listed.end(),
                         [](TQuorvexCustomAction* a) { return a->Style() == zqaItalic; }),
            listed.end());
  // Own captions and pictures stay.
  bold.UseOwnCaption = true;
  bold.SetCaption(u"Mine");
  bold.UpdateCaption();
  EXPECT_EQ(bold.Caption(), u"Mine");
  bold.UseOwnImageIndex = true;
  bold.SetImageIndex(40);
  // Changing the style moves the command from number 2 to 3 but leaves picture 40, as the own
  // picture is in force. Going back to the default below gives 8, italic's picture, not bold's 5.
  bold.SetActionStyle(zqaItalic);
  EXPECT_EQ(bold.ImageIndex(), 40);
  EXPECT_EQ(bold.Nr(), 3);
  bold.SetUseDefaultImageIndex(true);
  EXPECT_EQ(bold.ImageIndex(), 8);
}

TEST_F(Actions, ExecuteSendsTheCommandAsAButtonDoes) {
  TSelectionEditor editor;
  TQuorvexCustomAction bold(nullptr, zqaBold);
  int after = 0;
  bold.AfterExecute = [&after](TObject*) { ++after; };
  EXPECT_FALSE(bold.Execute());  // no editor
  bold.AttachControl(&editor);
  EXPECT_EQ(bold.Control(), &editor);

  EXPECT_TRUE(bold.Execute());
  // The checked state at the time of the call picks the kind that is sent: unchecked gives
  // zqtIconSel, checked gives zqtIconDeSel, with the action's command unchanged.
  bold.SetChecked(true);
  EXPECT_TRUE(bold.Execute());
  ASSERT_EQ(editor.Commands.size(), 2u);
  EXPECT_EQ(editor.Commands[0].Sender, &bold);
  EXPECT_EQ(editor.Commands[0].Typ, zqtIconSel);
  EXPECT_EQ(editor.Commands[0].Group, 256);
  EXPECT_EQ(editor.Commands[0].Num, 2);
  EXPECT_TRUE(editor.Commands[0].Str.empty());
  EXPECT_EQ(editor.Commands[1].Typ, zqtIconDeSel);
  EXPECT_EQ(after, 2);

  // BeforeExecute may stop it: nothing sent, no AfterExecute.
  bold.BeforeExecute = [](TQuorvexCustomAction*, bool& ignore) { ignore = true; };
  EXPECT_FALSE(bold.Execute());
  EXPECT_EQ(editor.Commands.size(), 2u);
  EXPECT_EQ(after, 2);
}

// An error thrown while the editor handles the command does not leave Execute: it becomes a false
// result and one box, and AfterExecute is not called. This holds for the platform's Exception and
// for a standard exception alike.
TEST_F(Actions, ACommandThatRaisesIsShownInAMessageBox) {
  std::vector<std::string> boxes;
  SetMessageBoxResponder([&boxes](const TMessageBoxRequest& r) {
    boxes.push_back(Narrow(r.Text));
    return IDOK;
  });
  TSelectionEditor editor;
  editor.OnCommand = [](TZqSelNr&) { throw Exception(u"The text is locked"); };
  TQuorvexCustomAction bold(nullptr, zqaBold);
  int after = 0;
  bold.AfterExecute = [&after](TObject*) { ++after; };
  bold.AttachControl(&editor);
  EXPECT_FALSE(bold.Execute());
  // With an empty caption the box holds the bare message, without the "Bold:" line that the first
  // box starts with.
  bold.SetCaption(u"");
  editor.OnCommand = [](TZqSelNr&) { throw std::runtime_error("out of memory"); };
  EXPECT_FALSE(bold.Execute());
  EXPECT_EQ(boxes, (std::vector<std::string>{"Bold:\nThe text is locked", "out of memory"}));
  EXPECT_EQ(after, 0);
}

// A localization service with one entry: zqaBold with a caption and no
// hint.
class TOneEntry : public TObject, public IZqLocalizationInterface {
public:
  void SaveForm(const UnicodeString&, TWinControl*, bool, bool, bool) override {}
  void LoadForm(const UnicodeString&, TWinControl*, bool, bool, bool) override {}
  void SaveStrings(const UnicodeString&, TStrings&, int32_t) override {}
  bool LoadStrings(const UnicodeString& Name, TStrings& Entries, int32_t&) override {
    // The name asked for is "ZqAction/" followed by the style's name from the table. False means
    // there is no entry, and the action then keeps the texts it had, as italic does below.
    if (Name != u"ZqAction/zqaBold") return false;
    Entries.Add(u"C=Dick");
    return true;
  }
  void SaveString(const UnicodeString&, const UnicodeString&, int32_t) override {}
  bool LoadString(const UnicodeString&, UnicodeString&, int32_t&) override { return false; }
};

TEST_F(Actions, LocalizedTextsReachEveryActionThroughTheChain) {
  TQuorvexCustomAction bold(nullptr, zqaBold);
  TQuorvexCustomAction italic(nullptr, zqaItalic);
  TOneEntry one;
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&one);
  LoadActionStrings();
  // A caption without a hint line: the hint is empty; styles without an
  // entry keep their texts.
  EXPECT_EQ(bold.Caption(), u"Dick");
  EXPECT_TRUE(bold.Hint().empty());
  EXPECT_EQ(italic.Caption(), u"Italic");

  // The built-in data in German: every action and every list hint.
  TZqLanguageControl language;
  language.LoadBuiltInData();
  language.SetGlobalLanguage(u"DE");
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  std::vector<std::unique_ptr<TQuorvexCustomAction>> all;
  for (int32_t s = 0; s < kZqActionStyleCount; ++s) {
    // Added in style order, so that all[zqaZoomIn] below can be indexed by style. The bold action
    // from above is a second one of its style and is updated too, from "Dick" to "Fett".
    all.push_back(std::make_unique<TQuorvexCustomAction>(nullptr, static_cast<TQuorvexActionStyle>(s)));
  }
  LoadActionStrings();
  int differ = 0;
  for (const auto& action : all) {
    TStringList lines;
    int32_t charset = 0;
    ASSERT_TRUE(ZqLangInterface->LoadStrings(
        UnicodeString(u"ZqAction/") + ZqActionRow(action->Style()).Name, lines, charset));
    EXPECT_EQ(action->Caption(), lines.Values(u"C")) << Narrow(ZqActionRow(action->Style()).Name);
    EXPECT_FALSE(action->Caption().empty());
    differ += action->Caption() != ZqActionRow(action->Style()).Caption;
  }
  // A floor and not an exact count, since some words can be spelled alike in both languages;
  // captions that had stayed English would leave it at 0.
  EXPECT_GT(differ, 140);
  EXPECT_EQ(bold.Caption(), u"Fett");
  // The zoom pair in German tells what each does, as the defaults do.
  EXPECT_EQ(all[zqaZoomIn]->Caption(), u"Verkleinern");
  // A toolbar list's hint follows.
  TZqTBCombo list(nullptr);
  ZqSetListHint(list, 2816, 2);
  EXPECT_EQ(list.Hint(), u"Schriftgröße");
}

// The zoom pair says what it does in every language: (1280, 6) zooms out
// and (1280, 5) zooms in, whatever the styles are called.
TEST_F(Actions, TheZoomCaptionsTellWhatEachCommandDoesInEveryLanguage) {
  TZqLanguageControl language;
  language.LoadBuiltInData();
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  struct Case {
    const char16_t* code;
    const char16_t* out;
    const char16_t* in;
  };
  for (const Case& c : {Case{u"EN", u"Zoom Out", u"Zoom In"},
                        Case{u"DE", u"Verkleinern", u"Vergrößern"},
                        Case{u"FR", u"Zoom arrière", u"Zoom avant"},
                        Case{u"ES", u"Alejar", u"Acercar"}}) {
    // The interface keeps pointing at this language object, so it need not be rebuilt for another
    // language. The texts that FindActionTexts reads are refreshed by LoadActionStrings, which is
    // why that call is repeated in each round.
    language.SetGlobalLanguage(c.code);
    LoadActionStrings();
    UnicodeString caption, hint;
    ASSERT_TRUE(FindActionTexts(1280, 6, caption, hint));
    EXPECT_EQ(caption, c.out) << Narrow(c.code);
    EXPECT_EQ(hint, c.out) << Narrow(c.code);
    ASSERT_TRUE(FindActionTexts(1280, 5, caption, hint));
    EXPECT_EQ(caption, c.in) << Narrow(c.code);
  }
}

TEST_F(Actions, TheRelocalizeChainCallsEveryLinkOnce) {
  static int calls = 0;
  calls = 0;
  // Takes the actions' own link off so that the counting link can be put beneath it.
  // ZqActionStartup then hooks in on top and must pass the call on, or the count would stay 0.
  ZqActionShutdown();
  const TZqRelocalizeProc before = ZqRelocalizeChain;
  ZqRelocalizeChain = [] { ++calls; };
  ZqActionStartup();
  TQuorvexCustomAction bold(nullptr, zqaBold);
  bold.SetCaption(u"stale");
  ZqRelocalize();
  EXPECT_EQ(bold.Caption(), u"Bold");
  EXPECT_EQ(calls, 1);
  ZqActionShutdown();
  ZqRelocalize();
  EXPECT_EQ(calls, 2);
  // The order matters: the saved chain goes back while the actions' link is off, and
  // ZqActionStartup hooks in on top of it. Assigned after the startup, it would overwrite that
  // link.
  ZqRelocalizeChain = before;
  ZqActionStartup();
}

TEST_F(Actions, IconsComeFromTheStripByName) {
  const TBitmap& strip = ZqIconStrip();
  TBitmap* single = GetActionIcon(u"zqi_bold", true);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->Width(), 16);
  EXPECT_EQ(single->Height(), 16);
  EXPECT_EQ(single, GetActionIcon(u"ZQI_BOLD", true));  // cached, any case
  TBitmap* both = GetActionIcon(u"ZQI_BOLD", false);
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->Width(), strip.Width());
  bool same = true;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < strip.Width(); ++x) {
      // Icon 5 starts at pixel row 5 * 16 = 80 of the strip and ends at row 95. The narrow picture
      // is compared in the first 16 columns, as it has no more.
      same = same && both->PixelRow(y)[x] == strip.PixelRow(5 * 16 + y)[x];
      if (x < 16) same = same && single->PixelRow(y)[x] == strip.PixelRow(5 * 16 + y)[x];
    }
  }
  EXPECT_TRUE(same);
  EXPECT_EQ(single->TransparentColor(), kZqIconTransparent);
  EXPECT_EQ(FindActionIcon(u"zqi_bold"), 5);
  EXPECT_EQ(FindActionIcon(u"no such icon"), -1);
  // A name without a row: an empty (all transparent) picture.
  TBitmap* none = GetActionIcon(u"no such icon", true);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->PixelRow(7)[7] & 0xFFFFFFu, 0xFF00FFu);
  // Without a strip there are no pictures at all.
  ZqSetIconStripLoaderForTest([]() -> const TBitmap* { return nullptr; });
  // ZQI_BOLD was fetched earlier in this test and ZQI_ITALIC was not. Both give null, so a picture
  // made from the former strip is not handed out once the loader has changed.
  EXPECT_EQ(GetActionIcon(u"ZQI_BOLD", true), nullptr);
  EXPECT_EQ(GetActionIcon(u"ZQI_ITALIC", true), nullptr);
}

TEST_F(Actions, TheEditControlActionBindsItsListToTheEditor) {
  TSelectionEditor editor;
  // RTF counts font sizes in half points, so \fs28 is 14 points: the entry " 14", with its leading
  // space, that the list must have selected further down.
  ASSERT_TRUE(editor_test::ShowLoaded(
      editor, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs28 fourteen\\par}", 500, 300));
  auto size = std::make_unique<TZqComboBox>(nullptr);
  size->SetComboBoxStyle(cbsFontSize);
  TQuorvexCustomEditContolAction action(nullptr, zqaFontSizeSelection);
  action.SetAttachedControlStyle(cbsFontSize);
  action.SetAttachedControl(size.get());
  EXPECT_TRUE(action.Update());
  action.AttachControl(&editor);
  EXPECT_EQ(size->FRtfEdit, &editor);
  ASSERT_GE(size->ItemIndex(), 0);
  EXPECT_EQ(size->Items().Strings(size->ItemIndex()), u" 14");

  // An attached toolbar list takes the action's editor on every click.
  TZqTBCombo list(nullptr);
  // The action serves one control at a time: the toolbar list gets a click handler and the combo
  // box is left with none. The list is released in the same way when the combo box comes back
  // below.
  action.SetAttachedControl(&list);
  EXPECT_FALSE(static_cast<bool>(size->_OnClick));
  ASSERT_TRUE(static_cast<bool>(list._OnClick));
  list._OnClick(&list);
  EXPECT_EQ(list.FRtfEdit, &editor);
  action.SetAttachedControl(size.get());
  EXPECT_FALSE(static_cast<bool>(list._OnClick));
  // A list that goes leaves the action.
  size.reset();
  // The combo box belongs to the test and not to the action, so the action has to drop its pointer
  // when the control ends; otherwise this would return the address of a destroyed object.
  EXPECT_EQ(action.AttachedControl(), nullptr);
}

}  // namespace actions_test
