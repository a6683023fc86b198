// Recorded metafiles of shapes, pens, brushes, paths and clips played into
// the content device: the operators they give, and the content wrapped in a
// small PDF that the peer tools check and render close to the drawing
// layer's own raster of the same metafile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pdf/ZqPdfDC.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/region.h"
#include "tests/pdf/content_support.h"
#include "tests/pdf/peer_render_support.h"
#include "tests/pdf/emf_fixtures.h"

using namespace content_support;

namespace {

// The fixtures are 800 x 600 pixels; the page is 600 x 450 points.
constexpr int kW = 800, kH = 600, kPageW = 600, kPageH = 450;

// Returns the bare page content, not yet a PDF. Pass seen when the device's Hooks are needed after
// playing; otherwise a local device is used and discarded. The text is taken from out only after
// PSEndOutput.
std::string PlayToContent(const std::vector<uint8_t>& emf, TRecordingPSDevice* seen = nullptr) {
  TRecordingPSDevice local;
  TRecordingPSDevice& d = seen != nullptr ? *seen : local;
  std::ostringstream out;
  d.PSStartOutput(&out);
  // The document device puts the page's top at its height in points.
  d.Stack().DeviceYOff = kPageH;
  // The 800 x 600 pixel drawing goes into 600 x 450 points, a factor of 0.75. The tests still
  // expect pixel numbers with y negated (a region edge at y 320 is written as -320), so scale and
  // offset must stay in a matrix, not in the operands.
  d.PlayEnhMetaFile(emf.data(), static_cast<int32_t>(emf.size()), 0, 0, kPageW, kPageH, false, 0,
                    0);
  d.PSEndOutput();
  return out.str();
}

// Six closed shapes that are both filled and stroked, then open lines and arcs. The stock pen and
// brush are selected again at the end because GDI objects must not be deleted while selected.
std::vector<uint8_t> Shapes() {
  return emf_fixtures::Record([](HDC dc) {
    const HPEN thick = CreatePen(PS_SOLID, 6, RGB(200, 0, 0));
    const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 220));
    SelectObject(dc, thick);
    SelectObject(dc, blue);
    Rectangle(dc, 40, 40, 240, 160);
    Ellipse(dc, 300, 40, 500, 200);
    RoundRect(dc, 560, 40, 760, 160, 40, 40);
    // Arcs run counterclockwise by default: the pie goes from 3 o'clock to 12 o'clock, a quarter,
    // and the chord below takes the upper half of its circle.
    Pie(dc, 40, 240, 240, 440, 240, 340, 140, 240);
    Chord(dc, 300, 240, 500, 440, 500, 340, 300, 340);
    const POINT tri[3] = {{600, 440}, {700, 240}, {780, 440}};
    Polygon(dc, tri, 3);
    MoveToEx(dc, 40, 500, nullptr);
    LineTo(dc, 760, 560);
    // Arcs that move the current position, each followed by a line from it.
    MoveToEx(dc, 40, 580, nullptr);
    // First draws a line from (40, 580) to the arc's start at (220, 520), then the upper half
    // circle. The position ends at (100, 520), where the next LineTo must begin.
    ArcTo(dc, 100, 460, 220, 580, 220, 520, 100, 520);
    LineTo(dc, 260, 590);
    MoveToEx(dc, 600, 520, nullptr);
    // Draws from the centre to (660, 520), then 120 degrees counterclockwise, ending near (570,
    // 468). A player that loses this position starts the following line in the wrong place.
    AngleArc(dc, 600, 520, 60, 0, 120);
    LineTo(dc, 700, 590);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(thick);
    DeleteObject(blue);
  });
}

