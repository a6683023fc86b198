// Media and media-source names as a print server lists them: one name a
// line, papers first, then "--" and the sources. Every name gives a paper
// (or none) and a bin with names that fit their fields; codes within one
// printer stay unique; a device mode from the last bytes becomes job
// options.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/print/pwg_media.h"

ZQ_FUZZ_TARGET(pwg_media) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TPrinterCapabilities caps;
  bool sources = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line == "--") {
      sources = true;
      continue;
    }
    if (sources) {
      const TBinInfo bin = BinOfSource(line);
      ZQ_FUZZ_CHECK(bin.Name.size() < size_t{kBinNameLength});
      ZQ_FUZZ_CHECK(bin.Code > 0);
      caps.Bins.push_back(bin);
      continue;
    }
    const std::string media = MediaKeyOf(line);
    TPaperInfo paper;
    if (MakePaper(media, 0, 0, 100, 100, 100, 100, paper)) {
      ZQ_FUZZ_CHECK(paper.Width > 0 && paper.Length > 0);
      ZQ_FUZZ_CHECK(paper.Name.size() < size_t{kPaperNameLength});
      ZQ_FUZZ_CHECK(paper.Code > 0);
      caps.Papers.push_back(paper);
    }
  }
  MakeCodesUnique(caps.Papers);
  MakeCodesUnique(caps.Bins);
  std::set<int16_t> codes;
  for (const TPaperInfo& p : caps.Papers) ZQ_FUZZ_CHECK(codes.insert(p.Code).second);
  codes.clear();
  for (const TBinInfo& b : caps.Bins) ZQ_FUZZ_CHECK(codes.insert(b.Code).second);

  DEVMODEW mode;
  if (size >= 8) {
    const uint8_t* tail = data + size - 8;
    mode.dmFields = tail[0] | (tail[1] << 8) | (tail[2] << 16);
    mode.dmPaperSize = static_cast<int16_t>(tail[3] | (tail[4] << 8));
    mode.dmPaperWidth = static_cast<int16_t>(tail[5] << 4);
    mode.dmPaperLength = static_cast<int16_t>(tail[6] << 4);
    mode.dmDuplex = static_cast<int16_t>(tail[7] & 3);
    mode.dmCopies = static_cast<int16_t>(tail[7] >> 2);
    mode.dmDefaultSource = caps.Bins.empty() ? 0 : caps.Bins.front().Code;
  }
  const TJobOptions options = JobOptionsOf(caps, mode, u"Fuzz");
  ZQ_FUZZ_CHECK(!options.empty());
  return 0;
}
