// The drawing device's state: the state stack and its transforms, mapping
// modes, text alignment, clipping, save and restore, path levels and the
// writer states.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "pdf/ZqGenDC.h"
#include "platform/rtl/exceptions.h"
#include "tests/pdf/recording_device.h"

namespace {

// Drives the generic drawing device and its state stack through a recording device and reads the
// result back from their public fields. Setters write to the top stack entry and mark it dirty.
// World() and TextWorld() then compose the transforms on demand, so a test has to call them before
// it checks a matrix. Tests that write entry fields directly set the dirty flag themselves. Apart
// from the default quick zoom level, which is shared by later devices and put back at the end,
// each test works on objects of its own.
TEST(GenDCStack, DataOnAnEmptyStackPushesADefaultEntry) {
  TZqDCStack stack;
  // Removing from an empty stack neither fails nor creates an entry. Only the later Data() call
  // does, and the new entry gets number 1.
  stack.Remove(5);
  EXPECT_EQ(stack.CurrentEntry(), nullptr);
  TZqDCStackVar* data = stack.Data();
  EXPECT_EQ(stack.CurrentNr(), 1);
  EXPECT_EQ(data->cMapMode, 1);
  EXPECT_EQ(data->faFontName, u"Arial");
  EXPECT_EQ(data->fFontData.lfHeight, 10);
  EXPECT_EQ(data->fBKColor, 0xFFFFFF);
  EXPECT_FLOAT_EQ(data->fPenMiterLimit, 10);
  EXPECT_TRUE(data->fWorldDirty);
}

// Remove(5) asks for more entries than there are. It takes entry 3 and then stops, because the
// break shields the entries below it; only RemoveBreak gets past it.
TEST(GenDCStack, RemoveStopsAtABreakEntry) {
  TRecordingDevice device;
  TZqDCStack& stack = device.Stack();
  stack.Clear();            // entry 1
  stack.AddBreak();         // entry 2, a break numbered 0
  stack.Add();              // entry 3
  ASSERT_EQ(stack.Depth(), 3);
  stack.Remove(5);
  EXPECT_EQ(stack.Depth(), 2);
  EXPECT_TRUE(stack.CurrentEntry()->FBreak);
  EXPECT_EQ(stack.CurrentNr(), 0);
  // Ending the sequence with writer states still open is refused.
  device.PushWrittenData();
  EXPECT_THROW(stack.RemoveBreak(), EAssertionFailed);
  device.PopWrittenData();
  stack.RemoveBreak();
  EXPECT_EQ(stack.Depth(), 1);
}

// AddBreak takes the writer states off the device, so the nested sequence starts with none, and
// RemoveBreak hands back the very same object, which is why addresses are compared. RemoveFrom(1)
// clears the entry above the break but leaves the break itself.
TEST(GenDCStack, BreakParksAndReturnsTheWriterStates) {
  TRecordingDevice device;
  device.PushWrittenData();
  TZqWriterStackVar* parked = device.FWrittenData;
  device.Stack().AddBreak();
  EXPECT_EQ(device.FWrittenData, nullptr);
  device.Stack().Add();
  device.Stack().RemoveFrom(1);
  EXPECT_TRUE(device.Stack().CurrentEntry()->FBreak);
  device.Stack().RemoveBreak();
  EXPECT_EQ(device.FWrittenData, parked);
}

// Window and viewport extents in isotropic and anisotropic modes.
TEST(GenDCStack, ExtentsScaleTheWorld) {
  struct TCase {
    int32_t mode;
    TZqPoint window, viewport;
    double divX, divY;
    bool barcode;
    TZqPoint windowAfter;
  };
  // The divisor is window / viewport: 1000/500 = 2 and 1000/250 = 4. Mode 7 keeps both axes equal
  // by using the larger one, 4. A zero extent on an axis leaves that axis at 1. The pair
  // 33600x47504 over 3360x4750 is a special case in mode 8: the window takes the viewport's size,
  // so nothing is scaled, and LLBarCode is set. In mode 1 the same extents have no effect.
  const TCase cases[] = {
      {8, {1000, 1000}, {500, 250}, 2, 4, false, {1000, 1000}},
      {7, {1000, 1000}, {500, 250}, 4, 4, false, {1000, 1000}},
      {8, {0, 1000}, {500, 250}, 1, 4, false, {0, 1000}},
      {8, {1000, 1000}, {0, 250}, 1, 4, false, {1000, 1000}},
      {8, {33600, 47504}, {3360, 4750}, 1, 1, true, {3360, 4750}},
      {1, {33600, 47504}, {3360, 4750}, 1, 1, false, {33600, 47504}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mode);
    TRecordingDevice device;
    TZqDCStack& stack = device.Stack();
    // Copied by value before World() runs, so the expected scales are relative to the device
    // transform as it was at the start.
    const TZqXFORM dev = stack.FDeviceWorld;
    TZqDCStackVar& s = *stack.Data();
    s.cMapMode = c.mode;
    s.cWindowExt = c.window;
    s.cViewPortExt = c.viewport;
    // The extents were written past the setters, so without this flag World() could return the
    // transform it had already composed.
    s.fWorldDirty = true;
    const TZqXFORM& w = *stack.World();
    EXPECT_FLOAT_EQ(w.eM11, static_cast<float>(dev.eM11 / c.divX));
    EXPECT_FLOAT_EQ(w.eM22, static_cast<float>(dev.eM22 / c.divY));
    EXPECT_EQ(stack.LLBarCode, c.barcode);
    EXPECT_EQ(s.cWindowExt.X, c.windowAfter.X);
    EXPECT_EQ(s.cWindowExt.Y, c.windowAfter.Y);
    EXPECT_FALSE(s.fWorldDirty);
    // The text transform builds on the world, so composing a new world makes it stale.
    EXPECT_TRUE(s.fTextWorldDirty);
  }
}

// The y offset of the document goes into the world: in step 6 when the
// world's own translation composes to a non-zero value, else in step 7.
TEST(GenDCStack, DeviceYOffsetEntersTheWorld) {
  struct TCase {
    float worldDy;
    bool watermark;
    float eDy;
    int32_t coordinateYOff, pdfYOff;
  };
  // With no translation of its own the world gets -100 and PDFCoordinateYOff keeps the 100. With
  // 72 the offset is merged at once, 72 - 100 = -28, and PDFCoordinateYOff stays 0. For a
  // watermark the world is left alone and CoordinateYOff carries the 100.
  const TCase cases[] = {
      {0, false, -100, 0, 100},
      {72, false, 72 - 100, 0, 0},
      {0, true, 0, 100, 0},
  };
  for (const TCase& c : cases) {
    TRecordingDevice device;
    device.FWorkOnWatermark = c.watermark;
    TZqDCStack& stack = device.Stack();
    // With an identity device transform, eDy shows the offsets unscaled.
    stack.FDeviceWorld = kZqIdentityXForm;
    stack.DeviceYOff = 100;
    // A leftover value: each row expects it to be replaced, by 0 or by 100.
    device.CoordinateYOff = 7;
    device.SetWorldTransform(1, 0, 0, 1, 0, c.worldDy);
    const TZqXFORM& w = *stack.World();
    EXPECT_FLOAT_EQ(w.eDy, c.eDy);
    EXPECT_EQ(device.CoordinateYOff, c.coordinateYOff);
    EXPECT_EQ(device.PDFCoordinateYOff, c.pdfYOff);
  }
}

// An all-zero matrix would collapse the drawing to a point, so both scales are held at 0.001.
TEST(GenDCStack, DegenerateWorldsKeepAScale) {
  TRecordingDevice device;
  device.SetWorldTransform(0, 0, 0, 0, 0, 0);
  const TZqXFORM& w = *device.Stack().World();
  EXPECT_FLOAT_EQ(w.eM11, 0.001f);
  EXPECT_FLOAT_EQ(w.eM22, 0.001f);
}

TEST(GenDCStack, TextRotationFollowsEscapementAndMirroring) {
  struct TCase {
    int32_t escapement;
    bool mirrored;
    float m11, m12, m21;
    bool rotated;
  };
  // Escapement counts tenths of a degree: 900 is 90 degrees, giving cosine 0 and sine 1, and an
  // angle of 900/1800 * pi = pi/2. A mirrored y axis flips the sign of eM21 alone. 1800 turns the
  // text upside down, so eM11 becomes -1 while the sines vanish.
  const TCase cases[] = {
      {900, false, 0, 1, -1, true},
      {900, true, 0, 1, 1, true},
      {0, false, 1, 0, 0, false},
      {1800, false, -1, 0, 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.escapement);
    TRecordingDevice device;
    TZqDCStack& stack = device.Stack();
    if (c.mirrored) stack.FDeviceWorld.eM22 = -stack.FDeviceWorld.eM22;
    stack.Data()->fFontData.lfEscapement = c.escapement;
    stack.NothingIsOK();
    const TZqXFORM& t = *stack.TextWorld();
    EXPECT_NEAR(t.eM11, c.m11, 1e-6);
    EXPECT_NEAR(t.eM12, c.m12, 1e-6);
    EXPECT_NEAR(t.eM21, c.m21, 1e-6);
    EXPECT_EQ(device.FUseTextRotation, c.rotated);
    EXPECT_NEAR(static_cast<double>(device.TextRotationAngle), c.escapement / 1800.0 * std::numbers::pi, 1e-9);
  }
}

// XYToDevice applies the inverse. For x, (50 + 5) * 2 = 110, and for y, 30 + 20 = 50. The variant
// without offset undoes only the scale, so x is 50 * 2 = 100 and y stays 30.
TEST(GenDCStack, InverseMappingLeavesSingularTransformsAlone) {
  TRecordingDevice device;
  TZqDCStack& stack = device.Stack();
  TZqDCStackVar& s = *stack.Data();
  s.cMapMode = 8;
  s.cWindowExt = {200, 100};
  s.cViewPortExt = {100, 100};
  s.cWindowOrg = {10, 20};
  s.fWorldDirty = true;
  int32_t x = 50, y = 30;
  stack.XYToDevice(x, y);  // device = logical / 2 - 5, logical - 20
  EXPECT_EQ(x, 110);
  EXPECT_EQ(y, 50);
  x = 50;
  y = 30;
  stack.XYToDeviceNoOffset(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 30);

  // An all-zero world has no inverse, so the point comes back unchanged instead of being divided
  // by a zero determinant.
  device.SetWorldTransform(0, 0, 0, 0, 0, 0);
  x = 50;
  y = 30;
  stack.XYToDevice(x, y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 30);
}

// ---- Device state ----

TEST(GenDCDevice, MappingModesSetResolutionAndDirection) {
  struct TCase {
    int32_t mode;
    int32_t res;
    bool bottomUp;
  };
  // Mode 1 takes the metafile's resolution, 300. Modes 2 to 6 have fixed units per inch, such as
  // 254 tenths of a millimetre or 1440 twips, and y runs upwards. Modes 7 and 8 keep the device's
  // resolution, 96.
  const TCase cases[] = {{1, 300, false}, {2, 254, true},   {3, 2540, true}, {4, 100, true},
                         {5, 1000, true}, {6, 1440, true},  {7, 96, false},  {8, 96, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mode);
    TRecordingDevice device;
    TZqDCStack& stack = device.Stack();
    stack.FMetafileXRes = stack.FMetafileYRes = 300;
    stack.FDeviceXRes = stack.FDeviceYRes = 96;
    stack.FDeviceScaleX = 2;
    stack.FDeviceScaleY = 0.5;
    // Starts from another mode, so that the call under test is a real change in every row.
    device.SetMapMode(c.mode == 1 ? 6 : 1);
    // The preparing call has overwritten the resolution. Modes 7 and 8 keep what they find, so 96
    // has to be put back first.
    stack.FDeviceXRes = stack.FDeviceYRes = 96;
    device.FNeedWorld = false;
    device.SetMapMode(c.mode);
    EXPECT_EQ(stack.DeviceXRes(), c.res);
    EXPECT_EQ(stack.DeviceYRes(), c.res);
    EXPECT_EQ(stack.BottomUpY(), c.bottomUp);
    EXPECT_EQ(device.DCData()->fBottomUpY, c.bottomUp);
    EXPECT_TRUE(device.FNeedWorld);
    // Points per unit times the device scale: in mode 2, 72/254 * 2 is about 0.567 across and
    // 72/254 * 0.5 about 0.142 down.
    EXPECT_FLOAT_EQ(stack.FDeviceWorld.eM11, static_cast<float>(72.0 / c.res * 2));
    EXPECT_FLOAT_EQ(stack.FDeviceWorld.eM22, static_cast<float>(72.0 / c.res * 0.5));
  }
}

TEST(GenDCDevice, SameExtentLeavesTheStateClean) {
  TRecordingDevice device;
  device.SetWindowExtEx(10, 20, nullptr);
  // Composing the world clears the dirty flag, so the second call with equal extents can be seen
  // not to set it again.
  device.Stack().World();
  device.FNeedWorld = false;
  TZqPoint old;
  device.SetWindowExtEx(10, 20, &old);
  EXPECT_EQ(old.X, 10);
  EXPECT_FALSE(device.DCData()->fWorldDirty);
  EXPECT_FALSE(device.FNeedWorld);
  device.SetViewPortExtEx(5, 5, nullptr);
  EXPECT_TRUE(device.DCData()->HasViewPort);
  EXPECT_TRUE(device.FNeedWorld);
}

TEST(GenDCDevice, WorldTranslationsFarOffThePageAreDropped) {
  struct TCase {
    int32_t zoom;
    double dx;
    bool taken;
  };
  // At level 1 the limit itself is refused and 495999 is the largest value shown to pass; level 2
  // allows more. NaN needs care because every ordered comparison with it is false, so a plain "too
  // large" test would let it through.
  const TCase cases[] = {
      {1, 496000, false}, {2, 496000, true}, {1, 495999, true},
      {0, 495999, true},  {0, 496000, false},  // a level below 1 counts as 1
      {1, std::numeric_limits<double>::quiet_NaN(), false},
      {1, std::numeric_limits<double>::infinity(), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.dx);
    TRecordingDevice device;
    device.QuickZoomLevel = c.zoom;
    device.SetWorldTransform(1, 0, 0, 1, c.dx, 0);
    EXPECT_EQ(device.DCData()->fUseWorld, c.taken);
  }
}

// Order matters because the scale also acts on a translation applied before it: 5 * 2 + 10 = 20
// against 10 + 5 = 15. Mode 1 resets to the identity and does not need a matrix, so null is
// allowed there.
TEST(GenDCDevice, ModifyWorldTransformComposes) {
  TRecordingDevice device;
  device.SetWorldTransform(2, 0, 0, 2, 10, 0);
  const TZqXFORM shift{1, 0, 0, 1, 5, 0};
  device.ModifyWorldTransform(&shift, 2);  // shift first, then the world
  EXPECT_FLOAT_EQ(device.DCData()->fWorld.eDx, 20);
  device.SetWorldTransform(2, 0, 0, 2, 10, 0);
  device.ModifyWorldTransform(&shift, 3);  // the world first, then the shift
  EXPECT_FLOAT_EQ(device.DCData()->fWorld.eDx, 15);
  device.ModifyWorldTransform(nullptr, 1);
  EXPECT_FALSE(device.DCData()->fUseWorld);
  EXPECT_FLOAT_EQ(device.DCData()->fWorld.eM11, 1);
}

TEST(GenDCDevice, TextAlignmentBits) {
  struct TCase {
    int32_t align;
    TZqTextAlign expected;
  };
  // The values are fields, not independent bits. Baseline is 24, which contains the 8 of bottom,
  // and centre is 6, which contains the 2 of right, so each field has to be compared as a whole. 4
  // and 16 alone mean nothing and give an empty set.
  const TCase cases[] = {
      {24 + 6, {zqal_CENTER, zqal_BASELINE}},
      {1, {zqal_UPDATECP}},
      {0, {}},
      {2 + 8, {zqal_RIGHT, zqal_BOTTOM}},
      {4 + 16, {}},
  };
  // One device serves all rows, so flags left over from the row before would show up.
  TRecordingDevice device;
  int32_t previous = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.align);
    EXPECT_EQ(device.SetTextAlign(c.align), previous);
    EXPECT_EQ(device.DCData()->fSetTextAlign, c.expected);
    previous = c.align;
  }
}

