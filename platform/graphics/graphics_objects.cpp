/*
 * Turns the properties of fonts, pens and brushes into GDI objects, made by Handle on demand and
 * cached for reuse. A change of something the object carries parks the current object in FKept
 * under the record it was made from, clears FObject and notifies; pattern brushes skip the cache.
 * Handle later builds a new record, looks in FKept first and creates an object only when none
 * matches. An object to be freed is deleted after the notification, since a device context may
 * hold it until then.
 */
#include "platform/graphics/graphics_objects.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "platform/gdi/dc_dib.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/sysmath.h"

COLORREF ColorToColorRef(TColor color) {
  return static_cast<COLORREF>(ColorToRGB(color)) & 0x00FFFFFFu;
}

// ---- TGraphicsObject ----

TGraphicsObject::~TGraphicsObject() {
  if (FObject != nullptr) DeleteObject(FObject);
}

void TGraphicsObject::Notify() {
  if (OnChange) OnChange(this);
}

void TGraphicsObject::Changed() {
  // The listeners (canvases) take the old object out of their device
  // contexts before it goes.
  struct TRelease {
    HGDIOBJ Object;
    ~TRelease() {
      if (Object != nullptr) DeleteObject(Object);
    }
  } old{FObject};
  // Cleared before Notify, so a listener that calls Handle gets a new object and not the one about
  // to be freed.
  FObject = nullptr;
  Notify();
}

// ---- TFont ----

namespace {

constexpr uint8_t kClearTypeNaturalQuality = 6;

// Sets a property and reports the change when the value is new.
template <class T, class U>
bool Update(T& field, const U& value) {
  if (field == value) return false;
  field = value;
  return true;
}

// The source of an assignment as the class of the assigned object: null
// when it is the object itself; one of another class is left to the base,
// which raises the assign error.
template <class T>
const T* SourceOfClass(T& self, const TPersistent* source) {
  const auto* typed = dynamic_cast<const T*>(source);
  // The call names the base because a plain Assign would be virtual and come back here without
  // end. A null source also takes this path, as the cast gives null for it.
  if (typed == nullptr) self.TPersistent::Assign(source);
  return typed == &self ? nullptr : typed;
}

}  // namespace

// 8 points at 96 pixels per inch are 10.67 pixels, rounded to 11, so the height starts at -11 and
// Size reads back as 8.
TFont::TFont() : FName(u"Tahoma"), FHeight(-MulDiv(8, kDefaultScreenPixelsPerInch, 72)) {}

void TFont::FontChanged() {
  // The key is the record saved when Handle made the object, as the properties already hold their
  // new values. With 16 fonts set aside, the one kept longest is pushed out to make room.
  const HGDIOBJ pushedOut = FObject != nullptr ? FKept.Keep(FObjectLogFont, FObject) : nullptr;
  FObject = nullptr;
  // The listeners (canvases) take the object out of their device contexts
  // before anything is freed.
  Notify();
  if (pushedOut != nullptr) DeleteObject(pushedOut);
}

void TFont::SetName(const UnicodeString& name) {
  // Compared and copied in place, without a temporary: painting sets the
  // name for every run of text.
  const std::u16string_view face = std::u16string_view(name).substr(0, LF_FACESIZE - 1);
  if (FName == face) return;
  FName.assign(face);
  FontChanged();
}

int32_t TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

void TFont::SetSize(int32_t points) { SetHeight(-MulDiv(points, FPixelsPerInch, 72)); }

void TFont::SetHeight(int32_t height) {
  if (Update(FHeight, height)) FontChanged();
}

void TFont::SetPixelsPerInch(int32_t pixelsPerInch) {
  // Neither notifies nor touches the object, since LogFont does not read the resolution. With
  // height -11, going from 96 to 192 makes Size read 4 instead of 8.
  if (pixelsPerInch > 0) FPixelsPerInch = pixelsPerInch;
}

void TFont::SetColor(TColor color) {
  // The colour is not part of the font object; a canvas sets it as the
  // text colour when it selects the font.
  if (Update(FColor, color)) Notify();
}

