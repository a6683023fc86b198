// Plain documents measured in a real font and laid out by the page
// formatter: the lines, page starts and page bottoms must follow from the
// measured widths and heights alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "source/engine/ZqRTFFormatter.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// A letter-sized page with one-inch margins: 6.5 by 9 inches of text, at
// the measuring resolution of 600 pixels per inch.
constexpr int32_t kLayoutLSRes = 600;
constexpr int32_t kLayoutLSTextWidth = 3900;
constexpr int32_t kLayoutLSTextHeight = 5400;
constexpr int32_t kLayoutLSTop = 600;

struct LayoutLSDoc {
  LayoutLSDoc() {
    data = engine.RTFData();
    // Laid out at the measuring resolution, as for the printer.
    data->UpdateReformatMode(true, true);
    props = data->RTFProps();
    TTextHeader& h = data->Header();
    h.SetPageWidth(12240);
    h.SetPageHeight(15840);
    h.SetLeftMargin(1440);
    h.SetRightMargin(1440);
    h.SetTopMargin(1440);
    h.SetBottomMargin(1440);
    // Plain text: no widow or orphan control, no keep pass.
    data->SetFormatOptionsEx(data->FormatOptionsEx() & ~(static_cast<uint32_t>(zqfAvoidWidows) |
                                                         static_cast<uint32_t>(zqfAvoidOrphans)));
    data->SetFormatOptionsEx2(0);
    body = data->Get(zqIsBody, zqraOnAllPages, u"");
    TZqCharAttr ca;
    ca.Set(ZqAT_CharFont, props->AddFontName(u"Liberation Sans"));
    ca.Set(ZqAT_CharFontSize, 1200);
    attr = static_cast<uint32_t>(props->Attributes()->GetIndex(ca));
  }

  TParagraph* Add(const std::u16string& text) {
    TParagraph* par = pars.empty() ? body->FirstPar() : body->AppendNewPar(true);
    par->SetText(text, attr);
    par->prop.Include(paprMustInit);
    pars.push_back(par);
    return par;
  }

  TZqRTFEnginePaint engine{nullptr};
  TZqRTFDataCollectionBase* data = nullptr;
  TZqRTFProps* props = nullptr;
  TZqRTFDataBlock* body = nullptr;
  uint32_t attr = 0;
  std::vector<TParagraph*> pars;
};

// Words of 1 to 11 letters, mixed case and a few signs-free punctuation,
// from a fixed sequence.
std::u16string LayoutLSText(uint32_t& seed, int32_t words) {
  static const char16_t kLetters[] = u"etaoinshrdlucmfwypvbgkqjxzETAOINSHR,.";
  std::u16string text;
  for (int32_t w = 0; w < words; ++w) {
    seed = seed * 1103515245u + 12345u;
    const int32_t length = 1 + static_cast<int32_t>((seed >> 16) % 11);
    for (int32_t i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += kLetters[(seed >> 16) % (sizeof(kLetters) / sizeof(kLetters[0]) - 1)];
    }
    if (w + 1 < words) text += u' ';
  }
  return text;
}

// Where a paragraph's lines start, from its measured widths: a blank
// always stays on its line, a word goes to the next line when it would end
// beyond the text width.
std::vector<int32_t> LayoutLSBreaks(const TParagraph* par, int32_t width) {
  std::vector<int32_t> starts = {0};
  int32_t x = 0;
  int32_t lastBreak = -1;  // first character after the last blank
  for (int32_t p = 0; p < par->CharCount; ++p) {
    const int32_t w = par->CharPos[static_cast<size_t>(p)].Width;
    if (par->CharItem[static_cast<size_t>(p)] == u' ') {
      x += w;
      lastBreak = p + 1;
      continue;
    }
    if (x + w > width && lastBreak > starts.back()) {
      starts.push_back(lastBreak);
      x = 0;
      for (int32_t q = lastBreak; q < p; ++q) x += par->CharPos[static_cast<size_t>(q)].Width;
    }
    x += w;
  }
  return starts;
}

}  // namespace

