// The DOCX writer: fields, bookmarks, footnotes, pictures and text boxes.
#include "source/formats/docx/ZqIoWrtDOCX.h"

#include "source/model/ZqRTFDataBlock.h"

bool TZqDOCXWriter::WriteObject(TZqTextObj* txtobj, TParagraph* par, int32_t posinpar) {
  return TZqCustomTextWriter::WriteObject(txtobj, par, posinpar);
}

void TZqDOCXWriter::WriteField(const UnicodeString& Name, const UnicodeString& Params,
                               int32_t StyleFlags, int32_t, TZqDOCXWriterOut& Out,
                               const UnicodeString& DisplayText) {
  std::string instr = DOCXEscape(Name);
  if (!Params.empty()) instr += " " + DOCXEscape(Params);
  if (StyleFlags == 0) {
    Out.WriteString("<w:fldChar w:fldCharType=\"begin\"/><w:instrText>" + instr +
                    "</w:instrText><w:fldChar w:fldCharType=\"separate\"/>");
    if (!DisplayText.empty()) Out.WriteString("<w:t>" + DOCXEscape(DisplayText) + "</w:t>");
    Out.WriteString("<w:fldChar w:fldCharType=\"end\"/>");
    return;
  }
  Out.WriteString("<w:fldSimple w:instr=\"" + instr + "\" w:fldLock=\"true\"");
  if (DisplayText.empty()) {
    Out.WriteString("/>");
    return;
  }
  Out.WriteString("><w:r><w:rPr>");
  WriteCharStyleFlags(StyleFlags, Out);
  Out.WriteString("</w:rPr><w:t>" + DOCXEscape(DisplayText) + "</w:t></w:r></w:fldSimple>");
}

UnicodeString TZqDOCXWriter::MakeBookmarkName(const UnicodeString& Name) {
  UnicodeString out = Name;
  for (char16_t& c : out) {
    if (c == u'|' || c == u'-' || c == u'#') c = u'x';
  }
  size_t i = 0;
  while (i < out.size() && out[i] == u'_') ++i;
  return out.substr(i);
}

void TZqDOCXWriter::CollectBookmarkName(TZqTextObj*) {}

void TZqDOCXWriter::CollectBookmarkNames() { FBookmarkNames.clear(); }

void TZqDOCXWriter::WriteBlockText(TZqRTFDataBlock* Block) {
  if (Block == nullptr) return;
  const TWalkState state = EnterBlock(Block);
  try {
    WriteParagraphs();
  } catch (...) {
    LeaveBlock(state);
    throw;
  }
  LeaveBlock(state);
}
