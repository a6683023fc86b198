// Reading and changing what the selection covers without moving it: the
// callback walk over the selected text, plain text of the selection, batch
// attribute changes with undo, the typing attributes at the cursor, the
// selected cells and unlinking the selected paragraphs.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterface.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFDataCursorKinds.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqStringBuilder.h"
#include "source/model/ZqTextObj.h"

using namespace zq_cursor;

namespace {

// Upper bound for a character attribute value. Records with a larger AValue are skipped in
// ApplyChangesRec, and the result of an increment is clamped to it.
constexpr int32_t kMaxCharValue = 65535;

// Gives the table strictly around p. ParentTable may answer with p itself when p is a table, and
// that case is turned into null so that callers can tell "inside a table" from "is a table".
TParagraph* TableAround(const TParagraph* p) {
  TParagraph* t = p != nullptr ? p->ParentTable() : nullptr;
  return t != p ? t : nullptr;
}
TParagraph* RowAround(const TParagraph* p) {
  TParagraph* r = p != nullptr ? p->ParentRow() : nullptr;
  return r != p ? r : nullptr;
}

// The range test relies on the operations from zqCharAClear to zqCharAIncrement standing next to
// each other in the enum. An operation inserted between them counts as a character operation; one
// placed elsewhere, unless it is tested by name, is taken by ApplyChangesRec for a paragraph
// operation.
bool IsCharOp(TZqTextStyleApplyRecOp op) {
  return (op >= zqCharAClear && op <= zqCharAIncrement) || op == zqClearCharAttrOverride;
}

}  // namespace

// ==================================================== CallForSelectedText

