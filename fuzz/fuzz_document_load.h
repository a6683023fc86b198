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
