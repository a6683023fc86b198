// Start-up and shut-down of the document model unit.
#pragma once

void ZqRTEDefsStartup();
void ZqRTEDefsShutdown();
