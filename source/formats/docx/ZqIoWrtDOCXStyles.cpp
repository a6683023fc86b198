// The DOCX writer: the styles and numbering parts.
#include "source/formats/docx/ZqIoWrtDOCX.h"

#include "source/model/ZqTextStyle.h"

void TZqDOCXWriter::WriteStylesStart() {
  TZqDOCXWriterOut& out = *FTempStyleStream;
  out.WriteString("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
  out.WriteString(std::string("<w:styles xmlns:r=\"") + DOCXNamespace[zqdoc_prefix_r] +
                  "\" xmlns:w=\"" + DOCXNamespace[zqdoc_prefix_w] + "\">");
}

void TZqDOCXWriter::RegisterUsedNumbering(TZqTextStyle*) {}

void TZqDOCXWriter::WriteNumberingLevel(TZqRTFNumberingStyle*, int32_t, TZqDOCXWriterOut&) {}

void TZqDOCXWriter::GetLevelTextAndFormat(TZqTextStyle*, int32_t, UnicodeString& Text,
                                          std::string& Format) {
  Text.clear();
  Format.clear();
}

bool TZqDOCXWriter::WriteNumberingPart() { return false; }

bool TZqDOCXWriter::WriteStylesPart() {
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  out.WriteString(FTempStyleStream->Text());
  out.WriteString("</w:styles>");
  return true;
}
