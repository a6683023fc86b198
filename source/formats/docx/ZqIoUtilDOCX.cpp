// The DOCX vocabulary tables.
#include "source/formats/docx/ZqIoUtilDOCX.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "platform/graphics/colors.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTEDefsConsts.h"

namespace {

// Translates between the words used in WordprocessingML parts and the numbers used inside the
// program: element types, colours, borders, tabs and similar settings. InitDOCXItemNames turns the
// array below into a list by type, a sorted list and a lower-case hash map, and the two
// DOCXItemType lookups read the last two, so it has to run before them. The array must keep the
// numeric order of TZqDOCXItemType, because a name's position is cast straight to its type. The
// later tables are constant and are likewise addressed by position, so inserting or moving an
// entry changes the meaning of those after it.
constexpr const char* ItemNames[ZqDOCXItemCount] = {"UNDEFINED",
                                                    "document",
                                                    "pgMar",
                                                    "p",
                                                    "t",
                                                    "r",
                                                    "i",
                                                    "b",
                                                    "u",
                                                    "vertAlign",
                                                    "strike",
                                                    "dstrike",
                                                    "vanish",
                                                    "smallCaps",
                                                    "caps",
                                                    "highlight",
                                                    "bidi",
                                                    "pageBreakBefore",
                                                    "pBdr",
                                                    "shd",
                                                    "contextualSpacing",
                                                    "top",
                                                    "left",
                                                    "right",
                                                    "between",
                                                    "bottom",
                                                    "insideH",
                                                    "insideV",
                                                    "rPrDefault",
                                                    "pPrDefault",
                                                    "spacing",
                                                    "ind",
                                                    "pPr",
                                                    "rPr",
                                                    "jc",
                                                    "textAlignment",
                                                    "lastRenderedPageBreak",
                                                    "style",
                                                    "styles",
                                                    "name",
                                                    "br",
                                                    "cr",
                                                    "dayLong",
                                                    "dayShort",
                                                    "noBreakHyphen",
                                                    "softHyphen",
                                                    "sym",
                                                    "rFonts",
                                                    "sz",
                                                    "w",
                                                    "szCs",
                                                    "lang",
                                                    "bCs",
                                                    "noProof",
                                                    "shadow",
                                                    "rStyle",
                                                    "color",
                                                    "basedOn",
                                                    "keepNext",
                                                    "keepLines",
                                                    "qFormat",
                                                    "next",
                                                    "pStyle",
                                                    "nfStyle",
                                                    "sdtPr",
                                                    "alias",
                                                    "font",
                                                    "charset",
                                                    "embedBold",
                                                    "embedRegular",
                                                    "embedBoldItalic",
                                                    "altName",
                                                    "numbering",
                                                    "num",
                                                    "numPr",
                                                    "numId",
                                                    "ilvl",
                                                    "abstractNum",
                                                    "abstractNumId",
                                                    "nsid",
                                                    "multiLevelType",
                                                    "lvl",
                                                    "numFmt",
                                                    "lvlOverride",
                                                    "start",
                                                    "end",
                                                    "isLgl",
                                                    "lvlText",
                                                    "lvlJc",
                                                    "tabs",
                                                    "tab",
                                                    "outlineLvl",
                                                    "tbl",
                                                    "tblPr",
                                                    "tblPrEx",
                                                    "tblCellMar",
                                                    "tblBorders",
                                                    "tblInd",
                                                    "tblW",
                                                    "tr",
                                                    "trPr",
                                                    "trHeight",
                                                    "tc",
                                                    "tcPr",
                                                    "tcMar",
                                                    "tcW",
                                                    "tblGrid",
                                                    "gridCol",
                                                    "gridSpan",
                                                    "vMerge",
                                                    "hMerge",
                                                    "tblStylePr",
                                                    "tcBorders",
                                                    "drawing",
                                                    "txbxContent",
                                                    "body",
                                                    "sectPr",
                                                    "pgSz",
                                                    "type",
                                                    "cols",
                                                    "headerReference",
                                                    "footerReference",
                                                    "footnoteReference",
                                                    "footnoteRef",
                                                    "smartTag",
                                                    "customXml",
                                                    "customXmlPr",
                                                    "attr",
                                                    "ftr",
                                                    "hdr",
                                                    "footnote",
                                                    "endnote",
                                                    "endnotes",
                                                    "fldSimple",
                                                    "bookmarkStart",
                                                    "bookmarkEnd",
                                                    "titlePg",
                                                    "fldChar",
                                                    "instrText",
                                                    "pict",
                                                    "docDefaults",
                                                    "trackRevisions",
                                                    "defaultTabStop",
                                                    "evenAndOddHeaders",
 "hyperlink",
 "del",
 "delText",
 "ins",
 "endnoteReference",
 "endnoteRef",
 "tblStyle",
 "startOverride",
 "tblLook",
 "cnfStyle",
 "moveFrom",
 "delInstrText",
 "tblStyleRowBandSize",
 "tblStyleColBandSize",
 "comment",
 "comments",
 "commentReference",
 "annotationRef",
 "framePr",
 "bidiVisual",
 "tblLayout"};

// Folds only the letters A to Z, by adding 32 ('P' is 80, 'p' is 112). Other bytes, including
// those of multi-byte UTF-8 characters, pass through unchanged, and the result does not depend on
// the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Gives -1, 0 or 1 and serves both the sort in InitDOCXItemNames and the binary search in
// DOCXItemType. The two must go on using the same ordering, or the search would miss names that
// are in the list.
int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char x = Lower(a[i]), y = Lower(b[i]);
    // Compared as unsigned because plain char may be signed; bytes from 0x80 up then sort after
    // ASCII on every platform.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  // With equal beginnings the shorter name comes first, so "tab" sorts before "tabs".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Pairs a highlight name with its colour. The value holds blue in the high byte, green in the
// middle and red in the low one, the reverse of the usual web notation: "red" is 0x0000FF and
// "darkBlue" is 0x800000.
struct TColorName {
  const char* Name;
  TColor Color;
};

// The names a run's highlight takes: the same sixteen colours under the
// names the format accepts for a highlight.
constexpr TColorName HighlightNames[16] = {
    {"cyan", 0xFFFF00},       {"darkBlue", 0x800000},   {"black", 0x000000},
    {"blue", 0xFF0000},       {"darkYellow", 0x008080}, {"darkMagenta", 0x800080},
    {"magenta", 0xFF00FF},    {"red", 0x0000FF},        {"darkGray", 0x808080},
    {"lightGray", 0xC0C0C0},  {"darkGreen", 0x008000},  {"darkCyan", 0x808000},
    {"green", 0x00FF00},      {"white", 0xFFFFFF},      {"darkRed", 0x000080},
    {"yellow", 0x00FFFF},
};

// Both prefixes are macros rather than constants so that the compiler can join them with the
// literal that follows: ZQ_REL "styles" becomes one string. The closing slash here and the closing
// dot below are needed for that.
#define ZQ_REL "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
#define ZQ_WML "application/vnd.openxmlformats-officedocument.wordprocessingml."

// The names in lower case, for the lookup of names read from a part.
struct TLowerNameHash {
  using is_transparent = void;
  // Hashing through string_view gives a std::string and a view of the same characters the same
  // value. Together with is_transparent and std::equal_to<> this lets find take a view without
  // building a temporary string.
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
// Keys must be folded with Lower, the same function the lookup applies to its input. An empty map
// also tells the UTF-16 lookup that the names have not been set up yet.
std::unordered_map<std::string, TZqDOCXItemType, TLowerNameHash, std::equal_to<>> DOCXItemLower;

}  // namespace

// Holds the names in type order with their original letter case, for going from a type to its
// name. The entries are empty strings until InitDOCXItemNames has run.
std::array<AnsiString, ZqDOCXItemCount> DOCXItemName;
// Sorted by CompareNoCase, not by type. The narrow DOCXItemType does a binary search here, so
// anything added later has to keep that order.
std::vector<std::pair<AnsiString, TZqDOCXItemType>> DOCXItemList;
bool ZqDOCXDisabled = false;

// Clears the list and the map before filling them, so a repeated call rebuilds the same content
// instead of doubling it. While it runs the tables are incomplete, so lookups must not run at the
// same time.
void InitDOCXItemNames() {
  DOCXItemList.clear();
  DOCXItemList.reserve(ZqDOCXItemCount);
  for (int i = 0; i < ZqDOCXItemCount; ++i) {
    // The same index serves as array position and, in the next line, as the type value, which ties
    // both tables to the order of ItemNames.
    DOCXItemName[static_cast<size_t>(i)] = ItemNames[i];
    DOCXItemList.emplace_back(ItemNames[i], static_cast<TZqDOCXItemType>(i));
  }
  // Sorting has to wait until the list is full, since ItemNames is not alphabetical: "document"
  // stands before "b". Each entry carries its type along, so the link between name and number
  // survives the reordering.
  std::sort(DOCXItemList.begin(), DOCXItemList.end(),
            [](const auto& a, const auto& b) { return CompareNoCase(a.first, b.first) < 0; });
  DOCXItemLower.clear();
  // Walks the sorted list rather than ItemNames so that both lookups agree on names differing only
  // in case: emplace keeps the entry met first, and that is also the one lower_bound stops at.
  for (const auto& [name, type] : DOCXItemList) {
    std::string lower(name);
    for (char& c : lower) c = Lower(c);
    DOCXItemLower.emplace(std::move(lower), type);  // the first of equal names wins
  }
}

// Finds the type of a UTF-16 name regardless of ASCII case, through the hash map and without
// allocating in the usual case. An unknown or empty name gives zqdocx_UNDEFINED.
TZqDOCXItemType DOCXItemType(std::u16string_view Name) {
  // Lower-cased into a buffer of its own: names are short, and a longer or
  // not plain ASCII one goes the long way.
  char lower[64] = {};
  // Exactly 64 characters still fit, because the buffer is read by length and needs no terminator;
  // 65 take the other path. Before the map is filled the call also goes to the sorted list, which
  // gives zqdocx_UNDEFINED if that is empty too.
  if (Name.size() > sizeof lower || DOCXItemLower.empty()) return DOCXItemType(Utf8Encode(Name));
  for (size_t i = 0; i < Name.size(); ++i) {
    const char16_t c = Name[i];
    // Has to come before the cast to char, which would drop the high byte: U+0162 would turn into
    // 0x62, the letter "b", and be taken for the bold element.
    if (c >= 0x80) return DOCXItemType(Utf8Encode(Name));
    lower[i] = Lower(static_cast<char>(c));
  }
  // The view is given its length explicitly, since a name of 64 characters leaves no zero byte
  // behind it in the buffer.
  const auto it = DOCXItemLower.find(std::string_view(lower, Name.size()));
  return it != DOCXItemLower.end() ? it->second : zqdocx_UNDEFINED;
}

// Binary search in the sorted list, ignoring ASCII case, so "PGMAR" finds "pgMar". It also takes
// the names the UTF-16 overload passes on after converting them to UTF-8.
TZqDOCXItemType DOCXItemType(std::string_view Name) {
  const auto it = std::lower_bound(
      DOCXItemList.begin(), DOCXItemList.end(), Name,
      [](const auto& entry, std::string_view key) { return CompareNoCase(entry.first, key) < 0; });
  // lower_bound gives the first entry not less than the key, which need not be a match: "tabl"
  // stops at "tabs". Without the second comparison an unknown name would get its neighbour's type.
  if (it != DOCXItemList.end() && CompareNoCase(it->first, Name) == 0) return it->second;
  return zqdocx_UNDEFINED;
}

// Each row gives a part's file name, content type and relationship type. The footer and header
// names are patterns that need a string and then an integer filled in before they name a file.
// Both style parts share one content type and differ only in the relationship type.
const TZqDOCXPart DOCXParts[ZqDOCXPropCount] = {
    {"document.xml", ZQ_WML "document.main+xml", ZQ_REL "officeDocument"},
    {"stylesWithEffects.xml", ZQ_WML "styles+xml",
     "http://schemas.microsoft.com/office/2007/relationships/stylesWithEffects"},
    {"styles.xml", ZQ_WML "styles+xml", ZQ_REL "styles"},
    {"footer_%s_%d.xml", ZQ_WML "footer+xml", ZQ_REL "footer"},
    {"header_%s_%d.xml", ZQ_WML "header+xml", ZQ_REL "header"},
    {"footnotes.xml", ZQ_WML "footnotes+xml", ZQ_REL "footnotes"},
    {"fonttable.xml", "", ZQ_REL "fontTable"},
    {"numbering.xml", ZQ_WML "numbering+xml", ZQ_REL "numbering"},
    {"docProp/core.xml", "application/vnd.openxmlformats-package.core-properties+xml",
     "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"},
    {"docProp/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml",
     ZQ_REL "extended-properties"},
    {"settings.xml", ZQ_WML "settings+xml", ZQ_REL "settings"},
};
// Stands apart from DOCXParts because it is a relationship type alone, with no part name or
// content type belonging to it.
const char* const DOCXImageRelationType = ZQ_REL "image";

// Runs parallel to DOCXNamespace: the prefix at an index belongs to the address at the same index,
// so "w" at 1 goes with the main wordprocessingml namespace. Change the two arrays together.
const char* const DOCXPrefixName[9] = {"r", "w", "v", "o", "wp", "a", "pic", "mc", "wps"};
// XML compares namespaces as plain strings, so these have to match to the character. The first one
// equals ZQ_REL without its closing slash and cannot be replaced by that macro.
const char* const DOCXNamespace[9] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
    "urn:schemas-microsoft-com:vml",
    "urn:schemas-microsoft-com:office:office",
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",
    "http://schemas.openxmlformats.org/drawingml/2006/main",
    "http://schemas.openxmlformats.org/drawingml/2006/picture",
    "http://schemas.openxmlformats.org/markup-compatibility/2006",
    "http://schemas.microsoft.com/office/word/2010/wordprocessingShape",
};

