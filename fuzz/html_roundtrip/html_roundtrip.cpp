// HTML through two saves (fuzz_roundtrip.h): what our HTML writer writes
// must read back the same after a second save. The first byte picks the
// options of the first load (its low bits) and, with the value 8, reads
// and writes every document with the DIV tree, as the HTML reader's
// harness does, and then once more with the DIV tree for the input only:
// what we write of a document read either way must also read back the
// same without it. Our own files load with the plain format.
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
  const TZqFuzzDocumentSetup setup = [divTree](TZqRTFDataCollectionBase& doc) {
    if (divTree) doc.SetFormatOptionsEx2(doc.FormatOptionsEx2() | zqUseDIVTree);
  };
  const char16_t* const first = kFirstFormats[data[0] % kFirstFormatCount];
  ZqFuzzRoundTrip(data + 1, size - 1, first, u"HTML", u"HTML", setup);
  if (divTree) ZqFuzzRoundTrip(data + 1, size - 1, first, u"HTML", u"HTML", setup, nullptr);
  return 0;
}
