// The enhanced-metafile player of the drawing device: fits the picture to
// its target on the page, then turns every record into a state change or a
// call of one of the device's drawing operations.
//
// Metafile bytes come from outside. Every record is framed before it is
// read (a size of at least 8, a multiple of 4, within the bytes left) and
// its fields are read through TEmfRecordReader, so no count, offset or
// string reaches past its record. A record whose fields do not fit is
// skipped like one of an unknown type, and the device notes the damage in
// FEMFErrorDuringCreation; a record that cannot be framed ends the play.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "pdf/ZqGenDC.h"
#include "pdf/ZqGenDCMath.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/emf_format.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace {

void DefaultDebugOutput(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fputc('\n', stderr);
}

// The usage value the player passes with bitmaps it describes itself.
constexpr uint32_t kPlayerUsage = 777;

// Resolutions outside this range (or no number) come from a damaged header.
double SaneResolution(double res) {
  // A header with a size of 0 millimetres makes the caller divide by zero, which gives infinity or
  // no number; both end up as 96 here.
  return std::isfinite(res) && res >= 1 && res <= 1e7 ? res : 96;
}

// A bitmap header with its full colour table, aligned, for the device;
// built from what the record holds.
struct TBitmapHeader {
  // The first 10 words are the 40-byte header, the colours follow with one word apiece. Info() and
  // Colors() point into this vector, so their results hold only until the next Build or the end of
  // this object.
  std::vector<uint32_t> Words;
  const TZqBitmapInfo* Info() const { return reinterpret_cast<const TZqBitmapInfo*>(Words.data()); }
  const TZqPalletteEntry* Colors() const {
    return reinterpret_cast<const TZqPalletteEntry*>(Words.data() + 10);
  }
  void Build(const TRecordDib& dib) {
    const BITMAPINFOHEADER& h = dib.Info.bmiHeader;
    // At least one colour word is kept, so Colors() points at a zeroed entry even without a colour
    // table. With 256 colours the vector has 266 words.
    Words.assign(10 + std::max<size_t>(1, dib.Info.bmiColors.size()), 0);
    uint8_t* p = reinterpret_cast<uint8_t*>(Words.data());
    // The size written is that of the header built here, since the colours start right after these
    // 40 bytes.
    const uint32_t size = 40;
    std::memcpy(p, &size, 4);
    std::memcpy(p + 4, &h.biWidth, 4);
    std::memcpy(p + 8, &h.biHeight, 4);
    std::memcpy(p + 12, &h.biPlanes, 2);
    std::memcpy(p + 14, &h.biBitCount, 2);
    std::memcpy(p + 16, &h.biCompression, 4);
    std::memcpy(p + 20, &h.biSizeImage, 4);
    std::memcpy(p + 24, &h.biXPelsPerMeter, 4);
    std::memcpy(p + 28, &h.biYPelsPerMeter, 4);
    std::memcpy(p + 32, &h.biClrUsed, 4);
    std::memcpy(p + 36, &h.biClrImportant, 4);
    for (size_t i = 0; i < dib.Info.bmiColors.size(); ++i) {
      const RGBQUAD& q = dib.Info.bmiColors[i];
      const uint8_t bytes[4] = {q.rgbBlue, q.rgbGreen, q.rgbRed, q.rgbReserved};
      std::memcpy(p + 40 + i * 4, bytes, 4);
    }
  }
};

// The difference is taken in 64 bits because the edges come from the file: from -2147483648 to
// 2147483647 it is 4294967295, which is then held to the 32-bit maximum.
int32_t Width(const RECT& r) { return ZqClamp32(int64_t{r.right} - r.left); }
int32_t Height(const RECT& r) { return ZqClamp32(int64_t{r.bottom} - r.top); }

}  // namespace

// ReportFraming calls through this pointer without testing it, so a replacement must be a function
// and not null.
void (*ZqGenDCDebugOutput)(const std::string& text) = DefaultDebugOutput;

// ---- The player ----

class TZqGenericDevice::TPlayer {
public:
  // The bytes are borrowed, not copied: they must outlive the player and start on a 4-byte
  // boundary, because point lists are read in place.
  TPlayer(TZqGenericDevice& device, const uint8_t* data, size_t size)
      : D(device), FData(data), FSize(size) {}

  bool Play(int32_t X, int32_t Y, int32_t W, int32_t H, bool OnlyInitPage, int32_t MetaXRes,
            int32_t MetaYRes);

private:
  // Values a play changes for its own use and gives back on every way out.
  struct TSaved {
    TZqGenericDevice& D;
    int32_t DeviceXRes, DeviceYRes, OutputXOff, OutputYOff, PageXRes, PageYRes;
    TZqXFORM DeviceWorld;
    explicit TSaved(TZqGenericDevice& d)
        : D(d),
          DeviceXRes(d.FStack->FDeviceXRes),
          DeviceYRes(d.FStack->FDeviceYRes),
          OutputXOff(d.FStack->OutputXOff),
          OutputYOff(d.FStack->OutputYOff),
          PageXRes(d.PageXResolution),
          PageYRes(d.PageYResolution),
          DeviceWorld(d.FStack->FDeviceWorld) {}
    // Being a destructor, this also runs when Play throws or returns after only preparing the
    // page. FNeedWorld is raised because the device world and the resolutions have just changed
    // back.
    ~TSaved() {
      D.FStack->FDeviceXRes = DeviceXRes;
      D.FStack->FDeviceYRes = DeviceYRes;
      D.FStack->FDeviceWorld = DeviceWorld;
      D.FStack->OutputXOff = OutputXOff;
      D.FStack->OutputYOff = OutputYOff;
      D.PageXResolution = PageXRes;
      D.PageYResolution = PageYRes;
      D.FNeedWorld = true;
    }
  };

  void ReportFraming(uint32_t counter);
  void Dispatch(const TEmfRecordReader& r, size_t bytesLeftBefore);
  int32_t MapObjectHandle(uint32_t index) const;
  // Create records test this before they make an object, so an index outside the table leaves no
  // object behind that nothing refers to.
  bool HasSlot(uint32_t index) const { return index < FHandles.size(); }
  const TZqPoint* WidenPoints16(std::span<const uint8_t> bytes, size_t count);
  void LookAheadForClipRegion();
  TZqPSFigureMode PolyPolygonMode() const;
  void PolyPoly(const TEmfRecordReader& r, bool polygon, bool small);
  void Poly(const TEmfRecordReader& r, uint32_t type, bool small);
  void Text(const TEmfRecordReader& r, bool wide);
  bool TakeText(const TEmfRecordReader& r);
  void FlushText();
  void Blit(const TEmfRecordReader& r, uint32_t type);
  void Gradient(const TEmfRecordReader& r);
  void GradientBitmap(const TRIVERTEX& v1, const TRIVERTEX& v2, uint32_t mode, int32_t bw,
                      int32_t bh);
  void PatternBrush(const TEmfRecordReader& r);
  void Region(const TEmfRecordReader& r, uint32_t type);
  void ClipRegion(const TEmfRecordReader& r);

  TZqGenericDevice& D;
  const uint8_t* FData;
  size_t FSize;
  // Maps an object index of the metafile to a handle in the device's object table; 0, the null
  // object, marks an index with nothing created yet.
  std::vector<int32_t> FHandles;
  // Scratch space for WidenPoints16; its content lasts only until the next call.
  std::vector<TZqPoint> FPoints;
  std::vector<char16_t> FText16;
  std::vector<int32_t> FDx;
  // Text records that continue one another on a line, held back to be
  // given to the device in one call: the text, its advances, where each
  // record began, and the state they were drawn in.
  struct TPendingText {
    bool Open = false;
    int32_t X = 0, Y = 0;
    // Where the next record must start to join. It is 64 bits wide because the sum of many 32-bit
    // advances can leave the 32-bit range.
    int64_t EndX = 0;
    std::u16string Text;
    std::vector<int32_t> Dx;
    std::vector<TZqTextPiece> Pieces;
    TColor TextColor = 0, BKColor = 0;
    int32_t Align = 0;
  } FPending;
  std::vector<char16_t> FChars;
  bool FPageFlag = false;
  // True while a PSSaveState made by LookAheadForClipRegion waits for the clip region record that
  // will restore it.
  bool FClipSave = false;
  uint32_t FRecords = 0;
  size_t FNext = 0;        // offset of the record after the current one
  uint32_t FCounter = 0;   // records passed, the header included
};

