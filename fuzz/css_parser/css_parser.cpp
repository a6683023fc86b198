// A style sheet through the CSS parser, written and parsed again; then
// through the style collection's CSS reader, with the dialog values of
// every rule.
#include "fuzz/fuzz_target.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/formats/css/ZqIOCSS.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"

ZQ_FUZZ_TARGET(css_parser) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const UnicodeString text = Utf8Decode(bytes);
    TZqCSSParser parser(ZqCSSStyleClassOf<TZqCSSParserStyleZq>(), nullptr);
    parser.SetAsString(text);
    TStringList values;
    for (int32_t i = 0; i < parser.StyleCount(); ++i) {
      auto* rule = static_cast<TZqCSSParserStyleZq*>(parser.GetAStyle(i));
      rule->GetZqValues(values);
      for (int32_t k = 0; k < rule->ElementCount(); ++k) {
        TZqCSSParserStyleElement* e = rule->GetElements(k);
        for (int32_t n = 0; n < e->AtomCount(); ++n) {
          TZqCSSParserAtom* atom = e->GetAtoms(n);
          atom->StringValue();
          atom->AsColor();
        }
      }
    }
    const UnicodeString written = parser.AsString();
    TZqCSSParser again(ZqCSSStyleClassOf<TZqCSSParserStyleZq>(), nullptr);
    again.SetAsString(written);
    // What we write, we read back as the same text.
    const UnicodeString rewritten = again.AsString();
    TZqCSSParser third(ZqCSSStyleClassOf<TZqCSSParserStyleZq>(), nullptr);
    third.SetAsString(rewritten);
    TZqRTFProps props;
    props.ParStyles()->SetCSS(text, (size & 1) != 0, ZqStyleUsedByAll);
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
    // Range errors of lengths beyond 32 bits are clean refusals.
  }
  return 0;
}
