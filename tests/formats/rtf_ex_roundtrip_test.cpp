// The extended RTF pair: columns, footnote blocks, text boxes and rules
// survive a save and a load; the writer's words for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/rtl/streams.h"
#include "source/formats/rtf/ZqRTFKeywords.h"
#include "tests/formats/rtf_ex_support.h"
#include "tests/formats/rtf_test_support.h"

namespace {

using rtf_ex::ExDocument;
using rtf_ex::ObjectsOf;
using rtf_ex::ParValue;
using rtf_ex::Reloaded;
using rtf_ex::TextOf;

// ------------------------------------------------------------------ columns

TEST_F(ExDocument, TwoColumnsAndBackToOne) {
  TParagraph* first = Par(u"two columns");
  first->ASet(ZqAT_COLUMNS, 2);
  first->ASet(ZqAT_COLUMN_X, 720);
  first->ASet(ZqAT_COLFLAGS, 1);
  TParagraph* broken = Par(u"next column");
  broken->prop.Include(paprNewColumn);
  Par(u"still two");
  Par(u"one again")->ASet(ZqAT_COLUMNS, 1);
  Par(u"after");
  const std::string rtf = SaveEx();
  const std::string body = BodyOf(rtf);
  // The first paragraph opens no section before its columns.
  EXPECT_NE(body.find("\\sectd\\cols2\\colsx720\\colflg1\\linebetcol1"), std::string::npos) << body;
  EXPECT_EQ(body.find("\\sect\\sectd\\sbknone\\cols2"), std::string::npos) << body;
  EXPECT_NE(body.find("\\sect\\sectd\\sbkcol"), std::string::npos) << body;
  EXPECT_NE(body.find("\\sect\\sectd\\sbknone\\cols1"), std::string::npos) << body;
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");

  Reloaded back(rtf);
  TParagraph* p0 = back.Par(0);
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(TextOf(p0), "two columns");
  EXPECT_EQ(ParValue(p0, ZqAT_COLUMNS), 2);
  EXPECT_EQ(ParValue(p0, ZqAT_COLUMN_X), 720);
  EXPECT_EQ(ParValue(p0, ZqAT_COLFLAGS), 1);
  const char* texts[] = {"two columns", "next column", "still two", "one again", "after"};
  for (int i = 0; i < 5; ++i) {
    TParagraph* p = back.Par(i);
    ASSERT_NE(p, nullptr) << i;
    EXPECT_EQ(TextOf(p), texts[i]);
    // Column changes start no section of the document and break no page.
    EXPECT_FALSE(p->prop.Contains(paprNewSection)) << i;
    EXPECT_FALSE(p->prop.Contains(paprNewPage)) << i;
    EXPECT_EQ(p->prop.Contains(paprNewColumn), i == 1) << i;
    if (i == 1 || i == 2 || i == 4) {
      EXPECT_EQ(ParValue(p, ZqAT_COLUMNS), -1) << i;
    }
  }
  EXPECT_EQ(ParValue(back.Par(3), ZqAT_COLUMNS), 1);

  // The document read back writes the same columns again.
  TMemoryStream again;
  ASSERT_TRUE(back.doc.SaveToStream(again, u"RTF"));
  const std::string second = formats_test::StreamBytes(again);
  EXPECT_NE(second.find("\\sectd\\cols2\\colsx720\\colflg1\\linebetcol1"), std::string::npos);
  EXPECT_NE(second.find("\\sect\\sectd\\sbknone\\cols1"), std::string::npos);
}

TEST_F(ExDocument, ColumnsOfTheSectionDefaultsGoToTheFirstParagraph) {
  Reloaded back("{\\rtf1\\ansi\\sectd\\cols2\\colsx500\\pard first\\par second\\par}");
  TParagraph* p0 = back.Par(0);
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(ParValue(p0, ZqAT_COLUMNS), 2);
  EXPECT_EQ(ParValue(p0, ZqAT_COLUMN_X), 500);
  EXPECT_FALSE(p0->prop.Contains(paprNewSection));
  EXPECT_FALSE(p0->prop.Contains(paprNewPage));
  EXPECT_FALSE(p0->prop.Contains(paprNewColumn));
  EXPECT_EQ(ParValue(back.Par(1), ZqAT_COLUMNS), -1);
}

TEST_F(ExDocument, ColumnsAfterAParagraphWordAndAroundHeadersStayTheFirstSections) {
  // As a word processor writes it: a paragraph word before the section's
  // words, then headers whose tables hold a \sectd of their own.
  Reloaded back(
      "{\\rtf1\\ansi{\\*\\ftnsep \\pard\\plain \\chftnsep\\par}\\ltrpar \\sectd "
      "\\ltrsect\\cols2\\colsx440\\titlepg{\\headerl \\pard\\plain first header"
      "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 6}}\\sectd \\ltrsect\\par}"
      "{\\footerf \\pard\\plain footer\\par}\\pard\\plain first\\par second\\par}");
  TParagraph* p0 = back.Par(0);
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(TextOf(p0), "first");
  EXPECT_EQ(ParValue(p0, ZqAT_COLUMNS), 2);
  EXPECT_EQ(ParValue(p0, ZqAT_COLUMN_X), 440);
  EXPECT_FALSE(p0->prop.Contains(paprNewPage));
  EXPECT_EQ(ParValue(back.Par(1), ZqAT_COLUMNS), -1);
}

TEST_F(ExDocument, ASectionThatBreaksThePageKeepsItsColumnsAndItsSection) {
  Reloaded back(
      "{\\rtf1\\ansi\\pard one\\par\\sect\\sectd\\sbkpage\\cols3 \\pard three\\par}");
  TParagraph* p1 = back.Par(1);
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(TextOf(p1), "three");
  EXPECT_EQ(ParValue(p1, ZqAT_COLUMNS), 3);
  EXPECT_TRUE(p1->prop.Contains(paprNewSection));
  EXPECT_TRUE(p1->prop.Contains(paprNewPage));
}

// ------------------------------------------------------ words without effect

TEST_F(ExDocument, FrameAndObjectWordsChangeNothing) {
  Reloaded plain("{\\rtf1\\ansi\\pard Some text here\\par}");
  const std::string expected = formats_test::DumpDocument(plain.doc);
  for (const char* words :
       {"\\colsw300 ", "\\posx1440 ", "\\objw2000 ", "\\absw500\\absh300\\pvpara\\posy20 ",
        "\\dxfrtext100\\frmtxlrtb\\nowrap\\abslock1 ", "\\colno2\\colsr40 \\objh50\\objupdate "}) {
    Reloaded read(std::string("{\\rtf1\\ansi\\pard Some ") + words + "text here\\par}");
    EXPECT_EQ(formats_test::DumpDocument(read.doc), expected) << words;
  }
  // They are words of the table, not unknown ones.
  for (const char* word : {"colsw", "posx", "objw", "posnegy", "frmtxtbrlv", "dplinecob"}) {
    const TZqRTFTagParams* tag = ZqFindRTFKeyword(word);
    ASSERT_NE(tag, nullptr) << word;
    EXPECT_EQ(tag->TagAction, zqrtfProperty) << word;
  }
  const TZqRTFTagParams* pvpg = ZqFindRTFKeyword("pvpg");
  ASSERT_NE(pvpg, nullptr);
  EXPECT_TRUE(pvpg->UseDefaultValue);
  EXPECT_EQ(pvpg->DefaultValue, 2);
}

TEST_F(ExDocument, ObjectGroupsAreSkippedAndTheirResultRead) {
  Reloaded read(
      "{\\rtf1\\ansi\\pard before {\\object\\objemb\\objw100\\objh100{\\*\\objclass Paint}"
      "{\\*\\objname thing}{\\*\\objtime 12}{\\*\\objdata 0102ABCD}{\\result shown}} after\\par}");
  EXPECT_EQ(TextOf(read.Par(0)), "before shown after");
}

// ---------------------------------------------------------------- footnotes

TEST_F(ExDocument, FootnotesRoundTripInTheirBlocks) {
  const uint32_t italic = Attr({{ZqAT_CharStyleMask, ZqStyleBit(afsItalic)},
                                {ZqAT_CharStyleON, ZqStyleBit(afsItalic)}});
  TParagraph* par = Par(u"Text with a note");
  AddFootnote(par, {{u" See ", 0}, {u"The Book", italic}, {u" by someone", 0}});
  par->Insert(par->CharCount, u" and more", 0);
  AddFootnote(par, {{u" Second note", 0}});
  const std::string rtf = SaveEx();
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
  EXPECT_NE(rtf.find("{\\super\\chftn{\\footnote\\pard\\plain\\widctlpar"), std::string::npos);
  EXPECT_NE(rtf.find("\\ftnbj\\sftnbj\\sftnrstcont\\nocolbal\\sftnnar\\saftnnar\\fet0"),
            std::string::npos);

  Reloaded back(rtf);
  TParagraph* p0 = back.Par(0);
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(TextOf(p0), "Text with a note and more");
  const auto objects = ObjectsOf(p0);
  ASSERT_EQ(objects.size(), 2u);
  const auto blocks = back.Blocks(zqIsFootnote);
  ASSERT_EQ(blocks.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(objects[i]->ObjType(), zqobjFootnote);
    EXPECT_EQ(objects[i]->Name(), blocks[i]->Name());
    EXPECT_EQ(blocks[i]->Name().substr(0, 5), u"FOOT_");
    EXPECT_EQ(blocks[i]->Range(), zqraOnAllPages);
    TParagraph* note = blocks[i]->_FFirstPar();
    ASSERT_NE(note, nullptr);
    const auto numbers = ObjectsOf(note);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_TRUE(note->IsCharObject(0));
    EXPECT_EQ(numbers[0]->ObjType(), zqobjTextObject);
    EXPECT_EQ(numbers[0]->Name(), u"SYMBOL");
    EXPECT_EQ(numbers[0]->Source(), u"FOOTNR");
  }
  EXPECT_EQ(TextOf(blocks[0]->_FFirstPar()), " See The Book by someone");
  EXPECT_EQ(TextOf(blocks[1]->_FFirstPar()), " Second note");
  // The italics inside the note stay where they were.
  TParagraph* note = blocks[0]->_FFirstPar();
  const int32_t book = static_cast<int32_t>(std::u16string_view(note->CharItem.data(),
                                                                note->CharCount)
                                                .find(u"The Book"));
  ASSERT_GT(book, 0);
  EXPECT_TRUE(back.StyleOn(note, book, afsItalic));
  EXPECT_TRUE(back.StyleOn(note, book + 7, afsItalic));
  EXPECT_FALSE(back.StyleOn(note, book + 9, afsItalic));
  EXPECT_FALSE(back.StyleOn(note, book - 2, afsItalic));
  // The text after the note has no raised characters.
  const int32_t more = static_cast<int32_t>(
      std::u16string_view(p0->CharItem.data(), p0->CharCount).find(u"and more"));
  ASSERT_GT(more, 0);
  EXPECT_FALSE(back.StyleOn(p0, more, afsSuper));
}

TEST_F(ExDocument, OnlyBodyLeavesFootnotesOut) {
  TParagraph* par = Par(u"Body");
  AddFootnote(par, {{u" hidden note", 0}});
  const std::string rtf = SaveEx(u"RTF-onlybody");
  EXPECT_EQ(rtf.find("footnote"), std::string::npos);
  EXPECT_EQ(rtf.find("hidden note"), std::string::npos);
  EXPECT_EQ(rtf.find("\\chftn"), std::string::npos);
}

// What stays before a footnote: only its mark goes.
TEST_F(ExDocument, OnlyTheMarkBeforeAFootnoteGoes) {
  struct Case {
    const char* rtf;
    const char* text;
    char16_t cparam;
  };
  const Case cases[] = {
      // The placeholder of \chftn goes; the year stays.
      {"in 2021{\\super\\chftn{\\*\\footnote\\pard\\plain note}}", "in 2021", 0},
      {"in 2021{\\super\\chftn}{\\footnote\\pard\\plain\\chftn note}", "in 2021", 0},
      // Plain digits with the current attributes are text.
      {"in 2021{\\*\\footnote\\pard\\plain note}", "in 2021", 0},
      // Raised digits typed as the mark go.
      {"text{\\super 12}{\\*\\footnote\\pard\\plain note}", "text", u'1'},
      {"text{\\up6 3}{\\*\\footnote\\pard\\plain note}", "text", u'3'},
      {"year 2021{\\super 4}{\\*\\footnote\\pard\\plain note}", "year 2021", u'4'},
  };
  for (const Case& c : cases) {
    Reloaded back(std::string("{\\rtf1\\ansi\\pard ") + c.rtf + "\\par}");
    TParagraph* p0 = back.Par(0);
    ASSERT_NE(p0, nullptr) << c.rtf;
    EXPECT_EQ(TextOf(p0), c.text) << c.rtf;
    const auto objects = ObjectsOf(p0);
    ASSERT_EQ(objects.size(), 1u) << c.rtf;
    EXPECT_EQ(objects[0]->ObjType(), zqobjFootnote) << c.rtf;
    EXPECT_EQ(objects[0]->CParam(), c.cparam) << c.rtf;
    // The reference is not raised text: the writer raises its mark itself.
    const int32_t at = p0->PositionOfObject(objects[0]);
    ASSERT_GT(at, 0) << c.rtf;
    EXPECT_FALSE(back.StyleOn(p0, at, afsSuper)) << c.rtf;
    TMemoryStream out;
    ASSERT_TRUE(back.doc.SaveToStream(out, u"RTF"));
    const std::string written = formats_test::StreamBytes(out);
    EXPECT_NE(written.find("{\\super\\chftn{\\footnote"), std::string::npos) << c.rtf;
    EXPECT_EQ(written.find("\\super1{\\super\\chftn"), std::string::npos) << written;
    const auto blocks = back.Blocks(zqIsFootnote);
    ASSERT_EQ(blocks.size(), 1u) << c.rtf;
    EXPECT_EQ(TextOf(blocks[0]->_FFirstPar()).find("note") != std::string::npos, true) << c.rtf;
  }
}

// A footnote where no block can start (in a table's definitions) keeps its
// text in its object and takes the mark a footnote block would take: the
// placeholder of \chftn, or raised digits. Another raised character stays
// text. Our RTF of it, a footnote group that reads into a block, then
// reads back with the same text before the footnote.
TEST_F(ExDocument, AFootnoteKeptInItsObjectTakesTheMarkABlockWould) {
  struct Case {
    const char* mark;
    const char* body;
    const char16_t* params;
  };
  const Case cases[] = {
      {"{\\super\\chftn}", "aNote here", u"#"},     {"{\\super 0}{\\super 2}", "aNote here", u"0"},
      {"{\\super 1}{\\up6 2}", "aNote here", u"1"}, {"{\\super *}", "aNote* here", u""},
      {"{\\super *2}", "aNote* here", u"2"},
  };
  for (const Case& c : cases) {
    Reloaded first(std::string("{\\rtf1\\ansi\\pard a{\\*\\nesttableprops Note") + c.mark +
                   "{\\*\\footnote\\pard\\plain The note text.\\par} here}\\par}");
    TParagraph* p0 = first.Par(0);
    ASSERT_NE(p0, nullptr) << c.mark;
    EXPECT_EQ(TextOf(p0), c.body) << c.mark;
    const auto objects = ObjectsOf(p0);
    ASSERT_EQ(objects.size(), 1u) << c.mark;
    EXPECT_EQ(objects[0]->ObjType(), zqobjFootnote) << c.mark;
    EXPECT_EQ(objects[0]->Params(), c.params) << c.mark;
    TMemoryStream written;
    ASSERT_TRUE(first.doc.SaveToStream(written, u"RTF")) << c.mark;
    Reloaded second(std::string(reinterpret_cast<const char*>(written.Memory()),
                                static_cast<size_t>(written.Size())));
    EXPECT_EQ(document_text::DocumentText(second.doc), document_text::DocumentText(first.doc))
        << c.mark;
  }
}

// A footnote inside a footnote: the number object of the \chftn before it
// is its mark, not text of the outer note.
TEST_F(ExDocument, AFootnoteInsideAFootnoteTakesItsMark) {
  Reloaded back(
      "{\\rtf1\\ansi\\pard a{\\super\\chftn{\\footnote\\pard\\plain{\\super\\chftn} outer"
      "{\\super\\chftn{\\footnote\\pard\\plain{\\super\\chftn} inner}} done}} b\\par}");
  const auto blocks = back.Blocks(zqIsFootnote);
  ASSERT_EQ(blocks.size(), 2u);
  TParagraph* outer = blocks[0]->_FFirstPar();
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(TextOf(outer), " outer done");
  const auto objects = ObjectsOf(outer);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]->Source(), u"FOOTNR");
  EXPECT_EQ(objects[1]->ObjType(), zqobjFootnote);
  EXPECT_EQ(TextOf(blocks[1]->_FFirstPar()), " inner");
}

