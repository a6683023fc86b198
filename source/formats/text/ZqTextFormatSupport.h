// Helpers the plain-text readers share.
#pragma once

#include <string>

#include "source/model/ZqReaderWriter.h"

// The bytes from the reader's position to the end of its input.
std::string ZqReadRemainingBytes(TZqCustomTextReader& Reader);

// The units up to the next line end (CR, LF or FF) that the reader's
// memory or read-ahead buffer already holds: the size a new paragraph
// needs, so that long texts do not grow and shrink every line. Wide units
// are read low byte first unless HighFirst.
int32_t ZqLineLengthAhead(const TZqCustomTextReader& Reader, bool Wide, bool HighFirst = false);
