#include "platform/rtl/codepages.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace {

// A byte (or lead/trail pair) with no character.
constexpr char16_t kNoChar = 0xFFFF;
// A character with no byte code.
constexpr uint16_t kNoCode = 0xFFFF;

struct TPageFixup {
  uint16_t Code;
  char16_t Char;
};

struct TPageInfo {
  uint32_t CodePage;
  const char* IcuName;
  // The converter tables differ from the system's in a few places; these
  // entries replace the converter's answer for a byte.
  std::span<const TPageFixup> Fixups;
  // What an undefined double-byte sequence reads as.
  char16_t UnicodeDefault;
  // Lead bytes of a double-byte page that borrows another page's pairs:
  // only bytes from FirstLead to LastLead lead (0, 0: the converter's).
  uint8_t FirstLead = 0;
  uint8_t LastLead = 0;
};

// Bytes the converters leave undefined read as private-use characters here,
// and 0xCA of the Hebrew page is the point qamats qatan.
constexpr TPageFixup kFixups932[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};
constexpr TPageFixup kFixups1253[] = {{0xAA, 0xF8F9}, {0xD2, 0xF8FA}, {0xFF, 0xF8FB}};
constexpr TPageFixup kFixups1255[] = {
    {0xCA, 0x05BA}, {0xD9, 0xF88D}, {0xDA, 0xF88E}, {0xDB, 0xF88F}, {0xDC, 0xF890}, {0xDD, 0xF891},
    {0xDE, 0xF892}, {0xDF, 0xF893}, {0xFB, 0xF894}, {0xFC, 0xF895}, {0xFF, 0xF896}};
constexpr TPageFixup kFixups1257[] = {{0xA1, 0xF8FC}, {0xA5, 0xF8FD}};
// The older Mac Roman table: ohm sign, and the currency sign where later
// tables put the euro.
constexpr TPageFixup kFixupsMacRoman[] = {{0xBD, 0x2126}, {0xDB, 0x00A4}};

// The Mac pages of East Asia share their pairs with the Windows pages of
// the same standards; the single bytes above 0x7F are the Mac's own.
constexpr TPageFixup kFixupsMacJapanese[] = {
    {0x80, 0x005C}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}};
constexpr TPageFixup kFixupsMacChinese[] = {
    {0x80, 0x005C}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}};
constexpr TPageFixup kFixupsMacSimplifiedChinese[] = {
    {0x80, 0x00FC}, {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}};
constexpr TPageFixup kFixupsMacKorean[] = {
    {0x80, 0x00A0}, {0x81, 0x20A9}, {0x82, 0x2010}, {0x83, 0x00A9}, {0xFF, 0x2026}};

// The console table of Central Europe has the not sign where the converter
// has nothing.
constexpr TPageFixup kFixups852[] = {{0xAA, 0x00AC}};

constexpr TPageInfo kPages[] = {
    {874, "windows-874", {}, u'?'},
    {932, "windows-932", kFixups932, 0x30FB},
    {936, "windows-936", {}, u'?'},
    {949, "windows-949", {}, u'?'},
    {950, "windows-950", {}, u'?'},
    {1250, "windows-1250", {}, u'?'},
    {1251, "windows-1251", {}, u'?'},
    {1252, "windows-1252", {}, u'?'},
    {1253, "windows-1253", kFixups1253, u'?'},
    {1254, "windows-1254", {}, u'?'},
    {1255, "windows-1255", kFixups1255, u'?'},
    {1256, "windows-1256", {}, u'?'},
    {1257, "windows-1257", kFixups1257, u'?'},
    {1258, "windows-1258", {}, u'?'},
    {CP_MACROMAN, "macintosh", kFixupsMacRoman, u'?'},
    {10001, "windows-932", kFixupsMacJapanese, 0x30FB, 0x81, 0xFC},
    {10002, "windows-950", kFixupsMacChinese, u'?', 0xA1, 0xFC},
    {10003, "EUC-KR", kFixupsMacKorean, u'?', 0xA1, 0xFE},
    {10006, "x-mac-greek", {}, u'?'},
    {10007, "x-mac-cyrillic", {}, u'?'},
    {10008, "EUC-CN", kFixupsMacSimplifiedChinese, u'?', 0xA1, 0xF7},
    {852, "ibm-852", kFixups852, u'?'},
    {866, "ibm-866", {}, u'?'},
    {20866, "KOI8-R", {}, u'?'},
    {28592, "ISO-8859-2", {}, u'?'},
};
constexpr size_t kPageCount = sizeof(kPages) / sizeof(kPages[0]);

