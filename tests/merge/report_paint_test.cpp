// Band marks of a report template painted by the page painter through the
// merge's band painter, into a bitmap and into a recorded metafile: the
// kinds' colours, the group triangles by depth, the page-selection and
// condition icons, the template check box, and the labels as text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/emf_format.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/dib.h"
#include "platform/graphics/png_codec.h"
#include "platform/rtl/utf.h"
#include "source/merge/ZqRTEReport.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/merge/merge_test_support.h"

namespace {

using merge_test::U8;

// PaintPage cuts its bitmap off at this many layout pixels, and Count clips to the bitmap, so a
// mark laid out below this row would count as absent. A longer template needs a larger value here.
constexpr int32_t kPaintedHeight = 4000;

// The region of one painted band line, in bitmap pixels.
struct Region {
  // Right and bottom are exclusive, as Count's loops use them. The default is an empty region, in
  // which Count finds 0 pixels.
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// A test first appends its marks, then calls Layout, then PaintPage, and then measures with LineOf
// and Count. LineOf reads the page that PaintPage stored, so before the first painting it gives
// empty regions.
class ReportPaint : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(
        editor_test::ShowLoaded(editor, editor_test::Paragraphs({"Letter text"}), 700, 500));
    merge.SetSource(Doc());
    ASSERT_TRUE(Doc()->PaintBandHandled()) << "the merge paints the template's bands";
    // Label text in a colour no icon or fill uses.
    merge.Bands()->GroupFontColor = 0x800000;
    merge.Bands()->DataFontColor = 0x800000;
    merge.Bands()->HeaderFontColor = 0x800000;
    merge.Bands()->FooterFontColor = 0x800000;
  }
  TZqRTFDataCollection* Doc() { return dynamic_cast<TZqRTFDataCollection*>(editor.RTFData()); }
  TZqRTFDataBlock* Body() { return Doc()->Body(); }
  // The paragraph becomes the last child of parent, so the order of calls in a test is the order
  // of the marks in the template.
  static TParagraph* Mark(TParagraph* parent, TZqParagraphType type) {
    TParagraph* p = parent->AppendChild(nullptr);
    p->SetParagraphType(type);
    return p;
  }
  static TParagraph* Text(TParagraph* parent, const std::u16string& text) {
    TParagraph* p = parent->AppendChild(nullptr);
    p->Insert(0, text, 0);
    return p;
  }
  TParagraph* TopMark(TZqParagraphType type) {
    TParagraph* p = Body()->AppendNewPar(true, type);
    return p;
  }
  // The cursor goes to the first paragraph before the reformat. A test that needs the cursor
  // elsewhere has to move it after this call.
  void Layout() {
    TParagraph* first = Body()->FirstPar();
    Doc()->Cursor()->MoveTo(first, 0);
    editor.ReformatAll(false, false);
    editor_test::Pump();
  }

  int32_t LayoutRes() { return Doc()->RTFProps()->XPixelsPerInch(); }

  // Page 0 painted at the layout resolution (one device pixel per layout
  // pixel).
  std::unique_ptr<TBitmap> PaintPage(bool onDesk) {
    TZqRTFEnginePaint* engine = editor.Memo();
    TZqRTFEnginePaintPages page;
    TZqVirtPage* rtfpage = nullptr;
    EXPECT_TRUE(engine->GetPaintPage(0, page, rtfpage));
    // Kept for LineOf. The pointer belongs to the engine's page, and the fixture does not free it.
    FPage = rtfpage;
    const int32_t res = LayoutRes();
    // Width and height are taken in layout pixels and the page is painted at the layout
    // resolution, so the line coordinates from GetLine index the bitmap without scaling.
    const int32_t w = rtfpage->FWidth;
    const int32_t h = rtfpage->FHeight;
    // Only the top of the page, where the template is.
    auto image = std::make_unique<TBitmap>(w, std::min(h, kPaintedHeight), pf32bit);
    // White ground first, so that a pixel the painter leaves alone has a known colour.
    image->Canvas().Brush().SetStyle(bsSolid);
    image->Canvas().Brush().SetColor(clWhite);
    image->Canvas().FillRect(RECT{0, 0, w, image->Height()});
    // The full height h is passed even when the bitmap is shorter. Passing the cut height would
    // change the scale and move the lines away from their layout coordinates.
    engine->PaintRTFPage(0, 0, 0, w, h, &image->Canvas(), Modes(onDesk), res, res, -1, -1,
                         page.Modes, nullptr);
    return image;
  }
  TZqPaintModes Modes(bool onDesk) {
    TZqPaintModes modes;
    if (onDesk) modes.Include(zqpInPaintDesktop);
    return modes;
  }

