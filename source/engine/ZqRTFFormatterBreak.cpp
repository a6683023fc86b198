// The character loop of the page formatter: where lines of a paragraph
// break (blanks, hyphenation points, signs, the document's hyphenation
// event, a maximum line length), measuring inline objects, and moving a
// line on when it no longer fits.
#include <algorithm>

#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/types.h"
#include "source/engine/ZqRTFEngineBasis.h"
#include "source/engine/ZqRTFFormatterRun.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"

namespace {

// True when the page holds an object that text flows around.
bool HasFloatingImages(const TZqVirtPage* page) {
  for (int32_t i = 0; i < page->ImageRefCount(); ++i) {
    const TZqVirtPageImageMode& mode = page->GetImageRef(i)->Mode;
    if (mode.Contains(zqImgLeftWrap) || mode.Contains(zqImgRightWrap) ||
        mode.Contains(zqImgNoWrap)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// ======================================================== empty paragraph

void TZqFormatRun::LayoutEmptyParagraph(TParagraph* par) {
  // 1.
  ++prop.StartLineNr;
  const bool hidden = par->Hidden();
  const int32_t defaultHeight = par->_DefaultHeight;
  CloseLine(st.prev_padding_b);
  // 2.
  if (!hidden && st.y + defaultHeight + prop.footerheight + st.space_before >= st.bottom &&
      !AtTopOfRect()) {
    ctx.block->FCurrentFormatPar = par;
    ctx.block->FCurrentFormatPosInPar = 0;
    if (prop.Mode.Contains(zqfrmMustKeepRowTogether) && level > 0) {
      prop.Mode.Include(zqfrmIsKeepRowTogether);
      return;
    }
    NextRect(false);
    if (level == 0 && st.page->LineCount() == 0) st.page->FStartPar = par;
    DropSpaceBeforeAtTop();
  }
  // 3.
  int32_t height = defaultHeight;
  if ((ctx.options_ex & zqfHideEmptyParElements) != 0 && par->HasChildren()) height = 0;
  // 4.
  par->LimitLines(0);
  par->MakeLine(0);
  TLine& line = par->Lines[0];
  line = TLine{};
  line.PageNum = std::max(0, prop.pagenr - ctx.page_nr_offset);
  line.RectWidth = ToWord(prop.area_w - st.indent_right - st.padding_l - st.padding_r -
                          st.indent_left - st.indent_first);
  line.Height = ToWord(height);
  par->pagenr = prop.pagenr - ctx.page_nr_offset;
  line_pages.assign(1, prop.pagenr);
  st.line_index = 0;
  // 5.
  OpenLine();
  st.line_par = par;
  st.line_par_hidden = hidden;
  st.line_is_container_first = par->prop.Contains(paprIsTable);
  TZqVirtPagePrintRect* rect = Rect();
  TZqVirtPageImageLineRef& ref = st.line_ref;
  ref = TZqVirtPageImageLineRef{};
  ref.Par = par;
  ref.LineNr = 0;
  ref.lineflags = height == 0 ? ZqLineFlagEmptyZeroHeight : 0;
  ref.x = ToWord(rect->x + st.line_x);
  ref.Y = rect->Y + prop.YOff;
  ref.w = ToWord(prop.area_w);
  int32_t txoff = st.indent_left + st.padding_l;
  if (!(st.num_style != nullptr && st.indent_first < 0)) txoff += st.indent_first;
  if (st.alignment == 1) txoff = prop.area_w / 2;
  if (st.alignment == 2) txoff = prop.area_w;
  // Left-aligned, the empty line starts right of a floating object.
  if (st.alignment == 0 && !hidden && HasFloatingImages(st.page)) {
    int32_t x = ref.x + txoff;
    int32_t until = -1;
    if (st.page->FindStartPos(rect->x + prop.area_x, x, st.right_x, ref.Y, 1, std::max(height, 1),
                              until) == zqFoundXY &&
        x > ref.x + txoff) {
      txoff = x - ref.x;
      par->prop.Include(paprHasGraphics);
    }
  }
  ref.txoff = txoff;
  st.line_width = 0;
  // 6.
  const bool aboveNestedTable = par->prop.Contains(paprIsTable) && par->ChildPar() != nullptr &&
                                par->ChildPar()->ParagraphType() == zqIsTable &&
                                (ctx.options_ex2 & zqfDontHideParAboveNestedTable) == 0;
  // A hidden paragraph's floating objects still take their places when
  // asked to.
  if (hidden && (ctx.options_ex2 & zqfUseFloatingImagesOfHiddenParagraph) != 0 &&
      HasPositionedObjects(par)) {
    PlacePositionedObjects(par);
  }
  if (hidden || aboveNestedTable) {
    st.line_height = 0;
    st.line_base = 0;
    st.line_descent = 0;
    ref.tybase = 0;
  } else {
    prop.YOff += st.space_before;
    st.line_height = height;
    ref.extrah = ToWord(st.padding_t + st.padding_b);
    ref.tybase = ToWord(st.space_before);
    st.line_base = std::min<int32_t>(par->_DefaultBase, height);
    st.line_descent = height - st.line_base;
  }
  st.y = rect->Y + prop.YOff;
  st.line_extra = hidden ? 0 : st.space_after;
}

// ============================================================ new lines

void TZqFormatRun::StartNewLine(TParagraph* par, int32_t p, int32_t charHeight, bool& stop) {
  // 1. The line before is done.
  CloseLine(st.line_index < 0 ? st.prev_padding_b : 0);
  st.break_pos = -1;
  st.break_kind = kBreakNone;
  pending_hyphen = 0;
  line_hyphenated = false;
  tab_nowrap = false;
  tab_aligned = false;
  const bool first = st.line_index < 0;
  line_footnotes.clear();
  // Text that moved on with its footnote starts on the next rectangle.
  if (p == footnote_move_pos) {
    footnote_move_pos = -1;
    NextRect(false);
    if (ctx.stop_run) {
      stop = true;
      return;
    }
  }
  // A line kept back by the orphan rule starts on the next rectangle.
  if (p == st.orphan_pos && !first) {
    st.orphan_pos = -1;
    NextRect(false);
    if (ctx.stop_run) {
      stop = true;
      return;
    }
  }
  int32_t h = charHeight;
  if (h > 8 * ctx.yres && h > Rect()->maxh) h = Rect()->maxh - 10;
  // 2. Room for the line; a line that finds none on an empty rectangle
  // is reported once and goes on. Beside floating objects the line starts
  // right of them, or moves down below them.
  bool reported = false;
  int32_t floatStart = -1;
  int32_t floatRight = -1;
  for (;;) {
    // Objects placed for a paragraph whose first line moved on go with it,
    // before the line looks for room beside them.
    if (first && placed_page >= 0 && placed_page != prop.pagenr) PlacePositionedObjects(par);
    const int32_t spaceBefore = first ? st.space_before + st.padding_t : 0;
    if (st.y + spaceBefore + h + prop.footerheight <= st.bottom) {
      const int32_t pageBefore = prop.pagenr;
      const int32_t rectBefore = prop.rectnr;
      if (!FlowAroundObjects(par, p, first, h, spaceBefore, floatStart, floatRight)) break;
      if (ctx.stop_run) {
        stop = true;
        return;
      }
      // Below the objects there was no room left here: the line goes on
      // where the free-rectangle step took it.
      if (prop.pagenr != pageBefore || prop.rectnr != rectBefore) DropSpaceBeforeAtTop();
      continue;
    }
    if (AtTopOfRect() && p < par->CharCount && par->IsCharObject(p)) {
      // An object higher than an empty rectangle is shrunk to fit it.
      const int32_t roomW =
          std::max(1, st.right_x - (Rect()->x + prop.area_x + st.padding_l + st.indent_left));
      const int32_t roomH = std::max(1, st.bottom - st.y - spaceBefore - prop.footerheight);
      if (par->CharPos[static_cast<size_t>(p)].Width > 1 &&
          par->CharPos[static_cast<size_t>(p)].Height > 1) {
        const double scale =
            std::min(static_cast<double>(roomW) / par->CharPos[static_cast<size_t>(p)].Width,
                     static_cast<double>(roomH) / par->CharPos[static_cast<size_t>(p)].Height);
        par->CharPos.SetMember(
            static_cast<size_t>(p), &TZqCharPos::Width,
            ToWord(std::max(
                1, static_cast<int32_t>(par->CharPos[static_cast<size_t>(p)].Width * scale))));
        par->CharPos.SetMember(
            static_cast<size_t>(p), &TZqCharPos::Height,
            ToWord(std::max(
                1, static_cast<int32_t>(par->CharPos[static_cast<size_t>(p)].Height * scale))));
        h = par->CharPos[static_cast<size_t>(p)].Height;
        ctx.doc->StatusMsg(11, u"Image was shrinked on page " + IntToStr(prop.pagenr + 1));
        break;
      }
    }
    if (AtTopOfRect() && !reported) {
      reported = true;
      ctx.doc->StatusMsg(12, u"Internal Reformat Error #1");
    }
    // A body line higher than the whole text area of an empty page, whose
    // paper could hold it (a header and a footer took the rest), stays
    // and reaches below the area: the next page would be no roomier, and
    // moving on would never end. A line higher than the paper itself moves
    // on until the page limit stops the layout.
    // A document that ignores soft page breaks (pages of samples, one
    // each, that only hard breaks start) keeps such a line on its page
    // also when it is higher than the paper: the painter leaves out what
    // reaches below the paper.
    if (AtTopOfRect() && prop.rectnr == 0 && st.page->LineCount() == 0 && level == 0 &&
        !ctx.special && ctx.block->Kind() == zqIsBody && !IsInTable(par) &&
        (spaceBefore + h <= st.page->FHeight || (ctx.options_ex & zqfIgnoreSoftPagebreaks) != 0)) {
      break;
    }
    ctx.block->FCurrentFormatPar = par;
    ctx.block->FCurrentFormatPosInPar = p;
    NextRect(false);
    if (ctx.stop_run) {
      stop = true;
      return;
    }
    DropSpaceBeforeAtTop();
  }
  // A runaway narrow cell stops making lines.
  if (par->prop.Contains(paprIsTable) && prop.area_w < ctx.xres / 2 && st.line_index >= 6 &&
      st.par_chars < 2 * (st.line_index + 1)) {
    stop = true;
    return;
  }
  // The line's record.
  ++st.line_index;
  par->MakeLine(st.line_index);
  if (first) par->pagenr = prop.pagenr - ctx.page_nr_offset;
  ++prop.StartLineNr;
  if (st.line_index > 0) {
    TLine& prev = par->Lines[st.line_index - 1];
    if (prev.CharStart + prev.CharPLen > p) prev.CharPLen = p - prev.CharStart;
  }
  TLine& line = par->Lines[st.line_index];
  line = TLine{};
  line.CharStart = p;
  line.PageNum = std::max(0, prop.pagenr - ctx.page_nr_offset);
  line_pages.push_back(prop.pagenr);

  // 3. Open it.
  st.line_x = prop.area_x;
  OpenLine();
  st.line_par = par;
  st.line_par_hidden = false;
  st.line_is_container_first = first && par->prop.Contains(paprIsTable);
  TZqVirtPagePrintRect* rect = Rect();
  TZqVirtPageImageLineRef& ref = st.line_ref;
  ref = TZqVirtPageImageLineRef{};
  ref.Par = par;
  ref.LineNr = ToWord(st.line_index);
  ref.x = ToWord(rect->x + prop.area_x);
  ref.Y = rect->Y + prop.YOff;
  ref.w = ToWord(prop.area_w);
  if (st.border_run > 0 || !first) {
    ref.h = 0;
    ref.tybase = ToWord(first ? st.space_before : 0);
    if (first) prop.YOff += st.space_before;
  } else {
    ref.tybase = ToWord(st.padding_t + st.space_before);
    prop.YOff += st.padding_t + st.space_before;
  }
  st.y = rect->Y + prop.YOff;
  // 4. Where the text starts.
  LineTextStart();
  if (first && st.num_style != nullptr) st.char_x += st.num_overhang;
  // Right of a floating object, and up to the next one.
  if (floatStart > st.char_x) st.char_x = floatStart;
  st.wrap_x = floatRight >= 0 ? std::min(floatRight, st.right_x) : st.right_x;
  st.line_text_start = st.char_x;
  ref.txoff = st.char_x - ref.x;
  const int32_t firstIndent = first ? st.indent_first : 0;
  line.RectWidth = st.line_text_start > st.right_x
                       ? 0
                       : prop.area_w - st.indent_right - st.padding_l - st.padding_r -
                             st.indent_left - firstIndent;
  // 6.
  st.line_height = 0;
  st.line_base = 0;
  st.line_descent = 0;
  st.line_width = 0;
  st.line_chars = 0;
  st.line_start_pos = p;
  line_images.clear();
}

// ====================================================== floating objects

bool TZqFormatRun::FlowAroundObjects(TParagraph* par, int32_t p, bool first, int32_t h,
                                     int32_t above, int32_t& start, int32_t& right) {
  start = -1;
  right = -1;
  if (!HasFloatingImages(st.page)) return false;
  TZqVirtPagePrintRect* rect = Rect();
  // Where the text of the line would start without objects.
  int32_t x = rect->x + prop.area_x + st.padding_l + st.indent_left;
  if (first && (st.num_style == nullptr || st.indent_first > 0)) x += st.indent_first;
  const int32_t nominal = x;
  // The room the line needs: its first word. Objects in it are measured
  // only when the line takes them: they count with no width here.
  int32_t word = 0;
  int32_t firstHeight = 0;
  for (int32_t k = p; k < par->CharCount; ++k) {
    if (par->IsCharObject(k)) continue;
    const char16_t c = par->CharItem[static_cast<size_t>(k)];
    const TZqCharPos& pos = par->CharPos[static_cast<size_t>(k)];
    if (firstHeight == 0 && c > 31) firstHeight = pos.Height;
    if (c <= 32) break;
    word += pos.Width;
  }
  word = std::clamp(word, 1, std::max(1, st.right_x - nominal));
  if (firstHeight <= 0) firstHeight = std::max(h, 1);
  const int32_t y = st.y + above;
  const int32_t height = first ? std::max({h, ctx.yres / 10, 1}) : std::max(h, 1);
  int32_t until = -1;
  const TZqVirtPageFindMode found =
      st.page->FindStartPos(rect->x + prop.area_x, x, st.right_x, y, word, height, until);
  if (found == zqNoSpaceAtAll) {
    // Below the objects that leave no room beside them; at the top of a
    // rectangle they fill, the line stays (the next one would not do
    // better).
    const int32_t step = std::max(until - y, ctx.yres / 16);
    if (AtTopOfRect() && st.y + step + prop.footerheight >= st.bottom) return false;
    ctx.block->FCurrentFormatPar = par;
    ctx.block->FCurrentFormatPosInPar = p;
    NextRect(true, step);
    return true;
  }
  if (found != zqFoundXY) return false;
  if (x > nominal) {
    start = x;
    par->prop.Include(paprHasGraphics);
  }
  const int32_t from = std::max(start, nominal);
  int32_t limit = from;
  if (st.page->FindEndPos(limit, st.right_x, y, word, firstHeight) == zqFoundXY &&
      limit < st.right_x) {
    right = std::max(limit, from + 1);
    par->prop.Include(paprHasGraphics);
  }
  return false;
}

// ============================================================== objects

void TZqFormatRun::MeasureObjectAt(TParagraph* par, int32_t p, int32_t& w, int32_t& h) {
  TZqTextObj* obj = par->GetObjectRef(p);
  if (obj == nullptr) return;
  const TZqTextObjType type = obj->ObjType();
  const TZqTextObjModes& mode = obj->Mode();
  if (type == zqobjBookmark) {
    if (!mode.Contains(zqobjIsClosing) && !obj->Name().empty()) {
      // A bookmark met again (its line moved on) keeps one entry with the
      // page it ends up on.
      TStringList& list = ctx.block->BookmarkList(ctx.block->FBookmarkListSelect ? 0 : 1);
      TObject* page =
          reinterpret_cast<TObject*>(static_cast<intptr_t>(prop.pagenr - ctx.page_nr_offset));
      const int32_t last = list.Count() - 1;
      if (last >= 0 && list.Strings(last) == obj->Name()) {
        list.SetObjects(last, page);
      } else {
        list.AddObject(obj->Name(), page);
      }
    }
    w = 0;
    h = 0;
    par->CharPos.SetMember(static_cast<size_t>(p), &TZqCharPos::Width, 0);
    return;
  }
  if (type == zqobjFootnote) {
    // The mark shows the number its footnote gets here, which measuring
    // the paragraph could not know: it is measured with that number, so
    // that the line makes room for it. Numbering itself is left to the
    // placing of the footnote.
    const int32_t number =
        ctx.speed && obj->CParam() > 0 ? obj->CParam() : ctx.footnote_counter + 1;
    obj->SetCParam(number);
    TZqTextObj* paintObject = nullptr;
    bool lockWidth = false;
    TZqMeasureObjectMode measureMode;
    measureMode.Include(zqMeasureInReformat);
    int32_t markW = 0;
    int32_t markH = 0;
    ctx.engine->MeasureObject(measureMode, par, p, prop.pagenr - ctx.page_nr_offset, st.char_x,
                              st.right_x, prop.YOff, st.bottom, st.page, markW, markH, paintObject,
                              nullptr, par->SectionID, lockWidth);
    w = std::max(markW, 0);
    par->CharPos.SetMember(static_cast<size_t>(p), &TZqCharPos::Width, ToWord(w));
    if (markH > 0) {
      h = markH;
      par->CharPos.SetMember(static_cast<size_t>(p), &TZqCharPos::Height, ToWord(h));
      if (par->CharPos[static_cast<size_t>(p)].BASE > par->CharPos[static_cast<size_t>(p)].Height)
        par->CharPos.SetMember(static_cast<size_t>(p), &TZqCharPos::BASE,
                               par->CharPos[static_cast<size_t>(p)].Height);
    }
    return;
  }
  if (mode.Contains(zqobjRelativeToParagraph) || mode.Contains(zqobjRelativeToPage)) {
    // Placed beside or behind the text, not in the line.
    w = 0;
    h = 0;
    par->CharPos.SetMember(static_cast<size_t>(p), &TZqCharPos::Width, 0);
    par->CharPos.SetMember(static_cast<size_t>(p), &TZqCharPos::Height, 0);
    return;
  }
  if (type == zqobjMergeField && ctx.engine->_sf) {
    // Field names shown: an end tag takes no room, other tags their own
    // width within the line.
    w = 0;
    if (!mode.Contains(zqobjIsClosing)) {
      const int32_t own = obj->Width();
      if (own > 0) {
        w = std::min(MulDiv(own, ctx.xres, 1440), st.right_x - (Rect()->x + prop.area_x) - 1);
      }
    }
    w = std::max(w, 0);
    par->CharPos.SetMember(static_cast<size_t>(p), &TZqCharPos::Width, ToWord(w));
    return;
  }
  TZqTextObj* paintObject = nullptr;
  bool lockWidth = false;
  // A text box in the line takes the height of its text.
  if (obj->ObjRef() != nullptr && obj->ObjRef()->GetRTFDataBlock() != nullptr) {
    LayoutTextBox(par, obj, nullptr);
  }
  TZqMeasureObjectMode measureMode;
  measureMode.Include(zqMeasureInReformat);
  ctx.engine->MeasureObject(measureMode, par, p, prop.pagenr, st.char_x, st.right_x, prop.YOff,
                            st.bottom, st.page, w, h, paintObject, nullptr, par->SectionID,
                            lockWidth);
  if (w == 0 && h == 0 && st.line_height == 0) st.line_force = true;
  if (type == zqobjHorizontalLine) {
    w = st.right_x - (Rect()->x + prop.area_x);
    h = std::max(h, 3);
  }
  // An object wider than a whole line or higher than the rectangle is
  // scaled to fit; one that only misses the rest of this line goes to the
  // next line instead of shrinking.
  const int32_t lineStart =
      st.line_chars == 0 ? st.char_x : std::min(st.char_x, st.line_text_start);
  const int32_t roomW = InlineObjectRoom(std::max(1, st.wrap_x - lineStart), h);
  const int32_t roomH = std::max(1, Rect()->maxh - ctx.min_cell_pad);
  if (w > 0 && h > 0 && (w > roomW || h > roomH) && type != zqobjHorizontalLine) {
    const double scale = std::min(static_cast<double>(roomW) / w, static_cast<double>(roomH) / h);
    if (scale < 1.0) {
      w = std::max(1, static_cast<int32_t>(w * scale));
      h = std::max(3, static_cast<int32_t>(h * scale));
    }
  }
  par->CharPos.SetMember(static_cast<size_t>(p), &TZqCharPos::Width, ToWord(w));
  par->CharPos.SetMember(static_cast<size_t>(p), &TZqCharPos::Height, ToWord(h));
  if (type == zqobjImage) {
    // A picture in the line stands on the base line like a large letter,
    // all of it above the base line; a centred one straddles it.
    par->CharPos.SetMember(static_cast<size_t>(p), &TZqCharPos::BASE,
                           ToWord(mode.Contains(zqobjPositionAtCenter) ? h / 2 : h));
    st.break_pos = -1;
    st.break_kind = kBreakNone;
  } else if (par->CharPos[static_cast<size_t>(p)].BASE >
             par->CharPos[static_cast<size_t>(p)].Height) {
    par->CharPos.SetMember(static_cast<size_t>(p), &TZqCharPos::BASE,
                           par->CharPos[static_cast<size_t>(p)].Height);
  }
}

void TZqFormatRun::PlaceInlineImage(TParagraph* par, int32_t p, int32_t x, int32_t w, int32_t h) {
  TZqTextObj* obj = par->GetObjectRef(p);
  if (obj == nullptr || obj->ObjType() != zqobjImage) return;
  // On the base line when lower than it, else at the top of the line.
  const int32_t top = st.y;
  int32_t index = 0;
  const int32_t before = st.page->ImageRefCount();
  if (h < st.line_base) {
    st.page->AddImage(index, obj, x, top + st.line_base - h, w, h, TZqVirtPageImageMode());
  } else {
    TZqVirtPageImageMode mode;
    mode.Include(zqImagePositionedAsChar);
    st.page->AddImage(index, obj, x, top, w, h, mode);
  }
  line_images.emplace_back(p, before);
}

// =========================================================== hyphenation

int32_t TZqFormatRun::TryHyphenate(TParagraph* par, int32_t p) {
  if (!ctx.doc->FOnHyphenate) return 0;
  const int32_t wordStart = st.break_pos + 1;
  const int32_t wordLength = p - st.break_pos + 1;
  int32_t count = 0;
  uint8_t offsets[16] = {};
  ctx.doc->FOnHyphenate(ctx.block, par, count, offsets, wordLength, wordStart);
  count = std::clamp(count, 0, 16);
  const int32_t n = par->CharCount;
  const int32_t hyphen = MulDiv(par->FontSizeAtPosition(p), ctx.xres, 14400);
  // The offsets count only while they rise and stay inside the word.
  int32_t valid = 0;
  for (int32_t i = 0, last = 0; i < count; ++i) {
    const int32_t off = offsets[i];
    if (off <= last || off >= wordLength - 1 || wordStart + off > n) break;
    last = off;
    valid = i + 1;
  }
  // The x where the word starts.
  int32_t x = st.line_text_start;
  for (int32_t i = st.line_start_pos + 1; i <= st.break_pos; ++i) {
    x += par->CharPos[static_cast<size_t>(i)].xoff;
  }
  x += par->CharPos[static_cast<size_t>(st.break_pos)].Width;
  for (int32_t i = valid - 1; i >= 0; --i) {
    const int32_t off = offsets[i];
    int32_t width = 0;
    for (int32_t k = wordStart; k < wordStart + off; ++k) {
      width += par->CharPos[static_cast<size_t>(k)].Width;
    }
    if (x + width + hyphen < st.wrap_x) return off;
  }
  return 0;
}

// ========================================================= lines replayed

TZqFormatterCounts ZqFormatterCounts;

namespace {

bool SameLines(const std::vector<TLine>& a, const std::vector<TLine>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].CharStart != b[i].CharStart || a[i].CharPLen != b[i].CharPLen ||
        a[i].Height != b[i].Height || a[i].TextHeight != b[i].TextHeight ||
        a[i].TextBase != b[i].TextBase || a[i].TextDescent != b[i].TextDescent ||
        a[i].TextWidth != b[i].TextWidth) {
      return false;
    }
  }
  return true;
}

uint64_t LinesKey(const TParagraph* par, const std::vector<TLine>& lines, uint64_t inputs) {
  const int32_t n = par->CharCount;
  uint64_t h = ZqHashMix(inputs, static_cast<uint64_t>(n));
  h = ZqHashBytes(h, par->CharItem.data(), static_cast<size_t>(n) * sizeof(char16_t));
  h = par->CharAttr.Fingerprint(h);
  h = par->CharPos.Fingerprint(h);
  for (const TLine& line : lines) {
    h = ZqHashMix(h, (static_cast<uint64_t>(static_cast<uint32_t>(line.CharStart)) << 32) |
                         static_cast<uint32_t>(line.CharPLen));
    h = ZqHashMix(h, line.Height);
    h = ZqHashMix(h, (static_cast<uint64_t>(line.TextHeight) << 48) |
                         (static_cast<uint64_t>(line.TextBase) << 32) |
                         (static_cast<uint64_t>(line.TextDescent) << 16) | line.TextWidth);
  }
  return h == 0 ? 1 : h;
}

}  // namespace

uint64_t TZqFormatRun::LineKey(const TParagraph* par, uint64_t inputs) {
  return LinesKey(par, par->Lines, inputs);
}

uint64_t TZqFormatRun::LineInputs(TParagraph* par, bool hyphenation, int32_t& availFirst,
                                  int32_t& availOther) {
  availFirst = 0;
  availOther = 0;
  // Lines whose breaks hang on more than the text and the room of a line
  // are always broken anew: hyphenation, objects and footnotes, tables,
  // text that does not wrap, headers and footers.
  if (level != 0 || ctx.special || ctx.in_repeat_rows || hyphenation || st.nowrap ||
      ctx.block->Kind() != zqIsBody || par->CharCount <= 0 || !par->_CharObjectIndex.empty() ||
      IsInTable(par)) {
    return 0;
  }
  // The room of a line as StartNewLine leaves it beside no object.
  const int32_t right = prop.area_x + prop.area_w - st.padding_r - st.indent_right;
  const int32_t left = prop.area_x + st.padding_l + st.indent_left;
  int32_t first = left;
  if (st.num_style == nullptr || st.indent_first > 0) first += st.indent_first;
  if (st.num_style != nullptr) first += st.num_overhang;
  availFirst = right - first;
  availOther = right - left;
  uint64_t h = 0x6C696E6573ull;
  h = ZqHashMix(h, static_cast<uint32_t>(availFirst));
  h = ZqHashMix(h, static_cast<uint32_t>(availOther));
  h = ZqHashMix(h, static_cast<uint32_t>(st.alignment));
  h = ZqHashMix(h, static_cast<uint32_t>(st.padding_r));
  h = ZqHashMix(h, static_cast<uint32_t>(st.max_line_chars));
  h = ZqHashMix(h, ctx.options & (zqJustifySoftLinebreaks | zqJustifyHardLinebreaks));
  h = ZqHashMix(h, ctx.options_ex2 & zqfXMLOutlineMode);
  h = ZqHashMix(h, ctx.doc->UseCAfsHiddenTextMode ? 1 : 0);
  h = ZqHashMix(h, (static_cast<uint64_t>(par->_DefaultHeight) << 16) | par->_DefaultBase);
  h = ZqHashMix(h, par->prop.Contains(paprRightToLeft) ? 1 : 0);
  return h == 0 ? 1 : h;
}

int32_t TZqFormatRun::ReplayLines(TParagraph* par, const std::vector<TLine>& lines,
                                  int32_t availFirst, int32_t availOther, bool& open, bool& stop,
                                  int32_t& lineEnd) {
  const int32_t n = par->CharCount;
  const auto& cp = par->CharPos;
  const int32_t nominal = par->_DefaultHeight;
  int32_t p = 0;
  for (const TLine& was : lines) {
    // The empty line behind a closing line break is made after the loop.
    if (was.CharStart >= n) break;
    const int32_t len = was.CharPLen;
    if (was.CharStart != p || len <= 0 || p + len > n) return p;
    const TZqCharPos head = cp[static_cast<size_t>(p)];
    int32_t h = head.Height;
    if (head.Width == 0 && h == 0) h = nominal;
    StartNewLine(par, p, h, stop);
    if (stop) return p;
    if (st.line_index == 0 && p == 0) AutoDecimalTab(par);
    // The breaking loop takes over where the line has another room, or
    // where a character higher than the first might not fit below it.
    if (st.wrap_x - st.line_text_start != (st.line_index == 0 ? availFirst : availOther) ||
        (was.Height > h && st.y + was.Height + prop.footerheight > st.bottom)) {
      open = true;
      return p;
    }
    // The measures of the line as the loop left them, else from its
    // characters, as the loop takes them.
    int32_t height = h;
    int32_t base = 0;
    int32_t descent = 0;
    int32_t widths = head.Width;
    if (was.TextWidth != kZqLineNotMeasured) {
      height = was.TextHeight;
      base = was.TextBase;
      descent = was.TextDescent;
      widths = was.TextWidth;
    } else {
      ++ZqFormatterCounts.lines_measured;
      if (h > 0) {
        base = std::min<int32_t>(head.BASE, h);
        descent = h - base;
      }
      cp.ForEachIn(static_cast<size_t>(p) + 1, static_cast<size_t>(p + len),
                   [&](const TZqCharPos& c) {
                     // A character of no height adds nothing to the three.
                     const int32_t ch = c.Height;
                     const int32_t b = std::min<int32_t>(c.BASE, ch);
                     widths += c.Width;
                     height = std::max(height, ch);
                     base = std::max(base, b);
                     descent = std::max(descent, ch - b);
                   });
    }
    // The characters' widths never fall below nought: the line is widest
    // at its end.
    st.char_x += widths;
    st.line_height = height;
    st.line_base = base;
    st.line_descent = descent;
    st.line_width = std::max(0, st.char_x - st.line_ref.x);
    st.line_chars = len;
    st.par_chars += len;
    TLine& line = par->Lines[st.line_index];
    line.CharPLen = len;
    line.Height = was.Height;
    KeepLineMeasures(par, widths);
    p += len;
    lineEnd = p;
    ++ZqFormatterCounts.lines_replayed;
  }
  return p;
}

void TZqFormatRun::KeepLineMeasures(TParagraph* par, int32_t widths) {
  if (st.line_index < 0 || st.line_index >= par->LineCount()) return;
  TLine& line = par->Lines[st.line_index];
  const auto fits = [](int32_t v) { return v >= 0 && v < kZqLineNotMeasured; };
  if (!fits(st.line_height) || !fits(st.line_base) || !fits(st.line_descent) || !fits(widths)) {
    line.TextWidth = kZqLineNotMeasured;
    return;
  }
  line.TextHeight = static_cast<uint16_t>(st.line_height);
  line.TextBase = static_cast<uint16_t>(st.line_base);
  line.TextDescent = static_cast<uint16_t>(st.line_descent);
  line.TextWidth = static_cast<uint16_t>(widths);
}

// ============================================================= the loop

void TZqFormatRun::LayoutTextLines(TParagraph* par) {
  const int32_t n = par->CharCount;
  par->NeedCharPos();
  auto& cp = par->CharPos;
  const char16_t* text = par->CharItem.data();
  const bool hyphenation =
      (ctx.options & zqUseHyphenation) != 0 && !par->prop.Contains(paprDisableHyphenation);
  // An unchanged paragraph in a speed layout places its lines again as
  // they were (a layout of the whole text breaks every line anew). A
  // further attempt at the same paragraph after a rollback takes the lines
  // kept from the first.
  int32_t availFirst = 0;
  int32_t availOther = 0;
  const uint64_t inputs = LineInputs(par, hyphenation, availFirst, availOther);
  bool replay = false;
  if (inputs != 0 && ctx.speed) {
    if (replay_par == par && replay_inputs == inputs &&
        LinesKey(par, replay_lines, inputs) == replay_key) {
      replay = true;
    } else if (par->FLineKey != 0 && par->FLineKey == LineKey(par, inputs)) {
      replay_lines = par->Lines;
      replay_par = par;
      replay_inputs = inputs;
      replay_key = par->FLineKey;
      replay = true;
    }
  }
  if (!replay) replay_par = nullptr;
  par->FLineKey = 0;
  bool keyable = inputs != 0;
  const bool hiddenMode = ctx.doc->UseCAfsHiddenTextMode;
  const bool hasAttr = !par->CharAttr.empty();
  const bool hasObjects = !par->_CharObjectIndex.empty() && ctx.engine != nullptr;
  const int32_t nominal = par->_DefaultHeight;
  st.line_index = -1;
  st.line_chars = 0;
  st.par_chars = 0;
  line_footnotes.clear();
  footnote_move_pos = -1;
  placed_objects.clear();
  placed_page = -1;
  if (hasObjects && HasPositionedObjects(par)) {
    FitPositionedObjects(par);
    PlacePositionedObjects(par);
  }
  // Objects at the start measure their room from where the text starts.
  LineTextStart();
  par_tab_count = 0;
  tab_nowrap = false;
  bool newLine = true;
  bool stoppedEarly = false;
  int32_t lastWidth = 0;
  int32_t lineEnd = 0;
  int32_t p = 0;
  // A line the replay opened and left to the loop.
  bool open = false;
  if (replay) {
    bool stop = false;
    p = ReplayLines(par, replay_lines, availFirst, availOther, open, stop, lineEnd);
    if (stop) {
      stoppedEarly = true;
      p = n;
    }
  }
  const bool replayedAll = replay && p >= n && !stoppedEarly;
  if (!replayedAll) replay_par = nullptr;
  const int32_t loopFrom = p;
  while (p < n) {
    const char16_t c = text[p];
    if (c == 9) keyable = false;
    // 5. Measure.
    int32_t w = cp[static_cast<size_t>(p)].Width;
    int32_t h = cp[static_cast<size_t>(p)].Height;
    const bool hiddenChar =
        hasAttr && !hiddenMode && (par->CharAttr[static_cast<size_t>(p)] & ZqCharFlagHidden) != 0;
    if (hiddenChar) {
      w = 0;
      cp.SetMember(static_cast<size_t>(p), &TZqCharPos::Width, 0);
    }
    if (hasObjects && par->IsCharObject(p)) MeasureObjectAt(par, p, w, h);
    if (w == 0 && h == 0 && (newLine || st.line_chars == 0)) h = nominal;
    bool tabBreak = false;
    if (c == 9 && !newLine && !hiddenChar) {
      PlaceTab(par, p, tabBreak);
      w = cp[static_cast<size_t>(p)].Width;
    }

    if (!newLine) {
      // 6. A maximum line length ends the line (never before a blank or a
      // minus sign).
      const bool forced = st.max_line_chars > 0 && p - st.line_start_pos >= st.max_line_chars &&
                          c != u' ' && c != u'-';
      // 7. Does the character fit?
      bool fits = false;
      if (!forced) {
        if (st.nowrap || tab_nowrap || tabBreak || c == u' ' || w == 0) {
          fits = true;
        } else {
          fits = st.char_x + w <= st.wrap_x;
        }
        if (fits && h > st.line_height && st.y + h + prop.footerheight > st.bottom) {
          // Where a line ends now hangs on where it stands.
          fits = false;
          keyable = false;
        }
      }
      if (!fits) {
        // 8. The line ends at its last break opportunity, else before p.
        int32_t end = p;
        int32_t widths = st.char_x - st.line_text_start;
        if (st.break_pos >= st.line_start_pos && st.break_pos < p) {
          end = st.break_pos + 1;
          if (st.break_kind == kBreakBlank && hyphenation && ctx.doc->FOnHyphenate) {
            const int32_t advance = TryHyphenate(par, p);
            if (advance > 0) {
              end = st.break_pos + 1 + advance;
              line_hyphenated = true;
            }
          } else if (st.break_kind == kBreakSoftHyphen) {
            line_hyphenated = true;
          }
          if (end > n) end = n;
          st.line_height = brk_height;
          st.line_base = brk_base;
          st.line_descent = brk_descent;
          st.line_width = brk_width;
          widths = brk_text_width;
        }
        if (line_hyphenated) {
          st.line_ref.lineflags |= ZqLineFlagHyphenated;
          par->prop.Include(paprHasHyphenation);
        }
        TLine& line = par->Lines[st.line_index];
        line.CharPLen = end - st.line_start_pos;
        KeepLineMeasures(par, widths);
        st.par_chars -= p - end;
        // Images and footnotes of the characters that go to the next line
        // are placed again there.
        TakeBackFootnotes(end);
        while (!line_images.empty() && line_images.back().first >= end) {
          st.page->SetImageRefCount(line_images.back().second);
          line_images.pop_back();
        }
        if (st.alignment != 0 && end > 0) AlignLine(st.alignment, end);
        lineEnd = end;
        p = end;
        newLine = true;
        continue;
      }
    }
    if (newLine) {
      const bool opened = open;
      open = false;
      if (!opened) {
        bool stop = false;
        StartNewLine(par, p, h, stop);
        if (stop) {
          stoppedEarly = true;
          break;
        }
      }
      newLine = false;
      lastWidth = 0;
      if (hasObjects && par->IsCharObject(p)) {
        w = cp[static_cast<size_t>(p)].Width;
        h = cp[static_cast<size_t>(p)].Height;
      }
      if (!opened && st.line_index == 0 && p == 0) AutoDecimalTab(par);
      if (st.wrap_x - st.line_text_start != (st.line_index == 0 ? availFirst : availOther)) {
        keyable = false;
      }
      if (c == 9 && !hiddenChar) {
        tabBreak = false;
        PlaceTab(par, p, tabBreak);
        w = cp[static_cast<size_t>(p)].Width;
      }
    }
    // A footnote reference stacks its footnote at the page bottom, or
    // goes on with its footnote (and the text from the line's previous
    // reference) when both no longer fit.
    if (hasObjects && !ctx.in_repeat_rows && IsFootnoteRef(par, p)) {
      int32_t moveFrom = -1;
      if (!PlaceFootnote(par, p, h, moveFrom)) {
        if (moveFrom > st.line_start_pos) {
          TLine& line = par->Lines[st.line_index];
          line.CharPLen = moveFrom - st.line_start_pos;
          st.par_chars -= p - moveFrom;
          while (!line_images.empty() && line_images.back().first >= moveFrom) {
            st.page->SetImageRefCount(line_images.back().second);
            line_images.pop_back();
          }
          if (st.alignment != 0) AlignLine(st.alignment, moveFrom);
          lineEnd = moveFrom;
          footnote_move_pos = moveFrom;
        } else {
          DropOpenLine(par);
          ctx.block->FCurrentFormatPar = par;
          ctx.block->FCurrentFormatPosInPar = moveFrom;
          NextRect(false);
          if (ctx.stop_run) {
            stoppedEarly = true;
            break;
          }
          if (st.line_index < 0) DropSpaceBeforeAtTop();
          if (level == 0 && moveFrom == 0 && st.page->LineCount() == 0) st.page->FStartPar = par;
        }
        p = moveFrom;
        newLine = true;
        continue;
      }
    }
    // 9. Add the character.
    TZqCharPos placed = cp[static_cast<size_t>(p)];
    const uint16_t xoff = st.line_chars == 0 ? 0 : ToWord(lastWidth);
    if (placed.xoff != xoff) {
      placed.xoff = xoff;
      cp.Set(static_cast<size_t>(p), placed);
    }
    st.char_x += w;
    lastWidth = w;
    if (h > st.line_height) st.line_height = h;
    if (h > 0) {
      const int32_t base = std::min<int32_t>(placed.BASE, h);
      if (base > st.line_base) st.line_base = base;
      if (h - base > st.line_descent) st.line_descent = h - base;
    }
    st.line_width = std::max(st.line_width, st.char_x - st.line_ref.x);
    if (hasObjects && w > 0 && par->IsCharObject(p)) PlaceInlineImage(par, p, st.char_x - w, w, h);
    // A line with a picture on its base line holds the picture above the
    // base line and the deepest descent of its text below it.
    if (!line_images.empty()) {
      st.line_height = std::max(st.line_height, st.line_base + st.line_descent);
    }
    ++st.line_chars;
    ++st.par_chars;
    TLine& line = par->Lines[st.line_index];
    line.CharPLen = st.line_chars;
    if (h > line.Height) line.Height = ToWord(h);
    lineEnd = p + 1;
    // 6. Break opportunities after this character.
    bool opportunity = false;
    if (c == u' ' && !(hasObjects && IsFootnoteRef(par, p + 1))) {
      // A blank before a footnote reference binds it to the word before.
      opportunity = true;
      st.break_kind = kBreakBlank;
      pending_hyphen = w;
    } else if (c == u' ') {
      // No break chance here.
    } else if (c == 9) {
      // A tab is a break chance when no text follows it on the line.
      const char16_t next = p + 1 < n ? text[p + 1] : 0;
      const bool textFollows =
          st.alignment == 1 || st.alignment == 2 || (p + 1 < n && next != 9 && next != 10);
      if (!textFollows || tabBreak) {
        opportunity = true;
        st.break_kind = kBreakBlank;
        pending_hyphen = 0;
      }
    } else if (hyphenation && p + 1 < n && hasAttr &&
               (par->CharAttr[static_cast<size_t>(p + 1)] & ZqCharFlagHyphenPoint) != 0) {
      opportunity = true;
      st.break_kind = kBreakSoftHyphen;
      pending_hyphen = MulDiv(par->FontSizeAtPosition(p), ctx.xres, 14400);
    } else if (IsBreakAfterSign(c, p == n - 1 ? 0 : text[p + 1])) {
      opportunity = true;
      st.break_kind = kBreakSign;
    }
    if (opportunity) {
      st.break_pos = p;
      brk_height = st.line_height;
      brk_base = st.line_base;
      brk_descent = st.line_descent;
      brk_width = st.line_width;
      brk_text_width = st.char_x - st.line_text_start;
    }
    // 10. A line break character, or a tab that found no stop, ends the
    // line after it.
    if ((c == 10 || tabBreak) && p < n - 1) {
      KeepLineMeasures(par, st.char_x - st.line_text_start);
      if (st.alignment != 0) AlignLine(st.alignment, p + 1);
      newLine = true;
    }
    ++p;
  }
  ZqFormatterCounts.chars_broken += static_cast<uint64_t>(std::max(0, n - loopFrom));
  // The last line's measures (a replayed one keeps its own).
  if (!stoppedEarly && st.line_index >= 0 && loopFrom < n) {
    KeepLineMeasures(par, st.char_x - st.line_text_start);
  }
  // A paragraph ending in a line break gets an empty last line. Lines
  // placed again are aligned already.
  if (!stoppedEarly && n > 0 && text[n - 1] == 10 && st.line_index >= 0) {
    if (st.alignment != 0 && st.alignment != 3 && !replayedAll) AlignLine(st.alignment, n);
    bool stop = false;
    StartNewLine(par, n, std::max<int32_t>(cp[static_cast<size_t>(n - 1)].Height, nominal), stop);
    if (!stop) {
      st.line_height = std::max<int32_t>(cp[static_cast<size_t>(n - 1)].Height, nominal);
      st.line_base = std::min<int32_t>(par->_DefaultBase, st.line_height);
      st.line_descent = st.line_height - st.line_base;
      par->Lines[st.line_index].Height = ToWord(st.line_height);
    }
    lineEnd = n;
  } else if (st.line_index >= 0) {
    // 10. The last line.
    const bool justify =
        st.alignment == 3 &&
        (stoppedEarly || (ctx.options & (zqJustifySoftLinebreaks | zqJustifyHardLinebreaks)) != 0);
    if ((st.alignment == 1 || st.alignment == 2 || justify) && !replayedAll) {
      AlignLine(st.alignment, lineEnd);
    }
  }
  par->LimitLines(st.line_index + 1);
  st.line_extra = st.space_after;
  if (replayedAll) {
    // Nothing of the paragraph was written: its key holds again when the
    // lines came out as they were.
    if (SameLines(par->Lines, replay_lines)) par->FLineKey = replay_key;
    return;
  }
  // The records written while measuring and breaking go.
  par->CharPos.Trim();
  if (keyable && !stoppedEarly) par->FLineKey = LineKey(par, inputs);
}