void TZqRTFDataCursor::CallForSelectedText(
    TObject* Sender, const TZqCallForSelectedTextOptions& Options,
    const TZqParCallback& ParCallback, const TZqCharAttrCallback& CharAttCallback,
    const TZqCharCallback& CharCallBack, const TZqTextObjectCallback& TextObjCallback,
    TParagraph* spar, TParagraph* epar, int32_t spos, int32_t epos) {
  // One missing end is treated like two: both paragraphs and both positions are then taken from
  // the current block, and whatever the caller passed in spos and epos is overwritten.
  if (spar == nullptr || epar == nullptr) {
    spar = GetBlockStart(spos);
    epar = GetBlockEnd(epos);
  }
  // Kept outside walkChars, so a run of equal attributes that continues into the next paragraph is
  // not reported again there. The type is wider than an index so that -1 can mean "nothing
  // reported yet" while index 0 still counts as new.
  int64_t lastAttr = -1;
  bool abort = false;
  const bool unique = Options.Contains(zqReportUniqueCharAttr);
  auto walkChars = [&](TParagraph* p, int32_t from, int32_t to) {
    // Clamping both ends lets callers pass positions outside the text. An empty paragraph gives an
    // empty loop.
    to = std::min(to, p->CharCount);
    for (int32_t i = std::max(from, 0); i < to && !abort; ++i) {
      if (CharAttCallback) {
        const bool hasAttr = p->HasAttr();
        // A paragraph without an attribute array reports the word 0. The callback may alter that
        // copy, but there is no place to store it, so the change is dropped.
        uint32_t word = hasAttr ? p->CharAttr[static_cast<size_t>(i)] : 0;
        const int64_t index = word & ZqCharAttrIndexMask;
        // With zqReportUniqueCharAttr only a change of index leads to a call: the indices 3, 3, 5,
        // 5, 3 are reported at positions 0, 2 and 4. A word altered by the callback is stored for
        // the reported character alone, not for the rest of its run.
        if (!unique || index != lastAttr) {
          lastAttr = index;
          const uint32_t before = word;
          CharAttCallback(Sender, word, p, i, abort);
          // The size is tested again because the callback receives the paragraph and may have
          // shortened its array in the meantime.
          if (hasAttr && word != before && static_cast<size_t>(i) < p->CharAttr.size()) {
            p->CharAttr.Set(static_cast<size_t>(i), word);
          }
          if (abort) return;
        }
      }
      if (CharCallBack) {
        // The character is handed over by reference, so the callback can replace it in the text
        // while the walk goes on.
        CharCallBack(Sender, p->CharItem[static_cast<size_t>(i)], p, i, abort);
        if (abort) return;
      }
      if (TextObjCallback) {
        if (TZqTextObj* obj = p->GetObjectRef(i)) TextObjCallback(Sender, obj, p, i, abort);
      }
    }
  };
  auto reportParent = [&](TParagraph* p) {
    // Parents are announced with the flag true and the range 0 to -1, which no ordinary report of
    // a text paragraph uses as its end. A receiver must not take these numbers for character
    // positions.
    if (p != nullptr && !abort) ParCallback(Sender, p, true, 0, -1, abort);
  };

  TParagraph* startTable = spar == nullptr ? nullptr : IsTablePar(spar) ? spar : TableAround(spar);
  // With selected cells the start and end positions mean nothing. The flag paprCellIsSelected on
  // each cell decides, so a column selection works although its cells do not follow each other in
  // the document.
  if (parblock_count > 0 && startTable != nullptr) {
    if (!ParCallback) return;
    if (Options.Contains(zqReportParentTables)) reportParent(startTable);
    for (TParagraph* row = startTable->ChildPar(); row != nullptr && !abort; row = row->NextPar()) {
      bool firstInRow = true;
      for (TParagraph* cell = row->ChildPar(); cell != nullptr && !abort; cell = cell->NextPar()) {
        if (!cell->prop.Contains(paprCellIsSelected)) continue;
        // The row is announced just before its first selected cell, so rows without a selected
        // cell stay unmentioned.
        if (firstInRow && Options.Contains(zqReportParentRows)) reportParent(row);
        firstInRow = false;
        reportParent(cell);
        if (!abort && (CharAttCallback || CharCallBack || TextObjCallback)) {
          walkChars(cell, 0, cell->CharCount);
        }
        for (TParagraph* child = cell->ChildPar(); child != nullptr && !abort;
             child = child->NextPar()) {
          reportParent(child);
        }
      }
    }
    return;
  }
  if (spar == nullptr || epar == nullptr) return;
  const bool outsideToo = !Options.Contains(zqNotReportParentsOutsideOfSelection);
  TParagraph* firstTable = TableAround(spar);
  TParagraph* firstRow = RowAround(spar);
  if (ParCallback) {
    // With zqNotReportParentsOutsideOfSelection the table around the start is reported only if the
    // selection ends outside that table. A selection that stays within one table then does not
    // name it.
    if (Options.Contains(zqReportParentTables) && firstTable != nullptr &&
        (outsideToo || TableAround(epar) != firstTable)) {
      reportParent(firstTable);
    }
    if (Options.Contains(zqReportParentRows) && firstRow != nullptr &&
        (outsideToo || RowAround(epar) != firstRow)) {
      reportParent(firstRow);
    }
  }
  for (TParagraph* p = spar; p != nullptr && !abort; p = p->Next()) {
    const bool isEnd = p == epar;
    // A selection of one full line often ends at position 0 of the next paragraph. With this
    // option that paragraph, of which nothing is covered, is left out.
    if (isEnd && epos == 0 && Options.Contains(zqDontReportEmptyLastPar)) break;
    const int32_t from = p == spar ? spos : 0;
    if (ParCallback && !(p == spar && Options.Contains(zqDontReportFirstPar))) {
      // For every paragraph before the last the end is CharCount + 1, which counts the paragraph
      // break as covered: a fully selected paragraph of 5 characters reports 0 to 6. The last one
      // reports epos, since its break lies outside.
      ParCallback(Sender, p, false, from, isEnd ? epos : p->CharCount + 1, abort);
      if (abort) break;
    }
    walkChars(p, from, isEnd ? epos : p->CharCount);
    if (ParCallback && !abort) {
      TParagraph* table = TableAround(p);
      if (Options.Contains(zqReportParentTables) && table != nullptr &&
          (outsideToo || table != firstTable)) {
        reportParent(table);
      }
      TParagraph* row = RowAround(p);
      if (Options.Contains(zqReportParentRows) && row != nullptr &&
          (outsideToo || row != firstRow)) {
        reportParent(row);
      }
    }
    if (isEnd) break;
  }
}

