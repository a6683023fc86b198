// Where the style strip shows the page of a paragraph style: the first and
// last column of the strip's middle row that lie on it.
#pragma once

#include "controls/ZqCTRStyleScroller.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"

struct TStripColumns {
  int Row = 0;
  int First = -1;  // -1: the style's page is not in sight
  int Last = -1;
};

inline TStripColumns StyleStripColumns(TZqStyleScroller& strip, const UnicodeString& style) {
  TStripColumns at;
  at.Row = strip.ClientHeight() / 2;
  for (int x = 0; x < strip.ClientWidth(); ++x) {
    int32_t px = x, py = at.Row;
    const int32_t page = strip.Memo()->GetPageAtXY(px, py, false, false);
    TParagraph* start = page >= 0 ? strip.Memo()->GetPaintPageStartPar(page) : nullptr;
    if (start == nullptr || start->ABaseStyleName() != style) continue;
    if (at.First < 0) at.First = x;
    at.Last = x;
  }
  return at;
}
