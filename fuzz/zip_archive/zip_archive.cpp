// Bytes opened as a DOCX package: every member listed and extracted, as
// bytes and as text.
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/zip.h"
#include "source/formats/docx/ZqIoZIPDOCX.h"

ZQ_FUZZ_TARGET(zip_archive) {
  TStringStream package{std::string_view(reinterpret_cast<const char*>(data), size)};
  TZqIoZIPInterfaceNative zip;
  try {
    zip.OpenRead(package);
  } catch (const EZipError&) {
    // Bytes that are not a package are a normal outcome.
    return 0;
  }
  for (int32_t i = 0; i < zip.FileCount(); ++i) {
    const UnicodeString name = zip.Filename(i);
    const TZipArchive::TMember& member = zip.Archive()->Member(i);
    ZQ_FUZZ_CHECK(member.DataOffset + static_cast<uint64_t>(member.CompressedSize) <= size);
    // The handler sits inside the loop, so a member that cannot be extracted does not keep the
    // later ones from being tried.
    try {
      TMemoryStream out;
      // A true result promises non-empty output of exactly the listed size; false claims nothing
      // and is accepted.
      if (zip.ExtractToStream(name, out)) {
        ZQ_FUZZ_CHECK(out.Size() == member.Size && out.Size() > 0);
      }
      zip.ExtractToString(u"/" + name);
    } catch (const EZipError&) {
    }
  }
  zip.Close();
  return 0;
}