// The text of a note, a header or a text box is written in a group of its
// own: a section mark its paragraph carries (put there past the model, as
// an older document may hold it) writes no section break there, which would
// end the group early and put the rest of the text into the body. Read
// back, every text is in its block. A \sect read inside a note's group is
// dropped the same way: the note stays one note and holds no section.
TEST_F(ExDocument, NoSectionBreakIsWrittenOrReadInsideANoteHeaderOrTextBox) {
  TParagraph* par = Par(u"Body");
  AddFootnote(par, {{u" note", 0}});
  AddTextBox(par, u"box");
  doc.Append(zqIsHeader, zqraOnAllPages, u"")->AppendNewPar(true)->Insert(0, u"head", 0);
  Par(u"after");
  const int32_t section = doc.AddSectionProps()->SectionID();
  const TZqPagePropertyKind kinds[] = {zqIsFootnote, zqIsOwnerSelected, zqIsHeader};
  for (int32_t i = 0; i < doc.Count(); ++i) {
    TZqRTFDataBlock* block = doc.GetItem(i);
    if (std::find(std::begin(kinds), std::end(kinds), block->Kind()) == std::end(kinds)) continue;
    TParagraph* second = block->AppendNewPar(true);
    second->Insert(0, u"second", 0);
    second->prop.Include(paprNewSection);
    second->prop.Include(paprNewPage);
    second->SectionID = section;
    // Columns are a section's too: their break would stand in the group.
    second->ASet(ZqAT_COLUMNS, 2);
  }
  const std::string rtf = SaveEx();
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
  EXPECT_EQ(rtf.find("\\sect}"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("\\sect\\sectd"), std::string::npos) << rtf;
  Reloaded back(rtf);
  EXPECT_EQ(TextOf(back.Par(0)), "Body");
  EXPECT_EQ(TextOf(back.Par(1)), "after");
  EXPECT_EQ(back.Par(2), nullptr);
  for (TZqPagePropertyKind kind : kinds) {
    SCOPED_TRACE(kind);
    const auto blocks = back.Blocks(kind);
    ASSERT_EQ(blocks.size(), 1u);
    TParagraph* second = blocks[0]->_FFirstPar() != nullptr ? blocks[0]->_FFirstPar()->NextPar()
                                                            : nullptr;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TextOf(second), "second");
    EXPECT_FALSE(second->prop.Contains(paprNewSection));
  }

  Reloaded read(
      "{\\rtf1\\ansi\\pard a{\\super\\chftn{\\footnote\\pard\\plain{\\super\\chftn} x"
      "\\sect\\sectd\\lndscpsxn y\\par}} b\\par}");
  const auto notes = read.Blocks(zqIsFootnote);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(document_text::BlockText(notes[0]), "0.0|<o7> xy|\n");
  for (TParagraph* p = notes[0]->_FFirstPar(); p != nullptr; p = p->Next()) {
    EXPECT_FALSE(p->prop.Contains(paprNewSection));
    EXPECT_FALSE(p->prop.Contains(paprNewPage));
  }
  EXPECT_EQ(TextOf(read.Par(0)), "a b");
  EXPECT_EQ(read.Par(1), nullptr);
  TMemoryStream written;
  ASSERT_TRUE(read.doc.SaveToStream(written, u"RTF"));
  const std::string again(reinterpret_cast<const char*>(written.Memory()),
                          static_cast<size_t>(written.Size()));
  EXPECT_EQ(again.find("\\sect}"), std::string::npos) << again;
}

