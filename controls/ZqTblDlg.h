// The insert-table dialog: columns, rows, width in percent, alignment,
// borders and, inside a table where allowed, nesting; OK inserts the table
// at the cursor of the dialog's editor.
#pragma once

#include <cstdint>

#include "controls/ZqUtil.h"
#include "platform/rtl/sets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class TZqValueEdit;

enum TZqTableDlgOption : uint8_t {
  // The nesting box follows the editor's zqAllowCreateTableInTable.
  zqNestingAsInEditOptions,
  // Without the above: the nesting box shows inside tables.
  zqAllowTableInTable,
  // The nesting box starts ticked inside tables.
  zqDefaultTableInTable
};
using TZqTableDlgOptions = TSet<TZqTableDlgOption, zqDefaultTableInTable>;

class TZqTableDialog : public TZqShadedForm {
public:
  explicit TZqTableDialog(TComponent* AOwner);

  TZqTableDlgOptions FOptions;
  TZqCustomRtfEdit* fsEditBox = nullptr;

  QLabel* lblColumns;
  QLabel* lblRows;
  QLabel* lblAlignment;
  QLabel* lblBorder;
  QLabel* lblWidth;
  TZqValueEdit* seColumns;
  TZqValueEdit* seRows;
  TZqValueEdit* seWidth;
  QComboBox* CmbBxAlignment;
  QComboBox* CmbBxBorder;
  QCheckBox* cbNestTable;
  QToolButton* ShowBord;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  void FormCreate();
  void FormActivate();
  void btnOkClick();
  void seColumnsChange(TZqValueEdit* Edit);
  void seWidthChange();

  // Made public for Create<>, which completes the form through it.
  void DoCreate() override;

protected:
  void DoShow() override;
};

class TZqTableDlg : public TZqCustomAttrDlg {
public:
  explicit TZqTableDlg(TComponent* AOwner = nullptr);

  // True when the user confirmed and the table went in.
  bool Execute() override;

  const TZqTableDlgOptions& Options() const { return FOptions; }
  void SetOptions(const TZqTableDlgOptions& Value) { FOptions = Value; }

  // The form during a run (nil otherwise).
  TZqTableDialog* dia = nullptr;

private:
  TZqTableDlgOptions FOptions{zqNestingAsInEditOptions};
};
