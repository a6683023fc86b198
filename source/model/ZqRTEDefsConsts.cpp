/*
 * Gives property codes, user interface texts, page ranges, block kinds and paragraph types their
 * names, through tables in which the position is the key. Constant tables hold the identifiers and
 * default texts. A writable copy of the texts sits behind Tables(): ZqRTEDefsConstsStartup fills
 * it, the setters change it and ZqRTEDefsConstsShutdown empties it. Translations therefore have to
 * be set after start-up, and before it the text getters return empty strings. The file filter is
 * the one text put together on request, from stored entries and two switches.
 */
#include "source/model/ZqRTEDefsConsts.h"

#include <array>

#include "platform/rtl/strutils.h"

// Row i describes code i + 1, as the numbers at the right show: CharFontSize is at index 2 and so
// is code 3. The order is therefore part of the meaning: a row put in or taken out shifts the
// codes of the rows after it, and a code without a use still needs its row. The name lookups build
// string views from the entries, so no row may have a null name. If ZqCodeNameCount grew without
// new rows, the array would end in such rows.
const TZqCodeNameRec ZqCodeNames[ZqCodeNameCount] = {
    {"CharFont", "cF", zqexFONT, "font: index into the document font table"},  // 1
    {"CharCharset", "cCS", zqexCHARSET, "character set of the font"},          // 2
    {"CharFontSize", "cS", zqexPT, "font size in points x 100"},               // 3
    {"CharWidth", "cW", zqexInteger, "character width scaling"},               // 4
    {"CharEffect", "cE", zqexBITS, "special character effects"},               // 5
    {"CharStyleMask", "cSM", zqexBITS,
     "character style mask: which style bits code 7 decides"},                    // 6
    {"CharStyleON", "cSO", zqexBITS, "character style bits that are on"},         // 7
    {"CharColor", "cC", zqexCOLOR, "text colour (palette index)"},                // 8
    {"CharBGColor", "cBC", zqexCOLOR, "text background colour (palette index)"},  // 9
    {"CharSpacing", "cSP", zqexTW, "letter spacing in twips"},                    // 10
    {"CharLevel", "cLVL", zqexInteger,
     "raise (positive) or lower (negative) in half points"},    // 11
    {"CharHighlight", "cHigh", zqexInteger, "highlight mode"},  // 12
    {"UnderlineMode", "cUL", zqexInteger,
     "underline mode (0 off, 1 solid, 2 double, 3 dotted ...)"},                      // 13
    {"UnderlineColor", "cUC", zqexCOLOR, "underline colour (palette index)"},         // 14
    {"TextLanguage", "cB", zqexInteger, "language id of the text"},                   // 15
    {"CharStyleSheet", "cSTY", zqexInteger, "character style (style number)"},        // 16
    {"IndentLeft", "IL", zqexTW, "left indent"},                                      // 17
    {"IndentRight", "IR", zqexTW, "right indent"},                                    // 18
    {"IndentFirst", "IF", zqexTW, "first-line indent, relative to the left indent"},  // 19
    {"SpaceBefore", "SB", zqexTW, "space before"},                                    // 20
    {"SpaceAfter", "SA", zqexTW, "space after"},                                      // 21
    {"LineHeight", "LH", zqexPERCENT,
     "line height in percent; takes precedence over code 23"},                              // 22
    {"SpaceBetween", "SL", zqexTW, "line spacing: negative = exact, positive = at least"},  // 23
    {"PaddingLeft", "PL", zqexTW, "padding left"},                                          // 24
    {"PaddingRight", "PR", zqexTW, "padding right"},                                        // 25
    {"PaddingTop", "PT", zqexTW, "padding top"},                                            // 26
    {"PaddingBottom", "PB", zqexTW, "padding bottom"},                                      // 27
    {"WordSpacing", "WS", zqexInteger, "word spacing: 0 default, else percent of an em"},   // 28
    {"Alignment", "AL", zqexInteger,
     "paragraph alignment (TParAlign: 0 left, 1 center, 2 right, 3 justified)"},           // 29
    {"VertAlignment", "VAL", zqexInteger, "vertical alignment in cells (TParVertAlign)"},  // 30
    {"NumberStyle", "NSTY", zqexInteger, "numbering style number"},                        // 31
    {"NumberLevel", "NLVL", zqexInteger, "numbering/outline level (1-9; 0 none)"},         // 32
    {"NumberMode", "NMOD", zqexInteger, "numbering mode"},                                 // 33
    {"NumberTEXTB", "NTB", zqexSTRING, "text before the number (string pool)"},            // 34
    {"NumberTEXTA", "NTA", zqexSTRING, "text after the number (string pool)"},             // 35
    {"NumberTEXT", "NT", zqexSTRING,
     "number text: characters 1 to 10 are level placeholders (string pool)"},              // 36
    {"Number_STARTAT", "NST", zqexInteger, "start value when first in its level"},         // 37
    {"Number_ALIGN", "NA", zqexInteger, "number alignment (0 left, 1 center, 2 right)"},   // 38
    {"Number_SPACE", "NSP", zqexInteger, "minimum distance from the number to the text"},  // 39
    {"NumberFONT", "NF", zqexFONT, "font of the number"},                                  // 40
    {"NumberFONTSIZE", "NFS", zqexInteger, "font size of the number, points x 100"},       // 41
    {"NumberFONTColor", "NFC", zqexPT, "colour of the number"},                            // 42
    {"NumberFONTSTYLES", "NFSty", zqexInteger, "character style bits of the number"},      // 43
    {"NumberINDENT", "NIND", zqexTW, "numbering indent (older form of 17/19)"},            // 44
    {"NumberFLAGS", "NFLAGS", zqexInteger, "numbering flags"},                             // 45
    {"NumberPICTURE", "NPIC", zqexInteger, "reserved (number pictures)"},                  // 46
    {"Number_Group", "NGrp", zqexInteger, "number group"},                                 // 47
    {"Number_Abstract", "NAbst", zqexInteger, "abstract ancestor of the number"},          // 48
    {"Number_RES3", "NRes3", zqexInteger, "reserved"},                                     // 49
    {"BGColor", "bgBC", zqexCOLOR, "background colour (palette index)"},                   // 50
    {"FGColor", "bgFC", zqexCOLOR, "foreground shading colour (palette index)"},           // 51
    {"ShadingValue", "shadV", zqexPERCENT, "shading value in percent"},                    // 52
    {"ShadingType", "shadT", zqexInteger, "shading pattern type"},                         // 53
    {"BGBitMap", "bgBit", zqexInteger, "background image"},                                // 54
    {"BGBitMapMode", "bgBitM", zqexInteger, "background image mode bits"},                 // 55
    {"AParRes1", "parres1", zqexInteger, "reserved"},                                      // 56
    {"AParRes2", "parres2", zqexInteger, "reserved"},                                      // 57
    {"AParRes3", "parres3", zqexInteger, "reserved"},                                      // 58
    {"GROUPLEVEL", "grplvl", zqexInteger, "paragraph or row group level"},                 // 59
    {"BorderTypeL", "brTL", zqexInteger, "line type of the left border"},                  // 60
    {"BorderTypeT", "brTT", zqexInteger, "line type of the top border"},                   // 61
    {"BorderTypeR", "brTR", zqexInteger, "line type of the right border"},                 // 62
    {"BorderTypeB", "brTB", zqexInteger, "line type of the bottom border"},                // 63
    {"BorderTypeDiaTLBR", "brTDa", zqexInteger,
     "line type of the diagonal top-left to bottom-right"},  // 64
    {"BorderTypeDiaTRBL", "brTDb", zqexInteger,
     "line type of the diagonal top-right to bottom-left"},                           // 65
    {"BorderWidthL", "brWL", zqexInteger, "width of the left border"},                // 66
    {"BorderWidthT", "brWT", zqexInteger, "width of the top border"},                 // 67
    {"BorderWidthR", "brWR", zqexInteger, "width of the right border"},               // 68
    {"BorderWidthB", "brEB", zqexInteger, "width of the bottom border"},              // 69
    {"BorderWidthDiaTLBR", "brWDa", zqexInteger, "width of the first diagonal"},      // 70
    {"BorderWidthDiaTRBL", "brWDb", zqexInteger, "width of the second diagonal"},     // 71
    {"BorderColorL", "brCL", zqexCOLOR, "colour of the left border"},                 // 72
    {"BorderColorT", "brCT", zqexCOLOR, "colour of the top border"},                  // 73
    {"BorderColorR", "brCR", zqexCOLOR, "colour of the right border"},                // 74
    {"BorderColorB", "brCB", zqexCOLOR, "colour of the bottom border"},               // 75
    {"BorderColorDiaTLBR", "brCDa", zqexCOLOR, "colour of the first diagonal"},       // 76
    {"BorderColorDiaTRBL", "brCDb", zqexCOLOR, "colour of the second diagonal"},      // 77
    {"BorderTypeH", "brTH", zqexInteger, "line type of all inner horizontal lines"},  // 78
    {"BorderWidthH", "brWH", zqexInteger, "width of all inner horizontal lines"},     // 79
    {"BorderColorH", "brCH", zqexCOLOR, "colour of all inner horizontal lines"},      // 80
    {"BorderTypeV", "brTV", zqexInteger, "line type of all inner vertical lines"},    // 81
    {"BorderWidthV", "brWV", zqexInteger, "width of all inner vertical lines"},       // 82
    {"BorderColorV", "brCV", zqexCOLOR, "colour of all inner vertical lines"},        // 83
    {"BorderTypeBar", "brTBa", zqexInteger, "line type of the bar line"},             // 84
    {"BorderWidthBar", "brWBa", zqexInteger, "width of the bar line"},                // 85
    {"BorderColorBar", "brCBa", zqexCOLOR, "colour of the bar line"},                 // 86
    {"BorderType", "brT", zqexInteger, "line type of all lines"},                     // 87
    {"BorderWidth", "brW", zqexInteger, "width of all lines"},                        // 88
    {"BorderColor", "brC", zqexCOLOR, "colour of all lines"},                         // 89
    {"BorderFlags", "brFL", zqexInteger,
     "border flags: which lines are drawn; no border without them"},                           // 90
    {"PaddingAll", "Pall", zqexInteger, "padding on all sides; codes 24-27 take precedence"},  // 91
    {"ParProtected", "ParProtect", zqexInteger, "paragraph protected against editing"},        // 92
    {"ParKeep", "ParKeep", zqexInteger, "keep the paragraph together"},                        // 93
    {"ParKeepN", "ParKeepN", zqexInteger, "keep with the next paragraph"},                     // 94
    {"paresD", "resD", zqexInteger, "reserved"},                                               // 95
    {"paresE", "resE", zqexInteger, "reserved"},                                               // 96
    {"paresF", "resF", zqexInteger, "reserved"},                                               // 97
    {"paresG", "resG", zqexInteger, "reserved"},                                               // 98
    {"paresH", "resH", zqexInteger, "reserved"},                                               // 99
    {"paresI", "resI", zqexInteger, "reserved"},  // 100
    {"paresJ", "resJ", zqexInteger, "reserved"},  // 101
    {"Box_HPositionMode", "bxHM", zqexInteger,
     "horizontal position mode of a box (normal, relative, absolute, fixed, aligned)"},  // 102
    {"Box_VPositionMode", "bxVM", zqexInteger, "vertical position mode of a box"},       // 103
    {"BoxWidth", "bxW", zqexInteger, "box or table width"},                              // 104
    {"BoxHeight", "bxH", zqexInteger, "box height"},                                     // 105
    {"BoxMinWidth", "bxMW", zqexInteger, "minimum box width"},                           // 106
    {"BoxMinHeight", "bxMH", zqexInteger,
     "minimum box height; also the minimum row height"},                                      // 107
    {"BoxMaxWidth", "bxMxW", zqexInteger, "maximum box width"},                               // 108
    {"BoxMaxHeight", "bxMxH", zqexInteger, "maximum box height; also the exact row height"},  // 109
    {"BoxOverflow", "bxOV", zqexInteger, "box overflow"},                                     // 110
    {"Box_XPos", "bxX", zqexInteger, "reserved (box x)"},                                     // 111
    {"Box_YPos", "bxY", zqexInteger, "reserved (box y)"},                                     // 112
    {"Boy_ZIndex", "bxZ", zqexInteger, "stacking order"},                                     // 113
    {"Box_TextDistanceX", "bxDistX", zqexInteger,
     "horizontal distance of a frame from the text, twips"},  // 114
    {"Box_TextDistanceY", "bxDistY", zqexInteger,
     "vertical distance of a frame from the text, twips"},                             // 115
    {"Box_NoWrapMode", "bxNWR", zqexInteger, "no wrapping left or right of the box"},  // 116
    {"Box_TextFlow", "bxFlow", zqexInteger, "reserved (text flow)"},                   // 117
    {"Box_Align", "bxA", zqexInteger,
     "alignment of a box or image; overrides the position"},                               // 118
    {"BoxWidth_PC", "bxWpc", zqexInteger, "width of a table or row in percent"},           // 119
    {"BoxMarginLeft", "bxMargL", zqexInteger, "left margin of a table"},                   // 120
    {"BoxMarginRight", "bxMargR", zqexInteger, "right margin of a table"},                 // 121
    {"Display", "dspl", zqexInteger, "display (none hides; inline or block for images)"},  // 122
    {"Visibility", "vis", zqexInteger, "visibility"},                                      // 123
    {"VisibilityOptions", "visO", zqexInteger, "reserved"},                                // 124
    {"NoWrap", "nwrap", zqexInteger, "no-wrap length in characters (0 neutral)"},          // 125
    {"ParID", "ID", zqexInteger, "paragraph id (any value)"},                              // 126
    {"ParFlags", "FL", zqexInteger, "paragraph flags (styles only)"},                      // 127
    {"HTMLSyntax", "HTMSTX", zqexInteger, "flags set by the HTML reader"},                 // 128
    {"BANDFLAGS_1", "BANDFLAGS_1", zqexInteger, "report band flags 1"},                    // 129
    {"BANDFLAGS_2", "BANDFLAGS_2", zqexInteger, "report band flags 2"},                    // 130
    {"BANDPAR_1", "BANDPAR_1", zqexInteger, "report band parameter 1"},                    // 131
    {"BANDPAR_2", "BANDPAR_2", zqexSTRING, "report band variables (string pool)"},         // 132
    {"BANDPAR_STR", "BANDPAR_STR", zqexSTRING, "report band text (string pool)"},          // 133
    {"CounterReset", "CounterReset", zqexInteger,
     "counter reset: low word counter id (0 = current numbering style), high word value"},  // 134
    {"CounterID", "CounterID", zqexInteger, "counter id"},                                  // 135
    {"CounterIncrement", "CounterIncrement", zqexInteger, "counter increment"},             // 136
    {"ContentBefore", "ContentBefore", zqexInteger, "generated text before"},               // 137
    {"ContentAfter", "ContentAfter", zqexInteger, "generated text after"},                  // 138
    {"ContentDefault", "ContentDefault", zqexInteger,
     "generated text for an empty element"},                                         // 139
    {"LINENUM_INC", "LINENUM_INC", zqexInteger, "line numbering step (default 1)"},  // 140
    {"LINENUM_X", "LINENUM_X", zqexInteger,
     "distance of line numbers from the text, twips (default 360)"},                   // 141
    {"LINENUM_START ", "LINENUM_START", zqexInteger, "line numbering start"},          // 142
    {"LINENUM_FLAGS", "LINENUM_FLAGS", zqexInteger, "line numbering flags"},           // 143
    {"COLUMNS", "COLUMNS", zqexInteger, "number of columns (0 off)"},                  // 144
    {"COLUMN_X", "COLUMN_X", zqexInteger, "space between columns (default 720)"},      // 145
    {"COLFLAGS", "COLFLAGS", zqexInteger, "column flags"},                             // 146
    {"COLRES1", "COLRES1", zqexInteger, "reserved"},                                   // 147
    {"COLRES2", "COLRES2", zqexInteger, "reserved"},                                   // 148
    {"COLRES3", "COLRES3", zqexInteger, "reserved"},                                   // 149
    {"PAR_NAME", "PAR_NAME", zqexSTRING, "paragraph name (string pool)"},              // 150
    {"PAR_COMMAND", "PAR_COMMAND", zqexSTRING, "paragraph command (string pool)"},     // 151
    {"PAR_FORMAT", "PAR_FORMAT", zqexInteger, "paragraph format"},                     // 152
    {"paresA", "paresA", zqexInteger, "reserved"},                                     // 153
    {"ParProtectStyle", "ProtectStyle", zqexInteger, "the style may not be changed"},  // 154
    {"ParOnlyNumbers", "ParOnlyNum", zqexInteger, "accept only numbers"},              // 155
    {"ParOneLine", "ParOneLine", zqexInteger, "no line break on input"},               // 156
    {"paresB", "paresB", zqexInteger, "reserved"},                                     // 157
    {"paresC", "paresC", zqexInteger, "reserved"},                                     // 158
    {"NumberStart", "NumberStart", zqexInteger, "start number for numbering"},         // 159
    {"ParIsOutline", "ParIsOutline", zqexInteger,
     "outline level for the outline tree of exports (the value is the level)"},  // 160
    {"ParOutlineBreak", "ParOutlineBreak", zqexInteger, "restart numbering"},    // 161
    {"paresK", "resK", zqexInteger, "maximum length of the paragraph"},          // 162
    {"ParCaption", "parcap", zqexSTRING,
     "caption of the paragraph or outline entry (string pool)"},                        // 163
    {"paresM", "resM", zqexInteger, "reserved"},                                        // 164
    {"paresN", "resN", zqexInteger, "reserved"},                                        // 165
    {"paresO", "resO", zqexInteger, "reserved"},                                        // 166
    {"paresP", "paresP", zqexInteger, "reserved"},                                      // 167
    {"USERPROPA", "usrA", zqexInteger, "user value 1"},                                 // 168
    {"USERPROPB", "usrB", zqexInteger, "user value 2"},                                 // 169
    {"CellSpaceL", "clSL", zqexInteger, "left cell spacing"},                           // 170
    {"CellSpaceR", "clSR", zqexInteger, "right cell spacing"},                          // 171
    {"CellSpaceT", "clST", zqexInteger, "top cell spacing"},                            // 172
    {"CellSpaceB", "clSB", zqexInteger, "bottom cell spacing"},                         // 173
    {"CELLFlags", "clFL", zqexInteger, "cell or row flags"},                            // 174
    {"COLWIDTH_PC", "clWpc", zqexPERCENT, "cell width in percent"},                     // 175
    {"COLWIDTH", "clW", zqexInteger, "cell width in twips"},                            // 176
    {"ROWDefaultHeight", "gridrowheight", zqexInteger, "default row height of grids"},  // 177
    {"CellRes1", "cResA", zqexInteger, "reserved"},                                     // 178
    {"CellRes2", "cResB", zqexInteger, "reserved"},                                     // 179
};

