// Hover feedback: the screen cursor and what a press would do over images,
// their handles and the zones of a table; the caret preview; hover styles
// and hints of fields, links, protected and hidden text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"
#include "tests/editor/editor_sizing_support.h"

namespace {

using namespace editor_sizing;

// Adds a starting point and a sample table to the sizing fixture. Hover state depends on where the
// mouse was before, so the tests go to Plain() first and then to the point they check; this way a
// cursor left over from an earlier step is not taken for a new result.
class HoverFeedback : public SizingFixture {
public:
  // The point of plain text to start each hover from.
  QPoint Plain() {
    // Asks for the rectangle of position 1 in the first paragraph and takes a point just inside
    // its left edge at half the height. The document must be open and laid out by then.
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(editor.GetTextScreenRect(body->FirstPar(), 1, x, y, w, h, true));
    return QPoint(x + 1, y + h / 2);
  }
  // Two rows of three cells with a paragraph before and after, and all three kinds of table sizing
  // switched on. The paragraph in front matters: Plain() uses the first paragraph, which must not
  // be part of the table.
  void OpenTable() {
    Open(Document("\\pard before\\par\n" + SizingRow({"a", "b", "c"}) + SizingRow({"d", "e", "f"}) +
                  "\\pard after\\par"));
    Options(zqTableResizing);
    Options(zqTableColumnResizing);
    Options(zqTableRowResizing);
  }
};

// ================================================================ images

TEST_F(HoverFeedback, ImagesLargeAndSmallSelectedOrNot) {
  Open(Document("\\pard ab" + SizingPicture(800, 400) + "cd" + SizingPicture(20, 400) + "ef\\par"));
  Options(zqObjectSelecting);
  Options(zqObjectResizingWidth);
  Options(zqObjectResizingHeight);
  Options(zqObjectResizingKeepRatio);
  TZqTextObj* large = FirstImage();
  ASSERT_NE(large, nullptr);
  // An image takes one position in its paragraph: "ab" is 0 and 1, the large image 2, "cd" 3 and
  // 4, so the small one is at 5.
  TZqTextObj* small = body->FirstPar()->GetObjectRef(5);
  ASSERT_NE(small, nullptr);
  ASSERT_TRUE(small->IsImage());

  // Unselected, over the middle: the object's cursor, no sizing.
  for (TZqTextObj* obj : {large, small}) {
    // Leaves the previous image first, so that the object under the mouse has to be found anew for
    // each of the two.
    Move(Plain());
    Move(ObjectRect(obj).center());
    EXPECT_EQ(Screen().Cursor(), editor.TextObjectCursor());
    EXPECT_FALSE(editor.FTextObjectSizing);
    EXPECT_EQ(cursor->FTextObjectUnderMouse, obj);
  }

  // Selected: each handle shows its own cursor and arms sizing with it.
  cursor->SetSelectedObject(large);
  // The selection is painted and waiting messages are handled before the frame is measured and its
  // handles are looked for.
  editor.Repaint();
  Pump();
  const QRect r = ObjectRect(large);
  const TZqPaintSizerRects handles[] = {zqSiz_TL, zqSiz_TM, zqSiz_TR, zqSiz_MR,
                                        zqSiz_BR, zqSiz_BM, zqSiz_BL, zqSiz_ML};
  for (TZqPaintSizerRects handle : handles) {
    SCOPED_TRACE(static_cast<int>(handle));
    // Where the engine says this handle is, around the frame.
    QPoint found(-1, -1);
    // Tries the pixels of the frame and 8 around it, row by row, until one belongs to the handle.
    // An x of -1 means not found yet; both loop conditions test it, so the first hit ends both
    // loops.
    for (int y = r.top() - 8; y <= r.bottom() + 8 && found.x() < 0; ++y) {
      for (int x = r.left() - 8; x <= r.right() + 8 && found.x() < 0; ++x) {
        TZqTextObj* obj = nullptr;
        TParagraph* par = nullptr;
        int32_t pos = 0, page = 0;
        TZqVirtPage* vp = nullptr;
        TZqRTFDataBlock* block = nullptr;
        TZqFrameBorder flags;
        // Set anew for each pixel, so that an answer from the pixel before cannot be taken for a
        // hit.
        TZqPaintSizerRects sizer = zqSizeNone;
        editor.GetLineFromXY(x, y, par, pos, page, vp, block, flags, obj, sizer);
        if (sizer == handle) found = QPoint(x, y);
      }
    }
    ASSERT_GE(found.x(), 0);
    Move(Plain());
    // The same point that the hit test named is now reached with a real mouse move, which ties the
    // hit test to the cursor and to the armed sizing mode.
    Move(found);
    EXPECT_EQ(Screen().Cursor(), TZqCustomRtfEdit::SizerCursor(handle));
    EXPECT_TRUE(editor.FTextObjectSizing);
    EXPECT_EQ(editor.FTextObjectSizingMode, handle);
    EXPECT_TRUE(editor.FNeedToResetCursor);
  }
  // Selected, away from the handles: the object's cursor again.
  Move(r.center());
  // The sizing armed by the last handle has to be dropped here, although the mouse never left the
  // selected image's surroundings.
  EXPECT_EQ(Screen().Cursor(), editor.TextObjectCursor());
  EXPECT_FALSE(editor.FTextObjectSizing);
}

// HoverOverObject is called directly with a given handle, so the decision is tested without
// looking for screen points. The large image arms only when selected, while the narrow and the low
// one arm unselected.
TEST_F(HoverFeedback, TheSizeDecidesWhetherAnUnselectedObjectsHandleArms) {
  Open(Document("\\pard ab" + SizingPicture(800, 400) + "cd" + SizingPicture(20, 400) + "ef" +
                SizingPicture(400, 30) + "\\par"));
  TZqTextObj* large = FirstImage();
  TZqTextObj* narrow = body->FirstPar()->GetObjectRef(5);
  // Counted as before, with one more step: "ef" takes 6 and 7 behind the narrow image at 5, so the
  // low one is at 8.
  TZqTextObj* low = body->FirstPar()->GetObjectRef(8);
  ASSERT_TRUE(large != nullptr && narrow != nullptr && low != nullptr);
  struct Case {
    TZqTextObj* Obj;
    bool Selected;
    TZqPaintSizerRects Handle;
    bool Sizing;
  };
  // A handle of zqSizeNone stands for the inside of the image. It does not arm sizing, whether the
  // image is selected as in the third case or not as in the last.
  const Case cases[] = {
      {large, false, zqSiz_BR, false},  {large, true, zqSiz_BR, true},
      {large, true, zqSizeNone, false}, {narrow, false, zqSiz_TL, true},
      {low, false, zqSiz_MR, true},     {narrow, false, zqSizeNone, false},
  };
  for (const Case& c : cases) {
    // Set in every case, with null to clear it, so that the selection of an earlier case does not
    // remain.
    cursor->SetSelectedObject(c.Selected ? c.Obj : nullptr);
    editor.HoverOverObject(c.Obj, c.Handle, {}, 0, 0);
    EXPECT_EQ(editor.FTextObjectSizing, c.Sizing) << c.Obj->Width() << " " << c.Handle;
    EXPECT_EQ(Screen().Cursor(),
              c.Sizing ? TZqCustomRtfEdit::SizerCursor(c.Handle) : editor.TextObjectCursor());
  }
  // The object's own move handler may end the hover there.
  int moves = 0;
  editor.OnTextObjectMouseMove = [&](TObject*, TZqTextObj*, TZqObject*, TMouseButton, TShiftState,
                                     int32_t, int32_t) {
    ++moves;
    editor.IgnoreMouse();
  };
  // Cursor and sizing flag get known values first, since the checks below have to show that the
  // hover left both untouched.
  Screen().SetCursor(crDefault);
  editor.FTextObjectSizing = false;
  // The same object and handle armed sizing in the fourth case above, so it is the handler's
  // IgnoreMouse that stops it here.
  editor.HoverOverObject(narrow, zqSiz_TL, {}, 0, 0);
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(Screen().Cursor(), crDefault);
  EXPECT_FALSE(editor.FTextObjectSizing);
}

// ================================================================ tables

TEST_F(HoverFeedback, TableZonesShowTheirCursorAndArm) {
  using Match = std::function<bool(const TZqFrameBorder&)>;
  // One zone of the table: the cell to scan, the test that recognizes the zone by its border
  // flags, and what must be shown and armed once the mouse is there.
  struct Case {
    const char* Name;
    int Row, Col;
    bool Down;  // scan down the column, else along the row
    Match Where;
    TCursor Shape;
    bool Select;  // arms the cell for a selection
    bool Size;    // arms the cell as the sizing paragraph
  };
  const Case cases[] = {
      {"cell", 1, 1, true,
       [](const TZqFrameBorder& f) { return f == TZqFrameBorder{zqLineBottomLeft}; },
       crZqArrowTopRight, true, false},
      {"column", 0, 1, true,
       [](const TZqFrameBorder& f) { return f.Contains(zqLineTop) && f.Contains(zqIsTableBorder); },
       crZqArrowDown, true, false},
      {"row", 1, 0, false,
       [](const TZqFrameBorder& f) { return f.Contains(zqIsTableOuterLeftBorder); }, crZqArrowRight,
       true, false},
      {"table edge", 0, 0, false,
       [](const TZqFrameBorder& f) {
         // The left line alone would not do, since inner cells have one too; the table border flag
         // limits this to the outer edge.
         return f.Contains(zqLineLeft) && f.Contains(zqIsTableBorder);
       },
       crSizeWE, false, true},
      {"inner border", 0, 0, false,
       [](const TZqFrameBorder& f) {
         // The right line of the first cell without the table border flag is the border between
         // the first and second columns.
         return f.Contains(zqLineRight) && !f.Contains(zqIsTableBorder);
       },
       crHSplit, false, true},
      {"row bottom", 0, 1, true,
       [](const TZqFrameBorder& f) {
         // Leaves out the bottom left flag, which belongs to the zone that selects a single cell,
         // so that the two zones along the lower border are kept apart.
         return f.Contains(zqLineBottom) && !f.Contains(zqLineBottomLeft);
       },
       crVSplit, true, true},
  };
  OpenTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TParagraph* cell = Cell(c.Row, c.Col);
    const TZone zone = c.Down ? ScanColumn(cell, c.Row == 1 && c.Col == 1 ? 3 : 20, c.Where)
                              : ScanRow(cell, c.Where);
    ASSERT_TRUE(zone.Found());
    // Besides giving a fresh start, this checks that the zone of the previous case has been let
    // go: default cursor and no border flags.
    Move(Plain());
    EXPECT_EQ(Screen().Cursor(), crDefault);
    EXPECT_TRUE(editor.FMouseSizeLine.Empty());
    Move(zone.At);
    EXPECT_EQ(Screen().Cursor(), c.Shape);
    // The move must store exactly the flags that the scan saw at this point, not just the one the
    // case looked for.
    EXPECT_EQ(editor.FMouseSizeLine, zone.Flags);
    EXPECT_TRUE(editor.FNeedToResetCursor);
    TParagraph* hitCell = zone.Par;
    // The scan may give a paragraph inside the cell. The editor arms the cell itself, so this
    // climbs the parents to the first one marked paprIsTable, or to null if there is none.
    while (hitCell != nullptr && !hitCell->prop.Contains(paprIsTable)) {
      hitCell = hitCell->ParentPar();
    }
    // The selection cell is checked only where the zone arms it; nothing is claimed about its
    // value elsewhere. The sizing paragraph below is checked in every case and must be null where
    // the zone only selects.
    if (c.Select) {
      EXPECT_EQ(editor.FMouseSelectCell, hitCell);
    }
    EXPECT_EQ(cursor->FMouseSizePar, c.Size ? hitCell : nullptr);
  }
  // Back on text: the default cursor, nothing armed.
  Move(Plain());
  EXPECT_EQ(Screen().Cursor(), crDefault);
  EXPECT_TRUE(editor.FMouseSizeLine.Empty());
  EXPECT_EQ(cursor->FMouseSizePar, nullptr);
}

