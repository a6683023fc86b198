// The text of a paragraph's number: the numbering style in effect, its
// pattern with the numbers of the outline levels above, or the texts
// around the number, and the numbers of earlier levels in front.
#include <array>
#include <vector>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"

namespace {

// Characters of a pattern up to this code stand for the level texts of
// levels 1 to 9.
constexpr char16_t kLastPlaceholder = 8;

// A style that yields no number mode counts as mode 1 here, so its level text is still produced.
// The chain search in GetNumberText defaults to 0 instead and so passes such a style by.
int32_t ModeOf(TZqTextStyle* style) { return style->AGetDef(ZqAT_NumberMode, 1); }

// The numbering element of a paragraph that shows a number, else nil.
TZqRTFNumberingStyle* ShownElement(TParagraph* par, TZqRTFNumberStyleCollection* numbers) {
  int32_t level = 0;
  bool skip = false;
  TZqRTFNumberingStyle* element = numbers->FindParNumberStyle(par, level, skip);
  return skip ? nullptr : element;
}

}  // namespace

// Returns an empty text, with NumberStyle null, when no number is shown. PreviousLevelsText passes
// true for IgnoreUsePrev on the paragraphs it visits, which keeps them from adding earlier levels
// themselves and recursing further.
UnicodeString TParagraph::GetNumberText(TZqTextStyle*& NumberStyle, bool IgnoreUsePrev) {
  NumberStyle = nullptr;
  TZqRTFProps* props = RTFProps();
  if (props == nullptr) return UnicodeString();
  TZqRTFNumberingStyle* element = nullptr;
  int32_t level = 0;
  int32_t styleLevel = -1;
  bool skip = false;
  if ((FormatOptionsEx() & zqfNumberingControlledByStyles) != 0) {
    // The paragraph or the nearest style up its chain with a numbering mode.
    std::vector<TZqTextStyle*> seen;
    for (TZqTextStyle* store = this; store != nullptr;
         store = store->BaseStyleNr() != 0 ? store->ABaseStyle() : nullptr) {
      // Ends the walk if the base styles form a loop.
      if (std::find(seen.begin(), seen.end(), store) != seen.end()) break;
      seen.push_back(store);
      if (store->AGetDef(ZqAT_NumberMode, 0) >= 1) {
        NumberStyle = store;
        // The -1 of a style without a level makes PreviousLevelsText add nothing.
        styleLevel = store->AGetDef(ZqAT_NumberLevel, -1);
        break;
      }
    }
  } else {
    element = props->NumberStyles()->FindParNumberStyle(this, level, skip);
    NumberStyle = element != nullptr ? element->TextStyleVisual() : nullptr;
  }
  if (skip || NumberStyle == nullptr) {
    NumberStyle = nullptr;
    return UnicodeString();
  }
  // Composed before the earlier levels are visited, because those calls run ComposeNumberText too
  // and can overwrite the _TmpLevelText of elements in the same group.
  const UnicodeString text = ComposeNumberText(NumberStyle, element, level);
  if (IgnoreUsePrev) return text;
  return PreviousLevelsText(element, level, styleLevel) + text;
}

