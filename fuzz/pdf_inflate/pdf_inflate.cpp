// Bytes inflated as the zlib data of a PDF stream under an output cap; what
// comes out deflates and inflates back to itself.
#include <algorithm>

#include "fuzz/fuzz_target.h"
#include "pdf/ZqZLib.h"

ZQ_FUZZ_TARGET(pdf_inflate) {
  const int64_t cap = std::min<int64_t>(static_cast<int64_t>(size) * 64 + 4096, 1 << 22);
  bool capped = false;
  const auto out = DecompressBuf(data, static_cast<int64_t>(size), 0, cap, &capped);
  ZQ_FUZZ_CHECK(static_cast<int64_t>(out.size()) <= cap);
  ZQ_FUZZ_CHECK(!capped || static_cast<int64_t>(out.size()) == cap);
  const int level = size > 0 ? data[0] % 5 : 2;
  const auto packed = CompressBuf(out.data(), static_cast<int64_t>(out.size()), level);
  const auto back = DecompressBuf(packed.data(), static_cast<int64_t>(packed.size()), 0,
                                  static_cast<int64_t>(out.size()));
  ZQ_FUZZ_CHECK(back == out);
  return 0;
}
