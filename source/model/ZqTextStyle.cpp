/*
 * Keeps the formatting of a paragraph or style as a list of cells, each packing an attribute code
 * and its value, and resolves reads through templates, parent stores and base styles. Methods
 * differ in how far they look: some stop at the store that Target picks, others go on to the
 * parent chain or along the base styles. Most writers ask for an undo record first and mark the
 * store as out of date afterwards; AUpdateProps then renews the border hash. Fonts, colours and
 * texts are held as numbers that mean something only within the store's TZqRTFProps, so copying
 * between different properties translates them.
 */
#include "source/model/ZqTextStyle.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCustomHTMLTag.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyleCells.h"

// Codes marked here are looked up in a store's source template instead of in the store itself. As
// a global the table starts all false, so nothing is redirected until entries are set.
bool ZqTemplateRedirectCodes[256];

using namespace zq_cells;

namespace {

// Base-style chains are searched at most this deep by the inheriting reads.
constexpr int32_t kInheritDepth = 10;
// Bound of the template and parent walks: a cycle that came from input
// ends the walk instead of recursing without end.
constexpr int32_t kMaxRedirectDepth = 10;
constexpr int32_t kMaxParentWalk = 16;
// Border flags obtained through a base style carry this bit.
constexpr int32_t kBorderFlagsFromStyle = 0x400000;
constexpr int32_t kDefaultIndentStep = 360;

[[noreturn]] void RaiseTextStructureProblem() { throw Exception("Textstructure problem"); }

}  // namespace

TZqTextStyle::TZqTextStyle(TZqRTFProps* props) : FRTFProps(props) {
  // A new store begins as out of date because no border hash has been calculated for it yet. The
  // properties may be null; methods that need them for fonts, colours or texts then answer a
  // neutral value or do nothing.
  FStyleProps.Include(zqstyNeedAUpdate);
}

TZqTextStyle::~TZqTextStyle() = default;

// ------------------------------------------------------------ cell level

int32_t TZqTextStyle::FindCell(int32_t code) const {
  // The search runs from the end, so if a code occurred twice the later cell would count.
  const uint32_t* cells = FParAttrVal.Data();
  for (int32_t i = FParAttrVal.Count() - 1; i >= 0; --i) {
    if (CellCode(cells[i]) == code) return i;
  }
  return -1;
}

// A missing code leaves value untouched. Callers such as AInc and AUpdateProps rely on this: they
// preset 0 and ignore the result.
bool TZqTextStyle::LocalGet(int32_t code, int32_t& value) const {
  const int32_t i = FindCell(code);
  if (i < 0) return false;
  value = CellValue(FParAttrVal[i]);
  return true;
}

// Has to run before the cells change, because the undo buffer is handed this store in its present
// state. Without properties or an undo object it does nothing.
void TZqTextStyle::UndoRequest() {
  if (FRTFProps != nullptr && FRTFProps->_UNDO_RTF_DATA != nullptr) {
    FRTFProps->_UNDO_RTF_DATA->UndoBufferSaveTo(this, zquUpdateAttr, zqutChangeAttributes);
  }
}

// Answers the value that was replaced, and 0 both for a new code and for an unchanged cell.
// Changing 5 to 7 answers 5; setting 7 once more answers 0, so a caller cannot tell these cases of
// 0 apart.
int32_t TZqTextStyle::DoASet(int32_t code, int32_t value) {
  UndoRequest();
  const uint32_t cell = MakeCell(code, value);
  const int32_t i = FindCell(code);
  if (i < 0) {
    FParAttrVal.Add(cell);
    ANeedUpdateProps();
    return 0;
  }
  const uint32_t old = FParAttrVal[i];
  // An identical cell does not mark the store as out of date, although the undo request has
  // already been made.
  if (old == cell) return 0;
  FParAttrVal[i] = cell;
  ANeedUpdateProps();
  return static_cast<int32_t>(old & kValueMask);
}

void TZqTextStyle::DoADel(int32_t code) {
  UndoRequest();
  const int32_t i = FindCell(code);
  if (i < 0) return;
  FParAttrVal.Delete(i);
  ANeedUpdateProps();
}

// Follows the template links for one code. Each store on the way is tested anew, so the walk ends
// at the first one without a template or with zqstyIgnoreTemplate set, and at once when the code
// is not marked for redirection.
TZqTextStyle* TZqTextStyle::RedirectTarget(int32_t code) {
  TZqTextStyle* target = this;
  for (int32_t depth = 0;; ++depth) {
    TZqTextStyle* tmpl = target->FSourceTemplate;
    if (tmpl == nullptr || !ZqTemplateRedirectCodes[code & 0xFF] ||
        target->FStyleProps.Contains(zqstyIgnoreTemplate)) {
      return target;
    }
    // Ten links can be followed; an eleventh counts as a loop and raises.
    if (tmpl == target || depth >= kMaxRedirectDepth) {
      // A store redirected to itself (or around a loop) would never reach
      // a cell. Drop the link so that the next call reads its own cells.
      target->FSourceTemplate = nullptr;
      RaiseTextStructureProblem();
    }
    target = tmpl;
  }
}

// Takes a single template step and does not consult the redirect table, unlike RedirectTarget. It
// serves operations on a whole store, where no single code could decide.
TZqTextStyle* TZqTextStyle::TemplateOrSelf() {
  if (FSourceTemplate == nullptr || FStyleProps.Contains(zqstyIgnoreTemplate)) return this;
  if (FSourceTemplate == this) {
    FSourceTemplate = nullptr;
    RaiseTextStructureProblem();
  }
  return FSourceTemplate;
}

// The caller passes in whether its own store had the code, with that value in place. Each parent
// that has the code overwrites it: with 100 here, 200 in the parent and 300 two levels further up,
// the answer is 300, even if the level between has no such cell.
bool TZqTextStyle::ParentChainGet(int32_t code, bool found, int32_t& value) {
  // The farthest store along the parent chain that has the code wins.
  TZqTextStyle* current = this;
  for (int32_t steps = 0; steps < kMaxParentWalk && current->OnTextStyleGetParent; ++steps) {
    TZqTextStyle* parent = nullptr;
    current->OnTextStyleGetParent(current, code, parent);
    // No parent, or a store naming itself, ends the walk. A longer cycle is ended by the step
    // limit.
    if (parent == nullptr || parent == current) break;
    TZqTextStyle* target = parent->Target(code);
    int32_t parentValue;
    if (target->LocalGet(code, parentValue)) {
      value = parentValue;
      found = true;
    }
    // The walk goes on from the redirected store, so it is that store's handler that names the
    // next parent.
    current = target;
  }
  return found;
}

// ---------------------------------------------------------------- reading

bool TZqTextStyle::AGet(int32_t code, int32_t& value) {
  // Looks at the target store and its parent chain but not at base styles; AGetInherited adds
  // those. For an invalid or missing code value stays as the caller left it.
  if (!ValidCode(code)) return false;
  TZqTextStyle* target = Target(code);
  const bool found = target->LocalGet(code, value);
  if (!target->OnTextStyleGetParent) return found;
  return target->ParentChainGet(code, found, value);
}

// Reads the target store alone, without parents or base styles. The answer can therefore differ
// from AGet when a parent handler is set.
int32_t TZqTextStyle::AGetDef(int32_t code, int32_t defaultValue) {
  if (!ValidCode(code)) return defaultValue;
  int32_t value;
  return Target(code)->LocalGet(code, value) ? value : defaultValue;
}

