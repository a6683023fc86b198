// Extracting an archive entry as text.
#include "source/model/ZqDataSetAdapter.h"

#include <string_view>

#include "platform/rtl/codepages.h"
#include "platform/rtl/streams.h"

TZqIoZIPInterfaceClass ZqIoZIPInterfaceClass = nullptr;
TZqIoXMLInterfaceClass ZqIoXMLInterfaceClass = nullptr;

UnicodeString TZqIoZIPInterfaceAbstract::ExtractToString(const UnicodeString& Filename) {
  TMemoryStream stream;
  if (!ExtractToStream(Filename, stream)) return {};
  const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
  const int64_t size = stream.Size();
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    // The characters after the mark: (size - 2) / 2 of them, so an odd
    // trailing byte is never read past.
    UnicodeString text(static_cast<size_t>((size - 2) / 2), u'\0');
    for (size_t i = 0; i < text.size(); ++i) {
      text[i] = static_cast<char16_t>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
    }
    return text;
  }
  return CodePageToUnicode(
      GetACP(), std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)));
}
