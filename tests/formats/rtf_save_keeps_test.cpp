// What a save keeps that a load gave: pictures (linked or embedded), the
// style of each paragraph of a table cell, a run's size from its character
// style. Each file is loaded, saved and loaded twice: what the first load
// gives, every later load gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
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

}  // namespace
