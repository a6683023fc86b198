// The caret and the keyboard stay where the user put them: a save while a
// note or the header is edited, a click on the words of a note at the
// page's foot, and a toolbar box clicked right after the text. The places
// of the words and of the toolbar's parts come from the window painted
// offscreen by a helper:
//   --caret-places WIDTH HEIGHT RTF WORD... DIR
// writes "Upper", "FontBox", "CreateTable" and, for each WORD, its first
// place in any text of the document (body, header, footer, note).
#include "controls/ZqTBCombo.h"
#include "tests/app/x11_check_scenarios.h"
#include "tests/app/x11_check_support.h"

namespace x11check {

namespace {

// The lines of a kind of text ("0" body, "1" header, "2" footer, "3"
// note) as the texts helper writes them: "KIND NAME TEXT".
std::vector<std::string> OfKind(const std::vector<std::string>& lines, char kind) {
  std::vector<std::string> texts;
  for (const std::string& l : lines) {
    if (l.size() > 2 && l[0] == kind && l[1] == ' ') texts.push_back(l.substr(l.find(' ', 2) + 1));
  }
  return texts;
}

bool AnyHolds(const std::vector<std::string>& texts, const std::string& part) {
  return Contains(texts, part);
}

void Tell(const char* what, const std::vector<std::string>& lines) {
  std::fprintf(stderr, "%s; the file holds:\n", what);
  for (const std::string& l : lines) std::fprintf(stderr, "  %s\n", l.c_str());
}

// The program started on the file and the places of the words in its
// window; a run on the same file in a window of the same size keeps the
// places it was given.
bool StartOn(const std::string& self, const std::string& program, const std::string& file,
             const std::string& workdir, std::initializer_list<const char*> words, TFocusRun& run) {
  std::vector<std::string> extra{file};
  for (const char* w : words) extra.emplace_back(w);
  const auto start = std::chrono::steady_clock::now();
  const TWindow before = run.Window;
  run.Pid = Start({program, file}, workdir + "/ostrevo.stderr");
  const std::string name = fs::path(file).filename().string();
  bool ok = ProgramWindow(run.Window) && TitleStartsWith(run.Window, name + " ");
  const bool known = !run.At.empty() && before.Width == run.Window.Width &&
                     before.Height == run.Window.Height;
  ok = ok && (known || HelperPlaces(self, "--caret-places", run.Window, workdir, {"Upper"},
                                    run.At, extra));
  for (const char* w : words) {
    std::string name = w;
    std::replace(name.begin(), name.end(), ' ', '_');
    if (ok && run.At.count(name) == 0) {
      std::fprintf(stderr, "the helper did not find \"%s\"\n", w);
      ok = false;
    }
  }
  ok = ok && Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id));
  Report("the program's window with the text", ok, start);
  return ok;
}

int CaretPlaces(int width, int height, const char* rtf, const std::vector<std::string>& words,
                const std::string& dir) {
  const std::unique_ptr<TZqMiniEd> loaded = LoadedWindow(width, height, rtf);
  if (loaded == nullptr) return 1;
  TZqMiniEd& window = *loaded;
  std::ofstream out(dir + "/places.txt");
  out << "size " << window.Widget()->width() << " " << window.Widget()->height() << "\n";
  auto write = [&out](const std::string& name, const QRect& r) {
    out << "rect " << name << " " << r.x() << " " << r.y() << " " << r.width() << " "
        << r.height() << "\n";
  };
  TZqRichText& upper = *window.ZqRichText1;
  write("Upper", InWindow(window, upper, QRect(0, 0, upper.ClientWidth(), upper.ClientHeight())));
  if (TZqSpeedButton* button = window.ZqToolbar1->GetIcon(0, 2048, 1)) {
    write("CreateTable", InWindow(window, *button, button->Widget()->rect()));
  }
  if (TZqTBCombo* box = window.ZqToolbar1->GetFontBox()) {
    write("FontBox", InWindow(window, *box, box->Widget()->rect()));
  }
  TZqRTFDataCollectionBase* doc = upper.RTFData();
  for (const std::string& word : words) {
    const UnicodeString wanted = Utf8Decode(word);
    bool found = false;
    for (int32_t i = 0; i < doc->Count() && !found; ++i) {
      for (TParagraph* p = doc->GetItem(i)->FirstPar(); p != nullptr && !found; p = p->Next()) {
        const size_t at = p->WideText().substr(0, static_cast<size_t>(std::max(p->CharCount, 0)))
                              .find(wanted);
        if (at == UnicodeString::npos) continue;
        const auto from = static_cast<int32_t>(at);
        const auto to = static_cast<int32_t>(at + wanted.size() - 1);
        int32_t x = 0, y = 0, w = 0, h = 0, x2 = 0, y2 = 0, w2 = 0, h2 = 0;
        if (upper.GetTextScreenRect(p, from, x, y, w, h, true) &&
            upper.GetTextScreenRect(p, to, x2, y2, w2, h2, true)) {
          // Named with its blanks as underscores (a place's name is one word).
          std::string name = word;
          std::replace(name.begin(), name.end(), ' ', '_');
          write(name, InWindow(window, upper, QRect(x, y, std::max(x2 + w2 - x, 1), h)));
          found = true;
        }
      }
    }
  }
  return out ? 0 : 1;
}