const TPageInfo* FindPage(uint32_t codePage) {
  for (const TPageInfo& page : kPages)
    if (page.CodePage == codePage) return &page;
  return nullptr;
}

struct TIcuConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using TIcuConverter = std::unique_ptr<UConverter, TIcuConverterCloser>;

TIcuConverter OpenIcuConverter(const char* name) {
  UErrorCode error = U_ZERO_ERROR;
  TIcuConverter converter(ucnv_open(name, &error));
  if (U_FAILURE(error)) throw EConvertError(std::string("Code page converter missing: ") + name);
  return converter;
}

// The full mapping of one code page in both directions, built once from the
// ICU converter and then used without it: conversions run per run of text,
// and a table look-up is both faster and free of converter state.
class TCodePageTable {
public:
  explicit TCodePageTable(const TPageInfo& info);

  bool DoubleByte() const { return FDoubleByte; }
  bool IsLead(uint8_t b) const { return FLead[b]; }
  // Whether the byte is the second byte of some defined pair.
  bool MayTrail(uint8_t b) const { return FTrail[b]; }
  char16_t UnicodeDefault() const { return FUnicodeDefault; }

  // The character of a single byte or of a lead/trail pair, kNoChar if none.
  char16_t Single(uint8_t b) const { return FToWide[b]; }
  char16_t Pair(uint8_t lead, uint8_t trail) const {
    return FToWide[(static_cast<unsigned>(lead) << 8) | trail];
  }
  // The byte code of a character (above 0xFF: lead and trail), kNoCode if none.
  uint16_t Code(char16_t c) const { return FFromWide[c]; }

private:
  void ReadSingleBytes(UConverter* cnv);
  void ReadPairs(UConverter* cnv);
  void ReadPreferredCodes(UConverter* cnv);

  bool FDoubleByte = false;
  char16_t FUnicodeDefault;
  std::array<bool, 256> FLead{};
  std::array<bool, 256> FTrail{};
  std::vector<char16_t> FToWide;
  std::vector<uint16_t> FFromWide;
};

TCodePageTable::TCodePageTable(const TPageInfo& info) : FUnicodeDefault(info.UnicodeDefault) {
  TIcuConverter cnv = OpenIcuConverter(info.IcuName);
  FDoubleByte = ucnv_getMaxCharSize(cnv.get()) > 1;
  FToWide.assign(FDoubleByte ? 0x10000 : 0x100, kNoChar);
  FFromWide.assign(0x10000, kNoCode);
  if (FDoubleByte) {
    UBool starters[256];
    UErrorCode error = U_ZERO_ERROR;
    ucnv_getStarters(cnv.get(), starters, &error);
    for (int b = 0; b < 256; ++b) {
      const bool inRange = info.FirstLead == 0 || (b >= info.FirstLead && b <= info.LastLead);
      FLead[b] = U_SUCCESS(error) && starters[b] && inRange;
    }
  }
  ReadSingleBytes(cnv.get());
  if (FDoubleByte) ReadPairs(cnv.get());
  // Every page we serve is ASCII below 0x80; some converters move the
  // control codes 0x1A, 0x1C and 0x7F around.
  for (int b = 0; b < 0x80; ++b) FToWide[b] = static_cast<char16_t>(b);
  for (const TPageFixup& fix : info.Fixups) FToWide[fix.Code] = fix.Char;
  if (!FDoubleByte) {
    // Any byte still undefined reads as the character of the same value.
    for (int b = 0x80; b < 0x100; ++b)
      if (FToWide[b] == kNoChar) FToWide[b] = static_cast<char16_t>(b);
  }
  ReadPreferredCodes(cnv.get());
  // A byte that a fixup defines is how the page writes its character;
  // ASCII keeps its own byte.
  for (const TPageFixup& fix : info.Fixups)
    if (fix.Char >= 0x80 && (!FDoubleByte || !FLead[fix.Code])) FFromWide[fix.Char] = fix.Code;
  // Whatever the converter did not choose maps back to its first code.
  for (size_t code = 0; code < FToWide.size(); ++code) {
    char16_t c = FToWide[code];
    if (c != kNoChar && FFromWide[c] == kNoCode) FFromWide[c] = static_cast<uint16_t>(code);
  }
}

