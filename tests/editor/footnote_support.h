// Shared by the editor's and the main window's footnote tests: how a
// footnote's text is raised in the document, and the run properties a
// DOCX file gives a text.
#pragma once

#include <memory>
#include <string>

#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/formats/docx/ZqIoZIPDOCX.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"

namespace footnote_test {

// A paragraph's text, objects as "#" and raised characters between
// carets: "^#^Note" is a raised number before plain text.
inline std::string RaisedMarked(TParagraph* par) {
  std::string out;
  bool inRaised = false;
  for (int32_t c = 0; c < par->CharCount; ++c) {
    bool raised = false;
    const std::unique_ptr<TZqStoredCharAttrInterface> attr = par->GetCharAttrInterface(c);
    raised = attr && attr->HasStyle(afsSuper, raised) && raised;
    if (raised != inRaised) out += '^';
    inRaised = raised;
    out += par->IsCharObject(c) ? std::string("#")
                                : Utf8Encode(UnicodeString(1, par->CharItem[static_cast<size_t>(c)]));
  }
  if (inRaised) out += '^';
  return out;
}

// The first paragraph of the document's first footnote, marked so.
inline std::string FootnoteMarked(TZqRTFDataCollectionBase* data) {
  for (int32_t i = 0; data != nullptr && i < data->Count(); ++i) {
    TZqRTFDataBlock* block = data->GetItem(i);
    if (block->Kind() == zqIsFootnote && block->FirstPar() != nullptr) {
      return RaisedMarked(block->FirstPar());
    }
  }
  return "(no footnote)";
}

// One member of a DOCX package; empty when it is not there.
inline std::string DocxMember(const std::string& package, const UnicodeString& name) {
  TMemoryStream in;
  in.Write(package.data(), static_cast<int64_t>(package.size()));
  in.SetPosition(0);
  TZqIoZIPInterfaceNative zip;
  if (!zip.OpenRead(in)) return {};
  TMemoryStream part;
  zip.ExtractToStream(name, part);
  zip.Close();
  return std::string(reinterpret_cast<const char*>(part.Memory()),
                     static_cast<size_t>(part.Size()));
}

// The markup of the run that holds the text, from its "<w:r>" up to the
// text; empty when the text is not there.
inline std::string RunBefore(const std::string& xml, const std::string& text) {
  const size_t at = xml.find(text);
  if (at == std::string::npos) return {};
  for (size_t run = xml.rfind("<w:r", at); run != std::string::npos && run > 0;
       run = xml.rfind("<w:r", run - 1)) {
    const char next = xml[run + 4];
    if (next == '>' || next == ' ') return xml.substr(run, at - run);
  }
  return {};
}

}  // namespace footnote_test
