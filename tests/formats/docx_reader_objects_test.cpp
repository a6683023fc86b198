// The DOCX reader's tables, sections, fields, bookmarks, footnotes,
// pictures and text boxes.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "source/model/ZqOTextBox.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqTextObj.h"
#include "tests/formats/docx_reader_support.h"
#include "tests/formats/docx_writer_support.h"

namespace {

using namespace docx_test;

// Fixture for tests that look at one loaded document through the body. Tests that compare two
// documents, or that must not see what an earlier load left behind, create their own FreshDocument
// and call LoadInto.
class DocxObjects : public DocxDocument {
protected:
  // The text objects of the body in order.
  std::vector<TZqTextObj*> Objects() {
    // The vector only borrows the objects from their paragraphs, so a test that loads again has to
    // collect the list anew, as the footnote mark test does inside its check.
    std::vector<TZqTextObj*> out;
    // Next() walks into nested paragraphs, so objects in table cells are found as well; NextPar()
    // would stay on one level. Text box and footnote contents stand in blocks of their own and are
    // not reached from here.
    for (TParagraph* p = Body()->_FFirstPar(); p != nullptr; p = p->Next()) {
      for (int32_t i = 0; i < p->CharCount; ++i) {
        if (p->IsCharObject(i)) out.push_back(p->GetObjectRef(i));
      }
    }
    return out;
  }
};

// The first argument is raw XML for the cell properties, the second is plain text that P wraps
// into a paragraph. A cell with no text therefore still holds one paragraph.
std::string Cell(const std::string& tcpr, const std::string& text) {
  return "<w:tc><w:tcPr>" + tcpr + "</w:tcPr>" + P(text) + "</w:tc>";
}

// Loads one table that combines width, indent, row height, vertical merge, padding and a nested
// table, then walks the paragraph tree: a table's children are rows, a row's children are cells,
// and siblings follow through NextPar().
TEST_F(DocxObjects, TablesRowsCellsAndNesting) {
  const std::string nested = "<w:tbl><w:tr>" + Cell("", "in") + "</w:tr></w:tbl>";
  // The two rows give their cell widths on purpose in different totals: 2500 + 7500 = 10000 in the
  // first row, 1000 + 1000 = 2000 in the second. The second cell of the first row surrounds a
  // nested table with text on both sides.
  const std::string body =
      "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblInd w:w=\"120\" "
      "w:type=\"dxa\"/></w:tblPr><w:tr><w:trPr><w:trHeight w:val=\"400\" w:hRule=\"atLeast\"/>"
      "</w:trPr>" +
      Cell("<w:tcW w:w=\"2500\" w:type=\"pct\"/><w:vMerge w:val=\"restart\"/>", "a") +
      "<w:tc><w:tcPr><w:tcW w:w=\"7500\" w:type=\"pct\"/><w:tcMar><w:start w:w=\"55\"/>"
      "</w:tcMar></w:tcPr>" +
      P("b1") + nested + P("b2") + "</w:tc></w:tr><w:tr>" +
      Cell("<w:tcW w:w=\"1000\" w:type=\"pct\"/><w:vMerge/>", "") +
      Cell("<w:tcW w:w=\"1000\" w:type=\"pct\"/>", "c") + "</w:tr></w:tbl>" + P("after");
  ASSERT_EQ(LoadDocx(Package(body)), "");
  TParagraph* table = Body()->_FFirstPar();
  ASSERT_EQ(table->ParagraphType(), zqIsTable);
  // The percent width of the table is stored at ten times the file's number, 5000 becoming 50000,
  // while the cell widths further down keep the file's scale.
  EXPECT_EQ(table->AGetDef(ZqAT_BoxWidth_PC, 0), 50000);
  // Lengths of type dxa are twips already and pass through without conversion.
  EXPECT_EQ(table->AGetDef(ZqAT_BoxMarginLeft, 0), 120);
  TParagraph* row1 = table->ChildPar();
  ASSERT_EQ(row1->ParagraphType(), zqIsTableRow);
  // The atLeast rule sends the height to the minimum height attribute, so the row may still grow
  // with its text.
  EXPECT_EQ(row1->AGetDef(ZqAT_BoxMinHeight, 0), 400);
  TParagraph* a = row1->ChildPar();
  TParagraph* b = a->NextPar();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->WideText(), u"a");
  // A vMerge with the value restart marks the top cell of a vertical merge; the bare vMerge in the
  // next row marks the cell as a continuation, which is checked there with paprRowMerge.
  EXPECT_TRUE(a->prop.Contains(paprRowMergeFirst));
  EXPECT_EQ(a->AGetDef(ZqAT_COLWIDTH_PC, 0), 2500);
  EXPECT_EQ(b->AGetDef(ZqAT_COLWIDTH_PC, 0), 7500);
  // The margin is written as w:start, without a type, and has to arrive as left padding.
  EXPECT_EQ(b->AGetDef(ZqAT_PaddingLeft, 0), 55);
  // The cell paragraph itself carries the first text of the cell. What follows in the same cell,
  // here the nested table and b2, becomes its children.
  EXPECT_EQ(b->WideText(), u"b1");
  // The nested table and the paragraph after it are inside the cell.
  TParagraph* inner = b->ChildPar();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->ParagraphType(), zqIsTable);
  ASSERT_NE(inner->NextPar(), nullptr);
  EXPECT_EQ(inner->NextPar()->WideText(), u"b2");
  TParagraph* row2 = row1->NextPar();
  ASSERT_NE(row2, nullptr);
  EXPECT_TRUE(row2->ChildPar()->prop.Contains(paprRowMerge));
  // Cell widths are brought to a total of 10000 per row: 1000 of 2000 is one half, so each cell
  // gets 5000. The first row already adds up to 10000 and stays as written.
  EXPECT_EQ(row2->ChildPar()->AGetDef(ZqAT_COLWIDTH_PC, 0), 5000);
  EXPECT_EQ(row2->ChildPar()->NextPar()->AGetDef(ZqAT_COLWIDTH_PC, 0), 5000);
  // Text behind the table must be a sibling of the table; if the nested table had closed the wrong
  // level, it would end up inside a cell or row.
  ASSERT_NE(table->NextPar(), nullptr);
  EXPECT_EQ(table->NextPar()->WideText(), u"after");
}

// A cell that spans columns is stored as one real cell followed by empty cells flagged
// paprColMerge, so that the row has one paragraph for each grid column.
TEST_F(DocxObjects, GridSpanAddsMergedCells) {
  const std::string body = "<w:tbl><w:tr>" + Cell("<w:gridSpan w:val=\"3\"/>", "wide") +
                           Cell("", "last") + "</w:tr></w:tbl>";
  ASSERT_EQ(LoadDocx(Package(body)), "");
  TParagraph* row = Body()->_FFirstPar()->ChildPar();
  std::vector<std::string> cells;
  for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
    // The plus sign stands for the merge flag. An added cell has no text and shows as a lone plus,
    // which tells it apart from a cell that is merely empty.
    cells.push_back(Utf8Encode(c->WideText()) + (c->prop.Contains(paprColMerge) ? "+" : ""));
    EXPECT_TRUE(c->prop.Contains(paprIsTable));
  }
  // The file has two cells; a span of 3 gives one cell and two merged ones, and the last cell
  // makes four.
  EXPECT_EQ(cells, (std::vector<std::string>{"wide", "+", "+", "last"}));
}

