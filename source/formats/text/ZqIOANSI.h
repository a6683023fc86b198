// Plain text in an 8-bit code page or UTF-8: one paragraph per line.
#pragma once

#include "source/model/ZqReaderWriter.h"

class TZqTextReader : public TZqCustomTextReader {
public:
  using TZqCustomTextReader::TZqCustomTextReader;
  static const char16_t* ClassNameOfClass() { return u"TZqTextReader"; }
  // "ANSI" and the class name, in any case.
  static bool AcceptsFormatName(const UnicodeString& Name);

  TZqRTFDataBlock* Parse(TStream& Stream) override;
  // Called for every backslash of the input; appends it.
  virtual void ReadBackslash(int32_t ch);

private:
  void NewLine(bool withDestAttributes);
  // Whether the bytes not yet read are all UTF-8; reads nothing away.
  bool RestIsUtf8();
};

class TZqTextWriter : public TZqCustomTextWriter {
public:
  using TZqCustomTextWriter::TZqCustomTextWriter;
  static const char16_t* ClassNameOfClass() { return u"TZqTextWriter"; }
  // "ANSI", "TXT" and the class name, in any case.
  static bool AcceptsFormatName(const UnicodeString& Name);

  void SetOptions(const UnicodeString& optstr) override;
  bool WriteHeader() override;
  bool WriteParagraphStart(TParagraph* par, TZqParagraphType ParagraphType,
                           TZqTextStyle* Style) override;
  bool WriteParagraphEnd(TParagraph* par, TZqParagraphType ParagraphType, bool NeedNL) override;
  bool WriteCell(TParagraph* cellpar, TZqTextStyle* Style, bool start) override;
  int32_t WriteCharRun(const char16_t* Chars, int32_t Count) override {
    return EncodedCharRun(Chars, Count);
  }

  // Paragraph ends are a lone carriage return.
  bool FOptNoLineFeed = false;
  // "-nobom,": UTF-8 text goes without the byte-order mark (as files of
  // this platform are).
  bool FOptNoBOM = false;
};

void ZqIOANSIStartup();
