// Tab stops of the page formatter: the jump to the hanging indent, left,
// right, centre and decimal stops of the paragraph and the default stops
// of the document, and the automatic decimal stop of a cell paragraph.
#include <algorithm>

#include "platform/rtl/sysmath.h"
#include "platform/rtl/types.h"
#include "source/engine/ZqRTFFormatterRun.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFSectionProps.h"

// The document's own separator counts when its code is above 32; zero, control characters and the
// blank fall back to the system separator.
char16_t TZqFormatRun::DecimalChar() const {
  const char16_t c = ctx.doc->Header().DecimalTabChar();
  return c > 32 ? c : ZqSystemDecimalSeparator;
}

// Adds up the widths already stored in CharPos for the text after p, so those characters must have
// been measured first. withinBlank returns the width in front of the last blank met, the part that
// fits if the line wraps there. For "ab cd" at 10 pixels a character and p = -1 the result is 50
// and withinBlank is 20.
int32_t TZqFormatRun::FollowingTextWidth(TParagraph* par, int32_t p, char16_t stopAt,
                                         int32_t& withinBlank) {
  const int32_t n = par->CharCount;
  const bool hiddenMode = ctx.doc->UseCAfsHiddenTextMode;
  const bool hasAttr = !par->CharAttr.empty();
  int32_t width = 0;
  withinBlank = 0;
  for (int32_t i = p + 1; i < n; ++i) {
    const char16_t c = par->CharItem[static_cast<size_t>(i)];
    if (c == 10 || c == 9 || (stopAt > 0 && c == stopAt)) break;
    // Hidden text takes no room unless hidden text mode is on. The skip comes before the blank
    // test, so a hidden blank is no wrap point either.
    if (hasAttr && !hiddenMode && (par->CharAttr[static_cast<size_t>(i)] & ZqCharFlagHidden) != 0) {
      continue;
    }
    if (c <= 32) withinBlank = width;
    width += par->CharPos[static_cast<size_t>(i)].Width;
  }
  return width;
}

