// Shared by the ruler and picker tests: an editor over a document in a
// form, a ruler above it, a clock the test turns, and the mouse driven
// through the controls' window procedures.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "controls/ZqRuler.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/datetime.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqRTFDataCursor.h"

namespace ruler_test {

inline void Pump() {
  for (int i = 0; i < 3; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
  }
}

inline std::string Document(const std::string& body) {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
         "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\\f0\\fs24\n" +
         body + "}";
}

// A paragraph with indents and two tab stops, then plain text.
inline const std::string kIndented = Document(
    "\\pard\\li567\\fi-283\\ri850\\tx2268\\tqr\\tx4536 Indented\\tab text\\par\n"
    "\\pard Second\\par\n");

// A three-cell row whose cells are 2000, 3000 and 4000 twips wide.
inline const std::string kTable = Document(
    "\\pard Before\\par\n"
    "\\trowd\\cellx2000\\cellx5000\\cellx9000\\pard\\intbl one\\cell two\\cell three\\cell\\row\n"
    "\\pard After\\par\n");

class TTestRuler : public TZqRuler {
public:
  using TZqRuler::TZqRuler;
  using TZqRuler::MouseMove;
};

class TTestVertRuler : public TZqVertRuler {
public:
  using TZqVertRuler::TZqVertRuler;
  using TZqVertRuler::MouseMove;
};

inline LPARAM XY(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(y & 0xFFFF) << 16) |
                             static_cast<uint32_t>(x & 0xFFFF));
}

// The mouse through the window procedure: move, press, release, double
// click (the framework's click comes before the release, as on screen).
inline void Move(TWinControl& c, int x, int y, WPARAM keys = 0) {
  c.Perform(WM_MOUSEMOVE, keys, XY(x, y));
}
inline void Press(TWinControl& c, int x, int y, WPARAM keys = 0) {
  c.Perform(WM_LBUTTONDOWN, keys | MK_LBUTTON, XY(x, y));
}
inline void Release(TWinControl& c, int x, int y, WPARAM keys = 0) {
  c.Perform(WM_LBUTTONUP, keys, XY(x, y));
}
inline void DoubleClick(TWinControl& c, int x, int y) {
  c.Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, XY(x, y));
  c.Perform(WM_LBUTTONUP, 0, XY(x, y));
}

// A form with an editor and both rulers; the clock starts at 100000 ms.
class RulerFixture : public ::testing::Test {
protected:
  void SetUp() override {
    SetTickCountSource([this] { return Now; });
    form.SetBounds(0, 0, 900, 620);
    form.HandleNeeded();
    ruler.SetParent(&form);
    ruler.SetBounds(26, 0, 860, 26);
    vruler.SetParent(&form);
    vruler.SetBounds(0, 26, 26, 580);
    editor.SetParent(&form);
    editor.SetBounds(26, 26, 860, 580);
    form.Show();
    form.Widget()->show();
    editor.SetOnOpenDialogProbe();
  }
  void TearDown() override {
    editor.SetZqRuler(nullptr);
    editor.SetVRuler(nullptr);
    SetTickCountSource({});
  }

  // Loads RTF, lays it out and attaches the rulers.
  void Open(const std::string& rtf) {
    TMemoryStream stream;
    stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
    stream.SetPosition(0);
    ASSERT_TRUE(editor.RTFData()->LoadFromStream(stream, u"RTF", false));
    ASSERT_TRUE(editor.CheckHasBody());
    editor.ReformatAll(false, false);
    Pump();
    editor.SetZqRuler(&ruler);
    editor.SetVRuler(&vruler);
    editor.UpdateRulerValues();
    Paint();
  }
  // Paints both rulers now (the markers' hit areas come from painting).
  void Paint() {
    Pump();
    (void)ruler.Widget()->grab();
    (void)vruler.Widget()->grab();
  }
  TZqRTFDataCursor* Cursor() { return editor.RTFData()->Cursor(); }
  // Puts the cursor into the n-th paragraph (0-based, text order) and
  // lets the editor refresh the rulers.
  void GoToParagraph(int n) {
    TParagraph* p = editor.ActiveText()->FirstPar();
    ASSERT_NE(p, nullptr);
    Cursor()->MoveTo(p, 0);
    for (int i = 0; i < n; ++i) Cursor()->MoveDownPar();
    editor.UpdateRulerValues();
    Paint();
  }
  int32_t Find(TZqRulerItemType t, int nth = 0) const {
    for (int32_t i = 0; i < ruler.ItemCount(); ++i) {
      if (ruler.Items(i).FTyp == t && nth-- == 0) return i;
    }
    return -1;
  }
  POINT Centre(int32_t item) const {
    const RECT r = ruler.Items(item).r;
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  int32_t Value(TZqRulerItemType t) const {
    const int32_t i = Find(t);
    return i < 0 ? -99999 : ruler.Items(i).FValue;
  }
  // Drags an item from its centre to pixel x (row y, keys held), with
  // the hover that starts every drag.
  void Drag(int32_t item, int x, int y, WPARAM keys = 0) {
    const POINT c = Centre(item);
    Move(ruler, c.x, c.y, keys);
    Press(ruler, c.x, c.y, keys);
    Move(ruler, x, y, keys | MK_LBUTTON);
    Release(ruler, x, y, keys);
    Paint();
  }

  uint32_t Now = 100000;
  TCustomControl form{nullptr};
  TTestRuler ruler{nullptr};
  TTestVertRuler vruler{nullptr};

  // The editor, recording the dialogs it is asked for.
  class TProbeEditor : public TZqRichText {
  public:
    using TZqRichText::TZqRichText;
    void SetOnOpenDialogProbe() {
      OnOpenDialog = [this](TObject*, TZqCustomRtfEditDialog d, bool& result) {
        Dialogs.push_back(d);
        result = true;
      };
    }
    std::vector<TZqCustomRtfEditDialog> Dialogs;
  };
  TProbeEditor editor{nullptr};
};

}  // namespace ruler_test
