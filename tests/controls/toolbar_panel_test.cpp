// The command codes and their button table, the built-in icon strip, the
// tool panel's painting and packed messages, and the speed button.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <set>
#include <string>

#include "controls/ZqIconStrip.h"
#include "controls/ZqImageList.h"
#include "controls/ZqToolbarCodes.h"
#include "platform/graphics/canvas.h"
#include "tests/controls/toolbar_support.h"

namespace toolbar_test {

TEST(ToolbarCodes, TheButtonTableIsConsistentAndFoundThreeWays) {
  std::set<std::string> codes;
  std::set<std::pair<int, int>> commands;
  for (const TZqToolbarButton& b : ZqToolbarButtonTable) {
    EXPECT_TRUE(codes.insert(b.Code).second) << b.Code;
    EXPECT_TRUE(commands.insert({b.Group, b.Number}).second) << b.Code;
    EXPECT_EQ(b.Group % 256, 0) << b.Code;
    EXPECT_LT(b.ImageIndex, kZqIconStripRows) << b.Code;
    EXPECT_EQ(ZqFindToolbarCode(std::string_view(b.Code)), &b);
    EXPECT_EQ(ZqFindToolbarCommand(b.Group, b.Number), &b);
    EXPECT_EQ(ZqFindToolbarIcon(b.IconName), &b);
    if (b.Element != SelNone) {
      EXPECT_NE(ZqTbElementSet(b.Element), zqsNoSet);
    }
  }
  EXPECT_EQ(codes.size(), 100u);
  // Codes are exact and case-sensitive; icon names are not.
  EXPECT_EQ(ZqFindToolbarCode(std::u16string_view(u"b4")), nullptr);
  EXPECT_EQ(ZqFindToolbarCode(std::u16string_view(u"B4"))->Number, 2);
  EXPECT_EQ(ZqFindToolbarCode(std::u16string_view(u"B")), nullptr);
  EXPECT_EQ(ZqFindToolbarIcon(u"zqi_bold")->ImageIndex, 5);
  // The zoom pair: "Fa" zooms in with number 5, "F9" out with 6.
  EXPECT_STREQ(ZqFindToolbarCommand(1280, 5)->Code, "Fa");
  EXPECT_STREQ(ZqFindToolbarCommand(1280, 6)->Code, "F9");
  EXPECT_EQ(ZqFindToolbarCommand(2816, 1), nullptr);
  // The colour buttons take their hints from the list keys.
  struct Key {
    int group, number, keyGroup, keyNumber;
  };
  for (const Key k : {Key{256, 22, 2816, 3}, Key{256, 23, 2816, 4}, Key{256, 24, 2816, 10},
                      Key{256, 2, 256, 2}, Key{2048, 22, 2048, 22}}) {
    int32_t g = 0, n = 0;
    ZqToolbarHintKey(k.group, k.number, g, n);
    EXPECT_EQ(g, k.keyGroup);
    EXPECT_EQ(n, k.keyNumber);
  }
  EXPECT_EQ(ZqPackCommand(256, 2), 258);
  // Every member of the eight sets but SelNone lies in exactly one set.
  int members = 0;
  for (int s = zqsListBoxes; s < zqsNoSet; ++s) members += ZqTbSetMembers(static_cast<TZqTbElementSet>(s)).Count();
  EXPECT_EQ(members, SelNone);
}

TEST(ToolbarCodes, TheIconStripHolds198RowsOfANormalAndADisabledPicture) {
  const TBitmap& strip = ZqIconStrip();
  ASSERT_EQ(strip.Width(), 32);
  ASSERT_EQ(strip.Height(), 3168);
  EXPECT_EQ(strip.TransparentColor() & 0xFFFFFF, 0xFF00FFu);
  std::set<std::vector<uint32_t>> distinct;
  for (int row = 0; row < kZqIconStripRows; ++row) {
    std::vector<uint32_t> picture;
    int drawn = 0, colouredDisabled = 0;
    for (int y = 0; y < 16; ++y) {
      const uint32_t* line = strip.PixelRow(row * 16 + y);
      for (int x = 0; x < 16; ++x) {
        const uint32_t normal = line[x] & 0xFFFFFF, disabled = line[16 + x] & 0xFFFFFF;
        picture.push_back(normal);
        drawn += normal != 0xFF00FF;
        const int r = disabled >> 16, g = (disabled >> 8) & 0xFF, b = disabled & 0xFF;
        colouredDisabled += disabled != 0xFF00FF && !(r == g && g == b);
        // The disabled picture draws only where the normal one does.
        if (normal == 0xFF00FF) {
          EXPECT_EQ(disabled, 0xFF00FFu) << row;
        }
      }
    }
    EXPECT_GE(drawn, 6) << row;
    EXPECT_EQ(colouredDisabled, 0) << row;
    distinct.insert(picture);
  }
  // The pictures of the button table are all different.
  std::set<int> used;
  for (const TZqToolbarButton& b : ZqToolbarButtonTable) used.insert(b.ImageIndex);
  std::set<std::vector<uint32_t>> usedPictures;
  for (int row : used) {
    std::vector<uint32_t> picture;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) picture.push_back(strip.PixelRow(row * 16 + y)[x] & 0xFFFFFF);
    usedPictures.insert(picture);
  }
  EXPECT_EQ(usedPictures.size(), used.size());
}

namespace {
QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
QRgb Rgb(TColor c) {
  const TColor v = ColorToRGB(c);
  return qRgb(GetRValue(v), GetGValue(v), GetBValue(v)) & 0xFFFFFF;
}
}  // namespace

