// The paragraph node: creation, destruction, copying of attributes and
// text, flags, class names and sections.
#include "source/model/ZqParagraph.h"

#include <algorithm>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqReferenceHolders.h"
#include "source/model/ZqTextObj.h"

namespace {

// Serial numbers of paragraphs; paragraphs live on one thread.
uint32_t gParagraphSerial = 0;

// The hidden style counts when its bit is set in the record's ZqAT_CharStyleON value and the
// record's ZqAT_CharStyleMask value does not rule it out. A record with no mask value lets the ON
// bit stand alone; one whose mask value lacks the bit gives false even with the ON bit set.
// Missing props, a missing attribute table or an index that GetCharAttr can't resolve all give
// false.
bool EntryHasHiddenStyle(TZqRTFProps* props, uint32_t entry) {
  if (props == nullptr || props->Attributes() == nullptr) return false;
  TZqCharAttr record;
  // An entry carries flag bits beside the record index, so they are masked off before the lookup.
  if (!props->Attributes()->GetCharAttr(entry & ZqCharAttrIndexMask, record)) return false;
  const uint16_t hidden = static_cast<uint16_t>(ZqStyleBit(afsHidden));
  const uint16_t mask = record.Mask();
  // Value n of a record sits at Values[n - 1] and is present when bit n - 1 of the mask is set,
  // hence the - 1 in both places.
  const bool on = (mask & (1u << (ZqAT_CharStyleON - 1))) != 0 &&
                  (record.Values[ZqAT_CharStyleON - 1] & hidden) != 0;
  const bool decided = (mask & (1u << (ZqAT_CharStyleMask - 1))) == 0 ||
                       (record.Values[ZqAT_CharStyleMask - 1] & hidden) != 0;
  return on && decided;
}

}  // namespace

// ------------------------------------------------------------- lifecycle

TParagraph::TParagraph(TZqRTFDataBlock* RTFData)
    : TZqTextStyle(RTFData != nullptr ? RTFData->RTFProps() : nullptr) {
  Init(RTFData);
}

TParagraph::TParagraph(TZqRTFProps* props, TZqRTFDataBlock* RTFData) : TZqTextStyle(props) {
  Init(RTFData);
}

// Both constructors end here. The serial is raised before it is taken, so the first paragraph gets
// 1, and the flags start with both paprMustInit and paprMustReformat so that new text is measured
// and laid out.
void TParagraph::Init(TZqRTFDataBlock* RTFData) {
  FIDPTR = ++gParagraphSerial;
  SetRTFDataBlock(RTFData);
  prop = TParProp{paprMustInit, paprMustReformat};
}

TParagraph::~TParagraph() {
  // A paragraph freed on its own takes its subtree along; chains freed
  // together were announced as a whole.
  if (!FFreeing) ZqParagraphsGoing(this, false);
  ParagraphObjClear();
  // A destructor cannot raise: an object that names another paragraph is
  // left to that paragraph instead of being freed twice.
  for (size_t slot = 0; slot < FTextObjectRefs.size(); ++slot) {
    TZqTextObj* obj = FTextObjectRefs[slot].get();
    // Ownership is decided by FParentParObj: whoever places an object in this table must set it to
    // this paragraph, or the object is let go here without being freed.
    if (obj != nullptr && obj->FParentParObj != this) {
      (void)FTextObjectRefs[slot].release();
      continue;
    }
    FreeObjectAt(slot);
  }
  FTextObjectRefs.clear();
  FRTLCarets.reset();
  // The member is emptied before its chain is freed, so this paragraph does not point at nodes
  // that are being deleted. The children below are handled the same way.
  TParagraph* templates = FTemplatePar;
  FTemplatePar = nullptr;
  FreePreparedChain(templates);
  Lines.clear();
  TParagraph* children = FChildPar;
  FChildPar = nullptr;
  FreePreparedChain(children);
  // The data block is detached last, so the steps above can still reach it through RTFDataBlock().
  SetRTFDataBlock(nullptr);
}

// Frees first, the siblings after it and everything below them. The announcement has to come while
// the links are whole, because FreePreparedChain cuts them node by node.
void TParagraph::FreeChain(TParagraph* first) {
  ZqParagraphsGoing(first, true);
  FreePreparedChain(first);
}

