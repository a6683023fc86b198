// Numbering styles of the document properties: single-level styles and
// outline groups of nine levels, with the lookups the attribute store uses.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFStyleCollection.h"

class TCanvas;
class TStrings;

// How NewOutlineGroup numbers the levels of a new outline.
enum TZqNewOutlineGroupMode : uint8_t {
  zqNumLegal,     // every level shows the numbers of all levels above it: 1.2.3.
  zqNumIncIndent  // kept for callers; every level gets the same indent
};
using TZqNewOutlineGroupModess = TSet<TZqNewOutlineGroupMode, zqNumIncIndent>;

// The bullet, font and indent that new bullet styles and outlines take.
struct TZqOutlineBulletDefault {
  char16_t BulletChar = u'l';
  const char16_t* FontName = u"Wingdings";
  int32_t Indent = 360;  // twips
  int32_t Reserved = 0;
};
extern TZqOutlineBulletDefault ZqOutlineBulletDefault;

// Bits of NumberFLAGS.
constexpr int32_t ZqNumberFlagUsePrev = 0x2;       // continue the previous level's number
constexpr int32_t ZqNumberFlagSkipNumber = 0x800;  // the paragraph shows no number
constexpr int32_t ZqNumberFlagAbstract = 0x1000;   // an abstract list concrete groups inherit

class TZqRTFNumberingStyle : public TZqRTFStyleElement {
public:
  explicit TZqRTFNumberingStyle(TZqRTFStyleCollection* collection);
  ~TZqRTFNumberingStyle() override;

  // The store whose attributes a numbered paragraph shows.
  virtual TZqTextStyle* TextStyleVisual() const;
  TZqTextStyle* GetTextStyle() const override;
  // The own store, or, for a style of a group that inherits from an
  // abstract group, a copy of the abstract style with the own attributes
  // laid over it (valid until the next call).
  TZqTextStyle* TextStyleInherited();

  int32_t Number() const { return StyleID(); }
  UnicodeString Font() const;
  void SetFont(const UnicodeString& name);
  // Whole points; 0 deletes.
  int32_t Size() const;
  void SetSize(int32_t points);
  // Twips; 0 deletes.
  int32_t Indent() const;
  void SetIndent(int32_t twips);
  int32_t indentleft() const;
  void Setindentleft(int32_t twips);
  int32_t indentfirst() const;
  void Setindentfirst(int32_t twips);
  TZqNumberStyle Style() const;
  void SetStyle(TZqNumberStyle style);
  bool UsePrev() const;
  void SetUsePrev(bool on);
  bool IsAbstract() const;
  void SetIsAbstract(bool on);

  // Text before and after the number; with a pattern, the parts of the
  // pattern around this level's placeholder.
  UnicodeString TextB() const;
  void SetTextB(const UnicodeString& text);
  UnicodeString TextA() const;
  void SetTextA(const UnicodeString& text);
  // The pattern in its external form: the placeholder of level n written
  // "{n}". Writing it replaces the texts before and after.
  UnicodeString NumberText() const;
  void SetNumberText(const UnicodeString& text);

  // The text that number num shows in this style and level.
  UnicodeString GetNumberString(int32_t num) const;
  // Draws the number text of number at (x, y) on the baseline, shrinking
  // the font so the text fits width when width is above 0.
  void DrawTo(TCanvas& toCanvas, int32_t number, int32_t x, int32_t y, int32_t yres,
              int32_t width) const;
  // Indents a paragraph for this style: left indent = the number indents of
  // this level and the levels above it in the group, first line hanging by
  // this level's indent. False without a store.
  bool ApplyIndents(TZqTextStyle* destStyle) const;
  // The same for any style; without one the indents are deleted.
  static bool ApplyIndents(const TZqRTFNumberingStyle* style, TZqTextStyle* destStyle);

  // Bit of NumberFLAGS: an abstract list that concrete groups inherit from.
  static constexpr int32_t kAbstractFlag = ZqNumberFlagAbstract;

  // The number 1 in this style's numbering mode, prepared by InitGroupArray;
  // the paragraphs' number texts write their level numbers here.
  UnicodeString _TmpLevelText;
  bool _TmpLevelTextDefault = false;
  // The list number a DOCX load gave this style; -1 after a load for the
  // styles that existed or that the load made.
  int32_t DOCXListNumber = 0;

private:
  // Writes a code, deleting it for 0.
  void SetOrDelete(int32_t code, int32_t value);

  std::unique_ptr<TZqTextStyle> FTempTextStyle;
};