UnicodeString TParagraph::ComposeNumberText(TZqTextStyle* NumberStyle,
                                            TZqRTFNumberingStyle* element, int32_t level) {
  UnicodeString own;
  NumberToText(Number, NumberStyle->AGetDef(ZqAT_NumberMode, AGetDefInherited(ZqAT_NumberMode, 0)),
               own);
  UnicodeString pattern;
  // Without a pattern the number goes between its two surrounding texts: "(", 4 and ")" give
  // "(4)".
  if (!NumberStyle->AGetStringProp(ZqAT_NumberTEXT, pattern) || pattern.empty()) {
    return NumberStyle->AGetDefStringProp(ZqAT_NumberTEXTB, UnicodeString()) + own +
           NumberStyle->AGetDefStringProp(ZqAT_NumberTEXTA, UnicodeString());
  }
  TZqNumberGroupItems items{};
  if (element != nullptr) {
    TZqRTFNumberStyleCollection* numbers = RTFProps()->NumberStyles();
    numbers->InitGroupArray(element->Group(), items);
    // An element outside a group takes the first slot, so that code 0 in the pattern finds it. Its
    // text starts as number 1 and is replaced below when Number is positive.
    if (element->Group() == 0 && items[0] == nullptr) {
      items[0] = element;
      NumberToText(1, ModeOf(element->GetTextStyle()), element->_TmpLevelText);
    }
    if (Number > 0) NumberToText(Number, ModeOf(element->GetTextStyle()), element->_TmpLevelText);
    // A grouped paragraph at level 0 is treated as level 1 and the level is stored in it, so
    // asking for the text can change the paragraph.
    if (element->Group() > 0 && level == 0) {
      level = 1;
      ASet(ZqAT_NumberLevel, 1);
    }
    // The nearest earlier paragraph of each level above this one gives
    // the number of that level.
    int32_t open = level - 1;
    // At level 3, open starts at 2. A level 2 paragraph numbered 4 sets items[1] from 4 and open
    // to 1; a level 1 paragraph then sets items[0] and ends the loop. If level 1 is met first,
    // level 2 keeps the text it already had.
    for (TParagraph* p = prev(); p != nullptr && open >= 1; p = p->prev()) {
      TZqRTFNumberingStyle* other = ShownElement(p, numbers);
      if (other == nullptr || other->Group() != element->Group()) continue;
      const int32_t otherLevel = other->LevelInGroup();
      if (otherLevel < 1 || otherLevel > open) continue;
      TZqRTFNumberingStyle* item = items[static_cast<size_t>(otherLevel - 1)];
      if (item != nullptr)
        NumberToText(p->Number, ModeOf(item->GetTextStyle()), item->_TmpLevelText);
      open = otherLevel - 1;
    }
  }
  UnicodeString composed;
  bool usedLevelText = false;
  for (char16_t c : pattern) {
    if (c > kLastPlaceholder) {
      composed.push_back(c);
      continue;
    }
    // The code is the index itself, so 0 means level 1. Codes 0 and 1 around a dot, with level
    // texts 2 and 3, give "2.3"; a code without an element adds nothing.
    if (TZqRTFNumberingStyle* item = items[c]) {
      composed += item->_TmpLevelText;
      usedLevelText = true;
    }
  }
  // A pattern that used no level text, such as ")", gets the paragraph's own number in front: 4
  // gives "4)".
  return usedLevelText ? composed : own + composed;
}

UnicodeString TParagraph::PreviousLevelsText(TZqRTFNumberingStyle* element, int32_t level,
                                             int32_t styleLevel) {
  TZqRTFProps* props = RTFProps();
  UnicodeString prefix;
  TZqTextStyle* ignored = nullptr;
  if ((FormatOptionsEx() & zqfNumberingControlledByStyles) != 0) {
    if (styleLevel <= 0 || props->ParStyles() == nullptr) return prefix;
    std::array<TZqRTFStyleElement*, TZqRTFNumberStyleCollection::kLevels + 1> levels{};
    props->ParStyles()->GetOutlineLevelStyles(0, levels);
    int32_t open = styleLevel;
    for (TParagraph* p = prev(); p != nullptr && open > 1; p = p->prev()) {
      TZqTextStyle* base = p->BaseStyleNr() != 0 ? p->ABaseStyle() : nullptr;
      if (base == nullptr || !p->IsNumbered()) continue;
      const int32_t baseLevel = base->AGetDefInherited(ZqAT_NumberLevel, 0);
      if (baseLevel < 1 || baseLevel > open - 1 ||
          levels[static_cast<size_t>(baseLevel)] == nullptr) {
        continue;
      }
      // Walking backwards, each hit is a higher level than the last, so it goes in front: from
      // level 3, "3." at level 2 and then "1." at level 1 give "1.3.".
      prefix = p->GetNumberText(ignored, true) + prefix;
      open = baseLevel;
    }
    return prefix;
  }
  if (element == nullptr || element->LevelInGroup() <= 0 || element->Group() <= 0 ||
      !element->UsePrev()) {
    return prefix;
  }
  TZqRTFNumberStyleCollection* numbers = props->NumberStyles();
  int32_t open = std::max(level, element->LevelInGroup());
  for (TParagraph* p = prev(); p != nullptr && open > 1; p = p->prev()) {
    TZqRTFNumberingStyle* other = ShownElement(p, numbers);
    if (other == nullptr || other->Group() != element->Group()) continue;
    const int32_t otherLevel = other->LevelInGroup();
    if (otherLevel < 1 || otherLevel > open - 1) continue;
    prefix = p->GetNumberText(ignored, true) + prefix;
    open = otherLevel;
  }
  return prefix;
}
