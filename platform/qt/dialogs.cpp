/*
 * Shows modal message and text-entry boxes through Qt and translates Win32-style flags and answers
 * to and from Qt's buttons. Each of the two kinds first asks a replaceable responder; when one is
 * set, its answer is returned and no box is made. Otherwise the box runs its own event loop until
 * it closes, so the caller blocks. Around a message box, a scoped object remembers the focused
 * control and active window and gives the keyboard back afterwards.
 */
#include "platform/qt/dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "platform/qt/controls.h"
#include "platform/qt/message_queue.h"
#include "platform/qt/qt_internal.h"

namespace {

// Built on first use, so a responder can be set even while other statics are still being
// initialized.
TMessageBoxResponder& Responder() {
  static TMessageBoxResponder responder;
  return responder;
}

TInputBoxResponder& InputResponder() {
  static TInputBoxResponder responder;
  return responder;
}

QString ToQString(const UnicodeString& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// The answer when no button was clicked, and the one Escape gives: MB_YESNO has no Cancel, so it
// yields IDNO.
int ClosedAnswer(UINT buttons) {
  switch (buttons) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
  }
}

}  // namespace

// The control that had the keyboard and the active window.
struct TKeyboardReturn::TBefore {
  HWND Focus = nullptr;
  // Becomes null if the window is destroyed while the box is open; the raw handle above has no
  // such guard and is looked up again before use.
  QPointer<QWidget> Window;
};

TKeyboardReturn::TKeyboardReturn()
    : FBefore(std::make_unique<TBefore>(TBefore{GetFocus(), QApplication::activeWindow()})) {}

TKeyboardReturn::~TKeyboardReturn() {
  try {
    TWinControl* control = ControlOfHandle(FBefore->Focus);
    // A control that can't take the focus now is dropped, and the remembered window comes forward
    // instead.
    if (control != nullptr && !control->CanFocus()) control = nullptr;
    // The window comes forward whatever the toolkit believes now: it
    // learns of the closed window's keyboard going only later.
    QWidget* window = control != nullptr && control->Widget() != nullptr
                          ? control->Widget()->window()
                          : FBefore->Window.data();
    // Another modal dialog still open keeps its place: only that dialog's own window may be
    // activated, and none while a popup is open.
    QWidget* modal = QApplication::activeModalWidget();
    if (window != nullptr && window->isVisible() && !window->isMinimized() &&
        (modal == nullptr || modal == window) && QApplication::activePopupWidget() == nullptr) {
      window->activateWindow();
    }
    if (control != nullptr) control->SetFocus();
  } catch (...) {
    // A focus handler that fails leaves the keyboard where it is; the
    // window that closed has done its work.
  }
}

void SetMessageBoxResponder(TMessageBoxResponder responder) {
  Responder() = std::move(responder);
}

int MessageBox(HWND owner, const UnicodeString& text, const UnicodeString& caption, UINT type) {
  TMessageBoxRequest request{owner, text, caption, type};
  // The low four bits choose the buttons and the next four the icon: MB_YESNO | MB_ICONQUESTION is
  // 0x24, giving 0x04 here and 0x20 below.
  const UINT buttons = type & 0x0F;
  if (Responder()) return Responder()(request);

  QWidget* parent = nullptr;
  if (IsWindow(owner)) parent = static_cast<TWinControl*>(owner)->Widget();
  // Declared before the box so that it is destroyed after it: the keyboard returns once the box is
  // gone.
  const TKeyboardReturn keyboardBack;
  QMessageBox box(parent);
  box.setText(ToQString(text));
  box.setWindowTitle(ToQString(caption));
  switch (type & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  if (type & MB_TASKMODAL) box.setWindowModality(Qt::ApplicationModal);
  struct TButton {
    QMessageBox::StandardButton Button;
    int Id;
  };
  std::vector<TButton> set;
  switch (buttons) {
    case MB_OKCANCEL: set = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: set = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_YESNOCANCEL:
      set = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    default: set = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::StandardButtons standard;
  for (const TButton& b : set) standard |= b.Button;
  box.setStandardButtons(standard);
  // The first entry of the set is the default, so the order of the lists above matters.
  box.setDefaultButton(set.front().Button);
  const int closedId = ClosedAnswer(buttons);
  for (const TButton& b : set)
    if (b.Id == closedId) box.setEscapeButton(b.Button);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  // With no clicked button nothing matches, and the closed answer is returned.
  for (const TButton& b : set)
    if (clicked != nullptr && clicked == box.button(b.Button)) return b.Id;
  return closedId;
}

void ShowMessage(const UnicodeString& text) {
  MessageBox(nullptr, text, Application().Title(), MB_OK);
}

void SetInputBoxResponder(TInputBoxResponder responder) {
  InputResponder() = std::move(responder);
}

UnicodeString InputBox(const UnicodeString& caption, const UnicodeString& prompt,
                       const UnicodeString& defaultText) {
  if (InputResponder()) return InputResponder()(TInputBoxRequest{caption, prompt, defaultText});
  QInputDialog box;
  box.setInputMode(QInputDialog::TextInput);
  box.setWindowTitle(ToQString(caption));
  box.setLabelText(ToQString(prompt));
  box.setTextValue(ToQString(defaultText));
  // Cancelling returns the default text, so the caller can't tell it from accepting that text
  // unchanged.
  if (box.exec() != QDialog::Accepted) return defaultText;
  // Kept in a variable because utf16() points into the string's own storage, which must last
  // through the copy.
  const QString text = box.textValue();
  return UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()),
                       static_cast<size_t>(text.size()));
}
