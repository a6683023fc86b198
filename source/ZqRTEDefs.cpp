#include "source/ZqRTEDefs.h"

#include <algorithm>

#include "source/ZqCustomHTMLTag.h"
#include "source/ZqRTEDefsConsts.h"
#include "source/ZqRTEUtils.h"
#include "source/ZqTextStyle.h"

namespace {

// Codes that stay with a paragraph even when it has a source template:
// group level, protection, keep flags, paragraph id and name, user values.
constexpr int kOwnCodes[] = {ZqAT_GROUPLEVEL, ZqAT_ParProtected, ZqAT_ParKeep,   ZqAT_ParKeepN,
                             ZqAT_ParID,      ZqAT_PAR_NAME,     ZqAT_USERPROPA, ZqAT_USERPROPB};

}  // namespace

void ZqRTEDefsStartup() {
  std::fill(std::begin(ZqTemplateRedirectCodes), std::end(ZqTemplateRedirectCodes), true);
  for (int code : kOwnCodes) ZqTemplateRedirectCodes[code] = false;
  ZqEntityHook = EntityNameToCode;
}

void ZqRTEDefsShutdown() {
  ZqEntityHook = nullptr;
  std::fill(std::begin(ZqTemplateRedirectCodes), std::end(ZqTemplateRedirectCodes), false);
}
