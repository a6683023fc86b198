// Shows a control that paints a fixed pattern through our canvas and reads
// the window's picture back from the display server.
//   --write FILE    (offscreen platform) saves the picture
//   --compare FILE  (a real X server) compares the picture with the file,
//                   pixel for pixel
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/graphics/canvas.h"
#include "platform/qt/controls.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/unit_startup.h"

namespace {

// How long the check waits for the window at most, in milliseconds: far
// more than a busy machine needs.
constexpr int kPatience = 120000;

class TPatternControl : public TCustomControl {
public:
  using TCustomControl::TCustomControl;

protected:
  void Paint() override {
    TCanvas& c = Canvas();
    c.Brush().SetColor(RGB(250, 250, 240));
    RECT all{0, 0, ClientWidth(), ClientHeight()};
    c.FillRect(all);
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(40, 40, 40)};
    for (int i = 0; i < 4; ++i) {
      c.Brush().SetColor(colours[i]);
      RECT band{10 + i * 30, 10, 30 + i * 30, 60};
      c.FillRect(band);
    }
    c.Pen().SetColor(RGB(0, 0, 0));
    c.MoveTo(0, 80);
    c.LineTo(ClientWidth(), 100);
    c.Brush().SetStyle(bsClear);
    c.Font().SetName(u"DejaVu Sans");
    c.Font().SetSize(12);
    c.TextOut(10, 100, u"Quorvex 123");
  }
};

QImage GrabOf(QWidget* widget) {
  QImage image = widget->screen()->grabWindow(widget->winId()).toImage();
  if (image.isNull()) image = widget->grab().toImage();
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "--write") != 0 && std::strcmp(argv[1], "--compare") != 0)) {
    std::fprintf(stderr, "usage: %s --write|--compare FILE\n", argv[0]);
    return 2;
  }
  const bool write = std::strcmp(argv[1], "--write") == 0;
  const QString file = QString::fromLocal8Bit(argv[2]);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  RegisterLinkedUnits();
  StartUnits();
  int result = 0;
  {
    TPatternControl control(nullptr);
    control.SetBounds(0, 0, 160, 130);
    control.HandleNeeded();
    QWidget* widget = control.Widget();
    widget->show();
    // The picture holds the pattern, not an empty window.
    const auto showsThePattern = [](const QImage& shown) {
      return shown.width() > 105 && shown.height() > 30 &&
             (shown.pixel(15, 30) & 0xFFFFFF) == 0xFF0000 &&
             (shown.pixel(105, 30) & 0xFFFFFF) == 0x282828;
    };
    if (!QTest::qWaitForWindowExposed(widget, kPatience)) {
      std::fprintf(stderr, "the window was not shown\n");
      result = 1;
    } else {
      // The window is looked at until it shows its paint, however busy the
      // machine.
      QElapsedTimer waited;
      waited.start();
      Application().ProcessMessages();
      QImage shown = GrabOf(widget);
      while (!showsThePattern(shown) && waited.elapsed() < kPatience) {
        QTest::qWait(50);
        Application().ProcessMessages();
        shown = GrabOf(widget);
      }
      std::printf("platform %s, picture %dx%d\n", qPrintable(QGuiApplication::platformName()),
                  shown.width(), shown.height());
      if (!showsThePattern(shown)) {
        std::fprintf(stderr, "the pattern is not in the picture\n");
        result = 1;
      } else if (write) {
        if (!shown.save(file, "PNG")) {
          std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
          result = 1;
        }
      } else {
        QImage expected(file);
        expected = expected.convertToFormat(QImage::Format_RGB32);
        if (expected.size() != shown.size()) {
          std::fprintf(stderr, "sizes differ: %dx%d shown, %dx%d offscreen\n", shown.width(),
                       shown.height(), expected.width(), expected.height());
          result = 1;
        } else {
          int differing = 0;
          for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
              if ((shown.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF)) {
                if (differing++ < 5)
                  std::fprintf(stderr, "pixel %d,%d: %06x shown, %06x offscreen\n", x, y,
                               shown.pixel(x, y) & 0xFFFFFF, expected.pixel(x, y) & 0xFFFFFF);
              }
          std::printf("%d of %d pixels differ\n", differing, shown.width() * shown.height());
          result = differing == 0 ? 0 : 1;
        }
      }
    }
  }
  FinishUnits();
  return result;
}
