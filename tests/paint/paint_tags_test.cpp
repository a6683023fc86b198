// Report band labels (the default raised box and the document's band
// painter) and the structure records of pages painted for the PDF export:
// tables, rows and cells once per tagging run, elements on every page, and
// the run shared by every engine on one document.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "source/model/ZqMetaCommands.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/paint/ZqPagePainter.h"
#include "tests/paint/page_painter_support.h"

namespace {

using namespace page_painter_test;

// ============================================================ band labels

// A painter over a 400 x 200 bitmap whose units are its pixels; one
// screen pixel is two units (192 against 96 pixels an inch).
class BandLabels : public ::testing::Test {
public:
  void SetUp() override {
    doc.engine.FCurrentXPixelsPerInch = 192;
    page = std::make_unique<TZqVirtPage>(doc.body);
    page->FWidth = 400;
    page->FXPixelsPerInch = 1440;
    page->FMarginLeft = 100;
    painter.DestCanvas = &bmp->Canvas();
    painter.DC = bmp->Canvas().Handle();
    painter.ScreenRes = 96;
    painter.rtfpage = page.get();
    painter.X = 10;
    painter.pw = 300;
    painter.Line.x = 20;
    painter.Line.Y = 20;
    painter.Line.w = 200;
    painter.Line.h = 40;
  }
  // A band paragraph below depth ancestors.
  TParagraph* Band(TZqParagraphType type, int depth) {
    TParagraph* par = doc.body->FirstPar();
    for (int i = 0; i < depth; ++i) par = par->AppendChild(nullptr);
    par->SetParagraphType(type);
    return par;
  }

