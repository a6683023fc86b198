// Dynamic objects: the caret and selection markers and the header-row
// buttons a paint places, how they are drawn and hit, and which of a
// page's objects a paint keeps.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/paint/ZqDynamicObject.h"
#include "source/paint/ZqPagePainter.h"
#include "tests/paint/page_painter_support.h"

namespace {

using namespace page_painter_test;

// The objects of a page that belong to an engine, in list order.
std::vector<TZqDynamicObject*> ObjectsOf(TZqVirtPage* page, const TObject* owner) {
  std::vector<TZqDynamicObject*> objects;
  for (TZqVirtPageDynamicObject& entry : page->DynamicObjects) {
    if (entry.Owner == owner) objects.push_back(dynamic_cast<TZqDynamicObject*>(entry.Object.get()));
  }
  return objects;
}

TZqDynamicObject* OfType(TZqVirtPage* page, const TObject* owner, TZqDynmicObjectType t) {
  for (TZqDynamicObject* obj : ObjectsOf(page, owner)) {
    if (obj != nullptr && obj->ObjType == t) return obj;
  }
  return nullptr;
}

// An object placed by hand on a page.
TZqDynamicObject* AddObject(TZqVirtPage* page, TObject* owner, TZqDynmicObjectPaintType paint,
                            RECT box, TColor color = 0xFF9900, int32_t relY = 0) {
  auto obj = std::make_unique<TZqDynamicObject>();
  TZqDynamicObject* raw = obj.get();
  raw->PaintType = paint;
  raw->X = box.left;
  raw->Y = box.top;
  raw->X1 = box.right;
  raw->Y1 = box.bottom;
  raw->relY = relY;
  raw->Color = color;
  page->DynamicObjects.push_back({std::move(obj), owner, true});
  return raw;
}

// ================================================================ markers

// One paragraph on one line of a page, measured at 600 pixels an inch.
class Markers : public ::testing::Test {
public:
  void SetUp() override {
    par = doc.Add(u"Hello world");
    second = doc.Add(u"Second");
    page = doc.LayOut();
    cursor = doc.data->Cursor();
    ASSERT_NE(cursor, nullptr);
    ASSERT_TRUE(page->GetLine(0, line));
  }
  // The x of the caret before character pos of the first line.
  int32_t CaretX(int32_t pos) const {
    int32_t x = line.x + line.txoff;
    for (int32_t i = 0; i <= pos && i < par->CharCount; ++i) x += par->CharPos[static_cast<size_t>(i)].xoff;
    return x;
  }
  void Select(int32_t from, int32_t to) {
    cursor->block_s_par = cursor->block_e_par = par;
    cursor->block_s_posinpar = from;
    cursor->block_e_posinpar = to;
  }
  void Caret(TParagraph* p, int32_t pos) {
    cursor->block_s_par = cursor->block_e_par = nullptr;
    cursor->active_paragraph = p;
    cursor->active_posinpar = pos;
  }
  // Paints the page with the engine's extended view options set to view.
  void Paint(const TZqViewOptionsEx& view, TZqRTFEnginePaint* engine = nullptr,
             const TZqPaintModes& modes = {}) {
    TZqRTFEnginePaint& e = engine != nullptr ? *engine : doc.engine;
    e.SetViewOptionsEx(view);
    std::unique_ptr<TBitmap> bmp = PpBitmap(288, 192);
    e.PaintRTFPage(0, 0, 0, 0, 0, &bmp->Canvas(), modes, 96, 96, -1, -1, {}, nullptr);
    painted = std::move(bmp);
  }
  void Prepare(const TZqViewOptionsEx& view, const TZqPaintModes& modes = {}) {
    doc.engine.SetViewOptionsEx(view);
    doc.engine.PrepareDynamicObjects(page, line, modes);
  }

