// What a new document brings along: its outline styles, the display of
// special text, and the environment its properties find formats in.
#include <gtest/gtest.h>

#include <memory>

#include "platform/graphics/canvas.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "tests/model/loadsave_test_support.h"

namespace {

// GetNumberText also takes a style variable. The tests compare only the returned text, so the
// variable is ignored after the call.
UnicodeString NumberTextOf(TParagraph* par) {
  TZqTextStyle* numberStyle = nullptr;
  return par->GetNumberText(numberStyle, false);
}

TEST(DocumentDefaults, NewPropertiesHoldTheOutlineStylesAndTheirFonts) {
  TZqRTFProps props;
  // This pointer is kept across the Init call below, so Init has to refill the same collection. A
  // new collection object would leave the pointer dangling.
  TZqRTFNumberStyleCollection* numbering = props.NumberStyles();
  // Thirteen single-level styles, six bullets and the nine levels of group 1.
  EXPECT_EQ(numbering->Count(), 13 + 6 + 9);
  // Group 1 is the outline group, and the call returns how many levels it found for it, one for
  // each of the nine.
  EXPECT_EQ(numbering->InitGroupArray(1), 9);
  // The default font stays font 0; the bullets add theirs behind it.
  EXPECT_EQ(props.GetFontName(0), u"Arial");
  EXPECT_EQ(numbering->FindNumberStyle(1, 0)->Font(), u"Wingdings");
  EXPECT_EQ(props.ColorTableCount(), 16);

  // Init again with another default font: the styles are made anew and
  // their fonts still resolve.
  props.Init(u"Georgia", false);
  EXPECT_EQ(props.GetFontName(0), u"Georgia");
  // The total is again 28. If Init added the new styles to the old ones, it would be 56.
  EXPECT_EQ(numbering->Count(), 13 + 6 + 9);
  EXPECT_EQ(numbering->FindNumberStyle(1, 0)->Font(), u"Wingdings");
}

// No style is created here, so the numbers can only come from the outline that the properties
// bring along: level 1 counts in Roman numerals, level 2 in capital letters.
TEST(DocumentDefaults, ANewDocumentNumbersAnOutline) {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  container_test::Fill(body, {u"Chapter", u"Section"});
  TParagraph* chapter = body->_FFirstPar();
  TParagraph* section = chapter->NextPar();
  chapter->SetNumberingLevel(1);
  section->SetNumberingLevel(2);
  // The levels have to be set before this call, because the number texts read below are worked out
  // from them.
  body->RenumberText(nullptr);
  EXPECT_TRUE(chapter->IsNumbered());
  EXPECT_EQ(NumberTextOf(chapter), u"I.");
  EXPECT_EQ(NumberTextOf(section), u"A.");
}

// A style that remembered a font by its old place in the table would show a wrong name once Clear
// has rebuilt the fonts. The three extra fonts make such a shift visible.
TEST(DocumentDefaults, ClearingADocumentKeepsTheBulletFontsValid) {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
  // Fonts of earlier text push the bullet fonts further back.
  for (const char16_t* name : {u"Courier New", u"Verdana", u"Tahoma"}) props.AddFontName(name);
  doc.Clear(true, true, nullptr);
  TZqRTFNumberStyleCollection* numbering = props.NumberStyles();
  // This has to be an ASSERT, since the next line dereferences the result.
  ASSERT_NE(numbering->FindNumberStyle(1, 0), nullptr);
  EXPECT_EQ(numbering->FindNumberStyle(1, 0)->Font(), u"Wingdings");
  EXPECT_EQ(props.GetFontName(0), u"Arial");
}

// Each colour has its own "use" flag beside the value. Setting the colour alone would not show it,
// so the flags are checked for every kind that has a colour by default.
TEST(DocumentDefaults, SpecialTextColoursShowByDefault) {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
  const TCharacterAttr* hyperlink = doc.SpecialTextAttr(zqHyperlink);
  EXPECT_EQ(hyperlink->UnderlineColor(), clBlue);
  EXPECT_TRUE(hyperlink->UseUnderlineColor());
  EXPECT_TRUE(hyperlink->UseHotUnderlineColor());
  EXPECT_TRUE(hyperlink->UseHotTextColor());
  const TCharacterAttr* deleted = doc.SpecialTextAttr(zqDeletedText);
  EXPECT_EQ(deleted->StrikeOutColor(), clRed);
  EXPECT_TRUE(deleted->UseStrikeOutColor());
  EXPECT_TRUE(doc.SpecialTextAttr(zqInsertpoints)->UseTextColor());
  EXPECT_TRUE(doc.SpecialTextAttr(zqInsertedText)->UseTextColor());
  EXPECT_TRUE(doc.SpecialTextAttr(zqWordHighlight)->UseBackgroundColor());
  // Kinds without a colour use none.
  EXPECT_FALSE(doc.SpecialTextAttr(zqHiddenText)->UseTextColor());
}

// An environment of its own with the line format, and other resolutions.
class OwnEnviroment : public TQuorvexBasicEnviroment {
public:
  // The line format is registered with this object alone. The global environment does not get it,
  // and the lookup tests rely on that difference.
  OwnEnviroment() {
    RegisterReader({ZqReaderWriterClassOf<loadsave_test::TLineReader>()});
    RegisterWriter({ZqReaderWriterClassOf<loadsave_test::TLineWriter>()});
  }
  // All four resolutions differ, so a mix-up of the axes or of screen and printer shows in the
  // result.
  int32_t ScreenPixelsPerInchX() const override { return 120; }
  int32_t ScreenPixelsPerInchY() const override { return 144; }
  int32_t PrinterPixelsPerInchX() const override { return 300; }
  int32_t PrinterPixelsPerInchY() const override { return 360; }
  TObject* GetPrinterReference() override { return &printerCanvas; }
  TCanvas printerCanvas;
};

TEST(DocumentEnviroment, PropertiesFindFormatsInTheirOwnEnviroment) {
  // The environment is declared before the properties that point to it, so it is destroyed after
  // them.
  OwnEnviroment env;
  std::unique_ptr<TZqRTFProps> own = TZqRTFProps::CreateInEnv(&env);
  TZqRTFProps global;
  EXPECT_EQ(own->Enviroment(), &env);
  EXPECT_EQ(global.Enviroment(), ZqGlobalEnviroment());
  // A null environment falls back to the global one. The temporary properties live until the end
  // of this statement, long enough for the comparison.
  EXPECT_EQ(TZqRTFProps::CreateInEnv(nullptr)->Enviroment(), ZqGlobalEnviroment());

  TZqRTFDataCollectionBase ownDoc{own.get()};
  TZqRTFDataCollectionBase globalDoc{&global};
  const TZqReaderWriterClass writer = ZqReaderWriterClassOf<loadsave_test::TLineWriter>();
  EXPECT_EQ(ownDoc.GetWriterClass(u"LINES", u""), writer);
  EXPECT_EQ(globalDoc.GetWriterClass(u"LINES", u""), nullptr);

  // Loading and saving go through the own environment too.
  TMemoryStream in;
  const std::string text = "#lines\nfirst\nsecond\n";
  in.Write(text.data(), static_cast<int64_t>(text.size()));
  // Writing left the position at the end, so the stream is rewound before the document reads it.
  in.SetPosition(0);
  ASSERT_TRUE(ownDoc.LoadFromStream(in, u"AUTO", false));
  TMemoryStream out;
  ownDoc.SaveToStream(out, u"LINES");
  out.SetPosition(0);
  // The "#lines" line served only to recognise the format under AUTO. It is not part of the text,
  // so it is missing from the output.
  EXPECT_EQ(loadsave_test::ReadRest(out), "first\nsecond\n");
}

TEST(DocumentEnviroment, TextIsMeasuredAtTheEnviromentsResolution) {
  OwnEnviroment env;
  std::unique_ptr<TZqRTFProps> props = TZqRTFProps::CreateInEnv(&env);
  EXPECT_EQ(props->XPixelsPerInch(), 120);
  EXPECT_EQ(props->YPixelsPerInch(), 144);
  // This switch overrides the environment: both axes drop from 120 and 144 to the fixed screen
  // resolution.
  props->SetAlwaysFormatWithScreenRes(true);
  EXPECT_EQ(props->XPixelsPerInch(), ZqScreenResolution);
  EXPECT_EQ(props->YPixelsPerInch(), ZqScreenResolution);
  props->SetFormatToPrinter(true);
  props->SetAlwaysFormatWithScreenRes(false);
  // Printer formatting uses one value for both axes: 360, although the environment reports 300
  // across and 360 down.
  EXPECT_EQ(props->XPixelsPerInch(), 360);
  EXPECT_EQ(props->YPixelsPerInch(), 360);
}

TEST(DocumentEnviroment, PrintingTakesThePrinterCanvasAndMayTurnColoursBlack) {
  OwnEnviroment env;
  std::unique_ptr<TZqRTFProps> props = TZqRTFProps::CreateInEnv(&env);
  TCanvas* screen = props->RefCanvas();
  EXPECT_NE(screen, &env.printerCanvas);
  props->SetFormatToPrinter(true);
  EXPECT_EQ(props->RefCanvas(), &env.printerCanvas);
  props->SetFormatToPrinter(false);
  EXPECT_EQ(props->RefCanvas(), screen);

  // TColor holds blue, green and red from the high byte to the low one, so 0x0080FF is full red
  // with half green, an orange. AddColor returns its index in the table.
  const int32_t orange = props->AddColor(0x0080FF);
  EXPECT_FALSE(props->NowPrinting());
  // Blackening needs both the printing flag and the option bit. With the flag alone the orange
  // still comes back unchanged.
  env.globale_Printing = true;
  EXPECT_TRUE(props->NowPrinting());
  EXPECT_EQ(props->GetColorTable(orange), 0x0080FF);  // not asked to print black
  env.globale_PrintOptions = 1u << 11;                // all colours are black
  EXPECT_EQ(props->GetColorTable(orange), 0);
  EXPECT_EQ(props->GetColorTable(12), 0xFFFFFF);  // white stays
  EXPECT_EQ(props->GetColorTable(-1), 0);         // so does "no colour" become black
  // The table itself was never altered: once printing ends, the same indexes give orange and
  // clNone again.
  env.globale_Printing = false;
  EXPECT_EQ(props->GetColorTable(orange), 0x0080FF);
  EXPECT_EQ(props->GetColorTable(-1), clNone);
}

TEST(DocumentEnviroment, PropertiesInAnEnviromentMakeTheirStyleSheetWhenAsked) {
  OwnEnviroment env;
  std::unique_ptr<TZqRTFProps> own = TZqRTFProps::CreateInEnv(&env);
  TZqRTFProps global;
  for (TZqRTFProps* props : {own.get(), &global}) {
    // Both property sets get the same style with a left indent of 720 twips, half an inch, so
    // their style sheets can be compared as text.
    props->ParStyles()->AddStyle(u"Body", ZqStyleUsedByAll)->ASet(ZqAT_IndentLeft, 720);
  }
  EXPECT_EQ(own->StylesheetZqCSS().Text(), global.StylesheetZqCSS().Text());
  // Two empty sheets would also be equal, so this makes sure that something was written.
  EXPECT_GT(own->StylesheetZqCSS().Count(), 0);
}

}  // namespace
