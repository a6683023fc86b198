// Buffer compression and decompression of the PDF writer over zlib.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/exceptions.h"

// A zlib failure; the message is zlib's text for the failing code.
ZQ_DECLARE_EXCEPTION(EZLibError, Exception)
ZQ_DECLARE_EXCEPTION(EZCompressionError, EZLibError)

// zlib's text for a result code ("" for 0, "data error" for -3, ...).
const char* ZLibErrorText(int code);

// The zlib level of a level index: 0 none, 1 fastest, 2 default, 3 best;
// any other index means the default level.
int ZLibLevelOfIndex(int levelIndex);

// Deflates the bytes into a new zlib stream. Raises EZCompressionError with
// zlib's text when zlib reports a failure.
std::vector<uint8_t> CompressBuf(const void* inBuf, int64_t inBytes,
                                 int levelIndex);

// Inflates a zlib stream. outEstimate is the first output size (0 chooses
// one from the input size). Damaged or cut data gives what was inflated up
// to the damage, without error. The output never exceeds maxOutput bytes:
// inflating stops there and *capped (when given) is set. Raises only when
// memory runs out.
std::vector<uint8_t> DecompressBuf(const void* inBuf, int64_t inBytes,
                                   int64_t outEstimate, int64_t maxOutput,
                                   bool* capped = nullptr);