// Gives the tab at p its width: first by the jump to the hanging indent, otherwise by the next
// stop. Some paths return without writing a width, and the value already in CharPos then stays.
void TZqFormatRun::PlaceTab(TParagraph* par, int32_t p, bool& tabBreak) {
  const int32_t xres = std::max(ctx.xres, 1);
  // Stops are kept in twips, 1440 to the inch, while the pen moves in pixels: at 96 pixels per
  // inch, 48 pixels are 720 twips.
  auto toTwips = [xres](int32_t v) { return MulDiv(v, 1440, xres); };
  auto toPixels = [xres](int32_t v) { return MulDiv(v, xres, 1440); };
  // 1.
  tab_nowrap = false;
  const int32_t origin = Rect()->x + prop.area_x + st.padding_l;
  const int32_t t = st.char_x;
  const int32_t rel = t - origin;
  int32_t jump = 0;
  bool toExplicit = false;
  // 2. The hanging indent of the paragraph's own first indent.
  int32_t ownFirst = 0;
  if ((ctx.options_ex2 & zqfDontTabToIndentFirst) == 0 && par->AGet(ZqAT_IndentFirst, ownFirst)) {
    const bool first = par_tab_count == 0 && p == 0;
    const bool anyLine = (ctx.options_ex2 & zqfHangingIndentWithTab) != 0 && p == 0;
    if ((first || anyLine || rel < st.indent_left) && st.indent_first < 0) {
      int32_t stop = 0;
      TTabKind kind = tkLeft;
      if (par->TabstopGetNext(toTwips(rel + 2), MaxInt, stop, kind, 0) < 0) {
        stop = 0;
        kind = tkLeft;
      }
      int32_t left = 0;
      if (!par->AGetInherited(ZqAT_IndentLeft, left)) left = 0;
      const int32_t x0 = toTwips(rel);
      // An explicit stop beats the jump when it lies between the pen and the left indent, or
      // beyond the indent without being a left stop. With the pen at 0 and the indent at 720, a
      // stop at 360 wins, a left stop at 1440 loses to the jump, and a decimal stop at 1440 wins.
      if ((x0 < stop && stop < left) || (stop > left && kind != tkLeft)) {
        toExplicit = true;
      } else {
        jump = st.indent_left - rel;
      }
    }
  }
  // 3.
  ++par_tab_count;
  // With the pen at or past the indent the jump is not positive, and the ordinary stop search
  // below takes over.
  if (jump > 0 && !toExplicit) {
    par->CharPos.SetMember(static_cast<size_t>(p), &TZqCharPos::Width, ToWord(jump));
    tab_aligned = false;
    return;
  }
  // 4. The next stop of the paragraph or of the default grid.
  const int32_t limit = toTwips(prop.area_w - st.padding_l);
  int32_t value = 0;
  TTabKind kind = tkLeft;
  const int32_t result =
      par->TabstopGetNext(toTwips(rel + 2), limit, value, kind, ctx.doc->Header().DefaultTabstop());
  if (result == 0 && kind == tkLeft && value >= limit) {
    // No stop is left before the right edge.
    if ((ctx.options & zqIgnboreAllTabsInPageMargin) == 0) tabBreak = true;
    return;
  }
  // 5. Width.
  if (result < 0) return;
  const int32_t right = st.right_x;
  int32_t stop = std::min(origin + toPixels(value), right - 1);
  int32_t width = 0;
  if (kind == tkRight || kind == tkCenter || kind == tkDecimal) {
    // An aligned stop at the right edge is pulled in by the cell padding, and a right stop also
    // sets tab_nowrap.
    if (stop >= right - ctx.min_cell_pad) {
      stop = right - ctx.min_cell_pad;
      if (kind == tkRight) tab_nowrap = true;
    }
    tab_aligned = true;
    int32_t upToBlank = 0;
    int32_t text = FollowingTextWidth(par, p, kind == tkDecimal ? DecimalChar() : 0, upToBlank);
    if (kind == tkCenter) text /= 2;
    // With the pen at 100 and the stop at 200, text of 60 gives a right tab of 40 and a centre tab
    // of 70. Text of 130 with a blank after 80 is aligned by its first part: 20.
    if (t + text < stop) {
      width = stop - t - text;
    } else if (upToBlank < 1) {
      tab_nowrap = false;
      return;
    } else if (t + upToBlank < stop) {
      width = stop - t - upToBlank;
    } else {
      width = 0;
      tab_nowrap = false;
    }
    if (width < 0) {
      width = 0;
      tab_nowrap = false;
    }
  } else {
    width = std::max(0, stop - t);
    tab_aligned = false;
  }
  par->CharPos.SetMember(static_cast<size_t>(p), &TZqCharPos::Width, ToWord(width));
}

// Moves the start of the line instead of widening a tab, so that a number in a table cell lines up
// without a tab character. It applies when the paragraph's single stop is decimal and the text
// starts with neither a tab nor an object.
void TZqFormatRun::AutoDecimalTab(TParagraph* par) {
  if ((ctx.options_ex2 & zqfNoAutoDecTabInTable) != 0 || par->CharCount == 0) return;
  if (!InTableRow(par)) return;
  if (par->TabstopCount() != 1) return;
  const char16_t c = par->CharItem[0];
  if (c == 9 || par->IsCharObject(0)) return;
  const int32_t xres = std::max(ctx.xres, 1);
  const int32_t origin = Rect()->x + prop.area_x + st.padding_l;
  int32_t value = 0;
  TTabKind kind = tkLeft;
  const int32_t limit = MulDiv(prop.area_w - st.padding_l, 1440, xres);
  if (par->TabstopGetNext(MulDiv(st.char_x - origin + 2, 1440, xres), limit, value, kind, 0) < 0 ||
      kind != tkDecimal) {
    return;
  }
  int32_t upToBlank = 0;
  // The text from the first character on: measured as following p = -1.
  const int32_t text = FollowingTextWidth(par, -1, DecimalChar(), upToBlank);
  const int32_t stop = std::min(origin + MulDiv(value, xres, 1440), st.right_x - 4);
  int32_t shift = 0;
  if (st.char_x + text < stop) {
    shift = stop - st.char_x - text;
  } else if (upToBlank > 0 && st.char_x + upToBlank < stop) {
    shift = stop - st.char_x - upToBlank;
  }
  if (shift <= 0) return;
  // Pen, text start and the offset in the line record move by the same amount, or the measured and
  // the placed text would drift apart. Pen 10, text 30 and stop 100 give a shift of 60.
  st.char_x += shift;
  st.line_text_start += shift;
  st.line_ref.txoff += shift;
  tab_aligned = true;
}
