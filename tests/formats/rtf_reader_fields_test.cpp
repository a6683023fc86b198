// Fields, bookmarks, footnotes, pictures and included pictures of RTF
// files, and the input around them that is broken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/rtl/utf.h"
#include "source/model/ZqOImage.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "tests/formats/rtf_test_support.h"

namespace {

class RTFFieldObjects : public rtf_test::RTFDocument {
protected:
  bool LoadFixture(const std::string& name, const UnicodeString& format = u"RTF") {
    return LoadRTF(rtf_test::ReadFile(rtf_test::DataPath(name)), format);
  }
  // The objects of a paragraph: "type name [source] (params)" with "<" for
  // an opening half, ">" for a closing one, and the pair's letter (the
  // same letter for halves that share a tag; "?" for a closing half
  // without partner).
  std::string ObjectsOf(TParagraph* par) {
    std::string out;
    for (int32_t i = 0; i < par->CharCount; ++i) {
      if (!par->IsCharObject(i)) continue;
      TZqTextObj* o = par->GetObjectRef(i);
      if (!out.empty()) out += " ";
      out += std::to_string(o->ObjType()) + ":" + Utf8Encode(o->Name());
      if (!o->Source().empty()) out += "[" + Utf8Encode(o->Source()) + "]";
      if (!o->Params().empty()) out += "(" + Utf8Encode(o->Params()) + ")";
      if (o->CParam() != 0) out += "#" + std::to_string(o->CParam());
      if (o->Mode().Contains(zqobjUsedPairwise)) {
        const bool opening = o->Mode().Contains(zqobjIsOpening);
        out += opening ? "<" : ">";
        auto it = FPairLetters.find(o->Tag());
        if (it == FPairLetters.end()) {
          if (!opening && o->Tag() != 0 && FOpenings.count(o->Tag()) == 0) {
            out += "?";
            continue;
          }
          it = FPairLetters.emplace(o->Tag(), static_cast<char>('a' + FPairLetters.size())).first;
        }
        if (opening) FOpenings.insert({o->Tag(), true});
        out += it->second;
      }
    }
    return out;
  }
  void ResetPairs() {
    FPairLetters.clear();
    FOpenings.clear();
  }
  // The objects of every body paragraph, one paragraph a line.
  std::string AllObjects() {
    ResetPairs();
    std::string out;
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      out += ObjectsOf(p) + "\n";
    }
    return out;
  }
  // A paragraph's text with "*" for each object.
  static std::string Marked(TParagraph* par) {
    std::string out;
    for (int32_t i = 0; i < par->CharCount; ++i) {
      out += par->IsCharObject(i)
                 ? std::string("*")
                 : Utf8Encode(std::u16string(1, par->CharItem[static_cast<size_t>(i)]));
    }
    return out;
  }
  // Every body paragraph so, joined by "|".
  std::string AllMarked() {
    std::string out;
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      if (p != Body()->_FFirstPar()) out += "|";
      out += Marked(p);
    }
    return out;
  }
  // The image text object of a paragraph; nil when it has none.
  TZqTextObj* ImageIn(TParagraph* par) {
    for (int32_t i = 0; par != nullptr && i < par->CharCount; ++i) {
      if (par->IsCharObject(i) && par->GetObjectRef(i)->ObjType() == zqobjImage) {
        return par->GetObjectRef(i);
      }
    }
    return nullptr;
  }

private:
  std::map<intptr_t, char> FPairLetters;
  std::map<intptr_t, bool> FOpenings;
};

// ==================================================================== fields

TEST_F(RTFFieldObjects, FieldsWithTheirResults) {
  ASSERT_TRUE(LoadFixture("fields.rtf"));
  // Results that are the field's value become its parameters; the texts
  // of links, merge fields and forms stay text between the two halves.
  EXPECT_EQ(AllMarked(),
            "Page * of *.|See *the details* and *site*.|Dear *\xC2\xABName\xC2\xBB*,|"
            "Inline *City* end|Page ref *.|*Contents line|*Form *Typed* done|"
            "Marks *one *two* three|*four|five** *six|Note* here|Plain note x* stays|"
            "Symbol * and *");
  EXPECT_EQ(AllObjects(),
            "7:PAGE(3) 7:NUMPAGES[\\* MERGEFORMAT](9)\n"
            // \l before the address: the character parameter is 'l' + 1000.
            "2:[details]#1108<a 2:[details]#1108>a 2:[https://example.org/a b]<b "
            "2:[https://example.org/a b]>b\n"
            "1:Name[\\* MERGEFORMAT]<c 1:Name[\\* MERGEFORMAT]>c\n"
            // A merge field written as «City» without a result: neither
            // delimiter stays.
            "1:City(\xC2\xAB)<d 1:City>d\n"
            "8:details[4]\n"
            "1:__TOC__[\\o \"1-3\"]<e\n"
            "1:__TOC__[\\o \"1-3\"]>e 1:Text1(Type here)<f 1:Text1>f\n"
            // Nested bookmarks, and one across paragraphs.
            "3:outer<g 3:inner<h 3:inner>h\n"
            "3:details<i\n"
            "3:outer>g 3:details>i 3:orphan>?\n"
            "11:[The note text.](#)\n"
            "11:[Unmarked note.]\n"
            "7:SYMBOL[183 \\f \"Symbol\"] 7:AUTHOR(Someone)\n");
}

