// The border dialog over a plain paragraph and a 3 x 3 table: what it
// shows of the document, what clicking lines, arrows and labels changes in
// the working copies, what Apply writes in every apply mode, moving in the
// table with and without Control, Cancel after Apply, the colour popups,
// the preview and the texts in every language.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "controls/ZqColSel.h"
#include "controls/ZqLngCtr.h"
#include "controls/ZqParagraphBord.h"
#include "controls/ZqValueEdit.h"
#include "platform/graphics/colors.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"
#include "tests/editor/editor_test_support.h"

namespace border_dialog_test {

using Grid = std::vector<std::vector<int>>;

std::string Row(const char* a, const char* b, const char* c) {
  return std::string("\\trowd\\cellx1440\\cellx2880\\cellx4320\\pard\\intbl ") + a + "\\cell " + b +
         "\\cell " + c + "\\cell \\row\n";
}

bool Bold(const QLabel* label) { return label->font().bold(); }

// The visible top-level form of class F, or nil.
template <class F>
F* OpenForm() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (auto* f = dynamic_cast<F*>(TWinControl::FromWidget(w))) return f;
  }
  return nullptr;
}

// Answers the colour popup once it is up: picks the cell of that index,
// or cancels it with Escape for a negative index.
void AnswerColorPopup(int index) {
  QTimer::singleShot(0, [index] {
    auto* f = OpenForm<TZqTColorSelector>();
    if (f == nullptr) {
      ADD_FAILURE() << "the colour popup did not open";
      return;
    }
    if (index < 0) {
      f->SetModalResult(mrCancel);
      return;
    }
    f->SelNr = index;
    f->ResultColor = f->Colors.at(static_cast<size_t>(index));
    f->SetModalResult(mrOk);
  });
}

class BorderDialog : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string body = "\\pard before\\par\n" + Row("a1", "b1", "c1") +
                             Row("a2", "b2", "c2") + Row("a3", "b3", "c3") + "\\pard after\\par";
    ASSERT_TRUE(editor_test::ShowLoaded(Editor, editor_test::Document(body), 700, 500));
    Editor.SetModified(false);
    Dlg.SetEditBox(&Editor);
    Old.SetEditBox(&Editor);
  }

  TParagraph* First() { return Editor.Memo()->Body()->FirstPar(); }
  TParagraph* Table() {
    for (TParagraph* p = First(); p != nullptr; p = p->NextPar()) {
      if (p->ParagraphType() == zqIsTable) return p;
    }
    return nullptr;
  }
  TParagraph* Cell(int row, int col) { return Table()->GetCell(row, col); }
  TParagraph* RowPar(int row) {
    TParagraph* r = Table()->ChildPar();
    for (int i = 0; i < row; ++i) r = r->NextPar();
    return r;
  }
  void At(TParagraph* par) {
    ASSERT_NE(par, nullptr);
    Editor.TextCursor()->HideSelection();
    Editor.TextCursor()->MoveTo(par, 0, false);
  }
  // A code of every cell (-1 where it is not set), masked.
  Grid Values(int code, int mask = -1) {
    Grid grid;
    for (int r = 0; r < 3; ++r) {
      std::vector<int> row;
      for (int c = 0; c < 3; ++c) {
        int32_t v = 0;
        row.push_back(Cell(r, c)->AGet(code, v) ? (v & mask) : -1);
      }
      grid.push_back(row);
    }
    return grid;
  }
  Grid Flags() {
    Grid grid = Values(ZqAT_BorderFlags, 15);
    for (auto& row : grid) {
      for (int& v : row) v = v < 0 ? 0 : v;
    }
    return grid;
  }
  // Runs a component; Answer gets the form once it is up and must end it.
  bool Run(TZqCustomParagraphBorderDlg& dlg, const std::function<void(TZqParagraphBord2&)>& answer) {
    bool answered = false;
    dlg.OnFormShown = [&](TZqParagraphBord2& form) {
      answered = true;
      answer(form);
      editor_test::Pump();
      // A step that did not end the form fails instead of hanging.
      if (form.ModalResult() == mrNone) {
        ADD_FAILURE() << "the form stayed open";
        form.SetModalResult(mrCancel);
      }
    };
    const bool result = dlg.Execute();
    EXPECT_TRUE(answered);
    EXPECT_EQ(dlg.dia, nullptr);
    return result;
  }
  bool Run(const std::function<void(TZqParagraphBord2&)>& answer) { return Run(Dlg, answer); }

  static void Click(QWidget* zone) {
    QTest::mouseClick(zone, Qt::LeftButton, {}, zone->rect().center());
  }
  static void Choose(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
  }

  TZqRichText Editor{nullptr};
  TZqParagraphBorderDlgEx Dlg;
  TZqParagraphBorderDlg Old;
};

