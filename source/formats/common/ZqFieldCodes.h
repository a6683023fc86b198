// Field codes as the readers and writers of several formats share them.
#pragma once

#include <vector>

#include "platform/rtl/types.h"

// The switches of a table of contents kept with its objects: those of the
// instruction without \h (links to the headings), which the writers add
// themselves, trimmed.
UnicodeString TOCSourceOf(UnicodeString switches);

// One switch of a field instruction: its key in lower case ("d", "w",
// "pm", or the sign of a general switch such as "*"), its value (given
// after it, as in "\c PNG", or joined to it, as in "\w600") and the switch
// with its value as the instruction writes them.
struct TZqFieldSwitch {
  UnicodeString Key;
  UnicodeString Value;
  UnicodeString Written;
};

// What follows the word of an included picture's field. The file name is
// the first argument that is neither a switch nor a switch's value: in
// double quotes it keeps its blanks, and there a backslash escapes a
// quotation mark; a doubled backslash is one, a lone one stays. The
// switches are all of them, in the order written, wherever they stand.
struct TZqIncludedPictureArguments {
  UnicodeString FileName;
  std::vector<TZqFieldSwitch> Switches;
};
TZqIncludedPictureArguments ZqIncludedPictureArguments(const UnicodeString& Arguments);
