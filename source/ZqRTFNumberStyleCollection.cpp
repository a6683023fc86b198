/*
 * Looks up numbering styles by number, outline group and level, and turns a style's level into
 * paragraph indents. Add reads the number and group from a style name and passes the number to
 * _Add, while the level is set on the element separately. FindParNumberStyle picks number and
 * level from a paragraph or its base style and lets FindNumberStyle resolve them. InitGroupArray
 * has to run before GroupItem can answer for a group.
 */
#include "source/ZqRTFNumberStyleCollection.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/ZqRTEDefsConsts.h"
#include "source/ZqTextStyle.h"

namespace {
// Bit of NumberFLAGS: the paragraph shows no number.
constexpr int32_t kSkipNumberFlag = 0x800;
}  // namespace

TZqRTFNumberingStyle::TZqRTFNumberingStyle(TZqRTFStyleCollection* collection)
    : TZqRTFStyleElement(collection) {}

TZqTextStyle* TZqRTFNumberingStyle::TextStyleVisual() const { return GetTextStyle(); }

// With number indents of 360 on levels 1 and 2, a level 2 style gives a left indent of 720 and a
// first line of -360, so the number starts at 360 and the text at 720.
bool TZqRTFNumberingStyle::ApplyIndents(TZqTextStyle* destStyle) const {
  if (destStyle == nullptr) return false;
  const int32_t ownIndent = GetTextStyle()->AGetDef(ZqAT_NumberINDENT, 0);
  int32_t left = ownIndent;
  if (Group() > 0 && LevelInGroup() >= 2) {
    TZqRTFStyleCollection* styles = Collection();
    for (int32_t i = 0; i < styles->Count(); ++i) {
      const TZqRTFStyleElement* other = styles->Items(i);
      if (other == this || other->Group() != Group() || other->LevelInGroup() < 1 ||
          other->LevelInGroup() >= LevelInGroup()) {
        continue;
      }
      TZqTextStyle* otherStyle = other->GetTextStyle();
      // An abstract style with the same group number must not add its indent to the sum.
      if ((otherStyle->AGetDef(ZqAT_NumberFLAGS, 0) & kAbstractFlag) != 0) continue;
      left += otherStyle->AGetDef(ZqAT_NumberINDENT, 0);
    }
  }
  destStyle->ASet(ZqAT_IndentLeft, left);
  destStyle->ASet(ZqAT_IndentFirst, -ownIndent);
  return true;
}

TZqRTFNumberStyleCollection::TZqRTFNumberStyleCollection(TZqRTFProps* props)
    : TZqRTFStyleCollection(props) {}

// AppendElement builds through this override, which is what makes the casts to
// TZqRTFNumberingStyle in Items and _Add valid.
std::unique_ptr<TZqRTFStyleElement> TZqRTFNumberStyleCollection::CreateElement() {
  return std::make_unique<TZqRTFNumberingStyle>(this);
}

TZqRTFNumberingStyle* TZqRTFNumberStyleCollection::Items(int32_t index) const {
  return static_cast<TZqRTFNumberingStyle*>(TZqRTFStyleCollection::Items(index));
}

TZqRTFNumberingStyle* TZqRTFNumberStyleCollection::GroupItem(int32_t level) const {
  if (level < 1 || level > kLevels) return nullptr;
  return FGroupItems[level - 1];
}

TZqRTFNumberingStyle* TZqRTFNumberStyleCollection::_Add(int32_t id) {
  // A number of 0 or less is not looked up, so such a call appends a new style.
  if (id > 0) {
    if (TZqRTFStyleElement* existing = GetStyle(id)) {
      return static_cast<TZqRTFNumberingStyle*>(existing);
    }
  }
  auto* style = static_cast<TZqRTFNumberingStyle*>(AppendElement(id, ZqStyleUsedByAll));
  // Numbers given out later stay clear of the numbers read.
  FStyleNr = std::max(FStyleNr, id);
  FSelectedStyle = style;
  return style;
}