  HandLaidDoc doc;
  std::unique_ptr<TBitmap> bmp = PpBitmap(400, 200);
  std::unique_ptr<TZqVirtPage> page;
  TZqPagePainter painter{doc.engine};
};

TEST_F(BandLabels, DefaultBoxPlaceColourAndRaisedEdges) {
  struct Case {
    const char* name;
    TZqParagraphType type;
    int depth;
    bool deskNoMargins;
    int32_t left, right;
    TColor fill;
  };
  const TColor green = static_cast<TColor>(RGB(118, 218, 131));
  // Two units a screen pixel: groups indent 32 units a level on both
  // sides and 32 more on the right; the limit on the desk without
  // x margins is margin + 4 - 72 twips at 1440 = 32.
  const Case cases[] = {
      {"top group", zqIsReportGroup, 0, false, 10, 278, green},
      {"group two deep", zqIsReportGroup, 2, false, 74, 214, green},
      {"data band", zqIsReportDataBand, 1, false, 20, 220, clBtnFace},
      {"header band at the desk limit", zqIsReportHeaderBand, 0, true, 32, 220, clBtnFace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bmp = PpBitmap(400, 200);
    painter.DestCanvas = &bmp->Canvas();
    painter.DC = bmp->Canvas().Handle();
    painter.OnDesk = c.deskNoMargins;
    painter.PaintPageMode = {};
    if (c.deskNoMargins) painter.PaintPageMode.Include(zqNoXMargins);
    ZqPaintSteps::PaintBandLabel(painter, Band(c.type, c.depth));
    const int32_t top = 22, bottom = 56;  // Y + 1 unit, Y + h - 2 units
    const int32_t mid = (top + bottom) / 2;
    EXPECT_EQ(PpAt(*bmp, c.left + 2, mid), ColorToRGB(c.fill));
    EXPECT_EQ(PpAt(*bmp, c.right - 2, mid), ColorToRGB(c.fill));
    EXPECT_EQ(PpAt(*bmp, c.left - 2, mid), clWhite);
    EXPECT_EQ(PpAt(*bmp, c.right + 2, mid), clWhite);
    EXPECT_EQ(PpAt(*bmp, (c.left + c.right) / 2, top - 2), clWhite);
    EXPECT_EQ(PpAt(*bmp, (c.left + c.right) / 2, bottom + 2), clWhite);
    // Light left and top edges, dark right and bottom ones.
    EXPECT_EQ(PpAt(*bmp, c.left, mid), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PpAt(*bmp, (c.left + c.right) / 2, top), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PpAt(*bmp, c.right, mid), clBlack);
    EXPECT_EQ(PpAt(*bmp, (c.left + c.right) / 2, bottom), clBlack);
  }
}

TEST_F(BandLabels, DocumentBandPainterGetsModeRectangleAndAlignment) {
  struct Call {
    TParagraph* par;
    RECT r;
    TZqPaintBandMode mode;
    UINT align;
    uint64_t modes;
  };
  std::vector<Call> calls;
  doc.data->InternalPaintBand = [&](TZqRTFDataCollectionBase*, TZqRTFEngineBasis* engine,
                                    TCanvas* canvas, TParagraph* par, RECT& r,
                                    TZqPaintBandMode mode, uint64_t modes) {
    EXPECT_EQ(engine, &doc.engine);
    EXPECT_EQ(canvas, painter.DestCanvas);
    calls.push_back({par, r, mode, GetTextAlign(painter.DC), modes});
  };
  painter.PaintMode = {zqpShowSelection};
  struct Case {
    const char* name;
    TZqParagraphType type;
    bool collapsed;
    uint32_t flags;
    TZqPaintBandMode mode;
    RECT r;
  };
  // Groups span from the limit (1) to the page width less 2 units.
  const Case cases[] = {
      {"data band", zqIsReportDataBand, false, 0, zqBandNormal, {20, 21, 220, 56}},
      {"band end", zqIsReportFooterBand, false, 0x20000, zqBandEnd, {20, 21, 220, 56}},
      {"collapsed group", zqIsReportGroup, true, 0, zqBandClosed, {1, 21, 396, 56}},
      {"collapsed group at its end", zqIsReportGroup, true, 0x20000, zqBandEnd, {1, 21, 396, 56}},
      {"open group", zqIsReportGroup, false, 0, zqBandNormal, {1, 21, 396, 56}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    TParagraph* par = Band(c.type, 1);
    if (c.collapsed) par->prop.Include(paprIsCollapsed);
    painter.Line.lineflags = c.flags;
    SetTextAlign(painter.DC, TA_BASELINE);
    ZqPaintSteps::PaintBandLabel(painter, par);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].par, par);
    EXPECT_EQ(calls[0].mode, c.mode);
    EXPECT_EQ(calls[0].r.left, c.r.left);
    EXPECT_EQ(calls[0].r.top, c.r.top);
    EXPECT_EQ(calls[0].r.right, c.r.right);
    EXPECT_EQ(calls[0].r.bottom, c.r.bottom);
    EXPECT_EQ(calls[0].align, static_cast<UINT>(TA_LEFT));
    EXPECT_EQ(calls[0].modes, painter.PaintMode.ToMask());
    EXPECT_EQ(GetTextAlign(painter.DC), static_cast<UINT>(TA_BASELINE));
  }
  // The document paints the label: no default box.
  EXPECT_EQ(PpAt(*bmp, 100, 40), clWhite);
}

TEST_F(BandLabels, BrushComesBackAfterTheLabelAndAfterAFailingBandPainter) {
  TCanvas& canvas = bmp->Canvas();
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "failing band painter" : "default box");
    if (failing) {
      doc.data->InternalPaintBand = [&](TZqRTFDataCollectionBase*, TZqRTFEngineBasis*, TCanvas* c,
                                        TParagraph*, RECT&, TZqPaintBandMode, uint64_t) {
        c->Brush().SetColor(clBlue);
        c->Brush().SetStyle(bsSolid);
        throw std::runtime_error("band painter failed");
      };
    }
    canvas.Brush().SetColor(clRed);
    canvas.Brush().SetStyle(bsClear);
    EXPECT_NO_THROW(ZqPaintSteps::PaintBandLabel(painter, Band(zqIsReportDataBand, 0)));
    EXPECT_EQ(canvas.Brush().Color(), clRed);
    EXPECT_EQ(canvas.Brush().Style(), bsClear);
  }
}

// ======================================================== structure tags

struct Tag {
  int32_t command;
  int32_t id;
  int32_t parent;
  int32_t level;
  std::string name;
  std::string text;
};

int32_t Get32(const std::string& d, size_t at) {
  int32_t v = 0;
  if (d.size() >= at + 4) std::memcpy(&v, d.data() + at, 4);
  return v;
}

// The structure records of a recording (3013 to 3015) and the version
// record 606; text output shows as command 0.
std::vector<Tag> TagsOf(const std::vector<PpRecord>& records) {
  std::vector<Tag> tags;
  for (const PpRecord& r : records) {
    if (r.type == EMR_EXTTEXTOUTW) tags.push_back(Tag{0, 0, 0, 0, "", ""});
    if (r.type != EMR_GDICOMMENT) continue;
    const TZqMetaRecord c = r.Comment();
    if (c.kind != TZqMetaRecord::Command) continue;
    Tag t{c.command, 0, 0, 0, "", ""};
    if (c.command >= 3013 && c.command <= 3015 && c.data.size() >= 32) {
      t.id = Get32(c.data, 0);
      t.parent = Get32(c.data, 4);
      t.level = Get32(c.data, 8);
      if (c.data.size() >= 32) t.name = std::string(c.data.c_str() + 16);
      if (c.data.size() > 32) t.text = c.data.substr(32);
    }
    if (c.command == 606 || (c.command >= 3013 && c.command <= 3015)) tags.push_back(t);
  }
  return tags;
}

