// Counting lines, words, paragraphs and pages; the cursor's page; text
// positions as window, screen and twip points; the selection rectangle and
// the image under a point at two zooms; the document-wide properties.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/rtl/sysmath.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace editor_counts {

// A 40 x 20 pixel picture shown 800 x 400 twips.
const char* const kPicture =
    "{\\pict\\pngblip\\picw40\\pich20\\picwgoal800\\pichgoal400\n"
    "89504e470d0a1a0a0000000d49484452000000280000001408020000007024e8ec0000002449444154789c63"
    "38612337208861d4e2518b472d1eb578d4e2518b472d1eb578e4580c008a568a6e689cd0720000000049454e"
    "44ae426082}";

class EditorCounts : public ::testing::Test {
protected:
  void Open(const std::string& rtf, int width = 600, int height = 400) {
    ASSERT_TRUE(ShowLoaded(editor, rtf, width, height));
    cursor = editor.TextCursor();
    body = editor.Memo()->Body();
    cursor->MoveTo(body->FirstPar(), 0, false);
  }
  TParagraph* Par(int n) {
    TParagraph* p = body->FirstPar();
    for (int i = 0; i < n && p != nullptr; ++i) p = p->Next();
    return p;
  }
  void Zoom(int32_t percent) {
    editor.SetZooming(percent);
    editor.ReformatAll(false, false);
    editor.Memo()->ReorderPaintPages();
    Paint();
  }
  // Painting places the pictures that stand in the text.
  void Paint() {
    editor.Repaint();
    Pump();
  }

  TLoggedEditor editor;
  TZqRTFDataCursor* cursor = nullptr;
  TZqRTFDataBlock* body = nullptr;
};

// ================================================================== counts

TEST_F(EditorCounts, LinesWordsAndParagraphsOfSmallDocuments) {
  const std::string table = "\\trowd\\cellx2000\\cellx4000\\pard\\intbl one\\cell two\\cell\\row\n";
  struct Case {
    const char* name;
    std::string body;
    int32_t lines, words, paragraphs;
  } cases[] = {
      {"empty", "", 1, 0, 1},
      {"comma and full stop", "\\pard a, b.", 1, 2, 1},
      {"only punctuation and blanks", "\\pard . , ! ? .", 1, 0, 1},
      {"three paragraphs", "\\pard a\\par bb cc\\par d-d", 3, 4, 3},
      {"words across tabs", "\\pard x\\tab y", 1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(Document(c.body));
    EXPECT_EQ(editor.CountLines(), c.lines);
    EXPECT_EQ(editor.CountWords(), c.words);
    EXPECT_EQ(editor.CountParagraphs(), c.paragraphs);
  }
  // A table of one row and two cells: the cells count, the table and row
  // frames do not (the paragraph after the table counts on its own).
  Open(Document(table + "\\pard after"));
  int32_t outside = 0;
  for (TParagraph* p = body->FirstPar(); p != nullptr; p = p->NextPar()) {
    if (p->ParagraphType() != zqIsTable) ++outside;
  }
  EXPECT_EQ(editor.CountParagraphs(), 2 + outside);
  EXPECT_EQ(editor.CountWords(), 3);
  EXPECT_EQ(editor.CountLines(), 2 + outside);
}

TEST_F(EditorCounts, WrappedLinesCountOneByOne) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word ";
  Open(Document("\\pard " + text), 300, 400);
  EXPECT_EQ(editor.CountParagraphs(), 1);
  EXPECT_EQ(editor.CountWords(), 60);
  EXPECT_GT(editor.CountLines(), 2);
  EXPECT_EQ(editor.CountLines(), Par(0)->LineCount());
}

// =================================================================== pages

