// The find and replace windows by keyboard, as every dialog: Return in a
// text field presses the default button, a focused button takes Return
// itself, Escape presses Cancel, and Alt with an underlined letter presses
// a button, ticks a box or goes to the field its label names.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <vector>

#include "platform/qt/find_dialogs.h"
#include "tests/platform/qt/qt_test_support.h"

namespace dialog_keys_test {

template <typename T>
T* Part(QWidget& form, const char* name) {
  T* part = form.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(part, nullptr) << name;
  return part;
}

TEST(DialogKeys, TheReplaceWindowAnswersReturnEscapeAndItsLetters) {
  TReplaceDialog dialog;
  dialog.SetFindText(u"a");
  std::vector<TFindOptions> fired;
  dialog.OnFind = [&](TObject*) { fired.push_back(dialog.Options()); };
  dialog.OnReplace = [&](TObject*) { fired.push_back(dialog.Options()); };
  int closed = 0;
  dialog.OnClose = [&](TObject*) { ++closed; };
  ASSERT_TRUE(dialog.Execute());
  QWidget& form = *dialog.Form();
  auto* findText = Part<QLineEdit>(form, "findText");
  auto* replaceText = Part<QLineEdit>(form, "replaceText");
  ASSERT_TRUE(findText != nullptr && replaceText != nullptr);

  // Return in the text field: Find Next, the default button.
  findText->setFocus();
  QTest::keyClick(findText, Qt::Key_Return);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_TRUE(fired[0].Contains(frFindNext));

  // "Match &case" ticks at once, and the field keeps its text.
  QTest::keyClick(findText, Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(Part<QCheckBox>(form, "matchCase")->isChecked());
  EXPECT_EQ(findText->text(), QStringLiteral("a"));
  // "Re&place with:" takes the keyboard to its field.
  QTest::keyClick(findText, Qt::Key_P, Qt::AltModifier);
  EXPECT_EQ(form.focusWidget(), replaceText);
  // "Replace &All" is pressed by its letter.
  QTest::keyClick(replaceText, Qt::Key_A, Qt::AltModifier);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_TRUE(fired[1].Contains(frReplaceAll));
  EXPECT_TRUE(fired[1].Contains(frMatchCase));

  // A focused button takes Return for itself.
  auto* replace = Part<QPushButton>(form, "replace");
  replace->setFocus();
  QTest::keyClick(replace, Qt::Key_Return);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_TRUE(fired[2].Contains(frReplace) && !fired[2].Contains(frReplaceAll));

  // Escape is Cancel.
  QTest::keyClick(replaceText, Qt::Key_Escape);
  EXPECT_FALSE(dialog.Showing());
  EXPECT_EQ(closed, 1);
}

}  // namespace dialog_keys_test