void TCodePageTable::ReadSingleBytes(UConverter* cnv) {
  for (int b = 0; b < 256; ++b) {
    if (FLead[b]) continue;
    ucnv_reset(cnv);
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    const char byte = static_cast<char>(b);
    const char* source = &byte;
    UChar out[4];
    UChar* target = out;
    ucnv_toUnicode(cnv, &target, out + 4, &source, source + 1, nullptr, true, &error);
    if (U_SUCCESS(error) && target - out == 1 && !U16_IS_SURROGATE(out[0])) FToWide[b] = out[0];
  }
}

void TCodePageTable::ReadPairs(UConverter* cnv) {
  // One call per lead byte over all its possible trail bytes. Undefined
  // pairs are skipped; a byte that cannot trail is read again on its own, so
  // only characters that start at a lead byte (even offsets) are pairs.
  std::vector<char> source;
  std::vector<UChar> out(512);
  std::vector<int32_t> offsets(512);
  for (int lead = 0; lead < 256; ++lead) {
    if (!FLead[lead]) continue;
    source.clear();
    for (int trail = 0; trail < 256; ++trail) {
      source.push_back(static_cast<char>(lead));
      source.push_back(static_cast<char>(trail));
    }
    ucnv_reset(cnv);
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &error);
    const char* src = source.data();
    UChar* target = out.data();
    ucnv_toUnicode(cnv, &target, out.data() + out.size(), &src, src + source.size(), offsets.data(),
                   true, &error);
    if (U_FAILURE(error)) continue;
    const size_t produced = static_cast<size_t>(target - out.data());
    for (size_t i = 0; i < produced; ++i) {
      const int32_t offset = offsets[i];
      if (offset < 0 || offset % 2 != 0 || U16_IS_SURROGATE(out[i])) continue;
      const int trail = offset / 2;
      FToWide[(lead << 8) | trail] = out[i];
      FTrail[trail] = true;
    }
  }
}

void TCodePageTable::ReadPreferredCodes(UConverter* cnv) {
  // Where several codes read as one character, the converter knows which
  // one the page writes. Its choice counts only when it reads back.
  std::vector<UChar> source;
  source.reserve(0x10000);
  for (uint32_t c = 0; c < 0x10000; ++c)
    if (!U16_IS_SURROGATE(c)) source.push_back(static_cast<UChar>(c));
  std::vector<char> out(source.size() * 2 + 16);
  std::vector<int32_t> offsets(out.size());
  ucnv_reset(cnv);
  UErrorCode error = U_ZERO_ERROR;
  ucnv_setFallback(cnv, false);
  ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &error);
  const UChar* src = source.data();
  char* target = out.data();
  ucnv_fromUnicode(cnv, &target, out.data() + out.size(), &src, src + source.size(), offsets.data(),
                   true, &error);
  if (U_FAILURE(error)) return;
  const size_t produced = static_cast<size_t>(target - out.data());
  for (size_t i = 0; i < produced;) {
    size_t n = 1;
    while (i + n < produced && offsets[i + n] == offsets[i]) ++n;
    const char16_t c = source[static_cast<size_t>(offsets[i])];
    uint16_t code = kNoCode;
    if (n == 1) {
      code = static_cast<uint8_t>(out[i]);
    } else if (n == 2 && FDoubleByte) {
      code = static_cast<uint16_t>((static_cast<uint8_t>(out[i]) << 8) |
                                   static_cast<uint8_t>(out[i + 1]));
    }
    if (code != kNoCode && FToWide[code] == c) FFromWide[c] = code;
    i += n;
  }
}

