// Documents saved as DOCX by our writer and opened again as a package: the
// members by name, counts and positions of markup in them, xmllint over
// every XML member, and a fixture with small builders for the object and
// style cases.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/formats/docx/ZqIoWrtDOCX.h"
#include "source/formats/docx/ZqIoZIPDOCX.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "tests/formats/formats_test_support.h"

namespace docx_saved {

// The members of a zip package by name.
inline std::map<std::string, std::string> Members(const std::string& package) {
  std::map<std::string, std::string> members;
  TMemoryStream in;
  in.Write(package.data(), static_cast<int64_t>(package.size()));
  in.SetPosition(0);
  TZqIoZIPInterfaceNative zip;
  if (!zip.OpenRead(in)) return members;
  for (int32_t i = 0; i < zip.FileCount(); ++i) {
    const UnicodeString name = zip.Filename(i);
    TMemoryStream part;
    zip.ExtractToStream(name, part);
    members[Utf8Encode(name)] = formats_test::StreamBytes(part);
  }
  zip.Close();
  return members;
}

inline size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The text from the first `from` on up to the `to` after it.
inline std::string Between(const std::string& text, const std::string& from,
                           const std::string& to) {
  const size_t a = text.find(from);
  if (a == std::string::npos) return std::string();
  const size_t b = text.find(to, a + from.size());
  return b == std::string::npos ? text.substr(a) : text.substr(a, b + to.size() - a);
}

// Writes bytes into a folder of the test build; answers the path.
inline std::string WriteOut(const std::string& folder, const std::string& name,
                            const std::string& bytes) {
  const std::string path = formats_test::ScratchFolder(folder) + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// xmllint's complaints about every XML member of a package; empty when
// each is well-formed.
inline std::string XmlProblems(const std::map<std::string, std::string>& members) {
  std::string problems;
  char dir[] = "/tmp/zq_docx_lint_XXXXXX";
  if (mkdtemp(dir) == nullptr) return "no temporary folder";
  int n = 0;
  for (const auto& [name, bytes] : members) {
    const bool xml = name.size() > 4 && (name.compare(name.size() - 4, 4, ".xml") == 0 ||
                                         name.compare(name.size() - 5, 5, ".rels") == 0);
    if (!xml) continue;
    const std::string path = std::string(dir) + "/part" + std::to_string(n++) + ".xml";
    std::ofstream(path, std::ios::binary) << bytes;
    const auto [out, ok] = formats_test::RunShell("xmllint --noout " + path + " 2>&1");
    if (!ok) problems += name + ": " + out + "\n";
    std::remove(path.c_str());
  }
  rmdir(dir);
  return problems;
}

// A document saved through our DOCX writer, with builders for the cases.
class DocxWriterDocument : public formats_test::FormatDocument {
protected:
  std::string SaveDocx(const std::u16string& options = u"") {
    TZqDOCXWriter writer(&doc);
    if (!options.empty()) writer.SetOptions(u"DOCX" + options);
    TMemoryStream stream;
    EXPECT_TRUE(writer.WriteText(stream, Body(), 0, 0, nullptr, nullptr));
    return formats_test::StreamBytes(stream);
  }
  std::map<std::string, std::string> SavedMembers(const std::u16string& options = u"") {
    return Members(SaveDocx(options));
  }
  std::string DocumentPart(const std::u16string& options = u"") {
    return SavedMembers(options)["word/document.xml"];
  }
  uint32_t Attr(std::initializer_list<std::pair<int32_t, int32_t>> values) {
    TZqCharAttr record;
    for (const auto& [code, value] : values) record.Set(code, value);
    return static_cast<uint32_t>(props.Attributes()->GetIndex(record));
  }
  TParagraph* Par(std::u16string_view text = u"", uint32_t attr = 0) {
    TParagraph* par = Body()->AppendNewPar(true);
    if (!text.empty()) par->Insert(0, text, attr);
    return par;
  }
  TParagraph* ParIn(TZqRTFDataBlock* block, std::u16string_view text = u"") {
    TParagraph* par = block->AppendNewPar(true);
    if (!text.empty()) par->Insert(0, text, 0);
    return par;
  }
  // An object of that type with name and source at the end of a paragraph.
  TZqTextObj* Object(TParagraph* par, TZqTextObjType type, const UnicodeString& name,
                     const UnicodeString& source = {}) {
    TZqTextObj* obj = par->AppendNewObject(type, 0);
    obj->SetName(name);
    obj->SetSource(source);
    return obj;
  }
};

}  // namespace docx_saved
