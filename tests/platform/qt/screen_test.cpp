/*
 * Checks the screen object's fonts, cursor slots and program-wide cursor, along with a few system
 * metrics. Cursors are followed through to Qt by looking at the widget's cursor or the
 * application's override cursor. Slots and the screen cursor are shared by the program, so the
 * tests put them back at the end.
 */
#include <QBuffer>
#include <QCursor>
#include <QImage>

#include "platform/gdi/font_enum.h"
#include "platform/qt/screen.h"
#include "tests/platform/qt/qt_test_support.h"

namespace {

TEST(Screen, FontsAreTheInstalledFamilies) {
  TStrings& fonts = Screen().Fonts();
  EXPECT_EQ(fonts.Count(), static_cast<int32_t>(InstalledFontNames().size()));
  // Needs DejaVu Sans installed on the machine that runs the tests.
  EXPECT_GE(fonts.IndexOf(u"DejaVu Sans"), 0);
}

// Encodes the picture in memory, so the cursor test needs no image file.
std::vector<uint8_t> PngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(Screen, CursorSlotsHoldStockShapesAndTheProgramsOwn) {
  EXPECT_NE(Screen().Cursors(crHandPoint), nullptr);
  EXPECT_EQ(Screen().Cursors(1186), nullptr);
  const uint8_t junk[] = {1, 2, 3};
  // Three bytes are no PNG, and the failure is reported as null.
  EXPECT_EQ(CreateCursorFromPng(junk, sizeof junk, 0, 0), nullptr);
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  const auto png = PngOf(picture);
  HCURSOR own = CreateCursorFromPng(png.data(), png.size(), 3, 4);
  ASSERT_NE(own, nullptr);
  // Fills a slot that was empty before; setting null at the end empties it again.
  Screen().SetCursors(1186, own);
  EXPECT_EQ(Screen().Cursors(1186), own);

  std::vector<std::string> log;
  TRecorder control("c", log);
  control.HandleNeeded();
  control.SetCursor(1186);
  EXPECT_FALSE(control.Widget()->cursor().pixmap().isNull());
  // The hot spot passed with the PNG has to reach the widget unchanged.
  EXPECT_EQ(control.Widget()->cursor().hotSpot(), QPoint(3, 4));
  control.SetCursor(crHandPoint);
  EXPECT_EQ(control.Widget()->cursor().shape(), Qt::PointingHandCursor);
  Screen().SetCursors(1186, nullptr);
  EXPECT_EQ(Screen().Cursors(1186), nullptr);
}

TEST(Screen, TheScreenCursorShowsEverywhereUntilReset) {
  Screen().SetCursor(crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Replaces the hourglass instead of stacking on it: a single reset to crDefault below must leave
  // no override cursor.
  Screen().SetCursor(crSizeWE);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
  Screen().SetCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Screen, SystemMetricsAnswerTheSizesAskedFor) {
  EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);
  EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_GT(GetDoubleClickTime(), 0u);
  EXPECT_TRUE(SetCaretBlinkTime(400));
  EXPECT_EQ(GetCaretBlinkTime(), 400u);
}

}  // namespace
