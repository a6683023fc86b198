/*
 * Checks metafile data while reading it and assembles new records in a buffer. A record reader is
 * a view of bytes it does not own; the bitmap code puts a second reader over the bitmap header and
 * hands the bits back as a view into the same record, so that data must outlive both. On the
 * writing side Begin leaves the size field open, and the offset it answers has to reach End, which
 * fills the field in. Damaged records raise EEmfFormatError, while the layout check walks header
 * and record chain and answers false with a reason.
 */
#include "platform/gdi/emf_format.h"

#include <algorithm>
#include <limits>

// ---- TEmfRecordReader ----

const uint8_t* TEmfRecordReader::At(size_t offset, size_t length) const {
  // The first test keeps the subtraction from wrapping; offset + length could overflow and pass as
  // a small number.
  if (offset > FRecord.size() || length > FRecord.size() - offset) Fail("field outside the record");
  return FRecord.data() + offset;
}

std::span<const uint8_t> TEmfRecordReader::Array(size_t offset, uint64_t count,
                                                 size_t elementSize) const {
  // Dividing the limit tests the product without computing it; an element size of 0 is let through
  // first because it cannot divide.
  if (elementSize != 0 && count > std::numeric_limits<size_t>::max() / elementSize) {
    Fail("count too large");
  }
  const size_t length = static_cast<size_t>(count) * elementSize;
  if (offset > FRecord.size() || length > FRecord.size() - offset) Fail("array outside the record");
  return FRecord.subspan(offset, length);
}

void TEmfRecordReader::Require(size_t size) const {
  if (FRecord.size() < size) Fail("record too short");
}

void TEmfRecordReader::Fail(const char* what) const {
  // Reads the type directly, since Type() on a record under 4 bytes would fail and come back here.
  // Such a record is reported as type 0.
  uint32_t type = 0;
  if (FRecord.size() >= 4) std::memcpy(&type, FRecord.data(), 4);
  throw EEmfFormatError("record of type " + std::to_string(type) + ": " + what);
}

// ---- TEmfRecordWriter ----

size_t TEmfRecordWriter::Begin(uint32_t type) {
  const size_t start = FSize;
  const uint32_t head[2] = {type, 0};
  Append(head, sizeof head);
  return start;
}

void TEmfRecordWriter::End(size_t start) {
  // Padding comes before the size is taken, so the size includes it: a record at offset 0 with 5
  // bytes of fields ends at 13, is padded to 16 and stores 16.
  PadTo4();
  Patch32(start + 4, static_cast<uint32_t>(FSize - start));
  ++FRecords;
}

void TEmfRecordWriter::Reserve(size_t size) {
  // Trimming first makes the buffer size equal FSize, so the growth counts from bytes really
  // written: 256 full bytes and 4 more give max(260, 768) = 768.
  Trim();
  FData.resize(std::max(FSize + size, FData.size() * 2 + 256));
}

// Const because the const Data() needs it too, hence the mutable members. Both branches leave
// FSize equal to the buffer size.
void TEmfRecordWriter::Trim() const {
  if (FData.size() < FSize) {
    FSize = FData.size();
  } else {
    FData.resize(FSize);
  }
}

// Patching does not grow the buffer, so the 16 bytes must have been written before.
void TEmfRecordWriter::PatchRect(size_t offset, const RECT& r) {
  Patch32(offset, static_cast<uint32_t>(r.left));
  Patch32(offset + 4, static_cast<uint32_t>(r.top));
  Patch32(offset + 8, static_cast<uint32_t>(r.right));
  Patch32(offset + 12, static_cast<uint32_t>(r.bottom));
}

// ---- Bitmaps in records ----

