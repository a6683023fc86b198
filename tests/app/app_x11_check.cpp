// The program on a real X server, driven as a user drives it. Run inside
// an X server of its own (xvfb-run) with the xcb platform:
//   app_x11_check --drive ZQMINIED SAMPLE WORKDIR
// copies SAMPLE into WORKDIR, starts ZQMINIED on the copy and, once its
// window is mapped (xdotool), takes the screen from the server (xwd) and
// compares the first page with the same window painted on the offscreen
// platform; then types a word and Return, presses Ctrl+S, closes the
// window and reads the saved file back. Then, each in a run of its own:
// a file that cannot be read shows a box titled with the program's name,
// and the program ends with status 1 once it is dismissed; a changed
// document closed by the window manager asks whether to save, where
// Cancel keeps the program and its window, No ends it with the file
// unchanged, and Yes ends it with the file saved. Two helper modes run
// in child processes on the offscreen platform:
//   --reference FILE WIDTH HEIGHT PNG TXT   the window's own picture and
//                                           the first page's rectangle
//   --texts FILE TXT                        every paragraph of every block
// A missing tool is a failure, never a skip.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ZqMiniEdHost.h"
#include "platform/qt/input.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/unit_startup.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "tests/app/x11_close.h"

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------ helper modes

UnicodeString FromArg(const char* arg) { return Utf8Decode(arg); }

void Settle(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int Reference(const char* file, int width, int height, const char* png, const char* txt) {
  TZqMiniEdHost host(nullptr);
  host.SetBounds(0, 0, width, height);
  if (!host.Open(FromArg(file))) {
    std::fprintf(stderr, "reference: %s\n", Utf8Encode(host.LastError()).c_str());
    return 1;
  }
  host.HandleNeeded();
  host.Show();
  host.Widget()->show();
  host.Editor().SetFocus();
  Settle(30);
  TZqCustomRtfEdit& editor = host.Editor();
  TZqRTFEnginePaint* engine = editor.Memo();
  TZqRTFEnginePaintPages page;
  TZqVirtPage* rtfpage = nullptr;
  if (engine->PaintPageCount() < 1 || !engine->GetPaintPage(0, page, rtfpage)) {
    std::fprintf(stderr, "reference: no first page\n");
    return 1;
  }
  // The page in the editor's client area, then in the window.
  POINT topLeft = editor.ClientToScreen(
      POINT{page.Left - engine->LeftOffset(), page.Top - engine->TopOffset()});
  topLeft = host.ScreenToClient(topLeft);
  const int pageWidth = page.Right - page.Left;
  const int pageHeight = page.Bottom - page.Top;
  const QImage picture = host.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (!picture.save(QString::fromUtf8(png), "PNG")) return 1;
  std::ofstream out(txt);
  out << "page " << topLeft.x << " " << topLeft.y << " " << pageWidth << " " << pageHeight << "\n"
      << "zoom " << editor.CurrentZooming() << "\n";
  // The caret blinks: it may be in one picture and not in the other.
  POINT caret{};
  if (GetCaretPos(&caret)) {
    caret = host.ScreenToClient(editor.ClientToScreen(caret));
    out << "caret " << caret.x << " " << caret.y << "\n";
  }
  return out ? 0 : 1;
}

int Texts(const char* file, const char* txt) {
  TZqCustomRtfEdit editor(nullptr);
  editor.HandleNeeded();
  // A new editor makes its document on the first call that needs one.
  editor.CheckHasBody();
  if (!editor.LoadFromFile(FromArg(file), true, TZqMiniEdHost::FormatOf(FromArg(file))) ||
      !editor.CheckHasBody()) {
    std::fprintf(stderr, "texts: cannot read %s\n", file);
    return 1;
  }
  std::ofstream out(txt);
  TZqRTFDataCollectionBase* doc = editor.RTFData();
  for (int32_t i = 0; i < doc->Count(); ++i) {
    TZqRTFDataBlock* block = doc->GetItem(i);
    for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
      int objects = 0;
      for (int32_t c = 0; c < p->CharCount; ++c) objects += p->IsCharObject(c);
      out << static_cast<int>(block->Kind()) << " " << Utf8Encode(block->Name()) << " [" << objects << "] "
          << Utf8Encode(p->WideText()) << "\n";
    }
  }
  return out ? 0 : 1;
}

// -------------------------------------------------------------- the drive

