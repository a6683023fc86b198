// Start-up and shut-down of the editor unit.
#include "source/editor/ZqCTRMemo.h"

void ZqCTRMemoStartup() { LastFocusedEditor = nullptr; }

void ZqCTRMemoShutdown() { LastFocusedEditor = nullptr; }
