// Helpers for the tests of the commands page metafiles carry to the PDF
// device: the comment records the program's writers make, taken back out
// of a recorded metafile, and a device that runs commands directly.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/gdi/emf_format.h"
#include "source/model/ZqMetaCommands.h"
#include "tests/pdf/emf_fixtures.h"
#include "tests/pdf/pdf_document_support.h"

namespace commands_support {

// The comment records of a metafile, as the content device reads them.
inline std::vector<TZqMetaRecord> CommentsOf(const std::vector<uint8_t>& emf) {
  std::vector<TZqMetaRecord> out;
  if (emf.size() < 8) return out;
  uint32_t headerSize = 0;
  std::memcpy(&headerSize, emf.data() + 4, 4);
  size_t at = headerSize;
  while (at + 12 <= emf.size()) {
    uint32_t type = 0, size = 0, count = 0;
    std::memcpy(&type, emf.data() + at, 4);
    std::memcpy(&size, emf.data() + at + 4, 4);
    if (size < 8 || at + size > emf.size()) break;
    if (type == EMR_GDICOMMENT) {
      std::memcpy(&count, emf.data() + at + 8, 4);
      if (12 + size_t{count} <= size) out.push_back(ZqParseMetaRecord(emf.data() + at + 12, count));
    }
    at += size;
  }
  return out;
}

// The data of the one record a writer call makes.
inline std::string RecordData(const std::function<void(HDC)>& write) {
  const std::vector<TZqMetaRecord> r = CommentsOf(emf_fixtures::Record(write));
  return r.empty() ? std::string() : r.front().data;
}

// A tag record's payload as the writer makes it.
inline std::string TagPayload(int32_t command, int32_t mode, int32_t id, int32_t parent,
                              const std::u16string& name, const std::u16string& text) {
  return RecordData(
      [&](HDC dc) { WriteMetaTagCommand(dc, command, mode, id, parent, RECT{}, name, text); });
}

// Empty when the marked-content sequences of uncompressed content pair up
// and none crosses the bounds of a text object; else what is wrong. The
// operators are taken as words, so the texts shown must not hold them.
inline std::string CheckMarkedContent(const std::string& content) {
  static const std::regex op("(^|[\\s>])(BDC|EMC|BT|ET)(?=\\s|$)");
  std::string open;  // 'T' for a text object, 'M' for a sequence
  for (auto it = std::sregex_iterator(content.begin(), content.end(), op);
       it != std::sregex_iterator(); ++it) {
    const std::string o = (*it)[2];
    if (o == "BT" || o == "BDC") {
      open += o == "BT" ? 'T' : 'M';
      continue;
    }
    const char want = o == "ET" ? 'T' : 'M';
    if (open.empty() || open.back() != want) return o + " out of place";
    open.pop_back();
  }
  return open.empty() ? std::string() : std::to_string(open.size()) + " left open";
}

// A document device that takes commands directly.
struct TCommandDevice : pdf_document_support::TDocDevice {
  void Text(int32_t command, const std::u16string& s, TZqRect R = TZqRect{}) {
    bool handled = false;
    PSCommand(R, command, s, handled);
  }
  void Bin(int32_t command, const std::string& payload, TZqRect R = TZqRect{}) {
    bool handled = false;
    // An exact copy: the sanitizers see any read past the payload.
    std::vector<uint8_t> copy(payload.begin(), payload.end());
    PSBinCommand(R, command, copy.empty() ? nullptr : copy.data(),
                 static_cast<int32_t>(copy.size()), handled);
  }
  void Tag(int32_t command, int32_t mode, int32_t id, int32_t parent, const std::u16string& name,
           const std::u16string& text = {}) {
    Bin(command, TagPayload(command, mode, id, parent, name, text));
  }
  // The content written to the open page so far.
  std::string PageContent() {
    if (FOutputIsOpen) return std::string(Buffer().View());
    return {};
  }
};

}  // namespace commands_support
