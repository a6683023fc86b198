// The mouse over the editor window (offscreen): presses place the cursor
// and select, moves select and scroll, releases select cells and rows;
// images are selected by a press.
#include <functional>
#include <vector>

#include "platform/rtl/utf.h"
#include "source/model/ZqParagraphObj.h"
#include "source/paint/ZqDynamicObject.h"
#include "tests/editor/editor_mouse_support.h"

namespace editor_mouse {

class EditorMouse : public MouseFixture {};

// Presses and moves over "alpha beta gamma" / "delta epsilon": where the
// cursor ends and what is selected.
TEST_F(EditorMouse, PressesMovesAndReleasesOnText) {
  struct TCase {
    const char* Name;
    std::function<void(EditorMouse&)> Do;
    int Par;
    int Pos;
    const char16_t* Selection;
  };
  const TCase cases[] = {
      {"click", [](EditorMouse& t) { t.SingleClick(t.At(0, 6)); }, 0, 6, u""},
      {"click in the second paragraph", [](EditorMouse& t) { t.SingleClick(t.At(1, 2)); }, 1, 2,
       u""},
      {"shift extends from the cursor",
       [](EditorMouse& t) {
         t.SingleClick(t.At(0, 2));
         t.Click(t.At(0, 10), Qt::ShiftModifier);
       },
       // The engine widens a mouse selection to whole words.
       0, 10, u"alpha beta"},
      {"a move of one pixel is no drag",
       [](EditorMouse& t) {
         const QPoint p = t.At(0, 6);
         t.Press(p);
         t.Move(p + QPoint(1, 1), Qt::LeftButton);
         t.Release(p + QPoint(1, 1));
         t.WatchEnds();
       },
       0, 6, u""},
      {"a drag selects",
       [](EditorMouse& t) {
         t.Press(t.At(0, 0));
         t.Move(t.At(0, 3), Qt::LeftButton);
         t.Move(t.At(0, 5), Qt::LeftButton);
         t.Release(t.At(0, 5));
       },
       0, 5, u"alpha"},
      {"a drag over a paragraph end",
       [](EditorMouse& t) {
         t.Press(t.At(0, 11));
         t.Move(t.At(1, 2), Qt::LeftButton);
         t.Release(t.At(1, 2));
       },
       1, 2, u"gamma\rdelta"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(Paragraphs({"alpha beta gamma", "delta epsilon"}));
    c.Do(*this);
    EXPECT_EQ(cursor->active_paragraph, Par(c.Par));
    EXPECT_EQ(cursor->active_posinpar, c.Pos);
    EXPECT_EQ(Selected(), UnicodeString(c.Selection));
    EXPECT_FALSE(editor.ClickWatchPending());
    EXPECT_FALSE(editor.Memo()->_FMouseDown);
  }
}

TEST_F(EditorMouse, TheEngineKnowsThePressUntilTheRelease) {
  Open(Paragraphs({"alpha beta gamma"}));
  Press(At(0, 3));
  EXPECT_TRUE(editor.Memo()->_FMouseDown);
  EXPECT_EQ(GetCapture(), static_cast<HWND>(&editor));
  EXPECT_EQ(cursor->active_posinpar, 3);
  Release(At(0, 3));
  WatchEnds();
  EXPECT_FALSE(editor.Memo()->_FMouseDown);
  EXPECT_EQ(GetCapture(), nullptr);
  // Code 5 follows the release.
  EXPECT_GE(editor.Count(5), 1);
}

// The selection zone left of the text: a press there selects nothing and
// keeps a selection the last release left less than 500 ms ago.
TEST_F(EditorMouse, MarginZone) {
  Open(Paragraphs({"alpha beta gamma", "delta epsilon"}));
  const QPoint text = At(1, 0);
  const QPoint margin(text.x() - 30, text.y());
  ASSERT_GT(margin.x(), 0);

  // A drag selection, then a margin press 100 ms after its release.
  Press(At(0, 0));
  Move(At(0, 5), Qt::LeftButton);
  Release(At(0, 5));
  ASSERT_EQ(Selected(), u"alpha");
  ASSERT_NE(editor.FMouseWasUpInSelection, 0u);
  Now = editor.FMouseWasUpInSelection + 100;
  editor.FLastSelectionChange = 0;
  Press(margin);
  EXPECT_TRUE(editor.FMouseClickFrameBorder.Contains(zqClickLeftMargin));
  EXPECT_TRUE(cursor->IsSelected(true));
  Release(margin);
  WatchEnds();

  // Later than 500 ms the margin press hides the selection. (A click ends
  // the selection first: a press inside it would drag it.)
  SingleClick(At(1, 3));
  ASSERT_FALSE(cursor->IsSelected(true));
  Now += 1000;
  Press(At(0, 0));
  Move(At(0, 5), Qt::LeftButton);
  Release(At(0, 5));
  ASSERT_EQ(Selected(), u"alpha");
  Now = editor.FMouseWasUpInSelection + 600;
  editor.FLastSelectionChange = 0;
  Press(margin);
  EXPECT_EQ(Selected(), u"");
  Release(margin);
  WatchEnds();

  // A double click in the zone selects the line.
  Press(margin);
  Release(margin);
  Press(margin);
  Release(margin);
  EXPECT_EQ(Selected(), u"delta epsilon");
}

// Ctrl with a click adds cells (zqCellMultiSelect) or rows
// (zqRowMultiSelect) to the selection; without the options Ctrl does not.
TEST_F(EditorMouse, CtrlClicksInCells) {
  const std::string table =
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a1\\cell b1\\cell\\row\n"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a2\\cell b2\\cell\\row\n"
      "\\pard after\n";
  struct TCase {
    const char* Name;
    bool Cells;
    bool Rows;
    size_t Selected;
  };
  const TCase cases[] = {{"cells", true, false, 2}, {"rows", false, true, 4},
                         {"neither", false, false, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(Document(table));
    if (c.Cells) OptionsEx2(zqCellMultiSelect);
    if (c.Rows) OptionsEx2(zqRowMultiSelect);
    TParagraph* tableP = body->FirstPar();
    ASSERT_EQ(tableP->ParagraphType(), zqIsTable);
    auto text = [](TParagraph* cell) {
      return cell->CharCount > 0 || cell->ChildPar() == nullptr ? cell : cell->ChildPar();
    };
    TParagraph* a1 = text(tableP->GetCell(0, 0));
    TParagraph* b2 = text(tableP->GetCell(1, 1));
    SingleClick(At(a1, 1), Qt::ControlModifier);
    SingleClick(At(b2, 1), Qt::ControlModifier);
    EXPECT_EQ(cursor->GetSelectedCells(false, false).size(), c.Selected);
    // A plain click afterwards ends the cell selection.
    SingleClick(At(b2, 0));
    EXPECT_FALSE(cursor->IsSelected(true));
    editor.SetEditOptionsEx2(TZqEditOptionsEx2{});
  }
}

// A press on an image selects it as an object with zqObjectSelecting (and
// no BeforeObjectSelection that ignores it); no text selection follows.
TEST_F(EditorMouse, PressOnAnImage) {
  struct TCase {
    const char* Name;
    bool Option;
    bool Refuse;
    bool Selected;
  };
  const TCase cases[] = {{"selects", true, false, true},
                         {"without the option", false, false, false},
                         {"refused by the event", true, true, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(Document(std::string("\\pard ab") + kPicture + "cd\\par\\pard next"));
    if (c.Option) Options(zqObjectSelecting);
    TZqTextObj* image = Par(0)->GetObjectRef(2);
    ASSERT_NE(image, nullptr);
    int before = 0;
    int after = 0;
    editor.BeforeObjectSelection = [&](TObject*, TZqTextObj* obj, bool& ignore) {
      EXPECT_EQ(obj, image);
      ++before;
      if (c.Refuse) ignore = true;
    };
    editor.AfterObjectSelection = [&](TObject*, TZqTextObj* obj) {
      EXPECT_EQ(obj, image);
      ++after;
    };
    int32_t left = 0, bottom = 0;
    ASSERT_TRUE(editor.GetObjXYBottomlineScreen(image, left, bottom, false));
    const QPoint p(left + 4, bottom - 6);
    Press(p);
    EXPECT_EQ(editor.TextCursor()->FTextObjectUnderMouse, image);
    EXPECT_EQ(cursor->SelectedObject() == image, c.Selected);
    EXPECT_EQ(after, c.Selected ? 1 : 0);
    EXPECT_EQ(before, c.Selected ? 2 : (c.Option ? 1 : 1));
    EXPECT_EQ(editor.FDisableSelection, true);
    // The click that follows keeps the picture selected.
    Release(p);
    WatchEnds();
    EXPECT_EQ(cursor->SelectedObject() == image, c.Selected);
    EXPECT_FALSE(editor.FDisableSelection);
    editor.BeforeObjectSelection = nullptr;
    editor.AfterObjectSelection = nullptr;
    editor.SetEditOptions(TZqEditOptions{});
  }
}

// The middle button scrolls (code 202 downwards) once the mouse is more
// than 10 pixels below the press, unless zqNoMiddleMouseBtnScroll.
TEST_F(EditorMouse, MiddleButtonScrolls) {
  for (bool off : {false, true}) {
    SCOPED_TRACE(off);
    Open(Paragraphs({"alpha", "beta"}));
    if (off) Options(zqNoMiddleMouseBtnScroll);
    const QPoint p(200, 100);
    Press(p, {}, Qt::MiddleButton);
    EXPECT_EQ(editor.InMiddleButtonScroll, !off);
    editor.Clear();
    Send(QEvent::MouseMove, p + QPoint(0, 40), Qt::NoButton, Qt::MiddleButton, {});
    if (off) {
      EXPECT_EQ(editor.Count(202), 0);
    } else {
      EXPECT_GE(editor.Count(202), 1);
    }
    editor.SetAutoScrollActive(false);
    Release(p + QPoint(0, 40), {}, Qt::MiddleButton);
    EXPECT_FALSE(editor.InMiddleButtonScroll);
    // The cursor stayed where it was.
    EXPECT_EQ(cursor->active_paragraph, Par(0));
    EXPECT_EQ(cursor->active_posinpar, 0);
    editor.SetEditOptions(TZqEditOptions{});
  }
}

// A press inside the selection and a move beyond the drag distance drag
// the selected text, however far that one move goes; it drops where the
// button is released, moved (copied with Ctrl) in one undo step. A press
// released without a move places the cursor.
TEST_F(EditorMouse, APressInTheSelectionDragsItWhereTheButtonIsReleased) {
  struct TCase {
    const char* Name;
    std::vector<int> Moves;  // characters the pointer moves to before the release
    int ReleaseAt;
    Qt::KeyboardModifiers Mods;
    const char16_t* Text;
  };
  const TCase cases[] = {
      {"one move far from the press", {17}, 17, {}, u"alpha gamma beta delta"},
      {"small steps", {8, 9, 12, 15, 17}, 17, {}, u"alpha gamma beta delta"},
      {"released away from the last move", {13}, 17, {}, u"alpha gamma beta delta"},
      {"Ctrl copies", {17}, 17, Qt::ControlModifier, u"alpha beta gamma beta delta"},
      {"no move", {}, 7, {}, u"alpha beta gamma delta"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(Paragraphs({"alpha beta gamma delta"}));
    Options(zqActivateUndo);
    editor.SetSelPosLen(6, 4, true);  // "beta"
    ASSERT_EQ(Selected(), u"beta");
    Now += 1000;  // the selection was made a while ago
    const int undoSteps = editor.RTFData()->UndoStack()->Count();
    Press(At(0, 7), c.Mods);
    for (int to : c.Moves) Move(At(0, to), Qt::LeftButton, c.Mods);
    Release(At(0, c.ReleaseAt), c.Mods);
    WatchEnds();
    EXPECT_EQ(editor.GetTextFast(), UnicodeString(c.Text));
    EXPECT_FALSE(editor.Dragging());
    EXPECT_FALSE(editor.Memo()->_FMouseDown);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(cursor->LockSelection());
    if (c.Moves.empty()) {
      EXPECT_EQ(Selected(), u"");
      EXPECT_EQ(cursor->active_posinpar, 7);
      continue;
    }
    EXPECT_EQ(Selected(), u"beta ") << "the dropped text (with its blank) is selected";
    EXPECT_EQ(editor.RTFData()->UndoStack()->Count(), undoSteps + 1);
    EXPECT_TRUE(editor.Undo());
    EXPECT_EQ(editor.GetTextFast(), u"alpha beta gamma delta");
  }
}

// A press a handler told to ignore changes nothing.
TEST_F(EditorMouse, IgnoredPressOnAnObject) {
  Open(Document(std::string("\\pard ab") + kPicture + "cd"));
  Options(zqObjectSelecting);
  TZqTextObj* image = Par(0)->GetObjectRef(2);
  int downs = 0;
  editor.OnTextObjectMouseDown = [&](TObject*, TZqTextObj* pobj, TZqObject* obj, TMouseButton b,
                                     TShiftState, int32_t x, int32_t y) {
    EXPECT_EQ(pobj, image);
    EXPECT_EQ(obj, image->ObjRef());
    EXPECT_EQ(b, mbLeft);
    // The point is relative to the picture.
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    ++downs;
    editor.IgnoreMouse();
  };
  int32_t left = 0, bottom = 0;
  ASSERT_TRUE(editor.GetObjXYBottomlineScreen(image, left, bottom, false));
  Press(QPoint(left + 4, bottom - 6));
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(cursor->SelectedObject(), nullptr);
  Release(QPoint(left + 4, bottom - 6));
  WatchEnds();
  EXPECT_FALSE(editor.FIgnoreMouse);
}

// Touch taps: held for half a second, or soon after the previous tap, the
// word under the finger is selected; a short tap places the cursor.
TEST_F(EditorMouse, TouchTaps) {
  struct TCase {
    const char* Name;
    uint32_t Held;
    uint32_t SincePrevious;
    const char16_t* Selection;
  };
  const TCase cases[] = {{"held", 600, 5000, u"beta"},
                         {"short", 100, 5000, u""},
                         {"soon after another", 100, 200, u"beta"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(Paragraphs({"alpha beta gamma"}));
    Now += 5000;
    const QPoint p = At(0, 7);
    TShiftState touch{ssTouch};
    editor.MouseDown(mbLeft, touch, p.x(), p.y());
    editor.MouseUp(mbLeft, touch, p.x(), p.y());
    Now += c.SincePrevious;
    editor.MouseDown(mbLeft, touch, p.x(), p.y());
    EXPECT_TRUE(editor.FTouchDown);
    Now += c.Held;
    editor.MouseUp(mbLeft, touch, p.x(), p.y());
    EXPECT_FALSE(editor.FTouchDown);
    editor.FinishClickWatch();
    EXPECT_EQ(Selected().substr(0, 4), UnicodeString(c.Selection));
    if (*c.Selection == 0) {
      EXPECT_EQ(cursor->active_posinpar, 7);
    }
  }
}

// A border zone armed by the hover: the press starts the sizing with the
// limits of the two cells beside the border and leaves the cursor; the
// release ends it.
TEST_F(EditorMouse, PressOnAnArmedCellBorder) {
  Open(Document("\\trowd\\cellx2000\\cellx5000\\pard\\intbl a1\\cell b1\\cell\\row\n"
                "\\pard after\n"));
  TParagraph* table = body->FirstPar();
  TParagraph* a1 = table->GetCell(0, 0);
  const QPoint p = At(a1->CharCount > 0 ? a1 : a1->ChildPar(), 1);
  cursor->MoveTo(body->LastPar(), 2, false);
  editor.FMouseSizeLine = TZqFrameBorder{zqLineRight};
  cursor->FMouseSizePar = a1;
  Press(p);
  EXPECT_TRUE(editor.FMouseSizeing);
  EXPECT_EQ(editor.FMouseSizeStartX, p.x());
  // 2000 and 3000 twips at 96 pixels per inch.
  EXPECT_NEAR(p.x() - editor.FMouseSizeMinX, 133, 1);
  EXPECT_NEAR(editor.FMouseSizeMaxX - p.x(), 200, 1);
  EXPECT_EQ(cursor->active_paragraph, body->LastPar());
  Release(p);
  WatchEnds();
  EXPECT_FALSE(editor.FMouseSizeing);
  EXPECT_EQ(cursor->FMouseSizePar, nullptr);
}

// The sort button of a data column: each release sorts the rows by the
// button's column, the other way round the next time.
class TSortLink : public TCustomParagraphObj, public IZqEditLinkCheck {
public:
  TSortLink() : TCustomParagraphObj(kEditLinkType) {}
  int32_t GetState() override { return State; }
  void SetState(int32_t value) override { State = value; }
  int32_t State = 1;
};

// A data grid: the header row's cell is made from a template cell that
// carries the edit link with its sort button. Each release on the button
// sorts the data rows by its column, the other way round the next time;
// the header row stays on top.
TEST_F(EditorMouse, SortButton) {
  Open(
      Document("\\trowd\\cellx2000\\pard\\intbl Value\\cell\\row\n"
               "\\trowd\\cellx2000\\pard\\intbl 3\\cell\\row\n"
               "\\trowd\\cellx2000\\pard\\intbl 10\\cell\\row\n"
               "\\trowd\\cellx2000\\pard\\intbl 2\\cell\\row\n"
               "\\pard after\n"));
  TParagraph* table = body->FirstPar();
  table->ChildPar()->prop.Include(paprIsHeader);
  ASSERT_TRUE(table->GridActivate(u"values", 0, 100));
  TParagraph* header = table->GetCell(0, 0);
  auto* headerTemplate = dynamic_cast<TParagraph*>(header->SourceTemplate());
  ASSERT_NE(headerTemplate, nullptr);
  ASSERT_NE(headerTemplate, header);
  auto* link = new TSortLink;
  headerTemplate->ParagraphObjAdd(link);
  auto column = [&] {
    std::u16string texts;
    for (int r = 0; r < 4; ++r) {
      TParagraph* cell = table->GetCell(r, 0);
      if (cell->CharCount == 0 && cell->ChildPar() != nullptr) cell = cell->ChildPar();
      texts += cell->GetText(false, false, false) + u" ";
    }
    return texts;
  };
  ASSERT_EQ(column(), u"Value 3 10 2 ");
  const struct {
    const char16_t* Column;
    int32_t State;
  } steps[] = {{u"Value 2 3 10 ", 3}, {u"Value 10 3 2 ", 1}, {u"Value 2 3 10 ", 3}};
  for (const auto& step : steps) {
    SCOPED_TRACE(Utf8Encode(step.Column));
    TZqDynamicObject button;
    button.ObjType = zqObjSort;
    button.Par = table->GetCell(0, 0);
    editor.Memo()->_HoverDynamicObject = &button;
    editor.Memo()->_HoverDynamicObjectPressed = &button;
    editor.Memo()->_FMouseDown = true;
    editor.MouseUp(mbLeft, {}, 5, 5);
    EXPECT_EQ(column(), std::u16string(step.Column));
    EXPECT_EQ(link->State, step.State) << "the direction bit toggles";
    EXPECT_EQ(editor.Memo()->_HoverDynamicObjectPressed, nullptr);
    EXPECT_FALSE(editor.Memo()->_FMouseDown);
    editor.Memo()->_HoverDynamicObject = nullptr;
    EXPECT_EQ(table->GetCell(0, 0), header) << "the header row stays on top";
  }
}

}  // namespace editor_mouse