bool ReadRecordDib(const TEmfRecordReader& record, uint32_t offBmi, uint32_t cbBmi,
                   uint32_t offBits, uint32_t cbBits, TRecordDib& dib) {
  if (cbBmi == 0 || cbBits == 0) return false;
  const std::span<const uint8_t> bmi = record.Array(offBmi, cbBmi, 1);
  const TEmfRecordReader header(bmi);
  // Checked before any field is read, and failed through record: the inner reader would report the
  // bitmap header's first field as the record type.
  if (cbBmi < kBitmapInfoHeaderSize) record.Fail("bitmap header too short");
  const uint32_t headerSize = header.U32(0);
  if (headerSize < kBitmapInfoHeaderSize || headerSize > cbBmi) record.Fail("bad bitmap header");
  BITMAPINFOHEADER& h = dib.Info.bmiHeader;
  h.biWidth = header.I32(4);
  h.biHeight = header.I32(8);
  h.biPlanes = header.U16(12);
  h.biBitCount = header.U16(14);
  h.biCompression = header.U32(16);
  h.biSizeImage = header.U32(20);
  h.biXPelsPerMeter = header.I32(24);
  h.biYPelsPerMeter = header.I32(28);
  h.biClrUsed = header.U32(32);
  h.biClrImportant = header.U32(36);

  // Masks (from a longer header or after a short one), then the colours;
  // entries the record lacks read as black.
  constexpr uint32_t kAlphaBitfields = 6;
  const size_t masks = h.biCompression == BI_BITFIELDS      ? 3
                       : h.biCompression == kAlphaBitfields ? 4
                                                            : 0;
  uint64_t colours = h.biClrUsed;
  // Zero means a full table for palette depths, so 4 bits give 16 entries; deeper bitmaps then
  // have none.
  if (colours == 0 && h.biBitCount <= 8) colours = uint64_t{1} << h.biBitCount;
  // Missing entries are filled in rather than refused, so this limit is what bounds the loop
  // below.
  if (colours > 65536) record.Fail("colour table too large");
  dib.Info.bmiColors.clear();
  size_t position = headerSize;
  auto entry = [&](size_t offset) {
    if (offset + 4 > cbBmi) return RGBQUAD{};
    return RGBQUAD{bmi[offset], bmi[offset + 1], bmi[offset + 2], bmi[offset + 3]};
  };
  if (masks > 0) {
    // With three masks, a header of 52 bytes or more holds them at offset 40 and the colours start
    // at its end. After a 40-byte header the masks take bytes 40 to 51 and the colours start at
    // 52.
    const bool inHeader = headerSize >= kBitmapInfoHeaderSize + masks * 4;
    const size_t first = inHeader ? kBitmapInfoHeaderSize : headerSize;
    for (size_t i = 0; i < masks; ++i) dib.Info.bmiColors.push_back(entry(first + i * 4));
    if (!inHeader) position += masks * 4;
  }
  for (uint64_t i = 0; i < colours; ++i) dib.Info.bmiColors.push_back(entry(position + i * 4));

  const uint64_t size = DibBitsSize(h);
  if (size == 0 || size > cbBits) record.Fail("bitmap bits shorter than the header says");
  // Takes the computed size, not cbBits, so surplus bytes in the record are left out.
  dib.Bits = record.Array(offBits, size, 1);
  return true;
}

// ---- Header ----

namespace {

bool Refuse(std::string* reason, const char* text) {
  if (reason) *reason = text;
  return false;
}

// An optional header part lies inside the header record when the record is
// long enough and neither variable part starts before the part's end.
bool HasHeaderPart(const ENHMETAHEADER& h, uint32_t end) {
  // A header of 108 bytes whose description starts at 88 has text where the extensions would be,
  // so the size alone does not prove a part present.
  return h.nSize >= end && (h.offDescription == 0 || h.offDescription >= end) &&
         (h.offPixelFormat == 0 || h.offPixelFormat >= end);
}

double Resolution(int32_t pixels, int32_t micrometres, int32_t millimetres) {
  // An inch is 25400 micrometres: 1000 pixels across 254000 micrometres give 100 per inch.
  if (pixels > 0 && micrometres > 0) return pixels * 25400.0 / micrometres;
  if (pixels > 0 && millimetres > 0) return pixels * 25.4 / millimetres;
  return 96;
}

}  // namespace

