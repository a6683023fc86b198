// Characters with text objects: link and bookmark records of recorded
// pages, page-number fields, field texts spread over their cells, tags,
// inline images registered on the page, and the popup buttons of
// paragraph objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/emf_format.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/engine/ZqTextObjectClasses.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqTextObj.h"
#include "source/paint/ZqPagePainter.h"
#include "tests/paint/page_painter_support.h"

using page_painter_test::HandLaidDoc;
using page_painter_test::PpPageAsSvg;
using page_painter_test::PpHaveSvgConverter;
using page_painter_test::PpSplitLine;
using page_painter_test::kMargin;
using page_painter_test::kPageH;
using page_painter_test::kPageW;
using page_painter_test::kRes;
using page_painter_test::PpBitmap;
using page_painter_test::PpRecord;
using page_painter_test::PpRecordsOf;
using page_painter_test::PpTexts;

namespace {

// Hand-built paragraphs get object characters, are laid out, and are then painted either into a
// metafile whose records are searched or onto a bitmap. PiRecord paints the first page, PiComments
// and PiTextRecord pick records from the result, and PiAdvances reads the character advances of
// one text record. Widths altered with PiSetWidth are set after LayOut, and the page is then
// painted again. PiFieldDoc bundles a document with a field whose text comes from the engine's
// measure event. Painting can write back into the paragraph and the page, so several tests check
// those as well as the output.
std::vector<PpRecord> PiRecord(HandLaidDoc& doc, TZqPaintModes modes = {}) {
  return PpRecordsOf([&](TCanvas& c) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &c, modes, 0, 0, -1, -1, {}, nullptr);
  });
}

// The paragraph takes ownership; the returned pointer is for setting further properties. The
// object takes up one character, so everything from pos on moves up by one, and later insert
// positions have to count the objects already placed.
TZqTextObj* PiInsertObject(TParagraph* par, int32_t pos, TZqTextObjType type,
                           TZqTextObjModes modes = {}) {
  auto obj = std::make_unique<TZqTextObj>();
  obj->_SetObjType(type);
  obj->SetMode(modes);
  TZqTextObj* raw = obj.get();
  par->Insert(pos, std::move(obj), u'\x01', 0);
  return raw;
}

// Our comment records (command, rectangle, text) in order.
struct PiComment {
  int32_t command;
  RECT rect;
  std::string text;
};
std::vector<PiComment> PiComments(const std::vector<PpRecord>& records,
                                  std::initializer_list<int32_t> wanted) {
  std::vector<PiComment> out;
  for (const PpRecord& r : records) {
    if (r.type != EMR_GDICOMMENT) continue;
    const TZqMetaRecord c = r.Comment();
    // Comment records can also carry other kinds of data, so the command is compared only after
    // the kind is known to be Command.
    if (c.kind != TZqMetaRecord::Command) continue;
    if (std::find(wanted.begin(), wanted.end(), c.command) == wanted.end()) continue;
    out.push_back(PiComment{c.command, c.rect, c.data});
  }
  return out;
}

// Only a record holding exactly this text matches, and the first one wins. The pointer leads into
// the vector and is invalid once that is assigned anew.
const PpRecord* PiTextRecord(const std::vector<PpRecord>& records, const std::u16string& text) {
  for (const PpRecord& r : records) {
    if (r.type == EMR_EXTTEXTOUTW && r.Text() == text) return &r;
  }
  return nullptr;
}

// The advances of a text record (empty without them).
std::vector<int32_t> PiAdvances(const PpRecord& r) {
  std::vector<int32_t> dx;
  // Byte offsets in the EMR_EXTTEXTOUTW record: the number of characters is at 44, and at 72 is
  // the offset of the advances, counted from the record's start.
  const int32_t n = r.Int(44), off = r.Int(72);
  if (off <= 0) return dx;
  for (int32_t i = 0; i < n; ++i) dx.push_back(r.Int(static_cast<size_t>(off + 4 * i)));
  return dx;
}