TEST_F(BorderDialog, APlainParagraphHasNoInnerLinesNoSpaceAndNoModeButton) {
  At(First());
  struct Case {
    TZqCustomParagraphBorderDlg* dlg;
    TZqParagraphBordApply mode;
    const char* caption;
  };
  const Case cases[] = {{&Dlg, zqapSelection, "Apply->Selection"},
                        {&Old, zqapParagraph, "Apply->Paragraph"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    First()->ADelAllFromTo(60, 90);
    EXPECT_TRUE(Run(*c.dlg, [&](TZqParagraphBord2& f) {
      EXPECT_FALSE(f.fHasInner);
      EXPECT_EQ(f.fCurrApply, c.mode);
      for (QWidget* hidden : std::initializer_list<QWidget*>{
               f.veSpace, f.labSpace, f.PaintV, f.PaintH, f.InnerSelectedArrow, f.btnSelectMode,
               f.btnPrev, f.btnNext, f.btnUp, f.btnDown}) {
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
      }
      // "Outer" and "None" close up under the preview where "Inner" is
      // missing.
      const QRect outer = f.AllSelectedArrow->geometry(), none = f.NoSelectedArrow->geometry();
      EXPECT_EQ(outer.left(), f.PaintBorderParent->geometry().left());
      EXPECT_EQ(none.left(), outer.right() + 2);
      EXPECT_GE(none.right(), f.PaintBorderParent->geometry().right() - 1);
      // The preview's square has an edge of its own while no line is on.
      const QImage preview = f.PaintBorderParent->grab().toImage();
      EXPECT_LT(qGray(preview.pixel(0, preview.height() / 2)), 250);
      EXPECT_LT(qGray(preview.pixel(preview.width() - 1, preview.height() / 2)), 250);
      EXPECT_FALSE(f.ButUpdate->isEnabled());
      EXPECT_EQ(f.ButUpdate->text().toStdString(), c.caption);
      EXPECT_TRUE(f.labDescription2->isVisible());
      EXPECT_FALSE(f.DrawLineButton->isVisible());
      Click(f.bLeft);
      Click(f.bBottom);
      EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderFlags, 0), ZqBordLeft | ZqBordBottom);
      EXPECT_TRUE(f.ButUpdate->isEnabled());
      EXPECT_TRUE(Bold(f.labLines));
      EXPECT_FALSE(Bold(f.labType));
      f.ButOK->click();
    }));
    EXPECT_EQ(First()->AGetDef(ZqAT_BorderFlags, 0), ZqBordLeft | ZqBordBottom | 1024);
  }
}

TEST_F(BorderDialog, TheOuterAndInnerPresetsDrawTheirLines) {
  // A plain paragraph: "Outer" and OK give it a box.
  At(First());
  First()->ADelAllFromTo(60, 90);
  EXPECT_TRUE(Run([&](TZqParagraphBord2& f) {
    f.AllSelectedArrow->click();
    EXPECT_EQ(f.fSelected, ZqBordOuter);
    EXPECT_TRUE(f.ButUpdate->isEnabled());
    f.ButOK->click();
  }));
  EXPECT_EQ(First()->AGetDef(ZqAT_BorderFlags, 0) & 15, 15);
  // A second click only takes the selection away; the lines stay on.
  EXPECT_TRUE(Run([&](TZqParagraphBord2& f) {
    f.AllSelectedArrow->click();
    f.AllSelectedArrow->click();
    EXPECT_EQ(f.fSelected, 0);
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderFlags, 0) & 15, 15);
    f.ButOK->click();
  }));
  // In the table mode "Inner" draws the lines between the cells.
  At(Cell(0, 0));
  EXPECT_TRUE(Run([&](TZqParagraphBord2& f) {
    f.menTableClick(zqapTable);
    f.InnerSelectedArrow->click();
    EXPECT_EQ(f.Inner->AGetDef(ZqAT_BorderFlags, 0) & 3, 3);
    f.ButOK->click();
  }));
  // The middle cell has only inner lines around it.
  EXPECT_NE(Flags()[1][1], 0);
}

