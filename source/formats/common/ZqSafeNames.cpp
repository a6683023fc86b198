/*
 * Judges names by their text alone, without looking at the disk.
 */
#include "source/formats/common/ZqSafeNames.h"

#include <algorithm>
#include <filesystem>

#include "platform/rtl/utf.h"

bool IsSafeRelativeName(const UnicodeString& name) {
  if (name.empty()) return false;
  if (name.front() == u'/' || name.front() == u'\\') return false;
  if (name.find(u':') != UnicodeString::npos) return false;  // drives and addresses
  UnicodeString unified = name;
  // Backslashes become separators first, so that "a\..\b" splits into parts and its step up is
  // found.
  std::replace(unified.begin(), unified.end(), u'\\', u'/');
  const std::filesystem::path path(Utf8Encode(unified));
  if (path.is_absolute() || path.has_root_name()) return false;
  // Whole parts are compared: "a..b.png" passes, "a/../b.png" does not.
  for (const auto& part : path) {
    if (part == "..") return false;
  }
  return true;
}

bool IsDataURI(const UnicodeString& name) {
  // Blanks and control characters before the address are passed over.
  size_t i = 0;
  while (i < name.size() && name[i] <= u' ') ++i;
  static constexpr char16_t kData[] = u"data:";
  for (size_t k = 0; k < 5; ++k, ++i) {
    if (i >= name.size()) return false;
    char16_t c = name[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kData[k]) return false;
  }
  return true;
}
