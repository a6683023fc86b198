// Moving and sizing with the mouse: the rubber frame, objects applied at
// the release (inline and positioned), and table borders dragged to new
// row heights, margins and widths.
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqTextStyle.h"
#include "tests/editor/editor_sizing_support.h"

namespace {

using namespace editor_sizing;

// ================================================================= frame

struct SizingFrameCase {
  // The handle passed to Size(); zqSizeNone stands for no handle, and there both drag amounts are
  // simply added to the width and height.
  TZqPaintSizerRects Handle;
  int X, Y, W, H;
};

// Edges opposite the handle stay put, and corner handles also keep the 2:1 ratio. With (+30, +5)
// the vertical change is the smaller one and drives the corners: zqSiz_BR grows to height 55 and
// so to width 110, while zqSiz_TL shrinks to 90 x 45 and starts at (120 - 90, 70 - 45) = (30, 25).
// zqSiz_BL holds the right edge at 120, so its x becomes 120 - 110 = 10. Side handles change one
// dimension and ignore the other drag amount.
TEST(DrawFrameVar, SizesByEachHandleFromTheOppositeSide) {
  // 100 x 50 at (20, 20), dragged by (+30, +5).
  const SizingFrameCase cases[] = {
      {zqSizeNone, 20, 20, 130, 55}, {zqSiz_TL, 30, 25, 90, 45},  {zqSiz_TM, 20, 25, 100, 45},
      {zqSiz_TR, 20, 25, 90, 45},    {zqSiz_MR, 20, 20, 130, 50}, {zqSiz_BR, 20, 20, 110, 55},
      {zqSiz_BM, 20, 20, 100, 55},   {zqSiz_BL, 10, 20, 110, 55}, {zqSiz_ML, 50, 20, 70, 50},
  };
  TBitmap bitmap(200, 120, pf32bit);
  for (const SizingFrameCase& c : cases) {
    TZqDrawFrameVar frame;
    frame.Start(&bitmap.Canvas(), nullptr, 20, 20, 100, 50);
    // Size() also advances this point by the raw drag amount, whatever the handle or ratio makes
    // of the frame, so 300 and 400 become 330 and 405 in each case.
    int32_t x = 300, y = 400;
    frame.Size(30, 5, x, y, c.Handle);
    EXPECT_EQ(frame.fx, c.X) << c.Handle;
    EXPECT_EQ(frame.fy, c.Y) << c.Handle;
    EXPECT_EQ(frame.fw, c.W) << c.Handle;
    EXPECT_EQ(frame.fh, c.H) << c.Handle;
    EXPECT_EQ(x, 330);
    EXPECT_EQ(y, 405);
    // Ends the frame so that its drawing is off the shared bitmap before the next case starts
    // there.
    frame.SetActive(false);
  }
}

TEST(DrawFrameVar, NeverBelowOnePixelAndTopLeftKeepsTheOppositeCorner) {
  TBitmap bitmap(200, 120, pf32bit);
  for (TZqPaintSizerRects handle : {zqSiz_TL, zqSiz_BR, zqSiz_TM, zqSiz_ML, zqSizeNone}) {
    TZqDrawFrameVar frame;
    frame.Start(&bitmap.Canvas(), nullptr, 20, 20, 100, 50);
    int32_t x = 0, y = 0;
    // A positive drag shrinks from the top or left handles, a negative one from the others. With
    // 500 pixels against a 100 x 50 frame, each handle is pushed far past the opposite side, where
    // a plain subtraction would give a negative size.
    const int32_t sign = handle == zqSiz_TL || handle == zqSiz_TM || handle == zqSiz_ML ? 1 : -1;
    frame.Size(sign * 500, sign * 500, x, y, handle);
    EXPECT_GE(frame.fw, 1) << handle;
    EXPECT_GE(frame.fh, 1) << handle;
    // The fixed corner is (20 + 100, 20 + 50) = (120, 70). It has to hold even when the size is
    // clamped, so the position must be derived from the clamped size and not from the drag.
    if (handle == zqSiz_TL) {
      EXPECT_EQ(frame.fx + frame.fw, 120);
      EXPECT_EQ(frame.fy + frame.fh, 70);
    }
  }
  // A small drag of the top-left corner keeps the bottom-right one too.
  TZqDrawFrameVar frame;
  frame.Start(&bitmap.Canvas(), nullptr, 20, 20, 100, 50);
  int32_t x = 0, y = 0;
  // Up and to the left enlarges here. The width grows by 12 to 112, the height follows as 112 / 2
  // = 56, and the origin becomes (8, 14), which leaves the far corner at (120, 70).
  frame.Size(-12, -40, x, y, zqSiz_TL);
  EXPECT_EQ(frame.fx + frame.fw, 120);
  EXPECT_EQ(frame.fy + frame.fh, 70);
  EXPECT_EQ(frame.fw, 112);  // the smaller change (12) drives, the ratio 1:2 follows
  EXPECT_EQ(frame.fh, 56);
}

// Copies the bitmap row by row into one vector, so that two states of it can be compared with ==.
// The pixels are read as 32-bit values, which is why the tests create their bitmaps as pf32bit.
std::vector<uint32_t> FramePixels(TBitmap& b) {
  std::vector<uint32_t> px;
  for (int32_t y = 0; y < b.Height(); ++y) {
    const uint32_t* row = b.PixelRow(y);
    px.insert(px.end(), row, row + b.Width());
  }
  return px;
}

// The frame is drawn onto the live canvas and has to be removable without a repaint. The grey
// field and the black bar give it different colours to restore, and the comparison covers every
// pixel of the bitmap.
TEST(DrawFrameVar, DrawnTwiceTheImageIsAsBefore) {
  TBitmap bitmap(200, 120, pf32bit);
  TCanvas& canvas = bitmap.Canvas();
  // Something under the frame: a grey field with a black bar across it.
  canvas.Brush().SetColor(TColor(0x808080));
  canvas.FillRect(RECT{0, 0, 200, 120});
  canvas.Brush().SetColor(clBlack);
  canvas.FillRect(RECT{0, 50, 200, 60});
  canvas.Pen().SetColor(clRed);
  const std::vector<uint32_t> before = FramePixels(bitmap);

  TZqDrawFrameVar frame;
  frame.Start(&canvas, nullptr, 20, 20, 100, 50);
  EXPECT_TRUE(frame.fVisible);
  EXPECT_NE(FramePixels(bitmap), before);
  int32_t x = 0, y = 0;
  // Both calls happen while the frame is visible, so each must take the old outline away before
  // drawing the new one. A leftover from either would fail the last comparison with the saved
  // pixels.
  frame.Move(7, 3, x, y);
  frame.Size(10, 10, x, y, zqSiz_BR);
  EXPECT_NE(FramePixels(bitmap), before);
  frame.SetActive(false);
  EXPECT_FALSE(frame.fVisible);
  EXPECT_FALSE(frame.active());
  EXPECT_EQ(FramePixels(bitmap), before);
  // The canvas keeps its own pen.
  EXPECT_EQ(canvas.Pen().Color(), clRed);
  // A pen left in another mode or colour would change whatever is drawn next on the same canvas.
  EXPECT_EQ(canvas.Pen().Mode(), pmCopy);
}

// ============================================================== objects

class ObjectApply : public SizingFixture {
public:
  // Starts the frame at the object as a press on it would.
  void StartFrame(TZqTextObj* obj, bool sizing, TZqPaintSizerRects handle = zqSiz_BR) {
    // The sizing flag decides whether ApplyFrameVar() resizes the object or moves it. The frame
    // starts with the object's present window rectangle, so later Size() and Move() amounts count
    // from there.
    const QRect r = ObjectRect(obj);
    editor.FTextObjectSizing = sizing;
    editor.FTextObjectSizingMode = handle;
    editor.FFrameVar.Start(&editor.Canvas(), obj, r.x(), r.y(), r.width(), r.height());
  }
  // Applies the frame as a mouse release would, but without mouse events. The undo level around it
  // groups all changes of the apply, so a single Undo() takes them back.
  void Apply() {
    editor.StartUndolevel();
    editor.ApplyFrameVar();
    editor.EndUndolevel();
    Pump();
  }
  // Turns an inline object into one positioned on the page. The layout and the painting are redone
  // before returning, because callers go on to read the object's position and window rectangle.
  void MakePositioned(TZqTextObj* obj) {
    editor.TextObjects()->ChangePositionMode(obj, zqotPage, zqwrNone);
    editor.ReformatAll(false, false);
    editor.Repaint();
    Pump();
  }
  // The paragraph as a string with '#' for each object, so that "ab#cd" shows where an image sits.
  // Characters are narrowed to char, which suits the plain ASCII text of these documents.
  std::string Text(TParagraph* p) {
    std::string s;
    for (int32_t i = 0; i < p->CharCount; ++i) {
      TZqTextObj* o = p->GetObjectRef(i);
      s.push_back(o != nullptr ? '#' : static_cast<char>(p->CharItem[i]));
    }
    return s;
  }
};

// The drag is lopsided, 40 pixels across and 2 down. The smaller change drives a corner, so at 2:1
// the width grows by about 4 pixels and not by 40.
TEST_F(ObjectApply, CornerSizingKeepsTheRatioAndOneUndoTakesItBack) {
  Open(Document("\\pard ab" + SizingPicture(800, 400) + "cd\\par\\pard next\\par"));
  UndoOn();
  TZqTextObj* image = FirstImage();
  ASSERT_NE(image, nullptr);
  cursor->SetSelectedObject(image);
  StartFrame(image, true, zqSiz_BR);
  int32_t x = 0, y = 0;
  editor.FFrameVar.Size(40, 2, x, y, zqSiz_BR);
  // Read before Apply(), which ends the frame. The new object width is this pixel width converted
  // to twips.
  const int32_t frameW = editor.FFrameVar.fw;
  Apply();
  EXPECT_FALSE(editor.FFrameVar.active());
  EXPECT_EQ(image->Width(), editor.WindowPixelsToTwips(frameW));
  // Half the width, rounded up when the width is odd: 861 twips would give 431.
  EXPECT_EQ(image->Height(), (image->Width() + 1) / 2);
  EXPECT_GT(image->Width(), 800);
  ASSERT_TRUE(editor.Undo());
  image = FirstImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width(), 800);
  EXPECT_EQ(image->Height(), 400);
}

