// The high-level editor's links to its tools, its command masks and the
// pushes that keep toolbar, rulers and actions in step; the tool control
// and action bases; actions over the toolkit.
#include <gtest/gtest.h>

#include <QAction>

#include <memory>
#include <string>
#include <vector>

#include "platform/qt/actions.h"
#include "platform/qt/combo_boxes.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "tests/editor/editor_test_support.h"
#include "tests/editor/rich_stand_ins.h"

namespace rich_links_test {

using namespace rich_test;
using editor_test::Document;
using editor_test::Paragraphs;
using editor_test::Pump;
using editor_test::ShowLoaded;

// Keeps the printer probe's answer and restores it.
class TNoPrinterScope {
public:
  // The old answer is saved before the new one is set, and the destructor puts it back on each way
  // out of the scope, a failed assertion included. The flag is global, so a value left behind
  // would change what later tests see.
  explicit TNoPrinterScope(bool noPrinter) : FSaved(ZqNoPrinterInstalled) {
    ZqNoPrinterInstalled = noPrinter;
  }
  ~TNoPrinterScope() { ZqNoPrinterInstalled = FSaved; }

private:
  bool FSaved;
};

// An editor shown over a small text, with a recording toolbar linked.
class RichTest : public ::testing::Test {
protected:
  // LastFocusedEditor is a global pointer and the editors of these tests are short-lived. Clearing
  // it on both sides keeps a test from starting with, or leaving behind, a pointer to an editor
  // that is gone.
  void SetUp() override { LastFocusedEditor = nullptr; }
  void TearDown() override { LastFocusedEditor = nullptr; }
  // The toolbar is linked after the text is loaded and its record is then emptied, so calls caused
  // by loading and linking are not counted. A failed assertion in here ends only this helper, not
  // the test that called it.
  void Open(const std::string& rtf) {
    ASSERT_TRUE(ShowLoaded(editor, rtf, 600, 400));
    editor.SetZqToolBar(&bar);
    bar.Clear();
  }
  TZqRTFDataCursor* Cursor() { return editor.TextCursor(); }
  // Drops any selection before moving, since several commands depend on one, and then checks that
  // the cursor really is in the paragraph asked for. The tests fill the toolbar from the cursor's
  // place, so a move that went elsewhere would make their results meaningless.
  void At(TParagraph* par, int32_t pos = 0) {
    ASSERT_NE(par, nullptr);
    Cursor()->HideSelection();
    Cursor()->MoveTo(par, pos, false);
    ASSERT_EQ(Cursor()->active_paragraph, par);
  }
  // Walks the paragraphs that follow each other at the top level of the body and returns the first
  // table, or null when there is none. It does not go down into cells, so a nested table would not
  // be found.
  TParagraph* FirstTable() {
    for (TParagraph* p = editor.Memo()->Body()->FirstPar(); p != nullptr; p = p->NextPar()) {
      if (p->ParagraphType() == zqIsTable) return p;
    }
    return nullptr;
  }
  // The options are read as a set, changed by one item and set again as a whole, which leaves the
  // other options as they were.
  void SetOptionEx(TZqEditOptionsExItem item, bool on) {
    TZqEditOptionsEx o = editor.EditOptionsEx();
    on ? o.Include(item) : o.Exclude(item);
    editor.SetEditOptionsEx(o);
  }

  TZqRichText editor{nullptr};
  TRecordingToolBar bar;
};

// One row of cells 1440 twips wide; "|" joins a cell to the one before it.
std::string Row(const std::vector<std::string>& cells) {
  // For {"a", "b", "|", "c"} the right edges are 1440, 2880, 4320 and 5760. "b" is marked as the
  // start of a merge and "|" as its continuation, and the last condition keeps a second "|" in a
  // row from starting a merge of its own. The joined cell still writes an empty \cell, because a
  // row needs one for each \cellx.
  std::string r = "\\trowd";
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] == "|") r += "\\clmrg";
    if (i + 1 < cells.size() && cells[i + 1] == "|" && cells[i] != "|") r += "\\clmgf";
    r += "\\cellx" + std::to_string(1440 * static_cast<int>(i + 1));
  }
  r += "\\pard\\intbl ";
  for (const std::string& c : cells) r += (c == "|" ? std::string() : c) + "\\cell ";
  return r + "\\row\n";
}

// ================================================================ life

TEST_F(RichTest, CreationDefaults) {
  // This editor is never shown or loaded, unlike the fixture's. The values are those of the
  // constructor alone, and the pushes at the end must cope with having no window, no text and no
  // linked tools.
  TZqRichText fresh(nullptr);
  EXPECT_EQ(fresh.Width(), 100);
  EXPECT_EQ(fresh.Height(), 100);
  const TZqCustomRtfEditDialogs expected{
      zqStartPrint, zqdiaPrint,          zqdiaPrinterSetup,  zqStartSave,     zqdiaSaveAs,
      zqdiaLoad,    zqdiaCanClose,       zqStartNewDocument, zqEditHyperlink, zqdiaFind,
      zqdiaReplace, zqdiaEditMergefield, zqdiaFontSelect};
  EXPECT_TRUE(fresh.AvailableDialogs() == expected);
  ASSERT_NE(fresh.CurrAttr(), nullptr);
  EXPECT_EQ(fresh.CurrAttr()->RichText(), &fresh);
  EXPECT_TRUE(fresh.DefaultIOFormat().empty());
  EXPECT_EQ(fresh.InsertedObj(), nullptr);
  // Everything enabled, nothing pressed.
  for (int32_t group = 0; group <= 3840; group += 256) {
    // The loop goes through groups 0 to 3840 in steps of 256, sixteen in all. In both masks a set
    // bit marks a departure from the default, so 0 means enabled in the one and not pressed in the
    // other.
    EXPECT_EQ(fresh.CommandDisabledMask(group), 0u);
    EXPECT_EQ(fresh.CommandCheckedMask(group), 0u);
  }
  // Pushes need no window, no document contents and no tools.
  EXPECT_NO_THROW(fresh.DoUpdateCharAttr());
  EXPECT_NO_THROW(fresh.DoUpdateEditState());
  EXPECT_NO_THROW(fresh.DoUpdateUndoState());
  EXPECT_NO_THROW(fresh.UpdateRulerValues());
  EXPECT_NO_THROW(fresh.SetFocusValues(true));
}

// ========================================================= command masks

