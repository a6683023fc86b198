#include "source/merge/merge_units.h"

#include "platform/rtl/unit_startup.h"
#include "source/merge/ZqEval.h"
#include "source/merge/ZqRTEReport.h"
#include "source/merge/ZqRTEReportBands.h"
#include "source/merge/ZqRTEReportCommands.h"
#include "source/merge/ZqRTEReportFunctions.h"

// Merge units in start-up order; shut-downs run in reverse.
void RegisterMergeUnits() {
  // The evaluator: the placeholder of missing arguments, the function table
  // with its built-ins and the two currency rates.
  RegisterUnit({"ZqEval", ZqEvalStartup, ZqEvalShutdown});
  // The document model reaches the bands of report paragraphs through the
  // lookup that this unit installs.
  RegisterUnit({"ZqRTEReport", ZqRTEReportStartup, ZqRTEReportShutdown});
  // The merge-field command handler, so that field commands act in every
  // merge.
  RegisterUnit({"ZqRTEReportCommands", ZqRTEReportCommandsStartup, ZqRTEReportCommandsShutdown});
  // --- report functions ---
  // The report's functions in the evaluator's table (after the evaluator
  // made it) and the field-text parser in its hook.
  RegisterUnit({"ZqRTEReportFunctions", ZqRTEReportFunctionsStartup, ZqRTEReportFunctionsShutdown});
  // --- end report functions ---
  // --- band marks ---
  // The icon pictures of the band marks that template editors show.
  RegisterUnit(
      {"ZqRTEReportBandMarks", TZqSuperMerge::BandMarksStartup, TZqSuperMerge::BandMarksShutdown});
  // --- end band marks ---
}
