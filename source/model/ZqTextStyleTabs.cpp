// Tab stops and border records of the attribute store.
#include <algorithm>

#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatformBorders.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"
#include "source/model/ZqTextStyleCells.h"

using namespace zq_cells;

namespace {

// The rightmost stop position a right stop "at the far right" takes.
constexpr int32_t kRightMostTab = 0xEFFF;
// Answer of the tab searches for a point of the default grid.
constexpr int32_t kGridResult = 10000;
// Base-style chains are followed at most this deep.
constexpr int32_t kMaxChainDepth = 10;

// The low three bits of a cell hold the tab kind, so this test holds for kinds 4 to 7. Both tab
// searches skip such cells, so they are never offered as a position to advance or go back to.
bool IsBarTab(uint32_t cell) { return (cell & 4) != 0; }

}  // namespace

// ------------------------------------------------------------- tab stops

TZqTextStyle* TZqTextStyle::TabOwner() {
  // With a source template the stops live there, unless zqstyIgnoreTemplate is set on this style.
  // The test against this keeps callers that recurse into the owner from calling themselves
  // without end.
  if (FSourceTemplate != nullptr && FSourceTemplate != this &&
      !FStyleProps.Contains(zqstyIgnoreTemplate)) {
    return FSourceTemplate;
  }
  return this;
}

const TZqTextStyle* TZqTextStyle::TabOwner() const {
  return const_cast<TZqTextStyle*>(this)->TabOwner();
}

// Writes the stop to the owner first and then to this style's own list, so a templated style holds
// a copy too. The result is true only when the own list gained an entry. It is false both for a
// replaced stop and for a position outside the inclusive range, in which case nothing changes. The
// list is not kept sorted, as new stops go to the end.
bool TZqTextStyle::TabstopSet(int32_t position, uint32_t flags) {
  if (position < -kTabPositionOffset || position > kTabPositionLimit) return false;
  TZqTextStyle* owner = TabOwner();
  if (owner != this) owner->TabstopSet(position, flags);
  const uint32_t cell = TabCell(position, flags);
  const int32_t i = TabstopFind(position);
  if (i < 0) {
    FParTabs.push_back(cell);
    return true;
  }
  FParTabs[i] = cell;
  return false;
}

bool TZqTextStyle::TabstopAdd(int32_t position, TTabKind kind, TTabFill fill, int32_t colorIndex) {
  return TabstopSet(position, TabFlags(kind, fill, colorIndex));
}

void TZqTextStyle::TabstopClear() {
  TZqTextStyle* owner = TabOwner();
  if (owner != this) owner->FParTabs.clear();
  FParTabs.clear();
}