TEST_F(RichTest, CommandMasks) {
  struct Case {
    const char* what;
    bool checked;  // SetCommandChecked, else SetCommandEnabled
    int32_t group, number;
    bool value;
    int32_t maskGroup;
    uint32_t disabled, pressed;  // masks of maskGroup afterwards
    const char* toolbarCall;
  };
  // Command n is bit n - 1 of its group's mask: number 3 gives 0x4 and number 31 gives 0x40000000.
  // The disabled mask ends at number 31, while the pressed mask goes on to 32, which gives
  // 0x80000000. Number 0 means a whole group and sets the low 28 bits, 0x0FFFFFFF. Group 0 keeps a
  // pressed mask but no disabled one.
  const Case cases[] = {
      {"disable one", false, 256, 3, false, 256, 0x4u, 0, "enable 256/3 0"},
      {"disable 31", false, 512, 31, false, 512, 0x40000000u, 0, "enable 512/31 0"},
      {"number 32 changes no enabled mask", false, 512, 32, false, 512, 0, 0, "enable 512/32 0"},
      {"number 0 disables 1 to 28", false, 768, 0, false, 768, 0x0FFFFFFFu, 0, "enable 768/0 0"},
      {"group above 3840", false, 4096, 1, false, 3840, 0, 0, "enable 4096/1 0"},
      {"group 0 has no enabled mask", false, 0, 1, false, 0, 0, 0, "enable 0/1 0"},
      {"check one", true, 2048, 4, true, 2048, 0, 0x8u, "select 2048/4"},
      {"check 32", true, 2560, 32, true, 2560, 0, 0x80000000u, "select 2560/32"},
      {"check 33 is beyond the mask", true, 2560, 33, true, 2560, 0, 0, "select 2560/33"},
      {"check in group 0", true, 0, 1, true, 0, 0, 1u, "select 0/1"},
      {"uncheck what is not pressed", true, 256, 2, false, 256, 0, 0, "deselect 256/2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new editor and toolbar for each row, so both masks start at 0 and the expected values show
    // the effect of a single call.
    TZqRichText e(nullptr);
    TRecordingToolBar b;
    e.SetZqToolBar(&b);
    b.Clear();
    if (c.checked) {
      e.SetCommandChecked(c.group, c.number, c.value);
    } else {
      e.SetCommandEnabled(c.group, c.number, c.value);
    }
    EXPECT_EQ(e.CommandDisabledMask(c.maskGroup), c.disabled);
    EXPECT_EQ(e.CommandCheckedMask(c.maskGroup), c.pressed);
    // The toolbar is told exactly once even where the mask cannot hold the number or the group.
    // For such commands the toolbar is therefore the only place that knows the state.
    ASSERT_EQ(b.Calls.size(), 1u);
    EXPECT_EQ(b.Calls[0], c.toolbarCall);
    EXPECT_EQ(b.Indexes, std::vector<int32_t>{0});
    e.SetZqToolBar(nullptr);
  }

  // Enabling a whole group clears its mask; single commands come back.
  TZqRichText e(nullptr);
  e.SetCommandEnabled(256, 0, false);
  // Disabling the whole group reaches numbers 1 to 28. Number 29 is still enabled although the
  // mask has room for it, so commands from 29 on have to be disabled one by one.
  EXPECT_FALSE(e.CommandEnabled(256, 28));
  EXPECT_TRUE(e.CommandEnabled(256, 29));
  e.SetCommandEnabled(256, 5, true);
  EXPECT_TRUE(e.CommandEnabled(256, 5));
  // -1 stands for the whole group as 0 does. The mask returns to 0, which also clears the 27 bits
  // that were still set after number 5 came back.
  e.SetCommandEnabled(256, -1, true);
  EXPECT_EQ(e.CommandDisabledMask(256), 0u);
  e.SetCommandChecked(256, 2, true);
  e.SetCommandChecked(256, 2, false);
  EXPECT_FALSE(e.CommandChecked(256, 2));
}

// ================================================================ pushes

TEST_F(RichTest, EditStatePush) {
  Open(Paragraphs({"one two"}));
  editor.SpellAsYouGo = true;
  // The first flag drives commands 2, 11, 5 and 1 of group 768, and the second drives 3, so the
  // two calls of this test use opposite values to tell them apart. Command 4 is shown pressed when
  // the selection contents say that the whole text is selected, and 13 follows SpellAsYouGo.
  editor.DoUpdateEditStateEx(true, false, TZqSelectionContents{zqSelAllText});
  EXPECT_FALSE(editor.CommandEnabled(768, 3));
  for (int32_t n : {2, 11, 5, 1}) EXPECT_TRUE(editor.CommandEnabled(768, n)) << n;
  EXPECT_TRUE(editor.CommandChecked(768, 4));
  EXPECT_TRUE(editor.CommandChecked(768, 13));
  EXPECT_TRUE(bar.IsPressed(768, 4));

  editor.SpellAsYouGo = false;
  editor.DoUpdateEditStateEx(false, true, TZqSelectionContents{});
  EXPECT_TRUE(editor.CommandEnabled(768, 3));
  for (int32_t n : {2, 11, 5, 1}) EXPECT_FALSE(editor.CommandEnabled(768, n)) << n;
  EXPECT_FALSE(editor.CommandChecked(768, 4));
  EXPECT_FALSE(editor.CommandChecked(768, 13));

  // Without toolbar and action list only the spell state follows.
  editor.SetZqToolBar(nullptr);
  editor.SpellAsYouGo = true;
  editor.DoUpdateEditStateEx(true, true, TZqSelectionContents{});
  // The push asked for this command to be enabled, but it keeps the disabled state of the push
  // before: with nothing linked that could show it, the edit-state part is skipped. Code that
  // reads the masks cannot count on them being current in that case.
  EXPECT_FALSE(editor.CommandEnabled(768, 1));
  EXPECT_TRUE(editor.CommandChecked(768, 13));

  // An action list alone is enough.
  TCustomActionList list(nullptr);
  editor.SetActionList(&list);
  editor.DoUpdateEditStateEx(true, true, TZqSelectionContents{});
  EXPECT_TRUE(editor.CommandEnabled(768, 1));
  editor.SetActionList(nullptr);
}

TEST_F(RichTest, EditStatePushSwallowsToolFailures) {
  Open(Paragraphs({"one"}));
  // Makes the toolbar throw when it is told about command 768/2. This one comes before 768/11 in
  // the push, so the missing call for 11 below shows where the push stopped.
  bar.ThrowOnEnable = "768/2";
  editor.SpellAsYouGo = true;
  EXPECT_NO_THROW(editor.DoUpdateEditStateEx(true, true, TZqSelectionContents{}));
  // The failure ended the edit-state commands; the spell state still came.
  EXPECT_EQ(bar.Count("enable 768/11 1"), 0);
  EXPECT_TRUE(editor.CommandChecked(768, 13));
  // Other pushes let it pass.
  bar.ThrowOnEnable = "768/9";
  // The undo push does not catch what a tool throws, unlike the edit-state push, so a caller has
  // to expect an exception from it.
  EXPECT_THROW(editor.DoUpdateUndoState(), Exception);
  bar.ThrowOnEnable.clear();
}

TEST_F(RichTest, UndoPush) {
  Open(Paragraphs({"one"}));
  // Both options are switched on so that undo and redo can become available at all. The history is
  // then cleared, so the first push starts from an empty one and must disable both commands.
  editor.SetEditOptions(editor.EditOptions() + TZqEditOptions{zqActivateUndo, zqActivateRedo});
  editor.UndoClear();
  editor.DoUpdateUndoState();
  EXPECT_FALSE(editor.CommandEnabled(768, 9));
  EXPECT_FALSE(editor.CommandEnabled(768, 12));
  editor.InputStringW(u"abc");
  editor.DoUpdateUndoState();
  EXPECT_TRUE(editor.CommandEnabled(768, 9));
  EXPECT_FALSE(editor.CommandEnabled(768, 12));
  // The undone input is what redo needs. Command 12 therefore changes from disabled to enabled
  // here, in the mask and on the toolbar.
  ASSERT_TRUE(editor.Undo());
  editor.DoUpdateUndoState();
  EXPECT_TRUE(editor.CommandEnabled(768, 12));
  EXPECT_TRUE(bar.IsEnabled(768, 12));
}

// The formatting and insert commands a read-only editor disables.
const int32_t kEditingCommands[][2] = {
    {256, 5},   {768, 8},   {256, 2},   {256, 3},   {256, 4},   {256, 6},   {256, 7},   {256, 8},
    {256, 12},  {256, 13},  {256, 9},   {256, 11},  {256, 14},  {256, 15},  {256, 16},  {256, 17},
    {256, 20},  {256, 21},  {2560, 1},  {2560, 2},  {2560, 3},  {2560, 4},  {2560, 5},  {2560, 7},
    {2560, 8},  {2560, 6},  {2560, 9},  {2560, 11}, {2560, 16}, {2560, 17}, {2560, 18}, {2560, 19},
    {2560, 20}, {2560, 21}, {2560, 22}, {2560, 23}, {2560, 29}, {2560, 33}, {2560, 34}, {2304, 1},
    {2304, 2},  {2304, 3},  {2304, 4},  {2304, 5},  {2304, 6},  {2304, 7},  {512, 1},   {512, 2},
    {512, 3},   {512, 4},   {768, 11},  {2048, 1}};

TEST_F(RichTest, ReadOnlyDisablesEditingButKeepsCopyAndZoom) {
  Open(Paragraphs({"some text here"}));
  editor.SelectAll();
  // The editable round comes first and shows that each command of the table can be enabled in this
  // state. Without it, a command that is always disabled would pass the read-only round unnoticed.
  // The text stays selected in both, since some of the commands need a selection.
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "editable");
    editor.SetReadonly(readOnly);
    ASSERT_EQ(editor.Readonly(), readOnly);
    // The commands of the table are spread over both pushes, so both have to run before the state
    // is looked at.
    editor.DoUpdateEditState();
    editor.DoUpdateCharAttr();
    for (const auto& code : kEditingCommands) {
      // Numbers above 31 have no place in the mask; the toolbar is told.
      if (code[1] <= 31) {
        // The mask has no place for 2560/33 and 2560/34 and would report them as enabled even in a
        // read-only editor. They are therefore checked on the toolbar alone.
        EXPECT_EQ(editor.CommandEnabled(code[0], code[1]), !readOnly) << Code(code[0], code[1]);
      }
      EXPECT_EQ(bar.IsEnabled(code[0], code[1]), !readOnly) << Code(code[0], code[1]);
    }
    // Copy follows the selection, select all and zoom are untouched.
    EXPECT_TRUE(editor.CommandEnabled(768, 1));
    EXPECT_TRUE(editor.CommandEnabled(768, 4));
    for (int32_t n : {3, 4, 5, 6, 14, 18, 24}) EXPECT_TRUE(editor.CommandEnabled(1280, n)) << n;
  }
}

