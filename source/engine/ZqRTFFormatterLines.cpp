// Measures of a paragraph and of its lines: paddings, indents and spacing,
// where a line's text starts, opening and closing a line with its line
// spacing, and aligning a finished line.
#include <algorithm>

#include "platform/rtl/sysmath.h"
#include "platform/rtl/types.h"
#include "source/engine/ZqRTFFormatterRun.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"

namespace {

// A null paragraph counts as no container, so callers can pass a parent or neighbour without
// testing it first.
bool IsContainer(const TParagraph* par) {
  return par != nullptr && par->prop.Contains(paprIsTable);
}

// The paragraph's flags together with those of its style: a flag given by
// the style stays when the paragraph has flags of its own.
int32_t ParagraphFlags(TParagraph* par) {
  int32_t flags = par->AGetDef(ZqAT_ParFlags, 0);
  if (par->BaseStyleNr() != 0) {
    // The flags are combined with OR, so a paragraph cannot switch off a flag that its style sets.
    if (TZqTextStyle* base = par->ABaseStyle()) flags |= base->AGetDefInherited(ZqAT_ParFlags, 0);
  }
  return flags;
}

// A text paragraph beside par (not a table, row or cell) with the same
// paragraph style.
bool SameStyleNeighbour(const TParagraph* par, const TParagraph* other) {
  // At either end of the paragraph list the neighbour is null and does not match. Two paragraphs
  // that both have style number 0 do match.
  return other != nullptr && other->ParagraphType() == zqIsSTDPar && !IsContainer(other) &&
         other->BaseStyleNr() == par->BaseStyleNr();
}

}  // namespace

// ====================================================== ParagraphIndents

void TZqFormatRun::ParagraphIndents(TParagraph* par, TZqTextStyle* numStyle) {
  (void)numStyle;  // numbering moves only the first line (num_overhang)
  const bool noMinPad = (ctx.options & zqNoMinimumCellPadding) != 0;
  const int32_t minPad = ctx.min_cell_pad;
  TParagraph* parent = par->ParentPar();
  // 1. Paddings.
  if (IsContainer(parent)) {
    // Inside a container the left and right paddings come from the parent, while top and bottom
    // stay the paragraph's own. The minimum padding replaces a side that is exactly zero; a small
    // non-zero value is kept.
    st.padding_l = parent->FPaddingL;
    st.padding_r = parent->FPaddingR;
    st.padding_t = par->FPaddingT;
    st.padding_b = par->FPaddingB;
    if (!noMinPad) {
      if (st.padding_l == 0) st.padding_l = minPad;
      if (st.padding_r == 0) st.padding_r = minPad;
    }
  } else if (prop.padding_par != nullptr && !IsContainer(par)) {
    // Paragraphs that share the paddings of padding_par act as one block: none gets top padding,
    // and the bottom padding goes to the paragraph with no successor, so it does not appear
    // between them.
    st.padding_l = prop.padding_par->FPaddingL;
    st.padding_r = prop.padding_par->FPaddingR;
    st.padding_t = 0;
    st.padding_b = par->NextPar() == nullptr ? prop.padding_par->FPaddingB : 0;
  } else {
    st.padding_l = par->FPaddingL;
    st.padding_t = par->FPaddingT;
    st.padding_r = par->FPaddingR;
    st.padding_b = par->FPaddingB;
    if (parent != nullptr && !noMinPad) {
      if (st.padding_t == 0) st.padding_t = minPad;
      if (st.padding_r == 0) st.padding_r = minPad;
      if (st.padding_l == 0) st.padding_l = minPad;
    }
    if (IsContainer(par) && par->HasChildren()) st.padding_b = 0;
  }

  // 2. Indents. A paragraph with its own IndentLeft does not inherit
  // IndentFirst.
  int32_t left = 0;
  int32_t first = 0;
  if (par->AGet(ZqAT_IndentLeft, left)) {
    if (!par->AGet(ZqAT_IndentFirst, first)) first = 0;
  } else {
    if (!par->AGetInherited(ZqAT_IndentLeft, left)) left = 0;
    if (!par->AGet(ZqAT_IndentFirst, first) && !par->AGetInherited(ZqAT_IndentFirst, first)) {
      first = 0;
    }
  }
  // Text in a container may not start left of its padding. With left 200 and first -300, first
  // becomes -200 and the first line starts exactly at the padding edge; a negative left is raised
  // to 0 before that test.
  if (IsContainer(parent)) {
    if (left < 0) left = 0;
    if (left + first < 0) first = -left;
  }
  int32_t right = 0;
  if (!par->AGet(ZqAT_IndentRight, right) && !par->AGetInherited(ZqAT_IndentRight, right)) {
    right = 0;
  }
  // Indents are stored in twips, 1440 to the inch, and scaled by the horizontal resolution: 720
  // twips at 96 per inch give 48.
  st.indent_left = left != 0 ? MulDiv(left, ctx.xres, 1440) : 0;
  st.indent_first = first != 0 ? MulDiv(first, ctx.xres, 1440) : 0;
  st.indent_right = right != 0 ? MulDiv(right, ctx.xres, 1440) : 0;

  // 3. Spacing (a hidden paragraph gets none).
  int32_t before = 0;
  int32_t after = 0;
  int32_t between = 0;
  int32_t percent = 0;
  // CloseLine reads the sign of the line spacing: a negative value is an exact height, a positive
  // one a minimum. A percentage of 1 or more takes precedence over both.
  par->AGetSpacing(ctx.yres, before, after, between, percent);
  // Contextual spacing: no space between paragraphs of one style.
  if ((before != 0 || after != 0) && (ParagraphFlags(par) & kZqParFlagContextualSpace) != 0) {
    // Each side is tested by itself, so a paragraph between one of its own style and one of
    // another loses the space on the matching side and keeps the other.
    if (SameStyleNeighbour(par, par->PrevPar())) before = 0;
    if (SameStyleNeighbour(par, par->NextPar())) after = 0;
  }
  st.space_before = before;
  st.space_after = after;
  st.line_spacing_par = between;
  st.line_percent_par = percent;
  // An exact height above the row's maximum is dropped, and the line then falls back to its
  // measured height.
  if (IsContainer(par) && prop.parmaxheight > 0 && between < 0 && -between > prop.parmaxheight) {
    st.line_spacing_par = 0;
  }

  // 4. In a text box the first line may not start left of the box.
  if (ctx.block->Kind() == zqIsOwnerSelected && st.indent_left + st.indent_first < 0) {
    // A hanging first line of -50 gets a left indent of 50, so it starts at 0. If the left indent
    // alone was negative, it becomes 0 and the first-line indent still applies.
    st.indent_left = st.indent_first < 0 ? -st.indent_first : 0;
  }
}

