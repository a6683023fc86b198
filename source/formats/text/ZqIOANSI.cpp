#include "source/formats/text/ZqIOANSI.h"

#include <string>
#include <string_view>

#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "source/formats/text/ZqTextFormatSupport.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"

// ==================================================================== reader

namespace {

// Checks bytes for UTF-8 piece by piece: a character may be split between
// two pieces. Overlong forms, surrogates and codes above U+10FFFF are not
// UTF-8.
class TUtf8Check {
public:
  bool Take(std::string_view bytes) {
    for (const char ch : bytes) {
      const auto c = static_cast<uint8_t>(ch);
      if (FMissing == 0) {
        if (c < 0x80) continue;
        if (c >= 0xC2 && c <= 0xDF) {
          Start(1, 0x80, 0xBF);
        } else if (c >= 0xE0 && c <= 0xEF) {
          Start(2, c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF);
        } else if (c >= 0xF0 && c <= 0xF4) {
          Start(3, c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF);
        } else {
          return FValid = false;
        }
        continue;
      }
      if (c < FLow || c > FHigh) return FValid = false;
      FLow = 0x80;
      FHigh = 0xBF;
      --FMissing;
    }
    return true;
  }
  // Valid, and no character cut short at the end.
  bool Valid() const { return FValid && FMissing == 0; }

private:
  void Start(int missing, uint8_t low, uint8_t high) {
    FMissing = missing;
    FLow = low;
    FHigh = high;
  }
  int FMissing = 0;
  uint8_t FLow = 0x80;
  uint8_t FHigh = 0xBF;
  bool FValid = true;
};

}  // namespace

bool TZqTextReader::RestIsUtf8() {
  TUtf8Check check;
  if (!check.Take(AvailableBytes())) return false;
  if (FMemoryStreamP != nullptr || fpin == nullptr) return check.Valid();
  // The bytes after the reader's buffer are read ahead and the stream is
  // put back.
  const int64_t back = fpin->Position();
  std::string piece(64 * 1024, '\0');
  bool valid = true;
  for (;;) {
    const int64_t n = fpin->Read(piece.data(), static_cast<int64_t>(piece.size()));
    if (n <= 0) break;
    if (!check.Take(std::string_view(piece.data(), static_cast<size_t>(n)))) {
      valid = false;
      break;
    }
  }
  fpin->SetPosition(back);
  return valid && check.Valid();
}

bool TZqTextReader::AcceptsFormatName(const UnicodeString& Name) {
  return SameText(Name, u"ANSI") || SameText(Name, ClassNameOfClass());
}

void TZqTextReader::NewLine(bool withDestAttributes) {
  TParagraph* par = AppendParagraph(0);
  if (withDestAttributes && par != nullptr && DestParagraphStyle != nullptr) {
    par->ACopy(DestParagraphStyle, 1, 94);
    par->ASetBaseStyle(DestParagraphStyle->BaseStyleNr());
  }
}

void TZqTextReader::ReadBackslash(int32_t ch) { AppendAnsiChar(static_cast<uint8_t>(ch), 1252); }