// Frees without announcing, so the caller must have done that already. An explicit stack replaces
// recursion, which keeps deep nesting off the call stack. For A with child B and sibling C, B's
// chain is pushed while A is handled, then A, C and B are deleted in that order. A null chain does
// nothing.
void TParagraph::FreePreparedChain(TParagraph* first) {
  // Chains still to free; a node hands its own chains over before it is
  // deleted, so no destructor ever descends into another.
  std::vector<TParagraph*> chains;
  if (first != nullptr) chains.push_back(first);
  while (!chains.empty()) {
    TParagraph* p = chains.back();
    chains.pop_back();
    while (p != nullptr) {
      // The sibling has to be read first, as the link is cleared below and the node is then
      // deleted.
      TParagraph* next = p->FNextPar;
      if (p->FChildPar != nullptr) chains.push_back(p->FChildPar);
      if (p->FTemplatePar != nullptr) chains.push_back(p->FTemplatePar);
      p->FChildPar = nullptr;
      p->FTemplatePar = nullptr;
      p->FNextPar = nullptr;
      p->FPrevPar = nullptr;
      p->FParentPar = nullptr;
      // Tells the destructor that this node has been announced. With the chains also emptied
      // above, its own calls of FreePreparedChain get null and return at once.
      p->FFreeing = true;
      delete p;
      p = next;
    }
  }
}

void TParagraph::LengthChanged() {
  if (TZqRTFDataBlock* block = RTFDataBlock()) block->ParLengthChanged(this);
}

void TParagraph::LinksChanged() {
  if (TZqRTFDataBlock* block = RTFDataBlock()) block->TreeChanged();
}

// Clears this node's own links and nothing else. Neighbours and parent that still point here must
// be relinked by the caller, who also takes charge of the children, since they are neither freed
// nor told. LinksChanged is not called either.
void TParagraph::LowLevelRemoveFromList() {
  FChildPar = nullptr;
  FParentPar = nullptr;
  FNextPar = nullptr;
  FPrevPar = nullptr;
}

// ---------------------------------------------------------------- context

TZqRTFDataCollectionBase* TParagraph::RTFDataCollection() const {
  TZqRTFDataBlock* block = RTFDataBlock();
  return block != nullptr ? block->RTFData() : nullptr;
}

TZqRTFDataCursor* TParagraph::Cursor() const {
  TZqRTFDataCollectionBase* data = RTFDataCollection();
  return data != nullptr ? data->Cursor() : nullptr;
}

// Gives the cursor just when this paragraph carries the dropped marker and the cursor is not
// locked; callers must expect null in the other cases.
TZqRTFDataCursor* TParagraph::MarkerCursor() const {
  if (!prop.Contains(paprHasDroppedMarker)) return nullptr;
  TZqRTFDataCursor* cursor = Cursor();
  return cursor != nullptr && !cursor->Locked() ? cursor : nullptr;
}

bool TParagraph::UndoActive() const {
  TZqRTFDataBlock* block = RTFDataBlock();
  return block != nullptr && block->ActivateUNDO() && block->RTFData() != nullptr;
}

// Hands the record on without asking UndoActive, and does nothing when the paragraph has no data
// collection.
void TParagraph::RecordUndo(TZqUndoType typ, TZqUndoKind kind, int32_t posinpar) {
  if (TZqRTFDataCollectionBase* data = RTFDataCollection()) {
    data->UndoBufferSaveTo(this, typ, kind, posinpar);
  }
}

// Without a data collection the result is 0, so each option tested by a bit reads as off.
// FormatOptionsEx works alike.
uint32_t TParagraph::FormatOptions() const {
  TZqRTFDataCollectionBase* data = RTFDataCollection();
  return data != nullptr ? data->FormatOptions() : 0;
}

uint32_t TParagraph::FormatOptionsEx() const {
  TZqRTFDataCollectionBase* data = RTFDataCollection();
  return data != nullptr ? data->FormatOptionsEx() : 0;
}

// -------------------------------------------------------------- node data

void TParagraph::SetParagraphType(TZqParagraphType type) {
  // Setting the same type again must not cost a new measurement, so paprMustInit is raised on a
  // real change alone.
  if (type == FParagraphType) return;
  FParagraphType = type;
  prop.Include(paprMustInit);
}

