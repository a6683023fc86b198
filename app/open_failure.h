// Why a file could not be opened, told the way a user understands it.
#pragma once

#include "platform/rtl/types.h"

class IZqLocalizationInterface;

// The text of the box shown when a file cannot be opened: the first line
// names the file and says why in plain words (it is missing, empty, of a
// format the program does not read - named where the file's first bytes
// tell it - damaged, or read but impossible to lay out); the technical
// reason of a read failure, when there is one, follows on a second line. The plain texts come from the language data
// ("ZqMiniEd/...") where it has them, else they are English.
UnicodeString ZqOpenFailureText(const UnicodeString& FileName, const UnicodeString& Reason,
                                IZqLocalizationInterface* Language);

// The text of the box shown when the layout of the text shown fails: the
// layout's own messages told in plain words (from the language data
// "ZqMiniEd/..." where it has them); any other message as it is.
UnicodeString ZqLayoutFailureText(const UnicodeString& Message,
                                  IZqLocalizationInterface* Language);
