// The table-size picker (see ZqPrTab1.h).
#include "controls/ZqPrTab1.h"

#include <QFont>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "controls/ZqColSel.h"
#include "controls/ZqPickerHooks.h"
#include "platform/graphics/canvas.h"
#include "platform/qt/dialog_keys.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"

namespace {
// Cells are 20 pixels wide and high and start every 22, which leaves a gap of 2. The first begins
// at offset 2, so the third column starts at 2 + 2 * 22 = 46.
constexpr int kPitch = 22, kCellSize = 20;
constexpr TColor kHighlight = RGB(255, 227, 115);

// The status strip: the size text on the panel's colour.
class TStatusStrip : public TCustomControl {
public:
  TStatusStrip(TZqTableSelect* form) : TCustomControl(form), FForm(form) { SetParent(form); }

protected:
  void Paint() override {
    TCanvas& c = Canvas();
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(clBtnFace);
    c.FillRect({0, 0, Width(), Height()});
    // With a clear brush the letters get no background box of their own; the brush is made solid
    // again afterwards.
    c.Brush().SetStyle(bsClear);
    c.Font().SetColor(clBlack);
    const UnicodeString text = FForm->StatusCaption();
    c.TextOut(6, (Height() - c.TextHeight(text)) / 2, text);
    c.Brush().SetStyle(bsSolid);
  }

private:
  TZqTableSelect* FForm;
};
// The 1-based row or column of the cell a grid coordinate falls in: the
// one whose square or the gap after it holds the pointer, so that the
// size picked is the cell under the pointer, over all of that cell.
int CellUnder(int at) { return at < 2 ? 0 : (at - 2) / kPitch + 1; }

}  // namespace

// ================================================================= grid

TZqTableSelectGrid::TZqTableSelectGrid(TZqTableSelect* Form) : TCustomControl(Form), FForm(Form) {
  SetParent(Form);
}

void TZqTableSelectGrid::Paint() {
  TCanvas& c = Canvas();
  // CellUnder gives 0 for a pointer in the margin. Painting raises that to 1 before the strip is
  // redrawn, so grid and caption both show at least one row and one column.
  if (FForm->row < 1) FForm->row = 1;
  if (FForm->col < 1) FForm->col = 1;
  if (FForm->Status != nullptr) FForm->Status->Invalidate();
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(clWindow);
  c.FillRect({0, 0, Width(), Height()});
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  c.Pen().SetColor(clBtnShadow);
  // Only whole cells are drawn: in a grid 112 wide the last k with 2 + k * 22 + 20 <= 110 is 4,
  // which makes five columns.
  for (int r = 0; 2 + r * kPitch + kCellSize <= Height() - 2; ++r) {
    for (int k = 0; 2 + k * kPitch + kCellSize <= Width() - 2; ++k) {
      const bool on = k + 1 <= FForm->col && r + 1 <= FForm->row;
      c.Brush().SetColor(on ? kHighlight : clWhite);
      const int x = 2 + k * kPitch, y = 2 + r * kPitch;
      c.Rectangle(x, y, x + kCellSize, y + kCellSize);
    }
  }
}

void TZqTableSelectGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  FForm->GridMouseDown(X, Y);
}

void TZqTableSelectGrid::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  FForm->GridMouseMove(X, Y);
}

// Clearing FButton ends the drag; the form's own MouseUp does the same for a release that arrives
// there.
void TZqTableSelectGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  FForm->FButton = false;
}

void TZqTableSelectGrid::Click() {
  TCustomControl::Click();
  FForm->GridClick();
}

void TZqTableSelectGrid::DblClick() {
  TCustomControl::DblClick();
  FForm->GridDblClick();
}

// ================================================================= form

TZqTableSelect::TZqTableSelect(TComponent* AOwner) : TZqLocalizeForm(AOwner) {
  SetName(u"ZqTableSelect");
  SetCaption(u"New Table");
  DontLocalize = true;
  // The picker's buttons take the keyboard when it shows, and its status
  // strip keeps the press of Escape: the release of Return or Escape on any
  // of its parts comes to the form.
  KeyPreview = true;
  QWidget* w = Widget();
  w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // The thin border of the window.
  w->setStyleSheet(QString());
  PaintBox1 = new TZqTableSelectGrid(this);
  Status = new TStatusStrip(this);
  // The two buttons sit on the status strip: as its children they stay
  // above it however the strip's window is stacked.
  QWidget* strip = Status->Widget();
  ShowBord = new QToolButton(strip);
  ShowBord->setObjectName(QStringLiteral("ShowBord"));
  // The checked state is read once the picker has closed and decides whether the table gets
  // borders.
  ShowBord->setCheckable(true);
  ShowBord->setChecked(true);
  ShowBord->setAutoRaise(true);  // flat
  ShowBord->setText(QStringLiteral("#"));
  ShowBord->setToolTip(QStringLiteral("Toggles Grid Lines On/Off"));
  Button1 = new QPushButton(QStringLiteral("X"), strip);
  SetCancelButton(Button1);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setToolTip(QStringLiteral("Cancel"));
  QFont bold = Button1->font();
  bold.setBold(true);
  Button1->setFont(bold);
  QPalette pal = Button1->palette();
  pal.setColor(QPalette::ButtonText, Qt::red);
  Button1->setPalette(pal);
  QObject::connect(Button1, &QPushButton::clicked, [this] { SetModalResult(mrCancel); });
  SetClientSize(210, 143);
}