  // The first line of par on page 0.
  Region LineOf(TParagraph* par, bool last = false) {
    // Goes through the page's lines until GetLine returns false. With last set the loop runs on
    // and the final match wins. A paragraph without a line on the page leaves the region empty.
    Region found;
    TZqVirtPageImageLineRef ref;
    for (int32_t i = 0; FPage != nullptr && FPage->GetLine(i, ref); ++i) {
      if (ref.Par != par) continue;
      found = Region{ref.x, ref.Y, ref.x + ref.w, ref.Y + ref.h};
      if (!last) break;
    }
    return found;
  }

  // Compares for the exact colour, so blended edge pixels do not count. The region is clipped to
  // the bitmap first and may reach beyond it.
  static int32_t Count(const TBitmap& b, const Region& r, TColor color) {
    int32_t n = 0;
    for (int32_t y = std::max(0, r.top); y < std::min(b.Height(), r.bottom); ++y) {
      const uint32_t* row = b.PixelRow(y);
      for (int32_t x = std::max(0, r.left); x < std::min(b.Width(), r.right); ++x) {
        n += PixelToColor(row[x]) == color ? 1 : 0;
      }
    }
    return n;
  }

  static void Save(const TBitmap& b, const std::string& name, Region r) {
    TBitmap crop(r.right - r.left, r.bottom - r.top, pf32bit);
    for (int y = 0; y < crop.Height(); ++y)
      for (int x = 0; x < crop.Width(); ++x)
        crop.PixelRow(y)[x] = b.PixelRow(y + r.top)[x + r.left];
    TPNGImage png;
    png.Assign(crop);
    png.SaveToFile(Utf8Decode("/tmp/" + name));
  }

  // Declared before merge and so destroyed after it: the document in the editor outlives the merge
  // that has it as its source.
  TZqCustomRtfEdit editor{nullptr};
  TZqSuperMerge merge{nullptr};
  TZqVirtPage* FPage = nullptr;
};

// The template of the tests: a top-level header band, a group with a
// header, a data and a footer band, groups nested five deep below it, and
// a section group.
struct Template {
  TParagraph* header = nullptr;
  TParagraph* group = nullptr;
  TParagraph* groupHeader = nullptr;
  TParagraph* data = nullptr;
  TParagraph* footer = nullptr;
  // nested[0] is the same paragraph as group, so loops over the depths can start at 0.
  TParagraph* nested[6] = {};  // nested[d]: the group at depth d
  TParagraph* section = nullptr;
};

// The picture is a row of cells, each cellW wide, and the top left pixel of a cell serves as the
// icon's identifying colour. With cellW 13, index 3 reads the pixel at x = 39. A missing picture
// gives -1.
TColor IconColor(const char16_t* picture, int32_t cellW, int32_t index) {
  TBitmap* b = TZqSuperMerge::BandMarkPicture(picture);
  return b != nullptr ? PixelToColor(b->PixelRow(0)[index * cellW]) : -1;
}
// The cells here are 40 pixels wide and the sample is taken from row 1, two pixels into the cell:
// an option with the value 2 reads x = 82.
TColor ShowIconColor(TZqMergeShowOptions option) {
  TBitmap* b = TZqSuperMerge::BandMarkPicture(u"MRGSHOW");
  return b != nullptr ? PixelToColor(b->PixelRow(1)[40 * option + 2]) : -1;
}
TColor Grey(int32_t level) { return static_cast<TColor>(RGB(level, level, level)); }

