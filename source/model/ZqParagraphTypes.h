// Value types of the paragraph tree: paragraph flags, the formatted line
// and measured character records, the special-text kinds found in a
// paragraph and the modes of paragraph copies.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"

class TParagraph;

// Paragraph flags; bit k of the set is value k.
enum TParOneProp : uint8_t {
  paprNewPage,
  paprNewSection,
  paprPagenrRestart,
  paprNewColumn,
  paprMustInit,      // measures and objects must be rebuilt
  paprMustReformat,  // lines must be broken again
  paprIsSelected,
  paprCellIsSelected,
  paprHasDroppedMarker,  // a text marker of the cursor points here
  paprInActive,
  paprIsTable,  // the paragraph is a table cell
  paprIsPositioned,
  paprColMerge,
  paprColMergeFirst,
  paprRowMerge,
  paprRowMergeFirst,
  paprIsHeader,
  paprIsFooter,
  paprGridTable,
  paprGridDataRow,
  paprGridDataRowNeedData,
  paprAutoFit,
  paprReadFromHTML,
  paprDisableAutoFit,
  paprRightToLeft,
  paprDisableHyphenation,
  paprIsMergeCommandStart,
  paprIsMergeCommandEnd,
  paprIsCollapsed,
  paprCanRemoveInAppend,
  paprHidden,
  paprHasMarkedChar,
  paprHasGraphics,
  paprHasHyphenation,
  paprHasCharSpacing,
  paprDebugMarker,
  paprNeedPreparePaintEvent,
  paprNeedSpellCheckBeforePaint,
  paprIsClippedCell,
  paprIgnoreSPANStyles,
  paprIsCellLabel
};
using TParProp = TSet<TParOneProp, paprIsCellLabel>;

// Kinds of special text a paragraph may hold (display attributes of the
// container are indexed by them too).
enum TZqSpecialCharacterAttrKind : uint8_t {
  zqHiddenText,
  zqFootnote,
  zqInsertpoints,
  zqHyperlink,
  zqSPANStyle,
  zqAutomaticText,
  zqProtectedText,
  zqBookmarkedText,
  zqInsertedText,
  zqDeletedText,
  zqWordHighlight,
  zqFieldTextObjects,
  zqTableOfContents
};
using TZqSpecialCharacterAttrKinds = TSet<TZqSpecialCharacterAttrKind, zqTableOfContents>;

// What copies of paragraphs take over besides kind, flags and attributes.
enum TZqCopyParMode : uint8_t {
  zqParCopyName,
  zqParCopyStyles,
  zqNoParagraphObjects,
  zqAssignCopyToSourceTemplateRef
};
using TZqCopyParModes = TSet<TZqCopyParMode, zqAssignCopyToSourceTemplateRef>;

// How SplitCell treats merged cells.
enum TZqSplitCellModeItem : uint8_t {
  zqOnlySplitMergedCells,
  zqSplitDontBreakUpInGroups,
  zqSplitCreateBefore
};
using TZqSplitCellMode = TSet<TZqSplitCellModeItem, zqSplitCreateBefore>;

// How SplitRow moves cells (bit k of the set is value k).
enum TZqSplitRowModeItem : uint8_t {
  zqDontCopyIndentCells = 1,
  zqAddIndentCell,
  zqOnlyMoveOneCell,
  zqAppendToNextRow,
  zqPrependToNextRow,
  zqDontModifyTemplate,
  zqDontFreeRows
};
using TZqSplitRowMode = TSet<TZqSplitRowModeItem, zqDontFreeRows>;

// How a grid table is rebuilt from its data (bit k of the set is value k).
enum TZqGridUpdateMode : uint8_t {
  zqInitDataCells = 1,
  zqTwoPassCompleteScan,
  zqRepeatMasterHeader,
  zqRepeatMasterFooter,
  zqLoadDataCells,
  zqDontAppendToTemplateText,
  zqDisconnectTemplateCell,
  zqAllowSequentialGroups,
  zqUpdateDuringPaint,
  zqUpdateDuringPrint,
  zqUpdateDuringSaving
};
using TZqGridUpdateModes = TSet<TZqGridUpdateMode, zqUpdateDuringSaving>;

