// Walking the paragraph tree and linking paragraphs into it. Every walk is
// a loop over the links; nothing recurses, so deep documents are safe.
#include <algorithm>
#include <vector>

#include "platform/rtl/strutils.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqReferenceHolders.h"

namespace {

// A next link alone does not count: a paragraph with no predecessor and no parent that is not its
// block's first heads a free chain. The linking methods then take that whole chain along, while a
// linked paragraph is moved by itself.
bool LinkedSomewhere(const TParagraph* p) {
  if (p->PrevPar() != nullptr || p->ParentPar() != nullptr) return true;
  const TZqRTFDataBlock* block = p->RTFDataBlock();
  return block != nullptr && block->_FFirstPar() == p;
}

// Whether target lies in the subtree of p, or, with wholeChain, in the
// subtree of p or of one of p's following siblings (the chain that an
// unlinked p brings along).
bool ChainHolds(const TParagraph* p, bool wholeChain, const TParagraph* target) {
  if (target == nullptr) return false;
  // Without children the chain holds nothing but its own members; this
  // keeps appending fresh paragraphs to deep trees cheap.
  bool anyChildren = false;
  for (const TParagraph* s = p; s != nullptr && !anyChildren;
       s = wholeChain ? s->NextPar() : nullptr) {
    // The target may be a member of the chain itself, so this test comes before the early exit for
    // chains without children.
    if (s == target) return true;
    anyChildren = s->ChildPar() != nullptr;
  }
  if (!anyChildren) return false;
  // Climbing from the target costs only its depth, where searching down through the subtrees would
  // visit every paragraph in them. Starting at the target itself also covers chain members that
  // the loop above did not reach.
  for (const TParagraph* a = target; a != nullptr; a = a->ParentPar()) {
    if (a == p) return true;
    // Siblings share one parent, so the first ancestor with p's parent settles the question:
    // either it follows p in the chain or the target lies outside.
    if (wholeChain && a->ParentPar() == p->ParentPar()) {
      // Only this ancestor can stand in p's sibling list.
      for (const TParagraph* s = p->NextPar(); s != nullptr; s = s->NextPar()) {
        if (s == a) return true;
      }
      return false;
    }
  }
  return false;
}

// Needs a non-null p. Unlike LastSibling it does not add to the step counter.
TParagraph* ChainEnd(TParagraph* p) {
  while (p->NextPar() != nullptr) p = p->NextPar();
  return p;
}

}  // namespace

// ================================================================ reading

TParagraph* TParagraph::Next() const {
  // Document order: a paragraph comes before its children, and they come before its next sibling.
  // With A holding A1 and A2 and followed by B, the walk runs A, A1, A2, B; from A2 the loop
  // climbs to A to find B.
  if (FChildPar != nullptr) return FChildPar;
  for (const TParagraph* p = this; p != nullptr; p = p->FParentPar) {
    if (p->FNextPar != nullptr) return p->FNextPar;
  }
  return nullptr;
}

// Same order as Next, but the climb stops at root, so the walk ends after root's last descendant
// and does not run on into root's siblings. Called on a root without children it returns null at
// once.
TParagraph* TParagraph::NextWithin(const TParagraph* root) const {
  if (FChildPar != nullptr) return FChildPar;
  for (const TParagraph* p = this; p != nullptr && p != root; p = p->FParentPar) {
    if (p->FNextPar != nullptr) return p->FNextPar;
  }
  return nullptr;
}

// Reverse of Next: the paragraph before this one is the deepest last descendant of the previous
// sibling, or the parent when this is the first child.
TParagraph* TParagraph::prev() const {
  const TZqRTFDataBlock* block = RTFDataBlock();
  if (block != nullptr && block->_FFirstPar() == this) {
    ZQ_ASSERT(FPrevPar == nullptr, "First paragraph cannot have \"PrevPar\"");
    ZQ_ASSERT(FParentPar == nullptr, "First paragraph cannot have \"ParentPar\"");
  }
  if (FPrevPar != nullptr) return FPrevPar->LastInnerChild();
  return FParentPar;
}

namespace {

TParagraph* FirstParOfLaterBlock(const TZqRTFDataBlock* block) {
  if (block == nullptr || block->RTFData() == nullptr) return nullptr;
  const TZqRTFDataCollectionBase* data = block->RTFData();
  const int32_t index = data->IndexOfBlock(block);
  // A block that its collection does not list has no later blocks to search.
  if (index < 0) return nullptr;
  // Blocks without paragraphs are skipped, so the result is null only when no later block holds
  // any.
  for (int32_t i = index + 1; i < data->Count(); ++i) {
    if (TParagraph* first = data->GetItem(i)->_FFirstPar()) return first;
  }
  return nullptr;
}

}  // namespace

