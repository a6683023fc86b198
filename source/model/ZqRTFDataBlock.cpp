// A text block: its life, its contents as a whole, making and finding
// paragraphs, and text inserted at linear positions.
#include "source/model/ZqRTFDataBlock.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqVirtPage.h"

namespace {

// Identities of blocks, unique in the process.
std::atomic<int32_t> gBlockSerial{0};

// Restores the lock of the document's cursor on every exit.
class TCursorLock {
public:
  // A null cursor is accepted and makes both ends do nothing. The former state is noted before
  // locking, so a lock taken inside another one leaves the outer one in force.
  explicit TCursorLock(TZqRTFDataCursor* cursor)
      : FCursor(cursor), FWas(cursor != nullptr && cursor->Locked()) {
    if (FCursor != nullptr) FCursor->SetLocked(true);
  }
  ~TCursorLock() {
    if (FCursor != nullptr) FCursor->SetLocked(FWas);
  }
  TCursorLock(const TCursorLock&) = delete;
  TCursorLock& operator=(const TCursorLock&) = delete;

private:
  TZqRTFDataCursor* FCursor;
  bool FWas;
};

}  // namespace

// ============================================================== lifecycle

TZqRTFDataBlock::TZqRTFDataBlock(TZqRTFDataCollectionBase* rtfData)
    : FDataCollection(rtfData),
      FID(++gBlockSerial),
      FStandardPage(std::make_unique<TZqVirtPage>(this)),
      FFixCharAttrInterface(std::make_unique<TZqStoredCharAttrInterface>(rtfData)),
      FPageList(std::make_unique<TZqVirtPageList>()) {
  // A block born inside a transaction carries its ID from the start.
  if (rtfData != nullptr && rtfData->InTransaction()) FTransactionID = rtfData->TransactionID();
  // Paired with the Remove at the end of the destructor; the document must not keep a pointer to a
  // dead block.
  if (rtfData != nullptr) rtfData->ReferenceHolders().Add(this);
}

TZqRTFDataBlock::~TZqRTFDataBlock() {
  if (FDataCollection != nullptr) {
    // The engines hear of it first, while the paragraphs still exist and can be looked at.
    FDataCollection->BroadcastToEngines(zqnBlockDestroying, this);
    // The document forgets the block, the cursor leaves it.
    ZqBlockGoing(this);
  }
  // A block that goes is not announced as a new empty one.
  try {
    // An exception that left a destructor would end the program, so whatever clearing throws stops
    // here.
    DoClear(true, false);
  } catch (...) {
  }
  if (FDataCollection != nullptr) FDataCollection->ReferenceHolders().Remove(this);
}

TZqRTFProps* TZqRTFDataBlock::RTFProps() const {
  return FDataCollection != nullptr ? FDataCollection->RTFProps() : nullptr;
}

void TZqRTFDataBlock::DoMergeAfterLoadText(TZqRTFDataCollectionBase* RTFData, TStream* Stream) {
  (void)RTFData;
  (void)Stream;
}

int32_t TZqRTFDataBlock::BeforeFormatPar(TZqVirtPage*& curr_page, TParagraph*& Par, bool& OnlyThis,
                                         TReformatProp& startprop, TReformatProp& subprop) {
  (void)curr_page;
  (void)Par;
  (void)OnlyThis;
  (void)startprop;
  (void)subprop;
  // The base version leaves all reference arguments as they came.
  return 0;
}

void TZqRTFDataBlock::AddToNumberTree(TParagraph* Par, TZqTextStyle* numsty) {
  (void)Par;
  (void)numsty;
}

void TZqRTFDataBlock::SetKind(TZqPagePropertyKind kind) {
  if (kind == FKind) return;
  if (kind == zqIsBody) {
    if (FDataCollection != nullptr) {
      TZqRTFDataBlock* former = FDataCollection->Find(zqIsBody, zqraOnAllPages, 0, UnicodeString());
      // A document keeps one body block: the former one is deleted before this block takes over
      // the kind. The new body then covers all pages, whatever range it had.
      if (former != nullptr && former != this) FDataCollection->DeleteRTFData(former);
    }
    FRange = zqraOnAllPages;
  }
  FKind = kind;
  // Asked after FKind is set. When the block holds no sections, its top-level paragraphs are taken
  // out of theirs.
  if (HoldsSections()) return;
  for (TParagraph* p = FFirstPar; p != nullptr; p = p->NextPar()) p->LeaveSections();
}