// The styles of levels 1 to 9 of one outline group.
using TZqNumberGroupItems = std::array<TZqRTFNumberingStyle*, 9>;

class TZqRTFNumberStyleCollection : public TZqRTFStyleCollection {
public:
  static constexpr int32_t kLevels = 9;

  explicit TZqRTFNumberStyleCollection(TZqRTFProps* props);
  ~TZqRTFNumberStyleCollection() override;

  // Style-sheet names carry the number and group: "NumSty_" + number, or
  // "OutSty" + group + "_" + number. Raises for other names; a new style
  // with the next number for an empty one.
  TZqRTFStyleElement* Add(const UnicodeString& styleName, uint32_t usedByMask) override;
  // A numbering style is equal to another one of the same group and level
  // that is not abstract and has the same name and attributes.
  TZqRTFStyleElement* FindEqual(const TZqRTFStyleElement* likeThisStyle, int32_t maxIndex) override;
  using TZqRTFStyleCollection::ClearStyles;
  // Removes every style that is not protected; new numbers start above the
  // highest remaining one (at least 100).
  void ClearStyles();

  TZqRTFNumberingStyle* Items(int32_t index) const;
  // The style of the group prepared last by InitGroupArray at level 1..9.
  TZqRTFNumberingStyle* GroupItem(int32_t level) const;
  // The style with that number, or a new one with that number.
  TZqRTFNumberingStyle* _Add(int32_t id);
  // The number of a style with these settings, made when there is none.
  // indent (twips) and fontSize (whole points) take part only when above 0.
  int32_t AddNumberStyle(TZqNumberStyle style, const UnicodeString& textB,
                         const UnicodeString& textA, const UnicodeString& font, int32_t indent,
                         int32_t fontSize, bool usePrev, int32_t group, int32_t levelInGroup);

  // Outline groups.
  // The style of that group and level (1..9; other levels mean 9), made
  // when missing; nullptr for a group of 0 or less.
  TZqRTFNumberingStyle* AddOutlineStyle(int32_t group, int32_t levelInGroup);
  // A new group with one new style per entry of styles (levels from 1),
  // abstract without a parent group; answers the group number.
  int32_t AddOutlineGroup(std::span<TZqRTFNumberingStyle*> styles, int32_t abstractParentGroup);
  // An abstract nine-level group and a concrete one inheriting from it,
  // numbered by mode; answers the concrete group, the new default group.
  int32_t NewOutlineGroup(const TZqNewOutlineGroupModess& mode, TZqNumberGroupItems& styles,
                          int32_t indentDiff);
  // One line per concrete outline group: the texts of number 1 on levels
  // 1..9, each followed by a blank; the group number is the line's object.
  int32_t GetOutlineList(TStrings& strList);
  // The group of the style with that number; -1 when there is none.
  int32_t GetOutlineGroupId(int32_t numberStyle) const;

  // The numbering style in effect for a store, its level, and whether the
  // store skips its number.
  TZqRTFNumberingStyle* FindParNumberStyle(TZqTextStyle* par, int32_t& numlevel, bool& skipNumber);
  // The style for a number and level (level 0: the number's own style, or
  // level 1 of its outline group).
  TZqRTFNumberingStyle* FindNumberStyle(int32_t numberID, int32_t numlevel);
  // The first style of that kind in group (any group for -1).
  TZqRTFNumberingStyle* FindBasicStyle(TZqNumberStyle style, int32_t group) const;

  // Prepares the styles of a group by level (-1: the default group) and
  // their level texts; answers the number of levels found.
  int32_t InitGroupArray(int32_t groupNr);
  int32_t InitGroupArray(int32_t groupNr, TZqNumberGroupItems& groupItems);
  // Makes the default styles: 13 single-level kinds, six bullets and
  // outline group 1. With onlyIfNoLocked nothing is made while protected
  // styles remain.
  void InitOutlineStyles(bool onlyIfNoLocked);

  int32_t DefaultGroupNr() const { return _DefaultGroupNr; }
  void SetDefaultGroupNr(int32_t group) { _DefaultGroupNr = group; }

protected:
  std::unique_ptr<TZqRTFStyleElement> CreateElement() override;

private:
  friend class TZqRTFNumberingStyle;

  // A freed style leaves the prepared group.
  void ForgetGroupItem(const TZqRTFNumberingStyle* style);
  // A new style with the next number.
  TZqRTFNumberingStyle* AddNew();
  bool GroupExists(int32_t group) const;

  TZqNumberGroupItems FGroupItems = {};
  int32_t _DefaultGroupNr = 0;
};
