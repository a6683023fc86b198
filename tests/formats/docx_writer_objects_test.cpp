// The inline objects of our DOCX: pictures stored once with drawings of
// their own, anchors and wrapping, text boxes, bookmarks, hyperlink targets,
// fields with our own switch, symbols, horizontal lines, footnotes, report
// band fields, and texts that XML forbids.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/rtl/strutils.h"
#include "source/model/ZqOTextBox.h"
#include "source/model/ZqObject.h"
#include "tests/formats/docx_reader_support.h"
#include "tests/formats/docx_saved_package.h"
#include "tests/model/embedded_test_support.h"

namespace docx_writer_objects {

using docx_saved::Between;
using docx_saved::Count;

// Each test builds content in the fixture's document with these builders, saves it through the
// writer, unpacks the package and looks for literal markup in its parts. Tests that run a table of
// cases make a FreshDocument for each case and call the writer themselves, because the fixture has
// one document, paragraphs would pile up in it, and SavedMembers saves that document. Where the
// reader matters too, the saved bytes are loaded into a second document and its objects are
// counted or searched.
class DocxWriterObjects : public docx_saved::DocxWriterDocument {
protected:
  // A PNG picture of 1440 x 720 twips at the end of a paragraph.
  TZqTextObj* Picture(TParagraph* par) {
    // Returns the inline object, not the picture it refers to, so callers can go on to set anchor,
    // wrap or a second placement. The tests count on the size: at 635 EMU per twip, 1440 x 720
    // twips become the extent 914400 x 457200.
    TZqTextObj* image = par->AppendNewObject(zqobjImage, 0);
    TMemoryStream png;
    embedded_test::Fill(png, embedded_test::PngBytes());
    EXPECT_TRUE(image->LoadObjFromStream(u"PNG", &png, &doc));
    image->SetWidth(1440);
    image->SetHeight(720);
    return image;
  }
  // The same embedded picture placed once more.
  TZqTextObj* PlaceAgain(TParagraph* par, TZqTextObj* picture) {
    TZqTextObj* again = par->AppendNewObject(zqobjImage, 0);
    // Both inline objects point at one embedded object instead of loading the bytes a second time.
    // This sharing is what lets a test expect a single stored image. The size belongs to the
    // placement, so this one can be 720 wide while the first is 1440.
    again->SetObjRef(picture->ObjRef());
    again->SetWidth(720);
    again->SetHeight(720);
    return again;
  }
  // A text box holding one paragraph of text.
  TZqTextObj* TextBox(TParagraph* par, std::u16string_view text) {
    TZqTextObj* obj = par->AppendNewObject(zqobjImage, 0);
    // The box is created for the document and holds no text itself: its text lives in a block of
    // the document that is found by the box's name.
    auto box = std::make_unique<TZqORTFTextBox>(&doc);
    box->MakeUniqueName();
    // The name has to be read before release(), which leaves the unique_ptr null. It must also be
    // the name after MakeUniqueName, since the block is looked up by it below.
    const UnicodeString name = box->objname();
    obj->SetObjRef(box.release());
    obj->SetWidth(2880);
    obj->SetHeight(1440);
    // This looks in the fixture's document, so the helper can't serve a FreshDocument; the frame
    // test repeats these steps on its own document for that reason.
    TZqRTFDataBlock* block = doc.Get(zqIsOwnerSelected, zqraNamed, name);
    block->FirstPar()->Insert(0, text, 0);
    return obj;
  }
  // Adds modes to those the object already has rather than replacing them. The paragraph mode is
  // included in every case, so a caller passing only a position mode still gets an anchored
  // object; with the default argument the same mode is included twice, which changes nothing in a
  // set.
  static void Anchor(TZqTextObj* obj, TZqTextObjMode extra = zqobjRelativeToParagraph) {
    TZqTextObjModes m = obj->Mode();
    m.Include(zqobjRelativeToParagraph);
    m.Include(extra);
    obj->SetMode(m);
  }
  // A footnote object whose block holds text.
  TZqTextObj* Footnote(TParagraph* par, const UnicodeString& name, std::u16string_view text) {
    // The inline object and the footnote block are tied together only by sharing a name. An object
    // whose name has no block produces no footnote at all, as
    // AFootnoteWithoutItsBlockWritesNothing checks.
    TZqTextObj* obj = Object(par, zqobjFootnote, name);
    TZqRTFDataBlock* note = doc.Append(zqIsFootnote, zqraOnAllPages, name);
    note->FirstPar()->Insert(0, text, 0);
    return obj;
  }
  std::string MemberLike(const std::map<std::string, std::string>& members,
                         const std::string& prefix) {
    // The map is sorted by name, so with several matches the first in name order wins. The result
    // is an empty string when nothing matches, and callers have to test for that before using it
    // with at().
    for (const auto& [name, bytes] : members) {
      if (name.rfind(prefix, 0) == 0) return name;
    }
    return std::string();
  }
};

// Three numberings are checked side by side: the relationship id is shared by both drawings (id0),
// while wp:docPr counts drawings from 1 and pic:cNvPr counts them from 0.
TEST_F(DocxWriterObjects, APictureUsedTwiceIsStoredOnceAndEachDrawingHasItsOwnId) {
  TParagraph* par = Par(u"pictures ");
  TZqTextObj* first = Picture(par);
  PlaceAgain(Par(u"again "), first);
  const auto members = SavedMembers();
  int images = 0;
  for (const auto& [name, bytes] : members) images += name.rfind("word/img/", 0) == 0 ? 1 : 0;
  EXPECT_EQ(images, 1);
  // Fatal on purpose: at() on the next line would throw if the member were missing.
  ASSERT_EQ(members.count("word/img/img_id0.png"), 1u);
  // A PNG file starts with one non-text byte followed by the letters PNG, so characters 1 to 3
  // show that the picture bytes were stored as they are.
  EXPECT_EQ(members.at("word/img/img_id0.png").substr(1, 3), "PNG");
  const std::string body = members.at("word/document.xml");
  EXPECT_EQ(Count(body, "<a:blip r:embed=\"id0\"/>"), 2u) << body;
  // The closing quote and the space are part of the search text, so an id such as 10 or 12 can't
  // be counted as 1.
  EXPECT_EQ(Count(body, "<wp:docPr id=\"1\" "), 1u) << body;
  EXPECT_EQ(Count(body, "<wp:docPr id=\"2\" "), 1u) << body;
  EXPECT_NE(body.find("<pic:cNvPr id=\"0\" "), std::string::npos);
  EXPECT_NE(body.find("<pic:cNvPr id=\"1\" "), std::string::npos);
  EXPECT_NE(body.find("<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
                      "<wp:extent cx=\"914400\" cy=\"457200\" />"),
            std::string::npos);
  const std::string rels = members.at("word/_rels/document.xml.rels");
  EXPECT_EQ(Count(rels, "Id=\"id0\""), 1u) << rels;
  EXPECT_NE(rels.find("<Relationship Id=\"id0\" Type=\"http://schemas.openxmlformats.org/"
                      "officeDocument/2006/relationships/image\" Target=\"img/img_id0.png\"/>"),
            std::string::npos)
      << rels;
  EXPECT_NE(members.at("[Content_Types].xml").find("Extension=\"png\""), std::string::npos);
}

TEST_F(DocxWriterObjects, PicturesReadBackThroughOurReader) {
  TParagraph* par = Par(u"pictures ");
  TZqTextObj* first = Picture(par);
  PlaceAgain(Par(u"again "), first);
  docx_test::FreshDocument back;
  ASSERT_EQ(docx_test::LoadInto(back.doc, SaveDocx(), u"DOCX"), "");
  int pictures = 0;
  // Walks the body paragraph by paragraph and character by character, because inline objects
  // occupy character positions; GetObjectRef is asked only where IsCharObject says there is one.
  for (TParagraph* p = back.doc.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar(); p != nullptr;
       p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      TZqTextObj* obj = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
      if (obj == nullptr || obj->ObjType() != zqobjImage || obj->ObjRef() == nullptr) continue;
      ++pictures;
      // Height is the dimension both placements share, 720 twips, so one check fits either of
      // them; their widths differ, 1440 and 720. The value has gone from twips to EMU and back,
      // 720 to 457200 to 720.
      EXPECT_EQ(obj->Height(), 720);
    }
  }
  EXPECT_EQ(pictures, 2);
}

