// An enhanced metafile from bytes, played onto a raster device context: once
// fitted to the device and once at the size of its own bounds.
#include <memory>

#include "fuzz/fuzz_target.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/rtl/exceptions.h"

namespace {

constexpr int kSide = 64;

// A white 24-bit bitmap in a memory context.
struct TTarget {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(kSide, kSide, 1, 24, nullptr);
  TTarget() {
    SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, kSide, kSide, WHITENESS);
  }
  ~TTarget() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

}  // namespace

ZQ_FUZZ_TARGET(emf_play) {
  const std::unique_ptr<TEnhMetaFile> metafile(
      SetEnhMetaFileBits(static_cast<UINT>(size), data));
  if (!metafile) return 0;
  try {
    TTarget target;
    const RECT fitted{0, 0, kSide, kSide};
    PlayEnhMetaFile(target.dc, metafile.get(), &fitted);
    const RECTL& bounds = metafile->Header().rclBounds;
    const RECT own{bounds.left, bounds.top, bounds.right, bounds.bottom};
    PlayEnhMetaFile(target.dc, metafile.get(), &own);
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  return 0;
}
