/*
 * Gives the editors canvases to measure text on and sets up the resources they share within the
 * process. The first start-up creates the printing lock, reads the caret blink time, probes for
 * printers and installs a new environment that takes over the settings of an earlier one. The
 * shut-down that brings the count back to zero takes these down again. The environment builds its
 * screen reference on first request and drops it when the high-resolution mode has changed.
 * Requests for the printer reference fall back to the screen canvas while no printer context is
 * held.
 */
#include "source/editor/ZqCTRMemoEnviroment.h"

#include <exception>

#include "platform/gdi/dc.h"
#include "platform/gdi/printer_dc.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/png_codec.h"
#include "platform/print/printer.h"
#include "platform/qt/input.h"
#include "platform/qt/input_query.h"
#include "platform/qt/screen.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqHTTPFetch.h"
#include "source/model/ZqODataContainer.h"
#include "source/model/ZqRTEPlatform.h"

std::unique_ptr<std::recursive_mutex> ZqPrintingLock;
uint32_t ZqCaretBlinkTime = 530;
bool ZqCaretBlinkState = false;
int32_t ZqMinCaretWidth = 1;
bool ZqNoPrinterInstalled = false;

std::function<uint32_t()> ZqSystemCaretBlinkTime = [] {
  return static_cast<uint32_t>(GetCaretBlinkTime());
};
void ZqProbePrinters() { ZqNoPrinterInstalled = !PrinterInstalledProbe(); }

// ============================================================ environment

TQuorvexEnviroment::TQuorvexEnviroment(TComponent* aOwner)
    : TQuorvexBasicEnviroment(aOwner), ZqPrinterCanvas(std::make_unique<TCanvas>()) {
  ZqProbePrinters();
  // Records the mode the screen reference will belong to; GetScreenReference compares it with the
  // current mode to notice a change.
  bZqUseNewScreenRes = ZqHighResolutionMode;
}

TQuorvexEnviroment::~TQuorvexEnviroment() {
  // The contexts go before the canvases that wrap them. ScreenDC came from GetDC and so is
  // returned with ReleaseDC, while the contexts made here are deleted with DeleteDC.
  ReleasePrinterReference();
  ZqPrinterCanvas.reset();
  DropScreenReference();
  if (ScreenDC != nullptr) {
    ReleaseDC(nullptr, ScreenDC);
    ScreenDC = nullptr;
  }
}

int32_t TQuorvexEnviroment::ScreenResolution() const {
  // An unset or negative screen resolution counts as 96. In high-resolution mode 96 gives 768 and
  // 180 gives 1440, the one value for which GetScreenReference uses the twips mapping.
  const int32_t screen = ZqScreenResolution > 0 ? ZqScreenResolution : 96;
  return ZqHighResolutionMode ? 8 * screen : 600;
}

void TQuorvexEnviroment::DropScreenReference() {
  if (!FScreenCanvas) return;
  // The canvas lets go of the context before it is deleted, so it does not hold a dead handle.
  // ScreenDC stays, and the next reference is made from it again.
  FScreenCanvas->SetHandle(nullptr);
  DeleteDC(FScreenReferenceDC);
  FScreenReferenceDC = nullptr;
  FScreenCanvas.reset();
  FScreenReference = nullptr;
}

