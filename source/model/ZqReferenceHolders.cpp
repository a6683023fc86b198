/*
 * Announces paragraphs, text objects and blocks that are about to go, so that whoever points at
 * them can let go in time. An entry function finds the document of the target and passes the call
 * to its registry, which calls the registered holders one after another. For paragraphs it first
 * builds a description of the going set on the stack, which holders query during the call. The
 * target must still be linked into its tree at that time, because document, following paragraph
 * and members are found through its links.
 */
#include "source/model/ZqReferenceHolders.h"

#include <algorithm>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"

// ===================================================== going paragraphs

TZqGoingParagraphs::TZqGoingParagraphs(TParagraph* first, bool wholeChain)
    : FFirst(first),
      FWholeChain(wholeChain),
      FSingle(first != nullptr && first->ChildPar() == nullptr && first->TemplatePar() == nullptr &&
              (!wholeChain || first->NextPar() == nullptr)),
      FBlock(first != nullptr ? first->RTFDataBlock() : nullptr),
      FFollowing(nullptr) {
  if (first == nullptr) return;
  TParagraph* last = first;
  if (wholeChain) {
    while (last->NextPar() != nullptr) last = last->NextPar();
  }
  // Next() of the deepest last descendant climbs out of the going ones:
  // their parent links still stand.
  TParagraph* following = last->LastInnerChild()->Next();
  // Holds can be asked this early because the members it reads are initialised before the
  // constructor body. A following paragraph that is itself going is no place to land, so
  // FFollowing then stays null.
  if (following != nullptr && !Holds(following)) FFollowing = following;
}

bool TZqGoingParagraphs::Holds(const TParagraph* par) const {
  if (par == nullptr || FFirst == nullptr) return false;
  if (par == FFirst) return true;
  if (FSingle) return false;
  if (!FCollected) Collect();
  return FMembers.contains(par);
}

bool TZqGoingParagraphs::HoldsStyle(const TZqTextStyle* style) const {
  if (style == nullptr || FFirst == nullptr) return false;
  // The cast can change the address, so the paragraph is compared as a style here, and Collect
  // stores both addresses in the set.
  if (style == static_cast<const TZqTextStyle*>(FFirst)) return true;
  if (FSingle) return false;
  if (!FCollected) Collect();
  return FMembers.contains(style);
}

// Runs at the first question that the quick tests cannot answer, so that question must come while
// the tree is linked. Chain heads wait on an explicit stack, so deep nesting costs no recursion.
void TZqGoingParagraphs::Collect() const {
  FCollected = true;
  std::vector<const TParagraph*> chains;
  auto enter = [&](const TParagraph* p) {
    FMembers.insert(p);
    FMembers.insert(static_cast<const TZqTextStyle*>(p));
    if (p->ChildPar() != nullptr) chains.push_back(p->ChildPar());
    if (p->TemplatePar() != nullptr) chains.push_back(p->TemplatePar());
  };
  if (FWholeChain) {
    chains.push_back(FFirst);
  } else {
    enter(FFirst);
  }
  while (!chains.empty()) {
    const TParagraph* p = chains.back();
    chains.pop_back();
    for (; p != nullptr; p = p->NextPar()) enter(p);
  }
}

// ============================================================= registry

void TZqReferenceHolders::Add(IZqReferenceHolder* holder) {
  // A holder registered twice would get each call twice, so a repeated Add is ignored.
  if (holder == nullptr || Contains(holder)) return;
  FHolders.push_back(holder);
}

void TZqReferenceHolders::Remove(const IZqReferenceHolder* holder) {
  auto it = std::find(FHolders.begin(), FHolders.end(), holder);
  if (it == FHolders.end()) return;
  // Erasing during a call would shift the later holders down by one and the running loop would
  // miss the next one, so the slot is emptied instead.
  if (FCalling > 0) {
    *it = nullptr;  // compacted once the outermost call is over
  } else {
    FHolders.erase(it);
  }
}

bool TZqReferenceHolders::Contains(const IZqReferenceHolder* holder) const {
  // Emptied slots are null, so a search for null could find one; the first test rules that out.
  return holder != nullptr && std::find(FHolders.begin(), FHolders.end(), holder) != FHolders.end();
}

int32_t TZqReferenceHolders::Count() const {
  return static_cast<int32_t>(
      std::count_if(FHolders.begin(), FHolders.end(), [](auto* h) { return h != nullptr; }));
}

template <typename F>
void TZqReferenceHolders::Each(const F& call) {
  // Counts nested calls, since a holder may set off another announcement. Emptied slots go when
  // the count is back at 0, so the indices of the outer loops stay valid.
  ++FCalling;
  try {
    // By index: holders added meanwhile are appended and called too.
    for (size_t i = 0; i < FHolders.size(); ++i) {
      if (IZqReferenceHolder* holder = FHolders[i]) call(*holder);
    }
  } catch (...) {
    if (--FCalling == 0) std::erase(FHolders, nullptr);
    throw;
  }
  if (--FCalling == 0) std::erase(FHolders, nullptr);
}

void TZqReferenceHolders::ParagraphsGoing(const TZqGoingParagraphs& going) {
  Each([&](IZqReferenceHolder& h) { h.ParagraphsGoing(going); });
}

void TZqReferenceHolders::TextObjectGoing(const TZqTextObj* obj) {
  Each([&](IZqReferenceHolder& h) { h.TextObjectGoing(obj); });
}

void TZqReferenceHolders::BlockGoing(const TZqRTFDataBlock* block) {
  Each([&](IZqReferenceHolder& h) { h.BlockGoing(block); });
}

// ========================================================= entry points

void ZqParagraphsGoing(TParagraph* first, bool wholeChain) {
  if (first == nullptr) return;
  TZqRTFDataBlock* block = first->RTFDataBlock();
  if (block == nullptr) return;
  const TZqGoingParagraphs going(first, wholeChain);
  if (TZqRTFDataCollectionBase* data = block->RTFData()) {
    data->ReferenceHolders().ParagraphsGoing(going);
  } else {
    // A block outside any document has no registry, only its own caches.
    static_cast<IZqReferenceHolder*>(block)->ParagraphsGoing(going);
  }
}

void ZqTextObjectGoing(const TZqTextObj* obj) {
  if (obj == nullptr || obj->ParentPar() == nullptr) return;
  if (TZqRTFDataCollectionBase* data = obj->ParentPar()->RTFDataCollection()) {
    data->ReferenceHolders().TextObjectGoing(obj);
  }
}

void ZqBlockGoing(const TZqRTFDataBlock* block) {
  if (block == nullptr || block->RTFData() == nullptr) return;
  block->RTFData()->ReferenceHolders().BlockGoing(block);
}
