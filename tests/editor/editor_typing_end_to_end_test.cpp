// Typing into a shown editor on the offscreen platform: keys from the
// toolkit change the text and the picture of the line they edit and leave
// the other lines alone; an address typed with link detection on is
// painted as a link.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

// Sends key events to a shown editor and checks both the paragraph texts and the pixels of the
// grabbed window. SetUp loads three paragraphs, turns undo on and the caret off. A test measures
// row ranges with Rows, takes pictures with Grab and compares those ranges by equality, dark
// pixels or blue pixels. Editor timers are only recorded, so they do not fire between two
// pictures.
const char* const kDocument =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs28 First line\\par "
    "Second line stays as it is\\par Third line stays too\\par}";

class EditorTypingEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    editor.SetBounds(0, 0, 700, 500);
    editor.HandleNeeded();
    editor.Show();
    editor.Widget()->show();
    ASSERT_TRUE(LoadRTF(editor, kDocument));
    ASSERT_TRUE(editor.CheckHasBody());
    // The options are changed in a local copy and take effect only through SetEditOptions. The
    // Ctrl+Z step depends on the two added here.
    TZqEditOptions options = editor.EditOptions();
    options.Include(zqActivateUndo);
    options.Include(zqActivateUndoHotkey);
    editor.SetEditOptions(options);
    editor.SetFocus();
    Pump();
    // No blinking caret in the pictures.
    editor.Caret()->SetDisabled(true);
    Pump();
  }
  QImage Grab() {
    // Queued work runs first, so the picture shows the state after the last key. The common pixel
    // format lets pictures be compared as a whole and pixel by pixel.
    Pump();
    editor.Update();
    return editor.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  TParagraph* ParAt(int index) {
    // Answers null when the index lies behind the last paragraph. The walk starts afresh on each
    // call, so it also fits after a load or an edit.
    TParagraph* par = editor.Memo()->Body()->FirstPar();
    for (int i = 0; i < index && par != nullptr; ++i) par = par->NextPar();
    return par;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> list;
    // The paragraph end that closes kDocument adds no empty fourth entry; the tests expect three
    // texts.
    for (TParagraph* par = editor.Memo()->Body()->FirstPar(); par != nullptr; par = par->NextPar())
      list.push_back(Utf8Encode(par->WideText()));
    return list;
  }
  // The window rows of the paragraph (its first line's top to its last
  // line's bottom).
  std::pair<int, int> Rows(TParagraph* par) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(editor.GetTextScreenRect(par, 0, x, y, w, h, false));
    int32_t x2 = 0, y2 = 0, h2 = 0;
    // CharCount is the position behind the last character. The bottom is the first row below the
    // text, matching the loops that stop before it.
    EXPECT_TRUE(editor.GetTextScreenRect(par, par->CharCount, x2, y2, w, h2, false));
    return {y, y2 + h2};
  }
  static bool SameRows(const QImage& a, const QImage& b, int top, int bottom) {
    // Rows outside either picture are left out. An empty range therefore counts as equal, so
    // callers need to know that the range holds something.
    for (int y = std::max(top, 0); y < std::min({bottom, a.height(), b.height()}); ++y) {
      for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
        if (a.pixel(x, y) != b.pixel(x, y)) return false;
      }
    }
    return true;
  }
  static int Ink(const QImage& image, int top, int bottom) {
    int ink = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y) {
      // Counts pixels darker than middle grey: black text adds one each, a white background
      // nothing.
      for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128;
    }
    return ink;
  }
  // Pixels of the rows that are clearly blue.
  static int Blue(const QImage& image, int top, int bottom) {
    int blue = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        // Blue must be strong and also stand out from red and green. Pure blue (0, 0, 255) counts;
        // white fails because 255 is not above 255 + 60, and so does grey, whose channels are
        // equal.
        blue += qBlue(p) > 120 && qBlue(p) > qRed(p) + 60 && qBlue(p) > qGreen(p) + 30;
      }
    }
    return blue;
  }
  TZqRTFDataCursor* Cursor() { return editor.Memo()->Cursor(); }

  // Declared before the editor so that the record is in place when the editor is built and is
  // removed only after the editor is gone.
  TFakeTimer timer;
  TLoggedEditor editor;
};

