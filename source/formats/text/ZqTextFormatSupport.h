// Helpers the plain-text readers share.
#pragma once

#include <string>

#include "source/model/ZqReaderWriter.h"

// The bytes from the reader's position to the end of its input.
std::string ZqReadRemainingBytes(TZqCustomTextReader& Reader);
