// The output layer of the PDF device: raw writes, number and hexadecimal
// formatting, numbered messages and copying the finished document out.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "pdf/ZqPDFDev.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"

namespace {

// The range numbers are clamped to, as in page content.
constexpr long double kNumberLimit = 2147483647.0L;

// Infinities and NaN become 0. They must be caught before the clamp, which would pass NaN through.
long double Clamped(long double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, -kNumberLimit, kNumberLimit);
}

}  // namespace

// ---- Numbers ----

std::string ZqFormatFixed3(long double Value) {
  const long double v = Clamped(Value);
  // Seven significant digits, at most three decimals; always three shown.
  const long double a = std::fabs(v);
  int decimals = 3;
  if (a >= 1) {
    // Counts the digits before the point, which use up part of the seven. 12345.678 has five,
    // leaving two decimals: "12345.68", padded below to "12345.680".
    int intDigits = 1;
    for (long double t = 10; t <= a && intDigits < 10; t *= 10) ++intDigits;
    decimals = std::clamp(7 - intDigits, 0, 3);
  }
  char buf[64];
  // to_chars never writes the locale's separator.
  const std::to_chars_result r =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "0.000";
  std::string s(buf, r.ptr);
  size_t dot = s.find('.');
  // With 0 decimals to_chars writes no point, so it is added here: 1234567.8 ends up as
  // "1234568.000".
  if (dot == std::string::npos) {
    s += '.';
    dot = s.size() - 1;
  }
  while (s.size() - dot - 1 < 3) s += '0';
  // Catches a small negative value that rounds to nothing: -0.0002 would otherwise come out as
  // "-0.000".
  if (s.find_first_not_of("-0.") == std::string::npos) return "0.000";
  return s;
}

// The short form: whole numbers have no decimals and keep all their digits, others go through
// ZqFormatFixed3. So 12 gives "12" and 12.5 gives "12.500".
std::string FloatToPDFStr(long double Value) {
  const long double v = Clamped(Value);
  if (v == 0) return "0";
  if (v == 1) return "1";
  if (v == std::floor(v)) return std::to_string(static_cast<int64_t>(v));
  return ZqFormatFixed3(v);
}

// Gives a PDF hexadecimal string with its angle brackets: the bytes 0A FF become "<0aff>". A Count
// of zero or less gives "<>".
std::string TZqPDFDevice::HexString(const void* Bytes, int64_t Count) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* p = static_cast<const uint8_t*>(Bytes);
  std::string s;
  // A negative Count would turn into a huge size in the cast, hence the floor of 0.
  s.reserve(static_cast<size_t>(std::max<int64_t>(Count, 0)) * 2 + 2);
  s += '<';
  for (int64_t i = 0; i < Count; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  s += '>';
  return s;
}

// ---- The device ----

void TZqPDFDevice::Finish() {
  // Only a stream the device owns is deleted; one set through SetOutStream belongs to the caller.
  // Afterwards the copying methods find no stream, so the document must be fetched before this.
  if (FOutStream != nullptr && !FForeignOutStream) delete FOutStream;
  FOutStream = nullptr;
  FForeignOutStream = false;
}

void TZqPDFDevice::SetOutStream(TStream* Value) {
  // The old stream is freed if the device owned it, unless the same stream is being set again. In
  // that case it lives on, but now counts as the caller's.
  if (FOutStream != nullptr && !FForeignOutStream && FOutStream != Value) delete FOutStream;
  FOutStream = Value;
  FForeignOutStream = Value != nullptr;
}

// ---- Raw writes ----

