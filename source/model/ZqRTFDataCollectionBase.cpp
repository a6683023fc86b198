// The document: its life, its blocks by kind, range and name, transactions,
// the engines it notifies and its status reports, the properties it uses
// and the default attributes of its text.
#include "source/model/ZqRTFDataCollectionBase.h"

#include <algorithm>

#include "platform/graphics/colors.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqCacheList.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqFont.h"
#include "source/model/ZqLabelDef.h"
#include "source/model/ZqObjectEnv.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"
#include "source/model/ZqVirtPage.h"

// ============================================================== lifecycle

// The document's own references: the body, the report blocks, the watched
// and the calculated paragraph and the tables of the last layout.
class TZqRTFDataCollectionBase::TListReferences final : public IZqReferenceHolder {
public:
  explicit TListReferences(TZqRTFDataCollectionBase& doc) : FDoc(doc) {}
  // Runs before the paragraphs are freed and compares addresses only. A pointer left here would
  // dangle, because the watched and calculated paragraph and the table list are plain pointers
  // that own nothing. Tables that go leave the list at once, so the indexes of later entries in
  // GetTable move down.
  void ParagraphsGoing(const TZqGoingParagraphs& going) override {
    if (going.Holds(FDoc.WatchForPar)) FDoc.WatchForPar = nullptr;
    if (going.Holds(FDoc.CurrentCalcPar)) FDoc.CurrentCalcPar = nullptr;
    std::erase_if(FDoc.FTableList, [&](const TParagraph* p) { return going.Holds(p); });
  }
  void BlockGoing(const TZqRTFDataBlock* block) override {
    if (FDoc.FBody == block) FDoc.FBody = nullptr;
    // The report list holds bare pointers to blocks that FItems owns, so an entry has to go
    // together with its block.
    std::erase(FDoc.FReportRTFDataList, block);
    // Pages of the other blocks must not keep frames showing it.
    for (const auto& item : FDoc.FItems) {
      if (item.get() == block) continue;
      item->StandardPage()->RemoveRTFDataLink(block);
      for (int32_t i = 0; i < item->PageList().Count(); ++i) {
        item->PageList().Get(i)->RemoveRTFDataLink(block);
      }
    }
  }

private:
  TZqRTFDataCollectionBase& FDoc;
};

// The member initialisers only build the helper objects. FRTFProps starts as null so that
// SetRTFProps, called last, sees a real change when props is given and attaches the document. With
// null props that call returns at once and the document stays unattached until SetRTFProps or
// MakeRTFProps is called.
TZqRTFDataCollectionBase::TZqRTFDataCollectionBase(TZqRTFProps* props)
    : FRTFProps(nullptr),
      FHeader(this),
      FListReferences(std::make_unique<TListReferences>(*this)),
      FCursor(std::make_unique<TZqRTFDataCursor>(this)),
      FLabelDef(std::make_unique<TZqLabelDef>(this)),
      FPrintParameter(std::make_unique<TZqPrintParameter>()),
      FDefaultAttr(std::make_unique<TZqOwnedCharAttrInterface>(
          this, [this](TZqOwnedCharAttrInterface* sender,
                       const TZqCharAttr&) { DefaultAttrChanged(sender); })),
      FANSITextAttr(std::make_unique<TZqOwnedCharAttrInterface>(
          this, [this](TZqOwnedCharAttrInterface* sender,
                       const TZqCharAttr&) { DefaultAttrChanged(sender); })),
      FDefaultFont(std::make_unique<TZqFont>(this)),
      FRTFVariables(std::make_unique<TZqRTFExtraDataCollection>()) {
  FReferenceHolders.Add(FListReferences.get());
  // No layout from a page is asked for yet (see the editor's delayed
  // update 16).
  FrmFromPage = -1;
  FrmToPage = -1;
  FTempSectProps = std::make_unique<TZqRTFSectionProps>(this);
  MakeSpecialTextAttr();
  FTempSectProps->_Locked = true;
  FDefaultFont->Clear();
  SetRTFProps(props);
}

