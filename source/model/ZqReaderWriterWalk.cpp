// The one walk of the paragraph tree that every writer uses: it opens and
// closes the structures around a partial selection, writes tables, rows,
// cells, template lists and characters through the writer's hooks.
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl/exceptions.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextObj.h"

namespace {

// Lifts the cell marks of a paragraph for the walk and puts them back
// afterwards, also when a hook throws.
class TLiftedCellMarks {
public:
  // Takes paprIsTable off the paragraph, and on request its border flags, so that WalkParagraph
  // and the hooks see ordinary text. A null or unmarked paragraph leaves FLifted false, and the
  // destructor then does nothing.
  TLiftedCellMarks(TParagraph* par, bool withBorders) : FPar(par) {
    if (par == nullptr || !par->prop.Contains(paprIsTable)) return;
    FPar->prop.Exclude(paprIsTable);
    FLifted = true;
    if (withBorders && par->AGet(ZqAT_BorderFlags, FBorderFlags) && FBorderFlags != 0) {
      par->ADel(ZqAT_BorderFlags);
      FBordersLifted = true;
    }
  }
  ~TLiftedCellMarks() {
    if (!FLifted) return;
    FPar->prop.Include(paprIsTable);
    if (FBordersLifted) FPar->ASet(ZqAT_BorderFlags, FBorderFlags);
  }
  TLiftedCellMarks(const TLiftedCellMarks&) = delete;
  TLiftedCellMarks& operator=(const TLiftedCellMarks&) = delete;

private:
  TParagraph* FPar;
  bool FLifted = false;
  bool FBordersLifted = false;
  int32_t FBorderFlags = 0;
};

// Asks for a paragraph's memory ahead of its use: the walk goes from
// paragraph to paragraph through pointers, and each paragraph's object and
// text would otherwise be waited for when the walk gets there.
void PrefetchParagraph(const TParagraph* par) {
  if (par == nullptr) return;
  const char* object = reinterpret_cast<const char*>(par);
  for (size_t offset = 0; offset < sizeof(TParagraph); offset += 64) {
    __builtin_prefetch(object + offset);
  }
}

void PrefetchText(const TParagraph* par) {
  if (!par->CharItem.empty()) __builtin_prefetch(par->CharItem.data());
}

bool IsLevelType(TZqParagraphType type) {
  return type == zqIsXMLTopLevel || type == zqIsXMLSubLevel || type == zqIsReportGroup ||
         type == zqIsTextBoxPar;
}

}  // namespace