// Searches this style's own list and does not go through TabOwner, unlike TabstopGet and
// TabstopCount. The answer is therefore an index into FParTabs of this very object.
int32_t TZqTextStyle::TabstopFind(int32_t position) const {
  for (size_t i = 0; i < FParTabs.size(); ++i) {
    if (TabPosition(FParTabs[i]) == position) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void TZqTextStyle::TabstopGet(int32_t index, int32_t& position, TTabKind& kind, TTabFill& fill,
                              int32_t& colorIndex) const {
  const std::vector<uint32_t>& tabs = TabOwner()->FParTabs;
  // A bad index is no error: the outputs become a left stop at 0 without fill, so the caller has
  // to compare with TabstopCount to tell the two apart.
  if (index < 0 || index >= static_cast<int32_t>(tabs.size())) {
    position = 0;
    kind = tkLeft;
    fill = tkNoFill;
    colorIndex = 0;
    return;
  }
  const uint32_t cell = tabs[index];
  position = TabPosition(cell);
  // Bits 0-2 hold the kind, bits 3-5 the fill and bits 6-13 the colour index. Low bits of 74 (64 +
  // 8 + 2) thus read as kind 2, fill 1 and colour 1.
  kind = static_cast<TTabKind>(cell & 7);
  fill = static_cast<TTabFill>((cell >> 3) & 7);
  colorIndex = static_cast<int32_t>((cell >> 6) & 0xFF);
}

int32_t TZqTextStyle::TabstopCount() const {
  return static_cast<int32_t>(TabOwner()->FParTabs.size());
}

// A null source clears the stops. Comparing the owners instead of the styles makes the call do
// nothing when both already share one template's list.
void TZqTextStyle::TabstopAssign(const TZqTextStyle* source) {
  TZqTextStyle* owner = TabOwner();
  if (source == nullptr) {
    owner->FParTabs.clear();
  } else if (source->TabOwner() != owner) {
    owner->FParTabs = source->TabOwner()->FParTabs;
  }
}

bool TZqTextStyle::TabstopAddRightMost(TTabFill fill) {
  // The position lies far to the right on purpose: DoTabstopGetNext pulls a right stop at or
  // beyond its untilVal back to untilVal, so the stop follows whatever width the caller passes.
  return TabstopAdd(kRightMostTab, tkRight, fill, 0);
}

bool TZqTextStyle::TabstopDelete(int32_t position) {
  TZqTextStyle* owner = TabOwner();
  if (owner != this) owner->TabstopDelete(position);
  const int32_t i = TabstopFind(position);
  if (i < 0) return false;
  FParTabs.erase(FParTabs.begin() + i);
  return true;
}

// With a template the whole move happens there and this style's own list is left alone. Otherwise
// the kind, fill and colour travel with the stop, and a stop already standing at the new position
// is replaced by TabstopSet.
void TZqTextStyle::TabstopMove(int32_t oldPosition, int32_t newPosition) {
  TZqTextStyle* owner = TabOwner();
  if (owner != this) {
    owner->TabstopMove(oldPosition, newPosition);
    return;
  }
  const int32_t i = TabstopFind(oldPosition);
  if (i < 0) return;
  // The flags must be read before the delete, because erasing shifts the later cells and makes the
  // index stale.
  const uint32_t flags = FParTabs[i] & kTabFlagsMask;
  TabstopDelete(oldPosition);
  TabstopSet(newPosition, flags);
}

// Reorders the owner's list, so indices obtained earlier no longer fit. The count is returned only
// when the style owns its stops; a templated style gets 0.
int32_t TZqTextStyle::TabStopSort() {
  TZqTextStyle* owner = TabOwner();
  std::stable_sort(owner->FParTabs.begin(), owner->FParTabs.end(),
                   [](uint32_t a, uint32_t b) { return TabPosition(a) < TabPosition(b); });
  return owner != this ? 0 : static_cast<int32_t>(FParTabs.size());
}

// Cells are compared in list order with all their flags. The same stops added in a different order
// are unequal until both lists went through TabStopSort. A null style counts as one without stops.
bool TZqTextStyle::TabstopEqual(const TZqTextStyle* style) const {
  const std::vector<uint32_t>& own = TabOwner()->FParTabs;
  if (style == nullptr) return own.empty();
  return own == style->TabOwner()->FParTabs;
}

int32_t TZqTextStyle::TabstopGetFirstPos() {
  int32_t value = 0;
  TTabKind kind = tkLeft;
  // A default distance of 0 switches the grid off, so only real stops can answer. The lower bound
  // is exclusive, which leaves out stops at 0 or at negative positions.
  return TabstopGetNext(0, 65535, value, kind, 0) >= 0 ? value : 0;
}

int32_t TZqTextStyle::TabstopGetNext(int32_t afterVal, int32_t untilVal, int32_t& value,
                                     TTabKind& kind, int32_t defaultTabstopValue) {
  return DoTabstopGetNext(afterVal, untilVal, value, kind, defaultTabstopValue, 0);
}

// A result of 0 or more is the index of the stop found, in the list of the style that answered,
// which may be a base style. kGridResult means a default grid point before untilVal, and -1 that
// nothing was found. Past the end of the area the grid answers 0 but still fills value and kind.
int32_t TZqTextStyle::DoTabstopGetNext(int32_t afterVal, int32_t untilVal, int32_t& value,
                                       TTabKind& kind, int32_t defaultTabstopValue, int32_t depth) {
  const std::vector<uint32_t>& tabs = TabOwner()->FParTabs;
  // Only a style without a single stop asks its base style. One stop of its own, even a bar, hides
  // the stops of the whole chain. The depth limit also ends a chain that loops.
  if (tabs.empty() && depth < kMaxChainDepth) {
    if (TZqTextStyle* base = BaseStyleOrNull(); base != nullptr && base != this) {
      return base->DoTabstopGetNext(afterVal, untilVal, value, kind, defaultTabstopValue,
                                    depth + 1);
    }
  }
  int32_t result = -1;
  int32_t limit = untilVal;
  int32_t snapped = -1;
  for (size_t i = 0; i < tabs.size(); ++i) {
    if (IsBarTab(tabs[i])) continue;
    const int32_t position = TabPosition(tabs[i]);
    // Each hit lowers the limit, so the nearest stop wins in an unsorted list. With stops 2880,
    // 720 and 1440 and a search after 1000, the limit falls to 2880, 720 is passed over, and 1440
    // takes the lead.
    if (position > afterVal && position < limit) {
      limit = position;
      result = static_cast<int32_t>(i);
    } else if (snapped < 0 && position >= untilVal && (tabs[i] & 7) == tkRight) {
      snapped = static_cast<int32_t>(i);
    }
  }
  if (result >= 0) {
    value = limit;
    kind = static_cast<TTabKind>(tabs[result] & 7);
    return result;
  }
  if (snapped >= 0) {
    // A right stop beyond the text area snaps to its right edge.
    value = untilVal;
    kind = tkRight;
    return snapped;
  }
  if (defaultTabstopValue <= 0) return -1;
  const int64_t d = defaultTabstopValue;
  // The extra 1 skips a grid point just one unit ahead. With d = 720, afterVal 718 gives 1439 /
  // 720 = 1 and so 720, while 719 gives 1440 / 720 = 2 and so 1440. The sum is done in 64 bits so
  // that large inputs cannot overflow.
  const int64_t grid = d * ((static_cast<int64_t>(afterVal) + d + 1) / d);
  value = static_cast<int32_t>(std::min<int64_t>(grid, MaxInt));
  kind = tkLeft;
  return grid < untilVal ? kGridResult : 0;
}

// Finds the largest stop strictly between 0 and beforeVal. Unlike the forward search it looks only
// at the owner's list and does not follow base styles.
int32_t TZqTextStyle::TabstopGetPrev(int32_t beforeVal, int32_t& value, TTabKind& kind,
                                     int32_t defaultTabstopValue) {
  const std::vector<uint32_t>& tabs = TabOwner()->FParTabs;
  int32_t result = -1;
  int32_t best = 0;
  for (size_t i = 0; i < tabs.size(); ++i) {
    if (IsBarTab(tabs[i])) continue;
    const int32_t position = TabPosition(tabs[i]);
    if (position > 0 && position < beforeVal && (result < 0 || position > best)) {
      best = position;
      result = static_cast<int32_t>(i);
    }
  }
  if (result >= 0) {
    value = best;
    kind = static_cast<TTabKind>(tabs[result] & 7);
  }
  if (defaultTabstopValue <= 0) return result;
  const int32_t d = defaultTabstopValue;
  // Subtracting 1 keeps the grid point strictly left of beforeVal: with d = 720, 1440 yields 720
  // and 1441 yields 1440.
  const int32_t gridPoint = d * ((beforeVal - 1) / d);
  if (result < 0) {
    // The grid stands in only when there are no stops at all. If stops exist but none qualifies,
    // value becomes 0 and the answer is -1.
    value = tabs.empty() ? gridPoint : 0;
    kind = tkLeft;
    return value > 0 ? kGridResult : -1;
  }
  // A default grid point closer to beforeVal than the best stop takes precedence over it.
  if (gridPoint > best) {
    value = gridPoint;
    kind = tkLeft;
    return kGridResult;
  }
  return result;
}

// --------------------------------------------------------------- borders

namespace {

struct TBorderLineCodes {
  int32_t flag, type, width, color;
};

// By line 0-8 in the order of TOneBorderType.
constexpr TBorderLineCodes kBorderLines[ZqBorderLineCount] = {
    {1, ZqAT_BorderTypeL, ZqAT_BorderWidthL, ZqAT_BorderColorL},
    {2, ZqAT_BorderTypeT, ZqAT_BorderWidthT, ZqAT_BorderColorT},
    {4, ZqAT_BorderTypeR, ZqAT_BorderWidthR, ZqAT_BorderColorR},
    {8, ZqAT_BorderTypeB, ZqAT_BorderWidthB, ZqAT_BorderColorB},
    {128, ZqAT_BorderTypeV, ZqAT_BorderWidthV, ZqAT_BorderColorV},
    {256, ZqAT_BorderTypeH, ZqAT_BorderWidthH, ZqAT_BorderColorH},
    {16, ZqAT_BorderTypeDiaTLBR, ZqAT_BorderWidthDiaTLBR, ZqAT_BorderColorDiaTLBR},
    {32, ZqAT_BorderTypeDiaTRBL, ZqAT_BorderWidthDiaTRBL, ZqAT_BorderColorDiaTRBL},
    {64, ZqAT_BorderTypeBar, ZqAT_BorderWidthBar, ZqAT_BorderColorBar}};

enum TBorderValueKind { kType, kWidth, kColor };

int32_t LineCode(int32_t line, int kind) {
  const TBorderLineCodes& c = kBorderLines[line];
  return kind == kType ? c.type : kind == kWidth ? c.width : c.color;
}

int32_t AllLinesCode(int kind) {
  return kind == kType ? ZqAT_BorderType : kind == kWidth ? ZqAT_BorderWidth : ZqAT_BorderColor;
}

// LineCode and BorderLineValue index the table unchecked, so the public getters test the line here
// first.
bool ValidLine(int32_t line) { return line >= 0 && line < ZqBorderLineCount; }

// The values of one kind (type, colour or width) in a border record.
struct TBorderColumn {
  int32_t* entries;
  int32_t* all;
};

// The pointers lead into the record passed in, so writes through the column change that record,
// which has to outlive it.
TBorderColumn ColumnOf(TBorder& border, int kind) {
  if (kind == kType) return {border.BorderType, &border.AllBorderType};
  if (kind == kWidth) return {border.BorderWidth, &border.AllBorderWidth};
  return {border.BorderColor, &border.AllBorderColor};
}

}  // namespace

void TZqTextStyle::ASetBorderFlags(int32_t flags) { ASet(ZqAT_BorderFlags, flags); }

// Returns -1 when no store in the chain shows the line. The visited set ends the walk if base
// styles form a cycle.
int32_t TZqTextStyle::BorderLineValue(int32_t line, int kind) {
  // The first store of the chain whose own flags hold the line answers.
  TVisited visited;
  for (TZqTextStyle* store = this; store != nullptr && !visited.Seen(store);
       store = store->BaseStyleOrNull()) {
    visited.Add(store);
    if ((store->AGetDef(ZqAT_BorderFlags, 0) & kBorderLines[line].flag) == 0) continue;
    int32_t value;
    // A value for the single line wins over the all-lines value, and 0 stands for a line that is
    // shown but has neither.
    if (!store->AGet(LineCode(line, kind), value)) value = store->AGetDef(AllLinesCode(kind), 0);
    return value;
  }
  return -1;
}

int32_t TZqTextStyle::AGetBorderType(int32_t line) {
  return ValidLine(line) ? BorderLineValue(line, kType) : -1;
}

int32_t TZqTextStyle::AGetBorderWidth(int32_t line) {
  if (!ValidLine(line)) return -1;
  return BorderWidthAsRead(BorderLineValue(line, kWidth));
}

TColor TZqTextStyle::AGetBorderColor(int32_t line) {
  if (!ValidLine(line)) return clNone;
  const int32_t index = BorderLineValue(line, kColor);
  // A negative index means that no store shows the line, which is told apart from index 0, the
  // answer for a shown line without a colour.
  if (index < 0) return clNone;
  if (index == 0 || FRTFProps == nullptr) return 0;
  return FRTFProps->GetColorTable(index);
}

bool TZqTextStyle::AGetBorder(TBorder& border, bool isTableBord, bool init, bool overwrite) {
  return DoAGetBorder(border, isTableBord, init, overwrite, 0);
}

// Fills the record from this store and turns to the base style only while no line is enabled. With
// init set, each base level resets the record again, so values gathered below it do not carry
// over.
bool TZqTextStyle::DoAGetBorder(TBorder& border, bool isTableBord, bool init, bool overwrite,
                                int32_t depth) {
  if (init) border = TBorder();
  const int32_t flags = AGetDef(ZqAT_BorderFlags, 0);
  if (flags != 0) {
    for (int32_t line = 0; line < ZqBorderLineCount; ++line) {
      if ((flags & kBorderLines[line].flag) != 0) {
        border.LineType.Include(static_cast<TOneBorderType>(line));
      }
    }
    border.LineType.Include(BlEnabled);
  }
  int allCodes = 0;
  for (int kind : {kType, kColor, kWidth}) {
    TBorderColumn column = ColumnOf(border, kind);
    int32_t all;
    const bool hasAll = AGet(AllLinesCode(kind), all);
    if (hasAll) {
      ++allCodes;
      *column.all = all;
    }
    for (int32_t line = 0; line < ZqBorderLineCount; ++line) {
      int32_t& entry = column.entries[line];
      // Without overwrite, entries the caller has already filled are kept. Zero counts as
      // unfilled.
      if (!overwrite && entry != 0) continue;
      const bool listed = border.LineType.Contains(static_cast<TOneBorderType>(line));
      int32_t own;
      if (hasAll && kind == kType) {
        // The all-lines type replaces the per-line types.
        entry = all;
      } else if (listed && AGet(LineCode(line, kind), own)) {
        entry = own;
      } else if (listed && hasAll) {
        entry = all;
      }
    }
  }
  // The record is marked as uniform only if this store holds the all-lines code for type, colour
  // and width alike. ASetBorder then trusts the three all-lines fields and ignores the entries.
  if (allCodes == 3) border.UseAllBorder = true;
  if (!border.LineType.Contains(BlEnabled) && depth < kMaxChainDepth) {
    TZqTextStyle* base = BaseStyleOrNull();
    if (base != nullptr && base != this &&
        base->DoAGetBorder(border, isTableBord, init, overwrite, depth + 1)) {
      border.ComesFromStyle = true;
    }
  }
  return border.LineType.Contains(BlEnabled);
}

// Stores each kind in its shortest form: one all-lines code if the values agree, otherwise one
// code per listed line. Codes of the form not chosen are deleted, so that no stale value is read
// back.
void TZqTextStyle::ASetBorder(const TBorder& border) {
  int32_t flags = 0;
  if (border.LineType.Contains(BlEnabled)) {
    for (int32_t line = 0; line < ZqBorderLineCount; ++line) {
      if (border.LineType.Contains(static_cast<TOneBorderType>(line))) {
        flags |= kBorderLines[line].flag;
      }
    }
  }
  ASetNeutral(ZqAT_BorderFlags, flags);
  if (flags == 0) {
    for (int kind : {kType, kColor, kWidth}) {
      for (int32_t line = 0; line < ZqBorderLineCount; ++line) ADel(LineCode(line, kind));
      ADel(AllLinesCode(kind));
    }
    return;
  }
  // ColumnOf hands out writable pointers and so needs a record that is not const.
  TBorder record = border;
  for (int kind : {kType, kColor, kWidth}) {
    const TBorderColumn column = ColumnOf(record, kind);
    bool uniform = true;
    int32_t uniformValue = 0;
    if (record.UseAllBorder) {
      uniformValue = *column.all;
    } else {
      for (int32_t line = 0; line < ZqBorderLineCount; ++line) {
        const int32_t entry = column.entries[line];
        // Zero entries do not count against uniformity: 5, 0, 5 is stored as the single value 5,
        // while 5, 0, 3 is stored line by line.
        if (entry == 0) continue;
        if (uniformValue != 0 && entry != uniformValue) uniform = false;
        uniformValue = entry;
      }
    }
    if (uniform) {
      // BorderLineValue prefers a line's own code, so an old one left here would hide the new
      // all-lines value.
      for (int32_t line = 0; line < ZqBorderLineCount; ++line) ADel(LineCode(line, kind));
      ASetNeutral(AllLinesCode(kind), uniformValue);
      continue;
    }
    // Per-line values: an all-lines value left behind would override them
    // when the border is read back.
    ADel(AllLinesCode(kind));
    for (int32_t line = 0; line < ZqBorderLineCount; ++line) {
      if (record.LineType.Contains(static_cast<TOneBorderType>(line))) {
        ASetNeutral(LineCode(line, kind), column.entries[line]);
      } else {
        ADel(LineCode(line, kind));
      }
    }
  }
}

// The flags must match exactly and include every bit of minimumFlags; a value of 10 demands both
// top (2) and bottom (8). Beyond that only the widths and colours of top, bottom and all lines are
// compared, with a missing code equal to 0.
bool TZqTextStyle::ABorderEqual(TZqTextStyle* other, int32_t minimumFlags) {
  if (other == nullptr) return false;
  const int32_t flags = AGetDef(ZqAT_BorderFlags, 0);
  if (flags != other->AGetDef(ZqAT_BorderFlags, 0)) return false;
  if ((flags & minimumFlags) != minimumFlags) return false;
  for (int32_t code : {ZqAT_BorderWidthT, ZqAT_BorderWidthB, ZqAT_BorderWidth, ZqAT_BorderColor,
                       ZqAT_BorderColorT, ZqAT_BorderColorB}) {
    if (AGetDef(code, 0) != other->AGetDef(code, 0)) return false;
  }
  return true;
}