// The order matters: undo records go first, then the text, then the objects the text refers to,
// and the properties last. Each step may still use what the later ones release.
TZqRTFDataCollectionBase::~TZqRTFDataCollectionBase() {
  UndoFreeRecords();
  FAClasses.Clear();
  try {
    Clear(false, false, nullptr);
  } catch (...) {
    // A destructor cannot report; the blocks below go in any case.
  }
  // Whatever a failed clear left: the paragraphs go while the cursor they
  // report to still exists, locked so that they do not move its
  // references one by one.
  FCursor->SetLocked(true);
  while (!FItems.empty()) FreeBlock(FItems.back().get());
  ClearAllZqObjects();
  ForgetSharedObjects();
  FSectionProperties.clear();
  FRemovedSectionProps.clear();
  FTempSectProps.reset();
  FDefaultFont->SetParent(nullptr);
  // FRTFProps may point to the document's own FOwnRTFEngineProps, set by MakeRTFProps. The
  // document therefore detaches while that object still exists and releases it only afterwards.
  if (FRTFProps != nullptr) FRTFProps->DetachRTFData(this);
  FRTFProps = nullptr;
  FOwnRTFEngineProps.reset();
}

void TZqRTFDataCollectionBase::BeginUpdate() {
  ++FLocked;
  ++FUpdateCount;
}

// Pairs with BeginUpdate, and only the outermost call does the work. After two BeginUpdate calls
// the first EndUpdate brings FLocked from 2 to 1 and stays quiet; the second reaches 0, marks the
// text for layout and tells the engines once. A call without a matching BeginUpdate changes
// nothing, since neither counter goes below zero.
void TZqRTFDataCollectionBase::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  if (FLocked == 0) return;
  if (--FLocked == 0) {
    NeedReformat(true);
    BroadcastToEngines(zqnReformat);
  }
}

// ================================================================= blocks

TZqRTFDataBlock* TZqRTFDataCollectionBase::GetItem(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(index)].get();
}

// An index outside the list is ignored; no block is made for it.
void TZqRTFDataCollectionBase::SetItem(int32_t index, const TZqRTFDataBlock* x) {
  if (TZqRTFDataBlock* block = GetItem(index)) block->Assign(x);
}

TZqRTFDataBlock* TZqRTFDataCollectionBase::Append(TZqPagePropertyKind Kind,
                                                  TZqPagePropertyRange Range,
                                                  const UnicodeString& Name) {
  // The block class of the running program (the editing engine's once it
  // has started).
  TZqRTFDataBlockClass itemClass = FItemClass != nullptr ? FItemClass : ZqDefaultBlockClass;
  FItems.push_back(itemClass != nullptr ? itemClass(this)
                                        : std::make_unique<TZqRTFDataBlock>(this));
  // The raw pointer stays valid when FItems grows later, because the vector moves its unique_ptr
  // entries and not the blocks themselves.
  TZqRTFDataBlock* block = FItems.back().get();
  block->SetKind(Kind);
  block->SetRange(Range);
  block->SetName(Name);
  // Sent after kind, range and name are set, so an engine can already sort the block by them. The
  // section ID is set by the Get methods only after Append returns.
  BroadcastToEngines(zqnBlockAdded, block);
  return block;
}

// A linear search that compares addresses and never reads through the pointer. Verify and
// DeleteRTFData build on this to test a pointer whose block may already be gone.
int32_t TZqRTFDataCollectionBase::IndexOfBlock(const TZqRTFDataBlock* block) const {
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i].get() == block) return static_cast<int32_t>(i);
  }
  return -1;
}

// Returns the first match in list order. For a body the range is not compared, so a body is found
// whichever range is asked for. The name u"*" stands for any name, while an empty name matches
// only unnamed blocks. A miss is not quite free of effects: when no footer for the last page is
// found, the stored height of that footer is reset to 0.
TZqRTFDataBlock* TZqRTFDataCollectionBase::Find(TZqPagePropertyKind Kind,
                                                TZqPagePropertyRange Range,
                                                int32_t UsedForSectionID,
                                                const UnicodeString& Name) {
  const bool anyName = Name == u"*";
  for (const auto& item : FItems) {
    TZqRTFDataBlock* block = item.get();
    if (block->Kind() != Kind) continue;
    if (Kind != zqIsBody && block->Range() != Range) continue;
    if (block->UsedForSectionID() != UsedForSectionID) continue;
    if (!anyName && !SameText(block->Name(), Name)) continue;
    return block;
  }
  if (Kind == zqIsFooter && Range == zqraOnLastPage) FLastPageFootHeight = 0;
  return nullptr;
}

TZqRTFDataBlock* TZqRTFDataCollectionBase::Get(TZqPagePropertyKind Kind, TZqPagePropertyRange Range,
                                               const UnicodeString& Name) {
  return Get(Kind, Range, Name, 0);
}

