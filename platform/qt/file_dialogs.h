// The open and save dialogs over the toolkit's file dialog. Filters are
// given as "description|pattern;pattern|description|pattern..." and each
// pattern matches names in either case. A responder set for tests answers
// in place of the user, so nothing waits for one.
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"

enum TOpenOption {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoLongNames,
  ofOldStyleDialog,
  ofNoDereferenceLinks,
  ofEnableIncludeNotify,
  ofEnableSizing,
  ofDontAddToRecent,
  ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption, ofForceShowHidden>;

// What a file dialog asks. FilterIndex counts the filter's entries from 1.
struct TFileDialogRequest {
  bool Save = false;
  UnicodeString Title;
  UnicodeString InitialDir;
  UnicodeString FileName;
  UnicodeString Filter;
  int FilterIndex = 1;
  UnicodeString DefaultExt;
  TOpenOptions Options;
};

// Answers OK (true) with the chosen file and the entry of the filter it
// was chosen under, or Cancel (false).
using TFileDialogResponder = std::function<bool(const TFileDialogRequest& request,
                                                UnicodeString& FileName, int& FilterIndex)>;
void SetFileDialogResponder(TFileDialogResponder responder);

// The toolkit's name filters of a filter text: "desc (*.A *.a *.B *.b)"
// for each entry; "*.*" becomes "*" so that names without a dot match.
std::vector<UnicodeString> FileDialogNameFilters(const UnicodeString& filter);

// The extension a save dialog gives a name typed without one, in lower
// case and without its dot: that of the filter entry chosen (1-based)
// where its first pattern names one, else the default extension's ("*.PDF"
// and ".pdf" both give "pdf"); nothing without a default extension.
UnicodeString FileDialogDefaultSuffix(const UnicodeString& filter, int filterIndex,
                                      const UnicodeString& defaultExt);
// The name with ".suffix" appended when its last part has no dot.
UnicodeString FileNameWithSuffix(const UnicodeString& fileName, const UnicodeString& suffix);

class TOpenDialog : public TComponent {
public:
  explicit TOpenDialog(TComponent* AOwner = nullptr);

  UnicodeString Title;
  UnicodeString InitialDir;
  // The file chosen; where the dialog starts (a name or a full path).
  UnicodeString FileName;
  UnicodeString Filter;
  // The entry of Filter shown first and, after OK, the one chosen under;
  // values outside the entries show the first.
  int FilterIndex = 1;
  // A save dialog appends an extension to a name typed without one (see
  // FileDialogDefaultSuffix); no extension is added while this is empty.
  UnicodeString DefaultExt;
  TOpenOptions Options{ofHideReadOnly, ofEnableSizing};

  // False when cancelled; on OK FileName and FilterIndex hold the choice.
  virtual bool Execute();

protected:
  bool FSave = false;
};

class TSaveDialog : public TOpenDialog {
public:
  explicit TSaveDialog(TComponent* AOwner = nullptr);
};