// Converts FIsWidth from pixels to twips, 1440 to the inch, rounded to the nearest: 7 pixels at
// 110 per inch give (10080 + 55) / 110 = 92. A width or resolution of zero or less gives 0, which
// also keeps the division from meeting a zero.
int32_t TParagraph::IsWidthTw() const {
  const TZqRTFProps* props = RTFProps();
  const int32_t resolution = props != nullptr ? props->XPixelsPerInch() : 0;
  if (FIsWidth <= 0 || resolution <= 0) return 0;
  // The product is formed in 64 bits because it outgrows 32 bits from 1,491,309 pixels on.
  return static_cast<int32_t>((int64_t{FIsWidth} * 1440 + resolution / 2) / resolution);
}

// The list is made on first use and stays owned by the paragraph, so the pointer ends with it or
// with SetCustomParameters(nullptr). Asking for the list creates it; test FCustomParameters itself
// to learn whether there is one.
TStringList* TParagraph::CustomParameters() {
  if (!FCustomParameters) FCustomParameters = std::make_unique<TStringList>();
  return FCustomParameters.get();
}

void TParagraph::SetCustomParameters(const TStrings* list) {
  if (list == nullptr) {
    FCustomParameters.reset();
    return;
  }
  // The paragraph's own list may be handed back in; assigning it to itself is skipped.
  if (list == FCustomParameters.get()) return;
  CustomParameters()->Assign(list);
}

// Derives the name from the type, the flags and the parent, and uses the stored class number where
// the type leaves the name open. Number 0 means no class and reads as an empty string.
UnicodeString TParagraph::AClass() {
  TZqRTFDataCollectionBase* data = RTFDataCollection();
  const UnicodeString className =
      data != nullptr && FAClassNr != 0 ? data->GetAClassName(FAClassNr) : UnicodeString();
  switch (FParagraphType) {
    case zqIsSTDPar:
      // A cell needs both its flag and a table row as parent. Such a cell answers td or th even
      // when it has a class number; without the row it falls through to the class name.
      if (prop.Contains(paprIsTable) && FParentPar != nullptr &&
          FParentPar->FParagraphType == zqIsTableRow) {
        return prop.Contains(paprIsHeader) ? u"th" : u"td";
      }
      return className;
    case zqIsHTML_DIV:
    case zqIsXMLTag:
      return className;
    case zqIsHTML_LI:
      return u"li";
    case zqIsHTML_CODE:
      return className.empty() ? u"CODE" : className;
    case zqIsXMLComment:
      return u"COMMENT";
    case zqIsTable:
      return u"table";
    case zqIsTableRow:
      return u"tr";
    case zqIsXMLTopLevel:
    case zqIsXMLSubLevel:
    case zqIsXMLDataLevel:
      return className.empty() ? Name() : className;
    case zqIsReportGroup:
      return u"REP_GROUP";
    case zqIsReportHeaderBand:
      return u"REP_HEADER";
    case zqIsReportDataBand:
      return u"REP_DATA";
    case zqIsReportFooterBand:
      return u"REP_FOOTER";
    // SetAClass stores dir, ol and ul as the same type, so which one is read back depends on the
    // number style: none, or one to be skipped, gives DIR. A style without a number mode counts as
    // mode 0 and gives OL.
    case zqIsHTML_UOL: {
      int32_t level = 0;
      bool skip = false;
      TZqTextStyle* numberStyle = GetNumberStyle(level, skip);
      if (numberStyle == nullptr || skip) return u"DIR";
      const int32_t mode = numberStyle->AGetDef(ZqAT_NumberMode, 0);
      return mode == 19 || mode == 24 ? u"UL" : u"OL";
    }
    case zqIsTextBoxPar:
      return u"SUBPAR";
    case zqIsTableRowGroup:
    case zqIsTableTemplateList:
      return UnicodeString();
  }
  return UnicodeString();
}

