// Helpers the plain-text readers share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "source/model/ZqReaderWriter.h"

// Decodes UTF-8 into UTF-16 (Out replaced): a byte that does not begin a
// whole valid sequence becomes U+FFFD and the bytes after it are decoded
// on their own. With MoreMayFollow, a sequence cut short by the end of
// the bytes is left for the caller to complete. Answers the bytes decoded.
size_t ZqDecodeUtf8Run(std::string_view Bytes, bool MoreMayFollow, std::u16string& Out);
// The bytes of the UTF-8 sequence this byte begins (1 for 7-bit bytes, 0
// for bytes that begin none).
size_t ZqUtf8SequenceLength(uint8_t Lead);

// The units up to the next line end (CR, LF or FF) that the reader's
// memory or read-ahead buffer already holds: the size a new paragraph
// needs, so that long texts do not grow and shrink every line. Wide units
// are read low byte first unless HighFirst; Utf8 counts the UTF-16 units
// of UTF-8 bytes.
int32_t ZqLineLengthAhead(const TZqCustomTextReader& Reader, bool Wide, bool HighFirst = false,
                          bool Utf8 = false);

// The characters a plain-text reader handles one by one: line ends, the
// form feed, and (for 8-bit and UTF-8 text) the backslash. Text between
// them is appended in runs.
inline bool ZqIsTextControl(uint32_t c, bool backslash = true) {
  return c == 13 || c == 10 || c == 12 || (backslash && c == 92);
}

// The bytes before the first of those characters (all of them if none),
// looked at eight at a time.
size_t ZqTextRunLength(std::string_view Bytes, bool Backslash = true);
