/*
 * Holds one enhanced metafile and moves it between files, streams, device contexts and bitmaps.
 * Older Windows metafiles are converted on loading, so drawing deals with a single form, and
 * FEnhanced decides which form is written. New pictures enter through TakeHandle, which frees the
 * previous one and takes the size from the frame; its callers then report the change. Recording
 * runs beside the held picture in FRecording, and EndRecording swaps the result in.
 */
#include "platform/graphics/metafile.h"

#include <cstring>
#include <string>

#include "platform/gdi/raster_dc.h"
#include "platform/gdi/wmf_convert.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/wmf_writer.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/unit_startup.h"

namespace {

// Pixel sizes of pictures are given for the screen.
constexpr int32_t kScreenPixelsPerInch = 96;
constexpr int32_t kHundredthMillimetresPerInch = 2540;
// The key that starts a placeable Windows metafile.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

// Yields 0 when the four bytes are not all there, so data cut short fails the signature and length
// tests instead of being read past its end.
uint32_t Read32(std::span<const uint8_t> data, size_t offset) {
  uint32_t v = 0;
  if (offset + 4 <= data.size()) std::memcpy(&v, data.data() + offset, 4);
  return v;
}

bool IsEnhancedMetafile(std::span<const uint8_t> data) {
  return Read32(data, 0) == EMR_HEADER && Read32(data, 40) == ENHMETA_SIGNATURE;
}

// A placeable header, or the plain header of the older form (type 1 or 2,
// nine 16-bit words, version 0x100 or 0x300).
bool IsWindowsMetafile(std::span<const uint8_t> data) {
  if (Read32(data, 0) == kPlaceableKey) return true;
  if (data.size() < 18) return false;
  const uint16_t type = static_cast<uint16_t>(data[0] | data[1] << 8);
  const uint16_t words = static_cast<uint16_t>(data[2] | data[3] << 8);
  const uint16_t version = static_cast<uint16_t>(data[4] | data[5] << 8);
  return (type == 1 || type == 2) && words == 9 && (version == 0x100 || version == 0x300);
}

}  // namespace

TMetafile::TMetafile() = default;

// A recording still open is closed into a metafile and thrown away, since closing is what ends the
// device context.
TMetafile::~TMetafile() {
  if (FRecording != nullptr) DeleteEnhMetaFile(CloseEnhMetaFile(FRecording));
}

std::unique_ptr<TGraphic> TMetafile::NewOfSameClass() const {
  return std::make_unique<TMetafile>();
}

// 2540 units make 96 pixels. One pixel is about 26 units, so a pixel size survives the way there
// and back: 100 pixels are stored as 2646 units, which round to 100 again.
int32_t TMetafile::Width() const {
  return MulDiv(FMMWidth, kScreenPixelsPerInch, kHundredthMillimetresPerInch);
}

int32_t TMetafile::Height() const {
  return MulDiv(FMMHeight, kScreenPixelsPerInch, kHundredthMillimetresPerInch);
}

void TMetafile::SetWidth(int32_t width) {
  SetMMWidth(MulDiv(width, kHundredthMillimetresPerInch, kScreenPixelsPerInch));
}

void TMetafile::SetHeight(int32_t height) {
  SetMMHeight(MulDiv(height, kHundredthMillimetresPerInch, kScreenPixelsPerInch));
}

void TMetafile::SetMMWidth(int32_t width) {
  if (width == FMMWidth) return;
  FMMWidth = width;
  Changed();
}

void TMetafile::SetMMHeight(int32_t height) {
  if (height == FMMHeight) return;
  FMMHeight = height;
  Changed();
}

void TMetafile::SetEnhanced(bool enhanced) {
  if (enhanced == FEnhanced) return;
  FEnhanced = enhanced;
  Changed();
}

void TMetafile::SetInch(int32_t inch) {
  if (inch == FInch) return;
  FInch = inch;
  Changed();
}

// Gives no change notice, so that callers can set further fields first. It must not be passed the
// metafile already held: reset would free it and leave FHandle dangling, which is why SetHandle
// compares first.
void TMetafile::TakeHandle(HENHMETAFILE metafile) {
  FHandle.reset(metafile);
  FMMWidth = FMMHeight = 0;
  if (metafile != nullptr) {
    const RECT& frame = metafile->Header().rclFrame;
    FMMWidth = frame.right - frame.left;
    FMMHeight = frame.bottom - frame.top;
  }
}

void TMetafile::SetHandle(HENHMETAFILE metafile) {
  if (metafile == FHandle.get()) return;
  TakeHandle(metafile);
  Changed();
}

// The pointer is released before TakeHandle clears the sizes; otherwise TakeHandle would free the
// metafile the caller is about to receive.
HENHMETAFILE TMetafile::ReleaseHandle() {
  HENHMETAFILE metafile = FHandle.release();
  TakeHandle(nullptr);
  Changed();
  return metafile;
}

void TMetafile::Clear() { SetHandle(nullptr); }

