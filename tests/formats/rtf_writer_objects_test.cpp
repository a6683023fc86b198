// Fields, bookmarks, hyperlinks and object fields of the RTF writer.
#include <gtest/gtest.h>

#include <string>

#include "tests/formats/rtf_roundtrip_support.h"
#include "tests/model/embedded_test_support.h"

namespace {

using rtf_roundtrip::RtfDocument;

// Tests build paragraphs with objects in the inherited document, save it and search the body for
// the exact text written. In the expected strings a doubled backslash stands for one in the file,
// so four of them are an escaped backslash.
class RtfWriterObjects : public RtfDocument {
protected:
  // Puts the object pair between "x " and " y" in a paragraph of its own and returns the object,
  // so that a test can still change its mode, tag or style before saving. A null source leaves the
  // source unset, while an empty name is still set.
  TZqTextObj* Pair(TZqTextObjType type, const char16_t* name, const char16_t* source,
                   const char16_t* text = u"shown") {
    TParagraph* par = Par(u"x ");
    TZqTextObj* obj = par->AppendNewObjectPair(type, text, 0);
    obj->SetName(name);
    if (source != nullptr) obj->SetSource(source);
    par->Insert(par->CharCount, u" y", 0);
    return obj;
  }
  // Saves anew on each call, so objects added since the last call are included. The structure
  // check covers the whole file, header too, and does not stop the test; the body alone is
  // returned.
  std::string Saved() {
    const std::string rtf = SaveRtf();
    EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
    return BodyOf(rtf);
  }
};

TEST_F(RtfWriterObjects, MergeFieldWithABlankInTheName) {
  // The blank puts the name in quotation marks, which keeps it one argument. The source follows as
  // the switch, its backslash doubled because a single one would begin an RTF control word.
  Pair(zqobjMergeField, u"Last Name", u"\\* MERGEFORMAT");
  EXPECT_NE(Saved().find("{\\field{\\*\\fldinst{MERGEFIELD \"Last Name\" \\\\* MERGEFORMAT}}"
                         "{\\*\\zqfldparam{}}{\\fldrslt{shown}}}"),
            std::string::npos)
      << Saved();
}

TEST_F(RtfWriterObjects, MergeFieldNamesThatNeedQuotationMarks) {
  // A blank or no name at all: in quotation marks, with the name's own
  // quotation marks and backslashes escaped.
  Pair(zqobjMergeField, u"Say \"hi\" a\\b", u"\\* MERGEFORMAT");
  // Without a blank the name stays unquoted and gets RTF escaping alone: its one backslash becomes
  // two. In the quoted name above, the field's own escaping comes first, so a\b turns into two
  // backslashes and then, in the file, into four.
  Pair(zqobjMergeField, u"x\"y\\", nullptr);
  // The empty pair of quotation marks holds the name's place; without it the switch would come
  // first after MERGEFIELD.
  Pair(zqobjMergeField, u"", u"\\* UPPER");
  const std::string body = Saved();
  EXPECT_NE(
      body.find("{\\*\\fldinst{MERGEFIELD \"Say \\\\\"hi\\\\\" a\\\\\\\\b\" \\\\* MERGEFORMAT}}"),
      std::string::npos)
      << body;
  EXPECT_NE(body.find("{\\*\\fldinst{MERGEFIELD x\"y\\\\}}"), std::string::npos) << body;
  EXPECT_NE(body.find("{\\*\\fldinst{MERGEFIELD \"\" \\\\* UPPER}}"), std::string::npos) << body;
  // And they come back as they were.
  TZqRTFProps readProps;
  // The second document has its own properties, so what is compared below can come from the file
  // alone.
  TZqRTFDataCollectionBase read(&readProps);
  TMemoryStream stream;
  const std::string rtf = SaveRtf();
  stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  // Writing left the position at the end, and loading has to begin at the first byte.
  stream.SetPosition(0);
  ASSERT_TRUE(read.LoadFromStream(stream, u"RTF", false));
  std::vector<std::pair<UnicodeString, UnicodeString>> fields;
  // Walks the body's paragraphs and takes start tags only, so that a field's end tag does not list
  // it a second time.
  for (TParagraph* p = read.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar(); p; p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (p->IsCharObject(i) && p->GetObjectRef(i)->IsStartTag()) {
        fields.emplace_back(p->GetObjectRef(i)->Name(), p->GetObjectRef(i)->Source());
      }
    }
  }
  // The source that was never set is expected back as an empty string.
  const std::vector<std::pair<UnicodeString, UnicodeString>> expected = {
      {u"Say \"hi\" a\\b", u"\\* MERGEFORMAT"}, {u"x\"y\\", u""}, {u"", u"\\* UPPER"}};
  EXPECT_EQ(fields, expected);
}

