/*
 * Follows the single keyboard focus as it moves between windows, through the windows' own
 * notifications and the previous holder that SetFocus returns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/window.h"

namespace {

// Writes what it is told into a shared log.
class LoggingWindow : public TWindowObject {
public:
  LoggingWindow(std::string name, std::string& log) : FName(std::move(name)), FLog(log) {}

protected:
  void FocusChanged(bool focused) override { FLog += FName + (focused ? "+" : "-") + " "; }

private:
  std::string FName;
  // Held by reference, so the tests declare the log before the windows that write to it.
  std::string& FLog;
};

TEST(WindowFocus, MovesFromWindowToWindowTellingBoth) {
  std::string log;
  LoggingWindow a("a", log), b("b", log);
  EXPECT_EQ(SetFocus(&a), nullptr);
  EXPECT_EQ(SetFocus(&a), &a);  // already there: nobody is told again
  EXPECT_EQ(SetFocus(&b), &a);
  EXPECT_EQ(GetFocus(), &b);
  EXPECT_EQ(SetFocus(nullptr), &b);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(log, "a+ a- b+ b- ");
}

TEST(WindowFocus, AWindowThatGoesTakesTheFocusWithIt) {
  std::string log;
  auto window = std::make_unique<LoggingWindow>("w", log);
  SetFocus(window.get());
  // No "w-" is logged: the override is already gone when the base destructor runs.
  window.reset();
  EXPECT_EQ(GetFocus(), nullptr);
  LoggingWindow next("n", log);
  EXPECT_EQ(SetFocus(&next), nullptr);
  SetFocus(nullptr);
  EXPECT_EQ(log, "w+ n+ n- ");
}

}  // namespace
