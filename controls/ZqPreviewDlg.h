// The print preview: a window that shows an editor's pages as they will be
// printed, with a toolbar for printing, printer setup, saving and zooming,
// a zoom list, and a page navigator. The window's preview control shows the
// editor's own document; an editor that wraps its text at the window width
// is first copied into a hidden editor of the window, so that its pages come
// out in page layout while the editor keeps its wrapping view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "controls/ZqUtil.h"
#include "platform/rtl/sets.h"
#include "source/engine/ZqRTFEngineTypes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QToolButton;
class QWidget;
class TZqCustomRichText;
class TZqPreview;
class TZqPreviewDlg;
class TZqToolbar;
enum TZqSelNr : uint8_t;

// The start zoom of a preview; each passes a zoom code to the preview.
enum TZqPvZoomMode : uint8_t {
  zq500Percent,
  zq200Percent,
  zq150Percent,
  zq100Percent,
  zq75Percent,
  zq50Percent,
  zq25Percent,
  zq10Percent,
  zqPvFullWidth,
  zqPvFullPage,
  zqPvDoublePage
};
// The zoom code of a mode; 0 (no change) for a value out of range.
int32_t ZqPvZoomCode(int32_t Mode);

// The preview's buttons, as an application may list them.
enum TZqPreviewButton : uint8_t {
  zqprvClose,
  zqprvPrint,
  zqprvPrintDialog,
  zqprvPrintSetup,
  zqprvSaveAs,
  zqprvExportPDF,
  zqprvSendAsEmail,
  zqprvEdit,
  zqprvZoomSelection
};
using TZqPreviewButtons = TSet<TZqPreviewButton, zqprvZoomSelection>;

// Where a window opens: at its own rectangle or centred on the screen.
enum TZqFormPosition : uint8_t { zqposDesigned, zqposScreenCenter };
enum TZqFormWindowState : uint8_t { zqwsNormal, zqwsMinimized, zqwsMaximized };

class TZqPreviewForm;
using TZqPreviewDlgPrepare =
    std::function<void(TObject* Sender, TZqPreviewForm* Dialog, TZqPreview* Preview)>;

class TZqPreviewForm : public TZqShadedForm {
public:
  explicit TZqPreviewForm(TComponent* AOwner);
  ~TZqPreviewForm() override;

  std::unique_ptr<TZqToolbar> ToolBar;
  QComboBox* cbxZoomModes = nullptr;
  std::unique_ptr<TZqPreview> ZqPreview1;
  QWidget* Panel1 = nullptr;
  QLabel* ZoomValue = nullptr;
  QWidget* grpPageButtons = nullptr;
  QToolButton* btnFirstPage = nullptr;
  QToolButton* btnPrevPage = nullptr;
  QLineEdit* PageNo = nullptr;
  QLineEdit* NumPages = nullptr;
  QToolButton* btnNextPage = nullptr;
  QToolButton* btnLastPage = nullptr;
  QToolButton* btnSpare = nullptr;

  // The component that made the window; nil once it let go.
  TZqPreviewDlg* FParentCtrl = nullptr;
  int32_t FMinWidth = 0;
  int32_t FMinHeight = 0;
  bool FInEditMode = false;
  // The form writes the zoom list itself: its change does nothing.
  bool FLockZoom = false;

  // The copy of a word-wrapping editor (nil otherwise); owned.
  TZqCustomRichText* HiddenEditor() const { return FHiddenEditor.get(); }
  // Makes the copy of Editor and returns it.
  TZqCustomRichText* MakeHiddenEditor(TZqCustomRichText* Editor);

  // Sets the smallest size the user can drag the window to.
  void SetMinSize(int32_t Width, int32_t Height);

  void FormShow();
  void FormActivate();
  // The page number and count.
  void ZqPreview1ChangeViewMode();
  void ApplyEditMode();
  void cbxZoomModesChange();
  void btnFirstPageClick();
  void btnPrevPageClick();
  void btnNextPageClick();
  void btnLastPageClick();
  // A key typed into PageNo; a key set to 0 is dropped.
  void NumPagKeyPress(char16_t& Key);
  // Page Up, Page Down, Home and End of the window; a key set to 0 was
  // used.
  void FormKeyDown(WORD& Key, TShiftState Shift);
  void ToolBarIconSelection(TObject* Sender, TZqSelNr& Typ, const UnicodeString& str,
                            int32_t group, int32_t num, int32_t index);
  // "100%": the preview's zoom in effect.
  UnicodeString ZoomText();
  // Closes the window; a window without a modal loop is freed after the
  // close.
  void CloseWindow(int32_t Result);
  // Shows the window without a modal loop.
  void ShowModeless();

protected:
  void DoShow() override;
  void Resize() override;
  bool CloseQuery() override;

private:
  friend class TZqPreviewKeyFilter;
  void GoToPage(int32_t Page);
  void LayOut();
  // Tells the component that the window goes (once).
  void LetGo();
  std::unique_ptr<TZqCustomRichText> FHiddenEditor;
  std::unique_ptr<QObject> FKeyFilter;
};

// The dialog component (the dialog collection's preview).
class TZqPreviewDlg : public TZqCustomAttrDlg {
public:
  explicit TZqPreviewDlg(TComponent* AOwner = nullptr);
  ~TZqPreviewDlg() override;

  bool Execute() override;
  void Close() override;

  // The window while it exists.
  TZqPreviewForm* Form() const { return FForm.get(); }

  UnicodeString Caption;
  TZqFormPosition DefaultPosition = zqposScreenCenter;
  int32_t DefaultLeft = 10;
  int32_t DefaultTop = 10;
  int32_t DefaultWidth = 319;
  int32_t DefaultHeight = 426;
  int32_t MinWidth = 220;
  int32_t MinHeight = 220;
  TZqFormWindowState WindowState = zqwsNormal;
  TZqViewOptions ViewOptions{zqHideSelection, zqDisableMisspellMarkers,
                             zqDontGrayHeaderFooterInLayout};
  bool Modal = true;
  bool AllowEditMode = false;
  TZqPreviewButtons DisabledButtons;
  TZqPreviewDlgPrepare OnPrepareDlg;
  TNotifyEvent OnPrintClick;
  TNotifyEvent OnSaveClick;

  TZqPvZoomMode ZoomMode() const { return FZoomMode; }
  // Also zooms an open window.
  void SetZoomMode(TZqPvZoomMode Value);
  bool SinglePageMode() const { return FSinglePageMode; }
  // Also applies to an open window.
  void SetSinglePageMode(bool Value);
  // The preview's zoom in percent while the window exists, else 100.
  int32_t CurrentZooming() const;

  // Runs while a modal window is up (after it showed); for hosts that
  // drive it.
  std::function<void(TZqPreviewForm&)> OnModalShown;

private:
  friend class TZqPreviewForm;
  // The window goes: its rectangle becomes the default one.
  void FormGoes(TZqPreviewForm* Form);
  // A window without a modal loop was closed by the user.
  void FormClosed(TZqPreviewForm* Form);
  std::unique_ptr<TZqPreviewForm> FForm;
  // A closed window until its close is over.
  std::unique_ptr<TZqPreviewForm> FClosing;
  // The context of the posted free: it goes with the component.
  std::unique_ptr<QObject> FContext;
  TZqPvZoomMode FZoomMode = zq100Percent;
  bool FSinglePageMode = false;
  bool FRunning = false;
};