TEST_F(ObjectApply, AnInlineImageGoesToTheCursorUnlessProtectedOrRefused) {
  const std::string doc = Document("\\pard ab" + SizingPicture() +
                                   "cd\\par\\pard free text\\par\\pard {\\zqprot locked} end\\par");
  struct Case {
    const char* Name;
    // Steps by Next() from the first paragraph to the target; Pos is the cursor position in it.
    // Paragraph 1, position 4 lies just after "free", hence the expected "free# text".
    int Par;
    int Pos;
    bool Refuse;
    bool Moves;
  };
  const Case cases[] = {{"free text", 1, 4, false, true},
                        {"inside protected text", 2, 3, false, false},
                        {"refused by the program", 1, 4, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(doc);
    UndoOn();
    editor.Memo()->SetProtectedProp(TZqProtectedProp{ppProtected});
    TZqTextObj* image = FirstImage();
    ASSERT_NE(image, nullptr);
    TParagraph* first = body->FirstPar();
    TParagraph* target = first;
    for (int i = 0; i < c.Par; ++i) target = target->Next();
    StartFrame(image, false);
    // The frame itself is never moved in this test: for an inline image the cursor decides where
    // it lands. The cursor is set after the frame has started and before the apply reads it.
    cursor->MoveTo(target, c.Pos, false);
    editor.Refuse = c.Refuse;
    Apply();
    // Cleared at once, so that neither the undo below nor loading the document for the next case
    // is refused.
    editor.Refuse = false;
    EXPECT_FALSE(editor.FFrameVar.active());
    if (c.Moves) {
      EXPECT_EQ(image->ParentPar(), target);
      EXPECT_EQ(Text(first), "abcd");
      EXPECT_EQ(Text(target), "free# text");
      EXPECT_EQ(cursor->SelectedObject(), image);
      ASSERT_TRUE(editor.Undo());
      EXPECT_EQ(Text(body->FirstPar()), "ab#cd");
    } else {
      EXPECT_EQ(image->ParentPar(), first);
      EXPECT_EQ(Text(first), "ab#cd");
    }
  }
}

// Eighty lines push the text onto a second page, which is asserted before the drop. The drop must
// also move the image's anchor to another paragraph, not just change its coordinates.
TEST_F(ObjectApply, APositionedImageDroppedOnPageTwoLandsThere) {
  std::string text = "\\pard " + SizingPicture(1440, 720) + " top\\par\n";
  for (int i = 0; i < 80; ++i) text += "\\pard line " + std::to_string(i) + "\\par\n";
  Open(Document(text));
  UndoOn();
  TZqTextObj* image = FirstImage();
  ASSERT_NE(image, nullptr);
  MakePositioned(image);
  ASSERT_GE(editor.Memo()->PaintPageCount(), 2);
  const QRect from = ObjectRect(image);
  TParagraph* firstPar = image->ParentPar();
  // A point on the second page: a paragraph laid out there.
  TParagraph* onTwo = nullptr;
  int32_t px = 0, py = 0;
  for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->Next()) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (editor.GetTextScreenRect(p, 0, x, y, w, h, false)) {
      // Copies, because x and y are still needed as the window position once the page has been
      // found. Pages count from 0, so page2 == 1 is the second page, and the first paragraph there
      // is taken.
      int32_t tx = x, ty = y, page2 = 0;
      int32_t rx = 0, ry = 0;
      if (editor.ScreenToRTFPage(tx, ty, rx, ry, page2, false) && page2 == 1) {
        onTwo = p;
        px = x;
        py = y;
        break;
      }
    }
  }
  ASSERT_NE(onTwo, nullptr);
  StartFrame(image, false);
  int32_t mx = 0, my = 0;
  // Move() takes an offset, not a target, so the image's starting position is subtracted. The
  // frame ends at (px + 40, py + 20), the point checked after the apply.
  editor.FFrameVar.Move(px + 40 - from.x(), py + 20 - from.y(), mx, my);
  int fired = 0;
  editor.OnTextObjectMovePosition = [&](TObject*, TZqTextObj* o, TZqObject*) {
    EXPECT_EQ(o, image);
    ++fired;
  };
  Apply();
  EXPECT_EQ(fired, 1);
  EXPECT_NE(image->ParentPar(), firstPar);
  const QRect to = ObjectRect(image);
  // A few pixels of tolerance cover the rounding between window pixels and the twips of the
  // document.
  EXPECT_NEAR(to.x(), px + 40, 3);
  EXPECT_NEAR(to.y(), py + 20, 3);
  ASSERT_TRUE(editor.Undo());
  editor.ReformatAll(false, false);
  // The image's character is back in the first paragraph.
  EXPECT_NE(body->FirstPar()->GetObjectRef(0), nullptr);
  EXPECT_EQ(body->FirstPar()->Next()->GetObjectRef(0), nullptr);
  (void)firstPar;
}

