// The high-level editor's unit. For now it holds the attribute facade of
// the current selection: one set of properties through which toolbars,
// dialogs and programs read and change the formatting at the cursor. With
// a selection it reads the common value of the selected text and changes
// all of it; without one it reads what the next typed text and the cursor
// paragraph use and changes the writing attributes.
#pragma once

#include <cstdint>

#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"
#include "source/model/ZqCharAttrInterface.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEDefsTypes.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqTextStyle.h"

class TParagraph;
class TZqCustomRtfEdit;
class TZqRTFDataCursor;
class TZqRTFNumberingStyle;
class TZqSelectedTextAttrInterface;

// Vertical alignment of a cell's text (attribute VertAlignment).
enum TParVertAlign : uint8_t { paralVertTop, paralVertCenter, paralVertBottom };

// The lines of a border as the facade names them.
enum TZqBrdLine : uint8_t {
  brdLeft,
  brdTop,
  brdRight,
  brdBottom,
  brdInsideV,
  brdInsideH,
  brdDiagLB,
  brdDiagRB,
  brdBar
};

// The lines SetBorders switches on, with BlEnabled for "borders on".
using TBorderType = TOneBorderTypes;

class TZqSetModeControl : public TPersistent {
public:
  // The editor owns the facade; its cursor is taken on first use.
  explicit TZqSetModeControl(TZqCustomRtfEdit* RichText);
  TZqSetModeControl(const TZqSetModeControl&) = delete;
  TZqSetModeControl& operator=(const TZqSetModeControl&) = delete;

  TZqCustomRtfEdit* RichText() const { return FRichText; }
  TPersistent* GetOwner() const override;
  // The cursor of the editor's engine (nil without a document). The owner
  // gives it anew when it binds a document, nil when the document goes.
  TZqRTFDataCursor* Cursor();
  void SetCursor(TZqRTFDataCursor* Value) { FCursor = Value; }

  // The selection's interface when text is selected, else the writing
  // attributes (nil without a document).
  TZqSelectedTextAttrInterface* Chosen();
  bool Selected();

  // ------------------------------------------------------ generic access
  bool AGet(uint8_t code, int32_t& Value);
  int32_t AGetDefault(uint8_t code, int32_t Default);
  void ASet(uint8_t code, int32_t Value);
  void ADel(uint8_t code);
  void BeginUpdate();
  bool EndUpdate();
  void Assign(const TPersistent* Source) override;