// Turns a name into type, flags and class number, the counterpart of AClass. The tests run from
// the special names to the general case, and a name that the type or flags already express leaves
// the class number at 0.
void TParagraph::SetAClass(const UnicodeString& name) {
  struct TKindName {
    const char16_t* name;
    TZqParagraphType type;
  };
  static constexpr TKindName kKinds[] = {{u"table", zqIsTable},
                                         {u"tr", zqIsTableRow},
                                         {u"REP_GROUP", zqIsReportGroup},
                                         {u"SUBPAR", zqIsTextBoxPar},
                                         {u"REP_HEADER", zqIsReportHeaderBand},
                                         {u"REP_DATA", zqIsReportDataBand},
                                         {u"REP_FOOTER", zqIsReportFooterBand},
                                         {u"dir", zqIsHTML_UOL},
                                         {u"ol", zqIsHTML_UOL},
                                         {u"ul", zqIsHTML_UOL},
                                         {u"CODE", zqIsHTML_CODE}};
  // An empty name resets type and class but leaves paprIsTable as it is, so a cell stays a cell.
  if (name.empty()) {
    SetParagraphType(zqIsSTDPar);
    FAClassNr = 0;
    return;
  }
  if (SameText(name, u"td") || SameText(name, u"th")) {
    SetParagraphType(zqIsSTDPar);
    prop.Include(paprIsTable);
    if (SameText(name, u"th")) {
      prop.Include(paprIsHeader);
    } else {
      prop.Exclude(paprIsHeader);
    }
    FAClassNr = 0;
    return;
  }
  if (SameText(name, u"li")) {
    // A cell keeps its type when it is named li, as zqIsHTML_LI would make AClass answer li in
    // place of td or th.
    if (!prop.Contains(paprIsTable)) SetParagraphType(zqIsHTML_LI);
    FAClassNr = 0;
    return;
  }
  for (const TKindName& kind : kKinds) {
    if (SameText(name, kind.name)) {
      SetParagraphType(kind.type);
      FAClassNr = 0;
      return;
    }
  }
  // A name that matched nothing above becomes a DIV whose class number comes from the data
  // collection; AClass turns that number back into the name.
  SetParagraphType(zqIsHTML_DIV);
  if (TZqRTFDataCollectionBase* data = RTFDataCollection()) FAClassNr = data->GetAClassNr(name);
}

// ------------------------------------------------------------------ flags

bool TParagraph::IncludeProp(TParOneProp flag) {
  bool changed = false;
  const TParagraph* stop = this;
  for (TParagraph* p = this; p != nullptr; p = p->NextWithin(stop)) {
    if (!p->prop.Contains(flag)) {
      p->prop.Include(flag);
      changed = true;
    }
  }
  return changed;
}

bool TParagraph::ExcludeProp(TParOneProp flag) {
  bool changed = false;
  const TParagraph* stop = this;
  for (TParagraph* p = this; p != nullptr; p = p->NextWithin(stop)) {
    if (p->prop.Contains(flag)) {
      p->prop.Exclude(flag);
      changed = true;
    }
  }
  return changed;
}

void TParagraph::IncludeProps(const TParProp& flags) {
  for (TParagraph* p = this; p != nullptr; p = p->NextWithin(this)) p->prop += flags;
}

void TParagraph::ExcludeProps(const TParProp& flags) {
  for (TParagraph* p = this; p != nullptr; p = p->NextWithin(this)) p->prop -= flags;
}

// Looks at this paragraph and its direct children, not deeper, so a flag set on a grandchild alone
// is not found here.
bool TParagraph::HasProp(TParOneProp flag) const {
  if (prop.Contains(flag)) return true;
  for (const TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) {
    if (c->prop.Contains(flag)) return true;
  }
  return false;
}

// The option that ignores hard page breaks wins over both flags. After that a break on the row
// counts for a paragraph inside it.
bool TParagraph::IsNewPage() const {
  if ((FormatOptionsEx() & zqfIgnoreHardPagebreaks) != 0) return false;
  if (prop.Contains(paprNewPage)) return true;
  const TParagraph* row = ParentRow();
  return row != nullptr && row->prop.Contains(paprNewPage);
}

// Inside a table the break belongs to the row, so the flag is written there, where IsNewPage looks
// as its second step.
void TParagraph::SetIsNewPage(bool value) {
  TParagraph* target = ParentRow();
  if (target == nullptr) target = this;
  if (value) {
    target->prop.Include(paprNewPage);
  } else {
    target->prop.Exclude(paprNewPage);
  }
}

