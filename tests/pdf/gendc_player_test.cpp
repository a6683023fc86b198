// The metafile player: recorded metafiles replay into the expected calls,
// the picture is fitted to its target, and the player's own rules (object
// indexes, the clip look-ahead, gradients, errors) hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "pdf/ZqGenDC.h"
#include "platform/rtl/exceptions.h"
#include "tests/pdf/emf_fixtures.h"
#include "tests/pdf/emf_handmade.h"
#include "tests/pdf/recording_device.h"

namespace {

using Calls = std::vector<std::string>;

// Hands over the whole buffer with its own length as the size, so a damaged or shortened vector
// reaches the player just as the test made it. The false asks for a full play instead of the page
// alone. The result is dropped; tests that check it call PlayEnhMetaFile themselves.
void Play(TZqGenericDevice& device, const std::vector<uint8_t>& emf, int32_t X = 0,
          int32_t Y = 0, int32_t W = 0, int32_t H = 0) {
  device.PlayEnhMetaFile(emf.data(), static_cast<int32_t>(emf.size()), X, Y, W, H, false, 0, 0);
}

// Without the page calls around a play.
Calls Inner(const TRecordingDevice& device) {
  Calls out;
  for (const std::string& c : device.Calls) {
    // rfind with position 0 tests for a prefix, because StartPage and EndPage carry arguments that
    // vary; Finish has none and is compared whole. A test that cares about these calls looks at
    // device.Calls instead.
    if (c.rfind("StartPage", 0) == 0 || c == "Finish" || c.rfind("EndPage", 0) == 0) continue;
    out.push_back(c);
  }
  return out;
}

TEST(GenDCPlayer, LinesIn16And32Bits) {
  TRecordingDevice device;
  Play(device, emf_fixtures::Lines());
  // 40000 and 70000 do not fit a signed 16-bit coordinate (at most 32767), so those calls can come
  // only from the 32-bit form of a record. Both forms have to arrive in the same shape, with
  // nothing cut off.
  EXPECT_EQ(device.Calls, (Calls{
                              "StartPage(800,600,96,96)",
                              "MoveToEx(10,10)",
                              "LineTo(100,10)",
                              "Polyline(0,0 10,10 20,0;0,1,1)",
                              "Polyline(0,0 40000,10 20,70000;0,1,1)",
                              "PolyBezier(0,0 5,10 15,10 20,0;0)",
                              "PolyBezier(0,0 50000,10 15,10 20,0;0)",
                              "Polyline(5,5 6,6;1,1,1)",
                              "PolyBezier(7,7 8,8 9,9;1)",
                              "Polyline(5,5 -40000,6;1,1,1)",
                              "Polygon(0,0 10,10 20,0)",
                              "Polygon(0,0 40000,10 20,70000)",
                              "Finish",
                              "EndPage(1)",
                          }));
  EXPECT_FALSE(device.EMFErrorDuringCreation());
  // The last drawing call was a polygon, so the flag that the earlier LineTo raised must be down
  // again. AnAbortStopsBeforeTheNextRecord shows the opposite case, where the play stops right
  // after a line.
  EXPECT_FALSE(device.FLastWasLine);
}

TEST(GenDCPlayer, PolyPolygonsInsideAndOutsidePaths) {
  TRecordingDevice device;
  Play(device, emf_fixtures::Paths());
  EXPECT_EQ(Inner(device),
            (Calls{
                // outside a path, black pen: filled, then stroked and filled
                "BeginPath(2)", "Polygon(0,0 10,0 10,10)", "Polygon(20,20 30,20 30,30)", "EndPath",
                "StrokeAndFillPath(1,1)",
                // the null pen takes the process-wide mode
                "BeginPath(3)", "Polygon(0,0 10,0 10,10)", "Polygon(20,20 30,20 30,30)", "EndPath",
                "StrokeAndFillPath(1,1)",
                // 16 bits inside a path: the polygons join it
                "BeginPath(3)", "Polygon(0,0 10,0 10,10)", "Polygon(20,20 30,20 30,30)", "EndPath",
                "StrokeAndFillPath(0,1)",
                // 32 bits outside and inside a path
                "BeginPath(2)", "Polygon(0,0 70000,0 10,10)", "Polygon(20,20 30,20 30,30)",
                "EndPath", "StrokeAndFillPath(1,1)", "BeginPath(3)", "BeginPath(2)",
                "Polygon(0,0 70000,0 10,10)", "Polygon(20,20 30,20 30,30)", "CloseFigure",
                "EndPath", "CloseFigure", "EndPath", "StrokeAndFillPath(1,0)",
                // poly-polylines in 16 and 32 bits
                "BeginPath(1)", "Polyline(0,0 10,0;0,1,1)", "Polyline(10,10 20,20 30,20 30,30;0,1,1)",
                "EndPath", "StrokeAndFillPath(1,0)", "BeginPath(1)", "Polyline(0,0 70000,0;0,1,1)",
                "Polyline(10,10 20,20 30,20 30,30;0,1,1)", "EndPath", "StrokeAndFillPath(1,0)",
                // the path records
                "BeginPath(3)", "MoveToEx(1,1)", "LineTo(2,2)", "EndPath", "StrokeAndFillPath(1,1)",
                "BeginPath(3)", "LineTo(3,3)", "EndPath", "SelectClipPath(1)", "BeginPath(3)",
                "EndPath"}));
  // The list above holds eleven BeginPath and eleven EndPath calls, one pair of them nested in
  // another, so the level has to come back to zero.
  EXPECT_EQ(device.fPathLevel, 0);
}

// Writes down the mapping state at every rectangle.
class TStateProbe : public TRecordingDevice {
public:
  struct TState {
    int32_t Mode, ResX, ResY;
    bool BottomUp;
    // DeviceWorld is the device's base transform, World the one in effect at the rectangle, and
    // Saved the world transform kept in the DC state. They are held by value because the play goes
    // on changing the originals.
    TZqXFORM DeviceWorld, World, Saved;
    TZqPoint WindowExt, ViewportExt, WindowOrg, ViewportOrg;
    bool UseWorld;
  };
  std::vector<TState> States;
  // Takes a snapshot in place of drawing. The base is not called, so these rectangles do not show
  // up in Calls; the n-th rectangle of the fixture is States[n - 1].
  void Rectangle(int32_t, int32_t, int32_t, int32_t) override {
    TZqDCStack& st = Stack();
    const TZqDCStackVar& s = *DCData();
    States.push_back(TState{s.cMapMode, st.DeviceXRes(), st.DeviceYRes(), st.BottomUpY(),
                            st.FDeviceWorld, *st.World(), s.fWorld, s.cWindowExt, s.cViewPortExt,
                            s.cWindowOrg, s.cViewPortOrg, s.fUseWorld});
  }
};

TEST(GenDCPlayer, MappingModesWindowsViewportsAndWorlds) {
  TStateProbe device;
  Play(device, emf_fixtures::Mapping());
  // An assertion that stops the test, since the code below indexes States up to 13 without a
  // further check.
  ASSERT_EQ(device.States.size(), 14u);
  const long double scaleX = device.Stack().FDeviceScaleX;
  // Logical units per inch for mapping modes 1 to 8: pixels at 96 dpi, tenths and hundredths of a
  // millimetre (254, 2540), hundredths and thousandths of an inch (100, 1000), then twips (1440).
  // The two scalable modes, 7 and 8, are expected to use 1440 as well.
  const int32_t res[8] = {96, 254, 2540, 100, 1000, 1440, 1440, 1440};
  for (int mode = 1; mode <= 8; ++mode) {
    SCOPED_TRACE(mode);
    const TStateProbe::TState& s = device.States[static_cast<size_t>(mode - 1)];
    EXPECT_EQ(s.Mode, mode);
    EXPECT_EQ(s.ResX, res[mode - 1]);
    // The metric, English and twips modes have y growing upwards; text mode and the two scalable
    // modes have it growing downwards.
    EXPECT_EQ(s.BottomUp, mode >= 2 && mode <= 6);
    // One logical unit is 72 / res points, times the scale that fits the picture. In mode 2 that
    // is 72 / 254, about 0.283, before the scale.
    EXPECT_NEAR(s.DeviceWorld.eM11, 72.0 / res[mode - 1] * static_cast<double>(scaleX), 1e-6);
  }
  // Anisotropic with window 1000 x 1000 on viewport 500 x 250.
  const TStateProbe::TState& aniso = device.States[8];
  // The extents act on top of the base transform: 500 / 1000 halves the horizontal factor and 250
  // / 1000 quarters the vertical one.
  EXPECT_NEAR(aniso.World.eM11, aniso.DeviceWorld.eM11 / 2, 1e-6);
  EXPECT_NEAR(aniso.World.eM22, aniso.DeviceWorld.eM22 / 4, 1e-6);
  EXPECT_EQ(aniso.WindowOrg.X, 10);
  EXPECT_EQ(aniso.ViewportOrg.Y, 6);
  // Saved twice, then restored two levels.
  EXPECT_EQ(device.States[9].Mode, 2);
  EXPECT_TRUE(device.States[9].BottomUp);
  // Mode 8 and the window extent of 1000 belong to the outer saved state. Going back one level too
  // few would not bring them back together.
  EXPECT_EQ(device.States[10].Mode, 8);
  EXPECT_EQ(device.States[10].WindowExt.X, 1000);
  EXPECT_FALSE(device.States[10].BottomUp);
  // Scaled extents.
  EXPECT_EQ(device.States[11].WindowExt.X, 500);
  EXPECT_EQ(device.States[11].WindowExt.Y, 750);
  EXPECT_EQ(device.States[11].ViewportExt.X, 1000);
  EXPECT_EQ(device.States[11].ViewportExt.Y, 250);
  // The shift applies before the world set earlier.
  EXPECT_TRUE(device.States[12].UseWorld);
  // The order shows in the offset: under a scale of 2, a shift of 10 that is applied first comes
  // out as 20, while one applied after the scale would stay 10.
  EXPECT_FLOAT_EQ(device.States[12].Saved.eDx, 20);
  EXPECT_FLOAT_EQ(device.States[12].Saved.eDy, 10);
  EXPECT_FLOAT_EQ(device.States[12].Saved.eM11, 2);
  EXPECT_FALSE(device.States[13].UseWorld);
  // The values of the play are given back.
  EXPECT_EQ(device.Stack().DeviceXRes(), 72);
  EXPECT_EQ(device.PageXResolution, 72);
}

TEST(GenDCPlayer, ClipRectanglesAndRegionsWithTheLookAhead) {
  TRecordingDevice device;
  Play(device, emf_fixtures::Clip());
  // The first argument is the GDI combine mode: 1 is RGN_AND, from an intersected rectangle, and 5
  // is RGN_COPY, from a region that replaces the clip. Each of the three saves has its restore.
  // The rectangle clip that follows Rectangle(2,2,5,5) works inside the save already open and gets
  // none of its own.
  EXPECT_EQ(Inner(device), (Calls{
                               "PSSaveState",
                               "SelectClipRGN(1,0,0,100,100,0)",
                               "Rectangle(1,1,5,5)",
                               "PSRestoreState",
                               "PSSaveState",
                               "SelectClipRGN(5,10,20,30,40,1;10,20,30,40)",
                               "Rectangle(2,2,5,5)",
                               "SelectClipRGN(1,1,1,50,50,0)",
                               "PSRestoreState",
                               "PSSaveState",
                               "SelectClipRGN(5,10,20,30,40,1;10,20,30,40)",
                               "PSRestoreState",
                           }));

  // A restore that leaves the level ends the look-ahead: no save.
  const std::vector<uint8_t> left = emf_fixtures::Record([](HDC dc) {
    SaveDC(dc);
    IntersectClipRect(dc, 1, 1, 50, 50);
    RestoreDC(dc, -1);
    HRGN region = CreateRectRgn(10, 20, 30, 40);
    // The DC keeps a copy of the region, so the handle can be deleted right away.
    ExtSelectClipRgn(dc, region, RGN_COPY);
    DeleteObject(region);
  });
  TRecordingDevice other;
  Play(other, left);
  EXPECT_EQ(Inner(other), (Calls{"SelectClipRGN(1,1,1,50,50,0)",
                                 "SelectClipRGN(5,10,20,30,40,1;10,20,30,40)"}));

  // Without clip support the clip records pass nothing on.
  TRecordingDevice none;
  // An empty mode set takes clip support away. The saves and restores must vanish along with the
  // clips, while the drawing between them still arrives.
  none.SetDeviceModes(TZqDevModes{});
  Play(none, emf_fixtures::Clip());
  EXPECT_EQ(Inner(none), (Calls{"Rectangle(1,1,5,5)", "Rectangle(2,2,5,5)"}));
}

TEST(GenDCPlayer, TextIn16And8BitsWithAdvances) {
  TRecordingDevice device;
  Play(device, emf_fixtures::Text());
  // Option 2 in the first call is ETO_OPAQUE, which is why its rectangle is filled in. W and A
  // tell whether the wide or the 8-bit text pointer was used, and the last group holds the
  // advances, one for each character.
  EXPECT_EQ(Inner(device), (Calls{"CheckFont", "ExtTextOut(20,30,2,1,2,300,40;Hi;W;7 8)",
                                  "CheckFont", "ExtTextOut(40,50,0,0,0,0,0;abc;A;4 5 6)"}));
  const TZqDCStackVar& s = *device.DCData();
  EXPECT_EQ(s.fSetTextAlign, (TZqTextAlign{zqal_BASELINE, zqal_CENTER}));
  // Colours are COLORREF values with red in the lowest byte, so 0x030201 is red 1, green 2, blue
  // 3.
  EXPECT_EQ(s.fTextColor, 0x030201);
  EXPECT_EQ(s.fBKColor, 0x060504);
  EXPECT_FALSE(s.fOpaque);
  // The font of the text was Times New Roman, turned by 90 degrees.
  bool found = false;
  // A fresh device already holds eleven entries, 0 to 10, so what the play created starts at 11.
  // The cast yields null for entries of another kind, and the loop steps over them.
  for (int32_t i = 11; i < device.GDIObjects().Count(); ++i) {
    if (auto* f = dynamic_cast<TZqDvFont*>(device.GDIObjects().GetObjects(i))) {
      EXPECT_EQ(f->Name, u"Times New Roman");
      // Escapement is counted in tenths of a degree, so 900 is a quarter turn.
      EXPECT_EQ(f->Data.lfEscapement, 900);
      found = true;
    }
  }
  // Without this the test would also pass if no font had been created, because the checks in the
  // loop would not run.
  EXPECT_TRUE(found);
}

// Text records that continue one another on a line reach the device in one
// call, each record given out in the colour it was drawn in; a change of
// line, of colour or of background, or any other record ends the run.
TEST(GenDCPlayer, TextThatContinuesALineIsJoined) {
  struct TJoinDevice : TRecordingDevice {
    // Notes the join first and then lets the base do its work, which gives the pieces out one by
    // one through ExtTextOut. That is why Joined stands before its three text calls in the
    // expected list.
    void ExtTextOutJoined(int32_t X, int32_t Y, const char16_t* p, int32_t n, const int32_t* dx,
                          const std::vector<TZqTextPiece>& pieces) override {
      std::string s = "Joined(" + std::to_string(X) + "," + std::to_string(Y);
      // Start is the offset of a piece in the joined text: "ab" begins at 0, " cd" at 2 and "e" at
      // 5.
      for (const TZqTextPiece& piece : pieces) s += ";" + std::to_string(piece.Start);
      Calls.push_back(s + ")");
      TRecordingDevice::ExtTextOutJoined(X, Y, p, n, dx, pieces);
    }
    void ExtTextOut(int32_t X, int32_t Y, uint32_t option, TZqRect& r, const char16_t* p,
                    const char* ps, int32_t n, const int32_t* dx) override {
      TRecordingDevice::ExtTextOut(X, Y, option, r, p, ps, n, dx);
      // Adds the text colour in force at the moment of the call. It must follow the base call,
      // which appends the entry that is changed here.
      Calls.back() += "#" + std::to_string(DCData()->fTextColor);
    }
  };
  const std::vector<uint8_t> emf = emf_fixtures::Record([](HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    // The advances decide where a run may continue. "ab" starts at 10 and is 5 + 6 wide, so the
    // next text must start at 21; three advances of 4 lead to 33, and 7 more to 40.
    const int ab[2] = {5, 6}, blank[3] = {4, 4, 4}, one[1] = {7};
    ExtTextOutW(dc, 10, 20, 0, nullptr, u"ab", 2, ab);
    SetTextColor(dc, RGB(0, 0, 9));  // and back: the state is the same
    SetTextColor(dc, 0);
    ExtTextOutW(dc, 21, 20, 0, nullptr, u" cd", 3, blank);
    ExtTextOutW(dc, 33, 20, 0, nullptr, u"e", 1, one);
    SetTextColor(dc, RGB(0, 0, 7));
    // It starts exactly where "e" ends, at 33 + 7 = 40, so the colour alone keeps it out of the
    // run.
    ExtTextOutW(dc, 40, 20, 0, nullptr, u"f", 1, one);  // another colour
    ExtTextOutW(dc, 47, 21, 0, nullptr, u"g", 1, one);  // another line
    // "g" ends at 47 + 7 = 54, so a start at 50 does not continue it even though line and colour
    // agree.
    ExtTextOutW(dc, 50, 21, 0, nullptr, u"h", 1, one);  // not where g ends
    // Text may be held back until the player knows whether the run goes on. This change must not
    // reach "h", which is still expected in the colour it was drawn in.
    SetTextColor(dc, RGB(0, 0, 8));                     // after the text, before a shape
    Rectangle(dc, 1, 1, 5, 5);
    ExtTextOutW(dc, 57, 21, 0, nullptr, u"i", 1, one);
    SetBkMode(dc, OPAQUE);
    // "i" ends at 57 + 7 = 64 on the same line and in the same colour, which leaves the background
    // mode as the one difference.
    ExtTextOutW(dc, 64, 21, 0, nullptr, u"j", 1, one);  // on an opaque background
    SetBkMode(dc, TRANSPARENT);
    const wchar_t kana[1] = {0x30A2};
    ExtTextOutW(dc, 71, 21, 0, nullptr, reinterpret_cast<const char16_t*>(kana), 1, one);
  });
  TJoinDevice device;
  Play(device, emf);
  // Only the first three records make a run, so there is a single Joined entry; a record that
  // stands alone goes straight to ExtTextOut. The colours are COLORREF numbers: 458752 is 7 *
  // 65536, blue 7, and 524288 is 8 * 65536, blue 8.
  EXPECT_EQ(Inner(device), (Calls{"Joined(10,20;0;2;5)", "ExtTextOut(10,20,0,0,0,0,0;ab;W;5 6)#0",
                                  "ExtTextOut(21,20,0,0,0,0,0; cd;W;4 4 4)#0",
                                  "ExtTextOut(33,20,0,0,0,0,0;e;W;7)#0",
                                  "ExtTextOut(40,20,0,0,0,0,0;f;W;7)#458752",
                                  "ExtTextOut(47,21,0,0,0,0,0;g;W;7)#458752",
                                  "ExtTextOut(50,21,0,0,0,0,0;h;W;7)#458752",
                                  "Rectangle(1,1,5,5)",
                                  "ExtTextOut(57,21,0,0,0,0,0;i;W;7)#524288",
                                  "ExtTextOut(64,21,0,0,0,0,0;j;W;7)#524288",
                                  // Drawn from a fallback font, on the baseline.
                                  "CheckFont", "ExtTextOut(71,34,0,0,0,0,0;?;W;7)#524288",
                                  "CheckFont"}));
  // The state after the play is the one the records left.
  EXPECT_EQ(device.DCData()->fTextColor, RGB(0, 0, 8));
  EXPECT_FALSE(device.DCData()->fOpaque);
}

TEST(GenDCPlayer, BlitsDibRecordsAndPatternBrushes) {
  TRecordingDevice device;
  Play(device, emf_fixtures::Bitmaps());
  // The large numbers are raster operations: 13369376 is 0x00CC0020, SRCCOPY, and 15728673 is
  // 0x00F00021, PATCOPY. The PATCOPY blit has no source bitmap and so arrives as BitBlt instead of
  // StretchDIBits.
  EXPECT_EQ(Inner(device),
            (Calls{
                "StretchDIBits(10,20,30,40,0,0,2,2,0,13369376,0;2,2,24)",
                "BitBlt(10,10,20,20,15728673)",
                "StretchDIBits(50,60,4,4,0,0,4,4,777,13369376,0;4,4,24)",
                "StretchDIBits(70,80,8,8,0,0,4,4,777,13369376,0;4,4,24)",
                // the source size of a blend is the record's bounds (inclusive)
                "StretchDIBits(90,100,4,4,0,0,3,3,777,8388608,1;4,4,24)",
                "StretchDIBits(110,120,4,4,0,0,4,4,0,16777215,0;4,4,24;transparent)",
                "PSStretchDIBits(0,30,30,60,60,0,0,2,2,0,6,2,2,1)",
                "Rectangle(0,0,8,8)",
                "Rectangle(0,0,9,9)",
            }));
  // Transparency was switched on for the transparent blit alone. Left on, it would punch holes in
  // later images; the colour itself may keep its last value.
  EXPECT_FALSE(device.TransparentBIT());
  EXPECT_EQ(device.TransparentBitColor(), 0xFFFFFF);
  EXPECT_EQ(device.LastBitsFirst, 0xFF);  // the white source of the last blit
  EXPECT_EQ(device.LastBitsLast, 0xFF);
  // The pattern became an image brush, the monochrome bitmap a black hatch.
  int32_t images = 0, hatches = 0;
  for (int32_t i = 11; i < device.GDIObjects().Count(); ++i) {
    if (auto* b = dynamic_cast<TZqDvBrush*>(device.GDIObjects().GetObjects(i))) {
      if (b->Data.lbStyle == zqbs_Image && b->Data.lbHatch == 5) ++images;
      if (b->Data.lbStyle == zqbsHatched && b->Data.lbHatch == 2 && b->Data.lbColor == 0) ++hatches;
    }
  }
  EXPECT_EQ(images, 1);
  EXPECT_EQ(hatches, 1);
  // An image the device refuses leaves the handle empty.
  TRecordingDevice refusing;
  // An image number of 0 is how this device refuses an image. No brush may then claim the image
  // style.
  refusing.ImageId = 0;
  Play(refusing, emf_fixtures::Bitmaps());
  for (int32_t i = 11; i < refusing.GDIObjects().Count(); ++i) {
    auto* b = dynamic_cast<TZqDvBrush*>(refusing.GDIObjects().GetObjects(i));
    EXPECT_TRUE(b == nullptr || b->Data.lbStyle != zqbs_Image);
  }
  // A blit whose bitmap the device refuses costs only that blit; a DIB
  // record it refuses ends the play.
  const std::vector<uint8_t> blit = emf_fixtures::Record([](HDC dc) {
    HDC memory = CreateCompatibleDC(nullptr);
    // The bits are left unset, since the test asks only whether the play survives the blit.
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 24, nullptr);
    SelectObject(memory, bitmap);
    BitBlt(dc, 50, 60, 4, 4, memory, 0, 0, SRCCOPY);
    // This line after the blit is the evidence: it reaches the device only if the play went on.
    LineTo(dc, 1, 1);
    // The DC has to go first, because GDI does not delete a bitmap that is still selected into
    // one.
    DeleteDC(memory);
    DeleteObject(bitmap);
  });
  TRecordingDevice throwing;
  throwing.ThrowOnStretch = true;
  Play(throwing, blit);
  EXPECT_TRUE(throwing.Has("LineTo(1,1)"));
  EXPECT_THROW(Play(throwing, emf_fixtures::Bitmaps()), Exception);
}