// Finds the block or makes it, so the result is not null. FBody is set only for the unnamed body
// on all pages with section ID 0; other bodies leave it alone.
TZqRTFDataBlock* TZqRTFDataCollectionBase::Get(TZqPagePropertyKind Kind, TZqPagePropertyRange Range,
                                               const UnicodeString& Name,
                                               int32_t UsedForSectionID) {
  TZqRTFDataBlock* block = Find(Kind, Range, UsedForSectionID, Name);
  const bool made = block == nullptr;
  if (made) {
    block = Append(Kind, Range, Name);
    block->SetUsedForSectionID(UsedForSectionID);
  }
  if (Kind == zqIsBody && Range == zqraOnAllPages && Name.empty() && UsedForSectionID == 0) {
    FBody = block;
  }
  // Only a new block changes the layout. The call waits until the section ID is set and FBody is
  // up to date, since the engines react to it right away.
  if (made) ReformatAll(false);
  return block;
}

// Differs from the overloads that take a name: names are not compared, the range must match even
// for a body, and a newly made block does not start a layout. A caller that needs one has to ask
// for it.
TZqRTFDataBlock* TZqRTFDataCollectionBase::Get(TZqPagePropertyKind Kind, TZqPagePropertyRange Range,
                                               int32_t UsedForSectionID) {
  TZqRTFDataBlock* found = nullptr;
  for (const auto& item : FItems) {
    if (item->Kind() == Kind && item->Range() == Range &&
        item->UsedForSectionID() == UsedForSectionID) {
      found = item.get();
      break;
    }
  }
  if (found == nullptr) {
    found = Append(Kind, Range, UnicodeString());
    found->SetUsedForSectionID(UsedForSectionID);
  }
  if (Kind == zqIsBody && Range == zqraOnAllPages) FBody = found;
  return found;
}

TZqRTFDataBlock* TZqRTFDataCollectionBase::FindAny(const TZqPagePropertyKinds& Kinds,
                                                   const TZqPagePropertyRanges& Ranges) {
  for (const auto& item : FItems) {
    if (Kinds.Contains(item->Kind()) && Ranges.Contains(item->Range())) return item.get();
  }
  return nullptr;
}

TZqRTFDataBlock* TZqRTFDataCollectionBase::FindAnyName(const UnicodeString& Name) {
  for (const auto& item : FItems) {
    if (SameText(item->Name(), Name)) return item.get();
  }
  return nullptr;
}

TZqRTFDataBlock* TZqRTFDataCollectionBase::FindItemID(int32_t id) const {
  for (const auto& item : FItems) {
    if (item->ID() == id) return item.get();
  }
  return nullptr;
}

bool TZqRTFDataCollectionBase::HasSpecialTextForLastPage() const {
  for (const auto& item : FItems) {
    if (item->Kind() != zqIsHeader && item->Kind() != zqIsFooter) continue;
    const TZqPagePropertyRange range = item->Range();
    // Besides a text meant for the last page, a range that leaves the last page out also makes
    // that page differ from the others. A header with zqraNotOnLastPage is therefore enough for
    // true.
    if (range == zqraOnLastPage || range == zqraNotOnFirstAndLastPages ||
        range == zqraNotOnLastPage) {
      return true;
    }
  }
  return false;
}

// Relies on the order of the kind enumeration: only kinds up to zqIsFooter are looked at, and text
// in blocks of later kinds does not count. A document without blocks is empty too.
bool TZqRTFDataCollectionBase::Empty() const {
  for (const auto& item : FItems) {
    if (item->Kind() <= zqIsFooter && !item->Empty()) return false;
  }
  return true;
}

// The name u"*" makes Find accept named and unnamed blocks alike, but only the first match is
// deleted. DeleteTexts removes all that fit.
void TZqRTFDataCollectionBase::DeleteText(TZqPagePropertyKind Kind, TZqPagePropertyRange Range,
                                          int32_t UsedForSectionID) {
  if (TZqRTFDataBlock* block = Find(Kind, Range, UsedForSectionID, u"*")) DeleteRTFData(block);
}

void TZqRTFDataCollectionBase::DeleteTexts(int32_t UsedForSectionID) {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    // The walk runs backwards so that a deletion does not shift the blocks still to be visited.
    // The check covers a deletion that shortens the list by more than one: if 5 blocks shrink to 2
    // at index 4, indexes 3 and 2 are passed over and the walk goes on at 1.
    if (i >= Count()) continue;
    TZqRTFDataBlock* block = GetItem(i);
    if (block->UsedForSectionID() == UsedForSectionID) DeleteRTFData(block);
  }
}

void TZqRTFDataCollectionBase::DeleteTexts(TZqPagePropertyKind Kind, int32_t UsedForSectionID) {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;
    TZqRTFDataBlock* block = GetItem(i);
    if (block->Kind() == Kind && block->UsedForSectionID() == UsedForSectionID) {
      DeleteRTFData(block);
    }
  }
}

