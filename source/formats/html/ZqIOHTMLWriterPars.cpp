// The HTML writer's paragraphs: tables, rows and cells, lists and the
// other paragraphs with their element, class and style parameters.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/formats/html/ZqIOHTML.h"
#include "source/formats/html/ZqIOHTMLWriter.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqInheritedMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTableDirection.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"

namespace {

// An element name the markup can carry; anything else is written as div.
bool IsElementName(const UnicodeString& name) {
  if (name.empty() || name.size() > 50) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool other = (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
    if (!letter && (i == 0 || !other)) return false;
  }
  return true;
}

std::string Percent(int32_t value) { return std::to_string(value / 100) + "%"; }

}  // namespace

// ================================================================ helpers

TZqHTMLWriterTableStack* TZqHTMLWriter::Table() {
  return FTableStackPos >= 0 ? &FTableStack[static_cast<size_t>(FTableStackPos)] : nullptr;
}

void TZqHTMLWriter::PushTable(TParagraph* table) {
  ++FTableStackPos;
  if (static_cast<size_t>(FTableStackPos) >= FTableStack.size()) {
    FTableStack.resize(FTableStack.size() + 20);
  }
  TZqHTMLWriterTableStack& t = FTableStack[static_cast<size_t>(FTableStackPos)];
  t = TZqHTMLWriterTableStack{};
  t.FNumStack = FNumStack;
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    int32_t cells = 0;
    if (row->ParagraphType() == zqIsTableRow) {
      std::vector<const TParagraph*>& list = t.RowCells[row];
      for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
        t.Column[c] = cells++;
        list.push_back(c);
      }
    } else {
      for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) ++cells;
    }
    t.MaxCol = std::max(t.MaxCol, cells);
  }
}

void TZqHTMLWriter::PopTable() {
  if (FTableStackPos < 0) return;
  TZqHTMLWriterTableStack& t = FTableStack[static_cast<size_t>(FTableStackPos)];
  t.RowCells.clear();
  t.Column.clear();
  --FTableStackPos;
}

TZqHTNumberRef* TZqHTMLWriter::ListFloor() {
  TZqHTMLWriterTableStack* t = Table();
  return t != nullptr ? t->FNumStack : nullptr;
}

TZqHTNumberRef* TZqHTMLWriter::ParagraphListFloor() {
  TZqHTNumberRef* table = ListFloor();
  if (FListFloors.empty()) return table;
  TZqHTNumberRef* around = FListFloors.back().second;
  // The nearer of the two is the first met from the top of the stack.
  for (TZqHTNumberRef* ref = FNumStack; ref != nullptr; ref = ref->Parent) {
    if (ref == table || ref == around) return ref;
  }
  return nullptr;
}

void TZqHTMLWriter::PopList() {
  TZqHTNumberRef* top = FNumStack;
  if (top == nullptr) return;
  FNumStack = top->Parent;
  delete top;
}

void TZqHTMLWriter::CloseTopList() {
  if (FNumStack == nullptr) return;
  if (FNumStack->ItemOpen) WriteString(std::string_view("</li>\r\n"));
  WriteString(std::string_view(FNumStack->ClosedTag));
  PopList();
}

void TZqHTMLWriter::CloseLists(TZqHTNumberRef* stopAt) {
  while (FNumStack != nullptr && FNumStack != stopAt) CloseTopList();
}

int32_t TZqHTMLWriter::ItemNumber(TParagraph* par) {
  // The numbers are counted once per block and save: a document just read
  // was never laid out.
  TZqRTFDataBlock* block = par->RTFDataBlock();
  if (block != nullptr && FNumberedBlocks.insert(block).second) block->RenumberText(nullptr);
  return par->Number > 0 ? par->Number : 0;
}

