// The paragraph properties dialog: indents, spacing, line spacing,
// alignment and outline level of the selection (or of the writing
// attributes), and on an optional second page the page break, new
// section, keep and no-proof flags of the cursor paragraph. A small
// example editor shows the indents and spacing on sample text as the user
// edits. The form reads the editor on every activation and writes only on
// Apply or OK.
#pragma once

#include <cstdint>
#include <functional>

#include <QGroupBox>

#include "controls/ZqUtil.h"
#include "platform/rtl/sets.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QPaintEvent;
class QLabel;
class QObject;
class QPushButton;
class QTabWidget;
class TParagraph;
class TZqValueEdit;
enum TZqEditUnit : uint8_t;

// What the dialog offers besides indents and spacing.
enum TZqParagraphPropDlgOption : uint8_t {
  zqShowParControl,
  zqShowSectionProps,
  zqShowKeepControl,
  zqShowNoProof,
  zqShowNoWordWrap
};
using TZqParagraphPropDlgOptions = TSet<TZqParagraphPropDlgOption, zqShowNoWordWrap>;

// A page of the form's page control: a group whose title is its tab's
// text (so that the language data reaches it) and which draws no frame of
// its own.
class TZqParPage : public QGroupBox {
public:
  TZqParPage(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

protected:
  void paintEvent(QPaintEvent*) override {}
};

class TZqParagraphPropDlg;

class TZqParagraphProp : public TZqShadedForm {
public:
  explicit TZqParagraphProp(TComponent* AOwner);
  // Takes the texts of the language, then widens what they no longer fit.
  void LoadLocStrings() override;
  ~TZqParagraphProp() override;

  QPushButton* ButOK = nullptr;
  QPushButton* ButCancel = nullptr;
  QPushButton* ButUpdate = nullptr;
  QPushButton* ButOpenTabs = nullptr;
  QTabWidget* PageControl1 = nullptr;
  TZqParPage* Indents = nullptr;
  TZqParPage* ParControl = nullptr;

  QLabel* labAlignment = nullptr;
  QComboBox* cbxAlignment = nullptr;
  QLabel* labOutlineLevel = nullptr;
  QComboBox* cbxOutlineLevel = nullptr;
  QGroupBox* gbxIndent = nullptr;
  QLabel* labLeft = nullptr;
  TZqValueEdit* LeftIndent = nullptr;
  QLabel* labRight = nullptr;
  TZqValueEdit* RightIndent = nullptr;
  QLabel* labFirst = nullptr;
  TZqValueEdit* FirstIndent = nullptr;
  QGroupBox* gbxSpacing = nullptr;
  QLabel* labBefore = nullptr;
  TZqValueEdit* SpacingBefore = nullptr;
  QLabel* labAfter = nullptr;
  TZqValueEdit* SpacingAfter = nullptr;
  QLabel* labLineSpacing = nullptr;
  QComboBox* SpacingType = nullptr;
  QLabel* labValue = nullptr;
  TZqValueEdit* SpacingBetween = nullptr;
  QFrame* RichBevel = nullptr;

  QCheckBox* chkPageBreak = nullptr;
  QCheckBox* chkNewSection = nullptr;
  QPushButton* btnSectionProps = nullptr;
  QCheckBox* chkKeep = nullptr;
  QCheckBox* chkKeepN = nullptr;
  QCheckBox* chkNoProof = nullptr;
  QCheckBox* chkNoWordwrap = nullptr;

  TZqParagraphPropDlg* fDlgCtrl = nullptr;
  TZqCustomRtfEdit* fsEditBox = nullptr;
  // The example paragraph in the example editor.
  TParagraph* FDemoPar = nullptr;
  TNotifyEvent FOnEditTabsClick;
  // The example editor; a child of the form, freed with it.
  TZqCustomRtfEdit* ZqRichText1 = nullptr;

  // The page "Control" shows its tab.
  bool ParControlVisible() const;
  // Whether the form's tab headers show.
  bool TabHeadersVisible() const;
  // The user changed the line spacing or its kind since the last fill.
  bool LineSpacingChanged() const { return FLineSpacingChanged; }

  void FormCreate();
  // Fills the form from the editor; runs on every activation.
  void FormActivate();
  void UpdateExample();
  void ButUpdateClick();
  void ButOKClick();
  void ButOpenTabsClick();
  void SpacingTypeClick();
  void SpacingBetweenUnitChange(TZqValueEdit* Edit);
  void chkPageBreakClick();
  // Fills the example editor with its sample text.
  void PrepareExample();
  // Puts the example editor over the bevel of its page.
  void PlaceExample();

protected:
  void DoShow() override;

private:
  friend class TZqParActivateFilter;
  // Shows a value (undefined when Undefined) and remembers it exactly, so
  // that an untouched edit gives back what it was given, not its rounded
  // text.
  void ShowValue(TZqValueEdit* Edit, int32_t Value, bool Undefined);
  // The edit's value: the remembered one while its text and unit are as
  // they were shown.
  int32_t ReadValue(TZqValueEdit* Edit);
  void ForgetShown(TZqValueEdit* Edit);
  // The edit holds another value than it was shown with: the user's.
  bool ValueChanged(TZqValueEdit* Edit);
  // The editor has now what the edit holds: a later Apply leaves it.
  void NoteWritten(TZqValueEdit* Edit, int32_t Value);
  // The reference paragraph: the cursor paragraph without a selection.
  TParagraph* ReferencePar();
  void FillValue(TZqValueEdit* Edit, uint8_t Code, TParagraph* Ref);
  void FillLineSpacing(TParagraph* Ref);
  // Applies the page "Indents/Spacing" through the attribute operations.
  // With Example the target is the example paragraph, which takes every
  // value; the editor takes only those the user changed. True when the
  // editor's text changed.
  bool ApplyValues(bool Example);
  // The page "Control": true when the paragraph changed.
  bool ApplyControlPage();
  void SetDefaultUnit(TZqEditUnit Unit);
  void LineSpacingTouched();
  void LayOutForOptions();

  QObject* FActivateFilter = nullptr;
  QObject* FExampleFilter = nullptr;
  struct TShown {
    TZqValueEdit* Edit = nullptr;
    QString Text;
    int32_t Value = 0;
    uint8_t Unit = 0;
  };
  TShown FShown[6];
  // The entries of alignment and outline level as the editor gave them.
  int FShownAlignment = -1;
  int FShownOutlineLevel = -1;
  bool FFilling = false;
  bool FLineSpacingChanged = false;
  bool FDeactivated = false;
  bool FLaidOutForOptions = false;
  // The page "Control" had its tab when the form was made.
  bool FParControlTab = true;
};

// The dialog component (the dialog collection's paragraph dialog).
class TZqParagraphPropDlg : public TZqCustomAttrDlg {
public:
  explicit TZqParagraphPropDlg(TComponent* AOwner = nullptr);
  bool Execute() override;

  bool AutoUpdate = false;
  TZqParagraphPropDlgOptions Options;
  TNotifyEvent OnEditTabsClick;
  TNotifyEvent OnSectionPropsClick;
  // The form during a run.
  TZqParagraphProp* dia = nullptr;
  // Runs while the form is up (after it showed); for hosts that drive it.
  std::function<void(TZqParagraphProp&)> OnFormShown;
};
