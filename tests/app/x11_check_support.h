// The shared helper of the X11 checks: starting the program, finding its
// windows (through Xlib, with the errors of windows that vanish while
// they are asked about recorded and ignored), waiting for them to be
// painted or gone, pictures of the screen (xwd), the pointer and keys
// (xdotool), the file dialog and the message boxes, and the helper
// processes that read saved files back on the offscreen platform. Every
// search and wait looks again until its time is out.
#pragma once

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

namespace x11check {

// The main window's title (a pattern: the document's name stands before
// the program's caption), and the caption of the program's message boxes.
inline constexpr char kWindowTitle[] = ".* Ostrevo Wordprocessing component with DOCX Support";

inline constexpr char kBoxTitle[] = "Ostrevo";

struct TWindow {
  unsigned long Id = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// ------------------------------------------------------ comparing pictures

// What the reference helper wrote: the places of the menu's items and the
// bold button, and for each step the editors' areas and the caret.
struct TReference {
  QSize Size;
  std::map<std::string, QPoint> Points;
  std::map<std::string, QRect> Areas;
  std::map<std::string, int> Carets;
};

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

// The program started on the file, its window and the places the helper
// found in it.
struct TFocusRun {
  pid_t Pid = -1;
  TWindow Window;
  std::map<std::string, QRect> At;
};

// ------------------------------------------------------------ helper modes

UnicodeString FromArg(const char* arg);

void Settle(int rounds);

// A point or rectangle of a part of the window, in the window's pixels.
QRect InWindow(TZqMiniEd& window, TWinControl& control, const QRect& rect);

// File > Load of the file, its dialog answered with the path.
bool LoadThroughMenu(TZqMiniEd& window, const char* file);

int Texts(const char* file, const char* txt);

// -------------------------------------------------------------- the drive

std::string RunOutput(const std::string& command, int* status = nullptr);

bool Run(const std::string& command);

std::string Quote(const std::string& text);

// Starts the program; its standard error goes into errorFile when one is
// named.
pid_t Start(const std::vector<std::string>& args, const std::string& errorFile = {});

// Waits for the process; its exit status, or -1 after the time.
int WaitExit(pid_t pid, int seconds);

// Runs this program in a helper mode on the offscreen platform.
bool RunHelper(const std::string& self, const std::string& arguments);

std::string ReadAll(const std::string& path);

std::vector<std::string> Lines(const std::string& path);

uint32_t BigEndian32(const unsigned char* p);

// The 8-bit value of a colour channel under its mask.
int Channel(uint32_t pixel, uint32_t mask);

// The whole screen as the X server holds it, or one window's contents,
// through xwd (a true-colour dump in Z format).
QImage ScreenFromServer(const std::string& dumpPath, unsigned long windowId = 0);

// The shown windows whose name matches the title (TitleMatches), bottom
// first. The windows are listed through Xlib with errors ignored: a
// window that goes while it is looked at (a dialog closing) is one not
// there, never the end of the check, as it was with xdotool, which Xlib
// ends on BadWindow.
std::vector<TShownWindow> ShownTitled(const std::string& title);

// Whether a window's name is the title, where ".*" in the title stands for
// any text (the main window's title: the document's name, then the
// program's caption).
bool TitleMatches(const std::string& name, const std::string& title);

// The toolbar's Bold button.
TZqSpeedButton* BoldButton(TZqMiniEd& window);

// The places of the File menu's items in the program's window, from the
// --file-points helper; each of `names` must be among them.
bool ReadFilePoints(const std::string& self, const TWindow& window, const std::string& workdir,
                    std::initializer_list<const char*> names, TReference& ref);

// Looks until the time is out for a shown window of that title.
bool FindWindow(const std::string& title, TWindow& window, int seconds = 120);

// The program's main window once it is mapped; says so when none is.
bool ProgramWindow(TWindow& window);

// Whether two pictures of the window differ in no more than the caret's
// few pixels (it blinks).
bool NearlyEqual(const QImage& a, const QImage& b);

// The window's part of the screen once two pictures in a row agree and
// the picture is what is waited for (a slow machine paints late).
bool Dark(QRgb pixel);

int DarkPixels(const QImage& image, const QRect& area);

// Waits, ten seconds at most, until a window shows more than black (it
// was painted).
bool Painted(const TWindow& window, const std::string& workdir);

// ---------------------------------------------- the program's message boxes

bool Mapped(const std::string& title);

// Waits until no window of that title is mapped.
bool Unmapped(const std::string& title, int seconds);

bool Running(pid_t pid);

// The box of the program, once it shows its text (dark pixels), and the
// picture of it in path.
bool FindBox(TWindow& box, const std::string& dump, const std::string& path);

// Presses keys on the program's box, which then goes.
bool AnswerBox(const std::string& keys, const std::string& dump, const std::string& path);

// The program's end: its exit status, or a failure after a minute.
bool EndsWith(pid_t pid, int expected, const char* what);

bool ReadReference(const std::string& path, TReference& ref);

TAgreement Compare(const QImage& shown, const QImage& reference, const QRect& area, int caretX);

// The screen of the step once both editors agree with the reference (a
// slow machine paints late); a failure after the time. The picture stays
// in the work folder as x11-STEP.png.
bool ShowsStep(const TWindow& window, const TReference& ref, const std::string& step,
               const std::string& workdir);

// Whether an area of the screen differs between two steps' pictures.
bool AreaChanged(const std::string& workdir, const std::string& from, const std::string& to,
                 const QRect& area);

// ----------------------------------------------------------- user actions

std::string At(const TWindow& window, const QPoint& p);

bool Click(const TWindow& window, const QPoint& p);

// Moves the pointer off the toolbar and the pages (no hover, no tip).
bool PointerAway(const TWindow& window);

// Clicks File in the menu bar, then the item once its menu is open: the
// screen around the item changed and holds still (the menu is painted).
bool ClickFileItem(const TWindow& window, const TReference& ref, const std::string& item,
                   const std::string& workdir);

// Clicks a menu of the bar, then its item once the menu is open (as
// ClickFileItem does for the File menu).
bool ClickMenuItem(const TWindow& window, const TReference& ref, const std::string& menu,
                   const std::string& item, const std::string& workdir);

// A window of the program other than the main one (a dialog), mapped.
bool FindOtherWindow(const TWindow& main, TWindow& other, int seconds);

// Whether the window is no longer shown (closed, unmapped or destroyed).
bool Gone(unsigned long id);

// The toolkit's file dialog: the path typed into its name field, which
// has the keyboard, and Enter (again, should a completion list take the
// first one).
bool AnswerFileDialog(const TWindow& main, const std::string& path, const std::string& what);

// Runs until the file's bytes differ from before, a minute at most.
bool Changes(const std::string& path, const std::string& before);

// A PDF file written to its end (a slow export may pause longer between
// its parts than Changes waits).
bool PdfWrittenWhole(const std::string& path);

// A stand-in for the desktop's opener: it records what it was asked to
// open, one line each.
std::string InstallOpener(const std::string& workdir);

void StopIfRunning(pid_t pid);

void Report(const char* step, bool ok, std::chrono::steady_clock::time_point start);

// The texts of a file through the helper, or empty lines when unreadable.
std::vector<std::string> TextsOf(const std::string& self, const std::string& file,
                                 const std::string& txt);

bool Contains(const std::vector<std::string>& lines, const std::string& part);

// The tools a scenario needs and the X display are there; the work
// folder is made empty. Tells what is missing.
bool ReadyToDrive(std::initializer_list<const char*> tools, const std::string& workdir);

// The end of a scenario: a failed one stops the program and shows what it
// said.
int Finished(bool ok, pid_t pid, const std::string& workdir);

// A text of some fifty pages whose paragraphs run over two lines.
void WriteLongText(const std::string& path);

// The window's title as the X server holds it.
std::string TitleOf(const TWindow& window);

// Waits, half a minute at most, until the window's title starts with the
// text.
bool TitleStartsWith(const TWindow& window, const std::string& start);

std::map<std::string, QRect> ReadPlaces(const std::string& path, QSize& size);

// Runs a helper that writes where things lie in a window of the program's
// size (ARGS follow the mode) and reads its places.txt: false, said on
// stderr, when the helper fails, misses one of NAMES or saw another size.
bool HelperPlaces(const std::string& self, const std::string& flag, const TWindow& window,
                  const std::string& workdir, std::initializer_list<const char*> names,
                  std::map<std::string, QRect>& at, const std::vector<std::string>& extra = {});

// Pixels of a strong red in an area.
int RedPixels(const QImage& image, const QRect& area);

// The window's picture once it differs from before (any picture when
// before is null) and holds still; it stays as PREFIXSTEP.png.
QImage ChangedStep(const TWindow& window, const std::string& workdir, const std::string& prefix,
                   const std::string& step, const QImage& before);

bool DifferIn(const QImage& a, const QImage& b, const QRect& area);

UnicodeString TextUnder(TParagraph* p);

// The editor holds the file, read in that format; a helper that cannot
// read it says so.
bool ReadForHelper(TZqCustomRtfEdit& editor, const char* file, const UnicodeString& format,
                   const char* helper);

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
std::unique_ptr<TZqMiniEd> LoadedWindow(int width, int height, const char* file);

// The windows of the program other than the main one that have a title:
// its dialogs, pickers and menus (tips have none).
std::vector<TShownWindow> OtherWindows(const TWindow& main);

bool Shown(unsigned long id);

// Where a stuck or dead program stood: its stack when it hangs (through
// gdb, where there is one).
void TellStack(pid_t pid);

bool StartFocusRun(const std::string& self, const std::string& program, const std::string& file,
                   const std::string& workdir, std::initializer_list<const char*> names,
                   TFocusRun& run,
                   const std::string& places = "--focus-places");

// The window's picture once it changed from before, as x11-focus-STEP.png.
QImage FocusStep(const TFocusRun& run, const std::string& workdir, const std::string& step,
                 const QImage& before);

// The file saved by Ctrl+S as it is typed, without the window being
// focused first, and its paragraphs read back.
bool SavedByKey(const std::string& self, const std::string& file, const std::string& workdir,
                std::vector<std::string>& lines);

// The file of the test data's app folder copied into the work folder,
// writable.
std::string DataCopy(const std::string& name, const std::string& workdir);

// Keys pressed, and text typed, into whatever holds the keyboard.
bool Keys(const std::string& keys);

bool Type(const std::string& text);

// The lines follow each other in the paragraphs read back; else says what
// the paragraphs are.
bool InOrder(const std::vector<std::string>& lines, std::initializer_list<std::string> expected,
             const std::string& file);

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

}  // namespace x11check
