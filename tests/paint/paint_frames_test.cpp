// Frames of a page (headers, footers, footnote areas, text boxes) and the
// objects placed on it: which frames are painted where, the sizer handles
// of the selected object, the footnote separator, pictures painted through
// the object painter and pictures that could not be loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "source/model/ZqOImage.h"
#include "source/model/ZqOTextBox.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqTextObj.h"
#include "source/paint/ZqPagePainter.h"
#include "tests/paint/page_painter_support.h"

namespace {

using namespace page_painter_test;

// One call of the engine's _BeforePaintLayer hook; the order in the vector is the order of
// painting.
struct Painted {
  TZqRTFDataBlock* block;
  RECT rect;
};

class Frames : public ::testing::Test {
protected:
  // The hook only appends, so a test that paints twice and compares the blocks has to clear
  // painted in between.
  void SetUp() override {
    doc.Add(u"Body");
    page = doc.LayOut();
    doc.engine._BeforePaintLayer = [this](TZqCustomRTFControl*, TZqRTFEngineEdit*,
                                          TZqRTFDataBlock* block, TCanvas*, const RECT& r, bool,
                                          bool) { painted.push_back({block, r}); };
  }
  // Blocks of the owner-selected kind are found by name, so they get the named range; the other
  // kinds apply to all pages.
  TZqRTFDataBlock* Block(TZqPagePropertyKind kind, const UnicodeString& name = u"") {
    return doc.data->Append(kind, kind == zqIsOwnerSelected ? zqraNamed : zqraOnAllPages, name);
  }
  // Positions and sizes are in layout units, kRes to the inch; a test finds the pixel on the 96
  // dpi bitmap as units * 96 / kRes.
  static void AddFrame(TZqVirtPage* on, TZqRTFDataBlock* block, int32_t x, int32_t y,
                       uint16_t zorder = 0, TZqTextObj* txtobj = nullptr, uint16_t flags = 0) {
    TZqVirtPageRTFDataFrame_Record r;
    r.RTFData = block;
    r.x = x;
    r.Y = y;
    r.w = 600;
    r.h = 200;
    r.zorder = zorder;
    r.txtobj = txtobj;
    r.Flags = flags;
    on->AddRTFData(r);
  }
  // At 96 dpi the bitmap covers 3 by 2 inches, so a frame placed further down is reported by the
  // hook although no pixel of it shows.
  std::unique_ptr<TBitmap> Paint(TZqPaintModes modes = {}) {
    auto bmp = PpBitmap(288, 192);
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &bmp->Canvas(), modes, 96, 96, -1, -1, {}, nullptr);
    return bmp;
  }
  std::vector<TZqRTFDataBlock*> PaintedBlocks() const {
    std::vector<TZqRTFDataBlock*> blocks;
    for (const Painted& p : painted) blocks.push_back(p.block);
    return blocks;
  }
  // A text object of the header, placed relative to the page.
  TZqTextObj* PositionedObj(TZqTextObjType type = zqobjImage) {
    // The fixture keeps ownership and hands out a plain pointer, which stays valid when the vector
    // grows because only the unique_ptrs move.
    objects.push_back(std::make_unique<TZqTextObj>());
    TZqTextObj* obj = objects.back().get();
    obj->SetDataCollection(doc.data);
    obj->_SetObjType(type);
    obj->SetMode(TZqTextObjModes{zqobjRelativeToPage});
    return obj;
  }

  HandLaidDoc doc;
  TZqVirtPage* page = nullptr;
  std::vector<Painted> painted;
  // Declared after doc, so the objects are destroyed before the document whose data collection
  // they were given.
  std::vector<std::unique_ptr<TZqTextObj>> objects;
};

// A block of another document plays the deleted one, as this document's collection does not hold
// it. Removing its frame during painting moves the header's frame from index 1 to 0, where a loop
// that simply counted on would miss it.
TEST_F(Frames, AFrameOfADeletedBlockIsRemovedAndTheNextStillPainted) {
  HandLaidDoc other;
  TZqRTFDataBlock* header = Block(zqIsHeader);
  AddFrame(page, other.body, 0, 0);
  AddFrame(page, header, 120, 30);
  Paint();
  EXPECT_EQ(page->RTFDataCount(), 1);
  EXPECT_EQ(PaintedBlocks(), std::vector<TZqRTFDataBlock*>{header});
}

