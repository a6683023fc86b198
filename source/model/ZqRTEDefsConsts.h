// The attribute vocabulary of the document model and the localizable
// user-interface texts of the model.
//
// Every formatting property is an attribute code from 1 to 255. Codes 1 to
// 179 are described by the attribute-code table; 1 to 16 are the character
// codes. Three codes beyond the table are in use (181, 182, 215).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/rtl/types.h"
#include "source/model/ZqRTEDefsTypes.h"

// Kind of value an attribute code holds.
enum TZqExpectedValueForCode : uint8_t {
  zqexInteger,  // a plain signed number
  zqexTW,       // a length in twips
  zqexBITS,     // a bit set
  zqexPERCENT,  // a percentage
  zqexPT,       // a size in points x 100
  zqexFONT,     // an index into the document's font table
  zqexCHARSET,  // a character set number
  zqexCOLOR,    // an index into the document's colour palette
  zqexSTRING,   // a number in the document's string pool (0 = no text)
  zqexBOOL      // 0 or 1
};

// One row of the attribute vocabulary.
struct TZqCodeNameRec {
  const char* name;  // full name, used by the style string, INI form and dialogs
  const char* abr;   // abbreviation, the short form of the style string
  TZqExpectedValueForCode exp;
  const char* hint;  // one-line English description
};

constexpr int ZqCodeNameCount = 179;
constexpr int ZqFirstCharCode = 1;
constexpr int ZqLastCharCode = 16;

// Record k describes code k + 1.
extern const TZqCodeNameRec ZqCodeNames[ZqCodeNameCount];

// The row of a code, nullptr outside 1..179.
const TZqCodeNameRec* ZqCodeNameRec(int code);
// Kind of a code; codes outside the table hold plain numbers.
TZqExpectedValueForCode ZqCodeKind(int code);
// Code of a full name (ASCII case ignored) or of an abbreviation (exact);
// 0 when none. Both search from code 179 down, so the higher code wins.
int ZqCodeFromName(std::string_view name);
int ZqCodeFromAbbreviation(std::string_view abr);

