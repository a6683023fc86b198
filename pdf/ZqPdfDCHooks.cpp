// The content device's bitmaps and bit-block fills, the editor's comment
// records, the base answers of the PS hooks, and the escaping of literal
// strings.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "pdf/ZqPdfDC.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqMetaCommands.h"

namespace {

// Whether the licence bits of a face forbid embedding it (restricted
// licence). Asked once per face name in the process: the answer is the
// face's and does not change.
bool FaceForbidsEmbedding(HDC dc, const std::u16string& name) {
  static std::mutex lock;
  static std::unordered_map<std::u16string, bool> known;
  std::lock_guard guard(lock);
  if (const auto it = known.find(name); it != known.end()) return it->second;
  bool forbidden = false;
  LOGFONTW lf{};
  lf.lfHeight = -1000;
  lf.lfWeight = 400;
  lf.lfCharSet = DEFAULT_CHARSET;
  // LF_FACESIZE is 32, so a name is cut to 31 characters for the query, and the zeroed structure
  // supplies the terminator. The map key keeps the full name.
  const size_t n = std::min<size_t>(name.size(), LF_FACESIZE - 1);
  std::copy_n(name.data(), n, lf.lfFaceName);
  if (HFONT font = CreateFontIndirectW(&lf)) {
    HGDIOBJ previous = SelectObject(dc, font);
    // A face without outline metrics gives 0 here and stays at false, and so does a font that
    // could not be created. Both answers are cached too.
    OUTLINETEXTMETRICW otm{};
    if (GetOutlineTextMetricsW(dc, sizeof otm, &otm) != 0) forbidden = (otm.otmfsType & 1) != 0;
    // GDI does not delete a font that is still selected, so the font has to leave the DC first.
    SelectObject(dc, previous != nullptr ? previous : GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
  known.emplace(name, forbidden);
  return forbidden;
}

}  // namespace

// ---- Hooks: base answers ----

void TZqGenericPSDevice::PSPrepareType3(const LOGFONTW*, const char16_t*, int32_t, int32_t*,
                                        uint8_t*) {}

// The tests run from cheap to costly: a switch, the font mode, the list of names, and last the
// licence, which may need a GDI query.
bool TZqGenericPSDevice::PSIsType3Font(const std::u16string& name) {
  if (FUseType3Fonts > 0) return true;
  if (FFontMode == zqEmbedType3 && !FDeviceModes.Contains(zqTextAsGlyphs)) return true;
  if (!EmbeddedType3Fonts.empty()) {
    // Names are compared in lower case, so an entry Abc also matches ABC.
    const std::u16string low = LowerCase(std::u16string_view(name));
    for (const std::u16string& f : EmbeddedType3Fonts) {
      if (LowerCase(std::u16string_view(f)) == low) return true;
    }
  }
  // A face whose licence forbids embedding goes in as outlines of its
  // glyphs (a Type3 font with its map back to the characters) where the
  // other faces are embedded.
  const bool embedding = CidFontMode() != zqCIDOff || FFontMode == zqEmbedTrueTypeFonts ||
                         FFontMode == zqEmbedSubsetTrueType_Charsets ||
                         FFontMode == zqEmbedSubsetTrueType_UsedChar || FFontMode == zqEmbedCIDFonts;
  if (!embedding || FWorkDC == nullptr || name.empty()) return false;
  // A run of calls for the same face is answered from these two members, without the process-wide
  // lock and map. They must change together, or one face gets the answer of another.
  if (name != FForbidsEmbeddingOf) {
    FForbidsEmbedding = FaceForbidsEmbedding(FWorkDC, name);
    FForbidsEmbeddingOf = name;
  }
  return FForbidsEmbedding;
}

void TZqGenericPSDevice::PSWriteTextAttributes(TZqPDFDeviceWorkBuffer*, float) {}

bool TZqGenericPSDevice::PSMapType3Chars(const char16_t* text, int32_t count, int32_t* subFonts,
                                         uint8_t* codes) {
  // Without a current Type3 font the caller gets false and both arrays are untouched. The base
  // PSPrepareType3 is empty, so filling the arrays otherwise depends on an override.
  if (FCurrType3Font == nullptr) return false;
  PSPrepareType3(&DCData()->fFontData, text, count, subFonts, codes);
  return true;
}

int32_t TZqGenericPSDevice::PSGetFontWidth() { return 10; }
bool TZqGenericPSDevice::PSUnusedHook2(int32_t, int32_t) { return true; }
void TZqGenericPSDevice::PSSelectBrush(TZqPDFDeviceWorkBuffer&, int32_t, TColor, int32_t) {}
void TZqGenericPSDevice::PSAddColorSpace(const std::string&, int32_t, const void*, int32_t,
                                         int32_t, const std::string&) {}
float TZqGenericPSDevice::PSTextWidth(const char*, int32_t, float) { return 100; }
bool TZqGenericPSDevice::PSIsBase14Font() { return false; }
float TZqGenericPSDevice::PSTextWidthW(const char16_t*, int32_t, float) { return 100; }

void TZqGenericPSDevice::PSFontHeight(float& base, float& height, float) {
  base = 10;
  height = 10;
}

// False tells the caller that no widths were stored: the vector is left as it came in.
bool TZqGenericPSDevice::PSTextWidthArray(const char*, int32_t, float, std::vector<int32_t>&,
                                          float) {
  return false;
}
bool TZqGenericPSDevice::PSTextWidthArrayW(const char16_t*, int32_t, float,
                                           std::vector<int32_t>&, float) {
  return false;
}

std::string TZqGenericPSDevice::PSWideCharToMultiByte(const char16_t* pText, int32_t Len) {
  if (pText == nullptr || Len <= 0) return {};
  return UnicodeToCodePage(GetACP(), std::u16string_view(pText, static_cast<size_t>(Len)));
}

void TZqGenericPSDevice::PSCommand(TZqRect&, int32_t, const std::u16string&, bool&) {}
void TZqGenericPSDevice::PSBinCommand(TZqRect&, int32_t, const uint8_t*, int32_t, bool&) {}
int32_t TZqGenericPSDevice::PSUnusedHook4(int32_t, int32_t, int32_t, int32_t) { return 0; }
void TZqGenericPSDevice::PSThumbnailFillRect(int32_t, int32_t, int32_t, int32_t, TColor) {}
void TZqGenericPSDevice::PSCreateHyperLink(int32_t, int32_t, int32_t, int32_t,
                                           const std::u16string&, const std::u16string&) {}
void TZqGenericPSDevice::PSUsedChars(const char*, int32_t, const std::vector<uint16_t>&) {}
// This hook and the next two return the glyph number they were given and leave the reference
// argument alone, so glyphs keep their numbers unless a derived device renumbers them.
int32_t TZqGenericPSDevice::PSUsedCharGID(char16_t, int32_t gid, int32_t&) { return gid; }
int32_t TZqGenericPSDevice::PSUsedSupplementaryGID(uint32_t, int32_t gid, int32_t&) { return gid; }
int32_t TZqGenericPSDevice::PSUsedShapedGID(const std::u16string&, int32_t gid, int32_t&) {
  return gid;
}
void TZqGenericPSDevice::PSUsedCharsW(const char16_t*, int32_t, const std::vector<uint16_t>&) {}

// ---- Comment records ----

void TZqGenericPSDevice::GDIComment(int32_t buflen, const void* buffer) {
  if (buflen < 0 || buffer == nullptr) return;
  const TZqMetaRecord r =
      ZqParseMetaRecord(static_cast<const uint8_t*>(buffer), static_cast<size_t>(buflen));
  if (r.kind == TZqMetaRecord::Color) {
    TVeskColorCommand c;
    std::memcpy(&c, buffer, sizeof c);
    // The sign is dropped before the choice: -2 and 2 both set the pen colour. A number other than
    // 1, 2 or 3 changes nothing.
    const int32_t which = r.command < 0 ? -r.command : r.command;
    if (which == 1) FFontColor = c;
    if (which == 2) FPenColor = c;
    if (which == 3) FFillColor = c;
    return;
  }
  if (r.kind != TZqMetaRecord::Command) return;
  TZqRect R{r.rect.left, r.rect.top, r.rect.right, r.rect.bottom};
  // INT32_MIN has no positive counterpart, so it becomes INT32_MAX instead of overflowing.
  if (FStack->fBottomUpY) {
    R.Top = R.Top == INT32_MIN ? INT32_MAX : -R.Top;
    R.Bottom = R.Bottom == INT32_MIN ? INT32_MAX : -R.Bottom;
  }
  // The number decides how the record is treated: 1500 has its rectangle mapped to the page and
  // its data read as text, 2500 keeps the rectangle unmapped but still has text, and 3500 keeps it
  // unmapped and passes raw bytes.
  if (r.command < 2000) {
    const TZqPoint a = PSWorldToPage(R.Left, R.Top);
    const TZqPoint b = PSWorldToPage(R.Right, R.Bottom);
    R = TZqRect{a.X, a.Y, b.X, b.Y};
  }
  bool handled = false;
  if (r.command >= 3000) {
    PSBinCommand(R, r.command, reinterpret_cast<const uint8_t*>(r.data.data()),
                 static_cast<int32_t>(r.data.size()), handled);
    return;
  }
  std::u16string text = r.magic == ZqMetaMagicUTF8 ? Utf8Decode(r.data)
                                                    : CodePageToUnicode(GetACP(), r.data);
  // One terminating zero is taken off if the data includes it; a second one would stay in the
  // text.
  if (!text.empty() && text.back() == u'\0') text.pop_back();
  PSCommand(R, r.command, text, handled);
}

// ---- Bitmaps ----

void TZqGenericPSDevice::BitBlt(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t rop) {
  PSStartGraphic(false);
  const bool barcode = FStack->LLBarCode;
  const TZqBushData& brush = DCData()->fBrushData;
  auto fill = [&](TColor color) {
    // In barcode mode the coordinates come in tenths: X = 125 is drawn at 12.5, which needs the
    // float version.
    if (barcode) {
      FillRectF(X / 10.0f, Y / 10.0f, W / 10.0f, H / 10.0f, color);
    } else {
      FillRect(X, Y, W, H, color);
    }
  };
  switch (rop) {
    case 0x00000042: fill(0); break;
    case 0x00FF0062: fill(0xFFFFFF); break;
    case 0x00F00021:
      if (!FDeviceModes.Contains(zqNoBITBLTFillRect)) fill(brush.lbColor);
      break;
    case 0x00A000C9:
      if (!barcode && brush.lbStyle == zqbs_Image) {
        PSWritePenAndBrush(false, true, *FBuffer);
        FillRect(X, Y, W, H, brush.lbColor);
      }
      break;
    default: break;
  }
}

int32_t TZqGenericPSDevice::StretchDIBits(int32_t X, int32_t Y, int32_t W, int32_t H,
                                          int32_t SrcX, int32_t SrcY, int32_t SrcW,
                                          int32_t SrcH, const void* bits, const void* BitInfo,
                                          uint32_t, uint32_t rop, bool IsAlpha) {
  PSStartGraphic(false);
  if (rop == 0x00EE0086) return 0;
  // The flag lasts for this one bitmap. It is cleared on the normal way out and on an exception,
  // so that the next bitmap does not inherit it.
  if (!IsAlpha && (rop == 0x008800C6 || rop == 0x00BB0226)) FTransparentBIT = true;
  if (FStack->fBottomUpY) Y = Y == INT32_MIN ? INT32_MAX : -Y;
  const auto* info = static_cast<const TZqBitmapInfo*>(BitInfo);
  // The colour table is taken to begin 40 bytes in, right behind a BITMAPINFOHEADER. With a null
  // BitInfo both pointers are null and the first argument below is false.
  const auto* colors =
      info != nullptr
          ? reinterpret_cast<const TZqPalletteEntry*>(static_cast<const uint8_t*>(BitInfo) + 40)
          : nullptr;
  TPSStretchModes modes;
  if (IsAlpha) modes.Include(zqIsAlpha);
  int32_t result = 0;
  try {
    result = PSStretchDIBits(info != nullptr, static_cast<float>(X), static_cast<float>(Y),
                             static_cast<float>(W), static_cast<float>(H), SrcX, SrcY, SrcW, SrcH,
                             !FDeviceModesEx.Contains(zqDontCropBitmaps), bits, info, colors, rop,
                             modes);
  } catch (...) {
    FTransparentBIT = false;
    throw;
  }
  FTransparentBIT = false;
  return result;
}

// ---- Literal strings ----

std::string TZqGenericPSDevice::CleanStringBuffer(const uint8_t* ps, int32_t len) {
  std::string out;
  if (ps == nullptr || len <= 0) return out;
  out.reserve(static_cast<size_t>(len) * 2);
  for (int32_t i = 0; i < len; ++i) {
    const uint8_t c = ps[i];
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '(':
      case ')':
      case '\\':
        out += '\\';
        out += static_cast<char>(c);
        break;
      default:
        // Three octal digits are written even for small values, so that a digit following in the
        // text is not read as part of the escape. Byte 233 gives the digits 3, 5 and 1.
        if (c < 32 || c > 127) {
          out += '\\';
          out += static_cast<char>('0' + (c >> 6));
          out += static_cast<char>('0' + ((c >> 3) & 7));
          out += static_cast<char>('0' + (c & 7));
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string TZqGenericPSDevice::CleanString(std::string_view s) {
  return CleanStringBuffer(reinterpret_cast<const uint8_t*>(s.data()),
                           static_cast<int32_t>(std::min<size_t>(s.size(), INT32_MAX)));
}

std::string TZqGenericPSDevice::CleanString(std::u16string_view s) {
  return CleanString(std::string_view(UnicodeToCodePage(GetACP(), s)));
}

// Takes the bytes of UTF-16 text and escapes those that would end, nest or alter a literal string.
// A bare carriage return must be escaped because a PDF reader takes it as a line feed.
std::string TZqGenericPSDevice::CleanStringBufferW(const uint8_t* ps, int32_t len) {
  std::string out;
  if (ps == nullptr || len <= 0) return out;
  out.reserve(static_cast<size_t>(len) + 8);
  for (int32_t i = 0; i < len; ++i) {
    const char c = static_cast<char>(ps[i]);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '(':
      case ')':
      case '\\':
        out += '\\';
        out += c;
        break;
      default: out += c;
    }
  }
  return out;
}

std::string TZqGenericPSDevice::CleanStringW(std::u16string_view s) {
  std::string bytes;
  bytes.reserve(s.size() * 2);
  // The low byte goes first. The escaping then works on single bytes, not characters: U+0A28
  // becomes 0x28 and 0x0A, and both of them get a backslash.
  for (const char16_t c : s) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return CleanStringBufferW(reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<int32_t>(bytes.size()));
}

// The text must end in a zero byte. With Utf8 it comes out as escaped UTF-16, low byte first;
// otherwise its bytes are escaped as they are, with no code page conversion.
std::string TZqGenericPSDevice::CleanPChar(const char* p, bool Utf8) {
  if (p == nullptr || *p == 0) return {};
  const std::string_view s(p);
  if (Utf8) return CleanStringW(Utf8Decode(s));
  return CleanString(s);
}

// The count is in bytes. With 5 the pairs 0-1 and 2-3 are swapped and the last byte stays; 0 or
// less does nothing.
void TZqGenericPSDevice::SwapBytePairs(void* buffer, int32_t count) {
  if (buffer == nullptr) return;
  auto* b = static_cast<uint8_t*>(buffer);
  for (int32_t i = 0; i + 1 < count; i += 2) std::swap(b[i], b[i + 1]);
}
