// Helpers the plain-text readers share.
#pragma once

#include <cstdint>
#include <string>

#include "source/model/ZqReaderWriter.h"

// The bytes from the reader's position to the end of its input.
std::string ZqReadRemainingBytes(TZqCustomTextReader& Reader);

// The units up to the next line end (CR, LF or FF) that the reader's
// memory or read-ahead buffer already holds: the size a new paragraph
// needs, so that long texts do not grow and shrink every line. Wide units
// are read low byte first unless HighFirst.
int32_t ZqLineLengthAhead(const TZqCustomTextReader& Reader, bool Wide, bool HighFirst = false);

// The characters a plain-text reader handles one by one: line ends, the
// form feed, and (for 8-bit and UTF-8 text) the backslash. Text between
// them is appended in runs.
inline bool ZqIsTextControl(uint32_t c, bool backslash = true) {
  return c == 13 || c == 10 || c == 12 || (backslash && c == 92);
}
