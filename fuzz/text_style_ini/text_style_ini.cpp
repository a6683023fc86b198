// The INI form of a text style store (name=value lines of the style
// editor): read with the options the first byte picks, then written back.
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"

ZQ_FUZZ_TARGET(text_style_ini) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    TZqRTFProps props;
    TZqTextStyle style(&props);
    TStringList lines;
    lines.SetText(Utf8Decode(text));
    TZqStyleAsIniOptions options;
    const TZqStyleAsIniOption all[] = {zqINI_Names,    zqINI_CharAttr,   zqINI_ParAttr,
                                       zqINI_Borders,  zqINI_ParSpecial, zqINI_Tabstops,
                                       zqINI_IsDefaultStyle, zqINI_KeepExisting};
    for (int bit = 0; bit < 8; ++bit) {
      if (flags & (1u << bit)) options.Include(all[bit]);
    }
    style.ASetAsINI(lines, options, nullptr);
    TStringList written;
    style.AGetAsINI(written, options);
    TZqTextStyle again(&props);
    again.ASetAsINI(written, options, nullptr);
    style.AGetZqSSEx(true, true, true, true, false, true);
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  return 0;
}