// Columns come first: col 4 and row 2 give "4 X2".
UnicodeString TZqTableSelect::StatusCaption() const {
  return IntToStr(col) + u" X" + IntToStr(row);
}

void TZqTableSelect::DoShow() {
  TZqLocalizeForm::DoShow();
  // 118 is five pitches of 22 plus 8; Resize takes 6 off for the grid, and the remaining 112 hold
  // five cells each way. Resize is called directly because ZqShowTableSelect may have set this
  // same size already.
  SetClientSize(118, 118 + kStatusHeight);
  Resize();
}

void TZqTableSelect::Resize() {
  TZqLocalizeForm::Resize();
  const int w = ClientWidth(), h = ClientHeight();
  if (PaintBox1 != nullptr) PaintBox1->SetBounds(2, 2, w - 4 - 2, h - kStatusHeight - 4 - 2);
  if (Status != nullptr) Status->SetBounds(0, h - kStatusHeight, w, kStatusHeight);
  // Button positions count from the strip, their parent, not from the form, so 4 is the distance
  // from the strip's top edge.
  if (ShowBord != nullptr) ShowBord->setGeometry(w - 58, 4, 24, 23);
  if (Button1 != nullptr) Button1->setGeometry(w - 30, 4, 26, 23);
}

// Widens or heightens the form when the chosen cell reaches past the grid, and never shrinks it.
// With a grid 112 wide, column 6 gives 132 >= 102, so the client width becomes 140 and the grid
// 134, just enough for six columns. Column 5 gives 118, the width it already has.
void TZqTableSelect::Grow() {
  const int gw = PaintBox1->Width(), gh = PaintBox1->Height();
  int w = ClientWidth(), h = ClientHeight();
  if (col * kPitch >= gw - 10) w = col * kPitch + 8;
  if (row * kPitch >= gh) h = row * kPitch + kStatusHeight + 8;
  if (w != ClientWidth() || h != ClientHeight()) {
    SetClientSize(w, h);
    Resize();
  }
}

// The press picks its cell itself, since it may come without a move before it. FButton then makes
// the following moves count as a drag.
void TZqTableSelect::GridMouseDown(int X, int Y) {
  const int r = CellUnder(Y), c = CellUnder(X);
  if (r != row || c != col) {
    row = r;
    col = c;
    Grow();
    PaintBox1->Invalidate();
  }
  FButton = true;
}

// Moves inside one cell change nothing and don't count as dragging. Without the button only the
// highlight follows the pointer; with it the form can grow, and FDontClose is set for the click
// that ends the drag.
void TZqTableSelect::GridMouseMove(int X, int Y) {
  const int r = CellUnder(Y), c = CellUnder(X);
  if (r == row && c == col) return;
  row = r;
  col = c;
  if (FButton) {
    Grow();
    FDontClose = true;
  }
  PaintBox1->Invalidate();
}

// Pressing on 2 by 2, dragging to 4 by 3 and releasing keeps the picker open with that size; the
// flag is used up, so the next plain click accepts it.
void TZqTableSelect::GridClick() {
  if (!FDontClose) SetModalResult(col <= 0 ? mrCancel : mrOk);
  FDontClose = false;
}

void TZqTableSelect::GridDblClick() { SetModalResult(col <= 0 ? mrCancel : mrOk); }

// A drag that has left the grid goes on here, with the position converted to grid coordinates.
// With the grid at left 2, form position 130 becomes 128, which is column 6, and the form grows.
void TZqTableSelect::MouseMove(TShiftState Shift, int X, int Y) {
  TZqLocalizeForm::MouseMove(Shift, X, Y);
  if (FButton) GridMouseMove(X - PaintBox1->Left(), Y - PaintBox1->Top());
}

void TZqTableSelect::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TZqLocalizeForm::MouseUp(Button, Shift, X, Y);
  FButton = false;
}

void TZqTableSelect::KeyDown(WORD& Key, TShiftState Shift) {
  TZqLocalizeForm::KeyDown(Key, Shift);
  AnswerKey(Key);
}

void TZqTableSelect::KeyUp(WORD& Key, TShiftState Shift) {
  TZqLocalizeForm::KeyUp(Key, Shift);
  AnswerKey(Key);
}

