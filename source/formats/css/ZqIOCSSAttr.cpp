// CSS rules onto text attributes and style dialog values, and the CSS
// readers of the document model.
#include <cmath>
#include <memory>
#include <set>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/formats/css/ZqIOCSS.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextStyle.h"

// Carries parsed CSS rules over to text styles, character attribute records and dialog lines. The
// two loader functions parse the text into TZqCSSParserStyleZq rules and run ApplyToPar on a
// style; start-up puts both into the model's hooks and shut-down takes them out. ApplyToPar,
// ApplyToAttr and GetZqValues each walk the rule's elements in sheet order and switch on the
// property, so a later declaration overwrites or follows an earlier one. The bits of the border
// sides are gathered across the declarations and written after the walk.
const char16_t* const ZqCSSDialogValueNames[ZqCSSDialogValueCount] = {
    u"IndentLeft", u"IndentRight",  u"IndentFirst",  u"SpaceBefore", u"MultSpaceBetween",
    u"SpaceBetween", u"SpaceAfter", u"BrdLines",     u"BrdWidth",    u"BrdColor",
    u"Align",      u"Color",        u"Shading",      u"Tabs",        u"Number",
    u"NumLevel",   u"IsOutline",    u"BrdSpace",     u"KeepTogther", u"KeepWithNext",
    u"VertAlign",  u"Bold",         u"Italic",       u"Underline",   u"Font",
    u"Size",       u"FontColor",    u"FontBGColor",  u"FontStrikeThrough"};

namespace {

// Passed as the default to GetTwipValue, so that a missing value can be told from a real 0. It
// lies far outside usable lengths: about 694 inches below zero.
constexpr int32_t kNoValue = -1000000;

// Turns the ordinal of a character style into its mask, so that several can be joined with "|" in
// one call.
constexpr int32_t Bit(TOneWrtStyle style) { return 1 << style; }

// A border side: its attributes and its bit in the side flags.
struct TSide {
  // The flag bits are 1 left, 2 top, 4 right and 8 bottom. ApplyToPar and GetZqValues use the same
  // numbers as literals, so the values must stay in step.
  int32_t type, color, width, flag;
};
constexpr TSide kLeft{ZqAT_BorderTypeL, ZqAT_BorderColorL, ZqAT_BorderWidthL, 1};
constexpr TSide kTop{ZqAT_BorderTypeT, ZqAT_BorderColorT, ZqAT_BorderWidthT, 2};
constexpr TSide kRight{ZqAT_BorderTypeR, ZqAT_BorderColorR, ZqAT_BorderWidthR, 4};
constexpr TSide kBottom{ZqAT_BorderTypeB, ZqAT_BorderColorB, ZqAT_BorderWidthB, 8};
// All sides at once: the flag is 1+2+4+8 = 15, and the attributes are the undivided ones, not the
// four per-side ones.
constexpr TSide kAll{ZqAT_BorderType, ZqAT_BorderColor, ZqAT_BorderWidth, 15};

// The line type of a border style word; -1 for "inherit" (no type).
int32_t BorderStyleType(const TZqCSSParserStyleElement& e) {
  struct TRow {
    const char16_t* word;
    int32_t type;
  };
  // The rows are tried from the top and the first word found decides. "solid" has no row and gets
  // 0 from the end of the function, as does a value without a style word.
  static constexpr TRow kRows[] = {{u"dotted", 5}, {u"dashed", 6}, {u"double", 4},
                                   {u"grooved", 8}, {u"ridge", 12}, {u"inset", 8},
                                   {u"outset", 12}, {u"inherit", -1}};
  for (const TRow& row : kRows) {
    if (e.HasValue(row.word)) return row.type;
  }
  return 0;
}

// Changes the type attribute of the par but the side bits only in the caller's flags, which
// ApplyToPar writes later. "none" and "hidden" drop the bit and leave the type alone: flags 15
// with the left side set to "none" become 14. Other values set the bit, even when "inherit" gives
// no type to store.
void SideStyle(TZqTextStyle* par, const TZqCSSParserStyleElement& e, const TSide& side,
               int32_t& flags) {
  if (e.HasValue(u"none") || e.HasValue(u"hidden")) {
    flags &= ~side.flag;
    return;
  }
  const int32_t type = BorderStyleType(e);
  if (type >= 0) par->ASet(side.type, type);
  flags |= side.flag;
}

void SideColor(TZqTextStyle* par, const TZqCSSParserStyleElement& e, const TSide& side) {
  if (e.AtomCount() == 0) return;
  const TColor color = e.GetAtoms(0)->AsColor();
  // ZqCSSNoColor is a marker and must not be stored as a border colour; an atom that is no colour
  // leaves the attribute as it was.
  if (color != ZqCSSNoColor) par->ASetColor(side.color, color);
}

// Stores the first length below 360 twips, which is 18 points or a quarter of an inch, and
// switches the side on. Longer lengths are passed over and the search goes on: "30pt 2pt" skips
// 600 and stores 40. Percentages and numbers without unit do not count as lengths here.
void SideWidth(TZqTextStyle* par, const TZqCSSParserStyleElement& e, const TSide& side,
               int32_t& flags) {
  for (const auto& atom : e.FAtoms) {
    if (!atom->IsLength()) continue;
    const int32_t twips = atom->AsTwipsPreferred(zq_ptValue);
    if (twips < 360) {
      par->ASet(side.width, twips);
      flags |= side.flag;
      return;
    }
  }
}

// margin and padding: one to four values onto top, bottom, left, right.
void BoxShorthand(TZqTextStyle* par, const TZqCSSParserStyleElement& e, int32_t top,
                  int32_t bottom, int32_t left, int32_t right) {
  const int32_t n = e.AtomCount();
  if (n == 0) return;
  // With zq_EmptyValue as preferred type a number without unit counts as inches, not points.
  auto value = [&e](int32_t i) { return e.GetTwipValue(i, kNoValue, zq_EmptyValue); };
  auto set = [par](int32_t code, int32_t v) {
    if (v == kNoValue) return;
    // Negative values are held at -36 twips, so a shorthand of "-1in" (-1440) stores -36. A
    // missing value has to be sorted out before this, or kNoValue would be stored as -36 too.
    par->ASet(code, v < -36 ? -36 : v);
  };
  // The values follow the CSS order top, right, bottom, left, while the parameters come as top,
  // bottom, left, right. "1pt 2pt 3pt 4pt" gives top 20, right 40, bottom 60, left 80; "1pt 2pt"
  // gives 20 to top and bottom, 40 to left and right. Atoms after the fourth are ignored.
  if (n == 1) {
    const int32_t v = value(0);
    set(top, v);
    set(bottom, v);
    set(left, v);
    set(right, v);
  } else if (n == 2) {
    set(top, value(0));
    set(bottom, value(0));
    set(left, value(1));
    set(right, value(1));
  } else if (n == 3) {
    set(top, value(0));
    set(left, value(1));
    set(right, value(1));
    set(bottom, value(2));
  } else {
    set(top, value(0));
    set(right, value(1));
    set(bottom, value(2));
    set(left, value(3));
  }
}

// Used for single sides and the first-line indent. It has no lower limit, unlike BoxShorthand, so
// a hanging indent of "-0.5in" is kept as -720.
void SetTwipsUnlessDefault(TZqTextStyle* par, const TZqCSSParserStyleElement& e, int32_t code) {
  const int32_t v = e.GetTwipValue(0, kNoValue, zq_EmptyValue);
  if (v != kNoValue) par->ASet(code, v);
}

// The first colour among the atoms.
TColor FirstColor(const TZqCSSParserStyleElement& e) {
  // Needed for the background shorthand, where an image or a position may stand before the colour.
  for (const auto& atom : e.FAtoms) {
    const TColor color = atom->AsColor();
    if (color != ZqCSSNoColor) return color;
  }
  return ZqCSSNoColor;
}

// font-family: the list with one pair of double quotes removed.
UnicodeString FamilyText(const TZqCSSParserStyleElement& e) {
  UnicodeString text = e.GetValueList(false);
  // Only a pair that opens at the very first character is removed: "Arial",serif becomes
  // Arial,serif. The rest of the list stays in the text, and an opening quote without a closing
  // one is left in place.
  if (text.size() >= 2 && text.front() == u'"') {
    const size_t close = text.find(u'"', 1);
    if (close != UnicodeString::npos) text = text.substr(1, close - 1) + text.substr(close + 1);
  }
  return text;
}

// Character records hold a palette index in place of the colour itself. Black has its own index in
// the props and does not go through AddColor; props must not be null.
int32_t PaletteIndex(TZqRTFProps* props, TColor color) {
  return color == 0 ? props->BlackColorIndex : props->AddColor(color);
}

// list-style-type words and their NumberMode values: a disc is the filled
// bullet (24), a circle the hollow one (19). "decimal" stands for plain
// numbers; the other numeral kinds have no CSS word of their own.
struct TListRow {
  const char16_t* word;
  int32_t mode;
};
constexpr TListRow kListRows[] = {
    {u"none", 0},        {u"circle", 19},      {u"disc", 24},        {u"decimal", 1},
    {u"upper-roman", 2}, {u"lower-roman", 3},  {u"upper-alpha", 4},  {u"lower-alpha", 5},
    {u"square", 15},     {u"square", 16},      {u"decimal-leading-zero", 23}};

}  // namespace

