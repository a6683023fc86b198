// Deleting with the cursor: the text between two positions, the current
// selection (text, whole tables or selected cells) and the protection test
// of the selection.
#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"

namespace {

constexpr TZqProtectedMode kDeletionProtected{zqNoOverwrite, zqNoDeletePar, zqNoDeleteChar};

bool IsPaired(const TZqTextObj* obj) {
  return obj != nullptr &&
         (obj->Mode().Contains(zqobjIsOpening) || obj->Mode().Contains(zqobjIsClosing));
}

TZqTextObj* PartnerOf(const TZqTextObj* obj) {
  if (obj == nullptr) return nullptr;
  if (obj->Mode().Contains(zqobjIsOpening)) return obj->EndTag();
  if (obj->Mode().Contains(zqobjIsClosing)) return obj->StartTag();
  return nullptr;
}

// Deletes the character of an attached object (and so the object).
void FreeObject(TZqTextObj* obj) {
  if (obj == nullptr || obj->ParentPar() == nullptr) return;
  TParagraph* par = obj->ParentPar();
  const int32_t pos = par->PositionOfObject(obj);
  if (pos >= 0) par->DeleteChar(pos);
}

// Takes an object out of its place and puts it in front of offset pos of
// dest (its old placeholder goes with the deleted text).
void MoveObject(TZqTextObj* obj, TParagraph* dest, int32_t pos) {
  TParagraph* from = obj->ParentPar();
  const int32_t at = from != nullptr ? from->PositionOfObject(obj) : -1;
  if (at < 0) return;
  const char16_t code = from->CharItem[static_cast<size_t>(at)];
  const uint32_t attr = from->GetCharAttr(at);
  std::unique_ptr<TZqTextObj> owned(obj->Unlink());
  dest->Insert(std::clamp(pos, 0, dest->CharCount), std::move(owned), code, attr);
}

// The opening and closing objects of a range that it cuts apart, in text
// order: pairs wholly inside cancel out.
class TCutObjects {
public:
  explicit TCutObjects(const TZqProtectedProp& protection) : FProtection(protection) {}

  void Gather(const TParagraph* par, int32_t from, int32_t to) {
    to = std::min(to, par->CharCount);
    for (int32_t i = std::max(from, 0); i < to; ++i) Add(par->GetObjectRef(i));
  }
  // A paragraph with all its descendants.
  void GatherTree(const TParagraph* par) {
    const TParagraph* stop = par->LastInnerChild()->Next();
    for (const TParagraph* p = par; p != nullptr && p != stop; p = p->Next()) {
      Gather(p, 0, p->CharCount);
    }
  }
  std::vector<TZqTextObj*>& List() { return FList; }
  bool KeepsStructure(const TZqTextObj* obj) const {
    if (!obj->Mode().Contains(zqobjIsClosing)) return false;
    return (obj->ObjType() == zqobjBookmark && FProtection.Contains(ppBookmarkKeepStructure)) ||
           (obj->ObjType() == zqobjMergeField && FProtection.Contains(ppInsertpointKeepStructure));
  }

private:
  void Add(TZqTextObj* obj) {
    if (!IsPaired(obj)) return;
    if (obj->Mode().Contains(zqobjIsOpening) || KeepsStructure(obj)) {
      FList.push_back(obj);
      return;
    }
    for (auto it = FList.rbegin(); it != FList.rend(); ++it) {
      if ((*it)->Tag() == obj->Tag() && (*it)->Mode().Contains(zqobjIsOpening)) {
        FList.erase(std::next(it).base());
        return;
      }
    }
    FList.push_back(obj);
  }

  TZqProtectedProp FProtection;
  std::vector<TZqTextObj*> FList;
};

bool HasAnyObjects(const TParagraph* par) { return par->ObjectTableCount() > 0; }

// The table whose cell holds a paragraph, the cell's own first paragraph or
// one after it (nil for a paragraph outside tables). A cell's paragraphs
// after its first are children of the cell: they stand in the table, not
// after it.
TParagraph* TableOfCell(const TParagraph* par) {
  const TParagraph* cell = par != nullptr ? par->Cell() : nullptr;
  return cell != nullptr ? cell->ParentTable() : nullptr;
}

// The last text paragraph of a cell: the cell itself or its last child.
const TParagraph* CellEnd(const TParagraph* cell) { return cell->LastInnerChild(); }

bool IsFirstCellOfTable(const TParagraph* par) {
  TParagraph* table = TableOfCell(par);
  return table != nullptr && table->GetCell(0, 0) == par;
}

}  // namespace

