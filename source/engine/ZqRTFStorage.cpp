/*
 * Binds several editor engines to one shared document and undoes that binding when a control or
 * the storage goes away. Until the storage is read, links merely record their controls; Loaded
 * then takes the engines, attaches them to the document, picks the block each shows and reads the
 * stored text through the first suitable one. Afterwards the cursor is placed and the engines are
 * told to reformat. Freeing notices and the destructor both go through DetachEngine, which needs
 * the document and the link's pointers still in place.
 */
#include "source/engine/ZqRTFStorage.h"

#include <array>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTFDataCursor.h"

namespace {

// Both name tables are indexed by the enum value, so their order must follow the enums;
// GetDisplayName reads them without a range check.
constexpr std::array<const char16_t*, ZqPagePropertyKindCount> kKindNames = {
    u"Body", u"Header", u"Footer", u"Unused", u"LoadedBody", u"Deleted", u"OwnerSelected"};

constexpr std::array<const char16_t*, ZqPagePropertyRangeCount> kRangeNames = {
    u"OnAllPages",    u"OnOddPages", u"OnEvenPages",
    u"OnFirstPage",   u"OnLastPage", u"NotOnFirstAndLastPages",
    u"NotOnLastPage", u"Named",      u"Ignored",
    u"NotOnFirstPage"};

}  // namespace

// ================================================================ the link

TZqRTFStorageLink::TZqRTFStorageLink(TCollection* Collection) : TCollectionItem(Collection) {
  // A missing collection gives a null owner, and casting null yields null, so it ends in the same
  // exception as an owner of the wrong type.
  TPersistent* owner = Collection != nullptr ? Collection->Owner() : nullptr;
  FStorage = dynamic_cast<TZqRTFStorage*>(owner);
  if (FStorage == nullptr) {
    // Leave the collection before the item is given up.
    SetCollection(nullptr);
    throw EInvalidCast("Invalid class typecast");
  }
}

// The four pointers are cleared together because other methods test one of them and then use
// another.
void TZqRTFStorageLink::DropControl() {
  FRTFControl = nullptr;
  FControlComponent = nullptr;
  FRTFEngine = nullptr;
  FEngineIntf = nullptr;
}

// FRTFControl must be set. A failing control is dropped here and the exception ends here, so the
// remaining links are still prepared.
void TZqRTFStorageLink::PrepareControl() {
  try {
    FRTFEngine = FRTFControl->GetRTFEngine();
    FEngineIntf = FRTFEngine;
    FControlComponent = FRTFControl->GetControlComponent();
    FStorage->FreeNotification(FControlComponent);
    FRTFControl->FAllowMultiView = true;
  } catch (...) {
    DropControl();
  }
}

void TZqRTFStorageLink::SetRTFControl(TZqCustomRTFControl* value) {
  FRTFControl = value;
  if (value == nullptr) {
    DropControl();
    return;
  }
  if (FStorage == nullptr) return;
  // This path takes the engine; attaching it to the document is done in TZqRTFStorage::Loaded, not
  // here.
  if (FStorage->FLoaded) {
    PrepareControl();
    return;
  }
  // Not yet read: the control is only recorded, but its freeing must not
  // leave the link pointing at it until the storage is read.
  try {
    FControlComponent = value->GetControlComponent();
    FStorage->FreeNotification(FControlComponent);
  } catch (...) {
    DropControl();
  }
}

// Going through SetRTFControl registers the freeing notice with this link's own storage, which a
// plain pointer copy would miss.
void TZqRTFStorageLink::Assign(const TPersistent* Source) {
  if (const auto* other = dynamic_cast<const TZqRTFStorageLink*>(Source)) {
    SetRTFControl(other->FRTFControl);
    return;
  }
  TCollectionItem::Assign(Source);
}

