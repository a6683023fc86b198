// The header and footer manager beside an editor: the add menu with and
// without sections, adding and reopening blocks, the switch to the
// page-gap mode for a block the pages do not show and back, read-only and
// vanished blocks, the options of a listed block (delete, load, save, copy,
// replace), closing, the component's window and the texts in every
// language.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "controls/ZqLngCtr.h"
#include "controls/ZqManageHeaderFooter.h"
#include "controls/ZqTabDlg.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/file_dialogs.h"
#include "platform/qt/menus.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"

namespace manage_header_footer_test {

// Passes the length along with the pointer, so the conversion does not stop at a null character
// inside the text.
QString Q(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// Gives UTF-8, which is why the captions read here can be compared with accented literals such as
// "Kopfzeile hinzufügen" in the language test.
std::string S(const UnicodeString& s) { return Q(s).toStdString(); }

// Qt's events and the application's own messages are two queues, and handling one may post to the
// other. Taking them in turn for three rounds lets a click that posts a message, which in turn
// changes a widget, finish before a test looks at the result.
void Pump() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

// The text of a block's paragraphs, one line each.
std::string BlockText(TZqRTFDataBlock* block) {
  std::string text;
  for (TParagraph* par = block->_FFirstPar(); par != nullptr; par = par->Next()) {
    // The line break depends on the text gathered so far, not on the paragraph's position: "a"
    // followed by an empty paragraph gives "a\n", while an empty paragraph followed by "a" gives
    // just "a".
    if (!text.empty()) text += "\n";
    text += S(par->WideText());
  }
  return text;
}

// A menu as captions: "caption" for an item, "caption[child|child]" for a
// submenu.
std::string Shape(TMenuItem& parent) {
  std::string out;
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem* item = parent.Items(i);
    if (!out.empty()) out += ", ";
    out += S(item->Caption());
    // Goes down one level and no further, which covers the add menu with its ranges under each
    // section. An item without children gets no brackets, so a flat menu reads "All pages, Odd
    // pages" and a nested one "...[All pages|Odd pages]".
    if (item->Count() > 0) {
      std::string inner;
      for (int j = 0; j < item->Count(); ++j) {
        if (!inner.empty()) inner += "|";
        inner += S(item->Items(j)->Caption());
      }
      out += "[" + inner + "]";
    }
  }
  return out;
}

// Follows the path one caption per level: for {"...", "Even pages"} it finds "..." at 0, calls
// itself on that item with 1 and returns the child. The first item with a matching caption
// decides, so a failed search below it gives null without trying later siblings. The path must not
// be empty, because path[at] is read unchecked.
TMenuItem* ItemOf(TMenuItem& parent, const std::vector<std::string>& path, size_t at = 0) {
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem* item = parent.Items(i);
    if (S(item->Caption()) != path[at]) continue;
    return at + 1 == path.size() ? item : ItemOf(*item, path, at + 1);
  }
  return nullptr;
}