// Covers both ways to write a field: fldSimple with the instruction in an attribute, and the
// begin, instrText, separate and end sequence spread over runs. The closing paragraph has a
// separate and an end without a begin, which must load and leave no object.
TEST_F(DocxObjects, SimpleAndComplexFields) {
  const std::string hex = "4142";  // two characters of an attribute style string
  const std::string body =
      "<w:p><w:fldSimple w:instr=\" PAGE \\* MERGEFORMAT \"><w:r><w:t>3</w:t></w:r></w:fldSimple>"
      "<w:fldSimple w:instr=\"NUMPAGES\"/></w:p>"
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> MERGEFIELD Name "
      "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>Ann</w:t>"
      "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>TIME \\@ "
      "\"HH:mm\"</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r>"
      "<w:t>10:00</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>"
      "<w:p><w:r><w:fldChar w:fldCharType=\"separate\"/><w:fldChar w:fldCharType=\"end\"/>"
      "</w:r></w:p>";
  ASSERT_EQ(LoadDocx(Package(body)), "");
  std::vector<TZqTextObj*> objs = Objects();
  // Two simple fields give one object each, the merge field gives an opening and a closing one,
  // and the time field gives one: 2 + 2 + 1 = 5. The stray separate and end add nothing.
  ASSERT_EQ(objs.size(), 5u);
  EXPECT_EQ(objs[0]->Name(), u"PAGE");
  // The MERGEFORMAT switch is dropped and does not turn up as the source of the object.
  EXPECT_EQ(objs[0]->Source(), u"");
  EXPECT_EQ(objs[1]->Name(), u"NUMPAGES");
  EXPECT_EQ(objs[2]->ObjType(), zqobjMergeField);
  EXPECT_EQ(objs[2]->Name(), u"Name");
  EXPECT_TRUE(objs[2]->Mode().Contains(zqobjIsOpening));
  EXPECT_TRUE(objs[3]->Mode().Contains(zqobjIsClosing));
  // WideText() leaves objects out, so the result of the merge field reads as plain text although
  // it stands between two objects.
  EXPECT_EQ(objs[2]->ParentPar()->WideText(), u"Ann");
  // Objects take one position each, like characters. With the opening at position n, the letters
  // of Ann fill n + 1 to n + 3 and the closing stands at n + 4.
  EXPECT_EQ(objs[3]->ParentPosInPar(), objs[2]->ParentPosInPar() + 4);
  EXPECT_EQ(objs[4]->ObjType(), zqobjTextObject);
  // A TIME instruction is stored under the name DATE, as a single text object and not as a pair
  // around its result.
  EXPECT_EQ(objs[4]->Name(), u"DATE");
  EXPECT_FALSE(objs[4]->Mode().Contains(zqobjUsedPairwise));
  // Since there is no closing object to enclose the result, the text shown in the file is kept as
  // the parameter.
  EXPECT_EQ(objs[4]->Params(), u"10:00");
  (void)hex;
}

// The paragraphs of the body as a reader sees them: text, and objects as
// [type name=parameters] with "<" after an opening and ">" before a closing
// object (l link, f merge field, t text field), page references as the
// page they show.
std::vector<std::string> ShownParagraphs(TZqRTFDataBlock* body) {
  std::vector<std::string> out;
  for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
    std::string line;
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (!p->IsCharObject(i)) {
        // Each UTF-16 unit is encoded by itself, which fits the texts used here, as none of them
        // needs a surrogate pair.
        line += Utf8Encode(std::u16string(1, p->CharItem[static_cast<size_t>(i)]));
        continue;
      }
      const TZqTextObj* obj = p->GetObjectRef(i);
      // A page reference keeps the page the file gave, as a field's result
      // or, read from RTF, as the reference's own text.
      if (obj->ObjType() == zqobjReference) {
        line += "[page " + Utf8Encode(obj->Source()) + "]";
        continue;
      }
      if (obj->ObjType() == zqobjTextObject && obj->Name() == u"PAGEREF") {
        line += "[page " + Utf8Encode(obj->Params()) + "]";
        continue;
      }
      const bool closing = obj->Mode().Contains(zqobjIsClosing);
      line += closing ? "[>" : "[";
      // An object type without a letter is printed as its number, so an unexpected object appears
      // in the failure message and does not vanish.
      line += obj->ObjType() == zqobjHyperlink    ? "l"
              : obj->ObjType() == zqobjMergeField ? "f"
              : obj->ObjType() == zqobjTextObject ? "t"
                                                  : std::to_string(obj->ObjType());
      // A closing object shows its type only. For example, a merge field named __TOC__ opens as [f
      // __TOC__<] and closes as [>f], and a link without a name opens as [l <].
      if (!closing) {
        line += " " + Utf8Encode(obj->Name());
        if (!obj->Params().empty()) line += "=" + Utf8Encode(obj->Params());
      }
      line += obj->Mode().Contains(zqobjIsOpening) ? "<]" : "]";
    }
    out.push_back(line);
  }
  return out;
}

// A table of contents whose stored result runs over several paragraphs
// keeps it as text: each entry with its link, tab and page reference; the
// first entry, in the paragraph where the field begins, too. Our writers
// give the field back with its switches.
TEST_F(DocxObjects, ATableOfContentsKeepsItsEntriesAsText) {
  // Builds one entry as Word stores it: a link to the mark that holds the text, a tab and a
  // complex PAGEREF field with the page as its result. The field is nested in the link, and the
  // link in the outer TOC field.
  auto entry = [](const std::string& mark, const std::string& text, const std::string& page) {
    return "<w:hyperlink w:anchor=\"" + mark + "\"><w:r><w:t>" + text +
           "</w:t></w:r><w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r>"
           "<w:instrText xml:space=\"preserve\"> PAGEREF " + mark +
           " \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" +
           page + "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:hyperlink>";
  };
  // The TOC field begins in the paragraph of the first entry and ends in a paragraph of its own,
  // so its opening and closing objects land in different paragraphs, with whole links between
  // them.
  const std::string body =
      P("Contents") +
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
      "xml:space=\"preserve\"> TOC \\o \"1-3\" \\h \\z \\u </w:instrText></w:r><w:r>"
      "<w:fldChar w:fldCharType=\"separate\"/></w:r>" + entry("_Toc1", "Article 1", "92") +
      "</w:p><w:p>" + entry("_Toc2", "Article 2", "93") +
      "</w:p><w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>" + P("after");
  // Each source paragraph keeps its place. The fourth one holds nothing but the closing object of
  // the field, and it must not be merged away, or the round trips below would shift the text.
  const std::vector<std::string> expected = {
      "Contents",
      "[f __TOC__<][l <]Article 1\t[page 92][>l]",
      "[l <]Article 2\t[page 93][>l]",
      "[>f]",
      "after",
  };
  ASSERT_EQ(LoadDocx(Package(body)), "");
  EXPECT_EQ(ShownParagraphs(Body()), expected);
  const std::vector<TZqTextObj*> objs = Objects();
  ASSERT_FALSE(objs.empty());
  // The \h switch is taken out of the stored source while the others keep their order. The writer
  // puts it back, as the check on the saved document shows.
  EXPECT_EQ(objs.front()->Source(), u"\\o \"1-3\" \\z \\u");
  // The field spans the whole list, so the first and last objects of the body are its two ends,
  // and the shared tag is what pairs them.
  EXPECT_EQ(objs.front()->Tag(), objs[objs.size() - 1]->Tag());

  const std::string saved = docx_writer_test::SaveDocx(doc);
  ASSERT_FALSE(saved.empty());
  const std::string document = docx_writer_test::Unzip(saved).parts["word/document.xml"];
  // The switch \h now comes first, before \o, and the quotes are escaped because this is a search
  // in raw XML. The order may differ from the source file; the set of switches may not.
  EXPECT_NE(document.find("TOC \\h \\o &quot;1-3&quot; \\z \\u"), std::string::npos) << document;
  // In memory the table of contents is a merge field named __TOC__. The writer must recognise that
  // name and not save it as an ordinary merge field.
  EXPECT_EQ(document.find("MERGEFIELD"), std::string::npos);
  ASSERT_EQ(LoadDocx(saved), "");
  EXPECT_EQ(ShownParagraphs(Body()), expected) << "DOCX written and read again";

  // The same expectation is then held against RTF. The text comes from the document that was just
  // read back from DOCX, so this step builds on both earlier conversions.
  TMemoryStream rtf;
  ASSERT_TRUE(doc.SaveToStream(rtf, u"RTF"));
  // A separate document takes the RTF, so nothing left in the fixture's document can make the
  // comparison succeed.
  FreshDocument again;
  ASSERT_EQ(LoadInto(again.doc, formats_test::StreamBytes(rtf), u"RTF"), "");
  EXPECT_EQ(ShownParagraphs(again.doc.Get(zqIsBody, zqraOnAllPages, u"")), expected)
      << "RTF written and read again";
}

