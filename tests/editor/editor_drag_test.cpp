// Dragging text inside one editor and between editors (the drag protocol's
// calls sent by the test), and drags to and from other programs (the
// toolkit's drop events sent to the widget).
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "editor_test_support.h"
#include "platform/qt/drag_outside.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

using namespace editor_test;

namespace {

// An editor whose drag handlers the test calls as the drag manager would.
class TDragEditor : public TZqCustomRtfEdit {
public:
  using TZqCustomRtfEdit::TZqCustomRtfEdit;
  using TZqCustomRtfEdit::DoEndDrag;
  using TZqCustomRtfEdit::DragDrop;
  using TZqCustomRtfEdit::DragOver;
  using TZqCustomRtfEdit::OutsideDragData;
  // Counts each call first, so a refused one is counted too. With RefuseSave set, the && stops
  // before the base class is asked and the answer is false.
  bool SaveChanging() override {
    ++SaveChangingCalls;
    return !RefuseSave && TZqCustomRtfEdit::SaveChanging();
  }
  // While true, SaveChanging answers false, which plays a program that vetoes the change.
  bool RefuseSave = false;
  int SaveChangingCalls = 0;
};

// A steady clock for the 300-ms rule.
class TFixedTicks {
public:
  // The installed source captures this and reads Now on each call, so a test may move the clock by
  // assigning Now. The object must stay alive as long as the source is installed.
  explicit TFixedTicks(uint32_t now) : Now(now) {
    SetTickCountSource([this] { return Now; });
  }
  // An empty function takes the captured this out of the tick source before the object goes away.
  ~TFixedTicks() { SetTickCountSource({}); }
  uint32_t Now;
};

// Holds two editors, by habit a as the source and b as the target. Table tests replace them for
// each row, so undo records, options and the modified flag of one row cannot reach the next.
class EditorDrag : public ::testing::Test {
protected:
  void SetUp() override {
    a = std::make_unique<TDragEditor>(nullptr);
    b = std::make_unique<TDragEditor>(nullptr);
  }
  // The order matters. The runner goes first because its lambda may hold references to locals of a
  // finished test. A drag still running after a failed check is then ended while both editors
  // exist, and the last Pump handles messages left in the queue.
  void TearDown() override {
    SetOutsideDragRunner({});
    for (TDragEditor* e : {a.get(), b.get()})
      if (e != nullptr && e->Dragging()) e->EndDrag(false);
    a.reset();
    b.reset();
    Pump();
  }

  // Each string becomes one paragraph.
  static void Show(TDragEditor& editor, const std::vector<std::string>& paragraphs) {
    ShowRTF(editor, Paragraphs(paragraphs));
  }
  // Undo recording is switched on before the text is loaded, since most tests here check what Undo
  // brings back. A failed ASSERT leaves just this helper; the calling test goes on with the editor
  // as it is.
  static void ShowRTF(TDragEditor& editor, const std::string& rtf) {
    editor.SetEditOptions(editor.EditOptions() + TZqEditOptions{zqActivateUndo});
    ASSERT_TRUE(ShowLoaded(editor, rtf, 500, 300));
  }
  static std::u16string Text(TDragEditor& editor) { return editor.GetTextFast(); }
  static TZqRTFDataCursor* Cursor(TDragEditor& editor) { return editor.Memo()->Cursor(); }

  // The window point in the left half of a character of a paragraph (the
  // cursor goes in front of it).
  static POINT At(TDragEditor& editor, int32_t pos, int32_t parIndex = 0) {
    // The text rectangle gives the point: one unit right of its left edge and half way down. A
    // character at x 40, y 10 with height 16 gives (41, 18). The EXPECTs record a failure but do
    // not stop, so callers must pass an existing paragraph and position.
    TParagraph* par = editor.GetPar(parIndex);
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_NE(par, nullptr);
    EXPECT_TRUE(editor.GetTextScreenRect(par, pos, x, y, w, h, true));
    return {x + 1, y + h / 2};
  }

  // Selects from linear position pos, len characters.
  static void Select(TDragEditor& editor, int32_t pos, int32_t len) {
    // Linear positions run through the whole text, and a paragraph end counts as one. The check
    // afterwards stops a test from dragging an empty selection unnoticed.
    editor.SetSelPosLen(pos, len, true);
    ASSERT_TRUE(Cursor(editor)->IsSelected(true));
  }

  // One drag: over the target at p, then the drop and the end of the drag,
  // with the source's selection locked as a running drag has it. Answers
  // what the drag over said.
  static bool DragAndDrop(TDragEditor& source, TDragEditor& target, POINT p) {
    // No drag is really started here, so the lock that StartTextDragOrSelection would set is set
    // by hand. DoEndDrag has to lift it again, and several tests check that it did.
    Cursor(source)->SetLockSelection(true);
    bool accept = false;
    target.DragOver(&source, p.x, p.y, dsDragEnter, accept);
    if (accept) target.DragDrop(&source, p.x, p.y);
    // The source learns the target only when the drag over accepted; null tells it that the drag
    // ended nowhere.
    source.DoEndDrag(accept ? &target : nullptr, p.x, p.y);
    // This is the answer of the drag over, not proof that text went in: a drop vetoed later by the
    // target still gives true.
    return accept;
  }

  std::unique_ptr<TDragEditor> a;
  std::unique_ptr<TDragEditor> b;
};

}  // namespace

