/*
 * Holds one text block's paragraph tree and answers questions about it. The tree hangs from
 * FFirstPar, which FirstPar creates on demand and SetFirstPar replaces; FLastPar is only a cached
 * hint that LastPar checks before use. Text-box changes are bracketed by a counter so that nested
 * changes end in one event.
 */
#include "source/ZqRTFDataBlock.h"

#include "source/ZqCharAttrInterfaceStored.h"
#include "source/ZqParagraph.h"
#include "source/ZqRTFDataCollectionBase.h"
#include "source/ZqRTFDataCursor.h"

TZqRTFDataBlock::TZqRTFDataBlock(TZqRTFDataCollectionBase* rtfData)
    : FRTFData(rtfData),
      FFixCharAttrInterface(std::make_unique<TZqStoredCharAttrInterface>(rtfData)) {}

TZqRTFDataBlock::~TZqRTFDataBlock() {
  TParagraph* tree = FFirstPar;
  // The fields are cleared before the chain is freed, so anything reading the block meanwhile
  // finds no half-freed tree.
  FFirstPar = nullptr;
  FLastPar = nullptr;
  TParagraph::FreeChain(tree);
}

TZqRTFProps* TZqRTFDataBlock::RTFProps() const {
  return FRTFData != nullptr ? FRTFData->RTFProps() : nullptr;
}

TParagraph* TZqRTFDataBlock::FirstPar() {
  if (FFirstPar == nullptr) FFirstPar = new TParagraph(this);  // owned by the block
  return FFirstPar;
}

void TZqRTFDataBlock::SetFirstPar(TParagraph* chain) {
  // The cursor's references would dangle once the old tree is freed, so they are dropped first,
  // but only when the cursor stands in this block.
  if (FRTFData != nullptr && FRTFData->Cursor() != nullptr &&
      FRTFData->Cursor()->RTFData() == this) {
    TZqRTFDataCursor* cursor = FRTFData->Cursor();
    cursor->active_paragraph = nullptr;
    cursor->block_s_par = nullptr;
    cursor->block_e_par = nullptr;
    cursor->FAssignedSelectedObject = nullptr;
  }
  TParagraph* old = FFirstPar;
  FFirstPar = nullptr;
  FLastPar = nullptr;
  TParagraph::FreeChain(old);
  FFirstPar = chain;
  if (chain != nullptr) chain->SetRTFData(this, RTFProps());
  FNeedReformat = true;
}

TParagraph* TZqRTFDataBlock::LastPar() {
  TParagraph* par = FLastPar;
  // The cached paragraph counts only while it is the last one, at top level and in this block;
  // otherwise the walk restarts from the first.
  if (par == nullptr || par->NextPar() != nullptr || par->ParentPar() != nullptr ||
      par->RTFDataBlock() != this) {
    par = FFirstPar;
  }
  while (par != nullptr && par->NextPar() != nullptr) par = par->NextPar();
  FLastPar = par;
  return par;
}

// LastPar reads the cached paragraph to check it, so a paragraph must be forgotten here before it
// is freed.
void TZqRTFDataBlock::ForgetLastPar(const TParagraph* par) {
  if (FLastPar == par) FLastPar = nullptr;
}

bool TZqRTFDataBlock::Empty() const {
  // A single paragraph without characters or children also counts as empty.
  return FFirstPar == nullptr || (FFirstPar->CharCount == 0 && !FFirstPar->HasChildren() &&
                                  FFirstPar->NextPar() == nullptr);
}

void TZqRTFDataBlock::BeginTextBoxChange(TParagraph* Par) {
  if (FLockTextBoxChangeEventForCount == 0) {
    // Only the outermost call picks the text box; nested calls just count.
    FLockTextBoxChangeEventFor = Par != nullptr ? Par->ParentSubPar() : nullptr;
  }
  ++FLockTextBoxChangeEventForCount;
}

void TZqRTFDataBlock::EndTextBoxChange(TParagraph* Par) {
  if (FLockTextBoxChangeEventForCount == 0) return;
  if (--FLockTextBoxChangeEventForCount > 0) return;
  TParagraph* textBox = FLockTextBoxChangeEventFor;
  // Cleared before the event, so a handler may open a new bracket.
  FLockTextBoxChangeEventFor = nullptr;
  if (textBox != nullptr && FRTFData != nullptr && FRTFData->FAfterChangeTextBoxPar) {
    FRTFData->FAfterChangeTextBoxPar(FRTFData, Par, textBox);
  }
}

int32_t TZqRTFDataBlock::GetPosition(const TParagraph* Par, int32_t posinpar) const {
  int32_t position = 0;
  for (const TParagraph* p = FFirstPar; p != nullptr; p = p->Next()) {
    if (p == Par) return position + posinpar;
    // With paragraphs of 3 and 5 characters, position 2 in the second is 3 + 1 + 2 = 6.
    position += p->CharCount + 1;
  }
  return -1;
}
