// Dialogs: opened and closed as a user does, and Replace All.
#include "tests/app/x11_check_scenarios.h"
#include "tests/app/x11_check_support.h"

namespace x11check {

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

namespace {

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

}  // namespace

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

// A click into the paragraph, Replace from the toolbar, the dialog filled
// in with From Start and Replace All and started, the box with the count
// answered and the dialog closed. The pictures stay as PREFIXdialog.png
// and PREFIXbox.png.
bool ReplaceAllFromToolbar(const TWindow& window, const std::map<std::string, QRect>& at,
                           const std::string& find, const std::string& by,
                           const std::string& workdir, const std::string& prefix) {
  const QRect paragraph = at.at("Paragraph");
  const std::string dump = workdir + "/screen.xwd";
  bool ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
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
         Run("xdotool type --delay 40 " + Quote(find)) &&
         Click(dialog, at.at("ReplaceText").center()) &&
         Run("xdotool type --delay 40 " + Quote(by)) && Click(dialog, BoxOf(at.at("FromStart"))) &&
         Click(dialog, BoxOf(at.at("ReplaceAll")));
    ScreenFromServer(dump, dialog.Id)
        .save(QString::fromStdString(workdir + "/" + prefix + "dialog.png"), "PNG");
    ok = ok && Click(dialog, at.at("Start").center()) &&
         AnswerCountBox(window, dialog, dump, workdir + "/" + prefix + "box.png") &&
         Click(dialog, at.at("Close").center()) && PointerAway(window);
  }
  if (ok && !Unmapped(kReplaceTitle, 30)) {
    std::fprintf(stderr, "the dialog stayed after Close\n");
    ok = false;
  }
  return ok;
}

int DriveReplaceAll(const std::string& self, const std::string& program,
                    const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "timeout"}, workdir)) return 1;
  const std::string file = workdir + "/heading-replace.rtf";
  fs::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/app/heading-replace.rtf", file);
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
    const QImage before = step("loaded", QImage());
    ok = ReplaceAllFromToolbar(window, at, "notes", "records", workdir, "x11-replace-all-") &&
         TitleStartsWith(window, "*heading-replace.rtf ");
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

// ----------------------------------------- Replace All in every text
//   app_x11_check --drive-replace-every-text OSTREVO WORKDIR
// real-11/hf.rtf (a header, a footer, two paragraphs) and real-11/fn.rtf
// (a footnote), each opened on the command line: a click into the body,
// Replace from the toolbar, "text" by "words" with From Start and Replace
// All, Ctrl+S: the header, the footer, the note and the body are saved
// with "words"; Ctrl+Z, Ctrl+S: all of them have "text" again.
int DriveReplaceEveryText(const std::string& self, const std::string& program,
                          const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd"}, workdir)) return 1;
  struct TFile {
    const char* Name;
    std::vector<std::string> Replaced;  // read back after Replace All
  };
  const TFile files[] = {
      {"hf.rtf", {"1  Foxtrot header words.", "2  Golf footer words."}},
      {"fn.rtf", {"0  Juliet words with a note", "Kilo note words."}},
  };
  bool ok = true;
  pid_t pid = -1;
  for (const TFile& f : files) {
    if (!ok) break;
    const std::string file = workdir + "/" + f.Name;
    fs::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/app/real-11/" + f.Name, file,
                  fs::copy_options::overwrite_existing);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    auto start = std::chrono::steady_clock::now();
    pid = Start({program, file}, workdir + "/ostrevo.stderr");
    TWindow window;
    std::map<std::string, QRect> at;
    ok = ProgramWindow(window) && TitleStartsWith(window, std::string(f.Name) + " ") &&
         HelperPlaces(self, "--replace-places", window, workdir,
                      {"Paragraph", "Replace", "Search", "ReplaceText", "FromStart", "ReplaceAll",
                       "Start", "Close"},
                      at, {file});
    Report(("the program's window with " + std::string(f.Name)).c_str(), ok, start);
    const std::string prefix = "x11-replace-every-" + fs::path(f.Name).stem().string() + "-";
    if (ok) {
      start = std::chrono::steady_clock::now();
      ok = ReplaceAllFromToolbar(window, at, "text", "words", workdir, prefix) &&
           TitleStartsWith(window, "*");
      if (ok) ChangedStep(window, workdir, prefix, "replaced", QImage());
      Report("Replace All of \"text\" by \"words\" from the body", ok, start);
    }
    auto saved = [&](const char* what) {
      const std::string before = ReadAll(file);
      if (!Run("xdotool windowfocus --sync " + std::to_string(window.Id)) ||
          !Run("xdotool key ctrl+s") || !Changes(file, before)) {
        std::fprintf(stderr, "Ctrl+S saved nothing %s\n", what);
        return std::vector<std::string>{};
      }
      return TextsOf(self, file, workdir + "/texts.txt");
    };
    if (ok) {
      start = std::chrono::steady_clock::now();
      const std::vector<std::string> lines = saved("after Replace All");
      for (const std::string& expected : f.Replaced) ok = ok && Contains(lines, expected);
      if (!ok || Contains(lines, "text")) {
        std::fprintf(stderr, "not every text is saved with \"words\" in %s:\n", f.Name);
        for (const std::string& l : lines) std::fprintf(stderr, "  %s\n", l.c_str());
        ok = false;
      }
      Report("every text saved with the words replaced", ok, start);
    }
    if (ok) {
      start = std::chrono::steady_clock::now();
      ok = Run("xdotool windowfocus --sync " + std::to_string(window.Id)) &&
           Run("xdotool key ctrl+z");
      const std::vector<std::string> lines = ok ? saved("after Ctrl+Z") : std::vector<std::string>{};
      if (ok && (lines.empty() || Contains(lines, "words"))) {
        std::fprintf(stderr, "one Ctrl+Z did not take back every replacement in %s:\n", f.Name);
        for (const std::string& l : lines) std::fprintf(stderr, "  %s\n", l.c_str());
        ok = false;
      }
      Report("one Ctrl+Z takes every replacement back", ok, start);
    }
    if (ok) {
      StopIfRunning(pid);
      pid = -1;
    }
  }
  return Finished(ok, pid, workdir);
}

}  // namespace x11check
