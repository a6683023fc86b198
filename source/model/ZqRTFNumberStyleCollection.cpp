/*
 * Keeps the look of numbered and bulleted paragraphs: the text around a number, its kind, font and
 * indents. A TZqRTFNumberingStyle stores these as attributes of its text style; the collection
 * creates and finds such styles and joins them into outline groups by a shared group number and a
 * level from 1 to kLevels. FindParNumberStyle reads number and level from a paragraph,
 * FindNumberStyle turns them into a style, and that style gives text through GetNumberString and
 * indents through ApplyIndents. InitGroupArray has to run before GroupItem, because it fills the
 * FGroupItems array that GroupItem reads. New style numbers come from the counter FStyleNr.
 */
#include "source/model/ZqRTFNumberStyleCollection.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"

// Program-wide defaults for bullet character, font and indent. InitOutlineStyles reads them when
// it builds the standard styles, so a later change does not reach styles that already exist.
TZqOutlineBulletDefault ZqOutlineBulletDefault;

namespace {

// A pattern character below this code stands for the number of level
// code + 1.
constexpr char16_t kPlaceholderLimit = 9;

// Codes 0 to 8 stand for levels 1 to 9. A tab has code 9 and therefore stays ordinary text. Since
// code 0 is a valid placeholder, a pattern has to be handled by its length and not as
// zero-terminated text.
bool IsPlaceholder(char16_t c) { return c < kPlaceholderLimit; }

// Appends the "{n}" that writes the placeholder of level n in external form.
void AppendPlaceholderText(UnicodeString& text, char16_t level) {
  text += u'{';
  // One digit is enough, as the level passed in is a placeholder code plus 1 and so lies between 1
  // and 9.
  text += static_cast<char16_t>(u'0' + level);
  text += u'}';
}

// The pattern of a style; empty when it has none.
UnicodeString PatternOf(TZqTextStyle* style) {
  return style->AGetDefStringProp(ZqAT_NumberTEXT, UnicodeString());
}

}  // namespace

// ------------------------------------------------------ numbering style

TZqRTFNumberingStyle::TZqRTFNumberingStyle(TZqRTFStyleCollection* collection)
    : TZqRTFStyleElement(collection),
      FTempTextStyle(std::make_unique<TZqTextStyle>(collection->RTFProps())) {}

// Runs for a style deleted singly as well as for those removed when the collection goes away; the
// cast gives null if the owner is some other kind of style collection.
TZqRTFNumberingStyle::~TZqRTFNumberingStyle() {
  // The prepared group of the collection must not point at a freed style.
  if (auto* numbering = dynamic_cast<TZqRTFNumberStyleCollection*>(FCollection)) {
    numbering->ForgetGroupItem(this);
  }
}

TZqTextStyle* TZqRTFNumberingStyle::TextStyleVisual() const { return GetTextStyle(); }

TZqTextStyle* TZqRTFNumberingStyle::GetTextStyle() const {
  return TZqRTFStyleElement::GetTextStyle();
}

// Merges the attributes of the abstract parent group with those of this style. The result is
// either the style's own object or FTempTextStyle, which the next call on this style overwrites,
// so callers should use it at once and neither keep nor delete it.
TZqTextStyle* TZqRTFNumberingStyle::TextStyleInherited() {
  TZqTextStyle* own = GetTextStyle();
  const int32_t abstractGroup = own->AGetDef(ZqAT_Number_Abstract, 0);
  // Group numbers start at 1, so 0 or a missing attribute means there is no parent to inherit
  // from.
  if (abstractGroup <= 0) return own;
  TZqRTFStyleCollection* styles = Collection();
  for (int32_t i = 0; i < styles->Count(); ++i) {
    TZqRTFStyleElement* parent = styles->Items(i);
    if (parent->Group() != abstractGroup) continue;
    // The parent is copied first and the merge works on the copy; merging into the parent itself
    // would change it for the other styles that refer to it.
    FTempTextStyle->Assign(parent->GetTextStyle());
    FTempTextStyle->AMerge(own, true);
    return FTempTextStyle.get();
  }
  return own;
}

// Zero is represented by the absence of the attribute. Getters that default to 0 read the same
// value either way, while code that asks whether the attribute exists, such as Style, sees it as
// not set.
void TZqRTFNumberingStyle::SetOrDelete(int32_t code, int32_t value) {
  if (value == 0) {
    GetTextStyle()->ADel(code);
  } else {
    GetTextStyle()->ASet(code, value);
  }
}

UnicodeString TZqRTFNumberingStyle::Font() const { return GetTextStyle()->AGetFontName(); }

