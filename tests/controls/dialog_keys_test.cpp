// Every dialog of the dialog collection by keyboard: Return in a field
// presses the default button, Escape the cancel button, and Alt with an
// underlined letter picks a choice or presses a button at once, also from
// inside a number field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "controls/ZqBulletDlg.h"
#include "controls/ZqFindReplace.h"
#include "controls/ZqManageHeaderFooter.h"
#include "controls/ZqOneStyleDlg.h"
#include "controls/ZqPageProp.h"
#include "controls/ZqParDlg.h"
#include "controls/ZqParagraphBord.h"
#include "controls/ZqStyleDlg.h"
#include "controls/ZqSymbolDlg.h"
#include "controls/ZqTabDlg.h"
#include "controls/ZqTblDlg.h"
#include "controls/ZqValueEdit.h"
#include "platform/qt/dialogs.h"
#include "source/editor/ZqCTRRich.h"
#include "tests/controls/controls_test_support.h"
#include "tests/editor/editor_test_support.h"

namespace dialog_keys_test {

using controls_test::Pump;

// The dialog form on the screen, if one is up.
TZqShadedForm* ShownForm() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    if (auto* form = dynamic_cast<TZqShadedForm*>(TWinControl::FromWidget(top))) return form;
  }
  return nullptr;
}

// The default button, when it can be pressed now (a dialog may keep it
// disabled until a field is filled).
QPushButton* DefaultButton(TZqShadedForm& form) {
  for (QPushButton* button : form.Widget()->findChildren<QPushButton*>())
    if (button->isDefault() && button->isVisible() && button->isEnabled()) return button;
  return nullptr;
}

// The button that gives up: "Cancel", or "Close" where the form stays
// open between uses.
QAbstractButton* CancelButton(TZqShadedForm& form) {
  for (QAbstractButton* button : form.Widget()->findChildren<QAbstractButton*>()) {
    const QString caption = button->text().remove(u'&');
    if (button->isVisible() && (caption == "Cancel" || caption == "Close")) return button;
  }
  return nullptr;
}

// Where a user types a number: the first value edit, else the first text
// field, else the form.
QWidget* NumberField(TZqShadedForm& form) {
  for (TZqValueEdit* edit : form.Widget()->findChildren<TZqValueEdit*>())
    if (edit->isVisible() && edit->isEnabled()) return edit;
  for (QLineEdit* edit : form.Widget()->findChildren<QLineEdit*>())
    if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly()) return edit;
  return form.Widget();
}

// Runs the dialog; once its form is up, Step gets it. A form that is still
// open after the step is closed, so no run waits for ever.
void RunWithForm(TZqCustomAttrDlg& dlg, const std::function<void(TZqShadedForm&)>& step,
                 bool& reached) {
  reached = false;
  int looks = 0;
  std::function<void()> look = [&] {
    TZqShadedForm* form = ShownForm();
    if (form == nullptr) {
      if (++looks < 200) QTimer::singleShot(0, look);
      return;
    }
    reached = true;
    QPointer<QWidget> window = form->Widget();
    step(*form);
    if (window != nullptr && window->isVisible()) {
      form->SetModalResult(mrCancel);
      form->Close();
    }
  };
  QTimer::singleShot(0, look);
  dlg.Execute();
  // A form that stays open after Execute is reached from here.
  for (int i = 0; i < 20 && !reached && looks < 200; ++i) Pump();
  dlg.Close();
  Pump();
}

class DialogKeys : public ::testing::Test {
protected:
  void SetUp() override {
    SetMessageBoxResponder([](const TMessageBoxRequest&) { return IDOK; });
    const std::string body =
        "\\pard One two three\\par\n"
        "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row\n"
        "\\pard Four\\par\n";
    ASSERT_TRUE(editor_test::ShowLoaded(
        Editor,
        editor_test::Document(body, "{\\stylesheet{\\s0 Normal;}{\\s1\\fs40 Heading;}}"), 700,
        500));
    Editor.SetModified(false);
  }
  void TearDown() override { SetMessageBoxResponder(nullptr); }

  struct TDialogCase {
    const char* name;
    std::function<std::unique_ptr<TZqCustomAttrDlg>()> make;
  };
  // The dialogs of the main window's collection that have buttons.
  static std::vector<TDialogCase> Dialogs() {
    return {
        {"Page Layout", [] { return std::make_unique<TZqPagePropDlg>(); }},
        {"Paragraph", [] { return std::make_unique<TZqParagraphPropDlg>(); }},
        {"Tab Stops", [] { return std::make_unique<TZqTabDlg>(); }},
        {"Bullets and Numbering", [] { return std::make_unique<TZqBulletDlg>(); }},
        {"Style Sheet", [] { return std::make_unique<TZqStyleDlg>(); }},
        {"Style", [] { return std::make_unique<TZqOneStyleDlg>(); }},
        {"Borders", [] { return std::make_unique<TZqParagraphBorderDlgEx>(); }},
        {"Symbol",
         [] {
           auto dlg = std::make_unique<TZqSymbolDlgEx>();
           dlg->UseOKButton = true;
           return dlg;
         }},
        {"Table", [] { return std::make_unique<TZqTableDlg>(); }},
        {"Find and Replace", [] { return std::make_unique<TZqSearchReplaceDlg>(); }},
        {"Headers and Footers", [] { return std::make_unique<TZqManageHeaderFooterDlg>(); }},
    };
  }

  TZqRichText Editor{nullptr};
};