// Turns the code, which counts from 1, into the table index, which counts from 0: code 1 gives the
// CharFont row at index 0. Code 0, negative codes and codes past the end give null, so the caller
// has to test the pointer. A row that is returned belongs to the constant table; it stays valid
// for the whole run and is not to be freed.
const TZqCodeNameRec* ZqCodeNameRec(int code) {
  if (code < 1 || code > ZqCodeNameCount) return nullptr;
  return &ZqCodeNames[code - 1];
}

// Code 17, IndentLeft, gives zqexTW, which tells the caller to treat the value as twips.
TZqExpectedValueForCode ZqCodeKind(int code) {
  const TZqCodeNameRec* rec = ZqCodeNameRec(code);
  // An unknown code counts as a plain integer, so the kind does not show whether the code exists.
  // Where that matters, ask ZqCodeNameRec for null.
  return rec ? rec->exp : zqexInteger;
}

// Finds a code by its long name, ignoring letter case: "indentleft" gives 17. The result 0 means
// that no row matched; it cannot be mistaken for a code, as codes begin at 1, and ZqCodeNameRec
// turns it into null.
int ZqCodeFromName(std::string_view name) {
  // Runs from the highest code down, so if two rows ever had the same name, the higher code would
  // win.
  for (int code = ZqCodeNameCount; code >= 1; --code) {
    if (SameText(name, std::string_view(ZqCodeNames[code - 1].name))) return code;
  }
  return 0;
}

