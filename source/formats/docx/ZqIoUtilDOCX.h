// The DOCX vocabulary: element names, package parts with their content and
// relationship types, namespaces, and the name tables that map attribute
// values of the document model to DOCX attribute texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/types.h"
#include "source/model/ZqRTEDefsTypes.h"

// The element names the reader recognises and the writer writes; any other
// element is zqdocx_UNDEFINED.
enum TZqDOCXItemType : uint8_t {
  zqdocx_UNDEFINED,
  zqdocx_document,
  zqdocx_pgMar,
  zqdocx_p,
  zqdocx_t,
  zqdocx_r,
  zqdocx_i,
  zqdocx_b,
  zqdocx_u,
  zqdocx_vertAlign,
  zqdocx_strike,
  zqdocx_dstrike,
  zqdocx_vanish,
  zqdocx_smallCaps,
  zqdocx_Caps,
  zqdocx_highlight,
  zqdocx_bidi,
  zqdocx_pageBreakBefore,
  zqdocx_pBdr,
  zqdocx_shd,
  zqdocx_contextualSpacing,
  zqdocx_top,
  zqdocx_left,
  zqdocx_right,
  zqdocx_between,
  zqdocx_bottom,
  zqdocx_insideH,
  zqdocx_insideV,
  zqdocx_rPrDefault,
  zqdocx_pPrDefault,
  zqdocx_spacing,
  zqdocx_ind,
  zqdocx_pPr,
  zqdocx_rPr,
  zqdocx_jc,
  zqdocx_textAlignment,
  zqdocx_lastRenderedPageBreak,
  zqdocx_style,
  zqdocx_styles,
  zqdocx_name,
  zqdocx_br,
  zqdocx_cr,
  zqdocx_dayLong,
  zqdocx_dayShort,
  zqdocx_noBreakHyphen,
  zqdocx_softHyphen,
  zqdocx_sym,
  zqdocx_rFonts,
  zqdocx_sz,
  zqdocx_w,
  zqdocx_szCs,
  zqdocx_lang,
  zqdocx_bCs,
  zqdocx_noProof,
  zqdocx_shadow,
  zqdocx_rStyle,
  zqdocx_color,
  zqdocx_basedOn,
  zqdocx_keepNext,
  zqdocx_keepLines,
  zqdocx_qFormat,
  zqdocx_next,
  zqdocx_pStyle,
  zqdocx_nfStyle,
  zqdocx_sdtPr,
  zqdocx_alias,
  zqdocx_font,
  zqdocx_charset,
  zqdocx_embedBold,
  zqdocx_embedRegular,
  zqdocx_embedBoldItalic,
  zqdocx_altName,
  zqdocx_numbering,
  zqdocx_num,
  zqdocx_numPr,
  zqdocx_numId,
  zqdocx_ilvl,
  zqdocx_abstractNum,
  zqdocx_abstractNumId,
  zqdocx_nsid,
  zqdocx_multiLevelType,
  zqdocx_lvl,
  zqdocx_numFmt,
  zqdocx_lvlOverride,
  zqdocx_start,
  zqdocx_end,
  zqdocx_isLgl,
  zqdocx_lvlText,
  zqdocx_lvlJc,
  zqdocx_tabs,
  zqdocx_tab,
  zqdocx_outlineLvl,
  zqdocx_tbl,
  zqdocx_tblPr,
  zqdocx_tblPrEx,
  zqdocx_tblCellMar,
  zqdocx_tblBorders,
  zqdocx_tblInd,
  zqdocx_tblW,
  zqdocx_tr,
  zqdocx_trPr,
  zqdocx_trHeight,
  zqdocx_tc,
  zqdocx_tcPr,
  zqdocx_tcMar,
  zqdocx_tcW,
  zqdocx_tblGrid,
  zqdocx_gridCol,
  zqdocx_gridSpan,
  zqdocx_vMerge,
  zqdocx_hMerge,
  zqdocx_tblStylePr,
  zqdocx_tcBorders,
  zqdocx_drawing,
  zqdocx_txbxContent,
  zqdocx_body,
  zqdocx_sectPr,
  zqdocx_pgSz,
  zqdocx_type,
  zqdocx_cols,
  zqdocx_headerReference,
  zqdocx_footerReference,
  zqdocx_footnoteReference,
  zqdocx_footnoteRef,
  zqdocx_smartTag,
  zqdocx_customXml,
  zqdocx_customXmlPr,
  zqdocx_attr,
  zqdocx_ftr,
  zqdocx_hdr,
  zqdocx_footnote,
  zqdocx_endnote,
  zqdocx_endnotes,
  zqdocx_fldSimple,
  zqdocx_bookmarkStart,
  zqdocx_bookmarkEnd,
  zqdocx_titlePg,
  zqdocx_fldChar,
  zqdocx_instrText,
  zqdocx_pict,
  zqdocx_docDefaults,
  zqdocx_trackRevisions,
  zqdocx_defaultTabStop,
  zqdocx_evenAndOddHeaders,
  zqdocx_hyperlink,
  zqdocx_del,
  zqdocx_delText,
  zqdocx_ins,
  zqdocx_endnoteReference,
  zqdocx_endnoteRef,
  zqdocx_tblStyle,
  zqdocx_startOverride,
  zqdocx_tblLook,
  zqdocx_cnfStyle,
  zqdocx_moveFrom,
  zqdocx_delInstrText,
  zqdocx_tblStyleRowBandSize,
  zqdocx_tblStyleColBandSize,
  zqdocx_comment,
  zqdocx_comments,
  zqdocx_commentReference,
  zqdocx_annotationRef,
  zqdocx_framePr,
  zqdocx_bidiVisual,
  zqdocx_tblLayout
};
constexpr int ZqDOCXItemCount = 165;