// Runs the manager beside a real editor with the user's part played by responders. A test puts its
// answer into Choice or FileAnswer first, then triggers the button or list entry, and afterwards
// reads what the responders recorded in Messages, MenuShapes and FileRequests.
class ManageHeaderFooter : public ::testing::Test {
protected:
  void SetUp() override {
    // Answers at once with OK, so a message box cannot hold up the run; its text is kept for the
    // test to compare.
    SetMessageBoxResponder([this](const TMessageBoxRequest& r) {
      Messages.push_back(S(r.Text));
      return IDOK;
    });
    SetMenuResponder([this](TPopupMenu& menu, int, int) -> TMenuItem* {
      MenuShapes.push_back(Shape(menu.Items()));
      // Without a choice the menu is just recorded and closed again, which lets a test look at its
      // shape or at the enabled state of its items.
      if (Choice.empty()) return nullptr;
      TMenuItem* item = ItemOf(menu.Items(), Choice);
      // The choice is used up even if no item matches the path, so an empty Choice afterwards
      // proves that a menu opened, not that the item was found. The item is returned even when
      // disabled, which is why tests check ChosenEnabled separately.
      Choice.clear();
      if (item != nullptr) ChosenEnabled = item->Enabled();
      return item;
    });
    SetFileDialogResponder([this](const TFileDialogRequest& r, UnicodeString& name, int&) {
      FileRequests.push_back(r);
      // An empty answer stands for a cancelled dialog. The answer is not cleared after use, so one
      // path can serve a save and the loads after it.
      if (FileAnswer.empty()) return false;
      name = FileAnswer;
      return true;
    });
    Editor.SetBounds(0, 0, 500, 700);
    Editor.HandleNeeded();
    Editor.Show();
    Editor.Widget()->show();
    // The starting point the tests count from: one header for all pages and two body paragraphs.
    // If loading fails, the assertion leaves SetUp and the test body is not run.
    ASSERT_TRUE(Load("{\\header \\pard Top\\par}\\pard Body one\\par\\pard Body two\\par"));
    Dlg.SetEditBox(&Editor);
    Dir = std::filesystem::path(::testing::TempDir()) / "manage_header_footer";
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    Dlg.Close();
    // The responders capture this, so they are taken out before the fixture goes; otherwise a
    // later dialog would call into a destroyed object. The manager is closed before that, while
    // they can still answer.
    SetMessageBoxResponder(nullptr);
    SetMenuResponder(nullptr);
    SetFileDialogResponder(nullptr);
    // With an error code, remove_all reports a failure there instead of throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
  }

  bool Load(const std::string& body) {
    // The body goes inside the outer group that is closed here, so its own braces must balance.
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\n" + body + "}";
    TMemoryStream stream;
    stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
    // Writing leaves the position at the end of the stream; without going back to 0 the loader
    // would find nothing to read.
    stream.SetPosition(0);
    if (!Editor.RTFData()->LoadFromStream(stream, u"RTF", false)) return false;
    if (!Editor.CheckHasBody()) return false;
    Editor.ReformatAll(false, false);
    Pump();
    return true;
  }

  // The assertions return from this helper alone, so a test goes on after a failure here. Form()
  // dereferences the window unchecked and therefore needs a successful Open() first, and another
  // one after Dlg.Close().
  void Open() {
    ASSERT_TRUE(Dlg.Execute());
    ASSERT_NE(Dlg.ManHeadFoot(), nullptr);
    Pump();
  }
  TZqManageHeaderFooter& Form() { return *Dlg.ManHeadFoot(); }
  TZqRTFDataCollection* Data() { return Editor.RTFData(); }
  TZqRTFDataBlock* Body() { return Editor.BodyText(); }

  // The texts are taken exactly as listed, so the blank at the end of "Header All pages " counts,
  // as does the "#" that takes its place in "Header All pages #" for a read-only block.
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    for (int i = 0; i < Form().AllHeaderFooter->count(); ++i) {
      out.push_back(Form().AllHeaderFooter->item(i)->text().toStdString());
    }
    return out;
  }
  int Row(const std::string& text) {
    for (int i = 0; i < Form().AllHeaderFooter->count(); ++i) {
      if (Form().AllHeaderFooter->item(i)->text().toStdString() == text) return i;
    }
    // A missing entry gives -1, which must not be passed on to item(); ClickEntry and Options
    // therefore check the row first.
    return -1;
  }
  // Clicks a list entry with the left button, as the user opens it.
  void ClickEntry(const std::string& text) {
    const int row = Row(text);
    ASSERT_GE(row, 0) << text;
    QListWidget* list = Form().AllHeaderFooter;
    const QRect r = list->visualItemRect(list->item(row));
    // visualItemRect gives viewport coordinates, so the click has to go to the viewport and not to
    // the list widget itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    Pump();
  }
  // Opens the options of an entry with the right button and chooses one.
  void Options(const std::string& text, const std::string& item) {
    const int row = Row(text);
    ASSERT_GE(row, 0) << text;
    QListWidget* list = Form().AllHeaderFooter;
    const QRect r = list->visualItemRect(list->item(row));
    // Set before the press, because the menu asks for its answer while the press and the messages
    // after it are handled.
    Choice = {item};
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, r.center());
    Pump();
    ASSERT_TRUE(Choice.empty()) << "no menu for " << text;
  }
  // Adds through the add menu.
  void Add(QPushButton* button, const std::vector<std::string>& path) {
    Choice = path;
    button->click();
    Pump();
    ASSERT_TRUE(Choice.empty());
  }
  // A second paragraph that starts a section of its own.
  int32_t StartSectionAtSecondParagraph() {
    // Needs a body of at least two paragraphs. The section is made at the active paragraph, so the
    // cursor moves to the second one and then back to the first. A failure returns 0, the same
    // value that blocks for the whole document carry, so callers check for an id above 0.
    TParagraph* second = Body()->FirstPar()->Next();
    Editor.SetActiveParagraph(second);
    TZqRTFSectionProps* section = Editor.InputSection({zqsec_Margins});
    EXPECT_NE(section, nullptr);
    Editor.SetActiveParagraph(Body()->FirstPar());
    return section != nullptr ? section->SectionID() : 0;
  }

  // Declared before Dlg, which holds a pointer to it: members are destroyed in reverse order, so
  // the dialog goes first.
  TZqRichText Editor{nullptr};
  TZqManageHeaderFooterDlg Dlg;
  std::vector<std::string> Messages;
  std::vector<std::string> MenuShapes;
  std::vector<std::string> Choice;
  bool ChosenEnabled = false;
  std::vector<TFileDialogRequest> FileRequests;
  UnicodeString FileAnswer;
  std::filesystem::path Dir;
};