void TMetafile::LoadFromBytes(std::span<const uint8_t> data) {
  std::string reason;
  // Data that fits neither form goes on to the enhanced checks below, which supply the reason for
  // the exception. In both branches the held picture is replaced only once the new one has been
  // accepted.
  if (!IsEnhancedMetafile(data) && IsWindowsMetafile(data)) {
    // The older form is converted and plays through the same player.
    HENHMETAFILE converted = ConvertWindowsMetafile(data, nullptr, nullptr, &reason);
    if (converted == nullptr) throw EInvalidGraphic("Invalid metafile: " + reason);
    TakeHandle(converted);
    // Makes SaveToBytes write the older form again, although the picture is now held as an
    // enhanced metafile.
    FEnhanced = false;
    Changed();
    return;
  }
  TEmfLayout layout;
  if (!CheckEnhMetaFile(data, &reason) || !ReadEmfLayout(data, layout, &reason)) {
    throw EInvalidGraphic("Invalid metafile: " + reason);
  }
  TakeHandle(new TEnhMetaFile(std::vector<uint8_t>(data.begin(), data.end()), layout));
  FEnhanced = true;
  Changed();
}

// Peeks at the header and rewinds, then reads just the length it states, so whatever follows in
// the stream stays unread: a metafile of 1000 bytes starting at 200 leaves the position at 1200.
void TMetafile::LoadFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  uint8_t header[kEmfHeaderBaseSize];
  const int64_t got = stream.Read(header, sizeof(header));
  stream.SetPosition(start);
  const std::span<const uint8_t> head(header, static_cast<size_t>(got > 0 ? got : 0));
  const uint32_t length = Read32(head, 48);
  // The length is checked against what the stream still holds before a buffer of that size is
  // allocated. Everything else, older metafiles included, goes to the base class from the starting
  // position.
  if (!IsEnhancedMetafile(head) || length < kEmfHeaderBaseSize || length > stream.Size() - start) {
    TGraphic::LoadFromStream(stream);
    return;
  }
  std::vector<uint8_t> data(length);
  try {
    stream.ReadBuffer(data.data(), length);
    LoadFromBytes(data);
  } catch (...) {
    // A failed load puts the stream back where it began.
    stream.SetPosition(start);
    throw;
  }
}

std::vector<uint8_t> TMetafile::SaveToBytes() const {
  if (!FHandle) throw EInvalidGraphic("Cannot write an empty metafile");
  if (!FEnhanced) return WindowsMetafileFromEnhanced(FHandle.get());
  const std::span<const uint8_t> data = FHandle->Data();
  return std::vector<uint8_t>(data.begin(), data.end());
}

// An empty metafile draws nothing and is no error, even with a null dc.
void TMetafile::Draw(HDC dc, const RECT& rect) const {
  if (!FHandle) return;
  if (dc == nullptr || !PlayEnhMetaFile(dc, FHandle.get(), &rect)) {
    throw EInvalidGraphic("Cannot draw the metafile");
  }
}

// The frame is passed only when both sizes are positive; otherwise it is worked out from the
// drawing. If the device context cannot be created, the result is null and no recording is open.
HDC TMetafile::BeginRecording(HDC referenceDevice) {
  if (FRecording != nullptr) throw EInvalidOperation("The metafile is already being recorded");
  const RECT frame{0, 0, FMMWidth, FMMHeight};
  FRecording = CreateEnhMetaFileW(referenceDevice, nullptr,
                                  FMMWidth > 0 && FMMHeight > 0 ? &frame : nullptr, nullptr);
  return FRecording;
}

void TMetafile::EndRecording() {
  if (FRecording == nullptr) return;
  HENHMETAFILE metafile = CloseEnhMetaFile(FRecording);
  // Cleared before the failure test, because closing has already ended the device context and the
  // destructor must not close it again.
  FRecording = nullptr;
  if (metafile == nullptr) throw EInvalidGraphic("Cannot finish the metafile");
  SetHandle(metafile);
}

bool TMetafile::AssignFrom(const TGraphic& source) {
  const auto* other = dynamic_cast<const TMetafile*>(&source);
  if (other == nullptr) return false;
  if (other == this) return true;
  // Copies the metafile so that each graphic owns its own. The sizes come from the other object,
  // not from the frame, as they may have been set by hand.
  FHandle.reset(other->FHandle ? CopyEnhMetaFileW(other->FHandle.get(), nullptr) : nullptr);
  FMMWidth = other->FMMWidth;
  FMMHeight = other->FMMHeight;
  FEnhanced = other->FEnhanced;
  FInch = other->FInch;
  Changed();
  return true;
}

bool TMetafile::AssignTo(TGraphic& dest) const {
  auto* bitmap = dynamic_cast<TBitmap*>(&dest);
  if (bitmap == nullptr) return false;
  const int32_t width = Width(), height = Height();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  // A metafile without a size gives an empty bitmap and still counts as assigned.
  if (bitmap->Empty()) return true;
  TRasterDC dc(bitmap->Surface(), kScreenPixelsPerInch, kScreenPixelsPerInch);
  // A metafile paints only what its records draw, so the background has to be filled first.
  PatBlt(&dc, 0, 0, width, height, WHITENESS);
  Draw(&dc, RECT{0, 0, width, height});
  return true;
}

void RegisterMetafileFormats() {
  TPicture::RegisterFileFormat(
      {"emf", "Enhanced Metafiles", "TMetafile", [] { return std::make_unique<TMetafile>(); },
       [](std::span<const uint8_t> data) { return IsEnhancedMetafile(data); }});
}

// The extension and class name must match those used in RegisterMetafileFormats.
void UnregisterMetafileFormats() { TPicture::UnregisterFileFormat("emf", "TMetafile"); }

// Registers no format itself; it hands over the pair of functions that the unit's start-up and
// shut-down run.
void RegisterMetafileUnit() {
  RegisterUnit({"Metafile", RegisterMetafileFormats, UnregisterMetafileFormats});
}