std::string RunOutput(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status) *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

bool Run(const std::string& command) {
  int status = 0;
  const std::string output = RunOutput(command + " 2>&1", &status);
  if (status != 0) {
    std::fprintf(stderr, "failed (%d): %s\n%s", status, command.c_str(), output.c_str());
  }
  return status == 0;
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Starts the program; its standard error goes into errorFile when one is
// named.
pid_t Start(const std::vector<std::string>& args, const std::string& errorFile = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!errorFile.empty()) {
      const int fd = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) dup2(fd, 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for the process; its exit status, or -1 after the time.
int WaitExit(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return -1;
}

// Runs this program in a helper mode on the offscreen platform.
bool RunHelper(const std::string& self, const std::string& arguments) {
  return Run("QT_QPA_PLATFORM=offscreen " + Quote(self) + " " + arguments);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadAll(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The 8-bit value of a colour channel under its mask.
int Channel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const uint32_t max = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

// The whole screen as the X server holds it, or one window's contents,
// through xwd (a true-colour dump in Z format).
QImage ScreenFromServer(const std::string& dumpPath, unsigned long windowId = 0) {
  const std::string which =
      windowId == 0 ? std::string("-root") : "-id " + std::to_string(windowId);
  if (!Run("xwd " + which + " -silent -out " + Quote(dumpPath))) return {};
  const std::string dump = ReadAll(dumpPath);
  if (dump.size() < 100) return {};
  const auto* bytes = reinterpret_cast<const unsigned char*>(dump.data());
  auto field = [&](int index) { return BigEndian32(bytes + index * 4); };
  const uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5),
                 byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12),
                 redMask = field(14), greenMask = field(15), blueMask = field(16),
                 colours = field(19);
  if (field(1) != 7 || format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32)) {
    std::fprintf(stderr, "xwd: unexpected dump (format %u, %u bits per pixel)\n", format,
                 bitsPerPixel);
    return {};
  }
  const size_t data = size_t{headerSize} + size_t{colours} * 12;
  if (dump.size() < data + size_t{bytesPerLine} * height) return {};
  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  const uint32_t step = bitsPerPixel / 8;
  for (uint32_t y = 0; y < height; ++y) {
    const unsigned char* row = bytes + data + size_t{y} * bytesPerLine;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t pixel = 0;
      for (uint32_t b = 0; b < step; ++b) {
        const uint32_t byte = row[x * step + b];
        pixel |= byteOrder == 0 ? byte << (8 * b) : byte << (8 * (step - 1 - b));
      }
      out[x] = qRgb(Channel(pixel, redMask), Channel(pixel, greenMask), Channel(pixel, blueMask));
    }
  }
  return image;
}

struct TWindow {
  unsigned long Id = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
};

bool FindWindow(const std::string& title, TWindow& window, int seconds = 120) {
  int status = 0;
  const std::string ids =
      RunOutput("timeout " + std::to_string(seconds) +
                    " xdotool search --sync --onlyvisible --name " + Quote("^" + title + "$"),
                &status);
  if (status != 0 || ids.empty()) return false;
  window.Id = std::strtoul(ids.c_str(), nullptr, 10);
  const std::string shell =
      RunOutput("xdotool getwindowgeometry --shell " + std::to_string(window.Id), &status);
  if (status != 0) return false;
  std::istringstream in(shell);
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") window.X = value;
    if (key == "Y") window.Y = value;
    if (key == "WIDTH") window.Width = value;
    if (key == "HEIGHT") window.Height = value;
  }
  return window.Width > 0 && window.Height > 0;
}

// Whether two pictures of the window differ in no more than the caret's
// few pixels (it blinks).
bool NearlyEqual(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) differing += ra[x] != rb[x];
  }
  return differing <= 64;
}

// The window's part of the screen once two pictures in a row agree and
// the picture is what is waited for (a slow machine paints late).
bool Dark(QRgb pixel) { return qGray(pixel) < 128; }

int DarkPixels(const QImage& image, const QRect& area) {
  int dark = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) dark += Dark(image.pixel(x, y));
  return dark;
}

template <typename TReady>
QImage SettledWindow(const TWindow& window, const std::string& dumpPath, TReady ready) {
  QImage last;
  for (int i = 0; i < 240; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const QImage screen = ScreenFromServer(dumpPath);
    if (screen.isNull()) return {};
    const QImage now = screen.copy(window.X, window.Y, window.Width, window.Height);
    if (!last.isNull() && NearlyEqual(now, last) && ready(now)) return now;
    last = now;
  }
  return last;
}


