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
