// The print settings every document owns: which pages and sides print,
// where headers and footers appear, paper sources and duplex mode. Engines
// and the print code hand it out; page preparation reads the header and
// footer mode.
#pragma once

#include <cstdint>

#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"

enum TZqPageRange : uint8_t { zqrAllPages, zqrPageList };
enum TZqPageSides : uint8_t { zqsAll, zqsEven, zqsOdd };

// On which pages of the body headers and footers are placed.
enum TZqPrintHeaderFooter : uint8_t {
  zqrNever,
  zqrOnAllPages,
  zqrNotOnFirstPage,
  zqrNotOnFirstAndLastPages,
  zqrNotOnLastPage,
  zqrOnlyOnFirstPage,
  zqrOnlyOnEvenPages,
  zqrOnlyOnOddPages,
  zqrUseOnlyALLPAGEStext
};

enum TZqPrintHeaderFooterPageOptItem : uint8_t { zqrHeader, zqrFooter };
using TZqPrintHeaderFooterPageOpt = TSet<TZqPrintHeaderFooterPageOptItem, zqrFooter>;

// Printer options, 16 bits.
using TZqPrintOptions = uint16_t;
// The bits of TZqPrintOptions.
enum : TZqPrintOptions {
  zqIgnoreBorders = 1u << 0,                         // no paragraph borders
  zqIgnoreShading = 1u << 1,                         // no paragraph shading
  zqIgnoreText = 1u << 2,                            // no text at all
  zqIgnoreGraphics = 1u << 3,                        // no images
  zqUsePrintPageNumber = 1u << 4,                    // page fields count printed pages
  zqDoNotChangePrinterDefaults = 1u << 5,            // pages do not set up the printer
  zqDontPrintWatermark = 1u << 6,                    // no watermarks
  zqDontReadPapernamesFromPrinter = 1u << 7,         // the paper list is the built-in one
  zqAlwaysHideFieldmarkers = 1u << 8,                // insertion points never print
  zqDontAllowSelectionPrinting = 1u << 9,            // the print dialog offers no selection
  zqCompareWidthHeightToDetectLandscape = 1u << 10,  // landscape from the page's proportions
  zqAllColorsAreBlack = 1u << 11                     // coloured text prints black
};
// 0: leave as is, 1: simplex, 2: horizontal, 3: vertical.
using TZqDuplexMode = uint8_t;

class TZqPrintParameter : public TPersistent {
public:
  // All pages, both sides, headers and footers on all pages.
  TZqPrintParameter();
  // From another print parameter object every field but the two print
  // offsets.
  void Assign(const TPersistent* Source) override;

  TZqPrintHeaderFooter PrintHeaderFooter() const { return FPrintHeaderFooter; }
  void SetPrintHeaderFooter(TZqPrintHeaderFooter value) { FPrintHeaderFooter = value; }

  TZqPageRange FPageRange = zqrAllPages;
  UnicodeString FPageList;
  TZqPageSides FPageSides = zqsAll;
  bool FRespectPhysicalMargins = true;
  int32_t FPrintXOffset = 0;
  int32_t FPrintYOffset = 0;
  UnicodeString FPrintTitle;
  TZqPrintHeaderFooter FPrintHeaderFooter = zqrOnAllPages;
  TZqPrintHeaderFooterPageOpt FPrintHeaderLastPage{zqrHeader, zqrFooter};
  TZqPrintHeaderFooterPageOpt FPrintHeaderFirstPage{zqrHeader, zqrFooter};
  TZqPrintHeaderFooterPageOpt FPrintHeaderAllPages{zqrHeader, zqrFooter};
  TZqPrintHeaderFooterPageOpt FPrintFooterLastPage{zqrHeader, zqrFooter};
  TZqPrintHeaderFooterPageOpt FPrintFooterFirstPage{zqrHeader, zqrFooter};
  TZqPrintHeaderFooterPageOpt FPrintFooterAllPages{zqrHeader, zqrFooter};
  int32_t FFirstPagePaperSource = 0;
  int32_t FAllPagePaperSource = 0;
  TZqPrintOptions FPrintOptions = 0;
  TZqDuplexMode FDuplexMode = 0;
};
