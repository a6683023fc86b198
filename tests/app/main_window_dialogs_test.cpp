// The dialogs that the toolbar and the menus open on the text, run from the
// main window on the offscreen platform over a loaded file: a dialog that
// is cancelled, or confirmed without a change, leaves the document, its
// undo steps and the modified mark in the title as they were, also while
// it is open; one confirmed with a change marks the document.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>

#include "controls/ZqBulletDlg.h"
#include "controls/ZqManageHeaderFooter.h"
#include "controls/ZqOneStyleDlg.h"
#include "controls/ZqPageProp.h"
#include "controls/ZqParDlg.h"
#include "controls/ZqParagraphBord.h"
#include "controls/ZqStyleDlg.h"
#include "controls/ZqSymbolDlg.h"
#include "controls/ZqTabDlg.h"
#include "controls/ZqTblDlg.h"
#include "controls/ZqUtil.h"
#include "controls/ZqValueEdit.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqUndoStack.h"
#include "tests/app/main_window_fixture.h"

namespace main_window_dialogs_test {

using main_window_test::MainWindow;
using main_window_test::PumpMainWindow;

// What the user has of the document: its content with every attribute,
// the steps Undo can take back, and the modified mark, in the editor and
// in the window's title.
struct TDocumentState {
  std::string Rtf;
  int32_t UndoSteps = 0;
  bool Modified = false;
  bool TitleMarked = false;
};

// Presses the button of a form whose caption (without its accelerator
// mark) is Caption, in any case. A form without it that may be pressed is
// cancelled, so that the run ends.
void Press(TZqShadedForm& Form, const char* Caption) {
  for (QPushButton* button : Form.Widget()->findChildren<QPushButton*>()) {
    QString text = button->text();
    text.remove(QLatin1Char('&'));
    if (text.compare(QLatin1String(Caption), Qt::CaseInsensitive) == 0 && button->isVisible() &&
        button->isEnabled()) {
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no button " << Caption << " to press on " << Utf8Encode(Form.Caption());
  Form.SetModalResult(mrCancel);
  Form.Close();
}

void Cancel(TZqShadedForm& Form) { Press(Form, "Cancel"); }

using TAnswer = std::function<void(TZqShadedForm&)>;

class MainWindowDialogs : public MainWindow {
protected:
  void SetUp() override {
    MainWindow::SetUp();
    const std::filesystem::path file = std::filesystem::path(ZQ_TEST_DATA_DIR) / "editor/welcome.rtf";
    ASSERT_TRUE(Window->LoadFile(UnicodeString(file.u16string())));
    PumpMainWindow();
    // The cursor in the first line of body text, as after a click there.
    Window->ZqRichText1->SetFocus();
    Window->ZqRichText1->SetSelStart(12);
    PumpMainWindow();
    ASSERT_FALSE(Window->ZqRichText1->Modified());
  }

  TDocumentState State() {
    PumpMainWindow();
    TZqRichText& editor = *Window->ZqRichText1;
    TDocumentState state;
    state.Rtf = Utf8Encode(editor.SaveToString(u"RTF"));
    state.UndoSteps = Window->RTFData->UndoStack()->Count();
    state.Modified = editor.Modified();
    state.TitleMarked = Window->Caption().starts_with(u"*");
    return state;
  }

  // Opens a dialog as the toolbar and the menus do, through the upper
  // pane's request of its kind; once its form is up the state is taken
  // and Answer ends it.
  void Run(TZqCustomAttrDlg& Dlg, TZqCustomRtfEditDialog Kind, const TAnswer& Answer,
           TDocumentState& WhileOpen) {
    bool answered = false;
    AnswerWhenShown(Dlg, Answer, WhileOpen, answered);
    Window->ZqRichText1->OpenDialog(Kind, UnicodeString());
    Settle(Dlg, answered);
  }

  void AnswerWhenShown(TZqCustomAttrDlg& Dlg, const TAnswer& Answer, TDocumentState& WhileOpen,
                       bool& answered) {
    // The caller's answer, state and flag outlive the run.
    const TAnswer* answer = &Answer;
    TDocumentState* whileOpen = &WhileOpen;
    bool* done = &answered;
    Dlg.OnShowDialog = [this, answer, whileOpen, done](TObject* sender) {
      auto* form = dynamic_cast<TZqShadedForm*>(sender);
      ASSERT_NE(form, nullptr);
      if (*done) return;
      *done = true;
      QTimer::singleShot(0, form->Widget(), [this, answer, whileOpen, form] {
        *whileOpen = State();
        (*answer)(*form);
        PumpMainWindow();
      });
    };
  }

  // The same, from the toolbar's button of the command Group and Number,
  // with the steps the editor takes around a command.
  void RunFromToolbar(TZqCustomAttrDlg& Dlg, int32_t Group, int32_t Number, const TAnswer& Answer,
                      TDocumentState& WhileOpen) {
    bool answered = false;
    AnswerWhenShown(Dlg, Answer, WhileOpen, answered);
    TZqSelNr typ = zqtIconSel;
    Window->ZqRichText1->OnToolBarIconSelection(Window->ZqToolbar1, typ, UnicodeString(),
                                                Group, Number, 0);
    Settle(Dlg, answered);
  }

  void Settle(TZqCustomAttrDlg& Dlg, bool& answered) {
    // A form that stays open is answered here.
    PumpMainWindow();
    Dlg.OnShowDialog = nullptr;
    EXPECT_TRUE(answered);
  }
};

void ExpectSame(const TDocumentState& seen, const TDocumentState& before) {
  EXPECT_EQ(seen.Modified, before.Modified);
  EXPECT_EQ(seen.TitleMarked, before.TitleMarked);
  EXPECT_EQ(seen.UndoSteps, before.UndoSteps);
  EXPECT_TRUE(seen.Rtf == before.Rtf) << "the document changed";
}

// Every dialog on the text: opened, it marks nothing; cancelled, and where
// it has OK, confirmed as it came up, the document and its mark are as
// before; a change confirmed is marked, with its undo step.
TEST_F(MainWindowDialogs, CancelOrOkWithoutAChangeLeaveTheDocumentAndItsMark) {
  TZqMiniEd& w = *Window;
  auto ok = [](TZqShadedForm& f) { Press(f, "OK"); };
  struct TCase {
    const char* Name;
    TZqCustomAttrDlg* Dlg;
    TZqCustomRtfEditDialog Kind;
    TAnswer Cancel;
    TAnswer Ok;      // nil: not tried (OK inserts, or needs a style)
    TAnswer Change;  // nil: not tried here
    int32_t ChangeSteps = 1;  // undo steps the change adds
  };
  const TCase cases[] = {
      {"paragraph", w.ZqParagraphPropDlg1.get(), zqdiaParagraphProp, Cancel, ok,
       [](TZqShadedForm& f) {
         auto& form = static_cast<TZqParagraphProp&>(f);
         form.LeftIndent->SetValue(1440);
         Press(f, "OK");
       }},
      {"section page", w.ZqPagePropDlg1.get(), zqdiaSectionPageSetup, Cancel, ok, nullptr},
      {"tabs", w.ZqTabDlg1.get(), zqdiaTabstops, Cancel, ok,
       [](TZqShadedForm& f) {
         auto& form = static_cast<TZqTabDialog&>(f);
         form.veInsertTab->setText(QStringLiteral("2"));
         form.btnInsert->click();
         Press(f, "OK");
       }},
      {"bullets", w.ZqBulletDlg1.get(), zqdiaBulletOutline, Cancel, ok, nullptr},
      {"borders", w.ZqParagraphBorderDlgEx1.get(), zqdiaBorders, Cancel, ok, nullptr},
      {"style sheet", w.ZqStyleDlg1.get(), zqdiaEditStyleSheet, Cancel, ok, nullptr},
      {"current style", w.ZqOneStyleDlg1.get(), zqdiaEditCurrentStyle, Cancel, nullptr, nullptr},
      {"new style", w.ZqOneStyleDlg1.get(), zqdiaCreateNewStyle, Cancel, nullptr, nullptr},
      {"symbol", w.ZqSymbolDlgEx1.get(), zqdiaInsertSymbol,
       Cancel, nullptr, nullptr},
      {"table", w.ZqTableDlg1.get(), zqdiaTable, Cancel, nullptr, nullptr},
      {"headers and footers", w.ZqManageHeaderFooterDlg1.get(), zqdiaManageHeaderFooter,
       [](TZqShadedForm& f) { Press(f, "Close"); }, nullptr, nullptr},
      {"page", w.ZqPagePropDlg1.get(), zqdiaPageSetup, Cancel, ok,
       [](TZqShadedForm& f) {
         auto& form = static_cast<TZqPageProp&>(f);
         form.ML->SetValue(form.ML->Value() + 720);
         Press(f, "OK");
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const TAnswer& answer : {c.Cancel, c.Ok}) {
      if (!answer) continue;
      const TDocumentState before = State();
      TDocumentState whileOpen;
      Run(*c.Dlg, c.Kind, answer, whileOpen);
      {
        SCOPED_TRACE("while open");
        ExpectSame(whileOpen, before);
      }
      ExpectSame(State(), before);
    }
    if (c.Change) {
      const TDocumentState before = State();
      TDocumentState whileOpen;
      Run(*c.Dlg, c.Kind, c.Change, whileOpen);
      const TDocumentState after = State();
      EXPECT_TRUE(after.Modified);
      EXPECT_TRUE(after.TitleMarked);
      EXPECT_TRUE(after.Rtf != before.Rtf) << "nothing changed";
      EXPECT_EQ(after.UndoSteps, before.UndoSteps + c.ChangeSteps);
      // The change undone where it can be, the next case starts from a
      // document that is not marked.
      for (int32_t step = 0; step < c.ChangeSteps; ++step) Window->ZqRichText1->Undo();
      Window->ZqRichText1->SetModified(false);
      PumpMainWindow();
    }
  }
}

// The toolbar's dialog buttons take the steps of a command around the
// dialog: cancelled, the dialog still leaves the document and its mark as
// they were.
TEST_F(MainWindowDialogs, ADialogCancelledFromTheToolbarMarksNothing) {
  TZqMiniEd& w = *Window;
  struct TCase {
    const char* Name;
    TZqCustomAttrDlg* Dlg;
    int32_t Group;
    int32_t Number;
    TAnswer Cancel;
  };
  const TCase cases[] = {
      {"paragraph", w.ZqParagraphPropDlg1.get(), 1792, 3, Cancel},
      {"borders", w.ZqParagraphBorderDlgEx1.get(), 2048, 18, Cancel},
      {"bullets", w.ZqBulletDlg1.get(), 2304, 8, Cancel},
      {"symbol", w.ZqSymbolDlgEx1.get(), 2560, 5, Cancel},
      {"headers and footers", w.ZqManageHeaderFooterDlg1.get(), 2560, 10,
       [](TZqShadedForm& f) { Press(f, "Close"); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDocumentState before = State();
    TDocumentState whileOpen;
    RunFromToolbar(*c.Dlg, c.Group, c.Number, c.Cancel, whileOpen);
    {
      SCOPED_TRACE("while open");
      ExpectSame(whileOpen, before);
    }
    ExpectSame(State(), before);
  }
}

}  // namespace main_window_dialogs_test
