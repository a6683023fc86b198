// A paragraph style applied by a command that marks the text changed only
// when it changed.
#pragma once

#include "source/editor/ZqCTRMemo.h"

// Sets the style as the editor's SetActiveStyleName does and tells whether
// the text changed: false where nothing is selected and the cursor
// paragraph had that style already and keeps every value of its own.
bool ZqApplyStyleName(TZqCustomRtfEdit& Editor, const UnicodeString& Value);
