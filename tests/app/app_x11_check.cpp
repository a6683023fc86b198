// The program on a real X server, driven as a user drives it. Run inside
// an X server of its own (xvfb-run) with the xcb platform:
//   app_x11_check --drive OSTREVO RTF DOCX WORKDIR
// starts OSTREVO and, once its window is mapped (xdotool), opens copies of
// RTF and DOCX through File > Load and the toolkit's file dialog (the path
// typed, then Enter), types a word at the start of its second line, selects it
// and makes it bold with the toolbar's button, saves with File > Save,
// exports to PDF through File > Export to PDF (pdftotext reads the word
// back; the desktop's opener is a stand-in that records the file), then
// closes: the window manager's close answered with Cancel keeps the
// program, File > Close answered with Yes saves and ends it. After every
// step the screen (xwd) is compared with the same window painted on the
// offscreen platform by a helper that takes the same steps; the pictures
// stay in WORKDIR. Two helper modes run in child processes on the
// offscreen platform:
//   --reference WIDTH HEIGHT RTF DOCX WORD DIR   the window's pictures after
//                                                each step and where its
//                                                parts lie
//   --texts FILE TXT                             every paragraph of every
//                                                block, bold runs in *stars*
//   app_x11_check --drive-keys OSTREVO WORKDIR
// loads a long generated text, clicks into an earlier page, presses
// Ctrl+End and types: each letter must be on the screen 100 ms after its
// key (helper mode --keys-reference WIDTH HEIGHT DIR tells where to click).
//   app_x11_check --drive-dialogs OSTREVO WORKDIR
// opens Borders and Bullets and Numbering with their toolbar buttons and
// closes each with OK, Cancel and Escape: each closes once. Its helper
//   --dialog-points WIDTH HEIGHT DIR             where the buttons lie
// A missing tool is a failure, never a skip.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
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
#include "controls/ZqColSel.h"
#include "controls/ZqPanel.h"
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/MiniUnit1.h"
#include "controls/ZqBulletDlg.h"
#include "controls/ZqFindReplace.h"
#include "controls/ZqCTRStyleScroller.h"
#include "controls/ZqManageHeaderFooter.h"
#include "controls/ZqParagraphBord.h"
#include "controls/ZqTbar.h"
#include "platform/qt/file_dialogs.h"
#include "platform/qt/input.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/unit_startup.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoPreview.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqCharAttrInterface.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "tests/app/rtf_word_looks.h"
#include "tests/app/style_strip_columns.h"
#include "tests/app/x11_close.h"
#include "tests/app/x11_windows.h"
#include "tests/editor/footnote_support.h"

namespace fs = std::filesystem;

