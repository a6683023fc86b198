/*
 * Packs a paragraph's drop cap into one integer attribute, unpacks it again, and keeps the letter
 * count right while text is edited. Getter and setter share the same pair of conversions, so 0
 * means no drop cap in both directions. The two edit functions read the stored value, change only
 * the letter count and store it again.
 */
#include "source/model/ZqDropCap.h"

#include <algorithm>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqTextStyle.h"

int32_t ZqDropCapValue(const TZqDropCap& dropCap) {
  if (dropCap.Kind == zqdcNone || dropCap.Kind > zqdcInMargin || dropCap.Letters <= 0) return 0;
  const int32_t lines = std::clamp(dropCap.Lines, 1, kZqDropCapMaxLines);
  const int32_t letters = std::clamp(dropCap.Letters, 1, kZqDropCapMaxLetters);
  // Three lines, kind zqdcInText and one letter give 3 | 256 | 4096 = 4355.
  return lines | (static_cast<int32_t>(dropCap.Kind) << 8) | (letters << 12);
}

TZqDropCap ZqDropCapOf(int32_t value) {
  TZqDropCap dropCap;
  const int32_t lines = value & 0xFF;
  const int32_t kind = (value >> 8) & 0xF;
  const int32_t letters = (value >> 12) & 0xFF;
  // Letters need no upper test, as the 8-bit mask already ends at kZqDropCapMaxLetters.
  if (value <= 0 || lines < 1 || lines > kZqDropCapMaxLines || kind < zqdcInText ||
      kind > zqdcInMargin || letters < 1) {
    return dropCap;
  }
  dropCap.Kind = static_cast<TZqDropCapKind>(kind);
  dropCap.Lines = lines;
  dropCap.Letters = letters;
  return dropCap;
}

TZqDropCap ZqGetDropCap(TZqTextStyle* style) {
  // AGetDef reads the store's own cell, never a parent's.
  return style == nullptr ? TZqDropCap{} : ZqDropCapOf(style->AGetDef(ZqAT_DropCap, 0));
}

void ZqSetDropCap(TZqTextStyle* style, const TZqDropCap& dropCap) {
  if (style == nullptr) return;
  const int32_t value = ZqDropCapValue(dropCap);
  if (value == 0) {
    if (style->AHasAttrib(ZqAT_DropCap)) style->ADel(ZqAT_DropCap);
  } else {
    style->ASet(ZqAT_DropCap, value);
  }
}

int32_t ZqDropCapLettersToWrite(TParagraph* par) {
  if (par == nullptr || par->ParagraphType() != zqIsSTDPar || par->prop.Contains(paprIsTable)) {
    return 0;
  }
  const TZqDropCap dropCap = ZqGetDropCap(par);
  if (dropCap.Kind == zqdcNone || dropCap.Letters >= par->CharCount) return 0;
  return dropCap.Letters;
}

void ZqDropCapCharsInserted(TParagraph* par, int32_t index, int32_t count) {
  if (count <= 0 || !par->AHasAttrib(ZqAT_DropCap)) return;
  TZqDropCap dropCap = ZqGetDropCap(par);
  // Text put right behind the last letter stays outside: with 2 letters, 3 characters at index 1
  // make 5, at index 2 change nothing.
  if (dropCap.Kind == zqdcNone || index >= dropCap.Letters) return;
  dropCap.Letters = std::min(dropCap.Letters + count, kZqDropCapMaxLetters);
  ZqSetDropCap(par, dropCap);
}

void ZqDropCapCharsDeleted(TParagraph* par, int32_t index, int32_t count) {
  if (count <= 0 || !par->AHasAttrib(ZqAT_DropCap)) return;
  TZqDropCap dropCap = ZqGetDropCap(par);
  if (dropCap.Kind == zqdcNone || index >= dropCap.Letters) return;
  // Only the overlap with the letters counts: with 3 letters, deleting 5 characters from index 1
  // takes min(6, 3) - 1 = 2 and leaves 1. When none are left, ZqSetDropCap deletes the attribute.
  const int32_t gone = std::min(index + count, dropCap.Letters) - std::max(index, 0);
  dropCap.Letters -= std::max(gone, 0);
  ZqSetDropCap(par, dropCap);
}
