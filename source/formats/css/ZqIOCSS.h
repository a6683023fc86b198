// CSS: style sheet text as rules, declarations and typed value atoms, and
// back to text (ZqIOCSS.cpp); the rule class that maps rules onto text
// attributes and style dialog values, and the two CSS readers of the
// document model (ZqIOCSSAttr.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/colors.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

class TStrings;
class TZqCustomTextReader;
class TZqRTFProps;
class TZqTextStyle;
struct TZqCharAttr;

enum TZqCSSParserItemType : uint8_t { zqCSStyle, zqCommentA, zqCommentB };

enum TZqCSSParserAtomType : uint8_t {
  zq_EmptyValue,
  zq_ptValue,
  zq_pxValue,
  zq_inValue,
  zq_mmValue,
  zq_cmValue,
  zq_PHValue,
  zq_IValue,
  zq_FValue,
  zq_nameValue,
  zq_strValue,
  zq_urlValue
};

// The known properties, in the order of ZqCSSNameTexts.
enum TZqCSSName : uint8_t {
  zqcss_custom_defined,
  zqcss_direction, zqcss_font, zqcss_font_family, zqcss_font_size, zqcss_font_style,
  zqcss_font_variant, zqcss_font_weight, zqcss_ime_mode, zqcss_layout_grid,
  zqcss_layout_grid_char, zqcss_layout_grid_line, zqcss_layout_grid_mode,
  zqcss_layout_grid_type, zqcss_letter_spacing, zqcss_line_break, zqcss_line_height,
  zqcss_min_height, zqcss_ruby_align, zqcss_ruby_overhang, zqcss_ruby_position,
  zqcss_text_align, zqcss_text_autospace, zqcss_text_decoration, zqcss_text_indent,
  zqcss_text_justify, zqcss_text_kashida_space, zqcss_text_overflow, zqcss_text_transform,
  zqcss_text_underline_position, zqcss_unicode_bidi, zqcss_vertical_align, zqcss_white_space,
  zqcss_word_break, zqcss_word_spacing, zqcss_word_wrap, zqcss_writing_mode, zqcss_background,
  zqcss_background_attachment, zqcss_background_color, zqcss_background_image,
  zqcss_background_position, zqcss_background_position_x, zqcss_background_position_y,
  zqcss_background_repeat, zqcss_color, zqcss_border, zqcss_border_bottom,
  zqcss_border_bottom_color, zqcss_border_bottom_style, zqcss_border_bottom_width,
  zqcss_border_collapse, zqcss_border_color, zqcss_border_left, zqcss_border_left_color,
  zqcss_border_left_style, zqcss_border_left_width, zqcss_border_right,
  zqcss_border_right_color, zqcss_border_right_style, zqcss_border_right_width,
  zqcss_border_style, zqcss_border_top, zqcss_border_top_color, zqcss_border_top_style,
  zqcss_border_top_width, zqcss_border_width, zqcss_clear, zqcss_float, zqcss_layout_flow,
  zqcss_margin, zqcss_margin_bottom, zqcss_margin_left, zqcss_margin_right, zqcss_margin_top,
  zqcss_padding, zqcss_padding_bottom, zqcss_padding_left, zqcss_padding_right,
  zqcss_padding_top, zqcss_scrollbar_3dlight_color, zqcss_scrollbar_arrow_color,
  zqcss_scrollbar_base_color, zqcss_scrollbar_darkshadow_color, zqcss_scrollbar_face_color,
  zqcss_scrollbar_highlight_color, zqcss_scrollbar_shadow_color, zqcss_table_layout, zqcss_zoom,
  zqcss_list_style, zqcss_list_style_image, zqcss_list_style_position, zqcss_list_style_type,
  zqcss_clip, zqcss_height, zqcss_left, zqcss_overflow, zqcss_overflow_x, zqcss_overflow_y,
  zqcss_position, zqcss_right, zqcss_top, zqcss_visibility, zqcss_width, zqcss_z_index,
  zqcss_pageBreakAfter, zqcss_pageBreakBefore, zqcss_tabstop, zqcss_tabstop_left,
  zqcss_tabstop_right, zqcss_tabstop_center, zqcss_tabstop_decimal, zqcss_pageRotate,
  zqcss_style_next, zqcss_style_parent
};
inline constexpr int ZqCSSNameCount = 115;
// The property names, shared by lookup and output; entry 0 never matches.
extern const char16_t* const ZqCSSNameTexts[ZqCSSNameCount];

