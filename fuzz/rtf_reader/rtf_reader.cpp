// The RTF reader through the document's loading, by format name, so it
// fuzzes whichever RTF reader is registered. The first byte picks the
// format options; the rest is the file. Every load is saved again as text,
// which walks the paragraph tree the reader built.
#include "fuzz/fuzz_target.h"

#include <iterator>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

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
  if (size == 0) return 0;
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  TMemoryStream stream;
  stream.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
  stream.SetPosition(0);
  try {
    doc.LoadFromStream(stream, kRTFFormats[data[0] % std::size(kRTFFormats)], false);
    TMemoryStream out;
    doc.SaveToStream(out, u"ANSI-utf8");
  } catch (const Exception&) {
    // A clean refusal is an answer.
  }
  return 0;
}