TEST_F(EditorCounts, CursorPageAndPageNumberShown) {
  Open(Document("\\pard first\\par\\pard\\page second"));
  ASSERT_EQ(editor.CountPages(), 2);
  EXPECT_EQ(editor.CPPage(), 0);
  EXPECT_EQ(editor.CPPagenrAsDisplayed(), 1);
  cursor->MoveTo(Par(1), 2, false);
  EXPECT_EQ(editor.CPPage(), 1);
  EXPECT_EQ(editor.CPPagenrAsDisplayed(), 2);
  // A page whose number the document sets shows that number.
  TZqRTFEnginePaintPages rec;
  TZqVirtPage* page = nullptr;
  ASSERT_TRUE(editor.Memo()->GetPaintPage(1, rec, page));
  page->FPagenrAsDefined = 7;
  EXPECT_EQ(editor.CPPagenrAsDisplayed(), 7);
  EXPECT_EQ(editor.CPPage(), 1);
  page->FPagenrAsDefined = -1;
  // Writing the page scrolls to its top and puts the cursor on its text.
  cursor->MoveTo(Par(0), 0, false);
  editor.SetCPPage(1);
  EXPECT_EQ(editor.Memo()->TopOffset(), editor.Memo()->GetPaintPageTop(1));
  EXPECT_EQ(cursor->active_paragraph, Par(1));
  EXPECT_EQ(editor.CPPage(), 1);
  // A page that does not exist changes nothing.
  editor.SetCPPage(5);
  EXPECT_EQ(cursor->active_paragraph, Par(1));
  // Without a cursor paragraph there is no page.
  cursor->active_paragraph = nullptr;
  EXPECT_EQ(editor.CPPage(), -1);
  EXPECT_EQ(editor.CPPagenrAsDisplayed(), -1);
}

TEST_F(EditorCounts, BeforeLayoutNothingIsPlaced) {
  editor.ShowAndSettle(600, 400);
  ASSERT_TRUE(LoadRTF(editor, Document("\\pard some text\\par more")));
  ASSERT_TRUE(editor.CheckHasBody());
  TZqRTFDataCursor* c = editor.TextCursor();
  TParagraph* first = editor.Memo()->Body()->FirstPar();
  c->MoveTo(first, 0, false);
  c->active_paragraph = first;
  c->active_posinpar = 0;
  ASSERT_TRUE(first->Lines.empty()) << "laid out already";
  EXPECT_EQ(editor.CPXPos(), -1);
  EXPECT_EQ(editor.CPYPos(), -1);
  EXPECT_EQ(editor.GetXPositionTw(), -1);
  EXPECT_EQ(editor.GetYPositionTw(), -1);
  POINT screen{5, 5};
  EXPECT_FALSE(editor.GetCPXYPoint(screen));
  const POINT p = editor.GetPointFromParLin(c->active_paragraph, 1);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  const RECT r = editor.SelRect();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);
  // The cursor's own page number stands in: 0, shown as 1.
  EXPECT_EQ(editor.CPPage(), c->active_paragraph->pagenr);
  EXPECT_EQ(editor.CPPagenrAsDisplayed(), c->active_paragraph->pagenr + 1);
  EXPECT_GE(editor.CountPages(), 1);
}

// =============================================================== positions

