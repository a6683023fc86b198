// Footnotes and report bands in the paragraph walk: a footnote reference
// numbers its footnote and stacks the footnote's area at the bottom of the
// page of its line, or moves the line (from the previous reference on) to
// the next rectangle with its footnote when both no longer fit; a report
// band gets a label line across the page above its children, a report
// group an end line below them.
#include <algorithm>

#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/engine/ZqRTFFormatterRun.h"
#include "source/model/ZqLabelDef.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"

namespace {

// Label heights of report bands, twips.
constexpr int32_t kBandLabelTwips = 300;
constexpr uint32_t kBandLabelFlags = 0x4000;
constexpr uint32_t kBandEndFlags = 0x24000;

int32_t StyleNumber(TZqRTFDataCollectionBase* doc, const UnicodeString& name) {
  if (name.empty() || doc->RTFProps() == nullptr || doc->RTFProps()->ParStyles() == nullptr) {
    return 0;
  }
  return std::max(0, doc->RTFProps()->ParStyles()->GetID(name));
}

}  // namespace

// ============================================================ footnotes

bool TZqFormatRun::IsFootnoteRef(TParagraph* par, int32_t p) {
  if (p < 0 || p >= par->CharCount || !par->IsCharObject(p)) return false;
  const TZqTextObj* obj = par->GetObjectRef(p);
  return obj != nullptr && obj->ObjType() == zqobjFootnote;
}

void TZqFormatRun::FootnoteBottom() {
  ctx.footnote_gap = st.page->BottomLineCount() > 0 ? ctx.yres / 20 : 0;
  TZqVirtPagePrintRect* rect = Rect();
  st.bottom = rect->Y + rect->maxh - ctx.footnote_gap;
}

bool TZqFormatRun::PlaceFootnote(TParagraph* par, int32_t p, int32_t h, int32_t& moveFrom) {
  moveFrom = -1;
  TZqTextObj* obj = par->GetObjectRef(p);
  TZqVirtPage* page = st.page;
  TFootnoteMark mark;
  mark.pos = p;
  mark.bottom_count = page->BottomLineCount();
  mark.counter = ctx.footnote_counter;
  mark.rect_heights = FreeRectHeights(page);
  // Numbering: a speed reformat reads the numbers the full layout gave;
  // a reference that has none yet is counted.
  if (ctx.speed && obj->CParam() > 0) {
    ctx.footnote_counter = obj->CParam();
  } else {
    ++ctx.footnote_counter;
    obj->SetCParam(ctx.footnote_counter);
  }
  obj->SetParentRTFPage(prop.pagenr);

  TZqRTFDataBlock* note = ctx.doc->Find(zqIsFootnote, zqraOnAllPages, 0, obj->Name());
  // A footnote area laid out from within its own block would recurse.
  if (note == ctx.block) note = nullptr;
  if (note != nullptr) {
    note->SetStyleNr(StyleNumber(ctx.doc, obj->StyleName()));
    note->_TextNumber = ctx.footnote_counter;
    note->_ParentTxtObject = obj;
  }
  TZqVirtPageRTFDataFrame_Record frame;
  page->AddFootnoteDataRef(frame, ctx.doc, prop.pagenr, note, obj);

  // Do the line and its footnotes still fit above the notes?
  const int32_t gap = ctx.yres / 20;
  TZqVirtPagePrintRect* rect = Rect();
  const int32_t newBottom = rect->Y + rect->maxh - gap;
  const int32_t lineHeight = std::max(st.line_height, h);
  const bool fits = st.y + lineHeight + prop.footerheight <= newBottom;
  // A line at the top of its rectangle keeps its footnotes: moving it on
  // would find no more room. Neither can a line move while the page is
  // being changed.
  const bool canMove = st.line_ref.Y > rect->Y && !ctx.in_next_page;
  if (!fits && canMove) {
    RestoreFreeRectHeights(page, mark.rect_heights);
    ctx.footnote_counter = mark.counter;
    moveFrom = st.line_start_pos;
    for (const TFootnoteMark& earlier : line_footnotes) moveFrom = earlier.pos + 1;
    return false;
  }
  if (note != nullptr || frame.h > 0) {
    page->InsertAtBottom(frame);
  } else {
    // No footnote text: the number counts, the page keeps its room.
    RestoreFreeRectHeights(page, mark.rect_heights);
  }
  line_footnotes.push_back(std::move(mark));
  FootnoteBottom();
  return true;
}