// Compares the shown page with the reference inside the page rectangle:
// the share of pixels that differ by more than a small amount in a
// channel, and whether the rows with dark pixels are the same rows.
// The columns around the caret's place do not count.
bool PagesAgree(const QImage& shown, const QImage& reference, const QRect& page, int caretX) {
  const QRect area = page.intersected(shown.rect()).intersected(reference.rect());
  if (area.width() < 100 || area.height() < 100) {
    std::fprintf(stderr, "the page is not in the window\n");
    return false;
  }
  long differing = 0;
  int rowsBoth = 0, rowsOnlyShown = 0, rowsOnlyReference = 0, inkRows = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    bool darkShown = false, darkReference = false;
    for (int x = area.left(); x <= area.right(); ++x) {
      if (x >= caretX - 3 && x <= caretX + 3) continue;
      const QRgb a = shown.pixel(x, y), b = reference.pixel(x, y);
      const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
      differing += d > 24;
      darkShown |= Dark(a);
      darkReference |= Dark(b);
    }
    inkRows += darkReference;
    rowsBoth += darkShown && darkReference;
    rowsOnlyShown += darkShown && !darkReference;
    rowsOnlyReference += darkReference && !darkShown;
  }
  const double share = static_cast<double>(differing) / (double(area.width()) * area.height());
  std::printf("page %dx%d at %d,%d: %.3f %% of its pixels differ; %d rows with ink, %d shown "
              "only, %d painted only\n",
              area.width(), area.height(), area.left(), area.top(), share * 100, inkRows,
              rowsOnlyShown, rowsOnlyReference);
  if (inkRows < 50) {
    std::fprintf(stderr, "the reference page holds almost no text\n");
    return false;
  }
  return share <= 0.005 && rowsOnlyShown == 0 && rowsOnlyReference == 0;
}

// ---------------------------------------------- the program's message boxes

// The caption of the program's message boxes: its own name.
const char kBoxTitle[] = "zqminied";

bool Mapped(const std::string& title) {
  int status = 0;
  const std::string ids =
      RunOutput("xdotool search --onlyvisible --name " + Quote("^" + title + "$"), &status);
  return status == 0 && !ids.empty();
}

