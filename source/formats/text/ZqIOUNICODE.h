// Plain text in UTF-16: one paragraph per line.
#pragma once

#include "source/model/ZqReaderWriter.h"

class TZqUNITextReader : public TZqCustomTextReader {
public:
  using TZqCustomTextReader::TZqCustomTextReader;
  static const char16_t* ClassNameOfClass() { return u"TZqUNITextReader"; }
  // "UNICODE" and the class name, in any case.
  static bool AcceptsFormatName(const UnicodeString& Name);

  void SetOptions(const UnicodeString& optstr) override;
  TZqRTFDataBlock* Parse(TStream& Stream) override;

  // Set by "-bigendian,": the input is read high byte first.
  bool FLittleEndian = false;

private:
  void NewLine();
};

class TZqUNITextWriter : public TZqCustomTextWriter {
public:
  using TZqCustomTextWriter::TZqCustomTextWriter;
  static const char16_t* ClassNameOfClass() { return u"TZqUNITextWriter"; }
  // "UNICODE", "UNI" and the class name, in any case.
  static bool AcceptsFormatName(const UnicodeString& Name);

  void SetOptions(const UnicodeString& optstr) override;
  bool WriteHeader() override;
  bool WriteParagraphEnd(TParagraph* par, TZqParagraphType ParagraphType, bool NeedNL) override;
  bool WriteCell(TParagraph* cellpar, TZqTextStyle* Style, bool start) override;
  bool WriteChar(char16_t aChar) override { return WriteWideChar(aChar); }
  int32_t WriteCharRun(const char16_t* Chars, int32_t Count) override {
    return WideCharRun(Chars, Count);
  }
};

void ZqIOUNICODEStartup();
