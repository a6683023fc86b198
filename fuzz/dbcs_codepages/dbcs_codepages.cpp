// Bytes of the double-byte code pages (932, 936, 949, 950) read to UTF-16,
// into exact and short buffers, and written back.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"

namespace {

// The selector is masked with 3, so the table must keep at least four entries.
constexpr uint32_t kPages[] = {932, 936, 949, 950};

}  // namespace

ZQ_FUZZ_TARGET(dbcs_codepages) {
  // Without a selector byte there is nothing to pick a page from, and size - 1 below would wrap
  // around.
  if (size == 0) return 0;
  // A first byte of 6 gives index 2, page 949, and its bit 4 turns strict decoding on.
  const uint32_t page = kPages[data[0] & 3];
  const bool strict = data[0] & 4;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const int count = static_cast<int>(size - 1);
  try {
    const uint32_t flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const int needed = MultiByteToWideChar(page, flags, bytes, count, nullptr, 0);
    // Each character takes at least one byte.
    ZQ_FUZZ_CHECK(needed >= 0 && needed <= count);
    // The spare element keeps the buffer non-empty when needed is 0.
    std::vector<char16_t> wide(static_cast<size_t>(needed) + 1);
    const int written = MultiByteToWideChar(page, flags, bytes, count, wide.data(), needed);
    ZQ_FUZZ_CHECK(written == needed);
    // Five units are offered room for two and must be refused with 0. A single unit is left out
    // because 1 / 2 is 0, which asks for the size instead.
    if (needed > 1) {
      std::vector<char16_t> shortBuffer(static_cast<size_t>(needed / 2));
      ZQ_FUZZ_CHECK(MultiByteToWideChar(page, flags, bytes, count, shortBuffer.data(),
                                        needed / 2) == 0);
    }
    bool usedDefault = false;
    const int back = WideCharToMultiByte(page, 0, wide.data(), written, nullptr, 0, nullptr,
                                         &usedDefault);
    std::vector<char> out(static_cast<size_t>(back) + 1);
    WideCharToMultiByte(page, 0, wide.data(), written, out.data(), back, nullptr, &usedDefault);
    const UnicodeString text = CodePageToUnicode(page, std::string_view(bytes, count));
    UnicodeToCodePage(page, text);
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    for (int i = 0; i < count; ++i) IsDBCSLeadByteEx(page, static_cast<uint8_t>(bytes[i]));
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  return 0;
}