// Compares exactly, unlike ZqCodeFromName: "IL" gives 17, but "il" gives 0. Many rows have a short
// form that differs from the long name, so a text that may be either has to be tried with both
// functions.
int ZqCodeFromAbbreviation(std::string_view abr) {
  for (int code = ZqCodeNameCount; code >= 1; --code) {
    // The whole text has to match, not just its beginning: "brT" gives 87, BorderType, and is not
    // taken for "brTT", which is code 61.
    if (abr == ZqCodeNames[code - 1].abr) return code;
  }
  return 0;
}

namespace {

// One row of kVCLDefaults: a text as it is before any translation, with the identifier that
// ZqVCLStringFromName looks for.
struct TVCLDefault {
  // Not touched by SetVCLString, so it remains the same key whatever language the text is in.
  const char* name;
  // Copied into the writable table at start-up; the literal itself is not changed afterwards.
  const char16_t* text;
};

// The row number is the numeric value of the TZqVCLString entry, because GetVCLString and
// ZqVCLStringName index with it directly. A new text has to go to the place its enum value
// demands; two rows swapped by mistake would still compile and give both entries the wrong text
// and name. Filter texts are pairs of a description and its patterns with "|" between them, and
// one pair follows another after a further "|", as in "Text files (*.txt)|*.TXT|All files
// (*.*)|*.*".
constexpr TVCLDefault kVCLDefaults[ZqVCLStringCount] = {
    {"meDefaultUnit_INCH_or_CM", u"INCH"},
    {"meUnitInch", u"Inch"},
    {"meUnitCm", u"cm"},
    {"meDecimalSeperator", u""},
    {"meDefaultCharSet", u"0"},
    {"meFilterRTF", u"RTF files (*.rtf)|*.RTF"},
    {"meFilterHTML", u"HTML files (*.htm,*.html,*.mht)|*.HTM;*.HTML;*.MHT"},
    {"meFilterTXT", u"Text files (*.txt)|*.TXT"},
    {"meFilterXML", u"XML files (*.xml)|*.XML"},
    {"meFilterCSS", u"Stylesheets files (*.sty,*.css,*.zqcss)|*.STY;*.CSS;*.zqcss; "},
    {"meFilterCustom", u"Custom Format (*.xyz)|*.xyz"},
    {"meFilterALL", u"All files (*.*)|*.*"},
    {"meFilter",
     u"RTF files (*.rtf)|*.RTF|HTML files (*.htm,*.html)|*.HTM;*.HTML|Text files "
     u"(*.txt)|*.TXT|Native Files (*.QVX)|*.QVX|All files (*.*)|*.*"},
    {"meFilterMime",
     u"RTF files (*.rtf)|*.RTF|HTML files (*.htm,*.html)|*.HTM;*.HTML|Webarchives "
     u"(*.mht,*.msg)|*.MHT;*.MSG|Text files (*.txt)|*.TXT|Native Files (*.QVX)|*.QVX|All files "
     u"(*.*)|*.*"},
    {"meUserCancel", u"Do you want to abort operation?"},
    {"meReady", u"Ready"},
    {"meReading", u"reading ..."},
    {"meWriting", u"writing ..."},
    {"meFormatA", u"formatting ..."},
    {"meFormatB", u"formatting ..."},
    {"meClearMemory", u"initialize memory"},
    {"meNoSelection", u"no text selected"},
    {"meRichText", u"RICH"},
    {"mePlainText", u"PLAIN"},
    {"meSysError", u"Internal Error"},
    {"meClearTabs", u"Delete all tab stops?"},
    {"meObjGraphicFilter",
     u"Graphic Files (*.BMP,*.EMF,*.WMF,*.JPG)|*.BMP;*.WMF;*.EMF;*.JPG;*.JPEG"},
    {"meObjGraphicFilterExt",
     u"Graphic Files "
     u"(*.BMP,*.EMF,*.WMF,*.JPG,*.GIF,*.PNG)|*.BMP;*.WMF;*.EMF;*.JPG;*.JPEG;*.GIF;*.PNG"},
    {"meObjTextFilter", u"Textfiles (*.TXT)|*.TXT"},
    {"meObjNotSupported", u"Cannot use other objects than of type \"TZqObject\"."},
    {"meObjGraphicNotLinked",
     u"Graphic support was not linked. Please include unit \"ZqEmOBJ\" to project."},
    {"meObjDelete", u"Delete the object"},
    {"meObjInsert", u"Insert new object"},
    {"meSaveChangedText", u"Save changed text?"},
    {"meClearChangedText", u"Discard changes?"},
    {"meCannotRenameFile", u"Cannot rename file %s!"},
    {"meErrorWriteToFile", u"Cannot write to file %s!"},
    {"meErrorReadingFile", u"Error occured when reading file %s!"},
    {"meRecursiveToolbarUsage", u"Property \"NextToolBar\" was used recursively"},
    {"meWrongScreenmode", u"Wrong \"ScreenResMode\" in object!"},
    {"meTextNotFound", u"Text not found"},
    {"meUndefinedInsertpoint", u"Insertpoint not defined. Provide tag or fieldname."},
    {"meNotSupportedProperty", u"This property is not yet supported!"},
    {"meUseOnlyBitmaps", u"Please use only bitmaps"},
    {"meWrongUsageOfFastAppend", u"cannot append text to \"<self>\""},
    {"mePaletteCompletelyUsed", u"All colors in palette in use"},
    {"meWriterClassNotFound", u"Text-Writer class not found"},
    {"meReaderClassNotFound", u"Text-Reader class not found"},
    {"meWrongArgumentError", u"Wrong Arguments!"},
    {"meIOClassError", u"Incorrect IO Class :"},
    {"meNotSupportedError", u"Mode not supported"},
    {"meutNone", u""},
    {"meutAny", u"Changes"},
    {"meutInput", u"Input"},
    {"meutDeleteText", u"Delete"},
    {"meutChangeAttributes", u"Attribute Modification"},
    {"meutChangeIndent", u"Indent Modification"},
    {"meutChangeSpacing", u"Spacing Modification"},
    {"meutChangeAlignment", u"Alignment Modification"},
    {"meutChangeTabs", u"Tabs Modification"},
    {"meutChangeBorder", u"Border Modification"},
    {"meutDeleteSelection", u"Deletion"},
    {"meutDragAndDrop", u"Drag and Drop"},
    {"meutPaste", u"Paste"},
    {"meutChangeTable", u"Change Table"},
    {"meutChangeGraphic", u"Change Graphic"},
    {"meutChangeCode", u"Change Code"},
    {"meutUpdateStyle", u"Update Style"},
    {"meutChangeTemplate", u"Change Template"},
    {"meutInsertBookmark", u"Insert Bookmark"},
    {"meutInsertHyperlink", u"Insert Hyperlink"},
    {"meutInsertField", u"Insert Field"},
    {"meDiaAlLeft", u"Left"},
    {"meDiaAlCenter", u"Center"},
    {"meDiaAlRight", u"Right"},
    {"meDiaAlJustified", u"Justified"},
    {"meDiaYes", u"Yes"},
    {"meDiaNo", u"No"},
    {"meTkLeft", u"Left"},
    {"meTkCenter", u"Center"},
    {"meTkRight", u"Right"},
    {"meTkDecimal", u"Decimal"},
    {"meSpacingMultiple", u"multiple"},
    {"meSpacingAtLeast", u"at least"},
    {"meSpacingExact", u"exactly"},
    {"mePaperCustom", u"Custom Size"},
    {"meWrongFormat", u"File has wrong format!"},
    {"meReportTemplateErr", u"Error in Report Template!"},
    {"meUnicodeModeNotActivated", u"Unicode mode was not activated"},
    {"meUndefinedValue", u"<default>"},
    {"meUndefinedStyle", u"<default>"},
    {"meTransparent", u"Transparent"},
    {"meNeutralColor", u"None"},
    {"meCreateNewStyle", u"<New Style...>"},
    {"meNewStyleName", u"<New Style>"},
    {"meEditCurrStyle", u"<Edit Style...>"},
    {"meTextFoundAndReplaced", u"Found and replaced text %d times!"},
    {"zqCannotInsObject", u"Cannot insert object in Object"},
    {"zqInsertTextField", u"Insert Text Field"},
    {"zqInsertTextField_Name", u"Name"},
    {"zqInsertMailmergeField", u"Insert Mailmerge Field"},
    {"zqInsertMailmergeField_Name", u"Fieldname"},
    {"zqInsertBookmark", u"Insert Bookmark"},
    {"zqInsertBookmark_Name", u"Name"},
    {"zqInsertEditField", u"Insert Form Field"},
    {"zqInsertEditField_Name", u"Fieldname"},
    {"zqInsertHyperlink", u"Insert Hyperlink"},
    {"zqInsertHyperlink_Name", u"Hyperlink Name"},
    {"zqInsertHyperlink_URL", u"URL"},
    {"zqZoomNormal", u"Normal View"},
    {"zqZoom100", u"100%"},
    {"zqZoomPageWidth", u"Page Width"},
    {"zqZoomPageHeight", u"Page Height"},
    {"zqZoomTwoPages", u"Two Pages"},
    {"zqThumbnails", u"Thumbnails"},
};

// Row type for two tables, the page ranges and the block kinds, although its name speaks of ranges
// alone.
struct TRangeDefault {
  // Returned by ZqPagePropertyRangeIdent or ZqPagePropertyKindIdent; the setters cannot change it.
  const char* ident;
  // The text the getters return after start-up, until a setter replaces it.
  const char16_t* text;
};

// Indexed by TZqPagePropertyRange: index 1 joins zqraOnOddPages with the text "Odd pages". The
// order is that of the enum and not one of meaning. zqraNotOnFirstPage stands last, at index 9,
// apart from the two other "not on" ranges at 5 and 6, and moving it next to them would shift the
// names of the ranges in between.
constexpr TRangeDefault kPageRangeDefaults[ZqPagePropertyRangeCount] = {
    {"zqraOnAllPages", u"All pages"},
    {"zqraOnOddPages", u"Odd pages"},
    {"zqraOnEvenPages", u"Even pages"},
    {"zqraOnFirstPage", u"First page only"},
    {"zqraOnLastPage", u"Last page only"},
    {"zqraNotOnFirstAndLastPages", u"Not on first or last pages"},
    {"zqraNotOnLastPage", u"Not on last page"},
    {"zqraNamed", u"Named"},
    {"zqraIgnored", u"Disabled"},
    {"zqraNotOnFirstPage", u"Not on first page"},
};

// Indexed by TZqPagePropertyKind. The text may say something else than the identifier:
// zqIsFootnote, at index 3, is shown as "Unused". Code that has to tell kinds apart should compare
// the enum value or the identifier, since SetBlockKindName can change the text.
constexpr TRangeDefault kBlockKindDefaults[ZqPagePropertyKindCount] = {
    {"zqIsBody", u"Body"},
    {"zqIsHeader", u"Header"},
    {"zqIsFooter", u"Footer"},
    {"zqIsFootnote", u"Unused"},
    {"zqIsLoadedBody", u"LoadedBody"},
    {"zqIsDeleted", u"Deleted"},
    {"zqIsOwnerSelected", u"OwnerSelected"},
};

// Indexed by TZqParagraphType, from "div" at 0 to "template" at 18. The tags are not copied into
// the writable tables, so no setter or translation changes them. If ZqParagraphTypeCount grew
// without a new tag here, the last elements would be null pointers, and ZqParagraphTypeTag would
// hand them out.
constexpr const char* kParagraphTypeTags[ZqParagraphTypeCount] = {
    "div",    "p",     "li",     "code", "tag",    "com", "table",  "tr",     "alevel",  "blevel",
    "clevel", "group", "header", "data", "footer", "ol",  "parbox", "trgrop", "template"};

// The writable tables, loaded at start-up and released at shut-down.
struct TLocalizedTables {
  // Same index as kVCLDefaults. The element for meFilter is just one part of what GetVCLString
  // returns for that entry.
  std::array<UnicodeString, ZqVCLStringCount> texts;
  // Same index as kPageRangeDefaults.
  std::array<UnicodeString, ZqPagePropertyRangeCount> pageRanges;
  // Same index as kBlockKindDefaults.
  std::array<UnicodeString, ZqPagePropertyKindCount> blockKinds;
  // Selects meFilterMime in place of meFilter when the file filter is requested; the stored texts
  // stay as they are.
  bool filterWithWebArchives = false;
  // Set by ZqAnnounceCustomFileFormat. While it is false, the text in meFilterCustom is left out
  // of the file filter, so the default "*.xyz" pair does not appear there.
  bool customFileFormat = false;
  // Written and cleared together with customFileFormat, so it is empty while no format has been
  // announced.
  AnsiString customFileFormatExt;
};

// The one instance is a local static, built on the first call, so even a call from the static
// initialisation of another unit finds it constructed. Construction leaves the texts empty;
// loading them is the task of ZqRTEDefsConstsStartup. The language makes the construction
// thread-safe, but the contents have no lock, so texts and switches are to be set while no other
// thread reads them.
TLocalizedTables& Tables() {
  static TLocalizedTables tables;
  return tables;
}

}  // namespace

