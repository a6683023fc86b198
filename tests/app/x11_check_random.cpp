// Random input from a fixed seed.
#include "tests/app/x11_check_scenarios.h"
#include "tests/app/x11_check_support.h"

namespace x11check {

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace x11check
