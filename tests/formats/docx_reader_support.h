// Small DOCX packages for the reader tests: a package from part texts, a
// document part from body XML, the peer files, and a loader that answers
// the dump of the loaded document or the error it raised.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/formats/docx/ZqIoZIPDOCX.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "tests/formats/formats_test_support.h"

namespace docx_test {

inline constexpr const char* kW =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string PeerPath(const std::string& name) {
  return std::string(ZQ_TEST_DATA_DIR) + "/docx/peers/" + name;
}

// A zip package of the given members, in order.
inline std::string Zip(const std::vector<std::pair<std::string, std::string>>& members) {
  TMemoryStream out;
  TZqIoZIPInterfaceNative zip;
  zip.OpenWrite(out);
  for (const auto& [name, bytes] : members) {
    TMemoryStream part;
    part.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    part.SetPosition(0);
    zip.AddFromStream(Utf8Decode(name), part);
  }
  zip.Close();
  return formats_test::StreamBytes(out);
}

inline std::string ContentTypes(const std::string& mainPart = "/word/document.xml") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"" +
         mainPart +
         "\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
         "<Override PartName=\"/docProps/core.xml\" "
         "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
         "</Types>";
}

// Relationships of the main part: type name (styles, numbering, footnotes,
// settings, header, footer, image) and target, each with id rIdN.
inline std::string Rels(const std::vector<std::pair<std::string, std::string>>& rels) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  int n = 1;
  for (const auto& [type, target] : rels) {
    out += "<Relationship Id=\"rId" + std::to_string(n++) +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
           type + "\" Target=\"" + target + "\"/>";
  }
  return out + "</Relationships>";
}

inline std::string DocumentXML(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ") +
         kW + "><w:body>" + body + "</w:body></w:document>";
}

inline std::string Part(const std::string& root, const std::string& inner) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:") + root + " " + kW + ">" +
         inner + "</w:" + root + ">";
}

// A package with a document body and optional styles, numbering and
// footnotes parts (empty: left out).
inline std::string Package(const std::string& body, const std::string& styles = "",
                           const std::string& numbering = "", const std::string& footnotes = "",
                           std::vector<std::pair<std::string, std::string>> extra = {},
                           std::vector<std::pair<std::string, std::string>> extraRels = {}) {
  std::vector<std::pair<std::string, std::string>> rels;
  std::vector<std::pair<std::string, std::string>> members;
  members.emplace_back("[Content_Types].xml", ContentTypes());
  if (!styles.empty()) {
    rels.emplace_back("styles", "styles.xml");
    members.emplace_back("word/styles.xml", Part("styles", styles));
  }
  if (!numbering.empty()) {
    rels.emplace_back("numbering", "numbering.xml");
    members.emplace_back("word/numbering.xml", Part("numbering", numbering));
  }
  if (!footnotes.empty()) {
    rels.emplace_back("footnotes", "footnotes.xml");
    members.emplace_back("word/footnotes.xml", Part("footnotes", footnotes));
  }
  for (auto& r : extraRels) rels.push_back(r);
  members.emplace_back("word/_rels/document.xml.rels", Rels(rels));
  members.emplace_back("word/document.xml", DocumentXML(body));
  for (auto& m : extra) members.push_back(m);
  return Zip(members);
}

inline std::string P(const std::string& text) {
  return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// Loads bytes into a document by format name; the error text when the load
// raised.
inline std::string LoadInto(TZqRTFDataCollectionBase& d, const std::string& bytes,
                            const UnicodeString& format, bool* ok = nullptr) {
  TMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  try {
    const bool loaded = d.LoadFromStream(stream, format, false);
    if (ok != nullptr) *ok = loaded;
    return std::string();
  } catch (const Exception& e) {
    if (ok != nullptr) *ok = false;
    return Utf8Encode(e.Message());
  }
}

// A document of its own for one case of a table.
struct FreshDocument {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
};

class DocxDocument : public formats_test::FormatDocument {
protected:
  // Loads the package as DOCX; the error text when the load raised.
  std::string LoadDocx(const std::string& package, bool* ok = nullptr) {
    try {
      const bool loaded = Load(package, u"DOCX");
      if (ok != nullptr) *ok = loaded;
      return std::string();
    } catch (const Exception& e) {
      if (ok != nullptr) *ok = false;
      return Utf8Encode(e.Message());
    }
  }
  std::string BodyDump() { return formats_test::DumpBlock(Body()); }
  // The first paragraph of the body that holds text, or the first one.
  TParagraph* FirstTextPar() {
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      if (p->CharCount > 0) return p;
    }
    return Body()->_FFirstPar();
  }
};

}  // namespace docx_test