bool TZqTextStyle::AHasAttrib(int32_t code) {
  return ValidCode(code) && Target(code)->FindCell(code) >= 0;
}

TZqTextStyle* TZqTextStyle::BaseStyleOrNull() {
  if (FStyle == 0 || FRTFProps == nullptr) return nullptr;
  return ABaseStyle();
}

// The order of precedence is this store with its parent chain, then the base styles from the
// nearest outwards. A redirected code restarts the whole search at the target, so that the
// target's base styles are used and not those of this store.
bool TZqTextStyle::AGetInherited(int32_t code, int32_t& value) {
  if (!ValidCode(code)) return false;
  TZqTextStyle* target = Target(code);
  if (target != this) return target->AGetInherited(code, value);
  // AGet of this store, without checking the code and target again: writers
  // ask for dozens of codes per paragraph.
  bool found = LocalGet(code, value);
  if (OnTextStyleGetParent) found = ParentChainGet(code, found, value);
  if (found) return true;
  if (FStyle == 0) return false;
  TZqTextStyle* base = BaseStyleOrNull();
  // A chain that leads back to this store stops at once; a loop among the base styles themselves
  // is ended by the depth limit.
  for (int32_t depth = 0; base != nullptr && base != this && depth < kInheritDepth; ++depth) {
    if (base->AGet(code, value)) return true;
    base = base->BaseStyleOrNull();
  }
  return false;
}

// The depth budget belongs to the caller and is reduced in place, so one budget can span several
// calls. With maxDepth 0 no base style is asked.
bool TZqTextStyle::AGetInheritedSave(int32_t code, int32_t& value, int32_t& maxDepth) {
  if (!ValidCode(code)) return false;
  TZqTextStyle* target = Target(code);
  if (target != this) return target->AGetInheritedSave(code, value, maxDepth);
  if (AGet(code, value)) return true;
  TZqTextStyle* base = BaseStyleOrNull();
  while (base != nullptr && base != this && maxDepth > 0) {
    --maxDepth;
    if (base->AGet(code, value)) return true;
    base = base->BaseStyleOrNull();
  }
  return false;
}

int32_t TZqTextStyle::AGetDefInherited(int32_t code, int32_t defaultValue) {
  int32_t value;
  return AGetInherited(code, value) ? value : defaultValue;
}

// Unlike AGetInherited this walk has no depth limit; the visited set ends it at the first store
// seen twice. Each base style is passed through Target before it is checked and read, so two
// styles that redirect to one template count as the same store.
int32_t TZqTextStyle::AGetDefOrStyle(int32_t code, int32_t defaultValue) {
  if (!ValidCode(code)) return defaultValue;
  TZqTextStyle* current = Target(code);
  int32_t value;
  if (current->AGet(code, value)) return value;
  TVisited visited;
  visited.Add(current);
  bool throughBase = false;
  int32_t result = defaultValue;
  for (TZqTextStyle* base = current->BaseStyleOrNull(); base != nullptr;) {
    base = base->Target(code);
    if (visited.Seen(base)) break;
    visited.Add(base);
    throughBase = true;
    if (base->AGet(code, value)) {
      result = value;
      break;
    }
    base = base->BaseStyleOrNull();
  }
  // A value found in the starting store was returned further up, so it does not get this mark
  // here.
  if (throughBase && code == ZqAT_BorderFlags) result |= kBorderFlagsFromStyle;
  return result;
}

// Unites the flags of this store and its direct base style instead of letting the nearer one win:
// 0x01 here and 0x04 in the base give 0x05. Styles further along the chain are not asked. The
// result tells whether either store had the code, which separates flags of 0 from no flags at all.
bool TZqTextStyle::AGetAllInheritedFlags(int32_t code, int32_t& value) {
  if (!ValidCode(code)) return false;
  TZqTextStyle* target = Target(code);
  if (target != this) return target->AGetAllInheritedFlags(code, value);
  value = 0;
  const bool own = LocalGet(code, value);
  bool inBase = false;
  if (TZqTextStyle* base = BaseStyleOrNull(); base != nullptr && base != this) {
    int32_t baseValue;
    if (base->Target(code)->LocalGet(code, baseValue)) {
      value |= baseValue;
      inBase = true;
    }
  }
  return own || inBase;
}

// With a mask of several bits a single set bit is enough for tsTRUE. AGetCharStyle, in contrast,
// asks for all of them.
TThreeState TZqTextStyle::AGetFlag(int32_t code, int32_t mask) {
  int32_t value;
  if (!AGet(code, value)) return tsIgnore;
  return (value & mask) != 0 ? tsTRUE : tsFALSE;
}

// The first store that has the code decides, even when the masked bits are 0 there. A stored 0
// thus hides a set flag in a base style.
TThreeState TZqTextStyle::AGetFlagInherited(int32_t code, int32_t mask) {
  TVisited visited;
  TZqTextStyle* current = this;
  while (current != nullptr && !visited.Seen(current)) {
    visited.Add(current);
    const TThreeState state = current->AGetFlag(code, mask);
    if (state != tsIgnore) return state;
    current = current->BaseStyleOrNull();
  }
  return tsIgnore;
}

bool TZqTextStyle::AGetParKeep(bool n) {
  return AGetDefInherited(n ? ZqAT_ParKeepN : ZqAT_ParKeep, 0) != 0;
}

// Gives access by position, for callers that enumerate the cells. An index outside the list leaves
// code and value untouched.
bool TZqTextStyle::_AGetZqAT_GetValue(int32_t index, int32_t& code, int32_t& value) const {
  if (index < 0 || index >= FParAttrVal.Count()) return false;
  code = CellCode(FParAttrVal[index]);
  value = CellValue(FParAttrVal[index]);
  return true;
}

// The order of the cells does not matter. Equal counts plus finding each own cell in the other
// store amount to equality as long as a code occurs once per store. Name, tab stops and base style
// are not compared.
bool TZqTextStyle::AIsEqual(const TZqTextStyle* style) const {
  if (style == nullptr || style->FParAttrVal.Count() != FParAttrVal.Count()) return false;
  for (int32_t i = 0; i < FParAttrVal.Count(); ++i) {
    if (!HasCell(style->FParAttrVal, FParAttrVal[i])) return false;
  }
  return true;
}

// ---------------------------------------------------------------- writing

int32_t TZqTextStyle::ASet(int32_t code, int32_t value) {
  if (!ValidCode(code)) return 0;
  return Target(code)->DoASet(code, value);
}

// Expresses 0 by removing the cell, so that an inherited value can show through. ASet with 0 would
// store the 0 and hide it.
void TZqTextStyle::ASetNeutral(int32_t code, int32_t value) {
  if (value != 0) {
    ASet(code, value);
  } else {
    ADel(code);
  }
}

void TZqTextStyle::ADel(int32_t code) {
  if (!ValidCode(code)) return;
  Target(code)->DoADel(code);
}

// Works on this store's own cells without following a template. The store is marked once after the
// loop instead of once per deleted cell.
void TZqTextStyle::ADelAllIn(std::span<const int32_t> codes) {
  UndoRequest();
  bool deleted = false;
  for (int32_t code : codes) {
    const int32_t i = ValidCode(code) ? FindCell(code) : -1;
    if (i >= 0) {
      FParAttrVal.Delete(i);
      deleted = true;
    }
  }
  if (deleted) ANeedUpdateProps();
}