// One formatted line of a paragraph.
struct TLine {
  int32_t CharStart = 0;  // index of the first character
  int32_t CharPLen = 0;   // number of characters
  int32_t RectWidth = 0;
  int32_t PartXoff = 0;
  int32_t PageNum = 0;
  uint16_t Height = 0;
  uint16_t BASE = 0;
  uint16_t PageLineNr = 0;
  // The line's measures as breaking left them for its closing: the height,
  // base and descent of its characters and the sum of their widths. A line
  // placed again unchanged takes them from here instead of measuring its
  // characters once more. TextWidth kZqLineNotMeasured: none were kept.
  uint16_t TextHeight = 0;
  uint16_t TextBase = 0;
  uint16_t TextDescent = 0;
  uint16_t TextWidth = 0xFFFF;
};
constexpr uint16_t kZqLineNotMeasured = 0xFFFF;

// The measured size of one character.
struct TZqCharPos {
  uint16_t Height = 0;
  uint16_t Width = 0;
  uint16_t BASE = 0;
  uint16_t xoff = 0;  // distance from the previous character of the line
};

// The work record the formatter keeps on a paragraph while it lays it out.
class TZqParReformatParamsBase : public TObject {};

// Character flag bits of an attribute entry (the high byte).
constexpr uint32_t ZqCharAttrIndexMask = 0x00FFFFFFu;
constexpr uint32_t ZqCharFlagDeleteMark = 0x80000000u;  // removed by DeleteMarkedChar
// Bits 25 to 27, cleared around insertion points and deletions.
constexpr uint32_t ZqCharFlagsAroundEdit = 0x0E000000u;
// Bit 4 of the flag byte, not carried into copies.
constexpr uint32_t ZqCharFlagNotCopied = 0x10000000u;

// Paragraph alignment, the values of the Alignment attribute.
enum TParAlign : uint8_t { paralLeft, paralCenter, paralRight, paralBlock };

// How CharAttrModify changes one character code of a run.
enum TZqCharAttrModifyMode : uint8_t {
  zqSetValue,
  zqSetColorValue,  // the value is a colour; the palette index is stored
  zqDelete,
  zqAddValue,
  zqSubtractValue,  // not below 0
  zqOrValue,
  zqAndNotValue
};

// What protection forbids at a character.
enum TZqProtectedModeItem : uint8_t {
  zqNoOverwrite,
  zqNoInsertPar,
  zqNoInsertChar,
  zqNoDeletePar,
  zqNoDeleteChar
};
using TZqProtectedMode = TSet<TZqProtectedModeItem, zqNoDeleteChar>;

// The protection of the character at pos of Par (the editing engine's
// check); a non-empty answer means protected.
using TZqInternalCheckProtect =
    std::function<TZqProtectedMode(TParagraph* Par, int32_t pos, bool CheckClearSelection)>;

// The line breaker behind TParagraph::Reformat, installed by the layout
// engine: 0 when it rebuilt the lines, 1 when the whole block must be laid
// out again.
using TZqReformatParagraphProc =
    std::function<int32_t(TParagraph* Par, bool Always, int32_t maxw, int32_t Options)>;
extern TZqReformatParagraphProc ZqReformatParagraph;

// Characters that end a word, for codes 0 to 255; read directly by the
// typing code. It holds the standard contents from the start;
// ZqFillWordDelimiterTable restores them.
extern std::array<bool, 256> ZqWordDelimiterTable;
void ZqFillWordDelimiterTable();
// When installed it alone decides which characters end a word.
using TZqWordDelimiterHook = bool (*)(char16_t c);
extern TZqWordDelimiterHook ZqWordDelimiterHook;
// Whether a character ends a word (the hook, the table, and the few
// delimiters above 255).
bool IsWordDelimiterChar(char16_t c);
// Whether a line may break after the character c, a plus or minus sign
// that ends a word, with `next` after it (0 at the end of the text): not
// before another sign, a blank or a digit, so that "-1" stays together.
bool IsBreakAfterSign(char16_t c, char16_t next);

// The value the right-to-left caret tables hold for a character without
// a caret position.
constexpr int32_t ZqNoCaretPos = 16777215;