// ============================================================ protection

bool TZqRTFDataCursor::DeletionProtected(TParagraph* par, int32_t posinpar) {
  if (FRTFEngine == nullptr) return false;
  return !(FRTFEngine->IsProtected(par, posinpar, true) * kDeletionProtected).Empty();
}

bool TZqRTFDataCursor::IsSelectionProtected() {
  if (!IsSelected() || FRTFEngine == nullptr || EngineProtection().Empty()) return false;
  int32_t spos;
  int32_t epos;
  TParagraph* s = GetBlockStart(spos);
  TParagraph* e = GetBlockEnd(epos);
  for (TParagraph* p = s; p != nullptr; p = p->Next()) {
    const int32_t from = p == s ? spos : 0;
    const int32_t to = p == e ? std::min(epos, p->CharCount) : p->CharCount;
    if (p->CharCount == 0) {
      if (DeletionProtected(p, -1)) return SectionIsProtected = true;
    }
    for (int32_t i = from; i < to; ++i) {
      if (DeletionProtected(p, i)) return SectionIsProtected = true;
    }
    if (p == e) break;
  }
  return false;
}

bool TZqRTFDataCursor::RangeProtected(TParagraph* par_s, int32_t pos_s, TParagraph* par_e,
                                      int32_t pos_e, TZqProtectedProp protection) {
  for (TParagraph* p = par_s; p != nullptr; p = p->Next()) {
    const int32_t from = p == par_s ? pos_s : 0;
    const int32_t to = p == par_e ? std::min(pos_e, p->CharCount) : p->CharCount;
    if (p->CharCount == 0 && DeletionProtected(p, -1)) return true;
    for (int32_t i = std::max(from, 0); i < to; ++i) {
      const TZqTextObj* obj = p->GetObjectRef(i);
      if (obj != nullptr &&
          ((obj->ObjType() == zqobjBookmark && protection.Contains(ppBookmarkKeepStructure)) ||
           (obj->ObjType() == zqobjMergeField &&
            protection.Contains(ppInsertpointKeepStructure)))) {
        continue;
      }
      if (DeletionProtected(p, i)) return true;
    }
    if (p == par_e) break;
  }
  return false;
}

// ================================================== ClearTextInbetween

