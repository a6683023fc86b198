// The style string of a character-attribute interface, read into a stored
// interface with the options the first byte picks, then written back in the
// named, abbreviated and numeric forms.
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "platform/rtl/exceptions.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTFProps.h"

ZQ_FUZZ_TARGET(charattr_style) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    TZqRTFProps props;
    TZqStoredCharAttrInterface attr(&props);
    attr.ASetZqSS(text, flags & 1, flags & 2);
    const AnsiString named = attr.AGetZqSS(false, false);
    attr.AGetZqSS(false, true);
    attr.AGetZqSS(true, true);
    attr.AGetZqSSNoCharSheets(true);
    TZqStoredCharAttrInterface again(&props);
    again.ASetZqSS(std::string_view(named), false, false);
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  return 0;
}
