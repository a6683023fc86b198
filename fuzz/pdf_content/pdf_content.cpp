// Metafile bytes played by the PDF device into a page of a whole document
// (fonts, patterns, images and text through the device's own hooks):
// whatever the bytes, the page's content stream pairs every q with a Q and
// every BT with an ET, and the document is finished. Played three times:
// plain, in CMYK with compressed CIDs, compressed streams and objects (the
// finished file then ends in a cross-reference stream that startxref
// finds), and with every face drawn as Type3.
// The extended device plays them, so form fields and its own comment
// records are read too.
#include <sstream>
#include <string>

#include "fuzz/fuzz_target.h"
#include "pdf/ZqPDFDevEX.h"
#include "platform/rtl/exceptions.h"
#include "tests/pdf/content_support.h"

namespace {

void QuietContent(const std::string&) {}

// Keeps the content of the page's stream as the device hands it over.
class TContentPDFDevice : public TZqPDFDeviceEX {
public:
  void PSEndOutput() override {
    auto* stream = dynamic_cast<std::ostringstream*>(FCurrMemStream);
    TZqPDFDeviceEX::PSEndOutput();
    if (stream != nullptr) Content += stream->str();
  }
  std::string Content;
};

enum class TPass { Plain, CMYK, Type3 };

void PlayContentOnce(const uint8_t* data, size_t size, TPass pass) {
  TContentPDFDevice device;
  if (pass == TPass::CMYK) {
    device.SetDeviceModes(device.DeviceModes() +
                          TZqDevModes{zqConvertColorsToCMYK, zqDontStackWorldModifications});
    device.SetCidFontMode(zqCIDCompressed);
    device.FCompressStreamMethod = zqCompressFlate;
    device.FObjectStreams = true;
  }
  device.FFontMode = pass == TPass::Type3 ? zqEmbedType3 : zqEmbedSubsetTrueType_UsedChar;
  bool finished = false;
  try {
    if (!device.BeginDoc(612, 792, 72, 0)) return;
    device.StartPage(612, 792, 72, 72, 0);
    try {
      device.PlayMetafile(data, static_cast<int32_t>(size), 36, 36, 540, 720, 96, 96);
    } catch (const EAssertionFailed&) {
      throw;  // an internal fault, not a clean error
    } catch (const Exception&) {
    }
    device.EndPage();
    device.EndDoc();
    finished = true;
  } catch (const EAssertionFailed&) {
    throw;
  } catch (const Exception&) {
  }
  ZQ_FUZZ_CHECK(content_support::CheckNesting(device.Content).empty());
  ZQ_FUZZ_CHECK(!finished || device.GetSize() > 0);
  if (finished && pass == TPass::CMYK) {
    std::string file(static_cast<size_t>(device.GetSize()), '\0');
    device.GetBuf(static_cast<int64_t>(file.size()), file.data());
    ZQ_FUZZ_CHECK(file.rfind("%PDF-1.5", 0) == 0);
    const size_t at = file.rfind("startxref\r\n");
    ZQ_FUZZ_CHECK(at != std::string::npos);
    const size_t xref = std::stoul(file.substr(at + 11));
    ZQ_FUZZ_CHECK(xref < at && file.find("/Type/XRef", xref) < at);
    ZQ_FUZZ_CHECK(file.find("\nendobj", xref) > file.find("/Type/XRef", xref));
  }
}

}  // namespace

ZQ_FUZZ_TARGET(pdf_content) {
  if (size > 1 << 24) return 0;
  ZqGenDCDebugOutput = QuietContent;
  ZqPDFDevDebugOutput = QuietContent;
  PlayContentOnce(data, size, TPass::Plain);
  PlayContentOnce(data, size, TPass::CMYK);
  PlayContentOnce(data, size, TPass::Type3);
  return 0;
}
