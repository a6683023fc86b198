// Tables of the RTF reader. A row is defined (\trowd, \cellx and the cell
// words) before its cells in top-level tables and after them, in
// \nesttableprops, in nested ones; the cells' text ends with \cell or
// \nestcell and the row with \row or \nestrow. The reader builds the
// paragraph tree from it: a table paragraph holds rows, a row holds cells
// (standard paragraphs flagged paprIsTable), a cell holds its text and, as
// children, its further paragraphs and nested tables. A row receives its
// definitions when it ends, so both orders read alike.
#include "source/formats/rtf/ZqRTFReaderTables.h"

#include <algorithm>
#include <cstdlib>

#include "platform/rtl/strutils.h"
#include "source/formats/rtf/ZqRTFReader.h"
#include "source/formats/rtf/ZqRTFReaderBorderSides.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

namespace {

// The values an attribute cell holds.
constexpr int32_t kMaxCellValue = 8388607;
int32_t ClampValue(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, -kMaxCellValue, kMaxCellValue));
}

// Cell definitions a row keeps. Rows of other programs have a few dozen
// cells at most; past this the definitions are dropped (the cells and
// their text stay), so a hostile row cannot make millions of them.
constexpr int32_t kMaxCells = 4096;

// Two rows belong to one table while their widths differ by at most this
// and their left edges by less than kMaxLeftShift.
constexpr int32_t kMaxWidthShift = 20;
constexpr int32_t kMaxLeftShift = 21;

// Destinations whose characters go into paragraphs: only there do the
// words that build tables act.
bool TextGoesToParagraphs(TZqRDS d) {
  switch (d) {
    case rdsSkip:
    case rdszqobjdata:
    case rdsPicture:
    case rdsFontTbl:
    case rdsColorTable:
    case rdsLevelText:
    case rdsFieldStringBuilder:
    case rdszqextradata:
    case rdsZqBinDataHex:
    case rdsPicName:
    case rdsPicSource:
    case rdsParPic:
    case rdsffname:
    case rdsffdeftext:
    case rdsffformat:
    case rdsShpinst:
    case rdsShprslt:
    case rdsShpText:
    case rdsShpSP:
    case rdsShpSN:
    case rdsShpSV:
    case rdsAnyString:
    case rdsAnySVString:
    case rdsFieldParams:
    case rdsParName:
    case rdsCellName:
    case rdsCellCommand:
    case rdsZqTable:
    case rdsStyleSheet:
    case rdsListName:
    case rdsPNTextA:
    case rdsPNTextB:
    case rdsInfoItem:
    case rdsInfoItemName:
    case rdsFootnote:
    case rdsBookmark:
    case rdsMergePar:
    case rdsMergeVar:
    case rdsFormattedText:
      return false;
    default:
      return true;
  }
}

bool IsStandardPar(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsSTDPar; }

// A table without a width of its own fills the width it is given: a row
// of 100 % asks for no more than that, so the table keeps no percentage.
// Writing a table without width gives 100 %, and reading it back must not
// turn it into one with a width of its own.
constexpr int32_t kFullWidthPC = 10000;

// The percentage of the width a table has now: its own, else the full
// width when it has no fixed width either. A width of a few twips is
// none: the writer gives such a table the full width, as it does one
// without width.
int32_t TableWidthPC(TParagraph* table) {
  int32_t percent = 0;
  if (table->AGet(ZqAT_BoxWidth_PC, percent)) return percent;
  int32_t width = 0;
  return table->AGet(ZqAT_BoxWidth, width) && width > kMaxWidthShift ? 0 : kFullWidthPC;
}

}  // namespace

// ============================================================= definitions

void TZqRTFReadTable::Clear() {
  CellWidth.clear();
  CellBorder.clear();
  CellBestWidth.clear();
  CellFlags.clear();
  CellCount = 0;
  CellLast = 0;
  SpaceBetweenCells = 0;
  SpaceBetweenCellsH = 0;
  RowLeft = 0;
  AllWidth = 0;
  DefinedWidth = 0;
  BoxWidth = 0;
  BoxWidth_PC = 0;
  PendingWidthUnit = -1;
  PendingWidth = -1;
  RowAlign = 0;
  RowHeight = 0;
  RowFlags = 0;
  SurplusReported = false;
}

bool TZqRTFReadTable::Reserve(int32_t i) {
  if (i < 0 || i >= kMaxCells) return false;
  const auto n = static_cast<size_t>(i) + 1;
  if (CellWidth.size() < n) {
    CellWidth.resize(n, 0);
    CellBorder.resize(n, 0);
    CellBestWidth.resize(n, 0);
    CellFlags.resize(n, 0);
  }
  return true;
}

TZqRTFTableStack::TZqRTFTableStack(TZqRTFProps* props)
    : FRTFProps(props), FTableRowStyle(std::make_unique<TZqTextStyle>(props)) {}

TZqTextStyle* TZqRTFTableStack::GetTableCellStyle(int32_t index) {
  if (index < 0 || index >= kMaxCells) return nullptr;
  const auto i = static_cast<size_t>(index);
  if (FTableCellStyle.size() <= i) FTableCellStyle.resize(i + 1);
  if (!FTableCellStyle[i]) FTableCellStyle[i] = std::make_unique<TZqTextStyle>(FRTFProps);
  return FTableCellStyle[i].get();
}

void TZqRTFTableStack::ClearDefinition() {
  FRowTbl.Clear();
  FTableRowStyle = std::make_unique<TZqTextStyle>(FRTFProps);
  FTableCellStyle.clear();
}

void TZqRTFTableStack::CloseFlags() {
  FInsideTable = false;
  FInsideRow = false;
  FInsideCell = false;
  FTableRow = nullptr;
  FFirstCellInRow = nullptr;
  FLastCellInRow = nullptr;
}

// ================================================================== levels

