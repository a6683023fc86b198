// A style sheet file of the style collection, as users hand them in: the
// first byte says whether the INI-like form is forced, the rest is the
// sheet. It is loaded, its base chains and CSS names are worked out, it is
// written back and read again (the same styles under the same names), and
// its styles go into a document's paragraph styles and come back.
#include <cstdio>
#include <string>

#include "controls/ZqCTRStyleCol.h"
#include "fuzz/fuzz_target.h"


#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqValueList.h"

ZQ_FUZZ_TARGET(style_collection) {
  if (size == 0) return 0;
  const bool forceINI = (data[0] & 1) != 0;
  const bool append = (data[0] & 2) != 0;
  try {
    TZqStyleCollection styles;
    TMemoryStream input;
    input.Write(data + 1, static_cast<int64_t>(size - 1));
    input.SetPosition(0);
    if (append) styles.AppendFromString(u"[QUORVEX-STYLES]\r\n[Normal]\r\nSize=12\r\n");
    styles.LoadFromStream(input, forceINI);
    for (int32_t i = 0; i < styles.StyleCount(); ++i) {
      TZqParStyle* style = styles.Styles().Params(i);
      TZqValueList merged;
      style->MergeValues(merged);
      const int32_t chain = style->InheritStyleCount();
      ZQ_FUZZ_CHECK(chain >= 1 && chain <= styles.StyleCount());
      style->CSSName();
      style->DisplayName();
    }
    TMemoryStream written;
    styles.SaveToINIStream(written);
    written.SetPosition(0);
    TZqStyleCollection again;
    again.LoadFromStream(written, true);
    // The INI form gives back every style under its own name.
    ZQ_FUZZ_CHECK(again.StyleCount() == styles.StyleCount());
    for (int32_t i = 0; i < again.StyleCount(); ++i) {
      const UnicodeString& read = again.Styles().Params(i)->Name();
      const UnicodeString& written = styles.Styles().Params(i)->Name();
      if (read != written) {
        std::fprintf(stderr, "style %d: \"%s\" came back as \"%s\"\n", i,
                     Utf8Encode(written).c_str(), Utf8Encode(read).c_str());
      }
      ZQ_FUZZ_CHECK(read == written);
    }
    TZqRTFProps props;
    styles.Update(&props, false);
    TZqStyleCollection fromDocument;
    fromDocument.ReadStyles(&props);
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  return 0;
}