// Return in a number or text field presses the default button; a focused
// button other than the default is pressed by Return itself.
TEST_F(DialogKeys, ReturnInAFieldPressesTheDefaultButton) {
  int withDefault = 0;
  for (const TDialogCase& c : Dialogs()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TZqCustomAttrDlg> dlg = c.make();
    dlg->SetEditBox(&Editor);
    bool pressed = false, hadDefault = false, reached = false;
    RunWithForm(*dlg, [&](TZqShadedForm& form) {
      QPushButton* button = DefaultButton(form);
      hadDefault = button != nullptr;
      if (button == nullptr) return;
      QObject::connect(button, &QAbstractButton::clicked, [&] { pressed = true; });
      QWidget* field = NumberField(form);
      field->setFocus();
      QTest::keyClick(field, Qt::Key_Return);
    }, reached);
    ASSERT_TRUE(reached);
    if (!hadDefault) continue;
    ++withDefault;
    EXPECT_TRUE(pressed);
  }
  EXPECT_GE(withDefault, 9);

  // A button with the focus takes Return for itself.
  TZqPagePropDlg page;
  page.SetEditBox(&Editor);
  bool okPressed = false, cancelPressed = false, reached = false;
  RunWithForm(page, [&](TZqShadedForm& form) {
    auto& f = static_cast<TZqPageProp&>(form);
    f.btnCancel->setFocus();
    QObject::connect(f.btnOK, &QAbstractButton::clicked, [&] { okPressed = true; });
    QObject::connect(f.btnCancel, &QAbstractButton::clicked, [&] { cancelPressed = true; });
    QTest::keyClick(f.btnCancel, Qt::Key_Return);
  }, reached);
  EXPECT_TRUE(reached);
  EXPECT_TRUE(cancelPressed);
  EXPECT_FALSE(okPressed);
}

// Escape, wherever the focus is, presses the cancel button and closes the
// form, also one that stays open between uses.
TEST_F(DialogKeys, EscapeInAFieldPressesTheCancelButton) {
  for (const TDialogCase& c : Dialogs()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TZqCustomAttrDlg> dlg = c.make();
    dlg->SetEditBox(&Editor);
    bool pressed = false, closed = false, reached = false;
    RunWithForm(*dlg, [&](TZqShadedForm& form) {
      QAbstractButton* button = CancelButton(form);
      ASSERT_NE(button, nullptr);
      QObject::connect(button, &QAbstractButton::clicked, [&] { pressed = true; });
      QPointer<QWidget> window = form.Widget();
      QWidget* field = NumberField(form);
      field->setFocus();
      QTest::keyClick(field, Qt::Key_Escape);
      Pump();
      // A modal form hides once its loop ends: a result ends it.
      closed = window == nullptr || !window->isVisible() || form.ModalResult() != mrNone;
    }, reached);
    ASSERT_TRUE(reached);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(closed);
  }
}

// Alt with the underlined letter, typed while a number field has the
// focus: "L&andscape" and "P&ortrait" pick the orientation at once, and the
// field keeps its number.
TEST_F(DialogKeys, AltWithTheUnderlinedLetterPicksTheChoice) {
  TZqPagePropDlg page;
  page.SetEditBox(&Editor);
  int afterA = -1, afterO = -1;
  QString width;
  bool reached = false;
  RunWithForm(page, [&](TZqShadedForm& form) {
    auto& f = static_cast<TZqPageProp&>(form);
    width = f.PW->text();
    f.PW->setFocus();
    QTest::keyClick(f.PW, Qt::Key_A, Qt::AltModifier);
    afterA = f.Orientation->ItemIndex();
    QTest::keyClick(f.Orientation, Qt::Key_O, Qt::AltModifier);
    afterO = f.Orientation->ItemIndex();
    EXPECT_EQ(f.PW->text(), width);
    // The choice picked by its letter counts as the user's: OK writes it.
    QTest::keyClick(f.PW, Qt::Key_A, Qt::AltModifier);
    QTest::keyClick(f.PW, Qt::Key_Return);
  }, reached);
  ASSERT_TRUE(reached);
  EXPECT_EQ(afterA, 1);
  EXPECT_EQ(afterO, 0);
  EXPECT_TRUE(Editor.Header()->Landscape());
}

// A button's letter presses it; a letter that several parts underline
// moves the focus from one to the next and presses nothing.
TEST_F(DialogKeys, AltWithALetterOfAButtonPressesIt) {
  TZqTabDlg tabs;
  tabs.SetEditBox(&Editor);
  bool reached = false;
  RunWithForm(tabs, [&](TZqShadedForm& form) {
    auto& f = static_cast<TZqTabDialog&>(form);
    int inserted = 0, deleted = 0;
    QObject::connect(f.btnInsert, &QAbstractButton::clicked, [&] { ++inserted; });
    QObject::connect(f.btnDelete, &QAbstractButton::clicked, [&] { ++deleted; });
    f.veInsertTab->setFocus();
    f.veInsertTab->setText(QStringLiteral("2"));
    ASSERT_TRUE(f.btnInsert->isEnabled());
    QTest::keyClick(f.veInsertTab, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(inserted, 1);
    QTest::keyClick(f.veInsertTab, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(f.AlignmentGroup->ItemIndex(), 1);
    // "&Decimal" and "&Delete" (enabled with the stop chosen after its
    // insertion): the focus goes from one to the other.
    ASSERT_TRUE(f.btnDelete->isEnabled());
    QTest::keyClick(f.Widget()->focusWidget(), Qt::Key_D, Qt::AltModifier);
    QWidget* first = f.Widget()->focusWidget();
    QTest::keyClick(first, Qt::Key_D, Qt::AltModifier);
    QWidget* second = f.Widget()->focusWidget();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first == f.btnDelete || second == f.btnDelete);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(f.AlignmentGroup->ItemIndex(), 1);
  }, reached);
  EXPECT_TRUE(reached);
}

}  // namespace dialog_keys_test
