// The colour grid and the table-size picker: size, picking, cancelling,
// placement, and the table that the picker puts into the editor.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>

#include "controls/ZqColSel.h"
#include "controls/ZqPrTab1.h"
#include "platform/qt/screen.h"
#include "source/model/ZqParagraph.h"
#include "tests/controls/ruler_support.h"

namespace ruler_test {
namespace {

// The visible top-level form of class F, or nil.
template <class F>
F* OpenForm() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (auto* f = dynamic_cast<F*>(TWinControl::FromWidget(w))) return f;
  }
  return nullptr;
}

// Runs step once the form of class F is up (the modal loop is running).
template <class F>
void WhenOpen(std::function<void(F&)> step) {
  QTimer::singleShot(0, [step] {
    F* f = OpenForm<F>();
    if (f == nullptr) {
      ADD_FAILURE() << "the popup did not open";
      return;
    }
    step(*f);
    // A popup that the step did not end fails the test instead of hanging.
    QTimer::singleShot(3000, f->Widget(), [f] {
      if (f->Modal()) {
        ADD_FAILURE() << "the popup stayed open";
        f->SetModalResult(mrCancel);
      }
    });
  });
}

std::string ColourTable(int n) {
  std::string t = "{\\colortbl";
  for (int i = 0; i < n; ++i) {
    t += "\\red" + std::to_string(i * 10) + "\\green" + std::to_string(200 - i * 5) +
         "\\blue" + std::to_string(i * 3) + ";";
  }
  return t + "}";
}

std::string WithColours(int n) {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}" + ColourTable(n) + "\\pard text\\par}";
}

int CountTables(TParagraph* p) {
  int n = 0;
  for (; p != nullptr; p = p->Next()) n += p->IsTable() && p->ChildPar() != nullptr && p->ChildPar()->IsTable() ? 1 : 0;
  return n;
}

}  // namespace

using PickerTest = RulerFixture;

TEST_F(PickerTest, ColourGridSizeFollowsTheColourTable) {
  struct Case {
    int colours, height;
  } const cases[] = {{16, 124}, {30, 140}, {31, 156}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colours);
    // The document's table holds the 16 standard colours, then its own.
    Open(WithColours(c.colours - 16));
    ASSERT_EQ(editor.TextColorCount(), c.colours);
    auto grid = TZqLocalizeForm::Create<TZqTColorSelector>(&form);
    grid->editor = &editor;
    grid->FormShow();
    EXPECT_EQ(grid->ClientWidth(), 163);
    EXPECT_EQ(grid->ClientHeight(), c.height);
  }
}

TEST_F(PickerTest, ColourGridPicksAndCancels) {
  Open(WithColours(16));
  // A release before any move picks cell 0, the first colour of the table.
  WhenOpen<TZqTColorSelector>([](TZqTColorSelector& f) { Release(f, 300, 300); });
  int32_t index = -5;
  TColor picked = ZqShowColorSelector(&form, nullptr, &editor, index);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(picked, editor.GetTextColor(0));
  // Over the first fixed colour (white, the cell after the table's) and
  // released.
  const size_t n = static_cast<size_t>(editor.TextColorCount());
  WhenOpen<TZqTColorSelector>([n](TZqTColorSelector& f) {
    const RECT r = f.ColorRects.at(n);
    Move(f, r.left + 3, r.top + 3);
    Release(f, r.left + 3, r.top + 3);
  });
  TColor chosen = clBlack;
  EXPECT_TRUE(ZqSelectColor(&form, nullptr, &editor, chosen));
  EXPECT_EQ(chosen, TColor(0xFFFFFF));
  // A tint: the fourth tint row of "#c0514d".
  WhenOpen<TZqTColorSelector>([n](TZqTColorSelector& f) {
    const RECT r = f.ColorRects.at(n + 10 + 30 + 9);
    Move(f, r.left + 2, r.top + 2);
    Release(f, r.left + 2, r.top + 2);
  });
  EXPECT_EQ(ZqShowColorSelector(&form, nullptr, &editor, index), LightenColor(RGB(0xc0, 0x51, 0x4d), 80));
  EXPECT_EQ(index, static_cast<int32_t>(n) + 49);
  // Escape cancels with the no-colour value.
  WhenOpen<TZqTColorSelector>([](TZqTColorSelector& f) {
    WORD key = 27;
    f.Perform(WM_KEYDOWN, key, 0);
  });
  EXPECT_EQ(ZqShowColorSelector(&form, nullptr, &editor, index), TColor(0x1FFFFFFF));
  EXPECT_EQ(index, -1);
  // Without an editor nothing shows.
  EXPECT_EQ(ZqShowColorSelector(&form, nullptr, nullptr, index), TColor(0x1FFFFFFF));
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(ZqSelectColor(&form, nullptr, nullptr, chosen));
}