TEST_F(RTFFieldObjects, FieldsAndBookmarksKeepTheirFormThroughOurWriter) {
  ASSERT_TRUE(LoadFixture("fields.rtf"));
  const std::string objects = AllObjects();
  const std::string text = AllMarked();
  const std::string saved = Save(u"RTF");
  ASSERT_TRUE(LoadRTF(saved));
  EXPECT_EQ(AllMarked(), text);
  EXPECT_EQ(AllObjects(), objects);
}

TEST_F(RTFFieldObjects, QuotedMergeFieldNamesUnescapeQuotesAndBackslashes) {
  // Inside quotation marks \" and \\ are a quotation mark and a backslash
  // of the name; a lone backslash stays. The rest is the source, also
  // without a result (insert point) and from the field's end.
  ASSERT_TRUE(
      LoadRTF("{\\rtf1 {\\field{\\*\\fldinst{MERGEFIELD \"Say \\\\\"hi\\\\\" a\\\\\\\\b\\\\c\" "
              "\\\\* MERGEFORMAT}}"
              "{\\fldrslt{r}}}\\par"
              "{\\field{\\*\\fldinst{MERGEFIELD \"\" \\\\* UPPER}}}\\par"
              "{\\field{\\*\\fldinst{MERGEFIELD \"Two words\\\\\"}}}x\\par}"));
  EXPECT_EQ(AllObjects(),
            "1:Say \"hi\" a\\b\\c[\\* MERGEFORMAT]<a 1:Say \"hi\" a\\b\\c[\\* MERGEFORMAT]>a\n"
            "1:[\\* UPPER]<b 1:[\\* UPPER]>b\n"
            "1:Two words\"<c 1:Two words\">c\n");
}

TEST_F(RTFFieldObjects, FormFieldsAreEditable) {
  ASSERT_TRUE(LoadFixture("fields.rtf"));
  TParagraph* form = Par(6);
  ASSERT_EQ(Marked(form), "*Form *Typed* done");
  int32_t editable = 0;
  for (int32_t i = 0; i < form->CharCount; ++i) {
    if (!form->IsCharObject(i)) continue;
    TZqTextObj* o = form->GetObjectRef(i);
    if (o->Name() == u"Text1") {
      EXPECT_TRUE(o->Mode().Contains(zqobjWithinEditable));
      ++editable;
    }
  }
  EXPECT_EQ(editable, 2);
}

TEST_F(RTFFieldObjects, FieldOptions) {
  ASSERT_TRUE(LoadFixture("fields.rtf", u"RTF-nomergefields"));
  // Merge fields read as their text alone; links stay links.
  EXPECT_EQ(Utf8Encode(Par(2)->WideText()), "Dear \xC2\xABName\xC2\xBB,");
  EXPECT_EQ(Utf8Encode(Par(3)->WideText()),
            "Inline \xC2\xAB"
            "City\xC2\xBB end");
  EXPECT_EQ(Marked(Par(1)), "See *the details* and *site*.");
  ASSERT_TRUE(LoadFixture("fields.rtf", u"RTF-nobookmarks"));
  EXPECT_EQ(Marked(Par(7)), "Marks one two three");
}

TEST_F(RTFFieldObjects, SingleLevelBookmarksCloseTheOpenOne) {
  ASSERT_TRUE(
      LoadRTF("{\\rtf1 a{\\*\\bkmkstart one}b{\\*\\bkmkstart two}c"
              "{\\*\\bkmkend one}d{\\*\\bkmkend two}e\\par}",
              u"RTF-singlelevelbookmarks"));
  EXPECT_EQ(AllObjects(), "3:one<a 3:one>a 3:two<b 3:two>b\n");
  EXPECT_EQ(Marked(Par(0)), "a*b**cd*e");
  // A start that waited for text (read in the style sheet) ends the open
  // one when it is put in, as a start in the text does.
  ASSERT_TRUE(
      LoadRTF("{\\rtf1 a{\\*\\bkmkstart one}b{\\stylesheet{\\nesttableprops\\bkmkstart two}}c"
              "{\\*\\bkmkend two}d\\par}",
              u"RTF-singlelevelbookmarks"));
  EXPECT_EQ(AllObjects(), "3:one<a 3:one>a 3:two<b 3:two>b\n");
  EXPECT_EQ(Marked(Par(0)), "a*b**c*d");
}