TEST_F(BorderDialog, TheCommonValueOfTheFourSidesIsShown) {
  struct Attr {
    int code, value;
  };
  struct Case {
    const char* name;
    std::vector<Attr> attrs;
    int typeIndex;      // entry of BorderType, -1 none
    int width;          // twips, -1 undefined
    int colorIndex;     // entry of the hidden colour list
  };
  const Case cases[] = {
      {"four dotted sides",
       {{ZqAT_BorderTypeL, 5}, {ZqAT_BorderTypeT, 5}, {ZqAT_BorderTypeR, 5}, {ZqAT_BorderTypeB, 5}},
       5, -1, -1},
      {"left single, right dotted", {{ZqAT_BorderTypeL, 0}, {ZqAT_BorderTypeR, 5}}, 0, -1, -1},
      {"all sides single", {{ZqAT_BorderType, 0}}, 1, -1, -1},
      {"all sides double, left dashed", {{ZqAT_BorderType, 4}, {ZqAT_BorderTypeL, 6}}, 0, -1, -1},
      {"a type beyond the list", {{ZqAT_BorderType, 9}}, -1, -1, -1},
      {"left 15, top 30 twips", {{ZqAT_BorderWidthL, 15}, {ZqAT_BorderWidthT, 30}}, -1, 0, -1},
      {"all sides 45 twips", {{ZqAT_BorderWidth, 45}}, -1, 45, -1},
      {"all sides colour 3", {{ZqAT_BorderColor, 3}}, -1, -1, 3},
      {"colours 3 and 4", {{ZqAT_BorderColorL, 3}, {ZqAT_BorderColorB, 4}}, -1, -1, 0},
      {"colour beyond the palette", {{ZqAT_BorderColor, 20}}, -1, -1, -1},
  };
  At(First());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    First()->ADelAllFromTo(60, 90);
    for (const Attr& a : c.attrs) First()->ASet(a.code, a.value);
    Run([&](TZqParagraphBord2& f) {
      EXPECT_EQ(f.BorderType->currentIndex(), c.typeIndex);
      if (c.width < 0) {
        EXPECT_TRUE(f.vePenWidth->Undefined());
      } else {
        EXPECT_EQ(f.vePenWidth->Value(), c.width);
        EXPECT_EQ(f.fCurrWidth, c.width);
      }
      EXPECT_EQ(f.ColorComboBox->currentIndex(), c.colorIndex);
      // What the shown values trigger is no change.
      EXPECT_TRUE(f.fCurrMode.Empty());
      EXPECT_FALSE(f.ButUpdate->isEnabled());
      f.ButCancel->click();
    });
  }
  // A width the list offers keeps its twips through the points edit.
  First()->ADelAllFromTo(60, 90);
  Run([&](TZqParagraphBord2& f) {
    for (int index : {2, 3, 4, 9}) {
      Choose(f.WidthCombo, index);
      EXPECT_EQ(f.fCurrWidth, f.WidthCombo->itemText(index).toInt());
      EXPECT_EQ(f.WidthCombo->currentIndex(), -1);
    }
    EXPECT_EQ(f.vePenWidth->text().toStdString(), "6 pt");
    f.ButCancel->click();
  });
}

