/*
 * Runs the tab stop dialog: it loads the tab stops of the selection or the writing position into a
 * working list, lets the user change that list, and writes the differences to the editor on OK.
 * FEntries holds the working data, and row i of the list widget stands for FEntries[i], so both
 * must change together. Deletions are noted in FDeleteList and fHasClearAll, while FShownEntries
 * keeps the loaded state for comparison. Cancel therefore has no tab stops to undo. Positions are
 * in twips throughout, and the unit only affects how they are shown. The component at the end
 * creates the form, hands it the editor and reports when it is shown.
 */
#include "controls/ZqTabDlg.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "controls/ZqValueEdit.h"
#include "platform/qt/dialog_keys.h"
#include "platform/rtl/finally.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"

namespace {

// A measure unit other than centimetres is shown as inches.
TZqEditUnit DefaultEditUnit() { return ZqDefaultMeasureUnit == ZqUnitCm ? euCm : euInch; }

// Paints the entries through the form.
class TTabListDelegate : public QStyledItemDelegate {
public:
  TTabListDelegate(TZqTabDialog* form, QObject* parent) : QStyledItemDelegate(parent), FForm(form) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The row number is all the form needs, because it looks up the entry itself.
    FForm->TabListDrawItem(*painter, index.row(), option.rect,
                           (option.state & QStyle::State_Selected) != 0);
  }

private:
  TZqTabDialog* FForm;
};

// Hands the activation of the form's window to the form.
class TActivateFilter : public QObject {
public:
  TActivateFilter(TZqTabDialog* form, QObject* parent) : QObject(parent), FForm(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event comes each time the window gets activated; FormActivate itself makes sure that the
    // list is filled only once. The event is passed on in any case.
    if (event->type() == QEvent::WindowActivate) FForm->FormActivate();
    return QObject::eventFilter(watched, event);
  }

private:
  TZqTabDialog* FForm;
};

// Connects the buttons that exist at this moment, so it must run after the group's items have been
// added. The clicked signal reports user clicks and not setChecked, so showing an entry's values
// does not write them back.
void ConnectGroup(TZqRadioGroup* group, const std::function<void()>& handler) {
  for (QRadioButton* button : group->findChildren<QRadioButton*>()) {
    QObject::connect(button, &QRadioButton::clicked, [handler] { handler(); });
  }
}

}  // namespace