TObject* TQuorvexEnviroment::GetScreenReference() {
  // The stale reference goes before the lock is looked at, so after a mode change a locked
  // environment raises even if it had a reference until then.
  if (bZqUseNewScreenRes != ZqHighResolutionMode) DropScreenReference();
  bZqUseNewScreenRes = ZqHighResolutionMode;
  if (FScreenCanvas) return FScreenCanvas.get();
  // The lock stops the making of a reference, not the use of one: an existing canvas has already
  // been returned above.
  if (FLockedDC != nullptr) {
    throw Exception("failed GetScreenReference() - the global environment has been locked!");
  }
  if (ScreenDC == nullptr) ScreenDC = GetDC(nullptr);
  FScreenReferenceDC = CreateCompatibleDC(ScreenDC);
  FScreenCanvas = std::make_unique<TCanvas>();
  FScreenCanvas->SetHandle(FScreenReferenceDC);
  FScreenReference = FScreenCanvas.get();
  // For the moment these hold the device's own pixels per inch, which the window extent below
  // needs.
  ScreenCanvasPX = GetDeviceCaps(FScreenReferenceDC, LOGPIXELSX);
  ScreenCanvasPY = GetDeviceCaps(FScreenReferenceDC, LOGPIXELSY);
  const int32_t resolution = ScreenResolution();
  if (resolution == 1440) {
    SetMapMode(FScreenReferenceDC, MM_TWIPS);
  } else {
    // The anisotropic mode has to be set first, because the fixed mapping modes ignore the
    // extents. With 96 pixels per inch and a resolution of 600, 96 logical units map to 600 device
    // units.
    SetMapMode(FScreenReferenceDC, MM_ANISOTROPIC);
    SetWindowExtEx(FScreenReferenceDC, ScreenCanvasPX, ScreenCanvasPY, nullptr);
    SetViewportExtEx(FScreenReferenceDC, resolution, resolution, nullptr);
    SetViewportOrgEx(FScreenReferenceDC, 0, 0, nullptr);
  }
  // From here on the two fields hold the resolution of the reference, which InitPrinterReference
  // copies and the pixels-per-inch getters report.
  ScreenCanvasPX = resolution;
  ScreenCanvasPY = resolution;
  return FScreenCanvas.get();
}

void TQuorvexEnviroment::InitPrinterReference(const UnicodeString& PrinterName) {
  try {
    // Without a printer context the printer measures like the screen.
    if (!FScreenCanvas && FLockedDC == nullptr) GetScreenReference();
    // Starting values for the exits below that come before a printer context has been asked for
    // its own resolution.
    PrinterCanvasPX = ScreenCanvasPX;
    PrinterCanvasPY = ScreenCanvasPY;
    TPrinter& printer = Printer();
    FNoPrinterInstalled = ZqNoPrinterInstalled || printer.Printers().Count() == 0;
    if (!ZqPrinterCanvas || FNoPrinterInstalled) return;
    // The old context goes before the name is examined, so asking for "none" also ends the hold on
    // the previous printer.
    ReleasePrinterReference();
    if (WideUpperCase(PrinterName) == u"NONE") return;
    if (!PrinterName.empty()) {
      // A name that is not in the list changes nothing: the printer selected so far is used.
      const int index = printer.Printers().IndexOf(PrinterName);
      if (index >= 0) printer.SetPrinterIndex(index);
    }
    UnicodeString device, driver, port;
    HDEVMODE mode = nullptr;
    printer.GetPrinter(device, driver, port, mode);
    if (device.empty()) {
      FNoPrinterInstalled = true;
      return;
    }
    // An information context is enough here: it answers questions about the device and its fonts
    // without starting any output.
    HDC dc = CreateICW(driver.c_str(), device.c_str(), nullptr, nullptr);
    if (dc == nullptr) {
      ZqPrinterHDC = nullptr;
      return;
    }
    PrinterCanvasPX = GetDeviceCaps(dc, LOGPIXELSX);
    PrinterCanvasPY = GetDeviceCaps(dc, LOGPIXELSY);
    // The canvas gets no handle for such a device, so GetPrinterReference answers with the screen
    // reference.
    if (GetDeviceCaps(dc, TECHNOLOGY) == DT_CHARSTREAM) {
      DeleteDC(dc);
      return;
    }
    ZqPrinterHDC = dc;
    ZqPrinterName = device;
    ZqPrinterCanvas->SetHandle(dc);
    FZqPrinterCanvasHasHandle = true;
  } catch (const std::exception&) {
    // A failure while setting up the printer is not passed on to the caller; it counts as having
    // no printer.
    FNoPrinterInstalled = true;
  }
}