TParagraph* TParagraph::globalnext() const {
  if (TParagraph* next = Next()) return next;
  return FirstParOfLaterBlock(RTFDataBlock());
}

// Stays on the sibling level: without a next sibling it goes straight to the later blocks and does
// not climb to the parents as globalnext does.
TParagraph* TParagraph::globalNextPar() const {
  if (FNextPar != nullptr) return FNextPar;
  return FirstParOfLaterBlock(RTFDataBlock());
}

TParagraph* TParagraph::nextpardown() const {
  if (FChildPar != nullptr) return FChildPar;
  // The flag is taken from the starting paragraph and holds for the whole climb.
  const bool fromCell = prop.Contains(paprIsTable);
  const TParagraph* p = this;
  while (p != nullptr) {
    // Starting in a cell, the siblings of standard paragraphs are passed over, as they would be
    // neighbouring cells or text of the same cell. From a cell the climb goes to its row and on to
    // the next row; if the parent is itself a cell, that cell is skipped too and the climb resumes
    // at its parent.
    if (fromCell && p->FParagraphType == zqIsSTDPar) {
      const TParagraph* parent = p->FParentPar;
      p = parent != nullptr && parent->prop.Contains(paprIsTable) ? parent->FParentPar : parent;
      continue;
    }
    if (p->FNextPar != nullptr) return p->FNextPar;
    p = p->FParentPar;
  }
  return nullptr;
}

// A cell's text starts in the cell paragraph and goes on in its children, so the logical successor
// of a cell is its first child and not the neighbouring cell.
TParagraph* TParagraph::LogNextPar() const {
  return prop.Contains(paprIsTable) ? FChildPar : FNextPar;
}

TParagraph* TParagraph::LogPrevPar() const {
  if (prop.Contains(paprIsTable)) return nullptr;
  if (FPrevPar != nullptr) return FPrevPar;
  // The first child of a cell continues the cell's own text, which makes the cell its logical
  // predecessor. This mirrors LogNextPar.
  if (FParentPar != nullptr && FParentPar->prop.Contains(paprIsTable)) return FParentPar;
  return nullptr;
}

TParagraph* TParagraph::FirstLevelPar() const {
  const TParagraph* p = this;
  while (p->FParentPar != nullptr) p = p->FParentPar;
  return const_cast<TParagraph*>(p);
}

TParagraph* TParagraph::FirstSibling() const {
  const TParagraph* p = this;
  while (p->FPrevPar != nullptr) p = p->FPrevPar;
  return const_cast<TParagraph*>(p);
}

namespace {
// Counts the links followed by LastSibling and NthInChain, separately for each thread. It only
// grows here, so a caller measures a piece of work by the difference of two readings.
thread_local int64_t gChainSteps = 0;
}  // namespace

int64_t TParagraph::ChainSteps() { return gChainSteps; }

TParagraph* TParagraph::LastSibling() const {
  const TParagraph* p = this;
  int64_t steps = 0;
  while (p->FNextPar != nullptr) {
    p = p->FNextPar;
    ++steps;
  }
  gChainSteps += steps;
  return const_cast<TParagraph*>(p);
}

// Walks the whole child list, because a paragraph keeps a link to its first child only.
TParagraph* TParagraph::LastChild() const {
  return FChildPar != nullptr ? FChildPar->LastSibling() : nullptr;
}

int32_t TParagraph::ChildrenCount() const {
  int32_t n = 0;
  for (const TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) ++n;
  return n;
}

// Follows last children down to the end of the subtree; a paragraph without children returns
// itself.
TParagraph* TParagraph::LastInnerChild() const {
  const TParagraph* p = this;
  while (p->FChildPar != nullptr) p = p->LastChild();
  return const_cast<TParagraph*>(p);
}

// The index counts from 0 at first; a negative index or one past the end gives null.
TParagraph* TParagraph::NthInChain(TParagraph* first, int32_t index) {
  if (index < 0) return nullptr;
  const int32_t wanted = index;
  while (first != nullptr && index-- > 0) first = first->FNextPar;
  // The index ends at -1 when the position was reached, hence the clamp: for index 2 in a long
  // chain this adds 2 - 0 = 2. If the chain ends early the rest stays in index: index 3 in a chain
  // of one stops at 2 and adds 1.
  gChainSteps += wanted - std::max(index, 0);
  return first;
}