std::vector<uint8_t> PensAndBrushes() {
  return emf_fixtures::Record([](HDC dc) {
    const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    for (int i = 0; i < 5; ++i) {
      // Width 1 matters: CreatePen gives dashed styles only up to that width, and a wider pen
      // would be solid.
      const HPEN pen = CreatePen(styles[i], 1, RGB(0, 0, 0));
      SelectObject(dc, pen);
      MoveToEx(dc, 40, 40 + 30 * i, nullptr);
      LineTo(dc, 400, 40 + 30 * i);
      SelectObject(dc, GetStockObject(BLACK_PEN));
      DeleteObject(pen);
    }
    const DWORD ends[] = {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT};
    const DWORD joins[] = {PS_JOIN_ROUND, PS_JOIN_MITER, PS_JOIN_BEVEL};
    for (int i = 0; i < 3; ++i) {
      LOGBRUSH lb{BS_SOLID, RGB(0, 128, 0), 0};
      // Only geometric pens carry end caps and joins, so CreatePen would not do here.
      const HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | ends[i] | joins[i], 12, &lb, 0,
                                    nullptr);
      SelectObject(dc, pen);
      // A narrow V makes the join visible. Its mitre is about 3.6 times the pen width, below GDI's
      // default limit of 10, so the mitred one keeps its point.
      const POINT v[3] = {{460 + 100 * i, 200}, {500 + 100 * i, 60}, {540 + 100 * i, 200}};
      Polyline(dc, v, 3);
      SelectObject(dc, GetStockObject(BLACK_PEN));
      DeleteObject(pen);
    }
    const HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
    SelectObject(dc, hatch);
    Rectangle(dc, 40, 300, 300, 500);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(hatch);
  });
}

std::vector<uint8_t> PathsAndClips() {
  return emf_fixtures::Record([](HDC dc) {
    SaveDC(dc);
    IntersectClipRect(dc, 50, 50, 350, 250);
    SaveDC(dc);
    IntersectClipRect(dc, 100, 100, 300, 200);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dc, red);
    // Covers the whole drawing, so only the intersection of both clips, (100, 100) to (300, 200),
    // may turn red.
    Rectangle(dc, 0, 0, 800, 600);
    // Goes back over both saves in one call, so a player has to undo two nested clips at once.
    RestoreDC(dc, -2);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
    // A path stroked and filled, then a path used as a clip.
    BeginPath(dc);
    MoveToEx(dc, 450, 50, nullptr);
    LineTo(dc, 750, 50);
    LineTo(dc, 600, 250);
    CloseFigure(dc);
    EndPath(dc);
    const HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    SelectObject(dc, green);
    StrokeAndFillPath(dc);
    SaveDC(dc);
    BeginPath(dc);
    // Inside the path bracket the ellipse is collected, not drawn; it shows only as the edge of
    // the clip for the rectangle that follows.
    Ellipse(dc, 100, 320, 300, 520);
    EndPath(dc);
    SelectClipPath(dc, RGN_AND);
    Rectangle(dc, 0, 300, 800, 600);
    RestoreDC(dc, -1);
    // A clip region of two rectangles.
    SaveDC(dc);
    const HRGN a = CreateRectRgn(450, 320, 550, 420);
    const HRGN b = CreateRectRgn(600, 450, 760, 560);
    // The two rectangles do not touch, so the clip is a true union that no single rectangle could
    // stand for.
    CombineRgn(a, a, b, RGN_OR);
    SelectClipRgn(dc, a);
    Rectangle(dc, 400, 300, 800, 600);
    RestoreDC(dc, -1);
    DeleteObject(a);
    DeleteObject(b);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(green);
  });
}