void TQuorvexEnviroment::ReleasePrinterReference() {
  // Without a handle there is nothing to give back, so repeated calls, as from
  // InitPrinterReference and the destructor, do no harm.
  if (!ZqPrinterCanvas || !ZqPrinterCanvas->HandleAllocated()) return;
  try {
    ZqPrinterCanvas->SetHandle(nullptr);
    DeleteDC(ZqPrinterHDC);
  } catch (const std::exception&) {
  }
  FZqPrinterCanvasHasHandle = false;
  ZqPrinterName.clear();
  ZqPrinterHDC = nullptr;
}

TObject* TQuorvexEnviroment::GetPrinterReference() {
  if (!ZqPrinterCanvas->HandleAllocated()) InitPrinterReference(UnicodeString());
  // A printer whose context was refused (or a character-stream device)
  // leaves the canvas without a context: the screen measures then.
  if (FNoPrinterInstalled || !ZqPrinterCanvas->HandleAllocated()) return GetScreenReference();
  return ZqPrinterCanvas.get();
}

bool TQuorvexEnviroment::MayOpenDialog(TZqCustomRtfEdit* ZqRichText, TComponent* Dialog,
                                       TWinControl* Form) {
  // With no handler the dialog may run. A handler receives this flag by reference, already true,
  // and has to set it to false to stop the dialog, although the event type calls the parameter
  // Abort.
  bool result = true;
  if (FBeforeExecuteDialog) FBeforeExecuteDialog(this, ZqRichText, Dialog, Form, result);
  return result;
}

void TQuorvexEnviroment::DoBeforeShow(TZqCustomRtfEdit* ZqRichText, TComponent* DialogCtrl,
                                      TWinControl* Form) {
  if (FBeforeShowDialog) FBeforeShowDialog(this, ZqRichText, DialogCtrl, Form);
}

TZqCustomRtfEdit* TQuorvexEnviroment::EditorArray(int32_t index) const {
  if (index < 0 || index >= EditCount()) return nullptr;
  return FRTFEditors[static_cast<size_t>(index)];
}

// ============================================================== start-up

namespace {

// Start-ups that have not been matched by a shut-down yet.
int gStartupCount = 0;

// A 16 x 16 cursor picture: '#' black, '.' white, anything else clear.
struct TCursorPicture {
  int16_t Slot;
  // The pixel that does the pointing, as column and row counted from 0 at the top left; the down
  // arrow has its tip at column 7, row 15.
  int HotX, HotY;
  // Each row needs 16 characters, since MakeCursor reads that many without looking for the end of
  // the string.
  const char* Rows[16];
};

// clang-format off
const TCursorPicture kCursors[] = {
    {crZqBrush, 1, 1, {"##              ",
                       "#.#             ",
                       "#..#            ",
                       "#...#           ",
                       "#....#          ",
                       "#.....#         ",
                       "#..#####        ",
                       "#.#             ",
                       "##     ######## ",
                       "#      #......# ",
                       "       #......# ",
                       "       ######## ",
                       "         #..#   ",
                       "         #..#   ",
                       "         #..#   ",
                       "         ####   "}},
    {crZqArrowDown, 7, 15, {"     ######     ",
                            "     #....#     ",
                            "     #....#     ",
                            "     #....#     ",
                            "     #....#     ",
                            "     #....#     ",
                            "     #....#     ",
                            "     #....#     ",
                            " ####......#### ",
                            "  #..........#  ",
                            "   #........#   ",
                            "    #......#    ",
                            "     #....#     ",
                            "      #..#      ",
                            "       ##       ",
                            "                "}},
    {crZqArrowRight, 15, 7, {"                ",
                             "        #       ",
                             "        ##      ",
                             "        #.#     ",
                             "        #..#    ",
                             "#########...#   ",
                             "#............#  ",
                             "#.............# ",
                             "#............#  ",
                             "#########...#   ",
                             "        #..#    ",
                             "        #.#     ",
                             "        ##      ",
                             "        #       ",
                             "                ",
                             "                "}},
    {crZqArrowTopRight, 14, 1, {"                ",
                                "      ######### ",
                                "       #......# ",
                                "        #.....# ",
                                "         #....# ",
                                "        #.....# ",
                                "       #...#..# ",
                                "      #...# #.# ",
                                "     #...#   ## ",
                                "    #...#       ",
                                "   #...#        ",
                                "  #...#         ",
                                "   #.#          ",
                                "    #           ",
                                "                ",
                                "                "}},
};
// clang-format on

HCURSOR MakeCursor(const TCursorPicture& picture) {
  TPNGImage png;
  png.CreateBlank(COLOR_RGBALPHA, 8, 16, 16);
  for (int32_t y = 0; y < 16; ++y) {
    uint8_t* color = png.Scanline(y);
    uint8_t* alpha = png.AlphaScanline(y);
    for (int32_t x = 0; x < 16; ++x) {
      const char c = picture.Rows[y][x];
      const uint8_t level = c == '.' ? 255 : 0;
      // Three colour bytes per pixel, so column 5 fills bytes 15 to 17. All three are equal, which
      // makes their order irrelevant.
      color[x * 3] = color[x * 3 + 1] = color[x * 3 + 2] = level;
      // Clear pixels get black as their colour too; it is the zero alpha that hides them.
      alpha[x] = c == '#' || c == '.' ? 255 : 0;
    }
  }
  const std::vector<uint8_t> bytes = png.SaveToBytes();
  return CreateCursorFromPng(bytes.data(), bytes.size(), picture.HotX, picture.HotY);
}

}  // namespace

