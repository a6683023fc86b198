// Tables of the HTML reader (table, tr, td, th, tdx) with spans turned
// into merged cells; the paragraph styles elements take from the document
// and the style sheets read; the standard parameters; images.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "platform/graphics/graphic.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/common/ZqLinkedPictures.h"
#include "source/formats/common/ZqSafeNames.h"
#include "source/formats/css/ZqIOCSS.h"
#include "source/formats/html/ZqIOHTML.h"
#include "source/formats/html/ZqIOHTMLParams.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

// A cell is known by a property flag that NewCell sets, while rows and tables are known by their
// paragraph type. Null gives false here as in the two tests below, so callers pass ParentPar() or
// PrevPar() results unchecked.
bool IsCell(const TParagraph* par) { return par != nullptr && par->prop.Contains(paprIsTable); }

bool IsRow(const TParagraph* par) {
  return par != nullptr && par->ParagraphType() == zqIsTableRow;
}

bool IsTablePar(const TParagraph* par) {
  return par != nullptr && par->ParagraphType() == zqIsTable;
}

TParagraph* RowAround(TParagraph* par) {
  // The walk starts at the parent, so a row passed in is not its own answer. With nested tables
  // the innermost row around the paragraph is found; null when it stands in no row.
  for (TParagraph* p = par != nullptr ? par->ParentPar() : nullptr; p != nullptr;
       p = p->ParentPar()) {
    if (IsRow(p)) return p;
  }
  return nullptr;
}

TParagraph* TableOf(TParagraph* par) {
  // Unlike RowAround, this walk starts at the paragraph itself, so a table passed in is its own
  // answer.
  for (TParagraph* p = par; p != nullptr; p = p->ParentPar()) {
    if (IsTablePar(p)) return p;
  }
  return nullptr;
}

TParagraph* PrevRow(const TParagraph* row) {
  TParagraph* prev = row != nullptr ? row->PrevPar() : nullptr;
  return IsRow(prev) ? prev : nullptr;
}

// The percentage before a "%", or -1 when the text has none.
int32_t PercentOf(const UnicodeString& text) {
  // "50%" gives 50, and a text before the sign that is no integer gives 0. Callers therefore read
  // a negative result as "take it as pixels", a positive one as a percentage, and let 0 set
  // nothing.
  const size_t pc = text.find(u'%');
  if (pc == UnicodeString::npos) return -1;
  return StrToIntDef(Trim(text.substr(0, pc)), 0);
}

void MarkFromHTML(TParagraph* par) {
  if (par != nullptr) par->prop.Include(paprReadFromHTML);
}

}  // namespace

// ================================================================ helpers

int32_t TZqHTMLReader::PixelsToTwips(int64_t pixels) {
  // At the fallback of 96 pixels to the inch one pixel is 1440 / 96 = 15 twips, so 100 pixels give
  // 1500. The product is made in 64 bits because a large pixel count times 1440 would overflow 32
  // bits; the clamp then makes the cast back fit.
  const int64_t density = ZqHTMLPixelDensity > 0 ? ZqHTMLPixelDensity : 96;
  const int64_t twips = pixels * 1440 / density;
  return static_cast<int32_t>(std::clamp<int64_t>(twips, -TZqRTFSectionProps::kMaxPageSize,
                                                  TZqRTFSectionProps::kMaxPageSize));
}

int32_t TZqHTMLReader::PageTextWidth() const {
  const TTextHeader& layout = FRTFDataCollection->Header();
  // Margins wider than the page give 0 rather than a negative width. ReadImage takes its
  // percentages of this value.
  return std::max(layout.PageWidth() - layout.LeftMargin() - layout.RightMargin(), 0);
}

int32_t TZqHTMLReader::PageTextHeight() const {
  const TTextHeader& layout = FRTFDataCollection->Header();
  return std::max(layout.PageHeight() - layout.TopMargin() - layout.BottomMargin(), 0);
}

int32_t TZqHTMLReader::TableDepth() const {
  // The depth is the length of the chain of open table definitions: 0 outside tables, 1 in a table
  // that is not nested. OpenTable holds it against kMaxTableDepth before it pushes another.
  int32_t depth = 0;
  for (const TZqHTMLReaderTableDef* def = FCurrentTable; def != nullptr; def = def->FPrevious) {
    ++depth;
  }
  return depth;
}

void TZqHTMLReader::ApplyRule(TZqCSSParserStyleZq* rule, TZqTextStyle* target) {
  if (rule == nullptr || target == nullptr) return;
  // A number out of range in a style sheet ends this rule, not the reading of the page. What the
  // rule had set on the target before the exception is not undone here.
  try {
    rule->ApplyToPar(FRTFProps, target, 0);
  } catch (const ERangeError&) {
  }
}

void TZqHTMLReader::ApplyRuleToAttr(TZqCSSParserStyleZq* rule, TZqCharAttr& ca) {
  if (rule == nullptr) return;
  try {
    rule->ApplyToAttr(FRTFProps, ca);
  } catch (const ERangeError&) {
  }
}

int32_t TZqHTMLReader::SafeTwips(const TZqCSSParserStyleElement* e, int32_t def,
                                 uint8_t preferredUnit) {
  // A missing element and a value out of range both give def, so callers pass the value to keep,
  // or 0 where they then test for a positive result.
  if (e == nullptr) return def;
  try {
    return e->GetTwipValue(0, def, static_cast<TZqCSSParserAtomType>(preferredUnit));
  } catch (const ERangeError&) {
    return def;
  }
}

TParagraph* TZqHTMLReader::ParagraphBeforeTable() {
  // The paragraph is made on the first request and kept in the table's definition, so later
  // requests for the same table get the same paragraph instead of a new one each time. Null when
  // no table is open.
  if (FCurrentTable == nullptr || FCurrentTable->FTable == nullptr) return nullptr;
  if (FCurrentTable->FBeforeTable == nullptr) {
    TParagraph* par = FCurrentTable->FTable->PrependNewPar(true);
    MarkFromHTML(par);
    FCurrentTable->FBeforeTable = par;
  }
  return FCurrentTable->FBeforeTable;
}

void TZqHTMLReader::TableProblem(const UnicodeString& text) {
  FRTFDataCollection->StatusMsg(20, text);
  if (Problems() != nullptr) Problems()->Add(text);
}

bool TZqHTMLReader::MayLoadFrom(const UnicodeString& name) const {
  // The order matters: a data URI carries its own content and passes even for clipboard input,
  // where names of files are refused. Other names need a load path and must pass
  // IsSafeRelativeName.
  if (IsDataURI(name)) return true;
  if (FClipboardOperation) return false;
  return !FLoadPath.empty() && IsSafeRelativeName(name);
}