// The default ranges in menu order, joined by ", " as Shape joins top-level items. kSevenInSubmenu
// holds the same captions joined by "|", as Shape writes children, so both have to change
// together.
const char kSevenRanges[] =
    "All pages, Odd pages, Even pages, First page only, Last page only, "
    "Not on first or last pages, Not on last page";
const char kSevenInSubmenu[] =
    "All pages|Odd pages|Even pages|First page only|Last page only|"
    "Not on first or last pages|Not on last page";

TEST_F(ManageHeaderFooter, TheAddMenuIsFlatWithoutSectionsAndOneSubmenuPerSectionWithThem) {
  Open();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Header All pages "}));
  // Choice is empty here, so the click shows the menu and adds nothing.
  Form().AddHeader->click();
  ASSERT_EQ(MenuShapes.size(), 1u);
  EXPECT_EQ(MenuShapes[0], kSevenRanges);
  EXPECT_EQ(Form().PopupMenu1.Tag(), zqIsHeader);

  // A narrower set rebuilds the menu.
  Form().SetPossibleRanges({zqraOnAllPages, zqraNotOnFirstPage});
  EXPECT_EQ(Shape(Form().PopupMenu1.Items()), "All pages, Not on first page");
  // The submenus compared below hold the default ranges again, so the narrower set has to be
  // undone first.
  Form().SetPossibleRanges(ZqDefaultHeaderFooterRanges());

  const int32_t id = StartSectionAtSecondParagraph();
  ASSERT_GT(id, 0);
  Form().AddFooter->click();
  ASSERT_EQ(MenuShapes.size(), 2u);
  const std::string sub = std::string("[") + kSevenInSubmenu + "]";
  // With a section id of 5 this reads "...[All pages|...], (5)[All pages|...]".
  EXPECT_EQ(MenuShapes[1], "..." + sub + ", (" + std::to_string(id) + ")" + sub);
  EXPECT_EQ(Form().PopupMenu1.Tag(), zqIsFooter);
  TMenuItem& root = Form().PopupMenu1.Items();
  // Item 1 of both submenus is "Odd pages". The captions are the same, so the section id stored in
  // the item is what tells the two apart.
  auto* whole = dynamic_cast<TSectTextMenuItem*>(root.Items(0)->Items(1));
  auto* ofSection = dynamic_cast<TSectTextMenuItem*>(root.Items(1)->Items(1));
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(ofSection, nullptr);
  EXPECT_EQ(whole->SectID, 0);
  EXPECT_EQ(ofSection->SectID, id);
  EXPECT_EQ(ofSection->Tag(), zqraOnOddPages);

  // A footer for the section: the section gets headers and footers of its
  // own, the block its id, and the cursor stands in it.
  const int32_t before = Data()->Count();
  Add(Form().AddFooter, {"(" + std::to_string(id) + ")", "Odd pages"});
  EXPECT_EQ(Data()->Count(), before + 1);
  TZqRTFDataBlock* footer = Data()->Find(zqIsFooter, zqraOnOddPages, id, u"");
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(Editor.ActiveText(), footer);
  TZqRTFSectionProps* section = Data()->GetSectionProps(id);
  EXPECT_TRUE(section->select().Contains(zqsec_SelectHeaderFooter));
  EXPECT_EQ(Row("Footer Odd pages  (" + std::to_string(id) + ")"), 1);
  // "..." adds for the whole document.
  Add(Form().AddHeader, {"...", "Even pages"});
  TZqRTFDataBlock* even = Data()->Find(zqIsHeader, zqraOnEvenPages, 0, u"");
  ASSERT_NE(even, nullptr);
  // The even header was added after the footer and is still listed before it.
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"Header All pages ", "Header Even pages ",
                                      "Footer Odd pages  (" + std::to_string(id) + ")"}));
}

