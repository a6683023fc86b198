// The RTF writer: tables, rows and cells, top-level and nested. A top-level
// row writes its definition before its cells; a nested row writes it after
// them, in "{\*\nesttableprops ...}".
#include <algorithm>

#include "source/formats/rtf/ZqRTFWriter.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Turns a table tree into RTF control words through paired start and end calls, tables around rows
// and rows around cells. The table start settles section and page breaks and raises FWritingTable;
// rows and cells read that depth to choose top-level or nested words. WriteRowAttributes works out
// the geometry for both kinds of row, summing cell widths into right edges. FSectionRowWritten
// tells the first row that its break is already out, and FCellFieldMarks keeps an entry per open
// cell. Starts and ends must pair up, because a row's end closes the brace its start opened.
bool RTFRowWantsNewPage(TParagraph* row) {
  if (row->prop.Contains(paprNewPage)) return true;
  for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
    if (cell->prop.Contains(paprNewPage)) return true;
  }
  return false;
}

// The laid-out width of a cell in twips; 0 when it was never laid out.
int32_t RTFLaidOutWidth(TParagraph* cell, TZqRTFProps* props) {
  // A missing props object or a resolution of zero or less also gives 0, which keeps the division
  // below from dividing by zero.
  if (cell->IsWidth() == 0 || props == nullptr || props->XPixelsPerInch() <= 0) return 0;
  // 96 pixels at 96 pixels per inch give 96 * 1440 / 96 = 1440 twips. The product is taken in 64
  // bits because a large width times 1440 can exceed 32 bits; the division drops any fraction.
  return static_cast<int32_t>(int64_t{cell->IsWidth()} * 1440 / props->XPixelsPerInch());
}

// The cell and every cell that encloses it are the last of their rows.
bool RTFIsLastCellAllTheWayOut(TParagraph* cell) {
  for (TParagraph* c = cell; c != nullptr; c = c->ParentCell()) {
    // A following sibling at any level reached settles the answer, so a last cell inside a table
    // that sits in a first column does not count.
    if (c->NextPar() != nullptr) return false;
    TParagraph* row = c->ParentPar();
    TParagraph* table = row != nullptr ? row->ParentPar() : nullptr;
    if (table == nullptr) break;
    if (table->ParentPar() == nullptr || !table->ParentPar()->prop.Contains(paprIsTable)) break;
  }
  return true;
}

}  // namespace

// Forgets the character and paragraph state last written, so that text after a table start is not
// compared with what stood before it. WriteCell resets the two character fields itself and leaves
// FCurrParId alone.
void TZqRTFWriter::ResetCharState() {
  FCurrCharIndex = -1;
  FCurrCharId = 0;
  FCurrParId = 0;
}

// ================================================================ tables

bool TZqRTFWriter::WriteTable(TParagraph* table, TZqTextStyle*, bool start) {
  const bool tags = !FOptIgnoreTableSETags && !FOptNoQuorvexProps;
  if (start) {
    // A table nested in a cell starts no section: the break's group end
    // would split the row around it.
    const bool nested = FWritingTable > 0;
    TParagraph* firstRow = table->ChildPar();
    if (!nested && IsSectionBreak(table)) {
      // The break is written with FATableLevel at zero, as for text outside a table, and the level
      // is put back afterwards. The same save and restore surrounds each section break here.
      const int32_t level = FATableLevel;
      FATableLevel = 0;
      WriteSectionBreak(table, table->prop.Contains(paprNewPage) && !FOptNoPageBreaks);
      FATableLevel = level;
    } else if (!nested && firstRow != nullptr && IsSectionBreak(firstRow)) {
      // The section that the first row starts starts before the table:
      // written inside the table's start it would split the row.
      if (table->prop.Contains(paprNewPage) && !FOptNoPageBreaks && !FOptNoQuorvexProps) {
        // The table's own page flag is about to be folded into the row's section break, so this
        // word records separately that the table had it.
        Wd("\\zqpage");
      }
      // A flag on the table, the row or one of the row's cells is enough, and together they still
      // lead to a single break.
      const bool newPage = (table->prop.Contains(paprNewPage) || RTFRowWantsNewPage(firstRow)) &&
                           !FOptNoPageBreaks;
      const int32_t level = FATableLevel;
      FATableLevel = 0;
      WriteSectionBreak(firstRow, newPage);
      FATableLevel = level;
      // WriteRow compares its row with this pointer and skips the section break, which would
      // otherwise be written twice.
      FSectionRowWritten = firstRow;
    } else if (table->prop.Contains(paprNewPage) && !FOptNoPageBreaks) {
      W(FOptNoQuorvexProps ? "\\page\\par" : "\\zqignpar\\page\\par");
    }
    Wd("\\pard");
    ClearParCacheInEffect();
    CurrData.FLastNumberStyle = nullptr;
    CurrData.FLastWasNoWrap = false;
    if (!FOptNoQuorvexProps && !table->Name().empty()) {
      W("{\\*\\zqtable{");
      W(EscapeGroupText(table->Name()));
      W("}}");
    }
    // Raised after the nesting test above and before the tag, so the outermost table is number 1.
    // The end branch writes its tag before lowering the depth, which gives both tags of a pair the
    // same number. An empty table gets no tags but still counts in the depth.
    ++FWritingTable;
    if (tags && table->ChildPar() != nullptr) Wv("\\tblstart", FWritingTable);
    ResetCharState();
  } else {
    if (tags && table->ChildPar() != nullptr) Wv("\\tblend", FWritingTable);
    FWritingTable = std::max(FWritingTable - 1, 0);
  }
  // Paragraph and character properties from before the boundary no longer hold on either side of
  // it, so the next text must restate them.
  FNeedPard = true;
  FNeedPlain = true;
  return true;
}

