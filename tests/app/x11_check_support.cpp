/*
 * Drives a program on an X display from outside and judges it by what the server shows and what
 * lands on disk. Shell tools such as xdotool and xwd send the input and fetch the pictures, while
 * helper runs of the checker itself, painted offscreen, tell where buttons and menu items lie and
 * which text a saved file holds. A drive empties its work folder, starts the program, finds its
 * window, then alternates input with waits that poll until a condition holds or a limit passes.
 * The work folder carries the state shared between these steps: screen dumps, places, reference
 * pictures and the program's error output. Failures are told on stderr and returned as false, an
 * empty result or a null picture.
 */
#include "tests/app/x11_check_support.h"

namespace x11check {

UnicodeString FromArg(const char* arg) { return Utf8Decode(arg); }

// Each round runs both Qt's queue and the application's own, then sleeps 20 ms so that timers and
// posted work can come due; Settle(10) thus takes at least 200 ms.
void Settle(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    QApplication::processEvents();
    Application().ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Only the corner is mapped and the size is kept, which holds because child widgets are moved but
// not scaled within the window.
QRect InWindow(TZqMiniEd& window, TWinControl& control, const QRect& rect) {
  const QPoint topLeft = control.Widget()->mapTo(window.Widget(), rect.topLeft());
  return QRect(topLeft, rect.size());
}

// True means that the menu item was found and triggered, not that the file was read.
bool LoadThroughMenu(TZqMiniEd& window, const char* file) {
  QAction* load = window.MainMenu1->findChild<QAction*>(QStringLiteral("Load1"));
  if (load == nullptr) return false;
  const UnicodeString path = FromArg(file);
  // The responder has to stand before the trigger, as it answers the file dialog in place of a
  // user. It is taken away right after, so that a later dialog does not get this path again.
  SetFileDialogResponder([path](const TFileDialogRequest&, UnicodeString& name, int& index) {
    name = path;
    index = 1;
    return true;
  });
  load->trigger();
  SetFileDialogResponder(nullptr);
  return true;
}

// Writes one line for each top paragraph of each block: the block's kind as a number, its name,
// then the text with a star wherever bold starts or stops. A paragraph "ab" with only the b in
// bold comes out as "a*b*".
int Texts(const char* file, const char* txt) {
  TZqCustomRtfEdit editor(nullptr);
  editor.HandleNeeded();
  // A new editor makes its document on the first call that needs one.
  editor.CheckHasBody();
  const std::string name = file;
  const size_t dot = name.rfind('.');
  // The dot stays in the format: "x.docx" gives ".docx". A name without a dot is read as RTF.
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
      // Bounded by both the count and the string, since the two lengths come from different calls
      // and text is indexed here.
      for (int32_t c = 0; c < p->CharCount && c < static_cast<int32_t>(text.size()); ++c) {
        bool bold = false;
        const std::unique_ptr<TZqStoredCharAttrInterface> attr = p->GetCharAttrInterface(c);
        const bool isBold = attr && attr->HasStyle(afsBold, bold) && bold;
        if (isBold != inBold) marked += u'*';
        inBold = isBold;
        marked += text[static_cast<size_t>(c)];
      }
      // Closes a bold run that reaches the end of the paragraph, so that the stars come in pairs.
      if (inBold) marked += u'*';
      out << static_cast<int>(block->Kind()) << " " << Utf8Encode(block->Name()) << " "
          << Utf8Encode(marked) << "\n";
    }
  }
  return out ? 0 : 1;
}