namespace {

// The main window's title (a pattern: the document's name stands before
// the program's caption), and the caption of the program's message boxes.
const char kWindowTitle[] = ".* Ostrevo Wordprocessing component with DOCX Support";
const char kBoxTitle[] = "Ostrevo";

// The File menu's items the drive clicks.
const char* const kFileItems[] = {"Load1", "Save1", "ExporttoPDF1", "Close1"};

// ------------------------------------------------------------ helper modes

UnicodeString FromArg(const char* arg) { return Utf8Decode(arg); }

void Settle(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A point or rectangle of a part of the window, in the window's pixels.
QRect InWindow(TZqMiniEd& window, TWinControl& control, const QRect& rect) {
  const QPoint topLeft = control.Widget()->mapTo(window.Widget(), rect.topLeft());
  return QRect(topLeft, rect.size());
}

TZqSpeedButton* BoldButton(TZqMiniEd& window) {
  for (TWinControl* control : window.ZqToolbar1->ConfigStringControls()) {
    auto* button = dynamic_cast<TZqSpeedButton*>(control);
    if (button != nullptr && button->Hint == u"Bold") return button;
  }
  return nullptr;
}

// The upper editor's visible client area, where its first page lies, and
// the caret's column.
void WriteStep(TZqMiniEd& window, const char* step, const std::string& dir, std::ofstream& out) {
  Settle(30);
  TZqRichText& upper = *window.ZqRichText1;
  TZqRichText& lower = *window.ZqRichText2;
  const QRect upperArea =
      InWindow(window, upper, QRect(0, 0, upper.ClientWidth(), upper.ClientHeight()));
  const QRect lowerArea =
      InWindow(window, lower, QRect(0, 0, lower.ClientWidth(), lower.ClientHeight()));
  out << step << " upper " << upperArea.x() << " " << upperArea.y() << " " << upperArea.width()
      << " " << upperArea.height() << "\n";
  out << step << " lower " << lowerArea.x() << " " << lowerArea.y() << " " << lowerArea.width()
      << " " << lowerArea.height() << "\n";
  POINT caret{};
  if (GetCaretPos(&caret)) {
    const QPoint at = upper.Widget()->mapTo(window.Widget(), QPoint(caret.x, caret.y));
    out << step << " caret " << at.x() << "\n";
  }
  const QImage picture = window.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  picture.save(QString::fromStdString(dir + "/reference-" + step + ".png"), "PNG");
}

// File > Load of the file, its dialog answered with the path.
bool LoadThroughMenu(TZqMiniEd& window, const char* file) {
  QAction* load = window.MainMenu1->findChild<QAction*>(QStringLiteral("Load1"));
  if (load == nullptr) return false;
  const UnicodeString path = FromArg(file);
  SetFileDialogResponder([path](const TFileDialogRequest&, UnicodeString& name, int& index) {
    name = path;
    index = 1;
    return true;
  });
  load->trigger();
  SetFileDialogResponder(nullptr);
  return true;
}

int Reference(int width, int height, const char* rtf, const char* docx, const char* word,
              const std::string& dir) {
  TZqMiniEd window(nullptr);
  window.ShowWindow();
  window.SetBounds(0, 0, width, height);
  window.ZqRichText1->SetFocus();
  std::ofstream out(dir + "/reference.txt");
  out << "size " << window.Widget()->width() << " " << window.Widget()->height() << "\n";
  // Where the menu's items and the bold button lie: a menu opens below its
  // title in the bar.
  QMenu* file = window.MainMenu1->findChild<QMenu*>(QStringLiteral("File1"));
  TZqSpeedButton* bold = BoldButton(window);
  if (file == nullptr || bold == nullptr) {
    std::fprintf(stderr, "reference: no File menu or no bold button\n");
    return 1;
  }
  const QRect title = window.MainMenu1->actionGeometry(file->menuAction());
  const QPoint titleAt = window.MainMenu1->mapTo(window.Widget(), title.center());
  out << "menu File1 " << titleAt.x() << " " << titleAt.y() << "\n";
  const QPoint below = window.MainMenu1->mapTo(window.Widget(), title.bottomLeft());
  for (const char* name : kFileItems) {
    QAction* item = file->findChild<QAction*>(QString::fromUtf8(name));
    if (item == nullptr) item = window.MainMenu1->findChild<QAction*>(QString::fromUtf8(name));
    if (item == nullptr) {
      std::fprintf(stderr, "reference: no item %s\n", name);
      return 1;
    }
    const QPoint at = below + QPoint(0, 1) + file->actionGeometry(item).center();
    out << "item " << name << " " << at.x() << " " << at.y() << "\n";
  }
  const QPoint boldAt = bold->Widget()->mapTo(window.Widget(), bold->Widget()->rect().center());
  out << "button Bold " << boldAt.x() << " " << boldAt.y() << "\n";

  WriteStep(window, "start", dir, out);
  if (!LoadThroughMenu(window, rtf)) return 1;
  WriteStep(window, "rtf", dir, out);
  if (!LoadThroughMenu(window, docx)) return 1;
  WriteStep(window, "docx", dir, out);
  // A click into the text gives it the keyboard (a closed dialog leaves
  // it nowhere on a display without a window manager); the keys then
  // bring the cursor to the second line's start.
  QWidget* editor = window.ZqRichText1->Widget();
  const QRect upper =
      InWindow(window, *window.ZqRichText1,
               QRect(0, 0, window.ZqRichText1->ClientWidth(), window.ZqRichText1->ClientHeight()));
  out << "point Text " << upper.center().x() << " " << upper.center().y() << "\n";
  QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, upper.center() - upper.topLeft());
  Settle(5);
  QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(editor, Qt::Key_Down);
  QTest::keyClick(editor, Qt::Key_Home);
  QTest::keyClicks(editor, word);
  WriteStep(window, "typed", dir, out);
  QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
  Settle(5);
  QTest::mouseClick(bold->Widget(), Qt::LeftButton, Qt::NoModifier,
                    bold->Widget()->rect().center());
  WriteStep(window, "bold", dir, out);
  return out ? 0 : 1;
}

// Where the toolbar's Borders and Bullets buttons lie in the window, and
// the OK and Cancel buttons in their dialogs (a dialog's own pixels).
int DialogPoints(int width, int height, const std::string& dir) {
  TZqMiniEd window(nullptr);
  window.ShowWindow();
  window.SetBounds(0, 0, width, height);
  Settle(10);
  std::ofstream out(dir + "/dialog-points.txt");
  out << "size " << window.Widget()->width() << " " << window.Widget()->height() << "\n";
  struct TButtonAt {
    const char* name;
    int32_t group, number;
  };
  for (const TButtonAt& b : {TButtonAt{"Borders", 2048, 18}, TButtonAt{"Bullets", 2304, 8}}) {
    TZqSpeedButton* button = window.ZqToolbar1->GetIcon(0, b.group, b.number);
    if (button == nullptr) {
      std::fprintf(stderr, "dialog points: no %s button\n", b.name);
      return 1;
    }
    const QPoint at = button->Widget()->mapTo(window.Widget(), button->Widget()->rect().center());
    out << "button " << b.name << " " << at.x() << " " << at.y() << "\n";
  }
  auto write = [&](TWinControl& form, const char* dialog, QWidget* ok, QWidget* cancel) {
    for (const auto& [what, w] : {std::pair{"ok", ok}, std::pair{"cancel", cancel}}) {
      const QPoint at = w->mapTo(form.Widget(), w->rect().center());
      out << what << " " << dialog << " " << at.x() << " " << at.y() << "\n";
    }
  };
  auto borders = TZqLocalizeForm::Create<TZqParagraphBord2>(nullptr);
  write(*borders, "Borders", borders->ButOK, borders->ButCancel);
  auto bullets = TZqLocalizeForm::Create<TZqBulletDialog>(nullptr);
  write(*bullets, "Bullets", bullets->btnOk, bullets->btnCancel);
  return out ? 0 : 1;
}

int Texts(const char* file, const char* txt) {
  TZqCustomRtfEdit editor(nullptr);
  editor.HandleNeeded();
  // A new editor makes its document on the first call that needs one.
  editor.CheckHasBody();
  const std::string name = file;
  const size_t dot = name.rfind('.');
  const UnicodeString format = dot == std::string::npos ? u"RTF" : Utf8Decode(name.substr(dot));
  if (!editor.LoadFromFile(FromArg(file), true, format) || !editor.CheckHasBody()) {
    std::fprintf(stderr, "texts: cannot read %s\n", file);
    return 1;
  }
  std::ofstream out(txt);
  TZqRTFDataCollectionBase* doc = editor.RTFData();
  for (int32_t i = 0; i < doc->Count(); ++i) {
    TZqRTFDataBlock* block = doc->GetItem(i);
    for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
      const UnicodeString text = p->WideText();
      UnicodeString marked;
      bool inBold = false;
      for (int32_t c = 0; c < p->CharCount && c < static_cast<int32_t>(text.size()); ++c) {
        bool bold = false;
        const std::unique_ptr<TZqStoredCharAttrInterface> attr = p->GetCharAttrInterface(c);
        const bool isBold = attr && attr->HasStyle(afsBold, bold) && bold;
        if (isBold != inBold) marked += u'*';
        inBold = isBold;
        marked += text[static_cast<size_t>(c)];
      }
      if (inBold) marked += u'*';
      out << static_cast<int>(block->Kind()) << " " << Utf8Encode(block->Name()) << " "
          << Utf8Encode(marked) << "\n";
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

// The program's main window once it is mapped; says so when none is.
bool ProgramWindow(TWindow& window) {
  if (FindWindow(kWindowTitle, window)) return true;
  std::fprintf(stderr, "no window titled %s was mapped\n", kWindowTitle);
  return false;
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

// Waits, ten seconds at most, until a window shows more than black (it
// was painted).
bool Painted(const TWindow& window, const std::string& workdir) {
  const std::string dump = workdir + "/screen.xwd";
  for (int i = 0; i < 40; ++i) {
    const QImage shown = ScreenFromServer(dump, window.Id);
    if (!shown.isNull() && DarkPixels(shown, shown.rect()) < shown.width() * shown.height()) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  std::fprintf(stderr, "the window %lu was not painted\n", window.Id);
  return false;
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

// ---------------------------------------------- the program's message boxes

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

// ------------------------------------------------------ comparing pictures

// What the reference helper wrote: the places of the menu's items and the
// bold button, and for each step the editors' areas and the caret.
struct TReference {
  QSize Size;
  std::map<std::string, QPoint> Points;
  std::map<std::string, QRect> Areas;
  std::map<std::string, int> Carets;
};

bool ReadReference(const std::string& path, TReference& ref) {
  for (const std::string& line : Lines(path)) {
    std::istringstream in(line);
    std::string first, second;
    in >> first;
    if (first == "size") {
      int w = 0, h = 0;
      in >> w >> h;
      ref.Size = QSize(w, h);
    } else if (first == "menu" || first == "item" || first == "button" || first == "point") {
      int x = 0, y = 0;
      in >> second >> x >> y;
      ref.Points[second] = QPoint(x, y);
    } else {
      in >> second;
      if (second == "caret") {
        in >> ref.Carets[first];
      } else {
        int x = 0, y = 0, w = 0, h = 0;
        in >> x >> y >> w >> h;
        ref.Areas[first + " " + second] = QRect(x, y, w, h);
      }
    }
  }
  return ref.Size.isValid() && ref.Points.count("Bold") == 1 && ref.Points.count("File1") == 1 &&
         ref.Points.count("Text") == 1;
}

// How far an area of the screen is from the reference: the share of its
// pixels that differ by more than a small amount in a channel, and the
// rows that hold ink in one picture only. The columns around the caret
// (it blinks) do not count.
struct TAgreement {
  double Share = 1;
  int InkRows = 0;
  int RowsOnlyShown = 0;
  int RowsOnlyReference = 0;
  bool Agrees() const { return Share <= 0.005 && RowsOnlyShown == 0 && RowsOnlyReference == 0; }
};

TAgreement Compare(const QImage& shown, const QImage& reference, const QRect& area, int caretX) {
  TAgreement result;
  const QRect r = area.intersected(shown.rect()).intersected(reference.rect());
  if (r.width() < 100 || r.height() < 50) return result;
  long differing = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    bool darkShown = false, darkReference = false;
    for (int x = r.left(); x <= r.right(); ++x) {
      if (x >= caretX - 3 && x <= caretX + 3) continue;
      const QRgb a = shown.pixel(x, y), b = reference.pixel(x, y);
      const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
      differing += d > 24;
      darkShown |= Dark(a);
      darkReference |= Dark(b);
    }
    result.InkRows += darkReference;
    result.RowsOnlyShown += darkShown && !darkReference;
    result.RowsOnlyReference += darkReference && !darkShown;
  }
  result.Share = static_cast<double>(differing) / (double(r.width()) * r.height());
  return result;
}

// The screen of the step once both editors agree with the reference (a
// slow machine paints late); a failure after the time. The picture stays
// in the work folder as x11-STEP.png.
bool ShowsStep(const TWindow& window, const TReference& ref, const std::string& step,
               const std::string& workdir) {
  const QImage reference = QImage(QString::fromStdString(workdir + "/reference-" + step + ".png"))
                               .convertToFormat(QImage::Format_RGB32);
  if (reference.isNull()) {
    std::fprintf(stderr, "%s: no reference picture\n", step.c_str());
    return false;
  }
  const auto caret = ref.Carets.find(step);
  const int caretX = caret == ref.Carets.end() ? -100 : caret->second;
  const QRect upper = ref.Areas.at(step + " upper");
  const QRect lower = ref.Areas.at(step + " lower");
  const std::string dump = workdir + "/screen.xwd";
  QImage shown;
  TAgreement a, b;
  for (int i = 0; i < 240; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const QImage screen = ScreenFromServer(dump);
    if (screen.isNull()) return false;
    shown = screen.copy(window.X, window.Y, window.Width, window.Height);
    a = Compare(shown, reference, upper, caretX);
    b = Compare(shown, reference, lower, -100);
    if (a.Agrees() && b.Agrees() && a.InkRows >= 20) break;
  }
  shown.save(QString::fromStdString(workdir + "/x11-" + step + ".png"), "PNG");
  std::printf(
      "%s: upper pane %.3f %% of pixels differ, %d rows with ink, %d/%d rows only shown/"
      "painted; lower pane %.3f %%, %d/%d\n",
      step.c_str(), a.Share * 100, a.InkRows, a.RowsOnlyShown, a.RowsOnlyReference, b.Share * 100,
      b.RowsOnlyShown, b.RowsOnlyReference);
  if (!a.Agrees() || !b.Agrees() || a.InkRows < 20) {
    std::fprintf(stderr, "%s: the screen does not show the window as painted offscreen\n",
                 step.c_str());
    return false;
  }
  return true;
}

// Whether an area of the screen differs between two steps' pictures.
bool AreaChanged(const std::string& workdir, const std::string& from, const std::string& to,
                 const QRect& area) {
  const QImage a(QString::fromStdString(workdir + "/x11-" + from + ".png"));
  const QImage b(QString::fromStdString(workdir + "/x11-" + to + ".png"));
  if (a.isNull() || b.isNull()) return false;
  return a.convertToFormat(QImage::Format_RGB32).copy(area) !=
         b.convertToFormat(QImage::Format_RGB32).copy(area);
}

// ----------------------------------------------------------- user actions

std::string At(const TWindow& window, const QPoint& p) {
  return std::to_string(window.X + p.x()) + " " + std::to_string(window.Y + p.y());
}

bool Click(const TWindow& window, const QPoint& p) {
  return Run("xdotool mousemove --sync " + At(window, p) + " click 1");
}

// Moves the pointer off the toolbar and the pages (no hover, no tip).
bool PointerAway(const TWindow& window) {
  return Run("xdotool mousemove --sync " + At(window, QPoint(window.Width - 5, window.Height - 5)));
}

// Clicks File in the menu bar, then the item once its menu is open: the
// screen around the item changed and holds still (the menu is painted).
bool ClickFileItem(const TWindow& window, const TReference& ref, const std::string& item,
                   const std::string& workdir) {
  const QPoint at = ref.Points.at(item);
  const QRect around(window.X + at.x() - 30, window.Y + at.y() - 6, 60, 12);
  const std::string dump = workdir + "/screen.xwd";
  const QImage before = ScreenFromServer(dump).copy(around);
  if (before.isNull() || !Click(window, ref.Points.at("File1"))) return false;
  QImage last;
  bool open = false;
  for (int i = 0; i < 120 && !open; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const QImage now = ScreenFromServer(dump).copy(around);
    open = now != before && now == last && DarkPixels(now, now.rect()) > 0;
    last = now;
  }
  if (!open) {
    std::fprintf(stderr, "the File menu did not open\n");
    return false;
  }
  const bool clicked = Click(window, at);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return clicked && PointerAway(window);
}

// Clicks a menu of the bar, then its item once the menu is open (as
// ClickFileItem does for the File menu).
bool ClickMenuItem(const TWindow& window, const TReference& ref, const std::string& menu,
                   const std::string& item, const std::string& workdir) {
  const QPoint at = ref.Points.at(item);
  const QRect around(window.X + at.x() - 30, window.Y + at.y() - 6, 60, 12);
  const std::string dump = workdir + "/screen.xwd";
  const QImage before = ScreenFromServer(dump).copy(around);
  if (before.isNull() || !Click(window, ref.Points.at(menu))) return false;
  QImage last;
  bool open = false;
  for (int i = 0; i < 120 && !open; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const QImage now = ScreenFromServer(dump).copy(around);
    open = now != before && now == last && DarkPixels(now, now.rect()) > 0;
    last = now;
  }
  if (!open) {
    std::fprintf(stderr, "the menu %s did not open\n", menu.c_str());
    return false;
  }
  const bool clicked = Click(window, at);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return clicked && PointerAway(window);
}

// A window of the program other than the main one (a dialog), mapped.
bool FindOtherWindow(const TWindow& main, TWindow& other, int seconds) {
  for (int i = 0; i < seconds * 4; ++i) {
    int status = 0;
    const std::string ids = RunOutput("xdotool search --onlyvisible --name " + Quote("."), &status);
    std::istringstream in(ids);
    for (std::string id; std::getline(in, id);) {
      const unsigned long value = std::strtoul(id.c_str(), nullptr, 10);
      if (value == 0 || value == main.Id) continue;
      const std::string name = RunOutput("xdotool getwindowname " + id);
      if (name.empty() || name == "\n") continue;
      other.Id = value;
      std::printf("dialog %lu: %s", value, name.c_str());
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

bool Gone(unsigned long id) {
  int status = 0;
  RunOutput("xdotool getwindowname " + std::to_string(id) + " 2>/dev/null", &status);
  if (status != 0) return true;
  const std::string visible = RunOutput("xdotool search --onlyvisible --name " + Quote("."));
  return visible.find(std::to_string(id)) == std::string::npos;
}

// The toolkit's file dialog: the path typed into its name field, which
// has the keyboard, and Enter (again, should a completion list take the
// first one).
bool AnswerFileDialog(const TWindow& main, const std::string& path, const std::string& what) {
  TWindow dialog;
  if (!FindOtherWindow(main, dialog, 60)) {
    std::fprintf(stderr, "%s: no file dialog was mapped\n", what.c_str());
    return false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (!Run("xdotool windowfocus --sync " + std::to_string(dialog.Id)) ||
      !Run("xdotool type --delay 20 " + Quote(path)) || !Run("xdotool key Return")) {
    return false;
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    for (int i = 0; i < 40; ++i) {
      if (Gone(dialog.Id)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Run("xdotool key Return");
  }
  std::fprintf(stderr, "%s: the file dialog stayed\n", what.c_str());
  return false;
}

// Runs until the file's bytes differ from before, a minute at most.
bool Changes(const std::string& path, const std::string& before) {
  for (int i = 0; i < 600; ++i) {
    if (fs::exists(path) && ReadAll(path) != before && !ReadAll(path).empty()) {
      // Written whole: the same bytes a moment later.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const std::string now = ReadAll(path);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (ReadAll(path) == now) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A PDF file written to its end (a slow export may pause longer between
// its parts than Changes waits).
bool PdfWrittenWhole(const std::string& path) {
  for (int i = 0; i < 600; ++i) {
    const std::string bytes = ReadAll(path);
    const size_t eof = bytes.rfind("%%EOF");
    if (eof != std::string::npos && bytes.find_first_not_of("\r\n", eof + 5) == std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::fprintf(stderr, "%s never got its end\n", path.c_str());
  return false;
}

// A stand-in for the desktop's opener: it records what it was asked to
// open, one line each.
std::string InstallOpener(const std::string& workdir) {
  const std::string bin = workdir + "/bin";
  fs::create_directories(bin);
  const std::string opener = bin + "/xdg-open";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> " << Quote(workdir + "/opened.txt")
                        << "\n";
  fs::permissions(opener, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
  return workdir + "/opened.txt";
}

void StopIfRunning(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  WaitExit(pid, 10);
}

void Report(const char* step, bool ok, std::chrono::steady_clock::time_point start) {
  std::printf("%s: %s, %.1f s\n", step, ok ? "ok" : "FAILED",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  std::fflush(stdout);
}

// The texts of a file through the helper, or empty lines when unreadable.
std::vector<std::string> TextsOf(const std::string& self, const std::string& file,
                                 const std::string& txt) {
  if (!RunHelper(self, "--texts " + Quote(file) + " " + Quote(txt))) return {};
  return Lines(txt);
}

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// The tools a scenario needs and the X display are there; the work
// folder is made empty. Tells what is missing.
bool ReadyToDrive(std::initializer_list<const char*> tools, const std::string& workdir) {
  for (const char* tool : tools) {
    if (!Run(std::string("command -v ") + tool)) {
      std::fprintf(stderr, "%s is missing: install it (scripts/install-deps.sh)\n", tool);
      return false;
    }
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "no X display: run under xvfb-run\n");
    return false;
  }
  std::error_code ec;
  fs::remove_all(workdir, ec);
  fs::create_directories(workdir);
  return true;
}

// The end of a scenario: a failed one stops the program and shows what it
// said.
int Finished(bool ok, pid_t pid, const std::string& workdir) {
  if (!ok) {
    StopIfRunning(pid);
    std::fprintf(stderr, "the program said:\n%s\n", ReadAll(workdir + "/ostrevo.stderr").c_str());
  }
  return ok ? 0 : 1;
}

int Drive(const std::string& self, const std::string& program, const std::string& rtfSample,
          const std::string& docxSample, const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout", "pdftotext"}, workdir)) return 1;
  const std::string rtf = workdir + "/welcome.rtf";
  const std::string docx = workdir + "/sample.docx";
  const std::string pdf = workdir + "/exported.pdf";
  fs::copy_file(rtfSample, rtf);
  fs::copy_file(docxSample, docx);
  const std::string docxBefore = ReadAll(docx);
  const std::vector<std::string> before = TextsOf(self, docx, workdir + "/before.txt");
  if (before.empty()) return 1;
  const std::string opened = InstallOpener(workdir);
  const char kWord[] = "Okapi";
  // The DOCX file's second line, the first whose text is not bold: the
  // word goes before it.
  const char kPlainLine[] = "Station Seven";
  const char kSecondWord[] = "Zebra";

  auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({program}, workdir + "/ostrevo.stderr");
  TWindow window;
  if (!ProgramWindow(window)) {
    StopIfRunning(pid);
    return 1;
  }
  std::printf("window %lu: %dx%d at %d,%d\n", window.Id, window.Width, window.Height, window.X,
              window.Y);
  TReference ref;
  bool ok = RunHelper(self, "--reference " + std::to_string(window.Width) + " " +
                                std::to_string(window.Height) + " " + Quote(rtf) + " " +
                                Quote(docx) + " " + kWord + " " + Quote(workdir)) &&
            ReadReference(workdir + "/reference.txt", ref);
  if (ok && ref.Size != QSize(window.Width, window.Height)) {
    std::fprintf(stderr, "the reference window is %dx%d\n", ref.Size.width(), ref.Size.height());
    ok = false;
  }
  // The start document, as the program shows it first.
  ok = ok && ShowsStep(window, ref, "start", workdir);
  Report("the start document", ok, start);

  // File > Load, the RTF file, then the DOCX file.
  for (const auto& [file, step] : {std::pair{rtf, "rtf"}, std::pair{docx, "docx"}}) {
    if (!ok) break;
    start = std::chrono::steady_clock::now();
    ok = ClickFileItem(window, ref, "Load1", workdir) &&
         AnswerFileDialog(window, file, "File > Load") && ShowsStep(window, ref, step, workdir);
    Report((std::string("File > Load of ") + fs::path(file).filename().string()).c_str(), ok,
           start);
  }

  // The word at the start of the second line, selected and made bold with
  // the toolbar.
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Click(window, ref.Points.at("Text")) &&
         Run("xdotool key --delay 60 ctrl+Home Down Home") &&
         Run(std::string("xdotool type --delay 60 ") + kWord) &&
         ShowsStep(window, ref, "typed", workdir);
    // The lower pane shows the word too: both panes show one document.
    if (ok && !AreaChanged(workdir, "docx", "typed", ref.Areas.at("typed lower"))) {
      std::fprintf(stderr, "the word typed in the upper pane is not shown in the lower one\n");
      ok = false;
    }
    ok = ok && Run("xdotool key --delay 60 shift+Home") && Click(window, ref.Points.at("Bold")) &&
         PointerAway(window) && ShowsStep(window, ref, "bold", workdir);
    Report("a typed word made bold with the toolbar's button", ok, start);
  }

  // File > Save: the DOCX file holds the bold word before its text.
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = ClickFileItem(window, ref, "Save1", workdir) && Changes(docx, docxBefore);
    std::vector<std::string> expected = before;
    for (std::string& line : expected) {
      const size_t at = line.find(kPlainLine);
      if (at == std::string::npos) continue;
      line.insert(at, std::string("*") + kWord + "*");
      break;
    }
    const std::vector<std::string> after = TextsOf(self, docx, workdir + "/saved.txt");
    if (ok && after != expected) {
      std::fprintf(stderr, "the saved file differs from the sample with the bold word:\n");
      for (size_t i = 0; i < std::max(after.size(), expected.size()); ++i) {
        const std::string a = i < after.size() ? after[i] : "<none>";
        const std::string e = i < expected.size() ? expected[i] : "<none>";
        if (a != e)
          std::fprintf(stderr, "  line %zu: saved \"%s\", expected \"%s\"\n", i, a.c_str(),
                       e.c_str());
      }
      ok = false;
    }
    ok = ok && ShowsStep(window, ref, "bold", workdir);
    Report("File > Save", ok, start);
  }

  // File > Export to PDF: the text is in the file, which the desktop's
  // opener is asked to open.
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = ClickFileItem(window, ref, "ExporttoPDF1", workdir) &&
         AnswerFileDialog(window, pdf, "File > Export to PDF") && Changes(pdf, std::string()) &&
         PdfWrittenWhole(pdf);
    const std::string text = ok ? RunOutput("pdftotext " + Quote(pdf) + " - 2>&1") : std::string();
    if (ok && text.find(kWord) == std::string::npos) {
      std::fprintf(stderr, "pdftotext does not find %s:\n%s\n", kWord, text.c_str());
      ok = false;
    }
    bool launched = false;
    for (int i = 0; ok && i < 100 && !launched; ++i) {
      launched = ReadAll(opened).find("exported.pdf") != std::string::npos;
      if (!launched) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (ok && !launched) {
      std::fprintf(stderr, "the exported file was not handed to the desktop's opener\n");
      ok = false;
    }
    Report("File > Export to PDF", ok, start);
  }

  // A second word at the end; the window manager's close, answered with
  // Cancel, keeps the program; File > Close, answered with Yes, saves
  // and ends it.
  if (ok) {
    start = std::chrono::steady_clock::now();
    const std::string dump = workdir + "/screen.xwd";
    const QImage previous = SettledWindow(window, dump, [](const QImage&) { return true; });
    ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Click(window, ref.Points.at("Text")) && PointerAway(window) &&
         Run("xdotool key --delay 60 ctrl+End") &&
         Run(std::string("xdotool type --delay 60 ") + kSecondWord);
    const QImage typed =
        SettledWindow(window, dump, [&](const QImage& now) { return !NearlyEqual(now, previous); });
    typed.save(QString::fromStdString(workdir + "/x11-second-word.png"), "PNG");
    const std::string saved = ReadAll(docx);
    CloseWindowAsADesktopWould(window.Id);
    ok = ok && AnswerBox("Escape", dump, workdir + "/x11-question-cancel.png");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (ok && (!Running(pid) || !Mapped(kWindowTitle) || ReadAll(docx) != saved)) {
      std::fprintf(stderr, "Cancel did not keep the program, its window and the file\n");
      ok = false;
    }
    ok = ok && ClickFileItem(window, ref, "Close1", workdir) &&
         AnswerBox("alt+y", dump, workdir + "/x11-question-yes.png") &&
         EndsWith(pid, 0, "File > Close, Yes");
    const std::vector<std::string> after = TextsOf(self, docx, workdir + "/closed.txt");
    if (ok && (!Contains(after, kSecondWord) || !Contains(after, std::string("*") + kWord + "*"))) {
      std::fprintf(stderr, "Yes did not save both words\n");
      ok = false;
    }
    Report("closing with the save question", ok, start);
  }
  return Finished(ok, pid, workdir);
}

// Borders and Bullets and Numbering, each opened with its toolbar button
// and closed with OK, Cancel and Escape: each close leaves no dialog (a
// dialog that opens again is a failure). The pictures of each dialog and
// of the window after it closed stay in WORKDIR.
int DriveDialogs(const std::string& self, const std::string& program,
                 const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  const std::string dump = workdir + "/screen.xwd";
  auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({program}, workdir + "/ostrevo.stderr");
  TWindow window;
  if (!ProgramWindow(window)) {
    StopIfRunning(pid);
    return 1;
  }
  std::map<std::string, QPoint> points;
  bool ok = RunHelper(self, "--dialog-points " + std::to_string(window.Width) + " " +
                                std::to_string(window.Height) + " " + Quote(workdir));
  for (const std::string& line : Lines(workdir + "/dialog-points.txt")) {
    std::istringstream in(line);
    std::string kind, name;
    int x = 0, y = 0;
    in >> kind >> name >> x >> y;
    if (kind != "size") points[kind + " " + name] = QPoint(x, y);
  }
  ok = ok && points.size() == 6;
  ScreenFromServer(dump)
      .copy(window.X, window.Y, window.Width, window.Height)
      .save(QString::fromStdString(workdir + "/x11-dialogs-start.png"), "PNG");
  Report("the window and where its buttons lie", ok, start);

  struct TDialog {
    const char* name;
    const char* title;
  };
  for (const TDialog& d : {TDialog{"Borders", "Borders and Shading"},
                           TDialog{"Bullets", "Bullets and Numbering"}}) {
    for (const char* way : {"ok", "cancel", "escape"}) {
      if (!ok) break;
      start = std::chrono::steady_clock::now();
      const std::string step = std::string(d.name) + "-" + way;
      ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
           Click(window, points.at(std::string("button ") + d.name)) && PointerAway(window);
      TWindow dialog;
      if (ok && !FindWindow(d.title, dialog, 60)) {
        std::fprintf(stderr, "%s: no dialog titled %s was mapped\n", step.c_str(), d.title);
        ok = false;
      }
      if (ok) {
        // Painted: not all black any more.
        QImage shown;
        for (int i = 0; i < 40 && DarkPixels(shown, shown.rect()) >= shown.width() * shown.height();
             ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(250));
          shown = ScreenFromServer(dump, dialog.Id);
        }
        shown.save(QString::fromStdString(workdir + "/x11-" + step + "-open.png"), "PNG");
        if (std::string(way) == "escape") {
          ok = Run("xdotool windowfocus --sync " + std::to_string(dialog.Id)) &&
               Run("xdotool key Escape");
        } else {
          ok = Click(dialog, points.at(std::string(way) + " " + d.name));
        }
      }
      if (ok && !Unmapped(d.title, 30)) {
        std::fprintf(stderr, "%s: the dialog stayed\n", step.c_str());
        ok = false;
      }
      // Closed once: no dialog of that title comes back.
      for (int i = 0; ok && i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (Mapped(d.title)) {
          std::fprintf(stderr, "%s: the dialog opened again after it closed\n", step.c_str());
          ok = false;
        }
      }
      if (ok) {
        ScreenFromServer(dump)
            .copy(window.X, window.Y, window.Width, window.Height)
            .save(QString::fromStdString(workdir + "/x11-" + step + "-closed.png"), "PNG");
      }
      Report(("the " + step + " close").c_str(), ok, start);
    }
  }
  if (!ok) {
    // A dialog left open is closed with the program.
    std::fprintf(stderr, "the program said:\n%s\n", ReadAll(workdir + "/ostrevo.stderr").c_str());
  }
  StopIfRunning(pid);
  return ok ? 0 : 1;
}

// ------------------------------------------------- keys in a long text

// Where the keys scenario clicks: the File menu and its Load item, the
// middle of the upper editor, and that editor's area.
int KeysReference(int width, int height, const std::string& dir) {
  TZqMiniEd window(nullptr);
  window.ShowWindow();
  window.SetBounds(0, 0, width, height);
  Settle(10);
  std::ofstream out(dir + "/reference.txt");
  out << "size " << window.Widget()->width() << " " << window.Widget()->height() << "\n";
  QMenu* file = window.MainMenu1->findChild<QMenu*>(QStringLiteral("File1"));
  QAction* load = file != nullptr ? file->findChild<QAction*>(QStringLiteral("Load1")) : nullptr;
  TZqSpeedButton* bold = BoldButton(window);
  if (load == nullptr || bold == nullptr) {
    std::fprintf(stderr, "keys reference: no File > Load or no bold button\n");
    return 1;
  }
  const QRect title = window.MainMenu1->actionGeometry(file->menuAction());
  const QPoint titleAt = window.MainMenu1->mapTo(window.Widget(), title.center());
  out << "menu File1 " << titleAt.x() << " " << titleAt.y() << "\n";
  const QPoint below = window.MainMenu1->mapTo(window.Widget(), title.bottomLeft());
  const QPoint loadAt = below + QPoint(0, 1) + file->actionGeometry(load).center();
  out << "item Load1 " << loadAt.x() << " " << loadAt.y() << "\n";
  const QPoint boldAt = bold->Widget()->mapTo(window.Widget(), bold->Widget()->rect().center());
  out << "button Bold " << boldAt.x() << " " << boldAt.y() << "\n";
  TZqRichText& upper = *window.ZqRichText1;
  const QRect area =
      InWindow(window, upper, QRect(0, 0, upper.ClientWidth(), upper.ClientHeight()));
  out << "point Text " << area.center().x() << " " << area.center().y() << "\n";
  out << "keys upper " << area.x() << " " << area.y() << " " << area.width() << " "
      << area.height() << "\n";
  return out ? 0 : 1;
}

// A text of some fifty pages whose paragraphs run over two lines.
void WriteLongText(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs24 ";
  for (int p = 0; p < 1200; ++p) {
    out << "Paragraph " << p + 1
        << " with words that fill a line of ordinary text on the page, and a few more words "
           "that carry it on to a second line.\\par ";
  }
  out << "The last paragraph of the text, where the keys go.\\par }";
}

// The columns of an area in which pixels went from light to dark.
int ColumnsInked(const QImage& before, const QImage& after, const QRect& area) {
  const QRect r = area.intersected(before.rect()).intersected(after.rect());
  int columns = 0;
  for (int x = r.left(); x <= r.right(); ++x) {
    bool inked = false;
    for (int y = r.top(); y <= r.bottom() && !inked; ++y) {
      inked = Dark(after.pixel(x, y)) && !Dark(before.pixel(x, y));
    }
    columns += inked;
  }
  return columns;
}

// A long text loaded through File > Load, a click into it, Page Up, a
// click into an earlier page, Ctrl+End and keys: each typed letter comes
// into the picture of the window after its key, without any click.
int DriveKeys(const std::string& self, const std::string& program, const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  const std::string text = workdir + "/long.rtf";
  WriteLongText(text);
  const std::string dump = workdir + "/screen.xwd";

  auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({program}, workdir + "/ostrevo.stderr");
  TWindow window;
  if (!ProgramWindow(window)) {
    StopIfRunning(pid);
    return 1;
  }
  TReference ref;
  bool ok = RunHelper(self, "--keys-reference " + std::to_string(window.Width) + " " +
                                std::to_string(window.Height) + " " + Quote(workdir)) &&
            ReadReference(workdir + "/reference.txt", ref) &&
            ref.Size == QSize(window.Width, window.Height);
  const QRect upper = ok ? ref.Areas.at("keys upper") : QRect();
  const QImage shownFirst = ok ? SettledWindow(window, dump, [](const QImage&) { return true; })
                               : QImage();
  ok = ok && ClickFileItem(window, ref, "Load1", workdir) &&
       AnswerFileDialog(window, text, "File > Load");
  const QImage loaded =
      ok ? SettledWindow(window, dump,
                         [&](const QImage& now) {
                           return now.copy(upper) != shownFirst.copy(upper) &&
                                  DarkPixels(now, upper) > 2000;
                         })
         : QImage();
  ok = ok && !loaded.isNull() && loaded.copy(upper) != shownFirst.copy(upper);
  Report("File > Load of a long text", ok, start);

  // A click into the text, Page Up to an earlier page, a click into its
  // text and Ctrl+End.
  QImage before;
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Click(window, ref.Points.at("Text")) && Run("xdotool key --delay 100 ctrl+End") &&
         Run("xdotool key --delay 200 Prior Prior Prior Prior Prior Prior") &&
         Click(window, ref.Points.at("Text")) &&
         PointerAway(window) && Run("xdotool key ctrl+End");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    before = ok ? SettledWindow(window, dump, [](const QImage&) { return true; }) : QImage();
    ok = ok && !before.isNull();
    before.save(QString::fromStdString(workdir + "/x11-keys-end.png"), "PNG");
    Report("Ctrl+End after a click into an earlier page", ok, start);
  }

  // Each key: the window shows its letter (ink over more columns than the
  // caret has) without a click, looked for until it does, however busy
  // the machine. How soon it shows is the keystroke benchmarks' figure
  // (bench/main_window_keys.cpp); the offscreen tests check that a key
  // paints its letter itself, without waiting for any timer.
  if (ok) {
    start = std::chrono::steady_clock::now();
    QImage last = before;
    for (const char* key : {"M", "W", "M"}) {
      const auto pressed = std::chrono::steady_clock::now();
      ok = Run(std::string("xdotool key ") + key);
      QImage now;
      int columns = 0;
      while (ok && columns < 6 && std::chrono::steady_clock::now() - pressed < std::chrono::seconds(60)) {
        const QImage screen = ScreenFromServer(dump);
        if (screen.isNull()) {
          ok = false;
          break;
        }
        now = screen.copy(window.X, window.Y, window.Width, window.Height);
        columns = ColumnsInked(last, now, upper);
        if (columns < 6) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (!ok) break;
      std::printf("key %s: %d columns inked %.0f ms after it\n", key, columns,
                  std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed)
                      .count());
      if (columns < 6) {
        now.save(QString::fromStdString(workdir + "/x11-keys-missing.png"), "PNG");
        std::fprintf(stderr, "the letter of key %s is not in the window a minute after it\n", key);
        ok = false;
        break;
      }
      last = now;
      // The caret blinks: the next key is compared with a picture that
      // holds still.
      last = SettledWindow(window, dump, [](const QImage&) { return true; });
    }
    last.save(QString::fromStdString(workdir + "/x11-keys-typed.png"), "PNG");
    Report("keys at the end of the text", ok, start);
  }
  StopIfRunning(pid);
  if (!ok) {
    std::fprintf(stderr, "the program said:\n%s\n", ReadAll(workdir + "/ostrevo.stderr").c_str());
  }
  return ok ? 0 : 1;
}

// ------------------------------------------- a new text saved after a load

// Where the File menu's items, the bold button and the upper pane's middle
// lie in the window of that size, for a drive that compares no pictures.
int FilePoints(int width, int height, const std::string& path) {
  TZqMiniEd window(nullptr);
  window.ShowWindow();
  window.SetBounds(0, 0, width, height);
  Settle(5);
  std::ofstream out(path);
  out << "size " << window.Widget()->width() << " " << window.Widget()->height() << "\n";
  TZqSpeedButton* bold = BoldButton(window);
  if (bold == nullptr) {
    std::fprintf(stderr, "file points: no bold button\n");
    return 1;
  }
  // Every menu of the bar and the items it holds directly.
  for (QAction* entry : window.MainMenu1->actions()) {
    QMenu* menu = entry->menu();
    if (menu == nullptr || menu->objectName().isEmpty()) continue;
    const QRect title = window.MainMenu1->actionGeometry(entry);
    const QPoint titleAt = window.MainMenu1->mapTo(window.Widget(), title.center());
    out << "menu " << menu->objectName().toStdString() << " " << titleAt.x() << " "
        << titleAt.y() << "\n";
    const QPoint below = window.MainMenu1->mapTo(window.Widget(), title.bottomLeft());
    for (QAction* item : menu->actions()) {
      if (item->objectName().isEmpty()) continue;
      const QPoint at = below + QPoint(0, 1) + menu->actionGeometry(item).center();
      out << "item " << item->objectName().toStdString() << " " << at.x() << " " << at.y()
          << "\n";
    }
  }
  const QPoint boldAt = bold->Widget()->mapTo(window.Widget(), bold->Widget()->rect().center());
  out << "button Bold " << boldAt.x() << " " << boldAt.y() << "\n";
  TZqRichText& upper = *window.ZqRichText1;
  const QRect area = InWindow(window, upper, QRect(0, 0, upper.ClientWidth(), upper.ClientHeight()));
  out << "point Text " << area.center().x() << " " << area.center().y() << "\n";
  return out ? 0 : 1;
}

// The window's title as the X server holds it.
std::string TitleOf(const TWindow& window) {
  std::string title = RunOutput("xdotool getwindowname " + std::to_string(window.Id));
  while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
  return title;
}

// Waits, half a minute at most, until the window's title starts with the
// text.
bool TitleStartsWith(const TWindow& window, const std::string& start) {
  std::string title;
  for (int i = 0; i < 300; ++i) {
    title = TitleOf(window);
    if (title.rfind(start, 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::fprintf(stderr, "the title is \"%s\", not one that starts with \"%s\"\n", title.c_str(),
               start.c_str());
  return false;
}

// The places of the File menu's items in the program's window, from the
// --file-points helper; each of `names` must be among them.
bool ReadFilePoints(const std::string& self, const TWindow& window, const std::string& workdir,
                    std::initializer_list<const char*> names, TReference& ref) {
  const std::string points = workdir + "/points.txt";
  if (!RunHelper(self, "--file-points " + std::to_string(window.Width) + " " +
                           std::to_string(window.Height) + " " + Quote(points)) ||
      !ReadReference(points, ref) || ref.Size != QSize(window.Width, window.Height)) {
    return false;
  }
  for (const char* name : names) {
    if (ref.Points.count(name) == 0) {
      std::fprintf(stderr, "the helper did not find %s\n", name);
      return false;
    }
  }
  return true;
}

// File > Load of a file, File > New, a word typed and File > Save: Save
// asks for a name in its dialog, the new text goes into the file chosen
// there, and the file loaded before keeps its bytes.
int DriveNewSave(const std::string& self, const std::string& program,
                 const std::string& rtfSample, const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  const std::string first = workdir + "/first.rtf";
  const std::string chosen = workdir + "/new-text.rtf";
  fs::copy_file(rtfSample, first);
  const std::string firstBytes = ReadAll(first);
  const char kWord[] = "Okapi";

  auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({program}, workdir + "/ostrevo.stderr");
  TWindow window;
  if (!ProgramWindow(window)) {
    StopIfRunning(pid);
    return 1;
  }
  TReference ref;
  bool ok = ReadFilePoints(self, window, workdir, {"New1", "Load1", "Save1", "Close1"}, ref);
  ok = ok && TitleStartsWith(window, "Untitled ");
  Report("the start document", ok, start);

  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = ClickFileItem(window, ref, "Load1", workdir) &&
         AnswerFileDialog(window, first, "File > Load") && TitleStartsWith(window, "first.rtf ");
    Report("File > Load of first.rtf", ok, start);
  }
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = ClickFileItem(window, ref, "New1", workdir) && TitleStartsWith(window, "Untitled ") &&
         Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Click(window, ref.Points.at("Text")) && PointerAway(window) &&
         Run(std::string("xdotool type --delay 60 ") + kWord) &&
         TitleStartsWith(window, "*Untitled ");
    Report("File > New and a word typed", ok, start);
  }
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = ClickFileItem(window, ref, "Save1", workdir);
    TWindow dialog;
    if (ok && FindOtherWindow(window, dialog, 60)) {
      // The dialog as the user sees it, with the name it offers, once it
      // is painted.
      QImage picture;
      for (int i = 0; i < 40 && DarkPixels(picture, picture.rect()) < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        picture = ScreenFromServer(workdir + "/screen.xwd", dialog.Id);
      }
      picture.save(QString::fromStdString(workdir + "/x11-save-dialog.png"), "PNG");
    }
    ok = ok && AnswerFileDialog(window, chosen, "File > Save of a new text") &&
         Changes(chosen, std::string()) && TitleStartsWith(window, "new-text.rtf ");
    if (ok && ReadAll(first) != firstBytes) {
      std::fprintf(stderr, "the file loaded before the new text was written over\n");
      ok = false;
    }
    const std::vector<std::string> texts =
        ok ? TextsOf(self, chosen, workdir + "/saved.txt") : std::vector<std::string>();
    if (ok && !Contains(texts, kWord)) {
      std::fprintf(stderr, "the file chosen does not hold the word typed\n");
      ok = false;
    }
    Report("File > Save asks for a name and keeps the first file", ok, start);
  }
  // Insert > Sectionbreak and Insert > Footnote, each followed by a word:
  // the keys go on into the text without a click.
  if (ok) {
    start = std::chrono::steady_clock::now();
    const std::string before = ReadAll(chosen);
    ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Click(window, ref.Points.at("Text")) && PointerAway(window) &&
         Run("xdotool key --delay 60 ctrl+End") &&
         ClickMenuItem(window, ref, "Insert1", "InsSectionbreak", workdir) &&
         Run("xdotool type --delay 60 Zebra") &&
         ClickMenuItem(window, ref, "Insert1", "InsFootnote", workdir) &&
         Run("xdotool type --delay 60 Walrus") && ClickFileItem(window, ref, "Save1", workdir) &&
         Changes(chosen, before);
    const std::vector<std::string> texts =
        ok ? TextsOf(self, chosen, workdir + "/inserted.txt") : std::vector<std::string>();
    for (const char* word : {"Zebra", "Walrus"}) {
      if (ok && !Contains(texts, word)) {
        std::fprintf(stderr, "%s typed after the Insert menu did not reach the text\n", word);
        ok = false;
      }
    }
    Report("typing after Insert > Sectionbreak and Insert > Footnote", ok, start);
  }
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = ClickFileItem(window, ref, "Close1", workdir) && EndsWith(pid, 0, "File > Close");
    Report("File > Close of the saved text", ok, start);
  }
  return Finished(ok, pid, workdir);
}

// The desktop's conventions, as a user of any other program there expects
// them: the program opens the DOCX file named on its command line, a
// paragraph copied with Ctrl+C is HTML for other programs (xclip), a word
// selected with the keys is the primary selection, Ctrl+B and Ctrl+S make
// it bold and save the file, and the middle button pastes another
// program's selection at the pointer.
int DriveDesktop(const std::string& self, const std::string& program,
                 const std::string& docxSample, const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout", "xclip"}, workdir)) return 1;
  const std::string docx = workdir + "/field notes.docx";
  fs::copy_file(docxSample, docx);
  const std::string docxBefore = ReadAll(docx);
  const std::vector<std::string> before = TextsOf(self, docx, workdir + "/before.txt");
  if (before.empty()) return 1;
  const char kHeading[] = "Quarterly Field Notes";
  const char kWord[] = "Station";
  const std::string dump = workdir + "/screen.xwd";
  auto xclip = [](const std::string& arguments) {
    int status = 0;
    const std::string out = RunOutput("timeout 20 xclip " + arguments + " 2>&1", &status);
    return status == 0 ? out : std::string("\x01") + out;
  };
  auto keys = [](const std::string& sequence) { return Run("xdotool key --delay 80 " + sequence); };
  // What xclip reads once `ready` holds for it: the program takes a
  // selection when it has handled the keys, however busy the machine, so
  // xclip asks again until then; what it read last after a minute.
  auto xclipWhen = [&xclip](const std::string& arguments,
                            const std::function<bool(const std::string&)>& ready) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string out = xclip(arguments);
    while (!ready(out) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      out = xclip(arguments);
    }
    return out;
  };
  // Read, and not the same as before.
  auto changedFrom = [](const std::string& before) {
    return [before](const std::string& now) { return now != before && now.rfind('\x01', 0) != 0; };
  };

  // The file named on the command line shows in place of the start
  // document.
  auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({program, docx}, workdir + "/ostrevo.stderr");
  TWindow window;
  bool ok = ProgramWindow(window);
  ok = ok && Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
       PointerAway(window);
  const QImage shown = ok ? SettledWindow(window, dump, [](const QImage&) { return true; })
                          : QImage();
  shown.save(QString::fromStdString(workdir + "/x11-desktop-opened.png"), "PNG");
  // The text as the window holds it: everything copied with the keys.
  ok = ok && keys("ctrl+a ctrl+c");
  const auto holdsTheText = [&](const std::string& now) {
    return now.find(kHeading) != std::string::npos && now.find(kWord) != std::string::npos;
  };
  std::string text = ok ? xclipWhen("-o -selection clipboard", holdsTheText) : std::string();
  if (ok && !holdsTheText(text)) {
    std::fprintf(stderr, "the window does not hold the file's text:\n%s\n", text.c_str());
    ok = false;
  }
  Report("the file named on the command line opens", ok, start);
  std::string primary;

  // The first paragraph copied: other programs read it as HTML; the
  // selection made with the keys is the primary selection.
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = keys("ctrl+Home shift+End ctrl+c");
    // The program took the clipboard again: the paragraph in place of the
    // whole text.
    const std::string paragraph =
        ok ? xclipWhen("-o -selection clipboard", changedFrom(text)) : std::string();
    if (ok && !changedFrom(text)(paragraph)) {
      std::fprintf(stderr, "Ctrl+C did not copy the paragraph:\n%s\n", paragraph.c_str());
      ok = false;
    }
    const std::string html = ok ? xclip("-o -selection clipboard -t text/html") : std::string();
    if (ok && (html.find('<') == std::string::npos || html.find(kHeading) == std::string::npos)) {
      std::fprintf(stderr, "text/html does not hold the paragraph:\n%s\n", html.c_str());
      ok = false;
    }
    primary = ok ? xclip("-o -selection primary") : std::string();
    if (ok && primary.rfind(kHeading, 0) != 0) {
      std::fprintf(stderr, "the primary selection is not the paragraph: %s\n", primary.c_str());
      ok = false;
    }
    Report("a copied paragraph is HTML for other programs, and the primary selection", ok, start);
  }

  // A word selected with the keys, Ctrl+B and Ctrl+S: the file holds it
  // bold.
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = keys("ctrl+Home Down Home shift+ctrl+Right");
    // The program took the primary selection again: the word in place of
    // the paragraph.
    primary = ok ? xclipWhen("-o -selection primary", changedFrom(primary)) : std::string();
    if (ok && primary.rfind(kWord, 0) != 0) {
      std::fprintf(stderr, "the primary selection is not the word: %s\n", primary.c_str());
      ok = false;
    }
    ok = ok && keys("ctrl+b ctrl+s") && Changes(docx, docxBefore);
    const std::vector<std::string> after = TextsOf(self, docx, workdir + "/saved.txt");
    if (ok && !Contains(after, std::string("*") + kWord)) {
      std::fprintf(stderr, "the saved file does not hold the word bold:\n");
      for (const std::string& line : after) std::fprintf(stderr, "  %s\n", line.c_str());
      ok = false;
    }
    SettledWindow(window, dump, [](const QImage&) { return true; })
        .save(QString::fromStdString(workdir + "/x11-desktop-bold.png"), "PNG");
    Report("Ctrl+B and Ctrl+S", ok, start);
  }

  // Another program's selection, pasted with the middle button.
  if (ok) {
    start = std::chrono::steady_clock::now();
    const char kPasted[] = "Pelican";
    // xclip serves the selection from the background until the program
    // takes the selection back.
    ok = Run(std::string("printf ") + kPasted + " | xclip -i -selection primary >/dev/null 2>/dev/null");
    // Once xclip serves it.
    if (ok && xclipWhen("-o -selection primary",
                        [&](const std::string& now) { return now == kPasted; }) != kPasted) {
      std::fprintf(stderr, "xclip does not serve the primary selection\n");
      ok = false;
    }
    ok = ok && Run("xdotool mousemove --sync " +
                   At(window, QPoint(window.Width / 2, window.Height / 2)) + " click 2") &&
         PointerAway(window);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ok = ok && keys("ctrl+a ctrl+c");
    text = ok ? xclipWhen("-o -selection clipboard",
                          [&](const std::string& now) {
                            return now.find(kPasted) != std::string::npos;
                          })
              : std::string();
    if (ok && text.find(kPasted) == std::string::npos) {
      std::fprintf(stderr, "the middle button did not paste %s:\n%s\n", kPasted, text.c_str());
      ok = false;
    }
    Report("the middle button pastes the primary selection", ok, start);
  }

  // Ctrl+Q asks about the change; No ends the program.
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = keys("ctrl+Home") && keys("ctrl+q") &&
         AnswerBox("alt+n", dump, workdir + "/x11-desktop-question.png") &&
         EndsWith(pid, 0, "Ctrl+Q, No");
    Report("Ctrl+Q", ok, start);
  }
  return Finished(ok, pid, workdir);
}

int ThumbsPlaces(int width, int height, const char* rtf, const std::string& dir);

int HelperMain(int argc, char** argv) {
  // One application object, before the units and never destroyed: at exit
  // it would go after the window layer's own objects.
  static int qtArgc = 1;
  static QApplication* application = new QApplication(qtArgc, argv);
  (void)application;
  RegisterLinkedUnits();
  StartUnits();
  Application().SetTitle(u"Ostrevo");
  int result = 2;
  if (std::strcmp(argv[1], "--reference") == 0 && argc == 8) {
    result = Reference(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5], argv[6], argv[7]);
  } else if (std::strcmp(argv[1], "--texts") == 0 && argc == 4) {
    result = Texts(argv[2], argv[3]);
  } else if (std::strcmp(argv[1], "--file-points") == 0 && argc == 5) {
    result = FilePoints(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
  } else if (std::strcmp(argv[1], "--keys-reference") == 0 && argc == 5) {
    result = KeysReference(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
  } else if (std::strcmp(argv[1], "--dialog-points") == 0 && argc == 5) {
    result = DialogPoints(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
  } else if (std::strcmp(argv[1], "--thumbs-places") == 0 && argc == 6) {
    result = ThumbsPlaces(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5]);
  }
  FinishUnits();
  return result;
}

// ------------------------------------- links: pickers, preview, thumbnails
//   app_x11_check --drive-links OSTREVO WORKDIR
// selects a word and colours it red through the toolbar's Font Colour and
// its colour grid, opens the print preview with the toolbar and closes it
// with Escape, then types a page more: the page thumbnails at the left
// follow. The places of the buttons, the panes and
// the grid's red cell come from the window painted offscreen by a helper:
//   --links-places WIDTH HEIGHT DIR

int LinksPlaces(int width, int height, const std::string& dir) {
  TZqMiniEd window(nullptr);
  window.ShowWindow();
  window.SetBounds(0, 0, width, height);
  Settle(10);
  std::ofstream out(dir + "/places.txt");
  out << "size " << window.Widget()->width() << " " << window.Widget()->height() << "\n";
  struct TButton {
    const char* Name;
    int32_t Group, Number;
  };
  for (const TButton& b : {TButton{"FontColour", 256, 22}, TButton{"Preview", 1280, 10}}) {
    TZqSpeedButton* button = window.ZqToolbar1->GetIcon(0, b.Group, b.Number);
    if (button == nullptr) {
      std::fprintf(stderr, "links places: no button %s\n", b.Name);
      return 1;
    }
    const QRect r = InWindow(window, *button, button->Widget()->rect());
    out << "rect " << b.Name << " " << r.x() << " " << r.y() << " " << r.width() << " "
        << r.height() << "\n";
  }
  for (const auto& [name, control] :
       {std::pair<const char*, TWinControl*>{"Upper", window.ZqRichText1},
        std::pair<const char*, TWinControl*>{"Thumbs", window.ZqPreview1}}) {
    const QRect r =
        InWindow(window, *control, QRect(0, 0, control->ClientWidth(), control->ClientHeight()));
    out << "rect " << name << " " << r.x() << " " << r.y() << " " << r.width() << " "
        << r.height() << "\n";
  }
  // The red cell of the colour grid for the upper pane's colour table,
  // from the grid's top-left corner.
  auto grid = TZqLocalizeForm::Create<TZqTColorSelector>(&window);
  grid->editor = window.ZqRichText1;
  grid->FormShow();
  for (size_t i = 0; i < grid->Colors.size() && i < grid->ColorRects.size(); ++i) {
    if (grid->Colors[i] != 0x0000FF) continue;
    const RECT& r = grid->ColorRects[i];
    out << "rect RedCell " << r.left << " " << r.top << " " << r.right - r.left << " "
        << r.bottom - r.top << "\n";
    break;
  }
  return out ? 0 : 1;
}

std::map<std::string, QRect> ReadPlaces(const std::string& path, QSize& size) {
  std::map<std::string, QRect> places;
  for (const std::string& line : Lines(path)) {
    std::istringstream in(line);
    std::string kind, name;
    in >> kind;
    if (kind == "size") {
      int w = 0, h = 0;
      in >> w >> h;
      size = QSize(w, h);
    } else if (kind == "rect") {
      int x = 0, y = 0, w = 0, h = 0;
      in >> name >> x >> y >> w >> h;
      places[name] = QRect(x, y, w, h);
    }
  }
  return places;
}

// Runs a helper that writes where things lie in a window of the program's
// size (ARGS follow the mode) and reads its places.txt: false, said on
// stderr, when the helper fails, misses one of NAMES or saw another size.
bool HelperPlaces(const std::string& self, const std::string& flag, const TWindow& window,
                  const std::string& workdir, std::initializer_list<const char*> names,
                  std::map<std::string, QRect>& at, const std::vector<std::string>& extra = {}) {
  std::string args =
      flag + " " + std::to_string(window.Width) + " " + std::to_string(window.Height);
  for (const std::string& arg : extra) args += " " + Quote(arg);
  if (!RunHelper(self, args + " " + Quote(workdir))) return false;
  QSize size;
  at = ReadPlaces(workdir + "/places.txt", size);
  for (const char* name : names) {
    if (at.count(name) == 0) {
      std::fprintf(stderr, "the helper did not find %s\n", name);
      return false;
    }
  }
  if (size != QSize(window.Width, window.Height)) {
    std::fprintf(stderr, "the helper's window is %dx%d\n", size.width(), size.height());
    return false;
  }
  return true;
}

// Pixels of a strong red in an area.
int RedPixels(const QImage& image, const QRect& area) {
  int red = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      red += qRed(p) > 190 && qGreen(p) < 80 && qBlue(p) < 80;
    }
  }
  return red;
}

// The window's picture once it holds still and ready says it shows what
// the step waits for; it stays in the work folder as x11-links-STEP.png,
// or with the scenario's own prefix.
template <typename TReady>
QImage LinksStep(const TWindow& window, const std::string& workdir, const std::string& step,
                 TReady ready, const std::string& prefix = "x11-links-") {
  const QImage shown = SettledWindow(window, workdir + "/screen.xwd", ready);
  shown.save(QString::fromStdString(workdir + "/" + prefix + step + ".png"), "PNG");
  return shown;
}

// The window's picture once it differs from before (any picture when
// before is null) and holds still; it stays as PREFIXSTEP.png.
QImage ChangedStep(const TWindow& window, const std::string& workdir, const std::string& prefix,
                   const std::string& step, const QImage& before) {
  return LinksStep(
      window, workdir, step, [&](const QImage& now) { return before.isNull() || now != before; },
      prefix);
}

bool DifferIn(const QImage& a, const QImage& b, const QRect& area) {
  return !a.isNull() && !b.isNull() && a.copy(area) != b.copy(area);
}

int DriveLinks(const std::string& self, const std::string& program, const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({program}, workdir + "/ostrevo.stderr");
  TWindow window;
  if (!ProgramWindow(window)) {
    StopIfRunning(pid);
    return 1;
  }
  std::map<std::string, QRect> at;
  bool ok = HelperPlaces(self, "--links-places", window, workdir,
                         {"FontColour", "Preview", "Upper", "Thumbs", "RedCell"}, at);
  const QRect upper = ok ? at.at("Upper") : QRect();
  const QRect thumbs = ok ? at.at("Thumbs") : QRect();
  auto any = [](const QImage&) { return true; };
  QImage before = ok ? LinksStep(window, workdir, "start", any) : QImage();
  Report("the program's window", ok, start);

  // A word typed at the end, selected, and coloured with the grid's red
  // cell, which lies under the button.
  if (ok) {
    start = std::chrono::steady_clock::now();
    const QRect button = at.at("FontColour");
    const QRect cell = at.at("RedCell");
    const QPoint red = QPoint(button.left(), button.bottom() + 1) + cell.center();
    ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Click(window, upper.center()) && PointerAway(window) &&
         Run("xdotool key --delay 60 ctrl+End Return") &&
         Run("xdotool type --delay 60 Crimson") &&
         Run("xdotool key --delay 60 shift+ctrl+Left") && Click(window, button.center());
    // The grid shows under the button before a cell is picked.
    const QRect popup(button.left(), button.bottom() + 1, 163, 100);
    if (ok) {
      LinksStep(window, workdir, "colour-grid",
                [&](const QImage& now) { return DifferIn(now, before, popup); });
    }
    ok = ok && Click(window, red) && PointerAway(window) &&
         Run("xdotool key --delay 60 End");
    const QImage coloured = ok ? LinksStep(window, workdir, "coloured", [&](const QImage& now) {
      return RedPixels(now, upper) > 40;
    })
                               : QImage();
    if (ok && RedPixels(coloured, upper) <= 40) {
      std::fprintf(stderr, "the word is not red: %d red pixels\n", RedPixels(coloured, upper));
      ok = false;
    }
    before = coloured;
    Report("a word coloured red with Font Colour", ok, start);
  }

  // The print preview opened with the toolbar and closed with Escape;
  // then a page more: the thumbnails show it.
  if (ok) {
    start = std::chrono::steady_clock::now();
    TWindow preview;
    ok = Click(window, at.at("Preview").center()) && PointerAway(window) &&
         FindWindow("Print-Preview", preview, 60);
    if (ok) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      ScreenFromServer(workdir + "/screen.xwd")
          .save(QString::fromStdString(workdir + "/x11-links-preview.png"), "PNG");
    }
    ok = ok && Run("xdotool windowfocus --sync " + std::to_string(preview.Id)) &&
         Run("xdotool key Escape") && Unmapped("Print-Preview", 30);
    const QImage closed = ok ? LinksStep(window, workdir, "preview-closed", any) : QImage();
    ok = ok && Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Click(window, upper.center()) && PointerAway(window) &&
         Run("xdotool key --delay 60 ctrl+End ctrl+Return") &&
         Run("xdotool type --delay 60 Zebra");
    const QImage typed = ok ? LinksStep(window, workdir, "thumbnails", [&](const QImage& now) {
      return DifferIn(now, closed, thumbs);
    })
                            : QImage();
    if (ok && !DifferIn(typed, closed, thumbs)) {
      std::fprintf(stderr, "the thumbnails did not follow the new page\n");
      ok = false;
    }
    Report("the thumbnails follow after the print preview", ok, start);
  }
  StopIfRunning(pid);
  if (!ok) {
    std::fprintf(stderr, "the program said:\n%s\n", ReadAll(workdir + "/ostrevo.stderr").c_str());
  }
  return ok ? 0 : 1;
}

int LinksHelperMain(int argc, char** argv) {
  static int qtArgc = 1;
  static QApplication* application = new QApplication(qtArgc, argv);
  (void)application;
  RegisterLinkedUnits();
  StartUnits();
  Application().SetTitle(u"Ostrevo");
  const int result = argc == 5 ? LinksPlaces(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]) : 2;
  FinishUnits();
  return result;
}

// ----------------------------------------- table: the table-size picker
//   app_x11_check --drive-table OSTREVO WORKDIR
// types a paragraph at the end of the text and opens Create Table from the
// toolbar: the picker shows its grid under the button; the pointer moved
// to the third cell of the second row highlights three columns and two
// rows, and a click there puts a table of that size at the caret. A word
// typed then lands in the table's first cell (File > Save by its key, and
// the saved file read back by a helper). The pictures of every step stay
// in WORKDIR as x11-table-STEP.png. Helper modes, offscreen:
//   --table-places WIDTH HEIGHT DIR   where the button and the upper pane lie
//   --table-cells FILE TXT            the body's paragraphs and tables:
//                                     "par TEXT", "table COLS ROWS" and
//                                     "cell ROW COL TEXT" (from 0)

int TablePlaces(int width, int height, const std::string& dir) {
  TZqMiniEd window(nullptr);
  window.ShowWindow();
  window.SetBounds(0, 0, width, height);
  Settle(10);
  std::ofstream out(dir + "/places.txt");
  out << "size " << window.Widget()->width() << " " << window.Widget()->height() << "\n";
  TZqSpeedButton* button = window.ZqToolbar1->GetIcon(0, 2048, 1);
  if (button == nullptr) {
    std::fprintf(stderr, "table places: no Create Table button\n");
    return 1;
  }
  const QRect b = InWindow(window, *button, button->Widget()->rect());
  out << "rect CreateTable " << b.x() << " " << b.y() << " " << b.width() << " " << b.height()
      << "\n";
  TWinControl& upper = *window.ZqRichText1;
  const QRect u = InWindow(window, upper, QRect(0, 0, upper.ClientWidth(), upper.ClientHeight()));
  out << "rect Upper " << u.x() << " " << u.y() << " " << u.width() << " " << u.height() << "\n";
  return out ? 0 : 1;
}

UnicodeString TextUnder(TParagraph* p) {
  UnicodeString text = p->WideText().substr(0, static_cast<size_t>(std::max(p->CharCount, 0)));
  for (TParagraph* c = p->ChildPar(); c != nullptr; c = c->NextPar()) text += TextUnder(c);
  return text;
}

// The editor holds the file, read in that format; a helper that cannot
// read it says so.
bool ReadForHelper(TZqCustomRtfEdit& editor, const char* file, const UnicodeString& format,
                   const char* helper) {
  editor.HandleNeeded();
  editor.CheckHasBody();
  if (!editor.LoadFromFile(FromArg(file), true, format) || !editor.CheckHasBody()) {
    std::fprintf(stderr, "%s: cannot read %s\n", helper, file);
    return false;
  }
  return true;
}

int TableCells(const char* file, const char* txt) {
  TZqCustomRtfEdit editor(nullptr);
  if (!ReadForHelper(editor, file, u"RTF", "table cells")) return 1;
  std::ofstream out(txt);
  for (TParagraph* p = editor.RTFData()->GetItem(0)->_FFirstPar(); p != nullptr;
       p = p->NextPar()) {
    if (p->ParagraphType() != zqIsTable) {
      out << "par " << Utf8Encode(TextUnder(p)) << "\n";
      continue;
    }
    const int32_t cols = p->ColCount(), rows = p->ChildPar() ? p->ChildPar()->RowCount() : 0;
    out << "table " << cols << " " << rows << "\n";
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t c = 0; c < cols; ++c) {
        TParagraph* cell = p->GetCell(r, c);
        out << "cell " << r << " " << c << " " << (cell ? Utf8Encode(TextUnder(cell)) : "") << "\n";
      }
    }
  }
  return out ? 0 : 1;
}

int RedTexts(const char* file, const char* txt);

int TableHelperMain(int argc, char** argv) {
  static int qtArgc = 1;
  static QApplication* application = new QApplication(qtArgc, argv);
  (void)application;
  RegisterLinkedUnits();
  StartUnits();
  Application().SetTitle(u"Ostrevo");
  int result = 2;
  if (std::strcmp(argv[1], "--table-places") == 0 && argc == 5) {
    result = TablePlaces(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
  } else if (std::strcmp(argv[1], "--table-cells") == 0 && argc == 4) {
    result = TableCells(argv[2], argv[3]);
  } else if (std::strcmp(argv[1], "--red-texts") == 0 && argc == 4) {
    result = RedTexts(argv[2], argv[3]);
  }
  FinishUnits();
  return result;
}

// Pixels of the picker's highlight (255, 227, 115) in an area.
int HighlightPixels(const QImage& image, const QRect& area) {
  int n = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      n += qRed(p) > 240 && qGreen(p) > 210 && qGreen(p) < 245 && qBlue(p) > 90 && qBlue(p) < 140;
    }
  }
  return n;
}

// Pixels of the grid's cell outlines (a middle grey) in an area.
int OutlinePixels(const QImage& image, const QRect& area) {
  int n = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      const int g = qGray(p);
      n += g > 90 && g < 200 && std::abs(qRed(p) - qBlue(p)) < 24;
    }
  }
  return n;
}