// Has no entry in DOCXPrefixName, so its prefix has to come from elsewhere. Changing even one
// character makes it a different namespace to an XML reader.
const char* const DOCXOwnNamespace = "urn:quorvex:wordprocessing:2026";

// Addressed by the number of the page range, for example 0 for "default" and 3 for "first". The
// order is part of the meaning and is not alphabetical.
const char* const DOCXRangeName[ZqPagePropertyRangeCount] = {
    "default",       "odd",   "even",    "first",         "onLastPage", "notOnFirstAndLastPages",
    "notOnLastPage", "named", "ignored", "notOnFirstPage"};
// The position is the number of the break kind: 0 starts a new page, 1 continues on the same page,
// and 4 goes on to the next odd page.
const char* const DOCXSectionBreakName[5] = {"nextPage", "continuous", "evenPage", "nextColumn",
                                             "oddPage"};
const char* const DOCXTabKindName[5] = {"left", "right", "center", "decimal", "bar"};
// Indexes 2, 6 and 7 share "middleDot", so these three fills cannot be told apart once written. A
// search by name from the front gives 2.
const char* const DOCXTabFillName[8] = {"none",       "dot",   "middleDot", "hyphen",
                                        "underscore", "heavy", "middleDot", "middleDot"};
// Several underline kinds share a word: 0 and 1 are both "single", 17 and 18 both "wave". The way
// back from a name is therefore not unique, and "none" sits at the end, at 19, not at 0.
const char* const DOCXUnderlineName[20] = {"single",        "single",
                                           "dotted",        "dash",
                                           "dotDash",       "dotDotDash",
                                           "double",        "wavyHeavy",
                                           "dashLong",      "thick",
                                           "dottedHeavy",   "dashedHeavy",
                                           "dashDotHeavy",  "dashDotDotHeavy",
                                           "dashLongHeavy", "wavyDouble",
                                           "words",         "wave",
                                           "wave",          "none"};
