// The environment of the editor controls: the reference canvases for the
// screen and the printer, and the resources all editors of the program
// share (printing lock, caret blink time, printer probe, screen cursors).
// The editor unit's start-up installs it as the process-wide environment.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtl/types.h"
#include "source/editor/ZqCTRMemoSpellTypes.h"
#include "source/model/ZqRTFClassRegistry.h"

class TCanvas;
class TComponent;
class TDeviceContext;
class TWinControl;
class TZqCustomRtfEdit;
enum TZqCustomRtfEditDialog : uint8_t;

// ------------------------------------------------------------ process-wide

// Held while pages are printed; made at start-up, freed at shut-down (nil
// outside). Printing of any editor takes it, so pages of two documents
// never mix.
extern std::unique_ptr<std::recursive_mutex> ZqPrintingLock;
// The caret blink time (milliseconds) the system reported at start-up;
// 65535 (no visible blinking) when it reported 0.
extern uint32_t ZqCaretBlinkTime;
// The blink setting last given to the system by any editor's caret.
extern bool ZqCaretBlinkState;
// The narrowest caret, in pixels.
extern int32_t ZqMinCaretWidth;
// Set by the printer probe when no printer can be reached.
extern bool ZqNoPrinterInstalled;

// The system's caret blink time in milliseconds (0: none given), as the
// start-up reads it; tests replace it.
extern std::function<uint32_t()> ZqSystemCaretBlinkTime;

// Screen cursor slots the editor unit fills with its own pictures: the
// format brush and three arrows.
constexpr int16_t crZqBrush = 1186;
constexpr int16_t crZqArrowDown = 1187;
constexpr int16_t crZqArrowRight = 1188;
constexpr int16_t crZqArrowTopRight = 1189;

// Asks the printer service whether any printer is there and stores the
// answer in ZqNoPrinterInstalled.
void ZqProbePrinters();

// The editor unit's start-up and shut-down. Start-up runs once however
// often it is called; the shut-down undoes it when the last start-up is
// returned.
void ZqCTRMemoStartup();
void ZqCTRMemoShutdown();

// ---------------------------------------------------------------- events

using TQuorvexSimpleEnviromentEvent =
    std::function<void(TObject* Sender, TZqCustomRtfEdit* ZqRichText)>;
using TQuorvexEnviromentDialogEvent =
    std::function<void(TObject* Sender, TZqCustomRtfEdit* ZqRichText, TComponent* DialogCtrl,
                       TWinControl* Form, bool& Abort)>;
using TQuorvexShowDialogEnviromentEvent = std::function<void(
    TObject* Sender, TZqCustomRtfEdit* ZqRichText, TComponent* DialogCtrl, TWinControl* Form)>;
using TQuorvexOpenDialogEnviromentEvent =
    std::function<void(TObject* Sender, TZqCustomRtfEdit* ZqRichText,
                       TZqCustomRtfEditDialog DialogType, bool& ResultValue)>;

// ----------------------------------------------------------- environment

class TQuorvexEnviroment : public TQuorvexBasicEnviroment {
public:
  explicit TQuorvexEnviroment(TComponent* aOwner = nullptr);
  ~TQuorvexEnviroment() override;

  // The resolution text is measured at on the screen: 8 times the screen's
  // pixels per inch in high-resolution mode, else 600.
  int32_t ScreenResolution() const;

  // The canvas (a TCanvas) text is measured on for the screen: a memory
  // context mapped to ScreenResolution, made on first use and made again
  // after the high-resolution mode changed. Raises when the environment is
  // locked and no reference exists yet.
  TObject* GetScreenReference() override;
  // The canvas (a TCanvas) for measuring at the printer's resolution; the
  // screen reference when no printer context is held.
  TObject* GetPrinterReference() override;
  // Makes the printer reference for the named printer (empty: the current
  // one; "none" in any case: none at all).
  void InitPrinterReference(const UnicodeString& PrinterName);
  void ReleasePrinterReference();

  // The resolutions of the two references (0 before they were made).
  int32_t ScreenPixelsPerInchX() const override { return ScreenCanvasPX; }
  int32_t ScreenPixelsPerInchY() const override { return ScreenCanvasPY; }
  int32_t PrinterPixelsPerInchX() const override { return PrinterCanvasPX; }
  int32_t PrinterPixelsPerInchY() const override { return PrinterCanvasPY; }

  // Asked by a dialog before it runs: false when BeforeExecuteDialog
  // stopped it.
  bool MayOpenDialog(TZqCustomRtfEdit* ZqRichText, TComponent* Dialog, TWinControl* Form);
  // Asked by a dialog before its form shows.
  void DoBeforeShow(TZqCustomRtfEdit* ZqRichText, TComponent* DialogCtrl, TWinControl* Form);
  TComponent* FindDialog() const { return FFindDialog; }
  TComponent* ReplaceDialog() const { return FReplaceDialog; }
  int32_t EditCount() const { return static_cast<int32_t>(FRTFEditors.size()); }
  TZqCustomRtfEdit* EditorArray(int32_t index) const;

  // Locks the environment against making a screen reference (the holder
  // is any object; nil unlocks).
  void SetLockedDC(TObject* Holder) { FLockedDC = Holder; }
  bool NoPrinterInstalled() const { return FNoPrinterInstalled; }
  bool PrinterCanvasHasHandle() const { return FZqPrinterCanvasHasHandle; }
  const UnicodeString& PrinterName() const { return ZqPrinterName; }

  TQuorvexSimpleEnviromentEvent FAfterCreate;
  TQuorvexSimpleEnviromentEvent FOnLoaded;
  // The same event under its second name.
  TQuorvexSimpleEnviromentEvent& OnPropertiesLoaded() { return FOnLoaded; }
  TQuorvexSimpleEnviromentEvent FOnClear;
  TQuorvexSimpleEnviromentEvent FOnSetFocus;
  TQuorvexEnviromentDialogEvent FBeforeExecuteDialog;
  TQuorvexOpenDialogEnviromentEvent FOnOpenDialog;
  TQuorvexShowDialogEnviromentEvent FBeforeShowDialog;
  TZqStartSpellcheckEvent FSpellEngine_OnStartSpellcheck;
  TObject* FSpellEngine = nullptr;

private:
  void DropScreenReference();

  bool bZqUseNewScreenRes = false;
  TDeviceContext* ScreenDC = nullptr;
  TComponent* FFindDialog = nullptr;
  TComponent* FReplaceDialog = nullptr;
  TDeviceContext* FScreenReferenceDC = nullptr;
  std::vector<TZqCustomRtfEdit*> FRTFEditors;
  std::unique_ptr<TCanvas> FScreenCanvas;
  std::unique_ptr<TCanvas> ZqPrinterCanvas;
  UnicodeString ZqPrinterName;
  int32_t PrinterCanvasPX = 0;
  int32_t PrinterCanvasPY = 0;
  int32_t ScreenCanvasPX = 0;
  int32_t ScreenCanvasPY = 0;
  TDeviceContext* ZqPrinterHDC = nullptr;
  bool FNoPrinterInstalled = false;
  bool FZqPrinterCanvasHasHandle = false;
};
