// The content device called directly: sections, graphics-state levels,
// matrices, shapes, pens, brushes, clipping, comments, bitmaps, the font
// check and the string escaping.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "pdf/ZqPdfDC.h"
#include "platform/rtl/exceptions.h"
#include "tests/pdf/content_support.h"

using content_support::CheckNesting;
using content_support::Count;
using content_support::TRecordingPSDevice;

namespace {

// A device with an open content stream on a page 1000 units high.
struct TPage {
  // A test sets state through D or Dc, draws, and reads the new text with Take. End closes the
  // content and returns all of it, so that the nesting of the whole stream can be checked.
  TRecordingPSDevice D;
  std::ostringstream Out;
  TPage() {
    // Drawn as a watermark, the y offset stays out of the world matrix and
    // every y is written as 1000 - y.
    D.FWorkOnWatermark = true;
    D.Stack().DeviceYOff = 1000;
    D.CoordinateYOff = 1000;
    D.PSStartOutput(&Out);
    // Skips what PSStartOutput wrote itself, so that the first Take returns drawing only.
    Seen = D.Buffer().View().size();
  }
  // What was written since the last call.
  std::string Take() {
    std::string s(D.Buffer().View());
    // Take removes nothing from the buffer, which is why End can still return the whole stream. It
    // relies on the buffer only growing: if Seen were past the end, substr would throw.
    s = s.substr(Seen);
    Seen += s.size();
    return s;
  }
  std::string End() {
    D.PSEndOutput();
    return Out.str();
  }
  TZqDCStackVar& Dc() { return *D.DCData(); }
  size_t Seen = 0;
};

bool Contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

TEST(PdfContentDevice, OutputLifecycle) {
  TRecordingPSDevice d;
  std::ostringstream out;
  // Misuse is reported in two ways: wrong order of start and end raises Exception, while a null
  // stream or drawing without output fails an assertion.
  EXPECT_THROW(d.PSEndOutput(), Exception);
  EXPECT_THROW(d.PSStartOutput(nullptr), EAssertionFailed);
  EXPECT_THROW(d.Rectangle(0, 0, 1, 1), EAssertionFailed);  // output closed
  EXPECT_TRUE(d.PSStartOutput(&out));
  EXPECT_TRUE(d.OutputIsOpen());
  EXPECT_THROW(d.PSStartOutput(&out), Exception);
  d.SaveDC();
  d.SaveDC();
  d.PSEndOutput();
  EXPECT_FALSE(d.OutputIsOpen());
  // The two saves were never restored. Ending the output closes them and the stream's own level,
  // which makes three.
  EXPECT_EQ(Count(out.str(), "Q"), 3);
  EXPECT_EQ(CheckNesting(out.str()), "");
}

TEST(PdfContentDevice, RestoreOfTwoLevelsClosesBoth) {
  TPage p;
  p.D.SaveDC();
  p.D.SelectClipRGN(1, 0, 0, 50, 50, 0, nullptr);
  p.D.SaveDC();
  p.D.SelectClipRGN(1, 10, 10, 20, 20, 0, nullptr);
  // Drops the text of the saves and clips, so that the count below covers the restore alone.
  p.Take();
  // A negative number counts from the top of the stack: -2 undoes both saves and their clips.
  p.D.RestoreDC(-2);
  EXPECT_EQ(Count(p.Take(), "Q"), 2);
  const std::string all = p.End();
  EXPECT_EQ(CheckNesting(all), "");
  // A restore past the bottom leaves the stream's own level alone.
  TPage r;
  r.D.RestoreDC(-3);
  EXPECT_EQ(CheckNesting(r.End()), "");
}

TEST(PdfContentDevice, WorldMatrices) {
  TPage p;
  p.D.Rectangle(0, 0, 10, 10);
  p.D.Rectangle(0, 0, 10, 10);
  EXPECT_EQ(Count(p.Take(), "cm"), 0);  // the identity is the base state

  // A world of its own takes the page offset into the matrix.
  p.D.SetWorldTransform(1, 0, 0, 1, 50, 20);
  p.D.Rectangle(0, 0, 10, 10);
  p.D.Rectangle(0, 0, 10, 10);
  const std::string moved = p.Take();
  // The offset of the page is folded in: 1000 - 20 gives 980. The second rectangle finds the
  // matrix already in force and writes none.
  EXPECT_TRUE(Contains(moved, "1 0 0 1 50 980 cm ")) << moved;
  EXPECT_EQ(Count(moved, "cm"), 1);

  p.D.SetWorldTransform(2, 0, 0, 2, 0, 0);
  p.D.Rectangle(0, 0, 10, 10);
  const std::string scaled = p.Take();
  EXPECT_EQ(Count(scaled, "cm"), 1);
  // WrittenData holds the state that the stream is in, as opposed to the state asked for.
  // Comparing the two is how a repeated matrix can be left out.
  EXPECT_EQ(p.D.WrittenData()->cmWorld.eM11, 2);

  // Sheared: a relative matrix that, combined, gives the target.
  p.D.SetWorldTransform(1, 0.5, 0, 1, 0, 0);
  p.D.Rectangle(0, 0, 10, 10);
  const TZqXFORM w = p.D.WrittenData()->cmWorld;
  EXPECT_NEAR(w.eM11, 1, 1e-5);
  // The sign is turned round because y grows downwards in logical units and upwards on the page.
  // The comparison allows for rounding, as the matrix in force is a product of two.
  EXPECT_NEAR(w.eM12, -0.5, 1e-5);
  EXPECT_NEAR(w.eM22, 1, 1e-5);
  EXPECT_EQ(CheckNesting(p.End()), "");
}

TEST(PdfContentDevice, SingularWrittenMatrixReturnsToBase) {
  TPage p;
  p.D.SaveDC();
  p.D.SelectClipRGN(1, 0, 0, 100, 100, 0, nullptr);
  p.D.Rectangle(0, 0, 1, 1);
  // A singular matrix has no inverse, so no relative matrix can lead from it to the next world.
  // The writer has to return to the base level and start again.
  p.D.WrittenData()->cmWorld = TZqXFORM{};
  p.D.SetWorldTransform(2, 0, 0, 2, 0, 0);
  p.Take();
  p.D.Rectangle(0, 0, 10, 10);
  const std::string s = p.Take();
  // Two levels off and on again, the clip again, then the whole matrix.
  EXPECT_EQ(s.rfind("Q Q q q ", 0), 0u) << s;
  // The clip lies above the base level and is lost with the levels, so it must be repeated. It
  // comes before the matrix because its numbers are in page units: 1000 - 100 gives the lower edge
  // 900.
  EXPECT_TRUE(Contains(s, "0 900 100 100 re W n 2 0 0 2 0 0 cm ")) << s;
  EXPECT_EQ(CheckNesting(p.End()), "");
}

TEST(PdfContentDevice, ReCreatedLevelsKeepTheirOwnClips) {
  TPage p;
  // In this mode a new world makes the writer go back to the base and build the saved levels anew,
  // which is the path tested here.
  p.D.SetDeviceModes(p.D.DeviceModes() + TZqDevModes{zqDontStackWorldModifications});
  p.D.SelectClipRGN(1, 0, 0, 100, 100, 0, nullptr);
  p.D.SaveDC();
  p.D.SelectClipRGN(1, 10, 10, 20, 20, 0, nullptr);
  // The count includes the clip inherited from the level below: one from there and one of its own.
  EXPECT_EQ(p.D.WrittenData()->fClip.fActiveCount, 2);
  p.D.SetWorldTransform(2, 0, 0, 2, 0, 0);
  p.D.Rectangle(0, 0, 10, 10);
  EXPECT_EQ(p.D.WrittenData()->fClip.fActiveCount, 2);
  // A later restore takes away the top level, so the outer clip has to belong to the level below,
  // where it is counted alone.
  EXPECT_EQ(p.D.WrittenData()->fNext->fClip.fActiveCount, 1);
  EXPECT_EQ(CheckNesting(p.End()), "");
}

TEST(PdfContentDevice, RectanglesAndPaint) {
  struct Case {
    const char* name;
    TZqBrushStyles brush;
    TZqPenStyles pen;
    bool neverFill;
    const char* paint;
  } cases[] = {
      {"filled and stroked", zqbs_Solid, zqps_Solid, false, "re b* "},
      {"null brush and pen", zqbs_Null, zqps_Null, false, "re n "},
      {"never fill", zqbs_Solid, zqps_Solid, true, "re S "},
      {"fill only", zqbs_Solid, zqps_Null, false, "re f* "},
  };
  for (const Case& c : cases) {
    TPage p;
    p.Dc().fBrushData.lbStyle = c.brush;
    p.Dc().fPenData.lbStyle = c.pen;
    if (c.neverFill) p.D.SetDeviceModes(p.D.DeviceModes() + TZqDevModes{zqNeverFill});
    p.D.Rectangle(10, 20, 110, 70);
    const std::string s = p.Take();
    // The corners (10, 20) and (110, 70) become a start at y 980, a width of 100 and a height of
    // -50. Fill and stroke together end in b*, fill alone in f*, stroke alone in S, and n paints
    // nothing.
    EXPECT_TRUE(Contains(s, std::string("10 980 100 -50 ") + c.paint)) << c.name << ": " << s;
    EXPECT_EQ(CheckNesting(p.End()), "") << c.name;
  }
}

TEST(PdfContentDevice, PensAndDashes) {
  struct Case {
    TZqPenStyles style;
    int32_t width, cap, join;
    std::vector<const char*> parts;
  } cases[] = {
      {zqps_Dot, 4, 0, 0, {"4 w ", "1 J ", "1 j ", "[2 16] 0 d "}},
      {zqps_Solid, 3, 2, 2, {"3 w ", "0 J ", "2 j ", "[] 0 d "}},
      {zqps_Dash, 2, 1, 1, {"2 w ", "2 J ", "10  M 0 j ", "[1 2] 0 d "}},
      {zqps_DashDot, 1, 0, 0, {"[1 0.9 0.1 0.9] 0 d "}},
      {zqps_DashDotDot, 1, 0, 0, {"[0.7 1.5 1 1.5 1 1.5] 0 d "}},
  };
  for (const Case& c : cases) {
    TPage p;
    TZqPenData& pen = p.Dc().fPenData;
    pen.lbStyle = c.style;
    pen.Width = c.width;
    // Cap and join codes are translated, not copied: caps 0, 1 and 2 are written as 1, 2 and 0 J,
    // joins 0, 1 and 2 as 1, 0 and 2 j. Join 1 also gets a miter limit of 10.
    pen.lbCap = c.cap;
    pen.fPenJoin = c.join;
    pen.lcColor = 0x0000FF;
    p.D.MoveToEx(0, 0, nullptr);
    p.D.LineTo(100, 0);
    const std::string s = p.Take();
    EXPECT_TRUE(Contains(s, "1 0 0 RG ")) << s;
    for (const char* part : c.parts) EXPECT_TRUE(Contains(s, part)) << part << " in " << s;
    // LineTo strokes at once when no path is open, so the move, the line and the S appear
    // together.
    EXPECT_TRUE(Contains(s, "0 1000 m 100 1000 l S ")) << s;
    EXPECT_EQ(CheckNesting(p.End()), "");
  }
  // A pen written once is not written again.
  TPage p;
  p.Dc().fPenData.Width = 2;
  p.D.LineTo(5, 5);
  p.Take();
  p.D.LineTo(6, 6);
  EXPECT_EQ(Count(p.Take(), "w"), 0);
}

TEST(PdfContentDevice, HatchAndImageBrushes) {
  TPage p;
  p.Dc().fBrushData = TZqBushData{zqbsHatched, 0x00FF00, 3};
  p.D.Rectangle(0, 0, 10, 10);
  p.Dc().fBrushData = TZqBushData{zqbs_Image, 0x0000FF, 7};
  p.D.Rectangle(0, 0, 10, 10);
  // Leaving the image brush calls the hook once more, with -1, to end the pattern. Hatches use
  // their own number, and 0 is one of them, so only a negative number can mean the end.
  p.Dc().fBrushData = TZqBushData{zqbs_Null, 0, 0};
  p.D.Rectangle(0, 0, 10, 10);
  p.Dc().fBrushData = TZqBushData{zqbsHatched, 0xFF0000, 2};
  // FillRect takes the hatch from the brush but the colour from its argument: 0x123456 is recorded
  // as 1193046, not the blue of the brush.
  p.D.FillRect(0, 0, 5, 5, 0x123456);
  // The end of the image pattern asks with a negative mode: 0 is a hatch.
  const std::vector<std::string> want = {"SelectBrush(3,65280,0)", "SelectBrush(70000,255,7)",
                                         "SelectBrush(-1,0,0)", "SelectBrush(2,1193046,0)"};
  EXPECT_EQ(p.D.Hooks, want);
  const std::string s = p.End();
  // The pattern is set between q and Q, so it ends with this rectangle.
  EXPECT_TRUE(Contains(s, "q /P2 scn 0 1000 5 -5 re f Q ")) << s;
}

TEST(PdfContentDevice, FillRects) {
  TPage p;
  p.D.FillRect(1, 2, 3, 4, 0x808080);
  // Unlike Rectangle, FillRect takes a width and a height: 3 and 4 are written as 3 and -4,
  // starting at 1000 - 2 = 998.
  EXPECT_EQ(p.Take(), "q 0.502 0.502 0.502 rg 1 998 3 -4 re f Q ");
  p.D.FillRectF(1.5f, 2, 3, 4, 0);
  EXPECT_EQ(p.Take(), "q  0 g 1.5 998 3 -4 re f Q ");
  // With this mode a white fill writes nothing at all, not even an empty q and Q.
  p.D.SetDeviceModes(p.D.DeviceModes() + TZqDevModes{zqWhiteBrushIsTransparent});
  p.D.FillRect(1, 2, 3, 4, 0xFFFFFF);
  EXPECT_EQ(p.Take(), "");
}

TEST(PdfContentDevice, CurvesAndShapes) {
  TPage p;
  p.D.Ellipse(0, 0, 101, 51, true);
  const std::string e = p.Take();
  EXPECT_EQ(Count(e, "m"), 1);
  // One curve for each quarter of the ellipse.
  EXPECT_EQ(Count(e, "c"), 4);
  EXPECT_TRUE(Contains(e, "h b* ")) << e;

  // A pixel is a line of no length, stroked where it starts.
  p.D.SetPixelV(5, 6, 0);
  EXPECT_TRUE(Contains(p.Take(), "5 994 m 5 994 l S "));

  const TZqPoint bez[3] = {{0, 0}, {1, 1}, {2, 2}};
  // A Bezier run needs a start point and three more for each curve, so three points draw nothing.
  // The calls below with no array of counts write nothing either.
  p.D.PolyBezier(bez, 3, false);
  EXPECT_EQ(p.Take(), "");
  p.D.PolyPolyline(bez, nullptr, 3);
  p.D.PolyPolygon(bez, nullptr, 3);
  EXPECT_EQ(p.Take(), "");

  // A chord is its arc closed by a straight line, stroked and filled.
  p.D.Chord(0, 0, 101, 101, 100, 50, 0, 50);
  const std::string chord = p.Take();
  // The box of 101 units gives a circle from 0 to 100 around (50, 50). The chord starts at its
  // right edge, where y is 1000 - 50 = 950.
  EXPECT_TRUE(Contains(chord, "100 950 m ")) << chord;
  EXPECT_GE(Count(chord, "c"), 1);
  EXPECT_TRUE(Contains(chord, "h b* ")) << chord;

  p.D.Pie(0, 0, 101, 101, 100, 50, 0, 50);
  const std::string pie = p.Take();
  // A pie starts at the centre, goes to the start of the arc and comes back to the centre before
  // it is painted.
  EXPECT_TRUE(Contains(pie, "50 950 m 100 950 l ")) << pie;
  EXPECT_TRUE(Contains(pie, "50 950 l b* ")) << pie;

  p.D.RoundRect(0, 0, 100, 60, 20, 12);
  const std::string rr = p.Take();
  // The corner sizes 20 and 12 are diameters, so the radii are 10 and 6: the top edge runs from 10
  // to 90, and the first corner ends at 1000 - 6 = 994.
  EXPECT_TRUE(Contains(rr, "10 1000 m 90 1000 l 95 1000 100 997 100 994 c ")) << rr;
  EXPECT_EQ(CheckNesting(p.End()), "");
}

TEST(PdfContentDevice, ArcsKeepTheCurrentPositionLogical) {
  TPage p;
  p.D.MoveToEx(0, 50, nullptr);
  p.D.Arc(0, 0, 101, 101, 100, 50, 0, 50, true);
  // The arc ends at the left of the circle, 50 units down.
  EXPECT_EQ(p.D.FCurrentXPos, 1);
  // The position is kept in logical units although the stream says 950. Were 950 stored, the next
  // line would flip it a second time and start at 50.
  EXPECT_EQ(p.D.FCurrentYPos, 50);
  p.Take();
  p.D.LineTo(0, 90);
  EXPECT_TRUE(Contains(p.Take(), "1 950 m 0 910 l ")) << "line continues from the arc";

  p.D.MoveToEx(200, 300, nullptr);
  // The sweep runs counterclockwise from the right, so after 90 degrees it ends at 300 - 40 = 260.
  p.D.AngleArc(200, 300, 40, 0, 90);
  EXPECT_EQ(p.D.FCurrentXPos, 200);
  EXPECT_EQ(p.D.FCurrentYPos, 260);  // the top of the circle, logical y down
  EXPECT_EQ(CheckNesting(p.End()), "");
}

TEST(PdfContentDevice, PolyDrawMapsLikeOtherOperations) {
  TPage p;
  const TZqPoint pts[4] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  // Type 6 moves and type 2 draws a line. The added 1 closes the figure, which writes a line back
  // to the first point and then h.
  const uint8_t types[4] = {6, 2, 2, 2 | 1};
  p.D.PolyDraw(pts, types, 4);
  const std::string s = p.Take();
  EXPECT_TRUE(Contains(s, "10 990 m 20 990 l 20 980 l 10 980 l 10 990 l h S ")) << s;
  // Inside a path bracket the path waits for the path operations.
  p.D.BeginPath(zqsNoFigure);
  p.D.PolyDraw(pts, types, 4);
  p.D.EndPath();
  p.D.StrokeAndFillPath(false, true);
  const std::string filled = p.Take();
  EXPECT_TRUE(Contains(filled, "l h f* ")) << filled;
  const uint8_t bad[2] = {6, 9};
  // The type 9 is unknown. The test asks only that the stream stays balanced after such a call.
  p.D.PolyDraw(pts, bad, 2);
  EXPECT_EQ(CheckNesting(p.End()), "");
}

TEST(PdfContentDevice, PathsAndClipping) {
  TPage p;
  p.D.BeginPath(zqsNoFigure);
  p.D.MoveToEx(0, 0, nullptr);
  p.D.LineTo(10, 0);
  p.D.LineTo(10, 10);
  p.D.CloseFigure();
  p.D.EndPath();
  // The segments went into the stream while the path was built, so the painting call below has
  // only its operator left to write.
  p.Take();
  p.D.StrokeAndFillPath(true, false);
  EXPECT_EQ(p.Take(), "S ");

  p.D.BeginPath(zqsNoFigure);
  p.D.Rectangle(0, 0, 10, 10);
  p.D.EndPath();
  // A rectangle far larger than the page is added to the path. Under the even-odd rule of W* the
  // inner rectangle is then covered twice and drops out, which leaves the area around it.
  p.D.SelectClipPath(4);  // difference
  EXPECT_TRUE(Contains(p.Take(), "re -10000 -10000 20000 20000 re W* n "));
  p.D.BeginPath(zqsNoFigure);
  p.D.Rectangle(0, 0, 10, 10);
  p.D.EndPath();
  p.D.SelectClipPath(1);
  EXPECT_TRUE(Contains(p.Take(), "re W* n "));
  // Fill mode 2 selects the winding rule, so the same rectangle is clipped with W and not with W*.
  p.D.SetPolyFillMode(2);
  p.D.BeginPath(zqsNoFigure);
  p.D.Rectangle(0, 0, 10, 10);
  p.D.EndPath();
  p.D.SelectClipPath(1);
  EXPECT_TRUE(Contains(p.Take(), "re W n "));

  // Clip rectangles, one and several (the list in device units).
  p.D.SelectClipRGN(1, 10, 20, 110, 70, 0, nullptr);
  EXPECT_TRUE(Contains(p.Take(), "10 980 100 -50 re \nW\nn "));
  const TZqRect rects[2] = {{0, 0, 5, 5}, {10, 10, 20, 30}};
  // The rectangles of the list go into one path before a single W, so the clip is their union. A W
  // for each would leave only the area they share.
  p.D.SelectClipRGN(1, 0, 0, 20, 30, 2, rects);
  EXPECT_TRUE(Contains(p.Take(), "0 1000 5 -5 re 10 990 10 -20 re \nW\nn "));
  p.D.SelectClipRGN(0, 0, 0, 5, 5, 0, nullptr);
  EXPECT_EQ(p.Take(), "");
  EXPECT_EQ(CheckNesting(p.End()), "");
}

std::vector<uint8_t> CommandRecord(int32_t command, int32_t magic, int32_t datalen,
                                   const std::string& data, TZqRect r = {1, 2, 3, 4}) {
  // The head is seven 32-bit numbers, 28 bytes, followed by the data. The length is passed
  // separately from the data, so that a record can claim more or less than it holds.
  std::vector<uint8_t> b(28);
  const int32_t head[7] = {command, magic, r.Left, r.Top, r.Right, r.Bottom, datalen};
  std::memcpy(b.data(), head, 28);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(PdfContentDevice, CommentRouting) {
  struct {
    TRecordingPSDevice D;
    std::ostringstream Out;
  } p;
  p.D.PSStartOutput(&p.Out);
  // The shift shows which commands have their rectangle mapped: 1999 and 5 arrive as 11 102 13
  // 104, while 2000 and 3000 keep 1 2 3 4. The last of these also goes to the hook for binary
  // data.
  p.D.SetWorldTransform(1, 0, 0, 1, 10, 100);
  auto send = [&](const std::vector<uint8_t>& b) {
    p.D.GDIComment(static_cast<int32_t>(b.size()), b.data());
  };
  send(CommandRecord(1999, 120269, 3, "abc"));
  send(CommandRecord(2000, 120269, 3, "abc"));
  send(CommandRecord(3000, 120269, 3, "abc"));
  // Records with this number carry UTF-8. The two bytes C3 A4 arrive as one character, recorded as
  // a question mark, and the final zero is not counted, which gives length 2.
  send(CommandRecord(5, 120270, 4, std::string("\xC3\xA4x\0", 4)));
  // Damaged: negative, huge and short lengths, another magic.
  send(CommandRecord(6, 120269, -1, "abc"));
  send(CommandRecord(7, 120269, 0x7FFFFFFF, "abc"));
  send(CommandRecord(8, 120269, 10, "abc"));
  send(CommandRecord(9, 120271, 0, ""));
  std::vector<uint8_t> tiny = {1, 2, 3};
  // Shorter than the head of 28 bytes, so not even its fields may be read.
  send(tiny);
  p.D.GDIComment(-5, tiny.data());
  p.D.GDIComment(10, nullptr);
  const std::vector<std::string> want = {
      "Command(1999,11 102 13 104,abc,3)", "Command(2000,1 2 3 4,abc,3)",
      "BinCommand(3000,1 2 3 4,3)", "Command(5,11 102 13 104,?x,2)"};
  // The damaged records must leave no entry here, so the list proves both what was passed on and
  // what was dropped.
  EXPECT_EQ(p.D.Hooks, want);

  // Colour records replace the colour of their selector.
  TVeskColorCommand c{-3, 291100, 2, 0.1f, 0.2f, 0.3f, 0.4f};
  // A colour record has 28 bytes, the same as a command head without data, so the number in its
  // second field tells the two apart. Selector -3 changes the fill colour.
  p.D.GDIComment(28, &c);
  EXPECT_EQ(p.D.FFillColor.mode, 2);
  EXPECT_FLOAT_EQ(p.D.FFillColor.K, 0.4f);
  TVeskColorCommand bad{2, 291100, 4, 1, 1, 1, 1};
  p.D.GDIComment(28, &bad);
  TVeskColorCommand negative{2, 291100, -1, 1, 1, 1, 1};
  p.D.GDIComment(28, &negative);
  TVeskColorCommand selector{4, 291100, 1, 1, 1, 1, 1};
  p.D.GDIComment(28, &selector);
  // The modes 4 and -1 and the selector 4 are outside what is accepted, so the pen colour is still
  // unset.
  EXPECT_EQ(p.D.FPenColor.magic, 0);
  p.D.PSEndOutput();
}

TEST(PdfContentDevice, BitmapsAndBlits) {
  TPage p;
  p.D.BitBlt(0, 0, 10, 10, 0x00CC0020);
  EXPECT_EQ(p.Take(), "");
  // With this operation the rectangle is filled black without any source bitmap. The one before it
  // writes nothing.
  p.D.BitBlt(0, 0, 10, 10, 0x00000042);
  EXPECT_TRUE(Contains(p.Take(), " 0 g 0 1000 10 -10 re f Q "));
  p.D.SetDeviceModes(p.D.DeviceModes() + TZqDevModes{zqNoBITBLTFillRect});
  p.D.BitBlt(0, 0, 10, 10, 0x00F00021);
  EXPECT_EQ(p.Take(), "");

  TZqBitmapInfo info;
  info.biWidth = 2;
  info.biHeight = 2;
  info.biBitCount = 24;
  // A row of two 24-bit pixels has 6 bytes and is padded to 8, so two rows take 16.
  const uint8_t bits[16] = {};
  // This operation draws nothing and returns 0. The list below has only two images, so the call
  // did not reach the hook.
  EXPECT_EQ(p.D.StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, bits, &info, 0, 0x00EE0086, false), 0);
  EXPECT_EQ(p.D.StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, bits, &info, 0, 0x008800C6, false), 9);
  EXPECT_EQ(p.D.StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, bits, &info, 0, 0x008800C6, true), 9);
  EXPECT_FALSE(p.D.TransparentBIT());
  const std::vector<std::string> want = {"Image(1,0,0,2,2,1,8913094,0,1)",
                                         "Image(1,0,0,2,2,1,8913094,8,0)"};
  EXPECT_EQ(p.D.Hooks, want);
  p.End();
}

