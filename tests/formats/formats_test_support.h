// A document for the format tests, loading and saving through the
// container by format name, and a dump of a document's content by value.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "tests/model/container_test_support.h"

namespace formats_test {

// A folder of this test program for files handed to other tools, below the
// system's temporary folder; it is removed with everything in it when the
// program ends. With ZQ_TEST_KEEP_DIR set, the folder is made below that
// folder instead and stays, for checks by hand (scripts/peer-check.sh).
inline std::string ScratchFolder(const std::string& name) {
  if (const char* keep = std::getenv("ZQ_TEST_KEEP_DIR"); keep != nullptr && *keep != 0) {
    const std::filesystem::path path = std::filesystem::path(keep) / name;
    std::filesystem::create_directories(path);
    return path.string();
  }
  struct Folders {
    std::map<std::string, std::filesystem::path> paths;
    ~Folders() {
      std::error_code ec;
      for (const auto& entry : paths) std::filesystem::remove_all(entry.second, ec);
    }
  };
  static Folders folders;
  auto found = folders.paths.find(name);
  if (found == folders.paths.end()) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zq_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    found = folders.paths.emplace(name, path).first;
  }
  return found->second.string();
}

// Runs a shell command: its standard output and whether it exited with 0.
inline std::pair<std::string, bool> RunShell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {out, false};
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int status = pclose(pipe);
  return {out, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// The plain text pandoc reads from bytes of a format ("rtf", "html", ...).
// pandoc comes with the dependencies (scripts/install-deps.sh): without it
// the answer is "\x01", which no expected text matches, so the callers'
// checks fail rather than pass unchecked.
inline std::string PandocPlainText(const std::string& bytes, const std::string& format) {
  if (!RunShell("command -v pandoc >/dev/null 2>&1").second) return "\x01";
  char path[] = "/tmp/zq_pandoc_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "\x01";
  {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  const auto [text, ok] = RunShell("pandoc -f " + format + " -t plain --wrap=none " + path);
  std::remove(path);
  close(fd);
  return ok ? text : "\x01";
}

// What xmllint's HTML parser finds wrong in markup: its messages, empty
// when it finds nothing. The elements of our own that our reader reads back
// (text objects, merge fields, text boxes, footnotes, page references) are
// unknown to it and named as such; that alone is no fault. The tool comes
// with the dependencies (scripts/install-deps.sh); without it the answer
// says so.
inline std::string HtmlLintErrors(const std::string& html) {
  if (!RunShell("command -v xmllint >/dev/null 2>&1").second) return "xmllint is missing";
  char path[] = "/tmp/zq_htmllint_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "no file for xmllint";
  {
    std::ofstream out(path, std::ios::binary);
    out << html;
  }
  const std::string out = RunShell(std::string("xmllint --html --noout ") + path + " 2>&1").first;
  std::remove(path);
  close(fd);
  // Each message is a line "<file>:<line>: HTML parser error : <text>"
  // followed by the source line and a caret line.
  static const char* const kOwn[] = {"textobj", "mergefield", "textbox", "textcode", "footnote",
                                     "pageref"};
  std::string kept;
  bool keep = false;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    at = end + 1;
    if (line.rfind(path, 0) == 0) {
      keep = true;
      for (const char* own : kOwn) {
        if (line.find(std::string(": Tag ") + own + " invalid") != std::string::npos) keep = false;
      }
    }
    if (keep) kept += line + "\n";
  }
  return kept;
}

inline std::string StreamBytes(TMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.Memory()),
                     static_cast<size_t>(stream.Size()));
}