// The whole screen once it holds still and ready says it shows what the
// step waits for; it stays in the work folder as x11-table-STEP.png.
template <typename TReady>
QImage TableStep(const std::string& workdir, const std::string& step, TReady ready) {
  const TWindow screen{0, 0, 0, 1280, 1024};
  QImage shown = SettledWindow(screen, workdir + "/screen.xwd", ready);
  shown.save(QString::fromStdString(workdir + "/x11-table-" + step + ".png"), "PNG");
  return shown;
}

int DriveTable(const std::string& self, const std::string& program, const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({program}, workdir + "/ostrevo.stderr");
  TWindow window;
  if (!ProgramWindow(window)) {
    return Finished(false, pid, workdir);
  }
  std::map<std::string, QRect> at;
  bool ok = HelperPlaces(self, "--table-places", window, workdir, {"CreateTable", "Upper"}, at);
  auto any = [](const QImage&) { return true; };
  const QRect upper = ok ? at.at("Upper").translated(window.X, window.Y) : QRect();
  QImage before = ok ? TableStep(workdir, "start", any) : QImage();
  Report("the program's window", ok, start);

  // A paragraph of its own at the end of the text; Create Table shows the
  // grid under its button.
  TWindow popup;
  if (ok) {
    start = std::chrono::steady_clock::now();
    const QRect button = at.at("CreateTable");
    ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Click(window, upper.center() - QPoint(window.X, window.Y)) && PointerAway(window) &&
         Run("xdotool key --delay 60 ctrl+End Return") && Run("xdotool type --delay 60 Before") &&
         Click(window, button.center()) && FindWindow("New Table", popup, 30);
    const QPoint under(window.X + button.left(), window.Y + button.bottom() + 1);
    if (ok && (std::abs(popup.X - under.x()) > 2 || std::abs(popup.Y - under.y()) > 2)) {
      std::fprintf(stderr, "the picker is at %d,%d, not under the button at %d,%d\n", popup.X,
                   popup.Y, under.x(), under.y());
      ok = false;
    }
    const QRect grid(popup.X + 2, popup.Y + 2, 112, 112);
    const QImage shown = ok ? TableStep(workdir, "picker", [&](const QImage& now) {
      return OutlinePixels(now, grid) > 500;
    })
                            : QImage();
    if (ok && OutlinePixels(shown, grid) <= 500) {
      std::fprintf(stderr, "the picker shows no grid: %d outline pixels\n",
                   OutlinePixels(shown, grid));
      ok = false;
    }
    Report("Create Table shows the grid under its button", ok, start);
  }

  // The pointer over the third cell of the second row highlights 3 x 2;
  // a click puts the table in, and a word typed goes into it.
  if (ok) {
    start = std::chrono::steady_clock::now();
    const QRect grid(popup.X + 2, popup.Y + 2, 112, 112);
    const QPoint cell(popup.X + 2 + 2 + 2 * 22 + 10, popup.Y + 2 + 2 + 22 + 10);
    ok = Run("xdotool mousemove --sync " + std::to_string(cell.x()) + " " +
             std::to_string(cell.y()));
    // Six cells of 18 x 18 highlighted pixels inside their outlines.
    const QImage swept = ok ? TableStep(workdir, "grid-3x2", [&](const QImage& now) {
      return HighlightPixels(now, grid) >= 6 * 18 * 18;
    })
                            : QImage();
    const int lit = HighlightPixels(swept, grid);
    if (ok && (lit < 6 * 18 * 18 || lit >= 7 * 18 * 18)) {
      std::fprintf(stderr, "the grid highlights %d pixels, not six cells\n", lit);
      ok = false;
    }
    before = swept;
    ok = ok && Run("xdotool click 1") && Unmapped("New Table", 10);
    const QImage inserted = ok ? TableStep(workdir, "inserted", [&](const QImage& now) {
      return DifferIn(now, before, upper);
    })
                               : QImage();
    ok = ok && DifferIn(inserted, before, upper) && Run("xdotool type --delay 60 Kiwi");
    if (ok) {
      TableStep(workdir, "typed", [&](const QImage& now) { return DifferIn(now, inserted, upper); });
    }
    Report("a 3 x 2 table picked, put in and typed into", ok, start);
  }

  // Saved and read back: one table of three columns and two rows right
  // after the paragraph typed before, the word in its first cell.
  if (ok) {
    start = std::chrono::steady_clock::now();
    const std::string saved = workdir + "/table.rtf";
    ok = PointerAway(window) && Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Run("xdotool key ctrl+s") && AnswerFileDialog(window, saved, "File > Save") &&
         Changes(saved, "") && RunHelper(self, "--table-cells " + Quote(saved) + " " +
                                                   Quote(workdir + "/cells.txt"));
    const std::vector<std::string> lines = ok ? Lines(workdir + "/cells.txt") : std::vector<std::string>{};
    const auto table = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("table ", 0) == 0;
    });
    if (ok && (table == lines.end() || *table != "table 3 2" ||
               std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
                 return l.rfind("table ", 0) == 0;
               }) != 1)) {
      std::fprintf(stderr, "the saved text has no single 3 x 2 table\n");
      ok = false;
    }
    if (ok && (table == lines.begin() || *(table - 1) != "par Before")) {
      std::fprintf(stderr, "the table is not right after the caret's paragraph\n");
      ok = false;
    }
    // The caret goes into the table's first cell.
    const bool inCell = ok && std::find(table, lines.end(), "cell 0 0 Kiwi") != lines.end();
    if (ok && !inCell) {
      std::fprintf(stderr, "the typed word is not in the table's first cell\n");
      ok = false;
    }
    if (!lines.empty()) {
      std::fprintf(stderr, "the saved text:\n");
      for (const std::string& l : lines) std::fprintf(stderr, "  %s\n", l.c_str());
    }
    Report("the word is in the first cell of the saved table", ok, start);
  }
  if (ok) StopIfRunning(pid);
  return Finished(ok, pid, workdir);
}