// Report bands are stored as fields, each in a paragraph of its own. The reader turns them into a
// tree, where the start field opens a group and the end field closes it.
TEST_F(DocxObjects, ReportBandFieldsGroupTheBody) {
  // The instruction goes into an XML attribute as it is, so it must not hold quotes or other
  // characters that need escaping.
  auto field = [](const char* instr) {
    return std::string("<w:p><w:fldSimple w:instr=\"") + instr + "\"/></w:p>";
  };
  const std::string body = field("REPORT_GROUP_START") + field("REPORT_DATABAND \\* ZQREPORT rows=3") +
                           P("data") + field("REPORT_GROUP_END") + P("after");
  ASSERT_EQ(LoadDocx(Package(body)), "");
  TParagraph* group = Body()->_FFirstPar();
  ASSERT_EQ(group->ParagraphType(), zqIsReportGroup);
  ASSERT_NE(group->ChildPar(), nullptr);
  // The data band comes between the start and end fields, so it has to be a child of the group and
  // not its sibling.
  TParagraph* band = group->ChildPar();
  EXPECT_EQ(band->ParagraphType(), zqIsReportDataBand);
  UnicodeString settings;
  // The words behind the ZQREPORT switch are the band's settings; the field name and the switch
  // itself are cut off.
  band->AGetStringProp(ZqAT_BANDPAR_STR, settings);
  EXPECT_EQ(settings, u"rows=3");
  // The end field leaves no paragraph behind: the next sibling of the group is already the text
  // after it.
  ASSERT_NE(group->NextPar(), nullptr);
  EXPECT_EQ(group->NextPar()->WideText(), u"after");
}

// Writes an object's attribute string as hex digits behind the reader's own switch and expects the
// loaded object to give back the identical string.
TEST_F(DocxObjects, OwnSwitchRestoresTheAttributeStringWhole) {
  TZqTextObj probe;
  probe.SetName(u"X");
  probe.SetSource(u"src");
  probe.SetWidth(1234);
  const AnsiString attrs = probe.AGetZqSS(false);
  // If the probe had no attributes, the final comparison would hold without the switch having been
  // read at all.
  ASSERT_FALSE(attrs.empty());
  std::string hex;
  const char* digits = "0123456789ABCDEF";
  // The loop variable is unsigned because both halves of the byte serve as an index; a negative
  // char would index outside the digit table. The byte 0x41, for example, gives the digits 4 and
  // 1.
  for (unsigned char c : attrs) {
    hex.push_back(digits[c >> 4]);
    hex.push_back(digits[c & 15]);
  }
  // All field characters and the instruction sit in one run, unlike the fields in the test above,
  // and the result between separate and end is left out.
  const std::string body =
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText>MYFIELD \\* QUORVEX " + hex +
      "</w:instrText><w:fldChar w:fldCharType=\"separate\"/><w:fldChar w:fldCharType=\"end\"/>"
      "</w:r></w:p>";
  ASSERT_EQ(LoadDocx(Package(body)), "");
  std::vector<TZqTextObj*> objs = Objects();
  ASSERT_FALSE(objs.empty());
  EXPECT_EQ(objs[0]->AGetZqSS(false), attrs);
}

// A bookmark whose name begins with zq$par_caption= carries a paragraph property. It sets the
// caption on the paragraph and must not stay as a bookmark; an ordinary name becomes a pair of
// objects.
TEST_F(DocxObjects, BookmarksAndParagraphPropertyBookmarks) {
  const std::string body =
      "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"zq$par_caption=Intro\"/><w:r><w:t>cap</w:t></w:r>"
      "<w:bookmarkEnd w:id=\"0\"/></w:p>"
      "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"mark\"/><w:r><w:t>in</w:t></w:r>"
      "<w:bookmarkEnd w:id=\"1\"/><w:bookmarkEnd w:id=\"9\"/></w:p>";
  ASSERT_EQ(LoadDocx(Package(body)), "");
  TParagraph* cap = FirstTextPar();
  UnicodeString caption;
  cap->AGetStringProp(ZqAT_ParCaption, caption);
  EXPECT_EQ(caption, u"Intro");
  std::vector<TZqTextObj*> objs = Objects();
  // Only the bookmark named mark leaves objects, one for each end. The caption bookmark has become
  // an attribute, and the end with id 9, which has no start, is passed over.
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0]->ObjType(), zqobjBookmark);
  EXPECT_EQ(objs[0]->Name(), u"mark");
  EXPECT_TRUE(objs[0]->Mode().Contains(zqobjIsOpening));
  EXPECT_TRUE(objs[1]->Mode().Contains(zqobjIsClosing));
  // The two ends find each other through the tag, so it has to agree.
  EXPECT_EQ(objs[0]->Tag(), objs[1]->Tag());
}

// Note 1 exists but is not referenced, note 2 is referenced, and reference 77 has no note. This
// covers all the ways in which references and notes may fail to match.
TEST_F(DocxObjects, FootnotesMoveIntoTheirOwnBlocks) {
  const std::string notes =
      "<w:footnote w:id=\"1\">" + P("note text") + "</w:footnote>"
      "<w:footnote w:id=\"2\">" + P("second") + "</w:footnote>";
  const std::string body =
      "<w:p><w:r><w:t>body</w:t></w:r><w:r><w:footnoteReference w:id=\"2\"/></w:r>"
      "<w:r><w:footnoteReference w:id=\"77\"/></w:r></w:p>";
  ASSERT_EQ(LoadDocx(Package(body, "", "", notes)), "");
  std::vector<std::vector<UnicodeString>> footnotes;
  for (int32_t i = 0; i < doc.Count(); ++i) {
    TZqRTFDataBlock* b = doc.GetItem(i);
    // The notes may not remain in a collecting block of this name once the load is done; each has
    // to stand in the block of its reference.
    EXPECT_NE(b->Name(), u"AllFootnotes");
    if (b->Kind() == zqIsFootnote) footnotes.push_back(container_test::Texts(b));
  }
  // One block per reference, not per note: id 2 and id 77 give two, and the note nobody refers to
  // gives none.
  ASSERT_EQ(footnotes.size(), 2u);
  EXPECT_EQ(footnotes[0], std::vector<UnicodeString>{u"second"});
  UnicodeString empty;
  // The lines are joined because the test asks only that the block of the unknown reference holds
  // no text, however many empty paragraphs it has.
  for (const UnicodeString& line : footnotes[1]) empty += line;
  EXPECT_EQ(empty, u"");
  std::vector<TZqTextObj*> objs = Objects();
  // The reference without a note keeps its object in the text as well.
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0]->ObjType(), zqobjFootnote);
}

