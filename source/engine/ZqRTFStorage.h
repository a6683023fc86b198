// The shared-document storage: a non-visual component that owns one
// document and a stored text, and lets several editors show and edit
// blocks of that one document (the body, a header or footer, a named
// block, or a single page of the body), each tied to it by a link.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/rtl/classes.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqRTFEngineTypes.h"
#include "source/model/ZqRTFContents.h"
#include "source/model/ZqRTFProps.h"

class TZqRTFStorage;
class TZqRTFStorageLinkCollection;

// What a linked editor shows: a block, or one page of the body.
enum TZqLinkDisplayMode : uint8_t { zqDisplayTextStream, zqDisplayTextArea };

// Ties one editor control to the storage and names what it shows.
class TZqRTFStorageLink : public TCollectionItem {
public:
  // The collection's owner must be a storage; anything else raises
  // EInvalidCast.
  explicit TZqRTFStorageLink(TCollection* Collection);
  ~TZqRTFStorageLink() override = default;

  TZqRTFStorage* Storage() const { return FStorage; }
  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& value) { FName = value; }
  TZqRTFEngineBasis* RTFEngine() const { return FRTFEngine; }
  TZqCustomRTFControl* RTFControl() const { return FRTFControl; }
  // Records the control. Once the storage has been read the control is
  // also prepared: its engine is taken, the storage hears of its freeing
  // and it is marked as one of several views. A control that fails there
  // is dropped (control and engine cleared).
  void SetRTFControl(TZqCustomRTFControl* value);

  TZqLinkDisplayMode DisplayMode() const { return FDisplayMode; }
  void SetDisplayMode(TZqLinkDisplayMode value) { FDisplayMode = value; }
  const UnicodeString& TextName() const { return FTextName; }
  void SetTextName(const UnicodeString& value) { FTextName = value; }
  TZqPagePropertyKind TextKind() const { return FTextKind; }
  void SetTextKind(TZqPagePropertyKind value) { FTextKind = value; }
  TZqPagePropertyRange TextRange() const { return FTextRange; }
  void SetTextRange(TZqPagePropertyRange value) { FTextRange = value; }
  bool CreateText() const { return FCreateText; }
  void SetCreateText(bool value) { FCreateText = value; }

  // From another link only the control is taken.
  void Assign(const TPersistent* Source) override;

protected:
  // "<null>" without control; "<control> Edit only Page <n>" for a page
  // of the body; otherwise "<control> <kind>[<range>]".
  UnicodeString GetDisplayName() const override;

private:
  friend class TZqRTFStorage;
  friend class TZqRTFStorageLinkCollection;
  // Takes the control's engine, asks for its freeing notice and sets its
  // multi-view flag; on any failure control and engine are cleared.
  void PrepareControl();
  // Forgets control and engine without touching either.
  void DropControl();

  TZqRTFStorage* FStorage = nullptr;
  UnicodeString FName;
  TZqRTFEngineBasis* FRTFEngine = nullptr;
  // The same engine as the document lists it, compared without touching
  // the engine.
  IZqRTFEngine* FEngineIntf = nullptr;
  TZqCustomRTFControl* FRTFControl = nullptr;
  // Taken while the control is alive, so that its freeing notice can be
  // matched without asking the control (it is half gone by then).
  TComponent* FControlComponent = nullptr;
  TZqLinkDisplayMode FDisplayMode = zqDisplayTextStream;
  UnicodeString FTextName;
  TZqPagePropertyKind FTextKind = zqIsBody;
  TZqPagePropertyRange FTextRange = zqraOnAllPages;
  bool FCreateText = true;
};

class TZqRTFStorageLinkCollection : public TCollection {
public:
  explicit TZqRTFStorageLinkCollection(TZqRTFStorage* AOwner);

  TZqRTFStorageLink* Items(int32_t index) const {
    return static_cast<TZqRTFStorageLink*>(TCollection::Items(index));
  }
  TZqRTFStorageLink* Add() { return static_cast<TZqRTFStorageLink*>(TCollection::Add()); }
  // Prepares the control of every link (see TZqRTFStorageLink::SetRTFControl).
  void Loaded();

protected:
  void Update(TCollectionItem* Item) override { TCollection::Update(Item); }
};

class TZqRTFStorage : public TComponent {
public:
  explicit TZqRTFStorage(TComponent* aOwner);
  ~TZqRTFStorage() override;

  TZqRTFStorageLinkCollection* Links() const { return FLinks.get(); }
  // The document's page header; writing assigns.
  TTextHeader& Header() { return FRTFData->Header(); }
  void SetHeader(const TTextHeader& value) { FRTFData->Header().Assign(&value); }
  uint32_t FormatOptions() const { return FRTFData->FormatOptions(); }
  void SetFormatOptions(uint32_t value) { FRTFData->SetFormatOptions(value); }
  uint32_t FormatOptionsEx() const { return FRTFData->FormatOptionsEx(); }
  void SetFormatOptionsEx(uint32_t value) { FRTFData->SetFormatOptionsEx(value); }
  uint32_t FormatOptionsEx2() const { return FRTFData->FormatOptionsEx2(); }
  void SetFormatOptionsEx2(uint32_t value) { FRTFData->SetFormatOptionsEx2(value); }
  // The stored text; writing assigns.
  TZqRTFBlobContents& RtfText() { return *FRTFText; }
  void SetRtfText(const TZqRTFBlobContents& value) { FRTFText->Assign(&value); }
  TZqRTFDataCollection* RTFData() const { return FRTFData.get(); }
  TZqRTFProps* RTFProps() const { return FRTFProps.get(); }
  bool IsLoaded() const { return FLoaded; }

  // Binds every linked editor to the document, shows the links' blocks,
  // loads the stored text into the first editor and places the cursor.
  void Loaded() override;

protected:
  // The stored text's apply event: with exactly one link the stored text
  // is loaded into that link's engine; otherwise nothing happens.
  virtual void RTFTextApply(TZqRTFBlobContents* Sender);
  // A freed control leaves its link; its engine leaves the document.
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TZqRTFStorageLink;
  // Loads the stored text into an engine bound to the document.
  void LoadStoredText(TZqRTFEngineBasis* Engine);
  // Lets the link's engine go from the document when it is still
  // attached (a freed engine has already left).
  void DetachEngine(TZqRTFStorageLink* Link);

  bool FLoaded = false;
  std::unique_ptr<TZqRTFProps> FRTFProps;
  std::unique_ptr<TZqRTFDataCollection> FRTFData;
  std::unique_ptr<TZqRTFStorageLinkCollection> FLinks;
  std::unique_ptr<TZqRTFBlobContents> FRTFText;
};
