// The preview control: a read-only editor that shows another editor's
// document in a layout and zoom of its own, usually as page thumbnails
// beside the main editor. It owns no document: its engine borrows the
// linked editor's one, follows the block that editor shows, places its
// pages again when the page size or the page count changed, and can move
// the linked editor to a page the user clicks.
#pragma once

#include <cstdint>

#include "source/editor/ZqCTRMemo.h"

// How a preview lays its pages out.
enum TZqPreviewConfiguration : uint8_t { zqPreviewStandard, zqPreviewThumbnails };

class TZqPreview : public TZqCustomRtfEdit {
public:
  explicit TZqPreview(TComponent* AOwner);
  ~TZqPreview() override;
  // The link is undone before anything of the control goes.
  void BeforeDestruction() override;

  // The editor whose document is shown (nil: none). Another preview
  // counts as nil; while the form loads, the link waits for Loaded.
  TZqCustomRtfEdit* ZqRichText() const { return FAttachedEditBox; }
  void SetZqRichText(TZqCustomRtfEdit* Value);
  TZqPreviewConfiguration Configuration() const { return FConfiguration; }
  void SetConfiguration(TZqPreviewConfiguration Value);
  // The control finished loading from the form data.
  bool IsLoaded() const { return FLoaded; }

  // Places the pages on the desk again (with a linked editor), else lays
  // the text out again as every editor does.
  void Refresh(bool SpellCheck = false) override;
  // In the thumbnail configuration a click on a page scrolls the linked
  // editor to it, unless OnClickPage takes the click.
  void DoClickPage() override;
  // The end of a click that gave the linked editor the keyboard leaves it
  // there.
  void ProcessClick(int32_t PageNo, int32_t X, int32_t Y) override;
  void HandleEngineBroadcast(TZqRTFEngineBasis* Engine, int32_t& Code, TObject* Param) override;
  // The linked editor gives its preview a new document: the preview shows
  // it through the link and never binds the document's cursor.
  void SetRTFData(TZqRTFDataCollection* RTFData) override;
  // The pages a change left stale are painted once the changes pause:
  // pictures of the pages are painted late, so that no key waits for them.
  void InvalidateClientRect(const RECT& R) override;

protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Paint() override;
  void WndProc(TMessage& message) override;

private:
  // The engine borrows the linked editor's document and the editor knows
  // this preview as its own.
  void LinkEngine();
  // The engine drops the borrowed document; with ForgetEditor also the
  // link through which it would borrow it again.
  void DropBorrowedDocument(bool ForgetEditor);
  // Undoes the link to the editor on both sides.
  void Unlink();
  // The engine holds a document that is no longer the linked editor's
  // (the editor goes or was given another one).
  bool BorrowedDocumentIsOrphaned();

  bool FLoaded = false;
  bool FInPaintProc = false;
  // The page click handed the keyboard to the linked editor.
  bool FKeyboardGiven = false;
  TZqPreviewConfiguration FConfiguration = zqPreviewStandard;
  // The editor this preview asked to hear from when it is freed; kept
  // apart from FAttachedEditBox, which the editor clears as it goes.
  TComponent* FNotifyingEditor = nullptr;
  // The part of the window that waits to be painted late (empty: none).
  RECT FLateStale{};
};