AnsiString TZqRTFDataCursor::GetSelText(uint32_t Codepage) {
  TZqStringBuilder text(500, Codepage);
  // The paragraph callback runs before the characters of its paragraph, so a break written on
  // every call but the first lands between paragraphs and never in front of the text.
  bool first = true;
  CallForSelectedText(
      this, {},
      [&](TObject*, TParagraph*, bool, int32_t, int32_t, bool&) {
        if (!first) text.AppendChar(13);
        first = false;
      },
      nullptr,
      [&](TObject*, char16_t& c, TParagraph*, int32_t, bool&) {
        text.AppendChar(c == 0x2013 ? u'-' : c);
      },
      nullptr);
  // Characters the code page lacks become its default character; an
  // unknown code page gives the process code page's bytes.
  const std::u16string_view wide(text.Data(), static_cast<size_t>(text.Count()));
  try {
    return UnicodeToCodePage(Codepage, wide);
  } catch (const EConvertError&) {
    return UnicodeToCodePage(CP_ACP, wide);
  }
}

UnicodeString TZqRTFDataCursor::GetSelTextW() {
  UnicodeString text;
  CallForSelectedText(
      this, {zqDontReportFirstPar},
      [&](TObject*, TParagraph* Par, bool, int32_t, int32_t, bool&) {
        // Only standard paragraphs add a break; tables, rows and other kinds are reported too but
        // leave no mark in the text.
        if (Par->ParagraphType() == zqIsSTDPar) text.push_back(13);
      },
      nullptr,
      [&](TObject*, char16_t& c, TParagraph*, int32_t, bool&) {
        // Codes 0 to 7 are dropped here, while tab (9) and line feed (10) are kept.
        if (c >= 8) text.push_back(c);
      },
      nullptr);
  return text;
}

// ======================================================== ApplyChangesRec

bool TZqRTFDataCursor::IsProtectedForAttr(TParagraph* par, int32_t posinpar) const {
  // FRTFEngine is used without a test. ApplyChangesRec calls this only when its protect flag is
  // set, and that flag requires an engine. A position of -1 is passed to ask about the paragraph
  // as a whole.
  return FRTFEngine->IsProtected(par, posinpar, false).Contains(zqNoOverwrite);
}

