#include "source/model/ZqPrintParameter.h"

#include "source/model/ZqRTFDataCollectionBase.h"

TZqPrintParameter::TZqPrintParameter() {
  const TZqPrintHeaderFooterPageOpt both{zqrHeader, zqrFooter};
  FPrintHeaderLastPage = both;
  FPrintHeaderFirstPage = both;
  FPrintHeaderAllPages = both;
  FPrintFooterLastPage = both;
  FPrintFooterFirstPage = both;
  FPrintFooterAllPages = both;
}

void TZqPrintParameter::Assign(const TPersistent* Source) {
  const auto* src = dynamic_cast<const TZqPrintParameter*>(Source);
  if (src == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // The offsets belong to the printer at hand and stay.
  const int32_t x = FPrintXOffset;
  const int32_t y = FPrintYOffset;
  FPageRange = src->FPageRange;
  FPageList = src->FPageList;
  FPageSides = src->FPageSides;
  FRespectPhysicalMargins = src->FRespectPhysicalMargins;
  FPrintTitle = src->FPrintTitle;
  FPrintHeaderFooter = src->FPrintHeaderFooter;
  FPrintHeaderLastPage = src->FPrintHeaderLastPage;
  FPrintHeaderFirstPage = src->FPrintHeaderFirstPage;
  FPrintHeaderAllPages = src->FPrintHeaderAllPages;
  FPrintFooterLastPage = src->FPrintFooterLastPage;
  FPrintFooterFirstPage = src->FPrintFooterFirstPage;
  FPrintFooterAllPages = src->FPrintFooterAllPages;
  FFirstPagePaperSource = src->FFirstPagePaperSource;
  FAllPagePaperSource = src->FAllPagePaperSource;
  FPrintOptions = src->FPrintOptions;
  FDuplexMode = src->FDuplexMode;
  FPrintXOffset = x;
  FPrintYOffset = y;
}

TZqPrintParameter* TZqRTFDataCollectionBase::PrintParameter() {
  if (!FPrintParameter) FPrintParameter = std::make_shared<TZqPrintParameter>();
  return FPrintParameter.get();
}
