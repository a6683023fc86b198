// The DOCX writer: tables, rows and cells. The table's grid is worked out
// from the cell widths without touching the document: a cell that covers
// more than one grid column gets a gridSpan.
#include <algorithm>
#include <exception>

#include "platform/rtl/exceptions.h"
#include "source/formats/docx/ZqIoWrtDOCX.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTableDirection.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Turns a table, its rows and its cells into w:tbl, w:tr and w:tc, where a call with start true
// opens the element and one with start false closes it. WriteTable pushes the result of
// CalculateGrid on FGridStack, WriteCellProperties takes width and span from the top, and the
// closing call pops it, so a nested table finds its own grid and the outer one comes back
// afterwards. NormalizeRowMerges has to run before a row's cells are written, since their
// properties read the flags it sets. When an error unwinds, WriteRow's closing call replaces it
// with one that carries the row's text.
std::string WAttr(std::string_view name, int64_t value) {
  return " w:" + std::string(name) + "=\"" + std::to_string(value) + "\"";
}

bool IsRow(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTableRow; }

}  // namespace

// Two passes over the rows: the first collects the right edge of each cell, the second turns those
// edges into spans. Cells of 1000 and 2015 over a row with one cell of 3015 give the edges 1000
// and 3000, the columns 1000 and 2000, and a span of 2 for the single cell.
TZqDOCXWriter::TTableGrid TZqDOCXWriter::CalculateGrid(TParagraph* table) {
  TTableGrid grid;
  grid.Table = table;
  const TTextHeader& layout = FRTFDataCollection->Header();
  const int32_t textWidth =
      std::max(layout.PageWidth() - layout.LeftMargin() - layout.RightMargin(), 1440);
  std::vector<int32_t> edges;
  std::unordered_map<const TParagraph*, int32_t> edgeOf;
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    if (!IsRow(row)) continue;
    // At least 1, so that the division for a missing width below cannot divide by zero.
    const int32_t cells = std::max(row->ChildrenCount(), 1);
    int32_t sum = 0;
    for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
      int32_t w = c->_IsWidthTw();
      // A cell without a known width gets its share of the text width.
      if (w <= 0) w = textWidth / cells;
      grid.Width[c] = w;
      sum += w;
      // Edges are rounded down to a multiple of 20, so that cells of different rows that differ by
      // a few units share a column: 3015 and 3004 both become 3000. The running sum stays
      // unrounded, so the rounding does not add up along the row.
      const int32_t edge = sum / 20 * 20;
      edgeOf[c] = edge;
      if (std::find(edges.begin(), edges.end(), edge) == edges.end()) edges.push_back(edge);
    }
  }
  std::sort(edges.begin(), edges.end());
  const auto n = static_cast<int32_t>(edges.size());
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    if (!IsRow(row)) continue;
    int32_t pos = 0;
    for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
      // The search needs the sorted edges and finds the cell's own edge exactly, since the first
      // pass entered it. The index of that edge is the last column the cell covers.
      auto end = static_cast<int32_t>(std::lower_bound(edges.begin(), edges.end(), edgeOf[c]) -
                                      edges.begin());
      // The last cell reaches to the table's last column, so a row that is shorter than the others
      // still fills the grid.
      if (c->NextPar() == nullptr) end = n - 1;
      const int32_t span = end - pos + 1;
      if (span > 1) grid.Span[c] = span;
      // A cell so narrow that its edge equals the one before ends left of pos. It gets no span,
      // and max keeps pos from moving back.
      pos = std::max(pos, end + 1);
    }
  }
  int32_t previous = 0;
  for (const int32_t e : edges) {
    grid.Columns.push_back(e - previous);
    previous = e;
  }
  return grid;
}

// Collects the text below a row for the error message in WriteRow. Control characters are dropped,
// and each paragraph adds a blank so that the words of neighbouring cells stay apart.
UnicodeString TZqDOCXWriter::RowText(TParagraph* row) {
  UnicodeString text;
  if (row == nullptr) return text;
  for (TParagraph* p = row->ChildPar(); p != nullptr && p != row->NextPar();) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      const char16_t c = p->CharItem[static_cast<size_t>(i)];
      if (c >= 32) text += c;
    }
    text += u' ';
    // Depth first through the row's paragraphs.
    if (p->ChildPar() != nullptr) {
      p = p->ChildPar();
      continue;
    }
    while (p != nullptr && p->NextPar() == nullptr && p != row) p = p->ParentPar();
    if (p == nullptr || p == row) break;
    p = p->NextPar();
  }
  while (!text.empty() && text.back() == u' ') text.pop_back();
  return text;
}

