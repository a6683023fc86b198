// A PDF input stream's data decoded under one of the filter lists a file may
// name (the first byte chooses it), with the inflation limit. Whatever
// decodes encodes again and decodes back to itself.
#include <iterator>
#include <string>

#include "fuzz/fuzz_target.h"
#include "pdf/ZqPDFDev.h"

namespace {

const char* const kFilterLists[] = {
    "/FlateDecode",
    "/ASCII85Decode",
    "/ASCII85Decode/FlateDecode",
    "[/ascii85decode /flatedecode]",
    "/ASCIIHexDecode",
    "/ASCII85Decode/DCTDecode",
};
constexpr int64_t kLimit = int64_t{1} << 20;

}  // namespace

ZQ_FUZZ_TARGET(pdf_filters) {
  if (size == 0) return 0;
  const char* filters = kFilterLists[data[0] % std::size(kFilterLists)];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  TZqPDFStream s(nullptr, 0);
  s.SetData(bytes);
  s.FFilters = filters;
  s.FNoFilter = true;
  try {
    s.DecodeStream(static_cast<int64_t>(size), kLimit);
  } catch (const EZqPDFError&) {
    // Without Flate the only failure is bad ASCII85, found before any change.
    const bool flate = std::string(filters).find("late") != std::string::npos;
    ZQ_FUZZ_CHECK(flate || s.Data() == bytes);
    return 0;
  }
  const std::string decoded = s.Data();
  ZQ_FUZZ_CHECK(static_cast<int64_t>(decoded.size()) <= kLimit);

  TZqPDFStream back(nullptr, 0);
  back.SetData(decoded);
  back.EncodeFlate(data[0] % 4);
  back.EncodeASCII85();
  ZQ_FUZZ_CHECK(back.FFilters == "/ASCII85Decode/FlateDecode");
  back.DecodeStream(0, kLimit);
  ZQ_FUZZ_CHECK(back.Data() == decoded);
  ZQ_FUZZ_CHECK(back.FFilters.empty());
  return 0;
}
