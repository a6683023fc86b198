// Shared by the sizing and hover tests: an editor whose program changes can
// be refused, real mouse events through the window (offscreen), a clock the
// test sets, and a search for the table zones of a row on the screen.
#pragma once

#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <string>

#include "platform/qt/input.h"
#include "platform/qt/screen.h"
#include "platform/rtl/datetime.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "tests/editor/editor_test_support.h"

namespace editor_sizing {

using namespace editor_test;

// A 40 x 20 pixel picture shown 800 x 400 twips; its goal size is patched
// in by SizingPicture().
inline std::string SizingPicture(int wTwips = 800, int hTwips = 400) {
  return "{\\pict\\pngblip\\picw40\\pich20\\picwgoal" + std::to_string(wTwips) + "\\pichgoal" +
         std::to_string(hTwips) +
         "\n"
         "89504e470d0a1a0a0000000d49484452000000280000001408020000007024e8ec0000002449444154789c63"
         "38612337208861d4e2518b472d1eb578d4e2518b472d1eb578e4580c008a568a6e689cd0720000000049454e"
         "44ae426082}";
}

// One RTF row of cells of the given width in twips each.
inline std::string SizingRow(std::initializer_list<const char*> cells, int width = 1800) {
  std::string r = "\\trowd";
  for (size_t i = 1; i <= cells.size(); ++i) {
    r += "\\cellx" + std::to_string(width * static_cast<int>(i));
  }
  r += "\\pard\\intbl ";
  for (const char* c : cells) r += std::string(c) + "\\cell ";
  return r + "\\row\n";
}

// Program changes are refused while Refuse is set.
class TSizingEditor : public TLoggedEditor {
public:
  // The object rows of the hover, for hits the engine's handles cannot
  // produce on their own.
  using TLoggedEditor::HoverOverObject;
  bool SaveChanging() override {
    ++SaveChangingAsked;
    if (Refuse) return false;
    return TLoggedEditor::SaveChanging();
  }
  bool Refuse = false;
  int SaveChangingAsked = 0;
};

// A zone found on the screen: the window point and the flags there.
struct TZone {
  QPoint At{-1, -1};
  TZqFrameBorder Flags;
  TParagraph* Par = nullptr;
  bool Found() const { return At.x() >= 0; }
};

class SizingFixture : public ::testing::Test {
public:
  void SetUp() override {
    SetTickCountSource([this] { return Now; });
  }
  void TearDown() override {
    SetTickCountSource({});
    SetAsyncKeyState(VK_LBUTTON, false);
    SetAsyncKeyState(VK_CONTROL, false);
    Screen().SetCursor(crDefault);
  }

  void Open(const std::string& rtf, int width = 700, int height = 500) {
    ASSERT_TRUE(ShowLoaded(editor, rtf, width, height));
    cursor = editor.TextCursor();
    body = editor.Memo()->Body();
    cursor->MoveTo(body->FirstPar(), 0, false);
    editor.Repaint();
    Pump();
  }
  void UndoOn() { Options(zqActivateUndo); }

