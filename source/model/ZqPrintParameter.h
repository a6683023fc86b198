// The print settings that every document owns: page range and sides,
// header and footer choices, offsets, paper sources and print options.
#pragma once

#include <cstdint>

#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"

enum TZqPageRange : uint8_t { zqrAllPages, zqrPageList };
enum TZqPageSides : uint8_t { zqsAll, zqsEven, zqsOdd };
// Which header and footer blocks a printout uses.
enum TZqPrintHeaderFooter : uint8_t { zqrOnAllPages, zqrNoHeaderFooter };
enum TZqPrintHeaderFooterPageOptItem : uint8_t { zqrHeader, zqrFooter };
using TZqPrintHeaderFooterPageOpt = TSet<TZqPrintHeaderFooterPageOptItem, zqrFooter>;
enum TZqPrintOption : uint8_t { zqpoNone };
using TZqPrintOptions = TSet<TZqPrintOption, 31>;
enum TZqDuplexMode : uint8_t { zqdmDefault, zqdmSimplex, zqdmHorizontal, zqdmVertical };

class TZqPrintParameter : public TPersistent {
public:
  TZqPrintParameter();
  // Copies every field but the print offsets from another print
  // parameter object; any other source goes to the base class.
  void Assign(const TPersistent* Source) override;

  TZqPageRange FPageRange = zqrAllPages;
  UnicodeString FPageList;
  TZqPageSides FPageSides = zqsAll;
  bool FRespectPhysicalMargins = true;
  int32_t FPrintXOffset = 0;
  int32_t FPrintYOffset = 0;
  UnicodeString FPrintTitle;
  TZqPrintHeaderFooter FPrintHeaderFooter = zqrOnAllPages;
  TZqPrintHeaderFooterPageOpt FPrintHeaderLastPage;
  TZqPrintHeaderFooterPageOpt FPrintHeaderFirstPage;
  TZqPrintHeaderFooterPageOpt FPrintHeaderAllPages;
  TZqPrintHeaderFooterPageOpt FPrintFooterLastPage;
  TZqPrintHeaderFooterPageOpt FPrintFooterFirstPage;
  TZqPrintHeaderFooterPageOpt FPrintFooterAllPages;
  int32_t FFirstPagePaperSource = 0;
  int32_t FAllPagePaperSource = 0;
  TZqPrintOptions FPrintOptions;
  TZqDuplexMode FDuplexMode = zqdmDefault;
};
