// A small block formatter for the page tests: it places one line per
// top-level paragraph on the block's first page (the standard page of a
// block that is not the body) and records what it was asked.
#pragma once

#include <cstdint>
#include <vector>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataBlockFormatter.h"
#include "source/model/ZqVirtPage.h"

namespace layout_test {

class LineFormatter : public TZqAbstractRTFDataBlockFormatter {
public:
  explicit LineFormatter(int32_t height = 20) : lineHeight(height) {}

  void Format(TZqRTFDataBlock* block, int32_t FromPage, int32_t ToPage,
              TZqReformatOneParProps* rowparams) override {
    (void)FromPage;
    (void)ToPage;
    calls.push_back({block, rowparams});
    TZqVirtPage* page = block->Kind() == zqIsBody ? block->GetPages(0) : block->StandardPage();
    int32_t y = page->FMarginTop;
    const int32_t width = page->FWidth - page->FMarginLeft - page->FMarginRight;
    for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->NextPar()) {
      page->AddLine(0, p, 0, page->FMarginLeft, y, width, lineHeight, 0, false, false, false);
      y += lineHeight;
    }
    block->SetTextHeight(y - page->FMarginTop);
    block->SetAbsoluteTextHeight(y - page->FMarginTop);
  }

  struct Call {
    TZqRTFDataBlock* block;
    TZqReformatOneParProps* rowparams;
  };
  int32_t lineHeight;
  std::vector<Call> calls;
};

}  // namespace layout_test