// The header and the box have z-order 0 and come first, in the order they were added. The footnote
// area follows them in spite of its 1000, and the box with z-order 5 is painted last, over
// everything else.
TEST_F(Frames, LayersAndTheNoHeaderFooterMode) {
  TZqRTFDataBlock* header = Block(zqIsHeader);
  TZqRTFDataBlock* footnotes = Block(zqIsFootnote);
  TZqRTFDataBlock* box = Block(zqIsOwnerSelected, u"box");
  TZqRTFDataBlock* front = Block(zqIsOwnerSelected, u"front");
  AddFrame(page, header, 120, 30);
  AddFrame(page, footnotes, 120, 900, 1000);
  AddFrame(page, box, 300, 300);
  AddFrame(page, front, 300, 300, 5);
  Paint();
  EXPECT_EQ(PaintedBlocks(), (std::vector<TZqRTFDataBlock*>{header, box, footnotes, front}));
  painted.clear();
  Paint({zqpNoHeaderFooter});
  EXPECT_EQ(PaintedBlocks(), (std::vector<TZqRTFDataBlock*>{box, front}));
}

// The box's own page places the box again, so painting has to stop at a block that is already
// being painted or it would never end.
TEST_F(Frames, ATextBoxWhoseBlockHoldsItsOwnFramePaintsOnce) {
  TZqRTFDataBlock* box = Block(zqIsOwnerSelected, u"box");
  AddFrame(page, box, 300, 300);
  AddFrame(box->GetPages(0), box, 10, 10);
  Paint();
  EXPECT_EQ(PaintedBlocks(), std::vector<TZqRTFDataBlock*>{box});
}

TEST_F(Frames, ATextBoxInAHeaderSitsAtTheHeadersY) {
  TZqRTFDataBlock* header = Block(zqIsHeader);
  TZqRTFDataBlock* box = Block(zqIsOwnerSelected, u"box");
  header->FirstPar()->Insert(0, u"H", 0);
  TZqTextObj* anchor = PositionedObj(zqobjTextObject);
  // Ownership moves from the fixture to the paragraph. The local unique_ptr holds the object until
  // Attach has succeeded, so a failed assertion still frees it, and release then prevents a second
  // delete.
  auto owned = std::move(objects.back());
  objects.pop_back();
  ASSERT_GT(owned->Attach(header->FirstPar()), 0);
  owned.release();  // the paragraph owns it now
  AddFrame(page, header, 200, 60);
  AddFrame(header->GetPages(0), box, 40, 20, 0, anchor);
  // An object at the text box page's origin shows where the box lies.
  TZqTextObj* probe = PositionedObj();
  int32_t nr = 0;
  box->GetPages(0)->AddImage(nr, probe, 0, 0, 50, 50, {});
  std::vector<POINT> at;
  doc.engine.FOnTextObjectPaint = [&](TObject*, TZqTextObj* obj, TCanvas*, int32_t, int32_t,
                                      int32_t X, int32_t Y, int32_t, int32_t, int32_t,
                                      TZqVirtPage*, const TZqTextObjectPaintModes&,
                                      const TZqPaintExtraParams&, TZqTextObjectPaintResult&) {
    // The callback replaces the object painter and can be called for other objects too, such as
    // the anchor, so only the probe's position is kept.
    if (obj == probe) at.push_back(POINT{X, Y});
  };
  Paint();
  ASSERT_FALSE(at.empty());
  EXPECT_EQ(at[0].x, 40);       // not shifted by the header's x
  EXPECT_EQ(at[0].y, 20 + 60);  // but by its y
}