void TZqRTFNumberingStyle::SetFont(const UnicodeString& name) {
  GetTextStyle()->ASetFontName(name);
}

// The attribute holds hundredths of a point and the division drops the fraction: 1050 reads as 10.
// A result of 0 means the style sets no size.
int32_t TZqRTFNumberingStyle::Size() const {
  return GetTextStyle()->AGetDef(ZqAT_CharFontSize, 0) / 100;
}

// 12 points are stored as 1200; 0 removes the attribute, so the style no longer sets a size.
void TZqRTFNumberingStyle::SetSize(int32_t points) { SetOrDelete(ZqAT_CharFontSize, points * 100); }

int32_t TZqRTFNumberingStyle::Indent() const {
  return GetTextStyle()->AGetDef(ZqAT_NumberINDENT, 0);
}

void TZqRTFNumberingStyle::SetIndent(int32_t twips) { SetOrDelete(ZqAT_NumberINDENT, twips); }

int32_t TZqRTFNumberingStyle::indentleft() const {
  return GetTextStyle()->AGetDef(ZqAT_IndentLeft, 0);
}

void TZqRTFNumberingStyle::Setindentleft(int32_t twips) { SetOrDelete(ZqAT_IndentLeft, twips); }

int32_t TZqRTFNumberingStyle::indentfirst() const {
  return GetTextStyle()->AGetDef(ZqAT_IndentFirst, 0);
}

void TZqRTFNumberingStyle::Setindentfirst(int32_t twips) { SetOrDelete(ZqAT_IndentFirst, twips); }

// A missing mode attribute is reported as zq_none without going through the mode conversion.
TZqNumberStyle TZqRTFNumberingStyle::Style() const {
  int32_t mode;
  if (!GetTextStyle()->AGet(ZqAT_NumberMode, mode)) return zq_none;
  return ZqModeToNumberStyle(mode);
}

void TZqRTFNumberingStyle::SetStyle(TZqNumberStyle style) {
  SetOrDelete(ZqAT_NumberMode, ZqNumberStyleToMode(style));
}

bool TZqRTFNumberingStyle::UsePrev() const {
  return (GetTextStyle()->AGetDef(ZqAT_NumberFLAGS, 0) & ZqNumberFlagUsePrev) != 0;
}

// The other flag bits are carried over. When clearing this bit leaves 0, SetOrDelete removes the
// whole attribute.
void TZqRTFNumberingStyle::SetUsePrev(bool on) {
  const int32_t flags = GetTextStyle()->AGetDef(ZqAT_NumberFLAGS, 0);
  SetOrDelete(ZqAT_NumberFLAGS, on ? flags | ZqNumberFlagUsePrev : flags & ~ZqNumberFlagUsePrev);
}

bool TZqRTFNumberingStyle::IsAbstract() const {
  return (GetTextStyle()->AGetDef(ZqAT_NumberFLAGS, 0) & ZqNumberFlagAbstract) != 0;
}

void TZqRTFNumberingStyle::SetIsAbstract(bool on) {
  if (on) {
    GetTextStyle()->ASetAdd(ZqAT_NumberFLAGS, ZqNumberFlagAbstract);
  } else {
    GetTextStyle()->ASetDel(ZqAT_NumberFLAGS, ZqNumberFlagAbstract);
  }
}

// Gives the text before the number. With a pattern, this is the part ahead of the first
// placeholder that is either code 0 or the style's own level: at level 2 the pattern "(", code 1,
// ")" gives "(". Without a pattern the separate ZqAT_NumberTEXTB attribute is used.
UnicodeString TZqRTFNumberingStyle::TextB() const {
  const UnicodeString pattern = PatternOf(GetTextStyle());
  if (pattern.empty()) return GetTextStyle()->AGetDefStringProp(ZqAT_NumberTEXTB, UnicodeString());
  const int32_t level = LevelInGroup();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == 0 || (level > 0 && pattern[i] == level - 1)) return pattern.substr(0, i);
  }
  // A pattern without a matching placeholder counts wholly as text after the number: nothing is
  // returned here and TextA returns the full pattern, so the two together do not repeat it.
  return UnicodeString();
}

// Counterpart of TextB that searches from the end. For a level 3 pattern of codes 0, 1 and 2, each
// followed by a dot, the search stops at code 2 and returns ".", while TextB stops at code 0 and
// returns an empty string.
UnicodeString TZqRTFNumberingStyle::TextA() const {
  const UnicodeString pattern = PatternOf(GetTextStyle());
  if (pattern.empty()) return GetTextStyle()->AGetDefStringProp(ZqAT_NumberTEXTA, UnicodeString());
  const int32_t level = LevelInGroup();
  // The test decrements after comparing, so the body sees the indexes from size - 1 down to 0 and
  // the unsigned counter is not used after it wraps.
  for (size_t i = pattern.size(); i-- > 0;) {
    if (pattern[i] == 0 || (level > 0 && pattern[i] == level - 1)) return pattern.substr(i + 1);
  }
  return pattern;
}

