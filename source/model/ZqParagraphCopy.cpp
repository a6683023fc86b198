// Splitting a paragraph in two and copying paragraphs, paragraph lists and
// whole subtrees (also into other documents).
#include <algorithm>
#include <vector>

#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqDropCap.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"

namespace {

// Above this many characters a split copies the arrays in one go.
constexpr int32_t kBulkSplitThreshold = 499;

// Borders and shading are cleared as numeric ranges, so an attribute whose code lies between the
// two ends goes with them.
constexpr int32_t kBorderFirst = ZqAT_BorderTypeL;   // 60
constexpr int32_t kBorderLast = ZqAT_BorderFlags;    // 90
constexpr int32_t kShadingFirst = ZqAT_BGColor;      // 50
constexpr int32_t kShadingLast = ZqAT_BGBitMapMode;  // 55

// For these kinds a split copies attribute codes up to ZqLastCharCode and skips the border rules
// that ordinary paragraphs follow.
bool IsReportKind(TZqParagraphType type) {
  return type == zqIsReportGroup || type == zqIsReportHeaderBand || type == zqIsReportDataBand ||
         type == zqIsReportFooterBand;
}

// Brackets a change that may touch a text box and keeps the block from
// recording undo; both end on every exit.
class TSplitBracket {
public:
  TSplitBracket(TZqRTFDataBlock* block, TParagraph* par) : FBlock(block), FPar(par) {
    if (FBlock == nullptr) return;
    FBlock->BeginTextBoxChange(FPar);
    // The undo state must be read before the next line overwrites it; the destructor puts this
    // value back, so a block that was already muted stays muted.
    FUndoWas = FBlock->ActivateUNDO();
    FBlock->SetActivateUNDO(false);
  }
  ~TSplitBracket() {
    if (FBlock == nullptr) return;
    FBlock->SetActivateUNDO(FUndoWas);
    FBlock->EndTextBoxChange(FPar);
  }
  TSplitBracket(const TSplitBracket&) = delete;
  TSplitBracket& operator=(const TSplitBracket&) = delete;
  // While the bracket lives the block itself reports undo as off, so SplitAt has to ask here
  // whether recording was wanted. Without a block the answer is false.
  bool UndoWas() const { return FUndoWas; }

private:
  TZqRTFDataBlock* FBlock;
  TParagraph* FPar;
  bool FUndoWas = false;
};

}  // namespace

// ============================================================== splitting

int32_t TParagraph::StyleAfterSplitAtEnd() const {
  // Answers the style for a paragraph begun at the end of this one, with 0 meaning that
  // ApplySplitAttributes sets no style. The follow-up style named by the own style comes first,
  // then the document default.
  TZqRTFProps* props = RTFProps();
  if (props == nullptr || props->ParStyles() == nullptr) return 0;
  TZqRTFStyleCollection* styles = props->ParStyles();
  const bool noDefault = (FormatOptions() & zqNoDefaultParStyles) != 0;
  const int32_t own = BaseStyleNr();
  auto defaultStyle = [&](int32_t fallback) {
    if (noDefault) return 0;
    const int32_t id = styles->DefaultID();
    if (id <= 0) return 0;
    // The fallback counts when the default has a positive id but no element behind it; without a
    // positive id the answer is 0 and the own style is not carried on.
    return styles->GetStyle(id) != nullptr ? id : fallback;
  };
  if (own == 0) return defaultStyle(0);
  TZqRTFStyleElement* element = styles->GetStyle(own);
  if (element == nullptr) return 0;
  UnicodeString next;
  TZqTextStyle* style = element->GetTextStyle();
  if (style != nullptr && style->AGetStringProp(ZqAT_NextStyleName, next) && !next.empty()) {
    return styles->GetID(next);
  }
  return defaultStyle(own);
}