TEST_F(RTFFieldObjects, OwnObjectFieldsPairByTheirTags) {
  ASSERT_TRUE(
      LoadRTF("{\\rtf1 x{\\field{\\zqfopen7\\*\\zqfldinst{QUORVEXOBJ name=\"code\"}}}y"
              "{\\field{\\zqfclose7\\*\\zqfldinst{QUORVEXOBJ}}}z\\par}"));
  TParagraph* par = Par(0);
  ASSERT_EQ(Marked(par), "x*y*z");
  TZqTextObj* open = par->GetObjectRef(1);
  TZqTextObj* close = par->GetObjectRef(3);
  EXPECT_TRUE(open->Mode().Contains(zqobjIsOpening));
  EXPECT_TRUE(close->Mode().Contains(zqobjIsClosing));
  EXPECT_EQ(open->Tag(), close->Tag());
  EXPECT_EQ(close->ObjType(), open->ObjType());
}

TEST_F(RTFFieldObjects, FieldWordsOfOurOwnGiveParametersFramesAndModes) {
  ASSERT_TRUE(
      LoadRTF("{\\rtf1 a{\\field\\zqiparam5\\zqframeparam2\\zqmodeparam16"
              "{\\*\\fldinst PAGE}{\\fldrslt 1}}b\\par}"));
  TZqTextObj* page = Par(0)->GetObjectRef(1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->IParam(), 5);
  EXPECT_TRUE(page->Frame().Contains(zqframe1pt));
  EXPECT_TRUE(page->Mode().Contains(zqobjLockedPos));
  // Whole instructions as field names, and old fields as text between
  // two halves.
  ASSERT_TRUE(LoadRTF("{\\rtf1 {\\field{\\*\\fldinst DOCPROPERTY Title}{\\fldrslt T}}\\par}",
                      u"RTF-hieditfields"));
  EXPECT_EQ(AllObjects(), "1:DOCPROPERTY Title[Title]<a 1:DOCPROPERTY Title[Title]>a\n");
  EXPECT_EQ(Marked(Par(0)), "*T*");
  ASSERT_TRUE(LoadRTF("{\\rtf1 x{\\field{{\\*\\fldinst NAME}}}y\\par}", u"RTF-readqvx4fields"));
  ResetPairs();
  EXPECT_EQ(ObjectsOf(Par(0)).substr(0, 31), "1:NAME[NAME]<a 1:NAME[NAME]>a 7");
}

// ================================================================= footnotes

TEST_F(RTFFieldObjects, FootnotesTakeOnlyTheirMark) {
  ASSERT_TRUE(LoadFixture("fields.rtf"));
  // The raised "#" of \chftn goes into the footnote; plain text before an
  // unmarked footnote stays where it is.
  EXPECT_EQ(Marked(Par(10)), "Note* here");
  EXPECT_EQ(Marked(Par(11)), "Plain note x* stays");
  // A raised mark of the writer's own goes too.
  ASSERT_TRUE(LoadRTF("{\\rtf1 Text{\\super 7}{\\footnote Seven.} on\\par}"));
  EXPECT_EQ(Marked(Par(0)), "Text* on");
  EXPECT_EQ(Par(0)->GetObjectRef(4)->Params(), u"7");
  EXPECT_EQ(Par(0)->GetObjectRef(4)->Source(), u"Seven.");
  // The "#" of \chftn goes even when it is not raised.
  ASSERT_TRUE(LoadRTF("{\\rtf1 Word\\chftn{\\footnote\\chftn  Plain.} next\\par}"));
  EXPECT_EQ(Marked(Par(0)), "Word* next");
  EXPECT_EQ(Par(0)->GetObjectRef(4)->Params(), u"#");
}

// Names of the system's own (of a table, a paragraph, a cell, a header)
// have nothing to name inside a footnote's text and leave that text whole.
TEST_F(RTFFieldObjects, OwnNamesInsideAFootnoteKeepItsText) {
  ASSERT_TRUE(
      LoadRTF("{\\rtf1 Text{\\super 7}{\\footnote Seven {\\*\\zqtable{T}}{\\*\\zqparname{P}}"
              "{\\*\\zqcellname{C}}{\\*\\zqcellcom{M}}{\\*\\zqelementname{E}}and more.} on\\par}"));
  EXPECT_EQ(Marked(Par(0)), "Text* on");
  EXPECT_EQ(Par(0)->GetObjectRef(4)->Source(), u"Seven and more.");
  EXPECT_TRUE(Par(0)->Name().empty());
}