// A reference whose own mark follows in the next run: the mark leaves the
// text and the reference carries it; the writer gives it back as Word
// writes it, and a second read finds the same.
TEST_F(DocxObjects, AFootnoteKeepsItsOwnMarkThroughASave) {
  const std::string notes =
      "<w:footnote w:id=\"1\">" + P("numbered") + "</w:footnote>"
      "<w:footnote w:id=\"2\"><w:p><w:r><w:t>*</w:t></w:r><w:r><w:t xml:space=\"preserve\"> "
      "starred</w:t></w:r></w:p></w:footnote>";
  // The first reference is numbered automatically and the second has its mark in the following
  // superscript run. The last run ends in another star, to show that the reader removes just the
  // mark.
  const std::string body =
      "<w:p><w:r><w:t>one</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r>"
      "<w:r><w:t xml:space=\"preserve\"> two</w:t></w:r>"
      "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>"
      "<w:footnoteReference w:customMarkFollows=\"1\" w:id=\"2\"/></w:r>"
      "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:t>*</w:t></w:r>"
      "<w:r><w:t xml:space=\"preserve\"> three*</w:t></w:r></w:p>";
  // Run after the first read and again after the save. An ASSERT in here leaves only the lambda,
  // not the test; SCOPED_TRACE names the stage in a failure.
  auto check = [&](const char* stage) {
    SCOPED_TRACE(stage);
    std::vector<TZqTextObj*> objs = Objects();
    ASSERT_EQ(objs.size(), 2u);
    EXPECT_EQ(objs[0]->ObjType(), zqobjFootnote);
    EXPECT_EQ(objs[1]->ObjType(), zqobjFootnote);
    EXPECT_EQ(objs[0]->GetExtraProp(ZqFootnoteMarkProp), u"");
    EXPECT_EQ(objs[1]->GetExtraProp(ZqFootnoteMarkProp), u"*");
    // The mark's run is not text; a star in later text stays.
    TParagraph* par = FirstTextPar();
    UnicodeString text;
    for (int32_t i = 0; i < par->CharCount; ++i) {
      // Objects are skipped, so the result shows which characters the reader left as text.
      if (!par->IsCharObject(i)) text += par->CharItem[static_cast<size_t>(i)];
    }
    // The source has two stars in the body. The one behind the second reference has moved into the
    // object, and the one after three is still here.
    EXPECT_EQ(text, u"one two three*");
  };
  ASSERT_EQ(LoadDocx(Package(body, "", "", notes)), "");
  check("read");
  const std::string saved = docx_writer_test::SaveDocx(doc);
  ASSERT_FALSE(saved.empty());
  const std::string document = docx_writer_test::Unzip(saved).parts["word/document.xml"];
  // This check has to stay before the next one. Without a first match, find returns npos, npos + 1
  // wraps to 0, and the search for a second match would also report none.
  EXPECT_NE(document.find("customMarkFollows=\"1\""), std::string::npos);
  // Searching from just behind the first match shows that the attribute is written once, so the
  // numbered reference does not receive it.
  EXPECT_EQ(document.find("customMarkFollows", document.find("customMarkFollows") + 1),
            std::string::npos);
  ASSERT_EQ(LoadDocx(saved), "");
  check("written and read again");
}

// The table is opened inside the footnote and closed behind it. The body is well formed, so the
// failure has to come from the footnotes part and must reach the caller as both a false flag and a
// message.
TEST_F(DocxObjects, FootnoteNestingErrorInTheFootnotesPart) {
  bool ok = true;
  const std::string error = LoadDocx(
      Package(P("b"), "", "", "<w:footnote w:id=\"1\"><w:tbl></w:footnote></w:tbl>"), &ok);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(error.empty());
}

// An element written empty, as <w:p/>, is the element opened and closed at
// once: each case loads as its long form does. An empty paragraph in a
// footnote used to stay open and fail the load with a nesting error.
TEST_F(DocxObjects, EmptyElementsLoadAsTheirLongForm) {
  // These separator notes carry the ids -1 and 0 and are put before the note under test, so the
  // empty paragraph is read in the surroundings a real footnotes part has.
  const std::string separators =
      "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p>"
      "</w:footnote><w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r>"
      "<w:continuationSeparator/></w:r></w:p></w:footnote>";
  // The header is found through rId1, which is the relationship that the package helper below adds
  // together with the header part.
  const std::string header =
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/></w:sectPr>";
  // An empty headerPart means that the package is built without a header part and without its
  // relationship.
  struct Case {
    const char* name;
    std::string body;
    std::string footnotes;
    std::string headerPart;
  };
  // The order matters: the checks behind the loop pick cases 0, 3 and 4 by index. New cases belong
  // at the end, or those indices have to change too.
  const std::vector<Case> cases = {
      {"a footnote of one empty paragraph", P("Body text."),
       separators + "<w:footnote w:type=\"continuationNotice\" w:id=\"1\"><w:p/></w:footnote>",
       ""},
      {"a referenced footnote with an empty paragraph",
       "<w:p><w:r><w:t>body</w:t></w:r><w:r><w:footnoteReference w:id=\"2\"/></w:r></w:p>",
       "<w:footnote w:id=\"2\"><w:p/>" + P("note") + "<w:p w:rsidR=\"1\"/></w:footnote>", ""},
      {"empty paragraphs after a formatted one",
       "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t>"
       "</w:r></w:p><w:p/><w:p w:rsidR=\"1\"/>" + P("after"),
       "", ""},
      {"an empty cell and a cell of an empty paragraph",
       "<w:tbl><w:tr><w:tc/><w:tc><w:p/></w:tc><w:tc>" + P("c") + "</w:tc></w:tr></w:tbl>" +
           P("end"),
       "", ""},
      {"an empty run and an empty section",
       "<w:p><w:r/><w:r><w:t>a</w:t></w:r></w:p><w:p><w:pPr><w:sectPr/></w:pPr></w:p>" + P("b"),
       "", ""},
      {"empty paragraphs in a header", P("body") + header, "",
       "<w:p/>" + P("head") + "<w:p/>"},
  };
  // <w:p/> becomes <w:p></w:p>, and so on.
  const std::regex empty("<w:(p|r|tc|sectPr|footnote)((?:\\s[^>]*)?)/>");
  // The second group carries attributes over, so <w:p w:rsidR="1"/> becomes <w:p
  // w:rsidR="1"></w:p>. Longer names such as footnoteReference or pPr do not match, because the
  // element name must be followed by white space or by the closing slash.
  auto longForm = [&](const std::string& xml) {
    return std::regex_replace(xml, empty, "<w:$1$2></w:$1>");
  };
  auto package = [](const std::string& body, const std::string& notes, const std::string& hdr) {
    if (hdr.empty()) return Package(body, "", "", notes);
    return Package(body, "", "", notes, {{"word/header1.xml", Part("hdr", hdr)}},
                   {{"header", "header1.xml"}});
  };
  // Counts the paragraphs that start a new section, walking nested ones too.
  auto sections = [](TZqRTFDataCollectionBase& d) {
    int count = 0;
    for (TParagraph* p = d.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar(); p != nullptr;
         p = p->Next()) {
      if (p->prop.Contains(paprNewSection)) ++count;
    }
    return count;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes sure the case holds at least one empty element. Otherwise both packages would be the
    // same and the comparison would prove nothing.
    ASSERT_NE(longForm(c.body + c.footnotes + c.headerPart), c.body + c.footnotes + c.headerPart);
    FreshDocument shortDoc;
    FreshDocument longDoc;
    const std::string shortError =
        LoadInto(shortDoc.doc, package(c.body, c.footnotes, c.headerPart), u"DOCX");
    const std::string longError = LoadInto(
        longDoc.doc, package(longForm(c.body), longForm(c.footnotes), longForm(c.headerPart)),
        u"DOCX");
    EXPECT_EQ(shortError, "");
    EXPECT_EQ(longError, "");
    // When either load failed, the errors above are already reported and a comparison of the
    // half-read documents would only add noise.
    if (!shortError.empty() || !longError.empty()) continue;
    EXPECT_EQ(formats_test::DumpDocument(shortDoc.doc), formats_test::DumpDocument(longDoc.doc));
    EXPECT_EQ(sections(shortDoc.doc), sections(longDoc.doc));
  }
  // What the cases hold, seen once in the short form.
  FreshDocument d;
  // The comparison in the loop would also succeed if both forms lost the same content, so from
  // here on a few cases are held against fixed results.
  ASSERT_EQ(LoadInto(d.doc, package(cases[0].body, cases[0].footnotes, ""), u"DOCX"), "");
  EXPECT_EQ(container_test::Texts(d.doc.Get(zqIsBody, zqraOnAllPages, u"")),
            std::vector<UnicodeString>{u"Body text."});
  FreshDocument table;
  ASSERT_EQ(LoadInto(table.doc, package(cases[3].body, "", ""), u"DOCX"), "");
  // The search uses Next() because that steps from the table down into its row.
  TParagraph* row = table.doc.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar();
  while (row != nullptr && row->ParagraphType() != zqIsTableRow) row = row->Next();
  ASSERT_NE(row, nullptr);
  int cells = 0;
  for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) ++cells;
  // The cell written as an empty element counts like the others: one empty, one with an empty
  // paragraph, and one with text.
  EXPECT_EQ(cells, 3);
  FreshDocument section;
  ASSERT_EQ(LoadInto(section.doc, package(cases[4].body, "", ""), u"DOCX"), "");
  // The empty sectPr still ends a section, so one paragraph begins a new one.
  EXPECT_EQ(sections(section.doc), 1);
}