// Returns false for a null buffer or a negative size; bytes without a valid header, an empty
// buffer among them, end in an exception from Play. Otherwise the result is the page flag that
// PSPlayStartPage gave.
bool TZqGenericDevice::PlayEnhMetaFile(const void* pBuffer, int32_t cBuffer, int32_t X, int32_t Y,
                                       int32_t W, int32_t H, bool OnlyInitPage, int32_t MetaXRes,
                                       int32_t MetaYRes) {
  if (pBuffer == nullptr || cBuffer < 0) return false;
  const auto* data = static_cast<const uint8_t*>(pBuffer);
  const size_t size = static_cast<size_t>(cBuffer);

  // The debug copy comes before any test of the bytes.
  if (!EMFDebugPath.empty() || ZqEMFDebugSwitch()) {
    // Errors of the folder go into ec and the stream does not throw by default, so a copy that
    // cannot be written does not stop the play.
    std::error_code ec;
    std::filesystem::path folder = EMFDebugPath.empty() ? "." : EMFDebugPath;
    if (!EMFDebugPath.empty()) std::filesystem::create_directories(folder, ec);
    ++EMFDebugCount;
    std::ofstream copy(folder / ("meta" + std::to_string(EMFDebugCount) + ".EMF"),
                       std::ios::binary | std::ios::trunc);
    copy.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  // Fields are read in place as 32-bit values: bytes that do not start on
  // a 4-byte boundary are played from an aligned copy.
  std::vector<uint32_t> aligned;
  // The vector is declared outside this block because the player reads from it until Play returns.
  // The size is rounded up to whole words: 109 bytes take 28 words.
  if (reinterpret_cast<uintptr_t>(data) % 4 != 0) {
    aligned.resize((size + 3) / 4);
    std::memcpy(aligned.data(), data, size);
    data = reinterpret_cast<const uint8_t*>(aligned.data());
  }
  TPlayer player(*this, data, size);
  return player.Play(X, Y, W, H, OnlyInitPage, MetaXRes, MetaYRes);
}

// Checks the header, fits the picture to the target, starts the page, then walks the records one
// by one. X, Y, W and H are in units of the page resolution; a W or H of 0 or less takes the size
// from the metafile's frame.
bool TZqGenericDevice::TPlayer::Play(int32_t X, int32_t Y, int32_t W, int32_t H,
                                     bool OnlyInitPage, int32_t MetaXRes, int32_t MetaYRes) {
  // This must come before the first change, so that the values found on entry are the ones given
  // back.
  TSaved saved(D);
  TZqDCStack& st = *D.FStack;

  // The header: type 1, the signature, and a size that holds its fields.
  const TEmfRecordReader whole(std::span<const uint8_t>(FData, FSize));
  // The size is tested first, so the reads of the type and the signature happen only when the base
  // header is there.
  if (FSize < kEmfHeaderBaseSize || whole.U32(0) != EMR_HEADER ||
      whole.U32(40) != ENHMETA_SIGNATURE) {
    throw Exception("This is not a valid EMF-File");
  }
  const uint32_t headerSize = whole.U32(4);
  // The first record starts at this offset: a multiple of 4 keeps it aligned, and a size within
  // FSize keeps the count of bytes left from wrapping.
  if (headerSize < kEmfHeaderBaseSize || headerSize % 4 != 0 || headerSize > FSize) {
    throw Exception("This is not a valid EMF-File");
  }
  const RECT bounds = whole.Rect(8);
  const RECT frame = whole.Rect(24);
  FRecords = whole.U32(52);
  const uint32_t nHandles = whole.U16(56);
  const SIZE device = whole.Size32(72);
  const SIZE millimeters = whole.Size32(80);

  RECT target = bounds;
  st.FDeviceScaleX = st.FDeviceScaleY = 1;
  // Held as doubles so that the divisions below keep their fractions.
  const double pageX = D.PageXResolution, pageY = D.PageYResolution;

  if (bounds.right != 0 && frame.bottom != 0) {
    // Without a given resolution it is the pixels of the reference device over its size in inches:
    // 1920 pixels on 508 mm, which is 20 inches, give 96.
    const float resX = static_cast<float>(SaneResolution(
        MetaXRes > 0 ? MetaXRes : device.cx / (millimeters.cx / 25.4f)));
    const float resY = static_cast<float>(SaneResolution(
        MetaYRes > 0 ? MetaYRes : device.cy / (millimeters.cy / 25.4f)));
    st.FDeviceXRes = st.FMetafileXRes = ZqNearest(resX);
    st.FDeviceYRes = st.FMetafileYRes = ZqNearest(resY);
    int64_t frameW = std::abs(int64_t{frame.right} - frame.left);
    int64_t frameH = std::abs(int64_t{frame.bottom} - frame.top);
    // A frame size of 0 sends both axes to the branches that take the target from the frame, even
    // when W and H are given.
    if (D.MetaIsDOTNETEMF || D.FDeviceModes.Contains(zqMetaIsDOTNETEMF)) frameW = frameH = 0;
    if (!D.NoOffsetEMF) {
      if (W > 0 && frameW != 0) {
        // The frame is in hundredths of a millimetre, 2540 to the inch, so the wanted width is
        // brought to that unit first. A W of 300 at 300 per inch is 2540, and against a frame 5080
        // wide the scale is 0.5.
        st.FDeviceScaleX = static_cast<long double>(ZqNearest(W * 2540.0 / pageX)) / frameW;
        target.left = ZqNearest(X / pageX * st.FDeviceXRes);
        target.right = ZqClamp32(int64_t{target.left} + ZqNearest(W / pageX * st.FDeviceXRes));
      } else {
        target.left = ZqNearest(frame.left / 2540.0 * st.FDeviceXRes);
        target.right = ZqNearest(frame.right / 2540.0 * st.FDeviceXRes);
        // This makes up for rounding the resolution: multiplied by 72 / resX below, resX cancels
        // and 72 over the rounded value is left, 0.75 for 96.
        st.FDeviceScaleX = resX / static_cast<long double>(ZqNearest(resX));
      }
      if (H > 0 && frameH != 0) {
        st.FDeviceScaleY = static_cast<long double>(ZqNearest(H * 2540.0 / pageY)) / frameH;
        target.top = ZqNearest(Y / pageY * st.FDeviceYRes);
        target.bottom = ZqClamp32(int64_t{target.top} + ZqNearest(H / pageY * st.FDeviceYRes));
      } else {
        target.top = ZqNearest(frame.top / 2540.0 * st.FDeviceYRes);
        target.bottom = ZqNearest(frame.bottom / 2540.0 * st.FDeviceYRes);
        st.FDeviceScaleY = resY / static_cast<long double>(ZqNearest(resY));
      }
    }
    // The device world leads to PDF units, 72 to the inch. The unrounded resolution is used here;
    // the scale factors carry the rest.
    st.FDeviceWorld = TZqXFORM{static_cast<float>(72.0L / resX * st.FDeviceScaleX), 0, 0,
                               static_cast<float>(72.0L / resY * st.FDeviceScaleY),
                               static_cast<float>(X * 72.0 / resX),
                               static_cast<float>(Y * 72.0 / resY)};
  } else {
    // Reached when the bounds have a right edge of 0 or the frame a bottom of 0. The resolution is
    // then 96 unless the header gives both sizes in millimetres.
    double resX = 96, resY = 96;
    if (millimeters.cx != 0 && millimeters.cy != 0) {
      resX = SaneResolution(ZqNearest(device.cx / (millimeters.cx / 25.4)));
      resY = SaneResolution(ZqNearest(device.cy / (millimeters.cy / 25.4)));
    }
    st.FDeviceWorld = TZqXFORM{static_cast<float>(72 / resX), 0, 0, static_cast<float>(72 / resY),
                               static_cast<float>(pageX * X / resX),
                               static_cast<float>(pageY * Y / resY)};
    st.FDeviceXRes = ZqNearest(resX);
    st.FDeviceYRes = ZqNearest(resY);
  }

  // Moves the frame's corner to the origin: a frame.left of 1270, half an inch, at 96 per inch
  // gives -48.
  st.OutputXOff = ZqNearest(-(frame.left * static_cast<double>(st.FDeviceXRes) / 2540));
  st.OutputYOff = ZqNearest(-(frame.top * static_cast<double>(st.FDeviceYRes) / 2540));
  st.Data()->cViewPortExt = TZqPoint{st.FDeviceXRes, st.FDeviceYRes};
  FPageFlag = D.PSPlayStartPage(Width(target), Height(target), st.FDeviceXRes, st.FDeviceYRes);
  const int32_t savedXOff = st.DeviceXOff, savedYOff = st.DeviceYOff;
  // The same offset in PDF units, -48 at 96 per inch being -36. It is added for x but subtracted
  // for y.
  st.DeviceXOff = ZqClamp32(int64_t{st.DeviceXOff} +
                            ZqNearest(st.OutputXOff * 72.0 / st.FDeviceXRes));
  st.DeviceYOff = ZqClamp32(int64_t{st.DeviceYOff} -
                            ZqNearest(st.OutputYOff * 72.0 / st.FDeviceYRes));
  if (OnlyInitPage) return FPageFlag;

  D.SetMapMode(0);
  D.SaveDCLevel = 0;
  // One entry more than the header's count, so the index nHandles itself still has a slot. The
  // count is a 16-bit field, which limits the table to 65536 entries.
  FHandles.assign(size_t{nHandles} + 1, 0);

  // The records.
  size_t position = headerSize;
  size_t left = FSize - headerSize;
  FCounter = 1;
  // The record count comes from the header and may be too large; the test of the bytes left then
  // ends the loop.
  while (FCounter < FRecords && !D.FAbortTask) {
    if (left < 8) {
      ReportFraming(FCounter);
      break;
    }
    uint32_t type, recordSize;
    std::memcpy(&type, FData + position, 4);
    std::memcpy(&recordSize, FData + position + 4, 4);
    // A size of 0 would keep the loop on the same record, and one that is no multiple of 4 would
    // put the following records off their 4-byte boundary.
    if (recordSize < 8 || recordSize % 4 != 0 || recordSize > left) {
      ReportFraming(FCounter);
      break;
    }
    const size_t leftBefore = left;
    const TEmfRecordReader record(std::span<const uint8_t>(FData + position, recordSize));
    left -= recordSize;
    position += recordSize;
    // Position and counter are moved on before the record is played, because
    // LookAheadForClipRegion starts from them at the record that follows.
    FNext = position;
    ++FCounter;
    // Held text goes out before any record that is neither more text nor
    // a change of the colours or the alignment, which the text keeps.
    if (FPending.Open && type != EMR_EXTTEXTOUTW && type != EMR_SETBKMODE &&
        type != EMR_SETTEXTCOLOR && type != EMR_SETBKCOLOR && type != EMR_SETTEXTALIGN) {
      FlushText();
    }
    if (type == EMR_EOF) break;
    try {
      // TakeText leaves the held text alone when it refuses a record, so that text goes out first
      // here to keep the order of drawing.
      if (type != EMR_EXTTEXTOUTW || !TakeText(record)) {
        if (type == EMR_EXTTEXTOUTW) FlushText();
        Dispatch(record, leftBefore);
      }
    } catch (const EEmfFormatError&) {
      // Only damage to the record's own fields is absorbed; other exceptions leave Play, with
      // TSaved restoring the device on the way.
      D.FEMFErrorDuringCreation = true;
    }
    // Set after the record was played, so while a record draws the flag still describes the one
    // before it.
    D.FLastWasLine = type == EMR_LINETO || type == EMR_MOVETOEX;
  }

  // Needed where the loop ended without an end record: on an abort, on a framing error or when the
  // counted records are used up. It does nothing if no text is held.
  FlushText();
  D.PSPlayFinish();
  D.PSPlayEndPage(FPageFlag);
  st.DeviceXOff = savedXOff;
  st.DeviceYOff = savedYOff;
  return FPageFlag;
}

// Raises the damage flag and writes one line to the debug output; the caller then leaves the
// record loop, and the page is still finished normally.
void TZqGenericDevice::TPlayer::ReportFraming(uint32_t counter) {
  D.FEMFErrorDuringCreation = true;
  ZqGenDCDebugOutput("PDF engine detected problem in EMF data [rec " + std::to_string(counter) +
                     "] " + Utf8Encode(DateToStr(D.FStartDate)) + " " +
                     Utf8Encode(TimeToStr(D.FStartDate)));
}

// With the stock bit set, the rest of the index is a stock number: stock object 0 becomes table
// entry 1. An index outside the table gives 0, which SelectObject ignores and Delete refuses, so
// damaged indexes do no harm to the stock entries.
int32_t TZqGenericDevice::TPlayer::MapObjectHandle(uint32_t index) const {
  if ((index & kEmfStockObject) != 0) {
    return D.FGDIObjects->GetStockObject(index & ~kEmfStockObject);
  }
  return index < FHandles.size() ? FHandles[index] : 0;
}

// Turns pairs of 16-bit coordinates into the device's points, keeping their sign. The caller must
// have checked that the bytes hold count times 4, and must use the result before the next call
// overwrites it.
const TZqPoint* TZqGenericDevice::TPlayer::WidenPoints16(std::span<const uint8_t> bytes,
                                                         size_t count) {
  FPoints.resize(count);
  for (size_t i = 0; i < count; ++i) {
    int16_t xy[2];
    std::memcpy(xy, bytes.data() + i * 4, 4);
    FPoints[i] = TZqPoint{xy[0], xy[1]};
  }
  return FPoints.data();
}

TZqPSFigureMode TZqGenericDevice::TPlayer::PolyPolygonMode() const {
  const TZqPenStyles pen = D.DCData()->fPenData.lbStyle;
  return pen == zqps_Null || pen == zqps_InsideFrame ? ZqPolyPolygonNullPenMode : zqsFill;
}

// Walks the record headers ahead without playing them, to learn whether a clip region record comes
// before the present state is restored. If so, the state is saved now, before the clip is
// narrowed: a PDF clip can only shrink, and going back to a saved state is the way to widen it
// again. ClipRegion does that restore.
void TZqGenericDevice::TPlayer::LookAheadForClipRegion() {
  size_t position = FNext;
  uint32_t counter = FCounter;
  int64_t depth = 0;
  while (counter < FRecords && FSize - position >= 8) {
    uint32_t type, size;
    std::memcpy(&type, FData + position, 4);
    std::memcpy(&size, FData + position + 4, 4);
    // A bad frame just ends the search; the main loop reports it when it gets there.
    if (size < 8 || size % 4 != 0 || size > FSize - position) return;
    if (type == EMR_EOF) return;
    if (type == EMR_SAVEDC) ++depth;
    if (type == EMR_RESTOREDC) {
      int32_t relative = 1;
      if (size >= 12) std::memcpy(&relative, FData + position + 8, 4);
      // A value below -1 undoes that many saves, others count as one. After one save seen on the
      // way, a restore of -2 takes the depth from 1 to -1. The negation is done in 64 bits because
      // the smallest 32-bit value has no positive counterpart.
      depth -= relative < -1 ? -int64_t{relative} : 1;
      // Below 0 the state in force now is itself given up before a region is set, so no extra save
      // is needed.
      if (depth < 0) return;
    }
    if (type == EMR_EXTSELECTCLIPRGN) {
      FClipSave = true;
      D.PSSaveState();
      return;
    }
    position += size;
    ++counter;
  }
}

// ---- Records ----

void TZqGenericDevice::TPlayer::Dispatch(const TEmfRecordReader& r, size_t bytesLeftBefore) {
  // The cases read their fields before they call the device, so a record that is too short throws
  // without having taken partial effect.
  TZqGenericDevice& d = D;
  const uint32_t type = r.Type();
  switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
      Poly(r, type, false);
      break;
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
      // The five 16-bit types lie at the same distance from their 32-bit forms, 83, so one
      // subtraction maps them: 86, the 16-bit polygon, becomes 3.
      Poly(r, type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER), true);
      break;
    case EMR_POLYPOLYLINE:
      PolyPoly(r, false, false);
      break;
    case EMR_POLYPOLYGON:
      PolyPoly(r, true, false);
      break;
    case EMR_POLYPOLYLINE16:
      PolyPoly(r, false, true);
      break;
    case EMR_POLYPOLYGON16:
      PolyPoly(r, true, true);
      break;
    case EMR_SETWINDOWEXTEX: {
      const SIZE s = r.Size32(8);
      d.SetWindowExtEx(s.cx, s.cy, nullptr);
      break;
    }
    case EMR_SETWINDOWORGEX: {
      const POINT p = r.Point(8);
      d.SetWindowOrgEx(p.x, p.y, nullptr);
      break;
    }
    case EMR_SETVIEWPORTEXTEX: {
      const SIZE s = r.Size32(8);
      d.SetViewPortExtEx(s.cx, s.cy, nullptr);
      break;
    }
    case EMR_SETVIEWPORTORGEX: {
      const POINT p = r.Point(8);
      d.SetViewPortOrgEx(p.x, p.y, nullptr);
      break;
    }
    case EMR_SETBRUSHORGEX: {
      const POINT p = r.Point(8);
      d.SetBrushOrgEx(p.x, p.y, nullptr);
      break;
    }
    case EMR_SETPIXELV: {
      const POINT p = r.Point(8);
      const uint32_t color = r.U32(16);
      d.SetPixelV(p.x, p.y, static_cast<TColor>(color));
      break;
    }
    case EMR_SETMAPMODE:
      d.SetMapMode(r.I32(8));
      break;
    case EMR_SETBKMODE:
      d.SetBKMode(r.I32(8));
      break;
    case EMR_SETPOLYFILLMODE:
      d.SetPolyFillMode(r.I32(8));
      break;
    case EMR_SETROP2:
      d.SetRop2(r.U32(8));
      break;
    case EMR_SETTEXTALIGN:
      d.SetTextAlign(r.I32(8));
      break;
    case EMR_SETTEXTCOLOR:
      d.SetTextColor(static_cast<TColor>(r.U32(8)));
      break;
    case EMR_SETBKCOLOR:
      d.SetBKColor(static_cast<TColor>(r.U32(8)));
      break;
    case EMR_OFFSETCLIPRGN: {
      const POINT p = r.Point(8);
      d.OffsetClipRgn(p.x, p.y);
      break;
    }
    case EMR_MOVETOEX: {
      const POINT p = r.Point(8);
      d.MoveToEx(p.x, p.y, nullptr);
      break;
    }
    case EMR_EXCLUDECLIPRECT: {
      const RECT c = r.Rect(8);
      // The rectangle is read before the mode is tested, so a damaged record is noted even on a
      // device that leaves clipping out.
      if (d.FDeviceModes.Contains(zqClipRectSupport)) {
        d.ExcludeClipRect(c.left, c.top, c.right, c.bottom);
      }
      break;
    }
    case EMR_INTERSECTCLIPRECT: {
      const RECT c = r.Rect(8);
      if (d.FDeviceModes.Contains(zqClipRectSupport)) {
        // The look ahead must come before the clip is narrowed, since the state it may save has to
        // be the wider one. While one save is waiting, no second is made.
        if (!FClipSave) LookAheadForClipRegion();
        d.IntersectClipRect(c.left, c.top, c.right, c.bottom);
      }
      break;
    }
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
      const int32_t xNum = r.I32(8), xDenom = r.I32(12), yNum = r.I32(16), yDenom = r.I32(20);
      if (type == EMR_SCALEVIEWPORTEXTEX) {
        d.ScaleViewportExtEx(xNum, xDenom, yNum, yDenom, nullptr);
      } else {
        d.ScaleWindowExtEx(xNum, xDenom, yNum, yDenom, nullptr);
      }
      break;
    }
    case EMR_SAVEDC:
      d.SaveDC();
      ++d.SaveDCLevel;
      break;
    case EMR_RESTOREDC:
      d.RestoreDC(r.I32(8));
      break;
    case EMR_SETWORLDTRANSFORM: {
      const XFORM x = r.Xform(8);
      d.SetWorldTransform(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
      break;
    }
    case EMR_MODIFYWORLDTRANSFORM: {
      const XFORM x = r.Xform(8);
      // The six floats of the matrix take 24 bytes from offset 8, so the mode follows at 32.
      const int32_t mode = r.I32(32);
      const TZqXFORM form{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy};
      d.ModifyWorldTransform(&form, mode);
      break;
    }
    case EMR_SELECTOBJECT:
      d.SelectObject(MapObjectHandle(r.U32(8)));
      break;
    case EMR_CREATEPEN: {
      const uint32_t ih = r.U32(8);
      const int32_t style = r.I32(12), width = r.I32(16);
      // The width is stored as a point; its y at offset 20 is not read.
      const uint32_t color = r.U32(24);
      if (HasSlot(ih)) FHandles[ih] = d.CreatePen(style, width, static_cast<TColor>(color));
      break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      const uint32_t ih = r.U32(8);
      const int32_t style = r.I32(12);
      const uint32_t color = r.U32(16), hatch = r.U32(20);
      if (HasSlot(ih)) {
        FHandles[ih] = d.CreateBrushIndirect(style, static_cast<TColor>(color), hatch);
      }
      break;
    }
    case EMR_DELETEOBJECT:
      d.PSDeleteObject(MapObjectHandle(r.U32(8)));
      break;
    case EMR_ANGLEARC: {
      const POINT c = r.Point(8);
      const int32_t radius = r.I32(16);
      const float start = r.F32(20), sweep = r.F32(24);
      d.AngleArc(c.x, c.y, radius, start, sweep);
      break;
    }
    case EMR_ELLIPSE: {
      const RECT b = r.Rect(8);
      d.Ellipse(b.left, b.top, b.right, b.bottom, true);
      break;
    }
    case EMR_RECTANGLE: {
      const RECT b = r.Rect(8);
      d.Rectangle(b.left, b.top, b.right, b.bottom);
      break;
    }
    case EMR_ROUNDRECT: {
      const RECT b = r.Rect(8);
      const SIZE c = r.Size32(24);
      d.RoundRect(b.left, b.top, b.right, b.bottom, c.cx, c.cy);
      break;
    }
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE: {
      const RECT b = r.Rect(8);
      const POINT s = r.Point(24), e = r.Point(32);
      // An arc whose start and end points are both zero has no directions to draw between and is
      // played as a whole ellipse, with the last argument false where the ellipse record passes
      // true.
      if (type == EMR_ARC && s.x == 0 && s.y == 0 && e.x == 0 && e.y == 0) {
        d.Ellipse(b.left, b.top, b.right, b.bottom, false);
      } else if (type == EMR_ARC || type == EMR_ARCTO) {
        d.Arc(b.left, b.top, b.right, b.bottom, s.x, s.y, e.x, e.y, type == EMR_ARCTO);
      } else if (type == EMR_CHORD) {
        d.Chord(b.left, b.top, b.right, b.bottom, s.x, s.y, e.x, e.y);
      } else {
        d.Pie(b.left, b.top, b.right, b.bottom, s.x, s.y, e.x, e.y);
      }
      break;
    }
    case EMR_SELECTPALETTE:
      d.SelectPalette(MapObjectHandle(r.U32(8)));
      break;
    case EMR_CREATEPALETTE: {
      const uint32_t ih = r.U32(8);
      // The word holds the palette version in its low half and the number of entries in its high
      // half: 0x00100300 means 16 entries.
      const uint32_t count = r.U32(12) >> 16;
      const std::span<const uint8_t> entries = r.Array(16, count, 4);
      if (HasSlot(ih)) {
        FHandles[ih] = d.CreatePalette(static_cast<int32_t>(count),
                                       reinterpret_cast<const TZqPalletteEntry*>(entries.data()));
      }
      break;
    }
    case EMR_REALIZEPALETTE:
      d.RealizePalette();
      break;
    case EMR_LINETO: {
      const POINT p = r.Point(8);
      d.LineTo(p.x, p.y);
      break;
    }
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16: {
      const uint32_t count = r.U32(24);
      const size_t pointSize = type == EMR_POLYDRAW ? 8 : 4;
      const std::span<const uint8_t> points = r.Array(28, count, pointSize);
      // The type bytes follow the points directly: three 16-bit points take 12 bytes, so their
      // types begin at 40.
      const std::span<const uint8_t> types = r.Array(28 + points.size(), count, 1);
      if (count > static_cast<uint32_t>(MaxInt)) r.Fail("count too large");
      if (type == EMR_POLYDRAW) {
        d.PolyDraw(reinterpret_cast<const TZqPoint*>(points.data()), types.data(),
                   static_cast<int32_t>(count));
      } else {
        d.PolyDraw16(reinterpret_cast<const TZqsPoint*>(points.data()), types.data(),
                     static_cast<int32_t>(count));
      }
      break;
    }
    case EMR_SETARCDIRECTION:
      d.SetArcDirection(r.I32(8));
      break;
    case EMR_SETMITERLIMIT:
      d.SetMiterLimit(static_cast<float>(r.U32(8)));
      break;
    case EMR_BEGINPATH:
      d.BeginPath(zqsStrokeAndFill);
      break;
    case EMR_ENDPATH:
      d.EndPath();
      break;
    case EMR_CLOSEFIGURE:
      d.CloseFigure();
      break;
    case EMR_FILLPATH:
      // The first flag strokes the path and the second fills it; the three path records differ
      // only in these.
      d.StrokeAndFillPath(false, true);
      break;
    case EMR_STROKEANDFILLPATH:
      d.StrokeAndFillPath(true, true);
      break;
    case EMR_STROKEPATH:
      d.StrokeAndFillPath(true, false);
      break;
    case EMR_SELECTCLIPPATH:
      d.SelectClipPath(r.I32(8));
      break;
    case EMR_ABORTPATH:
      d.AbortPath();
      break;
    case EMR_GDICOMMENT: {
      // Reading this field has already proved that the record holds 12 bytes, so the subtraction
      // of 12 in the test below cannot wrap.
      const uint32_t size = r.U32(8);
      // Data that does not fit its record is not passed on.
      if (size <= bytesLeftBefore && size <= r.Size() - 12 && size <= uint32_t{MaxInt}) {
        d.GDIComment(static_cast<int32_t>(size), r.Bytes().data() + 12);
      }
      break;
    }
    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN:
      Region(r, type);
      break;
    case EMR_EXTSELECTCLIPRGN:
      ClipRegion(r);
      break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
      Blit(r, type);
      break;
    case EMR_EXTCREATEFONTINDIRECTW: {
      const uint32_t ih = r.U32(8);
      LOGFONTW font;
      // Array throws if the record is shorter than the whole structure, so the copy does not run
      // past it.
      std::memcpy(&font, r.Array(12, sizeof(LOGFONTW), 1).data(), sizeof(LOGFONTW));
      if (HasSlot(ih)) FHandles[ih] = d.CreateFontIndirect(&font);
      break;
    }
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
      Text(r, type == EMR_EXTTEXTOUTW);
      break;
    case EMR_CREATEMONOBRUSH: {
      const uint32_t ih = r.U32(8);
      // The record's bitmap is not read: style 4 makes CreateBrushIndirect put a hatched brush in
      // its place.
      if (HasSlot(ih)) FHandles[ih] = d.CreateBrushIndirect(4, 0, 1);
      break;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT:
      PatternBrush(r);
      break;
    case EMR_EXTCREATEPEN: {
      const uint32_t ih = r.U32(8);
      // Offsets 12 to 27 describe a bitmap for the line and the word at 36 a brush style; neither
      // is read, so such pens are drawn with their plain colour.
      const int32_t style = r.I32(28), width = r.I32(32);
      const uint32_t color = r.U32(40);
      if (HasSlot(ih)) FHandles[ih] = d.CreatePen(style, width, static_cast<TColor>(color));
      break;
    }
    case EMR_GRADIENTFILL:
      Gradient(r);
      break;
    case EMR_SETTEXTJUSTIFICATION: {
      const int32_t extra = r.I32(8), count = r.I32(12);
      d.SetTextJustification(extra, count);
      break;
    }
    default:
      // Mapper flags, stretch mode, colour adjustment, meta region,
      // palette changes, flood fill, flatten and widen, the other blits,
      // layout and every unknown type change nothing here.
      break;
  }
}