// "No colour" of AsColor and the colour getters.
inline constexpr TColor ZqCSSNoColor = static_cast<TColor>(0x1FFFFFFF);

// One value atom of a declaration.
class TZqCSSParserAtom : public TObject {
public:
  TZqCSSParserAtom() = default;
  void ClearValue();
  // Reads one atom from text.
  void SetAsString(const UnicodeString& text);
  // The atom as CSS text; numbers always with "." as decimal separator.
  UnicodeString AsString() const;
  // Lengths as twips, percentages with "%", numbers, texts, url().
  UnicodeString StringValue() const;
  int32_t AsTwips() const { return AsTwipsPreferred(zq_EmptyValue); }
  // A number without unit counts as points when zq_ptValue is preferred,
  // else as inches. Raises ERangeError past 32 bits.
  int32_t AsTwipsPreferred(TZqCSSParserAtomType preferred) const;
  // Raises "Wrong value type n" for texts, urls, empty atoms and lengths
  // other than pt and px and in.
  int32_t AsInteger() const;
  // 0x00BBGGRR, or ZqCSSNoColor.
  TColor AsColor() const;
  bool IsLength() const { return Typ >= zq_ptValue && Typ <= zq_cmValue; }
  bool IsText() const { return Typ == zq_nameValue || Typ == zq_strValue; }
  bool Deleted() const { return FDeleted; }
  void SetDeleted(bool value) { FDeleted = value; }

  bool FDeleted = false;
  TZqCSSParserAtomType Typ = zq_EmptyValue;
  double fValue = 0;
  UnicodeString sValue;
  UnicodeString sName;
};

// One declaration, or one comment between declarations.
class TZqCSSParserStyleElement : public TObject {
public:
  explicit TZqCSSParserStyleElement(TZqCSSParserItemType aTyp) : Typ(aTyp) {}
  void ClearAtoms();
  // The property text of a known property, else the name as read.
  UnicodeString Name() const;
  // Looks the name up among the known properties ("font.size" counts as
  // "font-size"); another name is kept as written.
  void SetName(const UnicodeString& name);
  TZqCSSName CSSType() const { return FCSSType; }
  void SetAsString(const UnicodeString& text);
  // A comment as CSS comment; a declaration as name ":" and each atom
  // followed by a blank.
  UnicodeString AsString() const;
  // The atoms joined by "," (no blanks), after name ":" when asked.
  UnicodeString GetValueList(bool withName) const;
  int32_t AtomCount() const { return static_cast<int32_t>(FAtoms.size()); }
  TZqCSSParserAtom* GetAtoms(int32_t index) const;
  TZqCSSParserAtom* Atoms(int32_t index) const { return GetAtoms(index); }
  UnicodeString GetStringValue(const UnicodeString& defaultValue) const;
  int32_t GetTwipValue(int32_t atomnr, int32_t defaultValue,
                       TZqCSSParserAtomType preferred) const;
  TColor GetColorValue(TColor defaultValue) const;
  bool IsEqualTo(const UnicodeString& value) const;
  bool HasValue(const UnicodeString& value) const;
  const UnicodeString& CommentText() const { return FCommentText; }
  bool Deleted() const { return FDeleted; }
  void SetDeleted(bool value) { FDeleted = value; }

  TZqCSSParserItemType Typ;
  UnicodeString FCommentText;
  UnicodeString FName;
  TZqCSSName FCSSType = zqcss_custom_defined;
  bool FDeleted = false;
  std::vector<std::unique_ptr<TZqCSSParserAtom>> FAtoms;
};

// One rule, or one comment between rules.
class TZqCSSParserStyle : public TObject {
public:
  explicit TZqCSSParserStyle(TZqCustomTextReader* aReader) : FReader(aReader) {}
  ~TZqCSSParserStyle() override;