// A field does not reach out of the text it began in: one whose group
// holds a footnote or a header (whose end falls inside that block) closes
// in the body, where the body's text stands when the group ends; our RTF
// of it reads back the same.
TEST_F(ExDocument, AFieldWhoseGroupHoldsANoteOrAHeaderClosesInTheBody) {
  struct Case {
    const char* rtf;
    const char* text;
  };
  const Case cases[] = {
      {"{\\rtf1\\ansi a{\\field{\\*\\fldinst MERGEFIELD n}{\\fldrslt r}\\par b\\footnote\\pard "
       "note} c\\par}",
       "block 0 0 \n0.0|a<o1>r|\n0.0|b<footnote note><o1> c|\n"},
      {"{\\rtf1\\ansi a{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt r}\\header\\pard head} "
       "b\\par}",
       "block 0 0 \n0.0|a<o2>r<o2> b|\nblock 1 0 \n0.0|head|\n"},
  };
  for (const Case& c : cases) {
    Reloaded first(c.rtf);
    EXPECT_EQ(document_text::DocumentText(first.doc), c.text) << c.rtf;
    TMemoryStream written;
    ASSERT_TRUE(first.doc.SaveToStream(written, u"RTF")) << c.rtf;
    Reloaded second(std::string(reinterpret_cast<const char*>(written.Memory()),
                                static_cast<size_t>(written.Size())));
    EXPECT_EQ(document_text::DocumentText(second.doc), c.text) << c.rtf;
  }
}