// The type is already the 32-bit form, and small alone tells how the points are stored. Array
// proves that count points fit the record before they are read in place or widened.
void TZqGenericDevice::TPlayer::Poly(const TEmfRecordReader& r, uint32_t type, bool small) {
  const uint32_t count = r.U32(24);
  const std::span<const uint8_t> bytes = r.Array(28, count, small ? 4 : 8);
  // An empty 16-bit list ends here, while an empty 32-bit list still goes to the device with a
  // count of 0.
  if (small && count == 0) return;
  const TZqPoint* points =
      small ? WidenPoints16(bytes, count) : reinterpret_cast<const TZqPoint*>(bytes.data());
  switch (type) {
    case EMR_POLYBEZIER:
      D.PolyBezier(points, count, false);
      break;
    case EMR_POLYGON:
      D.Polygon(points, count);
      break;
    case EMR_POLYLINE:
      D.Polyline(points, count, false, true, true);
      break;
    case EMR_POLYBEZIERTO:
      D.PolyBezier(points, count, true);
      break;
    default:
      D.Polyline(points, count, true, true, true);
      break;
  }
}

void TZqGenericDevice::TPlayer::PolyPoly(const TEmfRecordReader& r, bool polygon, bool small) {
  const uint32_t polys = r.U32(24);
  const uint32_t total = r.U32(28);
  const std::span<const uint8_t> countBytes = r.Array(32, polys, 4);
  const size_t pointSize = small ? 4 : 8;
  // The points come after the table of counts: with two figures that table takes 8 bytes and the
  // points start at 40.
  const std::span<const uint8_t> pointBytes = r.Array(32 + countBytes.size(), total, pointSize);
  // Every figure's points must lie among the record's points.
  uint64_t sum = 0;
  for (uint32_t i = 0; i < polys; ++i) {
    uint32_t n;
    std::memcpy(&n, countBytes.data() + size_t{i} * 4, 4);
    // Added up in 64 bits, because two counts of 0x80000000 would wrap to 0 in 32 bits and pass
    // the test below.
    sum += n;
  }
  if (sum > total) r.Fail("figure counts beyond the points");

  bool began = true;
  if (!polygon) {
    D.BeginPath(zqsStroke);
  } else if (!small) {
    D.BeginPath(PolyPolygonMode());
  } else {
    // A 16-bit polygon list inside a path that is already open adds its figures to that path;
    // began then stays false, and neither the end nor the painting is done here.
    began = D.fPathLevel == 0;
    if (began) D.BeginPath(PolyPolygonMode());
  }
  size_t first = 0;
  for (uint32_t i = 0; i < polys; ++i) {
    uint32_t n;
    std::memcpy(&n, countBytes.data() + size_t{i} * 4, 4);
    const std::span<const uint8_t> figure = pointBytes.subspan(first * pointSize, n * pointSize);
    // For 16-bit points each figure reuses the same buffer, so the pointer is good only for the
    // one call below.
    const TZqPoint* points = small ? WidenPoints16(figure, n)
                                   : reinterpret_cast<const TZqPoint*>(figure.data());
    if (polygon) {
      D.Polygon(points, n);
    } else {
      D.Polyline(points, n, false, true, true);
    }
    first += n;
  }
  if (began) {
    D.EndPath();
    // Above level 0 an outer path is still open and its own closing record paints it. Lines are
    // only stroked, polygons are also filled.
    if (D.fPathLevel == 0) D.StrokeAndFillPath(true, polygon);
  }
}

