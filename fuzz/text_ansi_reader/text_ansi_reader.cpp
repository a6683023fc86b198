// The 8-bit and UTF-8 text reader through the document's loading. The first
// byte picks the format options (plain, UTF-8, two code pages); the rest is
// the text.
#include "fuzz/fuzz_target.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

namespace {

const char16_t* const kFormats[] = {u"ANSI", u"ANSI-utf8", u"ANSI-codepage932",
                                    u"ANSI-codepage1251,-inheritparattr"};

}  // namespace

ZQ_FUZZ_TARGET(text_ansi_reader) {
  if (size == 0) return 0;
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  TMemoryStream stream;
  stream.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
  stream.SetPosition(0);
  try {
    doc.LoadFromStream(stream, kFormats[data[0] % 4], false);
    TMemoryStream out;
    doc.SaveToStream(out, u"ANSI-utf8");
  } catch (const Exception&) {
    // A clean refusal is an answer.
  }
  return 0;
}