// ------------------------- colour-docx: one coloured word in a new DOCX
//   app_x11_check --drive-colour-docx OSTREVO WORKDIR
// File > New, "one two three" typed, "three" coloured red through Font
// Colour and its grid with the caret left after it, File > Save as x.docx:
// the file holds that word red and the others not (read back by a helper).
// File > New and File > Load of x.docx then show no more red than before
// the save. The pictures stay in WORKDIR as x11-colour-docx-STEP.png. The
// places come from the helpers of the newsave and links scenarios; a
// helper mode of its own, offscreen (run with the table's helpers):
//   --red-texts FILE TXT   the body's paragraphs, red runs in [brackets]

int RedTexts(const char* file, const char* txt) {
  TZqCustomRtfEdit editor(nullptr);
  if (!ReadForHelper(editor, file, u".docx", "red texts")) return 1;
  std::ofstream out(txt);
  for (TParagraph* p = editor.RTFData()->GetItem(0)->_FFirstPar(); p != nullptr; p = p->Next()) {
    const UnicodeString text = p->WideText();
    UnicodeString marked;
    bool inRed = false;
    for (int32_t c = 0; c < p->CharCount && c < static_cast<int32_t>(text.size()); ++c) {
      TColor color = clNone;
      const std::unique_ptr<TZqStoredCharAttrInterface> attr = p->GetCharAttrInterface(c);
      const bool red = attr && attr->GetColor(color) && color == static_cast<TColor>(0x0000FF);
      if (red != inRed) marked += red ? u'[' : u']';
      inRed = red;
      marked += text[static_cast<size_t>(c)];
    }
    if (inRed) marked += u']';
    out << Utf8Encode(marked) << "\n";
  }
  return out ? 0 : 1;
}

// The window's picture once it holds still and ready says it shows what
// the step waits for; it stays as x11-colour-docx-STEP.png.
template <typename TReady>
QImage ColourDocxStep(const TWindow& window, const std::string& workdir, const std::string& step,
                      TReady ready) {
  return LinksStep(window, workdir, step, ready, "x11-colour-docx-");
}

int DriveColourDocx(const std::string& self, const std::string& program,
                    const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  const std::string saved = workdir + "/x.docx";
  auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({program}, workdir + "/ostrevo.stderr");
  TWindow window;
  if (!ProgramWindow(window)) {
    return Finished(false, pid, workdir);
  }
  TReference ref;
  bool ok = ReadFilePoints(self, window, workdir, {"New1", "Load1", "Save1"}, ref);
  std::map<std::string, QRect> at;
  ok = ok && HelperPlaces(self, "--links-places", window, workdir,
                          {"FontColour", "Upper", "RedCell"}, at);
  Report("the program's window", ok, start);
  const QRect upper = ok ? at.at("Upper") : QRect();
  auto any = [](const QImage&) { return true; };
  const std::string id = std::to_string(window.Id);

  // File > New, three words typed, the last one coloured with the grid's
  // red cell; End leaves the caret after it.
  int redBefore = 0;
  if (ok) {
    start = std::chrono::steady_clock::now();
    const QRect button = at.at("FontColour");
    const QPoint red = QPoint(button.left(), button.bottom() + 1) + at.at("RedCell").center();
    ok = ClickFileItem(window, ref, "New1", workdir) && TitleStartsWith(window, "Untitled ") &&
         Run("xdotool windowfocus --sync " + id) && Click(window, upper.center()) &&
         PointerAway(window) && Run("xdotool type --delay 60 " + Quote("one two three")) &&
         TitleStartsWith(window, "*Untitled ") &&
         Run("xdotool key --delay 60 shift+ctrl+Left");
    const QImage typed = ok ? ColourDocxStep(window, workdir, "typed", any) : QImage();
    ok = ok && Click(window, button.center());
    const QRect popup(button.left(), button.bottom() + 1, 163, 100);
    const QImage grid = ok ? ColourDocxStep(window, workdir, "grid", [&](const QImage& now) {
      return DifferIn(now, typed, popup);
    })
                           : QImage();
    if (ok && !DifferIn(grid, typed, popup)) {
      std::fprintf(stderr, "Font Colour showed no grid\n");
      ok = false;
    }
    ok = ok && Click(window, red) && PointerAway(window) && Run("xdotool key --delay 60 End");
    const QImage coloured = ok ? ColourDocxStep(window, workdir, "coloured", [&](const QImage& now) {
      return RedPixels(now, upper) > 40;
    })
                               : QImage();
    redBefore = RedPixels(coloured, upper);
    if (ok && redBefore <= 40) {
      std::fprintf(stderr, "the word is not red: %d red pixels\n", redBefore);
      ok = false;
    }
    Report("File > New, three words typed, the last one red", ok, start);
  }

  // File > Save as x.docx: only the red word is red in the file.
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = ClickFileItem(window, ref, "Save1", workdir) &&
         AnswerFileDialog(window, saved, "File > Save of the new text") && Changes(saved, "") &&
         TitleStartsWith(window, "x.docx ") &&
         RunHelper(self, "--red-texts " + Quote(saved) + " " + Quote(workdir + "/red.txt"));
    const std::vector<std::string> lines = ok ? Lines(workdir + "/red.txt") : std::vector<std::string>{};
    if (ok && std::find(lines.begin(), lines.end(), "one two [three]") == lines.end()) {
      std::fprintf(stderr, "x.docx does not hold only the last word red:\n");
      for (const std::string& line : lines) std::fprintf(stderr, "  %s\n", line.c_str());
      ok = false;
    }
    Report("File > Save as x.docx keeps the colour on its word", ok, start);
  }

  // File > New, then File > Load of x.docx: the window shows the red word,
  // and no more red than before the save (the whole text red would be
  // more than twice as much).
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = ClickFileItem(window, ref, "New1", workdir) && TitleStartsWith(window, "Untitled ") &&
         ClickFileItem(window, ref, "Load1", workdir) &&
         AnswerFileDialog(window, saved, "File > Load of x.docx") &&
         TitleStartsWith(window, "x.docx ");
    const QImage loaded = ok ? ColourDocxStep(window, workdir, "loaded", [&](const QImage& now) {
      return RedPixels(now, upper) > 40;
    })
                             : QImage();
    const int redAfter = RedPixels(loaded, upper);
    if (ok && (redAfter <= 40 || redAfter * 2 > redBefore * 3)) {
      std::fprintf(stderr, "x.docx loaded shows %d red pixels, %d before the save\n", redAfter,
                   redBefore);
      ok = false;
    }
    Report("x.docx loaded again shows only that word red", ok, start);
  }
  if (ok) StopIfRunning(pid);
  return Finished(ok, pid, workdir);
}

