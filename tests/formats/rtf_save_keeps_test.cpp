// What a save keeps that a load gave: pictures (linked or embedded), the
// style of each paragraph of a table cell, a run's size from its character
// style, the headers of sections a table starts. Each file is loaded,
// saved and loaded twice: what the first load gives, every later load
// gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "tests/formats/document_text.h"
#include "tests/formats/rtf_test_support.h"

namespace {

std::string FuzzFile(const std::string& name) {
  return rtf_test::ReadFile(rtf_test::DataPath("fuzz-11/" + name));
}

class RTFSaveKeeps : public rtf_test::RTFDocument {
protected:
  // The name of a style number ("" for none).
  std::string StyleName(int32_t nr) {
    if (nr == 0) return "";
    TZqRTFStyleElement* style = doc.RTFProps()->ParStyles()->GetStyle(nr);
    return style == nullptr ? "?" + std::to_string(nr) : Utf8Encode(style->Name());
  }
  // One line per paragraph in tree order: depth, kind, text, the style's
  // name; pictures by source and whether they hold their data.
  std::string Described() {
    std::string out;
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      int depth = 0;
      for (TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) ++depth;
      out += std::to_string(depth) + "." + std::to_string(p->ParagraphType()) + " ";
      std::u16string text;
      for (int32_t i = 0; i < p->CharCount; ++i) {
        if (!p->IsCharObject(i)) {
          text.push_back(p->CharItem[static_cast<size_t>(i)]);
          continue;
        }
        TZqTextObj* obj = p->GetObjectRef(i);
        if (obj != nullptr && obj->ObjType() == zqobjImage) {
          const bool data = obj->ObjRef() != nullptr && obj->ObjRef()->HasPicture();
          text += u"<picture '" + obj->Source() + (data ? u"' with data>" : u"' without data>");
        } else {
          text += u"<object>";
        }
      }
      out += Utf8Encode(text);
      if (p->BaseStyleNr() != 0) out += " [" + StyleName(p->BaseStyleNr()) + "]";
      out += "\n";
    }
    return out;
  }
  // The size a character shows: its own, or its character style's.
  int32_t ShownSize(TParagraph* par, int32_t index) {
    const TZqCharAttr ca = CharAt(par, index);
    if (ca.Has(ZqAT_CharFontSize)) return ca.Value(ZqAT_CharFontSize);
    if (!ca.Has(ZqAT_CharStyleSheet)) return -1;
    TZqTextStyle* style = doc.RTFProps()->ParStyles()->GetTextStyle(ca.Value(ZqAT_CharStyleSheet));
    int32_t size = -1;
    if (style != nullptr) style->AGet(ZqAT_CharFontSize, size);
    return size;
  }
};

TEST_F(RTFSaveKeeps, TwoSavesKeepPicturesAndParagraphStyles) {
  struct TCase {
    const char* File;
    std::string Expected;  // after the first load
  };
  const TCase cases[] = {
      // The link's name and source stay the link's: the embedded picture
      // after it keeps its data and takes no source.
      {"linked-picture-then-embedded-picture.rtf",
       "0.0 <picture 'r.png' without data><picture '' with data>\n"},
      // Each paragraph of a cell keeps the style its own \sN gives.
      {"cell-paragraph-styles.rtf",
       "0.6 \n1.7 \n2.0 A [one]\n3.0 B [two]\n3.0 C [three]\n0.0 D [one]\n"},
      {"cell-first-paragraph-style.rtf",
       "0.6 \n1.7 \n2.0 Heading one [ph]\n3.0 plain\n0.0 \n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    ASSERT_TRUE(LoadRTF(FuzzFile(c.File)));
    EXPECT_EQ(Described(), c.Expected);
    for (int save = 1; save <= 2; ++save) {
      const std::string saved = Save(u"RTF");
      SCOPED_TRACE("save " + std::to_string(save) + ":\n" + saved);
      ASSERT_TRUE(LoadRTF(saved));
      EXPECT_EQ(Described(), c.Expected);
    }
  }
}

// A run whose size comes from its character style is written without a
// size of its own that would hide the style's.
TEST_F(RTFSaveKeeps, CharacterStyleSizeSurvivesTheSave) {
  ASSERT_TRUE(LoadRTF(FuzzFile("character-style-size.rtf")));
  ASSERT_EQ(Joined(), "big small");
  const int32_t big = ShownSize(Par(0), 0);
  EXPECT_EQ(big, 2000);
  for (int save = 1; save <= 2; ++save) {
    const std::string saved = Save(u"RTF");
    SCOPED_TRACE("save " + std::to_string(save) + ":\n" + saved);
    ASSERT_TRUE(LoadRTF(saved));
    ASSERT_EQ(Joined(), "big small");
    EXPECT_EQ(ShownSize(Par(0), 0), big);
  }
}

// The whole text (every block, headers and footers included) of a file as
// a fresh document loads it, and of what our writer makes of it, twice.
std::vector<std::string> TextsOfTwoSaves(const std::string& bytes) {
  std::vector<std::string> texts;
  std::string file = bytes;
  for (int load = 0; load < 3; ++load) {
    TZqRTFProps props;
    TZqRTFDataCollectionBase doc(&props);
    TMemoryStream in;
    in.Write(file.data(), static_cast<int64_t>(file.size()));
    in.SetPosition(0);
    if (!doc.LoadFromStream(in, u"RTF", false)) break;
    texts.push_back(document_text::DocumentText(doc));
    TMemoryStream out;
    if (!doc.SaveToStream(out, u"RTF")) break;
    file = formats_test::StreamBytes(out);
  }
  return texts;
}

// A section break read where the paragraph before it still took text
// (inside \info), then a page break word, left an empty paragraph starting
// that section; a table made that paragraph its own, and a second break
// before the table's first row or in it gave the second section to that
// row. The first section held no text, but its header was kept, and our
// file, which says both breaks before the first row, lost it on the next
// load. The later break now takes the table, as it does after two breaks
// with nothing between them: the earlier section's header is set aside on
// every load.
TEST(RTFSaveKeepsText, EmptySectionBeforeATableRowGivesTheSameText) {
  const char* const files[] = {"section-break-before-table-row.rtf",
                               "section-break-in-first-table-row.rtf"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::vector<std::string> texts = TextsOfTwoSaves(FuzzFile(file));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find("block 1 0 \n0.0|second|\n"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0].find("|first|"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(texts[2], texts[0]);
  }
}

}  // namespace