void TZqRTFDataCursor::ApplyChangesRec(bool ParAttr, bool CharAttr, TZqApplyUndoMode UndoMode,
                                       std::span<const TZqTextStyleApplyRec> ChangeList,
                                       int32_t ChangeListCount, TParagraph* spar, TParagraph* epar,
                                       int32_t spos, int32_t epos) {
  const int32_t listLength = static_cast<int32_t>(ChangeList.size());
  // A negative count, or one beyond the list, means the whole list, so the span below cannot reach
  // past its end.
  if (ChangeListCount < 0 || ChangeListCount > listLength) ChangeListCount = listLength;
  const std::span<const TZqTextStyleApplyRec> recs =
      ChangeList.first(static_cast<size_t>(ChangeListCount));
  if (FOwner == nullptr) return;

  // Undo: one level for the whole change, also over many cells.
  const bool undoActive = FRTFEngine != nullptr &&
                          FRTFEngine->EditOptions().Contains(zqActivateUndo) &&
                          std::any_of(recs.begin(), recs.end(), [](const TZqTextStyleApplyRec& r) {
                            return r.Op != zqAddCAFS && r.Op != zqDelCAFS;
                          });
  const bool cellsSelected = parblock_count > 0;
  if (spar == nullptr || epar == nullptr) {
    if (cellsSelected) {
      int32_t s0;
      TParagraph* start = GetBlockStart(s0);
      TParagraph* table = IsTablePar(start) ? start : TableAround(start);
      if (table == nullptr) return;
      if (undoActive) FOwner->StartUndolevel();
      try {
        for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
          for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
            if (!cell->prop.Contains(paprCellIsSelected)) continue;
            // Each selected cell is handled by a call of its own with explicit ends, which
            // therefore passes this branch by. kMaxPos is cut down to the length of the last
            // paragraph further below. The undo levels these calls open lie inside the one opened
            // here.
            ApplyChangesRec(ParAttr, CharAttr, UndoMode, recs, ChangeListCount, cell,
                            cell->LastInnerChild(), 0, kMaxPos);
          }
        }
      } catch (...) {
        // The level must be closed on the error path as well, or later edits would be collected
        // into it.
        if (undoActive) FOwner->EndUndolevel();
        throw;
      }
      if (undoActive) FOwner->EndUndolevel();
      return;
    }
    spar = GetBlockStart(spos);
    epar = GetBlockEnd(epos);
  }
  if (spar == nullptr || epar == nullptr) return;

  const TZqProtectedProp protection =
      FRTFEngine != nullptr ? FRTFEngine->ProtectedProp() : TZqProtectedProp{};
  // Protection counts only if every one of these conditions holds. Otherwise the change reaches
  // protected text too, and IsProtectedForAttr is not asked at all.
  const bool protect = FRTFEngine != nullptr && !protection.Empty() &&
                       !protection.Contains(ppDontProtectAttributes) &&
                       protection.Contains(ppProtectSelectedTextToo) &&
                       FRTFEngine->NotingIsProtected() < 1;

  bool hasChar = false;
  bool hasFlag = false;
  bool hasClear = false;
  bool hasPar = false;
  bool overrideClear = false;
  for (const TZqTextStyleApplyRec& r : recs) {
    if (r.Op == zqClearCharAttr) {
      hasClear = true;
    } else if (r.Op == zqAddCAFS || r.Op == zqDelCAFS) {
      hasFlag = true;
    } else if (IsCharOp(r.Op)) {
      hasChar = true;
      if (r.Op == zqClearCharAttrOverride) overrideClear = true;
    } else {
      hasPar = true;
    }
  }
  // The caller's switches are narrowed to what the list really contains. With paragraph records
  // alone CharAttr goes off, so the character words stay untouched and undo saves only the
  // paragraph's attributes.
  if (!hasChar && !hasFlag && !hasClear) CharAttr = false;
  if (!hasPar) ParAttr = false;

  TZqRTFProps* props = RTFProps();
  TZqAttrCache* cache = props != nullptr ? props->Attributes() : nullptr;
  TZqRTFDataBlock* block = spar->RTFDataBlock();
  if (block != nullptr) block->old_parposcache = false;

  // Old cache index -> new one, for this call.
  std::unordered_map<uint32_t, uint32_t> memo;
  bool haveLast = false;
  uint32_t lastOld = 0;
  uint32_t lastNew = 0;
  TZqTextStyle* baseStyle = nullptr;
  TParagraph* currentPar = nullptr;
  auto applyRecords = [&](TZqCharAttr& ca) {
    // Records work on the result of the ones before them, so their order matters: a zqCharAClear
    // followed by a zqCharASet leaves just that one attribute, the reverse order leaves none.
    for (const TZqTextStyleApplyRec& r : recs) {
      if (!IsCharOp(r.Op)) continue;
      const int32_t code = r.CValue;
      if (r.Op == zqClearCharAttrOverride) {
        // Removes just the attributes that the paragraph's base style defines itself, so that the
        // style's values show again. Attributes the style says nothing about are kept, and without
        // a base style nothing is removed.
        for (int32_t c = ZqFirstCharCode; c <= ZqLastCharCode && baseStyle != nullptr; ++c) {
          int32_t v;
          if (baseStyle->AGet(c, v)) ca.Remove(c);
        }
        continue;
      }
      // A clear names no code; the others need one.
      if (r.Op != zqCharAClear && (code < 1 || code > 16)) continue;
      if (r.AValue > kMaxCharValue) continue;
      const int32_t bits = static_cast<int32_t>(r.BValue & 0xFFFF);
      switch (r.Op) {
        case zqCharAClear:
          ca = TZqCharAttr();
          break;
        case zqCharASet:
          ca.Set(code, r.AValue);
          break;
        case zqCharAAdd:
        case zqCharASub: {
          // An attribute that is not set counts as 0. With an old value of 5, adding the bits 2
          // gives 7 and taking away the bits 4 gives 1.
          const int32_t old = ca.Has(code) ? ca.Value(code) : 0;
          ca.Set(code, r.Op == zqCharAAdd ? (old | bits) : (old & ~bits));
          // The mask gains the bits for an add and for a subtract alike. Switching a style off is
          // thereby recorded as a decision of its own and can be told from a style that was never
          // mentioned.
          if (code == ZqAT_CharStyleON) {
            const int32_t mask = ca.Has(ZqAT_CharStyleMask) ? ca.Value(ZqAT_CharStyleMask) : 0;
            ca.Set(ZqAT_CharStyleMask, mask | bits);
          }
          break;
        }
        case zqCharADel:
          ca.Remove(code);
          break;
        case zqCharAMask:
          ZqMergeCharStyles(ca, r.AValue, code);
          break;
        case zqCharAIncrement: {
          // The starting value comes from the character, or else from the paragraph and what it
          // inherits. A font size still at 0 then falls back on the default attributes, held in
          // hundredths: a default of 11 gives 1100.
          int32_t current = ca.Has(code)            ? ca.Value(code)
                            : currentPar != nullptr ? currentPar->AGetDefInherited(code, 0)
                                                    : 0;
          if (code == ZqAT_CharFontSize && current == 0 && FOwner->DefaultAttr() != nullptr) {
            float size = 0;
            if (FOwner->DefaultAttr()->GetFontSize(size)) {
              current = static_cast<int32_t>(std::lround(size * 100));
            }
          }
          // The sum is formed in 64 bits so it cannot overflow. BValue is the lower limit: 1100
          // with an AValue of -800 gives 300, and a BValue of 400 raises it to 400. The limits 0
          // and 65535 are applied last.
          int64_t value = static_cast<int64_t>(current) + r.AValue;
          if (value < static_cast<int64_t>(r.BValue)) value = r.BValue;
          ca.Set(code, static_cast<int32_t>(std::clamp<int64_t>(value, 0, kMaxCharValue)));
          break;
        }
        default:
          break;
      }
    }
  };
  // Characters hold only an index into the shared attribute cache, so a change means unpacking the
  // old entry, applying the records and asking the cache for the index of the result. The entry
  // itself is not altered, as other text may use it. Requires a non-null cache, which the loop
  // below tests before calling.
  auto mapIndex = [&](uint32_t index) -> uint32_t {
    // Neighbouring characters mostly share an index, so the last pair is tried before the map is
    // searched.
    if (haveLast && index == lastOld) return lastNew;
    auto it = memo.find(index);
    uint32_t result;
    if (it != memo.end()) {
      result = it->second;
    } else {
      TZqCharAttr ca;
      cache->GetCharAttr(index, ca);
      applyRecords(ca);
      result = static_cast<uint32_t>(cache->GetIndex(ca));
      memo.emplace(index, result);
    }
    haveLast = true;
    lastOld = index;
    lastNew = result;
    return result;
  };

  if (undoActive) FOwner->StartUndolevel();
  TParagraph* recordedRow = nullptr;
  try {
    for (TParagraph* p = spar; p != nullptr; p = p->Next()) {
      const bool isEnd = p == epar;
      bool skip = IsTablePar(p) || IsRowPar(p);
      if (!skip && protect && IsProtectedForAttr(p, -1)) skip = true;
      if (!skip && cellsSelected && !p->prop.Contains(paprIsSelected)) {
        // The paragraphs inside a selected cell belong to it.
        TParagraph* cell = p->Cell();
        skip = cell == nullptr || !cell->prop.Contains(paprCellIsSelected);
      }
      if (skip) {
        // The end must be tested for skipped paragraphs too; otherwise a skipped epar would let
        // the walk run on to the end of the document.
        if (isEnd) break;
        continue;
      }
      currentPar = p;
      // Both positions are forced into the paragraph, and the end is never before the start. With
      // 5 characters, spos 2 and an epos of kMaxPos the range becomes 2 to 5.
      const int32_t from = std::clamp(p == spar ? spos : 0, 0, p->CharCount);
      const int32_t to = std::clamp(isEnd ? epos : p->CharCount, from, p->CharCount);
      // An empty paragraph counts as changed text as well, because its character attributes live
      // in LoadedCharAttr and are altered below.
      const bool charsChange = CharAttr && (from < to || p->CharCount == 0);
      if (undoActive) {
        if (TParagraph* cell = p->Cell()) {
          TParagraph* row = cell->ParentPar();
          // Inside a table the whole row is saved, once, before its first change. That happens at
          // the row's first cell or, if the range begins further in, at the starting paragraph;
          // recordedRow keeps later paragraphs from saving it again when it is already altered.
          if ((cell == row->ChildPar() || p == spar) && row != recordedRow) {
            FOwner->UndoBufferSaveTo(row, zquReplaceParTotal, zqutChangeAttributes);
            recordedRow = row;
          }
        } else {
          FOwner->UndoBufferSaveTo(p, charsChange ? zquReplaceParText : zquUpdateAttr,
                                   zqutChangeAttributes);
        }
      }
      if (CharAttr && cache != nullptr) {
        if (overrideClear) baseStyle = p->ABaseStyle();
        if (hasChar) p->prop.Include(paprMustInit);
        auto unprotected = [&](int32_t i) { return !protect || !IsProtectedForAttr(p, i); };
        if (hasClear && p->HasAttr()) {
          for (int32_t i = from; i < to; ++i) {
            p->CharAttr.Set(static_cast<size_t>(i), p->CharAttr[i] & ~ZqCharAttrIndexMask);
          }
          if (from == 0) p->SetLoadedCharAttr(0);
        } else if (hasClear && from == 0) {
          p->SetLoadedCharAttr(0);
        }
        if (hasFlag && p->NeedAttr()) {
          for (int32_t i = from; i < to; ++i) {
            if (!unprotected(i)) continue;
            uint32_t word = p->CharAttr[static_cast<size_t>(i)];
            // The flags follow the order of the list: a bit added and then deleted ends up off.
            for (const TZqTextStyleApplyRec& r : recs) {
              if (r.Op == zqAddCAFS) word |= r.BValue;
              if (r.Op == zqDelCAFS) word &= ~r.BValue;
            }
            p->CharAttr.Set(static_cast<size_t>(i), word);
          }
        }
        // Runs after the zqClearCharAttr step, wherever that record stands in the list, so the
        // records build on the cleared attributes.
        if (hasChar) {
          if (p->CharCount == 0) {
            const uint32_t loaded = p->LoadedCharAttr();
            const uint32_t mapped = mapIndex(loaded & ZqCharAttrIndexMask);
            // Only the index part is exchanged; the flag bits above it are carried over unchanged.
            p->SetLoadedCharAttr((loaded & ~ZqCharAttrIndexMask) | mapped);
          } else if (p->NeedAttr()) {
            for (int32_t i = from; i < to; ++i) {
              if (!unprotected(i)) continue;
              const uint32_t word = p->CharAttr[static_cast<size_t>(i)];
              const uint32_t index = word & ZqCharAttrIndexMask;
              const uint32_t mapped = mapIndex(index);
              if (mapped != index) {
                p->CharAttr.Set(static_cast<size_t>(i), (word & ~ZqCharAttrIndexMask) | mapped);
              }
            }
          }
        }
      }
      // A selection ending at position 0 of a paragraph with text merely touches it, so its
      // paragraph attributes stay as they are. An empty paragraph can only have that position and
      // is therefore changed.
      if (ParAttr && (cellsSelected || !isEnd || epos > 0 || p->CharCount == 0) &&
          !IsReportBand(p)) {
        p->AApplyRecs(recs);
      }
      if (overrideClear) haveLast = false;
      p->ParChanged();
      if (isEnd) break;
    }
  } catch (...) {
    if (undoActive) FOwner->EndUndolevel();
    if (block != nullptr) block->old_parposcache = false;
    throw;
  }
  if (undoActive) FOwner->EndUndolevel();
  if (block != nullptr) block->old_parposcache = false;
}