  QWidget* W() { return editor.Widget(); }
  void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held,
            Qt::KeyboardModifiers mods) {
    QMouseEvent e(type, QPointF(p), QPointF(W()->mapToGlobal(p)), button, held, mods);
    QApplication::sendEvent(W(), &e);
    Pump();
  }
  void Press(QPoint p, Qt::KeyboardModifiers mods = {}) {
    Now += 20;
    Send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
  }
  void Release(QPoint p, Qt::KeyboardModifiers mods = {}) {
    Now += 20;
    Send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
    // A click waits for a possible second one; let it end as a single one.
    Now += 400;
    editor.Perform(WM_TIMER, ZqClickWatchTimerId, 0);
    Pump();
  }
  void Move(QPoint p, Qt::MouseButtons held = Qt::NoButton, Qt::KeyboardModifiers mods = {}) {
    Now += 20;
    Send(QEvent::MouseMove, p, Qt::NoButton, held, mods);
  }
  // Hover to the point, press, move in steps to the target, wait past the
  // frame line's start delay, release.
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
    Move(from, Qt::NoButton, mods);
    Press(from, mods);
    for (int i = 1; i <= 4; ++i) {
      Move(from + (to - from) * i / 4, Qt::LeftButton, mods);
    }
    Now += 300;
    Move(to, Qt::LeftButton, mods);
    Release(to, mods);
  }

  void Options(TZqEditOptionsItem item, bool on = true) {
    TZqEditOptions o = editor.EditOptions();
    if (on) {
      o.Include(item);
    } else {
      o.Exclude(item);
    }
    editor.SetEditOptions(o);
  }
  void OptionsEx(TZqEditOptionsExItem item, bool on = true) {
    TZqEditOptionsEx o = editor.EditOptionsEx();
    if (on) {
      o.Include(item);
    } else {
      o.Exclude(item);
    }
    editor.SetEditOptionsEx(o);
  }

  // The flags the hit test gives at a window point.
  TZone HitAt(QPoint p) {
    TZone z;
    TParagraph* par = nullptr;
    int32_t pos = 0;
    int32_t page = 0;
    TZqVirtPage* rtfPage = nullptr;
    TZqRTFDataBlock* block = nullptr;
    TZqTextObj* obj = nullptr;
    TZqPaintSizerRects sizer = zqSizeNone;
    editor.GetLineFromXY(p.x(), p.y(), par, pos, page, rtfPage, block, z.Flags, obj, sizer);
    z.Par = par;
    z.At = p;
    return z;
  }
  // The first window point on the scanned points whose flags match.
  TZone FindZone(QPoint from, QPoint step, int count,
                 const std::function<bool(const TZqFrameBorder&)>& match) {
    for (int i = 0; i < count; ++i) {
      const QPoint p = from + step * i;
      TZone z = HitAt(p);
      if (match(z.Flags)) return z;
    }
    return TZone{};
  }
  // The screen rectangle of a cell's first line.
  QRect CellRect(TParagraph* cell) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(editor.GetTextScreenRect(cell, 0, x, y, w, h, false));
    return QRect(x, y, w, h);
  }
  // A zone along the line through the middle of a cell's first line,
  // scanning right from left of the cell.
  TZone ScanRow(TParagraph* cell, const std::function<bool(const TZqFrameBorder&)>& match) {
    const QRect r = CellRect(cell);
    return FindZone(QPoint(std::max(0, r.left() - 60), r.center().y()), QPoint(1, 0), 700, match);
  }
  // A zone down a column through a cell, scanning from above the cell.
  TZone ScanColumn(TParagraph* cell, int dx,
                   const std::function<bool(const TZqFrameBorder&)>& match) {
    const QRect r = CellRect(cell);
    return FindZone(QPoint(r.left() + dx, std::max(0, r.top() - 30)), QPoint(0, 1), 200, match);
  }

  TParagraph* Table(int n = 0) {
    for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->NextPar()) {
      if (p->ParagraphType() == zqIsTable && n-- == 0) return p;
    }
    return nullptr;
  }
  TParagraph* Cell(int row, int col) {
    TParagraph* t = Table();
    return t != nullptr ? t->GetCell(row, col) : nullptr;
  }
  // The first image of the body.
  TZqTextObj* FirstImage() {
    for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->Next()) {
      for (int32_t i = 0; i < p->CharCount; ++i) {
        TZqTextObj* o = p->GetObjectRef(i);
        if (o != nullptr && o->IsImage()) return o;
      }
    }
    return nullptr;
  }
  QRect ObjectRect(TZqTextObj* obj) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(editor.Memo()->ObjectWindowRect(obj, x, y, w, h,
                                                editor.FMousePage >= 0 ? editor.FMousePage : 0));
    return QRect(x, y, w, h);
  }

  uint32_t Now = 100000;
  TFakeTimer timer;
  TSizingEditor editor;
  TZqRTFDataCursor* cursor = nullptr;
  TZqRTFDataBlock* body = nullptr;
};

}  // namespace editor_sizing