// A footnote inside a footnote in a cell of a nested table: after both
// notes the writer is back at the nested table's depth, so its cell and
// row are written as nested ones and the table reads back as it was.
TEST_F(ExDocument, ANoteInANoteKeepsTheNestedTableAroundIt) {
  const char* rtf =
      "{\\rtf1\\ansi\\trowd\\cellx4000\\pard\\intbl a"
      "\\pard\\intbl\\itap2 b{\\super\\chftn{\\footnote\\pard x{\\super\\chftn"
      "{\\footnote\\pard y}}}}\\nestcell{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}"
      "\\pard\\intbl c\\cell\\row\\pard d\\par}";
  Reloaded first(rtf);
  const std::string text = document_text::DocumentText(first.doc);
  TMemoryStream written;
  ASSERT_TRUE(first.doc.SaveToStream(written, u"RTF"));
  const std::string ours(reinterpret_cast<const char*>(written.Memory()),
                         static_cast<size_t>(written.Size()));
  EXPECT_NE(ours.find("\\nestrow"), std::string::npos) << ours;
  Reloaded second(ours);
  EXPECT_EQ(document_text::DocumentText(second.doc), text) << ours;
}

// A typed number at the start of a footnote becomes its number object.
TEST_F(ExDocument, TypedNumberInAFootnoteBecomesTheNumber) {
  struct Case {
    const char* note;
    bool numbered;
    const char* text;
  };
  const Case cases[] = {
      {"{\\super 1} Text", true, " Text"},
      {"  {\\super 12}Text", true, "  Text"},
      {"1 Text", false, "1 Text"},  // not raised: text
      {"{\\super 1}{\\super\\b 2} Text", true, "2 Text"},  // one run only
      {"{\\super\\chftn} Text", true, " Text"},
  };
  for (const Case& c : cases) {
    Reloaded back(std::string("{\\rtf1\\ansi\\pard a{\\*\\footnote\\pard\\plain ") + c.note +
                  "}\\par}");
    const auto blocks = back.Blocks(zqIsFootnote);
    ASSERT_EQ(blocks.size(), 1u) << c.note;
    TParagraph* note = blocks[0]->_FFirstPar();
    ASSERT_NE(note, nullptr) << c.note;
    const auto numbers = ObjectsOf(note);
    EXPECT_EQ(numbers.size(), c.numbered ? 1u : 0u) << c.note;
    if (!numbers.empty()) {
      EXPECT_EQ(numbers[0]->Name(), u"SYMBOL") << c.note;
      EXPECT_EQ(numbers[0]->Source(), u"FOOTNR") << c.note;
    }
    EXPECT_EQ(TextOf(note), c.text) << c.note;
  }
}