TEST(GenDCPlayer, CommentsGradientsStockAndDeletedObjects) {
  TRecordingDevice device;
  Play(device, emf_fixtures::Misc());
  // Without zqDetailedGradients the gradient shrinks to one FillRect in a middle colour: 7F0080
  // has blue 7F and red 80, halfway between pure red and pure blue. The pixel colour 197121 is
  // 0x030201.
  EXPECT_EQ(Inner(device), (Calls{
                               "GDIComment(5:hello)",
                               "FillRect(10,20,100,50,7F0080)",
                               "Rectangle(0,0,1,1)",
                               "LineTo(5,5)",
                               "SetPixelV(3,4,197121)",
                               "Ellipse(1,2,3,4,1)",
                               "RoundRect(1,2,30,40,5,6)",
                               "Ellipse(1,2,30,40,0)",
                               "Arc(1,2,30,40,5,6,7,8,0)",
                               "Arc(1,2,30,40,5,6,7,8,1)",
                               "Chord(1,2,30,40,5,6,7,8)",
                               "Pie(1,2,30,40,5,6,7,8)",
                               "AngleArc(50,60,10,30,90)",
                               "PaintRgnData(48)",
                           }));
  const TZqDCStackVar& s = *device.DCData();
  EXPECT_EQ(s.fBrush, 5);  // $80000004, the black stock brush
  EXPECT_EQ(s.fBrushData.lbColor, 0);
  // Stock objects sit one place above their GDI number: the black pen is number 7 and has index 8,
  // just as the black brush, number 4, has index 5.
  EXPECT_EQ(s.fPen, 8);
  EXPECT_TRUE(s.fArcDirectionClockWise);
  EXPECT_FLOAT_EQ(s.fPenMiterLimit, 4);
  EXPECT_TRUE(s.fPolyFillWinding);
  EXPECT_EQ(s.fROP2, 7u);
  EXPECT_EQ(s.fBrushOrgX, 3);
  // The deleted pen stays in the table.
  auto* pen = dynamic_cast<TZqDvPen*>(device.GDIObjects().GetObjects(11));
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(pen->Data.lbStyle, zqps_Dash);
  EXPECT_EQ(pen->Data.lcColor, 0xFF);
}