// SplitAt must call this after linking the new paragraph and before moving characters: it reads
// the neighbour of the new paragraph, and it compares posinpar with the old CharCount.
void TParagraph::ApplySplitAttributes(TParagraph& created, int32_t posinpar) {
  // With 5 characters a cut at 5 is at the end and a cut at 4 is not. An empty paragraph cut at 0
  // is at its end and at its start, so both sets of rules apply to it.
  const bool atEnd = posinpar >= CharCount;
  const uint32_t options = FormatOptions();
  const bool keepBorders = (options & zqAlwaysContinueBorderAfterCR) != 0;
  const bool keepShading = (options & zqAlwaysContinueShadingAfterCR) != 0;
  auto dropBordersAndShading = [&](TParagraph& p) {
    if (!keepBorders) p.ADelAllFromTo(kBorderFirst, kBorderLast);
    if (!keepShading) p.ADelAllFromTo(kShadingFirst, kShadingLast);
  };
  if (prop.Contains(paprIsTable)) {
    created.ACopy(this, 1, ZqAT_ParKeepN);
  } else if (IsReportKind(FParagraphType)) {
    created.ACopy(this, 1, ZqLastCharCode);
  } else {
    TZqRTFDataCollectionBase* data = RTFDataCollection();
    TZqRTFDataCursor* cursor = data != nullptr ? data->Cursor() : nullptr;
    const bool typingLocksBorders = cursor != nullptr && cursor->WritingTextAttr() != nullptr &&
                                    cursor->WritingTextAttr()->BorderLocked() > 0;
    // A cut inside the text continues the borders on both halves. A cut at the end does so if the
    // option asks for it, if the typing attributes lock borders, or if the paragraph behind has
    // equal border flags.
    bool continueBorders = keepBorders || !atEnd || typingLocksBorders;
    if (!continueBorders) {
      const TParagraph* next = created.FNextPar;
      // A missing flag counts as 0 on both sides, so two neighbours without border flags also
      // match.
      continueBorders = next != nullptr && const_cast<TParagraph*>(next)->AGetDef(
                                               ZqAT_BorderFlags, 0) == AGetDef(ZqAT_BorderFlags, 0);
    }
    if (continueBorders) {
      // The copy is taken before the bit is cleared here: with flags 0x403 the new paragraph
      // receives 0x403 and this one is left with 0x003.
      created.ACopy(this, 1, ZqAT_ParKeepN);
      int32_t flags = 0;
      // The new paragraph ends the border group now.
      if (AGet(ZqAT_BorderFlags, flags)) ASet(ZqAT_BorderFlags, flags & ~0x400);
    } else {
      created.ACopy(this, 1, ZqAT_GROUPLEVEL);
      if (atEnd && created.Next() == nullptr) dropBordersAndShading(created);
    }
    // A cut at 0 leaves an empty paragraph in front. Its attributes are removed after the copy
    // above, because the new paragraph, which takes the text, must still receive them.
    if (posinpar == 0) {
      TZqRTFDataBlock* block = RTFDataBlock();
      if (block != nullptr && block->_FFirstPar() == this) dropBordersAndShading(*this);
      ADelAllFromTo(ZqAT_ParProtected, ZqAT_ParKeepN);
    }
  }
  created.TabstopAssign(this);
  created.pagenr = pagenr;
  for (int32_t code :
       {ZqAT_USERPROPA, ZqAT_USERPROPB, ZqAT_ParID, ZqAT_ParFlags, ZqAT_ParKeep, ZqAT_ParKeepN}) {
    // Codes that are not set here are skipped, so the new paragraph does not gain an explicit 0 in
    // their place.
    int32_t value = 0;
    if (AGet(code, value)) created.ASet(code, value);
  }
  // A heading whose style names a body style as its successor is followed by body text when cut at
  // the end; cut in the middle, both halves remain headings.
  const int32_t style = atEnd ? StyleAfterSplitAtEnd() : BaseStyleNr();
  if (style != 0) created.ASetBaseStyle(style);
}