  // Reads a declarations text (what stands between the braces).
  void SetAsString(const UnicodeString& text);
  // The rule as CSS text.
  UnicodeString AsString();
  int32_t ElementCount() const { return static_cast<int32_t>(FElemements.size()); }
  TZqCSSParserStyleElement* GetElements(int32_t index) const;
  TZqCSSParserStyleElement* Elements(int32_t index) const { return GetElements(index); }
  // The first element of that name, appended when missing.
  TZqCSSParserStyleElement* GetElement(const UnicodeString& name);
  // The first element of that property; appended when missing and add is
  // set, else nil.
  TZqCSSParserStyleElement* GetProperty(TZqCSSName propType, bool add);
  void DeleteElement(const UnicodeString& name);
  void Delete(int32_t index);
  void ClearElements();
  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& name) { FName = name; }
  bool Deleted() const { return FDeleted; }
  void SetDeleted(bool value) { FDeleted = value; }
  TObject* Reference() const { return FReference; }
  void SetReference(TObject* reference) { FReference = reference; }
  TZqCustomTextReader* Reader() const { return FReader; }

  virtual void BeforeWrite() {}
  virtual void AfterRead() {}

  UnicodeString Text;
  bool IsComment = false;
  UnicodeString FName;
  UnicodeString aNameSpace;
  UnicodeString aClass;
  UnicodeString aName;
  UnicodeString aID;
  std::vector<std::unique_ptr<TZqCSSParserStyleElement>> FElemements;
  bool FDeleted = false;
  bool AllOK = true;
  TObject* FReference = nullptr;
  TZqCustomTextReader* FReader;
};

// The class of the rules a parser makes.
using TZqCSSParserStyleClass = std::unique_ptr<TZqCSSParserStyle> (*)(TZqCustomTextReader* reader);
template <class T>
TZqCSSParserStyleClass ZqCSSStyleClassOf() {
  return [](TZqCustomTextReader* reader) -> std::unique_ptr<TZqCSSParserStyle> {
    return std::make_unique<T>(reader);
  };
}

// One style sheet.
class TZqCSSParser : public TObject {
public:
  TZqCSSParser(TZqCSSParserStyleClass styleClass, TZqCustomTextReader* aReader);
  ~TZqCSSParser() override;
  void Clear();
  // Parses a whole style sheet in place of the rules held.
  void SetAsString(const UnicodeString& text);
  // Every rule followed by CR LF.
  UnicodeString AsString();
  int32_t StyleCount() const { return static_cast<int32_t>(FStyles.size()); }
  TZqCSSParserStyle* GetAStyle(int32_t index) const;
  TZqCSSParserStyle* Style(int32_t index) const { return GetAStyle(index); }
  // The rule of these selector parts (case ignored), appended when missing.
  TZqCSSParserStyle* GetStyle(const UnicodeString& aNameSpace, const UnicodeString& aClass,
                              const UnicodeString& aID, const UnicodeString& aName);

  std::vector<std::unique_ptr<TZqCSSParserStyle>> FStyles;
  TZqCSSParserStyleClass FStyleClass;
  TZqCustomTextReader* FReader;
};

// A rule that knows the text attributes.
class TZqCSSParserStyleZq : public TZqCSSParserStyle {
public:
  using TZqCSSParserStyle::TZqCSSParserStyle;
  void BeforeWrite() override {}
  void AfterRead() override {}

  // Applies every element to a paragraph, paragraph style or character
  // style; answers the number of elements.
  int32_t ApplyToPar(TZqRTFProps* RTFProps, TZqTextStyle* par, int32_t NumLevel);
  int32_t ApplyToStyle(TZqTextStyle* TextStyle);
  // Applies the character properties to an attribute record.
  int32_t ApplyToAttr(TZqRTFProps* RTFProps, TZqCharAttr& CharAttr);
  // Appends the "name=value" lines of the paragraph style dialog.
  void GetZqValues(TStrings& FValues);

  bool IsCharStyle = false;
};

// The value names of the paragraph style dialog.
inline constexpr int ZqCSSDialogValueCount = 29;
extern const char16_t* const ZqCSSDialogValueNames[ZqCSSDialogValueCount];

// The two CSS readers of the document model.
int32_t ZqLoadCSSStyleSheet(bool Replace, TZqRTFProps* RTFProps, const UnicodeString& CssText);
int32_t ZqApplyCSSToStyle(bool Clear, TZqTextStyle* TextStyle, const UnicodeString& CssText);

// Installs both readers once; shut-down removes them.
void ZqIOCSSStartup();
void ZqIOCSSShutdown();
