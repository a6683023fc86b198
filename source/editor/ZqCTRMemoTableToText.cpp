// Tables turned into plain paragraphs: the cells of a row separated by tabs
// (one line for each paragraph or laid-out line of the cells), by ";", by a
// given text, or one paragraph for each cell.
#include <vector>

#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"

namespace {

// Replaces a table by ordinary paragraphs holding the text of its cells. ConvertTableToText stores
// the undo snapshot, takes cursor and selection out of the cells and lets TTableToText do the work
// with recording paused. Run handles nested tables first, detaches the rows, reuses the table
// paragraph as the first output paragraph and copies the cells into it and into new paragraphs
// behind it. Those new paragraphs are listed in Added, so that undo can remove them once recording
// is on again. ConvertTablesToText applies this to each table at the top level of the text.
bool IsTablePar(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTable; }
bool IsRowPar(const TParagraph* p) { return p != nullptr && p->ParagraphType() == zqIsTableRow; }

bool TabsMode(TZqConversionMode m) {
  return m == zqconTabsMultiline || m == zqconTabs || m == zqconTabsMultilineEx;
}
bool MultilineMode(TZqConversionMode m) {
  return m == zqconTabsMultiline || m == zqconTabsMultilineEx;
}

// Cuts a laid-out paragraph into one paragraph per line: the lines after
// the first go in front of a cell's children, or behind any other
// paragraph.
void SplitAtLines(TParagraph* par, bool isCell) {
  const int32_t count = static_cast<int32_t>(par->Lines.size());
  // Works from the last line back, so the start offsets of earlier lines remain valid. With lines
  // starting at 0, 40 and 75 in 100 characters, first 25 characters are cut off at 75, then 35 at
  // 40. Each piece is put directly behind the previous text, in front of the later piece, so the
  // order is kept.
  for (int32_t k = count - 1; k >= 1; --k) {
    const int32_t start = par->Lines[static_cast<size_t>(k)].CharStart;
    if (start <= 0 || start >= par->CharCount) continue;
    auto* line = new TParagraph(par->RTFProps(), par->RTFDataBlock());  // linked below
    line->Assign(par, false);
    // The properties were copied from the paragraph, which may be a cell; a column width has no
    // place on a plain line.
    line->ADel(ZqAT_COLWIDTH);
    line->ADel(ZqAT_COLWIDTH_PC);
    const int32_t n = par->CharCount - start;
    line->SetCapacity(n);
    // The source index stays at start because each moved character leaves the paragraph and the
    // next one takes its place.
    for (int32_t i = 0; i < n; ++i) par->MoveChar(start, line, i);
    if (isCell) {
      par->PrependChildren(line);
    } else {
      par->SetNextPar(line);
    }
  }
}

// The paragraphs of a cell in text order: the cell itself first.
std::vector<TParagraph*> CellParagraphs(TParagraph* cell) {
  std::vector<TParagraph*> pars{cell};
  TParagraph* stop = cell->LastInnerChild();
  // A cell without children is its own last inner child, so the walk, which would run on into the
  // next cell, is not started.
  if (stop == cell) return pars;
  for (TParagraph* p = cell->Next(); p != nullptr; p = p->Next()) {
    pars.push_back(p);
    if (p == stop) break;
  }
  return pars;
}

class TTableToText {
public:
  TTableToText(TZqConversionMode mode, const UnicodeString& other)
      : FMode(mode), FOther(other) {}

  // Turns the table into paragraphs; the first is the table paragraph
  // itself, the others follow it and are listed in Added.
  void Run(TParagraph* table) {
    // Nested tables first, innermost first.
    std::vector<TParagraph*> nested;
    for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
      for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
        for (TParagraph* p = cell->ChildPar(); p != nullptr; p = p->NextPar()) {
          // The tables are collected before any is converted, because a conversion inserts
          // paragraphs into the chain being walked here. Deeper levels are reached by the
          // recursion in Run.
          if (IsTablePar(p)) nested.push_back(p);
        }
      }
    }
    for (TParagraph* t : nested) {
      // The Added list of the inner run is dropped: its paragraphs lie in rows that are freed at
      // the end of this run, and the outer snapshot covers them.
      TTableToText inner(FMode, FOther);
      inner.Run(t);
    }