TZqRTFDataBlock* TZqTextReader::Parse(TStream& Stream) {
  TZqRTFDataBlock* result = TZqCustomTextReader::Parse(Stream);
  try {
    // A UTF-8 byte-order mark switches to UTF-8; bytes that only begin
    // like one are text.
    if (SkipUTF8BOM()) FOptUTF8 = true;
    // Text on this platform is UTF-8: without a mark and without a code
    // page asked for, bytes that are valid UTF-8 read as UTF-8, all others
    // in the code page. (Text from the clipboard comes in its code page.)
    if (!FOptUTF8 && !HasOptCodePage && !FClipboardOperation && RestIsUtf8()) FOptUTF8 = true;
    SelectWorkBlock(zqIsBody, zqraOnAllPages, u"");
    NewLine(true);
    bool lastWasCR = false;
    auto handle = [&](int32_t code, bool wide) {
      switch (code) {
        case 12:
          if (FCurrentParagraph != nullptr && FCurrentParagraph->CharCount > 0) NewLine(false);
          if (FCurrentParagraph != nullptr) FCurrentParagraph->prop.Include(paprNewPage);
          return;
        case 13:
          NewLine(true);
          lastWasCR = true;
          return;
        case 10:
          if (!lastWasCR) NewLine(true);
          return;
        case 92:
          ReadBackslash(code);
          return;
        default:
          if (wide) {
            AppendWideChar(static_cast<char16_t>(code));
          } else {
            AppendAnsiChar(static_cast<uint8_t>(code), FOptCodePage);
          }
          lastWasCR = false;
      }
    };
    // Line ends, form feeds, backslashes and code 0 go through handle; the
    // text between them goes into the paragraph in one piece.
    for (;;) {
      std::string_view bytes = AvailableBytes();
      if (bytes.empty()) break;
      const auto first = static_cast<uint8_t>(bytes[0]);
      // (A backslash that completes a character of a double-byte code page
      // is text.)
      if (first == 0 || (ZqIsTextControl(first) && !(first == 92 && LastWasLead && !FOptUTF8))) {
        handle(ReadByte(), FOptUTF8);
        continue;
      }
      bytes = bytes.substr(0, kZqTextChunk);
      if (!FOptUTF8) {
        SkipAvailable(AppendAnsiBytes(bytes, FOptCodePage, true));
        lastWasCR = false;
        continue;
      }
      // The bytes at hand may end inside a character: what is whole is
      // decoded at once, a character cut short is gathered byte by byte.
      if (FRunScratch.size() < bytes.size()) FRunScratch.resize(bytes.size());
      size_t units = 0;
      const size_t decoded = ZqDecodeUtf8Text(bytes, true, TZqTextStops::LineEndsAndBackslash,
                                              FRunScratch.data(), units);
      if (decoded > 0) {
        AppendWideRun({FRunScratch.data(), units});
        lastWasCR = false;
        SkipAvailable(decoded);
        continue;
      }
      std::string sequence(1, static_cast<char>(ReadByte()));
      const size_t length = ZqUtf8SequenceLength(static_cast<uint8_t>(sequence[0]));
      while (sequence.size() < length) {
        const std::string_view next = AvailableBytes();
        if (next.empty() || (static_cast<uint8_t>(next[0]) & 0xC0) != 0x80) break;
        sequence.push_back(next[0]);
        SkipAvailable(1);
      }
      if (FRunScratch.size() < sequence.size()) FRunScratch.resize(sequence.size());
      ZqDecodeUtf8Text(sequence, false, TZqTextStops::None, FRunScratch.data(), units);
      AppendWideRun({FRunScratch.data(), units});
      lastWasCR = false;
    }
    FinishReading();
  } catch (...) {
    FReadingError = true;
    throw;
  }
  return result;
}

// ==================================================================== writer

bool TZqTextWriter::AcceptsFormatName(const UnicodeString& Name) {
  return SameText(Name, u"ANSI") || SameText(Name, u"TXT") || SameText(Name, ClassNameOfClass());
}

void TZqTextWriter::SetOptions(const UnicodeString& optstr) {
  fIsTextWriter = true;
  const UnicodeString options = PreparedOptions(optstr);
  if (options.find(u"-nolinefeed,") != UnicodeString::npos) FOptNoLineFeed = true;
  if (options.find(u"-nobom,") != UnicodeString::npos) FOptNoBOM = true;
  TZqCustomTextWriter::SetOptions(optstr);
}

bool TZqTextWriter::WriteHeader() {
  if (!TZqCustomTextWriter::WriteHeader()) return false;
  if (FOptUTF8 && !FOptNoBOM) return WriteString(std::string_view("\xEF\xBB\xBF"));
  return true;
}

bool TZqTextWriter::WriteParagraphStart(TParagraph* par, TZqParagraphType ParagraphType,
                                        TZqTextStyle*) {
  switch (ParagraphType) {
    case zqIsTable:
    case zqIsTableRow:
    case zqIsXMLTopLevel:
    case zqIsXMLSubLevel:
    case zqIsReportGroup:
      FNeedEndPar = false;
      break;
    default:
      FNeedEndPar = par->Next() != nullptr;
  }
  return true;
}

bool TZqTextWriter::WriteParagraphEnd(TParagraph*, TZqParagraphType, bool NeedNL) {
  if (!NeedNL) return true;
  if (FOptNoLineFeed) return WriteString('\r');
  return WriteString(std::string_view("\r\n"));
}

bool TZqTextWriter::WriteCell(TParagraph* cellpar, TZqTextStyle*, bool start) {
  // A range that ends in the cell ends with its text: no separator after
  // it, as no line end after a range's last paragraph.
  if (start || RangeEndReached()) return true;
  if (cellpar->NextPar() != nullptr) return WriteString('\t');
  return WriteString(std::string_view("\r\n"));
}

void ZqIOANSIStartup() {
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->RegisterReader({ZqReaderWriterClassOf<TZqTextReader>()});
    env->RegisterWriter({ZqReaderWriterClassOf<TZqTextWriter>()});
  }
}
