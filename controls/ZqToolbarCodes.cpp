/*
 * Holds the constant table that ties each toolbar button's two-character code to its command, icon
 * name, image index and set member, with linear searches over it by code, command or icon name.
 * Two further functions map set members to their sets by position in the enumeration, and one
 * redirects the hint keys of the colour buttons. Nothing here changes at run time, so the pointers
 * the searches return stay valid for the whole run.
 */
#include "controls/ZqToolbarCodes.h"

#include <cstring>

#include "platform/rtl/strutils.h"

// Each test names the last member of one set, so the result rests on the order of TZqTbElement.
// SelBold, for example, lies past SelParColor but not past SelRight, which gives zqsStatusIcons. A
// member added at the end of a set needs its test changed here, and one added in the middle of the
// wrong block lands in the wrong set.
TZqTbElementSet ZqTbElementSet(TZqTbElement e) {
  if (e <= SelParColor) return zqsListBoxes;
  if (e <= SelRight) return zqsStatusIcons;
  if (e <= SelNextPage) return zqsActionIcons;
  if (e <= SelPost) return zqsDatabaseIcons;
  if (e <= SelSpellAsYouGo) return zqsEditIcons;
  if (e <= SelInsSection) return zqsInsertIcons;
  if (e <= SelBBottom) return zqsTableIcons;
  if (e <= SelReportBands) return zqsOutlineIcons;
  return zqsNoSet;
}

// Asks ZqTbElementSet about each member, so the two cannot disagree. The loop stops before
// SelNone, hence zqsNoSet yields an empty set.
TZqTbElements ZqTbSetMembers(TZqTbElementSet s) {
  TZqTbElements result;
  for (int e = 0; e < SelNone; ++e) {
    const auto element = static_cast<TZqTbElement>(e);
    if (ZqTbElementSet(element) == s) result.Include(element);
  }
  return result;
}