TEST_F(RichTest, TableCommandsFollowTheCursorAndOptions) {
  Open(Document("\\pard before\\par\n" + Row({"a", "b", "|", "c"}) + "\\pard after\\par"));
  TParagraph* table = FirstTable();
  ASSERT_NE(table, nullptr);
  TParagraph* plain = table->GetCell(0, 0);   // "a", not merged
  TParagraph* merged = table->GetCell(0, 1);  // "b", followed by its merged part
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(merged, nullptr);
  // The part joined to "b" is still a paragraph of its own behind it, marked with paprColMerge,
  // though GetCell does not count it. The merged-cell rows rest on this structure, so it is
  // checked before they run.
  ASSERT_TRUE(merged->NextPar() != nullptr && merged->NextPar()->prop.Contains(paprColMerge));
  TParagraph* outside = editor.Memo()->Body()->FirstPar();

  struct Case {
    const char* what;
    TParagraph* at;
    bool readOnly, createInTable, splitMergedOnly;
    bool create, split, cellCommands;
  };
  // Creating a table needs an editable text and a place outside a table, or the option for nested
  // tables. Splitting needs a cell, and with the merged-only option a merged one: "a" then loses
  // split but keeps the other cell commands, while "b" keeps both. Read-only switches all of them
  // off, whatever the options say.
  const Case cases[] = {
      {"outside", outside, false, false, false, true, false, false},
      {"outside, read-only", outside, true, false, false, false, false, false},
      {"in a cell", plain, false, false, false, false, true, true},
      {"in a cell, nested tables allowed", plain, false, true, false, true, true, true},
      {"in a cell, read-only", plain, true, true, false, false, false, false},
      {"plain cell, merged cells only", plain, false, false, true, false, false, true},
      {"merged cell, merged cells only", merged, false, false, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lifts the read-only state the row before may have left, so the cursor is moved in an
    // editable text. The state of this row is set once the cursor is in place, and the push comes
    // last because it works from both.
    editor.SetReadonly(false);
    At(c.at);
    editor.SetReadonly(c.readOnly);
    TZqEditOptions o = editor.EditOptions();
    c.createInTable ? o.Include(zqAllowCreateTableInTable) : o.Exclude(zqAllowCreateTableInTable);
    editor.SetEditOptions(o);
    SetOptionEx(zqAllowSplitOfCombinedCellsOnly, c.splitMergedOnly);
    editor.DoUpdateParAttr();
    EXPECT_EQ(editor.CommandEnabled(2048, 1), c.create);
    EXPECT_EQ(editor.CommandEnabled(2048, 13), c.split);
    for (int32_t n : {7, 8, 12, 9, 10, 11, 15, 16}) {
      EXPECT_EQ(editor.CommandEnabled(2048, n), c.cellCommands) << n;
    }
    // Combining needs selected cells.
    EXPECT_FALSE(editor.CommandEnabled(2048, 14));
  }
  editor.SetReadonly(false);
}

// With a selection the merged-only option looks at the selected cells and not at the cursor's
// cell. The row "d" to "g" has no merged cell, so split is off while combining is on. The row with
// "b" has one, so both are on.
TEST_F(RichTest, SplitOfMergedCellsOnlyWithASelection) {
  Open(Document("\\pard before\\par\n" + Row({"a", "b", "|", "c"}) + Row({"d", "e", "f", "g"}) +
                "\\pard after\\par"));
  TParagraph* table = FirstTable();
  ASSERT_NE(table, nullptr);
  SetOptionEx(zqAllowSplitOfCombinedCellsOnly, true);
  // Cells of the second row: nothing merged among them.
  At(table->GetCell(1, 0));
  ASSERT_TRUE(Cursor()->SelectThisRow(false, table->GetCell(1, 0)));
  ASSERT_TRUE(Cursor()->IsSelected(false));
  editor.DoUpdateParAttr();
  EXPECT_FALSE(editor.CommandEnabled(2048, 13));
  EXPECT_TRUE(editor.CommandEnabled(2048, 14));
  // The merged pair of the first row.
  At(table->GetCell(0, 1));
  ASSERT_TRUE(Cursor()->SelectThisRow(false, table->GetCell(0, 1)));
  ASSERT_TRUE(Cursor()->IsSelected(false));
  editor.DoUpdateParAttr();
  EXPECT_TRUE(editor.CommandEnabled(2048, 13));
  EXPECT_TRUE(editor.CommandEnabled(2048, 14));
  // Without the option any cell selection may be split.
  SetOptionEx(zqAllowSplitOfCombinedCellsOnly, false);
  At(table->GetCell(1, 0));
  ASSERT_TRUE(Cursor()->SelectThisRow(false, table->GetCell(1, 0)));
  editor.DoUpdateParAttr();
  // The same row of plain cells that could not be split above can be split once the option is off,
  // so it was the option and not the selection that held it back.
  EXPECT_TRUE(editor.CommandEnabled(2048, 13));
}

TEST_F(RichTest, PrintCommandsNeedAPrinterAndThePrintDialog) {
  Open(Paragraphs({"text"}));
  struct Case {
    bool noPrinter, noPrintDialog, enabled;
  };
  // The four combinations of the two conditions. Printing commands are enabled in the first alone:
  // a missing printer or the security option is each enough to disable them.
  for (const Case& c : {Case{false, false, true}, Case{false, true, false},
                        Case{true, false, false}, Case{true, true, false}}) {
    SCOPED_TRACE(std::to_string(c.noPrinter) + std::to_string(c.noPrintDialog));
    // Created inside the loop, so the global answer is put back after each round and the next one
    // again starts from the real value.
    TNoPrinterScope printer(c.noPrinter);
    TZqSecurityModes modes = editor.SecurityOptions();
    c.noPrintDialog ? modes.Include(zqSecNoPrintDialog) : modes.Exclude(zqSecNoPrintDialog);
    editor.SetSecurityOptions(modes);
    editor.DoUpdateCharAttr();
    for (int32_t n : {1, 9, 2}) {
      EXPECT_EQ(editor.CommandEnabled(1280, n), c.enabled) << n;
      EXPECT_EQ(bar.IsEnabled(1280, n), c.enabled) << n;
    }
  }
}

TEST_F(RichTest, CharacterPushShowsStylesFontAndColours) {
  Open(Document("\\pard text\\par", "{\\colortbl;\\red255\\green0\\blue0;}"));
  int attrChanges = 0;
  TZqSetModeControl* told = nullptr;
  editor.OnCharacterAttrChange = [&](TObject* sender, TZqSetModeControl* attr) {
    EXPECT_EQ(sender, &editor);
    told = attr;
    ++attrChanges;
  };
  TParagraph* par = editor.Memo()->Body()->FirstPar();
  At(par, 2);
  // The attributes are set directly on the object the push reads, after the cursor is in place.
  // This checks what the push shows without depending on how formatted text is turned into
  // attributes.
  TZqSetModeControl* attr = editor.CurrAttr();
  attr->SetStyle(TOneWrtStyles{afsBold, afsItalic});
  attr->SetFontName(u"Courier New");
  attr->SetSize(12.5f);
  attr->SetColor(1);
  editor.DoUpdateCharAttr();
  EXPECT_EQ(attrChanges, 1);
  EXPECT_EQ(told, attr);
  EXPECT_TRUE(editor.CommandChecked(256, 2));
  EXPECT_TRUE(editor.CommandChecked(256, 3));
  EXPECT_FALSE(editor.CommandChecked(256, 6));
  EXPECT_FALSE(editor.CommandChecked(256, 1));
  EXPECT_TRUE(bar.IsPressed(256, 2));
  EXPECT_FALSE(bar.IsPressed(256, 6));
  EXPECT_EQ(Narrow(bar.Selection[zqtName].first), "Courier New");
  // 12.5 lies halfway between two whole sizes and goes to the even one, 12. The toolbar holds
  // whole numbers, so the size it shows can differ from that of the text.
  EXPECT_EQ(bar.Selection[zqtSize].second, 12) << "halves round to even";
  EXPECT_EQ(bar.Selection[zqtColor].second, 1);
  // These lists must have been told something, but what they were told is left open. A count of 1
  // means that an entry exists in the map, however often it was set.
  EXPECT_EQ(bar.Selection.count(zqtTyp), 1u);
  EXPECT_EQ(bar.Selection.count(zqtStyleNames), 1u);
  EXPECT_EQ(bar.Selection.count(zqtBkColor), 1u);
  EXPECT_EQ(bar.Selection.count(zqtParAlign), 1u);
  EXPECT_EQ(bar.Selection.count(zqtParColor), 1u);
  EXPECT_EQ(bar.Refreshes, 1);
  // Lists are refreshed after the style names and before the size.
  auto pos = [&](const std::string& prefix) {
    // Finds the first recorded call that begins with the prefix. The blank at the end of
    // "selection 2 " keeps it from also matching kinds whose number merely begins with 2.
    for (size_t i = 0; i < bar.Calls.size(); ++i) {
      if (bar.Calls[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  };
  EXPECT_LT(pos("selection 12 "), pos("refresh"));
  EXPECT_LT(pos("refresh"), pos("selection 2 "));
  attr->SetSize(13.5f);
  editor.DoUpdateCharAttr();
  // 13.5 goes up to 14 where 12.5 went down to 12. Cutting off the fraction would give 13 here,
  // and rounding halves up would have given 13 there, so the two values together pin the rule.
  EXPECT_EQ(bar.Selection[zqtSize].second, 14);

  // Plain text.
  attr->SetStyle(TOneWrtStyles{});
  editor.DoUpdateCharAttr();
  EXPECT_FALSE(editor.CommandChecked(256, 2));
  EXPECT_TRUE(editor.CommandChecked(256, 1));
  // A selection is never shown as plain.
  Cursor()->SpeedSelectFromTo(par, 0, par, 3);
  // The selection covers text without any style, the same that was shown as plain a moment ago. It
  // is therefore the selection itself that keeps command 256/1 from being pressed.
  ASSERT_TRUE(Cursor()->IsSelected(false));
  editor.DoUpdateCharAttr();
  EXPECT_FALSE(editor.CommandChecked(256, 1));
}

TEST_F(RichTest, PlainTextStateFromTheEightStyles) {
  Open(Paragraphs({"text"}));
  // One style at a time. The first eight each end the plain state, while small capitals and upper
  // case do not count, so text with one of these two is still shown as plain.
  struct Case {
    TOneWrtStyle style;
    bool plain;
  };
  const Case cases[] = {{afsBold, false},         {afsItalic, false},    {afsUnderline, false},
                        {afsStrikeOut, false},    {afsSuper, false},     {afsSub, false},
                        {afsHidden, false},       {afsProtected, false}, {afsSmallCaps, true},
                        {afsUppercaseStyle, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    At(editor.Memo()->Body()->FirstPar(), 2);
    editor.CurrAttr()->SetStyle(TOneWrtStyles{c.style});
    editor.DoUpdateCharAttr();
    EXPECT_EQ(editor.CommandChecked(256, 1), c.plain);
  }
}

// The selection spans two fonts, so there is no single name to show. The toolbar is told two
// blanks instead of nothing, which replaces a name left from an earlier push.
TEST_F(RichTest, SelectionOfMixedFontsShowsNoFontName) {
  Open(Document("\\pard one \\f1 two\\par", "{\\fonttbl{\\f1 Courier New;}}"));
  editor.SelectAll();
  editor.DoUpdateCharAttr();
  EXPECT_EQ(Narrow(bar.Selection[zqtName].first), "  ");
}

TEST_F(RichTest, ZoomPush) {
  Open(Paragraphs({"text"}));
  editor.SetZooming(150);
  Pump();
  editor.DoChangeZooming(&editor);
  // The toolbar must get the zoom in force. The second check pins it to 150, so the two cannot
  // agree on some other value.
  EXPECT_EQ(bar.Zoom, editor.CurrentZooming());
  EXPECT_EQ(bar.Zoom, 150);
}

// The two fit commands exclude each other: changing from page width to full page must release
// 1280/3 as well as press 1280/4. Both are set by the paragraph push, not by the zoom push.
TEST_F(RichTest, AutoZoomChecksFitButtons) {
  Open(Paragraphs({"text"}));
  editor.SetAutoZoom(zqAutoZoomWidth);
  editor.DoUpdateParAttr();
  EXPECT_TRUE(editor.CommandChecked(1280, 3));
  EXPECT_FALSE(editor.CommandChecked(1280, 4));
  editor.SetAutoZoom(zqAutoZoomFullPage);
  editor.DoUpdateParAttr();
  EXPECT_FALSE(editor.CommandChecked(1280, 3));
  EXPECT_TRUE(editor.CommandChecked(1280, 4));
}

TEST_F(RichTest, AlignmentAndBordersChecked) {
  Open(Document("\\pard\\qc centred\\par\n" + Row({"a", "b"}) + "\\pard after\\par"));
  At(editor.Memo()->Body()->FirstPar());
  editor.DoUpdateParAttr();
  EXPECT_TRUE(editor.CommandChecked(512, 4));
  EXPECT_FALSE(editor.CommandChecked(512, 1));
  EXPECT_EQ(bar.Selection[zqtParAlign].second, static_cast<int32_t>(paralCenter));

  TParagraph* cell = FirstTable()->GetCell(0, 0);
  // Sets two border bits on the cell directly. Two of the four commands 3 to 6 are then pressed
  // and the other two are not. Command 17 is pressed although not all four are, and 16 stays up.
  cell->ASet(ZqAT_BorderFlags, 1 | 8);
  At(cell);
  editor.DoUpdateParAttr();
  EXPECT_TRUE(editor.CommandChecked(2048, 3));
  EXPECT_FALSE(editor.CommandChecked(2048, 4));
  EXPECT_FALSE(editor.CommandChecked(2048, 6));
  EXPECT_TRUE(editor.CommandChecked(2048, 5));
  EXPECT_TRUE(editor.CommandChecked(2048, 17));
  EXPECT_FALSE(editor.CommandChecked(2048, 16));
}

// ========================================================== action links

TEST_F(RichTest, ActionsAreBoundAtTheNextPushAndDetachedWithTheirList) {
  Open(Paragraphs({"text"}));
  // The lists are declared before the actions, so the actions are destroyed first and have to
  // leave a list that still exists.
  TCustomActionList first(nullptr), second(nullptr);
  TRecordingAction bold(nullptr, 256, 2), copy(nullptr, 768, 1);
  TCustomAction foreign(nullptr);  // not an editor action: left alone
  first.AddAction(&bold);
  first.AddAction(&foreign);
  second.AddAction(&copy);

  editor.SetActionList(&first);
  EXPECT_EQ(bold.CaptionUpdates, 1);
  EXPECT_EQ(Narrow(bold.Caption()), "Command 256/2");
  EXPECT_EQ(bold.Control(), nullptr);  // linking binds nothing yet

  editor.CurrAttr()->SetStyle(TOneWrtStyles{afsBold});
  editor.DoUpdateCharAttr();
  // The binding is done by the push and not by the link, so an action in a newly linked list has
  // no editor until something is pushed. Code that needs Control at once has to push first.
  EXPECT_EQ(bold.Control(), &editor);
  // The push updates at once: the action shows the command's state.
  EXPECT_GE(bold.Updates, 1);
  EXPECT_TRUE(bold.Checked());

  editor.SetActionList(&second);
  EXPECT_EQ(bold.Control(), nullptr);
  ASSERT_FALSE(bold.Attaches.empty());
  // Exchanging the list lets go of the old actions at once, by a call to attach null, while those
  // of the new list wait for the next push. Between the two steps neither "bold" nor "copy" has an
  // editor.
  EXPECT_EQ(bold.Attaches.back(), nullptr);
  EXPECT_EQ(copy.Control(), nullptr);
  editor.DoUpdateCharAttr();
  EXPECT_EQ(copy.Control(), &editor);
  EXPECT_EQ(bold.Control(), nullptr);

  // The second list works the same way.
  TCustomActionList other(nullptr);
  TRecordingAction italic(nullptr, 256, 3);
  other.AddAction(&italic);
  editor.SetActionList2(&other);
  EXPECT_EQ(italic.CaptionUpdates, 1);
  editor.DoUpdateCharAttr();
  EXPECT_EQ(italic.Control(), &editor);
  editor.SetActionList2(nullptr);
  EXPECT_EQ(italic.Control(), nullptr);
  editor.SetActionList(nullptr);
  EXPECT_EQ(copy.Control(), nullptr);
}

TEST_F(RichTest, FocusMovesToolbarAndActionsToTheOtherEditor) {
  Open(Paragraphs({"first"}));
  TZqRichText second(nullptr);
  ASSERT_TRUE(ShowLoaded(second, Paragraphs({"second"}), 600, 400));
  TCustomActionList list(nullptr);
  TRecordingAction bold(nullptr, 256, 2);
  list.AddAction(&bold);
  editor.SetActionList(&list);
  second.SetActionList(&list);
  second.SetZqToolBar(&bar);
  // Both editors share the toolbar, which serves one at a time, the one linked last. Linking the
  // fixture's editor second gives a known start, so the focus change below has something to move.
  editor.SetZqToolBar(&bar);
  ASSERT_EQ(bar.RtfEdit(), &editor);

  second.SetFocus();
  Pump();
  ASSERT_TRUE(second.Focused());
  EXPECT_EQ(bar.RtfEdit(), &second);
  // The action list is linked to both editors too, so its actions are bound again to the one that
  // gets the focus. A click then works on the text the user is in, without any call from the
  // application.
  EXPECT_EQ(bold.Control(), &second);

  editor.SetFocus();
  Pump();
  EXPECT_EQ(bar.RtfEdit(), &editor);
  EXPECT_EQ(bold.Control(), &editor);
  second.SetActionList(nullptr);
  second.SetZqToolBar(nullptr);
}

TEST_F(RichTest, ClipboardActionsFollowTheFocus) {
  Open(Paragraphs({"text"}));
  TCustomActionList list(nullptr);
  TRecordingAction copy(nullptr, 768, 1);
  const TShortCut ctrlC = scCtrl | 'C';
  copy.SetShortCut(ctrlC);
  // Loaded keeps a copy of the shortcut. It is needed because the action drops its shortcut while
  // it cannot run and has to know later which one to give back.
  copy.Loaded();
  ASSERT_EQ(copy.ShortCutSave(), ctrlC);
  list.AddAction(&copy);
  editor.SetActionList(&list);
  editor.SetCommandEnabled(768, 1, true);
  copy.AttachControl(&editor);

  TZqRichText elsewhere(nullptr);
  ASSERT_TRUE(ShowLoaded(elsewhere, Paragraphs({"elsewhere"}), 200, 100));
  elsewhere.SetFocus();
  Pump();
  ASSERT_FALSE(editor.HasFocus());
  EXPECT_TRUE(copy.Update());
  // The mask still has the command enabled, but a clipboard action also needs its editor to have
  // the focus. Update reports true because it has dealt with the action, not because the action is
  // enabled.
  EXPECT_FALSE(copy.Enabled());
  EXPECT_EQ(copy.ShortCut(), scNone);

  editor.SetFocus();
  Pump();
  ASSERT_TRUE(editor.HasFocus());
  // Set again so that the result rests on the focus and the mask value given here, and not on what
  // the change of focus left in the mask.
  editor.SetCommandEnabled(768, 1, true);
  EXPECT_TRUE(copy.Update());
  EXPECT_TRUE(copy.Enabled());
  EXPECT_EQ(copy.ShortCut(), ctrlC);
  // Disabled in the mask: no shortcut even with the focus.
  editor.SetCommandEnabled(768, 1, false);
  copy.Update();
  EXPECT_FALSE(copy.Enabled());
  EXPECT_EQ(copy.ShortCut(), scNone);
  editor.SetActionList(nullptr);
}

TEST_F(RichTest, ActionUpdateFollowsTheMasks) {
  Open(Paragraphs({"text"}));
  struct Case {
    int32_t group, nr;
    bool handled;
  };
  // Numbers 1 to 31 in groups up to 3840 are taken by the update. 2560/32 is not, although the
  // pressed mask has a bit for it, because the disabled mask does not.
  for (const Case& c : {Case{256, 2, true}, Case{2560, 31, true}, Case{2560, 32, false},
                        Case{2560, 0, false}, Case{4096, 1, false}}) {
    SCOPED_TRACE(Code(c.group, c.nr));
    TRecordingAction action(nullptr, c.group, c.nr);
    action.SetEnabled(true);
    action.SetChecked(false);
    EXPECT_FALSE(action.Update());  // no editor yet
    action.AttachControl(&editor);
    editor.SetCommandEnabled(c.group, c.nr, false);
    editor.SetCommandChecked(c.group, c.nr, true);
    EXPECT_EQ(action.Update(), c.handled);
    // An action that is not handled keeps the values set above, enabled and not checked, although
    // the editor was told the opposite for that command. An action in design mode is left alone in
    // the same way.
    EXPECT_EQ(action.Enabled(), !c.handled);
    EXPECT_EQ(action.Checked(), c.handled);
    editor.SetCommandEnabled(c.group, c.nr, true);
    editor.SetCommandChecked(c.group, c.nr, false);
    action.SetDesigning(true);
    EXPECT_FALSE(action.Update());
  }
}

// ================================================================ rulers

TEST_F(RichTest, RulersGetZoomOffsetAndMargins) {
  Open(Paragraphs({"text", "more"}));
  TRecordingRuler ruler;
  TRecordingVertRuler vruler;
  editor.SetZqRuler(&ruler);
  editor.SetVRuler(&vruler);
  for (TZqLayoutMode mode : {zqlayNormal, zqlayExtendedPageGap, zqlayLayout}) {
    SCOPED_TRACE(static_cast<int>(mode));
    editor.SetLayoutMode(mode);
    editor.ReformatAll(false, false);
    Pump();
    // The change of layout may already have sent updates, so both records are emptied just before
    // the one call that is counted.
    ruler.Updates.clear();
    vruler.Updates.clear();
    editor.UpdateRulerValues();
    ASSERT_EQ(ruler.Updates.size(), 1u);
    ASSERT_EQ(vruler.Updates.size(), 1u);
    EXPECT_EQ(ruler.Updates[0].Editor, &editor);
    EXPECT_EQ(ruler.Updates[0].Data, editor.RTFData());
    EXPECT_DOUBLE_EQ(ruler.Updates[0].Zoom, static_cast<double>(editor.Memo()->CurrentZooming()));
    const TZqRulerMargins both{zqStartMargin, zqEndMargin};
    // The margins depend on the order of the layout mode values: the horizontal ruler shows both
    // from 4 on and the vertical one from 6 on. New modes put in between would change which rulers
    // show margins.
    EXPECT_EQ(ruler.Updates[0].Margins == both, mode > 3);
    EXPECT_EQ(vruler.Updates[0].Margins == both, mode > 5);
    int32_t x = 0, y = 0, w = 0, h = 0;
    editor.Memo()->GetTextPageScreenRect(Cursor()->active_paragraph, Cursor()->active_posinpar, x,
                                         y, w, h, -1);
    // No common parent: the window offsets alone.
    EXPECT_EQ(ruler.Updates[0].Offset, editor.Left() + x);
    EXPECT_EQ(vruler.Updates[0].Offset, y);
  }
  // Codes 13 and 14 of the delayed update refresh the rulers.
  ruler.Updates.clear();
  editor.DispatchDelayedUpdate(13, 0);
  editor.DispatchDelayedUpdate(14, 0);
  EXPECT_EQ(ruler.Updates.size(), 2u);
  // Other codes do not; nor do codes a locked editor only records.
  editor.DispatchDelayedUpdate(3, 0);
  editor.BeginUpdate();
  editor.DispatchDelayedUpdate(13, 0);
  // The count is read before EndUpdate, since that may carry out what was recorded. It is still 2,
  // so neither code 3 nor the locked code 13 reached the ruler.
  EXPECT_EQ(ruler.Updates.size(), 2u);
  editor.EndUpdate();
  editor.SetZqRuler(nullptr);
  editor.SetVRuler(nullptr);
}

TEST_F(RichTest, RulerOffsetAgainstACommonParent) {
  TCustomControl form(nullptr);
  form.SetBounds(0, 0, 800, 600);
  // The form is set as parent before the editor is shown. It is a local object while the editor
  // belongs to the fixture and lives longer, which is why the parent is taken away again at the
  // end.
  editor.SetParent(&form);
  Open(Paragraphs({"text"}));
  editor.SetBounds(30, 40, 600, 400);
  TRecordingRuler ruler;
  TRecordingVertRuler vruler;
  ruler.SetParent(&form);
  vruler.SetParent(&form);
  ruler.SetBounds(30, 10, 600, 30);
  vruler.SetBounds(0, 40, 30, 400);
  editor.SetZqRuler(&ruler);
  editor.SetVRuler(&vruler);
  editor.UpdateRulerValues();
  int32_t x = 0, y = 0, w = 0, h = 0;
  editor.Memo()->GetTextPageScreenRect(Cursor()->active_paragraph, Cursor()->active_posinpar, x, y,
                                       w, h, -1);
  ASSERT_EQ(ruler.Updates.size(), 1u);
  // Under a common parent the offset is the editor's place plus that of the text page in it, less
  // the ruler's own place. With editor and ruler both at 30, x remains; a ruler at 0 would get x +
  // 30. The vertical ruler works the same way with 40.
  EXPECT_EQ(ruler.Updates[0].Offset, 30 + x - 30);
  EXPECT_EQ(vruler.Updates[0].Offset, 40 + y - 40);
  editor.SetZqRuler(nullptr);
  editor.SetVRuler(nullptr);
  editor.SetParent(nullptr);
}

TEST_F(RichTest, SharedRulerFollowsTheFocusedEditorOnlyWhenSharing) {
  Open(Paragraphs({"first"}));
  TZqRichText second(nullptr);
  ASSERT_TRUE(ShowLoaded(second, Paragraphs({"second"}), 600, 400));
  TRecordingRuler ruler;
  editor.SetZqRuler(&ruler);
  second.SetZqRuler(&ruler);
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "own");
    for (TZqCustomRichText* e :
         {static_cast<TZqCustomRichText*>(&editor), static_cast<TZqCustomRichText*>(&second)}) {
      TZqEditOptionsEx2 o = e->EditOptionsEx2();
      shared ? o.Include(zqRulerSharedBySplitscreenEditors)
             : o.Exclude(zqRulerSharedBySplitscreenEditors);
      e->SetEditOptionsEx2(o);
    }
    editor.SetFocus();
    Pump();
    ASSERT_EQ(LastFocusedEditor, &editor);
    ruler.Updates.clear();
    // Both editors try to write to the ruler. When sharing is on, the one that is not
    // LastFocusedEditor holds back, so one update arrives. When it is off, both arrive in the
    // order of the calls and the last one is what the ruler shows.
    second.UpdateRulerValues();
    editor.UpdateRulerValues();
    std::vector<TZqCustomRtfEdit*> from;
    for (const TRulerUpdate& u : ruler.Updates) from.push_back(u.Editor);
    if (shared) {
      EXPECT_EQ(from, std::vector<TZqCustomRtfEdit*>{&editor});
    } else {
      EXPECT_EQ(from, (std::vector<TZqCustomRtfEdit*>{&second, &editor}));
    }
    // Focusing the other editor moves a shared ruler to it.
    second.SetFocus();
    Pump();
    ASSERT_EQ(LastFocusedEditor, &second);
    ruler.Updates.clear();
    editor.UpdateRulerValues();
    second.UpdateRulerValues();
    from.clear();
    for (const TRulerUpdate& u : ruler.Updates) from.push_back(u.Editor);
    if (shared) {
      EXPECT_EQ(from, std::vector<TZqCustomRtfEdit*>{&second});
    } else {
      EXPECT_EQ(from, (std::vector<TZqCustomRtfEdit*>{&editor, &second}));
    }
  }
  second.SetZqRuler(nullptr);
  editor.SetZqRuler(nullptr);
}

TEST_F(RichTest, RulersWithoutCursorParagraphAreToldTheDocumentOnly) {
  Open(Paragraphs({"text"}));
  TRecordingRuler ruler;
  editor.SetZqRuler(&ruler);
  // Puts the cursor into a state without a paragraph. The ruler then gets a null editor but still
  // the document, so a ruler has to cope with one being there without the other. At puts the
  // cursor back before the editor is used further.
  Cursor()->active_paragraph = nullptr;
  editor.UpdateRulerValues();
  ASSERT_EQ(ruler.Updates.size(), 1u);
  EXPECT_EQ(ruler.Updates[0].Editor, nullptr);
  EXPECT_EQ(ruler.Updates[0].Data, editor.RTFData());
  At(editor.Memo()->Body()->FirstPar());
  editor.SetZqRuler(nullptr);
}

// =========================================================== other links

TEST_F(RichTest, GutterKnowsItsEditor) {
  Open(Paragraphs({"text"}));
  TRecordingGutter a, b;
  editor.SetZqGutter(&a);
  EXPECT_EQ(a.EditBox, &editor);
  editor.SetZqGutter(&b);
  // Linking a second gutter clears the first one's pointer, so a gutter that is no longer linked
  // does not go on pointing at an editor that may be destroyed before it.
  EXPECT_EQ(a.EditBox, nullptr);
  EXPECT_EQ(b.EditBox, &editor);
  // A gutter serving another editor keeps it.
  TZqRichText other(nullptr);
  a.EditBox = &other;
  editor.SetZqGutter(&a);
  editor.SetZqGutter(nullptr);
  EXPECT_EQ(a.EditBox, nullptr);
  b.EditBox = &other;
  other.SetZqGutter(&b);
  editor.SetZqGutter(&a);
  other.SetZqGutter(nullptr);
  EXPECT_EQ(b.EditBox, nullptr);
  editor.SetZqGutter(nullptr);
}

TEST_F(RichTest, RemovedToolsLeaveTheirLinks) {
  Open(Paragraphs({"text"}));
  // Held by pointer so that each tool can be destroyed while the editor is still alive, the
  // opposite order to that of most tests here. The editor must learn of each removal and set its
  // link to null.
  auto toolbar = std::make_unique<TRecordingToolBar>(nullptr);
  auto ruler = std::make_unique<TRecordingRuler>(nullptr);
  auto vruler = std::make_unique<TRecordingVertRuler>(nullptr);
  auto gutter = std::make_unique<TRecordingGutter>(nullptr);
  auto list = std::make_unique<TCustomActionList>(nullptr);
  auto list2 = std::make_unique<TCustomActionList>(nullptr);
  auto dialogs = std::make_unique<TRecordingDialogCollection>(nullptr);
  editor.SetZqToolBar(toolbar.get());
  editor.SetZqRuler(ruler.get());
  editor.SetVRuler(vruler.get());
  editor.SetZqGutter(gutter.get());
  editor.SetActionList(list.get());
  editor.SetActionList2(list2.get());
  editor.SetZqDialogCollection(dialogs.get());
  toolbar.reset();
  ruler.reset();
  vruler.reset();
  gutter.reset();
  list.reset();
  list2.reset();
  dialogs.reset();
  EXPECT_EQ(editor.ZqToolBar(), nullptr);
  EXPECT_EQ(editor.ZqRuler(), nullptr);
  EXPECT_EQ(editor.VRuler(), nullptr);
  EXPECT_EQ(editor.ZqGutter(), nullptr);
  EXPECT_EQ(editor.ActionList(), nullptr);
  EXPECT_EQ(editor.ActionList2(), nullptr);
  EXPECT_EQ(editor.ZqDialogCollection(), nullptr);
  // Pushes reach nothing that went.
  editor.DoUpdateCharAttr();
  editor.DoUpdateEditState();
  editor.UpdateRulerValues();
}

TEST_F(RichTest, AGoingEditorLeavesItsToolsAndActions) {
  TRecordingToolBar toolbar;
  TCustomActionList list(nullptr);
  TRecordingAction action(nullptr, 256, 2);
  list.AddAction(&action);
  TRecordingGutter gutter;
  std::vector<std::pair<TZqCustomRichText*, bool>> binds;
  // The hook is a plain function pointer, so its lambda may not capture anything. A static pointer
  // is the way it reaches the local list. The old hook is saved and put back, because it is
  // global.
  static std::vector<std::pair<TZqCustomRichText*, bool>>* sBinds = nullptr;
  sBinds = &binds;
  const TZqBindFindDialogsProc saved = ZqBindBuiltinFindDialogs;
  ZqBindBuiltinFindDialogs = [](TZqCustomRichText* e, bool bind) { sBinds->push_back({e, bind}); };
  {
    auto going = std::make_unique<TZqRichText>(nullptr);
    ASSERT_TRUE(ShowLoaded(*going, Paragraphs({"text"}), 300, 200));
    going->SetZqToolBar(&toolbar);
    going->SetActionList(&list);
    going->SetZqGutter(&gutter);
    // Takes the steps of gaining the focus without real window focus: it binds the action and
    // calls the hook with true.
    going->SetFocusValues(true);
    EXPECT_EQ(action.Control(), going.get());
    ASSERT_FALSE(binds.empty());
    EXPECT_EQ(binds.back(), std::make_pair(static_cast<TZqCustomRichText*>(going.get()), true));
    // The tool remembers the editor, the editor's removal clears it.
    toolbar.Clear();
    // Kept to compare with the address the hook was given. The editor no longer exists after the
    // reset, so the pointer must not be followed.
    TZqCustomRichText* raw = going.get();
    going.reset();
    EXPECT_EQ(binds.back(), std::make_pair(raw, false));
  }
  ZqBindBuiltinFindDialogs = saved;
  EXPECT_EQ(toolbar.RtfEdit(), nullptr);
  // The record was emptied before the editor went, so this shows the whole of what the toolbar
  // heard: one call that takes the editor away, and no state pushed by an editor that is being
  // destroyed.
  EXPECT_EQ(toolbar.Calls, std::vector<std::string>{"rtfedit nil"});
  EXPECT_EQ(action.Control(), nullptr);
  EXPECT_EQ(gutter.EditBox, nullptr);
}

TEST_F(RichTest, HeaderAndFooterAsWorkText) {
  Open(Paragraphs({"body"}));
  EXPECT_EQ(editor.WorkOnText(), zqIsBody);
  editor.SetWorkOnText(zqIsHeader);
  EXPECT_EQ(editor.WorkOnText(), zqIsHeader);
  // A header begins with the range for all pages. Changing the range keeps the kind of text, and
  // changing the kind to footer keeps the range, so the two settings together choose the block
  // that the cursor works in.
  EXPECT_EQ(editor.HeaderFooterTextRange(), zqraOnAllPages);
  editor.SetHeaderFooterTextRange(zqraOnFirstPage);
  EXPECT_EQ(editor.WorkOnText(), zqIsHeader);
  EXPECT_EQ(editor.HeaderFooterTextRange(), zqraOnFirstPage);
  TZqRTFDataBlock* first = Cursor()->RTFData();
  // The cursor is in the document's own block for this kind and range, found by the same lookup a
  // caller would use, and not in a copy.
  EXPECT_EQ(first, editor.RTFData()->Get(zqIsHeader, zqraOnFirstPage, UnicodeString()));
  editor.SetWorkOnText(zqIsFooter);
  EXPECT_EQ(editor.WorkOnText(), zqIsFooter);
  EXPECT_EQ(editor.HeaderFooterTextRange(), zqraOnFirstPage);
  // Marks of the document's own blocks are no text to work on.
  for (TZqPagePropertyKind k : {zqIsDeleted, zqIsLoadedBody, zqIsOwnerSelected}) {
    editor.SetWorkOnText(k);
    // These kinds are ignored without an error, and the footer stays the work text. A caller who
    // needs to know whether the change was taken has to read WorkOnText afterwards.
    EXPECT_EQ(editor.WorkOnText(), zqIsFooter);
  }
  editor.SetWorkOnText(zqIsBody);
  EXPECT_EQ(editor.WorkOnText(), zqIsBody);
  EXPECT_EQ(Cursor()->RTFData(), editor.Memo()->Body());
  EXPECT_EQ(editor.DisplayedText(), editor.Memo()->Body());
}

// ============================================== tool control and dialogs

TEST_F(RichTest, ToolControlBase) {
  Open(Paragraphs({"text"}));
  TRecordingToolBar toolbar;
  std::vector<TZqCustomRichText*> told;
  toolbar.RTFEditChanged = [&](TObject* sender, TZqCustomRichText* e) {
    EXPECT_EQ(sender, &toolbar);
    told.push_back(e);
  };
  editor.SetZqToolBar(&toolbar);
  // Linking raises the event once, with the toolbar as sender and the new editor as argument, so a
  // tool can set itself up without asking for the editor.
  EXPECT_EQ(told, std::vector<TZqCustomRichText*>{&editor});
  EXPECT_EQ(toolbar.RTFProps(), editor.RTFData()->RTFProps());

  // The image list goes: only it is forgotten.
  auto images = std::make_unique<TComponent>(nullptr);
  toolbar.SetZqImageList(images.get());
  images.reset();
  EXPECT_EQ(toolbar.ZqImageList(), nullptr);
  EXPECT_EQ(toolbar.RtfEdit(), &editor);

  toolbar.SetImageBackgroundMode(zqBKSolidColor);
  toolbar.SetImagebackgroundNr(3);
  toolbar.SetImageStretch(true);
  EXPECT_EQ(toolbar.ImageBackgroundMode(), zqBKSolidColor);
  EXPECT_EQ(toolbar.ImagebackgroundNr(), 3);
  EXPECT_TRUE(toolbar.ImageStretch());
  // Unlinked while "told" still exists. The handler writes to that list, which is destroyed before
  // the toolbar because it was declared after it.
  editor.SetZqToolBar(nullptr);
}

TEST_F(RichTest, ColorComboFromTheEditorOrTheSixteenEntries) {
  Open(Document("\\pard text\\par",
                "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"));
  TCustomComboBox combo(nullptr);
  // The old entry must be gone after filling: with it left in, the count below would be 17.
  // Without an editor the entries are the numbers 0 to 15, and each carries its number as its
  // object value.
  combo.Items().Add(u"old");
  ZqFillColorCombo(nullptr, &combo);
  ASSERT_EQ(combo.Items().Count(), 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(Narrow(combo.Items().Strings(i)), std::to_string(i));
    EXPECT_EQ(reinterpret_cast<intptr_t>(combo.Items().Objects(i)), i);
  }
  TRecordingToolBar toolbar;
  editor.SetZqToolBar(&toolbar);
  combo.OnDropDown = [&](TObject* sender) { toolbar.OnColorDropDown(sender); };
  combo.DropDown();
  TZqRTFProps* props = editor.RTFData()->RTFProps();
  // Opening the list replaces the sixteen entries with the document's own colour table. They are
  // filled at that moment, so colours added to the document since the last time are included.
  ASSERT_EQ(combo.Items().Count(), props->ColorTableCount());
  for (int i = 0; i < combo.Items().Count(); ++i) {
    EXPECT_EQ(reinterpret_cast<intptr_t>(combo.Items().Objects(i)),
              static_cast<intptr_t>(props->GetColorTable(i)));
  }
  // Other senders are left alone.
  toolbar.OnColorDropDown(&editor);
  editor.SetZqToolBar(nullptr);
}

TEST(RichDialogCollection, SlotsTakeOnlyTheirKind) {
  std::vector<TDialogRequest> log;
  TZqDialogCollection collection(nullptr);
  auto find = std::make_unique<TRecordingDialog>(nullptr, zqdsSearchReplace, &log);
  TRecordingDialog page(nullptr, zqdsPageDialog, &log);
  collection.SetSearchReplace(find.get());
  EXPECT_EQ(collection.SearchReplace(), find.get());
  try {
    collection.SetTableDialog(&page);
    // Reached only if the wrong kind was accepted. The refusal comes as an exception, and the
    // check behind the handler makes sure that the slot was left empty by it.
    FAIL() << "a page dialog was taken as table dialog";
  } catch (const Exception& e) {
    EXPECT_EQ(Narrow(e.Message()).rfind("Wrong dialog type:", 0), 0u);
  }
  EXPECT_EQ(collection.TableDialog(), nullptr);
  collection.SetPageDialog(&page);
  EXPECT_EQ(collection.Slot(zqdsPageDialog), &page);
  // A component that goes leaves its slot.
  find.reset();
  EXPECT_EQ(collection.SearchReplace(), nullptr);
  // The page dialog is a local object declared after the collection and so is destroyed first. The
  // link is taken away here and not left to that.
  collection.SetPageDialog(nullptr);
}

TEST(RichDialogCollection, RecordingStandInAnswersEachSlot) {
  TRecordingDialogCollection dialogs;
  TZqRichText editor(nullptr);
  for (int i = 0; i < ZqDialogSlotCount; ++i) {
    ASSERT_NE(dialogs.Slot(static_cast<TZqDialogSlot>(i)), nullptr);
  }
  dialogs.Dialog(zqdsStyleDialog)->Result = false;
  EXPECT_FALSE(dialogs.StyleDialog()->ExecuteFor(&editor, u"edit"));
  EXPECT_TRUE(dialogs.PageDialog()->ExecuteFor(&editor, u"@SECT@"));
  // The requests of all slots go into one list in the order of the calls, a refused one included,
  // so a test can check which dialog was opened first.
  ASSERT_EQ(dialogs.Requests.size(), 2u);
  EXPECT_EQ(dialogs.Requests[0].Slot, zqdsStyleDialog);
  EXPECT_EQ(dialogs.Requests[0].Text, "edit");
  EXPECT_EQ(dialogs.Requests[1].Editor, &editor);
}

// ================================================== actions on the toolkit

TEST(RichActions, ToolkitActionMirrorsAndRuns) {
  TCustomActionList list(nullptr);
  TCustomAction action(nullptr);
  int runs = 0;
  action.OnExecute = [&](TObject* sender) {
    EXPECT_EQ(sender, &action);
    ++runs;
  };
  action.SetActionList(&list);
  EXPECT_EQ(action.Index(), 0);
  action.SetCaption(u"&Bold");
  action.SetShortCut(scCtrl | 'B');
  action.SetChecked(true);
  // The toolkit's action is asked for after the properties were set and must show them. The later
  // SetEnabled must reach it too, so the two are kept in step in both cases.
  QAction* q = action.ToolkitAction();
  EXPECT_EQ(q->text(), QString("&Bold"));
  EXPECT_TRUE(q->isChecked());
  EXPECT_EQ(q->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
  q->trigger();
  EXPECT_EQ(runs, 1);
  action.SetEnabled(false);
  EXPECT_FALSE(q->isEnabled());
  // Triggering a disabled toolkit action does nothing, so the count stays at 1. The handler itself
  // has no need to look at the enabled state for this path.
  q->trigger();
  EXPECT_EQ(runs, 1);

  int updates = 0;
  action.OnUpdate = [&](TObject*) { ++updates; };
  list.UpdateActions();
  EXPECT_EQ(updates, 1);
  action.SetVisible(false);
  list.UpdateActions();
  // A hidden action is passed over by UpdateActions, so its OnUpdate handler cannot be what makes
  // it visible again.
  EXPECT_EQ(updates, 1);
  {
    TCustomAction second(nullptr);
    second.SetActionList(&list);
    // The inner scope destroys the second action while the list goes on. The count of 1 afterwards
    // shows that the action took itself out.
    EXPECT_EQ(list.ActionCount(), 2);
  }
  EXPECT_EQ(list.ActionCount(), 1);
}

TEST(RichActions, ListGoesBeforeItsActions) {
  TCustomAction action(nullptr);
  {
    TCustomActionList list(nullptr);
    list.AddAction(&action);
    EXPECT_EQ(action.ActionList(), &list);
  }
  // The list clears the pointer in its actions when it goes first. The action can still be used
  // after that: with no handlers set, Execute and Update just report that nothing was handled.
  EXPECT_EQ(action.ActionList(), nullptr);
  EXPECT_FALSE(action.Execute());
  EXPECT_FALSE(action.Update());
}

TEST(RichLookups, LastFocusedEditor) {
  TZqRichText a(nullptr), b(nullptr);
  LastFocusedEditor = nullptr;
  EXPECT_EQ(ZqGetEditBox(nullptr), nullptr);
  EXPECT_EQ(ZqGetEditBox(&a), &a);
  EXPECT_EQ(ZqGetFocusedEditBox(&a), &a);
  EXPECT_FALSE(ZqHasEditBox(nullptr));
  EXPECT_TRUE(ZqHasEditBox(&a));
  LastFocusedEditor = &b;
  EXPECT_EQ(ZqGetEditBox(nullptr), &b);
  EXPECT_EQ(ZqGetEditBox(&a), &a);
  // The two lookups prefer different editors. ZqGetEditBox takes the one it is given and falls
  // back on the last focused, while ZqGetFocusedEditBox takes the last focused and falls back on
  // the one given. With a given and b focused, the first returns a and the second b.
  EXPECT_EQ(ZqGetFocusedEditBox(&a), &b);
  EXPECT_TRUE(ZqHasEditBox(nullptr));
  // The pointer refers to a local editor that ends with this test, and this test has no fixture to
  // clear it.
  LastFocusedEditor = nullptr;
}

}  // namespace rich_links_test
