// Objects placed beside or behind the text, and text boxes, in the page
// formatter with fixed metrics (10 x 20 pixels a character, 96 pixels per
// inch: 15 twips a pixel).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/rtl/strutils.h"
#include "source/model/ZqOTextBox.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"
#include "tests/engine/formatter_test_support.h"

using formatter_test::kCharHeight;
using formatter_test::LayoutDoc;

namespace {

// Left, right and textWidth are in twips, while lines counts text lines. Top and bottom margins of
// 720 each are added back as 1440, so exactly that many lines fit: 10 lines give 10 * 20 * 15 +
// 1440 = 4440 twips, or 296 pixels, of which 200 hold text.
void ObjectsPage(LayoutDoc& d, int32_t left, int32_t right, int32_t textWidth, int32_t lines) {
  TTextHeader& h = d.doc.Header();
  h.SetLeftMargin(left);
  h.SetRightMargin(right);
  h.SetTopMargin(720);
  h.SetBottomMargin(720);
  h.SetPageWidth(left + textWidth + right);
  h.SetPageHeight(lines * kCharHeight * 15 + 1440);
}

// A paragraph-relative object at pos, `width` x `height` twips.
TZqTextObj* AddObject(TParagraph* par, int32_t pos, int32_t width, int32_t height,
                      TZqTextObjMode where) {
  TZqTextObj* obj = par->InsertNewObject(pos, zqobjImage, false, false, 0);
  TZqTextObjModes mode;
  mode.Include(zqobjRelativeToParagraph);
  // Passing zqobjRelativeToParagraph itself means no further placement. Any other mode is added to
  // it, so the object stays tied to its paragraph while being centred, put to the right or moved
  // into a margin.
  if (where != zqobjRelativeToParagraph) mode.Include(where);
  obj->SetMode(mode);
  obj->SetWidth(width);
  obj->SetHeight(height);
  par->prop.Include(paprMustInit);
  return obj;
}

// A paragraph-relative text box at pos holding `text`.
TZqTextObj* AddTextBox(LayoutDoc& d, TParagraph* par, int32_t pos, const std::u16string& text,
                       int32_t width, int32_t height) {
  // Static, so that names differ between all boxes made in one run. The name is the link between a
  // box and its text: the data block is appended under it and the box gets the same one, which is
  // how GetRTFDataBlock finds the block in the test below.
  static int32_t counter = 0;
  const UnicodeString name = u"BOX_" + IntToStr(++counter);
  TZqRTFDataBlock* block = d.doc.Append(zqIsOwnerSelected, zqraNamed, name);
  block->FirstPar()->Insert(0, text, 0);
  block->FirstPar()->prop.Include(paprMustInit);
  auto box = std::make_unique<TZqORTFTextBox>(&d.doc);
  box->Setobjname(name);
  TZqTextObj* obj = par->InsertNewObject(pos, zqobjImage, false, false, 0);
  // The unique_ptr gives the box up here, so nothing in this helper deletes it afterwards. The
  // name is set before, while the box pointer is still at hand.
  obj->SetObjRef(box.release());
  TZqTextObjModes mode;
  mode.Include(zqobjRelativeToParagraph);
  obj->SetMode(mode);
  obj->SetWidth(width);
  obj->SetHeight(height);
  par->prop.Include(paprMustInit);
  return obj;
}

TZqVirtPageRTFDataFrame_Record FrameOf(TZqVirtPage* page, const TZqTextObj* obj) {
  TZqVirtPageRTFDataFrame_Record frame;
  // GetRTFData answers false past the last frame, which ends the loop. The first frame belonging
  // to obj wins, so a doubled frame does not show here and has to be counted separately.
  for (int32_t i = 0; page->GetRTFData(i, frame); ++i) {
    if (frame.txtobj == obj) return frame;
  }
  return {};
}

}  // namespace