bool TZqRTFDataBlock::WorkOnText() const {
  return FDataCollection != nullptr && FDataCollection->Cursor() != nullptr &&
         FDataCollection->Cursor()->RTFData() == this;
}

void TZqRTFDataBlock::SetWorkOnText(bool value) {
  // Only true does something; false does not move the cursor out of the block.
  if (!value || FDataCollection == nullptr || FDataCollection->Cursor() == nullptr) return;
  FDataCollection->Cursor()->EnterBlock(this);
}

// =============================================================== contents

void TZqRTFDataBlock::Clear(bool Complete) { DoClear(Complete, true); }

// Frees all paragraphs and leaves either none (Complete) or one empty paragraph with attributes of
// the former first one. The cursor is locked meanwhile and, if it was in this block, set to the
// new first paragraph or to null. With notify false the caller fills the block itself, as Assign
// and AppendText do, or is destroying it.
void TZqRTFDataBlock::DoClear(bool Complete, bool notify) {
  TZqRTFDataCursor* cursor = FDataCollection != nullptr ? FDataCollection->Cursor() : nullptr;
  TCursorLock lock(cursor);
  // What was remembered of the last attribute access belongs to the old text and must not be taken
  // for the new one.
  FFixCharAttrInterfaceLast_Source = nullptr;
  FFixCharAttrInterfaceLast_B = 0;
  FFixCharAttrInterfaceLast_new_a = 0;
  FFixCharAttrInterfaceLast_Key.clear();
  const bool cursorHere = cursor != nullptr && cursor->RTFData() == this;
  if (cursorHere) cursor->FAssignedSelectedObject = nullptr;
  TParagraph* fresh = nullptr;
  if (!Complete) {
    fresh = new TParagraph(this);  // becomes the first paragraph below
    // Reads the former first paragraph, so it has to come before the chain is freed.
    if (FFirstPar != nullptr) fresh->ACopy(FFirstPar, 1, 59);
  }
  TParagraph* old = FFirstPar;
  // The block lets go of the chain before it is freed; code that looks at the block meanwhile
  // finds it empty rather than half freed.
  FFirstPar = nullptr;
  FLastPar = nullptr;
  TParagraph::FreeChain(old);
  FFirstPar = fresh;
  FPageList->Clear();
  FLayoutRestFrom = -1;
  // The cursor still points into the freed chain. After a complete clear fresh is null, and so is
  // its active paragraph.
  if (cursorHere) {
    cursor->active_paragraph = fresh;
    cursor->active_posinpar = 0;
  }
  FModified = true;
  FNeedReformat = true;
  if (notify && FDataCollection != nullptr) {
    FDataCollection->BroadcastToEngines(zqnBlockAdded, this);
  }
}

void TZqRTFDataBlock::ClearParagraph(TParagraph* Par) {
  if (Par != nullptr) {
    Par->ClearProps();
    Par->ClearText(false);
  }
  // Set even when Par is null.
  FNeedReformat = true;
}

bool TZqRTFDataBlock::Empty() const {
  // One paragraph without text and children counts as empty, so Empty does not mean that FFirstPar
  // is null. Two blank paragraphs are not empty.
  return FFirstPar == nullptr || (FFirstPar->CharCount == 0 && !FFirstPar->HasChildren() &&
                                  FFirstPar->NextPar() == nullptr);
}

void TZqRTFDataBlock::SetEmpty(bool value) {
  if (value) Clear(true);
}