TEST_F(DocxWriterObjects, AnEmptyPictureIsLeftOutAndTakesNoId) {
  TParagraph* par = Par(u"x");
  TZqTextObj* empty = par->AppendNewObject(zqobjImage, 0);
  TMemoryStream nothing;
  // The stream holds no bytes and the result of the load is not checked, since what counts is how
  // the writer treats an object without picture data.
  empty->LoadObjFromStream(u"PNG", &nothing, &doc);
  Picture(par);
  const std::string body = DocumentPart();
  // The checks apply when the load has left an object attached. That object must then use up no
  // number: the real picture after it still gets id0, and there is exactly one drawing.
  if (empty->ObjRef() != nullptr) {
    EXPECT_EQ(Count(body, "<w:drawing>"), 1u) << body;
    EXPECT_NE(body.find("r:embed=\"id0\""), std::string::npos);
  }
}

// Text boxes and pictures draw from the same numbering. The box comes first and uses up id0 and
// docPr 1, so the picture behind it becomes id1 with docPr 2 and is stored as img_id1.png,
// although it is the only image in the package.
TEST_F(DocxWriterObjects, ATextBoxTakesTheFirstEntry) {
  TParagraph* par = Par(u"box ");
  TextBox(par, u"inside the box");
  Picture(par);
  const auto members = SavedMembers();
  const std::string body = members.at("word/document.xml");
  EXPECT_NE(body.find("<a:blip r:embed=\"id1\"/>"), std::string::npos) << body;
  EXPECT_NE(body.find("<wp:docPr id=\"2\" "), std::string::npos) << body;
  EXPECT_EQ(members.count("word/img/img_id1.png"), 1u);
  EXPECT_NE(body.find("<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:r><w:drawing>"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("<w:txbxContent><w:p>"), std::string::npos) << body;
  // The fallback branch, for programs that don't know the wps shapes, carries only the text of the
  // box as an ordinary run.
  EXPECT_NE(body.find("</mc:Choice><mc:Fallback><w:r><w:t xml:space=\"preserve\">inside the box"
                      "</w:t></w:r></mc:Fallback></mc:AlternateContent>"),
            std::string::npos)
      << body;
  // Our reader finds the box with its text.
  docx_test::FreshDocument back;
  ASSERT_EQ(docx_test::LoadInto(back.doc, SaveDocx(), u"DOCX"), "");
  bool found = false;
  // Looks through every block of the loaded document instead of asking by name, so the test
  // doesn't depend on the name the reader gives the box.
  for (int32_t i = 0; i < back.doc.Count(); ++i) {
    TZqRTFDataBlock* block = back.doc.GetItem(i);
    if (block->Kind() != zqIsOwnerSelected) continue;
    for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
      found = found || p->WideText().find(u"inside the box") != std::u16string::npos;
    }
  }
  EXPECT_TRUE(found);
}