// ============================================================= ApplyToPar

int32_t TZqCSSParserStyleZq::ApplyToPar(TZqRTFProps* RTFProps, TZqTextStyle* par,
                                        int32_t NumLevel) {
  // A missing target is no error: nothing is applied, but the count is still answered.
  // ZqLoadCSSStyleSheet hands the style on without a check of its own and relies on this.
  if (par == nullptr) return ElementCount();
  // The par's own props stand in for missing ones. They may be null as well, which is why the font
  // cases test RTFProps again before adding a name.
  if (RTFProps == nullptr) RTFProps = par->RTFProps();
  // Collects the side bits over all border declarations of the rule. "border: solid" followed by a
  // left border of "none" runs 15, then 14, and 14 is what the end of the method stores.
  int32_t flags = 0;
  bool flagsTouched = false;
  // Null when the target is a style and not a paragraph. The table, width and page break cases
  // depend on this difference.
  auto* paragraph = dynamic_cast<TParagraph*>(par);
  for (const auto& element : FElemements) {
    if (element->Typ != zqCSStyle) continue;
    const TZqCSSParserStyleElement& e = *element;
    const int32_t atoms = e.AtomCount();
    switch (e.FCSSType) {
      case zqcss_font:
        // Each atom is sorted by its type, not by its place: a length is the size, a name is tried
        // as a colour, and a string is the font. Other atoms, numbers without unit among them,
        // have no effect here, though ApplyToAttr takes those as sizes.
        for (const auto& atom : e.FAtoms) {
          if (atom->IsLength()) {
            // Sizes are stored in hundredths of a point, and a point is 20 twips: 12pt is 240
            // twips, and 240 * 100 / 20 gives 1200.
            par->ASet(ZqAT_CharFontSize, MulDiv(atom->AsTwipsPreferred(zq_ptValue), 100, 20));
          } else if (atom->Typ == zq_nameValue) {
            const TColor color = atom->AsColor();
            if (color != ZqCSSNoColor) par->ASetColor(ZqAT_CharColor, color);
          } else if (atom->Typ == zq_strValue && RTFProps != nullptr) {
            par->ASet(ZqAT_CharFont, RTFProps->AddFontName(atom->sValue));
          }
        }
        break;
      case zqcss_font_family: {
        UnicodeString text = FamilyText(e);
        // On Windows a leading "@" marks the variant of a font for vertical text; the plain name
        // is used. The sign goes first, so that "@MS Sans Serif" also meets the replacement below.
        if (!text.empty() && text[0] == u'@') text.erase(0, 1);
        if (SameText(text, u"ms sans serif")) text = u"Arial";
        if (!text.empty() && RTFProps != nullptr) {
          par->ASet(ZqAT_CharFont, RTFProps->AddFontName(text));
        }
        break;
      }
      case zqcss_font_size:
        // Without a value the size is 220 twips, that is 11 points, stored as 1100. A number
        // without unit counts as points, so "12" and "12pt" both give 1200.
        par->ASet(ZqAT_CharFontSize, MulDiv(e.GetTwipValue(0, 220, zq_ptValue), 100, 20));
        break;
      case zqcss_font_style:
        // The words are compared one by one without an else branch; a word that matches none of
        // them leaves the character style as it was.
        if (e.IsEqualTo(u"normal")) par->ASetDelCharStyle(Bit(afsItalic));
        if (e.IsEqualTo(u"italic") || e.IsEqualTo(u"oblique")) {
          par->ASetAddCharStyle(Bit(afsItalic));
        }
        break;
      case zqcss_font_variant:
        if (e.IsEqualTo(u"normal")) par->ASetDelCharStyle(Bit(afsSmallCaps));
        if (e.IsEqualTo(u"small-caps")) par->ASetAddCharStyle(Bit(afsSmallCaps));
        break;
      case zqcss_font_weight:
        if (e.IsEqualTo(u"normal")) par->ASetDelCharStyle(Bit(afsBold));
        if (e.IsEqualTo(u"bold") || e.IsEqualTo(u"bolder")) par->ASetAddCharStyle(Bit(afsBold));
        break;
      case zqcss_line_height: {
        if (atoms == 0) break;
        const TZqCSSParserAtom& a = *e.GetAtoms(0);
        // Lengths go the other way, into ZqAT_SpaceBetween as twips. Both "150%" and "1.5" end as
        // a ZqAT_LineHeight of 150.
        if (a.Typ == zq_PHValue || a.Typ == zq_IValue || a.Typ == zq_FValue) {
          // A number without unit is a multiple of the line, like a
          // percentage.
          const double percent = a.Typ == zq_PHValue ? a.fValue : a.fValue * 100;
          // The bound comes before the cast, because converting a double that does not fit into
          // int32_t is undefined in C++. A NaN fails the comparison too and stores nothing.
          if (std::fabs(percent) < 1e6) {
            par->ASet(ZqAT_LineHeight, static_cast<int32_t>(std::nearbyint(percent)));
            // Line height and space between are two ways to state the same spacing, so setting one
            // removes the other. Without this a value from an earlier declaration would stay
            // beside the new one.
            par->ADel(ZqAT_SpaceBetween);
          }
        } else {
          par->ASet(ZqAT_SpaceBetween, a.AsTwips());
          par->ADel(ZqAT_LineHeight);
        }
        break;
      }
      case zqcss_text_align:
        // The alignment codes are left 0, center 1, right 2 and justify 3, the same numbers
        // GetZqValues writes for the dialog.
        if (e.IsEqualTo(u"left")) par->ASet(ZqAT_Alignment, 0);
        if (e.IsEqualTo(u"right")) par->ASet(ZqAT_Alignment, 2);
        if (e.IsEqualTo(u"center")) par->ASet(ZqAT_Alignment, 1);
        if (e.IsEqualTo(u"justify")) par->ASet(ZqAT_Alignment, 3);
        break;
      case zqcss_text_decoration:
        if (e.IsEqualTo(u"normal")) par->ASetDelCharStyle(Bit(afsUnderline) | Bit(afsStrikeOut));
        if (e.IsEqualTo(u"underline")) par->ASetAddCharStyle(Bit(afsUnderline));
        if (e.IsEqualTo(u"line-through")) par->ASetAddCharStyle(Bit(afsStrikeOut));
        break;
      case zqcss_text_indent:
        SetTwipsUnlessDefault(par, e, ZqAT_IndentFirst);
        break;
      case zqcss_vertical_align:
        // For a character style the property means superscript and subscript, otherwise the
        // vertical alignment of the content. IsCharStyle is false until a caller sets it, and the
        // two loaders below do not, so they take the second branch.
        if (IsCharStyle) {
          if (e.IsEqualTo(u"normal")) par->ASetDelCharStyle(Bit(afsSuper) | Bit(afsSub));
          if (e.IsEqualTo(u"super")) {
            par->ASetAddCharStyle(Bit(afsSuper));
            // Super and sub exclude each other; each one takes the other's bit away so that a
            // later declaration can change the choice.
            par->ASetDelCharStyle(Bit(afsSub));
          }
          if (e.IsEqualTo(u"sub")) {
            par->ASetAddCharStyle(Bit(afsSub));
            par->ASetDelCharStyle(Bit(afsSuper));
          }
        } else {
          if (e.IsEqualTo(u"top")) par->ASet(ZqAT_VertAlignment, 0);
          if (e.IsEqualTo(u"middle")) par->ASet(ZqAT_VertAlignment, 1);
          if (e.IsEqualTo(u"bottom")) par->ASet(ZqAT_VertAlignment, 2);
        }
        break;
      case zqcss_background:
      case zqcss_background_color: {
        // The shorthand names its colour anywhere among its values.
        const TColor color = e.FCSSType == zqcss_background
                                 ? FirstColor(e)
                                 : e.GetColorValue(ZqCSSNoColor);
        if (IsCharStyle) {
          par->ASetColor(ZqAT_CharBGColor, color);
        } else if (color != ZqCSSNoColor) {
          // The fill of a paragraph is the colour together with a shading value of 100. Both are
          // written or neither, so a background without a colour leaves an existing fill alone.
          par->ASetColor(ZqAT_BGColor, color);
          par->ASet(ZqAT_ShadingValue, 100);
        }
        break;
      }
      case zqcss_background_image:
        // The image is loaded through the reader and its load path. Both loaders below create
        // their parser with a null reader.
        if (FReader != nullptr) {
          const UnicodeString text = e.GetValueList(false);
          // Words such as "none" are passed over. The text is handed on with its "url(" wrapper
          // still around it.
          if (text.compare(0, 4, u"url(") == 0) {
            par->BackgroundImageLoad(FReader, FReader->FLoadPath, text);
          }
        }
        break;
      case zqcss_color:
        par->ASetColor(ZqAT_CharColor, e.GetColorValue(ZqCSSNoColor));
        break;
      case zqcss_border:
        flagsTouched = true;
        // The atoms may stand in any order, as each is recognised by itself. "1pt solid red" sets
        // the width 20, the type 0 and the colour on all four sides, one atom after the other.
        for (const auto& atom : e.FAtoms) {
          if (atom->IsLength()) {
            const int32_t twips = atom->AsTwipsPreferred(zq_ptValue);
            for (int32_t code : {ZqAT_BorderWidthL, ZqAT_BorderWidthT, ZqAT_BorderWidthR,
                                 ZqAT_BorderWidthB}) {
              par->ASet(code, twips);
            }
            par->ASet(ZqAT_BorderFlags, 15);
          } else if (atom->IsText()) {
            const UnicodeString& word = atom->sValue;
            // -1 means that the word named no line type. It cannot be 0, since 0 is the type of a
            // solid line.
            int32_t type = -1;
            if (SameText(word, u"none")) {
              flags = 0;
            } else if (SameText(word, u"solid")) {
              type = 0;
            } else if (SameText(word, u"double")) {
              type = 4;
            } else if (SameText(word, u"dashed")) {
              type = 6;
            } else if (SameText(word, u"dotted")) {
              type = 5;
            } else {
              // A word that is no known line style is tried as a colour, and ignored if it is
              // none.
              const TColor color = atom->AsColor();
              if (color != ZqCSSNoColor) {
                for (int32_t code : {ZqAT_BorderColorL, ZqAT_BorderColorT, ZqAT_BorderColorR,
                                     ZqAT_BorderColorB}) {
                  par->ASetColor(code, color);
                }
              }
            }
            if (type >= 0) {
              // The undivided type is removed before the four sides get theirs, so that it does
              // not remain beside them with an older value.
              par->ADel(ZqAT_BorderType);
              for (int32_t code : {ZqAT_BorderTypeL, ZqAT_BorderTypeT, ZqAT_BorderTypeR,
                                   ZqAT_BorderTypeB}) {
                par->ASet(code, type);
              }
              par->ASet(ZqAT_BorderFlags, 15);
              flags = 15;
            }
          }
        }
        break;
      case zqcss_border_style:
        flagsTouched = true;
        SideStyle(par, e, kAll, flags);
        break;
      case zqcss_border_width:
        flagsTouched = true;
        SideWidth(par, e, kAll, flags);
        break;
      case zqcss_border_color:
        SideColor(par, e, kAll);
        break;
      case zqcss_border_left:
      case zqcss_border_top:
      case zqcss_border_right:
      case zqcss_border_bottom: {
        // The three helpers read the same atoms, and each picks out its own part. A value of only
        // "2pt" still becomes a visible solid line: SideStyle stores type 0 and sets the bit, then
        // SideWidth stores 40.
        const TSide& side = e.FCSSType == zqcss_border_left  ? kLeft
                            : e.FCSSType == zqcss_border_top ? kTop
                            : e.FCSSType == zqcss_border_right ? kRight
                                                               : kBottom;
        flagsTouched = true;
        SideStyle(par, e, side, flags);
        SideColor(par, e, side);
        SideWidth(par, e, side, flags);
        break;
      }
      case zqcss_border_left_style: flagsTouched = true; SideStyle(par, e, kLeft, flags); break;
      case zqcss_border_top_style: flagsTouched = true; SideStyle(par, e, kTop, flags); break;
      case zqcss_border_right_style: flagsTouched = true; SideStyle(par, e, kRight, flags); break;
      case zqcss_border_bottom_style: flagsTouched = true; SideStyle(par, e, kBottom, flags); break;
      // A colour by itself does not switch a side on, so the colour cases leave the flags alone.
      case zqcss_border_left_color: SideColor(par, e, kLeft); break;
      case zqcss_border_top_color: SideColor(par, e, kTop); break;
      case zqcss_border_right_color: SideColor(par, e, kRight); break;
      case zqcss_border_bottom_color: SideColor(par, e, kBottom); break;
      case zqcss_border_left_width: flagsTouched = true; SideWidth(par, e, kLeft, flags); break;
      case zqcss_border_top_width: flagsTouched = true; SideWidth(par, e, kTop, flags); break;
      case zqcss_border_right_width: flagsTouched = true; SideWidth(par, e, kRight, flags); break;
      case zqcss_border_bottom_width: flagsTouched = true; SideWidth(par, e, kBottom, flags); break;
      case zqcss_margin:
        // The vertical margins become the space before and after the paragraph, the horizontal
        // ones its indents.
        BoxShorthand(par, e, ZqAT_SpaceBefore, ZqAT_SpaceAfter, ZqAT_IndentLeft, ZqAT_IndentRight);
        break;
      case zqcss_margin_top: SetTwipsUnlessDefault(par, e, ZqAT_SpaceBefore); break;
      case zqcss_margin_bottom: SetTwipsUnlessDefault(par, e, ZqAT_SpaceAfter); break;
      case zqcss_margin_left: SetTwipsUnlessDefault(par, e, ZqAT_IndentLeft); break;
      case zqcss_margin_right: SetTwipsUnlessDefault(par, e, ZqAT_IndentRight); break;
      case zqcss_padding:
        BoxShorthand(par, e, ZqAT_PaddingTop, ZqAT_PaddingBottom, ZqAT_PaddingLeft,
                     ZqAT_PaddingRight);
        break;
      case zqcss_padding_top: SetTwipsUnlessDefault(par, e, ZqAT_PaddingTop); break;
      case zqcss_padding_bottom: SetTwipsUnlessDefault(par, e, ZqAT_PaddingBottom); break;
      case zqcss_padding_left: SetTwipsUnlessDefault(par, e, ZqAT_PaddingLeft); break;
      case zqcss_padding_right: SetTwipsUnlessDefault(par, e, ZqAT_PaddingRight); break;
      case zqcss_list_style:
      case zqcss_list_style_type:
        // There is no break after a match: each matching row writes the attribute and the last one
        // counts, so the order of the rows matters. "square" stands in two rows and ends as 16.
        for (const TListRow& row : kListRows) {
          if (e.HasValue(row.word)) par->ASet(ZqAT_NumberMode, row.mode);
        }
        break;
      case zqcss_height:
        // The height goes to the parent of the table paragraph as a minimum, so a paragraph
        // without a parent has no place for it. A percentage is left out, as it has no length in
        // twips by itself.
        if (paragraph != nullptr && paragraph->prop.Contains(paprIsTable) &&
            paragraph->ParentPar() != nullptr && atoms > 0 &&
            e.GetAtoms(0)->Typ != zq_PHValue) {
          paragraph->ParentPar()->ASet(ZqAT_BoxMinHeight, e.GetAtoms(0)->AsTwips());
        }
        break;
      case zqcss_width: {
        if (atoms == 0) break;
        const TZqCSSParserAtom& a = *e.GetAtoms(0);
        const bool table = paragraph != nullptr && paragraph->ParagraphType() == zqIsTable;
        if (a.Typ == zq_PHValue) {
          // Percentages are stored in hundredths: "50%" becomes 5000 and "33.33%" becomes 3333.
          // The bound below keeps the cast within the range of int32_t.
          const double pc = a.fValue * 100;
          if (std::fabs(pc) < 1e9) {
            par->ASet(table ? ZqAT_BoxWidth_PC : ZqAT_COLWIDTH_PC,
                      static_cast<int32_t>(std::nearbyint(pc)));
          }
        } else {
          // A table keeps its width in the box attribute; other targets, styles included, take it
          // as a column width.
          par->ASet(table ? ZqAT_BoxWidth : ZqAT_COLWIDTH, a.AsTwips());
        }
        break;
      }
      case zqcss_pageBreakAfter:
        if (e.IsEqualTo(u"always")) par->ASetAdd(ZqAT_ParFlags, 8192);
        break;
      case zqcss_pageBreakBefore:
        if (e.IsEqualTo(u"always")) {
          // A paragraph gets the break through its own setter; any other target gets bit 256 in
          // ZqAT_ParFlags. The break after, above, uses bit 8192 for both.
          if (paragraph != nullptr) {
            paragraph->SetIsNewPage(true);
          } else {
            par->ASetAdd(ZqAT_ParFlags, 256);
          }
        }
        break;
      case zqcss_tabstop:
      case zqcss_tabstop_left:
      case zqcss_tabstop_right:
      case zqcss_tabstop_center:
      case zqcss_tabstop_decimal: {
        const TTabKind kind = e.FCSSType == zqcss_tabstop_right    ? tkRight
                              : e.FCSSType == zqcss_tabstop_center ? tkCenter
                              : e.FCSSType == zqcss_tabstop_decimal ? tkDecimal
                                                                    : tkLeft;
        // One declaration may hold several stops: "1in 2in" adds one at 1440 and one at 2880, both
        // of the same kind. The plain property without a direction makes left stops.
        for (const auto& atom : e.FAtoms) par->TabstopAdd(atom->AsTwips(), kind, tkNoFill, 0);
        break;
      }
      case zqcss_style_next:
      case zqcss_style_parent:
        // A style name must be one single, non-empty atom; a value of several atoms is ignored.
        // The parent is only noted by name here and not looked up.
        if (atoms == 1 && !e.GetAtoms(0)->StringValue().empty()) {
          par->ASetStringProp(e.FCSSType == zqcss_style_next ? ZqAT_NextStyleName
                                                             : ZqAT_MissingBaseStyle,
                              e.GetAtoms(0)->StringValue());
        }
        break;
      default:
        break;
    }
  }
  // Level 0 means that the caller has no level to set, so an existing one stays. Both callers in
  // these sources pass 0.
  if (NumLevel > 0) par->ASet(ZqAT_NumberLevel, NumLevel);
  (void)flagsTouched;
  if (flags != 0) par->ASet(ZqAT_BorderFlags, flags);
  // Counts all elements, including comments and properties without a case above, so it is not the
  // number of attributes set.
  return ElementCount();
}