TParagraph* TParagraph::GetChildren(int32_t Index) const { return NthInChain(FChildPar, Index); }

TParagraph* TParagraph::GetSibling(int32_t Index) const {
  // The index counts from the start of the sibling list, not from this paragraph.
  return NthInChain(FirstSibling(), Index);
}

int32_t TParagraph::SiblingCount() const {
  int32_t n = 0;
  for (const TParagraph* s = FirstSibling(); s != nullptr; s = s->FNextPar) ++n;
  return n;
}

int32_t TParagraph::SiblingNr() const {
  int32_t n = 0;
  for (const TParagraph* s = FPrevPar; s != nullptr; s = s->FPrevPar) ++n;
  return n;
}

TParagraph* TParagraph::GetTables(int32_t Index) const {
  if (Index < 0) return nullptr;
  for (TParagraph* s = FirstSibling(); s != nullptr; s = s->FNextPar) {
    // The index drops only on tables, since && skips the decrement for other kinds. In the list
    // text, table, table, index 1 gives the third paragraph.
    if (s->FParagraphType == zqIsTable && Index-- == 0) return s;
  }
  return nullptr;
}

int32_t TParagraph::TableCount() const {
  int32_t n = 0;
  for (const TParagraph* s = FirstSibling(); s != nullptr; s = s->FNextPar) {
    if (s->FParagraphType == zqIsTable) ++n;
  }
  return n;
}

int32_t TParagraph::depth() const {
  int32_t n = 0;
  for (const TParagraph* p = FParentPar; p != nullptr; p = p->FParentPar) ++n;
  return n;
}

// Counts the tables around this paragraph; a table does not count itself.
int32_t TParagraph::TableDepth() const {
  int32_t n = 0;
  for (const TParagraph* p = FParentPar; p != nullptr; p = p->FParentPar) {
    if (p->FParagraphType == zqIsTable) ++n;
  }
  return n;
}

// Looks at all ancestors, not just the direct parent. A paragraph is not its own parent, so
// Contains is false for the paragraph itself.
bool TParagraph::HasParent(const TParagraph* aParentPar) const {
  if (aParentPar == nullptr) return false;
  for (const TParagraph* p = FParentPar; p != nullptr; p = p->FParentPar) {
    if (p == aParentPar) return true;
  }
  return false;
}

bool TParagraph::Contains(const TParagraph* Par) const {
  return Par != nullptr && Par->HasParent(this);
}

// The position in document order, found by walking the block from its start. 0 stands for the
// first paragraph, but also for one without a block or not reached from the block's first
// paragraph.
int32_t TParagraph::ParNr() const {
  const TZqRTFDataBlock* block = RTFDataBlock();
  if (block == nullptr) return 0;
  int32_t n = 0;
  for (const TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next(), ++n) {
    if (p == this) return n;
  }
  return 0;
}

bool TParagraph::IsFirstPar() {
  const TZqRTFDataBlock* block = RTFDataBlock();
  if (block == nullptr) return false;
  const TParagraph* first = block->_FFirstPar();
  if (first == this) return true;
  return first != nullptr && first->FParagraphType == zqIsTable && first->ColFirst() == this;
}

// Only followers on this level and above matter; children of this paragraph do not make the answer
// false.
bool TParagraph::IsLastPar() const {
  for (const TParagraph* p = this; p != nullptr; p = p->FParentPar) {
    if (p->FNextPar != nullptr) return false;
  }
  return true;
}

bool TParagraph::IsFirstTextPar() {
  // Any paragraph at the head of a top-level list qualifies; the rest of the method accepts just
  // the first cell of row 0 in a table that opens the block.
  if (FParentPar == nullptr && FPrevPar == nullptr) return true;
  if (!prop.Contains(paprIsTable) || FPrevPar != nullptr) return false;
  const TParagraph* row = FParentPar;
  if (row == nullptr || row->FParagraphType != zqIsTableRow || row->rownr() != 0) return false;
  const TZqRTFDataBlock* block = RTFDataBlock();
  return block != nullptr && row->FParentPar != nullptr && row->FParentPar == block->_FFirstPar();
}

bool TParagraph::IsLastTextPar() const {
  // The first half accepts the last top-level paragraph even when it has children; a nested
  // paragraph must have nothing after it in document order, its own children included.
  return (FParentPar == nullptr && FNextPar == nullptr) || Next() == nullptr;
}

