// Command codes of the high-level editor. A command is a group (a multiple
// of 256) and a number from 1 within it; toolbars, actions, menus and
// programs send these pairs to the editor's dispatcher. The ZQI_ constants
// name the commands that have a standard toolbar button.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/types.h"

// Fixes the integer pairs by which senders and the dispatcher agree on a command. The dispatcher
// looks up its table by the group and then a row by the number; the rows spell their numbers as
// literals, so a renumbered constant needs its row changed too. The pair also addresses the
// pressed state: group / 256 picks a word and number - 1 a bit, so 2048/20 is bit 19 of word 8.
// That leaves room for numbers 1 to 32 and groups below 4096. The two pickers at the end are hooks
// that the dispatcher calls for commands needing a choice first.
struct TZqCommandCode {
  // The default pair 0/0 names no command: no table has group 0, and numbers start at 1.
  int32_t Group = 0;
  int32_t Number = 0;
  // Both members count, since numbers repeat between groups: 256/1 and 512/1 are different
  // commands.
  friend constexpr bool operator==(const TZqCommandCode&, const TZqCommandCode&) = default;
};

// ------------------------------------------------------------------ groups
inline constexpr int32_t ZqCmdGroupCharacter = 256;
inline constexpr int32_t ZqCmdGroupAlignment = 512;
inline constexpr int32_t ZqCmdGroupEdit = 768;
// A release in this group runs nothing; the dispatcher just has the button unchecked.
inline constexpr int32_t ZqCmdGroupFile = 1024;
inline constexpr int32_t ZqCmdGroupPrintView = 1280;
// Has no command table. The dispatcher acts on the range 20 to 31 before any lookup; other numbers
// find no group there and run nothing.
inline constexpr int32_t ZqCmdGroupNavigation = 1536;
inline constexpr int32_t ZqCmdGroupParagraph = 1792;
// A release is dispatched as a press with the border state off, so one row serves both directions.
// Changing is asked once for the whole group, and ChangeApplied follows unless the row carries the
// D mark.
inline constexpr int32_t ZqCmdGroupTable = 2048;
inline constexpr int32_t ZqCmdGroupNumbering = 2304;
// A press asks Changing for the whole group, so even the view toggles 31 and 32 do nothing when it
// refuses.
inline constexpr int32_t ZqCmdGroupInsert = 2560;
// Keys of the toolbar's drop-down lists (no commands of their own).
inline constexpr int32_t ZqCmdGroupLists = 2816;

// ---------------------------------------------------------- 256 character
inline constexpr TZqCommandCode ZQI_NORMAL{256, 1};
inline constexpr TZqCommandCode ZQI_BOLD{256, 2};
inline constexpr TZqCommandCode ZQI_ITALIC{256, 3};
inline constexpr TZqCommandCode ZQI_UNDER{256, 4};
inline constexpr TZqCommandCode ZQI_HYPERLINK{256, 5};
inline constexpr TZqCommandCode ZQI_STRIKEOUT{256, 6};
// A press takes subscript away before adding superscript, and ZQI_SUB does the reverse, so the two
// never add up.
inline constexpr TZqCommandCode ZQI_SUPER{256, 7};
inline constexpr TZqCommandCode ZQI_SUB{256, 8};
inline constexpr TZqCommandCode ZQI_HIDDEN{256, 9};
inline constexpr TZqCommandCode ZQI_RTFCODE{256, 10};
inline constexpr TZqCommandCode ZQI_PROTECTED{256, 11};
inline constexpr TZqCommandCode ZQI_INCSIZE{256, 14};
inline constexpr TZqCommandCode ZQI_DECSIZE{256, 15};
// Rewrites the selected characters themselves, whereas 256/12 sets a style and leaves the letters
// as typed. Without a selection no text is converted.
inline constexpr TZqCommandCode ZQI_UPPERCASE{256, 20};
inline constexpr TZqCommandCode ZQI_LOWERCASE{256, 21};
// The three colour commands show the picker first and ask Changing once a colour is chosen, so a
// cancelled pick ends in a mere repaint.
inline constexpr TZqCommandCode ZQI_COLOR_FONT{256, 22};
inline constexpr TZqCommandCode ZQI_COLOR_BG{256, 23};
inline constexpr TZqCommandCode ZQI_COLOR_PAR{256, 24};
// Commands of the group without a standard button (actions and menus).
inline constexpr TZqCommandCode ZqCmdUppercaseStyle{256, 12};
inline constexpr TZqCommandCode ZqCmdSmallCaps{256, 13};
inline constexpr TZqCommandCode ZqCmdClearStyleName{256, 16};
inline constexpr TZqCommandCode ZqCmdClearAttr{256, 17};
inline constexpr TZqCommandCode ZqCmdBrushCopy{256, 18};
// Stays pressed while the brush is active; the release ends it. Ctrl held at the press adds the
// style to what is brushed.
inline constexpr TZqCommandCode ZqCmdBrushStart{256, 19};