TEST_F(BorderDialog, LinesSwitchedOnTakeOnlyTheAttributesChosen) {
  At(First());
  Run([&](TZqParagraphBord2& f) {
    // Nothing chosen: only the flag.
    Click(f.bTop);
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderFlags, 0), ZqBordTop);
    for (int code = 60; code < 90; ++code) EXPECT_FALSE(f.Outer->AHasAttrib(code)) << code;
    EXPECT_EQ(f.fCurrMode, TZqUpdateBorderProperties{zqSetBorderFlags});
    // Typing into the width edit is limited to one character.
    f.vePenWidth->setFocus();
    f.vePenWidth->selectAll();
    QTest::keyClicks(f.vePenWidth, "34");
    EXPECT_EQ(f.vePenWidth->text().toStdString(), "3");
    EXPECT_EQ(f.fCurrWidth, 60);
    // No line is selected: the width is the current one, the bit stays off.
    EXPECT_FALSE(f.fCurrMode.Contains(zqSetBorderWidth));
    Click(f.bLeft);
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderWidthL, -5), 60);
    EXPECT_FALSE(f.Outer->AHasAttrib(ZqAT_BorderTypeL));
    EXPECT_TRUE(f.fCurrMode.Contains(zqSetBorderWidth));
    // Switching a line off gives it the current attributes as well.
    Click(f.bLeft);
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderFlags, 0), ZqBordTop);
    // "1=NONE" for selected lines gives them type -1.
    Click(f.ArrowZones[6]);  // top line, left end
    EXPECT_EQ(f.fSelected, ZqBordTop);
    EXPECT_TRUE(f.DrawLineButton->isVisible());
    EXPECT_FALSE(f.labDescription2->isVisible());
    Choose(f.BorderType, 0);
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderTypeT, 99), -1);
    EXPECT_EQ(f.fCurrType, -1);
    EXPECT_TRUE(Bold(f.labType));
    Choose(f.BorderType, 6);
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderTypeT, 99), 6);
    // Draw and don't-draw work on the selected lines.
    f.AllSelectedArrow->click();
    EXPECT_EQ(f.fSelected, ZqBordOuter);
    f.DontDrawLineButton->click();
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderFlags, 0), 0);
    f.DrawLineButton->click();
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderFlags, 0), ZqBordOuter);
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderTypeB, 0), 6);
    f.AllSelectedArrow->click();
    EXPECT_EQ(f.fSelected, 0);
    f.ButOK->click();
  });
  EXPECT_EQ(First()->AGetDef(ZqAT_BorderFlags, 0) & 15, 15);
  EXPECT_EQ(First()->AGetDef(ZqAT_BorderTypeR, 0), 6);
  EXPECT_EQ(First()->AGetDef(ZqAT_BorderWidthR, 0), 60);
}

TEST_F(BorderDialog, LabelsFlipTheirBitsAndRerunTheirChange) {
  At(Cell(0, 0));
  Run([&](TZqParagraphBord2& f) {
    ASSERT_TRUE(f.fHasInner);
    EXPECT_TRUE(f.veSpace->isVisible());
    // "Lines:" only flips the bit.
    f.labBrdLinesClick(zqSetBorderFlags);
    EXPECT_TRUE(Bold(f.labLines));
    f.labBrdLinesClick(zqSetBorderFlags);
    EXPECT_FALSE(Bold(f.labLines));
    // Space, background colour and shading: clicking the bold label leaves
    // it bold, because the change runs again and sets the bit again.
    f.veSpace->SetValueProp(60);
    EXPECT_TRUE(Bold(f.labSpace));
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_PaddingAll, -1), 60);
    EXPECT_EQ(f.Inner->AGetDef(ZqAT_PaddingAll, -1), 60);
    Choose(f.cbxShading, 4);
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BGColor, -1), 4);
    f.cpxShadingValue->SetValueProp(40);
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_ShadingValue, -1), 40);
    for (QLabel* lab : {f.labSpace, f.labParColor, f.labShading}) {
      SCOPED_TRACE(lab->objectName().toStdString());
      EXPECT_TRUE(Bold(lab));
      QTest::mouseClick(lab, Qt::LeftButton);
      EXPECT_TRUE(Bold(lab));
    }
    // Type, width and line colour with a selected line: bold; with none
    // selected, clicking the bold label makes it normal.
    f.ArrowClick(ZqBordLeft);
    Choose(f.BorderType, 1);
    Choose(f.WidthCombo, 3);
    Choose(f.ColorComboBox, 2);
    f.NoLine();
    for (QLabel* lab : {f.labType, f.labWidth, f.labColor}) {
      SCOPED_TRACE(lab->objectName().toStdString());
      EXPECT_TRUE(Bold(lab));
      QTest::mouseClick(lab, Qt::LeftButton);
      EXPECT_FALSE(Bold(lab));
    }
    // Index 0 or no colour removes the background.
    Choose(f.cbxShading, 0);
    for (int code : {ZqAT_BGColor, ZqAT_FGColor, ZqAT_ShadingValue, ZqAT_ShadingType}) {
      EXPECT_FALSE(f.Outer->AHasAttrib(code)) << code;
    }
    f.ButCancel->click();
  });
}

