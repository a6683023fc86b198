/*
 * Asks for one or more lines of text, through a responder if one is set and otherwise through a
 * modal Qt dialog. Each form of InputQuery has its own responder, kept for the whole process. The
 * caller's strings are written only after an OK, so a refusal leaves them as they were.
 */
#include "platform/qt/input_query.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>

#include <stdexcept>

#include "platform/qt/dialogs.h"

namespace {

TInputQueryResponder& Responder() {
  static TInputQueryResponder responder;
  return responder;
}

TInputQueryLinesResponder& LinesResponder() {
  static TInputQueryLinesResponder responder;
  return responder;
}

QString ToQString(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

void SetInputQueryResponder(TInputQueryResponder responder) { Responder() = std::move(responder); }

bool InputQuery(const UnicodeString& caption, const UnicodeString& prompt, UnicodeString& value) {
  if (Responder()) {
    // The responder edits a copy, so whatever it wrote is dropped when it answers false.
    UnicodeString answer = value;
    if (!Responder()(TInputBoxRequest{caption, prompt, value}, answer)) return false;
    value = answer;
    return true;
  }
  const TKeyboardReturn keyboardBack;
  QInputDialog box;
  box.setInputMode(QInputDialog::TextInput);
  box.setWindowTitle(ToQString(caption));
  box.setLabelText(ToQString(prompt));
  box.setTextValue(ToQString(value));
  if (box.exec() != QDialog::Accepted) return false;
  const QString text = box.textValue();
  // size() counts UTF-16 units, so a character outside the basic plane adds two.
  value = UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<size_t>(text.size()));
  return true;
}

void SetInputQueryLinesResponder(TInputQueryLinesResponder responder) {
  LinesResponder() = std::move(responder);
}

bool InputQuery(const UnicodeString& caption, const std::vector<UnicodeString>& prompts,
                std::vector<UnicodeString>& values) {
  // Checked ahead of both paths, because the dialog indexes values by the prompt's position.
  if (prompts.size() != values.size()) {
    throw std::invalid_argument("InputQuery: prompts and values differ in number");
  }
  if (LinesResponder()) {
    std::vector<UnicodeString> answers = values;
    // A wrong number of lines counts as Cancel: two prompts answered with three strings return
    // false and leave values alone.
    if (!LinesResponder()(caption, prompts, answers) || answers.size() != values.size()) {
      return false;
    }
    values = answers;
    return true;
  }
  const TKeyboardReturn keyboardBack;
  QDialog box;
  box.setWindowTitle(ToQString(caption));
  auto* form = new QFormLayout(&box);
  std::vector<QLineEdit*> lines;
  for (size_t i = 0; i < prompts.size(); ++i) {
    // The box owns the line edits and deletes them, so the pointers in lines hold until the
    // function returns.
    auto* line = new QLineEdit(ToQString(values[i]), &box);
    form->addRow(ToQString(prompts[i]), line);
    lines.push_back(line);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  form->addRow(buttons);
  if (box.exec() != QDialog::Accepted) return false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const QString text = lines[i]->text();
    values[i] = UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()),
                              static_cast<size_t>(text.size()));
  }
  return true;
}