void TZqRTFReader::ResetTables() { FTableVar = TZqRTFTableVar{}; }

int32_t TZqRTFReader::TableDepth() const {
  return std::clamp(FTableVar.Depth(), 0, kMaxTableDepth - 1);
}

TZqRTFTableStack& TZqRTFReader::TableLevel(int32_t d) {
  d = std::clamp(d, 0, kMaxTableDepth - 1);
  auto& levels = FTableVar.Levels;
  while (static_cast<int32_t>(levels.size()) <= d) {
    levels.push_back(std::make_unique<TZqRTFTableStack>(FRTFProps));
  }
  return *levels[static_cast<size_t>(d)];
}

void TZqRTFReader::SetCurrent(TParagraph* par) {
  TParagraph* old = FCurrentParagraph;
  if (old == par) return;
  if (old != nullptr && !IsTableOrRow(old)) old->Optimize();
  FCurrentParagraph = par;
  FScippedChar = 0;
  FLastWasHyphen = false;
  LastWasLead = false;
  FUtf8Bytes.clear();
  // A table or row takes no text: the next text finds its cell first.
  if (par != nullptr && IsTableOrRow(par)) FTableVar.FTablePrepareNeeded = true;
}

void TZqRTFReader::ForgetForeignLevels() {
  // Levels whose table lies in another block are not this text's: it
  // opens its own. A header or footer sets the levels outside it aside,
  // so this only guards against a block changed under the reader.
  for (auto& level : FTableVar.Levels) {
    if (level->FTableParent != nullptr && level->FTableParent->RTFDataBlock() != FWorkRTFData) {
      level->CloseFlags();
      level->FTableParent = nullptr;
      level->FLastRowInTable = nullptr;
    }
  }
}

void TZqRTFReader::CloseTableLevels(int32_t d) {
  auto& levels = FTableVar.Levels;
  d = std::max(d, 0);
  for (auto k = static_cast<int32_t>(levels.size()) - 1; k >= d; --k) {
    TZqRTFTableStack& level = *levels[static_cast<size_t>(k)];
    if (level.FInsideRow && level.FTableRow != nullptr && level.FTableRow->HasChildren() &&
        level.FRowTbl.CellCount > 0) {
      EndRow(k);
    }
    level.CloseFlags();
    level.FDontCombineTables = false;
  }
}

int32_t TZqRTFReader::CellTextLengthAhead() const {
  // Cells are short: a look at the next few hundred bytes only, so that a
  // long look at every cell does not cost more than its text.
  return TextLengthAhead(512);
}

TParagraph* TZqRTFReader::AppendCellParagraph(TParagraph* cell) {
  TParagraph* cur = FCurrentParagraph;
  TParagraph* after = nullptr;
  if (cur != nullptr && cur->ParentPar() == cell && cur->NextPar() == nullptr) {
    after = cur;
  } else if (cell->HasChildren()) {
    after = cell->LastChild();
  }
  TParagraph* par = after != nullptr ? FWorkRTFData->InsertParEx(after, false)
                                     : FWorkRTFData->InsertChildPar(cell);
  const int32_t ahead = CellTextLengthAhead();
  if (ahead > 0) par->SetCapacity(ahead + 4);
  par->SetLoadedCharAttr(FAttrInterface->GetCharAttr());
  TakeGroupState(par, true);
  SetCurrent(par);
  return par;
}

// ================================================================= opening

bool TZqRTFReader::OpenTable(int32_t d) {
  TZqRTFTableStack& level = TableLevel(d);
  TParagraph* cur = FCurrentParagraph;
  TParagraph* table = nullptr;
  if (d == 0 && cur != nullptr && cur->ParagraphType() == zqIsTableRow &&
      cur->ParentPar() != nullptr && cur->ParentPar()->ParentPar() == nullptr) {
    // A row is current while its level is not open: the row's table goes on.
    ZqDebugOutput(u"RTFReader: Table nesting problem:" + IntToStr(GetReadPosition()));
    level.FTableParent = cur->ParentPar();
    level.FInsideTable = true;
    level.FInsideRow = false;
    level.FInsideCell = false;
    level.FLastRowInTable = nullptr;
    return true;
  }
  auto reusable = [&](TParagraph* p) {
    // An empty paragraph that nothing was written into becomes the table.
    return IsStandardPar(p) && !p->prop.Contains(paprIsTable) && p->CharCount == 0 &&
           !p->HasChildren();
  };
  if (d == 0) {
    if (cur == nullptr) {
      table = AppendParagraph(0);
    } else if (cur->ParentPar() == nullptr && reusable(cur)) {
      table = cur;
    } else {
      TParagraph* anchor = cur;
      while (anchor->ParentPar() != nullptr) anchor = anchor->ParentPar();
      table = FWorkRTFData->InsertParEx(anchor, false);
    }
  } else {
    TZqRTFTableStack& outer = TableLevel(d - 1);
    TParagraph* cell = outer.FInsideCell ? outer.FLastCellInRow : nullptr;
    if (cell == nullptr) return false;
    if (cur != nullptr && cur->ParentPar() == cell && cur->NextPar() == nullptr && reusable(cur) &&
        !FTableVar.FCellParFinished) {
      table = cur;
    } else {
      TParagraph* after = nullptr;
      if (cur != nullptr && cur->ParentPar() == cell && cur->NextPar() == nullptr) {
        after = cur;
      } else if (cell->HasChildren()) {
        after = cell->LastChild();
      }
      table = after != nullptr ? FWorkRTFData->InsertParEx(after, false)
                               : FWorkRTFData->InsertChildPar(cell);
    }
  }
  if (table == nullptr) return false;
  table->SetParagraphType(zqIsTable);
  table->prop.Exclude(paprIsTable);
  // The group's paragraph attributes were meant for the cells.
  table->ADelAllFromTo(17, 255);
  table->TabstopClear();
  if (table->BaseStyleNr() != 0) table->ASetBaseStyle(0);
  if (!FTableVar.FPendingTableName.empty()) {
    table->SetName(FTableVar.FPendingTableName);
    FTableVar.FPendingTableName.clear();
  }
  level.FTableParent = table;
  level.FInsideTable = true;
  level.FInsideRow = false;
  level.FInsideCell = false;
  level.FTableRow = nullptr;
  level.FFirstCellInRow = nullptr;
  level.FLastCellInRow = nullptr;
  level.FLastRowInTable = nullptr;
  FTableVar.FCellParFinished = false;
  SetCurrent(table);
  return true;
}

