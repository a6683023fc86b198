// A print server of the tests' own: cupsd started from a scratch folder
// (its configuration, spool and logs all there) on a free local port that
// only it listens on, with one PDF queue
// whose documents land in the folder's "out". The machine's own print
// server and queues are neither needed nor touched. The process's print
// server library is pointed at it while the server runs and at a socket
// nobody listens on afterwards. A test that uses it fails when
// cupsd, lpadmin or the PDF printer are missing.
//
// The PDF printer reads its settings from /etc/cups/cups-pdf-<name>.conf,
// <name> coming from the queue's device address; that one file is written
// with a name of this run and removed by Stop (files of runs whose process
// is gone are removed by the next Start).
#pragma once

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

class TPrivatePrintServer {
public:
  static constexpr const char* kQueue = "PDF";
  static constexpr const char* kPdfPrinterSettings = "/etc/cups";

  TPrivatePrintServer() = default;
  ~TPrivatePrintServer() { Stop(); }
  TPrivatePrintServer(const TPrivatePrintServer&) = delete;
  TPrivatePrintServer& operator=(const TPrivatePrintServer&) = delete;

  // Starts the server and adds the queue, the default one. False with a
  // reason in Error() when something is missing or does not start.
  bool Start() {
    Stop();
    RemoveStaleSettings();
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "zq-cupsd-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return Fail("no scratch folder");
    FFolder = pattern;
    // The scheduler's helpers run as the "lp" user: they must reach the
    // folder and its temporary folder.
    chmod(FFolder.c_str(), 0755);
    const gid_t lp = LpGroup();
    for (const char* sub : {"spool", "cache", "state", "log", "out", "pdfspool"}) {
      fs::create_directory(FFolder + "/" + sub);
    }
    const std::string temp = FFolder + "/tmp";
    fs::create_directory(temp);
    if (chown(temp.c_str(), 0, lp) != 0) return Fail("cannot hand " + temp + " to lp");
    chmod(temp.c_str(), 01770);
    chmod((FFolder + "/out").c_str(), 0777);
    const int port = FreePort();
    if (port <= 0) return Fail("no free local port");
    FServer = "127.0.0.1:" + std::to_string(port);
    Write(FFolder + "/cups-files.conf",
          "ServerRoot " + FFolder + "\nRequestRoot " + FFolder + "/spool\nCacheDir " + FFolder +
              "/cache\nStateDir " + FFolder + "/state\nTempDir " + temp + "\nAccessLog " +
              FFolder + "/log/access_log\nErrorLog " + FFolder + "/log/error_log\nPageLog " +
              FFolder + "/log/page_log\nSandboxing Relaxed\nSystemGroup root\n");
    Write(FFolder + "/cupsd.conf",
          "Listen " + FServer +
              "\nBrowsing No\nLogLevel warn\nWebInterface No\nDefaultAuthType None\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
    const std::string cupsd = Tool("cupsd");
    const std::string lpadmin = Tool("lpadmin");
    if (cupsd.empty() || lpadmin.empty()) return Fail("cupsd or lpadmin is not installed");
    const std::string ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
    if (!fs::exists(ppd) || !fs::exists("/usr/lib/cups/backend/cups-pdf")) {
      return Fail("the PDF printer (printer-driver-cups-pdf) is not installed");
    }
    // The PDF printer's settings for this run's queue.
    FName = "zqtest-" + std::to_string(getpid()) + "-" + fs::path(FFolder).filename().string();
    FSettings = std::string(kPdfPrinterSettings) + "/cups-pdf-" + FName + ".conf";
    Write(FSettings, "Out " + FFolder + "/out\nSpool " + FFolder + "/pdfspool\nLog " + FFolder +
                         "/log\nAnonDirName " + FFolder + "/out\nLabel 0\n");
    if (!fs::exists(FSettings)) return Fail("cannot write " + FSettings);

    const std::string log = FFolder + "/log/cupsd.out";
    const std::string conf = FFolder + "/cupsd.conf";
    const std::string files = FFolder + "/cups-files.conf";
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FPid = fork();
    if (FPid == 0) {
      // The server goes with the test program, however that ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (output >= 0) {
        dup2(output, 1);
        dup2(output, 2);
      }
      execl(cupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    if (output >= 0) close(output);
    if (FPid < 0) return Fail("cannot start cupsd");
    if (!WaitForScheduler()) return Fail("cupsd did not come up: " + Log());
    const std::string add = lpadmin + " -h " + FServer + " -p " + kQueue + " -E -v cups-pdf:/" +
                            FName + " -P " + ppd +
                            // The server's PDF-to-PostScript step through
                            // poppler keeps the text as text (the default,
                            // Ghostscript, draws it as outlines that no PDF
                            // tool can read back).
                            " -o pdftops-renderer-default=pdftops >>" + FFolder +
                            "/log/lpadmin.out 2>&1";
    const std::string defaults =
        lpadmin + " -h " + FServer + " -d " + kQueue + " >>" + FFolder + "/log/lpadmin.out 2>&1";
    if (std::system(add.c_str()) != 0 || std::system(defaults.c_str()) != 0) {
      return Fail("lpadmin could not add the queue: " + Log());
    }
    Use();
    return true;
  }

  // Stops the server, removes its folder and the PDF printer's settings,
  // and leaves the process pointed at no server.
  void Stop() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      int status = 0;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (waitpid(FPid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
          kill(FPid, SIGKILL);
          waitpid(FPid, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      FPid = -1;
    }
    std::error_code ec;
    if (!FSettings.empty()) std::filesystem::remove(FSettings, ec);
    FSettings.clear();
    if (!FFolder.empty()) {
      UseNoServer(FFolder + "/gone.sock");
      std::filesystem::remove_all(FFolder, ec);
    }
    FFolder.clear();
  }

  // Points the process's print server library at this server.
  void Use() const { Point(FServer); }

  // Points the process at a socket nobody listens on: no printers, at once.
  static void UseNoServer(const std::string& socket = "/nonexistent/zq-no-print-server.sock") {
    Point(socket);
  }

  const std::string& Error() const { return FError; }
  // "127.0.0.1:port", as CUPS_SERVER and lpadmin -h take it.
  const std::string& Server() const { return FServer; }
  std::string OutFolder() const { return FFolder + "/out"; }

  // The documents the queue has written, once no job is left: waits up to
  // the time given for the queue to finish its jobs.
  std::vector<std::string> WaitForDocuments(int expected, int seconds = 300) const {
    std::vector<std::string> files;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      files = Documents();
      cups_job_t* jobs = nullptr;
      const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_ACTIVE);
      cupsFreeJobs(active, jobs);
      if (active <= 0 && static_cast<int>(files.size()) >= expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return files;
  }

  // The PDF files in the output folder, sorted by name.
  std::vector<std::string> Documents() const {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(OutFolder(), ec)) {
      if (e.path().extension() == ".pdf") files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // The scheduler's error log (for failure messages).
  std::string Log() const {
    std::string text;
    for (const char* name : {"/log/cupsd.out", "/log/lpadmin.out", "/log/error_log"}) {
      std::ifstream in(FFolder + name);
      text += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
  }

private:
  bool Fail(const std::string& why) {
    FError = why;
    Stop();
    return false;
  }

  static void Point(const std::string& socket) {
    setenv("CUPS_SERVER", socket.c_str(), 1);
    cupsSetServer(nullptr);  // the library reads the variable again
  }

  static void Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
  }

  static std::string Tool(const char* name) {
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
      const std::string path = std::string(dir) + "/" + name;
      if (access(path.c_str(), X_OK) == 0) return path;
    }
    return std::string();
  }

  // A local port nothing listens on: bound once, then let go.
  static int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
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

  static gid_t LpGroup() {
    const group* g = getgrnam("lp");
    return g != nullptr ? g->gr_gid : 0;
  }

  // Waits for the scheduler to answer, however busy the machine.
  bool WaitForScheduler() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = -1;
        return false;
      }
      const int port = std::atoi(FServer.c_str() + FServer.find(':') + 1);
      http_t* http = httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1,
                                  1000, nullptr);
      if (http != nullptr) {
        httpClose(http);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Settings files of earlier runs whose process is gone.
  static void RemoveStaleSettings() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(kPdfPrinterSettings, ec)) {
      const std::string name = e.path().filename().string();
      const std::string prefix = "cups-pdf-zqtest-";
      if (name.rfind(prefix, 0) != 0) continue;
      const int pid = std::atoi(name.c_str() + prefix.size());
      if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) std::filesystem::remove(e.path(), ec);
    }
  }

  std::string FFolder;
  std::string FServer;
  std::string FName;
  std::string FSettings;
  std::string FError;
  pid_t FPid = -1;
};