TEST_F(Frames, FootnoteSeparator) {
  TZqRTFDataBlock* footnotes = Block(zqIsFootnote);
  AddFrame(page, footnotes, 0, 900, 1000, nullptr, 0x8000);
  // The separator is expected a thirtieth of an inch above the top of the footnote frame at 900,
  // converted here to pixels.
  const int32_t y = (900 - kRes / 30) * 96 / kRes;
  // A height of -1 turns the separator off, while 0 still draws the thinnest possible line.
  doc.engine._FootNoteLineHeight = -1;
  auto none = Paint();
  int32_t inkNone = 0;
  for (int32_t x = 10; x < 100; ++x) inkNone += PpAt(*none, x, y) != clWhite ? 1 : 0;
  EXPECT_EQ(inkNone, 0);
  doc.engine._FootNoteLineHeight = 0;
  auto line = Paint();
  int32_t rows = 0;
  // Looking three rows to either side allows for rounding of the position, and the count of
  // exactly one still proves the thickness.
  for (int32_t dy = -3; dy <= 3; ++dy) rows += PpAt(*line, 50, y + dy) != clWhite ? 1 : 0;
  EXPECT_EQ(rows, 1);  // one device pixel
}

TEST_F(Frames, PicturesPaintThroughTheObjectPainterAndMissingOnesAsARedCross) {
  TBitmap picture(40, 40, pf24bit);
  picture.Canvas().Brush().SetColor(clBlue);
  picture.Canvas().FillRect(RECT{0, 0, 40, 40});
  TZqTextObj* image = PositionedObj();
  // The text object takes over the image released here, whereas the missing picture below gets
  // only a source name and no object.
  image->SetObjRef(TZqObject::CreateImage(doc.data, &picture).release());
  TZqTextObj* missing = PositionedObj();
  missing->SetSource(u"missing.png");
  int32_t nr = 0;
  page->AddImage(nr, image, 900, 300, 300, 300, {});
  page->AddImage(nr, missing, 1300, 300, 300, 300, {});
  auto bmp = Paint();
  // The sample is the centre of the picture: it starts at 900, 300 and is 300 units wide and high,
  // so the centre is 1050, 450.
  EXPECT_EQ(PpAt(*bmp, (900 + 150) * 96 / kRes, (300 + 150) * 96 / kRes), clBlue);
  int32_t red = 0;
  for (int32_t x = 1300 * 96 / kRes; x < 1600 * 96 / kRes; ++x) {
    const TColor c = PpAt(*bmp, x, (300 + 150) * 96 / kRes);
    // Shades close to red count as well, so a cross with softened edges is still found along the
    // middle row.
    red += PpChannelDiff(c, clRed) < 80 ? 1 : 0;
  }
  EXPECT_GT(red, 0);
  PpExpectGolden(*bmp, "frames_objects.png");
  // An object deleted but still placed is not painted.
  doc.data->LatelyDeletedObjects().push_back(image);
  auto after = Paint();
  EXPECT_NE(PpAt(*after, (900 + 150) * 96 / kRes, (300 + 150) * 96 / kRes), clBlue);
  // The list holds a plain pointer to an object the fixture owns, so it is emptied before the
  // fixture is torn down.
  doc.data->LatelyDeletedObjects().clear();
}

