// Small enumerations shared by the whole document model.
#pragma once

#include <cstdint>

// Not set / on / off: the value of flag attributes and character styles.
enum TThreeState : uint8_t { tsIgnore, tsTRUE, tsFALSE };

// Kinds of text blocks of a document.
enum TZqPagePropertyKind : uint8_t {
  zqIsBody,
  zqIsHeader,
  zqIsFooter,
  zqIsFootnote,
  zqIsLoadedBody,
  zqIsDeleted,
  zqIsOwnerSelected
};
constexpr int ZqPagePropertyKindCount = 7;

// The pages a header or footer block serves.
enum TZqPagePropertyRange : uint8_t {
  zqraOnAllPages,
  zqraOnOddPages,
  zqraOnEvenPages,
  zqraOnFirstPage,
  zqraOnLastPage,
  zqraNotOnFirstAndLastPages,
  zqraNotOnLastPage,
  zqraNamed,
  zqraIgnored,
  zqraNotOnFirstPage
};
constexpr int ZqPagePropertyRangeCount = 10;

// Kinds of paragraphs (tables, rows, report bands and markup elements are
// paragraphs too).
enum TZqParagraphType : uint8_t {
  zqIsSTDPar,
  zqIsHTML_DIV,
  zqIsHTML_LI,
  zqIsHTML_CODE,
  zqIsXMLTag,
  zqIsXMLComment,
  zqIsTable,
  zqIsTableRow,
  zqIsXMLTopLevel,
  zqIsXMLSubLevel,
  zqIsXMLDataLevel,
  zqIsReportGroup,
  zqIsReportHeaderBand,
  zqIsReportDataBand,
  zqIsReportFooterBand,
  zqIsHTML_UOL,
  zqIsTextBoxPar,
  zqIsTableRowGroup,
  zqIsTableTemplateList
};
constexpr int ZqParagraphTypeCount = 19;
