// Paragraph attributes: inheritance through styles, parents, cells, rows
// and tables; neutral values, keep flags, spacing in pixels, the indents of
// bordered groups and the border sides.
#include <algorithm>
#include <limits>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqInheritedMemo.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"

namespace {

// Border flags: the last paragraph of a border group, and all four sides.
constexpr int32_t kBorderGroupEnd = 0x400;
constexpr int32_t kBorderAllSides = 0x200;

// Relies on the numeric order of the constants: a code inserted between ZqAT_IndentLeft and
// ZqAT_SpaceBetween becomes cell-scoped too, and ParentAsked then stops it at paragraphs with
// paprIsTable.
bool IsCellScopedCode(int32_t code) {
  return (code >= ZqAT_IndentLeft && code <= ZqAT_SpaceBetween) || code == ZqAT_Alignment ||
         code == ZqAT_VertAlignment;
}

// There are 1440 twips to the inch, so 720 twips at 96 pixels per inch give 48. The product is
// formed in 64 bits to avoid overflow, and the division truncates toward zero: 10 twips at 96 give
// 0.
int32_t Convert(int32_t twips, int32_t resolution) {
  return static_cast<int32_t>(int64_t{twips} * resolution / 1440);
}

}  // namespace

// ============================================================ inheritance

bool TParagraph::ParentAsked(int32_t code, bool throughStyles) {
  // AGetInheritedFromPar dereferences FParentPar on the strength of a true result, so this null
  // test has to stay.
  if (FParentPar == nullptr) return false;
  const TZqParagraphType parentType = FParentPar->FParagraphType;
  // A paragraph with a colour or shading value of its own must not combine it with a shading type
  // from the parent.
  if (code == ZqAT_ShadingType &&
      (AHasAttrib(ZqAT_BGColor) || AHasAttrib(ZqAT_FGColor) || AHasAttrib(ZqAT_ShadingValue))) {
    return false;
  }
  if (throughStyles && (code == ZqAT_PAR_NAME || code == ZqAT_PAR_COMMAND)) return false;
  if (code == ZqAT_Alignment && RTFDataBlock() != nullptr) {
    TZqRTFDataCollectionBase* data = RTFDataCollection();
    if (data == nullptr || (data->FormatOptionsEx2() & zqUseDIVTree) == 0) return false;
  }
  // Blocks only the lookup that includes styles; AGetInheritedFromPar passes false and still reads
  // through XML level parents.
  if (throughStyles && (parentType == zqIsXMLTopLevel || parentType == zqIsXMLSubLevel)) {
    return false;
  }
  if (parentType == zqIsTextBoxPar || parentType == zqIsReportGroup) return false;
  if (prop.Contains(paprIsTable)) {
    if ((FormatOptions() & zqDontInheritCellAttr) != 0) return false;
    if (IsCellScopedCode(code)) return false;
  }
  if (FParagraphType == zqIsTable && (code == ZqAT_Alignment || code == ZqAT_VertAlignment)) {
    return false;
  }
  return true;
}

namespace {

// Null means no memo is active and AGetInherited walks the whole chain on every call.
thread_local TZqInheritedMemo* gInheritedMemo = nullptr;

}  // namespace

// Scopes nest: the inner memo hides the outer one until the destructor restores it. They must
// therefore end in reverse order on the same thread, and the memo must outlive its scope.
TZqInheritedMemoScope::TZqInheritedMemoScope(TZqInheritedMemo& memo) : FPrevious(gInheritedMemo) {
  gInheritedMemo = &memo;
}

TZqInheritedMemoScope::~TZqInheritedMemoScope() { gInheritedMemo = FPrevious; }

// Asks own attributes and styles first, then the parent, then the style of the data block. On
// failure the caller's value stays untouched. Memo entries are keyed by object address and
// failures are remembered as well, so an attribute changed after its first lookup still yields the
// earlier answer while that entry exists.
bool TParagraph::AGetInherited(int32_t code, int32_t& value) {
  TZqInheritedMemo* const memo = gInheritedMemo;
  const std::pair<const void*, int32_t> key(this, code);
  if (memo != nullptr) {
    if (const auto it = memo->FValues.find(key); it != memo->FValues.end()) {
      if (it->second.first) value = it->second.second;
      return it->second.first;
    }
  }
  int32_t found = value;
  bool has = TZqTextStyle::AGetInherited(code, found);
  // A paragraph that is its own parent would recurse without end, so the link is cut here.
  if (!has && FParentPar == this) {
    FParentPar = nullptr;
    return false;
  }
  // The parent's answer goes through the memo too: each level is asked
  // once.
  if (!has && FParentPar != nullptr && ParentAsked(code, true)) {
    has = FParentPar->AGetInherited(code, found);
  }
  if (!has) {
    TZqRTFDataBlock* block = RTFDataBlock();
    // The block style is a last resort for paragraphs without a base style. The comparison with
    // this keeps a style from asking itself.
    if (BaseStyleNr() == 0 && block != nullptr && block->StyleNr() > 0 && RTFProps() != nullptr &&
        RTFProps()->ParStyles() != nullptr) {
      TZqTextStyle* blockStyle = RTFProps()->ParStyles()->GetTextStyle(block->StyleNr());
      has = blockStyle != nullptr && blockStyle != this && blockStyle->AGetInherited(code, found);
    }
  }
  if (memo != nullptr) memo->FValues.emplace(key, std::make_pair(has, found));
  if (has) value = found;
  return has;
}

