// The first program's window: one top-level window whose only child,
// filling it, is an editor that shows one file in page layout. Ctrl+S
// saves the document back into that file, in the format it was opened in;
// closing the window with unsaved changes asks first.
#pragma once

#include "platform/qt/controls.h"
#include "platform/rtl/types.h"

class TZqRichText;

class TZqMiniEdHost : public TWinControl {
public:
  explicit TZqMiniEdHost(TComponent* AOwner);

  // Opens the file into the editor (the format follows its extension) and
  // titles the window with the file's name. False, with the reason in
  // LastError, when the file cannot be read or holds no document.
  bool Open(const UnicodeString& FileName);
  // Open, and when the file cannot be opened, the reason on standard
  // error (after the application's title) and in an error box captioned
  // with the application's title.
  bool OpenOrTell(const UnicodeString& FileName);
  // Writes the document into the file it came from, in its format, and
  // marks it unchanged. False, with the reason in LastError, when nothing
  // could be written; the file is then as it was.
  bool Save();

  // Closing the window: with unsaved changes the editor asks whether to
  // save them. Yes saves (a save that fails keeps the window and says
  // why), No lets the window close and leaves the file as it is, Cancel
  // keeps the window.
  bool CloseQuery() override;

  TZqRichText& Editor() { return *FEditor; }
  const UnicodeString& FileName() const { return FFileName; }
  const UnicodeString& LastError() const { return FLastError; }

  // The format a file of that name is read and written in: its extension
  // with the dot, or RTF for a name without one.
  static UnicodeString FormatOf(const UnicodeString& FileName);

private:
  void EditorKeyDown(WORD& Key, TShiftState Shift);
  void TellNotSaved();

  TZqRichText* FEditor;  // a child of this window, freed with it
  UnicodeString FFileName;
  UnicodeString FLastError;
};