TEST_F(PickerTest, PopupsStayInsideTheDesktop) {
  const int dw = Screen().Width(), dh = Screen().Height();
  TCustomControl anchor(nullptr);
  anchor.SetBounds(40, 50, 30, 20);
  anchor.HandleNeeded();
  const POINT under = anchor.ClientToScreen({0, 20});
  EXPECT_EQ(ZqPopupPosition(&anchor, 163, 124).x, under.x);
  EXPECT_EQ(ZqPopupPosition(&anchor, 163, 124).y, under.y);
  anchor.SetBounds(dw - 20, dh - 10, 30, 20);
  const POINT corner = ZqPopupPosition(&anchor, 163, 124);
  EXPECT_EQ(corner.x, dw - 163);
  EXPECT_EQ(corner.y, dh - 124);
}

TEST_F(PickerTest, TableSizePickerGrowsOnADragAndInsertsOneUndoStep) {
  Open(kTable);
  TParagraph* table = editor.ActiveText()->FirstPar()->NextPar();
  TParagraph* cell = table->ChildPar()->ChildPar();
  Cursor()->MoveTo(cell, 0);
  const int before = CountTables(editor.ActiveText()->FirstPar());
  int widthAfterDrag = 0;
  bool stayedOpen = false;
  WhenOpen<TZqTableSelect>([&](TZqTableSelect& f) {
    TWinControl& grid = *f.PaintBox1;
    const int startWidth = f.Width();
    Press(grid, 12, 12);
    for (int x = 12; x <= 122; x += 10) Move(grid, x, 12, MK_LBUTTON);
    Release(grid, 122, 12);
    widthAfterDrag = f.Width();
    stayedOpen = f.ModalResult() == mrNone;
    EXPECT_GT(widthAfterDrag, startWidth);
    EXPECT_EQ(f.col, 6);
    EXPECT_EQ(f.StatusCaption(), u"6 X1");
    // The next click closes with its own size.
    Press(grid, 30, 30);
    Release(grid, 30, 30);
  });
  EXPECT_TRUE(ZqShowTableSelect(&form, nullptr, &editor, true));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(widthAfterDrag, 6 * 22 + 8);
  EXPECT_EQ(CountTables(editor.ActiveText()->FirstPar()), before + 1);
  ASSERT_TRUE(editor.Undo());
  EXPECT_EQ(CountTables(editor.ActiveText()->FirstPar()), before);

  // Cancel changes nothing; a table at the end of the text gets a
  // paragraph after it.
  WhenOpen<TZqTableSelect>([](TZqTableSelect& f) { f.Button1->click(); });
  EXPECT_FALSE(ZqShowTableSelect(&form, nullptr, &editor, false));
  EXPECT_EQ(CountTables(editor.ActiveText()->FirstPar()), before);
  EXPECT_FALSE(ZqShowTableSelect(&form, nullptr, nullptr, false));

  Open(Document("\\pard only"));
  WhenOpen<TZqTableSelect>([](TZqTableSelect& f) {
    Press(*f.PaintBox1, 40, 12);
    Release(*f.PaintBox1, 40, 12);
  });
  ASSERT_TRUE(ZqShowTableSelect(&form, nullptr, &editor, false));
  TParagraph* t = nullptr;
  for (TParagraph* p = editor.ActiveText()->FirstPar(); p != nullptr; p = p->NextPar()) {
    if (p->IsTable()) t = p;
  }
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->NextPar(), nullptr);
  EXPECT_FALSE(t->NextPar()->IsTable());
  EXPECT_EQ(t->ChildPar()->ColCount(), 2);
}