void TZqRTFDataCollectionBase::DeleteRTFData(TZqRTFDataBlock* Block) {
  if (Block == nullptr || IndexOfBlock(Block) < 0) return;
  // The cursor must let go before the block is freed. Its selection bounds and active paragraph
  // point into the text of this block, so they are cleared first and the link to the block after
  // them.
  if (FCursor->RTFData() == Block) {
    FCursor->block_s_par = nullptr;
    FCursor->block_e_par = nullptr;
    FCursor->parblock_count = 0;
    FCursor->active_paragraph = nullptr;
    FCursor->SetRTFData(nullptr);
  }
  FreeBlock(Block);
}

void TZqRTFDataCollectionBase::FreeBlock(TZqRTFDataBlock* block) {
  const int32_t index = IndexOfBlock(block);
  if (index < 0) return;
  // Out of the items first: while it goes, the block is no longer found.
  std::unique_ptr<TZqRTFDataBlock> owned = std::move(FItems[static_cast<size_t>(index)]);
  // The move above leaves a null entry in the list. It is erased before the block is destroyed, so
  // that code walking FItems meanwhile, as BlockGoing does, meets no null entry.
  FItems.erase(FItems.begin() + index);
  owned.reset();
}

bool TZqRTFDataCollectionBase::Verify(const TZqRTFDataBlock* Block) const {
  return Block != nullptr && IndexOfBlock(Block) >= 0;
}

// Searches the paragraphs of all blocks for the address and never reads through Par itself, so a
// stale pointer may be passed. The cost grows with the whole document, which makes it a poor fit
// for inner loops.
bool TZqRTFDataCollectionBase::VerifyPar(const TParagraph* Par) const {
  if (Par == nullptr) return false;
  for (const auto& item : FItems) {
    for (const TParagraph* p = item->_FFirstPar(); p != nullptr; p = p->Next()) {
      if (p == Par) return true;
    }
  }
  return false;
}

void TZqRTFDataCollectionBase::SelectBody() {
  BroadcastToEngines(zqnSelectBody);
  // Get makes the body when there is none, so the cursor has a block to enter even in a new
  // document.
  FCursor->EnterBlock(Get(zqIsBody, zqraOnAllPages, UnicodeString()));
}

// Gives the prefix followed by one more than the highest number in use among blocks of this kind.
// With the prefix "Text" and the names "Text1", "text7" and "TextA" the numbers read are 1, 7 and
// 0, and the result is "Text8". Gaps are not filled again, and blocks of other kinds are not
// considered, so the name is unique within its kind only.
UnicodeString TZqRTFDataCollectionBase::UniqueName(TZqPagePropertyKind Kind,
                                                   const UnicodeString& PreStr) const {
  constexpr size_t kNumberDigits = 10;
  int32_t highest = 0;
  for (const auto& item : FItems) {
    const UnicodeString& name = item->Name();
    if (item->Kind() != Kind || name.size() < PreStr.size() ||
        !SameText(std::u16string_view(name).substr(0, PreStr.size()), PreStr)) {
      continue;
    }
    int32_t number = 0;
    // A name equal to the prefix leaves an empty rest and, like any rest that is not a number,
    // counts as 0. The size test above keeps substr from starting past the end of a shorter name.
    if (!TryStrToInt(std::u16string_view(name).substr(PreStr.size(), kNumberDigits), number)) {
      number = 0;
    }
    highest = std::max(highest, number);
  }
  return PreStr + IntToStr(highest + 1);
}

TParagraph* TZqRTFDataCollectionBase::FirstPar() const {
  for (const auto& item : FItems) {
    if (TParagraph* first = item->_FFirstPar()) return first;
  }
  return nullptr;
}

TParagraph* TZqRTFDataCollectionBase::FirstBodyPar() const {
  for (const auto& item : FItems) {
    // The first body decides: if it has no paragraphs the result is null, and later bodies are not
    // tried.
    if (item->Kind() == zqIsBody) return item->_FFirstPar();
  }
  return nullptr;
}

// StartWith is searched first and skipped in the later pass, so a match there wins over one in an
// earlier block. With a null StartWith the blocks are searched in list order.
TParagraph* TZqRTFDataCollectionBase::FindParByName(const UnicodeString& Name,
                                                    TZqRTFDataBlock* StartWith,
                                                    bool use_zqat_parname,
                                                    const TZqParagraphTypes& AndTypeIn) {
  if (StartWith != nullptr) {
    if (TParagraph* found = StartWith->FindParByNameEx(Name, AndTypeIn, nullptr, use_zqat_parname))
      return found;
  }
  for (const auto& item : FItems) {
    if (item.get() == StartWith) continue;
    if (TParagraph* found = item->FindParByNameEx(Name, AndTypeIn, nullptr, use_zqat_parname))
      return found;
  }
  return nullptr;
}