TEST_F(HoverFeedback, BordersWhoseSizingIsOffKeepTheCursor) {
  OpenTable();
  // Both points are looked up while all sizing options are still on; the options change afterwards
  // and the same points are used again.
  const TZone inner = ScanRow(Cell(0, 0), [](const TZqFrameBorder& f) {
    return f.Contains(zqLineRight) && !f.Contains(zqIsTableBorder);
  });
  const TZone bottom = ScanColumn(Cell(0, 1), 20, [](const TZqFrameBorder& f) {
    return f.Contains(zqLineBottom) && !f.Contains(zqLineBottomLeft);
  });
  ASSERT_TRUE(inner.Found());
  ASSERT_TRUE(bottom.Found());

  Options(zqTableColumnResizing, false);
  Move(Plain());
  Move(inner.At);
  // With column sizing off, the border between two cells acts like text: no cursor of its own, no
  // flags and no paragraph to size.
  EXPECT_EQ(Screen().Cursor(), crDefault);
  EXPECT_TRUE(editor.FMouseSizeLine.Empty());
  EXPECT_EQ(cursor->FMouseSizePar, nullptr);

  // Row sizing with Ctrl only.
  OptionsEx(zqTableRowResizingWithCTRL);
  Move(Plain());
  Move(bottom.At);
  EXPECT_EQ(Screen().Cursor(), crDefault);
  EXPECT_TRUE(editor.FMouseSizeLine.Empty());
  EXPECT_EQ(cursor->FMouseSizePar, nullptr);
  Move(Plain(), Qt::NoButton, Qt::ControlModifier);
  // The same point as two moves earlier and the same options, so the Ctrl key alone makes the row
  // border arm.
  Move(bottom.At, Qt::NoButton, Qt::ControlModifier);
  EXPECT_EQ(Screen().Cursor(), crVSplit);
  EXPECT_TRUE(editor.FMouseSizeLine.Contains(zqLineBottom));
  EXPECT_NE(cursor->FMouseSizePar, nullptr);
}