// Walks from par_s to par_e and cuts the text at posinpar_s and posinpar_e. With par_s null
// nothing is written; with par_e null the walk goes on until no paragraph follows. WalkParagraph
// sets FRangeEndReached when it meets par_e in the tree, and the loops here and there stop on it.
bool TZqCustomTextWriter::WriteParagraphs() {
  runlevel = 0;
  // An attribute index has 24 bits, so -1 differs from any real one and the first character
  // reports its attributes. Mark mode starts at 0 instead, so text with index 0 opens no mark.
  last_charattr_index = (WriterModes & zqzqMarkCharAttr) != 0 ? 0 : -1;
  FRangeEndReached = false;
  if (par_s == nullptr) return true;
  TParagraph* const s = par_s;
  TParagraph* const e = par_e;
  const bool same = e != nullptr && e == s;
  // True when the end is a child of the start paragraph, or when both are children of one standard
  // paragraph and the start is standard too. Such a range opens no enclosing structures.
  const bool insideOne =
      s != nullptr && e != nullptr &&
      (e->ParentPar() == s ||
       (s->ParagraphType() == zqIsSTDPar && s->ParentPar() != nullptr &&
        s->ParentPar()->ParagraphType() == zqIsSTDPar && s->ParentPar() == e->ParentPar()));

  if (WriteOnlySelection && WriteCellSelection && s->ParentTable() != nullptr && !same &&
      !insideOne) {
    WalkCellSelection(s->ParentTable());
    return true;
  }

  const bool storeOptions =
      (FStoreOptions & (soWriteCellsAsParagraphs | soDontWriteOpenTagsAutsideOfStartPar)) != 0;
  TParagraph* stopTable = nullptr;
  if (!same && !insideOne && e != nullptr && !storeOptions) {
    TParagraph* firstCell = s->Cell();
    TParagraph* lastCell = e->Cell();
    if (firstCell != nullptr && lastCell != nullptr && firstCell->ParentTable() != nullptr &&
        firstCell->ParentTable() == lastCell->ParentTable()) {
      // Cells of one table: whole rows, from the first cell's row to the
      // last cell's row.
      stopTable = firstCell->ParentTable();
      par_s = firstCell->ParentRow();
      par_e = lastCell->ParentRow();
      posinpar_e = 0;
      posinpar_s = 0;
    }
  }

  // The structures around the start that the range leaves open.
  struct TOpened {
    TParagraph* par;
    int kind;  // 0 table, 1 row, 2 paragraph start
  };
  std::vector<TOpened> opened;
  const bool openEnclosing = par_s != par_e && !same && !insideOne && !storeOptions;
  if (openEnclosing) {
    std::vector<TParagraph*> chain;
    TParagraph* parent = par_s->ParentPar();
    if (parent == nullptr || parent->ParagraphType() != zqIsTextBoxPar) {
      // Collected from the inside out and opened in reverse, so a table opens before its row. The
      // stopping table is pushed before the break and is therefore opened as well.
      for (TParagraph* p = parent; p != nullptr; p = p->ParentPar()) {
        chain.push_back(p);
        if (p == stopTable) break;
      }
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      TParagraph* p = *it;
      const TZqParagraphType type = p->ParagraphType();
      if (!FDontSeparateTables && type == zqIsTable) {
        WriteTable(p, FCurrentStyle.get(), true);
        opened.push_back({p, 0});
      } else if (!FDontSeparateTables && type == zqIsTableRow) {
        WriteRow(p, FCurrentStyle.get(), true, false);
        opened.push_back({p, 1});
      } else if (FDontSeparateTables || type > zqIsTable) {
        WriteParagraphStart(p, type, FCurrentStyle.get());
        opened.push_back({p, 2});
        if (FSupportTableTemplate && p->TemplatePar() != nullptr) WalkTemplateList(p);
      }
    }
  }
  auto closeOne = [this](const TOpened& o) {
    if (o.kind == 0) {
      WriteTable(o.par, FCurrentStyle.get(), false);
    } else if (o.kind == 1) {
      WriteRow(o.par, FCurrentStyle.get(), false, false);
    } else {
      WriteParagraphEnd(o.par, o.par->ParagraphType(), false);
    }
  };

  int32_t level = 0;
  int32_t startpos = posinpar_s;
  TParagraph* p = par_s;
  // The start paragraph encloses the end. Its own text goes out first, without its children
  // (single) and without a look at par_e (flat); then the loop walks the children up to par_e.
  // posinpar_s counts in the parent's text, so the children start at 0.
  if (insideOne && par_s == e->ParentPar()) {
    {
      TLiftedCellMarks lifted(par_s, false);
      WalkParagraph(par_s, startpos, level, true, true, false);
    }
    startpos = 0;
    p = par_s->ChildPar();
  }
  while (p != nullptr && !FRangeEndReached) {
    {
      // For a range inside one paragraph the marks are lifted, so a partly selected cell goes out
      // as text without cell hooks.
      TLiftedCellMarks lifted(same ? p : nullptr, true);
      WalkParagraph(p, startpos, level, false, false, false);
    }
    startpos = 0;
    if (p == par_e || FRangeEndReached) break;
    TParagraph* next = p->NextPar();
    // At the end of a level the range goes on behind the structure that
    // encloses it, which closes first.
    while (next == nullptr && !opened.empty() && opened.back().par == p->ParentPar()) {
      // Example: the range starts in the last cell of a row that has a next row, and opened holds
      // table and row. The cell has no next, so the row closes and the walk goes on with the row
      // behind it. After the last row the table closes the same way.
      closeOne(opened.back());
      p = opened.back().par;
      opened.pop_back();
      next = p->NextPar();
    }
    p = next;
  }
  for (auto it = opened.rbegin(); it != opened.rend(); ++it) closeOne(*it);
  return true;
}

