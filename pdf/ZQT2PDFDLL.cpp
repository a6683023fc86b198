// The engine's life, its numbered settings and the page record.
#include "pdf/ZQT2PDFDLL.h"

#include <string>
#include <string_view>
#include <vector>

#include "pdf/ZQT2PDFDLLInternal.h"
#include "pdf/ZqPDFDevEX.h"
#include "platform/rtl/codepages.h"

namespace zq_pdf_engine {

// The result is in the ANSI code page of the running system, so the same text can give different
// bytes on systems with different code pages.
std::string Ansi(std::u16string_view s) { return UnicodeToCodePage(GetACP(), s); }

// Null gives an empty string. The test has to come first, because a string_view built from a null
// pointer is undefined; otherwise the text is read up to its terminating zero.
UnicodeString Wide(const char* s) {
  return s == nullptr ? UnicodeString() : CodePageToUnicode(GetACP(), std::string_view(s));
}

UnicodeString WideOf(const char16_t* s) { return s == nullptr ? UnicodeString() : UnicodeString(s); }

// Copies the owner and callback stored in the engine to its device. EngineCreate only stores them,
// so a changed callback or owner reaches the device no earlier than the next call of this
// function. Without a callback the device's event is cleared, not left at an earlier one.
void HandOver(TZqPDFEngine& e) {
  TZqPDFDeviceEX& d = *e.device;
  d.ParentPtr = e.owner;
  if (e.callback == nullptr) {
    d.ZqGlobalEvent = nullptr;
    return;
  }
  const TZqPDFEngineCallback callback = e.callback;
  // The lambda captures the function pointer by value and holds no reference to the engine. The
  // parent it passes on is the one the device gives it.
  d.ZqGlobalEvent = [callback](TZqGenericPSDevice*, void* parent, int32_t code, int32_t value,
                               const void* data) {
    if (code == 1 && data != nullptr) {
      // Messages reach the owner as 8-bit text.
      const std::string text = Ansi(static_cast<const char16_t*>(data));
      // The converted text lives only until the callback returns, so a receiver that wants to keep
      // it must copy it.
      callback(parent, code, value, text.c_str());
      return;
    }
    callback(parent, code, value, data);
  };
}

}  // namespace zq_pdf_engine

using namespace zq_pdf_engine;