// The expected positions follow from the margins. Centred is (8640 - 2880) / 2 = 2880 and right is
// 8640 - 2880 = 5760, both from the text area. In the wider left margin the object ends 113 twips
// before the text: 2880 - 1440 - 113 = 1327 from the page's edge. In the right one it starts 113
// twips after it: 720 + 8640 + 113 = 9473.
TEST(FormatterObjectsTest, ParagraphObjectsAreAlignedInTheAreaOrPutIntoTheWiderMargin) {
  struct Case {
    const char* name;
    int32_t left, right;
    TZqTextObjMode where;
    int32_t relX;  // twips
  };
  // A 2-inch object in a 6-inch text area.
  const Case cases[] = {
      {"centred", 1440, 1440, zqobjPositionAtCenter, 2880},
      {"right", 1440, 1440, zqobjPositionAtRight, 5760},
      {"left margin is wider", 2880, 720, zqobjPositionInMargin, 2880 - 1440 - 113},
      {"right margin is wider", 720, 2880, zqobjPositionInMargin, 720 + 8640 + 113},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    ObjectsPage(d, c.left, c.right, 8640, 20);
    TParagraph* par = d.Add(u"text beside it");
    // 2 inches wide, 1 inch in a margin.
    const int32_t width = c.where == zqobjPositionInMargin ? 1440 : 2880;
    TZqTextObj* obj = AddObject(par, 4, width, 1440, c.where);
    d.Layout();
    // The test never sets RelX, so the value read here is the one the layout wrote back into the
    // object.
    EXPECT_EQ(obj->RelX(), c.relX);
    TZqVirtPageImage* image = d.Page(0)->FindImage(obj);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w, width / 15);
    // Margin objects are placed from the page's edge, the others from the
    // text area's.
    const int32_t origin = c.where == zqobjPositionInMargin ? 0 : c.left / 15;
    // One pixel of tolerance, because twips do not always divide evenly: 1327 / 15 is 88.47 and
    // the integer division drops the rest.
    EXPECT_NEAR(image->x, origin + c.relX / 15, 1);
    // The object takes no room in the line.
    EXPECT_EQ(par->CharPos[4].Width, 0);
  }
}

// The anchor is the last paragraph, behind enough words to pass the first page, so the last page
// is the one to search. Offsets count from the page's edge and not from the text area: 300 and 600
// twips give 20 and 40 pixels, although the left margin alone is 96 pixels wide.
TEST(FormatterObjectsTest, PageObjectsArePlacedOnThePageOfTheirParagraph) {
  LayoutDoc d;
  ObjectsPage(d, 1440, 1440, 8640, 10);
  d.AddWords(12 * 60);
  TParagraph* par = d.Add(u"anchor");
  TZqTextObj* obj = par->InsertNewObject(2, zqobjImage, false, false, 0);
  TZqTextObjModes mode;
  mode.Include(zqobjRelativeToPage);
  obj->SetMode(mode);
  obj->_SetRelXUntranslated(300);
  obj->_SetRelYUntranslated(600);
  obj->SetWidth(1500);
  obj->SetHeight(750);
  par->prop.Include(paprMustInit);
  d.Layout();
  const int32_t page = d.Pages() - 1;
  ASSERT_GT(page, 0);
  TZqVirtPageImage* image = d.Page(page)->FindImage(obj);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->x, 20);
  EXPECT_EQ(image->y, 40);
  EXPECT_EQ(image->w, 100);
  EXPECT_EQ(image->h, 50);
  // The page-relative offsets would be valid on any page, so this makes sure the image follows its
  // anchor and is not placed on the first page as well.
  EXPECT_EQ(d.Page(0)->FindImage(obj), nullptr);
}

