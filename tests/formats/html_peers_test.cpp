// HTML written by other programs: read to the end with all its words, tags
// nesting as the reader's rules say, style sheets one rule per selector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/formats/css/ZqIOCSS.h"
#include "source/model/ZqTextObj.h"
#include "tests/formats/css_support.h"
#include "tests/formats/html_support.h"

namespace {

using html_test::HTMLDocument;

std::string Fixture(const std::string& name) {
  const std::string path = std::string(ZQ_TEST_DATA_DIR) + "/html/peers/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The words of a page as another program reads them: pandoc's plain text,
// letters only.
std::vector<std::string> ReferenceWords(const std::string& file) {
  const std::string path = std::string(ZQ_TEST_DATA_DIR) + "/html/peers/" + file;
  const std::string command = "pandoc -f html -t plain --wrap=none '" + path + "'";
  std::vector<std::string> words;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe == nullptr) return words;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << "pandoc is needed (scripts/install-deps.sh)";
  std::string word;
  auto flush = [&] {
    if (word.size() >= 3) words.push_back(word);
    word.clear();
  };
  for (unsigned char ch : text) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) {
      word += static_cast<char>(ch);
    } else {
      flush();
    }
  }
  flush();
  return words;
}

// The selectors of a style sheet: rules at the top and inside @media, each
// selector of a list once; other at-rules by their name.
void CollectSelectors(const std::string& css, std::vector<std::string>& out) {
  std::string text;
  for (size_t i = 0; i < css.size(); ++i) {
    if (css.compare(i, 2, "/*") == 0) {
      const size_t close = css.find("*/", i + 2);
      i = close == std::string::npos ? css.size() : close + 1;
      continue;
    }
    text += css[i];
  }
  auto trim = [](std::string s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    const size_t b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find('{', pos);
    if (open == std::string::npos) break;
    const std::string prelude = trim(text.substr(pos, open - pos));
    int depth = 1;
    size_t close = open + 1;
    while (close < text.size() && depth > 0) {
      if (text[close] == '{') ++depth;
      if (text[close] == '}') --depth;
      ++close;
    }
    if (prelude.compare(0, 6, "@media") == 0) {
      CollectSelectors(text.substr(open + 1, close - open - 2), out);
    } else if (!prelude.empty() && prelude[0] == '@') {
      out.push_back(prelude);
    } else {
      size_t from = 0;
      for (size_t comma; (comma = prelude.find(',', from)) != std::string::npos; from = comma + 1) {
        out.push_back(trim(prelude.substr(from, comma - from)));
      }
      out.push_back(trim(prelude.substr(from)));
    }
    pos = close;
  }
}

class HTMLPeers : public HTMLDocument, public ::testing::WithParamInterface<const char*> {};

