// The scenarios of the X11 checks and their helper modes, by group (each
// group in its file x11_check_GROUP.cpp); the entry point runs one by its
// name.
#pragma once

#include <cstdint>
#include <string>

namespace x11check {

// TSplitMix computes its sequence by plain 64-bit arithmetic, so one seed draws the same actions
// on any machine as long as the window's size and places stay the same. The answers to opened
// windows derive from the seed too. A new value therefore makes a wholly different run, and
// reordering the entries of the button, item or key tables does the same for an old seed.
constexpr uint64_t kRandomSeed = 20261217;
// Actions are drawn one step at a time from a single sequence, so a run of 20 steps repeats the
// first 20 actions of a run of 150 with the same seed. That allows a failing run to be cut short.
constexpr int kRandomSteps = 150;

int Reference(int width, int height, const char* rtf, const char* docx, const char* word,
              const std::string& dir);

int Drive(const std::string& self, const std::string& program, const std::string& rtfSample,
          const std::string& docxSample, const std::string& workdir);

int FilePoints(int width, int height, const std::string& path);

int DriveNewSave(const std::string& self, const std::string& program,
                 const std::string& rtfSample, const std::string& workdir);

int DriveDesktop(const std::string& self, const std::string& program,
                 const std::string& docxSample, const std::string& workdir);

int RedTexts(const char* file, const char* txt);

int DriveColourDocx(const std::string& self, const std::string& program,
                    const std::string& workdir);

int DriveLoadAsk(const std::string& self, const std::string& program, const std::string& workdir);

int DriveLoadRefused(const std::string& self, const std::string& program,
                     const std::string& workdir);

int DialogPoints(int width, int height, const std::string& dir);

int DriveDialogs(const std::string& self, const std::string& program,
                 const std::string& workdir);

int ReplaceHelperMain(int argc, char** argv);

int DriveReplaceAll(const std::string& self, const std::string& program,
                    const std::string& workdir);

int DriveReplaceEveryText(const std::string& self, const std::string& program,
                          const std::string& workdir);

int KeysReference(int width, int height, const std::string& dir);

int DriveKeys(const std::string& self, const std::string& program, const std::string& workdir);

int DriveLinks(const std::string& self, const std::string& program, const std::string& workdir);

int LinksHelperMain(int argc, char** argv);

int TableHelperMain(int argc, char** argv);

int DriveTable(const std::string& self, const std::string& program, const std::string& workdir);

int StripHelperMain(int argc, char** argv);

int DriveStyleStrip(const std::string& self, const std::string& program,
                    const std::string& workdir);

int FootnoteHelperMain(int argc, char** argv);

int DriveFootnoteDrag(const std::string& self, const std::string& program,
                      const std::string& workdir);

int DriveInsertAfterTable(const std::string& self, const std::string& program,
                          const std::string& workdir);

int ThumbsPlaces(int width, int height, const char* rtf, const std::string& dir);

int DriveThumbsClick(const std::string& self, const std::string& program,
                     const std::string& workdir);

int FocusHelperMain(int argc, char** argv);

int DriveThumbType(const std::string& self, const std::string& program,
                   const std::string& workdir);

int DriveReturnAfterClick(const std::string& self, const std::string& program,
                          const std::string& workdir);

int DriveHeaderDialog(const std::string& self, const std::string& program,
                      const std::string& workdir);

int DriveDialogKeys(const std::string& self, const std::string& program,
                    const std::string& workdir);

// Expects exactly five arguments, with width, height and folder in argv[2] to argv[4]; any other
// count gives 2. It creates its own QApplication and starts the linked units, so it runs as a
// process of its own. The result is 1 when a listed button or the Insert menu is not found.
int RandomHelperMain(int argc, char** argv);

// Empties workdir first, so nothing worth keeping may lie there. The program is started without a
// PATH search and must be given as a path. With steps at 0 the random part is passed over, but the
// last word is still typed, saved and read back. Returns 0 only when the whole run went well, else
// 1 after stopping the program.
int DriveRandomInput(const std::string& self, const std::string& program,
                     const std::string& workdir, uint64_t seed, int steps);

// Everyday editing (x11_check_everyday.cpp).
int EverydayHelperMain(int argc, char** argv);

int DrivePasteCell(const std::string& self, const std::string& program,
                   const std::string& workdir);

int DriveSizeBox(const std::string& self, const std::string& program,
                 const std::string& workdir);

int DriveSizeNoPage(const std::string& self, const std::string& program,
                    const std::string& workdir);

int DriveNewStyle(const std::string& self, const std::string& program,
                  const std::string& workdir);

int DriveUndoImage(const std::string& self, const std::string& program,
                   const std::string& workdir);

int DriveLoadUndoPage(const std::string& self, const std::string& program,
                      const std::string& workdir);

}  // namespace x11check
