// The option sets of the editor's border and table-to-text commands.
#pragma once

#include <cstdint>

#include "platform/rtl/lists.h"
#include "platform/rtl/sets.h"
#include "source/model/ZqParagraphTypes.h"

// What SetBorderProperties changes.
enum TZqUpdateBorderProperty : uint8_t {
  zqSetBorderFlags,
  zqSetBorderType,
  zqSetBorderWidth,
  zqSetBorderColor,
  zqSetBorderSpacing,  // no effect on paragraphs and cells
  zqSetParColor,
  zqSetParShading,
  zqSetInnerBorderFlags,
  zqSetOuterBorderFlags
};
using TZqUpdateBorderProperties = TSet<TZqUpdateBorderProperty, zqSetOuterBorderFlags>;

// Which paragraphs or cells SetBorderProperties changes.
enum TZqParagraphBordApply : uint8_t {
  zqapSelection,
  zqapParagraph,
  zqapCell,
  zqapColumn,
  zqapRow,
  zqapTable,
  zqapRowFirst,
  zqapRowLast,
  zqapRowOdd,
  zqapRowEven
};

// How ConvertTableToText separates the cells: tabs (with one line per
// paragraph of the cells, or per laid-out line), ";", a given text, or one
// paragraph per cell.
enum TZqConversionMode : uint8_t {
  zqconTabsMultiline,
  zqconTabs,
  zqconDotComa,
  zqconOther,
  zqconParagraphs,
  zqconTabsMultilineEx
};