// A box takes the height of its text unless auto size is disabled or the engine locks it.
// Disabling it still leaves a lower limit: a box of 3000 twips stays as it is, but one of 150
// grows, since its text would not fit.
TEST(FormatterObjectsTest, TextBoxesTakeTheHeightOfTheirText) {
  struct Case {
    const char* name;
    bool disableAutoSize;
    bool lock;
    int32_t height;  // twips
    bool keeps;      // the box keeps its height
  };
  const Case cases[] = {
      {"grows to its text", false, false, 150, false},
      {"shrinks to its text", false, false, 3000, false},
      {"fixed and higher than its text", true, false, 3000, true},
      {"fixed but lower than its text grows", true, false, 150, false},
      {"locked by the engine", false, true, 3000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    ObjectsPage(d, 1440, 1440, 8640, 20);
    // The lock is an option of the engine, not of the box, so it has to be set before the layout
    // and holds for all boxes of this document.
    if (c.lock) d.engine.FEditOptionsEx2.Include(zqAlwaysLockTextBoxHeight);
    TParagraph* par = d.Add(u"text");
    TZqTextObj* obj = AddTextBox(d, par, 0, u"short", 2880, c.height);
    if (c.disableAutoSize) {
      TZqTextObjModes mode = obj->Mode();
      mode.Include(zqobjDisableAutoSize);
      obj->SetMode(mode);
    }
    d.Layout();
    TZqRTFDataBlock* block = obj->ObjRef()->GetRTFDataBlock();
    ASSERT_NE(block, nullptr);
    // Nothing in the test sets this link from the text block back to the object that shows it; it
    // has to exist once the layout is done.
    EXPECT_EQ(block->_ParentTxtObject, obj);
    const int32_t text = block->TextHeight();
    ASSERT_GT(text, 0);
    // Heights are measured in pixels and stored in twips. A tenth of an inch is added as 96 / 10 =
    // 9 whole pixels, so a text of 20 pixels gives (20 + 9) * 15 = 435 twips.
    const int32_t expected = c.keeps ? c.height : (text + 96 / 10) * 15;
    EXPECT_EQ(obj->Height(), expected);
    // The text goes onto the page as a frame over the placed box.
    TZqVirtPageImage* image = d.Page(0)->FindImage(obj);
    ASSERT_NE(image, nullptr);
    const TZqVirtPageRTFDataFrame_Record frame = FrameOf(d.Page(0), obj);
    EXPECT_EQ(frame.RTFData, block);
    EXPECT_EQ(frame.zorder, 1000);
    EXPECT_EQ(frame.Y, image->y);
    EXPECT_EQ(frame.h, image->h);
    EXPECT_TRUE(par->prop.Contains(paprHasGraphics));
    // Laid out again, the box keeps one frame.
    d.Layout();
    // The second layout starts from a page that already had a frame for this box. Counting all
    // frames shows a leftover one, which FrameOf would hide by returning the first.
    int32_t frames = 0;
    TZqVirtPageRTFDataFrame_Record any;
    for (int32_t i = 0; d.Page(0)->GetRTFData(i, any); ++i) frames += any.txtobj == obj ? 1 : 0;
    EXPECT_EQ(frames, 1);
  }
}

// Eight lines stand on a page of ten when the object of three lines comes, and 8 + 3 = 11 does not
// fit. As the object uses the whole line, no text may stand beside it: object and paragraph move
// to page 2 together, with the text 60 pixels below the top.
TEST(FormatterObjectsTest, AFullLineObjectThatWouldOverflowStartsANewPage) {
  LayoutDoc d;
  ObjectsPage(d, 1440, 1440, 8640, 10);
  d.Add(u"one");
  for (int32_t i = 0; i < 7; ++i) d.Add(u"line");
  TParagraph* par = d.Add(u"below the object");
  // Three lines high, at the paragraph's top, nothing beside it.
  TZqTextObj* obj = AddObject(par, 0, 2880, 3 * kCharHeight * 15, zqobjRelativeToParagraph);
  obj->SetWrap(zqwrUseWholeLine);
  d.Layout();
  ASSERT_EQ(d.Pages(), 2);
  EXPECT_EQ(d.Page(0)->FindImage(obj), nullptr);
  TZqVirtPageImage* image = d.Page(1)->FindImage(obj);
  ASSERT_NE(image, nullptr);
  const int32_t top = d.Page(1)->GetFreeRect(0)->Y;
  EXPECT_EQ(image->y, top);
  // The text goes below the object.
  const int32_t line = d.Page(1)->LineNrFromParLin(par, 0);
  ASSERT_GE(line, 0);
  TZqVirtPageImageLineRef ref;
  ASSERT_TRUE(d.Page(1)->GetLine(line, ref));
  EXPECT_EQ(ref.Y, top + 3 * kCharHeight);
}

TEST(FormatterObjectsTest, AHiddenParagraphPlacesItsFloatingObjectsOnlyWhenAsked) {
  for (bool use : {false, true}) {
    SCOPED_TRACE(use);
    LayoutDoc d;
    ObjectsPage(d, 1440, 1440, 8640, 20);
    d.Add(u"visible");
    TParagraph* hidden = d.Add(u"hidden text");
    TZqTextObj* obj = AddObject(hidden, 0, 1440, 1440, zqobjRelativeToParagraph);
    // The object is inserted first and the paragraph hidden afterwards. Its text stays hidden in
    // both runs; the option decides just whether the floating object is still placed.
    hidden->prop.Include(paprHidden);
    if (use) d.doc.SetFormatOptionsEx2(zqfUseFloatingImagesOfHiddenParagraph);
    d.Layout();
    EXPECT_EQ(d.Page(0)->FindImage(obj) != nullptr, use);
  }
}

// The header is laid out by itself with a page of 12240 x 15840 twips, so half the height is 528
// pixels: an image of 400 is below it and one of 600 above. The text is 12240 - 2880 = 9360 twips
// or 624 pixels wide, the page 816, and the image of 900 has to shrink either way.
TEST(FormatterObjectsTest, AHeaderImageHigherThanHalfThePageMayTakeThePageWidth) {
  struct Case {
    const char* name;
    int32_t height;  // pixels
    bool allow;      // zqAllowFullWidthImagesInHeaderFooter
    bool pageWidth;  // fitted to the page's width, else the text's
  };
  // 8.5 x 11 inches: 816 x 1056 pixels.
  const Case cases[] = {
      {"low image fits the text width", 400, false, false},
      {"high image fits the page width", 600, false, true},
      {"allowed by the option", 400, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    ObjectsPage(d, 1440, 1440, 9360, 52);
    d.Add(u"body");
    if (c.allow) d.doc.SetFormatOptions(d.doc.FormatOptions() | zqAllowFullWidthImagesInHeaderFooter);
    TZqRTFDataBlock* header = d.doc.Get(zqIsHeader, zqraOnAllPages, u"");
    TParagraph* par = header->FirstPar();
    par->InsertNewObject(0, zqobjImage, false, false, 0);
    par->prop.Include(paprMustInit);
    // The object gets no size of its own here. The engine's two fields supply it, so they must be
    // set before the header is formatted.
    d.engine.objectWidth = 900;
    d.engine.objectHeight = c.height;
    header->SetNeedReformat(true);
    header->ReformatSpecial(96, 96, 12240, 15840, 1440, 0, 1440, 0, false, nullptr);
    // The text width, or the page's.
    TZqVirtPage* page = header->StandardPage();
    const int32_t width = c.pageWidth ? page->FWidth : page->GetFreeRect(0)->w;
    // Both possible widths must be below 900. Otherwise the image would keep its own width and the
    // comparison would say nothing about fitting.
    ASSERT_LT(width, 900);
    EXPECT_NEAR(par->CharPos[0].Width, width, 1);
  }
}

// Each text line of the page is compared with the placed image and sorted into beside, below or
// above. With no offset, 96 pixels meet the lines at 0, 20, 40, 60 and 80. In the whole-line case
// 600 twips put the image 40 pixels down, which leaves two lines above it.
TEST(FormatterObjectsTest, TextFlowsAroundFloatingObjects) {
  struct Case {
    const char* name;
    TZqTextObjMode where;
    TTextObjWrap wrap;
    int32_t relY;  // twips
  };
  // A 1-inch object (96 pixels, almost five lines) in a 6-inch text area.
  const Case cases[] = {
      {"on the left: text right of it", zqobjRelativeToParagraph, zqwrBoth, 0},
      {"on the right: text left of it", zqobjPositionAtRight, zqwrBoth, 0},
      {"whole line: text above and below it", zqobjRelativeToParagraph, zqwrUseWholeLine, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    ObjectsPage(d, 1440, 1440, 8640, 30);
    TParagraph* par = d.AddWords(900);
    TZqTextObj* obj = AddObject(par, 0, 1440, 1440, c.where);
    obj->SetWrap(c.wrap);
    obj->_SetRelYUntranslated(c.relY);
    d.Layout();
    TZqVirtPage* page = d.Page(0);
    TZqVirtPageImage* image = page->FindImage(obj);
    ASSERT_NE(image, nullptr);
    const int32_t left = page->GetFreeRect(0)->x;
    int32_t beside = 0;
    int32_t below = 0;
    for (int32_t k = 0; k < page->LineCount(); ++k) {
      TZqVirtPageImageLineRef ref;
      page->GetLine(k, ref);
      if (ref.Par != par) continue;
      const TLine& line = par->Lines[ref.LineNr];
      int32_t chars = line.CharPLen;
      // The blank that ends a wrapped line is left out of its width. It may hang over the edge
      // without being visible, and counting its 10 pixels could make a correct line seem to run
      // into the image.
      if (chars > 0 && par->CharItem[static_cast<size_t>(line.CharStart + chars - 1)] == u' ') {
        --chars;
      }
      const int32_t start = ref.x + ref.txoff;
      const int32_t end = start + chars * formatter_test::kCharWidth;
      // Both ranges are half open, so touching is no overlap: a line from 20 to 40 above an image
      // that starts at 40 counts as above it, since 40 < 40 is false.
      const bool overlaps = ref.Y < image->y + image->h && image->y < ref.Y + kCharHeight;
      if (!overlaps) {
        if (ref.Y >= image->y + image->h) {
          ++below;
          // Below the image the indent has to end, so the text starts at the left edge of the text
          // area again. Lines above the image are passed over without a check.
          EXPECT_EQ(start, left) << "line " << ref.LineNr;
        }
        continue;
      }
      ++beside;
      ASSERT_NE(c.wrap, zqwrUseWholeLine) << "line " << ref.LineNr << " overlaps the object";
      if (c.where == zqobjPositionAtRight) {
        EXPECT_EQ(start, left);
        EXPECT_LE(end, image->x);
      } else {
        EXPECT_GE(start, image->x + image->w);
      }
    }
    // Guards the loop: with too little text no line would lie below the image and the checks for
    // such lines would never run.
    EXPECT_GT(below, 0);
    if (c.wrap == zqwrUseWholeLine) {
      EXPECT_EQ(beside, 0);
    } else {
      EXPECT_GE(beside, 4);
      EXPECT_TRUE(par->prop.Contains(paprHasGraphics));
    }
  }
}