// The point is found first and the option set afterwards, so the second half tests a place known
// to be the single cell zone without the option.
TEST_F(HoverFeedback, ASingleCellZoneIsIgnoredWhenAsked) {
  OpenTable();
  const auto cellZone = [](const TZqFrameBorder& f) { return f.Contains(zqLineBottomLeft); };
  const TZone zone = ScanColumn(Cell(1, 1), 3, cellZone);
  ASSERT_TRUE(zone.Found());
  OptionsEx(zqIgnoreSingleCellSelection);
  Move(Plain());
  Move(zone.At);
  EXPECT_NE(Screen().Cursor(), crZqArrowTopRight);
  // Compares the whole set, because the flags of the cell zone are exactly this one flag; the
  // check below allows either no flags or a set with the row's bottom line.
  EXPECT_FALSE(editor.FMouseSizeLine == TZqFrameBorder{zqLineBottomLeft});
  // The zone counts as the row's bottom then.
  EXPECT_TRUE(editor.FMouseSizeLine.Empty() || editor.FMouseSizeLine.Contains(zqLineBottom));
}

// ================================================================= caret

TEST_F(HoverFeedback, TheCaretPreviewGoesWhenItsTimerFires) {
  Open(Paragraphs({"first line of text", "second line"}));
  TZqViewOptionsEx view = editor.Memo()->ViewOptionsEx();
  view.Include(zqCursorPreview);
  editor.Memo()->SetViewOptionsEx(view);
  // Timers may have been started while the document was opened, so the test compares with the
  // number so far instead of expecting the first.
  const size_t started = timer.Started.size();
  Move(Plain());
  EXPECT_TRUE(editor.Memo()->FHasLastCaret);
  // The preview and this flag go together: the mouse move sets both, and handling the timer
  // message clears both.
  EXPECT_TRUE(editor.WAIT_ZQUPD_HIDECARET);
  ASSERT_GT(timer.Started.size(), started);
  EXPECT_EQ(timer.Started.back().Elapse, 100u);
  EXPECT_TRUE(timer.Running);
  // The timer message is sent by hand, so the test does not wait for the 100 ms to pass.
  editor.Perform(WM_TIMER, 0, 0);
  Pump();
  EXPECT_FALSE(editor.Memo()->FHasLastCaret);
  EXPECT_FALSE(editor.WAIT_ZQUPD_HIDECARET);

  // Without the option no preview is drawn.
  view.Exclude(zqCursorPreview);
  editor.Memo()->SetViewOptionsEx(view);
  // Goes to a point 15 pixels further on rather than back to the old one, so that the mouse really
  // moves and a preview would have had a reason to appear.
  Move(Plain() + QPoint(15, 0));
  EXPECT_FALSE(editor.Memo()->FHasLastCaret);
}