  HandLaidDoc doc;
  TParagraph* par = nullptr;
  TParagraph* second = nullptr;
  TZqVirtPage* page = nullptr;
  TZqRTFDataCursor* cursor = nullptr;
  TZqVirtPageImageLineRef line;
  std::unique_ptr<TBitmap> painted;
};

TEST_F(Markers, SelectionInOneLineGivesTwoMarkersAndNoCaret) {
  Caret(par, 2);
  Select(1, 4);
  Prepare({zqpInteractiveSelectionMarker, zqpInteractiveCursor});
  ASSERT_EQ(ObjectsOf(page, &doc.engine).size(), 2u);
  EXPECT_EQ(OfType(page, &doc.engine, zqObjCPPos), nullptr);
  // 20 screen pixels at 600 pixels an inch: 125 high, 62 either side.
  const struct {
    TZqDynmicObjectType type;
    int32_t pos;
  } ends[] = {{zqObjSelStart, 1}, {zqObjSelEnd, 4}};
  for (const auto& e : ends) {
    SCOPED_TRACE(e.pos);
    TZqDynamicObject* m = OfType(page, &doc.engine, e.type);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Par, par);
    EXPECT_EQ(m->PosInPar, 0);
    EXPECT_EQ(m->PaintType, zqObjDragMarker);
    EXPECT_EQ(m->Color, static_cast<TColor>(0xFF9900));
    EXPECT_EQ(m->relY, 125);
    EXPECT_EQ(m->relX, 62);
    EXPECT_EQ(m->X, CaretX(e.pos) - 62);
    EXPECT_EQ(m->X1, CaretX(e.pos) + 62);
    EXPECT_EQ(m->Y, line.Y);
    EXPECT_EQ(m->Y1, line.Y + line.h + 125);
    // The handle is grabbed below the line.
    EXPECT_EQ(m->HotR.top, line.Y + line.h);
    EXPECT_EQ(m->HotR.bottom, m->Y1);
  }
  // The same positions without the selection option: the caret alone.
  page->FreeDynamicObject(nullptr, false, true);
  Prepare({zqpInteractiveCursor});
  ASSERT_EQ(ObjectsOf(page, &doc.engine).size(), 1u);
  EXPECT_NE(OfType(page, &doc.engine, zqObjCPPos), nullptr);
  // Touch selection asks for the markers without the option.
  page->FreeDynamicObject(nullptr, false, true);
  doc.engine._SelectionBy2FingerTab = true;
  Prepare({});
  EXPECT_EQ(ObjectsOf(page, &doc.engine).size(), 2u);
  // A page painted for the printer or the PDF export shows no handles.
  for (TZqPaintMode out : {zqpOutputToPrinter, zqpInPaintForVesk}) {
    page->FreeDynamicObject(nullptr, false, true);
    Prepare({zqpInteractiveSelectionMarker, zqpInteractiveCursor}, {out});
    EXPECT_TRUE(ObjectsOf(page, &doc.engine).empty()) << static_cast<int>(out);
  }
}

