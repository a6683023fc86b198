// The RTF reader through the document's loading, by format name, so it
// fuzzes whichever RTF reader is registered. The first byte picks the
// format options and whether the file is also read through the buffered
// path (which must build the same); the rest is the file. Every load is
// saved again as text, which walks the paragraph tree the reader built.
#include "fuzz/fuzz_target.h"

#include "fuzz/fuzz_document_load.h"

namespace {

const char16_t* const kRTFFormats[] = {
    u"RTF",
    u"RTF-codepage1251",
    u"RTF-parasnewline,-ignorefontstyles",
    u"RTF-codepage932,-nopagebreaks,-ignoresections",
    u"RTF-nomergefields,-singlelevelbookmarks,-onlyusedstyles",
    u"RTF-hieditfields,-readqvx4fields,-nonumstyles",
    u"RTF-clipboardoperation,-noimages,-nobookmarks",
    u"RTF-onlybody,-novariables,-nostyles,-ignoreunkownfonts",
};

}  // namespace

ZQ_FUZZ_TARGET(rtf_reader) {
  ZqFuzzLoadByFormat(data, size, kRTFFormats, u"ANSI-utf8", true);
  return 0;
}