// Creates the paragraph on demand and so does not return null. Code that must not change the block
// reads FFirstPar instead, as Empty and the Find methods do.
TParagraph* TZqRTFDataBlock::FirstPar() {
  if (FFirstPar != nullptr) return FFirstPar;
  FFirstPar = new TParagraph(this);  // owned by the block
  TZqRTFProps* props = RTFProps();
  // Only the body's first paragraph starts with the document's default character attributes and
  // default style. The style is left out when zqNoDefaultParStyles is set, when the ID is not
  // positive, or when no style has that ID.
  if (FKind == zqIsBody && FDataCollection != nullptr && props != nullptr) {
    FFirstPar->SetLoadedCharAttr(FDataCollection->DefaultAttr()->GetCharAttr());
    TZqRTFStyleCollection* styles = props->ParStyles();
    const int32_t id = styles->DefaultID();
    if ((FDataCollection->FormatOptions() & zqNoDefaultParStyles) == 0 && id > 0 &&
        styles->GetStyle(id) != nullptr) {
      FFirstPar->ASetBaseStyle(id);
    }
  }
  return FFirstPar;
}

void TZqRTFDataBlock::SetFirstPar(TParagraph* chain) {
  // Frees the present paragraphs, so chain must not be part of them. The engines are told of the
  // block while it is still without paragraphs.
  Clear(true);
  FFirstPar = chain;
  for (TParagraph* p = chain; p != nullptr; p = p->NextPar()) p->SetRTFData(this, RTFProps());
}

TParagraph* TZqRTFDataBlock::LastPar() {
  // The remembered paragraph is used only while it is a top-level paragraph of this block with a
  // predecessor and no successor; otherwise the walk starts at the first one. A sole paragraph
  // gains nothing from the cache, as it is the first one anyway. The result is null when the block
  // has no paragraph, since nothing is created here.
  const bool useCache = FDataCollection != nullptr && FDataCollection->OptimizeLastPar &&
                        FLastPar != nullptr && FLastPar->NextPar() == nullptr &&
                        FLastPar->PrevPar() != nullptr && FLastPar->ParentPar() == nullptr &&
                        FLastPar->RTFDataBlock() == this;
  TParagraph* par = useCache ? FLastPar : FFirstPar;
  while (par != nullptr && par->NextPar() != nullptr) par = par->NextPar();
  FLastPar = par;
  return par;
}

TParagraph* TZqRTFDataBlock::CopySubtreeOf(const TParagraph* par) const {
  auto* self = const_cast<TZqRTFDataBlock*>(this);
  TParagraph* copy = const_cast<TParagraph*>(par)->CreateCopy(self, {});
  // Names and sections travel too; the copy has the source's shape, so
  // both trees are walked side by side.
  std::vector<std::pair<const TParagraph*, TParagraph*>> pending{{par, copy}};
  // An explicit stack replaces recursion, so deeply nested tables do not use up the call stack.
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    if (to->Name() != from->Name()) to->SetName(from->Name());
    to->SectionID = from->SectionID;
    const TParagraph* fc = from->ChildPar();
    TParagraph* tc = to->ChildPar();
    // Stops at the shorter child list, so no paragraph is paired with null.
    for (; fc != nullptr && tc != nullptr; fc = fc->NextPar(), tc = tc->NextPar()) {
      pending.emplace_back(fc, tc);
    }
  }
  return copy;
}

// Copies the paragraph and its following siblings, each with its children. The copies are linked
// to one another but not yet to the block; the caller must hook up the returned head. A null start
// gives null.
TParagraph* TZqRTFDataBlock::CopyChain(const TParagraph* first) const {
  TParagraph* head = nullptr;
  TParagraph* tail = nullptr;
  for (const TParagraph* s = first; s != nullptr; s = s->NextPar()) {
    TParagraph* copy = CopySubtreeOf(s);
    if (tail == nullptr) {
      head = copy;
    } else {
      tail->SetNextPar(copy);
    }
    tail = copy;
  }
  return head;
}

