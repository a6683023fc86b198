/*
 * Builds the insert-table form by hand and puts the table it describes into an editor. Execute
 * hands RunDialog two callbacks: one creates the form, the other gives it the editor, the options
 * and the localized list entries. Showing the form then resets its fields to defaults, and the OK
 * handler inserts the table itself before it ends the modal run. The lists are read by index, so
 * their entries must keep one order wherever they are filled.
 */
#include "controls/ZqTblDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <cmath>

#include "controls/ZqValueEdit.h"
#include "platform/qt/dialog_keys.h"
#include "platform/rtl/finally.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFSectionProps.h"

namespace {

// Entries of the alignment list.
enum : int { kAlignCenter = 0, kAlignLeft = 1, kAlignRight = 2 };

// The label ends at x 206, 10 pixels before the fields. ZqFormText::Components skips parts without
// an object name, so an unnamed label could not be found there.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int y) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(QString::fromUtf8(name));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->setGeometry(16, y, 190, 24);
  return label;
}

TZqValueEdit* MakeEdit(QWidget* parent, const char* name, TZqEditUnit unit, int y) {
  auto* edit = new TZqValueEdit(parent);
  edit->setObjectName(QString::fromUtf8(name));
  edit->SetUnitType(unit);
  edit->setMaxLength(3);
  edit->AllowNegative = false;
  edit->NoUnitText = true;
  edit->setGeometry(216, y, 90, 24);
  return edit;
}

}  // namespace

// ================================================================== form

TZqTableDialog::TZqTableDialog(TComponent* AOwner) : TZqShadedForm(AOwner) {
  SetName(u"ZqTableDialog");
  SetCaption(u"Insert Table");
  QWidget* w = Widget();
  w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  lblColumns = MakeLabel(w, "lblColumns", "Number of Columns:", 20);
  lblRows = MakeLabel(w, "lblRows", "Number of Rows:", 56);
  lblWidth = MakeLabel(w, "lblWidth", "Width:", 92);
  lblAlignment = MakeLabel(w, "lblAlignment", "Alignment:", 128);
  lblBorder = MakeLabel(w, "lblBorder", "Border:", 164);

  seColumns = MakeEdit(w, "seColumns", euTwips, 20);
  seColumns->SetValue(2);
  seRows = MakeEdit(w, "seRows", euTwips, 56);
  seRows->SetValue(2);
  seWidth = MakeEdit(w, "seWidth", euPercent, 92);
  // A percentage shows as a plain number as the other two do.
  seWidth->OnFormatValue = [](TObject*, TZqEditUnit, int32_t Value, UnicodeString& NewText) {
    NewText = IntToStr(Value);
  };
  seWidth->SetValue(100);
  seColumns->OnChange = [this](TObject*) { seColumnsChange(seColumns); };
  seRows->OnChange = [this](TObject*) { seColumnsChange(seRows); };
  seWidth->OnChange = [this](TObject*) { seWidthChange(); };

  CmbBxAlignment = new QComboBox(w);
  CmbBxAlignment->setObjectName(QStringLiteral("CmbBxAlignment"));
  // These entries stand until Execute replaces them. Both fillings must follow kAlignCenter,
  // kAlignLeft, kAlignRight, because btnOkClick compares the index with those.
  CmbBxAlignment->addItems({QStringLiteral("Center"), QStringLiteral("Left"), QStringLiteral("Right")});
  CmbBxAlignment->setGeometry(216, 128, 150, 24);
  CmbBxBorder = new QComboBox(w);
  CmbBxBorder->setObjectName(QStringLiteral("CmbBxBorder"));
  CmbBxBorder->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
  CmbBxBorder->setGeometry(216, 164, 150, 24);

  cbNestTable = new QCheckBox(QStringLiteral("Create nested Table:"), w);
  cbNestTable->setObjectName(QStringLiteral("cbNestTable"));
  // The text stands left of the box.
  cbNestTable->setLayoutDirection(Qt::RightToLeft);
  cbNestTable->setGeometry(16, 204, 208, 24);
  cbNestTable->hide();

  ShowBord = new QToolButton(w);
  ShowBord->setObjectName(QStringLiteral("ShowBord"));
  ShowBord->setCheckable(true);
  ShowBord->setChecked(true);
  ShowBord->setText(QStringLiteral("#"));
  ShowBord->setGeometry(376, 164, 24, 24);
  ShowBord->hide();

  btnOk = new QPushButton(QStringLiteral("&Ok"), w);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnOk->setGeometry(417, 20, 100, 28);
  QObject::connect(btnOk, &QPushButton::clicked, [this] { btnOkClick(); });
  btnCancel = new QPushButton(QStringLiteral("Cancel"), w);
  SetCancelButton(btnCancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(417, 56, 100, 28);
  QObject::connect(btnCancel, &QPushButton::clicked, [this] {
    aModalResult = mrCancel;
    SetModalResult(mrCancel);
  });

  SetBounds(0, 0, 537, 255);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Centres the form on the primary screen: a free area of 1920 by 1040 at 0, 0 puts it at 691,
    // 392. PositionForm can still move it afterwards.
    SetBounds(area.x() + (area.width() - 537) / 2, area.y() + (area.height() - 255) / 2, 537, 255);
  }
}

