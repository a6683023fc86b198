// Editing: keys, tables, colours, styles, footnotes and pictures typed and picked on the page.
#include "tests/app/x11_check_scenarios.h"
#include "tests/app/x11_check_support.h"

namespace x11check {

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

// The window's picture once it holds still and ready says it shows what
// the step waits for; it stays as x11-style-strip-STEP.png.
template <typename TReady>
QImage StripStep(const TWindow& window, const std::string& workdir, const std::string& step,
                 TReady ready) {
  return LinksStep(window, workdir, step, ready, "x11-style-strip-");
}

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace x11check