bool TParagraph::Hidden() {
  if (FParagraphType == zqIsHTML_UOL) return true;
  // An empty paragraph that a web page left over shows nothing; a table,
  // a row, a cell or a paragraph holding others is empty of text by
  // nature and shows what it holds.
  if (CharCount == 0 && State().Contains(zqstLoadedFromHTML) && FChildPar == nullptr &&
      FParagraphType != zqIsTable && FParagraphType != zqIsTableRow &&
      !prop.Contains(paprIsTable)) {
    return true;
  }
  if (prop.Contains(paprHidden) || State().Contains(zqstHidden) || State().Contains(zqstHidden2)) {
    return true;
  }
  // From here on the text itself decides, and only if the option asks for it. An empty paragraph
  // is judged by the attribute it was loaded with.
  if ((FormatOptionsEx() & zqfHideParagraphWithHiddenText) == 0) return false;
  if (CharCount == 0) return EntryHasHiddenStyle(RTFProps(), FLoadedCharAttr);
  // Until the paragraph is initialised again its measurements may belong to older text, so it
  // counts as shown.
  if (prop.Contains(paprMustInit)) return false;
  if (!CharPos.empty()) {
    for (int32_t i = 0; i < MeasuredCount(); ++i) {
      if (CharPos[i].Width > 1) return false;
    }
  }
  for (int32_t i = 0; i < CharCount; ++i) {
    if (CharItem[i] > 3) continue;
    const uint32_t entry = CharAttr.empty() ? 0 : CharAttr[i];
    if (!EntryHasHiddenStyle(RTFProps(), entry)) return false;
  }
  return true;
}

void TParagraph::SetHidden(bool value) {
  if (value) {
    prop.Include(paprHidden);
  } else {
    prop.Exclude(paprHidden);
  }
}

// --------------------------------------------------------------- sections

TParagraph* TParagraph::SectionHolder() {
  for (TParagraph* p = this; p != nullptr; p = p->FParentPar) {
    if (p->FParagraphType == zqIsTableRow) return p;
  }
  return this;
}

// Sections may start at a top-level paragraph, or at a row whose table is itself top-level. A data
// block that holds no sections rules out both; having no block at all does not.
bool TParagraph::CanStartSection() {
  const TParagraph* holder = SectionHolder();
  const TZqRTFDataBlock* block = holder->RTFDataBlock();
  if (block != nullptr && !block->HoldsSections()) return false;
  const TParagraph* parent = holder->ParentPar();
  if (parent == nullptr) return true;
  return holder->ParagraphType() == zqIsTableRow && parent->IsTable() &&
         parent->ParentPar() == nullptr;
}

// Flag and id go to the holder, which may be a row above this paragraph. When the answer is false
// nothing has been changed.
bool TParagraph::SetSectionStart(int32_t id) {
  if (!CanStartSection()) return false;
  TParagraph* target = SectionHolder();
  target->SectionID = id;
  target->prop.Include(paprNewSection);
  return true;
}

void TParagraph::LeaveSections() {
  for (TParagraph* p = this; p != nullptr; p = p->NextWithin(this)) {
    if (!p->prop.Contains(paprNewSection) && p->SectionID == 0) continue;
    // A page break goes along with the section start it stands on, while one on a paragraph
    // without paprNewSection stays. This must run before the flag is cleared on the next line,
    // since it tests that flag.
    if (p->prop.Contains(paprNewSection)) p->prop.Exclude(paprNewPage);
    p->prop.Exclude(paprNewSection);
    p->SectionID = 0;
  }
}

TZqRTFSectionProps* TParagraph::StartNewSection(bool with_undo) {
  TZqRTFDataCollectionBase* data = RTFDataCollection();
  if (data == nullptr || !CanStartSection()) return nullptr;
  TParagraph* target = SectionHolder();
  // The undo record has to be taken before SectionID is overwritten, and from the holder, because
  // that is the paragraph that changes.
  if (with_undo) data->UndoBufferSaveTo(target, zquStoreSectionID, zqutAny);
  // The section is added after the checks, so a refused call leaves no unused section behind in
  // the collection.
  TZqRTFSectionProps* section = data->AddSectionProps();
  target->SectionID = section->SectionID();
  target->prop.Include(paprNewSection);
  return section;
}

