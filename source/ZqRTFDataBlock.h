// One text block of a document (body, header, footer, footnote, text-box
// text). Attribute stores of paragraphs reach their document through it.
#pragma once

#include "platform/rtl/object.h"

class TZqRTFDataCollectionBase;

class TZqRTFDataBlock : public TObject {
public:
  explicit TZqRTFDataBlock(TZqRTFDataCollectionBase* rtfData) : FRTFData(rtfData) {}

  TZqRTFDataCollectionBase* RTFData() const { return FRTFData; }

private:
  TZqRTFDataCollectionBase* FRTFData;
};
