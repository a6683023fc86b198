// The CSS form of a text style store: the declaration tokenizer it reads
// with, every token taken, then the store's CSS reader and writer.
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqStringBuilder.h"
#include "source/model/ZqTextStyle.h"

ZQ_FUZZ_TARGET(text_style_css) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const UnicodeString text = Utf8Decode(bytes);
    TZqStringBuilder builder;
    builder.Append(std::u16string_view(text));
    if (builder.InitCSS()) {
      // Every token takes at least one character, so the reader ends.
      size_t tokens = 0;
      while (builder.NextCSSType() != zqcssNone) {
        ZQ_FUZZ_CHECK(++tokens <= text.size());
      }
    }
    TZqRTFProps props;
    TZqTextStyle style(&props);
    style.ASet_CSS(text, size & 1);
    style.AGet_CSS(true, true, true, true, false, false, 0);
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  return 0;
}