TEST_F(RTFFieldObjects, ShapesPlaceTheirPictures) {
  const std::string png = rtf_test::ReadFile(rtf_test::DataPath("swatch.png"));
  std::string hex;
  for (unsigned char c : png) {
    static const char* digits = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  ASSERT_TRUE(
      LoadRTF("{\\rtf1\\margl1000 a{\\shp{\\*\\shpinst\\shpleft200\\shptop300\\shpright1200"
              "\\shpbottom800\\shpbypara\\shpbxmargin\\shpwr2\\shpwrk1\\shpfblwtxt1"
              "{\\sp{\\sn wzName}{\\sv Logo}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip "
              "\\picwgoal1000\\pichgoal500 " +
              hex + "}}}}{\\shprslt{\\pict\\pngblip " + hex + "}}}b\\par}"));
  EXPECT_EQ(Marked(Par(0)), "a*b");
  TZqTextObj* image = ImageIn(Par(0));
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->Mode().Contains(zqobjRelativeToParagraph));
  EXPECT_TRUE(image->Mode().Contains(zqobjObjectUnderText));
  EXPECT_EQ(image->RelY(), 300);
  EXPECT_EQ(static_cast<int>(image->Wrap()), 1);
  ASSERT_NE(image->ObjRef(), nullptr);
  EXPECT_EQ(image->ObjRef()->GetShapeParamValue(u"wzName", u""), u"Logo");
}

TEST_F(RTFFieldObjects, FieldsAndPicturesInsideAFootnoteStayInItsText) {
  ASSERT_TRUE(
      LoadRTF("{\\rtf1 Text{\\super\\chftn}{\\footnote See {\\field{\\*\\fldinst "
              "HYPERLINK \"http://x\"}{\\fldrslt the site}}{\\pict\\pngblip 0011} and "
              "{\\*\\bkmkstart b}more.} after\\par}"));
  EXPECT_EQ(Marked(Par(0)), "Text* after");
  EXPECT_EQ(Par(0)->GetObjectRef(4)->Source(), u"See the site and more.");
  // A field inside a field's instruction gives its result to it.
  ASSERT_TRUE(
      LoadRTF("{\\rtf1 {\\field{\\*\\fldinst MERGEFIELD {\\field{\\*\\fldinst PAGE}"
              "{\\fldrslt Inner}} }{\\fldrslt x}}\\par}"));
  EXPECT_EQ(AllObjects(), "1:Inner<a 1:Inner>a\n");
}

// ================================================================== pictures

TEST_F(RTFFieldObjects, PicturesOfEveryKind) {
  ASSERT_TRUE(LoadFixture("pictures.rtf"));
  struct Row {
    const char* text;
    const char* ext;
    int32_t w, h;
  };
  // Goal sizes in twips, scaled where the file says so.
  const Row rows[] = {
      {"png *", "PNG", 800, 400},      {"jpeg *", "JPG", 500, 300},   {"emf *", "EMF", 1440, 720},
      {"wmf *", "WMF", 720, 360},      {"binary *", "PNG", 600, 300}, {"pair *", "PNG", 500, 250},
      {"fallback *", "PNG", 700, 350},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    TParagraph* par = Par(static_cast<int32_t>(i));
    ASSERT_NE(par, nullptr) << i;
    EXPECT_EQ(Marked(par), rows[i].text) << i;
    TZqTextObj* image = ImageIn(par);
    ASSERT_NE(image, nullptr) << i;
    TZqObject* obj = image->ObjRef();
    ASSERT_NE(obj, nullptr) << i;
    EXPECT_TRUE(obj->HasPicture()) << i;
    EXPECT_EQ(Utf8Encode(obj->FileExtension()), rows[i].ext) << i;
    EXPECT_EQ(image->Width(), rows[i].w) << i;
    EXPECT_EQ(image->Height(), rows[i].h) << i;
  }
  EXPECT_EQ(Par(7), nullptr);
}

TEST_F(RTFFieldObjects, ObjectsInOurOwnBinaryForm) {
  // An image object in the binary form of this system, as hexadecimal.
  std::unique_ptr<TZqObject> image = ZqObjectForExtension(&doc, u"PNG");
  ASSERT_NE(image, nullptr);
  TMemoryStream png;
  const std::string bytes = rtf_test::ReadFile(rtf_test::DataPath("swatch.png"));
  png.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  png.SetPosition(0);
  ASSERT_TRUE(image->LoadFromStream(png));
  TMemoryStream binary;
  image->SaveVCL(binary, nullptr);
  const std::string data = formats_test::StreamBytes(binary);
  std::string hex;
  for (unsigned char c : data) {
    static const char* digits = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  ASSERT_TRUE(LoadRTF("{\\rtf1 a{\\*\\quorvex\\zqobjw900\\zqobjh450{\\*\\zqpicname Swatch}{" + hex +
                      "}}b{\\*\\quorvex 00ff}c\\par}"));
  // The broken one is dropped silently.
  EXPECT_EQ(Marked(Par(0)), "a*bc");
  TZqTextObj* read = ImageIn(Par(0));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Name(), u"Swatch");
  EXPECT_EQ(read->Width(), 900);
  EXPECT_EQ(read->Height(), 450);
  ASSERT_NE(read->ObjRef(), nullptr);
  EXPECT_TRUE(read->ObjRef()->HasPicture());
}