// The search starts with the paragraph itself, so a text box paragraph returns itself.
TParagraph* TParagraph::ParentSubPar() const {
  for (const TParagraph* p = this; p != nullptr; p = p->FParentPar) {
    if (p->FParagraphType == zqIsTextBoxPar) return const_cast<TParagraph*>(p);
  }
  return nullptr;
}

int32_t TParagraph::GetCharCount(bool aThisPar, bool bChildrenPar) const {
  int32_t n = aThisPar ? CharCount : 0;
  if (bChildrenPar) {
    // NextWithin keeps the count inside this subtree; Next would run on through the rest of the
    // block.
    for (const TParagraph* p = FChildPar; p != nullptr; p = p->NextWithin(this)) n += p->CharCount;
  }
  return n;
}

int32_t TParagraph::GetLineCount(bool aThisPar, bool bChildrenPar) const {
  int32_t n = aThisPar ? static_cast<int32_t>(Lines.size()) : 0;
  if (bChildrenPar) {
    for (const TParagraph* p = FChildPar; p != nullptr; p = p->NextWithin(this)) {
      n += static_cast<int32_t>(p->Lines.size());
    }
  }
  return n;
}

UnicodeString TParagraph::GetDebugTreeString() {
  UnicodeString result;
  for (TParagraph* p = this; p != nullptr; p = p->FParentPar) {
    const AnsiString text = p->ANSIText();
    UnicodeString line = p->AClass() + u" \"";
    // The cast to uint8_t keeps bytes from 0x80 up as they are: where char is signed, 0xE9 would
    // otherwise widen to 0xFFE9.
    for (char c : text) line.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
    line += u"\"\r\n";
    // The climb goes outwards and each line is put in front, so the outermost ancestor ends up on
    // top.
    result = line + result;
  }
  return result;
}

TParagraph* TParagraph::ChildParagraph() {
  return FChildPar != nullptr ? FChildPar : AppendChild(nullptr);
}

bool TParagraph::LocateNextChar(TParagraph*& Par, int32_t& posinpar) {
  // The position is forced into 0 to CharCount - 1. The outer max must come last: in an empty
  // paragraph the min gives -1, which becomes 0.
  posinpar = std::max(0, std::min(posinpar, CharCount - 1));
  Par = this;
  if (posinpar + 1 < CharCount) {
    ++posinpar;
    return true;
  }
  // With 5 characters and position 4 there is nothing left here, so the first character of the
  // next paragraph that has text is taken. If none follows in the block, the result is false and
  // Par and posinpar hold this paragraph and the clamped position.
  for (TParagraph* p = Next(); p != nullptr; p = p->Next()) {
    if (p->CharCount > 0) {
      Par = p;
      posinpar = 0;
      return true;
    }
  }
  return false;
}

bool TParagraph::LocatePrevChar(TParagraph*& Par, int32_t& posinpar) {
  posinpar = std::max(0, std::min(posinpar, CharCount - 1));
  Par = this;
  if (posinpar > 0) {
    --posinpar;
    return true;
  }
  // Empty paragraphs are stepped over, and the position lands on the last character of the one
  // found.
  for (TParagraph* p = prev(); p != nullptr; p = p->prev()) {
    if (p->CharCount > 0) {
      Par = p;
      posinpar = p->CharCount - 1;
      return true;
    }
  }
  return false;
}

// ================================================================ linking

void TParagraph::BindTree(TZqRTFDataBlock* block) {
  // Text that joins a note, a header or footer or a text box leaves its
  // sections behind, however it came (pasted, dropped or read in).
  if (block != nullptr && !block->HoldsSections()) LeaveSections();
  // Most paragraphs stand alone: no list to keep for them.
  if (FChildPar == nullptr && FTemplatePar == nullptr) {
    SetRTFDataBlock(block);
    return;
  }
  // The paragraph, its descendants and its template chains.
  std::vector<TParagraph*> pending{this};
  // An explicit stack replaces recursion. Siblings of the starting paragraph are left out;
  // AdoptChain calls this for each member of a chain.
  while (!pending.empty()) {
    TParagraph* p = pending.back();
    pending.pop_back();
    p->SetRTFDataBlock(block);
    for (TParagraph* c = p->FChildPar; c != nullptr; c = c->FNextPar) pending.push_back(c);
    for (TParagraph* c = p->FTemplatePar; c != nullptr; c = c->FNextPar) pending.push_back(c);
  }
}