// Writes the first letters as a paragraph of their own, with start and end hooks. FDropCapPart is
// 1 for the letters and 2 for the start of the remaining text, after which WalkParagraph resets it
// to 0. The returned count is the position where that text goes on.
int32_t TZqCustomTextWriter::WriteDropCapLetters(TParagraph* par, TZqParagraphType type,
                                                 TZqTextStyle* style, int32_t letters) {
  FDropCapPart = 1;
  try {
    WriteParagraphStart(par, type, style);
    WritingPar = par;
    WritingPosInPar = 0;
    WritingParStyle = par->ABaseStyle();
    ParStart = true;
    if (bWriteSubTexts) {
      WalkCharRuns(par, 0, letters);
    } else {
      WalkChars(par, 0, letters);
    }
    WriteParagraphEnd(par, type, true);
  } catch (...) {
    FDropCapPart = 0;
    throw;
  }
  FDropCapPart = 2;
  return letters;
}

// Writes the table around its selected cells. In a row, the first unbroken run of cells marked
// paprCellIsSelected goes out; a row without such a cell gets no hooks.
void TZqCustomTextWriter::WalkCellSelection(TParagraph* table) {
  TZqTextStyle* style = FCurrentStyle.get();
  const bool opened = FDontSeparateTables
                          ? WriteParagraphStart(table, table->ParagraphType(), style)
                          : WriteTable(table, style, true);
  if (!opened) return;
  try {
    if (FSupportTableTemplate && table->TemplatePar() != nullptr) WalkTemplateList(table);
    // The cells are walked from here, past the branch of WalkParagraph that counts table levels,
    // so the level is set by hand and reset on both ways out.
    FATableLevel = 1;
    for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
      if (row->ParagraphType() != zqIsTableRow) continue;
      TParagraph* cell = row->ChildPar();
      while (cell != nullptr && !cell->prop.Contains(paprCellIsSelected)) cell = cell->NextPar();
      if (cell == nullptr) continue;
      if (FDontSeparateTables) {
        WriteParagraphStart(row, row->ParagraphType(), style);
        if (FSupportTableTemplate && row->TemplatePar() != nullptr) WalkTemplateList(row);
      } else {
        WriteRow(row, style, true, true);
      }
      for (; cell != nullptr && cell->prop.Contains(paprCellIsSelected); cell = cell->NextPar()) {
        int32_t level = 0;
        WalkParagraph(cell, 0, level, false, true, false);
      }
      if (FDontSeparateTables) {
        WriteParagraphEnd(row, row->ParagraphType(), false);
      } else {
        WriteRow(row, style, false, false);
      }
    }
  } catch (...) {
    FATableLevel = 0;
    if (FDontSeparateTables) {
      WriteParagraphEnd(table, table->ParagraphType(), false);
    } else {
      WriteTable(table, style, false);
    }
    throw;
  }
  FATableLevel = 0;
  if (FDontSeparateTables) {
    WriteParagraphEnd(table, table->ParagraphType(), false);
  } else {
    WriteTable(table, style, false);
  }
}

// Writes a template chain between a start and an end of type zqIsTableTemplateList. One
// WalkParagraph call with siblings set covers the chain.
void TZqCustomTextWriter::WalkTemplateList(TParagraph* par) {
  TParagraph* first = par->TemplatePar();
  if (first == nullptr) return;
  WriteParagraphStart(first, zqIsTableTemplateList, nullptr);
  try {
    int32_t level = 1;
    WalkParagraph(first, 0, level, false, true, true);
  } catch (...) {
    WriteParagraphEnd(first, zqIsTableTemplateList, true);
    throw;
  }
  WriteParagraphEnd(first, zqIsTableTemplateList, true);
}