TEST_F(ManageHeaderFooter, OddPagesTwiceOpensTheOneBlock) {
  Editor.SetLayoutMode(zqlayNormal);
  Open();
  const int32_t before = Data()->Count();
  Add(Form().AddHeader, {"Odd pages"});
  TZqRTFDataBlock* odd = Data()->Find(zqIsHeader, zqraOnOddPages, 0, u"");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(Data()->Count(), before + 1);
  EXPECT_EQ(Editor.ActiveText(), odd);
  // In this mode the block itself takes over the display, so the layout mode can stay as it is.
  EXPECT_EQ(Editor.DisplayedText(), odd);
  EXPECT_EQ(Editor.LayoutMode(), zqlayNormal);
  EXPECT_EQ(Form().AllHeaderFooter->currentRow(), Row("Header Odd pages "));

  // Going back to the body first makes the second add prove something: the cursor has to return to
  // the existing block while the count stays at before + 1.
  Form().ShowBodyClick();
  EXPECT_EQ(Editor.ActiveText(), Body());
  Add(Form().AddHeader, {"Odd pages"});
  EXPECT_EQ(Data()->Count(), before + 1);
  EXPECT_EQ(Editor.ActiveText(), odd);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Header All pages ", "Header Odd pages "}));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(ManageHeaderFooter, ABlockThePagesDoNotShowSwitchesToThePageGapModeAndGoToBodySwitchesBack) {
  Editor.SetLayoutMode(zqlayFullLayout);
  Editor.ReformatAll(false, false);
  Pump();
  Open();
  EXPECT_TRUE(Form().PageLayoutMode->isChecked());

  // The header of every page shows on page 1: it is edited where it stands.
  TZqRTFDataBlock* all = Data()->Find(zqIsHeader, zqraOnAllPages, 0, u"");
  ASSERT_NE(all, nullptr);
  ClickEntry("Header All pages ");
  EXPECT_EQ(Editor.LayoutMode(), zqlayFullLayout);
  EXPECT_EQ(Editor.ActiveText(), all);
  // The active text holds the cursor, the displayed text fills the window. In the full layout they
  // differ here, as the header is edited on the page while the body stays displayed.
  EXPECT_EQ(Editor.DisplayedText(), Body());
  EXPECT_FALSE(Form().bAutoLayout);

  // One page has no even page: its header goes into the page-gap mode.
  Add(Form().AddHeader, {"Even pages"});
  TZqRTFDataBlock* even = Data()->Find(zqIsHeader, zqraOnEvenPages, 0, u"");
  ASSERT_NE(even, nullptr);
  EXPECT_EQ(Editor.LayoutMode(), zqlayPageGap);
  EXPECT_TRUE(Form().bAutoLayout);
  // While bAutoLayout is set, this is the mode that going to the body brings back; the flag is
  // then cleared.
  EXPECT_EQ(Form().StoredLayoutMode, zqlayFullLayout);
  EXPECT_TRUE(Form().NormalMode->isChecked());
  EXPECT_EQ(Editor.DisplayedText(), even);
  EXPECT_EQ(Editor.ActiveText(), even);

  Form().GotoBody->click();
  Pump();
  EXPECT_EQ(Editor.LayoutMode(), zqlayFullLayout);
  EXPECT_FALSE(Form().bAutoLayout);
  EXPECT_EQ(Editor.ActiveText(), Body());
  EXPECT_EQ(Editor.DisplayedText(), Body());
  EXPECT_TRUE(Form().PageLayoutMode->isChecked());
  EXPECT_EQ(Form().AllHeaderFooter->currentRow(), -1);
  EXPECT_FALSE(Form().OptionsBut->isEnabled());

  // The layout buttons: normal shows the cursor's block in the page-gap
  // mode, page layout the body in the full page layout.
  ClickEntry("Header All pages ");
  Form().NormalMode->click();
  Pump();
  EXPECT_EQ(Editor.LayoutMode(), zqlayPageGap);
  EXPECT_EQ(Editor.DisplayedText(), all);
  Form().PageLayoutMode->click();
  Pump();
  EXPECT_EQ(Editor.LayoutMode(), zqlayFullLayout);
  EXPECT_EQ(Editor.DisplayedText(), Body());
}