// ------------------------------ load: the question before typing is lost
//   app_x11_check --drive-loadask OSTREVO WORKDIR
// opens first.rtf through File > Load, types a word into it and chooses
// File > Load again: the program asks whether to save the changed text,
// and Cancel keeps the text as typed, without a file dialog (File > Save
// by its key then writes the word into first.rtf). Another word and File
// > Load answered with No open second.rtf in its place, and first.rtf
// keeps what was saved. The places of the menu items come from the
// --file-points helper; the box and the window after Cancel stay in
// WORKDIR as x11-load-question.png and x11-load-kept.png.

int DriveLoadAsk(const std::string& self, const std::string& program, const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  const std::string first = workdir + "/first.rtf";
  const std::string second = workdir + "/second.rtf";
  std::ofstream(first, std::ios::binary)
      << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs28\\pard Alpha words}";
  std::ofstream(second, std::ios::binary)
      << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs28\\pard Bravo words}";
  const std::string dump = workdir + "/screen.xwd";

  auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({program}, workdir + "/ostrevo.stderr");
  TWindow window;
  if (!ProgramWindow(window)) {
    StopIfRunning(pid);
    return 1;
  }
  TReference ref;
  bool ok = ReadFilePoints(self, window, workdir, {"Load1", "Close1", "Text"}, ref);
  ok = ok && ClickFileItem(window, ref, "Load1", workdir) &&
       AnswerFileDialog(window, first, "File > Load") && TitleStartsWith(window, "first.rtf ");
  Report("File > Load of first.rtf", ok, start);

  auto typeWord = [&](const char* word) {
    return Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
           Click(window, ref.Points.at("Text")) && PointerAway(window) &&
           Run("xdotool key --delay 60 ctrl+End") &&
           Run("xdotool type --delay 60 " + Quote(word)) &&
           TitleStartsWith(window, "*first.rtf ");
  };
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = typeWord(" Kestrel");
    Report("a word typed into first.rtf", ok, start);
  }
  if (ok) {
    start = std::chrono::steady_clock::now();
    const std::string before = ReadAll(first);
    // The question comes before any file dialog; Cancel keeps the text.
    ok = ClickFileItem(window, ref, "Load1", workdir) &&
         AnswerBox("Escape", dump, workdir + "/x11-load-question.png") &&
         TitleStartsWith(window, "*first.rtf ");
    if (ok) {
      const QImage kept = SettledWindow(window, dump, [](const QImage&) { return true; });
      kept.save(QString::fromStdString(workdir + "/x11-load-kept.png"), "PNG");
    }
    // No dialog took the keys: File > Save by its key writes the typed
    // word into the file shown.
    ok = ok && Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Run("xdotool key --delay 60 ctrl+s") && Changes(first, before) &&
         TitleStartsWith(window, "first.rtf ");
    const std::vector<std::string> texts =
        ok ? TextsOf(self, first, workdir + "/kept.txt") : std::vector<std::string>();
    if (ok && !Contains(texts, "Alpha words Kestrel")) {
      std::fprintf(stderr, "first.rtf does not hold the text as typed\n");
      ok = false;
    }
    Report("File > Load asks first, and Cancel keeps the typed text", ok, start);
  }
  if (ok) {
    start = std::chrono::steady_clock::now();
    const std::string saved = ReadAll(first);
    ok = typeWord(" Osprey") && ClickFileItem(window, ref, "Load1", workdir) &&
         AnswerBox("alt+n", dump, workdir + "/x11-load-question-no.png") &&
         AnswerFileDialog(window, second, "File > Load after No") &&
         TitleStartsWith(window, "second.rtf ");
    if (ok && ReadAll(first) != saved) {
      std::fprintf(stderr, "first.rtf changed though No was answered\n");
      ok = false;
    }
    Report("File > Load answered with No opens second.rtf", ok, start);
  }
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = ClickFileItem(window, ref, "Close1", workdir) && EndsWith(pid, 0, "File > Close");
    Report("File > Close of the unchanged second.rtf", ok, start);
  }
  return Finished(ok, pid, workdir);
}

// ------------------------------ load: a file that cannot be laid out
//   app_x11_check --drive-load-refused OSTREVO WORKDIR
// opens first.rtf through File > Load, then no-room.rtf, whose pages leave
// no room for a line: the program reads it, cannot lay it out and says so
// in a box (answered with Return; its picture stays in WORKDIR as
// x11-load-refused.png). The title still names first.rtf; a letter typed
// and File > Save by its key write first.rtf, and no-room.rtf keeps its
// bytes.

// Paper lower than a line of its text: read whole, laid out on no page.
const char kNoRoomRtf[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperh240\\margt0\\margb0\\f0\\fs24"
    "\\pard Paper lower than a line\\par}";

int DriveLoadRefused(const std::string& self, const std::string& program,
                     const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  const std::string first = workdir + "/first.rtf";
  const std::string refused = workdir + "/no-room.rtf";
  std::ofstream(first, std::ios::binary)
      << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs28\\pard Alpha words}";
  std::ofstream(refused, std::ios::binary) << kNoRoomRtf;
  const std::string refusedBytes = ReadAll(refused);
  const std::string dump = workdir + "/screen.xwd";

  auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({program}, workdir + "/ostrevo.stderr");
  TWindow window;
  if (!ProgramWindow(window)) {
    StopIfRunning(pid);
    return 1;
  }
  TReference ref;
  bool ok = ReadFilePoints(self, window, workdir, {"Load1", "Close1", "Text"}, ref);
  ok = ok && ClickFileItem(window, ref, "Load1", workdir) &&
       AnswerFileDialog(window, first, "File > Load") && TitleStartsWith(window, "first.rtf ");
  Report("File > Load of first.rtf", ok, start);
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = ClickFileItem(window, ref, "Load1", workdir) &&
         AnswerFileDialog(window, refused, "File > Load of no-room.rtf") &&
         AnswerBox("Return", dump, workdir + "/x11-load-refused.png") &&
         TitleStartsWith(window, "first.rtf ");
    Report("File > Load of no-room.rtf is refused, the window keeps first.rtf", ok, start);
  }
  if (ok) {
    start = std::chrono::steady_clock::now();
    const std::string before = ReadAll(first);
    ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Click(window, ref.Points.at("Text")) && PointerAway(window) &&
         Run("xdotool key --delay 60 ctrl+End") && Run("xdotool type --delay 60 K") &&
         TitleStartsWith(window, "*first.rtf ") && Run("xdotool key --delay 60 ctrl+s") &&
         Changes(first, before) && TitleStartsWith(window, "first.rtf ");
    if (ok && ReadAll(refused) != refusedBytes) {
      std::fprintf(stderr, "no-room.rtf was written over\n");
      ok = false;
    }
    Report("a letter and File > Save write first.rtf, not no-room.rtf", ok, start);
  }
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = ClickFileItem(window, ref, "Close1", workdir) && EndsWith(pid, 0, "File > Close");
    Report("File > Close of the saved first.rtf", ok, start);
  }
  return Finished(ok, pid, workdir);
}

// ------------------------------ style strip: a click leaves the keys alone
//   app_x11_check --drive-style-strip OSTREVO WORKDIR
// a click into a paragraph of the start text in the upper pane, a click on
// the "Heading 1" page of the style strip and a word typed: the paragraph
// takes the style and the word (File > Save by its key, the file read back
// by a helper). The pictures stay in WORKDIR as x11-style-strip-STEP.png.
// Helper modes, offscreen:
//   --strip-places WIDTH HEIGHT DIR   where the upper pane and the strip's
//                                     "Heading 1" page lie
//   --style-texts FILE TXT            the body's paragraphs as
//                                     "STYLE|TEXT"

const char kStripStyle[] = "Heading 1";

int StripPlaces(int width, int height, const std::string& dir) {
  TZqMiniEd window(nullptr);
  window.ShowWindow();
  window.SetBounds(0, 0, width, height);
  Settle(10);
  std::ofstream out(dir + "/places.txt");
  out << "size " << window.Widget()->width() << " " << window.Widget()->height() << "\n";
  TWinControl& upper = *window.ZqRichText1;
  const QRect u = InWindow(window, upper, QRect(0, 0, upper.ClientWidth(), upper.ClientHeight()));
  out << "rect Upper " << u.x() << " " << u.y() << " " << u.width() << " " << u.height() << "\n";
  // The columns of the strip's middle row that show the style's page.
  TZqStyleScroller& strip = *window.ZqStyleScroller1;
  const TStripColumns at = StyleStripColumns(strip, Utf8Decode(kStripStyle));
  if (at.First < 0) {
    std::fprintf(stderr, "strip places: no page of %s in sight; the pages:", kStripStyle);
    for (int32_t page = 0; page < strip.PageCount(); ++page) {
      TParagraph* start = strip.Memo()->GetPaintPageStartPar(page);
      std::fprintf(stderr, " \"%s\"", start ? Utf8Encode(start->ABaseStyleName()).c_str() : "?");
    }
    std::fprintf(stderr, " (%d wide)\n", strip.ClientWidth());
    return 1;
  }
  const QRect p =
      InWindow(window, strip, QRect(at.First, at.Row - 2, at.Last - at.First + 1, 5));
  out << "rect StylePage " << p.x() << " " << p.y() << " " << p.width() << " " << p.height()
      << "\n";
  return out ? 0 : 1;
}

int StyleTexts(const char* file, const char* txt) {
  TZqCustomRtfEdit editor(nullptr);
  if (!ReadForHelper(editor, file, u"RTF", "style texts")) return 1;
  std::ofstream out(txt);
  for (TParagraph* p = editor.RTFData()->GetItem(0)->_FFirstPar(); p != nullptr;
       p = p->NextPar()) {
    out << Utf8Encode(p->ABaseStyleName()) << "|" << Utf8Encode(TextUnder(p)) << "\n";
  }
  return out ? 0 : 1;
}

int StripHelperMain(int argc, char** argv) {
  static int qtArgc = 1;
  static QApplication* application = new QApplication(qtArgc, argv);
  (void)application;
  RegisterLinkedUnits();
  StartUnits();
  Application().SetTitle(u"Ostrevo");
  int result = 2;
  if (std::strcmp(argv[1], "--strip-places") == 0 && argc == 5) {
    result = StripPlaces(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
  } else if (std::strcmp(argv[1], "--style-texts") == 0 && argc == 4) {
    result = StyleTexts(argv[2], argv[3]);
  }
  FinishUnits();
  return result;
}

// The window's picture once it holds still and ready says it shows what
// the step waits for; it stays as x11-style-strip-STEP.png.
template <typename TReady>
QImage StripStep(const TWindow& window, const std::string& workdir, const std::string& step,
                 TReady ready) {
  return LinksStep(window, workdir, step, ready, "x11-style-strip-");
}

int DriveStyleStrip(const std::string& self, const std::string& program,
                    const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({program}, workdir + "/ostrevo.stderr");
  TWindow window;
  if (!ProgramWindow(window)) {
    return Finished(false, pid, workdir);
  }
  std::map<std::string, QRect> at;
  bool ok = HelperPlaces(self, "--strip-places", window, workdir, {"Upper", "StylePage"}, at);
  Report("the program's window", ok, start);
  auto any = [](const QImage&) { return true; };
  const std::string id = std::to_string(window.Id);

  // A click into a paragraph of the upper pane, a click on the style's
  // page, then letters: they go into the paragraph, which took the style.
  if (ok) {
    start = std::chrono::steady_clock::now();
    const QRect page = at.at("StylePage");
    const QRect upper = at.at("Upper");
    ok = Run("xdotool windowfocus --sync " + id) && Click(window, upper.center()) &&
         PointerAway(window);
    const QImage before = ok ? StripStep(window, workdir, "start", any) : QImage();
    ok = ok && Click(window, page.center()) && PointerAway(window);
    const QImage styled = ok ? StripStep(window, workdir, "styled", [&](const QImage& now) {
      return DifferIn(now, before, upper);
    })
                             : QImage();
    ok = ok && Run("xdotool type --delay 60 Okapi") && TitleStartsWith(window, "*");
    if (ok) {
      StripStep(window, workdir, "typed",
                [&](const QImage& now) { return DifferIn(now, styled, upper); });
    }
    Report("a click on the Heading 1 page, then letters typed", ok, start);
  }

  // Saved and read back: the word once, in a paragraph of the style.
  if (ok) {
    start = std::chrono::steady_clock::now();
    const std::string saved = workdir + "/strip.rtf";
    ok = Run("xdotool windowfocus --sync " + id) && Run("xdotool key ctrl+s") &&
         AnswerFileDialog(window, saved, "File > Save") && Changes(saved, "") &&
         RunHelper(self, "--style-texts " + Quote(saved) + " " + Quote(workdir + "/styles.txt"));
    const std::vector<std::string> lines =
        ok ? Lines(workdir + "/styles.txt") : std::vector<std::string>{};
    const auto typed = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("Okapi") != std::string::npos;
    });
    const auto styled = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.rfind(std::string(kStripStyle) + "|", 0) == 0 &&
             line.find("Okapi") != std::string::npos;
    });
    if (ok && (typed != 1 || styled != 1)) {
      std::fprintf(stderr, "the saved text has no single %s paragraph with the word:\n",
                   kStripStyle);
      for (const std::string& line : lines) std::fprintf(stderr, "  %s\n", line.c_str());
      ok = false;
    }
    Report("the letters are in the paragraph, which has the style", ok, start);
  }
  if (ok) StopIfRunning(pid);
  return Finished(ok, pid, workdir);
}

// ------------------ footnote-drag: footnote text and a word dragged at once
//   app_x11_check --drive-footnote-drag OSTREVO WORKDIR
// loads words.rtf ("alpha beta gamma delta") through File > Load, selects
// "beta" with a double click, presses on it, moves the pointer with one
// motion to the start of "delta" and releases it there: File > Save by its
// key writes the word there, once. Then Insert > Footnote at the end of
// the text, "Note text here" typed, and File > Save As.. as note.rtf and
// as note.docx: in both the footnote's number is raised and its text is
// not. The pictures stay in WORKDIR as x11-footnote-drag-STEP.png. Helper
// modes, offscreen:
//   --footnote-places WIDTH HEIGHT RTF DIR   where "beta" and "delta" lie
//                                            once the file is loaded
//   --raised-texts FILE TXT                  "body TEXT", "footnote TEXT"
//                                            and "other TEXT" for every
//                                            paragraph; objects as #,
//                                            raised text between carets

// The main window shown at that size with the file loaded through File >
// Load; null when there is no File > Load.
std::unique_ptr<TZqMiniEd> LoadedWindow(int width, int height, const char* file) {
  auto window = std::make_unique<TZqMiniEd>(nullptr);
  window->ShowWindow();
  window->SetBounds(0, 0, width, height);
  Settle(10);
  if (!LoadThroughMenu(*window, file)) return nullptr;
  Settle(10);
  return window;
}

int FootnotePlaces(int width, int height, const char* rtf, const std::string& dir) {
  const std::unique_ptr<TZqMiniEd> loaded = LoadedWindow(width, height, rtf);
  if (loaded == nullptr) return 1;
  TZqMiniEd& window = *loaded;
  std::ofstream out(dir + "/places.txt");
  out << "size " << window.Widget()->width() << " " << window.Widget()->height() << "\n";
  TZqRichText& upper = *window.ZqRichText1;
  TParagraph* par = upper.Memo()->Body()->FirstPar();
  for (const auto& [name, pos] : {std::pair{"Beta", 7}, std::pair{"Delta", 17}}) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (par == nullptr || !upper.GetTextScreenRect(par, pos, x, y, w, h, true)) {
      std::fprintf(stderr, "footnote places: %s is not shown\n", name);
      return 1;
    }
    const QRect r = InWindow(window, upper, QRect(x, y, w, h));
    out << "rect " << name << " " << r.x() << " " << r.y() << " " << r.width() << " "
        << r.height() << "\n";
  }
  return out ? 0 : 1;
}

int RaisedTexts(const char* file, const char* txt) {
  TZqCustomRtfEdit editor(nullptr);
  const std::string name = file;
  const UnicodeString format = Utf8Decode(name.substr(name.rfind('.')));
  if (!ReadForHelper(editor, file, format, "raised texts")) return 1;
  std::ofstream out(txt);
  TZqRTFDataCollectionBase* doc = editor.RTFData();
  for (int32_t i = 0; i < doc->Count(); ++i) {
    TZqRTFDataBlock* block = doc->GetItem(i);
    const char* kind = block->Kind() == zqIsBody       ? "body"
                       : block->Kind() == zqIsFootnote ? "footnote"
                                                       : "other";
    for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
      out << kind << " " << footnote_test::RaisedMarked(p) << "\n";
    }
  }
  return out ? 0 : 1;
}

int FootnoteHelperMain(int argc, char** argv) {
  static int qtArgc = 1;
  static QApplication* application = new QApplication(qtArgc, argv);
  (void)application;
  RegisterLinkedUnits();
  StartUnits();
  Application().SetTitle(u"Ostrevo");
  int result = 2;
  if (std::strcmp(argv[1], "--footnote-places") == 0 && argc == 6) {
    result = FootnotePlaces(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5]);
  } else if (std::strcmp(argv[1], "--raised-texts") == 0 && argc == 4) {
    result = RaisedTexts(argv[2], argv[3]);
  }
  FinishUnits();
  return result;
}

// The texts of a file through the --raised-texts helper.
std::vector<std::string> RaisedTextsOf(const std::string& self, const std::string& file,
                                       const std::string& txt) {
  if (!RunHelper(self, "--raised-texts " + Quote(file) + " " + Quote(txt))) return {};
  return Lines(txt);
}

// Whether the lines hold this one, else says what they hold.
bool HasLine(const std::vector<std::string>& lines, const std::string& line,
             const std::string& file) {
  if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
  std::fprintf(stderr, "%s does not hold \"%s\" but:\n", file.c_str(), line.c_str());
  for (const std::string& l : lines) std::fprintf(stderr, "  %s\n", l.c_str());
  return false;
}

int DriveFootnoteDrag(const std::string& self, const std::string& program,
                      const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  const std::string words = workdir + "/words.rtf";
  std::ofstream(words, std::ios::binary)
      << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs28\\pard alpha beta gamma delta\\par}";
  auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({program}, workdir + "/ostrevo.stderr");
  TWindow window;
  if (!ProgramWindow(window)) {
    return Finished(false, pid, workdir);
  }
  TReference ref;
  bool ok = ReadFilePoints(self, window, workdir, {"Load1", "SaveAs1", "Insert1", "InsFootnote"},
                           ref);
  std::map<std::string, QRect> at;
  ok = ok &&
       HelperPlaces(self, "--footnote-places", window, workdir, {"Beta", "Delta"}, at, {words});
  ok = ok && ClickFileItem(window, ref, "Load1", workdir) &&
       AnswerFileDialog(window, words, "File > Load") && TitleStartsWith(window, "words.rtf ");
  Report("File > Load of words.rtf", ok, start);
  const std::string id = std::to_string(window.Id);
  auto step = [&](const std::string& name, const QImage& before) {
    return ChangedStep(window, workdir, "x11-footnote-drag-", name, before);
  };

  // "beta" selected by a double click, pressed and dragged with one motion
  // of the pointer to the start of "delta".
  if (ok) {
    start = std::chrono::steady_clock::now();
    const QRect beta = at.at("Beta");
    const QRect delta = at.at("Delta");
    const QPoint press(beta.x() + 1, beta.center().y());
    const QPoint drop(delta.x() + 1, delta.center().y());
    const std::string before = ReadAll(words);
    const QImage loaded = step("loaded", QImage());
    ok = Run("xdotool windowfocus --sync " + id) &&
         Run("xdotool mousemove --sync " + At(window, press) + " click --repeat 2 --delay 80 1");
    const QImage selected = ok ? step("selected", loaded) : QImage();
    ok = ok && Run("xdotool mousedown 1") &&
         Run("xdotool mousemove --sync " + At(window, drop)) && Run("xdotool mouseup 1") &&
         PointerAway(window);
    if (ok) step("dropped", selected);
    ok = ok && Run("xdotool key --delay 60 ctrl+s") && Changes(words, before) &&
         TitleStartsWith(window, "words.rtf ");
    const std::vector<std::string> texts =
        ok ? RaisedTextsOf(self, words, workdir + "/words.txt") : std::vector<std::string>();
    ok = ok && HasLine(texts, "body alpha gamma beta delta", words);
    Report("a word dragged with one motion moves where the button is released", ok, start);
  }

  // Insert > Footnote at the end of the text, its text typed and saved as
  // RTF and as DOCX.
  if (ok) {
    start = std::chrono::steady_clock::now();
    const QImage before = step("before-footnote", QImage());
    ok = Run("xdotool windowfocus --sync " + id) && Run("xdotool key --delay 60 ctrl+End") &&
         ClickMenuItem(window, ref, "Insert1", "InsFootnote", workdir) &&
         Run("xdotool type --delay 60 " + Quote("Note text here"));
    if (ok) step("typed", before);
    for (const char* name : {"note.rtf", "note.docx"}) {
      const std::string file = workdir + "/" + name;
      ok = ok && ClickFileItem(window, ref, "SaveAs1", workdir) &&
           AnswerFileDialog(window, file, std::string("File > Save As.. ") + name) &&
           Changes(file, "") && TitleStartsWith(window, std::string(name) + " ");
      const std::vector<std::string> texts =
          ok ? RaisedTextsOf(self, file, file + ".txt") : std::vector<std::string>();
      ok = ok && HasLine(texts, "footnote ^#^Note text here", file) &&
           HasLine(texts, "body alpha gamma beta delta#", file);
    }
    Report("footnote text typed and saved as RTF and DOCX is not raised", ok, start);
  }
  if (ok) StopIfRunning(pid);
  return Finished(ok, pid, workdir);
}

