// How one kind of special text is shown: hidden text, footnote marks,
// insertion points, hyperlinks, spans, protected, bookmarked, inserted and
// deleted text and the like. A document keeps one record per kind; the
// painter reads them, and a change reports to the document, which lays the
// text out again when the change needs it.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqRTEDefsTypes.h"

class TZqRTFDataCollectionBase;

// Effect while the mouse is over the text.
enum TZqTextEffect : uint8_t { zqeffNone, zqeffPopup, zqeffOutline, zqeffTextColor };

// Sender, the kind that changed, and whether the text must be laid out
// again.
using TCAttributeChangedEvent =
    std::function<void(TObject* Sender, TZqSpecialCharacterAttrKind what, bool NeedReformat)>;

class TCharacterAttr : public TPersistent {
public:
  explicit TCharacterAttr(TZqSpecialCharacterAttrKind kind,
                          TZqRTFDataCollectionBase* rtfDataCollection = nullptr);

  TZqSpecialCharacterAttrKind CharStyle() const { return FCharStyle; }
  void __SetFCharStyle(TZqSpecialCharacterAttrKind kind) { FCharStyle = kind; }
  TZqRTFDataCollectionBase* RTFDataCollection() const { return FRTFDataCollection; }
  void SetRTFDataCollection(TZqRTFDataCollectionBase* rtfData) { FRTFDataCollection = rtfData; }

  // Forced styles; tsIgnore leaves the text's own setting.
  TThreeState Bold() const { return FBold; }
  void SetBold(TThreeState value);
  TThreeState Italic() const { return FItalic; }
  void SetItalic(TThreeState value);
  bool DoubleUnderline() const { return FDoubleUnderline; }
  // Switching it on forces the underline too.
  void SetDoubleUnderline(bool value);
  TThreeState Underline() const { return FUnderline; }
  void SetUnderline(TThreeState value);
  TThreeState StrikeOut() const { return FStrikeOut; }
  void SetStrikeOut(TThreeState value);
  TColor StrikeOutColor() const { return FStrikeOutColor; }
  void SetStrikeOutColor(TColor value) { FStrikeOutColor = value; }
  bool UseStrikeOutColor() const { return FUseStrikeOutColor; }
  void SetUseStrikeOutColor(bool value) { FUseStrikeOutColor = value; }
  TThreeState SuperScript() const { return FSuperScript; }
  void SetSuperScript(TThreeState value);
  TThreeState SubScript() const { return FSubScript; }
  void SetSubScript(TThreeState value);

  // Shared by every record of this kind of one document; false without
  // document.
  bool Hidden() const;
  void SetHidden(bool value);
  bool NotUsedForSpellAsYouGo() const { return FNotUsedForSpellAsYouGo; }
  void SetNotUsedForSpellAsYouGo(bool value) { FNotUsedForSpellAsYouGo = value; }

  TColor UnderlineColor() const { return FUnderlineColor; }
  void SetUnderlineColor(TColor value);
  TColor TextColor() const { return FTextColor; }
  // Kinds that show markers give the markers the same colour.
  void SetTextColor(TColor value);
  TColor BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(TColor value);
  bool UseUnderlineColor() const { return FUseUnderlineColor; }
  // Reported only while the underline is forced on.
  void SetUseUnderlineColor(bool value);
  bool UseTextColor() const { return FUseTextColor; }
  void SetUseTextColor(bool value);
  bool UseBackgroundColor() const { return FUseBackgroundColor; }
  void SetUseBackgroundColor(bool value);