// The frame flags add up to one line width in EMU: fine gives 9525, 1pt gives 19050 and 2pt gives
// 9525. Fine with 1pt is therefore 9525 + 19050 = 28575, and all three together are 38100. Without
// a flag the width is 0 and the line has no fill instead of solid black.
TEST_F(DocxWriterObjects, TextBoxLinesAndFills) {
  struct Case {
    bool fine, one, two;
    int width;
  };
  const Case cases[] = {{false, false, false, 0},    {true, false, false, 9525},
                        {false, true, false, 19050}, {false, false, true, 9525},
                        {true, true, false, 28575},  {true, false, true, 19050},
                        {false, true, true, 28575},  {true, true, true, 38100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fine) + std::to_string(c.one) + std::to_string(c.two));
    docx_test::FreshDocument fresh;
    TParagraph* par = fresh.doc.Get(zqIsBody, zqraOnAllPages, u"")->AppendNewPar(true);
    TZqTextObj* obj = par->AppendNewObject(zqobjImage, 0);
    auto box = std::make_unique<TZqORTFTextBox>(&fresh.doc);
    box->MakeUniqueName();
    const UnicodeString name = box->objname();
    obj->SetObjRef(box.release());
    fresh.doc.Get(zqIsOwnerSelected, zqraNamed, name)->FirstPar()->Insert(0, u"t", 0);
    TZqTextObjFrames f;
    if (c.fine) f.Include(zqframeFine);
    if (c.one) f.Include(zqframe1pt);
    if (c.two) f.Include(zqframe2pt);
    obj->SetFrame(f);
    TZqDOCXWriter writer(&fresh.doc);
    TMemoryStream stream;
    ASSERT_TRUE(writer.WriteText(stream, fresh.doc.Get(zqIsBody, zqraOnAllPages, u""), 0, 0,
                                 nullptr, nullptr));
    const std::string body =
        docx_saved::Members(formats_test::StreamBytes(stream))["word/document.xml"];
    const std::string ln = Between(body, "<a:ln ", "</a:ln>");
    // rfind with position 0 matches only at the very start of the string, so this is a prefix
    // test. If the line element is missing, Between returns an empty string and the check fails.
    EXPECT_EQ(ln.rfind("<a:ln w=\"" + std::to_string(c.width) + "\">", 0), 0u) << ln;
    const bool any = c.fine || c.one || c.two;
    EXPECT_EQ(
        ln.find("<a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill>") != std::string::npos, any)
        << ln;
    EXPECT_EQ(ln.find("<a:noFill/>") != std::string::npos, !any) << ln;
  }
}

