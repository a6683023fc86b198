// The report bands dialog: a small tool window beside a report template's
// editor that shows and edits the band or group at the template's cursor
// (visibility, data set, kind, options, its three formula texts and free
// option lines), inserts and deletes bands and groups, turns a table into
// a group, and inserts merge fields and page-number fields. It follows the
// cursor: the report merge tells it whenever the cursor enters or leaves a
// band. Every change goes straight into the band, and the template is
// repainted after it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "controls/ZqUtil.h"
#include "platform/rtl/stringlist.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TMenuItem;
class TPopupMenu;
class TZqBand;
class TZqReportBandsDialog;
class TZqSuperMerge;

// Sender: the dialog; InsertFieldMenu: the field menu before it opens.
using TZqInsertFieldMenuPrepareEvent =
    std::function<void(TObject* Sender, TPopupMenu* InsertFieldMenu)>;
// Before a merge field goes into the editor; Abort cancels it.
using TZqBeforeInsertFieldEvent =
    std::function<void(TObject* Sender, TZqCustomRtfEdit* Editor,
                       const UnicodeString& InsertFieldText, TMenuItem* InsertFieldMenuItem,
                       bool& Abort)>;

class TZqReportBandsDialogForm : public TZqShadedForm {
public:
  explicit TZqReportBandsDialogForm(TComponent* AOwner);
  ~TZqReportBandsDialogForm() override;

  QTabWidget* PageControl = nullptr;
  QWidget* TabSheet1 = nullptr;
  QLabel* VisibleLabel = nullptr;
  QComboBox* VisibleCombo = nullptr;
  QCheckBox* OnOffCheck = nullptr;
  QLabel* DatabaseLabel = nullptr;
  QComboBox* DatabaseCombo = nullptr;
  QLabel* BandTypeLabel = nullptr;
  QComboBox* BandTypeCombo = nullptr;
  QGroupBox* BandOptions = nullptr;
  QCheckBox* CheckOutsideData = nullptr;
  QCheckBox* CheckBetweenData = nullptr;
  QCheckBox* CheckStretchedData = nullptr;
  QCheckBox* CheckForceNewPage = nullptr;
  QCheckBox* CheckStretchable = nullptr;
  QWidget* TabSheet2 = nullptr;
  QLabel* StartCodeLabel = nullptr;
  QLineEdit* StartCode = nullptr;
  QLabel* PrepareCodeLabel = nullptr;
  QLineEdit* PrepareCode = nullptr;
  QLabel* FinishCodeLabel = nullptr;
  QLineEdit* FinishCode = nullptr;
  QPushButton* ApplyFormulas = nullptr;
  QPushButton* IgnoreChange = nullptr;
  QWidget* TabOptions = nullptr;
  QPlainTextEdit* OptionsStrings = nullptr;
  QPushButton* ApplyOptions = nullptr;
  QWidget* InsertPanel = nullptr;
  QToolButton* NewBand = nullptr;
  QToolButton* NewGroup = nullptr;
  QToolButton* DeleteBand = nullptr;
  QWidget* FieldPanel = nullptr;
  QPushButton* InsertField = nullptr;

  // The popups, owned by the form: its language data names them and their
  // items.
  TPopupMenu* AddBandPoupup = nullptr;
  TPopupMenu* GroupPopup = nullptr;
  TPopupMenu* FieldPopup = nullptr;
  // The items of GroupPopup by mode, and "Convert Table".
  TMenuItem* GroupItems[4] = {};
  TMenuItem* ConvertTableItem = nullptr;
  // "Page Numbers" of FieldPopup with its seven items.
  TMenuItem* PageNumbersItem = nullptr;
  TMenuItem* PageNumberItems[7] = {};

  TZqReportBandsDialog* ParentDlg = nullptr;
  // The merge shown; nil shows nothing.
  TZqSuperMerge* ZqSuperMerge = nullptr;
  // The form fills itself: the change handlers do nothing.
  bool FWhileUpdate = false;