// ---------------------------------------------------------- 512 alignment
inline constexpr TZqCommandCode ZQI_LEFT{512, 1};
inline constexpr TZqCommandCode ZQI_RIGHT{512, 2};
inline constexpr TZqCommandCode ZQI_JUSTIFIED{512, 3};
// The toolbar's alignment list counts differently (0 left, 1 centre, 2 right, 3 justified), so its
// values can't be used as these numbers.
inline constexpr TZqCommandCode ZQI_CENTER{512, 4};

// --------------------------------------------------------------- 768 edit
inline constexpr TZqCommandCode ZQI_COPY{768, 1};
inline constexpr TZqCommandCode ZQI_CUT{768, 2};
// The string sent along picks the mode: "all", "text" or "simple"; anything else pastes in the
// standard way.
inline constexpr TZqCommandCode ZQI_PASTE{768, 3};
inline constexpr TZqCommandCode ZQI_SelAll{768, 4};
inline constexpr TZqCommandCode ZQI_HideSel{768, 5};
inline constexpr TZqCommandCode ZQI_FIND{768, 6};
inline constexpr TZqCommandCode ZQI_REPLACE{768, 7};
inline constexpr TZqCommandCode ZQI_SPELL{768, 8};
inline constexpr TZqCommandCode ZQI_UNDO{768, 9};
inline constexpr TZqCommandCode ZqCmdFindNext{768, 10};
inline constexpr TZqCommandCode ZQI_DELTETETEXT{768, 11};
inline constexpr TZqCommandCode ZQI_REDO{768, 12};
inline constexpr TZqCommandCode ZQI_SPELLASYOUGO{768, 13};
inline constexpr TZqCommandCode ZqCmdThesaurus{768, 14};
inline constexpr TZqCommandCode ZQI_SPELLCONFIG{768, 15};

// -------------------------------------------------------------- 1024 file
inline constexpr TZqCommandCode ZQI_EXIT{1024, 1};
inline constexpr TZqCommandCode ZQI_New{1024, 2};
inline constexpr TZqCommandCode ZQI_OPEN{1024, 3};
inline constexpr TZqCommandCode ZQI_SAVE{1024, 4};
// Asks whether the document may close and then starts a new one, like ZQI_New but without its
// SaveChanging call between the two.
inline constexpr TZqCommandCode ZQI_CLOSE{1024, 5};
inline constexpr TZqCommandCode ZQI_EDITMODE{1024, 6};

// ------------------------------------------------------ 1280 print, view
inline constexpr TZqCommandCode ZQI_PRINT{1280, 1};
inline constexpr TZqCommandCode ZQI_PRINTSETUP{1280, 2};
// Pressing again while this fit is active turns it off; a release also sets the zoom back to 100.
inline constexpr TZqCommandCode ZQI_FITWIDTH{1280, 3};
inline constexpr TZqCommandCode ZQI_FITHEIGHT{1280, 4};
inline constexpr TZqCommandCode ZQI_ZOOMIN{1280, 5};
inline constexpr TZqCommandCode ZQI_ZOOMOUT{1280, 6};
// Moves the caret by a page, or the shown page number when the caret is disabled.
inline constexpr TZqCommandCode ZQI_NEXTPAGE{1280, 7};
inline constexpr TZqCommandCode ZQI_PRIORPAGE{1280, 8};
inline constexpr TZqCommandCode ZqCmdPrintDialog{1280, 9};
inline constexpr TZqCommandCode ZQI_DPREVIEW{1280, 10};
inline constexpr TZqCommandCode ZQI_PDFEXP{1280, 11};
inline constexpr TZqCommandCode ZQI_SENDMAIL{1280, 12};
inline constexpr TZqCommandCode ZqCmdSectionPageSetup{1280, 13};
// Takes the zoom from the string: "75" gives 75, and text that is no number gives 0.
inline constexpr TZqCommandCode ZQI_DROPDOWN{1280, 14};
inline constexpr TZqCommandCode ZQI_INSSECTION{1280, 16};
inline constexpr TZqCommandCode ZqCmdPageMarginLines{1280, 17};
// Numbers 18 to 23 are not free: the dispatcher has zoom presets there that have no constant here.
inline constexpr TZqCommandCode ZqCmdMultipageView{1280, 24};

