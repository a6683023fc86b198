// The style string of a text style store: read with the options the first
// byte picks, then written back in every form.
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"

ZQ_FUZZ_TARGET(text_style_string) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    TZqRTFProps props;
    TZqTextStyle style(&props);
    style.ASetZqSS(text, flags & 1, flags & 2, flags & 4);
    const AnsiString written = style.AGetZqSSEx(true, true, true, true, flags & 8, flags & 16);
    TZqTextStyle again(&props);
    again.ASetZqSS(std::string_view(written), false, flags & 16, false);
    TStringList ini;
    style.AGetAsINI(ini, TZqStyleAsIniOptions{zqINI_Names, zqINI_CharAttr, zqINI_ParAttr,
                                               zqINI_Borders, zqINI_ParSpecial, zqINI_Tabstops});
    style.AGet_CSS(true, true, true, true, false, false, 0);
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  return 0;
}