TEST_F(RtfWriterObjects, FormFieldAndTableOfContents) {
  TZqTextObj* field = Pair(zqobjMergeField, u"Entry", nullptr);
  TZqTextObjModes mode = field->Mode();
  // The mode is changed in a local variable and set again as a whole, which keeps the flags the
  // pair already had. This flag is what adds \formfield to the field's group.
  mode.Include(zqobjWithinEditable);
  field->SetMode(mode);
  EXPECT_NE(Saved().find("{\\formfield{\\*\\fldinst{MERGEFIELD Entry}}"), std::string::npos)
      << Saved();
  // This name is not written as a merge field: the instruction becomes TOC with the \h switch.
  Pair(zqobjMergeField, u"__TOC__", nullptr);
  EXPECT_NE(Saved().find("{\\*\\fldinst{TOC \\\\h}}"), std::string::npos) << Saved();
}

TEST_F(RtfWriterObjects, HyperlinkTargets) {
  // A source that begins with a quotation mark is written as it stands. The next one has none, so
  // it is put in quotation marks and repeated in \fldtitle, with its braces escaped in both
  // places.
  Pair(zqobjHyperlink, u"", u"\"quoted\" target");
  Pair(zqobjHyperlink, u"", u"http://example.org/{x}");
  const std::string body = Saved();
  EXPECT_NE(body.find("{\\field{\\*\\fldinst{HYPERLINK \"quoted\" target}}"), std::string::npos)
      << body;
  EXPECT_NE(body.find("{\\*\\fldinst{HYPERLINK \"http://example.org/\\{x\\}\"}}"
                      "{\\*\\fldtitle{http://example.org/\\{x\\}}}{\\fldrslt{shown}}}"),
            std::string::npos)
      << body;
}