  // Settings while the mouse is over the text; each colour switches the
  // hot style on.
  TColor HotUnderlineColor() const { return FHotUnderlineColor; }
  void SetHotUnderlineColor(TColor value);
  bool UseHotUnderlineColor() const { return FUseHotUnderlineColor; }
  void SetUseHotUnderlineColor(bool value) { FUseHotUnderlineColor = value; }
  TColor HotBackgroundColor() const { return FHotBackgroundColor; }
  void SetHotBackgroundColor(TColor value);
  bool UseHotBackgroundColor() const { return FUseHotBackgroundColor; }
  void SetUseHotBackgroundColor(bool value) { FUseHotBackgroundColor = value; }
  TColor HotTextColor() const { return FHotTextColor; }
  void SetHotTextColor(TColor value);
  bool UseHotTextColor() const { return FUseHotTextColor; }
  void SetUseHotTextColor(bool value) { FUseHotTextColor = value; }
  TThreeState HotUnderline() const { return FHotUnderline; }
  void SetHotUnderline(TThreeState value) { FHotUnderline = value; }
  TZqTextEffect HotEffect() const { return FHotEffect; }
  void SetHotEffect(TZqTextEffect value);
  bool HotStyleIsActive() const { return FHotStyleIsActive; }
  void SetHotStyleIsActive(bool value) { FHotStyleIsActive = value; }
  bool OnHintEventIsActive() const { return FOnHintEventIsActive; }
  void SetOnHintEventIsActive(bool value) { FOnHintEventIsActive = value; }
  bool AlsoUseForPrintout() const { return FAlsoUseForPrintout; }
  void SetAlsoUseForPrintout(bool value) { FAlsoUseForPrintout = value; }
  TColor HotEffectColor() const { return FHotEffectColor; }
  void SetHotEffectColor(TColor value) { FHotEffectColor = value; }
  bool UseOnGetAttrColorEvent() const { return FUseOnGetAttrColorEvent; }
  void SetUseOnGetAttrColorEvent(bool value) { FUseOnGetAttrColorEvent = value; }

  // Markers shown before, after or instead of the special text.
  const UnicodeString& CodeTextFont() const { return FCodeTextFont; }
  void SetCodeTextFont(const UnicodeString& value) { FCodeTextFont = value; }
  int32_t CodeTextCharset() const { return FCodeTextCharset; }
  void SetCodeTextCharset(int32_t value) { FCodeTextCharset = value; }
  const UnicodeString& CodeOpeningText() const { return FCodeOpeningText; }
  void SetCodeOpeningText(const UnicodeString& value) { FCodeOpeningText = value; }
  const UnicodeString& CodeClosingText() const { return FCodeClosingText; }
  void SetCodeClosingText(const UnicodeString& value) { FCodeClosingText = value; }
  const UnicodeString& CodeSingularText() const { return FCodeSingularText; }
  void SetCodeSingularText(const UnicodeString& value) { FCodeSingularText = value; }
  TColor CodeTextColor() const { return FCodeTextColor; }
  // Kinds that show markers give the text the same colour.
  void SetCodeTextColor(TColor value);

  // The settings that also apply to printing; only Hidden reports.
  void CopyPrintProps(const TCharacterAttr* source);
  // The printing and hot settings of another record; the markers, their
  // font and colour, the effects and the other flags stay.
  void Assign(const TPersistent* source) override;

  TCAttributeChangedEvent OnAttributeChanged;

private:
  // Kinds whose markers and text share one colour.
  bool MarkerColorFollowsText() const;
  void Report(bool needReformat);

  TZqSpecialCharacterAttrKind FCharStyle;
  TZqRTFDataCollectionBase* FRTFDataCollection;
  TThreeState FBold = tsIgnore;
  TThreeState FItalic = tsIgnore;
  bool FDoubleUnderline = false;
  TThreeState FUnderline = tsIgnore;
  TThreeState FStrikeOut = tsIgnore;
  TColor FStrikeOutColor = 0;
  bool FUseStrikeOutColor = false;
  TThreeState FSuperScript = tsIgnore;
  TThreeState FSubScript = tsIgnore;
  bool FNotUsedForSpellAsYouGo = false;
  TColor FUnderlineColor = 0;
  TColor FTextColor = 0;
  TColor FBackgroundColor = 0;
  bool FUseUnderlineColor = false;
  bool FUseTextColor = false;
  bool FUseBackgroundColor = false;
  TColor FHotUnderlineColor = 0;
  bool FUseHotUnderlineColor = false;
  TColor FHotBackgroundColor = 0;
  bool FUseHotBackgroundColor = false;
  TColor FHotTextColor = 0;
  bool FUseHotTextColor = false;
  TThreeState FHotUnderline = tsIgnore;
  TZqTextEffect FHotEffect = zqeffNone;
  bool FHotStyleIsActive = false;
  bool FOnHintEventIsActive = false;
  bool FAlsoUseForPrintout = true;
  TColor FHotEffectColor = 0;
  bool FUseOnGetAttrColorEvent = false;
  UnicodeString FCodeTextFont;
  int32_t FCodeTextCharset = 1;
  UnicodeString FCodeOpeningText;
  UnicodeString FCodeClosingText;
  UnicodeString FCodeSingularText;
  TColor FCodeTextColor = 0;
};

// The record of kinds that show markers; it publishes the marker settings
// too.
class TCharacterAttrTags : public TCharacterAttr {
public:
  using TCharacterAttr::TCharacterAttr;
};
