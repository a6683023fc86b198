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
#include "tests/app/x11_check_scenarios.h"
#include "tests/app/x11_check_support.h"

using namespace x11check;

namespace {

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
    {"--drive-replace-every-text", DriveReplaceEveryText},
    {"--drive-paste-cell", DrivePasteCell},
    {"--drive-size-box", DriveSizeBox},
    {"--drive-size-no-page", DriveSizeNoPage},
    {"--drive-new-style", DriveNewStyle},
    {"--drive-undo-image", DriveUndoImage},
    {"--drive-load-undo-page", DriveLoadUndoPage},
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
  InstallXErrorHandler();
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
  if (argc >= 2 && std::strcmp(argv[1], "--everyday-places") == 0) {
    return EverydayHelperMain(argc, argv);
  }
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