TEST(PaintLayoutTest, PlainLiberationSansDocumentFollowsItsMeasures) {
  LayoutLSDoc d;
  uint32_t seed = 7;
  for (int32_t i = 0; i < 90; ++i) {
    seed = seed * 1103515245u + 12345u;
    d.Add(LayoutLSText(seed, 5 + static_cast<int32_t>((seed >> 16) % 120)));
  }
  d.body->Reformat(0, -1, nullptr, nullptr);
  ASSERT_GT(d.body->PageList().Count(), 0);
  TZqVirtPage* first = d.body->PageList().Get(0);
  ASSERT_EQ(first->GetFreeRect(0)->w, kLayoutLSTextWidth);
  ASSERT_EQ(first->GetFreeRect(0)->maxh, kLayoutLSTextHeight);
  ASSERT_EQ(first->GetFreeRect(0)->Y, kLayoutLSTop);

  // 12 points of the font at 600 pixels per inch: an em of 100 pixels,
  // lines a little higher.
  const int32_t lineHeight = d.pars[0]->CharPos[0].Height;
  ASSERT_GT(lineHeight, 100);
  ASSERT_LT(lineHeight, 130);
  const int32_t linesPerPage = kLayoutLSTextHeight / lineHeight;

  // The lines of every paragraph, and the paragraph of every line of the
  // document in order.
  std::vector<TParagraph*> owners;
  std::vector<bool> opening;  // the line is its paragraph's first
  for (TParagraph* par : d.pars) {
    SCOPED_TRACE(static_cast<int>(owners.size()));
    const std::vector<int32_t> starts = LayoutLSBreaks(par, kLayoutLSTextWidth);
    ASSERT_EQ(par->LineCount(), static_cast<int32_t>(starts.size()));
    for (size_t k = 0; k < starts.size(); ++k) {
      EXPECT_EQ(par->Lines[k].CharStart, starts[k]);
      EXPECT_EQ(par->Lines[k].Height, lineHeight);
      owners.push_back(par);
      opening.push_back(k == 0);
    }
  }
  const int32_t lines = static_cast<int32_t>(owners.size());
  const int32_t pages = (lines + linesPerPage - 1) / linesPerPage;
  ASSERT_GT(pages, 3);
  ASSERT_EQ(d.body->PageList().Count(), pages);
  int32_t pagesOpeningWithAParagraph = 0;
  for (int32_t k = 0; k < pages; ++k) {
    SCOPED_TRACE(k);
    TZqVirtPage* page = d.body->PageList().Get(k);
    const int32_t onPage = std::min(linesPerPage, lines - k * linesPerPage);
    EXPECT_EQ(page->LineCount(), onPage);
    // The first paragraph begun on the page; a page that opens in the
    // middle of a paragraph has none, so that a layout from that page
    // never starts the paragraph over.
    const size_t top = static_cast<size_t>(k * linesPerPage);
    EXPECT_EQ(page->FStartPar, opening[top] ? owners[top] : nullptr);
    if (opening[top]) ++pagesOpeningWithAParagraph;
    EXPECT_EQ(page->FLastPrintedYPos, kLayoutLSTop + onPage * lineHeight);
    EXPECT_EQ(page->FPagenrAsDefined, k + 1);
  }
  // The first page and at least one later one.
  EXPECT_GE(pagesOpeningWithAParagraph, 2);
}

// A text box at the start of a paragraph, text flowing beside it: in
// right-to-left mode (every paragraph aligned right) as in the ordinary
// one, the box stays on the page and no line of text reaches into it.
TEST(PaintLayoutTest, ATextBoxKeepsItsPlaceBesideRightToLeftText) {
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    LayoutLSDoc d;
    if (rtl) d.data->SetFormatOptions(d.data->FormatOptions() | zqWriteRightToLeft);
    uint32_t seed = 11;
    TParagraph* par = d.Add(LayoutLSText(seed, 160));
    // As the editor inserts a text box: an inch into the text area.
    TZqRTFDataBlock* block = nullptr;
    TZqTextObj* obj = d.data->ObjectEnv()->InsertTextBox(3000, 1000, par, block);
    ASSERT_NE(obj, nullptr);
    ASSERT_NE(block, nullptr);
    block->FirstPar()->Insert(0, u"Words in the box that run over more than one of its lines",
                              d.attr);
    block->FirstPar()->prop.Include(paprMustInit);
    d.body->Reformat(0, -1, nullptr, nullptr);
    TZqVirtPage* page = d.body->PageList().Get(0);
    ASSERT_NE(page, nullptr);
    const TZqVirtPageImage* image = page->FindImage(obj);
    ASSERT_NE(image, nullptr);
    const TZqVirtPagePrintRect* area = page->GetFreeRect(0);
    ASSERT_NE(area, nullptr);
    EXPECT_GE(image->x, area->x);
    EXPECT_LE(image->x + image->w, area->x + area->w);
    int32_t beside = 0;
    for (int32_t k = 0; k < page->LineCount(); ++k) {
      const TZqVirtPageImageLineRef& ref = page->fLineRes[static_cast<size_t>(k)];
      if (ref.Par != par || ref.Y >= image->y + image->h || ref.Y + ref.h <= image->y) continue;
      const TLine& line = par->Lines[ref.LineNr];
      int32_t from = line.CharStart;
      int32_t to = line.CharStart + line.CharPLen;
      while (to > from && par->CharItem[static_cast<size_t>(to - 1)] == u' ') --to;
      // The object's own place holder takes no room in the line.
      if (from < to && par->CharItem[static_cast<size_t>(from)] == 1) ++from;
      if (from >= to) continue;
      ++beside;
      int32_t start = ref.x + ref.txoff;
      for (int32_t i = line.CharStart; i <= from; ++i) {
        start += par->CharPos[static_cast<size_t>(i)].xoff;
      }
      int32_t end = start;
      for (int32_t i = from; i < to; ++i) end += par->CharPos[static_cast<size_t>(i)].Width;
      EXPECT_TRUE(end <= image->x || start >= image->x + image->w)
          << "line " << ref.LineNr << " from " << start << " to " << end << ", box from "
          << image->x << " to " << image->x + image->w;
      EXPECT_LE(end, area->x + area->w + 1) << "line " << ref.LineNr;
    }
    EXPECT_GE(beside, 1);
  }
}