// Each row changes one setting and names the one piece of markup it must lead to. The vertical
// offset is the same in all rows, 1000 twips x 635 = 635000 EMU, and a single row checks it.
TEST_F(DocxWriterObjects, AnchorsPositionsAndWrapping) {
  struct Case {
    const char* what;
    TZqTextObjMode mode;
    int32_t x;
    TTextObjWrap wrap;
    std::string expected;
  };
  // A negative x is raised to 0, and 1440 twips become 914400 EMU. Right and center alignment
  // replace the offset, so their x of 500 must not show up. In the margin the expected offset is
  // 4000, not 500 x 635 = 317500. Automatic wrapping means the largest side, and using the whole
  // line is written the same way as left.
  const Case cases[] = {
      {"negative position", zqobjRelativeToParagraph, -100, zqwrAutomatic,
       "<wp:positionH relativeFrom=\"page\"><wp:posOffset>0</wp:posOffset></wp:positionH>"},
      {"one inch", zqobjRelativeToParagraph, 1440, zqwrAutomatic,
       "<wp:positionH relativeFrom=\"page\"><wp:posOffset>914400</wp:posOffset></wp:positionH>"},
      {"at right", zqobjPositionAtRight, 500, zqwrAutomatic,
       "<wp:positionH relativeFrom=\"page\"><wp:align>right</wp:align></wp:positionH>"},
      {"at center", zqobjPositionAtCenter, 500, zqwrAutomatic,
       "<wp:positionH relativeFrom=\"page\"><wp:align>center</wp:align></wp:positionH>"},
      {"in margin", zqobjPositionInMargin, 500, zqwrAutomatic,
       "<wp:positionH relativeFrom=\"outsideMargin\"><wp:posOffset>4000</wp:posOffset>"},
      {"below the paragraph", zqobjRelativeToParagraph, 0, zqwrAutomatic,
       "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>635000</wp:posOffset>"},
      {"under the text", zqobjObjectUnderText, 0, zqwrAutomatic, " behindDoc=\"1\" "},
      {"largest", zqobjRelativeToParagraph, 0, zqwrAutomatic,
       "<wp:wrapSquare wrapText=\"largest\"/>"},
      {"left", zqobjRelativeToParagraph, 0, zqwrLeft, "<wp:wrapSquare wrapText=\"left\"/>"},
      {"whole line", zqobjRelativeToParagraph, 0, zqwrUseWholeLine,
       "<wp:wrapSquare wrapText=\"left\"/>"},
      {"right", zqobjRelativeToParagraph, 0, zqwrRight, "<wp:wrapSquare wrapText=\"right\"/>"},
      {"none", zqobjRelativeToParagraph, 0, zqwrNone, "<wp:wrapNone/>"},
      {"both", zqobjRelativeToParagraph, 0, zqwrBoth, "<wp:wrapSquare wrapText=\"bothSides\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    docx_test::FreshDocument fresh;
    TParagraph* par = fresh.doc.Get(zqIsBody, zqraOnAllPages, u"")->AppendNewPar(true);
    TZqTextObj* image = par->AppendNewObject(zqobjImage, 0);
    TMemoryStream png;
    embedded_test::Fill(png, embedded_test::PngBytes());
    ASSERT_TRUE(image->LoadObjFromStream(u"PNG", &png, &fresh.doc));
    // The mode has to be set for the position and wrapping to be written at all: without it the
    // picture would come out as wp:inline, as in the first test, which has neither.
    Anchor(image, c.mode);
    image->_SetRelXUntranslated(c.x);
    image->_SetRelYUntranslated(1000);
    image->SetWrap(c.wrap);
    TZqDOCXWriter writer(&fresh.doc);
    TMemoryStream stream;
    ASSERT_TRUE(writer.WriteText(stream, fresh.doc.Get(zqIsBody, zqraOnAllPages, u""), 0, 0,
                                 nullptr, nullptr));
    const std::string body =
        docx_saved::Members(formats_test::StreamBytes(stream))["word/document.xml"];
    EXPECT_NE(body.find(c.expected), std::string::npos) << body;
    EXPECT_NE(body.find("<wp:anchor allowOverlap=\"1\" "), std::string::npos);
  }
}

TEST_F(DocxWriterObjects, AFooterPictureIsNotWrappedAndItsRelationshipIsInBothParts) {
  Par(u"body");
  TZqRTFDataBlock* footer = doc.Get(zqIsFooter, zqraOnAllPages, u"");
  TParagraph* par = ParIn(footer, u"footer ");
  TZqTextObj* image = Picture(par);
  // Anchoring and then asking for wrapping on both sides makes the check meaningful: the footer
  // must show wrapNone although the object says otherwise.
  Anchor(image);
  image->SetWrap(zqwrBoth);
  const auto members = SavedMembers();
  const std::string footerPart = MemberLike(members, "word/footer");
  ASSERT_FALSE(footerPart.empty());
  const std::string ftr = members.at(footerPart);
  EXPECT_NE(ftr.find("<wp:wrapNone/>"), std::string::npos) << ftr;
  EXPECT_EQ(ftr.find("wrapSquare"), std::string::npos) << ftr;
  // Dropping the five characters of "word/" turns a name like word/footer1.xml into
  // word/_rels/footer1.xml.rels, the place where a package keeps the relationships of that part.
  const std::string partRels = "word/_rels/" + footerPart.substr(5) + ".rels";
  ASSERT_EQ(members.count(partRels), 1u);
  // Relationship ids are resolved within the part that uses them, so the footer needs its own
  // entry for id0; the writer lists the picture in the main document's relationships as well.
  EXPECT_EQ(Count(members.at(partRels), "Id=\"id0\""), 1u) << members.at(partRels);
  EXPECT_EQ(Count(members.at("word/_rels/document.xml.rels"), "Id=\"id0\""), 1u);
}

// Bookmark names are cleaned before writing: a leading underscore is dropped and a character that
// isn't allowed becomes x, so _Sec-1 turns into Secx1. Link sources go through a matching cleanup,
// or they would no longer find their bookmark.
TEST_F(DocxWriterObjects, BookmarkNamesAndHyperlinkTargets) {
  TParagraph* par = Par(u"see ");
  TZqTextObj* mark = par->AppendNewObjectPair(zqobjBookmark, u"here", 0);
  TZqTextObj* end = mark->EndTag();
  ASSERT_NE(end, nullptr);
  mark->SetName(u"_Sec-1");
  // The tag becomes the w:id that joins bookmarkStart and bookmarkEnd, so the opening and the
  // closing object must carry the same number.
  mark->SetTag(7);
  end->SetName(u"_Sec-1");
  end->SetTag(7);
  struct Link {
    std::u16string source;
    std::string target;
  };
  const Link links[] = {
      {u"Sec-1", "#Secx1"},
      {u"SECx1", "#Secx1"},
      {u"launch:C:\\docs\\a.txt", "file:C:\\\\docs\\\\a.txt"},
      {u"LAUNCH:x", "file:x"},
      {u"www.example.org", "http://www.example.org"},
      {u"WWW.example.org", "WWW.example.org"},
      {u"https://example.org/?a=1&b=2", "https://example.org/?a=1&amp;b=2"},
  };
  for (const Link& l : links) {
    TZqTextObj* link = Par(u"link ")->AppendNewObjectPair(zqobjHyperlink, u"text", 0);
    link->SetSource(l.source);
  }
  const std::string body = DocumentPart();
  EXPECT_NE(body.find("<w:bookmarkStart w:id=\"7\" w:name=\"Secx1\"/>"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:bookmarkEnd w:id=\"7\"/>"), std::string::npos);
  // If the text were missing, find would return npos, the largest value, and this comparison would
  // still pass; the next one would then fail, so the two together also prove that the text is
  // there.
  EXPECT_LT(body.find("<w:bookmarkStart w:id=\"7\""), body.find(">here<"));
  EXPECT_LT(body.find(">here<"), body.find("<w:bookmarkEnd w:id=\"7\""));
  for (const Link& l : links) {
    EXPECT_NE(body.find("<w:instrText xml:space=\"preserve\">HYPERLINK \"" + l.target +
                        "\"</w:instrText>"),
              std::string::npos)
        << l.target << "\n"
        << body;
  }
}

TEST_F(DocxWriterObjects, ASingleBookmarkIsAnEmptyRange) {
  // A bookmark object without a partner still needs both a start and an end in the markup, so the
  // two are written next to each other with the same id. Both # and | become x, giving xalonex.
  TZqTextObj* mark = Object(Par(u"x"), zqobjBookmark, u"#alone|");
  mark->SetTag(12);
  const std::string body = DocumentPart();
  EXPECT_NE(body.find("<w:bookmarkStart w:id=\"12\" w:name=\"xalonex\"/><w:bookmarkEnd "
                      "w:id=\"12\"/>"),
            std::string::npos)
      << body;
}

TEST_F(DocxWriterObjects, ASingleMergeFieldIsFiveRuns) {
  TZqTextObj* field = Object(Par(u"Dear "), zqobjMergeField, u"Customer");
  // The params are the field's visible result: they land in the text run between separate and end,
  // while the name goes into the instruction.
  field->SetParams(u"Smith");
  const std::string body = DocumentPart();
  EXPECT_NE(
      body.find("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                "<w:r><w:instrText xml:space=\"preserve\">MERGEFIELD Customer</w:instrText></w:r>"
                "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                "<w:r><w:t xml:space=\"preserve\">Smith</w:t></w:r>"
                "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
      std::string::npos)
      << body;
  docx_test::FreshDocument back;
  ASSERT_EQ(docx_test::LoadInto(back.doc, SaveDocx(), u"DOCX"), "");
  bool found = false;
  for (TParagraph* p = back.doc.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar(); p != nullptr;
       p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      TZqTextObj* obj = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
      if (obj != nullptr && obj->ObjType() == zqobjMergeField && obj->Name() == u"Customer") {
        found = true;
      }
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(DocxWriterObjects, LockedFieldsOnlyWithTheOption) {
  Object(Par(u"x"), zqobjMergeField, u"Name");
  // Each DocumentPart call saves the document anew, so the same content is compared with and
  // without the option. SaveDocx puts the option behind the format name, making DOCX-lockfields.
  EXPECT_EQ(DocumentPart().find("fldLock"), std::string::npos);
  EXPECT_NE(
      DocumentPart(u"-lockfields").find("<w:fldChar w:fldCharType=\"begin\" w:fldLock=\"true\"/>"),
      std::string::npos);
}

TEST_F(DocxWriterObjects, APairedSpanStyleCarriesOurOwnSwitch) {
  TZqTextObj* span = Par(u"a ")->AppendNewObjectPair(zqobjSPANStyle, u"styled", 0);
  span->SetName(u"emph");
  span->EndTag()->SetName(u"emph");
  std::string hex;
  // Rebuilds the hex form of the object's settings that the writer puts behind the switch, high
  // half of each byte first. The cast to uint8_t matters where char is signed: a byte above 0x7F
  // would otherwise give a negative index into kHex.
  for (const char ch : span->AGetZqSS(false)) {
    static const char* const kHex = "0123456789abcdef";
    hex += kHex[static_cast<uint8_t>(ch) >> 4];
    hex += kHex[static_cast<uint8_t>(ch) & 15];
  }
  const std::string body = DocumentPart();
  EXPECT_NE(
      body.find("<w:instrText xml:space=\"preserve\">emph \\* QUORVEX " + hex + "</w:instrText>"),
      std::string::npos)
      << body;
  // Begin and separate at the opening object, only the end at the closing.
  EXPECT_EQ(Count(body, "fldCharType=\"begin\""), 1u);
  EXPECT_EQ(Count(body, "fldCharType=\"end\""), 1u);
  EXPECT_LT(body.find("fldCharType=\"separate\""), body.find(">styled<"));
  EXPECT_LT(body.find(">styled<"), body.find("fldCharType=\"end\""));
  docx_test::FreshDocument back;
  ASSERT_EQ(docx_test::LoadInto(back.doc, SaveDocx(), u"DOCX"), "");
  TParagraph* p = back.doc.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar();
  while (p != nullptr && p->WideText().find(u"styled") == std::u16string::npos) p = p->Next();
  ASSERT_NE(p, nullptr);
  int spans = 0;
  for (int32_t i = 0; i < p->CharCount; ++i) {
    TZqTextObj* obj = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
    if (obj != nullptr && obj->ObjType() == zqobjSPANStyle) ++spans;
  }
  // The opening and the closing object both report the span type, so one pair counts as two.
  EXPECT_EQ(spans, 2);
}

TEST_F(DocxWriterObjects, SymbolsCharactersAndFootnoteMarks) {
  struct Case {
    const char* what;
    std::u16string name, source;
    int32_t cparam;
    std::string expected;
  };
  // The character code is written in hex: 183 is B7 and 61482 is F02A. A symbol without a code
  // leaves an empty run, and the source FOOTNR gives the footnote's own mark. For UNICODEC only
  // the low 16 bits of the parameter count, so 0x1263A yields U+263A, the three bytes E2 98 BA.
  // Any other name falls through to a normal field made of name and source.
  const Case cases[] = {
      {"symbol", u"SYMBOL", u"183 \\f Symbol", 0,
       "<w:r><w:sym w:font=\"Symbol\" w:char=\"B7\"/></w:r>"},
      {"quoted font", u"SYMBOL", u"61482 \\f \"Wingdings\" \\s", 0,
       "<w:sym w:font=\"Wingdings\" w:char=\"F02A\"/>"},
      {"no code", u"SYMBOL", u"\\f Symbol", 0, "<w:r></w:r>"},
      {"footnote mark", u"SYMBOL", u"FOOTNR", 0, "<w:r><w:footnoteRef/></w:r>"},
      {"unicode character", u"UNICODEC", u"", 0x1263A,
       "<w:r><w:t xml:space=\"preserve\">\xE2\x98\xBA</w:t></w:r>"},
      {"other text object", u"PAGE", u"\\* ARABIC", 0,
       "<w:instrText xml:space=\"preserve\">PAGE \\* ARABIC</w:instrText>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    docx_test::FreshDocument fresh;
    TParagraph* par = fresh.doc.Get(zqIsBody, zqraOnAllPages, u"")->AppendNewPar(true);
    TZqTextObj* obj = par->AppendNewObject(zqobjTextObject, 0);
    obj->SetName(c.name);
    obj->SetSource(c.source);
    obj->SetCParam(c.cparam);
    TZqDOCXWriter writer(&fresh.doc);
    TMemoryStream stream;
    ASSERT_TRUE(writer.WriteText(stream, fresh.doc.Get(zqIsBody, zqraOnAllPages, u""), 0, 0,
                                 nullptr, nullptr));
    const std::string body =
        docx_saved::Members(formats_test::StreamBytes(stream))["word/document.xml"];
    EXPECT_NE(body.find(c.expected), std::string::npos) << body;
  }
}

TEST_F(DocxWriterObjects, AHorizontalLine) {
  TZqTextObj* line = Object(Par(u"above"), zqobjHorizontalLine, u"");
  // The height of 30 twips is 1.5 points and is written as 2pt, in whole points.
  line->SetHeight(30);
  // Red sits in the lowest byte of the colour value, so 0x0000FF is red and not blue; the writer
  // uses the colour's name here.
  line->SetCParam(0x0000FF);
  const std::string body = DocumentPart();
  EXPECT_NE(body.find("<w:pict><v:rect style=\"width:0;height:2pt\" o:hralign=\"center\" "
                      "o:hrstd=\"t\" o:hrnoshade=\"t\" o:hr=\"t\" fillcolor=\"red\" "
                      "stroked=\"f\"/></w:pict>"),
            std::string::npos)
      << body;
}

TEST_F(DocxWriterObjects, FootnotesAndTheirSeparator) {
  // One and three notes are tried to show that the separator is written once for the part and not
  // once for each note.
  for (int notes : {1, 3}) {
    SCOPED_TRACE(notes);
    docx_test::FreshDocument fresh;
    TZqRTFDataBlock* body = fresh.doc.Get(zqIsBody, zqraOnAllPages, u"");
    TParagraph* par = body->AppendNewPar(true);
    par->Insert(0, u"text", 0);
    for (int i = 1; i <= notes; ++i) {
      const UnicodeString name = u"FOOT_" + IntToStr(i);
      TZqTextObj* obj = par->AppendNewObject(zqobjFootnote, 0);
      obj->SetName(name);
      fresh.doc.Append(zqIsFootnote, zqraOnAllPages, name)
          ->FirstPar()
          ->Insert(0, u"note " + IntToStr(i), 0);
    }
    TZqDOCXWriter writer(&fresh.doc);
    TMemoryStream stream;
    ASSERT_TRUE(writer.WriteText(stream, body, 0, 0, nullptr, nullptr));
    const auto members = docx_saved::Members(formats_test::StreamBytes(stream));
    ASSERT_EQ(members.count("word/footnotes.xml"), 1u);
    EXPECT_EQ(members.count("word/_rels/footnotes.xml.rels"), 1u);
    const std::string part = members.at("word/footnotes.xml");
    EXPECT_EQ(Count(part, "w:type=\"continuationSeparator\" w:id=\"-1\""), 1u) << part;
    // The separator has its w:type attribute before w:id, so this search text skips it and counts
    // the real notes only.
    EXPECT_EQ(Count(part, "<w:footnote w:id="), static_cast<size_t>(notes)) << part;
    const std::string main = members.at("word/document.xml");
    for (int i = 1; i <= notes; ++i) {
      EXPECT_NE(part.find("<w:footnote w:id=\"" + std::to_string(i) + "\""), std::string::npos);
      EXPECT_NE(main.find("<w:footnoteReference w:id=\"" + std::to_string(i) + "\"/>"),
                std::string::npos);
      EXPECT_NE(part.find("note " + std::to_string(i)), std::string::npos);
    }
  }
}

TEST_F(DocxWriterObjects, AFootnoteWithoutItsBlockWritesNothing) {
  // Object sets just the name and creates no block. The writer must then drop the reference in the
  // text too, because a footnoteReference without its footnote would point nowhere.
  Object(Par(u"x"), zqobjFootnote, u"MISSING");
  const auto members = SavedMembers();
  EXPECT_EQ(members.count("word/footnotes.xml"), 0u);
  EXPECT_EQ(members.at("word/document.xml").find("footnoteReference"), std::string::npos);
}

TEST_F(DocxWriterObjects, ReportBandFieldsAreLockedSimpleFields) {
  TParagraph* band = Par(u"");
  band->SetParagraphType(zqIsReportDataBand);
  const std::string body = DocumentPart();
  // Cutting out the one element first ties the checks below to this field; bold text or a lock
  // elsewhere in the document can't satisfy them.
  const std::string field = Between(body, "<w:fldSimple ", "</w:fldSimple>");
  EXPECT_NE(field.find("w:instr=\"REPORT_DATABAND \\* ZQREPORT"), std::string::npos) << body;
  EXPECT_NE(field.find("w:fldLock=\"true\""), std::string::npos) << field;
  EXPECT_NE(field.find("<w:b/>"), std::string::npos) << field;
  EXPECT_NE(field.find(">&lt;Data/&gt;</w:t>"), std::string::npos) << field;
}

TEST_F(DocxWriterObjects, WriteFieldForms) {
  TZqDOCXWriter writer(&doc);
  TZqDOCXWriterOut out;
  // In this form the field parts come without w:r around them, unlike in a saved paragraph, where
  // each part sits in a run. The instruction and the result are both escaped, including the
  // apostrophes.
  writer.WriteField(u"NAME", u"a 'b' <c>", 0, 0, out, u"x & y");
  EXPECT_EQ(out.Text(),
            "<w:fldChar w:fldCharType=\"begin\"/><w:instrText xml:space=\"preserve\">NAME a "
            "&apos;b&apos; &lt;c&gt;</w:instrText><w:fldChar w:fldCharType=\"separate\"/>"
            "<w:t xml:space=\"preserve\">x &amp; y</w:t><w:fldChar w:fldCharType=\"end\"/>");
  // The output object collects everything written to it, so it is emptied before the second form
  // is compared as a whole.
  out.Clear();
  writer.WriteField(u"NAME", u"", 1, 0, out, u"");
  // With no text behind the name the instruction ends without a trailing space, and with no result
  // the element closes itself.
  EXPECT_EQ(out.Text(), "<w:fldSimple w:instr=\"NAME\" w:fldLock=\"true\"/>");
}

// An embedded object that is neither picture nor text box has no drawing
// form: it becomes a field with our own switch, so our reader gets the
// object's settings back and other programs show its result.
TEST_F(DocxWriterObjects, AnotherEmbeddedObjectBecomesAField) {
  TZqTextObj* obj = Par(u"object ")->AppendNewObject(zqobjImage, 0);
  obj->SetObjRef(new TZqObject(&doc));
  obj->SetName(u"control");
  obj->SetWidth(600);
  const auto members = SavedMembers();
  const std::string body = members.at("word/document.xml");
  EXPECT_EQ(body.find("<w:drawing>"), std::string::npos) << body;
  EXPECT_NE(body.find(">control \\* QUORVEX "), std::string::npos) << body;
  // Checked first because XmlProblems treats a failing command as a complaint: without xmllint
  // each XML member would be reported as broken, hiding the real cause.
  ASSERT_TRUE(formats_test::RunShell("command -v xmllint >/dev/null 2>&1").second);
  EXPECT_EQ(docx_saved::XmlProblems(members), "");
}

// Characters XML 1.0 forbids never reach a part, wherever the text comes
// from; every part stays well-formed.
TEST_F(DocxWriterObjects, ForbiddenCharactersNeverReachAPart) {
  // The literals are split because a hex escape takes in every hex digit that follows: \x01b would
  // be the single character 0x1B. 0xD800 is half of a surrogate pair, left without its partner by
  // the d behind it, and 0xFFFF is not a character. The markup characters at the end are allowed
  // but have to be escaped.
  const std::u16string bad = std::u16string(
                                 u"a\x01"
                                 u"b\x0B"
                                 u"c") +
                             char16_t(0xD800) + u"d" + char16_t(0xFFFF) + u"<&\"'>";
  TParagraph* par = Par(bad);
  TZqTextObj* mark = par->AppendNewObjectPair(zqobjBookmark, bad, 0);
  TZqTextObj* end = mark->EndTag();
  ASSERT_NE(end, nullptr);
  mark->SetName(bad);
  end->SetName(bad);
  TZqTextObj* field = Object(par, zqobjMergeField, bad, bad);
  field->SetParams(bad);
  Object(par, zqobjHyperlink, bad, bad);
  Object(par, zqobjTextObject, bad, bad)->SetParams(bad);
  TZqTextObj* custom = Object(par, zqobjCustom, bad, bad);
  custom->SetParams(bad);
  TextBox(par, bad);
  TZqTextObj* picture = Picture(par);
  // The embedded object has names of its own beside those of the inline object, so they are
  // spoiled separately.
  picture->ObjRef()->Setobjname(bad);
  picture->ObjRef()->SetStreamName(bad);
  Footnote(par, u"FOOT_1", bad);
  props.ParStyles()->AddStyle(bad, ZqStyleUsedByAll)->ASet(ZqAT_IndentLeft, 10);
  // The style is looked up by the same unaltered name it was added under; with the paragraph based
  // on it, the style is in use when the document is saved.
  par->ASetBaseStyle(props.ParStyles()->GetID(bad));
  doc.RTFVariables()->AddString(u"title", bad, false);
  const auto members = SavedMembers();
  for (const auto& [name, bytes] : members) {
    // Image data is binary and may contain these byte values by right, so only the other members
    // are searched.
    if (name.rfind("word/img/", 0) == 0) continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(bytes.find('\x01'), std::string::npos);
    EXPECT_EQ(bytes.find('\x0B'), std::string::npos);
    // These are the bytes that plain three-byte encoding would give the lone surrogate, so the
    // check catches a writer that converts it without looking.
    EXPECT_EQ(bytes.find("\xED\xA0\x80"), std::string::npos);  // U+D800
    EXPECT_EQ(bytes.find("\xEF\xBF\xBF"), std::string::npos);  // U+FFFF
  }
  ASSERT_TRUE(formats_test::RunShell("command -v xmllint >/dev/null 2>&1").second)
      << "xmllint comes with scripts/install-deps.sh";
  EXPECT_EQ(docx_saved::XmlProblems(members), "");
}

TEST_F(DocxWriterObjects, NestedTextBoxesStopAtADepth) {
  // A box that holds itself: written a few levels deep, then as its text.
  TParagraph* par = Par(u"outer ");
  TZqTextObj* box = TextBox(par, u"self ");
  TZqRTFDataBlock* block = doc.Get(zqIsOwnerSelected, zqraNamed, box->ObjRef()->objname());
  TZqTextObj* inner = block->FirstPar()->AppendNewObject(zqobjImage, 0);
  // The inner object refers to the same box whose block it stands in, so following the references
  // would never end; only the writer's depth limit stops it.
  inner->SetObjRef(box->ObjRef());
  const auto members = SavedMembers();
  const std::string body = members.at("word/document.xml");
  // The count includes the outermost box: eight levels are written as boxes, and the next one down
  // is no longer opened as a box.
  EXPECT_EQ(Count(body, "<w:txbxContent>"), 8u);
  ASSERT_TRUE(formats_test::RunShell("command -v xmllint >/dev/null 2>&1").second);
  EXPECT_EQ(docx_saved::XmlProblems(members), "");
}

}  // namespace docx_writer_objects
