// The XML document format through the document's loading. The first byte
// picks 8-bit or 16-bit input; the rest is the file. What was read is
// written in the format again and that output read back, so every tree the
// reader can build must also save and load.
#include "fuzz/fuzz_document_load.h"
#include "fuzz/fuzz_target.h"

namespace {

const char16_t* const kFormats[] = {u"XML", u"XML-unicode"};

}  // namespace

ZQ_FUZZ_TARGET(xml_format_reader) {
  ZqFuzzLoadSaveLoad(data, size, kFormats);
  return 0;
}
