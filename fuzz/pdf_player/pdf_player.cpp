// Metafile bytes played by the PDF writer's drawing device into a device
// that writes down every call (reading every rectangle and bitmap it is
// handed): once fitted to a page with flat gradients, once at the
// picture's own size with gradients drawn as bitmaps.
#include <string>

#include "fuzz/fuzz_target.h"
#include "pdf/ZqGenDC.h"
#include "platform/rtl/exceptions.h"
#include "tests/pdf/recording_device.h"

namespace {

void Quiet(const std::string&) {}

void PlayOnce(const uint8_t* data, size_t size, bool fitted) {
  TRecordingDevice device;
  if (!fitted) device.SetDeviceModes(device.DeviceModes() + TZqDevModes{zqDetailedGradients});
  try {
    device.PlayEnhMetaFile(data, static_cast<int32_t>(size), fitted ? 36 : 0, fitted ? 36 : 0,
                           fitted ? 504 : 0, fitted ? 648 : 0, false, 0, 0);
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  // Whatever the bytes, the play gives its own values back.
  ZQ_FUZZ_CHECK(device.Stack().DeviceXRes() == 72);
  ZQ_FUZZ_CHECK(device.PageXResolution == 72);
}

}  // namespace

ZQ_FUZZ_TARGET(pdf_player) {
  if (size > 1 << 24) return 0;
  ZqGenDCDebugOutput = Quiet;
  PlayOnce(data, size, true);
  PlayOnce(data, size, false);
  return 0;
}