// Returns the new paragraph, which holds the characters from posinpar on and is already linked
// into the document. The order matters: save undo, link, set attributes, note markers, move
// characters, then repair drop cap and markers.
TParagraph* TParagraph::SplitAt(int32_t posinpar, bool WithUNDO) {
  // Out-of-range cuts are pulled in: with 5 characters, 12 becomes 5 and -3 becomes 0.
  posinpar = std::clamp(posinpar, 0, CharCount);
  TZqRTFDataBlock* block = RTFDataBlock();
  TZqRTFDataCollectionBase* data = RTFDataCollection();
  TSplitBracket bracket(block, this);
  // The block records nothing during the split, so the steps inside leave no undo entries of their
  // own; the two explicit saves in this method stand for the whole change.
  const bool recordUndo = data != nullptr && (bracket.UndoWas() || WithUNDO);
  if (recordUndo) data->UndoBufferSaveTo(this, zquReplaceParText, zqutInput, posinpar);

  auto* created = new TParagraph(RTFProps(), block);  // linked below
  prop.Include(paprMustInit);
  if (prop.Contains(paprRightToLeft)) created->prop.Include(paprRightToLeft);
  // The siblings of a cell are cells of the same row, so the new paragraph goes inside the cell,
  // ahead of its existing children, instead of beside it.
  if (prop.Contains(paprIsTable)) {
    InsertChainInFront(FChildPar, created);
  } else {
    SetNextPar(created);
  }
  ApplySplitAttributes(*created, posinpar);

  // Markers behind the cut go to the new paragraph; they are taken now and
  // placed once the characters have moved, so that the moves themselves
  // do not shift them.
  std::vector<std::pair<int32_t, int32_t>> movedMarkers;
  TZqRTFDataCursor* cursor = MarkerCursor();
  if (cursor != nullptr) {
    for (int32_t id = 1; id <= cursor->MarkerCount(); ++id) {
      const TZqDroppedTextMarkers* marker = cursor->Marker(id);
      // A marker exactly at the cut moves too. With a cut at 10, markers at 10 and 14 land on 0
      // and 4, while one at 9 stays.
      if (marker->ThePar == this && marker->posinpar >= posinpar) {
        movedMarkers.emplace_back(id, std::max(0, marker->posinpar - posinpar));
      }
    }
  }

  if (CharCount == 0) {
    created->FLoadedCharAttr = FLoadedCharAttr;
  } else {
    // A cut at the end has no character behind it, so the last one supplies the attribute: with 5
    // characters, a cut at 5 reads index 4 and a cut at 2 reads index 2. This must happen before
    // the text moves.
    const int32_t at = std::min(posinpar, CharCount - 1);
    created->FLoadedCharAttr = CharAttr.empty() ? 0 : CharAttr[at] & ZqCharAttrIndexMask;
  }

  // The drop cap stays with its letters: a cut before them takes it to
  // the new paragraph, a cut among them leaves the letters before the cut.
  const TZqDropCap dropCap = ZqGetDropCap(this);
  const int32_t moved = CharCount - posinpar;
  // 499 characters still go one by one; 500 take the bulk path.
  if (moved > kBulkSplitThreshold) {
    MoveTailInBulk(*created, posinpar);
  } else {
    // The loop takes the character at posinpar again and again, since the rest close up behind it,
    // and ends when CharCount has shrunk to the cut.
    created->SetCapacity(moved + 1);
    while (CharCount > posinpar) MoveChar(posinpar, created, created->CharCount);
  }
  if (dropCap.Kind != zqdcNone) {
    TZqDropCap kept = dropCap;
    // With a drop cap of 3 letters, a cut at 2 leaves 2 here and a cut at 7 leaves 3. A cut at 0
    // leaves none and hands the unchanged drop cap to the new paragraph.
    kept.Letters = posinpar == 0 ? 0 : std::min(dropCap.Letters, posinpar);
    ZqSetDropCap(this, kept);
    if (posinpar == 0) ZqSetDropCap(created, dropCap);
  }
  for (const auto& [id, pos] : movedMarkers) {
    TZqDroppedTextMarkers* marker = cursor->Marker(id);
    marker->ThePar = created;
    marker->posinpar = pos;
    created->prop.Include(paprHasDroppedMarker);
  }
  OptimizeObjectRefs();
  created->OptimizeObjectRefs();
  Optimize();
  // Together with the text saved at the start this makes the split reversible: the old text comes
  // back and the new paragraph is deleted.
  if (recordUndo) data->UndoBufferSaveTo(created, zquDeletePar, zqutInput);
  return created;
}

// Expects a fresh, empty target and a cut inside the text. SplitAt relies on it for the same
// outcome as its loop over single characters, including the shortened CharCount here.
void TParagraph::MoveTailInBulk(TParagraph& created, int32_t posinpar) {
  const int32_t moved = CharCount - posinpar;
  created.SetCapacity(moved + 1);
  // The object table travels whole, so every moved index still names the
  // copy of its object; unused copies are compacted away afterwards.
  created.FTextObjectRefs.resize(FTextObjectRefs.size());
  for (size_t slot = 0; slot < FTextObjectRefs.size(); ++slot) {
    const TZqTextObj* source = FTextObjectRefs[slot].get();
    if (source == nullptr) continue;
    std::unique_ptr<TZqTextObj> copy = source->CreateCopy(&created);
    copy->FParentParObj = &created;
    // The raw pointer is needed because copy is empty once the slot has taken ownership.
    TZqTextObj* placed = copy.get();
    created.FTextObjectRefs[slot] = std::move(copy);
    placed->Assign(source);
  }
  std::copy_n(CharItem.begin() + posinpar, moved, created.CharItem.begin());
  if (!CharAttr.empty() && !created.CharAttr.empty()) {
    for (int32_t i = 0; i < moved; ++i) created.CharAttr.Set(i, CharAttr[posinpar + i]);
  }
  // The index array can be shorter than the text. With 1200 characters, a cut at 600 and 900
  // entries, 300 entries are copied and the rest stay 0; if it ends before the cut, no moved
  // character refers to an object.
  if (!FTextObjectRefs.empty() && static_cast<size_t>(posinpar) < _CharObjectIndex.size()) {
    created._CharObjectIndex.assign(created.CharItem.size() + 1, 0);
    const size_t end = std::min(_CharObjectIndex.size(), static_cast<size_t>(CharCount));
    std::copy(_CharObjectIndex.begin() + posinpar, _CharObjectIndex.begin() + end,
              created._CharObjectIndex.begin());
    // With these entries zeroed the front part no longer names the moved objects, so
    // OptimizeObjectRefs can drop them from this table.
    std::fill(_CharObjectIndex.begin() + posinpar, _CharObjectIndex.end(), 0u);
  }
  created.CharCount = moved;
  created.LengthChanged();
  created.prop.Include(paprMustInit);
  created.prop.Include(paprMustReformat);
  // The range to clear is computed from the old length, so this has to run before CharCount is
  // lowered.
  std::fill(CharItem.begin() + posinpar, CharItem.begin() + CharCount, 0);
  CharCount = posinpar;
  LengthChanged();
  prop.Include(paprMustReformat);
}

