// Lines of a paragraph and positions within them: line access, columns and
// positions, x and y of positions, the x hit test, heights of paragraphs,
// tables and rows, and the character classes behind word-wise movement,
// link detection and text direction.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/rtl/strutils.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"

namespace {

// Deeper nestings of tables count no height, so that a damaged tree cannot
// exhaust the stack.
constexpr int32_t kMaxHeightNesting = 30;

constexpr char16_t kTab = 9;
constexpr char16_t kLineFeed = 10;
constexpr char16_t kSpace = 32;
constexpr char16_t kNoBreakSpace = 160;

// Compile-time contents of the word-delimiter table: every code up to 64
// but the digits, and a few brackets and marks above.
constexpr bool StandardWordDelimiter(int c) {
  if (c <= 64) return c < '0' || c > '9';
  switch (c) {
    case 91:
    case 92:
    case 93:
    case 95:
    case 123:
    case 125:
    case 126:
    case 160:
    case 171:
    case 187:
      return true;
    default:
      return false;
  }
}

constexpr std::array<bool, 256> StandardDelimiters() {
  std::array<bool, 256> flags{};
  for (int c = 0; c < 256; ++c) flags[static_cast<size_t>(c)] = StandardWordDelimiter(c);
  return flags;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// These two code ranges are what IsRTL takes as right-to-left letters; a character outside them
// counts as left-to-right there.
bool IsHebrewOrArabic(char16_t c) { return (c >= 1456 && c <= 1524) || (c >= 1548 && c <= 1616); }

}  // namespace

// The table is filled at compile time, so initialisers of other globals can already use it. It
// stays writable, and ZqFillWordDelimiterTable puts the standard contents back.
constinit std::array<bool, 256> ZqWordDelimiterTable = StandardDelimiters();
TZqWordDelimiterHook ZqWordDelimiterHook = nullptr;
TZqReformatParagraphProc ZqReformatParagraph;

void ZqFillWordDelimiterTable() { ZqWordDelimiterTable = StandardDelimiters(); }

bool IsWordDelimiterChar(char16_t c) {
  // A hook that is set replaces both the table and the range check below, so changes to the table
  // have no effect while it is installed.
  if (ZqWordDelimiterHook != nullptr) return ZqWordDelimiterHook(c);
  if (c <= 255) return ZqWordDelimiterTable[c];
  // Codes above 255 must not index the 256-entry table; among them only 733 and 8211 to 8260
  // delimit words.
  return c == 733 || (c >= 8211 && c <= 8260);
}

bool IsBreakAfterSign(char16_t c, char16_t next) {
  auto sign = [](char16_t ch) { return ch == u'-' || ch == u'+'; };
  // The sign must also count as a word delimiter, so a hook or a changed table can switch this
  // break off.
  if (!sign(c) || !IsWordDelimiterChar(c)) return false;
  // In "a-b" the minus allows a break, and so does a sign with nothing after it (next is 0). In
  // "-5", "- 5" and "--" the sign stays with what follows.
  return next == 0 || !(sign(next) || next == u' ' || IsDigit(next));
}

// ================================================================== lines

void TParagraph::MakeLine(int32_t Index) {
  // This only grows the list: index 2 in a paragraph of one line gives three lines, and a smaller
  // index leaves the lines alone. Growing can move the lines, so no reference to one may be held
  // across the call.
  if (Index >= 0 && LineCount() < Index + 1) Lines.resize(static_cast<size_t>(Index) + 1);
}

void TParagraph::MakeLine(int32_t Index, const TLine& ParLineData) {
  if (Index < 0) return;
  MakeLine(Index);
  Lines[static_cast<size_t>(Index)] = ParLineData;
}

// A count above the present one adds empty lines, and a negative count acts as 0. Any change of
// size or room can invalidate references into Lines.
void TParagraph::LimitLines(int32_t Count) {
  Count = std::max(Count, 0);
  if (Count != LineCount()) Lines.resize(static_cast<size_t>(Count));
  // The lines grew one by one (doubling their room); a paragraph broken
  // into its lines keeps the room of those only. Clearing keeps the room
  // for the lines of the next break.
  if (Count > 0 && Lines.capacity() > static_cast<size_t>(Count)) Lines.shrink_to_fit();
}

bool TParagraph::NextLine(int32_t& lin) const {
  if (lin >= LineCount()) return false;
  ++lin;
  return true;
}

bool TParagraph::PrevLine(int32_t& lin) const {
  if (lin < 1) return false;
  --lin;
  return true;
}

int32_t TParagraph::LineLength(int32_t lin) const {
  return lin >= 0 && lin < LineCount() ? Lines[static_cast<size_t>(lin)].CharPLen : 0;
}

int32_t TParagraph::LineHeight(int32_t lin) const {
  return lin >= 0 && lin < LineCount() ? Lines[static_cast<size_t>(lin)].Height : 0;
}

void TParagraph::LimitCPToLineLength(int32_t lin, int32_t& CP) const {
  if (lin < 0 || lin >= LineCount()) {
    CP = 0;
    return;
  }
  // Only the upper end is limited: a column equal to the length, behind the last character, stays,
  // and a negative column passes through unchanged.
  CP = std::min(CP, Lines[static_cast<size_t>(lin)].CharPLen);
}

// Types ordered after zqIsXMLComment add no lines of their own, yet the walk goes on through them,
// so the order of the type constants matters here.
int32_t TParagraph::LineAllCount() const {
  int32_t n = 0;
  for (const TParagraph* p = this; p != nullptr; p = p->NextWithin(this)) {
    if (p->FParagraphType <= zqIsXMLComment) n += p->LineCount();
  }
  return n;
}

int32_t TParagraph::LinePageNr(int32_t lin) const {
  // A result of -1 means the line is not shown at all. Besides the paragraph itself, only its
  // direct parent is tested, not ancestors further up.
  if (prop.Contains(paprHidden)) return -1;
  if (FParentPar != nullptr &&
      (FParentPar->prop.Contains(paprIsCollapsed) || FParentPar->prop.Contains(paprHidden))) {
    return -1;
  }
  TZqRTFDataBlock* block = RTFDataBlock();
  // Without a data block there is no page list to ask, so the stored pagenr is the best answer; it
  // is also the fallback when no page shows the line.
  if (block == nullptr) return pagenr;
  const TZqVirtPageList& pages = block->PageList();
  const int32_t count = pages.Count();
  auto shows = [&](int32_t i) {
    const TZqVirtPage* page = pages.Get(i);
    return page != nullptr && page->LineNrFromParLin(this, lin) >= 0;
  };
  const TParagraph* row = FParentPar;
  while (row != nullptr && row->FParagraphType != zqIsTableRow) row = row->FParentPar;
  // Footer rows repeat on every page: the last page that shows the line.
  if (row != nullptr && row->prop.Contains(paprIsFooter)) {
    for (int32_t i = count - 1; i >= 0; --i) {
      if (shows(i)) return i;
    }
    return pagenr;
  }
  const bool headerRow = row != nullptr && row->prop.Contains(paprIsHeader);
  // The stored pagenr is only a hint for where to start. With pagenr 5 the search runs from index
  // 4 to the end, and then the loop below covers 3 down to 0. A header row starts at 0 so that the
  // first page showing it wins.
  const int32_t start = headerRow ? 0 : std::max(pagenr - 1, 0);
  for (int32_t i = start; i < count; ++i) {
    if (shows(i)) return i;
  }
  // The minimum with count - 1 keeps the index in range when pagenr is beyond the present list of
  // pages. Going downwards finds the nearest earlier page first.
  for (int32_t i = std::min(pagenr - 2, count - 1); i >= 0; --i) {
    if (shows(i)) return i;
  }
  return pagenr;
}

// std::clamp needs an upper bound that is not below the lower one, so callers have to rule out an
// empty Lines before they come here.
int32_t TParagraph::ClampLine(int32_t lin) const { return std::clamp(lin, 0, LastLine()); }

int32_t TParagraph::LineOffset(int32_t lin) const {
  // While paprMustReformat is set the line starts are not consulted and 0 is returned, the same
  // answer as for the first line.
  if (prop.Contains(paprMustReformat) || lin <= 0 || Lines.empty()) return 0;
  const int32_t start = Lines[static_cast<size_t>(ClampLine(lin))].CharStart;
  // A line that begins with the final line feed begins behind it.
  if (start == CharCount - 1 && start >= 0 && CharItem[start] == kLineFeed) return CharCount;
  return start;
}

// The result is the last character of the line, inclusive: start 10 and length 5 give 14. An empty
// line gives the offset before its start, and a paragraph without characters can give -1.
int32_t TParagraph::LineEndOffset(int32_t lin) const {
  if (prop.Contains(paprMustReformat) || Lines.empty()) return 0;
  const TLine& line = Lines[static_cast<size_t>(ClampLine(lin))];
  return std::min(line.CharStart + line.CharPLen - 1, CharCount - 1);
}

// ============================================================== positions

int32_t TParagraph::LineOfPos(int32_t posinpar, bool FavourizeEnd) {
  const int32_t count = LineCount();
  if (posinpar > 0 && posinpar == CharCount - 1 && CharItem[posinpar] == kLineFeed && count >= 2) {
    return count - 2;
  }
  // This lookup can write to the line: a single character in a single line gets length 1 before
  // the search reads the lengths. PosOfCP relies on this having happened when it then uses the
  // length.
  if (CharCount == 1 && count == 1) Lines[0].CharPLen = 1;
  for (int32_t i = 0; i < count; ++i) {
    const TLine& line = Lines[static_cast<size_t>(i)];
    const int32_t end = line.CharStart + line.CharPLen;
    if (FavourizeEnd || line.CharPLen == 0 ? posinpar <= end : posinpar < end) return i;
  }
  return LastLine();
}

// A boundary position is column 0 of the following line: with lines starting at 0 and 5, position
// 5 gives 0 and position 7 gives 2. A position behind all lines is counted from the start of the
// last one.
int32_t TParagraph::CPOfPos(int32_t posinpar) const {
  if (Lines.empty()) return posinpar;
  for (const TLine& line : Lines) {
    if (line.CharStart + line.CharPLen > posinpar) return posinpar - line.CharStart;
  }
  return posinpar - Lines.back().CharStart;
}

// CurrPos only selects the line; CP is the column wanted in it. A column outside is pulled to the
// nearer end, so start 10, length 5 and CP 8 give 15.
int32_t TParagraph::PosOfCP(int32_t CurrPos, int32_t CP) {
  if (Lines.empty()) return CP;
  const TLine& line = Lines[static_cast<size_t>(LineOfPos(CurrPos, false))];
  int32_t pos;
  if (CP < 0) {
    pos = line.CharStart;
  } else if (CP > line.CharPLen) {
    pos = line.CharStart + line.CharPLen;
  } else {
    pos = line.CharStart + CP;
  }
  return std::clamp(pos, 0, CharCount);
}

// CharPos may hold more or fewer entries than there are characters. An index below this count is
// valid for both CharPos and CharItem.
int32_t TParagraph::MeasuredCount() const {
  return std::min(static_cast<int32_t>(CharPos.size()), CharCount);
}

bool TParagraph::UsesRTLCarets() const {
  return prop.Contains(paprRightToLeft) && State().Contains(zqstHasArabicText);
}

// Returns x within the line and sets w to the width at the caret. w stays 0 when the column is
// behind the text or nothing could be measured.
int32_t TParagraph::LineXFromPos(int32_t lin, int32_t CP, int32_t& w) {
  w = 0;
  const int32_t measured = MeasuredCount();
  if (CP > measured || Lines.empty()) return 0;
  const TLine& line = Lines[static_cast<size_t>(ClampLine(lin))];
  if (UsesRTLCarets()) {
    // Right-to-left text starts at the right edge, so column 0 stands at RectWidth.
    if (CP == 0) {
      w = 1;
      return line.RectWidth;
    }
    if (CP >= line.CharPLen) {
      // The end of the line lies to the left by the width of all its measured characters:
      // RectWidth 500 and widths adding up to 120 give 380.
      int32_t widths = 0;
      const int32_t end = std::min(line.CharStart + line.CharPLen, measured);
      for (int32_t i = std::max(line.CharStart, 0); i < end; ++i) widths += CharPos[i].Width;
      w = 1;
      return line.RectWidth - widths;
    }
    int32_t x = 0;
    int32_t h = 0;
    int32_t caretWidth = 0;
    // Columns inside the line use the recorded carets. If none is recorded for the position,
    // control falls through to the left-to-right sum below.
    if (GetRTLCursorPos(line.CharStart + CP, x, h, caretWidth)) {
      w = caretWidth;
      return x;
    }
  }
  // A column behind the line (or the text) stands behind its last
  // character.
  bool behind = false;
  if (CP >= line.CharPLen) {
    CP = line.CharPLen - 1;
    behind = true;
  }
  // Text that is measured only in part is treated like a line that ends early, which keeps the
  // index into CharPos in range.
  if (line.CharStart + CP >= measured) {
    CP = measured - 1 - line.CharStart;
    behind = true;
  }
  // An empty line arrives here with CP at -1 and yields x 0.
  if (CP < 0 || line.CharStart < 0) return 0;
  int32_t x = 0;
  // Each xoff is the step from the character before, so x is their running sum. With steps 0, 10,
  // 12 and a last width of 8, column 2 is at 22 and column 3, behind the line, at 30.
  for (int32_t i = line.CharStart; i <= line.CharStart + CP; ++i) x += CharPos[i].xoff;
  const int32_t width = CharPos[line.CharStart + CP].Width;
  if (behind) return x + width;
  w = width;
  return x;
}

// Returns a position in the paragraph, not a column. Found is true only if x falls in the zone of
// a character; otherwise the result is where the search stopped, which can be the end of the line.
int32_t TParagraph::LinePosFromX(int32_t lin, int32_t x, bool& Found) {
  Found = false;
  if (prop.Contains(paprMustReformat)) return 0;
  const int32_t measured = MeasuredCount();
  int32_t start = 0;
  int32_t end = 0;
  // Unless every character is measured, start and end both stay 0 and the left-to-right loop does
  // not run.
  if (measured >= CharCount && !Lines.empty()) {
    const TLine& line = Lines[static_cast<size_t>(ClampLine(lin))];
    start = std::clamp(line.CharStart, 0, measured);
    end = std::clamp(line.CharStart + line.CharPLen, start, measured);
  }
  if (UsesRTLCarets() && FRTLCarets != nullptr && !FRTLCarets->Pos.empty()) {
    const std::vector<int32_t>& positions = FRTLCarets->Pos;
    const std::vector<int32_t>& widths = FRTLCarets->Width;
    const int32_t last = std::min({static_cast<int32_t>(positions.size()),
                                   static_cast<int32_t>(widths.size()), CharCount});
    for (int32_t i = start; i < last; ++i) {
      const int32_t entry = positions[i];
      if (entry == ZqNoCaretPos) continue;
      const int32_t width = widths[i];
      // A negative entry marks a right-to-left character whose cell extends leftwards. Entry -100
      // with width 10 is hit by x from 91 to 100, entry 100 by x from 100 to 109.
      const bool hit =
          entry < 0 ? (-entry - width < x && x <= -entry) : (entry <= x && x < entry + width);
      if (hit) {
        Found = true;
        return i;
      }
    }
    return 0;
  }
  // The tolerance is a tenth of an inch in pixels, 9 at 96 pixels per inch. It caps how far the
  // zones of neighbouring characters are shifted.
  const int32_t tolerance = (RTFProps() != nullptr ? RTFProps()->XPixelsPerInch() : 0) / 10;
  const int32_t alignment = AGetDefInherited(ZqAT_Alignment, 0);
  const bool aligned = alignment != paralLeft && alignment != paralBlock;
  int32_t running = 0;
  int32_t i = start;
  while (running < x && i < end) {
    // Text that is neither left-aligned nor justified starts away from the left edge, and a click
    // in the space before it goes to the first character.
    if (aligned && x <= CharPos[start].xoff) {
      Found = true;
      return start;
    }
    const TZqCharPos& pos = CharPos[i];
    running += pos.xoff;
    const int32_t advance = i + 1 < end ? CharPos[i + 1].xoff : pos.Width;
    // The zone of a character starts a little before it and ends before its right edge, so a click
    // near that edge goes to the next one. At tolerance 9, with steps and widths of 12, the
    // character at 24 takes x from 20 to 32, and 33 goes to the one at 36.
    int32_t before = std::min(tolerance, pos.xoff / 3);
    int32_t after;
    if (CharItem[i] == kTab) {
      // Only the first quarter of a tab hits the tab itself: with an advance of 80, the first 20
      // pixels.
      after = advance * 3 / 4;
    } else if (IsCharObject(i)) {
      // An object keeps practically its whole width, since a third taken off a wide image would
      // send clicks on it to the next character.
      after = 1;
    } else {
      after = std::min(tolerance, pos.Width / 3);
    }
    // The right three quarters of a tab belong to the character after it.
    if (i > start && CharItem[i - 1] == kTab) {
      // Reaching back over the whole tab does not take its first quarter away, because the tab was
      // tested in the previous pass.
      before = CharPos[i - 1].Width;
      after = 0;
    }
    if (running - before <= x && x <= running + advance - after) {
      Found = true;
      return i;
    }
    ++i;
  }
  return i;
}

int32_t TParagraph::XFromPosInPar(int32_t posinpar) {
  if (Lines.empty()) return 0;
  const int32_t lin = LineOfPos(posinpar, false);
  int32_t w = 0;
  return LineXFromPos(lin, posinpar - Lines[static_cast<size_t>(lin)].CharStart, w);
}

int32_t TParagraph::YFromPosInPar(int32_t posinpar) {
  return LineYFromPos(LineOfPos(posinpar, false));
}

// Sums the heights of the lines above and ignores paragraph spacing. A line number beyond the end
// gives the top of the last line.
int32_t TParagraph::LineYFromPos(int32_t lin) const {
  if (lin <= 0 || Lines.empty()) return 0;
  lin = std::min(lin, LastLine());
  int32_t y = 0;
  for (int32_t i = 0; i < lin; ++i) y += Lines[static_cast<size_t>(i)].Height;
  return y;
}

TParagraph* TParagraph::SubPar(int32_t pos_in_subpar) const {
  // Positions run through the paragraph and its descendants in tree
  // order, one more than the characters per paragraph for its end; a
  // position on a paragraph's end belongs to that paragraph, one past the
  // whole subtree to its last paragraph.
  TParagraph* self = const_cast<TParagraph*>(this);
  if (pos_in_subpar <= CharCount || FChildPar == nullptr) return self;
  // With 5 characters here and 3 in the first child, position 5 is still this paragraph, 6 to 9
  // fall in the child and 10 starts the next paragraph.
  int32_t rest = pos_in_subpar - (CharCount + 1);
  TParagraph* last = self;
  for (TParagraph* p = FChildPar; p != nullptr; p = p->NextWithin(this)) {
    if (rest <= p->CharCount) return p;
    rest -= p->CharCount + 1;
    last = p;
  }
  return last;
}

// Counts one extra position per paragraph for its end, in step with SubPar; both must change
// together.
int32_t TParagraph::TotalLength() const {
  int32_t n = 0;
  for (const TParagraph* p = this; p != nullptr; p = p->NextWithin(this)) n += p->CharCount + 1;
  return n;
}

// ================================================================ heights

int32_t TParagraph::TwipsToYPixels(int32_t twips) const {
  const int32_t resolution = RTFProps() != nullptr ? RTFProps()->YPixelsPerInch() : 0;
  // An inch has 1440 twips, so 720 twips at 96 pixels per inch are 48 pixels. The product is
  // formed in 64 bits because it could overflow 32, and the division drops fractions. Without
  // properties the resolution is 0, and so is the result.
  return static_cast<int32_t>(int64_t{twips} * resolution / 1440);
}

int32_t TParagraph::Height(bool UseSpacing) { return HeightAt(UseSpacing, 0); }

int32_t TParagraph::HeightAt(bool UseSpacing, int32_t nesting) {
  if (nesting > kMaxHeightNesting) return 0;
  int32_t value = 0;
  if (FParagraphType == zqIsTable) {
    int32_t h = 0;
    // A table is the sum of its leading rows; the loop ends at the first child of another type. It
    // returns before padding and borders are added for the table itself.
    for (TParagraph* row = FChildPar; row != nullptr && row->FParagraphType == zqIsTableRow;
         row = row->FNextPar) {
      h += row->HeightAt(UseSpacing, nesting + 1);
    }
    return h;
  }
  int32_t h = 0;
  if (FParagraphType == zqIsTableRow) {
    // A height set on the row decides alone, and its cells are then not measured.
    if (AGet(ZqAT_BoxHeight, value)) {
      h = TwipsToYPixels(value);
    } else {
      for (TParagraph* cell = FChildPar; cell != nullptr && cell->FParagraphType == zqIsSTDPar &&
                                         cell->prop.Contains(paprIsTable);
           cell = cell->FNextPar) {
        // Cells with this flag are left out of the maximum, so their content does not stretch this
        // row.
        if (cell->prop.Contains(paprRowMergeFirst)) continue;
        h = std::max(h, cell->HeightAt(UseSpacing, nesting + 1));
      }
      if (AGet(ZqAT_BoxMinHeight, value)) h = std::max(h, TwipsToYPixels(value));
      if (AGet(ZqAT_BoxMaxHeight, value)) h = std::max(h, TwipsToYPixels(value));
    }
  } else {
    for (const TLine& line : Lines) h += line.Height;
    // The loop reads CharPos for each character that carries an object, so it runs only when all
    // characters are measured.
    if (!_CharObjectIndex.empty() && MeasuredCount() == CharCount) {
      const bool keepImages = (FormatOptionsEx() & zqfKeepNUsesParImages) != 0;
      for (int32_t i = 0; i < CharCount; ++i) {
        TZqTextObj* obj = GetObjectRef(i);
        if (obj == nullptr || !obj->Mode().Contains(zqobjRelativeToParagraph)) continue;
        const int32_t objectY = TwipsToYPixels(obj->RelY());
        const int32_t reach = TwipsToYPixels(obj->Height()) + objectY;
        // An object that takes the whole line and starts below the height of its character adds
        // its full reach: offset 40 and height 100 add 140. Other objects placed relative to the
        // paragraph count only with the keep option, and then just as a minimum height.
        if (obj->Wrap() == zqwrUseWholeLine && objectY > CharPos[i].Height) {
          h += reach;
        } else if (keepImages) {
          h = std::max(h, reach);
        }
      }
    }
    // Only table cells add the height of their children; the children of an ordinary paragraph
    // have to be measured by the caller.
    if (prop.Contains(paprIsTable)) {
      for (TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) {
        h += c->HeightAt(UseSpacing, nesting + 1);
      }
    }
    if (UseSpacing) {
      if (AGetInherited(ZqAT_SpaceBefore, value)) h += TwipsToYPixels(value);
      if (AGetInherited(ZqAT_SpaceAfter, value)) h += TwipsToYPixels(value);
    }
  }
  if (UseSpacing) {
    auto sideOrAll = [this](int32_t sideCode, int32_t allCode) {
      int32_t v = 0;
      // A value for the one side goes before the value for all sides, and with neither set the
      // side adds nothing.
      if (AGetInherited(sideCode, v) || AGetInherited(allCode, v)) return TwipsToYPixels(v);
      return 0;
    };
    h += sideOrAll(ZqAT_PaddingTop, ZqAT_PaddingAll) +
         sideOrAll(ZqAT_PaddingBottom, ZqAT_PaddingAll) +
         sideOrAll(ZqAT_BorderWidthT, ZqAT_BorderWidth) +
         sideOrAll(ZqAT_BorderWidthB, ZqAT_BorderWidth);
  }
  return h;
}

int32_t TParagraph::HeightKeepN(bool UseSpacing) {
  int32_t h = Height(UseSpacing);
  // The loop moves on inside its body, so the first paragraph without the keep flag is still
  // added. Heights 20, 20 and 30 with the flag on the first two give 70.
  for (TParagraph* p = this; p->FNextPar != nullptr && p->AGetParKeep(true);) {
    p = p->FNextPar;
    h += p->Height(UseSpacing);
  }
  return h;
}

int32_t TParagraph::HeightTotal() const {
  // Post-order over the subtree with an explicit stack: a row counts its
  // tallest cell, every other paragraph the sum of its children.
  struct TFrame {
    const TParagraph* par;
    const TParagraph* next;  // child still to visit
    int32_t children;        // sum, or maximum for a row
  };
  std::vector<TFrame> stack{{this, FChildPar, 0}};
  int32_t result = 0;
  while (!stack.empty()) {
    TFrame& top = stack.back();
    if (top.next != nullptr) {
      const TParagraph* child = top.next;
      // The child pointer has to advance before the push, because push_back may move the frames
      // and leave top dangling.
      top.next = child->FNextPar;
      stack.push_back({child, child->FChildPar, 0});
      continue;
    }
    int32_t own = top.children;
    // Only line heights enter here; spacing, borders, objects and set row heights are left to
    // Height.
    for (const TLine& line : top.par->Lines) own += line.Height;
    // The parent's type has to be read before the pop, while its frame is still second from the
    // top. Cells of 30 and 50 then give their row 50, whereas the same two under any other parent
    // add up to 80.
    const bool parentIsRow =
        stack.size() > 1 && stack[stack.size() - 2].par->FParagraphType == zqIsTableRow;
    stack.pop_back();
    if (stack.empty()) {
      result = own;
    } else if (parentIsRow) {
      stack.back().children = std::max(stack.back().children, own);
    } else {
      stack.back().children += own;
    }
  }
  return result;
}

// Adds the text height of each footnote block whose name matches a footnote object in this
// paragraph. The inner loop does not stop at a match, so several blocks of one name all count.
int32_t TParagraph::HeightFN() const {
  TZqRTFDataCollectionBase* data = RTFDataCollection();
  if (data == nullptr) return 0;
  int32_t h = 0;
  for (const auto& obj : FTextObjectRefs) {
    if (!obj || obj->ObjType() != zqobjFootnote) continue;
    for (int32_t i = 0; i < data->Count(); ++i) {
      const TZqRTFDataBlock* block = data->GetItem(i);
      if (block->Kind() == zqIsFootnote && SameText(block->Name(), obj->Name())) {
        h += block->TextHeight();
      }
    }
  }
  return h;
}

int32_t TParagraph::MinCHeight() const {
  const int32_t measured = MeasuredCount();
  // With fewer than two measured characters the default height stands in; otherwise the tallest
  // character decides.
  if (measured < 2) return _DefaultHeight;
  int32_t h = 0;
  for (int32_t i = 0; i < measured; ++i) h = std::max<int32_t>(h, CharPos[i].Height);
  return h;
}

// ====================================================== character classes

bool TParagraph::IsSpace(int32_t pos_in_par) const {
  // Positions outside the text count as spaces, so a scan looking for a space also stops at either
  // end.
  if (pos_in_par < 0 || pos_in_par >= CharCount) return true;
  const char16_t c = CharItem[pos_in_par];
  return c == kTab || c == kLineFeed || c == kSpace || c == kNoBreakSpace;
}

bool TParagraph::IsNonABC(int32_t pos_in_par) const {
  if (pos_in_par < 0 || pos_in_par >= CharCount) return true;
  // Digits and the signs up to code 64 are non-letters here, but brackets and other marks above 64
  // are not.
  return CharItem[pos_in_par] <= 64;
}

bool TParagraph::IsUppercase(int32_t pos_in_par) const {
  if (pos_in_par < 0 || pos_in_par >= CharCount) return false;
  // A character without case, such as a digit, equals its own upper and lower form, so it passes
  // both this test and IsLowercase.
  return CharItem[pos_in_par] == WideUpperChar(CharItem[pos_in_par]);
}

bool TParagraph::IsLowercase(int32_t pos_in_par) const {
  if (pos_in_par < 0 || pos_in_par >= CharCount) return false;
  return CharItem[pos_in_par] == WideLowerChar(CharItem[pos_in_par]);
}

bool TParagraph::IsPunctation(int32_t pos_in_par) const {
  if (pos_in_par <= 0 || pos_in_par >= CharCount) return false;
  return std::u16string_view(u"!(),.:;?[]{}").find(CharItem[pos_in_par]) !=
         std::u16string_view::npos;
}

bool TParagraph::IsLinkDelimiter(int32_t pos_in_par) const {
  if (pos_in_par < 0 || pos_in_par >= CharCount) return true;
  const char16_t c = CharItem[pos_in_par];
  if (c == kTab || c == kLineFeed || c == kSpace || c == kNoBreakSpace) return true;
  if (std::u16string_view(u"({[]})").find(c) != std::u16string_view::npos) return true;
  // A full stop ends a link only where a sentence ends.
  return c == u'.' && pos_in_par + 1 < CharCount && CharItem[pos_in_par + 1] < 33;
}

// The exceptions must come before the general test, because the standard table lists full stop,
// comma and apostrophe as delimiters.
bool TParagraph::IsWordDelimiter(int32_t pos_in_par) const {
  if (pos_in_par < 0 || pos_in_par >= CharCount) return true;
  const char16_t c = CharItem[pos_in_par];
  // "1,5" and "1.5" are one word.
  if ((c == u'.' || c == u',') && pos_in_par > 0 && pos_in_par + 1 < CharCount &&
      IsDigit(CharItem[pos_in_par - 1]) && IsDigit(CharItem[pos_in_par + 1])) {
    return false;
  }
  // So are "don't" and "can't".
  if (c == u'\'' && pos_in_par + 1 < CharCount && CharItem[pos_in_par + 1] == u't' &&
      (pos_in_par + 2 >= CharCount || IsWordDelimiterChar(CharItem[pos_in_par + 2]))) {
    return false;
  }
  return IsWordDelimiterChar(c);
}

// All four characters of "-1.5" are numeric. A sign needs a digit after it, and a full stop or
// comma needs digits on both sides, so the stop in "5." is not.
bool TParagraph::IsNum(int32_t posinpar) const {
  if (posinpar < 0 || posinpar >= CharCount) return false;
  const char16_t c = CharItem[posinpar];
  if (IsDigit(c)) return true;
  const bool last = posinpar == CharCount - 1;
  if (last) return false;
  const bool digitAfter = IsDigit(CharItem[posinpar + 1]);
  if (c == u'.' || c == u',') return posinpar > 0 && IsDigit(CharItem[posinpar - 1]) && digitAfter;
  return (c == u'+' || c == u'-') && digitAfter;
}

bool TParagraph::IsRTL(int32_t pos_in_par, bool DefaultValue) const {
  const bool outside = pos_in_par < 0 || pos_in_par >= CharCount;
  // In a right-to-left paragraph without mixed text everything but digits runs right to left, and
  // DefaultValue is not used.
  if (prop.Contains(paprRightToLeft) && (FormatOptionsEx() & zqfMixRTLText) == 0) {
    return outside || !IsDigit(CharItem[pos_in_par]);
  }
  if (outside) return DefaultValue;
  int32_t pos = pos_in_par;
  char16_t c = CharItem[pos];
  // A character of code 2 is judged by the one behind it. The backward search further down still
  // starts before the original position.
  if (c == 2 && pos + 1 < CharCount) c = CharItem[++pos];
  // The first character above 32 in a direction decides.
  auto decides = [this](int32_t from, int32_t step, bool& result) {
    for (int32_t i = from; i >= 0 && i < CharCount; i += step) {
      if (CharItem[i] > 32) {
        result = IsHebrewOrArabic(CharItem[i]);
        return true;
      }
    }
    return false;
  };
  bool result = false;
  const bool looksForward =
      c <= 32 || std::u16string_view(u"(+-=[{").find(c) != std::u16string_view::npos;
  // Blanks and opening signs take the direction of what follows, so "(" before a Hebrew letter is
  // right-to-left. If nothing follows, the neutral ones among them look back instead.
  if (looksForward && decides(pos + 1, 1, result)) return result;
  const bool neutral = c <= 34 || c == 128 ||
                       std::u16string_view(u"$'+,-./=?[\\]").find(c) != std::u16string_view::npos;
  if (neutral) return decides(pos_in_par - 1, -1, result) ? result : DefaultValue;
  if (looksForward) return false;  // "(" or "{" with nothing after it
  return IsHebrewOrArabic(c);
}

int32_t TParagraph::GetWordOffset(int32_t x) const {
  if (x < 0) return -1;
  int32_t word = -1;
  bool inWord = false;
  for (int32_t i = 0; i < CharCount; ++i) {
    const bool delimiter = IsWordDelimiter(i);
    // The counter moves only at the start of a word, as ++word is evaluated last. In "one two"
    // word 0 is at offset 0 and word 1 at 4; a number beyond the last word gives -1.
    if (!delimiter && !inWord && ++word == x) return i;
    inWord = !delimiter;
  }
  return -1;
}

// ===================================================== right-to-left carets

void TParagraph::InitRTLCursorPos() { FRTLCarets.reset(); }

void TParagraph::SetRTLCursorPos(int32_t position, int32_t Value, int32_t Wid, bool IsRTL) {
  const size_t count = static_cast<size_t>(std::max(CharCount, 0));
  if (FRTLCarets == nullptr) FRTLCarets = std::make_unique<TRTLCarets>();
  std::vector<int32_t>& positions = FRTLCarets->Pos;
  std::vector<int32_t>& widths = FRTLCarets->Width;
  // If either list is too short for the text, both are cleared and carets stored earlier are lost.
  // The text should therefore have its final length before the first caret is set.
  if (positions.size() < count || widths.size() < count) {
    positions.assign(count, ZqNoCaretPos);
    widths.assign(count, 0);
  }
  if (position < 0 || position >= CharCount) return;
  // The sign carries the direction: a right-to-left caret at 100 is stored as -100. LinePosFromX
  // and GetRTLCursorPos decode it the same way.
  positions[position] = IsRTL ? -Value : Value;
  widths[position] = Wid;
}

bool TParagraph::GetRTLCursorPos(int32_t position, int32_t& x, int32_t& h, int32_t& w) const {
  bool atEnd = false;
  if (position >= CharCount || (position >= 0 && CharItem[position] == kLineFeed)) {
    // Behind the text or on a line break: the caret stands behind the
    // character before.
    position = std::min(position, CharCount) - 1;
    atEnd = true;
  }
  // Position -1, reached for an empty text or a line feed at the start, is rejected below. On
  // false x, h and w are left untouched, so callers must check the result.
  if (FRTLCarets == nullptr) return false;
  const std::vector<int32_t>& positions = FRTLCarets->Pos;
  const std::vector<int32_t>& widths = FRTLCarets->Width;
  if (positions.empty() || position < 0 ||
      position >= static_cast<int32_t>(std::min(positions.size(), widths.size())) ||
      positions[position] == ZqNoCaretPos) {
    return false;
  }
  const int32_t entry = positions[position];
  h = position < static_cast<int32_t>(CharPos.size()) ? CharPos[position].Height : _DefaultHeight;
  x = std::abs(entry);
  w = widths[position];
  // A width of 0 or 1 gives no usable caret, so the width of the character before is taken. This
  // has to happen before the width is added to x.
  if (w <= 1 && position > 0) w = widths[position - 1];
  if (atEnd) {
    // Behind the text the caret moves past the character: entry 100 with width 10 gives x 110.
    // Elsewhere a negative w tells the caller that the character runs right to left.
    x += std::abs(w);
  } else if (entry < 0) {
    w = -w;
  }
  return true;
}
