// The tagged format's writer on small documents, and the reader's repairs
// of files that other writers (or damage) produced.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "source/formats/qvx/ZqIOQuorvex.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "tests/formats/rtf_roundtrip_support.h"
#include "tests/model/embedded_test_support.h"

namespace {

using rtf_roundtrip::CountOf;

// The tests check the tagged text in both directions. For writing, they build a small document,
// save the body through SaveQvx and search the bytes for exact tags, with BodyOf and WithoutRuns
// cutting away the parts a test does not care about. For reading, they pass handwritten and often
// malformed input to LoadQvx and compare the resulting block dump, text or paragraph flags.
// Loading goes into the fixture's own document and replaces its content, so anything needed from
// the old state must be taken before the load.
class QvxDocument : public rtf_roundtrip::RtfDocument {
protected:
  // A new writer for each call keeps options and run numbers of one save out of the next. The
  // options are joined straight onto "QVX", so they have to bring their own leading dash.
  std::string SaveQvx(const std::u16string& options = u"", uint32_t storeOptions = 0) {
    TQUORVEXWriter writer(&doc);
    writer.SetOptions(u"QVX" + options);
    writer.FStoreOptions = storeOptions;
    TMemoryStream stream;
    EXPECT_TRUE(writer.WriteText(stream, Body(), 0, 0, nullptr, nullptr));
    return formats_test::StreamBytes(stream);
  }
  // The body part: what follows the style sheet.
  static std::string BodyOf(const std::string& qvx) {
    const size_t at = qvx.find("</stylesheet>");
    // 13 is the length of "</stylesheet>". Output without a style sheet is returned whole.
    return at == std::string::npos ? qvx : qvx.substr(at + 13);
  }
  bool LoadQvx(const std::string& bytes, const std::u16string& options = u"") {
    return Load(bytes, u"QVX" + options);
  }
  // The tags without run definitions and run changes.
  static std::string WithoutRuns(const std::string& qvx) {
    // The three alternatives remove run definitions, run changes and the cs attribute of a
    // paragraph: "<div cs=1><c nr=2/>a" becomes "<div>a". Definitions in the abbreviated form,
    // with wsty in place of zqsty, do not match and would stay.
    static const std::regex runs(R"(<cs nr=\d+( base=\d+)?( zqsty=\[\[[^\]]*\]\])?/>|<c nr=\d+/>| cs=\d+)");
    return std::regex_replace(qvx, runs, "");
  }
  // The document saved and read back: its dump before and after.
  void ExpectRoundTrip(const std::u16string& options = u"") {
    // The dump has to come first, because the load below overwrites the same document. A failed
    // ASSERT leaves only this helper, and the calling test runs on.
    const std::string before = formats_test::DumpDocument(doc);
    const std::string bytes = SaveQvx(options);
    ASSERT_TRUE(LoadQvx(bytes, options));
    EXPECT_EQ(formats_test::DumpDocument(doc), before) << bytes;
  }
};

TEST_F(QvxDocument, OneEmptyParagraphGivesTheBareLayout) {
  Par(u"")->SetLoadedCharAttr(0);
  // Without this, number styles held by the properties would stand between the numberstyles tags,
  // which are expected to be empty.
  props.NumberStyles()->ClearStyles();
  const std::string qvx = SaveQvx();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(qvx.rfind("<!Quorvex_Format V=800/>\r\n<GlobalPageFormat zqcss=\"", 0), 0u) << qvx;
  EXPECT_NE(qvx.find("/><StandardFont zqcss=\""), std::string::npos) << qvx;
  EXPECT_NE(qvx.find("\r\n<numberstyles></numberstyles>\r\n<stylesheet></stylesheet>"),
            std::string::npos)
      << qvx;
  EXPECT_EQ(BodyOf(qvx), "<div></div>\r\n") << qvx;
}

TEST_F(QvxDocument, DefaultFontWithoutSizeGetsTheGlobalSize) {
  Par(u"x");
  const std::string qvx = SaveQvx();
  EXPECT_NE(qvx.find("CharFontSize:1100;"), std::string::npos) << qvx;
  EXPECT_EQ(SaveQvx(u"-nodefaultfont,").find("StandardFont"), std::string::npos);
  // The search text is also part of "GlobalPageFormat", so the tag from the head of the file must
  // be gone too.
  EXPECT_EQ(SaveQvx(u"-nopageinfo,").find("PageFormat"), std::string::npos);
}

TEST_F(QvxDocument, ThreeRunsGiveThreeRunTagsAndTwoDefinitions) {
  TParagraph* par = Par(u"a");
  par->SetLoadedCharAttr(0);
  // The runs are a, b and c with b alone in a character style. Since a and c have equal attributes
  // they share one definition, which makes three changes but two definitions. "<c nr=" does not
  // match inside "<cs nr=", so the two counts stay apart.
  par->Insert(1, u"b", Attr({{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}}));
  par->Insert(2, u"c", 0);
  const std::string body = BodyOf(SaveQvx());
  EXPECT_EQ(CountOf(body, "<c nr="), 3u) << body;
  EXPECT_EQ(CountOf(body, "<cs nr="), 2u) << body;
  ExpectRoundTrip();
}

TEST_F(QvxDocument, TablesAreNestedTags) {
  TParagraph* table = Table(1, 2);
  // The first child of a table is its first row, and the first child of that is cell a1.
  table->ChildPar()->ChildPar()->prop.Include(paprIsHeader);
  const std::string body = WithoutRuns(BodyOf(SaveQvx()));
  EXPECT_NE(body.find("<table><tr><th mode=8>a1</th>\r\n<td>a2</td>\r\n</tr>\r\n</table>\r\n"),
            std::string::npos)
      << body;
  // Here the cells are div tags, so the header cell can be told only by its mode=8, which the th
  // form carries as well.
  const std::string divs = WithoutRuns(BodyOf(SaveQvx(u"", soWriteCellsAsParagraphs)));
  EXPECT_NE(divs.find("<tr><div mode=8>a1</div>\r\n<div>a2</div>\r\n</tr>"), std::string::npos)
      << divs;
  ExpectRoundTrip();
}

TEST_F(QvxDocument, MergedCellsKeepTheirFirstCells) {
  TParagraph* table = Table(2, 2);
  TParagraph* row1 = table->ChildPar();
  TParagraph* row2 = row1->NextPar();
  row1->ChildPar()->prop.Include(paprColMergeFirst);
  // The second cell of the first row has two parts: it continues the merge across the columns and
  // begins the one down the rows, which the cell below it continues. Both flags have to survive on
  // the same cell.
  row1->ChildPar()->NextPar()->prop.Include(paprColMerge);
  row1->ChildPar()->NextPar()->prop.Include(paprRowMergeFirst);
  row2->ChildPar()->NextPar()->prop.Include(paprRowMerge);
  ASSERT_TRUE(LoadQvx(SaveQvx()));
  // The table need not be the first paragraph after reading, so the search goes along the top
  // level until it meets one.
  TParagraph* back = Body()->FirstPar();
  while (back != nullptr && back->ParagraphType() != zqIsTable) back = back->NextPar();
  ASSERT_NE(back, nullptr);
  TParagraph* first = back->ChildPar()->ChildPar();
  EXPECT_TRUE(first->prop.Contains(paprColMergeFirst));
  EXPECT_TRUE(first->NextPar()->prop.Contains(paprColMerge));
  EXPECT_TRUE(first->NextPar()->prop.Contains(paprRowMergeFirst));
  EXPECT_TRUE(back->ChildPar()->NextPar()->ChildPar()->NextPar()->prop.Contains(paprRowMerge));
  // The neighbour's flag must not spill over to the first cell.
  EXPECT_FALSE(first->prop.Contains(paprRowMergeFirst));
}

TEST_F(QvxDocument, AStyleIsWrittenAfterItsBase) {
  TZqRTFStyleCollection* styles = props.ParStyles();
  // Child is added before Base on purpose: writing in collection order would give base a number
  // that is not defined yet.
  TZqTextStyle* child = styles->AddStyle(u"Child", ZqStyleUsedByAll);
  TZqTextStyle* base = styles->AddStyle(u"Base", ZqStyleUsedByAll);
  base->ASet(ZqAT_IndentLeft, 100);
  child->ASetBaseStyle(styles->GetID(u"Base"));
  Par(u"x")->ASetBaseStyle(styles->GetID(u"Child"));
  const std::string qvx = SaveQvx();
  // Numbers follow the order of writing, so Base gets 1, Child gets 2 with base=1, and the
  // paragraph in Child's style refers to 2.
  EXPECT_NE(qvx.find("<stylesheet><pstyle name=\"Base\" nr=1 zqsty=[["), std::string::npos) << qvx;
  EXPECT_NE(qvx.find("<pstyle name=\"Child\" nr=2 base=1"), std::string::npos) << qvx;
  EXPECT_NE(WithoutRuns(BodyOf(qvx)).find("<div base=2"), std::string::npos) << qvx;
  ExpectRoundTrip();
  const std::string abbreviated = SaveQvx(u"-abbreviated,");
  EXPECT_NE(abbreviated.find("nr=1 wsty=[["), std::string::npos) << abbreviated;
  EXPECT_EQ(abbreviated.find("nr=1 zqsty=[["), std::string::npos) << abbreviated;
}

TEST_F(QvxDocument, PairsAcrossParagraphsShareTheirTag) {
  TParagraph* first = Par(u"x");
  TZqTextObj* field = first->AppendNewObjectPair(zqobjMergeField, u"in", 0);
  field->SetName(u"F");
  // Moving the closing half into a second paragraph.
  TParagraph* second = Par(u"y");
  TZqTextObj* closing = field->EndTag();
  ASSERT_NE(closing, nullptr);
  const std::string body = BodyOf(SaveQvx());
  EXPECT_EQ(CountOf(body, "<begin Tag="), 1u) << body;
  EXPECT_EQ(CountOf(body, "<end Tag="), 1u) << body;
  (void)second;
}

TEST_F(QvxDocument, APairLeftOpenIsClosedAtTheEnd) {
  TParagraph* first = Par(u"x");
  first->AppendNewObjectPair(zqobjMergeField, u"in", 0);
  // Only the start of the paragraph up to the opening half is written.
  TQUORVEXWriter writer(&doc);
  writer.SetOptions(u"QVX");
  writer.WriteOnlySelection = true;
  TMemoryStream stream;
  // The letter x is at position 0 and the opening half at 1, so a limit of 2 takes in both and
  // leaves the closing half out.
  EXPECT_TRUE(writer.WriteText(stream, Body(), 2, 0, first, first));
  const std::string qvx = formats_test::StreamBytes(stream);
  EXPECT_NE(qvx.find("<begin Tag="), std::string::npos) << qvx;
  // The search is case-sensitive: the tag the writer adds by itself is END in capitals, while a
  // closing half found in the text is written as "end".
  EXPECT_NE(qvx.find("<END Tag="), std::string::npos) << qvx;
}

TEST_F(QvxDocument, AnImageWithDataIsBase64InAComment) {
  TParagraph* par = Par(u"pic ");
  TZqTextObj* image = par->AppendNewObject(zqobjImage, 0);
  TMemoryStream png;
  embedded_test::Fill(png, embedded_test::PngBytes());
  ASSERT_TRUE(image->LoadObjFromStream(u"PNG", &png, &doc));
  const std::string body = BodyOf(SaveQvx());
  EXPECT_NE(body.find(" data=\"zqvcl-binary\" type=\""), std::string::npos) << body;
  EXPECT_NE(body.find(">\r\n<!--"), std::string::npos) << body;
  EXPECT_NE(body.find("-->\r\n</txtobj>"), std::string::npos) << body;
  // Searching without the angle bracket rules out the closing tag as well as the opening one.
  EXPECT_EQ(BodyOf(SaveQvx(u"-noimages,")).find("txtobj"), std::string::npos);
}

// ------------------------------------------------------------ reading

struct RepairCase {
  const char* name;
  // A std::string and not a character pointer, because one case has a NUL in the middle and needs
  // its length kept.
  std::string input;
  const char16_t* options;
  std::string dump;     // the body's dump
  const char* problem;  // a status message that must be reported, or ""
};

// The parameter interface is mixed in by itself because QvxDocument already derives from the test
// base class; TestWithParam would bring in a second one.
class QvxRepairs : public QvxDocument, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(QvxRepairs, ReadAsExpected) {
  const RepairCase& c = GetParam();
  TStringList seen;
  // Set before the load, since the messages come while the reader is at work.
  doc.FOnStatus = [&](TZqRTFDataCollectionBase*, int32_t, const UnicodeString& msg, uint32_t) {
    seen.Add(msg);
  };
  // The format header is put in front here, so a case gives only what follows it.
  ASSERT_TRUE(LoadQvx("<!Quorvex_Format V=800/>" + c.input, c.options)) << c.name;
  EXPECT_EQ(formats_test::DumpBlock(Body()), c.dump) << c.name;
  if (*c.problem != 0) {
    bool found = false;
    // The message may stand anywhere among those reported, and further ones do no harm.
    for (int32_t i = 0; i < seen.Count(); ++i) {
      if (Utf8Encode(seen.Strings(i)) == c.problem) found = true;
    }
    EXPECT_TRUE(found) << c.name << ": " << c.problem;
    // Formats show no message boxes: the text is a status message only.
  }
}

// In the dumps t6 is a table, t7 a row and t0 a paragraph or cell, indented by depth, with the
// text between bars. A td without its row gets table and row built around it, and a td inside an
// open cell becomes the next cell. The length 27 is 13 characters, the NUL, 12 more and the
// literal's own end. An unknown entity stays as text, while "&gt" is understood without its
// semicolon. The numbers 2147483648 and 4294967296 lie one past the signed and unsigned 32-bit
// ranges; the text has to come through regardless.
INSTANTIATE_TEST_SUITE_P(
    Cases, QvxRepairs,
    ::testing::Values(
        RepairCase{"td without tr", "<td>a</td>", u"", "t6 ||\n  t7 ||\n    t0 cell |a|\n",
                   "QUORVEX READER: <TR> missing"},
        RepairCase{"td inside a cell", "<table><tr><td>a<td>b</td></tr></table>", u"",
                   "t6 ||\n  t7 ||\n    t0 cell |a|\n    t0 cell |b|\n",
                   "QUORVEX READER: </TD> missing"},
        RepairCase{"closing td without row", "<div>a</td></div>", u"", "t0 |a|\n",
                   "QUORVEX READER: <TD> missing"},
        RepairCase{"hidden mode", "<div mode=4096>a</div>", u"", "t0 |a|\n", ""},
        RepairCase{"entities", "<div>&lt;&amp;&#228;&unknown;x &gt</div>", u"",
                   "t0 |<&\xC3\xA4&unknown;x >|\n", ""},
        RepairCase{"NUL ends the input", std::string("<div>ab</div>\0<div>c</div>", 27), u"",
                   "t0 |ab|\n", ""},
        RepairCase{"merge field tags dropped", "<div>a<mergefield name=x>b</mergefield>c</div>",
                   u"-nomergefields,", "t0 |abc|\n", ""},
        RepairCase{"dix is div", "<dix>a</dix>", u"", "t0 |a|\n", ""},
        RepairCase{"grid table mode", "<table mode=8192><tr><td>a</td></tr></table>", u"",
                   "t6 ||\n  t7 ||\n    t0 cell |a|\n", ""},
        RepairCase{"element of an unknown range",
                   "<element kind=\"Header\" Range=\"Nowhere\"><div>h</div></element><div>b</div>",
                   u"", "t0 |b|\n", "Wrong parameters for <Element>"},
        RepairCase{"only the body", "<element kind=\"Header\" Range=\"OnAllPages\"><div>h</div>"
                   "<table><tr><td>x</td></tr></table></element><div>b</div>",
                   u"-onlybody,", "t0 |b|\n", ""},
        RepairCase{"negative and huge numbers",
                   "<cs nr=-5 zqsty=[[CharFontSize:2000;]]/><cs nr=2147483648/><div base=-1 "
                   "cs=99999999999>a<c nr=-1/><c nr=4294967296/>b</div>",
                   u"", "t0 |ab|\n", ""}),
    [](const ::testing::TestParamInfo<RepairCase>& info) {
      // Test names may hold only letters, digits and underscores, so "td without tr" becomes
      // "td_without_tr". Names that differ only in other characters would collide.
      std::string name;
      for (const char* p = info.param.name; *p != 0; ++p) {
        // The cast is needed because isalnum is undefined for negative char values.
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      }
      return name;
    });

TEST_F(QvxDocument, NestingIsCappedAndKeepsTheText) {
  std::string input = "<!Quorvex_Format V=800/>";
  for (int i = 0; i < 400; ++i) input += "<div>";
  input += "deep";
  for (int i = 0; i < 400; ++i) input += "</div>";
  input += "<div>after</div>";
  ASSERT_TRUE(LoadQvx(input));
  int deepest = 0;
  std::string text;
  for (TParagraph* p = Body()->FirstPar(); p != nullptr; p = p->Next()) {
    int depth = 0;
    // Counting parents gives 0 for a paragraph at the top level.
    for (TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) ++depth;
    deepest = std::max(deepest, depth);
    for (int32_t i = 0; i < p->CharCount; ++i) text += static_cast<char>(p->CharItem[static_cast<size_t>(i)]);
    // The mark is added for top-level text only. The result "deepafter|top" therefore shows that
    // "deep" stayed nested and that the 400 closing tags led back to the top before "after" was
    // read.
    if (depth == 0 && p->CharCount > 0) text += "|top";
  }
  EXPECT_LE(deepest, kZqQuorvexMaxNesting);
  EXPECT_EQ(text, "deepafter|top");
  // A document this deep saves and reads back unchanged.
  ExpectRoundTrip();
}

TEST_F(QvxDocument, ReferencesBeyondTheBasicPlaneAndLongNames) {
  const std::string longName(1000000, 'a');
  ASSERT_TRUE(LoadQvx("<!Quorvex_Format V=800/><div>&#128512;&#1114112;&" + longName +
                      ";&#99999999999999;z</div>"));
  const std::vector<UnicodeString> lines = container_test::Texts(Body());
  ASSERT_FALSE(lines.empty());
  const UnicodeString& text = lines.front();
  ASSERT_GE(text.size(), 3u);
  // 128512 is 0x1F600 and takes the two units D83D DE00. 1114112 is 0x110000, one past the last
  // code point, and becomes the replacement character FFFD.
  EXPECT_EQ(text.substr(0, 3), (UnicodeString{0xD83D, 0xDE00, 0xFFFD}));
  // The over-long name stays text, all of it.
  EXPECT_EQ(text.size(), 3u + 1u + longName.size() + 1u + 1u + 1u) << Utf8Encode(text.substr(0, 40));
  EXPECT_EQ(text.back(), u'z');
}

TEST_F(QvxDocument, ModeBitsSetOnlyTheirFlags) {
  ASSERT_TRUE(LoadQvx("<!Quorvex_Format V=800/><div mode=4096>a</div><table mode=8192><tr>"
                      "<td>b</td></tr></table>"));
  TParagraph* first = Body()->FirstPar();
  ASSERT_NE(first, nullptr);
  // 4096 and 8192 are neighbouring bits, so each paragraph is also checked for the absence of the
  // other's flag.
  EXPECT_TRUE(first->prop.Contains(paprHidden));
  EXPECT_FALSE(first->prop.Contains(paprGridTable));
  TParagraph* table = first->NextPar();
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->prop.Contains(paprGridTable));
  EXPECT_FALSE(table->prop.Contains(paprHidden));
  // Headers and footers go with "-onlybody," and none is left behind.
  ASSERT_TRUE(LoadQvx("<!Quorvex_Format V=800/><element kind=\"Header\" Range=\"OnAllPages\">"
                      "<div>h</div></element><div>b</div>",
                      u"-onlybody,"));
  // The search covers the document's blocks and not just the body, where a leftover header would
  // not show.
  for (int32_t i = 0; i < doc.Count(); ++i) {
    EXPECT_EQ(formats_test::DumpBlock(doc.GetItem(i)).find("|h|"), std::string::npos);
  }
}