// The page number is the link's index plus one, the same page Loaded assigns: the third link reads
// "Memo1 Edit only Page 3". A stream link reads, for example, "Memo1 Header[OnOddPages]".
UnicodeString TZqRTFStorageLink::GetDisplayName() const {
  if (FRTFControl == nullptr) return u"<null>";
  UnicodeString control;
  if (FControlComponent != nullptr) control = FControlComponent->Name();
  if (FDisplayMode == zqDisplayTextArea) {
    return control + u" " + u"Edit only Page" + u" " + IntToStr(Index() + 1);
  }
  return control + u" " + kKindNames[static_cast<size_t>(FTextKind)] + u"[" +
         kRangeNames[static_cast<size_t>(FTextRange)] + u"]";
}

// ========================================================= the collection

TZqRTFStorageLinkCollection::TZqRTFStorageLinkCollection(TZqRTFStorage* AOwner)
    : TCollection(NewCollectionItem<TZqRTFStorageLink>, AOwner) {}

// Makes up for controls recorded before the storage was read; a link without one is cleared so
// that no engine pointer lingers.
void TZqRTFStorageLinkCollection::Loaded() {
  for (int32_t i = 0; i < Count(); ++i) {
    TZqRTFStorageLink* link = Items(i);
    if (link->FRTFControl == nullptr) {
      link->DropControl();
    } else {
      link->PrepareControl();
    }
  }
}

// ============================================================ the storage

TZqRTFStorage::TZqRTFStorage(TComponent* aOwner) : TComponent(aOwner) {
  FLinks = std::make_unique<TZqRTFStorageLinkCollection>(this);
  FRTFData = std::make_unique<TZqRTFDataCollection>(ZqDefaultBlockClass);
  FRTFText = std::make_unique<TZqRTFBlobContents>(nullptr);
  FRTFText->FOnApply = [this](TZqRTFBlobContents* Sender) { RTFTextApply(Sender); };
  FRTFProps = std::make_unique<TZqRTFProps>(nullptr);
  // The document holds the properties by plain pointer, so they have to outlive it or be unhooked
  // first, as the destructor does.
  FRTFData->SetRTFProps(FRTFProps.get());
}

TZqRTFStorage::~TZqRTFStorage() {
  Destroying();
  // Editors that outlive the storage must not keep its document.
  for (int32_t i = 0; i < FLinks->Count(); ++i) DetachEngine(FLinks->Items(i));
  // The member becomes null before the links die, so a notice or apply event arriving meanwhile
  // sees no links and returns.
  std::unique_ptr<TZqRTFStorageLinkCollection> links = std::move(FLinks);
  links.reset();
  FRTFText.reset();
  FRTFData->SetRTFProps(nullptr);
  FRTFData.reset();
  FRTFProps.reset();
}

// The membership test compares the interface pointer alone. The engine itself is used only once
// the document confirms that it still lists it, since a freed engine has already left.
void TZqRTFStorage::DetachEngine(TZqRTFStorageLink* Link) {
  if (Link->FEngineIntf == nullptr || !FRTFData->RTFEngines().Contains(Link->FEngineIntf)) return;
  TZqRTFDataCursor* cursor = FRTFData->Cursor();
  // The cursor lets go first, so it does not keep an engine that the next call takes off the
  // document's list.
  if (cursor->RTFEngine() == Link->FEngineIntf) cursor->SetRTFEngine(nullptr);
  FRTFData->SetRTFEngine(Link->FEngineIntf, false);
  // The engine forgets the document too, so that it neither paints from
  // nor leaves a document it no longer belongs to.
  if (Link->FRTFEngine->RTFData() == FRTFData.get()) Link->FRTFEngine->RemoveRTFData();
}

void TZqRTFStorage::LoadStoredText(TZqRTFEngineBasis* Engine) {
  TMemoryStream& data = FRTFText->Data();
  // The stream keeps its position between loads; without the rewind a second load would start
  // where the last one stopped.
  data.SetPosition(0);
  Engine->LoadFromStream(data, false, u"AUTO", false, nullptr, TZqIOAfterLoadWithReader());
}