// ================================================================ copying

TParagraph* TParagraph::CopyNode(TParagraph* target, bool copyText,
                                 const TZqCopyParModes& modes) const {
  // Copies this one paragraph into an existing target, without children or siblings; CopyTree
  // builds the links around it.
  target->FParagraphType = FParagraphType;
  target->prop = prop;
  target->FMinWidth = FMinWidth;
  target->FMaxWidth = FMaxWidth;
  target->FIsWidth = FIsWidth;
  target->FSourceTemplateIndex = FSourceTemplateIndex;
  target->Assign(this, copyText, {}, modes.Contains(zqNoParagraphObjects));
  if (modes.Contains(zqParCopyName)) target->SetName(Name());
  // The style number is taken over as it is, which holds because CopySubtree creates its copies
  // with the same RTFProps.
  if (modes.Contains(zqParCopyStyles)) target->ASetBaseStyle(BaseStyleNr());
  if (modes.Contains(zqAssignCopyToSourceTemplateRef)) {
    // This link runs from the original to the copy: GridActivate uses it so that the visible rows
    // point to the template made from them. It changes the source although the method is const.
    const_cast<TParagraph*>(this)->SetSourceTemplate(target);
  }
  return target;
}

// Sets sibling links and nothing else; parent and owner are up to the caller. p must be a single
// paragraph, because it becomes the new tail.
void TParagraph::AppendToChain(TParagraph*& first, TParagraph*& last, TParagraph* p) {
  if (last == nullptr) {
    first = p;
  } else {
    last->FNextPar = p;
    p->FPrevPar = last;
  }
  last = p;
}

TParagraph* TParagraph::CopyTree(TZqRTFProps* props, TZqRTFDataBlock* block, int32_t maxDepth,
                                 const TNodeCopier& copyNode) const {
  // An explicit stack instead of recursion: each entry pairs a source
  // with the copy whose children it fills, and the depth of that copy.
  auto* root = new TParagraph(props, block);  // returned to the caller
  copyNode(this, root);
  // A copy made into a note, a header or footer or a text box starts no
  // section there.
  const bool leaveSections = block != nullptr && !block->HoldsSections();
  struct TPending {
    const TParagraph* source;
    TParagraph* copy;
    int32_t depth;
  };
  std::vector<TPending> pending{{this, root, 0}};
  while (!pending.empty()) {
    const TPending entry = pending.back();
    // The last entry pushed is handled first, but a whole child chain is built within one turn, so
    // siblings keep their order.
    pending.pop_back();
    // A maxDepth of 0 copies the root alone, 1 adds its children, and MaxInt takes the whole
    // subtree.
    if (entry.depth >= maxDepth) continue;
    TParagraph* last = nullptr;
    for (const TParagraph* child = entry.source->FChildPar; child != nullptr;
         child = child->FNextPar) {
      auto* childCopy = new TParagraph(props, block);  // owned by entry.copy
      copyNode(child, childCopy);
      childCopy->FParentPar = entry.copy;
      AppendToChain(entry.copy->FChildPar, last, childCopy);
      pending.push_back({child, childCopy, entry.depth + 1});
    }
  }
  if (leaveSections) root->LeaveSections();
  return root;
}

TParagraph* TParagraph::CopySubtree(const TZqCopyParModes& modes, bool copyText,
                                    int32_t maxDepth) const {
  return CopyTree(RTFProps(), RTFDataBlock(), maxDepth,
                  [&](const TParagraph* source, TParagraph* target) {
                    source->CopyNode(target, copyText, modes);
                  });
}