TEST_F(Markers, CaretPlaces) {
  const int32_t n = par->CharCount;
  const int32_t lastWidth = par->CharPos[static_cast<size_t>(n - 1)].Width;
  const struct {
    const char* name;
    TParagraph* p;
    int32_t pos;
    bool placed;
    int32_t x;
  } cases[] = {
      {"line start", par, 0, true, CaretX(0)},
      {"inside", par, 5, true, CaretX(5)},
      // After the last character's width, not before the last character.
      {"paragraph end", par, n, true, CaretX(n - 1) + lastWidth},
      {"other paragraph", second, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page->FreeDynamicObject(nullptr, false, true);
    Caret(c.p, c.pos);
    Prepare({zqpInteractiveCursor});
    TZqDynamicObject* m = OfType(page, &doc.engine, zqObjCPPos);
    ASSERT_EQ(m != nullptr, c.placed);
    if (m != nullptr) {
      EXPECT_EQ((m->X + m->X1) / 2, c.x);
    }
  }
  // Nothing without the option, and nothing for a line the paragraph
  // does not have (yet).
  page->FreeDynamicObject(nullptr, false, true);
  Caret(par, 0);
  Prepare({});
  TZqVirtPageImageLineRef stale = line;
  stale.LineNr = 5;
  doc.engine.SetViewOptionsEx({zqpInteractiveCursor});
  doc.engine.PrepareDynamicObjects(page, stale, {});
  EXPECT_TRUE(page->DynamicObjects.empty());
}

TEST_F(Markers, PaintKeepsOtherEnginesAndFreesItsUnusedOnes) {
  TZqRTFEnginePaint other(nullptr);
  other.SetRTFDataOrProps(doc.data, nullptr);
  other.FDisplayedText = doc.body;
  other._PaintPages = doc.engine._PaintPages;
  TZqDynamicObject* foreign = AddObject(page, &other, zqObjRectangle, {0, 0, 10, 10});
  Select(1, 4);
  Paint({zqpInteractiveSelectionMarker});
  EXPECT_EQ(ObjectsOf(page, &doc.engine).size(), 2u);
  TZqDynamicObject* end = OfType(page, &doc.engine, zqObjSelEnd);
  doc.engine._HoverDynamicObject = end;
  // A second paint updates the same objects in place.
  Paint({zqpInteractiveSelectionMarker});
  EXPECT_EQ(OfType(page, &doc.engine, zqObjSelEnd), end);
  EXPECT_EQ(doc.engine._HoverDynamicObject, end);
  // The selection goes: its markers are freed, and the engine forgets
  // the one under the mouse.
  Caret(par, 3);
  Paint({zqpInteractiveCursor});
  ASSERT_EQ(ObjectsOf(page, &doc.engine).size(), 1u);
  EXPECT_NE(OfType(page, &doc.engine, zqObjCPPos), nullptr);
  EXPECT_EQ(doc.engine._HoverDynamicObject, nullptr);
  ASSERT_EQ(ObjectsOf(page, &other).size(), 1u);
  EXPECT_EQ(ObjectsOf(page, &other)[0], foreign);
  // The other engine's paint frees nothing of this one.
  Paint({}, &other);
  EXPECT_EQ(ObjectsOf(page, &doc.engine).size(), 1u);
  EXPECT_TRUE(ObjectsOf(page, &other).empty());
}

TEST_F(Markers, DraggedHandleStaysPressedAcrossParagraphs) {
  TZqVirtPageImageLineRef secondLine;
  ASSERT_TRUE(page->GetLine(1, secondLine));
  Caret(par, 3);
  Paint({zqpInteractiveCursor});
  TZqDynamicObject* first = OfType(page, &doc.engine, zqObjCPPos);
  ASSERT_NE(first, nullptr);
  doc.engine._HoverDynamicObject = doc.engine._HoverDynamicObjectPressed = first;
  // The caret is dragged into the next paragraph: a new marker there
  // becomes the pressed and hovered one, and the old one goes.
  Caret(second, 2);
  Paint({zqpInteractiveCursor});
  TZqDynamicObject* moved = OfType(page, &doc.engine, zqObjCPPos);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->Par, second);
  EXPECT_EQ(moved->Y, secondLine.Y);
  EXPECT_EQ(doc.engine._HoverDynamicObjectPressed, moved);
  EXPECT_EQ(doc.engine._HoverDynamicObject, moved);
  EXPECT_EQ(ObjectsOf(page, &doc.engine).size(), 1u);
  // A pressed selection handle does not take over the caret marker.
  doc.engine._HoverDynamicObject = nullptr;
  OfType(page, &doc.engine, zqObjCPPos)->ObjType = zqObjSelEnd;
  doc.engine._HoverDynamicObjectPressed = OfType(page, &doc.engine, zqObjSelEnd);
  Caret(par, 1);
  Paint({zqpInteractiveCursor});
  EXPECT_EQ(doc.engine._HoverDynamicObject, nullptr);
  // Freed with the page, the pressed object leaves the engine too.
  doc.engine._HoverDynamicObjectPressed = OfType(page, &doc.engine, zqObjCPPos);
  ASSERT_NE(doc.engine._HoverDynamicObjectPressed, nullptr);
  page->FreeDynamicObject(nullptr, false, true);
  EXPECT_EQ(doc.engine._HoverDynamicObjectPressed, nullptr);
}

TEST_F(Markers, PaintedBelowTheLineOnlyWithTheOption) {
  Caret(par, 0);
  const auto bluish = [](const TBitmap& b) {
    int32_t n = 0;
    for (int32_t y = 0; y < b.Height(); ++y) {
      for (int32_t x = 0; x < b.Width(); ++x) {
        const TColor c = PpAt(b, x, y);
        n += PpChannelDiff(c, 0xFF9900) < 40 ? 1 : 0;
      }
    }
    return n;
  };
  Paint({});
  EXPECT_EQ(bluish(*painted), 0);
  Paint({zqpInteractiveCursor});
  EXPECT_GT(bluish(*painted), 50);
}