void TZqRTFReader::OpenRow(int32_t d) {
  TZqRTFTableStack& level = TableLevel(d);
  TZqRTFReadTable& def = level.FRowTbl;
  TParagraph* table = level.FTableParent;
  // The width of this row, as far as its definition is known now.
  int32_t width = 0;
  if (!FOptIgnoreTableWidth) width = def.BoxWidth > 0 ? def.BoxWidth : def.DefinedWidth;
  if (table->HasChildren()) {
    bool split = false;
    int32_t tableWidth = 0;
    if (width > 0 && table->AGet(ZqAT_BoxWidth, tableWidth) &&
        std::abs(int64_t{tableWidth} - width) > kMaxWidthShift) {
      split = true;
    }
    if (def.BoxWidth_PC > 0 &&
        std::abs(int64_t{TableWidthPC(table)} - 2 * int64_t{def.BoxWidth_PC}) > kMaxWidthShift) {
      split = true;
    }
    if (std::abs(int64_t{table->AGetDef(ZqAT_BoxMarginLeft, 0)} - def.RowLeft) >= kMaxLeftShift) {
      split = true;
    }
    if (split) {
      // A row of another width or left edge starts a table of its own.
      TParagraph* next = FWorkRTFData->InsertParEx(table, false);
      next->SetParagraphType(zqIsTable);
      level.FTableParent = table = next;
      level.FLastRowInTable = nullptr;
    }
  }
  TParagraph* last = level.FLastRowInTable;
  TParagraph* row = nullptr;
  if (last != nullptr && last->ParentPar() == table && last->NextPar() == nullptr) {
    row = FWorkRTFData->InsertParEx(last, false, zqIsTableRow);
  } else {
    row = FWorkRTFData->InsertChildPar(table, zqIsTableRow);
  }
  level.FLastRowInTable = row;
  if (FNeedNewPageNextTime) {
    FNeedNewPageNextTime = false;
    row->prop.Include(paprNewPage);
  }
  // A section starts at a row of the outermost table only: a nested row
  // lies in a cell, where no section break can be written.
  if (FNewSectionPending && d == 0) StartSectionAtRow(row);
  if (FOptIgnoreTableWidth) def.AllWidth = 0;
  if (def.RowLeft != 0) table->ASet(ZqAT_BoxMarginLeft, ClampValue(def.RowLeft));
  def.LastAllWidth = def.AllWidth;
  def.AllWidth = 0;
  level.FTableRow = row;
  level.FFirstCellInRow = nullptr;
  level.FLastCellInRow = nullptr;
  level.FInsideRow = true;
  level.FInsideCell = false;
  SetCurrent(table);
}

void TZqRTFReader::StartSectionAtRow(TParagraph* row) {
  FNewSectionPending = false;
  // A table whose own paragraph starts a section holds nothing before its
  // first row: a section starting there leaves that one without text, and
  // takes its place, as the later of two breaks in a row does (the earlier
  // one's headers and footers are then set aside). Our file says the
  // table's section at the table, which the next load gives its first row.
  TParagraph* table = row->ParentPar();
  TParagraph* start = row;
  if (table != nullptr && row->PrevPar() == nullptr && table->prop.Contains(paprNewSection)) {
    start = table;
  }
  if (!start->CanStartSection()) return;
  AssignSectionToParagraph(start);
  ApplySectionBreak(start);
}

void TZqRTFReader::OpenCell(int32_t d) {
  TZqRTFTableStack& level = TableLevel(d);
  TParagraph* row = level.FTableRow;
  TParagraph* last = level.FLastCellInRow;
  TParagraph* cell = nullptr;
  if (last != nullptr && last->ParentPar() == row && last->NextPar() == nullptr) {
    cell = FWorkRTFData->InsertParEx(last, false);
  } else {
    cell = FWorkRTFData->InsertChildPar(row);
  }
  cell->prop.Include(paprIsTable);
  const int32_t ahead = CellTextLengthAhead();
  if (ahead > 0) cell->SetCapacity(ahead + 4);
  cell->SetLoadedCharAttr(FAttrInterface->GetCharAttr());
  TakeGroupState(cell, true);
  if (level.FFirstCellInRow == nullptr) level.FFirstCellInRow = cell;
  level.FLastCellInRow = cell;
  level.FInsideCell = true;
  FTableVar.FCellParFinished = false;
  SetCurrent(cell);
}

bool TZqRTFReader::OpenTableLevel(int32_t d) {
  TZqRTFTableStack& level = TableLevel(d);
  if (level.FInsideCell && level.FLastCellInRow != nullptr) return true;
  if (level.FDontCombineTables) {
    // \tblend: what follows at this level is another table.
    level.FDontCombineTables = false;
    if (level.FInsideTable) {
      if (level.FInsideRow && level.FTableRow != nullptr && level.FTableRow->HasChildren() &&
          level.FRowTbl.CellCount > 0) {
        EndRow(d);
      }
      level.CloseFlags();
    }
  }
  if (!level.FInsideTable || level.FTableParent == nullptr) {
    if (!OpenTable(d)) return false;
  }
  if (!level.FInsideRow || level.FTableRow == nullptr) OpenRow(d);
  OpenCell(d);
  return true;
}

