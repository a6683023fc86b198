/*
 * Keeps font values in two places: the font's own fields and, when the parent has properties, the
 * parent's default character attributes. Setters write both, while getters prefer the parent and
 * fall back to the fields. Apply pushes the fields into the parent again, and the assign methods
 * convert to and from drawing fonts, other fonts of this class and attribute interfaces.
 */
#include "source/model/ZqFont.h"

#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFDataCollectionBase.h"

namespace {

// Style bits 1, 2, 4 and 8 are bold, italic, underline and strike-out.
constexpr TFontStyle kFontStyleOfBit[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};

}  // namespace

// With null here, setters change only the font's own copy and getters answer from it.
TZqAbstractCharAttrInterface* TZqFont::Target() const {
  if (FParent == nullptr || FParent->RTFProps() == nullptr) return nullptr;
  return FParent->DefaultAttr();
}

template <class T, class Read>
T TZqFont::TargetOr(Read read, T fallback) const {
  T value{};
  // The fallback also serves when read returns false, that is, when the parent has no such value.
  if (TZqAbstractCharAttrInterface* target = Target(); target != nullptr && read(*target, value)) {
    return value;
  }
  return fallback;
}

TColor TZqFont::Color() const {
  return TargetOr([](auto& target, TColor& value) { return target.GetColor(value); }, FColor);
}

void TZqFont::SetColor(TColor value) {
  // The own copy is written even when a parent takes the value, because Apply later reads it from
  // there.
  FColor = value;
  if (TZqAbstractCharAttrInterface* target = Target()) target->SetColor(value);
}

TColor TZqFont::BKColor() const {
  return TargetOr([](auto& target, TColor& value) { return target.GetBGColor(value); }, FBKColor);
}

void TZqFont::SetBKColor(TColor value) {
  FBKColor = value;
  if (TZqAbstractCharAttrInterface* target = Target()) target->SetBGColor(value);
}

UnicodeString TZqFont::Name() const {
  return TargetOr([](auto& target, UnicodeString& value) { return target.GetFontName(value); },
                  FName);
}

void TZqFont::SetName(const UnicodeString& value) {
  FName = value;
  if (TZqAbstractCharAttrInterface* target = Target()) target->SetFontName(value);
}

float TZqFont::Size() const {
  return TargetOr([](auto& target, float& value) { return target.GetFontSize(value); }, FSize);
}

void TZqFont::SetSize(float value) {
  FSize = value;
  if (TZqAbstractCharAttrInterface* target = Target()) target->SetFontSize(value);
}

uint16_t TZqFont::Style() const {
  return TargetOr([](auto& target, uint16_t& value) { return target.GetStyles(value); }, FStyle);
}

void TZqFont::SetStyle(uint16_t value) {
  FStyle = value;
  if (TZqAbstractCharAttrInterface* target = Target()) target->SetStyles(value);
}

// Going through the setters resets the parent's default attributes along with the fields.
void TZqFont::Clear() {
  FCharset = -1;
  SetName(ZqDefaultFontName);
  SetSize(ZqDefaultFontSize);
  SetBKColor(clNone);
  SetColor(clNone);
  SetStyle(0);
}

void TZqFont::Apply() {
  // Without this check the setters below would quietly write nothing but the fields.
  ZQ_ASSERT(FParent != nullptr && FParent->RTFProps() != nullptr, "RTF Props unknown");
  // The fields are passed, not the getters' results, since those would already come from the
  // parent's new properties.
  SetName(FName);
  SetStyle(FStyle);
  SetSize(FSize);
  SetColor(FColor);
  SetBKColor(FBKColor);
}

void TZqFont::Assign(const TPersistent* Source) {
  if (const auto* font = dynamic_cast<const TFont*>(Source)) {
    AssignFromFont(*font);
    return;
  }
  // Another TZqFont as source takes this way: the base class turns the call round to the source's
  // AssignTo.
  TPersistent::Assign(Source);
}

void TZqFont::AssignFromFont(const TFont& font) {
  SetBKColor(clNone);
  SetColor(font.Color());
  SetName(font.Name());
  FUseBKColor = false;
  uint16_t style = 0;
  for (int bit = 0; bit < 4; ++bit) {
    // Bold and underline together give 1 | 4 = 5.
    if (font.Style().Contains(kFontStyleOfBit[bit])) style |= static_cast<uint16_t>(1u << bit);
  }
  SetStyle(style);
  SetSize(static_cast<float>(font.Size()));
}

void TZqFont::AssignTo(TPersistent* Dest) const {
  if (auto* font = dynamic_cast<TZqFont*>(Dest)) {
    if (font == this) return;
    font->SetStyle(Style());
    font->SetSize(Size());
    font->SetName(Name());
    font->SetColor(Color());
    font->SetBKColor(BKColor());
    font->FUseBKColor = FUseBKColor;
    return;
  }
  if (auto* font = dynamic_cast<TFont*>(Dest)) {
    AssignToFont(*font);
    return;
  }
  TPersistent::AssignTo(Dest);
}

void TZqFont::AssignToFont(TFont& font) const {
  font.SetName(Name());
  font.SetColor(Color());
  TFontStyles styles;
  const uint16_t style = Style();
  for (int bit = 0; bit < 4; ++bit) {
    if ((style & (1u << bit)) != 0) styles.Include(kFontStyleOfBit[bit]);
  }
  font.SetStyle(styles);
  // The drawing font takes whole sizes, so a fractional size is rounded here.
  font.SetSize(static_cast<int32_t>(Round(Size())));
}

void TZqFont::AssignTo(TZqAbstractCharAttrInterface* Dest) const {
  if (Dest == nullptr) return;
  // Everything is read before Clear, because Dest may be the very parent attributes the getters
  // read from; clearing first would lose the values.
  const uint16_t style = Style();
  const TColor background = BKColor();
  const float size = Size();
  const UnicodeString name = Name();
  const TColor color = Color();
  Dest->Clear();
  Dest->SetStyles(style);
  // Values that mean "not set" (clNone, size 0, an empty name) are left out, so Dest stays without
  // those attributes after Clear.
  if (FUseBKColor && background != clNone) Dest->SetBGColor(background);
  if (size > 0) Dest->SetFontSize(size);
  if (!name.empty()) Dest->SetFontName(name);
  if (color != clNone) Dest->SetColor(color);
}