// Writes each field of the tables, so a second call returns to the defaults: changed texts, the
// announced file format and the web archive switch are lost. No counter holds back a repeated
// call, in contrast to ZqRTEDefsStartup, so it must not run again once translations have been set.
void ZqRTEDefsConstsStartup() {
  TLocalizedTables& t = Tables();
  // The assignment copies the literal into a string of its own, so later changes leave
  // kVCLDefaults intact and a new start can load it again.
  for (int i = 0; i < ZqVCLStringCount; ++i) t.texts[i] = kVCLDefaults[i].text;
  for (int i = 0; i < ZqPagePropertyRangeCount; ++i) t.pageRanges[i] = kPageRangeDefaults[i].text;
  for (int i = 0; i < ZqPagePropertyKindCount; ++i) t.blockKinds[i] = kBlockKindDefaults[i].text;
  // A fresh instance has these values already. The three resets matter when start-up is repeated
  // without a shut-down in between.
  t.filterWithWebArchives = false;
  t.customFileFormat = false;
  t.customFileFormatExt.clear();
}

// Assigns a newly constructed object, which drops the loaded texts now instead of at the end of
// the process. Getters called afterwards return empty strings, not the defaults, until start-up
// runs again. Identifiers, paragraph tags and property codes remain available, as they come from
// the constant tables.
void ZqRTEDefsConstsShutdown() { Tables() = TLocalizedTables(); }