// Tables are built on first use and kept for the life of the process.
struct TTableSlot {
  std::once_flag Once;
  std::unique_ptr<TCodePageTable> Table;
};
std::array<TTableSlot, kPageCount> gTables;

const TCodePageTable* TableFor(uint32_t codePage) {
  for (size_t i = 0; i < kPageCount; ++i) {
    if (kPages[i].CodePage != codePage) continue;
    TTableSlot& slot = gTables[i];
    std::call_once(slot.Once, [&] { slot.Table = std::make_unique<TCodePageTable>(kPages[i]); });
    return slot.Table.get();
  }
  return nullptr;
}

// Pages whose bytes depend on shift state (escape sequences, SO/SI) run
// through a kept ICU converter, one conversion at a time.
struct TStatefulPageInfo {
  uint32_t CodePage;
  const char* IcuName;
};
constexpr TStatefulPageInfo kStatefulPages[] = {{50225, "ISO-2022-KR"}};
constexpr size_t kStatefulPageCount = sizeof(kStatefulPages) / sizeof(kStatefulPages[0]);

struct TStatefulSlot {
  std::once_flag Once;
  std::mutex Lock;
  TIcuConverter Converter;
};
std::array<TStatefulSlot, kStatefulPageCount> gStatefulSlots;

TStatefulSlot* StatefulSlotFor(uint32_t codePage) {
  for (size_t i = 0; i < kStatefulPageCount; ++i) {
    if (kStatefulPages[i].CodePage != codePage) continue;
    TStatefulSlot& slot = gStatefulSlots[i];
    std::call_once(slot.Once, [&] {
      slot.Converter = OpenIcuConverter(kStatefulPages[i].IcuName);
      UErrorCode error = U_ZERO_ERROR;
      ucnv_setSubstChars(slot.Converter.get(), "?", 1, &error);
    });
    return &slot;
  }
  return nullptr;
}

// Notes that a substitution happened (context: a bool), then substitutes.
void FlagToUnicodeSubstitution(const void* context, UConverterToUnicodeArgs* args,
                               const char* codeUnits, int32_t length,
                               UConverterCallbackReason reason, UErrorCode* error) {
  if (reason <= UCNV_IRREGULAR) *static_cast<bool*>(const_cast<void*>(context)) = true;
  UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, reason, error);
}
void FlagFromUnicodeSubstitution(const void* context, UConverterFromUnicodeArgs* args,
                                 const UChar* codeUnits, int32_t length, UChar32 codePoint,
                                 UConverterCallbackReason reason, UErrorCode* error) {
  if (reason <= UCNV_IRREGULAR) *static_cast<bool*>(const_cast<void*>(context)) = true;
  UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, codePoint, reason, error);
}

bool DecodeStateful(TStatefulSlot& slot, std::string_view bytes, UnicodeString& out) {
  std::lock_guard<std::mutex> guard(slot.Lock);
  UConverter* cnv = slot.Converter.get();
  bool substituted = false;
  UErrorCode error = U_ZERO_ERROR;
  ucnv_setToUCallBack(cnv, FlagToUnicodeSubstitution, &substituted, nullptr, nullptr, &error);
  UnicodeString text(bytes.size() + 1, u'\0');
  const int32_t length = ucnv_toUChars(cnv, text.data(), static_cast<int32_t>(text.size()),
                                       bytes.data(), static_cast<int32_t>(bytes.size()), &error);
  if (U_FAILURE(error) && error != U_STRING_NOT_TERMINATED_WARNING) return false;
  out.append(text.data(), static_cast<size_t>(length));
  return !substituted;
}