void TParagraph::SetRTFData(TZqRTFDataBlock* NewRTFData, TZqRTFProps* NewRTFProps) {
  ZQ_ASSERT(NewRTFProps == RTFProps(), "Cannot assign new RTFData: RTFProps must be the same");
  BindTree(NewRTFData);
}

// Sets the parent and block of every member up to the end of the chain. It must run before the
// chain is spliced in, or the loop would run on into the siblings that follow the insertion point.
// The links between siblings are the caller's work.
void TParagraph::AdoptChain(TParagraph* first, TParagraph* parent) {
  for (TParagraph* s = first; s != nullptr; s = s->FNextPar) {
    s->FParentPar = parent;
    s->BindTree(RTFDataBlock());
  }
}

void TParagraph::SetNextPar(TParagraph* c) {
  if (c == nullptr) throw EZqParagraphError("Cannot assign <nil>!");
  if (c == this) throw EZqParagraphError("Circular reference!");
  if (c->RTFProps() != RTFProps()) {
    throw EZqParagraphError("The paragraphs must not use different RTFDataProps!");
  }
  if (c == FNextPar) return;
  // Decided before c is unlinked, because afterwards a moved paragraph looks the same as a free
  // one.
  const bool wholeChain = !LinkedSomewhere(c);
  // A paragraph cannot follow itself through one of its own descendants.
  if (ChainHolds(c, wholeChain, this)) throw EZqParagraphError("Circular reference!");
  // Unlinking clears c's next link, so only c and its subtree move and its old siblings stay
  // behind. The checks above come first, so a refused call changes no links.
  if (!wholeChain) c->UnlinkParagraph();
  AdoptChain(c, FParentPar);
  SpliceAfter(c, wholeChain ? ChainEnd(c) : c);
}

// Inserts first to last, already joined to each other, behind this paragraph. The parent links are
// not set here; they must be right beforehand.
void TParagraph::SpliceAfter(TParagraph* first, TParagraph* last) {
  TParagraph* oldNext = FNextPar;
  FNextPar = first;
  first->FPrevPar = this;
  last->FNextPar = oldNext;
  if (oldNext != nullptr) oldNext->FPrevPar = last;
  LinksChanged();
}

// A list head is known to its parent, as first child or first template, or to its block. Every
// removal or insertion at the front has to pass the new head on here; a null successor leaves the
// list empty. If this paragraph heads none of these lists, nothing changes.
void TParagraph::ReplaceAsListHead(TParagraph* successor) {
  if (FParentPar != nullptr) {
    if (FParentPar->FChildPar == this) FParentPar->FChildPar = successor;
    if (FParentPar->FTemplatePar == this) FParentPar->FTemplatePar = successor;
  } else if (RTFDataBlock() != nullptr && RTFDataBlock()->_FFirstPar() == this) {
    RTFDataBlock()->_SetFFirstPar(successor);
  }
}

void TParagraph::SetPrevPar(TParagraph* c) {
  if (c == nullptr || c->RTFProps() != RTFProps()) {
    throw EZqParagraphError("wrong operation for prevpar");
  }
  if (c == this || c == FPrevPar) {
    if (c == this) throw EZqParagraphError("Circular reference!");
    return;
  }
  const bool wholeChain = !LinkedSomewhere(c);
  if (ChainHolds(c, wholeChain, this)) throw EZqParagraphError("Circular reference!");
  if (!wholeChain) c->UnlinkParagraph();
  AdoptChain(c, FParentPar);
  TParagraph* last = wholeChain ? ChainEnd(c) : c;
  TParagraph* oldPrev = FPrevPar;
  c->FPrevPar = oldPrev;
  if (oldPrev != nullptr) {
    oldPrev->FNextPar = c;
  } else {
    // This paragraph was the head of its list, so c takes over that place.
    ReplaceAsListHead(c);
  }
  last->FNextPar = this;
  FPrevPar = last;
  LinksChanged();
}

// The head is passed by reference to the link of this paragraph, and that matters when c is
// already the first child: with children A and B and c = A, unlinking makes the head B, and A is
// then put in front of B. Callers pass a non-null c.
void TParagraph::InsertChainInFront(TParagraph*& head, TParagraph* c) {
  const bool wholeChain = !LinkedSomewhere(c);
  if (c == this || ChainHolds(c, wholeChain, this)) {
    throw EZqParagraphError("Circular reference!");
  }
  if (!wholeChain) c->UnlinkParagraph();
  AdoptChain(c, this);
  TParagraph* last = wholeChain ? ChainEnd(c) : c;
  last->FNextPar = head;
  if (head != nullptr) head->FPrevPar = last;
  c->FPrevPar = nullptr;
  head = c;
  LinksChanged();
}

