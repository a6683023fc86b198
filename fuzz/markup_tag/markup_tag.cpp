// Markup tags read one after another from the same input, as the tagged
// readers do: every "<" starts a tag, text in between is skipped. The first
// byte picks the reader's options (8-bit or UTF-8, namespace prefixes).
#include "fuzz/fuzz_target.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/formats/text/ZqIOANSI.h"
#include "source/model/ZqCustomHTMLTag.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

ZQ_FUZZ_TARGET(markup_tag) {
  if (size == 0) return 0;
  // One document for every run: the reader only needs an owner.
  static TZqRTFProps props;
  static TZqRTFDataCollectionBase doc(&props);
  TZqTextReader reader(&doc);
  reader.FOptUTF8 = (data[0] & 1) != 0;
  reader.fXMLExpectPrefix = (data[0] & 2) != 0;
  TMemoryStream stream;
  stream.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
  stream.SetPosition(0);
  reader.AttachInputStream(stream);
  try {
    for (int32_t c = reader.NextChar(); c >= 0; c = reader.NextChar()) {
      if (c != '<') continue;
      const int64_t before = reader.GetReadPosition();
      TZqCustomHTMLTag tag(reader);
      // A tag that could not be read leaves the input where it was.
      if (tag.Typ() == zqXMLUndefined && reader.GetReadPosition() != before) __builtin_trap();
      for (int32_t i = 0; i < tag.ParamCount(); ++i) {
        tag.NormalizedParamString(tag.ParamName(i), u"", (data[0] & 4) != 0);
        tag.ParamValue(i, 0);
      }
      tag.ParamStringInArray(u"a", {u"", u"x"}, false, 0);
    }
  } catch (const EAssertionFailed&) {
    throw;
  } catch (const Exception&) {
  }
  return 0;
}
