// A text block read as one text: linear positions, paragraph paths, the
// numbers of numbered paragraphs, the text as a whole, and span styles
// applied to the characters they enclose.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"

// ============================================================== positions

// Conversions start from where the last one stopped (FLastGetPositionPar,
// the linear position of its start); paragraphs drop that memo when a
// length or link change could have moved it. So lookups near the last one
// cost the distance, not the block.

int32_t TZqRTFDataBlock::GetPosition(const TParagraph* Par, int32_t posinpar) const {
  if (Par == nullptr) return 0;
  TParagraph* ahead = FFirstPar;
  int32_t aheadPos = 0;
  TParagraph* behind = nullptr;
  int32_t behindPos = 0;
  if (FLastGetPositionPar != nullptr) {
    ahead = FLastGetPositionPar;
    aheadPos = FLastGetPositionPos;
    behind = ahead->prev();
    behindPos = aheadPos - (behind != nullptr ? behind->CharCount + 1 : 0);
  }
  // Forward and backward in turn: the nearer side finds it first.
  while (ahead != nullptr || behind != nullptr) {
    if (ahead != nullptr) {
      if (ahead == Par) {
        FLastGetPositionPar = ahead;
        FLastGetPositionPos = aheadPos;
        return aheadPos + posinpar;
      }
      aheadPos += ahead->CharCount + 1;
      ahead = ahead->Next();
    }
    if (behind != nullptr) {
      if (behind == Par) {
        FLastGetPositionPar = behind;
        FLastGetPositionPos = behindPos;
        return behindPos + posinpar;
      }
      behind = behind->prev();
      if (behind != nullptr) behindPos -= behind->CharCount + 1;
    }
  }
  return -1;
}

TParagraph* TZqRTFDataBlock::SetPosition(int32_t pos, int32_t& posinpar) {
  posinpar = 0;
  TParagraph* par = FFirstPar;
  if (par == nullptr) return nullptr;
  int32_t sum = 0;
  // The answer is the first paragraph in tree order whose end lies at or
  // after pos. From the memo, walk back while the previous one qualifies
  // too, or on while this one does not.
  if (FLastGetPositionPar != nullptr && pos > 0 &&
      (pos == MaxInt || pos >= FLastGetPositionPos / 2)) {
    par = FLastGetPositionPar;
    sum = FLastGetPositionPos;
    for (TParagraph* before = par->prev(); before != nullptr && pos != MaxInt;
         before = par->prev()) {
      const int32_t beforeStart = sum - before->CharCount - 1;
      if (beforeStart + before->CharCount < pos) break;
      par = before;
      sum = beforeStart;
    }
  }
  if (pos == MaxInt) {
    for (TParagraph* next = par->Next(); next != nullptr; next = par->Next()) {
      sum += par->CharCount + 1;
      par = next;
    }
    posinpar = par->CharCount;
  } else if (pos > 0) {
    for (;;) {
      if (sum + par->CharCount >= pos) break;
      TParagraph* next = par->Next();
      if (next == nullptr) break;
      sum += par->CharCount + 1;
      par = next;
    }
    posinpar = std::min(pos - sum, par->CharCount);
  } else {
    par = FFirstPar;
    sum = 0;
  }
  FLastGetPositionPar = par;
  FLastGetPositionPos = sum;
  return par;
}

// ======================================================== paragraph paths

namespace {

TParagraph* NthSibling(TParagraph* first, int32_t nr) {
  if (nr < 1) return nullptr;
  while (first != nullptr && --nr > 0) first = first->NextPar();
  return first;
}

int32_t SiblingNumber(const TParagraph* par) {
  int32_t nr = 1;
  for (const TParagraph* p = par->PrevPar(); p != nullptr; p = p->PrevPar()) ++nr;
  return nr;
}

}  // namespace