TEST(GenDCPlayer, GradientThroughABitmap) {
  TRecordingDevice device;
  // The mode is added to the ones the device already has, so that only the handling of gradients
  // differs from the test above, which plays the same metafile.
  device.SetDeviceModes(device.DeviceModes() + TZqDevModes{zqDetailedGradients});
  // Raised beforehand, so that the check below shows the gradient itself clearing it.
  device.FNeedStrokeFill = true;
  Play(device, emf_fixtures::Misc());
  const Calls stretch = device.Only("StretchDIBits");
  ASSERT_EQ(stretch.size(), 1u);
  // Horizontal: one row as wide as the record's bounds (inclusive), at most
  // the gradient's width.
  EXPECT_EQ(stretch[0], "StretchDIBits(10,20,100,50,0,0,99,1,777,13369376,0;99,1,24)");
  EXPECT_FALSE(device.FNeedStrokeFill);
  EXPECT_TRUE(device.Only("FillRect").empty());
  // A 24-bit DIB stores blue first, so the first byte is the blue part of the leftmost pixel. It
  // is near 0 there but need not be exactly 0, hence the bound.
  EXPECT_LT(device.LastBitsFirst, 8);  // blue of the red end
}

TEST(GenDCPlayer, GradientRecordsOtherThanTwoVerticesAreIgnored) {
  TEmfRecordWriter w;
  const size_t start = w.Begin(EMR_GRADIENTFILL);
  w.PutRect({0, 0, 10, 10});
  // Three vertices and one mesh entry in mode 0, a horizontal rectangle gradient. The count of
  // vertices is what sets this record apart from one that is drawn.
  w.Put32(3);
  w.Put32(1);
  w.Put32(0);
  for (int i = 0; i < 3; ++i) {
    // Each vertex takes 16 bytes: x, y, and four 16-bit colour channels, written here as two zero
    // words.
    w.PutI32(i);
    w.PutI32(i);
    w.Put32(0);
    w.Put32(0);
  }
  // The mesh entry names vertices 0 and 1 as its corners. Both exist, so a bad index is not what
  // makes the player pass over the record.
  w.Put32(0);
  w.Put32(1);
  w.End(start);
  TRecordingDevice device;
  Play(device, handmade::Emf({w.Data()}));
  EXPECT_TRUE(Inner(device).empty());
  EXPECT_FALSE(device.EMFErrorDuringCreation());
}