void TFont::SetStyle(TFontStyles style) {
  if (Update(FStyle, style)) FontChanged();
}

void TFont::SetCharset(TFontCharset charset) {
  if (Update(FCharset, charset)) FontChanged();
}

void TFont::SetPitch(TFontPitch pitch) {
  if (Update(FPitch, pitch)) FontChanged();
}

void TFont::SetOrientation(int32_t orientation) {
  if (Update(FOrientation, orientation)) FontChanged();
}

void TFont::SetQuality(TFontQuality quality) {
  if (Update(FQuality, quality)) FontChanged();
}

LOGFONTW TFont::LogFont() const {
  static constexpr uint8_t kQualities[] = {
      DEFAULT_QUALITY,     DRAFT_QUALITY,     PROOF_QUALITY,           NONANTIALIASED_QUALITY,
      ANTIALIASED_QUALITY, CLEARTYPE_QUALITY, kClearTypeNaturalQuality};
  // Zeroing matters twice: copy writes no terminator after the face name, and the record is
  // compared byte for byte as a key, so the bytes beyond the name must be equal.
  LOGFONTW lf{};
  lf.lfHeight = FHeight;
  lf.lfEscapement = FOrientation;
  lf.lfOrientation = FOrientation;
  lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = FStyle.Contains(fsItalic);
  lf.lfUnderline = FStyle.Contains(fsUnderline);
  lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
  lf.lfCharSet = FCharset;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = kQualities[FQuality];
  lf.lfPitchAndFamily = FPitch == fpVariable ? VARIABLE_PITCH
                        : FPitch == fpFixed  ? FIXED_PITCH
                                             : DEFAULT_PITCH;
  FName.copy(lf.lfFaceName, LF_FACESIZE - 1);
  return lf;
}

HFONT TFont::Handle() const {
  if (FObject == nullptr) {
    // Saved as the key under which FontChanged will later set the object aside.
    FObjectLogFont = LogFont();
    FObject = FKept.Take(FObjectLogFont);
    if (FObject == nullptr) FObject = CreateFontIndirectW(&FObjectLogFont);
  }
  return static_cast<HFONT>(FObject);
}

void TFont::Assign(const TPersistent* Source) {
  const TFont* font = SourceOfClass(*this, Source);
  if (font == nullptr) return;
  FName = font->FName;
  // For example, -11 at 96 is 8 points, which becomes -16 in a font at 144. This font keeps its
  // own resolution.
  FHeight = font->FPixelsPerInch == FPixelsPerInch ? font->FHeight
                                                   : -MulDiv(font->Size(), FPixelsPerInch, 72);
  FColor = font->FColor;
  FStyle = font->FStyle;
  FCharset = font->FCharset;
  FPitch = font->FPitch;
  FOrientation = font->FOrientation;
  FQuality = font->FQuality;
  // The fields are written directly so that listeners hear one change for the whole copy; it fires
  // even if nothing differed.
  FontChanged();
}

// ---- TPen ----