void TZqRTFDataBlock::Assign(const TZqRTFDataBlock* Source) {
  if (Source == this) return;
  if (Source == nullptr) {
    Clear(true);
  } else {
    // Copied before clearing, so that a copy that throws leaves the present text untouched.
    TParagraph* chain = CopyChain(Source->_FFirstPar());
    DoClear(true, false);
    FFirstPar = chain;
  }
  if (FDataCollection != nullptr) {
    FDataCollection->BroadcastToEngines(zqnReformat);
    FDataCollection->BroadcastToEngines(zqnRepaint);
  }
  FModified = true;
  FNeedReformat = true;
}

// ====================================================== making paragraphs

TParagraph* TZqRTFDataBlock::NewPar(TZqParagraphType ParType) {
  auto* par = new TParagraph(this);  // linked by the caller
  par->SetParagraphType(ParType);
  return par;
}

TParagraph* TZqRTFDataBlock::LastTopSibling() { return LastPar(); }

// Inserts text at a linear position and splits the paragraph at each character 13 or 12; 12 also
// puts a page break on the paragraph split off. Returns the paragraph that holds the end of the
// text. For example "A", 13, "B" at the start of a paragraph inserts A, splits behind it, puts B
// in front of the rest and returns the second paragraph.
TParagraph* TZqRTFDataBlock::InsertText(int32_t cpposition, const UnicodeString& text,
                                        const UnicodeString& StyleString) {
  int32_t pos = 0;
  // Without any paragraph the position is ignored and the text goes to the start of a new one.
  TParagraph* par = FFirstPar != nullptr ? SetPosition(cpposition, pos) : FirstPar();
  if (par == nullptr) return nullptr;
  pos = std::clamp(pos, 0, par->CharCount);
  if (text.empty()) return par;
  TZqRTFDataCollectionBase* data = FDataCollection;
  const uint32_t attr =
      data != nullptr && RTFProps() != nullptr ? data->DefaultAttr()->GetCharAttr() : 0;
  auto isBreak = [](char16_t c) { return c == 13 || c == 12; };
  // A single plain character needs no split, so it takes a short way that also leaves out the
  // Reformat call below.
  if (text.size() == 1 && !isBreak(text[0])) {
    if (!StyleString.empty()) par->SetStyleString(StyleString);
    par->Insert(pos, text, attr);
    return par;
  }
  // The style goes to one paragraph only; it is applied once the splits
  // are done, so that the paragraphs split off do not take it over.
  TParagraph* styled = nullptr;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!isBreak(text[i])) continue;
    if (i > start) {
      if (styled == nullptr) styled = par;
      // Insert's result becomes the position behind the new text, which is where SplitAt cuts.
      pos = par->Insert(pos, std::u16string_view(text).substr(start, i - start), attr);
    }
    TParagraph* next = par->SplitAt(pos, false);
    // When the text begins with a break, nothing went into the old paragraph, so the style goes to
    // the one split off.
    if (styled == nullptr) styled = next;
    if (text[i] == 12) next->prop.Include(paprNewPage);
    par = next;
    pos = 0;
    start = i + 1;
  }
  // Text behind the last break. Text that ends with a break has none, and the last split-off
  // paragraph gets nothing inserted.
  if (start < text.size()) {
    if (styled == nullptr) styled = par;
    par->Insert(pos, std::u16string_view(text).substr(start), attr);
  }
  if (styled != nullptr && !StyleString.empty()) styled->SetStyleString(StyleString);
  par->Reformat(false, 0, 0);
  return par;
}

TParagraph* TZqRTFDataBlock::AppendNewPar(bool DontCopyStyle, TZqParagraphType ParType) {
  // The lone blank paragraph is reused, otherwise the new text would start with an empty line.
  // DontCopyStyle plays no part then.
  if (Empty()) {
    TParagraph* first = FirstPar();
    first->SetParagraphType(ParType);
    return first;
  }
  TParagraph* last = LastPar();
  TParagraph* par = NewPar(ParType);
  if (!DontCopyStyle) par->Assign(last, false);
  last->SetNextPar(par);
  return par;
}