// ============================================================ row buttons

// An edit link whose state shows the buttons.
class TestEditLink : public TCustomParagraphObj, public IZqEditLinkCheck {
public:
  TestEditLink() : TCustomParagraphObj(kEditLinkType) {}
  int32_t GetState() override { return State; }
  int32_t State = 0;
};

// A one-row table whose cells come from a template cell with an edit
// link; the row is a header row.
class RowButtons : public ::testing::Test {
public:
  void SetUp() override {
    TParagraph* intro = doc.Add(u"Intro");
    table = TParagraph::CreateTable(intro);
    std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
    for (int c = 0; c < 2; ++c) style->InputCell()->Insert(0, u"Name", 0);
    row = table->EndRow(std::move(style));
    cell = row->ChildPar();
    link = new TestEditLink;
    templ.ParagraphObjAdd(link);
    cell->SetSourceTemplate(&templ);
    row->prop.Include(paprIsHeader);
    doc.pars = {cell};
    page = doc.LayOut();
    ASSERT_TRUE(cell->prop.Contains(paprIsTable));
    line.Par = cell;
    line.x = 100;
    line.Y = 300;
    line.w = 1000;
    line.h = 200;
  }
  void TearDown() override { cell->SetSourceTemplate(nullptr); }
  std::vector<TZqDynamicObject*> Prepare() {
    page->FreeDynamicObject(nullptr, false, true);
    doc.engine.PrepareDynamicObjects(page, line, {});
    return ObjectsOf(page, &doc.engine);
  }

  HandLaidDoc doc;
  TParagraph templ{doc.body};
  TParagraph* table = nullptr;
  TParagraph* row = nullptr;
  TParagraph* cell = nullptr;
  TestEditLink* link = nullptr;
  TZqVirtPage* page = nullptr;
  TZqVirtPageImageLineRef line;
};

TEST_F(RowButtons, LineUpLeftwardsFromTheRightEdge) {
  struct Button {
    TZqDynmicObjectType type;
    TZqDynmicObjectPaintType paint;
  };
  const struct {
    const char* name;
    int32_t state;
    std::vector<Button> buttons;
  } cases[] = {
      {"sort", 1, {{zqObjSort, zqObjArrowDown}}},
      {"sort reversed", 3, {{zqObjSort, zqObjArrowUp}}},
      {"all three",
       1 | 4 | 8,
       {{zqObjSort, zqObjArrowDown}, {zqObjFilter, zqObjDrawFilter}, {zqObjGroup, zqObjDrawAddGroup}}},
      {"filter alone", 4, {{zqObjFilter, zqObjDrawFilter}}},
      {"group and reversed sort", 2 | 1 | 8, {{zqObjSort, zqObjArrowUp}, {zqObjGroup, zqObjDrawAddGroup}}},
      {"none", 0, {}},
  };
  // s = min(h, w / 2) = 200 and m = 600 / 40 = 15: each button is 170
  // wide and 100 high, a quarter of s below the line's top; the first
  // ends 3 m left of the line's right end, the next starts where it ends.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link->State = c.state;
    const std::vector<TZqDynamicObject*> got = Prepare();
    ASSERT_EQ(got.size(), c.buttons.size());
    int32_t right = line.x + line.w - 45;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i]->ObjType, c.buttons[i].type);
      EXPECT_EQ(got[i]->PaintType, c.buttons[i].paint);
      EXPECT_EQ(got[i]->Par, cell);
      EXPECT_EQ(got[i]->X1, right);
      EXPECT_EQ(got[i]->X, right - 170);
      EXPECT_EQ(got[i]->Y, 350);
      EXPECT_EQ(got[i]->Y1, 450);
      EXPECT_EQ(got[i]->HotR.left, got[i]->X);
      EXPECT_EQ(got[i]->HotR.right, got[i]->X1);
      EXPECT_EQ(got[i]->HotR.top, line.Y);
      EXPECT_EQ(got[i]->HotR.bottom, line.Y + line.h);
      right = got[i]->X + 1;
    }
  }
}