// Writes one paragraph and what hangs below it. single leaves out children and cell hooks, flat
// treats a table or row like an ordinary paragraph and ignores the range end for it, and siblings
// goes on along the chain. Tables and rows recurse through branches of their own; the remaining
// types share the loop below, which writes start, text, end and children in turn.
void TZqCustomTextWriter::WalkParagraph(TParagraph* par, int32_t startpos, int32_t& level,
                                        bool single, bool flat, bool siblings) {
  runlevel = level;
  // Hands runlevel back to the caller's level on each way out, early returns and exceptions
  // included, so a change made during the walk can reach the next sibling.
  struct TLevelBack {
    TZqCustomTextWriter* w;
    int32_t& level;
    ~TLevelBack() { level = w->runlevel; }
  } levelBack{this, level};
  TZqTextStyle* style = FCurrentStyle.get();
  const TZqParagraphType type = par->ParagraphType();

  if (!flat && !FDontSeparateTables && type == zqIsTable) {
    ++FATableLevel;
    auto leave = [this]() {
      --FATableLevel;
      if (FATableLevel < 0) {
        FATableLevel = 0;
        throw Exception("Illegal TableLevel");
      }
    };
    try {
      if (WriteTable(par, style, true)) {
        try {
          for (TParagraph* row = par->ChildPar(); row != nullptr && !FRangeEndReached;
               row = row->NextPar()) {
            int32_t rowLevel = 0;
            WalkParagraph(row, 0, rowLevel, false, false, false);
          }
        } catch (...) {
          WriteTable(par, style, false);
          throw;
        }
        WriteTable(par, style, false);
      }
    } catch (...) {
      --FATableLevel;
      FATableLevel = std::max(FATableLevel, 0);
      throw;
    }
    // Stands behind the try block: thrown from inside it, the exception would reach the catch and
    // lower the level a second time.
    leave();
    return;
  }
  if (!flat && !FDontSeparateTables && type == zqIsTableRow && par->ChildPar() != nullptr) {
    // A row can be walked without its table's branch, as when WriteParagraphs starts at a row. The
    // level is then 1 while the row is written and goes back to 0 afterwards.
    const bool outside = FATableLevel == 0;
    if (outside) FATableLevel = 1;
    try {
      if (WriteRow(par, style, true, false)) {
        try {
          for (TParagraph* cell = par->ChildPar(); cell != nullptr && !FRangeEndReached;
               cell = cell->NextPar()) {
            int32_t cellLevel = 0;
            WalkParagraph(cell, 0, cellLevel, false, false, false);
          }
        } catch (...) {
          WriteRow(par, style, false, false);
          throw;
        }
        WriteRow(par, style, false, false);
      }
    } catch (...) {
      if (outside) FATableLevel = 0;
      throw;
    }
    if (outside) FATableLevel = 0;
    return;
  }

  // The cell mark alone is not enough: the parent must be a row, and the paragraph itself must be
  // neither table nor row.
  const bool isCell = !single && par->prop.Contains(paprIsTable) && type != zqIsTable &&
                      type != zqIsTableRow && par->ParentPar() != nullptr &&
                      par->ParentPar()->ParagraphType() == zqIsTableRow;
  const bool cellHooks = isCell && (FNeedWriteCell || !FDontSeparateTables);
  if (cellHooks) WriteCell(par, style, true);
  try {
    for (TParagraph* p = par; p != nullptr; p = p->NextPar()) {
      if (FOptIgnoreCollapsedPar && p->prop.Contains(paprIsCollapsed)) {
        if (!siblings) break;
        continue;
      }
      PrefetchText(p);
      PrefetchParagraph(p->NextPar());
      const TZqParagraphType ptype = p->ParagraphType();
      bool startWritten = true;
      int32_t endpos = p->CharCount;
      bool rangeEnd = false;
      if (!flat && p == par_e) {
        // The range end is held to the text: with 12 characters, 50 becomes 12 and -3 becomes 0.
        endpos = std::clamp(posinpar_e, 0, p->CharCount);
        rangeEnd = true;
      }
      int32_t from = std::max(startpos, 0);
      // A cell without children, or one that has no text and begins with a nested table, relies on
      // the cell hooks and gets no paragraph start. startWritten then also holds back the end that
      // would pair with it.
      if (p == par && isCell && !FDontSeparateTables &&
          (p->ChildPar() == nullptr ||
           (p->CharCount == 0 && p->ChildPar()->ParagraphType() == zqIsTable))) {
        startWritten = false;
      } else {
        if (from == 0 && FNeedEndPar && p->TemplatePar() == nullptr) {
          // The letters must be fewer than endpos, so that text remains behind them. For the word
          // Once with one letter, 1 is below 4, the O goes out first and from becomes 1.
          const int32_t letters = DropCapLetters(p);
          if (letters > 0 && letters < endpos) from = WriteDropCapLetters(p, ptype, style, letters);
        }
        WriteParagraphStart(p, ptype, style);
        FDropCapPart = 0;
        if (FSupportTableTemplate && p->TemplatePar() != nullptr) WalkTemplateList(p);
      }
      WritingPar = p;
      WritingPosInPar = 0;
      WritingParStyle = p->ABaseStyle();
      ParStart = true;
      if (bWriteSubTexts) {
        WalkCharRuns(p, from, endpos);
      } else {
        WalkChars(p, from, endpos);
      }
      WritingPar = nullptr;
      WritingPosInPar = 0;
      WritingParStyle = nullptr;
      if (rangeEnd) {
        // Stops the enclosing loops too, and the children of the last paragraph are not walked.
        // The end hook runs for a fully covered paragraph unless this is a text writer, or
        // whenever FNeedEndParInSelections is set.
        FRangeEndReached = true;
        const bool whole = from == 0 && endpos >= p->CharCount;
        if ((whole && !fIsTextWriter) || FNeedEndParInSelections) {
          WriteParagraphEnd(p, ptype, true);
        }
        break;
      }
      if (IsLevelType(ptype)) {
        WriteParagraphEnd(p, ptype, true);
        for (TParagraph* c = p->ChildPar(); c != nullptr && !FRangeEndReached; c = c->NextPar()) {
          int32_t childLevel = 0;
          WalkParagraph(c, 0, childLevel, false, false, false);
        }
        WriteLevelEnd(p);
      } else {
        if (startWritten && (FNeedEndPar || FNeedWriteCell))
          WriteParagraphEnd(p, ptype, p != par_e);
        if (!single) {
          // childLevel is passed by reference, so the level one child ends with is where the next
          // begins. Below a cell-marked paragraph the first child gets the current runlevel,
          // elsewhere 0.
          int32_t childLevel = p->prop.Contains(paprIsTable) ? runlevel : 0;
          for (TParagraph* c = p->ChildPar(); c != nullptr && !FRangeEndReached; c = c->NextPar()) {
            WalkParagraph(c, 0, childLevel, false, false, false);
          }
        }
        if (FDontSeparateTables) WriteParagraphEnd(p, ptype, p != par_e);
      }
      if (FRangeEndReached) break;
      // The next cell is left to the row's loop, which gives it cell hooks of its own.
      if (!siblings || (isCell && !FDontSeparateTables)) break;
      startpos = 0;
    }
  } catch (...) {
    WritingPar = nullptr;
    WritingParStyle = nullptr;
    if (cellHooks) WriteCell(par, style, false);
    throw;
  }
  if (cellHooks) WriteCell(par, style, false);
}