TEST_F(Frames, PlacedImagesTextBoxesAndShapesPaintThroughTheObjectPainter) {
  TBitmap picture(20, 20, pf24bit);
  std::vector<std::unique_ptr<TZqObject>> made;
  made.push_back(TZqObject::CreateImage(doc.data, &picture));
  made.push_back(std::make_unique<TZqORTFTextBox>(doc.data));
  auto shape = std::make_unique<TZqOShape>(doc.data);
  shape->Brush().SetColor(clGreen);
  made.push_back(std::move(shape));
  // The three objects stand 400 units apart at 300, 700 and 1100, which puts the centre of the
  // green shape, 200 units in size, at 1200, 400.
  int32_t nr = 0, x = 300;
  for (auto& object : made) {
    TZqTextObj* obj = PositionedObj();
    obj->SetObjRef(object.release());
    page->AddImage(nr, obj, x, 300, 200, 200, {});
    x += 400;
  }
  std::vector<UnicodeString> classes;
  // The hook is global, so the earlier one is kept, both to do the real painting from inside the
  // replacement and to be put back afterwards.
  const TZqPaintObjectProc saved = ZqPaintObjectHook;
  ZqPaintObjectHook = [&](TZqObject* o, TCanvas* c, const RECT& r, IZqRTFEngine* engine,
                          int32_t yres, int32_t xres, const TZqTextObjectPaintModes& modes,
                          TZqTextObj* parent) {
    classes.push_back(o->ClassName());
    EXPECT_EQ(engine, static_cast<IZqRTFEngine*>(&doc.engine));
    EXPECT_TRUE(modes.Contains(zqPaintObjInEditor));
    saved(o, c, r, engine, yres, xres, modes, parent);
  };
  auto bmp = Paint({zqpInPaintDesktop});
  // This comes before the assertions because a failing ASSERT leaves the test at once, and the
  // hook would then refer to local variables that no longer exist.
  ZqPaintObjectHook = saved;
  ASSERT_EQ(classes.size(), 3u);
  EXPECT_EQ(classes[1], u"TZqORTFTextBox");
  EXPECT_EQ(classes[2], u"TZqOShape");
  EXPECT_EQ(PpAt(*bmp, (1100 + 100) * 96 / kRes, (300 + 100) * 96 / kRes), clGreen);
  // The desk keeps the placed images for its hit tests, each once.
  EXPECT_EQ(doc.engine.FDesktopImages.size(), 3u);
  Paint({zqpInPaintDesktop});
  EXPECT_EQ(doc.engine.FDesktopImages.size(), 3u);
}

TEST_F(Frames, ExportTagsEveryFrameAndTheConverterRendersIt) {
  TZqRTFDataBlock* header = Block(zqIsHeader);
  TZqRTFDataBlock* box = Block(zqIsOwnerSelected, u"box");
  AddFrame(page, header, 120, 30);
  AddFrame(page, box, 300, 300);
  // The run number is set before the export pass and put back to 0 before the SVG pass, which
  // paints the same document.
  doc.engine.Set_VESKParRun(1);
  const auto records = PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {zqpInPaintForVesk}, 96, 96, -1, -1, {}, nullptr);
  });
  int32_t opened = 0, closed = 0;
  for (int32_t command : PpCommands(records)) {
    // Command 3014 opens an element and 3015 closes it, so equal counts show that none is left
    // open.
    opened += command == 3014 ? 1 : 0;
    closed += command == 3015 ? 1 : 0;
  }
  // One element for each frame besides the body paragraph's.
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(closed, 3);
  // Each frame's element is a "Layout" opened at level 12 and closed at
  // level 4.
  std::vector<int32_t> layoutLevels;
  for (const PpRecord& r : records) {
    if (r.type != EMR_GDICOMMENT) continue;
    const TZqMetaRecord c = r.Comment();
    // The level is read from bytes 8 to 11 and the name from byte 16 up to its terminating zero,
    // so shorter payloads are passed over before either is touched.
    if (c.kind != TZqMetaRecord::Command || c.data.size() < 32) continue;
    if (std::string(c.data.c_str() + 16) != "Layout") continue;
    int32_t level = 0;
    std::memcpy(&level, c.data.data() + 8, 4);
    // Closing levels are stored as negatives, which lets one list show order and kind. 12, -4, 12,
    // -4 means the first frame is closed before the second opens, so the frames lie side by side
    // and not nested.
    layoutLevels.push_back(c.command == 3014 ? level : -level);
  }
  EXPECT_EQ(layoutLevels, (std::vector<int32_t>{12, -4, 12, -4}));
  doc.engine.Set_VESKParRun(0);

  // The page with its frame outlines, as an outside converter draws it.
  ASSERT_TRUE(PpHaveSvgConverter()) << "emf2svg-conv is needed (scripts/install-deps.sh)";
  const std::string content = PpPageAsSvg(doc, {zqpShowSpecialTextAreas}, "zq_paint_frames");
  EXPECT_NE(content.find("Body"), std::string::npos);
  // The dotted outline of the header area is drawn.
  EXPECT_NE(content.find("stroke-dasharray"), std::string::npos);
}

