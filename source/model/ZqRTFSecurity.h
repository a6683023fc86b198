// Security options of editors and the cipher of the editor's private
// clipboard copy.
#pragma once

#include <cstdint>

#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"

enum TZqSecurityMode : uint8_t {
  zqSecDontUseGlobalSettings,
  zqSecDontAllowPaste,
  zqSecDontAllowCopy,
  zqSecOnlyInternalClipboard,
  zqSecNoSaveDialog,
  zqSecNoLoadDialog,
  zqSecNoPrintDialog
};
using TZqSecurityModes = TSet<TZqSecurityMode, 7>;

// The process-wide default options (empty unless the host program fills
// them), used by editors whose options lack zqSecDontUseGlobalSettings.
extern TZqSecurityModes ZqGlobalSecurityModes;

// The key of the private clipboard copy: 20 characters from "A" (65) to
// code 96, made anew by every process at start-up and never stored.
extern UnicodeString ZqInternalClipboardKey;

// Whether Mode is in force: in Options when they contain
// zqSecDontUseGlobalSettings, else in the process-wide defaults. Modes above
// 7 are never in force.
bool ZqSecurityModeActive(const TZqSecurityModes& Options, int32_t Mode);

// Enciphers or deciphers Count bytes in place with the process key (the
// same call does both). Count 0 does nothing and answers false; a negative
// count changes nothing and answers true.
bool ZqInternalClipboardCipher(void* Data, int32_t Count);
// The same with an explicit key (the process key is one such key).
bool ZqClipboardCipherWithKey(const UnicodeString& Key, void* Data, int32_t Count);