namespace {

// The first position from `from` below `to` where stop(value) holds, else
// `to`.
template <class T, class Stop>
int32_t FirstStop(const T* values, int32_t from, int32_t to, Stop stop) {
  int32_t pos = from;
  while (pos < to && !stop(values[pos])) ++pos;
  return pos;
}

// The first attribute word from `from` below `to` whose index and hyphen
// mark differ from `key`, else `to`.
int32_t FirstOtherAttr(const TZqPackedArray<uint32_t>& attrs, int32_t from, int32_t to,
                       uint32_t key) {
  constexpr uint32_t kMask = 0xFFFFFFu | ZqCharFlagHyphen;
  if (from >= to) return to;
  return static_cast<int32_t>(attrs.FirstWhere(static_cast<size_t>(from), static_cast<size_t>(to),
                                               [key](uint32_t v) { return (v & kMask) != key; }));
}

// The first character 0 from `from` below `to`, else `to`.
int32_t FirstNoChar(const char16_t* chars, int32_t from, int32_t to) {
  int32_t pos = from;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Eight characters per step, with none read beyond to. A hit ends the loop at the start of its
  // block and the scalar search finds the exact place: with from 0, to 20 and a 0 at 13, block 0
  // to 7 passes, block 8 to 15 stops, and the search goes from 8 to 13.
  for (; pos + 8 <= to; pos += 8) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + pos));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(c, zero)) != 0) break;
  }
#endif
  return FirstStop(chars, pos, to, [](char16_t c) { return c == 0; });
}

}  // namespace

