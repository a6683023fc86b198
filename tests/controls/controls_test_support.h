// Shared by the controls tests: a sample dialog component with its form,
// run offscreen and answered by a step the test gives while the form is up.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/qt/message_queue.h"
#include "controls/ZqUtil.h"
#include "controls/ZqValueEdit.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqRTEDefsConsts.h"

namespace controls_test {

inline QString Q(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

inline UnicodeString U(const QString& s) {
  return UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()),
                       static_cast<size_t>(s.size()));
}

inline void Pump() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

// A dialog form with the kinds of parts the language data addresses: a
// label that ends with a colon, a button pair, a radio group, a check
// box, a value edit and a menu.
class TSampleForm : public TZqShadedForm {
public:
  explicit TSampleForm(TComponent* AOwner, bool dontLocalize = false) : TZqShadedForm(AOwner) {
    DontLocalize = dontLocalize;
    SetName(u"ZqSampleDialog");
    SetCaption(u"Sample");
    QWidget* w = Widget();
    WidthLabel = new QLabel(QStringLiteral("Width:"), w);
    WidthLabel->setObjectName(QStringLiteral("WidthLabel"));
    WidthLabel->setToolTip(QStringLiteral("The width"));
    Title = new QLabel(QStringLiteral("Title"), w);
    Title->setObjectName(QStringLiteral("Title"));
    Edit = new TZqValueEdit(w);
    Edit->setObjectName(QStringLiteral("WidthEdit"));
    Edit->move(10, 40);
    Group = new TZqRadioGroup(w);
    Group->setObjectName(QStringLiteral("AlignmentGroup"));
    Group->setTitle(QStringLiteral("Alignment"));
    for (const char16_t* item : {u"&Left", u"&Right", u"&Center", u"&Decimal", u"&Bar"}) {
      Group->AddItem(item);
    }
    Group->move(10, 70);
    OkButton = new QPushButton(QStringLiteral("OK"), w);
    OkButton->setObjectName(QStringLiteral("OKButton"));
    OkButton->move(200, 10);
    QObject::connect(OkButton, &QPushButton::clicked, [this] { SetModalResult(mrOk); });
    CancelButton = new QPushButton(QStringLiteral("Cancel"), w);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->move(200, 40);
    QObject::connect(CancelButton, &QPushButton::clicked, [this] { SetModalResult(mrCancel); });
    SetBounds(0, 0, 320, 200);
  }
  QLabel* WidthLabel;
  QLabel* Title;
  TZqValueEdit* Edit;
  TZqRadioGroup* Group;
  QPushButton* OkButton;
  QPushButton* CancelButton;
};

// A dialog of the tab dialog's kind over the sample form. While the form
// is up, Answer runs once (after the form showed) and must end the run.
class TSampleDlg : public TZqCustomAttrDlg {
public:
  explicit TSampleDlg(TComponent* AOwner = nullptr) : TZqCustomAttrDlg(AOwner) {
    FImplementsID = 4;
  }
  bool Execute() override {
    return RunDialog(
        [this](TZqCustomAttrDlg* owner) {
          ++FormsMade;
          return TZqLocalizeForm::Create<TSampleForm>(owner, DontLocalizeForm);
        },
        [this](TZqShadedForm& form, TZqCustomRtfEdit* editor) {
          RunEditor = editor;
          if (Fill) Fill(static_cast<TSampleForm&>(form));
          auto* sample = static_cast<TSampleForm*>(&form);
          form.OnShow = [this, sample](TObject*) {
            ++Shown;
            Left = sample->Left();
            Top = sample->Top();
            Width = sample->Width();
            Height = sample->Height();
            ParamsSeen = OnShowParams();
            EditBoxSeen = EditBox();
            HadXY = HasXY();
            ParentSeen = ParentWnd();
            if (Answer) {
              QTimer::singleShot(0, sample->Widget(), [this, sample] { Answer(*sample); });
            }
          };
        });
  }
  std::function<void(TSampleForm&)> Fill;
  bool DontLocalizeForm = false;
  std::function<void(TSampleForm&)> Answer;
  int FormsMade = 0;
  int Shown = 0;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool HadXY = false;
  HWND ParentSeen = nullptr;
  UnicodeString ParamsSeen;
  TZqCustomRtfEdit* EditBoxSeen = nullptr;
  TZqCustomRtfEdit* RunEditor = nullptr;
};

// A dialog of the paragraph dialog's kind.
class TOtherDlg : public TZqCustomAttrDlg {
public:
  TOtherDlg() : TZqCustomAttrDlg(nullptr) { FImplementsID = 5; }
};

// Runs a dialog component whose form is handed to answer once it is up;
// answer must end the run. Checks that the form came up and was freed.
template <class TDialog, class TForm>
bool RunAnswered(TDialog& Dlg, const std::function<void(TForm&)>& answer) {
  bool answered = false;
  Dlg.OnFormShown = [&](TForm& form) {
    answered = true;
    answer(form);
    Pump();
  };
  const bool result = Dlg.Execute();
  EXPECT_TRUE(answered);
  EXPECT_EQ(Dlg.dia, nullptr);
  return result;
}

// Keeps the process-wide texts and the measure unit that a language
// switch changes, and puts them back at the end of a test.
class TSavedTexts {
public:
  TSavedTexts() {
    for (int i = 0; i < ZqVCLStringCount; ++i) FTexts[i] = GetVCLString(static_cast<TZqVCLString>(i));
    for (int i = 0; i < ZqPagePropertyKindCount; ++i)
      FKinds[i] = GetBlockKindName(static_cast<TZqPagePropertyKind>(i));
    for (int i = 0; i < ZqPagePropertyRangeCount; ++i)
      FRanges[i] = GetPageRangeName(static_cast<TZqPagePropertyRange>(i));
    FUnit = ZqDefaultMeasureUnit;
  }
  ~TSavedTexts() {
    for (int i = 0; i < ZqVCLStringCount; ++i) {
      // The combined filter is made from the others.
      if (i != meFilter) SetVCLString(static_cast<TZqVCLString>(i), FTexts[i]);
    }
    for (int i = 0; i < ZqPagePropertyKindCount; ++i)
      SetBlockKindName(static_cast<TZqPagePropertyKind>(i), FKinds[i]);
    for (int i = 0; i < ZqPagePropertyRangeCount; ++i)
      SetPageRangeName(static_cast<TZqPagePropertyRange>(i), FRanges[i]);
    ZqDefaultMeasureUnit = FUnit;
  }

private:
  std::array<UnicodeString, ZqVCLStringCount> FTexts;
  std::array<UnicodeString, ZqPagePropertyKindCount> FKinds;
  std::array<UnicodeString, ZqPagePropertyRangeCount> FRanges;
  uint8_t FUnit;
};

}  // namespace controls_test