// ================================================================ styles

class HoverStyleFeedback : public HoverFeedback {
public:
  // Loads one paragraph for each kind of text, in the order that the tests pass to Par(): 0
  // contents field, 1 named field, 2 link, 3 protected, 4 hidden, 5 plain. Changing the order
  // changes what the tests hover over.
  void SetUp() override {
    HoverFeedback::SetUp();
    Open(Document(
        "\\pard toc {\\field{\\*\\fldinst MERGEFIELD __TOC__}{\\fldrslt tocfield}} x\\par\n"
        "\\pard name {\\field{\\*\\fldinst MERGEFIELD Name}{\\fldrslt namefield}} x\\par\n"
        "\\pard link {\\field{\\*\\fldinst HYPERLINK \"http://example.org/\"}{\\fldrslt "
        "linked}} x\\par\n"
        "\\pard open {\\zqprot locked} x\\par\n"
        "\\pard open {\\v hidden} x\\par\n"
        "\\pard plain text\\par"));
    // Hot style and hint are switched on separately for each kind, so a test can take one away
    // again and see that nothing else stands in for it.
    for (TZqSpecialCharacterAttrKind kind :
         {zqAutomaticText, zqHyperlink, zqProtectedText, zqHiddenText}) {
      TCharacterAttr* attr = editor.RTFData()->SpecialTextAttr(kind);
      ASSERT_NE(attr, nullptr);
      attr->SetHotStyleIsActive(true);
      attr->SetOnHintEventIsActive(true);
    }
    // Hidden text shown, so that the mouse can reach it.
    editor.RTFData()->SpecialTextAttr(zqHiddenText)->SetHidden(false);
    // The attributes were changed after the text had been laid out, so every paragraph is marked
    // for a new start and a new layout before ReformatAll runs.
    for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->Next()) {
      p->prop.Include(paprMustInit);
      p->prop.Include(paprMustReformat);
    }
    editor.ReformatAll(false, false);
    editor.Repaint();
    Pump();
    // Set last, so that Hints holds only what the tests' own mouse moves bring about.
    editor.OnActivateHint = [this](TObject*, TZqTextObj* obj, TParagraph* par, int32_t pos) {
      Hints.push_back({obj, par, pos});
    };
  }
  // Counts from 0 and follows the links without testing for the end, so n has to stay within the
  // paragraphs loaded above, 0 to 5.
  TParagraph* Par(int n) {
    TParagraph* p = body->FirstPar();
    for (int i = 0; i < n; ++i) p = p->Next();
    return p;
  }
  // The first position of a text in a paragraph.
  int32_t Find(TParagraph* p, const std::u16string& text) {
    // The index in the paragraph's text is used as the position in the paragraph. A text that does
    // not occur gives -1, so callers pass only words they know to be there.
    return static_cast<int32_t>(p->WideText().find(text));
  }
  // Two pixels right of the position's left edge and at half the line's height, so the point falls
  // on that character and not on the border to the one before.
  QPoint At(TParagraph* p, int32_t pos) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(editor.GetTextScreenRect(p, pos, x, y, w, h, true));
    return QPoint(x + 2, y + h / 2);
  }
  // One recorded call of the hint event. Obj is null when the hint is not about an object, as for
  // hidden text.
  struct Hint {
    TZqTextObj* Obj;
    TParagraph* Par;
    int32_t Pos;
  };
  std::vector<Hint> Hints;
};

