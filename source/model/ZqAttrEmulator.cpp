/*
 * Gives character attributes as plain values by forwarding each call to the attribute interface
 * the cursor supplies. Getters turn that interface's success flag and out parameter into one
 * result, so a failed read comes back as 0 or an empty string. Objects and tags bypass the
 * interface and go straight to the active paragraph at the cursor's position. Attr and SetAttr
 * bundle the single accessors into one record.
 */
#include "source/model/ZqAttrEmulator.h"

#include <cmath>

#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"

TZqCursorCharAttrInterface* TZqTAttrEmulator::Ex() const { return FCursor->CurrentCharAttr(); }

// Ex() asks the cursor anew on each call, so a begin/end pair meets the same interface only while
// CurrentCharAttr keeps returning it.
void TZqTAttrEmulator::BeginUpdate() { Ex()->BeginUpdate(); }
void TZqTAttrEmulator::EndUpdate() { Ex()->EndUpdate(); }
void TZqTAttrEmulator::IncludeStyle(int32_t Value) { Ex()->IncludeStyle(Value); }
void TZqTAttrEmulator::ExcludeStyle(int32_t Value) { Ex()->ExcludeStyle(Value); }

bool TZqTAttrEmulator::HasStyle(int32_t Value) {
  bool yes = false;
  // The read must succeed and also report the style as on; a failed read counts as not set.
  return Ex()->HasStyle(Value, yes) && yes;
}

bool TZqTAttrEmulator::IsObject() {
  TParagraph* par = FCursor->active_paragraph;
  return par != nullptr && par->IsCharObject(FCursor->active_posinpar);
}

TZqTextObj* TZqTAttrEmulator::GetObject() {
  TParagraph* par = FCursor->active_paragraph;
  const int32_t pos = FCursor->active_posinpar;
  // With CharCount 5, positions 0 to 4 hold a character; position 5 or an empty paragraph yields
  // nullptr.
  if (par == nullptr || pos < 0 || pos >= par->CharCount) return nullptr;
  return par->GetObjectRef(pos);
}

int32_t TZqTAttrEmulator::Font() {
  int32_t value = 0;
  return Ex()->GetFont(value) ? value : 0;
}
void TZqTAttrEmulator::SetFont(int32_t value) { Ex()->SetFont(value); }

UnicodeString TZqTAttrEmulator::FontName() {
  UnicodeString name;
  return Ex()->GetFontName(name) ? name : UnicodeString();
}
void TZqTAttrEmulator::SetFontName(const UnicodeString& value) { Ex()->SetFontName(value); }

int32_t TZqTAttrEmulator::CharSet() {
  int32_t value = 0;
  return Ex()->GetFontCharset(value) ? value : 0;
}
void TZqTAttrEmulator::SetCharSet(int32_t value) { Ex()->SetFontCharSet(value); }

int32_t TZqTAttrEmulator::Size() {
  float size = 0;
  if (!Ex()->GetFontSize(size)) return 0;
  // For example, 10.5 gives 10 and 11.5 gives 12.
  return static_cast<int32_t>(std::nearbyint(size));  // the default mode rounds halves to even
}
void TZqTAttrEmulator::SetSize(int32_t value) { Ex()->SetFontSize(static_cast<float>(value)); }

int32_t TZqTAttrEmulator::Color() {
  int32_t value = 0;
  return Ex()->GetColorNr(value) ? value : 0;
}
void TZqTAttrEmulator::SetColor(int32_t value) { Ex()->SetColorNr(value); }

int32_t TZqTAttrEmulator::BGColor() {
  int32_t value = 0;
  return Ex()->GetBGColorNr(value) ? value : 0;
}
void TZqTAttrEmulator::SetBGColor(int32_t value) { Ex()->SetBGColorNr(value); }

uint16_t TZqTAttrEmulator::Style() {
  uint16_t styles = 0;
  return Ex()->GetStyles(styles) ? styles : 0;
}
void TZqTAttrEmulator::SetStyle(uint16_t value) { Ex()->SetStyles(value); }

int32_t TZqTAttrEmulator::Tag() {
  TParagraph* par = FCursor->active_paragraph;
  const int32_t pos = FCursor->active_posinpar;
  if (par == nullptr || pos < 0 || pos >= par->CharCount) return 0;
  return static_cast<int32_t>(par->GetObjectIndex(pos));
}

void TZqTAttrEmulator::SetTag(int32_t value) {
  TParagraph* par = FCursor->active_paragraph;
  const int32_t pos = FCursor->active_posinpar;
  // Without a character at the cursor the value is silently dropped.
  if (par == nullptr || pos < 0 || pos >= par->CharCount) return;
  par->SetObjectIndex(pos, static_cast<uint32_t>(value));
}

int32_t TZqTAttrEmulator::UnderlineMode() {
  int32_t mode = 0;
  // A stored nonzero mode wins; otherwise the plain underline style bit reads as mode 1.
  if (Ex()->ReadValue(ZqAT_UnderlineMode, mode) && mode != 0) return mode;
  int32_t on = 0;
  if (Ex()->ReadValue(ZqAT_CharStyleON, on) && (on & ZqStyleElementBit(afsUnderline)) != 0) {
    return 1;
  }
  return 0;
}

void TZqTAttrEmulator::SetUnderlineMode(int32_t value) {
  // 0 and 1 both write -1 and differ only in the style bit below; 3 is written as 3 and also turns
  // the bit on.
  Ex()->WriteValue(ZqAT_UnderlineMode, value == 0 || value == 1 ? -1 : value);
  if (value == 0) {
    Ex()->ExcludeStyle(afsUnderline);
  } else {
    Ex()->IncludeStyle(afsUnderline);
  }
}

TAttr TZqTAttrEmulator::Attr() {
  TAttr attr;
  attr.Font = Font();
  attr.CharSet = CharSet();
  // Taken through Size(), so 10.5 points arrive here as 10.0.
  attr.Size = static_cast<float>(Size());
  attr.Style = Style();
  attr.Color = Color();
  attr.BGColor = BGColor();
  return attr;
}

void TZqTAttrEmulator::SetAttr(const TAttr& Value) {
  BeginUpdate();
  try {
    SetFont(Value.Font);
    // 0 means undefined, so no character set is written then.
    if (Value.CharSet != 0) SetCharSet(Value.CharSet);
    // Bypasses SetSize, whose integer parameter would cut 10.5 to 10.
    Ex()->SetFontSize(Value.Size);
    SetStyle(Value.Style);
    SetColor(Value.Color);
    SetBGColor(Value.BGColor);
  } catch (...) {
    // Closes the update opened above before the exception travels on; attributes already set are
    // not rolled back here.
    EndUpdate();
    throw;
  }
  EndUpdate();
}