TEST(PdfContentDevice, TextSections) {
  TPage p;
  int32_t x = 10, y = 20;
  p.D.PSStartText(x, y, 0, 0);
  EXPECT_EQ(p.D.PSMode(), zqsText);
  p.D.Rectangle(0, 0, 1, 1);  // ends the text first
  EXPECT_EQ(p.D.PSMode(), zqsGraphic);
  p.D.PSStartText(x, y, 0, 0);
  // Saving writes a q, which may not stand between BT and ET, so the open text section has to be
  // ended first. The nesting check below depends on it.
  p.D.SaveDC();
  const std::string s = p.End();
  EXPECT_EQ(Count(s, "BT"), 2);
  EXPECT_EQ(CheckNesting(s), "") << s;
}

TEST(PdfContentDevice, TextMatrixScale) {
  TPage p;
  p.D.Stack().World();  // composed now, so the stretch set below stays
  p.D.Stack().FontScale = 2;
  EXPECT_EQ(p.D.FontXScale(), 2);
  int32_t x = 0, y = 0;
  p.D.PSStartText(x, y, 0, 0);
  const std::string first = p.Take();
  // The stretch goes into the first number of the text matrix only, so glyphs get wider but not
  // taller.
  EXPECT_TRUE(Contains(first, "BT 2 0 0 1 0 0 Tm\n")) << first;
  // The mode overrides the stored stretch: FontScale is still 2, yet the factor used is 1.
  p.D.SetDeviceModesEx(p.D.DeviceModesEx() + TZqDevModesEx{zqDontDetectHorizontalDistortion});
  EXPECT_EQ(p.D.FontXScale(), 1);
  p.D.PSStartText(x, y, 0, 0);
  const std::string second = p.Take();
  EXPECT_TRUE(Contains(second, "BT 1 0 0 1 0 0 Tm\n")) << second;
  EXPECT_EQ(CheckNesting(p.End()), "");
}