std::string Png1x1() {
  const unsigned char png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F,
      0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
      0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00,
      0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The length is passed explicitly because the data contains zero bytes, at which a string built
  // from a plain pointer would stop.
  return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

// A run with one inline picture. The drawing's extent and the picture's own extent differ in
// height, 635000 against 1270000, so that a test can tell which of them the reader used.
std::string Inline(const std::string& rid) {
  return "<w:r><w:drawing><wp:inline><wp:extent cx=\"635000\" cy=\"635000\"/><a:graphic>"
         "<a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"" +
         rid +
         "\"/></pic:blipFill><pic:spPr><a:xfrm><a:ext cx=\"635000\" cy=\"1270000\"/></a:xfrm>"
         "</pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// Four drawings cover the outcomes: a picture that loads, a relationship whose part is not in the
// package, an id without a relationship, and a drawing that names no picture.
TEST_F(DocxObjects, PicturesLoadMissingOnesAreCrossedOut) {
  const std::string body = "<w:p>" + Inline("rId1") + Inline("rId2") + Inline("rId9") +
                           "<w:r><w:drawing><wp:inline><wp:extent cx=\"1\" cy=\"1\"/>"
                           "</wp:inline></w:drawing></w:r></w:p>";
  ASSERT_EQ(LoadDocx(Package(body, "", "", "", {{"word/media/p.png", Png1x1()}},
                             {{"image", "media/p.png"}, {"image", "media/missing.png"}})),
            "");
  std::vector<TZqTextObj*> objs = Objects();
  // The drawing without a picture goes, and so does the reference that
  // names no relationship.
  ASSERT_EQ(objs.size(), 2u) << BodyDump();
  EXPECT_EQ(objs[0]->ObjType(), zqobjImage);
  EXPECT_NE(objs[0]->ObjRefRaw(), nullptr);
  // The file measures in EMU, 914400 to the inch, and the model in twips, 1440 to the inch. That
  // is 635 EMU to a twip, so 635000 gives 1000.
  EXPECT_EQ(objs[0]->Width(), 1000);
  // 1270000 / 635 = 2000, so the height comes from the picture's own extent and not from the
  // drawing's, which would give 1000.
  EXPECT_EQ(objs[0]->Height(), 2000);
  EXPECT_FALSE(objs[0]->Frame().Contains(zqframeCrossedOut));
  // For the second picture the relationship exists but the part does not. The object stays in the
  // text with a crossed-out frame, so the reader can see that a picture belongs there.
  EXPECT_TRUE(objs[1]->Frame().Contains(zqframeCrossedOut));
}

// Pictures of older documents: a VML shape whose image data names the
// picture part, in w:pict or, for an embedded object, in w:object. The
// picture takes the shape's size.
TEST(DocxVmlPictures, ShapesImageDataBecomesAPictureAtTheShapesSize) {
  // A point is 20 twips, so the cases built on this shape expect 36 * 20 = 720 by 18 * 20 = 360.
  const std::string shape = "<v:shape style=\"width:36pt;height:18pt\">";
  // The size cases follow the style's units: 1in and 25.4mm are both 1440 twips. 500000pt would be
  // 10000000 twips and is cut to 8388607. If one length cannot be held as a number, the valid one
  // is dropped as well, and the picture takes its own size of 15 by 15.
  const struct {
    const char* name;
    std::string run;
    int width, height;  // twips; 0: no picture
    bool crossedOut;
  } cases[] = {
      {"as Word writes it", "<w:pict>" + shape + "<v:imagedata r:id=\"rId1\" o:title=\"\"/></v:shape></w:pict>",
       720, 360, false},
      {"element with an end tag",
       "<w:pict>" + shape + "<v:imagedata r:id=\"rId1\"></v:imagedata></v:shape></w:pict>", 720, 360,
       false},
      {"camel case", "<w:pict>" + shape + "<v:imageData r:id=\"rId1\"/></v:shape></w:pict>", 720, 360,
       false},
      {"embedded object",
       "<w:object w:dxaOrig=\"720\" w:dyaOrig=\"360\">" + shape +
           "<v:imagedata r:id=\"rId1\"/></v:shape><o:OLEObject Type=\"Embed\" r:id=\"rId9\"/>"
           "</w:object>",
       720, 360, false},
      {"inches and millimetres",
       "<w:pict><v:shape style=\"position:absolute; WIDTH: 1in ;height:25.4mm\"><v:imagedata "
       "r:id=\"rId1\"/></v:shape></w:pict>",
       1440, 1440, false},
      {"lengths past any page are cut",
       "<w:pict><v:shape style=\"width:500000pt;height:18pt\"><v:imagedata "
       "r:id=\"rId1\"/></v:shape></w:pict>",
       8388607, 360, false},
      {"lengths no number holds: the picture's own",
       "<w:pict><v:shape style=\"width:99999999999pt;height:18pt\"><v:imagedata "
       "r:id=\"rId1\"/></v:shape></w:pict>",
       15, 15, false},
      {"no size: the picture's own", "<w:pict><v:shape><v:imagedata r:id=\"rId1\"/></v:shape></w:pict>",
       15, 15, false},
      {"missing part", "<w:pict>" + shape + "<v:imagedata r:id=\"rId2\"/></v:shape></w:pict>", 720,
       360, true},
      {"unknown relationship", "<w:pict>" + shape + "<v:imagedata r:id=\"rId7\"/></v:shape></w:pict>",
       0, 0, false},
      {"outside a picture", shape + "<v:imagedata r:id=\"rId1\"/></v:shape>", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDocument d;
    // Text stands on both sides of the picture's run, so a case without a picture still has a
    // paragraph to look at.
    const std::string body = "<w:p><w:r><w:t>a</w:t></w:r><w:r>" + c.run + "</w:r><w:r><w:t>b</w:t></w:r></w:p>";
    ASSERT_EQ(LoadInto(d.doc, Package(body, "", "", "", {{"word/media/p.png", Png1x1()}},
                                      {{"image", "media/p.png"}, {"image", "media/missing.png"}}),
                       u"DOCX"),
              "");
    TParagraph* par = d.doc.Get(zqIsBody, zqraOnAllPages, u"")->_FFirstPar();
    ASSERT_NE(par, nullptr);
    std::vector<TZqTextObj*> pictures;
    for (int32_t i = 0; i < par->CharCount; ++i) {
      if (par->IsCharObject(i)) pictures.push_back(par->GetObjectRef(i));
    }
    EXPECT_EQ(Utf8Encode(par->GetText(false, false, false)).substr(0, 1), "a");
    // A width of 0 marks the cases in which no object may appear, not even a crossed-out one: an
    // id without a relationship, and a shape outside w:pict and w:object.
    if (c.width == 0) {
      EXPECT_TRUE(pictures.empty());
      continue;
    }
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0]->ObjType(), zqobjImage);
    EXPECT_EQ(pictures[0]->Width(), c.width);
    EXPECT_EQ(pictures[0]->Height(), c.height);
    EXPECT_EQ(pictures[0]->Frame().Contains(zqframeCrossedOut), c.crossedOut);
    // Having picture data and being crossed out exclude each other: only the case with the missing
    // part has an object without data.
    EXPECT_EQ(pictures[0]->ObjRefRaw() != nullptr, !c.crossedOut);
  }
}

// The box is offered twice, as a drawing in mc:Choice and as VML in mc:Fallback. Its anchor stays
// in the body as one object, and its paragraphs move to a block of their own.
TEST_F(DocxObjects, TextBoxParagraphsGoToTheBoxBlock) {
  const std::string body =
      "<w:p><w:r><w:t>before</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">"
      "<w:drawing><wp:anchor behindDoc=\"0\" simplePos=\"0\"><wp:extent cx=\"635000\" cy=\"635000\"/>"
      "<wp:positionH relativeFrom=\"column\"><wp:posOffset>635000</wp:posOffset></wp:positionH>"
      "<wp:wrapSquare wrapText=\"bothSides\"/><a:graphic><a:graphicData><wps:wsp><wps:txbx>"
      "<w:txbxContent>" +
      P("boxed") +
      "</w:txbxContent></wps:txbx><wps:spPr><a:ln w:w=\"0\"/></wps:spPr></wps:wsp></a:graphicData>"
      "</a:graphic></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict><v:rect "
      "o:hralign=\"center\"/></w:pict></mc:Fallback></mc:AlternateContent></w:r>"
      "<w:r><w:t>after</w:t></w:r></w:p>";
  ASSERT_EQ(LoadDocx(Package(body)), "");
  std::vector<TZqTextObj*> objs = Objects();
  // More than one object here would mean that the fallback was read in addition to the choice.
  ASSERT_EQ(objs.size(), 1u) << BodyDump();
  TZqObject* box = objs[0]->ObjRefRaw();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->ClassName(), u"TZqORTFTextBox");
  // Square wrapping on both sides is taken from the anchor's wrap element.
  EXPECT_EQ(objs[0]->Wrap(), zqwrBoth);
  // The paragraph around the box goes on after it: before and after stay in one line of the dump,
  // and the boxed text is not among them.
  EXPECT_EQ(BodyDump(), "t0 |before<obj12>after|\n");
  TZqRTFDataBlock* block = nullptr;
  for (int32_t i = 0; i < doc.Count(); ++i) {
    if (doc.GetItem(i)->Kind() == zqIsOwnerSelected) block = doc.GetItem(i);
  }
  ASSERT_NE(block, nullptr);
  // The block and the box are tied together by name, so the two names have to be equal.
  EXPECT_EQ(block->Name(), box->objname());
  EXPECT_EQ(container_test::Texts(block), std::vector<UnicodeString>{u"boxed"});
}