void TZqRTFReader::PrepareTableParagraph() {
  // Asked for where no text goes to paragraphs (a font table, a picture),
  // the table or row stays current: the preparing waits for the text that
  // does, which must not land on the table (a damaged font table may end
  // with a \pard and go on as text).
  if (FWorkRTFData == nullptr || !TextGoesToParagraphs(FStack->FDestination)) return;
  FTableVar.FTablePrepareNeeded = false;
  ForgetForeignLevels();
  if (!FStack->InTable) {
    FTableVar.FCurrentInTable = false;
    FTableVar.FCellParFinished = false;
    TParagraph* cur = FCurrentParagraph;
    const bool open = !FTableVar.Levels.empty() && FTableVar.Levels[0]->FInsideTable &&
                      FTableVar.Levels[0]->FTableParent != nullptr;
    TParagraph* table = open ? FTableVar.Levels[0]->FTableParent : nullptr;
    CloseTableLevels(0);
    if (table == nullptr && cur != nullptr && (IsTableOrRow(cur) || cur->ParentPar() != nullptr)) {
      // Text outside tables while the paragraph is still one of a table.
      table = cur;
    }
    if (table == nullptr) return;
    // Text outside the table ends it; a paragraph follows the table.
    while (table->ParentPar() != nullptr) table = table->ParentPar();
    SetCurrent(table);
    TParagraph* par = AppendParagraph(ParagraphLengthAhead());
    if (par != nullptr) TakeGroupState(par, true);
    return;
  }
  const int32_t depth = TableDepth();
  int32_t reached = -1;
  for (int32_t d = 0; d <= depth; ++d) {
    if (!OpenTableLevel(d)) break;
    reached = d;
  }
  CloseTableLevels(reached + 1);
  if (reached < 0) return;
  TZqRTFTableStack& level = TableLevel(reached);
  TParagraph* cell = level.FLastCellInRow;
  TParagraph* cur = FCurrentParagraph;
  // The cell's last paragraph takes the text, unless it was ended or is a
  // nested table: then a new one follows it.
  TParagraph* last = nullptr;
  if (cur != nullptr && ((cur == cell && !cell->HasChildren()) ||
                         (cur->ParentPar() == cell && cur->NextPar() == nullptr))) {
    last = cur;
  } else {
    last = cell->HasChildren() ? cell->LastChild() : cell;
  }
  if (FTableVar.FCellParFinished || !IsStandardPar(last)) {
    AppendCellParagraph(cell);
  } else {
    SetCurrent(last);
  }
  FTableVar.FCellParFinished = false;
  if (FNewSectionPending && reached == 0 && level.FTableRow != nullptr) {
    StartSectionAtRow(level.FTableRow);
  }
  FTableVar.FCurrentInTable = true;
  FTableVar.FCurrentTableDepth = FTableVar.Depth();
}

// ================================================================ endings

void TZqRTFReader::EndCell(bool nested) {
  if (!nested) {
    // \cell ends a cell of the outermost table.
    FTableVar.FTableDepth = 0;
    if (FTableVar.FTableStart > 0) FTableVar.FTableStart = 0;
  }
  // A cell end means its paragraph was one of a table.
  FStack->InTable = true;
  ForgetForeignLevels();
  const int32_t d = TableDepth();
  TZqRTFTableStack& level = TableLevel(d);
  // A cell still open (its text, or a table nested in it, read) ends
  // without a paragraph of its own, unless a bookmark or list text read in
  // it after a nested table waits for one: it stays in the cell.
  if (!level.FInsideCell || !FDelayedTxtObj.empty() || !FWBuffer.empty()) PrepareParagraph();
  FlushHeldText();
  TParagraph* cur = FCurrentParagraph;
  if (cur != nullptr && cur->CharCount == 0 && !IsTableOrRow(cur)) {
    cur->SetLoadedCharAttr(FAttrInterface->GetCharAttr());
  }
  // A background picture named in the cell belongs to the paragraph the
  // cell end closes.
  if (FParPicPending && cur != nullptr && !IsTableOrRow(cur)) LoadParagraphPicture(cur);
  if (cur != nullptr && cur->CharCount > 0 && !IsTableOrRow(cur)) StartRestartedLevel(cur);
  FTableVar.FCellParFinished = false;
  FTableVar.FTablePrepareNeeded = true;
  if (!level.FInsideCell) return;
  CloseTableLevels(d + 1);
  level.FInsideCell = false;
  SetCurrent(level.FTableRow);
}

