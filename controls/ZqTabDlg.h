// The tab stops dialog: lists the tab stops of the selected paragraphs (or
// of the writing attributes), collects inserts, changes of alignment and
// fill, deletions and a clear-all in the form, and writes them to the
// editor on OK together with the document's default tab distance.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/ZqUtil.h"
#include "source/model/ZqTextStyle.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPainter;
class QPushButton;
class QRect;
class TZqValueEdit;

// One entry of the list.
struct TZqTabDlgPrp {
  int32_t PosInTwips = 0;
  TTabKind kind = tkLeft;
  TTabFill FillMode = tkNoFill;
  int32_t FillColor = 0;
  bool operator==(const TZqTabDlgPrp&) const = default;
};

class TZqTabDialog : public TZqShadedForm {
public:
  explicit TZqTabDialog(TComponent* AOwner);
  ~TZqTabDialog() override;

  QGroupBox* gbxTabStop = nullptr;
  TZqValueEdit* veInsertTab = nullptr;
  QPushButton* btnInsert = nullptr;
  QListWidget* TabList = nullptr;
  TZqRadioGroup* AlignmentGroup = nullptr;
  TZqRadioGroup* TabFillGroup = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnDeleteAll = nullptr;
  QLabel* labDefaultTab = nullptr;
  TZqValueEdit* veTabDefault = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

  TZqCustomRtfEdit* fsEditBox = nullptr;
  // Positions to delete on OK, in the order of deletion.
  std::vector<int32_t> FDeleteList;
  bool fHasClearAll = false;
  bool FDontDisableList = false;
  // OK changed the default tab distance and reformatted the document.
  bool FReformatted = false;

  const std::vector<std::unique_ptr<TZqTabDlgPrp>>& Entries() const { return FEntries; }
  // -1 without a selected entry.
  int SelectedIndex() const;

  // The list's text for a position in the default unit ("%8.2f in" or
  // "%8.2f cm").
  static UnicodeString PositionText(int32_t PosInTwips);

  void FormShow();
  // Fills the list from the editor on the first activation only: a later
  // activation keeps the entries and the pending changes as they are.
  void FormActivate();
  void FormClose();
  void btnInsertClick();
  void btnDeleteClick();
  void btnDeleteAllClick();
  void btnOkClick();
  void veInsertTabChange();
  void veInsertTabUnitChange(TZqValueEdit* Edit);
  void TabListClick();
  void TabListDrawItem(QPainter& Painter, int Index, const QRect& Rect, bool Selected);
  void AlignmentGroupClick();
  void TabFillGroupClick();

protected:
  void DoShow() override;
  bool CloseQuery() override;

private:
  void AddEntry(std::unique_ptr<TZqTabDlgPrp> Entry);
  void RemoveEntry(int Index);
  void ClearEntries();
  void RepaintList();
  // An entry that stands in the text as it is: OK need not write it.
  bool InTextAsShown(const TZqTabDlgPrp& Entry) const;
  std::vector<std::unique_ptr<TZqTabDlgPrp>> FEntries;
  // The tab stops as the list showed them first.
  std::vector<TZqTabDlgPrp> FShownEntries;
  bool FActivated = false;
};

// The dialog component (the dialog collection's tab dialog).
class TZqTabDlg : public TZqCustomAttrDlg {
public:
  explicit TZqTabDlg(TComponent* AOwner = nullptr);
  bool Execute() override;
  // The form during a run.
  TZqTabDialog* dia = nullptr;
  // Runs while the form is up (after it showed); for hosts that drive it.
  std::function<void(TZqTabDialog&)> OnFormShown;
};
