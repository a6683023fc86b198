// The XML document format through the document's loading. The first byte
// picks 8-bit or 16-bit input; the rest is the file. What was read is
// written in the format again and that output read back, so every tree the
// reader can build must also save and load.
#include "fuzz/fuzz_target.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

namespace {

const char16_t* const kFormats[] = {u"XML", u"XML-unicode"};

}  // namespace

ZQ_FUZZ_TARGET(xml_format_reader) {
  if (size == 0) return 0;
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  TMemoryStream stream;
  stream.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
  stream.SetPosition(0);
  const char16_t* format = kFormats[data[0] % 2];
  try {
    doc.LoadFromStream(stream, format, false);
  } catch (const EAssertionFailed&) {
    throw;
  } catch (const Exception&) {
    return 0;  // a clean refusal is an answer
  }
  TMemoryStream out;
  doc.SaveToStream(out, format);
  out.SetPosition(0);
  TZqRTFProps againProps;
  TZqRTFDataCollectionBase again(&againProps);
  again.LoadFromStream(out, format, false);
  return 0;
}