// Waits until no window of that title is mapped.
bool Unmapped(const std::string& title, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (!Mapped(title)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool Running(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// The box of the program, once it shows its text (dark pixels), and the
// picture of it in path.
bool FindBox(TWindow& box, const std::string& dump, const std::string& path) {
  if (!FindWindow(kBoxTitle, box, 60)) {
    std::fprintf(stderr, "no box titled %s was mapped\n", kBoxTitle);
    return false;
  }
  // Painted: a light face with dark text on it (a window not painted yet
  // is black). The box's own contents: without a window manager the
  // screen's picture need not show a dialog.
  auto showsText = [](const QImage& now) {
    const int dark = DarkPixels(now, now.rect());
    return dark > 50 && dark < now.width() * now.height() / 2;
  };
  QImage picture;
  for (int i = 0; i < 120 && !showsText(picture); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    picture = ScreenFromServer(dump, box.Id);
  }
  if (!showsText(picture)) {
    std::fprintf(stderr, "the box titled %s shows no text\n", kBoxTitle);
    return false;
  }
  picture.save(QString::fromStdString(path), "PNG");
  return true;
}

// Presses keys on the program's box, which then goes.
bool AnswerBox(const std::string& keys, const std::string& dump, const std::string& path) {
  TWindow box;
  if (!FindBox(box, dump, path)) return false;
  std::printf("box %lu: %dx%d, answered with %s\n", box.Id, box.Width, box.Height, keys.c_str());
  if (!Run("xdotool windowfocus --sync " + std::to_string(box.Id)) ||
      !Run("xdotool key --delay 60 " + keys)) {
    return false;
  }
  if (!Unmapped(kBoxTitle, 30)) {
    std::fprintf(stderr, "the box stayed after %s\n", keys.c_str());
    return false;
  }
  return true;
}

// The program's end: its exit status, or a failure after a minute.
bool EndsWith(pid_t pid, int expected, const char* what) {
  const int status = WaitExit(pid, 60);
  if (status < 0) {
    std::fprintf(stderr, "%s: the program did not end\n", what);
    kill(pid, SIGKILL);
    WaitExit(pid, 10);
    return false;
  }
  if (status != expected) {
    std::fprintf(stderr, "%s: the program ended with status %d, not %d\n", what, status, expected);
    return false;
  }
  return true;
}

// A file that cannot be read: a box titled with the program's name tells
// why (the same line goes to standard error), and dismissing it ends the
// program with status 1.
bool CannotOpen(const std::string& program, const std::string& workdir) {
  const auto start = std::chrono::steady_clock::now();
  const std::string missing = workdir + "/missing.rtf";
  const std::string errors = workdir + "/missing.stderr";
  const pid_t pid = Start({program, missing}, errors);
  // The box's text is drawn by the toolkit, not kept by the X server: the
  // check sees that text is shown and reads the reason on standard error.
  bool ok = AnswerBox("Return", workdir + "/screen.xwd", workdir + "/cannot-open-box.png");
  ok = EndsWith(pid, 1, "a file that cannot be read") && ok;
  // The toolkit may say things of its own there too.
  bool told = false;
  for (const std::string& line : Lines(errors)) {
    told |= line.rfind(std::string(kBoxTitle) + ": ", 0) == 0 &&
            line.find(missing) != std::string::npos;
  }
  if (!told) {
    std::fprintf(stderr, "standard error does not name the file:\n%s\n", ReadAll(errors).c_str());
    ok = false;
  }
  std::printf("a file that cannot be read: %s, %.1f s\n", ok ? "told in a box" : "FAILED",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return ok;
}

// Starts the program on a fresh copy of the sample, types a word at the
// start once the page shows, and waits until the screen shows it.
bool StartAndType(const std::string& program, const std::string& sample, const std::string& file,
                  const std::string& dump, pid_t& pid, TWindow& window) {
  fs::copy_file(sample, file, fs::copy_options::overwrite_existing);
  pid = Start({program, file});
  const std::string title = fs::path(file).filename().string();
  if (!FindWindow(title, window)) {
    std::fprintf(stderr, "no window titled %s was mapped\n", title.c_str());
    return false;
  }
  const QRect middle(window.Width / 4, window.Height / 8, window.Width / 2, window.Height / 2);
  const QImage shown =
      SettledWindow(window, dump, [&](const QImage& now) { return DarkPixels(now, middle) > 500; });
  if (shown.isNull() || !Run("xdotool windowfocus --sync " + std::to_string(window.Id)) ||
      !Run("xdotool type --delay 60 Typed")) {
    return false;
  }
  const QImage typed =
      SettledWindow(window, dump, [&](const QImage& now) { return !NearlyEqual(now, shown); });
  if (typed.isNull() || NearlyEqual(typed, shown)) {
    std::fprintf(stderr, "typing changed nothing on the screen\n");
    return false;
  }
  return true;
}

// Opens a copy of the sample, types into it and closes the window as a
// desktop would; the question that comes is answered with the key.
bool TypeThenClose(const std::string& program, const std::string& sample, const std::string& file,
                   const std::string& dump, const char* key, const std::string& workdir,
                   pid_t& pid, TWindow& window) {
  if (!StartAndType(program, sample, file, dump, pid, window)) return false;
  CloseWindowAsADesktopWould(window.Id);
  return AnswerBox(key, dump, workdir + "/question-box.png");
}

// Ends the program where a check failed half way.
void StopIfRunning(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  WaitExit(pid, 10);
}

// A changed document, closed as a desktop closes it: the question comes;
// Cancel keeps the program and its window, No then ends it and leaves
// the file as it was.
bool CloseCancelThenNo(const std::string& program, const std::string& sample,
                       const std::string& workdir) {
  const auto start = std::chrono::steady_clock::now();
  const std::string file = workdir + "/ask-no.rtf";
  const std::string dump = workdir + "/screen.xwd";
  pid_t pid = -1;
  TWindow window;
  bool ok = TypeThenClose(program, sample, file, dump, "Escape", workdir, pid, window);
  if (ok) {
    // Give a wrong ending time to happen.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (!Running(pid) || !Mapped("ask-no.rtf")) {
      std::fprintf(stderr, "Cancel did not keep the program and its window\n");
      ok = false;
    }
  }
  if (ok) {
    CloseWindowAsADesktopWould(window.Id);
    ok = AnswerBox("alt+n", dump, workdir + "/question-box.png");
  }
  if (ok) {
    ok = EndsWith(pid, 0, "Cancel, then No");
  } else {
    StopIfRunning(pid);
  }
  if (ok && ReadAll(file) != ReadAll(sample)) {
    std::fprintf(stderr, "No changed the file\n");
    ok = false;
  }
  std::printf("closing a changed document, Cancel then No: %s, %.1f s\n",
              ok ? "as answered" : "FAILED",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return ok;
}

// The same, answered Yes: the program ends and the file holds the word.
bool CloseYes(const std::string& self, const std::string& program, const std::string& sample,
              const std::string& workdir) {
  const auto start = std::chrono::steady_clock::now();
  const std::string file = workdir + "/ask-yes.rtf";
  const std::string dump = workdir + "/screen.xwd";
  pid_t pid = -1;
  TWindow window;
  bool ok = TypeThenClose(program, sample, file, dump, "alt+y", workdir, pid, window);
  if (ok) {
    ok = EndsWith(pid, 0, "Yes");
  } else {
    StopIfRunning(pid);
  }
  if (ok) {
    // The word stands at the start of the first paragraph, the rest is
    // as it was.
    ok = RunHelper(self, "--texts " + Quote(file) + " " + Quote(workdir + "/ask-yes.txt"));
    std::vector<std::string> expected = Lines(workdir + "/before.txt");
    if (!expected.empty()) {
      std::string& first = expected.front();
      first.insert(first.find("] ") + 2, "Typed");
    }
    if (ok && Lines(workdir + "/ask-yes.txt") != expected) {
      std::fprintf(stderr, "Yes did not save the document with the typed word\n");
      ok = false;
    }
  }
  std::printf("closing a changed document, Yes: %s, %.1f s\n", ok ? "saved" : "FAILED",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return ok;
}

int Drive(const std::string& self, const std::string& program, const std::string& sample,
          const std::string& workdir) {
  for (const char* tool : {"xdotool", "xwd", "timeout"}) {
    if (!Run(std::string("command -v ") + tool)) {
      std::fprintf(stderr, "%s is missing: install it (scripts/install-deps.sh)\n", tool);
      return 1;
    }
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "no X display: run under xvfb-run\n");
    return 1;
  }
  std::error_code ec;
  fs::remove_all(workdir, ec);
  fs::create_directories(workdir);
  const std::string file = workdir + "/welcome.rtf";
  fs::copy_file(sample, file);
  const std::string original = ReadAll(file);
  const std::string dump = workdir + "/screen.xwd";
  if (!RunHelper(self, "--texts " + Quote(file) + " " + Quote(workdir + "/before.txt"))) return 1;

  const pid_t pid = Start({program, file});
  bool ok = true;
  TWindow window;
  if (!FindWindow("welcome.rtf", window)) {
    std::fprintf(stderr, "no window titled welcome.rtf was mapped\n");
    ok = false;
  }
  if (ok) {
    std::printf("window %lu: %dx%d at %d,%d\n", window.Id, window.Width, window.Height, window.X,
                window.Y);
    // Painted: text in the window's middle, where the first page lies.
    const QRect middle(window.Width / 4, window.Height / 8, window.Width / 2, window.Height / 2);
    const QImage shown =
        SettledWindow(window, dump, [&](const QImage& now) { return DarkPixels(now, middle) > 500; });
    ok = !shown.isNull() &&
         RunHelper(self, "--reference " + Quote(file) + " " + std::to_string(window.Width) + " " +
                             std::to_string(window.Height) + " " +
                             Quote(workdir + "/reference.png") + " " +
                             Quote(workdir + "/reference.txt"));
    QRect page;
    int caretX = -100;
    if (ok) {
      shown.save(QString::fromStdString(workdir + "/shown.png"), "PNG");
      for (const std::string& line : Lines(workdir + "/reference.txt")) {
        int l, t, w, h;
        if (std::sscanf(line.c_str(), "page %d %d %d %d", &l, &t, &w, &h) == 4) {
          page = QRect(l, t, w, h);
        }
        std::sscanf(line.c_str(), "caret %d", &caretX);
        std::printf("reference %s\n", line.c_str());
      }
      const QImage reference(QString::fromStdString(workdir + "/reference.png"));
      ok = !page.isEmpty() && !reference.isNull() &&
           PagesAgree(shown, reference.convertToFormat(QImage::Format_RGB32), page, caretX);
      if (!ok) std::fprintf(stderr, "the screen does not show the first page as painted\n");
    }
    if (ok) {
      // A word and a new paragraph at the cursor, which stands at the start.
      ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
           Run("xdotool type --delay 60 Typed") && Run("xdotool key --delay 60 Return");
      const QImage typed = SettledWindow(
          window, dump, [&](const QImage& now) { return now.copy(page) != shown.copy(page); });
      if (ok && (typed.isNull() || typed.copy(page) == shown.copy(page))) {
        std::fprintf(stderr, "typing changed nothing on the screen\n");
        ok = false;
      }
    }
    if (ok) {
      ok = Run("xdotool key ctrl+s");
      bool saved = false;
      for (int i = 0; ok && i < 300 && !saved; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        saved = ReadAll(file) != original;
      }
      if (!saved) {
        std::fprintf(stderr, "Ctrl+S did not save the file\n");
        ok = false;
      }
    }
    CloseWindowAsADesktopWould(window.Id);
  }
  int status = WaitExit(pid, 60);
  if (status < 0) {
    std::fprintf(stderr, "the program did not end after its window was closed\n");
    kill(pid, SIGKILL);
    WaitExit(pid, 10);
    return 1;
  }
  if (status != 0) {
    std::fprintf(stderr, "the program ended with status %d\n", status);
    ok = false;
  }
  if (!ok) return 1;

  // The saved file, read back: the word and a new paragraph at the start,
  // everything else as it was.
  if (!RunHelper(self, "--texts " + Quote(file) + " " + Quote(workdir + "/after.txt"))) return 1;
  const std::vector<std::string> before = Lines(workdir + "/before.txt");
  const std::vector<std::string> after = Lines(workdir + "/after.txt");
  std::vector<std::string> expected = before;
  if (!expected.empty()) expected.insert(expected.begin(), expected.front());
  if (expected.size() >= 2) {
    std::string& first = expected.front();
    first = first.substr(0, first.find("] ") + 2) + "Typed";
  }
  if (after != expected) {
    std::fprintf(stderr, "the saved document differs from the sample with the typed word:\n");
    for (size_t i = 0; i < std::max(after.size(), expected.size()); ++i) {
      const std::string a = i < after.size() ? after[i] : "<none>";
      const std::string e = i < expected.size() ? expected[i] : "<none>";
      if (a != e) std::fprintf(stderr, "  line %zu: saved \"%s\", expected \"%s\"\n", i, a.c_str(), e.c_str());
    }
    return 1;
  }
  std::printf("saved %zu paragraphs: the typed word and a new paragraph first, the others unchanged\n",
              after.size());

  bool asked = CannotOpen(program, workdir);
  asked = CloseCancelThenNo(program, sample, workdir) && asked;
  asked = CloseYes(self, program, sample, workdir) && asked;
  return asked ? 0 : 1;
}

int HelperMain(int argc, char** argv) {
  // One application object, before the units and never destroyed: at exit
  // it would go after the window layer's own objects.
  static int qtArgc = 1;
  static QApplication* application = new QApplication(qtArgc, argv);
  (void)application;
  RegisterLinkedUnits();
  StartUnits();
  int result = 2;
  if (std::strcmp(argv[1], "--reference") == 0 && argc == 7) {
    result = Reference(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5], argv[6]);
  } else if (std::strcmp(argv[1], "--texts") == 0 && argc == 4) {
    result = Texts(argv[2], argv[3]);
  }
  FinishUnits();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--drive") == 0) {
    const int result = Drive(fs::canonical("/proc/self/exe").string(), argv[2], argv[3], argv[4]);
    std::printf("%s\n", result == 0 ? "1 passed, 0 failed" : "0 passed, 1 failed");
    return result;
  }
  if (argc >= 2 && (std::strcmp(argv[1], "--reference") == 0 || std::strcmp(argv[1], "--texts") == 0)) {
    return HelperMain(argc, argv);
  }
  std::fprintf(stderr,
               "usage: %s --drive ZQMINIED SAMPLE WORKDIR\n"
               "       %s --reference FILE WIDTH HEIGHT PNG TXT\n"
               "       %s --texts FILE TXT\n",
               argv[0], argv[0], argv[0]);
  return 2;
}
