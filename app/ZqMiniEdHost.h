// The first program's window: one top-level window whose only child,
// filling it, is an editor that shows one file in page layout. Ctrl+S
// saves the document back into that file, in the format it was opened in.
#pragma once

#include "platform/qt/controls.h"
#include "platform/rtl/types.h"

class TZqCustomRtfEdit;

class TZqMiniEdHost : public TWinControl {
public:
  explicit TZqMiniEdHost(TComponent* AOwner);

  // Opens the file into the editor (the format follows its extension) and
  // titles the window with the file's name. False, with the reason in
  // LastError, when the file cannot be read or holds no document.
  bool Open(const UnicodeString& FileName);
  // Writes the document into the file it came from, in its format. False,
  // with the reason in LastError, when nothing could be written; the file
  // is then as it was.
  bool Save();

  TZqCustomRtfEdit& Editor() { return *FEditor; }
  const UnicodeString& FileName() const { return FFileName; }
  const UnicodeString& LastError() const { return FLastError; }

  // The format a file of that name is read and written in: its extension
  // with the dot, or RTF for a name without one.
  static UnicodeString FormatOf(const UnicodeString& FileName);

private:
  void EditorKeyDown(WORD& Key, TShiftState Shift);

  TZqCustomRtfEdit* FEditor;  // a child of this window, freed with it
  UnicodeString FFileName;
  UnicodeString FFormat;
  UnicodeString FLastError;
};
