// Drags to and from other programs over the toolkit's drag and drop: the
// widget's drag events, the system drag our own drags become, and the
// controls' defaults (they take nothing from outside).
#include "platform/qt/drag_outside.h"

#include <QApplication>
#include <QByteArray>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/qt/qt_internal.h"

namespace {

// Empty until SetOutsideDragRunner fills it, and empty means ToolkitDrag runs the drag.
TOutsideDragRunner& Runner() {
  static TOutsideDragRunner runner;
  return runner;
}

// The toolkit's drag of the data; a drop anywhere is a copy.
bool ToolkitDrag(TWinControl* source, const TOutsideDragData& data) {
  TControlWidget* widget = TControlAccess::WidgetOf(source);
  if (widget == nullptr || QGuiApplication::instance() == nullptr) return false;
  auto* mime = new QMimeData;
  for (const auto& [type, bytes] : data.Formats) {
    mime->setData(QString::fromStdString(type),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size())));
  }
  auto* drag = new QDrag(widget);
  // The drag takes over the mime data here, and the toolkit disposes of the drag itself after
  // exec().
  drag->setMimeData(mime);
  // exec() returns only when the drag is over. Meanwhile the widgets' drag events still arrive,
  // which is how a drag coming back reaches OwnDragOver and OwnDragDrop.
  return drag->exec(Qt::CopyAction, Qt::CopyAction) != Qt::IgnoreAction;
}

// The types a drag offers, without reading their bytes.
TOutsideDragData TypesOf(const QMimeData* mime) {
  TOutsideDragData data;
  if (mime == nullptr) return data;
  // Each type gets an empty byte vector: Has() answers correctly, but Find() gives an empty vector
  // rather than null.
  for (const QString& type : mime->formats()) data.Add(type.toStdString(), {});
  return data;
}

TOutsideDragData BytesOf(const QMimeData* mime) {
  TOutsideDragData data;
  if (mime == nullptr) return data;
  for (const QString& type : mime->formats()) {
    const QByteArray bytes = mime->data(type);
    data.Add(type.toStdString(), std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  return data;
}

POINT ClientPoint(TControlWidget* widget, const QDropEvent* event) {
  // The event counts from the widget's corner, controls from their client area: with the client
  // area at (2, 20), an event at (12, 50) becomes (10, 30).
  const QPoint p = event->position().toPoint() - widget->ClientArea().topLeft();
  return {p.x(), p.y()};
}

void Answer(QDropEvent* event, bool accept) {
  if (accept) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace

void SetOutsideDragRunner(TOutsideDragRunner runner) { Runner() = std::move(runner); }
bool OutsideDragRunnerSet() { return static_cast<bool>(Runner()); }

bool RunOutsideDrag(TWinControl* source, const TOutsideDragData& data) {
  // Blocks until the drag has ended; LeaveToOutside in drag.cpp clears the drag's state and
  // reports its end right after.
  if (Runner()) return Runner()(source, data);
  return ToolkitDrag(source, data);
}

std::vector<std::u16string> LocalFiles(const QMimeData* data) {
  std::vector<std::u16string> files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    // Web addresses and other non-local URLs are skipped, so a drag carrying only those counts as
    // one without files.
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    files.emplace_back(reinterpret_cast<const char16_t*>(path.utf16()),
                       static_cast<size_t>(path.size()));
  }
  return files;
}

void WidgetDragEvent(TControlWidget* widget, QDropEvent* event, TDragState state) {
  TWinControl* control = widget->Control();
  const POINT p = ClientPoint(widget, event);
  bool accept = false;
  // The order matters: a drag of our own comes first, then files, then other types.
  // WidgetDropEvent keeps the same order, so the answer while hovering matches the drop.
  if (OwnDragOver(control, p.x, p.y, state, accept)) {
    Answer(event, accept);
    return;
  }
  if (!LocalFiles(event->mimeData()).empty()) {
    // Files are settled by AcceptsFiles() alone; the control's OutsideDragOver is not asked, even
    // if the drag carries other types too.
    Answer(event, widget->AcceptsFiles());
    return;
  }
  TControlAccess::OutsideDragOver(control, TypesOf(event->mimeData()), p.x, p.y, state, accept);
  Answer(event, accept);
}

void WidgetDragLeave(TControlWidget* widget) {
  bool ignored = false;
  // A leave brings neither position nor data, hence the zeros and the empty set; the accept result
  // has no use here.
  if (OwnDragOver(widget->Control(), 0, 0, dsDragLeave, ignored)) return;
  TControlAccess::OutsideDragOver(widget->Control(), TOutsideDragData(), 0, 0, dsDragLeave,
                                  ignored);
}

void WidgetDropEvent(TControlWidget* widget, QDropEvent* event) {
  TWinControl* control = widget->Control();
  const POINT p = ClientPoint(widget, event);
  if (OwnDragDrop(control, p.x, p.y)) {
    Answer(event, true);
    return;
  }
  auto files = LocalFiles(event->mimeData());
  if (!files.empty()) {
    if (!widget->AcceptsFiles()) {
      event->ignore();
      return;
    }
    // p already counts from the client area, so the rectangle starts at (0, 0); a drop on the
    // border gives false.
    const bool inClient = QRect(QPoint(0, 0), widget->ClientArea().size()).contains(QPoint(p.x, p.y));
    HDROP drop = MakeDropFiles(std::move(files), p, inClient);
    // The files travel as a queued message with the handle in its WPARAM, together with the keys
    // and buttons held at the drop.
    QueueInputMessage(control, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0,
                      InputStateOf(event->modifiers(), event->buttons()));
    event->acceptProposedAction();
    return;
  }
  // Only here are the bytes read, and the control's result decides whether the source hears of a
  // successful drop.
  Answer(event, TControlAccess::OutsideDragDrop(control, BytesOf(event->mimeData()), p.x, p.y));
}

// With false here LeaveToOutside gives up for the rest of that drag, which then stays among our
// own controls.
bool TWinControl::OutsideDragData(TOutsideDragData&) { return false; }
void TWinControl::OutsideDragOver(const TOutsideDragData&, int, int, TDragState, bool& Accept) {
  Accept = false;
}
bool TWinControl::OutsideDragDrop(const TOutsideDragData&, int, int) { return false; }
