// The window capture of the window layer: the control's widget renders
// itself (with its children) into an image. The window frame belongs to the
// desktop and is not part of the picture, so both modes take the widget.
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstring>

#include "platform/qt/qt_internal.h"
#include "platform/ui/window.h"

bool CaptureWindow(HWND window, bool /*screenshot*/, TWindowCapture& out) {
  TWinControl* control = ControlOfHandle(window);
  if (control == nullptr) return false;
  QWidget* widget = control->Widget();
  if (widget == nullptr) return false;
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return false;
  out.Width = image.width();
  out.Height = image.height();
  out.Pixels.assign(static_cast<size_t>(out.Width) * static_cast<size_t>(out.Height), 0);
  for (int y = 0; y < out.Height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < out.Width; ++x)
      out.Pixels[static_cast<size_t>(y) * static_cast<size_t>(out.Width) + static_cast<size_t>(x)] =
          row[x] & 0x00FFFFFFu;
  }
  return true;
}
