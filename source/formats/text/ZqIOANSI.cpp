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
  if (PreparedOptions(optstr).find(u"-nolinefeed,") != UnicodeString::npos) FOptNoLineFeed = true;
  TZqCustomTextWriter::SetOptions(optstr);
}

bool TZqTextWriter::WriteHeader() {
  if (!TZqCustomTextWriter::WriteHeader()) return false;
  if (FOptUTF8) return WriteString(std::string_view("\xEF\xBB\xBF"));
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
  if (start) return true;
  if (cellpar->NextPar() != nullptr) return WriteString('\t');
  return WriteString(std::string_view("\r\n"));
}

void ZqIOANSIStartup() {
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->RegisterReader({ZqReaderWriterClassOf<TZqTextReader>()});
    env->RegisterWriter({ZqReaderWriterClassOf<TZqTextWriter>()});
  }
}
