#include "source/formats/text/ZqTextFormatSupport.h"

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
