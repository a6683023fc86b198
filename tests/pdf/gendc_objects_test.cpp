// The device's table of logical pens, brushes, fonts and palettes.
#include <gtest/gtest.h>

#include <cstring>

#include "pdf/ZqGenDC.h"
#include "tests/pdf/recording_device.h"

namespace {

TEST(GenDCObjects, StockObjects) {
  TZqGenericDeviceObjects table;
  EXPECT_EQ(table.Count(), 11);
  struct TCase {
    uint32_t number;
    int32_t index;
  };
  const TCase cases[] = {{0, 1}, {4, 5}, {5, 6}, {7, 8}, {8, 9}, {9, 0},
                         {15, 0}, {17, 10}, {18, 0}, {0x7FFFFFFF, 0}};
  for (const TCase& c : cases) EXPECT_EQ(table.GetStockObject(c.number), c.index) << c.number;
  const auto* black = dynamic_cast<TZqDvBrush*>(table.GetObjects(5));
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black->Data.lbColor, 0);
  const auto* nullPen = dynamic_cast<TZqDvPen*>(table.GetObjects(9));
  ASSERT_NE(nullPen, nullptr);
  EXPECT_EQ(nullPen->Data.lbStyle, zqps_Null);
  const auto* font = dynamic_cast<TZqDvFont*>(table.GetObjects(10));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Name, u"Arial");
  EXPECT_EQ(font->Data.lfHeight, -10);
  EXPECT_EQ(table.GetObjects(0)->Typ(), zqgdi_null);
  EXPECT_EQ(table.GetObjects(11), nullptr);
  EXPECT_EQ(table.GetObjects(-1), nullptr);
}

TEST(GenDCObjects, CreatedObjectsLiveUntilTheTableIsCleared) {
  TRecordingDevice device;
  const int32_t pen = device.CreatePen(0, 1, 0);
  EXPECT_EQ(pen, 11);
  EXPECT_EQ(device.GDIObjects().GetObjects(pen)->RunningNr, 1);
  device.PSDeleteObject(pen);
  EXPECT_NE(device.GDIObjects().GetObjects(pen), nullptr);  // kept: every object has level 0
  device.PSDeleteObject(5);                                  // stock objects stay
  EXPECT_NE(device.GDIObjects().GetObjects(5), nullptr);
  device.InitDC();
  EXPECT_EQ(device.GDIObjects().Count(), 11);
  const int32_t brush = device.CreateBrushIndirect(0, 0xFF, 0);
  EXPECT_EQ(brush, 11);
  EXPECT_EQ(device.GDIObjects().GetObjects(brush)->RunningNr, 2);  // numbers go on

  // Objects above the table's level are freed, and their places reused.
  TZqGenericDeviceObjects table;
  TZqBasicGDIObject* owned = table.Add(zqgdi_pen);
  owned->FOwner = 1;
  table.Delete(owned->Index());
  EXPECT_EQ(table.GetObjects(11), nullptr);
  EXPECT_EQ(table.Add(zqgdi_brush)->Index(), 11);
}

TEST(GenDCObjects, PenStyleCapAndJoinBits) {
  struct TCase {
    int32_t style;
    TZqPenStyles lbStyle;
    int32_t cap, join;
  };
  const TCase cases[] = {
      {0x101, zqps_Solid, 1, 0},  // the dash style goes with the cap bits
      {2, zqps_Dot, 0, 0},
      {5, zqps_Null, 0, 0},
      {6, zqps_InsideFrame, 0, 0},
      {7, zqps_Solid, 0, 0},
      {0x200, zqps_Solid, 2, 0},
      {0x1000, zqps_Solid, 0, 2},
      {0x2000, zqps_Solid, 0, 1},
      {0x3300, zqps_Solid, 1, 2},
      {-1, zqps_Solid, 1, 2},  // negative styles are solid too
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.style);
    TRecordingDevice device;
    const int32_t index = device.CreatePen(c.style, 3, 0x112233);
    const auto& pen = dynamic_cast<TZqDvPen&>(*device.GDIObjects().GetObjects(index));
    EXPECT_EQ(pen.Data.lbStyle, c.lbStyle);
    EXPECT_EQ(pen.Data.lbCap, c.cap);
    EXPECT_EQ(pen.Data.fPenJoin, c.join);
    EXPECT_EQ(pen.Data.Width, 3);
    EXPECT_EQ(pen.Data.lcColor, 0x112233);
  }
}

TEST(GenDCObjects, BrushStylesAndSolidHatches) {
  struct TCase {
    int32_t style;
    TColor color;
    uint32_t hatch;
    bool hatchSolid;
    TZqBrushStyles lbStyle;
    TColor lbColor;
    uint32_t lbHatch;
  };
  const TCase cases[] = {
      {2, 0xFF, 0, true, zqbsHatched, 0xFF, 0},
      {2, 0xFF, 3, true, zqbs_Solid, 0, 0},
      {2, 0xFF, 3, false, zqbsHatched, 0xFF, 3},
      {4, 0xFF, 0, false, zqbsHatched, 0xFF, 2},
      {4, 0xFF, 0, true, zqbs_Solid, 0, 0},
      {0, 0xFF, 7, true, zqbs_Solid, 0xFF, 7},  // a solid brush keeps its colour
      {1, 0xFF, 0, false, zqbs_Null, 0xFF, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.style * 100 + c.hatch);
    TRecordingDevice device;
    if (c.hatchSolid) device.SetDeviceModes(device.DeviceModes() + TZqDevModes{zqHatchBrushIsSolid});
    const int32_t index = device.CreateBrushIndirect(c.style, c.color, c.hatch);
    const auto& brush = dynamic_cast<TZqDvBrush&>(*device.GDIObjects().GetObjects(index));
    EXPECT_EQ(brush.Data.lbStyle, c.lbStyle);
    EXPECT_EQ(brush.Data.lbColor, c.lbColor);
    EXPECT_EQ(brush.Data.lbHatch, c.lbHatch);
  }
}