// Element names by type (zqdocx_Caps is the element caps).
extern std::array<AnsiString, ZqDOCXItemCount> DOCXItemName;
// Every name with its type, sorted by name without regard to case.
extern std::vector<std::pair<AnsiString, TZqDOCXItemType>> DOCXItemList;
// Fills DOCXItemName and DOCXItemList.
void InitDOCXItemNames();
// The type of an element name, letter case ignored; zqdocx_UNDEFINED for a
// name outside the list.
TZqDOCXItemType DOCXItemType(std::string_view Name);
// The same for a name read from a part.
TZqDOCXItemType DOCXItemType(std::u16string_view Name);

// The parts of a package.
enum TZqDOCXPropType : uint8_t {
  zqdocx_DocumentXML,
  zqdocx_stylesWithEffectsXML,
  zqdocx_StylesXML,
  zqdocx_FooterXML,
  zqdocx_HeaderXML,
  zqdocx_FootnoteXML,
  zqdocx_FontTableXML,
  zqdocx_NumberingXML,
  zqdocx_CorePropertiesXML,
  zqdocx_AppPropertiesXML,
  zqdocx_SettingsXML
};
constexpr int ZqDOCXPropCount = 11;

struct TZqDOCXPart {
  const char* FileName;     // a format pattern (range name, number) for headers and footers
  const char* ContentType;  // empty: the part is never written
  const char* RelationType;
};
extern const TZqDOCXPart DOCXParts[ZqDOCXPropCount];
extern const char* const DOCXImageRelationType;

enum TZqDOCXPrefix : uint8_t {
  zqdoc_prefix_r,
  zqdoc_prefix_w,
  zqdoc_prefix_v,
  zqdoc_prefix_o,
  zqdoc_prefix_wp,
  zqdoc_prefix_a,
  zqdoc_prefix_pic,
  zqdoc_prefix_mc,
  zqdoc_prefix_wps,
  zqdoc_prefix_undefined
};
// Prefix and namespace of the first nine prefixes.
extern const char* const DOCXPrefixName[9];
extern const char* const DOCXNamespace[9];
// The namespace of this system's own elements, which other programs are
// told to ignore: header and footer references of page ranges that
// WordprocessingML has no type for (the last page).
extern const char* const DOCXOwnNamespace;

// Header and footer reference types by page range.
extern const char* const DOCXRangeName[ZqPagePropertyRangeCount];
// Section break types, 0 to 4.
extern const char* const DOCXSectionBreakName[5];
// Tab stop alignment by tab kind and leader by tab fill.
extern const char* const DOCXTabKindName[5];
extern const char* const DOCXTabFillName[8];
// Underline types by underline mode 0 to 19.
extern const char* const DOCXUnderlineName[20];
// Border types by border type 0 to 28; a name maps back to the first index
// that has it (-1 for none).
extern const char* const DOCXBorderName[29];
int32_t DOCXBorderIndex(std::string_view Name);

// One side of a border: its attribute codes and its bit of BorderFlags.
struct TZqDOCXBorderSide {
  int32_t TypeCode;
  int32_t WidthCode;
  int32_t ColorCode;
  int32_t Flag;
};
// Left, top, right, bottom, inner vertical, inner horizontal, the two
// diagonals (top-left to bottom-right first) and the bar.
extern const TZqDOCXBorderSide DOCXBorderSides[9];

// Style types, positions 1 to 4 (position 0 is empty).
extern const char* const DOCXStyleTypeName[5];

// Document variables and the property elements they are kept in; the first
// eight in the core properties, the last two in the extended ones.
struct TZqDOCXDocProperty {
  const char* Variable;
  const char* Element;
};
extern const TZqDOCXDocProperty DOCXDocProperties[10];
constexpr int ZqDOCXCorePropertyCount = 8;

// The percentages of the pct shading patterns.
extern const int32_t DOCXShadingPercent[23];

// A highlight: "transparent" for no colour, a colour name for the 16 named
// colours, else "white". Any other colour: "auto" for no colour, else six
// lower-case hex digits, red first.
AnsiString ColorToDOCXString(TColor Color, bool Highlight);
// The colour of a highlight name ("darkBlue", "green"...); false for others.
bool DOCXHighlightColor(std::string_view Name, TColor& Color);

// While on, the DOCX reader and writer refuse every format name.
extern bool ZqDOCXDisabled;

// Unit start-up and shut-down of the vocabulary.
void ZqIoUtilDOCXStartup();
void ZqIoUtilDOCXShutdown();
