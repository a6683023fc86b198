/*
 * Ties a document together: it owns the text blocks, the cursor, the section layouts and the
 * class-name table, and registers itself with document properties it does not own. Blocks are made
 * by Append and reach the cursor and properties through this container, which is why teardown
 * follows a fixed order. Section layouts and class names are made on first request and then found
 * again by number.
 */
#include "source/ZqRTFDataCollectionBase.h"

#include "platform/rtl/strutils.h"
#include "source/ZqCharAttrInterfaceStored.h"
#include "source/ZqParagraph.h"
#include "source/ZqRTFDataBlock.h"
#include "source/ZqRTFDataCursor.h"
#include "source/ZqRTFProps.h"

TZqRTFDataCollectionBase::TZqRTFDataCollectionBase(TZqRTFProps* props)
    : FRTFProps(props),
      FHeader(this),
      FCursor(std::make_unique<TZqRTFDataCursor>(this)),
      FANSITextAttr(std::make_unique<TZqOwnedCharAttrInterface>(this, nullptr)) {
  // Without properties the usage bit stays 0.
  if (FRTFProps != nullptr) FInRTFProps = FRTFProps->AttachRTFData(this);
}

TZqRTFDataCollectionBase::~TZqRTFDataCollectionBase() {
  // The paragraphs go first, while the cursor they report to still exists;
  // it is locked so that they do not move its references one by one.
  FCursor->SetLocked(true);
  // The cursor lets go of its block before the blocks are destroyed.
  FCursor->SetRTFData(nullptr);
  // Cleared by hand because members are destroyed in reverse order of declaration, which would
  // take FCursor away before FItems.
  FItems.clear();
  // Detached last, so the properties are still attached while the paragraphs go.
  if (FRTFProps != nullptr) FRTFProps->DetachRTFData(this);
}

void TZqRTFDataCollectionBase::UndoBufferSaveTo(TZqTextStyle* aStyle, TZqUndoType typ,
                                                TZqUndoKind kind, int32_t posinpar,
                                                bool saveInRedoBuffer) {
  // The undo stack comes with the undo records; nothing is recorded yet.
  (void)aStyle;
  (void)typ;
  (void)kind;
  (void)posinpar;
  (void)saveInRedoBuffer;
}

TZqRTFDataBlock* TZqRTFDataCollectionBase::GetItem(int32_t index) const {
  // An index out of range gives null, so callers can probe without checking Count.
  if (index < 0 || index >= Count()) return nullptr;
  return FItems[static_cast<size_t>(index)].get();
}

TZqRTFDataBlock* TZqRTFDataCollectionBase::Append(TZqPagePropertyKind kind,
                                                  TZqPagePropertyRange range,
                                                  const UnicodeString& name) {
  // The list holds pointers, so blocks already handed out keep their address when it grows.
  FItems.push_back(std::make_unique<TZqRTFDataBlock>(this));
  TZqRTFDataBlock* block = FItems.back().get();
  block->SetKind(kind);
  block->SetRange(range);
  block->SetName(name);
  return block;
}

int32_t TZqRTFDataCollectionBase::IndexOfBlock(const TZqRTFDataBlock* block) const {
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (FItems[i].get() == block) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t TZqRTFDataCollectionBase::GetAClassNr(const UnicodeString& aClassName) {
  if (aClassName.empty()) return 0;
  // Names are stored in lower case, so "Note" and "NOTE" get the same number.
  const UnicodeString name = WideLowerCase(aClassName);
  for (int32_t i = 0; i < FAClasses.Count(); ++i) {
    // Numbers are list positions plus one, as 0 means no name: the first name stored gets 1.
    if (FAClasses.Strings(i) == name) return i + 1;
  }
  return FAClasses.Add(name) + 1;
}

UnicodeString TZqRTFDataCollectionBase::GetAClassName(int32_t nr) const {
  // Zero, negative and unknown numbers give the empty string.
  if (nr < 1 || nr > FAClasses.Count()) return UnicodeString();
  return FAClasses.Strings(nr - 1);
}

TZqRTFSectionProps* TZqRTFDataCollectionBase::GetSectionProps(int32_t id) {
  // The default layout is the header member itself, not an entry of the list, so
  // SectionPropertyCount leaves it out.
  if (id <= 0) return &FHeader;
  for (const auto& props : FSectionProperties) {
    if (props->SectionID() == id) return props.get();
  }
  // An unknown id gets a fresh layout, so the answer is never null and asking can lengthen the
  // list.
  FSectionProperties.push_back(std::make_unique<TZqRTFSectionProps>(this));
  TZqRTFSectionProps* section = FSectionProperties.back().get();
  section->SetSectionID(id);
  section->Clear();
  return section;
}

TZqRTFSectionProps* TZqRTFDataCollectionBase::AddSectionProps() {
  FSectionProperties.push_back(std::make_unique<TZqRTFSectionProps>(this));
  // Counting up first makes 1 the first id given here, which keeps 0 for the default layout.
  FSectionProperties.back()->SetSectionID(++FLastSectionID);
  return FSectionProperties.back().get();
}

void TZqRTFDataCollectionBase::ReformatAll(bool initializeAll) {
  (void)initializeAll;
  // Raises a flag that NeedsReformat reports; no layout is done during the call.
  NeedReformat(true);
}

void TZqRTFDataCollectionBase::BroadcastToEngines(int32_t code, TObject* param,
                                                  const TObject* exceptFor) {
  // No engine can attach yet; the engine list comes with the notification
  // interface.
  (void)code;
  (void)param;
  (void)exceptFor;
}