TEST(GenDCPlayer, ObjectIndexes) {
  struct TCase {
    // With the high bit set this is a stock object number, otherwise a slot in the metafile's
    // handle table. 0x80000000 is stock object 0 and gives index 1.
    uint32_t index;
    // The expected index in the device's object table; 0 remains when the record names nothing
    // that can be selected.
    int32_t brush;
  };
  // Handle 1 holds a created brush (table index 11); nHandles is 2.
  const TCase cases[] = {{0x80000004, 5}, {0x80000012, 0}, {1, 11}, {2, 0}, {3, 0},
                         {65535, 0},      {0xFFFFFFFF, 0}, {0x80000000, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.index);
    TRecordingDevice device;
    // The table size of 2 leaves slot 0, which EMF reserves for the metafile itself, and slot 1.
    // Indexes 2 and 3 are therefore just past its end, and 65535 and 0xFFFFFFFF test the far
    // edges.
    Play(device, handmade::Emf({handmade::CreateBrush(1, 0x00FF00), handmade::Select(c.index)},
                               2));
    EXPECT_EQ(device.DCData()->fBrush, c.brush);
  }
  // A create record past the handle table makes no object.
  TRecordingDevice device;
  Play(device, handmade::Emf({handmade::CreateBrush(3, 0x00FF00)}, 2));
  // Eleven is the count of a fresh device, so nothing was added.
  EXPECT_EQ(device.GDIObjects().Count(), 11);
}