bool TZqHTMLReader::LoadLocalImage(const UnicodeString& name, TZqTextObj* obj) {
  // Precondition: the name has passed MayLoadFrom, since it is joined to FLoadPath here without a
  // further check. Backslashes become slashes so that "img\a.png" splits into folder and file on
  // platforms where a backslash is an ordinary character.
  UnicodeString unified = name;
  std::replace(unified.begin(), unified.end(), u'\\', u'/');
  const std::filesystem::path path =
      std::filesystem::path(Utf8Encode(FLoadPath)) / std::filesystem::path(Utf8Encode(unified));
  std::error_code error;
  // The overload with an error code reports a missing file or an unreadable folder as false
  // instead of throwing, so the caller simply goes on to its placeholder.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  try {
    return obj->LoadObjFromFile(Utf8Decode(path.string()), FRTFDataCollection);
  } catch (const Exception&) {
    return false;
  }
}

// ================================================================ tables

bool TZqHTMLReader::StartTable() {
  // The result tells whether the table became a child of the paragraph that was current (or was
  // made where there was none) rather than its sibling or replacement. OpenTable needs this to
  // choose the paragraph its end tag returns to.
  bool child = false;
  TParagraph* cur = FCurrentParagraph;
  if (cur != nullptr && cur == FAutoCreatedParagraph && cur->CharCount == 0 &&
      cur->ChildPar() == nullptr) {
    // An empty paragraph made ahead becomes the table itself, so no blank paragraph is left before
    // it. The field is cleared because the paragraph is now in use and must not be taken for an
    // unused one later.
    FAutoCreatedParagraph = nullptr;
  } else if (cur == nullptr || (cur->ParagraphType() == zqIsHTML_DIV && FParLevel > 0) ||
             IsCell(cur)) {
    NewChildParagraph();
    child = true;
  } else {
    NewParagraph();
  }
  TParagraph* table = FCurrentParagraph;
  if (table == nullptr) return child;
  table->SetParagraphType(zqIsTable);
  // The definition is pushed before FTable is set: set earlier, the assignment would overwrite the
  // table of the enclosing definition.
  PushTableDef();
  FCurrentTable->FTable = table;
  return child;
}

TParagraph* TZqHTMLReader::NewRow() {
  TZqHTMLReaderTableDef* def = FCurrentTable;
  TParagraph* row = NewChildParagraph(def != nullptr ? def->LastRow : nullptr);
  if (row == nullptr) return nullptr;
  row->SetParagraphType(zqIsTableRow);
  MarkFromHTML(row);
  // A row starts with the direction of its table; OpenRow may then change it by the row's own dir
  // parameter.
  if (def != nullptr && def->FRightToLeft) row->prop.Include(paprRightToLeft);
  // LastRow moves on only when the new row really is current and a child of this definition's
  // table. LastCell belonged to the row before and is cleared with it, else the next cell would be
  // made with a cell of another row as its predecessor.
  if (def != nullptr && FCurrentParagraph == row && row->ParentPar() == def->FTable) {
    def->LastRow = row;
    def->LastCell = nullptr;
  }
  return row;
}

TParagraph* TZqHTMLReader::NewCell(bool filler) {
  TZqHTMLReaderTableDef* def = FCurrentTable;
  // The row is noted before the cell is made, because making the cell changes the current
  // paragraph. A row must be current on entry for the cell to land in it.
  TParagraph* const row = FCurrentParagraph;
  TParagraph* cell =
      filler ? NewFillerCell() : NewChildParagraph(def != nullptr ? def->LastCell : nullptr);
  if (cell == nullptr) return nullptr;
  cell->prop.Include(paprIsTable);
  if (def != nullptr && row != nullptr && row == def->LastRow && cell->ParentPar() == row) {
    def->LastCell = cell;
  }
  return cell;
}

// Gives the cell at the same column in the row before, from which cells without a width take
// theirs. Merged filler cells are cells of the row too, so the position in the row matches the
// column number counted in ColNr.
TParagraph* TZqHTMLReader::CellAbove(TParagraph* row, int32_t col) {
  TZqHTMLReaderTableDef* def = FCurrentTable;
  TParagraph* prev = PrevRow(row);
  if (def == nullptr || prev == nullptr || col < 0) return nullptr;
  // Cells ask left to right: the walk goes on from the last answer.
  if (def->AboveRow != prev || def->AboveCol > col) {
    def->AboveRow = prev;
    def->AboveCell = prev->ChildPar();
    def->AboveCol = 0;
  }
  // Asking for columns 0, 1, 2 in turn costs one step at a time instead of a fresh walk from the
  // first cell. When the row above is shorter, AboveCell ends as null and stays null for columns
  // further right; a column further left starts the walk again.
  while (def->AboveCell != nullptr && def->AboveCol < col) {
    def->AboveCell = def->AboveCell->NextPar();
    ++def->AboveCol;
  }
  return def->AboveCell;
}

void TZqHTMLReader::ForgetParagraph(const TParagraph* par) {
  // Must run before a paragraph is deleted, since these fields hold plain pointers to it. The loop
  // covers the enclosing tables as well, as their definitions stay in use after the inner table
  // closes.
  if (FLevelParagraph == par) FLevelParagraph = nullptr;
  for (TZqHTMLReaderTableDef* def = FCurrentTable; def != nullptr; def = def->FPrevious) {
    if (def->LastRow == par) def->LastRow = nullptr;
    if (def->LastCell == par) def->LastCell = nullptr;
    // Row, cell and column form one remembered position, so they are reset together; CellAbove
    // then starts anew.
    if (def->AboveRow == par || def->AboveCell == par) {
      def->AboveRow = nullptr;
      def->AboveCell = nullptr;
      def->AboveCol = 0;
    }
  }
}

void TZqHTMLReader::FillRowSpanCells() {
  // RowSpan holds, by column, how many further rows the cell above still covers. A cell with
  // rowspan 3 stores 2; the next row puts a merged cell in that column and leaves 1, the row after
  // it leaves 0. The fill stops at the first column that owes nothing, where the row's own next
  // cell belongs.
  TZqHTMLReaderTableDef* def = FCurrentTable;
  if (def == nullptr) return;
  if (def->RowFillPending) {
    // The row ends without a cell of its own: it takes its share of the
    // spans above, no cells.
    def->RowFillPending = false;
    while (static_cast<size_t>(def->ColNr) < def->RowSpan.size() &&
           def->RowSpan[static_cast<size_t>(def->ColNr)] >= 1) {
      --def->RowSpan[static_cast<size_t>(def->ColNr)];
      ++def->ColNr;
    }
    return;
  }
  if (!IsRow(FCurrentParagraph)) return;
  // Once kMaxMergedCells is reached the loop ends with the remaining counts and ColNr untouched,
  // which bounds the cells a small page with huge spans can create.
  while (static_cast<size_t>(def->ColNr) < def->RowSpan.size() &&
         def->RowSpan[static_cast<size_t>(def->ColNr)] >= 1 && FMergedCells < kMaxMergedCells) {
    --def->RowSpan[static_cast<size_t>(def->ColNr)];
    if (TParagraph* cell = NewCell(true)) {
      cell->prop.Include(paprRowMerge);
      ++FMergedCells;
    }
    // Leaving the filler cell makes the row current again; without it the next cell would be made
    // inside the filler.
    LeaveChildLevel();
    ++def->ColNr;
  }
}