TEST(GenDCObjects, ImageTransparentBrushesAndPalettes) {
  TRecordingDevice device;
  auto brush = [&](int32_t i) {
    return dynamic_cast<TZqDvBrush&>(*device.GDIObjects().GetObjects(i)).Data;
  };
  const TZqBushData image = brush(device.CreateBrushImage(9, 0x00FF00));
  EXPECT_EQ(image.lbStyle, zqbs_Image);
  EXPECT_EQ(image.lbHatch, 9u);
  const uint8_t half[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
  EXPECT_EQ(brush(device.CreateTransparentBrush(half, 0)).lbHatch, 127u);
  const TZqPalletteEntry entries[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  const int32_t index = device.CreatePalette(2, entries);
  const auto& palette = dynamic_cast<TZqDvPalette&>(*device.GDIObjects().GetObjects(index));
  EXPECT_EQ(palette.Count, 2);
  EXPECT_EQ(palette.Colors[1].peGreen, 5);
  EXPECT_EQ(device.SelectPalette(index), 0);
  EXPECT_EQ(device.DCData()->fPalette, index);
  EXPECT_EQ(device.SelectPalette(5), index);  // a brush is no palette
  EXPECT_EQ(device.DCData()->fPalette, index);
}

TEST(GenDCObjects, FontsNormaliseEscapementAndReadTheirName) {
  struct TCase {
    int32_t escapement, stored;
  };
  const TCase cases[] = {{-900, 2700}, {7200, 0}, {3599, 3599}, {-3601, 3599}};
  TRecordingDevice device;
  for (const TCase& c : cases) {
    LOGFONTW lf{};
    lf.lfEscapement = c.escapement;
    const int32_t index = device.CreateFontIndirect(&lf);
    EXPECT_EQ(dynamic_cast<TZqDvFont&>(*device.GDIObjects().GetObjects(index)).Data.lfEscapement,
              c.stored);
  }
  // A face name filling the whole field is read to the field's end.
  LOGFONTW full{};
  for (char16_t& ch : full.lfFaceName) ch = u'x';
  const int32_t index = device.CreateFontIndirect(&full);
  auto& font = dynamic_cast<TZqDvFont&>(*device.GDIObjects().GetObjects(index));
  EXPECT_EQ(font.Name, std::u16string(32, u'x'));
  device.SelectObject(index);
  EXPECT_EQ(std::u16string(device.DCData()->fFontData.lfFaceName), std::u16string(31, u'x'));
  EXPECT_EQ(device.DCData()->faFontName, std::u16string(32, u'x'));
}

TEST(GenDCObjects, Selection) {
  TRecordingDevice device;
  // The null object and missing indexes change nothing.
  EXPECT_EQ(device.SelectObject(0), 0);
  EXPECT_EQ(device.SelectObject(99), 0);
  EXPECT_EQ(device.SelectObject(-1), 0);
  EXPECT_TRUE(device.Calls.empty());

  LOGFONTW lf{};
  lf.lfHeight = -24;
  lf.lfEscapement = 900;
  const int32_t font = device.CreateFontIndirect(&lf);
  device.Stack().World();
  device.Stack().TextWorld();
  device.FNeedTextWorld = false;
  EXPECT_EQ(device.SelectObject(font), 0);
  TZqDCStackVar& s = *device.DCData();
  EXPECT_EQ(s.fFont, font);
  EXPECT_EQ(s.faFontName, u"Arial");  // an empty name becomes Arial
  EXPECT_EQ(s.fFontData.lfHeight, -24);
  EXPECT_TRUE(s.fTextWorldDirty);
  EXPECT_TRUE(device.FNeedTextWorld);
  EXPECT_TRUE(device.Has("CheckFont"));

  const int32_t pen = device.CreatePen(1, 4, 0xFF);
  device.WrittenData()->fPenIsNew = false;
  device.FHasToPos = true;
  device.SelectObject(pen);
  EXPECT_EQ(s.fPenData.lbStyle, zqps_Dash);
  EXPECT_FALSE(device.FHasToPos);
  EXPECT_TRUE(device.WrittenData()->fPenIsNew);
  EXPECT_EQ(device.SelectObject(8), pen);  // the black stock pen
  EXPECT_EQ(s.fPen, 8);

  EXPECT_EQ(device.SelectObject(5), 0);
  EXPECT_EQ(s.fBrushData.lbColor, 0);
  EXPECT_EQ(device.SelectObject(1), 5);
  EXPECT_EQ(s.fBrushData.lbColor, 0xFFFFFF);
}

TEST(GenDCObjects, Descriptions) {
  TRecordingDevice device;
  std::string s;
  device.GDIObjects().GetObjects(device.CreatePen(0, 2, 0xFF))->DebugText(s);
  EXPECT_EQ(s, "TZqDvPen[1] style:0 color:clRed width:2");
  device.GDIObjects().GetObjects(device.CreateBrushIndirect(2, 0x123456, 3))->DebugText(s);
  EXPECT_EQ(s, "TZqDvBrush[2] style:2 hatch:3 color:$00123456");
  device.GDIObjects().GetObjects(10)->DebugText(s);
  EXPECT_EQ(s, "TZqDvFont[0] Arial height:-10");
}

}  // namespace