std::string EncodeStateful(TStatefulSlot& slot, std::u16string_view text, bool& usedDefault) {
  std::lock_guard<std::mutex> guard(slot.Lock);
  UConverter* cnv = slot.Converter.get();
  bool substituted = false;
  UErrorCode error = U_ZERO_ERROR;
  ucnv_setFallback(cnv, false);
  ucnv_setFromUCallBack(cnv, FlagFromUnicodeSubstitution, &substituted, nullptr, nullptr, &error);
  std::string out(text.size() * ucnv_getMaxCharSize(cnv) + 16, '\0');
  const int32_t length = ucnv_fromUChars(cnv, out.data(), static_cast<int32_t>(out.size()),
                                         text.data(), static_cast<int32_t>(text.size()), &error);
  out.resize(U_SUCCESS(error) || error == U_STRING_NOT_TERMINATED_WARNING ? length : 0);
  usedDefault = substituted;
  return out;
}

std::atomic<uint32_t> gAnsiCodePage{1252};

bool IsUtf16Page(uint32_t codePage) { return codePage == CP_UTF16LE || codePage == CP_UTF16BE; }

// Decodes bytes of a table page. Answers false when some byte sequence had
// no character (it then reads as the page's default character).
bool DecodeWithTable(const TCodePageTable& table, std::string_view bytes, UnicodeString& out) {
  bool valid = true;
  out.reserve(out.size() + bytes.size());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    char16_t c;
    if (!table.IsLead(b)) {
      c = table.Single(b);
      ++i;
    } else if (i + 1 < n && table.MayTrail(static_cast<uint8_t>(bytes[i + 1]))) {
      // A pair; a byte that trails no pair (a control, a blank, a digit) is
      // read on its own instead of being swallowed.
      c = table.Pair(b, static_cast<uint8_t>(bytes[i + 1]));
      i += 2;
    } else {
      c = kNoChar;
      ++i;
    }
    if (c == kNoChar) {
      valid = false;
      c = table.UnicodeDefault();
    }
    out += c;
  }
  return valid;
}

bool DecodeUtf16(std::string_view bytes, bool bigEndian, UnicodeString& out) {
  const size_t units = bytes.size() / 2;
  out.reserve(out.size() + units + 1);
  for (size_t i = 0; i < units; ++i) {
    const auto lo = static_cast<uint8_t>(bytes[2 * i + (bigEndian ? 1 : 0)]);
    const auto hi = static_cast<uint8_t>(bytes[2 * i + (bigEndian ? 0 : 1)]);
    out += static_cast<char16_t>(lo | (hi << 8));
  }
  if (bytes.size() % 2 != 0) {
    out += u'\uFFFD';
    return false;
  }
  return true;
}

// Decodes in any supported page. Answers false for an unknown page (out
// untouched) and sets `valid` to whether every byte had a character.
bool Decode(uint32_t codePage, std::string_view bytes, UnicodeString& out, bool& valid) {
  codePage = ResolveCodePage(codePage);
  if (codePage == CP_UTF8) {
    const UnicodeString text = Utf8Decode(bytes);
    // Well-formed input is exactly what its characters encode to.
    valid = Utf8Encode(text) == bytes;
    out += text;
    return true;
  }
  if (IsUtf16Page(codePage)) {
    valid = DecodeUtf16(bytes, codePage == CP_UTF16BE, out);
    return true;
  }
  if (TStatefulSlot* slot = StatefulSlotFor(codePage)) {
    valid = DecodeStateful(*slot, bytes, out);
    return true;
  }
  const TCodePageTable* table = TableFor(codePage);
  if (!table) return false;
  valid = DecodeWithTable(*table, bytes, out);
  return true;
}

const UNormalizer2* Composer() {
  UErrorCode error = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
  return U_SUCCESS(error) ? nfc : nullptr;
}

bool IsNonSpacing(char16_t c) {
  return u_getCombiningClass(c) != 0 || u_charType(c) == U_NON_SPACING_MARK;
}

class TTableEncoder {
public:
  TTableEncoder(const TCodePageTable& table, uint32_t flags, const char* defaultChar)
      : FTable(table), FFlags(flags) {
    if (defaultChar && defaultChar[0] != 0) {
      const auto first = static_cast<uint8_t>(defaultChar[0]);
      if (table.IsLead(first) && defaultChar[1] != 0) {
        FDefault = static_cast<uint16_t>((first << 8) | static_cast<uint8_t>(defaultChar[1]));
      } else {
        FDefault = first;
      }
    }
  }