  // ------------------------------------------------- paragraph properties
  int32_t IndentLeft() { return AGetDefault(ZqAT_IndentLeft, 0); }
  void SetIndentLeft(int32_t v) { ASet(ZqAT_IndentLeft, v); }
  int32_t IndentRight() { return AGetDefault(ZqAT_IndentRight, 0); }
  void SetIndentRight(int32_t v) { ASet(ZqAT_IndentRight, v); }
  int32_t IndentFirst() { return AGetDefault(ZqAT_IndentFirst, 0); }
  void SetIndentFirst(int32_t v) { ASet(ZqAT_IndentFirst, v); }
  int32_t SpaceBefore() { return AGetDefault(ZqAT_SpaceBefore, 0); }
  void SetSpaceBefore(int32_t v) { ASet(ZqAT_SpaceBefore, v); }
  int32_t SpaceAfter() { return AGetDefault(ZqAT_SpaceAfter, 0); }
  void SetSpaceAfter(int32_t v) { ASet(ZqAT_SpaceAfter, v); }
  // Percent; the two ways of line spacing exclude each other.
  int32_t LineHeight() { return AGetDefault(ZqAT_LineHeight, 0); }
  void SetLineHeight(int32_t v);
  int32_t SpaceBetween() { return AGetDefault(ZqAT_SpaceBetween, 0); }
  void SetSpaceBetween(int32_t v);
  TParAlign Alignment() { return static_cast<TParAlign>(AGetDefault(ZqAT_Alignment, 0)); }
  void SetAlignment(TParAlign v) { ASet(ZqAT_Alignment, v); }
  TParVertAlign VertAlignment() {
    return static_cast<TParVertAlign>(AGetDefault(ZqAT_VertAlignment, 0));
  }
  void SetVertAlignment(TParVertAlign v) { ASet(ZqAT_VertAlignment, v); }
  int32_t ParId() { return AGetDefault(ZqAT_ParID, 0); }
  void SetParId(int32_t v) { ASet(ZqAT_ParID, v); }
  bool ParProtect() { return AGetDefault(ZqAT_ParProtected, 0) != 0; }
  void SetParProtect(bool v) { ASet(ZqAT_ParProtected, v ? 1 : 0); }
  bool ParKeep() { return AGetDefault(ZqAT_ParKeep, 0) != 0; }
  void SetParKeep(bool v) { ASet(ZqAT_ParKeep, v ? 1 : 0); }
  bool ParKeepNext() { return AGetDefault(ZqAT_ParKeepN, 0) != 0; }
  void SetParKeepNext(bool v) { ASet(ZqAT_ParKeepN, v ? 1 : 0); }
  bool OutlineBreak() { return AGetDefault(ZqAT_ParOutlineBreak, 0) != 0; }
  void SetOutlineBreak(bool v) { ASet(ZqAT_ParOutlineBreak, v ? 1 : 0); }
  // Percent; 0 and 100 (and beyond) take the shading away.
  int32_t ParShading() { return AGetDefault(ZqAT_ShadingValue, 0); }
  void SetParShading(int32_t v);
  // Palette index; 0 or less takes the colour away.
  int32_t ParColor();
  void SetParColor(int32_t v);
  UnicodeString CellName() { return StringProp(ZqAT_PAR_NAME); }
  void SetCellName(const UnicodeString& v) { SetStringProp(ZqAT_PAR_NAME, v); }
  UnicodeString CellCommand() { return StringProp(ZqAT_PAR_COMMAND); }
  void SetCellCommand(const UnicodeString& v) { SetStringProp(ZqAT_PAR_COMMAND, v); }
  int32_t CellFormat() { return AGetDefault(ZqAT_PAR_FORMAT, 0); }
  void SetCellFormat(int32_t v) { ASet(ZqAT_PAR_FORMAT, v); }
  // The paragraph style by name.
  UnicodeString StyleName();
  void SetStyleName(const UnicodeString& v);

  // ------------------------------------------------ paragraph operations
  void HidePar(bool Status);
  void SetNoWordWrapInPar(bool Status);
  // One undo step; then the whole text is laid out again.
  void ClearAttr(bool ParAttr, bool CharAttr);
  // Every paragraph of the cursor's text (of that style only when StyleNr
  // is 0 or more) loses its own attributes.
  void ClearAttributes(int32_t StyleNr);
  TParagraph* CurrentTable();
  UnicodeString TableName();
  void SetTableName(const UnicodeString& v);
  // -1000 leaves a side alone.
  void SetTableLeftRight(int32_t tbLeft, int32_t tbRight);
  bool GetTableLeftRight(int32_t& tbLeft, int32_t& tbRight);

  // ------------------------------------------------------------ tab stops
  int32_t TabCount();
  int32_t GetTabPosition(int32_t i);
  TTabKind GetTabKind(int32_t i);
  TTabFill GetTabFill(int32_t i);
  // The fill colour is always the current text colour.
  void AddTab(int32_t pos, TTabKind Kind, TTabFill Fill, int32_t ColorNr = 0);
  void DeleteTab(int32_t pos);
  void ClearAllTabs();