// Each search narrows end for the next one. From 5 to 40, with an object at 30 and an attribute
// change at 22, end goes from 40 to 30 to 22.
int32_t TZqCustomTextWriter::PlainRunEnd(const TParagraph* par, int32_t from, int32_t to,
                                         bool hasAttr, bool hasObjects) const {
  // What the walk checks per character: an object, a change of the
  // attribute index, a hyphen mark and code 0 each end the run. Any object
  // entry ends it, even one that names no object: the character loop sorts
  // that out.
  int32_t end = to;
  if (hasObjects) {
    // The object array may be shorter than the text. If it ends before from, FirstStop returns
    // from, which is not below entries, and end stays as it was.
    const int32_t entries = std::min(end, static_cast<int32_t>(par->_CharObjectIndex.size()));
    const int32_t object =
        FirstStop(par->_CharObjectIndex.data(), from, entries, [](uint32_t v) { return v != 0; });
    if (object < entries) end = object;
  }
  if (hasAttr) {
    end = FirstOtherAttr(par->CharAttr, from, end, static_cast<uint32_t>(last_charattr_index));
  }
  return FirstNoChar(par->CharItem.data(), from, end);
}

// Writes the characters from from up to, but not including, to. At each position the attribute
// change comes before the object or character, so the output behind it already has the new
// attributes.
void TZqCustomTextWriter::WalkChars(TParagraph* par, int32_t from, int32_t to) {
  const bool hasAttr = par->HasAttr();
  const bool hasObjects = !par->_CharObjectIndex.empty();
  const bool markMode = (WriterModes & zqzqMarkCharAttr) != 0;
  const bool softBreaks = FOptSoftlinebreaks && !par->Lines.empty();
  int32_t line = 0;
  int32_t pos = from;
  for (; pos < to; ++pos) {
    WritingPosInPar = pos;
    TZqTextObj* obj = hasObjects && par->IsCharObject(pos) ? par->GetObjectRef(pos) : nullptr;
    if (obj != nullptr) SkipToClosingObj = false;
    const TZqTextObjType objType = obj != nullptr ? obj->ObjType() : zqobjCustom;
    if (FHyperlinkNoATTR && obj != nullptr &&
        (objType == zqobjSPANStyle || objType == zqobjHyperlink || objType == zqobjBookmark)) {
      CloseCharAttrTags();
    } else if (hasAttr) {
      const auto index = static_cast<int32_t>(par->CharAttr[static_cast<size_t>(pos)] & 0xFFFFFF);
      const bool closing = FSPANnoATTR && obj != nullptr && obj->IsEndTag();
      if (index != last_charattr_index || closing) {
        if (FSPANnoATTR && obj != nullptr &&
            (objType == zqobjSPANStyle || (objType == zqobjHyperlink && obj->IsStartTag()))) {
          // Span styles and opening hyperlinks keep the attributes open.
        } else if (closing) {
          CloseCharAttrTags();
        } else {
          last_charattr_index = index;
          if (markMode) {
            MarkCharAttr(true, index, pos, par);
          } else {
            UpdateCharAttrEx(index, par, pos);
          }
        }
      }
    }
    if (obj != nullptr) {
      if ((FSPANnoATTR && (objType == zqobjSPANStyle || objType == zqobjHyperlink)) ||
          obj->IsStartTag()) {
        CloseCharAttrTags();
      }
      const bool filtered = (objType == zqobjMergeField && FOptNoMergeFields) ||
                            (objType == zqobjHyperlink && FOptNoHyperlinks) ||
                            (objType == zqobjBookmark && FOptNoBookmarks);
      if (!filtered) {
        WriteObject(obj, par, pos);
        // The hook can ask to drop the content of an object. With the start at 4 and its partner
        // at 11, 5 to 10 are skipped, the partner is written and the loop goes on at 12. The
        // search runs to the end of the paragraph, even beyond to; without a partner nothing is
        // skipped.
        if (SkipToClosingObj) {
          TZqTextObj* partner = obj->EndTag();
          for (int32_t q = pos + 1; partner != nullptr && q < par->CharCount; ++q) {
            if (par->IsCharObject(q) && par->GetObjectRef(q) == partner) {
              WriteObject(partner, par, q);
              pos = q;
              break;
            }
          }
        }
      }
    } else {
      const char16_t ch = par->CharItem[static_cast<size_t>(pos)];
      if (ch != 0) {
        // The hyphen goes out before the marked character. PlainRunEnd stops at such marks, so a
        // marked character begins a run and is not buried in one.
        if (hasAttr && (par->CharAttr[static_cast<size_t>(pos)] & ZqCharFlagHyphen) != 0) {
          WriteHyphen();
        }
        // The characters behind this one that would pass through the loop
        // without any hook of their own go out with it in one call.
        const int32_t end =
            softBreaks ? pos + 1 : PlainRunEnd(par, pos + 1, to, hasAttr, hasObjects);
        const int32_t written =
            end - pos == 1 ? (WriteChar(ch) ? 1 : 0)
                           : WriteCharRun(&par->CharItem[static_cast<size_t>(pos)], end - pos);
        // A short count ends the walk. pos moves to the first character left over, and the code
        // behind the loop still closes the attributes.
        if (written < end - pos) {
          pos += written;
          WritingPosInPar = pos;
          break;
        }
        // The loop's increment leads on to end: for pos 3 and end 9, six characters go out, pos
        // becomes 8 and the next step is 9.
        pos = end - 1;
        WritingPosInPar = pos;
      }
    }
    if (softBreaks) {
      // line moves forward only, so Lines must be ordered by CharStart. With starts at 0, 20 and
      // 45, a line feed goes out behind characters 19 and 44, but not behind the paragraph's last
      // character or one that is itself a line feed.
      const auto lines = static_cast<int32_t>(par->Lines.size());
      while (line < lines && par->Lines[static_cast<size_t>(line)].CharStart <= pos) ++line;
      if (line < lines && par->Lines[static_cast<size_t>(line)].CharStart == pos + 1) {
        const char16_t ch = par->CharItem[static_cast<size_t>(pos)];
        if (pos != par->CharCount - 1 && ch != 10) WriteChar(10);
        ++line;
      }
    }
  }
  if (markMode && last_charattr_index != 0) {
    MarkCharAttr(false, last_charattr_index, pos, par);
  } else if ((WriterModes & zqzqUpdateCharAttrAtParEnd) != 0 && last_charattr_index != 0) {
    UpdateCharAttrEx(0, par, par->CharCount);
  }
}