void TZqFormatRun::TakeBackFootnotes(int32_t pos) {
  bool changed = false;
  while (!line_footnotes.empty() && line_footnotes.back().pos >= pos) {
    const TFootnoteMark& mark = line_footnotes.back();
    st.page->SetBottomLineCount(mark.bottom_count);
    RestoreFreeRectHeights(st.page, mark.rect_heights);
    ctx.footnote_counter = mark.counter;
    line_footnotes.pop_back();
    changed = true;
  }
  if (changed) FootnoteBottom();
}

void TZqFormatRun::DropOpenLine(TParagraph* par) {
  if (!st.line_pending || st.line_index < 0) return;
  TakeBackFootnotes(st.line_start_pos);
  while (!line_images.empty()) {
    st.page->SetImageRefCount(line_images.back().second);
    line_images.pop_back();
  }
  prop.YOff = st.line_ref.Y - Rect()->Y;
  st.y = st.line_ref.Y;
  st.par_chars -= st.line_chars;
  --st.line_index;
  --prop.StartLineNr;
  par->LimitLines(st.line_index + 1);
  if (!line_pages.empty()) line_pages.pop_back();
  st.line_pending = false;
  st.line_height = 0;
  st.line_base = 0;
  st.line_descent = 0;
  st.line_width = 0;
  st.line_chars = 0;
  st.line_force = false;
}

std::vector<int32_t> TZqFormatRun::FreeRectHeights(TZqVirtPage* page) {
  std::vector<int32_t> heights;
  for (int32_t i = 0; i < page->FreeRectCount(); ++i) heights.push_back(page->GetFreeRect(i)->maxh);
  return heights;
}

void TZqFormatRun::RestoreFreeRectHeights(TZqVirtPage* page, const std::vector<int32_t>& heights) {
  for (size_t i = 0; i < heights.size() && static_cast<int32_t>(i) < page->FreeRectCount(); ++i) {
    page->GetFreeRect(static_cast<int32_t>(i))->maxh = heights[i];
  }
}

void TZqFormatRun::ClearPageFrames(TZqVirtPage* page) {
  if (page == nullptr) return;
  // Footnote areas: the last added first, each giving its room (and the
  // first one its gap) back to every rectangle.
  while (page->BottomLineCount() > 0) {
    const int32_t count = page->BottomLineCount();
    TZqVirtPageRTFDataFrame_Record last;
    int32_t height = 0;
    for (int32_t i = page->RTFDataCount(); i-- > 0;) {
      // The stack's last frame is the last frame added to it.
      if (page->GetRTFData(i, last) && last.zorder == 1000 && last.txtobj != nullptr &&
          last.txtobj->ObjType() == zqobjFootnote) {
        height = last.h;
        break;
      }
    }
    page->SetBottomLineCount(count - 1);
    const int32_t gap = count == 1 ? page->FYPixelsPerInch / 30 : 0;
    for (int32_t i = 0; i < page->FreeRectCount(); ++i) page->GetFreeRect(i)->maxh += height + gap;
  }
  // Text box frames.
  for (int32_t i = page->RTFDataCount(); i-- > 0;) {
    TZqVirtPageRTFDataFrame* frame = page->GetRTFData(i);
    if (frame != nullptr && frame->txtobj != nullptr) page->DeleteRTFData(i);
  }
}

// ========================================================= report bands

