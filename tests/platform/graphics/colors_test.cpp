// Colour values: system colours resolve to their fixed classic values, and
// colours read and write as identifiers or numbers.
#include <gtest/gtest.h>

#include "platform/graphics/colors.h"
#include "platform/rtl/exceptions.h"

TEST(Colors, ColorToRGBResolvesSystemColoursOnly) {
  const struct {
    TColor In;
    TColor Out;
  } cases[] = {
      {clBtnFace, 0xC8D0D4},
      {clBtnShadow, 0x808080},
      {clBtnHighlight, 0xFFFFFF},
      {clWindow, 0xFFFFFF},
      {clWindowText, 0x000000},
      {clHighlight, 0x6A240A},
      {clHighlightText, 0xFFFFFF},
      {clAppWorkSpace, 0x808080},
      {clInfoBk, 0xE1FFFF},
      {clMenuBar, 0xC8D0D4},
      // Plain colours and the two special values pass unchanged.
      {clRed, 0x0000FF},
      {0x123456, 0x123456},
      {clNone, clNone},
      {clDefault, clDefault},
      // Any value with the top bit names system colour of its low byte; an
      // index that names none gives black.
      {static_cast<TColor>(0x80000010), 0x808080},
      {static_cast<TColor>(0xFF000019), 0},
      {static_cast<TColor>(0xFF0000FF), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorToRGB(c.In), c.Out) << std::hex << c.In;
  }
  EXPECT_EQ(GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetSysColor(-1), 0u);
  EXPECT_EQ(GetSysColor(31), 0u);
}

TEST(Colors, IdentifiersAndNumbersReadBack) {
  const struct {
    TColor Color;
    const char16_t* Text;
  } cases[] = {
      {clBlack, u"clBlack"},
      {clWhite, u"clWhite"},
      {clMedGray, u"clMedGray"},
      {clBtnFace, u"clBtnFace"},
      {cl3DDkShadow, u"cl3DDkShadow"},
      {clWindowText, u"clWindowText"},
      {clNone, u"clNone"},
      {clDefault, u"clDefault"},
      {0x00123456, u"$00123456"},
      {static_cast<TColor>(0xFF000019), u"$FF000019"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorToString(c.Color), c.Text);
    EXPECT_EQ(StringToColor(c.Text), c.Color);
  }
  // Identifiers ignore case; numbers may be decimal or hexadecimal.
  EXPECT_EQ(StringToColor(u"CLRED"), clRed);
  EXPECT_EQ(StringToColor(u"255"), clRed);
  EXPECT_EQ(StringToColor(u"0xFF0000"), clBlue);
  TColor color = 1;
  EXPECT_FALSE(IdentToColor(u"clMauve", color));
  EXPECT_EQ(color, 1);
  UnicodeString ident = u"kept";
  EXPECT_FALSE(ColorToIdent(0x010203, ident));
  EXPECT_EQ(ident, u"kept");
  for (const char16_t* bad : {u"", u"clMauve", u"$FFG", u"12 34"}) {
    EXPECT_THROW(StringToColor(bad), EConvertError) << std::u16string(bad).size();
  }
}
