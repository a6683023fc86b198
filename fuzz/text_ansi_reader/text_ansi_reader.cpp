// The 8-bit and UTF-8 text reader through the document's loading. The first
// byte picks the format options (plain, UTF-8, two code pages) and whether
// the text is also read through the buffered path (which must build the
// same); the rest is the text.
#include "fuzz/fuzz_target.h"

#include "fuzz/fuzz_document_load.h"

namespace {

const char16_t* const kFormats[] = {u"ANSI", u"ANSI-utf8", u"ANSI-codepage932",
                                    u"ANSI-codepage1251,-inheritparattr"};

}  // namespace

ZQ_FUZZ_TARGET(text_ansi_reader) {
  ZqFuzzLoadByFormat(data, size, kFormats, u"ANSI-utf8", true);
  return 0;
}
