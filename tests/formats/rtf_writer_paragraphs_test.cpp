// Paragraph properties, sections, headers and footers of the RTF writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/rtl/utf.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTFReportHooks.h"
#include "tests/formats/rtf_roundtrip_support.h"

namespace {

using rtf_roundtrip::CountOf;
using rtf_roundtrip::RtfDocument;

// Builds small documents, saves them with the RTF writer and looks for the control words around a
// paragraph's text. Most tests add paragraphs, set attributes by code, save, cut the body out of
// the result and pass it to the helper here, which isolates one paragraph so that a word written
// for its neighbour can't satisfy a check. Two suites compare the writer's fast reading of
// inherited attributes with the model's own walk, first value by value and then as whole files.
// Others cover sections, header and footer groups, and the escaping of report band texts and
// names.
class RtfWriterParagraphs : public RtfDocument {
protected:
  // The RTF of the paragraph whose text is text: from the end of the
  // paragraph before it to its "\par".
  std::string ParagraphOf(const std::string& body, const std::string& text) {
    // The first match counts, so a test's text must not occur earlier in the body. An absent text
    // gives an empty string, in which a search for any word ends in npos.
    const size_t at = body.find(text);
    if (at == std::string::npos) return std::string();
    size_t from = body.rfind("\\par\r\n", at);
    // The 6 skips "\par\r\n" itself: four characters and the line break's two. A first paragraph
    // has no such mark before it and starts at 0, so its result also holds whatever the body opens
    // with.
    from = from == std::string::npos ? 0 : from + 6;
    // The length runs to the end of the text. With from 10, at 30 and a text of 5 characters, 25
    // characters are returned.
    return body.substr(from, at + text.size() - from);
  }
};

// Reads inherited values as the writer does while it writes a paragraph.
class InheritedReadingRtfWriter : public TZqRTFWriter {
public:
  using TZqRTFWriter::InheritedGet;
  using TZqRTFWriter::TZqRTFWriter;
};

// Five paragraphs get their values from different places: their own cells, a style, a table and
// its cell, and a source template. The attributes differ between them, so a value taken from the
// wrong place shows up as a mismatch.
TEST_F(RtfWriterParagraphs, InheritedValuesOfTheWrittenParagraphAreTheModelsOwn) {
  TZqTextStyle* based = props.ParStyles()->AddStyle(u"Based", ZqStyleUsedByAll);
  based->ASet(ZqAT_IndentLeft, 720);
  based->ASet(ZqAT_Alignment, 1);
  based->ASet(ZqAT_CharFontSize, 1400);
  const int32_t basedNr = props.ParStyles()->GetID(u"Based");
  TParagraph* plain = Par(u"plain");
  plain->ASet(ZqAT_SpaceBefore, 120);
  plain->ASet(ZqAT_BGColor, 3);
  TParagraph* styled = Par(u"styled");
  styled->ASetBaseStyle(basedNr);
  styled->ASet(ZqAT_SpaceAfter, 60);
  TParagraph* table = Table(1, 1);
  table->ASet(ZqAT_Alignment, 2);
  table->ASet(ZqAT_BGColor, 4);
  TParagraph* cell = table->ChildPar()->ChildPar();
  cell->ASet(ZqAT_IndentRight, 90);
  TParagraph* templated = Par(u"templated");
  templated->SetSourceTemplate(styled);
  // FStartedPar is set by hand to put the writer in the state it has in the middle of a paragraph.
  // Both results start from the same odd number, so a lookup that finds nothing must also leave
  // the same value behind as the other one does.
  auto same = [&](TParagraph* par, const char* what) {
    InheritedReadingRtfWriter writer(&doc);
    writer.FStartedPar = par;
    // The range takes in codes that no paragraph here sets, so "not found" is compared as well as
    // found values.
    for (int32_t code = 0; code <= 256; ++code) {
      int32_t fast = -12345;
      int32_t walked = -12345;
      const bool fastFound = writer.InheritedGet(par, code, fast);
      const bool walkedFound = par->AGetInherited(code, walked);
      EXPECT_EQ(fastFound, walkedFound) << what << " code " << code;
      EXPECT_EQ(fast, walked) << what << " code " << code;
    }
  };
  // The encoded text is a temporary that lives until the call to same ends, so its c_str() stays
  // valid as the label in the failure messages.
  for (TParagraph* par : {plain, styled, table, cell, templated})
    same(par, Utf8Encode(par->WideText()).c_str());
  // A style of the block reaches paragraphs without a style of their own.
  Body()->SetStyleNr(basedNr);
  // The block's style is set after the first round, so those comparisons ran without it. The plain
  // paragraph and the cell were given no style number above, which makes them the ones to ask
  // again.
  same(plain, "plain in a styled block");
  same(cell, "cell in a styled block");
}

// Reads every inherited value through the model's walk: it forgets the
// paragraph it started, so that no value is read from a paragraph's own
// cells alone.
class WalkingRtfWriter : public TZqRTFWriter {
public:
  using TZqRTFWriter::TZqRTFWriter;
  // The reset follows the base call, so it affects what is written after the paragraph's start,
  // such as its runs. Those then find no started paragraph and take the slower walk.
  bool WriteParagraphStart(TParagraph* par, TZqParagraphType type, TZqTextStyle* style) override {
    const bool ok = TZqRTFWriter::WriteParagraphStart(par, type, style);
    FStartedPar = nullptr;
    return ok;
  }
};

class RtfWriterInheritance : public RtfDocument, public ::testing::WithParamInterface<uint32_t> {};

// Writes the same document with the ordinary writer and with the walking one and expects identical
// bytes. A wrong shortcut in reading inherited values would change some word of the output.
TEST_P(RtfWriterInheritance, OwnCellsReadAsTheModelsWalk) {
  rtf_roundtrip::DocumentGenerator(doc, props, GetParam()).Build();
  // Paragraphs with character codes of their own, under runs of their own.
  const uint32_t bold = Attr({{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}});
  const uint32_t big = Attr({{ZqAT_CharFontSize, 1800}});
  // The paragraph sets size 1400 while its last run sets 1800, and the bold run has no size of its
  // own. Both an overriding and an inherited size are therefore written within one paragraph.
  TParagraph* sized = Par(u"sized ");
  sized->ASet(ZqAT_CharFontSize, 1400);
  sized->ASet(ZqAT_CharColor, props.AddColor(0x102030));
  // Inserting at CharCount appends. The count is read anew for each call: "bold" goes in at 6,
  // after "sized ", and " big" at 10.
  sized->Insert(sized->CharCount, u"bold", bold);
  sized->Insert(sized->CharCount, u" big", big);
  TParagraph* styledOn = Par(u"on ");
  // The paragraph turns on bit 2 while its run sets bit 1 in both mask and value, so the two
  // sources of character styles hold different bits.
  styledOn->ASet(ZqAT_CharStyleON, 2);
  styledOn->ASet(ZqAT_IndentLeft, 240);
  styledOn->Insert(styledOn->CharCount, u"bold", bold);
  for (const std::u16string options : {u"", u"-noquorvexprops"}) {
    TZqRTFWriter fast(&doc);
    WalkingRtfWriter walking(&doc);
    // The empty entry leaves both writers at their defaults. The other gives both the same string,
    // "RTF-noquorvexprops"; options that differed would make the byte comparison meaningless.
    if (!options.empty()) {
      fast.SetOptions(u"RTF" + options);
      walking.SetOptions(u"RTF" + options);
    }
    TMemoryStream fastBytes;
    TMemoryStream walkedBytes;
    EXPECT_TRUE(fast.WriteText(fastBytes, Body(), 0, 0, nullptr, nullptr));
    EXPECT_TRUE(walking.WriteText(walkedBytes, Body(), 0, 0, nullptr, nullptr));
    EXPECT_EQ(formats_test::StreamBytes(fastBytes), formats_test::StreamBytes(walkedBytes))
        << Utf8Encode(options);
  }
}

// Range leaves out its upper end, so the seeds are 1 to 12.
INSTANTIATE_TEST_SUITE_P(Seeds, RtfWriterInheritance, ::testing::Range(1u, 13u));

// RTF readers keep paragraph properties after "\par" until "\pard" resets them. The second
// paragraph can therefore leave its indents out, but only as long as no "\pard" comes before it,
// which is why that word must be missing too.
TEST_F(RtfWriterParagraphs, EqualIndentsAreNotWrittenAgain) {
  for (const char16_t* text : {u"first", u"second"}) {
    TParagraph* par = Par(text);
    par->ASet(ZqAT_IndentLeft, 720);
    par->ASet(ZqAT_IndentFirst, -360);
  }
  const std::string body = BodyOf(SaveRtf());
  EXPECT_NE(ParagraphOf(body, "first").find("\\li720\\fi-360"), std::string::npos) << body;
  const std::string second = ParagraphOf(body, "second");
  EXPECT_EQ(second.find("\\li"), std::string::npos) << second;
  EXPECT_EQ(second.find("\\fi"), std::string::npos) << second;
  EXPECT_EQ(second.find("\\pard"), std::string::npos) << second;
}

// Unlike plain paragraphs with equal indents, styled ones repeat theirs. The style sets just the
// left indent, yet "\fi0" and "\ri0" are written beside "\li360".
TEST_F(RtfWriterParagraphs, StyledParagraphsWriteTheirStyleAndEveryIndent) {
  props.ParStyles()->AddStyle(u"Body", ZqStyleUsedByAll)->ASet(ZqAT_IndentLeft, 360);
  const int32_t style = props.ParStyles()->GetID(u"Body");
  Par(u"one")->ASetBaseStyle(style);
  Par(u"two")->ASetBaseStyle(style);
  const std::string rtf = SaveRtf();
  EXPECT_NE(rtf.find("{\\stylesheet\r\n{\\s1"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find(" Body;}"), std::string::npos) << rtf;
  const std::string body = BodyOf(rtf);
  const std::string one = ParagraphOf(body, "one");
  const std::string two = ParagraphOf(body, "two");
  EXPECT_NE(one.find("\\pard"), std::string::npos) << one;
  EXPECT_NE(one.find("\\plain\\s1\\li360\\fi0\\ri0"), std::string::npos) << one;
  // The same style again: no "\pard", but the style and all indents.
  EXPECT_EQ(two.find("\\pard"), std::string::npos) << two;
  EXPECT_NE(two.find("\\plain\\s1\\li360\\fi0\\ri0"), std::string::npos) << two;
}

// The footer's paragraph does refer to the style, but a plain save leaves the name out of the
// file. With soAllStylesInCollection the sheet takes the style from the collection.
TEST_F(RtfWriterParagraphs, StyleUsedOnlyInAFooterIsWrittenOnlyWithAllStyles) {
  props.ParStyles()->AddStyle(u"FootStyle", ZqStyleUsedByAll);
  Par(u"body");
  TZqRTFDataBlock* footer = doc.Get(zqIsFooter, zqraOnAllPages, u"");
  TParagraph* par = footer->AppendNewPar(true);
  par->Insert(0, u"foot", 0);
  par->ASetBaseStyle(props.ParStyles()->GetID(u"FootStyle"));
  EXPECT_EQ(SaveRtf().find("FootStyle"), std::string::npos);
  const std::string all = SaveRtf(u"", soAllStylesInCollection);
  EXPECT_NE(all.find("FootStyle;}"), std::string::npos) << all;
}

TEST_F(RtfWriterParagraphs, NumberedThenUnnumbered) {
  TZqNumberGroupItems items{};
  props.NumberStyles()->NewOutlineGroup({}, items, 0);
  // An assertion that ends the test, because items[0] is dereferenced just below.
  ASSERT_NE(items[0], nullptr);
  TParagraph* numbered = Par(u"numbered");
  numbered->ASet(ZqAT_NumberStyle, items[0]->Number());
  numbered->ASet(ZqAT_NumberLevel, 1);
  Par(u"unnumbered");
  const std::string body = BodyOf(SaveRtf());
  // The model counts levels from 1 and RTF from 0, so level 1 becomes "\ilvl0".
  EXPECT_NE(ParagraphOf(body, "numbered").find("\\ls1\\ilvl0"), std::string::npos) << body;
  EXPECT_NE(ParagraphOf(body, "numbered").find("{\\listtext"), std::string::npos) << body;
  const std::string second = ParagraphOf(body, "unnumbered");
  // The numbering would carry on into this paragraph without "\pard", since leaving out "\ls"
  // alone ends nothing.
  EXPECT_NE(second.find("\\pard"), std::string::npos) << second;
  EXPECT_EQ(second.find("\\ls"), std::string::npos) << second;
}

TEST_F(RtfWriterParagraphs, LineSpacingModes) {
  Par(u"high")->ASet(ZqAT_LineHeight, 150);
  Par(u"exact")->ASet(ZqAT_SpaceBetween, 300);
  Par(u"normal");
  const std::string body = BodyOf(SaveRtf());
  // With "\slmult1" the value counts in 240ths of a single line: 150 percent is 240 * 150 / 100 =
  // 360.
  EXPECT_NE(ParagraphOf(body, "high").find("\\sl360\\slmult1"), std::string::npos) << body;
  EXPECT_NE(ParagraphOf(body, "exact").find("\\slmult0\\sl300"), std::string::npos) << body;
  // The paragraph before it set "\sl300", so normal spacing has to be stated as "\sl0" to end it.
  EXPECT_NE(ParagraphOf(body, "normal").find("\\sl0"), std::string::npos) << body;
}

TEST_F(RtfWriterParagraphs, BordersAreWrittenOnceForEqualParagraphs) {
  for (const char16_t* text : {u"boxed1", u"boxed2"}) {
    TParagraph* par = Par(text);
    // The value 15 has four bits set, and four borders are expected from it, each with the words
    // for type 4 and width 15.
    par->ASet(ZqAT_BorderFlags, 15);
    par->ASet(ZqAT_BorderType, 4);
    par->ASet(ZqAT_BorderWidth, 15);
  }
  const std::string body = BodyOf(SaveRtf());
  const std::string first = ParagraphOf(body, "boxed1");
  EXPECT_EQ(CountOf(first, "\\brdrdb\\brdrw15"), 4u) << first;
  // The backslash after "\brdrb" demands that another control word follows at once, so longer
  // words that begin the same, such as "\brdrbtw", don't match.
  for (const char* side : {"\\brdrl", "\\brdrr", "\\brdrt", "\\brdrb\\"}) {
    EXPECT_NE(first.find(side), std::string::npos) << side;
  }
  EXPECT_EQ(ParagraphOf(body, "boxed2").find("\\brdr"), std::string::npos) << body;
}

TEST_F(RtfWriterParagraphs, TabsAlignmentAndShading) {
  TParagraph* par = Par(u"tabbed");
  // In RTF the alignment and leader words come before the "\tx" they apply to. The first tab gives
  // "\tqr\tldot\tx1440"; the second has no fill and so no leader word, giving "\tqdec\tx2880".
  par->TabstopAdd(1440, tkRight, tkDots, 0);
  par->TabstopAdd(2880, tkDecimal, tkNoFill, 0);
  par->ASet(ZqAT_Alignment, 1);
  par->ASet(ZqAT_BGColor, props.AddColor(0xCCFFCC));
  // The model holds percent and RTF hundredths of a percent, so 20 is written as 2000.
  par->ASet(ZqAT_ShadingValue, 20);
  const std::string text = ParagraphOf(BodyOf(SaveRtf()), "tabbed");
  EXPECT_NE(text.find("\\tqr\\tldot\\tx1440\\tqdec\\tx2880"), std::string::npos) << text;
  EXPECT_NE(text.find("\\qc"), std::string::npos) << text;
  EXPECT_NE(text.find("\\cbpat"), std::string::npos) << text;
  EXPECT_NE(text.find("\\shading2000"), std::string::npos) << text;
}

// A background without a pattern colour is written alone: a pattern word
// would come back as a pattern colour the paragraph never had. A pattern
// colour of its own is still written.
TEST_F(RtfWriterParagraphs, LoneBackgroundWritesNoPatternColour) {
  const int32_t green = props.AddColor(0xCCFFCC);
  const int32_t red = props.AddColor(0x0000FF);
  Par(u"background")->ASet(ZqAT_BGColor, green);
  Par(u"shaded")->ASet(ZqAT_BGColor, green);
  // LastPar is the "shaded" paragraph added one line above.
  Body()->LastPar()->ASet(ZqAT_ShadingValue, 20);
  TParagraph* patterned = Par(u"patterned");
  patterned->ASet(ZqAT_BGColor, green);
  patterned->ASet(ZqAT_FGColor, red);
  patterned->ASet(ZqAT_ShadingValue, 20);
  const std::string body = BodyOf(SaveRtf());
  for (const char* text : {"background", "shaded"}) {
    const std::string par = ParagraphOf(body, text);
    EXPECT_NE(par.find("\\cbpat"), std::string::npos) << par;
    EXPECT_EQ(par.find("\\cfpat"), std::string::npos) << par;
  }
  EXPECT_NE(ParagraphOf(body, "shaded").find("\\shading2000"), std::string::npos) << body;
  EXPECT_EQ(ParagraphOf(body, "background").find("\\shading"), std::string::npos) << body;
  EXPECT_NE(ParagraphOf(body, "patterned").find("\\cfpat"), std::string::npos) << body;
}

// A pattern colour is laid over the paragraph's own background, which
// stays; a pattern type keeps the shading value beside it. Paragraph and
// cell alike.
TEST_F(RtfWriterParagraphs, PatternColourKeepsTheBackgroundAndTheValue) {
  const int32_t green = props.AddColor(0xCCFFCC);
  const int32_t red = props.AddColor(0x0000FF);
  // Type 0 leaves the shading type unset instead of storing a zero, so "laid" has the colours and
  // the value alone.
  auto shade = [&](TParagraph* par, int32_t type) {
    par->ASet(ZqAT_BGColor, green);
    par->ASet(ZqAT_FGColor, red);
    par->ASet(ZqAT_ShadingValue, 20);
    if (type != 0) par->ASet(ZqAT_ShadingType, type);
  };
  shade(Par(u"laid"), 0);
  shade(Par(u"hatched"), 3);
  shade(Table(1, 1)->ChildPar()->ChildPar(), 3);
  const std::string body = BodyOf(SaveRtf());
  const std::string laid = ParagraphOf(body, "laid");
  const std::string hatched = ParagraphOf(body, "hatched");
  for (const std::string* text : {&laid, &hatched}) {
    const std::string& par = *text;
    const size_t fg = par.find("\\cfpat");
    const size_t bg = par.find("\\cbpat");
    ASSERT_NE(fg, std::string::npos) << par;
    ASSERT_NE(bg, std::string::npos) << par;
    // Both words are 6 characters long, so atoi starts at the digits after them and stops at the
    // next word. Different numbers show that the pattern colour has not replaced the background in
    // the colour table reference.
    EXPECT_NE(std::atoi(par.c_str() + fg + 6), std::atoi(par.c_str() + bg + 6)) << par;
  }
  EXPECT_NE(laid.find("\\shading2000"), std::string::npos) << laid;
  EXPECT_NE(hatched.find("\\bgbdiag\\shading2000"), std::string::npos) << hatched;
  const size_t cell = body.find("\\clcfpat");
  ASSERT_NE(cell, std::string::npos) << body;
  // The search starts at the cell's pattern colour, so the background is expected after it. The
  // cell words are 8 characters long, hence the offsets below.
  const size_t cellBg = body.find("\\clcbpat", cell);
  ASSERT_NE(cellBg, std::string::npos) << body;
  EXPECT_NE(std::atoi(body.c_str() + cell + 8), std::atoi(body.c_str() + cellBg + 8)) << body;
  EXPECT_NE(body.find("\\clbgbdiag\\clshdng2000"), std::string::npos) << body;
}

// Readers carry shading on to the next paragraphs until "\pard": a
// paragraph after a shaded one starts with it, whether or not it is shaded.
TEST_F(RtfWriterParagraphs, ShadingEndsWithPard) {
  Par(u"shaded")->ASet(ZqAT_ShadingValue, 20);
  Par(u"unshaded");
  Par(u"shaded again")->ASet(ZqAT_ShadingValue, 20);
  Par(u"once more")->ASet(ZqAT_ShadingValue, 20);
  const std::string body = BodyOf(SaveRtf());
  const std::string unshaded = ParagraphOf(body, "unshaded");
  // rfind with position 0 can match only at the start, which makes this a prefix test: "\pard"
  // must be the first thing after the previous "\par".
  EXPECT_EQ(unshaded.rfind("\\pard", 0), 0u) << body;
  EXPECT_EQ(unshaded.find("\\shading"), std::string::npos) << body;
  // The shading equals that of the paragraph before, and still both "\pard" and the shading are
  // written again, unlike equal indents or borders.
  EXPECT_NE(ParagraphOf(body, "once more").find("\\pard"), std::string::npos) << body;
  EXPECT_NE(ParagraphOf(body, "once more").find("\\shading2000"), std::string::npos) << body;
}

// A new page alone is written as "\page". Together with a new section it becomes the section's own
// break, "\sbkpage".
TEST_F(RtfWriterParagraphs, PageBreaksAndSections) {
  Par(u"one");
  TParagraph* broken = Par(u"two");
  broken->prop.Include(paprNewPage);
  TParagraph* section = Par(u"three");
  section->prop.Include(paprNewSection);
  section->prop.Include(paprNewPage);
  TZqRTFSectionProps* props2 = doc.AddSectionProps();
  props2->Setselect({zqsec_PageSize});
  props2->SetLandscape(true);
  // The paragraph finds its section's properties through this number.
  section->SectionID = props2->SectionID();
  const std::string body = BodyOf(SaveRtf());
  EXPECT_NE(ParagraphOf(body, "two").find("\\page"), std::string::npos) << body;
  const std::string three = ParagraphOf(body, "three");
  // The closing brace after "\sect" ends the group of the section before, and "\sectd" then resets
  // the section properties for the new one.
  EXPECT_NE(three.find("\\sect}\\sectd\\ltrsect\\sbkpage"), std::string::npos) << three;
  EXPECT_NE(three.find("\\lndscpsxn\\pgwsxn"), std::string::npos) << three;
  EXPECT_NE(three.find("\\sectdefaultcl{"), std::string::npos) << three;
  EXPECT_EQ(rtf_roundtrip::StructureProblems(SaveRtf()), "");
  // The blank after "\page" keeps longer words with the same beginning from matching.
  EXPECT_EQ(SaveRtf(u"-nopagebreaks").find("\\page "), std::string::npos);
}

struct RtfHeaderFooterCase {
  const char* name;
  TZqPagePropertyKind kind;
  TZqPagePropertyRange range;
  const char16_t* blockName;
  const char16_t* options;
  uint32_t store;
  const char* expected;  // empty: the block is not written
};

class RtfWriterHeadersFooters : public RtfDocument,
                                public ::testing::WithParamInterface<RtfHeaderFooterCase> {};

// Puts one paragraph into the block of the case and saves. A written block must open with the
// expected words and close with "}}", as it has an inner group inside its destination. For an
// empty expectation the block's text must be nowhere in the file.
TEST_P(RtfWriterHeadersFooters, OpenTheirGroup) {
  const RtfHeaderFooterCase& c = GetParam();
  Par(u"body");
  TZqRTFDataBlock* block = doc.Get(c.kind, c.range, c.blockName);
  block->AppendNewPar(true)->Insert(0, u"special", 0);
  const std::string rtf = SaveRtf(c.options, c.store);
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
  if (std::string(c.expected).empty()) {
    EXPECT_EQ(rtf.find("special"), std::string::npos) << rtf;
  } else {
    EXPECT_NE(rtf.find(c.expected), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("special\\par\r\n}}"), std::string::npos) << rtf;
  }
}

// The cases pair ranges with options. A range that RTF has no word for, such as "not on the last
// page", goes into the writer's own "\zqheader6" destination, and is left out when
// "-noquorvexprops" forbids such words. Even pages do have a standard word, so they are still
// written as "\headerl" in standard form.
INSTANTIATE_TEST_SUITE_P(
    Blocks, RtfWriterHeadersFooters,
    ::testing::Values(
        RtfHeaderFooterCase{"AllPages", zqIsHeader, zqraOnAllPages, u"", u"", 0, "{\\header{"},
        RtfHeaderFooterCase{"FirstFooter", zqIsFooter, zqraOnFirstPage, u"", u"", 0, "{\\footerf{"},
        RtfHeaderFooterCase{"NotOnLastPage", zqIsHeader, zqraNotOnLastPage, u"", u"", 0,
                            "{\\*\\zqheader6{"},
        // The reader takes block names from \zqelementname only; names are
        // escaped like text.
        RtfHeaderFooterCase{"Named", zqIsFooter, zqraOnAllPages, u"My {foot}", u"", 0,
                            "{\\*\\zqelementname{My \\{foot\\}}}{\\footer{"},
        RtfHeaderFooterCase{"OwnRangeWithoutOwnWords", zqIsHeader, zqraNotOnLastPage, u"",
                            u"-noquorvexprops", 0, ""},
        RtfHeaderFooterCase{"EvenWithoutFacingInStandardForm", zqIsHeader, zqraOnEvenPages, u"",
                            u"", soNoQuorvexHeaderFooterRTF, "{\\headerl{"},
        RtfHeaderFooterCase{"OnlyBody", zqIsHeader, zqraOnAllPages, u"", u"-onlybody", 0, ""},
        RtfHeaderFooterCase{"NoFooterText", zqIsFooter, zqraOnAllPages, u"", u"", soNoFooterText,
                            ""}),
    [](const ::testing::TestParamInfo<RtfHeaderFooterCase>& info) {
      // The name becomes part of the test's name, so it must be unique and hold only letters,
      // digits and underscores.
      return std::string(info.param.name);
    });

TEST_F(RtfWriterParagraphs, StandardFormLeavesOutRangesTheLayoutDoesNotHave) {
  // An even-pages header makes the layout facing; a first-page header
  // makes it a title-page layout, which has no room for even pages.
  Par(u"body");
  doc.Get(zqIsHeader, zqraOnEvenPages, u"")->AppendNewPar(true)->Insert(0, u"even", 0);
  doc.Get(zqIsHeader, zqraOnFirstPage, u"")->AppendNewPar(true)->Insert(0, u"first", 0);
  const std::string rtf = SaveRtf(u"-onlystandardheadfoot");
  EXPECT_NE(rtf.find("\\titlepg"), std::string::npos);
  EXPECT_NE(rtf.find("{\\headerf{"), std::string::npos) << rtf;
  // The whole file is searched, so the text may not turn up under another destination either.
  EXPECT_EQ(rtf.find("even"), std::string::npos) << rtf;
}

TEST_F(RtfWriterParagraphs, ReportBandTextsAreEscaped) {
  TParagraph* band = Par(u"band");
  band->SetParagraphType(zqIsReportDataBand);
  // The paragraph's attribute holds a number; the text itself is kept in the document's properties
  // under that number.
  band->ASet(ZqAT_BANDPAR_STR, props.AStringToNumber(u"IF(a>{b}) \\x"));
  band->ASet(ZqAT_BANDPAR_2, props.AStringToNumber(u"total=0"));
  const std::string rtf = SaveRtf();
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
  // Each brace and backslash gets a backslash in front, so "{b}" becomes "\{b\}" and "\x" becomes
  // "\\x". Unescaped braces would upset the nesting of the groups. Both destinations come before
  // "\zqmergestart".
  EXPECT_NE(rtf.find("{\\*\\zqmergepar{IF(a>\\{b\\}) \\\\x}}{\\*\\zqmergevar{total=0}}"
                     "\\zqmergestart"),
            std::string::npos)
      << rtf;
}

TEST_F(RtfWriterParagraphs, ReportBandsComeFromTheInstalledLookup) {
  class Band : public TCustomParagraphObj {
  public:
    Band() : TCustomParagraphObj(101) {}
    UnicodeString AsString() const override { return u"NAME=Items"; }
  };
  // Being static, the object can be used by the lambda without a capture, and it outlives the
  // calls made during the save.
  static Band band;
  ZqGetParBandHook = [](TParagraph*) -> TCustomParagraphObj* { return &band; };
  TParagraph* par = Par(u"band");
  par->SetParagraphType(zqIsReportHeaderBand);
  const std::string rtf = SaveRtf();
  // The hook is global and would otherwise stay installed for later tests. It is cleared before
  // the checks, as the file has already been written.
  ZqGetParBandHook = nullptr;
  EXPECT_NE(rtf.find("{\\*\\zqmergepar{NAME=Items}}\\zqmergestart"), std::string::npos) << rtf;
  // The save also stores the band's text in the paragraph, so it can be read from the model
  // afterwards, with the hook gone.
  EXPECT_EQ(props.ANumberToString(par->AGetDef(ZqAT_BANDPAR_STR, 0)), u"NAME=Items");
}

TEST_F(RtfWriterParagraphs, ParagraphNamesAndCellTextsAreEscaped) {
  TParagraph* par = Par(u"named");
  par->SetName(u"n{1}");
  par->ASetStringProp(ZqAT_PAR_NAME, u"c\\d");
  const std::string text = ParagraphOf(BodyOf(SaveRtf()), "named");
  // The paragraph's name comes first and the PAR_NAME text second, each in its own group and
  // escaped separately.
  EXPECT_NE(text.find("{\\*\\zqparname{n\\{1\\}}}{\\*\\zqcellname{c\\\\d}}"), std::string::npos)
      << text;
}

}  // namespace