// -------------------------------------------------------- 1536 navigation
inline constexpr TZqCommandCode ZQI_NEXT{1536, 1};
inline constexpr TZqCommandCode ZQI_PREV{1536, 2};
inline constexpr TZqCommandCode ZQI_ADD{1536, 3};
inline constexpr TZqCommandCode ZQI_DEL{1536, 4};
inline constexpr TZqCommandCode ZQI_EDIT{1536, 5};
inline constexpr TZqCommandCode ZQI_CANCEL{1536, 6};
inline constexpr TZqCommandCode ZQI_TOSTART{1536, 7};
inline constexpr TZqCommandCode ZQI_TOEND{1536, 8};
inline constexpr TZqCommandCode ZQI_POST{1536, 9};
// 1536/20 to 31 move to the next item of kind number - 20.
inline constexpr int32_t ZqCmdMoveToItemFirst = 20;
// Inclusive. The offset is cast straight to TZqMoveItemMode, 1536/25 becoming item kind 5, so both
// bounds must stay in step with that enumeration.
inline constexpr int32_t ZqCmdMoveToItemLast = 31;

// --------------------------------------------------------- 1792 paragraph
inline constexpr TZqCommandCode ZQI_PARPROTECT{1792, 1};
inline constexpr TZqCommandCode ZQI_PARKEEP{1792, 2};
inline constexpr TZqCommandCode ZQI_DPARPRP{1792, 3};

// ------------------------------------------------------------- 2048 table
inline constexpr TZqCommandCode ZQI_CREATETABLE{2048, 1};
inline constexpr TZqCommandCode ZQI_BOFF{2048, 2};
// The four side commands set their own side from the border state and pass tsIgnore for the rest.
inline constexpr TZqCommandCode ZQI_BLEFT{2048, 3};
inline constexpr TZqCommandCode ZQI_BTOP{2048, 4};
inline constexpr TZqCommandCode ZQI_BBOTTOM{2048, 5};
inline constexpr TZqCommandCode ZQI_BRIGHT{2048, 6};
inline constexpr TZqCommandCode ZQI_SELROW{2048, 7};
// Inserts below the current row through InsertRow, or above it while Ctrl is held.
inline constexpr TZqCommandCode ZQI_INSROW{2048, 8};
inline constexpr TZqCommandCode ZQI_DELROW{2048, 9};
inline constexpr TZqCommandCode ZQI_DELCOL{2048, 10};
inline constexpr TZqCommandCode ZQI_INSCOL{2048, 11};
inline constexpr TZqCommandCode ZQI_SELCOL{2048, 12};
inline constexpr TZqCommandCode ZQI_SPLITCELL{2048, 13};
inline constexpr TZqCommandCode ZQI_COMBINECELL{2048, 14};
inline constexpr TZqCommandCode ZQI_BON{2048, 15};
inline constexpr TZqCommandCode ZQI_BINNER{2048, 16};
inline constexpr TZqCommandCode ZQI_BOUTER{2048, 17};
inline constexpr TZqCommandCode ZQI_DBORDER{2048, 18};
inline constexpr TZqCommandCode ZqCmdCombineCells{2048, 20};
inline constexpr TZqCommandCode ZqCmdSplitCells{2048, 21};
inline constexpr TZqCommandCode ZqCmdSplitCellsVertically{2048, 22};
inline constexpr TZqCommandCode ZqCmdCombineCellsVertically{2048, 23};
inline constexpr TZqCommandCode ZqCmdCombineTables{2048, 24};
inline constexpr TZqCommandCode ZqCmdSplitTable{2048, 25};

// ------------------------------------------------ 2304 numbering, outline
inline constexpr TZqCommandCode ZQI_BULLETS{2304, 1};
// Switches numbering off when it is on. Otherwise it looks back past empty paragraphs and plain
// bullets for a list to join; bullets passed on the way make the count restart at 1, and Ctrl
// reverses that choice.
inline constexpr TZqCommandCode ZQI_NUMBERS{2304, 2};
// Indents in any case, and first raises the outline level when a selected paragraph is numbered or
// the current numbering level lies in 1 to 13.
inline constexpr TZqCommandCode ZQI_INCINDENT{2304, 3};
inline constexpr TZqCommandCode ZQI_DECINDENT{2304, 4};
inline constexpr TZqCommandCode ZqCmdOutlineMode{2304, 5};
inline constexpr TZqCommandCode ZqCmdIncOutlineLevel{2304, 6};
inline constexpr TZqCommandCode ZqCmdDecOutlineLevel{2304, 7};
inline constexpr TZqCommandCode ZQI_DBULLET{2304, 8};