// ================================================================== rows

void TZqRTFWriter::WriteRowHeightAndFlags(TParagraph* row) {
  TParagraph* table = row->ParentPar();
  Wv("\\trleft", table != nullptr ? table->AGetDef(ZqAT_BoxMarginLeft, 0) : 0);
  int32_t exact = 0;
  // In RTF a negative \trrh is an exact height and a positive one a minimum. A maximum of 400
  // gives \trrh-400; with no maximum, a minimum of 300 gives \trrh300, and with neither, \trrh0
  // leaves the height automatic.
  if (row->AGet(ZqAT_BoxMaxHeight, exact)) {
    Wv("\\trrh", -exact);
  } else {
    Wv("\\trrh", row->AGetDef(ZqAT_BoxMinHeight, 0));
  }
  if (row->prop.Contains(paprIsHeader)) Wd("\\trhdr");
  if (row->prop.Contains(paprIsFooter)) Wd("\\trfooter");
  if (row->prop.Contains(paprIsCollapsed)) Wd("\\trhidden");
  if (row->prop.Contains(paprRightToLeft)) Wd("\\rtlrow");
}

bool TZqRTFWriter::WriteRow(TParagraph* row, TZqTextStyle*, bool start, bool OnlySelected) {
  // WriteTable has already counted the current table, so depth 1 is a top-level row and 2 or more
  // a nested one.
  const bool nested = FWritingTable >= 2;
  if (start) {
    if (nested) {
      // This brace stays open around the nested row's cells and is closed by the last brace of the
      // end branch.
      W("{");
      return true;
    }
    // The first row starts from a clean state: a number bracket left open by earlier text must be
    // closed before the row's group opens, or the groups would interleave.
    if (row->PrevPar() == nullptr) {
      CloseNumberBracket();
      CurrData = TZqWrtStack{};
      FNeedPard = true;
    }
    const bool newPage = RTFRowWantsNewPage(row) && !FOptNoPageBreaks;
    const bool sectionWritten = FSectionRowWritten == row;
    // Cleared at each top-level row, so the note from WriteTable serves one row and cannot
    // suppress a later break.
    FSectionRowWritten = nullptr;
    if (sectionWritten) {
      // Its section break went before the table.
    } else if (IsSectionBreak(row)) {
      const int32_t level = FATableLevel;
      FATableLevel = 0;
      WriteSectionBreak(row, newPage);
      FATableLevel = level;
    } else if (newPage) {
      W(FOptNoQuorvexProps ? "\\page\\par" : "\\zqignpar\\page\\par");
    }
    W("{\\trowd");
    WriteRowHeightAndFlags(row);
    int32_t left = 0;
    int32_t right = 0;
    // \trgaph holds one value for both sides, so it is written only when both paddings are set and
    // equal. Unequal ones are left to the per-side words in WriteRowAttributes.
    if (row->AGet(ZqAT_PaddingLeft, left) && row->AGet(ZqAT_PaddingRight, right) &&
        left == right) {
      Wv("\\trgaph", left);
    }
    FNeedSpace = true;
    WriteRowAttributes(row, OnlySelected);
    return true;
  }
  if (!nested) {
    W("\\row}");
  } else {
    // Readers that do not know \nesttableprops skip the whole group because of the \* mark.
    // \nestrow must stay inside it, after the definition it ends.
    W("{\\*\\nesttableprops\\trowd");
    WriteRowHeightAndFlags(row);
    FNeedSpace = true;
    WriteRowAttributes(row, OnlySelected);
    W("\\nestrow}");
    W("}");
  }
  // Both branches end in a closing brace, which already delimits what follows, so no space is
  // needed.
  FNeedSpace = false;
  return true;
}