TEST_F(BorderDialog, RowAndTableModesTakeRightAndBottomFromTheLastCell) {
  // The frame's first cell has all four lines, the last one only its right
  // line, dotted.
  for (auto [r, c] : {std::pair{0, 0}, std::pair{1, 0}}) Cell(r, c)->ASet(ZqAT_BorderFlags, 15);
  for (auto [r, c] : {std::pair{2, 2}, std::pair{1, 2}}) {
    Cell(r, c)->ASet(ZqAT_BorderFlags, ZqBordRight);
    Cell(r, c)->ASet(ZqAT_BorderTypeR, 5);
    Cell(r, c)->ASet(ZqAT_BorderWidth, 30);
  }
  At(Cell(1, 1));
  for (TZqParagraphBordApply mode : {zqapRow, zqapTable}) {
    SCOPED_TRACE(int(mode));
    Run(Old, [&](TZqParagraphBord2& f) {
      EXPECT_EQ(f.fCurrApply, zqapCell);
      f.menTableClick(mode);
      EXPECT_EQ(f.OuterOrig->AGetDef(ZqAT_BorderFlags, 0) & 15,
                ZqBordLeft | ZqBordTop | ZqBordRight);
      EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderFlags, 0) & 15, ZqBordLeft | ZqBordTop | ZqBordRight);
      EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderTypeR, 99), 5);
      EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderWidthR, 99), 30);
      // The bottom has no value of its own or for all sides: -1.
      EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderTypeB, 99), -1);
      // The preview: the right line is drawn, the bottom one not.
      const QImage shot = f.PaintBox1->grab().toImage();
      auto darkIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int x = x0; x <= x1; ++x) {
          for (int y = y0; y <= y1; ++y) n += qGray(shot.pixel(x, y)) < 160 ? 1 : 0;
        }
        return n;
      };
      EXPECT_GT(darkIn(150, 40, 165, 140), 20);  // right
      EXPECT_EQ(darkIn(40, 150, 140, 165), 0);   // bottom
      f.ButCancel->click();
    });
  }
}

TEST_F(BorderDialog, ASelectionAcrossCellsReadsItsFirstAndLastCell) {
  Cell(1, 1)->ASet(ZqAT_BorderFlags, 15);
  Cell(1, 1)->ASet(ZqAT_BorderTypeL, 4);
  Cell(2, 2)->ASet(ZqAT_BorderFlags, ZqBordBottom);
  Cell(2, 2)->ASet(ZqAT_BorderTypeB, 6);
  At(Cell(1, 1));
  ASSERT_TRUE(Editor.TextCursor()->SelectToHere(Cell(2, 2), 2));
  ASSERT_TRUE(Editor.IsSelected());
  Run([&](TZqParagraphBord2& f) {
    EXPECT_EQ(f.fCurrApply, zqapSelection);
    EXPECT_TRUE(f.fSelMen[zqapSelection]->isVisible());
    EXPECT_FALSE(f.fSelMen[zqapParagraph]->isVisible());
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderFlags, 0) & 15, ZqBordLeft | ZqBordTop | ZqBordBottom);
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderTypeL, -5), 4);
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderTypeB, -5), 6);
    EXPECT_EQ(f.InnerOrig->AGetDef(ZqAT_BorderTypeB, -5), 6);
    f.ButCancel->click();
  });
}