// Two ways for a move to fail: the program refuses it, or the drop point lies on no page. In both
// the relative position must stay exactly as it was, and the frame must still end.
TEST_F(ObjectApply, AFailedMappingOrRefusalLeavesAPositionedImage) {
  Open(Document("\\pard " + SizingPicture(1440, 720) + " top\\par\\pard more\\par"));
  TZqTextObj* image = FirstImage();
  MakePositioned(image);
  const int32_t relX = image->RelX();
  const int32_t relY = image->RelY();
  // Refused.
  StartFrame(image, false);
  int32_t mx = 0, my = 0;
  editor.FFrameVar.Move(30, 30, mx, my);
  editor.Refuse = true;
  Apply();
  editor.Refuse = false;
  EXPECT_EQ(image->RelX(), relX);
  EXPECT_EQ(image->RelY(), relY);
  // Off every page.
  StartFrame(image, false);
  editor.FFrameVar.Move(-5000, -5000, mx, my);
  Apply();
  EXPECT_EQ(image->RelX(), relX);
  EXPECT_EQ(image->RelY(), relY);
  EXPECT_FALSE(editor.FFrameVar.active());
}

// ================================================================ borders

class BorderSizing : public SizingFixture {
public:
  // Loads a fresh table of two rows and three cells between two paragraphs, with undo and the
  // table sizing options on. The loops call it for each case, so widths and heights changed by one
  // case do not reach the next.
  void OpenTable() {
    Open(Document("\\pard before\\par\n" + SizingRow({"a", "b", "c"}) + SizingRow({"d", "e", "f"}) +
                  "\\pard after\\par"));
    UndoOn();
    Options(zqTableResizing);
    Options(zqTableColumnResizing);
    Options(zqTableRowResizing);
  }
  // The stored column width if the cell has one, otherwise the laid-out width. Cells can thus be
  // compared before and after a drag even if only the drag stores a width.
  int32_t Width(TParagraph* cell) { return cell->AGetDef(ZqAT_COLWIDTH, cell->CellWidthTwips()); }
  // The first point along the row that hits a right cell line which is not the table's outer
  // border, so dragging from it moves the boundary between two cells.
  TZone InnerRight(int row = 0) {
    return ScanRow(Cell(row, 0), [](const TZqFrameBorder& f) {
      return f.Contains(zqLineRight) && !f.Contains(zqIsTableBorder);
    });
  }
  // Scans down 20 pixels inside the middle cell. Hits that also carry zqLineBottomLeft are passed
  // over, leaving a point that stands for the bottom line alone.
  TZone BottomOfRow0() {
    return ScanColumn(Cell(0, 1), 20, [](const TZqFrameBorder& f) {
      return f.Contains(zqLineBottom) && !f.Contains(zqLineBottomLeft);
    });
  }
};