TEST_F(EditorCounts, CursorPointsInTheWindowOnTheScreenAndInTwips) {
  Open(Document("\\pard abcdef\\par\\pard\\li720 indented"));
  const int32_t x0 = editor.CPXPos();
  const int32_t y0 = editor.CPYPos();
  ASSERT_GE(x0, 0);
  ASSERT_GE(y0, 0);
  EXPECT_EQ(editor.GetXPositionTw(), 0);
  EXPECT_EQ(editor.GetYPositionTw(), 0);
  cursor->MoveTo(Par(0), 3, false);
  EXPECT_GT(editor.CPXPos(), x0);
  EXPECT_EQ(editor.CPYPos(), y0);
  // The screen point is the window point moved by the window's place.
  POINT screen{0, 0};
  ASSERT_TRUE(editor.GetCPXYPoint(screen));
  const POINT origin = editor.ClientToScreen(POINT{0, 0});
  EXPECT_EQ(screen.x - origin.x, editor.CPXPos());
  EXPECT_EQ(screen.y - origin.y, editor.CPYPos());
  // The second line starts half an inch in and one line down.
  cursor->MoveTo(Par(1), 0, false);
  EXPECT_NEAR(editor.GetXPositionTw(), 720, 30);
  EXPECT_GT(editor.GetYPositionTw(), 0);
  EXPECT_NEAR(editor.CPXPos() - x0, 48, 2);  // 720 twips at 96 pixels per inch
  // Scrolling moves window points, not page twips.
  const int32_t yBefore = editor.CPYPos();
  const int32_t twBefore = editor.GetYPositionTw();
  editor.Memo()->ScrollToY(editor.Memo()->TopOffset() + 10);
  ASSERT_NE(editor.Memo()->TopOffset(), 0);
  EXPECT_EQ(editor.CPYPos(), yBefore - editor.Memo()->TopOffset());
  EXPECT_EQ(editor.GetYPositionTw(), twBefore);
  // Any position: the same point as the cursor's when the cursor is there.
  const POINT p = editor.GetPointFromParLin(Par(1), 0);
  EXPECT_EQ(p.x, editor.CPXPos());
  EXPECT_EQ(p.y, editor.CPYPos());
  // The base line lies inside the line, below its top.
  int32_t bx = 0, by = 0;
  ASSERT_TRUE(editor.GetParXYBaselineScreen(Par(1), 0, bx, by));
  EXPECT_EQ(bx, p.x);
  EXPECT_GT(by, p.y);
  EXPECT_LT(by, p.y + 40);
  EXPECT_FALSE(editor.GetParXYBaselineScreen(nullptr, 0, bx, by));
  EXPECT_EQ(bx, 0);
  EXPECT_EQ(by, 0);
}

TEST_F(EditorCounts, ObjectBottomLineAndTheImageUnderAPointAtTwoZooms) {
  Open(Document(std::string("\\pard ab") + kPicture + "cd\\par\\pard next"));
  TParagraph* par = Par(0);
  TZqTextObj* image = par->GetObjectRef(2);
  ASSERT_NE(image, nullptr);
  int32_t x = 0, y = 0;
  EXPECT_FALSE(editor.GetObjXYBottomlineScreen(nullptr, x, y, false));
  EXPECT_EQ(x, 0);
  for (int32_t zoom : {100, 200}) {
    SCOPED_TRACE(zoom);
    Zoom(zoom);
    ASSERT_EQ(editor.CurrentZooming(), zoom);
    int32_t left = 0, bottom = 0, right = 0, bottom2 = 0;
    ASSERT_TRUE(editor.GetObjXYBottomlineScreen(image, left, bottom, false));
    ASSERT_TRUE(editor.GetObjXYBottomlineScreen(image, right, bottom2, true));
    EXPECT_EQ(bottom, bottom2);
    // 800 twips at 96 pixels per inch: 53 pixels at 100 %.
    const int32_t expectedW = 800 * 96 / 1440 * zoom / 100;
    EXPECT_NEAR(right - left, expectedW, 2);
    // A point inside the picture finds it and its window rectangle (the
    // picture stands on the base line, above the text's descent at the
    // bottom of the line).
    int32_t ix = 0, iy = 0, iw = 0, ih = 0;
    const int32_t expectedH = 400 * 96 / 1440 * zoom / 100;
    TZqTextObj* found = editor.GetImageAtXY(left + 4, bottom - expectedH / 2, ix, iy, iw, ih);
    ASSERT_EQ(found, image);
    EXPECT_NEAR(ix, left, 2);
    EXPECT_NEAR(iw, expectedW, 2);
    EXPECT_NEAR(ih, expectedH, 2);
    EXPECT_LE(iy + ih, bottom + 2);
    EXPECT_LE(iy, bottom - 6);
    // Text beside it and the desk outside the pages hold no picture.
    int32_t tx = 0, ty = 0;
    ASSERT_TRUE(editor.GetParXYBaselineScreen(Par(1), 1, tx, ty));
    EXPECT_EQ(editor.GetImageAtXY(tx, ty - 2, ix, iy, iw, ih), nullptr);
    EXPECT_EQ(editor.GetImageAtXY(left - 30 * zoom / 100, bottom - 6, ix, iy, iw, ih), nullptr);
    EXPECT_EQ(editor.GetImageAtXY(-5000, -5000, ix, iy, iw, ih), nullptr);
  }
}