// Returns a string by value, so a caller may keep it across later changes, but a text fetched
// earlier does not follow SetVCLString. For meFilter the result is composed anew at each call;
// other entries are read straight from the table.
UnicodeString GetVCLString(TZqVCLString entry) {
  // An entry out of range gives an empty text and no exception. An entry in range gives the same
  // before start-up, so an empty result does not prove that the entry is wrong.
  if (entry >= ZqVCLStringCount) return UnicodeString();
  const TLocalizedTables& t = Tables();
  // meFilterMime and meFilterCustom also leave here when asked for by their own entry, and so come
  // back as stored, whatever the switches say.
  if (entry != meFilter) return t.texts[entry];
  // With web archives on, meFilterMime takes the place of the whole meFilter text. A translation
  // therefore has to set both entries, or its filter shows up in one state of the switch and not
  // in the other.
  UnicodeString result = t.filterWithWebArchives ? t.texts[meFilterMime] : t.texts[meFilter];
  // The custom pair goes to the front: with the default texts the result begins "Custom Format
  // (*.xyz)|*.xyz|RTF files (*.rtf)|*.RTF". Since the separator is added here, the stored custom
  // text must be made of complete pairs and must not end in "|".
  if (t.customFileFormat) result = t.texts[meFilterCustom] + u"|" + result;
  return result;
}

