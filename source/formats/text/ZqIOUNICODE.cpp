#include "source/formats/text/ZqIOUNICODE.h"

#include <algorithm>
#include <string_view>

#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "source/formats/text/ZqTextFormatSupport.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"

// ==================================================================== reader

bool TZqUNITextReader::AcceptsFormatName(const UnicodeString& Name) {
  return SameText(Name, u"UNICODE") || SameText(Name, ClassNameOfClass());
}

void TZqUNITextReader::SetOptions(const UnicodeString& optstr) {
  if (PreparedOptions(optstr).find(u"-bigendian,") != UnicodeString::npos) FLittleEndian = true;
  TZqCustomTextReader::SetOptions(optstr);
}

void TZqUNITextReader::NewLine() {
  TParagraph* par = AppendParagraph(0);
  if (par != nullptr && DestParagraphStyle != nullptr) {
    par->ACopy(DestParagraphStyle, 0, 255);
    par->ASetBaseStyle(DestParagraphStyle->BaseStyleNr());
  }
}

TZqRTFDataBlock* TZqUNITextReader::Parse(TStream& Stream) {
  FOptUnicode = true;
  TZqRTFDataBlock* result = TZqCustomTextReader::Parse(Stream);
  try {
    SelectWorkBlock(zqIsBody, zqraOnAllPages, u"");
    NewLine();
    const bool formFeeds = (FLoadOptions & loANSIFormfeedCode) != 0;
    bool lastWasCR = false;
    for (;;) {
      // Whole units up to the next line end, form feed or code 0 are taken and
      // appended in one piece; those and a unit split across the end of
      // the read-ahead buffer take the single path below.
      const std::string_view bytes = AvailableBytes();
      const size_t units = std::min(bytes.size() / 2, kZqTextChunk);
      if (FRunScratch.size() < units) FRunScratch.resize(units);
      // The reader's "little endian" flag means the high byte comes first.
      const size_t n = ZqCopyWideText(reinterpret_cast<const uint8_t*>(bytes.data()), units,
                                      FLittleEndian, FRunScratch.data());
      if (n > 0) {
        AppendWideRun({FRunScratch.data(), n});
        lastWasCR = false;
        SkipAvailable(2 * n);
        continue;
      }
      const int32_t unit = FLittleEndian ? ReadWordBE() : ReadWordLE();
      if (unit < 0) break;
      switch (unit) {
        case 13:
          NewLine();
          lastWasCR = true;
          continue;
        case 10:
          // A line feed after a carriage return belongs to it; alone it
          // ends the line as well.
          if (!lastWasCR) NewLine();
          continue;
        case 12:
          if (formFeeds) {
            if (FCurrentParagraph != nullptr && FCurrentParagraph->CharCount > 0) NewLine();
            if (FCurrentParagraph != nullptr) FCurrentParagraph->prop.Include(paprNewPage);
          }
          break;
        default:
          AppendWideChar(static_cast<char16_t>(unit));
      }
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

bool TZqUNITextWriter::AcceptsFormatName(const UnicodeString& Name) {
  return SameText(Name, u"UNICODE") || SameText(Name, u"UNI") || SameText(Name, ClassNameOfClass());
}

void TZqUNITextWriter::SetOptions(const UnicodeString& optstr) {
  fIsTextWriter = true;
  FOptUnicode = true;
  if (PreparedOptions(optstr).find(u"-littleendian,") != UnicodeString::npos) LittleEndian = true;
  TZqCustomTextWriter::SetOptions(optstr);
}

bool TZqUNITextWriter::WriteHeader() {
  if (!TZqCustomTextWriter::WriteHeader()) return false;
  FOptUnicode = true;
  FNeedEndPar = true;
  return true;
}

bool TZqUNITextWriter::WriteParagraphEnd(TParagraph* par, TZqParagraphType, bool NeedNL) {
  if (!NeedNL || par->Next() == nullptr) return true;
  return WriteWideChar(13) && WriteWideChar(10);
}

bool TZqUNITextWriter::WriteCell(TParagraph* cellpar, TZqTextStyle*, bool start) {
  // A range that ends in the cell ends with its text (see the 8-bit
  // writer).
  if (start || RangeEndReached()) return true;
  if (cellpar->NextPar() != nullptr) return WriteWideChar(9);
  return WriteWideChar(13) && WriteWideChar(10);
}

void ZqIOUNICODEStartup() {
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->RegisterReader({ZqReaderWriterClassOf<TZqUNITextReader>()});
    env->RegisterWriter({ZqReaderWriterClassOf<TZqUNITextWriter>()});
  }
}