void TZqTableDialog::DoCreate() {
  // Sets the fields first, because the inherited DoCreate may run an OnCreate handler and load
  // localized strings, and both should find a finished form.
  FormCreate();
  TZqShadedForm::DoCreate();
}

void TZqTableDialog::DoShow() {
  // The defaults go in before the inherited DoShow, which calls OnShow and the dialog's
  // DoBeforeShow, so handlers there can still change them. Values put into these fields earlier,
  // as by Execute's fill callback, are overwritten here.
  FormActivate();
  TZqShadedForm::DoShow();
}

void TZqTableDialog::FormCreate() {
  seColumns->NoUnitText = true;
  seRows->NoUnitText = true;
  seWidth->NoUnitText = true;
  CmbBxAlignment->setCurrentIndex(0);
  CmbBxBorder->setCurrentIndex(0);
}

void TZqTableDialog::FormActivate() {
  seColumns->SetValue(2);
  seRows->SetValue(2);
  seWidth->SetValue(100);
  CmbBxAlignment->setCurrentIndex(kAlignLeft);
  CmbBxBorder->setCurrentIndex(0);
}

void TZqTableDialog::seColumnsChange(TZqValueEdit* Edit) {
  // Only a number that is there counts: an emptied field waits for one.
  if (Edit->text().isEmpty()) return;
  // If SetValue fires OnChange again, the second pass finds 1 and ends, so the correction does not
  // loop.
  if (Edit->IntValue() < 1) Edit->SetValue(1);
}

void TZqTableDialog::seWidthChange() {
  if (seWidth->text().isEmpty()) return;
  if (seWidth->IntValue() > 100) seWidth->SetValue(100);
}