void TZqHTMLReader::FillColSpanCells() {
  TZqHTMLReaderTableDef* def = FCurrentTable;
  // One call does one of two jobs. While the last cell still owes columns, these are filled;
  // otherwise the spans from above are. After a cell with colspan, the call in CloseCell fills its
  // columns and the call for the next cell or the row's end turns to the row spans.
  if (def == nullptr || def->ColSpan <= 0) {
    FillRowSpanCells();
    return;
  }
  TParagraph* row = FCurrentParagraph;
  // The loop reads the column to the left of ColNr, so at least one cell must have been counted in
  // this row.
  if (!IsRow(row) || def->ColNr < 1) return;
  int32_t rowWidth = 0;
  const bool rowHasWidth = row->AGet(ZqAT_COLWIDTH, rowWidth);
  while (def->ColSpan > 0) {
    --def->ColSpan;
    // ColSpan is counted down before this test, so the loop still ends at the limit; it then makes
    // no cells and leaves ColNr where it is.
    if (FMergedCells >= kMaxMergedCells) continue;
    // A covered column takes over the row span of its left neighbour. For colspan 2 and rowspan 3
    // in column 0, OpenCell stored 2 for column 0; here column 1 gets 2 as well, so the next two
    // rows are merged under both columns.
    def->RowSpanAt(def->ColNr) = def->RowSpanAt(def->ColNr - 1);
    TParagraph* cell = NewCell(true);
    if (cell == nullptr) break;
    cell->prop.Include(paprColMerge);
    ++FMergedCells;
    // A width on the row stands for its cells, so filler cells copy the width from the row above
    // only when the row has none.
    if (!rowHasWidth) {
      int32_t width = 0;
      TParagraph* above = CellAbove(row, def->ColNr);
      if (above != nullptr && above->AGet(ZqAT_COLWIDTH, width)) cell->ASet(ZqAT_COLWIDTH, width);
    }
    cell->Optimize();
    LeaveChildLevel();
    ++def->ColNr;
  }
}

void TZqHTMLReader::CopyBorderAttrs(TZqTextStyle* source, TZqTextStyle* target) {
  if (source == nullptr || target == nullptr) return;
  int32_t value = 0;
  // The border flags act as the switch: without them nothing is copied, even if other attributes
  // from 60 to 90 are set. Attributes the source lacks leave the target's own values alone.
  if (!source->AGet(ZqAT_BorderFlags, value)) return;
  for (int32_t code = 60; code <= 90; ++code) {
    if (source->AGet(code, value)) target->ASet(code, value);
  }
}

// True means the tag was one of the table elements and is dealt with, even where it had no effect;
// false leaves it to the caller.
bool TZqHTMLReader::HandleTableTag(TZqCustomHTMLTag& tag) {
  using E = THTMLElement;
  const E element = ZqHTMLElementOf(tag);
  const bool cell = element == E::Td || element == E::Th || element == E::Tdx;
  if (!cell && element != E::Tr && element != E::Table) return false;
  if (tag.Typ() == zqXMLOpeningTag) {
    if (element == E::Table) {
      OpenTable(tag);
    } else if (element == E::Tr) {
      OpenRow(tag);
    } else {
      OpenCell(tag);
    }
  } else if (FInertTags.count(&tag) == 0) {
    // A table refused by OpenTable as too deep pushed no definition. Its end tag is passed over,
    // because closing it would pop the definition of the table around it.
    if (element == E::Table) {
      CloseTable(tag);
    } else if (element == E::Tr) {
      CloseRow(tag);
    } else {
      CloseCell(tag);
    }
  }
  return true;
}

void TZqHTMLReader::OpenTable(TZqCustomHTMLTag& tag) {
  // Tables nested too deeply act in the innermost one.
  if (TableDepth() >= kMaxTableDepth) {
    if (IsKept(tag)) FInertTags.insert(&tag);
    return;
  }
  FTableIsClosed = false;
  // A paragraph after the table is no longer the cell's first: it stays
  // after the table. The table takes the place of the paragraph due after
  // one before it.
  CellJustOpened = false;
  FNeedAutoPar = false;
  // A table written directly in a row gets a cell to stand in. NewCell makes that cell current,
  // and StartTable then nests the table in it as a child.
  if (IsRow(FCurrentParagraph)) {
    NewCell(false);
  }
  // The place is saved before StartTable moves the current paragraph; CloseTable goes back to it
  // through RestoreSaved.
  if (FLoadDIVTree) SaveCurrent(tag);
  const bool child = StartTable();
  TParagraph* table = FCurrentTable != nullptr ? FCurrentTable->FTable : nullptr;
  if (table == nullptr) return;
  // When the table is a sibling, the paragraph to return to is the table itself, so that what
  // follows comes after it and not after the paragraph before it. A child table keeps the saved
  // parent.
  if (FLoadDIVTree && !child) tag.SetSavedPar(table);
  table->prop.Include(paprReadFromHTML);
  FCurrentTable->FRightToLeft = SameText(Trim(zqhtml::ParamText(tag, u"dir", u"")), u"rtl");
  // The style of class, id or element comes first and the tag's own parameters after it, so the
  // parameters win where both set a value.
  ApplyTagStyle(table, u"table", zqhtml::ParamText(tag, u"class", u""), 0,
                zqhtml::ParamText(tag, u"id", u""));
  ApplyStdParams(tag, table, 0);
  const UnicodeString width = Trim(zqhtml::ParamText(tag, u"width", u""));
  if (!width.empty()) {
    // A plain number is pixels: "200" gives 3000 twips at a density of 96. A percentage is stored
    // in hundredths: "50%" gives 5000. The cap of 10000 keeps the product far below the 32-bit
    // limit.
    const int32_t percent = PercentOf(width);
    if (percent < 0) {
      const int32_t pixels = StrToIntDef(width, 0);
      if (pixels > 0) table->ASet(ZqAT_BoxWidth, PixelsToTwips(pixels));
    } else if (percent > 0) {
      table->ASet(ZqAT_BoxWidth_PC, std::min(percent, 10000) * 100);
    }
    table->ASetAdd(ZqAT_HTMLSyntax, 8);
  }
  if (zqhtml::HasParam(tag, u"cellspacing")) {
    // The default of -1 tells a missing or unreadable number from a spacing of 0, which is a valid
    // wish and is stored.
    const int32_t spacing = zqhtml::ParamNumber(tag, u"cellspacing", -1);
    if (spacing >= 0) table->ASet(ZqAT_paresE, PixelsToTwips(spacing));
  }
  if (zqhtml::HasParam(tag, u"cellpadding")) {
    const int32_t padding = PixelsToTwips(std::max(zqhtml::ParamNumber(tag, u"cellpadding", 0), 0));
    table->ASet(ZqAT_paresD, padding);
    table->ASet(ZqAT_PaddingAll, padding);
  }
  // Text alignment that the style or parameters put on the table so far is taken off again. The
  // place of the table itself is kept in ZqAT_Box_Align, which stays.
  table->ADel(ZqAT_Alignment);
  table->ADel(ZqAT_VertAlignment);
  const int32_t border = zqhtml::ParamNumber(tag, u"border", 0);
  if (border > 0) {
    if (UseHTMLStruct) table->ASet(ZqAT_BorderFlags, 15);
    // Cells read this flag in OpenCell and take their own border flags from it, so a border on the
    // table tag also frames its cells.
    FCurrentTable->FTableHasBorder = true;
    table->ASet(ZqAT_BorderWidth, PixelsToTwips(std::min(border, 10000)));
  }
  // This second pass lays the tag's style over the width, spacing and border just set. The flag 1
  // skips align and valign, since valign would put back an alignment removed above.
  ApplyStdParams(tag, table, 1);
  const UnicodeString style = zqhtml::ParamText(tag, u"style", u"");
  if (style.empty()) return;
  // The tag's style as read for it already, unless style parameters are
  // ignored, where the width still counts.
  std::optional<TZqCSSParserStyle> own;
  const TZqCSSParserStyle* rule = FTagStyle;
  if (rule == nullptr) {
    own.emplace(this);
    own->SetAsString(style);
    rule = &*own;
  }
  for (int32_t i = 0; i < rule->ElementCount(); ++i) {
    TZqCSSParserStyleElement* e = rule->Elements(i);
    if (e == nullptr || e->AtomCount() == 0 || !SameText(e->Name(), u"width")) continue;
    // The first value of the declaration decides. Of several width declarations the last usable
    // one wins, as each replaces the one before.
    TZqCSSParserAtom* atom = e->Atoms(0);
    if (atom == nullptr) continue;
    if (atom->Typ == zq_PHValue) {
      const int32_t percent = PercentOf(atom->AsString());
      // Percentages outside 1 to 100 leave the earlier width in place. Storing one kind of width
      // removes the other, here and below, so the table does not hold a fixed and a relative width
      // at once.
      if (percent >= 1 && percent <= 100) {
        table->ASet(ZqAT_BoxWidth_PC, percent * 100);
        table->ADel(ZqAT_BoxWidth);
      }
    } else {
      const int32_t twips = SafeTwips(e, 0, zq_EmptyValue);
      if (twips > 0) {
        table->ASet(ZqAT_BoxWidth, std::min(twips, TZqRTFSectionProps::kMaxPageSize));
        table->ADel(ZqAT_BoxWidth_PC);
      }
    }
    // Takes back the 8 that was added for a width parameter, as the width is now the style's.
    table->ASetDel(ZqAT_HTMLSyntax, 8);
  }
}