TZqRTFStyleElement* TZqRTFNumberStyleCollection::Add(const UnicodeString& styleName,
                                                     uint32_t usedByMask) {
  constexpr size_t kMaxNumberLength = 20;
  TZqRTFStyleElement* style;
  if (styleName.empty()) {
    style = AppendElement(++FStyleNr, usedByMask);
    FCurrID = FStyleNr;
  } else {
    int32_t number;
    int32_t group = 0;
    if (styleName.starts_with(u"NumSty_")) {
      number = StrToIntDef(styleName.substr(7, kMaxNumberLength), -1);
    } else {
      const bool outline = styleName.size() >= 8 && styleName.starts_with(u"OutSty") &&
                           styleName[6] >= u'0' && styleName[6] <= u'9' &&
                           styleName.find(u'_', 7) != UnicodeString::npos;
      if (!outline) throw Exception("Numberstyle name does not start with NumSty_");
      // OutSty2_15 has its underscore at index 7, which gives group 2 and number 15.
      const size_t underscore = styleName.find(u'_', 6);
      group = StrToIntDef(styleName.substr(6, underscore - 6), -1);
      number = StrToIntDef(styleName.substr(underscore + 1, kMaxNumberLength), -1);
    }
    style = _Add(number);
    // For a number already present this overwrites the group, and a NumSty_ name puts it back to
    // 0.
    style->SetGroup(group);
  }
  style->SetUsedBy(usedByMask);
  FSelectedStyle = style;
  return style;
}

int32_t TZqRTFNumberStyleCollection::InitGroupArray(int32_t groupNr) {
  if (groupNr == -1) groupNr = _DefaultGroupNr > 0 ? _DefaultGroupNr : 1;
  int32_t found = 0;
  for (int32_t level = 1; level <= kLevels; ++level) {
    // Clearing first keeps a level the group lacks from showing a style of the group prepared
    // before.
    FGroupItems[level - 1] = nullptr;
    for (int32_t i = 0; i < Count(); ++i) {
      TZqRTFNumberingStyle* style = Items(i);
      if (style->Group() == groupNr && style->LevelInGroup() == level) {
        FGroupItems[level - 1] = style;
        ++found;
        break;
      }
    }
  }
  return found;
}

TZqRTFNumberingStyle* TZqRTFNumberStyleCollection::FindParNumberStyle(TZqTextStyle* par,
                                                                      int32_t& numlevel,
                                                                      bool& skipNumber) {
  skipNumber = false;
  numlevel = 0;
  if (par == nullptr) return nullptr;
  int32_t number = 0;
  TZqTextStyle* base = par->ABaseStyle();
  // A number on the base style wins over one set on par, which can then only change the level.
  if (base != nullptr && base->AGet(ZqAT_NumberStyle, number)) {
    if (!par->AGet(ZqAT_NumberLevel, numlevel)) numlevel = base->AGetDef(ZqAT_NumberLevel, 0);
  } else if (par->AGet(ZqAT_NumberStyle, number)) {
    numlevel = par->AGetDefInherited(ZqAT_NumberLevel, 0);
  } else {
    number = 0;
  }
  // FindNumberStyle takes the level by value, so the caller still sees level 0 when level 1 was
  // used for the lookup.
  TZqRTFNumberingStyle* style = number >= 1 ? FindNumberStyle(number, numlevel) : nullptr;
  skipNumber = (par->AGetDef(ZqAT_NumberFLAGS, 0) & kSkipNumberFlag) != 0;
  return style;
}

TZqRTFNumberingStyle* TZqRTFNumberStyleCollection::FindNumberStyle(int32_t numberID,
                                                                   int32_t numlevel) {
  int32_t group = 0;
  if (numlevel > 0) {
    if (numberID < 0) {
      for (int32_t i = 0; i < Count(); ++i) {
        if (Items(i)->Group() == 1) {
          group = 1;
          break;
        }
      }
    } else {
      for (int32_t i = 0; i < Count(); ++i) {
        if (Items(i)->StyleID() == numberID) group = Items(i)->Group();
      }
    }
  }
  for (int32_t i = 0; i < Count(); ++i) {
    TZqRTFNumberingStyle* style = Items(i);
    if (style->StyleID() == numberID && numlevel == 0) {
      // A number without level stands for level 1 of its outline group.
      group = style->Group();
      numlevel = 1;
      // The scan starts over because the level 1 style may stand before this one. As numlevel is
      // now 1, this happens once at most. Number 12 at level 3 of group 2, asked for with level 0,
      // thus answers level 1 of group 2.
      i = -1;
      continue;
    }
    const bool inGroup = group > 0 && style->Group() == group;
    if ((style->StyleID() == numberID || inGroup) &&
        (group <= 0 || style->LevelInGroup() == numlevel)) {
      return style;
    }
  }
  return nullptr;
}
