// Saving a document as HTML or XHTML and reading the result back with
// the HTML reader into a second document, with the views of a document
// that the writer must keep: texts, styles, lists and table shapes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/formats/html/ZqIOHTML.h"
#include "source/formats/html/ZqIOHTMLWriter.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "tests/formats/rtf_roundtrip_support.h"

namespace html_writer_test {

// The text of a paragraph: characters only, no-break spaces as blanks,
// white space runs as one blank, trimmed.
inline std::string PlainText(const TParagraph* p) {
  std::u16string out;
  for (int32_t i = 0; i < p->CharCount; ++i) {
    if (p->IsCharObject(i)) continue;
    char16_t c = p->CharItem[static_cast<size_t>(i)];
    if (c == 0xA0 || c == 9 || c == 10 || c == 13) c = u' ';
    if (c == u' ' && (out.empty() || out.back() == u' ')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return Utf8Encode(out);
}

// The paragraphs of a block that carry text, in tree order.
inline std::vector<const TParagraph*> TextParagraphs(const TZqRTFDataBlock* block) {
  std::vector<const TParagraph*> out;
  if (block == nullptr) return out;
  for (const TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    if (!PlainText(p).empty()) out.push_back(p);
  }
  return out;
}

// The tables of a block as "T(R(CC)R(C))" groups: rows, their cells
// (merged ones too) and the tables nested in cells.
inline void TableShape(const TParagraph* first, std::string& out) {
  for (const TParagraph* p = first; p != nullptr; p = p->NextPar()) {
    if (p->ParagraphType() == zqIsTable) {
      out += "T(";
      for (const TParagraph* row = p->ChildPar(); row != nullptr; row = row->NextPar()) {
        out += "R(";
        for (const TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
          out += "C";
          if (c->ChildPar() != nullptr) {
            out += "[";
            TableShape(c->ChildPar(), out);
            out += "]";
          }
        }
        out += ")";
      }
      out += ")";
    } else if (p->ChildPar() != nullptr) {
      TableShape(p->ChildPar(), out);
    }
  }
}

inline std::string TableShape(const TZqRTFDataBlock* block) {
  std::string out;
  if (block != nullptr) TableShape(block->_FFirstPar(), out);
  return out;
}

class HtmlDocument : public rtf_roundtrip::RtfDocument {
protected:
  // The document written by the HTML writer with a format string such as
  // "XHTML-onlybody," and HTML store options.
  std::string SaveHtml(const std::u16string& format = u"HTML", uint32_t htmlOptions = 0) {
    TZqHTMLWriter writer(&doc);
    writer.SetOptions(format);
    writer.FHTMLStoreOptions = htmlOptions;
    TMemoryStream stream;
    EXPECT_TRUE(writer.WriteText(stream, Body(), 0, 0, nullptr, nullptr));
    std::string bytes = formats_test::StreamBytes(stream);
    // Every file the writer makes is markup other programs can parse.
    EXPECT_EQ(formats_test::HtmlLintErrors(bytes), "") << bytes;
    return bytes;
  }
  // What stands between the body start tag and the body end tag.
  static std::string BodyOf(const std::string& html) {
    size_t start = html.find("<body");
    if (start == std::string::npos) return html;
    start = html.find(">\r\n", start);
    const size_t end = html.rfind("</body>");
    return html.substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
  }
  // Reads markup into the second document; answers its body.
  TZqRTFDataBlock* ReadBack(const std::string& bytes) {
    back = std::make_unique<BackDocument>();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    EXPECT_TRUE(back->doc.LoadFromStream(stream, u"HTML", false));
    return back->doc.Get(zqIsBody, zqraOnAllPages, u"");
  }

  struct BackDocument {
    BackDocument() { doc.SetRTFEngine(&engine, true); }
    ~BackDocument() { doc.SetRTFEngine(&engine, false); }
    TZqRTFProps props;
    TZqRTFDataCollectionBase doc{&props};
    container_test::RecordingEngine engine;
  };
  std::unique_ptr<BackDocument> back;
};

}  // namespace html_writer_test
