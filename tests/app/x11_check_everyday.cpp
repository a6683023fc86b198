// Everyday editing: the small documents of tests/data/app/real-11 opened on
// the command line, edited with the toolbar's boxes and pickers, the
// clipboard, the Insert menu and Ctrl+Z, and saved with Ctrl+S. The places
// of the toolbar's parts, the words and the dialogs' buttons come from the
// window painted offscreen by a helper:
//   --everyday-places WIDTH HEIGHT RTF DIR
#include "controls/ZqOneStyleDlg.h"
#include "controls/ZqPageProp.h"
#include "controls/ZqTBCombo.h"
#include "controls/ZqUtil.h"
#include "tests/app/x11_check_scenarios.h"
#include "tests/app/x11_check_support.h"

#include <QLabel>
#include <QLayout>
#include <QRadioButton>

#include <cctype>

namespace x11check {

namespace {

// The file of the test data's app folder copied into the work folder,
// writable.
std::string DataCopy(const std::string& name, const std::string& workdir) {
  const std::string file = workdir + "/" + fs::path(name).filename().string();
  fs::copy_file(fs::path(ZQ_TEST_DATA_DIR) / "app" / name, file,
                fs::copy_options::overwrite_existing);
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  return file;
}

bool Keys(const std::string& keys) { return Run("xdotool key --delay 80 " + keys); }

bool Type(const std::string& text) { return Run("xdotool type --delay 60 " + Quote(text)); }

// Ctrl+S and the saved bytes, once written whole.
bool SaveByKey(const std::string& file, std::string& saved) {
  const std::string before = ReadAll(file);
  if (!Keys("ctrl+s") || !Changes(file, before)) {
    std::fprintf(stderr, "Ctrl+S saved nothing\n");
    return false;
  }
  saved = ReadAll(file);
  return true;
}

// Ctrl+S, the bytes saved and the texts read back from them.
bool SaveAndRead(const std::string& self, const std::string& file, const std::string& workdir,
                 std::string& saved, std::vector<std::string>& lines) {
  lines.clear();
  if (!SaveByKey(file, saved)) return false;
  lines = TextsOf(self, file, workdir + "/texts.txt");
  return true;
}

// The size in half points of the last \fs before the text in the RTF, or
// -1 when the text is not there.
int SizeBefore(const std::string& rtf, const std::string& text) {
  const size_t at = rtf.find(text);
  if (at == std::string::npos) return -1;
  for (size_t fs = rtf.rfind("\\fs", at); fs != std::string::npos && fs > 0;
       fs = rtf.rfind("\\fs", fs - 1)) {
    if (std::isdigit(static_cast<unsigned char>(rtf[fs + 3]))) return std::atoi(rtf.c_str() + fs + 3);
  }
  return 24;  // the reader's default
}

// The number after the first control word of that name, or -1.
long ControlValue(const std::string& rtf, const std::string& word) {
  const size_t at = rtf.find("\\" + word);
  if (at == std::string::npos) return -1;
  const char* digits = rtf.c_str() + at + 1 + word.size();
  return (std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '-') ? std::atol(digits) : -1;
}

// Picks the cell of the toolbar's table picker that makes a table of
// cols x rows.
bool PickTable(const TFocusRun& run, int cols, int rows) {
  TWindow popup;
  if (!Click(run.Window, run.At.at("CreateTable").center()) ||
      !FindWindow("New Table", popup, 30)) {
    std::fprintf(stderr, "the table picker did not open\n");
    return false;
  }
  const QPoint cell(popup.X + 2 + 2 + (cols - 1) * 22 + 10, popup.Y + 2 + 2 + (rows - 1) * 22 + 10);
  return Run("xdotool mousemove --sync " + std::to_string(cell.x()) + " " +
             std::to_string(cell.y()) + " click 1") &&
         Unmapped("New Table", 10) && PointerAway(run.Window);
}

// Double-clicks "Alpha", clicks on the text of the toolbar's size box and
// types 20 and Return.
bool SizeTyped(const TFocusRun& run, const std::string& workdir) {
  const QPoint alpha = run.At.at("Alpha").center();
  const QRect box = run.At.at("SizeBox");
  const QImage before = FocusStep(run, workdir, "size-start", QImage());
  bool ok = Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id)) &&
            Run("xdotool mousemove --sync " + At(run.Window, alpha) +
                " click --repeat 2 --delay 80 1");
  const QImage selected = ok ? FocusStep(run, workdir, "size-selected", before) : QImage();
  ok = ok && Click(run.Window, QPoint(box.left() + 8, box.center().y())) &&
       AnswersPing(run.Window.Id, 30) && Type("20") && Keys("Return") &&
       AnswersPing(run.Window.Id, 30);
  if (ok) FocusStep(run, workdir, "size-typed", selected);
  return ok;
}

