// The run attributes of one painted run of text: what SetCanvasAttr
// gathers from a character's attributes and special kinds, and what the
// text-object paint event receives.
#pragma once

#include <cstdint>

#include "platform/rtl/types.h"
#include "source/model/ZqCharacterAttr.h"

struct TZqPaintExtraParams {
  // The display record of special text in force; nil when none.
  TCharacterAttr* current_cpa = nullptr;
  // 0 none, 1 single, 6 double (the underline kinds of the run output).
  int32_t UnderlineMode = 0;
  TColor UnderlineColor = 0;
  // 0 none, 1 single, 2 double.
  int32_t StrikeOut = 0;
  bool UseUnderlineColor = false;
  bool SubScript = false;
  // 0 none, 1 all capitals, 2 small capitals, 3 all lower case.
  int32_t Capitalisation = 0;
  // Pixels, negative (an em height).
  int32_t CurrFontHeight = 0;
  bool IsHidden = false;
  bool HasHiddenStyle = false;
  bool SuperScript = false;
  // 0 none, 1 and 2 the two misspelling marks.
  int32_t SpellcheckMode = 0;
  TZqTextEffect Effect = zqeffNone;
  TColor EffectColor = 0;
  TColor BackgroundColor = 0;
  bool UseBackgroundColor = false;
  TColor TextColor = 0;
  // Hundredths of a point.
  int32_t CurrFontSize = 0;
  int32_t TextHorzScale = 0;
  int32_t TextYDisplacement = 0;
  bool OutlineDraw = false;
  bool NeedNextCharAttr = false;
  UnicodeString CurrFontName;
};
