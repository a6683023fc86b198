// Opening files with the desktop's program: the operations it knows, and
// the hook that tests put in place of the launcher.
#include <gtest/gtest.h>

#include <vector>

#include "platform/rtl/shell.h"

namespace {

TEST(Shell, OpenGoesToTheHookWithEverythingPassed) {
  std::vector<TShellExecuteCall> calls;
  SetShellExecuteHook([&](const TShellExecuteCall& call) {
    calls.push_back(call);
    return intptr_t{33};
  });
  EXPECT_EQ(ShellExecuteW(nullptr, u"open", u"/tmp/a b.pdf", u"-x", u"/tmp", SW_SHOWNORMAL), 33);
  EXPECT_EQ(ShellExecuteW(nullptr, nullptr, u"https://example.invalid/", nullptr, nullptr, SW_HIDE),
            33);
  // Unknown operations and a missing file never reach the launcher.
  EXPECT_EQ(ShellExecuteW(nullptr, u"edit", u"/tmp/a.pdf", nullptr, nullptr, SW_SHOWNORMAL),
            SE_ERR_NOASSOC);
  EXPECT_EQ(ShellExecuteW(nullptr, u"open", u"", nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_FNF);
  EXPECT_EQ(ShellExecuteW(nullptr, u"open", nullptr, nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_FNF);
  SetShellExecuteHook({});
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Operation, u"open");
  EXPECT_EQ(calls[0].File, u"/tmp/a b.pdf");
  EXPECT_EQ(calls[0].Parameters, u"-x");
  EXPECT_EQ(calls[0].Directory, u"/tmp");
  EXPECT_EQ(calls[0].ShowCmd, SW_SHOWNORMAL);
  EXPECT_EQ(calls[1].Operation, u"");
  EXPECT_EQ(calls[1].ShowCmd, SW_HIDE);
}

}  // namespace