void TZqGenericDevice::TPlayer::Text(const TEmfRecordReader& r, bool wide) {
  const POINT reference = r.Point(36);
  const uint32_t count = r.U32(44);
  const uint32_t offString = r.U32(48);
  const uint32_t options = r.U32(52);
  const RECT box = r.Rect(56);
  const uint32_t offDx = r.U32(72);
  if (count > static_cast<uint32_t>(MaxInt)) r.Fail("count too large");
  // The offset of the string is free within the record, so the whole range is checked here; a
  // range that does not fit gives up the record.
  const std::span<const uint8_t> text = r.Array(offString, count, wide ? 2 : 1);
  // Advances that lie outside the record are left out; pairs with ETO_PDY.
  const uint64_t advances = uint64_t{count} * ((options & ETO_PDY) != 0 ? 2 : 1);
  const int32_t* dx = nullptr;
  // The offset is compared with the size before it is subtracted, since the unsigned difference
  // would wrap. With dx left null the text is still drawn, without advances of its own.
  if (advances > 0 && offDx != 0 && offDx <= r.Size() && advances * 4 <= r.Size() - offDx) {
    const uint8_t* p = r.Bytes().data() + offDx;
    if (reinterpret_cast<uintptr_t>(p) % 4 == 0) {
      dx = reinterpret_cast<const int32_t*>(p);
    } else {
      FDx.resize(advances);
      std::memcpy(FDx.data(), p, advances * 4);
      dx = FDx.data();
    }
  }
  // At most one of the two pointers is set, by the width of the characters; an empty text leaves
  // both null.
  const char16_t* p16 = nullptr;
  const char* p8 = nullptr;
  if (count > 0 && wide) {
    if (reinterpret_cast<uintptr_t>(text.data()) % 2 == 0) {
      p16 = reinterpret_cast<const char16_t*>(text.data());
    } else {
      // An odd string offset cannot be read in place as 16-bit characters, so it goes through a
      // copy.
      FText16.resize(count);
      std::memcpy(FText16.data(), text.data(), size_t{count} * 2);
      p16 = FText16.data();
    }
  } else if (count > 0) {
    p8 = reinterpret_cast<const char*>(text.data());
  }
  TZqRect rect{box.left, box.top, box.right, box.bottom};
  D.ExtTextOut(reference.x, reference.y, options, rect, p16, p8, static_cast<int32_t>(count), dx);
}