bool TZqDOCXWriter::WriteTable(TParagraph* table, TZqTextStyle*, bool start) {
  if (table == nullptr) return true;
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  if (!start) {
    // The grid is popped before the test for a pending error, so the stack stays in step with the
    // tables even while an error unwinds. The comparison keeps a table from popping a grid that is
    // not its own.
    if (!FGridStack.empty() && FGridStack.back().Table == table) FGridStack.pop_back();
    // While an error unwinds the walk, the part's open elements are closed
    // by the frame.
    if (std::current_exception() != nullptr) return true;
    out.CloseWTag(zqdocx_tbl);
    TParagraph* parent = table->ParentPar();
    // A w:tc has to end with a paragraph. A nested table that is the last child of its cell is
    // therefore followed by an empty one.
    if (parent != nullptr && parent->prop.Contains(paprIsTable) && table->NextPar() == nullptr) {
      out.WriteString("<w:p/>");
    }
    return true;
  }
  FGridStack.push_back(CalculateGrid(table));
  const TTableGrid& grid = FGridStack.back();
  out.OpenWTag(zqdocx_tbl);
  out.OpenWTag(zqdocx_tblPr);
  // The schema fixes the order inside tblPr: bidiVisual, tblW, tblInd, tblBorders.
  if (ZqTableRunsRightToLeft(table)) out.WriteEmpty(zqdocx_bidiVisual);
  int32_t v = 0;
  if (table->AGet(ZqAT_BoxWidth, v)) {
    out.WritePropertyDXA(zqdocx_tblW, "w", v);
  } else if (table->AGet(ZqAT_BoxWidth_PC, v)) {
    // The type pct counts fiftieths of a percent, so 5000 is the full width; a stored 50000 gives
    // that value.
    out.WriteEmpty(zqdocx_tblW, WAttr("w", v / 10) + " w:type=\"pct\"");
  } else {
    out.WriteEmpty(zqdocx_tblW, " w:w=\"0\" w:type=\"auto\"");
  }
  if (table->AGet(ZqAT_BoxMarginLeft, v)) out.WritePropertyDXA(zqdocx_tblInd, "w", v);
  // The flags go in unmasked here, so the bits for the inner lines between rows and columns reach
  // WriteBorders too.
  WriteBorders(zqdocx_tblBorders, table, table->AGetDef(ZqAT_BorderFlags, 0), out);
  out.CloseWTag(zqdocx_tblPr);
  out.OpenWTag(zqdocx_tblGrid);
  for (const int32_t w : grid.Columns) out.WriteProperty(zqdocx_gridCol, "w", w);
  out.CloseWTag(zqdocx_tblGrid);
  return true;
}

// Rebuilds the start flags of horizontal merges from the continuation flags and changes the
// paragraphs themselves. Of four cells where the second and third continue, the first becomes the
// start. A continuation flag on the first cell is removed, since there is nothing to its left to
// continue.
void TZqDOCXWriter::NormalizeRowMerges(TParagraph* row) {
  TParagraph* first = row->ChildPar();
  for (TParagraph* c = first; c != nullptr; c = c->NextPar()) c->prop.Exclude(paprColMergeFirst);
  if (first != nullptr) first->prop.Exclude(paprColMerge);
  for (TParagraph* c = first; c != nullptr; c = c->NextPar()) {
    TParagraph* next = c->NextPar();
    if (next != nullptr && next->prop.Contains(paprColMerge) && !c->prop.Contains(paprColMerge)) {
      c->prop.Include(paprColMergeFirst);
    }
  }
}

bool TZqDOCXWriter::WriteRow(TParagraph* row, TZqTextStyle*, bool start, bool) {
  if (row == nullptr) return true;
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  // A message that already has the prefix comes from a row of a nested table and passes unchanged,
  // so the innermost row is the one reported. Other messages are replaced by the prefix and this
  // row's text.
  auto rowError = [row](const UnicodeString& message) {
    const UnicodeString prefix = u"Tag error while saving";
    if (message.compare(0, prefix.size(), prefix) == 0) return Exception(message);
    return Exception(prefix + u"\r" + RowText(row));
  };
  if (!start) {
    if (std::exception_ptr pending = std::current_exception()) {
      // The error of a row's content is reported with the row's text.
      try {
        std::rethrow_exception(pending);
      } catch (const Exception& e) {
        throw rowError(e.Message());
      } catch (...) {
        throw rowError(u"");
      }
    }
    try {
      out.CloseWTag(zqdocx_tr);
    } catch (const Exception& e) {
      throw rowError(e.Message());
    }
    return true;
  }
  try {
    NormalizeRowMerges(row);
    out.OpenWTag(zqdocx_tr);
    // A row's shading is a table property exception of the row.
    const std::string shading = ShadingText(row, ZqAT_BGColor);
    // The schema wants tblPrEx before trPr, so the shading goes out ahead of the height.
    if (!shading.empty()) out.WriteString("<w:tblPrEx>" + shading + "</w:tblPrEx>");
    int32_t v = 0;
    std::string height;
    // A minimum height wins over a maximum one when a row has both; the maximum is written as an
    // exact height.
    if (row->AGet(ZqAT_BoxMinHeight, v)) {
      height = " w:hRule=\"atLeast\"" + WAttr("val", v);
    } else if (row->AGet(ZqAT_BoxMaxHeight, v)) {
      height = " w:hRule=\"exact\"" + WAttr("val", v);
    }
    if (!height.empty()) {
      out.OpenWTag(zqdocx_trPr);
      out.WriteEmpty(zqdocx_trHeight, height);
      out.CloseWTag(zqdocx_trPr);
    }
  } catch (const Exception& e) {
    throw rowError(e.Message());
  }
  return true;
}

