// A PDF device with an open document on a memory stream, for the object
// and stream tests.
#pragma once

#include <functional>
#include <string>

#include "pdf/ZqPDFDev.h"

namespace pdf_support {

struct TOpenDevice {
  TZqPDFDevice D;
  TOpenDevice() {
    D.FOutStream = new TMemoryStream;
    D.FStreamIsOpen = true;
    D.FXRef[0].push_back("0000000000 65535 f");
  }
  std::string Out() {
    auto* m = dynamic_cast<TMemoryStream*>(D.FOutStream);
    return std::string(reinterpret_cast<const char*>(m->Memory()), static_cast<size_t>(m->Size()));
  }
  // What was written since the last call.
  std::string Take() {
    std::string s = Out().substr(Seen);
    Seen += s.size();
    return s;
  }
  // Encryption on, with the key bytes 01 02 ... 10.
  void Encrypt(int32_t security) {
    Info = std::make_unique<TVESKEncryptInfo>(&D);
    D.FEncryptInfo = Info.get();
    D.FSecurity = security;
    for (int i = 0; i < 16; ++i)
      D.FEncryptKey[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
  }
  std::unique_ptr<TVESKEncryptInfo> Info;
  size_t Seen = 0;
};

inline std::string HexOf(std::string_view b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (unsigned char c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// The message of the exception f raises, or "(no exception)".
inline std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no exception)";
}

}  // namespace pdf_support