namespace {

// Characters whose text is laid out the same in one call as in several:
// no script of its own, nothing drawn as an outline, no control.
bool JoinableChar(char16_t c) {
  // The gaps keep out the controls from 0x7F to 0x9F, the line separators and direction marks from
  // 0x2028 to 0x202F, and everything between 0x370 and 0x200F. Surrogates are above the last
  // range, so no pair can be cut at a join.
  return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x36F) || (c >= 0x2010 && c <= 0x2027) ||
         (c >= 0x2030 && c <= 0x205E);
}

// The most characters held back at once.
constexpr size_t kMaxJoinedText = 4096;

}  // namespace

// A text record that may join held text: wide text with an advance for
// every character, no options, left aligned on a transparent background.
// It joins the held text where it starts at that text's end on the same
// line in the same state; else the held text goes out and this record is
// held in its place. False where the record is not such text: it is then
// played as it is.
bool TZqGenericDevice::TPlayer::TakeText(const TEmfRecordReader& r) {
  // The last fixed field read here, the offset of the advances, ends at byte 76.
  if (r.Size() < 76) return false;
  const POINT reference = r.Point(36);
  const uint32_t count = r.U32(44);
  const uint32_t offString = r.U32(48);
  const uint32_t options = r.U32(52);
  const uint32_t offDx = r.U32(72);
  const size_t size = r.Size();
  if (count == 0 || count > kMaxJoinedText || options != 0 || offDx == 0) return false;
  // These range tests return false instead of throwing: the record then goes to Text, which
  // decides whether it is damaged or merely loses its advances.
  if (offString > size || uint64_t{count} * 2 > size - offString) return false;
  if (offDx > size || uint64_t{count} * 4 > size - offDx) return false;
  const TZqDCStackVar& s = *D.DCData();
  // TA_UPDATECP, TA_RIGHT, TA_CENTER and TA_RTLREADING place text from
  // elsewhere than its reference point.
  if (s.fOpaque || (s.orgTextAlign & 0x107) != 0) return false;
  const uint8_t* bytes = r.Bytes().data();
  const size_t held = FPending.Open ? FPending.Text.size() : 0;
  FChars.resize(count);
  // The characters are tested in a buffer of their own, so a refusal leaves the held text as it
  // was.
  std::memcpy(FChars.data(), bytes + offString, size_t{count} * 2);
  for (const char16_t c : FChars) {
    if (!JoinableChar(c)) return false;
  }
  const bool joins = FPending.Open && reference.y == FPending.Y && reference.x == FPending.EndX &&
                     s.fTextColor == FPending.TextColor && s.fBKColor == FPending.BKColor &&
                     s.orgTextAlign == FPending.Align && held + count <= kMaxJoinedText;
  if (!joins) {
    // FlushText puts the present colours and alignment back before it returns, so the values
    // copied below are those of this record.
    FlushText();
    FPending.Open = true;
    FPending.X = reference.x;
    FPending.Y = reference.y;
    FPending.EndX = reference.x;
    FPending.Text.clear();
    FPending.Dx.clear();
    FPending.Pieces.clear();
    FPending.TextColor = s.fTextColor;
    FPending.BKColor = s.fBKColor;
    FPending.Align = s.orgTextAlign;
  }
  const size_t at = FPending.Text.size();
  FPending.Text.append(FChars.data(), count);
  FPending.Dx.resize(at + count);
  std::memcpy(FPending.Dx.data() + at, bytes + offDx, size_t{count} * 4);
  int64_t advance = 0;
  for (uint32_t i = 0; i < count; ++i) advance += FPending.Dx[at + i];
  // Two characters at x 100 with advances 7 and 8 move the end to 115, and the next record joins
  // only if its reference point is exactly there. A gap or overlap of one unit starts a new text.
  FPending.EndX += advance;
  const RECT box = r.Rect(56);
  // Keeps where this record's characters begin in the joined text, together with its own box, so
  // that ExtTextOutJoined can still tell the records apart.
  FPending.Pieces.push_back(
      {static_cast<int32_t>(at), TZqRect{box.left, box.top, box.right, box.bottom}});
  return true;
}

