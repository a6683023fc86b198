/*
 * Turns a 16-bit Windows metafile into an enhanced metafile by replaying its records into a
 * recording device context. The picture's size is settled first, because the recorder's frame and
 * the initial window and viewport depend on it. Each record then goes through a bounds-checked
 * parameter reader to a player that calls the matching GDI function and ignores record types it
 * does not handle. Objects live in a slot table owned by the player and later records name them by
 * slot number, so creation and deletion must follow file order. The player must be destroyed
 * before the recorder closes, and one failed record discards the whole result.
 */
#include "platform/gdi/wmf_convert.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/region.h"
#include "platform/rtl/sysmath.h"

namespace {

// Both sizes are in bytes. The placeable header comes before the standard one, which is 9 words
// long, so a placeable file has its first record at byte 22 + 18 = 40.
constexpr size_t kPlaceableSize = 22;
constexpr size_t kHeaderSize = 18;
// Objects a file may create at once; more is a damaged file.
constexpr size_t kMaxObjects = 65535;

// Values are assembled byte by byte, so neither the alignment of the record nor the byte order of
// the host matters.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The cast restores the sign: bytes FF FF give 65535 in U16 and -1 here, which coordinates left of
// or above the origin rely on.
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
uint32_t U32(const uint8_t* p) {
  // Each byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted by 24
  // would not fit a signed int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The parameters of one record, read with bounds checks.
class TParams {
public:
  // Keeps a pointer into the caller's data without copying, so the metafile bytes must outlive
  // this object and any bitmap pointer taken from it.
  TParams(const uint8_t* p, size_t size) : FP(p), FSize(size) {}
  size_t Size() const { return FSize; }
  bool Has(size_t bytes) const { return bytes <= FSize; }
  // The signed 16-bit word at index i (0 when missing).
  int32_t S(size_t i) const { return 2 * i + 2 <= FSize ? S16(FP + 2 * i) : 0; }
  uint32_t U(size_t i) const { return 2 * i + 2 <= FSize ? U16(FP + 2 * i) : 0; }
  // The index still counts 16-bit words, not 32-bit ones: L(1) reads bytes 2 to 5 and needs a
  // record of at least 6 bytes.
  uint32_t L(size_t i) const { return 2 * i + 4 <= FSize ? U32(FP + 2 * i) : 0; }
  // Unlike the word readers this does no check and takes a byte offset, so callers must first
  // prove the range with Has or a size comparison.
  const uint8_t* At(size_t byte) const { return FP + byte; }

private:
  const uint8_t* FP;
  size_t FSize;
};

// A palette or region created by a file: kept only to hold its slot.
class TPlaceholder : public TGdiObject {
public:
  // Regions report the palette type too. The player tells placeholders apart by dynamic_cast, not
  // by this value.
  uint32_t ObjectType() const override { return OBJ_PAL; }
};

// Replays records into a context it borrows: it never closes the context, but it owns every object
// its records create.
class TWmfPlayer {
public:
  TWmfPlayer(HDC dc) : FDC(dc) {}
  ~TWmfPlayer() {
    // Objects still selected are released by the context when it closes.
    for (HGDIOBJ obj : FObjects) {
      if (obj == nullptr) continue;
      // Placeholders come from plain new, so they are freed with delete, while real GDI objects
      // must go through DeleteObject. The DELETEOBJECT record makes the same distinction.
      if (auto* p = dynamic_cast<TPlaceholder*>(obj)) {
        delete p;
      } else {
        DeleteObject(obj);
      }
    }
  }

  bool Play(uint16_t function, const TParams& p, std::string* reason);

private:
  // Takes ownership and puts the object in the lowest free slot, which is how a metafile numbers
  // its objects. With slots 0, 1 and 2 filled and 1 deleted, the next object becomes number 1 and
  // not 3. When the table is full the object is deleted at once, so it does not leak.
  void AddObject(HGDIOBJ obj) {
    auto it = std::find(FObjects.begin(), FObjects.end(), nullptr);
    if (it != FObjects.end()) {
      *it = obj;
    } else if (FObjects.size() < kMaxObjects) {
      FObjects.push_back(obj);
    } else if (obj != nullptr) {
      DeleteObject(obj);
    }
  }
  // An index past the table gives null just as an emptied slot does, so a caller needs one test
  // for both.
  HGDIOBJ ObjectAt(uint32_t index) const {
    return index < FObjects.size() ? FObjects[index] : nullptr;
  }
  // Points of a poly record: count words at word first, then x,y pairs.
  bool Points(const TParams& p, size_t firstWord, size_t count, std::vector<POINT>& out) const {
    // The whole range is checked before the resize, so a false count cannot cause a large
    // allocation. Three points after one count word need (1 + 6) * 2 = 14 bytes.
    if (!p.Has((firstWord + 2 * count) * 2)) return false;
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
      out[i] = POINT{p.S(firstWord + 2 * i), p.S(firstWord + 2 * i + 1)};
    }
    return true;
  }
  // A device-independent bitmap that ends the record at byte offset.
  bool DibAt(const TParams& p, size_t offset, BITMAPINFO& info, const void*& bits) const;

  HDC FDC;
  // Indexed by the file's object numbers. A null entry is a free slot, and entries are never
  // erased, because that would renumber the objects after them.
  std::vector<HGDIOBJ> FObjects;
};

// On success bits points into the record itself, so it is valid only as long as the metafile data.
bool TWmfPlayer::DibAt(const TParams& p, size_t offset, BITMAPINFO& info, const void*& bits) const {
  // Without this test the subtraction below would wrap round for a short record and pass a huge
  // size to the reader.
  if (offset > p.Size()) return false;
  size_t bitsOffset = 0;
  if (!ReadPackedDibInfo(p.At(offset), p.Size() - offset, info, bitsOffset)) return false;
  bits = p.At(offset + bitsOffset);
  return true;
}

// Returns false only for poly and text records too short for what they announce, which ends the
// conversion. Other short records are still played, with 0 for each missing word.
bool TWmfPlayer::Play(uint16_t function, const TParams& p, std::string* reason) {
  auto fail = [reason](const char* why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  std::vector<POINT> pts;
  switch (function) {
    case 0x0103:  // SETMAPMODE
      SetMapMode(FDC, p.S(0));
      break;
    case 0x0102:  // SETBKMODE
      SetBkMode(FDC, p.S(0));
      break;
    case 0x0201:  // SETBKCOLOR
      SetBkColor(FDC, p.L(0));
      break;
    case 0x0209:  // SETTEXTCOLOR
      SetTextColor(FDC, p.L(0));
      break;
    case 0x012E:  // SETTEXTALIGN
      SetTextAlign(FDC, p.U(0));
      break;
    case 0x0104:  // SETROP2
      SetROP2(FDC, p.S(0));
      break;
    case 0x0106:  // SETPOLYFILLMODE
      SetPolyFillMode(FDC, p.S(0));
      break;
    case 0x0107:  // SETSTRETCHBLTMODE
      SetStretchBltMode(FDC, p.S(0));
      break;
    case 0x020B:  // SETWINDOWORG
      SetWindowOrgEx(FDC, p.S(1), p.S(0), nullptr);
      break;
    case 0x020C:  // SETWINDOWEXT
      SetWindowExtEx(FDC, p.S(1), p.S(0), nullptr);
      break;
    case 0x020D:  // SETVIEWPORTORG
      SetViewportOrgEx(FDC, p.S(1), p.S(0), nullptr);
      break;
    case 0x020E:  // SETVIEWPORTEXT
      SetViewportExtEx(FDC, p.S(1), p.S(0), nullptr);
      break;
    case 0x020F:  // OFFSETWINDOWORG
      OffsetWindowOrgEx(FDC, p.S(1), p.S(0), nullptr);
      break;
    case 0x0211:  // OFFSETVIEWPORTORG
      OffsetViewportOrgEx(FDC, p.S(1), p.S(0), nullptr);
      break;
    case 0x0410:  // SCALEWINDOWEXT
      // The words are stored as y divisor, y multiplier, x divisor, x multiplier, so reading them
      // from the last to the first gives the argument order of the call.
      ScaleWindowExtEx(FDC, p.S(3), p.S(2), p.S(1), p.S(0), nullptr);
      break;
    case 0x0412:  // SCALEVIEWPORTEXT
      ScaleViewportExtEx(FDC, p.S(3), p.S(2), p.S(1), p.S(0), nullptr);
      break;
    case 0x001E:  // SAVEDC
      SaveDC(FDC);
      break;
    case 0x0127:  // RESTOREDC
      // The signed read matters: a negative level counts back from the latest save, so FFFF must
      // arrive as -1.
      RestoreDC(FDC, p.S(0));
      break;
    case 0x0416:  // INTERSECTCLIPRECT
      IntersectClipRect(FDC, p.S(3), p.S(2), p.S(1), p.S(0));
      break;
    case 0x0415:  // EXCLUDECLIPRECT
      ExcludeClipRect(FDC, p.S(3), p.S(2), p.S(1), p.S(0));
      break;
    case 0x0220:  // OFFSETCLIPRGN
      OffsetClipRgn(FDC, p.S(1), p.S(0));
      break;
    case 0x02FA: {  // CREATEPENINDIRECT
      LOGPEN lp;
      lp.lopnStyle = p.U(0);
      lp.lopnWidth = POINT{p.S(1), p.S(2)};
      lp.lopnColor = p.L(4);
      AddObject(CreatePenIndirect(&lp));
      break;
    }
    case 0x02FC: {  // CREATEBRUSHINDIRECT
      LOGBRUSH lb;
      lb.lbStyle = p.U(0);
      lb.lbColor = p.L(1);
      lb.lbHatch = p.U(3);
      // Pattern brushes need their bitmap, which this record lacks.
      if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED) {
        lb.lbStyle = BS_SOLID;
      }
      AddObject(CreateBrushIndirect(&lb));
      break;
    }
    case 0x0142: {  // DIBCREATEPATTERNBRUSH
      BITMAPINFO info;
      const void* bits = nullptr;
      HBRUSH brush = nullptr;
      // The brush call gets a bare pointer without a length, so DibAt has to confirm first that
      // header, colour table and bits all fit in the record. The bitmap starts after two words, at
      // byte 4.
      if (DibAt(p, 4, info, bits)) brush = CreateDIBPatternBrushPt(p.At(4), DIB_RGB_COLORS);
      if (brush == nullptr) {
        LOGBRUSH lb;
        lb.lbColor = 0x808080;
        brush = CreateBrushIndirect(&lb);
      }
      AddObject(brush);
      break;
    }
    case 0x02FB: {  // CREATEFONTINDIRECT
      // Zero initialisation covers the fields a short record leaves out and also supplies the
      // terminator of the face name.
      LOGFONTW lf{};
      lf.lfHeight = p.S(0);
      lf.lfWidth = p.S(1);
      lf.lfEscapement = p.S(2);
      lf.lfOrientation = p.S(3);
      lf.lfWeight = p.S(4);
      if (p.Has(18)) {
        const uint8_t* b = p.At(10);
        lf.lfItalic = b[0];
        lf.lfUnderline = b[1];
        lf.lfStrikeOut = b[2];
        lf.lfCharSet = b[3];
        lf.lfOutPrecision = b[4];
        lf.lfClipPrecision = b[5];
        lf.lfQuality = b[6];
        lf.lfPitchAndFamily = b[7];
      }
      // Stops at index LF_FACESIZE - 2 so the last character stays zero, and also at the end of
      // the record, since the name may lack its own terminator.
      for (size_t i = 0; i + 1 < LF_FACESIZE && p.Has(18 + i + 1); ++i) {
        const uint8_t c = *p.At(18 + i);
        if (c == 0) break;
        lf.lfFaceName[i] = c;  // Latin-1 face names
      }
      AddObject(CreateFontIndirectW(&lf));
      break;
    }
    case 0x00F7:  // CREATEPALETTE
    case 0x06FF:  // CREATEREGION
      AddObject(new TPlaceholder);
      break;
    case 0x012D: {  // SELECTOBJECT
      HGDIOBJ obj = ObjectAt(p.U(0));
      // Palettes and regions have no real object behind their slot, so selecting one leaves the
      // context as it is.
      if (obj != nullptr && dynamic_cast<TPlaceholder*>(obj) == nullptr) SelectObject(FDC, obj);
      break;
    }
    case 0x01F0: {  // DELETEOBJECT
      const uint32_t i = p.U(0);
      if (i < FObjects.size() && FObjects[i] != nullptr) {
        if (auto* ph = dynamic_cast<TPlaceholder*>(FObjects[i])) {
          delete ph;
        } else {
          DeleteObject(FObjects[i]);
        }
        // Clearing the entry frees the number for the next creation and keeps the destructor from
        // deleting the object a second time.
        FObjects[i] = nullptr;
      }
      break;
    }
    case 0x0214:  // MOVETO
      MoveToEx(FDC, p.S(1), p.S(0), nullptr);
      break;
    case 0x0213:  // LINETO
      LineTo(FDC, p.S(1), p.S(0));
      break;
    case 0x041B:  // RECTANGLE
      // Rectangle words are stored bottom, right, top, left. Words 40, 60, 10, 20 therefore become
      // Rectangle(20, 10, 60, 40).
      Rectangle(FDC, p.S(3), p.S(2), p.S(1), p.S(0));
      break;
    case 0x061C:  // ROUNDRECT
      RoundRect(FDC, p.S(5), p.S(4), p.S(3), p.S(2), p.S(1), p.S(0));
      break;
    case 0x0418:  // ELLIPSE
      Ellipse(FDC, p.S(3), p.S(2), p.S(1), p.S(0));
      break;
    case 0x0817:    // ARC
    case 0x081A:    // PIE
    case 0x0830: {  // CHORD
      // These eight words also run backwards: the end point comes first, then the start point,
      // then the bounding box from bottom to left.
      const int l = p.S(7), t = p.S(6), r = p.S(5), b = p.S(4);
      const int xs = p.S(3), ys = p.S(2), xe = p.S(1), ye = p.S(0);
      if (function == 0x0817) {
        Arc(FDC, l, t, r, b, xs, ys, xe, ye);
      } else if (function == 0x081A) {
        Pie(FDC, l, t, r, b, xs, ys, xe, ye);
      } else {
        Chord(FDC, l, t, r, b, xs, ys, xe, ye);
      }
      break;
    }
    case 0x0324:    // POLYGON
    case 0x0325: {  // POLYLINE
      const size_t n = p.U(0);
      if (!Points(p, 1, n, pts)) return fail("Truncated polygon record");
      // A count of zero passes the size check and is not an error, but there is nothing to draw.
      if (n == 0) break;
      if (function == 0x0324) {
        Polygon(FDC, pts.data(), static_cast<int>(n));
      } else {
        Polyline(FDC, pts.data(), static_cast<int>(n));
      }
      break;
    }
    case 0x0538: {  // POLYPOLYGON
      const size_t polys = p.U(0);
      // The table of counts must be checked before it is read, as a missing count would read as 0
      // and hide the truncation.
      if (!p.Has((1 + polys) * 2)) return fail("Truncated poly-polygon record");
      std::vector<int> counts(polys);
      size_t total = 0;
      for (size_t i = 0; i < polys; ++i) {
        counts[i] = static_cast<int>(p.U(1 + i));
        total += static_cast<size_t>(counts[i]);
      }
      // The points follow the counts. Two polygons of 3 and 4 points start at word 3 and need (3 +
      // 14) * 2 = 34 bytes.
      if (!Points(p, 1 + polys, total, pts)) return fail("Truncated poly-polygon record");
      if (polys > 0 && total > 0) {
        PolyPolygon(FDC, pts.data(), counts.data(), static_cast<int>(polys));
      }
      break;
    }
    case 0x041F:  // SETPIXEL
      SetPixel(FDC, p.S(3), p.S(2), p.L(0));
      break;
    case 0x061D:  // PATBLT
      PatBlt(FDC, p.S(5), p.S(4), p.S(3), p.S(2), p.L(0));
      break;
    case 0x0521: {  // TEXTOUT
      const size_t n = p.U(0);
      // The string is padded to an even number of bytes so that the words after it stay aligned.
      // With n = 5 it takes 6 bytes, y is word 4, x is word 5, and the record needs 12 bytes.
      const size_t padded = (n + 1) & ~size_t{1};
      if (!p.Has(2 + padded + 4)) return fail("Truncated text record");
      std::u16string text;
      // Each byte becomes one UTF-16 unit of the same value, so the text is read as Latin-1
      // whatever character set the selected font names.
      for (size_t i = 0; i < n; ++i) text += static_cast<char16_t>(*p.At(2 + i));
      const size_t after = (2 + padded) / 2;
      TextOutW(FDC, p.S(after + 1), p.S(after), text.data(), static_cast<int>(n));
      break;
    }
    case 0x0A32: {  // EXTTEXTOUT
      if (!p.Has(8)) return fail("Truncated text record");
      const int y = p.S(0), x = p.S(1);
      const size_t n = p.U(2);
      const UINT options = p.U(3);
      size_t at = 8;
      RECT rect{};
      // The rectangle is stored only when one of these two options is set. It moves the string
      // from byte 8 to byte 16, so a wrong test here would shift everything after it.
      const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
      if (hasRect) {
        if (!p.Has(16)) return fail("Truncated text record");
        rect = RECT{p.S(4), p.S(5), p.S(6), p.S(7)};
        at = 16;
      }
      const size_t padded = (n + 1) & ~size_t{1};
      if (!p.Has(at + padded)) return fail("Truncated text record");
      std::u16string text;
      for (size_t i = 0; i < n; ++i) text += static_cast<char16_t>(*p.At(at + i));
      std::vector<int> dx;
      // The advances are optional. If fewer than n words follow the padded string, none are used
      // and the text takes the font's own widths. With n = 5 and no rectangle they start at byte
      // 14 and need 24 bytes in all.
      if (p.Has(at + padded + 2 * n) && n > 0) {
        for (size_t i = 0; i < n; ++i) dx.push_back(S16(p.At(at + padded + 2 * i)));
      }
      // Other option bits are masked off, so the characters are never taken for glyph indexes.
      ExtTextOutW(FDC, x, y, options & (ETO_OPAQUE | ETO_CLIPPED), hasRect ? &rect : nullptr,
                  text.data(), static_cast<UINT>(n), dx.empty() ? nullptr : dx.data());
      break;
    }
    case 0x0B41:    // DIBSTRETCHBLT
    case 0x0940: {  // DIBBITBLT
      const bool stretch = function == 0x0B41;
      // Length of the fixed parameters in words, which puts the bitmap at byte 20 for the
      // stretching record and at byte 16 for the plain one.
      const size_t words = stretch ? 10 : 8;
      const DWORD rop = p.L(0);
      int sh, sw, sy, sx, dh, dw, dy, dxp;
      if (stretch) {
        sh = p.S(2), sw = p.S(3), sy = p.S(4), sx = p.S(5);
        dh = p.S(6), dw = p.S(7), dy = p.S(8), dxp = p.S(9);
      } else {
        sy = p.S(2), sx = p.S(3), dh = p.S(4), dw = p.S(5), dy = p.S(6), dxp = p.S(7);
        // The plain record stores one size for both sides, so the source takes the destination's
        // and the shared StretchDIBits call copies without scaling.
        sh = dh;
        sw = dw;
      }
      BITMAPINFO info;
      const void* bits = nullptr;
      if (p.Size() > words * 2 + 2 && DibAt(p, words * 2, info, bits)) {
        StretchDIBits(FDC, dxp, dy, dw, dh, sx, sy, sw, sh, bits, &info, DIB_RGB_COLORS, rop);
      } else if (p.Size() <= words * 2 + 2) {
        // Without a bitmap the record is a pattern fill.
        PatBlt(FDC, dxp, dy, dw, dh, rop);
      }
      break;
    }
    case 0x0F43: {  // STRETCHDIB
      const DWORD rop = p.L(0);
      const UINT usage = p.U(2);
      BITMAPINFO info;
      const void* bits = nullptr;
      // The fixed part is 11 words, so the bitmap starts at byte 22. A bitmap that does not check
      // out is skipped and the conversion goes on.
      if (DibAt(p, 22, info, bits)) {
        StretchDIBits(FDC, p.S(10), p.S(9), p.S(8), p.S(7), p.S(6), p.S(5), p.S(4), p.S(3), bits,
                      &info, usage == DIB_PAL_COLORS ? DIB_RGB_COLORS : usage, rop);
      }
      break;
    }
    case 0x0D33: {  // SETDIBTODEV
      BITMAPINFO info;
      const void* bits = nullptr;
      if (DibAt(p, 18, info, bits)) {
        const int w = p.S(4), h = p.S(3);
        StretchDIBits(FDC, p.S(8), p.S(7), w, h, p.S(6), p.S(5), w, h, bits, &info, DIB_RGB_COLORS,
                      SRCCOPY);
      }
      break;
    }
    default:
      // Escapes, palettes and records without a drawing effect here.
      break;
  }
  return true;
}

}  // namespace

