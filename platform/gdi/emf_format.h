// The enhanced-metafile file format: record type numbers, the header record,
// and the little-endian reading and writing of record fields shared by the
// recording context and the player.
//
// A metafile is a header record followed by records that each start with a
// 32-bit type and a 32-bit size in bytes (a multiple of 4, the type and size
// included), the last one an end-of-file record. Coordinates are 32-bit
// signed integers unless a record says otherwise.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/dc_types.h"
#include "platform/graphics/dib.h"
#include "platform/rtl/exceptions.h"

static_assert(std::endian::native == std::endian::little,
              "metafile fields are read and written in place on little-endian machines");

// Record types.
enum : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_SETBRUSHORGEX = 13,
  EMR_EOF = 14,
  EMR_SETPIXELV = 15,
  EMR_SETMAPPERFLAGS = 16,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETROP2 = 20,
  EMR_SETSTRETCHBLTMODE = 21,
  EMR_SETTEXTALIGN = 22,
  EMR_SETCOLORADJUSTMENT = 23,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_OFFSETCLIPRGN = 26,
  EMR_MOVETOEX = 27,
  EMR_SETMETARGN = 28,
  EMR_EXCLUDECLIPRECT = 29,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SCALEVIEWPORTEXTEX = 31,
  EMR_SCALEWINDOWEXTEX = 32,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35,
  EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ANGLEARC = 41,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_ARC = 45,
  EMR_CHORD = 46,
  EMR_PIE = 47,
  EMR_SELECTPALETTE = 48,
  EMR_CREATEPALETTE = 49,
  EMR_SETPALETTEENTRIES = 50,
  EMR_RESIZEPALETTE = 51,
  EMR_REALIZEPALETTE = 52,
  EMR_EXTFLOODFILL = 53,
  EMR_LINETO = 54,
  EMR_ARCTO = 55,
  EMR_POLYDRAW = 56,
  EMR_SETARCDIRECTION = 57,
  EMR_SETMITERLIMIT = 58,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_FLATTENPATH = 65,
  EMR_WIDENPATH = 66,
  EMR_SELECTCLIPPATH = 67,
  EMR_ABORTPATH = 68,
  EMR_GDICOMMENT = 70,
  EMR_FILLRGN = 71,
  EMR_FRAMERGN = 72,
  EMR_INVERTRGN = 73,
  EMR_PAINTRGN = 74,
  EMR_EXTSELECTCLIPRGN = 75,
  EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77,
  EMR_MASKBLT = 78,
  EMR_PLGBLT = 79,
  EMR_SETDIBITSTODEVICE = 80,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
  EMR_POLYDRAW16 = 92,
  EMR_CREATEMONOBRUSH = 93,
  EMR_CREATEDIBPATTERNBRUSHPT = 94,
  EMR_EXTCREATEPEN = 95,
  EMR_POLYTEXTOUTA = 96,
  EMR_POLYTEXTOUTW = 97,
  EMR_SETICMMODE = 98,
  EMR_SMALLTEXTOUT = 108,
  EMR_ALPHABLEND = 114,
  EMR_SETLAYOUT = 115,
  EMR_TRANSPARENTBLT = 116,
  EMR_GRADIENTFILL = 118,
  EMR_SETTEXTJUSTIFICATION = 120,
};

// " EMF" read as a little-endian number, and the format version.
constexpr uint32_t ENHMETA_SIGNATURE = 0x464D4520;
constexpr uint32_t kEmfVersion = 0x10000;

// Stock objects are named by their GetStockObject number with this bit set.
constexpr uint32_t kEmfStockObject = 0x80000000u;

// Header sizes: the base header, with the pixel-format extension, and with
// the micrometre extension as this system writes it.
constexpr uint32_t kEmfHeaderBaseSize = 88;
constexpr uint32_t kEmfHeaderExtension1Size = 100;
constexpr uint32_t kEmfHeaderSize = 108;
// Size of the end-of-file record without a palette.
constexpr uint32_t kEmfEofSize = 20;