void TZqTableDialog::btnOkClick() {
  TZqCustomRtfEdit* editor = fsEditBox;
  if (editor == nullptr) return;
  // The limits are applied again because the change handlers leave an emptied field alone and do
  // not raise a width of 0.
  const int32_t columns = std::max(seColumns->IntValue(), 1);
  const int32_t rows = std::max(seRows->IntValue(), 1);
  const int32_t width = std::clamp(seWidth->IntValue(), 1, 100);
  TZqTableAddOptions options;
  if (CmbBxBorder->currentIndex() == 0) options.Include(zqtblActivateBorders);
  // Execute may tick this box while it is hidden, so the tick alone is not enough. isHidden is the
  // box's own state and does not depend on whether the form is on screen.
  if (!cbNestTable->isHidden() && cbNestTable->isChecked()) options.Include(zqtblAllowNestedTables);

  // The table, its width and the paragraph after it undo as one step.
  TZqRTFDataCollectionBase* data = editor->RTFData();
  // One flag decides the opening, the closing and the extra undo entry below, so a level is closed
  // exactly when it was opened, even if an exception leaves the method.
  const bool undo = data != nullptr && editor->EditOptions().Contains(zqActivateUndo);
  if (undo) data->StartUndolevel();
  TFinally closeUndo([&] {
    if (undo) data->EndUndolevel();
  });

  TParagraph* first = editor->TableAdd(columns, rows, options);
  if (first != nullptr) {
    editor->SetActiveParagraph(first);
    TParagraph* table = first->ParentTable();
    // At 100 percent neither width nor margin is written, so the alignment counts only for
    // narrower tables.
    if (table != nullptr && width < 100) {
      TTextHeader* header = editor->Header();
      const int32_t textWidth =
          header->PageWidth() - header->LeftMargin() - header->RightMargin();
      // The percentage is stored in hundredths: 50 becomes 5000. With a text width of 9000 the
      // table is then 4500 wide, and the left margin becomes 2250 when centred or 4500 when
      // right-aligned; a left-aligned table gets none.
      table->ASet(ZqAT_BoxWidth_PC, width * 100);
      const int32_t tableWidth = static_cast<int32_t>(std::lround(textWidth * width / 100.0));
      // The table's left edge: centred, the free space is shared; right
      // aligned, all of it lies left of the table.
      const int alignment = CmbBxAlignment->currentIndex();
      if (alignment == kAlignCenter) {
        table->ASet(ZqAT_BoxMarginLeft, (textWidth - tableWidth) / 2);
      } else if (alignment == kAlignRight) {
        table->ASet(ZqAT_BoxMarginLeft, textWidth - tableWidth);
      }
    }
    // A table that ends its text would leave no place below it to write in, so a paragraph is
    // appended. It must exist before its undo entry can be saved.
    if (table != nullptr && table->NextPar() == nullptr) {
      TParagraph* after = table->AppendNewPar(true);
      if (undo) data->UndoBufferSaveTo(after, zquDeletePar, zqutChangeTable);
    }
    editor->ChangeApplied();
  }
  editor->Refresh();
  aModalResult = mrOk;
  SetModalResult(mrOk);
}

// ============================================================= component

TZqTableDlg::TZqTableDlg(TComponent* AOwner) : TZqCustomAttrDlg(AOwner) {
  // The TableDialog slot of the dialog collection.
  FImplementsID = 18;
}

bool TZqTableDlg::Execute() {
  // RunDialog destroys the form when it returns, so dia must not keep pointing at it, whichever
  // way Execute is left.
  TFinally forget([&] { dia = nullptr; });
  return RunDialog(
      [this](TZqCustomAttrDlg* owner) -> std::unique_ptr<TZqShadedForm> {
        auto form = TZqLocalizeForm::Create<TZqTableDialog>(owner);
        dia = form.get();
        return form;
      },
      [this](TZqShadedForm& shaded, TZqCustomRtfEdit* editor) {
        auto& form = static_cast<TZqTableDialog&>(shaded);
        form.fsEditBox = editor;
        form.FOptions = FOptions;
        const bool inTable = editor->InTable();
        bool nesting = false;
        // zqNestingAsInEditOptions takes precedence: with it set, zqAllowTableInTable is not
        // looked at and the editor's own option decides. Either way the editor must be inside a
        // table.
        if (FOptions.Contains(zqNestingAsInEditOptions)) {
          nesting = editor->EditOptions().Contains(zqAllowCreateTableInTable) && inTable;
        } else {
          nesting = FOptions.Contains(zqAllowTableInTable) && inTable;
        }
        form.cbNestTable->setVisible(nesting);
        form.cbNestTable->setChecked(inTable && FOptions.Contains(zqDefaultTableInTable));
        form.CmbBxBorder->clear();
        form.CmbBxBorder->addItems({ToQ(GetVCLString(meDiaYes)), ToQ(GetVCLString(meDiaNo))});
        form.CmbBxAlignment->clear();
        form.CmbBxAlignment->addItems({ToQ(GetVCLString(meDiaAlCenter)),
                                       ToQ(GetVCLString(meDiaAlLeft)),
                                       ToQ(GetVCLString(meDiaAlRight))});
        form.CmbBxBorder->setCurrentIndex(0);
        form.CmbBxAlignment->setCurrentIndex(kAlignLeft);
      });
}