// ------------------ thumbs-click: a click right after the thumbnails scroll
//   app_x11_check --drive-thumbs-click OSTREVO WORKDIR
// opens a long text named on the command line, clicks into the upper pane,
// rests the pointer on a page of the thumbnails and turns the wheel three
// notches there, then at once clicks into the second paragraph of the
// lower pane (the program held meanwhile, so that it takes the move and
// the click together, as a busy one does) and types a word: the title gets its "*", and File > Save by
// its key writes the word into that paragraph, once. The pictures stay in
// WORKDIR as x11-thumbs-click-STEP.png. Helper mode, offscreen:
//   --thumbs-places WIDTH HEIGHT RTF DIR   where the upper pane, the second
//                                          thumbnail and the lower pane's
//                                          click point lie once the file is
//                                          loaded

// The lower pane is clicked before this character of its second paragraph
// ("Paragraph 2 |with words").
constexpr int32_t kThumbsClickAt = 12;

int ThumbsPlaces(int width, int height, const char* rtf, const std::string& dir) {
  const std::unique_ptr<TZqMiniEd> loaded = LoadedWindow(width, height, rtf);
  if (loaded == nullptr) return 1;
  TZqMiniEd& window = *loaded;
  std::ofstream out(dir + "/places.txt");
  out << "size " << window.Widget()->width() << " " << window.Widget()->height() << "\n";
  auto write = [&out](const char* name, const QRect& r) {
    out << "rect " << name << " " << r.x() << " " << r.y() << " " << r.width() << " "
        << r.height() << "\n";
  };
  TZqRichText& upper = *window.ZqRichText1;
  write("Upper", InWindow(window, upper, QRect(0, 0, upper.ClientWidth(), upper.ClientHeight())));
  TZqPreview& thumbs = *window.ZqPreview1;
  TZqRTFEnginePaint& engine = *thumbs.Memo();
  if (engine.PaintPageCount() < 4) {
    std::fprintf(stderr, "thumbs places: %d thumbnails\n", engine.PaintPageCount());
    return 1;
  }
  const TZqRTFEnginePaintPages& page = engine._PaintPages[1];
  write("Thumb", InWindow(window, thumbs,
                          QRect(page.Left - engine.LeftOffset(), page.Top - engine.TopOffset(),
                                page.Right - page.Left, page.Bottom - page.Top)));
  TZqRichText& lower = *window.ZqRichText2;
  TParagraph* second = lower.Memo()->Body()->FirstPar()->NextPar();
  int32_t x = 0, y = 0, w = 0, h = 0;
  if (second == nullptr || !lower.GetTextScreenRect(second, kThumbsClickAt, x, y, w, h, true)) {
    std::fprintf(stderr, "thumbs places: the lower pane does not show its second paragraph\n");
    return 1;
  }
  write("Lower", InWindow(window, lower, QRect(x, y, w, h)));
  return out ? 0 : 1;
}

int DriveThumbsClick(const std::string& self, const std::string& program,
                     const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  const std::string text = workdir + "/long.rtf";
  WriteLongText(text);
  auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({program, text}, workdir + "/ostrevo.stderr");
  TWindow window;
  if (!ProgramWindow(window)) {
    return Finished(false, pid, workdir);
  }
  std::map<std::string, QRect> at;
  bool ok = TitleStartsWith(window, "long.rtf ") &&
            HelperPlaces(self, "--thumbs-places", window, workdir, {"Upper", "Thumb", "Lower"}, at,
                         {text});
  Report("the program's window with the long text", ok, start);
  auto step = [&](const std::string& name, const QImage& before) {
    return ChangedStep(window, workdir, "x11-thumbs-click-", name, before);
  };

  // The wheel over the thumbnails, and at once a click into the lower
  // pane and a word: the keys go where the click was. A program busy
  // painting the thumbnails takes the move into the pane and the click
  // together; the program is held while the pointer moves and clicks, so
  // that it always does.
  if (ok) {
    start = std::chrono::steady_clock::now();
    const QPoint lower(at.at("Lower").x() + 1, at.at("Lower").center().y());
    ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Click(window, at.at("Upper").center()) &&
         Run("xdotool mousemove --sync " + At(window, at.at("Thumb").center()));
    const QImage before = ok ? step("hover", QImage()) : QImage();
    ok = ok && Run("xdotool click --repeat 3 --delay 40 5") && kill(pid, SIGSTOP) == 0;
    if (ok) {
      ok = Click(window, lower);
      ok = kill(pid, SIGCONT) == 0 && ok;
    }
    ok = ok && Run("xdotool type --delay 60 Okapi") && TitleStartsWith(window, "*");
    step("typed", before);
    Report("the wheel over the thumbnails, then a click into the lower pane and a word", ok,
           start);
  }

  // Saved: the word once, in the paragraph clicked.
  if (ok) {
    start = std::chrono::steady_clock::now();
    const std::string before = ReadAll(text);
    ok = Run("xdotool key ctrl+s") && Changes(text, before);
    const std::vector<std::string> lines =
        ok ? TextsOf(self, text, workdir + "/texts.txt") : std::vector<std::string>();
    const auto typed = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("Okapi") != std::string::npos;
    });
    if (ok && (typed != 1 || !Contains(lines, " Paragraph 2 Okapiwith words"))) {
      std::fprintf(stderr, "the saved text does not hold the word once in paragraph 2:\n");
      for (const std::string& line : lines) {
        if (line.find("Okapi") != std::string::npos) std::fprintf(stderr, "  %s\n", line.c_str());
      }
      ok = false;
    }
    Report("the word is saved in the paragraph clicked", ok, start);
  }
  if (ok) StopIfRunning(pid);
  return Finished(ok, pid, workdir);
}

// ------------------ random-input: keys, clicks, the toolbar and Insert
//   app_x11_check --drive-random-input OSTREVO WORKDIR [SEED [STEPS]]
// opens a copy of random-base.rtf (a header, a footnote, a list and a
// table) named on the command line and takes STEPS actions drawn from
// SEED (a fixed one unless given, printed so that a failure can be taken
// again): letters and the editing keys, clicks into the panes and the
// thumbnails, toolbar buttons and Insert menu commands. Every window that
// an action opens is answered as the seed says: a dialog with OK (Return)
// or Cancel (Escape), a file dialog cancelled or given a picture of the
// test data, a picker with a cell or Escape. After each step the program
// has handled its input (it answers the desktop's ping twice) and lives;
// at the end a word typed at the end of the text and File > Save by its
// key write the copy, Ctrl+Q ends the program with status 0 (a
// sanitizer's report ends it otherwise) and the copy is read back with
// the word in it. Helper mode, offscreen:
//   --random-places WIDTH HEIGHT DIR   where the panes, the toolbar buttons
//                                      and the Insert menu's items lie

constexpr uint64_t kRandomSeed = 20261217;
constexpr int kRandomSteps = 150;
const char kRandomMarker[] = "Xylophonic";

// A generator whose sequence is the same on every machine and library
// (the standard's distributions are not).
class TSplitMix {
public:
  explicit TSplitMix(uint64_t seed) : FState(seed) {}
  uint64_t Next() {
    uint64_t z = (FState += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

private:
  uint64_t FState;
};

// The toolbar's buttons the drive presses: none prints, saves, opens or
// ends the program. FileDialog: the button asks for a file.
struct TRandomButton {
  const char* Name;
  int32_t Group, Number;
  bool FileDialog;
};
const TRandomButton kRandomButtons[] = {
    {"Bold", 256, 2, false},          {"Italic", 256, 3, false},
    {"Underline", 256, 4, false},     {"Subscript", 256, 8, false},
    {"Superscript", 256, 7, false},   {"Strikeout", 256, 6, false},
    {"Hyperlink", 256, 5, false},     {"FontColour", 256, 22, false},
    {"BackColour", 256, 23, false},   {"ParColour", 256, 24, false},
    {"Left", 512, 1, false},          {"Centre", 512, 4, false},
    {"Justify", 512, 3, false},       {"Right", 512, 2, false},
    {"Bullets", 2304, 1, false},      {"Numbers", 2304, 2, false},
    {"Indent", 2304, 3, false},       {"Outdent", 2304, 4, false},
    {"BulletDialog", 2304, 8, false}, {"ParDialog", 1792, 3, false},
    {"CreateTable", 2048, 1, false},  {"SelectRow", 2048, 7, false},
    {"InsertRow", 2048, 8, false},    {"DeleteRow", 2048, 9, false},
    {"InsertCol", 2048, 11, false},   {"DeleteCol", 2048, 10, false},
    {"SelectCol", 2048, 12, false},   {"SplitCell", 2048, 13, false},
    {"CombineCell", 2048, 14, false}, {"BordersOff", 2048, 2, false},
    {"BordersOn", 2048, 15, false},   {"BordersInner", 2048, 16, false},
    {"BordersOuter", 2048, 17, false}, {"BorderLeft", 2048, 3, false},
    {"BorderRight", 2048, 6, false},  {"BorderTop", 2048, 4, false},
    {"BorderBottom", 2048, 5, false}, {"BorderDialog", 2048, 18, false},
    {"InsertImage", 2560, 4, true},   {"Symbol", 2560, 5, false},
    {"PageNumber", 2560, 6, false},   {"PageCount", 2560, 7, false},
    {"HeaderFooter", 2560, 10, false}, {"Footnote", 2560, 9, false},
    {"ReportBands", 2560, 30, false}, {"Section", 1280, 16, false},
    {"Preview", 1280, 10, false},     {"Find", 768, 6, false},
    {"Replace", 768, 7, false},
};

constexpr size_t kRandomCreateTable = 20;

// The Insert menu's items the drive chooses (its submenus aside).
struct TRandomItem {
  const char* Name;
  bool FileDialog;
};
const TRandomItem kRandomItems[] = {
    {"InsMergefield", false},       {"InsImage", true},
    {"Bookmark1", false},           {"LinkedImage1", true},
    {"InsertEmbeddedData1", true},  {"InsHorizontalLine", false},
    {"InsSectionbreak", false},     {"InsFootnote", false},
    {"extboxQuorvexPremium1", false}, {"InsHeadertext", false},
    {"InsFootertext", false},       {"InsZqReporterSample", false},
    {"estMailmerge1", false},
};

// The keys: xdotool's names, one action each.
const char* const kRandomKeys[] = {
    "Return", "BackSpace", "BackSpace", "Delete", "Delete", "Left", "Right", "Up", "Down",
    "ctrl+z", "ctrl+y", "Home", "End", "ctrl+End", "ctrl+Home", "shift+Right",
    "shift+Down", "shift+End", "shift+Up", "space", "Tab"};

int RandomPlaces(int width, int height, const std::string& dir) {
  TZqMiniEd window(nullptr);
  window.ShowWindow();
  window.SetBounds(0, 0, width, height);
  Settle(10);
  std::ofstream out(dir + "/places.txt");
  out << "size " << window.Widget()->width() << " " << window.Widget()->height() << "\n";
  auto write = [&out](const std::string& name, const QRect& r) {
    out << "rect " << name << " " << r.x() << " " << r.y() << " " << r.width() << " "
        << r.height() << "\n";
  };
  for (const auto& [name, control] :
       {std::pair<const char*, TWinControl*>{"Upper", window.ZqRichText1},
        std::pair<const char*, TWinControl*>{"Lower", window.ZqRichText2},
        std::pair<const char*, TWinControl*>{"Thumbs", window.ZqPreview1}}) {
    write(name,
          InWindow(window, *control, QRect(0, 0, control->ClientWidth(), control->ClientHeight())));
  }
  if (std::string(kRandomButtons[kRandomCreateTable].Name) != "CreateTable") {
    std::fprintf(stderr, "random places: the Create Table button is not where it is looked for\n");
    return 1;
  }
  for (const TRandomButton& b : kRandomButtons) {
    TZqSpeedButton* button = window.ZqToolbar1->GetIcon(0, b.Group, b.Number);
    if (button == nullptr) {
      std::fprintf(stderr, "random places: no button %s\n", b.Name);
      return 1;
    }
    write(b.Name, InWindow(window, *button, button->Widget()->rect()));
  }
  QMenu* insert = window.MainMenu1->findChild<QMenu*>(QStringLiteral("Insert1"));
  if (insert == nullptr) {
    std::fprintf(stderr, "random places: no Insert menu\n");
    return 1;
  }
  const QRect title = window.MainMenu1->actionGeometry(insert->menuAction());
  write("Insert1", QRect(window.MainMenu1->mapTo(window.Widget(), title.topLeft()), title.size()));
  const QPoint below = window.MainMenu1->mapTo(window.Widget(), title.bottomLeft()) + QPoint(0, 1);
  for (QAction* item : insert->actions()) {
    const QRect r = insert->actionGeometry(item);
    if (!item->objectName().isEmpty()) write(item->objectName().toStdString(), r.translated(below));
  }
  return out ? 0 : 1;
}

int RandomHelperMain(int argc, char** argv) {
  static int qtArgc = 1;
  static QApplication* application = new QApplication(qtArgc, argv);
  (void)application;
  RegisterLinkedUnits();
  StartUnits();
  Application().SetTitle(u"Ostrevo");
  const int result = argc == 5 ? RandomPlaces(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]) : 2;
  FinishUnits();
  return result;
}

// One action of the drive, drawn before it is taken; what it does on the
// X server and how it is told.
struct TRandomAction {
  std::string Told;
  std::string Command;
  bool FileDialog = false;
  // An Insert menu item: the menu is opened first.
  std::string MenuItem;
};

// The action of a step, from the step's draw alone.
TRandomAction DrawAction(TSplitMix& rng, const TWindow& window,
                         const std::map<std::string, QRect>& at) {
  TRandomAction a;
  const int kind = rng.Below(100);
  if (kind < 30) {
    std::string letters;
    for (int n = 1 + rng.Below(6); n > 0; --n) {
      const char c = static_cast<char>((rng.Below(5) == 0 ? 'A' : 'a') + rng.Below(26));
      letters += std::string(letters.empty() ? "" : " ") + c;
    }
    a.Told = "letters " + letters;
    a.Command = "xdotool key --delay 15 " + letters;
  } else if (kind < 55) {
    const char* key = kRandomKeys[rng.Below(static_cast<int>(std::size(kRandomKeys)))];
    a.Told = std::string("key ") + key;
    a.Command = std::string("xdotool key ") + key;
  } else if (kind < 68) {
    const int pane = rng.Below(10);
    const char* name = pane < 6 ? "Upper" : pane < 9 ? "Lower" : "Thumbs";
    const QRect r = at.at(name).adjusted(4, 4, -4, -4);
    const QPoint p(r.left() + rng.Below(std::max(1, r.width())),
                   r.top() + rng.Below(std::max(1, r.height())));
    a.Told = std::string("click ") + name + " at " + std::to_string(p.x()) + "," +
             std::to_string(p.y());
    a.Command = "xdotool mousemove --sync " + At(window, p) + " click 1";
  } else if (kind < 88) {
    // Create Table more often than any other button: the tables it makes
    // are where typing and the table buttons go on.
    const TRandomButton& b =
        kind < 72 ? kRandomButtons[kRandomCreateTable]
                  : kRandomButtons[rng.Below(static_cast<int>(std::size(kRandomButtons)))];
    a.Told = std::string("button ") + b.Name;
    a.Command = "xdotool mousemove --sync " + At(window, at.at(b.Name).center()) + " click 1";
    a.FileDialog = b.FileDialog;
  } else {
    const TRandomItem& item = kRandomItems[rng.Below(static_cast<int>(std::size(kRandomItems)))];
    a.Told = std::string("Insert > ") + item.Name;
    a.MenuItem = item.Name;
    a.FileDialog = item.FileDialog;
  }
  return a;
}

// The windows of the program other than the main one that have a title:
// its dialogs, pickers and menus (tips have none).
std::vector<TShownWindow> OtherWindows(const TWindow& main) {
  std::vector<TShownWindow> others;
  for (const TShownWindow& w : ShownWindows()) {
    if (w.Id != main.Id && !w.Name.empty()) others.push_back(w);
  }
  return others;
}

bool Shown(unsigned long id) {
  const std::vector<TShownWindow> shown = ShownWindows();
  return std::any_of(shown.begin(), shown.end(),
                     [id](const TShownWindow& w) { return w.Id == id; });
}

// Where a stuck or dead program stood: its stack when it hangs (through
// gdb, where there is one).
void TellStack(pid_t pid) {
  if (!Running(pid) || !Run("command -v gdb >/dev/null")) return;
  std::fprintf(stderr, "the program's threads:\n%s\n",
               RunOutput("timeout 60 gdb -p " + std::to_string(pid) +
                         " -batch -ex 'thread apply all bt' 2>&1")
                   .c_str());
}

// The program has handled what it was given and still lives.
bool RandomSettled(const TWindow& window, pid_t pid, const std::string& what) {
  // A minute at most, asked a second at a time so that a program that
  // ended is told at once.
  for (int i = 0; i < 60 && Running(pid); ++i) {
    if (AnswersPing(window.Id, 1)) return true;
  }
  if (!Running(pid)) {
    std::fprintf(stderr, "%s: the program ended\n", what.c_str());
  } else {
    std::fprintf(stderr, "%s: the program does not answer within a minute\n", what.c_str());
    TellStack(pid);
  }
  return false;
}

// Answers every window the step opened, as the step's draw says, until
// the main window is alone; false when one stays or the program stops
// answering.
bool AnswerWindows(const TWindow& window, pid_t pid, TSplitMix& rng, bool fileDialog,
                   const std::string& picture, const std::string& what, bool& answered) {
  answered = false;
  unsigned long last = 0;
  int tries = 0;
  std::string lastKey;
  for (int round = 0; round < 12; ++round) {
    const std::vector<TShownWindow> others = OtherWindows(window);
    if (others.empty()) return true;
    // The one on top: a box a dialog opened comes before the dialog.
    const TShownWindow& w = others.back();
    tries = w.Id == last ? tries + 1 : 0;
    last = w.Id;
    if (tries >= 3) {
      std::fprintf(stderr, "%s: the window \"%s\" stays whatever it is answered\n", what.c_str(),
                   w.Name.c_str());
      return false;
    }
    answered = true;
    const std::string id = std::to_string(w.Id);
    std::string told;
    bool ok = true;
    const int draw = rng.Below(100);
    if (w.Name == "New Table" && tries == 0 && draw < 70) {
      // A cell of the picker's grid, up to four by four.
      const int cols = 1 + rng.Below(4), rows = 1 + rng.Below(4);
      const int x = w.X + 2 + 2 + (cols - 1) * 22 + 10, y = w.Y + 2 + 2 + (rows - 1) * 22 + 10;
      told = "picks " + std::to_string(cols) + " x " + std::to_string(rows);
      ok = Run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y)) &&
           Run("xdotool click 1");
    } else if (w.Name == "Colors" && tries == 0 && draw < 70) {
      const int x = w.X + 4 + rng.Below(std::max(1, w.Width - 8));
      const int y = w.Y + 4 + rng.Below(std::max(1, w.Height - 8));
      told = "clicks at " + std::to_string(x - w.X) + "," + std::to_string(y - w.Y);
      ok = Run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
               " click 1");
    } else if (fileDialog && tries == 0 && draw < 50) {
      told = "is given the picture";
      ok = Run("xdotool windowfocus --sync " + id) &&
           Run("xdotool type --delay 10 " + Quote(picture)) && Run("xdotool key Return");
    } else {
      // OK or Cancel as drawn; a window that stays takes the other key
      // (a search dialog searches on Return and stays).
      const bool okKey = tries == 0 ? draw < 50 : lastKey != "Return";
      told = okKey ? "Return" : "Escape";
      lastKey = told;
      ok = Run("xdotool windowfocus --sync " + id) &&
           Run(std::string("xdotool key ") + (okKey ? "Return" : "Escape"));
    }
    fileDialog = false;
    std::printf("  window \"%s\" %s\n", w.Name.c_str(), told.c_str());
    std::fflush(stdout);
    // A window may go on its own while it is answered (the file dialog
    // reads the folder in the background); one that stays is answered
    // again only after a while without it going.
    bool gone = false;
    for (int i = 0; i < 40 && !gone; ++i) {
      if (!RandomSettled(window, pid, what)) return false;
      gone = !Shown(w.Id);
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ok && !gone) return false;
  }
  std::fprintf(stderr, "%s: windows keep opening\n", what.c_str());
  return false;
}