TEST_F(RTFFieldObjects, ImagesOptionDropsPictures) {
  ASSERT_TRUE(LoadFixture("pictures.rtf", u"RTF-noimages"));
  EXPECT_EQ(Joined(), "png |jpeg |emf |wmf |binary |pair |fallback ");
}

// ================================================================= bad input

TEST_F(RTFFieldObjects, BrokenPicturesListsFontsAndColoursKeepTheTextAround) {
  ASSERT_TRUE(LoadFixture("bad_objects.rtf"));
  // Truncated and garbage picture data give no picture; an odd digit at
  // the end is dropped; binary data past the end of the file gives none.
  EXPECT_EQ(AllMarked(), "ab|c*d|ef|ghij|k");
  EXPECT_NE(ImageIn(Par(1)), nullptr);
  EXPECT_EQ(ImageIn(Par(0)), nullptr);
  EXPECT_EQ(ImageIn(Par(2)), nullptr);
  // A level text that claims 255 characters keeps the two it has.
  EXPECT_GT(ParValue(Par(3), ZqAT_NumberStyle), 0);
}

TEST_F(RTFFieldObjects, TruncatedFieldsAndPicturesKeepTheTextBeforeThem) {
  const std::string full = rtf_test::ReadFile(rtf_test::DataPath("fields.rtf")) +
                           rtf_test::ReadFile(rtf_test::DataPath("pictures.rtf"));
  for (size_t cut = 0; cut < full.size(); cut += 7) {
    ASSERT_TRUE(LoadRTF(full.substr(0, cut))) << cut;
  }
  // Nested fields in one group are reported and read on.
  ASSERT_TRUE(LoadRTF("{\\rtf1 a{\\field\\field{\\*\\fldinst PAGE}{\\fldrslt 2}}b\\par}"));
  EXPECT_EQ(Marked(Par(0)), "a*b");
}

// ============================================================ peer documents

TEST_F(RTFFieldObjects, PeerDocumentsKeepTheirListsFootnoteLinkAndPicture) {
  for (const char* file : {"peers/sample.lo.rtf", "peers/sample.pandoc.rtf"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(LoadFixture(file, u"AUTO"));
    TParagraph* note = nullptr;
    TParagraph* link = nullptr;
    TZqTextObj* image = nullptr;
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      const std::string text = Marked(p);
      if (text.rfind("The station logged", 0) == 0) note = p;
      if (text.rfind("See ", 0) == 0) link = p;
      if (image == nullptr) image = ImageIn(p);
    }
    // The footnote after its mark, with the note's text.
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(Marked(note).substr(Marked(note).size() - 14), "in the notes.*");
    TZqTextObj* footnote = note->GetObjectRef(note->CharCount - 1);
    ASSERT_NE(footnote, nullptr);
    EXPECT_EQ(footnote->ObjType(), zqobjFootnote);
    EXPECT_NE(footnote->Source().find(u"Corrected values were re-read from the paper log."),
              UnicodeString::npos);
    // The link around its text.
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(Marked(link), "See *the station site* for the raw data.");
    ResetPairs();
    EXPECT_EQ(ObjectsOf(link),
              "2:[https://example.org/station]<a 2:[https://example.org/station]>a");
    // The 40 x 20 picture at its goal size.
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->ObjRef(), nullptr);
    EXPECT_TRUE(image->ObjRef()->HasPicture());
    EXPECT_NEAR(image->Width(), 800, 5);
    EXPECT_NEAR(image->Height(), 400, 5);
  }
}