// ========================================================== line geometry

void TZqFormatRun::ComputeRightLimit() {
  // Uses the right padding and right indent, so ParagraphIndents has to run for the paragraph
  // first. wrap_x starts out equal to right_x and is the limit AlignLine works with.
  TZqVirtPagePrintRect* rect = Rect();
  const int32_t rx = rect != nullptr ? rect->x : 0;
  st.right_x = rx + prop.area_x + prop.area_w - st.padding_r - st.indent_right;
  st.wrap_x = st.right_x;
}

void TZqFormatRun::LineTextStart() {
  TZqVirtPagePrintRect* rect = Rect();
  const int32_t rx = rect != nullptr ? rect->x : 0;
  int32_t start = rx + st.line_x + st.padding_l + st.indent_left;
  // With numbering, a negative first-line indent is left out here. For a rectangle at 10, padding
  // 5, left 40 and first -20, the first line's text starts at 35 without a number and at 55 with
  // one.
  if (st.line_index <= 0 && (st.num_style == nullptr || st.indent_first > 0)) {
    start += st.indent_first;
  }
  st.char_x = start;
  st.line_text_start = start;
}

// The line takes its own copy of the paragraph's spacing, which CloseLine reads later. The
// remembered index lets CloseLine find the matching entry in Lines and see whether it holds text.
void TZqFormatRun::OpenLine() {
  st.line_pending = true;
  st.line_opened_at = st.line_index;
  st.line_percent = st.line_percent_par;
  st.line_spacing = st.line_spacing_par;
}

// ============================================================= CloseLine