  std::string Encode(std::u16string_view text, bool& usedDefault) const {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
      const char16_t c = text[i];
      if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(text[i + 1])) {
        // No page here has characters outside the basic plane.
        PutDefault(out, usedDefault);
        i += 2;
        continue;
      }
      if ((FFlags & WC_COMPOSITECHECK) && i + 1 < n && IsNonSpacing(text[i + 1]) &&
          !U16_IS_SURROGATE(c)) {
        const size_t used = EncodeComposite(c, text[i + 1], out, usedDefault);
        if (used) {
          i += used;
          continue;
        }
      }
      const uint16_t code = U16_IS_SURROGATE(c) ? kNoCode : FTable.Code(c);
      if (code == kNoCode) {
        PutDefault(out, usedDefault);
      } else {
        PutCode(out, code);
      }
      ++i;
    }
    return out;
  }

private:
  // A base character followed by a non-spacing mark: the precomposed
  // character when the page has it; otherwise the mark is dropped, the pair
  // becomes the default character, or both are written separately (answer
  // 0), as the flags ask, in that order of preference.
  size_t EncodeComposite(char16_t base, char16_t mark, std::string& out, bool& usedDefault) const {
    if (const UNormalizer2* nfc = Composer()) {
      const UChar32 composed = unorm2_composePair(nfc, base, mark);
      if (composed >= 0 && composed < 0x10000 &&
          FTable.Code(static_cast<char16_t>(composed)) != kNoCode) {
        PutCode(out, FTable.Code(static_cast<char16_t>(composed)));
        return 2;
      }
    }
    if (FFlags & WC_DISCARDNS) {
      const uint16_t code = FTable.Code(base);
      if (code == kNoCode) {
        PutDefault(out, usedDefault);
      } else {
        PutCode(out, code);
      }
      return 2;
    }
    if (FFlags & WC_DEFAULTCHAR) {
      PutDefault(out, usedDefault);
      return 2;
    }
    return 0;
  }

  static void PutCode(std::string& out, uint16_t code) {
    if (code > 0xFF) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
  }
  void PutDefault(std::string& out, bool& usedDefault) const {
    PutCode(out, FDefault);
    usedDefault = true;
  }

  const TCodePageTable& FTable;
  uint32_t FFlags;
  uint16_t FDefault = '?';
};

std::string EncodeUtf16(std::u16string_view text, bool bigEndian) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    const char lo = static_cast<char>(c & 0xFF);
    const char hi = static_cast<char>(c >> 8);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

bool HasLoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (U16_IS_LEAD(text[i]) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
      ++i;
    } else if (U16_IS_SURROGATE(text[i])) {
      return true;
    }
  }
  return false;
}

// Encodes in any supported page; answers false for an unknown page.
bool Encode(uint32_t codePage, uint32_t flags, std::u16string_view text, const char* defaultChar,
            std::string& out, bool& usedDefault, bool& valid) {
  codePage = ResolveCodePage(codePage);
  usedDefault = false;
  valid = true;
  if (codePage == CP_UTF8) {
    // Unpaired surrogates become U+FFFD; no default character is involved.
    valid = !HasLoneSurrogate(text);
    out = Utf8Encode(text);
    return true;
  }
  if (IsUtf16Page(codePage)) {
    valid = !HasLoneSurrogate(text);
    out = EncodeUtf16(text, codePage == CP_UTF16BE);
    return true;
  }
  if (TStatefulSlot* slot = StatefulSlotFor(codePage)) {
    out = EncodeStateful(*slot, text, usedDefault);
    return true;
  }
  const TCodePageTable* table = TableFor(codePage);
  if (!table) return false;
  out = TTableEncoder(*table, flags, defaultChar).Encode(text, usedDefault);
  return true;
}

[[noreturn]] void RaiseUnknownCodePage(uint32_t codePage) {
  throw EConvertError("Code page " + std::to_string(codePage) + " is not supported");
}

}  // namespace

uint32_t GetACP() { return gAnsiCodePage.load(std::memory_order_relaxed); }

