// The action table: the 155 editor actions with their command codes,
// captions, hints and default pictures; the current (localized) texts of
// every action; the pictures of the icon strip by icon name; and the
// process-wide re-localize chain through which actions and toolbars
// refresh their texts after a change of language.
#pragma once

#include <cstdint>

#include "platform/rtl/types.h"

class TBitmap;

enum TQuorvexActionStyle : uint8_t {
  zqaZoomIn, zqaZoomOut, zqaBBottom, zqaBInner, zqaBLeft, zqaBAllOff, zqaBAllOn, zqaBOuter,
  zqaBRight, zqaBTop, zqaBullets, zqaCancel, zqaCenter, zqaClose, zqaCopy, zqaCreateTable,
  zqaCut, zqaDecIndent, zqaDelete, zqaCombineCell, zqaAdd, zqaDelRow, zqaEdit, zqaExit,
  zqaSearch, zqaFitHeight, zqaFitWidth, zqaSellAll, zqaHidden, zqaIncIndent, zqaSplitCells,
  zqaInsRow, zqaItalic, zqaBold, zqaJustified, zqaLeft, zqaProtected, zqaNew, zqaNext, zqaNorm,
  zqaNumbers, zqaOpen, zqaPaste, zqaOK, zqaUndo, zqaToEnd, zqaToStart, zqaBack, zqaPrint,
  zqaPriorPage, zqaPrinterSetup, zqaNextPage, zqaReplace, zqaRight, zqaRTFCode, zqaSave,
  zqaHideSelection, zqaSelectColumn, zqaSelectRow, zqaFindNext, zqaSpellcheck, zqaUnderline,
  zqaStrikeout, zqaSubscript, zqaSuperscript, zqaUppercase, zqaSmallCaps, zqaInsCol, zqaDelCol,
  zqaPrintDialog, zqaDeleteText, zqaRedo, zqaInsertNumber, wapInsertField, zqaIsOutline,
  zqaOutlineUp, zqaOutlineDown, zqaEditHyperlink, zqaHyperlinkStyle, zqaSpellAsYouGo,
  zqaStartThesaurus, zqaFontSelection, zqaFontSizeSelection, zqaFontColorSelection,
  zqaFontBKColorSelection, zqaParColorSelection, zqaParStyleSelection, zqaParProtect,
  zqaParKeep, zqaInsImage, zqaInsSymbol, zqaInsPagenr, zqaInsPageCount, zqaManageHeaderFooter,
  wapInsFootnote, zqaColumnsOff, zqaColumns2, zqaColunms3, zqaColunms4, zqaIncFontsize,
  zqaDecFontsize, zqaNormalizeAttributes, zqaCopyStyle, zqaStyleBrush, zqaImageWrapRight,
  zqaImageWrapLeft, zqaImageWrapBoth, zqaImageNoWrap, zqaImageProperties, zqaPreviewDialog,
  zqaSetupPage, zqaShowMargins, zqaZoom100, zqaZoomWidth, zqaZoomFull, zqaLayoutNormal,
  zqaLayoutFull, zqLayoutDouble, zqLayoutColumns, zqaCombineColumns, zqaSplitColumns,
  zqaSplitRows, zqaMergeRows, zqaCombineTables, zqaSplitTable, zqaMoveHighlight, zqaMoveTable,
  zqaMoveBookmark, zqaMoveImage, zqaMoveNextItem, zqaMoveHeader, zqaMoveFooter,
  zqaMoveHyperlink, zqaMoveAnnotation, zqaMovePagebreak, zqaMoveField, zqaMoveFootnote,
  zqaDiaBorders, zqaDiaBulletOutline, zqaDiaFormulas, zqaDiaParagraphProperties,
  zqaDiaTabstops, zqaDiaEditCurrentStyle, zqaDiaStyleSheet, zqaDiaSectionProps,
  zqaDiaCreateTable, zqaDiaReportBand, zqaDiaPDFExport, zqaShowGridlines, zqaShowSpecialchar,
  zqaToUppercase, zqaToLowercase, zqaInsPagenrNext, zqaInsPagenrPrev, zqaInsDate
};
constexpr int32_t kZqActionStyleCount = 155;

// One row of the action table.
struct TZqActionRow {
  const char16_t* Name;  // the style's name, also its key in the language data
  int32_t Group;
  int32_t Number;
  const char16_t* Caption;  // the default caption
};
const TZqActionRow& ZqActionRow(TQuorvexActionStyle Style);
// The default picture of a style: its entry in the action-image table,
// else the image of the first standard toolbar button with the style's
// command, else -1.
int32_t ZqDefaultImageIndex(TQuorvexActionStyle Style);

// The current caption and hint of the first row with that command; false
// with empty texts when there is none.
bool FindActionTexts(int32_t Group, int32_t Number, UnicodeString& Caption,
                     UnicodeString& Hint);
void GetActionTexts(TQuorvexActionStyle Style, UnicodeString& Caption, UnicodeString& Hint);
void GetActionCode(TQuorvexActionStyle Style, int32_t& Number, int32_t& Group);

// The image index of the first standard button with that icon name
// (ignoring case); -1 when none.
int32_t FindActionIcon(const UnicodeString& Name);
// The picture of an icon name, 16 pixels high and 16 (Single) or 32 pixels
// wide (the normal and the disabled picture), fuchsia transparent; cached
// per name. A name without a row gives an empty (fuchsia) picture; nil
// when the strip cannot be had.
TBitmap* GetActionIcon(const UnicodeString& Name, bool Single);

// Reads the current captions and hints from the process-wide localization
// service (key "ZqAction/" and the style name, lines C= and H=), then runs
// the re-localize chain. Without the service nothing happens.
void LoadActionStrings();

// The re-localize chain: each unit that takes part saves the current
// routine at its start-up, installs its own (which does its work and then
// calls the saved one) and restores the saved routine at shut-down.
using TZqRelocalizeProc = void (*)();
extern TZqRelocalizeProc ZqRelocalizeChain;
// Runs the chain once (nothing when it is empty).
void ZqRelocalize();

// Tests reach the strip's loader: a failing loader means no pictures at
// all (nil restores the built-in strip).
using TZqIconStripLoader = const TBitmap* (*)();
void ZqSetIconStripLoaderForTest(TZqIconStripLoader Loader);

// The unit's start-up and shut-down.
void ZqActnStrStartup();
void ZqActnStrShutdown();