class ReportPaintTemplate : public ReportPaint {
protected:
  // Ends with Layout, so a test that adds marks afterwards must lay out again before painting.
  Template Build() {
    Template t;
    t.header = TopMark(zqIsReportHeaderBand);
    ZqReportBand(t.header)->SetShowOnPage(zqmShowAllNotFirst);
    t.group = TopMark(zqIsReportGroup);
    t.nested[0] = t.group;
    t.groupHeader = Mark(t.group, zqIsReportHeaderBand);
    // The same page selection as on the top-level header, so the bitmap test can show that a
    // header inside a group does not paint it.
    ZqReportBand(t.groupHeader)->SetShowOnPage(zqmShowAllNotFirst);
    ZqReportBand(t.groupHeader)->Cond = TZqMergeConditions{zqmOutsideData};
    Text(t.group, u"header text");
    t.data = Mark(t.group, zqIsReportDataBand);
    // Name and display alias are both set, which gives the label Detail "Orders" that the metafile
    // test looks for.
    ZqReportBand(t.data)->Name = u"Detail";
    ZqReportBand(t.data)->DisplayAlias = u"Orders";
    // Each group is appended to the one before it, so nested[d] has d groups above it.
    for (int d = 1; d <= 5; ++d) t.nested[d] = Mark(t.nested[d - 1], zqIsReportGroup);
    Text(t.nested[5], u"deep");
    t.footer = Mark(t.group, zqIsReportFooterBand);
    ZqReportBand(t.footer)->Cond = TZqMergeConditions{zqmBetweenData};
    // Painted as [Totals] when the document's format options include the bookmark codes. The
    // metafile test records the page with and without them.
    ZqReportBand(t.footer)->Bookmark = u"Totals";
    t.section = TopMark(zqIsReportGroup);
    t.section->ASet(ZqAT_ParFlags, 0x1000);
    ZqReportBand(t.section)->Name = u"Appendix";
    Text(t.section, u"appendix text");
    Layout();
    return t;
  }
};

