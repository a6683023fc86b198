// The find and replace dialogs: modeless windows of our own that stay open
// while the user works in the text. The buttons fire the events; nothing
// waits, so tests drive a dialog through its form's fields (found by
// object name) and its buttons.
#pragma once

#include <memory>

#include "platform/qt/controls.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"

class QWidget;

enum TFindOption {
  frDown,
  frFindNext,
  frHideMatchCase,
  frHideWholeWord,
  frHideUpDown,
  frMatchCase,
  frDisableMatchCase,
  frDisableUpDown,
  frDisableWholeWord,
  frReplace,
  frReplaceAll,
  frWholeWord,
  frShowHelp
};
using TFindOptions = TSet<TFindOption, frShowHelp>;

class TFindForm;

// The form's fields: "findText" (line edit), "wholeWord" and "matchCase"
// (check boxes), "up" and "down" (radio buttons); buttons "findNext" and
// "cancel". The replace dialog adds "replaceText", "replace" and
// "replaceAll".
class TFindDialog : public TComponent {
public:
  explicit TFindDialog(TComponent* AOwner = nullptr);
  ~TFindDialog() override;

  // Read from the form while it exists.
  UnicodeString FindText() const;
  void SetFindText(const UnicodeString& value);
  // frDown, frMatchCase and frWholeWord follow the form; frFindNext is
  // set while Find Next fires OnFind, frReplace and frReplaceAll while
  // the replace buttons fire OnReplace.
  TFindOptions Options() const;
  void SetOptions(const TFindOptions& value);

  // Shows the form (made on first use) without waiting; true.
  bool Execute();
  // Hides the form; OnClose fires when it was shown.
  void CloseDialog();
  bool Showing() const;
  // The form's window (made on first use): owner of messages about the
  // search.
  HWND Handle();
  // The form's widget, for tests and for placing the window.
  QWidget* Form();

  // The buttons, as a click on them.
  void ClickFindNext();
  void ClickCancel();

  TNotifyEvent OnFind;
  TNotifyEvent OnClose;
  TNotifyEvent OnShow;

  // Frees the form (made anew when shown again); the texts and options
  // stay. Done for every dialog when the toolkit ends.
  void ReleaseForm();

protected:
  virtual bool IsReplace() const { return false; }
  TFindForm* EnsureForm();
  void ReadForm() const;

  std::unique_ptr<TFindForm> FForm;
  mutable UnicodeString FFindText;
  mutable UnicodeString FReplaceText;
  mutable TFindOptions FOptions{frDown};

  friend class TFindForm;
};

class TReplaceDialog : public TFindDialog {
public:
  explicit TReplaceDialog(TComponent* AOwner = nullptr);

  UnicodeString ReplaceText() const;
  void SetReplaceText(const UnicodeString& value);

  void ClickReplace();
  void ClickReplaceAll();

  TNotifyEvent OnReplace;

protected:
  bool IsReplace() const override { return true; }
  void FireReplace(bool all);
};
