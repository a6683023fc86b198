// The document the writing benchmarks save: about 10 MB of text in
// paragraphs of 60 to 100 characters, with (runs) or without runs of bold,
// italic and coloured text and a few accented letters, every fifth
// paragraph indented.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

inline constexpr size_t kWriteBenchmarkTextSize = 10u << 20;

inline void FillWriteBenchmarkDocument(TZqRTFDataCollectionBase& doc, TZqRTFProps& props,
                                       bool runs) {
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  uint32_t attrs[4] = {0, 0, 0, 0};
  if (runs) {
    TZqCharAttr bold;
    bold.Set(ZqAT_CharStyleMask, 1);
    bold.Set(ZqAT_CharStyleON, 1);
    TZqCharAttr italic;
    italic.Set(ZqAT_CharStyleMask, 2);
    italic.Set(ZqAT_CharStyleON, 2);
    TZqCharAttr coloured;
    coloured.Set(ZqAT_CharColor, props.AddColor(0x2040C0));
    coloured.Set(ZqAT_CharFontSize, 1400);
    attrs[1] = static_cast<uint32_t>(props.Attributes()->GetIndex(bold));
    attrs[2] = static_cast<uint32_t>(props.Attributes()->GetIndex(italic));
    attrs[3] = static_cast<uint32_t>(props.Attributes()->GetIndex(coloured));
  }
  uint32_t seed = 7;
  size_t total = 0;
  int paragraph = 0;
  std::u16string line;
  TParagraph* par = nullptr;
  while (total < kWriteBenchmarkTextSize) {
    seed = seed * 1103515245u + 12345u;
    const size_t length = 60 + (seed >> 8) % 41;
    // Appending to the block walks to its end; appending behind the last
    // paragraph does not.
    par = par == nullptr ? body->AppendNewPar(true) : par->AppendNewPar(true);
    if (++paragraph % 5 == 0) par->ASet(ZqAT_IndentLeft, 360);
    size_t column = 0;
    while (column < length) {
      line.clear();
      const size_t run = runs ? 8 + (seed >> 4) % 30 : length;
      for (size_t i = 0; i < run && column < length; ++i, ++column) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t pick = (seed >> 16) % 40;
        line.push_back(pick == 0   ? u' '
                       : pick == 1 ? (runs ? u'\u00E9' : u'e')
                                   : static_cast<char16_t>(u'a' + pick % 26));
      }
      par->Insert(par->CharCount, line, attrs[runs ? (seed >> 12) % 4 : 0]);
    }
    total += length;
  }
}
