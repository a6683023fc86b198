// The attribute store: every paragraph, style and scratch record keeps its
// formatting as a list of 32-bit cells, the attribute code in the high byte
// and a signed 24-bit value below, plus a base style, a name, state flags,
// tab stops and two redirections (source template and parent callback).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"
#include "source/model/ZqCellList.h"
#include "source/model/ZqRTEDefsTypes.h"

class TStrings;
class TZqCustomHTMLTag;
class TZqCustomTextReader;
class TZqObject;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;
class TZqRTFNumberingStyle;
class TZqRTFProps;
class TZqRTFStyleElement;
class TZqTextStyle;
struct TZqCharAttr;

// Flags of a store, in bit order.
enum TZqTextStyleProp : uint8_t {
  zqstyDontFree,        // owned by another object; copies clear it
  zqstyDontChangeName,  // renaming raises
  zqstyTabsIgnore,
  zqstyNeedAUpdate,  // the border hash must be recomputed
  zqstyTBLfirstrow,  // the twelve cell roles of table templates
  zqstyTBLlastrow,
  zqstyTBLfirstcol,
  zqstyTBLlastcol,
  zqstyTBLbandhorzodd,
  zqstyTBLbandhorzeven,
  zqstyTBLbandvertodd,
  zqstyTBLbandverteven,
  zqstyTBLnwcell,
  zqstyTBLnecell,
  zqstyTBLswcell,
  zqstyTBLsecell,
  zqstyIgnoreTemplate  // never redirect to the source template
};
using TZqTextStyleProps = TSet<TZqTextStyleProp, zqstyIgnoreTemplate>;

// State flags; the store itself reacts only to zqstystateProtectTabs.
enum TParOneParState : uint8_t {
  zqstystateProtectTabs,  // Clear and Assign leave the tab stops alone
  zqstystateMarked,
  zqstystateDebugLock,
  zqstLevelBegin,
  zqstLevelEnd,
  zqstParIsBand,
  zqstParError,
  zqstParWarning,
  zqstHidden,
  zqstHidden2,
  zqstUserState1,
  zqstUserState2,
  zqstUserState3,
  zqstUserState4,
  zqstAdjustBoxWidth,
  zqstCellAutoWidth,
  zqstIgnoreAlign,
  zqstHasArabicText,
  zqstBordersIncludeIndentRight,
  zqstRowMergeLast,
  zqstTableHasHeaderOrFooter,
  zqstLoadedFromHTML,
  zqstStartingComment
};
using TParOneParStates = TSet<TParOneParState, zqstStartingComment>;

// Character style bits: bit k of codes 6 (which bits are decided) and 7
// (which of them are on) is member k.
enum TOneWrtStyle : uint8_t {
  afsBold,
  afsItalic,
  afsUnderline,
  afsStrikeOut,
  afsSuper,
  afsSub,
  afsHidden,
  afsUppercaseStyle,
  afsSmallCaps,
  afsLowercaseStyle,
  afsNoProof,
  afsDoubleStrikeOut,
  afsButton,
  afsProtected,
  afsUserdefined
};
constexpr int32_t ZqStyleBit(TOneWrtStyle s) { return int32_t{1} << s; }

// Tab stop kinds and fills.
enum TTabKind : uint8_t { tkLeft, tkRight, tkCenter, tkDecimal, tkBarTab };
enum TTabFill : uint8_t {
  tkNoFill,
  tkDots,
  tkMDots,
  tkHyphen,
  tkUnderline,
  tkTHyphen,
  tkEqualSig,
  tkArrow
};

// The lines of a border, in the order of the per-line arrays of TBorder;
// BLBox stands for all lines at once, BlEnabled marks a border that is on.
enum TOneBorderType : uint8_t {
  BlLeft,
  BlTop,
  BlRight,
  BLBottom,
  BlInsideV,
  BlInsideH,
  BlDiagLB,
  BlDiagRB,
  BLBar,
  BLBox,
  BlEnabled,
  BlFinish
};
using TOneBorderTypes = TSet<TOneBorderType, BlFinish>;
constexpr int ZqBorderLineCount = 9;

