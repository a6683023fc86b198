// The editors' environment: the reference canvases for screen and printer,
// the printer probe, and the unit's start-up and shut-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/graphics/canvas.h"
#include "platform/print/cups_service.h"
#include "platform/print/file_printer.h"
#include "platform/print/printer.h"
#include "platform/qt/screen.h"
#include "platform/rtl/exceptions.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoEnviroment.h"
#include "source/model/ZqRTEPlatform.h"

namespace {

// The cast gives null for a null reference or an object that is no canvas, so the tests assert the
// result before they use its handle.
TCanvas* CanvasOf(TObject* reference) { return dynamic_cast<TCanvas*>(reference); }

TEST(EditorEnviroment, ScreenReferenceResolutionFollowsTheHighResolutionMode) {
  const int32_t savedScreen = ZqScreenResolution;
  // The screen resolution is a global, so it is pinned to 96 here and put back at the end. 768
  // below is eight times this value.
  ZqScreenResolution = 96;
  TQuorvexEnviroment env;
  TCanvas* first = CanvasOf(env.GetScreenReference());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(env.ScreenResolution(), 600);
  EXPECT_EQ(env.ScreenPixelsPerInchX(), 600);
  EXPECT_EQ(env.ScreenPixelsPerInchY(), 600);
  EXPECT_EQ(CanvasOf(env.GetScreenReference()), first);  // kept

  // Switching the mode does not touch the environment itself. The per-inch values are read after
  // the next GetScreenReference(), both here and when the mode is switched back.
  ZqHighResolutionMode = true;
  TCanvas* second = CanvasOf(env.GetScreenReference());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(env.ScreenPixelsPerInchX(), 768);
  EXPECT_EQ(env.ScreenPixelsPerInchY(), 768);
  // Text measured on the reference comes out at the reference resolution:
  // an inch of the screen's own units is 768 device pixels wide.
  SIZE extent{};
  GetViewportExtEx(second->Handle(), &extent);
  EXPECT_EQ(extent.cx, 768);
  // ScreenResolution() follows the flag at once, before a new reference is asked for. The flag is
  // global and has to be cleared for the tests that run later.
  ZqHighResolutionMode = false;
  EXPECT_EQ(env.ScreenResolution(), 600);
  env.GetScreenReference();
  EXPECT_EQ(env.ScreenPixelsPerInchX(), 600);
  ZqScreenResolution = savedScreen;
}

TEST(EditorEnviroment, ALockedEnviromentMakesNoScreenReference) {
  TQuorvexEnviroment env;
  // A plain object is enough as the lock, since being set is what counts here. It dies before env,
  // so the lock is cleared again at the end of the test.
  TObject holder;
  env.SetLockedDC(&holder);
  try {
    env.GetScreenReference();
    FAIL() << "a locked environment must refuse";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "failed GetScreenReference() - the global environment has been locked!");
  }
  env.SetLockedDC(nullptr);
  // The reference has to be made while the lock is off, because the lock stops the making of one
  // and not the handing out.
  TObject* reference = env.GetScreenReference();
  ASSERT_NE(reference, nullptr);
  env.SetLockedDC(&holder);
  EXPECT_EQ(env.GetScreenReference(), reference);  // an existing one is still given
  env.SetLockedDC(nullptr);
}

TEST(EditorEnviroment, MayOpenDialogAsksTheHandler) {
  TQuorvexEnviroment env;
  // Without a handler the answer is yes. A handler gets its say through the result reference.
  EXPECT_TRUE(env.MayOpenDialog(nullptr, nullptr, nullptr));
  env.FBeforeExecuteDialog = [](TObject*, TZqCustomRtfEdit*, TComponent*, TWinControl*,
                                bool& result) { result = false; };
  EXPECT_FALSE(env.MayOpenDialog(nullptr, nullptr, nullptr));
  EXPECT_EQ(env.EditCount(), 0);
  EXPECT_EQ(env.EditorArray(0), nullptr);
  EXPECT_EQ(env.FindDialog(), nullptr);
}

// Printers that write files stand in for the print server.
class EditorPrinters : public ::testing::Test {
protected:
  void Install(std::vector<TFilePrinterSettings> printers) {
    // The current printer object is dropped before the service changes, in the same order as in
    // the destructor.
    SetPrinterObject(nullptr);
    SetPrinterService(std::make_shared<TFilePrinterService>(std::move(printers)));
  }
  // This runs after the test body, when its environment is gone. The probe comes last so that the
  // global ZqNoPrinterInstalled, which a test may have left true, matches the restored service.
  ~EditorPrinters() override {
    SetPrinterObject(nullptr);
    SetPrinterService(std::make_shared<TCupsPrinterService>());
    ZqProbePrinters();
  }
  // Both axes get the same resolution, so a test may check either one.
  static TFilePrinterSettings Printer(const char16_t* name, int dpi, bool isDefault) {
    TFilePrinterSettings p;
    p.Device = name;
    p.DpiX = dpi;
    p.DpiY = dpi;
    p.IsDefault = isDefault;
    p.OutputFolder = std::filesystem::temp_directory_path().string();
    return p;
  }
};