TEST_F(EditorCounts, SelectionRectangleAtTwoZooms) {
  Open(Document("\\pard abcdefgh\\par\\pard second line"));
  RECT at[2];
  int i = 0;
  for (int32_t zoom : {100, 200}) {
    SCOPED_TRACE(zoom);
    Zoom(zoom);
    cursor->MoveTo(Par(0), 1, false);
    cursor->SelectToHere(Par(0), 4);  // "bcd"
    const RECT r = editor.SelRect();
    const POINT start = editor.GetPointFromParLin(Par(0), 1);
    const POINT end = editor.GetPointFromParLin(Par(0), 4);
    EXPECT_EQ(r.left, start.x);
    EXPECT_EQ(r.right, end.x);
    EXPECT_EQ(r.top, start.y);
    EXPECT_GT(r.bottom, r.top);
    at[i++] = r;
    // An end at a paragraph's end measures its last character.
    cursor->HideSelection();
    cursor->MoveTo(Par(0), 1, false);
    cursor->SelectToHere(Par(0), Par(0)->CharCount);
    const RECT whole = editor.SelRect();
    EXPECT_EQ(whole.right, editor.GetPointFromParLin(Par(0), Par(0)->CharCount - 1).x);
    // Upwards: the smaller x is the left side.
    cursor->HideSelection();
    cursor->MoveTo(Par(1), 6, false);
    cursor->SelectToHere(Par(0), 2);
    const RECT up = editor.SelRect();
    EXPECT_EQ(up.left, std::min(editor.GetPointFromParLin(Par(0), 2).x,
                                editor.GetPointFromParLin(Par(1), 6).x));
    EXPECT_EQ(up.top, editor.GetPointFromParLin(Par(0), 2).y);
    EXPECT_GT(up.bottom, editor.GetPointFromParLin(Par(1), 6).y);
    cursor->HideSelection();
  }
  // Twice the zoom: twice the width and height.
  EXPECT_NEAR(at[1].right - at[1].left, 2 * (at[0].right - at[0].left), 2);
  EXPECT_NEAR(at[1].bottom - at[1].top, 2 * (at[0].bottom - at[0].top), 2);
}

TEST_F(EditorCounts, SelectionRectangleWithAnEndThatIsNotLaidOut) {
  Open(Document("\\pard abcdefgh"));
  // A paragraph added after the layout has no lines yet.
  TParagraph* added = Par(0)->AppendNewPar();
  ASSERT_NE(added, nullptr);
  added->Append(u"xyz");  // never laid out
  cursor->MoveTo(Par(0), 2, false);
  const POINT start = editor.GetPointFromParLin(Par(0), 2);
  cursor->SelectToHere(added, 1);
  const RECT r = editor.SelRect();
  EXPECT_EQ(r.left, start.x);
  EXPECT_EQ(r.right, start.x);
  EXPECT_EQ(r.top, start.y);
  EXPECT_GT(r.bottom, r.top);
  EXPECT_LT(r.bottom, r.top + 40);
}

TEST_F(EditorCounts, TextSizeAtAnotherResolution) {
  Open(Document("\\pard abc\\par def"));
  const int32_t engineX = editor.Memo()->CurrentXPixelsPerInch();
  const int32_t engineY = editor.Memo()->CurrentYPixelsPerInch();
  ASSERT_GT(editor.Memo()->FTextWidth, 0);
  EXPECT_EQ(editor.TextWidth(engineX), editor.Memo()->FTextWidth);
  EXPECT_EQ(editor.TextHeight(engineY), editor.Memo()->FTextHeight);
  EXPECT_NEAR(editor.TextWidth(2 * engineX), 2 * editor.Memo()->FTextWidth, 1);
  EXPECT_NEAR(editor.TextWidth(1440), MulDiv(editor.Memo()->FTextWidth, 1440, engineX), 0);
}

