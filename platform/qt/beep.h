// The system's beep. A listener set for tests hears each beep in place of
// the speaker.
#pragma once

#include <functional>

#include "platform/qt/messages.h"

// Sounds the beep of the given kind (MB_OK: the default sound, or an
// MB_ICON* kind); the toolkit has one sound for all of them. True.
bool MessageBeep(UINT type);

// Hears every beep instead of the speaker (empty: the speaker again).
using TBeepListener = std::function<void(UINT type)>;
void SetBeepListener(TBeepListener listener);
