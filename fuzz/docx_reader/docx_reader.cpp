// The DOCX reader through the document's loading, by format name: the
// first byte picks the format options, the rest is the package. Every load
// is saved again as text, which walks the paragraph tree the reader built.
#include "fuzz/fuzz_target.h"

#include "fuzz/fuzz_document_load.h"

namespace {

const char16_t* const kDOCXFormats[] = {
    u"DOCX",
    u"DOCX-noimages,-nobookmarks",
    u"DOCX-onlybody,-nostyles,-novariables",
    u"DOCX-nopagebreaks,-nonumstyles",
};

}  // namespace

ZQ_FUZZ_TARGET(docx_reader) {
  ZqFuzzLoadByFormat(data, size, kDOCXFormats);
  return 0;
}