// ====================================================== typing attributes

void TZqRTFDataCursor::GetCharAttr(TThreeState Lock) {
  if (Lock == tsFALSE) {
    FGetCharAttrLock = false;
    return;
  }
  if (FGetCharAttrLock) return;
  TZqOwnedCharAttrInterface* target = FOwner != nullptr ? FOwner->DefaultAttr() : nullptr;
  if (!UseStoredAttr && active_paragraph != nullptr && target != nullptr) {
    TParagraph* par = active_paragraph;
    int32_t pos = active_posinpar;
    // For a forward selection whose end is the cursor, the attributes come from its first
    // character, not from the text behind it.
    if (IsSelected() && parblock_count == 0 && !block_reverse && block_s_par != nullptr &&
        block_e_par == active_paragraph && block_e_posinpar == active_posinpar) {
      par = block_s_par;
      pos = block_s_posinpar;
    }
    // Behind the last character the last one is read: with 5 characters, position 5 becomes 4. An
    // empty paragraph gives 0.
    pos = std::max(0, std::min(pos, par->CharCount - 1));
    // The frozen place counts as the source it reads: a cursor frozen at
    // the end of a paragraph stands there again. Once the attributes are
    // read elsewhere the place is free: coming back reads the text there.
    if (FLockedGetCharAttrPar != nullptr) {
      if (par == FLockedGetCharAttrPar &&
          pos == std::max(0, std::min(FLockedGetCharAttrPos, par->CharCount - 1))) {
        return;
      }
      LockGetCharAttr(false);
    }
    bool ownAttributes = false;
    auto objAt = [](TParagraph* p, int32_t i) {
      return i >= 0 && i < p->CharCount ? p->GetObjectRef(i) : nullptr;
    };
    // The attributes of a footnote mark are not meant for typed text, so a neighbour is read
    // instead: the next character, else the one before, else the end of the previous paragraph.
    if (TZqTextObj* obj = objAt(par, pos);
        obj != nullptr && (obj->ObjType() == zqobjFootnote ||
                           (obj->ObjType() == zqobjTextObject && obj->Name() == u"SYMBOL" &&
                            obj->Source() == u"FOOTNR"))) {
      if (pos + 1 < par->CharCount) {
        ++pos;
      } else if (pos > 0) {
        --pos;
      } else if (obj->ObjType() == zqobjTextObject) {
        // The number alone heads a footnote's text (a new footnote, or one
        // whose text was deleted): what is typed behind it takes the
        // paragraph's own attributes, never the raised number's.
        ownAttributes = true;
      } else if (TParagraph* prev = par->prev()) {
        par = prev;
        pos = std::max(prev->CharCount - 1, 0);
      }
    }
    const TZqProtectedProp protection =
        FRTFEngine != nullptr ? FRTFEngine->ProtectedProp() : TZqProtectedProp{};
    const bool skipProtected = protection.Contains(ppDontUseAttrOfProtected);
    TZqInternalCheckProtect check = nullptr;
    if (skipProtected && FRTFEngine != nullptr) {
      IZqRTFEngine* engine = FRTFEngine;
      check = [engine](TParagraph* p, int32_t i, bool clear) {
        return engine->IsProtected(p, i, clear);
      };
    }
    TZqAttrCache* cache = RTFProps() != nullptr ? RTFProps()->Attributes() : nullptr;
    auto readAt = [&](int32_t i) {
      TZqCharAttr ca;
      par->GetCharAttrAt(i, ca, check);
      if (cache != nullptr) target->SetCharAttr(static_cast<uint32_t>(cache->GetIndex(ca)));
    };
    TZqTextObj* obj = objAt(par, pos);
    if (ownAttributes) {
      target->SetCharAttr(0);
    } else if (obj != nullptr && obj->Mode().Contains(zqobjIsClosing) && pos > 0 &&
        objAt(par, pos - 1) != nullptr && objAt(par, pos - 1) == obj->StartTag()) {
      // The closing tag directly follows its own start tag, so the pair is empty. The attributes
      // are taken from the start tag.
      readAt(pos - 1);
    } else if ((skipProtected && FRTFEngine != nullptr &&
                !FRTFEngine->IsProtected(par, pos, false).Empty()) ||
               par->CharCount > 0 || par->LoadedCharAttr() == 0) {
      readAt(pos);
    } else {
      // An empty paragraph has no character to read, so the attributes stored for it are used
      // directly.
      target->SetCharAttr(par->LoadedCharAttr());
    }
    if (FSelectedText) FSelectedText->SetNeedReadCA();
  }
  FGetCharAttrLock = Lock == tsTRUE;
}