// The border attributes of a store as one record; colours are palette
// indexes.
struct TBorder {
  TOneBorderTypes LineType;
  int32_t BorderType[ZqBorderLineCount] = {};
  int32_t BorderColor[ZqBorderLineCount] = {};
  int32_t BorderWidth[ZqBorderLineCount] = {};
  bool UseAllBorder = false;
  int32_t AllBorderType = 0;
  int32_t AllBorderColor = 0;
  int32_t AllBorderWidth = 0;
  bool ComesFromStyle = false;
};

// One queued attribute operation. Codes are taken from the low byte of
// the field that names them.
enum TZqTextStyleApplyRecOp : uint8_t {
  zqStyleAClear,
  zqStyleASetBaseStyle,
  zqStyleASet,
  zqStyleADel,
  zqStyleAAdd,
  zqStyleASub,
  zqStyleAInc,
  zqCharAClear,
  zqCharASet,
  zqCharAAdd,
  zqCharASub,
  zqCharADel,
  zqCharAMask,
  zqCharAIncrement,
  zqAddCAFS,
  zqDelCAFS,
  zqClearCharAttrOverride,
  zqTabClear,
  zqTabSet,
  zqTabMove,
  zqTabDel,
  zqSetStyle,
  zqSetNumberIndent,
  zqIncIndent,
  zqAutoIndent,
  zqClearParAttr,
  zqClearCharAttr,
  zqClearParAttrOverride,
  zqParSetZQCSS
};

struct TZqTextStyleApplyRec {
  int32_t AValue = 0;
  uint32_t BValue = 0;
  int32_t CValue = 0;
  TZqTextStyleApplyRecOp Op = zqStyleAClear;
};

// What the INI form of a store holds.
enum TZqStyleAsIniOption : uint8_t {
  zqINI_Names,
  zqINI_CharAttr,
  zqINI_ParAttr,
  zqINI_Borders,
  zqINI_ParSpecial,
  zqINI_Tabstops,
  zqINI_IsDefaultStyle,
  zqINI_GetNumberDescription,
  zqINI_KeepExisting
};
using TZqStyleAsIniOptions = TSet<TZqStyleAsIniOption, zqINI_KeepExisting>;

// Lets the owner name, per code, a store whose value takes precedence.
using TZqTextStyleGetParentEvent =
    std::function<void(TZqTextStyle* sender, int32_t code, TZqTextStyle*& parentStyle)>;

// One flag per attribute code: whether a store with a source template reads
// and writes the code on the template. Filled at start-up of the document
// model.
extern bool ZqTemplateRedirectCodes[256];

// Style strings hold their texts in UTF-8 (the system code page when off).
extern bool ZqStyleStringUTF8;
// A style string's bytes as text, and back.
UnicodeString ZqStyleStringToText(std::string_view bytes);
AnsiString ZqTextToStyleString(std::u16string_view text);

// The CSS reader of a store, installed by the CSS unit: applies the
// declarations of text (no selector, no braces), after clearing the store
// when replace is set; answers the number of properties applied.
using TZqCSSTextStyleHook =
    std::function<int32_t(bool replace, TZqTextStyle* store, const UnicodeString& text)>;
extern TZqCSSTextStyleHook ZqCSSTextStyleHook;

class TZqTextStyle : public TObject {
public:
  explicit TZqTextStyle(TZqRTFProps* props);
  ~TZqTextStyle() override;
  TZqTextStyle(const TZqTextStyle&) = delete;
  TZqTextStyle& operator=(const TZqTextStyle&) = delete;