// ------------------------------------------------------------ 2560 insert
inline constexpr TZqCommandCode ZqCmdInsertFieldName{2560, 1};
inline constexpr TZqCommandCode ZqCmdInsertMergeField{2560, 2};
inline constexpr TZqCommandCode ZqCmdInsertHyperlink{2560, 3};
inline constexpr TZqCommandCode ZQI_INSIMG{2560, 4};
inline constexpr TZqCommandCode ZQI_INSSYM{2560, 5};
inline constexpr TZqCommandCode ZQI_INSPAG{2560, 6};
inline constexpr TZqCommandCode ZQI_INSPC{2560, 7};
inline constexpr TZqCommandCode ZqCmdInsertDate{2560, 8};
inline constexpr TZqCommandCode ZQI_INSFOOT{2560, 9};
inline constexpr TZqCommandCode ZQI_INSHEAD{2560, 10};
inline constexpr TZqCommandCode ZQI_FORMULA{2560, 11};
// One column also deletes the paragraph's ZqAT_COLUMN_X attribute; 2 to 4 columns leave it.
inline constexpr TZqCommandCode ZQI_COL0{2560, 16};
inline constexpr TZqCommandCode ZQI_COL2{2560, 17};
inline constexpr TZqCommandCode ZQI_COL3{2560, 18};
inline constexpr TZqCommandCode ZqCmdColumns4{2560, 19};
inline constexpr TZqCommandCode ZqCmdImageWrapRight{2560, 20};
inline constexpr TZqCommandCode ZqCmdImageWrapLeft{2560, 21};
inline constexpr TZqCommandCode ZqCmdImageWrapBoth{2560, 22};
inline constexpr TZqCommandCode ZqCmdImageWrapNone{2560, 23};
inline constexpr TZqCommandCode ZqCmdImageDialog{2560, 24};
inline constexpr TZqCommandCode ZqCmdTabstopsDialog{2560, 25};
inline constexpr TZqCommandCode ZqCmdEditCurrentStyle{2560, 26};
inline constexpr TZqCommandCode ZqCmdEditStyleSheet{2560, 27};
inline constexpr TZqCommandCode ZqCmdSectionDialog{2560, 28};
inline constexpr TZqCommandCode ZqCmdTableDialog{2560, 29};
inline constexpr TZqCommandCode ZQI_REPORTBANDS{2560, 30};
inline constexpr TZqCommandCode ZqCmdShowGridlines{2560, 31};
// The state of zqShowCR alone decides whether the four code options are added or removed together.
inline constexpr TZqCommandCode ZqCmdShowCodes{2560, 32};
inline constexpr TZqCommandCode ZqCmdInsertNextPage{2560, 33};
inline constexpr TZqCommandCode ZqCmdInsertPriorPage{2560, 34};

// ------------------------------------------------- pickers of the tools
// The colour grid and the table-size picker belong to the tool controls,
// which install them at start-up; while they are empty the commands that
// use them pick nothing.
class TObject;
class TWinControl;
class TZqCustomRichText;

// Shows the colour grid under Sender; true with the chosen colour
// (0x1FFFFFFF for "no colour") when a cell was picked, false when cancelled.
using TZqSelectColorProc = std::function<bool(TWinControl* Parent, TObject* Sender,
                                              TZqCustomRichText* Editor, TColor& Color)>;
// Test it before calling, because an empty std::function throws when called. The picker just
// reports the colour; the dispatcher writes it, turning "no colour" into number -1, which removes
// the attribute.
extern TZqSelectColorProc ZqSelectColor;
// Shows the table-size picker under Sender (nil: no anchor) and inserts a
// table of the chosen size into Editor; true when a table went in, false
// when the picker was closed without a choice.
using TZqShowTableSelectProc = std::function<bool(TWinControl* Parent, TWinControl* Sender,
                                                  TZqCustomRichText* Editor, bool AllowNested)>;
// Unlike the colour picker this one changes the document itself, so its result must be exact: the
// dispatcher calls ChangeApplied on true alone. Changing has been asked before it opens.
extern TZqShowTableSelectProc ZqShowTableSelect;
