// Field codes as the readers and writers of several formats share them.
#pragma once

#include "platform/rtl/types.h"

// The switches of a table of contents kept with its objects: those of the
// instruction without \h (links to the headings), which the writers add
// themselves, trimmed.
UnicodeString TOCSourceOf(UnicodeString switches);