// Some border types have no word of their own and borrow a similar one: 0, 3 and 7 give "single",
// 2 and 4 "double", 5 and 28 "dotted". Since DOCXBorderIndex takes the first match, the order
// decides which type such a name is read as.
const char* const DOCXBorderName[29] = {"single",
                                        "none",
                                        "double",
                                        "single",
                                        "double",
                                        "dotted",
                                        "dashed",
                                        "single",
                                        "inset",
                                        "dashSmallGap",
                                        "dotDash",
                                        "dotDotDash",
                                        "outset",
                                        "triple",
                                        "thickThinSmallGap",
                                        "thinThickSmallGap",
                                        "thinThickThinSmallGap",
                                        "thinThickMediumGap",
                                        "thickThinMediumGap",
                                        "thinThickThinMediumGap",
                                        "thickThinLargeGap",
                                        "thinThickLargeGap",
                                        "thinThickThinLargeGap",
                                        "wave",
                                        "doubleWave",
                                        "dashDotStroked",
                                        "threeDEmboss",
                                        "threeDEngrave",
                                        "dotted"};

// Searches from the front and respects letter case, so "double" gives 2 and not 4, and "Double"
// gives -1. Callers have to test for -1 before using the result as an index; 0 is a valid answer,
// "single". The limit of 29 must follow the size of DOCXBorderName.
int32_t DOCXBorderIndex(std::string_view Name) {
  for (int32_t i = 0; i < 29; ++i) {
    if (Name == DOCXBorderName[i]) return i;
  }
  return -1;
}