int EverydayPlaces(int width, int height, const char* rtf, const std::string& dir) {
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
  struct TButtonAt {
    const char* name;
    int32_t group, number;
  };
  for (const TButtonAt& b : {TButtonAt{"CreateTable", 2048, 1}, TButtonAt{"PageSetup", 1280, 16}}) {
    if (TZqSpeedButton* button = window.ZqToolbar1->GetIcon(0, b.group, b.number)) {
      write(b.name, InWindow(window, *button, button->Widget()->rect()));
    }
  }
  if (TZqTBCombo* box = window.ZqToolbar1->GetSizeBox()) {
    write("SizeBox", InWindow(window, *box, box->Widget()->rect()));
  }
  if (TZqTBCombo* box = window.ZqToolbar1->GetStyleBox()) {
    write("StyleBox", InWindow(window, *box, box->Widget()->rect()));
  }
  // "Alpha": the first word of the first paragraph.
  TParagraph* first = upper.Memo()->Body()->FirstPar();
  int32_t x = 0, y = 0, w = 0, h = 0, x2 = 0, y2 = 0, w2 = 0, h2 = 0;
  if (first != nullptr && first->WideText().rfind(u"Alpha", 0) == 0 &&
      upper.GetTextScreenRect(first, 0, x, y, w, h, true) &&
      upper.GetTextScreenRect(first, 4, x2, y2, w2, h2, true)) {
    write("Alpha", InWindow(window, upper, QRect(x, y, x2 + w2 - x, h)));
  }
  // The dialogs' parts, in the dialog's window.
  auto inForm = [&](const char* name, TWinControl& form, QWidget* widget) {
    write(name, QRect(widget->mapTo(form.Widget(), QPoint(0, 0)), widget->size()));
  };
  auto page = TZqLocalizeForm::Create<TZqPageProp>(nullptr);
  if (page->Orientation->layout() != nullptr) page->Orientation->layout()->activate();
  for (QRadioButton* radio : page->Orientation->findChildren<QRadioButton*>()) {
    if (radio->text().remove(QLatin1Char('&')) == QStringLiteral("Landscape")) {
      inForm("Landscape", *page, radio);
    }
  }
  inForm("PageOK", *page, page->btnOK);
  auto style = TZqLocalizeForm::Create<TZqOneStyleDefinition>(nullptr);
  inForm("StyleName", *style, style->labName);
  inForm("StyleCancel", *style, style->btnCancel);
  return out ? 0 : 1;
}

}  // namespace

int EverydayHelperMain(int argc, char** argv) {
  static int qtArgc = 1;
  static QApplication* application = new QApplication(qtArgc, argv);
  (void)application;
  RegisterLinkedUnits();
  StartUnits();
  Application().SetTitle(u"Ostrevo");
  int result = 2;
  if (argc == 6) result = EverydayPlaces(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5]);
  FinishUnits();
  return result;
}