// The held text goes out in the state it was drawn in; the state the
// records after it set comes back afterwards.
void TZqGenericDevice::TPlayer::FlushText() {
  if (!FPending.Open) return;
  // Cleared before the drawing calls, so a call that throws does not leave the same text to be
  // drawn again.
  FPending.Open = false;
  TZqDCStackVar& s = *D.DCData();
  struct TState {
    TColor TextColor, BKColor;
    int32_t Align;
    TZqTextAlign SetAlign;
    bool Opaque;
  };
  // Later records may already have changed colours, alignment or background mode while the text
  // was held; these are the values they set.
  const TState now{s.fTextColor, s.fBKColor, s.orgTextAlign, s.fSetTextAlign, s.fOpaque};
  struct TBack {
    TZqGenericDevice& D;
    const TState& State;
    // Runs on a throw as well. The fields are written directly, which brings back fSetTextAlign
    // and the opaque flag exactly as they were.
    ~TBack() {
      TZqDCStackVar& d = *D.DCData();
      d.fTextColor = State.TextColor;
      d.fBKColor = State.BKColor;
      d.orgTextAlign = State.Align;
      d.fSetTextAlign = State.SetAlign;
      d.fOpaque = State.Opaque;
    }
  } back{D, now};
  D.SetTextColor(FPending.TextColor);
  D.SetBKColor(FPending.BKColor);
  D.SetTextAlign(FPending.Align);
  // 1 is the transparent mode; TakeText holds no text drawn on an opaque background.
  D.SetBKMode(1);
  const int32_t count = static_cast<int32_t>(FPending.Text.size());
  // A text that nothing joined goes out as an ordinary call with its own box and no options, the
  // way Text would have played it.
  if (FPending.Pieces.size() == 1) {
    TZqRect box = FPending.Pieces[0].Box;
    D.ExtTextOut(FPending.X, FPending.Y, 0, box, FPending.Text.data(), nullptr, count,
                 FPending.Dx.data());
  } else {
    D.ExtTextOutJoined(FPending.X, FPending.Y, FPending.Text.data(), count, FPending.Dx.data(),
                       FPending.Pieces);
  }
}

