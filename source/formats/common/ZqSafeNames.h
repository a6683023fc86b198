// Which outside names a reader may load a picture or style sheet from.
#pragma once

#include "platform/rtl/types.h"

// A plain relative name below the folder of the file being read: never an
// absolute path, a drive, a network share, an address or a step up ("..").
bool IsSafeRelativeName(const UnicodeString& name);

// Whether a data: address (any case) stands in name.
bool IsDataURI(const UnicodeString& name);