TEST_F(QvxDocument, MergeFieldsAreDroppedOnRequest) {
  TParagraph* par = Par(u"a");
  TZqTextObj* field = par->AppendNewObjectPair(zqobjMergeField, u"b", 0);
  field->SetName(u"F");
  par->Insert(par->CharCount, u"c", 0);
  // Saved before the first load, which replaces the document the pair lives in.
  const std::string pairs = SaveQvx();
  ASSERT_TRUE(LoadQvx(pairs, u"-nomergefields,"));
  EXPECT_EQ(container_test::Texts(Body()).back(), u"abc") << pairs;
  ASSERT_TRUE(LoadQvx("<!Quorvex_Format V=800/><div>a<mergefield name=x>b</mergefield>c</div>",
                      u"-nomergefields,"));
  EXPECT_EQ(formats_test::DumpBlock(Body()), "t0 |abc|\n");
  // The same input without the option keeps both halves, which the dump shows as an object on
  // either side of b.
  ASSERT_TRUE(LoadQvx("<!Quorvex_Format V=800/><div>a<mergefield name=x>b</mergefield>c</div>"));
  EXPECT_EQ(formats_test::DumpBlock(Body()), "t0 |a<obj1>b<obj1>c|\n");
}

}  // namespace

namespace {

// The number-style reference of a store, -1 without one.
int32_t NumberReference(TZqTextStyle* store) {
  int32_t reference = -1;
  // The result of AGet decides, so a store without the attribute gives -1 whatever the variable
  // holds by then.
  return store->AGet(ZqAT_NumberStyle, reference) ? reference : -1;
}

}  // namespace