  // ------------------------------------------------ virtual operations
  // The character codes as an interned attribute record, and back.
  virtual uint32_t CharAttrIndex();
  virtual void SetCharAttrIndex(uint32_t index);
  // Deletes all cells, and the tab stops unless they are protected.
  virtual void Clear();
  // Deletes codes 1-16, or 1-59 with clearParAttrToo.
  virtual void ClearCharAttributes(bool clearParAttrToo = false);
  virtual void Refresh();
  // Recomputes the border hash.
  virtual void AUpdateProps();
  virtual void ANeedUpdateProps();
  virtual TZqTextStyle* GetNumberStyleEx(int32_t& numlevel, bool& skipNumber,
                                         TZqRTFNumberingStyle*& ele);
  virtual bool AGetInherited(int32_t code, int32_t& value);
  virtual bool AGetAllInheritedFlags(int32_t code, int32_t& value);
  virtual void ADeleteEqualSettings(const TZqTextStyle* style);
  virtual bool AGetParKeep(bool n);
  virtual void SetStyle(int32_t parStyleNr, bool clearParStyles, bool clearCharStyles);
  virtual void SetStyle(TZqRTFStyleElement* element, bool clearParStyles, bool clearCharStyles);
  virtual void SetStyle(const UnicodeString& styleName, bool clearParStyles, bool clearCharStyles);
  virtual void ASetNeutral(int32_t code, int32_t value);
  virtual int32_t TextAreaWidth();

  // -------------------------------------------------- binding, copying
  TZqRTFProps* RTFProps() const { return FRTFProps; }
  // Clears the store, then binds it to other properties.
  void SetRTFProps(TZqRTFProps* props);
  TZqRTFDataBlock* RTFDataBlock() const { return FRTFDataBlock; }
  void SetRTFDataBlock(TZqRTFDataBlock* block) { FRTFDataBlock = block; }
  // A free-standing store with the same cells, tab stops and flags.
  std::unique_ptr<TZqTextStyle> CreateStyleCopy() const;
  // Copies the cells and tab stops of another store; between stores of
  // different properties fonts, colours and texts are translated by value.
  void Assign(const TZqTextStyle* source);
  void AClear();
  void AClearCharAttr();

  // ------------------------------------------------------------ reading
  bool AGet(int32_t code, int32_t& value);
  int32_t AGetDef(int32_t code, int32_t defaultValue);
  bool AHasAttrib(int32_t code);
  bool AGetInheritedSave(int32_t code, int32_t& value, int32_t& maxDepth);
  int32_t AGetDefInherited(int32_t code, int32_t defaultValue);
  int32_t AGetDefOrStyle(int32_t code, int32_t defaultValue);
  TThreeState AGetFlag(int32_t code, int32_t mask);
  TThreeState AGetFlagInherited(int32_t code, int32_t mask);
  int32_t _AGetZqAT_Count() const { return FParAttrVal.Count(); }
  bool _AGetZqAT_GetValue(int32_t index, int32_t& code, int32_t& value) const;
  // Same cells, in any order.
  bool AIsEqual(const TZqTextStyle* style) const;

  // ------------------------------------------------------------ writing
  // Answers 0 for a new code or an unchanged value, else the previous
  // 24-bit value (not sign-extended).
  int32_t ASet(int32_t code, int32_t value);
  void ADel(int32_t code);
  void ADelAllIn(std::span<const int32_t> codes);
  void ADelAllIn(std::initializer_list<int32_t> codes) {
    ADelAllIn(std::span<const int32_t>(codes.begin(), codes.size()));
  }
  void ADelAllFromTo(int32_t fromCode, int32_t toCode);
  void ASetAdd(int32_t code, int32_t bits);
  void ASetDel(int32_t code, int32_t bits);
  void AInc(int32_t code, int32_t offset, int32_t minValue);
  void ASetFlag(int32_t code, int32_t mask, TThreeState value);
  void ACopy(const TZqTextStyle* source, int32_t fromDef, int32_t toDef);
  void AMerge(const TZqTextStyle* source, bool overwrite, int32_t fromCode = 0,
              int32_t toCode = 255);
  void ADelAllDefinedIn(const TZqTextStyle* source);
  void ADeleteDifferentSettings(const TZqTextStyle* style);
  void ASetUndefinedParSettingsToNull(const TZqTextStyle* style, int32_t fromCode, int32_t toCode);
  void ADelAttr(bool parAttr, bool charAttr, bool borderAttr);
  void AIgnoreTemplateProp();

