// A paragraph style applied by a command (the style box, the style strip).
#pragma once

#include "source/editor/ZqCTRMemo.h"

// Sets the style as the editor's SetActiveStyleName does. Whether the text
// changed is the document's to tell, from the command's step.
void ZqApplyStyleName(TZqCustomRtfEdit& Editor, const UnicodeString& Value);