void TZqGenericDevice::TPlayer::Blit(const TEmfRecordReader& r, uint32_t type) {
  const RECT bounds = r.Rect(8);
  TRecordDib dib;
  TBitmapHeader header;
  // Reads the four words that place a bitmap in its record: offset and size of the header, then
  // offset and size of the bits. False means the record has no usable bitmap, and header is then
  // not built.
  auto readDib = [&](size_t offBmi) {
    const uint32_t offB = r.U32(offBmi), cbB = r.U32(offBmi + 4);
    const uint32_t offBits = r.U32(offBmi + 8), cbBits = r.U32(offBmi + 12);
    if (!ReadRecordDib(r, offB, cbB, offBits, cbBits, dib)) return false;
    header.Build(dib);
    return true;
  };
  TZqGenericDevice& d = D;
  switch (type) {
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
      const int32_t x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36);
      const uint32_t rop = r.U32(40);
      // The stretch form carries two more words, the source size, and must reach byte 108 even
      // though they are not used below.
      if (type == EMR_STRETCHBLT) r.Require(108);
      // An offset of 0 for the bits means the record has no source picture, so the raster
      // operation works on the rectangle alone.
      if (r.U32(92) == 0) {
        d.BitBlt(x, y, w, h, rop);
        break;
      }
      if (!readDib(84)) r.Fail("bitmap without bits");
      try {
        d.StretchDIBits(x, y, w, h, 0, 0, dib.Info.bmiHeader.biWidth, dib.Info.bmiHeader.biHeight,
                        dib.Bits.data(), header.Info(), kPlayerUsage, rop, false);
      } catch (const Exception&) {
        // A bitmap the device cannot take costs only this picture.
      }
      break;
    }
    case EMR_STRETCHDIBITS: {
      const int32_t x = r.I32(24), y = r.I32(28), sx = r.I32(32), sy = r.I32(36);
      const int32_t sw = r.I32(40), sh = r.I32(44);
      const uint32_t usage = r.U32(64), rop = r.U32(68);
      const int32_t w = r.I32(72), h = r.I32(76);
      const bool has = readDib(48);
      // Without a bitmap the record paints by its raster operation alone.
      d.StretchDIBits(x, y, w, h, sx, sy, sw, sh, has ? dib.Bits.data() : nullptr,
                      has ? header.Info() : nullptr, usage, rop, false);
      break;
    }
    case EMR_ALPHABLEND: {
      const int32_t x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36);
      // The blend word takes the place of the raster operation, and the true at the end of the
      // call marks it as such.
      const uint32_t blend = r.U32(40);
      r.Require(108);
      if (!readDib(84)) r.Fail("bitmap without bits");
      d.StretchDIBits(x, y, w, h, 0, 0, Width(bounds), Height(bounds), dib.Bits.data(),
                      header.Info(), kPlayerUsage, blend, true);
      break;
    }
    default: {  // transparent blit
      const int32_t x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36);
      const uint32_t transparent = r.U32(40);
      const int32_t sx = r.I32(44), sy = r.I32(48);
      const uint32_t usage = r.U32(80);
      const int32_t sw = r.I32(100), sh = r.I32(104);
      if (!readDib(84)) r.Fail("bitmap without bits");
      d.FTransparentBIT = true;
      d.FTransparentBitColor = static_cast<TColor>(transparent);
      // Takes the flag back even when the call below throws, so the next bitmap is not drawn with
      // a transparent colour.
      struct TClear {
        TZqGenericDevice& D;
        ~TClear() { D.FTransparentBIT = false; }
      } clear{d};
      d.StretchDIBits(x, y, w, h, sx, sy, sw, sh, dib.Bits.data(), header.Info(), usage,
                      transparent, false);
      break;
    }
  }
}

void TZqGenericDevice::TPlayer::PatternBrush(const TEmfRecordReader& r) {
  const uint32_t ih = r.U32(8);
  const uint32_t offBmi = r.U32(16), cbBmi = r.U32(20), offBits = r.U32(24), cbBits = r.U32(28);
  TRecordDib dib;
  if (!ReadRecordDib(r, offBmi, cbBmi, offBits, cbBits, dib)) r.Fail("pattern without bits");
  // Tested only after the bitmap was read, so a damaged pattern is noted even when its index has
  // no slot.
  if (!HasSlot(ih)) return;
  TBitmapHeader header;
  header.Build(dib);
  // 44 bytes are the 40-byte header and one colour, so the word at 40 is read only where the
  // header part reaches that far. A palette counts as present when its first colour is not 0.
  const bool hasPal = cbBmi >= 44 && r.U32(size_t{offBmi} + 40) != 0;
  const int32_t bw = dib.Info.bmiHeader.biWidth, bh = dib.Info.bmiHeader.biHeight;
  // Hands the pattern to the device as an image without painting it, at 30 units for each pixel: 8
  // by 8 pixels become 240 by 240. The product is formed in floats, so a large width does not
  // overflow an integer.
  const int32_t id = D.PSStretchDIBits(
      hasPal, 30, 30, static_cast<float>(bw) * 30, static_cast<float>(bh) * 30, 0, 0, bw, bh,
      false, dib.Bits.data(), header.Info(), header.Colors(), 0,
      TPSStretchModes{zqDontPaintImage, zqPaintImageInBackroundColor});
  // Without a valid image number the slot keeps its former handle. The brush takes the colour of
  // the brush selected at this moment.
  if (id > 0) FHandles[ih] = D.CreateBrushImage(id, D.DCData()->fBrushData.lbColor);
}

void TZqGenericDevice::TPlayer::Region(const TEmfRecordReader& r, uint32_t type) {
  const uint32_t size = r.U32(24);
  switch (type) {
    case EMR_FILLRGN: {
      const uint32_t ih = r.U32(28);
      // The region data starts at a different place for each type: at 32 after the brush index, at
      // 40 where a frame's stroke size follows it, at 28 where there is no brush. Array also
      // checks the stated size against the record.
      const std::span<const uint8_t> data = r.Array(32, size, 1);
      D.FillRgnData(static_cast<int32_t>(data.size()), data.data(), MapObjectHandle(ih));
      break;
    }
    case EMR_FRAMERGN: {
      const uint32_t ih = r.U32(28);
      const SIZE stroke = r.Size32(32);
      const std::span<const uint8_t> data = r.Array(40, size, 1);
      D.FrameRgnData(static_cast<int32_t>(data.size()), data.data(), MapObjectHandle(ih),
                     stroke.cx, stroke.cy);
      break;
    }
    case EMR_INVERTRGN: {
      const std::span<const uint8_t> data = r.Array(28, size, 1);
      D.InvertRgnData(static_cast<int32_t>(data.size()), data.data());
      break;
    }
    default: {
      const std::span<const uint8_t> data = r.Array(28, size, 1);
      D.PaintRgnData(static_cast<int32_t>(data.size()), data.data());
      break;
    }
  }
}