bool TZqHTMLWriter::StartList(TZqRTFNumberingStyle* style, int32_t level, int32_t first) {
  int32_t mode = 24;
  if (style != nullptr && style->GetTextStyle() != nullptr) {
    mode = style->GetTextStyle()->AGetDef(ZqAT_NumberMode, 24);
  }
  if (fOptDontWriteListType) mode = mode >= 1 && mode <= 5 ? -1 : -2;
  // An ordered list that does not start at 1 says where it starts, ahead
  // of its type: some readers take the attributes in order and count a
  // type from 1 again.
  auto start = [&]() {
    if (first > 1) ParamInt("start", first);
  };
  std::string closed;
  switch (mode) {
    case 2:
    case 3:
    case 4:
    case 5: {
      static constexpr const char* kTypes[] = {"I", "i", "A", "a"};
      WriteString(std::string_view("<ol"));
      start();
      Param("type", std::string_view(kTypes[mode - 2]));
      WriteString('>');
      closed = "</ol>";
      break;
    }
    case 19:
    case 24: {
      const bool circle = mode == 19;
      UnicodeString css = circle ? u"list-style-type:circle;" : u"list-style-type:disc;";
      const UnicodeString& image = circle ? ZqHTMLCircleImage : ZqHTMLBulletImage;
      if (!image.empty()) css += u"list-style-image:url(" + image + u");";
      WriteString(std::string_view("<ul"));
      Param("style", css);
      WriteString('>');
      closed = circle ? "</ul>" : "</ul>\r\n";
      break;
    }
    case -2:
      WriteString(std::string_view("<ul>\r\n"));
      closed = "</ul>\r\n";
      break;
    case -1:
      WriteString(std::string_view("<ol"));
      start();
      WriteString(std::string_view(">\r\n"));
      closed = "</ol>";
      break;
    default:
      WriteString(std::string_view("<ol"));
      start();
      Param("type", std::string_view("1"));
      WriteString('>');
      closed = "</ol>";
  }
  auto* ref = new TZqHTNumberRef;
  ref->Parent = FNumStack;
  ref->NumLevel = level;
  ref->ClosedTag = closed;
  ref->NumStyle = style;
  ref->Ordered = closed == "</ol>";
  ref->LastNumber = first > 0 ? first - 1 : -1;
  FNumStack = ref;
  return !FError;
}

bool TZqHTMLWriter::WriteItemStart(int32_t number, bool close) {
  WriteString(std::string_view("<li"));
  TZqHTNumberRef* list = FNumStack;
  if (list != nullptr) {
    // An item whose number does not follow the one before says its own.
    if (list->Ordered && number > 0 && list->LastNumber >= 0 && number != list->LastNumber + 1) {
      ParamInt("value", number);
    }
    list->LastNumber = number > 0 ? number : -1;
  }
  if (close) WriteString('>');
  return !FError;
}

bool TZqHTMLWriter::IsCellPar(const TParagraph* par) {
  const TZqParagraphType type = par->ParagraphType();
  return par->prop.Contains(paprIsTable) && type != zqIsTable && type != zqIsTableRow &&
         par->ParentPar() != nullptr && par->ParentPar()->ParagraphType() == zqIsTableRow;
}

bool TZqHTMLWriter::FirstInCell(const TParagraph* par) {
  const TParagraph* parent = par->ParentPar();
  return parent != nullptr && IsCellPar(parent) && parent->ChildPar() == par;
}

namespace {

// Whether a paragraph shows no text: it is empty or holds only the marks
// of spans that go on from or into its neighbours.
bool ShowsNoText(TParagraph* par) {
  for (int32_t i = 0; i < par->CharCount; ++i) {
    if (!par->IsCharObject(i)) return false;
    const TZqTextObj* obj = par->GetObjectRef(i);
    if (obj == nullptr || obj->ObjType() != zqobjSPANStyle) return false;
  }
  return true;
}

bool EmptyMerged(const TParagraph* cell) {
  return (cell->prop.Contains(paprRowMerge) || cell->prop.Contains(paprColMerge)) &&
         cell->CharCount == 0 && cell->ChildPar() == nullptr;
}

// The cells a written cell spans to its right: the empty merged cells
// that follow it in its row.
int32_t ColSpanOf(const TParagraph* cell) {
  int32_t span = 0;
  for (const TParagraph* c = cell->NextPar(); c != nullptr && c->prop.Contains(paprColMerge) &&
                                              !c->prop.Contains(paprRowMerge) && EmptyMerged(c);
       c = c->NextPar()) {
    ++span;
  }
  return span;
}

}  // namespace