// Damaged footnotes read soundly, and our RTF of them reads back with the
// same text: a footnote begun in another footnote's group nests in it and
// the group's end finishes both (the outer one's typed number becomes its
// number object, and the text after the group is the body's); a footnote
// that ends with an empty paragraph keeps it; one that holds only a table
// ends with a paragraph after it, also after a report group's end in the
// body.
TEST_F(ExDocument, DamagedFootnotesKeepTheirTextThroughASave) {
  struct Case {
    const char* rtf;
    const char* body;
    size_t notes;
    int32_t paragraphsOfTheFirst;
  };
  const Case cases[] = {
      {"{\\rtf1\\ansi\\pard a{\\footnote\\pard\\plain{\\super 4} outer\\footnote\\pard\\plain"
       " inner} b\\par}",
       "a b", 2, 1},
      {"{\\rtf1\\ansi\\pard a{\\footnote\\pard\\plain x\\par\\par} b\\par}", "a b", 1, 2},
      {"{\\rtf1\\ansi\\zqmergeend\\par a{\\footnote\\pard\\intbl x\\cell\\row}\\par}", "a", 1, 2},
  };
  for (const Case& c : cases) {
    Reloaded first(c.rtf);
    EXPECT_EQ(TextOf(first.Par(0)), c.body) << c.rtf;
    const auto blocks = first.Blocks(zqIsFootnote);
    ASSERT_EQ(blocks.size(), c.notes) << c.rtf;
    int32_t count = 0;
    for (TParagraph* p = blocks[0]->_FFirstPar(); p != nullptr; p = p->NextPar()) ++count;
    EXPECT_EQ(count, c.paragraphsOfTheFirst) << c.rtf;
    if (c.notes == 2) {
      const auto objects = ObjectsOf(blocks[0]->_FFirstPar());
      ASSERT_FALSE(objects.empty()) << c.rtf;
      EXPECT_EQ(objects[0]->Source(), u"FOOTNR") << c.rtf;
    }
    TMemoryStream written;
    ASSERT_TRUE(first.doc.SaveToStream(written, u"RTF")) << c.rtf;
    Reloaded second(std::string(reinterpret_cast<const char*>(written.Memory()),
                                static_cast<size_t>(written.Size())));
    EXPECT_EQ(document_text::DocumentText(second.doc), document_text::DocumentText(first.doc))
        << c.rtf;
  }
}

