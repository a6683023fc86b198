// The UTF-16 text reader through the document's loading. The first byte
// picks the byte order, whether form feeds break pages and whether the
// text is also read through the buffered path; the rest is the text.
#include "fuzz/fuzz_target.h"

#include <string>

#include "fuzz/fuzz_document_load.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqReaderWriter.h"

namespace {

// The saved text of a load, or the message of a clean refusal.
std::string LoadAndSave(TStream& stream, uint8_t selector) {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  try {
    const uint32_t options = (selector & 2) != 0 ? uint32_t{loANSIFormfeedCode} : 0u;
    doc.LoadFromStream(stream, false, (selector & 1) != 0 ? u"UNICODE-bigendian" : u"UNICODE",
                       false, nullptr, u"", u"", u"", options, 0, 0, nullptr, {}, nullptr);
    TMemoryStream out;
    doc.SaveToStream(out, u"UNI");
    return std::string(reinterpret_cast<const char*>(out.Memory()),
                       static_cast<size_t>(out.Size()));
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception& e) {
    return "!" + std::string(e.what());  // a clean refusal is an answer
  }
}

}  // namespace

// The buffered path reads a few bytes at a time and must give the same
// document.
ZQ_FUZZ_TARGET(text_unicode_reader) {
  if (size == 0) return 0;
  TMemoryStream stream;
  stream.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
  stream.SetPosition(0);
  const std::string fromMemory = LoadAndSave(stream, data[0]);
  if ((data[0] & 4) != 0) {
    TZqFuzzChunkStream chunks(data + 1, static_cast<int64_t>(size - 1),
                              1 + static_cast<int64_t>(size % 97));
    if (LoadAndSave(chunks, data[0]) != fromMemory) __builtin_trap();
  }
  return 0;
}