TEST(PdfContentDevice, FontCheck) {
  struct Case {
    const char16_t* face;
    bool italic, bold, unknown;
  } cases[] = {
      {u"Arial", true, true, false},
      {u"david", true, true, false},
      {u"MS Sans Serif", true, true, false},
      {u"No Such Face Installed", false, false, true},
  };
  TRecordingPSDevice d;
  for (const Case& c : cases) {
    TZqDCStackVar& s = *d.DCData();
    s.SetFontName(c.face);
    // Cleared first, so that the flag found set below was set by this call and not by the case
    // before.
    s.bCheckedFont = false;
    d.CheckFont();
    // A char16_t string cannot be printed to the message, so the code of its first letter
    // identifies the case.
    EXPECT_EQ(s.bIsItalicFont, c.italic) << static_cast<int>(c.face[0]);
    EXPECT_EQ(s.bIsBoldFont, c.bold);
    EXPECT_EQ(s.bIsUnknownFont, c.unknown);
    EXPECT_TRUE(s.bCheckedFont);
  }
}

TEST(PdfContentDevice, StringEscaping) {
  const uint8_t a[] = {'a', '(', 200, 127};
  // Bytes above 127 become three octal digits: 200 is 310. The byte 127 itself passes unchanged,
  // and control codes without a letter, like 1 below, are written in octal, too.
  EXPECT_EQ(TZqGenericPSDevice::CleanStringBuffer(a, 4), "a\\(\\310\x7f");
  const uint8_t ctl[] = {8, 9, 10, 13, 1, ')', '\\'};
  EXPECT_EQ(TZqGenericPSDevice::CleanStringBuffer(ctl, 7), "\\b\\t\\n\\r\\001\\)\\\\");
  EXPECT_EQ(TZqGenericPSDevice::CleanStringBuffer(a, 0), "");
  const uint8_t w[] = {0, 13, 1, 40, 200, 10};
  // The form for two-byte text escapes single bytes and leaves 0, 1 and 200 as they are. The
  // expected text needs its length of 9, as it begins with a zero byte.
  EXPECT_EQ(TZqGenericPSDevice::CleanStringBufferW(w, 6),
            std::string("\0\\r\x01\\(\xC8\\n", 9));
  // The low byte comes first, and only the bracket gets a backslash, so one character gives three
  // bytes.
  EXPECT_EQ(TZqGenericPSDevice::CleanStringW(u"("), std::string("\\(\0", 3));
  EXPECT_EQ(TZqGenericPSDevice::CleanPChar("", true), "");
  EXPECT_EQ(TZqGenericPSDevice::CleanPChar("", false), "");
  EXPECT_EQ(TZqGenericPSDevice::CleanPChar(nullptr, false), "");
  EXPECT_EQ(TZqGenericPSDevice::CleanPChar("x)", false), "x\\)");
  EXPECT_EQ(TZqGenericPSDevice::CleanPChar("\xC3\xA4", true), std::string("\xE4\0", 2));
  char16_t pair[2] = {0x0102, 0x0304};
  // The length counts bytes, so 4 covers both units.
  TZqGenericPSDevice::SwapBytePairs(pair, 4);
  EXPECT_EQ(pair[0], 0x0201);
  EXPECT_EQ(pair[1], 0x0403);
}