// Freezes the typing attributes at the cursor's present place, or frees them. While the place is
// frozen, GetCharAttr leaves the default attributes alone as long as it would read from that same
// place, and it frees the place itself once it reads elsewhere.
void TZqRTFDataCursor::LockGetCharAttr(bool LockAtCurrPos) {
  if (LockAtCurrPos) {
    FLockedGetCharAttrPar = active_paragraph;
    FLockedGetCharAttrPos = active_posinpar;
  } else {
    FLockedGetCharAttrPar = nullptr;
    FLockedGetCharAttrPos = 0;
  }
}

// ======================================================= selected cells

std::vector<TParagraph*> TZqRTFDataCursor::GetSelectedCells(bool NoNestedCells,
                                                            bool NoMergedCols) const {
  std::vector<TParagraph*> cells;
  int32_t spos;
  int32_t epos;
  TParagraph* s = GetBlockStart(spos);
  TParagraph* e = GetBlockEnd(epos);
  if (parblock_count == 0 || s == nullptr || e == nullptr) return cells;
  auto add = [&](TParagraph* p) {
    if (!(NoMergedCols && p->prop.Contains(paprColMerge))) cells.push_back(p);
  };
  if (!NoNestedCells) {
    // The walk goes on to the last paragraph inside the end cell, so selected cells of a table
    // nested there are found as well.
    TParagraph* stop = e->LastInnerChild();
    for (TParagraph* p = s; p != nullptr; p = p->Next()) {
      if (p->prop.Contains(paprCellIsSelected)) add(p);
      if (p == stop) break;
    }
    return cells;
  }
  TParagraph* cell = s->Cell() != nullptr ? s->Cell() : s;
  // Climbs from cell to row to table to the cell around that table, as long as that outer cell is
  // selected too. If a selected cell A holds a table with a selected cell B, the list is made at
  // the level of A and B does not appear.
  for (TParagraph* outer = cell; outer != nullptr;) {
    TParagraph* table = outer->ParentPar() != nullptr ? outer->ParentPar()->ParentPar() : nullptr;
    TParagraph* up =
        table != nullptr && table->ParentPar() != nullptr ? table->ParentPar()->Cell() : nullptr;
    if (up == nullptr || !up->prop.Contains(paprCellIsSelected)) break;
    outer = up;
    cell = up;
  }
  if (!IsRowPar(cell->ParentPar())) return cells;
  // Begins at the row of the first cell and runs to the end of the table; the flag alone picks the
  // cells, so the block's end is not needed here.
  for (TParagraph* row = cell->ParentPar(); row != nullptr; row = row->NextPar()) {
    for (TParagraph* c = row->ChildPar(); c != nullptr; c = c->NextPar()) {
      if (c->prop.Contains(paprCellIsSelected)) add(c);
    }
  }
  return cells;
}