// Without BeforePar the new paragraph goes to the end, whereas InsertParEx puts it at the front
// when ThePar is null.
TParagraph* TZqRTFDataBlock::InsertPar(TParagraph* BeforePar, TZqParagraphType ParType) {
  TParagraph* par = NewPar(ParType);
  if (FFirstPar == nullptr) {
    FFirstPar = par;
  } else if (BeforePar != nullptr) {
    // FFirstPar is not set here when the new paragraph lands before the first one; that is left to
    // SetPrevPar.
    BeforePar->SetPrevPar(par);
  } else {
    LastTopSibling()->SetNextPar(par);
  }
  return par;
}

TParagraph* TZqRTFDataBlock::InsertParEx(TParagraph* ThePar, bool Before,
                                         TZqParagraphType ParType) {
  TParagraph* par = NewPar(ParType);
  // In a block without paragraphs both ThePar and Before are ignored.
  if (FFirstPar == nullptr) {
    FFirstPar = par;
  } else if (ThePar == nullptr) {
    FFirstPar->SetPrevPar(par);
  } else if (Before) {
    ThePar->SetPrevPar(par);
  } else {
    ThePar->SetNextPar(par);
  }
  return par;
}

TParagraph* TZqRTFDataBlock::InsertChildPar(TParagraph* ParentPar, TZqParagraphType ParType,
                                            const TParagraph* knownLast) {
  TParagraph* par = NewPar(ParType);
  if (ParentPar != nullptr) return ParentPar->AppendChild(par, knownLast);
  TParagraph* former = FFirstPar;
  if (former == nullptr) {
    FFirstPar = par;
    return par;
  }
  // The former first paragraph moves under the new one; the cursor stays
  // where it was in it.
  TZqRTFDataCursor* cursor = FDataCollection != nullptr ? FDataCollection->Cursor() : nullptr;
  // Noted before the relinking below, which may move these cursor pointers.
  const bool active = cursor != nullptr && cursor->active_paragraph == former;
  const bool start = cursor != nullptr && cursor->block_s_par == former;
  const bool end = cursor != nullptr && cursor->block_e_par == former;
  // The new paragraph must first stand in front of the former one, because the next call makes the
  // former a child of its predecessor. Only the former first paragraph moves under; its siblings
  // stay at the top level.
  former->SetPrevPar(par);
  former->AsChildOfPreviousPar();
  if (active) cursor->active_paragraph = former;
  if (start) cursor->block_s_par = former;
  if (end) cursor->block_e_par = former;
  return par;
}

TParagraph* TZqRTFDataBlock::AppendPar(TParagraph* Par, TParagraph* AfterPar) {
  if (Par == nullptr) {
    Par = new TParagraph(this);  // linked below
  } else {
    // Checked before the paragraph leaves its place, so that a refused
    // paragraph stays where it was.
    ZQ_ASSERT(Par->RTFProps() == RTFProps(),
              "Cannot assign new RTFData: RTFProps must be the same");
    // A paragraph is in use when it has a neighbour or a parent. The only paragraph of a block has
    // neither, so it is recognised by being that block's first.
    if (Par->NextPar() != nullptr || Par->PrevPar() != nullptr || Par->ParentPar() != nullptr ||
        (Par->RTFDataBlock() != nullptr && Par->RTFDataBlock()->_FFirstPar() == Par)) {
      Par->UnlinkParagraph();
    }
    Par->SetRTFData(this, RTFProps());
  }
  // A block without paragraphs takes Par as its first, and AfterPar is ignored.
  if (FFirstPar == nullptr) {
    FFirstPar = Par;
    return Par;
  }
  TParagraph* after = AfterPar != nullptr ? AfterPar : LastPar();
  after->SetNextPar(Par);
  // A blank paragraph marked as removable is replaced by Par instead of staying as an empty line
  // before it.
  if (after->prop.Contains(paprCanRemoveInAppend) && after->CharCount == 0 &&
      !after->HasChildren()) {
    // The placeholder hands its page break, section and list restart on.
    if (after->prop.Contains(paprNewPage)) Par->prop.Include(paprNewPage);
    if (after->prop.Contains(paprNewSection)) {
      Par->prop.Include(paprNewSection);
      Par->SectionID = after->SectionID;
    }
    int32_t start = 0;
    if (after->AGet(ZqAT_NumberStart, start)) Par->ASet(ZqAT_NumberStart, start);
    // Unlinked first, so that freeing the chain ends with the placeholder and does not reach Par.
    TParagraph::FreeChain(after->UnlinkParagraph());
    // A page break before the very first paragraph would give an empty page, so the one just taken
    // over is dropped again when Par is now first.
    if (Par->PrevPar() == nullptr && Par->ParentPar() == nullptr) Par->prop.Exclude(paprNewPage);
  }
  return Par;
}

