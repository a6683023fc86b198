// Every caption of the paragraph, page and border dialogs fits its control
// in every language: a control is at least as wide as its font needs for
// its text, and lies inside its form.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/ZqLngCtr.h"
#include "controls/ZqPageProp.h"
#include "controls/ZqParDlg.h"
#include "controls/ZqParagraphBord.h"

namespace dialog_text_fit_test {

// The width the control's font needs for its caption (with the box of a
// check box or radio button, the frame of a button), or 0 for controls
// without a caption.
int Needed(QWidget* w) {
  const QFontMetrics fm = w->fontMetrics();
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->wordWrap() || label->text().isEmpty() || label->pixmap().cacheKey() != 0) return 0;
    QString text = label->text();
    text.remove(QLatin1Char('&'));
    const QMargins m = label->contentsMargins();
    return fm.horizontalAdvance(text) + m.left() + m.right() + 2 * label->margin();
  }
  if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr) {
    return static_cast<QAbstractButton*>(w)->text().isEmpty() ? 0 : w->sizeHint().width();
  }
  if (auto* button = qobject_cast<QPushButton*>(w)) {
    QString text = button->text();
    if (text.isEmpty()) return 0;
    text.remove(QLatin1Char('&'));
    return fm.horizontalAdvance(text) + 6;
  }
  // A page of a tab control shows its title on its tab.
  if (auto* group = qobject_cast<QGroupBox*>(w);
      group != nullptr && qobject_cast<QStackedWidget*>(w->parentWidget()) == nullptr) {
    QString text = group->title();
    if (text.isEmpty()) return 0;
    text.remove(QLatin1Char('&'));
    return fm.horizontalAdvance(text) + 12;
  }
  return 0;
}

struct Form {
  const char* name;
  std::function<std::unique_ptr<TWinControl>()> create;
};

TEST(DialogTextFit, EveryCaptionFitsInEveryLanguage) {
  const Form forms[] = {
      {"paragraph", [] { return TZqLocalizeForm::Create<TZqParagraphProp>(nullptr); }},
      {"page", [] { return TZqLocalizeForm::Create<TZqPageProp>(nullptr); }},
      {"borders", [] { return TZqLocalizeForm::Create<TZqParagraphBord2>(nullptr); }},
  };
  TZqLanguageControl language;
  language.LoadBuiltInData();
  ZqLangInterface = std::make_unique<TZqLocalizationInterface>(&language);
  ZqLocalizeDialogsOnCreate = true;
  for (const char16_t* code : {u"EN", u"DE", u"FR", u"ES"}) {
    language.SetGlobalLanguage(code);
    for (const Form& f : forms) {
      std::unique_ptr<TWinControl> form = f.create();
      SCOPED_TRACE(QString::fromUtf16(code).toStdString() + " " + f.name);
      form->Widget()->ensurePolished();
      for (QWidget* w : form->Widget()->findChildren<QWidget*>()) {
        const int needed = Needed(w);
        if (needed == 0) continue;
        const std::string what = w->objectName().toStdString() + " \"" +
                                 w->property("text").toString().toStdString() +
                                 w->property("title").toString().toStdString() + "\"";
        EXPECT_GE(w->width(), needed) << what;
        // Nor does the form cut it.
        const QPoint at = w->mapTo(form->Widget(), QPoint(0, 0));
        EXPECT_LE(at.x() + w->width(), form->Width()) << what;
      }
    }
  }
  ZqLangInterface.reset();
  ZqLocalizeDialogsOnCreate = false;
}

}  // namespace dialog_text_fit_test