TEST_F(BorderDialog, EveryApplyModeOnTheTable) {
  struct Case {
    TZqParagraphBordApply mode;
    Grid flags;
  };
  // All four outer lines switched on in b2.
  const Case cases[] = {
      {zqapSelection, {{0, 0, 0}, {0, 15, 0}, {0, 0, 0}}},
      {zqapCell, {{0, 0, 0}, {0, 15, 0}, {0, 0, 0}}},
      {zqapColumn, {{0, 7, 0}, {0, 5, 0}, {0, 13, 0}}},
      {zqapRow, {{0, 0, 0}, {11, 10, 14}, {0, 0, 0}}},
      {zqapTable, {{3, 2, 6}, {1, 0, 4}, {9, 8, 12}}},
      {zqapRowFirst, {{11, 10, 14}, {0, 0, 0}, {0, 0, 0}}},
      {zqapRowLast, {{0, 0, 0}, {0, 0, 0}, {11, 10, 14}}},
      {zqapRowOdd, {{11, 10, 14}, {0, 0, 0}, {11, 10, 14}}},
      {zqapRowEven, {{0, 0, 0}, {11, 10, 14}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    SetUp();
    // The rows carry border codes of their own (78: inner horizontal
    // type), which the row and table modes clear first.
    for (int r = 0; r < 3; ++r) RowPar(r)->ASet(ZqAT_BorderTypeH, 3);
    At(Cell(1, 1));
    Run([&](TZqParagraphBord2& f) {
      f.menTableClick(c.mode);
      EXPECT_TRUE(f.fSelMen[c.mode]->isChecked());
      EXPECT_EQ(f.ButUpdate->text(),
                QStringLiteral("Apply->") + f.fSelMen[c.mode]->text());
      const bool moving = c.mode == zqapCell || c.mode == zqapColumn || c.mode == zqapRow ||
                          c.mode == zqapTable;
      EXPECT_EQ(f.btnUp->isVisible(), moving);
      EXPECT_EQ(f.btnNext->isEnabled(), c.mode == zqapCell || c.mode == zqapColumn);
      // The editor shows what the mode targets.
      const TZqViewOptions view = Editor.ViewOptions();
      EXPECT_EQ(view.Contains(zqShowCurrentCellAsSelected),
                c.mode == zqapCell || c.mode == zqapColumn);
      EXPECT_EQ(view.Contains(zqShowCurrentRowAsSelected), c.mode == zqapRow);
      EXPECT_EQ(view.Contains(zqShowCurrentTableAsSelected), c.mode == zqapTable);
      f.AllSelectedArrow->click();
      f.DrawLineButton->click();
      f.ButOK->click();
    });
    EXPECT_EQ(Flags(), c.flags);
    for (int r = 0; r < 3; ++r) {
      const bool cleared = c.mode == zqapTable || (c.mode == zqapRow && r == 1);
      EXPECT_EQ(RowPar(r)->AHasAttrib(ZqAT_BorderTypeH), !cleared) << "row " << r;
    }
    // The run gave the editor its view options back.
    EXPECT_FALSE(Editor.ViewOptions().Contains(zqShowCurrentCellAsSelected));
    EXPECT_FALSE(Editor.ViewOptions().Contains(zqShowCurrentRowAsSelected));
  }
}

TEST_F(BorderDialog, OneUndoGivesBackTheRowsAndTheCells) {
  Editor.SetEditOptions(Editor.EditOptions() + TZqEditOptions{zqActivateUndo});
  for (int r = 0; r < 3; ++r) RowPar(r)->ASet(ZqAT_BorderTypeH, 3);
  At(Cell(1, 1));
  Run([&](TZqParagraphBord2& f) {
    f.menTableClick(zqapTable);
    Click(f.bTop);
    f.ButOK->click();
  });
  EXPECT_EQ(Flags(), (Grid{{2, 2, 2}, {0, 0, 0}, {0, 0, 0}}));
  EXPECT_FALSE(RowPar(0)->AHasAttrib(ZqAT_BorderTypeH));
  ASSERT_TRUE(Editor.Undo());
  EXPECT_EQ(Flags(), (Grid{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
  for (int r = 0; r < 3; ++r) EXPECT_EQ(RowPar(r)->AGetDef(ZqAT_BorderTypeH, 0), 3) << r;
}

TEST_F(BorderDialog, MovingCarriesTheLastChangesOverUnlessControlIsHeld) {
  Cell(0, 2)->ASet(ZqAT_BorderFlags, ZqBordBottom);
  At(Cell(0, 0));
  Run(Old, [&](TZqParagraphBord2& f) {
    ASSERT_EQ(f.fCurrApply, zqapCell);
    Click(f.bTop);
    const TZqUpdateBorderProperties applied = f.fCurrMode;
    EXPECT_TRUE(applied.Contains(zqSetBorderFlags));
    f.ButUpdate->click();
    EXPECT_TRUE(f.fCurrMode.Empty());
    EXPECT_FALSE(f.ButUpdate->isEnabled());
    EXPECT_FALSE(Bold(f.labLines));
    // Without Control the next cell gets the same changes on Apply.
    QTest::mouseClick(f.btnNext, Qt::LeftButton);
    EXPECT_EQ(Editor.TableCell(), Cell(0, 1));
    EXPECT_EQ(f.fCurrMode, applied);
    EXPECT_TRUE(f.ButUpdate->isEnabled());
    EXPECT_TRUE(Bold(f.labLines));
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderFlags, 0), ZqBordTop);
    f.ButUpdate->click();
    // With Control the next cell's own values show instead.
    QTest::mouseClick(f.btnNext, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Editor.TableCell(), Cell(0, 2));
    EXPECT_TRUE(f.fCurrMode.Empty());
    EXPECT_FALSE(f.ButUpdate->isEnabled());
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderFlags, 0), ZqBordBottom);
    // Down, up and back left with Control: each place shows its values.
    QTest::mouseClick(f.btnDown, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Editor.TableCell(), Cell(1, 2));
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderFlags, 0), 0);
    QTest::mouseClick(f.btnUp, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderFlags, 0), ZqBordBottom);
    QTest::mouseClick(f.btnPrev, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Editor.TableCell(), Cell(0, 1));
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderFlags, 0), ZqBordTop);
    // A changed mode keeps the changed working copies and retargets them.
    Click(f.bLeft);
    f.menTableClick(zqapRow);
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderFlags, 0), ZqBordTop | ZqBordLeft);
    EXPECT_EQ(f.ButUpdate->text().toStdString(), "Apply->Row");
    f.ButCancel->click();
  });
  EXPECT_EQ(Flags(), (Grid{{2, 2, 8}, {0, 0, 0}, {0, 0, 0}}));
}

