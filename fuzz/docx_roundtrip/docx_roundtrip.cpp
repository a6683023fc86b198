// DOCX through two saves (fuzz_roundtrip.h): what our DOCX writer writes
// must read back the same after a second save. The first byte picks the
// options of the first load; our own files load with the plain format.
#include "fuzz/fuzz_roundtrip.h"

namespace {

const char16_t* const kFirstFormats[] = {
    u"DOCX",
    u"DOCX-noimages,-nobookmarks",
    u"DOCX-onlybody,-nostyles,-novariables",
    u"DOCX-nopagebreaks,-nonumstyles",
};
constexpr size_t kFirstFormatCount = sizeof(kFirstFormats) / sizeof(kFirstFormats[0]);

}  // namespace

ZQ_FUZZ_TARGET(docx_roundtrip) {
  if (size == 0) return 0;
  ZqFuzzRoundTrip(data + 1, size - 1, kFirstFormats[data[0] % kFirstFormatCount], u"DOCX", u"DOCX",
                  nullptr);
  return 0;
}