TZqTabDialog::TZqTabDialog(TComponent* AOwner) : TZqShadedForm(AOwner) {
  SetName(u"ZqTabDialog");
  SetCaption(u"Tabs");
  QWidget* w = Widget();

  gbxTabStop = new QGroupBox(QStringLiteral("Tab Stop:"), w);
  gbxTabStop->setObjectName(QStringLiteral("gbxTabStop"));
  gbxTabStop->setGeometry(8, 8, 200, 56);
  veInsertTab = new TZqValueEdit(gbxTabStop);
  veInsertTab->setObjectName(QStringLiteral("veInsertTab"));
  veInsertTab->SetAvailableUnits(TZqEditUnits{euInch, euCm});
  veInsertTab->AllowNegative = false;
  veInsertTab->setGeometry(8, 22, 100, 24);
  btnInsert = new QPushButton(QStringLiteral("&Insert"), gbxTabStop);
  btnInsert->setObjectName(QStringLiteral("btnInsert"));
  btnInsert->setGeometry(116, 22, 76, 24);

  TabList = new QListWidget(w);
  TabList->setObjectName(QStringLiteral("TabList"));
  TabList->setGeometry(8, 72, 200, 150);
  // The list is the delegate's parent and deletes it, since setItemDelegate does not take
  // ownership.
  TabList->setItemDelegate(new TTabListDelegate(this, TabList));

  AlignmentGroup = new TZqRadioGroup(w);
  AlignmentGroup->setObjectName(QStringLiteral("AlignmentGroup"));
  AlignmentGroup->setTitle(QStringLiteral(" Alignment "));
  // The order must follow the values of TTabKind, because the item index is cast to the kind and
  // back.
  for (const char16_t* item : {u"&Left", u"&Right", u"&Center", u"&Decimal", u"&Bar"}) {
    AlignmentGroup->AddItem(item);
  }
  AlignmentGroup->setGeometry(216, 8, 140, 170);

  TabFillGroup = new TZqRadioGroup(w);
  TabFillGroup->setObjectName(QStringLiteral("TabFillGroup"));
  TabFillGroup->setTitle(QStringLiteral(" Fill  "));
  // As with the alignments, the item index is cast straight to TTabFill, so items may not be
  // reordered on their own.
  for (const char16_t* item : {u"&1 none", u"&2 .....", u"&3 ..... (middle)", u"&4 - - - - - ",
                               u"&5 ______", u"&6 - - - - (thick)", u"&7 = = = = = = ",
                               u"&8 ------->"}) {
    TabFillGroup->AddItem(item);
  }
  TabFillGroup->setGeometry(364, 8, 170, 250);

  btnDelete = new QPushButton(QStringLiteral("&Delete"), w);
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  btnDelete->setGeometry(8, 230, 96, 26);
  btnDelete->setEnabled(false);
  btnDeleteAll = new QPushButton(QStringLiteral("Delete &All"), w);
  btnDeleteAll->setObjectName(QStringLiteral("btnDeleteAll"));
  btnDeleteAll->setGeometry(112, 230, 96, 26);
  btnDeleteAll->setEnabled(false);

  labDefaultTab = new QLabel(QStringLiteral("Default tabstop:"), w);
  labDefaultTab->setObjectName(QStringLiteral("labDefaultTab"));
  labDefaultTab->setGeometry(8, 268, 110, 24);
  veTabDefault = new TZqValueEdit(w);
  veTabDefault->setObjectName(QStringLiteral("veTabDefault"));
  veTabDefault->SetAvailableUnits(TZqEditUnits{euInch, euCm});
  veTabDefault->setGeometry(120, 268, 88, 24);

  btnOk = new QPushButton(QStringLiteral("&Ok"), w);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnOk->setGeometry(364, 266, 80, 26);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), w);
  SetCancelButton(btnCancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(454, 266, 80, 26);
  SetBounds(0, 0, 544, 302);

  veInsertTab->OnChange = [this](TObject*) { veInsertTabChange(); };
  // An emptied edit reports no change of its value: its text still
  // decides the insert button.
  QObject::connect(veInsertTab, &QLineEdit::textChanged, [this](const QString& text) {
    if (text.isEmpty()) veInsertTabChange();
  });
  veInsertTab->OnUnitChange = [this](TObject*) { veInsertTabUnitChange(veInsertTab); };
  veTabDefault->OnUnitChange = [this](TObject*) { veInsertTabUnitChange(veTabDefault); };
  QObject::connect(btnInsert, &QPushButton::clicked, [this] { btnInsertClick(); });
  QObject::connect(btnDelete, &QPushButton::clicked, [this] { btnDeleteClick(); });
  QObject::connect(btnDeleteAll, &QPushButton::clicked, [this] { btnDeleteAllClick(); });
  QObject::connect(btnOk, &QPushButton::clicked, [this] { btnOkClick(); });
  QObject::connect(btnCancel, &QPushButton::clicked, [this] {
    aModalResult = mrCancel;
    SetModalResult(mrCancel);
  });
  // This signal also covers moving with the keyboard. Code that changes the rows without wanting
  // TabListClick blocks the list's signals.
  QObject::connect(TabList, &QListWidget::currentRowChanged, [this](int) { TabListClick(); });
  ConnectGroup(AlignmentGroup, [this] { AlignmentGroupClick(); });
  ConnectGroup(TabFillGroup, [this] { TabFillGroupClick(); });
  w->installEventFilter(new TActivateFilter(this, TabList));
}

TZqTabDialog::~TZqTabDialog() = default;