void TZqRTFWriter::WriteRowAttributes(TParagraph* row, bool OnlySelected) {
  TParagraph* table = row->ParentPar();
  // 1. Padding.
  const int32_t padDefault = row->AGetDef(ZqAT_PaddingAll, 0);
  auto padding = [&](std::string_view word, int32_t code) {
    int32_t value = 0;
    // A side that is set wins even when it is 0; the common padding fills in only unset sides.
    // With a common value of 100 and left set to 0, left is written as 0 and the other three as
    // 100. The 3 in each prefix word declares the unit as twips.
    if (row->AGet(code, value)) {
      Wv(word, value);
    } else if (padDefault != 0) {
      Wv(word, padDefault);
    }
  };
  padding("\\trpaddfl3\\trpaddl", ZqAT_PaddingLeft);
  padding("\\trpaddft3\\trpaddt", ZqAT_PaddingTop);
  padding("\\trpaddfr3\\trpaddr", ZqAT_PaddingRight);
  padding("\\trpaddfb3\\trpaddb", ZqAT_PaddingBottom);
  // 2. Cell spacing.
  auto spacing = [&](std::string_view word, int32_t code) {
    int32_t value = 0;
    if (row->AGet(code, value)) Wv(word, value);
  };
  spacing("\\trspdfl3\\trspdl", ZqAT_CellSpaceL);
  spacing("\\trspdft3\\trspdt", ZqAT_CellSpaceT);
  spacing("\\trspdfr3\\trspdr", ZqAT_CellSpaceR);
  spacing("\\trspdfb3\\trspdb", ZqAT_CellSpaceB);
  // 3. Row borders.
  const int32_t rowFlags = row->AGetDef(ZqAT_BorderFlags, 0);
  // The number passed with each border is its bit in the flags: 1 left, 2 top, 4 right, 8 bottom,
  // 128 inner vertical, 256 inner horizontal.
  if (rowFlags != 0) {
    WriteBorder(row, "\\trbrdrl", true, false, 0, ZqAT_BorderColorL, ZqAT_BorderWidthL,
                ZqAT_BorderTypeL, 1, rowFlags);
    WriteBorder(row, "\\trbrdrr", true, false, 0, ZqAT_BorderColorR, ZqAT_BorderWidthR,
                ZqAT_BorderTypeR, 4, rowFlags);
    WriteBorder(row, "\\trbrdrt", true, false, 0, ZqAT_BorderColorT, ZqAT_BorderWidthT,
                ZqAT_BorderTypeT, 2, rowFlags);
    WriteBorder(row, "\\trbrdrb", true, false, 0, ZqAT_BorderColorB, ZqAT_BorderWidthB,
                ZqAT_BorderTypeB, 8, rowFlags);
    WriteBorder(row, "\\trbrdrv", true, false, 0, ZqAT_BorderColorV, ZqAT_BorderWidthV,
                ZqAT_BorderTypeV, 128, rowFlags);
    WriteBorder(row, "\\trbrdrh", true, false, 0, ZqAT_BorderColorH, ZqAT_BorderWidthH,
                ZqAT_BorderTypeH, 256, rowFlags);
  }
  // 4. Row width.
  if (FOptcellmaxwidth) {
    // Width type 2 counts in fiftieths of a percent, so 5000 is the full width.
    W("\\trftsWidth2\\trwWidth5000");
    FNeedSpace = true;
  } else {
    int32_t width = row->AGetDef(ZqAT_BoxWidth, 0);
    // Widths of 20 twips or less count as unset: the row's width is tried first, then the table's,
    // then a percentage.
    if (width <= 20 && table != nullptr) width = table->AGetDef(ZqAT_BoxWidth, 0);
    if (width > 20) {
      Wv("\\trftsWidth", 3);
      Wv("\\trwWidth", width);
    } else {
      int32_t percent = table != nullptr ? table->AGetDef(ZqAT_BoxWidth_PC, 0) : 0;
      if (percent <= 20) percent = row->AGetDef(ZqAT_BoxWidth_PC, 10000);
      Wv("\\trftsWidth", 2);
      // Percentages are stored in hundredths and RTF wants fiftieths, hence the halving: the
      // default of 10000 becomes 5000, which is 100 percent.
      Wv("\\trwWidth", percent / 2);
    }
  }
  // 5. Cell definitions.
  int32_t x = table != nullptr ? table->AGetDef(ZqAT_BoxMarginLeft, 0) : 0;
  TZqRTFSectionProps& page = FRTFDataCollection->Header();
  for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
    if (OnlySelected && !cell->prop.Contains(paprCellIsSelected)) continue;
    const bool colMerge = cell->prop.Contains(paprColMerge);
    const int32_t laidOut = RTFLaidOutWidth(cell, FRTFProps);
    int32_t colWidth = 0;
    const bool hasColWidth = cell->AGet(ZqAT_COLWIDTH, colWidth);
    int32_t w = 0;
    if (hasColWidth) {
      // An ordinary cell is never written narrower than it was laid out: a column width of 1000
      // with a laid-out 1440 gives 1440. A merged cell keeps its stated width, and without one it
      // stays at 0 and does not move the edge.
      w = colMerge ? colWidth : std::max(colWidth, laidOut);
    } else if (!colMerge) {
      w = cell->IsWidth() == 0 ? 720 : laidOut;
    }
    bool stretched = false;
    if (FOptcellmaxwidth && RTFIsLastCellAllTheWayOut(cell)) {
      // At this point x is still the cell's left edge, so this is the space left up to the right
      // page margin: 12240 - 1440 - 1440 - 3000 = 6360. If nothing is left, the width found above
      // stands.
      const int32_t rest = page.PageWidth() - page.LeftMargin() - page.RightMargin() - x;
      if (rest > 0) {
        w = rest;
        stretched = true;
      }
    }
    x += w;
    int32_t flags = cell->AGetDef(ZqAT_BorderFlags, 0);
    TParagraph* prev = cell->PrevPar();
    // Other programs draw the right edge of a merge with the right border
    // of its merged cell; here the merge's first cell holds it. A merged
    // cell without a right border of its own writes the first cell's line.
    TZqTextStyle* rightLine = cell;
    if (colMerge && prev != nullptr && !prev->prop.Contains(paprColMerge) &&
        (prev->AGetDef(ZqAT_BorderFlags, 0) & 4) != 0) {
      // For example, flags 5 on the first cell and 0 on the merged one give flags 4 here, with
      // colour, width and type read from the first cell.
      if ((flags & 4) == 0) rightLine = prev;
      flags |= 4;
    }
    if (flags != 0) {
      WriteBorder(cell, "\\clbrdrb", true, false, 0, ZqAT_BorderColorB, ZqAT_BorderWidthB,
                  ZqAT_BorderTypeB, 8, flags);
      WriteBorder(rightLine, "\\clbrdrr", true, false, 0, ZqAT_BorderColorR, ZqAT_BorderWidthR,
                  ZqAT_BorderTypeR, 4, flags);
      WriteBorder(cell, "\\clbrdrt", true, false, 0, ZqAT_BorderColorT, ZqAT_BorderWidthT,
                  ZqAT_BorderTypeT, 2, flags);
      WriteBorder(cell, "\\clbrdrl", true, false, 0, ZqAT_BorderColorL, ZqAT_BorderWidthL,
                  ZqAT_BorderTypeL, 1, flags);
    }
    WriteShading(cell, false, false, true);
    const int32_t percent = cell->AGetDef(ZqAT_COLWIDTH_PC, 0);
    // The preferred width is chosen in order: stated column width, percentage, laid-out width, or
    // automatic (type 1) when never laid out. A stretched cell puts its percentage first. A merged
    // cell with neither width nor percentage writes none.
    if (stretched) {
      if (percent != 0) {
        Wv("\\clftsWidth", 2);
        Wv("\\clwWidth", percent / 2);
      } else {
        Wv("\\clftsWidth", 3);
        Wv("\\clwWidth", w);
      }
    } else if (hasColWidth) {
      Wv("\\clftsWidth", 3);
      Wv("\\clwWidth", w);
    } else if (percent != 0) {
      Wv("\\clftsWidth", 2);
      Wv("\\clwWidth", percent / 2);
    } else if (!colMerge) {
      if (cell->IsWidth() == 0) {
        Wv("\\clftsWidth", 1);
      } else {
        Wv("\\clftsWidth", 3);
        Wv("\\clwWidth", laidOut);
      }
    }
    if (cell->prop.Contains(paprRowMerge)) {
      Wd("\\clvmrg");
    } else if (cell->prop.Contains(paprRowMergeFirst)) {
      Wd("\\clvmgf");
    }
    TParagraph* next = cell->NextPar();
    // A merged cell needs a cell before it to join. The start of a merge is also recognised from
    // the next cell's flag, so it need not carry paprColMergeFirst itself.
    if (colMerge && prev != nullptr) {
      Wd("\\clmrg");
    } else if (next != nullptr && (cell->prop.Contains(paprColMergeFirst) ||
                                   next->prop.Contains(paprColMerge))) {
      Wd("\\clmgf");
    }
    TParagraph* source = cell;
    if (cell->prop.Contains(paprRowMerge)) {
      // Cells continuing a vertical merge take padding and vertical alignment from the cell that
      // StartSpan returns, so the merged area is described alike in each row. If it returns null,
      // the cell's own values serve.
      if (TParagraph* first = cell->StartSpan()) source = first;
    }
    const int32_t cellPadDefault = source->AGetDefInherited(ZqAT_PaddingAll, 0);
    auto cellPadding = [&](std::string_view word, int32_t code) {
      int32_t value = 0;
      if (source->AGet(code, value)) {
        Wv(word, value);
      } else if (cellPadDefault != 0) {
        Wv(word, cellPadDefault);
      }
    };
    cellPadding("\\clpadfl3\\clpadl", ZqAT_PaddingLeft);
    cellPadding("\\clpadfr3\\clpadr", ZqAT_PaddingRight);
    cellPadding("\\clpadft3\\clpadt", ZqAT_PaddingTop);
    cellPadding("\\clpadfb3\\clpadb", ZqAT_PaddingBottom);
    const int32_t vert = source->AGetDefInherited(ZqAT_VertAlignment, 0);
    Wd(vert == 1 ? "\\clvertalc" : vert == 2 ? "\\clvertalb" : vert == 3 ? "\\clvertalj"
                                                                        : "\\clvertalt");
    // \cellx ends a cell's definition in RTF, so every property of the cell has to be written
    // before it.
    Wv("\\cellx", x);
  }
}