// The header record as GetEnhMetaFileHeader answers it (description and
// pixel format follow it in the file, at their offsets).
struct ENHMETAHEADER {
  DWORD iType = EMR_HEADER;
  DWORD nSize = kEmfHeaderSize;
  RECTL rclBounds;  // device units, inclusive
  RECTL rclFrame;   // 0.01 mm, inclusive
  DWORD dSignature = ENHMETA_SIGNATURE;
  DWORD nVersion = kEmfVersion;
  DWORD nBytes = 0;    // size of the whole metafile
  DWORD nRecords = 0;  // header and end-of-file record included
  WORD nHandles = 1;   // handle table entries, index 0 (the metafile) included
  WORD sReserved = 0;
  DWORD nDescription = 0;  // UTF-16 units, terminating zeros included
  DWORD offDescription = 0;
  DWORD nPalEntries = 0;
  SIZEL szlDevice;       // reference device, pixels
  SIZEL szlMillimeters;  // reference device, millimetres
  DWORD cbPixelFormat = 0;
  DWORD offPixelFormat = 0;
  DWORD bOpenGL = 0;
  SIZEL szlMicrometers;  // reference device, micrometres
};
static_assert(sizeof(ENHMETAHEADER) == kEmfHeaderSize);

// A record as the enumeration hands it out: type, size, then its fields.
struct ENHMETARECORD {
  DWORD iType;
  DWORD nSize;
  DWORD dParm[1];
};

// ---- Field access ----

// A damaged record: a field, count or offset outside the record, an object
// index outside the handle table, a size that is not a multiple of 4.
ZQ_DECLARE_EXCEPTION(EEmfFormatError, Exception)

// Reads the fields of one record, each access checked against the record's
// size; a read outside raises EEmfFormatError naming the record type.
class TEmfRecordReader {
public:
  explicit TEmfRecordReader(std::span<const uint8_t> record) : FRecord(record) {}

  uint32_t Type() const { return U32(0); }
  size_t Size() const { return FRecord.size(); }
  std::span<const uint8_t> Bytes() const { return FRecord; }

  uint32_t U32(size_t offset) const {
    uint32_t v;
    std::memcpy(&v, At(offset, 4), 4);
    return v;
  }
  int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
  uint16_t U16(size_t offset) const {
    uint16_t v;
    std::memcpy(&v, At(offset, 2), 2);
    return v;
  }
  int16_t I16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
  float F32(size_t offset) const {
    float v;
    std::memcpy(&v, At(offset, 4), 4);
    return v;
  }
  POINT Point(size_t offset) const { return {I32(offset), I32(offset + 4)}; }
  SIZE Size32(size_t offset) const { return {I32(offset), I32(offset + 4)}; }
  RECT Rect(size_t offset) const {
    return {I32(offset), I32(offset + 4), I32(offset + 8), I32(offset + 12)};
  }
  XFORM Xform(size_t offset) const {
    return {F32(offset),      F32(offset + 4),  F32(offset + 8),
            F32(offset + 12), F32(offset + 16), F32(offset + 20)};
  }
  // count elements of elementSize bytes at offset; the product may not
  // overflow and must lie inside the record.
  std::span<const uint8_t> Array(size_t offset, uint64_t count, size_t elementSize) const;
  // The record must be at least this long.
  void Require(size_t size) const;
  [[noreturn]] void Fail(const char* what) const;

private:
  const uint8_t* At(size_t offset, size_t length) const;
  std::span<const uint8_t> FRecord;
};

// Builds records into a growing buffer. Begin starts a record, the Put
// calls append fields, End pads the record to 4 bytes and fills in its size.
// Records go in a few bytes at a time: the buffer grows ahead of them, and
// Data() gives exactly the bytes written.
class TEmfRecordWriter {
public:
  std::vector<uint8_t>& Data() {
    Trim();
    return FData;
  }
  const std::vector<uint8_t>& Data() const {
    Trim();
    return FData;
  }
  uint32_t RecordCount() const { return FRecords; }

