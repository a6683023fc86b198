/*
 * Points the CUPS client at a local port where nobody listens, and checks that the printing code
 * reports the lack of printers quickly and in a defined way. The fixture puts the port into
 * CUPS_SERVER, installs a fresh CUPS service and drops the shared printer object; its teardown
 * undoes this. One test calls the service directly and measures the time, the other goes through
 * the printer object and the device context functions.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/gdi/printer_dc.h"
#include "platform/print/cups_service.h"
#include "platform/print/printer.h"

namespace {

// A local port nothing listens on: bound once, then let go.
int ClosedLocalPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero here, which asks the system to choose a free one; getsockname then tells
  // which it was. Zero is also the result when either call fails, and SetUp stops on it.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(s);
  return port;
}

class NoPrintServer : public ::testing::Test {
protected:
  void SetUp() override {
    const int port = ClosedLocalPort();
    ASSERT_GT(port, 0);
    const char* old = std::getenv("CUPS_SERVER");
    // Copied at once, because the setenv below may invalidate the pointer from getenv.
    FOldServer = old ? old : "";
    // An unset variable and an empty one both leave FOldServer empty, so this flag tells TearDown
    // whether to set or to unset.
    FHadServer = old != nullptr;
    setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    cupsSetServer(nullptr);  // read the variable again
    SetPrinterService(std::make_shared<TCupsPrinterService>());
    SetPrinterObject(nullptr);
  }
  void TearDown() override {
    SetPrinterObject(nullptr);
    SetPrinterService(nullptr);
    if (FHadServer) {
      setenv("CUPS_SERVER", FOldServer.c_str(), 1);
    } else {
      unsetenv("CUPS_SERVER");
    }
    // Has to follow the change of the variable, or the client would keep the closed port for later
    // tests in this process.
    cupsSetServer(nullptr);
  }

private:
  std::string FOldServer;
  bool FHadServer = false;
};

TEST_F(NoPrintServer, ListsNoPrintersAtOnce) {
  // Each step's time, so that a slow one is named when the limit is passed.
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto last = start;
  std::string steps;
  // Adds the time since the previous step, not since the start, giving text such as "printers 12
  // ms; capabilities 3 ms; ".
  const auto step = [&](const char* what) {
    const auto now = Clock::now();
    steps +=
        std::string(what) + " " +
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count()) +
        " ms; ";
    last = now;
  };
  TCupsPrinterService service;
  EXPECT_TRUE(service.Printers().empty());
  step("printers");
  TPrinterCapabilities caps;
  EXPECT_FALSE(service.Capabilities(u"Office", caps));
  step("capabilities");
  TJobRequest job;
  std::string error;
  EXPECT_FALSE(service.Submit(u"Office", job, "/nonexistent", error));
  EXPECT_FALSE(error.empty());
  step("submit");
  EXPECT_FALSE(PrinterInstalledProbe());
  step("probe");
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(),
            3000)
      << steps;
}

TEST_F(NoPrintServer, PrinterObjectRaisesInsteadOfReachingAMissingPrinter) {
  TPrinter& printer = Printer();
  EXPECT_EQ(printer.Printers().Count(), 0);
  EXPECT_EQ(printer.PrinterIndex(), -1);
  const char* expected = "There is no default printer currently selected";
  // Other exception types are not caught here, so they fail the test as well.
  const auto raisesNoPrinter = [&](auto&& call) {
    try {
      call();
      ADD_FAILURE() << "no error raised";
    } catch (const EPrinter& e) {
      EXPECT_STREQ(e.what(), expected);
    }
  };
  raisesNoPrinter([&] { printer.BeginDoc(); });
  raisesNoPrinter([&] { printer.Canvas(); });
  raisesNoPrinter([&] {
    UnicodeString device, driver, port;
    HDEVMODE mode = nullptr;
    printer.GetPrinter(device, driver, port, mode);
  });
  raisesNoPrinter([&] { printer.Handle(); });
  EXPECT_FALSE(printer.Printing());
  EXPECT_THROW(printer.SetPrinterIndex(0), EPrinter);
  EXPECT_THROW(printer.SetPrinter(u"Office", u"", u"", nullptr), EPrinter);

  // These functions report the missing printer by their result instead of an exception.
  EXPECT_EQ(CreateDCW(nullptr, u"Office", nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateICW(nullptr, u"Office", nullptr, nullptr), nullptr);
  EXPECT_EQ(DeviceCapabilitiesW(u"Office", nullptr, DC_PAPERS, nullptr, nullptr), -1);
  EXPECT_EQ(StartDocW(nullptr, nullptr), SP_ERROR);
}

}  // namespace