// Both ends belong to the range. Filter keeps the cells for which the function answers true, here
// those outside the range.
void TZqTextStyle::ADelAllFromTo(int32_t fromCode, int32_t toCode) {
  UndoRequest();
  if (FParAttrVal.Empty()) return;
  FParAttrVal.Filter([fromCode, toCode](uint32_t cell) {
    const int32_t code = CellCode(cell);
    return code < fromCode || code > toCode;
  });
  ANeedUpdateProps();
}

// Adds bits to a flag value and creates the cell if the code is missing: 0x1 with 0x4 added
// becomes 0x5.
void TZqTextStyle::ASetAdd(int32_t code, int32_t bits) {
  if (!ValidCode(code)) return;
  TZqTextStyle* target = Target(code);
  target->UndoRequest();
  const int32_t i = target->FindCell(code);
  if (i < 0) {
    target->FParAttrVal.Add(MakeCell(code, bits));
  } else {
    uint32_t& cell = target->FParAttrVal[i];
    if (cell == static_cast<uint32_t>(bits)) return;
    // The mask confines the change to the value part, so stray high bits cannot alter the code of
    // the cell.
    cell |= static_cast<uint32_t>(bits) & kValueMask;
  }
  target->ANeedUpdateProps();
}

// A cell that loses its last bit stays in the list with value 0. It still counts as set, and so
// hides the flags of a base style from AGetInherited.
void TZqTextStyle::ASetDel(int32_t code, int32_t bits) {
  if (!ValidCode(code)) return;
  TZqTextStyle* target = Target(code);
  target->UndoRequest();
  const int32_t i = target->FindCell(code);
  if (i < 0) return;
  uint32_t& cell = target->FParAttrVal[i];
  if (cell != static_cast<uint32_t>(bits)) cell &= ~(static_cast<uint32_t>(bits) & kValueMask);
  target->ANeedUpdateProps();
}

// Counts from the store's own value, or from 0 when it has none; an inherited value is not used as
// the start. With no cell, an offset of -100 and a minimum of 0, the stored result is 0. There is
// no upper limit.
void TZqTextStyle::AInc(int32_t code, int32_t offset, int32_t minValue) {
  if (!ValidCode(code)) return;
  TZqTextStyle* target = Target(code);
  int32_t value = 0;
  target->LocalGet(code, value);
  value = std::max(value + offset, minValue);
  target->DoASet(code, value);
}

// tsIgnore leaves the attribute as it is. The current bits are read without inheritance, so flags
// from a base style are not written into this store. tsFALSE on a missing code stores an explicit
// 0.
void TZqTextStyle::ASetFlag(int32_t code, int32_t mask, TThreeState value) {
  if (value == tsIgnore) return;
  const int32_t current = AGetDef(code, 0);
  ASet(code, value == tsTRUE ? (current | mask) : (current & ~mask));
}

// Replaces the whole cell list: own cells are dropped even if their codes lie outside the range.
// Collecting in a separate list first lets a store be its own source, which trims it to the range.
void TZqTextStyle::ACopy(const TZqTextStyle* source, int32_t fromDef, int32_t toDef) {
  if (source == nullptr) return;
  UndoRequest();
  fromDef = std::max(fromDef, 1);
  TZqCellList copied;
  for (int32_t i = 0; i < source->FParAttrVal.Count() && copied.Count() < 256; ++i) {
    const uint32_t cell = source->FParAttrVal[i];
    const int32_t code = CellCode(cell);
    if (code >= fromDef && code <= toDef) copied.Add(cell);
  }
  FParAttrVal = copied;
  ANeedUpdateProps();
}

// Codes missing here are added. Codes present in both are replaced with overwrite; without it they
// stay, except that the two character style cells are combined bit by bit.
void TZqTextStyle::AMerge(const TZqTextStyle* source, bool overwrite, int32_t fromCode,
                          int32_t toCode) {
  if (source == nullptr || source == this) return;
  UndoRequest();
  // An empty store merged over the full range has nothing to preserve, so this is a plain
  // assignment, which also deals with the tab stops.
  if (FParAttrVal.Empty() && fromCode <= 1 && toCode >= 255) {
    Assign(source);
    return;
  }
  // Read before the loop, because the loop may extend the mask cell and the result must not depend
  // on the order of the source cells. With own mask 0x3 and ON 0x1, a source with mask 0x6 and ON
  // 0x6 contributes 0x6 & ~0x3 = 0x4, giving ON 0x5 and mask 0x7.
  int32_t ownMask = 0;
  LocalGet(ZqAT_CharStyleMask, ownMask);
  for (int32_t s = 0; s < source->FParAttrVal.Count(); ++s) {
    const uint32_t sourceCell = source->FParAttrVal[s];
    const int32_t code = CellCode(sourceCell);
    if (code < fromCode || code > toCode) continue;
    const int32_t i = FindCell(code);
    if (i < 0) {
      FParAttrVal.Add(sourceCell);
    } else if (overwrite) {
      FParAttrVal[i] = sourceCell;
    } else if (code == ZqAT_CharStyleON) {
      // Only the bits this store does not decide itself come from the source.
      FParAttrVal[i] |= (sourceCell & ~static_cast<uint32_t>(ownMask)) & kValueMask;
    } else if (code == ZqAT_CharStyleMask) {
      FParAttrVal[i] |= sourceCell & kValueMask;
    }
  }
}

// Only the code decides here; a cell goes even if the source has another value for it.
void TZqTextStyle::ADelAllDefinedIn(const TZqTextStyle* source) {
  if (source == nullptr) return;
  UndoRequest();
  const int32_t removed =
      FParAttrVal.Filter([source](uint32_t cell) { return source->FindCell(CellCode(cell)) < 0; });
  if (removed > 0) ANeedUpdateProps();
}

// Compares whole cells, so only attributes with the same code and the same value go. What remains
// are the deviations from the given style.
void TZqTextStyle::ADeleteEqualSettings(const TZqTextStyle* style) {
  if (style == nullptr) return;
  const int32_t removed =
      FParAttrVal.Filter([style](uint32_t cell) { return !HasCell(style->FParAttrVal, cell); });
  if (removed > 0) ANeedUpdateProps();
}

// The counterpart of ADeleteEqualSettings: only cells that the style holds identically remain. It
// acts on the source template if one is in use.
void TZqTextStyle::ADeleteDifferentSettings(const TZqTextStyle* style) {
  if (style == nullptr) return;
  TZqTextStyle* target = TemplateOrSelf();
  const int32_t removed = target->FParAttrVal.Filter(
      [style](uint32_t cell) { return HasCell(style->FParAttrVal, cell); });
  if (removed > 0) target->ANeedUpdateProps();
}

// Writes an explicit 0 for each code in the range that the style defines and this store lacks, so
// that the style's values no longer show through. Existing values stay. A negative bound leaves
// that end of the range open.
void TZqTextStyle::ASetUndefinedParSettingsToNull(const TZqTextStyle* style, int32_t fromCode,
                                                  int32_t toCode) {
  if (style == nullptr) return;
  for (int32_t i = 0; i < style->FParAttrVal.Count(); ++i) {
    const int32_t code = CellCode(style->FParAttrVal[i]);
    if ((fromCode >= 0 && code < fromCode) || (toCode >= 0 && code > toCode)) continue;
    if (FindCell(code) < 0) FParAttrVal.Add(MakeCell(code, 0));
  }
}

