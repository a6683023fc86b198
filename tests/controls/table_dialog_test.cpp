// The insert-table dialog over an editor with a document: the limits of
// its fields, when the nesting box shows, the table it inserts (borders,
// width and where a narrower table stands), the paragraph after a table at
// the end, and runs that insert nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "controls/ZqTblDlg.h"
#include "controls/ZqValueEdit.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/controls/controls_test_support.h"
#include "tests/editor/editor_test_support.h"

namespace table_dialog_test {

// A test over a document calls Open first and then Run. Open may be called again on the same
// editor to start from a new document, as the insertion test does for each case.
class TableDialog : public ::testing::Test {
protected:
  void Open(const std::string& body) {
    ASSERT_TRUE(editor_test::ShowLoaded(Editor, editor_test::Document(body), 700, 500));
    Dlg.SetEditBox(&Editor);
  }
  // Runs the dialog; Step fills the form and ends the run (by default it
  // presses OK).
  bool Run(const std::function<void(TZqTableDialog&)>& Step) {
    // The hook holds Step by reference, which is valid while Run is active. Start further runs of
    // Dlg through Run, which sets the hook anew each time.
    Dlg.OnShowDialog = [&](TObject* form) {
      auto* dialog = dynamic_cast<TZqTableDialog*>(form);
      ASSERT_NE(dialog, nullptr);
      // While the form is up, dia must point to it; the cancel test checks that it is null again
      // afterwards.
      ASSERT_EQ(dialog, Dlg.dia);
      Step(*dialog);
      // OK is pressed only if Step left the form open. A step that clicked Cancel has already set
      // a result, and that result must stand.
      if (dialog->ModalResult() == mrNone) dialog->btnOk->click();
    };
    return Dlg.Execute();
  }
  // The width between the page margins, which is the base for the table's width in percent.
  int32_t TextWidth() {
    TTextHeader* h = Editor.Header();
    return h->PageWidth() - h->LeftMargin() - h->RightMargin();
  }
  TZqRichText Editor{nullptr};
  TZqTableDlg Dlg;
};

TEST_F(TableDialog, FieldsKeepTheirLimits) {
  auto form = TZqLocalizeForm::Create<TZqTableDialog>(nullptr);
  // Typed texts and what the field shows afterwards.
  struct TCase {
    TZqValueEdit* edit;
    const char* typed;
    const char* shown;
  };
  // Limits act on the text itself, without pressing OK: 0 becomes 1, a width of 120 becomes 100.
  // An empty field stays empty, so it can be cleared before typing a new number. The cases share
  // one form, and each sets its field anew.
  const TCase cases[] = {{form->seColumns, "0", "1"}, {form->seRows, "0", "1"},
                         {form->seColumns, "12", "12"}, {form->seWidth, "120", "100"},
                         {form->seWidth, "99", "99"},   {form->seRows, "", ""}};
  for (const TCase& c : cases) {
    c.edit->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(c.edit->text().toStdString(), c.shown) << c.typed;
  }
  EXPECT_EQ(form->seColumns->maxLength(), 3);
  EXPECT_EQ(form->CmbBxAlignment->count(), 3);
  // isHidden() is needed because this form is never shown: isVisible() would be false for each of
  // its children, hidden on purpose or not.
  EXPECT_TRUE(form->cbNestTable->isHidden());
  EXPECT_TRUE(form->ShowBord->isHidden() && form->ShowBord->isChecked());
  // Saves a picture when the variable names a directory. The nesting box is forced visible for it,
  // which can't disturb the checks because they are done by now.
  if (const char* dir = std::getenv("ZQ_GRAB_DIR")) {
    form->FormActivate();
    form->cbNestTable->show();
    form->Widget()->grab().save(QString::fromUtf8(dir) + "/table_dialog.png");
  }
}

TEST_F(TableDialog, TheNestingBoxShowsOnlyWhereANestedTableMayGo) {
  struct TCase {
    TZqTableDlgOptions options;
    bool editorAllows;
    bool inTable;
    bool shown;
    bool ticked;
  };
  // With zqNestingAsInEditOptions the editor's own option decides; zqAllowTableInTable permits
  // nesting even when the editor does not. Either way the cursor must be in a table.
  // zqDefaultTableInTable only sets the tick: in the last case the box is ticked but stays hidden,
  // as nothing permits nesting.
  const TCase cases[] = {
      {{zqNestingAsInEditOptions}, true, false, false, false},
      {{zqNestingAsInEditOptions}, true, true, true, false},
      {{zqNestingAsInEditOptions}, false, true, false, false},
      {{zqNestingAsInEditOptions, zqDefaultTableInTable}, true, true, true, true},
      {{zqAllowTableInTable}, false, true, true, false},
      {{zqAllowTableInTable}, false, false, false, false},
      {{zqAllowTableInTable, zqDefaultTableInTable}, false, true, true, true},
      {{zqDefaultTableInTable}, true, true, false, true},
  };
  Open("\\pard before\\par\n\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row\n"
       "\\pard after\\par");
  TParagraph* cell = nullptr;
  for (TParagraph* p = Editor.BodyText()->FirstPar(); p != nullptr; p = p->Next()) {
    // Keeps the first cell found. Next() also walks into the table, so it reaches paragraphs
    // inside cells.
    if (p->IsCell() && cell == nullptr) cell = p;
  }
  ASSERT_NE(cell, nullptr);
  for (const TCase& c : cases) {
    TZqEditOptions edit = Editor.EditOptions();
    if (c.editorAllows) {
      edit.Include(zqAllowCreateTableInTable);
    } else {
      edit.Exclude(zqAllowCreateTableInTable);
    }
    Editor.SetEditOptions(edit);
    Editor.SetActiveParagraph(c.inTable ? cell : Editor.BodyText()->FirstPar());
    Dlg.SetOptions(c.options);
    bool shown = false, ticked = false;
    // Each case is cancelled, so the document stays as loaded and the cell pointer remains usable
    // for the next case.
    EXPECT_FALSE(Run([&](TZqTableDialog& form) {
      shown = !form.cbNestTable->isHidden();
      ticked = form.cbNestTable->isChecked();
      form.btnCancel->click();
    }));
    // The pointer difference is the index of the case, printed to tell which row failed.
    EXPECT_EQ(shown, c.shown) << &c - cases;
    EXPECT_EQ(ticked, c.ticked) << &c - cases;
  }
  // A ticked box nests the table in the cell.
  Editor.SetEditOptions(Editor.EditOptions() + TZqEditOptions{zqAllowCreateTableInTable});
  Editor.SetActiveParagraph(cell);
  Dlg.SetOptions({zqNestingAsInEditOptions, zqDefaultTableInTable});
  // The step does nothing, so Run presses OK with the box as the options ticked it.
  ASSERT_TRUE(Run([](TZqTableDialog&) {}));
  TParagraph* nested = Editor.ActiveParagraph()->ParentTable();
  ASSERT_NE(nested, nullptr);
  // The cursor's table must itself lie inside a table. One inserted beside the outer table would
  // have no parent table.
  EXPECT_NE(nested->ParentTable(), nullptr);
}

TEST_F(TableDialog, InsertsTheChosenTableWhereItWasChosen) {
  struct TCase {
    const char* columns;
    const char* rows;
    const char* width;
    int alignment;  // 0 centre, 1 left, 2 right
    int border;     // 0 yes, 1 no
    int32_t expectColumns;
    int32_t expectRows;
  };
  // The case with 0 columns and 0 rows expects a 1x1 table, and the width of 120 counts as 100,
  // because the fields correct their text as it is set.
  const TCase cases[] = {
      {"3", "2", "100", 1, 0, 3, 2},  {"0", "0", "100", 0, 1, 1, 1},
      {"2", "1", "50", 0, 0, 2, 1},   {"2", "1", "50", 2, 0, 2, 1},
      {"2", "1", "80", 0, 1, 2, 1},   {"2", "1", "80", 2, 1, 2, 1},
      {"2", "1", "80", 1, 0, 2, 1},   {"4", "3", "120", 0, 0, 4, 3},
  };
  for (const TCase& c : cases) {
    const std::string what = std::string(c.columns) + "x" + c.rows + " " + c.width + "% align " +
                             std::to_string(c.alignment) + " border " + std::to_string(c.border);
    // Loading again for each case leaves exactly one paragraph, so the new table always stands at
    // the end of the text.
    Open("\\pard text\\par");
    Editor.SetActiveParagraph(Editor.BodyText()->FirstPar());
    Editor.SetModified(false);
    ASSERT_TRUE(Run([&](TZqTableDialog& form) {
      form.seColumns->setText(QString::fromLatin1(c.columns));
      form.seRows->setText(QString::fromLatin1(c.rows));
      form.seWidth->setText(QString::fromLatin1(c.width));
      form.CmbBxAlignment->setCurrentIndex(c.alignment);
      form.CmbBxBorder->setCurrentIndex(c.border);
    })) << what;
    TParagraph* cursor = Editor.ActiveParagraph();
    ASSERT_NE(cursor, nullptr) << what;
    TParagraph* table = cursor->ParentTable();
    ASSERT_NE(table, nullptr) << what;
    // The cursor stands in the first cell.
    EXPECT_EQ(cursor, table->ChildPar()->ChildPar()) << what;
    int32_t rows = 0;
    for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) ++rows;
    EXPECT_EQ(rows, c.expectRows) << what;
    int32_t columns = 0;
    for (TParagraph* cell = table->ChildPar()->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
      ++columns;
      int32_t flags = 0;
      // AGet returns whether the attribute is set at all, so a table without borders must have no
      // flags on its cells, not merely flags of zero.
      EXPECT_EQ(cell->AGet(ZqAT_BorderFlags, flags), c.border == 0) << what;
    }
    EXPECT_EQ(columns, c.expectColumns) << what;
    // Repeats the field's upper limit, so the expected width for 120 is computed from 100.
    const int32_t percent = std::min(std::atoi(c.width), 100);
    const int32_t w = TextWidth();
    const int32_t tableWidth = static_cast<int32_t>(std::lround(w * percent / 100.0));
    int32_t value = 0;
    if (percent == 100) {
      // A full-width table carries neither a width nor a left margin, whatever the alignment,
      // since there is no space left to share out.
      EXPECT_FALSE(table->AGet(ZqAT_BoxWidth_PC, value)) << what;
      EXPECT_FALSE(table->AGet(ZqAT_BoxMarginLeft, value)) << what;
    } else {
      // The width is stored in hundredths of a percent: 50 is kept as 5000.
      EXPECT_EQ(table->AGetDef(ZqAT_BoxWidth_PC, 0), percent * 100) << what;
      const bool hasMargin = table->AGet(ZqAT_BoxMarginLeft, value);
      if (c.alignment == 1) {
        EXPECT_FALSE(hasMargin) << what;
      } else {
        ASSERT_TRUE(hasMargin) << what;
        // Centred: the same space on both sides; right: the table ends at
        // the right margin.
        const int32_t rightSpace = w - value - tableWidth;
        EXPECT_GE(value, 0) << what;
        // One twip of difference is allowed because an odd remainder can't be halved evenly: 4501
        // splits into 2250 and 2251.
        EXPECT_LE(std::abs(rightSpace - (c.alignment == 0 ? value : 0)), 1) << what;
      }
    }
    // The table at the end of the text gets an empty paragraph after it.
    TParagraph* after = table->NextPar();
    ASSERT_NE(after, nullptr) << what;
    EXPECT_EQ(after->CharCount, 0) << what;
    EXPECT_TRUE(Editor.Modified()) << what;
  }
}