// Sets a new clip region, or with a size of 0 just drops the clips made since the last saved
// state.
void TZqGenericDevice::TPlayer::ClipRegion(const TEmfRecordReader& r) {
  const uint32_t size = r.U32(8);
  const int32_t mode = r.I32(12);
  RECT bound{};
  uint32_t rects = 0;
  if (size > 0) {
    // The region header, then its rectangles, inside the region data.
    const std::span<const uint8_t> data = r.Array(16, size, 1);
    if (data.size() < 32) r.Fail("region header too short");
    // The region data starts at 16 with a 32-byte header, so the count of rectangles is at 24, the
    // bounding box at 32 and the rectangles at 48.
    rects = r.U32(24);
    r.Array(48, rects, 16);
    // The rectangles must fit the region data and not only the record: two of them need 64 bytes
    // of data, header included.
    if (uint64_t{rects} * 16 > data.size() - 32) r.Fail("region rectangles outside the data");
    bound = r.Rect(32);
  }
  if (!D.FDeviceModes.Contains(zqClipRectSupport)) return;
  // Going back to the state saved by the look ahead removes the clips set since then, so the new
  // region is not cut by them.
  if (FClipSave) {
    D.PSRestoreState();
    FClipSave = false;
  }
  if (size > 0) {
    // With the old save used up, the search starts again for a later region, and a new save is
    // made before this region narrows the clip.
    LookAheadForClipRegion();
    D.SelectClipRGN(mode, bound.left, bound.top, bound.right, bound.bottom,
                    static_cast<int32_t>(rects), r.Bytes().data() + 48);
  }
}

void TZqGenericDevice::TPlayer::Gradient(const TEmfRecordReader& r) {
  const RECT bounds = r.Rect(8);
  const uint32_t vertices = r.U32(24);
  const uint32_t mode = r.U32(32);
  // Two vertices make a rectangle; triangle meshes are not drawn here.
  if (vertices != 2 || mode > GRADIENT_FILL_RECT_V) return;
  // The result is dropped on purpose: the call is here for its check that both 16-byte vertices
  // lie in the record.
  r.Array(36, 2, 16);
  TRIVERTEX v[2];
  for (size_t i = 0; i < 2; ++i) {
    const size_t o = 36 + i * 16;
    v[i].x = r.I32(o);
    v[i].y = r.I32(o + 4);
    v[i].Red = r.U16(o + 8);
    v[i].Green = r.U16(o + 10);
    v[i].Blue = r.U16(o + 12);
    v[i].Alpha = r.U16(o + 14);
  }
  const int32_t w = ZqClamp32(int64_t{v[1].x} - v[0].x);
  const int32_t h = ZqClamp32(int64_t{v[1].y} - v[0].y);
  if (ZqGradientFillAvailable && D.FDeviceModes.Contains(zqDetailedGradients)) {
    D.FNeedStrokeFill = false;
    // The colour changes along one axis only, so a strip one pixel thick is enough, and the device
    // stretches it over the rectangle.
    int32_t bw = Width(bounds), bh = Height(bounds);
    if (mode == GRADIENT_FILL_RECT_H) {
      bh = 1;
      bw = std::min(bw, w);
    } else {
      bw = 1;
      bh = std::min(bh, h);
    }
    // The long side is held to 1..500 pixels, with 500 also standing in for an empty or negative
    // size; the side set to 1 above stays as it is.
    if (bw < 1 || bw > 500) bw = 500;
    if (bh < 1 || bh > 500) bh = 500;
    GradientBitmap(v[0], v[1], mode, bw, bh);
    return;
  }
  const auto color = [](const TRIVERTEX& t) {
    // Keeps the high byte of each 16-bit channel, red lowest: red 0xFF00, green 0x8000 and blue
    // 0x4000 give 0x4080FF.
    return static_cast<TColor>((t.Red >> 8) | (t.Green & 0xFF00) | ((t.Blue >> 8) << 16));
  };
  // Without detailed gradients the rectangle gets a single colour, mixed at 50 on a scale from 0
  // to 100.
  D.FillRect(v[0].x, v[0].y, w, h, MixGradientColor(color(v[0]), color(v[1]), 50, 0, 100));
}

// Draws the gradient into a 24-bit bitmap of bw x bh and places that,
// stored as a BMP file in memory, over the gradient's rectangle.
void TZqGenericDevice::TPlayer::GradientBitmap(const TRIVERTEX& v1, const TRIVERTEX& v2,
                                               uint32_t mode, int32_t bw, int32_t bh) {
  struct TSurface {
    HDC DC = CreateCompatibleDC(nullptr);
    HBITMAP Bitmap;
    TSurface(int32_t w, int32_t h) : Bitmap(CreateBitmap(w, h, 1, 24, nullptr)) {
      ::SelectObject(DC, Bitmap);
    }
    // The DC goes first, because GDI does not delete a bitmap that is still selected into a DC.
    ~TSurface() {
      DeleteDC(DC);
      DeleteObject(Bitmap);
    }
  } surface(bw, bh);
  TRIVERTEX corners[2] = {v1, v2};
  corners[0].x = 0;
  corners[0].y = 0;
  // The end corner lies one past the bitmap's edge, so a strip one pixel thick still spans 2 units
  // and the whole strip is covered.
  corners[1].x = bw + 1;
  corners[1].y = bh + 1;
  GRADIENT_RECT mesh{0, 1};
  ::GradientFill(surface.DC, corners, 2, &mesh, 1, mode);

  // The file: two bytes of padding so the info header and the pixels
  // start on 4-byte boundaries, the 14-byte file header, the 40-byte info
  // header, then bottom-up rows of blue, green, red padded to 4 bytes.
  const uint32_t row = (static_cast<uint32_t>(bw) * 3 + 3) / 4 * 4;
  // Rows are padded to 4 bytes, so 5 pixels take 16 bytes instead of 15. With both sides at most
  // 500 the total stays at or below 750000 and cannot overflow.
  const uint32_t pixels = row * static_cast<uint32_t>(bh);
  std::vector<uint32_t> storage((2 + 14 + 40 + pixels + 3) / 4, 0);
  // After the 2 bytes of padding the info header is at byte 16 of the storage and the pixels at
  // byte 56, both multiples of 4.
  uint8_t* file = reinterpret_cast<uint8_t*>(storage.data()) + 2;
  const uint32_t fileSize = 14 + 40 + pixels, offBits = 54;
  file[0] = 'B';
  file[1] = 'M';
  std::memcpy(file + 2, &fileSize, 4);
  std::memcpy(file + 10, &offBits, 4);
  uint8_t* info = file + 14;
  const uint32_t infoSize = 40;
  const uint16_t planes = 1, bitCount = 24;
  std::memcpy(info, &infoSize, 4);
  std::memcpy(info + 4, &bw, 4);
  std::memcpy(info + 8, &bh, 4);
  std::memcpy(info + 12, &planes, 2);
  std::memcpy(info + 14, &bitCount, 2);
  std::memcpy(info + 20, &pixels, 4);
  uint8_t* bits = file + offBits;
  // GDI may still hold the drawing back in its batch, so it is flushed before the pixels are read
  // directly.
  surface.Bitmap->Flush();
  const uint8_t* source = surface.Bitmap->Bits();
  const int32_t stride = surface.Bitmap->Stride();
  for (int32_t y = 0; y < bh; ++y) {
    // The positive height in the info header means bottom-up rows, so the first row written is the
    // last one of the surface.
    const uint8_t* in = source + static_cast<size_t>(bh - 1 - y) * static_cast<size_t>(stride);
    uint8_t* out = bits + static_cast<size_t>(y) * row;
    for (int32_t x = 0; x < bw; ++x) {
      uint32_t argb;
      // The surface is read with 4 bytes for each pixel, blue in the lowest; the fourth byte is
      // dropped in the 24-bit copy.
      std::memcpy(&argb, in + static_cast<size_t>(x) * 4, 4);
      out[x * 3] = static_cast<uint8_t>(argb);
      out[x * 3 + 1] = static_cast<uint8_t>(argb >> 8);
      out[x * 3 + 2] = static_cast<uint8_t>(argb >> 16);
    }
  }
  // Places the strip at the first vertex with the raster operation for a plain copy. A second
  // vertex to the left or above gives a negative size, which is passed on with its sign.
  D.StretchDIBits(v1.x, v1.y, ZqClamp32(int64_t{v2.x} - v1.x), ZqClamp32(int64_t{v2.y} - v1.y), 0,
                  0, bw, bh, bits, info, kPlayerUsage, 0x00CC0020, false);
}