// Codes of the table, named after their full names.
constexpr int ZqAT_CharFont = 1;
constexpr int ZqAT_CharCharset = 2;
constexpr int ZqAT_CharFontSize = 3;
constexpr int ZqAT_CharWidth = 4;
constexpr int ZqAT_CharEffect = 5;
constexpr int ZqAT_CharStyleMask = 6;
constexpr int ZqAT_CharStyleON = 7;
constexpr int ZqAT_CharColor = 8;
constexpr int ZqAT_CharBGColor = 9;
constexpr int ZqAT_CharSpacing = 10;
constexpr int ZqAT_CharLevel = 11;
constexpr int ZqAT_CharHighlight = 12;
constexpr int ZqAT_UnderlineMode = 13;
constexpr int ZqAT_UnderlineColor = 14;
constexpr int ZqAT_TextLanguage = 15;
constexpr int ZqAT_CharStyleSheet = 16;
constexpr int ZqAT_IndentLeft = 17;
constexpr int ZqAT_IndentRight = 18;
constexpr int ZqAT_IndentFirst = 19;
constexpr int ZqAT_SpaceBefore = 20;
constexpr int ZqAT_SpaceAfter = 21;
constexpr int ZqAT_LineHeight = 22;
constexpr int ZqAT_SpaceBetween = 23;
constexpr int ZqAT_PaddingLeft = 24;
constexpr int ZqAT_PaddingRight = 25;
constexpr int ZqAT_PaddingTop = 26;
constexpr int ZqAT_PaddingBottom = 27;
constexpr int ZqAT_WordSpacing = 28;
constexpr int ZqAT_Alignment = 29;
constexpr int ZqAT_VertAlignment = 30;
constexpr int ZqAT_NumberStyle = 31;
constexpr int ZqAT_NumberLevel = 32;
constexpr int ZqAT_NumberMode = 33;
constexpr int ZqAT_NumberTEXTB = 34;
constexpr int ZqAT_NumberTEXTA = 35;
constexpr int ZqAT_NumberTEXT = 36;
constexpr int ZqAT_Number_STARTAT = 37;
constexpr int ZqAT_Number_ALIGN = 38;
constexpr int ZqAT_Number_SPACE = 39;
constexpr int ZqAT_NumberFONT = 40;
constexpr int ZqAT_NumberFONTSIZE = 41;
constexpr int ZqAT_NumberFONTColor = 42;
constexpr int ZqAT_NumberFONTSTYLES = 43;
constexpr int ZqAT_NumberINDENT = 44;
constexpr int ZqAT_NumberFLAGS = 45;
constexpr int ZqAT_NumberPICTURE = 46;
constexpr int ZqAT_Number_Group = 47;
constexpr int ZqAT_Number_Abstract = 48;
constexpr int ZqAT_Number_RES3 = 49;
constexpr int ZqAT_BGColor = 50;
constexpr int ZqAT_FGColor = 51;
constexpr int ZqAT_ShadingValue = 52;
constexpr int ZqAT_ShadingType = 53;
constexpr int ZqAT_BGBitMap = 54;
constexpr int ZqAT_BGBitMapMode = 55;
constexpr int ZqAT_AParRes1 = 56;
constexpr int ZqAT_AParRes2 = 57;
constexpr int ZqAT_AParRes3 = 58;
constexpr int ZqAT_GROUPLEVEL = 59;
constexpr int ZqAT_BorderTypeL = 60;
constexpr int ZqAT_BorderTypeT = 61;
constexpr int ZqAT_BorderTypeR = 62;
constexpr int ZqAT_BorderTypeB = 63;
constexpr int ZqAT_BorderTypeDiaTLBR = 64;
constexpr int ZqAT_BorderTypeDiaTRBL = 65;
constexpr int ZqAT_BorderWidthL = 66;
constexpr int ZqAT_BorderWidthT = 67;
constexpr int ZqAT_BorderWidthR = 68;
constexpr int ZqAT_BorderWidthB = 69;
constexpr int ZqAT_BorderWidthDiaTLBR = 70;
constexpr int ZqAT_BorderWidthDiaTRBL = 71;
constexpr int ZqAT_BorderColorL = 72;
constexpr int ZqAT_BorderColorT = 73;
constexpr int ZqAT_BorderColorR = 74;
constexpr int ZqAT_BorderColorB = 75;
constexpr int ZqAT_BorderColorDiaTLBR = 76;
constexpr int ZqAT_BorderColorDiaTRBL = 77;
constexpr int ZqAT_BorderTypeH = 78;
constexpr int ZqAT_BorderWidthH = 79;
constexpr int ZqAT_BorderColorH = 80;
constexpr int ZqAT_BorderTypeV = 81;
constexpr int ZqAT_BorderWidthV = 82;
constexpr int ZqAT_BorderColorV = 83;
constexpr int ZqAT_BorderTypeBar = 84;
constexpr int ZqAT_BorderWidthBar = 85;
constexpr int ZqAT_BorderColorBar = 86;
constexpr int ZqAT_BorderType = 87;
constexpr int ZqAT_BorderWidth = 88;
constexpr int ZqAT_BorderColor = 89;
constexpr int ZqAT_BorderFlags = 90;
constexpr int ZqAT_PaddingAll = 91;
constexpr int ZqAT_ParProtected = 92;
constexpr int ZqAT_ParKeep = 93;
constexpr int ZqAT_ParKeepN = 94;
constexpr int ZqAT_paresD = 95;
constexpr int ZqAT_paresE = 96;
constexpr int ZqAT_paresF = 97;
constexpr int ZqAT_paresG = 98;
constexpr int ZqAT_paresH = 99;
constexpr int ZqAT_paresI = 100;
constexpr int ZqAT_paresJ = 101;
constexpr int ZqAT_Box_HPositionMode = 102;
constexpr int ZqAT_Box_VPositionMode = 103;
constexpr int ZqAT_BoxWidth = 104;
constexpr int ZqAT_BoxHeight = 105;
constexpr int ZqAT_BoxMinWidth = 106;
constexpr int ZqAT_BoxMinHeight = 107;
constexpr int ZqAT_BoxMaxWidth = 108;
constexpr int ZqAT_BoxMaxHeight = 109;
constexpr int ZqAT_BoxOverflow = 110;
constexpr int ZqAT_Box_XPos = 111;
constexpr int ZqAT_Box_YPos = 112;
constexpr int ZqAT_Boy_ZIndex = 113;
constexpr int ZqAT_Box_TextDistanceX = 114;
constexpr int ZqAT_Box_TextDistanceY = 115;
constexpr int ZqAT_Box_NoWrapMode = 116;
constexpr int ZqAT_Box_TextFlow = 117;
constexpr int ZqAT_Box_Align = 118;
constexpr int ZqAT_BoxWidth_PC = 119;
constexpr int ZqAT_BoxMarginLeft = 120;
constexpr int ZqAT_BoxMarginRight = 121;
constexpr int ZqAT_Display = 122;
constexpr int ZqAT_Visibility = 123;
constexpr int ZqAT_VisibilityOptions = 124;
constexpr int ZqAT_NoWrap = 125;
constexpr int ZqAT_ParID = 126;
constexpr int ZqAT_ParFlags = 127;
// ParFlags bit: the paragraph leaves out its space before (after) where the
// paragraph before (after) it has the same paragraph style, so the items of
// a list stand together while the list keeps its space to other text.
constexpr int32_t kZqParFlagContextualSpace = 0x10000;
constexpr int ZqAT_HTMLSyntax = 128;
constexpr int ZqAT_BANDFLAGS_1 = 129;
constexpr int ZqAT_BANDFLAGS_2 = 130;
constexpr int ZqAT_BANDPAR_1 = 131;
constexpr int ZqAT_BANDPAR_2 = 132;
constexpr int ZqAT_BANDPAR_STR = 133;
constexpr int ZqAT_CounterReset = 134;
constexpr int ZqAT_CounterID = 135;
constexpr int ZqAT_CounterIncrement = 136;
constexpr int ZqAT_ContentBefore = 137;
constexpr int ZqAT_ContentAfter = 138;
constexpr int ZqAT_ContentDefault = 139;
constexpr int ZqAT_LINENUM_INC = 140;
constexpr int ZqAT_LINENUM_X = 141;
constexpr int ZqAT_LINENUM_START = 142;
constexpr int ZqAT_LINENUM_FLAGS = 143;
constexpr int ZqAT_COLUMNS = 144;
constexpr int ZqAT_COLUMN_X = 145;
constexpr int ZqAT_COLFLAGS = 146;
constexpr int ZqAT_COLRES1 = 147;
constexpr int ZqAT_COLRES2 = 148;
constexpr int ZqAT_COLRES3 = 149;
constexpr int ZqAT_PAR_NAME = 150;
constexpr int ZqAT_PAR_COMMAND = 151;
constexpr int ZqAT_PAR_FORMAT = 152;
constexpr int ZqAT_paresA = 153;
constexpr int ZqAT_ParProtectStyle = 154;
constexpr int ZqAT_ParOnlyNumbers = 155;
constexpr int ZqAT_ParOneLine = 156;
constexpr int ZqAT_paresB = 157;
constexpr int ZqAT_paresC = 158;
constexpr int ZqAT_NumberStart = 159;
constexpr int ZqAT_ParIsOutline = 160;
constexpr int ZqAT_ParOutlineBreak = 161;
constexpr int ZqAT_paresK = 162;
constexpr int ZqAT_ParCaption = 163;
constexpr int ZqAT_paresM = 164;
constexpr int ZqAT_paresN = 165;
constexpr int ZqAT_paresO = 166;
constexpr int ZqAT_paresP = 167;
constexpr int ZqAT_USERPROPA = 168;
constexpr int ZqAT_USERPROPB = 169;
constexpr int ZqAT_CellSpaceL = 170;
constexpr int ZqAT_CellSpaceR = 171;
constexpr int ZqAT_CellSpaceT = 172;
constexpr int ZqAT_CellSpaceB = 173;
constexpr int ZqAT_CELLFlags = 174;
constexpr int ZqAT_COLWIDTH_PC = 175;
constexpr int ZqAT_COLWIDTH = 176;
constexpr int ZqAT_ROWDefaultHeight = 177;
constexpr int ZqAT_CellRes1 = 178;
constexpr int ZqAT_CellRes2 = 179;