// Qt keeps the current row and the selection apart: after clearSelection a row can still be
// current. Only a row that is current, selected and backed by an entry counts; otherwise the
// result is -1.
int TZqTabDialog::SelectedIndex() const {
  const int row = TabList->currentRow();
  if (row < 0 || row >= static_cast<int>(FEntries.size())) return -1;
  if (TabList->item(row) == nullptr || !TabList->item(row)->isSelected()) return -1;
  return row;
}

// An inch has 1440 twips and a centimetre 566.929. So 720 twips give "0.50 in" and 1134 twips give
// "2.00 cm", with the number padded to eight characters.
UnicodeString TZqTabDialog::PositionText(int32_t PosInTwips) {
  char buffer[64];
  if (ZqDefaultMeasureUnit == ZqUnitCm) {
    std::snprintf(buffer, sizeof buffer, "%8.2f cm", PosInTwips / 566.929);
  } else {
    std::snprintf(buffer, sizeof buffer, "%8.2f in", PosInTwips / 1440.0);
  }
  UnicodeString result;
  for (const char* p = buffer; *p != 0; ++p) result.push_back(static_cast<char16_t>(*p));
  return result;
}

void TZqTabDialog::AddEntry(std::unique_ptr<TZqTabDlgPrp> Entry) {
  // The text is made before the entry is moved away, as Entry is null afterwards. The entry is
  // stored before its item is added, so whatever the new row sets off finds its data. New entries
  // go to the end and are not sorted by position.
  auto* item = new QListWidgetItem(ToQ(PositionText(Entry->PosInTwips)));
  FEntries.push_back(std::move(Entry));
  TabList->addItem(item);
}

void TZqTabDialog::RemoveEntry(int Index) {
  FEntries.erase(FEntries.begin() + Index);
  // takeItem hands the item over to the caller, so it must be deleted here.
  delete TabList->takeItem(Index);
}

void TZqTabDialog::ClearEntries() {
  // Clearing the list changes its current row; without the block TabListClick would run in the
  // middle of it.
  const QSignalBlocker block(TabList);
  FEntries.clear();
  TabList->clear();
}

void TZqTabDialog::RepaintList() {
  for (int i = 0; i < static_cast<int>(FEntries.size()); ++i) {
    if (QListWidgetItem* item = TabList->item(i)) {
      // Needed after a change of unit, as the positions stay the same and only their text differs.
      item->setText(ToQ(PositionText(FEntries[static_cast<size_t>(i)]->PosInTwips)));
    }
  }
  TabList->viewport()->update();
}

void TZqTabDialog::DoShow() {
  TZqShadedForm::DoShow();
  FormShow();
  // Platforms that report no activation still get the list filled.
  FormActivate();
}

void TZqTabDialog::FormShow() {
  QFont font = TabFillGroup->font();
  font.setPixelSize(10);
  TabFillGroup->setFont(font);
}

void TZqTabDialog::FormActivate() {
  // A second run would append the same tab stops again. Without an editor the flag stays false, so
  // a later activation can still fill the list.
  if (FActivated || fsEditBox == nullptr) return;
  FActivated = true;
  // A list that sorted itself would no longer match the order of FEntries.
  TabList->setSortingEnabled(false);
  veInsertTab->SetUnitType(DefaultEditUnit());
  veTabDefault->SetUnitType(DefaultEditUnit());
  if (TTextHeader* header = fsEditBox->Header()) veTabDefault->SetValue(header->DefaultTabstop());
  veTabDefault->ValueHasChanged = false;

  TZqAbstractCharParAttrInterface* attrs = nullptr;
  if (fsEditBox->IsSelected()) {
    attrs = fsEditBox->SelectedTextAttr();
  } else {
    attrs = fsEditBox->WritingAttr();
  }
  if (attrs != nullptr) {
    const int32_t count = attrs->TabstopCount();
    for (int32_t i = 0; i < count; ++i) {
      auto entry = std::make_unique<TZqTabDlgPrp>();
      attrs->TabstopGet(i, entry->PosInTwips, entry->FillColor, entry->FillMode, entry->kind);
      // The copy is taken before the entry moves into the list; InTextAsShown later compares
      // against it.
      FShownEntries.push_back(*entry);
      AddEntry(std::move(entry));
    }
  }
  // Runs after loading, so that the Insert button takes the existing positions into account. It
  // also clears the selection, which is why the first row is selected only after it.
  veInsertTabChange();
  btnDeleteAll->setEnabled(!FEntries.empty());
  AlignmentGroup->SetItemIndex(0);
  TabFillGroup->SetItemIndex(0);
  if (!FEntries.empty()) {
    TabList->setCurrentRow(0);
    TabListClick();
  }
}