// ------------------------------------------------- lines pasted into a cell
//   app_x11_check --drive-paste-cell OSTREVO WORKDIR
// small.rtf: Ctrl+End, Return, a 2 x 2 table from the toolbar's picker,
// "left", Tab, "right", Shift+Tab, End; three lines of plain text on the
// clipboard (xclip), Ctrl+V, Ctrl+S: the three lines are in the first cell,
// "right" still in the second.
int DrivePasteCell(const std::string& self, const std::string& program,
                   const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd", "xclip"}, workdir)) return 1;
  const std::string file = DataCopy("real-11/small.rtf", workdir);
  TFocusRun run;
  bool ok = StartFocusRun(self, program, file, workdir, {"Upper", "CreateTable"}, run,
                          "--everyday-places");
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    const QImage before = FocusStep(run, workdir, "cell-start", QImage());
    ok = Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id)) &&
         Click(run.Window, run.At.at("Upper").center()) && PointerAway(run.Window) &&
         Keys("ctrl+End Return") && PickTable(run, 2, 2) && Type("left") && Keys("Tab") &&
         Type("right") && Keys("shift+Tab End");
    const QImage typed = ok ? FocusStep(run, workdir, "cell-typed", before) : QImage();
    std::ofstream(workdir + "/lines.txt") << "Line one\nLine two\nLine three";
    ok = ok &&
         Run("xclip -selection clipboard -i " + Quote(workdir + "/lines.txt") +
             " >/dev/null 2>&1") &&
         Keys("ctrl+v");
    if (ok) FocusStep(run, workdir, "cell-pasted", typed);
    Report("a 2 x 2 table typed into and three lines pasted into its first cell", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    std::string saved;
    ok = SaveByKey(file, saved) &&
         RunHelper(self, "--table-cells " + Quote(file) + " " + Quote(workdir + "/cells.txt"));
    const std::vector<std::string> cells = ok ? Lines(workdir + "/cells.txt") : std::vector<std::string>{};
    const bool first = Contains(cells, "cell 0 0 leftLine oneLine twoLine three");
    const bool second = std::find(cells.begin(), cells.end(), "cell 0 1 right") != cells.end();
    // In the RTF: each line in a paragraph of the table (\intbl after the
    // paragraph's start) and before the first cell's end.
    const size_t table = saved.find("\\intbl");
    size_t cell = table == std::string::npos ? table : saved.find("\\cell", table);
    while (cell != std::string::npos && std::isalpha(static_cast<unsigned char>(saved[cell + 5]))) {
      cell = saved.find("\\cell", cell + 5);  // \cellx and the like
    }
    bool inCell = table != std::string::npos && cell != std::string::npos;
    for (const char* line : {"Line one", "Line two", "Line three"}) {
      const size_t at = saved.find(line);
      inCell = inCell && at != std::string::npos && at > table && at < cell;
    }
    // No paragraph of the cell leaves the table: each \pard in it is
    // followed by \intbl among its control words.
    for (size_t pard = saved.find("\\pard", table); inCell && pard < cell;
         pard = saved.find("\\pard", pard + 5)) {
      const size_t words = saved.find(' ', pard);
      inCell = saved.substr(pard, words - pard).find("\\intbl") != std::string::npos;
    }
    if (ok && !(first && second && inCell)) {
      std::fprintf(stderr, "the three lines are not in the first cell (cell 0 0 %s, cell 0 1 %s, "
                           "RTF %s); the table read back:\n",
                   first ? "ok" : "wrong", second ? "ok" : "wrong", inCell ? "ok" : "wrong");
      for (const std::string& l : cells) std::fprintf(stderr, "  %s\n", l.c_str());
      ok = false;
    }
    Report("the three lines saved in the first cell, \"right\" in the second", ok, start);
  }
  if (ok) StopIfRunning(run.Pid);
  return Finished(ok, run.Pid, workdir);
}

// ------------------------------------------------------ a size typed in
//   app_x11_check --drive-size-box OSTREVO WORKDIR
// small.rtf: a double-click on "Alpha", a click on the text of the
// toolbar's size box, 20 and Return, Ctrl+S: "Alpha" is saved at 20 pt and
// the text is otherwise as it was.
int DriveSizeBox(const std::string& self, const std::string& program,
                 const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd"}, workdir)) return 1;
  const std::string file = DataCopy("real-11/small.rtf", workdir);
  TFocusRun run;
  bool ok = StartFocusRun(self, program, file, workdir, {"Alpha", "SizeBox"}, run,
                          "--everyday-places");
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = SizeTyped(run, workdir);
    Report("\"Alpha\" double-clicked, 20 typed into the size box and Return", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    std::string saved;
    std::vector<std::string> lines;
    ok = SaveAndRead(self, file, workdir, saved, lines);
    const int size = SizeBefore(saved, "Alpha");
    if (ok && size != 40) {
      if (size < 0) std::fprintf(stderr, "\"Alpha\" is not in the saved file\n");
      else std::fprintf(stderr, "\"Alpha\" is saved at \\fs%d, not \\fs40\n", size);
      for (const std::string& l : lines) std::fprintf(stderr, "  %s\n", l.c_str());
      ok = false;
    }
    if (ok && (!InOrder(lines, {"0  Alpha beta gamma.", "0  Second line here."}, file) ||
               Contains(lines, "20"))) {
      std::fprintf(stderr, "the text changed besides the size\n");
      ok = false;
    }
    Report("\"Alpha\" saved at 20 pt, the text as it was", ok, start);
  }
  if (ok) StopIfRunning(run.Pid);
  return Finished(ok, run.Pid, workdir);
}

