/*
 * Holds the display settings for one kind of special text and tells its owner when they change.
 * The plain setters store a value and, if it differs, report through OnAttributeChanged whether
 * the text must be formatted again. Settings for the hot state are kept apart, send no report and
 * switch the hot style on. The hidden state is not held in the object but as one bit per kind in
 * the document collection, so objects of the same kind and collection share it. Copying writes the
 * fields directly, except for that shared bit, which goes through its setter.
 */
#include "source/model/ZqCharacterAttr.h"

#include "platform/graphics/colors.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"

namespace {

// The document keeps one hidden bit per kind for this many kinds.
constexpr int kHiddenFlagKinds = 16;

constexpr TColor kOutlineEffectColor = 0x00FFFF;  // yellow

}  // namespace

TCharacterAttr::TCharacterAttr(TZqSpecialCharacterAttrKind kind,
                               TZqRTFDataCollectionBase* rtfDataCollection)
    : FCharStyle(kind), FRTFDataCollection(rtfDataCollection) {}

// For these kinds the text colour and the marker colour are one setting. SetTextColor and
// SetCodeTextColor each copy their value into the other field, so both must keep using this test.
bool TCharacterAttr::MarkerColorFollowsText() const {
  return FCharStyle == zqFootnote || FCharStyle == zqInsertpoints ||
         FCharStyle == zqFieldTextObjects;
}

void TCharacterAttr::Report(bool needReformat) {
  if (OnAttributeChanged) OnAttributeChanged(this, FCharStyle, needReformat);
}

// ------------------------------------------------------------ forced styles