TParagraph* TZqRTFDataBlock::AppendTable(TParagraph* Par, TParagraph* AfterPar) {
  TParagraph* table = AppendPar(Par, AfterPar);
  table->SetParagraphType(zqIsTable);
  return table;
}

TParagraph* TZqRTFDataBlock::AppendParCopy(TParagraph*& SourcePar,
                                           const TZqTextObjTypes& SkipObjects,
                                           TParagraph* AfterPar) {
  TParagraph* source = SourcePar;
  if (source == nullptr) return nullptr;
  // Moved on before anything is added, so a caller can repeat the call until SourcePar is null.
  SourcePar = source->NextPar();
  TParagraph* copy = source->CreateCopy(this, SkipObjects);
  // The selection belongs to the source and must not show in the copy.
  copy->ExcludeProp(paprIsSelected);
  copy->ExcludeProp(paprCellIsSelected);
  if (source->ParagraphType() != zqIsTableRow) return AppendPar(copy, AfterPar);
  // A row goes into a table with the attributes of the row's table.
  const TParagraph* sourceTable = source->ParentPar();
  TParagraph* table = nullptr;
  if (Empty()) {
    table = FirstPar();
    table->SetParagraphType(zqIsTable);
    if (sourceTable != nullptr) table->Assign(static_cast<const TZqTextStyle*>(sourceTable));
  } else {
    TParagraph* after = AfterPar != nullptr ? AfterPar : LastPar();
    // Rows copied one after another end up in one table: with AfterPar null the first row makes
    // the table, and the next ones find it as the last paragraph.
    if (after->ParagraphType() == zqIsTable) {
      table = after;
    } else {
      table = TParagraph::CreateTable(after);
      if (sourceTable != nullptr) table->Assign(static_cast<const TZqTextStyle*>(sourceTable));
    }
  }
  table->AppendChild(copy);
  // The result is the copied row, not the table that took it.
  return copy;
}

TParagraph* TZqRTFDataBlock::AppendText(const TZqRTFDataBlock* SourceRTFBlock) {
  if (SourceRTFBlock == nullptr || SourceRTFBlock->Empty()) return nullptr;
  // The copy is complete before it is linked, so a block can also be appended to itself.
  TParagraph* chain = CopyChain(SourceRTFBlock->_FFirstPar());
  if (Empty()) {
    // Removes the blank paragraph so that it does not precede the text, without announcing the
    // block anew.
    DoClear(true, false);
    FFirstPar = chain;
  } else {
    LastPar()->SetNextPar(chain);
  }
  // The last paragraph appended, so that the caller can continue from there.
  return chain->LastSibling();
}

TParagraph* TZqRTFDataBlock::CreateTable(TParagraph* AfterPar) {
  if (Empty()) {
    // A block without any paragraph first gets the one it turns into the table.
    TParagraph* first = FirstPar() != nullptr ? FirstPar() : AppendNewPar(true);
    first->SetParagraphType(zqIsTable);
    return first;
  }
  // Without AfterPar the table goes behind the last paragraph.
  return TParagraph::CreateTable(AfterPar != nullptr ? AfterPar : LastPar());
}

