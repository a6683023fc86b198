// The find and replace dialog: one form for finding and for replacing in
// an editor, normally shown without a modal loop and kept open between
// calls. Each press of its start button runs one pass of the editor's own
// find or replace operation, which keeps the search state and reports.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/ZqUtil.h"
#include "platform/rtl/sets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

// Which replace features the dialog offers.
enum TZqSearchReplaceOption : uint8_t {
  zqReplaceText,
  zqReplaceStyle,
  zqReplaceAttr,
  zqConvertURL,
  zqConvertField,
  zqConvertObject  // not offered by this dialog
};
using TZqSearchReplaceOptions = TSet<TZqSearchReplaceOption, zqConvertObject>;

class TZqFindReplace : public TZqShadedForm {
public:
  explicit TZqFindReplace(TComponent* AOwner);

  QWidget* SearchParam = nullptr;
  QLabel* labSearch = nullptr;
  QLineEdit* edSearch = nullptr;
  QCheckBox* chMatchCase = nullptr;
  QCheckBox* chWholeWord = nullptr;
  TZqRadioGroup* rgWildcard = nullptr;
  TZqRadioGroup* rgDirection = nullptr;
  QCheckBox* chReplaceAll = nullptr;
  QCheckBox* chFromStart = nullptr;

  QWidget* ReplaceTextPanel = nullptr;
  QCheckBox* chReplaceText = nullptr;
  QLineEdit* edReplace = nullptr;

  QWidget* ReplaceStylePanel = nullptr;
  QCheckBox* chReplaceStyle = nullptr;
  QComboBox* cbStyleSelect = nullptr;

  QWidget* ReplaceConvertPanel = nullptr;
  QCheckBox* chConvertToURL = nullptr;
  QCheckBox* chConvertToField = nullptr;

  QWidget* ReplacePasteAttr = nullptr;
  QCheckBox* chPasteAttribute = nullptr;
  QPushButton* btnCopyAttribute = nullptr;

  QWidget* StartPanel = nullptr;
  QToolButton* btnReplaceSwitch = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnStart = nullptr;

  bool FReplaceMode = true;
  TZqCustomRtfEdit* EditBox = nullptr;
  TZqSearchReplaceOptions FOptions;

  // Lays the form out for a mode (true: replace).
  void SetReplacemode(bool Mode);
  // The wildcard character of the chosen item (0 without a choice).
  char16_t WildCard() const;

  void btnStartClick();
  void btnCloseClick();
  void btnCopyAttributeClick();
  void btnReplaceSwitchClick();
  void rgDirectionClick();

  // Shows the form without a modal loop.
  void ShowModeless();
  // Stacks the visible panels from the top and fits the form's height.
  void Relayout();

private:
  void UpdateWildcardEnabled();
  // The panels in their stacking order, top first.
  std::vector<QWidget*> FOrder;
};

// The dialog component (the dialog collection's find and replace dialog).
class TZqSearchReplaceDlg : public TZqCustomAttrDlg {
public:
  explicit TZqSearchReplaceDlg(TComponent* AOwner = nullptr);
  ~TZqSearchReplaceDlg() override;

  bool Execute() override;
  bool ExecuteFor(TObject* ZqRichText, const UnicodeString& Params) override;
  void Close() override;
  void SetEditBox(TZqCustomRtfEdit* Value) override;

  bool Modal = false;
  TZqSearchReplaceOptions Options;
  // The form, kept between calls.
  TZqFindReplace* dia() const { return FForm.get(); }
  TZqCustomRtfEdit* LastEditor() const { return FLastEditor; }
  // Runs while a modal form is up (after it showed).
  std::function<void(TZqFindReplace&)> OnModalShown;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void SetLastEditor(TZqCustomRtfEdit* Editor);
  std::unique_ptr<TZqFindReplace> FForm;
  TZqCustomRtfEdit* FLastEditor = nullptr;
  // The parameter text of the running call (empty for a plain Execute).
  UnicodeString FCallParams;
};