void TZqTextStyle::ADelAttr(bool parAttr, bool charAttr, bool borderAttr) {
  std::vector<int32_t> codes;
  // This range already covers the border codes. Asking for both lists some codes twice, which does
  // no harm: ADelAllIn finds nothing the second time.
  if (parAttr) {
    for (int32_t c = 17; c <= 94; ++c) codes.push_back(c);
  }
  if (charAttr) {
    for (int32_t c = ZqFirstCharCode; c <= ZqLastCharCode; ++c) codes.push_back(c);
  }
  if (borderAttr) {
    // Type, width and colour of all nine lines, then the all-lines codes
    // and the flags: together the codes 60 to 90.
    for (int32_t c = ZqAT_BorderTypeL; c <= ZqAT_BorderFlags; ++c) codes.push_back(c);
  }
  ADelAllIn(codes);
}

// Makes RedirectTarget and TemplateOrSelf stop at this store while the template link itself is
// kept.
void TZqTextStyle::AIgnoreTemplateProp() { FStyleProps.Include(zqstyIgnoreTemplate); }

void TZqTextStyle::ANeedUpdateProps() { FStyleProps.Include(zqstyNeedAUpdate); }

void TZqTextStyle::Refresh() {}

void TZqTextStyle::AUpdateProps() {
  // The raw cells of the border flags and the three indents: paragraphs
  // with the same hash share one border box.
  const int32_t codes[4] = {ZqAT_BorderFlags, ZqAT_IndentLeft, ZqAT_IndentRight, ZqAT_IndentFirst};
  uint8_t block[16] = {};
  for (int k = 0; k < 4; ++k) {
    const int32_t i = FindCell(codes[k]);
    const uint32_t cell = i >= 0 ? FParAttrVal[i] : 0;
    // The bytes are laid out low byte first by shifting, so the hash does not depend on the byte
    // order of the machine. A missing code contributes four zero bytes.
    for (int b = 0; b < 4; ++b) block[k * 4 + b] = static_cast<uint8_t>(cell >> (8 * b));
  }
  int32_t flags = 0;
  LocalGet(ZqAT_BorderFlags, flags);
  // Without any of the low seven flag bits the hash is 0 whatever the indents are; flags of 0x80
  // alone, for example, give 0.
  FBrdHash = (flags & 0x7F) == 0 ? 0 : CalcHash16(block, sizeof block);
  FStyleProps.Exclude(zqstyNeedAUpdate);
}

// Calculates afresh on each call instead of consulting the update mark, so the answer fits the
// present cells.
int32_t TZqTextStyle::ABorderHash() {
  AUpdateProps();
  return FBrdHash;
}

// ------------------------------------------------- clearing and copying

void TZqTextStyle::Clear() {
  if (!FParAttrVal.Empty()) {
    FParAttrVal.Clear();
    ANeedUpdateProps();
  }
  // Protected tab stops survive this call. AClear removes them regardless of the protection.
  if (!FState.Contains(zqstystateProtectTabs)) FParTabs.clear();
}

void TZqTextStyle::AClear() {
  FParAttrVal.Clear();
  FParTabs.clear();
  ANeedUpdateProps();
}

void TZqTextStyle::AClearCharAttr() { ADelAllFromTo(ZqFirstCharCode, ZqLastCharCode); }

void TZqTextStyle::ClearCharAttributes(bool clearParAttrToo) {
  ADelAllFromTo(ZqFirstCharCode, clearParAttrToo ? ZqAT_GROUPLEVEL : ZqLastCharCode);
}

// The cells go before the properties change, since their font, colour and text numbers would point
// to unrelated entries in the new ones.
void TZqTextStyle::SetRTFProps(TZqRTFProps* props) {
  Clear();
  FRTFProps = props;
}

// The copy belongs to the caller. It takes over cells, tab stops and property flags, but not the
// name, the base style number or the template. zqstyDontFree is taken out because it concerns the
// original object only.
std::unique_ptr<TZqTextStyle> TZqTextStyle::CreateStyleCopy() const {
  auto copy = std::make_unique<TZqTextStyle>(FRTFProps);
  copy->FParAttrVal = FParAttrVal;
  copy->FParTabs = FParTabs;
  copy->FStyleProps = FStyleProps;
  copy->FStyleProps.Exclude(zqstyDontFree);
  return copy;
}

// Cells can be copied as they stand when both stores use the same properties or one has none.
// Otherwise AssignTranslated converts the numbers. A null source, or the store itself, changes
// nothing.
void TZqTextStyle::Assign(const TZqTextStyle* source) {
  if (source == nullptr || source == this) return;
  if (FRTFProps != nullptr && source->FRTFProps != nullptr && FRTFProps != source->FRTFProps) {
    AssignTranslated(*source);
  } else {
    FParAttrVal = source->FParAttrVal;
    ANeedUpdateProps();
  }
  if (!FState.Contains(zqstystateProtectTabs)) {
    // Tab cells contain a colour number too, so they need the same distinction as the attributes.
    if (source->FRTFProps != FRTFProps && FRTFProps != nullptr && source->FRTFProps != nullptr) {
      TabOwner()->FParTabs = TranslatedTabCells(*source);
    } else {
      TabstopAssign(source);
    }
  }
}

void TZqTextStyle::AssignTranslated(const TZqTextStyle& source) {
  // Stores of different properties exchange attributes by value: font
  // names, colours and texts get the numbers of this store's properties.
  TZqRTFProps& from = *source.FRTFProps;
  TZqRTFProps& to = *FRTFProps;
  if (!source.FName.empty() && source.FName != FName && FStyleProps.Contains(zqstyDontChangeName)) {
    SetName(source.FName);  // raises before anything changed
  }
  Clear();
  if (!source.FName.empty() && source.FName != FName) SetName(source.FName);
  const TZqTextStyle* sourceBase =
      source.FStyle != 0 ? from.ParStyles()->GetTextStyle(source.FStyle) : nullptr;
  if (sourceBase != nullptr && sourceBase != &source) {
    const UnicodeString baseName = sourceBase->FName;
    // Style numbers belong to one collection, so the base style is carried over by name. If this
    // side does not know the name, it is kept as a text number in a ZqAT_MissingBaseStyle cell and
    // not lost.
    if (!baseName.empty() && to.ParStyles()->GetID(baseName) != 0) {
      SetABaseStyleName(baseName);
    } else if (!baseName.empty()) {
      FParAttrVal.Add(MakeCell(ZqAT_MissingBaseStyle, to.AStringToNumber(baseName)));
    }
  }
  for (int32_t i = 0; i < source.FParAttrVal.Count(); ++i) {
    const uint32_t cell = source.FParAttrVal[i];
    const int32_t code = CellCode(cell);
    int32_t value = CellValue(cell);
    const TZqExpectedValueForCode kind = ZqCodeKind(code);
    if (kind == zqexFONT) {
      value = to.AddFontName(from.GetFontName(value));
      // A font name that is refused drops the attribute, so no invalid number is stored.
      if (value < 0) continue;
    } else if (kind == zqexCOLOR || code == ZqAT_NumberFONTColor) {
      const TColor color = from.GetColorTable(value);
      if (color == clNone) continue;
      // Colour 0 goes to the reserved BlackColorIndex instead of through AddColor; ASetColor
      // follows the same rule.
      value = color == 0 ? to.BlackColorIndex : to.AddColor(color);
    } else if (kind == zqexSTRING || code == ZqAT_NextStyleName || code == ZqAT_MissingBaseStyle) {
      value = to.AStringToNumber(from.ANumberToString(value));
    }
    // A code may already be present, such as the ZqAT_MissingBaseStyle cell added above. Replacing
    // it keeps one cell per code, and the source's own cell wins.
    const int32_t existing = FindCell(code);
    if (existing >= 0) {
      FParAttrVal[existing] = MakeCell(code, value);
    } else {
      FParAttrVal.Add(MakeCell(code, value));
    }
  }
  ANeedUpdateProps();
}

