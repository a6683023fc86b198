// Metafile bytes played by the PDF writer's drawing device into the content
// device (its hooks written down): whatever the bytes, the content stream
// it writes pairs every q with a Q and every BT with an ET.
#include <sstream>
#include <string>

#include "fuzz/fuzz_target.h"
#include "pdf/ZqPdfDC.h"
#include "platform/rtl/exceptions.h"
#include "tests/pdf/content_support.h"

namespace {

void QuietContent(const std::string&) {}

void PlayContentOnce(const uint8_t* data, size_t size, bool cmyk) {
  content_support::TRecordingPSDevice device;
  if (cmyk) {
    device.SetDeviceModes(device.DeviceModes() +
                          TZqDevModes{zqConvertColorsToCMYK, zqDontStackWorldModifications});
  }
  std::ostringstream out;
  device.PSStartOutput(&out);
  device.Stack().DeviceYOff = 792;
  try {
    device.PlayEnhMetaFile(data, static_cast<int32_t>(size), 36, 36, 540, 720, false, 0, 0);
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  device.PSEndOutput();
  ZQ_FUZZ_CHECK(content_support::CheckNesting(out.str()).empty());
}

}  // namespace

ZQ_FUZZ_TARGET(pdf_content) {
  if (size > 1 << 24) return 0;
  ZqGenDCDebugOutput = QuietContent;
  PlayContentOnce(data, size, false);
  PlayContentOnce(data, size, true);
  return 0;
}