// Replaces one text until the next start-up or shut-down. The text is stored as given, so the
// caller has to keep what its use depends on, such as the %s in meCannotRenameFile or the "|"
// pairs of a filter. Setting meFilterCustom here does not add it to the file filter; that takes
// ZqAnnounceCustomFileFormat.
void SetVCLString(TZqVCLString entry, const UnicodeString& text) {
  // An entry out of range is ignored without notice, in line with GetVCLString, which returns an
  // empty text for it.
  if (entry < ZqVCLStringCount) Tables().texts[entry] = text;
}

// Reads kVCLDefaults and not Tables(), so the answer does not depend on start-up or on the texts
// set.
const char* ZqVCLStringName(TZqVCLString entry) {
  // The empty literal instead of null lets a caller build a string from the result without a test.
  return entry < ZqVCLStringCount ? kVCLDefaults[entry].name : "";
}

// The reverse of ZqVCLStringName, of use where texts are stored under their identifiers: find the
// entry here, then pass it to SetVCLString. Letter case does not matter, so "meready" finds
// meReady. When the result is false, entry keeps the value it had before, so the caller must look
// at the result first.
bool ZqVCLStringFromName(std::string_view name, TZqVCLString& entry) {
  // Goes upwards, so the first of two equal names would win, the opposite of the search for
  // property codes.
  for (int i = 0; i < ZqVCLStringCount; ++i) {
    if (SameText(name, std::string_view(kVCLDefaults[i].name))) {
      // The row number can be cast directly because the rows stand in the order of the enum.
      entry = static_cast<TZqVCLString>(i);
      return true;
    }
  }
  return false;
}