// Does not replace the children: a paragraph is put in front of them, and only null removes and
// frees them all.
void TParagraph::SetChildPar(TParagraph* c) {
  if (c != nullptr) {
    InsertChainInFront(FChildPar, c);
    return;
  }
  if (FChildPar == nullptr) return;
  // The cursor and both ends of the selection must not stay on freed paragraphs, so each of them
  // that lies below this one moves to the end of its text.
  if (TZqRTFDataCursor* cursor = Cursor()) {
    if (Contains(cursor->active_paragraph)) {
      cursor->active_paragraph = this;
      cursor->active_posinpar = CharCount;
    }
    if (Contains(cursor->block_s_par)) {
      cursor->block_s_par = this;
      cursor->block_s_posinpar = CharCount;
    }
    if (Contains(cursor->block_e_par)) {
      cursor->block_e_par = this;
      cursor->block_e_posinpar = CharCount;
    }
  }
  TParagraph* children = FChildPar;
  FChildPar = nullptr;
  // The chain keeps its parent link while the holders are told, so that
  // markers inside it find the paragraph that follows.
  ZqParagraphsGoing(children, true);
  FreePreparedChain(children);
}

void TParagraph::SetTemplatePar(TParagraph* c) {
  if (c != nullptr) {
    InsertChainInFront(FTemplatePar, c);
    return;
  }
  TParagraph* templates = FTemplatePar;
  FTemplatePar = nullptr;
  FreeChain(templates);
}

TParagraph* TParagraph::AppendChild(TParagraph* Par) { return AppendChild(Par, nullptr); }

// Without knownLast each append walks the whole child list, about half a million links for 1000
// children, so loops should pass the paragraph returned by the previous call. A stale hint falls
// back to the walk, but it is read, so it must point to a paragraph that still exists.
TParagraph* TParagraph::AppendChild(TParagraph* Par, const TParagraph* knownLast) {
  if (Par == nullptr) {
    Par = new TParagraph(RTFProps(), RTFDataBlock());  // owned by this paragraph below
  } else {
    if (Par == this) throw EZqParagraphError("Circular reference!");
    if (Par->RTFProps() != RTFProps()) {
      throw EZqParagraphError("The paragraphs must not use different RTFDataProps!");
    }
  }
  const bool wholeChain = !LinkedSomewhere(Par);
  if (ChainHolds(Par, wholeChain, this)) throw EZqParagraphError("Circular reference!");
  if (!wholeChain) Par->UnlinkParagraph();
  AdoptChain(Par, this);
  // The paragraph just adopted ends the chain now; the one before it is
  // the known last child only while that has no successor but it.
  TParagraph* last = knownLast != nullptr && knownLast != Par && knownLast->FParentPar == this &&
                             knownLast->FNextPar == nullptr
                         ? const_cast<TParagraph*>(knownLast)
                         : LastChild();
  if (last == nullptr) {
    FChildPar = Par;
    Par->FPrevPar = nullptr;
  } else {
    last->FNextPar = Par;
    Par->FPrevPar = last;
  }
  LinksChanged();
  return Par;
}

// Takes Par with all its following siblings. It neither unlinks them from another list nor binds
// them to a block, so the caller hands over a free chain that already belongs to this block.
void TParagraph::PrependChildren(TParagraph* Par) {
  if (Par == nullptr) return;
  if (ChainHolds(Par, true, this)) throw EZqParagraphError("Circular reference!");
  TParagraph* last = Par;
  for (TParagraph* s = Par; s != nullptr; s = s->FNextPar) {
    s->FParentPar = this;
    last = s;
  }
  last->FNextPar = FChildPar;
  if (FChildPar != nullptr) FChildPar->FPrevPar = last;
  Par->FPrevPar = nullptr;
  FChildPar = Par;
  LinksChanged();
}

TParagraph* TParagraph::AsChildOfPreviousPar() {
  // Kept before the unlinking, which clears FPrevPar. The result is the new parent, or this
  // paragraph if it had no predecessor.
  TParagraph* previous = FPrevPar;
  if (previous == nullptr) return this;
  UnlinkParagraph();
  previous->AppendChild(this);
  return previous;
}