std::vector<int32_t> Commands(const std::vector<Tag>& tags) {
  std::vector<int32_t> out;
  for (const Tag& t : tags) out.push_back(t.command);
  return out;
}

int32_t Id(const TParagraph* par) { return static_cast<int32_t>(TParagraph::IDPTR(par)); }

// A paragraph, then a 2 x 2 table laid by hand over two pages: the first
// row and the first cell of the second row on page 1, the last cell on
// page 2.
class TableTags : public ::testing::Test {
public:
  void SetUp() override {
    intro = doc.Add(u"Intro");
    table = TParagraph::CreateTable(intro);
    TParagraph* last = nullptr;
    for (int r = 0; r < 2; ++r) {
      std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
      style->SetLastRow(last);
      for (int c = 0; c < 2; ++c) style->InputCell()->Insert(0, u"cell", 0);
      last = table->EndRow(std::move(style));
    }
    doc.pars = {intro, Cell(0, 0), Cell(0, 1), Cell(1, 0)};
    doc.LayOut();
    doc.pars = {Cell(1, 1)};
    doc.LayOut();
    doc.engine._PaintPages.back().RTFPageNr = 2;
  }
  TParagraph* Row(int r) {
    TParagraph* row = table->ChildPar();
    for (int i = 0; i < r; ++i) row = row->NextPar();
    return row;
  }
  TParagraph* Cell(int r, int c) {
    TParagraph* cell = Row(r)->ChildPar();
    for (int i = 0; i < c; ++i) cell = cell->NextPar();
    return cell;
  }
  std::vector<Tag> Paint(TZqRTFEnginePaint& engine, int page) {
    return TagsOf(PpRecordsOf([&](TCanvas& c) {
      engine.PaintRTFPage(page, 0, 0, 0, 0, &c, {zqpInPaintForVesk}, 96, 96, -1, -1, {}, nullptr);
    }));
  }

  HandLaidDoc doc;
  TParagraph* intro = nullptr;
  TParagraph* table = nullptr;
};

TEST_F(TableTags, RunZeroWritesOnlyTheVersion) {
  EXPECT_EQ(doc.engine._VESKParRun(), 0);
  for (int page : {0, 1}) {
    const std::vector<Tag> tags = Paint(doc.engine, page);
    std::vector<int32_t> commands;
    for (const Tag& t : tags) {
      if (t.command != 0) commands.push_back(t.command);
    }
    EXPECT_EQ(commands, std::vector<int32_t>{606});
  }
}

TEST_F(TableTags, TableRowsAndCellsOncePerRunElementsOnEveryPage) {
  doc.engine.Set_VESKParRun(1);
  const std::vector<Tag> first = Paint(doc.engine, 0);
  const std::vector<Tag> second = Paint(doc.engine, 1);
  // Page 1: the paragraph, then the table, its first row with both cells,
  // and the second row with its first cell.
  EXPECT_EQ(Commands(first), (std::vector<int32_t>{606, 3014, 0,                  //
                                                   3015, 3013, 3013, 3013, 3014, 0,  //
                                                   3015, 3013, 3014, 0,              //
                                                   3015, 3013, 3013, 3014, 0, 3015}));
  struct Want {
    size_t index;
    const char* name;
    int32_t id, parent, level;
  };
  const Want want1[] = {
      {1, "P", Id(intro), 0, 8},
      {4, "Table", Id(table), Id(table->ParentPar()), 0},
      {5, "TR", Id(Row(0)), Id(table), 0},
      {6, "TD", Id(Cell(0, 0)), Id(Row(0)), 0},
      {7, "TD", Id(Cell(0, 0)), 0, 8},
      {10, "TD", Id(Cell(0, 1)), Id(Row(0)), 0},
      {11, "TD", Id(Cell(0, 1)), 0, 8},
      {14, "TR", Id(Row(1)), Id(table), 0},
      {15, "TD", Id(Cell(1, 0)), Id(Row(1)), 0},
      {16, "TD", Id(Cell(1, 0)), 0, 8},
  };
  ASSERT_EQ(first.size(), 19u);
  for (const Want& w : want1) {
    SCOPED_TRACE(w.index);
    EXPECT_EQ(first[w.index].name, w.name);
    EXPECT_EQ(first[w.index].id, w.id);
    EXPECT_EQ(first[w.index].parent, w.parent);
    EXPECT_EQ(first[w.index].level, w.level);
    EXPECT_EQ(first[w.index].text, "");  // style 0
  }
  // Page 2: no table or row record again, only the last cell's.
  EXPECT_EQ(Commands(second), (std::vector<int32_t>{606, 3013, 3014, 0, 3015}));
  ASSERT_EQ(second.size(), 5u);
  EXPECT_EQ(second[1].name, "TD");
  EXPECT_EQ(second[1].id, Id(Cell(1, 1)));
  EXPECT_EQ(second[1].parent, Id(Row(1)));
  EXPECT_EQ(second[2].id, Id(Cell(1, 1)));

  // Painting again in the same run tags no table part again; a new run
  // does.
  const std::vector<Tag> again = Paint(doc.engine, 0);
  for (const Tag& t : again) EXPECT_NE(t.command, 3013);
  doc.engine.Set_VESKParRun(2);
  EXPECT_EQ(Commands(Paint(doc.engine, 0)), Commands(first));
  EXPECT_EQ(Commands(Paint(doc.engine, 1)), Commands(second));
}