// Takes effect at the next GetVCLString(meFilter); a filter text already handed to a dialog stays
// as it was. Start-up switches it off, so it has to be set after that.
void SetZqFilterWithWebArchives(bool on) { Tables().filterWithWebArchives = on; }
bool ZqFilterWithWebArchives() { return Tables().filterWithWebArchives; }

// Makes one additional file format known. There is room for a single one: a second call replaces
// the filter and the extension of the first. With the filter "Plan files (*.pln)|*.pln" the file
// filter starts with that pair, followed by the RTF files. The announcement holds until start-up
// or shut-down resets the tables, so it has to be made after start-up.
void ZqAnnounceCustomFileFormat(const UnicodeString& filter, const AnsiString& extension) {
  TLocalizedTables& t = Tables();
  // The same slot that SetVCLString writes for meFilterCustom; whichever call comes later decides
  // the text.
  t.texts[meFilterCustom] = filter;
  // Kept apart from the filter and not compared with it, so the caller has to see to it that both
  // name the same extension.
  t.customFileFormatExt = extension;
  t.customFileFormat = true;
}

bool ZqCustomFileFormat() { return Tables().customFileFormat; }
// Returns a copy. Ask ZqCustomFileFormat to learn whether a format exists, since an announced
// extension could itself be empty.
AnsiString ZqCustomFileFormatExt() { return Tables().customFileFormatExt; }