const TParagraph* TZqHTMLWriter::CellInColumn(const TParagraph* cell, int step) {
  // A longer row's cell under a row's last cell is the one in that column,
  // not the longer row's last.
  if (const TZqHTMLWriterTableStack* t = Table()) {
    const auto at = t->Column.find(cell);
    if (at != t->Column.end()) {
      const TParagraph* row = cell->ParentPar();
      const TParagraph* other = step < 0 ? row->PrevPar() : row->NextPar();
      const auto cells = other != nullptr ? t->RowCells.find(other) : t->RowCells.end();
      if (cells == t->RowCells.end() || cells->second.empty()) return nullptr;
      const std::vector<const TParagraph*>& v = cells->second;
      // A shorter row below has no cell under the column: its last cell
      // stands further left, and a span down over it would give the row a
      // cell more at the next load.
      if (step > 0 && static_cast<size_t>(at->second) >= v.size()) return nullptr;
      return v[std::min(static_cast<size_t>(at->second), v.size() - 1)];
    }
  }
  const int32_t column = cell->SiblingNr();
  return step < 0 ? cell->GetRowPrior(column) : cell->GetRowNext(column);
}

int32_t TZqHTMLWriter::WrittenColSpan(const TParagraph* cell) {
  // An empty merged cell that is not written widens nothing; one that is
  // written (no span covers it) is read back as a cell of its own, and
  // widens as one.
  if (cell->NextPar() != nullptr || (EmptyMerged(cell) && MergedCellSkipped(cell))) {
    return ColSpanOf(cell);
  }
  const TZqHTMLWriterTableStack* t = Table();
  if (t == nullptr) return 0;
  const auto at = t->Column.find(cell);
  const int32_t column = at != t->Column.end() ? at->second : cell->SiblingNr();
  return std::max(0, t->MaxCol - column - 1);
}

int32_t TZqHTMLWriter::RowSpanOf(const TParagraph* cell) {
  // A row counts while the cells under the whole written width of the
  // cell are empty and merged: the markup spans rectangles only. A row
  // that ends early ends in a cell that spans the rest.
  const int32_t width = WrittenColSpan(cell);
  int32_t span = 0;
  for (const TParagraph* c = CellInColumn(cell, 1);
       c != nullptr && c->prop.Contains(paprRowMerge) && EmptyMerged(c); c = CellInColumn(c, 1)) {
    const TParagraph* next = c;
    bool whole = true;
    for (int32_t i = 0; i < width && whole && next->NextPar() != nullptr; ++i) {
      next = next->NextPar();
      whole = EmptyMerged(next);
    }
    if (!whole) break;
    ++span;
  }
  return span;
}

bool TZqHTMLWriter::MergedCellSkipped(const TParagraph* cell) {
  // A merged cell with text or paragraphs of its own is written as a cell,
  // so nothing it holds is lost; so is one that no span covers.
  if (!EmptyMerged(cell)) return false;
  if (!cell->prop.Contains(paprRowMerge)) return true;
  // The cells above it up to the first that is not empty and merged.
  std::vector<const TParagraph*> above;
  const TParagraph* start = CellInColumn(cell, -1);
  while (start != nullptr && start->prop.Contains(paprRowMerge) && EmptyMerged(start)) {
    above.push_back(start);
    start = CellInColumn(start, -1);
  }
  // An empty merged cell there that is not written is spanned by the
  // written cell before it in its row, whose row span counts.
  while (start != nullptr && EmptyMerged(start) && start->prop.Contains(paprColMerge) &&
         start->PrevPar() != nullptr) {
    start = start->PrevPar();
  }
  // Down from there, each merged cell that the last written cell's row
  // span does not reach is written itself and spans the cells below it.
  const TParagraph* spanning = start;
  int32_t reach = start != nullptr ? RowSpanOf(start) : 0;
  for (auto c = above.rbegin(); c != above.rend(); ++c) {
    if (spanning != nullptr && reach > 0) {
      --reach;
    } else {
      spanning = *c;
      reach = RowSpanOf(*c);
    }
  }
  return spanning != nullptr && reach > 0;
}

