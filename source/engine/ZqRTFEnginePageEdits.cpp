// Edits of the edit layer on whole pages and tables, its full reformat, and
// the references of extern pages and watermarks placed among the paint
// pages. None of the page and table edits is recorded for undo.
#include <algorithm>

#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqVirtPage.h"

namespace {

// Switches the undo recording of a block off for the lifetime of the guard.
class TPageEditsNoUndo {
public:
  explicit TPageEditsNoUndo(TZqRTFDataBlock* block)
      : FBlock(block), FWas(block != nullptr && block->ActivateUNDO()) {
    if (FWas) FBlock->SetActivateUNDO(false);
  }
  ~TPageEditsNoUndo() {
    if (FWas) FBlock->SetActivateUNDO(true);
  }
  TPageEditsNoUndo(const TPageEditsNoUndo&) = delete;
  TPageEditsNoUndo& operator=(const TPageEditsNoUndo&) = delete;

private:
  TZqRTFDataBlock* FBlock;
  bool FWas;
};

void PageEditsClearSelectedMarks(TZqRTFDataBlock* block) {
  for (TParagraph* par = block->_FFirstPar(); par != nullptr; par = par->Next()) {
    par->prop.Exclude(paprIsSelected);
  }
}

// Removes the marked paragraphs and characters of a sibling list, from its
// last paragraph to its first; answers whether the whole list went.
bool PageEditsRemoveList(TParagraph* first) {
  bool complete = true;
  TParagraph* par = first != nullptr ? first->LastSibling() : nullptr;
  while (par != nullptr) {
    TParagraph* previous = par->PrevPar();
    const bool hasChildren = par->ChildPar() != nullptr;
    bool childrenGone = false;
    if (hasChildren) {
      childrenGone = PageEditsRemoveList(par->ChildPar());
      if (!childrenGone) complete = false;
    }
    const bool isCell = par->prop.Contains(paprIsTable);
    bool remove = par->prop.Contains(paprIsSelected);
    if (par->DeleteMarkedChar(false) && par->CharCount == 0) remove = true;
    if (remove) {
      // A cell keeps its place in the row; only its end goes.
      if (isCell) {
        par->DeleteParagraphEnd();
      } else {
        par->DeleteParagraph();
      }
    } else {
      const TZqParagraphType type = par->ParagraphType();
      if (type != zqIsTable && type != zqIsTableRow) complete = false;
      // A table or row whose contents all went goes too. A cell stays in
      // its row, and a paragraph that still has text of its own keeps it.
      if (hasChildren && childrenGone && !isCell && par->CharCount == 0) par->DeleteParagraph();
    }
    par = previous;
  }
  return complete;
}

}  // namespace

// ============================================================ page edits

void TZqRTFEngineEdit::DeletePage(int32_t index) {
  if (index < 0 || index >= PaintPageCount() || FDisplayedText == nullptr) return;
  const int32_t number = _PaintPages[static_cast<size_t>(index)].RTFPageNr;
  if (number < 1) return;
  TZqRTFDataBlock* block = FDisplayedText;
  TZqVirtPage* page = block->PageList().Get(number - 1);
  if (page == nullptr) return;
  TPageEditsNoUndo noUndo(block);
  PageEditsClearSelectedMarks(block);
  const int32_t lines = std::min<int32_t>(page->iLineResCount, page->fLineRes.size());
  for (int32_t i = 0; i < lines; ++i) {
    const TZqVirtPageImageLineRef& ref = page->fLineRes[static_cast<size_t>(i)];
    TParagraph* par = ref.Par;
    if (par == nullptr) continue;
    if (par->CharCount == 0 && par->ParagraphType() == zqIsSTDPar) {
      par->prop.Include(paprIsSelected);
      continue;
    }
    if (ref.LineNr >= par->LineCount()) continue;
    if (static_cast<int32_t>(par->CharAttr.size()) < par->CharCount) par->NeedAttr();
    if (static_cast<int32_t>(par->CharAttr.size()) < par->CharCount) continue;
    const TLine& line = par->Lines[ref.LineNr];
    const int32_t from = std::clamp(line.CharStart, 0, par->CharCount);
    const int32_t to = std::clamp(line.CharStart + line.CharPLen, from, par->CharCount);
    for (int32_t k = from; k < to; ++k)
      par->CharAttr.Set(static_cast<size_t>(k),
                        par->CharAttr[static_cast<size_t>(k)] | (ZqCharFlagDeleteMark));
  }
  const bool allGone = PageEditsRemoveList(block->_FFirstPar());
  if (allGone || block->_FFirstPar() == nullptr) {
    block->Clear(false);
  } else {
    PageEditsClearSelectedMarks(block);
  }
  ReformatAll(false, false, nullptr);
}