// Gives the text meant for display, which may be translated. It is empty for a range past the end,
// and for a valid one too while the tables are not loaded.
UnicodeString GetPageRangeName(TZqPagePropertyRange range) {
  return range < ZqPagePropertyRangeCount ? Tables().pageRanges[range] : UnicodeString();
}

// Changes the display text alone; ZqPagePropertyRangeIdent goes on returning the identifier from
// the constant table.
void SetPageRangeName(TZqPagePropertyRange range, const UnicodeString& text) {
  // The test keeps the write inside the array; a range past the end changes nothing.
  if (range < ZqPagePropertyRangeCount) Tables().pageRanges[range] = text;
}

// Suits comparisons and stored data better than GetPageRangeName, because the identifier is the
// same in any language. A range past the end gives the empty literal, not null.
const char* ZqPagePropertyRangeIdent(TZqPagePropertyRange range) {
  return range < ZqPagePropertyRangeCount ? kPageRangeDefaults[range].ident : "";
}

// Works like GetPageRangeName, but on the block kinds: index 1 gives "Header" after start-up, or
// the text that SetBlockKindName has put there.
UnicodeString GetBlockKindName(TZqPagePropertyKind kind) {
  return kind < ZqPagePropertyKindCount ? Tables().blockKinds[kind] : UnicodeString();
}

// Like the other setters it has to run after ZqRTEDefsConstsStartup, which would overwrite the
// text with its default. A kind past the end is ignored.
void SetBlockKindName(TZqPagePropertyKind kind, const UnicodeString& text) {
  if (kind < ZqPagePropertyKindCount) Tables().blockKinds[kind] = text;
}

// Index 3 gives "zqIsFootnote", while GetBlockKindName gives "Unused" for the same kind by
// default.
const char* ZqPagePropertyKindIdent(TZqPagePropertyKind kind) {
  return kind < ZqPagePropertyKindCount ? kBlockKindDefaults[kind].ident : "";
}

// Returns a pointer into the constant table, valid for the whole run and not to be freed. A type
// past the end gives the empty literal, so a writer that puts the result between angle brackets
// should test for it first.
const char* ZqParagraphTypeTag(TZqParagraphType type) {
  return type < ZqParagraphTypeCount ? kParagraphTypeTags[type] : "";
}
