// RTF through a round trip: the input is loaded, saved as RTF by our
// writer and the result loaded again. Both loads must hold the same text
// (characters, paragraph ends and their nesting, text objects); a
// difference prints both texts and aborts. The first byte picks the load
// options as in the RTF reader's harness; the second load takes them
// without a code page, since the file written names its own, and without
// reading paragraph ends as line breaks, which the first load did already.
#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_roundtrip.h"

#include <cstdio>
#include <string>

#include "platform/rtl/streams.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "tests/formats/document_text.h"

namespace {

struct TRoundTripFormat {
  const char16_t* first;
  const char16_t* second;
};

const TRoundTripFormat kRoundTripFormats[] = {
    {u"RTF", u"RTF"},
    {u"RTF-codepage1251", u"RTF"},
    {u"RTF-parasnewline,-ignorefontstyles", u"RTF-ignorefontstyles"},
    {u"RTF-codepage932,-nopagebreaks,-ignoresections", u"RTF-nopagebreaks,-ignoresections"},
    {u"RTF-nomergefields,-singlelevelbookmarks,-onlyusedstyles",
     u"RTF-nomergefields,-singlelevelbookmarks,-onlyusedstyles"},
    {u"RTF-hieditfields,-readqvx4fields,-nonumstyles",
     u"RTF-hieditfields,-readqvx4fields,-nonumstyles"},
    {u"RTF-clipboardoperation,-noimages,-nobookmarks",
     u"RTF-clipboardoperation,-noimages,-nobookmarks"},
    {u"RTF-onlybody,-novariables,-nostyles,-ignoreunkownfonts",
     u"RTF-onlybody,-novariables,-nostyles,-ignoreunkownfonts"},
};
constexpr size_t kRoundTripFormatCount = sizeof(kRoundTripFormats) / sizeof(kRoundTripFormats[0]);

}  // namespace

ZQ_FUZZ_TARGET(rtf_roundtrip) {
  if (size == 0) return 0;
  const TRoundTripFormat& format = kRoundTripFormats[data[0] % kRoundTripFormatCount];
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  if (!ZqFuzzRoundTripLoad(doc, data + 1, size - 1, format.first)) return 0;
  const std::string first = document_text::DocumentText(doc);
  TMemoryStream written;
  if (!doc.SaveToStream(written, u"RTF")) return 0;
  TZqRTFProps props2;
  TZqRTFDataCollectionBase reloaded(&props2);
  if (!ZqFuzzRoundTripLoad(reloaded, written.Memory(), static_cast<size_t>(written.Size()),
                     format.second)) {
    std::fprintf(stderr, "our RTF did not load again\n");
    ZQ_FUZZ_CHECK(false);
  }
  const std::string second = document_text::DocumentText(reloaded);
  if (first != second) {
    std::fprintf(stderr, "--- first load\n%s--- after save and load\n%s--- written\n%.*s\n",
                 first.c_str(), second.c_str(), static_cast<int>(written.Size()),
                 reinterpret_cast<const char*>(written.Memory()));
  }
  ZQ_FUZZ_CHECK(first == second);
  return 0;
}