// Takes the props from the style itself and leaves the numbering level alone.
int32_t TZqCSSParserStyleZq::ApplyToStyle(TZqTextStyle* TextStyle) {
  if (TextStyle == nullptr) return ElementCount();
  return ApplyToPar(TextStyle->RTFProps(), TextStyle, 0);
}

// ============================================================ ApplyToAttr

int32_t TZqCSSParserStyleZq::ApplyToAttr(TZqRTFProps* RTFProps, TZqCharAttr& CharAttr) {
  // Reads the style bits held so far, changes only the given ones and writes them back, so bold
  // and italic from two declarations add up. The attribute is written even when a bit is taken
  // away, which leaves it present with a value of 0.
  auto styleOn = [&CharAttr](int32_t bits, bool on) {
    int32_t value = CharAttr.Has(ZqAT_CharStyleON) ? CharAttr.Value(ZqAT_CharStyleON) : 0;
    value = on ? (value | bits) : (value & ~bits);
    CharAttr.Set(ZqAT_CharStyleON, value);
  };
  for (const auto& element : FElemements) {
    if (element->Typ != zqCSStyle) continue;
    const TZqCSSParserStyleElement& e = *element;
    switch (e.FCSSType) {
      case zqcss_font:
        for (const auto& atom : e.FAtoms) {
          // Numbers without unit are accepted here and count as points: "12" gives 240 twips and
          // is stored as 1200.
          if (atom->IsLength() || atom->Typ == zq_IValue || atom->Typ == zq_FValue) {
            CharAttr.Set(ZqAT_CharFontSize, MulDiv(atom->AsTwipsPreferred(zq_ptValue), 100, 20));
          } else if (atom->Typ == zq_strValue && RTFProps != nullptr) {
            CharAttr.Set(ZqAT_CharFont, RTFProps->AddFontName(atom->sValue));
          }
        }
        break;
      case zqcss_font_family:
        // The name is added as FamilyText returns it, without the "@" and "MS Sans Serif" handling
        // of ApplyToPar.
        if (RTFProps != nullptr) CharAttr.Set(ZqAT_CharFont, RTFProps->AddFontName(FamilyText(e)));
        break;
      case zqcss_font_size:
        CharAttr.Set(ZqAT_CharFontSize, MulDiv(e.GetTwipValue(0, 220, zq_ptValue), 100, 20));
        break;
      case zqcss_font_style:
        if (e.IsEqualTo(u"normal")) styleOn(Bit(afsItalic), false);
        if (e.IsEqualTo(u"italic") || e.IsEqualTo(u"oblique")) styleOn(Bit(afsItalic), true);
        break;
      case zqcss_font_variant:
        if (e.IsEqualTo(u"normal")) styleOn(Bit(afsSmallCaps), false);
        if (e.IsEqualTo(u"small-caps")) styleOn(Bit(afsSmallCaps), true);
        break;
      case zqcss_font_weight:
        if (e.IsEqualTo(u"normal")) styleOn(Bit(afsBold), false);
        if (e.IsEqualTo(u"bold") || e.IsEqualTo(u"bolder")) styleOn(Bit(afsBold), true);
        break;
      case zqcss_text_decoration:
        if (e.IsEqualTo(u"none")) styleOn(Bit(afsUnderline), false);
        if (e.IsEqualTo(u"underline")) styleOn(Bit(afsUnderline), true);
        if (e.IsEqualTo(u"line-through")) styleOn(Bit(afsStrikeOut), true);
        break;
      case zqcss_text_transform:
        // There is one uppercase style and no separate one for capitalized words, so "capitalize"
        // switches on the same bit as "uppercase", and "lowercase" only takes it away.
        if (e.IsEqualTo(u"none") || e.IsEqualTo(u"lowercase")) {
          styleOn(Bit(afsUppercaseStyle), false);
        }
        if (e.IsEqualTo(u"uppercase") || e.IsEqualTo(u"capitalize")) {
          styleOn(Bit(afsUppercaseStyle), true);
        }
        break;
      case zqcss_vertical_align:
        if (!IsCharStyle) break;
        if (e.IsEqualTo(u"super")) styleOn(Bit(afsSuper), true);
        if (e.IsEqualTo(u"sub")) styleOn(Bit(afsSub), true);
        if (e.IsEqualTo(u"normal")) {
          styleOn(Bit(afsSuper) | Bit(afsSub), false);
          // "normal" also enters both bits in the style mask, keeping those already there, so that
          // the record names the two styles as well as having them off.
          const int32_t mask =
              CharAttr.Has(ZqAT_CharStyleMask) ? CharAttr.Value(ZqAT_CharStyleMask) : 0;
          CharAttr.Set(ZqAT_CharStyleMask, mask | Bit(afsSuper) | Bit(afsSub));
        }
        // Makes sure that the attribute exists after this property, with value 0 if no word
        // matched; joining in 0 changes no bit.
        if (!CharAttr.Has(ZqAT_CharStyleON)) styleOn(0, true);
        break;
      case zqcss_background_color:
        if (IsCharStyle && RTFProps != nullptr) {
          // A value that is no colour counts as white here, while the text colour below falls back
          // to 0, which is black and takes the fixed palette index.
          CharAttr.Set(ZqAT_CharBGColor,
                       PaletteIndex(RTFProps, e.GetColorValue(static_cast<TColor>(0xFFFFFF))));
        }
        break;
      case zqcss_color:
        if (RTFProps != nullptr) {
          CharAttr.Set(ZqAT_CharColor, PaletteIndex(RTFProps, e.GetColorValue(0)));
        }
        break;
      default:
        break;
    }
  }
  return ElementCount();
}

