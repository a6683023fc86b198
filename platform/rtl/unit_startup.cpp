/*
 * Keeps one process-wide list of units, runs their start-ups in registration order and their
 * shut-downs in reverse. The count of started units ties the two together: StartUnits raises it,
 * and both a failed start and FinishUnits unwind from it.
 */
#include "platform/rtl/unit_startup.h"

#include <cstring>

#include "platform/rtl/exceptions.h"

namespace {
struct UnitState {
  std::vector<TUnitInfo> units;
  size_t started = 0;  // units whose start-up has run
  bool running = false;
};

UnitState& State() {
  static UnitState state;
  return state;
}

void ShutDownStarted(UnitState& st) {
  // A shut-down that raises must not keep the others from running.
  while (st.started > 0) {
    // The count drops before the call, so a shut-down that raises is not run again.
    const TUnitInfo& unit = st.units[--st.started];
    if (unit.Shutdown) {
      try {
        unit.Shutdown();
      } catch (...) {
      }
    }
  }
}
}  // namespace

void RegisterUnit(const TUnitInfo& unit) {
  UnitState& st = State();
  if (st.running) throw EInvalidOperation("Units cannot be registered after start-up");
  for (const TUnitInfo& u : st.units)
    if (std::strcmp(u.Name, unit.Name) == 0) return;
  st.units.push_back(unit);
}

void StartUnits() {
  UnitState& st = State();
  if (st.running) return;
  // Set before the first start-up, so one that registers a unit raises instead of growing the list
  // being walked.
  st.running = true;
  try {
    while (st.started < st.units.size()) {
      const TUnitInfo& unit = st.units[st.started];
      if (unit.Startup) unit.Startup();
      ++st.started;
    }
  } catch (...) {
    ShutDownStarted(st);
    st.units.clear();
    st.running = false;
    throw;
  }
}

void FinishUnits() {
  UnitState& st = State();
  ShutDownStarted(st);
  st.units.clear();
  st.running = false;
}

bool UnitsStarted() { return State().running; }

std::vector<std::string> RegisteredUnitNames() {
  std::vector<std::string> names;
  for (const TUnitInfo& u : State().units) names.emplace_back(u.Name);
  return names;
}