bool TZqHTMLWriter::UniformBorders(TParagraph* table, int32_t& flags) {
  const TZqInheritedMemoScope memo(FInheritedMemo);
  TParagraph* firstRow = table->ChildPar();
  TParagraph* first = firstRow != nullptr ? firstRow->ChildPar() : nullptr;
  if (first == nullptr) return false;
  flags = 0;
  first->AGetInherited(ZqAT_BorderFlags, flags);
  int32_t colour = 0;
  bool hasColour = false;
  for (const int32_t code : {ZqAT_BorderColor, ZqAT_BorderColorL, ZqAT_BorderColorR,
                             ZqAT_BorderColorT, ZqAT_BorderColorB}) {
    if (first->AGetInherited(code, colour)) {
      hasColour = true;
      break;
    }
  }
  if (flags != 0 && (flags & 4) == 0) return false;
  for (TParagraph* row = firstRow; row != nullptr; row = row->NextPar()) {
    const bool last = row->NextPar() == nullptr;
    for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
      int32_t f = 0;
      cell->AGetInherited(ZqAT_BorderFlags, f);
      if (last ? (f & ~8) != (flags & ~8) : f != flags) return false;
      for (const int32_t code : {ZqAT_BorderColor, ZqAT_BorderColorL, ZqAT_BorderColorR,
                                 ZqAT_BorderColorT, ZqAT_BorderColorB}) {
        int32_t c = 0;
        const bool has = cell->AGetInherited(code, c);
        if (has && (!hasColour || c != colour)) return false;
      }
    }
  }
  return true;
}

bool TZqHTMLWriter::WriteNumberText(TParagraph* par) {
  if (FHeldNumberText.empty()) return true;
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  int32_t level = 0;
  bool skip = false;
  TZqRTFNumberingStyle* num =
      numbers != nullptr ? numbers->FindParNumberStyle(par, level, skip) : nullptr;
  const UnicodeString font = num != nullptr ? num->Font() : UnicodeString();
  if (!font.empty()) {
    WriteString(std::string_view("<span"));
    Param("style", u"font-family:" + font);
    WriteString('>');
  }
  WriteHTMLText(Utf8Decode(FHeldNumberText));
  WriteCodePoint(9);
  if (!font.empty()) WriteString(std::string_view("</span>"));
  FHeldNumberText.clear();
  return !FError;
}

// ============================================================ paragraphs

bool TZqHTMLWriter::WriteParagraphStart(TParagraph* par, TZqParagraphType ParagraphType,
                                        TZqTextStyle*) {
  LastChar = 0;
  FPendingHigh = 0;
  FDroppedLead = 0;
  FCloseParTag.clear();
  FHeldNumberText.clear();
  // Every paragraph starts its runs anew.
  last_charattr_index = -1;
  CloseAllRunTags();
  CarryOpenElements();
  if (FirstInCell(par) && !FOpenCellItems.empty() && FOpenCellItems.back() == par->ParentPar()) {
    WriteString(std::string_view("</li>"));
    FOpenCellItems.pop_back();
  }
  // The list mark before this paragraph asks for a list element of its own.
  const bool listDue = std::exchange(FListStartDue, false);
  const bool cell = IsCellPar(par);
  if (!cell && ParagraphType == zqIsTable && par->ChildPar() != nullptr) return WriteTableStart(par);
  if (!cell && ParagraphType == zqIsTableRow) return WriteRowStart(par);
  TZqHTNumberRef* const before = FNumStack;
  const bool ok = cell ? WriteCellStart(par) : WriteOtherStart(par, ParagraphType, listDue);
  // The paragraphs of a numbered cell go on with the list the cell opened.
  if (par->ChildPar() != nullptr) FListFloors.emplace_back(par, cell ? before : FNumStack);
  // Links and spans that went on past the paragraph before open again in
  // the first one that holds text.
  if (ok && par->ChildPar() == nullptr && ParagraphType != zqIsTable) ReopenCarriedElements(par);
  return ok && !FError;
}

