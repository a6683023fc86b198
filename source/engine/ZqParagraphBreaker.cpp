// The quick line breaker. It runs after every typed character, so it
// works on the sizes the paint layer has measured into CharPos, touches
// nothing but existing entries of Lines and CharPos, and gives up (for a
// full layout of the block) whenever the old line frame does not fit.
#include "source/engine/ZqParagraphBreaker.h"

#include <algorithm>

#include "platform/rtl/sysmath.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

bool ZqAlwaysQuickReformat = false;

namespace {

constexpr int32_t kDeclined = 1;
constexpr int32_t kRebuilt = 0;

constexpr char16_t kObjectChar = 1;
constexpr char16_t kTab = 9;
constexpr char16_t kLineBreak = 10;
constexpr char16_t kSpace = 32;

constexpr int32_t kTwipsPerInch = 1440;

// Every 16-bit layout field is stored this way: negative values become 0,
// others keep their low 16 bits.
uint16_t LayoutWord(int64_t value) {
  return value < 0 ? uint16_t{0} : static_cast<uint16_t>(value & 0xFFFF);
}

// What one call works on; the arrays are the paragraph's own.
struct TBreakScan {
  TParagraph* par;
  const char16_t* text;
  TZqPackedArray<TZqCharPos>* pos;
  TLine* lines;
  int32_t lineCount;
  int32_t count;
  int32_t align;
  int32_t maxw;
  uint32_t options;
  int32_t resolution;
};

// Aligns line d within maxw or its RectWidth. end is the end (exclusive)
// of the line's characters; x the width justification fills up from;
// last marks the paragraph's last line.
void AlignLine(const TBreakScan& s, int32_t d, int64_t x, int32_t end, bool last) {
  const TLine& line = s.lines[d];
  const int64_t fill = s.maxw > 0 ? s.maxw : line.RectWidth;
  const int32_t start = line.CharStart;
  // An empty line (an empty paragraph, the line behind a final line
  // break) has no character to move.
  if (start < 0 || start >= s.count) return;
  if (s.align == paralCenter || s.align == paralRight) {
    // Blanks at the end of the line do not count, however many there
    // are, on the last line too: the full layout places the line the
    // same way, so a typed blank does not shift the line until then.
    int32_t e = std::min(end, s.count);
    while (e > start && (s.text[e - 1] == kSpace || s.text[e - 1] == kLineBreak)) --e;
    int64_t width = 0;
    for (int32_t j = start; j < e; ++j) width += (*s.pos)[j].Width;
    const int64_t room = fill - width;
    if (room > 0) {
      s.pos->SetMember(start, &TZqCharPos::xoff,
                       LayoutWord(s.align == paralCenter ? room / 2 : room));
    }
    return;
  }
  const int64_t room = fill - x;
  if (room <= 0 || s.align != paralBlock) return;
  if (last && (s.options & zqJustifyHardLinebreaks) == 0) return;
  end = std::min(end, s.count);
  // Only the text behind the line's last tab is justified.
  int32_t from = start;
  for (int32_t j = end - 1; j >= start; --j) {
    if (s.text[j] == kTab) {
      from = j;
      break;
    }
  }
  // Blanks at the end of the line stay as they are, as in the full
  // layout: widening them would only pull the right edge in.
  while (end > from && s.text[end - 1] == kSpace) --end;
  int32_t spaces = 0;
  for (int32_t j = from; j < end; ++j) spaces += s.text[j] == kSpace ? 1 : 0;
  if (spaces == 0) return;
  const int64_t share = room / spaces;
  int64_t extra = room % spaces;
  for (int32_t j = from; j < end; ++j) {
    if (s.text[j] != kSpace) continue;
    const int64_t grow = share + (extra > 0 ? 1 : 0);
    if (extra > 0) --extra;
    s.pos->SetMember(j, &TZqCharPos::Width, LayoutWord(int64_t{(*s.pos)[j].Width} + grow));
    if (j + 1 < s.count) {
      s.pos->SetMember(j + 1, &TZqCharPos::xoff, LayoutWord(int64_t{(*s.pos)[j + 1].xoff} + grow));
    }
  }
}

// Gives an object character in the text the size of its object, at most
// the line width W (keeping its proportions). Images placed relative to
// the paragraph or page take no room in the line and keep their size.
void SizeObject(const TBreakScan& s, int32_t i, int32_t W) {
  TZqTextObj* obj = s.par->GetObjectRef(i);
  if (obj == nullptr) return;
  const bool image = obj->ObjType() == zqobjImage;
  if (image && (obj->Mode().Contains(zqobjRelativeToParagraph) ||
                obj->Mode().Contains(zqobjRelativeToPage))) {
    return;
  }
  TZqCharPos cp = (*s.pos)[i];
  int32_t w = cp.Width;
  int32_t h = cp.Height;
  if (image) {
    w = MulDiv(obj->Width(), s.resolution, kTwipsPerInch);
    h = MulDiv(obj->Height(), s.resolution, kTwipsPerInch);
  }
  if (w > W) {
    if (w > 0) h = MulDiv(h, W, w);
    w = W;
  }
  // A picture stands on the base line (as the page formatter places it).
  if (image) cp.BASE = LayoutWord(obj->Mode().Contains(zqobjPositionAtCenter) ? h / 2 : h);
  cp.Width = LayoutWord(w);
  cp.Height = LayoutWord(h);
  s.pos->Set(i, cp);
}

}  // namespace

