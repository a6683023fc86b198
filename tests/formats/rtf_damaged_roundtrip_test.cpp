// Damaged RTF that other programs (or a cut-off transfer) leave behind:
// what reads from it is sound (every field that opens also closes), and
// our RTF of it reads back with the same text.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/streams.h"
#include "tests/formats/document_text.h"
#include "tests/formats/rtf_test_support.h"

namespace {

using rtf_test::RTFDocument;

struct DamagedCase {
  const char* name;
  std::string rtf;
  const char16_t* format;
  const char* text;  // the body as document_text gives it
};

class RTFDamagedRoundTrip : public RTFDocument, public ::testing::WithParamInterface<DamagedCase> {
protected:
  std::string ReloadedText(const char16_t* format) {
    const std::string written = Save(u"RTF");
    TZqRTFProps againProps;
    TZqRTFDataCollectionBase again(&againProps);
    TMemoryStream stream;
    stream.Write(written.data(), static_cast<int64_t>(written.size()));
    stream.SetPosition(0);
    EXPECT_TRUE(again.LoadFromStream(stream, format, false));
    return document_text::DocumentText(again);
  }
};

TEST_P(RTFDamagedRoundTrip, ReadsSoundlyAndKeepsItsTextThroughASave) {
  const DamagedCase& c = GetParam();
  ASSERT_TRUE(LoadRTF(c.rtf, c.format));
  const std::string text = document_text::DocumentText(doc);
  EXPECT_EQ(text, std::string("block 0 0 \n") + c.text);
  // The file written names its own code page.
  const std::u16string format(c.format);
  EXPECT_EQ(ReloadedText(format.find(u"codepage") != std::u16string::npos ? u"RTF" : c.format),
            text);
}

const std::string kJapanese = "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 Mincho;}}\\f0 ";

INSTANTIATE_TEST_SUITE_P(
    Files, RTFDamagedRoundTrip,
    ::testing::Values(
        // Fields whose closing half the file hides: each still closes
        // where its group ends.
        DamagedCase{
            "ResultWordWithoutItsGroup",
            "{\\rtf1 a {\\field{\\*\\fldinst HYPERLINK \"http://x.org/\"}\\fldrslt site} b}",
            u"RTF", "0.0|a <o2>site<o2> b|\n"},
        DamagedCase{"PageResultWordWithoutItsGroup",
                    "{\\rtf1 p {\\field{\\*\\fldinst PAGE}\\fldrslt 3} q}", u"RTF",
                    "0.0|p <o7> q|\n"},
        DamagedCase{"DestinationWordInTheFieldGroup",
                    "{\\rtf1 Dear {\\field{\\*\\fldinst MERGEFIELD Name}\\'abName\\'bb"
                    "\\*\\bkmkstart b} end}",
                    u"RTF", "0.0|Dear <o1>Name\xC2\xBB<o3><o1> end|\n"},
        DamagedCase{"TwoResults",
                    "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt one}{\\fldrslt two}}"
                    " end}",
                    u"RTF", "0.0|<o2>onetwo<o2> end|\n"},
        DamagedCase{"ResultAfterTheFieldsText",
                    "{\\rtf1 Dear {\\field{\\*\\fldinst MERGEFIELD Name}{,\\fldrslt Name}}.}",
                    u"RTF", "0.0|Dear <o1>Name<o1>.|\n"},
        DamagedCase{"FieldWithoutWordInAMergeField",
                    "{\\rtf1 Dear {\\field{\\*\\fldinst MERGEFIELD Name}{\\field{xt}}"
                    "{\\fldrslt Typed}} done}",
                    u"RTF", "0.0|Dear xt<o1>Typed<o1> done|\n"},
        DamagedCase{"InstructionAfterTheResult",
                    "{\\rtf1 {\\field{\\*\\fldinst TOC \\\\o \"1-3\"}{\\fldrslt Contents}"
                    "\\*\\fldinst FORMTEXT} end}",
                    u"RTF", "0.0|<o1>Contents<o1> end|\n"},
        DamagedCase{"TwoFieldsInOneGroup",
                    "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt one}"
                    "\\field{\\*\\fldinst HYPERLINK \"b\"}{\\fldrslt two}} end}",
                    u"RTF", "0.0|<o2>one<o2><o2>two<o2> end|\n"},
        // An instruction in the field's own group, with no result, is a
        // text object named by its first word, whatever that word makes of
        // a whole field (a TOC, a link), and also without a word.
        DamagedCase{"InstructionInTheFieldsOwnGroup",
                    "{\\rtf1 a {\\field\\fldinst TOC \\\\o \"1-3\"} b "
                    "{\\field\\fldinst HYPERLINK x}}",
                    u"RTF", "0.0|a <o7> b <o7>|\n"},
        DamagedCase{"InstructionWithoutAWordInTheFieldsOwnGroup", "{\\rtf1 a{\\field\\fldinst}b}",
                    u"RTF", "0.0|a<o7>b|\n"},
        // A link across a section break: the section's group and its
        // headers leave the link's groups alone.
        DamagedCase{"LinkAcrossASectionBreak",
                    "{\\rtf1 See {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt one\\par "
                    "two\\sect\\sbknone{\\header head\\par} three}} end\\par}",
                    u"RTF",
                    "0.0|See <o2>one|\n0.0|two|\n0.0| three<o2> end|\nblock 1 0 \n0.0|head|\n"},
        // A merge group of the body nests its paragraphs also when a
        // header came first in the file.
        DamagedCase{"MergeGroupAfterAHeader",
                    "{\\rtf1{\\header head\\par}{\\*\\zqmergepar{0;g}}\\zqmergestart G\\par "
                    "x\\par y}",
                    u"RTF", "0.11|G|\n1.0|x|\n1.0|y|\nblock 1 0 \n0.0|head|\n"},
        // Groups nest the body's paragraphs only: a group's start in a
        // header leaves plain paragraphs after it, and our RTF of the
        // header writes no group end that would read back as one more.
        DamagedCase{"MergeGroupInAHeader",
                    "{\\rtf1{\\header{\\*\\zqmergepar{0;g}}\\zqmergestart G\\par h\\par}"
                    "body\\par}",
                    u"RTF", "0.0|body|\nblock 1 0 \n0.11|G|\n0.0|h|\n"},
        // One bookmark at a time: one left open in a footer is not the
        // one that the body's next bookmark ends.
        DamagedCase{"BookmarkOpenInAFooter",
                    "{\\rtf1{\\footer {\\*\\bkmkstart f}foot\\par}"
                    "a{\\*\\bkmkstart b}b{\\*\\bkmkend b}c\\par}",
                    u"RTF-singlelevelbookmarks", "0.0|a<o3>b<o3>c|\nblock 2 0 \n0.0|<o3>foot|\n"},
        // Bytes of code page 932 that are characters of their own do not
        // swallow the character after them.
        DamagedCase{"SingleByteAfterTheLeadRange", kJapanese + "\\'fd\\'81\\'45A}", u"RTF",
                    "0.0|\xEF\xA3\xB1\xE3\x83\xBB"
                    "A|\n"},
        DamagedCase{"LeadByteWithoutTrailByte", kJapanese + "x\\'fd\\'f0\\par y}",
                    u"RTF-codepage932", "0.0|x\xEF\xA3\xB1|\n0.0|y|\n"},
        // Rows of a width of a few twips, which the writer does not keep,
        // stay one table when read back.
        DamagedCase{"RowsOfATinyWidth", "{\\rtf1{\\trowd t\\cellx1\\cellx2\\row u}", u"RTF",
                    "0.6||\n1.7||\n2.0|t|\n1.7||\n2.0|u|\n0.0||\n"},
        // A field does not reach out of the cell it began in: one whose
        // group ends after the row (the text after it, still in the
        // table, is a row of its own) closes at the end of its cell.
        DamagedCase{"LinkOpenInACellClosedAfterTheTable",
                    "{\\rtf1\\trowd\\cellx1000\\intbl a{\\field{\\*\\fldinst HYPERLINK \"x\"}"
                    "{\\fldrslt link}\\cell\\row} b}",
                    u"RTF", "0.6||\n1.7||\n2.0|a<o2>link<o2>|\n1.7||\n2.0| b|\n0.0||\n"},
        DamagedCase{"MergeFieldOpenInOneCellClosedInTheNext",
                    "{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a{\\field{\\*\\fldinst "
                    "MERGEFIELD n}{\\fldrslt n}\\cell b}\\cell\\row}",
                    u"RTF", "0.6||\n1.7||\n2.0|a<o1>n<o1>|\n2.0|b|\n0.0||\n"},
        // One-cell rows of the full width: the cell's width does not make
        // the first row's table one of a fixed width that the next row
        // would not fit.
        DamagedCase{"OneCellRowsOfTheFullWidth",
                    "{\\rtf1\\trowd\\trftsWidth2\\trwWidth5000\\cellx120 a\\cell\\row"
                    "\\trowd\\trftsWidth2\\trwWidth5000\\cellx120 b\\cell\\row}",
                    u"RTF", "0.6||\n1.7||\n2.0|a|\n1.7||\n2.0|b|\n0.0||\n"},
        // A table or row takes no text: text of a list's definition after a
        // cell end goes to a paragraph after the table.
        DamagedCase{"TextAfterACellEndInAList",
                    "{\\rtf1\\listtable{\\list\\cell\\listlevel\\nesttableprops e}", u"RTF",
                    "0.6||\n1.7||\n2.0||\n0.0|e|\n"},
        // Headers and footers that no page shows are set aside: a second
        // one of the same kind in a section (pages show the first), a
        // header nested in another, and one of a section that the body
        // never starts (a header left open takes in the rest of the file).
        DamagedCase{"SecondHeaderOfASection",
                    "{\\rtf1{\\header one\\par}{\\footer f\\par}{\\header two\\par}body\\par}",
                    u"RTF", "0.0|body|\nblock 1 0 \n0.0|one|\nblock 2 0 \n0.0|f|\n"},
        DamagedCase{"HeaderInAHeader", "{\\rtf1{\\header h\\par{\\header n\\par}i\\par}body\\par}",
                    u"RTF", "0.0|body|\nblock 1 0 \n0.0|h|\n0.0|i|\n"},
        DamagedCase{"HeaderLeftOpenAfterASectionBreak",
                    "{\\rtf1{\\header h\\par}a\\par\\sect{\\header x\\par b\\par\\sect c\\par}",
                    u"RTF", "0.0|a|\nblock 1 0 \n0.0|h|\n"},
        // A field that began before a table closes before it, on the level
        // it began on; one that began in a cell before a nested table that
        // ends the cell closes before that table.
        DamagedCase{"LinkOpenBeforeATableClosedInACell",
                    "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link\\par\\intbl b"
                    "\\cell c",
                    u"RTF", "0.0|a<o2>link<o2>|\n0.6||\n1.7||\n2.0|b|\n2.0|c|\n0.0||\n"},
        DamagedCase{"MergeFieldOpenBeforeATableClosedInACell",
                    "{\\rtf1 a\\par{\\field{\\*\\fldinst MERGEFIELD n}{\\fldrslt\\intbl b\\cell c",
                    u"RTF", "0.0|a|\n0.0|<o1><o1>|\n0.6||\n1.7||\n2.0|b|\n2.0|c|\n0.0||\n"},
        DamagedCase{"MergeFieldOpenInACellWhenTheFileEndsInANestedTable",
                    "{\\rtf1\\trowd\\cellx1000\\intbl a{\\field{\\*\\fldinst MERGEFIELD n}"
                    "{\\fldrslt r\\itap2 n",
                    u"RTF", "0.6||\n1.7||\n2.0|a<o1>r<o1>|\n3.6||\n4.7||\n5.0|n|\n0.0||\n"},
        DamagedCase{"LinkOpenInACellBeforeANestedTable",
                    "{\\rtf1\\trowd\\cellx1000\\intbl a{\\field{\\*\\fldinst HYPERLINK \"x\"}"
                    "{\\fldrslt link\\par\\itap2 n\\nestcell{\\*\\nesttableprops\\trowd"
                    "\\cellx500\\nestrow}\\itap1\\cell\\row} b}\\par}",
                    u"RTF",
                    "0.6||\n1.7||\n2.0|a<o2>link<o2>|\n3.6||\n4.7||\n5.0|n|\n1.7||\n2.0| b|\n"
                    "0.0||\n"},
        // A right footer of a later section keeps its kind: facing pages
        // are written for the whole document.
        DamagedCase{"RightFooterOfALaterSection",
                    "{\\rtf1 a\\par\\sect\\facingp{\\footerr f\\par}b\\par}", u"RTF",
                    "0.0|a|\n0.0|b|\nblock 2 1 \n0.0|f|\n"},
        // A first-page footer of a later section is shown with a title
        // page, and with facing pages too: our RTF says so for that
        // section, or its text would be set aside on the next load.
        DamagedCase{"FirstPageFooterOfALaterSectionWithATitlePage",
                    "{\\rtf1 a\\par\\sect\\titlepg{\\footerf f\\par}b\\par}", u"RTF",
                    "0.0|a|\n0.0|b|\nblock 2 3 \n0.0|f|\n"},
        DamagedCase{"FirstPageFooterOfALaterSectionWithFacingPages",
                    "{\\rtf1 a\\par\\sect\\facingp{\\footerf f\\par}b\\par}", u"RTF",
                    "0.0|a|\n0.0|b|\nblock 2 3 \n0.0|f|\n"},
        // A bookmark read in a cell after a table nested in it stays in
        // that cell, in a paragraph after the nested table.
        DamagedCase{"BookmarkAfterANestedTableInACell",
                    "{\\rtf1\\trowd\\cellx2000\\pard\\intbl a{\\pard\\intbl\\itap2 in\\nestcell"
                    "{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}}\\pard\\intbl"
                    "{\\*\\bkmkstart Me}\\cell\\row\\pard b\\par}",
                    u"RTF", "0.6||\n1.7||\n2.0|a|\n3.6||\n4.7||\n5.0|in|\n3.0|<o3>|\n0.0|b|\n"},
        // A merge group's marks in a table cell leave plain paragraphs:
        // groups nest the paragraphs of the text, not those of a cell.
        DamagedCase{"MergeGroupStartInACell",
                    "{\\rtf1\\trowd\\cellx1000\\intbl{\\*\\zqmergepar{0;g}}\\zqmergestart G\\par "
                    "x\\cell\\row}",
                    u"RTF", "0.6||\n1.7||\n2.0|G|\n3.0|x|\n0.0||\n"},
        // A section break in a cell ends the cell's paragraph if \par did
        // not, and makes none of its own; a page break after a cell's
        // paragraph end goes to the cell's next paragraph, as after a
        // paragraph end outside tables. Our RTF writes a break in a cell
        // that way: "\par\page" before the paragraph it starts.
        DamagedCase{"SectionBreakInACell",
                    "{\\rtf1\\trowd\\cellx1000\\intbl a\\par\\sect b\\cell\\row c\\par}", u"RTF",
                    "0.6||\n1.7||\n2.0|a|\n3.0|b|\n1.7||\n2.0|c|\n0.0||\n"},
        DamagedCase{"SectionBreakEndingACellsParagraph",
                    "{\\rtf1\\trowd\\cellx1000\\intbl e\\sect\\sbkpage\\cell\\row}", u"RTF",
                    "0.6||\n1.7||\n2.0|e|\n0.0||\n"},
        DamagedCase{"SectionBreakBeforeANestedTable",
                    "{\\rtf1\\trowd\\cellx1000\\intbl e\\par\\sect\\itap2 n\\nestcell"
                    "{\\*\\nesttableprops\\trowd\\cellx500\\nestrow}\\cell\\row}",
                    u"RTF", "0.6||\n1.7||\n2.0|e|\n3.6||\n4.7||\n5.0|n|\n0.0||\n"},
        DamagedCase{"PageBreakAfterACellsParagraphEnd",
                    "{\\rtf1\\trowd\\cellx1000\\intbl s\\par\\page x\\cell\\row}", u"RTF",
                    "0.6||\n1.7||\n2.0|s|\n3.0|x|\n0.0||\n"},
        DamagedCase{"PageBreakBeforeACellsEmptyLastParagraph",
                    "{\\rtf1\\trowd\\cellx1000\\intbl s\\par\\page\\par\\cell\\row}", u"RTF",
                    "0.6||\n1.7||\n2.0|s|\n3.0||\n0.0||\n"},
        DamagedCase{"PageWordThenPageBreakInACell", "\\cell{s\\zqpage\\page x", u"RTF",
                    "0.6||\n1.7||\n2.0||\n2.0|s|\n3.0|x|\n0.0||\n"},
        // A dash or bullet read where no cell takes text (a font table's
        // group after a cell end) goes to a paragraph after the table, as
        // other objects do: a row holds no text of its own.
        DamagedCase{"BulletInAFontTableAfterACellEnd",
                    "{\\rtf1\\trowd\\cellx1000\\intbl a\\cell{\\fonttbl\\bullet}\\row b}", u"RTF",
                    "0.6||\n1.7||\n2.0|a|\n1.7||\n2.0|b|\n0.0|\xE2\x80\xA2|\n"},
        // A form field inside another field's result is a field of its own.
        DamagedCase{"FormFieldInAFieldsResult",
                    "{\\rtf1 {\\field{\\*\\fldinst MERGEFIELD n}{\\fldrslt x {\\formfield"
                    "{\\*\\fldinst{MERGEFIELD t}}{\\fldrslt{Typed}}} y}} z\\par}",
                    u"RTF", "0.0|<o1>x <o1>Typed<o1> y<o1> z|\n"},
        DamagedCase{"FormFieldInAFieldsResultHiEdit",
                    "{\\rtf1 {\\field{\\*\\fldinst MERGEFIELD n}{\\fldrslt x {\\formfield"
                    "{\\*\\fldinst{MERGEFIELD t}}{\\fldrslt{Typed}}} y}} z\\par}",
                    u"RTF-hieditfields,-readqvx4fields", "0.0|<o1>x <o1>Typed<o1> y<o1> z|\n"},
        // A footnote where no footnote block can start (in a table's
        // definitions) keeps its text in its object; our RTF of it reads
        // back into a footnote block of its own, with the same text.
        DamagedCase{"FootnoteInATablesDefinitions",
                    "{\\rtf1 a{\\*\\nesttableprops Note{\\super\\chftn}{\\*\\footnote\\pard\\plain"
                    "{\\super\\chftn} The note text.\\par} here}\\par}",
                    u"RTF", "0.0|aNote<footnote The note text.> here|\n"},
        // A footer begun in the group of a header nests in it; the group's
        // end leaves both, and the text after the group is the body's again.
        DamagedCase{"FooterInTheGroupOfAHeader",
                    "{\\rtf1 a\\par{\\header h\\par\\footer f\\par} c\\par}", u"RTF",
                    "0.0|a|\n0.0| c|\nblock 1 0 \n0.0|h|\nblock 2 0 \n0.0|f|\n"},
        // A footnote that ends with an empty paragraph keeps it.
        DamagedCase{"FootnoteEndingWithAnEmptyParagraph",
                    "{\\rtf1 a{\\footnote\\pard\\plain x\\par\\par} b\\par}", u"RTF",
                    "0.0|a<footnote x> b|\n"},
        // A file that ends inside a link whose group holds a header: the
        // link ends in the body, where it began, not in the header.
        DamagedCase{"FileEndingInALinkThatHoldsAHeader",
                    "{\\rtf1 See {\\field{\\*\\fldinst HYPERLINK \"http://x.org/\"}"
                    "{\\fldrslt site}\\par{\\header\\pard head",
                    u"RTF", "0.0|See <o2>site|\n0.0|<o2>|\nblock 1 0 \n0.0|head|\n"},
        // A bookmark read where the reader stands on a table (after a row,
        // with no cell open) waits for the paragraph where text goes: the
        // cell of a row that comes next, or one after the table where the
        // text ends. The table or row itself holds no text, and no writer
        // writes what it would hold.
        DamagedCase{"BookmarkAfterARowInALinkTheFileEndsIn",
                    "{\\rtf1\\trowd\\cellx1000\\intbl a\\cell\\row{\\*\\bkmkstart B}"
                    "{\\field{\\*\\fldinst HYPERLINK \"http://x.org/\"}{\\fldrslt l",
                    u"RTF", "0.6||\n1.7||\n2.0|a|\n1.7||\n2.0|<o3><o2>l<o2>|\n0.0||\n"},
        DamagedCase{"BookmarkBetweenRows",
                    "{\\rtf1\\trowd\\cellx1000\\intbl a\\cell\\row{\\*\\bkmkstart B}"
                    "\\trowd\\cellx1000\\intbl b\\cell\\row}",
                    u"RTF", "0.6||\n1.7||\n2.0|a|\n1.7||\n2.0|<o3>b|\n0.0||\n"},
        DamagedCase{"BookmarkAfterTheLastRow",
                    "{\\rtf1\\trowd\\cellx1000\\intbl a\\cell\\row{\\*\\bkmkstart B}}",
                    u"RTF", "0.6||\n1.7||\n2.0|a|\n0.0|<o3>|\n"},
        // A file that ends in a field whose group holds a footer: the
        // field ends in the body, where it began, after the footer is left.
        // A merge field begun in the group of another of the same name
        // (an old form writes a field's name twice) whose result opens a
        // field of its own: that field closes too.
        DamagedCase{"FileEndingInTheResultOfAMergeFieldInAnother",
                    "{\\rtf1 a{\\field{\\fldinst{MERGEFIELD \"S\"}}x\\field{\\fldinst{MERGEFIELD \"S\"}}"
                    "y\\fldrslt{",
                    u"RTF", "0.0|a<o1><o1><o1><o1>|\n"},
        DamagedCase{"FileEndingInAMergeFieldThatHoldsAFooter",
                    "{\\rtf1 a{\\field{\\*\\fldinst MERGEFIELD n}{\\fldrslt r}\\footer f",
                    u"RTF", "0.0|a<o1>r<o1>|\nblock 2 0 \n0.0|f|\n"},
        // An instruction that starts with a star followed by an escaped
        // character is written so that it does not read back as an
        // ignorable destination ("{*\" after a brace).
        DamagedCase{"InstructionStartingWithAStar", "{\\rtf1 a{\\field\\fldinst *\\'ffx}b\\par}",
                    u"RTF", "0.0|a<o7>b|\n"},
        // Nor does a field's or a link's result that starts so.
        DamagedCase{"MergeFieldResultStartingWithAStar",
                    "{\\rtf1 a{\\field{\\*\\fldinst MERGEFIELD n}{\\fldrslt *\\'e9}}b\\par}", u"RTF",
                    "0.0|a<o1>*\xC3\xA9<o1>b|\n"},
        DamagedCase{"LinkResultStartingWithAStar",
                    "{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt *\\'e9}}b\\par}",
                    u"RTF", "0.0|a<o2>*\xC3\xA9<o2>b|\n"},
        // One bookmark at a time: an end that closes nothing is dropped
        // also where it waits for the first paragraph.
        DamagedCase{"BookmarkEndBeforeTheFirstParagraph", "{\\rtf1{\\*\\bkmkend orphan}a\\par}",
                    u"RTF-singlelevelbookmarks", "0.0|a|\n"},
        // A header that holds only a table ends with a paragraph after it,
        // as every text does, also when the body has a report group's end
        // before it.
        DamagedCase{"TableOnlyHeaderAfterAGroupEnd",
                    "{\\rtf1\\ansi\\zqmergeend\\par{\\header\\pard\\intbl x\\cell\\row}}",
                    u"RTF", "0.0||\nblock 1 0 \n0.6||\n1.7||\n2.0|x|\n0.0||\n"},
        // List text kept as text (list styles off) belongs to the paragraph
        // it is read in: a cell that begins only at the cell's end, the
        // paragraph a paragraph end closes, or, after a table, a paragraph
        // after it. A table or row holds no text of its own.
        DamagedCase{"ListTextBeforeACellBegan",
                    "{\\rtf1\\ansi\\pard\\intbl{\\listtext a)}\\cell\\row}",
                    u"RTF-hieditfields,-readqvx4fields,-nonumstyles",
                    "0.6||\n1.7||\n2.0|a)|\n0.0||\n"},
        DamagedCase{"ListTextBeforeAnObjectInACell",
                    "{\\rtf1\\ansi\\pard\\intbl{\\listtext a)}{\\field{\\*\\fldinst PAGE}"
                    "{\\fldrslt 1}}\\cell\\row}",
                    u"RTF-nonumstyles", "0.6||\n1.7||\n2.0|a)<o7>|\n0.0||\n"},
        DamagedCase{"ListTextBeforeAParagraphEnd",
                    "{\\rtf1\\ansi\\pard{\\listtext a)}\\par b\\par}", u"RTF-nonumstyles",
                    "0.0|a)|\n0.0|b|\n"},
        DamagedCase{"ListTextAfterARow",
                    "{\\rtf1\\ansi\\pard\\intbl x\\cell\\row{\\listtext b)}}",
                    u"RTF-nonumstyles", "0.6||\n1.7||\n2.0|x|\n0.0|b)|\n"},
        DamagedCase{"ListTextAfterARowInAHeader",
                    "{\\rtf1\\ansi{\\header\\pard\\intbl x\\cell\\row{\\listtext b)}}"
                    "body\\par}",
                    u"RTF-nonumstyles",
                    "0.0|body|\nblock 1 0 \n0.6||\n1.7||\n2.0|x|\n0.0|b)|\n"},
        // A font table that a row's end and a \pard break into goes on as
        // text: the text is the table's, in a row of its own, and not on
        // the table's paragraph, which is never written.
        DamagedCase{"TextAfterARowInAFontTable", "\\trowd 0{\\fonttbl{\\pn\\row}\\pard f",
                    u"RTF", "0.6||\n1.7||\n2.0|0|\n1.7||\n2.0|f|\n0.0||\n"}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

}  // namespace
