// Files: opened, saved, exported and loaded again through the menus, the file dialog and the save questions.
#include "tests/app/x11_check_scenarios.h"
#include "tests/app/x11_check_support.h"

namespace x11check {

namespace {

// The File menu's items the drive clicks.
const char* const kFileItems[] = {"Load1", "Save1", "ExporttoPDF1", "Close1"};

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

}  // namespace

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

namespace {

}  // namespace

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

namespace {

// The window's picture once it holds still and ready says it shows what
// the step waits for; it stays as x11-colour-docx-STEP.png.
template <typename TReady>
QImage ColourDocxStep(const TWindow& window, const std::string& workdir, const std::string& step,
                      TReady ready) {
  return LinksStep(window, workdir, step, ready, "x11-colour-docx-");
}

}  // namespace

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

}  // namespace x11check
