/*
 * Checks the state a paint engine starts with, its small lookups and switches, and how it saves
 * and restores the state of a device context. Each test builds its own engine with a null
 * argument, so no setting passes from one test to the next. The two device context tests follow
 * the same path: prepare a context, call SaveDCState, disturb or draw, call RestoreDCState with
 * the same TZqDCState, then look at the result. The first reads the context back through GDI,
 * while the second closes a metafile, walks its raw records and finally runs an external converter
 * on it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqMetaCommands.h"
#include "source/model/ZqRTEPlatformDraw.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/paint/ZqRTFEnginePaint.h"

TEST(PaintEngineTest, CreationDefaults) {
  TZqRTFEnginePaint engine(nullptr);
  EXPECT_EQ(engine._SpeedReformatOffset, 2);
  EXPECT_EQ(engine._SpeedReformatCount, 4);
  EXPECT_EQ(engine._LocatePosition, -1);
  EXPECT_FALSE(engine._USEZQSAVEDC);
  EXPECT_FALSE(engine.FWin98);
  EXPECT_EQ(engine.FRTFEngineParams.Resizing, 100);
  EXPECT_EQ(engine.FSelectedPage, -1);
  EXPECT_EQ(engine.FEditOptions,
            (TZqEditOptions{zqTableResizing, zqTableColumnResizing, zqClearAttrOnStyleChange,
                            zqObjectMoving, zqObjectResizingWidth, zqObjectResizingHeight,
                            zqObjectResizingKeepRatio, zqObjectSelecting, zqObjectDeletion,
                            zqSpreadsheetCursorMovement, zqActivateUndo, zqActivateUndoHotkey,
                            zqMoveCPOnPageUpDown}));
  EXPECT_NE(engine.DoubleBuffer(), nullptr);
  EXPECT_EQ(engine.DeskColor(), clBtnShadow);
  EXPECT_EQ(engine.ColorGridLines, clBtnFace);
  EXPECT_EQ(engine.FHighLightColor, 0xF2BFB7);
  EXPECT_EQ(engine.FHighLightCellShading, 60);
  EXPECT_EQ(engine.DeskColorTo(), 0x1FFFFFFF);
  EXPECT_EQ(engine.FCurrentXPixelsPerInch, 600);
  EXPECT_EQ(engine._OverrideCharset, -1);
  EXPECT_EQ(engine.FViewOptions, TZqViewOptions{zqTraditionalMisspellMarkers});
  EXPECT_EQ(engine.FTextLoadFormat, u"AUTO");
}

// The name is compared as a whole and without regard to case, so a longer name that merely starts
// with a mapped one passes through unchanged.
TEST(PaintEngineTest, MapFontName) {
  TZqRTFEnginePaint engine(nullptr);
  EXPECT_EQ(engine.MapFontName(u"MS Sans Serif"), u"Arial");
  EXPECT_EQ(engine.MapFontName(u"ms sans SERIF"), u"Arial");
  EXPECT_EQ(engine.MapFontName(u"MS Sans Serif Bold"), u"MS Sans Serif Bold");
  EXPECT_EQ(engine.MapFontName(u"Tahoma"), u"Tahoma");
}

TEST(PaintEngineTest, PageSelectionAndDeskColours) {
  TZqRTFEnginePaint engine(nullptr);
  // Without a handler no page counts as selected; once one is set, its reference parameter decides
  // the answer for each page.
  EXPECT_FALSE(engine.IsPageSelected(0));
  engine.OnGetPageIsSelected = [](TObject*, int32_t page, bool& selected) { selected = page == 2; };
  EXPECT_TRUE(engine.IsPageSelected(2));
  EXPECT_FALSE(engine.IsPageSelected(1));

  engine.SetDeskColor(0x123456);
  engine.SetDeskColorTo(0x654321);
  EXPECT_EQ(engine.DeskColorTo(), 0x654321);
  // With page shading on, the two colours set above no longer read back: the end colour is
  // 0x1FFFFFFF again, as after creation, and the desk colour is the value PaintPageShadow returns.
  engine.SetViewOptionsEx(TZqViewOptionsEx{zqPaintPageShade});
  EXPECT_EQ(engine.DeskColorTo(), 0x1FFFFFFF);
  EXPECT_EQ(engine.DeskColor(), PaintPageShadow(nullptr, RECT{}, false, nullptr, false));
}

TEST(PaintEngineTest, RightToLeftSwitchLivesInTheDocument) {
  TZqRTFEnginePaint engine(nullptr);
  EXPECT_FALSE(engine._RTLSupport());
  engine.Set_RTLSupport(true);
  EXPECT_TRUE(engine._RTLSupport());
  EXPECT_NE(engine.RTFData()->FormatOptions() & zqWriteRightToLeft, 0u);
  engine.Set_RTLSupport(false);
  EXPECT_FALSE(engine._RTLSupport());
}

TEST(PaintEngineTest, DeviceContextStateRoundTrip) {
  TZqRTFEnginePaint engine(nullptr);
  // The bitmap gives the memory context its 40 by 30 surface, which is the clip box expected once
  // no clip region is left.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(40, 30, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);

  // Without a clip region nothing is clipped afterwards.
  TZqDCState plain;
  engine.SaveDCState(dc, plain);
  // The mapping mode has to come first, because GDI ignores the extent calls while the context is
  // still in MM_TEXT.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 10, 10, nullptr);
  SetViewportExtEx(dc, 20, 20, nullptr);
  SetWindowOrgEx(dc, 3, 4, nullptr);
  SetViewportOrgEx(dc, 5, 6, nullptr);
  SetTextAlign(dc, TA_BASELINE);
  IntersectClipRect(dc, 0, 0, 5, 5);
  engine.RestoreDCState(dc, plain);
  EXPECT_EQ(GetMapMode(dc), plain.MapMode);
  EXPECT_EQ(GetTextAlign(dc), plain.TextAlign);
  POINT org{};
  GetWindowOrgEx(dc, &org);
  EXPECT_EQ(org.x, 0);
  GetViewportOrgEx(dc, &org);
  EXPECT_EQ(org.y, 0);
  // GetClipRgn needs an existing region to copy into, and returns 0 when the context has no clip
  // region, 1 when it has one.
  HRGN probe = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(GetClipRgn(dc, probe), 0);
  DeleteObject(probe);
  RECT box{};
  GetClipBox(dc, &box);
  EXPECT_EQ(box, (RECT{0, 0, 40, 30}));

  // A clip rectangle comes back.
  IntersectClipRect(dc, 2, 3, 20, 25);
  TZqDCState clipped;
  engine.SaveDCState(dc, clipped);
  // Dropping the region here means that only RestoreDCState can bring the rectangle back.
  SelectClipRgn(dc, nullptr);
  engine.RestoreDCState(dc, clipped);
  GetClipBox(dc, &box);
  EXPECT_EQ(box, (RECT{2, 3, 20, 25}));

  // GDI does not delete a bitmap that is still selected into a context, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(PaintEngineTest, DeviceContextStateRecordsGoIntoMetafiles) {
  TZqRTFEnginePaint engine(nullptr);
  const std::string dir = testing::TempDir();
  const std::string emf = dir + "paint_dc_state.emf";
  const std::string svg = dir + "paint_dc_state.svg";
  const RECT frame{0, 0, 5000, 5000};
  HDC dc = CreateEnhMetaFileW(nullptr, Utf8Decode(emf).c_str(), &frame, nullptr);
  ASSERT_NE(dc, nullptr);
  IntersectClipRect(dc, 5, 6, 70, 80);
  TZqDCState state;
  engine.SaveDCState(dc, state);
  Rectangle(dc, 10, 10, 60, 60);
  engine.RestoreDCState(dc, state);
  // Closing ends the recording and the life of dc; from here the unique_ptr owns the metafile and
  // its bytes.
  std::unique_ptr<TEnhMetaFile> metafile(CloseEnhMetaFile(dc));
  ASSERT_NE(metafile, nullptr);

  std::vector<TZqMetaRecord> records;
  const std::span<const uint8_t> data = metafile->Data();
  // Each metafile record starts with a 4-byte type and a 4-byte size that counts the whole record,
  // so adding the size leads to the next one. The subtraction cannot wrap, since at never passes
  // the end.
  for (size_t at = 0; data.size() - at >= 8;) {
    uint32_t type = 0;
    uint32_t size = 0;
    std::memcpy(&type, data.data() + at, 4);
    std::memcpy(&size, data.data() + at + 4, 4);
    // A size below 8 could keep the loop on the same spot, and one beyond the remaining bytes
    // would lead out of the data.
    if (size < 8 || size > data.size() - at) break;
    // A comment record holds its byte count at offset 8 and its payload from offset 12, so a
    // record of 32 bytes can carry at most 20.
    if (type == EMR_GDICOMMENT && size >= 12) {
      uint32_t count = 0;
      std::memcpy(&count, data.data() + at + 8, 4);
      if (count <= size - 12) records.push_back(ZqParseMetaRecord(data.data() + at + 12, count));
    }
    at += size;
  }
  // Saving and restoring leave one comment each, 520 and then 521, both carrying the clip box that
  // was saved.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].command, 520);
  EXPECT_EQ(records[1].command, 521);
  EXPECT_EQ(records[0].rect, state.ClipBox);
  EXPECT_EQ(records[1].rect, state.ClipBox);

  ASSERT_EQ(std::system("command -v emf2svg-conv > /dev/null 2>&1"), 0)
      << "emf2svg-conv is needed (scripts/install-deps.sh)";
  const std::string command = "emf2svg-conv -i '" + emf + "' -o '" + svg + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream out(svg);
  const std::string text((std::istreambuf_iterator<char>(out)), {});
  EXPECT_NE(text.find("<svg"), std::string::npos);
  std::remove(emf.c_str());
  std::remove(svg.c_str());
}
