// Helpers the plain-text readers share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextScan.h"

// Decodes UTF-8 into UTF-16 up to the first byte of code 0 or one of the
// stops (every byte without), into Out (room for Bytes.size() units;
// Units tells how many it holds). A byte that does not begin a whole valid
// sequence becomes U+FFFD and the bytes after it are decoded on their own.
// With MoreMayFollow, a sequence cut short by the end of the bytes is left
// for the caller to complete. Answers the bytes decoded.
size_t ZqDecodeUtf8Text(std::string_view Bytes, bool MoreMayFollow, TZqTextStops Stops,
                        char16_t* Out, size_t& Units);
// The bytes of the UTF-8 sequence this byte begins (1 for 7-bit bytes, 0
// for bytes that begin none).
size_t ZqUtf8SequenceLength(uint8_t Lead);

// The most bytes a plain-text reader takes in one run: a long line goes
// into its paragraph in pieces of this size.
constexpr size_t kZqTextChunk = 64 * 1024;