TEST_F(BorderDialog, CancelKeepsWhatApplyWrote) {
  At(First());
  EXPECT_FALSE(Run([&](TZqParagraphBord2& f) {
    Click(f.bRight);
    f.ButUpdate->click();
    Click(f.bLeft);
    f.ButCancel->click();
  }));
  EXPECT_EQ(First()->AGetDef(ZqAT_BorderFlags, 0) & 15, ZqBordRight);
  EXPECT_TRUE(Editor.Modified());
  // Escape cancels as well; an Apply with nothing changed writes nothing.
  Editor.SetModified(false);
  EXPECT_FALSE(Run([&](TZqParagraphBord2& f) {
    f.ButUpdateClick();
    QTest::keyClick(f.Widget(), Qt::Key_Escape);
  }));
  EXPECT_EQ(First()->AGetDef(ZqAT_BorderFlags, 0) & 15, ZqBordRight);
  EXPECT_FALSE(Editor.Modified());
  // A read-only editor shows the dialog, but Apply changes nothing.
  Editor.SetReadonly(true);
  EXPECT_TRUE(Run([&](TZqParagraphBord2& f) {
    Click(f.bTop);
    f.ButOK->click();
  }));
  EXPECT_EQ(First()->AGetDef(ZqAT_BorderFlags, 0) & 15, ZqBordRight);
  EXPECT_FALSE(Editor.Modified());
}

TEST_F(BorderDialog, TheColourPopupsGiveLinesAndBackgroundTheirColour) {
  At(First());
  Run([&](TZqParagraphBord2& f) {
    // A colour picked for the lines joins the colour table.
    f.ArrowClick(ZqBordLeft);
    AnswerColorPopup(18);
    f.BtnLineColor->click();
    const int32_t index = f.fCurrColor;
    EXPECT_GE(index, 0);
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_BorderColorL, -1), index);
    EXPECT_TRUE(f.fCurrMode.Contains(zqSetBorderColor));
    // Cancelled: no change.
    AnswerColorPopup(-1);
    f.BtnLineColor->click();
    EXPECT_EQ(f.fCurrColor, index);
    // The background: picked, then cancelled (which removes it).
    AnswerColorPopup(3);
    f.BtnParColor->click();
    const int32_t background = f.Outer->AGetDef(ZqAT_BGColor, -1);
    ASSERT_GT(background, 0);
    EXPECT_EQ(Editor.GetTextColor(background), Editor.GetTextColor(3));
    EXPECT_EQ(f.Outer->AGetDef(ZqAT_ShadingType, -1), 0);
    f.cpxShadingValue->SetValueProp(50);
    const QImage swatch = f.PaintParBack->grab().toImage();
    const TColor expected = LightenColor(Editor.GetTextColor(background), 50);
    EXPECT_EQ(swatch.pixel(20, 10) & 0xFFFFFF,
              QColor(GetRValue(expected), GetGValue(expected), GetBValue(expected)).rgb() &
                  0xFFFFFF);
    AnswerColorPopup(-1);
    f.BtnParColor->click();
    EXPECT_FALSE(f.Outer->AHasAttrib(ZqAT_BGColor));
    EXPECT_FALSE(f.Outer->AHasAttrib(ZqAT_ShadingValue));
    f.ButOK->click();
  });
  EXPECT_TRUE(First()->AHasAttrib(ZqAT_BorderColorL));
  EXPECT_FALSE(First()->AHasAttrib(ZqAT_BGColor));
}

