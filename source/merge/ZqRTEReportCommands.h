// The command lines of merge fields: separators and fixed texts before or
// after a field's value or in place of an empty one, per-field merge
// options, and images or texts loaded from the file the value names.
#pragma once

class TZqMMInsertTextContents;
class TZqRTFDataBlockEd;
class TZqRTFDataCursor;

// Runs the command lines of the field in Contents for one phase (After
// false: before the field's value is inserted); true when it inserted text.
bool MergeFieldCommand(TZqRTFDataBlockEd* Block, bool After, TZqMMInsertTextContents* Contents,
                       TZqRTFDataCursor* Cursor);

// Start-up installs MergeFieldCommand as the merge's command handler, so
// that field commands act in every merge; shut-down removes it.
void ZqRTEReportCommandsStartup();
void ZqRTEReportCommandsShutdown();
