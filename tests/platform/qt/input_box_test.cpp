// The input box: a responder answers in place of the user; without one the
// real dialog asks, and OK gives the text typed while Cancel gives the
// default.
#include <QInputDialog>
#include <QTimer>

#include "platform/qt/dialogs.h"
#include "tests/platform/qt/qt_test_support.h"

namespace {

// Finds the open input box once the event loop runs, checks what it shows,
// then types into it and accepts or rejects it.
void AnswerOpenInputBox(const QString& typed, bool accept, std::string& shown) {
  QTimer::singleShot(0, [=, &shown] {
    auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      shown = "no box";
      return;
    }
    shown = (box->windowTitle() + "|" + box->labelText() + "|" + box->textValue()).toStdString();
    box->setTextValue(typed);
    if (accept)
      box->accept();
    else
      box->reject();
  });
}

TEST(InputBox, TheResponderAnswersWithWhatWasAsked) {
  std::vector<TInputBoxRequest> asked;
  SetInputBoxResponder([&](const TInputBoxRequest& r) {
    asked.push_back(r);
    return UnicodeString(u"answer");
  });
  EXPECT_EQ(InputBox(u"Caption", u"Prompt:", u"default"), u"answer");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Caption, u"Caption");
  EXPECT_EQ(asked[0].Prompt, u"Prompt:");
  EXPECT_EQ(asked[0].Default, u"default");
  SetInputBoxResponder({});
}

TEST(InputBox, TheDialogGivesTheTypedTextOnOkAndTheDefaultOnCancel) {
  std::string shown;
  AnswerOpenInputBox("typed \u00e4", true, shown);
  EXPECT_EQ(InputBox(u"Name", u"Your name:", u"Ann"), u"typed \u00e4");
  EXPECT_EQ(shown, "Name|Your name:|Ann");

  AnswerOpenInputBox("ignored", false, shown);
  EXPECT_EQ(InputBox(u"Name", u"Your name:", u"Ann"), u"Ann");
  EXPECT_EQ(shown, "Name|Your name:|Ann");
}

}  // namespace