int32_t TZqRTFEngineEdit::CombineAdjacentTables(TParagraph* StartPar, bool OnlyThis) {
  TParagraph* par = StartPar;
  if (par == nullptr) {
    if (OnlyThis) {
      TParagraph* cursorPar = HasData() ? RTFData()->Cursor()->active_paragraph : nullptr;
      par = cursorPar != nullptr ? cursorPar->ParentTable() : nullptr;
    } else {
      par = FirstPar();
    }
  }
  int32_t count = 0;
  TPageEditsNoUndo noUndo(par != nullptr ? par->RTFDataBlock() : nullptr);
  while (par != nullptr) {
    TParagraph* next = par->NextPar();
    if (par->ParagraphType() == zqIsTable && next != nullptr &&
        next->ParagraphType() == zqIsTable) {
      if (TParagraph* rows = next->ChildPar()) {
        rows->UnlinkParagraphList();
        par->AppendChild(rows);
      }
      next->DeleteParagraph();
      ++count;
      if (OnlyThis) break;
      continue;  // the same table against its new neighbour
    }
    if (OnlyThis) break;
    par = next;
  }
  ReformatAll(false, false, nullptr);
  return count;
}

int32_t TZqRTFEngineEdit::CreateMergeCells(TParagraph* StartPar) {
  TParagraph* par = StartPar != nullptr ? StartPar : FirstPar();
  int32_t count = 0;
  TPageEditsNoUndo noUndo(par != nullptr ? par->RTFDataBlock() : nullptr);
  for (; par != nullptr; par = par->Next()) {
    if (par->ParagraphType() == zqIsTable && par->CreateMergedCells()) ++count;
  }
  if (count > 0) ReformatAll(false, false, nullptr);
  return count;
}

void TZqRTFEngineEdit::ReformatAll(bool InitializeAll, bool SpellcheckAll,
                                   TZqAbstractRTFDataBlockFormatter* ReformatProcedure) {
  FDesktopImages.clear();
  // The pages may stand where they stood, but their text is new.
  _DBufferIsValid = false;
  AttrIndex = -1;
  if (InputValue) InputValue->InputValues.Resolution = 0;
  if (_AbstractCustomSyntax != nullptr) _AbstractCustomSyntax->AllReformatted(this);
  TZqRTFEngineBasis::ReformatAll(InitializeAll, SpellcheckAll, ReformatProcedure);
  if (!HasData()) return;
  TZqRTFDataCollectionBase* data = RTFData();
  data->BroadcastToEngines(zqnInitPaintPages);
  data->BroadcastToEngines(zqnReorderPaintPages);
}

// ========================================================== page references

TZqRTFExternPageRef* TZqRTFEngineEdit::ExternPageRefAdd(TZqRTFExternPageRefMode mode,
                                                        int32_t PageNrX, int32_t Order,
                                                        TObject* ExternPageRef,
                                                        TObject* WatermarkRef) {
  auto ref = std::make_unique<TZqRTFExternPageRef>();
  ref->mode = mode;
  ref->PageNrX = PageNrX;
  ref->Order = Order;
  ref->ExternPageRef = ExternPageRef;
  ref->WatermarkRef = WatermarkRef;
  ref->AddOrder = static_cast<int32_t>(FExternPageRefs.size());
  TZqRTFExternPageRef* result = ref.get();
  FExternPageRefs.push_back(std::move(ref));
  // By Order; among equal ones the later addition first.
  std::stable_sort(FExternPageRefs.begin(), FExternPageRefs.end(),
                   [](const auto& a, const auto& b) {
                     if (a->Order != b->Order) return a->Order < b->Order;
                     return a->AddOrder > b->AddOrder;
                   });
  return result;
}

// Paint pages that borrow an object the reference is about to free
// forget it, so that no page shows a freed object until the next build.
void TZqRTFEngineEdit::ForgetExternPageRefObjects(const TZqRTFExternPageRef& ref) {
  for (TZqRTFEnginePaintPages& page : _PaintPages) {
    if (!ref.DontFreeExternPage && page.DontFreeExternPageRef &&
        page.ExternPageRef == ref.ExternPageRef) {
      page.ExternPageRef = nullptr;
    }
    if (!ref.DontFreeWatermark && page.DontFreeWatermarkRef &&
        page.WatermarkRef == ref.WatermarkRef) {
      page.WatermarkRef = nullptr;
    }
  }
}

void TZqRTFEngineEdit::ExternPageRefDelete(TZqRTFExternPageRef* Def) {
  auto it = std::find_if(FExternPageRefs.begin(), FExternPageRefs.end(),
                         [Def](const auto& ref) { return ref.get() == Def; });
  if (it == FExternPageRefs.end()) return;
  ForgetExternPageRefObjects(**it);
  FExternPageRefs.erase(it);
}

void TZqRTFEngineEdit::ExternPageRefClear() {
  for (const auto& ref : FExternPageRefs) ForgetExternPageRefObjects(*ref);
  FExternPageRefs.clear();
}