TEST_F(RTFFieldObjects, PeerListsKeepTheirLevelsAndNumbers) {
  ASSERT_TRUE(LoadFixture("peers/sample.lo.rtf", u"AUTO"));
  struct Row {
    const char16_t* text;
    int32_t level;
    int32_t mode;  // 1 decimal, 24 bullet
  };
  const Row rows[] = {
      {u"North ridge", 1, 1},
      {u"Upper meadow", 2, 1},
      {u"Lower meadow", 2, 1},
      {u"South basin", 1, 1},
      {u"East shore", 1, 1},
      {u"Equipment: anemometer, hygrometer", 1, 24},
      {u"Crew: \u00C5sa Lindqvist, \u0110or\u0111e Petrovi\u0107, Zo\u00EB \u00D3 Briain", 1, 24},
      {u"Relief crew: \u0141ukasz W\u00F3jcik", 2, 24},
  };
  TZqRTFNumberStyleCollection* numbers = doc.RTFProps()->NumberStyles();
  int32_t firstList = 0;
  for (const Row& r : rows) {
    TParagraph* par = nullptr;
    // The first paragraph of that text (the table repeats some).
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr && par == nullptr; p = p->Next()) {
      if (p->WideText() == r.text) par = p;
    }
    ASSERT_NE(par, nullptr) << Utf8Encode(r.text);
    const int32_t style = ParValue(par, ZqAT_NumberStyle);
    EXPECT_EQ(ParValue(par, ZqAT_NumberLevel), r.level) << Utf8Encode(r.text);
    TZqRTFNumberingStyle* level = numbers->FindNumberStyle(style, r.level);
    ASSERT_NE(level, nullptr) << Utf8Encode(r.text);
    EXPECT_EQ(level->GetTextStyle()->AGetDef(ZqAT_NumberMode, -1), r.mode) << Utf8Encode(r.text);
    if (r.text == std::u16string(u"North ridge")) firstList = style;
    // The numbers of the first list: "1." on both levels of the outline.
    if (style == firstList && r.mode == 1) {
      EXPECT_EQ(level->GetNumberString(1), u"1.");
    }
  }
}

// The other peer writes its lists as text: each item keeps its number, or
// its bullet or dash (a character object), before a tab, and its level as
// the indent.
TEST_F(RTFFieldObjects, PeerListsWrittenAsTextKeepTheirNumbersAndIndents) {
  ASSERT_TRUE(LoadFixture("peers/sample.pandoc.rtf", u"AUTO"));
  struct Row {
    const char* text;  // objects as "*"
    int32_t indent;
    int32_t mark;  // the character of the leading object; 0: none
  };
  const Row rows[] = {
      {"1.\tNorth ridge", 360, 0},
      {"1.\tUpper meadow", 720, 0},
      {"2.\tLower meadow", 720, 0},
      {"2.\tSouth basin", 360, 0},
      {"3.\tEast shore", 360, 0},
      {"*\tEquipment: anemometer, hygrometer", 360, 0x2022},
      {"*\tCrew: \u00C5sa Lindqvist, \u0110or\u0111e Petrovi\u0107, Zo\u00EB \u00D3 Briain", 360,
       0x2022},
      {"*\tRelief crew: \u0141ukasz W\u00F3jcik", 720, 0x2013},
  };
  TParagraph* par = Body()->_FFirstPar();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    while (par != nullptr && Marked(par) != r.text) par = par->Next();
    ASSERT_NE(par, nullptr);
    EXPECT_EQ(ParValue(par, ZqAT_IndentLeft), r.indent);
    EXPECT_EQ(ParValue(par, ZqAT_IndentFirst), -360);
    if (r.mark != 0) {
      TZqTextObj* mark = par->GetObjectRef(0);
      ASSERT_NE(mark, nullptr);
      EXPECT_EQ(mark->Name(), u"UNICODEC");
      EXPECT_EQ(mark->CParam(), r.mark);
    }
  }
}

// ========================================================= included pictures

class RTFIncludePicture : public RTFFieldObjects {
protected:
  void SetUp() override {
    FFolder = std::filesystem::path(::testing::TempDir()) / "rtf_includepicture";
    std::filesystem::create_directories(FFolder / "pics");
    std::filesystem::copy_file(rtf_test::DataPath("swatch.png"), FFolder / "pics" / "swatch.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }
  // Loads the RTF from a file in the folder; the image object of the
  // first paragraph.
  TZqTextObj* LoadWithField(const std::string& target, const UnicodeString& format = u"RTF") {
    return LoadWithArguments("\"" + target + "\" \\\\* MERGEFORMAT", "{\\fldrslt }", format);
  }
  // The same with the arguments of the field as given, and its result.
  TZqTextObj* LoadWithArguments(const std::string& arguments, const std::string& result,
                                const UnicodeString& format = u"RTF") {
    return LoadFromFolder("{\\rtf1 x{\\field{\\*\\fldinst INCLUDEPICTURE " + arguments + "}" +
                              result + "}y\\par}",
                          format);
  }
  TZqTextObj* LoadFromFolder(const std::string& rtf, const UnicodeString& format = u"RTF") {
    const std::filesystem::path file = FFolder / "doc.rtf";
    std::ofstream(file, std::ios::binary) << rtf;
    EXPECT_TRUE(doc.LoadFromFile(Utf8Decode(file.string()), format, false));
    return ImageIn(Par(0));
  }
  std::filesystem::path FFolder;
};

TEST_F(RTFIncludePicture, ANameBesideTheFileLoads) {
  TZqTextObj* image = LoadWithField("pics\\\\swatch.png");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Source(), u"pics\\swatch.png");
  ASSERT_NE(image->ObjRef(), nullptr);
  EXPECT_TRUE(image->ObjRef()->HasPicture());
  EXPECT_GT(image->Width(), 0);
  EXPECT_EQ(Marked(Par(0)), "x*y");
}

TEST_F(RTFIncludePicture, AbsoluteNamesAddressesAndPastedTextLoadNothing) {
  const std::string absolute = (FFolder / "pics" / "swatch.png").string();
  const std::string cases[] = {absolute, "file:///" + absolute, "http://example.org/swatch.png",
                               "../rtf_includepicture/pics/swatch.png", "C:\\\\pics\\\\swatch.png"};
  for (const std::string& target : cases) {
    TZqTextObj* image = LoadWithField(target);
    ASSERT_NE(image, nullptr) << target;
    EXPECT_EQ(image->ObjRef(), nullptr) << target;
    EXPECT_FALSE(image->Source().empty()) << target;
  }
  TZqTextObj* pasted = LoadWithField("pics\\\\swatch.png", u"RTF-clipboardoperation");
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->ObjRef(), nullptr);
  EXPECT_EQ(Marked(Par(0)), "x*y");
}