int32_t ZqQuickReformatParagraph(TParagraph* Par, bool Always, int32_t maxw, int32_t Options) {
  if (Par == nullptr) return kDeclined;
  // -------------------------------------------- what the quick path declines
  TZqRTFDataBlock* block = Par->RTFDataBlock();
  if (Par->prop.Contains(paprRightToLeft) || block == nullptr) return kDeclined;
  TZqRTFDataCollectionBase* doc = block->RTFData();
  uint32_t options = 0;
  uint32_t optionsEx = 0;
  int32_t maxParLength = 0;
  if (doc != nullptr) {
    if (doc->Locked() > 0 || doc->FAsWebpage.Contains(zqFormatAsWebpage)) return kDeclined;
    options = doc->FormatOptions();
    optionsEx = doc->FormatOptionsEx();
    maxParLength = doc->FMaxParLength;
  }
  if (Par->AGetDefInherited(ZqAT_NumberStyle, 0) != 0) return kDeclined;
  const int32_t count = std::max(Par->CharCount, 0);
  if (static_cast<int32_t>(Par->CharItem.size()) < count) return kDeclined;
  const char16_t* text = Par->CharItem.data();
  if (std::find(text, text + count, kTab) != text + count) return kDeclined;

  int32_t align = Par->AGetDefInherited(ZqAT_Alignment, paralLeft);
  if (align == paralBlock &&
      ((Options & ZqReformatNoJustify) != 0 || (optionsEx & zqfDisableJustifiedText) != 0)) {
    align = paralLeft;
  }
  if (!Always && !ZqAlwaysQuickReformat) {
    if (Par->prop.Contains(paprHasGraphics) || Par->prop.Contains(paprHasHyphenation) ||
        Par->TabstopCount() > 0 || align == paralBlock) {
      return kDeclined;
    }
    int32_t numberMode = 0;
    if (align == paralRight &&
        (Par->LineCount() > 1 || Par->AGetInherited(ZqAT_NumberMode, numberMode))) {
      return kDeclined;
    }
  }
  if (static_cast<int32_t>(Par->CharPos.size()) < count || Par->Lines.empty()) return kDeclined;

  TBreakScan s{Par,
               text,
               &Par->CharPos,
               Par->Lines.data(),
               static_cast<int32_t>(Par->Lines.size()),
               count,
               align,
               maxw,
               options,
               Par->RTFProps() != nullptr ? Par->RTFProps()->XPixelsPerInch() : 0};
  const int32_t maxLength = Par->AGetDef(ZqAT_paresK, maxParLength);
  const bool heightTest = (Options & ZqReformatNoJustify) == 0;
  const bool alignBrokenLines =
      (options & (zqJustifySoftLinebreaks | zqJustifyHardLinebreaks)) != 0;

  // ------------------------------------------------------------------ scan
  int32_t d = 0;
  s.lines[0].CharStart = 0;
  int32_t W = s.lines[0].RectWidth;
  // Lengths along a line are 64-bit: blanks never overflow, so a line of
  // blanks may grow beyond any 32-bit width.
  int64_t x = 0;   // end of the text placed on the line
  int64_t px = 0;  // start of the previous character of the line
  int32_t maxH = 0;
  int32_t maxB = 0;
  int32_t b = -1;  // last break chance: the character after a blank
  int64_t xb = 0;  // width of the line before that break chance
  // The record of a break that ends the text, when one does.
  bool finalBreak = false;
  TZqCharPos finalRecord;

  auto place = [&](int32_t i) {
    TZqCharPos cp = (*s.pos)[i];
    const uint16_t xoff = LayoutWord(x - px);
    if (cp.xoff != xoff) {
      cp.xoff = xoff;
      s.pos->Set(i, cp);
    }
    px = x;
    x += cp.Width;
    maxH = std::max<int32_t>(maxH, cp.Height);
    maxB = std::max<int32_t>(maxB, cp.BASE);
  };
  // Moves on to line d + 1, starting at character start; false when the
  // paragraph has no further line.
  auto nextLine = [&](int32_t start) {
    if (d + 1 >= s.lineCount) return false;
    ++d;
    s.lines[d].CharStart = start;
    s.lines[d].CharPLen = 0;
    W = s.lines[d].RectWidth;
    x = px = maxH = maxB = 0;
    b = -1;
    xb = 0;
    return true;
  };

  int32_t i = 0;
  while (i < count) {
    TZqCharPos cp = (*s.pos)[i];
    const char16_t c = text[i];
    if (heightTest && cp.Height > s.lines[d].Height) return kDeclined;
    if (c == kObjectChar) {
      SizeObject(s, i, W);
      cp = (*s.pos)[i];
      // A picture just put into the text has its size only now: one
      // taller than its line makes the line higher, which only a layout
      // of the page places.
      if (heightTest && cp.Height > s.lines[d].Height) return kDeclined;
    }

    if (c == kLineBreak) {
      // The line ends behind the break, which is part of it (a line of
      // only a break keeps the break's height).
      maxH = std::max<int32_t>(maxH, cp.Height);
      maxB = std::max<int32_t>(maxB, cp.BASE);
      TLine& line = s.lines[d];
      line.CharPLen = i + 1 - line.CharStart;
      line.Height = LayoutWord(maxH);
      line.BASE = LayoutWord(maxB);
      cp.xoff = LayoutWord(x - px);
      cp.Width = 1;
      s.pos->Set(i, cp);
      // Without the options a line ended by a break keeps its text at the
      // left edge.
      if (alignBrokenLines) AlignLine(s, d, x, i, false);
      if (!nextLine(i + 1)) return kDeclined;
      if (i + 1 == count) {
        finalBreak = true;
        finalRecord = cp;
      }
      ++i;
      continue;
    }

    if (c == kSpace) {
      // Blanks never overflow; justification widens them again below.
      b = i + 1;
      xb = x;
      if (align == paralBlock) {
        cp.Width = LayoutWord(cp.Height / 2);
        s.pos->Set(i, cp);
      }
    } else if (i > s.lines[d].CharStart &&
               (x + cp.Width > W || (maxLength > 0 && i >= maxLength))) {
      // The line ends at the last blank; a word longer than the line is
      // cut before the character that precedes the overflowing one.
      TLine& line = s.lines[d];
      int64_t width;
      if (b > 0) {
        i = b;
        width = xb;
      } else {
        --i;
        width = px;
      }
      int32_t length = i - line.CharStart;
      if (length <= 0) {
        length = 1;
        ++i;
        width = x;
      }
      line.CharPLen = length;
      // The height counts every character placed for the line, also those
      // that move on.
      line.Height = LayoutWord(maxH);
      line.BASE = LayoutWord(maxB);
      AlignLine(s, d, width, i, false);
      if (!nextLine(i)) return kDeclined;
    }
    place(i);
    ++i;
  }

  // -------------------------------------------------------- end of text
  if (d < s.lineCount - 1) {
    // The text needs fewer lines than before: only a full layout can say
    // where the following paragraphs go now.
    Par->Lines.clear();
    return kDeclined;
  }
  TLine& last = s.lines[d];
  last.CharPLen = std::max(count - last.CharStart, 0);
  if (finalBreak) {
    // The empty line behind a final break is as tall as the break.
    maxH = finalRecord.Height;
    maxB = finalRecord.BASE;
  }
  AlignLine(s, d, x, count, true);
  last.Height = LayoutWord(maxH);
  last.BASE = LayoutWord(maxB);
  const TZqParagraphType type = Par->ParagraphType();
  if (count == 0 && (type == zqIsSTDPar || type == zqIsHTML_DIV)) {
    const bool cell = Par->prop.Contains(paprIsTable);
    last.Height = cell ? 0 : Par->_DefaultHeight;
    last.BASE = cell ? 0 : Par->_DefaultBase;
  }
  Par->prop.Exclude(paprMustReformat);
  return kRebuilt;
}

// ------------------------------------------------------------ unit

namespace {
using TBreakerRoutine = int32_t (*)(TParagraph*, bool, int32_t, int32_t);
}  // namespace

void ZqParagraphBreakerStartup() { ZqReformatParagraph = &ZqQuickReformatParagraph; }

void ZqParagraphBreakerShutdown() {
  // Someone may have put a breaker of their own in its place since.
  const TBreakerRoutine* held = ZqReformatParagraph.target<TBreakerRoutine>();
  if (held != nullptr && *held == &ZqQuickReformatParagraph) ZqReformatParagraph = nullptr;
}