// The status is the raw one from pclose, not the exit code: a command that exits with 1 gives 256
// on Linux. It is -1 when the pipe could not be opened. The output is read to its end before
// pclose, or a command with much to say would block on a full pipe.
std::string RunOutput(const std::string& command, int* status) {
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

// Output is shown only on failure. The added redirection binds to the last command of the string,
// so pass a single command if its errors are to be caught. The number printed is the raw status of
// RunOutput.
bool Run(const std::string& command) {
  int status = 0;
  const std::string output = RunOutput(command + " 2>&1", &status);
  if (status != 0) {
    std::fprintf(stderr, "failed (%d): %s\n%s", status, command.c_str(), output.c_str());
  }
  return status == 0;
}

// Makes one shell word of any text. Within single quotes only the quote itself needs care: it
// closes the string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// args[0] must be a path, because execv does not search PATH, and args must not be empty. The
// caller owns the child and has to reap it through WaitExit or Running. A failed fork comes back
// as -1.
pid_t Start(const std::vector<std::string>& args, const std::string& errorFile) {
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
    // Reached only when execv failed. _exit leaves the stdio buffers copied from the parent
    // unflushed; exit would write them a second time.
    _exit(127);
  }
  return pid;
}

// Looks ten times a second. A child ended by a signal gives 128 plus its number, so SIGKILL (9)
// reads as 137 and cannot be taken for a normal 0. -1 means no status was had in time, also when
// the child was already reaped elsewhere.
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

// Offscreen keeps the helper's windows off the display under test, where they would mix with the
// program's. The arguments go to the shell as they are, so callers quote paths themselves.
bool RunHelper(const std::string& self, const std::string& arguments) {
  return Run("QT_QPA_PLATFORM=offscreen " + Quote(self) + " " + arguments);
}

// A file that cannot be opened reads as an empty string; the waiting functions below count on that
// while a file does not exist yet.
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

// Scales one colour channel to 0..255 whatever its width. For mask 0xF800 the shift is 11 and max
// is 31, so a value of 16 gives 16 * 255 / 31 = 131. An empty mask must return first: the search
// for its lowest bit would not end.
int Channel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const uint32_t max = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

// Takes the whole screen when windowId is 0, else the contents of that one window. Any failure
// gives a null picture, which callers test with isNull. The result is Format_RGB32, and pictures
// compared with it need that format too.
QImage ScreenFromServer(const std::string& dumpPath, unsigned long windowId) {
  const std::string which =
      windowId == 0 ? std::string("-root") : "-id " + std::to_string(windowId);
  if (!Run("xwd " + which + " -silent -out " + Quote(dumpPath))) return {};
  const std::string dump = ReadAll(dumpPath);
  // The highest header field read below is number 19, which ends at byte 80, so 100 bytes cover
  // them all.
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
  // The pixels follow the header and a colour table of 12 bytes an entry. The length is checked
  // against this before a row is touched, so a dump cut short is refused and not read past its
  // end.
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
        // With byte order 0 the first byte is the lowest: 33 22 11 00 gives 0x00112233. Otherwise
        // the first byte goes to the top of the pixel.
        pixel |= byteOrder == 0 ? byte << (8 * b) : byte << (8 * (step - 1 - b));
      }
      out[x] = qRgb(Channel(pixel, redMask), Channel(pixel, greenMask), Channel(pixel, blueMask));
    }
  }
  return image;
}

// Only ".*" is special in title, a dot or star alone stands for itself. Without a wildcard the
// names must be equal.
bool TitleMatches(const std::string& name, const std::string& title) {
  // The parts between the wildcards, each found after the one before;
  // the first starts the name, the last ends it.
  std::vector<std::string> parts;
  // A wildcard at either end leaves an empty part there, which matches anything: "Text.*" splits
  // into "Text" and "".
  for (size_t from = 0;;) {
    const size_t star = title.find(".*", from);
    parts.push_back(title.substr(from, star == std::string::npos ? std::string::npos : star - from));
    if (star == std::string::npos) break;
    from = star + 2;
  }
  if (parts.size() == 1) return name == title;
  if (name.compare(0, parts.front().size(), parts.front()) != 0) return false;
  size_t at = parts.front().size();
  for (size_t i = 1; i + 1 < parts.size(); ++i) {
    at = name.find(parts[i], at);
    if (at == std::string::npos) return false;
    at += parts[i].size();
  }
  const std::string& last = parts.back();
  // The size test keeps the last part from overlapping what was matched before: "ab.*bc" does not
  // match "abc", since 2 + 2 is more than 3.
  return name.size() >= at + last.size() && name.compare(name.size() - last.size(), last.size(), last) == 0;
}