TEST(GenDCPlayer, CommentsLongerThanTheirRecordAreNotPassedOn) {
  TEmfRecordWriter w;
  size_t start = w.Begin(EMR_GDICOMMENT);
  // Claims 100 bytes of comment data where the record holds 4. Taking the claim at its word would
  // read past the record.
  w.Put32(100);
  w.PutBytes("abcd", 4);
  w.End(start);
  start = w.Begin(EMR_GDICOMMENT);
  // A well-formed comment follows, to show that the bad one is skipped alone and does not stop the
  // play.
  w.Put32(3);
  w.PutBytes("xyz", 3);
  w.End(start);
  TRecordingDevice device;
  Play(device, handmade::Emf({w.Data()}));
  EXPECT_EQ(Inner(device), (Calls{"GDIComment(3:xyz)"}));
}

TEST(GenDCPlayer, IgnoredRecordTypes) {
  std::vector<std::vector<uint8_t>> records;
  // 0 and 500 lie outside the record numbers that EMF defines, 1 to 122. They must be stepped over
  // by their size just like the known types that draw nothing.
  for (uint32_t type : {0u, 16u, 21u, 23u, 28u, 50u, 51u, 53u, 65u, 66u, 69u, 78u, 79u, 80u, 96u,
                        97u, 108u, 115u, 117u, 119u, 121u, 122u, 500u}) {
    records.push_back(handmade::Simple(type, {1, 2, 3}));
  }
  TRecordingDevice device;
  Play(device, handmade::Emf(records));
  EXPECT_TRUE(Inner(device).empty());
  EXPECT_FALSE(device.EMFErrorDuringCreation());
}

