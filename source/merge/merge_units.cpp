#include "source/merge/merge_units.h"

#include "platform/rtl/unit_startup.h"
#include "source/merge/ZqEval.h"
// --- field commands ---
#include "source/merge/ZqRTEReportCommands.h"
// --- end field commands ---

// Merge units in start-up order; shut-downs run in reverse.
void RegisterMergeUnits() {
  // The evaluator: the placeholder of missing arguments, the function table
  // with its built-ins and the two currency rates.
  RegisterUnit({"ZqEval", ZqEvalStartup, ZqEvalShutdown});
  // --- field commands ---
  // The merge-field command handler, so that field commands act in every
  // merge.
  RegisterUnit({"ZqRTEReportCommands", ZqRTEReportCommandsStartup, ZqRTEReportCommandsShutdown});
  // --- end field commands ---
}
