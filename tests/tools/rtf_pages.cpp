// A command-line helper for checks by hand: loads files with this system's
// readers (in the format their extension names, RTF without one), lays
// them out with measured fonts at the printer's resolution and prints the
// page count of each.
//   rtf_pages FILE...        one line per file: the count, a tab, the name
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unit_startup.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/tools/tool_format.h"

namespace {

int32_t CountPages(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception(std::string("cannot open ") + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string data = bytes.str();
  TZqRTFEnginePaint engine{nullptr};
  TZqRTFDataCollectionBase* doc = engine.RTFData();
  TMemoryStream stream;
  stream.Write(data.data(), static_cast<int64_t>(data.size()));
  stream.SetPosition(0);
  if (!doc->LoadFromStream(stream, FormatOfPath(path), false)) throw Exception("the file did not load");
  doc->UpdateReformatMode(true, true);
  TZqRTFDataBlock* body = doc->Get(zqIsBody, zqraOnAllPages, u"");
  if (body == nullptr) throw Exception("the file has no body");
  body->Reformat(0, -1, nullptr, nullptr);
  return body->PageList().Count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: rtf_pages FILE...\n";
    return 2;
  }
  RegisterLinkedUnits();
  StartUnits();
  int result = 0;
  for (int i = 1; i < argc; ++i) {
    try {
      std::cout << CountPages(argv[i]) << "\t" << argv[i] << "\n";
    } catch (const Exception& e) {
      std::cout << "-\t" << argv[i] << "\t" << Utf8Encode(e.Message()) << "\n";
      result = 1;
    }
  }
  FinishUnits();
  return result;
}