TEST_F(EditorCounts, ScrollLinePosBringsAPositionIntoView) {
  std::string text;
  for (int i = 0; i < 80; ++i) text += "\\pard line " + std::to_string(i) + "\\par\n";
  Open(Document(text), 400, 200);
  TParagraph* late = Par(70);
  ASSERT_NE(late, nullptr);
  ASSERT_EQ(editor.Memo()->TopOffset(), 0);
  editor.ScrollLinePos(late, 0);
  EXPECT_GT(editor.Memo()->TopOffset(), 0);
  const POINT p = editor.GetPointFromParLin(late, 0);
  EXPECT_GE(p.y, 0);
  EXPECT_LT(p.y, editor.ClientHeight());
}

// ===================================================== document properties

TEST_F(EditorCounts, PropertiesAreTheDocumentsOnceBoundElseTheKeptCopies) {
  Open(Document("\\pard x"));
  ASSERT_TRUE(editor.IDEValueLoaded());
  TZqRTFDataCollection* data = editor.RTFData();
  EXPECT_EQ(editor.Header(), &data->Header());
  EXPECT_EQ(editor.RTFVariables(), data->RTFVariables());
  EXPECT_EQ(editor.PrintParameter(), data->PrintParameter());
  // Writing copies the values into the document's objects.
  TTextHeader header(nullptr);
  header.Assign(&data->Header());
  header.SetPageWidth(9999);
  editor.SetHeader(&header);
  EXPECT_EQ(data->Header().PageWidth(), 9999);
  EXPECT_NE(editor.IDETextHeader()->PageWidth(), 9999);
  editor.SetHeader(editor.Header());  // onto itself: unchanged
  EXPECT_EQ(data->Header().PageWidth(), 9999);

  // An editor bound to no document answers with its kept copies.
  TZqCustomRtfEdit lone(nullptr);
  if (!lone.IDEValueLoaded()) {
    EXPECT_EQ(lone.Header(), lone.IDETextHeader());
    EXPECT_EQ(lone.RTFVariables(), lone.IDERTFVariables());
    EXPECT_EQ(lone.PrintParameter(), lone.IDEPrintParameter());
    lone.SetHeader(&header);
    EXPECT_EQ(lone.IDETextHeader()->PageWidth(), 9999);
  }
  // The spell-check settings live in the engine.
  editor.SetSpellCheckStrategie(zqspCheckInPaint);
  EXPECT_EQ(editor.Memo()->FSpellCheckStrategie, zqspCheckInPaint);
  editor.SetSpellIgnoredForObj(TZqTextObjTypes{zqobjHyperlink});
  EXPECT_EQ(editor.SpellIgnoredForObj(), TZqTextObjTypes{zqobjHyperlink});
}

TEST_F(EditorCounts, EndingTheWaitForPaintStopsThePendingTimer) {
  TFakeTimer timer;
  editor.ShowAndSettle(300, 200);
  editor.DelayedHideCaret();
  ASSERT_TRUE(timer.Running);
  ASSERT_TRUE(editor.InWaitForPaintEditor());
  const int stops = timer.Stops;
  editor.SetInWaitForPaintEditor(false);
  EXPECT_FALSE(editor.InWaitForPaintEditor());
  EXPECT_FALSE(timer.Running);
  EXPECT_EQ(timer.Stops, stops + 1);
  // Nothing pending: nothing more to stop.
  editor.SetInWaitForPaintEditor(false);
  EXPECT_EQ(timer.Stops, stops + 1);
}

}  // namespace editor_counts
