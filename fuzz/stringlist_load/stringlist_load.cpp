// A string list loaded from bytes: a byte-order mark picks UTF-8 or UTF-16,
// else the first byte picks the 8-bit code page. What loads saves and loads
// back unchanged through UTF-16.
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"

namespace {

constexpr uint32_t kPages[] = {CP_ACP, 1252, 1251, 932, 936, 949, 950, CP_UTF8};

}  // namespace

ZQ_FUZZ_TARGET(stringlist_load) {
  if (size == 0) return 0;
  const uint32_t page = kPages[data[0] % (sizeof kPages / sizeof kPages[0])];
  try {
    TMemoryStream input;
    input.Write(data + 1, static_cast<int64_t>(size - 1));
    input.SetPosition(0);
    TStringList lines;
    lines.LoadFromStream(input, page);
    TMemoryStream saved;
    lines.SaveToStream(saved, CP_UTF16LE);
    saved.SetPosition(0);
    TStringList again;
    again.LoadFromStream(saved, page);
    ZQ_FUZZ_CHECK(again.Text() == lines.Text());
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  return 0;
}