void TZqTabDialog::veInsertTabChange() {
  // A position typed by the user belongs to no row, so the selection goes and Delete is switched
  // off. When TabListClick puts the value into the edit, the flag keeps the row selected.
  if (!FDontDisableList) {
    const QSignalBlocker block(TabList);
    TabList->clearSelection();
    TabList->setCurrentRow(-1);
    btnDelete->setEnabled(false);
  }
  if (veInsertTab->text().isEmpty()) {
    btnInsert->setEnabled(false);
    return;
  }
  const int32_t value = veInsertTab->Value();
  bool free = value > 0;
  for (const auto& entry : FEntries) {
    // Positions less than 4 twips apart count as the same tab stop. With an entry at 720, the
    // value 723 is refused and 724 accepted. The subtraction is done in 64 bits so that it cannot
    // overflow.
    if (std::abs(static_cast<int64_t>(entry->PosInTwips) - value) < 4) free = false;
  }
  btnInsert->setEnabled(free);
}

void TZqTabDialog::veInsertTabUnitChange(TZqValueEdit* Edit) {
  // The unit is a global setting, so the choice takes effect at once and does not wait for OK.
  ZqDefaultMeasureUnit = Edit->UnitType() == euCm ? ZqUnitCm : ZqUnitInch;
  const TZqEditUnit unit = DefaultEditUnit();
  // Both edits follow the same unit. The comparison leaves alone an edit that already has it, so
  // the handler cannot keep calling itself through the other edit.
  if (veInsertTab->UnitType() != unit) veInsertTab->SetUnitType(unit);
  if (veTabDefault->UnitType() != unit) veTabDefault->SetUnitType(unit);
  RepaintList();
}

void TZqTabDialog::btnInsertClick() {
  const int32_t value = veInsertTab->text().isEmpty() ? 0 : veInsertTab->Value();
  if (value > 0) {
    auto entry = std::make_unique<TZqTabDlgPrp>();
    entry->PosInTwips = value;
    // A group without a choice reports an index below 0, which becomes the first item here.
    entry->kind = static_cast<TTabKind>(std::max(0, AlignmentGroup->ItemIndex()));
    entry->FillMode = static_cast<TTabFill>(std::max(0, TabFillGroup->ItemIndex()));
    entry->FillColor = 0;
    AddEntry(std::move(entry));
    btnInsert->setEnabled(false);
    for (int i = 0; i < static_cast<int>(FEntries.size()); ++i) {
      if (FEntries[static_cast<size_t>(i)]->PosInTwips == value) {
        // Selecting the row runs TabListClick, which shows the entry's values and enables Delete.
        TabList->setCurrentRow(i);
        break;
      }
    }
  }
  btnDeleteAll->setEnabled(!FEntries.empty());
}

void TZqTabDialog::TabListClick() {
  const int index = SelectedIndex();
  if (index < 0) {
    btnDelete->setEnabled(false);
    return;
  }
  const TZqTabDlgPrp& entry = *FEntries[static_cast<size_t>(index)];
  // Setting the edit's value can run veInsertTabChange, which would otherwise drop the selection
  // that is being shown.
  FDontDisableList = true;
  veInsertTab->SetValueProp(entry.PosInTwips);
  FDontDisableList = false;
  AlignmentGroup->SetItemIndex(entry.kind);
  TabFillGroup->SetItemIndex(entry.FillMode);
  btnDelete->setEnabled(true);
}