// ------------------------------------------------- a save in a note
// fn.rtf: Ctrl+Home, End, Insert > Footnote, "note", Ctrl+S, "zz", Ctrl+S:
// the new note holds "notezz", the body starts with "Juliet". hf.rtf:
// Insert > Headertext, Ctrl+End, "AA", Ctrl+S, "zz", Ctrl+S: the header
// ends in "AAzz", the body starts with "Hotel".
bool SaveWhileEditing(const std::string& self, const std::string& program,
                      const std::string& workdir, const std::string& name, const char* item,
                      const char* keysBefore, const char* first, char kind,
                      const std::string& typed, const std::string& body) {
  const std::string file = DataCopy("real-11/" + name, workdir);
  TFocusRun run;
  bool ok = StartOn(self, program, file, workdir, {}, run);
  TReference ref;
  ok = ok && ReadFilePoints(self, run.Window, workdir, {"Insert1", item}, ref);
  std::vector<std::string> lines;
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    const QImage before = FocusStep(run, workdir, name + "-start", QImage());
    ok = Click(run.Window, run.At.at("Upper").center()) && PointerAway(run.Window) &&
         (std::string(keysBefore).empty() || Keys(keysBefore)) &&
         ClickMenuItem(run.Window, ref, "Insert1", item, workdir) &&
         Run("xdotool windowfocus --sync " + std::to_string(run.Window.Id)) &&
         (std::string(first).empty() || Keys(first)) && Type(typed.substr(0, typed.size() - 2)) &&
         SavedByKey(self, file, workdir, lines) && Type("zz") &&
         AnswersPing(run.Window.Id, 30);
    if (ok) FocusStep(run, workdir, name + "-typed", before);
    ok = ok && SavedByKey(self, file, workdir, lines);
    const std::vector<std::string> edited = OfKind(lines, kind);
    const std::vector<std::string> bodies = OfKind(lines, '0');
    if (ok && !AnyHolds(edited, typed)) {
      Tell(("\"" + typed + "\" is not in the text being edited").c_str(), lines);
      ok = false;
    }
    if (ok && (bodies.empty() || bodies.front().rfind(body, 0) != 0)) {
      Tell(("the body does not start with \"" + body + "\"").c_str(), lines);
      ok = false;
    }
    Report((name + ": typed, saved, typed on and saved again").c_str(), ok, start);
  }
  if (ok) StopIfRunning(run.Pid);
  Finished(ok, run.Pid, workdir);
  return ok;
}

}  // namespace

int CaretHelperMain(int argc, char** argv) {
  static int qtArgc = 1;
  static QApplication* application = new QApplication(qtArgc, argv);
  (void)application;
  RegisterLinkedUnits();
  StartUnits();
  Application().SetTitle(u"Ostrevo");
  int result = 2;
  if (argc >= 6) {
    std::vector<std::string> words(argv + 5, argv + argc - 1);
    result = CaretPlaces(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], words, argv[argc - 1]);
  }
  FinishUnits();
  return result;
}

//   app_x11_check --drive-save-in-note OSTREVO WORKDIR
int DriveSaveInNote(const std::string& self, const std::string& program,
                    const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd"}, workdir)) return 1;
  return SaveWhileEditing(self, program, workdir, "fn.rtf", "InsFootnote", "ctrl+Home End", "",
                          '3', "notezz", "Juliet") &&
                 SaveWhileEditing(self, program, workdir, "hf.rtf", "InsHeadertext", "",
                                  "ctrl+End", '1', "AAzz", "Hotel")
             ? 0
             : 1;
}

