// Helpers of the DOCX writer tests: saving a document as DOCX, the members
// of the package, the well-formedness check of every part with xmllint,
// and finding elements and their children in a part.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/formats/docx/ZqIoZIPDOCX.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "tests/formats/formats_test_support.h"

namespace docx_writer_test {

// The members of a package by name, in package order.
struct Package {
  std::vector<std::string> names;
  std::map<std::string, std::string> parts;
  const std::string& operator[](const std::string& name) const {
    static const std::string none;
    auto it = parts.find(name);
    return it == parts.end() ? none : it->second;
  }
  bool Has(const std::string& name) const { return parts.count(name) != 0; }
};

inline Package Unzip(const std::string& bytes) {
  Package p;
  TMemoryStream in;
  in.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  in.SetPosition(0);
  TZqIoZIPInterfaceNative zip;
  if (!zip.OpenRead(in)) return p;
  for (int32_t i = 0; i < zip.FileCount(); ++i) {
    const std::string name = Utf8Encode(zip.Filename(i));
    TMemoryStream out;
    zip.ExtractToStream(zip.Filename(i), out);
    p.names.push_back(name);
    p.parts[name] = formats_test::StreamBytes(out);
  }
  zip.Close();
  return p;
}

// Saves a document as DOCX with options ("DOCX-lockfields"); empty bytes
// when the save failed.
inline std::string SaveDocx(TZqRTFDataCollectionBase& doc, const UnicodeString& format = u"DOCX") {
  TMemoryStream stream;
  if (!doc.SaveToStream(stream, format)) return std::string();
  return formats_test::StreamBytes(stream);
}

// xmllint's verdict on one part: empty when well-formed, else its messages.
// xmllint comes with the dependencies (scripts/install-deps.sh); without it
// every part fails.
inline std::string XmlLint(const std::string& xml) {
  char path[] = "/tmp/zq_docx_lint_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "no temporary file";
  {
    std::ofstream out(path, std::ios::binary);
    out << xml;
  }
  const auto [text, ok] = formats_test::RunShell(std::string("xmllint --noout ") + path + " 2>&1");
  std::remove(path);
  close(fd);
  if (ok) return std::string();
  return text.empty() ? std::string("xmllint failed") : text;
}

// Every XML member of a package (parts and relationships) well-formed,
// checked by one xmllint run over all of them.
inline void ExpectWellFormed(const Package& p) {
  char dir[] = "/tmp/zq_docx_parts_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string files;
  std::map<std::string, std::string> fileToName;
  int n = 0;
  for (const std::string& name : p.names) {
    const bool xml = name.size() > 4 && (name.compare(name.size() - 4, 4, ".xml") == 0 ||
                                         name.compare(name.size() - 5, 5, ".rels") == 0);
    if (!xml) continue;
    const std::string file = std::string(dir) + "/part" + std::to_string(n++) + ".xml";
    std::ofstream(file, std::ios::binary) << p[name];
    fileToName[file] = name;
    files += " " + file;
  }
  const auto [text, ok] = formats_test::RunShell("xmllint --noout" + files + " 2>&1");
  formats_test::RunShell(std::string("rm -rf ") + dir);
  if (ok) return;
  // Name the parts that failed.
  std::string report = text.empty() ? std::string("xmllint failed") : text;
  for (const auto& [file, name] : fileToName) {
    for (size_t at = report.find(file); at != std::string::npos; at = report.find(file, at)) {
      report.replace(at, file.size(), name);
    }
  }
  ADD_FAILURE() << report;
}

// How often a text occurs.
inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The names of the direct child elements of every element `tag` (with its
// prefix, e.g. "w:pPr") in a part, one list per occurrence. Comments and
// processing instructions do not occur in the parts.
inline std::vector<std::vector<std::string>> ChildrenOf(const std::string& xml,
                                                        const std::string& tag) {
  std::vector<std::vector<std::string>> result;
  size_t at = 0;
  while ((at = xml.find("<" + tag, at)) != std::string::npos) {
    const size_t nameEnd = at + 1 + tag.size();
    if (nameEnd >= xml.size() ||
        (xml[nameEnd] != '>' && xml[nameEnd] != ' ' && xml[nameEnd] != '/')) {
      at = nameEnd;
      continue;
    }
    const size_t close = xml.find('>', at);
    std::vector<std::string> children;
    if (close != std::string::npos && xml[close - 1] != '/') {
      int depth = 0;
      size_t pos = close + 1;
      while (pos < xml.size()) {
        const size_t lt = xml.find('<', pos);
        if (lt == std::string::npos) break;
        const size_t gt = xml.find('>', lt);
        if (gt == std::string::npos) break;
        const bool end = xml[lt + 1] == '/';
        const bool empty = xml[gt - 1] == '/';
        size_t ns = lt + (end ? 2 : 1);
        size_t ne = ns;
        while (ne < gt && xml[ne] != ' ' && xml[ne] != '/' && xml[ne] != '>') ++ne;
        const std::string name = xml.substr(ns, ne - ns);
        if (end) {
          if (depth == 0) break;
          --depth;
        } else {
          if (depth == 0) children.push_back(name);
          if (!empty) ++depth;
        }
        pos = gt + 1;
      }
    }
    result.push_back(children);
    at = close == std::string::npos ? xml.size() : close;
  }
  return result;
}

}  // namespace docx_writer_test