// Needs properties on both sides, which Assign has checked. It changes a copy of the cells, so the
// source keeps its tab stops.
std::vector<uint32_t> TZqTextStyle::TranslatedTabCells(const TZqTextStyle& source) const {
  const TZqTextStyle* owner = source.TabOwner();
  std::vector<uint32_t> cells = owner->FParTabs;
  for (uint32_t& cell : cells) {
    const int32_t colorIndex = static_cast<int32_t>((cell >> 6) & 0xFF);
    const int32_t translated = FRTFProps->AddColor(source.FRTFProps->GetColorTable(colorIndex));
    // The colour number occupies bits 6 to 13. Translating number 3 into 5 turns 0xC0 into 0x140
    // within these bits and leaves the rest of the tab cell alone.
    cell = (cell & ~(0xFFu << 6)) | ((static_cast<uint32_t>(translated) & 0xFF) << 6);
  }
  return cells;
}

// ------------------------------------------------------ character styles

void TZqTextStyle::ASetCharStyle(TThreeState flag, int32_t bits) {
  // Two cells give each style bit three states: clear in the mask means undecided, set in the mask
  // means that the ON cell decides. Switching 0x2 off therefore sets 0x2 in the mask and clears it
  // in ON, while tsIgnore clears both.
  switch (flag) {
    case tsTRUE:
      ASetAdd(ZqAT_CharStyleMask, bits);
      ASetAdd(ZqAT_CharStyleON, bits);
      break;
    case tsFALSE:
      ASetAdd(ZqAT_CharStyleMask, bits);
      ASetDel(ZqAT_CharStyleON, bits);
      break;
    case tsIgnore:
      ASetDel(ZqAT_CharStyleMask, bits);
      ASetDel(ZqAT_CharStyleON, bits);
      break;
  }
}

// For several bits at once, tsIgnore means that none of them is decided, and tsTRUE needs all of
// them on. Bits 0x3 with mask 0x1 and ON 0x1 give tsFALSE.
TThreeState TZqTextStyle::AGetCharStyle(int32_t bits) {
  const int32_t mask = AGetDef(ZqAT_CharStyleMask, 0);
  if ((mask & bits) == 0) return tsIgnore;
  return (AGetDef(ZqAT_CharStyleON, 0) & bits) == bits ? tsTRUE : tsFALSE;
}

// Accumulates over several calls, from the nearest store outwards; the caller must initialise both
// values. Bits already in stylesMask are settled: with stylesMask 0x1, a store with ON 0x3 and
// mask 0x3 adds only 0x2 to stylesOn. A store without a mask cell decides just the bits it
// switches on, and one without an ON cell contributes nothing.
bool TZqTextStyle::AGetStylesEx(int32_t& stylesOn, int32_t& stylesMask) {
  int32_t on;
  if (!Target(ZqAT_CharStyleON)->LocalGet(ZqAT_CharStyleON, on)) return false;
  int32_t mask;
  const bool hasMask = Target(ZqAT_CharStyleMask)->LocalGet(ZqAT_CharStyleMask, mask);
  int32_t newOn = on & ~stylesMask;
  if (hasMask) newOn &= mask;
  stylesOn |= newOn;
  stylesMask |= hasMask ? mask : newOn;
  return true;
}

bool TZqTextStyle::AGetCharProps(TZqCharAttr& props, bool useInherited, bool overwrite) {
  // The most general style is applied first, so nearer stores win.
  std::vector<TZqTextStyle*> chain{this};
  if (useInherited) {
    TVisited visited;
    visited.Add(this);
    for (TZqTextStyle* base = BaseStyleOrNull(); base != nullptr && !visited.Seen(base);
         base = base->BaseStyleOrNull()) {
      visited.Add(base);
      chain.push_back(base);
    }
  }
  bool stored = false;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const TZqTextStyle* store = *it;
    int32_t styleMask = 0;
    // The value -1 marks a store without an ON cell; the test behind the loop treats it like an ON
    // value of 0.
    int32_t styleOn = -1;
    for (int32_t i = 0; i < store->FParAttrVal.Count(); ++i) {
      const uint32_t cell = store->FParAttrVal[i];
      const int32_t code = CellCode(cell);
      if (code < ZqFirstCharCode || code > ZqLastCharCode) continue;
      if (code == ZqAT_CharStyleMask) {
        styleMask = CellValue(cell);
        continue;
      }
      if (code == ZqAT_CharStyleON) {
        styleOn = CellValue(cell);
        continue;
      }
      // A character code uses bit code - 1 of MaskHash and the slot of the same number in Values.
      // The two style cells are held back until the loop ends, because they can only be evaluated
      // together.
      const uint32_t bit = 1u << (code - 1);
      if (overwrite || (props.MaskHash & bit) == 0) {
        props.MaskHash |= bit;
        props.Values[code - 1] = static_cast<uint16_t>(CellValue(cell));
        stored = true;
      }
    }
    const uint32_t maskBit = 1u << (ZqAT_CharStyleMask - 1);
    const uint32_t onBit = 1u << (ZqAT_CharStyleON - 1);
    // Without overwrite, bits the record already decides are taken out of this store's mask, so
    // only undecided bits can still change.
    if (!overwrite && (props.MaskHash & maskBit) != 0) {
      styleMask &= ~static_cast<int32_t>(props.Values[ZqAT_CharStyleMask - 1]);
    }
    // A store that only switches bits off decides no bit of the record.
    if (styleMask == 0 || styleOn <= 0) continue;
    props.MaskHash |= maskBit | onBit;
    const uint16_t oldOn = props.Values[ZqAT_CharStyleON - 1];
    props.Values[ZqAT_CharStyleMask - 1] |= static_cast<uint16_t>(styleMask);
    // Bits under the mask come from this store, the others from the record. With old ON 0x5, mask
    // 0x3 and ON 0x2 the result is 0x2 | 0x4 = 0x6.
    props.Values[ZqAT_CharStyleON - 1] =
        static_cast<uint16_t>((styleMask & styleOn) | (oldOn & ~styleMask));
    stored = true;
  }
  return stored;
}

// Lists the base styles with the nearest first and without this store. No depth limit applies; the
// walk ends because no style is entered twice. It can change a store, since a link that closes a
// loop is removed for good.
std::vector<TZqTextStyle*> TZqTextStyle::BaseChain() {
  std::vector<TZqTextStyle*> chain;
  TZqTextStyle* current = this;
  while (TZqTextStyle* base = current->BaseStyleOrNull()) {
    if (base == this || std::find(chain.begin(), chain.end(), base) != chain.end()) {
      // The link that closes a loop is dropped, so later walks end.
      current->FStyle = 0;
      break;
    }
    chain.push_back(base);
    current = base;
  }
  return chain;
}

