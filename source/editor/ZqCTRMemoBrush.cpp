// The format brush applied to the selection.

#include "source/editor/ZqCTRMemo.h"

void TZqCustomRtfEdit::BrushApply() {
  if (!ZqFormatBrush().Mode.Contains(zqBrushContinue)) BrushEnd();
}