int PenModeToRop2(TPenMode mode) {
  // Indexed by TPenMode, so the order must follow that enum: pmXor and R2_XORPEN both stand at
  // index 14.
  static constexpr int kRop2[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                                  R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                  R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                  R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
  return kRop2[mode];
}

TPen::TPen() = default;

void TPen::PenChanged() {
  const HGDIOBJ pushedOut = FObject != nullptr ? FKept.Keep(FObjectKey, FObject) : nullptr;
  FObject = nullptr;
  Notify();
  if (pushedOut != nullptr) DeleteObject(pushedOut);
}

void TPen::SetColor(TColor color) {
  if (Update(FColor, color)) PenChanged();
}

void TPen::SetWidth(int32_t width) {
  if (width >= 0 && Update(FWidth, width)) PenChanged();
}

void TPen::SetStyle(TPenStyle style) {
  if (Update(FStyle, style)) PenChanged();
}

void TPen::SetMode(TPenMode mode) {
  if (Update(FMode, mode)) Notify();
}

HPEN TPen::Handle() const {
  static constexpr int kStyles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                                    PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
  if (FObject == nullptr) {
    const int style = FColor == clNone ? int{PS_NULL} : kStyles[FStyle];
    // The key holds the resolved colour, so a system colour and a plain one that resolve to the
    // same value share a pen.
    FObjectKey = TPenKey{style, FWidth, ColorToColorRef(FColor)};
    FObject = FKept.Take(FObjectKey);
    if (FObject == nullptr) FObject = CreatePen(style, FWidth, ColorToColorRef(FColor));
  }
  return static_cast<HPEN>(FObject);
}

void TPen::Assign(const TPersistent* Source) {
  const TPen* pen = SourceOfClass(*this, Source);
  if (pen == nullptr) return;
  FColor = pen->FColor;
  FWidth = pen->FWidth;
  FStyle = pen->FStyle;
  FMode = pen->FMode;
  PenChanged();
}

// ---- TBrush ----

TBrush::TBrush() = default;

void TBrush::BrushChanged() {
  // A pattern brush holds a copy of its bitmap's pixels, which may change:
  // it is freed, not kept.
  if (!FObjectKeyed) {
    Changed();
    return;
  }
  const HGDIOBJ pushedOut = FObject != nullptr ? FKept.Keep(FObjectKey, FObject) : nullptr;
  FObject = nullptr;
  Notify();
  if (pushedOut != nullptr) DeleteObject(pushedOut);
}

void TBrush::SetColor(TColor color) {
  if (Update(FColor, color)) BrushChanged();
}

void TBrush::SetStyle(TBrushStyle style) {
  if (Update(FStyle, style)) BrushChanged();
}

void TBrush::SetBitmap(TBitmap* bitmap) {
  if (Update(FBitmap, bitmap)) BrushChanged();
}

HBRUSH TBrush::Handle() const {
  if (FObject != nullptr) return static_cast<HBRUSH>(FObject);
  // Stays false on the pattern path below, which tells BrushChanged to free the brush; it turns
  // true once FObjectKey describes the object.
  FObjectKeyed = false;
  // An empty bitmap, or one that BitmapFromImage makes nothing from, falls through to the colour
  // and style.
  if (FBitmap != nullptr && !FBitmap->Empty()) {
    // The brush copies the pattern's pixels; the bitmap object made for it
    // goes again at once.
    if (const std::unique_ptr<TGdiBitmap> pattern = BitmapFromImage(FBitmap->Image())) {
      FObject = CreatePatternBrush(pattern.get());
      return static_cast<HBRUSH>(FObject);
    }
  }
  LOGBRUSH lb;
  lb.lbColor = ColorToColorRef(FColor);
  if (FStyle == bsClear || FColor == clNone) {
    lb.lbStyle = BS_NULL;
  } else if (FStyle != bsSolid) {
    lb.lbStyle = BS_HATCHED;
    // Relies on the hatch styles standing in the order of the HS_ constants: bsCross is 6 and
    // bsHorizontal 2, so the hatch is 4, HS_CROSS.
    lb.lbHatch = static_cast<uintptr_t>(HS_HORIZONTAL + (FStyle - bsHorizontal));
  }
  FObjectKey = TBrushKey{lb.lbStyle, lb.lbColor, static_cast<uint32_t>(lb.lbHatch)};
  FObjectKeyed = true;
  FObject = FKept.Take(FObjectKey);
  if (FObject == nullptr) FObject = CreateBrushIndirect(&lb);
  return static_cast<HBRUSH>(FObject);
}

void TBrush::Assign(const TPersistent* Source) {
  const TBrush* brush = SourceOfClass(*this, Source);
  if (brush == nullptr) return;
  FColor = brush->FColor;
  FStyle = brush->FStyle;
  // Copies the pointer: both brushes then refer to one bitmap, which neither owns and which must
  // outlive their use of it.
  FBitmap = brush->FBitmap;
  BrushChanged();
}
