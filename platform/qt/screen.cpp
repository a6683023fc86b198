/*
 * Turns cursor numbers into Qt cursors and keeps one process-wide screen object that applies them.
 * CursorShape resolves numbers up to zero through a fixed table and positive ones through the slot
 * map, whose handles the screen deletes. SetCursor installs the result as Qt's override cursor,
 * and FOverride records whether one is in place. Code that needs the window system first checks
 * that a QGuiApplication exists.
 */
#include "platform/qt/screen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "platform/gdi/font_enum.h"
#include "platform/qt/qt_internal.h"

struct TCursorImage {
  QCursor Shape;
};

namespace {

Qt::CursorShape StockShape(TCursor cursor) {
  switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait: return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

// Returns a QCursor by value, so the result stays usable after its slot is replaced or emptied.
QCursor CursorShape(TCursor cursor) {
  if (cursor > 0) {
    if (HCURSOR c = Screen().Cursors(cursor)) return c->Shape;
    return QCursor(Qt::ArrowCursor);
  }
  return QCursor(StockShape(cursor));
}

HCURSOR CreateCursorFromPng(const uint8_t* bytes, size_t size, int hotX, int hotY) {
  // A picture needs the window system; without it there is no cursor.
  if (QGuiApplication::instance() == nullptr) return nullptr;
  QPixmap pixmap;
  if (bytes == nullptr || !pixmap.loadFromData(bytes, static_cast<uint>(size), "PNG"))
    return nullptr;
  return new TCursorImage{QCursor(pixmap, hotX, hotY)};
}

HCURSOR LoadStockCursor(TCursor shape) { return new TCursorImage{QCursor(StockShape(shape))}; }

bool DestroyCursor(HCURSOR cursor) {
  delete cursor;
  return cursor != nullptr;
}

TScreen::TScreen() = default;

TScreen::~TScreen() {
  for (auto& [index, cursor] : FCursors) delete cursor;
}

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == FCursor) return;
  FCursor = cursor;
  if (QGuiApplication::instance() == nullptr) return;
  // Qt keeps override cursors on a stack, and FOverride holds this class to one entry: the first
  // value other than crDefault pushes, later ones change the top, crDefault pops. Going
  // crHourGlass, crCross, crDefault makes one set, one change and one restore; pushing twice would
  // leave the hourglass showing after the restore.
  if (cursor == crDefault) {
    if (FOverride) QGuiApplication::restoreOverrideCursor();
    FOverride = false;
  } else if (FOverride) {
    QGuiApplication::changeOverrideCursor(CursorShape(cursor));
  } else {
    QGuiApplication::setOverrideCursor(CursorShape(cursor));
    FOverride = true;
  }
}

// A stock shape is created on first request and kept in the map, so later calls return the same
// handle. The screen owns it, and callers must not destroy it.
HCURSOR TScreen::Cursors(TCursor index) {
  auto it = FCursors.find(index);
  if (it != FCursors.end()) return it->second;
  if (index > 0) return nullptr;
  HCURSOR stock = LoadStockCursor(index);
  FCursors[index] = stock;
  return stock;
}

void TScreen::SetCursors(TCursor index, HCURSOR cursor) {
  auto it = FCursors.find(index);
  if (it != FCursors.end()) {
    // Storing the handle that is already there must stop here, or the delete below would free the
    // cursor that the slot then keeps.
    if (it->second == cursor) return;
    delete it->second;
    FCursors.erase(it);
  }
  if (cursor) FCursors[index] = cursor;
}

TStrings& TScreen::Fonts() {
  // Filled on the first call only; fonts installed afterwards do not show up.
  if (!FFonts) {
    FFonts = std::make_unique<TStringList>();
    for (const UnicodeString& name : InstalledFontNames()) FFonts->Add(name);
  }
  return *FFonts;
}

int TScreen::Width() const {
  if (QGuiApplication::instance() == nullptr || QGuiApplication::primaryScreen() == nullptr)
    return 1920;
  return QGuiApplication::primaryScreen()->geometry().width();
}

int TScreen::Height() const {
  if (QGuiApplication::instance() == nullptr || QGuiApplication::primaryScreen() == nullptr)
    return 1080;
  return QGuiApplication::primaryScreen()->geometry().height();
}

TScreen& Screen() {
  static TScreen screen;
  return screen;
}
