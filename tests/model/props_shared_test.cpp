/*
 * Tests the properties object that documents share: its copy operation, style sheet text, helpers
 * and measuring canvas, its messages to documents, and the background colours it works out for a
 * paragraph. Fonts, colours and strings live in its tables and are named by number, so a copy has
 * to keep the numbers valid as well as the values. Documents join the object through their
 * constructor and engines join a document, and a broadcast travels along that chain.
 */
#include <gtest/gtest.h>

#include <vector>

#include "paragraph_test_support.h"
#include "platform/gdi/dc.h"
#include "platform/graphics/canvas.h"
#include "source/model/ZqCharAttrInterfaceRecord.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFStyleCollection.h"

namespace {

using paragraph_test::Document;

TEST(SharedProps, AssignCopiesTheVocabulary) {
  TZqRTFProps source;
  const int32_t courier = source.AddFontName(u"Courier New");
  source.SetFontFamily(courier, 3);
  // Grow the palette beyond its first 256 entries.
  for (int32_t c = 1; c <= 300; ++c) source.AddColor(0x010000 * c + 7);
  const int32_t hello = source.AStringToNumber(u"Hello");
  source.ParStyles()->AddStyle(u"Quote", ZqStyleUsedByAll);
  source.NumberStyles()->InitOutlineStyles(false);

  TZqRTFProps target;
  target.SetStandardTextColor(0x123456);
  target.SetColorTable(0, 0x123456);
  const int32_t stateBefore = target.StateID();
  target.Assign(&source);
  EXPECT_NE(target.StateID(), stateBefore);
  EXPECT_EQ(target.FontMaxAnz(), source.FontMaxAnz());
  EXPECT_EQ(target.GetFontName(courier), u"Courier New");
  EXPECT_EQ(target.GetFontFamily(courier), 3);
  EXPECT_EQ(target.GetColorTable(0), 0x123456) << "entry 0 stays";
  EXPECT_EQ(target.PaletteSize(), source.PaletteSize());
  EXPECT_EQ(target.ColorTableCount(), source.ColorTableCount());
  const int32_t last = source.ColorTableCount() - 1;
  EXPECT_EQ(target.GetColorTable(last), source.GetColorTable(last));
  int32_t nr = 0;
  // Looks up the last colour, well past the first 256 entries; had the lookup added the colour
  // again, nr would not be the old index.
  target.FindMatchingColor(source.GetColorTable(last), false, nr);
  EXPECT_EQ(nr, last) << "colours of a grown palette are found, not added again";
  EXPECT_EQ(target.ANumberToString(hello), u"Hello");
  // The lookup ignores case, so the number of the copied string comes back.
  EXPECT_EQ(target.AStringToNumber(u"HELLO"), hello);
  EXPECT_NE(target.ParStyles()->GetStyle(u"Quote"), nullptr);
  EXPECT_EQ(target.NumberStyles()->Count(), source.NumberStyles()->Count());
  EXPECT_THROW(target.Assign(nullptr), EConvertError);
}

TEST(SharedProps, StyleSheetTextFeedsTheParagraphStyles) {
  TZqRTFProps props;
  TStringList sheet;
  sheet.Add(u"Quote=IL:720;");
  sheet.Add(u"Note=SB:100;");
  props.SetStylesheetZqCSS(sheet);
  ASSERT_EQ(props.ParStyles()->Count(), 2);
  EXPECT_NE(props.ParStyles()->GetStyle(u"Note"), nullptr);

  props.ParStyles()->AddStyle(u"Extra", ZqStyleUsedByAll);
  // The sheet text is rebuilt from the styles when it is read, so the style added after loading
  // appears as a third line. Only its name is compared.
  const TStringList& text = props.StylesheetZqCSS();
  ASSERT_EQ(text.Count(), 3) << "refreshed from the styles";
  EXPECT_EQ(props.ParStyles()->Count(), 3) << "reading does not load the text again";
  EXPECT_EQ(text.Strings(2).substr(0, 6), u"Extra=");
}

TEST(SharedProps, HelpersAndMeasuringCanvas) {
  TZqRTFProps props;
  TZqCharAttr ca;
  ca.Set(ZqAT_CharFontSize, 1200);
  const auto index = static_cast<uint32_t>(props.Attributes()->GetIndex(ca));
  auto helper = props.AttrHelperCreate(index);
  EXPECT_EQ(helper->RTFProps(), &props);
  EXPECT_EQ(helper->GetCharAttr(), index);
  EXPECT_NE(props.AttrHelper(), nullptr);
  EXPECT_EQ(props.AttrInterface()->RTFProps(), &props);

  TCanvas* canvas = props.RefCanvas();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(props.RefCanvas(), canvas) << "made once";
  // GetDeviceCaps yields 0 for a handle without a device, so a positive resolution shows that the
  // canvas can measure.
  EXPECT_GT(GetDeviceCaps(canvas->Handle(), LOGPIXELSX), 0);
  TCanvas special;
  // A canvas set here wins over the one already made.
  props._SpecialRefCanvas = &special;
  EXPECT_EQ(props.RefCanvas(), &special);
}

// Keeps the codes a document announces.
struct CodeRecorder : IZqRTFEngine {
  std::vector<int32_t> codes;
  void BroadcastMsg(int32_t Code, TObject*) override { codes.push_back(Code); }
};

TEST(SharedProps, ReformatAllReachesEveryDocument) {
  TZqRTFProps props;
  TZqRTFDataCollectionBase a(&props), b(&props);
  CodeRecorder engineA, engineB;
  a.SetRTFEngine(&engineA, true);
  b.SetRTFEngine(&engineB, true);
  // Clears the flags, so that the true values below have to come from ReformatAll.
  a.NeedReformat(false);
  b.NeedReformat(false);
  props.ReformatAll();
  EXPECT_TRUE(a.NeedsReformat());
  EXPECT_TRUE(b.NeedsReformat());
  EXPECT_EQ(engineA.codes, std::vector<int32_t>{zqnReformat});
  EXPECT_EQ(engineB.codes, std::vector<int32_t>{zqnReformat});
  props.BroadcastToEngines(zqnStyleAdded);
  EXPECT_EQ(engineB.codes, (std::vector<int32_t>{zqnReformat, zqnStyleAdded}));
  // The engines were declared last and are destroyed first, so the documents have to let go of
  // them before the test ends.
  a.SetRTFEngine(&engineA, false);
  b.SetRTFEngine(&engineB, false);
  // The properties own the objects they list and free them.
  auto* obj = new TZqObject(nullptr);
  // The same pointer is refused before it is listed and accepted after, and null is refused even
  // then.
  EXPECT_FALSE(props.VerifyWPObject(obj));
  props.ReferencedObjects().push_back(obj);
  obj->SetOwnedBy(&props);
  EXPECT_TRUE(props.VerifyWPObject(obj));
  EXPECT_FALSE(props.VerifyWPObject(nullptr));
}

class ParagraphBackground : public Document {};

TEST_F(ParagraphBackground, ColourShadingAndOverride) {
  TParagraph* par = AddTop(u"text");
  TColor bg = 0;
  // Start values the call cannot leave standing, as both are expected to be 0.
  int32_t shading = -1, alpha = -1;
  TGraphic* image = nullptr;
  // No colours: white, nothing to blend.
  EXPECT_EQ(props.AParColor(par, clNone, bg, shading, alpha, image), 0xFFFFFF);
  EXPECT_EQ(alpha, 0);
  EXPECT_EQ(shading, 0);

  // Colours are numbers into the colour table. The call does not blend: it returns the colour to
  // lay over the background, and alpha is that colour's share of 255. A shading of 50 gives 127.5,
  // rounded to 128; 40 gives 102; 0 returns the background itself.
  const struct {
    int32_t fg, bg, shadingValue, shadingType;  // -1: not set
    TColor result, background;
    int32_t alpha;
  } cases[] = {
      {3, -1, -1, -1, props.GetColorTable(3), 0xFFFFFF, 255},                // foreground only
      {-1, 1, -1, -1, props.GetColorTable(1), props.GetColorTable(1), 255},  // background only
      {3, 1, 50, -1, props.GetColorTable(3), props.GetColorTable(1), 128},   // shaded
      {3, 1, 0, -1, props.GetColorTable(1), props.GetColorTable(1), 0},      // no shading
      {3, 3, -1, -1, props.GetColorTable(3), 0xFFFFFF, 255},  // equal numbers: no background
      {3, 1, -1, 2, 0xFFFFFF, 0xFFFFFF, 0},                   // pattern shading
      {3, 1, 40, 2, props.GetColorTable(3), props.GetColorTable(1), 102},  // value beats type 2
  };
  for (const auto& c : cases) {
    // A fresh paragraph for each case, so a value of -1 really leaves the attribute unset.
    TParagraph* p = AddTop(u"x");
    if (c.fg >= 0) p->ASet(ZqAT_FGColor, c.fg);
    if (c.bg >= 0) p->ASet(ZqAT_BGColor, c.bg);
    if (c.shadingValue >= 0) p->ASet(ZqAT_ShadingValue, c.shadingValue);
    if (c.shadingType >= 0) p->ASet(ZqAT_ShadingType, c.shadingType);
    const TColor result = props.AParColor(p, clNone, bg, shading, alpha, image);
    EXPECT_EQ(result, c.result) << c.fg << " " << c.bg << " " << c.shadingValue;
    EXPECT_EQ(bg, c.background) << c.fg << " " << c.bg << " " << c.shadingValue;
    EXPECT_EQ(alpha, c.alpha) << c.fg << " " << c.bg << " " << c.shadingValue;
  }

  // An override colour wins, also as the background.
  TParagraph* coloured = AddTop(u"y");
  coloured->ASet(ZqAT_FGColor, 3);
  coloured->ASet(ZqAT_ShadingType, 2);
  // The override is a colour, not a table number. It also beats shading type 2, which gave white
  // with alpha 0 in the cases above.
  EXPECT_EQ(props.AParColor(coloured, 0x00AA00, bg, shading, alpha, image), 0x00AA00);
  EXPECT_EQ(bg, 0x00AA00);
  EXPECT_EQ(shading, 0);
  EXPECT_EQ(alpha, 255);
  EXPECT_EQ(image, nullptr);
}

}  // namespace