void TZqFormatRun::AddBandLine(TParagraph* band, uint32_t flags, int32_t height, bool label) {
  if (Rect()->maxh < prop.YOff + height) NextPage(false);
  TZqVirtPage* page = st.page;
  TZqVirtPageImageLineRef ref;
  ref.Par = band;
  ref.LineNr = 0;
  ref.lineflags = flags;
  ref.x = 0;
  ref.txoff = 0;
  ref.extrah = 0;
  ref.w = page->FWidth;
  ref.h = height;
  ref.Y = Rect()->Y + prop.YOff;
  ref.table_col = ToWord(prop.table_col);
  const int32_t index = page->AddLine(ref, prop.rectnr);
  if (label) {
    band->LimitLines(0);
    band->MakeLine(0);
    TLine& line = band->Lines[0];
    line = TLine{};
    line.CharStart = 0;
    line.CharPLen = band->CharCount;
    line.RectWidth = ToWord(page->FWidth);
    line.Height = ToWord(height);
    line.PageNum = std::max(0, prop.pagenr - ctx.page_nr_offset);
    line.PageLineNr = ToWord(index + 1);
    band->pagenr = prop.pagenr - ctx.page_nr_offset;
  }
  prop.YOff += height;
  page->FLastPrintedYPos = ref.Y + height;
  Reload();
}

void TZqFormatRun::LayoutBand(TParagraph* band) {
  TZqRTFDataCollectionBase* doc = ctx.doc;
  const TZqParagraphType type = band->ParagraphType();
  // 1.
  band->SetLineStartNr(prop.StartLineNr);
  doc->StatusMsg(3, u"Found Band " + IntToStr(static_cast<int32_t>(type)));
  // 2. A band that starts a new page.
  if (band->prop.Contains(paprNewPage) && !ctx.special) {
    if (band == ctx.first_par) {
      st.page->FStartedWithFF = true;
    } else {
      ctx.block->FCurrentFormatPar = band;
      ctx.block->FCurrentFormatPosInPar = 0;
      st.page->FMode.Exclude(zqfrmParentHasFooter);
      CloseLine(st.prev_padding_b);
      if (doc->LabelDef() != nullptr && doc->LabelDef()->Active()) {
        NextRect(false);
      } else {
        NextPage(false);
      }
      st.page->FStartedWithFF = true;
      st.page->FStartPar = band;
    }
  }
  // 3.
  StartSection(band, false);
  // 4. The band starts below the open line; a rectangle already full
  // gives way to the next one.
  CloseLine(st.prev_padding_b);
  ctx.block->FCurrentFormatPar = band;
  ctx.block->FCurrentFormatPosInPar = 0;
  Reload();
  if (st.y + prop.footerheight >= st.bottom && prop.YOff > 0) NextRect(false);
  if (level == 0 && st.page->LineCount() == 0) st.page->FStartPar = band;
  // 5. The label line.
  const int32_t height = MulDiv(kBandLabelTwips, ctx.yres, 1440);
  AddBandLine(band, kBandLabelFlags, height, true);
  ++prop.StartLineNr;
  // 6. The children.
  if (!band->prop.Contains(paprIsCollapsed) && band->ChildPar() != nullptr) {
    st.sub_prop = prop;
    st.sub_prop.Par = band->ChildPar();
    st.sub_prop.OnlyThis = false;
    st.sub_prop.LastLinePage = -1;
    st.sub_prop.LastLineNr = -1;
    if (!band->prop.Contains(paprIsTable)) {
      st.sub_prop.extra_paddl = 0;
      st.sub_prop.extra_paddr = 0;
      st.sub_prop.extra_paddt = 0;
      st.sub_prop.extra_paddb = 0;
    }
    {
      TZqFormatRun nested(ctx, st.sub_prop, table_prop, level + 1, nullptr);
      nested.Execute(band->ChildPar());
    }
    prop.pagenr = st.sub_prop.pagenr;
    prop.rectnr = st.sub_prop.rectnr;
    prop.YOff = st.sub_prop.YOff;
    prop.StartLineNr = st.sub_prop.StartLineNr;
    Reload();
    CloseLine(st.prev_padding_b);
    Reload();
  }
  // 7. A group's end line.
  if (type == zqIsReportGroup) AddBandLine(band, kBandEndFlags, height, false);
}