// Takes out this paragraph with its subtree and closes the gap among its siblings. Its children
// stay attached, and the caller has to link or free it.
TParagraph* TParagraph::UnlinkParagraph() {
  TZqRTFDataBlock* block = RTFDataBlock();
  TZqRTFDataCollectionBase* data = block != nullptr ? block->RTFData() : nullptr;
  TZqRTFDataCursor* cursor = data != nullptr ? data->Cursor() : nullptr;
  if (cursor != nullptr && !cursor->Locked() && prop.Contains(paprHasDroppedMarker)) {
    // The markers go to the paragraph after the whole subtree, which can be found only while the
    // links still stand.
    cursor->MoveMarkers(this, LastInnerChild()->Next(), 0);
  }
  LinksChanged();
  if (data != nullptr && (data->WatchForPar == this || Contains(data->WatchForPar))) {
    data->WatchForPar = nullptr;
  }
  // Recorded while the paragraph still has its old neighbours and parent.
  if (UndoActive()) RecordUndo(zquInsertPar, zqutInput);
  if (cursor != nullptr) {
    if (cursor->active_paragraph == this) cursor->active_paragraph = nullptr;
    if (cursor->block_s_par == this) cursor->block_s_par = nullptr;
    if (cursor->block_e_par == this) cursor->block_e_par = nullptr;
  }
  if (FPrevPar != nullptr) {
    FPrevPar->FNextPar = FNextPar;
  } else {
    ReplaceAsListHead(FNextPar);
  }
  if (FNextPar != nullptr) {
    FNextPar->FPrevPar = FPrevPar;
    FNextPar->FParentPar = FParentPar;
  }
  // With these three cleared, and the block's head passed on above, LinkedSomewhere takes the
  // paragraph for a free one.
  FNextPar = nullptr;
  FPrevPar = nullptr;
  FParentPar = nullptr;
  return this;
}

TParagraph* TParagraph::UnlinkParagraphListGetNextPar() {
  // The chain keeps its inner links, so the returned paragraph still follows this one.
  TParagraph* next = FNextPar;
  UnlinkParagraphList();
  return next;
}

// Cuts off this paragraph together with all its following siblings, where UnlinkParagraph takes
// just one. Cursor and undo are not touched.
void TParagraph::UnlinkParagraphList() {
  LinksChanged();
  if (FPrevPar != nullptr) {
    FPrevPar->FNextPar = nullptr;
  } else {
    // Must come before the parent links are cleared, since the old head is found through the
    // parent.
    ReplaceAsListHead(nullptr);
  }
  FPrevPar = nullptr;
  for (TParagraph* s = this; s != nullptr; s = s->FNextPar) s->FParentPar = nullptr;
}

TParagraph* TParagraph::SplitParListBefore() {
  TParagraph* start = this;
  for (TParagraph* p = this; p != nullptr; p = p->FParentPar) {
    // Inside a table the cut is made before the nearest row, so a row is not torn apart.
    if (p->FParagraphType == zqIsTableRow) {
      start = p;
      break;
    }
  }
  if (start->FParentPar == nullptr) return start;
  TParagraph* outermost = nullptr;
  TParagraph* innermost = nullptr;
  TParagraph* top = nullptr;
  // Copies the ancestors from the inside out, each new copy taking the one before as its child.
  // Called in row R2 of a top-level table T with rows R1 to R3, this leaves T with R1 and returns
  // a copy of T, placed behind it, with R2 and R3.
  for (TParagraph* ancestor = start->FParentPar; ancestor != nullptr;
       ancestor = ancestor->FParentPar) {
    auto* copy = new TParagraph(RTFProps(), RTFDataBlock());  // owned by the chain below
    copy->FParagraphType = ancestor->FParagraphType;
    copy->ACopy(ancestor, 1, 255);
    copy->prop = ancestor->prop;
    if (outermost == nullptr) {
      innermost = copy;
    } else {
      copy->FChildPar = outermost;
      outermost->FParentPar = copy;
    }
    outermost = copy;
    top = ancestor;
  }
  // Only now, because this clears the parent link that the loop above starts from.
  start->UnlinkParagraphList();
  AdoptChain(start, innermost);
  innermost->FChildPar = start;
  // The copy's own nesting is complete; link it behind the top ancestor.
  top->SpliceAfter(outermost, outermost);
  return outermost;
}

