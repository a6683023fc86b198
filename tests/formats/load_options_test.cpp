#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/formats/rtf_test_support.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// Fonts, sizes, paragraph and character styles (one unused), a list table,
// old-style numbering, information, a default tab, a page frame, the print
// parameter of headers and footers, a picture and text after the end.
std::string Fixture() {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}{\\f1 Arial;}}"
         "{\\stylesheet{\\s0 Normal;}{\\s1\\b Heading;}{\\s2 Unused;}{\\*\\cs10\\i Emph;}}"
         "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
         "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid5}}"
         "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}"
         "{\\info{\\title Report}}"
         "\\deftab360\\pgbrdrt\\zqprheadfoot2 "
         "{\\pard\\s1\\b\\f1\\fs40 Big {\\cs10\\i em}\\par}"
         "{\\pard\\ls1{\\listtext 1.\\tab}item\\par}"
         "{\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1}{\\pntext 2.}old\\par}"
         "{\\pard pic{\\pict\\pngblip\\picw1\\pich1 " +
         Hex(rtf_test::ReadFile(rtf_test::DataPath("swatch.png"))) +
         "}\\par}"
         "}after";
}

// What a load left: the document dump, the font, size and character style
// of every body character, number styles, the section, print parameter.
std::string Loaded(uint32_t options, const UnicodeString& format) {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  const std::string bytes = Fixture();
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  EXPECT_TRUE(doc.LoadFromStream(stream, false, format, false, nullptr, u"", u"", u"", options, 0, 0,
                                 nullptr, {}, nullptr));
  std::string out = formats_test::DumpDocument(doc);
  const TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  for (const TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      TZqCharAttr ca;
      props.Attributes()->GetCharAttr(p->CharAttr[static_cast<size_t>(i)] & 0xFFFFFF, ca);
      for (int code : {ZqAT_CharFont, ZqAT_CharFontSize, ZqAT_CharStyleSheet, ZqAT_CharStyleON}) {
        out += ca.Has(code) ? std::to_string(ca.Value(code)) + "," : "-,";
      }
    }
    out += "\n";
  }
  out += "numberstyles " + std::to_string(props.NumberStyles()->Count()) + "\n";
  TZqRTFSectionProps* s = doc.GetSectionProps(0);
  out += "section tab " + std::to_string(s->DefaultTabstop()) + " frame " +
         std::to_string(s->PageFrame().Contains(zqpag_Enabled)) + "\n";
  out += "printhf " + std::to_string(doc.PrintParameter()->PrintHeaderFooter()) + "\n";
  return out;
}

struct OptionCase {
  uint32_t bit;
  const char16_t* word;  // the option word with the same effect; empty when none
  const char* shows;     // a text that only the load with the bit gives ("" when none)
  const char* hides;     // a text that the plain load gives and the bit removes
};

TEST(LoadOptions, BitsActAsTheirOptionWordsInRTF) {
  const std::string plain = Loaded(0, u"RTF");
  const OptionCase cases[] = {
      {loIgnoreFontSize, u"-ignorefontsize,", "", ""},
      {loIgnoreFonts, u"-ignorefonts,", "", ""},
      {loDontLoadRTFVariables, u"-novariables,", "", "variable Title=Report"},
      {loDontAddRTFVariables, u"-dontaddrtfvariables,", "", "variable Title=Report"},
      {loAddOnlyUsedStyles, u"-onlyusedstyles,", "", "style Unused"},
      {loDontDeleteAttrEqualToParStyle, u"-dontfixattr,", "", ""},
      {loNoCharStyles, u"-nocharstyles,", "", ""},
      {loIgnoreGraphics, u"-noimages,", "", "<obj"},
      {loIgnoreListTable, u"", "", ""},
      {loDontIgnoreNumberText, u"", "1.", ""},
      {loIgnoreNumberDefs, u"", "", ""},
      {loIgnoreDefaultTabstop, u"", "", "section tab 360"},
      {loIgnorePageFrame, u"", "", "frame 1"},
      {loNoRTFStartTags, u"", "|after|", ""},
      {loPrintHeaderFooterParameter, u"", "printhf 2", "printhf 1"},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.word) + " bit " + std::to_string(c.bit));
    const std::string withBit = Loaded(c.bit, u"RTF");
    // The attribute clean-up after a read has no effect on this fixture.
    if (c.bit != loDontDeleteAttrEqualToParStyle) {
      EXPECT_NE(withBit, plain);
    }
    if (*c.word != 0) {
      EXPECT_EQ(withBit, Loaded(0, UnicodeString(u"RTF") + c.word));
    }
    if (*c.shows != 0) {
      EXPECT_NE(withBit.find(c.shows), std::string::npos);
      EXPECT_EQ(plain.find(c.shows), std::string::npos);
    }
    if (*c.hides != 0) {
      EXPECT_NE(plain.find(c.hides), std::string::npos);
      EXPECT_EQ(withBit.find(c.hides), std::string::npos);
    }
  }
}

}  // namespace
