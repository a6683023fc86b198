// A linked picture whose file is not there: every reader keeps an image
// object that names the file and holds no picture, at a size the page can
// show (the painter frames it as missing), and the load goes on. What our
// writers make of such a placeholder reads back the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqTextObj.h"
#include "tests/formats/docx_reader_support.h"
#include "tests/formats/formats_test_support.h"

namespace {

// The image objects of the body's paragraphs and of their cells, in text
// order.
void CollectImages(TParagraph* first, std::vector<TZqTextObj*>& out) {
  for (TParagraph* p = first; p != nullptr; p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (!p->IsCharObject(i)) continue;
      TZqTextObj* obj = p->GetObjectRef(i);
      if (obj != nullptr && obj->ObjType() == zqobjImage) out.push_back(obj);
    }
    CollectImages(p->ChildPar(), out);
  }
}

class LinkedPictures : public formats_test::FormatDocument {
protected:
  void SetUp() override {
    FFolder = formats_test::ScratchFolder("linked_pictures");
    std::filesystem::remove(std::filesystem::path(FFolder) / "pics" / "missing.png");
  }

  // Writes the bytes beside where the picture would be and loads them as
  // the user opens a file.
  bool LoadFile(const std::string& bytes, const std::string& extension,
                const UnicodeString& format) {
    const std::filesystem::path file = std::filesystem::path(FFolder) / ("doc." + extension);
    std::ofstream(file, std::ios::binary) << bytes;
    return doc.LoadFromFile(Utf8Decode(file.string()), format, false);
  }

  std::vector<TZqTextObj*> Images() {
    std::vector<TZqTextObj*> out;
    CollectImages(Body()->_FFirstPar(), out);
    return out;
  }

  // The one placeholder the file gave, with the text around it.
  void ExpectPlaceholder(const char* what) {
    SCOPED_TRACE(what);
    const std::vector<TZqTextObj*> images = Images();
    ASSERT_EQ(images.size(), 1u);
    TZqTextObj* image = images[0];
    EXPECT_EQ(Utf8Encode(image->Source()), "pics/missing.png");
    EXPECT_EQ(image->ObjRef(), nullptr);
    EXPECT_GT(image->Width(), 0);
    EXPECT_GT(image->Height(), 0);
    std::string text;
    for (const UnicodeString& line : Lines()) text += Utf8Encode(line);
    EXPECT_NE(text.find("Before"), std::string::npos) << text;
    EXPECT_NE(text.find("after"), std::string::npos) << text;
  }

  std::string FFolder;
};

// The forms other programs write a linked picture in.
TEST_F(LinkedPictures, EachReaderKeepsAPlaceholderOfAMissingFile) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Extension;
    const char16_t* Format;
  };
  const TCase cases[] = {
      {"RTF field", "{\\rtf1\\ansi Before {\\field{\\*\\fldinst INCLUDEPICTURE "
                    "\"pics/missing.png\" \\\\* MERGEFORMAT}{\\fldrslt }} after\\par}",
       "rtf", u"RTF"},
      {"RTF field with a size", "{\\rtf1\\ansi Before {\\field{\\*\\fldinst INCLUDEPICTURE "
                                "\"pics/missing.png\" \\\\d \\\\w600 \\\\h300}{\\fldrslt }} after\\par}",
       "rtf", u"RTF"},
      {"HTML", "<html><body><p>Before <img src=\"pics/missing.png\"> after</p></body></html>",
       "htm", u"HTML"},
      {"XML", "<body><p>Before <object class=\"image\" src=\"pics/missing.png\" width=\"96\" "
              "height=\"48\"/> after</p></body>",
       "xml", u"XML"},
  };
  for (const TCase& c : cases) {
    ASSERT_TRUE(LoadFile(c.Bytes, c.Extension, c.Format)) << c.Name;
    ExpectPlaceholder(c.Name);
  }
}

// A picture the package links to rather than holds.
TEST_F(LinkedPictures, ADocxPictureLinkedOutsideThePackage) {
  std::vector<std::pair<std::string, std::string>> members;
  members.emplace_back("[Content_Types].xml", docx_test::ContentTypes());
  members.emplace_back(
      "word/_rels/document.xml.rels",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId7\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
      "Target=\"pics/missing.png\" TargetMode=\"External\"/></Relationships>");
  members.emplace_back(
      "word/document.xml",
      docx_test::DocumentXML(
          "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r><w:r><w:drawing>"
          "<wp:inline><wp:docPr id=\"1\" name=\"P\"/><a:graphic><a:graphicData "
          "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
          "<pic:pic><pic:blipFill><a:blip r:link=\"rId7\"/></pic:blipFill>"
          "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" cy=\"457200\"/>"
          "</a:xfrm></pic:spPr></pic:pic>"
          "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>"
          "<w:r><w:t xml:space=\"preserve\"> after</w:t></w:r></w:p>"));
  ASSERT_TRUE(LoadFile(docx_test::Zip(members), "docx", u"DOCX"));
  ExpectPlaceholder("DOCX");
  // At the size the drawing gives it.
  const std::vector<TZqTextObj*> images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->Width(), 1440);
  EXPECT_EQ(images[0]->Height(), 720);
}

// The placeholder saved in each of our formats and opened again.
TEST_F(LinkedPictures, APlaceholderSavedReadsBackAsOne) {
  struct TCase {
    const char16_t* Format;
    const char* Extension;
  };
  const TCase cases[] = {{u"RTF", "rtf"}, {u"QVX", "qvx"}, {u"HTML", "htm"},
                         {u"DOCX", "docx"}};
  for (const TCase& c : cases) {
    const std::string name = Utf8Encode(c.Format);
    ASSERT_TRUE(LoadFile("<p>Before <img src=\"pics/missing.png\"> after</p>", "htm", u"HTML"));
    const std::string saved = Save(c.Format);
    ASSERT_TRUE(LoadFile(saved, c.Extension, c.Format)) << name;
    ExpectPlaceholder(name.c_str());
  }
}

}  // namespace