// Miter limits below 1, and NaN, become 1. The mode setters return the previous value, which is 0
// on a new device.
TEST(GenDCDevice, SmallSettings) {
  TRecordingDevice device;
  device.SetMiterLimit(0.5f);
  EXPECT_FLOAT_EQ(device.DCData()->fPenMiterLimit, 1);
  device.SetMiterLimit(4);
  EXPECT_FLOAT_EQ(device.DCData()->fPenMiterLimit, 4);
  device.SetMiterLimit(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(device.DCData()->fPenMiterLimit, 1);
  EXPECT_EQ(device.SetBKMode(2), 0);
  EXPECT_EQ(device.SetBKMode(1), 2);
  EXPECT_EQ(device.SetPolyFillMode(2), 0);
  EXPECT_EQ(device.SetPolyFillMode(1), 2);
  // A rounding error carried over from earlier text must not leak into the next justification, so
  // setting one clears it.
  device.fJustTextError = 3;
  device.SetTextJustification(0, 4);
  EXPECT_EQ(device.fJustTextError, 0);
  EXPECT_EQ(device.fJustTextBreakCount, 4);
}

TEST(GenDCDevice, IntersectClipRectPassesOnlyVisibleRectangles) {
  struct TCase {
    int32_t x, y;
    bool passed;
  };
  // Among these rows a rectangle is passed on when x is at least 0 or y is above 0. Zero therefore
  // counts for x but not for y: (0, -5) passes and (-1, 0) does not.
  const TCase cases[] = {{-1, 0, false}, {-1, 1, true}, {0, -5, true}, {-5, -5, false}};
  for (const TCase& c : cases) {
    TRecordingDevice device;
    device.IntersectClipRect(c.x, c.y, 10, 10);
    EXPECT_EQ(device.Calls.size(), c.passed ? 1u : 0u);
    if (c.passed) {
      EXPECT_EQ(device.Calls[0].rfind("SelectClipRGN(1,", 0), 0u);
    }
  }
}

TEST(GenDCDevice, RestoreDCByRelativeLevels) {
  TRecordingDevice device;
  TZqDCStack& stack = device.Stack();
  device.SetMapMode(6);
  device.SaveDC();
  device.SetMapMode(2);
  device.SaveDC();
  ASSERT_EQ(stack.Depth(), 3);
  // -3 with two saved entries above the first takes all three.
  device.RestoreDC(-3);
  EXPECT_EQ(stack.CurrentEntry(), nullptr);
  EXPECT_EQ(device.SaveDCLevel, -3);
  EXPECT_EQ(device.DCData()->cMapMode, 1);  // a fresh default entry

  TRecordingDevice other;
  other.SetMapMode(6);
  other.SaveDC();
  other.SetMapMode(8);
  // A wrong resolution put in on purpose. That it becomes 1440 again shows that RestoreDC applies
  // the restored mode 6 anew instead of only dropping the entry.
  other.Stack().FDeviceXRes = 1;
  other.RestoreDC(-1);
  EXPECT_EQ(other.DCData()->cMapMode, 6);
  EXPECT_EQ(other.Stack().DeviceXRes(), 1440);
  EXPECT_TRUE(other.Stack().BottomUpY());
  // A relative index of 0 or above removes nothing but maps again.
  other.Stack().FDeviceXRes = 1;
  other.RestoreDC(1);
  EXPECT_EQ(other.Stack().Depth(), 1);
  EXPECT_EQ(other.Stack().DeviceXRes(), 1440);
  // The lowest index ends at once when nothing is left.
  other.RestoreDC(std::numeric_limits<int32_t>::min());
  EXPECT_EQ(other.Stack().CurrentEntry(), nullptr);
}

// EndPath returns true while an outer level is still open and leaves the state alone then. The
// last level resets it to zqsNoFigure. A surplus EndPath keeps the level at 0 instead of going
// negative, and AbortPath drops all levels at once.
TEST(GenDCDevice, PathLevels) {
  TRecordingDevice device;
  device.BeginPath(zqsFill);
  device.BeginPath(zqsStroke);
  EXPECT_TRUE(device.EndPath());
  EXPECT_EQ(device.fPathState, zqsStroke);
  EXPECT_TRUE(device.Has("CloseFigure"));
  EXPECT_FALSE(device.EndPath());
  EXPECT_EQ(device.fPathState, zqsNoFigure);
  EXPECT_FALSE(device.EndPath());
  EXPECT_EQ(device.fPathLevel, 0);
  for (int i = 0; i < 3; ++i) device.BeginPath(zqsFill);
  device.AbortPath();
  EXPECT_EQ(device.fPathLevel, 0);
}

// WrittenData() creates a default state on demand. A push copies the current values into a new
// state linked to the old one, and a pop returns to that same object. PopWrittenData is true for
// each state removed and false once none is left.
TEST(GenDCDevice, WriterStates) {
  TRecordingDevice device;
  EXPECT_FALSE(device.PopWrittenData());
  TZqWriterStackVar* first = device.WrittenData();
  EXPECT_EQ(first->fFontName, "Arial");
  EXPECT_EQ(first->fFontData.lfHeight, 10);
  EXPECT_TRUE(first->fPenIsNew && first->fBrushIsNew && first->fFontIsNew);
  EXPECT_FLOAT_EQ(first->cmWorld.eM11, 1);
  first->fPenColor = 0x123456;
  first->fFontName = "Courier";
  device.PushWrittenData();
  EXPECT_EQ(device.WrittenData()->fPenColor, 0x123456);
  EXPECT_EQ(device.WrittenData()->fFontName, "Courier");
  EXPECT_EQ(device.WrittenData()->fNext, first);
  EXPECT_TRUE(device.PopWrittenData());
  EXPECT_EQ(device.WrittenData(), first);
  EXPECT_TRUE(device.PopWrittenData());
  EXPECT_FALSE(device.PopWrittenData());
}

// Both denominators have to be checked before either extent is stored: in the first call the x
// part, 1/2, is valid, yet X stays 100. The good call gives 100 * 3 / 2 = 150 and 200 * -1 / 4 =
// -50.
TEST(GenDCDevice, ScaleRecordsWithAZeroDenominatorRaise) {
  TRecordingDevice device;
  device.SetWindowExtEx(100, 200, nullptr);
  EXPECT_THROW(device.ScaleWindowExtEx(1, 2, 1, 0, nullptr), EZeroDivide);
  EXPECT_EQ(device.DCData()->cWindowExt.X, 100);  // nothing changed
  device.ScaleWindowExtEx(3, 2, -1, 4, nullptr);
  EXPECT_EQ(device.DCData()->cWindowExt.X, 150);
  EXPECT_EQ(device.DCData()->cWindowExt.Y, -50);
  device.SetViewPortExtEx(7, 7, nullptr);
  EXPECT_THROW(device.ScaleViewportExtEx(0, 0, 1, 1, nullptr), EZeroDivide);
}

// A locked resolution fixes the world at 72/144 = 0.5, so the threefold world set later has no
// effect, and the offset becomes 100 * 144/72 = 200. A zero resolution releases the lock.
TEST(GenDCDevice, LockedResolution) {
  TRecordingDevice device;
  device.Stack().DeviceYOff = 100;
  device.SetResolution(144, 144);
  EXPECT_TRUE(device.Stack().FCurrentWorldLocked);
  EXPECT_EQ(device.CoordinateYOff, 200);
  device.SetWorldTransform(3, 0, 0, 3, 0, 0);
  EXPECT_FLOAT_EQ(device.Stack().World()->eM11, 0.5f);
  device.SetResolution(0, 5);
  EXPECT_FALSE(device.Stack().FCurrentWorldLocked);
}

// Uses the base class itself: its drawing calls raise, while PSPlayStartPage has a default that
// answers false. The mask pins the two modes to positions 5 and 31; the unsigned 1 keeps the shift
// by 31 within range.
TEST(GenDCDevice, AbstractOperationsRaise) {
  TZqGenericDevice device;
  TZqPoint p;
  EXPECT_THROW(device.LineTo(1, 1), EAbstractError);
  EXPECT_THROW(device.Polygon(&p, 1), EAbstractError);
  EXPECT_FALSE(device.PSPlayStartPage(1, 1, 1, 1));
  EXPECT_TRUE(device.DeviceModes().Contains(zqClipRectSupport));
  EXPECT_TRUE(device.DeviceModes().Contains(zqArabicAlwaysAsOutline));
  EXPECT_TRUE(device.DeviceModesEx().Empty());
  EXPECT_EQ(device.DeviceModes().ToMask(), (1u << 5) | (1u << 31));
}

// ---- Helpers ----

TEST(GenDCHelpers, MulDivTruncUsesTheWholeProduct) {
  struct TCase {
    int32_t a, b, c, result;
  };
  // 46341 squared is 2147488281, just above the 32-bit maximum of 2147483647, so it is held there.
  // Negating the minimum gives 2147483648, one too many, and is held as well. -21 / 2 gives -10,
  // where rounding down would give -11.
  const TCase cases[] = {
      {100000, 100000, 1000, 10000000},  // the product needs 34 bits
      {-7, 3, 2, -10},                   // truncated toward zero
      {7, 3, -2, -10},
      {46341, 46341, 1, std::numeric_limits<int32_t>::max()},  // held to 32 bits
      {-46341, 46341, 1, std::numeric_limits<int32_t>::min()},
      {std::numeric_limits<int32_t>::min(), -1, 1, std::numeric_limits<int32_t>::max()},
      {0, 5, 3, 0},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(MulDivTrunc(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
  }
  EXPECT_THROW(MulDivTrunc(1, 2, 0), EZeroDivide);
}

// Each channel moves by a step truncated toward zero. Halfway, the high byte is 0 + 127 = 0x7F and
// the low byte is 255 - 127 = 128 = 0x80, so the two differ by one. Both ends are hit exactly.
TEST(GenDCHelpers, GradientColourMix) {
  EXPECT_EQ(MixGradientColor(0x0000FF, 0xFF0000, 50, 0, 100), 0x7F0080);
  EXPECT_EQ(MixGradientColor(0x0000FF, 0xFF0000, 0, 0, 100), 0x0000FF);
  EXPECT_EQ(MixGradientColor(0x0000FF, 0xFF0000, 100, 0, 100), 0xFF0000);
  EXPECT_EQ(MixGradientColor(0x123456, 0x123456, 30, 0, 100), 0x123456);
}

// Scaling first leaves the shift at 10. Shifting first has it scaled too: 10 * 2 = 20 and 20 * 3 =
// 60.
TEST(GenDCHelpers, CombineAppliesTheFirstTransformFirst) {
  const TZqXFORM scale{2, 0, 0, 3, 0, 0};
  const TZqXFORM shift{1, 0, 0, 1, 10, 20};
  TZqXFORM r;
  CombineXForm(scale, shift, r);
  EXPECT_FLOAT_EQ(r.eDx, 10);
  EXPECT_FLOAT_EQ(r.eM22, 3);
  CombineXForm(shift, scale, r);
  EXPECT_FLOAT_EQ(r.eDx, 20);
  EXPECT_FLOAT_EQ(r.eDy, 60);
}

TEST(GenDCHelpers, DefaultQuickZoomLevel) {
  // The default reaches every device built later, so it is saved here and put back at the end.
  const int32_t saved = ZqDefaultQuickZoomLevel();
  EXPECT_TRUE(ZqSetDefaultQuickZoomLevel(0));
  TRecordingDevice zero;
  EXPECT_EQ(zero.QuickZoomLevel, 0);
  // Level 0 is kept as a level, but the divisor is still 1, so nothing is divided by zero.
  EXPECT_EQ(zero.QuickZoomDivisor(), 1);
  EXPECT_TRUE(ZqSetDefaultQuickZoomLevel(-4));
  EXPECT_EQ(ZqDefaultQuickZoomLevel(), 0);
  ZqSetDefaultQuickZoomLevel(saved);
}

}  // namespace