// ============================================================ inside one editor

TEST_F(EditorDrag, AWordMovesWithOneBlank) {
  struct TCase {
    const char* name;
    const char* text;
    int32_t selPos, selLen;  // the dragged word
    int32_t dropAt;          // character in front of which it is dropped
    const char16_t* expected;
  };
  // In "aa bb cc dd" the words start at 0, 3, 6 and 9. Moving "bb" (3, 2) to 9 must take one
  // neighbouring blank along, giving "aa cc bb dd" and not a double blank at the old place. In the
  // last row, 11 is the blank behind "dd", so the blank has to end up in front of the moved word.
  const TCase cases[] = {
      {"to the start of a later word", "aa bb cc dd", 3, 2, 9, u"aa cc bb dd"},
      {"to the start of an earlier word", "aa bb cc dd", 6, 2, 3, u"aa cc bb dd"},
      {"onto the blank after a later word", "aa bb cc dd ee", 3, 2, 11, u"aa cc dd bb ee"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh editor makes Modified and the undo step below belong to this row's move alone.
    a = std::make_unique<TDragEditor>(nullptr);
    Show(*a, {c.text});
    Select(*a, c.selPos, c.selLen);
    EXPECT_TRUE(DragAndDrop(*a, *a, At(*a, c.dropAt)));
    EXPECT_EQ(Text(*a), c.expected);
    EXPECT_FALSE(Cursor(*a)->LockSelection());
    EXPECT_TRUE(a->Modified());
    // One undo takes the whole move back; plain text records its
    // paragraphs, no snapshot of the whole text.
    EXPECT_NE(a->RTFData()->UndoKind(), zqutDragAndDrop);
    EXPECT_TRUE(a->Undo());
    EXPECT_EQ(Text(*a), Utf8Decode(c.text));
  }
}

TEST_F(EditorDrag, WithoutBlankExtensionTheWordAloneMoves) {
  Show(*a, {"aa bb cc dd"});
  TZqClipboardOptions options = a->ClipboardOptions();
  // With the blank extension off, exactly the two selected characters move. Both blanks around
  // "bb" stay, which leaves "aa  cc", and "bb" lands directly against "dd".
  options.Include(zqcoNoAutoSelSpaceExtension);
  a->SetClipboardOptions(options);
  Select(*a, 3, 2);
  EXPECT_TRUE(DragAndDrop(*a, *a, At(*a, 9)));
  EXPECT_EQ(Text(*a), u"aa  cc bbdd");
}

TEST_F(EditorDrag, DroppedOntoItselfNothingChanges) {
  Show(*a, {"one two three"});
  Select(*a, 4, 3);
  const int32_t before = a->RTFData()->UndoStack()->Count();
  // Position 5 lies inside the selected "two" (4 to 6). The drag over still accepts, so it is the
  // drop itself that must recognise its own selection and leave the text, the selection and the
  // undo stack alone.
  EXPECT_TRUE(DragAndDrop(*a, *a, At(*a, 5)));
  EXPECT_EQ(Text(*a), u"one two three");
  EXPECT_EQ(Cursor(*a)->GetSelTextW(), u"two");
  EXPECT_FALSE(Cursor(*a)->LockSelection());
  EXPECT_EQ(a->RTFData()->UndoStack()->Count(), before) << "nothing to undo";
}

// ============================================================ between editors

TEST_F(EditorDrag, BetweenEditorsCopyOrMoveByOption) {
  struct TCase {
    const char* name;
    bool alwaysDelete;
    bool sourceReadonly;
    bool sourceRefuses;
    const char16_t* sourceAfter;
  };
  // The source loses its text in one row only: the option asks for a move, and the source is
  // neither read-only nor refusing. The target receives the text in each row.
  const TCase cases[] = {
      {"copy", false, false, false, u"red green blue"},
      {"move with zqcoAlwaysDeleteInDragSource", true, false, false, u"red blue"},
      {"a read-only source keeps its text", true, true, false, u"red green blue"},
      {"a source refusing the change keeps its text", true, false, true, u"red green blue"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    a = std::make_unique<TDragEditor>(nullptr);
    b = std::make_unique<TDragEditor>(nullptr);
    Show(*a, {"red green blue"});
    Show(*b, {"one two"});
    // The option is read from the target, although the text it causes to be deleted belongs to the
    // source.
    if (c.alwaysDelete) {
      TZqClipboardOptions options = b->ClipboardOptions();
      options.Include(zqcoAlwaysDeleteInDragSource);
      b->SetClipboardOptions(options);
    }
    if (c.sourceReadonly) a->SetReadonly(true);
    // The veto sits on the source's own change check, so it can stop the deletion there without
    // touching the insertion in the target.
    if (c.sourceRefuses) a->BeforeChange = [](TObject*, bool& allow) { allow = false; };
    // Six characters from 4 include the blank behind the word. Dropped in front of "two" this
    // gives "one green two" with no further blank needed.
    Select(*a, 4, 6);  // "green "
    EXPECT_TRUE(DragAndDrop(*a, *b, At(*b, 4)));
    EXPECT_EQ(Text(*b), u"one green two");
    EXPECT_EQ(Text(*a), c.sourceAfter);
    EXPECT_FALSE(Cursor(*a)->LockSelection());
    // One undo in each editor that changed.
    EXPECT_TRUE(b->Undo());
    EXPECT_EQ(Text(*b), u"one two");
    // Only a source that really lost its text has a step to undo. The undo in the target must not
    // have restored it, so the source is undone separately.
    if (std::u16string(c.sourceAfter) != u"red green blue") {
      EXPECT_TRUE(a->Undo());
      EXPECT_EQ(Text(*a), u"red green blue");
    }
  }
}

// Text over a paragraph end: moved inside one editor, or between editors
// with zqcoAlwaysDeleteInDragSource, each editor that changed takes it
// back with one undo.
TEST_F(EditorDrag, AMoveOverParagraphsIsOneUndoInEachEditor) {
  for (const bool between : {false, true}) {
    SCOPED_TRACE(between ? "between editors" : "inside one editor");
    a = std::make_unique<TDragEditor>(nullptr);
    b = std::make_unique<TDragEditor>(nullptr);
    Show(*a, {"aa bb", "cc dd", "ee"});
    Show(*b, {"one", "two"});
    TDragEditor& target = between ? *b : *a;
    if (between) {
      TZqClipboardOptions options = b->ClipboardOptions();
      options.Include(zqcoAlwaysDeleteInDragSource);
      b->SetClipboardOptions(options);
    }
    // Five positions: two for "bb", one for the paragraph end, two for "cc". The drop therefore
    // has to split and join paragraphs as well as move characters.
    Select(*a, 3, 5);  // "bb" to "cc"
    const std::u16string targetBefore = Text(target);
    // The drop point is the start of "two" in the other editor, or the start of "ee" in the same
    // one.
    EXPECT_TRUE(DragAndDrop(*a, target, At(target, 0, between ? 1 : 2)));
    // Removing "bb", the paragraph end and "cc" joins the remains "aa " and " dd" into one
    // paragraph with two blanks. At the drop point the carried paragraph end splits the text, so
    // "bb" stands alone and "cc" runs into "ee".
    EXPECT_EQ(Text(*a), between ? u"aa  dd\ree" : u"aa  dd\rbb\rccee");
    EXPECT_EQ(Text(*b), between ? u"one\rbb\rcctwo" : u"one\rtwo");
    EXPECT_TRUE(target.Undo());
    EXPECT_EQ(Text(target), targetBefore);
    // Inside one editor the single undo above must already have restored both the old and the new
    // place. Between editors the source still needs its own.
    if (between) {
      EXPECT_TRUE(a->Undo());
    }
    EXPECT_EQ(Text(*a), u"aa bb\rcc dd\ree");
  }
}

TEST_F(EditorDrag, RefusedTargetsTakeNothing) {
  struct TCase {
    const char* name;
    TZqClipboardOption option;  // on the target
    bool readonly;
    bool fromSelf;  // the drag comes from the target itself
    bool accepted;
  };
  // The first two rows carry zqcoNoAutoSelSpaceExtension merely to fill the column; the first row
  // shows that it does not block a drag. The last two pairs show the difference between the
  // options: zqcoNoInternalDragAndDrop refuses both kinds of source, while
  // zqcoNoDragAndDropFromOutside refuses another editor but lets the editor's own text move.
  const TCase cases[] = {
      {"from another editor", zqcoNoAutoSelSpaceExtension, false, false, true},
      {"read-only target", zqcoNoAutoSelSpaceExtension, true, false, false},
      {"zqcoNoInternalDragAndDrop", zqcoNoInternalDragAndDrop, false, false, false},
      {"zqcoNoInternalDragAndDrop inside", zqcoNoInternalDragAndDrop, false, true, false},
      {"zqcoNoDragAndDropFromOutside", zqcoNoDragAndDropFromOutside, false, false, false},
      {"zqcoNoDragAndDropFromOutside inside", zqcoNoDragAndDropFromOutside, false, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    a = std::make_unique<TDragEditor>(nullptr);
    b = std::make_unique<TDragEditor>(nullptr);
    Show(*a, {"alpha beta"});
    Show(*b, {"gamma delta"});
    TZqClipboardOptions options = b->ClipboardOptions();
    options.Include(c.option);
    b->SetClipboardOptions(options);
    b->SetReadonly(c.readonly);
    TDragEditor& source = c.fromSelf ? *b : *a;
    Select(source, 0, 5);
    // For a drag inside the editor the point must lie outside the selected "gamma" (0 to 4),
    // otherwise an accepted drop would change nothing and look like a refusal. Position 10 is the
    // last letter of "delta"; 6 is its first.
    const POINT p = At(*b, c.fromSelf ? 10 : 6);
    Cursor(source)->SetLockSelection(true);
    bool accept = false;
    b->DragOver(&source, p.x, p.y, dsDragMove, accept);
    EXPECT_EQ(accept, c.accepted);
    // The drop refuses the same way.
    const std::u16string before = Text(*b);
    Cursor(source)->SetLockSelection(true);
    // Called whatever the drag over answered, so the drop has to make the same checks itself and
    // cannot lean on the earlier refusal.
    b->DragDrop(&source, p.x, p.y);
    // Ends the drag on the source's side, which a drop called directly does not do by itself here.
    source.DoEndDrag(nullptr, 0, 0);
    EXPECT_EQ(Text(*b) != before, c.accepted);
  }
}

TEST_F(EditorDrag, TheDropHonoursTheTargetsChangeCheckAndItsOwnHandlers) {
  Show(*a, {"alpha beta"});
  Show(*b, {"gamma delta"});
  // Six characters take the blank behind "alpha" along, so a successful drop in front of "delta"
  // reads "gamma alpha delta".
  Select(*a, 0, 6);
  // A program refusing the change: nothing is dropped.
  b->RefuseSave = true;
  EXPECT_TRUE(DragAndDrop(*a, *b, At(*b, 6)));
  EXPECT_EQ(Text(*b), u"gamma delta");
  // One call for the whole drag and drop: the change check is asked once, and asking it during the
  // drag over as well would raise the count.
  EXPECT_EQ(b->SaveChangingCalls, 1);
  b->RefuseSave = false;
  // An OnDragDrop handler that took the drop itself.
  Select(*a, 0, 6);
  int handled = 0;
  // Setting FDropHandled inside the handler tells the editor that the drop is done, so its own
  // insertion must not follow. Without the flag the text would be expected to go in as usual.
  b->OnDragDrop = [&](TObject*, TObject*, int, int) {
    ++handled;
    b->FDropHandled = true;
  };
  EXPECT_TRUE(DragAndDrop(*a, *b, At(*b, 6)));
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(Text(*b), u"gamma delta");
  b->OnDragDrop = nullptr;
  // A drop carried out already elsewhere is ignored once.
  Select(*a, 0, 6);
  // The flag is good for a single drop. The ignored drop clears it, and the same drag repeated
  // below does insert the text.
  b->FIgnoreNextVCLDrop = true;
  EXPECT_TRUE(DragAndDrop(*a, *b, At(*b, 6)));
  EXPECT_EQ(Text(*b), u"gamma delta");
  EXPECT_FALSE(b->FIgnoreNextVCLDrop);
  Select(*a, 0, 6);
  EXPECT_TRUE(DragAndDrop(*a, *b, At(*b, 6)));
  EXPECT_EQ(Text(*b), u"gamma alpha delta");
  // BeforeDropText sees the place and may abort.
  Select(*a, 0, 6);
  TParagraph* seenPar = nullptr;
  int32_t seenPos = -1;
  // The handler runs before anything is inserted and receives the paragraph and position already
  // worked out from the mouse point. Setting abort leaves the target as it was, although the drag
  // over has accepted.
  b->BeforeDropText = [&](TZqCustomRtfEdit* destination, int32_t, int32_t, TParagraph* par,
                          int32_t posinpar, TZqCustomRtfEdit* source, bool& abort) {
    EXPECT_EQ(destination, b.get());
    EXPECT_EQ(source, a.get());
    seenPar = par;
    seenPos = posinpar;
    abort = true;
  };
  // In "gamma alpha delta" position 12 is the "d" of "delta", so the handler must report paragraph
  // 0 and position 12.
  EXPECT_TRUE(DragAndDrop(*a, *b, At(*b, 12)));
  EXPECT_EQ(seenPar, b->GetPar(0));
  EXPECT_EQ(seenPos, 12);
  EXPECT_EQ(Text(*b), u"gamma alpha delta");
}

// ================================================================ the start

TEST_F(EditorDrag, ADragStartsOnlyInTheSelectionAndAfterTheQuietTime) {
  Show(*a, {"alpha beta gamma"});
  TFixedTicks ticks(100000);
  int asked = 0;
  bool allow = true;
  // The handler may only narrow the editor's decision: an answer that is already false stays
  // false. The counter shows whether the question was put at all.
  a->OnQueryDrag = [&](TObject*, bool& doIt, int32_t, int32_t) {
    ++asked;
    doIt = doIt && allow;
  };
  struct TCase {
    const char* name;
    uint32_t lastChange;  // FLastSelectionChange
    int32_t pressAt;
    bool allow;
    int asks;
    bool drags;
  };
  // The selected "beta" covers 6 to 9, so 7 is inside it and 13 is in "gamma". With the clock at
  // 100000, a last change of 99000 lets the drag start and 100200 does not. The application is
  // asked last: a press outside the selection or too soon gives 0 asks.
  const TCase cases[] = {
      {"in the selection", 99000, 7, true, 1, true},
      {"outside the selection", 99000, 13, true, 0, false},
      {"within 300 ms of a selection change", 100200, 7, true, 0, false},
      {"the application forbids it", 99000, 7, false, 1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Select(*a, 6, 4);  // "beta"
    // Every state the start depends on is set again for each row, because Select and the previous
    // row leave their own values behind.
    a->FLastSelectionChange = c.lastChange;
    a->FLastMouseWasDrag = false;
    a->FIgnoreMouse = false;
    a->Memo()->_FMouseDown = true;
    asked = 0;
    allow = c.allow;
    const POINT p = At(*a, c.pressAt);
    a->StartTextDragOrSelection(p.x, p.y);
    // Set for each row, whether the press became a drag or a selection; only the end of a real
    // drag clears it below.
    EXPECT_TRUE(a->FLastMouseWasDrag);
    EXPECT_EQ(asked, c.asks);
    EXPECT_EQ(a->Dragging(), c.drags);
    if (c.drags) {
      EXPECT_TRUE(Cursor(*a)->LockSelection());
      // The drag takes over the mouse, so the text engine must no longer believe that the button
      // is held for selecting.
      EXPECT_FALSE(a->Memo()->_FMouseDown);
      a->EndDrag(false);
      EXPECT_FALSE(Cursor(*a)->LockSelection()) << "the end of the drag unlocks";
      EXPECT_FALSE(a->FLastMouseWasDrag);
    } else {
      EXPECT_TRUE(Cursor(*a)->SelectText()) << "the press selects instead";
      // Leaves the selecting mode that the refused press switched on, so it does not leak into the
      // next row.
      Cursor(*a)->SetSelectText(false);
    }
  }
  // A press that did not reach the text locks the selection and ignores
  // the mouse until the release.
  Select(*a, 6, 4);
  a->FLastSelectionChange = 99000;
  // The one difference from the rows above: the engine has not seen the button go down. Neither a
  // drag nor a new selection may begin then.
  a->Memo()->_FMouseDown = false;
  const POINT p = At(*a, 13);
  a->StartTextDragOrSelection(p.x, p.y);
  EXPECT_FALSE(a->Dragging());
  EXPECT_TRUE(Cursor(*a)->LockSelection());
  EXPECT_TRUE(a->FIgnoreMouse);
  // No drag is running that could unlock the selection at its end, so the test does it.
  Cursor(*a)->SetLockSelection(false);
}

// ================================================================== tables

TEST_F(EditorDrag, TableCellsAreNotDragged) {
  const std::string row =
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl one\\cell\\pard\\intbl two\\cell\\row\n"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl three\\cell\\pard\\intbl four\\cell\\row\n";
  ShowRTF(*a, Document("\\pard before\\par\n" + row + "\\pard after\\par\n\\pard end"));
  TFixedTicks ticks(100000);
  TZqRTFDataCursor* cursor = Cursor(*a);
  // The first cell's text alone: a part of the table's cells.
  TParagraph* table = nullptr;
  // A top-level paragraph with children is taken as the table. Its first child is the row, and
  // that row's first child is the first cell.
  for (TParagraph* p = a->GetPar(0); p != nullptr; p = p->Next())
    if (p->ParentTable() == nullptr && p->ChildPar() != nullptr) table = p;
  ASSERT_NE(table, nullptr);
  TParagraph* cell1 = table->ChildPar()->ChildPar();
  TParagraph* cell2 = cell1->Next();
  ASSERT_NE(cell2, nullptr);
  cursor->HideSelection();
  cursor->MoveTo(cell1, 0, false);
  cursor->SetSelectText(true);
  // Runs from the start of "one" to behind the first letter of "two", across both cells of the
  // first row. The second row stays out, so the selection holds table cells but not a complete
  // table.
  cursor->SelectToHere(cell2, 1, false, true);
  cursor->SetSelectText(false);
  const TZqSelectionContents cells = cursor->SelectionContents();
  // These two checks are the precondition of the test: with a complete table selected the refusal
  // below would prove nothing.
  ASSERT_TRUE(cells.Contains(zqSelTableCells));
  ASSERT_FALSE(cells.Contains(zqSelCompleteTable));
  int32_t x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(a->GetTextScreenRect(cell1, 1, x, y, w, h, true));
  // The press is inside the selection, long after the last change and with the button down, so the
  // cells are the one reason left for refusing.
  a->FLastSelectionChange = 0;
  a->Memo()->_FMouseDown = true;
  int asked = 0;
  a->OnQueryDrag = [&](TObject*, bool&, int32_t, int32_t) { ++asked; };
  a->StartTextDragOrSelection(x + 1, y + h / 2);
  EXPECT_FALSE(a->Dragging()) << "cells refused";
  // Cells are ruled out before the application is asked, so OnQueryDrag cannot allow them.
  EXPECT_EQ(asked, 0);
  cursor->SetSelectText(false);
}

// A complete table is dragged whole and deleted at its old place; one undo
// brings it back.
TEST_F(EditorDrag, ACompleteTableMoves) {
  TZqRTFDataCursor* cursor = nullptr;
  TParagraph* table = nullptr;
  TParagraph* cell1 = nullptr;
  TParagraph* cell2 = nullptr;
  // A whole table (of one row here) is dragged behind "end".
  a = std::make_unique<TDragEditor>(nullptr);
  ShowRTF(*a, Document("\\pard before\\par\n"
                       "\\trowd\\cellx2000\\cellx4000\\pard\\intbl one\\cell\\pard\\intbl "
                       "two\\cell\\row\n\\pard after\\par\n\\pard end"));
  cursor = Cursor(*a);
  table = nullptr;
  for (TParagraph* p = a->GetPar(0); p != nullptr; p = p->Next())
    if (p->ParentTable() == nullptr && p->ChildPar() != nullptr) table = p;
  ASSERT_NE(table, nullptr);
  cell1 = table->ChildPar()->ChildPar();
  cell2 = cell1->Next();
  cursor->HideSelection();
  cursor->MoveTo(cell1, 0, false);
  cursor->SetSelectText(true);
  // Position 3 is the end of "two" in the last cell. With a single row, this is enough to make the
  // selection a complete table.
  cursor->SelectToHere(cell2, 3, false, true);
  cursor->SetSelectText(false);
  ASSERT_TRUE(cursor->SelectionContents().Contains(zqSelCompleteTable));
  const std::u16string before = Text(*a);
  int32_t endIndex = -1;
  // The index of "end" is searched for because the table's place in the numbering is not assumed.
  // The search stops at 16 and skips indexes without a paragraph.
  for (int32_t i = 0; i < 16 && endIndex < 0; ++i)
    if (TParagraph* p = a->GetPar(i); p != nullptr && p->GetText(false, false, false) == u"end")
      endIndex = i;
  ASSERT_GE(endIndex, 0);
  // "end" has the characters 0 to 2, so position 3 is behind its last letter.
  EXPECT_TRUE(DragAndDrop(*a, *a, At(*a, 3, endIndex)));
  const std::u16string after = Text(*a);
  EXPECT_NE(after, before);
  EXPECT_EQ(after.find(u"before\rafter"), 0u) << "the table left its place";
  EXPECT_NE(after.find(u"one"), std::u16string::npos) << "and stands at the drop point";
  // One undo brings it back, from a snapshot of the text.
  EXPECT_EQ(a->RTFData()->UndoKind(), zqutDragAndDrop);
  EXPECT_TRUE(a->Undo());
  EXPECT_EQ(Text(*a), before);
}

// A word of the text dragged into the page header (a drop between the
// blocks of the text): it leaves the text, stands in the header, and one
// undo takes both back.
TEST_F(EditorDrag, ADropIntoTheHeaderIsOneUndo) {
  a = std::make_unique<TDragEditor>(nullptr);
  // Allows a drop to cross from one text block to another; body and header are separate blocks.
  a->SetEditOptionsEx(a->EditOptionsEx() + TZqEditOptionsEx{zqAllowDrawDropBetweenTextBlocks});
  // The header is looked for on the laid out page, so the full layout is chosen before loading and
  // the text is formatted again before the search.
  a->SetLayoutMode(zqlayFullLayout);
  ShowRTF(*a, Document("{\\header \\pard head line\\par}\\pard aa bb cc"));
  a->ReformatAll(false, false);
  Pump();
  // A window point over the header's text.
  TZqRTFEnginePaint* memo = a->Memo();
  POINT at{-1, -1};
  // Walks down the window at x 120, one unit at a time, until a point resolves to a paragraph of
  // the header block. A point outside a page is skipped.
  for (int32_t y = 0; y < 200 && at.y < 0; ++y) {
    int32_t px = 120, py = y, paint = -1, page = 0;
    if (memo->GetRTFPageAtXY(px, py, paint, page, true) == nullptr) continue;
    TZqRTFDataBlock* block = nullptr;
    TParagraph* par = nullptr;
    int32_t pos = 0;
    TZqFrameBorder border;
    TZqTextObj* object = nullptr;
    TZqPaintSizerRects sizer = zqSizeNone;
    TObject* link = nullptr;
    // The page lookup and the position lookup work as a pair: the second is told by its flag that
    // px and py went through the first. The drop needs window coordinates, so the raw 120 and y
    // are kept instead of px and py.
    if (memo->GetRTFPositionAtXY(paint, px, py, block, par, pos, border, object, sizer, link, false,
                                 {zqCoordProcessedBy_GetRTFPageAtXY, zqRTFData_HasPriority}) &&
        block != nullptr && block->Kind() == zqIsHeader && par != nullptr)
      at = {120, y};
  }
  ASSERT_GE(at.y, 0) << "no header under the mouse";
  TZqRTFDataBlock* header = a->RTFData()->Get(zqIsHeader, zqraOnAllPages, UnicodeString());
  ASSERT_NE(header, nullptr);
  Select(*a, 3, 2);
  // The drop is called without a drag over before it; the test is about the move between blocks
  // and its undo, not about acceptance.
  a->DragDrop(a.get(), at.x, at.y);
  a->DoEndDrag(a.get(), at.x, at.y);
  // Reads both blocks again on each call, so the same lambda serves before and after the undo.
  auto texts = [&] {
    return header->FirstPar()->GetText(false, false, false) + u" / " +
           a->RTFData()->Body()->FirstPar()->GetText(false, false, false);
  };
  // "bb" arrives at the start of the header line, and both blanks that surrounded it remain in the
  // body.
  EXPECT_EQ(texts(), u"bbhead line / aa  cc");
  EXPECT_TRUE(a->Undo());
  EXPECT_EQ(texts(), u"head line / aa bb cc");
}

// ============================================================ merge fields

TEST_F(EditorDrag, FieldOptionsDecideDropsIntoMergeFields) {
  struct TCase {
    const char* name;
    TZqEditOptionsEx2Item option;
    bool set;
    bool draggedHasField;
    bool accepted;
  };
  // Each option is tried switched off and on. The two work in opposite directions:
  // zqDontAllowDragTextInFields forbids what is otherwise allowed, and zqEnableDragFieldsInFields
  // allows what is otherwise refused.
  const TCase cases[] = {
      {"text into a field", zqDontAllowDragTextInFields, false, false, true},
      {"zqDontAllowDragTextInFields", zqDontAllowDragTextInFields, true, false, false},
      {"a field into a field", zqEnableDragFieldsInFields, false, true, false},
      {"zqEnableDragFieldsInFields", zqEnableDragFieldsInFields, true, true, true},
  };
  const std::string field = "{\\field{\\*\\fldinst MERGEFIELD Name}{\\fldrslt Name}}";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    a = std::make_unique<TDragEditor>(nullptr);
    b = std::make_unique<TDragEditor>(nullptr);
    ShowRTF(*a, Document("\\pard word " + field + " end"));
    ShowRTF(*b, Document("\\pard Dear " + field + " friend"));
    TZqEditOptionsEx2 options = b->EditOptionsEx2();
    if (c.set) options.Include(c.option);
    b->SetEditOptionsEx2(options);
    if (c.draggedHasField) {
      // Selecting everything brings the whole field into the drag; the first four characters are
      // just "word". The assertion below makes sure that the selection is of the kind the row
      // needs.
      a->SelectAll();
    } else {
      Select(*a, 0, 4);
    }
    ASSERT_EQ(Cursor(*a)->SelectionContents().Contains(zqMergeFields), c.draggedHasField);
    // Inside the field's text.
    TParagraph* par = b->GetPar(0);
    int32_t open = -1;
    // Start and end of a field are objects standing in the text at character positions, so the
    // start tag is found by walking the characters.
    for (int32_t i = 0; i < par->CharCount; ++i) {
      TZqTextObj* obj = par->GetObjectRef(i);
      if (obj != nullptr && obj->ObjType() == zqobjMergeField && obj->IsStartTag()) open = i;
    }
    ASSERT_GE(open, 0);
    // The tag is at open and the field's "N" follows it, so open + 2 is in front of the "a", well
    // between the two tags.
    const POINT p = At(*b, open + 2);
    bool accept = false;
    b->DragOver(a.get(), p.x, p.y, dsDragMove, accept);
    EXPECT_EQ(accept, c.accepted);
  }
}

// ====================================================== other programs

namespace {

// Sends enter before drop, the order in which a toolkit drag arrives. The cast is needed because
// event is public in QObject but protected in QWidget; the virtual call still reaches the widget.
// Pump then handles whatever the drop put in the queue.
void SendDrop(TZqCustomRtfEdit& editor, QMimeData& mime, POINT at) {
  const QPointF p(at.x, at.y);
  QDragEnterEvent enter(p.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  static_cast<QObject*>(editor.Widget())->event(&enter);
  QDropEvent drop(p, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  static_cast<QObject*>(editor.Widget())->event(&drop);
  Pump();
}

}  // namespace

TEST_F(EditorDrag, DataFromOtherProgramsGoesInAtTheDropPoint) {
  struct TCase {
    const char* name;
    const char* type;
    std::string bytes;
  };
  // One word in four spellings: UTF-8 bytes, RTF Unicode escapes (252 and 223 with "?" as the
  // substitute), RTF code page bytes (fc and df, the same two numbers in hex) and HTML entities.
  // All must arrive as the same text, without a substitute character left over.
  const TCase cases[] = {
      {"text/plain", "text/plain", "Grüße"},
      {"text/rtf", "text/rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Gr\\u252?\\u223?e}"},
      {"application/rtf", "application/rtf", "{\\rtf1\\ansi\\f0 Gr\\'fc\\'dfe}"},
      {"text/html", "text/html", "<html><body><p>Gr&uuml;&szlig;e</p></body></html>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    a = std::make_unique<TDragEditor>(nullptr);
    Show(*a, {"one two"});
    const int32_t undoBefore = a->RTFData()->UndoStack()->Count();
    QMimeData mime;
    mime.setData(c.type, QByteArray::fromStdString(c.bytes));
    SendDrop(*a, mime, At(*a, 4));
    const std::u16string text = Text(*a);
    // Only the order around the drop point is checked, not the exact text, as formats may differ
    // in the paragraphs and blanks they bring.
    EXPECT_EQ(text.find(u"one "), 0u) << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(u"Grüße"), std::u16string::npos);
    EXPECT_NE(text.find(u"two"), std::u16string::npos);
    EXPECT_TRUE(a->Modified());
    EXPECT_GT(a->RTFData()->UndoStack()->Count(), undoBefore);
    EXPECT_TRUE(a->Undo());
  }
}

// One undo takes a drop from outside back whole: the text, the paragraphs
// it brought and the blank typed after it.
TEST_F(EditorDrag, ADropFromOutsideIsOneUndo) {
  struct TCase {
    const char* type;
    const char* bytes;
    const char16_t* expected;
  };
  // Neither dropped text ends in a blank, yet "two" is expected with one in front of it. That
  // blank is added by the editor, and the single undo must remove it too.
  const TCase cases[] = {
      {"text/plain", "Word", u"one Word two"},
      {"text/rtf", "{\\rtf1\\ansi first\\par second}", u"one first\rsecond two"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.type);
    a = std::make_unique<TDragEditor>(nullptr);
    Show(*a, {"one two"});
    QMimeData mime;
    mime.setData(c.type, c.bytes);
    SendDrop(*a, mime, At(*a, 4));
    EXPECT_EQ(Text(*a), c.expected);
    EXPECT_TRUE(a->Undo());
    EXPECT_EQ(Text(*a), u"one two");
  }
}

// A drop that takes a snapshot of the text (tables, another block) is one
// undo step even when text is typed inside it: the typing's cursor record
// stays out of the stream.
TEST_F(EditorDrag, TextTypedInsideADropStreamIsUndoneWithIt) {
  Show(*a, {"one two"});
  // Length 0 selects nothing and just puts the cursor in front of "two".
  a->SetSelPosLen(4, 0, false);
  TZqRTFDataCollectionBase* data = a->RTFData();
  // Start and end enclose the typing as one stream. A separate record for the typing would make
  // the one Undo below insufficient.
  data->UndoStreamStart(zqutDragAndDrop);
  a->InputStringW(u"new ");
  data->UndoStreamEnd();
  EXPECT_EQ(Text(*a), u"one new two");
  EXPECT_TRUE(a->Undo());
  EXPECT_EQ(Text(*a), u"one two");
}

TEST_F(EditorDrag, DropsFromOtherProgramsAreRefusedWhenSwitchedOffOrReadOnly) {
  for (const bool readonly : {false, true}) {
    SCOPED_TRACE(readonly);
    a = std::make_unique<TDragEditor>(nullptr);
    Show(*a, {"one two"});
    if (readonly) {
      a->SetReadonly(true);
    } else {
      TZqClipboardOptions options = a->ClipboardOptions();
      options.Include(zqcoNoDragAndDropFromOutside);
      a->SetClipboardOptions(options);
    }
    QMimeData mime;
    mime.setData("text/plain", "XYZ");
    const POINT p = At(*a, 4);
    // The move is checked on its own, since its answer is what another program sees during the
    // drag. The drop is sent afterwards in spite of the refusal and must leave the text alone by
    // itself.
    QDragMoveEvent move(QPoint(p.x, p.y), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(a->Widget())->event(&move);
    EXPECT_FALSE(move.isAccepted());
    SendDrop(*a, mime, p);
    EXPECT_EQ(Text(*a), u"one two");
  }
}

TEST_F(EditorDrag, AFileFromAnotherProgramTakesTheDroppedFilePath) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zq_drag_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "words.txt";
  // The temporary stream is destroyed at the end of this statement, so the content is written and
  // the file closed before the drop reads it.
  std::ofstream(file) << "FILETEXT";
  Show(*a, {"one two"});
  a->SetAcceptFiles(true);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  // The path is offered as plain text beside the file URL. An editor that took the text first
  // would insert the path, which the search for "zq_drag_" would reveal.
  mime.setData("text/plain", QByteArray::fromStdString(file.string()));
  SendDrop(*a, mime, At(*a, 4));
  EXPECT_NE(Text(*a).find(u"FILETEXT"), std::u16string::npos);
  EXPECT_EQ(Text(*a).find(u"zq_drag_"), std::u16string::npos) << "the file, not its name";
  std::filesystem::remove_all(dir);
}

TEST_F(EditorDrag, ADragLeavingOurWindowsCarriesTheCopysTypes) {
  Show(*a, {"alpha beta"});
  Show(*b, {"one two"});
  Select(*a, 0, 5);
  TOutsideDragData offered;
  a->OutsideDragData(offered);
  // Either name of the native format is enough; the three common formats below must all be there.
  EXPECT_TRUE(offered.Has("application/x-zq-qvx") || offered.Has("application/x-zq-qvx-private"));
  for (const char* type : {"text/rtf", "application/rtf", "text/plain"}) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(offered.Has(type));
  }
  const std::vector<uint8_t>* plain = offered.Find("text/plain");
  ASSERT_NE(plain, nullptr);
  // The plain text is the selection's characters alone, with no closing zero byte and no
  // neighbouring blank.
  EXPECT_EQ(std::string(plain->begin(), plain->end()), "alpha");

  // The drag goes outside, then comes back over the other editor and is
  // dropped there: the in-process drop, delivered once.
  TFixedTicks ticks(100000);
  int runs = 0;
  // The runner takes the place of the toolkit's own drag loop: it gets the source and its data,
  // plays the return to the other editor and reports success. It captures locals by reference,
  // which is why TearDown removes it.
  SetOutsideDragRunner([&](TWinControl* source, const TOutsideDragData& data) {
    ++runs;
    EXPECT_EQ(source, a.get());
    EXPECT_TRUE(data.Has("text/rtf"));
    QMimeData mime;
    // Every offered format is copied into the mime data, so the receiving editor sees what a real
    // outside drag would bring.
    for (const auto& [type, bytes] : data.Formats)
      mime.setData(QString::fromStdString(type),
                   QByteArray(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qsizetype>(bytes.size())));
    const POINT p = At(*b, 4);
    QDragEnterEvent enter(QPoint(p.x, p.y), Qt::CopyAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    static_cast<QObject*>(b->Widget())->event(&enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(p.x, p.y), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(b->Widget())->event(&drop);
    // The same drop is sent twice on purpose. The text must still go in once, as the "one
    // alphatwo" below shows.
    static_cast<QObject*>(b->Widget())->event(&drop);
    return true;
  });
  const POINT p = At(*a, 2);
  // Without the button marked as down, the press would lock the selection instead of starting a
  // drag.
  a->Memo()->_FMouseDown = true;
  a->StartTextDragOrSelection(p.x, p.y);
  if (a->Dragging()) {
    // A mouse move far away from every window of ours.
    PostMessage(a->Handle(), WM_MOUSEMOVE, MK_LBUTTON,
                MAKELPARAM(-20000 & 0xFFFF, -20000 & 0xFFFF));
    // Delivers the posted move, which is what hands the drag to the runner. Each coordinate is
    // packed into 16 bits: -20000 becomes 45536 and stands for -20000 again when read as a signed
    // value.
    Pump();
  }
  // Also fails when the drag never started, since no move is posted in that case and the runner is
  // not called.
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(a->Dragging());
  EXPECT_FALSE(Cursor(*a)->LockSelection());
  EXPECT_EQ(Text(*b), u"one alphatwo");
  EXPECT_EQ(Text(*a), u"alpha beta") << "a drop in another editor copies";
}