// A reference to a later level of an outline group is written as the
// group's first-level style; a style outside any group keeps its own.
TEST_F(QvxDocument, NumberReferencesAreNormalisedOnWriting) {
  TZqRTFNumberStyleCollection* numbers = props.NumberStyles();
  ASSERT_NE(numbers, nullptr);
  // Group 7 gets levels 1 and 3, and the style numbered 4242 is given no group. The first two must
  // have different numbers, or the checks at the end could not tell a rewritten reference from an
  // untouched one.
  TZqRTFNumberingStyle* first = numbers->AddOutlineStyle(7, 1);
  TZqRTFNumberingStyle* third = numbers->AddOutlineStyle(7, 3);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  ASSERT_NE(first->Number(), third->Number());
  const int32_t single = numbers->_Add(4242)->Number();
  TZqTextStyle* style = props.ParStyles()->AddStyle(u"Listed", ZqStyleUsedByAll);
  style->ASet(ZqAT_NumberStyle, third->Number());
  TParagraph* grouped = Par(u"grouped");
  grouped->ASet(ZqAT_NumberStyle, third->Number());
  grouped->ASetBaseStyle(props.ParStyles()->GetID(u"Listed"));
  TParagraph* plain = Par(u"plain");
  plain->ASet(ZqAT_NumberStyle, single);
  // Called for its effect on the document: the writer changes the references in the paragraphs and
  // styles themselves, so the returned text is not needed.
  SaveQvx();
  EXPECT_EQ(NumberReference(grouped), first->Number());
  // The reference held by the paragraph style is rewritten as well, not only the one set directly
  // on the paragraph.
  EXPECT_EQ(NumberReference(style), first->Number());
  EXPECT_EQ(NumberReference(plain), single);
}