// ============================================================ GetZqValues

void TZqCSSParserStyleZq::GetZqValues(TStrings& FValues) {
  int32_t borders = 0;
  // Lines are appended and never replaced. A property that occurs twice gives two lines with the
  // same name, and entries already in the list stay.
  auto line = [&FValues](const UnicodeString& name, const UnicodeString& value) {
    FValues.Add(name + u"=" + value);
  };
  auto numberLine = [&line](const UnicodeString& name, int32_t value) {
    line(name, IntToStr(value));
  };
  // left 0, center 1, right 2, justify 3; one character up to '3' stays.
  auto alignLine = [&line](const TZqCSSParserStyleElement& e, const UnicodeString& name,
                           bool vertical) {
    // A missing value or one that is not text, such as a length, is reported as 0, which means
    // left or top.
    if (e.AtomCount() == 0 || !e.GetAtoms(0)->IsText()) {
      line(name, u"0");
      return;
    }
    const UnicodeString word = e.GetAtoms(0)->sValue;
    struct TWord {
      const char16_t* text;
      const char16_t* value;
    };
    static constexpr TWord kHorizontal[] = {
        {u"left", u"0"}, {u"center", u"1"}, {u"right", u"2"}, {u"justify", u"3"}, {u"justified", u"3"}};
    static constexpr TWord kVertical[] = {{u"top", u"0"}, {u"middle", u"1"}, {u"bottom", u"2"}};
    if (vertical) {
      for (const TWord& w : kVertical) {
        // The return ends the whole lambda, so a matched word gives exactly one line. A longer
        // word without a match gives no line at all.
        if (SameText(word, w.text)) return line(name, w.value);
      }
    } else {
      for (const TWord& w : kHorizontal) {
        if (SameText(word, w.text)) return line(name, w.value);
      }
    }
    if (word.size() == 1 && word[0] <= u'3') line(name, word);
  };
  // Only these four line styles mark a side, and bits are only added: a later "none" does not take
  // one back, unlike in SideStyle.
  auto sideBits = [&borders](const TZqCSSParserStyleElement& e, int32_t bits) {
    if (e.HasValue(u"solid") || e.HasValue(u"double") || e.HasValue(u"dashed") ||
        e.HasValue(u"dotted")) {
      borders |= bits;
    }
  };
  for (const auto& element : FElemements) {
    if (element->Typ != zqCSStyle) continue;
    const TZqCSSParserStyleElement& e = *element;
    // The first value in twips, 0 when there is none. It is worked out before the switch because
    // many of the cases use it.
    const int32_t twips = e.GetTwipValue(0, 0, zq_EmptyValue);
    switch (e.FCSSType) {
      case zqcss_font:
        for (const auto& atom : e.FAtoms) {
          if (atom->IsLength()) {
            // The dialog takes the size in points, so the twips are divided by 20: "12pt" is 240
            // and gives 12. Fractions are rounded here, while the font-size case below cuts them
            // off: 230 twips give 11 there.
            numberLine(u"Size", static_cast<int32_t>(Round(atom->AsTwips() / 20.0)));
          } else if (atom->Typ == zq_strValue) {
            line(u"Font", atom->sValue);
          }
        }
        break;
      case zqcss_font_family: line(u"Font", e.GetStringValue(UnicodeString())); break;
      case zqcss_font_size:
        numberLine(u"Size", e.GetTwipValue(0, 200, zq_EmptyValue) / 20);
        break;
      case zqcss_font_style:
        if (e.IsEqualTo(u"italic") || e.IsEqualTo(u"oblique")) line(u"Italic", u"1");
        break;
      case zqcss_font_weight:
        if (e.IsEqualTo(u"bold") || e.IsEqualTo(u"bolder")) line(u"Bold", u"1");
        break;
      case zqcss_line_height: numberLine(u"SpaceBetween", twips); break;
      case zqcss_text_align: alignLine(e, u"Align", false); break;
      case zqcss_text_decoration:
        if (e.IsEqualTo(u"underline")) line(u"Underline", u"1");
        if (e.IsEqualTo(u"line-through")) line(u"FontStrikeThrough", u"1");
        break;
      case zqcss_text_indent: numberLine(u"IndentFirst", twips); break;
      case zqcss_vertical_align: alignLine(e, u"VertAlign", true); break;
      case zqcss_background_color: line(u"Color", e.GetStringValue(u"white")); break;
      case zqcss_color: line(u"FontColor", e.GetStringValue(u"black")); break;
      case zqcss_border:
      case zqcss_border_style: sideBits(e, 15); break;
      case zqcss_border_left:
      case zqcss_border_left_style: sideBits(e, 1); break;
      case zqcss_border_top:
      case zqcss_border_top_style: sideBits(e, 2); break;
      case zqcss_border_right:
      case zqcss_border_right_style: sideBits(e, 4); break;
      case zqcss_border_bottom:
      case zqcss_border_bottom_style: sideBits(e, 8); break;
      case zqcss_border_width:
      case zqcss_border_left_width:
      case zqcss_border_top_width:
      case zqcss_border_right_width:
      case zqcss_border_bottom_width:
        // The dialog's border width is in pixels at 96 to the inch, with 1440 twips to the inch:
        // 30 twips give 2. Without a value no line is written.
        if (e.AtomCount() > 0) numberLine(u"BrdWidth", MulDiv(twips, 96, 1440));
        break;
      case zqcss_margin_top: numberLine(u"SpaceBefore", twips); break;
      case zqcss_margin_bottom: numberLine(u"SpaceAfter", twips); break;
      case zqcss_margin_left: numberLine(u"IndentLeft", twips); break;
      case zqcss_margin_right: numberLine(u"IndentRight", twips); break;
      case zqcss_margin: {
        const int32_t n = e.AtomCount();
        // Goes through the text form of the atom and not through a number, so a percentage keeps
        // its "%".
        auto text = [&e](int32_t i) { return e.GetAtoms(i)->StringValue(); };
        if (n == 1) {
          for (const char16_t* name : {u"SpaceBefore", u"SpaceAfter", u"IndentLeft", u"IndentRight"}) {
            line(name, text(0));
          }
        } else if (n == 2) {
          line(u"SpaceBefore", text(0));
          line(u"SpaceAfter", text(0));
          line(u"IndentLeft", text(1));
          line(u"IndentRight", text(1));
        } else if (n == 3) {
          line(u"SpaceBefore", text(0));
          line(u"IndentLeft", text(1));
          line(u"IndentRight", text(1));
          line(u"SpaceAfter", text(2));
        } else if (n >= 4) {
          // Four values run clockwise from the top, as in BoxShorthand, so the second one is the
          // right indent and the fourth the left. Further values are ignored.
          line(u"SpaceBefore", text(0));
          line(u"IndentRight", text(1));
          line(u"SpaceAfter", text(2));
          line(u"IndentLeft", text(3));
        }
        break;
      }
      default:
        break;
    }
  }
  // One line stands for all sides together: left and bottom give 1 + 8 = 9. With no side marked
  // the line is left out.
  if (borders != 0) numberLine(u"BrdLines", borders);
}

