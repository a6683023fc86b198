// The high-level editor's built-in find and replace dialogs: one of each
// for the whole program, owned by the application object and bound to the
// editor that last got the focus.
#pragma once

#include "platform/qt/find_dialogs.h"
#include "platform/rtl/types.h"

class TZqCustomRichText;

class TZqFindDialog : public TFindDialog {
public:
  explicit TZqFindDialog(TComponent* AOwner);
  // Clears the process-wide reference.
  ~TZqFindDialog() override;
  // The editor the handlers work on (nil: none).
  TZqCustomRichText* Editor = nullptr;
};

class TZqReplaceDialog : public TReplaceDialog {
public:
  explicit TZqReplaceDialog(TComponent* AOwner);
  ~TZqReplaceDialog() override;
  TZqCustomRichText* Editor = nullptr;
};

// Whether one line of the face at the size (in points) fits on a page of
// the editor's document, as the layout measures a line: on the tallest
// paper of its sections. When it fits on none, the user is told so once
// and false is answered; the caller then leaves the size as it was, so
// that nothing typed or chosen afterwards is lost to a layout that cannot
// place it. An empty face is not judged.
bool ZqSizeFitsOnAPage(TZqCustomRichText& Editor, const UnicodeString& Face, double Points);

// The built-in dialogs; nil until first shown and after the application
// object freed them.
TZqFindDialog* ZqFindDialog();
TZqReplaceDialog* ZqReplaceDialog();

// How a merge field that the field box inserts shows its name ("%s": the
// name).
extern UnicodeString ZqMergeFieldDisplayFormat;