TParagraph* TZqRTFDataBlock::ParagraphFind(int32_t FirstLevelNr, int32_t SecondLevelNr,
                                           int32_t ChildNr) {
  if (FirstLevelNr < 1) return nullptr;
  // A walker that reads paragraph after paragraph asks for neighbours of
  // the last answer; those are found without counting.
  if (old_parposcache && ChildNr == 0 && SecondLevelNr > 0 && old_sPar != nullptr &&
      old_FPar != nullptr && FirstLevelNr == old_FirstLevelNr &&
      std::abs(SecondLevelNr - old_SecondLevelNr) <= 1 && old_sPar->ParentPar() == old_FPar &&
      old_FPar->RTFDataBlock() == this) {
    TParagraph* found = SecondLevelNr == old_SecondLevelNr  ? old_sPar
                        : SecondLevelNr > old_SecondLevelNr ? old_sPar->NextPar()
                                                            : old_sPar->PrevPar();
    if (found != nullptr) {
      old_sPar = found;
      old_SecondLevelNr = SecondLevelNr;
    }
    return found;
  }
  // Top-level neighbours of the cached paragraph are stepped to as well.
  TParagraph* first = nullptr;
  if (old_parposcache && old_FPar != nullptr && old_FPar->ParentPar() == nullptr &&
      old_FPar->RTFDataBlock() == this && std::abs(FirstLevelNr - old_FirstLevelNr) <= 1) {
    first = FirstLevelNr == old_FirstLevelNr  ? old_FPar
            : FirstLevelNr > old_FirstLevelNr ? old_FPar->NextPar()
                                              : old_FPar->PrevPar();
  } else {
    first = NthSibling(FFirstPar, FirstLevelNr);
  }
  if (first == nullptr) return nullptr;
  TParagraph* found = first;
  if (SecondLevelNr > 0) {
    found = NthSibling(first->ChildPar(), SecondLevelNr);
    if (found == nullptr) return nullptr;
  }
  if (old_parposcache && ChildNr == 0) {
    old_FPar = first;
    old_FirstLevelNr = FirstLevelNr;
    old_sPar = SecondLevelNr > 0 ? found : nullptr;
    old_SecondLevelNr = SecondLevelNr;
  }
  if (ChildNr > 0) {
    const TParagraph* root = found;
    for (int32_t step = 0; step < ChildNr && found != nullptr; ++step) {
      found = found->Next();
      if (found != nullptr && !root->Contains(found)) found = nullptr;
    }
  }
  return found;
}

void TZqRTFDataBlock::GetParagraphNr(const TParagraph* Par, int32_t& FirstLevelNr,
                                     int32_t& SecondLevelNr, int32_t& ChildNr) {
  FirstLevelNr = 0;
  SecondLevelNr = 0;
  ChildNr = 0;
  if (Par == nullptr || Par->RTFDataBlock() != this) return;
  TParagraph* first = Par->FirstLevelPar();
  TParagraph* second = nullptr;
  if (Par != first) {
    second = const_cast<TParagraph*>(Par);
    while (second->ParentPar() != first) second = second->ParentPar();
    for (const TParagraph* p = Par; p != second && p != nullptr; p = p->prev()) ++ChildNr;
  }
  // The number of a paragraph among its siblings; the cached paragraph
  // and the one right after it are numbered without counting.
  auto number = [this](const TParagraph* par, const TParagraph* cached, int32_t cachedNr) {
    if (old_parposcache && cached != nullptr) {
      if (par == cached) return cachedNr;
      if (par->PrevPar() == cached) return cachedNr + 1;
    }
    return SiblingNumber(par);
  };
  FirstLevelNr = number(first, old_FPar, old_FirstLevelNr);
  if (second != nullptr) SecondLevelNr = number(second, old_sPar, old_SecondLevelNr);
  if (old_parposcache) {
    old_FPar = first;
    old_FirstLevelNr = FirstLevelNr;
    old_sPar = second;
    old_SecondLevelNr = SecondLevelNr;
  }
}

// ============================================================== numbering