// Codes used beyond the table.
constexpr int ZqAT_NextStyleName = 181;     // name of the style that follows (string pool)
constexpr int ZqAT_MissingBaseStyle = 182;  // base style name not found on reading (string pool)
constexpr int ZqAT_DropCap = 183;           // the paragraph starts with a drop cap (ZqDropCap.h)
constexpr int ZqAT_CellSpan = 215;          // grid columns or merged cells a cell spans

// Localizable texts of the document model, in table order.
enum TZqVCLString : uint8_t {
  meDefaultUnit_INCH_or_CM,
  meUnitInch,
  meUnitCm,
  meDecimalSeperator,
  meDefaultCharSet,
  meFilterRTF,
  meFilterHTML,
  meFilterTXT,
  meFilterXML,
  meFilterCSS,
  meFilterCustom,
  meFilterALL,
  meFilter,
  meFilterMime,
  meUserCancel,
  meReady,
  meReading,
  meWriting,
  meFormatA,
  meFormatB,
  meClearMemory,
  meNoSelection,
  meRichText,
  mePlainText,
  meSysError,
  meClearTabs,
  meObjGraphicFilter,
  meObjGraphicFilterExt,
  meObjTextFilter,
  meObjNotSupported,
  meObjGraphicNotLinked,
  meObjDelete,
  meObjInsert,
  meSaveChangedText,
  meClearChangedText,
  meCannotRenameFile,
  meErrorWriteToFile,
  meErrorReadingFile,
  meRecursiveToolbarUsage,
  meWrongScreenmode,
  meTextNotFound,
  meUndefinedInsertpoint,
  meNotSupportedProperty,
  meUseOnlyBitmaps,
  meWrongUsageOfFastAppend,
  mePaletteCompletelyUsed,
  meWriterClassNotFound,
  meReaderClassNotFound,
  meWrongArgumentError,
  meIOClassError,
  meNotSupportedError,
  meutNone,
  meutAny,
  meutInput,
  meutDeleteText,
  meutChangeAttributes,
  meutChangeIndent,
  meutChangeSpacing,
  meutChangeAlignment,
  meutChangeTabs,
  meutChangeBorder,
  meutDeleteSelection,
  meutDragAndDrop,
  meutPaste,
  meutChangeTable,
  meutChangeGraphic,
  meutChangeCode,
  meutUpdateStyle,
  meutChangeTemplate,
  meutInsertBookmark,
  meutInsertHyperlink,
  meutInsertField,
  meDiaAlLeft,
  meDiaAlCenter,
  meDiaAlRight,
  meDiaAlJustified,
  meDiaYes,
  meDiaNo,
  meTkLeft,
  meTkCenter,
  meTkRight,
  meTkDecimal,
  meSpacingMultiple,
  meSpacingAtLeast,
  meSpacingExact,
  mePaperCustom,
  meWrongFormat,
  meReportTemplateErr,
  meUnicodeModeNotActivated,
  meUndefinedValue,
  meUndefinedStyle,
  meTransparent,
  meNeutralColor,
  meCreateNewStyle,
  meNewStyleName,
  meEditCurrStyle,
  meTextFoundAndReplaced,
  zqCannotInsObject,
  zqInsertTextField,
  zqInsertTextField_Name,
  zqInsertMailmergeField,
  zqInsertMailmergeField_Name,
  zqInsertBookmark,
  zqInsertBookmark_Name,
  zqInsertEditField,
  zqInsertEditField_Name,
  zqInsertHyperlink,
  zqInsertHyperlink_Name,
  zqInsertHyperlink_URL,
  zqZoomNormal,
  zqZoom100,
  zqZoomPageWidth,
  zqZoomPageHeight,
  zqZoomTwoPages,
  zqThumbnails
};
constexpr int ZqVCLStringCount = 115;