TEST_F(HoverStyleFeedback, FieldsLinksProtectedAndHiddenText) {
  // The table of contents field asks for a hint and shows no style.
  TParagraph* toc = Par(0);
  // Two characters into the word, clear of its edges. The hint is asked for, yet Hot_s_par stays
  // null, so hints and hot style are independent of each other.
  Move(At(toc, Find(toc, u"tocfield") + 2));
  ASSERT_EQ(Hints.size(), 1u);
  ASSERT_NE(Hints[0].Obj, nullptr);
  EXPECT_EQ(Hints[0].Obj->Name(), UnicodeString(u"__TOC__"));
  EXPECT_EQ(cursor->Hot_s_par, nullptr);

  // Another field shows its contents hot.
  TParagraph* name = Par(1);
  Move(At(name, Find(name, u"namefield") + 2));
  EXPECT_EQ(Hints.size(), 2u);
  EXPECT_EQ(cursor->Hot_s_par, name);
  // Bounds instead of exact positions: the hot range has to cover the 9 letters of "namefield" but
  // may reach further on either side.
  EXPECT_LE(cursor->Hot_s_posinpar, Find(name, u"namefield"));
  EXPECT_GE(cursor->Hot_e_posinpar, Find(name, u"namefield") + 9);

  // A hyperlink: hot, and the link cursor.
  TParagraph* link = Par(2);
  Move(At(link, Find(link, u"linked") + 2));
  EXPECT_EQ(cursor->Hot_s_par, link);
  EXPECT_LE(cursor->Hot_s_posinpar, Find(link, u"linked"));
  EXPECT_EQ(Screen().Cursor(), editor.HyperLinkCursor());
  // Moving on inside the link keeps both.
  Move(At(link, Find(link, u"linked") + 4));
  EXPECT_EQ(Screen().Cursor(), editor.HyperLinkCursor());
  EXPECT_EQ(cursor->Hot_s_par, link);

  // Protected text: the whole protected run.
  TParagraph* prot = Par(3);
  Move(At(prot, Find(prot, u"locked") + 3));
  EXPECT_EQ(cursor->Hot_s_par, prot);
  // Here the limits are exact, and the end is the position behind the last character: "locked"
  // begins at 5 and has 6 letters, so the range is 5 to 11.
  EXPECT_EQ(cursor->Hot_s_posinpar, Find(prot, u"locked"));
  EXPECT_EQ(cursor->Hot_e_posinpar, Find(prot, u"locked") + 6);

  // Hidden text: the run, and a hint without object at its start.
  TParagraph* hidden = Par(4);
  // Taken just before the move, so that the checks below count the hints of this one hover,
  // whatever the earlier ones added.
  const size_t hintsBefore = Hints.size();
  Move(At(hidden, Find(hidden, u"hidden") + 3));
  EXPECT_EQ(cursor->Hot_s_par, hidden);
  EXPECT_EQ(cursor->Hot_s_posinpar, Find(hidden, u"hidden"));
  EXPECT_EQ(cursor->Hot_e_posinpar, Find(hidden, u"hidden") + 6);
  ASSERT_EQ(Hints.size(), hintsBefore + 1);
  EXPECT_EQ(Hints.back().Obj, nullptr);
  // The mouse is three characters into the word, but the hint names the start of the run.
  EXPECT_EQ(Hints.back().Pos, Find(hidden, u"hidden"));

  // Plain text clears the style.
  TParagraph* plain = Par(5);
  // Hot_s_par still points to the hidden text's paragraph from the last move, so null here shows
  // that leaving for plain text clears it.
  Move(At(plain, 2));
  EXPECT_EQ(cursor->Hot_s_par, nullptr);
}

