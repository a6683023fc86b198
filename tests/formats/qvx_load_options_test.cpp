// Load options given as bits act on the native format as their option
// words do: fonts, sizes, style sheet, headers and footers, page size,
// variables, lists and graphics.
#include <gtest/gtest.h>

#include <string>

#include "source/formats/qvx/ZqIOQuorvex.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "tests/formats/rtf_roundtrip_support.h"
#include "tests/model/embedded_test_support.h"

namespace {

// A document with a header, a styled paragraph in another font and size,
// a numbered paragraph, a variable, its own page size and an image.
std::string QvxOptionFixture() {
  // Declared before the document, which is given its address, so that it is destroyed after it.
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  TZqRTFStyleCollection* styles = props.ParStyles();
  // The dump shows this as SpaceBefore:240 in the style's line, the text that has to vanish when
  // the style sheet is ignored.
  styles->AddStyle(u"Heading", ZqStyleUsedByAll)->ASet(ZqAT_SpaceBefore, 240);
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  TZqCharAttr big;
  big.Set(ZqAT_CharFont, props.AddFontName(u"Courier New"));
  big.Set(ZqAT_CharFontSize, 2000);
  TParagraph* par = body->FirstPar();
  // Characters hold a number for a set of attributes, so the font and size are first turned into
  // an index by GetIndex.
  par->Insert(0, u"big", static_cast<uint32_t>(props.Attributes()->GetIndex(big)));
  par->ASetBaseStyle(styles->GetID(u"Heading"));
  TParagraph* item = body->AppendNewPar(true);
  item->Insert(0, u"item", 0);
  // AddNumberStyle's result links the paragraph to its numbering, and the style itself raises the
  // count that QvxLoaded prints.
  item->ASet(ZqAT_NumberStyle, props.NumberStyles()->AddNumberStyle(zq_1, u"", u".", u"Arial",
                                                                     360, 0, false, 0, 0));
  TParagraph* pic = body->AppendNewPar(true);
  pic->Insert(0, u"pic", 0);
  TZqTextObj* image = pic->AppendNewObject(zqobjImage, 0);
  TMemoryStream png;
  embedded_test::Fill(png, embedded_test::PngBytes());
  EXPECT_TRUE(image->LoadObjFromStream(u"PNG", &png, &doc));
  doc.Get(zqIsHeader, zqraOnAllPages, u"")->FirstPar()->Insert(0, u"head", 0);
  doc.RTFVariables()->AddString(u"Title", u"Report", false);
  // Comes back as "page 11111" in the loaded text, unless the page size is ignored.
  doc.Header().SetLogPageWidth(11111);
  TMemoryStream stream;
  EXPECT_TRUE(doc.SaveToStream(stream, u"QVX"));
  return formats_test::StreamBytes(stream);
}

// Loads the bytes into a new document with its own properties, so nothing carries over between
// loads, and turns the result into one string. Options can come in as bits or as words behind the
// format name, which lets a caller compare the two ways. Fonts, sizes, the number of numbering
// styles and the page width are added after the dump.
std::string QvxLoaded(const std::string& bytes, uint32_t options, const UnicodeString& format) {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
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
      // Only the low 24 bits of a character's value are the attribute index; the mask takes off
      // what is stored above them.
      props.Attributes()->GetCharAttr(p->CharAttr[static_cast<size_t>(i)] & 0xFFFFFF, ca);
      // Fonts are written by name, as their numbers belong to the properties of one load. A dash
      // marks a character with no font of its own.
      out += ca.Has(ZqAT_CharFont) ? Utf8Encode(props.GetFontName(ca.Value(ZqAT_CharFont))) + ","
                                   : "-,";
      out += ca.Has(ZqAT_CharFontSize) ? std::to_string(ca.Value(ZqAT_CharFontSize)) + ";" : "-;";
    }
    out += "\n";
  }
  out += "numberstyles " + std::to_string(props.NumberStyles()->Count()) + "\n";
  out += "page " + std::to_string(doc.Header().LogPageWidth()) + "\n";
  return out;
}

TEST(QvxLoadOptions, BitsActAsTheirOptionWords) {
  const std::string bytes = QvxOptionFixture();
  const std::string plain = QvxLoaded(bytes, 0, u"QVX");
  struct Case {
    uint32_t bit;
    const char16_t* word;  // the option word of the same effect; empty when none
    const char* hides;     // a text the plain load gives and the bit removes
  };
  // The words are joined straight onto the format name, as in "QVX-ignorefonts,". For
  // loIgnoreNumberDefs there is no text to look for, so it rests on the comparisons of whole
  // results.
  const Case cases[] = {
      {loIgnoreFontSize, u"-ignorefontsize,", "2000;"},
      {loIgnoreFonts, u"-ignorefonts,", "Courier New,"},
      {loIgnoreStylesheet, u"-nostyles,", "style Heading {SpaceBefore:240;}"},
      {loIgnoreHeaderFooter, u"", "|head|"},
      {loIgnorePageSize, u"", "page 11111"},
      {loDontLoadRTFVariables, u"-novariables,", "variable Title=Report"},
      {loIgnoreNumberDefs, u"-nonumstyles,", ""},
      {loIgnoreGraphics, u"-noimages,", "<obj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.word) + " bit " + std::to_string(c.bit));
    const std::string withBit = QvxLoaded(bytes, c.bit, u"QVX");
    // A bit that changed nothing would otherwise pass, since its result could still equal that of
    // a word without effect.
    EXPECT_NE(withBit, plain);
    if (*c.word != 0) {
      EXPECT_EQ(withBit, QvxLoaded(bytes, 0, UnicodeString(u"QVX") + c.word));
    }
    if (*c.hides != 0) {
      // The text must occur in the plain load first; a misspelt one would be absent from both and
      // make the next check pass for nothing.
      EXPECT_NE(plain.find(c.hides), std::string::npos) << plain;
      EXPECT_EQ(withBit.find(c.hides), std::string::npos) << withBit;
    }
  }
}

}  // namespace