bool TParagraph::AGetInheritedFromPar(int32_t code, int32_t& value) {
  // Styles and the memo are bypassed; only the attributes AGet finds on each level count.
  if (AGet(code, value)) return true;
  if (FParentPar == this) {
    FParentPar = nullptr;
    return false;
  }
  return ParentAsked(code, false) && FParentPar->AGetInheritedFromPar(code, value);
}

bool TParagraph::AGetInheritedFromCell(int32_t code, int32_t& value) {
  TParagraph* cell = Cell();
  // Inside a cell the cell's attribute is read in place of this paragraph's own, while the
  // fallback style is still the one of this paragraph.
  if ((cell != nullptr ? cell : this)->AGet(code, value)) return true;
  TZqTextStyle* base = BaseStyleNr() != 0 && RTFProps() != nullptr ? ABaseStyle() : nullptr;
  return base != nullptr && base->AGet(code, value);
}

bool TParagraph::AGetAllInheritedFlags(int32_t code, int32_t& value) {
  // Flags accumulate instead of the nearest level winning: 1 from the styles and 4 from the parent
  // give 5. ParentAsked is not consulted, and value becomes 0 when nothing is found.
  int32_t flags = 0;
  bool found = TZqTextStyle::AGetAllInheritedFlags(code, flags);
  if (FParentPar == this) FParentPar = nullptr;
  int32_t parentFlags = 0;
  if (FParentPar != nullptr && FParentPar->AGetAllInheritedFlags(code, parentFlags)) {
    flags |= parentFlags;
    found = true;
  }
  value = flags;
  return found;
}

void TParagraph::ASetNeutral(int32_t code, int32_t value) {
  int32_t parentValue = 0;
  // A zero has to be stored when the parent supplies a value: with a parent indent of 720,
  // deleting the attribute would let the 720 show through again.
  if (value != 0 || (FParentPar != nullptr && FParentPar != this &&
                     FParentPar->AGetInherited(code, parentValue))) {
    ASet(code, value);
  } else {
    ADel(code);
  }
}

bool TParagraph::AGetFBBGCOlor(int32_t& FGColor, int32_t& BGColor) {
  FGColor = 0;
  BGColor = 0;
  // Both colours are read before the test, so finding one does not skip the other. The first level
  // with either colour ends the search, which keeps a background from being paired with a
  // foreground of another level.
  const bool ownBG = AGet(ZqAT_BGColor, BGColor);
  const bool ownFG = AGet(ZqAT_FGColor, FGColor);
  if (ownBG || ownFG) return true;
  const bool styleBG = TZqTextStyle::AGetInherited(ZqAT_BGColor, BGColor);
  const bool styleFG = TZqTextStyle::AGetInherited(ZqAT_FGColor, FGColor);
  if (styleBG || styleFG) return true;
  if (FParentPar == nullptr || FParentPar == this ||
      FParentPar->FParagraphType == zqIsReportGroup ||
      FParentPar->FParagraphType == zqIsTextBoxPar) {
    return false;
  }
  return FParentPar->AGetFBBGCOlor(FGColor, BGColor);
}

bool TParagraph::AGetParKeep(bool n) {
  if (TZqTextStyle::AGetParKeep(n)) return true;
  // A table keeps with the next paragraph when its first row (and through
  // it, its first cell) does.
  return n && IsTable() && FChildPar != nullptr && FChildPar->AGetParKeep(true);
}

// ================================================================ spacing