std::vector<uint8_t> Worlds() {
  return emf_fixtures::Record([](HDC dc) {
    // Must come first, since SetWorldTransform fails in the default compatible mode.
    SetGraphicsMode(dc, GM_ADVANCED);
    const HBRUSH b = CreateSolidBrush(RGB(90, 90, 200));
    SelectObject(dc, b);
    XFORM moved{1, 0, 0, 1, 100, 50};
    SetWorldTransform(dc, &moved);
    Rectangle(dc, 0, 0, 100, 100);
    // Gives a rectangle from (300, 50) to (500, 200).
    XFORM scaled{2, 0, 0, 1.5f, 300, 50};
    SetWorldTransform(dc, &scaled);
    Rectangle(dc, 0, 0, 100, 100);
    // x gains half of y: the corner (0, 150) lands at (175, 450), so the result is a parallelogram
    // that a plain rectangle in page coordinates cannot express.
    XFORM sheared{1, 0, 0.5f, 1, 100, 300};
    SetWorldTransform(dc, &sheared);
    Rectangle(dc, 0, 0, 150, 150);
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
  });
}

// A metafile with a point-list record (which the recorder never writes): a
// closed square and a curve.
std::vector<uint8_t> PolyDrawPage() {
  std::vector<uint8_t> emf = emf_fixtures::Record([](HDC dc) {
    const HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    SelectObject(dc, pen);
    MoveToEx(dc, 0, 0, nullptr);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  });
  TEmfRecordWriter w;
  // Fields follow the EMR_POLYDRAW layout: bounds, point count, points, then one type byte for
  // each point. Eight type bytes keep the record a multiple of four bytes long without padding.
  const size_t start = w.Begin(EMR_POLYDRAW);
  w.PutRect(RECT{100, 100, 400, 400});
  const int32_t pts[8][2] = {{100, 100}, {300, 100}, {300, 300}, {100, 300},
                             {400, 100}, {450, 300}, {550, 300}, {600, 100}};
  // 6 is a move, 2 a line, 4 a Bezier point, and the added 1 closes the figure. Bezier points must
  // come in threes, here two controls and an end.
  const uint8_t types[8] = {6, 2, 2, 2 | 1, 6, 4, 4, 4};
  w.Put32(8);
  for (const auto& p : pts) {
    w.PutI32(p[0]);
    w.PutI32(p[1]);
  }
  w.PutBytes(types, 8);
  w.End(start);
  return emf_fixtures::InsertBeforeEof(emf, w.Data(), 1);
}

// The name picks the branch of checks in the operator test, decides what the render test skips,
// and names its files. A fixture whose name has no branch is checked for nesting only.
struct TFixture {
  const char* name;
  std::vector<uint8_t> (*make)();
};
const TFixture kFixtures[] = {{"shapes", Shapes},
                              {"pens", PensAndBrushes},
                              {"paths", PathsAndClips},
                              {"worlds", Worlds},
                              {"polydraw", PolyDrawPage}};

TEST(PdfContentFixtures, OperatorsAndNesting) {
  for (const TFixture& f : kFixtures) {
    TRecordingPSDevice d;
    const std::string content = PlayToContent(f.make(), &d);
    EXPECT_EQ(CheckNesting(content), "") << f.name << ":\n" << content;
    const std::string n = f.name;
    if (n == "shapes") {
      EXPECT_GE(Count(content, "re"), 1) << content;
      EXPECT_GE(Count(content, "c"), 4 + 4 + 2) << content;
      EXPECT_GE(Count(content, "b*") + Count(content, "b"), 6) << content;
      // Colours are written as fractions with three decimals: 200 / 255 gives 0.784 and 220 / 255
      // gives 0.863.
      EXPECT_NE(content.find("0.784 0 0 RG "), std::string::npos) << content;
      EXPECT_NE(content.find("0 0 0.863 rg "), std::string::npos) << content;
    } else if (n == "pens") {
      EXPECT_GE(Count(content, "d"), 5) << content;
      EXPECT_GE(Count(content, "J"), 3) << content;
      EXPECT_GE(Count(content, "j"), 3) << content;
      EXPECT_NE(content.find(" M 0 j "), std::string::npos) << content;
      EXPECT_NE(content.find("SelectBrush"), 0u);
      bool hatched = false;
      for (const std::string& h : d.Hooks) {
        // The colour is a COLORREF with blue in the high byte, so RGB(0, 0, 255) is 0xFF0000, or
        // 16711680.
        hatched = hatched || h == "SelectBrush(" + std::to_string(HS_CROSS) + ",16711680,0)";
      }
      EXPECT_TRUE(hatched) << "cross hatch reaches the brush hook";
    } else if (n == "paths") {
      EXPECT_GE(Count(content, "W") + Count(content, "W*"), 3) << content;
      EXPECT_GE(Count(content, "q"), 3) << content;
      // Both rectangles must share one path before a single W. Clipping to them one after the
      // other would intersect them, and as they are disjoint nothing would show.
      EXPECT_NE(content.find("450 -320 100 -100 re 600 -450 160 -110 re \nW\nn "),
                std::string::npos)
          << content;
    } else if (n == "polydraw") {
      EXPECT_NE(content.find("100 -100 m 300 -100 l 300 -300 l 100 -300 l 100 -100 l h "),
                std::string::npos)
          << content;
      EXPECT_NE(content.find("400 -100 m 450 -300 550 -300 600 -100 c S "), std::string::npos)
          << content;
    } else if (n == "worlds") {
      EXPECT_GE(Count(content, "cm"), 3) << content;
    }
  }
}