// A report band's mark belongs to the paragraph of the text it is read in,
// and our RTF of what was read reads back the same: a footnote's paragraph
// ends neither take a mark read in the body nor hand one read in the
// footnote to the body, and a footnote's only band paragraph is written
// also when empty; a group's end on a paragraph that holds text (our
// RTF writes it on an empty one) keeps the text, its footnotes and the
// halves of its fields, and the group ends after it; bands are paragraphs
// of the text, never cells, also where a row definition made a cell
// without \intbl.
TEST_F(ExDocument, BandMarksStayWithTheParagraphsOfTheirText) {
  struct Case {
    const char* rtf;
    const char* text;  // as document_text gives it
  };
  const Case cases[] = {
      {"{\\rtf1\\ansi\\pard a{\\footnote\\pard y\\par z}\\zqmergestart\\par}",
       "0.11|a<footnote 0.0|y|\n0.0|z|\n>|\n"},
      {"{\\rtf1\\ansi\\pard a{\\footnote\\pard y\\zqmergestart\\par}\\par}",
       "0.0|a<footnote 0.11|y|\n>|\n"},
      {"{\\rtf1\\ansi\\pard a{\\footnote\\zqmergeend\\par}\\par}", "0.0|a<footnote 0.11||\n>|\n"},
      {"{\\rtf1\\ansi\\pard x{\\footnote y}\\zqmergeend\\par}", "0.0|x<footnote y>|\n"},
      {"{\\rtf1\\ansi\\zqmergeend{\\field{\\*\\fldinst TOC}{\\fldrslt x\\par}}}",
       "0.0|<o1>x|\n0.0|<o1>|\n"},
      {"{\\rtf1{\\*\\zqmergepar{0;g}}\\zqmergestart G\\par x\\zqmergeend\\par y\\par}",
       "0.11|G|\n1.0|x|\n0.0|y|\n"},
      {"{\\rtf1\\ansi\\trowd\\cellx1000{\\*\\zqmergepar 1;}\\zqmergestart a\\par}",
       "0.6||\n1.7||\n2.0|a|\n0.0||\n"},
  };
  for (const Case& c : cases) {
    Reloaded first(c.rtf);
    const std::string text = document_text::DocumentText(first.doc);
    EXPECT_EQ(text, std::string("block 0 0 \n") + c.text) << c.rtf;
    TMemoryStream written;
    ASSERT_TRUE(first.doc.SaveToStream(written, u"RTF")) << c.rtf;
    Reloaded second(std::string(reinterpret_cast<const char*>(written.Memory()),
                                static_cast<size_t>(written.Size())));
    EXPECT_EQ(document_text::DocumentText(second.doc), text) << c.rtf;
  }
}

// ---------------------------------------------------------------- text boxes

