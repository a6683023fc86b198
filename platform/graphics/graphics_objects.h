// The drawing tools of a canvas: font, pen and brush. Each keeps its
// properties, makes its drawing object (HFONT, HPEN, HBRUSH) when first
// asked for it and anew after a change of what the object carries, and
// reports every change through OnChange, so that a canvas selects it again
// before the next drawing call.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/gdi/dc_types.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"

class TBitmap;

// Pixels per inch of the screen, fixed without a display to ask. Fonts are
// sized for it unless told otherwise.
inline constexpr int32_t kDefaultScreenPixelsPerInch = 96;

// The device colour (0x00BBGGRR) a colour draws in: system colours
// resolved, flag bytes dropped.
COLORREF ColorToColorRef(TColor color);

class TGraphicsObject : public TPersistent {
public:
  TGraphicsObject() = default;
  ~TGraphicsObject() override;
  TGraphicsObject(const TGraphicsObject&) = delete;
  TGraphicsObject& operator=(const TGraphicsObject&) = delete;

  TNotifyEvent OnChange;

protected:
  // Fires OnChange with this object as the sender: a property changed that
  // the drawing object does not carry.
  void Notify();
  // A property of the drawing object changed: notifies, then frees the
  // object (listeners let go of it first); the next Handle makes a new one.
  void Changed();

  // The drawing object made from the properties, owned here.
  mutable HGDIOBJ FObject = nullptr;
};

// Drawing objects a graphics object made before and let go by a change,
// most recent first, each under the record it was made from (a plain
// record without padding, compared byte for byte). Text painted run by
// run switches between a few fonts, pens and brushes; taking an object
// back spares making it again (for a font: matching and measuring the
// face). Owns the objects it holds.
template <class Key, size_t N>
class TKeptGraphicsObjects {
  static_assert(std::is_trivially_copyable_v<Key> && std::has_unique_object_representations_v<Key>,
                "kept objects are found by the bytes of their record");

public:
  TKeptGraphicsObjects() = default;
  TKeptGraphicsObjects(const TKeptGraphicsObjects&) = delete;
  TKeptGraphicsObjects& operator=(const TKeptGraphicsObjects&) = delete;
  ~TKeptGraphicsObjects() {
    for (size_t i = 0; i < FCount; ++i) DeleteObject(FItems[i].Object);
  }
  // Keeps the object; answers the one it pushed out (nil when none), which
  // the caller frees once no device context holds it any more.
  HGDIOBJ Keep(const Key& key, HGDIOBJ object) {
    HGDIOBJ pushedOut = nullptr;
    if (FCount == N) pushedOut = FItems[--FCount].Object;
    for (size_t i = FCount; i > 0; --i) FItems[i] = FItems[i - 1];
    FItems[0] = TItem{key, object};
    ++FCount;
    return pushedOut;
  }
  // The object kept under the key, given up by this list; nil when none.
  HGDIOBJ Take(const Key& key) {
    for (size_t i = 0; i < FCount; ++i) {
      if (std::memcmp(&FItems[i].Record, &key, sizeof(Key)) != 0) continue;
      const HGDIOBJ object = FItems[i].Object;
      for (size_t j = i + 1; j < FCount; ++j) FItems[j - 1] = FItems[j];
      --FCount;
      return object;
    }
    return nullptr;
  }

private:
  struct TItem {
    Key Record;
    HGDIOBJ Object;
  };
  std::array<TItem, N> FItems{};
  size_t FCount = 0;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, fsStrikeOut>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TFontQuality {
  fqDefault,
  fqDraft,
  fqProof,
  fqNonAntialiased,
  fqAntialiased,
  fqClearType,
  fqClearTypeNatural
};
using TFontCharset = uint8_t;

// A font request. Height is in pixels of a device of PixelsPerInch: a
// negative height is the em height, a positive one the cell height. Size
// is the same request in points (always derived from Height).
class TFont : public TGraphicsObject {
public:
  TFont();