TEST_F(ReportPaintTemplate, BitmapShowsColoursTrianglesAndIcons) {
  ASSERT_NE(TZqSuperMerge::BandMarkPicture(u"MRGSHOW"), nullptr) << "made at start-up";
  // Seven icons of 40 pixels, one for each page selection, make a strip 280 wide.
  EXPECT_EQ(TZqSuperMerge::BandMarkPicture(u"MRGSHOW")->Width(), 7 * 40);
  EXPECT_EQ(TZqSuperMerge::BandMarkPicture(u"MRGSHOW")->Height(), 14);
  EXPECT_EQ(TZqSuperMerge::BandMarkPicture(u"MRGCOND")->Height(), 14);
  EXPECT_EQ(TZqSuperMerge::BandMarkPicture(u"MRGCONDF")->Width() % 13, 0);
  EXPECT_EQ(TZqSuperMerge::BandMarkPicture(u"OTHER"), nullptr);
  // Colours of the merge's own.
  merge.Bands()->DataColor = RGB(170, 230, 250);
  merge.Bands()->FooterColor = RGB(250, 200, 170);
  const Template t = Build();
  auto image = PaintPage(true);
  const TZqBandManager& bands = *merge.Bands();

  // Each kind's fill colour in its line.
  EXPECT_GT(Count(*image, LineOf(t.header), ColorToRGB(bands.HeaderColor)), 1000);
  EXPECT_GT(Count(*image, LineOf(t.data), ColorToRGB(bands.DataColor)), 1000);
  EXPECT_GT(Count(*image, LineOf(t.footer), ColorToRGB(bands.FooterColor)), 1000);
  EXPECT_GT(Count(*image, LineOf(t.group), ColorToRGB(bands.GroupColor)), 1000);
  EXPECT_EQ(Count(*image, LineOf(t.data), ColorToRGB(bands.HeaderColor)), 0);

  // The group triangles darken with depth: grey 85 at depth 3, black from
  // depth 5 on.
  for (int d = 0; d <= 5; ++d) {
    SCOPED_TRACE(d);
    // Each depth takes 50 off the grey: 235, 185, 135, 85, 35. Depth 5 would give -15 and is held
    // at 0.
    const int32_t level = std::max(0, 235 - 50 * d);
    EXPECT_GT(Count(*image, LineOf(t.nested[d]), Grey(level)), 200);
  }
  EXPECT_GT(Count(*image, LineOf(t.nested[3]), Grey(85)), 200);
  EXPECT_EQ(Count(*image, LineOf(t.nested[3]), Grey(0)), 0);
  EXPECT_GT(Count(*image, LineOf(t.nested[5]), Grey(0)), 200);
  // Grey 35 belongs to depth 4. Finding none of it here shows that the mark is painted for its own
  // depth and not its parent's.
  EXPECT_EQ(Count(*image, LineOf(t.nested[5]), Grey(35)), 0);

  // The top-level header shows the page selection; the same band in a
  // group shows its three condition icons instead.
  for (int k = zqmShowAll; k <= zqmHide; ++k) {
    SCOPED_TRACE(k);
    const auto option = static_cast<TZqMergeShowOptions>(k);
    const int32_t top = Count(*image, LineOf(t.header), ShowIconColor(option));
    const int32_t inGroup = Count(*image, LineOf(t.groupHeader), ShowIconColor(option));
    if (option == zqmShowAllNotFirst) {
      EXPECT_GT(top, 100);
    } else {
      EXPECT_EQ(top, 0);
    }
    EXPECT_EQ(inGroup, 0);
  }
  // Indexed by the icon's cell. The header's single condition zqmOutsideData lights the cells 0, 3
  // and 5, and the footer's zqmBetweenData lights 1, 2 and 5.
  const bool headerIcons[9] = {true, false, false, true, false, true, false, false, false};
  const bool footerIcons[9] = {false, true, true, false, false, true, false, false, false};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const int32_t inHeader = Count(*image, LineOf(t.groupHeader), IconColor(u"MRGCOND", 13, i));
    const int32_t inFooter = Count(*image, LineOf(t.footer), IconColor(u"MRGCONDF", 13, i));
    // One comparison covers both directions: a lit icon needs more than 50 pixels of its colour,
    // and an unlit one must stay at 50 or below.
    EXPECT_EQ(inHeader > 50, headerIcons[i]) << inHeader;
    EXPECT_EQ(inFooter > 50, footerIcons[i]) << inFooter;
    EXPECT_EQ(Count(*image, LineOf(t.header), IconColor(u"MRGCOND", 13, i)), 0);
  }
}

TEST_F(ReportPaintTemplate, TemplateModeCheckBoxes) {
  merge.Bands()->TemplateMode = true;
  TParagraph* marks[3] = {};
  // All three values share the bit 0x200, with which a box is painted. The checks below expect a
  // cross for 0xA00, an empty box for 0x200 and a disabled one for 0x600.
  const int32_t flags[3] = {0xA00, 0x200, 0x600};
  for (int i = 0; i < 3; ++i) {
    marks[i] = TopMark(zqIsReportDataBand);
    marks[i]->ASet(ZqAT_ParFlags, flags[i]);
  }
  TParagraph* plain = TopMark(zqIsReportDataBand);
  Layout();
  auto image = PaintPage(true);
  // The box: a side of an eighth inch, in the strip freed at the right of
  // the mark, two double screen pixels below its top.
  const int32_t res = LayoutRes();
  // One screen pixel at 96 per inch, in layout pixels. At a resolution of 600, for example, s1 is
  // 6, the box has a side of 75 and starts 25 below the line's top.
  const int32_t s1 = res / 96;
  auto box = [&](TParagraph* par) {
    const Region line = LineOf(par);
    const int32_t side = res / 8;
    const int32_t right = line.right;
    const int32_t top = line.top + 1 + 4 * s1;
    return Region{right - side, top, right, top + side};
  };
  // The strokes of the cross meet in the middle, so this single pixel tells the three states
  // apart: black, white or the button colour.
  auto centre = [&](const Region& r) {
    return PixelToColor(image->PixelRow((r.top + r.bottom) / 2)[(r.left + r.right) / 2]);
  };
  const Region checked = box(marks[0]);
  EXPECT_EQ(centre(checked), clBlack) << "the cross";
  EXPECT_GT(Count(*image, checked, clWhite), 1000);
  const Region unchecked = box(marks[1]);
  EXPECT_EQ(centre(unchecked), clWhite);
  // The limit is about four times the side. A frame one pixel thick has 4 * side - 4 pixels and
  // would fail, so the frame has to be thicker.
  EXPECT_GT(Count(*image, unchecked, clBlack), 4 * res / 8) << "the frame";
  EXPECT_EQ(centre(box(marks[2])), ColorToRGB(clBtnFace)) << "disabled";
  EXPECT_EQ(Count(*image, box(plain), clBlack), 0) << "no box without the flag";
}

