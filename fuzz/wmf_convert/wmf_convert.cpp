// A Windows metafile from bytes: converted into an enhanced metafile and
// played onto a raster device context, and read by the picture class.
#include <memory>
#include <span>
#include <string>

#include "fuzz/fuzz_target.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/wmf_convert.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

ZQ_FUZZ_TARGET(wmf_convert) {
  std::string reason;
  const std::unique_ptr<TEnhMetaFile> converted(ConvertWindowsMetafile(
      std::span<const uint8_t>(data, size), nullptr, nullptr, &reason));
  try {
    if (converted) {
      HDC dc = CreateCompatibleDC(nullptr);
      HBITMAP bitmap = CreateBitmap(64, 64, 1, 24, nullptr);
      SelectObject(dc, bitmap);
      const RECT target{0, 0, 64, 64};
      PlayEnhMetaFile(dc, converted.get(), &target);
      DeleteDC(dc);
      DeleteObject(bitmap);
    }
    TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    TMetafile picture;
    picture.LoadFromStream(stream);
    picture.SaveToBytes();
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  return 0;
}