bool TZqHTMLWriter::WriteCellStart(TParagraph* par) {
  TZqHTMLWriterTableStack* t = Table();
  if (MergedCellSkipped(par)) {
    // The cell is under the row span of a cell above: its column counts.
    if (t != nullptr && par->prop.Contains(paprRowMerge)) ++t->CurrCol;
    FParTags.emplace_back();
    return true;
  }
  WriteString(std::string_view("<td"));
  if (t != nullptr) ++t->CurrCol;
  const bool borders = t == nullptr || !t->DontWriteCellBrd;
  UnicodeString css = par->AGet_CSS(false, false, false, borders, false, false, 0);
  const bool pixels = FOptDontWriteStyleParam || FOptUseSTDWidthHeight;
  int32_t value = 0;
  int32_t width = -1;
  if (par->AGet(ZqAT_COLWIDTH, value)) {
    width = value;
  } else if (par->AGet(ZqAT_COLWIDTH_PC, value)) {
    if (pixels) {
      Param("width", std::string_view(Percent(value)));
    } else {
      css += Utf8Decode("width:" + Percent(value) + ";");
    }
  } else if (FOptWriteAllColWidths) {
    width = par->_IsWidthTw();
  }
  if (width >= 0) {
    if (pixels) {
      ParamInt("width", MulDiv(width, ZqHTMLPixelDensity, 1440));
    } else {
      css += Utf8Decode("width:" + Inches(width) + ";");
    }
  }
  const int32_t span = WrittenColSpan(par);
  if (span > 0) {
    ParamInt("colspan", span + 1);
    if (t != nullptr) t->CurrCol += span;
  }
  if (par->AGet(ZqAT_VertAlignment, value) && value >= 0 && value <= 3) {
    static constexpr const char* kVAlign[] = {"top", "middle", "bottom", "middle"};
    Param("valign", std::string_view(kVAlign[value]));
  }
  const int32_t rowSpan = RowSpanOf(par);
  if (rowSpan > 0) ParamInt("rowspan", rowSpan + 1);
  StyleParam(css);
  WriteClassOrID(StyleNameOf(par->BaseStyleNr() != 0 ? par->BaseStyleNr() : FDefParStyleNr));
  if (!par->Name().empty()) Param("name", par->Name());
  WriteString('>');
  FParTags.emplace_back("td");
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  int32_t level = 0;
  bool skip = false;
  TZqRTFNumberingStyle* num =
      numbers != nullptr ? numbers->FindParNumberStyle(par, level, skip) : nullptr;
  if (num != nullptr && !skip) {
    if (FOptWriteNumbers) {
      TZqTextStyle* store = nullptr;
      FHeldNumberText = Utf8Encode(par->GetNumberText(store, false));
      WriteNumberText(par);
    } else {
      // A numbered cell opens a list of its own, which the cell closes.
      const int32_t number = ItemNumber(par);
      StartList(num, level, number);
      WriteItemStart(number, true);
      FOpenCellItems.push_back(par);
      return !FError;
    }
  }
  // The first paragraph element of a cell is read as the cell's own
  // paragraph: a cell without text of its own before its paragraphs
  // writes its own, empty, so that the first of them stays a paragraph
  // inside it. A table first in the cell is read as nested anyway.
  if ((num == nullptr || skip) && par->CharCount == 0 && par->ChildPar() != nullptr &&
      par->ChildPar()->ParagraphType() != zqIsTable) {
    WriteString(std::string_view("<p></p>"));
  }
  return !FError;
}

