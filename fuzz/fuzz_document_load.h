// Loads fuzz input into a fresh document through the registry, by format
// name, and saves it again so the paragraph tree the reader built is walked.
// The first byte picks one of the format names; the rest is the file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

// A stream over bytes that is no memory stream, so that the readers take
// their buffered path; every read answers at most chunk bytes, so the
// buffer's edges fall anywhere in the input.
class TZqFuzzChunkStream : public TStream {
public:
  TZqFuzzChunkStream(const uint8_t* data, int64_t size, int64_t chunk)
      : FData(data), FSize(size), FChunk(chunk) {}
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t n = std::max<int64_t>(0, std::min({count, FChunk, FSize - FPosition}));
    if (n > 0) std::memcpy(buffer, FData + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : FSize;
    if (offset < -base) return -1;
    FPosition = base + offset;
    return FPosition;
  }
  int64_t Size() override { return FSize; }

private:
  const uint8_t* FData;
  int64_t FSize;
  int64_t FChunk;
  int64_t FPosition = 0;
};

// Loads the stream into a fresh document and saves it: the saved bytes, or
// the message of a clean refusal.
inline std::string ZqFuzzLoadAndSave(TStream& stream, const char16_t* format,
                                     const char16_t* saveFormat) {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  try {
    const bool loaded = doc.LoadFromStream(stream, format, false);
    TMemoryStream out;
    doc.SaveToStream(out, saveFormat);
    return std::string(loaded ? "+" : "-") +
           std::string(reinterpret_cast<const char*>(out.Memory()),
                       static_cast<size_t>(out.Size()));
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception& e) {
    return "!" + std::string(e.what());  // a clean refusal is an answer
  }
}

// The first byte picks one of the format names and, with buffered, whether
// the input is also read through the buffered path, which must give the
// same document.
template <size_t N>
inline void ZqFuzzLoadByFormat(const uint8_t* data, size_t size, const char16_t* const (&formats)[N],
                               const char16_t* saveFormat = u"ANSI-utf8", bool buffered = false) {
  if (size == 0) return;
  const char16_t* format = formats[data[0] % N];
  TMemoryStream stream;
  stream.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
  stream.SetPosition(0);
  const std::string fromMemory = ZqFuzzLoadAndSave(stream, format, saveFormat);
  const size_t way = (data[0] / N) % 4;
  if (!buffered || way < 2) return;
  TZqFuzzChunkStream chunks(data + 1, static_cast<int64_t>(size - 1),
                            way == 2 ? 1 << 20 : 1 + static_cast<int64_t>(size % 97));
  if (ZqFuzzLoadAndSave(chunks, format, saveFormat) != fromMemory) __builtin_trap();
}

// As above, then the document is saved in the format it was read in and
// that output read back: every tree the reader can build must also save and
// load, so an error of the second load is a finding.
template <size_t N>
inline void ZqFuzzLoadSaveLoad(const uint8_t* data, size_t size,
                               const char16_t* const (&formats)[N]) {
  if (size == 0) return;
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  TMemoryStream stream;
  stream.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
  stream.SetPosition(0);
  const char16_t* format = formats[data[0] % N];
  try {
    doc.LoadFromStream(stream, format, false);
  } catch (const EAssertionFailed&) {
    throw;
  } catch (const Exception&) {
    return;  // a clean refusal is an answer
  }
  TMemoryStream out;
  doc.SaveToStream(out, format);
  out.SetPosition(0);
  TZqRTFProps againProps;
  TZqRTFDataCollectionBase again(&againProps);
  again.LoadFromStream(out, format, false);
}