TEST_F(RowButtons, OnlyOnTheFirstLineOfAHeaderCell) {
  link->State = 1;
  ASSERT_EQ(Prepare().size(), 1u);
  const struct {
    const char* name;
    std::function<void()> change;
    std::function<void()> undo;
  } cases[] = {
      {"labels-only line", [&] { line.lineflags = ZqLineOnlyLabels; }, [&] { line.lineflags = 0; }},
      {"indented cell", [&] { cell->ASet(ZqAT_CELLFlags, 4); }, [&] { cell->ADel(ZqAT_CELLFlags); }},
      {"group row", [&] { row->ASet(ZqAT_GROUPLEVEL, 1); }, [&] { row->ADel(ZqAT_GROUPLEVEL); }},
      {"data row", [&] { row->prop.Exclude(paprIsHeader); }, [&] { row->prop.Include(paprIsHeader); }},
      {"no edit link", [&] { cell->SetSourceTemplate(nullptr); },
       [&] { cell->SetSourceTemplate(&templ); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_TRUE(Prepare().empty());
    c.undo();
    EXPECT_EQ(Prepare().size(), 1u);
  }
  // A row made from a header template row counts as a header row.
  TParagraph headerTemplate{doc.body};
  headerTemplate.prop.Include(paprIsHeader);
  row->prop.Exclude(paprIsHeader);
  row->SetSourceTemplate(&headerTemplate);
  EXPECT_EQ(Prepare().size(), 1u);
  row->SetSourceTemplate(nullptr);
}

// ====================================================== drawing, hitting

// Objects drawn 1:1 into a bitmap: 96 units an inch, so a stroke of 1/40
// inch is 2 pixels.
class Drawing : public ::testing::Test {
public:
  void SetUp() override {
    doc.engine.FCurrentXPixelsPerInch = 96;
    page = std::make_unique<TZqVirtPage>(doc.body);
  }
  void Print(int32_t offx = 0, int32_t offy = 0) {
    bmp = PpBitmap(100, 100);
    doc.engine.PrintDynamicObjects(offx, offy, &bmp->Canvas(), page.get(), {});
  }
  bool Ink(int32_t x, int32_t y) const { return PpAt(*bmp, x, y) != clWhite; }

  HandLaidDoc doc;
  std::unique_ptr<TZqVirtPage> page;
  std::unique_ptr<TBitmap> bmp;
};

TEST_F(Drawing, ShapesOfThePaintTypes) {
  struct Point {
    int32_t x, y;
    bool ink;
  };
  // Box (20, 20) to (60, 60); corners, middles and centre.
  const struct {
    const char* name;
    TZqDynmicObjectPaintType type;
    std::vector<Point> points;
  } cases[] = {
      {"arrow down", zqObjArrowDown, {{21, 21, true}, {40, 59, true}, {21, 58, false}, {40, 22, false}}},
      {"arrow up", zqObjArrowUp, {{21, 59, true}, {40, 21, true}, {21, 22, false}, {40, 58, false}}},
      {"arrow left", zqObjArrowLeft, {{21, 21, true}, {59, 40, true}, {21, 59, true}, {58, 22, false}}},
      {"arrow right", zqObjArrowRight, {{59, 21, true}, {21, 40, true}, {59, 59, true}, {22, 22, false}}},
      {"filter", zqObjDrawFilter, {{40, 59, true}, {40, 40, true}, {40, 50, false}, {21, 58, false}}},
      {"add group", zqObjDrawAddGroup, {{40, 40, true}, {21, 21, true}, {58, 22, false}}},
      {"delete group", zqObjDrawDelGroup, {{40, 40, false}, {21, 21, false}}},
      {"rectangle", zqObjRectangle, {{20, 40, true}, {40, 20, true}, {40, 30, true}, {30, 45, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page->FreeDynamicObject(nullptr, false, true);
    AddObject(page.get(), &doc.engine, c.type, {20, 20, 60, 60}, clBlack, 20);
    Print();
    for (const Point& p : c.points) EXPECT_EQ(Ink(p.x, p.y), p.ink) << p.x << "," << p.y;
  }
  // The offsets shift the drawing.
  page->FreeDynamicObject(nullptr, false, true);
  AddObject(page.get(), &doc.engine, zqObjDrawAddGroup, {20, 20, 60, 60}, clBlack);
  Print(10, 5);
  EXPECT_TRUE(Ink(50, 45));
  EXPECT_FALSE(Ink(40, 40));
}

TEST_F(Drawing, HoveredMarkerIsLighterAndInvertedFirstWhenPressed) {
  // A marker 20 wide with its 20-high knob at the bottom of the box.
  const TColor base = 0xFF9900;
  TZqDynamicObject* marker =
      AddObject(page.get(), &doc.engine, zqObjDragMarker, {10, 10, 30, 70}, base, 20);
  const struct {
    const char* name;
    bool hover, pressed;
    TColor fill;
  } cases[] = {
      {"plain", false, false, base},
      {"pressed elsewhere", false, true, base},
      {"hovered", true, false, LightenColor(base, 60)},
      {"hovered and pressed", true, true, LightenColor(base ^ 0xFFFFFF, 60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc.engine._HoverDynamicObject = c.hover ? marker : nullptr;
    doc.engine._HoverDynamicObjectPressed = c.pressed ? marker : nullptr;
    Print();
    EXPECT_EQ(PpAt(*bmp, 16, 62), c.fill);  // the knob
    EXPECT_EQ(PpAt(*bmp, 20, 30), c.fill);  // the stem
    EXPECT_EQ(PpAt(*bmp, 20, 5), clWhite);
  }
  doc.engine._HoverDynamicObject = doc.engine._HoverDynamicObjectPressed = nullptr;
}

TEST_F(Drawing, OnlyOwnAndSharedObjectsAreDrawnAndHit) {
  TZqRTFEnginePaint other(nullptr);
  AddObject(page.get(), &other, zqObjDrawAddGroup, {0, 0, 40, 40}, clBlack);
  TZqDynamicObject* shared = AddObject(page.get(), nullptr, zqObjDrawAddGroup, {50, 50, 90, 90}, clBlack);
  TZqDynamicObject* own = AddObject(page.get(), &doc.engine, zqObjDrawAddGroup, {10, 10, 30, 30}, clBlack);
  Print();
  EXPECT_TRUE(Ink(70, 70));
  EXPECT_TRUE(Ink(20, 20));
  EXPECT_FALSE(Ink(35, 35));
  const struct {
    int32_t x, y;
    TZqDynamicObject* hit;
  } cases[] = {
      {10, 20, own},   {30, 20, own},  // left and right edges
      {20, 10, nullptr}, {20, 30, nullptr},  // top and bottom edges
      {9, 20, nullptr},  {31, 20, nullptr}, {20, 11, own}, {20, 29, own},
      {35, 35, nullptr},  // only the other engine's object
      {70, 70, shared},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(doc.engine.FindDynamicObject(c.x, c.y, page.get()), c.hit) << c.x << "," << c.y;
  }
  EXPECT_EQ(doc.engine.FindDynamicObject(20, 20, nullptr), nullptr);
}

TEST_F(Drawing, PaintHookReplacesTheDrawing) {
  TZqRTFEnginePaint other(nullptr);
  TZqDynamicObject* own = AddObject(page.get(), &doc.engine, zqObjDrawAddGroup, {10, 10, 30, 30}, clBlack);
  AddObject(page.get(), &other, zqObjDrawAddGroup, {10, 10, 30, 30}, clBlack);
  TZqDynamicObject* shared = AddObject(page.get(), nullptr, zqObjDrawAddGroup, {50, 50, 90, 90}, clBlack);
  std::vector<TZqDynamicObject*> seen;
  DynamicObjectPaintHook = [&](HDC dc, int32_t offx, int32_t offy, TZqDynamicObject* obj) {
    EXPECT_EQ(dc, bmp->Canvas().Handle());
    EXPECT_EQ(offx, 3);
    EXPECT_EQ(offy, 4);
    seen.push_back(obj);
  };
  Print(3, 4);
  DynamicObjectPaintHook = nullptr;
  EXPECT_EQ(seen, (std::vector<TZqDynamicObject*>{own, shared}));
  EXPECT_EQ(PpInk(*bmp), 0);
}

}  // namespace