// The string is kept as a number obtained from AStringToNumber. While a ZqAT_NumberTEXT pattern
// exists, TextB reads that pattern and not the attribute set here; the same holds for SetTextA and
// TextA.
void TZqRTFNumberingStyle::SetTextB(const UnicodeString& text) {
  SetOrDelete(ZqAT_NumberTEXTB, GetTextStyle()->AStringToNumber(text));
}

void TZqRTFNumberingStyle::SetTextA(const UnicodeString& text) {
  SetOrDelete(ZqAT_NumberTEXTA, GetTextStyle()->AStringToNumber(text));
}

// Writes the pattern in a readable form that SetNumberText can read back: code 0, ".", code 1
// becomes "{1}.{2}". Without a pattern the result is just the text before and after, with no mark
// where the number goes.
UnicodeString TZqRTFNumberingStyle::NumberText() const {
  const UnicodeString pattern = PatternOf(GetTextStyle());
  if (pattern.empty()) return TextB() + TextA();
  UnicodeString text;
  for (char16_t c : pattern) {
    if (IsPlaceholder(c)) {
      AppendPlaceholderText(text, static_cast<char16_t>(c + 1));
    } else {
      text += c;
    }
  }
  return text;
}

// Turns "{1}" to "{9}" into the codes 0 to 8 and copies everything else. "({2})" becomes "(", code
// 1, ")", while "{0}", "{10}" or an unclosed brace stay as literal text.
void TZqRTFNumberingStyle::SetNumberText(const UnicodeString& text) {
  UnicodeString pattern;
  for (size_t i = 0; i < text.size(); ++i) {
    // The length is tested before the two following characters are read, so a brace near the end
    // of the text does not lead to a read past it.
    if (text[i] == u'{' && i + 2 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9' &&
        text[i + 2] == u'}') {
      pattern += static_cast<char16_t>(text[i + 1] - u'1');
      // Skips the digit and the closing brace; the loop's own increment steps over the opening
      // one.
      i += 2;
    } else {
      pattern += text[i];
    }
  }
  TZqTextStyle* style = GetTextStyle();
  SetOrDelete(ZqAT_NumberTEXT, style->AStringToNumber(pattern));
  // The pattern now describes the whole text. Leftover before and after texts would come back into
  // view as soon as the pattern was removed.
  style->ADel(ZqAT_NumberTEXTA);
  style->ADel(ZqAT_NumberTEXTB);
}

UnicodeString TZqRTFNumberingStyle::GetNumberString(int32_t num) const {
  // A paragraph of its own, numbered num in this style and level, says
  // what the number looks like.
  TParagraph par(GetTextStyle()->RTFProps(), nullptr);
  par.ASet(ZqAT_NumberStyle, Number());
  par.ASet(ZqAT_NumberLevel, LevelInGroup());
  par.Number = num;
  TZqTextStyle* numberStyle = nullptr;
  // What the call hands back through numberStyle is not used; the text alone matters here.
  return par.GetNumberText(numberStyle, false);
}

// Draws the number with y as the baseline. The canvas font is changed and stays changed, so a
// caller that needs its former font has to restore it; the text alignment is put back.
void TZqRTFNumberingStyle::DrawTo(TCanvas& toCanvas, int32_t number, int32_t x, int32_t y,
                                  int32_t yres, int32_t width) const {
  // The canvas already works at the resolution it draws at.
  (void)yres;
  const UnicodeString text = GetNumberString(number);
  TZqTextStyle* style = GetTextStyle();
  TFont& font = toCanvas.Font();
  const UnicodeString fontName = Font();
  if (!fontName.empty()) font.SetName(fontName);
  if (Size() > 0) font.SetSize(Size());
  int32_t colorNr;
  TZqRTFProps* props = style->RTFProps();
  if (props != nullptr && style->AGet(ZqAT_CharColor, colorNr)) {
    font.SetColor(props->GetColorTable(colorNr));
  } else {
    // Without a colour of its own, or without properties to look the colour number up in, the
    // number takes the system's window text colour.
    font.SetColor(clWindowText);
  }
  // Name and size have to be set by now, because the width is measured with the current font. Text
  // that is too wide is shrunk in proportion: height -20, width 100 and text width 150 give -13. A
  // width of 0 or less means no limit.
  if (width > 0) {
    const int32_t textWidth = toCanvas.TextWidth(text);
    if (textWidth > width) font.SetHeight(MulDiv(font.Height(), width, textWidth));
  }
  HDC dc = toCanvas.Handle();
  // The alignment belongs to the device context and outlives this call, so the former value is
  // kept and set again after the output.
  const UINT formerAlign = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  toCanvas.TextOut(x, y, text);
  SetTextAlign(dc, formerAlign);
}