std::filesystem::path TempDir() {
  // The process id keeps test runs going on at the same time out of each other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zq_pdfdc_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(PdfContentFixtures, PeerToolsReadAndRenderThePage) {
  ZQ_NEED_PEER_TOOL("qpdf");
  ZQ_NEED_PEER_TOOL("pdfinfo");
  ZQ_NEED_PEER_TOOL("pdftoppm");
  ZQ_NEED_PEER_TOOL("mutool");
  const std::filesystem::path dir = TempDir();
  for (const TFixture& f : kFixtures) {
    // Patterns need the PDF device's resources; the raster player draws no
    // point lists.
    if (std::string(f.name) == "pens" || std::string(f.name) == "polydraw") continue;
    const std::vector<uint8_t> emf = f.make();
    const std::string pdf = MinimalPdf(PlayToContent(emf), kPageW, kPageH);
    const std::string file = (dir / (std::string(f.name) + ".pdf")).string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tools open it. Binary mode keeps the byte offsets in the PDF valid.
    std::ofstream(file, std::ios::binary) << pdf;
    std::string out;
    EXPECT_EQ(RunTool("qpdf --check '" + file + "'", &out), 0) << f.name << ": " << out;
    EXPECT_EQ(RunTool("pdfinfo '" + file + "'", &out), 0) << out;
    EXPECT_NE(out.find("600 x 450 pts"), std::string::npos) << out;

    const TImage raster = peer_render_support::RasterOf(emf, kW, kH, kW, kH);
    const std::string base = (dir / f.name).string();
    // At 96 dpi, 600 points become 800 pixels, the size of the raster compared with. Failure ends
    // the test here, as there would be no image to read. With -singlefile the tool adds only
    // ".ppm" to the base name.
    ASSERT_EQ(RunTool("pdftoppm -r 96 -singlefile '" + file + "' '" + base + "'", &out), 0) << out;
    const TImage poppler = ReadPpm(base + ".ppm");
    EXPECT_LT(peer_render_support::Mismatch(raster, poppler), 0.01) << f.name << " (pdftoppm)";
    ASSERT_EQ(RunTool("mutool draw -q -r 96 -o '" + base + "-mu.ppm' '" + file + "' 1", &out), 0)
        << out;
    const TImage mupdf = ReadPpm(base + "-mu.ppm");
    EXPECT_LT(peer_render_support::Mismatch(raster, mupdf), 0.01) << f.name << " (mutool)";
  }
  std::error_code ec;
  // A failed run keeps its files for inspection. The error code overload stops a failed cleanup
  // from throwing.
  if (!HasFailure()) std::filesystem::remove_all(dir, ec);
}

}  // namespace