namespace {

// Stores a value and answers whether it changed.
template <typename T>
bool Store(T& field, T value) {
  // Comparing first keeps repeated assignments silent, so setting a value that is already there
  // triggers no formatting or repaint work in the listener.
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

void TCharacterAttr::SetBold(TThreeState value) {
  // Bold, italic, superscript and subscript can alter the size of the text, so they ask for a new
  // format. Underlines, strikeout and colours report false.
  if (Store(FBold, value)) Report(true);
}

void TCharacterAttr::SetItalic(TThreeState value) {
  if (Store(FItalic, value)) Report(true);
}

void TCharacterAttr::SetSuperScript(TThreeState value) {
  if (Store(FSuperScript, value)) Report(true);
}

void TCharacterAttr::SetSubScript(TThreeState value) {
  if (Store(FSubScript, value)) Report(true);
}

void TCharacterAttr::SetDoubleUnderline(bool value) {
  if (!Store(FDoubleUnderline, value)) return;
  // The field is set directly rather than through SetUnderline, so the change yields one report
  // instead of two. Switching the double underline off leaves FUnderline as it is.
  if (value) FUnderline = tsTRUE;
  Report(false);
}

void TCharacterAttr::SetUnderline(TThreeState value) {
  if (Store(FUnderline, value)) Report(false);
}

void TCharacterAttr::SetStrikeOut(TThreeState value) {
  if (Store(FStrikeOut, value)) Report(false);
}

// ---------------------------------------------------------------- colours

void TCharacterAttr::SetUnderlineColor(TColor value) {
  if (Store(FUnderlineColor, value)) Report(false);
}

void TCharacterAttr::SetTextColor(TColor value) {
  if (!Store(FTextColor, value)) return;
  if (MarkerColorFollowsText()) FCodeTextColor = value;
  Report(false);
}

void TCharacterAttr::SetBackgroundColor(TColor value) {
  if (Store(FBackgroundColor, value)) Report(false);
}

void TCharacterAttr::SetUseUnderlineColor(bool value) {
  // The flag is stored in either case, but reported only while underlining is forced on, as it
  // concerns the colour of that line.
  if (Store(FUseUnderlineColor, value) && FUnderline == tsTRUE) Report(false);
}

void TCharacterAttr::SetUseTextColor(bool value) {
  if (Store(FUseTextColor, value)) Report(false);
}

void TCharacterAttr::SetUseBackgroundColor(bool value) {
  if (Store(FUseBackgroundColor, value)) Report(false);
}

void TCharacterAttr::SetCodeTextColor(TColor value) {
  // Unlike SetTextColor this sends no report, even when it changes the text colour too.
  FCodeTextColor = value;
  if (MarkerColorFollowsText()) FTextColor = value;
}

// -------------------------------------------------------------------- hot

void TCharacterAttr::SetHotUnderlineColor(TColor value) {
  // The hot setters do not compare with the old value: assigning even the same colour activates
  // the hot style.
  FHotUnderlineColor = value;
  FHotStyleIsActive = true;
}

void TCharacterAttr::SetHotBackgroundColor(TColor value) {
  FHotBackgroundColor = value;
  FHotStyleIsActive = true;
}

void TCharacterAttr::SetHotTextColor(TColor value) {
  FHotTextColor = value;
  FHotStyleIsActive = true;
}

void TCharacterAttr::SetHotEffect(TZqTextEffect value) {
  FHotEffect = value;
  // Choosing zqeffNone does not deactivate the hot style, since a hot colour may have activated
  // it.
  if (value != zqeffNone) FHotStyleIsActive = true;
  // Popup and outline bring their own effect colour and overwrite the previous one. Other effects
  // leave it unchanged.
  if (value == zqeffPopup) {
    FHotEffectColor = clBtnFace;
  } else if (value == zqeffOutline) {
    FHotEffectColor = kOutlineEffectColor;
  }
}

// ----------------------------------------------------------------- hidden

bool TCharacterAttr::Hidden() const {
  // The flags have 16 bits, so a kind numbered 16 or higher has none and counts as visible.
  // Without a collection the answer is false as well.
  if (FRTFDataCollection == nullptr || FCharStyle >= kHiddenFlagKinds) return false;
  return (FRTFDataCollection->FHiddenAtttrFlags & (1u << FCharStyle)) != 0;
}

void TCharacterAttr::SetHidden(bool value) {
  // Leaving when nothing changes avoids walking the paragraphs of the whole document.
  if (FRTFDataCollection == nullptr || value == Hidden()) return;
  if (FCharStyle < kHiddenFlagKinds) {
    const auto bit = static_cast<uint16_t>(1u << FCharStyle);
    uint16_t& flags = FRTFDataCollection->FHiddenAtttrFlags;
    // Kind 3 uses bit value 8: flags 5 become 13 when hiding and 5 again when showing. The casts
    // bring the result back to 16 bits after the promotion to int.
    flags = value ? static_cast<uint16_t>(flags | bit) : static_cast<uint16_t>(flags & ~bit);
  }
  // Paragraphs with objects measure their special text again.
  for (int32_t i = 0; i < FRTFDataCollection->Count(); ++i) {
    TZqRTFDataBlock* block = FRTFDataCollection->GetItem(i);
    for (TParagraph* par = block->_FFirstPar(); par != nullptr; par = par->Next()) {
      // Marks the paragraph for initialisation instead of measuring it here. The marks are set
      // before the report below, so a listener that formats at once finds them.
      if (par->HasObjects(true, {})) par->prop.Include(paprMustInit);
    }
  }
  Report(true);
}

// ---------------------------------------------------------------- copying

void TCharacterAttr::CopyPrintProps(const TCharacterAttr* source) {
  if (source == nullptr || source == this) return;
  FBold = source->FBold;
  FItalic = source->FItalic;
  FUnderline = source->FUnderline;
  FStrikeOut = source->FStrikeOut;
  FSuperScript = source->FSuperScript;
  FSubScript = source->FSubScript;
  // The flag lives in the collection, so the setter is needed to mark paragraphs and report. With
  // both objects of the same kind and collection the state is already equal and nothing happens.
  // The other fields are copied without a report.
  SetHidden(source->Hidden());
  FUseUnderlineColor = source->FUseUnderlineColor;
  FUseTextColor = source->FUseTextColor;
  FUseBackgroundColor = source->FUseBackgroundColor;
  FUnderlineColor = source->FUnderlineColor;
  FTextColor = source->FTextColor;
  FBackgroundColor = source->FBackgroundColor;
  FAlsoUseForPrintout = source->FAlsoUseForPrintout;
}

void TCharacterAttr::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TCharacterAttr*>(source);
  // A null source or one of another class fails the cast and is left to the base class.
  if (other == nullptr) return TPersistent::Assign(source);
  if (other == this) return;
  // Copies the settings shared with printing first, including the hidden state and its possible
  // report. The hot fields follow, so a listener called by that report still sees the old ones.
  CopyPrintProps(other);
  FHotUnderlineColor = other->FHotUnderlineColor;
  FUseHotUnderlineColor = other->FUseHotUnderlineColor;
  FHotBackgroundColor = other->FHotBackgroundColor;
  FUseHotBackgroundColor = other->FUseHotBackgroundColor;
  FHotTextColor = other->FHotTextColor;
  FUseHotTextColor = other->FUseHotTextColor;
  FHotUnderline = other->FHotUnderline;
  FHotStyleIsActive = other->FHotStyleIsActive;
  FAlsoUseForPrintout = other->FAlsoUseForPrintout;
}