std::vector<TShownWindow> ShownTitled(const std::string& title) {
  std::vector<TShownWindow> found;
  for (const TShownWindow& w : ShownWindows()) {
    if (w.Width > 0 && w.Height > 0 && TitleMatches(w.Name, title)) found.push_back(w);
  }
  return found;
}

// The deadline is tested after a look, so even 0 seconds look once. Of several matching windows
// the first listed is taken, and window is left as it was when none is found.
bool FindWindow(const std::string& title, TWindow& window, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    const std::vector<TShownWindow> found = ShownTitled(title);
    if (!found.empty()) {
      window.Id = found.front().Id;
      window.X = found.front().X;
      window.Y = found.front().Y;
      window.Width = found.front().Width;
      window.Height = found.front().Height;
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool ProgramWindow(TWindow& window) {
  if (FindWindow(kWindowTitle, window)) return true;
  std::fprintf(stderr, "no window titled %s was mapped\n", kWindowTitle);
  return false;
}

// Tolerates 64 differing pixels at most, however large the picture. Lines are read as 32-bit
// pixels, so both pictures must be in such a format. Two null pictures count as equal.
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

// qGray weighs the channels, so strong colours can count as dark: pure red has a grey of 87.
bool Dark(QRgb pixel) { return qGray(pixel) < 128; }

// The area is clipped to the picture, so one that lies outside, or a null picture, gives 0.
int DarkPixels(const QImage& image, const QRect& area) {
  int dark = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) dark += Dark(image.pixel(x, y));
  return dark;
}

// A window not painted yet is black all over, so one pixel that is not dark is enough. Gives up
// after 40 looks, 250 ms apart.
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

bool Mapped(const std::string& title) { return !ShownTitled(title).empty(); }

bool Unmapped(const std::string& title, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (!Mapped(title)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Reaps the child when it finds it ended, and with that its exit status is gone. Where the status
// matters, leave it to EndsWith and do not ask here after the key that ends the program.
bool Running(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

bool FindBox(TWindow& box, const std::string& dump, const std::string& path) {
  if (!FindWindow(kBoxTitle, box, 60)) {
    std::fprintf(stderr, "no box titled %s was mapped\n", kBoxTitle);
    return false;
  }
  // Painted: a light face with dark text on it (a window not painted yet
  // is black). The box's own contents: without a window manager the
  // screen's picture need not show a dialog.
  auto showsText = [](const QImage& now) {
    // Text on a light face is more than 50 dark pixels but less than half of the area: a box of
    // 200 x 100 needs 51 to 9999. A black, unpainted box fails the upper bound and a blank one the
    // lower.
    const int dark = DarkPixels(now, now.rect());
    return dark > 50 && dark < now.width() * now.height() / 2;
  };
  QImage picture;
  // The null picture fails the test, so at least one dump is taken. The limit is 120 looks, about
  // 30 seconds and the time of the dumps.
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

// The box has to be painted before keys are sent, and gets the focus by hand as there may be no
// window manager to give it. Success means that no window with the box's title is left, so a
// second box of that title makes it fail.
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

// Takes the exit status itself, so the child must not have been reaped before. A program that
// hangs for a minute is killed, which keeps it from outliving the check. A crash shows as 128 plus
// the signal and so differs from an expected 0.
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

// Four kinds of line are read: "size W H", a kind with name and point, "STEP caret X" and "STEP
// AREA X Y W H". The line "start upper 0 60 500 400" is stored under the key "start upper". Menus,
// items, buttons and points share one map, so their names must differ.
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
  // These three points and a size are required of every file; a helper that stops writing one of
  // them makes all its readers fail.
  return ref.Size.isValid() && ref.Points.count("Bold") == 1 && ref.Points.count("File1") == 1 &&
         ref.Points.count("Text") == 1;
}

TAgreement Compare(const QImage& shown, const QImage& reference, const QRect& area, int caretX) {
  TAgreement result;
  const QRect r = area.intersected(shown.rect()).intersected(reference.rect());
  // An overlap this small proves nothing, so the result stays at its defaults.
  if (r.width() < 100 || r.height() < 50) return result;
  long differing = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    bool darkShown = false, darkReference = false;
    for (int x = r.left(); x <= r.right(); ++x) {
      // Leaves out seven columns around the caret, which blinks and may be on in one picture only.
      // For no caret callers pass -100, which skips columns -103 to -97, outside any picture.
      if (x >= caretX - 3 && x <= caretX + 3) continue;
      const QRgb a = shown.pixel(x, y), b = reference.pixel(x, y);
      const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
      // The largest channel difference counts: 24 levels apart is still the same, 25 is not.
      differing += d > 24;
      darkShown |= Dark(a);
      darkReference |= Dark(b);
    }
    result.InkRows += darkReference;
    // Rows with ink on one side only reveal text that is missing or shifted, which the share of
    // pixels may hide on a mostly white page.
    result.RowsOnlyShown += darkShown && !darkReference;
    result.RowsOnlyReference += darkReference && !darkShown;
  }
  result.Share = static_cast<double>(differing) / (double(r.width()) * r.height());
  return result;
}

// Needs reference-STEP.png in workdir and both areas of the step in ref; at throws when one is
// missing. The last picture is saved even on failure, and AreaChanged reads it later under its
// step name.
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
    // The 20 rows with ink keep two blank panes from passing as equal.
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

// Compares the pictures that ShowsStep saved for two steps, so both must have run. A missing
// picture counts as no change.
bool AreaChanged(const std::string& workdir, const std::string& from, const std::string& to,
                 const QRect& area) {
  const QImage a(QString::fromStdString(workdir + "/x11-" + from + ".png"));
  const QImage b(QString::fromStdString(workdir + "/x11-" + to + ".png"));
  if (a.isNull() || b.isNull()) return false;
  return a.convertToFormat(QImage::Format_RGB32).copy(area) !=
         b.convertToFormat(QImage::Format_RGB32).copy(area);
}

// Turns a point of the window into the screen position xdotool wants: for a window at 100,50 the
// point 10,20 gives "110 70". The origin is the one read when the window was found, so a window
// that moved must be found again.
std::string At(const TWindow& window, const QPoint& p) {
  return std::to_string(window.X + p.x()) + " " + std::to_string(window.Y + p.y());
}

bool Click(const TWindow& window, const QPoint& p) {
  return Run("xdotool mousemove --sync " + At(window, p) + " click 1");
}

bool PointerAway(const TWindow& window) {
  return Run("xdotool mousemove --sync " + At(window, QPoint(window.Width - 5, window.Height - 5)));
}

// The menu counts as open once a strip of 60 x 12 pixels around the item differs from its look
// before the click, stays the same in two pictures running and holds something dark. Clicking
// sooner could hit what lies beneath a menu not yet drawn.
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

// Takes the same steps as ClickFileItem with the menu's name as a parameter; a change to the
// waiting there is needed here as well.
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

// Windows without a name are passed over, as an open menu is such a window and must not be taken
// for a dialog.
bool FindOtherWindow(const TWindow& main, TWindow& other, int seconds) {
  for (int i = 0; i < seconds * 4; ++i) {
    for (const TShownWindow& w : ShownWindows()) {
      if (w.Id == main.Id || w.Name.empty()) continue;
      other.Id = w.Id;
      other.X = w.X;
      other.Y = w.Y;
      other.Width = w.Width;
      other.Height = w.Height;
      std::printf("dialog %lu: %s\n", w.Id, w.Name.c_str());
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

bool Gone(unsigned long id) {
  const std::vector<TShownWindow> shown = ShownWindows();
  return std::none_of(shown.begin(), shown.end(),
                      [id](const TShownWindow& w) { return w.Id == id; });
}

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
  // Three waits of about four seconds, with Return pressed again after each, since the dialog may
  // not have acted on the first one.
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

// before must be read ahead of the action that saves; for a file not there yet it is the empty
// string. Saving the very same bytes is not seen as a change and runs into the limit.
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

bool PdfWrittenWhole(const std::string& path) {
  for (int i = 0; i < 600; ++i) {
    const std::string bytes = ReadAll(path);
    const size_t eof = bytes.rfind("%%EOF");
    // Only line ends may follow the last marker. The search runs from the back because a PDF may
    // hold several markers, one for each update appended to it.
    if (eof != std::string::npos && bytes.find_first_not_of("\r\n", eof + 5) == std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::fprintf(stderr, "%s never got its end\n", path.c_str());
  return false;
}

// Puts a script named xdg-open first in PATH, which notes its arguments in opened.txt and opens
// nothing. Children inherit the environment at their start, so call this before Start and after
// ReadyToDrive, which would delete the script.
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
  // A failed Start leaves -1, and kill with -1 would signal every process the user may reach; 0
  // would signal the checker's own group.
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  WaitExit(pid, 10);
}

void Report(const char* step, bool ok, std::chrono::steady_clock::time_point start) {
  std::printf("%s: %s, %.1f s\n", step, ok ? "ok" : "FAILED",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  std::fflush(stdout);
}

std::vector<std::string> TextsOf(const std::string& self, const std::string& file,
                                 const std::string& txt) {
  if (!RunHelper(self, "--texts " + Quote(file) + " " + Quote(txt))) return {};
  return Lines(txt);
}

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Deletes workdir with all it holds, so stale places or pictures of an earlier run cannot pass for
// new ones. Call it before anything is put there. The tools are looked up first, and a missing one
// leaves the folder untouched.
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

// The program's words come from ostrevo.stderr, so Start must have been given that file in
// workdir. After a success nothing is stopped: the drive has to have ended the program by then.
int Finished(bool ok, pid_t pid, const std::string& workdir) {
  if (!ok) {
    StopIfRunning(pid);
    std::fprintf(stderr, "the program said:\n%s\n", ReadAll(workdir + "/ostrevo.stderr").c_str());
  }
  return ok ? 0 : 1;
}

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

std::string TitleOf(const TWindow& window) {
  std::string title = RunOutput("xdotool getwindowname " + std::to_string(window.Id));
  while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
  return title;
}

// Polls for about half a minute, as the title changes only once a file is loaded. Callers pass the
// file name with a blank after it, so that a longer name starting alike does not match.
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

// Names are read up to the next blank, so a helper must write them without spaces. A name given
// twice keeps its last rectangle, and size stays unchanged when the file has no size line.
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

// The helper gets the flag, width, height, the extra arguments and last the folder, where it must
// write places.txt. Without extras the folder is argv[4], as RandomHelperMain expects.
bool HelperPlaces(const std::string& self, const std::string& flag, const TWindow& window,
                  const std::string& workdir, std::initializer_list<const char*> names,
                  std::map<std::string, QRect>& at, const std::vector<std::string>& extra) {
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
  // The places hold only for a window of the same size: toolbar and panes may lie elsewhere in
  // another, and clicks would miss.
  if (size != QSize(window.Width, window.Height)) {
    std::fprintf(stderr, "the helper's window is %dx%d\n", size.width(), size.height());
    return false;
  }
  return true;
}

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

// A null before accepts any picture, which serves a first step that has nothing to compare with.
QImage ChangedStep(const TWindow& window, const std::string& workdir, const std::string& prefix,
                   const std::string& step, const QImage& before) {
  return LinksStep(
      window, workdir, step, [&](const QImage& now) { return before.isNull() || now != before; },
      prefix);
}

// Compares exactly, without tolerance. A null picture on either side gives false, so a failed dump
// is not taken for a change.
bool DifferIn(const QImage& a, const QImage& b, const QRect& area) {
  return !a.isNull() && !b.isNull() && a.copy(area) != b.copy(area);
}

// The paragraph's own text comes first, then that of its children in order, each with its own
// children. The text is cut to CharCount, and a negative count is taken as 0 because the cast to
// size_t would make it huge.
UnicodeString TextUnder(TParagraph* p) {
  UnicodeString text = p->WideText().substr(0, static_cast<size_t>(std::max(p->CharCount, 0)));
  for (TParagraph* c = p->ChildPar(); c != nullptr; c = c->NextPar()) text += TextUnder(c);
  return text;
}

// The editor needs its handle and a document before the load. The body is asked for again
// afterwards, so a load that leaves none is told as a failure too.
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

// Null means that the Load item was missing; a file that could not be read is not told here. The
// window is shown and sized before loading, and settles after each, so its layout is final when
// places are read from it.
std::unique_ptr<TZqMiniEd> LoadedWindow(int width, int height, const char* file) {
  auto window = std::make_unique<TZqMiniEd>(nullptr);
  window->ShowWindow();
  window->SetBounds(0, 0, width, height);
  Settle(10);
  if (!LoadThroughMenu(*window, file)) return nullptr;
  Settle(10);
  return window;
}

// Keeps the order of ShownWindows, on which AnswerWindows relies when it takes the last as the
// topmost.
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

// Must be called while the program still hangs, before it is killed. The time limit keeps a stuck
// debugger from holding up the check.
void TellStack(pid_t pid) {
  if (!Running(pid) || !Run("command -v gdb >/dev/null")) return;
  std::fprintf(stderr, "the program's threads:\n%s\n",
               RunOutput("timeout 60 gdb -p " + std::to_string(pid) +
                         " -batch -ex 'thread apply all bt' 2>&1")
                   .c_str());
}

bool StartFocusRun(const std::string& self, const std::string& program, const std::string& file,
                   const std::string& workdir, std::initializer_list<const char*> names,
                   TFocusRun& run,
                   const std::string& places) {
  const auto start = std::chrono::steady_clock::now();
  // Stored before anything can fail, so that the caller can hand run.Pid to Finished even when
  // this returns false.
  run.Pid = Start({program, file}, workdir + "/ostrevo.stderr");
  const std::string name = fs::path(file).filename().string();
  const bool ok = ProgramWindow(run.Window) && TitleStartsWith(run.Window, name + " ") &&
                  HelperPlaces(self, places, run.Window, workdir, names, run.At, {file});
  Report("the program's window with the text", ok, start);
  return ok;
}

QImage FocusStep(const TFocusRun& run, const std::string& workdir, const std::string& step,
                 const QImage& before) {
  return ChangedStep(run.Window, workdir, "x11-focus-", step, before);
}

// The keyboard focus must already be in the program's window. A save that leaves the bytes as they
// were counts as none, so something has to be edited first. The lines come from the saved file,
// not from the screen.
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

std::string DataCopy(const std::string& name, const std::string& workdir) {
  const std::string file = workdir + "/" + fs::path(name).filename().string();
  fs::copy_file(fs::path(ZQ_TEST_DATA_DIR) / "app" / name, file,
                fs::copy_options::overwrite_existing);
  // copy_file carries the permissions along, so a copy of read-only test data could not be saved
  // over; add keeps the other bits.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  return file;
}

// keys goes unquoted, so blanks part one key from the next: "ctrl+a Delete" is two strokes. Type
// quotes its text and sends it letter by letter.
bool Keys(const std::string& keys) { return Run("xdotool key --delay 80 " + keys); }

bool Type(const std::string& text) { return Run("xdotool type --delay 60 " + Quote(text)); }

// Other lines may stand between the expected ones, but the order counts: in a, b, c the list a, c
// is found and c, a is not. Lines are compared whole.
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
    // Goes past the match, so a line expected twice must be there twice.
    ++it;
  }
  return true;
}

// Found by its hint, so it depends on the hint's wording; controls that are not speed buttons drop
// out through the cast.
TZqSpeedButton* BoldButton(TZqMiniEd& window) {
  for (TWinControl* control : window.ZqToolbar1->ConfigStringControls()) {
    auto* button = dynamic_cast<TZqSpeedButton*>(control);
    if (button != nullptr && button->Hint == u"Bold") return button;
  }
  return nullptr;
}

// Refuses points measured in a window of another size, as HelperPlaces does, and then checks the
// names this drive needs beyond the three that ReadReference requires.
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

}  // namespace x11check