// Current text of an entry. For meFilter the combined file filter: the
// web-archive variant when that switch is on, with an announced custom
// format's filter in front.
UnicodeString GetVCLString(TZqVCLString entry);
// Replaces the text of an entry (the localization component does this).
void SetVCLString(TZqVCLString entry, const UnicodeString& text);
// Enumeration names, by which a localization addresses the entries.
const char* ZqVCLStringName(TZqVCLString entry);
bool ZqVCLStringFromName(std::string_view name, TZqVCLString& entry);

// Selects the file filter with web archives for meFilter (off by default).
void SetZqFilterWithWebArchives(bool on);
bool ZqFilterWithWebArchives();
// A format unit announces its own file format at start-up: its filter
// becomes the meFilterCustom text and comes first in the meFilter text.
void ZqAnnounceCustomFileFormat(const UnicodeString& filter, const AnsiString& extension);
bool ZqCustomFileFormat();
AnsiString ZqCustomFileFormatExt();

// Localizable names of the page ranges.
UnicodeString GetPageRangeName(TZqPagePropertyRange range);
void SetPageRangeName(TZqPagePropertyRange range, const UnicodeString& text);
const char* ZqPagePropertyRangeIdent(TZqPagePropertyRange range);

// Names of the block kinds (the localization may replace them too).
UnicodeString GetBlockKindName(TZqPagePropertyKind kind);
void SetBlockKindName(TZqPagePropertyKind kind, const UnicodeString& text);
const char* ZqPagePropertyKindIdent(TZqPagePropertyKind kind);

// Element names of the paragraph kinds in the native format.
const char* ZqParagraphTypeTag(TZqParagraphType type);

// Shown instead of a data field whose table template cannot be found.
constexpr const char16_t* ZqMissingTemplateFieldText = u"{ERR}";

// Start-up and shut-down of the constants unit: load and release the
// localized tables.
void ZqRTEDefsConstsStartup();
void ZqRTEDefsConstsShutdown();