TParagraph* TZqRTFDataCollectionBase::FindTableByName(const UnicodeString& Name,
                                                      TZqRTFDataBlock* StartWith) {
  return FindParByName(Name, StartWith, false, TZqParagraphTypes{zqIsTable});
}

TParagraph* TZqRTFDataCollectionBase::FindParWithText(const UnicodeString& findtext,
                                                      TZqRTFDataBlock* StartWith) {
  if (StartWith != nullptr) {
    if (TParagraph* found = StartWith->FindParWithText(findtext)) return found;
  }
  for (const auto& item : FItems) {
    if (item.get() == StartWith) continue;
    if (TParagraph* found = item->FindParWithText(findtext)) return found;
  }
  return nullptr;
}

// Numbers start at 1, and 0 stands for no class. Names are compared in lower case, so "Head" and
// "HEAD" share one number. An unknown name is added, which means that asking for a number can
// lengthen the list. GetAClassName takes the same numbers and gives back the lower-case form.
int32_t TZqRTFDataCollectionBase::GetAClassNr(const UnicodeString& aClassName) {
  if (aClassName.empty()) return 0;
  const UnicodeString name = WideLowerCase(aClassName);
  for (int32_t i = 0; i < FAClasses.Count(); ++i) {
    if (FAClasses.Strings(i) == name) return i + 1;
  }
  return FAClasses.Add(name) + 1;
}

UnicodeString TZqRTFDataCollectionBase::GetAClassName(int32_t nr) const {
  if (nr < 1 || nr > FAClasses.Count()) return UnicodeString();
  return FAClasses.Strings(nr - 1);
}

TParagraph* TZqRTFDataCollectionBase::GetTable(int32_t Index) const {
  if (Index < 0 || Index >= TableCount()) return nullptr;
  return FTableList[static_cast<size_t>(Index)];
}

// =========================================================== transactions

void TZqRTFDataCollectionBase::TransactionStart() {
  FInTransaction = true;
  // A new ID sets the blocks of this transaction apart from those of earlier ones. FInTransaction
  // is a flag and not a depth: a second start takes another ID, and a single commit or rollback
  // ends the transaction for that latest ID only.
  ++FTransactionID;
}

// Only headers and footers without a name are candidates for deletion; named ones stay. With
// DeleteOldHeaderFooter set, those whose ID is not the current one go, and DeleteNewHeaderFooter
// adds those of this transaction. On its own the second flag has no effect.
void TZqRTFDataCollectionBase::TransactionCommit(bool DeleteOldHeaderFooter,
                                                 bool DeleteNewHeaderFooter) {
  if (!FInTransaction) return;
  if (DeleteOldHeaderFooter) {
    for (int32_t i = Count() - 1; i >= 0; --i) {
      if (i >= Count()) continue;
      TZqRTFDataBlock* block = GetItem(i);
      if ((block->Kind() != zqIsHeader && block->Kind() != zqIsFooter) || !block->Name().empty()) {
        continue;
      }
      const bool ofThis = block->TransactionID() == FTransactionID;
      if (!ofThis || DeleteNewHeaderFooter) DeleteRTFData(block);
    }
  }
  for (const auto& item : FItems) {
    // The blocks that remain become ordinary ones. With the ID back at 0, a later rollback no
    // longer matches them.
    if (item->TransactionID() == FTransactionID) item->SetTransactionID(0);
  }
  FInTransaction = false;
}

void TZqRTFDataCollectionBase::TransactionRollback() {
  if (!FInTransaction) return;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;
    TZqRTFDataBlock* block = GetItem(i);
    // Rollback works on whole blocks: those carrying the current ID are deleted. Changes made
    // inside older blocks are not taken back here.
    if (block->TransactionID() == FTransactionID) DeleteRTFData(block);
  }
  FInTransaction = false;
}

// ======================================================= engines, status

void TZqRTFDataCollectionBase::BroadcastToEngines(int32_t code, TObject* param,
                                                  const IZqRTFEngine* exceptFor) {
  FRTFEngines.Broadcast(code, param, exceptFor);
}