// A text box is at least as high as its drawing, also when its text holds
// a picture of a drawing of its own.
TEST_F(DocxObjects, ATextBoxKeepsItsDrawingsHeightAroundAPicture) {
  // The outer drawing is 1270000 EMU high and the extent of the drawing inside its text is 635000,
  // so a reader that let the inner extent overwrite the outer would show it in the height.
  const std::string body =
      "<w:p><w:r><w:drawing><wp:anchor behindDoc=\"0\" simplePos=\"0\">"
      "<wp:extent cx=\"1270000\" cy=\"1270000\"/><a:graphic><a:graphicData><wps:wsp><wps:txbx>"
      "<w:txbxContent><w:p>" +
      Inline("rId1") +
      "</w:p></w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor>"
      "</w:drawing></w:r></w:p>";
  ASSERT_EQ(LoadDocx(Package(body, "", "", "", {{"word/media/p.png", Png1x1()}},
                             {{"image", "media/p.png"}})),
            "");
  std::vector<TZqTextObj*> objs = Objects();
  // The body holds just the box; the picture belongs to the block of the box.
  ASSERT_EQ(objs.size(), 1u) << BodyDump();
  auto* box = dynamic_cast<TZqORTFTextBox*>(objs[0]->ObjRefRaw());
  ASSERT_NE(box, nullptr);
  // 1270000 / 635 = 2000 twips, the outer drawing's height. The extent of the inner drawing would
  // give 1000.
  EXPECT_EQ(box->MinHeight(), 2000);
}

