// The RTF writer's style sheet: each entry is written as the style is,
// whatever the editor holds for the next typed text, and the numbers the
// paragraphs name are those the sheet defines.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"
#include "tests/formats/rtf_roundtrip_support.h"

namespace {

using rtf_roundtrip::RtfDocument;

// The entries of the written style sheet by number: "\s" entries, and
// character styles ("\*\cs") by their number too.
struct TWrittenSheet {
  std::map<int32_t, std::string> Entries;  // number -> the entry's words and name
  std::map<int32_t, std::string> Names;
};

TWrittenSheet SheetOf(const std::string& rtf) {
  TWrittenSheet sheet;
  const size_t start = rtf.find("{\\stylesheet");
  if (start == std::string::npos) return sheet;
  const size_t end = rtf.find("}}", start);
  const std::string text = rtf.substr(start, end - start + 1);
  static const std::regex entry(R"(\{(?:\\\*)?\\c?s(\d+)([^ ]*) ([^;]*);\})");
  for (std::sregex_iterator it(text.begin(), text.end(), entry), last; it != last; ++it) {
    const int32_t number = std::stoi((*it)[1]);
    sheet.Entries[number] = (*it)[2].str() + " " + (*it)[3].str();
    sheet.Names[number] = (*it)[3];
  }
  return sheet;
}

// Every style number the text names: paragraphs' "\s", runs' "\cs", and
// the entries' "\sbasedon" and "\snext".
std::set<int32_t> NumbersNamed(const std::string& rtf) {
  std::set<int32_t> named;
  static const std::regex word(R"(\\(?:s|cs|sbasedon|snext)(\d+))");
  const size_t sheet = rtf.find("{\\stylesheet");
  // The sheet's own "\s N" open its entries; they name nothing.
  std::string text = rtf;
  if (sheet != std::string::npos) {
    static const std::regex opening(R"(\{(?:\\\*)?\\c?s\d+)");
    text = rtf.substr(0, sheet) + std::regex_replace(rtf.substr(sheet), opening, "{");
  }
  for (std::sregex_iterator it(text.begin(), text.end(), word), last; it != last; ++it) {
    named.insert(std::stoi((*it)[1]));
  }
  return named;
}

class RtfWriterStyleSheet : public RtfDocument {
protected:
  // A style of the name, made with the given size (0: none).
  int32_t Style(const char16_t* name, int32_t size) {
    TZqTextStyle* style = props.ParStyles()->AddStyle(name, ZqStyleUsedByAll);
    if (size > 0) style->ASet(ZqAT_CharFontSize, size);
    return props.ParStyles()->GetID(name);
  }
  std::vector<std::string> ParStyleNames() {
    std::vector<std::string> names;
    for (TParagraph* p = Body()->FirstPar(); p != nullptr; p = p->Next()) {
      if (p->CharCount > 0) names.push_back(Utf8Encode(props.ParStyles()->GetStyleName(p->BaseStyleNr())));
    }
    return names;
  }
};

// A style without a size of its own, and a run without one, are written
// at the size of the document's plain text: the attributes that the next
// typed text takes (they follow the caret) change nothing.
TEST_F(RtfWriterStyleSheet, SizesDoNotFollowTheTypingAttributes) {
  Style(u"Normal", 0);
  Par(u"Heading text")->ASetBaseStyle(Style(u"Heading 1", 1600));
  Par(u"Plain text");
  const struct {
    float Typing;     // points of the next typed text; 0: none
    float PlainText;  // points of the document's plain text; 0: none
    const char* Size;
  } cases[] = {{0, 0, "\\fs22"}, {16, 0, "\\fs22"}, {8, 0, "\\fs22"}, {16, 10, "\\fs20"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Typing) + " " + std::to_string(c.PlainText));
    doc.DefaultAttr()->Clear();
    doc.ANSITextAttr()->Clear();
    if (c.Typing > 0) doc.DefaultAttr()->SetFontSize(c.Typing);
    if (c.PlainText > 0) doc.ANSITextAttr()->SetFontSize(c.PlainText);
    const std::string rtf = SaveRtf(u"", soAllStylesInCollection);
    const TWrittenSheet sheet = SheetOf(rtf);
    std::string normal;
    for (const auto& [number, name] : sheet.Names) {
      if (name == "Normal") normal = sheet.Entries.at(number);
    }
    EXPECT_NE(normal.find(std::string(c.Size) + " "), std::string::npos) << rtf;
    const std::string body = BodyOf(rtf);
    const size_t plain = body.find("Plain text");
    ASSERT_NE(plain, std::string::npos);
    EXPECT_NE(body.rfind(c.Size, plain), std::string::npos) << body;
    EXPECT_EQ(body.rfind("\\fs32", plain), body.rfind("\\fs32", body.find("Heading text"))) << body;
  }
}