TEST_F(HoverStyleFeedback, AKindThatAsksNothingShowsNothing) {
  TCharacterAttr* prot = editor.RTFData()->SpecialTextAttr(zqProtectedText);
  // Only the hot style is switched off for this kind; its hint stays on, and the hover must still
  // leave no hot range.
  prot->SetHotStyleIsActive(false);
  TParagraph* p = Par(3);
  Move(At(p, Find(p, u"locked") + 3));
  EXPECT_EQ(cursor->Hot_s_par, nullptr);
  // A hidden kind takes no part.
  editor.RTFData()->SpecialTextAttr(zqHyperlink)->SetHidden(true);
  // Hiding the links changes the layout, so the text is formatted and painted again before At()
  // asks for screen positions.
  editor.ReformatAll(false, false);
  editor.Repaint();
  Pump();
  TParagraph* link = Par(2);
  Move(At(link, 1));
  Move(At(link, Find(link, u"link") + 1));
  EXPECT_EQ(cursor->Hot_s_par, nullptr);
}

}  // namespace

namespace {

// With text-object moving a field under the mouse arms the frame; leaving
// the field drops it again, so a later click elsewhere moves nothing.
TEST_F(HoverFeedback, AFieldArmsTheFrameOnlyWhileTheMouseIsOverIt) {
  Open(Paragraphs({"ab", "next line of text"}));
  // The cursor goes between "a" and "b", so the new field gets position 1 of the first paragraph,
  // the place it must still have at the end.
  cursor->MoveTo(body->FirstPar(), 1, false);
  TZqTextObj* field = editor.InputNewObject(zqobjTextObject);
  ASSERT_NE(field, nullptr);
  field->SetName(u"PAGE");
  // The field got its name only after it was put in, so the text is laid out again before its
  // rectangle is measured.
  editor.ReformatAll(false, true);
  editor.Repaint();
  Pump();
  OptionsEx(zqTextObjectMoving);
  Options(zqObjectMoving);
  int32_t x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(editor.GetTextScreenRect(body->FirstPar(), 1, x, y, w, h, true));
  // The middle of the field, but at least one pixel inside its left edge when the field is very
  // narrow.
  const QPoint over(x + std::max(w / 2, 1), y + h / 2);
  Move(Plain());
  Move(over);
  ASSERT_EQ(cursor->FTextObjectUnderMouse, field);
  EXPECT_TRUE(editor.FFrameVar.active());
  // The frame works on the field under the mouse although nothing has been pressed or selected
  // yet: hovering alone arms it.
  EXPECT_EQ(editor.FFrameVar.fWorkObj, field);

  TParagraph* second = body->FirstPar()->Next();
  ASSERT_TRUE(editor.GetTextScreenRect(second, 6, x, y, w, h, true));
  const QPoint away(x + 1, y + h / 2);
  Move(away);
  // Checked before the press: the move away has to drop the frame, not the click.
  EXPECT_FALSE(editor.FFrameVar.active());
  Press(away);
  Release(away);
  // Same paragraph and same position as after the insert, so the click in the second paragraph did
  // not carry the field along.
  EXPECT_EQ(field->ParentPar(), body->FirstPar());
  EXPECT_EQ(field->ParentPosInPar(), 1);
}

}  // namespace