bool ReadEmfLayout(std::span<const uint8_t> data, TEmfLayout& layout, std::string* reason) {
  // Tested first because the reader raises on short data, whereas this function refuses. A refusal
  // later on can leave layout.Header partly filled.
  if (data.size() < kEmfHeaderBaseSize) return Refuse(reason, "too short for a header");
  TEmfRecordReader r(data);
  ENHMETAHEADER& h = layout.Header;
  h = ENHMETAHEADER{};
  h.iType = r.U32(0);
  h.nSize = r.U32(4);
  h.dSignature = r.U32(40);
  if (h.iType != EMR_HEADER || h.dSignature != ENHMETA_SIGNATURE) {
    return Refuse(reason, "no metafile header");
  }
  h.nBytes = r.U32(48);
  if (h.nSize < kEmfHeaderBaseSize || h.nSize % 4 != 0) return Refuse(reason, "bad header size");
  // With nSize <= nBytes <= data size, the extension reads below stay inside the data.
  if (h.nBytes < h.nSize || h.nBytes > data.size()) return Refuse(reason, "truncated");
  h.rclBounds = r.Rect(8);
  h.rclFrame = r.Rect(24);
  h.nVersion = r.U32(44);
  h.nRecords = r.U32(52);
  h.nHandles = r.U16(56);
  h.sReserved = r.U16(58);
  h.nDescription = r.U32(60);
  h.offDescription = r.U32(64);
  h.nPalEntries = r.U32(68);
  h.szlDevice = r.Size32(72);
  h.szlMillimeters = r.Size32(80);
  h.cbPixelFormat = 0;
  h.offPixelFormat = 0;
  if (h.nSize >= kEmfHeaderExtension1Size) {
    // Read on trial, as the check needs offPixelFormat; both are cleared again if these bytes
    // belong to something else.
    h.cbPixelFormat = r.U32(88);
    h.offPixelFormat = r.U32(92);
    if (HasHeaderPart(h, kEmfHeaderExtension1Size)) {
      h.bOpenGL = r.U32(96);
    } else {
      h.cbPixelFormat = h.offPixelFormat = 0;
    }
  }
  if (HasHeaderPart(h, kEmfHeaderSize)) h.szlMicrometers = r.Size32(100);
  // The count is in 16-bit units, and doubling it in 64 bits avoids a wrap past 32 bits.
  if (h.nDescription > 0 && (h.offDescription < kEmfHeaderBaseSize || h.offDescription > h.nSize ||
                             uint64_t{h.nDescription} * 2 > h.nSize - h.offDescription)) {
    return Refuse(reason, "description outside the header");
  }

  // The record chain up to the end-of-file record.
  const size_t length = h.nBytes;
  size_t position = h.nSize;
  uint32_t count = 1;
  while (true) {
    // Position does not exceed length here, so the subtraction cannot wrap; the minimum size of 8
    // below makes the walk advance.
    if (length - position < 8) return Refuse(reason, "truncated: no end-of-file record");
    uint32_t type, size;
    std::memcpy(&type, data.data() + position, 4);
    std::memcpy(&size, data.data() + position + 4, 4);
    if (size < 8 || size % 4 != 0) return Refuse(reason, "bad record size");
    if (size > length - position) return Refuse(reason, "record past the end");
    if (type == EMR_HEADER) return Refuse(reason, "second header");
    if (count == std::numeric_limits<uint32_t>::max()) return Refuse(reason, "too many records");
    ++count;
    // The walk stops at the first end-of-file record, which is counted but need not end at nBytes.
    if (type == EMR_EOF) break;
    position += size;
  }
  layout.Length = length;
  layout.RecordCount = count;
  return true;
}

std::u16string EmfDescription(std::span<const uint8_t> data, const ENHMETAHEADER& header) {
  if (header.nDescription == 0 || header.offDescription == 0) return {};
  const uint64_t end = uint64_t{header.offDescription} + uint64_t{header.nDescription} * 2;
  // Measured against the data passed in, which need not be the data the header was read from; a
  // description that does not fit reads as empty.
  if (end > data.size()) return {};
  std::u16string text(header.nDescription, u'\0');
  std::memcpy(text.data(), data.data() + header.offDescription, size_t{header.nDescription} * 2);
  return text;
}

double EmfDeviceResolutionX(const ENHMETAHEADER& header) {
  return Resolution(header.szlDevice.cx, header.szlMicrometers.cx, header.szlMillimeters.cx);
}

double EmfDeviceResolutionY(const ENHMETAHEADER& header) {
  return Resolution(header.szlDevice.cy, header.szlMicrometers.cy, header.szlMillimeters.cy);
}