void TZqFormatRun::CloseLine(int32_t spaceBelow) {
  // Without a pending line nothing is placed and just the padding at the end is updated, so
  // calling this twice in a row adds no second line.
  if (st.line_pending) {
    TZqVirtPageImageLineRef& ref = st.line_ref;
    TParagraph* par = st.line_par;
    const bool hidden = st.line_par_hidden;
    const int32_t H0 = st.line_height;
    int32_t H = H0;
    int32_t B = st.line_base;
    int32_t D = st.line_descent;
    int32_t T = ref.tybase;
    int32_t h = ref.h;
    int32_t cut = 0;
    const bool exact = !hidden && st.line_percent < 1 && st.line_spacing < 0;
    // 1. Line spacing.
    if (!hidden) {
      if (st.line_percent >= 1) {
        // At 150 percent a height of 20 becomes 30. Step 2 then puts half of the added 10 above
        // the text, so a base line at 16 moves to 21 and the descent becomes 9.
        H = MulDiv(H0, st.line_percent, 100);
      } else if (st.line_spacing < 0) {
        H = -st.line_spacing;
        // Half of the height removed is taken from above the base line. A line of 30 with its base
        // at 24 and an exact height of 20 gets cut 5 and base 19, leaving a descent of 1.
        cut = (H0 - H) / 2;
        B -= cut;
      } else if (H0 < st.line_spacing) {
        H = st.line_spacing;
      }
    }
    // 2. The base line within the new height.
    if (cut + T < H0 - H) {
      if (st.line_is_container_first) {
        H = B + T;
        B = H;
      } else if (H <= B) {
        // When the reduced height no longer reaches below the base line, the base is set to four
        // fifths of it: a height of 15 gives a base of 12 and a descent of 3.
        B = MulDiv(H, 4, 5);
      }
      T = 0;
      D = H - B;
    } else if (H < B) {
      B = H;
      D = 0;
    } else if (H > H0) {
      B += (H - H0) / 2;
      D = H - B;
    }
    // 3. Height of a block laid out into one page.
    if (ctx.special) {
      const int32_t bottom = ref.Y + H + h;
      // The block's text height only grows here, to the lowest line bottom seen. The absolute
      // height below does the same but skips lines without characters, unless they belong to a
      // container.
      if (ctx.block->TextHeight() < bottom) ctx.block->SetTextHeight(bottom);
      const bool hasText = IsContainer(par) || (par != nullptr && st.line_opened_at >= 0 &&
                                                st.line_opened_at < par->LineCount() &&
                                                par->Lines[st.line_opened_at].CharPLen > 0);
      if (hasText && ctx.block->AbsoluteTextHeight() < bottom) {
        ctx.block->SetAbsoluteTextHeight(bottom);
      }
    }
    // 4, 5. The room left in a row with a maximum height.
    const bool inRow = st.cell_room != MaxInt;
    bool visible = true;
    if (inRow) {
      // MaxInt means no limit. With 30 left, a line of 40 brings the room to -10 and is cut to 30.
      // The room stays negative, so a following line of 40 ends below 2 and becomes a zero-height
      // line. Exact line heights use up room but are not cut.
      st.cell_room -= H + h + spaceBelow;
      if (st.cell_room < 0 && !exact) {
        H += st.cell_room;
        if (H < 2) {
          H = 0;
          visible = false;
        }
      }
    }
    if (visible && H < 2 && !hidden) {
      const bool narrow = st.line_percent == 1 || st.line_percent == 2;
      if (narrow) {
        visible = false;
        h = 2;
      }
    }
    // 6. The line goes onto the page.
    const bool hideEmpty = (ctx.options_ex & zqfHideEmptyParElements) != 0;
    // A line of height 2 or less that is still visible, not hidden and not forced is skipped: it
    // gets no page entry and YOff does not advance. A line made invisible above still gets its
    // entry.
    if (hidden || st.line_force || H > 2 || !visible || hideEmpty) {
      ref.NextLineNr = 0;
      if (!hidden) {
        prop.YOff += H + spaceBelow + st.line_extra;
        // The height may have been cut by the cell's room since step 2, so the base is derived
        // again from the height and the unchanged descent.
        B = H - D;
        if (H == 0) {
          ref.h = 0;
          ref.tybase = 0;
        } else {
          ref.h = ToWord(T + H + h + st.line_extra + spaceBelow);
          ref.tybase = ToWord(B + T);
          if (ref.h <= ref.tybase) ref.tybase = static_cast<uint16_t>(MulDiv(ref.h, 4, 5));
        }
        // Rows taking part in a vertical merge are exempt from the maximum height. Otherwise the
        // entry is cut to it and its base line set at four fifths, since the old base could lie
        // below the cut.
        if (prop.parmaxheight > 0 && !prop.IgnoreMaxHeight && ref.h > prop.parmaxheight &&
            par != nullptr && !par->prop.Contains(paprRowMergeFirst) &&
            !par->prop.Contains(paprRowMerge)) {
          ref.extrah = 0;
          ref.h = prop.parmaxheight;
          st.line_extra = 0;
          ref.tybase = static_cast<uint16_t>(MulDiv(prop.parmaxheight, 4, 5));
        }
      }
      if (par != nullptr && par->prop.Contains(paprInActive)) ref.lineflags |= ZqLineFlagInActive;
      const TZqSpecialCharacterAttrKinds& kinds = prop.InheritedParFlags;
      if (kinds.Contains(zqTableOfContents)) ref.lineflags |= ZqLineFlagTableOfContents;
      if (kinds.Contains(zqAutomaticText)) ref.lineflags |= ZqLineFlagAutomaticText;
      if (kinds.Contains(zqHyperlink)) ref.lineflags |= ZqLineFlagHyperlink;
      if (kinds.Contains(zqBookmarkedText)) ref.lineflags |= ZqLineFlagBookmarked;
      if (kinds.Contains(zqProtectedText)) ref.lineflags |= ZqLineFlagProtected;
      if (prop.parmaxheight > 0 && (ctx.options_ex2 & zqfDontHideOverflowLinesInTableCells) == 0) {
        ref.lineflags |= ZqLineFlagMaxHeightRow;
      }
      // No line of this run is on the current page yet, so this entry starts a new chain instead
      // of being linked from an earlier one.
      if (prop.LastLinePage != prop.pagenr) ref.lineflags |= ZqLineFlagFirstOfRun;
      ref.extrah = 0;
      TZqVirtPage* page = st.page;
      page->FLastPrintedYPos = std::max(page->FLastPrintedYPos, ref.Y + ref.h);
      page->FLastPrintedXPos = std::max(page->FLastPrintedXPos, ref.x + st.line_width);
      ref.table_col = ToWord(prop.table_col);
      const int32_t index = page->AddLine(ref, prop.rectnr);
      if ((ref.lineflags & (ZqLineFlagStructure | ZqLineFlagCountsAsText)) == 0 && par != nullptr &&
          ref.LineNr < par->LineCount()) {
        TLine& line = par->Lines[ref.LineNr];
        // Page line numbers are stored from 1, as 0 means not placed yet. A number already set is
        // kept.
        if (line.PageLineNr == 0) line.PageLineNr = ToWord(index + 1);
        line.BASE = ToWord(B);
      }
      // The previous line is linked to this one only if both are on the same page and its index is
      // within the page's list; a page change therefore breaks the chain.
      if (prop.LastLinePage == prop.pagenr && prop.LastLineNr >= 0 && prop.LastLineNr < 65535 &&
          prop.LastLineNr < page->LineCount()) {
        page->fLineRes[static_cast<size_t>(prop.LastLineNr)].NextLineNr = ToWord(index);
      }
      prop.LastLineNr = index;
      prop.LastLinePage = prop.pagenr;
    }
    // 7. The open line is done.
    st.line_height = 0;
    st.line_width = 0;
    st.line_force = false;
    st.line_extra = 0;
    st.line_base = 0;
    st.line_descent = 0;
    st.line_pending = false;
    // The drawing position is taken again from the rectangle and YOff, so the next line starts at
    // the offset just reached.
    st.y = Rect()->Y + prop.YOff;
  }
  // 8. The bottom padding that a following paragraph's line closes with.
  st.prev_padding_b = st.padding_b;
}

