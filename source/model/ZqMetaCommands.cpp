/*
 * Builds and reads the binary comment records that carry commands inside a metafile. The writers
 * share one path: Header fills the common fields of a zeroed buffer, the writer adds its data
 * behind them, and Emit hands the whole to GdiComment. ZqParseMetaRecord goes the other way and
 * checks the sizes before it copies data.
 */
#include "source/model/ZqMetaCommands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/rtl/codepages.h"

namespace {

void Put32(std::vector<uint8_t>& buf, size_t at, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  buf[at] = static_cast<uint8_t>(v);
  buf[at + 1] = static_cast<uint8_t>(v >> 8);
  buf[at + 2] = static_cast<uint8_t>(v >> 16);
  buf[at + 3] = static_cast<uint8_t>(v >> 24);
}

int32_t Get32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

// The length field counts only the bytes after the 28 of the header. The buffer starts zeroed, so
// whatever a writer leaves out reads as 0.
std::vector<uint8_t> Header(int32_t Command, const RECT& Rect, size_t datalen) {
  std::vector<uint8_t> buf(ZqMetaHeaderSize + datalen, 0);
  Put32(buf, 0, Command);
  Put32(buf, 4, ZqMetaMagicAnsi);
  Put32(buf, 8, Rect.left);
  Put32(buf, 12, Rect.top);
  Put32(buf, 16, Rect.right);
  Put32(buf, 20, Rect.bottom);
  Put32(buf, 24, static_cast<int32_t>(datalen));
  return buf;
}

void Emit(HDC DC, const std::vector<uint8_t>& buf) {
  GdiComment(DC, static_cast<UINT>(buf.size()), buf.data());
}

}  // namespace

void WriteMetaCommand(HDC DC, int32_t Command, const RECT& Rect, const AnsiString& Text) {
  std::string_view text = Text;
  if (!text.empty() && text.front() == '"') text.remove_prefix(1);
  // Tests for empty text again, since a text of one quote has just lost its only character.
  if (!text.empty() && text.back() == '"') text.remove_suffix(1);
  std::vector<uint8_t> buf = Header(Command, Rect, text.size());
  if (!text.empty()) std::memcpy(buf.data() + ZqMetaHeaderSize, text.data(), text.size());
  Emit(DC, buf);
}

void WriteMetaTagCommand(HDC DC, int32_t Command, int32_t Mode, int32_t Id, int32_t ParentId,
                         const RECT& Rect, const UnicodeString& TagName,
                         const UnicodeString& Text) {
  const AnsiString tag = UnicodeToCodePage(GetACP(), TagName);
  const AnsiString text = UnicodeToCodePage(GetACP(), Text);
  // Text starts at 28 + 32 = 60, so 5 bytes of it give a data length of 37. The tag field runs
  // from 44 to 59; at most 11 bytes are copied, so zeros always follow the name.
  std::vector<uint8_t> buf = Header(Command, Rect, ZqMetaTagHeaderSize + text.size());
  Put32(buf, 28, Id);
  Put32(buf, 32, ParentId);
  Put32(buf, 36, Mode);
  // Offset 40 stays reserved (0); the tag name is zero-terminated.
  std::memcpy(buf.data() + 44, tag.data(), std::min<size_t>(tag.size(), ZqMetaTagNameSize - 5));
  if (!text.empty()) std::memcpy(buf.data() + 60, text.data(), text.size());
  Emit(DC, buf);
}

void WriteMetaDataCommand(HDC DC, int32_t Command, const RECT& Rect, int32_t Len,
                          const void* Data) {
  // A null pointer or a length of 0 or less still writes a record, with the header alone.
  const size_t len = (Len > 0 && Data != nullptr) ? static_cast<size_t>(Len) : 0;
  std::vector<uint8_t> buf = Header(Command, Rect, len);
  if (len > 0) std::memcpy(buf.data() + ZqMetaHeaderSize, Data, len);
  Emit(DC, buf);
}

TZqMetaRecord ZqParseMetaRecord(const uint8_t* data, size_t size) {
  TZqMetaRecord r;
  if (data == nullptr || size < ZqMetaHeaderSize) return r;
  const int32_t first = Get32(data);
  const int32_t magic = Get32(data + 4);
  // Colour records use the same 28 bytes differently: the mode at 8 and four floats from 12. One
  // with values out of range falls through to the magic test below and is returned as None.
  if (size == ZqMetaHeaderSize && magic == ZqMetaMagicColor) {
    const int32_t mode = Get32(data + 8);
    if (first >= -3 && first <= 3 && first != 0 && mode >= 0 && mode < 4) {
      r.kind = TZqMetaRecord::Color;
      r.command = first;
      r.magic = magic;
      r.colorMode = mode;
      for (int i = 0; i < 4; ++i) std::memcpy(&r.components[i], data + 12 + 4 * i, 4);
      return r;
    }
  }
  if (magic != ZqMetaMagicAnsi && magic != ZqMetaMagicUTF8) return r;
  // Read as unsigned, a length of -1 becomes 4294967295 and fails the next test; 64 bits keep the
  // sum there from overflowing.
  const int64_t datalen = static_cast<uint32_t>(Get32(data + 24));
  if (datalen + ZqMetaHeaderSize > static_cast<int64_t>(size)) return r;
  r.kind = TZqMetaRecord::Command;
  r.command = first;
  r.magic = magic;
  r.rect = RECT{Get32(data + 8), Get32(data + 12), Get32(data + 16), Get32(data + 20)};
  r.data.assign(reinterpret_cast<const char*>(data) + ZqMetaHeaderSize,
                static_cast<size_t>(datalen));
  return r;
}
