// Everything that keeps a pointer into a document's paragraphs, text
// objects or blocks (the cursor, the blocks' caches, the document's own
// lists, laid-out pages, engines, painters) registers with the document's
// holder list. The model announces each paragraph subtree, text object and
// block through one "going away" call per kind before it is freed or
// leaves the document for good; each holder then drops or moves its
// references, so none is ever left pointing at freed memory.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class TParagraph;
class TZqRTFDataBlock;
class TZqTextObj;
class TZqTextStyle;

// The paragraphs that go: a paragraph with its descendants and template
// chains, or a whole sibling chain from a paragraph on. Built while the
// tree is still linked, so the paragraph that follows them is known.
class TZqGoingParagraphs {
public:
  TZqGoingParagraphs(TParagraph* first, bool wholeChain);
  TParagraph* First() const { return FFirst; }
  bool WholeChain() const { return FWholeChain; }
  // The block the paragraphs belong to (nil: none).
  TZqRTFDataBlock* Block() const { return FBlock; }
  // The paragraph after all of them in tree order (nil at the block end);
  // references that move on land there.
  TParagraph* Following() const { return FFollowing; }
  // Whether par is one of them; nil never is.
  bool Holds(const TParagraph* par) const;
  // The same for an attribute store that may be one of the paragraphs.
  bool HoldsStyle(const TZqTextStyle* style) const;

private:
  void Collect() const;

  TParagraph* FFirst;
  bool FWholeChain;
  bool FSingle;  // one paragraph without children or templates
  TZqRTFDataBlock* FBlock;
  TParagraph* FFollowing;
  mutable bool FCollected = false;
  // The paragraphs, and their attribute stores where those differ.
  mutable std::unordered_set<const void*> FMembers;
};

// One holder. The calls come before the target is freed, while it is still
// intact; a holder must not free or relink anything from them.
class IZqReferenceHolder {
public:
  virtual void ParagraphsGoing(const TZqGoingParagraphs& going) { (void)going; }
  virtual void TextObjectGoing(const TZqTextObj* obj) { (void)obj; }
  virtual void BlockGoing(const TZqRTFDataBlock* block) { (void)block; }

protected:
  ~IZqReferenceHolder() = default;
};

// The holders of one document, called in registration order. A holder may
// leave (or others may) while it is called; one that left is not called
// afterwards, one added meanwhile is.
class TZqReferenceHolders {
public:
  TZqReferenceHolders() = default;
  TZqReferenceHolders(const TZqReferenceHolders&) = delete;
  TZqReferenceHolders& operator=(const TZqReferenceHolders&) = delete;

  void Add(IZqReferenceHolder* holder);
  void Remove(const IZqReferenceHolder* holder);
  bool Contains(const IZqReferenceHolder* holder) const;
  int32_t Count() const;

  void ParagraphsGoing(const TZqGoingParagraphs& going);
  void TextObjectGoing(const TZqTextObj* obj);
  void BlockGoing(const TZqRTFDataBlock* block);

private:
  template <typename F>
  void Each(const F& call);

  std::vector<IZqReferenceHolder*> FHolders;  // nil: left during a call
  int32_t FCalling = 0;
};

// The entry points the model calls. Paragraphs: first alone (with its
// subtree) or with all its following siblings; a block without document
// still drops its own caches. Text objects: before one leaves its
// paragraph. Blocks: before one is freed.
void ZqParagraphsGoing(TParagraph* first, bool wholeChain);
void ZqTextObjectGoing(const TZqTextObj* obj);
void ZqBlockGoing(const TZqRTFDataBlock* block);