TEST(ToolPanel, PaintsGradientsBevelsAndLines) {
  TZqCustomToolPanel panel(nullptr);
  panel.SetBounds(0, 0, 200, 40);
  panel.HandleNeeded();
  panel.SetColor(RGB(0, 0, 0));
  panel.SetColorTo(RGB(0, 0, 200));
  panel.SetDrawOptions({zqtDrawHGradient});
  QImage image = Grab(panel);
  EXPECT_LT(qBlue(At(image, 0, 20)), 5);
  EXPECT_EQ(qRed(At(image, 0, 20)), 0);
  EXPECT_GT(qBlue(At(image, 199, 20)), 190);
  EXPECT_LT(qBlue(At(image, 100, 20)), qBlue(At(image, 150, 20)));
  panel.SetDrawOptions({zqtDrawVGradient});
  image = Grab(panel);
  EXPECT_LT(qBlue(At(image, 100, 5)), qBlue(At(image, 100, 35)));

  // Plain, with a raised outer bevel and both lines.
  panel.SetDrawOptions({});
  panel.SetColor(RGB(200, 100, 50));
  panel.SetBevelOuter(bvRaised);
  panel.SetBevelLines({zqlTop, zqlBottom});
  image = Grab(panel);
  EXPECT_EQ(At(image, 100, 20), qRgb(200, 100, 50) & 0xFFFFFF);
  EXPECT_EQ(At(image, 100, 0), Rgb(clBtnShadow));
  EXPECT_EQ(At(image, 100, 1), qRgb(255, 255, 255) & 0xFFFFFF);
  EXPECT_EQ(At(image, 100, 38), Rgb(clBtnShadow));
  EXPECT_EQ(At(image, 100, 39), qRgb(255, 255, 255) & 0xFFFFFF);
  EXPECT_EQ(At(image, 0, 20), Rgb(clBtnHighlight));    // raised: light left
  EXPECT_EQ(At(image, 199, 20), Rgb(clBtnShadow));     // and dark right
  panel.SetBevelOuter(bvLowered);
  image = Grab(panel);
  EXPECT_EQ(At(image, 0, 20), Rgb(clBtnShadow));
  // The page-shade texture: not the plain colour.
  panel.SetBevelOuter(bvNone);
  panel.SetBevelLines({});
  panel.SetDrawOptions({zqtDrawPageShade});
  image = Grab(panel);
  EXPECT_NE(At(image, 100, 20), qRgb(200, 100, 50) & 0xFFFFFF);
}

TEST(ToolPanel, ThePackedMessagesLinkSelectAndEnable) {
  TToolbarFixture f(600);
  f.bar->SetConfigString(u"B4B5");
  TRecordingEditor editor;
  // The editor rides in the second parameter, a full pointer.
  f.bar->PerformAll(ZQM_LINKEDITOR, 0, reinterpret_cast<LPARAM>(&editor));
  EXPECT_EQ(f.bar->RtfEdit(), &editor);
  EXPECT_EQ(f.Button("B4")->FRtfEdit, &editor);
  EXPECT_TRUE(f.bar->Enabled());
  f.bar->PerformAll(ZQM_SELECTICON, 1, 258);
  EXPECT_TRUE(f.Button("B4")->Down());
  f.bar->PerformAll(ZQM_ENABLEICON, 0, ZqPackCommand(256, 3));
  EXPECT_FALSE(f.Button("B5")->Enabled());
  f.bar->PerformAll(47108, 1, 258);  // other messages are ignored
  f.bar->PerformAll(ZQM_LINKEDITOR, 0, 0);
  EXPECT_EQ(f.bar->RtfEdit(), nullptr);
  EXPECT_FALSE(f.bar->Enabled());

  // While the panel's update counter is up, selections and clicks wait.
  f.bar->PerformAll(ZQM_LINKEDITOR, 0, reinterpret_cast<LPARAM>(&editor));
  f.bar->TZqCustomToolPanel::BeginUpdate();
  f.Button("B5")->SetEnabled(true);
  f.Button("B5")->PressButton();
  EXPECT_TRUE(editor.Commands.empty());
  f.bar->TZqCustomToolPanel::EndUpdate();
  f.Button("B5")->PressButton();
  EXPECT_EQ(editor.Commands.size(), 1u);
}

TEST(SpeedButton, PaintsTheImageListIconOrFallsBackToItsGlyph) {
  // A strip of one 24 x 24 icon, solid blue.
  TZqImageList images(nullptr);
  TBitmap strip(24, 24, pf24bit);
  strip.Canvas().Brush().SetColor(RGB(0, 0, 255));
  strip.Canvas().FillRect(RECT{0, 0, 24, 24});
  strip.Canvas().SetPixels(0, 0, clWhite);  // the transparent colour of a bitmap strip
  TPicture picture;
  picture.SetGraphic(&strip);
  images.Images().Add()->SetImage(picture);
  images.Images().Items(0)->Width = 16;
  images.Images().Items(0)->Height = 16;

  TZqCustomToolPanel panel(nullptr);
  panel.SetBounds(0, 0, 100, 40);
  panel.HandleNeeded();
  panel.SetZqImageList(&images);
  auto* button = new TZqSpeedButton(&panel);
  button->FOwnerTB = &panel;
  button->SetParent(&panel);
  button->SetGlyph(&ZqIconStrip());  // any glyph: the strip's first rows
  button->SetImageNr(0);
  button->SetBounds(0, 0, 24, 24);
  button->HandleNeeded();
  QImage image = Grab(*button);
  EXPECT_EQ(At(image, 12, 12), qRgb(0, 0, 255) & 0xFFFFFF);
  // Lower than 22 pixels without stretching: the glyph, not the icon.
  button->SetBounds(0, 0, 24, 20);
  image = Grab(*button);
  EXPECT_NE(At(image, 12, 10), qRgb(0, 0, 255) & 0xFFFFFF);
}

}  // namespace toolbar_test