bool TZqHTMLWriter::WriteTableStart(TParagraph* par) {
  // A table is no list item: the lists before it end (inside a table,
  // those it opened; inside a paragraph, those opened in it).
  CloseLists(ParagraphListFloor());
  WriteString(std::string_view("<table"));
  PushTable(par);
  TZqHTMLWriterTableStack* t = Table();
  int32_t flags = 0;
  const bool uniform = UniformBorders(par, flags);
  WriteClassOrID(StyleNameOf(par->BaseStyleNr()));
  UnicodeString css = par->AGet_CSS(false, false, false, false, false, false, 0);
  if (css.empty()) css = u"padding:0px;margin:0px;";
  int32_t value = 0;
  if (par->AGet(ZqAT_BoxMarginLeft, value)) css += Utf8Decode("margin-left:" + Inches(value) + ";");
  if (!FXHTMLMode) {
    Param("cellpadding", std::string_view("0"));
    Param("cellspacing", std::string_view("0"));
  }
  if (uniform) {
    Literal("border", flags > 0 ? "1" : "0");
    t->DontWriteCellBrd = true;
  }
  if (par->AGet(ZqAT_BoxWidth, value)) {
    if (FOptDontWriteStyleParam) {
      ParamInt("width", MulDiv(value, ZqScreenResolution > 0 ? ZqScreenResolution : 96, 1440));
    } else {
      css += Utf8Decode("width:" + Inches(value) + ";");
    }
  } else if (par->AGet(ZqAT_BoxWidth_PC, value)) {
    if (FOptDontWriteStyleParam || FOptUseSTDWidthHeight) {
      Param("width", std::string_view(Percent(value)));
    } else {
      css += Utf8Decode("width:" + Percent(value) + ";");
    }
  } else {
    Param("width", std::string_view("100%"));
  }
  StyleParam(css);
  if (!par->Name().empty()) Param("name", par->Name());
  if (ZqTableRunsRightToLeft(par)) Param("dir", std::string_view("rtl"));
  WriteString(std::string_view(">\r\n"));
  FParTags.emplace_back("table");
  return !FError;
}

bool TZqHTMLWriter::WriteRowStart(TParagraph* par) {
  TZqHTMLWriterTableStack* t = Table();
  WriteString(std::string_view("<tr"));
  if (t != nullptr) t->CurrCol = 0;
  WriteClassOrID(StyleNameOf(par->BaseStyleNr()));
  int32_t value = 0;
  static constexpr const char* kVAlign[] = {"top", "middle", "bottom", "middle"};
  Param("valign", std::string_view(par->AGet(ZqAT_VertAlignment, value) && value >= 0 && value <= 3
                                       ? kVAlign[value]
                                       : "top"));
  UnicodeString css =
      par->AGet_CSS(false, false, false, t == nullptr || !t->DontWriteCellBrd, false, false, 0);
  if (par->prop.Contains(paprNewPage) && !FOptNoPageBreaks) css += u"page-break-before:always;";
  StyleParam(css);
  if (!par->Name().empty()) Param("name", par->Name());
  // The table gives its rows their direction; a row that runs otherwise
  // says so.
  const bool rtl = par->prop.Contains(paprRightToLeft);
  if (rtl != ZqTableRunsRightToLeft(par->ParentPar())) {
    Param("dir", std::string_view(rtl ? "rtl" : "ltr"));
  }
  WriteString('>');
  FParTags.emplace_back("tr");
  return !FError;
}

