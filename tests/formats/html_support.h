// The HTML reader with a seam that records the tags it hands on, and a
// document to read into.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/formats/html/ZqIOHTML.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "tests/formats/formats_test_support.h"

namespace html_test {

// Records each tag as "<name", "</name", "<name/" or "!kind" for other
// kinds, and the text collected for an element when its end tag comes.
class RecordingReader : public TZqHTMLReader {
public:
  using TZqHTMLReader::TZqHTMLReader;
  std::vector<std::string> tags;
  std::vector<std::string> collected;

protected:
  void HandleTag(TZqCustomHTMLTag& tag) override {
    const std::string name = Utf8Encode(tag.LowercaseName());
    switch (tag.Typ()) {
      case zqXMLOpeningTag: tags.push_back("<" + name); break;
      case zqXMLClosingTag:
        tags.push_back("</" + name);
        if (CollectingText && tag.LowercaseName() == CollectTag) {
          collected.push_back(Utf8Encode(CollectedText()));
        }
        break;
      case zqXMLClosedTag: tags.push_back("<" + name + "/"); break;
      default: tags.push_back("!" + std::to_string(tag.Typ())); break;
    }
    // What the element handling will do for pre, so the loop's pre mode
    // can be tested.
    if (tag.LowercaseName() == u"pre") InPre = tag.Typ() == zqXMLOpeningTag;
    TZqHTMLReader::HandleTag(tag);
  }
};

inline std::string Join(const std::vector<std::string>& items, const char* separator = " ") {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

class HTMLDocument : public formats_test::FormatDocument {
protected:
  // Reads bytes with the recording reader; answers the loaded block.
  TZqRTFDataBlock* Read(const std::string& bytes, const UnicodeString& options = u"",
                        uint32_t htmlOptions = 0) {
    reader = std::make_unique<RecordingReader>(&doc);
    reader->SetOptions(options);
    if (htmlOptions != 0) reader->SetLoadHTMLOptions(htmlOptions);
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    loaded = doc.LoadFromStreamWithReader(stream, reader.get(), nullptr, false, true);
    return loaded;
  }
  // The paragraphs' texts joined by "|".
  std::string Text() const {
    std::string out;
    if (loaded == nullptr) return out;
    bool first = true;
    for (const TParagraph* p = loaded->_FFirstPar(); p != nullptr; p = p->Next()) {
      if (!first) out += "|";
      first = false;
      out += Utf8Encode(p->WideText());
    }
    return out;
  }
  std::string Tags() const { return Join(reader->tags); }
  TParagraph* FirstPar() const { return loaded != nullptr ? loaded->_FFirstPar() : nullptr; }

  std::unique_ptr<RecordingReader> reader;
  TZqRTFDataBlock* loaded = nullptr;
};

}  // namespace html_test