TEST_F(ReportPaintTemplate, DeskShowsTheCurrentMarkAndSelectionCircles) {
  const Template t = Build();
  TParagraph* chosen = TopMark(zqIsReportDataBand);
  TParagraph* other = TopMark(zqIsReportDataBand);
  for (TParagraph* p : {chosen, other}) {
    // Both marks get the same condition and differ just in being selected, so the difference in
    // black pixels below comes from the disc.
    ZqReportBand(p)->Cond = TZqMergeConditions{zqmUseIfSelected};
  }
  ZqReportBand(chosen)->SetSelected(true);
  Layout();
  // Must follow Layout, which puts the cursor on the first paragraph.
  ASSERT_TRUE(Doc()->Cursor()->MoveTo(t.group, 0));
  auto image = PaintPage(true);
  const TColor highlight = ColorToRGB(clHighlight);
  EXPECT_GT(Count(*image, LineOf(t.group), highlight), 1000) << "the cursor's group";
  EXPECT_EQ(Count(*image, LineOf(t.nested[1]), highlight), 0);
  // The selected band's circle holds a black disc.
  const int32_t res = LayoutRes();
  // A square with a side of a sixteenth inch, used as the least area the disc has to add. Label
  // and outline pixels occur in both lines and cancel out.
  const int32_t disc = (res / 16) * (res / 16);
  EXPECT_GT(Count(*image, LineOf(chosen), clBlack), Count(*image, LineOf(other), clBlack) + disc);
}

