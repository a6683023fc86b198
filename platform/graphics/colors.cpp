/*
 * Converts between three forms of a colour: the TColor value, the plain value it draws in, and its
 * text. Two constant tables hold all the data: one gives plain values by system colour index, the
 * other pairs values with identifiers. ColorToRGB goes through GetSysColor to the first table.
 * ColorToString and StringToColor try the identifier table first and fall back to numbers. Nothing
 * here changes shared state, so calls may come in any order.
 */
#include "platform/graphics/colors.h"

#include <array>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"

namespace {

// Red goes in the low byte, the TColor order: Rgb(58, 110, 165) gives 0xA56E3A. The table below is
// filled by position, so each row must stay at the index its comment names.
constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16);
}

// The classic scheme. Index 25 names no colour.
constexpr std::array<uint32_t, COLOR_MENUBAR + 1> kSystemColors = {
    Rgb(212, 208, 200),  // COLOR_SCROLLBAR
    Rgb(58, 110, 165),   // COLOR_BACKGROUND
    Rgb(10, 36, 106),    // COLOR_ACTIVECAPTION
    Rgb(128, 128, 128),  // COLOR_INACTIVECAPTION
    Rgb(212, 208, 200),  // COLOR_MENU
    Rgb(255, 255, 255),  // COLOR_WINDOW
    Rgb(0, 0, 0),        // COLOR_WINDOWFRAME
    Rgb(0, 0, 0),        // COLOR_MENUTEXT
    Rgb(0, 0, 0),        // COLOR_WINDOWTEXT
    Rgb(255, 255, 255),  // COLOR_CAPTIONTEXT
    Rgb(212, 208, 200),  // COLOR_ACTIVEBORDER
    Rgb(212, 208, 200),  // COLOR_INACTIVEBORDER
    Rgb(128, 128, 128),  // COLOR_APPWORKSPACE
    Rgb(10, 36, 106),    // COLOR_HIGHLIGHT
    Rgb(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    Rgb(212, 208, 200),  // COLOR_BTNFACE
    Rgb(128, 128, 128),  // COLOR_BTNSHADOW
    Rgb(128, 128, 128),  // COLOR_GRAYTEXT
    Rgb(0, 0, 0),        // COLOR_BTNTEXT
    Rgb(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    Rgb(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    Rgb(64, 64, 64),     // COLOR_3DDKSHADOW
    Rgb(212, 208, 200),  // COLOR_3DLIGHT
    Rgb(0, 0, 0),        // COLOR_INFOTEXT
    Rgb(255, 255, 225),  // COLOR_INFOBK
    0,                   // unused
    Rgb(0, 0, 128),      // COLOR_HOTLIGHT
    Rgb(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    Rgb(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    Rgb(10, 36, 106),    // COLOR_MENUHILIGHT
    Rgb(212, 208, 200),  // COLOR_MENUBAR
};

// Name views a string literal, which lives as long as the program, so the table owns no text.
struct TColorIdent {
  TColor Value;
  std::u16string_view Name;
};

// The 52 identifiers in the order that decides which one names a value
// that several share.
constexpr TColorIdent kColorIdents[] = {
    {clBlack, u"clBlack"},
    {clMaroon, u"clMaroon"},
    {clGreen, u"clGreen"},
    {clOlive, u"clOlive"},
    {clNavy, u"clNavy"},
    {clPurple, u"clPurple"},
    {clTeal, u"clTeal"},
    {clGray, u"clGray"},
    {clSilver, u"clSilver"},
    {clRed, u"clRed"},
    {clLime, u"clLime"},
    {clYellow, u"clYellow"},
    {clBlue, u"clBlue"},
    {clFuchsia, u"clFuchsia"},
    {clAqua, u"clAqua"},
    {clWhite, u"clWhite"},
    {clMoneyGreen, u"clMoneyGreen"},
    {clSkyBlue, u"clSkyBlue"},
    {clCream, u"clCream"},
    {clMedGray, u"clMedGray"},
    {clActiveBorder, u"clActiveBorder"},
    {clActiveCaption, u"clActiveCaption"},
    {clAppWorkSpace, u"clAppWorkSpace"},
    {clBackground, u"clBackground"},
    {clBtnFace, u"clBtnFace"},
    {clBtnHighlight, u"clBtnHighlight"},
    {clBtnShadow, u"clBtnShadow"},
    {clBtnText, u"clBtnText"},
    {clCaptionText, u"clCaptionText"},
    {clDefault, u"clDefault"},
    {clGradientActiveCaption, u"clGradientActiveCaption"},
    {clGradientInactiveCaption, u"clGradientInactiveCaption"},
    {clGrayText, u"clGrayText"},
    {clHighlight, u"clHighlight"},
    {clHighlightText, u"clHighlightText"},
    {clHotLight, u"clHotLight"},
    {clInactiveBorder, u"clInactiveBorder"},
    {clInactiveCaption, u"clInactiveCaption"},
    {clInactiveCaptionText, u"clInactiveCaptionText"},
    {clInfoBk, u"clInfoBk"},
    {clInfoText, u"clInfoText"},
    {clMenu, u"clMenu"},
    {clMenuBar, u"clMenuBar"},
    {clMenuHighlight, u"clMenuHighlight"},
    {clMenuText, u"clMenuText"},
    {clNone, u"clNone"},
    {clScrollBar, u"clScrollBar"},
    {cl3DDkShadow, u"cl3DDkShadow"},
    {cl3DLight, u"cl3DLight"},
    {clWindow, u"clWindow"},
    {clWindowFrame, u"clWindowFrame"},
    {clWindowText, u"clWindowText"},
};
// Stops the build when an entry is added or dropped without updating the count here.
static_assert(std::size(kColorIdents) == 52);

}  // namespace

uint32_t GetSysColor(int index) {
  // ColorToRGB can pass any low byte, so indexes 31 to 255 do arrive and must not reach the array.
  // Index 25 passes this test and gets its 0 from the table.
  if (index < 0 || index >= static_cast<int>(kSystemColors.size())) return 0;
  return kSystemColors[static_cast<size_t>(index)];
}

TColor ColorToRGB(TColor color) {
  // The sign bit is the 0x80000000 flag, and only the low byte picks the colour: clHighlight is
  // 0xFF00000D, index 13, which gives 0x6A240A. clNone and clDefault are positive and pass
  // through.
  if (color < 0) return static_cast<TColor>(GetSysColor(color & 0xFF));
  return color;
}

bool ColorToIdent(TColor color, UnicodeString& ident) {
  for (const TColorIdent& entry : kColorIdents) {
    // Compares the values as they stand, without resolving system colours: clWindow is named
    // clWindow, although it draws in the same white as clWhite.
    if (entry.Value == color) {
      ident = entry.Name;
      return true;
    }
  }
  return false;
}

// Leaves color untouched when no name matches, so StringToColor can go on to read the text as a
// number.
bool IdentToColor(std::u16string_view ident, TColor& color) {
  for (const TColorIdent& entry : kColorIdents) {
    if (SameText(ident, entry.Name)) {
      color = entry.Value;
      return true;
    }
  }
  return false;
}

UnicodeString ColorToString(TColor color) {
  UnicodeString text;
  if (ColorToIdent(color, text)) return text;
  // The cast to unsigned makes a system colour print as its bit pattern. 0x123456, which has no
  // name, becomes "$00123456".
  return u"$" + IntToHex(static_cast<uint32_t>(color), 8);
}

TColor StringToColor(std::u16string_view text) {
  // Holds no value until one of the two attempts below succeeds; it is read only after a success.
  TColor color;
  if (IdentToColor(text, color)) return color;
  if (TryStrToInt(text, color)) return color;
  throw EConvertError(u"'" + UnicodeString(text) + u"' is not a valid colour");
}