void TZqRTFReader::EndRow(int32_t d) {
  ForgetForeignLevels();
  TZqRTFTableStack& level = TableLevel(d);
  TZqRTFReadTable& def = level.FRowTbl;
  CloseTableLevels(d + 1);
  FTableVar.FCellParFinished = false;
  FTableVar.FTablePrepareNeeded = true;
  TParagraph* row = level.FInsideRow ? level.FTableRow : nullptr;
  TParagraph* table = level.FTableParent;
  if (row == nullptr || table == nullptr) {
    // Definitions without cells have nothing to go to.
    level.FInsideCell = false;
    return;
  }
  // 1. The row store, gaps and row flags.
  row->AMerge(level.FTableRowStyle.get(), true, 2, 255);
  if (def.SpaceBetweenCellsH != 0) {
    if (!row->AHasAttrib(ZqAT_PaddingLeft)) row->ASet(ZqAT_PaddingLeft, def.SpaceBetweenCellsH);
    if (!row->AHasAttrib(ZqAT_PaddingRight)) row->ASet(ZqAT_PaddingRight, def.SpaceBetweenCellsH);
    def.RowFlags |= 64 | 256;
  } else if (def.SpaceBetweenCells != 0) {
    row->ASet(ZqAT_PaddingAll, def.SpaceBetweenCells);
  }
  const int32_t flags = def.RowFlags;
  if ((flags & 1) != 0) row->prop.Include(paprIsHeader);
  if ((flags & 2) != 0) row->prop.Include(paprIsFooter);
  if ((flags & 2048) != 0) row->prop.Include(paprIsCollapsed);
  if ((flags & 4) != 0) row->ASet(ZqAT_ParKeep, 1);
  if ((flags & 8) != 0) row->ASet(ZqAT_ParKeepN, 1);
  if ((flags & 16) != 0) row->prop.Include(paprAutoFit);
  if ((flags & 32) != 0) row->prop.Include(paprRightToLeft);
  // Paddings and spacings count only with their unit given.
  static constexpr int32_t kSideBits[4] = {64, 128, 256, 512};
  static constexpr int32_t kPadding[4] = {ZqAT_PaddingLeft, ZqAT_PaddingTop, ZqAT_PaddingRight,
                                          ZqAT_PaddingBottom};
  static constexpr int32_t kSpacing[4] = {ZqAT_CellSpaceL, ZqAT_CellSpaceT, ZqAT_CellSpaceR,
                                          ZqAT_CellSpaceB};
  for (int side = 0; side < 4; ++side) {
    if ((flags & kSideBits[side]) == 0) {
      row->ADel(kPadding[side]);
      row->ADel(kSpacing[side]);
    }
  }
  // 2. Heights: negative exact, positive at least.
  if (!FOptIgnoreRowHeight && def.RowHeight != 0) {
    const int32_t h = ClampValue(std::abs(int64_t{def.RowHeight}));
    if (def.RowHeight < 0) {
      row->ASet(ZqAT_BoxMaxHeight, h);
      row->ASet(ZqAT_BoxMinHeight, h);
    } else {
      row->ASet(ZqAT_BoxMinHeight, h);
    }
  }
  if (def.RowAlign == 1 || def.RowAlign == 2) {
    table->ASet(ZqAT_Box_Align, def.RowAlign == 1 ? 8 : 16);
  }
  if (def.CellCount == 0) Problem(u"Cellcount = 0 in TableDepth " + IntToStr(d));
  // 3. The cells, by their index in the row.
  const bool firstRow = table->ChildPar() == row;
  const bool single = def.CellCount == 1;
  int32_t i = 0;
  for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar(), ++i) {
    cell->prop.Include(paprIsTable);
    if (i >= def.CellCount) continue;
    const auto k = static_cast<size_t>(i);
    if (k < level.FTableCellStyle.size() && level.FTableCellStyle[k]) {
      cell->AMerge(level.FTableCellStyle[k].get(), true, 2, 255);
    }
    const int32_t cellFlags = def.CellFlags[k];
    int32_t border = def.CellBorder[k];
    // The same right line as the first cell's: the painter draws both at
    // the merge's right edge, so a line of the merged cell's own that
    // differs is seen and stays.
    auto sameRightLine = [](TParagraph* a, TParagraph* b) {
      for (const int32_t code : {ZqAT_BorderTypeR, ZqAT_BorderWidthR, ZqAT_BorderColorR}) {
        if (a->AGetDef(code, 0) != b->AGetDef(code, 0)) return false;
      }
      return true;
    };
    if ((cellFlags & TZqRTFReadTable::kColMerge) != 0 && k > 0 &&
        (def.CellFlags[k - 1] & TZqRTFReadTable::kColMerge) == 0 &&
        (def.CellBorder[k - 1] & border & 4) != 0 && cell->PrevPar() != nullptr &&
        sameRightLine(cell, cell->PrevPar())) {
      // The right border of a merge's first cell is the right edge of the
      // whole merge, which files give to the merged cell after it too. The
      // first cell holds it for the merge; a merged cell has no width and
      // no border of its own to show.
      border &= ~4;
      cell->ADel(ZqAT_BorderTypeR);
      cell->ADel(ZqAT_BorderWidthR);
      cell->ADel(ZqAT_BorderColorR);
    }
    if (border != 0) cell->ASet(ZqAT_BorderFlags, border);
    const int32_t best = def.CellBestWidth[k];
    // A cell of automatic width has a \cellx only because every cell
    // needs one: fixing it at that width would stop the layout sizing it.
    const bool automatic = (cellFlags & TZqRTFReadTable::kWidthAuto) != 0;
    if (single) {
      // The one cell's width is the table's, unless the row gives a
      // percentage of the page (which our writer gives a table without a
      // width of its own).
      if (firstRow && !automatic && def.BoxWidth_PC <= 0) {
        table->ASet(ZqAT_BoxWidth, ClampValue(def.CellWidth[k]));
      }
    } else if ((cellFlags & TZqRTFReadTable::kWidthPercent) != 0 && best > 0) {
      cell->ASet(ZqAT_COLWIDTH_PC, ClampValue(2 * int64_t{best}));
    } else if ((cellFlags & TZqRTFReadTable::kWidthTwips) != 0 && best > 0) {
      cell->ASet(ZqAT_COLWIDTH, best);
    } else if (!automatic) {
      cell->ASet(ZqAT_COLWIDTH, ClampValue(def.CellWidth[k]));
    }
    if ((cellFlags & TZqRTFReadTable::kRowMerge) != 0) cell->prop.Include(paprRowMerge);
    if ((cellFlags & TZqRTFReadTable::kColMerge) != 0) cell->prop.Include(paprColMerge);
    // The first cell of a merge says so itself, as the model's merges do.
    if ((cellFlags & TZqRTFReadTable::kRowMergeFirst) != 0) cell->prop.Include(paprRowMergeFirst);
    if ((cellFlags & TZqRTFReadTable::kColMergeFirst) != 0) cell->prop.Include(paprColMergeFirst);
  }
  // 4. The table: left edge and width.
  if (def.RowLeft != 0) table->ASet(ZqAT_BoxMarginLeft, ClampValue(def.RowLeft));
  const bool sized =
      (flags & 16) == 0 || (FRTFDataCollection->FormatOptions() & zqDisableAutosizeTables) != 0;
  const int32_t tableWidth = table->AGetDef(ZqAT_BoxWidth, 0);
  if (sized && (firstRow || tableWidth < def.DefinedWidth)) {
    if (def.BoxWidth > 0) {
      table->ASet(ZqAT_BoxWidth, ClampValue(def.BoxWidth));
    } else if (def.BoxWidth_PC > 0) {
      const int32_t percent = ClampValue(2 * int64_t{def.BoxWidth_PC});
      if (percent != kFullWidthPC) {
        table->ASet(ZqAT_BoxWidth_PC, percent);
      } else {
        table->ADel(ZqAT_BoxWidth_PC);
      }
    } else if (!FOptIgnoreTableWidth && def.DefinedWidth > tableWidth) {
      table->ASet(ZqAT_BoxWidth, ClampValue(def.DefinedWidth));
    }
  }
  // 5. The level: the next row comes, its cells after.
  def.CellLast = 0;
  level.FTableRow = nullptr;
  level.FFirstCellInRow = nullptr;
  level.FLastCellInRow = nullptr;
  level.FInsideRow = false;
  level.FInsideCell = false;
  SetCurrent(table);
}