// Opens the Insert menu, and clicks the item once the menu is mapped.
bool ChooseInsertItem(const TWindow& window, pid_t pid, const std::map<std::string, QRect>& at,
                      const std::string& item, const std::string& what) {
  if (!Click(window, at.at("Insert1").center()) || !RandomSettled(window, pid, what)) {
    return false;
  }
  const QPoint p = at.at(item).center() + QPoint(window.X, window.Y);
  bool open = false;
  for (const TShownWindow& w : ShownWindows()) {
    open |= w.Id != window.Id && QRect(w.X, w.Y, w.Width, w.Height).contains(p);
  }
  if (!open) {
    std::fprintf(stderr, "%s: the Insert menu did not open\n", what.c_str());
    return false;
  }
  if (!Run("xdotool mousemove --sync " + std::to_string(p.x()) + " " + std::to_string(p.y()) +
           " click 1") ||
      !PointerAway(window) || !RandomSettled(window, pid, what)) {
    return false;
  }
  // A disabled item leaves the menu open: Escape closes it.
  for (const TShownWindow& w : ShownWindows()) {
    if (w.Id != window.Id && w.Name.empty() && QRect(w.X, w.Y, w.Width, w.Height).contains(p)) {
      std::printf("  the menu stays open: Escape\n");
      return Run("xdotool key Escape");
    }
  }
  return true;
}

int DriveRandomInput(const std::string& self, const std::string& program,
                     const std::string& workdir, uint64_t seed, int steps) {
  if (!ReadyToDrive({"xdotool", "timeout"}, workdir)) return 1;
  const std::string text = workdir + "/random.rtf";
  fs::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/app/random-base.rtf", text);
  const std::string picture = std::string(ZQ_TEST_DATA_DIR) + "/paint/borders_box.png";
  InstallOpener(workdir);
  std::printf("seed %llu, %d steps (again: %s --drive-random-input %s %s %llu %d)\n",
              static_cast<unsigned long long>(seed), steps, self.c_str(), program.c_str(),
              workdir.c_str(), static_cast<unsigned long long>(seed), steps);
  std::fflush(stdout);
  const auto begin = std::chrono::steady_clock::now();
  auto start = begin;
  const pid_t pid = Start({program, text}, workdir + "/ostrevo.stderr");
  TWindow window;
  if (!ProgramWindow(window)) {
    return Finished(false, pid, workdir);
  }
  std::map<std::string, QRect> at;
  bool ok = TitleStartsWith(window, "random.rtf ") &&
            HelperPlaces(self, "--random-places", window, workdir, {"Upper", "Lower", "Thumbs"},
                         at) &&
            Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
            Click(window, at.at("Upper").center()) && RandomSettled(window, pid, "start");
  Report("random-base.rtf opened", ok, start);

  if (ok) {
    start = std::chrono::steady_clock::now();
    TSplitMix actions(seed);
    for (int step = 1; ok && step <= steps; ++step) {
      const TRandomAction a = DrawAction(actions, window, at);
      // The answers have a draw of their own: what a step opens does not
      // move the later steps' actions.
      TSplitMix answers(seed ^ (0xA5A5A5A5ULL * static_cast<uint64_t>(step)));
      const std::string what = "step " + std::to_string(step) + " (" + a.Told + ")";
      std::printf("step %d: %s\n", step, a.Told.c_str());
      std::fflush(stdout);
      ok = a.MenuItem.empty() ? Run(a.Command) : ChooseInsertItem(window, pid, at, a.MenuItem, what);
      if (ok && a.Command.find(" click ") != std::string::npos && a.Told.rfind("button", 0) == 0) {
        ok = PointerAway(window);
      }
      bool answered = false;
      ok = ok && RandomSettled(window, pid, what) &&
           AnswerWindows(window, pid, answers, a.FileDialog, picture, what, answered);
      // Without a window manager a closed dialog gives the keyboard back
      // to no window.
      if (ok && answered) ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id));
    }
    Report("the random steps", ok, start);
    // What the steps left, for whoever looks after a run.
    ScreenFromServer(workdir + "/screen.xwd")
        .save(QString::fromStdString(workdir + "/x11-random-input-end.png"), "PNG");
  }

  // A word at the end of the text, File > Save by its key and Ctrl+Q.
  if (ok) {
    start = std::chrono::steady_clock::now();
    const std::string before = ReadAll(text);
    bool answered = false;
    TSplitMix answers(seed);
    ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Click(window, at.at("Upper").center()) && PointerAway(window) &&
         Run("xdotool key ctrl+End") &&
         Run(std::string("xdotool type --delay 15 ") + kRandomMarker) &&
         RandomSettled(window, pid, "the last word") && Run("xdotool key ctrl+s") &&
         RandomSettled(window, pid, "Ctrl+S") &&
         AnswerWindows(window, pid, answers, false, picture, "Ctrl+S", answered) &&
         Changes(text, before) && TitleStartsWith(window, "random.rtf ");
    ok = ok && Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Run("xdotool key ctrl+q") && EndsWith(pid, 0, "Ctrl+Q after the save");
    Report("a last word, saved, and the program ended", ok, start);
  }

  if (ok) {
    start = std::chrono::steady_clock::now();
    const std::vector<std::string> lines = TextsOf(self, text, workdir + "/saved.txt");
    if (lines.empty() || !Contains(lines, kRandomMarker)) {
      std::fprintf(stderr, "the saved copy does not read back with %s:\n", kRandomMarker);
      for (const std::string& line : lines) std::fprintf(stderr, "  %s\n", line.c_str());
      ok = false;
    }
    Report("the saved copy reads back with the last word", ok, start);
  }
  Report("random input in all", ok, begin);
  if (!ok) {
    std::fprintf(stderr, "seed %llu: take it again with %s --drive-random-input %s %s %llu %d\n",
                 static_cast<unsigned long long>(seed), self.c_str(), program.c_str(),
                 workdir.c_str(), static_cast<unsigned long long>(seed), steps);
  }
  return Finished(ok, pid, workdir);
}

// ------------------ replace-all: Replace All through the toolbar's dialog
//   app_x11_check --drive-replace-all OSTREVO WORKDIR
// opens a copy of heading-replace.rtf (a 16 pt bold heading "Harbour
// Survey Notes" over a paragraph that ends in "notes.") named on the
// command line, clicks into the paragraph, opens Replace from the toolbar,
// types "notes" and "records", ticks From Start and Replace All, presses
// Start, answers the count's box, presses Close: the title gets its "*".
// Ctrl+S then writes both words replaced, the heading's at 16 pt bold.
// The pictures stay in WORKDIR as x11-replace-all-STEP.png. Helper mode,
// offscreen:
//   --replace-places WIDTH HEIGHT RTF DIR   where the paragraph, the
//                                           Replace button and (in the
//                                           dialog's own pixels) the
//                                           dialog's fields and buttons lie

const char kReplaceTitle[] = "Find and Replace";

// The box that tells the count of replacements: it has no caption of its
// own (no name to search for), so it is the program's window that is
// neither the main one nor the dialog. Answered with Return once painted;
// its picture stays in path.
bool AnswerCountBox(const TWindow& main, const TWindow& dialog, const std::string& dump,
                    const std::string& path) {
  TWindow box;
  for (int i = 0; i < 240 && box.Id == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::istringstream ids(RunOutput("xdotool search --onlyvisible --classname '^ostrevo$'"));
    for (std::string id; std::getline(ids, id);) {
      const unsigned long value = std::strtoul(id.c_str(), nullptr, 10);
      if (value != 0 && value != main.Id && value != dialog.Id) box.Id = value;
    }
  }
  if (box.Id == 0) {
    std::fprintf(stderr, "no box with the count of replacements was mapped\n");
    return false;
  }
  QImage shown;
  for (int i = 0; i < 120 && DarkPixels(shown, shown.rect()) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    shown = ScreenFromServer(dump, box.Id);
  }
  shown.save(QString::fromStdString(path), "PNG");
  if (!Run("xdotool windowfocus --sync " + std::to_string(box.Id)) || !Run("xdotool key Return")) {
    return false;
  }
  for (int i = 0; i < 300; ++i) {
    if (Gone(box.Id)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::fprintf(stderr, "the box with the count stayed after Return\n");
  return false;
}

int ReplacePlaces(int width, int height, const char* rtf, const std::string& dir) {
  const std::unique_ptr<TZqMiniEd> loaded = LoadedWindow(width, height, rtf);
  if (loaded == nullptr) return 1;
  TZqMiniEd& window = *loaded;
  std::ofstream out(dir + "/places.txt");
  out << "size " << window.Widget()->width() << " " << window.Widget()->height() << "\n";
  auto write = [&out](const char* name, const QRect& r) {
    out << "rect " << name << " " << r.x() << " " << r.y() << " " << r.width() << " "
        << r.height() << "\n";
  };
  TZqRichText& upper = *window.ZqRichText1;
  TParagraph* par = upper.Memo()->Body()->FirstPar()->NextPar();
  int32_t x = 0, y = 0, w = 0, h = 0;
  if (par == nullptr || !upper.GetTextScreenRect(par, 6, x, y, w, h, true)) {
    std::fprintf(stderr, "replace places: the paragraph is not shown\n");
    return 1;
  }
  write("Paragraph", InWindow(window, upper, QRect(x, y, w, h)));
  TZqSpeedButton* button = window.ZqToolbar1->GetIcon(0, 768, 7);
  if (button == nullptr) {
    std::fprintf(stderr, "replace places: no Replace button\n");
    return 1;
  }
  QWidget* face = button->Widget();
  write("Replace", QRect(face->mapTo(window.Widget(), QPoint(0, 0)), face->size()));
  // The dialog as the button opens it.
  QTest::mouseClick(face, Qt::LeftButton, Qt::NoModifier, face->rect().center());
  Settle(10);
  TZqFindReplace* form = window.ZqSearchReplaceDlg1->dia();
  if (form == nullptr || !form->Visible() || Utf8Encode(form->Caption()) != kReplaceTitle) {
    std::fprintf(stderr, "replace places: the button opened no dialog titled %s\n",
                 kReplaceTitle);
    return 1;
  }
  using TPart = std::pair<const char*, QWidget*>;
  for (const TPart& part : {TPart{"Search", form->edSearch}, TPart{"ReplaceText", form->edReplace},
                            TPart{"FromStart", form->chFromStart},
                            TPart{"ReplaceAll", form->chReplaceAll},
                            TPart{"Start", form->btnStart}, TPart{"Close", form->btnClose}}) {
    write(part.first, QRect(part.second->mapTo(form->Widget(), QPoint(0, 0)), part.second->size()));
  }
  window.ZqSearchReplaceDlg1->Close();
  Settle(5);
  return out ? 0 : 1;
}

int ReplaceHelperMain(int argc, char** argv) {
  static int qtArgc = 1;
  static QApplication* application = new QApplication(qtArgc, argv);
  (void)application;
  RegisterLinkedUnits();
  StartUnits();
  Application().SetTitle(u"Ostrevo");
  const int result =
      argc == 6 ? ReplacePlaces(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5]) : 2;
  FinishUnits();
  return result;
}

// A check box's box, which a click toggles (its left end).
QPoint BoxOf(const QRect& check) { return QPoint(check.left() + 8, check.center().y()); }

int DriveReplaceAll(const std::string& self, const std::string& program,
                    const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  const std::string file = workdir + "/heading-replace.rtf";
  fs::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/app/heading-replace.rtf", file);
  const std::string dump = workdir + "/screen.xwd";
  auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({program, file}, workdir + "/ostrevo.stderr");
  TWindow window;
  if (!ProgramWindow(window)) {
    return Finished(false, pid, workdir);
  }
  std::map<std::string, QRect> at;
  bool ok = TitleStartsWith(window, "heading-replace.rtf ") &&
            HelperPlaces(self, "--replace-places", window, workdir,
                         {"Paragraph", "Replace", "Search", "ReplaceText", "FromStart",
                          "ReplaceAll", "Start", "Close"},
                         at, {file});
  Report("the program's window with heading-replace.rtf", ok, start);
  auto step = [&](const std::string& name, const QImage& before) {
    return ChangedStep(window, workdir, "x11-replace-all-", name, before);
  };

  // A click into the paragraph, Replace from the toolbar, the dialog
  // filled in and started, its box answered and the dialog closed.
  if (ok) {
    start = std::chrono::steady_clock::now();
    const QRect paragraph = at.at("Paragraph");
    const QImage before = step("loaded", QImage());
    ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Click(window, QPoint(paragraph.x() + 1, paragraph.center().y())) &&
         Click(window, at.at("Replace").center()) && PointerAway(window);
    TWindow dialog;
    if (ok && !FindWindow(kReplaceTitle, dialog, 60)) {
      std::fprintf(stderr, "no dialog titled %s was mapped\n", kReplaceTitle);
      ok = false;
    }
    if (ok) {
      // Typed into once painted; a dialog still black is typed into all
      // the same, and the saved file tells whether the keys arrived.
      (void)Painted(dialog, workdir);
      ok = Run("xdotool windowfocus --sync " + std::to_string(dialog.Id)) &&
           Click(dialog, at.at("Search").center()) &&
           Run("xdotool type --delay 40 notes") && Click(dialog, at.at("ReplaceText").center()) &&
           Run("xdotool type --delay 40 records") && Click(dialog, BoxOf(at.at("FromStart"))) &&
           Click(dialog, BoxOf(at.at("ReplaceAll")));
      ScreenFromServer(dump, dialog.Id)
          .save(QString::fromStdString(workdir + "/x11-replace-all-dialog.png"), "PNG");
      ok = ok && Click(dialog, at.at("Start").center()) &&
           AnswerCountBox(window, dialog, dump, workdir + "/x11-replace-all-box.png") &&
           Click(dialog, at.at("Close").center()) && PointerAway(window);
    }
    if (ok && !Unmapped(kReplaceTitle, 30)) {
      std::fprintf(stderr, "the dialog stayed after Close\n");
      ok = false;
    }
    ok = ok && TitleStartsWith(window, "*heading-replace.rtf ");
    if (ok) step("replaced", before);
    Report("Replace All through the toolbar's dialog marks the title", ok, start);
  }

  // Saved by its key: both words replaced, the heading's at 16 pt bold.
  if (ok) {
    start = std::chrono::steady_clock::now();
    const std::string before = ReadAll(file);
    ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
         Run("xdotool key ctrl+s") && Changes(file, before) &&
         TitleStartsWith(window, "heading-replace.rtf ");
    const std::string saved = ok ? ReadAll(file) : std::string();
    const std::vector<rtf_word_looks::TLooks> records =
        rtf_word_looks::LooksOfWord(saved, "records");
    const std::vector<rtf_word_looks::TLooks> expected{{true, 32}, {false, 22}};
    if (ok && (records != expected || !rtf_word_looks::LooksOfWord(saved, "notes").empty())) {
      std::fprintf(stderr,
                   "the saved file does not hold \"records\" in the 16 pt bold heading and "
                   "the 11 pt paragraph, nothing else:\n%s\n",
                   saved.c_str());
      ok = false;
    }
    Report("the saved file holds the heading's word at 16 pt bold", ok, start);
  }
  if (ok) StopIfRunning(pid);
  return Finished(ok, pid, workdir);
}

// ------------- insert-after-table: a picture after a table from the picker
//   app_x11_check --drive-insert-after-table OSTREVO WORKDIR
// opens a copy of an empty document named on the command line, clicks into
// the page and types a line, puts in a footnote through Insert > Footnote
// and types its text, clicks back into the page, Ctrl+End, makes a 3 x 4
// table with the toolbar's table picker, Ctrl+End again and puts in a
// picture through Insert > Image and its file dialog. The program lives
// on and shows the picture under the table; File > Save by its key writes
// the line, the note, the table and, after the table, the picture. The
// pictures stay in WORKDIR as x11-insert-after-table-STEP.png.

int DriveInsertAfterTable(const std::string& self, const std::string& program,
                          const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  const fs::path data = fs::path(ZQ_TEST_DATA_DIR) / "app";
  const std::string text = workdir + "/empty.rtf";
  const std::string picture = workdir + "/pic.png";
  std::error_code copied;
  fs::copy_file(data / "empty.rtf", text, fs::copy_options::overwrite_existing, copied);
  if (!copied) fs::copy_file(data / "pic.png", picture, fs::copy_options::overwrite_existing, copied);
  if (copied) {
    std::fprintf(stderr, "cannot copy the document and the picture: %s\n", copied.message().c_str());
    return 1;
  }
  fs::permissions(text, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  auto start = std::chrono::steady_clock::now();
  const pid_t pid = Start({program, text}, workdir + "/ostrevo.stderr");
  TWindow window;
  if (!ProgramWindow(window)) {
    return Finished(false, pid, workdir);
  }
  TReference ref;
  std::map<std::string, QRect> at;
  bool ok = TitleStartsWith(window, "empty.rtf ") &&
            ReadFilePoints(self, window, workdir, {"Insert1", "InsFootnote", "InsImage"}, ref) &&
            HelperPlaces(self, "--table-places", window, workdir, {"CreateTable", "Upper"}, at);
  Report("the program's window with the empty document", ok, start);
  const std::string id = ok ? std::to_string(window.Id) : std::string();
  const QPoint page = ok ? at.at("Upper").center() : QPoint();
  auto step = [&](const std::string& name, const QImage& before) {
    return ChangedStep(window, workdir, "x11-insert-after-table-", name, before);
  };

  // A line typed into the page, a footnote with its text, and back into
  // the page.
  QImage shown;
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = Run("xdotool windowfocus --sync " + id) && Click(window, page) && PointerAway(window) &&
         Run("xdotool type --delay 60 " + Quote("A line of text"));
    const QImage typed = ok ? step("line", QImage()) : QImage();
    ok = ok && ClickMenuItem(window, ref, "Insert1", "InsFootnote", workdir) &&
         Run("xdotool type --delay 60 " + Quote("A note"));
    const QImage noted = ok ? step("footnote", typed) : QImage();
    ok = ok && Click(window, page) && PointerAway(window) &&
         Run("xdotool key --delay 60 ctrl+End");
    shown = noted;
    Report("a line, a footnote with its text and a click back into the page", ok, start);
  }

  // The toolbar's picker: 3 x 4 swept out and clicked.
  if (ok) {
    start = std::chrono::steady_clock::now();
    TWindow popup;
    ok = Click(window, at.at("CreateTable").center()) && FindWindow("New Table", popup, 30);
    const QPoint cell(popup.X + 2 + 2 + 2 * 22 + 10, popup.Y + 2 + 2 + 3 * 22 + 10);
    ok = ok && Run("xdotool mousemove --sync " + std::to_string(cell.x()) + " " +
                   std::to_string(cell.y()) + " click 1") &&
         Unmapped("New Table", 10) && PointerAway(window);
    shown = ok ? step("table", shown) : QImage();
    Report("a 3 x 4 table from the toolbar's picker", ok, start);
  }

  // Ctrl+End and Insert > Image with the picture: the program lives on
  // and the pane changes under the table.
  if (ok) {
    start = std::chrono::steady_clock::now();
    ok = Run("xdotool windowfocus --sync " + id) && Run("xdotool key --delay 60 ctrl+End") &&
         ClickMenuItem(window, ref, "Insert1", "InsImage", workdir) &&
         AnswerFileDialog(window, picture, "Insert > Image");
    if (ok) step("picture", shown);
    if (ok && !Running(pid)) {
      std::fprintf(stderr, "the program ended after Insert > Image\n");
      ok = false;
    }
    Report("Ctrl+End and Insert > Image after the table", ok, start);
  }

  // Saved: the line, the note, the table of 3 x 4 and the picture after it.
  if (ok) {
    start = std::chrono::steady_clock::now();
    const std::string before = ReadAll(text);
    ok = Run("xdotool windowfocus --sync " + id) && Run("xdotool key ctrl+s") &&
         Changes(text, before) &&
         RunHelper(self, "--table-cells " + Quote(text) + " " + Quote(workdir + "/cells.txt"));
    const std::string saved = ok ? ReadAll(text) : std::string();
    const std::vector<std::string> lines =
        ok ? Lines(workdir + "/cells.txt") : std::vector<std::string>{};
    const auto table = std::find(lines.begin(), lines.end(), "table 3 4");
    const size_t note = saved.find("\\footnote");
    const size_t lastRow = saved.rfind("\\row");
    const size_t pict = saved.find("\\pict");
    if (ok && (lines.empty() || lines.front().rfind("par A line of text", 0) != 0)) {
      std::fprintf(stderr, "the saved text does not start with the line typed\n");
      ok = false;
    }
    if (ok && (note == std::string::npos || saved.find("A note", note) == std::string::npos)) {
      std::fprintf(stderr, "the saved text has no footnote \"A note\"\n");
      ok = false;
    }
    if (ok && (table == lines.end() || lastRow == std::string::npos)) {
      std::fprintf(stderr, "the saved text has no 3 x 4 table\n");
      ok = false;
    }
    if (ok && (pict == std::string::npos || pict < lastRow)) {
      std::fprintf(stderr, "the saved text has no picture after the table\n");
      ok = false;
    }
    if (!ok && !lines.empty()) {
      std::fprintf(stderr, "the saved text:\n");
      for (const std::string& l : lines) std::fprintf(stderr, "  %s\n", l.c_str());
    }
    Report("the line, the note, the table and the picture after it are saved", ok, start);
  }
  if (ok) StopIfRunning(pid);
  return Finished(ok, pid, workdir);
}

// ---------------- focus: where the keys go after a place away from the text
//   app_x11_check --drive-thumb-type OSTREVO WORKDIR
// opens a long text named on the command line, clicks into the lower pane,
// then on the third page of the thumbnails and, once the page is shown,
// types a word: the title gets
// its "*", and File > Save by its key writes the word at the start of that
// page's first line.
//   app_x11_check --drive-return-after-click OSTREVO WORKDIR
// opens a heading over a paragraph, clicks into the lower pane, then at the
// end of the heading in the upper pane and presses Return at once (the
// program held meanwhile, so that it takes the click and the key
// together), and types a word: saved, the word is a paragraph of its own
// between the heading and the paragraph.
//   app_x11_check --drive-header-dialog OSTREVO WORKDIR
// the same text, the caret put before "notes.", the toolbar's Header and
// Footer, Add Header for all pages, a word typed, Close and a word typed:
// the first word is the header's, the second stands where the caret was.
//   app_x11_check --drive-dialog-keys OSTREVO WORKDIR
// the same text, the caret put before "notes."; the toolbar's Borders
// dialog cancelled with its button, a word typed; the toolbar's table
// picker, a cell picked, a word typed; each time Ctrl+S saves at once:
// the keys went back to the pane without a window manager's help.
// The pictures stay in WORKDIR as x11-focus-STEP.png. Helper mode,
// offscreen:
//   --focus-places WIDTH HEIGHT RTF DIR   the panes, the third thumbnail,
//                                         where that page's first line
//                                         starts, the end of the heading,
//                                         "notes.", the toolbar's buttons
//                                         and the dialogs' buttons

// The thumbnail clicked: the third page.
constexpr int32_t kFocusThumbPage = 2;
// The header and footer manager's title.
const char kManagerTitle[] = "Header and Footer";

int FocusPlaces(int width, int height, const char* rtf, const std::string& dir) {
  const std::unique_ptr<TZqMiniEd> loaded = LoadedWindow(width, height, rtf);
  if (loaded == nullptr) return 1;
  TZqMiniEd& window = *loaded;
  std::ofstream out(dir + "/places.txt");
  out << "size " << window.Widget()->width() << " " << window.Widget()->height() << "\n";
  auto write = [&out](const char* name, const QRect& r) {
    out << "rect " << name << " " << r.x() << " " << r.y() << " " << r.width() << " "
        << r.height() << "\n";
  };
  TZqRichText& upper = *window.ZqRichText1;
  TZqRichText& lower = *window.ZqRichText2;
  write("Upper", InWindow(window, upper, QRect(0, 0, upper.ClientWidth(), upper.ClientHeight())));
  write("Lower", InWindow(window, lower, QRect(0, 0, lower.ClientWidth(), lower.ClientHeight())));
  struct TButtonAt {
    const char* name;
    int32_t group, number;
  };
  for (const TButtonAt& b : {TButtonAt{"HeaderButton", 2560, 10},
                             TButtonAt{"BordersButton", 2048, 18},
                             TButtonAt{"CreateTable", 2048, 1}}) {
    if (TZqSpeedButton* button = window.ZqToolbar1->GetIcon(0, b.group, b.number)) {
      write(b.name, InWindow(window, *button, button->Widget()->rect()));
    }
  }
  // The page clicked in the thumbnails, and where its first line starts:
  // the body's paragraph (counted from 0) as x and the place in it as y.
  TZqPreview& thumbs = *window.ZqPreview1;
  TZqRTFEnginePaint& engine = *thumbs.Memo();
  TParagraph* first = nullptr;
  int32_t at = 0;
  if (engine.PaintPageCount() > kFocusThumbPage &&
      upper.Memo()->GetFirstParOnPage(kFocusThumbPage, first, at) && first != nullptr) {
    const TZqRTFEnginePaintPages& page = engine._PaintPages[kFocusThumbPage];
    write("Thumb", InWindow(window, thumbs,
                            QRect(page.Left - engine.LeftOffset(), page.Top - engine.TopOffset(),
                                  page.Right - page.Left, page.Bottom - page.Top)));
    int32_t index = 0;
    for (TParagraph* p = upper.Memo()->Body()->FirstPar(); p != nullptr && p != first;
         p = p->NextPar()) {
      ++index;
    }
    write("PageStart", QRect(index, at, 1, 1));
  }
  // The heading's last character and "notes." in the paragraph under it.
  TParagraph* heading = upper.Memo()->Body()->FirstPar();
  TParagraph* paragraph = heading != nullptr ? heading->NextPar() : nullptr;
  if (paragraph != nullptr) {
    const UnicodeString text = paragraph->WideText();
    const size_t notes = text.find(u"notes.");
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (heading->CharCount > 0 &&
        upper.GetTextScreenRect(heading, heading->CharCount - 1, x, y, w, h, true)) {
      write("HeadingEnd", InWindow(window, upper, QRect(x, y, w, h)));
    }
    if (notes != UnicodeString::npos &&
        upper.GetTextScreenRect(paragraph, static_cast<int32_t>(notes), x, y, w, h, true)) {
      write("Notes", InWindow(window, upper, QRect(x, y, w, h)));
    }
  }
  // The dialogs' buttons, in the dialog's window.
  auto inForm = [&](const char* name, TWinControl& form, QWidget* w) {
    write(name, QRect(w->mapTo(form.Widget(), QPoint(0, 0)), w->size()));
  };
  auto manager = TZqLocalizeForm::Create<TZqManageHeaderFooter>(nullptr);
  inForm("AddHeader", *manager, manager->AddHeader);
  inForm("CloseManager", *manager, manager->CloseButton);
  auto borders = TZqLocalizeForm::Create<TZqParagraphBord2>(nullptr);
  inForm("CancelBorders", *borders, borders->ButCancel);
  return out ? 0 : 1;
}

int FocusHelperMain(int argc, char** argv) {
  static int qtArgc = 1;
  static QApplication* application = new QApplication(qtArgc, argv);
  (void)application;
  RegisterLinkedUnits();
  StartUnits();
  Application().SetTitle(u"Ostrevo");
  int result = 2;
  if (argc == 6) result = FocusPlaces(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5]);
  FinishUnits();
  return result;
}

