// Loads fuzz input into a fresh document through the registry, by format
// name, and saves it again so the paragraph tree the reader built is walked.
// The first byte picks one of the format names; the rest is the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

template <size_t N>
inline void ZqFuzzLoadByFormat(const uint8_t* data, size_t size, const char16_t* const (&formats)[N],
                               const char16_t* saveFormat = u"ANSI-utf8") {
  if (size == 0) return;
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  TMemoryStream stream;
  stream.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
  stream.SetPosition(0);
  try {
    doc.LoadFromStream(stream, formats[data[0] % N], false);
    TMemoryStream out;
    doc.SaveToStream(out, saveFormat);
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
    // A clean refusal is an answer.
  }
}