// =============================================================== property

bool TZqRTFReader::IsTableAction(int32_t ActionID) {
  return (ActionID >= 198 && ActionID <= 251) || (ActionID >= 50 && ActionID <= 57);
}

void TZqRTFReader::SetCellDefinition(int32_t code, int32_t value, bool neutral) {
  TZqRTFTableStack& level = TableLevel(TableDepth());
  TZqTextStyle* store = level.GetTableCellStyle(level.FRowTbl.CellCount);
  if (store == nullptr) return;
  if (neutral) {
    store->ASetNeutral(code, ClampValue(value));
  } else {
    store->ASet(code, ClampValue(value));
  }
}

void TZqRTFReader::TablePard() {
  // A \pard in text collected elsewhere (a footnote's, for instance)
  // leaves the depth of the table around it.
  if (TextGoesToParagraphs(FStack->FDestination)) FTableVar.FTableDepth = 0;
}

TZqRDS TZqRTFReader::NestTablePropsDestination() { return rdsNestRowProps; }

bool TZqRTFReader::TablePageBreakAtEmptyParagraph() {
  if (CellParagraphEnded()) {
    // The cell's paragraph was ended: the break goes to the paragraph
    // that takes the next text, as after a paragraph end outside tables,
    // and makes none of its own.
    FNeedNewPageNextTime = true;
    return true;
  }
  if (!FTableVar.FCurrentInTable || !FStack->InTable) return false;
  TParagraph* cur = FCurrentParagraph;
  if (cur != nullptr && cur->CharCount > 0) return false;
  ForgetForeignLevels();
  TZqRTFTableStack& level = TableLevel(TableDepth());
  if (!level.FInsideRow || level.FTableRow == nullptr) return false;
  level.FTableRow->prop.Include(paprNewPage);
  return true;
}

bool TZqRTFReader::FinishTableParagraph(TParagraph* par, bool pageBreak) {
  if (!FTableVar.FCurrentInTable || par == nullptr) return false;
  TZqRTFTableStack& level = TableLevel(TableDepth());
  TParagraph* cell = level.FInsideCell ? level.FLastCellInRow : nullptr;
  if (cell == nullptr || (par != cell && par->ParentPar() != cell)) return false;
  FTableVar.FCellParFinished = true;
  if (pageBreak && level.FTableRow != nullptr) level.FTableRow->prop.Include(paprNewPage);
  return true;
}

bool TZqRTFReader::NewTableParagraph() {
  if (!FTableVar.FCurrentInTable) return false;
  TParagraph* par = FCurrentParagraph;
  TZqRTFTableStack& level = TableLevel(TableDepth());
  TParagraph* cell = level.FInsideCell ? level.FLastCellInRow : nullptr;
  if (par == nullptr || cell == nullptr || (par != cell && par->ParentPar() != cell)) return false;
  FTableVar.FCellParFinished = true;
  return true;
}

void TZqRTFReader::FinishTables() {
  // Rows the input left open still take their definitions.
  CloseTableLevels(0);
  // With report groups this waits until they are nested: a paragraph added
  // now would become a group's child.
  if (!FHasReportGroups) EndWithParagraphAfterTable();
}

void TZqRTFReader::EndWithParagraphAfterTable() {
  if (FClipboardOperation || FRTFData == nullptr) return;
  TParagraph* last = FRTFData->LastPar();
  if (last == nullptr || last->ParagraphType() != zqIsTable) return;
  // A document never ends with a table: the text after it has a place.
  TParagraph* par = FRTFData->InsertParEx(last, false);
  par->SetLoadedCharAttr(FAttrInterface->GetCharAttr());
  SetCurrent(par);
}