// Collects the character attributes into baseCA and tells whether any store contributed. Unless
// clearBaseCA is set, values already in the record remain where no store overwrites them.
bool TZqTextStyle::AGetStyleCharAttr(TZqCharAttr& baseCA, bool useInherited, bool clearBaseCA) {
  if (clearBaseCA) baseCA = TZqCharAttr();
  bool contributed = false;
  if (useInherited) {
    // The most general style first, so that nearer styles overwrite.
    std::vector<TZqTextStyle*> chain = BaseChain();
    // Below the whole chain lies the paragraph style of the block.
    if (FRTFDataBlock != nullptr && FRTFDataBlock->StyleNr() > 0 && FRTFProps != nullptr) {
      TZqTextStyle* blockStyle = FRTFProps->ParStyles()->GetTextStyle(FRTFDataBlock->StyleNr());
      if (blockStyle != nullptr && blockStyle != this &&
          std::find(chain.begin(), chain.end(), blockStyle) == chain.end()) {
        // Placed at the end of the list, the block's style is applied first in the reverse walk
        // and gives way to all the others.
        chain.push_back(blockStyle);
      }
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      // Called without inheritance, so each style adds only its own cells. Otherwise the shared
      // bases would be applied again, over nearer values.
      if ((*it)->AGetStyleCharAttr(baseCA, false, false)) contributed = true;
    }
  }
  int32_t styleMask = 0;
  int32_t styleOn = -1;
  for (int32_t i = 0; i < FParAttrVal.Count(); ++i) {
    const int32_t code = CellCode(FParAttrVal[i]);
    if (code < ZqFirstCharCode || code > ZqLastCharCode) continue;
    const int32_t value = CellValue(FParAttrVal[i]);
    if (code == ZqAT_CharStyleMask) {
      styleMask = value;
    } else if (code == ZqAT_CharStyleON) {
      styleOn = value;
    } else {
      baseCA.Set(code, value);
      contributed = true;
    }
  }
  // The style bits are merged as in AGetCharProps: a store needs both a mask and a positive ON
  // value to take part.
  if (styleMask != 0 && styleOn > 0) {
    const int32_t oldOn = baseCA.Value(ZqAT_CharStyleON);
    baseCA.Set(ZqAT_CharStyleMask, baseCA.Value(ZqAT_CharStyleMask) | styleMask);
    baseCA.Set(ZqAT_CharStyleON, (styleMask & styleOn) | (oldOn & ~styleMask));
    contributed = true;
  }
  return contributed;
}

// Turns the store's own character attributes into a record and answers its number in the attribute
// cache. Inherited values are left out, so the number describes just what is set here.
uint32_t TZqTextStyle::CharAttrIndex() {
  if (FRTFProps == nullptr) return 0;
  TZqCharAttr record;
  AGetCharProps(record, false, true);
  return static_cast<uint32_t>(FRTFProps->Attributes()->GetIndex(record));
}

void TZqTextStyle::SetCharAttrIndex(uint32_t index) {
  // The old character attributes go first, even if the index turns out to be empty or unknown, so
  // the call replaces and does not merge.
  ADelAllFromTo(ZqFirstCharCode, ZqLastCharCode);
  // Only the low 24 bits tell whether there are attributes: an index of 0x1000000 counts as none.
  if ((index & 0xFFFFFF) == 0 || FRTFProps == nullptr) return;
  TZqCharAttr record;
  if (!FRTFProps->Attributes()->GetCharAttr(index, record)) return;
  for (int32_t code = ZqFirstCharCode; code <= ZqLastCharCode; ++code) {
    if ((record.Mask() & (1u << (code - 1))) != 0) ASet(code, record.Values[code - 1]);
  }
}

// ------------------------------------------------ colours, fonts, texts

void TZqTextStyle::ASetColor(int32_t code, TColor color) {
  // Comes before the check of the properties, so a colour can be removed from a store that has
  // none.
  if (color == clNone) {
    ADel(code);
    return;
  }
  if (FRTFProps == nullptr) return;
  ASet(code, color == 0 ? FRTFProps->BlackColorIndex : FRTFProps->AddColor(color));
}

TColor TZqTextStyle::AGetColor(int32_t code) {
  int32_t value;
  // Base styles are not asked, in contrast to AGetFontName.
  if (FRTFProps == nullptr || !AGet(code, value)) return clNone;
  return FRTFProps->GetColorTable(value);
}

void TZqTextStyle::ASetColorString(int32_t code, std::string_view text) {
  if (text.empty()) {
    ADel(code);
    return;
  }
  // A text for which TextToColor answers clNone removes the attribute, as an empty text does.
  ASetColor(code, TextToColor(text, clNone));
}

UnicodeString TZqTextStyle::AGetFontName() {
  int32_t value;
  if (FRTFProps == nullptr || !AGetInherited(ZqAT_CharFont, value)) return UnicodeString();
  return FRTFProps->GetFontName(value);
}

void TZqTextStyle::ASetFontName(const UnicodeString& name) {
  if (name.empty()) {
    ADel(ZqAT_CharFont);
    return;
  }
  if (FRTFProps == nullptr) return;
  // A name the preselected fonts refuse leaves the font as it was.
  const int32_t fontNr = FRTFProps->AddFontName(name);
  if (fontNr >= 0) ASet(ZqAT_CharFont, fontNr);
}

int32_t TZqTextStyle::AStringToNumber(const UnicodeString& text) const {
  return FRTFProps ? FRTFProps->AStringToNumber(text) : 0;
}

UnicodeString TZqTextStyle::ANumberToString(int32_t number) const {
  return FRTFProps ? FRTFProps->ANumberToString(number) : UnicodeString();
}

AnsiString TZqTextStyle::ANumberToAnsiString(int32_t number) const {
  return FRTFProps ? FRTFProps->ANumberToAnsiString(number) : AnsiString();
}

namespace {
// Raises for a known code of another kind, because its value would otherwise be mistaken for a
// text number. Codes outside the name table pass, and ASet or AGet then apply their own check.
void CheckStringCode(int32_t code) {
  if (code >= 1 && code <= ZqCodeNameCount && ZqCodeKind(code) != zqexSTRING) {
    throw Exception(std::to_string(code) + " is is not a string property number!");
  }
}
}  // namespace

void TZqTextStyle::ASetStringProp(int32_t code, const UnicodeString& text) {
  CheckStringCode(code);
  ASet(code, AStringToNumber(text));
}

// For a missing attribute text stays untouched, which lets AGetDefStringProp choose its default by
// the result alone.
bool TZqTextStyle::AGetStringProp(int32_t code, UnicodeString& text) {
  CheckStringCode(code);
  int32_t value;
  if (!AGet(code, value)) return false;
  text = ANumberToString(value);
  return true;
}

UnicodeString TZqTextStyle::AGetDefStringProp(int32_t code, const UnicodeString& defaultText) {
  UnicodeString text;
  return AGetStringProp(code, text) ? text : defaultText;
}

UnicodeString TZqTextStyle::ZqATName() { return AGetDefStringProp(ZqAT_PAR_NAME, UnicodeString()); }