TEST_P(HTMLPeers, ReadToTheEndWithTheirWords) {
  const std::string bytes = Fixture(GetParam());
  ASSERT_FALSE(bytes.empty());
  const bool utf8 = bytes.find("charset=utf-8") != std::string::npos ||
                    bytes.find("charset=\"utf-8\"") != std::string::npos ||
                    bytes.find("charset=UTF-8") != std::string::npos;
  ASSERT_NE(Read(bytes, utf8 ? u"HTML-utf8" : u"HTML"), nullptr);
  const std::string text = Text();
  // Every word, in order (head texts may stand between them).
  size_t at = 0;
  for (const std::string& word : ReferenceWords(GetParam())) {
    const size_t found = text.find(word, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << word << "\n" << text;
    at = found + word.size();
  }
  // End tags come as the nesting rules say: whatever is closed is the
  // innermost tag still open.
  std::vector<std::string> open;
  for (const std::string& tag : reader->tags) {
    if (tag.size() > 2 && tag[0] == '<' && tag[1] == '/') {
      const std::string name = tag.substr(2);
      // font and span end tags come once directly and once more when an
      // element around them closes them off the stack.
      if ((name == "font" || name == "span") && (open.empty() || open.back() != name)) continue;
      ASSERT_FALSE(open.empty()) << tag;
      EXPECT_EQ(open.back(), name);
      open.pop_back();
    } else if (tag[0] == '<' && tag.back() != '/') {
      open.push_back(tag.substr(1));
    }
  }
  EXPECT_LE(open.size(), 2u) << html_test::Join(open);
  // Embedded style sheets: one rule per selector.
  std::vector<std::string> written;
  for (const std::string& sheet : reader->collected) {
    if (sheet.find('{') == std::string::npos) continue;
    std::vector<std::string> selectors;
    CollectSelectors(sheet, selectors);
    TZqCSSParser parser = css_test::MakeParser();
    parser.SetAsString(Utf8Decode(sheet));
    int32_t rules = 0;
    std::vector<std::string> names;
    for (int32_t i = 0; i < parser.StyleCount(); ++i) {
      if (parser.GetAStyle(i)->IsComment) continue;
      ++rules;
      names.push_back(Utf8Encode(parser.GetAStyle(i)->Name()));
    }
    EXPECT_EQ(rules, static_cast<int32_t>(selectors.size()))
        << html_test::Join(names, "|") << "\n" << html_test::Join(selectors, "|");
    for (const std::string& selector : selectors) {
      EXPECT_TRUE(std::find(names.begin(), names.end(), selector) != names.end())
          << selector << " among " << html_test::Join(names, "|");
    }
    written.push_back(Utf8Encode(parser.AsString()));
  }
  EXPECT_EQ(css_test::CheckWithTinycss2(written, std::string("peers_") + GetParam()), "");
}

// Every truncation of the files reads without a fault and keeps the text
// before the cut.
TEST_P(HTMLPeers, EveryTruncationReads) {
  const std::string bytes = Fixture(GetParam());
  Read(bytes);
  const std::string whole = Text();
  const size_t step = std::max<size_t>(1, bytes.size() / 400);
  for (size_t n = 0; n < bytes.size(); n += step) {
    SCOPED_TRACE(n);
    ASSERT_NE(Read(bytes.substr(0, n)), nullptr);
    const std::string part = Text();
    // What was read of a prefix is where the whole has it, up to the last
    // few characters the cut may change.
    const size_t keep = part.size() > 8 ? part.size() - 8 : 0;
    EXPECT_EQ(whole.compare(0, keep, part, 0, keep), 0) << part;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HTMLPeers,
                         ::testing::Values("tables.html", "sample.pandoc.html", "sample.lo.html",
                                           "tables.lo.html"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& ch : name) {
                             if (ch == '.') ch = '_';
                           }
                           return name;
                         });

// The tables of a block as rows of cells: "[" rows "]", each row "("
// cells ")", a cell as its words (nested tables after them), merged cells
// as "+c" or "+r". Paragraphs outside tables give nothing.
void TableShapeOf(const TParagraph* first, std::string& out);

std::string Words(const UnicodeString& text) {
  std::string out;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) out += (out.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char16_t ch : text) {
    if (ch > 32 && ch != 0xA0) {
      word += Utf8Encode(std::u16string(1, ch));
    } else {
      flush();
    }
  }
  flush();
  return out;
}

void CellShape(const TParagraph* cell, std::string& out) {
  if (cell->prop.Contains(paprColMerge)) {
    out += "+c";
    return;
  }
  if (cell->prop.Contains(paprRowMerge)) {
    out += "+r";
    return;
  }
  std::string text = Words(cell->WideText());
  std::string nested;
  for (const TParagraph* c = cell->ChildPar(); c != nullptr; c = c->NextPar()) {
    if (c->ParagraphType() == zqIsTable) {
      TableShapeOf(c, nested);
      continue;
    }
    const std::string w = Words(c->WideText());
    if (!w.empty()) text += (text.empty() ? "" : " ") + w;
    for (const TParagraph* g = c->ChildPar(); g != nullptr; g = g->NextPar()) {
      if (g->ParagraphType() == zqIsTable) TableShapeOf(g, nested);
    }
  }
  out += text + nested;
}

void TableShapeOf(const TParagraph* first, std::string& out) {
  for (const TParagraph* p = first; p != nullptr; p = p->NextPar()) {
    if (p->ParagraphType() != zqIsTable) {
      if (p->ChildPar() != nullptr) TableShapeOf(p->ChildPar(), out);
      continue;
    }
    out += "[";
    for (const TParagraph* row = p->ChildPar(); row != nullptr; row = row->NextPar()) {
      out += "(";
      bool firstCell = true;
      for (const TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
        if (!firstCell) out += ",";
        firstCell = false;
        CellShape(cell, out);
      }
      out += ")";
    }
    out += "]";
  }
}