// The group cannot be derived from the letter of the code, nor the number from its second
// character: "Jb" is in group 2304, "Jc" in 1792, and "C4" has number 2. Each pair of group and
// number occurs once. The row count must match kZqToolbarButtonCount: more rows do not compile,
// and fewer leave rows with a null Code, which the searches would read.
const std::array<TZqToolbarButton, kZqToolbarButtonCount> ZqToolbarButtonTable = {{
  {"B1", u"ZQI_INCSIZE", 256, 14, 185, SelIncSize},
  {"B2", u"ZQI_DECSIZE", 256, 15, 186, SelDecSize},
  {"B3", u"ZQI_NORMAL", 256, 1, 4, SelNormal},
  {"B4", u"ZQI_BOLD", 256, 2, 5, SelBold},
  {"B5", u"ZQI_ITALIC", 256, 3, 8, SelItalic},
  {"B6", u"ZQI_UNDER", 256, 4, 7, SelUnder},
  {"B7", u"ZQI_SUPER", 256, 7, 12, SelSuper},
  {"B8", u"ZQI_SUB", 256, 8, 13, SelSub},
  {"B9", u"ZQI_STRIKEOUT", 256, 6, 11, SelStrikeOut},
  {"Ba", u"ZQI_HYPERLINK", 256, 5, 19, SelHyperLink},
  {"Bb", u"ZQI_HIDDEN", 256, 9, 182, SelHidden},
  {"Bc", u"ZQI_PROTECTED", 256, 11, 17, SelProtected},
  {"Bd", u"ZQI_RTFCODE", 256, 10, 181, SelRTFCode},
  {"Be", u"ZQI_UPPERCASE", 256, 20, 190, SelNone},
  {"Bf", u"ZQI_LOWERCASE", 256, 21, 191, SelNone},
  {"C1", u"ZQI_LEFT", 512, 1, 24, SelLeft},
  {"C2", u"ZQI_CENTER", 512, 4, 25, SelCenter},
  {"C3", u"ZQI_JUSTIFIED", 512, 3, 27, SelBlock},
  {"C4", u"ZQI_RIGHT", 512, 2, 26, SelRight},
  {"Ca", u"ZQI_BULLETS", 2304, 1, 28, SelBullets},
  {"Cb", u"ZQI_NUMBERS", 2304, 2, 29, SelNumbers},
  {"Cc", u"ZQI_INCINDENT", 2304, 3, 35, SelNextLevel},
  {"Cd", u"ZQI_DECINDENT", 2304, 4, 34, SelPriorLevel},
  {"Ce", u"ZQI_PARPROTECT", 1792, 1, 18, SelParProtect},
  {"Cf", u"ZQI_PARKEEP", 1792, 2, 36, SelParKeep},
  {"D1", u"ZQI_EXIT", 1024, 1, 75, SelExit},
  {"D2", u"ZQI_New", 1024, 2, 77, SelNew},
  {"D3", u"ZQI_OPEN", 1024, 3, 55, SelOpen},
  {"D4", u"ZQI_SAVE", 1024, 4, 65, SelSave},
  {"D5", u"ZQI_CLOSE", 1024, 5, 56, SelClose},
  {"D6", u"ZQI_EDITMODE", 1024, 6, 187, SelEditmode},
  {"E1", u"ZQI_UNDO", 768, 9, 66, SelUndo},
  {"E2", u"ZQI_REDO", 768, 12, 67, SelRedo},
  {"E3", u"ZQI_SelAll", 768, 4, 74, SelSelAll},
  {"E4", u"ZQI_HideSel", 768, 5, 72, SelHideSel},
  {"E5", u"ZQI_CUT", 768, 2, 69, SelCut},
  {"E6", u"ZQI_COPY", 768, 1, 71, SelCopy},
  {"E7", u"ZQI_PASTE", 768, 3, 70, SelPaste},
  {"E8", u"ZQI_DELTETETEXT", 768, 11, 73, SelDeleteText},
  {"E9", u"ZQI_FIND", 768, 6, 62, SelFind},
  {"Ea", u"ZQI_REPLACE", 768, 7, 64, SelReplace},
  {"Eb", u"ZQI_SPELL", 768, 8, 109, SelSpellCheck},
  {"Ec", u"ZQI_SPELLCONFIG", 768, 15, 110, SelSpellCheckConfig},
  {"Ed", u"ZQI_SPELLASYOUGO", 768, 13, 111, SelSpellAsYouGo},
  {"F1", u"ZQI_INSSECTION", 1280, 16, 41, SelNone},
  {"F2", u"ZQI_PRINT", 1280, 1, 102, SelPrint},
  {"F3", u"ZQI_PRINTSETUP", 1280, 2, 103, SelPrintSetup},
  {"F4", u"ZQI_DPREVIEW", 1280, 10, 104, SelPreview},
  {"F5", u"ZQI_PDFEXP", 1280, 11, 146, SelPDFExport},
  {"F6", u"ZQI_SENDMAIL", 1280, 12, 188, SelSendEmail},
  {"F7", u"ZQI_FITWIDTH", 1280, 3, 97, SelFitWidth},
  {"F8", u"ZQI_FITHEIGHT", 1280, 4, 98, SelFitHeight},
  {"F9", u"ZQI_ZOOMOUT", 1280, 6, 105, SelZoomOut},
  {"Fa", u"ZQI_ZOOMIN", 1280, 5, 106, SelZoomIn},
  {"Fb", u"ZQI_DROPDOWN", 1280, 14, 184, SelZoomCombo},
  {"Fc", u"ZQI_PRIORPAGE", 1280, 8, 180, SelPriorPage},
  {"Fd", u"ZQI_NEXTPAGE", 1280, 7, 179, SelNextPage},
  {"H1", u"ZQI_CREATETABLE", 2048, 1, 140, SelCreateTable},
  {"H2", u"ZQI_DBORDER", 2048, 18, 54, SelBorderDialog},
  {"H3", u"ZQI_SELROW", 2048, 7, 127, SelSelRow},
  {"H4", u"ZQI_INSROW", 2048, 8, 136, SelInsRow},
  {"H5", u"ZQI_DELROW", 2048, 9, 137, SelDelRow},
  {"H6", u"ZQI_INSCOL", 2048, 11, 139, SelInsCol},
  {"H7", u"ZQI_DELCOL", 2048, 10, 138, SelDelCol},
  {"H8", u"ZQI_SELCOL", 2048, 12, 128, SelSelCol},
  {"Ha", u"ZQI_SPLITCELL", 2048, 13, 133, SelSplitCell},
  {"Hb", u"ZQI_COMBINECELL", 2048, 14, 131, SelCombineCell},
  {"Hg", u"ZQI_BOFF", 2048, 2, 113, SelBAllOff},
  {"Hh", u"ZQI_BON", 2048, 15, 115, SelBAllOn},
  {"Hi", u"ZQI_BINNER", 2048, 16, 114, SelBInner},
  {"Hj", u"ZQI_BOUTER", 2048, 17, 116, SelBOuter},
  {"Hk", u"ZQI_BLEFT", 2048, 3, 119, SelBLeft},
  {"Hl", u"ZQI_BRIGHT", 2048, 6, 121, SelBRight},
  {"Hm", u"ZQI_BTOP", 2048, 4, 120, SelBTop},
  {"Hn", u"ZQI_BBOTTOM", 2048, 5, 122, SelBBottom},
  {"J1", u"ZQI_INSIMG", 2560, 4, 83, SelInsImage},
  {"J2", u"ZQI_INSSYM", 2560, 5, 49, SelInsSymbol},
  {"J3", u"ZQI_INSPAG", 2560, 6, 52, SelInsPagenr},
  {"J4", u"ZQI_INSPC", 2560, 7, 183, SelInsPageCount},
  {"J5", u"ZQI_INSHEAD", 2560, 10, 42, SelManageHeaderFooter},
  {"J6", u"ZQI_INSFOOT", 2560, 9, 40, SelInsFootnote},
  {"J7", u"ZQI_COL0", 2560, 16, 90, SelColumnsOff},
  {"J8", u"ZQI_COL2", 2560, 17, 91, SelColumns2},
  {"J9", u"ZQI_COL3", 2560, 18, 92, SelColunms3},
  {"Ja", u"ZQI_FORMULA", 2560, 11, 50, SelInsFormula},
  {"Jb", u"ZQI_DBULLET", 2304, 8, 43, SelOutlineBulletDialog},
  {"Jc", u"ZQI_DPARPRP", 1792, 3, 48, SelNone},
  {"Jd", u"ZQI_REPORTBANDS", 2560, 30, 189, SelNone},
  {"Q1", u"ZQI_TOSTART", 1536, 7, 164, SelToStart},
  {"Q2", u"ZQI_PREV", 1536, 2, 165, SelPrev},
  {"Q3", u"ZQI_NEXT", 1536, 1, 166, SelNext},
  {"Q4", u"ZQI_TOEND", 1536, 8, 167, SelToEnd},
  {"Q5", u"ZQI_ADD", 1536, 3, 168, SelAdd},
  {"Q6", u"ZQI_DEL", 1536, 4, 169, SelDel},
  {"Q7", u"ZQI_EDIT", 1536, 5, 170, SelEdit},
  {"Q8", u"ZQI_CANCEL", 1536, 6, 171, SelCancel},
  {"Q9", u"ZQI_POST", 1536, 9, 173, SelPost},
  {"1d", u"ZQI_COLOR_FONT", 256, 22, 81, SelFontColor},
  {"1e", u"ZQI_COLOR_BG", 256, 23, 82, SelBackgroundColor},
  {"1f", u"ZQI_COLOR_PAR", 256, 24, 80, SelParColor},
}};

