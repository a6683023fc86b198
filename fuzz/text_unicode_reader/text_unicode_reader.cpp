// The UTF-16 text reader through the document's loading. The first byte
// picks the byte order and whether form feeds break pages; the rest is the
// text.
#include "fuzz/fuzz_target.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqReaderWriter.h"

ZQ_FUZZ_TARGET(text_unicode_reader) {
  if (size == 0) return 0;
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  TMemoryStream stream;
  stream.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
  stream.SetPosition(0);
  try {
    const uint32_t options = (data[0] & 2) != 0 ? uint32_t{loANSIFormfeedCode} : 0u;
    doc.LoadFromStream(stream, false, (data[0] & 1) != 0 ? u"UNICODE-bigendian" : u"UNICODE", false,
                       nullptr, u"", u"", u"", options, 0, 0, nullptr, {}, nullptr);
    TMemoryStream out;
    doc.SaveToStream(out, u"UNI");
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
    // A clean refusal is an answer.
  }
  return 0;
}