  const UnicodeString& Name() const { return FName; }
  // Names longer than a face name may be (31 characters) are cut.
  void SetName(const UnicodeString& name);
  int32_t Size() const;
  void SetSize(int32_t points);
  int32_t Height() const { return FHeight; }
  void SetHeight(int32_t height);
  // Changing the resolution keeps Height, so Size reads differently.
  // Values below 1 are ignored.
  int32_t PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int32_t pixelsPerInch);
  // clNone draws in the window text colour.
  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles style);
  TFontCharset Charset() const { return FCharset; }
  void SetCharset(TFontCharset charset);
  TFontPitch Pitch() const { return FPitch; }
  void SetPitch(TFontPitch pitch);
  // Angle of the baseline in tenths of a degree, counter-clockwise.
  int32_t Orientation() const { return FOrientation; }
  void SetOrientation(int32_t orientation);
  TFontQuality Quality() const { return FQuality; }
  void SetQuality(TFontQuality quality);

  // The record the font object is made from.
  LOGFONTW LogFont() const;
  // The font object, made on first use and owned by this font; a change
  // lets it go and the next call makes a new one, or takes back one of the
  // last objects let go when the properties return to theirs.
  HFONT Handle() const;

  // From another font: every property; when the two resolutions differ the
  // point size is kept rather than the pixel height.
  void Assign(const TPersistent* Source) override;

private:
  // A property of the font object changed: the object is kept aside.
  void FontChanged();

  mutable TKeptGraphicsObjects<LOGFONTW, 16> FKept;
  mutable LOGFONTW FObjectLogFont{};
  UnicodeString FName;
  int32_t FHeight;
  int32_t FPixelsPerInch = kDefaultScreenPixelsPerInch;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
  TFontCharset FCharset = DEFAULT_CHARSET;
  TFontPitch FPitch = fpDefault;
  int32_t FOrientation = 0;
  TFontQuality FQuality = fqDefault;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// How the pen's colour combines with what is already there.
enum TPenMode {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};

// The binary raster operation (R2_*) of a pen mode.
int PenModeToRop2(TPenMode mode);

class TPen : public TGraphicsObject {
public:
  TPen();

  // clNone draws nothing.
  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  // Width 0 is one device pixel whatever the mapping. Negative widths are
  // ignored.
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t width);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle style);
  // Applied by the canvas when it selects the pen; not part of the object.
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode mode);

  // Made on first use; a change lets it go, to be taken back when the
  // properties return to it.
  HPEN Handle() const;
  void Assign(const TPersistent* Source) override;

private:
  struct TPenKey {
    int32_t Style;
    int32_t Width;
    uint32_t Color;
  };
  TPenKey Key() const;
  void PenChanged();

  mutable TKeptGraphicsObjects<TPenKey, 8> FKept;
  mutable TPenKey FObjectKey{};
  TColor FColor = clBlack;
  int32_t FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

enum TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};

class TBrush : public TGraphicsObject {
public:
  TBrush();

  // clNone fills nothing.
  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle style);
  // A bitmap whose pixels tile the fill, whatever the style; not owned.
  // The pattern is copied when the brush object is made, so a bitmap
  // changed later needs the brush set again.
  TBitmap* Bitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* bitmap);

  // Made on first use; a change lets it go, to be taken back when the
  // properties return to it (brushes of a pattern bitmap are freed).
  HBRUSH Handle() const;
  void Assign(const TPersistent* Source) override;

private:
  struct TBrushKey {
    uint32_t Style;
    uint32_t Color;
    uint32_t Hatch;
  };
  void BrushChanged();

  mutable TKeptGraphicsObjects<TBrushKey, 8> FKept;
  mutable TBrushKey FObjectKey{};
  mutable bool FObjectKeyed = false;
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  TBitmap* FBitmap = nullptr;
};
