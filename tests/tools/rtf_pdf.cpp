// A command-line helper for checks by hand (scripts/peer-check.sh --pdf):
// reads a file with this system's readers (RTF, or the format its
// extension names), lays it out with measured fonts at the printer's
// resolution and exports its pages as PDF through the editor-bound export,
// without any window.
//   rtf_pdf IN.rtf OUT.pdf   one line: pages, layout ms, export ms
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "pdf/ZQPDFZQ.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unit_startup.h"
#include "platform/rtl/utf.h"
#include "source/engine/ZqRTFEngineTypes.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/tools/tool_format.h"

namespace {

// The paint engine as the export's source.
class TEngineControl : public TComponent, public TZqCustomRTFControl {
public:
  TEngineControl() : TComponent(nullptr) {}
  ~TEngineControl() override { Destroying(); }
  void DoUpdateState(int32_t) override {}
  TZqRTFDataCollectionBase* GetRTData() override { return engine.RTFData(); }
  TZqRTFEngineBasis* GetRTFEngine() override { return &engine; }
  TComponent* GetControlComponent() override { return this; }
  void Invalidate() override {}
  TZqRTFEnginePaint engine{nullptr};
};

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

int Run(const char* in, const char* out) {
  std::ifstream file(in, std::ios::binary);
  if (!file) throw Exception(std::string("cannot open ") + in);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  const std::string data = bytes.str();
  TEngineControl control;
  TZqRTFDataCollectionBase* doc = control.engine.RTFData();
  TMemoryStream stream;
  stream.Write(data.data(), static_cast<int64_t>(data.size()));
  stream.SetPosition(0);
  if (!doc->LoadFromStream(stream, FormatOfPath(in), false)) throw Exception("the file did not load");
  auto start = std::chrono::steady_clock::now();
  doc->UpdateReformatMode(true, true);
  TZqRTFDataBlock* body = doc->Get(zqIsBody, zqraOnAllPages, u"");
  if (body == nullptr) throw Exception("the file has no body");
  control.engine.FDisplayedText = body;
  body->Reformat(0, -1, nullptr, nullptr);
  control.engine.InitializePaintPages();
  const double layout = MsSince(start);
  TZqPDFExport exporter(nullptr);
  exporter.SetSource(&control);
  exporter.SetFontMode(zqEmbedSubsetTrueType_UsedChar);
  exporter.SetCompressStreamMethod(zqCompressFlate);
  exporter.SetFilename(Utf8Decode(out));
  start = std::chrono::steady_clock::now();
  exporter.Print();
  const double exported = MsSince(start);
  std::cout << control.engine.PaintPageCount() << "\t" << layout << "\t" << exported << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: rtf_pdf IN.rtf OUT.pdf\n";
    return 2;
  }
  RegisterLinkedUnits();
  StartUnits();
  int result = 0;
  try {
    result = Run(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    result = 1;
  }
  FinishUnits();
  return result;
}