// The file name is the first argument that is neither a switch nor a
// switch's value, wherever the switches stand, in a field with a result
// and in one without. Saved and read again, the picture keeps its name,
// and the switches that are not its size or place.
TEST_F(RTFIncludePicture, TheFileNameIsTheFirstArgumentThatIsNoSwitch) {
  for (const char* copy : {"two words.png", "say \"hi\".png"}) {
    std::filesystem::copy_file(FFolder / "pics" / "swatch.png", FFolder / "pics" / copy,
                               std::filesystem::copy_options::overwrite_existing);
  }
  struct TCase {
    const char* Arguments;  // as the RTF writes them
    const char16_t* Source;
    const char16_t* Kept;
    int32_t Width;  // 0: the picture's own
  };
  const TCase cases[] = {
      {"\\\\d \"pics/swatch.png\" \\\\* MERGEFORMATINET", u"pics/swatch.png",
       u"\\* MERGEFORMATINET", 0},
      {"\"pics/swatch.png\" \\\\d", u"pics/swatch.png", u"", 0},
      {"\\\\d \"pics/two words.png\"", u"pics/two words.png", u"", 0},
      {"\"pics\\\\\\\\swatch.png\"", u"pics\\swatch.png", u"", 0},
      {"\"pics/say \\\\\"hi\\\\\".png\"", u"pics/say \"hi\".png", u"", 0},
      {"\\\\c PNG \"pics/swatch.png\" \\\\*MERGEFORMAT", u"pics/swatch.png",
       u"\\c PNG \\*MERGEFORMAT", 0},
      {"\\\\w600 \\\\h 300 pics/swatch.png \\\\d", u"pics/swatch.png", u"", 600},
      {"\\\\x pics\\\\\\\\swatch.png", u"pics\\swatch.png", u"\\x", 0},
  };
  for (const TCase& c : cases) {
    for (const char* result : {"{\\fldrslt }", ""}) {
      SCOPED_TRACE(std::string(c.Arguments) + " result " + result);
      auto expectTheLink = [&](TZqTextObj* image) {
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Utf8Encode(image->Source()), Utf8Encode(c.Source));
        EXPECT_NE(image->ObjRef(), nullptr);
        EXPECT_EQ(Utf8Encode(image->GetExtraProp(ZqIncludedSwitchesProp)), Utf8Encode(c.Kept));
        if (c.Width != 0) {
          EXPECT_EQ(image->Width(), c.Width);
        }
        EXPECT_EQ(Marked(Par(0)), "x*y");
      };
      expectTheLink(LoadWithArguments(c.Arguments, result));
      const std::string saved = Save(u"RTF");
      SCOPED_TRACE(saved);
      expectTheLink(LoadFromFolder(saved));
    }
  }
}

