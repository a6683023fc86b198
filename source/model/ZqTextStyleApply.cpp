// Batched operations of the attribute store: the form in which a
// formatting command reaches many paragraphs.
#include <algorithm>

#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Runs a batch of operation records on one attribute store, in record order, so a later record
// sees what earlier ones left behind. Plain records go straight to the store's setters, while
// steps of numbering level, font size and indent go to helpers that first look at inherited
// values, tab stops and numbering. The tab step, and whether numbering governs indents, are
// settled once per batch and handed to those helpers. Operations on characters leave the store
// untouched.
constexpr int32_t kDefaultTabStep = 360;
// The left indent keeps this distance from the right edge of the text.
constexpr int32_t kMinTextWidth = 360;
constexpr int32_t kMaxNumberingLevel = 9;

// Attribute codes fill one byte, so higher bits of the record field are ignored: 0x0112 gives
// 0x12, or 18.
int32_t CodeOf(int64_t field) { return static_cast<int32_t>(field & 0xFF); }

}  // namespace

int32_t TZqTextStyle::ApplyTabStep() const {
  if (FRTFDataBlock == nullptr || FRTFDataBlock->RTFData() == nullptr) return kDefaultTabStep;
  const int32_t step = FRTFDataBlock->RTFData()->Header().Layout().deftabstop;
  return step > 0 ? step : kDefaultTabStep;
}

void TZqTextStyle::AApplyRecs(std::span<const TZqTextStyleApplyRec> recs, int32_t count) {
  // A negative count means the whole span, and a count beyond the span is cut to its length.
  const size_t n = count < 0 ? recs.size() : std::min(recs.size(), static_cast<size_t>(count));
  const int32_t step = ApplyTabStep();
  const bool numberIndents = FRTFDataBlock != nullptr && !NumberIndentsDisabled();
  for (size_t i = 0; i < n; ++i) {
    const TZqTextStyleApplyRec& rec = recs[i];
    switch (rec.Op) {
      case zqStyleAClear:
        FParAttrVal.Clear();
        break;
      case zqStyleASetBaseStyle:
        FStyle = rec.AValue;
        break;
      case zqStyleASet:
        ASet(CodeOf(rec.CValue), rec.AValue);
        break;
      case zqStyleADel:
        ADel(CodeOf(rec.CValue));
        break;
      case zqStyleAAdd:
        ASetAdd(CodeOf(rec.CValue), static_cast<int32_t>(rec.BValue));
        break;
      case zqStyleASub:
        ASetDel(CodeOf(rec.CValue), static_cast<int32_t>(rec.BValue));
        break;
      // Here the code sits in BValue, because CValue carries the lower bound of the result; the
      // other attribute records keep their code in CValue.
      case zqStyleAInc: {
        const int32_t code = CodeOf(rec.BValue);
        if (code == ZqAT_NumberLevel) {
          ApplyIncLevel(rec.AValue, rec.CValue, numberIndents);
        } else if (code == ZqAT_CharFontSize) {
          ApplyIncFontSize(rec.AValue, rec.CValue);
        } else {
          AInc(code, rec.AValue, rec.CValue);
        }
        break;
      }
      case zqCharAClear:
      case zqCharASet:
      case zqCharAAdd:
      case zqCharASub:
      case zqCharADel:
      case zqCharAMask:
      case zqCharAIncrement:
      case zqAddCAFS:
      case zqDelCAFS:
      case zqClearCharAttrOverride:
        break;  // the cursor applies these to the characters
      case zqTabClear:
        TabstopClear();
        break;
      case zqTabSet:
        TabstopSet(rec.AValue, rec.BValue);
        break;
      case zqTabMove:
        TabstopMove(rec.AValue, rec.CValue);
        break;
      case zqTabDel:
        TabstopDelete(rec.AValue);
        break;
      case zqSetStyle:
        SetStyle(rec.AValue, (rec.BValue & 1) != 0, (rec.BValue & 2) != 0);
        break;
      case zqSetNumberIndent:
        if (TZqRTFNumberingStyle* numberStyle = GetNumberStyleEle()) {
          numberStyle->ApplyIndents(this);
        }
        break;
      // Just the sign of AValue counts: below zero decreases, zero or more increases.
      case zqIncIndent:
        ApplyIncIndent(rec.AValue < 0, step, numberIndents);
        break;
      case zqAutoIndent:
        ApplyAutoIndent(rec.AValue > 0 ? rec.AValue : step, numberIndents);
        break;
      case zqClearParAttr:
        ADelAllFromTo(ZqAT_IndentLeft, ZqAT_GROUPLEVEL);
        break;
      case zqClearCharAttr:
        ADelAllFromTo(ZqFirstCharCode, ZqLastCharCode);
        break;
      case zqClearParAttrOverride:
        // A store that is its own base is skipped, as it would otherwise be asked to delete what
        // it defines itself.
        if (TZqTextStyle* base = BaseStyleOrNull(); base != nullptr && base != this) {
          ADelAllDefinedIn(base);
        }
        break;
      case zqParSetZQCSS:
        // With merge and override both off the store is cleared before the string is read, so this
        // replaces attributes instead of adding to them.
        if (FRTFProps != nullptr) ASetZqSS(FRTFProps->FCurrentZqCSS, false, false, false);
        break;
    }
  }
}