bool TZqRTFNumberingStyle::ApplyIndents(TZqTextStyle* destStyle) const {
  return ApplyIndents(this, destStyle);
}

// Writes the indents of a numbering style into destStyle. A null style removes both indents, as
// for a paragraph that loses its number; false is returned just when there is no destination.
bool TZqRTFNumberingStyle::ApplyIndents(const TZqRTFNumberingStyle* style,
                                        TZqTextStyle* destStyle) {
  if (destStyle == nullptr) return false;
  if (style == nullptr) {
    destStyle->ADelAllIn({ZqAT_IndentLeft, ZqAT_IndentFirst});
    return true;
  }
  // A level that names its indents (a list read from a file) gives them
  // as they are: a level further in sits further right, and the level
  // left again gives back what the paragraph had.
  if (style->indentleft() != 0 || style->indentfirst() != 0) {
    destStyle->ASet(ZqAT_IndentLeft, style->indentleft());
    destStyle->ASet(ZqAT_IndentFirst, style->indentfirst());
    return true;
  }
  // Without explicit indents the left edge is the sum of this level's indent and those of the
  // levels above it in the group. With 360 for each of three levels, level 3 gets a left indent of
  // 1080 and a first line of -360, so the number hangs in the last 360.
  const int32_t ownIndent = style->Indent();
  int32_t left = ownIndent;
  if (style->Group() > 0 && style->LevelInGroup() >= 2) {
    TZqRTFStyleCollection* styles = style->Collection();
    for (int32_t i = 0; i < styles->Count(); ++i) {
      const auto* other = static_cast<const TZqRTFNumberingStyle*>(styles->Items(i));
      // Skips the style itself, whose indent is already in the sum, as well as other groups, the
      // same or deeper levels, styles without a level and abstract ones.
      if (other == style || other->Group() != style->Group() || other->LevelInGroup() < 1 ||
          other->LevelInGroup() >= style->LevelInGroup() || other->IsAbstract()) {
        continue;
      }
      left += other->Indent();
    }
  }
  destStyle->ASet(ZqAT_IndentLeft, left);
  destStyle->ASet(ZqAT_IndentFirst, -ownIndent);
  return true;
}

// ---------------------------------------------------- numbering collection

TZqRTFNumberStyleCollection::TZqRTFNumberStyleCollection(TZqRTFProps* props)
    : TZqRTFStyleCollection(props) {}

// Clearing has to happen in this destructor. Once the base destructor runs, the dynamic_cast in
// the style's destructor no longer finds this class, and FGroupItems is gone too.
TZqRTFNumberStyleCollection::~TZqRTFNumberStyleCollection() {
  // The styles forget themselves in the prepared group while it exists.
  FItems.clear();
}

// Items, _Add and AddNew cast elements to TZqRTFNumberingStyle without a check, so elements of
// this collection have to be of that type.
std::unique_ptr<TZqRTFStyleElement> TZqRTFNumberStyleCollection::CreateElement() {
  return std::make_unique<TZqRTFNumberingStyle>(this);
}

// Called from the style's destructor, so the pointer is compared but not followed. An emptied slot
// makes GroupItem return null for that level until InitGroupArray fills the array again.
void TZqRTFNumberStyleCollection::ForgetGroupItem(const TZqRTFNumberingStyle* style) {
  for (TZqRTFNumberingStyle*& item : FGroupItems) {
    if (item == style) item = nullptr;
  }
}

TZqRTFNumberingStyle* TZqRTFNumberStyleCollection::Items(int32_t index) const {
  return static_cast<TZqRTFNumberingStyle*>(TZqRTFStyleCollection::Items(index));
}

// Levels count from 1 and slots from 0. Null means a level out of range or one for which the
// prepared group has no style.
TZqRTFNumberingStyle* TZqRTFNumberStyleCollection::GroupItem(int32_t level) const {
  if (level < 1 || level > kLevels) return nullptr;
  return FGroupItems[level - 1];
}