void TParagraph::AppendTree(TParagraph*& SourceParagraphs) {
  TParagraph* chain = SourceParagraphs;
  if (chain == nullptr) return;
  if (ChainHolds(chain, true, this)) throw EZqParagraphError("Circular reference!");
  // From a linked list, the chain's first paragraph and all that follow it are taken, not just the
  // one.
  if (LinkedSomewhere(chain)) chain->UnlinkParagraphList();
  // The chain changes hands here. The check that can throw comes first, so after an exception the
  // caller still holds it.
  SourceParagraphs = nullptr;
  if (prop.Contains(paprIsTable)) {
    TParagraph* first = FChildPar;
    // In a cell the chain goes in front of the children; an empty first child without children of
    // its own is removed first, so that it leaves no blank paragraph after the new text.
    if (first != nullptr && first->CharCount == 0 && first->FChildPar == nullptr) {
      first->UnlinkParagraph();
      FreeChain(first);
    }
    InsertChainInFront(FChildPar, chain);
    return;
  }
  AdoptChain(chain, FParentPar);
  SpliceAfter(chain, ChainEnd(chain));
}

// Removes all following siblings with their subtrees, not just the next one.
void TParagraph::FreeNextPar() {
  TParagraph* following = FNextPar;
  if (following == nullptr) return;
  if (TZqRTFDataCursor* cursor = Cursor()) {
    for (TParagraph* p = following; p != nullptr; p = p->Next()) {
      if (cursor->active_paragraph == p) {
        cursor->active_paragraph = this;
        cursor->active_posinpar = CharCount;
        break;
      }
    }
  }
  FNextPar = nullptr;
  following->FPrevPar = nullptr;
  // The parent link stays while the holders are told, so that markers
  // leave the freed paragraphs for what follows them.
  ZqParagraphsGoing(following, true);
  FreePreparedChain(following);
}

// Hands all following siblings over to another block. They return as a free chain without parent
// or predecessor, which the caller has to link in.
TParagraph* TParagraph::DetatchNextPar(TZqRTFDataBlock* NewRTFData) {
  TParagraph* following = FNextPar;
  if (following == nullptr) return nullptr;
  LinksChanged();
  FNextPar = nullptr;
  following->FPrevPar = nullptr;
  for (TParagraph* s = following; s != nullptr; s = s->FNextPar) {
    s->FParentPar = nullptr;
    s->BindTree(NewRTFData);
  }
  return following;
}

void TParagraph::SwapWithNextPar() {
  TParagraph* b = FNextPar;
  if (b == nullptr) return;
  // a = this; the order prev-a-b-next becomes prev-b-a-next.
  TParagraph* previous = FPrevPar;
  TParagraph* after = b->FNextPar;
  if (previous != nullptr) {
    previous->FNextPar = b;
  } else {
    // Both paragraphs share one parent, so only the head of the list changes and no parent links
    // do.
    ReplaceAsListHead(b);
  }
  b->FPrevPar = previous;
  b->FNextPar = this;
  FPrevPar = b;
  FNextPar = after;
  if (after != nullptr) after->FPrevPar = this;
  LinksChanged();
}

void TParagraph::SwapWithPrevPar() {
  if (FPrevPar != nullptr) FPrevPar->SwapWithNextPar();
}

TParagraph* TParagraph::NewParagraphLike(bool DontCopyStyle, const TParagraph* styleSource) {
  auto* par = new TParagraph(RTFProps(), RTFDataBlock());  // linked by the caller
  if (!DontCopyStyle && styleSource != nullptr) par->Assign(styleSource, false);
  return par;
}

TParagraph* TParagraph::AppendNewPar(bool DontCopyStyle) {
  if (prop.Contains(paprIsTable) && FParentPar != nullptr &&
      FParentPar->FParagraphType == zqIsTableRow) {
    // In a cell a new sibling would be another cell, so the new paragraph becomes the cell's last
    // child, styled after the last child so far or the cell itself.
    const TParagraph* source = LastChild() != nullptr ? LastChild() : this;
    return AppendChild(NewParagraphLike(DontCopyStyle, source));
  }
  TParagraph* par = NewParagraphLike(DontCopyStyle, this);
  SetNextPar(par);
  return par;
}

TParagraph* TParagraph::PrependNewPar(bool DontCopyStyle) {
  TParagraph* par = NewParagraphLike(DontCopyStyle, this);
  if (prop.Contains(paprIsTable) && FParentPar != nullptr &&
      FParentPar->FParagraphType == zqIsTableRow) {
    // Placed before a cell, the new paragraph is a cell of the row itself. It gets the table flag
    // and this cell's border flags even when the style is not copied.
    par->prop.Include(paprIsTable);
    int32_t flags;
    if (AGet(ZqAT_BorderFlags, flags)) par->ASet(ZqAT_BorderFlags, flags);
  }
  SetPrevPar(par);
  return par;
}