void TZqTextStyle::ApplyIncLevel(int32_t offset, int32_t minValue, bool numberIndents) {
  // Starts from the inherited level, so a paragraph numbered through its style moves relative to
  // that. Level 1 with offset -1 and minimum 0 gives 0, which ends the numbering below; level 9
  // with offset 1 gives 10, and no level is written.
  const int32_t level = std::max(AGetDefInherited(ZqAT_NumberLevel, 0) + offset, minValue);
  if (level > 0 && FRTFProps != nullptr) {
    TZqRTFNumberStyleCollection* numbering = FRTFProps->NumberStyles();
    TZqRTFNumberingStyle* current = GetNumberStyleEle();
    bool hasGroups = false;
    for (int32_t i = 0; i < numbering->Count() && !hasGroups; ++i) {
      hasGroups = numbering->Items(i)->Group() > 0;
    }
    // A level needs an outline: a paragraph outside one joins the first.
    if ((current == nullptr || current->Group() <= 0) && hasGroups) {
      numbering->InitGroupArray(-1);
      if (TZqRTFNumberingStyle* first = numbering->GroupItem(1)) {
        ASet(ZqAT_NumberStyle, first->StyleID());
      }
    }
  }
  if (level < 1) {
    ADel(ZqAT_NumberLevel);
    ADel(ZqAT_NumberStyle);
    if (numberIndents) ADel(ZqAT_IndentFirst);
  } else if (level <= kMaxNumberingLevel) {
    ASet(ZqAT_NumberLevel, level);
  }
}

void TZqTextStyle::ApplyIncFontSize(int32_t offset, int32_t minValue) {
  // The increment needs a size to start from, so a store without one, even inherited, first gets
  // the default in hundredths of a point.
  if (AGetDefInherited(ZqAT_CharFontSize, 0) <= 0) {
    ASet(ZqAT_CharFontSize, static_cast<int32_t>(ZqDefaultFontSize * 100));
  }
  AInc(ZqAT_CharFontSize, offset, minValue);
}