  // --------------------------------------------------- character styles
  void ASetCharStyle(TThreeState flag, int32_t bits);
  void ASetCharStyle(bool flag, int32_t bits) { ASetCharStyle(flag ? tsTRUE : tsFALSE, bits); }
  void ASetAddCharStyle(int32_t bits) { ASetCharStyle(tsTRUE, bits); }
  void ASetDelCharStyle(int32_t bits) { ASetCharStyle(tsFALSE, bits); }
  TThreeState AGetCharStyle(int32_t bits);
  bool AGetStylesEx(int32_t& stylesOn, int32_t& stylesMask);
  // The character codes as a record (codes 6 and 7 by the style-bit rule);
  // true when anything was stored.
  bool AGetCharProps(TZqCharAttr& props, bool useInherited, bool overwrite);
  // The character attributes the store shows: its base styles from the
  // most general, then its own codes.
  bool AGetStyleCharAttr(TZqCharAttr& baseCA, bool useInherited, bool clearBaseCA);

  // ------------------------------------------- colours, fonts and texts
  void ASetColor(int32_t code, TColor color);
  TColor AGetColor(int32_t code);
  void ASetColorString(int32_t code, std::string_view text);
  UnicodeString AGetFontName();
  void ASetFontName(const UnicodeString& name);
  int32_t AStringToNumber(const UnicodeString& text) const;
  UnicodeString ANumberToString(int32_t number) const;
  AnsiString ANumberToAnsiString(int32_t number) const;
  void ASetStringProp(int32_t code, const UnicodeString& text);
  bool AGetStringProp(int32_t code, UnicodeString& text);
  UnicodeString AGetDefStringProp(int32_t code, const UnicodeString& defaultText);
  UnicodeString ZqATName();
  void SetZqATName(const UnicodeString& name);
  UnicodeString ZqATCaption();
  void SetZqATCaption(const UnicodeString& caption);
  bool ASetFromHTMLTag(int32_t code, const TZqCustomHTMLTag* tag, const UnicodeString& paramName);