TEST_F(EditorTypingEndToEnd, KeysChangeTheTextAndTheLineTheyEdit) {
  TParagraph* first = ParAt(0);
  Cursor()->MoveTo(first, first->CharCount, false);
  Cursor()->GetCharAttr(tsIgnore);
  // The ranges are measured before typing and used for later pictures too. That works while the
  // first paragraph stays on one line and the others do not move.
  const auto second = Rows(ParAt(1));
  const auto third = Rows(ParAt(2));
  const auto line = Rows(first);
  const QImage start = Grab();
  // Two blank areas would also compare as equal, so the lower lines must show some text before
  // their staying the same means anything.
  ASSERT_GT(Ink(start, second.first, third.second), 0);

  QTest::keyClicks(editor.Widget(), " Hello world");
  const QImage typed = Grab();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"First line Hello world", "Second line stays as it is",
                                               "Third line stays too"}));
  EXPECT_FALSE(SameRows(start, typed, line.first, line.second));
  EXPECT_GT(Ink(typed, line.first, line.second), Ink(start, line.first, line.second));
  // One range from the second line's top to the third line's bottom covers both lines and the gap
  // between them.
  EXPECT_TRUE(SameRows(start, typed, second.first, third.second));

  struct Step {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::string> texts;
    bool pictureChanges;
  };
  // Each step starts from the state the one before left, so the order matters. Left puts the caret
  // before the final "l", Shift+Home selects the 20 characters in front of it, and Delete leaves
  // "l". Enter then splits at the start, giving an empty paragraph above "l", and Ctrl+Z takes
  // that back.
  const Step steps[] = {
      {"Backspace", Qt::Key_Backspace, Qt::NoModifier,
       {"First line Hello worl", "Second line stays as it is", "Third line stays too"}, true},
      // The caret is off: a move alone changes nothing on the screen.
      {"Left", Qt::Key_Left, Qt::NoModifier,
       {"First line Hello worl", "Second line stays as it is", "Third line stays too"}, false},
      {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier,
       {"First line Hello worl", "Second line stays as it is", "Third line stays too"}, true},
      {"Delete", Qt::Key_Delete, Qt::NoModifier,
       {"l", "Second line stays as it is", "Third line stays too"}, true},
      {"Enter", Qt::Key_Return, Qt::NoModifier,
       {"", "l", "Second line stays as it is", "Third line stays too"}, true},
      {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier,
       {"l", "Second line stays as it is", "Third line stays too"}, true},
  };
  QImage before = typed;
  for (const Step& step : steps) {
    QTest::keyClick(editor.Widget(), step.key, step.modifiers);
    const QImage after = Grab();
    EXPECT_EQ(Texts(), step.texts) << step.name;
    // Compared with the picture of the previous step, not with the first one, so each key answers
    // for its own change.
    EXPECT_EQ(before != after, step.pictureChanges) << step.name;
    // Enter makes four paragraphs and pushes the lower lines down, so the measured rows do not fit
    // that step. After Ctrl+Z there are three again, and the lines must be back in the rows they
    // had at the start.
    if (step.texts.size() == 3) {
      // The lines below stay where they were, unchanged.
      EXPECT_TRUE(SameRows(start, after, second.first, third.second)) << step.name;
    }
    before = after;
  }
  // Back to one paragraph before the others, its line shows "l" alone.
  EXPECT_LT(Ink(before, line.first, line.second), Ink(typed, line.first, line.second));
}

TEST_F(EditorTypingEndToEnd, ATypedAddressIsPaintedAsALink) {
  std::vector<QImage> pictures;
  // Both passes load the same document and type the same keys, so detection is the only intended
  // difference between the two pictures.
  for (const bool detect : {false, true}) {
    ASSERT_TRUE(LoadRTF(editor, kDocument));
    TZqEditOptions options = editor.EditOptions();
    if (detect) {
      options.Include(zqAutoDetectHyperlinks);
    } else {
      options.Exclude(zqAutoDetectHyperlinks);
    }
    editor.SetEditOptions(options);
    Pump();
    // Looked up after the load, since the paragraphs belong to the document just read.
    TParagraph* third = ParAt(2);
    Cursor()->MoveTo(third, third->CharCount, false);
    Cursor()->GetCharAttr(tsIgnore);
    // The space at the end finishes the address, so it is a complete word when the picture is
    // taken.
    QTest::keyClicks(editor.Widget(), " www.example.org ");
    pictures.push_back(Grab());
    int links = 0;
    for (int32_t i = 0; i < ParAt(2)->CharCount; ++i) {
      TZqTextObj* obj = ParAt(2)->GetObjectRef(i);
      links += obj != nullptr && obj->ObjType() == zqobjHyperlink;
    }
    // A single detected address leaves two objects of the hyperlink type in the paragraph, so 2
    // stands for one link.
    EXPECT_EQ(links, detect ? 2 : 0) << detect;
    const auto rows = Rows(ParAt(2));
    if (detect) {
      EXPECT_GT(Blue(pictures.back(), rows.first, rows.second), 50);
      // The same rows without detection hold no blue at all, so the blue counted above comes from
      // the link.
      EXPECT_EQ(Blue(pictures.front(), rows.first, rows.second), 0);
      // The lines above are the same in both.
      const auto above = Rows(ParAt(0));
      EXPECT_TRUE(SameRows(pictures.front(), pictures.back(), above.first, above.second));
    }
  }
  EXPECT_NE(pictures[0], pictures[1]);
}

}  // namespace