    const int32_t boxWidth = table->AGetDef(ZqAT_BoxWidth, 0);
    int32_t usable = 0;
    if (boxWidth > 0) {
      if (TZqRTFSectionProps* section = table->CurrentSection()) {
        usable = section->PageWidth() - section->LeftMargin() - section->RightMargin();
      }
    }
    TParagraph* rows = table->ChildPar();
    // The rows leave the table before it changes its type, so it becomes a plain paragraph without
    // children. They stay alive as the source of the text until freeRows releases them at the end
    // of the run, also by an exception.
    if (rows != nullptr) rows->UnlinkParagraphList();
    struct TFreeRows {
      TParagraph* Rows;
      ~TFreeRows() { TParagraph::FreeChain(Rows); }
    } freeRows{rows};
    table->SetParagraphType(zqIsSTDPar);
    FOut = table;

    for (TParagraph* row = rows; row != nullptr; row = row->NextPar()) {
      if (!IsRowPar(row)) continue;
      if (FMode == zqconTabsMultilineEx) {
        for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
          std::vector<TParagraph*> pars = CellParagraphs(cell);
          // The list was taken before the cutting, so newly made lines are not cut again; they are
          // picked up when CellParagraphs is called anew below.
          for (auto it = pars.rbegin(); it != pars.rend(); ++it) SplitAtLines(*it, *it == cell);
        }
      }
      // Each pass writes one output line of the row. With two paragraphs in the first cell and one
      // in the second, pass 0 gives a1, tab, b1, tab and pass 1 gives a2, tab, tab. The other
      // modes finish after one pass.
      for (int32_t pass = 0;; ++pass) {
        bool more = false;
        int32_t x = 0;
        for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
          // x is the left edge of the cell, the sum of the widths before it: widths 2000, 3000 and
          // 1500 give tab stops at 2000 and 5000. The first cell needs none. Each output line gets
          // its own stops, as new paragraphs start without them.
          if (TabsMode(FMode) && x > 0) FOut->TabstopAdd(x, tkLeft, tkNoFill, 0);
          // For a cell starting beyond the usable page width. With 9000 usable and a box width of
          // 11000 the right indent becomes -2000, which lets the line run past the margin.
          if (boxWidth > 0 && usable < x) FOut->ASet(ZqAT_IndentRight, usable - boxWidth);
          const std::vector<TParagraph*> pars = CellParagraphs(cell);
          if (MultilineMode(FMode)) {
            if (pass < static_cast<int32_t>(pars.size())) Append(pars[static_cast<size_t>(pass)]);
            if (pass + 1 < static_cast<int32_t>(pars.size())) more = true;
          } else {
            bool first = true;
            for (TParagraph* p : pars) {
              // Empty paragraphs are skipped so that they do not leave double blanks between the
              // joined texts.
              if (p->CharCount == 0) continue;
              if (!first) AppendText(u" ");
              Append(p);
              first = false;
            }
          }
          switch (FMode) {
            case zqconTabsMultiline:
            case zqconTabs:
            case zqconTabsMultilineEx:
              AppendText(u"\t");
              break;
            case zqconDotComa:
              AppendText(u";");
              break;
            case zqconOther:
              AppendText(FOther);
              break;
            case zqconParagraphs:
              // An empty cell leaves the output paragraph empty, and it is then used for the next
              // cell instead of starting another.
              if (FOut->CharCount > 0) NewParagraph();
              break;
          }
          x += cell->IsWidthTw();
        }
        if (!(MultilineMode(FMode) && more)) break;
        NewParagraph();
      }
      // Starts a paragraph only between two rows, so nothing is added after the last one.
      if (IsRowPar(row->NextPar())) NewParagraph();
    }
  }

  std::vector<TParagraph*> Added;

