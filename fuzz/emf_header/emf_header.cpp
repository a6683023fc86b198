// The header and record chain of an enhanced metafile from bytes: the
// checker, the handle's header and bits, and the picture class reading it
// from a stream.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

ZQ_FUZZ_TARGET(emf_header) {
  std::string reason;
  const bool sound = CheckEnhMetaFile(std::span<const uint8_t>(data, size), &reason);
  const std::unique_ptr<TEnhMetaFile> metafile(
      SetEnhMetaFileBits(static_cast<UINT>(size), data));
  ZQ_FUZZ_CHECK(sound == (metafile != nullptr));
  if (metafile) {
    ENHMETAHEADER header{};
    ZQ_FUZZ_CHECK(GetEnhMetaFileHeader(metafile.get(), 0, nullptr) == sizeof header);
    GetEnhMetaFileHeader(metafile.get(), sizeof header, &header);
    const UINT length = GetEnhMetaFileBits(metafile.get(), 0, nullptr);
    ZQ_FUZZ_CHECK(length <= size);
    std::vector<BYTE> bits(length);
    ZQ_FUZZ_CHECK(GetEnhMetaFileBits(metafile.get(), length, bits.data()) == length);
    const std::unique_ptr<TEnhMetaFile> copy(CopyEnhMetaFileW(metafile.get(), nullptr));
    ZQ_FUZZ_CHECK(copy != nullptr);
    int records = 0;
    EnumEnhMetaFile(
        nullptr, metafile.get(),
        [&](HDC, HANDLETABLE*, const ENHMETARECORD*, int, LPARAM) { return ++records, 1; }, 0,
        nullptr);
  }
  try {
    TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    TMetafile picture;
    picture.LoadFromStream(stream);
    picture.Width();
    picture.Height();
    picture.SaveToBytes();
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  return 0;
}