// Adds a style under a given number, or returns the style that already has it, unchanged and
// without selecting it. Reading the same number twice thus does not make a second style.
TZqRTFNumberingStyle* TZqRTFNumberStyleCollection::_Add(int32_t id) {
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

TZqRTFNumberingStyle* TZqRTFNumberStyleCollection::AddNew() {
  return static_cast<TZqRTFNumberingStyle*>(Add(UnicodeString(), ZqStyleUsedByAll));
}

// Creates or finds a style by its name. An empty name takes the next free number, "NumSty_12"
// means number 12, and "OutSty3_105" means group 3, number 105. Names of another form raise an
// exception before anything is added.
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
      // A NumSty_ name carries no group, so group keeps its 0. Text that is not a number becomes
      // -1.
      number = StrToIntDef(styleName.substr(7, kMaxNumberLength), -1);
    } else {
      // The underscore is searched from position 7 so that at least one character, checked to be a
      // digit, stands between "OutSty" and it as the group number.
      const bool outline = styleName.size() >= 8 && styleName.starts_with(u"OutSty") &&
                           styleName[6] >= u'0' && styleName[6] <= u'9' &&
                           styleName.find(u'_', 7) != UnicodeString::npos;
      if (!outline) throw Exception("Numberstyle name does not start with NumSty_");
      const size_t underscore = styleName.find(u'_', 6);
      group = StrToIntDef(styleName.substr(6, underscore - 6), -1);
      number = StrToIntDef(styleName.substr(underscore + 1, kMaxNumberLength), -1);
    }
    style = _Add(number);
    style->SetGroup(group);
  }
  style->SetUsedBy(usedByMask);
  FSelectedStyle = style;
  return style;
}

// Returns the number of a style with these settings and adds one if none matches, so repeated
// requests share a style. An indent or font size of 0 or less means "not specified": it matches
// whatever value is there and is not set on a new style. Font names compare without regard to
// case.
int32_t TZqRTFNumberStyleCollection::AddNumberStyle(TZqNumberStyle style,
                                                    const UnicodeString& textB,
                                                    const UnicodeString& textA,
                                                    const UnicodeString& font, int32_t indent,
                                                    int32_t fontSize, bool usePrev, int32_t group,
                                                    int32_t levelInGroup) {
  for (int32_t i = 0; i < Count(); ++i) {
    TZqRTFNumberingStyle* s = Items(i);
    if (s->Style() == style && s->UsePrev() == usePrev && s->Group() == group &&
        s->LevelInGroup() == levelInGroup && (indent <= 0 || s->Indent() == indent) &&
        (fontSize <= 0 || s->Size() == fontSize) && s->TextA() == textA && s->TextB() == textB &&
        SameText(s->Font(), font)) {
      return s->Number();
    }
  }
  TZqRTFNumberingStyle* s = AddNew();
  s->SetStyle(style);
  s->SetTextB(textB);
  s->SetTextA(textA);
  s->SetFont(font);
  if (indent > 0) s->SetIndent(indent);
  if (fontSize > 0) s->SetSize(fontSize);
  s->SetUsePrev(usePrev);
  s->SetGroup(group);
  s->SetLevelInGroup(levelInGroup);
  return s->Number();
}

// Looks for a twin of a numbering style: same group, level, name apart from case, and equal
// attributes. The style itself is passed over, so it may already be in the collection; abstract
// styles are not offered as a match.
TZqRTFStyleElement* TZqRTFNumberStyleCollection::FindEqual(const TZqRTFStyleElement* likeThisStyle,
                                                           int32_t maxIndex) {
  const auto* like = dynamic_cast<const TZqRTFNumberingStyle*>(likeThisStyle);
  if (like == nullptr) return TZqRTFStyleCollection::FindEqual(likeThisStyle, maxIndex);
  for (int32_t i = 0; i < Count(); ++i) {
    TZqRTFNumberingStyle* s = Items(i);
    if (s != like && s->Group() == like->Group() && s->LevelInGroup() == like->LevelInGroup() &&
        !s->IsAbstract() && SameText(s->Name(), like->Name()) &&
        s->GetTextStyle()->AIsEqual(like->GetTextStyle())) {
      return s;
    }
  }
  return nullptr;
}

void TZqRTFNumberStyleCollection::ClearStyles() {
  if (LockMode().Contains(zqNeverClearStyles)) return;
  int32_t highest = 0;
  // Runs backwards because a deletion shifts the items behind it, which have been visited by then.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    TZqRTFStyleElement* item = Items(i);
    if (item->Lock().Contains(zqClearDoesNotDelete)) {
      highest = std::max(highest, item->StyleID());
    } else {
      DeleteItem(item);
    }
  }
  // Starts the counter at 100 or above, which leaves the low numbers to the fixed styles of
  // InitOutlineStyles. With nothing kept, the next new style is 101; with a kept style 120 it is
  // 122.
  FStyleNr = std::max(highest + 1, 100);
}