// Walks back from this paragraph through prev() to the nearest section start. A start flag with id
// 0 is passed over, and null means that no numbered section begins on the way.
TZqRTFSectionProps* TParagraph::CurrentSection() {
  TZqRTFDataCollectionBase* data = RTFDataCollection();
  if (data == nullptr) return nullptr;
  for (const TParagraph* p = this; p != nullptr; p = p->prev()) {
    if (p->prop.Contains(paprNewSection) && p->SectionID != 0) {
      return data->GetSectionProps(p->SectionID);
    }
  }
  return nullptr;
}

// ----------------------------------------------------------- notification

void TParagraph::ParChanged() {
  for (TCustomParagraphObj* obj = FCustomParagraphObjects; obj != nullptr; obj = obj->Next()) {
    obj->ParChanged();
  }
  TZqRTFDataBlock* block = RTFDataBlock();
  if (block == nullptr || block->LockTextBoxChangeEventForCount() != 0) return;
  TZqRTFDataCollectionBase* data = block->RTFData();
  if (data == nullptr || !data->FAfterChangeTextBoxPar) return;
  if (TParagraph* textBox = ParentSubPar()) data->FAfterChangeTextBoxPar(data, this, textBox);
}

// Only marks the work: the paragraph will be measured again and the block knows that it needs a
// new layout. Nothing is laid out during the call.
void TParagraph::Refresh() {
  prop.Include(paprMustInit);
  if (TZqRTFDataBlock* block = RTFDataBlock()) block->SetNeedReformat(true);
}

// --------------------------------------------------------------- copying

uint32_t TParagraph::TranslateCharAttr(const TParagraph& source, uint32_t entry) const {
  const uint32_t flags = entry & ~ZqCharAttrIndexMask;
  const uint32_t index = entry & ZqCharAttrIndexMask;
  if (index == 0 || source.RTFProps() == RTFProps() || source.RTFProps() == nullptr ||
      RTFProps() == nullptr) {
    return entry;
  }
  // The record travels by value: fonts by name, colours by colour value,
  // texts by their text, like any attribute store between documents.
  TZqTextStyle from(source.RTFProps());
  from.SetCharAttrIndex(index);
  TZqTextStyle to(RTFProps());
  to.Assign(&from);
  // The flag bits were kept out of the translation and are joined to the new index here.
  return to.CharAttrIndex() | flags;
}

// Characters that stand for objects are passed over, so the attribute comes from real text. Text
// made up of objects alone falls back to the loaded attribute.
uint32_t TParagraph::FirstTextCharAttr() const {
  if (CharAttr.empty()) return FLoadedCharAttr;
  for (int32_t i = 0; i < CharCount; ++i) {
    if (!IsCharObject(i)) return CharAttr[i];
  }
  return FLoadedCharAttr;
}

void TParagraph::Assign(const TZqTextStyle* Source, bool TextToo,
                        const TZqTextObjTypes& SkipObjects, bool IgnoreParagraphObjects) {
  if (Source == nullptr) return;
  TZqTextStyle::Assign(Source);
  const auto* source = dynamic_cast<const TParagraph*>(Source);
  if (source != nullptr && source != this) {
    // When the text stays behind, the attribute of the source's first text character is taken as
    // the loaded one, so the visible formatting still comes across.
    const uint32_t loaded = TextToo ? source->FLoadedCharAttr : source->FirstTextCharAttr();
    FLoadedCharAttr = loaded == 0 ? 0 : TranslateCharAttr(*source, loaded);
    if (TextToo) {
      if (!IgnoreParagraphObjects) {
        ParagraphObjClear();
        // Added from the last so that the copies keep the source's order.
        std::vector<const TCustomParagraphObj*> objects;
        for (const TCustomParagraphObj* obj = source->FCustomParagraphObjects; obj != nullptr;
             obj = obj->Next()) {
          objects.push_back(obj);
        }
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
          ParagraphObjAdd((*it)->CreateCopy().release());
        }
      }
      const bool otherProps = source->RTFProps() != RTFProps();
      // Whole arrays can be copied when both paragraphs share their props and no object might have
      // to be left out. Otherwise each character needs its index translated or its object checked.
      // A skip list does not matter when the source has no object slots.
      if (otherProps || (!source->FTextObjectRefs.empty() && !SkipObjects.Empty())) {
        CopyTextFrom(*source, SkipObjects);
      } else {
        CopyArraysFrom(*source);
      }
      prop.Include(paprMustReformat);
    }
  }
  prop.Include(paprMustInit);
}

