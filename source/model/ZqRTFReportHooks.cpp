/*
 * Forwards band lookups to an installable function pointer, answering nullptr without one.
 */
#include "source/model/ZqRTFReportHooks.h"

TZqGetParBandHook ZqGetParBandHook = nullptr;

TCustomParagraphObj* ZqGetParBand(TParagraph* Par) {
  if (Par == nullptr || ZqGetParBandHook == nullptr) return nullptr;
  return ZqGetParBandHook(Par);
}
