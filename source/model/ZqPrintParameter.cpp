#include "source/model/ZqPrintParameter.h"

TZqPrintParameter::TZqPrintParameter() = default;

void TZqPrintParameter::Assign(const TPersistent* Source) {
  const auto* other = dynamic_cast<const TZqPrintParameter*>(Source);
  if (other == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // The print offsets belong to the printer this object was set up for.
  const int32_t x = FPrintXOffset;
  const int32_t y = FPrintYOffset;
  *this = *other;
  FPrintXOffset = x;
  FPrintYOffset = y;
}