// -------------------------------------------- the style box's new style
//   app_x11_check --drive-new-style OSTREVO WORKDIR
// The size box's steps, then the style box's last item <New Style...>, a
// click inside the Modify Style dialog: the style list does not open over
// the dialog (and, should it, its <Edit Style...> does not end the
// program); the dialog closed, the program still answers: a word typed is
// saved and Ctrl+Q ends it with status 0.
int DriveNewStyle(const std::string& self, const std::string& program,
                  const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd"}, workdir)) return 1;
  const std::string file = DataCopy("real-11/small.rtf", workdir);
  TFocusRun run;
  bool ok = StartFocusRun(self, program, file, workdir,
                          {"Alpha", "SizeBox", "StyleBox", "StyleName", "StyleCancel", "Upper"},
                          run, "--everyday-places");
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = SizeTyped(run, workdir);
    Report("the size box's steps", ok, start);
  }
  TWindow dialog;
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    const QRect box = run.At.at("StyleBox");
    TWindow list;
    // The list open, its last item clicked.
    ok = Click(run.Window, QPoint(box.right() - 6, box.center().y())) &&
         FindOtherWindow(run.Window, list, 30) && Painted(list, workdir);
    if (ok) {
      ScreenFromServer(workdir + "/screen.xwd")
          .save(QString::fromStdString(workdir + "/x11-style-list.png"));
      ok = Run("xdotool mousemove --sync " + std::to_string(list.X + 20) + " " +
               std::to_string(list.Y + list.Height - 8) + " click 1") &&
           FindWindow("Modify Style.*", dialog, 60) && Painted(dialog, workdir);
    }
    if (ok) ScreenFromServer(workdir + "/screen.xwd").save(QString::fromStdString(workdir + "/x11-style-dialog.png"));
    Report("<New Style...> from the style box opens the Modify Style dialog", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    // One click inside the dialog, handled (the program answered since).
    ok = Click(dialog, run.At.at("StyleName").center()) && AnswersPing(run.Window.Id, 30) &&
         AnswersPing(dialog.Id, 30);
    const QImage clicked = ScreenFromServer(workdir + "/screen.xwd");
    clicked.save(QString::fromStdString(workdir + "/x11-style-clicked.png"));
    std::vector<std::string> over;
    for (const TShownWindow& w : OtherWindows(run.Window)) {
      if (w.Id != dialog.Id) over.push_back(w.Name);
    }
    if (ok && !over.empty()) {
      std::fprintf(stderr, "a click inside the dialog opened \"%s\" over it\n",
                   over.front().c_str());
      // Its <Edit Style...> must not end the program.
      Keys("End Return");
      AnswersPing(run.Window.Id, 10);
      if (!Running(run.Pid)) std::fprintf(stderr, "<Edit Style...> ended the program\n");
      ok = false;
    }
    Report("a click inside the dialog opens no list over it", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    const std::string title = TitleOf(dialog);
    ok = Click(dialog, run.At.at("StyleCancel").center()) && Unmapped(title, 30) &&
         PointerAway(run.Window) && Running(run.Pid);
    Report("the dialog closed", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    std::string saved;
    // The program has handled the dialog's closing before the click, and
    // the click before the keys.
    ok = AnswersPing(run.Window.Id, 30) &&
         Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id)) &&
         Click(run.Window, run.At.at("Upper").center()) && AnswersPing(run.Window.Id, 30) &&
         Keys("ctrl+End") && Type(" Okapi") && AnswersPing(run.Window.Id, 30) &&
         SaveByKey(file, saved);
    if (ok && saved.find("Okapi") == std::string::npos) {
      std::fprintf(stderr, "the word typed is not in the saved file\n");
      ok = false;
    }
    ok = ok && Keys("ctrl+q") && EndsWith(run.Pid, 0, "Ctrl+Q");
    Report("a word typed and saved, and Ctrl+Q ends the program with status 0", ok, start);
    if (ok) run.Pid = -1;
  }
  return Finished(ok, run.Pid, workdir);
}