  // Makes the merge the one shown and fills the controls from its current
  // band.
  void UpdateFrom(TZqSuperMerge* Merge);
  // Asks the merge to repaint its template.
  void SuperMergeUpdate();
  // The band at the template's cursor of the merge shown (nil: none).
  TZqBand* CurrentBand() const;
  // Shows the window without a modal loop (again after the user closed
  // it).
  void ShowModeless();

  // Change handlers.
  void VisibleComboChange();
  void OnOffCheckClick();
  void DatabaseComboChange();
  void BandTypeComboChange();
  void CheckCondClick(QCheckBox* Box);
  void CheckForceNewPageClick();
  void CheckStretchableClick();
  void CodeChange();
  void ApplyFormulasClick();
  void IgnoreChangeClick();
  void OptionsStringsKeyPress();
  void ApplyOptionsClick();
  // Template and editor operations.
  void NewBandClick();
  void AddBandItemClick(TMenuItem* Item);
  void NewGroupClick();
  // Enables the group items as the template's cursor allows them.
  void GroupPopupPopup();
  void GroupItemClick(TMenuItem* Item);
  void ConvertTableClick();
  void DeleteBandClick();
  void InsertFieldClick();
  void FieldItemClick(TMenuItem* Item);
  void PageNumberItemClick(TMenuItem* Item);

protected:
  void KeyUp(WORD& Key, TShiftState Shift) override;

private:
  // Runs a handler of a widget's signal: a failure is shown, and only the
  // handler ends.
  void Guarded(const std::function<void()>& Handler);
  // The band a property handler may write to: nil while the form fills
  // itself, without a merge or without a current band.
  TZqBand* WritableBand() const;
  // Enabled: the window colour; disabled: the button-face colour and no
  // choice or text.
  void EnableField(QWidget* Field, bool Enabled);
  void PopUnder(TPopupMenu& Menu, QWidget* Button);
  TZqCustomRtfEdit* Editor() const;
};

// The dialog component (the dialog collection's report bands dialog).
class TZqReportBandsDialog : public TZqCustomAttrDlg {
public:
  explicit TZqReportBandsDialog(TComponent* AOwner = nullptr);
  ~TZqReportBandsDialog() override;

  // Opens the window (without a modal loop) and shows the current band;
  // always false.
  bool Execute() override;
  // Closes and frees the window.
  void Close() override;

  TZqReportBandsDialogForm* Form() const { return FForm.get(); }

  TZqSuperMerge* SuperMerge() const { return FSuperMerge; }
  // Makes the dialog the merge's band-change notifier.
  void SetSuperMerge(TZqSuperMerge* Value);
  bool AutoActivate = true;
  bool StayOnTop = false;
  TStrings* DataBases() const { return FDataBases.get(); }
  // Copies the lines, also into the open window's list.
  void SetDataBases(const TStrings* Value);
  bool ShowFormulas() const { return FShowFormulas; }
  void SetShowFormulas(bool Value);
  bool ShowOptions() const { return FShowOptions; }
  void SetShowOptions(bool Value);
  bool ShowAddDeleteButton() const { return FShowAddDeleteButton; }
  void SetShowAddDeleteButton(bool Value);
  bool ShowInsertField() const { return FShowInsertField; }
  void SetShowInsertField(bool Value);
  TZqInsertFieldMenuPrepareEvent OnPrepareInsertFieldMenu;
  TZqBeforeInsertFieldEvent BeforeInsertField;

  // The merge reports that its template's cursor entered or left a band.
  void BandChange(TObject* Sender);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void ApplyTabs();
  void ApplyPanels();
  TZqSuperMerge* FSuperMerge = nullptr;
  std::unique_ptr<TStringList> FDataBases;
  bool FShowFormulas = true;
  bool FShowOptions = false;
  bool FShowAddDeleteButton = true;
  bool FShowInsertField = true;
  // The cursor entered a band and opens the window.
  bool FOpensItself = false;
  std::unique_ptr<TZqReportBandsDialogForm> FForm;
  // The context of posted refills: they go with the component.
  std::unique_ptr<QObject> FContext;
};