bool TZqRTFNumberStyleCollection::GroupExists(int32_t group) const {
  for (int32_t i = 0; i < Count(); ++i) {
    if (Items(i)->Group() == group) return true;
  }
  return false;
}

// Returns the style at this level of the group and creates it if needed. A level outside 1 to
// kLevels is treated as the last level; a group of 0 or less gives null, since it stands for no
// outline group.
TZqRTFNumberingStyle* TZqRTFNumberStyleCollection::AddOutlineStyle(int32_t group,
                                                                   int32_t levelInGroup) {
  if (group <= 0) return nullptr;
  if (levelInGroup < 1 || levelInGroup > kLevels) levelInGroup = kLevels;
  for (int32_t i = 0; i < Count(); ++i) {
    TZqRTFNumberingStyle* s = Items(i);
    if (s->Group() == group && s->LevelInGroup() == levelInGroup) return s;
  }
  TZqRTFNumberingStyle* s = AddNew();
  s->SetGroup(group);
  s->SetLevelInGroup(levelInGroup);
  s->GetTextStyle()->ASet(ZqAT_NumberLevel, levelInGroup);
  return s;
}

// Appends a new group with one level per entry of styles and writes the new styles into that span;
// its former contents are not read. Without a parent group the new styles become abstract,
// otherwise they refer to the parent that TextStyleInherited looks up.
int32_t TZqRTFNumberStyleCollection::AddOutlineGroup(std::span<TZqRTFNumberingStyle*> styles,
                                                     int32_t abstractParentGroup) {
  int32_t group = 1;
  // Raises the number while walking the list: groups 1, 2 lead to 3. Two styles of group 3 alone
  // also lead to 3, which is taken, and the loop below moves on to 4.
  for (int32_t i = 0; i < Count(); ++i) {
    if (Items(i)->Group() >= group) ++group;
  }
  // Styles listed out of group order can leave the count on a group that
  // exists; a new group never joins an existing one.
  while (GroupExists(group)) ++group;
  for (size_t k = 0; k < styles.size(); ++k) {
    TZqRTFNumberingStyle* s = AddNew();
    s->SetGroup(group);
    s->SetLevelInGroup(static_cast<int32_t>(k) + 1);
    s->GetTextStyle()->ASet(ZqAT_NumberLevel, static_cast<int32_t>(k));
    if (abstractParentGroup <= 0) {
      s->SetIsAbstract(true);
    } else {
      s->GetTextStyle()->ASet(ZqAT_Number_Abstract, abstractParentGroup);
    }
    styles[k] = s;
  }
  return group;
}

// Builds an outline as two groups, an abstract one and the one paragraphs use, and returns the
// number of the latter. The abstract group is made first because its number goes into the styles
// of the second.
int32_t TZqRTFNumberStyleCollection::NewOutlineGroup(const TZqNewOutlineGroupModess& mode,
                                                     TZqNumberGroupItems& styles,
                                                     int32_t indentDiff) {
  TZqNumberGroupItems abstractStyles = {};
  const int32_t abstractGroup = AddOutlineGroup(abstractStyles, 0);
  for (TZqRTFNumberingStyle* s : abstractStyles) s->SetStyle(zq_1);
  const int32_t group = AddOutlineGroup(styles, abstractGroup);
  // From here on InitGroupArray with -1 picks this group.
  _DefaultGroupNr = group;
  static constexpr TZqNumberStyle kOutlineKinds[kLevels] = {zq_1, zq_a, zq_i, zq_1, zq_a,
                                                            zq_i, zq_1, zq_a, zq_i};
  for (int32_t level = 1; level <= kLevels; ++level) {
    TZqRTFNumberingStyle* s = styles[level - 1];
    const char16_t placeholder = static_cast<char16_t>(level - 1);
    UnicodeString pattern;
    // Legal numbering repeats the numbers of the levels above: level 3 gets codes 0, 1 and 2, each
    // followed by a dot, which NumberText writes as "{1}.{2}.{3}.".
    if (mode.Contains(zqNumLegal)) {
      s->SetStyle(zq_1);
      for (char16_t c = 0; c <= placeholder; ++c) {
        pattern += c;
        pattern += u'.';
      }
    } else {
      s->SetStyle(kOutlineKinds[level - 1]);
      // Levels 1-3 "n)", 4-6 "(n)", 7-9 "n.".
      if (level >= 4 && level <= 6) pattern += u'(';
      pattern += placeholder;
      pattern += level <= 6 ? u')' : u'.';
    }
    s->GetTextStyle()->ASet(ZqAT_NumberTEXT, s->GetTextStyle()->AStringToNumber(pattern));
    // The same step at each level is enough, since ApplyIndents adds up the levels: 360 places
    // them at 360, 720, 1080 and so on.
    if (indentDiff > 0) s->SetIndent(indentDiff);
  }
  return group;
}