// ------------------------------------------- Insert > Image and Ctrl+Z
//   app_x11_check --drive-undo-image OSTREVO WORKDIR
// small.rtf: Ctrl+End, "X"; Ctrl+Home, End; Insert > Image with pic.png
// through the file dialog; Ctrl+Z; Ctrl+S: the "X" is saved and no picture.
int DriveUndoImage(const std::string& self, const std::string& program,
                   const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd"}, workdir)) return 1;
  const std::string file = DataCopy("real-11/small.rtf", workdir);
  const std::string picture = DataCopy("real-11/pic.png", workdir);
  TFocusRun run;
  bool ok = StartFocusRun(self, program, file, workdir, {"Upper"}, run, "--everyday-places");
  TReference ref;
  ok = ok && ReadFilePoints(self, run.Window, workdir, {"Insert1", "InsImage"}, ref);
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    const QImage before = FocusStep(run, workdir, "image-start", QImage());
    ok = Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id)) &&
         Click(run.Window, run.At.at("Upper").center()) && PointerAway(run.Window) &&
         Keys("ctrl+End") && Type("X") && Keys("ctrl+Home End") &&
         ClickMenuItem(run.Window, ref, "Insert1", "InsImage", workdir) &&
         AnswerFileDialog(run.Window, picture, "Insert > Image");
    const QImage inserted = ok ? FocusStep(run, workdir, "image-inserted", before) : QImage();
    ok = ok && Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id)) &&
         Keys("ctrl+z");
    if (ok) FocusStep(run, workdir, "image-undone", inserted);
    Report("\"X\" typed, a picture inserted and Ctrl+Z", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    std::string saved;
    std::vector<std::string> lines;
    ok = SaveAndRead(self, file, workdir, saved, lines);
    if (ok && saved.find("\\pict") != std::string::npos) {
      std::fprintf(stderr, "the picture is saved after Ctrl+Z\n");
      ok = false;
    }
    if (ok && !Contains(lines, "Second line here.X")) {
      std::fprintf(stderr, "the \"X\" typed is not saved\n");
      for (const std::string& l : lines) std::fprintf(stderr, "  %s\n", l.c_str());
      ok = false;
    }
    Report("the \"X\" saved and no picture", ok, start);
  }
  if (ok) StopIfRunning(run.Pid);
  return Finished(ok, run.Pid, workdir);
}

