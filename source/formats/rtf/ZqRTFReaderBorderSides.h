// The border sides the reader's border words choose (\brdrl, \clbrdrt,
// \trbrdrv, ...): each side's BorderFlags bit and its type, width, colour
// and padding codes (0: none). Rows and cells have the first eight sides.
#pragma once

#include <cstdint>

#include "source/model/ZqRTEDefsConsts.h"

struct TZqRTFBorderSide {
  int32_t Flag, Type, Width, Color, Padding;
};

inline constexpr int32_t kZqRTFTableBorderSides = 8;

inline constexpr TZqRTFBorderSide kZqRTFBorderSides[12] = {
    {1, ZqAT_BorderTypeL, ZqAT_BorderWidthL, ZqAT_BorderColorL, ZqAT_PaddingLeft},
    {2, ZqAT_BorderTypeT, ZqAT_BorderWidthT, ZqAT_BorderColorT, ZqAT_PaddingTop},
    {4, ZqAT_BorderTypeR, ZqAT_BorderWidthR, ZqAT_BorderColorR, ZqAT_PaddingRight},
    {8, ZqAT_BorderTypeB, ZqAT_BorderWidthB, ZqAT_BorderColorB, ZqAT_PaddingBottom},
    {128, ZqAT_BorderTypeV, ZqAT_BorderWidthV, ZqAT_BorderColorV, 0},
    {256, ZqAT_BorderTypeH, ZqAT_BorderWidthH, ZqAT_BorderColorH, 0},
    {16, ZqAT_BorderTypeDiaTLBR, ZqAT_BorderWidthDiaTLBR, ZqAT_BorderColorDiaTLBR, 0},
    {32, ZqAT_BorderTypeDiaTRBL, ZqAT_BorderWidthDiaTRBL, ZqAT_BorderColorDiaTRBL, 0},
    {64, ZqAT_BorderTypeBar, ZqAT_BorderWidthBar, ZqAT_BorderColorBar, 0},
    {0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0},
    {512, ZqAT_BorderType, ZqAT_BorderWidth, ZqAT_BorderColor, ZqAT_PaddingAll},
};