// The program started on the file, its window and the places the helper
// found in it.
struct TFocusRun {
  pid_t Pid = -1;
  TWindow Window;
  std::map<std::string, QRect> At;
};

bool StartFocusRun(const std::string& self, const std::string& program, const std::string& file,
                   const std::string& workdir, std::initializer_list<const char*> names,
                   TFocusRun& run) {
  const auto start = std::chrono::steady_clock::now();
  run.Pid = Start({program, file}, workdir + "/ostrevo.stderr");
  const std::string name = fs::path(file).filename().string();
  const bool ok = ProgramWindow(run.Window) && TitleStartsWith(run.Window, name + " ") &&
                  HelperPlaces(self, "--focus-places", run.Window, workdir, names, run.At, {file});
  Report("the program's window with the text", ok, start);
  return ok;
}

// The window's picture once it changed from before, as x11-focus-STEP.png.
QImage FocusStep(const TFocusRun& run, const std::string& workdir, const std::string& step,
                 const QImage& before) {
  return ChangedStep(run.Window, workdir, "x11-focus-", step, before);
}

// The file saved by Ctrl+S as it is typed, without the window being
// focused first, and its paragraphs read back.
bool SavedByKey(const std::string& self, const std::string& file, const std::string& workdir,
                std::vector<std::string>& lines) {
  const std::string before = ReadAll(file);
  if (!Run("xdotool key ctrl+s") || !Changes(file, before)) {
    std::fprintf(stderr, "Ctrl+S saved nothing\n");
    return false;
  }
  lines = TextsOf(self, file, workdir + "/texts.txt");
  return !lines.empty();
}

// The lines follow each other in the paragraphs read back; else says what
// the paragraphs are.
bool InOrder(const std::vector<std::string>& lines, std::initializer_list<std::string> expected,
             const std::string& file) {
  auto it = lines.begin();
  for (const std::string& line : expected) {
    it = std::find(it, lines.end(), line);
    if (it == lines.end()) {
      std::fprintf(stderr, "%s does not hold \"%s\" where expected; it holds:\n", file.c_str(),
                   line.c_str());
      for (const std::string& l : lines) std::fprintf(stderr, "  %s\n", l.c_str());
      return false;
    }
    ++it;
  }
  return true;
}

int DriveThumbType(const std::string& self, const std::string& program,
                   const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  const std::string text = workdir + "/long.rtf";
  WriteLongText(text);
  TFocusRun run;
  bool ok = StartFocusRun(self, program, text, workdir, {"Lower", "Thumb", "PageStart"}, run);
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    const QImage before = FocusStep(run, workdir, "thumb-start", QImage());
    ok = Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id)) &&
         Click(run.Window, run.At.at("Lower").center()) &&
         Click(run.Window, run.At.at("Thumb").center()) && PointerAway(run.Window);
    // The page is shown and the click has ended (the picture holds still)
    // before the word is typed.
    const QImage shown = ok ? FocusStep(run, workdir, "thumb-clicked", before) : QImage();
    ok = ok && Run("xdotool type --delay 60 Okapi") && TitleStartsWith(run.Window, "*");
    FocusStep(run, workdir, "thumb-typed", shown);
    Report("a click on a thumbnail, then a word typed", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> lines;
    ok = SavedByKey(self, text, workdir, lines);
    // The generated paragraph, with the word where the page's first line
    // starts.
    const QRect place = ok ? run.At.at("PageStart") : QRect();
    std::string expected = "Paragraph " + std::to_string(place.x() + 1) +
                           " with words that fill a line of ordinary text on the page, and a few "
                           "more words that carry it on to a second line.";
    if (ok) expected.insert(static_cast<size_t>(place.y()), "Okapi");
    const auto typed = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("Okapi") != std::string::npos;
    });
    if (ok && (typed != 1 || !Contains(lines, " " + expected))) {
      std::fprintf(stderr, "the word is not once at the start of the page: expected \"%s\"\n",
                   expected.c_str());
      for (const std::string& line : lines) {
        if (line.find("Okapi") != std::string::npos) std::fprintf(stderr, "  %s\n", line.c_str());
      }
      ok = false;
    }
    Report("the word is saved at the start of the page picked", ok, start);
  }
  if (ok) StopIfRunning(run.Pid);
  return Finished(ok, run.Pid, workdir);
}

// A copy of the heading and its paragraph in the work folder.
std::string HeadingCopy(const std::string& workdir) {
  const std::string file = workdir + "/heading.rtf";
  fs::copy_file(fs::path(ZQ_TEST_DATA_DIR) / "app/heading-replace.rtf", file,
                fs::copy_options::overwrite_existing);
  return file;
}

int DriveReturnAfterClick(const std::string& self, const std::string& program,
                          const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  const std::string file = HeadingCopy(workdir);
  TFocusRun run;
  bool ok = StartFocusRun(self, program, file, workdir, {"Lower", "HeadingEnd"}, run);
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    const QRect end = run.At.at("HeadingEnd");
    const QPoint after(end.right() + 12, end.center().y());
    const QImage before = FocusStep(run, workdir, "return-start", QImage());
    ok = Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id)) &&
         Click(run.Window, run.At.at("Lower").center()) && kill(run.Pid, SIGSTOP) == 0;
    if (ok) {
      ok = Click(run.Window, after) && Run("xdotool key Return");
      ok = kill(run.Pid, SIGCONT) == 0 && ok;
    }
    ok = ok && Run("xdotool type --delay 60 Okapi") && TitleStartsWith(run.Window, "*");
    FocusStep(run, workdir, "return-typed", before);
    Report("a click at the end of the heading, Return at once and a word", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> lines;
    ok = SavedByKey(self, file, workdir, lines) &&
         InOrder(lines, {"0  Harbour Survey Notes", "0  Okapi", "0  First paragraph of the notes."},
                 file);
    Report("the word is a paragraph of its own after the heading", ok, start);
  }
  if (ok) StopIfRunning(run.Pid);
  return Finished(ok, run.Pid, workdir);
}

// Clicks before "notes." in the paragraph: the caret stands there.
bool CaretBeforeNotes(const TFocusRun& run) {
  const QRect notes = run.At.at("Notes");
  return Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id)) &&
         Click(run.Window, QPoint(notes.x() + 1, notes.center().y())) && PointerAway(run.Window);
}

int DriveHeaderDialog(const std::string& self, const std::string& program,
                      const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  const std::string file = HeadingCopy(workdir);
  TFocusRun run;
  bool ok = StartFocusRun(self, program, file, workdir,
                          {"Notes", "HeaderButton", "AddHeader", "CloseManager"}, run);
  TWindow manager;
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    const QImage before = FocusStep(run, workdir, "header-start", QImage());
    ok = CaretBeforeNotes(run) && Click(run.Window, run.At.at("HeaderButton").center()) &&
         FindWindow(kManagerTitle, manager, 60);
    // The add menu under Add Header; its first item is All pages.
    ok = ok && Painted(manager, workdir) && Click(manager, run.At.at("AddHeader").center()) &&
         Run("xdotool sleep 0.5 key Down Return") && PointerAway(run.Window) &&
         Run("xdotool type --delay 60 Head");
    FocusStep(run, workdir, "header-typed", before);
    Report("Header and Footer, Add Header for all pages, a word typed", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    const QImage before = FocusStep(run, workdir, "header-open", QImage());
    ok = Click(manager, run.At.at("CloseManager").center()) &&
         Unmapped(kManagerTitle, 30) && PointerAway(run.Window) &&
         Run("xdotool type --delay 60 Body") && TitleStartsWith(run.Window, "*");
    FocusStep(run, workdir, "header-closed-typed", before);
    Report("Close, then a word typed", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> lines;
    ok = SavedByKey(self, file, workdir, lines) &&
         InOrder(lines, {"0  Harbour Survey Notes", "0  First paragraph of the Bodynotes."}, file) &&
         InOrder(lines, {"1  Head"}, file);
    Report("the header holds the first word, the paragraph the second", ok, start);
  }
  if (ok) StopIfRunning(run.Pid);
  return Finished(ok, run.Pid, workdir);
}

int DriveDialogKeys(const std::string& self, const std::string& program,
                    const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  const std::string file = HeadingCopy(workdir);
  TFocusRun run;
  bool ok = StartFocusRun(self, program, file, workdir,
                          {"Notes", "BordersButton", "CancelBorders", "CreateTable"}, run);
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    const QImage before = FocusStep(run, workdir, "dialog-start", QImage());
    TWindow dialog;
    ok = CaretBeforeNotes(run) && Click(run.Window, run.At.at("BordersButton").center()) &&
         FindOtherWindow(run.Window, dialog, 60);
    const std::string title = ok ? TitleOf(dialog) : std::string();
    ok = ok && FindWindow(title, dialog, 10) && Painted(dialog, workdir) &&
         Click(dialog, run.At.at("CancelBorders").center()) && Unmapped(title, 30) &&
         PointerAway(run.Window) && Run("xdotool type --delay 60 One") &&
         TitleStartsWith(run.Window, "*");
    FocusStep(run, workdir, "dialog-typed", before);
    std::vector<std::string> lines;
    ok = ok && SavedByKey(self, file, workdir, lines) &&
         InOrder(lines, {"0  First paragraph of the Onenotes."}, file);
    Report("the Borders dialog cancelled, a word typed and saved by its key", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    TWindow popup;
    ok = Click(run.Window, run.At.at("CreateTable").center()) && FindWindow("New Table", popup, 30);
    // The first cell of the grid: a table of one cell.
    ok = ok && Run("xdotool mousemove --sync " + std::to_string(popup.X + 14) + " " +
                   std::to_string(popup.Y + 14)) &&
         Run("xdotool click 1") &&
         Unmapped("New Table", 10) && PointerAway(run.Window) &&
         Run("xdotool type --delay 60 Two");
    FocusStep(run, workdir, "table-typed", QImage());
    std::vector<std::string> lines;
    ok = ok && SavedByKey(self, file, workdir, lines) && Contains(lines, "Two");
    Report("a table picked, a word typed and saved by its key", ok, start);
  }
  if (ok) StopIfRunning(run.Pid);
  return Finished(ok, run.Pid, workdir);
}

// The scenarios that take the program and a work folder, by mode.
struct TScenario {
  const char* mode;
  int (*drive)(const std::string& self, const std::string& program, const std::string& workdir);
};
const TScenario kScenarios[] = {
    {"--drive-dialogs", DriveDialogs},
    {"--drive-keys", DriveKeys},
    {"--drive-links", DriveLinks},
    {"--drive-table", DriveTable},
    {"--drive-colour-docx", DriveColourDocx},
    {"--drive-loadask", DriveLoadAsk},
    {"--drive-load-refused", DriveLoadRefused},
    {"--drive-style-strip", DriveStyleStrip},
    {"--drive-footnote-drag", DriveFootnoteDrag},
    {"--drive-thumbs-click", DriveThumbsClick},
    {"--drive-thumb-type", DriveThumbType},
    {"--drive-return-after-click", DriveReturnAfterClick},
    {"--drive-header-dialog", DriveHeaderDialog},
    {"--drive-dialog-keys", DriveDialogKeys},
    {"--drive-insert-after-table", DriveInsertAfterTable},
    {"--drive-replace-all", DriveReplaceAll},
};
// The helper modes, run in child processes on the offscreen platform.
const char* const kHelperModes[] = {"--reference", "--texts", "--dialog-points",
                                    "--keys-reference", "--file-points", "--thumbs-places"};

}  // namespace

int main(int argc, char** argv) {
  auto finish = [](int result) {
    std::printf("%s\n", result == 0 ? "1 passed, 0 failed" : "0 passed, 1 failed");
    return result;
  };
  const std::string self = fs::canonical("/proc/self/exe").string();
  if (argc == 6 && std::strcmp(argv[1], "--drive") == 0) {
    return finish(Drive(self, argv[2], argv[3], argv[4], argv[5]));
  }
  if (argc == 5 && std::strcmp(argv[1], "--drive-newsave") == 0) {
    return finish(DriveNewSave(self, argv[2], argv[3], argv[4]));
  }
  if (argc == 5 && std::strcmp(argv[1], "--drive-desktop") == 0) {
    return finish(DriveDesktop(self, argv[2], argv[3], argv[4]));
  }
  if (argc >= 2 && std::strcmp(argv[1], "--links-places") == 0) return LinksHelperMain(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "--random-places") == 0) return RandomHelperMain(argc, argv);
  if (argc >= 4 && argc <= 6 && std::strcmp(argv[1], "--drive-random-input") == 0) {
    const uint64_t seed = argc >= 5 ? std::strtoull(argv[4], nullptr, 10) : kRandomSeed;
    const int steps = argc >= 6 ? std::atoi(argv[5]) : kRandomSteps;
    return finish(DriveRandomInput(self, argv[2], argv[3], seed, steps));
  }
  if (argc >= 2 && (std::strcmp(argv[1], "--strip-places") == 0 ||
                    std::strcmp(argv[1], "--style-texts") == 0)) {
    return StripHelperMain(argc, argv);
  }
  if (argc >= 2 && (std::strcmp(argv[1], "--table-places") == 0 ||
                    std::strcmp(argv[1], "--table-cells") == 0 ||
                    std::strcmp(argv[1], "--red-texts") == 0)) {
    return TableHelperMain(argc, argv);
  }
  if (argc >= 2 && std::strcmp(argv[1], "--focus-places") == 0) return FocusHelperMain(argc, argv);
  if (argc >= 2 && (std::strcmp(argv[1], "--footnote-places") == 0 ||
                    std::strcmp(argv[1], "--raised-texts") == 0)) {
    return FootnoteHelperMain(argc, argv);
  }
  if (argc >= 2 && std::strcmp(argv[1], "--replace-places") == 0) {
    return ReplaceHelperMain(argc, argv);
  }
  for (const TScenario& s : kScenarios) {
    if (argc == 4 && std::strcmp(argv[1], s.mode) == 0) return finish(s.drive(self, argv[2], argv[3]));
  }
  for (const char* mode : kHelperModes) {
    if (argc >= 2 && std::strcmp(argv[1], mode) == 0) return HelperMain(argc, argv);
  }
  std::fprintf(stderr, "usage: %s --drive OSTREVO RTF DOCX WORKDIR\n", argv[0]);
  for (const TScenario& s : kScenarios) std::fprintf(stderr, "       %s %s OSTREVO WORKDIR\n", argv[0], s.mode);
  std::fprintf(stderr, "       %s --drive-random-input OSTREVO WORKDIR [SEED [STEPS]]\n", argv[0]);
  std::fprintf(stderr,
               "       %s --reference WIDTH HEIGHT RTF DOCX WORD DIR\n"
               "       %s --texts FILE TXT\n",
               argv[0], argv[0]);
  return 2;
}