namespace {

// A comma-separated list of names; blanks around each name are dropped.
std::vector<std::u16string> NameList(std::u16string_view s) {
  std::vector<std::u16string> out;
  // Empty text gives an empty list, but an empty part between commas stays as an empty name: "A,
  // ,B" gives "A", "" and "B", and "A," gives "A" and "".
  if (s.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t comma = s.find(u',', start);
    std::u16string_view part = s.substr(start, comma == std::u16string_view::npos
                                                   ? std::u16string_view::npos
                                                   : comma - start);
    while (!part.empty() && part.front() == u' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == u' ') part.remove_suffix(1);
    out.emplace_back(part);
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

// One entry a line; a line break at the end opens no further entry.
std::vector<std::string> Lines(std::u16string_view s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = start;
    while (end < s.size() && s[end] != u'\r' && s[end] != u'\n') ++end;
    out.push_back(Ansi(s.substr(start, end - start)));
    // CR LF counts as one break: in "a\r\nb" end moves from 1 to 2 and the next line starts at 3.
    // A lone CR or LF also ends a line, and a blank line in between is kept as an empty entry.
    if (end < s.size() && s[end] == u'\r' && end + 1 < s.size() && s[end + 1] == u'\n') ++end;
    start = end + 1;
  }
  return out;
}

// Both text setters end here with UTF-16. The information and XMP fields are converted to the ANSI
// code page, while font lists, passwords, the input file and numbers 14 and 15 stay UTF-16. Each
// call replaces the former value; an unknown number changes nothing and returns false.
bool SetString(TZqPDFEngine& e, int32_t number, const std::u16string& text) {
  TZqPDFDeviceEX& d = *e.device;
  switch (number) {
    case 1: d.FInfo.Author = Ansi(text); return true;
    case 2: d.FInfo.Date = Ansi(text); return true;
    case 3: d.FInfo.ModDate = Ansi(text); return true;
    case 4: d.FInfo.SetProducer(Ansi(text)); return true;
    case 5: d.FInfo.Title = Ansi(text); return true;
    case 6: d.FInfo.Subject = Ansi(text); return true;
    case 7: d.FInfo.Keywords = Ansi(text); return true;
    case 9: d.ExcludedFonts = NameList(text); return true;
    case 10: d.FOwnerPassword = text; return true;
    case 11: d.FUserPassword = text; return true;
    case 12: d.FInputFile = text; return true;
    case 13: d.IncludedFonts = NameList(text); return true;
    case 14: d.FMailMergeStart = text; return true;
    case 15: d.FOnDLLGetTextResult = text; return true;
    case 16: d.FInfo.OtherInfoTexts = Lines(text); return true;
    case 17: d.FInfo.CopyrightNotice = Ansi(text); return true;
    case 18: d.FInfo.CopyrightURL = Ansi(text); return true;
    case 19: d.FXMPInfoExtension = Ansi(text); return true;
    case 20: d.FXMPInfoSchemaExtension = Ansi(text); return true;
    case 21: d.EmbeddedType3Fonts = NameList(text); return true;
    default: return false;
  }
}

}  // namespace

TZqPDFEngine::TZqPDFEngine() = default;
TZqPDFEngine::~TZqPDFEngine() = default;

// The caller owns the returned engine and must give it back to EngineFree. The mode is only
// checked, not stored: -1 becomes 4294967295 as an unsigned number and is refused with null, like
// 4.
TZqPDFEngine* EngineCreate(int32_t sizeAttr, int32_t sizeParagraph, int32_t sizeLine,
                           int32_t mode, TZqPDFEngineCallback callback, void* owner) {
  // The mode is an unsigned number: negative values lie above 3 as well.
  if (static_cast<uint32_t>(mode) > 3) return nullptr;
  auto engine = std::make_unique<TZqPDFEngine>();
  engine->device = std::make_unique<TZqPDFDeviceEX>();
  engine->sizeAttr = sizeAttr;
  engine->sizeParagraph = sizeParagraph;
  engine->sizeLine = sizeLine;
  engine->callback = callback;
  engine->owner = owner;
  return engine.release();
}

void EngineFree(TZqPDFEngine* engine) { delete engine; }

// A null text counts as empty and so clears the setting. False means a missing engine or device,
// or an unknown number.
bool EngineSetStringW(TZqPDFEngine* engine, int32_t number, const char16_t* text) {
  if (engine == nullptr || !engine->device) return false;
  return SetString(*engine, number, WideOf(text));
}

bool EngineSetStringA(TZqPDFEngine* engine, int32_t number, const char* text) {
  if (engine == nullptr || !engine->device) return false;
  return SetString(*engine, number, Wide(text));
}

bool EngineSetInteger(TZqPDFEngine* engine, int32_t number, int32_t value) {
  if (engine == nullptr || !engine->device) return false;
  TZqPDFDeviceEX& d = *engine->device;
  // Settings stored as enumerations take just the low byte, without a range check: 257 acts like
  // 1.
  const auto low = static_cast<uint8_t>(value & 0xFF);
  switch (number) {
    case 1: d.FEncodeStreamMethod = static_cast<TZqEncodeStreamMethod>(low); return true;
    case 2:
    case 13: d.FCompressStreamMethod = static_cast<TZqCompressStreamMethod>(low); return true;
    case 3: d.FPageMode = static_cast<TZqPDFPageMode>(low); return true;
    case 4: d.FFontMode = static_cast<TZqPDFFontMode>(low); return true;
    // Nonzero selects fast Flate, but zero does not switch it off. Numbers 2, 5 and 13 write the
    // same field, so the last call wins.
    case 5:
      if (value != 0) d.FCompressStreamMethod = zqCompressFastFlate;
      return true;
    case 6: d.NOJpegEmbedding = value != 0; return true;
    case 7: d.FPermission = static_cast<uint16_t>(value & 0xFFFF); return true;
    // Reads ReadPDFMode as it is now, so number 9 has to be set before this one; setting it later
    // does not change FInputFileMode.
    case 8: d.FInputFileMode = d.ReadPDFMode != 0 ? 2 : value; return true;
    case 9: d.ReadPDFMode = value; return true;
    case 10: return true;
    case 11:
      if (d.FThumbNail != nullptr) d.UseMonoThumbNail = value != 0;
      return true;
    case 12: {
      if (value == 0) {
        d.FJPEGCompress = false;
        return true;
      }
      d.FJPEGCompress = true;
      // Values 1 to 5 pick a step, so 3 gives 50; a negative value is the quality itself, so -80
      // gives 80. Above 5, compression is switched on and the quality stays as it was. INT32_MIN
      // has no positive counterpart, hence its own case.
      static constexpr int32_t kQuality[] = {10, 25, 50, 75, 100};
      if (value >= 1 && value <= 5)
        d.FJPEGCompressQuality = kQuality[value - 1];
      else if (value < 0)
        d.FJPEGCompressQuality = value == INT32_MIN ? INT32_MAX : -value;
      return true;
    }
    case 14: d.FZoomMode = static_cast<TZqPDFZoomMode>(low); return true;
    case 15: d.FSecurity = value; return true;
    case 21: d.FMsgEmbedFont = value != 0; return true;
    // The value is a percentage: 95 gives a factor of 0.95.
    case 22: d.FontWidthMult = static_cast<float>(value) / 100.0f; return true;
    case 24: d.OutlineCharset = value; return true;
    case 25: d.UseThumbNail = value != 0; return true;
    case 26: d.FDeviceModes = TZqDevModes::FromMask(static_cast<uint32_t>(value)); return true;
    case 27: d.FOptions = TVESKOptions::FromMask(low); return true;
    // Can only be switched on; the value is ignored.
    case 28: engine->unicodeTexts = true; return true;
    case 29: d.CJK_PRESELECT = value; return true;
    case 30: d.FInfo.CopyrightPublicDomain = value != 0; return true;
    case 31:
      d.FDeviceModesEx = TZqDevModesEx::FromMask(static_cast<uint32_t>(value) & 0xFFFF);
      return true;
    case 32: d.FCalculatedPValue = value; return true;
    case 50: d.FPDFAMode = static_cast<TZqPDFAMode>(low); return true;
    case 51: d.SetCidFontMode(static_cast<TZqPDFCidFontMode>(low)); return true;
    case 52: d.FAbortTask = value != 0; return true;
    case 53: d.FInfo.IsUTF8 = value != 0; return true;
    case 54: return ZqSetDefaultQuickZoomLevel(value);
    case 55: return true;
    // Kept outside the engine and its device, so it is not a setting of this engine alone.
    case 56: ZqPdfDCNoItalicSimulation = value != 0; return true;
    default: return false;
  }
}

int32_t EngineSetPage(TZqPDFEngine* engine, const TZqPDF_InitRec* rec) {
  if (engine == nullptr || !engine->device) return 0;
  if (rec == nullptr) return 0;
  TZqPDFEngine& e = *engine;
  e.pagew = rec->pagew;
  e.pageh = rec->pageh;
  e.xres = rec->xres;
  e.yres = rec->yres;
  e.rotation = rec->rotation;
  e.specialColor = rec->specialcolor;
  e.value1 = rec->value1;
  e.value2 = rec->value2;
  // Factor from page units to points: 600 dpi gives 72 / 600 = 0.12. A resolution of zero gives 0
  // instead of a division by zero.
  e.scaleX = e.xres != 0 ? 72.0f / static_cast<float>(e.xres) : 0.0f;
  e.scaleY = e.yres != 0 ? 72.0f / static_cast<float>(e.yres) : 0.0f;
  // The inverse of scaleY, so 600 dpi gives about 8.33, except that 72 dpi is stored as 0 and not
  // as 1.
  e.yScale = e.yres == 72 ? 0.0f : static_cast<float>(e.yres) / 72.0f;
  TZqPDFDeviceEX& d = *e.device;
  // The resolutions are set before InitDC, so that it runs with those of the new page.
  d.PageXResolution = e.xres;
  d.PageYResolution = e.yres;
  d.InitDC();
  // Overrides integer setting 25, which therefore lasts only until the next page record.
  d.UseThumbNail = rec->thumbnails != 0;
  return 1;
}