TEST(PdfContentDevice, HookBaseAnswers) {
  // The plain base class, without the recording subclass, so these are the answers a device gives
  // when it overrides nothing.
  TZqGenericPSDevice d;
  float base = 0, height = 0;
  d.PSFontHeight(base, height, 12);
  EXPECT_EQ(base, 10);
  EXPECT_EQ(height, 10);
  EXPECT_EQ(d.PSGetFontWidth(), 10);
  EXPECT_EQ(d.PSTextWidth("ab", 2, 10), 100);
  int32_t w = 0;
  EXPECT_EQ(d.PSUsedCharGID(u'a', 42, w), 42);
  EXPECT_FALSE(d.PSIsType3Font(u"Arial"));
  d.EmbeddedType3Fonts.push_back(u"Symbol");
  // Names in the list match without regard to case.
  EXPECT_TRUE(d.PSIsType3Font(u"SYMBOL"));
  // Type3 font mode draws every face as Type3, unless text goes out as
  // glyph outlines.
  d.FFontMode = zqEmbedType3;
  EXPECT_TRUE(d.PSIsType3Font(u"Arial"));
  d.FDeviceModes.Include(zqTextAsGlyphs);
  EXPECT_FALSE(d.PSIsType3Font(u"Arial"));
  // Outline text switches off only the general Type3 mode; a face named in the list stays Type3.
  EXPECT_TRUE(d.PSIsType3Font(u"Symbol"));
  d.FDeviceModes.Exclude(zqTextAsGlyphs);
  d.FFontMode = zqUseTrueTypeFonts;
  EXPECT_FALSE(d.PSMapType3Chars(u"a", 1, nullptr, nullptr));
  // A character that the code page does not have becomes one question mark, so the text keeps its
  // length.
  EXPECT_EQ(d.PSWideCharToMultiByte(u"a\u4e00", 2), "a?");
  EXPECT_EQ(d.FTextForNonAsianElements, u"Arial Narrow");
  EXPECT_EQ(d.CJK_PRESELECT, 134);
}

}  // namespace