// A file as a converter writes it, with the picture beside it: the switch
// before the name does not take its place, and a save keeps the link.
TEST_F(RTFIncludePicture, ASwitchBeforeTheNameOfAPictureBesideTheFile) {
  std::filesystem::copy_file(rtf_test::DataPath("linked/pic.png"), FFolder / "pic.png",
                             std::filesystem::copy_options::overwrite_existing);
  TZqTextObj* image = LoadFromFolder(
      rtf_test::ReadFile(rtf_test::DataPath("linked/include-picture-switch-first.rtf")));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Source(), u"pic.png");
  ASSERT_NE(image->ObjRef(), nullptr);
  EXPECT_TRUE(image->ObjRef()->HasPicture());
  EXPECT_EQ(Marked(Par(0)), "Before * after.");
  const std::string saved = Save(u"RTF");
  EXPECT_NE(saved.find("INCLUDEPICTURE \"pic.png\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("\\\\* MERGEFORMATINET"), std::string::npos) << saved;
  image = LoadFromFolder(saved);
  ASSERT_NE(image, nullptr) << saved;
  EXPECT_EQ(image->Source(), u"pic.png");
  ASSERT_NE(image->ObjRef(), nullptr) << saved;
  EXPECT_TRUE(image->ObjRef()->HasPicture());
}

// Background pictures of paragraphs and cells load by the same rule as
// included pictures: a name beside the file loads, with its mode bits
// (1024 and 2048 kept as 256 and 512); other names, and pasted text, keep
// only the mode.
TEST_F(RTFIncludePicture, BackgroundPicturesOfParagraphsAndCells) {
  struct Case {
    std::string name;
    UnicodeString format;
    bool loads;
  };
  const std::string absolute = (FFolder / "pics" / "swatch.png").string();
  const Case cases[] = {{"pics\\\\swatch.png", u"RTF", true},
                        {"../rtf_includepicture/pics/swatch.png", u"RTF", false},
                        {absolute, u"RTF", false},
                        {"pics\\\\swatch.png", u"RTF-clipboardoperation", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + Utf8Encode(c.format));
    const std::string rtf = "{\\rtf1 {\\*\\zqparpic1025 " + c.name + "}a\\par b\\par" +
                            "\\trowd\\cellx1000\\pard\\intbl{\\*\\zqbackbmp2050 " + c.name +
                            "}c\\cell\\row\\pard d\\par}";
    const std::filesystem::path file = FFolder / "doc.rtf";
    std::ofstream(file, std::ios::binary) << rtf;
    ASSERT_TRUE(doc.LoadFromFile(Utf8Decode(file.string()), c.format, false));
    TParagraph* first = Par(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->WideText(), u"a");
    EXPECT_EQ(first->BackgroundImageMode(), 1 + 256);
    EXPECT_EQ(Par(1)->BackgroundImageMode(), 0);
    EXPECT_EQ(Par(1)->BackgroundImage(), nullptr);
    TParagraph* cell = Par(2)->ChildPar()->ChildPar();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->WideText(), u"c");
    EXPECT_EQ(cell->BackgroundImageMode(), 2 + 512);
    for (TParagraph* par : {first, cell}) {
      if (!c.loads) {
        EXPECT_EQ(par->BackgroundImage(), nullptr);
        continue;
      }
      ASSERT_NE(par->BackgroundImage(), nullptr);
      EXPECT_TRUE(par->BackgroundImage()->HasPicture());
      EXPECT_TRUE(doc.VerifyZqObject(par->BackgroundImage()));
    }
  }
}

// A picture that did not load stays the link it came as through a save:
// our reader gets the image object and its name back.
TEST_F(RTFIncludePicture, APictureNotLoadedSurvivesASave) {
  const std::string cases[] = {"http://example.org/swatch.png", "pics\\\\missing.png",
                               "pics\\\\{odd}.png"};
  for (const std::string& target : cases) {
    SCOPED_TRACE(target);
    TZqTextObj* image = LoadWithField(target);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->ObjRef(), nullptr);
    const UnicodeString source = image->Source();
    const std::string saved = Save(u"RTF");
    EXPECT_NE(saved.find("INCLUDEPICTURE"), std::string::npos) << saved;
    ASSERT_TRUE(LoadRTF(saved));
    EXPECT_EQ(Marked(Par(0)), "x*y") << saved;
    TZqTextObj* again = ImageIn(Par(0));
    ASSERT_NE(again, nullptr) << saved;
    EXPECT_EQ(again->Source(), source) << saved;
  }
}

TEST_F(RTFIncludePicture, APictureInTheResultStandsForOneNotLoaded) {
  const std::string png = rtf_test::ReadFile(rtf_test::DataPath("swatch.png"));
  std::string hex;
  for (unsigned char c : png) {
    static const char* digits = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  ASSERT_TRUE(
      LoadRTF("{\\rtf1 x{\\field{\\*\\fldinst INCLUDEPICTURE \"C:\\\\pics\\\\a.png\" \\\\d}"
              "{\\fldrslt {\\pict\\pngblip\\picwgoal600\\pichgoal300 " +
              hex + "}}}y\\par}"));
  EXPECT_EQ(Marked(Par(0)), "x*y");
  TZqTextObj* image = ImageIn(Par(0));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Source(), u"C:\\pics\\a.png");
  ASSERT_NE(image->ObjRef(), nullptr);
  EXPECT_TRUE(image->ObjRef()->HasPicture());
  EXPECT_EQ(image->Width(), 600);
}

}  // namespace
