// The native tagged format through the document's loading. The first byte
// picks the format options; the rest is the file. What was read is written
// in the format again and that output read back, so every tree the reader
// can build must also save and load.
#include "fuzz/fuzz_document_load.h"
#include "fuzz/fuzz_target.h"

namespace {

const char16_t* const kFormats[] = {u"QVX", u"QVX-utf8,", u"QVX-onlybody,-nomergefields,",
                                    u"QVX-noimages,-nostyles,"};

}  // namespace

ZQ_FUZZ_TARGET(qvx_reader) {
  ZqFuzzLoadSaveLoad(data, size, kFormats);
  return 0;
}
