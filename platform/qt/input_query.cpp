#include "platform/qt/input_query.h"

#include <QInputDialog>

namespace {

TInputQueryResponder& Responder() {
  static TInputQueryResponder responder;
  return responder;
}

QString ToQString(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

void SetInputQueryResponder(TInputQueryResponder responder) { Responder() = std::move(responder); }

bool InputQuery(const UnicodeString& caption, const UnicodeString& prompt, UnicodeString& value) {
  if (Responder()) {
    UnicodeString answer = value;
    if (!Responder()(TInputBoxRequest{caption, prompt, value}, answer)) return false;
    value = answer;
    return true;
  }
  QInputDialog box;
  box.setInputMode(QInputDialog::TextInput);
  box.setWindowTitle(ToQString(caption));
  box.setLabelText(ToQString(prompt));
  box.setTextValue(ToQString(value));
  if (box.exec() != QDialog::Accepted) return false;
  const QString text = box.textValue();
  value = UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<size_t>(text.size()));
  return true;
}