std::string PeerTableShape(const TZqRTFDataBlock* block) {
  std::string out;
  if (block != nullptr) TableShapeOf(block->_FFirstPar(), out);
  return out;
}

std::string AllWords(const TZqRTFDataBlock* block) {
  std::string out;
  for (const TParagraph* p = block != nullptr ? block->_FFirstPar() : nullptr; p != nullptr;
       p = p->Next()) {
    const std::string w = Words(p->WideText());
    if (!w.empty()) out += (out.empty() ? "" : " ") + w;
  }
  return out;
}

std::string WithoutColumnMerges(std::string shape) {
  for (size_t at; (at = shape.find(",+c")) != std::string::npos;) shape.erase(at, 3);
  return shape;
}

// Runs of letters (any character past ASCII counts as one, except marks
// that stand for notes).
std::vector<std::string> LetterWords(const std::string& text) {
  std::vector<std::string> words;
  const UnicodeString wide = Utf8Decode(text);
  UnicodeString word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(Utf8Encode(word));
    word.clear();
  };
  for (char16_t ch : wide) {
    const bool letter = (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') ||
                        (ch > 127 && ch != 0xA0 && ch != 0x21A9 && ch != 0xFE0E && ch != 0xFE0F);
    if (letter) {
      word += ch;
    } else {
      flush();
    }
  }
  flush();
  return words;
}

class HTMLPeerStructure : public HTMLDocument {};

TEST_F(HTMLPeerStructure, TablesLoadWhole) {
  ASSERT_NE(Read(Fixture("tables.html")), nullptr);
  EXPECT_EQ(PeerTableShape(loaded),
            "[(Merged header,+c,Third)(Spans two rows,b1,c1)(+r,b2,c2)]"
            "[(Outer 1,[(Inner A,Inner B)])(Right,Shaded)]")
      << Shape();
  EXPECT_NE(Par("Table forms"), nullptr);
  EXPECT_NE(Par("Between tables."), nullptr);
  TParagraph* header = Par("Merged header");
  ASSERT_NE(header, nullptr);
  EXPECT_TRUE(header->prop.Contains(paprIsHeader));
  TParagraph* right = Par("Right");
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(ParValue(right, ZqAT_Alignment), 2);
  TParagraph* shaded = Par("Shaded");
  ASSERT_NE(shaded, nullptr);
  EXPECT_TRUE(shaded->AHasAttrib(ZqAT_BGColor));
  // "Between tables." stands between the two tables.
  TParagraph* between = Par("Between tables.");
  ASSERT_NE(between, nullptr);
  EXPECT_EQ(between->ParentPar(), nullptr);
  ASSERT_NE(between->PrevPar(), nullptr);
  EXPECT_EQ(between->PrevPar()->ParagraphType(), zqIsTable);
  ASSERT_NE(between->NextPar(), nullptr);
  EXPECT_EQ(between->NextPar()->ParagraphType(), zqIsTable);
  // The centred paragraph with its runs: bold, italic, underlined, and
  // spans that carry red and Courier New.
  TParagraph* centred = nullptr;
  for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next()) {
    if (Utf8Encode(p->WideText()).rfind("Centred paragraph", 0) == 0) centred = p;
  }
  ASSERT_NE(centred, nullptr) << Text();
  EXPECT_EQ(ParValue(centred, ZqAT_Alignment), 1);
  const std::string text = Utf8Encode(centred->WideText());
  auto at = [&](const char* word) { return static_cast<int32_t>(text.find(word)); };
  EXPECT_TRUE(StyleOn(centred, at("bold"), afsBold));
  EXPECT_TRUE(StyleOn(centred, at("italic"), afsItalic));
  EXPECT_TRUE(StyleOn(centred, at("underline"), afsUnderline));
  EXPECT_FALSE(StyleOn(centred, at("text"), afsBold));
  std::vector<std::string> spanStyles;
  for (int32_t i = 0; i < centred->CharCount; ++i) {
    if (!centred->IsCharObject(i)) continue;
    TZqTextObj* obj = centred->GetObjectRef(i);
    if (obj->ObjType() == zqobjSPANStyle && obj->IsStartTag()) {
      spanStyles.push_back(Utf8Encode(obj->Source()));
      EXPECT_NE(obj->Style(), nullptr);
    }
  }
  EXPECT_EQ(html_test::Join(spanStyles, "|"), "color:#c00000|font-family:'Courier New'");
  // Read with spans as formatting, the runs carry colour and font.
  ASSERT_NE(Read(Fixture("tables.html"), u"HTML-nospanobjects"), nullptr);
  for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next()) {
    if (Utf8Encode(p->WideText()).rfind("Centred paragraph", 0) == 0) centred = p;
  }
  const std::string plain = Utf8Encode(centred->WideText());
  EXPECT_NE(CharValue(centred, static_cast<int32_t>(plain.find(" red ") + 1), ZqAT_CharColor), -1);
  EXPECT_NE(CharValue(centred, static_cast<int32_t>(plain.find("mono")), ZqAT_CharFont), -1);
}