// Each row joins the type, width and colour attributes of one border line with a flag bit of its
// own. The bit does not follow from the row number: row 4 has 128, not 16, because the diagonals
// and the bar hold 16, 32 and 64. Read the flag from the row instead of shifting by the index.
const TZqDOCXBorderSide DOCXBorderSides[9] = {
    {ZqAT_BorderTypeL, ZqAT_BorderWidthL, ZqAT_BorderColorL, 1},
    {ZqAT_BorderTypeT, ZqAT_BorderWidthT, ZqAT_BorderColorT, 2},
    {ZqAT_BorderTypeR, ZqAT_BorderWidthR, ZqAT_BorderColorR, 4},
    {ZqAT_BorderTypeB, ZqAT_BorderWidthB, ZqAT_BorderColorB, 8},
    {ZqAT_BorderTypeV, ZqAT_BorderWidthV, ZqAT_BorderColorV, 128},
    {ZqAT_BorderTypeH, ZqAT_BorderWidthH, ZqAT_BorderColorH, 256},
    {ZqAT_BorderTypeDiaTLBR, ZqAT_BorderWidthDiaTLBR, ZqAT_BorderColorDiaTLBR, 16},
    {ZqAT_BorderTypeDiaTRBL, ZqAT_BorderWidthDiaTRBL, ZqAT_BorderColorDiaTRBL, 32},
    {ZqAT_BorderTypeBar, ZqAT_BorderWidthBar, ZqAT_BorderColorBar, 64},
};