// Appends one preview line per outline group to strList, without clearing it first, and returns
// how many were added. A line shows number 1 at each level, with a space after each; a level
// without a style leaves just its space.
int32_t TZqRTFNumberStyleCollection::GetOutlineList(TStrings& strList) {
  std::vector<int32_t> listed;
  for (int32_t i = 0; i < Count(); ++i) {
    TZqRTFNumberingStyle* style = Items(i);
    const int32_t group = style->Group();
    if (group <= 0 || style->IsAbstract() ||
        std::find(listed.begin(), listed.end(), group) != listed.end()) {
      continue;
    }
    listed.push_back(group);
    // A local array keeps the group prepared in FGroupItems as it is, though InitGroupArray still
    // resets the temporary level texts of the styles it lists.
    TZqNumberGroupItems items = {};
    InitGroupArray(group, items);
    UnicodeString line;
    for (TZqRTFNumberingStyle* item : items) {
      if (item != nullptr) line += item->GetNumberString(1);
      line += u' ';
    }
    // The object of a line carries the group number.
    strList.AddObject(line, reinterpret_cast<TObject*>(static_cast<intptr_t>(group)));
  }
  return static_cast<int32_t>(listed.size());
}

// -1 tells an unknown style number apart from a style whose group is 0.
int32_t TZqRTFNumberStyleCollection::GetOutlineGroupId(int32_t numberStyle) const {
  TZqRTFStyleElement* style = GetStyle(numberStyle);
  return style != nullptr ? style->Group() : -1;
}

// Returns the first style of this kind in list order; -1 as group accepts styles of whatever
// group, or of none.
TZqRTFNumberingStyle* TZqRTFNumberStyleCollection::FindBasicStyle(TZqNumberStyle style,
                                                                  int32_t group) const {
  for (int32_t i = 0; i < Count(); ++i) {
    TZqRTFNumberingStyle* s = Items(i);
    if (s->Style() == style && (group == -1 || s->Group() == group)) return s;
  }
  return nullptr;
}

int32_t TZqRTFNumberStyleCollection::InitGroupArray(int32_t groupNr) {
  return InitGroupArray(groupNr, FGroupItems);
}

// Sorts the styles of a group into slots by level and returns how many slots were filled. For -1
// the default group is used, or group 1 while no default is set. If two styles share a level, the
// first in the list keeps the slot.
int32_t TZqRTFNumberStyleCollection::InitGroupArray(int32_t groupNr,
                                                    TZqNumberGroupItems& groupItems) {
  if (groupNr == -1) groupNr = _DefaultGroupNr > 0 ? _DefaultGroupNr : 1;
  groupItems.fill(nullptr);
  int32_t found = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    TZqRTFNumberingStyle* style = Items(i);
    const int32_t level = style->LevelInGroup();
    if (style->Group() != groupNr || level < 1 || level > kLevels ||
        groupItems[level - 1] != nullptr) {
      continue;
    }
    groupItems[level - 1] = style;
    // Gives the level the text of number 1 as a starting value and marks it as a default. A style
    // without a mode is treated as mode 1.
    NumberToText(1, style->GetTextStyle()->AGetDef(ZqAT_NumberMode, 1), style->_TmpLevelText);
    style->_TmpLevelTextDefault = true;
    ++found;
  }
  return found;
}

// Finds the numbering style of a paragraph. A number in the base style takes precedence over the
// paragraph's own, but the paragraph's own level still overrides the base style's. Both output
// values are reset first, so they are defined even for a null paragraph, and skipNumber is
// reported even if no style is found.
TZqRTFNumberingStyle* TZqRTFNumberStyleCollection::FindParNumberStyle(TZqTextStyle* par,
                                                                      int32_t& numlevel,
                                                                      bool& skipNumber) {
  skipNumber = false;
  numlevel = 0;
  if (par == nullptr) return nullptr;
  int32_t number = 0;
  TZqTextStyle* base = par->ABaseStyle();
  if (base != nullptr && base->AGet(ZqAT_NumberStyle, number)) {
    if (!par->AGet(ZqAT_NumberLevel, numlevel)) numlevel = base->AGetDef(ZqAT_NumberLevel, 0);
  } else if (par->AGet(ZqAT_NumberStyle, number)) {
    numlevel = par->AGetDefInherited(ZqAT_NumberLevel, 0);
  } else {
    number = 0;
  }
  // The level goes in by value: FindNumberStyle may read 0 as level 1, but the caller still gets 0
  // in numlevel.
  TZqRTFNumberingStyle* style = number >= 1 ? FindNumberStyle(number, numlevel) : nullptr;
  skipNumber = (par->AGetDef(ZqAT_NumberFLAGS, 0) & ZqNumberFlagSkipNumber) != 0;
  return style;
}