// Checks a bitmap stored as header, colour table and bits in one block, and finds where the bits
// start. With a 40-byte header, 4 bits per pixel and no colour count, the table has 16 entries, 64
// bytes, and the bits start at 104. BitsOffset is set only on success, but the header in info may
// already be overwritten when this returns false.
bool ReadPackedDibInfo(const uint8_t* data, size_t size, BITMAPINFO& info, size_t& BitsOffset) {
  if (data == nullptr || size < 40) return false;
  const uint32_t headerSize = U32(data);
  if (headerSize < 40 || headerSize > size) return false;
  std::memcpy(&info.bmiHeader, data, sizeof(BITMAPINFOHEADER));
  // Only the first 40 bytes of a longer header are kept, so the size field must be brought into
  // line with what was copied.
  info.bmiHeader.biSize = 40;
  const uint16_t bitCount = info.bmiHeader.biBitCount;
  uint64_t colours = info.bmiHeader.biClrUsed;
  // A zero count means a full table at 8 bits per pixel or fewer. At higher depths it means no
  // table.
  if (colours == 0 && bitCount <= 8) colours = 1ull << bitCount;
  if (colours > 256) return false;
  uint64_t tableBytes = colours * 4;
  if (info.bmiHeader.biCompression == BI_BITFIELDS) tableBytes = 12;
  const uint64_t bitsOffset = uint64_t{headerSize} + tableBytes;
  // This has to come before the size test on the bits, whose subtraction would wrap round if the
  // offset lay past the end.
  if (bitsOffset > size) return false;
  const uint64_t bitsSize = DibBitsSize(info.bmiHeader);
  if (bitsSize == 0 || bitsSize > size - bitsOffset) return false;
  info.bmiColors.clear();
  if (info.bmiHeader.biCompression != BI_BITFIELDS) {
    for (uint64_t i = 0; i < colours; ++i) {
      const uint8_t* q = data + headerSize + 4 * i;
      info.bmiColors.push_back(RGBQUAD{q[0], q[1], q[2], 0});
    }
  } else {
    // The three masks travel as the colour table of the stored header.
    for (int i = 0; i < 3; ++i) {
      const uint8_t* q = data + headerSize + 4 * i;
      info.bmiColors.push_back(RGBQUAD{q[0], q[1], q[2], q[3]});
    }
  }
  BitsOffset = static_cast<size_t>(bitsOffset);
  return true;
}