// Hands the text to WriteParText in pieces of one attribute index, with both bounds inclusive, and
// writes out the pending piece before an object.
void TZqCustomTextWriter::WalkCharRuns(TParagraph* par, int32_t from, int32_t to) {
  const bool hasAttr = par->HasAttr();
  const bool hasObjects = !par->_CharObjectIndex.empty();
  auto indexAt = [&](int32_t pos) -> int32_t {
    if (!hasAttr) return 0;
    // A position at the end of the text has no attribute word of its own, so the paragraph's
    // loaded attribute stands in.
    if (pos >= par->CharCount) return static_cast<int32_t>(par->LoadedCharAttr() & 0xFFFFFF);
    return static_cast<int32_t>(par->CharAttr[static_cast<size_t>(pos)] & 0xFFFFFF);
  };
  last_charattr_index = indexAt(from);
  int32_t runStart = from;
  int32_t runLength = 0;
  int32_t runIndex = last_charattr_index;
  // The extra step at to writes out the run still pending. With indices 5 5 7 7 and to 4, position
  // 2 sends 0 to 1 with index 5 and begins a new run, and position 4 sends 2 to 3 with index 7.
  for (int32_t pos = from; pos <= to; ++pos) {
    WritingPosInPar = pos;
    TZqTextObj* obj = hasObjects && pos < par->CharCount && par->IsCharObject(pos)
                          ? par->GetObjectRef(pos)
                          : nullptr;
    if (obj != nullptr) SkipToClosingObj = false;
    if (pos < to && obj == nullptr && indexAt(pos) == last_charattr_index) {
      if (runLength == 0) {
        runStart = pos;
        runIndex = indexAt(pos);
      }
      ++runLength;
      continue;
    }
    if (runLength > 0) {
      WriteParText(par, runStart, pos - 1, runIndex);
      runLength = 0;
    }
    if (obj != nullptr) {
      WriteObject(obj, par, pos);
    } else if (pos < to) {
      runStart = pos;
      runIndex = indexAt(pos);
      runLength = 1;
    }
    if (pos < to) last_charattr_index = indexAt(pos);
  }
}