// ================================================================== hooks

int32_t ZqLoadCSSStyleSheet(bool Replace, TZqRTFProps* RTFProps, const UnicodeString& CssText) {
  if (RTFProps == nullptr || RTFProps->ParStyles() == nullptr) return 0;
  // The style class makes the parser create TZqCSSParserStyleZq rules; the static_cast in the loop
  // depends on it.
  TZqCSSParser parser(ZqCSSStyleClassOf<TZqCSSParserStyleZq>(), nullptr);
  parser.SetAsString(CssText);
  int32_t applied = 0;
  // Remembers the styles already emptied. When two rules name the same style, only the first one
  // clears it and the second adds to it; clearing again would lose what the first rule set.
  std::set<TZqTextStyle*> cleared;
  for (int32_t i = 0; i < parser.StyleCount(); ++i) {
    auto* rule = static_cast<TZqCSSParserStyleZq*>(parser.GetAStyle(i));
    // Comments between rules are held in the same list as the rules. They and rules without a name
    // are neither applied nor counted.
    if (rule->IsComment || rule->Name().empty()) continue;
    TZqTextStyle* style = RTFProps->ParStyles()->AddStyle(rule->Name(), ZqStyleUsedByAll);
    rule->SetReference(style);
    // Replacing gives a named style the rule's attributes alone; styles the
    // sheet does not name stay, since paragraphs still use them.
    if (Replace && style != nullptr && cleared.insert(style).second) style->AClear();
    rule->ApplyToPar(RTFProps, style, 0);
    ++applied;
  }
  return applied;
}

