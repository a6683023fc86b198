// The comment records of form fields and embedded files as the export
// component writes them, and the placement of rotated text: the parts that
// need no open document.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "pdf/ZQPDFR1.h"
#include "pdf/ZQPDFR1Drawing.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqODataContainer.h"

namespace {

// The bytes go out lowest first whatever the machine's own order, so 116 is stored as hex 74 00 00
// 00. p must have four writable bytes.
void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// At most max bytes of UTF-8 text, not cutting a character in two.
std::string CutUtf8(const std::string& s, size_t max) {
  if (s.size() <= max) return s;
  // s[n] is the first byte to be dropped. With max 99 and a three-byte character in bytes 98 to
  // 100, s[99] is a continuation byte, so n steps back to 98 and the whole character goes.
  size_t n = max;
  while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

}  // namespace

std::string ZqEmbedSubtype(const std::string& extension, bool& dontCompress) {
  std::string subtype = ZqKnownEmbedSubtype(extension, dontCompress);
  if (!subtype.empty()) return subtype;
  // ".XYZ" becomes "application-xyz". dontCompress keeps what the lookup above left in it.
  const std::string bare =
      !extension.empty() && extension[0] == '.' ? extension.substr(1) : extension;
  return "application-" + LowerCase(bare);
}

std::vector<uint8_t> ZqEmbedBlock(const std::string& name, int32_t icon, int32_t fileSystem,
                                  const std::string& subtype, int32_t compress, TDateTime when,
                                  const void* data, int64_t size) {
  constexpr size_t kHeader = 116, kFile = ZqDataElementHeaderSize;
  if (data == nullptr || size < 0) size = 0;
  // The record keeps its length in four bytes, so header, record and data together must fit a
  // signed 32-bit number. The comparison is made in 64 bits and cannot overflow.
  if (size > int64_t{INT32_MAX} - static_cast<int64_t>(kHeader + kFile))
    throw EOutOfMemory("The data is too large to embed");
  // Later steps rely on the zero fill: it terminates the name and the subtype, which are copied
  // without a final zero.
  std::vector<uint8_t> block(kHeader + kFile + static_cast<size_t>(size), 0);
  const std::string n = CutUtf8(name, 99);
  std::memcpy(block.data(), n.data(), n.size());
  Put32(block.data() + 100, static_cast<uint32_t>(icon));
  Put32(block.data() + 108, 1);
  uint8_t* f = block.data() + kHeader;
  // The stored length counts the file record as well: 10 bytes of data give 88.
  Put32(f, static_cast<uint32_t>(size + static_cast<int64_t>(kFile)));
  Put32(f + 4, 0);
  Put32(f + 8, static_cast<uint32_t>(fileSystem));
  // The subtype has the 40 bytes from offset 12 up to the first date at 52; taking at most 39
  // keeps a zero at its end.
  const std::string st = subtype.substr(0, std::min<size_t>(subtype.size(), 39));
  std::memcpy(f + 12, st.data(), st.size());
  ZqEncodeExtendedDate(when, f + 52);
  ZqEncodeExtendedDate(when, f + 62);
  Put32(f + 72, static_cast<uint32_t>(compress));
  if (size > 0) std::memcpy(f + kFile, data, static_cast<size_t>(size));
  return block;
}

std::vector<std::pair<int32_t, UnicodeString>> ZqTextFieldRecords(
    const UnicodeString& Text, int32_t RectHeight, const UnicodeString& FieldName,
    const UnicodeString& Hint, int32_t FontSize, TZqEditControl Options, TZqEditControlFont Font,
    TColor BGColor, const UnicodeString& Items) {
  std::vector<std::pair<int32_t, UnicodeString>> r;
  r.emplace_back(kZqFieldOption, u"RESET=1");
  switch (Font) {
    case zqecTimes:
      r.emplace_back(kZqFieldFont, u"Times");
      break;
    case zqecCourier:
      r.emplace_back(kZqFieldFont, u"Cour");
      break;
    case zqecZapfDingbats:
      r.emplace_back(kZqFieldFont, u"ZaDb");
      break;
    default:
      break;
  }
  // Right alignment wins when both options are set; with neither, no alignment record is written.
  if (Options.Contains(zqecAlignRight))
    r.emplace_back(kZqFieldAlign, u"2");
  else if (Options.Contains(zqecAlignCenter))
    r.emplace_back(kZqFieldAlign, u"1");
  if (Options.Contains(zqecDrawBorder)) r.emplace_back(kZqFieldOption, u"BORDER=1");
  if (Options.Contains(zqecMultiLine)) r.emplace_back(kZqFieldOption, u"MULTI=1");
  if (Options.Contains(zqecSignatureRect)) r.emplace_back(kZqFieldOption, u"SIG=1");
  if (!Options.Contains(zqecAutosizeFont)) {
    // Without a given size the font takes five sixths of the field's height, rounded: a height of
    // 20 gives 17.
    const int32_t size = FontSize > 0 ? FontSize : MulDiv(RectHeight, 5, 6);
    r.emplace_back(kZqFieldOption, u"SIZE=" + IntToStr(size));
  }
  if (BGColor != 536870911) r.emplace_back(kZqFieldOption, u"BGCOLOR=" + IntToStr(BGColor));
  if (Options.Contains(zqecIsCombobox)) r.emplace_back(kZqFieldOption, u"ITEMS=" + Items);
  // Field "city" with text "Rome" and hint "Town" gives "@city=Rome@@HINT@@Town".
  UnicodeString field = u"@" + FieldName + u"=" + Text;
  if (!Hint.empty()) field += u"@@HINT@@" + Hint;
  r.emplace_back(kZqFieldText, std::move(field));
  return r;
}

UnicodeString ZqCheckboxText(const UnicodeString& FieldName, bool Value,
                             const UnicodeString& Hint) {
  // Unlike a text field, there is no leading "@", and the hint marker stays even when Hint is
  // empty.
  return FieldName + u"=" + (Value ? u"1" : u"0") + u"@@HINT@@" + Hint;
}

void ZqRotatedTextOffset(int32_t Angle, int32_t Width, int32_t Height, int32_t Alignment,
                         int32_t cx, int32_t cy, int32_t& dx, int32_t& dy) {
  if (Alignment != 0 && Width != 0 && Height != 0) {
    const double dy0 = Height > 0 ? (static_cast<double>(Height) - cy) / 2 : 0;
    const double dx0 =
        Alignment == 2 ? (static_cast<double>(Width) - cx) / 2 : static_cast<double>(Width) - cx;
    // The free space becomes one distance laid along the text's angle. Width 100, cx 40, Alignment
    // 2 and Height equal to cy give d = 30; at 90 degrees that is dx 0, dy 30.
    const double d = std::sqrt(dx0 * dx0 + dy0 * dy0);
    const double a = Angle * std::numbers::pi / 180;
    dx = static_cast<int32_t>(std::nearbyint(std::cos(a) * d));
    dy = static_cast<int32_t>(std::nearbyint(std::sin(a) * d));
    return;
  }
  dx = 0;
  // Unaligned text ignores the angle and is only centred vertically, in whole units: Height 25 and
  // cy 10 give 7.
  dy = Height > 0 ? (Height - cy) / 2 : 0;
}
