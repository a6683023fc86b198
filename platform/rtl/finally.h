// Runs an action when a scope ends, also when it ends by an exception:
// the counterpart of a finally block.
#pragma once

#include <exception>
#include <functional>
#include <utility>

class TFinally {
public:
  explicit TFinally(std::function<void()> action)
      : FAction(std::move(action)), FUnwinding(std::uncaught_exceptions()) {}
  // While an exception unwinds, a failure of the action itself is dropped:
  // the first failure is the one reported.
  ~TFinally() noexcept(false) {
    if (!FAction) return;
    if (std::uncaught_exceptions() > FUnwinding) {
      try {
        FAction();
      } catch (...) {
      }
    } else {
      FAction();
    }
  }
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

private:
  std::function<void()> FAction;
  int FUnwinding;
};
