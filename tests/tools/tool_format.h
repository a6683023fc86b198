// The format the command-line helpers read a file in: the one its
// extension names, RTF for a name without one.
#pragma once

#include <filesystem>

#include "platform/rtl/types.h"
#include "platform/rtl/utf.h"

inline UnicodeString FormatOfPath(const char* path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  return extension.size() > 1 ? Utf8Decode(extension) : UnicodeString(u"RTF");
}
