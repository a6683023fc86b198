#include "source/formats/common/ZqFieldCodes.h"

#include "platform/rtl/strutils.h"

UnicodeString TOCSourceOf(UnicodeString switches) {
  for (size_t at = switches.find(u"\\h"); at != UnicodeString::npos; at = switches.find(u"\\h")) {
    // With the blank after it, so that none is left doubled.
    switches.erase(at, at + 2 < switches.size() && switches[at + 2] == u' ' ? 3 : 2);
  }
  return Trim(switches);
}
