// The working state of one text output call, shared by the files of the
// content device's text output. Not part of the unit's interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/ZqPdfDC.h"
#include "platform/gdi/fonts.h"

// Sets a flag for the life of the guard.
class TFlagScope {
public:
  TFlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag = value; }
  ~TFlagScope() { flag_ = old_; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& flag_;
  bool old_;
};

struct TZqGenericPSDevice::TZqTextCall {
  int32_t x = 0, y = 0;
  uint32_t Option = 0;
  TZqRect r;
  // The text: UTF-16 (or glyph indexes with Option 16) and its 8-bit form
  // when the caller gave one.
  std::u16string w;
  bool given8 = false;
  std::string a;
  std::vector<int32_t> dx;
  bool hasDx = false;
  // Text joined from several records: where each began (empty for the
  // text of one call).
  std::vector<TZqTextPiece> pieces;
  int32_t count = 0;

  // Font and script.
  std::u16string face;  // lower case
  bool symbol = false;
  bool mixed = false;
  bool scanOutlines = false;
  bool cjk = false;
  bool type3 = false;
  bool marked = false;  // placed exactly (no italic variant)
  bool exact = false;
  bool bold = false;
  bool glyphs = false;  // w holds glyph indexes
  bool cid = false;
  // Right-to-left text in visual order with the joined forms of its
  // script: per character the glyph that draws it, and how many
  // characters (from this one on) that glyph stands for; 0 for a
  // character a glyph before it draws. Empty when the text is not shaped.
  std::vector<uint16_t> shaped;
  std::vector<uint8_t> shapedLen;
  // The glyphs of w in the work font as the text operators found them,
  // when the font has every one of them; the bookkeeping of the used
  // glyphs after the output takes them from here.
  std::vector<uint16_t> foundGlyphs;

  // Metrics of the DC font on the work DC.
  bool haveTM = false;
  TEXTMETRICW tm{};
  int32_t ascent = 0;  // outline ascent, 0 when unknown
  int32_t decoSize = 0;
  float size = 0;
  float fontBase = 0, fontHeight = 0;
  float scaling = 0;

  // Placement.
  int32_t sum = 0;       // all advances
  int32_t width = 0;     // w of the spacing step (trailing blank left out)
  int32_t alignOff = 0;  // start of the text from x
  int32_t baseOff = 0;   // baseline from y
  bool background = false;
  bool clip = false;
  bool clipOpen = false;
  bool translated = false;  // the text matrix holds the start point
  int32_t X = 0, Y = 0;     // written start position
};