  // ------------------------------------------------ base style and name
  int32_t BaseStyleNr() const { return FStyle; }
  void ASetBaseStyle(int32_t number);
  TZqTextStyle* ABaseStyle();
  void SetABaseStyle(const TZqTextStyle* style);
  TZqRTFStyleElement* ABaseStyleElement() const;
  UnicodeString ABaseStyleName();
  void SetABaseStyleName(const UnicodeString& name);
  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& name);
  UnicodeString NameFirstPart() const;

  // ---------------------------------------------------------- numbering
  int32_t NumberingLevel();
  void SetNumberingLevel(int32_t level);
  TZqTextStyle* GetNumberStyle(int32_t& numlevel, bool& skipNumber);
  TZqRTFNumberingStyle* GetNumberStyleEle();
  bool IsNumbered();

  // ----------------------------------------------------------- tab stops
  // The cell of a stop: kind | fill << 3 | colour << 6 | (position + 14400) << 14.
  bool TabstopSet(int32_t position, uint32_t flags);
  bool TabstopAdd(int32_t position, TTabKind kind, TTabFill fill, int32_t colorIndex);
  void TabstopClear();
  int32_t TabstopFind(int32_t position) const;
  void TabstopGet(int32_t index, int32_t& position, TTabKind& kind, TTabFill& fill,
                  int32_t& colorIndex) const;
  int32_t TabstopCount() const;
  void TabstopAssign(const TZqTextStyle* source);
  // A right stop at the far right (61439) with that fill.
  bool TabstopAddRightMost(TTabFill fill);
  bool TabstopDelete(int32_t position);
  void TabstopMove(int32_t oldPosition, int32_t newPosition);
  int32_t TabStopSort();
  bool TabstopEqual(const TZqTextStyle* style) const;
  int32_t TabstopGetFirstPos();
  // The next stop after afterVal (below untilVal), a right stop beyond
  // untilVal snapped to it, or the next point of the default grid (result
  // 10000); -1 without grid.
  int32_t TabstopGetNext(int32_t afterVal, int32_t untilVal, int32_t& value, TTabKind& kind,
                         int32_t defaultTabstopValue);
  // The nearest stop before beforeVal, or a nearer point of the default grid
  // (result 10000); -1 when there is none.
  int32_t TabstopGetPrev(int32_t beforeVal, int32_t& value, TTabKind& kind,
                         int32_t defaultTabstopValue);

  // ------------------------------------------------------------- borders
  void ASetBorderFlags(int32_t flags);
  // Type, width and colour of one line (0-8): the store's own when its
  // flags hold the line, else the base style's; -1 (clNone) without any.
  int32_t AGetBorderType(int32_t line);
  int32_t AGetBorderWidth(int32_t line);
  TColor AGetBorderColor(int32_t line);
  bool AGetBorder(TBorder& border, bool isTableBord, bool init, bool overwrite);
  void ASetBorder(const TBorder& border);
  bool ABorderEqual(TZqTextStyle* other, int32_t minimumFlags);

  // --------------------------------------------------- batched operations
  // Applies the first count records in order; all of them for count < 0.
  void AApplyRecs(std::span<const TZqTextStyleApplyRec> recs, int32_t count = -1);

  // ---------------------------------------------------------- text forms
  // The style string (UTF-8).
  AnsiString AGetZqSS(bool names, bool charAttr, bool tabAttr, bool onlyUsePTag, bool abbreviated);
  // The same, where names writes the base and next style but the store's
  // own name only with ownName (a style sheet names the style itself).
  AnsiString AGetZqSSEx(bool ownName, bool names, bool charAttr, bool tabAttr, bool onlyUsePTag,
                        bool abbreviated);
  // Reads a style string; element receives the settings that only style
  // sheets carry (level in group, default, locks).
  void ASetZqSS(std::string_view text, bool merge, bool abbreviated, bool overrideValues,
                TZqRTFStyleElement* element = nullptr);
  void ASetZqSS(const UnicodeString& text, bool merge, bool abbreviated, bool overrideValues);
  UnicodeString StyleString();
  void SetStyleString(const UnicodeString& text);
  UnicodeString ABaseStyleString();
  // The INI form, appended to a list of name=value lines; answers the
  // number of attribute and tab lines.
  int32_t AGetAsINI(TStrings& valueList, const TZqStyleAsIniOptions& options);
  int32_t ASetAsINI(const TStrings& valueList, const TZqStyleAsIniOptions& options,
                    TZqRTFStyleElement* parentStyleElement);
  // The CSS declarations of the store.
  UnicodeString AGet_CSS(bool charAttr, bool tabAttr, bool createCRNL, bool addBorderProps,
                         bool ignoreMargins, bool ignoreIndentFirst, int32_t basisIndent);
  // Raises "CSS Support not available" while no CSS reader is installed.
  int32_t ASet_CSS(const UnicodeString& cssString, bool merge);

  // ---------------------------------------------------------------- other
  void Frm_CalcIndent(int32_t& indentFirst, int32_t& indentLeft);
  int32_t ABorderHash();
  int32_t BrdHash() const { return FBrdHash; }
  TZqObject* BackgroundImage() const { return FBackgroundImage; }
  // Keeps the object as the store's background; the document the store's
  // block belongs to (or its shared properties, when the document keeps
  // objects there) lists it once and owns it. A store without a block
  // takes no object.
  void SetBackgroundImage(TZqObject* value);
  // Loads the background image of a store in a block through the
  // document's image request; without a picture the background is
  // cleared. Always false, as the callers expect.
  bool BackgroundImageLoad(TZqCustomTextReader* reader, const UnicodeString& loadPath,
                           const UnicodeString& url);
  uint16_t BackgroundImageMode() const { return FBackgroundImageMode; }
  void SetBackgroundImageMode(uint16_t mode) { FBackgroundImageMode = mode; }
  const TZqTextStyleProps& StyleProps() const { return FStyleProps; }
  void SetStyleProps(const TZqTextStyleProps& props) { FStyleProps = props; }
  const TParOneParStates& State() const { return FState; }
  void SetState(const TParOneParStates& state) { FState = state; }
  TZqTextStyle* SourceTemplate() const { return FSourceTemplate; }
  void SetSourceTemplate(TZqTextStyle* sourceTemplate) { FSourceTemplate = sourceTemplate; }

  TZqTextStyleGetParentEvent OnTextStyleGetParent;

