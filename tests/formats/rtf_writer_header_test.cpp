// The document header of the RTF writer: tables, page format, generator,
// variables, list table and style sheet.
#include <gtest/gtest.h>

#include <string>

#include "tests/formats/rtf_roundtrip_support.h"

namespace {

using rtf_roundtrip::CountOf;
using rtf_roundtrip::RtfDocument;

class RtfWriterHeader : public RtfDocument {};

class RtfWriterFontTables : public RtfDocument, public ::testing::WithParamInterface<uint32_t> {};

// Keeps the font table the writer prepared (it drops it in the footer).
class FontTableKeepingWriter : public TZqRTFWriter {
public:
  using TZqRTFWriter::TZqRTFWriter;
  bool WriteHeader() override {
    for (int32_t i = 0; i < FontList->Count(); ++i) {
      fonts.emplace_back(FontList->Strings(i), FontList->Objects(i));
    }
    map = FontCharAttrMap;
    return TZqRTFWriter::WriteHeader();
  }
  std::vector<std::pair<UnicodeString, TObject*>> fonts;
  std::vector<int32_t> map;
};

// The writer gathers the fonts of paragraphs on its own walk: its table is
// the one the attribute cache finds walking the document itself.
TEST_P(RtfWriterFontTables, AreTheTablesOfTheWholeDocument) {
  rtf_roundtrip::DocumentGenerator(doc, props, GetParam()).Build();
  const int32_t mono = props.AddFontName(u"Mono {Sans}");
  TZqRTFDataBlock* footer = doc.Get(zqIsFooter, zqraOnAllPages, u"");
  TParagraph* foot = footer->AppendNewPar(true);
  foot->Insert(0, u"foot", 0);
  foot->ASet(ZqAT_CharFont, mono);
  foot->ASet(ZqAT_CharCharset, 161);
  Par(u"body")->ASet(ZqAT_CharFont, mono);
  FontTableKeepingWriter writer(&doc);
  TMemoryStream stream;
  ASSERT_TRUE(writer.WriteText(stream, Body(), 0, 0, nullptr, nullptr));
  TStringList fonts;
  std::vector<int32_t> map(static_cast<size_t>(props.Attributes()->CacheCount()) + 1, -1);
  props.Attributes()->GetFontCharsetList(&doc, &fonts, map, {});
  ASSERT_EQ(static_cast<int32_t>(writer.fonts.size()), fonts.Count());
  for (int32_t i = 0; i < fonts.Count(); ++i) {
    EXPECT_EQ(writer.fonts[static_cast<size_t>(i)].first, fonts.Strings(i)) << i;
    EXPECT_EQ(writer.fonts[static_cast<size_t>(i)].second, fonts.Objects(i)) << i;
  }
  EXPECT_EQ(writer.map, map);
  EXPECT_GE(fonts.IndexOf(u"Mono {Sans}"), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RtfWriterFontTables, ::testing::Range(1u, 7u));

TEST_F(RtfWriterHeader, StartsWithTheDocumentFrame) {
  Par(u"x");
  const std::string rtf = SaveRtf();
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\deff0\\uc1\\ansicpg1252\\deftab", 0), 0u) << rtf;
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
  EXPECT_EQ(rtf.substr(rtf.size() - 2), "}}");
}

TEST_F(RtfWriterHeader, FragmentsWithoutStartTags) {
  Par(u"x");
  const std::string rtf = SaveRtf(u"", soNoRTFStartTags | soUseUnicode);
  EXPECT_EQ(rtf.find("{\\rtf1"), std::string::npos);
  EXPECT_EQ(rtf.find("\\ansicpg"), std::string::npos);
  EXPECT_EQ(rtf.back(), '}');
  EXPECT_NE(rtf.substr(rtf.size() - 2), "}}");
}

TEST_F(RtfWriterHeader, FontNamesAreCutAtDollarAndEscaped) {
  Par(u"a", Attr({{ZqAT_CharFont, props.AddFontName(u"Courier New$1")}}));
  Par(u"b", Attr({{ZqAT_CharFont, props.AddFontName(u"Odd;{Font}")}}));
  const std::string rtf = SaveRtf();
  EXPECT_NE(rtf.find("\\fcharset0 Courier New;}"), std::string::npos) << rtf;
  // A semicolon or brace in a name would end the entry or the table.
  EXPECT_NE(rtf.find(" Odd\\'3B\\{Font\\};}"), std::string::npos) << rtf;
  EXPECT_EQ(rtf_roundtrip::StructureProblems(rtf), "");
}

// A font without a charset of its own takes the charset of the code page
// the file is written in, which tells other readers how to take \'xx.
TEST_F(RtfWriterHeader, FontsWithoutCharsetTakeTheFilesCodePage) {
  Par(u"\u00E9\u0160", Attr({{ZqAT_CharFont, props.AddFontName(u"Courier New")}}));
  EXPECT_NE(SaveRtf().find("\\fcharset0 Courier New;}"), std::string::npos);
  const std::string central = SaveRtf(u"-codepage1250");
  EXPECT_NE(central.find("\\ansicpg1250"), std::string::npos) << central;
  EXPECT_NE(central.find("\\fcharset238 Courier New;}"), std::string::npos) << central;
  EXPECT_NE(SaveRtf(u"-codepage1251").find("\\fcharset204 Courier New;}"), std::string::npos);
  EXPECT_EQ(SaveRtf().find("\\fcharset1 "), std::string::npos);
}

TEST_F(RtfWriterHeader, ColourTableAndIndexes) {
  const int32_t green = props.AddColor(0x00FF00);
  Par(u"a", Attr({{ZqAT_CharColor, green}}));
  const std::string rtf = SaveRtf();
  EXPECT_NE(rtf.find("{\\colortbl\\red0\\green0\\blue0;"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("{\\colortbl;"), std::string::npos);
  // Without a colour table references keep their palette numbers.
  const std::string none = SaveRtf(u"", soNoColorTableInRTF);
  EXPECT_EQ(none.find("\\colortbl"), std::string::npos);
  EXPECT_NE(BodyOf(none).find("\\cf" + std::to_string(green) + " a"), std::string::npos)
      << BodyOf(none);
}

TEST_F(RtfWriterHeader, UnmappedColourIsAutomatic) {
  TZqRTFWriter writer(&doc);
  TMemoryStream stream;
  Par(u"x");
  ASSERT_TRUE(writer.WriteText(stream, Body(), 0, 0, nullptr, nullptr));
  EXPECT_EQ(writer.ColorIndex(-1), 0);
  EXPECT_EQ(writer.ColorIndex(props.PaletteSize() + 100), 0);
  // A palette number the table does not hold gives the automatic colour.
  Par(u"odd", Attr({{ZqAT_CharColor, props.PaletteSize() + 5}}));
  EXPECT_NE(BodyOf(SaveRtf()).find("\\cf0 odd"), std::string::npos) << BodyOf(SaveRtf());
}

TEST_F(RtfWriterHeader, GeneratorFollowsTheLayoutWords) {
  Par(u"x");
  doc.RTFVariables()->AddString(u"Title", u"T {1}", false);
  doc.RTFVariables()->AddString(u"generator", u"someone", false);
  doc.RTFVariables()->AddString(u"Custom", u"v\\w", false);
  const std::string rtf = SaveRtf();
  const size_t layout = rtf.find("\\endnhere\\sectdefaultcl");
  const size_t generator = rtf.find("{\\*\\generator Quorvex_8.000-PRM;}");
  const size_t info = rtf.find("{\\info{\\*\\title T \\{1\\}}\r\n}");
  ASSERT_NE(layout, std::string::npos) << rtf;
  ASSERT_NE(generator, std::string::npos) << rtf;
  ASSERT_NE(info, std::string::npos) << rtf;
  EXPECT_LT(layout, generator);
  EXPECT_LT(generator, info);
  EXPECT_EQ(rtf.find("someone"), std::string::npos);
  EXPECT_NE(rtf.find("{\\*\\userprops {\\propname Custom}\\proptype30{\\staticval v\\\\w}\r\n}"),
            std::string::npos)
      << rtf;
  EXPECT_EQ(SaveRtf(u"-novariables").find("{\\info"), std::string::npos);
}

// Names of user properties and binary items are texts a reader takes as
// they stand: they keep their case. Information items are words.
TEST_F(RtfWriterHeader, PropertyNamesKeepTheirCase) {
  Par(u"x");
  doc.RTFVariables()->AddString(u"Author", u"me", false);
  doc.RTFVariables()->AddString(u"MyProperty", u"v", false);
  doc.RTFVariables()->AddStream(u"MyData")->Write("ab", 2);
  const std::string rtf = SaveRtf();
  EXPECT_NE(rtf.find("{\\*\\author me}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\propname MyProperty}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\zqbinname MyData}"), std::string::npos) << rtf;
}

TEST_F(RtfWriterHeader, PageFormat) {
  Par(u"x");
  doc.Header().SetPageWidth(11906);
  doc.Header().SetPageHeight(16838);
  doc.Header().SetLeftMargin(1000);
  const std::string rtf = SaveRtf();
  EXPECT_NE(rtf.find("\\paperw11906\\paperh16838\\margl1000\\margr"), std::string::npos) << rtf;
  EXPECT_EQ(SaveRtf(u"-nopageinfo").find("\\paperw"), std::string::npos);
}

TEST_F(RtfWriterHeader, OneListForTwoLevelsOfAGroup) {
  TZqNumberGroupItems items{};
  props.NumberStyles()->NewOutlineGroup({}, items, 0);
  ASSERT_NE(items[0], nullptr);
  for (int32_t level : {1, 3}) {
    TParagraph* par = Par(level == 1 ? u"first" : u"third");
    par->ASet(ZqAT_NumberStyle, items[0]->Number());
    par->ASet(ZqAT_NumberLevel, level);
  }
  const std::string rtf = SaveRtf();
  EXPECT_EQ(CountOf(rtf, "{\\list\\listtemplateid"), 1u) << rtf;
  EXPECT_EQ(CountOf(rtf, "{\\listoverride\\listid"), 1u) << rtf;
  EXPECT_NE(rtf.find("{\\listoverride\\listid1\\listoverridecount0\\ls1}"), std::string::npos);
  const std::string body = BodyOf(rtf);
  EXPECT_NE(body.find("\\ls1\\ilvl0"), std::string::npos) << body;
  EXPECT_NE(body.find("\\ls1\\ilvl2"), std::string::npos) << body;
  EXPECT_EQ(SaveRtf(u"-nonumberprops").find("\\listtable"), std::string::npos);
}

TEST_F(RtfWriterHeader, LevelNumbersOfAPattern) {
  TZqNumberGroupItems items{};
  props.NumberStyles()->NewOutlineGroup({zqNumLegal}, items, 0);
  ASSERT_NE(items[1], nullptr);
  TParagraph* par = Par(u"second level");
  par->ASet(ZqAT_NumberStyle, items[0]->Number());
  par->ASet(ZqAT_NumberLevel, 2);
  const std::string rtf = SaveRtf();
  // "1.2." keeps its placeholders at positions 1 and 3.
  EXPECT_NE(rtf.find("{\\levelnumbers \\'01\\'03;}"), std::string::npos) << rtf;
}

TEST_F(RtfWriterHeader, SingleNumberingStyle) {
  const int32_t number =
      props.NumberStyles()->AddNumberStyle(zq_1, u"(", u")", u"", 360, 0, false, 0, 0);
  Par(u"numbered")->ASet(ZqAT_NumberStyle, number);
  const std::string rtf = SaveRtf();
  EXPECT_NE(rtf.find("\\listsimple{\\listlevel\\leveljc0\\levelfollow0\\levelstartat1"
                     "\\levelindent360\\levelnfc0"),
            std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("{\\leveltext\\'03(\\'00);}{\\levelnumbers\\'02;}"), std::string::npos) << rtf;
  const std::string old = SaveRtf(u"", soSaveOldPNNumbering);
  EXPECT_EQ(old.find("\\listtable"), std::string::npos);
  EXPECT_NE(old.find("{{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnhang\\pnindent360"
                     "{\\pntxtb{(}}{\\pntxta{)}}}"),
            std::string::npos)
      << old;
  EXPECT_EQ(rtf_roundtrip::StructureProblems(old), "");
}

TEST_F(RtfWriterHeader, StyleSheetEntries) {
  TZqRTFStyleCollection* styles = props.ParStyles();
  TZqTextStyle* base = styles->AddStyle(u"Base {x}", ZqStyleUsedByAll);
  base->ASet(ZqAT_IndentLeft, 100);
  TZqTextStyle* derived = styles->AddStyle(u"Derived", ZqStyleUsedByAll);
  derived->ASetBaseStyle(styles->GetID(u"Base {x}"));
  derived->ASetAddCharStyle(1);
  Par(u"x")->ASetBaseStyle(styles->GetID(u"Derived"));
  const std::string rtf = SaveRtf();
  EXPECT_NE(rtf.find("{\\s1\\li100"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find(" Base \\{x\\};}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\sbasedon1 Derived;}"), std::string::npos) << rtf;
  EXPECT_EQ(SaveRtf(u"-nostyles").find("\\stylesheet"), std::string::npos);
  // A semicolon would end the entry's name early.
  styles->AddStyle(u"A;B", ZqStyleUsedByAll);
  Par(u"y")->ASetBaseStyle(styles->GetID(u"A;B"));
  EXPECT_NE(SaveRtf().find(" A\\'3BB;}"), std::string::npos);
}

// A based-on style's entry states what its base gives: a zero in its place
// would override the base for every reader.
TEST_F(RtfWriterHeader, BasedOnStyleEntryStatesTheBasesValues) {
  TZqRTFStyleCollection* styles = props.ParStyles();
  TZqTextStyle* base = styles->AddStyle(u"Head", ZqStyleUsedByAll);
  base->ASet(ZqAT_SpaceBefore, 240);
  base->ASet(ZqAT_Alignment, 1);
  TZqTextStyle* derived = styles->AddStyle(u"Sub", ZqStyleUsedByAll);
  derived->ASetBaseStyle(styles->GetID(u"Head"));
  derived->ASet(ZqAT_IndentLeft, 360);
  Par(u"x")->ASetBaseStyle(styles->GetID(u"Sub"));
  const std::string rtf = SaveRtf();
  const size_t entry = rtf.find("{\\s2");
  ASSERT_NE(entry, std::string::npos) << rtf;
  const std::string sub = rtf.substr(entry, rtf.find(" Sub;}", entry) - entry);
  EXPECT_NE(sub.find("\\li360"), std::string::npos) << sub;
  EXPECT_NE(sub.find("\\sb240"), std::string::npos) << sub;
  EXPECT_NE(sub.find("\\qc"), std::string::npos) << sub;
  EXPECT_EQ(sub.find("\\sb0"), std::string::npos) << sub;
  EXPECT_NE(sub.find("\\sbasedon1"), std::string::npos) << sub;
}

TEST_F(RtfWriterHeader, SavedThroughTheRegistryByFormatName) {
  Par(u"registered");
  const std::string rtf = Save(u"RTF");
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("registered"), std::string::npos);
  EXPECT_EQ(Save(u"doc").rfind("{\\rtf1", 0), 0u);
}

}  // namespace

namespace {

// The font of the text an empty line or cell will hold after a reload.
UnicodeString EmptyLineFont(TZqRTFDataCollectionBase& doc, TParagraph* par) {
  TZqCharAttr ca;
  doc.RTFProps()->Attributes()->GetCharAttr(par->LoadedCharAttr() & 0xFFFFFF, ca);
  return ca.Has(ZqAT_CharFont) ? doc.RTFProps()->GetFontName(ca.Value(ZqAT_CharFont)) : u"";
}

// The first paragraph without characters (a cell's too).
TParagraph* FirstEmpty(TZqRTFDataBlock* body) {
  for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->globalnext()) {
    if (p->ParagraphType() == zqIsSTDPar && p->CharCount == 0) return p;
  }
  return nullptr;
}

}  // namespace

// An empty line or cell keeps the font its text will have, though no
// character uses it yet: the table names it and the line selects it, so
// that the file read again has it there.
TEST_F(RtfWriterHeader, AnEmptyLineKeepsItsOwnFont) {
  const struct {
    const char* name;
    const char* rtf;
  } cases[] = {
      {"paragraph",
       "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\pard\\f1\\fs40\\par\\pard\\f0 Text\\par}"},
      {"cell",
       "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\trowd\\cellx2000\\cellx4000"
       "\\pard\\intbl\\f1\\fs40\\cell\\pard\\intbl\\f0 B\\cell\\row\\pard\\f0 Text\\par}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Load(c.rtf, u"RTF"));
    ASSERT_NE(FirstEmpty(Body()), nullptr);
    ASSERT_EQ(EmptyLineFont(doc, FirstEmpty(Body())), u"Courier New");
    const std::string saved = Save(u"RTF");
    const size_t entry = saved.find(" Courier New;}");
    ASSERT_NE(entry, std::string::npos) << saved;
    const size_t number = saved.rfind("{\\f", entry) + 3;
    const std::string f = "\\f" + saved.substr(number, saved.find('\\', number) - number);
    EXPECT_NE(BodyOf(saved).find(f + "\\fs40"), std::string::npos) << f << "\n" << saved;
    EXPECT_EQ(rtf_roundtrip::StructureProblems(saved), "");
    ASSERT_TRUE(Load(saved, u"RTF"));
    ASSERT_NE(FirstEmpty(Body()), nullptr);
    EXPECT_EQ(EmptyLineFont(doc, FirstEmpty(Body())), u"Courier New");
    // And once more: what was read is written alike.
    EXPECT_EQ(Save(u"RTF"), saved);
  }
}

// Keeps the font table and its lookup as the writer prepared them.
class FontLookupWriter : public TZqRTFWriter {
public:
  using TZqRTFWriter::TZqRTFWriter;
  using TZqRTFWriter::FFontKeyCompares;
  using TZqRTFWriter::MergeAlikeFonts;
};

// Fonts are found as the table writes them, wherever they are asked for:
// a style's font with the system's charset finds the entry that text of
// the same font with the file's charset made, which is one entry written.
TEST_F(RtfWriterHeader, AStylesFontFindsTheEntryAlikeTextMade) {
  const int32_t courier = props.AddFontName(u"Courier New");
  Par(u"plain", Attr({{ZqAT_CharFont, courier}, {ZqAT_CharCharset, 0}}));
  TZqTextStyle* style = props.ParStyles()->AddStyle(u"Code", ZqStyleUsedByAll);
  style->ASet(ZqAT_CharFont, courier);
  Par(u"styled")->ASetBaseStyle(props.ParStyles()->GetID(u"Code"));
  const std::string rtf = SaveRtf();
  EXPECT_EQ(CountOf(rtf, "Courier New;}"), 1u) << rtf;
  const size_t entry = rtf.find("Courier New;}");
  const size_t number = rtf.rfind("{\\f", entry) + 3;
  const std::string f = "\\f" + rtf.substr(number, rtf.find('\\', number) - number);
  const size_t code = rtf.find(" Code;}");
  ASSERT_NE(code, std::string::npos) << rtf;
  const std::string sheetEntry = rtf.substr(rtf.rfind("{\\s", code), code - rtf.rfind("{\\s", code));
  EXPECT_NE(sheetEntry.find(f + "\\"), std::string::npos) << f << " in " << sheetEntry;
}

// Merging alike entries and looking them up compares each entry with a
// few others, not with every entry kept: 10,000 fonts, each twice (in
// other case and charsets written alike), cost a small multiple of their
// number in comparisons.
TEST_F(RtfWriterHeader, AlikeFontsMergeInOnePassOverTenThousand) {
  FontLookupWriter writer(&doc);
  constexpr int32_t kFonts = 10000;
  auto charsetObject = [](int32_t charset) {
    return reinterpret_cast<TObject*>(static_cast<intptr_t>(charset));
  };
  auto nameOf = [](int32_t i, bool upper) {
    return UnicodeString(upper ? u"FONT " : u"Font ") + IntToStr(i);
  };
  for (int32_t i = 0; i < kFonts; ++i) writer.FontList->AddObject(nameOf(i, false), charsetObject(0));
  for (int32_t i = 0; i < kFonts; ++i) writer.FontList->AddObject(nameOf(i, true), charsetObject(1));
  writer.FontCharAttrMap = {0, kFonts + 7, 2 * kFonts - 1, -1};
  writer.FFontKeyCompares = 0;
  writer.MergeAlikeFonts();
  EXPECT_EQ(writer.FontList->Count(), kFonts);
  EXPECT_EQ(writer.FontCharAttrMap, (std::vector<int32_t>{0, 7, kFonts - 1, -1}));
  EXPECT_LE(writer.FFontKeyCompares, 4 * kFonts) << "comparisons while merging";
  writer.FFontKeyCompares = 0;
  for (int32_t i = 0; i < kFonts; ++i) {
    ASSERT_EQ(writer.FontPosition(nameOf(i, i % 2 == 0), 1 - i % 2), i);
  }
  EXPECT_EQ(writer.FontPosition(u"No such font", 0), -1);
  EXPECT_EQ(writer.FindFontIndex(u"No such font", 0), 0);
  EXPECT_LE(writer.FFontKeyCompares, 2 * kFonts) << "comparisons while looking up";
}