void TZqTabDialog::AlignmentGroupClick() {
  const int index = SelectedIndex();
  if (index < 0 || AlignmentGroup->ItemIndex() < 0) return;
  // Changes the selected entry in place, and the repaint shows its new mark. With no row selected
  // the group just keeps the choice for the next Insert.
  FEntries[static_cast<size_t>(index)]->kind = static_cast<TTabKind>(AlignmentGroup->ItemIndex());
  TabList->viewport()->update();
}

void TZqTabDialog::TabFillGroupClick() {
  const int index = SelectedIndex();
  if (index < 0 || TabFillGroup->ItemIndex() < 0) return;
  FEntries[static_cast<size_t>(index)]->FillMode =
      static_cast<TTabFill>(TabFillGroup->ItemIndex());
  TabList->viewport()->update();
}

void TZqTabDialog::btnDeleteClick() {
  const int index = SelectedIndex();
  if (index >= 0) {
    // The position is noted before the entry is destroyed, because OK needs it to remove the tab
    // stop from the text.
    FDeleteList.push_back(FEntries[static_cast<size_t>(index)]->PosInTwips);
    // Without the block, removing the row would make a neighbour current and load its values into
    // the edit and the groups.
    const QSignalBlocker block(TabList);
    RemoveEntry(index);
    TabList->setCurrentRow(-1);
    btnDelete->setEnabled(false);
  }
  btnDeleteAll->setEnabled(!FEntries.empty());
  btnInsert->setEnabled(true);
}

void TZqTabDialog::btnDeleteAllClick() {
  // The positions must be collected before the entries are cleared. OK uses them together with the
  // flag, which has it clear the tab stops as a whole.
  for (const auto& entry : FEntries) FDeleteList.push_back(entry->PosInTwips);
  ClearEntries();
  btnDeleteAll->setEnabled(false);
  btnDelete->setEnabled(false);
  btnInsert->setEnabled(true);
  fHasClearAll = true;
}

// Tells whether OK can skip an entry. A tab stop at 720 that was deleted and inserted again
// unchanged equals its loaded copy, but 720 is in FDeleteList, so the answer is false and it gets
// written again. An entry whose kind or fill was changed no longer matches its copy and is written
// too.
bool TZqTabDialog::InTextAsShown(const TZqTabDlgPrp& Entry) const {
  if (fHasClearAll) return false;
  for (const int32_t pos : FDeleteList) {
    if (pos == Entry.PosInTwips) return false;
  }
  return std::find(FShownEntries.begin(), FShownEntries.end(), Entry) != FShownEntries.end();
}

void TZqTabDialog::btnOkClick() {
  TZqCustomRtfEdit* editor = fsEditBox;
  if (editor != nullptr) {
    bool changed = false;
    TTextHeader* header = editor->Header();
    // An emptied edit or a distance of nothing leaves the document's
    // default as it is.
    if (header != nullptr && !veTabDefault->text().isEmpty() && veTabDefault->Value() > 0 &&
        veTabDefault->Value() != header->DefaultTabstop()) {
      header->SetDefaultTabstop(veTabDefault->Value());
      // The default distance can move text anywhere in the document, so all of it is laid out
      // again.
      editor->ReformatAll(false, false);
      editor->Invalidate();
      FReformatted = true;
      changed = true;
    } else {
      editor->Refresh();
    }
    // Removal has to come before the additions below. In the other order, a tab stop put back at a
    // deleted position would be lost again.
    if (fHasClearAll) editor->TabstopClear();
    for (const int32_t pos : FDeleteList) editor->TabstopDelete(pos);
    changed = changed || fHasClearAll || !FDeleteList.empty();
    // Only what the user changed is written: OK on the list as it came
    // leaves the text, and its modified mark, alone.
    for (const auto& entry : FEntries) {
      if (InTextAsShown(*entry)) continue;
      editor->TabstopAdd(entry->PosInTwips, entry->kind, entry->FillMode, entry->FillColor);
      changed = true;
    }
    // Reported once, after all changes, and not at all when nothing was changed.
    if (changed) editor->ChangeApplied();
  }
  ClearEntries();
  if (editor != nullptr) editor->Refresh();
  aModalResult = mrOk;
  SetModalResult(mrOk);
}