// Takes the selected paragraphs out of the document and returns the first of them, or a new table
// holding them if they are rows. Returns null, with nothing changed, if the ends are missing or do
// not belong to one run of siblings. The caller has to keep hold of the result, since the document
// no longer links to it.
TParagraph* TZqRTFDataCursor::GetSelectedParTree() {
  int32_t spos;
  int32_t epos;
  TParagraph* s = GetBlockStart(spos);
  TParagraph* e = GetBlockEnd(epos);
  if (s == nullptr || e == nullptr) return nullptr;
  // An end inside a cell is widened to its row, so rows are taken out whole and never in part.
  if (s->Cell() != nullptr && RowAround(s) != nullptr) s = RowAround(s);
  if (e->Cell() != nullptr && RowAround(e) != nullptr) e = RowAround(e);
  if (s->ParentPar() != e->ParentPar()) return nullptr;
  // e must follow s among the siblings.
  TParagraph* q = s;
  while (q != nullptr && q != e) q = q->NextPar();
  if (q == nullptr) return nullptr;
  TParagraph* parent = s->ParentPar();
  TParagraph* before = s->PrevPar();
  TParagraph* after = e->NextPar();
  TZqRTFDataBlock* block = s->RTFDataBlock();
  // The paragraphs are gathered first because unlinking breaks the NextPar chain this loop
  // follows.
  std::vector<TParagraph*> chain;
  bool cursorInside = false;
  for (TParagraph* p = s; p != nullptr; p = p->NextPar()) {
    chain.push_back(p);
    if (active_paragraph == p || (active_paragraph != nullptr && active_paragraph->HasParent(p))) {
      cursorInside = true;
    }
    if (p == e) break;
  }
  HideSelection();
  if (cursorInside) {
    // The cursor has to leave before the paragraphs do, or it would point into detached text. It
    // goes to the paragraph before, else to the parent, else to the one after, and is null if none
    // exists.
    TParagraph* to = before != nullptr ? before : parent != nullptr ? parent : after;
    active_paragraph = to;
    active_posinpar = 0;
  }
  TParagraph* table = nullptr;
  // Rows need a table as parent, so a new one is made and given the style of the table they came
  // from.
  if (IsRowPar(s)) {
    table = new TParagraph(block);
    table->SetParagraphType(zqIsTable);
    if (parent != nullptr) table->TZqTextStyle::Assign(static_cast<const TZqTextStyle*>(parent));
  }
  TParagraph* last = nullptr;
  for (TParagraph* p : chain) {
    p->UnlinkParagraph();
    if (table != nullptr) {
      table->AppendChild(p);
    } else if (last != nullptr) {
      // Unlinking separated the siblings, so they are joined again in their old order.
      last->SetNextPar(p);
    }
    last = p;
  }
  return table != nullptr ? table : s;
}