namespace {

// Modes that show no counted number (bullets, symbols, ordinal words).
bool ModeCounts(int32_t mode) { return !((mode >= 7 && mode <= 19) || mode == 24); }

// The counters of one numbering pass.
class TNumberingPass {
public:
  TNumberingPass(uint32_t formatOptionsEx) : FOptions(formatOptionsEx) {}

  void Number(TParagraph* par) {
    int32_t level = 0;
    bool skip = false;
    TZqRTFNumberingStyle* element = nullptr;
    TZqTextStyle* style = par->GetNumberStyleEx(level, skip, element);
    if (style == nullptr || skip) {
      par->Number = 0;
      par->NumGroup = 0;
      if (FLastLevel == 0 && (FOptions & zqfAutoRestartSimpleNumbering) != 0) {
        FSimpleCounter = 0;
        FListOpener = nullptr;
      }
      return;
    }
    const int32_t mode = style->AGetDef(ZqAT_NumberMode, 0);
    if (mode == 0) {
      par->Number = 0;
      par->NumGroup = 0;
      return;
    }
    const int32_t group = element != nullptr ? element->Group() : 0;
    int32_t start = 0;
    const bool hasStart = par->AGet(ZqAT_NumberStart, start);
    if (level >= 1 && level <= 9) {
      if (level == FLastLevel && style != FLastOutlineStyle) FLevelCounter[level] = 0;
      if (level < FLastLevel) {
        for (int32_t deeper = level + 1; deeper <= 9; ++deeper) FLevelCounter[deeper] = 0;
      }
      const int32_t startAt = style->AGetDef(ZqAT_Number_STARTAT, 0);
      if (hasStart) {
        FLevelCounter[level] = start;
      } else if (FLevelCounter[level] == 0 && startAt > 0) {
        FLevelCounter[level] = startAt;
      } else {
        ++FLevelCounter[level];
      }
      par->Number = FLevelCounter[level];
      FLastLevel = level;
      FLastStyle = style;
      FLastOutlineStyle = style;
      FGroup = group;
      return;
    }
    const bool counts = ModeCounts(mode);
    const bool bothCount = counts && ModeCounts(FLastMode);
    if (style == FLastStyle) {
      if (mode != FLastMode) {
        if (bothCount) FSimpleCounter = 0;
        FLastMode = mode;
        FGroup = group;
      }
    } else {
      const bool continues =
          (FOptions & zqfSimpleNumberingPriorityOverOutlines) != 0 && style == FListOpener;
      if (!continues) {
        if (bothCount) FSimpleCounter = 0;
        FListOpener = style;
      }
      FLastMode = mode;
      FGroup = group;
    }
    FLastStyle = style;
    if (!counts) {
      par->Number = 1;
    } else {
      FSimpleCounter = hasStart ? start : FSimpleCounter + 1;
      par->Number = FSimpleCounter;
    }
    par->NumGroup = FGroup;
  }

private:
  uint32_t FOptions;
  int32_t FLastLevel = 0;
  int32_t FLevelCounter[10] = {};
  int32_t FSimpleCounter = 0;
  int32_t FLastMode = 0;
  int32_t FGroup = 0;
  TZqTextStyle* FLastStyle = nullptr;
  TZqTextStyle* FListOpener = nullptr;
  TZqTextStyle* FLastOutlineStyle = nullptr;
};

}  // namespace

void TZqRTFDataBlock::RenumberText(TParagraph* startpar) {
  TParagraph* par = startpar != nullptr ? startpar->FirstLevelPar() : FFirstPar;
  TNumberingPass pass(FDataCollection != nullptr ? FDataCollection->FormatOptionsEx() : 0);
  // The walk goes along siblings. Tables and rows are not numbered but
  // their children are, with the same counters; a cell goes on with its
  // children before the next cell. Other paragraphs' children (text boxes,
  // nested elements) are numbers trees of their own.
  std::vector<TParagraph*> resume;
  for (;;) {
    while (par == nullptr) {
      if (resume.empty()) return;
      par = resume.back();
      resume.pop_back();
    }
    const bool structure = par->IsTable();
    if (!structure) pass.Number(par);
    if ((structure || par->prop.Contains(paprIsTable)) && par->ChildPar() != nullptr) {
      resume.push_back(par->NextPar());
      par = par->ChildPar();
    } else {
      par = par->NextPar();
    }
  }
}

