#include "source/formats/text/ZqIOANSI.h"

#include <string>
#include <string_view>

#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/text/ZqTextFormatSupport.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"

// ==================================================================== reader

bool TZqTextReader::AcceptsFormatName(const UnicodeString& Name) {
  return SameText(Name, u"ANSI") || SameText(Name, ClassNameOfClass());
}

void TZqTextReader::NewLine(bool withDestAttributes) {
  const int32_t ahead = FDecoded != nullptr ? DecodedLineLength() : ZqLineLengthAhead(*this, false);
  TParagraph* par = AppendParagraph(ahead);
  if (withDestAttributes && par != nullptr && DestParagraphStyle != nullptr) {
    par->ACopy(DestParagraphStyle, 1, 94);
    par->ASetBaseStyle(DestParagraphStyle->BaseStyleNr());
  }
}

int32_t TZqTextReader::DecodedLineLength() const {
  int32_t n = 0;
  size_t i = FDecodedPos + 1;
  if (i < FDecoded->size() && (*FDecoded)[i] == 10) ++i;  // the LF of a CR LF pair
  for (; i < FDecoded->size(); ++i, ++n) {
    const char16_t c = (*FDecoded)[i];
    if (c == 13 || c == 10 || c == 12) break;
  }
  return n;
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
    // Line ends, form feeds and backslashes go through handle; the text
    // between them goes into the paragraph in one piece.
    if (FOptUTF8) {
      const UnicodeString text = Utf8Decode(ZqReadRemainingBytes(*this));
      // Line lengths are taken from the decoded text from here on.
      FDecoded = &text;
      FDecodedPos = 0;
      if (FCurrentParagraph != nullptr) FCurrentParagraph->SetCapacity(DecodedLineLength());
      while (FDecodedPos < text.size()) {
        size_t end = FDecodedPos;
        while (end < text.size() && !ZqIsTextControl(text[end])) ++end;
        if (end > FDecodedPos) {
          AppendWideRun(std::u16string_view(text).substr(FDecodedPos, end - FDecodedPos));
          lastWasCR = false;
          FDecodedPos = end;
          continue;
        }
        handle(text[FDecodedPos], true);
        ++FDecodedPos;
      }
      FDecoded = nullptr;
    } else {
      for (;;) {
        const std::string_view bytes = AvailableBytes();
        if (bytes.empty()) break;
        size_t n = 0;
        while (n < bytes.size() && !ZqIsTextControl(static_cast<uint8_t>(bytes[n]))) ++n;
        if (n == 0) {
          handle(ReadByte(), false);
          continue;
        }
        AppendAnsiRun(bytes.substr(0, n), FOptCodePage);
        lastWasCR = false;
        SkipAvailable(n);
      }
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
