// Focus: clicks on the pages and the thumbnails, and where the keyboard goes after a dialog.
#include "tests/app/x11_check_scenarios.h"
#include "tests/app/x11_check_support.h"

namespace x11check {

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

// A copy of the heading and its paragraph in the work folder.
std::string HeadingCopy(const std::string& workdir) {
  const std::string file = workdir + "/heading.rtf";
  fs::copy_file(fs::path(ZQ_TEST_DATA_DIR) / "app/heading-replace.rtf", file,
                fs::copy_options::overwrite_existing);
  return file;
}

}  // namespace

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

namespace {

// Clicks before "notes." in the paragraph: the caret stands there.
bool CaretBeforeNotes(const TFocusRun& run) {
  const QRect notes = run.At.at("Notes");
  return Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id)) &&
         Click(run.Window, QPoint(notes.x() + 1, notes.center().y())) && PointerAway(run.Window);
}

}  // namespace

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
    const QImage managerShown =
        ok && Painted(manager, workdir) ? FocusStep(run, workdir, "header-manager", QImage())
                                        : QImage();
    ok = ok && Click(manager, run.At.at("AddHeader").center()) &&
         Run("xdotool sleep 0.5 key Down Return") && PointerAway(run.Window);
    // The word is typed once the new header shows its frame, as a user
    // types it: keys sent before the menu's choice has run belong to the
    // manager's window, which has the keyboard until then.
    ok = ok && !FocusStep(run, workdir, "header-added", managerShown).isNull() &&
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

}  // namespace x11check