void ZqCTRMemoStartup() {
  if (gStartupCount++ > 0) return;
  LastFocusedEditor = nullptr;
  ZqPrintingLock = std::make_unique<std::recursive_mutex>();
  // An emptied hook counts like a system that reports 0.
  ZqCaretBlinkTime = ZqSystemCaretBlinkTime ? ZqSystemCaretBlinkTime() : 0;
  if (ZqCaretBlinkTime == 0) ZqCaretBlinkTime = 65535;
  ZqProbePrinters();
  auto enviroment = std::make_unique<TQuorvexEnviroment>(nullptr);
  // The settings are copied while the earlier environment is still the installed one.
  if (TQuorvexBasicEnviroment* old = ZqGlobalEnviroment()) enviroment->Assign(old);
  ZqSetGlobalEnviroment(std::move(enviroment));
  for (const TCursorPicture& picture : kCursors) {
    // Without a window system there is no cursor to make: the slot stays
    // unset and shows the arrow.
    if (HCURSOR cursor = MakeCursor(picture)) Screen().SetCursors(picture.Slot, cursor);
  }
  // This entry depends on the system, so it is filled with the ANSI code page found at run time.
  ZqCharsetCodePageTable[1] = static_cast<int32_t>(GetACP());
  // An annotation that the user selects asks for its caption in the input
  // box of the window system.
  ZqInputQueryHook = [](const UnicodeString& Caption, const UnicodeString& Prompt,
                        UnicodeString& Value) { return InputQuery(Caption, Prompt, Value); };
}

void ZqCTRMemoShutdown() {
  // After two start-ups the first shut-down lowers the count from 2 to 1 and leaves everything in
  // place. A shut-down without a start-up is ignored and does not push the count below zero.
  if (gStartupCount == 0 || --gStartupCount > 0) return;
  LastFocusedEditor = nullptr;
  ZqPrintingLock.reset();
  ZqSetGlobalEnviroment(nullptr);
  for (const TCursorPicture& picture : kCursors) Screen().SetCursors(picture.Slot, nullptr);
  ZqHTTPFetchProcs() = TZqHTTPFetchProcs();
  ZqInputQueryHook = nullptr;
}