bool TZqRTFDataCursor::ClearTextInbetween(TParagraph* par_s, int32_t pos_s, TParagraph* par_e,
                                          int32_t pos_e, bool WithUNDO, bool OverrideProtection) {
  const TZqProtectedProp protection = EngineProtection();
  SectionIsProtected = false;
  const bool bothGiven = par_s != nullptr && par_e != nullptr;
  if (bothGiven && !OverrideProtection && protection.Contains(ppAllExceptForEditFields)) {
    const TZqProtectedMode atStart = FRTFEngine->IsProtected(par_s, pos_s, true);
    if (atStart.Contains(zqNoInsertPar) || atStart.Contains(zqNoInsertChar)) return false;
    for (TParagraph* p = par_s; p != nullptr; p = p->Next()) {
      const int32_t from = p == par_s ? pos_s : 0;
      const int32_t to = p == par_e ? std::min(pos_e, p->CharCount) : p->CharCount;
      for (int32_t i = std::max(from, 0); i < to; ++i) {
        const TZqTextObj* obj = p->GetObjectRef(i);
        if (obj != nullptr && obj->ObjType() == zqobjMergeField &&
            obj->Mode().Contains(zqobjWithinEditable)) {
          return false;
        }
      }
      if (p == par_e) break;
    }
  }
  if (bothGiven && !OverrideProtection && !protection.Empty() &&
      protection.Contains(ppProtectSelectedTextToo) &&
      RangeProtected(par_s, pos_s, par_e, pos_e, protection)) {
    SectionIsProtected = true;
    return true;
  }
  if (!bothGiven) return false;

  // The block of the range, which need not be the cursor's: its
  // paragraphs must not record what the deletion records itself.
  TZqRTFDataBlock* block = par_s->RTFDataBlock() != nullptr ? par_s->RTFDataBlock() : FCursorRTFData;
  const bool undoWas = block != nullptr && block->ActivateUNDO();
  if (block != nullptr) {
    block->SetActivateUNDO(false);
    if (WithUNDO) FOwner->StartUndolevel();
  }
  auto finish = [&] {
    if (block == nullptr) return;
    if (WithUNDO) FOwner->EndUndolevel();
    block->SetActivateUNDO(undoWas);
  };
  bool result;
  try {
    result = DeleteRange(par_s, pos_s, par_e, pos_e, WithUNDO, OverrideProtection, protection);
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (active_paragraph != nullptr) {
    active_posinpar = std::clamp(active_posinpar, 0, active_paragraph->CharCount);
  }
  if (result) Broadcast(zqnCursorParChanged, active_paragraph);
  return result;
}

bool TZqRTFDataCursor::ClearCompleteText(TZqRTFDataBlock* block, bool WithUNDO, bool keepParAttr) {
  TParagraph* first = block->FirstPar();
  std::unique_ptr<TZqTextStyle> attrs = first->CreateStyleCopy();
  const int32_t styleNr = first->BaseStyleNr();
  if (WithUNDO) FOwner->UndoBufferSaveTo(first, zquReplaceCompleteTextDontCopy, zqutDeleteText);
  // The record takes the paragraphs; whatever it left is cleared.
  if (block->_FFirstPar() == first) block->Clear(false);
  TParagraph* fresh = block->FirstPar();
  active_paragraph = fresh;
  active_posinpar = 0;
  if (keepParAttr) fresh->Assign(attrs.get());
  fresh->ASetBaseStyle(styleNr);
  return true;
}

void TZqRTFDataCursor::RemoveParagraph(TParagraph* par) {
  TZqRTFDataBlock* block = par->RTFDataBlock();
  if (block != nullptr && block->_FFirstPar() == par && par->NextPar() == nullptr) {
    // The only paragraph of a block stays, emptied.
    par->ClearText(true);
    return;
  }
  TParagraph::FreeChain(par->UnlinkParagraph());
}

bool TZqRTFDataCursor::DeleteRange(TParagraph* par_s, int32_t pos_s, TParagraph* par_e,
                                   int32_t pos_e, bool WithUNDO, bool OverrideProtection,
                                   TZqProtectedProp protection) {
  TZqRTFDataBlock* block = par_s->RTFDataBlock();
  if (block == nullptr) return false;
  pos_s = std::max(pos_s, 0);
  pos_e = std::max(pos_e, 0);
  auto record = [&](TParagraph* par, TZqUndoType typ) {
    if (WithUNDO) FOwner->UndoBufferSaveTo(par, typ, zqutDeleteText);
  };
  const bool preserve = WithUNDO && !OverrideProtection;
  const bool dropFields = FRTFEngine != nullptr && FRTFEngine->EditOptionsEx().Contains(
                                                       zqDontPreserveObjectsAgainstDeletion);

  // A range that ends at the very start of a table stops in front of it.
  if (par_s->ParentPar() != par_e->ParentPar() && IsFirstCellOfTable(par_e)) {
    TParagraph* table = TableOfCell(par_e);
    if (table->ParentPar() == par_s->ParentPar() && table->PrevPar() != nullptr) {
      par_e = table->PrevPar();
      pos_e = par_e->CharCount;
    }
  }

  // The complete text.
  TParagraph* last = block->LastPar();
  if (pos_s == 0 && pos_e >= par_e->CharCount && par_s == block->_FFirstPar() && last != nullptr &&
      par_e == last->LastInnerChild() && !par_e->HasChildren()) {
    const TZqPagePropertyKind kind = block->Kind();
    const bool keep = (FRTFEngine != nullptr &&
                       FRTFEngine->EditOptionsEx2().Contains(zqClearSelectionDontRemoveParAttr)) ||
                      kind == zqIsHeader || kind == zqIsFooter || kind == zqIsFootnote ||
                      kind == zqIsOwnerSelected;
    return ClearCompleteText(block, WithUNDO, keep);
  }

  // One character.
  if (par_s == par_e && pos_e == pos_s + 1) {
    if (pos_s >= par_s->CharCount) return false;
    record(par_s, zquReplaceParText);
    // The partner of a paired object goes with it, also without undo: a
    // lone opening or closing object would corrupt the pairing.
    TZqTextObj* partner = PartnerOf(par_s->GetObjectRef(pos_s));
    if (partner != nullptr && partner->ParentPar() != par_s) {
      record(partner->ParentPar(), zquReplaceParText);
    }
    if (active_paragraph == par_s && active_posinpar == pos_e) --active_posinpar;
    par_s->DeleteChar(pos_s);
    FreeObject(partner);
    return true;
  }

  // A whole table.
  TParagraph* table = TableOfCell(par_s);
  if (table != nullptr && table == TableOfCell(par_e) && pos_s == 0 && pos_e >= par_e->CharCount &&
      IsFirstCellOfTable(par_s) && table->RowLast() != nullptr &&
      table->RowLast()->LastChild() != nullptr &&
      CellEnd(table->RowLast()->LastChild()) == par_e) {
    record(table, zquReplaceParTotal);
    if (par_s == par_e) {
      par_s->ClearText(true);
    } else {
      if (table->Contains(active_paragraph)) {
        active_paragraph = table->NextPar() != nullptr ? table->NextPar() : table->PrevPar();
        active_posinpar = 0;
      }
      RemoveParagraph(table);
    }
    return true;
  }

  // The cursor follows the text that remains.
  if (active_paragraph == par_s) {
    if (par_e != par_s && active_posinpar > pos_s) {
      // The rest of par_s goes: the cursor stays at the cut.
      active_posinpar = pos_s;
    } else if (active_posinpar > pos_s && active_posinpar <= pos_e) {
      active_posinpar = pos_s;
    } else if (active_posinpar > pos_s) {
      active_posinpar -= pos_e - pos_s;
    }
  } else if (active_paragraph == par_e) {
    if (active_posinpar > pos_e) {
      active_posinpar -= pos_e;
    } else {
      active_paragraph = par_s;
      active_posinpar = pos_s;
    }
  }
  active_posinpar = std::max(active_posinpar, 0);

  // Within one paragraph.
  if (par_s == par_e) {
    record(par_s, zquReplaceParText);
    if (preserve && HasAnyObjects(par_s)) {
      TCutObjects cut(protection);
      cut.Gather(par_s, pos_s, pos_e);
      std::vector<TZqTextObj*>& list = cut.List();
      std::vector<TZqTextObj*> rest;
      // Where the engine lets fields go, only the kinds that keep their
      // structure stay; the others go with their partners.
      for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (cut.KeepsStructure(*it) || (!dropFields && (*it)->Mode().Contains(zqobjIsOpening))) {
          MoveObject(*it, par_e, pos_e);
        } else {
          rest.push_back(*it);
        }
      }
      for (TZqTextObj* obj : rest) {
        if (dropFields) {
          FreeObject(PartnerOf(obj));
        } else {
          MoveObject(obj, par_e, pos_e);
        }
      }
    }
    par_s->DeleteChars(pos_s, std::min(par_s->CharCount - pos_s + 1, pos_e - pos_s));
    return true;
  }

  // From a cell into one of its inner paragraphs (not into a table nested
  // in it: the walk below would free the end with the nested table).
  if (par_e->HasParent(par_s) && par_s->prop.Contains(paprIsTable) && par_e->Cell() == par_s) {
    record(par_s, zquReplaceParTotal);
    if (preserve) {
      TCutObjects cut(protection);
      cut.Gather(par_s, pos_s, par_s->CharCount);
      for (TParagraph* p = par_s->ChildPar(); p != nullptr && p != par_e; p = p->Next()) {
        cut.Gather(p, 0, p->CharCount);
      }
      cut.Gather(par_e, 0, pos_e);
      for (TZqTextObj* obj : cut.List()) {
        if (dropFields) {
          FreeObject(PartnerOf(obj));
        } else {
          MoveObject(obj, par_e, pos_e);
        }
      }
    }
    if (pos_s < par_s->CharCount) par_s->DeleteChars(pos_s, par_s->CharCount - pos_s);
    DeleteRange(par_s->ChildPar(), 0, par_e, pos_e, false, OverrideProtection, protection);
    par_s->DeleteParagraphEnd();
    return true;
  }

  // Across the cells of one table.
  if (par_s->ParentPar() != par_e->ParentPar()) {
    TParagraph* tableS = par_s->ParentTable();
    if (tableS == nullptr || tableS != par_e->ParentTable()) return false;
    record(tableS, zquReplaceParTotal);
    if (pos_e > 0) par_e->DeleteChars(0, pos_e);
    active_paragraph = par_e;
    active_posinpar = 0;
    for (TParagraph* p = par_s; p != nullptr && p != par_e; p = p->Next()) {
      if (p->prop.Contains(paprIsTable)) p->ClearText(false);
    }
    if (par_e->prop.Contains(paprIsTable)) par_e->ClearText(false);
    return true;
  }

  // Siblings: par_s keeps its head, par_e its tail, everything between goes.
  // Only an end that follows in the same chain: any other end would be
  // freed with the paragraphs between (or with par_s's children) and then
  // written to.
  {
    const TParagraph* p = par_s->NextPar();
    while (p != nullptr && p != par_e) p = p->NextPar();
    if (p == nullptr) return false;
  }
  if (par_s->ParagraphType() == zqIsTable || par_s->ParagraphType() == zqIsTableRow) {
    record(par_s, zquReplaceParTotal);
    par_s->SetChildPar(nullptr);
    par_s->SetParagraphType(zqIsSTDPar);
  }
  if (WithUNDO) {
    record(par_s, zquReplaceParText);
    record(par_e, zquReplaceParText);
    TCutObjects cut(protection);
    cut.Gather(par_s, pos_s, par_s->CharCount);
    for (TParagraph* p = par_s->NextPar(); p != nullptr && p != par_e; p = p->NextPar()) {
      cut.GatherTree(p);
    }
    cut.Gather(par_e, 0, pos_e);
    std::vector<TZqTextObj*> closing;
    std::vector<TZqTextObj*> opening;
    for (TZqTextObj* obj : cut.List()) {
      (obj->Mode().Contains(zqobjIsClosing) ? closing : opening).push_back(obj);
    }
    for (TZqTextObj* obj : closing) MoveObject(obj, par_e, pos_e);
    for (TZqTextObj* obj : opening) MoveObject(obj, par_e, pos_e);
  }
  if (pos_s < par_s->CharCount) par_s->DeleteChars(pos_s, par_s->CharCount - pos_s);
  if (pos_e > 0) par_e->DeleteChars(0, pos_e);
  if (pos_s == 0) par_s->ACopy(par_e, 1, 94);
  // The paragraphs in between, newest first.
  std::vector<TParagraph*> between;
  for (TParagraph* p = par_s->NextPar(); p != nullptr && p != par_e; p = p->NextPar()) {
    between.push_back(p);
  }
  for (auto it = between.rbegin(); it != between.rend(); ++it) record(*it, zquInsertPar);
  for (TParagraph* p : between) {
    if (p->Contains(active_paragraph) || p == active_paragraph) {
      active_paragraph = par_s;
      active_posinpar = par_s->CharCount;
    }
    RemoveParagraph(p);
  }
  if (par_s->NextPar() == par_e) {
    if (active_paragraph == par_e) {
      active_paragraph = par_s;
      active_posinpar += par_s->CharCount;
    }
    if (par_s->HasChildren()) {
      record(par_s, zquReplaceParTotal);
      par_s->SetChildPar(nullptr);
    }
    if (par_e->ParagraphType() == zqIsSTDPar) {
      record(par_e, zquInsertPar);
      record(par_s, zquReplaceParText);
    }
    if (!par_s->DeleteParagraphEnd() && active_paragraph == par_s &&
        active_posinpar > par_s->CharCount) {
      // Not merged: the cursor stays in the paragraph it was in.
      active_posinpar -= par_s->CharCount;
      active_paragraph = par_e;
    }
  }
  return true;
}