// The paragraphs without a style say "\s0". A "Normal" style that nothing
// names by number is written as that entry (a file of other programs read
// and saved keeps its sheet); one that something names keeps its number
// from 1, as every other style. Each number named is defined, and a
// reload gives each paragraph its style again.
enum TNaming { zqNamedByNothing, zqNamedByParagraph, zqNamedAsBase, zqNamedAsNext, zqNamedByRun };

struct TNamingCase {
  const char* Name;
  TNaming Naming;
  bool NormalIsZero;
};

const TNamingCase kNamingCases[] = {{"NamedByNothing", zqNamedByNothing, true},
                                    {"AParagraphsStyle", zqNamedByParagraph, false},
                                    {"AStylesBase", zqNamedAsBase, false},
                                    {"AStylesNext", zqNamedAsNext, false},
                                    {"ARunsCharacterStyle", zqNamedByRun, false}};

class RtfWriterStyleNumbers : public RtfWriterStyleSheet,
                              public ::testing::WithParamInterface<TNamingCase> {};

TEST_P(RtfWriterStyleNumbers, ParagraphsNameTheEntriesTheSheetDefines) {
  const TNamingCase& c = GetParam();
  const int32_t normal = Style(u"Normal", 1100);
  const int32_t heading = Style(u"Heading 1", 1600);
  TZqRTFStyleElement* headingStyle = props.ParStyles()->GetStyle(heading);
  Par(u"Title")->ASetBaseStyle(heading);
  Par(u"Unstyled words");
  if (c.Naming == zqNamedByParagraph) Par(u"Normal words")->ASetBaseStyle(normal);
  if (c.Naming == zqNamedAsBase) headingStyle->GetTextStyle()->ASetBaseStyle(normal);
  if (c.Naming == zqNamedAsNext) headingStyle->SetNextStyleName(u"Normal");
  if (c.Naming == zqNamedByRun) Par(u"Marked words", Attr({{ZqAT_CharStyleSheet, normal}}));
  const std::vector<std::string> before = ParStyleNames();
  const std::string rtf = SaveRtf(u"", soAllStylesInCollection);
  const TWrittenSheet sheet = SheetOf(rtf);
  ASSERT_EQ(sheet.Names.size(), 2u) << rtf;
  if (c.NormalIsZero) {
    EXPECT_EQ(sheet.Names.begin()->first, 0) << rtf;
    EXPECT_EQ(sheet.Names.begin()->second, "Normal") << rtf;
  } else {
    EXPECT_EQ(sheet.Names.count(0), 0u) << rtf;
    EXPECT_EQ(sheet.Names.begin()->first, 1) << rtf;
  }
  for (int32_t number : NumbersNamed(rtf)) {
    // "\s0" without an entry is the reader's own default.
    if (number == 0 && !c.NormalIsZero) continue;
    EXPECT_EQ(sheet.Entries.count(number), 1u) << number << "\n" << rtf;
  }
  ASSERT_TRUE(Load(rtf, u"RTF"));
  EXPECT_EQ(ParStyleNames(), before) << rtf;
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfWriterStyleNumbers, ::testing::ValuesIn(kNamingCases),
                         [](const ::testing::TestParamInfo<TNamingCase>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