// Both heights are preset to 300, so a false Min or Max means the drag removed that attribute. A
// plain drag keeps only a minimum; Ctrl sets minimum and maximum to the same height. An ignored
// minimum turns the plain drag into a maximum, and an ignored maximum leaves Ctrl with the minimum
// only. A height under 11 twips removes both.
TEST_F(BorderSizing, RowHeightsByTheRulesOfTheDocument) {
  struct Case {
    const char* Name;
    uint32_t Options;
    bool Ctrl;
    int Dy;
    bool Min, Max;
  };
  const Case cases[] = {
      {"plain", 0, false, 30, true, false},
      {"Ctrl", 0, true, 30, true, true},
      {"minimum ignored", zqfIgnoreMinimumRowheight, false, 30, false, true},
      {"maximum ignored", zqfIgnoreMaximumRowheight, true, 30, true, false},
      {"under 11 twips", 0, true, -200, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenTable();
    // Row heights are attributes of the row paragraph, which is the parent of its cells.
    TParagraph* row = Cell(0, 0)->ParentPar();
    row->ASet(ZqAT_BoxMinHeight, 300);
    row->ASet(ZqAT_BoxMaxHeight, 300);
    editor.RTFData()->SetFormatOptionsEx(c.Options);
    editor.ReformatAll(false, false);
    editor.Repaint();
    Pump();
    const TZone zone = BottomOfRow0();
    ASSERT_TRUE(zone.Found());
    const QRect top = CellRect(Cell(0, 0));
    const Qt::KeyboardModifiers mods = c.Ctrl ? Qt::ControlModifier : Qt::NoModifier;
    // Below the top of the row the height is what the release says.
    const QPoint to(zone.At.x(), std::max(top.top() + 1, zone.At.y() + c.Dy));
    // For a negative Dy only the sign counts: the drag ends at the top of the row's text, a height
    // of 0, which is what clears both attributes.
    Drag(zone.At, c.Dy < 0 ? QPoint(zone.At.x(), top.top()) : to, mods);
    row = Cell(0, 0)->ParentPar();
    const int32_t h = editor.WindowPixelsToTwips(to.y() - top.top());
    int32_t v = 0;
    // AGet() reports whether the attribute exists and writes its value to v, so v is compared only
    // where the attribute is expected.
    EXPECT_EQ(row->AGet(ZqAT_BoxMinHeight, v), c.Min);
    if (c.Min) {
      EXPECT_EQ(v, h);
    }
    EXPECT_EQ(row->AGet(ZqAT_BoxMaxHeight, v), c.Max);
    if (c.Max) {
      EXPECT_EQ(v, h);
    }
    EXPECT_FALSE(editor.FMouseSizeing);
    EXPECT_EQ(editor.Memo()->FShowFrameLine, zqNoFrameLine);
  }
}

// Dragging the left outer border changes the table's left margin by the drag distance in twips.
// With Ctrl held, each cell of the first row must also carry a stored width afterwards, and one
// undo restores the margin.
TEST_F(BorderSizing, OuterLeftBorderMovesTheTableAndCtrlFixesTheCells) {
  OpenTable();
  TParagraph* table = Table();
  const int32_t margin = table->AGetDef(ZqAT_BoxMarginLeft, 0);
  const TZone zone = ScanRow(Cell(0, 0), [](const TZqFrameBorder& f) {
    return f.Contains(zqLineLeft) && f.Contains(zqIsTableBorder);
  });
  ASSERT_TRUE(zone.Found());
  Drag(zone.At, zone.At + QPoint(40, 0), Qt::ControlModifier);
  table = Table();
  EXPECT_EQ(table->AGetDef(ZqAT_BoxMarginLeft, 0), margin + editor.WindowPixelsToTwips(40));
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(Cell(0, c)->AHasAttrib(ZqAT_COLWIDTH)) << c;
  ASSERT_TRUE(editor.Undo());
  EXPECT_EQ(Table()->AGetDef(ZqAT_BoxMarginLeft, 0), margin);
}

TEST_F(BorderSizing, OuterRightBorderStaysInTheTextAreaWhenAsked) {
  // The free case runs first, so it never sees the option that the second case sets.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept in the text area" : "free");
    OpenTable();
    if (keep) {
      // Added to the present options with |, since the setter takes the whole set and would
      // otherwise drop the others.
      editor.RTFData()->SetFormatOptionsEx2(editor.RTFData()->FormatOptionsEx2() |
                                            zqfKeepTablesInTextArea);
      editor.ReformatAll(false, false);
      editor.Repaint();
      Pump();
    }
    TParagraph* table = Table();
    const int32_t before = table->AGetDef(ZqAT_BoxWidth, table->CellWidthTwips());
    const TZone zone = ScanRow(Cell(0, 2), [](const TZqFrameBorder& f) {
      return f.Contains(zqLineRight) && f.Contains(zqIsTableBorder);
    });
    ASSERT_TRUE(zone.Found());
    // Far beyond the right margin.
    Drag(zone.At, zone.At + QPoint(400, 0));
    table = Table();
    // The default of 0 makes a missing width fail in both cases: it is neither the wanted value
    // nor greater than the width before.
    const int32_t after = table->AGetDef(ZqAT_BoxWidth, 0);
    const int32_t wanted = before + editor.WindowPixelsToTwips(400);
    if (keep) {
      EXPECT_LT(after, wanted);
      EXPECT_GT(after, before);
      // The adjusting state must not outlast the drag.
      EXPECT_FALSE(table->State().Contains(zqstAdjustBoxWidth));
    } else {
      EXPECT_EQ(after, wanted);
    }
  }
}

