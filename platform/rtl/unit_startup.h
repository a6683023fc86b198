// Start-up and shut-down of the program's units.
//
// Each unit registers a start-up and a shut-down routine. The program entry
// (and the test main) registers the units of every layer, lowest layer first
// and in link order within a layer, then calls StartUnits once. Shut-downs run
// in reverse order. Nothing here runs from a static initialiser.
#pragma once

#include <string>
#include <vector>

using TUnitRoutine = void (*)();

struct TUnitInfo {
  const char* Name;
  TUnitRoutine Startup;   // may be null
  TUnitRoutine Shutdown;  // may be null
};

// Appends a unit to the start-up order. A unit registered twice keeps its
// first place. Registering after StartUnits raises EInvalidOperation.
void RegisterUnit(const TUnitInfo& unit);

// Runs every registered start-up once, in registration order. A second call
// does nothing. When a start-up raises, the units already started are shut
// down in reverse order and the exception passes on.
void StartUnits();

// Runs the shut-downs of the started units in reverse order and forgets the
// registrations, so that a later RegisterUnit/StartUnits begins afresh.
void FinishUnits();

bool UnitsStarted();

// Registers the units of every layer the program links, lowest layer first.
// The build generates it for each program from the layers it links.
void RegisterLinkedUnits();

// The names of the registered units, in start-up order.
std::vector<std::string> RegisteredUnitNames();
