// The PDF device reading an input file: the bytes after the first are the
// file, which the device reads from disk as it would any input. The first
// byte chooses the input mode (append, the two watermark modes, the whole
// tree, no pages) or read-only mode. Whatever the file holds, the document
// is finished; a file the device refused leaves nothing of itself behind.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "pdf/ZqPDFDev.h"

namespace {

const std::filesystem::path& InputPath() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("zq_fuzz_pdf_input_" + std::to_string(::getpid()) + ".pdf");
  return path;
}

}  // namespace

ZQ_FUZZ_TARGET(pdf_input) {
  if (size == 0) return 0;
  static const int32_t kModes[] = {1, 2, 3, 4, 5, 0};
  const int32_t mode = kModes[data[0] % 6];
  {
    std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  TZqPDFDevice d;
  std::vector<int32_t> errors;
  d.FONInfo = [&errors](TZqPDFDevice*, int32_t, int32_t num, const std::string&) {
    errors.push_back(num);
  };
  d.FInputFile = InputPath().u16string();
  if (mode == 0) {
    // Read-only: every page's content goes to the application, which stops
    // after the third.
    d.ReadPDFMode = 1;
    d.FInputFileMode = 2;
    d.ZqGlobalEvent = [](TZqGenericPSDevice*, void*, int32_t code, int32_t value,
                         const void* record) {
      if (code != 3) return;
      auto* rec = static_cast<uint8_t*>(const_cast<void*>(record));
      const uint8_t* bytes = nullptr;
      std::memcpy(&bytes, rec + 44, sizeof bytes);
      uint32_t sum = 0;
      for (int32_t i = 0; i < value; ++i) sum += bytes[i];
      int32_t page = 0;
      std::memcpy(&page, rec + 4, 4);
      if (page >= 3 || sum == 0xFFFFFFFF) rec[8] = 1;
    };
  } else {
    d.FInputFileMode = mode;
  }
  std::vector<int64_t> sizes;
  d.FInputPageSizes = &sizes;
  d.BeginDoc(612, 792, 72, 0);
  const bool refused = !errors.empty();
  if (refused) ZQ_FUZZ_CHECK(d.FInputFilePageCount == 0 && d.FInputOmittedData.empty());
  if (d.ReadPDFMode == 0) {
    d.StartPage(612, 792, 72, 72, 0);
    if (mode == 2 || mode == 3) d.DrawXForm("inpage1", 0, 0, 0, 0, 0);
    d.FillRect(0, 0, 10, 10, 0);
    d.EndPage();
  }
  d.EndDoc();
  if (d.ReadPDFMode == 0) {
    auto* out = dynamic_cast<TMemoryStream*>(d.FOutStream);
    ZQ_FUZZ_CHECK(out != nullptr);
    const std::string pdf(reinterpret_cast<const char*>(out->Memory()),
                          static_cast<size_t>(out->Size()));
    ZQ_FUZZ_CHECK(pdf.size() >= 7 && pdf.compare(pdf.size() - 7, 7, "%%EOF\r\n") == 0);
    // A refused input is not copied: the file starts with the device's own
    // header.
    if (refused) ZQ_FUZZ_CHECK(pdf.compare(0, 8, "%PDF-1.2") == 0);
  }
  return 0;
}