void TZqTextStyle::SetZqATName(const UnicodeString& name) {
  // An empty name removes the attribute, while ASetStringProp would store the number of the empty
  // text.
  if (name.empty()) {
    ADel(ZqAT_PAR_NAME);
  } else {
    ASet(ZqAT_PAR_NAME, AStringToNumber(name));
  }
}

UnicodeString TZqTextStyle::ZqATCaption() {
  return AGetDefStringProp(ZqAT_ParCaption, UnicodeString());
}

void TZqTextStyle::SetZqATCaption(const UnicodeString& caption) {
  if (caption.empty()) {
    ADel(ZqAT_ParCaption);
  } else {
    ASet(ZqAT_ParCaption, AStringToNumber(caption));
  }
}

// A missing tag or parameter leaves the attribute as it was. The result tells whether it was
// written.
bool TZqTextStyle::ASetFromHTMLTag(int32_t code, const TZqCustomHTMLTag* tag,
                                   const UnicodeString& paramName) {
  if (tag == nullptr) return false;
  const int32_t index = tag->ParamIndex(paramName);
  if (index < 0) return false;
  ASet(code, tag->ParamValue(index, 0));
  return true;
}

// -------------------------------------------------- base style and name

void TZqTextStyle::ASetBaseStyle(int32_t number) {
  FStyle = number;
  AUpdateProps();
}

// Properties are required here; BaseStyleOrNull is the variant for stores that may have none. A
// style that names itself as base loses the link for good. Longer loops are not noticed here, so
// each walk along the base styles needs its own end condition.
TZqTextStyle* TZqTextStyle::ABaseStyle() {
  ZQ_ASSERT(FRTFProps != nullptr, "FRTFProps may not be nil!");
  if (FStyle == 0 || FRTFProps->ParStyles() == nullptr) return nullptr;
  TZqTextStyle* base = FRTFProps->ParStyles()->GetTextStyle(FStyle);
  if (base == this) {
    FStyle = 0;
    return nullptr;
  }
  return base;
}

void TZqTextStyle::SetABaseStyle(const TZqTextStyle* style) {
  int32_t number = 0;
  if (FRTFProps != nullptr && FRTFProps->ParStyles() != nullptr) {
    TZqRTFStyleCollection* styles = FRTFProps->ParStyles();
    number = styles->GetID(style);
    // A number that fails the integrity check becomes 0, which leaves the store without a base
    // style and does not keep the previous one.
    if (styles->CheckStyleIntegrity(this, number) != zqStyleOk) number = 0;
  }
  FStyle = number;
  BaseStyleChanged();
}

TZqRTFStyleElement* TZqTextStyle::ABaseStyleElement() const {
  if (FStyle == 0 || FRTFProps == nullptr || FRTFProps->ParStyles() == nullptr) return nullptr;
  return FRTFProps->ParStyles()->GetStyle(FStyle);
}

UnicodeString TZqTextStyle::ABaseStyleName() {
  TZqTextStyle* base = BaseStyleOrNull();
  return base ? base->FName : UnicodeString();
}

// The caller must have checked the properties and their style collection. An unknown name gives 0,
// the number for no base style.
int32_t TZqTextStyle::FindBaseStyleNumber(const UnicodeString& name) {
  TZqRTFStyleElement* element =
      FRTFProps->ParStyles()->FindStyle(name, UnicodeString(), ZqStyleUsedByAll);
  return element ? element->StyleID() : 0;
}

void TZqTextStyle::SetABaseStyleName(const UnicodeString& name) {
  int32_t number = 0;
  if (!name.empty() && FRTFProps != nullptr && FRTFProps->ParStyles() != nullptr) {
    number = FindBaseStyleNumber(name);
    if (FRTFProps->ParStyles()->CheckStyleIntegrity(this, number) != zqStyleOk) number = 0;
  }
  FStyle = number;
  BaseStyleChanged();
}

// A number or name that leads to no style ends up as a null element, which removes the base style
// link.
void TZqTextStyle::SetStyle(int32_t parStyleNr, bool clearParStyles, bool clearCharStyles) {
  TZqRTFStyleElement* element = nullptr;
  if (parStyleNr > 0 && FRTFProps != nullptr && FRTFProps->ParStyles() != nullptr) {
    element = FRTFProps->ParStyles()->GetStyle(parStyleNr);
  }
  SetStyle(element, clearParStyles, clearCharStyles);
}

void TZqTextStyle::SetStyle(const UnicodeString& styleName, bool clearParStyles,
                            bool clearCharStyles) {
  TZqRTFStyleElement* element = nullptr;
  if (!styleName.empty() && FRTFProps != nullptr && FRTFProps->ParStyles() != nullptr) {
    element = FRTFProps->ParStyles()->GetStyle(styleName);
  }
  SetStyle(element, clearParStyles, clearCharStyles);
}

void TZqTextStyle::SetStyle(TZqRTFStyleElement* element, bool clearParStyles,
                            bool clearCharStyles) {
  if (TZqTextStyle* target = TemplateOrSelf(); target != this) {
    // Calling the method again lets the template redirect to its own template in turn.
    target->SetStyle(element, clearParStyles, clearCharStyles);
    return;
  }
  if (element == nullptr) {
    FStyle = 0;
    return;
  }
  FStyle = element->StyleID();
  const TZqTextStyle* style = element->GetTextStyle();
  // The link is already set at this point; own attributes are touched only on request and only if
  // both sides have cells.
  if (!(clearParStyles || clearCharStyles) || FParAttrVal.Empty() || style->FParAttrVal.Empty()) {
    return;
  }
  // Codes 1-15 count as character codes here, 16 and above as paragraph
  // codes (the character style number stays with the text).
  const int32_t removed = FParAttrVal.Filter([&](uint32_t cell) {
    const int32_t code = CellCode(cell);
    // An attribute the style does not define is kept, since nothing would take its place. With
    // clearParStyles set and a style that defines code 17 but not 20, the own cell 17 goes and 20
    // stays.
    if (style->FindCell(code) < 0) return true;
    return code < 16 ? !clearCharStyles : !clearParStyles;
  });
  if (removed > 0) ANeedUpdateProps();
}

void TZqTextStyle::SetName(const UnicodeString& name) {
  if (FStyleProps.Contains(zqstyDontChangeName)) throw Exception("Name cannot be modified");
  FName = name;
}

// Answers the part before the first equals sign, so "Body=Text" gives "Body". A name without one
// comes back whole, because substr limits the npos of find to the length.
UnicodeString TZqTextStyle::NameFirstPart() const { return FName.substr(0, FName.find(u'=')); }

// ------------------------------------------------------------- numbering

int32_t TZqTextStyle::NumberingLevel() {
  // An explicit level wins. Without one, a number style that belongs to a group counts as level 1.
  const int32_t level = AGetDef(ZqAT_NumberLevel, 0);
  if (level != 0 || FRTFProps == nullptr) return level;
  int32_t number;
  if (Target(ZqAT_NumberStyle)->LocalGet(ZqAT_NumberStyle, number)) {
    TZqRTFStyleElement* style = FRTFProps->NumberStyles()->GetStyle(number);
    if (style != nullptr && style->Group() > 0) return 1;
  }
  return 0;
}

