// HTML through two saves (fuzz_roundtrip.h): what our HTML writer writes
// must read back the same after a second save. The first byte picks the
// options of the first load (its low bits) and, with the value 8, reads
// and writes every document with the DIV tree, as the HTML reader's
// harness does; our own files load with the plain format.
#include "fuzz/fuzz_roundtrip.h"

namespace {

const char16_t* const kFirstFormats[] = {
    u"HTML",
    u"HTML-utf8",
    u"HTML-nospanobjects,-ignorespan,-ignoreemptyspan",
    u"HTML-onlyinbodytag,-utf8",
};
constexpr size_t kFirstFormatCount = sizeof(kFirstFormats) / sizeof(kFirstFormats[0]);

}  // namespace

ZQ_FUZZ_TARGET(html_roundtrip) {
  if (size == 0) return 0;
  const bool divTree = (data[0] & 8) != 0;
  ZqFuzzRoundTrip(data + 1, size - 1, kFirstFormats[data[0] % kFirstFormatCount], u"HTML", u"HTML",
                  [divTree](TZqRTFDataCollectionBase& doc) {
                    if (divTree) doc.SetFormatOptionsEx2(doc.FormatOptionsEx2() | zqUseDIVTree);
                  });
  return 0;
}
