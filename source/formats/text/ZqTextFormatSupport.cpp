#include "source/formats/text/ZqTextFormatSupport.h"

#include <algorithm>

#include "platform/rtl/streams.h"

std::string ZqReadRemainingBytes(TZqCustomTextReader& Reader) {
  std::string bytes;
  if (Reader.FMemoryStreamP != nullptr) {
    const int64_t from = Reader.FMemoryStreamPos;
    bytes.assign(reinterpret_cast<const char*>(Reader.FMemoryStreamP) + from,
                 static_cast<size_t>(Reader.FMemoryStreamLen - from));
    Reader.FMemoryStreamPos = Reader.FMemoryStreamLen;
    return bytes;
  }
  // Sized from the stream, plus a little for what the size misses.
  bytes.reserve(static_cast<size_t>(std::max<int64_t>(Reader.FDataSize, 0)) + 10);
  for (int32_t c; (c = Reader.ReadByte()) >= 0;) bytes.push_back(static_cast<char>(c));
  return bytes;
}

int32_t ZqLineLengthAhead(const TZqCustomTextReader& Reader, bool Wide, bool HighFirst) {
  const uint8_t* p = nullptr;
  size_t count = 0;
  if (Reader.FMemoryStreamP != nullptr) {
    p = Reader.FMemoryStreamP + Reader.FMemoryStreamPos;
    count = static_cast<size_t>(Reader.FMemoryStreamLen - Reader.FMemoryStreamPos);
  } else if (Reader.ReadBufferPos < Reader.ReadBufferLen) {
    p = Reader.ReadBuffer.get() + Reader.ReadBufferPos;
    count = static_cast<size_t>(Reader.ReadBufferLen - Reader.ReadBufferPos);
  }
  // The line feed of a CR LF pair still waits at the start.
  size_t n = 0;
  if (Wide) {
    if (count >= 2 && (HighFirst ? p[1] : p[0]) == 10 && (HighFirst ? p[0] : p[1]) == 0) {
      p += 2;
      count -= 2;
    }
    for (; n + 1 < count; n += 2) {
      const int unit = HighFirst ? (p[n] << 8) | p[n + 1] : p[n] | (p[n + 1] << 8);
      if (unit == 13 || unit == 10 || unit == 12) break;
    }
    n /= 2;
  } else {
    if (count > 0 && p[0] == 10) {
      ++p;
      --count;
    }
    for (; n < count; ++n) {
      if (p[n] == 13 || p[n] == 10 || p[n] == 12) break;
    }
  }
  return static_cast<int32_t>(std::min<size_t>(n, 1u << 20));
}