// ======================================================= ClearSelection

bool TZqRTFDataCursor::ClearSelection(bool IfTableEmpty, bool OverrideProtection,
                                      bool UpdateCPPosition) {
  (void)IfTableEmpty;
  TZqRTFDataBlock* block = FCursorRTFData;
  if (block == nullptr) return false;
  EndCutNotes();
  ++FNotesStamp;
  SectionIsProtected = false;
  int32_t spos;
  int32_t epos;
  TParagraph* s = GetBlockStart(spos);
  TParagraph* e = GetBlockEnd(epos);

  bool asText = false;
  if (s != nullptr && e != nullptr &&
      (s != e || spos != epos || (epos >= e->CharCount && e->prop.Contains(paprIsSelected)))) {
    TParagraph* tableS = TableOfCell(s);
    TParagraph* tableE = TableOfCell(e);
    const bool startOk = tableS == nullptr || (IsFirstCellOfTable(s) && spos == 0);
    bool endOk = tableE == nullptr;
    TParagraph* cellE = e->Cell();
    if (tableE != nullptr && cellE != nullptr && cellE->NextPar() == nullptr &&
        cellE->ParentPar() != nullptr) {
      TParagraph* row = cellE->ParentPar();
      // The last cell counts only when it is selected as a cell or the
      // selection covers its text, to the end of its last paragraph.
      endOk = (row == tableE->RowLast() &&
               ((e == CellEnd(cellE) && epos >= e->CharCount) ||
                cellE->prop.Contains(paprCellIsSelected))) ||
              tableE->prop.Contains(paprIsSelected);
    }
    if (startOk && endOk && (tableS != nullptr || tableE != nullptr)) {
      if (tableS != nullptr) {
        s = tableS;
        spos = 0;
      }
      if (tableE != nullptr) {
        if (tableE->NextPar() == nullptr) block->InsertParEx(tableE, false);
        e = tableE->NextPar();
        epos = 0;
      }
      asText = true;
    } else if (startOk && endOk) {
      asText = true;
    }
  }
  if (!asText && s != nullptr && s->ParagraphType() == zqIsTable && e != nullptr &&
      e->HasParent(s)) {
    if (TParagraph* cell = s->GetCell(0, 0)) {
      s = cell;
      spos = 0;
    }
  }

  const bool undoWas = block->ActivateUNDO();
  const bool WithUNDO = undoWas;
  block->SetActivateUNDO(false);
  SetSelectText(false);
  bool result = false;
  bool refused = false;
  // One deletion is one undo step, however many parts it takes.
  if (WithUNDO) FOwner->StartUndolevel();
  auto finish = [&] {
    if (WithUNDO) FOwner->EndUndolevel();
    block->SetActivateUNDO(undoWas);
  };
  try {
    if (s != nullptr && e != nullptr && (parblock_count == 0 || asText)) {
      result = ClearTextRange(s, spos, e, epos, WithUNDO, OverrideProtection, UpdateCPPosition);
    } else if (parblock_count > 0) {
      result = ClearCellSelection(WithUNDO, OverrideProtection, refused);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (result) {
    Broadcast(zqnReformat);
    Broadcast(zqnRepaint);
  }
  if (!refused) Broadcast(zqnSelectionCleared);
  return result;
}

void TZqRTFDataCursor::NoteClearedCells(const std::vector<TParagraph*>& Cells,
                                        TParagraph* CutAtStart,
                                        const std::vector<uint64_t>& CutPrints) {
  // A set: a table given back may bring many cells.
  std::unordered_set<const TParagraph*> noted(FClearedParList.begin(), FClearedParList.end());
  for (TParagraph* cell : Cells) {
    if (noted.insert(cell).second) FClearedParList.push_back(cell);
  }
  if (CutAtStart != nullptr) FCellCutAtStart = CutAtStart;
  if (!CutPrints.empty()) FCutPrints = CutPrints;
  ++FNotesStamp;
}

void TZqRTFDataCursor::EndCutNotes() {
  FClearedParList.clear();
  FCellCutAtStart = nullptr;
  FRowsCutAfter = nullptr;
  FTableCutAfter = nullptr;
  FCutPrints.clear();
}

void TZqRTFDataCursor::SetPastedPrint(uint64_t Print) {
  FPastesCutBack = Print != 0 && std::find(FCutPrints.begin(), FCutPrints.end(), Print) !=
                                     FCutPrints.end();
}

bool TZqRTFDataCursor::ClearTextRange(TParagraph* s, int32_t spos, TParagraph* e, int32_t epos,
                                      bool WithUNDO, bool OverrideProtection,
                                      bool UpdateCPPosition) {
  TZqRTFDataBlock* block = FCursorRTFData;
  // Protected text stops the deletion before anything changes, the
  // selection included.
  const TZqProtectedProp protection = EngineProtection();
  if (!OverrideProtection && protection.Contains(ppProtectSelectedTextToo) &&
      RangeProtected(s, spos, e, epos, protection)) {
    SectionIsProtected = true;
    return false;
  }
  if (UpdateCPPosition && (s != e || spos != epos)) {
    active_paragraph = s;
    active_posinpar = std::clamp(spos, 0, s->CharCount);
  }
  HideSelection();
  TParagraph* last = block->LastPar();
  if (spos == 0 && epos >= e->CharCount && s->ParentPar() == nullptr && s->PrevPar() == nullptr &&
      !e->HasChildren() && last != nullptr && e == last->LastInnerChild()) {
    ClearCompleteText(block, WithUNDO, false);
    return true;
  }
  TParagraph* tableS = TableOfCell(s);
  TParagraph* tableE = TableOfCell(e);
  if (tableS == nullptr && tableE != nullptr && e->ParentTable() == tableE &&
      tableE->PrevPar() != nullptr && s->ParentPar() == tableE->ParentPar()) {
    return ClearTextIntoTable(s, spos, e, epos, tableE, WithUNDO, OverrideProtection);
  }
  if (tableS == nullptr && tableE != nullptr) {
    TParagraph* cellE = e->Cell();
    const int32_t row = cellE->rownr();
    const int32_t col = cellE->ColNr();
    if (!ClearTextInbetween(s, spos, tableE, 0, WithUNDO, OverrideProtection)) return false;
    if (SectionIsProtected) return false;
    TParagraph* cellNow = tableE->GetCell(row, col);
    if (cellNow != nullptr) {
      // A later paragraph of the cell is still where it was: the text in
      // front of the table went, not the table.
      TParagraph* end = cellNow == cellE ? e : cellNow;
      ClearTextInbetween(tableE->GetCell(0, 0), 0, end, epos, WithUNDO, OverrideProtection);
    }
    return true;
  }
  if (tableS != nullptr && tableE == nullptr) {
    TParagraph* innerEnd = tableS->LastInnerChild();
    TParagraph* after = tableS->NextPar();
    if (!ClearTextInbetween(s, spos, innerEnd, kMaxPos, WithUNDO, OverrideProtection)) {
      return false;
    }
    if (SectionIsProtected) return false;
    if (after != nullptr) ClearTextInbetween(after, 0, e, epos, WithUNDO, OverrideProtection);
    return true;
  }
  return ClearTextInbetween(s, spos, e, epos, WithUNDO, OverrideProtection) && !SectionIsProtected;
}

// From text into a table: the text up to the table, then what the
// highlight covers of it: the rows above the end's row go, the cells in
// front of the end are emptied, the end cell loses its text up to the end;
// a row goes only when all of it is covered, and the table only when all
// its rows are. The emptied cells are noted for a paste that brings them
// back.
bool TZqRTFDataCursor::ClearTextIntoTable(TParagraph* s, int32_t spos, TParagraph* e, int32_t epos,
                                          TParagraph* table, bool WithUNDO,
                                          bool OverrideProtection) {
  // The end may be a later paragraph of its cell: the cell is what counts.
  TParagraph* cell = e->Cell();
  if (cell == nullptr || cell->ParentTable() != table) return false;
  TParagraph* before = table->PrevPar();
  if (!ClearTextInbetween(s, spos, before, before->CharCount, WithUNDO, OverrideProtection)) {
    return false;
  }
  if (SectionIsProtected) return false;
  active_paragraph = s;
  active_posinpar = std::clamp(spos, 0, s->CharCount);
  if (WithUNDO) FOwner->UndoBufferSaveTo(table, zquReplaceParTotal, zqutDeleteText);
  TParagraph* endRow = cell->ParentPar();
  const bool endWhole = e == CellEnd(cell) && epos >= e->CharCount;
  const bool endRowWhole = endWhole && cell->NextPar() == nullptr;
  std::vector<TParagraph*> goneRows;
  for (TParagraph* row = table->ChildPar(); row != nullptr && row != endRow; row = row->NextPar()) {
    goneRows.push_back(row);
  }
  if (endRowWhole) goneRows.push_back(endRow);
  if (endRowWhole && endRow->NextPar() == nullptr) {
    RemoveParagraph(table);
    return true;
  }
  if (!endRowWhole) {
    for (TParagraph* front = endRow->ChildPar(); front != nullptr && front != cell;
         front = front->NextPar()) {
      front->ClearText(false);
      front->SetChildPar(nullptr);
      FClearedParList.push_back(front);
    }
    if (endWhole) {
      cell->ClearText(false);
      cell->SetChildPar(nullptr);
      FClearedParList.push_back(cell);
    } else if (e != cell) {
      // Into a later paragraph of the cell: the cell's text up to the end
      // goes, and what is left of the end joins the cell's first paragraph
      // (the table's record above covers it).
      const TZqProtectedProp protection = EngineProtection();
      DeleteRange(cell, 0, e, epos, false, OverrideProtection, protection);
      FCellCutAtStart = cell;
    } else if (epos > 0) {
      e->DeleteChars(0, std::min(epos, e->CharCount));
      FCellCutAtStart = e;
    }
  }
  for (TParagraph* row : goneRows) RemoveParagraph(row);
  return true;
}

bool TZqRTFDataCursor::ClearCellSelection(bool WithUNDO, bool OverrideProtection, bool& refused) {
  TZqRTFDataBlock* block = FCursorRTFData;
  TParagraph* table = block_s_par != nullptr ? block_s_par->Cell() : nullptr;
  table = table != nullptr ? table->ParentTable() : nullptr;
  if (table == nullptr) return false;
  const TZqProtectedProp protection = EngineProtection();
  const bool checkProtection =
      FRTFEngine != nullptr && !OverrideProtection && protection.Contains(ppProtectSelectedTextToo);
  if (checkProtection && FRTFEngine->NotingIsProtected() <= 0) {
    for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
      if (FRTFEngine->IsProtectedRow(row, true)) {
        refused = true;
        return false;
      }
    }
  }
  auto rowAllSelected = [](const TParagraph* row) {
    if (row->ChildPar() == nullptr) return false;
    for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
      if (!cell->prop.Contains(paprCellIsSelected)) return false;
    }
    return true;
  };
  bool all = true;
  for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
    all = all && rowAllSelected(row);
  }
  auto record = [&](TParagraph* par, TZqUndoType typ) {
    if (WithUNDO) FOwner->UndoBufferSaveTo(par, typ, zqutDeleteText);
  };
  bool result = false;
  if (all) {
    if (table->Contains(active_paragraph)) {
      active_paragraph = table->PrevPar() != nullptr ? table->PrevPar() : table->NextPar();
      active_posinpar = 0;
    }
    // The caret stays in front of the paragraph the table followed; a
    // paste of the cut puts the table back after it.
    FTableCutAfter = table->PrevPar();
    record(table, zquInsertPar);
    RemoveParagraph(table);
    if (active_paragraph == nullptr) active_paragraph = block->FirstPar();
    result = true;
  } else {
    TParagraph* lastBefore = table->RowLast();
    TParagraph* row = table->ChildPar();
    while (row != nullptr) {
      TParagraph* next = row->NextPar();
      if (rowAllSelected(row) && (next != nullptr || row->PrevPar() != nullptr)) {
        if (row->Contains(active_paragraph)) {
          TParagraph* other = next != nullptr ? next : row->PrevPar();
          active_paragraph = other->ChildPar() != nullptr ? other->ChildPar() : other;
          active_posinpar = 0;
        }
        record(row, zquInsertPar);
        RemoveParagraph(row);
        result = true;
      }
      row = next;
    }
    // Rows taken at the end leave the caret in the row before them; a
    // paste of the cut puts them back after that row.
    TParagraph* lastRow = table->RowLast();
    if (result && lastRow != nullptr && lastRow != lastBefore) FRowsCutAfter = lastRow;
  }
  bool first = true;
  for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    p->prop.Exclude(paprIsSelected);
    if (!p->prop.Contains(paprCellIsSelected)) continue;
    p->prop.Exclude(paprCellIsSelected);
    if (checkProtection && FRTFEngine->IsProtected(p, 0, true).Contains(zqNoDeletePar)) continue;
    if (first) {
      active_paragraph = p;
      active_posinpar = 0;
      first = false;
    }
    FClearedParList.push_back(p);
    record(p, p->HasChildren() ? zquReplaceParTotal : zquReplaceParText);
    p->ClearText(false);
    p->SetChildPar(nullptr);
    result = true;
  }
  block_s_par = nullptr;
  block_e_par = nullptr;
  parblock_count = 0;
  return result;
}