// A text box of an older document: a VML shape in w:pict whose text box
// holds a picture. The box gets the shape's size and goes with its
// paragraph; a shape that is not positioned takes whole lines. The
// paragraphs after the box's paragraph stay after it.
TEST_F(DocxObjects, VmlTextBoxStandsAtItsParagraph) {
  // Writes a complete paragraph with a VML shape around the given paragraphs. An empty text
  // argument gives a box whose content element holds nothing.
  const auto shape = [](const std::string& style, const std::string& text) {
    return "<w:p><w:r><w:pict><v:shape style=\"" + style +
           "\" filled=\"f\" stroked=\"f\"><v:stroke joinstyle=\"round\"/><v:textbox "
           "style=\"mso-fit-shape-to-text:t\" inset=\"0,0,0,0\"><w:txbxContent>" +
           text + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>";
  };
  const std::string picture = "<w:p>" + Inline("rId1") + "</w:p>";
  // In twips this is 451.5 * 20 = 9030 wide and 210 * 20 = 4200 high, the sizes expected below.
  // Without a position entry the shape stands in the line.
  const std::string inLine = "width:451.5pt;height:210pt;mso-position-vertical-relative:line";
  const struct {
    const char* name;
    std::string shape;
    bool box;         // the paragraph holds a text box
    bool positioned;  // text may flow beside it
  } cases[] = {
      {"in the line", shape(inLine, picture), true, false},
      {"positioned", shape("position:absolute;" + inLine, picture), true, true},
      {"in a rectangle", "<w:p><w:r><w:pict><v:rect style=\"" + inLine + "\"><v:textbox>"
                         "<w:txbxContent>" + picture + "</w:txbxContent></v:textbox></v:rect>"
                         "</w:pict></w:r></w:p>", true, false},
      {"without text", shape(inLine, ""), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empty paragraphs stand on both sides of the shape, so a paragraph lost, added or moved by
    // the box shows in the dump.
    const std::string body = P("below") + "<w:p/>" + c.shape + "<w:p/>" + P("above");
    ASSERT_EQ(LoadDocx(Package(body, "", "", "", {{"word/media/p.png", Png1x1()}},
                               {{"image", "media/p.png"}})),
              "");
    // All five paragraphs must be there in each case. A shape without text leaves its paragraph in
    // place but puts no object into it.
    EXPECT_EQ(BodyDump(), std::string("t0 |below|\nt0 ||\nt0 |") + (c.box ? "<obj12>" : "") +
                              "|\nt0 ||\nt0 |above|\n");
    std::vector<TZqTextObj*> objs = Objects();
    if (!c.box) {
      EXPECT_TRUE(objs.empty());
      continue;
    }
    ASSERT_EQ(objs.size(), 1u);
    TZqObject* box = objs[0]->ObjRefRaw();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ClassName(), u"TZqORTFTextBox");
    EXPECT_EQ(objs[0]->Width(), 9030);
    // The shape's height, not that of the picture in its text.
    EXPECT_EQ(dynamic_cast<TZqORTFTextBox&>(*box).MinHeight(), 4200);
    EXPECT_TRUE(objs[0]->Mode().Contains(zqobjRelativeToParagraph));
    // Compares two truth values, so it checks both directions: whole-line wrapping for a shape in
    // the line, and anything else for a positioned one.
    EXPECT_EQ(objs[0]->Wrap() == zqwrUseWholeLine, !c.positioned);
    TZqRTFDataBlock* block = box->GetRTFDataBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Name(), box->objname());
    // The picture inside the box appears as obj12 too, just as the box does in the body. The dump
    // does not tell the two apart, which is why the class name is checked separately.
    EXPECT_EQ(formats_test::DumpBlock(block), "t0 |<obj12>|\n");
    TParagraph* inside = block->_FFirstPar();
    ASSERT_TRUE(inside->IsCharObject(0));
    EXPECT_NE(inside->GetObjectRef(0)->ObjRefRaw(), nullptr);
  }
}

// A VML text box whose elements are not closed in order, or that holds a
// drawing outside its text, loads, and so does a picture after it.
TEST_F(DocxObjects, UnbalancedVmlTextBoxesStillLoad) {
  // Opens everything down to the text box but not its content. The closing string starts with the
  // shape, so each case supplies, leaves out or repeats the end tags between them.
  const std::string open = "<w:p><w:r><w:pict><v:shape style=\"width:100pt;height:50pt\"><v:textbox>";
  const std::string text = "<w:txbxContent>" + P("boxed");
  const std::string close = "</v:shape></w:pict></w:r></w:p>";
  const struct {
    const char* name;
    std::string box;
  } cases[] = {
      {"text not closed", open + text + "</v:textbox>" + close},
      {"box not closed", open + text + "</w:txbxContent>" + close},
      {"box closed twice", open + text + "</w:txbxContent></v:textbox></v:textbox>" + close},
      {"a drawing beside the text",
       open + Inline("rId1") + text + "</w:txbxContent>" + Inline("rId1") + "</v:textbox>" + close},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = P("before") + c.box + "<w:p>" + Inline("rId1") + "</w:p>" + P("after");
    ASSERT_EQ(LoadDocx(Package(body, "", "", "", {{"word/media/p.png", Png1x1()}},
                               {{"image", "media/p.png"}})),
              "");
    // Only the body is counted, so a picture that went into the block of a box does not count.
    int32_t pictures = 0;
    for (TZqTextObj* obj : Objects()) {
      if (obj->IsImage(false)) ++pictures;
    }
    // At least one, because the picture behind the damaged box has to survive. The case with
    // drawings beside the text may leave more, and the test does not fix their number.
    EXPECT_GE(pictures, 1) << BodyDump();
  }
}