TEST_F(TableTags, RunIsTheDocumentsForEveryEngineOnIt) {
  TZqRTFEnginePaint other{nullptr};
  other.SetRTFDataOrProps(doc.data, nullptr);
  other.FDisplayedText = doc.body;
  other._PaintPages = doc.engine._PaintPages;

  doc.data->ZqPDFRun = 4;
  EXPECT_EQ(doc.engine._VESKParRun(), 4);
  EXPECT_EQ(other._VESKParRun(), 4);
  // The table is tagged once in the run, whichever engine paints it.
  int32_t tables = 0;
  for (const Tag& t : Paint(other, 0)) tables += t.name == "Table" ? 1 : 0;
  for (const Tag& t : Paint(doc.engine, 0)) tables += t.name == "Table" ? 1 : 0;
  EXPECT_EQ(tables, 1);

  // One engine switching the tags off switches them off for the other.
  other.Set_VESKParRun(-3);
  EXPECT_EQ(doc.data->ZqPDFRun, 0u);
  EXPECT_EQ(doc.engine._VESKParRun(), 0);
  for (const Tag& t : Paint(doc.engine, 0)) EXPECT_TRUE(t.command == 606 || t.command == 0);
}

TEST_F(TableTags, TaggedPageRendersInTheConverter) {
  doc.engine.Set_VESKParRun(1);
  ASSERT_TRUE(PpHaveSvgConverter()) << "emf2svg-conv is needed (scripts/install-deps.sh)";
  const std::string content = PpPageAsSvg(doc, {zqpInPaintForVesk}, "zq_paint_tags");
  EXPECT_NE(content.find("Intro"), std::string::npos);
  EXPECT_NE(content.find("cell"), std::string::npos);
  // The page was tagged: the table is marked for this run.
  EXPECT_EQ(table->_RunID, 1);
}

TEST(StructureTags, NoDocumentMeansNoRun) {
  TZqRTFEnginePaint engine{nullptr};
  if (!engine.HasData()) {
    EXPECT_EQ(engine._VESKParRun(), 0);
  }
}

TEST(StructureTags, ElementTextNamesAPositiveStyle) {
  HandLaidDoc doc;
  TParagraph* styled = doc.Add(u"Styled paragraph");
  doc.Add(u"Plain");
  styled->ASetBaseStyle(3);
  doc.LayOut();
  doc.engine.Set_VESKParRun(1);
  std::vector<std::string> texts;
  for (const Tag& t : TagsOf(PpRecordsOf([&](TCanvas& c) {
         doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {zqpInPaintForVesk}, 96, 96, -1, -1, {},
                                 nullptr);
       }))) {
    if (t.command == 3014) texts.push_back(t.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"/StyNo 3;", ""}));
}

TEST(StructureTags, TwoLinesOfOneParagraphOpenOneElement) {
  HandLaidDoc doc;
  doc.Add(u"A paragraph long enough that the narrow page breaks it into lines");
  doc.LayOut();
  ASSERT_GE(doc.pars[0]->Lines.size(), 2u);
  doc.engine.Set_VESKParRun(1);
  const std::vector<Tag> tags = TagsOf(PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, {zqpInPaintForVesk}, 96, 96, -1, -1, {}, nullptr);
  }));
  int32_t opened = 0, closed = 0;
  for (const Tag& t : tags) {
    opened += t.command == 3014 ? 1 : 0;
    closed += t.command == 3015 ? 1 : 0;
  }
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(tags.front().command, 606);
  EXPECT_EQ(tags[1].command, 3014);
  EXPECT_EQ(tags.back().command, 3015);
}

}  // namespace