// The table picker's parts as the window system sees them once it shows:
// the grid and the two buttons each take the pointer where they are drawn,
// and a click that comes through the toolkit picks the size under it.
TEST_F(PickerTest, TableSizePickerPartsTakeThePointerWhereTheyShow) {
  Open(Document("\\pard only"));
  WhenOpen<TZqTableSelect>([](TZqTableSelect& f) {
    QWidget* form = f.Widget();
    auto under = [form](QWidget* part, QPoint at) { return form->childAt(part->mapTo(form, at)); };
    ASSERT_TRUE(f.PaintBox1->HandleAllocated());
    QWidget* grid = f.PaintBox1->Widget();
    EXPECT_TRUE(grid->isVisible());
    for (QWidget* button : {static_cast<QWidget*>(f.ShowBord), static_cast<QWidget*>(f.Button1)}) {
      SCOPED_TRACE(button->objectName().toStdString());
      EXPECT_TRUE(button->isVisible());
      EXPECT_EQ(under(button, button->rect().center()), button);
    }
    // The middle of the third cell of the second row.
    const QPoint cell(2 + 2 * 22 + 10, 2 + 22 + 10);
    QWidget* target = under(grid, cell);
    ASSERT_EQ(target, grid);
    QTest::mouseMove(target, cell);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, cell);
  });
  ASSERT_TRUE(ZqShowTableSelect(&form, nullptr, &editor, false));
  TParagraph* t = nullptr;
  for (TParagraph* p = editor.ActiveText()->FirstPar(); p != nullptr; p = p->NextPar()) {
    if (p->IsTable()) t = p;
  }
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ChildPar()->ColCount(), 3);
  EXPECT_EQ(t->ChildPar()->RowCount(), 2);
}

// The size picked is the cell under the pointer, whatever part of the
// cell it is over: its upper-left corner, its middle, its lower-right
// corner or the gap after it.
TEST_F(PickerTest, TableSizePickerPicksTheCellUnderThePointer) {
  struct TCase {
    int X, Y, Cols, Rows;
  };
  // Cells are 20 pixels at a pitch of 22 from (2, 2).
  const TCase cases[] = {
      {2, 2, 1, 1},   {3 + 2 * 22, 3 + 22, 3, 2},   {2 + 2 * 22 + 10, 2 + 22 + 10, 3, 2},
      {21 + 2 * 22, 21 + 22, 3, 2}, {23 + 3 * 22, 23 + 3 * 22, 4, 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
    Open(Document("\\pard only"));
    WhenOpen<TZqTableSelect>([&c](TZqTableSelect& f) {
      Move(*f.PaintBox1, c.X, c.Y);
      EXPECT_EQ(f.col, c.Cols);
      EXPECT_EQ(f.row, c.Rows);
      Press(*f.PaintBox1, c.X, c.Y);
      Release(*f.PaintBox1, c.X, c.Y);
    });
    ASSERT_TRUE(ZqShowTableSelect(&form, nullptr, &editor, false));
    TParagraph* t = nullptr;
    for (TParagraph* p = editor.ActiveText()->FirstPar(); p != nullptr; p = p->NextPar()) {
      if (p->IsTable()) t = p;
    }
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ChildPar()->ColCount(), c.Cols);
    EXPECT_EQ(t->ChildPar()->RowCount(), c.Rows);
  }
}

// Return and Escape answer the table picker whichever of its parts has
// the keyboard (on a display its first button takes it when the picker
// shows): Return puts in the size under the pointer, Escape cancels, and
// Return before the pointer chose a size cancels too.
TEST_F(PickerTest, TableSizePickerAnswersReturnAndEscapeFromItsParts) {
  struct TCase {
    const char* Name;
    Qt::Key Key;
    bool PointerOnGrid;
    bool Inserted;
  };
  for (const TCase& c : {TCase{"Escape", Qt::Key_Escape, true, false},
                         TCase{"Return", Qt::Key_Return, true, true},
                         TCase{"Return, no size", Qt::Key_Return, false, false}}) {
    SCOPED_TRACE(c.Name);
    Open(Document("\\pard only"));
    WhenOpen<TZqTableSelect>([&c](TZqTableSelect& f) {
      // Two columns, one row.
      if (c.PointerOnGrid) Move(*f.PaintBox1, 40, 12);
      QTest::keyClick(f.ShowBord, c.Key);
    });
    EXPECT_EQ(ZqShowTableSelect(&form, nullptr, &editor, false), c.Inserted);
    EXPECT_EQ(CountTables(editor.ActiveText()->FirstPar()), c.Inserted ? 1 : 0);
  }
}

}  // namespace ruler_test
