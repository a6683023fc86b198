// The table state of the RTF reader: one row definition (the cell edges,
// borders, preferred widths and merge flags read from \trowd ... \cellx)
// and one record per nesting level (the table, row and cell paragraphs
// being filled and their open flags). The reader keeps all levels in one
// TZqRTFTableVar, so a header or footer can set the text's levels aside
// and read its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "source/model/ZqTextStyle.h"

class TParagraph;
class TZqRTFProps;

// The row definition being read.
struct TZqRTFReadTable {
  // Bits of CellFlags.
  static constexpr int32_t kRowMerge = 1;
  static constexpr int32_t kColMerge = 2;
  static constexpr int32_t kColMergeFirst = 4;   // \clmgf: first cell of a merge in the row
  static constexpr int32_t kRowMergeFirst = 8;   // \clvmgf: top cell of a merge down
  static constexpr int32_t kWidthPercent = 256;  // preferred width in 1/50 %
  static constexpr int32_t kWidthTwips = 512;    // preferred width in twips
  static constexpr int32_t kWidthAuto = 1024;    // no width of its own: layout sizes it

  // Per cell, indexed 0 .. CellCount (the cell being defined is at
  // CellCount); grown as definitions come, up to the reader's limit.
  std::vector<int32_t> CellWidth;
  std::vector<int32_t> CellBorder;
  std::vector<int32_t> CellBestWidth;
  std::vector<int32_t> CellFlags;
  int32_t CellCount = 0;
  // Right edge of the last cell defined.
  int32_t CellLast = 0;
  int32_t SpaceBetweenCells = 0;
  int32_t SpaceBetweenCellsH = 0;
  int32_t RowLeft = 0;
  // Width from the cell edges: of the row opened last, and of this one.
  int32_t LastAllWidth = 0;
  int32_t AllWidth = 0;
  // The right edge of the last \cellx minus the left edge; unlike AllWidth
  // it stays until the next \trowd.
  int32_t DefinedWidth = 0;
  int32_t BoxWidth = 0;
  int32_t BoxWidth_PC = 0;
  // \trftsWidth and \trwWidth may come in either order: each waits for
  // the other (-1 while none came).
  int32_t PendingWidthUnit = -1;
  int32_t PendingWidth = -1;
  int32_t RowAlign = 0;
  int32_t RowHeight = 0;
  // 1 header, 2 footer, 4 keep, 8 keep with next, 16 autofit, 32 right to
  // left, 64/128/256/512 padding or spacing unit given (left, top, right,
  // bottom), 1024 last row, 2048 hidden.
  int32_t RowFlags = 0;
  // Definitions past the limit that were dropped in this row.
  bool SurplusReported = false;

  void Clear();
  // Makes room for cell index i; false when i is past the limit.
  bool Reserve(int32_t i);
};

// One nesting level of tables.
struct TZqRTFTableStack {
  explicit TZqRTFTableStack(TZqRTFProps* props);

  TZqRTFProps* FRTFProps;
  TParagraph* FTableParent = nullptr;
  TParagraph* FTableRow = nullptr;
  TParagraph* FFirstCellInRow = nullptr;
  TParagraph* FLastCellInRow = nullptr;
  // The row made last in FTableParent, so rows append without a walk.
  TParagraph* FLastRowInTable = nullptr;
  TZqRTFReadTable FRowTbl;
  // Padding, spacing and borders of the row definition.
  std::unique_ptr<TZqTextStyle> FTableRowStyle;
  // Per cell index, made on demand: padding, alignment, shading, borders.
  std::vector<std::unique_ptr<TZqTextStyle>> FTableCellStyle;
  int32_t TableFlags = 0;
  bool FInsideTable = false;
  bool FInsideRow = false;
  bool FInsideCell = false;
  // \tblend: the next opening of this level starts a new table.
  bool FDontCombineTables = false;

  TZqTextStyle* GetTableCellStyle(int32_t index);
  // Forgets the row definition, its stores and the table look.
  void ClearDefinition();
  // The table, row and cell are no longer open; the paragraphs stay.
  void CloseFlags();
};

// Every level of one text (the body, or a header or footer being read),
// with the state that ties the current paragraph to them: a text read
// inside another sets the whole record aside and restores it.
struct TZqRTFTableVar {
  std::vector<std::unique_ptr<TZqRTFTableStack>> Levels;
  // \itap depth (0 outermost) and the \tblstart counter (-1: not running).
  int32_t FTableDepth = 0;
  int32_t FTableStart = -1;
  // The paragraph of a cell was ended by \par; the next text makes a new one.
  bool FCellParFinished = false;
  // The current paragraph was made ready inside a table, at this depth.
  bool FCurrentInTable = false;
  int32_t FCurrentTableDepth = 0;
  // The next text must find its paragraph first (a table or row is
  // current, or the levels changed).
  bool FTablePrepareNeeded = false;
  // The name the next table of this text takes (\zqtable); cleared when
  // used. A name read in a header stays with the header.
  UnicodeString FPendingTableName;

  int32_t Depth() const { return FTableStart >= 0 ? FTableStart : FTableDepth; }
};