  // Starts a record and answers its offset in the buffer.
  size_t Begin(uint32_t type);
  void End(size_t start);

  void Put32(uint32_t v) { Append(&v, 4); }
  void PutI32(int32_t v) { Append(&v, 4); }
  void Put16(uint16_t v) { Append(&v, 2); }
  void PutF32(float v) { Append(&v, 4); }
  void PutPoint(POINT p) {
    PutI32(p.x);
    PutI32(p.y);
  }
  void PutRect(const RECT& r) {
    PutI32(r.left);
    PutI32(r.top);
    PutI32(r.right);
    PutI32(r.bottom);
  }
  void PutXform(const XFORM& x) {
    PutF32(x.eM11);
    PutF32(x.eM12);
    PutF32(x.eM21);
    PutF32(x.eM22);
    PutF32(x.eDx);
    PutF32(x.eDy);
  }
  void PutBytes(const void* data, size_t size) { Append(data, size); }
  void PutZeros(size_t count) {
    if (count > 0) std::memset(Grow(count), 0, count);
  }
  void PadTo4() { PutZeros((4 - FSize % 4) % 4); }
  // Overwrites a field written earlier.
  void Patch32(size_t offset, uint32_t v) { std::memcpy(FData.data() + offset, &v, 4); }
  void PatchRect(size_t offset, const RECT& r);

private:
  void Append(const void* data, size_t size) {
    if (size > 0) std::memcpy(Grow(size), data, size);
  }
  // Room for size more bytes; answers where they go.
  uint8_t* Grow(size_t size) {
    if (FSize + size > FData.size()) Reserve(size);
    uint8_t* at = FData.data() + FSize;
    FSize += size;
    return at;
  }
  void Reserve(size_t size);
  // Cuts the buffer to the bytes written, or takes its size where it was
  // emptied from outside.
  void Trim() const;
  mutable std::vector<uint8_t> FData;
  mutable size_t FSize = 0;
  uint32_t FRecords = 0;
};

// ---- Bitmaps in records ----

// A bitmap a record carries: its header with masks and colour table, and
// exactly the bytes of bits the header describes.
struct TRecordDib {
  BITMAPINFO Info;
  std::span<const uint8_t> Bits;
};
// Reads the bitmap at offBmi/cbBmi (header) and offBits/cbBits (bits).
// Answers false when the record carries none (a size of 0); raises
// EEmfFormatError when a part lies outside the record, the header is not
// an info header or the bits are shorter than it says.
bool ReadRecordDib(const TEmfRecordReader& record, uint32_t offBmi, uint32_t cbBmi,
                   uint32_t offBits, uint32_t cbBits, TRecordDib& dib);

// ---- Header ----

// The header of a metafile and the extent of its records, after checking
// that the data holds a complete metafile: a header record with the
// signature, a chain of records of sizes >= 8 and multiples of 4 inside
// nBytes, ending with an end-of-file record. Answers false with a reason
// otherwise.
struct TEmfLayout {
  ENHMETAHEADER Header;
  // Bytes of the metafile proper (nBytes); data after it is not part of it.
  size_t Length = 0;
  uint32_t RecordCount = 0;
};
bool ReadEmfLayout(std::span<const uint8_t> data, TEmfLayout& layout, std::string* reason);

// The description stored in a header (UTF-16, zeros included), or empty.
std::u16string EmfDescription(std::span<const uint8_t> data, const ENHMETAHEADER& header);

// Pixels per inch of the reference device a header describes (micrometres
// when the header has them, else millimetres; 96 when it says nothing).
double EmfDeviceResolutionX(const ENHMETAHEADER& header);
double EmfDeviceResolutionY(const ENHMETAHEADER& header);
