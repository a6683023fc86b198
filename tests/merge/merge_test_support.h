// Shared by the mail-merge tests: an editor over a small document, merge
// fields added by hand, the walk over the body block, and a paragraph's
// text with the tags shown.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqRTFEngineMerge.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqTextObj.h"
#include "tests/editor/editor_test_support.h"

namespace merge_test {

inline std::string U8(const UnicodeString& s) { return Utf8Encode(s); }

// A paragraph's text with merge and link tags as "<" and ">" and other
// objects as "#".
inline std::string Shown(TParagraph* par) {
  std::string out;
  if (par == nullptr) return "(none)";
  for (int32_t i = 0; i < par->CharCount; ++i) {
    if (TZqTextObj* obj = par->GetObjectRef(i); obj != nullptr) {
      out += obj->IsEndTag() ? ">" : obj->IsStartTag() ? "<" : "#";
    } else {
      out += U8(UnicodeString(1, par->CharItem[i]));
    }
  }
  return out;
}

// The text RTF bytes show through the outside converter.
inline std::string PandocPlain(const std::string& rtf) {
  const std::string in = ::testing::TempDir() + "merge_pandoc.rtf";
  {
    std::ofstream file(in, std::ios::binary);
    file << rtf;
  }
  std::string out;
  FILE* pipe = popen(("pandoc -f rtf -t plain --wrap=none '" + in + "'").c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  EXPECT_EQ(pclose(pipe), 0) << "pandoc failed";
  return out;
}

class MergeBlock : public ::testing::Test {
protected:
  void Show(const std::vector<std::string>& lines) {
    ASSERT_TRUE(editor_test::ShowLoaded(editor, editor_test::Paragraphs(lines), 700, 500));
  }
  TParagraph* Par(int index) {
    TParagraph* p = editor.Memo()->Body()->FirstPar();
    for (int i = 0; i < index && p != nullptr; ++i) p = p->NextPar();
    return p;
  }
  TZqRTFDataBlockEd* Block() { return dynamic_cast<TZqRTFDataBlockEd*>(editor.Memo()->Body()); }
  // Appends text, then a field named name around text within.
  static TZqTextObj* AddField(TParagraph* par, const std::u16string& before,
                              const std::u16string& name, const std::u16string& within) {
    if (!before.empty()) par->Append(before);
    TZqTextObj* opening = par->AppendNewObjectPair(zqobjMergeField, u"", 0);
    opening->SetName(name);
    opening->EndTag()->SetName(name);
    if (!within.empty()) opening->SetEmbeddedText(within);
    return opening;
  }
  // Merges the whole body with the callback.
  bool Merge(const TZqMailMergeGetTextEvent& callback) {
    return Block()->MergeText(&editor, callback, false, u"", u"", nullptr, nullptr, nullptr,
                              zqobjMergeField, {});
  }
  // The body's text, paragraphs joined by "|", objects left out.
  std::string BodyText() {
    std::string out;
    for (TParagraph* p = editor.Memo()->Body()->FirstPar(); p != nullptr; p = p->Next()) {
      if (!out.empty()) out += "|";
      for (int32_t i = 0; i < p->CharCount; ++i) {
        if (p->GetObjectRef(i) == nullptr) out += U8(UnicodeString(1, p->CharItem[i]));
      }
    }
    return out;
  }

  TZqCustomRtfEdit editor{nullptr};
};

}  // namespace merge_test