TEST_F(ExDocument, TextBoxesRoundTripWithTheirBlockAndDrawing) {
  TParagraph* par = Par(u"Before the box ");
  AddTextBox(par, u"Inside the box");
  par->Insert(par->CharCount, u" after the box", 0);
  const std::string rtf = SaveEx();
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
  EXPECT_NE(rtf.find("{\\shptxt "), std::string::npos);

  Reloaded back(rtf);
  TParagraph* p0 = back.Par(0);
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(TextOf(p0), "Before the box  after the box");
  const auto objects = ObjectsOf(p0);
  ASSERT_EQ(objects.size(), 1u);
  TZqTextObj* txt = objects[0];
  EXPECT_EQ(txt->ObjType(), zqobjImage);
  auto* box = dynamic_cast<TZqORTFTextBox*>(txt->ObjRef());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->objname(), txt->Name());
  EXPECT_EQ(txt->Name().substr(0, 7), u"TXTBOX_");
  EXPECT_EQ(txt->Width(), 2400);
  EXPECT_EQ(txt->Height(), 1200);
  EXPECT_TRUE(txt->Mode().Contains(zqobjRelativeToParagraph));
  EXPECT_EQ(txt->RelX(), 300);
  EXPECT_EQ(txt->RelY(), 200);
  EXPECT_EQ(box->GetShapeParamValue(u"fLine", u""), u"1");
  EXPECT_EQ(box->GetShapeParamValue(u"shapeType", u""), u"2");
  EXPECT_EQ(box->GetShapeParamValue(u"fillColor", u""), u"65280");
  TZqRTFDataBlock* block = box->GetRTFDataBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->Kind(), zqIsOwnerSelected);
  EXPECT_EQ(block->Range(), zqraNamed);
  EXPECT_EQ(TextOf(block->_FFirstPar()), "Inside the box");
  EXPECT_EQ(block->_FFirstPar()->Next(), nullptr);
}

// A font only the text of a text box uses is named in the font table, and
// the box's text reads back in it. The paragraph that holds the box counts
// the entries of the box's text as its own.
TEST_F(ExDocument, AFontUsedOnlyInATextBoxIsInTheFontTable) {
  TParagraph* par = Par(u"Body text ");
  TZqTextObj* made = AddTextBox(par, u"");
  TZqRTFDataBlock* boxBlock = made->ObjRef()->GetRTFDataBlock();
  ASSERT_NE(boxBlock, nullptr);
  const uint32_t courier = Attr({{ZqAT_CharFont, props.AddFontName(u"Courier New")}});
  boxBlock->_FFirstPar()->Insert(0, u"Typed in the box", courier);
  TZqFontCharsetUse use(props.FontMaxAnz());
  use.AddEntries(*par);
  EXPECT_TRUE(use.EntryUsed(courier));

  const std::string rtf = SaveEx();
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
  const size_t table = rtf.find("{\\fonttbl");
  ASSERT_NE(table, std::string::npos);
  EXPECT_NE(rtf.substr(table, rtf.find("}}", table) - table).find(" Courier New;"),
            std::string::npos)
      << rtf;

  Reloaded back(rtf);
  const auto objects = ObjectsOf(back.Par(0));
  ASSERT_EQ(objects.size(), 1u);
  auto* box = dynamic_cast<TZqORTFTextBox*>(objects[0]->ObjRef());
  ASSERT_NE(box, nullptr);
  TZqRTFDataBlock* block = box->GetRTFDataBlock();
  ASSERT_NE(block, nullptr);
  TParagraph* inside = block->_FFirstPar();
  EXPECT_EQ(TextOf(inside), "Typed in the box");
  TZqCharAttr ca;
  back.props.Attributes()->GetCharAttr(inside->CharAttr[0] & ZqCharAttrIndexMask, ca);
  ASSERT_TRUE(ca.Has(ZqAT_CharFont));
  EXPECT_EQ(back.props.GetFontName(ca.Value(ZqAT_CharFont)), u"Courier New");
}

TEST_F(ExDocument, ATextBoxWithoutItsBlockWritesNothing) {
  TParagraph* par = Par(u"Text");
  AddTextBox(par, u"", false);
  const std::string rtf = SaveEx();
  EXPECT_EQ(rtf.find("\\shp"), std::string::npos);
  Reloaded back(rtf);
  EXPECT_EQ(TextOf(back.Par(0)), "Text");
  EXPECT_TRUE(ObjectsOf(back.Par(0)).empty());
}

TEST_F(ExDocument, DrawingParametersOfAShapeResultReachItsTextBox) {
  struct Case {
    const char* result;
    const char* line;
  };
  const Case cases[] = {
      {"{\\*\\do\\dobxcolumn\\dptxbx\\dpx0\\dpy0\\dpxsize2000\\dpysize1000\\dplinew15"
       "\\dplinecor255\\dpfillfgcr10}",
       "1"},
      {"{\\*\\do\\dobxcolumn\\dptxbx\\dpx0\\dpy0\\dpxsize2000\\dpysize1000\\dplinew0}", ""},
  };
  for (const Case& c : cases) {
    Reloaded back(std::string("{\\rtf1\\ansi\\pard A {\\shp{\\*\\shpinst\\shpleft0\\shptop0"
                              "\\shpright2000\\shpbottom1000{\\shptxt boxed}}{\\shprslt ") +
                  c.result + "}} B\\par}");
    TParagraph* p0 = back.Par(0);
    ASSERT_NE(p0, nullptr);
    EXPECT_EQ(TextOf(p0), "A  B");
    const auto objects = ObjectsOf(p0);
    ASSERT_EQ(objects.size(), 1u);
    auto* box = dynamic_cast<TZqORTFTextBox*>(objects[0]->ObjRef());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetShapeParamValue(u"fLine", u""), Utf8Decode(c.line));
    ASSERT_NE(box->GetRTFDataBlock(), nullptr);
    EXPECT_EQ(TextOf(box->GetRTFDataBlock()->_FFirstPar()), "boxed");
  }
}