// One line per paragraph in tree order: its depth, type, marks that
// matter to formats, its name (a table's or a paragraph's), attributes,
// then the characters (objects as their type and name).
inline std::string DumpBlock(const TZqRTFDataBlock* block) {
  std::string out;
  if (block == nullptr) return out;
  for (const TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    int depth = 0;
    for (const TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) ++depth;
    out += std::string(static_cast<size_t>(depth) * 2, ' ');
    out += "t" + std::to_string(p->ParagraphType());
    if (p->prop.Contains(paprNewPage)) out += " newpage";
    if (p->prop.Contains(paprIsTable)) out += " cell";
    if (p->prop.Contains(paprColMerge)) out += " colmerge";
    if (p->prop.Contains(paprRowMerge)) out += " rowmerge";
    if (p->prop.Contains(paprIsHeader)) out += " header";
    if (p->prop.Contains(paprIsFooter)) out += " footer";
    if (p->BaseStyleNr() != 0) out += " style" + std::to_string(p->BaseStyleNr());
    if (!p->Name().empty()) out += " name=\"" + Utf8Encode(p->Name()) + "\"";
    const UnicodeString attrs = const_cast<TParagraph*>(p)->StyleString();
    if (!attrs.empty()) out += " {" + Utf8Encode(attrs) + "}";
    out += " |";
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (p->IsCharObject(i)) {
        const TZqTextObj* obj = p->GetObjectRef(i);
        out += "<obj" + std::to_string(obj != nullptr ? obj->ObjType() : -1) + ">";
      } else {
        out += Utf8Encode(std::u16string(1, p->CharItem[static_cast<size_t>(i)]));
      }
    }
    out += "|\n";
  }
  return out;
}

// Every block of a document with its kind, then the paragraph styles with
// their attributes and the variables with their text.
inline std::string DumpDocument(TZqRTFDataCollectionBase& doc) {
  std::string out;
  for (int32_t i = 0; i < doc.Count(); ++i) {
    const TZqRTFDataBlock* block = doc.GetItem(i);
    out += "block kind" + std::to_string(block->Kind()) + "\n" + DumpBlock(block);
  }
  if (TZqRTFStyleCollection* styles = doc.RTFProps()->ParStyles()) {
    for (int32_t i = 0; i < styles->Count(); ++i) {
      TZqRTFStyleElement* style = styles->Items(i);
      out += "style " + Utf8Encode(style->Name()) + " {" +
             Utf8Encode(style->GetTextStyle()->StyleString()) + "}\n";
    }
  }
  if (TZqRTFExtraDataCollection* vars = doc.RTFVariables()) {
    for (int32_t i = 0; i < vars->Count(); ++i) {
      const UnicodeString name = vars->GetItem(i)->Name();
      out += "variable " + Utf8Encode(name) + "=" + Utf8Encode(vars->GetString(name)) + "\n";
    }
  }
  return out;
}

inline UnicodeString LowerCid(const UnicodeString& cid) {
  UnicodeString lower = cid;
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return lower;
}

class FormatDocument : public container_test::Document {
protected:
  bool Load(const std::string& bytes, const UnicodeString& format) {
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    return doc.LoadFromStream(stream, format, false);
  }
  std::string Save(const UnicodeString& format) {
    TMemoryStream stream;
    EXPECT_TRUE(doc.SaveToStream(stream, format));
    std::string bytes = StreamBytes(stream);
    // Every HTML file we write is markup other programs can parse.
    const std::u16string name = format.substr(0, format.find(u'-'));
    if (name == u"HTML" || name == u"XHTML" || name == u"HTM" || name == u"html") {
      EXPECT_EQ(HtmlLintErrors(bytes), "") << bytes;
    }
    return bytes;
  }
  TZqRTFDataBlock* Body() { return doc.Get(zqIsBody, zqraOnAllPages, u""); }
  std::vector<UnicodeString> Lines() { return container_test::Texts(Body()); }
  // The character attributes of one character.
  TZqCharAttr CharAt(const TParagraph* par, int32_t index) {
    TZqCharAttr ca;
    doc.RTFProps()->Attributes()->GetCharAttr(par->CharAttr[static_cast<size_t>(index)] & 0xFFFFFF,
                                              ca);
    return ca;
  }
  // The value of a character code at a character; -1 when unset.
  int32_t CharValue(const TParagraph* par, int32_t index, int32_t code) {
    const TZqCharAttr ca = CharAt(par, index);
    return ca.Has(code) ? ca.Value(code) : -1;
  }
  // Whether a style bit is defined and on at a character.
  bool StyleOn(const TParagraph* par, int32_t index, TOneWrtStyle bit) {
    const TZqCharAttr ca = CharAt(par, index);
    return ca.Has(ZqAT_CharStyleON) && (ca.Value(ZqAT_CharStyleON) & ZqStyleBit(bit)) != 0;
  }
  // A paragraph attribute; -1 when unset or without a paragraph.
  static int32_t ParValue(TParagraph* par, int32_t code) {
    int32_t v = 0;
    return par != nullptr && par->AGet(code, v) ? v : -1;
  }
};

}  // namespace formats_test