void TZqHTMLReader::OpenRow(TZqCustomHTMLTag& tag) {
  // The paragraph due after a table nested in a cell is the cell's: the
  // row leaves the cell.
  FNeedAutoPar = false;
  if (FCurrentParagraph == nullptr) NewParagraph();
  if (FLoadDIVTree) SaveCurrent(tag);
  // A row without a table around it opens one, so that rows have a parent of the right type and a
  // definition to count columns in.
  if (FCurrentTable == nullptr) StartTable();
  if (FCurrentTable == nullptr || FCurrentTable->FTable == nullptr) return;
  // A row before it that got no cell and no end tag ends here.
  if (FCurrentTable->RowFillPending) FillRowSpanCells();
  // A cell or row left open may still be current. Going back to the table makes the new row its
  // child instead of nesting it in that cell.
  if (!IsTablePar(FCurrentParagraph)) SetCurrent(FCurrentTable->FTable);
  TParagraph* row = NewRow();
  if (row == nullptr) return;
  // Column count and owed columns start anew with the row. RowSpan is deliberately not reset: it
  // carries the spans from the rows above.
  FCurrentTable->ColNr = 0;
  FCurrentTable->ColSpan = 0;
  // The spans from above fill the row when its first cell comes.
  FCurrentTable->RowFillPending = true;
  const UnicodeString dir = Trim(zqhtml::ParamText(tag, u"dir", u""));
  // The row's own dir overrules the direction NewRow took from the table: "ltr" switches it off
  // again, and other values leave it as it was.
  if (SameText(dir, u"rtl")) row->prop.Include(paprRightToLeft);
  if (SameText(dir, u"ltr")) row->prop.Exclude(paprRightToLeft);
  ApplyTagStyle(row, u"tr", zqhtml::ParamText(tag, u"class", u""), 0,
                zqhtml::ParamText(tag, u"id", u""));
  ApplyRule(FTagStyle, row);
}

void TZqHTMLReader::OpenCell(TZqCustomHTMLTag& tag) {
  // The steps depend on their order: find the right row, fill the merged cells due before this
  // one, make the cell, store its spans under ColNr, and count the column last.
  const UnicodeString& name = tag.LowercaseName();
  const THTMLElement element = ZqHTMLElementOf(tag);
  SaveCurrent(tag);
  ParIsFresh = false;
  LevelParNeeded = false;
  if (element == THTMLElement::Tdx) FHasSPC = false;
  CellJustOpened = true;
  FNeedAutoPar = false;
  ResetCharAttr();
  TZqHTMLReaderTableDef* def = FCurrentTable;
  // A cell outside any table is read as an ordinary paragraph, so its text is kept.
  if (def == nullptr || def->FTable == nullptr) {
    NewParagraph();
    return;
  }
  TParagraph* cur = FCurrentParagraph;
  if (cur != nullptr && !IsRow(cur)) {
    // Repairs the position when end tags are missing. A paragraph inside a cell leads to the row
    // around it; a current cell, as in "<td>a<td>b", leads to the last row of the open table; a
    // paragraph directly under a table leads to the table, and a row is made below.
    if (TParagraph* row = RowAround(cur)) {
      if (IsCell(cur->ParentPar())) {
        SetCurrent(row);
      } else {
        SetCurrent(def->FTable);
        TParagraph* last = def->LastRow;
        // LastRow is a shortcut past a walk over the rows. It is trusted here only while it still
        // is a child of this table with nothing after it; otherwise the table is asked for its
        // last child.
        if (last == nullptr || last->ParentPar() != def->FTable || last->NextPar() != nullptr) {
          last = def->FTable->LastChild();
        }
        if (last != nullptr) SetCurrent(last);
      }
    } else if (IsTablePar(cur->ParentPar())) {
      SetCurrent(cur->ParentPar());
      TableProblem(u"Forgotten <TR>");
    }
  }
  if (TableOf(FCurrentParagraph) != def->FTable) TableProblem(u"Wrong Table closings");
  // The row now has a cell of its own. The flag is cleared before the fill, since FillRowSpanCells
  // would otherwise count the spans down without making their merged cells.
  def->RowFillPending = false;
  FillColSpanCells();
  FHasSPC = false;
  if (IsTablePar(FCurrentParagraph)) {
    NewRow();
  }
  TParagraph* cell = nullptr;
  if (IsRow(FCurrentParagraph)) {
    cell = NewCell(false);
  } else {
    cell = NewParagraph();
  }
  if (cell == nullptr) return;
  if (element == THTMLElement::Th) cell->prop.Include(paprIsHeader);
  ApplyTagStyle(cell, name, zqhtml::ParamText(tag, u"class", u""), 0,
                zqhtml::ParamText(tag, u"id", u""));
  if (def->FTableHasBorder) cell->ASet(ZqAT_BorderFlags, 15);
  // Both spans are stored as what lies beyond the cell itself: colspan 3 leaves 2 columns to fill,
  // rowspan 1 leaves 0 rows. Zero, negative and unreadable numbers count as 1, and the upper
  // limits bound the work one tag can cause.
  def->ColSpan = std::clamp(zqhtml::ParamNumber(tag, u"colspan", 1), 1, kMaxColSpan) - 1;
  def->RowSpanAt(def->ColNr) =
      std::clamp(zqhtml::ParamNumber(tag, u"rowspan", 1), 1, kMaxRowSpan) - 1;
  const UnicodeString width = Trim(zqhtml::ParamText(tag, u"width", u""));
  if (width.empty()) {
    TParagraph* row = cell->ParentPar();
    if (IsRow(row)) {
      int32_t value = 0;
      // A cell without a width takes the one above it, so a width given in the first row carries
      // on down the column. ColNr still names this cell's column, because it is counted up at the
      // end.
      TParagraph* above = CellAbove(row, def->ColNr);
      if (above != nullptr && above->AGet(ZqAT_COLWIDTH, value)) cell->ASet(ZqAT_COLWIDTH, value);
    }
  } else {
    const int32_t percent = PercentOf(width);
    if (percent < 0) {
      const int32_t pixels = StrToIntDef(width, 0);
      if (pixels > 0) cell->ASet(ZqAT_COLWIDTH, PixelsToTwips(pixels));
    } else if (percent > 0) {
      cell->ASet(ZqAT_COLWIDTH_PC, std::min(percent, 10000) * 100);
    }
  }
  // The value 1 is "middle" in the numbering of ApplyStdParams. It is set before that call so that
  // a valign parameter or the tag's style can replace it.
  cell->ASet(ZqAT_VertAlignment, 1);
  ApplyStdParams(tag, cell, 0);
  ++def->ColNr;
}