// A picture shape as other writers write it: the picture in its
// properties, the same picture again in its text (an embedded object's
// result) and in its result for readers without shapes. It shows once,
// also after a save and a load.
TEST_F(ExDocument, AShapeGivesOnePicture) {
  std::string hex;
  for (const unsigned char c : rtf_test::ReadFile(rtf_test::DataPath("swatch.png"))) {
    static const char* digits = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  const std::string pict = "{\\pict\\picwgoal600\\pichgoal300\\pngblip " + hex + "}";
  const std::string object =
      "{\\object\\objemb\\objw600\\objh300{\\*\\objclass PBrush}{\\*\\objdata 0102}{\\result ";
  const std::string rtf =
      "{\\rtf1\\ansi\\pard A\\par{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright600"
      "\\shpbottom300\\shpbypara\\shpwr1{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv " +
      pict + "}}{\\shptxt\\pard " + object + "{\\*\\shppict" + pict + "}}}\\par}}" +
      "{\\shprslt{\\*\\do\\dobxcolumn\\dptxbx{\\dptxbxtext\\pard " + object + "{\\nonshppict" +
      pict + "}}}\\par}}}}\\par B\\par}";
  auto pictures = [](Reloaded& doc) {
    int images = 0, others = 0;
    for (int32_t i = 0; i < doc.doc.Count(); ++i) {
      for (TParagraph* p = doc.doc.GetItem(i)->_FFirstPar(); p != nullptr; p = p->Next()) {
        for (TZqTextObj* obj : ObjectsOf(p)) {
          const bool picture = obj->ObjType() == zqobjImage && obj->ObjRef() != nullptr &&
                               dynamic_cast<TZqORTFTextBox*>(obj->ObjRef()) == nullptr;
          ++(picture ? images : others);
        }
      }
    }
    return std::to_string(images) + " pictures, " + std::to_string(others) + " other objects";
  };
  Reloaded first(rtf);
  EXPECT_EQ(pictures(first), "1 pictures, 0 other objects");
  EXPECT_EQ(TextOf(first.Par(0)), "A");
  TMemoryStream written;
  ASSERT_TRUE(first.doc.SaveToStream(written, u"RTF"));
  Reloaded second(std::string(reinterpret_cast<const char*>(written.Memory()),
                              static_cast<size_t>(written.Size())));
  EXPECT_EQ(pictures(second), "1 pictures, 0 other objects");
  EXPECT_EQ(document_text::DocumentText(second.doc), document_text::DocumentText(first.doc));
}

// ------------------------------------------------------------ horizontal rules

TEST_F(ExDocument, HorizontalRulesRoundTripAndComeFromShapes) {
  TParagraph* par = Par(u"");
  auto rule = std::make_unique<TZqTextObj>();
  rule->_SetObjType(zqobjHorizontalLine);
  rule->SetHeight(30);
  par->Insert(0, std::move(rule), 1, 0);
  Par(u"below");
  struct Case {
    std::string rtf;
    const char* what;
  };
  const Case cases[] = {
      {SaveEx(), "our own rule"},
      {"{\\rtf1\\ansi\\pard {\\shp{\\*\\shpinst{\\sp{\\sn fHorizRule}{\\sv 1}}"
       "{\\sp{\\sn dxHeightHR}{\\sv 30}}}{\\shprslt{\\pict\\wmetafile8 0102}}}\\par below\\par}",
       "a shape"},
      {"{\\rtf1\\ansi\\pard {\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn fHorizRule}{\\sv 1}}"
       "{\\sp{\\sn dxHeightHR}{\\sv 30}}}\\wmetafile8\\picw10\\pich10 0102}}\\par below\\par}",
       "a picture"},
  };
  for (const Case& c : cases) {
    Reloaded back(c.rtf);
    int rules = 0;
    for (TParagraph* p = back.Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      for (TZqTextObj* obj : ObjectsOf(p)) {
        if (obj->ObjType() == zqobjHorizontalLine) {
          ++rules;
          EXPECT_EQ(obj->Height(), 30) << c.what;
        } else {
          ADD_FAILURE() << c.what << ": object of type " << obj->ObjType();
        }
      }
    }
    EXPECT_EQ(rules, 1) << c.what;
    EXPECT_EQ(TextOf(back.Par(1)), "below") << c.what;
  }
}

}  // namespace