TEST_F(RtfWriterObjects, PageReferenceAndBookmarks) {
  TParagraph* par = Par(u"see ");
  TZqTextObj* ref = par->AppendNewObject(zqobjReference, 0);
  // The blank is written as an underscore, so the reference names the same mark as the bookmark
  // My_Mark below. The source "3" becomes the field's visible result.
  ref->SetName(u"My Mark");
  ref->SetSource(u"3");
  Pair(zqobjBookmark, u"My_Mark", nullptr, u"here");
  const std::string body = Saved();
  EXPECT_NE(body.find("{\\field{\\*\\fldinst{PAGEREF My_Mark \\\\h}}{\\fldrslt{3}}}"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("{\\*\\bkmkstart My_Mark}"), std::string::npos) << body;
  EXPECT_NE(body.find("here{\\*\\bkmkend My_Mark}"), std::string::npos) << body;
}

TEST_F(RtfWriterObjects, FieldInstructionNamesAreEscaped) {
  TParagraph* par = Par(u"v");
  TZqTextObj* obj = par->AppendNewObject(zqobjTextObject, 0);
  // The name is the whole instruction and the parameters are the result. Unescaped, its braces
  // would open and close groups and its last backslash would take the closing brace with it.
  obj->SetName(u"DATE {x}\\");
  obj->SetParams(u"today");
  EXPECT_NE(Saved().find("{\\field{\\*\\fldinst{DATE \\{x\\}\\\\}}{\\fldrslt{today}}}"),
            std::string::npos)
      << Saved();
}

TEST_F(RtfWriterObjects, UnicodeCharacterObjects) {
  // The dashes and the bullet by their words; the decimal numbers that
  // look like their codes are characters like any other.
  TParagraph* par = Par(u"v");
  for (const int32_t code : {0x2014, 0x2013, 0x2022, 2014, 0xF020}) {
    TZqTextObj* obj = par->AppendNewObject(zqobjTextObject, 0);
    obj->SetName(u"UNICODEC");
    obj->SetCParam(code);
  }
  const std::string body = Saved();
  EXPECT_NE(body.find("\\emdash\\endash\\bullet\\u2014 ?\\u-4064 ?"), std::string::npos) << body;
}

TEST_F(RtfWriterObjects, OwnObjectFieldsAndSpans) {
  // The start and the end of the pair are written as two separate fields, one with \zqfopen and
  // one with \zqfclose, instead of one field around the text.
  TZqTextObj* protection = Pair(zqobjTextProtection, u"", nullptr);
  protection->SetTag(7);
  const std::string body = Saved();
  EXPECT_NE(body.find("{\\field{\\zqfopen"), std::string::npos) << body;
  EXPECT_NE(body.find("\\*\\zqfldinst{QUORVEXOBJ "), std::string::npos) << body;
  EXPECT_NE(body.find("{\\field{\\zqfclose"), std::string::npos) << body;
  EXPECT_EQ(SaveRtf(u"-noquorvexprops").find("QUORVEXOBJ"), std::string::npos);
}

TEST_F(RtfWriterObjects, SpanStylesWithoutFieldsKeepTheirAttributes) {
  TZqTextObj* span = Pair(zqobjSPANStyle, u"", nullptr);
  span->MakeStyle(true);
  // The value 2 comes out as \i. With the span's own fields switched off, the attribute has to be
  // written on the enclosed text itself or it would be lost.
  span->Style()->ASetAddCharStyle(2);
  const std::string body = BodyOf(SaveRtf(u"-nospanstyles"));
  EXPECT_EQ(body.find("QUORVEXOBJ"), std::string::npos) << body;
  EXPECT_NE(body.find("\\i shown"), std::string::npos) << body;
  EXPECT_EQ(rtf_roundtrip::StructureProblems(SaveRtf(u"-nospanstyles")), "");
}

TEST_F(RtfWriterObjects, FieldOpenAtTheEndOfTheBlockIsClosed) {
  TParagraph* par = Par(u"x");
  // A start tag without an end tag: the writer has to supply the closing braces itself.
  TZqTextObj* open = par->AppendNewObject(zqobjMergeField, true, false, 0);
  open->SetName(u"Open");
  Par(u"last");
  EXPECT_EQ(rtf_roundtrip::StructureProblems(SaveRtf()), "");
  // Also when the block ends in a table cell, which has no "\par".
  TParagraph* table = Table(1, 1);
  // The table's child is its row, and the row's child is the cell.
  TParagraph* cell = table->ChildPar()->ChildPar();
  cell->AppendNewObject(zqobjHyperlink, true, false, 0)->SetSource(u"x");
  const std::string rtf = SaveRtf();
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
  // Of the three braces after the empty result's opening one, two close the result and the third
  // closes \field. They stand before \cell, so the field ends inside its cell.
  EXPECT_NE(rtf.find("{\\fldrslt{}}}\\cell\\row}"), std::string::npos) << rtf;
}

// A field or link that begins before a table and ends in one of its cells
// closes before the table: its braces in the cell would end the row's
// group. The cell's own fields still close in the cell.
TEST_F(RtfWriterObjects, FieldOpenBeforeATableClosesBeforeIt) {
  TParagraph* par = Par(u"a ");
  par->AppendNewObject(zqobjHyperlink, true, false, 0)->SetSource(u"x");
  // F opens inside the link's result, so both are open when the table begins and the inner one has
  // to close first.
  par->AppendNewObject(zqobjMergeField, true, false, 0)->SetName(u"F");
  TParagraph* cell = Table(1, 1)->ChildPar()->ChildPar();
  cell->Insert(0, u"c", 0);
  cell->AppendNewObject(zqobjMergeField, true, false, 0)->SetName(u"G");
  cell->AppendNewObject(zqobjMergeField, true, true, 0)->SetName(u"G");
  // In the cell, G ends first, then F and the link, which were closed before the table. These two
  // late end tags must write nothing.
  cell->AppendNewObject(zqobjMergeField, true, true, 0)->SetName(u"F");
  cell->AppendNewObject(zqobjHyperlink, true, true, 0);
  Par(u"after");
  const std::string rtf = SaveRtf();
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
  const std::string body = BodyOf(rtf);
  // Six closing braces: three end F (its text, \fldrslt and \field) and three end the link around
  // it in the same way.
  EXPECT_NE(body.find("{\\fldrslt{}}}}}}\\par"), std::string::npos) << body;
  // G takes three braces and \cell follows at once, which shows that the end tags of F and the
  // link added none.
  EXPECT_NE(body.find("{\\fldrslt{}}}\\cell\\row}"), std::string::npos) << body;
}

TEST_F(RtfWriterObjects, ObjectWithoutEmbeddedDataWritesItsOwnGroup) {
  TParagraph* par = Par(u"pic ");
  TZqTextObj* image = par->AppendNewObject(zqobjImage, 0);
  image->SetName(u"img {1}");
  const std::string rtf = SaveRtf();
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
  EXPECT_NE(rtf.find("{\\*\\quorvex\\zqomode"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\*\\zqpicname{img \\{1\\}}}{\\bin"), std::string::npos) << rtf;
  EXPECT_EQ(SaveRtf(u"-noimages").find("\\quorvex"), std::string::npos);
  // Without binary data the object must still leave balanced groups, now with no \bin in the file.
  const std::string hex = SaveRtf(u"-nobinary");
  EXPECT_EQ(hex.find("\\bin"), std::string::npos);
  EXPECT_EQ(rtf_roundtrip::StructureProblems(hex), "");
}

}  // namespace

namespace {

class RtfWriterImages : public rtf_roundtrip::RtfDocument {
protected:
  // A failed load ends this helper but not the test that called it, which then goes on with a
  // picture that has no data or size.
  void Picture() {
    TParagraph* par = Par(u"pic ");
    TZqTextObj* image = par->AppendNewObject(zqobjImage, 0);
    TMemoryStream png;
    embedded_test::Fill(png, embedded_test::PngBytes());
    ASSERT_TRUE(image->LoadObjFromStream(u"PNG", &png, &doc));
    image->SetWidth(1440);
    image->SetHeight(1080);
  }
};

TEST_F(RtfWriterImages, WriteTheFormsTheModesAskFor) {
  Picture();
  const std::string standard = SaveRtf();
  EXPECT_EQ(rtf_roundtrip::StructureProblems(standard), "");
  EXPECT_NE(standard.find("{\\pict"), std::string::npos) << standard;
  EXPECT_NE(standard.find("\\pngblip"), std::string::npos);
  EXPECT_EQ(standard.find("{\\*\\quorvex"), std::string::npos);
  // The mode stays set on the document for the saves that follow, so the order of these steps
  // matters.
  doc.FWriteObjectMode = wobStandard;
  const std::string own = SaveRtf();
  EXPECT_NE(own.find("{\\*\\quorvex"), std::string::npos);
  EXPECT_EQ(own.find("{\\pict"), std::string::npos);
  // The option wins over the mode: wobStandard asks for the own form, yet \pict is written in its
  // place, so the image is not lost.
  const std::string foreign = SaveRtf(u"-noquorvexprops");
  EXPECT_EQ(foreign.find("{\\*\\quorvex"), std::string::npos);
  EXPECT_NE(foreign.find("{\\pict"), std::string::npos);
  doc.FWriteObjectMode = wobStandardAndRTF;
  const std::string both = SaveRtf(u"-nobinary");
  EXPECT_EQ(rtf_roundtrip::StructureProblems(both), "");
  EXPECT_NE(both.find("{\\*\\quorvex"), std::string::npos);
  EXPECT_NE(both.find("{\\pict"), std::string::npos);
  EXPECT_EQ(both.find("\\bin"), std::string::npos);
  EXPECT_EQ(SaveRtf(u"-noimages").find("\\pict"), std::string::npos);
}

TEST_F(RtfWriterImages, DocumentHearsOfEverySavedImage) {
  Picture();
  int after = 0;
  // The handlers hold references to the local counters, so the document must not save after this
  // test body has ended.
  doc.FAfterImageSaving = [&](TZqRTFDataCollectionBase* sender, TZqCustomTextWriter* writer,
                              TZqTextObj* obj) {
    EXPECT_EQ(sender, &doc);
    EXPECT_NE(writer, nullptr);
    // A null object leaves the handler before the count, so it also shows up as a missing call.
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->ObjType(), zqobjImage);
    ++after;
  };
  int intern = 0;
  doc.InternAfterImageSaving = [&](TZqRTFDataCollectionBase*, TZqCustomTextWriter*,
                                   TZqTextObj*) { ++intern; };
  // Once per image in every object mode: the picture, the own form or
  // both.
  const TZqObjectWriteRTFModeGlobal modes[] = {wobRTF, wobStandard, wobStandardAndRTF};
  int saves = 0;
  for (const TZqObjectWriteRTFModeGlobal mode : modes) {
    doc.FWriteObjectMode = mode;
    SaveRtf();
    // Both are running totals: a save that reports its image twice, or not at all, breaks the
    // equality from there on. The loop ends at 3 and the save after it makes 4.
    EXPECT_EQ(after, ++saves);
  }
  SaveRtf(u"-noquorvexprops");
  EXPECT_EQ(after, ++saves);
  EXPECT_EQ(intern, saves);
  // An image not written is not reported.
  SaveRtf(u"-noimages");
  // The handler stays set on the document, so this case comes last. Neither of the two saves
  // without an image may move the count from 4.
  doc.FOnPrepareImageforSaving = [](TZqRTFDataCollectionBase*, TZqCustomTextWriter*,
                                    TZqTextObj*, bool& DontSave) { DontSave = true; };
  SaveRtf();
  EXPECT_EQ(after, saves);
}

}  // namespace