void TZqHTMLReader::CloseCell(TZqCustomHTMLTag& tag) {
  // The paragraph due after a table nested in the cell is the cell's own:
  // no text came for it, and the next cell must not start with it.
  FNeedAutoPar = false;
  TParagraph* cur = FCurrentParagraph;
  // Recognises the paragraph that followed a nested table and received nothing: no text, no
  // children, directly behind the table, and the table was the last element. One with content
  // stays.
  if (cur != nullptr && cur->CharCount == 0 && cur->ChildPar() == nullptr &&
      IsTablePar(cur->PrevPar()) && FLastElement == THTMLElement::Table) {
    TParagraph* table = cur->PrevPar();
    // The fields that may point to the paragraph are cleared before it is deleted, and the table
    // before it becomes current; otherwise they would point to freed memory.
    if (FAutoCreatedParagraph == cur) FAutoCreatedParagraph = nullptr;
    if (FFirstLoadedFirstPar == cur) FFirstLoadedFirstPar = nullptr;
    ForgetParagraph(cur);
    cur->DeleteParagraph();
    SetCurrent(table);
  }
  // The paragraph made ahead at a paragraph's end tag, still unused when
  // the cell ends, is no paragraph of the cell; also when it is the cell's
  // first child and the cell itself was the paragraph before it, with its
  // text or empty.
  cur = FCurrentParagraph;
  if (cur != nullptr && cur == FAutoCreatedParagraph && cur->ParentPar() != nullptr &&
      IsCell(cur->ParentPar())) {
    DropUnusedFreshParagraph();
  }
  cur = FCurrentParagraph;
  if (cur != nullptr && !IsRow(cur)) {
    // After a nested table that table may be current. RowAround starts at its parent and so finds
    // the row of the cell being closed. FillColSpanCells needs that row, as it adds nothing
    // elsewhere.
    if (TParagraph* row = RowAround(cur)) SetCurrent(row);
  }
  FillColSpanCells();
  if (FLoadDIVTree) {
    RestoreSaved(tag);
  } else if (FParLevel > 0 && !IsRow(FCurrentParagraph)) {
    // The level follows the paragraph made current.
    SetCurrent(FCurrentParagraph);
  }
}

void TZqHTMLReader::CloseRow(TZqCustomHTMLTag& tag) {
  FNeedAutoPar = false;
  TParagraph* cur = FCurrentParagraph;
  // With a table at the top level current, the row has been left already, so there is nothing to
  // fill or adjust; only the saved place may need restoring.
  const bool topTable = IsTablePar(cur) && cur->ParentPar() == nullptr;
  if (!topTable) {
    if (cur != nullptr && !IsRow(cur)) {
      if (TParagraph* row = RowAround(cur)) {
        SetCurrent(row);
        TableProblem(u"missing </TD> or </TH>");
      }
    }
    // The merged cells are added before AdjustTableRow, so that it works on the complete row. For
    // a row that had no cell of its own, this call only counts the spans down.
    FillColSpanCells();
    if (IsRow(FCurrentParagraph)) FCurrentParagraph->AdjustTableRow();
    if (FCurrentTable != nullptr && FCurrentTable->FTable != nullptr) {
      // With the table current again, the next row becomes a child of the table and not of this
      // row.
      SetCurrent(FCurrentTable->FTable);
    }
  }
  if (FLoadDIVTree) RestoreSaved(tag);
}

void TZqHTMLReader::CloseTable(TZqCustomHTMLTag& tag) {
  // With the DIV tree the end tag goes back to where the table stands: a
  // paragraph made ahead that received nothing (after a list that stood
  // in the table's markup outside its cells) stays behind unused.
  if (FLoadDIVTree) DropUnusedFreshParagraph();
  // The cell that holds the table, which its own cells opened after it,
  // holds the table now: a paragraph after the table stays after it.
  CellJustOpened = false;
  TParagraph* cur = FCurrentParagraph;
  // Three states are possible: a row still open, which is completed first; the table itself, the
  // regular case; or a place further inside or outside, from which the walk climbs to the row and
  // then the table.
  if (IsRow(cur)) {
    TableProblem(u"</tr> is missing");
    FillColSpanCells();
    cur->AdjustTableRow();
    if (FCurrentTable != nullptr && FCurrentTable->FTable != nullptr) {
      SetCurrent(FCurrentTable->FTable);
    }
  } else if (IsTablePar(cur)) {
    // A table that received no row becomes an ordinary paragraph, so no table without rows stays
    // in the document.
    if (cur->ChildPar() == nullptr || !IsRow(cur->ChildPar())) {
      cur->SetParagraphType(zqIsSTDPar);
    }
  } else {
    TableProblem(u"</Table> is not in correct level");
    if (TParagraph* row = RowAround(cur)) {
      SetCurrent(row);
      row->AdjustTableRow();
    }
    if (TParagraph* table = TableOf(FCurrentParagraph)) SetCurrent(table);
  }
  // Stray text is placed and the table noted while the definition is still current:
  // ParagraphBeforeTable works on FCurrentTable, which PopTableDef changes.
  PlaceStrayText();
  TParagraph* const closed = FCurrentTable != nullptr ? FCurrentTable->FTable : nullptr;
  PopTableDef();
  if (FLoadDIVTree) {
    RestoreSaved(tag);
    if (IsCell(FCurrentParagraph)) {
      // In a cell the paragraph after the table is only announced, not made. The start or end of a
      // cell or row and the start of another table cancel it, so "</table></td>" leaves no empty
      // paragraph at the cell's end.
      FNeedAutoPar = true;
    } else {
      // A table nested in a block: what follows it stays in the block,
      // after the table, not after the block.
      if (closed != nullptr && FCurrentParagraph != nullptr &&
          closed->ParentPar() == FCurrentParagraph) {
        SetCurrent(closed);
      }
      NewParagraph();
      ParIsFresh = true;
      // Recording the paragraph as made ahead lets StartTable turn it into the next table, and
      // lets an unused one be dropped.
      FAutoCreatedParagraph = FCurrentParagraph;
    }
    return;
  }
  TParagraph* table = FCurrentParagraph;
  // Without the DIV tree, a nested table gets its following paragraph at once, while after one at
  // the top level only FTableIsClosed is set and no paragraph is made here.
  if (table != nullptr && table->ParentPar() != nullptr) {
    NewParagraph();
    ParIsFresh = true;
  } else {
    FTableIsClosed = true;
    ParIsFresh = false;
  }
}