// ---- Geometry ----

TEST(GenDCPlayer, FitsThePictureToItsTarget) {
  const std::vector<uint8_t> emf = emf_fixtures::Lines();
  {
    // W and H of 0 take the frame: 800 x 600 at 96 dpi.
    TRecordingDevice device;
    Play(device, emf);
    EXPECT_EQ(device.Calls.front(), "StartPage(800,600,96,96)");
    int32_t pixels, millimeters;
    // Offsets into the EMF header: the reference device's size in pixels is at 72 and its size in
    // millimetres at 80, each as a width followed by a height. The widths are read here.
    std::memcpy(&pixels, emf.data() + 72, 4);
    std::memcpy(&millimeters, emf.data() + 80, 4);
    // Pixels per inch of the reference device. The quotient is narrowed to float before the
    // comparison, since the last digits would otherwise depend on the precision used.
    const double res = static_cast<float>(pixels / (millimeters / 25.4f));
    EXPECT_NEAR(static_cast<double>(device.Stack().FDeviceScaleX), res / 96, 1e-6);
  }
  {
    // 4 x 3 inches at 72 units per inch, placed at (72, 144).
    TRecordingDevice device;
    Play(device, emf, 72, 144, 288, 216);
    // 288 / 72 is 4 inches, or 384 pixels at 96 dpi; 216 / 72 is 3 inches, or 288 pixels.
    EXPECT_EQ(device.Calls.front(), "StartPage(384,288,96,96)");
    // Target width over frame width, both in hundredths of a millimetre: 4 inches are 10160, and
    // the frame's 800 pixels at 96 dpi are about 21167.
    EXPECT_NEAR(static_cast<double>(device.Stack().FDeviceScaleX), 10160.0 / 21167, 1e-9);
    EXPECT_EQ(device.Stack().DeviceXOff, 0);  // given back after the play
  }
  {
    // Only the page: no record, no end, and the offsets stay shifted.
    TRecordingDevice device;
    // The frame is in hundredths of a millimetre, so it starts one inch in from both edges and is
    // one inch in size. That gives a page of 96 x 96 pixels and offsets of 72 points.
    const std::vector<uint8_t> shifted = handmade::Emf({}, 1, {0, 0, 100, 100},
                                                        {2540, 2540, 5080, 5080});
    EXPECT_TRUE(device.PlayEnhMetaFile(shifted.data(), static_cast<int32_t>(shifted.size()), 0,
                                       0, 0, 0, true, 0, 0));
    EXPECT_EQ(device.Calls, (Calls{"StartPage(96,96,96,96)"}));
    EXPECT_EQ(device.Stack().DeviceXOff, -72);
    EXPECT_EQ(device.Stack().DeviceYOff, 72);
    EXPECT_EQ(device.Stack().DeviceXRes(), 72);  // the rest is given back
  }
  {
    // An incomplete header plays at 96 dpi with the bounds as target.
    TRecordingDevice device;
    const std::vector<uint8_t> bare = handmade::Emf({}, 1, {5, 6, 0, 50}, {0, 0, 0, 0}, {0, 0},
                                                    {0, 0});
    Play(device, bare);
    // The size is plain right minus left and bottom minus top: 0 - 5 = -5 and 50 - 6 = 44. A
    // negative width is passed on as it is.
    EXPECT_EQ(device.Calls, (Calls{"StartPage(-5,44,96,96)", "Finish", "EndPage(1)"}));
  }
  {
    // A metafile whose frame is not used for scaling.
    TRecordingDevice device;
    device.MetaIsDOTNETEMF = true;
    Play(device, emf, 0, 0, 288, 216);
    // Scaled by the frame, this target would give 384 x 288, as in the second block; here the page
    // keeps the picture's own pixels.
    EXPECT_EQ(device.Calls.front(), "StartPage(800,600,96,96)");
  }
}