void TZqPDFDevice::RawWrite(std::string_view s) {
  // The other raw and string writers end up here, so this check and the packing below hold for
  // them too.
  if (!FStreamIsOpen || FOutStream == nullptr) throw EZqPDFError("Device not open");
  if (FPackingNr != 0) {
    // The bytes of an object bound for an object stream, up to the next
    // object (a text that merely ends in "endobj" could be a name or a
    // string of the object).
    FPackingText += s;
    return;
  }
  if (!s.empty()) FOutStream->WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

void TZqPDFDevice::RawWrite(std::u16string_view s) {
  RawWrite(std::string_view(UnicodeToCodePage(GetACP(), s)));
}

void TZqPDFDevice::RawWriteLN(std::string_view s) {
  // Text and line end are joined first and reach RawWrite as one piece.
  std::string line(s);
  line += "\r\n";
  RawWrite(std::string_view(line));
}

void TZqPDFDevice::RawWriteLN(std::u16string_view s) {
  RawWriteLN(std::string_view(UnicodeToCodePage(GetACP(), s)));
}

// Writes each UTF-16 unit with its high byte first, without a byte order mark: U+20AC becomes the
// bytes 20 AC.
void TZqPDFDevice::RawWriteW(std::u16string_view s) {
  std::string b;
  b.reserve(s.size() * 2);
  for (char16_t c : s) {
    b += static_cast<char>(c >> 8);
    b += static_cast<char>(c & 0xFF);
  }
  RawWrite(std::string_view(b));
}

void TZqPDFDevice::RawWriteFloat(long double Value) {
  RawWrite(std::string_view(ZqFormatFixed3(Value)));
}

void TZqPDFDevice::RawWriteMediabox(long double Width, long double Height) {
  RawWriteLN("/MediaBox [0 0 " + ZqFormatFixed3(Width) + " " + ZqFormatFixed3(Height) + "]");
}

// An empty text writes no entry at all. A null Obj leaves the text unencrypted.
void TZqPDFDevice::WriteString(TZqCustomPDFType* Obj, std::string_view Key,
                               std::string_view Contents) {
  if (Contents.empty()) return;
  // Encrypted before CleanString, so that the escaping covers the bytes really written.
  const std::string data = Obj != nullptr ? Obj->EncryptStr(Contents) : std::string(Contents);
  RawWriteLN("/" + std::string(Key) + "(" + CleanString(std::string_view(data)) + ")");
}

void TZqPDFDevice::WriteString(TZqCustomPDFType* Obj, std::u16string_view Key,
                               std::u16string_view Contents) {
  WriteString(Obj, std::string_view(UnicodeToCodePage(GetACP(), Key)),
              std::string_view(UnicodeToCodePage(GetACP(), Contents)));
}

void TZqPDFDevice::WriteStringW(TZqCustomPDFType* Obj, std::string_view Key,
                                std::u16string_view Contents) {
  if (Contents.empty()) return;
  std::string b;
  b.reserve(Contents.size() * 2);
  for (char16_t c : Contents) {
    b += static_cast<char>(c >> 8);
    b += static_cast<char>(c & 0xFF);
  }
  // Works in place on the big-endian bytes, so their number stays the same.
  if (Obj != nullptr) Obj->Encrypt(b.data(), static_cast<int64_t>(b.size()));
  RawWriteLN("/" + std::string(Key) + "(" + CleanString(std::string_view(b)) + ")");
}

void TZqPDFDevice::CheckOpenPage() {
  // Tested first, so a closed device is not reported as a missing page.
  if (!FStreamIsOpen) throw EZqPDFError("Device is not open!");
  if (!FPageIsOpen) throw EZqPDFError("Page has not been started!");
}

// Created on first use and owned by the device; callers must not delete the result.
TZqPDFString* TZqPDFDevice::FieldResource() {
  if (!FFieldResource) FFieldResource = std::make_unique<TZqPDFString>(this, std::string());
  return FFieldResource.get();
}

void TZqPDFDevice::SetInfo(const TZqDeviceInfoBlock& Value) { FInfo.Assign(&Value); }

void TZqDeviceInfoBlock::Assign(const TPersistent* Source) {
  // A null source or one of another type is left to the base class.
  const auto* src = dynamic_cast<const TZqDeviceInfoBlock*>(Source);
  if (src == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // The Written values are not copied, as TZqPDFInfo::AsString sets them anew for the document it
  // writes.
  IsUTF8 = src->IsUTF8;
  Author = src->Author;
  Date = src->Date;
  ModDate = src->ModDate;
  Creator = src->Creator;
  Producer = src->Producer;
  Title = src->Title;
  Subject = src->Subject;
  Keywords = src->Keywords;
  DontSaveInfo = src->DontSaveInfo;
  OtherInfoTexts = src->OtherInfoTexts;
}

// ---- Copying the finished document ----

int64_t TZqPDFDevice::GetSize() { return FOutStream != nullptr ? FOutStream->Size() : 0; }

// A null Buffer asks for the size alone, so a caller can allocate first and call again. Otherwise
// the result is the number of bytes read, at most BufSize.
int64_t TZqPDFDevice::GetBuf(int64_t BufSize, void* Buffer) {
  const int64_t size = GetSize();
  if (Buffer == nullptr) return size;
  const int64_t n = std::min(size, BufSize);
  if (n <= 0) return 0;
  // The position is put back after reading, because later writes continue from it.
  const int64_t keep = FOutStream->Position();
  FOutStream->SetPosition(0);
  const int64_t got = FOutStream->Read(Buffer, n);
  FOutStream->SetPosition(keep);
  return got;
}

void TZqPDFDevice::WriteToBuffer(void* Buffer, int64_t Count) {
  if (Buffer == nullptr) return;
  GetBuf(Count, Buffer);
}

void TZqPDFDevice::WriteToFile(const UnicodeString& FileName) {
  if (FOutStream == nullptr) return;
  if (auto* mem = dynamic_cast<TMemoryStream*>(FOutStream)) {
    // A document held in memory is saved only while ReadPDFMode is 0; in other modes nothing is
    // written.
    if (ReadPDFMode == 0) mem->SaveToFile(FileName);
    return;
  }
  if (dynamic_cast<TFileStream*>(FOutStream) == nullptr) return;
  // The document already lives in that file, and copying it would mean opening the source as its
  // own target.
  if (WideUpperCase(FileName) == WideUpperCase(FFilename)) return;
  // Opened rather than created, so an existing file keeps its identity; a
  // name that does not exist yet gets a new file.
  std::unique_ptr<TFileStream> target;
  try {
    target = std::make_unique<TFileStream>(FileName, fmOpenReadWrite | fmShareExclusive);
  } catch (const EFOpenError&) {
    target = std::make_unique<TFileStream>(FileName, fmCreate);
  }
  const int64_t keep = FOutStream->Position();
  FOutStream->SetPosition(0);
  char piece[1024];
  // Counts the bytes copied, which becomes the final size of the target.
  int64_t written = 0;
  for (;;) {
    const int64_t got = FOutStream->Read(piece, sizeof piece);
    if (got <= 0) break;
    target->WriteBuffer(piece, got);
    written += got;
  }
  FOutStream->SetPosition(keep);
  // A longer old file would otherwise keep bytes after the document's end.
  target->SetSize(written);
}

// Covers only documents held in memory. For one in a file nothing is written and no error is
// raised.
void TZqPDFDevice::WriteToStream(TStream& Stream) {
  auto* mem = dynamic_cast<TMemoryStream*>(FOutStream);
  if (mem != nullptr && ReadPDFMode == 0) mem->SaveToStream(Stream);
}

// ---- Messages ----

std::string TZqPDFDevice::ErrorMessage(int32_t Number, const std::string& Param) {
  switch (Number) {
    case 1: return "Bookmark \"" + Param + "\" not found";
    case 2: return "Invalid bitmap";
    case 3: return "Cannot open file " + Param;
    case 4: return "Metafile error " + Param;
    case 6: return "Problem in importfile " + Param;
    case 7: return "Page has not been started";
    case 8: return "Page already started";
    case 10: return "Embed Font: " + Param;
    case 11: return Param;
    case 12: return "Cannot embed Font: " + Param;
    case 20: return "/Message \"Start Page\"";
    // Also serves numbers without a text of their own, such as 5 and 9.
    default: return "internal error " + Param;
  }
}

void TZqPDFDevice::Error(int32_t Number, const std::string& Param) {
  // Reporting must not fail the writer: a failing listener is ignored.
  try {
    const std::string msg = ErrorMessage(Number, Param);
    const UnicodeString wide = CodePageToUnicode(GetACP(), msg);
    // Message 20 goes to FOnDLLMessage, the others to FONInfo; ZqGlobalEvent then gets both kinds.
    // If the first listener throws, the global one is not called.
    if (Number == 20) {
      if (FOnDLLMessage)
        FOnDLLMessage(this, FDLLNumber, 20, wide, static_cast<int32_t>(wide.size()));
    } else if (FONInfo) {
      FONInfo(this, 1, Number, msg);
    }
    if (ZqGlobalEvent) ZqGlobalEvent(this, ParentPtr, 1, Number, wide.c_str());
  } catch (...) {
  }
}

// An exception from the stream becomes a count of 0, so callers must check the count to notice a
// failure.
int64_t TZqPDFDevice::EmbedStreamWrite(TStream* Stream, const void* Buffer, int64_t Count) {
  if (Stream == nullptr) return 0;
  try {
    return Stream->Write(Buffer, Count);
  } catch (...) {
    return 0;
  }
}

// As with writing, an exception gives 0, which here looks the same as the end of the data.
int64_t TZqPDFDevice::EmbedStreamRead(TStream* Stream, void* Buffer, int64_t Count) {
  if (Stream == nullptr) return 0;
  try {
    return Stream->Read(Buffer, Count);
  } catch (...) {
    return 0;
  }
}