void TZqRTFDataCollectionBase::SetRTFEngine(IZqRTFEngine* Engine, bool Attach) {
  if (Engine == nullptr) return;
  if (Attach) {
    FRTFEngines.Attach(Engine);
    return;
  }
  FRTFEngines.Detach(Engine);
  // The cursor keeps its own link to an engine, apart from the list, and RTFEngine would hand it
  // out again after the detach.
  if (FCursor->RTFEngine() == Engine) FCursor->SetRTFEngine(nullptr);
  // A detached engine may be freed; no link to it stays.
  if (FWorkRTFEngine == Engine) FWorkRTFEngine = nullptr;
}

// The working engine comes first, then the one the cursor is used by, and only then the first
// attached one.
IZqRTFEngine* TZqRTFDataCollectionBase::RTFEngine() const {
  if (FWorkRTFEngine != nullptr) return FWorkRTFEngine;
  if (FCursor->RTFEngine() != nullptr) return FCursor->RTFEngine();
  return FRTFEngines.First();
}

void TZqRTFDataCollectionBase::StatusMsg(int32_t Code, const UnicodeString& Msg) {
  if (!FOnStatus) return;
  const uint32_t now = GetTickCount();
  // Milliseconds since the previous call, or 0 for the first. The unsigned subtraction stays right
  // when the tick counter wraps: from 4294967280 to 5 it gives 21. An empty message reports
  // nothing but still restarts the measurement, so it can mark the start of a timed step.
  const uint32_t elapsed = FStatusTime == 0 ? 0 : now - FStatusTime;
  FStatusTime = now;
  if (!Msg.empty()) FOnStatus(this, Code, Msg, elapsed);
}

// The text is marked before the engines hear of it, because they may lay it out during the
// broadcast. The repaint notice follows so that they draw the new layout.
void TZqRTFDataCollectionBase::ReformatAll(bool initializeAll) {
  NeedReformat(true);
  BroadcastToEngines(initializeAll ? zqnReformatInitialize : zqnReformat);
  BroadcastToEngines(zqnRepaint);
}

bool TZqRTFDataCollectionBase::LayOutPagesLeft(TZqRTFDataBlock* block, int32_t ToPage) {
  if (block == nullptr) {
    bool any = false;
    for (int32_t k = 0; k < Count(); ++k) {
      if (TZqRTFDataBlock* b = GetItem(k); b != nullptr && b->FLayoutRestFrom >= 0) {
        // The call stands to the left of the || on purpose. The other way round, the first block
        // that did a step would keep the remaining blocks from getting theirs.
        any = LayOutPagesLeft(b, ToPage) || any;
      }
    }
    return any;
  }
  // A negative FLayoutRestFrom means no pages are left over. While the document is locked nothing
  // is laid out and the rest stays for a later call.
  if (block->FLayoutRestFrom < 0 || Locked() >= 1) return false;
  block->ReformatLeavingRest(block->FLayoutRestFrom, ToPage, ToPage < MaxInt ? ToPage : -1,
                             nullptr);
  BroadcastToEngines(zqnLayoutRestStep, block);
  // True says that a step was made, not that the block is finished; FLayoutRestFrom tells whether
  // pages remain.
  return true;
}

void TZqRTFDataCollectionBase::UpdateReformatMode(bool FormatToPrinter, bool DoNotReformat) {
  if (FRTFProps == nullptr) return;
  FRTFProps->SetFormatToPrinter(FormatToPrinter);
  // The new settings and the emptied font cache take effect here too, but existing layouts stay as
  // they are until something else asks for a new one.
  if (DoNotReformat) {
    FRTFProps->FontCache()->Clear();
    FRTFProps->SetAlwaysFormatWithScreenRes((FFormatOptionsEx & zqfAlwaysFormatWithScreenRes) != 0);
    return;
  }
  UpdateReformatMode();
}

void TZqRTFDataCollectionBase::UpdateReformatMode() {
  if (FRTFProps == nullptr) return;
  FRTFProps->FontCache()->Clear();
  FRTFProps->SetAlwaysFormatWithScreenRes((FFormatOptionsEx & zqfAlwaysFormatWithScreenRes) != 0);
  // Property objects can be shared by several documents. The switch and the font cache belong to
  // the shared object, so each attached document is laid out again, not just this one.
  for (int32_t i = 0; i < FRTFProps->AttachedRTFDataCount(); ++i) {
    FRTFProps->AttachedRTFData(i)->ReformatAll(true);
  }
}

// ============================================== properties and attributes