protected:
  // Paragraphs react when their base style or numbering level changes
  // (re-initialisation, numbering indents); plain stores do not.
  virtual void BaseStyleChanged() {}
  virtual void NumberingLevelChanged(TZqRTFNumberingStyle* numberStyle) { (void)numberStyle; }
  // The style number for a base style name; paragraphs search in the
  // context of their kind.
  virtual int32_t FindBaseStyleNumber(const UnicodeString& name);
  // Whether the editor switched numbering indents off for this paragraph;
  // plain stores have no editor.
  virtual bool NumberIndentsDisabled() { return false; }

  // Lookups and changes of the store's own cells, without redirection.
  int32_t FindCell(int32_t code) const;
  bool LocalGet(int32_t code, int32_t& value) const;
  void UndoRequest();
  int32_t DoASet(int32_t code, int32_t value);
  void DoADel(int32_t code);

private:
  // The store a single-code operation acts on: the source template (and
  // its own, in turn) for redirected codes, else this store.
  TZqTextStyle* RedirectTarget(int32_t code);
  TZqTextStyle* Target(int32_t code) { return FSourceTemplate ? RedirectTarget(code) : this; }
  // The template for operations that act on a whole store, else this store.
  TZqTextStyle* TemplateOrSelf();
  // Applies the parent callbacks to a result read from this store.
  bool ParentChainGet(int32_t code, bool found, int32_t& value);
  // The base style's store, or nullptr (also without properties).
  TZqTextStyle* BaseStyleOrNull();
  TZqTextStyle* TabOwner();
  const TZqTextStyle* TabOwner() const;
  bool NumberingControlledByStyles() const;
  void AssignTranslated(const TZqTextStyle& source);
  // The stores of the base-style chain, nearest first, without repeats.
  std::vector<TZqTextStyle*> BaseChain();
  // Border reads through the base-style chain.
  int32_t BorderLineValue(int32_t line, int kind);
  bool DoAGetBorder(TBorder& border, bool isTableBord, bool init, bool overwrite, int32_t depth);
  // Batched operations.
  int32_t ApplyTabStep() const;
  void ApplyIncLevel(int32_t offset, int32_t minValue, bool numberIndents);
  void ApplyIncFontSize(int32_t offset, int32_t minValue);
  void ApplyIncIndent(bool decrease, int32_t step, bool numberIndents);
  void RepairHangingIndent(int32_t step);
  void ApplyAutoIndent(int32_t step, bool numberIndents);
  int32_t DoTabstopGetNext(int32_t afterVal, int32_t untilVal, int32_t& value, TTabKind& kind,
                           int32_t defaultTabstopValue, int32_t depth);
  std::vector<uint32_t> TranslatedTabCells(const TZqTextStyle& source) const;

  TZqRTFProps* FRTFProps;
  TZqRTFDataBlock* FRTFDataBlock = nullptr;
  int32_t FStyle = 0;
  int32_t FBrdHash = 0;
  TZqTextStyleProps FStyleProps;
  TZqCellList FParAttrVal;
  std::vector<uint32_t> FParTabs;
  UnicodeString FName;
  TParOneParStates FState;
  TZqObject* FBackgroundImage = nullptr;
  uint16_t FBackgroundImageMode = 0;
  TZqTextStyle* FSourceTemplate = nullptr;
};