// ---------------------------------------- a click on a note's words
//   app_x11_check --drive-note-click OSTREVO WORKDIR
// fn.rtf: a click on "Kilo" of "Kilo note text." at the page's foot, End,
// " fixed", Ctrl+S: the note reads "Kilo note text. fixed" and the body is
// as it was; then a double click on "note" of the note and "NOTE" typed
// over it: the note reads "Kilo NOTE text. fixed".
int DriveNoteClick(const std::string& self, const std::string& program,
                   const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd"}, workdir)) return 1;
  const std::string file = DataCopy("real-11/fn.rtf", workdir);
  TFocusRun run;
  bool ok = StartOn(self, program, file, workdir, {"Kilo", "Kilo note"}, run);
  std::vector<std::string> lines;
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    const QRect kilo = run.At.at("Kilo");
    const QImage before = FocusStep(run, workdir, "note-start", QImage());
    ok = Click(run.Window, QPoint(kilo.left() + 3, kilo.center().y())) &&
         PointerAway(run.Window) && Keys("End") && Type(" fixed") &&
         AnswersPing(run.Window.Id, 30);
    if (ok) FocusStep(run, workdir, "note-typed", before);
    ok = ok && SavedByKey(self, file, workdir, lines);
    if (ok && !Contains(OfKind(lines, '3'), "Kilo note text. fixed")) {
      Tell("\" fixed\" is not at the end of the note", lines);
      ok = false;
    }
    if (ok && (Contains(OfKind(lines, '0'), "fixed") ||
               !Contains(OfKind(lines, '0'), "Juliet text with a note"))) {
      Tell("the body changed", lines);
      ok = false;
    }
    Report("a click on the note's words, End and \" fixed\"", ok, start);
  }
  if (ok) {
    const auto start = std::chrono::steady_clock::now();
    // "note": the second word; the place of "Kilo note" ends with it.
    const QRect words = run.At.at("Kilo_note");
    const QRect kilo = run.At.at("Kilo");
    const QPoint note((kilo.right() + words.right()) / 2 + 3, words.center().y());
    ok = Run("xdotool mousemove --sync " + At(run.Window, note) +
             " click --repeat 2 --delay 80 1") &&
         PointerAway(run.Window) && AnswersPing(run.Window.Id, 30) && Type("NOTE") &&
         SavedByKey(self, file, workdir, lines);
    if (ok && !Contains(OfKind(lines, '3'), "Kilo NOTE text. fixed")) {
      Tell("the double click did not select the note's word under the pointer", lines);
      ok = false;
    }
    Report("a double click on a word of the note and a word typed over it", ok, start);
  }
  if (ok) StopIfRunning(run.Pid);
  return Finished(ok, run.Pid, workdir);
}

// ------------------------------- a box clicked right after the text
//   app_x11_check --drive-font-box-state OSTREVO WORKDIR
// fontbox-state.rtf with pic.png beside it, ten times over: a double click
// on "MK1205N0350", the word dragged down and left in one move, the
// toolbar's table button and Return in "New Table", a click in the text
// below, at once a click on the font box's text, Ctrl+A, "NoSuchFont" and
// Return, Ctrl+S: the text is all there, none of it replaced by the
// value.
int DriveFontBoxState(const std::string& self, const std::string& program,
                      const std::string& workdir) {
  if (!ReadyToDrive({"xdotool", "xwd"}, workdir)) return 1;
  DataCopy("real-11/pic.png", workdir);
  bool ok = true;
  TFocusRun run;
  for (int round = 1; round <= 10 && ok; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const std::string file = DataCopy("real-12/fontbox-state.rtf", workdir);
    ok = StartOn(self, program, file, workdir, {"MK1205N0350", "MK1205N0450"}, run);
    const QRect word = ok ? run.At.at("MK1205N0350") : QRect();
    const QPoint on(word.left() + 5, word.center().y());
    const QRect box = ok ? run.At.at("FontBox") : QRect();
    const QRect upper = ok ? run.At.at("Upper") : QRect();
    if (ok) {
      const QImage before = FocusStep(run, workdir, "box-start", QImage());
      ok = Run("xdotool mousemove --sync " + At(run.Window, on) +
               " click --repeat 2 --delay 80 1") &&
           !FocusStep(run, workdir, "box-selected", before).isNull() &&
           Run("xdotool mousemove --sync " + At(run.Window, on) + " mousedown 1 mousemove " +
               At(run.Window, on + QPoint(-140, 87)) + " mouseup 1") &&
           PointerAway(run.Window) && AnswersPing(run.Window.Id, 30);
      if (ok && round == 1) FocusStep(run, workdir, "box-dragged", QImage());
      if (!ok) std::fprintf(stderr, "the word was not dragged\n");
    }
    TWindow picker;
    ok = ok && Click(run.Window, run.At.at("CreateTable").center()) &&
         FindWindow("New Table", picker, 30) && Painted(picker, workdir) &&
         Keys("Return") && Unmapped("New Table", 10) && AnswersPing(run.Window.Id, 30);
    if (ok && round == 1) FocusStep(run, workdir, "box-table", QImage());
    if (!ok) std::fprintf(stderr, "no table from the toolbar's table button and Return\n");
    // The text below, then at once the box: no wait between the clicks.
    ok = ok && Run("xdotool mousemove --sync " +
                   At(run.Window, QPoint(upper.center().x(), upper.bottom() - 40)) +
                   " click 1 mousemove --sync " +
                   At(run.Window, QPoint(box.left() + 8, box.center().y())) + " click 1") &&
         Keys("ctrl+a") && Type("NoSuchFont") && Keys("Return") &&
         AnswersPing(run.Window.Id, 30);
    std::vector<std::string> lines;
    ok = ok && SavedByKey(self, file, workdir, lines);
    const std::vector<std::string> bodies = OfKind(lines, '0');
    if (ok && (!Contains(bodies, "MK1205N0350") || !Contains(bodies, "MK1205N0450") ||
               Contains(lines, "NoSuchFont"))) {
      Tell("the keys of the font box reached the text", lines);
      ok = false;
    }
    Report(("round " + std::to_string(round) + ": the font box took the keys").c_str(), ok,
           start);
    if (ok) StopIfRunning(run.Pid);
  }
  return Finished(ok, run.Pid, workdir);
}

}  // namespace x11check
