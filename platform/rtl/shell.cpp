#include "platform/rtl/shell.h"

#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

#include <string>
#include <utility>

#include "platform/rtl/utf.h"

namespace {

TShellExecuteHook& Hook() {
  static TShellExecuteHook hook;
  return hook;
}

UnicodeString Text(const char16_t* s) { return s != nullptr ? UnicodeString(s) : UnicodeString(); }

// Starts xdg-open on the file in a process of its own that nobody waits
// for: an intermediate child starts it and leaves at once, so the opener
// is adopted by the system and no zombie stays behind.
intptr_t Launch(const UnicodeString& file) {
  const std::string path = Utf8Encode(file);
  const char* argv[] = {"xdg-open", path.c_str(), nullptr};
  const pid_t child = fork();
  if (child < 0) return SE_ERR_OOM;
  if (child == 0) {
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      execvp(argv[0], const_cast<char* const*>(argv));
      _exit(127);
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  pid_t done = 0;
  do {
    done = waitpid(child, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done < 0) return SE_ERR_OOM;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 33 : SE_ERR_OOM;
}

}  // namespace

void SetShellExecuteHook(TShellExecuteHook hook) { Hook() = std::move(hook); }

intptr_t ShellExecuteW(TWindowObject* window, const char16_t* operation, const char16_t* file,
                       const char16_t* parameters, const char16_t* directory, int showCmd) {
  TShellExecuteCall call{window,           Text(operation), Text(file),
                         Text(parameters), Text(directory), showCmd};
  if (!call.Operation.empty() && call.Operation != u"open") return SE_ERR_NOASSOC;
  if (call.File.empty()) return SE_ERR_FNF;
  if (Hook()) return Hook()(call);
  return Launch(call.File);
}
