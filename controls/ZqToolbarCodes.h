// Command codes: every command that a toolbar button, a toolbar list, an
// editor action or a menu sends to the high-level editor is a pair of a
// group (a multiple of 256) and a number. This unit names the groups and
// holds the constant table of the 100 standard toolbar buttons, through
// which the toolbar's configuration string, the editor actions and the
// toolbar's state display agree on codes, icons and image indexes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"

// ------------------------------------------------------------------ groups

// Character attributes, text case, size steps, colour buttons.
constexpr int32_t zqgCharAttr = 256;
// Paragraph alignment: 1 left, 2 right, 3 justified, 4 centred.
constexpr int32_t zqgAlignment = 512;
// Clipboard, selection, undo, find and spell check.
constexpr int32_t zqgEdit = 768;
// File commands and edit mode.
constexpr int32_t zqgFile = 1024;
// Print, preview, export, view, page and zoom.
constexpr int32_t zqgView = 1280;
// Record navigation and moving to document items.
constexpr int32_t zqgNavigate = 1536;
// Paragraph flags and the paragraph-properties dialog.
constexpr int32_t zqgParagraph = 1792;
// Tables and borders.
constexpr int32_t zqgTable = 2048;
// Bullets, numbering and outline levels.
constexpr int32_t zqgOutline = 2304;
// Insertions, columns and dialogs.
constexpr int32_t zqgInsert = 2560;
// Selections in the drop-down lists: no buttons; the keys of the lists'
// hints and of actions attached to lists.
constexpr int32_t zqgListSelection = 2816;

// The zoom button's command (its click opens the zoom menu).
constexpr int32_t zqZoomGroup = zqgView;
constexpr int32_t zqZoomNumber = 14;

// A command packed into one integer as the packed tool-control messages
// carry it: the group in the second byte, the number in the low byte.
constexpr int32_t ZqPackCommand(int32_t group, int32_t number) {
  return (group & 0xFF00) | (number & 0xFF);
}
constexpr int32_t ZqPackedGroup(int32_t packed) { return packed & 0xFF00; }
constexpr int32_t ZqPackedNumber(int32_t packed) { return packed & 0xFF; }

// ------------------------------------------------------------ element sets

// The members of the toolbar's eight element sets, which choose the
// elements when no configuration string is used. Each member belongs to
// one set (ZqTbElementSet).
enum TZqTbElement : uint8_t {
  // Lists (sel_ListBoxes); the three colour members also add the colour
  // buttons while the toolbar makes no colour lists.
  SelStyle, SelFontName, SelFontSize, SelFontColor, SelBackgroundColor, SelParColor,
  // Character attributes and alignment (sel_StatusIcons).
  SelIncSize, SelDecSize, SelNormal, SelBold, SelItalic, SelUnder, SelSuper, SelSub,
  SelStrikeOut, SelHyperLink, SelHidden, SelProtected, SelRTFCode,
  SelLeft, SelCenter, SelBlock, SelRight,
  // File, print and view (sel_ActionIcons).
  SelExit, SelNew, SelOpen, SelSave, SelClose, SelEditmode, SelPrint, SelPrintSetup,
  SelPreview, SelPDFExport, SelSendEmail, SelFitWidth, SelFitHeight, SelZoomOut, SelZoomIn,
  SelZoomCombo, SelPriorPage, SelNextPage,
  // Record navigation (sel_DatabaseIcons).
  SelToStart, SelPrev, SelNext, SelToEnd, SelAdd, SelDel, SelEdit, SelCancel, SelPost,
  // Editing (sel_EditIcons).
  SelUndo, SelRedo, SelSelAll, SelHideSel, SelCut, SelCopy, SelPaste, SelDeleteText,
  SelFind, SelReplace, SelSpellCheck, SelSpellCheckConfig, SelSpellAsYouGo,
  // Insertions and columns (sel_InsertIcons).
  SelInsImage, SelInsSymbol, SelInsPagenr, SelInsPageCount, SelManageHeaderFooter,
  SelInsFootnote, SelColumnsOff, SelColumns2, SelColunms3, SelInsFormula, SelInsSection,
  // Tables and borders (sel_TableIcons).
  SelCreateTable, SelBorderDialog, SelSelRow, SelInsRow, SelDelRow, SelInsCol, SelDelCol,
  SelSelCol, SelSplitCell, SelCombineCell, SelBAllOff, SelBAllOn, SelBInner, SelBOuter,
  SelBLeft, SelBRight, SelBTop, SelBBottom,
  // Bullets, numbering and paragraph flags (sel_OutlineIcons).
  SelBullets, SelNumbers, SelNextLevel, SelPriorLevel, SelParProtect, SelParKeep,
  SelOutlineBulletDialog, SelReportBands,
  // No member: buttons that only the configuration string adds.
  SelNone
};
using TZqTbElements = TSet<TZqTbElement, SelNone>;

// The eight sets, in the order of the toolbar's properties.
enum TZqTbElementSet : uint8_t {
  zqsListBoxes,
  zqsStatusIcons,
  zqsActionIcons,
  zqsDatabaseIcons,
  zqsEditIcons,
  zqsInsertIcons,
  zqsTableIcons,
  zqsOutlineIcons,
  zqsNoSet
};
// The set a member belongs to (zqsNoSet for SelNone).
TZqTbElementSet ZqTbElementSet(TZqTbElement e);
// The members of one set.
TZqTbElements ZqTbSetMembers(TZqTbElementSet s);

// ------------------------------------------------------------ button table

struct TZqToolbarButton {
  const char* Code;           // two characters, case-sensitive
  const char16_t* IconName;   // the icon's name (upper case but for a few)
  uint16_t Group;
  uint16_t Number;
  uint16_t ImageIndex;        // row of the icon strip, icon of image lists
  TZqTbElement Element;       // set member that adds it, SelNone
};

constexpr int32_t kZqToolbarButtonCount = 100;
extern const std::array<TZqToolbarButton, kZqToolbarButtonCount> ZqToolbarButtonTable;

// By code, exact and case-sensitive, first match; nil when none.
const TZqToolbarButton* ZqFindToolbarCode(std::u16string_view code);
const TZqToolbarButton* ZqFindToolbarCode(std::string_view code);
// By group and number, first match; nil when none.
const TZqToolbarButton* ZqFindToolbarCommand(int32_t group, int32_t number);
// By icon name, ignoring case, first match; nil when none.
const TZqToolbarButton* ZqFindToolbarIcon(std::u16string_view name);

// The key under which a button's hint is found among the action texts:
// its own group and number, except the three colour buttons (256, 22),
// (256, 23) and (256, 24), which take the list keys (2816, 3), (2816, 4)
// and (2816, 10).
void ZqToolbarHintKey(int32_t group, int32_t number, int32_t& keyGroup, int32_t& keyNumber);

// The codes of the sets path in their fixed order (without the colour
// buttons, which come first while there are no colour lists).
extern const std::array<const char*, 92> ZqToolbarSetsOrder;