// Leaves out eight rows of the table: the three colour buttons and the five with SelNone ("Be",
// "Bf", "F1", "Jc", "Jd"). The order is a display order and differs from the table's; "F4" comes
// before "F2", for instance.
const std::array<const char*, 92> ZqToolbarSetsOrder = {
"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "Ba", "Bb", "Bc",
"Bd", "C1", "C2", "C3", "C4", "D6", "D2", "D3", "D4", "D5", "D1", "F4",
"F5", "F6", "F2", "F3", "F7", "F8", "F9", "Fa", "Fb", "Fd", "Fc", "Q1",
"Q2", "Q3", "Q4", "Q5", "Q6", "Q7", "Q8", "Q9", "E1", "E2", "E3", "E4",
"E8", "E5", "E6", "E7", "E9", "Ea", "Eb", "Ec", "Ed", "J1", "J2", "J3",
"J4", "J5", "J6", "Ja", "J7", "J8", "J9", "H1", "H2", "H3", "H4", "H5",
"H6", "H7", "H8", "Ha", "Hb", "Hg", "Hh", "Hi", "Hj", "Hk", "Hl", "Hm",
"Hn", "Ca", "Cb", "Jb", "Cc", "Cd", "Ce", "Cf"};

const TZqToolbarButton* ZqFindToolbarCode(std::string_view code) {
  // The length is tested before the characters are read, so an empty or longer code finds nothing.
  if (code.size() != 2) return nullptr;
  for (const TZqToolbarButton& b : ZqToolbarButtonTable)
    if (b.Code[0] == code[0] && b.Code[1] == code[1]) return &b;
  return nullptr;
}

const TZqToolbarButton* ZqFindToolbarCode(std::u16string_view code) {
  // Characters from 0x80 up are refused before narrowing, which would cut them to their low byte:
  // U+0142 would turn into 0x42, the letter B, and could match a real code.
  if (code.size() != 2 || code[0] >= 0x80 || code[1] >= 0x80) return nullptr;
  const char narrow[2] = {static_cast<char>(code[0]), static_cast<char>(code[1])};
  return ZqFindToolbarCode(std::string_view(narrow, 2));
}

const TZqToolbarButton* ZqFindToolbarCommand(int32_t group, int32_t number) {
  // A command without a button gives null; so does the whole of zqgListSelection, which has no
  // rows.
  for (const TZqToolbarButton& b : ZqToolbarButtonTable)
    if (b.Group == group && b.Number == number) return &b;
  return nullptr;
}

// Case has to be ignored because the table itself mixes it, as in "ZQI_New" and "ZQI_SelAll".
const TZqToolbarButton* ZqFindToolbarIcon(std::u16string_view name) {
  for (const TZqToolbarButton& b : ZqToolbarButtonTable)
    if (SameText(name, std::u16string_view(b.IconName))) return &b;
  return nullptr;
}

void ZqToolbarHintKey(int32_t group, int32_t number, int32_t& keyGroup, int32_t& keyNumber) {
  // The outputs are filled first, so a command that is not redirected keeps its own key: (256, 2)
  // stays (256, 2), while (256, 22) becomes (2816, 3). Numbers repeat between groups, hence the
  // group test before the switch.
  keyGroup = group;
  keyNumber = number;
  if (group != zqgCharAttr) return;
  switch (number) {
    case 22: keyGroup = zqgListSelection; keyNumber = 3; break;
    case 23: keyGroup = zqgListSelection; keyNumber = 4; break;
    case 24: keyGroup = zqgListSelection; keyNumber = 10; break;
    default: break;
  }
}