// Pages another program wrote hold the tables and words that the RTF the
// same program wrote from the same source holds.
TEST_F(HTMLPeerStructure, SameShapesAsTheRTFOfTheSameProgram) {
  struct Case {
    const char* html;
    const char* rtf;
  };
  const Case cases[] = {{"tables.lo.html", "tables.lo.rtf"},
                        {"sample.lo.html", "sample.lo.rtf"},
                        {"sample.pandoc.html", "sample.pandoc.rtf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    ASSERT_NE(Read(Fixture(c.html), u"HTML-utf8"), nullptr);
    const std::string htmlShape = WithoutColumnMerges(PeerTableShape(loaded));
    const std::vector<std::string> htmlWords = LetterWords(AllWords(loaded));
    std::ifstream in(std::string(ZQ_TEST_DATA_DIR) + "/rtf/peers/" + c.rtf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TZqRTFProps props;
    TZqRTFDataCollectionBase rtf(&props);
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    ASSERT_TRUE(rtf.LoadFromStream(stream, u"RTF", false));
    const TZqRTFDataBlock* body = rtf.Get(zqIsBody, zqraOnAllPages, u"");
    // RTF keeps a cell spanning columns as one wider cell, HTML adds
    // merged cells: the shapes compare without those.
    EXPECT_EQ(htmlShape, WithoutColumnMerges(PeerTableShape(body)));
    // The words of the RTF (footnotes in blocks of their own) all stand
    // in the page, in order; the page may add what RTF leaves out (the
    // caption under a picture).
    std::string rtfText;
    for (int32_t i = 0; i < rtf.Count(); ++i) rtfText += " " + AllWords(rtf.GetItem(i));
    size_t at = 0;
    std::vector<std::string> extra;
    for (const std::string& word : LetterWords(rtfText)) {
      size_t found = at;
      while (found < htmlWords.size() && htmlWords[found] != word) ++found;
      ASSERT_LT(found, htmlWords.size()) << "missing or out of order: " << word;
      for (size_t k = at; k < found; ++k) extra.push_back(htmlWords[k]);
      at = found + 1;
    }
    for (size_t k = at; k < htmlWords.size(); ++k) extra.push_back(htmlWords[k]);
    EXPECT_LE(extra.size(), 1u) << html_test::Join(extra);
  }
}

// The picture of a LibreOffice page loads from the file beside it.
TEST_F(HTMLPeerStructure, PictureBesideThePageLoads) {
  ASSERT_NE(Read(Fixture("sample.lo.html"), u"HTML-utf8", 0,
                 [](html_test::RecordingReader& r) {
                   r.FLoadPath = Utf8Decode(std::string(ZQ_TEST_DATA_DIR) + "/html/peers/");
                 }),
            nullptr);
  int32_t loadedImages = 0;
  for (TParagraph* p = FirstPar(); p != nullptr; p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (p->IsCharObject(i) && p->GetObjectRef(i)->ObjType() == zqobjImage &&
          p->GetObjectRef(i)->ObjRef() != nullptr) {
        ++loadedImages;
      }
    }
  }
  EXPECT_EQ(loadedImages, 1);
}

}  // namespace