// The page painted into a metafile (off the desk, as for print or export):
// its text records and its pixels when played back.
TEST_F(ReportPaintTemplate, MetafileCarriesLabelsAndColours) {
  Build();
  TZqRTFEnginePaint* engine = editor.Memo();
  TZqRTFEnginePaintPages page;
  TZqVirtPage* rtfpage = nullptr;
  ASSERT_TRUE(engine->GetPaintPage(0, page, rtfpage));
  const int32_t res = LayoutRes();
  // The metafile is recorded at 96 pixels per inch, so the page size is scaled down from the
  // layout resolution.
  const int32_t w = rtfpage->FWidth * 96 / res;
  const int32_t h = rtfpage->FHeight * 96 / res;
  // Changes the document's format options and leaves them changed, so each call sets the state it
  // needs. The caller owns the returned metafile and deletes it.
  auto record = [&](bool bookmarks) {
    Doc()->SetFormatOptions(bookmarks ? Doc()->FormatOptions() | zqShowBookmarkCodes
                                      : Doc()->FormatOptions() & ~zqShowBookmarkCodes);
    // The frame of an enhanced metafile is given in hundredths of a millimetre, 2540 to the inch:
    // 96 pixels become 2540.
    const RECT frame{0, 0, w * 2540 / 96, h * 2540 / 96};
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    {
      TCanvas canvas;
      canvas.SetHandle(dc);
      engine->PaintRTFPage(0, 0, 0, w, h, &canvas, Modes(false), 96, 96, -1, -1, page.Modes,
                           nullptr);
      // The canvas gives up the device context before it is destroyed, because CloseEnhMetaFile
      // still needs the context.
      canvas.SetHandle(nullptr);
    }
    return CloseEnhMetaFile(dc);
  };
  HENHMETAFILE mf = record(true);
  ASSERT_NE(mf, nullptr);
  std::set<std::string> texts;
  const std::span<const uint8_t> data = mf->Data();
  // Each record starts with its type and its size in bytes, and the size leads to the next record.
  // As a size beyond the remaining data ends the loop, the unsigned subtraction cannot wrap.
  for (size_t at = 0; data.size() - at >= 8;) {
    uint32_t type = 0, size = 0;
    std::memcpy(&type, data.data() + at, 4);
    std::memcpy(&size, data.data() + at + 4, 4);
    // A size below 8 cannot hold the record's own head, and a size of 0 would keep the loop on the
    // same record for ever.
    if (size < 8 || size > data.size() - at) break;
    if (type == EMR_EXTTEXTOUTW) {
      // In this record the character count stands at byte 44 and the string's offset at byte 48.
      // The offset counts from the start of the record, and each character takes two bytes.
      int32_t n = 0, off = 0;
      std::memcpy(&n, data.data() + at + 44, 4);
      std::memcpy(&off, data.data() + at + 48, 4);
      std::u16string s(static_cast<size_t>(n), u' ');
      std::memcpy(s.data(), data.data() + at + off, 2 * static_cast<size_t>(n));
      texts.insert(U8(s));
    }
    at += size;
  }
  for (const char* label :
       {"Header", "Detail \"Orders\"", "Footer", "Group", "Appendix", "[Totals]"}) {
    // The set holds whole strings, so a label must have been written by one text call. A label
    // painted several times still counts as 1.
    EXPECT_TRUE(texts.count(label) == 1) << label;
  }

  // Played back: the kinds' colours and the triangle of depth 3.
  TBitmap played(w, std::min(h, kPaintedHeight * 96 / res), pf32bit);
  played.Canvas().Brush().SetColor(clWhite);
  played.Canvas().FillRect(RECT{0, 0, played.Width(), played.Height()});
  // The whole page, not the cut bitmap, so that playback keeps the recorded scale.
  const RECT all{0, 0, w, h};
  ASSERT_TRUE(PlayEnhMetaFile(played.Canvas().Handle(), mf, &all));
  // The span data points into this metafile, so it may be deleted only after the records have been
  // read.
  DeleteEnhMetaFile(mf);
  const Region whole{0, 0, played.Width(), played.Height()};
  const TZqBandManager& bands = *merge.Bands();
  EXPECT_GT(Count(played, whole, ColorToRGB(bands.HeaderColor)), 100);
  EXPECT_GT(Count(played, whole, ColorToRGB(bands.DataColor)), 100);
  EXPECT_GT(Count(played, whole, ColorToRGB(bands.FooterColor)), 100);
  EXPECT_GT(Count(played, whole, ColorToRGB(bands.GroupColor)), 100);
  EXPECT_GT(Count(played, whole, Grey(85)), 5);
  EXPECT_GT(Count(played, whole, ShowIconColor(zqmShowAllNotFirst)), 5) << "icons go along";

  // Without bookmark codes the bookmark name stays away.
  HENHMETAFILE plain = record(false);
  bool bookmarkText = false;
  const std::span<const uint8_t> plainData = plain->Data();
  const std::u16string wanted = u"[Totals]";
  // Searches the raw bytes in steps of one UTF-16 unit instead of comparing whole records, so the
  // name is also found inside a longer text.
  for (size_t i = 0; i + 2 * wanted.size() <= plainData.size(); i += 2) {
    if (std::memcmp(plainData.data() + i, wanted.data(), 2 * wanted.size()) == 0) {
      bookmarkText = true;
    }
  }
  DeleteEnhMetaFile(plain);
  EXPECT_FALSE(bookmarkText);
}

}  // namespace