// Replaces text, objects, measurements and custom parameters with the source's. It relies on both
// paragraphs sharing props, because the attribute indexes are taken over untranslated.
void TParagraph::CopyArraysFrom(const TParagraph& source) {
  FreeObjectTable();
  CharAttr = source.CharAttr;
  CharItem = source.CharItem;
  _CharObjectIndex = source._CharObjectIndex;
  CharPos = source.CharPos;
  // The table keeps the source's size, empty slots included, so that the copied _CharObjectIndex
  // values go on naming the right slots.
  FTextObjectRefs.resize(source.FTextObjectRefs.size());
  for (size_t i = 0; i < source.FTextObjectRefs.size(); ++i) {
    const TZqTextObj* from = source.FTextObjectRefs[i].get();
    if (from == nullptr) continue;
    std::unique_ptr<TZqTextObj> copy = from->CreateCopy(this);
    // Without this the destructor would take the copy for another paragraph's object and let it go
    // unfreed.
    copy->FParentParObj = this;
    // The plain pointer is taken before the move empties copy, so that Assign can run once the
    // object is in its slot.
    TZqTextObj* placed = copy.get();
    FTextObjectRefs[i] = std::move(copy);
    placed->Assign(from);
  }
  FRTLCarets.reset();
  Lines.clear();
  CharCount = source.CharCount;
  // The block is told after CharCount has its new value, so that it can read the right length.
  LengthChanged();
  CharMax = static_cast<int32_t>(CharItem.size());
  if (source.FCustomParameters) {
    CustomParameters()->Assign(source.FCustomParameters.get());
  } else {
    FCustomParameters.reset();
  }
}

// Adds the source's characters one by one behind the text already here, with each attribute index
// translated into this paragraph's props.
void TParagraph::CopyTextFrom(const TParagraph& source, const TZqTextObjTypes& SkipObjects) {
  SetCapacity(CharCount + source.CharCount + 4);
  uint32_t lastSourceIndex = 0;
  uint32_t lastTranslated = 0;
  bool haveLast = false;
  for (int32_t i = 0; i < source.CharCount; ++i) {
    const uint32_t entry = source.CharAttr.empty() ? 0 : source.CharAttr[i];
    const uint32_t index = entry & ZqCharAttrIndexMask;
    // Neighbouring characters mostly share a record, so the last translation is reused: indexes 5,
    // 5, 5, 8 are translated twice, not four times. Flags differ per character and are therefore
    // kept out of this.
    if (!haveLast || index != lastSourceIndex) {
      lastSourceIndex = index;
      lastTranslated = TranslateCharAttr(source, index) & ZqCharAttrIndexMask;
      haveLast = true;
    }
    const uint32_t flags = entry & ~ZqCharAttrIndexMask;
    if (const TZqTextObj* obj = source.GetObjectRef(i)) {
      // Skips the character together with its object, so no placeholder without an object is left
      // in the text.
      if (SkipObjects.Contains(obj->ObjType())) continue;
      // The position is saved first because the insert moves CharCount on, and SetObjectIndex
      // needs the place of the new character.
      const int32_t at = CharCount;
      InsertQuickly(at, std::u16string_view(&source.CharItem[i], 1), lastTranslated | flags);
      SetObjectIndex(at, AttachCopyOf(*obj));
    } else {
      // Plain characters lose ZqCharFlagNotCopied here, while the object branch above passes its
      // flags on whole.
      InsertQuickly(CharCount, std::u16string_view(&source.CharItem[i], 1),
                    lastTranslated | (flags & ~ZqCharFlagNotCopied));
    }
  }
}

uint32_t TParagraph::AttachCopyOf(const TZqTextObj& source) {
  std::unique_ptr<TZqTextObj> copy = source.CreateCopy(this);
  const int32_t index = copy->Attach(this);
  // Slot numbers from Attach count when above 0. Otherwise copy is still owned here and is freed
  // on return, and the caller stores 0 as the object index.
  if (index <= 0) return 0;
  TZqTextObj* placed = copy.release();  // the object table owns it now
  placed->Assign(&source);
  return static_cast<uint32_t>(index);
}