void TZqTextStyle::ApplyIncIndent(bool decrease, int32_t step, bool numberIndents) {
  if (numberIndents) {
    if (TZqRTFNumberingStyle* numberStyle = GetNumberStyleEle()) {
      // Numbering that applies its own indents settles the matter in either direction; tab stops
      // count when it returns false.
      if (numberStyle->ApplyIndents(this)) return;
    }
  }
  const int32_t left = AGetDefInherited(ZqAT_IndentLeft, 0);
  int32_t value = 0;
  TTabKind kind = tkLeft;
  // A tab stop more than three steps away gives way to one plain step: with left 1440, step 360
  // and a previous stop at 0, the gap 1440 exceeds 1080 and the indent becomes 1080.
  const int64_t farAway = 3 * static_cast<int64_t>(step);
  if (decrease) {
    TabstopGetPrev(left, value, kind, step);
    if (left - static_cast<int64_t>(value) > farAway) value = left - step;
    if (value <= 0) {
      // Nothing left to decrease: the indent goes, and the batch goes on.
      ADel(ZqAT_IndentLeft);
      return;
    }
    ASet(ZqAT_IndentLeft, value);
  } else {
    TabstopGetNext(left, MaxInt, value, kind, step);
    if (static_cast<int64_t>(value) - left > farAway) value = left + step;
    // With a text width of 9000 and no right indent, left may reach 8640; a target beyond that is
    // dropped and the old indent stays.
    const int64_t room = static_cast<int64_t>(TextAreaWidth()) -
                         AGetDefInherited(ZqAT_IndentRight, 0) - kMinTextWidth;
    if (value <= room) {
      if (value > 0) {
        ASet(ZqAT_IndentLeft, value);
      } else {
        ADel(ZqAT_IndentLeft);
      }
    }
  }
  RepairHangingIndent(step);
}

// Keeps a negative first-line indent from reaching past the left edge. Without numbering, first
// -360 and left 0 make left 360, while left 200 cuts first to -200. A numbering style with a
// larger left indent raises left to its own and hangs the first line by that amount.
void TZqTextStyle::RepairHangingIndent(int32_t step) {
  int32_t left = AGetDef(ZqAT_IndentLeft, 0);
  const int32_t first = AGetDef(ZqAT_IndentFirst, 0);
  if (first < 0 && left == 0) {
    left = -first;
  } else {
    int32_t numlevel = 0;
    bool skipNumber = false;
    TZqTextStyle* numberStore = GetNumberStyle(numlevel, skipNumber);
    if (numberStore != nullptr) {
      const int32_t numberLeft = numberStore->AGetDef(ZqAT_IndentLeft, step);
      if (numberLeft > left) {
        left = numberLeft;
        ASet(ZqAT_IndentFirst, -left);
      }
    }
  }
  left = std::max(left, 0);
  ASet(ZqAT_IndentLeft, left);
  if (first < 0 && left + first < 0) ASet(ZqAT_IndentFirst, -left);
}

// Numbering that defines both indents supplies them. Otherwise an earlier tab stop moves the first
// line alone: left 720 with a stop at 360 gives a first-line indent of 360. With no earlier stop,
// left moves to the next one and the first line stays where it was: from 0 to 360 gives -360.
void TZqTextStyle::ApplyAutoIndent(int32_t step, bool numberIndents) {
  if (numberIndents) {
    int32_t numlevel = 0;
    bool skipNumber = false;
    TZqTextStyle* numberStore = GetNumberStyle(numlevel, skipNumber);
    int32_t numberLeft, numberFirst;
    if (numberStore != nullptr && numberStore->AGet(ZqAT_IndentLeft, numberLeft) &&
        numberStore->AGet(ZqAT_IndentFirst, numberFirst)) {
      ASetNeutral(ZqAT_IndentFirst, numberFirst);
      ASetNeutral(ZqAT_IndentLeft, numberLeft);
      return;
    }
  }
  const int32_t left = AGetDefInherited(ZqAT_IndentLeft, 0);
  int32_t previous = 0;
  TTabKind kind = tkLeft;
  TabstopGetPrev(left, previous, kind, step);
  if (previous != 0) {
    ASet(ZqAT_IndentFirst, left - previous);
    return;
  }
  int32_t next = 0;
  TabstopGetNext(left, MaxInt, next, kind, step);
  if (static_cast<int64_t>(next) - left > 4 * static_cast<int64_t>(step)) next = left + step;
  ASet(ZqAT_IndentLeft, next);
  ASet(ZqAT_IndentFirst, left - next);
}