void TZqRTFDataCollectionBase::SetRTFProps(TZqRTFProps* props) {
  // Setting the same object again must not detach and attach the document anew. Otherwise the old
  // object is left before the new one is joined, so the document is registered with one at a time.
  if (props == FRTFProps) return;
  if (FRTFProps != nullptr) FRTFProps->DetachRTFData(this);
  FInRTFProps = 0;
  FRTFProps = props;
  if (FRTFProps == nullptr) {
    FDefaultFont->SetParent(nullptr);
    return;
  }
  FInRTFProps = FRTFProps->AttachRTFData(this);
  // The font gets its parent before Apply, and both come after the attach, so that Apply finds the
  // document with its new properties in place.
  FDefaultFont->SetParent(this);
  FDefaultFont->Apply();
}

// The document owns these properties and makes them once; later calls select the same object
// again. The returned pointer is valid only as long as the document lives.
TZqRTFProps* TZqRTFDataCollectionBase::MakeRTFProps() {
  if (!FOwnRTFEngineProps) FOwnRTFEngineProps = std::make_unique<TZqRTFProps>(nullptr);
  SetRTFProps(FOwnRTFEngineProps.get());
  return FOwnRTFEngineProps.get();
}

void TZqRTFDataCollectionBase::MakeSpecialTextAttr() {
  struct TMarkers {
    const char16_t* opening;
    const char16_t* closing;
    const char16_t* singular;
    TColor color;
  };
  // Fills the slot for one kind and returns a plain pointer for setting it up. The slot keeps
  // ownership, and a second call for the same kind would free the object behind an earlier
  // pointer.
  auto make = [this](TZqSpecialCharacterAttrKind kind, bool showsMarkers) {
    auto& slot = FSpecialTextAttr[kind];
    if (showsMarkers) {
      slot = std::make_unique<TCharacterAttrTags>(kind, this);
    } else {
      slot = std::make_unique<TCharacterAttr>(kind, this);
    }
    return slot.get();
  };
  auto markers = [](TCharacterAttr* attr, const TMarkers& m) {
    attr->SetCodeOpeningText(m.opening);
    attr->SetCodeClosingText(m.closing);
    attr->SetCodeSingularText(m.singular);
    attr->SetCodeTextColor(m.color);
  };
  make(zqHiddenText, false)->SetHidden(true);
  make(zqFootnote, false)->SetSuperScript(tsTRUE);
  TCharacterAttr* insertPoints = make(zqInsertpoints, true);
  markers(insertPoints, {u"\u00AB", u"\u00BB", u":", clRed});
  insertPoints->SetTextColor(clRed);
  insertPoints->SetUseTextColor(true);
  // Every colour given here is one that shows.
  TCharacterAttr* hyperlink = make(zqHyperlink, true);
  hyperlink->SetUnderline(tsTRUE);
  hyperlink->SetUnderlineColor(clBlue);
  hyperlink->SetUseUnderlineColor(true);
  hyperlink->SetHotUnderline(tsTRUE);
  hyperlink->SetHotUnderlineColor(clRed);
  hyperlink->SetUseHotUnderlineColor(true);
  hyperlink->SetHotTextColor(clRed);
  hyperlink->SetUseHotTextColor(true);
  markers(hyperlink, {u"[a]", u"[/a]", u"[a/]", clRed});
  markers(make(zqSPANStyle, true), {u"[s %Y]", u"[/s]", u"[s/]", clGray});
  make(zqAutomaticText, false);
  TCharacterAttr* protectedText = make(zqProtectedText, false);
  markers(protectedText, {u"\u00BA", u"\u00BB", u"\u00D3", clRed});
  protectedText->SetCodeTextFont(u"Wingdings 2");
  protectedText->SetCodeTextCharset(2);
  markers(make(zqBookmarkedText, true), {u"[b:%N]", u"[/b]", u"[b:%N/]", clGreen});
  TCharacterAttr* insertedText = make(zqInsertedText, false);
  insertedText->SetTextColor(clGreen);
  insertedText->SetUseTextColor(true);
  TCharacterAttr* deletedText = make(zqDeletedText, false);
  deletedText->SetStrikeOut(tsTRUE);
  deletedText->SetStrikeOutColor(clRed);
  deletedText->SetUseStrikeOutColor(true);
  TCharacterAttr* highlight = make(zqWordHighlight, false);
  highlight->SetBackgroundColor(clYellow);
  highlight->SetUseBackgroundColor(true);
  make(zqFieldTextObjects, false);
  // Set after the defaults: a changed display asks the views for a new
  // layout.
  for (auto& attr : FSpecialTextAttr) {
    // Every slot is dereferenced here, so each kind must have been made above; a new kind needs
    // its own make call. Attaching the handler this late also keeps the setup itself from sending
    // a broadcast for each property.
    attr->OnAttributeChanged = [this](TObject*, TZqSpecialCharacterAttrKind, bool) {
      BroadcastToEngines(zqnReformat);
    };
  }
}