TEST_F(ManageHeaderFooter, AReadOnlyBlockIsMarkedAndRefusedAndAVanishedOneIsReported) {
  TZqRTFDataBlock* all = Data()->Find(zqIsHeader, zqraOnAllPages, 0, u"");
  ASSERT_NE(all, nullptr);
  all->SetReadonly(true);
  // The loaded text has no footer, so Get makes one, where Find would return null. It has to exist
  // before the window opens to be in the first listing.
  TZqRTFDataBlock* footer = Data()->Get(zqIsFooter, zqraOnFirstPage, u"");
  Open();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Header All pages #", "Footer First page only "}));

  ClickEntry("Header All pages #");
  EXPECT_EQ(Messages, (std::vector<std::string>{"This text is readonly!"}));
  EXPECT_EQ(Editor.ActiveText(), Body());
  // Opening was refused, yet the options stay available, because a read-only block can still be
  // saved and copied.
  EXPECT_TRUE(Form().OptionsBut->isEnabled());

  // Its options: only saving and copying.
  Form().OptionsButClick();
  ASSERT_EQ(MenuShapes.size(), 1u);
  EXPECT_FALSE(Form().DeleteText->Enabled());
  EXPECT_FALSE(Form().LoadText1->Enabled());
  EXPECT_FALSE(Form().InsertText1->Enabled());
  EXPECT_TRUE(Form().SaveText1->Enabled());
  EXPECT_TRUE(Form().CopyText->Enabled());
  // Calling the handler directly goes past the disabled menu item and shows that the handler
  // refuses by itself: a second message, and the block is still found.
  Form().DeleteTextClick();
  EXPECT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Data()->FindItemID(all->ID()), all);
  // Adding its range again opens nothing either.
  Add(Form().AddHeader, {"All pages"});
  EXPECT_EQ(Messages.size(), 3u);
  EXPECT_EQ(Editor.ActiveText(), Body());

  // A block that went behind the manager's back.
  const int row = Row("Footer First page only ");
  ASSERT_GE(row, 0);
  // The row is selected while the block still exists, so the click handler works on an entry whose
  // block has gone. It reports that and also drops the entry from the list. The footer pointer
  // must not be used after the deletion.
  Form().AllHeaderFooter->setCurrentRow(row);
  Data()->DeleteRTFData(footer);
  Form().EdHeaderClick();
  EXPECT_EQ(Messages.back(), "Cannot find this text");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Header All pages #"}));
}

