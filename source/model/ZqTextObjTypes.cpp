/*
 * Converts sets of object flags to integers and back. Modes go through a table that both
 * directions share, frames use the set's own bit mask, and render flags are coded by hand because
 * their rotations exclude each other. The functions keep no state, and changing a bit value would
 * alter the meaning of data already stored.
 */
#include "source/model/ZqTextObjTypes.h"

namespace {

// Needed because the stored bits do not follow the enumeration: zqobjDrawAsRect has ordinal 1 but
// is stored as 0x20.
struct TModeBit {
  TZqTextObjMode flag;
  int32_t stored;
};

// The 19 flags that are stored, with their bits in the stored integer.
constexpr TModeBit kStoredModeBits[] = {
    {zqobjUsedPairwise, 0x1},        {zqobjIsOpening, 0x2},
    {zqobjIsClosing, 0x4},           {zqobjRelativeToParagraph, 0x8},
    {zqobjRelativeToPage, 0x10},     {zqobjDrawAsRect, 0x20},
    {zqobjDrawAsText, 0x40},         {zqobjWithinEditable, 0x80},
    {zqobjWithinProtected, 0x100},   {zqobjPositionAtRight, 0x200},
    {zqobjPositionAtCenter, 0x400},  {zqobjCreateAutoName, 0x800},
    {zqobjPositionInMargin, 0x1000}, {zqobjLockedPos, 0x2000},
    {zqobjSizingDisabled, 0x4000},   {zqobjSizingAspectRatio, 0x8000},
    {zqobjObjectUnderText, 0x10000}, {zqobjDisableAutoSize, 0x20000},
    {zqobjUseForMailmerge, 0x40000}};

constexpr int32_t kStoredFrameBits = 0x0F;  // zqframeCrossedOut is not stored

}  // namespace

int32_t ZqTextObjModeToInt(const TZqTextObjModes& mode) {
  int32_t value = 0;
  for (const TModeBit& bit : kStoredModeBits) {
    if (mode.Contains(bit.flag)) value |= bit.stored;
  }
  return value;
}

// Bits without a table entry are ignored, so 0x80003 gives the same set as 0x3.
TZqTextObjModes ZqTextObjIntToMode(int32_t value) {
  TZqTextObjModes mode;
  for (const TModeBit& bit : kStoredModeBits) {
    if ((value & bit.stored) != 0) mode.Include(bit.flag);
  }
  return mode;
}

int32_t ZqTextObjFrameToInt(const TZqTextObjFrames& frame) {
  // The ordinals are the bit numbers here, so reordering TZqTextObjFrame would change the stored
  // form. 1pt with shadow gives 2 + 8 = 10.
  return static_cast<int32_t>(frame.ToMask()) & kStoredFrameBits;
}

TZqTextObjFrames ZqTextObjIntToFrame(int32_t value) {
  return TZqTextObjFrames::FromMask(static_cast<uint64_t>(value & kStoredFrameBits));
}

int32_t ZqTextObjRenderModeToInt(const TZqTextObjTextRenderMode& mode) {
  // One rotation at most; 90 degrees wins over 180, 180 over 270.
  int32_t value = mode.Contains(zqPrintAsBitmap) ? 1 : 0;
  if (mode.Contains(zqTextRotate90)) {
    value |= 2;
  } else if (mode.Contains(zqTextRotate180)) {
    value |= 4;
  } else if (mode.Contains(zqTextRotate270)) {
    value |= 8;
  }
  return value;
}

TZqTextObjTextRenderMode ZqTextObjIntToRenderMode(int32_t value) {
  TZqTextObjTextRenderMode mode;
  if ((value & 1) != 0) mode.Include(zqPrintAsBitmap);
  // Follows the same precedence as writing: 7 is read as bitmap with 90 degrees and would be
  // written back as 3.
  if ((value & 2) != 0) {
    mode.Include(zqTextRotate90);
  } else if ((value & 4) != 0) {
    mode.Include(zqTextRotate180);
  } else if ((value & 8) != 0) {
    mode.Include(zqTextRotate270);
  }
  return mode;
}