// The option and Ctrl together choose what gives way. For cells of 1800 twips, a drag of 30 pixels
// at 15 twips each is 450. The column case gives 2250 in both rows and takes the neighbour to
// 1350. One cell alone grows to 2250 and its neighbour keeps 1800, so the row gets wider. Option
// and Ctrl together move 450 between the two cells of this row and leave the other row as it is.
TEST_F(BorderSizing, InnerBorderMovesOneCellOrTheColumn) {
  struct Case {
    const char* Name;
    bool OneCellOption;
    bool Ctrl;
    bool OtherRow;   // the cell below changes too
    bool Neighbour;  // the cell right of it gives the room
  };
  const Case cases[] = {{"column", false, false, true, true},
                        {"Ctrl: one cell", false, true, false, false},
                        {"option: one cell", true, false, false, false},
                        {"option and Ctrl: the row's boundary", true, true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenTable();
    // Set in both directions, so a case without the option also switches off what an earlier case
    // switched on.
    Options(zqTableOneCellResizing, c.OneCellOption);
    const int32_t w00 = Width(Cell(0, 0));
    const int32_t w01 = Width(Cell(0, 1));
    const int32_t w10 = Width(Cell(1, 0));
    const TZone zone = InnerRight();
    ASSERT_TRUE(zone.Found());
    Drag(zone.At, zone.At + QPoint(30, 0), c.Ctrl ? Qt::ControlModifier : Qt::NoModifier);
    const int32_t delta = editor.WindowPixelsToTwips(30);
    EXPECT_NEAR(Width(Cell(0, 0)), w00 + delta, 25);
    EXPECT_NEAR(Width(Cell(1, 0)), c.OtherRow ? w10 + delta : w10, 25);
    EXPECT_NEAR(Width(Cell(0, 1)), c.Neighbour ? w01 - delta : w01, 25);
    ASSERT_TRUE(editor.Undo());
    EXPECT_NEAR(Width(Cell(0, 0)), w00, 25);
  }
}

TEST_F(BorderSizing, TheFrameLineStaysWithinItsLimits) {
  OpenTable();
  const int32_t w00 = Width(Cell(0, 0));
  const int32_t w01 = Width(Cell(0, 1));
  const TZone zone = InnerRight();
  ASSERT_TRUE(zone.Found());
  Move(zone.At);
  Press(zone.At);
  ASSERT_TRUE(editor.FMouseSizeing);
  // The press works out the range for this drag, so the limits are read while the button is still
  // down. The grabbed point must lie strictly between them.
  const int32_t maxX = editor.FMouseSizeMaxX;
  const int32_t minX = editor.FMouseSizeMinX;
  EXPECT_LT(minX, zone.At.x());
  EXPECT_GT(maxX, zone.At.x());
  Move(zone.At + QPoint(5, 0), Qt::LeftButton);
  // The line appears only after a delay. The first small move starts the drag, and the clock has
  // to advance before the next move can show the line.
  Now += 300;
  Move(zone.At + QPoint(20, 0), Qt::LeftButton);
  EXPECT_EQ(editor.Memo()->FShowFrameLine, zqVertFrameLine);
  EXPECT_EQ(editor.Memo()->FShowFrameLinePos, zone.At.x() + 20);
  // Beyond the next cell the line stays where it was.
  Now += 300;
  Move(QPoint(maxX + 50, zone.At.y()), Qt::LeftButton);
  EXPECT_EQ(editor.Memo()->FShowFrameLinePos, zone.At.x() + 20);
  Release(QPoint(maxX + 50, zone.At.y()));
  // The release takes the nearest limit: the neighbour gives all its room.
  const int32_t delta = editor.WindowPixelsToTwips(maxX - zone.At.x());
  EXPECT_NEAR(Width(Cell(0, 0)), w00 + delta, 25);
  // The upper limit lies one neighbour's width to the right of the border: 1800 twips at 15 per
  // pixel would put it 120 pixels away. The tolerance allows for cell spacing and rounding.
  EXPECT_NEAR(delta, w01, 40);
}

// The refusal is switched on only after the border has been found, so it covers just the drag. The
// width is compared exactly, because nothing at all may have been stored.
TEST_F(BorderSizing, ARefusedChangeOnlyRemovesTheLine) {
  OpenTable();
  const int32_t w00 = Width(Cell(0, 0));
  const TZone zone = InnerRight();
  ASSERT_TRUE(zone.Found());
  editor.Refuse = true;
  Drag(zone.At, zone.At + QPoint(30, 0));
  editor.Refuse = false;
  EXPECT_EQ(Width(Cell(0, 0)), w00);
  EXPECT_EQ(editor.Memo()->FShowFrameLine, zqNoFrameLine);
  // A drag that never asked would leave the width alone too; the count shows that SaveChanging()
  // was reached.
  EXPECT_GT(editor.SaveChangingAsked, 0);
}

}  // namespace

