// Helpers for tests of whole documents written by the PDF device: a device
// that writes into memory and keeps its messages, the bytes it wrote, and
// the peer tools that check them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include "pdf/ZqPDFDev.h"
#include "tests/pdf/content_support.h"
#include "tests/pdf/peer_render_support.h"

namespace pdf_document_support {

// A device whose numbered messages are kept, writing into memory.
struct TDocDevice : TZqPDFDevice {
  TDocDevice() {
    FONInfo = [this](TZqPDFDevice*, int32_t, int32_t num, const std::string& text) {
      Errors.push_back(num);
      Texts.push_back(text);
    };
  }
  // The bytes of the document (the memory stream stays after EndDoc).
  std::string Bytes() const {
    auto* m = dynamic_cast<TMemoryStream*>(FOutStream);
    if (m == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(m->Memory()), static_cast<size_t>(m->Size()));
  }
  int Count(int32_t number) const {
    int n = 0;
    for (int32_t e : Errors) n += e == number;
    return n;
  }
  std::vector<int32_t> Errors;
  std::vector<std::string> Texts;
};

// The text of object n of a written file ("n 0 obj" up to "endobj"), the
// newest when the number occurs more than once; "" when absent.
inline std::string ObjectText(const std::string& pdf, uint32_t n) {
  const std::string head = "\n" + std::to_string(n) + " 0 obj";
  size_t at = std::string::npos, from = 0;
  for (;;) {
    const size_t f = pdf.find(head, from);
    if (f == std::string::npos) break;
    at = f;
    from = f + 1;
  }
  if (at == std::string::npos) return {};
  const size_t end = pdf.find("endobj", at);
  return pdf.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// The object number behind "Key n 0 R" in a text; 0 when absent.
inline uint32_t RefAfter(const std::string& text, const std::string& key) {
  const size_t k = text.find(key);
  if (k == std::string::npos) return 0;
  size_t i = k + key.size();
  while (i < text.size() && (text[i] == ' ' || text[i] == '[')) ++i;
  return static_cast<uint32_t>(std::strtoul(text.c_str() + i, nullptr, 10));
}

inline std::filesystem::path TempDir(const std::string& tag) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("zq_" + tag + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// A written file with what differs from one writing to the next taken out:
// every date (the information dictionary's and the metadata's, which carry
// the time of writing) and the identifiers (the trailer's and the
// metadata's).
inline std::string WithoutDatesAndIdentifiers(const std::string& pdf) {
  static const std::regex pdfDate(R"(\(D:[0-9+\-Z']*\))");
  static const std::regex xmpDate(R"(\d{4}-\d\d-\d\dT\d\d:\d\d(:\d\d(\.\d+)?)?(Z|[+\-]\d\d:\d\d)?)");
  static const std::regex uuid("uuid:[0-9a-fA-F\\-]+");
  static const std::regex id(R"(/ID\s*\[\s*<[0-9A-Fa-f]*>\s*<[0-9A-Fa-f]*>\s*\])");
  std::string s = std::regex_replace(pdf, pdfDate, "(D:)");
  s = std::regex_replace(s, xmpDate, "");
  s = std::regex_replace(s, uuid, "uuid:");
  return std::regex_replace(s, id, "/ID[]");
}

// The bytes as one zlib stream.
inline std::string Deflated(const std::string& s) {
  uLongf n = compressBound(static_cast<uLong>(s.size()));
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()),
           static_cast<uLong>(s.size()));
  out.resize(n);
  return out;
}

}  // namespace pdf_document_support
