#include "source/ZqRTFDataCollectionBase.h"

#include "source/ZqRTFProps.h"

TZqRTFDataCollectionBase::TZqRTFDataCollectionBase(TZqRTFProps* props) : FRTFProps(props) {
  if (FRTFProps != nullptr) FInRTFProps = FRTFProps->AttachRTFData(this);
}

TZqRTFDataCollectionBase::~TZqRTFDataCollectionBase() {
  if (FRTFProps != nullptr) FRTFProps->DetachRTFData(this);
}

void TZqRTFDataCollectionBase::UndoBufferSaveTo(TZqTextStyle* aStyle, TZqUndoType typ,
                                                TZqUndoKind kind, int32_t posinpar,
                                                bool saveInRedoBuffer) {
  // The document keeps no paragraphs yet, so no store it is asked about
  // can be recorded.
  (void)aStyle;
  (void)typ;
  (void)kind;
  (void)posinpar;
  (void)saveInRedoBuffer;
}
