// Placing loaded text at the cursor: the rules that decide whether a loaded
// table becomes new rows, the content of the cursor's cell, cells pasted
// into the cursor's table or a table nested into the text.
#pragma once

#include <cstdint>

class TParagraph;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;

// Keeps a block's own undo recording off while a change records its steps
// itself; the setting comes back on every exit.
class TZqBlockUndoPause {
public:
  explicit TZqBlockUndoPause(TZqRTFDataBlock* block);
  ~TZqBlockUndoPause();
  TZqBlockUndoPause(const TZqBlockUndoPause&) = delete;
  TZqBlockUndoPause& operator=(const TZqBlockUndoPause&) = delete;

private:
  TZqRTFDataBlock* FBlock;
  bool FWas;
};

// Whether edits of the document are recorded for undo: the block the
// cursor edits carries its engine's undo setting.
bool ZqCursorRecordsUndo(TZqRTFDataCollectionBase& doc);

// A loaded block holding one table alone, or a table followed by one empty
// paragraph (with IgnoreSpans, span-style objects leave it empty).
bool ZqIsSingleTable(TZqRTFDataBlock* block, bool IgnoreSpans);

// Replaces the attributes fromCode..toCode of dest by those of source; the
// others stay. Paragraphs that take over loaded text share it.
void ZqCopyAttributeRange(TParagraph* dest, const TParagraph* source, int32_t fromCode,
                          int32_t toCode);

// Puts a loaded block into dest at (destPar, destPos) by the table rules
// and frees it; answers the paragraph and (LastPosInPar) position the
// cursor goes to, nil when it need not move. DontNestTables is the
// reader's wish that loaded tables never nest into a cell.
TParagraph* ZqInsertLoadedAtCursor(TZqRTFDataCollectionBase& doc, TZqRTFDataBlock* loaded,
                                   TZqRTFDataBlock* dest, TParagraph* destPar, int32_t destPos,
                                   bool SplitPar, bool DontNestTables, int32_t& LastPosInPar);