int32_t ZqApplyCSSToStyle(bool Clear, TZqTextStyle* TextStyle, const UnicodeString& CssText) {
  if (TextStyle == nullptr) return 0;
  // Clearing comes before parsing, so the style stays empty when the text turns out to hold no
  // usable rule and 0 is returned.
  if (Clear) TextStyle->AClear();
  TZqCSSParser parser(ZqCSSStyleClassOf<TZqCSSParserStyleZq>(), nullptr);
  // The text holds bare declarations, but the parser reads whole rules, so they are wrapped in a
  // rule with a placeholder name: "color:red" becomes "n{color:red}". The name is not used
  // afterwards.
  parser.SetAsString(u"n{" + CssText + u"}");
  // Text with braces of its own can close the wrapper early and yield more than one rule; then
  // nothing is applied.
  if (parser.StyleCount() != 1) return 0;
  auto* rule = static_cast<TZqCSSParserStyleZq*>(parser.GetAStyle(0));
  if (rule->IsComment) return 0;
  rule->ApplyToStyle(TextStyle);
  return rule->ElementCount();
}

namespace {
// Number of start-ups not yet matched by a shut-down; the hooks are installed while it is above 0.
int gCSSStarted = 0;
}

void ZqIOCSSStartup() {
  // Only the step from 0 to 1 installs the hooks; further calls just raise the count, and each
  // needs its own shut-down.
  if (gCSSStarted++ != 0) return;
  ZqCSSStyleSheetHook = ZqLoadCSSStyleSheet;
  ZqCSSTextStyleHook = ZqApplyCSSToStyle;
}

void ZqIOCSSShutdown() {
  // A shut-down without a start-up is ignored. Otherwise the count would fall below 0 and the next
  // start-up would not install the hooks.
  if (gCSSStarted == 0) return;
  // After two start-ups the first shut-down goes from 2 to 1 and keeps the hooks; the second
  // reaches 0 and removes them.
  if (--gCSSStarted != 0) return;
  ZqCSSStyleSheetHook = nullptr;
  ZqCSSTextStyleHook = nullptr;
}