// ============================================================= AlignLine

void TZqFormatRun::AlignLine(int32_t alignment, int32_t endPos) {
  TParagraph* par = st.par;
  if ((ctx.options_ex2 & zqfXMLOutlineMode) != 0) return;
  const int32_t start = st.line_start_pos;
  const int32_t n = par->CharCount;
  if (endPos > n) endPos = n;
  // Past this point the line has at least one character, so reading text[endPos - 1] below stays
  // in range.
  if (endPos <= start) return;
  auto& cp = par->CharPos;
  const char16_t* text = par->CharItem.data();
  int32_t rightLimit = st.wrap_x;
  if (st.nowrap && (alignment == 1 || alignment == 2)) rightLimit = st.line_ref.x + st.line_ref.w;
  const int32_t textStart = st.line_text_start;
  const int32_t hyphen = line_hyphenated ? ctx.hyphen_width : 0;

  // Trailing blanks, tabs and line breaks do not count.
  int32_t last = endPos;
  // Blanks are trimmed for measuring only. The characters after last stay in the line and still
  // get offsets when it is justified.
  while (last > start && (text[last - 1] == u' ' || text[last - 1] == 9 || text[last - 1] == 10)) {
    --last;
  }

  if (alignment == 3) {
    if (rightLimit <= 0) return;
    const bool lastLine = endPos >= n;
    const bool endsAtBreak = text[endPos - 1] == 10 || (endPos < n && text[endPos] == 10);
    bool stretch = true;
    if (lastLine && (ctx.options & zqJustifyHardLinebreaks) == 0) stretch = false;
    if (endsAtBreak && (ctx.options & zqJustifySoftLinebreaks) == 0) stretch = false;
    int32_t from = start;
    for (int32_t i = start; i < last; ++i) {
      // Stretching starts after the last tab, so text that was positioned by tabs keeps its place.
      if (text[i] == 9) from = i + 1;
    }
    int32_t blanks = 0;
    int32_t widths = 0;
    for (int32_t i = from; i < last; ++i) {
      if (text[i] == u' ') {
        // Blanks are counted but their widths are left out, because the justified width replaces
        // them.
        ++blanks;
      } else {
        widths += cp[i].Width;
      }
    }
    widths += hyphen;
    if (!stretch || blanks == 0) {
      // An unstretched line gets its natural offsets, each being the width of the character
      // before. The first character's offset is left alone, as it holds the line's own shift.
      for (int32_t i = start + 1; i < endPos; ++i)
        cp.SetMember(i, &TZqCharPos::xoff, cp[i - 1].Width);
      return;
    }
    // The justified part starts where its first character stands.
    int32_t partStart = textStart;
    // Offsets are steps from one character to the next, so adding them up to the start of the part
    // includes the tab advances before it.
    for (int32_t i = start; i <= from && i < endPos; ++i) partStart += cp[i].xoff;
    const int32_t room = rightLimit - partStart - widths;
    if (room <= 0) return;
    // The remainder goes to the first blanks, one unit each. A room of 30 over 4 blanks gives 7
    // and a remainder of 2, so the blanks become 8, 8, 7 and 7 and the text ends exactly at the
    // limit.
    const int32_t each = room / blanks;
    int32_t extra = room % blanks;
    for (int32_t i = from + 1; i < endPos; ++i) {
      const int32_t prev = i - 1;
      int32_t advance = cp[prev].Width;
      // Trailing blanks keep their own width; they were not counted in blanks and would push the
      // division off.
      if (text[prev] == u' ' && prev < last) {
        advance = each + (extra > 0 ? 1 : 0);
        if (extra > 0) --extra;
      }
      cp.SetMember(i, &TZqCharPos::xoff, ToWord(advance));
    }
    return;
  }

  // Right and centre: the room after the text.
  int32_t sum = 0;
  for (int32_t i = start; i < last; ++i) sum += cp[i].Width;
  sum += hyphen;
  if (alignment == 2) {
    // In a right-to-left paragraph the sum is taken again up to endPos, so trailing blanks count
    // and the hyphen width does not.
    if (par->prop.Contains(paprRightToLeft)) {
      sum = 0;
      for (int32_t i = start; i < endPos; ++i) sum += cp[i].Width;
    }
    const int32_t room = rightLimit - textStart - sum;
    // Text wider than the line leaves the offset as it was, rather than storing a negative room in
    // an unsigned word.
    if (room >= 0) cp.SetMember(start, &TZqCharPos::xoff, ToWord(room));
  } else if (alignment == 1) {
    if (n == 1) {
      const int32_t available = rightLimit - textStart;
      cp.SetMember(0, &TZqCharPos::xoff, ToWord((available - cp[0].Width) / 2));
      return;
    }
    // The right padding is added back before halving. With limit 500, padding 10, text start 100
    // and width 310, the room is 100 and the line moves by 50, added to the offset it already has.
    int32_t room = rightLimit + st.padding_r - textStart - sum;
    if (line_hyphenated) room -= 2 * ctx.hyphen_width;
    const int32_t half = room / 2;
    if (half >= 1) cp.SetMember(start, &TZqCharPos::xoff, ToWord(cp[start].xoff + half));
  }
}