private:
  void Append(TParagraph* source) {
    if (source->CharCount > 0) source->CopyText(FOut, FOut->CharCount);
  }
  void AppendText(const UnicodeString& text) {
    if (text.empty()) return;
    // Separators take the attribute index of the character before them, so they match the text
    // they follow; at the start of a paragraph the index is 0.
    const uint32_t attr =
        FOut->CharCount > 0 && !FOut->CharAttr.empty()
            ? FOut->CharAttr[static_cast<size_t>(FOut->CharCount - 1)] & ZqCharAttrIndexMask
            : 0;
    FOut->InsertQuickly(FOut->CharCount, text, attr);
  }
  void NewParagraph() {
    auto* par = new TParagraph(FOut->RTFProps(), FOut->RTFDataBlock());  // linked below
    FOut->SetNextPar(par);
    FOut = par;
    Added.push_back(par);
  }

  TZqConversionMode FMode;
  UnicodeString FOther;
  TParagraph* FOut = nullptr;
};

}  // namespace

bool TZqCustomRtfEdit::ConvertTableToText(TZqConversionMode poConversionMode,
                                          const UnicodeString& psOther, TParagraph* aTable) {
  if (!FMemo->HasData()) return false;
  TParagraph* table = aTable != nullptr ? aTable : Table();
  if (!IsTablePar(table)) return false;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  TZqRTFDataCursor* cursor = FMemo->Cursor();
  const bool undo = EditOptions().Contains(zqActivateUndo);
  // The cursor and the selection leave the cells, which go.
  TParagraph* cursorPar = cursor->active_paragraph;
  // Determined before the conversion, because afterwards the table has no cells left that could
  // contain the cursor.
  const bool cursorInside = cursorPar != nullptr && table->Contains(cursorPar);
  if (undo) {
    data->StartUndolevel();
    if (cursorPar != nullptr) data->UndoBufferSaveTo(cursorPar, zquStoreCursorPos, zqutChangeObject);
    data->UndoBufferSaveTo(table, zquReplaceParTotal, zqutChangeObject);
  }
  // Closes the level when the method returns, after the records for the added paragraphs have been
  // stored, so one undo reverts the whole conversion.
  struct TEndLevel {
    TZqRTFDataCollectionBase* Data;
    bool On;
    ~TEndLevel() {
      if (On) Data->EndUndolevel();
    }
  } endLevel{data, undo};
  int32_t spos = 0;
  TParagraph* selStart = cursor->GetBlockStart(spos);
  if (cursorInside || (selStart != nullptr && table->Contains(selStart))) HideSelection();
  if (cursorInside) {
    // Set, not moved: a move to a table goes into its first cell.
    cursor->active_paragraph = table;
    cursor->active_posinpar = 0;
  }
  TTableToText convert(poConversionMode, psOther);
  {
    // The snapshot of the whole table stands for every change inside it.
    data->UndoDisable();
    struct TEnable {
      TZqRTFDataCollectionBase* Data;
      ~TEnable() { Data->UndoEnable(); }
    } enable{data};
    convert.Run(table);
  }
  if (undo) {
    // The snapshot restores only the table paragraph itself. The paragraphs behind it need a
    // delete record each, stored here because recording was off while they were made.
    for (TParagraph* p : convert.Added) data->UndoBufferSaveTo(p, zquDeletePar, zqutChangeObject);
  }
  // The table is a plain paragraph by now, so a regular move stays in it.
  if (cursorInside) cursor->MoveTo(table, 0, true);
  Refresh();
  return true;
}

int32_t TZqCustomRtfEdit::ConvertTablesToText(TZqConversionMode poConversionMode,
                                              const UnicodeString& psOther) {
  if (!FMemo->HasData()) return 0;
  TZqRTFDataBlock* block = FMemo->Cursor()->RTFData();
  if (block == nullptr) return 0;
  std::vector<TParagraph*> tables;
  // The tables are gathered first, since each conversion inserts paragraphs into this chain.
  // Tables inside cells are converted along with the table around them.
  for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->NextPar()) {
    if (IsTablePar(p)) tables.push_back(p);
  }
  int32_t count = 0;
  for (TParagraph* t : tables) {
    if (ConvertTableToText(poConversionMode, psOther, t)) ++count;
  }
  // One full reformat after the last table, and none when nothing was converted.
  if (count > 0) ReformatAll(false, false);
  return count;
}