TEST(GenDCPlayer, NilBuffersAndForeignDataRaiseOrDoNothing) {
  TRecordingDevice device;
  // A null buffer is turned down with false before the device is touched, whatever size is
  // claimed.
  EXPECT_FALSE(device.PlayEnhMetaFile(nullptr, 100, 0, 0, 0, 0, false, 0, 0));
  EXPECT_TRUE(device.Calls.empty());
  std::vector<uint8_t> emf = emf_fixtures::Lines();
  // Byte 40 is the first of the header's four-byte signature.
  emf[40] = 'X';
  try {
    Play(device, emf);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "This is not a valid EMF-File");
  }
  // The signature is tested before the page is opened, so no half-open page is left behind.
  EXPECT_TRUE(device.Calls.empty());
  EXPECT_EQ(device.Stack().DeviceXRes(), 72);
}

TEST(GenDCPlayer, OneRecordPlaysNothingButOpensAndClosesThePage) {
  TRecordingDevice device;
  device.OpenPage = false;
  std::vector<uint8_t> emf = emf_fixtures::Lines();
  const uint32_t one = 1;
  // Offset 52 holds the header's record count. A count of 1 covers the header record alone, so
  // nothing is drawn although the other records are still in the buffer.
  std::memcpy(emf.data() + 52, &one, 4);
  EXPECT_FALSE(device.PlayEnhMetaFile(emf.data(), static_cast<int32_t>(emf.size()), 0, 0, 0, 0,
                                      false, 0, 0));
  // EndPage receives 0 because OpenPage was switched off above; the other tests show 1.
  EXPECT_EQ(device.Calls, (Calls{"StartPage(800,600,96,96)", "Finish", "EndPage(0)"}));
}

