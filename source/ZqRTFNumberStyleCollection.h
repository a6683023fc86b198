// Numbering styles of the document properties: single-level styles and
// outline groups of nine levels, with the lookups the attribute store uses.
#pragma once

#include <cstdint>
#include <memory>

#include "source/ZqRTFStyleCollection.h"

class TZqRTFNumberingStyle : public TZqRTFStyleElement {
public:
  explicit TZqRTFNumberingStyle(TZqRTFStyleCollection* collection);

  // The store whose attributes a numbered paragraph shows.
  virtual TZqTextStyle* TextStyleVisual() const;
  int32_t Number() const { return StyleID(); }
  // Indents a paragraph for this style: left indent = the number indents of
  // this level and the levels above it in the group, first line hanging by
  // this level's indent. False without a store.
  bool ApplyIndents(TZqTextStyle* destStyle) const;
  // Bit of NumberFLAGS: an abstract list that concrete groups inherit from.
  static constexpr int32_t kAbstractFlag = 0x1000;
};

class TZqRTFNumberStyleCollection : public TZqRTFStyleCollection {
public:
  static constexpr int32_t kLevels = 9;

  explicit TZqRTFNumberStyleCollection(TZqRTFProps* props);

  // Style-sheet names carry the number and group: "NumSty_" + number, or
  // "OutSty" + group + "_" + number. Raises for other names; a new style
  // with the next number for an empty one.
  TZqRTFStyleElement* Add(const UnicodeString& styleName, uint32_t usedByMask) override;
  TZqRTFNumberingStyle* Items(int32_t index) const;
  // The style of the group prepared last by InitGroupArray at level 1..9.
  TZqRTFNumberingStyle* GroupItem(int32_t level) const;
  // The style with that number, or a new one with that number.
  TZqRTFNumberingStyle* _Add(int32_t id);
  // Prepares the styles of a group by level (-1: the default group);
  // answers the number of levels found.
  int32_t InitGroupArray(int32_t groupNr);
  // The numbering style in effect for a store, its level, and whether the
  // store skips its number.
  TZqRTFNumberingStyle* FindParNumberStyle(TZqTextStyle* par, int32_t& numlevel, bool& skipNumber);
  // The style for a number and level (level 0: the number's own style, or
  // level 1 of its outline group).
  TZqRTFNumberingStyle* FindNumberStyle(int32_t numberID, int32_t numlevel);

  int32_t DefaultGroupNr() const { return _DefaultGroupNr; }
  void SetDefaultGroupNr(int32_t group) { _DefaultGroupNr = group; }

protected:
  std::unique_ptr<TZqRTFStyleElement> CreateElement() override;

private:
  TZqRTFNumberingStyle* FGroupItems[kLevels] = {};
  int32_t _DefaultGroupNr = 0;
};
