/*
 * Decides which restrictions hold for an editor and enciphers the private clipboard copy in place
 * with an RC4 key stream. The process key is just one possible argument to the shared routine.
 */
#include "source/model/ZqRTFSecurity.h"

#include <array>
#include <utility>

TZqSecurityModes ZqGlobalSecurityModes;
UnicodeString ZqInternalClipboardKey;

bool ZqSecurityModeActive(const TZqSecurityModes& Options, int32_t Mode) {
  if (Mode < 0 || Mode > 7) return false;
  const auto mode = static_cast<TZqSecurityMode>(Mode);
  // The two sets are not merged: an editor that opts out of the global settings ignores them
  // completely.
  if (Options.Contains(zqSecDontUseGlobalSettings)) return Options.Contains(mode);
  return ZqGlobalSecurityModes.Contains(mode);
}

bool ZqClipboardCipherWithKey(const UnicodeString& Key, void* Data, int32_t Count) {
  if (Count == 0) return false;
  if (Count < 0 || Data == nullptr) return true;
  // Key schedule over the key's low bytes repeated to 256 (zeros for an
  // empty key, which only happens before the document model has started).
  std::array<uint8_t, 256> s;
  for (int i = 0; i < 256; ++i) s[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (size_t i = 0; i < 256; ++i) {
    // The key index wraps, so a 20-character key starts over at i = 20.
    const uint8_t k = Key.empty() ? 0 : static_cast<uint8_t>(Key[i % Key.size()] & 0xFF);
    j = static_cast<uint8_t>(j + s[i] + k);
    std::swap(s[i], s[j]);
  }
  auto* bytes = static_cast<uint8_t*>(Data);
  uint8_t a = 0;
  uint8_t b = 0;
  for (int32_t n = 0; n < Count; ++n) {
    a = static_cast<uint8_t>(a + 1);
    b = static_cast<uint8_t>(b + s[a]);
    std::swap(s[a], s[b]);
    // XOR undoes itself, so a second call with the same key and count restores the bytes.
    bytes[n] ^= s[static_cast<uint8_t>(s[a] + s[b])];
  }
  return true;
}

bool ZqInternalClipboardCipher(void* Data, int32_t Count) {
  return ZqClipboardCipherWithKey(ZqInternalClipboardKey, Data, Count);
}