// The named style types begin at 1: "paragraph" is 1, "character" 2, "table" 3 and "numbering" 4.
const char* const DOCXStyleTypeName[5] = {"", "paragraph", "character", "table", "numbering"};

// Maps the program's property names to XML element names, which often differ: "author" becomes
// dc:creator and "doccomm" dc:description. The dc and cp entries are elements of the core
// properties part, while the last two, without a prefix, belong to the extended properties.
const TZqDOCXDocProperty DOCXDocProperties[10] = {
    {"title", "dc:title"},
    {"author", "dc:creator"},
    {"subject", "dc:subject"},
    {"category", "cp:category"},
    {"keywords", "cp:keywords"},
    {"contentStatus", "cp:contentStatus"},
    {"doccomm", "dc:description"},
    {"lastModifiedBy", "cp:lastModifiedBy"},
    {"HyperlinkBase", "HyperlinkBase"},
    {"Company", "Company"},
};

// Whole-number percentages in rising order but with uneven steps, so an index cannot be computed
// from a percentage and has to be searched for. The values 12, 37, 62 and 87 stand for shadings of
// 12.5, 37.5, 62.5 and 87.5 percent. Neither 0 nor 100 is in the list.
const int32_t DOCXShadingPercent[23] = {5,  10, 12, 15, 20, 25, 30, 35, 37, 40, 45, 50,
                                        55, 60, 62, 65, 70, 75, 80, 85, 87, 90, 95};

AnsiString ColorToDOCXString(TColor Color, bool Highlight) {
  // A highlight is one of a fixed list of names; every other colour value is
  // six hexadecimal digits, red first, or "auto".
  if (Highlight) {
    // Tested first because clNone is a marker, not a colour in the table; without this it would
    // drop through to "white".
    if (Color == clNone) return "none";
    for (const TColorName& c : HighlightNames) {
      // Compares the value as passed in, without ColorToRGB, and only an exact match counts:
      // 0x800000 gives "darkBlue".
      if (c.Color == Color) return c.Name;
    }
    // No nearest colour is looked for, so 0x800001 becomes "white" too, and reading the name back
    // does not restore the original colour.
    return "white";
  }
  // Must precede the conversion below, which would otherwise write the marker out as if it were a
  // real colour.
  if (Color == clNone) return "auto";
  const TColor rgb = ColorToRGB(Color);
  char buf[8];
  // Red sits in the lowest byte, so the bytes are taken from low to high: 0x800000, a dark blue,
  // becomes "000080". The masks hold each part to two digits, so six digits and the terminator
  // take 7 of the 8 bytes.
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
  return buf;
}

// The way back from ColorToDOCXString for highlights, with names compared case-sensitively. Color
// is set only when the result is true. "none" is not in the table and gives false, so a caller
// that wants to tell it from an unknown name has to check for it separately.
bool DOCXHighlightColor(std::string_view Name, TColor& Color) {
  for (const TColorName& c : HighlightNames) {
    if (Name == c.Name) {
      Color = c.Color;
      return true;
    }
  }
  return false;
}

// Has to run before names are looked up; until then both DOCXItemType overloads answer
// zqdocx_UNDEFINED for any name.
void ZqIoUtilDOCXStartup() { InitDOCXItemNames(); }

// Releases the sorted list and the names by type. Afterwards the narrow DOCXItemType finds an
// empty list and gives zqdocx_UNDEFINED, until InitDOCXItemNames is run again.
void ZqIoUtilDOCXShutdown() {
  DOCXItemList.clear();
  // clear alone keeps the vector's capacity; this asks for the memory itself to be given back.
  DOCXItemList.shrink_to_fit();
  // Swapping with a temporary hands it the string's buffer, which is freed when the temporary dies
  // at the end of the statement. The array has a fixed size, so its entries stay in place as empty
  // strings.
  for (AnsiString& s : DOCXItemName) AnsiString().swap(s);
}