bool TZqHTMLWriter::WriteOtherStart(TParagraph* par, TZqParagraphType type, bool listDue) {
  // An empty list paragraph only marks where a list of the DIV tree
  // starts: the items carry their list's element themselves, and the list
  // element opens it again when read. The item after it starts a list
  // element also where it would go on with the list before.
  if (type == zqIsHTML_UOL && par->CharCount == 0 && par->ChildPar() == nullptr) {
    FParTags.emplace_back();
    FListStartDue = true;
    return !FError;
  }
  // A document of one empty paragraph is an empty page: an element for
  // the paragraph would come back as a block of the DIV tree.
  if (type == zqIsSTDPar && par->CharCount == 0 && par->ChildPar() == nullptr &&
      par->ParentPar() == nullptr && par->PrevPar() == nullptr && par->NextPar() == nullptr &&
      par->AClass().empty()) {
    FParTags.emplace_back();
    return !FError;
  }
  UnicodeString cls =
      ZqHTMLClassText(StyleNameOf(par->BaseStyleNr() != 0 ? par->BaseStyleNr() : FDefParStyleNr));
  const size_t dot = cls.find(u'.');
  if (dot != UnicodeString::npos && dot > 0 && IsElementName(cls.substr(0, dot))) {
    FCloseParTag = Utf8Encode(cls.substr(0, dot));
    cls = cls.substr(dot);
  }
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  int32_t level = 0;
  bool skip = false;
  TZqRTFNumberingStyle* num =
      numbers != nullptr ? numbers->FindParNumberStyle(par, level, skip) : nullptr;
  if (skip) num = nullptr;
  int32_t basisIndent = 0;
  if (num != nullptr && FOptWriteNumbers) {
    TZqTextStyle* store = nullptr;
    FHeldNumberText = Utf8Encode(par->GetNumberText(store, false));
    basisIndent = level * 360;
    num = nullptr;
    level = 0;
  }
  // A paragraph inside another (inside a list item) keeps the lists of
  // the one around it open: it stands inside them.
  TZqHTNumberRef* const floor = ParagraphListFloor();
  // A list of another kind nests in the open item of a list: by their
  // levels when both have one, else when it stands further in (a bullet
  // list in an item of a numbered one, or the numbered list's next item
  // after a bullet list nested in its item before).
  const int32_t indent = par->AGetDef(ZqAT_IndentLeft, 0);
  auto nestsIn = [&](const TZqHTNumberRef* open) {
    if (level > 0 && open->NumLevel > 0) return level >= open->NumLevel;
    return num != nullptr && indent > open->ItemIndent;
  };
  while (FNumStack != nullptr && FNumStack != floor && FNumStack->NumStyle != num &&
         !nestsIn(FNumStack)) {
    CloseTopList();
  }
  bool inCell = false;
  for (const TParagraph* p = par->ParentPar(); p != nullptr && !inCell; p = p->ParentPar()) {
    inCell = IsCellPar(p);
  }
  std::string element;
  if (num != nullptr) {
    const int32_t number = ItemNumber(par);
    if (FNumStack == nullptr || FNumStack == floor || FNumStack->NumStyle != num || listDue) {
      // A list inside the item before it.
      StartList(num, level, number);
    } else if (FNumStack->ItemOpen) {
      WriteString(std::string_view("</li>\r\n"));
      FNumStack->ItemOpen = false;
    }
    element = "li";
    FNumStack->ItemIndent = indent;
    WriteItemStart(number, inCell);
  } else {
    UnicodeString name = !FCloseParTag.empty() ? Utf8Decode(FCloseParTag) : par->AClass();
    // A list's own paragraph that took text is no list element: the list
    // elements hold items, and text in one would come back outside of it.
    if (type == zqIsTable || type == zqIsHTML_UOL || !IsElementName(name)) name = u"div";
    // Paragraphs nested in this one are blocks: only a block element may
    // hold them.
    if (par->ChildPar() != nullptr) {
      const UnicodeString lower = LowerCase(name);
      if (lower != u"div" && lower != u"blockquote" && lower != u"center") name = u"div";
    }
    element = Utf8Encode(name);
    WriteString('<');
    WriteString(std::string_view(element));
  }
  if (num == nullptr || !inCell) {
    WriteClassOrID(cls);
    UnicodeString css = par->AGet_CSS(false, false, false, true, false, false, basisIndent);
    const uint32_t stored = par->LoadedCharAttr() & 0xFFFFFF;
    int32_t value = 0;
    if (par->CharCount == 0 && stored != 0 && !par->AGet(ZqAT_CharFont, value) &&
        !par->AGet(ZqAT_CharFontSize, value)) {
      FCharAttr->SetCharAttr(stored);
      if (FCharAttr->ReadValue(ZqAT_CharFont, value)) {
        css += u"font-family:'" + FRTFProps->GetFontName(value) + u"';";
      }
      if (FCharAttr->ReadValue(ZqAT_CharFontSize, value)) {
        char points[32];
        std::snprintf(points, sizeof points, "%.2f", value / 100.0);
        css += u"font-size:" + Utf8Decode(points) + u"pt;";
      }
    }
    if (par->prop.Contains(paprNewPage) && !FOptNoPageBreaks) css += u"page-break-before:always;";
    if (FOptDontWriteStyleParam) {
      if (par->AGet(ZqAT_Alignment, value) && value >= 0 && value <= 3) {
        static constexpr const char* kAlign[] = {"left", "center", "right", "justify"};
        Literal("align", kAlign[value]);
      }
    } else {
      StyleParam(css);
    }
    if (!par->Name().empty()) Param("name", par->Name());
    WriteString('>');
  }
  FParTags.push_back(element);
  // 7. An empty paragraph shows its stored attributes.
  const uint32_t stored = par->LoadedCharAttr() & 0xFFFFFF;
  if (par->CharCount == 0 && stored != 0) {
    UpdateCharAttrEx(static_cast<int32_t>(stored), par, -1);
  }
  // 8.
  WriteNumberText(par);
  // 9. An empty paragraph shows as an empty line when it holds a blank.
  // One that a page left empty shows nothing, here as in a browser, and is
  // written as it came: with a blank it would show a line after the next
  // load that it did not show before. So is one that holds nothing but
  // the marks of empty spans.
  const bool noText = ShowsNoText(par);
  const bool leftEmptyByPage = noText && par->State().Contains(zqstLoadedFromHTML);
  if (noText && !leftEmptyByPage && (FHTMLStoreOptions & spDontWriteNBSP) == 0 &&
      !FOptNoAutoNBSP &&
      type != zqIsTable && type != zqIsTableRow && par->ChildPar() == nullptr &&
      par->Next() != nullptr && par != par_e) {
    WriteReference(nbsp);
  }
  return !FError;
}

