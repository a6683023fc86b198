/*
 * Checks the stream cipher used for clipboard data and how security options are resolved between
 * an editor and the process. The cipher changes the buffer in place, and calling it again with the
 * same key restores the data. The variant without a key argument needs start-up to have filled
 * ZqInternalClipboardKey first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/model/ZqRTFSecurity.h"

namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Takes two digits per byte; an odd digit at the end is dropped.
std::vector<uint8_t> Hex(std::string_view hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

TEST(ClipboardCipher, MatchesPublishedStreamCipherVectors) {
  struct Case {
    // Each 16-bit character supplies one key byte here; feeding in both of its bytes would not
    // give these RC4 results.
    const char16_t* key;
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      {u"Key", "Plaintext", "BBF316E8D940AF0AD3"},
      {u"Wiki", "pedia", "1021BF0420"},
      {u"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = Bytes(c.plain);
    EXPECT_TRUE(ZqClipboardCipherWithKey(c.key, data.data(), static_cast<int32_t>(data.size())));
    EXPECT_EQ(data, Hex(c.cipher)) << c.plain;
    // The same call deciphers.
    ZqClipboardCipherWithKey(c.key, data.data(), static_cast<int32_t>(data.size()));
    EXPECT_EQ(data, Bytes(c.plain));
  }
}

TEST(ClipboardCipher, ProcessKeyRoundTripsAndCountsAreChecked) {
  ASSERT_EQ(ZqInternalClipboardKey.size(), 20u);
  std::vector<uint8_t> original(1000);
  // The cast wraps at 256, so i = 37 gives 259 - 256 = 3.
  for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> first = original;
  std::vector<uint8_t> second = original;
  ASSERT_TRUE(ZqInternalClipboardCipher(first.data(), 1000));
  ASSERT_TRUE(ZqInternalClipboardCipher(second.data(), 1000));
  EXPECT_NE(first, original);
  EXPECT_EQ(first, second);  // every call starts a fresh key schedule
  ZqInternalClipboardCipher(first.data(), 1000);
  EXPECT_EQ(first, original);

  std::vector<uint8_t> untouched = original;
  // The result does not tell whether data changed: 0 returns false and -5 returns true, yet
  // neither touches the buffer.
  EXPECT_FALSE(ZqInternalClipboardCipher(untouched.data(), 0));
  EXPECT_TRUE(ZqInternalClipboardCipher(untouched.data(), -5));
  EXPECT_EQ(untouched, original);
}

TEST(SecurityModes, EditorOptionsOrProcessDefaults) {
  // The defaults belong to the whole process and are put back at the end. The checks between are
  // EXPECT ones, which do not leave the test early.
  const TZqSecurityModes saved = ZqGlobalSecurityModes;
  ZqGlobalSecurityModes = TZqSecurityModes{zqSecNoPrintDialog};
  const TZqSecurityModes own{zqSecDontAllowCopy};
  // Without zqSecDontUseGlobalSettings the editor's own options are ignored.
  EXPECT_FALSE(ZqSecurityModeActive(own, zqSecDontAllowCopy));
  EXPECT_TRUE(ZqSecurityModeActive(own, zqSecNoPrintDialog));
  const TZqSecurityModes ownOnly{zqSecDontUseGlobalSettings, zqSecDontAllowCopy};
  EXPECT_TRUE(ZqSecurityModeActive(ownOnly, zqSecDontAllowCopy));
  EXPECT_FALSE(ZqSecurityModeActive(ownOnly, zqSecNoPrintDialog));
  EXPECT_FALSE(ZqSecurityModeActive(ownOnly, 8));
  ZqGlobalSecurityModes = saved;
}

}  // namespace