// ========================================================= element styles

void TZqHTMLReader::ApplyTagStyle(TZqTextStyle* target, const UnicodeString& tagName,
                                  const UnicodeString& className, int32_t level,
                                  const UnicodeString& id) {
  // The search goes from narrow to wide. For a td of class "sum" it is "td.sum", "sum", then "td";
  // for an id "x" without a class, "td#x", then "td". When the styles hold none of them, the
  // document's own template for the element is used.
  if (target == nullptr || FRTFProps == nullptr || FRTFProps->ParStyles() == nullptr) return;
  TZqRTFStyleCollection* styles = FRTFProps->ParStyles();
  // Elements of one name and class ask the same questions again and again:
  // the answer is kept while the styles stay as they are.
  UnicodeString& memoKey = FMemoKey;
  // The key is built in a member string, which can keep its storage from call to call. A td of
  // class "sum" gives "td", the separator, then ".sum"; the dot or "#" keeps a class and an id of
  // the same text apart.
  memoKey.assign(tagName);
  memoKey += u'\x1F';
  if (!className.empty()) {
    memoKey += u'.';
    memoKey += className;
  } else if (!id.empty()) {
    memoKey += u'#';
    memoKey += id;
  }
  TZqRTFStyleElement* found = nullptr;
  auto& memo = StyleMemo(styles).Tag;
  if (const auto known = memo.find(memoKey); known != memo.end()) {
    found = known->second;
  } else {
    if (!className.empty()) {
      found = styles->FindStyle(tagName + u"." + className, u"", ZqStyleUsedByAll);
      if (found == nullptr) found = styles->FindStyle(className, u"", ZqStyleUsedByAll);
    } else if (!id.empty()) {
      found = styles->FindStyle(tagName + u"#" + id, u"", ZqStyleUsedByAll);
    }
    if (found == nullptr) found = styles->FindStyle(tagName, u"", ZqStyleUsedByAll);
    // A search that found nothing is stored as null too, so it is not repeated for the next
    // element of the same kind.
    memo.emplace(memoKey, found);
  }
  if (found != nullptr) {
    target->ASetBaseStyle(found->StyleID());
    CopyBorderAttrs(found->GetTextStyle(), target);
    return;
  }
  const UnicodeString key = LowerCase(tagName);
  auto it = FStyleTemplates.find(key);
  if (it == FStyleTemplates.end()) {
    // The template is requested once for an element name in lower case and then reused. A null
    // answer is kept as well, and the target is then left unchanged.
    it = FStyleTemplates.emplace(key, FRTFDataCollection->RequestStyle(tagName, level)).first;
  }
  if (it->second) target->Assign(it->second.get());
}

void TZqHTMLReader::ApplyStdParams(TZqCustomHTMLTag& tag, TZqTextStyle* target,
                                   int32_t tableFlag) {
  TParagraph* cur = FCurrentParagraph;
  // Null stands for the current paragraph.
  if (target == nullptr) target = cur;
  // A tag without parameters has nothing to give.
  if (target == nullptr || (tag.ParamCount() == 0 && FTagStyle == nullptr)) return;
  const uint32_t options = LoadHTMLOptions();
  if ((options & loIgnoreStdHTMLParams) == 0) {
    if (tableFlag == 0) {
      const UnicodeString align = zqhtml::ParamText(tag, u"align", u"");
      if (align.empty()) {
        // Nothing to align.
      } else if (IsTablePar(dynamic_cast<TParagraph*>(target))) {
        // For a table, align places the box and not the text, hence another attribute with values
        // of its own. A target that is no paragraph makes the cast give null and is treated as
        // text.
        if (SameText(align, u"left")) target->ASet(ZqAT_Box_Align, 2);
        if (SameText(align, u"center")) target->ASet(ZqAT_Box_Align, 8);
        if (SameText(align, u"right")) target->ASet(ZqAT_Box_Align, 16);
      } else {
        static constexpr const char16_t* kAlign[] = {u"left", u"center", u"right", u"justify"};
        // The position in the list is the stored value, so "right" gives 2 and "justify" 3. An
        // unknown word sets no alignment.
        for (int32_t i = 0; i < 4; ++i) {
          if (SameText(align, kAlign[i])) target->ASet(ZqAT_Alignment, i);
        }
      }
      if (!align.empty()) target->ASetAdd(ZqAT_HTMLSyntax, 1);
      const UnicodeString valign = zqhtml::ParamText(tag, u"valign", u"");
      if (!valign.empty()) {
        static constexpr const char16_t* kVAlign[] = {u"top", u"middle", u"bottom"};
        for (int32_t i = 0; i < 3; ++i) {
          if (SameText(valign, kVAlign[i])) target->ASet(ZqAT_VertAlignment, i);
        }
        target->ASetAdd(ZqAT_HTMLSyntax, 1);
      }
    }
    if ((options & loIgnoreShading) == 0 && zqhtml::HasParam(tag, u"bgcolor")) {
      target->ASetColorString(ZqAT_BGColor, Utf8Encode(zqhtml::ParamText(tag, u"bgcolor", u"")));
      target->ASet(ZqAT_ShadingValue, 100);
      target->ASetAdd(ZqAT_HTMLSyntax, 2);
    }
  }
  if (FTagStyle) {
    // The tag's style follows the parameters, so in a conflict such as align against text-align
    // the style has the last word.
    ApplyRule(FTagStyle, target);
    int32_t flags = 0;
    // The flag 256 asks for a new page. It is turned into a property of the current paragraph, and
    // the flags are removed from the target so that the request is not carried on with its
    // attributes.
    if (cur != nullptr && target->AGet(ZqAT_ParFlags, flags) && (flags & 256) != 0) {
      cur->prop.Include(paprNewPage);
      target->ADel(ZqAT_ParFlags);
    }
    if (!LevelParNeeded && cur != nullptr && target != cur) cur->Assign(target);
  }
  TZqRTFStyleCollection* styles =
      FRTFProps != nullptr ? FRTFProps->ParStyles() : nullptr;
  if (styles == nullptr) return;
  const UnicodeString cls = zqhtml::ParamText(tag, u"class", u"");
  const UnicodeString id = zqhtml::ParamText(tag, u"id", u"");
  if (!cls.empty() || !id.empty()) {
    // No element name holds a unit separator: the key is one of a kind. The
    // name as written gives the same answers wherever it comes.
    UnicodeString& memoKey = FMemoKey;
    memoKey.assign(tag.Name());
    memoKey += u'\x1F';
    memoKey += cls.empty() ? u'#' : u'.';
    memoKey += cls.empty() ? id : cls;
    TZqTextStyle* style = nullptr;
    auto& memo = StyleMemo(styles).Element;
    if (const auto known = memo.find(memoKey); known != memo.end()) {
      style = known->second;
    } else {
      const UnicodeString upper = UpperCase(tag.Name());
      // A class is sought first for this element, then alone, and last comes the element's own
      // style. An id is used only without a class, first together with the element name, then
      // alone.
      if (!cls.empty()) {
        style = styles->FindTextStyle(cls, upper, ZqStyleUsedByAll);
        if (style == nullptr) style = styles->FindTextStyle(cls, u"", ZqStyleUsedByAll);
        if (style == nullptr) style = styles->FindTextStyle(upper, u"", ZqStyleUsedByAll);
      } else {
        style = styles->FindTextStyle(upper + u"#" + id, id, ZqStyleUsedByAll);
        if (style == nullptr) style = styles->FindTextStyle(id, u"", ZqStyleUsedByAll);
      }
      memo.emplace(memoKey, style);
    }
    // A class or id without a rule of its own leaves the element's style.
    if (style != nullptr) target->SetABaseStyle(style);
  }
  // The default is a text that neither test matches, so a tag without the parameter sets nothing.
  const UnicodeString nowrap = zqhtml::ParamText(tag, u"nowrap", u"\x01");
  if (nowrap == u"1" || SameText(nowrap, u"nowrap")) target->ASet(ZqAT_NoWrap, 1);
}