  // ------------------------------------------------------------ numbering
  int32_t NumberStyle() { return AGetDefault(ZqAT_NumberStyle, 0); }
  void SetNumberStyle(int32_t v);
  int32_t OutlineLevel() { return AGetDefault(ZqAT_NumberLevel, 0); }
  void SetOutlineLevel(int32_t v);
  int32_t NumberStart();
  void SetNumberStart(int32_t v);
  TZqRTFNumberingStyle* ExNumberStyle();
  void SetExNumberStyle(TZqRTFNumberingStyle* N);
  TZqNumberStyle OutlineStyle();
  void SetOutlineStyle(TZqNumberStyle v);
  TZqRTFNumberingStyle* GetOutlineStyles(int32_t index);
  TZqRTFNumberingStyle* GetNumberStyle(int32_t nr);
  int32_t AddNumberStyle(TZqNumberStyle Style, const UnicodeString& TextB,
                         const UnicodeString& TextA, const UnicodeString& BulletFont,
                         int32_t Indent);
  int32_t SetNumberStyle(const UnicodeString& TextB, const UnicodeString& TextA,
                         const UnicodeString& BulletFont, TZqNumberStyle Style, int32_t indent);
  bool OutlineMode() { return AGetDefault(ZqAT_ParIsOutline, 0) != 0; }
  void SetOutlineMode(bool v);
  void IncOutlineLevel();
  void DecOutlineLevel();
  void AutoIndentFirst(int32_t defaultvalue);
  void IncIndent();
  void DecIndent();

  // ------------------------------------------------ character properties
  TOneWrtStyles Style();
  void SetStyle(const TOneWrtStyles& v);
  int32_t Color();
  void SetColor(int32_t v);
  int32_t BKColor();
  // 0 means no background.
  void SetBKColor(int32_t v);
  int32_t UnderlineMode();
  void SetUnderlineMode(int32_t v);
  int32_t FontNr();
  void SetFontNr(int32_t v);
  UnicodeString FontName();
  void SetFontName(const UnicodeString& v);
  // Points; 0 for a selection of mixed sizes.
  float Size();
  void SetSize(float v);
  int32_t CharSet();
  void SetCharSet(int32_t v);
  // The colours of codes 8 and 9 as Color and BKColor read them, other
  // codes from the chosen interface; -1 when nothing is found.
  int32_t GetColorEx(uint8_t code);
  void AddStyle(const TOneWrtStyles& x);
  void DeleteStyle(const TOneWrtStyles& x);
  void TextStyle(const TOneWrtStyles& x, bool AddStyle);
  void ToggleStyle(TOneWrtStyle afs);
  void SetFontStyle(const TFontStyles& x);
  void SetFontCharset(const UnicodeString& fontname, int32_t charset);
  void IncSize(float n);
  void DecSize(float n);
  TColor NrToColor(int32_t x);
  // 0 for no colour; raises "All colors in palette in use" when the colour
  // should be added and no palette number is left for it.
  int32_t ColorToNr(TColor x, bool add);

  // -------------------------------------------------------------- borders
  bool GetLineVisible(TZqBrdLine line);
  void SetLineVisible(TZqBrdLine line, bool x);
  int32_t GetLineColor(TZqBrdLine line);
  void SetLineColor(TZqBrdLine line, int32_t x);
  int32_t GetLineWidth(TZqBrdLine line);
  void SetLineWidth(TZqBrdLine line, int32_t x);
  void SetBorders(const TBorderType& LineSelection, int32_t ZQBRD_mode, int32_t ThicknessTW,
                  int32_t LeftColor, int32_t RightColor, int32_t TopColor, int32_t BottomColor,
                  int32_t AllPadding, bool DeleteDefaultSettings);
  void SetCellBorders(TThreeState left, TThreeState top, TThreeState right, TThreeState bottom,
                      TThreeState inner);

  // The largest palette number a colour attribute can hold.
  static constexpr int32_t kMaxColorNr = 65534;

private:
  // The cursor paragraph (nil without one).
  TParagraph* CursorPar();
  // Writing without a selection needs a body.
  bool CanWrite();
  UnicodeString StringProp(int32_t code);
  void SetStringProp(int32_t code, const UnicodeString& v);
  // Color and BKColor: the index of a character colour code, or false.
  bool CharColorNr(int32_t code, int32_t& nr, bool negativeIsMissing);
  void SetCellBordersOfCells(TThreeState left, TThreeState top, TThreeState right,
                             TThreeState bottom, TThreeState inner);
  void SetCellBordersOfParagraphs(TThreeState left, TThreeState top, TThreeState right,
                                  TThreeState bottom);

  TZqCustomRtfEdit* FRichText;
  TZqRTFDataCursor* FCursor = nullptr;
};