// A drawing's text box whose drawing closes before its text does, or never
// closes, in a damaged file: alone, empty, around a picture, inside a VML
// box that closes first, and around a VML box. Each loads, the document
// can be walked, and the text after the damage is kept.
TEST_F(DocxObjects, DrawingClosedBeforeItsTextBoxStillLoads) {
  // Opens a drawing down to its text content and closes nothing; the second argument says which
  // end tags follow and in what order, if any.
  const auto drawing = [](const std::string& text, const std::string& ends) {
    return "<w:p><w:r><w:drawing><wp:anchor behindDoc=\"0\" simplePos=\"0\"><wp:extent "
           "cx=\"635000\" cy=\"635000\"/><a:graphic><a:graphicData><wps:wsp><wps:txbx>"
           "<w:txbxContent>" +
           text + ends;
  };
  // The drawing's elements end, the text box's do not.
  const std::string drawingEnds =
      "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>";
  const std::string vmlOpen =
      "<w:p><w:r><w:pict><v:shape style=\"width:100pt;height:50pt\"><v:textbox><w:txbxContent>";
  // The end of the text content is missing here on purpose, so the VML box closes while its text
  // is still open.
  const std::string vmlEnds = "</v:textbox></v:shape></w:pict></w:r></w:p>";
  const struct {
    const char* name;
    std::string box;
  } cases[] = {
      {"drawing ends first", drawing(P("boxed"), drawingEnds + "</w:txbxContent></w:txbxContent>")},
      {"text never ends", drawing(P("boxed"), drawingEnds)},
      {"empty text never ends", drawing("", drawingEnds)},
      {"empty shape ends first", drawing("", drawingEnds + "</w:txbxContent>")},
      {"anchor ends twice",
       drawing(P("boxed"),
               "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic>"
               "</wp:anchor></wp:anchor></w:drawing></w:r></w:p>")},
      {"drawing never ends", drawing(P("boxed"), "")},
      {"around a picture",
       drawing("<w:p>" + Inline("rId1") + "</w:p>", drawingEnds + "</w:txbxContent>")},
      {"picture in the text without its end",
       drawing("<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"1\" cy=\"1\"/>",
               drawingEnds + "</w:txbxContent></w:txbxContent>")},
      {"inside a VML box that ends first", vmlOpen + P("outer") +
                                               drawing(P("inner"), drawingEnds + vmlEnds) +
                                               "<w:p></w:txbxContent></w:txbxContent></w:p>"},
      {"inside an empty VML box that ends first",
       vmlOpen + drawing("", drawingEnds + vmlEnds) +
           "<w:p></w:txbxContent></w:txbxContent></w:p>"},
      {"around a VML box",
       drawing(vmlOpen + P("inner"),
               "</w:txbxContent>" + drawingEnds + vmlEnds + "</w:txbxContent></w:txbxContent>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same text follows each damaged box, to show that the reader finds its way back to the
    // body.
    const std::string body = P("before") + c.box + P("after");
    FreshDocument d;
    ASSERT_EQ(LoadInto(d.doc,
                       Package(body, "", "", "", {{"word/media/p.png", Png1x1()}},
                               {{"image", "media/p.png"}}),
                       u"DOCX"),
              "");
    // Every block and every object the reader left is whole, and no text
    // is lost.
    std::string all;
    // Walks through all blocks and not just the body, because the text of a box is moved to a
    // block of its own.
    for (int32_t i = 0; i < d.doc.Count(); ++i) {
      TZqRTFDataBlock* block = d.doc.GetItem(i);
      all += formats_test::DumpBlock(block);
      for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
        for (int32_t k = 0; k < p->CharCount; ++k) {
          if (!p->IsCharObject(k)) continue;
          // Asking for the class name uses the referenced object itself and not only its pointer,
          // so a reference to an object that is already gone can show up here.
          if (TZqObject* ref = p->GetObjectRef(k)->ObjRefRaw()) all += Utf8Encode(ref->ClassName());
        }
      }
    }
    for (const char* text : {"before", "boxed", "outer", "inner", "after"}) {
      const std::string line = std::string("|") + text + "|";
      // Both sides are truth values: a word must appear as a paragraph of its own exactly when the
      // case's XML contains it. In the cases with an empty text, for instance, boxed may not turn
      // up.
      EXPECT_EQ(all.find(line) != std::string::npos,
                body.find(std::string(">") + text + "<") != std::string::npos)
          << text << "\n"
          << all;
    }
  }
}

// A picture that an older document gives as image data of a VML
// rectangle, rounded rectangle, oval or image: read at the element's size,
// it is kept by a save and reads back the same.
TEST(DocxVmlPictures, EveryShapesImageDataSurvivesASave) {
  // Unlike the fixture's list, this keeps image objects only and takes any document, since two are
  // compared here.
  const auto pictures = [](TZqRTFDataCollectionBase& doc) {
    std::vector<TZqTextObj*> out;
    TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
    for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
      for (int32_t i = 0; i < p->CharCount; ++i) {
        if (p->IsCharObject(i) && p->GetObjectRef(i)->ObjType() == zqobjImage) {
          out.push_back(p->GetObjectRef(i));
        }
      }
    }
    return out;
  };
  // Gives the picture's stored bytes, or an empty string if there is no data object or it cannot
  // be saved.
  const auto data = [](TZqTextObj* picture) {
    TMemoryStream bytes;
    TZqObject* obj = picture->ObjRefRaw();
    if (obj == nullptr || !obj->SaveToStream(bytes)) return std::string();
    return formats_test::StreamBytes(bytes);
  };
  for (const char* element : {"rect", "roundrect", "oval", "image"}) {
    SCOPED_TRACE(element);
    // The element name is put into both the start and the end tag; everything else is the same for
    // all four, including the fill switched off before the image data.
    const std::string body = std::string("<w:p><w:r><w:t>a</w:t></w:r><w:r><w:pict><v:") +
                             element + " style=\"width:36pt;height:18pt\" stroked=\"f\">"
                             "<v:fill on=\"f\"/><v:imagedata r:id=\"rId1\" o:title=\"\"/></v:" +
                             element + "></w:pict></w:r></w:p>";
    FreshDocument original;
    ASSERT_EQ(LoadInto(original.doc, Package(body, "", "", "", {{"word/media/p.png", Png1x1()}},
                                             {{"image", "media/p.png"}}),
                       u"DOCX"),
              "");
    const std::vector<TZqTextObj*> read = pictures(original.doc);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->Width(), 720);
    EXPECT_EQ(read[0]->Height(), 360);
    const std::string bytes = data(read[0]);
    // Needed for the last comparison, which would otherwise also hold for two pictures without
    // data.
    ASSERT_FALSE(bytes.empty());
    const std::string saved = docx_writer_test::SaveDocx(original.doc);
    ASSERT_FALSE(saved.empty());
    // The saved file goes into a second document while the first one stays alive, so the sizes and
    // bytes cannot come from the first.
    FreshDocument again;
    ASSERT_EQ(LoadInto(again.doc, saved, u"DOCX"), "");
    const std::vector<TZqTextObj*> back = pictures(again.doc);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->Width(), 720);
    EXPECT_EQ(back[0]->Height(), 360);
    EXPECT_EQ(data(back[0]), bytes);
  }
}

// Section properties stand at the end of their section: the kind of break
// that starts a section comes with the properties that end it, not with
// those before it.
TEST_F(DocxObjects, SectionsPagesAndColumns) {
  // The two flags describe the paragraph that begins the second section. Rows with the same first
  // type and different results, or the reverse, show that the last type decides.
  struct Case {
    const char* firstType;
    const char* lastType;
    bool twoOnNewPage;
    bool twoInNewColumn;
  } cases[] = {
      {"continuous", "", true, false},
      {"", "continuous", false, false},
      {"continuous", "nextPage", true, false},
      {"nextPage", "nextColumn", false, true},
  };
  // An empty kind leaves the element out altogether, in which case the section starts on a new
  // page, the default of the format.
  const auto type = [](const std::string& kind) {
    return kind.empty() ? std::string() : "<w:type w:val=\"" + kind + "\"/>";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.firstType) + " / " + c.lastType);
    // The first section's properties sit in the paragraph that ends it, the last section's stand
    // directly in the body. Page size and columns are given only in the first, margins only in the
    // last.
    const std::string body =
        P("one") + "<w:p><w:pPr><w:sectPr>" + type(c.firstType) +
        "<w:pgSz w:w=\"15840\" w:h=\"12240\"/>"
        "<w:cols w:num=\"2\" w:space=\"360\"/></w:sectPr></w:pPr></w:p>" +
        P("two") + "<w:sectPr>" + type(c.lastType) +
        "<w:pgMar w:top=\"1000\" w:left=\"900\"/></w:sectPr>";
    ASSERT_EQ(LoadDocx(Package(body)), "");
    TParagraph* first = FirstTextPar();
    // The columns are stored on the first paragraph of the section, although the file names them
    // at its end.
    EXPECT_EQ(first->AGetDef(ZqAT_COLUMNS, 0), 2);
    EXPECT_EQ(first->AGetDef(ZqAT_COLUMN_X, 0), 360);
    // Holds in the last case too, where the first section's type is nextPage: nothing comes before
    // it, and its break must not be passed on to the wrong paragraph.
    EXPECT_FALSE(first->prop.Contains(paprNewPage));
    // The paragraph that only carried the section properties leaves none of its own, so two
    // follows one directly.
    TParagraph* two = first->NextPar();
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->WideText(), u"two");
    EXPECT_EQ(two->prop.Contains(paprNewPage), c.twoOnNewPage);
    EXPECT_EQ(two->prop.Contains(paprNewColumn), c.twoInNewColumn);
    // The section flag is set whatever the kind of break; a continuous section differs only in
    // having neither the page nor the column flag.
    EXPECT_TRUE(two->prop.Contains(paprNewSection));
    // The first section is 15840 wide and 12240 high, which makes the document landscape. The last
    // section names no page size and must not undo that.
    EXPECT_TRUE(doc.Header().Landscape());
  }
}

}  // namespace
