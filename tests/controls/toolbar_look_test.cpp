// The toolbar as a person sees it: the main window's toolbar painted
// offscreen and compared with a reference picture that was looked at by
// hand (icons, button faces, the three lists, the colour buttons, the
// wrap into a second row). ZQ_TOOLBAR_SHOT=file.png saves the picture.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include "tests/controls/toolbar_support.h"

namespace toolbar_test {

TEST(ToolbarLook, MainWindowToolbarMatchesReference) {
  TToolbarFixture f(1000);
  f.bar->SetAlign(alTop);
  f.bar->SetConfigString(kMainWindowConfig);
  TRecordingEditor editor;
  f.bar->SetRtfEdit(&editor);
  const QImage shot = Grab(*f.bar);
  if (const char* out = std::getenv("ZQ_TOOLBAR_SHOT")) shot.save(QString::fromUtf8(out));
  const QImage reference =
      QImage(QStringLiteral(ZQ_TEST_DATA_DIR "/controls/toolbar_main.png"))
          .convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(reference.isNull());
  ASSERT_EQ(shot.size(), reference.size());
  // A pixel differs when a channel is off by more than 48; at most 1 % may.
  int64_t differing = 0;
  for (int y = 0; y < shot.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
    for (int x = 0; x < shot.width(); ++x) {
      const bool off = std::abs(qRed(a[x]) - qRed(b[x])) > 48 ||
                       std::abs(qGreen(a[x]) - qGreen(b[x])) > 48 ||
                       std::abs(qBlue(a[x]) - qBlue(b[x])) > 48;
      differing += off ? 1 : 0;
    }
  }
  EXPECT_LE(differing * 100, int64_t{shot.width()} * shot.height()) << differing << " pixels differ";
}

}  // namespace toolbar_test