// ================================================================= cells

bool TZqRTFWriter::WriteCell(TParagraph* cellpar, TZqTextStyle*, bool start) {
  if (!start) {
    if (!FCellFieldMarks.empty()) {
      // Runs before the cell mark, so that field groups begun inside the cell do not stretch
      // across its end. The marks form a stack because a nested cell opens and closes while its
      // outer cell is still open.
      CloseOpenFields(FCellFieldMarks.back().first, FCellFieldMarks.back().second);
      FCellFieldMarks.pop_back();
    }
    Wd(FWritingTable > 1 ? "\\nestcell" : "\\cell");
    FNeedPard = true;
    FNeedPlain = true;
    CurrData = TZqWrtStack{};
    return true;
  }
  FCellFieldMarks.emplace_back(FFieldOpen, FHyperOpen);
  WritePard();
  TZqRTFStyleElement* style = ParStyleOf(cellpar->BaseStyleNr());
  if (style != nullptr && style->_RTF_ID > 0 && (FStoreOptions & soNoStyleTable) == 0) {
    Wv("\\plain\\s", style->_RTF_ID);
    // The \plain just written returns the text to the default font, so the code page follows font
    // 0, and the next \plain would be redundant.
    FRunCodePage = FontCodePage(0);
    FIgnoreNextPlain = true;
  }
  FLastParStyle = style;
  FLastParHadStyle = style != nullptr;
  WriteParProps(cellpar, false, true, true);
  WriteParDirection(cellpar);
  FNeedSpace = true;
  FCurrCharIndex = -1;
  FCurrCharId = 0;
  WriteShading(cellpar, false, false, true);
  FNeedPlain = true;
  // The low 24 bits hold the index used here, and 0 counts as none. A cell with no text and no
  // children has no run to carry its character attributes, so they are written now.
  const auto loaded = static_cast<int32_t>(cellpar->LoadedCharAttr() & 0xFFFFFF);
  if (cellpar->CharCount == 0 && cellpar->ChildPar() == nullptr && loaded != 0) {
    // WritingPar points at the cell just for the UpdateCharAttr call and is then restored, so the
    // caller's paragraph is undisturbed.
    TParagraph* const writing = WritingPar;
    WritingPar = cellpar;
    UpdateCharAttr(loaded);
    WritingPar = writing;
    last_charattr_index = loaded;
  } else {
    last_charattr_index = -1;
  }
  return true;
}