// Sets a character's width and moves the next one by it.
void PiSetWidth(TParagraph* par, int32_t pos, int32_t w) {
  // Widths are stored in 16 bits, so w must not exceed 65535. The last character has no successor
  // to move, hence the check below.
  par->CharPos.SetMember(static_cast<size_t>(pos), &TZqCharPos::Width, static_cast<uint16_t>(w));
  if (pos + 1 < par->CharCount)
    par->CharPos.SetMember(static_cast<size_t>(pos + 1), &TZqCharPos::xoff,
                           static_cast<uint16_t>(w));
}

}  // namespace

TEST(PaintInline, HyperlinkOverTwoLinesWritesTwoRecordPairs) {
  HandLaidDoc doc;
  TParagraph* par = doc.Add(u"see the link text here");
  TZqTextObj* mark = PiInsertObject(par, 0, zqobjBookmark, {});
  mark->SetName(u"start");
  // <mark> "see " <open> "the link " / "text" <close> " here"
  TZqTextObj* open = PiInsertObject(par, 5, zqobjHyperlink, {zqobjUsedPairwise, zqobjIsOpening});
  open->SetTag(77);
  open->SetSource(u"https://example.org/a");
  TZqTextObj* close = PiInsertObject(par, 19, zqobjHyperlink, {zqobjUsedPairwise, zqobjIsClosing});
  close->SetTag(77);
  doc.LayOut();
  // The second line starts inside the link. The flag marks that, since the opening object is on
  // the line before.
  PpSplitLine(doc, par, 15, ZqLineOpenHyperlink);
  const auto records = PiRecord(doc);
  const auto links = PiComments(records, {501, 2501, 502});
  // One record for the bookmark, then a point rectangle and a logical rectangle for the link's
  // part of each line.
  ASSERT_EQ(links.size(), 5u);
  EXPECT_EQ(links[0].command, 502);
  EXPECT_EQ(links[0].text, "start");
  EXPECT_EQ(links[1].command, 2501);
  EXPECT_EQ(links[2].command, 501);
  EXPECT_EQ(links[3].command, 2501);
  EXPECT_EQ(links[4].command, 501);
  for (size_t i : {size_t{1}, size_t{3}}) {
    EXPECT_EQ(links[i].text, "https://example.org/a");
    // The point rectangle is the logical one at 72 per inch.
    const RECT& pt = links[i].rect;
    const RECT& lu = links[i + 1].rect;
    EXPECT_EQ(pt.left, MulDiv(lu.left, 72, kRes));
    EXPECT_EQ(pt.top, MulDiv(lu.top, 72, kRes));
    EXPECT_EQ(pt.right, MulDiv(lu.right, 72, kRes));
    EXPECT_EQ(pt.bottom, MulDiv(lu.bottom, 72, kRes));
  }
  // The first area runs from the opening object to the line's end, the
  // second from the second line's start to the closing object.
  const auto sum = [&](int32_t from, int32_t to) {
    int32_t w = 0;
    for (int32_t i = from; i < to; ++i) w += par->CharPos[static_cast<size_t>(i)].Width;
    return w;
  };
  // The characters before the link are the bookmark and "see ", so their widths lead to the
  // opening object at index 5.
  const int32_t start = kMargin + sum(0, 5);
  EXPECT_EQ(links[2].rect.left, start);
  EXPECT_EQ(links[2].rect.right, start + sum(5, 15));
  EXPECT_EQ(links[4].rect.left, kMargin);
  EXPECT_EQ(links[4].rect.right, kMargin + sum(15, 19));
  // No link stays open in the engine after the page, so nothing carries over to the next painting.
  EXPECT_EQ(doc.engine.FPaintLastHyperlinkTag, 0);
}