void TParagraph::AGetSpacing(int32_t YResolution, int32_t& spacebefore, int32_t& spaceafter,
                             int32_t& lineheight_min, int32_t& lineheight_mult) {
  spacebefore = 0;
  spaceafter = 0;
  lineheight_min = 0;
  lineheight_mult = 0;
  if (Hidden()) {
    lineheight_mult = 1;
    return;
  }
  TZqTextStyle* base = BaseStyleNr() != 0 && RTFProps() != nullptr ? ABaseStyle() : nullptr;
  // An own value of 0 counts as set and hides the style's spacing.
  auto ownOrStyle = [&](int32_t code) {
    int32_t v = 0;
    if (!AGet(code, v) && base != nullptr && !base->AGetInherited(code, v)) v = 0;
    return v != 0 ? Convert(v, YResolution) : 0;
  };
  spacebefore = ownOrStyle(ZqAT_SpaceBefore);
  spaceafter = ownOrStyle(ZqAT_SpaceAfter);
  int32_t lineHeight = 0;
  int32_t between = 0;
  // Either own attribute shuts out the style for both: an own spacing of 240 twips at 96 pixels
  // per inch gives a minimum of 16, whatever line height the style has.
  const bool ownLineHeight = AGet(ZqAT_LineHeight, lineHeight);
  const bool ownBetween = AGet(ZqAT_SpaceBetween, between);
  if (ownLineHeight) {
    lineheight_mult = lineHeight;
    // This query changes the paragraph. After the deletion, later calls take the next branch and
    // arrive at the same minimum.
    if (lineHeight == 0 && ownBetween && between != 0) {
      // A zero percentage beside an absolute spacing is a left-over.
      ADel(ZqAT_LineHeight);
      lineheight_min = Convert(between, YResolution);
    }
  } else if (ownBetween) {
    lineheight_min = Convert(between, YResolution);
  } else if (base != nullptr) {
    if (!base->AGetInherited(ZqAT_LineHeight, lineheight_mult)) {
      lineheight_mult = 0;
      if (base->AGetInherited(ZqAT_SpaceBetween, between)) {
        lineheight_min = Convert(between, YResolution);
      }
    }
  }
}

// ================================================================ borders

int32_t TParagraph::ParagraphLines() {
  const int32_t flags = AGetDef(ZqAT_BorderFlags, 0);
  if (flags == 0) return 0;
  // The mask drops the group end and all-sides bits, so 0x401 yields 1 and 0x400 alone yields 0.
  return (flags & kBorderAllSides) != 0 ? 15 : flags & 0x7F;
}

bool TParagraph::CalcBorderLeftRightIndent(int32_t& leftind, int32_t& rightind) {
  leftind = 0;
  rightind = 0;
  const int32_t flags = AGetDef(ZqAT_BorderFlags, 0);
  if (FParagraphType != zqIsSTDPar || prop.Contains(paprIsTable) || ParentTable() != nullptr ||
      flags == 0) {
    return false;
  }
  // Starting values for the minimum search; contribute(this) replaces them before they are tested
  // or returned.
  leftind = std::numeric_limits<int32_t>::max();
  rightind = std::numeric_limits<int32_t>::max();
  auto contribute = [&](TParagraph* member) {
    rightind = std::min(rightind, member->AGetDefInherited(ZqAT_IndentRight, 0));
    const int32_t left = member->AGetDefInherited(ZqAT_IndentLeft, 0);
    const int32_t first = member->AGetDefInherited(ZqAT_IndentFirst, 0);
    // Only a hanging first line moves the left edge: left 720 with first -360 gives 360, while
    // first +360 leaves 720.
    leftind = std::min(leftind, left <= 0 ? 0 : left + std::min(first, 0));
  };
  // Once both indents are zero or less, the walks end early.
  auto open = [&] { return leftind > 0 || rightind > 0; };
  contribute(this);
  if ((flags & kBorderGroupEnd) == 0) {
    for (TParagraph* s = FNextPar; s != nullptr && open() && s->FParagraphType == zqIsSTDPar;
         s = s->FNextPar) {
      const int32_t other = s->AGetDef(ZqAT_BorderFlags, 0);
      // The closing paragraph differs from the others by its end bit, so it is tested before the
      // equality check and still counts. From 0x20F, a following 0x60F is included and ends the
      // walk.
      if ((other & kBorderGroupEnd) != 0) {
        contribute(s);
        break;
      }
      if (other != flags) break;
      contribute(s);
    }
  }
  // Earlier members carry no end bit, so it is stripped before comparing: from 0x60F the walk
  // accepts 0x20F and stops at another 0x60F, which closes the preceding group.
  const int32_t groupFlags = flags & ~kBorderGroupEnd;
  for (TParagraph* s = FPrevPar; s != nullptr && open() && s->FParagraphType == zqIsSTDPar;
       s = s->FPrevPar) {
    if (s->AGetDef(ZqAT_BorderFlags, 0) != groupFlags) break;
    contribute(s);
  }
  return true;
}