// The selected object's handles, painted by the object painter of a page
// painter prepared by hand.
class Handles : public Frames {
protected:
  // Paints one selected object on a page of its own by calling the object step directly, without
  // PaintRTFPage. Everything the handles depend on is therefore set here: resolution, zoom, the
  // sizing options and the selected object.
  void PaintSelected(double zoom, bool inactive) {
    TZqRTFEnginePaint& e = doc.engine;
    e.FCurrentXPixelsPerInch = e.FCurrentYPixelsPerInch = 600;
    e.ScreenPixelsPerInch = 96;
    e.FDesktopCurrentZoom = zoom;
    e.FEditOptions.Include(zqObjectResizingKeepRatio);
    e.FEditOptions.Include(zqObjectResizingWidth);
    // With height sizing off and width sizing on, the handle in the middle of the right side
    // appears and the one in the middle of the top does not.
    e.FEditOptions.Exclude(zqObjectResizingHeight);
    // The registration is cleared before each pass, so the rectangles read afterwards cannot come
    // from an earlier zoom.
    e.FSizerRectsOnPage = -1;
    e.FSizerRects.fill(RECT{});
    // The handler paints nothing; it only reports back, through the result set, whether the
    // handles are to count as inactive.
    e.FOnTextObjectPaint = [inactive](TObject*, TZqTextObj*, TCanvas*, int32_t, int32_t, int32_t,
                                      int32_t, int32_t, int32_t, int32_t, TZqVirtPage*,
                                      const TZqTextObjectPaintModes&, const TZqPaintExtraParams&,
                                      TZqTextObjectPaintResult& result) {
      if (inactive) result.Include(zqobjSizerRectsAreInactive);
    };
    TZqTextObj* obj = PositionedObj();
    TZqVirtPage target(doc.body);
    int32_t nr = 0;
    target.AddImage(nr, obj, 1000, 1000, 900, 600, {});
    TBitmap bmp(400, 400, pf32bit);
    TZqPagePainter p(e);
    p.DestCanvas = &bmp.Canvas();
    // The number is arbitrary but must reappear in FSizerRectsOnPage, which tells on which page
    // the handles lie.
    p.PaintPageNr = 3;
    p.SelectedObject = obj;
    ZqPaintSteps::PaintPageObjects(p, 0, 0, &target, false);
  }
};

TEST_F(Handles, SizeByZoomAndRegistration) {
  struct Case {
    double zoom;
    int32_t size;
  };
  // The sizes fit 9 screen pixels carried from 96 to 600 per inch: 9 * 600 / 96 = 56.25, so 56. At
  // half zoom the handle doubles to 112.5, so 113, to look the same on screen, but at zoom 2 it
  // does not shrink below 56.
  for (const Case& c : {Case{0.5, 113}, Case{1, 56}, Case{2, 56}}) {
    PaintSelected(c.zoom, false);
    const RECT& tl = doc.engine.FSizerRects[zqSiz_TL];
    EXPECT_EQ(tl.right - tl.left, c.size) << c.zoom;
    // The handle lies outside the object, with its right edge on the object's left edge at 1000;
    // at zoom 1 it runs from 944 to 1000.
    EXPECT_EQ(tl.left, 1000 - c.size) << c.zoom;
    EXPECT_EQ(doc.engine.FSizerRectsOnPage, 3);
    EXPECT_NE(doc.engine.FSizerRects[zqSiz_MR].right, 0);
    EXPECT_EQ(doc.engine.FSizerRects[zqSiz_TM].right, 0);  // no height sizing asked
  }
  // Inactive handles are not registered, so the page number and the rectangles keep the values
  // PaintSelected reset them to.
  PaintSelected(1, true);
  EXPECT_EQ(doc.engine.FSizerRectsOnPage, -1);
  EXPECT_EQ(doc.engine.FSizerRects[zqSiz_TL].right, 0);
}

}  // namespace