bool IsWindowsMetafileData(std::span<const uint8_t> data) {
  // A placeable file is accepted on its key alone, so the standard header behind it still has to
  // be checked by the converter.
  if (data.size() >= kPlaceableSize && U32(data.data()) == kPlaceableMetafileKey) return true;
  if (data.size() < kHeaderSize) return false;
  const uint16_t type = U16(data.data());
  // A standard header has type 1 or 2 and gives its own length as 9 words.
  return (type == 1 || type == 2) && U16(data.data() + 2) == 9;
}

HENHMETAFILE ConvertWindowsMetafile(std::span<const uint8_t> data, const METAFILEPICT* mfp,
                                    HDC refDC, std::string* reason) {
  auto fail = [reason](const char* why) -> HENHMETAFILE {
    if (reason != nullptr) *reason = why;
    return nullptr;
  };
  if (!IsWindowsMetafileData(data)) return fail("Not a Windows metafile");
  size_t at = 0;
  bool placeable = false;
  RECT bounds{};
  int32_t inch = 0;
  if (U32(data.data()) == kPlaceableMetafileKey) {
    placeable = true;
    bounds = RECT{S16(data.data() + 6), S16(data.data() + 8), S16(data.data() + 10),
                  S16(data.data() + 12)};
    inch = U16(data.data() + 14);
    at = kPlaceableSize;
  }
  // The subtraction cannot wrap: at is 22 only for data already known to hold the placeable
  // header, and 0 otherwise.
  if (data.size() - at < kHeaderSize) return fail("Truncated metafile header");
  const uint16_t headerWords = U16(data.data() + at + 2);
  if (headerWords != 9) return fail("Bad metafile header");
  at += kHeaderSize;

  // The picture's size in 0.01 mm and in pixels of the reference screen.
  constexpr int32_t kPixelsPerInch = 96;
  int32_t widthHmm = 0, heightHmm = 0;
  // The file's own bounds take precedence over the caller's size. Bounds 1440 units wide at 1440
  // units per inch give 2540, or 25.4 mm. The absolute value allows for bounds stored right to
  // left or bottom to top.
  if (placeable && inch > 0 && bounds.right != bounds.left && bounds.bottom != bounds.top) {
    widthHmm = MulDiv(std::abs(bounds.right - bounds.left), 2540, inch);
    heightHmm = MulDiv(std::abs(bounds.bottom - bounds.top), 2540, inch);
  } else if (mfp != nullptr && (mfp->mm == MM_ANISOTROPIC || mfp->mm == MM_ISOTROPIC) &&
             mfp->xExt > 0 && mfp->yExt > 0) {
    widthHmm = mfp->xExt;
    heightHmm = mfp->yExt;
  } else {
    // The first window extent the file sets, taken as screen pixels.
    size_t scan = at;
    while (data.size() - scan >= 6) {
      const uint64_t words = U32(data.data() + scan);
      const uint16_t fn = U16(data.data() + scan + 4);
      // The scan gives up quietly on a bad length, because the playing loop applies the same test
      // and reports the error.
      if (words < 3 || words * 2 > data.size() - scan) break;
      // Five words are the 3-word record head plus the two extents, y at byte 6 and x at byte 8.
      // An x extent of 200 gives 200 * 2540 / 96, rounded to 5292.
      if (fn == 0x020C && words >= 5) {
        widthHmm = MulDiv(std::abs(S16(data.data() + scan + 8)), 2540, kPixelsPerInch);
        heightHmm = MulDiv(std::abs(S16(data.data() + scan + 6)), 2540, kPixelsPerInch);
        break;
      }
      if (fn == 0) break;
      scan += static_cast<size_t>(words * 2);
    }
  }
  // If either side is unknown both are replaced, giving a square of 1000 pixels, or 26458
  // hundredths of a millimetre.
  if (widthHmm <= 0 || heightHmm <= 0) {
    widthHmm = MulDiv(1000, 2540, kPixelsPerInch);
    heightHmm = widthHmm;
  }
  // A tiny picture can round to zero pixels: 10 hundredths of a millimetre is 0.38 of a pixel. The
  // lower limit of 1 keeps the extents set from it non-zero.
  const int32_t widthPx = std::max(1, MulDiv(widthHmm, kPixelsPerInch, 2540));
  const int32_t heightPx = std::max(1, MulDiv(heightHmm, kPixelsPerInch, 2540));
  const RECT frame{0, 0, widthHmm, heightHmm};
  HDC dc = CreateEnhMetaFileW(refDC, nullptr, &frame, nullptr);
  if (dc == nullptr) return fail("Cannot record the metafile");
  // The mode must be set before the extents, because GDI ignores extent calls in the fixed mapping
  // modes.
  SetMapMode(dc, MM_ANISOTROPIC);
  if (placeable) {
    SetWindowOrgEx(dc, bounds.left, bounds.top, nullptr);
    SetWindowExtEx(dc, bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr);
  } else {
    // One unit is one pixel until the file's own mapping records change it.
    SetWindowExtEx(dc, widthPx, heightPx, nullptr);
  }
  SetViewportExtEx(dc, widthPx, heightPx, nullptr);
  bool ok = true;
  {
    // The inner block ends the player's life, and with it that of its remaining objects, before
    // the context is closed below.
    TWmfPlayer player(dc);
    // Data that runs out without an end record is accepted as long as the last record is complete.
    // Fewer than 6 bytes cannot hold a record head and are ignored.
    while (data.size() - at >= 6) {
      const uint64_t words = U32(data.data() + at);
      const uint16_t function = U16(data.data() + at + 4);
      if (function == 0) break;  // end of file
      // A length under 3 words would make the parameter size below wrap round, and a length of 0
      // would never advance the loop. The length is held in 64 bits so that doubling it cannot
      // overflow.
      if (words < 3 || words * 2 > data.size() - at) {
        ok = false;
        if (reason != nullptr) *reason = "Truncated metafile record";
        break;
      }
      const TParams params(data.data() + at + 6, static_cast<size_t>(words * 2 - 6));
      if (!player.Play(function, params, reason)) {
        ok = false;
        break;
      }
      at += static_cast<size_t>(words * 2);
    }
    // The recorder's own objects go back in before the player frees its.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
  }
  // The context is closed on failure too, since that is what releases it. The partial metafile is
  // then deleted.
  HENHMETAFILE result = CloseEnhMetaFile(dc);
  if (!ok) {
    DeleteEnhMetaFile(result);
    return nullptr;
  }
  return result;
}

HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* bits, HDC refDC, const METAFILEPICT* mfp) {
  if (bits == nullptr || size == 0) return nullptr;
  // No reason is passed on, so a caller learns of a failure only from the null handle.
  return ConvertWindowsMetafile(std::span<const uint8_t>(bits, size), mfp, refDC, nullptr);
}