// Serves both press and release, so one keystroke may set the same result twice. Return (13) takes
// the size last pointed at, Escape (27) cancels.
void TZqTableSelect::AnswerKey(WORD Key) {
  if (Key == 13) SetModalResult(col <= 0 || row <= 0 ? mrCancel : mrOk);
  if (Key == 27) SetModalResult(mrCancel);
}

// ================================================================ insert

bool ZqShowTableSelect(TWinControl* Owner, TWinControl* Anchor, TZqCustomRichText* editor,
                       bool nested) {
  if (editor == nullptr) return false;
  auto form = TZqLocalizeForm::Create<TZqTableSelect>(Owner);
  // The size must be set before the position is worked out, because ZqPopupPosition gets the outer
  // width and height. DoShow sets the same client size again.
  form->SetClientSize(118, 118 + TZqTableSelect::kStatusHeight);
  const POINT p = ZqPopupPosition(Anchor, form->Width(), form->Height());
  form->SetBounds(p.x, p.y, form->Width(), form->Height());
  if (form->ShowModal() != mrOk) return false;
  return ZqInsertPickedTable(editor, form->col, form->row, form->ShowBord->isChecked(), nested);
}

bool ZqInsertPickedTable(TZqCustomRichText* editor, int32_t c, int32_t r, bool border,
                         bool nested) {
  if (editor == nullptr) return false;
  TZqRTFDataCollection* data = editor->RTFData();
  if (data == nullptr) return false;
  // Read once, so that the undo level is closed exactly when it was opened.
  const bool undo = editor->EditOptions().Contains(zqActivateUndo);
  bool undoOff = false;
  // The table and the paragraph put in after it are one step: undone
  // apart, the text would end in the table.
  struct TRestore {
    TZqRTFDataCollection* data;
    bool undo;
    // A reference, because undoOff turns true only after this guard has been made.
    bool& off;
    // Runs on every way out, also when the insertion fails: recording is enabled again first, then
    // the level is closed.
    ~TRestore() {
      if (off) data->UndoEnable();
      if (undo) data->EndUndolevel();
    }
  } restore{data, undo, undoOff};
  TZqRTFDataCursor* cursor = data->Cursor();
  if (undo) {
    data->NewUndolevel();
    data->StartUndolevel();
    // Saved before the insertion, which moves the cursor into the new table.
    data->UndoBufferSaveTo(cursor->active_paragraph, zquStoreCursorPos, zqutChangeTable);
    if (editor->InTable() && cursor->active_paragraph != nullptr) {
      if (TParagraph* table = cursor->active_paragraph->ParentTable()) {
        // Inside a table the surrounding table is saved whole, and recording then stays off while
        // the new one goes in. Without a parent table it stays on.
        data->UndoBufferSaveTo(table, zquReplaceParTotal, zqutChangeTable);
        data->UndoDisable();
        undoOff = true;
      }
    }
  }
  TParagraph* res = nullptr;
  if (nested) {
    TZqTableAddOptions opts{zqtblAllowNestedTables};
    if (border) opts.Include(zqtblActivateBorders);
    res = editor->TableAdd(c, r, opts);
  } else {
    res = editor->AddTable(c, r, border);
  }
  if (res != nullptr) {
    // Typing goes on in the new table's first cell, with its attributes.
    if (TZqRTFDataCursor* cursor = editor->TextCursor()) {
      cursor->MoveTo(res, 0);
      cursor->GetCharAttr(tsIgnore);
    }
    // The result may be a paragraph inside the new table or the table itself; both cases lead to
    // the table here.
    TParagraph* table = res->ParentTable();
    if (table == nullptr && res->IsTable()) table = res;
    TZqRTFDataBlock* block = editor->ActiveText();
    // A table with nothing after it gets a following paragraph, so that the text can go on below
    // it.
    if (table != nullptr && table->NextPar() == nullptr && block != nullptr) {
      TParagraph* after = block->InsertParEx(table, false);
      if (undo && after != nullptr) data->UndoBufferSaveTo(after, zquDeletePar, zqutChangeTable);
    }
  }
  // Success depends on the table alone, not on whether a paragraph was added after it.
  return res != nullptr;
}

// Parent becomes the owner of the picker form and Sender the control it is placed by.
bool ZqPickerHooks::ShowTableSelect(TWinControl* Parent, TWinControl* Sender,
                                    TZqCustomRichText* Editor, bool AllowNested) {
  return ZqShowTableSelect(Parent, Sender, Editor, AllowNested);
}

bool ZqPickerHooks::InsertPickedTable(TZqCustomRichText* Editor, int32_t Columns, int32_t Rows,
                                      bool Borders, bool AllowNested) {
  return ZqInsertPickedTable(Editor, Columns, Rows, Borders, AllowNested);
}