TCharacterAttr* TZqRTFDataCollectionBase::SpecialTextAttr(TZqSpecialCharacterAttrKind kind) const {
  return kind < kSpecialTextKinds ? FSpecialTextAttr[kind].get() : nullptr;
}

// Serves both the default attributes and the ANSI text attributes. It acts only when the cursor
// stands in an empty paragraph: with no characters there to carry the attributes, the paragraph
// itself keeps them in its loaded entry.
void TZqRTFDataCollectionBase::DefaultAttrChanged(TZqOwnedCharAttrInterface* Sender) {
  TParagraph* par = FCursor->active_paragraph;
  if (par == nullptr || par->CharCount != 0 || Sender == nullptr || FRTFProps == nullptr) return;
  const uint32_t entry = Sender->GetCharAttr();
  // An unchanged entry ends here, so no empty undo step is recorded and no new measuring is asked
  // for.
  if (par->LoadedCharAttr() == entry) return;
  // The empty paragraph's own mark is saved with it: a change of its own,
  // which the step of the command takes back.
  TZqRTFDataBlock* block = par->RTFDataBlock();
  if (block != nullptr && block->ActivateUNDO()) {
    // The undo record has to be taken before the entry is overwritten, or it would hold the new
    // state.
    UndoBufferSaveTo(par, zquReplaceParText, zqutChangeAttributes);
  }
  par->SetLoadedCharAttr(entry);
  par->prop.Include(paprMustInit);
}

// Deletion is allowed unless a handler sets mayDelete to false; without a handler the answer is
// true.
bool TZqRTFDataCollectionBase::MayDeletePar(TParagraph* Par, TZqParagraphType ParType) {
  bool mayDelete = true;
  if (FOnCheckParagraphDeletion) FOnCheckParagraphDeletion(this, Par, ParType, mayDelete);
  return mayDelete;
}

std::unique_ptr<TZqTextStyle> TZqRTFDataCollectionBase::RequestStyle(const UnicodeString& StyleName,
                                                                     int32_t NumberLevel) {
  // Spacing and indents in twips, sizes in hundredths of a point; -1 means
  // the tag leaves the attribute unset.
  struct TTagDefaults {
    const char16_t* tag;
    int32_t spaceBefore, indentLeft, indentRight, spaceAfter, fontSize;
    bool bold;
    int32_t numberMode;
  };
  // "H1" is looked up as h1 and gets 75 twips (3.75 points) before, no space after, 24 point bold
  // text and no number mode. For "ol" the left indent is 495 twips and the number mode 1, while
  // the font size stays unset. Zeros for spacing and indents are stored as real values.
  static constexpr TTagDefaults kTags[] = {
      {u"p", 0, 0, 0, 150, 900, false, -1},  {u"h1", 75, 0, 0, 0, 2400, true, -1},
      {u"h2", 75, 0, 0, 75, 1800, true, -1}, {u"h3", 75, 0, 0, 75, 1800, true, -1},
      {u"h4", 75, 0, 0, 0, 1200, true, -1},  {u"h5", 75, 0, 0, 0, 1000, true, -1},
      {u"h6", 75, 0, 0, 0, 1000, true, -1},  {u"ul", 0, 495, 0, 0, -1, false, 24},
      {u"ol", 0, 495, 0, 0, -1, false, 1},
  };
  auto style = std::make_unique<TZqTextStyle>(FRTFProps);
  const UnicodeString name = WideLowerCase(StyleName);
  for (const TTagDefaults& tag : kTags) {
    if (name != tag.tag) continue;
    style->ASet(ZqAT_SpaceBefore, tag.spaceBefore);
    style->ASet(ZqAT_IndentLeft, tag.indentLeft);
    style->ASet(ZqAT_IndentRight, tag.indentRight);
    style->ASet(ZqAT_SpaceAfter, tag.spaceAfter);
    if (tag.fontSize >= 0) style->ASet(ZqAT_CharFontSize, tag.fontSize);
    if (tag.bold) style->ASetCharStyle(tsTRUE, ZqStyleBit(afsBold));
    if (tag.numberMode >= 0) style->ASet(ZqAT_NumberMode, tag.numberMode);
    break;
  }
  // The handler runs after the defaults, so it can adjust them, and it gets the name in the
  // caller's spelling. A tag missing from the table arrives as a style without attributes, which
  // is also what the caller receives when no handler is set.
  if (FOnRequestStyleEvent) FOnRequestStyleEvent(this, FRTFProps, StyleName, NumberLevel, style);
  return style;
}