void TZqRTFReader::ReadTableBorderProperty(int32_t ActionID, int32_t Value) {
  if (FReadingStyle != nullptr || !(FStack->InTable || FStack->FInTROWD)) return;
  if (FBorderSide < 0 || FBorderSide >= kZqRTFTableBorderSides) return;
  const TZqRTFBorderSide& side = kZqRTFBorderSides[FBorderSide];
  TZqRTFTableStack& level = TableLevel(TableDepth());
  TZqRTFReadTable& def = level.FRowTbl;
  const bool cellRange = FBorderRange == 2;
  TZqTextStyle* store =
      cellRange ? level.GetTableCellStyle(def.CellCount) : level.FTableRowStyle.get();
  if (store == nullptr) return;
  const long double version = FWrittenByQuorvexVersion;
  const bool oldBorders = version > 0 && version < 5;
  switch (ActionID) {
    case 63: {
      // "No border" words change nothing.
      if (Value == 1) return;
      if (cellRange) {
        if (!def.Reserve(def.CellCount)) return;
        def.CellBorder[static_cast<size_t>(def.CellCount)] |= side.Flag;
      } else {
        store->ASetAdd(ZqAT_BorderFlags, side.Flag);
      }
      if (Value == 0) return;
      const bool roundsTo4 = version >= 3.5L && version < 4.5L;
      store->ASet(roundsTo4 ? ZqAT_BorderType : side.Type, ClampValue(Value));
      if (!cellRange) store->ASet(ZqAT_BorderType, ClampValue(Value));
      return;
    }
    case 64: {
      const int32_t width = std::clamp(Value, 0, 750);
      if (width == 0) return;
      store->ASet(oldBorders ? ZqAT_BorderWidth : side.Width, width);
      return;
    }
    case 65:
      if (Value == 0 || MapColor(Value) == 0) return;
      store->ASet(oldBorders ? ZqAT_BorderColor : side.Color, MapColor(Value));
      return;
    case 66:
      // Cells take no padding from their borders' spacing.
      if (Value == 0 || cellRange) return;
      if (oldBorders) {
        const bool version3 = version >= 3 && version < 4;
        store->ASet(ZqAT_PaddingAll,
                    ClampValue(version3 ? static_cast<int64_t>(Value) * 5 / 2 : Value));
      } else if (side.Padding != 0) {
        store->ASet(side.Padding, ClampValue(Value));
      }
      return;
    default:
      return;
  }
}