TParagraph* TParagraph::Duplicate(bool CopyText, bool CopyChildren, bool LinkBefore,
                                  const TZqCopyParModes& modes) {
  // A duplicate drops these two modes even if the caller asks for them, so the original's source
  // template is not redirected to the copy.
  TZqCopyParModes nodeModes = modes;
  nodeModes.Exclude(zqParCopyStyles);
  nodeModes.Exclude(zqAssignCopyToSourceTemplateRef);
  // A row always comes with its cells; deeper paragraphs only when asked.
  const int32_t depth = CopyChildren ? MaxInt : FParagraphType == zqIsTableRow ? 1 : 0;
  TParagraph* copy = CopySubtree(nodeModes, CopyText, depth);
  if (LinkBefore) {
    SetPrevPar(copy);
  } else {
    SetNextPar(copy);
  }
  if (FParentPar != nullptr) FParentPar->prop.Include(paprMustInit);
  return copy;
}

TParagraph* TParagraph::CreateCopyList(bool CopyText, const TParagraph* UntilSibling,
                                       const TZqCopyParModes& modes) {
  // UntilSibling is excluded: in the chain A B C D, starting at A with C as the limit copies A and
  // B. A null limit, or one that does not follow, copies to the end. The caller receives a chain
  // without a parent.
  TParagraph* first = nullptr;
  TParagraph* last = nullptr;
  // UntilSibling naming the paragraph itself asks for the paragraph alone.
  for (const TParagraph* s = this; s != nullptr; s = s->FNextPar) {
    if (s == UntilSibling && s != this) break;
    AppendToChain(first, last, s->CopySubtree(modes, CopyText, MaxInt));
    if (UntilSibling == this) break;
  }
  return first;
}

TParagraph* TParagraph::CreateCopyList(bool CopyText, const TZqCopyParModes& modes) {
  return CreateCopyList(CopyText, nullptr, modes);
}

TParagraph* TParagraph::CreateCopy(TZqRTFDataBlock* NewRTFDataBlock,
                                   const TZqTextObjTypes& SkipObjects) {
  // Without a target block the copy uses this paragraph's RTFProps and belongs to no block.
  TZqRTFProps* targetProps = NewRTFDataBlock != nullptr ? NewRTFDataBlock->RTFProps() : RTFProps();
  const bool sameProps = targetProps == RTFProps();
  const bool sameDocument = NewRTFDataBlock != nullptr && RTFDataBlock() != nullptr &&
                            NewRTFDataBlock->RTFData() == RTFDataBlock()->RTFData();
  return CopyTree(targetProps, NewRTFDataBlock, MaxInt,
                  [&](const TParagraph* source, TParagraph* target) {
                    target->FParagraphType = source->FParagraphType;
                    target->prop = source->prop;
                    target->Assign(source, true, SkipObjects);
                    target->FMinWidth = source->FMinWidth;
                    target->FMaxWidth = source->FMaxWidth;
                    target->FIsWidth = source->FIsWidth;
                    // A template of another document would dangle once that
                    // document is gone.
                    if (sameDocument) target->SetSourceTemplate(source->SourceTemplate());
                    target->FSourceTemplateIndex = source->FSourceTemplateIndex;
                    target->CopyBaseStyleFrom(*source, sameProps);
                  });
}

// Style numbers are valid within one style collection, so between different ones the style is
// matched by name.
void TParagraph::CopyBaseStyleFrom(const TParagraph& source, bool sameProps) {
  const int32_t style = source.BaseStyleNr();
  if (style == 0) return;
  if (sameProps) {
    ASetBaseStyle(style);
    return;
  }
  TZqRTFStyleElement* element = source.RTFProps()->ParStyles()->GetStyle(style);
  if (element == nullptr || RTFProps() == nullptr) return;
  TZqRTFStyleCollection* styles = RTFProps()->ParStyles();
  int32_t id = styles->GetID(element->Name());
  // A style of the same name in the target wins, even if it looks different. If there is none, one
  // is added and filled from the source, then looked up again for its number.
  if (id == 0) {
    TZqTextStyle* added = styles->AddStyle(element->Name(), ZqStyleUsedByAll);
    added->Assign(element->GetTextStyle());
    id = styles->GetID(element->Name());
  }
  ASetBaseStyle(id);
}

int32_t TParagraph::position() const {
  const TZqRTFDataBlock* block = RTFDataBlock();
  return block != nullptr ? block->GetPosition(this, 0) : -1;
}