TEST_F(ManageHeaderFooter, TheOptionsSaveLoadCopyReplaceAndDelete) {
  Open();
  TZqRTFDataBlock* header = Data()->Find(zqIsHeader, zqraOnAllPages, 0, u"");
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(BlockText(header), "Top");

  // Save Text writes the header in the format of the file's extension.
  const std::filesystem::path saved = Dir / "head.rtf";
  FileAnswer = UnicodeString(saved.u16string());
  Options("Header All pages ", "Save Text");
  ASSERT_EQ(FileRequests.size(), 1u);
  EXPECT_TRUE(FileRequests[0].Save);
  EXPECT_EQ(FileRequests[0].Filter, GetVCLString(meFilter));
  std::ifstream in(saved, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // Searching backwards from position 0 can match nowhere but at the start, so this checks that
  // the file begins with an RTF group.
  EXPECT_EQ(bytes.str().rfind("{\\rtf", 0), 0u) << bytes.str();
  EXPECT_EQ(Editor.ActiveText(), header);

  // Load Text reads it back into another block.
  Add(Form().AddFooter, {"Odd pages"});
  TZqRTFDataBlock* odd = Data()->Find(zqIsFooter, zqraOnOddPages, 0, u"");
  ASSERT_NE(odd, nullptr);
  Options("Footer Odd pages ", "Load Text");
  ASSERT_TRUE(ChosenEnabled);
  ASSERT_EQ(FileRequests.size(), 2u);
  EXPECT_FALSE(FileRequests[1].Save);
  EXPECT_EQ(BlockText(odd), "Top");
  EXPECT_EQ(BlockText(header), "Top");

  // Copy and replace: the copied header's text goes into the even footer.
  Add(Form().AddFooter, {"Even pages"});
  TZqRTFDataBlock* even = Data()->Find(zqIsFooter, zqraOnEvenPages, 0, u"");
  ASSERT_NE(even, nullptr);
  // The header changes after it was saved, so "Changed top" in the even footer can come from the
  // copy alone and not from the file, which still says "Top".
  header->FirstPar()->SetWideText(u"Changed top");
  EXPECT_FALSE(Form().InsertText1->Enabled());
  Options("Header All pages ", "Copy Text");
  EXPECT_FALSE(Form().FCopyText.empty());
  Options("Footer Even pages ", "Replace with copied Text");
  ASSERT_TRUE(ChosenEnabled);
  EXPECT_EQ(BlockText(even), "Changed top");
  EXPECT_EQ(Editor.ActiveText(), even);

  // Delete: the block goes, the body is edited again.
  const int32_t before = Data()->Count();
  // The id is taken beforehand, because the block pointer is no longer usable once the block is
  // deleted.
  const int32_t oddID = odd->ID();
  Options("Footer Odd pages ", "Delete");
  EXPECT_EQ(Data()->Count(), before - 1);
  EXPECT_EQ(Data()->FindItemID(oddID), nullptr);
  EXPECT_EQ(Editor.ActiveText(), Body());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Header All pages ", "Footer Even pages "}));
  EXPECT_TRUE(Messages.empty());

  // A file that cannot be read is reported and the block keeps its text.
  FileAnswer = UnicodeString((Dir / "missing.rtf").u16string());
  Options("Footer Even pages ", "Load Text");
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_EQ(BlockText(even), "Changed top");
}

TEST_F(ManageHeaderFooter, UndoAfterDeletingABlockThatWasTypedInLeavesTheBodyAlone) {
  // Adds undo to the options already set instead of replacing them.
  Editor.SetEditOptions(Editor.EditOptions() + TZqEditOptions{zqActivateUndo});
  Open();
  Add(Form().AddFooter, {"All pages"});
  TZqRTFDataBlock* footer = Data()->Find(zqIsFooter, zqraOnAllPages, 0, u"");
  ASSERT_EQ(Editor.ActiveText(), footer);
  Editor.InputStringW(u"typed");
  ASSERT_EQ(BlockText(footer), "typed");
  Options("Footer All pages ", "Delete");
  ASSERT_EQ(Data()->Find(zqIsFooter, zqraOnAllPages, 0, u""), nullptr);
  // Takes back whatever can still be undone; the break ends the loop if an undo fails while
  // CanUndo stays true. A step recorded for the deleted footer that was applied to the body would
  // show in the comparison below.
  while (Editor.CanUndo()) {
    if (!Editor.Undo()) break;
  }
  Pump();
  EXPECT_EQ(BlockText(Body()), "Body one\nBody two");
}

TEST_F(ManageHeaderFooter, ClosingLeavesTheBodyAndTheLayoutModeOfTheShowing) {
  struct Case {
    const char* name;
    bool byWindow;  // closed by the window's frame rather than the button
    bool switchByHand;
  };
  // Both rounds share one editor and document, so the even header added in the first is still
  // there in the second. That is why each round sets the full layout again before opening.
  for (const Case c : {Case{"button after automatic switch", false, false},
                       Case{"window after switch by hand", true, true}}) {
    SCOPED_TRACE(c.name);
    Editor.SetLayoutMode(zqlayFullLayout);
    Editor.ReformatAll(false, false);
    Pump();
    Open();
    ASSERT_TRUE(Form().Visible());
    if (c.switchByHand) {
      ClickEntry("Header All pages ");
      Form().NormalMode->click();
    } else {
      Add(Form().AddHeader, {"Even pages"});
    }
    Pump();
    ASSERT_EQ(Editor.LayoutMode(), zqlayPageGap);
    ASSERT_NE(Editor.ActiveText(), Body());
    // Asked for again while open, the window keeps what it remembered.
    Open();
    // The editor is in the page-gap mode by now. Had the second opening stored the mode again,
    // closing would leave the editor there instead of returning to the full layout.
    EXPECT_EQ(Form().StartLayoutMode, zqlayFullLayout);
    EXPECT_EQ(Editor.LayoutMode(), zqlayPageGap);
    if (c.byWindow) {
      Form().Widget()->close();
    } else {
      Form().CloseButton->click();
    }
    Pump();
    EXPECT_FALSE(Form().Visible());
    EXPECT_EQ(Editor.LayoutMode(), zqlayFullLayout);
    EXPECT_EQ(Editor.ActiveText(), Body());
    EXPECT_EQ(Editor.DisplayedText(), Body());
  }
}

TEST_F(ManageHeaderFooter, TheComponentKeepsOneWindowAndFreesItWithTheEditor) {
  TZqDialogCollection collection(nullptr);
  collection.SetManageHeaderFooter(&Dlg);
  EXPECT_EQ(collection.ManageHeaderFooter(), &Dlg);
  TZqTabDlg tabs;
  EXPECT_THROW(collection.SetManageHeaderFooter(&tabs), Exception);

  Open();
  TZqManageHeaderFooter* first = Dlg.ManHeadFoot();
  EXPECT_TRUE(first->Visible());
  EXPECT_EQ(first->ZqRichText(), &Editor);
  EXPECT_EQ(first->Width(), 365);
  EXPECT_EQ(first->Height(), 247);
  EXPECT_TRUE(first->Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(first->btnForBody->isVisible());
  EXPECT_FALSE(first->btnSectionDropdown->isVisible());
  first->CloseButton->click();
  Open();
  EXPECT_EQ(Dlg.ManHeadFoot(), first);
  // The close button just hid the window, which is why the next opening gave the same pointer.
  // This call frees it, so first must not be used from here on.
  Dlg.Close();
  EXPECT_EQ(Dlg.ManHeadFoot(), nullptr);

  // The editor's request opens it through the collection.
  Editor.SetZqDialogCollection(&collection);
  EXPECT_TRUE(Editor.OpenDialog(zqdiaManageHeaderFooter, u""));
  ASSERT_NE(Dlg.ManHeadFoot(), nullptr);
  EXPECT_TRUE(Dlg.ManHeadFoot()->Visible());
  EXPECT_EQ(Dlg.ManHeadFoot()->ZqRichText(), &Editor);
  // The collection is a local and goes before the editor does, so the editor must not keep
  // pointing to it.
  Editor.SetZqDialogCollection(nullptr);
  Dlg.Close();

  // Only building: nothing stays.
  Dlg._CreateFormAndFree();
  EXPECT_EQ(Dlg.ManHeadFoot(), nullptr);

  // An editor that goes takes nothing down with it.
  auto other = std::make_unique<TZqRichText>(nullptr);
  ASSERT_TRUE(other->CheckHasBody());
  ASSERT_TRUE(Dlg.ExecuteFor(other.get(), u""));
  TZqManageHeaderFooter* form = Dlg.ManHeadFoot();
  ASSERT_EQ(form->ZqRichText(), other.get());
  other.reset();
  EXPECT_EQ(form->ZqRichText(), nullptr);
  EXPECT_FALSE(form->Visible());
  // The window still exists but has no editor. These calls have to return without reaching for
  // one; the test passes by getting through them.
  form->FillList();
  form->AddRangeClick(nullptr);
  form->ShowBodyClick();
  form->FormClose();
  collection.SetManageHeaderFooter(nullptr);
}

TEST_F(ManageHeaderFooter, WithoutAnEditorShowingFails) {
  TZqManageHeaderFooterDlg lonely;
  // Caught by hand rather than with EXPECT_THROW, because the message is compared as well.
  try {
    lonely.Execute();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"property ZqRichText has not been assigned");
  }
  // The window is made before the missing editor is noticed, so it exists although it was not
  // shown.
  ASSERT_NE(lonely.ManHeadFoot(), nullptr);
  EXPECT_FALSE(lonely.ManHeadFoot()->Visible());
}

TEST_F(ManageHeaderFooter, SectionsAreSelectedAndMadeFromTheDropDown) {
  Dlg.ShowSectionOptions = true;
  Open();
  EXPECT_TRUE(Form().btnSectionDropdown->isVisible());
  EXPECT_FALSE(Form().btnForSection->isChecked());
  // The document has no sections yet, so no id can be selected and the call returns false.
  EXPECT_FALSE(Form().SelectSectionFkt(77));

  // "New Section" starts one at the cursor with headers and footers of
  // its own and lists only its blocks.
  Editor.SetActiveParagraph(Body()->FirstPar()->Next());
  Choice = {"New Section"};
  Form().btnSectionDropdown->click();
  Pump();
  TZqRTFSectionProps* section = Editor.ActiveSection();
  ASSERT_NE(section, nullptr);
  const int32_t id = section->SectionID();
  EXPECT_TRUE(section->select().Contains(zqsec_SelectHeaderFooter));
  EXPECT_TRUE(Form().btnForSection->isChecked());
  // The one header in the document belongs to the whole document, not to the new section, so the
  // list is empty.
  EXPECT_TRUE(Entries().empty());

  // The drop-down lists it; choosing it moves the cursor there.
  Editor.SetActiveParagraph(Body()->FirstPar());
  Choice = {std::to_string(id)};
  Form().btnSectionDropdown->click();
  Pump();
  EXPECT_EQ(MenuShapes.back(), "New Section, -, " + std::to_string(id));
  // The cursor was put on the first paragraph before the choice, so this shows that choosing the
  // id moved it to the paragraph the section hangs on.
  EXPECT_EQ(Editor.ActiveParagraph(), section->UsedByPar());
}

TEST(ManageHeaderFooterTexts, TheWindowAndItsMenusTakeTheirTextsInEveryLanguage) {
  struct Case {
    const char16_t* language;
    const char* addHeader;
    const char* replace;
    const char* newSection;
  };
  const Case cases[] = {
      {u"EN", "Add Header", "Replace with copied Text", "New Section"},
      {u"DE", "Kopfzeile hinzufügen", "Durch kopierten Text ersetzen", "Neuer Abschnitt"},
      {u"FR", "Ajouter un en-tête", "Remplacer par le texte copié", "Nouvelle section"},
      {u"ES", "Agregar encabezado", "Reemplazar con el texto copiado", "Nueva sección"}};
  TZqLanguageControl language;
  language.LoadBuiltInData();
  // The interface keeps a pointer to the local language control, so it is reset at the end of the
  // test before that control goes out of scope.
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  ZqLocalizeDialogsOnCreate = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
    // Texts are set while a window is created, so the language is chosen first and a new window is
    // made for each one.
    language.SetGlobalLanguage(c.language);
    auto form = TZqLocalizeForm::Create<TZqManageHeaderFooter>(nullptr);
    EXPECT_EQ(form->AddHeader->text().toStdString(), c.addHeader);
    EXPECT_EQ(S(form->InsertText1->Caption()), c.replace);
    form->BuildAddMenu();
    EXPECT_EQ(S(form->menNewSection->Caption()), c.newSection);
    EXPECT_FALSE(form->PageLayoutMode->toolTip().isEmpty());
  }
  // Both are globals; left set, they would carry the last language into windows made by later
  // tests.
  ZqLangInterface.reset();
  ZqLocalizeDialogsOnCreate = false;
}

}  // namespace manage_header_footer_test