TEST_F(TableDialog, CancelAndAReadOnlyEditorInsertNothing) {
  Open("\\pard text\\par");
  Editor.SetActiveParagraph(Editor.BodyText()->FirstPar());
  Editor.SetModified(false);
  EXPECT_FALSE(Run([](TZqTableDialog& form) { form.btnCancel->click(); }));
  EXPECT_EQ(Editor.ActiveParagraph()->ParentTable(), nullptr);
  // The text still has its single paragraph: neither a table nor the empty paragraph after one was
  // added.
  EXPECT_EQ(Editor.BodyText()->FirstPar()->NextPar(), nullptr);
  EXPECT_FALSE(Editor.Modified());
  EXPECT_EQ(Dlg.dia, nullptr);
  Editor.SetReadonly(true);
  bool shown = false;
  // The step doesn't cancel, so if the form did show, Run would press OK and Execute() could
  // succeed. Both the result and the flag therefore have to stay false.
  EXPECT_FALSE(Run([&](TZqTableDialog&) { shown = true; }));
  EXPECT_FALSE(shown);
  Editor.SetReadonly(false);
  // A dialog that was never given an editor must return false without showing a form.
  TZqTableDlg none;
  EXPECT_FALSE(none.Execute());
}

}  // namespace table_dialog_test
