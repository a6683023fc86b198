#include "source/merge/merge_units.h"

#include "platform/rtl/unit_startup.h"
#include "source/merge/ZqEval.h"
// --- report bands ---
#include "source/merge/ZqRTEReportBands.h"
// --- end report bands ---

// Merge units in start-up order; shut-downs run in reverse.
void RegisterMergeUnits() {
  // The evaluator: the placeholder of missing arguments, the function table
  // with its built-ins and the two currency rates.
  RegisterUnit({"ZqEval", ZqEvalStartup, ZqEvalShutdown});
  // --- report bands ---
  // The document model reaches the bands of report paragraphs through the
  // lookup that this unit installs.
  RegisterUnit({"ZqRTEReport", ZqRTEReportStartup, ZqRTEReportShutdown});
  // --- end report bands ---
}
