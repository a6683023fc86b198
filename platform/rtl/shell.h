// Opening documents and links with the program the desktop chooses for
// them. The operation "open" (or none) hands the file to xdg-open, which
// runs on its own: the call does not wait for it.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/types.h"

class TWindowObject;

// Show commands of ShellExecuteW (the desktop decides how a window shows).
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;

// Answers of ShellExecuteW: above 32 on success.
constexpr intptr_t SE_ERR_FNF = 2;
constexpr intptr_t SE_ERR_NOASSOC = 31;
constexpr intptr_t SE_ERR_OOM = 8;

// Opens file with the operation. Only "open" and an empty operation are
// known; any other gives SE_ERR_NOASSOC, an empty file SE_ERR_FNF. The
// window, parameters and folder are passed on to the hook; the launcher
// itself does not use them.
intptr_t ShellExecuteW(TWindowObject* window, const char16_t* operation, const char16_t* file,
                       const char16_t* parameters, const char16_t* directory, int showCmd);

// Replaces the launcher (tests record the call instead of starting a
// program); an empty hook restores xdg-open.
struct TShellExecuteCall {
  TWindowObject* Window = nullptr;
  UnicodeString Operation, File, Parameters, Directory;
  int ShowCmd = 0;
};
using TShellExecuteHook = std::function<intptr_t(const TShellExecuteCall& call)>;
void SetShellExecuteHook(TShellExecuteHook hook);