void TZqRTFReader::ReadTableProperty(int32_t ActionID, int32_t Value) {
  if (FReadingStyle != nullptr || !TextGoesToParagraphs(FStack->FDestination)) return;
  switch (ActionID) {
    case 198:  // \tblstart
      if (FOptIgnoreTableSETags) return;
      FTableVar.FTableStart = std::min(FTableVar.FTableStart + 1, kMaxTableDepth - 1);
      FStack->InTable = true;
      if (FStack->BaseStyleNr() != 0) FStack->ASetBaseStyle(0);
      FStack->ParNrStyle = 0;
      {
        const int32_t d = TableDepth();
        CloseTableLevels(d);
        TZqRTFTableStack& level = TableLevel(d);
        level.ClearDefinition();
        level.TableFlags = 0;
      }
      FTableVar.FTablePrepareNeeded = true;
      return;
    case 199:  // \tblend
      if (FOptIgnoreTableSETags) return;
      TableLevel(TableDepth()).FDontCombineTables = true;
      if (FTableVar.FTableStart >= 0) --FTableVar.FTableStart;
      FTableVar.FTablePrepareNeeded = true;
      return;
    case 200:  // \row
    case 203:  // \nestrow
      if (ActionID == 200) {
        FTableVar.FTableDepth = 0;
        if (FTableVar.FTableStart > 0) FTableVar.FTableStart = 0;
      }
      EndRow(TableDepth());
      return;
    case 201:  // \cell
    case 204:  // \nestcell
      EndCell(ActionID == 204);
      return;
    case 202:  // \intbl
      FStack->InTable = true;
      return;
    case 205: {  // \itap
      if (Value >= 1) FStack->InTable = true;
      const int32_t depth =
          static_cast<int32_t>(std::clamp<int64_t>(int64_t{Value} - 1, 0, kMaxTableDepth - 1));
      FTableVar.FTableDepth = depth;
      // Deeper levels ended: their definitions and tables are done with.
      CloseTableLevels(depth + 1);
      for (size_t k = static_cast<size_t>(depth) + 1; k < FTableVar.Levels.size(); ++k) {
        FTableVar.Levels[k]->ClearDefinition();
      }
      // The next text finds its cell at this depth: a level closed here is
      // opened anew.
      FTableVar.FTablePrepareNeeded = true;
      return;
    }
    case 206: {  // \trowd
      // A row definition always starts afresh, also when a second one
      // comes within a row (after a nested table, for instance).
      TableLevel(TableDepth()).ClearDefinition();
      ResetParagraph(true);
      FStack->InTable = true;
      FStack->FInTROWD = true;
      if (FStack->BaseStyleNr() != 0) FStack->ASetBaseStyle(0);
      return;
    }
    case 207:  // \tcelld
      FRTFDataCollection->StatusMsg(20, u"CellProps");
      return;
    default:
      break;
  }
  TZqRTFTableStack& level = TableLevel(TableDepth());
  TZqRTFReadTable& def = level.FRowTbl;
  const int32_t cell = def.CellCount;
  switch (ActionID) {
    case 210:  // \lastrow
      def.RowFlags |= 1024;
      return;
    case 211: {  // \trleft
      def.RowLeft = ClampValue(Value);
      const long double version = FWrittenByQuorvexVersion;
      def.CellLast = version > 0 && version < 5.19L - 1e-9L ? 0 : def.RowLeft;
      return;
    }
    default:
      break;
  }
  // The rest defines the row or a cell: only inside a table.
  if (!(FStack->InTable || FStack->FInTROWD)) return;
  auto cellStore = [&]() { return level.GetTableCellStyle(cell); };
  auto dropped = [&]() {
    if (!def.SurplusReported) {
      def.SurplusReported = true;
      Problem(u"Cell definitions past " + IntToStr(kMaxCells) + u" in a row dropped at " +
              IntToStr(GetReadPosition()));
    }
  };
  switch (ActionID) {
    case 212: {  // \cellx
      int64_t edge = ClampValue(Value);
      const int64_t last = def.CellLast;
      // Edges going backwards give narrow cells rather than negative ones.
      if (edge < last) edge = ClampValue(last + 30);
      if (def.Reserve(cell)) {
        def.CellWidth[static_cast<size_t>(cell)] = ClampValue(edge - last);
        ++def.CellCount;
      } else {
        dropped();
      }
      def.AllWidth = def.DefinedWidth = ClampValue(edge - def.RowLeft);
      def.CellLast = static_cast<int32_t>(edge);
      return;
    }
    case 213:    // \clmgf
    case 214:    // \clmrg
    case 215:    // \clvmgf
    case 216: {  // \clvmrg
      if ((ActionID == 215 || ActionID == 216) && FOptIgnoreRowMerge) return;
      if (!def.Reserve(cell)) return;
      static constexpr int32_t kMergeBits[4] = {
          TZqRTFReadTable::kColMergeFirst, TZqRTFReadTable::kColMerge,
          TZqRTFReadTable::kRowMergeFirst, TZqRTFReadTable::kRowMerge};
      def.CellFlags[static_cast<size_t>(cell)] |= kMergeBits[ActionID - 213];
      return;
    }
    case 217:  // \trftsWidth
    case 218:  // \trwWidth
      (ActionID == 217 ? def.PendingWidthUnit : def.PendingWidth) = std::max(Value, 0);
      if (def.PendingWidthUnit >= 0 && def.PendingWidth >= 0) {
        if (def.PendingWidthUnit == 3) def.BoxWidth = ClampValue(def.PendingWidth);
        if (def.PendingWidthUnit == 2) def.BoxWidth_PC = ClampValue(def.PendingWidth);
        def.PendingWidthUnit = -1;
        def.PendingWidth = -1;
      }
      return;
    case 219:  // \trgaph
      def.SpaceBetweenCellsH = std::clamp(Value, 0, kMaxCellValue);
      return;
    case 220:  // \tbllk...
      level.TableFlags |= Value;
      return;
    case 221:  // \trautofit
      if (Value != 0) def.RowFlags |= 16;
      return;
    case 222:  // \trhdr, \trkeep, \rtlrow, \ltrrow ...
      if (Value == 1000) {
        def.RowFlags &= ~32;
      } else {
        def.RowFlags |= Value;
      }
      return;
    case 223:  // \trql, \trqc, \trqr
      def.RowAlign = Value;
      if (Value == 0) def.CellLast = def.RowLeft = 0;
      return;
    case 224:  // \trrh
      def.RowHeight = ClampValue(Value);
      return;
    case 225:
    case 226:
    case 227:
    case 228: {  // \trpaddl, \trpaddt, \trpaddr, \trpaddb
      static constexpr int32_t kCodes[4] = {ZqAT_PaddingLeft, ZqAT_PaddingTop, ZqAT_PaddingRight,
                                            ZqAT_PaddingBottom};
      level.FTableRowStyle->ASetNeutral(kCodes[ActionID - 225], ClampValue(Value));
      return;
    }
    case 229:
    case 230:
    case 231:
    case 232:  // \trpaddfl ... \trpaddfb
    case 237:
    case 238:
    case 239:
    case 240: {  // \trspdfl ... \trspdfb
      static constexpr int32_t kBits[4] = {64, 128, 256, 512};
      if (Value == 3) def.RowFlags |= kBits[(ActionID - 229) % 8];
      return;
    }
    case 233:
    case 234:
    case 235:
    case 236: {  // \trspdl, \trspdt, \trspdr, \trspdb
      static constexpr int32_t kCodes[4] = {ZqAT_CellSpaceL, ZqAT_CellSpaceT, ZqAT_CellSpaceR,
                                            ZqAT_CellSpaceB};
      level.FTableRowStyle->ASetNeutral(kCodes[ActionID - 233], ClampValue(Value));
      return;
    }
    case 241:
    case 242:
    case 243:
    case 244: {  // \clpadl, \clpadt, \clpadr, \clpadb
      static constexpr int32_t kCodes[4] = {ZqAT_PaddingLeft, ZqAT_PaddingTop, ZqAT_PaddingRight,
                                            ZqAT_PaddingBottom};
      if (TZqTextStyle* store = cellStore()) {
        store->ASetNeutral(kCodes[ActionID - 241], ClampValue(Value));
      }
      return;
    }
    case 250:  // \clwWidth
      if (def.Reserve(cell)) def.CellBestWidth[static_cast<size_t>(cell)] = ClampValue(Value);
      return;
    case 251:  // \clftsWidth
      if (!def.Reserve(cell)) return;
      if (Value == 2) def.CellFlags[static_cast<size_t>(cell)] |= TZqRTFReadTable::kWidthPercent;
      if (Value == 3) def.CellFlags[static_cast<size_t>(cell)] |= TZqRTFReadTable::kWidthTwips;
      if (Value == 1) def.CellFlags[static_cast<size_t>(cell)] |= TZqRTFReadTable::kWidthAuto;
      return;
    case 50: {  // \clshdng: whole percent; below one percent is none
      const int64_t n = std::llabs(int64_t{Value});
      if (TZqTextStyle* store = cellStore()) store->ASet(ZqAT_ShadingValue, ClampValue(n / 100));
      return;
    }
    case 51:
    case 52: {  // \clcbpat, \clcfpat
      // The automatic colour, or one the colour table does not define,
      // gives the cell no colour: painting it black with white text left
      // white text on an unpainted cell.
      const int32_t index = Value < 0 ? 0 : MapColor(Value);
      TZqTextStyle* store = cellStore();
      if (store == nullptr || index == 0) return;
      store->ASetNeutral(ActionID == 51 ? ZqAT_BGColor : ZqAT_FGColor, index);
      return;
    }
    case 53:  // \clshdnil, \clbg...
      if (TZqTextStyle* store = cellStore()) store->ASet(ZqAT_ShadingType, ClampValue(Value));
      return;
    case 57:  // \clshdrawnil, \rawclbg...: only within a cell border
      if (FBorderRange != 2) return;
      if (TZqTextStyle* store = cellStore()) store->ASet(ZqAT_ShadingType, ClampValue(Value));
      return;
    default:
      // \irow, \irowband, \clpadf..., \cl...raw: nothing to keep.
      return;
  }
}