TEST_F(EditorPrinters, APrinterByNameAndNoneInAnyCase) {
  Install({Printer(u"First", 300, true), Printer(u"Second", 1200, false)});
  TQuorvexEnviroment env;
  EXPECT_FALSE(ZqNoPrinterInstalled);
  // The current printer on first use.
  TObject* reference = env.GetPrinterReference();
  EXPECT_NE(reference, env.GetScreenReference());
  EXPECT_TRUE(env.PrinterCanvasHasHandle());
  EXPECT_EQ(env.PrinterName(), u"First");
  EXPECT_EQ(env.PrinterPixelsPerInchX(), 300);

  // The second printer is not the default, so the name must have chosen it. Its 1200 dpi replaces
  // the 300 of the first.
  env.InitPrinterReference(u"Second");
  EXPECT_TRUE(env.PrinterCanvasHasHandle());
  EXPECT_EQ(env.PrinterName(), u"Second");
  EXPECT_EQ(env.PrinterPixelsPerInchY(), 1200);

  env.InitPrinterReference(u"nOnE");
  EXPECT_FALSE(env.PrinterCanvasHasHandle());
  EXPECT_EQ(env.PrinterName(), u"");
  EXPECT_EQ(env.PrinterPixelsPerInchX(), env.ScreenPixelsPerInchX());
  // Choosing no printer is different from having none installed, so this stays false although no
  // printer canvas is held.
  EXPECT_FALSE(env.NoPrinterInstalled());

  env.ReleasePrinterReference();  // nothing held: nothing happens
  EXPECT_FALSE(env.PrinterCanvasHasHandle());
}

TEST_F(EditorPrinters, WithoutPrintersTheScreenMeasures) {
  Install({});
  // Install() exchanges the service without probing, so the global flag needs this call to take in
  // the empty list.
  ZqProbePrinters();
  EXPECT_TRUE(ZqNoPrinterInstalled);
  TQuorvexEnviroment env;
  EXPECT_EQ(env.GetPrinterReference(), env.GetScreenReference());
  EXPECT_TRUE(env.NoPrinterInstalled());
  EXPECT_FALSE(env.PrinterCanvasHasHandle());
  EXPECT_EQ(env.PrinterPixelsPerInchX(), 600);
  EXPECT_EQ(env.PrinterPixelsPerInchY(), 600);
}

TEST(EditorUnit, StartUpInstallsTheEnviromentAndItsResources) {
  auto* env = dynamic_cast<TQuorvexEnviroment*>(ZqGlobalEnviroment());
  ASSERT_NE(env, nullptr);
  ASSERT_NE(ZqPrintingLock, nullptr);
  {
    // The same thread takes the lock twice, which a plain mutex does not allow. The block releases
    // both before the start-up is called again.
    std::lock_guard<std::recursive_mutex> outer(*ZqPrintingLock);
    std::lock_guard<std::recursive_mutex> inner(*ZqPrintingLock);  // re-entrant
  }
  EXPECT_EQ(ZqMinCaretWidth, 1);
  for (TCursor slot : {crZqBrush, crZqArrowDown, crZqArrowRight, crZqArrowTopRight}) {
    EXPECT_NE(Screen().Cursors(slot), nullptr) << slot;
  }
  EXPECT_GT(env->ReaderList().Count(), 0);  // the registrations came along

  // A second start-up changes nothing; its shut-down leaves the first.
  ZqCTRMemoStartup();
  EXPECT_EQ(ZqGlobalEnviroment(), env);
  ZqCTRMemoShutdown();
  EXPECT_EQ(ZqGlobalEnviroment(), env);
  EXPECT_NE(ZqPrintingLock, nullptr);
}

// A system without a caret blink time gives editors that do not blink.
TEST(EditorUnit, ABlinkTimeOfZeroMeansNoBlinking) {
  // The start-up runs anew: keep the registrations the environment holds.
  auto keep = std::make_unique<TQuorvexBasicEnviroment>(nullptr);
  keep->Assign(ZqGlobalEnviroment());
  const uint32_t savedTime = ZqCaretBlinkTime;
  ZqCTRMemoShutdown();
  EXPECT_EQ(ZqGlobalEnviroment(), nullptr);
  EXPECT_EQ(ZqPrintingLock, nullptr);
  // The kept environment must be in place before the start-up runs. It is of the basic class, so
  // the successful cast further down shows that a full environment took over and brought the
  // registrations with it.
  ZqSetGlobalEnviroment(std::move(keep));

  auto systemTime = ZqSystemCaretBlinkTime;
  ZqSystemCaretBlinkTime = [] { return 0u; };
  ZqCTRMemoStartup();
  // The system query is put back as soon as the start-up has used it. The zero it returned is
  // stored as 65535.
  ZqSystemCaretBlinkTime = systemTime;
  EXPECT_EQ(ZqCaretBlinkTime, 65535u);
  ASSERT_NE(dynamic_cast<TQuorvexEnviroment*>(ZqGlobalEnviroment()), nullptr);
  EXPECT_GT(ZqGlobalEnviroment()->ReaderList().Count(), 0);
  {
    // The editor lives in its own block, so it is gone before the blink time is restored.
    TZqCustomRtfEdit editor(nullptr);
    ASSERT_NE(editor.Caret(), nullptr);
    EXPECT_FALSE(editor.Caret()->blink());
    EXPECT_FALSE(ZqCaretBlinkState);
  }
  ZqCaretBlinkTime = savedTime;
}

}  // namespace
