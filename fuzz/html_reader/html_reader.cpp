// HTML through the document's registry by format name, with the reader's
// options; the first byte also switches the DIV tree on or off.
#include "fuzz/fuzz_target.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

namespace {
constexpr const char16_t* kFormats[] = {
    u"HTML",
    u"HTML-utf8",
    u"HTM-usebbcodes,-usecr",
    u"HTML-waitforfragment",
    u"HTML-ignorehtml",
    u"HTML-nospanobjects,-ignorespan,-ignoreemptyspan,-onlyinbodytag,-utf8",
    u"AUTO",
    u"HTML-usebbcodes,-utf8,-waitforfragment",
};
}  // namespace

ZQ_FUZZ_TARGET(html_reader) {
  if (size == 0) return 0;
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  if ((data[0] & 8) != 0) doc.SetFormatOptionsEx2(doc.FormatOptionsEx2() | zqUseDIVTree);
  TMemoryStream stream;
  stream.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
  stream.SetPosition(0);
  try {
    doc.LoadFromStream(stream, kFormats[data[0] & 7], false);
    TMemoryStream out;
    doc.SaveToStream(out, u"ANSI-utf8");
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
    // A clean refusal is an answer.
  }
  return 0;
}