void SetACP(uint32_t codePage) {
  const bool windowsPage = codePage == 874 || (codePage >= 932 && codePage <= 950) ||
                           (codePage >= 1250 && codePage <= 1258) || codePage == CP_UTF8;
  if (!windowsPage || !IsValidCodePage(codePage)) RaiseUnknownCodePage(codePage);
  gAnsiCodePage.store(codePage, std::memory_order_relaxed);
}

uint32_t ResolveCodePage(uint32_t codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case CP_OEMCP:
      return GetACP();
    case CP_MACCP:
      return CP_MACROMAN;
    default:
      return codePage;
  }
}

bool IsValidCodePage(uint32_t codePage) {
  codePage = ResolveCodePage(codePage);
  if (codePage == CP_UTF8 || IsUtf16Page(codePage) || FindPage(codePage)) return true;
  for (const TStatefulPageInfo& page : kStatefulPages)
    if (page.CodePage == codePage) return true;
  return false;
}

int MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* bytes, int byteCount,
                        char16_t* wide, int wideCount) {
  if (!bytes || byteCount == 0 || byteCount < -1 || wideCount < 0) return 0;
  if (wideCount > 0 && !wide) return 0;
  // A count of -1 means "up to and including the terminating zero".
  const size_t length = byteCount == -1 ? std::strlen(bytes) + 1 : static_cast<size_t>(byteCount);
  UnicodeString text;
  bool valid = true;
  if (!Decode(codePage, std::string_view(bytes, length), text, valid)) return 0;
  if (!valid && (flags & MB_ERR_INVALID_CHARS)) return 0;
  if (text.size() > static_cast<size_t>(MaxInt)) return 0;
  const int needed = static_cast<int>(text.size());
  if (wideCount == 0) return needed;
  if (needed > wideCount) return 0;
  std::memcpy(wide, text.data(), text.size() * sizeof(char16_t));
  return needed;
}

int WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* wide, int wideCount,
                        char* bytes, int byteCount, const char* defaultChar,
                        bool* usedDefaultChar) {
  if (usedDefaultChar) *usedDefaultChar = false;
  if (!wide || wideCount == 0 || wideCount < -1 || byteCount < 0) return 0;
  if (byteCount > 0 && !bytes) return 0;
  size_t length = 0;
  if (wideCount == -1) {
    while (wide[length] != 0) ++length;
    ++length;
  } else {
    length = static_cast<size_t>(wideCount);
  }
  std::string out;
  bool usedDefault = false;
  bool valid = true;
  if (!Encode(codePage, flags, std::u16string_view(wide, length), defaultChar, out, usedDefault,
              valid))
    return 0;
  if (!valid && (flags & WC_ERR_INVALID_CHARS)) return 0;
  if (usedDefaultChar) *usedDefaultChar = usedDefault;
  if (out.size() > static_cast<size_t>(MaxInt)) return 0;
  const int needed = static_cast<int>(out.size());
  if (byteCount == 0) return needed;
  if (needed > byteCount) return 0;
  std::memcpy(bytes, out.data(), out.size());
  return needed;
}

UnicodeString CodePageToUnicode(uint32_t codePage, std::string_view bytes) {
  UnicodeString text;
  bool valid = true;
  if (!Decode(codePage, bytes, text, valid)) RaiseUnknownCodePage(codePage);
  return text;
}

std::string UnicodeToCodePage(uint32_t codePage, std::u16string_view text, bool* usedDefault) {
  std::string out;
  bool used = false;
  bool valid = true;
  if (!Encode(codePage, 0, text, nullptr, out, used, valid)) RaiseUnknownCodePage(codePage);
  if (usedDefault) *usedDefault = used;
  return out;
}

bool IsDBCSCodePage(uint32_t codePage) {
  const TCodePageTable* table = TableFor(ResolveCodePage(codePage));
  return table && table->DoubleByte();
}

bool IsDBCSLeadByteEx(uint32_t codePage, uint8_t byte) {
  const TCodePageTable* table = TableFor(ResolveCodePage(codePage));
  return table && table->IsLead(byte);
}

bool IsDBCSLeadByte(uint8_t byte) { return IsDBCSLeadByteEx(CP_ACP, byte); }