// Finds the style for a number and level. The number may name a member of an outline group, in
// which case the member at the wanted level is returned: if style 105 is level 1 of group 3,
// asking for 105 at level 2 gives that group's level 2 style, or null if it has none. A style
// without a group is returned whatever the level.
TZqRTFNumberingStyle* TZqRTFNumberStyleCollection::FindNumberStyle(int32_t numberID,
                                                                   int32_t numlevel) {
  int32_t group = 0;
  if (numlevel > 0) {
    // A negative number with a level refers to outline group 1.
    if (numberID < 0) {
      if (GroupExists(1)) group = 1;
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
      // Restarts the search from the first item, as the level 1 style may come before this one. It
      // happens at most once, because numlevel is no longer 0.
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

// Rebuilds the standard styles: fixed numbers 1 to 13, a set of further bullets and outline group
// 1. Styles that survive ClearStyles are kept, and with onlyIfNoLocked set a single survivor is
// enough to leave the collection as it is.
void TZqRTFNumberStyleCollection::InitOutlineStyles(bool onlyIfNoLocked) {
  ClearStyles();
  if (onlyIfNoLocked && Count() > 0) return;
  const TZqOutlineBulletDefault& bullet = ZqOutlineBulletDefault;
  const UnicodeString bulletText(1, bullet.BulletChar);
  // The style number doubles as the TZqNumberStyle value, so changing the order of that
  // enumeration would change what the fixed numbers mean.
  for (int32_t number = 1; number <= 13; ++number) {
    if (FindNumberStyle(number, 0) != nullptr) continue;
    TZqRTFNumberingStyle* s = _Add(number);
    const auto kind = static_cast<TZqNumberStyle>(number);
    s->SetStyle(kind);
    s->SetIndent(bullet.Indent);
    switch (kind) {
      case zq_bullet:
        // A bullet has no counted part; its character is stored as the text before the number.
        s->SetTextB(bulletText);
        s->SetFont(bullet.FontName);
        break;
      case zq_1:
      case zq_lg_i:
      case zq_i:
        s->SetTextA(u".");
        break;
      case zq_lg_a:
      case zq_a:
        s->SetTextA(u")");
        break;
      default:
        break;
    }
  }
  struct TBulletChoice {
    char16_t Char;
    const char16_t* Font;
  };
  // The shape of these characters depends on the font, so character and font have to be changed
  // together.
  static constexpr TBulletChoice kBullets[] = {{u'p', u"Wingdings"}, {u'n', u"Wingdings"},
                                               {u'v', u"Wingdings"}, {159, u"Wingdings"},
                                               {183, u"Symbol"},     {167, u"Wingdings"}};
  for (const TBulletChoice& choice : kBullets) {
    TZqRTFNumberingStyle* s = AddNew();
    s->SetStyle(zq_bullet);
    s->SetTextB(UnicodeString(1, choice.Char));
    s->SetFont(choice.Font);
    s->SetIndent(bullet.Indent);
  }
  // An existing group 1 is left alone, even if it has fewer than kLevels levels.
  if (GroupExists(1)) return;
  struct TOutlineLevel {
    TZqNumberStyle Kind;
    const char16_t* Before;
    const char16_t* After;
  };
  static constexpr TOutlineLevel kLevelsOfGroup1[kLevels] = {
      {zq_lg_i, u"", u"."}, {zq_lg_a, u"", u"."}, {zq_1, u"", u"."},
      {zq_a, u"", u")"},    {zq_i, u"(", u")"},   {zq_a, u"(", u")"},
      {zq_1, u"(", u")"},   {zq_1, u"(", u")"},   {zq_1, u"(", u")"}};
  for (int32_t level = 1; level <= kLevels; ++level) {
    // Cannot be null here, because the group is above 0.
    TZqRTFNumberingStyle* s = AddOutlineStyle(1, level);
    const TOutlineLevel& settings = kLevelsOfGroup1[level - 1];
    s->SetStyle(settings.Kind);
    s->SetTextB(settings.Before);
    s->SetTextA(settings.After);
    s->SetIndent(bullet.Indent);
  }
}