// ========================================================= text as a whole

int32_t TZqRTFDataBlock::TextLength() const {
  int32_t length = 0;
  for (const TParagraph* p = FFirstPar; p != nullptr; p = p->Next()) {
    if (p->IsTable()) continue;
    length += p->CharCount;
    if (p->Next() != nullptr) ++length;
  }
  return length;
}

UnicodeString TZqRTFDataBlock::AsWidestring(const UnicodeString& ParBreaktext) const {
  UnicodeString text;
  for (TParagraph* p = FFirstPar; p != nullptr; p = p->Next()) {
    if (p->ParagraphType() == zqIsSTDPar) text += p->GetText(false, false, false);
    if (!ParBreaktext.empty() && p->Next() != nullptr) text += ParBreaktext;
  }
  return text;
}

// ============================================================ span styles

bool TZqRTFDataBlock::ApplySPANStyles(bool and_remove, bool ignore_charattr) {
  TZqRTFProps* props = RTFProps();
  if (props == nullptr || props->Attributes() == nullptr) return false;
  TZqAttrCache& cache = *props->Attributes();
  // Level 0 is the text outside every span. Spans nested deeper than any
  // fixed limit still get their levels, so that every span is applied.
  std::vector<TZqCharAttr> levels(1);
  size_t level = 0;
  bool spanMet = false;
  bool recompute = true;
  uint32_t lastIndex = 0;
  uint32_t resultIndex = 0;
  for (TParagraph* p = FFirstPar; p != nullptr; p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      TZqTextObj* obj = p->IsCharObject(i) ? p->GetObjectRef(i) : nullptr;
      if (obj != nullptr && obj->ObjType() == zqobjSPANStyle) {
        spanMet = true;
        if (obj->Mode().Contains(zqobjIsOpening)) {
          ++level;
          if (level == levels.size()) levels.emplace_back();
          levels[level] = level == 1 ? TZqCharAttr() : levels[level - 1];
          if (!obj->StyleName().empty()) {
            if (TZqTextStyle* named = props->ParStyles()->FindTextStyle(obj->StyleName(), u"SPAN",
                                                                        ZqStyleUsedByAll)) {
              named->AGetCharProps(levels[level], true, true);
            }
          }
          if (obj->Style() != nullptr) obj->Style()->AGetCharProps(levels[level], true, true);
        } else if (obj->Mode().Contains(zqobjIsClosing) && level > 0) {
          --level;
        }
        recompute = true;
        if (and_remove && !p->CharAttr.empty()) {
          p->CharAttr.Set(i, p->CharAttr[i] | ZqCharFlagDeleteMark);
          p->prop.Include(paprHasMarkedChar);
        }
      }
      if (p->CharAttr.empty()) continue;
      const uint32_t entry = p->CharAttr[i];
      const uint32_t index = entry & ZqCharAttrIndexMask;
      if (recompute || index != lastIndex) {
        TZqCharAttr record = levels[level];
        if (!ignore_charattr) {
          TZqCharAttr merged;
          if (cache.MergeCharAttr(levels[level], index, merged)) record = merged;
        }
        resultIndex = static_cast<uint32_t>(cache.GetIndex(record));
        lastIndex = index;
        recompute = false;
      }
      if (resultIndex != index) {
        p->CharAttr.Set(i, resultIndex | (entry & ~ZqCharAttrIndexMask));
        p->prop.Include(paprMustInit);
      }
    }
  }
  if (!spanMet || !and_remove) return false;
  for (TParagraph* p = FFirstPar; p != nullptr; p = p->Next()) {
    if (p->prop.Contains(paprHasMarkedChar)) p->DeleteMarkedChar(false);
  }
  FNeedReformat = true;
  return true;
}