// --------------------------------- a page set up, a file loaded, Ctrl+Z
//   app_x11_check --drive-load-undo-page OSTREVO WORKDIR
// heading-replace.rtf: toolbar Page Setup, Landscape, OK; Ctrl+O, No, a
// copy of real-11/wide-margins.rtf (A4, 2 in margins); Ctrl+Z; Ctrl+S: the
// loaded file keeps its own page and margins.
int DriveLoadUndoPage(const std::string& self, const std::string& program,
                      const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd"}, workdir)) return 1;
  const std::string file = DataCopy("heading-replace.rtf", workdir);
  const std::string wide = DataCopy("real-11/wide-margins.rtf", workdir);
  const long width = ControlValue(ReadAll(wide), "paperw");
  const long margin = ControlValue(ReadAll(wide), "margl");
  TFocusRun run;
  bool ok = StartFocusRun(self, program, file, workdir, {"PageSetup", "Landscape", "PageOK"}, run,
                          "--everyday-places");
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    TWindow dialog;
    ok = Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id)) &&
         Click(run.Window, run.At.at("PageSetup").center()) &&
         FindOtherWindow(run.Window, dialog, 60);
    const std::string title = ok ? TitleOf(dialog) : std::string();
    ok = ok && FindWindow(title, dialog, 10) && Painted(dialog, workdir);
    if (!ok) std::printf("no dialog painted\n");
    // Landscape by its key, OK as the dialog's default button.
    ok = ok && Run("xdotool windowfocus --sync " + std::to_string(dialog.Id)) && Keys("alt+a") &&
         Keys("Return") && Unmapped(title, 30);
    if (!ok) std::printf("the dialog did not close after Landscape and OK\n");
    ok = ok && PointerAway(run.Window) && TitleStartsWith(run.Window, "*");
    Report("Page Setup: Landscape and OK", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    const std::string dump = workdir + "/screen.xwd";
    ok = Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id)) && Keys("ctrl+o") &&
         AnswerBox("alt+n", dump, workdir + "/x11-load-ask.png") &&
         AnswerFileDialog(run.Window, wide, "Ctrl+O") &&
         TitleStartsWith(run.Window, "wide-margins.rtf");
    Report("Ctrl+O, No and the wide-margins file loaded", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    std::string saved;
    ok = Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id)) && Keys("ctrl+z") &&
         AnswersPing(run.Window.Id, 30);
    if (ok && ReadAll(wide).size() > 0) {
      // Ctrl+S writes the file shown, whether or not Ctrl+Z changed it.
      const std::string before = ReadAll(wide);
      ok = Keys("ctrl+s");
      Changes(wide, before);
      saved = ReadAll(wide);
    }
    const long savedWidth = ControlValue(saved, "paperw");
    const long savedMargin = ControlValue(saved, "margl");
    if (ok && (std::abs(savedWidth - width) > 20 || savedMargin != margin)) {
      std::fprintf(stderr,
                   "the loaded file is saved with \\paperw%ld \\margl%ld, not its own \\paperw%ld "
                   "\\margl%ld\n",
                   savedWidth, savedMargin, width, margin);
      ok = false;
    }
    Report("Ctrl+Z and Ctrl+S: the loaded file keeps its page and margins", ok, start);
  }
  if (ok) StopIfRunning(run.Pid);
  return Finished(ok, run.Pid, workdir);
}

// ------------------------------------------ a size that fits on no page
//   app_x11_check --drive-size-no-page OSTREVO WORKDIR
// real-11/fn.rtf (a page 2.1 in high): a click on the text of the size
// box, 400 and Return: one box says the size fits on no page (answered
// with Return); "Zulu" typed brings no box, and Ctrl+S saves it at the
// start of the text.
int DriveSizeNoPage(const std::string& self, const std::string& program,
                    const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd"}, workdir)) return 1;
  const std::string file = DataCopy("real-11/fn.rtf", workdir);
  const std::string dump = workdir + "/screen.xwd";
  TFocusRun run;
  bool ok = StartFocusRun(self, program, file, workdir, {"SizeBox", "Upper"}, run,
                          "--everyday-places");
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    const QRect box = run.At.at("SizeBox");
    ok = Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id)) &&
         Keys("ctrl+Home") && Click(run.Window, QPoint(box.left() + 8, box.center().y())) &&
         AnswersPing(run.Window.Id, 30) && Type("400") && Keys("Return") &&
         AnswerBox("Return", dump, workdir + "/x11-size-no-page-box.png");
    Report("400 typed into the size box: one box says it fits on no page", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id)) && Type("Zulu") &&
         AnswersPing(run.Window.Id, 30);
    if (ok && Mapped(kBoxTitle)) {
      std::fprintf(stderr, "a box came up while \"Zulu\" was typed\n");
      ScreenFromServer(dump).save(QString::fromStdString(workdir + "/x11-size-no-page-typed.png"));
      ok = false;
    }
    if (ok) FocusStep(run, workdir, "size-no-page-typed", QImage());
    Report("\"Zulu\" typed without a box", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    std::string saved;
    std::vector<std::string> lines;
    ok = SaveAndRead(self, file, workdir, saved, lines);
    if (ok && !Contains(lines, "0  ZuluJuliet text with a note")) {
      std::fprintf(stderr, "\"Zulu\" is not saved at the start of the text:\n");
      for (const std::string& l : lines) std::fprintf(stderr, "  %s\n", l.c_str());
      ok = false;
    }
    const int size = SizeBefore(saved, "Zulu");
    if (ok && size != 22) {
      std::fprintf(stderr, "\"Zulu\" is saved at \\fs%d, not at the text's \\fs22\n", size);
      ok = false;
    }
    Report("\"Zulu\" saved at the start of the text in its size", ok, start);
  }
  if (ok) StopIfRunning(run.Pid);
  return Finished(ok, run.Pid, workdir);
}

}  // namespace x11check