TEST(PaintInline, PageNumberFieldWidensItsCharacter) {
  HandLaidDoc doc;
  TParagraph* par = doc.Add(u"Page  of");
  TZqTextObj* field = PiInsertObject(par, 5, zqobjTextObject, {});
  field->SetName(u"PAGE");
  doc.LayOut();
  TZqVirtPage* page = doc.body->PageList().Get(0);
  // Painted as the tenth page, the field shows "10".
  page->FPagenrOffset = -9;
  // Ten units are too narrow for two digits, which forces the painter to widen the character.
  PiSetWidth(par, 5, 10);
  const auto records = PiRecord(doc);
  const PpRecord* ten = PiTextRecord(records, u"10");
  ASSERT_NE(ten, nullptr);
  // Read after painting, because the painter stores the new width in the paragraph and moves the
  // next character along with it.
  const int32_t width = par->CharPos[5].Width;
  EXPECT_GT(width, 10);
  EXPECT_EQ(par->CharPos[6].xoff, width);
  // The text after the field starts behind the wider number.
  const int32_t fieldX = ten->Int(36);
  bool found = false;
  for (const PpRecord& r : records) {
    // The run after the field may include the blank before "of", so the text is searched for
    // rather than compared whole.
    if (r.type == EMR_EXTTEXTOUTW && r.Text().find(u"of") != std::u16string::npos) {
      EXPECT_GE(r.Int(36), fieldX + width);
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

namespace {

// A field whose text the measure event gives.
struct PiFieldDoc {
  HandLaidDoc doc;
  TParagraph* par = nullptr;
  explicit PiFieldDoc(const std::u16string& text) {
    par = doc.Add(u"x y");
    PiInsertObject(par, 2, zqobjTextObject, {})->SetName(u"CUSTOM");
    // The event has to be in place before LayOut measures the field. It keeps its own copy of the
    // text, since the constructor's argument is gone by the time a test paints.
    doc.engine.FOnMeasureObjectEvent =
        [text](TObject*, TParagraph*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
               TZqVirtPage*, int32_t& w, int32_t& h, TZqTextObj*&, TCanvas* canvas, int32_t, bool&,
               TCanvas* ref, UnicodeString& s, bool& handled) {
          s = text;
          // Either canvas may be missing, so the reference canvas is the fallback, and without
          // both the width is 0. The limit of 60000 keeps the width within the 16 bits of a
          // character's width.
          TCanvas* c = canvas != nullptr ? canvas : ref;
          w = c != nullptr ? std::min(60000, c->TextWidth(text)) : 0;
          h = 100;
          handled = true;
        };
    doc.LayOut();
  }
};

}  // namespace

TEST(PaintInline, FieldTextSpreadsItsCellOverItsCharacters) {
  // The natural advances first.
  std::vector<int32_t> natural;
  {
    PiFieldDoc f(u"abc");
    int32_t sum = 0;
    auto records = PiRecord(f.doc);
    const PpRecord* r = PiTextRecord(records, u"abc");
    ASSERT_NE(r, nullptr);
    natural = PiAdvances(*r);
    ASSERT_EQ(natural.size(), 3u);
    for (int32_t w : natural) sum += w;
    // Ten extra units over three characters give 3 each with 1 left over, and the first character
    // takes it: 4, 3, 3.
    PiSetWidth(f.par, 2, sum + 10);
    records = PiRecord(f.doc);
    // The assignment above freed the records r pointed into, so it has to be looked up again
    // before use.
    r = PiTextRecord(records, u"abc");
    ASSERT_NE(r, nullptr);
    const auto spread = PiAdvances(*r);
    ASSERT_EQ(spread.size(), 3u);
    EXPECT_EQ(spread[0] - natural[0], 4);
    EXPECT_EQ(spread[1] - natural[1], 3);
    EXPECT_EQ(spread[2] - natural[2], 3);
    // Narrower: the units are taken from the first characters.
    PiSetWidth(f.par, 2, sum - 4);
    records = PiRecord(f.doc);
    r = PiTextRecord(records, u"abc");
    ASSERT_NE(r, nullptr);
    const auto narrowed = PiAdvances(*r);
    EXPECT_EQ(narrowed[0] - natural[0], -2);
    EXPECT_EQ(narrowed[1] - natural[1], -1);
    EXPECT_EQ(narrowed[2] - natural[2], -1);
  }
}

TEST(PaintInline, LongFieldTextsGoOutDirectly) {
  // The two lengths lie on either side of the limit: 9999 characters still go through the run
  // buffer, 10000 no longer do.
  for (int32_t length : {9999, 10000}) {
    PiFieldDoc f(std::u16string(static_cast<size_t>(length), u'i'));
    PiSetWidth(f.par, 2, 60000);
    const auto records = PiRecord(f.doc);
    const PpRecord* r = PiTextRecord(records, std::u16string(static_cast<size_t>(length), u'i'));
    ASSERT_NE(r, nullptr) << length;
    const auto dx = PiAdvances(*r);
    // Through the run buffer the cell's room is spread; directly the text
    // keeps its own advances.
    int32_t sum = 0;
    for (int32_t w : dx) sum += w;
    if (length == 9999) {
      EXPECT_EQ(sum, 60000);
    } else {
      EXPECT_NE(sum, 60000);
    }
  }
}

TEST(PaintInline, CodeTagsShowTrimmedNames) {
  struct Case {
    int32_t width;
    const char16_t* shown;
  };
  // A width of 5 keeps five characters and adds an ellipsis, 0 means no limit, and 8 is exactly
  // the length of the name, so nothing is cut.
  const Case cases[] = {{5, u"openi\u2026"}, {0, u"opening1"}, {8, u"opening1"}};
  for (const Case& c : cases) {
    HandLaidDoc doc;
    doc.data->SetFormatOptionsEx2(doc.data->FormatOptionsEx2() | zqfCodeObjectAsXMLTags);
    TParagraph* par = doc.Add(u"ab");
    PiInsertObject(par, 1, zqobjCode, {zqobjUsedPairwise, zqobjIsOpening})->SetName(u"opening1");
    doc.LayOut();
    doc.engine._sfw = c.width;
    const auto records = PiRecord(doc);
    EXPECT_NE(PiTextRecord(records, c.shown), nullptr) << c.width;
    int32_t polygons = 0;
    // The same shape can be recorded with 16-bit or 32-bit points, so both record types count as
    // the tag's outline.
    for (const PpRecord& r : records) polygons += r.type == EMR_POLYGON16 || r.type == EMR_POLYGON;
    EXPECT_EQ(polygons, 1);
  }
}

TEST(PaintInline, InlineImageIsRegisteredOncePerPage) {
  HandLaidDoc doc;
  TParagraph* par = doc.Add(u"pic: end");
  TZqTextObj* image = PiInsertObject(par, 5, zqobjImage, {});
  image->SetWidth(720);
  image->SetHeight(360);
  doc.LayOut();
  TZqVirtPage* page = doc.body->PageList().Get(0);
  auto bmp = PpBitmap(288, 192);
  // The second round paints the page with its image reference already present; the count must stay
  // at 1 instead of growing with every repaint.
  for (int round = 0; round < 2; ++round) {
    doc.engine.PaintRTFPage(0, 0, 0, 0, 0, &bmp->Canvas(), {}, 96, 96, -1, -1, {}, nullptr);
    EXPECT_EQ(page->FImageRefs.Count(), 1) << round;
  }
  // At the image character's place.
  const TZqVirtPageImage* placed = page->FImageRefs.Get(0);
  ASSERT_NE(placed, nullptr);
  int32_t x = kMargin;
  // Each xoff is the distance from the character before, so adding those of characters 1 to 5
  // gives the left edge of the image character at index 5.
  for (int32_t i = 1; i <= 5; ++i) x += par->CharPos[static_cast<size_t>(i)].xoff;
  EXPECT_EQ(placed->x, x);
}

namespace {

// A paragraph object with a button over the first inch of its line.
class PiPopupObject : public TCustomParagraphObj {
public:
  PiPopupObject() : TCustomParagraphObj(300) {}
  bool CheckPopup(TZqRTFEngineBasis*, TParagraph*, TZqVirtPage*, int32_t,
                  TZqPopupParagraphObjRect& r) override {
    r.x = kMargin;
    r.Y = kMargin;
    r.Width = kRes;
    // With a negative height, Y is the lower edge: the button covers kMargin - kRes / 2 to
    // kMargin, and the painter has to deliver top and bottom in the right order.
    r.Height = -kRes / 2;  // grows upwards
    r.Visible = true;
    return true;
  }
};

}  // namespace

TEST(PaintInline, PopupRectanglesFollowThePagesScale) {
  struct Case {
    const char* what;
    int32_t x, y, pw, ph, res;
    TZqRTFEnginePaintPagesModes modes;
    double scale;  // canvas pixels per page unit
  };
  // In the last case the page is fitted into a quarter of its width and height, so the scale is
  // 0.25 whatever the resolution of 150 says.
  const Case cases[] = {
      {"96 dpi", 0, 0, 0, 0, 96, {}, 96.0 / kRes},
      {"192 dpi moved", 10, 20, 0, 0, 192, {}, 192.0 / kRes},
      {"world scaled",
       5,
       5,
       kPageW / 4,
       kPageH / 4,
       150,
       {zqUseWorldScaling, zqUseProvidedWidthHeight},
       0.25},
  };
  for (const Case& c : cases) {
    HandLaidDoc doc;
    TParagraph* par = doc.Add(u"With a popup");
    par->ParagraphObjAdd(new PiPopupObject());
    doc.LayOut();
    doc.engine.FPopupRectCount = 0;
    auto bmp = PpBitmap(700, 500);
    // The desktop mode is what makes the painter collect buttons; the same page painted without it
    // at the end of the test collects none.
    doc.engine.PaintRTFPage(0, c.x, c.y, c.pw, c.ph, &bmp->Canvas(), {zqpInPaintDesktop}, c.res,
                            c.res, -1, -1, c.modes, nullptr);
    ASSERT_EQ(doc.engine.FPopupRectCount, 1) << c.what;
    const TZqPopupParagraphObjRect& r = doc.engine.FPopupRect[0];
    // Index counts from 1, while ParagraphObjGet counts from 0.
    EXPECT_EQ(r.Index, 1);
    EXPECT_EQ(r.ParagraphObj, par->ParagraphObjGet(0));
    const auto at = [&](int32_t v) { return static_cast<int32_t>(std::lround(v * c.scale)); };
    // Scaling and rounding may take place in a different order in the painter, so one pixel of
    // difference is allowed.
    EXPECT_NEAR(r.scRect.left, c.x + at(kMargin), 1) << c.what;
    EXPECT_NEAR(r.scRect.right, c.x + at(kMargin + kRes), 1) << c.what;
    EXPECT_NEAR(r.scRect.top, c.y + at(kMargin - kRes / 2), 1) << c.what;
    EXPECT_NEAR(r.scRect.bottom, c.y + at(kMargin), 1) << c.what;
  }
  // Printing registers no buttons.
  HandLaidDoc doc;
  doc.Add(u"With a popup")->ParagraphObjAdd(new PiPopupObject());
  doc.LayOut();
  PiRecord(doc);
  EXPECT_EQ(doc.engine.FPopupRectCount, 0);
}

TEST(PaintInlineExternal, LinkPageRendersInAnOutsideConverter) {
  // Without the converter the test fails instead of being skipped, so an incomplete installation
  // is noticed.
  ASSERT_TRUE(PpHaveSvgConverter()) << "emf2svg-conv is installed by scripts/install-deps.sh";
  HandLaidDoc doc;
  TParagraph* par = doc.Add(u"Read the manual now");
  TZqTextObj* open = PiInsertObject(par, 5, zqobjHyperlink, {zqobjUsedPairwise, zqobjIsOpening});
  open->SetTag(5);
  open->SetSource(u"https://example.org/manual");
  PiInsertObject(par, 15, zqobjHyperlink, {zqobjUsedPairwise, zqobjIsClosing})->SetTag(5);
  doc.LayOut();
  const std::string content = PpPageAsSvg(doc, {zqpInPaintForVesk}, "zq_paint_inline");
  // The words come out as text; the link's characters one by one.
  EXPECT_NE(content.find("Read"), std::string::npos);
  EXPECT_NE(content.find(" now"), std::string::npos);
  EXPECT_NE(content.find("[m]"), std::string::npos);
}

TEST(PaintInline, ClassPaintEventsMayTakeOver) {
  struct Case {
    bool fixed;  // an object of fixed width, drawn by the painter or the class
    bool handleBackground;
    bool textShown;
  };
  // A handled background keeps the painter from drawing a fixed-width
  // object; a field's text is drawn anyway, only its cell fill is left out.
  const Case cases[] = {
      {true, false, true}, {true, true, false}, {false, true, true}, {false, false, true}};
  for (const Case& c : cases) {
    PiFieldDoc f(u"abc");
    if (c.fixed) {
      // Mode is read, extended and set again, so the modes the object already has are kept.
      TZqTextObj* obj = f.par->GetObjectRef(2);
      TZqTextObjModes modes = obj->Mode();
      modes.Include(zqobjUseFixedWidthAndPaintObj);
      obj->SetMode(modes);
    }
    TZqTextObjectClasses classes(nullptr);
    TZqTextObjectClass* cls = classes.Items()->Add();
    // The class answers for text objects only, which is the type of the field in PiFieldDoc.
    cls->FObjTypeRequired = TZqTextObjTypes{zqobjTextObject};
    std::vector<RECT> cells;
    int32_t painted = 0;
    cls->FOnObjectClassPaintBackground = [&](TObject*, TZqRTFEngineBasis*, TZqTextObjectClass*,
                                             TZqTextObj*, TCanvas*, int32_t, int32_t, const RECT& r,
                                             TZqVirtPage*, bool& handled,
                                             TextObjectClassPaintContModes& cont) {
      cells.push_back(r);
      handled = c.handleBackground;
      cont.Include(zqSuppressUnderline);
    };
    // This handler only counts and leaves handled alone, so whether the text is missing depends on
    // the background handler and the fixed width.
    cls->FOnObjectClassPaint = [&](TObject*, TZqRTFEngineBasis*, TZqTextObjectClass*, TZqTextObj*,
                                   TCanvas*, int32_t, int32_t, const RECT&, TZqVirtPage*, bool&,
                                   TextObjectClassPaintContModes&) { ++painted; };
    f.doc.engine.SetZqTextObjectClasses(&classes);
    const auto records = PiRecord(f.doc);
    // The classes object and the variables its handlers capture are local to this loop pass, so
    // the engine has to let go of it before they disappear.
    f.doc.engine.SetZqTextObjectClasses(nullptr);
    EXPECT_EQ(PiTextRecord(records, u"abc") != nullptr, c.textShown);
    // Asked in both passes, with the character's cell.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(painted, 2);
    EXPECT_EQ(cells[0].right - cells[0].left, f.par->CharPos[2].Width);
  }
}

TEST(PaintInline, DashTextsAreDrawnAsLines) {
  for (const char16_t* dash : {u"\u2013", u"\u2014"}) {
    PiFieldDoc f(dash);
    const auto records = PiRecord(f.doc);
    // Neither dash may appear as text; the single line counted below takes its place.
    EXPECT_EQ(PiTextRecord(records, dash), nullptr);
    int32_t lines = 0;
    for (const PpRecord& r : records) lines += r.type == EMR_LINETO ? 1 : 0;
    EXPECT_EQ(lines, 1);
  }
}

TEST(PaintInline, RotatedFieldTextTurnsItsFont) {
  struct Case {
    TZqTextObjTextRenderModeFlag flag;
    int32_t orientation;
  };
  // Font orientation is given in tenths of a degree, so 90 degrees are 900.
  const Case cases[] = {{zqTextRotate90, 900}, {zqTextRotate180, 1800}, {zqTextRotate270, 2700}};
  for (const Case& c : cases) {
    PiFieldDoc f(u"up");
    f.par->GetObjectRef(2)->SetRenderMode(TZqTextObjTextRenderMode{c.flag});
    const auto records = PiRecord(f.doc);
    int32_t orientation = -1;
    for (const PpRecord& r : records) {
      // The font description starts 12 bytes into the record and its orientation another 12 bytes
      // further on. Stopping at the text keeps the last font created before it, and -1 remains if
      // there was none.
      if (r.type == EMR_EXTCREATEFONTINDIRECTW) orientation = r.Int(12 + 12);
      if (r.type == EMR_EXTTEXTOUTW && r.Text() == u"up") break;
    }
    EXPECT_EQ(orientation, c.orientation);
  }
}