// ============================================================ end to end

namespace {

// Counts the pixels that are not pure white, ignoring the top byte. The area is clipped to the
// image first, so an area wholly outside it counts 0.
int SizingInk(const QImage& image, const QRect& area) {
  int n = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  }
  return n;
}

class SizingEndToEnd : public SizingFixture {
public:
  // Grabs the client area from its origin, so image coordinates match the window rectangles from
  // CellRect() and ObjectRect(). The fixed 32-bit format keeps the colour mask in SizingInk()
  // valid.
  QImage Grab() {
    editor.Repaint();
    Pump();
    return W()
        ->grab(QRect(0, 0, editor.ClientWidth(), editor.ClientHeight()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
};

// Runs both drags through real mouse events with the options on, then checks model and picture.
// All reference rectangles and the first grab are taken before anything changes.
TEST_F(SizingEndToEnd, DragAnImageCornerAndAColumnBorderThenUndo) {
  Open(Document("\\pard pic " + SizingPicture(1200, 600) + "\\par\n" +
                SizingRow({"aaa", "bbb", "ccc"}) + "\\pard after\\par"));
  UndoOn();
  for (TZqEditOptionsItem o :
       {zqObjectSelecting, zqObjectResizingWidth, zqObjectResizingHeight, zqObjectResizingKeepRatio,
        zqObjectMoving, zqTableResizing, zqTableColumnResizing}) {
    Options(o);
  }
  TZqTextObj* image = FirstImage();
  ASSERT_NE(image, nullptr);
  const QRect imageBefore = ObjectRect(image);
  const QRect textBefore = CellRect(Cell(0, 1));
  const QImage before = Grab();

  // Select the image with a click, then drag its bottom-right handle.
  Move(imageBefore.center());
  Press(imageBefore.center());
  Release(imageBefore.center());
  ASSERT_EQ(cursor->SelectedObject(), image);
  editor.Repaint();
  Pump();
  QPoint handle(-1, -1);
  // Tries 15 x 15 points around the bottom-right corner, from -6 to +8 each way, and stops at the
  // first that hits zqSiz_BR. The hit test is called directly because HitAt() does not return the
  // sizer; a handle left at -1 means none was found.
  for (int d = -6; d <= 8 && handle.x() < 0; ++d) {
    for (int e = -6; e <= 8 && handle.x() < 0; ++e) {
      const QPoint p = imageBefore.bottomRight() + QPoint(d, e);
      TZqTextObj* obj = nullptr;
      TParagraph* par = nullptr;
      int32_t pos = 0, page = 0;
      TZqVirtPage* vp = nullptr;
      TZqRTFDataBlock* block = nullptr;
      TZqFrameBorder flags;
      TZqPaintSizerRects sizer = zqSizeNone;
      editor.GetLineFromXY(p.x(), p.y(), par, pos, page, vp, block, flags, obj, sizer);
      if (sizer == zqSiz_BR) handle = p;
    }
  }
  ASSERT_GE(handle.x(), 0);
  // 60 by 30 already fits the 2:1 ratio, so both directions ask for the same size.
  Drag(handle, handle + QPoint(60, 30));
  EXPECT_GT(image->Width(), 1200);
  EXPECT_EQ(image->Height(), (image->Width() + 1) / 2);
  const QRect imageAfter = ObjectRect(image);
  EXPECT_GT(imageAfter.width(), imageBefore.width() + 40);

  // Then the border between the first and the second cell.
  cursor->SetSelectedObject(nullptr);
  editor.Repaint();
  Pump();
  const TZone border = ScanRow(Cell(0, 0), [](const TZqFrameBorder& f) {
    return f.Contains(zqLineRight) && !f.Contains(zqIsTableBorder);
  });
  ASSERT_TRUE(border.Found());
  Drag(border.At, border.At + QPoint(50, 0));
  const QRect textAfter = CellRect(Cell(0, 1));
  EXPECT_NEAR(textAfter.left(), textBefore.left() + 50, 4);

  // The window shows both: the image reaches further, the second cell's
  // text stands further right.
  cursor->HideSelection();
  cursor->MoveTo(body->FirstPar(), 0, false);
  const QImage after = Grab();
  // The strip the image gains on its right, inset by 4 pixels on each side to stay off the edges.
  // With right edges at 100 and 160 it starts at 104 and is 52 wide, ending at 155. It must be
  // blank before and more than half filled after.
  const QRect grown(imageBefore.right() + 4, imageBefore.top() + 4,
                    imageAfter.right() - imageBefore.right() - 8, imageBefore.height() - 8);
  EXPECT_EQ(SizingInk(before, grown), 0);
  EXPECT_GT(SizingInk(after, grown), grown.width() * grown.height() / 2);
  // The row moved down below the grown image: compare along each grab's row.
  EXPECT_GT(SizingInk(before, QRect(textBefore.left(), textBefore.top(), 20, textBefore.height())),
            0);
  // Old left edge at the new height: the text moved about 50 pixels right, so a strip of 20 must
  // now be empty.
  EXPECT_EQ(SizingInk(after, QRect(textBefore.left(), textAfter.top(), 20, textAfter.height())), 0);
  EXPECT_GT(SizingInk(after, QRect(textAfter.left(), textAfter.top(), 20, textAfter.height())), 0);
  const QRect oldText(textBefore.left(), textBefore.top(), 20, textBefore.height());

  // Two undo steps give both back.
  ASSERT_TRUE(editor.Undo());
  ASSERT_TRUE(editor.Undo());
  editor.ReformatAll(false, false);
  image = FirstImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width(), 1200);
  EXPECT_EQ(image->Height(), 600);
  EXPECT_NEAR(CellRect(Cell(0, 1)).left(), textBefore.left(), 1);
  const QImage undone = Grab();
  EXPECT_EQ(SizingInk(undone, grown), 0);
  EXPECT_GT(SizingInk(undone, oldText), 0);
}

}  // namespace
