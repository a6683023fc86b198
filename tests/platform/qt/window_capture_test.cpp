// The window layer's capture of a window: the picture has the control's
// size and shows what the control paints; anything that is no control of
// the layer gives no picture.
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/ui/window.h"
#include "tests/platform/qt/qt_test_support.h"

namespace {

// A control that paints itself green.
class TGreenControl : public TCustomControl {
public:
  TGreenControl() : TCustomControl(nullptr) {}

protected:
  void Paint() override {
    Canvas().Brush().SetColor(0x00FF00);
    Canvas().Brush().SetStyle(bsSolid);
    Canvas().FillRect(RECT{0, 0, 1000, 1000});
  }
};

TEST(WindowCapture, TakesTheControlsPicture) {
  const TWindowCaptureProc& capture = WindowCaptureProc();
  ASSERT_TRUE(capture);
  TGreenControl control;
  control.SetBounds(0, 0, 120, 40);
  control.HandleNeeded();
  Pump();
  for (bool screenshot : {false, true}) {
    TWindowCapture picture;
    ASSERT_TRUE(capture(&control, screenshot, picture));
    EXPECT_EQ(picture.Width, 120);
    EXPECT_EQ(picture.Height, 40);
    ASSERT_EQ(picture.Pixels.size(), 120u * 40u);
    EXPECT_EQ(picture.Pixels[20 * 120 + 60], 0x00FF00u);
  }
  TWindowObject plain;
  TWindowCapture none;
  EXPECT_FALSE(capture(&plain, false, none));
  EXPECT_FALSE(capture(nullptr, false, none));
}

}  // namespace