bool TZqTabDialog::CloseQuery() {
  const bool result = TZqShadedForm::CloseQuery();
  // The entries are dropped only when the base class lets the form close; a refused close keeps
  // the list usable.
  if (result) FormClose();
  return result;
}

void TZqTabDialog::FormClose() { ClearEntries(); }

void TZqTabDialog::TabListDrawItem(QPainter& Painter, int Index, const QRect& Rect, bool Selected) {
  // A row may be painted while the list and FEntries differ in length, so the index is checked
  // first.
  if (Index < 0 || Index >= static_cast<int>(FEntries.size())) return;
  const TZqTabDlgPrp& entry = *FEntries[static_cast<size_t>(Index)];
  const QColor back = Selected ? TabList->palette().color(QPalette::Highlight) : QColor(Qt::white);
  const QColor fore =
      Selected ? TabList->palette().color(QPalette::HighlightedText) : QColor(Qt::black);
  Painter.save();
  Painter.fillRect(Rect, back);
  Painter.setPen(QPen(fore, 2));
  const int left = Rect.left();
  const int top = Rect.top();
  const int bottom = Rect.bottom();
  // A bar tab is one upright line. The other kinds have a foot from 4 to 10 and a stem on it: at 4
  // for left, 10 for right and 7, the middle, for centre and decimal. Decimal adds a point beside
  // the stem.
  if (entry.kind == tkBarTab) {
    Painter.drawLine(left + 4, top + 1, left + 4, bottom - 1);
  } else {
    int x = left + 4;
    if (entry.kind == tkRight) x = left + 10;
    if (entry.kind == tkCenter || entry.kind == tkDecimal) x = left + 7;
    Painter.drawLine(x, top + 4, x, bottom - 2);
    Painter.drawLine(left + 4, bottom - 2, left + 10, bottom - 2);
    if (entry.kind == tkDecimal) Painter.drawPoint(left + 10, top + 5);
  }
  QFont font(QStringLiteral("Tahoma"));
  // The text is as tall as the row; QFont needs a pixel size above 0, hence the lower limit of 1.
  font.setPixelSize(std::max(1, Rect.height()));
  Painter.setFont(font);
  Painter.drawText(QRect(left + 16, top, Rect.width() - 16, Rect.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, ToQ(PositionText(entry.PosInTwips)));
  Painter.restore();
}

// ---------------------------------------------------------------- component

TZqTabDlg::TZqTabDlg(TComponent* AOwner) : TZqCustomAttrDlg(AOwner) { FImplementsID = 4; }

bool TZqTabDlg::Execute() {
  // Clears the pointer however the function is left, including by an exception, since dia does not
  // own the form and would outlive it.
  TFinally forget([this] { dia = nullptr; });
  return RunDialog(
      [this](TZqCustomAttrDlg* owner) {
        auto form = TZqLocalizeForm::Create<TZqTabDialog>(owner);
        dia = form.get();
        return form;
      },
      [this](TZqShadedForm& form, TZqCustomRtfEdit* editor) {
        // The cast holds because the function above creates exactly this form type.
        auto& tabs = static_cast<TZqTabDialog&>(form);
        // Must be set before the form is shown, as FormActivate reads the tab stops from it.
        tabs.fsEditBox = editor;
        tabs.OnShow = [this, &tabs](TObject*) {
          if (OnFormShown) {
            // The zero timer calls the handler from the event loop, after the current show
            // handling has returned. With the form's widget as context the call is dropped if the
            // widget is gone by then. The handler is tested again because it may have been removed
            // in the meantime.
            QTimer::singleShot(0, tabs.Widget(), [this, &tabs] {
              if (OnFormShown) OnFormShown(tabs);
            });
          }
        };
      },
      true);
}
