// The toolkit's pinch and pan gestures as gesture records: a pinch is a
// zoom whose finger distance follows its total scale factor, a pan moves
// its point by the offset since it began. The control answers each step
// at once.
#include <QGestureEvent>
#include <QPanGesture>
#include <QPinchGesture>

#include <cmath>

#include "platform/qt/gestures.h"
#include "platform/qt/qt_internal.h"

namespace {

TGestureFlags FlagsOf(Qt::GestureState state) {
  switch (state) {
    case Qt::GestureStarted:
      return TGestureFlags{gfBegin};
    case Qt::GestureFinished:
    case Qt::GestureCanceled:
      return TGestureFlags{gfEnd};
    default:
      return TGestureFlags{};
  }
}

}  // namespace

bool TControlWidget::GestureEvent(QGestureEvent* e) {
  const QPoint client = ClientArea().topLeft();
  auto toClient = [&](QPointF screen) {
    const QPoint p = mapFromGlobal(screen.toPoint()) - client;
    return POINT{p.x(), p.y()};
  };
  bool any = false;
  if (auto* pinch = static_cast<QPinchGesture*>(e->gesture(Qt::PinchGesture))) {
    TGestureEventInfo info;
    info.GestureID = igiZoom;
    info.Flags = FlagsOf(pinch->state());
    info.Location = toClient(pinch->centerPoint());
    info.Distance =
        static_cast<int32_t>(std::lround(ZqPinchStartDistance * pinch->totalScaleFactor()));
    bool handled = false;
    FControl->DoGesture(info, handled);
    e->setAccepted(pinch, handled);
    any = any || handled;
  }
  if (auto* pan = static_cast<QPanGesture*>(e->gesture(Qt::PanGesture))) {
    TGestureEventInfo info;
    info.GestureID = igiPan;
    info.Flags = FlagsOf(pan->state());
    const QPointF start = pan->hasHotSpot() ? pan->hotSpot() : QPointF(mapToGlobal(client));
    info.Location = toClient(start + pan->offset());
    bool handled = false;
    FControl->DoGesture(info, handled);
    e->setAccepted(pan, handled);
    any = any || handled;
  }
  return any;
}