TZqHTMLReader::TStyleMemo& TZqHTMLReader::StyleMemo(const TZqRTFStyleCollection* styles) {
  // The remembered answers hold for one collection at one count, so adding a style empties them. A
  // change that leaves the count alone goes unnoticed here, which is why ApplyStyleSheet clears
  // them itself.
  if (FStyleMemo.Styles != styles || FStyleMemo.Count != styles->Count()) {
    FStyleMemo = TStyleMemo{};
    FStyleMemo.Styles = styles;
    FStyleMemo.Count = styles->Count();
  }
  return FStyleMemo;
}

void TZqHTMLReader::ApplyStyleSheet() {
  // The rules change the styles: what was looked up before is asked anew.
  FStyleMemo = TStyleMemo{};
  if (FCSSParser == nullptr || FRTFProps == nullptr || FRTFProps->ParStyles() == nullptr) return;
  TZqRTFStyleCollection* styles = FRTFProps->ParStyles();
  // Rules take one of three ways: "body" sets the document's default character attributes, "table"
  // is passed over, and the others become styles that ApplyTagStyle and ApplyStdParams find by
  // name.
  for (int32_t i = 0; i < FCSSParser->StyleCount(); ++i) {
    auto* rule = dynamic_cast<TZqCSSParserStyleZq*>(FCSSParser->Style(i));
    if (rule == nullptr || rule->Name().empty()) continue;
    UnicodeString name = rule->Name();
    if (SameText(name, u"body")) {
      TZqTextStyle style(FRTFProps);
      ApplyRule(rule, &style);
      if (FLoadBodyOnly) continue;
      TZqOwnedCharAttrInterface* def = FRTFDataCollection->DefaultAttr();
      if (def == nullptr) continue;
      // The rule is applied to a temporary style, from which just the attributes 1 to 16 go to the
      // document's defaults. A font size of 0 or less is raised to 1.
      for (int32_t code = 1; code <= 16; ++code) {
        int32_t value = 0;
        if (!style.AGet(code, value)) continue;
        if (code == ZqAT_CharFontSize && value <= 0) value = 1;
        def->ASet(code, value);
      }
      continue;
    }
    if (SameText(name, u"table")) continue;
    while (name.size() >= 3 && name[0] == u'.' && name[1] == u'.') name.erase(0, 1);
    // Asked before AddStyle, after which the name would be found in any case. An existing style
    // keeps what earlier rules gave it and gets no defaults laid over it.
    const bool isNew = styles->FindStyle(Trim(name), u"", ZqStyleUsedByAll) == nullptr;
    TZqTextStyle* style = styles->AddStyle(name, ZqStyleUsedByAll);
    if (style == nullptr) continue;
    // A rule for an element changes what a browser shows by default: the
    // element's defaults come first, the rule's declarations over them.
    if (isNew) {
      const UnicodeString element = LowerCase(Trim(name));
      // Names of plain letters and digits, such as "p" or "h1", count as elements. ".note" or
      // "td.sum" contain a dot and so get no defaults.
      if (std::all_of(element.begin(), element.end(),
                      [](char16_t ch) { return (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9'); })) {
        if (std::unique_ptr<TZqTextStyle> defaults = FRTFDataCollection->RequestStyle(element, 0)) {
          style->Assign(defaults.get());
        }
      }
    }
    rule->SetReference(style);
    // The size is noted before the rule is applied, as the rule may write a relative number where
    // a length belongs; the loop below needs the old value to put back.
    int32_t sizeBefore = 0;
    const bool hadSize = style->AGet(ZqAT_CharFontSize, sizeBefore);
    ApplyRule(rule, style);
    // A font size in em (or another unit without a length of its own) is
    // relative: to the 12 points of a browser's text.
    for (int32_t e = 0; e < rule->ElementCount(); ++e) {
      TZqCSSParserStyleElement* element = rule->Elements(e);
      if (element == nullptr || element->CSSType() != zqcss_font_size ||
          element->AtomCount() == 0 || element->Atoms(0)->Typ != zq_EmptyValue) {
        continue;
      }
      const double factor = element->Atoms(0)->fValue;
      // Sizes are in hundredths of a point, so 12 points are 1200 and 1.5em gives 1800. A factor
      // outside 0.1 to 20 is not used: the earlier size returns, or the attribute goes when there
      // was none.
      if (factor > 0.1 && factor < 20) {
        style->ASet(ZqAT_CharFontSize, static_cast<int32_t>(std::lround(factor * 1200)));
      } else if (hadSize) {
        style->ASet(ZqAT_CharFontSize, sizeBefore);
      } else {
        style->ADel(ZqAT_CharFontSize);
      }
    }
  }
}

void TZqHTMLReader::LoadLinkedStyleSheet(TZqCustomHTMLTag& tag) {
  if (!SameText(zqhtml::ParamText(tag, u"rel", u""), u"stylesheet")) return;
  if ((LoadHTMLOptions() & loIgnoreLinkedCSSStyleSheet) != 0) return;
  const UnicodeString href = zqhtml::ParamText(tag, u"href", u"");
  // MayLoadFrom lets data URIs pass, so they are excluded separately: a sheet is requested by name
  // and load path.
  if (!MayLoadFrom(href) || IsDataURI(href)) return;
  const AnsiString text = FRTFDataCollection->RequestHTTPString(this, FLoadPath, href);
  if (text.empty()) return;
  FCSSParser->SetAsString(Utf8Decode(text));
  ApplyStyleSheet();
}

// ================================================================ images

void TZqHTMLReader::ReadImage(TZqCustomHTMLTag& tag) {
  if (FOptNoImages) return;
  // The paragraph made ahead is about to receive the image, so it no longer counts as unused and
  // must not be dropped or turned into a table.
  FAutoCreatedParagraph = nullptr;
  NeedParagraph();
  FlushSpace();
  UnicodeString src = Utf8Decode(tag.NormalizedParamString(u"src", u"", false));
  TZqTextObj* obj =
      AppendTextObject(zqobjImage, zqhtml::ParamText(tag, u"alt", u""), false, false, src);
  if (obj == nullptr) {
    // Without an object a visible note with the source takes the image's place, and reading goes
    // on.
    AppendAnsiString(Utf8Encode(u"[missing:" + src + u"]"));
    return;
  }
  // The first 200 characters are enough to recognise the prefix; a data URI can be very long, and
  // lowering the case of the whole would be wasted work.
  const UnicodeString head = LowerCase(src.substr(0, 200));
  static constexpr struct {
    const char16_t* prefix;
    const char16_t* cls;
  } kData[] = {{u"data:image/jpeg;base64", u"JPEG"},
               {u"data:image/png;base64", u"PNG"},
               {u"data:image/gif;base64", u"GIF"}};
  bool data = false;
  for (const auto& kind : kData) {
    if (!head.starts_with(kind.prefix)) continue;
    data = true;
    const size_t comma = src.find(u',');
    // Without a comma the start is the end of the text, so the decoder is given empty data instead
    // of the header.
    size_t from = comma == UnicodeString::npos ? src.size() : comma + 1;
    while (from < src.size() && src[from] <= 32) ++from;
    // Data that gives nothing keeps its source, so that the image is
    // written back as it came rather than left out as empty.
    TZqObject* picture = obj->LoadVCLBase64(kind.cls, Utf8Encode(src.substr(from)));
    if (picture != nullptr && picture->DataLen() > 0) src.clear();
    break;
  }
  if (!data) {
    bool loaded = false;
    // Sources are tried in turn: a file beside the page when the name may be loaded, otherwise
    // data embedded with the input. Data URIs of a type not in the list above are kept away from
    // the file look-up, though MayLoadFrom accepts them.
    if (MayLoadFrom(src) && !IsDataURI(src)) {
      // A picture beside the page is read from its file; one that is
      // missing keeps the placeholder quietly. The document's request
      // event is for pictures to be fetched from elsewhere.
      loaded = LoadLocalImage(src, obj);
    } else if (UseImageElements && FindEmbeddedData(src) != nullptr) {
      loaded = FRTFDataCollection->RequestHTTPImage(this, FLoadPath, src, obj);
    }
    if (!loaded && DefaultImage) {
      obj->LoadObjFromGraphic(DefaultImage.get(), FRTFDataCollection);
      // The default image serves one picture: after the reset, later pictures that fail to load
      // keep their own source.
      DefaultImage.reset();
      src.clear();
    }
  }
  AddProcessedImage(obj);
  TZqObject* embedded = obj->ObjRef();
  // Without a size of its own, an image takes the placeholder's square.
  constexpr int32_t kDefaultSize = kZqMissingPictureSize;
  // A missing parameter gives the picture's own size or the placeholder's; a number is pixels, 16
  // if unreadable; a percentage is a share of the page, so 50% of 9000 twips is 4500. The output
  // specified stays false where the page gave no usable size, which the steps below rely on.
  auto size = [&](const char16_t* param, int32_t page, int32_t contents, bool& specified) {
    specified = false;
    if (!zqhtml::HasParam(tag, param)) return contents > 0 ? contents : kDefaultSize;
    const UnicodeString text = zqhtml::ParamText(tag, param, u"");
    const int32_t percent = PercentOf(text);
    if (percent < 0) {
      specified = true;
      return PixelsToTwips(std::clamp(zqhtml::ParamNumber(tag, param, 16), 0, 1000000));
    }
    if (percent <= 0) return kDefaultSize;
    specified = true;
    return static_cast<int32_t>(int64_t{page} * std::min(percent, 1000) / 100);
  };
  const int32_t contentsW = embedded != nullptr ? embedded->ContentsWidth() : 0;
  const int32_t contentsH = embedded != nullptr ? embedded->ContentsHeight() : 0;
  bool widthSet = false;
  bool heightSet = false;
  int32_t width = size(u"width", PageTextWidth(), contentsW, widthSet);
  int32_t height = size(u"height", PageTextHeight(), contentsH, heightSet);
  obj->SetSource(src);
  TZqTextObjModes mode = obj->Mode();
  const UnicodeString align = zqhtml::ParamText(tag, u"align", u"");
  if (SameText(align, u"right")) {
    // Right and centre need a position besides being relative to the paragraph; left is the
    // paragraph-relative mode alone. Other words leave the mode as the object had it.
    mode.Include(zqobjRelativeToParagraph);
    mode.Include(zqobjPositionAtRight);
  } else if (SameText(align, u"center")) {
    mode.Include(zqobjRelativeToParagraph);
    mode.Include(zqobjPositionAtCenter);
  } else if (SameText(align, u"left")) {
    mode.Include(zqobjRelativeToParagraph);
  }
  const UnicodeString style = zqhtml::ParamText(tag, u"style", u"");
  if (!style.empty()) {
    TZqCSSParserStyle rule(this);
    rule.SetAsString(style);
    constexpr int32_t kMax = TZqRTFSectionProps::kMaxPageSize;
    for (int32_t i = 0; i < rule.ElementCount(); ++i) {
      TZqCSSParserStyleElement* e = rule.Elements(i);
      if (e == nullptr || e->AtomCount() == 0) continue;
      if (SameText(e->Name(), u"height")) {
        // The style overrules the parameters. The value so far is passed as the default, so an
        // unreadable length keeps it, and the clamp keeps the result between 0 and the largest
        // page size.
        height = std::clamp(SafeTwips(e, height, zq_pxValue), 0, kMax);
        heightSet = true;
      } else if (SameText(e->Name(), u"width")) {
        width = std::clamp(SafeTwips(e, width, zq_pxValue), 0, kMax);
        widthSet = true;
      }
    }
  }
  if (embedded != nullptr) {
    // A side that was not specified takes the picture's own measure. This also replaces the
    // placeholder size that a width of "0%" had given.
    if (!widthSet && contentsW > 0) width = contentsW;
    if (!heightSet && contentsH > 0) height = contentsH;
  }
  // One open side is enough to let the object follow its contents; with both given, the size is
  // left as the page states it.
  if (!widthSet || !heightSet) mode.Include(zqobjSizeToContents);
  obj->SetMode(mode);
  obj->SetWidth(width);
  obj->SetHeight(height);
  const UnicodeString cls = zqhtml::ParamText(tag, u"class", u"");
  if (!cls.empty()) obj->SetStyleName(cls);
}
