// The click watch's decision as the editor's click handling sees it: a
// click held back to wait for a second press is decided some time after
// its press, by its timer, a key, a move or the next press.
#pragma once

class TZqCustomRtfEdit;

// Whether the editor is deciding a click its watch held back.
bool ZqDecidingWatchedClick(const TZqCustomRtfEdit* Editor);