void TZqDOCXWriter::WriteCellProperties(TParagraph* cell) {
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  out.OpenWTag(zqdocx_tcPr);
  int32_t width = 0;
  int32_t span = 0;
  if (!FGridStack.empty()) {
    const TTableGrid& grid = FGridStack.back();
    auto w = grid.Width.find(cell);
    if (w != grid.Width.end()) width = w->second;
    auto s = grid.Span.find(cell);
    if (s != grid.Span.end()) span = s->second;
  }
  // An explicit ZqAT_COLWIDTH wins over the grid's width. The cell itself is asked where that
  // attribute is absent and the grid gave nothing above 0.
  if (!cell->AGet(ZqAT_COLWIDTH, width) && width <= 0) width = cell->_IsWidthTw();
  out.WritePropertyDXA(zqdocx_tcW, "w", width);
  if (span > 1) out.WriteProperty(zqdocx_gridSpan, "val", span);
  if (cell->prop.Contains(paprColMergeFirst)) {
    out.WritePropertyA(zqdocx_hMerge, "val", "restart");
  } else if (cell->prop.Contains(paprColMerge)) {
    out.WritePropertyA(zqdocx_hMerge, "val", "continue");
  }
  if (cell->prop.Contains(paprRowMergeFirst)) {
    out.WritePropertyA(zqdocx_vMerge, "val", "restart");
  } else if (cell->prop.Contains(paprRowMerge)) {
    out.WritePropertyA(zqdocx_vMerge, "val", "continue");
  }
  int32_t flags = cell->AGetDef(ZqAT_BorderFlags, 0);
  // The border flags of the base style add to the cell's own, and the mask 15 keeps just the four
  // outer sides.
  if (TZqTextStyle* base = cell->ABaseStyle()) flags |= base->AGetDef(ZqAT_BorderFlags, 0);
  WriteBorders(zqdocx_tcBorders, cell, flags & 15, out);
  out.WriteString(ShadingText(cell, ZqAT_BGColor));
  // Padding: each side falls back to the padding of all sides.
  const int32_t all = cell->AGetDef(ZqAT_PaddingAll, -1);
  struct TSide {
    int32_t Code;
    TZqDOCXItemType Item;
  };
  static constexpr TSide kSides[] = {{ZqAT_PaddingTop, zqdocx_top},
                                     {ZqAT_PaddingLeft, zqdocx_start},
                                     {ZqAT_PaddingBottom, zqdocx_bottom},
                                     {ZqAT_PaddingRight, zqdocx_end}};
  std::string margins;
  for (const TSide& s : kSides) {
    // A padding of 0 is written, while -1 stands for none and leaves the side out. With 100 for
    // all sides and 50 for the left, start gets 50 and the other three get 100.
    const int32_t v = cell->AGetDef(s.Code, all);
    if (v < 0) continue;
    margins += "<w:" + DOCXItemName[s.Item] + WAttr("w", v) + " w:type=\"dxa\"/>";
  }
  if (!margins.empty()) out.WriteString("<w:tcMar>" + margins + "</w:tcMar>");
  out.CloseWTag(zqdocx_tcPr);
}

bool TZqDOCXWriter::WriteCell(TParagraph* cellpar, TZqTextStyle*, bool start) {
  if (cellpar == nullptr) return true;
  TZqDOCXWriterOut& out = *FTempDocumentStream;
  if (!start) {
    if (std::current_exception() != nullptr) return true;
    // This closes the paragraph of a cell without children. With children, the paragraph is closed
    // by WriteParagraphEnd, or was never opened because the cell holds just a table.
    if (cellpar->ChildPar() == nullptr) out.CloseWTag(zqdocx_p);
    out.CloseWTag(zqdocx_tc);
    return true;
  }
  out.OpenWTag(zqdocx_tc);
  WriteCellProperties(cellpar);
  // A cell without text whose first child is a table gets no paragraph before that table, which
  // would show as an empty line.
  if (cellpar->CharCount == 0 && cellpar->ChildPar() != nullptr &&
      cellpar->ChildPar()->ParagraphType() == zqIsTable) {
    return true;
  }
  out.OpenWTag(zqdocx_p);
  // Shading is switched off here because the cell's tcPr already carries it. An empty cell passes
  // its stored attribute on for the paragraph mark.
  WriteParagraphProperties(zqdocx_pPr, cellpar, true, out, cellpar,
                           cellpar->CharCount == 0 ? CharAttrAt(cellpar, 0) : 0);
  WriteParagraphTags(cellpar);
  return true;
}