void TZqTextStyle::SetNumberingLevel(int32_t level) {
  if (level < 0 || level > 9) return;
  const int32_t current = NumberingLevel();
  // The comparison uses the effective level: a store that is at level 1 only through its grouped
  // number style gets no cell when level 1 is asked for.
  if (level == current) return;
  TZqRTFNumberingStyle* numberStyle = nullptr;
  // A number style is chosen only when numbering is switched on from level 0. A change between two
  // numbered levels keeps the present one. The group array must be set up before GroupItem can be
  // asked.
  if (current == 0 && level > 0 && FRTFProps != nullptr) {
    TZqRTFNumberStyleCollection* numbering = FRTFProps->NumberStyles();
    numbering->InitGroupArray(-1);
    numberStyle = numbering->GroupItem(level);
    if (numberStyle != nullptr) ASet(ZqAT_NumberStyle, numberStyle->StyleID());
  }
  ASet(ZqAT_NumberLevel, level);
  NumberingLevelChanged(numberStyle);
}

bool TZqTextStyle::NumberingControlledByStyles() const {
  if (FRTFDataBlock == nullptr || FRTFDataBlock->RTFData() == nullptr) return false;
  return (FRTFDataBlock->RTFData()->FormatOptionsEx() & zqfNumberingControlledByStyles) != 0;
}

TZqTextStyle* TZqTextStyle::GetNumberStyleEx(int32_t& numlevel, bool& skipNumber,
                                             TZqRTFNumberingStyle*& ele) {
  ele = nullptr;
  // In this mode the nearest store with a positive number mode supplies both the style and the
  // level, and ele stays null. If there is none, skipNumber is set. Otherwise the number style
  // collection makes the choice and fills in ele.
  if (NumberingControlledByStyles()) {
    TVisited visited;
    for (TZqTextStyle* store = this; store != nullptr && !visited.Seen(store);
         store = store->BaseStyleOrNull()) {
      visited.Add(store);
      if (store->AGetDef(ZqAT_NumberMode, 0) > 0) {
        numlevel = store->AGetDef(ZqAT_NumberLevel, 0);
        skipNumber = false;
        return store;
      }
    }
    numlevel = 0;
    skipNumber = true;
    return nullptr;
  }
  numlevel = 0;
  skipNumber = false;
  if (FRTFProps == nullptr) return nullptr;
  ele = FRTFProps->NumberStyles()->FindParNumberStyle(this, numlevel, skipNumber);
  return ele ? ele->TextStyleVisual() : nullptr;
}

TZqTextStyle* TZqTextStyle::GetNumberStyle(int32_t& numlevel, bool& skipNumber) {
  TZqRTFNumberingStyle* ele;
  return GetNumberStyleEx(numlevel, skipNumber, ele);
}

TZqRTFNumberingStyle* TZqTextStyle::GetNumberStyleEle() {
  // When styles control the numbering it comes from a text style, so there is no number style
  // element to answer.
  if (NumberingControlledByStyles() || FRTFProps == nullptr) return nullptr;
  int32_t numlevel;
  bool skipNumber;
  return FRTFProps->NumberStyles()->FindParNumberStyle(this, numlevel, skipNumber);
}

bool TZqTextStyle::IsNumbered() {
  int32_t numlevel;
  bool skipNumber;
  return GetNumberStyle(numlevel, skipNumber) != nullptr && !skipNumber;
}

// ------------------------------------------------------------------ other

int32_t TZqTextStyle::TextAreaWidth() {
  // Without an attached document the width is unlimited. Otherwise the first one counts: a page of
  // 12240 with margins of 1440 on both sides leaves 9360.
  if (FRTFProps == nullptr || FRTFProps->AttachedRTFDataCount() == 0) return MaxInt;
  const TTextHeader& header = FRTFProps->AttachedRTFData(0)->Header();
  return header.PageWidth() - header.LeftMargin() - header.RightMargin();
}

void TZqTextStyle::Frm_CalcIndent(int32_t& indentFirst, int32_t& indentLeft) {
  // A negative first-line indent is only brought back to 0; the step applies from the next call
  // on.
  if (indentFirst < 0) {
    indentFirst = 0;
    return;
  }
  int32_t step = 0;
  int32_t value;
  if (AGet(ZqAT_NumberINDENT, value) && value != 0) {
    step = value;
  } else if (AGet(ZqAT_IndentFirst, value) && value != 0) {
    step = value;
  } else if (indentLeft > 0) {
    // Without a step of its own an indented paragraph gets a hanging first line that starts at the
    // margin: a left indent of 720 gives -720.
    indentFirst = -indentLeft;
    return;
  } else {
    step = kDefaultIndentStep;
  }
  // Converts the step from 1440 units per inch to the resolution in use: 360 at 96 pixels per inch
  // becomes 24. Without properties the step is added unchanged.
  const int32_t resolution = FRTFProps ? FRTFProps->XPixelsPerInch() : 1440;
  indentFirst += MulDiv(step, resolution, 1440);
}

// ------------------------------------------------------ background image

void TZqTextStyle::SetBackgroundImage(TZqObject* value) {
  // Checked before the object is kept, so that a refused object is never
  // referenced by a store.
  TZqRTFDataCollectionBase* doc = FRTFDataBlock != nullptr ? FRTFDataBlock->RTFData() : nullptr;
  if (doc == nullptr) {
    ZQ_ASSERT(value == nullptr, "Cannot attach a TZqObject to an unlinked TZqTextStyle!");
    FBackgroundImage = nullptr;
    return;
  }
  std::vector<TZqObject*>* list = &doc->ReferencedObjects();
  TObject* owner = doc;
  // The option decides whether the document or its properties list the object. List and owner have
  // to be switched together, so that an object is owned by the side that lists it.
  if ((doc->FormatOptionsEx() & zqfStoreZqObjectsInRTFDataProps) != 0) {
    ZQ_ASSERT(doc->RTFProps() != nullptr, "TZqRTFProps was not assigned!");
    list = &doc->RTFProps()->ReferencedObjects();
    owner = doc->RTFProps();
  }
  FBackgroundImage = value;
  // Passing null only clears the reference of this store; a previous image stays in the list,
  // where other stores may still use it.
  if (value == nullptr) return;
  if (std::find(list->begin(), list->end(), value) == list->end()) list->push_back(value);
  // The list that takes an object first owns it.
  if (value->OwnedBy() == nullptr) value->SetOwnedBy(owner);
  // The parent is the document even if the properties own the object. An object that already has
  // an owner or parent keeps it.
  if (value->ParentDataCollection() == nullptr) value->SetParentDataCollection(doc);
}

bool TZqTextStyle::BackgroundImageLoad(TZqCustomTextReader* reader, const UnicodeString& loadPath,
                                       const UnicodeString& url) {
  TZqRTFDataCollectionBase* doc = FRTFDataBlock != nullptr ? FRTFDataBlock->RTFData() : nullptr;
  if (doc == nullptr) return false;
  // A text object of no paragraph carries the request; the picture it
  // receives is listed by the document and outlives it.
  TZqTextObj carrier;
  carrier.SetDataCollection(doc);
  TZqObject* image = nullptr;
  if (doc->RequestHTTPImage(reader, loadPath, url, &carrier)) image = carrier.ObjRefRaw();
  // The carrier is destroyed at the end of this method, so it gives up its reference first.
  carrier.SetObjRef(nullptr);
  // If the request fails the image is still null, and the call clears a background image set
  // earlier.
  SetBackgroundImage(image);
  return false;
}