TParagraph* TZqRTFDataBlock::LastParWithType(TZqParagraphType ParType, TParagraph* StartPar) {
  TParagraph* par = StartPar != nullptr ? StartPar : FFirstPar;
  // The start itself must have the type. From text, text, table a search for text gives the second
  // paragraph; a search for table gives null, because the run does not begin with one.
  if (par == nullptr || par->ParagraphType() != ParType) return nullptr;
  while (par->NextPar() != nullptr && par->NextPar()->ParagraphType() == ParType) {
    par = par->NextPar();
  }
  return par;
}

// ================================================================ finding

TParagraph* TZqRTFDataBlock::FindParByName(const UnicodeString& Name, TParagraph* StartWith) const {
  // StartWith is tested too, so a repeated search has to start behind the last hit or it finds the
  // same paragraph again. Names are compared without regard to case.
  for (TParagraph* p = StartWith != nullptr ? StartWith : FFirstPar; p != nullptr; p = p->Next()) {
    if (SameText(p->Name(), Name)) return p;
  }
  return nullptr;
}

TParagraph* TZqRTFDataBlock::FindParByNameEx(const UnicodeString& Name,
                                             const TZqParagraphTypes& AndTypeIn,
                                             TParagraph* StartWith, bool use_zqat_parname) const {
  TZqRTFProps* props = RTFProps();
  for (TParagraph* p = StartWith != nullptr ? StartWith : FFirstPar; p != nullptr; p = p->Next()) {
    if (!AndTypeIn.Contains(p->ParagraphType())) continue;
    if (!use_zqat_parname) {
      if (SameText(p->Name(), Name)) return p;
      continue;
    }
    int32_t nameNr = 0;
    // In this mode the name is an attribute holding a number that the properties turn into a
    // string; without properties nothing matches.
    if (props != nullptr && p->AGet(ZqAT_PAR_NAME, nameNr) &&
        SameText(props->ANumberToString(nameNr), Name)) {
      return p;
    }
  }
  return nullptr;
}

TParagraph* TZqRTFDataBlock::FindParWithText(const UnicodeString& findtext,
                                             TParagraph* StartWith) const {
  for (TParagraph* p = StartWith != nullptr ? StartWith : FFirstPar; p != nullptr; p = p->Next()) {
    // The comparison is exact, case included, and stays within one paragraph, so text running over
    // a paragraph end is not found. An empty findtext matches the first paragraph tried.
    if (p->WideText().find(findtext) != UnicodeString::npos) return p;
  }
  return nullptr;
}

bool TZqRTFDataBlock::Validate(const TParagraph* Par) const {
  if (Par == nullptr) return false;
  for (const TParagraph* p = FFirstPar; p != nullptr; p = p->Next()) {
    // Par is only compared, not read, so it may point to a paragraph that no longer exists. The
    // cost grows with the length of the block.
    if (p == Par) return true;
  }
  return false;
}

// ========================================================= text boxes

void TZqRTFDataBlock::BeginTextBoxChange(TParagraph* Par) {
  // Only the outermost call chooses the text box; nested calls just count, even for a paragraph of
  // another box.
  if (FLockTextBoxChangeEventForCount == 0) {
    FLockTextBoxChangeEventFor = Par != nullptr ? Par->ParentSubPar() : nullptr;
  }
  ++FLockTextBoxChangeEventForCount;
}

void TZqRTFDataBlock::EndTextBoxChange(TParagraph* Par) {
  // An end without a begin is ignored, so the count does not fall below zero.
  if (FLockTextBoxChangeEventForCount == 0) return;
  // Only the end that matches the first begin raises the event: for begin, begin, end, end the
  // count runs 1, 2, 1, 0 and the event comes once. It receives the Par of that last end.
  if (--FLockTextBoxChangeEventForCount > 0) return;
  TParagraph* textBox = FLockTextBoxChangeEventFor;
  // Reset before the event, so that a handler can begin a change of its own.
  FLockTextBoxChangeEventFor = nullptr;
  if (textBox != nullptr && FDataCollection != nullptr && FDataCollection->FAfterChangeTextBoxPar) {
    FDataCollection->FAfterChangeTextBoxPar(FDataCollection, Par, textBox);
  }
}