bool TZqHTMLWriter::WriteParagraphEnd(TParagraph* par, TZqParagraphType ParagraphType, bool) {
  CloseAllRunTags();
  CarryOpenElements();
  if (!FListFloors.empty() && FListFloors.back().first == par) {
    // Lists opened inside the paragraph end with it; when the list it
    // started in is gone, every list above the table's is from inside.
    TZqHTNumberRef* floor = FListFloors.back().second;
    FListFloors.pop_back();
    bool present = false;
    for (TZqHTNumberRef* ref = FNumStack; ref != nullptr && !present; ref = ref->Parent) {
      present = ref == floor;
    }
    CloseLists(present ? floor : ListFloor());
  }
  std::string element;
  if (!FParTags.empty()) {
    element = std::move(FParTags.back());
    FParTags.pop_back();
  }
  FCloseParTag.clear();
  LastChar = 0;
  if (element.empty()) return !FError;
  if (element == "td") {
    if (!FOpenCellItems.empty() && FOpenCellItems.back() == par) {
      WriteString(std::string_view("</li>"));
      FOpenCellItems.pop_back();
    }
    CloseLists(ListFloor());
    return WriteString(std::string_view("</td>\r\n")) && !FError;
  }
  if (element == "table" && ParagraphType == zqIsTable) {
    CloseLists(ListFloor());
    PopTable();
  }
  // An item ends when the next item of its list comes or the list ends, so
  // that a list nested in it stands inside it.
  if (element == "li" && FNumStack != nullptr && FNumStack != ListFloor()) {
    FNumStack->ItemOpen = true;
    return !FError;
  }
  return WriteString(std::string_view("</")) && WriteString(std::string_view(element)) &&
         WriteString(std::string_view(">\r\n")) && !FError;
}