TEST_F(BorderDialog, ThePreviewShowsTheOuterAndInnerLines) {
  At(Cell(1, 1));
  Run([&](TZqParagraphBord2& f) {
    f.menTableClick(zqapTable);
    Choose(f.WidthCombo, 5);  // 60 twips: 4 pixels
    Click(f.bLeft);
    Click(f.PaintV);
    f.ArrowClick(ZqBordTop);
    const QImage shot = f.PaintBorderParent->grab().toImage();
    if (const char* out = std::getenv("ZQ_BORDER_DIALOG_SHOT")) {
      EXPECT_TRUE(f.Widget()->grab().save(QString::fromUtf8(out)));
    }
    // PaintBox1 sits 2 pixels into the panel; the frame is inset 20.
    auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 100; };
    EXPECT_TRUE(dark(23, 60));    // left line
    EXPECT_TRUE(dark(91, 60));    // inner vertical line
    EXPECT_FALSE(dark(150, 60));  // right line off
    EXPECT_FALSE(dark(60, 23));   // top line off
    // The selected top line's arrow heads are blue, the others grey.
    const QColor selected = shot.pixelColor(f.bTop->x() + 2, f.bTop->y() + 8);
    EXPECT_GT(selected.blue(), 200);
    EXPECT_LT(selected.red(), 60);
    const QColor plain = shot.pixelColor(f.bBottom->x(), f.bBottom->y() + 8);
    EXPECT_LT(plain.blue(), 200);
    f.ButCancel->click();
  });
}

TEST_F(BorderDialog, RunsThroughTheDialogCollectionAndNeedsAnEditor) {
  EXPECT_TRUE(Dlg.Implements(9));
  EXPECT_TRUE(Old.Implements(9));
  TZqDialogCollection collection(nullptr);
  collection.SetBorderDialog(&Dlg);
  Editor.SetZqDialogCollection(&collection);
  At(First());
  bool shown = false;
  Dlg.OnFormShown = [&](TZqParagraphBord2& f) {
    shown = true;
    Click(f.bTop);
    f.ButOK->click();
  };
  EXPECT_TRUE(Editor.OpenDialog(zqdiaBorders, u""));
  EXPECT_TRUE(shown);
  EXPECT_EQ(First()->AGetDef(ZqAT_BorderFlags, 0) & 15, ZqBordTop);
  Editor.SetZqDialogCollection(nullptr);
  Dlg.SetEditBox(nullptr);
  EXPECT_FALSE(Dlg.Execute());
}

TEST(BorderDialogTexts, TheFormTakesItsTextsInEveryLanguage) {
  struct Case {
    const char16_t* language;
    const char* caption;
    const char* apply;
    const char* type;
    const char* cell;
    const char* hint;
  };
  const Case cases[] = {
      {u"EN", "Borders and Shading", "Apply", "Type:", "Cell",
       "Applies the highlighted, bold properties."},
      {u"DE", "Rahmen und Schattierung", "Anwenden", "Art:", "Zelle",
       "Wendet die hervorgehobenen, fetten Eigenschaften an."},
      {u"FR", "Bordures et trame", "Appliquer", "Type :", "Cellule",
       "Applique les propriétés mises en évidence en gras."},
      {u"ES", "Bordes y sombreado", "Aplicar", "Tipo:", "Celda",
       "Aplica las propiedades resaltadas en negrita."},
  };
  TZqLanguageControl language;
  language.LoadBuiltInData();
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  ZqLocalizeDialogsOnCreate = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.language).toStdString());
    language.SetGlobalLanguage(c.language);
    auto form = TZqLocalizeForm::Create<TZqParagraphBord2>(nullptr);
    EXPECT_EQ(form->Caption(), UnicodeString(QString::fromUtf8(c.caption).toStdU16String()));
    EXPECT_EQ(form->ButUpdate->text().toStdString(), c.apply);
    EXPECT_EQ(form->ButUpdate->toolTip().toStdString(), c.hint);
    EXPECT_EQ(form->labType->text().toStdString(), c.type);
    EXPECT_EQ(form->fSelMen[zqapCell]->text().toStdString(), c.cell);
    EXPECT_FALSE(form->btnPrev->toolTip().isEmpty());
  }
  ZqLangInterface.reset();
  ZqLocalizeDialogsOnCreate = false;
}

}  // namespace border_dialog_test