TEST(GenDCPlayer, AnAbortStopsBeforeTheNextRecord) {
  class TAborting : public TRecordingDevice {
  public:
    void LineTo(int32_t X, int32_t Y) override {
      TRecordingDevice::LineTo(X, Y);
      // Set while a record is being played, so that record still completes. The page is closed in
      // the normal way afterwards.
      SetAbortTask(true);
    }
  } device;
  Play(device, emf_fixtures::Lines());
  EXPECT_EQ(device.Calls, (Calls{"StartPage(800,600,96,96)", "MoveToEx(10,10)", "LineTo(100,10)",
                                 "Finish", "EndPage(1)"}));
  EXPECT_TRUE(device.FLastWasLine);
}

TEST(GenDCPlayer, AZeroScaleDenominatorEndsThePlay) {
  TEmfRecordWriter w;
  const size_t start = w.Begin(EMR_SCALEWINDOWEXTEX);
  // The order is x numerator, x denominator, y numerator, y denominator, so the zero is the
  // divisor for x.
  for (int32_t v : {1, 0, 1, 1}) w.PutI32(v);
  w.End(start);
  TRecordingDevice device;
  device.Stack().DeviceXOff = 9;
  EXPECT_THROW(Play(device, handmade::Emf({handmade::Simple(EMR_LINETO, {1, 1}), w.Data(),
                                           handmade::Simple(EMR_LINETO, {2, 2})})),
               EZeroDivide);
  // The line before the bad record was drawn and the one after it was not. The exception also
  // skips Finish and EndPage, so the caller is left with an open page.
  EXPECT_EQ(device.Calls, (Calls{"StartPage(100,100,96,96)", "LineTo(1,1)"}));
  EXPECT_EQ(device.Stack().DeviceXRes(), 72);  // the play's own values are given back
  EXPECT_EQ(device.PageXResolution, 72);
}

TEST(GenDCPlayer, DebugCopies) {
  // The process id keeps test runs that go on at the same time out of each other's folders.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("gendc_debug_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  TRecordingDevice device;
  // Neither the folder nor "sub" exists at this point, so the player has to create the whole path.
  device.EMFDebugPath = (folder / "sub").string();
  const std::vector<uint8_t> emf = emf_fixtures::Lines();
  Play(device, emf);
  std::vector<uint8_t> garbage{1, 2, 3};
  // Three bytes are no metafile and the play throws, yet the copy must already be on disk;
  // meta2.EMF is checked for this below.
  EXPECT_THROW(Play(device, garbage), Exception);  // copied before the test
  std::ifstream first(folder / "sub" / "meta1.EMF", std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(first), {}), emf);
  EXPECT_EQ(std::filesystem::file_size(folder / "sub" / "meta2.EMF"), 3u);
  EXPECT_EQ(device.EMFDebugCount, 2);
  std::filesystem::remove_all(folder);
}

// ---- Real metafiles ----

// Every fixture is a metafile another reader takes.
TEST(GenDCPlayer, FixturesAreMetafilesOtherReadersTake) {
  // A missing converter fails the test instead of skipping it, so the check cannot drop out
  // unnoticed.
  ASSERT_EQ(std::system("command -v emf2svg-conv > /dev/null 2>&1"), 0)
      << "emf2svg-conv is missing (scripts/install-deps.sh installs it)";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("gendc_svg_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (const auto& [name, bytes] : emf_fixtures::All()) {
    SCOPED_TRACE(name);
    const std::filesystem::path emf = folder / (name + ".emf");
    const std::filesystem::path svg = folder / (name + ".svg");
    // The temporary stream closes at the end of this statement, which puts the bytes on disk
    // before the converter opens the file.
    std::ofstream(emf, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string command =
        "emf2svg-conv -i '" + emf.string() + "' -o '" + svg.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream out(svg);
    const std::string text((std::istreambuf_iterator<char>(out)), {});
    EXPECT_NE(text.find("<svg"), std::string::npos);
  }
  std::filesystem::remove_all(folder);
}

// A metafile written by another program plays without damage.
TEST(GenDCPlayer, AForeignMetafilePlays) {
  bool any = false;
  for (const auto& entry : std::filesystem::directory_iterator(ZQ_TEST_DATA_DIR "/pdf")) {
    const std::string name = entry.path().filename().string();
    // ".lo.emf" has seven characters. The length is tested first because size() - 7 would wrap
    // around for a shorter name and make substr throw.
    if (name.size() < 7 || name.substr(name.size() - 7) != ".lo.emf") continue;
    SCOPED_TRACE(name);
    any = true;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    TRecordingDevice device;
    // 576 x 720 is 8 x 10 inches at 72 units per inch.
    Play(device, bytes, 0, 0, 576, 720);
    EXPECT_FALSE(device.EMFErrorDuringCreation());
    // The foreign picture's exact calls are not fixed here; a few calls besides those for the page
    // are enough to show that its records were played.
    EXPECT_GT(Inner(device).size(), 3u);
    EXPECT_EQ(device.Calls.back(), "EndPage(1)");
  }
  // Fails when the folder has no matching file, in which case the loop would have checked nothing.
  EXPECT_TRUE(any);
}

}  // namespace