void TZqRTFStorage::RTFTextApply(TZqRTFBlobContents* Sender) {
  (void)Sender;
  if (FLinks == nullptr || FLinks->Count() != 1) return;
  TZqRTFEngineBasis* engine = FLinks->Items(0)->FRTFEngine;
  // Before the links are prepared there is no engine, and the text waits for Loaded.
  if (engine == nullptr) return;
  LoadStoredText(engine);
}

void TZqRTFStorage::Loaded() {
  TComponent::Loaded();
  FLoaded = true;
  for (int32_t i = 0; i < FLinks->Count(); ++i) FLinks->Items(i)->FStorage = this;
  FLinks->Loaded();

  TZqRTFDataCursor* cursor = FRTFData->Cursor();
  // The two markers can name different links: firstLink is the first with an engine and gets the
  // cursor at the end, while first stays true until a link with FCreateText has a block to take
  // the stored text.
  bool first = true;
  TZqRTFStorageLink* firstLink = nullptr;
  for (int32_t i = 0; i < FLinks->Count(); ++i) {
    TZqRTFStorageLink* link = FLinks->Items(i);
    TZqRTFEngineBasis* engine = link->FRTFEngine;
    if (link->FRTFControl == nullptr || engine == nullptr) continue;
    if (firstLink == nullptr) firstLink = link;

    engine->SetRTFDataOrProps(FRTFData.get(), nullptr);
    FRTFData->SetRTFEngine(engine, true);

    if (link->FDisplayMode == zqDisplayTextArea) {
      // Page mode overrides the link's own kind and range. The page follows the link's index, so
      // links without a control still use up a page number.
      link->FTextKind = zqIsBody;
      link->FTextRange = zqraOnAllPages;
      engine->FDisplayOnlyOnePage = true;
      engine->FDisplayOnlyPage = i + 1;
    } else {
      engine->FDisplayOnlyOnePage = false;
    }

    if (link->FCreateText) {
      engine->SetDisplayedText(FRTFData->Get(link->FTextKind, link->FTextRange, link->FTextName));
      if (first && engine->DisplayedText() != nullptr) {
        if (!FRTFText->Empty()) {
          // The pointer is set for the load alone; because the handler below swallows errors, it
          // is cleared after a failed load too.
          FRTFText->FRTFEngine = FRTFData.get();
          try {
            // The first editor takes the stored text whatever the number
            // of links; the apply event alone loads only for a single one.
            LoadStoredText(engine);
            // The block is looked up again because reading may have changed the blocks of the
            // document.
            engine->SetDisplayedText(
                FRTFData->Get(link->FTextKind, link->FTextRange, link->FTextName));
          } catch (...) {
            // The document keeps whatever the reader produced.
          }
          FRTFText->FRTFEngine = nullptr;
        }
        if (TZqRTFDataBlock* shown = engine->DisplayedText()) {
          cursor->MoveTo(shown->FirstPar(), 0);
        }
        first = false;
      } else if (engine->DisplayedText() != nullptr) {
        engine->DisplayedText()->FirstPar();
      }
    } else {
      engine->SetDisplayedText(
          FRTFData->Find(link->FTextKind, link->FTextRange, 0, link->FTextName));
    }
  }

  // Whatever the loop did with the cursor, it ends in the first usable link's block.
  if (firstLink != nullptr) {
    TZqRTFDataBlock* shown = firstLink->FRTFEngine->DisplayedText();
    if (shown != nullptr) cursor->MoveTo(shown->FirstPar(), 0);
    cursor->SetRTFData(shown);
  }
  if (cursor->RTFData() != nullptr) FRTFData->BroadcastToEngines(zqnReformat);
}

void TZqRTFStorage::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent == nullptr || FLinks == nullptr) return;
  for (int32_t i = 0; i < FLinks->Count(); ++i) {
    TZqRTFStorageLink* link = FLinks->Items(i);
    if (link->FRTFControl == nullptr || link->FControlComponent != AComponent) continue;
    // Detaching comes before dropping, which clears the pointers DetachEngine needs. The loop runs
    // on, so several links to the same control are all released.
    DetachEngine(link);
    link->DropControl();
  }
}
